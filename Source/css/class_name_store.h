#pragma once
// The class names the selectors of one parse require, lower-cased and held
// once. A framework sheet names a few thousand classes across tens of
// thousands of compounds; a string per compound cost an allocation for
// every name past a string's inline room, and as much again to free.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/string.h"

namespace ht {

class TCSSClassNameStore {
 public:
  TCSSClassNameStore() = default;
  TCSSClassNameStore(const TCSSClassNameStore&) = delete;
  TCSSClassNameStore& operator=(const TCSSClassNameStore&) = delete;

  // Name with its ASCII letters lowered, as text the store keeps for its
  // whole life (the view never moves); Hash receives its HtTagHash. Equal
  // names answer the same text.
  StringView Add(StringView Name, int32_t& Hash);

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
};

}  // namespace ht
