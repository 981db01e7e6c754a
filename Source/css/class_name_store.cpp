#include "css/class_name_store.h"

#include <algorithm>

#include "markup/hash_dictionary.h"

namespace ht {

namespace {
// Chunks start small (a selector read alone names a class or two) and
// double up to this size.
constexpr size_t kFirstChunkUnits = 64;
constexpr size_t kChunkUnits = 4096;
// The same for the chunks of class records.
constexpr size_t kFirstRecordChunk = 4;
constexpr size_t kRecordChunk = 512;
}  // namespace

char16_t* TCSSClassNameStore::room(size_t Count) {
  if (fChunks.empty() || fSize - fUsed < Count) {
    // A name longer than a chunk gets a chunk of its own size.
    const size_t next = fChunks.empty() ? kFirstChunkUnits : std::min(kChunkUnits, fSize * 2);
    fSize = std::max(next, Count);
    fChunks.push_back(std::make_unique_for_overwrite<char16_t[]>(fSize));
    fUsed = 0;
  }
  return fChunks.back().get() + fUsed;
}

TCSSSelectorClass* TCSSClassNameStore::AddClassRoom(size_t Count) {
  if (fRecordChunks.empty() || fRecordsSize - fRecordsUsed < Count) {
    const size_t next = fRecordChunks.empty() ? kFirstRecordChunk : std::min(kRecordChunk, fRecordsSize * 2);
    fRecordsSize = std::max(next, Count);
    fRecordChunks.push_back(std::make_unique<TCSSSelectorClass[]>(fRecordsSize));
    fRecordsUsed = 0;
  }
  TCSSSelectorClass* room = fRecordChunks.back().get() + fRecordsUsed;
  fRecordsUsed += Count;
  return room;
}

void TCSSClassNameStore::grow() {
  std::vector<TSlot> old(std::max<size_t>(16, fSlots.size() * 2));
  old.swap(fSlots);
  const size_t mask = fSlots.size() - 1;
  for (const TSlot& s : old) {
    if (!s.Text) continue;
    size_t i = uint32_t(s.Hash) & mask;
    while (fSlots[i].Text) i = (i + 1) & mask;
    fSlots[i] = s;
  }
}

StringView TCSSClassNameStore::Add(StringView Name, int32_t& Hash) {
  // Lowered straight into the store's room; the units count as taken only
  // when the name is new.
  char16_t* text = room(Name.size());
  for (size_t k = 0; k < Name.size(); ++k) text[k] = AsciiLower(Name[k]);
  const StringView lowered(text, Name.size());
  Hash = HtTagHash(text, int32_t(Name.size()));
  if ((fCount + 1) * 2 > fSlots.size()) grow();
  const size_t mask = fSlots.size() - 1;
  size_t i = uint32_t(Hash) & mask;
  for (; fSlots[i].Text; i = (i + 1) & mask) {
    const TSlot& s = fSlots[i];
    if (s.Hash == Hash && StringView(s.Text, s.Size) == lowered) return StringView(s.Text, s.Size);
  }
  fSlots[i] = TSlot{text, uint32_t(Name.size()), Hash};
  ++fCount;
  fUsed += Name.size();
  return lowered;
}

}  // namespace ht
