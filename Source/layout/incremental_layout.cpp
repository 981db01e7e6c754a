// Incremental layout: after a restyle that marked the boxes it changed
// (with their ancestors), a layout of the same viewport lays out only the
// marked boxes. Every other box that was laid out before keeps its flow,
// lines and size and is only moved, as long as what its layout took from
// outside (its container's width, definite height and size facts, its
// margins, and no floats beside it) is what it was, and when
// no child's margins collapse through it; when a
// kept box finds them changed, the pass is run again in full. What the
// kept box's content reached of the document's scroll area is added again
// where the box now stands.
#include <algorithm>
#include <atomic>

#include "css/element_style.h"
#include "css/float_bands.h"
#include "document/children_changes.h"
#include "document/document.h"
#include "layout/layout_internal.h"
#include "layout/layout_style.h"
#include "layout/line_blocks.h"
#include "markup/node_list.h"

namespace ht {

namespace {

// One clock for all documents, so that a box moved from one document to
// another compares its last clearing with the other's marks in one order
// (a mark the box never saw may count, which only lays it out again).
std::atomic<uint64_t> gLayoutMarkClock{0};

// E's parent is an inline box within E's container.
bool parentIsInline(const TElement& E) {
  const TElement* p = E.Parent();
  return p && p != E.Container && !p->IsText() && DisplayOf(p) == dsInline;
}

// E is a block or list item in the normal flow.
bool inFlowBlock(const TElement& E) {
  const TDisplayStyle d = DisplayOf(&E);
  return (d == dsBlock || d == dsListItem) && E.Style() && !IsFloated(&E) && E.Style()->Position() == epStatic;
}

}  // namespace

bool THtDocument::AppendLaysOutAlone() const {
  TElement* e = FAppended;
  TElement* p = FAppendTo;
  if (!e || !p || e->Parent() != p || p->Document != this || e->Document != this || p->HasFlag(efDestroying) ||
      e->HasFlag(efDestroying))
    return false;
  const THtNodeList* l = p->ChildNodeList();
  if (!l || l->Count() == 0 || l->List()[l->Count() - 1] != e) return false;
  // A plain block laid out before, whose children stand one under another
  // in its own flow: no grid, table or flex row shares its width among
  // them, and no float beside them moves with what follows.
  const TDisplayStyle pd = DisplayOf(p);
  if (!IsPlainBlockClass(*p) || p->IsReplacedElement() || !p->SelfFlow || !p->Style() ||
      (pd != dsBlock && pd != dsListItem) || p->HasFlag(efVertical))
    return false;
  if (const TBlockFloats* f = p->FloatMapIfAny(); f && f->HasBands()) return false;
  const TBaseElementStyle* ps = BaseStyleOf(p);
  if (!ps || ps->ColumnCount() > 1) return false;
  // The new element: a block in that flow, after every other child.
  const TDisplayStyle d = DisplayOf(e);
  return e->Container == p && (d == dsBlock || d == dsListItem) && e->Style() && !IsFloated(e) &&
         e->Style()->Position() == epStatic;
}

void THtDocument::MarkAllForLayout() { FAllMarkedAt = gLayoutMarkClock.fetch_add(1, std::memory_order_relaxed) + 1; }

bool TElement::MarkedForLayout() const {
  return HasFlag(efNeedRecalc) || (Document && FLayoutMarkClearedAt < Document->FAllMarkedAt);
}

void TElement::ClearLayoutMark() {
  ExcludeFlag(efNeedRecalc);
  FLayoutMarkClearedAt = gLayoutMarkClock.load(std::memory_order_relaxed);
}

void TElement::TScrollReach::Add(const TScrollReach& Later) {
  if (Later.Right > Right) Right = Later.Right, RightBy = Later.RightBy;
  if (Later.Bottom > Bottom) Bottom = Later.Bottom, BottomBy = Later.BottomBy;
  Pinned = Pinned || Later.Pinned;
  Listed = Listed || Later.Listed;
}

const TElement::TLayoutMemos TElement::kNoMemos{};
const TElement::TLayoutMemo TElement::kNoLayoutMemo{};

void TElement::TScrollReach::SetBack(const TScrollReach& Saved, bool Height) {
  Right = Saved.Right;
  RightBy = Saved.RightBy;
  if (Height) Bottom = Saved.Bottom, BottomBy = Saved.BottomBy;
}

void TElement::ForgetReachAround() {
  for (TStyledHTMLNode* p = StyledParent(); p; p = p->StyledParent())
    if (TElement* e = AsElement(p); e && e->FMemos && e->FMemos->Layout) e->FMemos->Layout->ReachKnown = false;
}

bool TElement::InContainerChain(const TStyledHTMLNode* B) const {
  for (const TStyledHTMLNode* c = Container; c; c = c->Container) {
    if (c == B) return true;
    if (c->Container == c) break;
  }
  return false;
}

bool TElement::KeepsLayout() const {
  return Document && Document->FIncrementalLayout && FKeptInPass == Document->FLayoutPassNumber;
}

void TElement::DecideKeepLayout() {
  FKeptInPass = canKeepLayout() ? Document->FLayoutPassNumber : -1;
}

bool TElement::canKeepLayout() const {
  // A box listed for the scroll's repaint is listed by the pass that
  // places it; what the content reached must move with the box.
  const TLayoutMemo& m = LayoutMemoRead();
  const TScrollReach& reach = m.Reach;
  // An anonymous item is built again with its container: no mark of its
  // texts' edits reaches it.
  if (!Document || !Document->FIncrementalLayout || !m.Valid || MarkedForLayout() || IsText() || !m.ReachKnown ||
      reach.Listed || reach.Pinned || FTextItem)
    return false;
  const TDisplayStyle d = DisplayOf(this);
  if (d != dsBlock && d != dsListItem && d != dsInlineBlock) return false;
  // A block inside an inline is followed on its line by the runs that close
  // the inline, and the pen passes the block's run before the block is laid
  // out: at the size box building gives a new box, which a kept box's
  // laid-out size is not (a box that shrinks to fit has no width yet). A
  // kept block gives its run that size again, which holds while what box
  // building read of its container is the same.
  if (d != dsInlineBlock && parentIsInline(*this)) {
    const TStyledHTMLNode* c = Container;
    if (!m.Built || !inFlowBlock(*this) || !c || c->InnerWidth != m.BuiltContainerWidth ||
        c->InnerHeight != m.BuiltContainerHeight || c->SizeFlags != m.BuiltContainerFlags)
      return false;
  }
  // Floats inside a box that shares its container's float context narrow
  // the container's later lines too. Only placing them again hands their
  // bands to the container, whose map its own pass has just emptied, so
  // a kept box would leave the later lines as if the floats were gone.
  if (!OwnFloatContext())
    if (const TBlockFloats* f = FloatMapIfAny(); f && f->HoldsFloats()) return false;
  // Margins of block children collapse through a box that is no block
  // container. What they left on the box's own margins is kept with its
  // size while it depends on the content alone; a margin that passed on to
  // the container's or joined one outside the box is not (see
  // TLayoutMemo::MarginPassedOn).
  return !m.MarginPassedOn;
}

bool TElement::BlockInsideInline() const { return inFlowBlock(*this) && parentIsInline(*this); }

TElement::TLayoutInputs TElement::layoutInputs() const {
  TLayoutInputs in;
  if (const TStyledHTMLNode* c = Container; c && c != this) {
    in.ContainerWidth = c->InnerWidth;
    in.ContainerFlags = c->SizeFlags;
    // An auto height is no base for percentages: only a definite one counts.
    if (c->SizeFlags & (sfHeightFixed | sfHeightDefinite)) in.ContainerHeight = c->InnerHeight;
    const TBlockFloats* f = c->FloatMapIfAny();
    in.Floats = f && f->HasBands();
  }
  in.Margins[0] = MarginTop;
  in.Margins[1] = MarginRight;
  in.Margins[2] = MarginBottom;
  in.Margins[3] = MarginLeft;
  return in;
}

void TElement::rememberLayout(const TLayoutInputs& Inputs, bool Result) {
  TLayoutMemo& m = LayoutMemo();
  m.Valid = true;
  m.Inputs = Inputs;
  m.Result = Result;
  m.Width = CalcWidth();
  m.Height = CalcHeight();
  m.InnerWidth = InnerWidth;
  m.InnerHeight = InnerHeight;
  m.ContentWidth = ContentWidth;
  m.ContentHeight = ContentHeight;
  m.VDelta = VDelta;
  m.SizeFlags = SizeFlags;
  m.Margins[0] = MarginTop;
  m.Margins[1] = MarginRight;
  m.Margins[2] = MarginBottom;
  m.Margins[3] = MarginLeft;
  if (const THtLineBlock* run = LineBlocks.Count() > 0 ? LineBlocks.Get(0) : nullptr) {
    m.RunWidth = run->LogicalWidth;
    m.RunHeight = run->LogicalHeight;
    m.Ascent = run->Ascent;
  }
  if (SelfFlow) m.FlowRect = SelfFlow->ContentRect;
  m.FlowTaken = SelfFlow != nullptr;
  m.Reach = Document ? Document->FLayoutReach : TScrollReach{};
  m.ReachKnown = true;
  // Reaches are measured from the document's content edge, which margins
  // collapsing through the root move: the box's place is taken the same way.
  if (m.Reach.RightBy || m.Reach.BottomBy) {
    m.ReachX = RealLeft() + OuterRect.Left - Document->LeftDelta();
    m.ReachY = RealTop() + OuterRect.Top - Document->TopDelta();
  }
  ClearLayoutMark();
}

void TElement::restoreKeptSize() {
  const TLayoutMemo& m = LayoutMemoRead();
  OuterRect.Right = OuterRect.Left + m.Width;
  OuterRect.Bottom = OuterRect.Top + m.Height;
  SizeFlags = m.SizeFlags;
  InnerWidth = m.InnerWidth;
  InnerHeight = m.InnerHeight;
  ContentWidth = m.ContentWidth;
  ContentHeight = m.ContentHeight;
  VDelta = m.VDelta;
}

bool TElement::keepLayout() {
  // Floats beside a box narrow it or its lines: where they were or are,
  // the box is laid out again.
  // A box that is no block container holds its children's margins joined
  // with its own as its last layout left them, which are then its inputs.
  const TLayoutMemo& m = LayoutMemoRead();
  TLayoutInputs now = layoutInputs();
  if (now != m.Inputs && std::equal(now.Margins, now.Margins + 4, m.Margins))
    std::copy(m.Inputs.Margins, m.Inputs.Margins + 4, now.Margins);
  if (now != m.Inputs || now.Floats || (m.JoinedWithNoBlockAbove && BlockLineAbove(this))) {
    Document->FIncrementalFailed = true;
    return true;
  }
  THtLineBlock* run = LineBlocks.Count() > 0 ? LineBlocks.Get(0) : nullptr;
  if (run) MoveRectsTo(run->X(), run->Y());
  MarginTop = m.Margins[0];
  MarginRight = m.Margins[1];
  MarginBottom = m.Margins[2];
  MarginLeft = m.Margins[3];
  restoreKeptSize();
  CalcRects();
  restoreKeptSize();
  // What the box adds to its container's content rectangle when placed is
  // what its own layout left, not what out-of-flow boxes inside it added
  // since; placed again, they add it again.
  if (SelfFlow) SelfFlow->ContentRect = m.FlowRect;
  if (run) {
    run->LogicalWidth = m.RunWidth;
    run->LogicalHeight = m.RunHeight;
    run->Ascent = m.Ascent;
  }
  // What the content reached moves with the box.
  ReachAgain();
  return m.Result;
}

void TElement::ForgetKeptLayouts() {
  auto forget = [](TStyledHTMLNode* N) {
    if (TElement* e = AsElement(N); e && e->FMemos && e->FMemos->Layout) e->FMemos->Layout->Valid = false;
  };
  const THtNode* end = Last()->NextNode();
  for (THtNode* n = this; n && n != end; n = n->NextNode())
    if (TElement* e = AsElement(n)) {
      forget(e);
      forget(e->Before);
      forget(e->After);
      if (auto* items = e->TextItemsIfAny())
        for (TTextItemSlot& t : *items) forget(t.Item.get());
    }
}

void TElement::ReachAgain(float ContentDy) {
  const TLayoutMemo& m = LayoutMemoRead();
  if (!Document || (!m.Reach.RightBy && !m.Reach.BottomBy)) return;
  TScrollReach r = m.Reach;
  r.Right += RealLeft() + OuterRect.Left - Document->LeftDelta() - m.ReachX;
  r.Bottom += RealTop() + OuterRect.Top - Document->TopDelta() - m.ReachY + ContentDy;
  r.Pinned = !Document->FReachBox || !InContainerChain(Document->FReachBox);
  Document->ReachScrollArea(r);
}

void TElement::ReachAgainForKeptLines() {
  const TLayoutMemo& m = LayoutMemoRead();
  if (!Document) return;
  TScrollReach r = m.Reach;
  if (r.RightBy || r.BottomBy) {
    r.Right += RealLeft() + OuterRect.Left - Document->LeftDelta() - m.ReachX;
    r.Bottom += RealTop() + OuterRect.Top - Document->TopDelta() - m.ReachY;
  }
  Document->ReachScrollArea(r);
}

}  // namespace ht
