/*
 * Files selectors under one key each, so that matching starts from short lists, and sorts the
 * declarations matched for an element as they arrive. TCSSStyleMaps picks the index and key for a
 * selector, TCSSStyleMap finds or makes the list, and AddMergedSelector may fold the rule into one
 * already there. The lists only point at selectors, so a section has to leave the indexes before
 * it is freed. TCSSWeightList pairs a sorted item list with a hash set of what it holds, and its
 * overrides mark that set stale.
 */
#include "css/style_maps.h"

#include <algorithm>

namespace ht {

bool AddMergedSelector(TCSSSelectors& List, TCSSSelector* S, const TCSSOwnSections* OwnSections) {
  // Only into a lone earlier rule of the same media: a rule between them
  // would lose to the moved declarations, and rules of other media would
  // apply where they were never meant to.
  TCSSSelector* first = List.Count() == 1 ? List.First() : nullptr;
  // Equal weights keep the cascade unchanged, two distinct sections keep the loop below from
  // erasing values it is reading, and one MediaSet pointer means both rules switch on and off
  // together. A null OwnSections turns merging off.
  if (!first || !OwnSections || first->Weight != S->Weight || !first->Section || !S->Section ||
      first->Section == S->Section || first->Section->MediaSet != S->Section->MediaSet ||
      !OwnSections->count(first->Section)) {
    List.Add(S);
    return false;
  }
  TCSSSection& earlier = *first->Section;
  TCSSSection& later = *S->Section;
  // With "color: red; margin: 0" earlier and "color: blue" later, color is erased and appended,
  // giving "margin: 0; color: blue".
  for (const TCSSValue& v : later.Values) {
    auto same = std::find_if(earlier.Values.begin(), earlier.Values.end(), [&](const TCSSValue& e) {
      return SameTextAscii(e.Token.Name, v.Token.Name);
    });
    if (same != earlier.Values.end()) {
      // A later normal declaration does not override an important one.
      if (same->Important && !v.Important) continue;
      earlier.Values.erase(same);
    }
    // Appended rather than replaced in place, so that it also overrides
    // longhands the earlier rule declared after a shorthand.
    earlier.AddValue(v);
  }
  // The emptied section shows the caller that nothing is left to apply. Both are compiled again
  // because matching reads CompiledValues, not Values.
  later.Values.clear();
  later.Compile();
  earlier.Compile();
  return true;
}

// ---------------------------------------------------------------------------

TCSSStyleMap::TCSSStyleMap(int AKind)
    : THtObjectDictionary(255, true, KeyField<&TCSSSelectors::Key>, HtTagHash), Kind(AKind) {}

void TCSSStyleMap::Add(StringView Key, TCSSSelector* S, bool Merge, TCSSPseudoClass PseudoClass,
                       const TCSSOwnSections* OwnSections) {
  TCSSSelectors* list = nullptr;
  if (Kind == 1) {
    for (TPseudoMapRec& rec : PseudoLists)
      if (rec.PseudoClass == PseudoClass) list = rec.List.get();
    if (!list) {
      PseudoLists.push_back({PseudoClass, std::make_unique<TCSSSelectors>(false)});
      list = PseudoLists.back().List.get();
    }
    PseudoSet |= S->PseudoSet;
  } else {
    const int32_t hash = Hash(Key);
    list = Find(hash, Key);
    if (!list) {
      list = new TCSSSelectors(false);
      // The dictionary takes the key from the list itself, so Key is set before the list is filed.
      list->Key = String(Key);
      AddWithHash(hash, list->Key, list);
      // Only a new list makes the gathered array stale; a selector added to a known list leaves
      // its pointer valid.
      FOrderedValid.store(false, std::memory_order_relaxed);
    }
  }
  // A section with several selectors is left alone, since emptying "*, p" would also strip the
  // rule from p.
  if (Merge && !S->Left && S->Section && S->Section->Selectors->Count() == 1)
    AddMergedSelector(*list, S, OwnSections);
  else
    list->Add(S);
}

void TCSSStyleMap::Clear() {
  THtObjectDictionary::Clear();
  FOrderedValid.store(false, std::memory_order_relaxed);
  PseudoLists.clear();
  PseudoSet = 0;
}

const std::vector<TCSSSelectors*>& TCSSStyleMap::orderedLists() const {
  if (!FOrderedValid.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> guard(FOrderedLock);
    // The second look catches a thread that waited while another filled the array. The release
    // store below pairs with the acquire load above, so a reader that sees true also sees the
    // finished array.
    if (!FOrderedValid.load(std::memory_order_relaxed)) {
      FOrdered.clear();
      int32_t position = 0;
      for (THtObject* o = NextObject(position); o; o = NextObject(position))
        FOrdered.push_back(static_cast<TCSSSelectors*>(o));
      FOrderedValid.store(true, std::memory_order_release);
    }
  }
  return FOrdered;
}

int TCSSStyleMap::ListCount() const { return Kind == 1 ? int(PseudoLists.size()) : Count(); }

TCSSSelectors* TCSSStyleMap::ListAt(int Index) const {
  if (Kind == 1) return Index >= 0 && Index < int(PseudoLists.size()) ? PseudoLists[size_t(Index)].List.get() : nullptr;
  int32_t position = 0;
  for (THtObject* o = NextObject(position); o; o = NextObject(position))
    if (Index-- == 0) return static_cast<TCSSSelectors*>(o);
  return nullptr;
}

TCSSSelectors* TCSSStyleMap::Find(int32_t Hash, StringView Key) const {
  if (Kind == 1 || Count() == 0) return nullptr;
  const int32_t slot = IndexOfKey(Hash, Key);
  return slot >= 0 ? static_cast<TCSSSelectors*>(Items()[slot].Data) : nullptr;
}

void TCSSStyleMap::RemoveSection(const TCSSSection* Section) {
  ForEachList([&](TCSSSelectors* list) {
    // Walks backwards so that a deletion does not shift selectors yet to be tested. An emptied
    // list stays filed, so a list that was found can still have a Count of 0.
    for (int32_t j = list->Count() - 1; j >= 0; --j)
      if (list->Get(j)->Section == Section) list->Delete(j);
  });
}

// ---------------------------------------------------------------------------

TCSSStyleMaps::TCSSStyleMaps() : TagMap(std::make_unique<TCSSStyleMap>(0)) {}

void TCSSStyleMaps::Clear() {
  for (auto* m : {&IdMap, &TagMap, &ClassMap, &AttrMap, &PseudoMap})
    if (*m) (*m)->Clear();
}

namespace {
TCSSStyleMap& ensure(std::unique_ptr<TCSSStyleMap>& map, int kind) {
  if (!map) map = std::make_unique<TCSSStyleMap>(kind);
  return *map;
}
}  // namespace

void TCSSStyleMaps::AddSelector(TCSSSelector* S, const TCSSOwnSections* OwnSections) {
  // The first part present decides: "p.a#b" goes under p, "#b.a" under b. Matching tests the
  // remaining parts.
  if (!S->Tag.empty()) {
    // Only a bare "*" rule merges; "*.x" or "*[a]" stay rules of their own.
    const bool merge = S->Universal && S->Id.empty() && S->Classes.empty() && S->AttrText.empty() &&
                       S->PseudoSet == 0 && S->NotList.empty();
    TagMap->Add(S->Tag, S, merge, pcNone, OwnSections);
  } else if (!S->Id.empty()) {
    ensure(IdMap, 0).Add(S->Id, S, false, pcNone, OwnSections);
  } else if (!S->Classes.empty()) {
    ensure(ClassMap, 0).Add(S->Classes[0].s, S, false, pcNone, OwnSections);
  } else if (!S->AttrText.empty()) {
    ensure(AttrMap, 0).Add(AsciiLowerCase(S->AttrText), S, false, pcNone, OwnSections);
  } else if (S->PseudoSet & ~PseudoElementBits) {
    ensure(PseudoMap, 1).Add(u"", S, false, S->Pseudo, OwnSections);
  }
}

void TCSSStyleMaps::RemoveSection(const TCSSSection* Section) {
  for (auto* m : {&IdMap, &TagMap, &ClassMap, &AttrMap, &PseudoMap})
    if (*m) (*m)->RemoveSection(Section);
}

void TCSSStyleMaps::collect(TFastStringList& L, bool Classes) const {
  for (const auto* m : {&IdMap, &TagMap, &ClassMap, &AttrMap}) {
    if (!*m) continue;
    (*m)->ForEachList([&](const TCSSSelectors* list) {
      for (const TCSSSelector* sel : *list) {
        for (const TCSSSelector* s = sel; s; s = s->Left.get()) {
          if (Classes) {
            for (const TCSSSelectorClass& c : s->Classes)
              if (L.IndexOf(c.s) < 0) L.Add(c.s);
          } else if (!s->Id.empty() && L.IndexOf(s->Id) < 0) {
            L.Add(s->Id);
          }
        }
      }
    });
  }
}

void TCSSStyleMaps::GetClasses(TFastStringList& L) const { collect(L, true); }
void TCSSStyleMaps::GetIds(TFastStringList& L) const { collect(L, false); }

// ---------------------------------------------------------------------------

TCSSWeightList::TCSSWeightList() { SetSorted(false); }

void TCSSWeightList::Clear() {
  TIDList::Clear();
  forgetSeen();
  fSeenValid = true;
}

int32_t TCSSWeightList::Add(int32_t ID) {
  fSeenValid = false;
  return TIDList::Add(ID);
}

void TCSSWeightList::Insert(int32_t Index, int32_t ID) {
  fSeenValid = false;
  TIDList::Insert(Index, ID);
}

void TCSSWeightList::Delete(int32_t Index) {
  fSeenValid = false;
  TIDList::Delete(Index);
}

void TCSSWeightList::Put(int32_t Index, int32_t ID) {
  fSeenValid = false;
  TIDList::Put(Index, ID);
}

void TCSSWeightList::PutObject(int32_t Index, void* APointer) {
  fSeenValid = false;
  TIDList::PutObject(Index, APointer);
}

void TCSSWeightList::forgetSeen() {
  if (++fGeneration == 0) {
    // After 2^32 clears old slots could pass for current ones: wipe them.
    std::fill(fSeen.begin(), fSeen.end(), TSeenSlot{});
    fGeneration = 1;
  }
  fSeenCount = 0;
  fLastAt = -1;
}

// The size stays a power of two because fileSeen masks with size - 1. 17 pairs need 34 slots, so a
// table of 32 grows to 64. The blank slots carry generation 0, which never equals the current one.
void TCSSWeightList::reserveSeen(size_t Count) {
  if (Count * 2 <= fSeen.size()) return;
  // Most elements match a few dozen declarations; a list made for one
  // element should not pay for a large table.
  size_t size = std::max<size_t>(32, fSeen.size());
  while (Count * 2 > size) size *= 2;
  fSeen.assign(size, TSeenSlot{});
  fGeneration = 1;
  fSeenCount = 0;
  // The held items are filed again into the new slots.
  const TIDItem* items = List();
  for (int32_t i = 0, n = this->Count(); i < n; ++i) fileSeen(uint32_t(items[i].FID), items[i].FObject);
}

bool TCSSWeightList::fileSeen(uint32_t Weight, const void* Value) {
  const size_t mask = fSeen.size() - 1;
  size_t at = ((reinterpret_cast<uintptr_t>(Value) >> 4) ^ (size_t(Weight) * 0x9E3779B1u)) & mask;
  // Probing ends because at least half the slots are free. A slot of an older generation counts as
  // free, and pairs are not removed singly, so a free slot proves the pair absent.
  for (;; at = (at + 1) & mask) {
    TSeenSlot& slot = fSeen[at];
    if (slot.generation != fGeneration) {
      slot = TSeenSlot{Value, Weight, fGeneration};
      ++fSeenCount;
      return true;
    }
    if (slot.value == Value && slot.weight == Weight) return false;
  }
}

void TCSSWeightList::rebuildSeen() {
  forgetSeen();
  // Emptying the table forces reserveSeen to file the items again; the extra one makes it build a
  // table even for an empty list.
  fSeen.clear();
  reserveSeen(size_t(Count()) + 1);
  fSeenValid = true;
}

void TCSSWeightList::AddValue(uint32_t Weight, uint32_t Order, PCSSValue Value) {
  // Every matched declaration of every element passes here: nothing walks
  // the items. The set answers for repeats; the place is found by bisection
  // on (weight, order), or right after the previous add of the same rule.
  if (!fSeenValid) rebuildSeen();
  if ((fSeenCount + 1) * 2 > fSeen.size()) reserveSeen(fSeenCount + 1);
  if (!fileSeen(Weight, Value)) return;
  const int32_t n = Count();
  const TIDItem* items = List();
  // Equal weight and order count as before, so declarations of one rule keep the order they were
  // added in.
  auto atOrBefore = [Weight, Order](const TIDItem& item) {
    const uint32_t w = uint32_t(item.FID);
    return w < Weight || (w == Weight && item.FTag <= Order);
  };
  int32_t at;
  if (n == 0 || atOrBefore(items[n - 1])) {
    at = n;
  } else if (fLastAt >= 0 && fLastAt < n && uint32_t(items[fLastAt].FID) == Weight &&
             items[fLastAt].FTag == Order && !atOrBefore(items[fLastAt + 1])) {
    // Reading the item after fLastAt was in range: the last item sorts after the new one, as the
    // first test failed, while the item at fLastAt has the same key and so is not the last.
    at = fLastAt + 1;
  } else {
    // With (1, 5), (16, 2) and (256, 9) held, (16, 7) lands at index 2.
    at = int32_t(std::partition_point(items, items + n, atOrBefore) - items);
  }
  // The base methods are called directly, as the overrides would mark the set stale on each add.
  TIDList::Insert(at, int32_t(Weight));
  TIDList::PutObject(at, Value);
  PutTag(at, Order);
  fLastAt = at;
}

}  // namespace ht
