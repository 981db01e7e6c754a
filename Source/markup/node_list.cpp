/*
 * Keeps ordered lists of tree nodes in two roles: an owning children list that also maintains the
 * next-sibling links, and a non-owning result set whose operations run over its nodes and can be
 * chained. Insertions, deletions and moves change the base list first and then call relink, which
 * moves the shared change stamps, notifies the content watchers and repairs the links near the
 * change; on a non-owning list relink does nothing. Operations that replace the set collect the
 * new nodes in a local vector, clear the list and refill it. Sorting swaps entries through the
 * base list and repairs the links once at the end.
 */
#include "markup/node_list.h"

#include <cassert>
#include <unordered_set>
#include <utility>
#include <vector>

#include "markup/content_watch.h"
#include "markup/date_utils.h"
#include "markup/str_utils.h"

namespace ht {

namespace {
// Accessed with relaxed ordering: a stamp tells that something changed, but does not by itself
// make another thread's node writes visible.
std::atomic<uint64_t> treeChanges{1};
std::atomic<uint64_t> childListChanges{1};

// The open batches of this thread, and whether the stamps moved in them.
thread_local int batchDepth = 0;
thread_local bool batchMoved = false;

// A change to a children list counts for both stamps, so work cached against either one is
// invalidated.
void moveStamps() {
  NoteTreeChange();
  childListChanges.fetch_add(1, std::memory_order_relaxed);
}

// A children list changed.
inline void noteListChange() {
  if (batchDepth == 0) {
    moveStamps();
  } else if (!batchMoved) {
    // First change of the batch: later ones skip the atomic writes until the outermost batch
    // closes.
    moveStamps();
    batchMoved = true;
  }
}
}  // namespace

TTreeChangeBatch::TTreeChangeBatch() { ++batchDepth; }

TTreeChangeBatch::~TTreeChangeBatch() {
  // Inner batches only lower the depth. The closing move is needed because changes after the first
  // left the stamps alone, so a stamp read in mid-batch would still look current. A thousand
  // appends in one batch move each stamp twice; a batch without changes moves neither.
  if (--batchDepth == 0 && batchMoved) {
    batchMoved = false;
    moveStamps();
  }
}

uint64_t TreeChangeStamp() { return treeChanges.load(std::memory_order_relaxed); }
void NoteTreeChange() { treeChanges.fetch_add(1, std::memory_order_relaxed); }
uint64_t ChildListChangeStamp() { return childListChanges.load(std::memory_order_relaxed); }

THtNodeList::THtNodeList(bool AOwnsObjects, bool AIsRefCounted)
    : THtObjectListOf<THtNode>(AOwnsObjects), FIsRefCounted(AIsRefCounted) {}

THtNodeList::~THtNodeList() { assert(FRefCount.load() == 0); }

void THtNodeList::BeforeDestruction() const {
  if (FRefCount.load() != 0) throw EInvalidPointer(u"THtNodeList");
}

void THtNodeList::Free() {
  // Throws before the delete, so a list that is still referenced stays alive.
  BeforeDestruction();
  delete this;
}

int THtNodeList::_AddRef() {
  if (!FIsRefCounted) return 0;
  return ++FRefCount;
}

int THtNodeList::_Release() {
  if (!FIsRefCounted) return 0;
  // The count is kept in a local because FRefCount is gone once the list deletes itself.
  const int count = --FRefCount;
  if (count == 0) delete this;
  return count;
}

// --- Sibling links ------------------------------------------------------------

// Rewrites the links of the entries From-1 .. To so that each points at the
// next entry and the last one at nil. Only an owning list keeps links.
void THtNodeList::relink(int32_t From, int32_t To) {
  // Nodes in a query result are chained in their own parents' lists; writing links here would
  // break those chains.
  if (!OwnsObjects()) return;
  noteListChange();
  NoteContentWrite(Owner);
  const int32_t n = Count();
  // The range is clamped, so callers may pass the edges of the list. Insert at 2 calls relink(2,
  // 2) and rewrites entries 1 and 2. The stamps have moved by now even if no entry is left to
  // rewrite.
  if (From < 1) From = 1;
  if (To > n - 1) To = n - 1;
  // Read by index: asking for the array would close the gap an insertion
  // at one place keeps open.
  for (int32_t i = From - 1; i <= To; ++i) Get(i)->FNextSibling = i + 1 < n ? Get(i + 1) : nullptr;
}

void THtNodeList::relinkAll() { relink(0, Count() - 1); }

int32_t THtNodeList::Add(THtNode* Node) {
  const int32_t i = THtObjectListOf<THtNode>::Add(Node);
  if (!OwnsObjects()) return i;
  // An append changes two links only, the old last node's and the new one's:
  // a parse appends every node it makes.
  noteListChange();
  NoteContentWrite(Owner);
  if (i > 0) Get(i - 1)->FNextSibling = Node;
  Node->FNextSibling = nullptr;
  return i;
}

void THtNodeList::Insert(int32_t Index, THtNode* Item) {
  THtObjectListOf<THtNode>::Insert(Index, Item);
  relink(Index, Index);
}

void THtNodeList::Delete(int32_t Index) {
  THtObjectListOf<THtNode>::Delete(Index);
  // With To one below From only the predecessor is rewritten: Delete(2) makes entry 1 point at the
  // node that moved up to 2, or at nil if there is none. Delete(0) has no predecessor and rewrites
  // nothing.
  relink(Index, Index - 1);
}

int32_t THtNodeList::RemoveItem(THtNode* Item) {
  // Looked up before the extraction, since relink needs the position Item had.
  const int32_t i = IndexOf(Item);
  if (i < 0) return -1;
  THtObjectListOf<THtNode>::Extract(Item);
  if (OwnsObjects()) {
    // The node lives on outside the list, so it must not keep pointing at its former sibling.
    Item->FNextSibling = nullptr;
    relink(i, i - 1);
  }
  return i;
}

THtNode* THtNodeList::Extract(THtNode* Item) { return RemoveItem(Item) >= 0 ? Item : nullptr; }

void THtNodeList::Clear() {
  // Reported while the list still has entries; clearing an empty list leaves the stamps alone.
  if (OwnsObjects() && Count() > 0) {
    noteListChange();
    NoteContentWrite(Owner);
  }
  THtObjectListOf<THtNode>::Clear();
}

void THtNodeList::Permute(const int32_t* Order) {
  THtObjectListOf<THtNode>::Permute(Order);
  relinkAll();
}

void THtNodeList::Exchange(int32_t Index1, int32_t Index2) {
  THtObjectListOf<THtNode>::Exchange(Index1, Index2);
  // Each call rewrites an entry and its predecessor, so Exchange(1, 4) fixes entries 0, 1, 3 and
  // 4.
  relink(Index1, Index1);
  relink(Index2, Index2);
}

void THtNodeList::Move(int32_t CurIndex, int32_t NewIndex) {
  THtObjectListOf<THtNode>::Move(CurIndex, NewIndex);
  // Everything between the two positions shifts by one: a move from 1 to 4, or back, rewrites
  // entries 0 to 4.
  relink(std::min(CurIndex, NewIndex), std::max(CurIndex, NewIndex));
}

void THtNodeList::Put(int32_t Index, THtNode* Item) {
  THtObjectListOf<THtNode>::Put(Index, Item);
  relink(Index, Index);
}

// --- Set operations -------------------------------------------------------------

namespace {

// Gives null for a nil entry as well as for a node of another type, so one test in the callers
// skips both.
THtmlNode* asHtml(THtNode* node) { return dynamic_cast<THtmlNode*>(node); }

// The first differing character decides; if one text is a prefix of the other, the shorter sorts
// first, so "ab" comes before "ABC".
int compareAsciiFolded(StringView a, StringView b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = AsciiLower(a[i]), cb = AsciiLower(b[i]);
    if (ca != cb) return ca - cb;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Reduced to -1, 0 or 1, which SortbyAttr can negate without overflow.
int compareOrdinal(StringView a, StringView b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// Called before anything is changed, so a refused operation leaves list and nodes as they were.
void THtNodeList::requireQueryResult() const {
  if (OwnsObjects()) throw EListError(u"Operation not allowed on a list that owns its nodes");
}

THtNodeList& THtNodeList::SetAttr(StringView Name, StringView Value) {
  for (THtNode* node : *this)
    if (node) node->SetAttribute(Name, Value);
  return *this;
}

THtNodeList& THtNodeList::on(StringView EventName, StringView Func) {
  // The event "click" becomes the attribute "onclick".
  return SetAttr(u"on" + String(EventName), Func);
}

String THtNodeList::GetAttr(StringView Name) const {
  String result;
  for (THtNode* node : *this) {
    if (!node) continue;
    const String& value = node->GetAttribute(Name);
    // Tests the joined text, not the position: the values "", "a", "", "b" give "a,,b".
    if (result.empty()) {
      result = value;
    } else {
      result += u',';
      result += value;
    }
  }
  return result;
}

THtNodeList& THtNodeList::SetCSS(StringView Name, StringView Value) {
  const String text = String(Name) + u": " + String(Value);
  for (THtNode* node : *this)
    if (THtmlNode* html = asHtml(node)) html->CSS(text);
  return *this;
}

String THtNodeList::GetCSS(StringView) const { return String(); }

THtNodeList& THtNodeList::AddClass(StringView ClassName) {
  for (THtNode* node : *this)
    if (THtmlNode* html = asHtml(node)) html->AddClass(ClassName);
  return *this;
}

THtNodeList& THtNodeList::RemoveClass(StringView ClassName) {
  for (THtNode* node : *this)
    if (THtmlNode* html = asHtml(node)) html->RemoveClass(ClassName);
  return *this;
}

THtNodeList& THtNodeList::ToggleClass(StringView ClassName) {
  for (THtNode* node : *this)
    if (THtmlNode* html = asHtml(node)) html->ToggleClass(ClassName);
  return *this;
}

String THtNodeList::GetHTML() const {
  if (Count() == 0) return String();
  // Only the first entry counts; if it is no THtmlNode the result is empty and later entries are
  // not tried.
  THtmlNode* html = asHtml(Get(0));
  return html ? html->GetInnerHTML() : String();
}

THtNodeList& THtNodeList::SetHTML(StringView Value) {
  for (THtNode* node : *this)
    if (THtmlNode* html = asHtml(node)) html->SetInnerHTML(Value);
  return *this;
}

String THtNodeList::GetText() const {
  String result;
  for (THtNode* node : *this)
    if (THtmlNode* html = asHtml(node)) result += html->GetInnerText();
  return result;
}

THtNodeList& THtNodeList::SetText(StringView Value) {
  requireQueryResult();
  // Collected aside because the list cannot be refilled while it is being iterated.
  std::vector<THtNode*> created;
  created.reserve(size_t(Count()));
  for (THtNode* node : *this) {
    if (!node) continue;
    THtNode* text = node->AddChild(node->GetElementClass(u"", nullptr));
    text->TagType = htString;
    text->SetContent(Value);
    created.push_back(text);
  }
  // The list does not own its nodes, so this drops the entries while the nodes stay in the tree.
  Clear();
  for (THtNode* node : created) Add(node);
  return *this;
}

THtNodeList& THtNodeList::Append(StringView Tag) {
  requireQueryResult();
  std::vector<THtNode*> created;
  created.reserve(size_t(Count()));
  for (THtNode* node : *this) {
    if (!node) continue;
    THtNode* child = node->AddChild(node->GetElementClass(Tag, nullptr));
    child->SetTag(Tag);
    created.push_back(child);
  }
  Clear();
  for (THtNode* node : created) Add(node);
  return *this;
}

THtNodeList& THtNodeList::Each(THtScriptFunction* Func) {
  for (THtNode* node : *this)
    if (node) node->CallScriptFunction(Func);
  return *this;
}

THtNodeList& THtNodeList::First() {
  for (int32_t i = Count() - 1; i > 0; --i) Delete(i);
  return *this;
}

THtNodeList& THtNodeList::Last() {
  while (Count() > 1) Delete(0);
  return *this;
}

THtNodeList& THtNodeList::Parent() {
  requireQueryResult();
  std::vector<THtNode*> parents;
  parents.reserve(size_t(Count()));
  // Duplicates are kept: three siblings yield their parent three times.
  for (THtNode* node : *this)
    if (node && node->FParent) parents.push_back(node->FParent);
  Clear();
  for (THtNode* node : parents) Add(node);
  return *this;
}

THtNodeList& THtNodeList::Children() {
  requireQueryResult();
  std::vector<THtNode*> children;
  for (THtNode* node : *this)
    for (int i = 0, n = node ? node->GetCount() : 0; i < n; ++i) children.push_back(node->GetNode(i));
  Clear();
  for (THtNode* node : children) Add(node);
  return *this;
}

THtNodeList& THtNodeList::Remove() {
  requireQueryResult();
  // Decide, while every node is still alive, which entries an earlier
  // deletion frees (duplicates and descendants of a deleted node): the list
  // is worked from its last entry to its first.
  const int32_t n = Count();
  // Flags are indexed by list position; they stay matched because the list shrinks from its end
  // only.
  std::vector<char> gone(size_t(n), 0);
  std::unordered_set<const THtNode*> deleted;
  for (int32_t i = n - 1; i >= 0; --i) {
    const THtNode* node = Get(i);
    if (!node) continue;
    bool freed = false;
    // The walk starts at the node itself, which catches duplicates, and climbs to catch
    // descendants. For P, its child C and P again, the last P is deleted and the two entries
    // before it are marked.
    for (const THtNode* a = node; a && !freed; a = a->FParent) freed = deleted.count(a) > 0;
    // A node without parent is not recorded, since the loop below leaves it alive and its
    // descendants still need their own deletion.
    if (freed)
      gone[size_t(i)] = 1;
    else if (node->FParent)
      deleted.insert(node);
  }
  try {
    while (Count() > 0) {
      const int32_t i = Count() - 1;
      // A freed entry is only dropped: not even its type may be looked at.
      THtObject* entry = List()[i];
      // Taken out before the node is freed, so a throw from DeleteChild cannot leave this entry
      // behind.
      THtObjectListOf<THtNode>::Delete(i);
      if (!entry || gone[size_t(i)]) continue;
      THtNode* node = static_cast<THtNode*>(entry);
      if (node->FParent) node->FParent->DeleteChild(node);
    }
  } catch (...) {
    // Drop the entries that are already freed before letting the error out.
    for (int32_t i = Count() - 1; i >= 0; --i)
      if (gone[size_t(i)]) THtObjectListOf<THtNode>::Delete(i);
    throw;
  }
  return *this;
}

// --- Sorting -----------------------------------------------------------------------

// Partition as the classic Hoare scheme with the middle entry as pivot. The
// scans are bounded so that an inconsistent compare function cannot run off
// the list, and the smaller part is sorted recursively to bound the depth;
// neither changes the order a consistent compare function gives.
template <class Less>
void THtNodeList::quickSort(int32_t Lo, int32_t Hi, const Less& compare, bool swapInParents) {
  while (Lo < Hi) {
    int32_t i = Lo, j = Hi;
    // Held as a pointer, so the pivot stays the same node when exchanges move it.
    THtNode* pivot = Get((Lo + Hi) / 2);
    do {
      while (i < Hi && compare(Get(i), pivot) < 0) ++i;
      while (j > Lo && compare(Get(j), pivot) > 0) --j;
      if (i <= j) {
        if (i != j) {
          THtNode* a = Get(i);
          THtNode* b = Get(j);
          // The base exchange leaves the links alone; the callers run relinkAll after the sort.
          THtObjectListOf<THtNode>::Exchange(i, j);
          // Only nodes under the same parent can trade places there.
          if (swapInParents && a && b && a->FParent && a->FParent == b->FParent) {
            THtNodeList* siblings = a->FParent->FNodes.get();
            // When this list is the children list itself, the exchange above has done the work and
            // a second one would undo it.
            if (siblings && siblings != this)
              siblings->Exchange(siblings->IndexOf(a), siblings->IndexOf(b));
          }
        }
        // Stepping past entries equal to the pivot too keeps the loop advancing.
        ++i;
        --j;
      }
    } while (i <= j);
    // With Lo 0, Hi 9, j 2 and i 3, the part 0..2 is sorted by recursion and 3..9 by the next
    // round of the loop.
    if (j - Lo < Hi - i) {
      if (Lo < j) quickSort(Lo, j, compare, swapInParents);
      Lo = i;
    } else {
      if (i < Hi) quickSort(i, Hi, compare, swapInParents);
      Hi = j;
    }
  }
}

THtNodeList& THtNodeList::SortbyAttr(StringView AttrName, THtSortCompareType Compare, bool Asc) {
  struct Key {
    String Name;
    bool Descending;
  };
  std::vector<Key> keys;
  size_t start = 0;
  // The "<=" lets an empty AttrName, or the end after a trailing comma, still produce one key with
  // an empty name.
  while (start <= AttrName.size()) {
    size_t comma = AttrName.find(u',', start);
    if (comma == StringView::npos) comma = AttrName.size();
    StringView name = AttrName.substr(start, comma - start);
    bool reverse = !name.empty() && name[0] == u'^';
    if (reverse) name.remove_prefix(1);
    // Descending when exactly one of the two reversals applies: "a,^b" with Asc true sorts a
    // upwards and b downwards, and with Asc false the other way round.
    keys.push_back({String(name), Asc == reverse});
    start = comma + 1;
  }
  auto compareValues = [Compare](const String& a, const String& b) -> int {
    switch (Compare) {
      case scCaseSensitive:
        return compareOrdinal(a, b);
      case scCaseInsensitive:
        return compareAsciiFolded(a, b);
      case scFloat: {
        const double x = FastStrToFloat(a), y = FastStrToFloat(b);
        return x < y ? -1 : (x > y ? 1 : 0);
      }
      case scDate: {
        // An empty value counts as 0 and is not parsed.
        const TDateTime x = a.empty() ? 0 : ParseDateTimeMask(a, u"");
        const TDateTime y = b.empty() ? 0 : ParseDateTimeMask(b, u"");
        return x < y ? -1 : (x > y ? 1 : 0);
      }
    }
    return 0;
  };
  static const String empty;
  // Later keys are consulted only while the earlier ones tie. A nil entry compares as if its
  // values were empty.
  auto compare = [&](THtNode* a, THtNode* b) {
    for (const Key& key : keys) {
      int c = compareValues(a ? a->GetAttribute(key.Name) : empty, b ? b->GetAttribute(key.Name) : empty);
      if (c != 0) return key.Descending ? -c : c;
    }
    return 0;
  };
  if (Count() > 1) quickSort(0, Count() - 1, compare, false);
  relinkAll();
  return *this;
}

THtNodeList& THtNodeList::SortElements(THtScriptFunction* Compare, bool) {
  auto compare = [Compare](THtNode* a, THtNode* b) {
    // A pair with a nil entry counts as equal, so the script function is called with real nodes
    // only.
    return a && b ? a->CallScriptCompare(Compare, b) : 0;
  };
  if (Count() > 1) quickSort(0, Count() - 1, compare, true);
  relinkAll();
  return *this;
}

}  // namespace ht
