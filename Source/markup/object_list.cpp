/*
 * Implements three lists: object pointers in an array with a movable gap, ID records in a plain
 * array, and strings in a vector. In the first, inserting and deleting move the gap to the index,
 * adjust FCount around it and call Notify last, when the list is consistent again. The other two
 * carry a sorted flag: while it is set, positions come from bisection, and writing a key at a
 * chosen index raises an error. That flag promises items in order, so setting it sorts them first.
 */
#include "markup/object_list.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

namespace ht {

namespace {

[[noreturn]] void stringListError(const char16_t* text) { throw EStringListError(String(text)); }

constexpr const char16_t* kListIndexError = u"List index out of bounds (%d)";
constexpr const char16_t* kSortedListError = u"Operation not allowed on sorted list";
constexpr const char16_t* kDuplicateString = u"String list does not allow duplicates";
constexpr const char16_t* kCapacityError = u"List capacity out of bounds (%d)";

}  // namespace

// ---------------------------------------------------------------------------
// THtObjectList

THtObjectList::THtObjectList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}

THtObjectList::~THtObjectList() { Clear(); }

void THtObjectList::IndexError(int32_t Index) { throw EListError(StringView(kListIndexError), Index); }

// With 8 slots, 5 items and the gap at the end, Index 2 shifts items 2 to 4 into slots 5 to 7 and
// leaves slots 2 to 4 free. A full array has nothing to shift, so only FGapStart changes; slot()
// then adds 0 on either side of it.
void THtObjectList::moveGap(int32_t Index) const {
  if (Index == FGapStart) return;
  const int32_t gap = FCapacity - FCount;
  if (gap > 0) {
    if (Index < FGapStart)
      std::memmove(FItems + Index + gap, FItems + Index, size_t(FGapStart - Index) * sizeof(THtObject*));
    else
      std::memmove(FItems + FGapStart, FItems + FGapStart + gap, size_t(Index - FGapStart) * sizeof(THtObject*));
  }
  FGapStart = Index;
}

void THtObjectList::closeGap() const { moveGap(FCount); }

THtObject** THtObjectList::newItems(int32_t Capacity) {
  if (Capacity == 0) return nullptr;
  if (Capacity == 1) return &FFirst;
  return TNodePoolAllocator<THtObject*>().allocate(size_t(Capacity));
}

// The pool picks its free list by size, so Capacity must be the one the array was allocated with.
// FFirst is part of the list itself and must not reach the pool.
void THtObjectList::freeItems(THtObject** Items, int32_t Capacity) {
  if (Items && Items != &FFirst) TNodePoolAllocator<THtObject*>().deallocate(Items, size_t(Capacity));
}

// NewCapacity must be at least FCount. Items before the gap go to the front and those after it to
// the end, so FGapStart stays valid and only the gap's width changes: 5 items with the gap at 2,
// going from 8 slots to 16, land in slots 0 to 1 and 13 to 15.
void THtObjectList::reallocate(int32_t NewCapacity) {
  // Capacities differ, so at most one of the two arrays is FFirst.
  THtObject** items = newItems(NewCapacity);
  const int32_t after = FCount - FGapStart;
  if (FItems) {
    std::copy(FItems, FItems + FGapStart, items);
    std::copy(FItems + FCapacity - after, FItems + FCapacity, items + NewCapacity - after);
    freeItems(FItems, FCapacity);
  }
  FItems = items;
  FCapacity = NewCapacity;
}

// Capacity runs 0, 1, 4, 8, 16 and on by doubling. The doubling is done in 64 bits because 2^30
// slots doubled no longer fit int32_t; the result is capped at INT32_MAX.
void THtObjectList::grow() {
  if (FCount < FCapacity) return;
  if (FCapacity == 0) {
    // The first item goes to the slot in the list; there is nothing to copy.
    FItems = &FFirst;
    FCapacity = 1;
    return;
  }
  if (FCount == INT32_MAX) throw EListError(StringView(kCapacityError), FCount);
  // A list that outgrows its one inline slot takes room for four: lists of
  // two to four items are common, and each step costs a copy and a block.
  const int64_t next = FCapacity == 1 ? 4 : int64_t(FCapacity) * 2;
  reallocate(int32_t(std::min<int64_t>(next, INT32_MAX)));
}

void THtObjectList::SetCapacity(int32_t NewCapacity) {
  if (NewCapacity < Count()) throw EListError(StringView(kCapacityError), NewCapacity);
  if (NewCapacity > Capacity()) reallocate(NewCapacity);
  else if (FCapacity > FCount) reallocate(FCount);
}

void THtObjectList::Put(int32_t Index, THtObject* Item) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  THtObject** at = slot(Index);
  THtObject* old = *at;
  // Reporting the same pointer as deleted would free an item that stays in the list.
  if (old == Item) return;
  *at = Item;
  // The new item is already in the slot, so a destructor that looks at the list no longer finds
  // the object being freed.
  if (old) Notify(old, lnDeleted);
  if (Item) Notify(Item, lnAdded);
}

int32_t THtObjectList::Add(THtObject* Item) {
  // Insert at the end, without its index check.
  if (FGapStart != FCount) closeGap();
  if (FCount == FCapacity) grow();
  FItems[FCount] = Item;
  // The gap again begins right after the last item, so a run of additions needs no closeGap.
  FGapStart = ++FCount;
  if (Item) Notify(Item, lnAdded);
  return FCount - 1;
}

void THtObjectList::Insert(int32_t Index, THtObject* Item) {
  if (Index < 0 || Index > Count()) IndexError(Index);
  // The gap is placed before growing because reallocate opens the new room at FGapStart. Inserting
  // at 1 into a full list of 4 sets FGapStart to 1; growing to 8 then keeps item 0 in slot 0 and
  // puts the other three in slots 5 to 7, leaving slot 1 free.
  moveGap(Index);
  grow();
  FItems[Index] = Item;
  ++FGapStart;
  ++FCount;
  if (Item) Notify(Item, lnAdded);
}

void THtObjectList::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  moveGap(Index);
  // The item now follows the gap; the gap takes its slot.
  THtObject* item = FItems[Index + FCapacity - FCount];
  // Lowering FCount is enough to widen the gap over the item's slot. Notify follows because it may
  // free the item, whose destructor then meets a list without it.
  --FCount;
  if (item) Notify(item, lnDeleted);
}

int32_t THtObjectList::Remove(THtObject* Item) {
  int32_t index = IndexOf(Item);
  if (index >= 0) Delete(index);
  return index;
}

THtObject* THtObjectList::Extract(THtObject* Item) {
  int32_t index = IndexOf(Item);
  if (index < 0) return nullptr;
  // Removes the item as Delete does, but reports lnExtracted, which the base Notify ignores, so
  // the object survives. A nil Item takes out the first nil slot, though the result is nullptr
  // either way.
  moveGap(index);
  --FCount;
  if (Item) Notify(Item, lnExtracted);
  return Item;
}

int32_t THtObjectList::IndexOf(const THtObject* Item) const {
  // Both sides of the gap are searched where they lie: a search never moves
  // the gap away from where the next insertion will likely be.
  THtObject* const* before = std::find(FItems, FItems + FGapStart, Item);
  if (before != FItems + FGapStart) return int32_t(before - FItems);
  THtObject* const* tail = FItems + FGapStart + (FCapacity - FCount);
  THtObject* const* end = FItems + FCapacity;
  THtObject* const* after = std::find(tail, end, Item);
  // The first slot after the gap holds item FGapStart, so the distance into the tail is added to
  // that.
  return after == end ? -1 : FGapStart + int32_t(after - tail);
}

void THtObjectList::Exchange(int32_t Index1, int32_t Index2) {
  if (Index1 < 0 || Index1 >= Count()) IndexError(Index1);
  if (Index2 < 0 || Index2 >= Count()) IndexError(Index2);
  // Swapping the slots in place leaves the gap where it is, and nothing is reported because no
  // item enters or leaves.
  std::swap(*slot(Index1), *slot(Index2));
}

void THtObjectList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  if (CurIndex < 0 || CurIndex >= Count()) IndexError(CurIndex);
  if (NewIndex < 0 || NewIndex >= Count()) IndexError(NewIndex);
  THtObject* item = *slot(CurIndex);
  moveGap(CurIndex);
  // Taking the item out before the second moveGap makes NewIndex its final position: for A B C D,
  // moving 0 to 2 first leaves B C D, then gives B C A D. Notify is not called, so an owned item
  // is not freed on the way.
  --FCount;
  moveGap(NewIndex);
  FItems[NewIndex] = item;
  ++FGapStart;
  ++FCount;
}

void THtObjectList::Permute(const int32_t* Order) {
  // The new array is filled before the old one is released, because slot() still reads through the
  // old array and gap. Order 2, 0, 1 turns A B C into C A B. With a single item both arrays may be
  // FFirst; the item is then copied onto itself.
  THtObject** moved = newItems(FCount);
  for (int32_t i = 0; i < FCount; ++i) moved[i] = *slot(Order[i]);
  freeItems(FItems, FCapacity);
  FItems = moved;
  FCapacity = FCount;
  FGapStart = FCount;
}

void THtObjectList::Clear() {
  if (FCount == 0 && !FItems) return;
  // The gap goes to the end once, so the walks below index the array
  // directly instead of moving the gap item by item.
  closeGap();
  // Free in index order first, so an item's destructor still sees the later
  // items in place; the emptying below then finds only nil slots.
  if (FOwnsObjects) {
    for (int32_t i = 0; i < FCount; ++i) {
      THtObject** at = slot(i);
      // The slot is emptied before the delete, so a destructor that searches the list cannot reach
      // the object being destroyed.
      THtObject* p = *at;
      *at = nullptr;
      delete p;
    }
  }
  while (FCount > 0) {
    if (FGapStart != FCount) closeGap();  // a notification may have moved it
    THtObject* item = FItems[FCount - 1];
    // Each item leaves the list before its notification; lowering FCount and FGapStart together
    // keeps the gap at the end.
    --FCount;
    FGapStart = FCount;
    if (item) Notify(item, lnDeleted);
  }
  // This also sets FItems to null, so a second Clear returns at once and the next item starts
  // again in FFirst.
  reallocate(0);
  FGapStart = 0;
}

void THtObjectList::Notify(THtObject* Ptr, TListNotification Action) {
  if (FOwnsObjects && Action == lnDeleted) delete Ptr;
}

// ---------------------------------------------------------------------------
// TIDList

TIDList::TIDList(int32_t ACapacity) {
  SetSorted(true);
  // Inside a constructor this virtual call runs TIDList's own version, not an override.
  if (ACapacity != 0) SetCapacity(ACapacity);
}

TIDList::~TIDList() {
  FCount = 0;
  FCapacity = 0;
}

void TIDList::checkIndex(int32_t Index) const {
  if (Index < 0 || Index >= FCount) stringListError(u"SListIndexError");
}

void TIDList::SetCapacity(int32_t Value) {
  if (Value < FCount) throw EListError(StringView(kCapacityError), Value);
  if (Value == FCapacity) return;
  std::unique_ptr<TIDItem[]> items;
  if (Value > 0) {
    // The new array is allocated and filled before the old one is replaced, so a failed allocation
    // leaves the list as it was.
    items = std::make_unique<TIDItem[]>(size_t(Value));
    std::copy(FItems.get(), FItems.get() + FCount, items.get());
  }
  FItems = std::move(items);
  FCapacity = Value;
}

void TIDList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  // Sort must run while FSorted is still false, since it returns at once on a list marked sorted.
  if (Value) Sort();
  FSorted = Value;
}

int32_t TIDList::Get(int32_t Index) const {
  checkIndex(Index);
  return FItems[size_t(Index)].FID;
}

void TIDList::Put(int32_t Index, int32_t ID) {
  if (FSorted) stringListError(u"SSortedListError");
  checkIndex(Index);
  FItems[size_t(Index)].FID = ID;
}

void* TIDList::GetObject(int32_t Index) const {
  checkIndex(Index);
  return FItems[size_t(Index)].FObject;
}

void TIDList::PutObject(int32_t Index, void* APointer) {
  checkIndex(Index);
  FItems[size_t(Index)].FObject = APointer;
}

uint32_t TIDList::GetTag(int32_t Index) const {
  checkIndex(Index);
  return FItems[size_t(Index)].FTag;
}

void TIDList::PutTag(int32_t Index, uint32_t ATag) {
  checkIndex(Index);
  FItems[size_t(Index)].FTag = ATag;
}

void TIDList::grow() {
  // Adds 4 slots up to a capacity of 8, 16 up to 64 and a quarter beyond: 0, 4, 8, 12, 28, 44, 60,
  // 76, 95.
  int32_t delta = FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
  SetCapacity(FCapacity + delta);
}

void TIDList::insertItem(int32_t Index, int32_t ID) {
  if (FCount == FCapacity) grow();
  // Growing replaces the array, so this pointer is taken only afterwards.
  TIDItem* items = FItems.get();
  std::move_backward(items + Index, items + FCount, items + FCount + 1);
  items[Index] = TIDItem{ID, nullptr, 0};
  ++FCount;
}

int32_t TIDList::Add(int32_t ID) {
  int32_t index;
  // An ID beyond either end is placed without a search, so adding IDs in rising order costs no
  // bisection.
  if (FCount == 0 || !FSorted) {
    index = FCount;
  } else if (ID < FItems[0].FID) {
    index = 0;
  } else if (ID > FItems[size_t(FCount - 1)].FID) {
    index = FCount;
  } else {
    // Find comes first in the condition because it sets index on a hit and on a miss. The loop
    // then passes the equal IDs: adding 5 to 3 5 5 9 starts at 1 and inserts at 3.
    if (Find(ID, index) && FDuplicates == dupError) stringListError(u"SDuplicateString");
    while (index < FCount && FItems[size_t(index)].FID == ID) ++index;
  }
  insertItem(index, ID);
  return index;
}

int32_t TIDList::AddObject(int32_t ID, void* APointer) {
  int32_t index = Add(ID);
  FItems[size_t(index)].FObject = APointer;
  return index;
}

void TIDList::Insert(int32_t Index, int32_t ID) {
  if (FSorted) stringListError(u"SSortedListError");
  if (Index < 0 || Index > FCount) stringListError(u"SListIndexError");
  insertItem(Index, ID);
}

void TIDList::InsertObject(int32_t Index, int32_t ID, void* AObject) {
  Insert(Index, ID);
  PutObject(Index, AObject);
}

void TIDList::Clear() { FCount = 0; }

void TIDList::Delete(int32_t Index) {
  checkIndex(Index);
  TIDItem* items = FItems.get();
  std::move(items + Index + 1, items + FCount, items + Index);
  --FCount;
}

void TIDList::Exchange(int32_t Index1, int32_t Index2) {
  // Every check comes before any change, so a failed exchange leaves the list
  // as it was. The tag moves with its item.
  checkIndex(Index1);
  checkIndex(Index2);
  if (FSorted) stringListError(u"SSortedListError");
  std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
}

namespace {

// Items before lo are below id and items after hi are not, so lo is the insertion point once the
// two cross. In 3 5 5 9, a search for 5 probes slots 1 and 0 and ends on 1; a search for 6 misses
// with Index 3. Key sets the order: as uint32_t, an ID of -1 is the largest value.
template <class Key>
bool bisect(const TIDItem* items, int32_t count, Key id, int32_t& Index) {
  bool found = false;
  int32_t lo = 0, hi = count - 1;
  while (lo <= hi) {
    // The sum is formed unsigned so that two large indexes cannot overflow.
    int32_t mid = int32_t((uint32_t(lo) + uint32_t(hi)) >> 1);
    Key probe = Key(items[mid].FID);
    if (probe < id) {
      lo = mid + 1;
    } else {
      // Keep narrowing to the left on a hit: lo ends on the first equal ID.
      hi = mid - 1;
      if (probe == id) found = true;
    }
  }
  Index = lo;
  return found;
}

}  // namespace

bool TIDList::Find(int32_t ID, int32_t& Index) const { return bisect<int32_t>(FItems.get(), FCount, ID, Index); }

bool TIDList::FindCardinal(uint32_t ID, int32_t& Index) const {
  return bisect<uint32_t>(FItems.get(), FCount, ID, Index);
}

int32_t TIDList::IndexOf(int32_t ID) const {
  int32_t index;
  return Find(ID, index) ? index : -1;
}

int32_t TIDList::IndexOfObject(const void* AObject) const {
  for (int32_t i = 0; i < FCount; ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

// Recurses into the left part and loops on the right. Items with equal IDs may change places: two
// items that both have ID 5 are swapped once and end up reversed.
void TIDList::quickSort(int32_t L, int32_t R) {
  TIDItem* items = FItems.get();
  int32_t i;
  do {
    i = L;
    int32_t j = R;
    // The pivot is a copy because the swaps may move the middle item. Both scans stop at an ID
    // equal to it, which keeps them inside the range.
    uint32_t pivot = uint32_t(items[(L + R) >> 1].FID);
    do {
      while (uint32_t(items[i].FID) < pivot) ++i;
      while (uint32_t(items[j].FID) > pivot) --j;
      if (i <= j) {
        std::swap(items[i], items[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (L < j) quickSort(L, j);
    L = i;
  } while (i < R);
}

void TIDList::Sort() {
  if (FSorted || FCount < 2) return;
  quickSort(0, FCount - 1);
}

// ---------------------------------------------------------------------------
// TFastStringList

TFastStringList::~TFastStringList() {
  if (OwnsObjects) FreeListObjects();
}

void TFastStringList::checkIndex(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EStringListError(StringView(kListIndexError), Index);
}

const String& TFastStringList::Get(int32_t Index) const {
  checkIndex(Index);
  return FList[size_t(Index)].FString;
}

void TFastStringList::Put(int32_t Index, StringView S) {
  if (FSorted) stringListError(kSortedListError);
  checkIndex(Index);
  FList[size_t(Index)].FString = String(S);
}

THtObject* TFastStringList::GetObject(int32_t Index) const {
  checkIndex(Index);
  return FList[size_t(Index)].FObject;
}

void TFastStringList::PutObject(int32_t Index, THtObject* AObject) {
  checkIndex(Index);
  FList[size_t(Index)].FObject = AObject;
}

void TFastStringList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  if (Value) Sort();
  FSorted = Value;
}

void TFastStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  // The flag is changed before sorting because CompareStrings reads it, and later bisections need
  // the order that the new setting gives.
  if (FSorted) Sort();
}

int32_t TFastStringList::AddObject(StringView S, THtObject* AObject) {
  // This is the append position for an unsorted list; on a sorted one Find overwrites it.
  int32_t index = Count();
  if (FSorted && Find(S, index)) {
    // AObject is not stored here: the existing entry keeps its own object, and the new one stays
    // with the caller.
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError) stringListError(kDuplicateString);
  }
  FList.insert(FList.begin() + index, TStringItem{String(S), AObject});
  return index;
}

void TFastStringList::InsertObject(int32_t Index, StringView S, THtObject* AObject) {
  if (FSorted) stringListError(kSortedListError);
  if (Index < 0 || Index > Count()) throw EStringListError(StringView(kListIndexError), Index);
  FList.insert(FList.begin() + Index, TStringItem{String(S), AObject});
}

void TFastStringList::Delete(int32_t Index) {
  checkIndex(Index);
  FList.erase(FList.begin() + Index);
}

void TFastStringList::Clear() { FList.clear(); }

int32_t TFastStringList::IndexOf(StringView S) const {
  int32_t index;
  if (FSorted) return Find(S, index) ? index : -1;
  for (int32_t i = 0; i < Count(); ++i)
    if (CompareStrings(FList[size_t(i)].FString, S) == 0) return i;
  return -1;
}

void TFastStringList::Sort() {
  // Stability keeps strings that compare equal, such as "a" and "A" with case ignored, in their
  // present order. The virtual CompareStrings serves here and in Find, so an override changes both
  // alike.
  std::stable_sort(FList.begin(), FList.end(), [this](const TStringItem& a, const TStringItem& b) {
    return CompareStrings(a.FString, b.FString) < 0;
  });
}

// The first differing code unit decides; without one the shorter string comes first, "ab" before
// "abc". "B" against "a" gives 98 - 97 = 1 when folded but 66 - 97 = -31 when case-sensitive, so
// the setting can reverse an order.
int TFastStringList::CompareStrings(StringView S1, StringView S2) const {
  size_t n = std::min(S1.size(), S2.size());
  if (FCaseSensitive) {
    for (size_t i = 0; i < n; ++i)
      if (S1[i] != S2[i]) return int(S1[i]) - int(S2[i]);
  } else {
    for (size_t i = 0; i < n; ++i) {
      char16_t a = AsciiLower(S1[i]), b = AsciiLower(S2[i]);
      if (a != b) return int(a) - int(b);
    }
  }
  return S1.size() < S2.size() ? -1 : S1.size() > S2.size() ? 1 : 0;
}

// The items must already be in CompareStrings order; the sorted flag is not checked. An empty list
// gives false and Index 0.
bool TFastStringList::Find(StringView S, int32_t& Index) const {
  bool found = false;
  int32_t lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    int32_t mid = (lo + hi) >> 1;
    int c = CompareStrings(FList[size_t(mid)].FString, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      // Keep narrowing to the left on a hit: lo ends on the first equal string.
      hi = mid - 1;
      if (c == 0) found = true;
    }
  }
  Index = lo;
  return found;
}

bool TFastStringList::FindPChar(const char16_t* P, int32_t Len, int32_t& Index) const {
  // A negative Len counts as an empty key. The bisection needs the list in ordinal order, which
  // Sort gives when CaseSensitive is set and CompareStrings is not overridden.
  StringView key(P, size_t(std::max(Len, 0)));
  int32_t lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    int32_t mid = (lo + hi) >> 1;
    int c = StringView(FList[size_t(mid)].FString).compare(key);
    if (c < 0) {
      lo = mid + 1;
    } else if (c > 0) {
      hi = mid - 1;
    } else {
      Index = mid;
      return true;
    }
  }
  return false;
}

void TFastStringList::FreeListObjects() {
  for (auto& item : FList) {
    THtObject* p = item.FObject;
    // Cleared before the delete, so a destructor that looks into the list finds nil instead of its
    // own object.
    item.FObject = nullptr;
    delete p;
  }
  Clear();
}

}  // namespace ht
