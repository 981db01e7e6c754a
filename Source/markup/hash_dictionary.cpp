/*
 * Implements hash tables with linear probing, in which a slot is empty when its Key equals its own
 * index. An entry's home is (Key + 1) & mask, so the slot matching its Key comes last in its probe
 * order, and the empty slot that must remain keeps it from getting there. Adding grows the table
 * if needed, then probes, then replaces the data in the slot found or inserts at the complement of
 * a negative result. The string-keyed classes keep only the hash and get the key text from the
 * stored object or record.
 */
#include "markup/hash_dictionary.h"

#include <memory>
#include <utility>

namespace ht {

namespace {

// The largest power of two an int32_t can hold.
constexpr int32_t kMaxCapacity = 0x40000000;
// Above this count a table may fill to 7/8 of its slots instead of 3/4.
constexpr int32_t kLargeCount = 100000;

// Equality of a stored key string with the one sought; the lengths are
// compared first so most mismatches cost nothing. The units are compared as
// memory: an ordered comparison of UTF-16 text tests each unit twice, and a
// hit always reads the whole key.
inline bool sameKey(StringView stored, const char16_t* P, int32_t Len) {
  return SameUnits(stored, StringView(P, size_t(Len)));
}

}  // namespace

// The arithmetic is unsigned so that overflow wraps. The result may be negative, which the tables
// accept because they mask it as uint32_t. An empty key hashes to 0, so its home is slot 1.
int32_t HtDefaultHash(const char16_t* P, int32_t Len) {
  uint32_t h = 0;
  for (int32_t i = 0; i < Len; ++i) h = h * 0x3E0F83E1u + uint32_t(uint16_t(P[i])) + 0x59D65D2Fu;
  return int32_t(h * 0x90C03487u);
}

int32_t HtTagHash(const char16_t* P, int32_t Len) { return HtTagHashOf(StringView(P, size_t(Len))); }

// Picks the smallest power of two from 4 up whose fill limit lies above both numbers, capped at
// kMaxCapacity. For a count of 6, 8 slots allow 8 - 2 = 6, which is not above 6, so the result is
// 16.
int32_t HtDictionaryCapacity(int32_t Requested, int32_t Count) {
  if (Requested > kMaxCapacity) throw EOutOfMemory(String(u"Out of memory"));
  int64_t n = Requested > Count ? Requested : Count;
  int s = Count > kLargeCount ? 3 : 2;
  int64_t c = 4;
  while (c - (c >> s) <= n && c < kMaxCapacity) c <<= 1;
  return int32_t(c);
}

// ---------------------------------------------------------------------------
// THtDictionaryCore

template <class TData>
void THtDictionaryCore<TData>::SetCapacity(int32_t ACapacity) {
  const int32_t c = HtDictionaryCapacity(ACapacity, FCount);
  const int32_t old = FItems ? FMask + 1 : 0;
  // A table that holds entries is not shrunk; an empty one may be.
  if (c == old || (c < old && FCount > 0)) return;

  std::unique_ptr<TItem[]> items(new TItem[size_t(c)]);
  for (int32_t i = 0; i < c; ++i) items[i] = TItem{i, nullptr};
  const uint32_t mask = uint32_t(c - 1);

  if (FCount > 0) {
    // Start right after an empty slot so that every run is visited from its
    // beginning and its entries keep their home-slot order in the new array.
    const uint32_t oldMask = uint32_t(old - 1);
    // The grow limit guarantees an empty slot, so if the scan gets down to 0, slot 0 is the empty
    // one.
    int32_t start = old - 1;
    while (start > 0 && FItems[start].Key != start) --start;
    for (int32_t k = 0; k < old; ++k) {
      const uint32_t from = (uint32_t(start) + uint32_t(k)) & oldMask;
      const TItem& item = FItems[from];
      if (item.Key == int32_t(from)) continue;
      // The home depends on the mask: hash 11 belongs in slot 4 of 8 but in slot 12 of 16.
      uint32_t to = (uint32_t(item.Key) + 1) & mask;
      while (items[to].Key != int32_t(to)) to = (to + 1) & mask;
      items[to] = item;
    }
  }

  // The old table is replaced only once the new one is filled, so a failed allocation leaves it
  // intact.
  FItems = std::move(items);
  FMask = c - 1;
  FGrowLimit = c == kMaxCapacity ? c - 1 : FCount > kLargeCount ? c - (c >> 3) : c - (c >> 2);
}

template <class TData>
void THtDictionaryCore<TData>::GrowIfFull() {
  if (FCount < FGrowLimit) return;
  // A request of 0 lets FCount alone choose the size. The capacity can stay the same: 196608
  // entries reach 3/4 of 262144 slots, but at that count the 7/8 limit of 229376 applies.
  SetCapacity(0);
  // At the largest capacity one empty slot must remain, or look-ups of an
  // absent key would never stop.
  if (FCount >= FMask) throw EOutOfMemory(String(u"Out of memory"));
}

// Slot must come from a probe made after any growth. Entries may move up by one, so slot numbers
// returned earlier can go stale.
template <class TData>
int32_t THtDictionaryCore<TData>::InsertAt(int32_t Slot, int32_t Key, TData Data) {
  const uint32_t mask = uint32_t(FMask);
  TItem* items = FItems.get();
  const uint32_t s = uint32_t(Slot);
  if (items[s].Key != Slot) {
    uint32_t e = (s + 1) & mask;
    while (items[e].Key != int32_t(e)) e = (e + 1) & mask;
    // Copies from the free end backwards so that nothing is overwritten unsaved. With 8 slots, s =
    // 6 and slot 0 free, 7 moves to 0, then 6 to 7.
    while (e != s) {
      const uint32_t prev = (e - 1) & mask;
      items[e] = items[prev];
      e = prev;
    }
  }
  items[s] = TItem{Key, Data};
  ++FCount;
  return Slot;
}

// FCount must already be 0, because SetCapacity reads it to size the table and to decide whether
// to move entries.
template <class TData>
void THtDictionaryCore<TData>::ResetSlots(int32_t ACapacity) {
  if (!FItems || HtDictionaryCapacity(ACapacity, 0) != FMask + 1) {
    FItems.reset();
    FMask = -1;
    SetCapacity(ACapacity);
    return;
  }
  for (int32_t i = 0; i <= FMask; ++i) FItems[i] = TItem{i, nullptr};
}

// The member templates are defined in this source file, so another TData needs its own
// instantiation here.
template class THtDictionaryCore<void*>;
template class THtDictionaryCore<THtObject*>;

// ---------------------------------------------------------------------------
// THtIdObjectDictionary

THtIdObjectDictionary::THtIdObjectDictionary(int32_t ACapacity, bool AOwnsObjects)
    : FOwnsObjects(AOwnsObjects) {
  SetCapacity(ACapacity);
}

THtIdObjectDictionary::~THtIdObjectDictionary() {
  if (!FOwnsObjects) return;
  for (int32_t i = FMask; i >= 0; --i)
    if (FItems[i].Key != i) delete FItems[i].Data;
}

void THtIdObjectDictionary::Clear(int32_t ACapacity) {
  FCount = 0;
  if (FOwnsObjects) {
    for (int32_t i = FMask; i >= 0; --i) {
      if (FItems[i].Key == i) continue;
      THtObject* obj = FItems[i].Data;
      // The slot is emptied before the delete, so a destructor that reaches back finds no freed
      // object.
      FItems[i] = TItem{i, nullptr};
      delete obj;
    }
  }
  ResetSlots(ACapacity);
}

// Start with Position 0 and pass it back unchanged. An insertion between calls can move entries,
// so objects may be skipped or repeated.
THtObject* THtIdObjectDictionary::NextObject(int32_t& Position) const {
  for (int32_t i = Position < 0 ? 0 : Position; i <= FMask; ++i) {
    if (FItems[i].Key != i) {
      Position = i + 1;
      return FItems[i].Data;
    }
  }
  Position = FMask + 1;
  return nullptr;
}

// ---------------------------------------------------------------------------
// THtObjectDictionary

THtObjectDictionary::THtObjectDictionary(int32_t ACapacity, bool AOwnsObjects, THtObjectKeyFunc AKeyFunc,
                                         THtHashFunc AHashFunc)
    : THtIdObjectDictionary(ACapacity, AOwnsObjects),
      FHashFunc(AHashFunc ? AHashFunc : HtDefaultHash),
      FKeyFunc(AKeyFunc) {}

// The key is read from the stored object, so it must not change while the object is in the table.
int32_t THtObjectDictionary::IndexOfChars(int32_t Hash, const char16_t* P, int32_t Len) const {
  return Probe(Hash, [&](const THtObject* stored) { return sameKey(FKeyFunc(stored), P, Len); });
}

int32_t THtObjectDictionary::IndexOfKey(int32_t Hash, StringView Key) const {
  return IndexOfChars(Hash, Key.data(), int32_t(Key.size()));
}

bool THtObjectDictionary::TryGetValue(StringView Key, THtObject*& AObject) const {
  int32_t slot = IndexOfKey(Hash(Key), Key);
  if (slot < 0) return false;
  AObject = FItems[slot].Data;
  return true;
}

// Hash must be what the hash function gives for Key, or later look-ups miss the entry. Growth
// comes before the probe because it would invalidate the slot found.
int32_t THtObjectDictionary::AddWithHash(int32_t Hash, StringView Key, THtObject* AObject) {
  GrowIfFull();
  int32_t slot = IndexOfKey(Hash, Key);
  if (slot < 0) return InsertAt(~slot, Hash, AObject);
  THtObject* old = FItems[slot].Data;
  if (FOwnsObjects && old && old != AObject) {
    // Store the new object before freeing the old one, so the table never
    // holds a freed object even if the old one's destructor reaches back.
    FItems[slot].Data = AObject;
    delete old;
  } else {
    FItems[slot].Data = AObject;
  }
  return slot;
}

int32_t THtObjectDictionary::Add(StringView Key, THtObject* AObject) {
  return AddWithHash(Hash(Key), Key, AObject);
}

THtObject* THtObjectDictionary::AddObject(THtObject* AObject) {
  StringView key = FKeyFunc(AObject);
  AddWithHash(Hash(key), key, AObject);
  return AObject;
}

// ---------------------------------------------------------------------------
// THtIdPointerDictionary

THtIdPointerDictionary::THtIdPointerDictionary(int32_t ACapacity) { SetCapacity(ACapacity); }

void THtIdPointerDictionary::Clear(int32_t ACapacity) {
  FCount = 0;
  ResetSlots(ACapacity);
}

// The Id itself serves as the hash. A replaced pointer is dropped, not freed.
int32_t THtIdPointerDictionary::Add(int32_t Id, void* Value) {
  GrowIfFull();
  int32_t slot = IndexOf(Id);
  if (slot < 0) return InsertAt(~slot, Id, Value);
  FItems[slot].Data = Value;
  return slot;
}

// ---------------------------------------------------------------------------
// THtPointerDictionary

THtPointerDictionary::THtPointerDictionary(int32_t ACapacity, THtRecordKeyFunc AKeyFunc, THtHashFunc AHashFunc)
    : THtIdPointerDictionary(ACapacity), FHashFunc(AHashFunc ? AHashFunc : HtDefaultHash), FKeyFunc(AKeyFunc) {}

int32_t THtPointerDictionary::IndexOfChars(int32_t Hash, const char16_t* P, int32_t Len) const {
  return Probe(Hash, [&](const void* stored) { return sameKey(FKeyFunc(stored), P, Len); });
}

int32_t THtPointerDictionary::IndexOfKey(int32_t Hash, StringView Key) const {
  return IndexOfChars(Hash, Key.data(), int32_t(Key.size()));
}

bool THtPointerDictionary::TryGetValue(StringView Key, void*& Value) const {
  return TryGetChars(Key.data(), int32_t(Key.size()), Value);
}

bool THtPointerDictionary::TryGetChars(const char16_t* P, int32_t Len, void*& Value) const {
  int32_t slot = IndexOfChars(FHashFunc(P, Len), P, Len);
  if (slot < 0) return false;
  Value = FItems[slot].Data;
  return true;
}

// Hash must match FHashFunc for Key, since TryGetChars computes it that way.
int32_t THtPointerDictionary::Add(int32_t Hash, StringView Key, void* Value) {
  GrowIfFull();
  int32_t slot = IndexOfKey(Hash, Key);
  if (slot < 0) return InsertAt(~slot, Hash, Value);
  FItems[slot].Data = Value;
  return slot;
}

// ---------------------------------------------------------------------------
// THtStringList

THtStringList::THtStringList(int32_t ACapacity)
    : THtObjectDictionary(ACapacity, true, KeyField<&THtNameObjectPair::Name>, HtDefaultHash) {}

int32_t THtStringList::Add(StringView Name, THtObject* AObject) {
  // The unique_ptr frees the pair if adding throws; it lets go only after the table, which owns
  // its objects, has taken the pair.
  auto pair = std::make_unique<THtNameObjectPair>(Name, AObject);
  int32_t slot = THtObjectDictionary::Add(Name, pair.get());
  pair.release();
  return slot;
}

bool THtStringList::Contains(StringView Name) const { return IndexOfKey(Hash(Name), Name) >= 0; }

}  // namespace ht
