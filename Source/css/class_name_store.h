#pragma once
// The class names the selectors of one parse require, lower-cased and held
// once, and the compounds' lists of them. A framework sheet names a few
// thousand classes across tens of thousands of compounds; a string per name
// and a list per compound cost an allocation each, and as much again to
// free.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/string.h"

namespace ht {

// A class a compound requires: its lower-case name, held by the store the
// compound shares, and the name's HtTagHash.
struct TCSSSelectorClass {
  StringView s;
  int32_t hash = 0;
};

class TCSSClassNameStore {
 public:
  TCSSClassNameStore() = default;
  TCSSClassNameStore(const TCSSClassNameStore&) = delete;
  TCSSClassNameStore& operator=(const TCSSClassNameStore&) = delete;

  // Name with its ASCII letters lowered, as text the store keeps for its
  // whole life (the view never moves); Hash receives its HtTagHash. Equal
  // names answer the same text.
  StringView Add(StringView Name, int32_t& Hash);
  // Room for Count class records, kept for the store's whole life.
  TCSSSelectorClass* AddClassRoom(size_t Count);

 private:
  struct TSlot {
    const char16_t* Text = nullptr;  // null: empty slot
    uint32_t Size = 0;
    int32_t Hash = 0;
  };
  // Room for Count more units at the end of the last chunk.
  char16_t* room(size_t Count);
  void grow();

  std::vector<std::unique_ptr<char16_t[]>> fChunks;
  size_t fUsed = 0;  // units taken in the last chunk
  size_t fSize = 0;  // units the last chunk holds
  std::vector<TSlot> fSlots;  // open addressing by hash; a power of two long
  size_t fCount = 0;
  std::vector<std::unique_ptr<TCSSSelectorClass[]>> fRecordChunks;
  size_t fRecordsUsed = 0;  // records taken in the last chunk
  size_t fRecordsSize = 0;  // records the last chunk holds
};

}  // namespace ht
