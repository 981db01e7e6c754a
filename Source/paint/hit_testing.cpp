// Hit testing of one element and its subtree: the point tests, the area of
// a box a point falls in, the run under a point, the elements under a point
// by z level and the run nearest to a point.
//
// Every routine takes document points. An element's boxes are relative to
// the origin of the flow it was laid out in; the draw info (or RealLeft /
// RealTop) carries that origin, as in painting, so a point is tested where
// the box was painted. A transformed element undoes its matrix on the point
// before handing it to its children.
#include "paint/hit_testing.h"

#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "canvas/geometry.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "layout/flow.h"
#include "layout/layout_style.h"
#include "document/pointer_services.h"
#include "layout/line_blocks.h"
#include "layout/overflow_data.h"
#include "layout/text_element.h"
#include "paint/element_paint.h"

namespace ht {

namespace {

// Half-open containment: the left and top edges are inside, the right and
// bottom edges outside.
bool contains(const TRectF& R, float X, float Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

bool within(float V, float Length) { return V >= 0 && V <= Length; }

int32_t zIndexOf(const TElement* E) {
  const TElementStyle* S = E ? ElementStyleOf(E) : nullptr;
  return S ? S->ZIndex : 0;
}

// The level a run's element is painted at: text at its element's.
int32_t paintZ(const TElement* E) {
  if (E && E->IsText()) E = E->Parent();
  return zIndexOf(E);
}

TElementPosition positionOf(const TElement& E);

// How two elements under one point are painted over each other. Each is
// represented, in the nearest stacking context holding both, by itself or
// by the outermost stacking context around it below that one; their levels
// decide, then tree order for positioned boxes (the later on top) and the
// content over its own box. Boxes of the normal flow at one level tie: the
// searches keep the order they find them in.
enum class TPaintOrder { Above, Below, Tie };

bool stacks(const TElement& E) { return E.HasFlag(efStackingContext); }

bool positioned(const TElement& E) { return !E.IsText() && positionOf(E) != epStatic; }

// E, or the outermost stacking context above E and strictly below Top.
const TElement* representative(const TElement* E, const TElement* Top) {
  const TElement* r = E;
  for (const TElement* p = E->Parent(); p && p != Top; p = p->Parent())
    if (stacks(*p)) r = p;
  return r;
}

TPaintOrder paintOrder(const TElement* A, const TElement* B) {
  if (A == B) return TPaintOrder::Tie;
  std::vector<const TElement*> chainA, chainB;  // root first
  for (const TElement* e = A; e; e = e->Parent()) chainA.insert(chainA.begin(), e);
  for (const TElement* e = B; e; e = e->Parent()) chainB.insert(chainB.begin(), e);
  size_t common = 0;
  while (common < chainA.size() && common < chainB.size() && chainA[common] == chainB[common]) ++common;
  if (common == 0) return TPaintOrder::Tie;
  const TElement* lca = chainA[common - 1];
  if (lca == B || lca == A) {
    // One holds the other: the content is painted over its holder's box,
    // unless, in a holder that is no stacking context, its level is lower.
    const bool aInside = lca == B;
    const TElement* holder = aInside ? B : A;
    const TElement* inner = aInside ? A : B;
    bool innerAbove = true;
    if (!stacks(*holder)) innerAbove = paintZ(representative(inner, holder)) >= zIndexOf(holder);
    return innerAbove == aInside ? TPaintOrder::Above : TPaintOrder::Below;
  }
  const TElement* context = lca;
  while (context->Parent() && !stacks(*context)) context = context->Parent();
  const TElement* a = representative(A, context);
  const TElement* b = representative(B, context);
  const int32_t za = paintZ(a), zb = paintZ(b);
  if (za != zb) return za > zb ? TPaintOrder::Above : TPaintOrder::Below;
  const bool placed = positioned(*a) || positioned(*b) || stacks(*a) || stacks(*b);
  if (!placed) return TPaintOrder::Tie;
  // The later in tree order is painted later.
  const int ia = chainA[common]->ChildIndex(), ib = chainB[common]->ChildIndex();
  return ia > ib ? TPaintOrder::Above : TPaintOrder::Below;
}

TElementOverflow overflowX(const TElement& E) { return E.Style() ? E.Style()->OverflowX() : eoVisible; }
TElementOverflow overflowY(const TElement& E) { return E.Style() ? E.Style()->OverflowY() : eoVisible; }

bool isBeingResized(const TElement& E) { return E.HasFlag(efHSizeTracking) || E.HasFlag(efVSizeTracking); }

bool isShown(const TElement& E) {
  return E.HasFlag(efVisible) && E.HasFlag(efDrawn) && !E.HasFlag(efDragMoved);
}

// Whether the point, relative to the flow origin of E's boxes, lies inside
// E's margin box on each axis whose overflow clips.
bool insideClip(const TElement& E, float DX, float DY) {
  const TRectF& o = E.OuterRect;
  return (within(DX - o.Left, o.Right - o.Left) || overflowX(E) == eoVisible) &&
         (within(DY - o.Top, o.Bottom - o.Top) || overflowY(E) == eoVisible);
}

// An inline box that spans several lines: each line's piece, from the
// line's first run of the box to its last run on that line, as tall as the
// box's content.
bool hitInlineLines(TElement& E, float DX, float DY) {
  const auto* container = static_cast<const TElement*>(E.Container);
  TFlow* flow = container ? container->SelfFlow.get() : nullptr;
  const int first = E.StartLine(), last = E.EndLine();
  if (!flow || first < 0 || last >= flow->LineCount() || first > last) return false;
  const THtLineInfo& lastLine = flow->FLines[size_t(last)];
  if (DY > lastLine.Y + lastLine.Ascent + E.InnerHeight) return false;
  const THtLineBlock* lastRun = E.LastRun();
  for (int l = first; l <= last; ++l) {
    const THtLineInfo& line = flow->FLines[size_t(l)];
    if (line.Y - E.InnerHeight > DY) return false;
    if (line.Y + line.Ascent + E.InnerHeight < DY) continue;
    const THtLineBlock* run = l == first ? E.FirstRun() : line.FirstBox;
    if (!run || run->Line != l || DX < run->Left) continue;
    TRectF r;
    r.Left = run->Left;
    r.Top = line.Y + line.Ascent - run->Ascent;
    r.Bottom = r.Top + E.InnerHeight;
    r.Right = run->X() + run->XSize();
    for (const THtLineBlock* b = run; b && b->Line == l; b = b->NextBlock()) {
      r.Right = std::max(r.Right, b->X() + b->XSize());
      if (b == lastRun) break;
    }
    if (contains(r, DX, DY)) return true;
  }
  return false;
}

bool hitOwnBox(TElement& E, float DX, float DY) {
  const TElementStyle* S = ElementStyleOf(&E);
  if (S && S->fDisplay == dsInline && E.Container) {
    const TRectF first = E.Rects(0);
    if (DY < first.Top) return false;
    if (E.StartLine() == E.EndLine()) return contains(first, DX, DY);
    return hitInlineLines(E, DX, DY);
  }
  TRectF r = E.Rects(0);
  if (S && S->BorderCollapse() == bcCollapse) {
    r.Right -= E.BorderRight;
    r.Bottom -= E.BorderBottom;
  }
  return contains(r, DX, DY);
}

// The run filter of the run-under-a-point search: any element with ATag
// empty; else a box (never text) whose tag is ATag, or any tagged box for
// "*"; with AStyleClass, a box having that class as well.
bool matches(TElement& E, bool IsTextRun, StringView ATag, StringView AStyleClass) {
  if (!ATag.empty()) {
    if (IsTextRun) return false;
    if (ATag == u"*" ? E.Tag().empty() : E.Tag() != ATag) return false;
  }
  if (!AStyleClass.empty() && (IsTextRun || !E.HasClass(AStyleClass))) return false;
  return true;
}

bool isLineRun(const THtLineBlock& B) { return B.IsText() || (B.E && B.E->IsLineElement()); }

// The element a run's rectangle is relative to: a text run's containing
// block, any other run's own element.
TElement* runOwner(const THtLineBlock& B) {
  if (B.IsText()) return static_cast<TElement*>(B.E->Container);
  return B.E;
}

TElementPosition positionOf(const TElement& E) {
  const TElementStyle* S = ElementStyleOf(&E);
  return S ? S->fPosition : epStatic;
}

// Hit bands of a long flow: bands of runs in chain order with how far up
// and down, from the flow's content origin, a point may find anything in
// them. A band counts only when each of its runs is a line run of this
// flow's own or an element in place (static or relative, untransformed,
// not dragged, nothing positioned inside), whose search finds nothing
// outside its margin box and its content rectangle; any other run keeps
// its band searched.
constexpr size_t kHitBandRuns = 32;
constexpr float kFar = 1000000;
constexpr int kHitBandedLines = 64;

bool inPlace(const TElement& E) {
  const TElementStyle* S = ElementStyleOf(&E);
  return S && (S->fPosition == epStatic || S->fPosition == epRelative) && !S->HasTransform() &&
         E.M.Flags == mfIdentity && !E.HasFlag(efDragMoved) && !E.HasFlag(efHasOutOfFlowElements);
}

void makeHitBands(const TElement& Owner, TFlow& F) {
  std::vector<TFlow::TPaintBand>& bands = F.Bands().HitBands;
  bands.clear();
  TFlow::TPaintBand band;
  size_t n = 0;
  for (THtLineBlock* b = F.FirstBlock; b; b = b->NextBlock(), ++n) {
    if (n % kHitBandRuns == 0) {
      if (n > 0) bands.push_back(band);
      band = TFlow::TPaintBand{nullptr, kFar, -kFar, true};
    }
    band.Last = b;
    if (!band.Cullable || !b->E) continue;
    float top = 0, bottom = 0;
    if (isLineRun(*b)) {
      if (!b->E->Visible()) continue;
      if (b->IsText() ? runOwner(*b) != &Owner : !inPlace(*b->E)) {
        band.Cullable = false;
        continue;
      }
      top = b->Top;
      bottom = b->Y() + b->YSize();
    } else if (b->Has(trfText) || b->Has(trfInlineStart) || b->Has(trfInlineEnd) ||
               positionOf(*b->E) == epRunning) {
      continue;
    } else {
      const TElement& e = *b->E;
      if (!inPlace(e) || DisplayOf(&e) == dsTableRowGroup) {
        band.Cullable = false;
        continue;
      }
      top = e.OuterRect.Top;
      bottom = e.OuterRect.Bottom;
      if (const TFlow* f = e.SelfFlow.get()) {
        top = std::min(top, e.OuterRect.Top + f->ContentRect.Top);
        bottom = std::max(bottom, e.OuterRect.Top + f->ContentRect.Bottom);
      }
    }
    band.Top = std::min(band.Top, top);
    band.Bottom = std::max(band.Bottom, bottom);
  }
  if (n > 0) bands.push_back(band);
}

// The flow's hit bands, made when missing or stale; null for a short flow.
const std::vector<TFlow::TPaintBand>* hitBands(const TElement& Owner, TFlow& F) {
  if (F.LineCount() < kHitBandedLines) return nullptr;
  const uint64_t tree = TreeChangeStamp(), style = StyleChangeStamp();
  TFlow::TBands& bands = F.Bands();
  if (bands.HitBands.empty() || bands.HitBandsTreeStamp != tree || bands.HitBandsStyleStamp != style) {
    makeHitBands(Owner, F);
    bands.HitBandsTreeStamp = tree;
    bands.HitBandsStyleStamp = style;
  }
  return &bands.HitBands;
}

// Bands of children for the elements under a point. A band counts only
// when every subtree in it stays in place (no element positioned out of
// flow, transformed or tested otherwise than by its boxes), so that
// nothing in it is hit beyond the reach its boxes give.
constexpr int kChildBand = 32;
constexpr int kChildBandedCount = 64;

void widen(float& Top, float& Bottom, float T, float B) {
  Top = std::min(Top, T);
  Bottom = std::max(Bottom, B);
}

// How far up and down E's own test may find it, from the origin its boxes
// are relative to. Reads what the test reads, whatever the flags that gate
// it, so the reach holds whether the element is drawn yet or not.
void ownReach(const TElement& E, float& Top, float& Bottom) {
  if (const auto* t = dynamic_cast<const TTextElement*>(&E)) {
    if (t->LineBlocks.Count() > 0)
      widen(Top, Bottom, t->LineBlocks.First()->Y(), t->LineBlocks.Last()->Y() + t->LineBlocks.Last()->YSize());
    return;
  }
  const TRectF first = E.Rects(0);
  widen(Top, Bottom, first.Top, first.Bottom);
  const TElementStyle* S = ElementStyleOf(&E);
  if (S && S->fDisplay == dsInline && E.Container) {
    // The pieces on later lines reach down to the last line's baseline
    // and a box height below it.
    const auto* container = static_cast<const TElement*>(E.Container);
    const TFlow* flow = container->SelfFlow.get();
    const int last = E.EndLine();
    if (flow && last >= 0 && last < flow->LineCount()) {
      const THtLineInfo& line = flow->FLines[size_t(last)];
      Bottom = std::max(Bottom, line.Y + line.Ascent + E.InnerHeight);
    }
    return;
  }
  const TRectF border = E.BorderRect();
  widen(Top, Bottom, border.Top, border.Bottom);
}

// Widens (Top, Bottom) by the reach of E's subtree, whose boxes are
// relative to the origin DY; false when something in it may be hit away
// from its boxes.
bool subtreeReach(TElement& E, float DY, float& Top, float& Bottom) {
  if (!HtPointerServices().HitWithinBoxes(E)) return false;
  if (!E.IsText()) {
    const TElementStyle* S = ElementStyleOf(&E);
    if (S && ((S->fPosition != epStatic && S->fPosition != epRelative) || S->HasTransform())) return false;
  }
  if (E.M.Flags != mfIdentity || E.HasFlag(efDragMoved)) return false;
  // A text in an anonymous item lies in the item's content box.
  if (const auto* item = static_cast<const TElement*>(E.Container); E.IsText() && item && item->FTextItem)
    DY += item->OuterRect.Top + item->TopDelta() + item->VDelta;
  float top = kFar, bottom = -kFar;
  ownReach(E, top, bottom);
  if (top <= bottom) widen(Top, Bottom, DY + top, DY + bottom);
  if (E.Count() == 0) return true;
  // Children are hit only inside a box that clips them; elsewhere they
  // reach as far as their own boxes, from the content origin.
  float childY = DY + E.OuterRect.Top + E.TopDelta() + E.VDelta;
  if (E.FOverflowData) childY -= float(E.FOverflowData->VOffset);
  float ct = kFar, cb = -kFar;
  for (int i = 0; i < E.Count(); ++i)
    if (TElement* c = AsElement(E.GetNode(i)); c && !subtreeReach(*c, childY, ct, cb)) return false;
  if (overflowY(E) != eoVisible) widen(Top, Bottom, DY + E.OuterRect.Top, DY + E.OuterRect.Bottom);
  else if (ct <= cb) widen(Top, Bottom, ct, cb);
  return true;
}

void makeChildHitBands(TElement& E, TFlow& F) {
  std::vector<TFlow::TPaintBand>& bands = F.Bands().ChildHitBands;
  bands.clear();
  for (int first = 0; first < E.Count(); first += kChildBand) {
    TFlow::TPaintBand band{nullptr, kFar, -kFar, true};
    for (int i = first; i < std::min(E.Count(), first + kChildBand) && band.Cullable; ++i)
      if (TElement* c = AsElement(E.GetNode(i))) band.Cullable = subtreeReach(*c, 0, band.Top, band.Bottom);
    bands.push_back(band);
  }
}

// The bands of E's children, made when missing or stale; null for an
// element with few children or without a flow to keep them in.
const std::vector<TFlow::TPaintBand>* childHitBands(TElement& E) {
  TFlow* F = E.SelfFlow.get();
  if (!F || E.Count() < kChildBandedCount) return nullptr;
  const uint64_t tree = TreeChangeStamp(), style = StyleChangeStamp(), scroll = ScrollOffsetStamp();
  TFlow::TBands& bands = F->Bands();
  if (bands.ChildHitBands.empty() || bands.ChildHitBandsTreeStamp != tree || bands.ChildHitBandsStyleStamp != style ||
      bands.ChildHitBandsScrollStamp != scroll) {
    makeChildHitBands(E, *F);
    bands.ChildHitBandsTreeStamp = tree;
    bands.ChildHitBandsStyleStamp = style;
    bands.ChildHitBandsScrollStamp = scroll;
  }
  return &bands.ChildHitBands;
}

// The draw info of C, a child of E, from E's content origin: a text in an
// anonymous item of E's lies in that item's content box.
THtDrawInfo throughTextItem(const TElement& E, const TElement& C, const THtDrawInfo& Child) {
  auto* item = static_cast<TElement*>(C.Container);
  if (!C.IsText() || !item || item == &E || !item->FTextItem) return Child;
  THtDrawInfo di = Child;
  item->PrepareDrawInfo(di);
  item->LocalToDocument(di.CX, di.CY);
  return di;
}

// The walk of CollectElementsAtPoint once, for every level at the same
// time: each element that its own test finds, in the walk's order. With
// Bands, a band of children whose reach (a pixel to spare each side)
// misses the point is passed over whole.
void collectHits(TElement& E, float X, float Y, bool Outside, const THtDrawInfo& DI, bool Bands,
                 std::vector<TElement*>& Hits) {
  const TElementPosition pos = positionOf(E);
  if ((pos == epAbsolute || pos == epFixed || pos == epRunning) && E.Container) {
    const auto* c = static_cast<const TElement*>(E.Container);
    if (overflowX(*c) == eoVisible && overflowY(*c) == eoVisible) Outside = false;
  }
  THtDrawInfo di = DI;
  E.PrepareDrawInfo(di);
  const bool inside = insideClip(E, X - di.CX, Y - di.CY);
  if (E.Count() > 0) {
    TPointF p{X, Y};
    E.UntransformPoint(p);
    THtDrawInfo child = di;
    E.LocalToDocument(child.CX, child.CY);
    const std::vector<TFlow::TPaintBand>* bands = Bands ? childHitBands(E) : nullptr;
    const float py = p.Y - child.CY;
    for (int i = E.Count() - 1; i >= 0; --i) {
      if (bands) {
        const TFlow::TPaintBand& band = (*bands)[size_t(i / kChildBand)];
        if (band.Cullable && (py < band.Top - 1 || py > band.Bottom + 1)) {
          i -= i % kChildBand;
          continue;
        }
      }
      TElement* c = AsElement(E.GetNode(i));
      if (c && c->HasFlag(efVisible) && c->HasFlag(efDrawn))
        collectHits(*c, p.X, p.Y, Outside || !inside, throughTextItem(E, *c, child), Bands, Hits);
    }
  }
  THtDrawInfo own = DI;
  E.PrepareDrawInfo(own);
  if (E.InternalHitTest(X, Y, own.CX, own.CY, true, Outside)) Hits.push_back(&E);
}

}  // namespace

// --- Point tests --------------------------------------------------------------------------

bool BaseInternalHitTest(TElement& E, float X, float Y, float Left, float Top, bool SelfOnly, bool Outside) {
  if (isBeingResized(E)) return true;
  if (!isShown(E)) return false;
  // The box is painted through its own transform, so the point is taken
  // back through it before the box itself is tested, not only before the
  // children are.
  TPointF p{X, Y};
  E.UntransformPoint(p);
  const float dx = p.X - Left, dy = p.Y - Top;
  const bool hit = !Outside && hitOwnBox(E, dx, dy);
  if (hit || SelfOnly) return hit;
  // The margin box is measured from the flow origin the boxes are relative
  // to, so a point inside a clipping box counts as inside wherever the box
  // stands in its flow.
  const bool inside = insideClip(E, dx, dy);
  for (int i = 0; i < E.Count(); ++i) {
    TElement* c = AsElement(E.GetNode(i));
    if (!c || c->ClassRefOf() == &TTextElement::ClassType) continue;
    if (c->HitTest(p.X, p.Y, false, Outside || !inside)) return true;
  }
  return false;
}

bool BaseHitTest(TElement& E, float X, float Y, bool SelfOnly, bool Outside) {
  const TElementStyle* S = ElementStyleOf(&E);
  if (S && S->fDisplay == dsNone) return false;
  if (!isShown(E)) return false;
  const TPointF origin = PaintOrigin(E);
  return E.InternalHitTest(X, Y, origin.X, origin.Y, SelfOnly, Outside);
}

THitTestArea TElement::HitTestEx(int X, int Y) {
  const TElementStyle* S = ElementStyleOf(this);
  if ((S && S->fDisplay == dsNone) || !HasFlag(efDrawn)) return htOutside;
  if (isBeingResized(*this)) return htInside;
  const TPointF origin = PaintOrigin(*this);
  const float dx = float(X) - origin.X, dy = float(Y) - origin.Y;
  if (S && S->fDisplay == dsInline) {
    for (const TRectF& piece : AllRects())
      if (contains(piece, dx, dy)) return htInside;
    return htOutside;
  }
  const TRectF inner = InnerRect();
  if (contains(inner, dx, dy)) return htInside;
  if (!contains(OuterRect, dx, dy)) return htOutside;
  if (dy < inner.Top) return htBefore;
  if (dy >= inner.Bottom) return htAfter;
  return dx < inner.Left ? htBefore : htAfter;
}

bool TElement::RectInView(const TRectF& R) const { return ht::RectInView(*this, R); }

bool TElement::RectInView(const TRect& R) const { return RectInView(RectToRectF(R)); }

// --- Elements under a point by z level ------------------------------------------------------

void TElement::CollectElementsAtPoint(float X, float Y, int ZLevel, bool Outside, THtNodeList& List,
                                      const THtDrawInfo& DI) {
  const TElementPosition pos = positionOf(*this);
  if ((pos == epAbsolute || pos == epFixed || pos == epRunning) && Container) {
    const auto* c = static_cast<const TElement*>(Container);
    if (overflowX(*c) == eoVisible && overflowY(*c) == eoVisible) Outside = false;
  }
  THtDrawInfo di = DI;
  PrepareDrawInfo(di);
  const bool inside = insideClip(*this, X - di.CX, Y - di.CY);
  if (Count() > 0) {
    TPointF p{X, Y};
    UntransformPoint(p);
    THtDrawInfo child = di;
    LocalToDocument(child.CX, child.CY);
    for (int i = Count() - 1; i >= 0; --i) {
      TElement* c = AsElement(GetNode(i));
      if (c && c->HasFlag(efVisible) && c->HasFlag(efDrawn))
        c->CollectElementsAtPoint(p.X, p.Y, ZLevel, Outside || !inside, List, throughTextItem(*this, *c, child));
    }
  }
  THtDrawInfo own = DI;
  PrepareDrawInfo(own);
  if (zIndexOf(this) >= ZLevel && InternalHitTest(X, Y, own.CX, own.CY, true, Outside) && List.IndexOf(this) < 0)
    List.Add(this);
}

void CollectElementsAtPointOnce(TElement& Root, float X, float Y, const std::vector<int32_t>& Levels,
                                THtNodeList& List) {
  // While a box is dragged or sized it is drawn (or hit) away from its
  // place, where no band's reach knows of it.
  const THtDocument* doc = Root.Document;
  const bool bands = doc && !doc->Paged && !doc->SizingElement && !doc->DragElement;
  std::vector<TElement*> hits;
  collectHits(Root, X, Y, false, THtDrawInfo{}, bands, hits);
  // An element is listed in the pass of the highest level it reaches.
  std::vector<bool> listed(hits.size());
  std::vector<TElement*> order;
  for (auto level = Levels.rbegin(); level != Levels.rend(); ++level)
    for (size_t i = 0; i < hits.size(); ++i)
      if (!listed[i] && zIndexOf(hits[i]) >= *level) {
        listed[i] = true;
        order.push_back(hits[i]);
      }
  // An element below every level of the root (a negative z-index in a
  // nested stacking context) is still painted, and hit.
  for (size_t i = 0; i < hits.size(); ++i)
    if (!listed[i]) order.push_back(hits[i]);
  // Levels of different stacking contexts do not compare.
  OrderByPainting(order);
  for (TElement* e : order) List.Add(e);
}

void OrderByPainting(std::vector<TElement*>& Elements) {
  for (size_t i = 1; i < Elements.size(); ++i) {
    TElement* e = Elements[i];
    size_t j = i;
    while (j > 0 && paintOrder(e, Elements[j - 1]) == TPaintOrder::Above) {
      Elements[j] = Elements[j - 1];
      --j;
    }
    Elements[j] = e;
  }
}

// --- The run under a point --------------------------------------------------------------------

void TElement::GetLineBlockAt(float X, float Y, StringView ATag, StringView AStyleClass, THtLineBlock*& Res,
                              const THtDrawInfo& DI, bool Outside) {
  TPointF p{X, Y};
  UntransformPoint(p);
  THtDrawInfo di = DI;
  PrepareDrawInfo(di);
  const bool inside = insideClip(*this, X - di.CX, Y - di.CY);
  TFlow* flow = SelfFlow.get();
  const float fy = Y - di.CY - OuterRect.Top;
  if (flow && (HasFlag(efHasOutOfFlowElements) || DisplayOf(this) == dsTableRowGroup ||
               (fy >= flow->ContentRect.Top && fy <= flow->ContentRect.Bottom))) {
    THtDrawInfo content = di;
    LocalToDocument(content.CX, content.CY);
    const TElement* owner = nullptr;
    float ox = 0, oy = 0;
    // A band whose reach (a pixel to spare each side) misses the point is
    // passed over at its first run. While an element is dragged its boxes
    // stand off their place, where no band reaches.
    const TElement* dragged = Document ? Document->DragElement : nullptr;
    const std::vector<TFlow::TPaintBand>* bands =
        dragged && dragged->HasFlag(efDragMoved) ? nullptr : hitBands(*this, *flow);
    const float by = p.Y - content.CY;
    size_t index = 0;
    for (THtLineBlock* b = flow->FirstBlock; b; b = b->NextBlock(), ++index) {
      if (bands && index % kHitBandRuns == 0 && index / kHitBandRuns < bands->size()) {
        const TFlow::TPaintBand& band = (*bands)[index / kHitBandRuns];
        if (band.Cullable && (by < band.Top - 1 || by > band.Bottom + 1)) {
          b = band.Last;
          index += kHitBandRuns - 1;
          continue;
        }
      }
      if (!b->E) continue;
      if (isLineRun(*b)) {
        if (!b->E->Visible()) continue;
        TElement* o = runOwner(*b);
        if (o != owner) {
          owner = o;
          if (!o || o == this) {
            ox = content.CX;
            oy = content.CY;
          } else {
            THtDrawInfo od = content;
            o->PrepareDrawInfo(od);
            if (b->IsText()) o->LocalToDocument(od.CX, od.CY);
            ox = od.CX;
            oy = od.CY;
          }
        }
        const TRectF r{ox + b->Left, oy + b->Top, ox + b->X() + b->XSize(), oy + b->Y() + b->YSize()};
        if (Outside || !inside || !contains(r, p.X, p.Y)) continue;
        // The run's element, else the nearest ancestor (by its first run)
        // that passes the filter.
        THtLineBlock* found = nullptr;
        if (matches(*b->E, b->IsText(), ATag, AStyleClass)) {
          found = b;
        } else {
          for (TElement* a = b->E->Parent(); a && a != Document; a = a->Parent()) {
            THtLineBlock* r0 = a->FirstRun();
            if (!r0 || r0->E == Document) break;
            if (matches(*a, r0->IsText(), ATag, AStyleClass)) {
              found = r0;
              break;
            }
          }
        }
        if (!found) break;
        // A dragged element is looked through: the search goes on with the
        // runs after this one.
        if (found->E->HasFlag(efDragMoved)) continue;
        if (!Res || paintOrder(Res->E, found->E) != TPaintOrder::Above) Res = found;
        return;
      }
      if (b->Has(trfText) || b->Has(trfInlineStart) || b->Has(trfInlineEnd)) continue;
      if (positionOf(*b->E) == epRunning) continue;
      b->E->GetLineBlockAt(p.X, p.Y, ATag, AStyleClass, Res, content, Outside || !inside);
    }
  }
  // What was found stays unless this box is painted over it; in the
  // normal flow the first found stays.
  if (Res && paintOrder(this, Res->E) != TPaintOrder::Above) return;
  if (!Outside && contains(Moved(OuterRect, di.CX, di.CY), p.X, p.Y) && !Tag().empty() &&
      matches(*this, false, ATag, AStyleClass) && !HasFlag(efDragMoved))
    Res = FirstRun();
}

// --- The run nearest to a point -----------------------------------------------------------------

THtLineBlock* BaseGetNearestLineBlockAt(TElement& E, float X, float Y) {
  THtLineBlock* result = E.FirstRun();
  TFlow* flow = E.SelfFlow.get();
  if (!flow || !flow->FirstBlock || flow->LineCount() == 0) return result;
  const TPointF origin = PaintOrigin(E);
  const float lx = X - origin.X - E.OuterRect.Left - E.LeftDelta();
  const float ly = Y - origin.Y - E.OuterRect.Top - E.TopDelta();
  const bool oneColumn = E.ColumnCount() < 2;
  int chosen = 0;
  for (int l = flow->LineCount() - 1; l >= 0; --l) {
    const THtLineInfo& line = flow->FLines[size_t(l)];
    if ((ly >= line.Y && oneColumn) || (ly >= line.Y && ly <= line.Y + line.Height && lx >= float(line.LeftOffset))) {
      chosen = l;
      break;
    }
  }
  const THtLineInfo& line = flow->FLines[size_t(chosen)];
  THtLineBlock* run = nullptr;
  if (ly > line.Y + line.Height) {
    // Below the chosen line: the last visible run, stepped back along its
    // visual line while it lies right of the pointer.
    // A box placed out of the flow last holds no line of it: the last
    // line is that of the last run in the flow.
    THtLineBlock* last = flow->LastBlock;
    while (last && !last->InFlow() && last != flow->FirstBlock) last = last->PreviousBlock();
    if (last && !last->InFlow()) last = nullptr;
    run = last ? last->Last() : nullptr;
    while (run && run->Hidden()) run = run->Previous();
    for (THtLineBlock* prev = run ? run->PreviousVisible() : nullptr; prev && prev->SameLine(run) && run->Left > lx;
         prev = run->PreviousVisible())
      run = prev;
    return run ? run : result;
  }
  // On the chosen line: the run horizontally nearest to the pointer.
  float best = 0;
  for (THtLineBlock* b = line.FirstBox; b && b->Line == chosen; b = b->NextBlock()) {
    float d = 0;
    if (lx < b->Left) d = b->Left - lx;
    else if (lx > b->Left + b->LogicalWidth) d = lx - b->Left - b->LogicalWidth;
    if (!run || d < best) {
      run = b;
      best = d;
    }
    if (d == 0) break;
  }
  if (!run) return result;
  if (isLineRun(*run)) return run;
  if (run->E && run->E != &E && run->E->SelfFlow) return run->E->GetNearestLineBlockAt(X, Y);
  return run;
}

}  // namespace ht
