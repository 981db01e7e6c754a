#include "document/element.h"

#include <cmath>

#include "canvas/canvas.h"
#include "css/css_selector.h"
#include "css/default_style_sheet.h"
#include "css/style_sheet.h"
#include "document/document.h"
#include "document/children_changes.h"
#include "document/computed_style.h"
#include "document/element_registry.h"
#include "document/origin_memo.h"
#include "document/paint_services.h"
#include "document/pointer_services.h"
#include "document/table_hooks.h"

namespace ht {

const THtNodeClass TElement::ClassType{"TElement", &TStyledHTMLNode::ClassType, CreateInstance<TElement, THtNode>};

namespace {

constexpr int64_t kIndexStep = 10000;

// The order number of a node, when it carries one.
bool indexOf(const THtNode* N, int64_t& Out) {
  auto* s = dynamic_cast<const TStyledHTMLNode*>(N);
  if (!s) return false;
  Out = s->Index;
  return true;
}

// The first node after N's subtree in document order, or null.
// Unknown is set when the walk gave up: a node placed at the end of a very
// deep chain would otherwise cost a walk over every ancestor.
THtNode* nextAfterSubtree(const THtNode* N, bool& Unknown) {
  constexpr int kMaxClimb = 256;
  int climbed = 0;
  Unknown = false;
  for (const THtNode* n = N; n; n = n->Parent()) {
    if (n->NextSibling()) return n->NextSibling();
    if (++climbed == kMaxClimb) {
      Unknown = true;
      return nullptr;
    }
  }
  return nullptr;
}

bool inSet(TDisplayStyle d, std::initializer_list<TDisplayStyle> set) {
  for (TDisplayStyle x : set)
    if (x == d) return true;
  return false;
}

// (a + b) / 2 in double precision, rounded to the nearest integer, ties to
// even.
int64_t midpoint(int64_t a, int64_t b) { return int64_t(std::nearbyint((double(a) + double(b)) / 2.0)); }

}  // namespace

// --- Construction and destruction -------------------------------------------------

TElement::TElement() : TElement(true) {}

TElement::TElement(bool ACreateStyle) {
  M = THtMatrixData();
  if (ACreateStyle) CreateStyle();
}

TElement::~TElement() {
  beginDestroy();
  LineBlocks.Clear();
  SelfFlow.reset();
  delete std::exchange(Before, nullptr);
  delete std::exchange(After, nullptr);
  // The texts freed below must not find a freed block as their container.
  DropTextItems();
  FOverflowData.reset();
  FRare.reset();
  MJoint.reset();
  // The container's run chain may hold runs of this element.
  if (auto* c = dynamic_cast<TElement*>(Container); c && c != this && c->SelfFlow)
    c->SelfFlow->ForgetRuns();
  destroyChildren();
}

void TElement::beginDestroy() {
  if (HasFlag(efDestroying)) return;
  IncludeFlag(efDestroying);
  ForgetContentOrigin(this);
  if (Document && Document != this && !Document->Destroying) Document->ElementDeleted(this);
}

namespace {
// A node whose children are being freed: they are Pending[Begin, End), the
// next one at Next.
struct TDestroyFrame {
  THtNode* Node;
  size_t Begin, End, Next;
};
}  // namespace

void TElement::destroyChildren() {
  // Depth first without recursion, so that no tree is too deep to free.
  // Every element is told it is being destroyed before its children, and
  // freed after them, while its ancestors are all still whole. The children
  // of the open frames wait in one array, the deepest frame's last.
  std::vector<THtNode*> pending;
  std::vector<TDestroyFrame> stack;
  auto open = [&](THtNode* N) {
    THtNodeList* list = N->ChildNodeList();
    if (!list || list->Count() == 0 || !list->OwnsObjects()) return false;
    const size_t begin = pending.size();
    for (int32_t i = 0; i < list->Count(); ++i) pending.push_back(list->Get(i));
    list->SetOwnsObjects(false);
    list->Clear();
    list->SetOwnsObjects(true);
    stack.push_back({N, begin, pending.size(), begin});
    return true;
  };
  if (!open(this)) return;
  while (!stack.empty()) {
    TDestroyFrame& f = stack.back();
    if (f.Next < f.End) {
      THtNode* child = pending[f.Next++];
      if (auto* e = dynamic_cast<TElement*>(child)) e->beginDestroy();
      if (!open(child)) delete child;
      continue;
    }
    THtNode* done = f.Node;
    pending.resize(f.Begin);
    stack.pop_back();
    if (done != this) delete done;
  }
}

void TElement::DropTextItems(bool ForgetOwnRuns) {
  std::vector<TTextItemSlot>* items = TextItemsIfAny();
  if (!items) return;
  const THtNodeList* l = ChildNodeList();
  for (int i = 0; l && i < l->Count(); ++i)
    if (TElement* c = AsElement(l->Get(i)); c && c->IsText() && c->Container != this) {
      const auto* held = static_cast<TElement*>(c->Container);
      if (held && held->FTextItem && held->Parent() == this) c->Container = this;
    }
  // A freed box empties its container's run chain, which the caller may be
  // building again now: the items leave it alone, and their runs are in no
  // chain a new build makes. Otherwise the chain that held them is let go.
  for (TTextItemSlot& t : *items) t.Item->Container = nullptr;
  if (SelfFlow && ForgetOwnRuns) SelfFlow->ForgetRuns();
  items->clear();
}

TElement::TRareFields& TElement::rare() {
  if (!FRare) FRare = std::make_unique<TRareFields>();
  return *FRare;
}

const TElementListeners* TElement::Listeners() const {
  return FRare && !FRare->Listeners.empty() ? &FRare->Listeners : nullptr;
}

const String* TElement::templateText() const { return FRare ? FRare->Template.get() : nullptr; }

void TElement::setTemplateText(StringView Value) { rare().Template = std::make_unique<String>(Value); }

// --- Parent, style sharing --------------------------------------------------------------

void TElement::SetParent(THtNode* Value) {
  FParent = Value;
  if (auto* p = dynamic_cast<TElement*>(Value)) {
    if (Document != p->Document) adoptDocument(p->Document);
    // Text shares the style of the element it lies in, wherever a move
    // puts it, so it never keeps the style of an element it left.
    if (IsText()) shareStyleOf(p);
  }
  StyleChanged(true);
}

void TElement::AttachAsTextItem(TElement& Owner) {
  FParent = &Owner;
  FTextItem = true;
  if (Document != Owner.Document) adoptDocument(Owner.Document);
}

namespace {

// Calls Fn for Root and every element below it, pseudo-elements and their
// content included.
template <class F>
void forSubtree(TElement* Root, const F& Fn) {
  THtNode* n = Root;
  while (n) {
    if (auto* e = dynamic_cast<TElement*>(n)) {
      Fn(e);
      for (TStyledHTMLNode* pe : {e->Before, e->After})
        if (auto* p = dynamic_cast<TElement*>(pe)) forSubtree(p, Fn);
      if (auto* items = e->TextItemsIfAny())
        for (TElement::TTextItemSlot& t : *items) Fn(t.Item.get());
    }
    if (n->GetCount() > 0) {
      n = n->GetNode(0);
      continue;
    }
    while (n && n != Root && !n->NextSibling()) n = n->Parent();
    n = (!n || n == Root) ? nullptr : n->NextSibling();
  }
}

}  // namespace

void TElement::adoptDocument(THtDocument* D) {
  // A subtree moved into another document is that document's all the way
  // down, pseudo-elements and their generated text included: the one it
  // left may be freed while the subtree lives on.
  forSubtree(this, [D](TElement* e) {
    // Its scroll pass work goes along: the document left must not keep it
    // listed, as it may outlive the element.
    const bool subject = e->FScrollSubject;
    if (subject && e->Document && !e->Document->Destroying) e->Document->ForgetScrollSubject(e);
    e->FScrollSubject = false;
    // What it found by id and the images it took from the cache belong to
    // the document it leaves, which may free them while it lives on; the
    // new one gives its own when they are next asked for.
    if (e->Document != D) {
      if (e->Document && !e->Document->Destroying) e->Document->ElementLeft(e);
      e->ForgetFoundElements();
      e->ReleaseImage();
      // Text shares its parent's style object: not its own to change.
      if (TElementStyle* st = e->IsText() ? nullptr : ElementStyleOf(e)) {
        if (st->FBackground) {
          st->FBackground->LoadedImage = nullptr;
          st->FBackground->PreviousImage = nullptr;
        }
        // Its declarations, and the snapshot of them, point into the sheets
        // of the document it leaves (rules that document's paging added
        // among them), which may free them before the next cascade here
        // takes this one's.
        if (e->OwnsStyle()) {
          st->FProps.clear();
          st->FLastProps.clear();
          st->FSubstituted.reset();
          st->FOwnPropSet.reset();
          st->PropertySet.reset();
        }
      }
    }
    e->Document = D;
    // Its styles were loaded for the document it left.
    if (D)
      if (const TElementStyle* st = ElementStyleOf(e)) D->FUsedProperties |= st->PropertySet;
    if (subject && D) D->NoteScrollSubject(e);
  });
}

bool TElement::freshSubtree(TElement& E) {
  if (E.Before || E.After || E.LayoutMemoRead().Valid) return false;
  // What it holds was made with it (by the application or from markup
  // just read) and never laid out: no run of it stands in any flow.
  bool fresh = true;
  if (E.GetCount() > 0)
    forSubtree(&E, [&fresh](TElement* e) {
      fresh = fresh && !e->Before && !e->After && !e->LayoutMemoRead().Valid && e->LineBlocks.Count() == 0 &&
              !e->SelfFlow && !e->FTextItem;
    });
  return fresh;
}

void TElement::placedSubtree() {
  // The flows inside the moved element let go of their runs as the flows
  // above its old place did (detach): the element whose runs one holds
  // may take another container below, and would forget that one's chain
  // when freed, not the chain its runs are in.
  if (GetCount() > 0 || SelfFlow)
    forSubtree(this, [](TElement* e) {
      if (e->SelfFlow) e->SelfFlow->ForgetRuns();
    });
  // Everything below a moved element finds its container again at once:
  // the one it had may be freed before the next style pass.
  TElement* p = Parent();
  if (!p || p->StyleCalculated()) {
    forSubtree(this, [](TElement* e) { e->FindContainer(); });
    return;
  }
  // Under a parent not yet styled the search would climb every unstyled
  // ancestor (a chain built child by child would cost its length squared):
  // the parent, live, stands in until the style pass, which restyles the
  // moved subtree, finds the real one.
  if (GetCount() == 0 && !Before && !After) {
    Container = p;
    return;
  }
  forSubtree(this, [p](TElement* e) { e->Container = p; });
}

void TElement::shareStyleOf(TElement* Source) {
  if (FStyle.get() == Source->FStyle.get() && !OwnsStyle()) return;
  FStyle = TElementStylePtr(Source->FStyle.get(), TStyleOwnership(false));
  sharedStyleChanged();
}


// An element without children is nobody's ancestor, so placing a new
// element costs no walk.
bool TElement::wouldContain(const TElement* E) const { return E == this || (E->GetCount() > 0 && HasAsParent(E)); }

void TElement::detach() {
  // An element replaced by outer markup comes back into a tree: the
  // document that kept it lets go.
  if (!FParent && Document && !Document->FReplacedElements.empty()) {
    auto& kept = Document->FReplacedElements;
    for (auto it = kept.begin(); it != kept.end(); ++it)
      if (it->get() == this) {
        it->release();
        kept.erase(it);
        break;
      }
  }
  if (FParent) {
    // The runs of this element and of what it holds stay in the chains of
    // the flows above it until boxes are built again, and the element may
    // be freed before that (its own container is then another): those
    // chains are let go now, and everything is laid out again.
    if (auto* p = dynamic_cast<TElement*>(FParent); p && Document && !Document->Destroying) {
      for (TElement* a = p; a; a = a->Parent())
        if (a->SelfFlow) a->SelfFlow->ForgetRuns();
      // A text's runs lie in the flow of its run's anonymous block.
      // A text leaving takes its parent as its container again: the block
      // goes with the parent's next build.
      if (auto* items = p->TextItemsIfAny())
        for (TTextItemSlot& t : *items) {
          if (t.Item->SelfFlow) t.Item->SelfFlow->ForgetRuns();
          if (Container == t.Item.get()) Container = p;
        }
      Document->FAppended = nullptr;
      Document->FFullRecalcRequest = true;
      Document->NeedRecalc = true;
    }
    if (THtNodeList* list = FParent->ChildNodeList()) list->RemoveItem(this);
    if (auto* p = dynamic_cast<TElement*>(FParent)) NoteChildrenChanged(p);
  }
  FParent = nullptr;
}

namespace {

// The document's sheet as markup read into it may change it: a style
// element or linked sheet read with the markup adds rules that any element
// of the page may match.
struct TSheetWatch {
  THtDocument* Doc;
  int Selectors;
  explicit TSheetWatch(THtDocument* D) : Doc(D), Selectors(D && D->Styles ? D->Styles->SelectorCounter : 0) {}
  // Restyles the whole page when the markup brought rules, so they apply at
  // the next layout as a page's own sheet does.
  void Restyle() const {
    if (!Doc || !Doc->Styles || Doc->Styles->SelectorCounter == Selectors) return;
    // Every element asks the sheet again which pseudo-elements it has.
    forSubtree(Doc, [](TElement* e) { e->ExcludeFlag(efSelfStyleProcessed); });
    Doc->RecalcStylesForWholeLayout();
  }
};

// Whether E lies in Root's subtree.
bool within(const TElement* E, const TElement* Root) {
  for (const THtNode* n = E; n; n = n->Parent())
    if (n == Root) return true;
  return false;
}

// A fresh element E appended last to P changes the places of two of its
// siblings at most: the child that was last (:last-child, :only-child) and
// the only one of E's tag (:only-of-type). Selectors read no place counted
// from the end, and sibling combinators reach E alone, which is unstyled.
// So those two restyle, with what they hold, instead of P and everything
// below it; false when P's own style may read the change (it held no
// element, or its ::after stands after E) or P is of a class whose own
// note of a change does more (a table part).
bool restyleForAppend(TElement* P, TElement* E) {
  if (!IsPlainBlockClass(*P) || P->After) return false;
  const THtNodeList* l = P->ChildNodeList();
  if (!l || l->Count() < 2 || l->List()[l->Count() - 1] != E) return false;
  TElement* lastBefore = nullptr;
  TElement* sameTag = nullptr;
  int sameTags = 0;
  for (int i = l->Count() - 2; i >= 0 && sameTags < 2; --i) {
    auto* s = AsElement(static_cast<THtNode*>(l->List()[i]));
    if (!s || !IsSiblingElement(*s)) continue;
    if (!lastBefore) lastBefore = s;
    if (s->Tag() == E->Tag()) sameTag = s, ++sameTags;
  }
  // P held no element before: its :empty may change with E.
  if (!lastBefore) return false;
  E->ExcludeFlag(efStyleCalculated);
  const bool alone = !P->FChildNeedsStyle;
  for (TElement* a = P; a && !a->FChildNeedsStyle; a = a->Parent()) a->FChildNeedsStyle = true;
  // Sibling restyles below are marks of their own and end this.
  P->Document->FAppendStyleAlone = alone;
  // A sibling restyles with its whole subtree (a rule may read its place
  // in a compound left of a descendant's): only where some sheet names
  // the pseudo-class at all, as the last child is often a page's whole
  // content.
  TCSSPseudoSet named = 0;
  for (const TCSSStyleSheet* sheet : {DefaultStyleSheet(), P->Document->Styles.get()})
    if (sheet) named |= sheet->NamedPseudoClasses;
  if (named & (PseudoBit(pcLastChild) | PseudoBit(pcOnlyChild))) lastBefore->SetStyleCalculated(false);
  if (sameTags == 1 && (named & PseudoBit(pcOnlyOfType))) sameTag->SetStyleCalculated(false);
  P->Document->Changed = true;
  return true;
}

}  // namespace

bool NoteChildrenChanged(TElement* P) {
  // Text the style pass generates for pseudo-elements is no edit.
  if (!P || P->HasFlag(efDestroying) || !P->Document || P->Document->FCalculatingStyle) return false;
  THtDocument& doc = *P->Document;
  ++doc.FTreeEdits;
  // An element made and not yet added (built before the application adds
  // it) has no box: it is styled and laid out once added.
  if (!InDocumentTree(*P)) {
    P->StyleChanged(true);
    return true;
  }
  const bool firstAppendNote = doc.FAppended && !doc.FFullRecalcRequest && doc.FAppendNoted && P == doc.FAppendTo;
  if (!firstAppendNote || !restyleForAppend(P, doc.FAppended)) P->StyleChanged(true);
  // The block a fresh element was appended to notes it once; what goes on
  // inside the fresh element is laid out with it. Any other change lays
  // out everything: the runs of children that came or went sit in flows
  // no mark reaches.
  if (doc.FAppended && !doc.FFullRecalcRequest) {
    if (doc.FAppendNoted && P == doc.FAppendTo) {
      doc.FAppendNoted = false;
      doc.NeedRecalc.RequestMarked();
      return true;
    }
    if (!doc.FAppendNoted && within(P, doc.FAppended)) {
      doc.NeedRecalc.RequestMarked();
      return true;
    }
  }
  doc.FAppended = nullptr;
  doc.NeedRecalc = true;
  doc.FFullRecalcRequest = true;
  return false;
}

bool InDocumentTree(const TElement& E) {
  // Notes of every child list change ask this: a walk to the root from the
  // end of a deep chain, built child by child, would cost its length
  // squared. Past a bounded climb the element is taken to stand in the
  // tree, which asks for no less layout than it needs.
  constexpr int kMaxClimb = 64;
  const THtNode* n = &E;
  for (int climbed = 0; n->Parent(); n = n->Parent())
    if (++climbed > kMaxClimb) return true;
  return n == E.Document;
}

bool IsPlainBlockClass(const TElement& E) {
  // A document whose markup named no html or body tag is its own body, and
  // holds the page's content as a body element does.
  return E.ClassRefOf() == &TElement::ClassType ||
         (E.ClassRefOf() == &THtDocument::ClassType && E.Document == &E && E.Document->BodyElement == &E);
}

// --- Tree edits ------------------------------------------------------------------------

const THtNodeClass* TElement::GetElementClass(StringView Tag, THtNode*) { return ElementClassFor(Tag); }

THtNode* TElement::AddChild(const THtNodeClass* ElementClass) {
  THtNode* node = TStyledHTMLNode::AddChild(ElementClass);
  NoteChildrenChanged(this);
  auto* child = dynamic_cast<TElement*>(node);
  if (!child) return node;
  if (Document) child->Index = int64_t(Document->GenIndex()) * kIndexStep;
  if (StyleCalculated()) child->FindContainer();
  takeStyleFromParent(child);
  return node;
}

THtNode* TElement::CreateChild(const THtNodeClass* NodeClass) {
  THtNode* node = TStyledHTMLNode::CreateChild(NodeClass);
  auto* child = dynamic_cast<TElement*>(node);
  if (!child) return node;
  child->Document = Document;
  if (Document) child->Index = int64_t(Document->GenIndex()) * kIndexStep;
  takeStyleFromParent(child);
  return node;
}

// Numbers E, just placed at Position among the children, between the node
// before it and the node after its subtree in document order. When the
// neighbours leave no room, or E brings descendants whose numbers no longer
// fit, the document renumbers before its numbers are next relied on.
static void placedNumber(TElement* Receiver, TElement* E, int32_t Position) {
  THtNode* prev = Receiver;
  if (Position > 0) prev = Receiver->ChildNodeList()->Get(Position - 1)->Last();
  bool unknown = false;
  THtNode* next = nextAfterSubtree(E, unknown);
  int64_t a = 0, b = 0;
  bool dirty = unknown;
  if (!indexOf(prev, a)) dirty = true;
  const bool bounded = next && indexOf(next, b);
  if (E->GetCount() == 0) {
    if (bounded) {
      E->Index = midpoint(a, b);
      if (E->Index <= a || E->Index >= b) dirty = true;
    } else {
      E->Index = a + kIndexStep;
    }
  } else if (!dirty) {
    // E and its descendants in document order, spread evenly over the room
    // before the next node (or a step apart at the end): an element added
    // with its content costs its own size, not a walk over the document.
    std::vector<TStyledHTMLNode*> nodes;
    for (THtNode* n = E; n;) {
      if (auto* st = dynamic_cast<TStyledHTMLNode*>(n)) nodes.push_back(st);
      if (n->GetCount() > 0) {
        n = n->GetNode(0);
        continue;
      }
      while (n && n != E && !n->NextSibling()) n = n->Parent();
      n = (!n || n == E) ? nullptr : n->NextSibling();
    }
    const int64_t step = bounded ? (b - a) / int64_t(nodes.size() + 1) : kIndexStep;
    if (step < 1) {
      dirty = true;
    } else {
      int64_t at = a;
      for (TStyledHTMLNode* n : nodes) n->Index = at += step;
    }
  }
  if (dirty && E->Document) E->Document->FIndexesDirty = true;
}

TElement* TElement::Add(TElement* E) {
  if (!E) return nullptr;
  if (wouldContain(E)) throw Exception(u"Element can not contain itself");
  THtNodeList* list = GetNodes();
  if (E->FParent) HtTableHooks().ElementLeaves(*E, *this);
  E->detach();
  const uint64_t listsBefore = ChildListChangeStamp();
  list->Add(E);
  // A script's new paragraph at the end of a block: an element never laid
  // out and holding nothing yet, the first child-list change since the
  // last layout.
  if (THtDocument* d = Document; d && d->FLaidOut && !d->FFullRecalcRequest && !d->FAppended && !E->IsText() &&
                                 freshSubtree(*E) && !HasFlag(efDestroying) && !d->FCalculatingStyle) {
    d->FAppended = E;
    d->FAppendTo = this;
    d->FAppendNoted = true;
    d->FAppendListsKept = d->FStyledChildLists == listsBefore;
  }
  NoteChildrenChanged(this);
  E->SetParent(this);
  if (E->IsText()) E->shareStyleOf(this);
  placedNumber(this, E, list->Count() - 1);
  E->placedSubtree();
  HtTableHooks().ElementPlaced(*E);
  return E;
}

TElement* TElement::InsertAfter(TElement* EAfter, TElement* E) {
  if (!E) return nullptr;
  if (EAfter && (EAfter->FParent != this || EAfter == E)) throw Exception(u"Element not found");
  if (wouldContain(E)) throw Exception(u"Element can not contain itself");
  if (E->FParent) HtTableHooks().ElementLeaves(*E, *this);
  E->detach();
  THtNodeList* list = GetNodes();
  const int32_t position = EAfter ? list->IndexOf(EAfter) + 1 : 0;
  list->Insert(position, E);
  NoteChildrenChanged(this);
  E->SetParent(this);
  if (!E->FStyle || E->IsText()) E->shareStyleOf(this);
  placedNumber(this, E, position);
  E->placedSubtree();
  HtTableHooks().ElementPlaced(*E);
  return E;
}

TElement* TElement::InsertBefore(TElement* EBefore, TElement* E) {
  if (!E) return nullptr;
  if (!EBefore || EBefore->FParent != this || EBefore == E) throw Exception(u"Element not found");
  if (wouldContain(E)) throw Exception(u"Element can not contain itself");
  if (E->FParent) HtTableHooks().ElementLeaves(*E, *this);
  E->detach();
  THtNodeList* list = GetNodes();
  const int32_t position = list->IndexOf(EBefore);
  list->Insert(position, E);
  NoteChildrenChanged(this);
  E->SetParent(this);
  if (!E->FStyle || E->IsText()) E->shareStyleOf(this);
  placedNumber(this, E, position);
  E->placedSubtree();
  HtTableHooks().ElementPlaced(*E);
  return E;
}

void TElement::MoveChildrentoParent(bool ABefore) {
  TStyledHTMLNode::MoveChildrentoParent(ABefore);
  NoteChildrenChanged(this);
  NoteChildrenChanged(Parent());
  // The moved children kept the numbers they had in this element.
  if (Document) Document->FIndexesDirty = true;
}

THtmlNode* TElement::AddHTML(StringView HTML) {
  // Read into a holder outside the tree, whose nodes are then added one by
  // one as the application would add elements it made: one element added
  // to a block laid out before is styled and laid out alone. The holder
  // reads as a child of this element would (the same class, the same
  // document), and leaves no trace.
  const THtNodeClass* cls = GetElementClass(u"div", nullptr);
  std::unique_ptr<THtNode> temp(cls ? cls->Create() : nullptr);
  auto* holder = dynamic_cast<TElement*>(temp.get());
  if (!holder) {
    THtmlNode* first = TStyledHTMLNode::AddHTML(HTML);
    NoteChildrenChanged(this);
    if (Document) Document->FIndexesDirty = true;
    return first;
  }
  holder->Document = Document;
  const TSheetWatch sheet(Document);
  // The child lists the holder's parse makes are the fresh element's own:
  // they leave the lists the last style pass walked as they were.
  const bool listsKept = Document && Document->FStyledChildLists == ChildListChangeStamp();
  holder->ParseFragment(String(HTML), this);
  std::vector<TElement*> nodes;
  bool elements = true;
  for (int i = 0; i < holder->GetCount(); ++i) {
    nodes.push_back(AsElement(holder->GetNode(i)));
    elements = elements && nodes.back();
  }
  THtmlNode* first = nodes.empty() ? nullptr : nodes.front();
  if (elements) {
    THtNodeList* list = holder->GetNodes();
    list->SetOwnsObjects(false);
    list->Clear();
    list->SetOwnsObjects(true);
    for (TElement* e : nodes) {
      e->FParent = nullptr;
      Add(e);
      if (Document && Document->FAppended == e) Document->FAppendListsKept = listsKept;
    }
  } else {
    // A node of another kind is moved in as the tree builder's nodes are.
    THtNodeList* list = GetNodes();
    for (int i = 0; i < holder->GetCount(); ++i) {
      THtNode* n = holder->GetNode(i);
      n->SetParent(this);
      list->Add(n);
    }
    THtNodeList* held = holder->GetNodes();
    held->SetOwnsObjects(false);
    held->Clear();
    held->SetOwnsObjects(true);
    NoteChildrenChanged(this);
    if (Document) Document->FIndexesDirty = true;
  }
  // Freed as no element of the document: it never stood in its tree.
  holder->Document = nullptr;
  sheet.Restyle();
  return first;
}

THtmlNode* TElement::InsertHTML(StringView HTML) {
  auto temp = std::unique_ptr<THtNode>(GetElementClass(u"div", nullptr)->Create());
  auto* holder = dynamic_cast<TElement*>(temp.get());
  if (!holder) return nullptr;
  temp.release();
  const TSheetWatch sheet(Document);
  InsertAfter(nullptr, holder);
  holder->ParseFragment(String(HTML), this);
  auto* first = holder->GetCount() > 0 ? dynamic_cast<THtmlNode*>(holder->GetNode(0)) : nullptr;
  holder->MoveChildrentoParent(true);
  DeleteChild(holder);
  sheet.Restyle();
  return first;
}

void TElement::SetInnerHTML(StringView s) {
  ExcludeFlag(efSelfStyleProcessed);
  const TSheetWatch sheet(Document);
  TStyledHTMLNode::SetInnerHTML(s);
  if (SelfFlow) SelfFlow->Reset();
  // Inner markup of a fresh element appended is laid out with it.
  const bool appended = NoteChildrenChanged(this);
  if (Document) {
    if (!appended) Document->NeedRecalc = true;
    Document->NeedRepaint = true;
    Document->FIndexesDirty = true;
  }
  sheet.Restyle();
}

bool HasContentNodes(THtNode& N) {
  for (int32_t i = 0; i < N.GetCount(); ++i) {
    THtNode* c = N.GetNodes()->Get(i);
    if (!c->Tag().empty() || !c->Content().empty()) return true;
  }
  return false;
}

namespace {

bool hasInlineEdges(const TElement& E) {
  return E.MarginLeft != 0 || E.MarginRight != 0 || E.BorderLeft != 0 || E.BorderRight != 0 || E.BorderTop != 0 ||
         E.BorderBottom != 0 || E.PaddingLeft() != 0 || E.PaddingRight() != 0 || E.PaddingTop != 0 ||
         E.PaddingBottom != 0;
}

}  // namespace

bool IsEmptyInlineWithEdges(TElement& E) { return !E.Before && !E.After && !HasContentNodes(E) && hasInlineEdges(E); }

void TElement::SetInnerText(StringView Value) {
  // An element that holds one text keeps it, and only its content
  // changes: the text's own note of that lays out the lines holding it,
  // as setting its content does; no child came or went.
  const TElement* only = GetCount() == 1 ? AsElement(FNodes->Get(0)) : nullptr;
  const bool keeps = only && only->IsText() && only->Tag().empty() && !only->HasFlag(efLineBreak);
  TStyledHTMLNode::SetInnerText(Value);
  if (keeps && GetCount() == 1 && FNodes->Get(0) == only) return;
  const bool appended = NoteChildrenChanged(this);
  // The text child made or kept shares this element's style.
  if (FNodes)
    for (int32_t i = 0; i < FNodes->Count(); ++i)
      if (auto* e = dynamic_cast<TElement*>(FNodes->Get(i)); e && e->IsText()) {
        e->Document = Document;
        e->shareStyleOf(this);
      }
  if (Document) {
    if (!appended) Document->NeedRecalc = true;
    Document->NeedRepaint = true;
  }
}

bool TElement::ReplacedByOuterHTML(StringView s) {
  TElement* p = Parent();
  if (!p || !Document || this == Document || HasFlag(efDestroying)) return false;
  const String markup(s);  // s may be a view of an attribute of this element
  const THtNodeClass* cls = OuterHTMLClass(markup);
  if (!cls || cls == ClassRefOf()) return false;
  std::unique_ptr<THtNode> node = cls->Create();
  auto* made = dynamic_cast<TElement*>(node.get());
  if (!made) return false;
  node.release();
  made->Document = Document;
  p->InsertBefore(this, made);
  made->SetOuterHTML(markup);
  // This element leaves the tree as a deleted one does, its children with
  // it, but lives on, empty, with the document: its caller may still hold
  // it.
  Document->ElementDeleted(this);
  destroyChildren();
  detach();
  // Nothing outside it may be freed under it while it waits: not its
  // container, nor the parent whose style a text shares. Its ::before and
  // ::after go too (a restyle makes them again once it is placed): they
  // point at that container.
  delete std::exchange(Before, nullptr);
  delete std::exchange(After, nullptr);
  DropTextItems();
  Container = nullptr;
  if (!OwnsStyle()) CreateStyle();
  Document->FReplacedElements.emplace_back(this);
  return true;
}

void TElement::SetOuterHTML(StringView s) {
  // Markup of another kind of element (a span for a drawing, a list item
  // for a table row) makes a new element of its class in this one's place,
  // as a fresh parse would.
  if (ReplacedByOuterHTML(s)) return;
  ExcludeFlag(efSelfStyleProcessed);
  SelfFlow.reset();
  if (FStyle && OwnsStyle()) FStyle->Reset();
  TStyledHTMLNode::SetOuterHTML(s);
  if (Parent()) HtTableHooks().ElementRewritten(*this);
  StyleChanged(true);
  NoteChildrenChanged(Parent());
  if (Document) {
    Document->NeedRecalc = true;
    Document->NeedRepaint = true;
    Document->FIndexesDirty = true;
  }
}

void TElement::SetSelfStyle(StringView Value) {
  TStyledHTMLNode::SetSelfStyle(Value);
  ExcludeFlag(efSelfStyleProcessed);
}

void TElement::AfterParse() {
  TStyledHTMLNode::AfterParse();
  if (!Document) return;
  for (const TCSSClassRec& c : ClassHashes())
    if (!Document->DocumentClasses.Contains(c.s)) Document->DocumentClasses.Add(c.s, nullptr);
}

// --- Order numbers --------------------------------------------------------------------------

void TElement::RenumberIndexes() {
  if (!Document) return;
  THtNode* n = this;
  while (n) {
    if (auto* s = dynamic_cast<TStyledHTMLNode*>(n)) s->Index = int64_t(Document->GenIndex()) * kIndexStep;
    if (n->GetCount() > 0) {
      n = n->GetNode(0);
      continue;
    }
    while (n && n != this && !n->NextSibling()) n = n->Parent();
    n = (!n || n == this) ? nullptr : n->NextSibling();
  }
}

int TElement::AbsoluteLinePosition() {
  int sum = 0;
  THtNode* root = Document ? static_cast<THtNode*>(Document) : Root();
  for (THtNode* n = root; n && n != this; n = n->NextNode())
    if (auto* e = dynamic_cast<TElement*>(n)) sum += e->AbsolutePositionDelta();
  return sum;
}

// --- Navigation ----------------------------------------------------------------------------

TElement* TElement::PreviousElement() const { return static_cast<TElement*>(PreviousNode()); }

TElement* TElement::NextVisibleElement() const {
  for (THtNode* n = NextNode(); n; n = n->NextNode())
    if (auto* e = dynamic_cast<TElement*>(n); e && e->Visible()) return e;
  return nullptr;
}

bool TElement::IsLineElement() const {
  if (IsText()) return Visible();
  if (!Visible() || !FStyle) return false;
  const TElementPosition p = FStyle->Position();
  return (p == epStatic || p == epRelative) && FStyle->Float() == fNone && IsReplacedElement() &&
         inSet(FStyle->Display(), {dsInline, dsInlineBlock, dsInlineFlex, dsInlineTable});
}

namespace {

bool takesPartInLines(TElement* e, bool Forward) {
  if (!e->Visible() || !e->Style() || e->HasFlag(efDestroying)) return false;
  const IElementStyleFacts* st = e->Style();
  const TElementPosition p = st->Position();
  if (p == epAbsolute || p == epFixed || p == epRunning || st->Float() != fNone) return false;
  if (!e->FirstRun()) return false;
  if (e->IsText()) return !e->Content().empty();
  const TDisplayStyle d = st->Display();
  if (inSet(d, {dsBlock, dsTable, dsTableRow, dsTableCell, dsListItem, dsFlex})) return false;
  if (e->GetCount() > 0) return false;
  return d == dsInlineBlock || d == dsInlineFlex || (Forward && d == dsInlineTable);
}

}  // namespace

TElement* TElement::NextLineElement() const {
  for (THtNode* n = NextNode(); n; n = n->NextNode())
    if (auto* e = dynamic_cast<TElement*>(n); e && takesPartInLines(e, true)) return e;
  return nullptr;
}

TElement* TElement::PreviousLineElement() const {
  for (THtNode* n = PreviousNode(); n; n = n->PreviousNode())
    if (auto* e = dynamic_cast<TElement*>(n); e && takesPartInLines(e, false)) return e;
  return nullptr;
}

TElement* TElement::CommonParentWith(const TElement* AElement) const {
  if (!AElement) return nullptr;
  for (TElement* p = Parent(); p; p = p->Parent())
    if (AElement->HasAsParent(p)) return p;
  return nullptr;
}

// --- Overrides that ask the document ------------------------------------------------------

const TRectF* TElement::ViewRect() const { return Document ? &Document->FViewPort : &OuterRect; }
const float* TElement::RootWidthRef() const { return Document ? &Document->PageWidthPixels : nullptr; }
const float* TElement::RootHeightRef() const { return Document ? &Document->PageHeightPixels : nullptr; }

bool TElement::Viewport(float& Width, float& Height, float& Scale) const {
  if (!Document) return false;
  // A length in viewport units: styles worked out at one viewport (a parse
  // sees none) hold values another would change, so every layout restyles.
  Document->DependOnViewport = true;
  Width = Document->FViewPort.Right - Document->FViewPort.Left;
  Height = Document->FViewPort.Bottom - Document->FViewPort.Top;
  Scale = DeviceScale();
  return true;
}

const String& TElement::DefaultFontName() const {
  return Document ? Document->FDefaultFontName : TStyledHTMLNode::DefaultFontName();
}
THAlign TElement::DefaultTextAlign() const {
  return Document ? Document->FDefaultTextAlign : TStyledHTMLNode::DefaultTextAlign();
}

const TCSSproperties* TElement::DocumentProperties() const { return Document ? &Document->FUsedProperties : nullptr; }

void TElement::NoteProperties(const TCSSproperties& Set) {
  if (Document) Document->FUsedProperties |= Set;
}
uint32_t TElement::DefaultTextColor() const {
  return Document ? Document->FDefaultTextColor : TStyledHTMLNode::DefaultTextColor();
}

float TElement::DeviceScale() const {
  if (!Document || !Document->Surface || Document->Surface->DPI() == 0) return 1.0f;
  return Document->Surface->Scene.Scale * 96.0f / float(Document->Surface->DPI());
}

int TElement::GetUserWidth() const {
  return Document && Document->SizingElement == this ? Document->FUserWidth : 0;
}
int TElement::GetUserHeight() const {
  return Document && Document->SizingElement == this ? Document->FUserHeight : 0;
}
void TElement::SetUserWidth(int Value) {
  if (Document) Document->FUserWidth = Value;
}
void TElement::SetUserHeight(int Value) {
  if (Document) Document->FUserHeight = Value;
}




void TElement::UpdatePseudoElements() {
  FPseudoElements = 0;
  const TStyledNodeFacts facts;
  if (TCSSStyleSheet* ua = DefaultStyleSheet()) ua->GetElementPseudoClasses(*this, facts, FPseudoElements);
  if (Document && Document->Styles) Document->Styles->GetElementPseudoClasses(*this, facts, FPseudoElements);
}

TElement* TElement::bodyElement() const { return Document ? Document->BodyElement : nullptr; }

bool TElement::IsQuirksMode() { return Document && Document != this ? Document->IsQuirksMode() : true; }

// --- State ------------------------------------------------------------------------------------

void TElement::NoteStyleStale() {
  // A marked element's ancestors are marked too (the style pass keeps it
  // so), so the walk ends at the first one: building a deep chain, each
  // node of which goes stale as it is added, stays linear.
  for (TElement* p = Parent(); p && !p->FChildNeedsStyle; p = p->Parent()) p->FChildNeedsStyle = true;
  if (THtDocument* d = Document; d && d->FAppendStyleAlone && !within(this, d->FAppended)) d->FAppendStyleAlone = false;
}

void TElement::StyleChanged(bool ForceRecalc) {
  ExcludeFlag(efStyleCalculated);
  NoteStyleStale();
  if (!Document || !(Document->Active || ForceRecalc)) return;
  Document->Changed = true;
  if (FParent)
    if (auto* next = dynamic_cast<TStyledHTMLNode*>(FNextSibling)) next->ExcludeFlag(efStyleCalculated);
}

void TElement::SetTextFlag(int TextFlag, bool Value, bool RecursiveUp, bool RecursiveDown,
                           const TElement* StopElement) {
  if (IsText()) ApplyTextFlag(TextFlag, Value);
  if (this == StopElement) return;
  if (RecursiveUp)
    if (TElement* p = Parent()) p->SetTextFlag(TextFlag, Value, true, false, nullptr);
  if (!RecursiveDown) return;
  if (FNodes)
    for (int32_t i = 0; i < FNodes->Count(); ++i)
      if (auto* e = dynamic_cast<TElement*>(FNodes->Get(i))) e->SetTextFlag(TextFlag, Value, false, true, nullptr);
  if (auto* b = dynamic_cast<TElement*>(Before)) b->SetTextFlag(TextFlag, Value, RecursiveUp, RecursiveDown, StopElement);
  if (auto* a = dynamic_cast<TElement*>(After)) a->SetTextFlag(TextFlag, Value, RecursiveUp, RecursiveDown, StopElement);
}

void TElement::NotifyParent(TElement* Sender, int Code, int Value) {
  if (TElement* p = Parent()) p->NotifyParent(Sender, Code, Value);
}

TFlow* TElement::EnsureSelfFlow() {
  if (!SelfFlow) SelfFlow = std::make_unique<TFlow>(this);
  return SelfFlow.get();
}

int TElement::StartLine() const {
  THtLineBlock* first = LineBlocks.First();
  return first ? first->Line : 0;
}

bool TElement::InView() { return IsVisibleInView(SurfaceLeft(), SurfaceTop()); }

bool TElement::IsInFixedLayer() const {
  auto fixedOrRunning = [](const TStyledHTMLNode* n) {
    if (!n->Style()) return false;
    const TElementPosition p = n->Style()->Position();
    return p == epFixed || p == epRunning;
  };
  if (fixedOrRunning(this)) return true;
  if (!Document || !Document->HasFixedAttachment) return false;
  for (const TStyledHTMLNode* c = Container; c && c->Container && c->Container != c; c = c->Container)
    if (fixedOrRunning(c)) return true;
  return false;
}

void TElement::DeleteAllAnimations() {
  if (Document) Document->DeleteElementAnimations(this, nullptr);
}

int TElement::GetScrollLeft() { return FOverflowData ? FOverflowData->HOffset : 0; }
int TElement::GetScrollTop() { return FOverflowData ? FOverflowData->VOffset : 0; }
void TElement::SetScrollLeft(int Value) {
  if (FOverflowData) FOverflowData->SetHOffset(Value);
}
void TElement::SetScrollTop(int Value) {
  if (FOverflowData) FOverflowData->SetVOffset(Value);
}

void TElement::RunEvent(StringView Event, TShiftState Shift) {
  if (Document) Document->QueueElementEvent(this, Event, Shift);
}

// --- Painting: forwarded to the painting unit -------------------------------------------------

void TElement::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  HtPaintServices().DrawInnerElements(*this, Flow, DI);
}
void TElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) { HtPaintServices().DrawInline(*this, Flow, DI); }
void TElement::DrawTable(TFlow* Flow, const THtDrawInfo& DI) { HtPaintServices().DrawTable(*this, Flow, DI); }
void TElement::FillBackground(const THtDrawInfo& DI) { HtPaintServices().FillBackground(*this, DI); }
void TElement::DrawRun(TFlow* Flow, THtLineBlock* Block, const THtDrawInfo& DI) {
  HtPaintServices().DrawRun(*this, Flow, Block, DI);
}
void TElement::DrawBlock(TFlow* Flow, const THtDrawInfo& DI) { HtPaintServices().DrawBlock(*this, Flow, DI); }
void TElement::DrawBorder(const THtDrawInfo& DI) { HtPaintServices().DrawBorder(*this, DI); }
void TElement::DrawOutline(const THtDrawInfo& DI) { HtPaintServices().DrawOutline(*this, DI); }
void TElement::Draw(TFlow* Flow, const THtDrawInfo& DI) { HtPaintServices().Draw(*this, Flow, DI); }
float TElement::GetSurfaceLeft() const { return HtPaintServices().SurfaceLeft(*this); }
float TElement::GetSurfaceTop() const { return HtPaintServices().SurfaceTop(*this); }
void TElement::ApplyUserSize() { HtPaintServices().ApplyUserSize(*this); }
bool TElement::IsVisibleInView(float X, float Y) const { return HtPaintServices().IsVisibleInView(*this, X, Y); }
bool TElement::InternalHitTest(float X, float Y, float Left, float Top, bool SelfOnly, bool Outside) {
  return HtPaintServices().InternalHitTest(*this, X, Y, Left, Top, SelfOnly, Outside);
}
bool TElement::HitTest(float X, float Y, bool SelfOnly, bool Outside) {
  return HtPaintServices().HitTest(*this, X, Y, SelfOnly, Outside);
}
THtLineBlock* TElement::GetNearestLineBlockAt(float X, float Y) {
  return HtPaintServices().GetNearestLineBlockAt(*this, X, Y);
}
void TElement::ApplyPageOrientation() { HtPaintServices().ApplyPageOrientation(*this); }

// --- Pointer input: forwarded to the painting unit ---------------------------------------------

void TElement::MouseEnter(int X, int Y, TShiftState State) { HtPointerServices().MouseEnter(*this, X, Y, State); }
void TElement::MouseLeave(int X, int Y, TShiftState State) { HtPointerServices().MouseLeave(*this, X, Y, State); }
void TElement::DoMouseDown(int X, int Y, bool Down, bool& Ignore, TShiftState Shift) {
  HtPointerServices().DoMouseDown(*this, X, Y, Down, Ignore, Shift);
}
bool TElement::MouseMove(int X, int Y, TShiftState State, bool Outside, const THtDrawInfo& DI) {
  return HtPointerServices().MouseMove(*this, X, Y, State, Outside, DI);
}
void TElement::MouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  HtPointerServices().MouseWheel(*this, Shift, WheelDelta, MousePos);
}
void TElement::EndDrag(int X, int Y) { HtPointerServices().EndDrag(*this, X, Y); }
void TElement::BeginSizing(bool Horizontal, bool Vertical, int X, int Y) {
  HtPointerServices().BeginSizing(*this, Horizontal, Vertical, X, Y);
}

}  // namespace ht
