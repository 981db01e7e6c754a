// Layout in place: after the restyle of one block, that block alone is
// built and laid out again on its line of its container's flow, and the
// container's lines, widths and extents are left as they are. This holds
// only while what the container took from the block is what it was: the
// line (position, height, margins), the share of the min- and max-content
// widths, of the content width and of the content rectangle, the margin
// the next block collapses with, and the document's scroll extent. Each
// of these is checked against what the block left in its last layout; on
// any difference the block is marked again and the usual pass runs.
//
// When only the block's outer height changed, the later lines of its
// container move down by the difference instead, with their runs and
// boxes, and the container's height, content rectangle and the rectangle
// it adds to its own container follow; so on up to the document, whose
// size is settled again. Every sum taken again is first taken over what
// the last layout left and must give what it left; any box whose place
// depends on more than the line it stands on (floats, out-of-flow or
// relatively positioned boxes, text of positioned inlines, an extent
// not held by the root's children) sends the block to the usual pass.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "css/element_style.h"
#include "css/float_bands.h"
#include "css/styled_element_link.h"
#include "document/document.h"
#include "document/element.h"
#include "layout/flow.h"
#include "layout/layout_internal.h"
#include "layout/layout_style.h"
#include "layout/line_blocks.h"
#include "markup/node_list.h"

namespace ht {

namespace {

// Deep enough that no box of a chain this deep reaches the layout depth
// limit differently from a full pass.
constexpr int kInPlaceDepth = kMaxLayoutDepth / 2;

bool sameLine(const THtLineInfo& A, const THtLineInfo& B) {
  return A.Y == B.Y && A.Height == B.Height && A.Ascent == B.Ascent && A.TopMargin == B.TopMargin &&
         A.BottomMargin == B.BottomMargin && A.LeftOffset == B.LeftOffset && A.RightOffset == B.RightOffset &&
         A.Align == B.Align && A.FirstBox == B.FirstBox && A.IsBlock == B.IsBlock;
}

bool sameRect(const TRectF& A, const TRectF& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

bool plainBlock(const TElement* E) {
  if (!E || E->IsText() || E->ClassRefOf() != &TElement::ClassType || !E->Style()) return false;
  if (E->HasFlag(efVertical) || IsFloated(E)) return false;
  return E->Style()->Position() == epStatic;
}

// The margins of a subtree's boxes. Box building reads them as the last
// layout left them, so a block given back to the usual pass takes them
// back first.
struct TSavedMargins {
  TStyledHTMLNode* E;
  float M[4];
};

bool positioned(const TStyledHTMLNode* E) {
  const TElementPosition p = E->Style() ? E->Style()->Position() : epStatic;
  return p != epStatic && p != epRelative;
}

// Collects the margins of E's subtree; false when something in it is
// placed after the line passes (a positioned box) or may grow scroll bars.
bool saveSubtree(TElement* E, std::vector<TSavedMargins>& Saved) {
  std::vector<TElement*> stack{E};
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    if (e->IsText()) continue;
    if (e != E && positioned(e)) return false;
    if (const IElementStyleFacts* st = e->Style();
        st && (st->OverflowX() == eoScroll || st->OverflowX() == eoAuto || st->OverflowY() == eoScroll ||
               st->OverflowY() == eoAuto))
      return false;
    Saved.push_back({e, {e->MarginTop, e->MarginRight, e->MarginBottom, e->MarginLeft}});
    for (TStyledHTMLNode* pe : {e->Before, e->After})
      if (TElement* pse = AsElement(pe)) {
        if (positioned(pse)) return false;
        stack.push_back(pse);
      }
    const THtNodeList* l = e->ChildNodeList();
    for (int i = 0; l && i < l->Count(); ++i)
      if (TElement* c = AsElement(static_cast<THtNode*>(l->List()[i]))) stack.push_back(c);
  }
  return true;
}

// Whether E lies in Q's subtree; a box that reaches no document on the
// way up counts as inside.
bool inside(const TElement* E, const TElement* Q, const THtDocument* Doc) {
  for (const THtNode* n = E; n; n = n->Parent()) {
    if (n == Q) return true;
    if (n == Doc) return false;
  }
  return true;
}

// The contribution of a box to its container's content rectangle leaves
// the container's final rectangle alone when it lies within the box, as
// SettleContentRect places it.
bool withinContainer(const TElement& Q, const TElement& P) {
  if (!Q.MemosRead().Layout.ScrollContributed) return true;
  const TRectF& r = Q.MemosRead().Layout.ScrollRect;
  return std::trunc(r.Left) >= 0 && std::trunc(r.Top) >= 0 && std::ceil(r.Right) + P.LeftDelta() <= P.CalcWidth() &&
         r.Bottom + P.TopDelta() + P.VDelta <= P.CalcHeight();
}

// A share in a maximum leaves it alone when the old share was below it (or
// the same as the new) and the new one does not pass it.
template <typename T>
bool shareStays(T Old, T New, T Max) {
  return (Old < Max || Old == New) && New <= Max;
}


bool sameOuterLine(const THtLineInfo& A, const THtLineInfo& B) {
  return A.Y == B.Y && A.TopMargin == B.TopMargin && A.BottomMargin == B.BottomMargin &&
         A.LeftOffset == B.LeftOffset && A.RightOffset == B.RightOffset && A.Align == B.Align &&
         A.FirstBox == B.FirstBox && A.IsBlock == B.IsBlock;
}

TRectF moved(const TRectF& R, float Dy) { return TRectF(R.Left, R.Top + Dy, R.Right, R.Bottom + Dy); }

// A box on a line that moves keeps its layout and moves with it.
bool movesWithLine(const TElement* E) {
  if (!E->Style() || E->Style()->Position() != epStatic) return false;
  return !E->HasFlag(efHasOutOfFlowElements);
}

// What a flow's line pass leaves for its content rectangle (before the
// owner's edges) and its height, when box B's line L reads LineL and B
// adds BRect (when it adds any), and every later line is Shift lower.
// Through is the last block's bottom margin that collapsed into the
// owner's. False for content whose part in either depends on more than
// its line (out of flow, positioned inline text, a block among text).
bool sumFlow(const TFlow& F, int L, const THtLineInfo& LineL, const TElement* B, bool BAdds, const TRectF& BRect,
             float Shift, float Through, bool CheckMoving, TRectF& Raw, float& Height) {
  const int last = F.Line;
  Raw = TRectF(400000, 400000, -400000, -400000);
  Raw.Left = std::min(Raw.Left, float(F.TextIndent));
  auto add = [&Raw](const TRectF& R) {
    if (R.Left < Raw.Left) Raw.Left = std::trunc(R.Left);
    if (R.Top < Raw.Top) Raw.Top = std::trunc(R.Top);
    if (R.Right > Raw.Right) Raw.Right = std::ceil(R.Right);
    if (R.Bottom > Raw.Bottom) Raw.Bottom = R.Bottom;
  };
  float bottom = 0;
  int counted = -1;
  for (const THtLineBlock* r = F.FirstBlock; r; r = r->NextBlock()) {
    if (!r->Hidden()) {
      const int i = r->Line;
      if (r->Has(trfOutofFlow) || i < 0 || i > last || !r->E) return false;
      const bool isBlockLine = F.FLines[size_t(i)].IsBlock;
      const float dy = i > L ? Shift : 0.0f;
      TElement* e = r->E;
      bool counts = false;
      if (isBlockLine) {
        if (r->Has(trfBlock)) {
          if (r != F.FLines[size_t(i)].FirstBox) return false;
          counts = true;
          if (e == B) {
            if (BAdds) add(BRect);
          } else if (e->HasFlag(efVisible) && e->MemosRead().Layout.ScrollContributed) {
            add(moved(e->MemosRead().Layout.ScrollRect, dy));
          }
          if (CheckMoving && i > L && dy != 0 && !movesWithLine(e)) return false;
        } else if (!r->Has(trfInlineStart) && !r->Has(trfInlineEnd) && !(r->IsText() && r->Has(trfBlank))) {
          return false;
        }
      } else {
        if (r->Has(trfBlock)) return false;
        const TElement* inl = e->IsText() ? e->Parent() : e;
        if (inl && inl->Style() && inl->Style()->Position() != epStatic) return false;
        if (!r->IsText() && !r->Has(trfInlineStart) && !r->Has(trfInlineEnd)) {
          const TDisplayStyle d = DisplayOf(e);
          if (d != dsInline && d != dsInlineBlock) return false;
          if (CheckMoving && i > L && dy != 0 && !movesWithLine(e)) return false;
        }
        if (r->IsText() || !IsFloated(e)) add(moved(r->R(), dy));
        if ((!r->Has(trfBlank) && !r->Has(trfInlineEnd)) || r->IsLineBreak()) counts = true;
      }
      if (counts && i != counted) {
        counted = i;
        THtLineInfo l = i == L ? LineL : F.FLines[size_t(i)];
        l.Y += dy;
        if (i == last) l.Height += Through;
        bottom = std::max(bottom, l.Y + l.Height + l.BottomMargin);
      }
    }
    if (r == F.LastBlock) break;
  }
  Height = bottom - Through;
  return true;
}

// The rectangle a static, untransformed, visible block adds to its
// container's content rectangle, with content rectangle C (as placement
// works it out, by way of document pixels).
TRectF addedRect(const TElement& P, const TRectF& C) {
  TRectF R = P.BorderRect();
  const float ox = P.OuterRect.Left, oy = P.OuterRect.Top;
  R.Left = std::min(R.Left, C.Left + ox);
  R.Top = std::min(R.Top, C.Top + oy);
  R.Right = std::max(R.Right, C.Right + ox);
  R.Bottom = std::max(R.Bottom, C.Bottom + oy);
  const float rl = P.RealLeft(), rt = P.RealTop();
  R = TRectF(R.Left + rl, R.Top + rt, R.Right + rl, R.Bottom + rt);
  return TRectF(R.Left - rl, R.Top - rt, R.Right - rl, R.Bottom - rt);
}

// A container the shift passes through: a static visible block whose
// content shows whole (no scrolling, clipping or transform).
bool plainContainer(const TElement* P) {
  if (!plainBlock(P) || P->IsReplacedElement() || !P->SelfFlow || !P->HasFlag(efVisible)) return false;
  const TDisplayStyle d = DisplayOf(P);
  if (d != dsBlock && d != dsListItem) return false;
  const IElementStyleFacts* st = P->Style();
  if (st->OverflowX() != eoVisible || st->OverflowY() != eoVisible || st->HasTransform()) return false;
  if (const TBlockFloats* f = P->FloatMapIfAny(); f && f->HasBands()) return false;
  const TBaseElementStyle* ps = st->AsElementStyleFacts() ? &st->AsElementStyleFacts()->Style() : nullptr;
  return ps && ps->ColumnCount() <= 1;
}

}  // namespace

bool THtDocument::LayoutInPlace() {
  if (FRelayoutRoots != 1 || !FRelayoutRoot || FLaidOutChildLists != ChildListChangeStamp() ||
      !ScrollRepaintList.empty() || Paged)
    return false;
  TElement* q = FRelayoutRoot;
  if (!plainBlock(q) || q->Document != this || DisplayOf(q) != dsBlock || q->IsReplacedElement() ||
      !q->MemosRead().Layout.Valid)
    return false;
  auto* p = dynamic_cast<TElement*>(q->Container);
  if (!p || p == q || p == this || q->Parent() != p || !plainBlock(p) || p->IsReplacedElement()) return false;
  const TDisplayStyle pd = DisplayOf(p);
  TFlow* flow = p->SelfFlow.get();
  if ((pd != dsBlock && pd != dsListItem) || !flow || p->HasFlag(efDestroying)) return false;
  if (const TBlockFloats* f = p->FloatMapIfAny(); f && f->HasBands()) return false;
  if (const TBaseElementStyle* ps = p->Style() && p->Style()->AsElementStyleFacts()
                                        ? &p->Style()->AsElementStyleFacts()->Style()
                                        : nullptr;
      !ps || ps->ColumnCount() > 1)
    return false;
  THtLineBlock* run = q->LineBlocks.Count() > 0 ? q->LineBlocks.Get(0) : nullptr;
  if (!run || !run->Has(trfBlock) || run->Has(trfOutofFlow) || run->Hidden()) return false;
  const int line = run->Line, last = flow->Line;
  if (line < 0 || line > last || last >= flow->LineCount()) return false;
  const THtLineInfo oldLine = flow->FLines[size_t(line)];
  if (!oldLine.IsBlock || oldLine.FirstBox != run) return false;
  if (THtLineBlock* n = run->NextBlock(); n ? n->Line != line + 1 : line != last) return false;
  // The next block's collapsed margin as the last pass left it.
  auto lineStart = [&](int l) {
    if (l == 0) return float(flow->StartY);
    const THtLineInfo& b = flow->FLines[size_t(l - 1)];
    return b.Y + b.Height + b.BottomMargin;
  };
  TElement* next = nullptr;
  if (line < last && flow->FLines[size_t(line + 1)].IsBlock) {
    THtLineBlock* nr = flow->FLines[size_t(line + 1)].FirstBox;
    next = nr ? dynamic_cast<TElement*>(nr->E) : nullptr;
    if (!next || !next->MemosRead().Layout.Valid || nr->Has(trfOutofFlow)) return false;
    const TBaseElementStyle* ns = next->Style() && next->Style()->AsElementStyleFacts()
                                      ? &next->Style()->AsElementStyleFacts()->Style()
                                      : nullptr;
    if (!ns || ns->Clear != 0) return false;
  }
  // The document's extents: the box that set each must lie outside.
  // (Lengthwise only while the block keeps its height: when it moves what
  // follows, the extent is taken again.)
  if (FWidestAt > ContentWidth) return false;
  if (FWidestAt == ContentWidth && FWidestBox && inside(FWidestBox, q, this)) return false;
  const bool extentStays = FLowestAt <= FRawContentHeight &&
                           !(FLowestAt == FRawContentHeight && FLowestBox && inside(FLowestBox, q, this));
  // Passes over the flows on the way up lay out again what they never
  // keep; a box laid out in place leaves those flows alone.
  for (TStyledHTMLNode* c = p; c; c = c->Container) {
    if (const TElement* ce = AsElement(c); ce && ce->SelfFlow && ce->SelfFlow->HoldsUnkeptBoxes) return false;
    if (c->Container == c) break;
  }
  int parents = 0, containers = 0;
  for (THtNode* n = q->Parent(); n; n = n->Parent())
    if (++parents > kInPlaceDepth) return false;
  for (TStyledHTMLNode* c = q->Container; c; c = c->Container) {
    if (++containers > kInPlaceDepth) return false;
    if (c->Container == c) break;
  }
  std::vector<TSavedMargins> saved;
  if (!saveSubtree(q, saved)) return false;

  // What the block left last time, and what the line pass may touch.
  const TElement::TLayoutMemo oldMemo = q->MemosRead().Layout;
  const TRectF oldRect = q->OuterRect;
  const float oldMargins[4] = {q->MarginTop, q->MarginRight, q->MarginBottom, q->MarginLeft};
  const TRectF pRect = p->OuterRect;
  const float pMargins[4] = {p->MarginTop, p->MarginRight, p->MarginBottom, p->MarginLeft};
  const float fCurX = flow->FCurX, fCurY = flow->FCurY, fHeight = flow->FHeight;
  const int fContentWidth = flow->ContentWidth;
  const TRectF fContentRect = flow->ContentRect;
  const float docWidth = ContentWidth, docHeight = ContentHeight;
  const float nextY = next ? flow->FLines[size_t(line + 1)].Y : 0.0f;
  const float oldThrough = std::max(0.0f, flow->LastMarginThrough());
  const float oldBorderHeight = q->BorderRect().Bottom - q->BorderRect().Top;

  bool ok = false, shift = false;
  float delta = 0;
  {
    struct TRestore {
      TFlow& F;
      int Line;
      ~TRestore() { F.Line = Line; }
    } restoreLine{*flow, last};
    ++FLayoutPassNumber;
    NoteTreeChange();
    FIncrementalFailed = false;
    LayoutDepth() = parents;
    q->CalcBoxes(nullptr);
    float newMin = 0, newMax = 0;
    TFlow::BlockWidths(run, newMin, newMax);
    LayoutDepth() = parents;
    q->BeforeCalcLayout();
    const bool marginsStay = std::equal(std::begin(oldMemo.StyleMargins), std::end(oldMemo.StyleMargins),
                                        std::begin(q->MemosRead().Layout.StyleMargins));
    // A first block's top margin may grow its container's: left to a full pass.
    if (marginsStay && !FIncrementalFailed && (line > 0 || q->MarginTop <= 0) &&
        shareStays(oldMemo.FlowMin, newMin, flow->MinWidth) &&
        shareStays(oldMemo.FlowMax, newMax, flow->MaxContentWidth)) {
      const bool within = withinContainer(*q, *p);
      // The line as line breaking opens it.
      flow->Line = line;
      flow->FCurY = lineStart(line);
      THtLineInfo& l = flow->FLines[size_t(line)];
      const THAlign openAlign = line > 0 ? flow->FLines[size_t(line - 1)].Align : THtLineInfo{}.Align;
      l = THtLineInfo{};
      l.Y = flow->FCurY;
      l.Align = openAlign;
      ContentHeight = FRawContentHeight;
      THtLineSize size;
      const float lineSpace = std::max(0.0f, std::round(std::isfinite(p->InnerWidth) ? p->InnerWidth : 0.0f));
      LayoutDepth() = containers - 1;
      flow->CalcCurrentLine(run, run, size, lineSpace, 0, true, false);
      LayoutDepth() = 0;
      THtLineInfo& nl = flow->FLines[size_t(line)];
      const bool marginsSame = q->MarginTop == oldMargins[0] && q->MarginRight == oldMargins[1] &&
                               q->MarginBottom == oldMargins[2] && q->MarginLeft == oldMargins[3];
      if (marginsSame && line == last) {
        if (const float c = flow->LastMarginThrough(); c > 0) nl.Height -= c;
      }
      // What stays whether or not the block's height does.
      const bool placeStays =
          marginsSame && !FIncrementalFailed && sameOuterLine(nl, oldLine) && q->OuterRect.Left == oldRect.Left &&
          q->OuterRect.Top == oldRect.Top &&
          shareStays(oldMemo.FlowContentWidth, q->MemosRead().Layout.FlowContentWidth, fContentWidth) &&
          flow->ContentWidth == fContentWidth && sameRect(p->OuterRect, pRect) && p->MarginTop == pMargins[0] &&
          p->MarginRight == pMargins[1] && p->MarginBottom == pMargins[2] && p->MarginLeft == pMargins[3] &&
          ContentWidth == docWidth && ScrollRepaintList.empty();
      ok = placeStays && within && extentStays && sameLine(nl, oldLine) &&
           q->CalcHeight() == oldRect.Bottom - oldRect.Top && withinContainer(*q, *p) &&
           ContentHeight == FRawContentHeight;
      // Otherwise the later lines may move by what the line's height
      // changed, while the block keeps some height (an empty block lets
      // margins collapse through it) and its margin collapsing into the
      // container's stays.
      const float newBorderHeight = q->BorderRect().Bottom - q->BorderRect().Top;
      flow->Line = last;
      shift = !ok && placeStays && oldBorderHeight > 0 && newBorderHeight > 0 &&
              std::max(0.0f, flow->LastMarginThrough()) == oldThrough;
      delta = nl.Height - oldLine.Height;
      if ((ok || shift) && next) {
        // The next block collapsed its top margin, as it took it from its
        // style, with this one's bottom margin.
        flow->Line = last;
        const float saved = next->MarginTop;
        next->MarginTop = next->MemosRead().Layout.StyleMargins[0];
        float y = lineStart(line + 1);
        if (next->MarginTop > 0 || IsEmptyCollapsible(q))
          y -= float(next->CollapseTopMargin(flow, int(std::lround(next->MarginTop))));
        next->MarginTop = saved;
        ok = ok && y == nextY;
        shift = shift && y == nextY + delta;
      }
      if (ok || shift) flow->FLines[size_t(line)].Width = nl.Width;
    }
    LayoutDepth() = 0;
  }
  flow->FCurX = fCurX;
  flow->FCurY = fCurY;
  flow->FHeight = fHeight;
  flow->ContentWidth = fContentWidth;
  flow->ContentRect = fContentRect;
  ContentWidth = docWidth;
  ContentHeight = docHeight;
  if (!ok && shift) ok = MoveLaterBoxes(q, line, oldLine, oldMemo.ScrollContributed, oldMemo.ScrollRect, delta);
  if (!ok) {
    // The usual pass lays the block out again with its container.
    flow->FLines[size_t(line)] = oldLine;
    for (const TSavedMargins& m : saved) {
      m.E->MarginTop = m.M[0];
      m.E->MarginRight = m.M[1];
      m.E->MarginBottom = m.M[2];
      m.E->MarginLeft = m.M[3];
    }
    q->OuterRect = oldRect;
    q->SetFlag(efNeedRecalc, true, false, true);
    FIncrementalFailed = false;
    return false;
  }
  for (TStyledHTMLNode* a = q->StyledParent(); a; a = a->StyledParent()) {
    if (TElement* e = AsElement(a)) e->ClearLayoutMark();
    else a->ExcludeFlag(efNeedRecalc);
  }
  q->ForgetReachAround();
  return true;
}

bool THtDocument::MoveLaterBoxes(TElement* Q, int Line, const THtLineInfo& OldLine, bool OldAdds,
                                 const TRectF& OldRect, float Delta) {
  if (FExtentUncovered || !SelfFlow) return false;
  // One container on the way up: B's line L of P's flow F gets NewLine,
  // the lines after it move by Shift, and P takes the heights, content
  // rectangle and added rectangle worked out here.
  struct TLevel {
    TElement *B = nullptr, *P = nullptr;
    TFlow* F = nullptr;
    int L = 0;
    THtLineInfo NewLine;
    float Shift = 0;
    float FHeight = 0, Content = 0, Inner = 0;
    TRectF ContentRect, Added;
  };
  // The new lowest content of each box listed as reaching below its
  // content rectangle.
  std::vector<float> uncovered(FUncoveredBoxes.size());
  auto listed = [this](const TElement* E) {
    return std::find_if(FUncoveredBoxes.begin(), FUncoveredBoxes.end(),
                        [E](const TUncoveredExtent& u) { return u.Box == E; });
  };
  std::vector<TLevel> levels;
  TElement* b = Q;
  auto* p = static_cast<TElement*>(Q->Container);
  int l = Line;
  THtLineInfo oldLine = OldLine, newLine = p->SelfFlow->FLines[size_t(Line)];
  bool oldAdds = OldAdds, newAdds = Q->HasFlag(efVisible) && Q->MemosRead().Layout.ScrollContributed;
  TRectF oldAdded = OldRect, newAdded = Q->MemosRead().Layout.ScrollRect;
  float shift = Delta, newExtent = 0;
  TElement* lowest = nullptr;
  for (;;) {
    if (levels.size() > size_t(kInPlaceDepth)) return false;
    TFlow* f = p->SelfFlow.get();
    const bool root = p == this;
    if (!f || (!root && !plainContainer(p))) return false;
    const float through = std::max(0.0f, f->LastMarginThrough());
    TRectF oldRaw, newRaw;
    float oldHeight = 0, newHeight = 0;
    if (!sumFlow(*f, l, oldLine, b, oldAdds, oldAdded, 0, through, false, oldRaw, oldHeight) ||
        oldHeight != f->FHeight ||
        !sumFlow(*f, l, newLine, b, newAdds, newAdded, shift, through, true, newRaw, newHeight))
      return false;
    TLevel v{};
    v.B = b;
    v.P = p;
    v.F = f;
    v.L = l;
    v.NewLine = newLine;
    v.Shift = shift;
    v.FHeight = newHeight;
    if (root) {
      const float w = FRootRectBeforeSize.Right - FRootRectBeforeSize.Left;
      const float h = FRootRectBeforeSize.Bottom - FRootRectBeforeSize.Top;
      if (!sameRect(SettleContentRect(oldRaw, *this, w, h), f->ContentRect)) return false;
      v.ContentRect = SettleContentRect(newRaw, *this, w, h);
      if (v.ContentRect.Left != f->ContentRect.Left || v.ContentRect.Right != f->ContentRect.Right) return false;
      levels.push_back(v);
      // The scroll extent: the lowest of the root's children, the flow
      // and the listed boxes' content, every other box lying within one
      // of those children. A listed box off the way up moves with the
      // box it lies in, on a line before or after the one that changed.
      float oldExtent = std::max(0.0f, oldHeight);
      newExtent = std::max(0.0f, newHeight);
      TElement* uncoveredLowest = nullptr;
      float uncoveredAt = 0;
      if (listed(this) != FUncoveredBoxes.end()) return false;
      for (size_t k = 0; k < FUncoveredBoxes.size(); ++k) {
        const TUncoveredExtent& u = FUncoveredBoxes[k];
        if (std::none_of(levels.begin(), levels.end(), [&u](const TLevel& lv) { return lv.P == u.Box; })) {
          bool found = false;
          for (const TStyledHTMLNode* child = u.Box; child && !found;) {
            const TStyledHTMLNode* c = child->Container;
            if (child == Q || !c || c == child) return false;
            for (const TLevel& lv : levels) {
              if (lv.P != c) continue;
              const TElement* ce = AsElement(const_cast<TStyledHTMLNode*>(child));
              const THtLineBlock* run = ce && ce->LineBlocks.Count() > 0 ? ce->LineBlocks.Get(0) : nullptr;
              if (!run || child == lv.B) return false;
              uncovered[k] = u.Bottom + (run->Line > lv.L ? lv.Shift : 0.0f);
              found = true;
              break;
            }
            child = c;
          }
        }
        oldExtent = std::max(oldExtent, u.Bottom);
        if (!uncoveredLowest || uncovered[k] > uncoveredAt) uncoveredLowest = u.Box, uncoveredAt = uncovered[k];
      }
      if (uncoveredLowest) newExtent = std::max(newExtent, uncoveredAt);
      float lowestAt = 0;
      for (int i = 0; i <= f->Line; ++i) {
        const THtLineInfo& li = f->FLines[size_t(i)];
        TElement* e = li.IsBlock && li.FirstBox ? li.FirstBox->E : nullptr;
        if (!e || !e->HasFlag(efVisible) || !(e == b ? newAdds : e->MemosRead().Layout.ScrollContributed)) continue;
        const float rt = e->RealTop(), dy = i > l ? shift : 0.0f;
        const float before = (e == b ? oldAdded.Bottom : e->MemosRead().Layout.ScrollRect.Bottom) + rt - TopDelta();
        const float after = (e == b ? newAdded.Bottom : e->MemosRead().Layout.ScrollRect.Bottom + dy) + rt - TopDelta();
        oldExtent = std::max(oldExtent, before);
        if (after > newExtent) newExtent = after, lowest = e, lowestAt = after;
      }
      if (oldExtent != FRawContentHeight) return false;
      // Below every root child, the box whose content reaches lowest sets it.
      if (uncoveredLowest && uncoveredAt == newExtent) lowest = uncoveredLowest, lowestAt = newExtent;
      if (lowest && lowestAt != newExtent) lowest = nullptr;
      break;
    }
    const float w = p->CalcWidth(), oldOuter = p->CalcHeight();
    const float edges = p->InnerDeltaY() + p->OuterDeltaY();
    if (!sameRect(SettleContentRect(oldRaw, *p, w, oldOuter), f->ContentRect)) return false;
    // The heights as the content layout settles them; the body fills its
    // parent's height as that parent had it.
    const bool definite =
        (p->SizeFlags & (sfHeightFixed | sfHeightDefinite)) || p->GetUserHeight() != 0 || !p->Container;
    bool badHeight = false;
    auto innerFor = [&](float Content) {
      float h = p->InnerHeight;
      if (!definite) {
        h = Content;
        if (BodyElement == p && p->StyledParent()) {
          float sh = 0;
          bool percent = false;
          if (SetHeightOf(p, sh, &percent) && percent) badHeight = true;
          h = std::max(h, p->StyledParent()->InnerHeight - edges);
        }
      }
      h = std::max(std::min(h, p->MaxHeight()), p->MinHeight());
      return std::max(0.0f, std::isfinite(h) ? h : 0.0f);
    };
    const float oldContent = std::max(0.0f, oldHeight);
    v.Content = std::max(0.0f, newHeight);
    v.Inner = innerFor(v.Content);
    if (badHeight || p->ContentHeight != oldContent || innerFor(oldContent) != p->InnerHeight ||
        oldOuter != p->InnerHeight + edges || p->InnerHeight <= 0 || v.Inner <= 0)
      return false;
    const float newOuter = v.Inner + edges;
    v.ContentRect = SettleContentRect(newRaw, *p, w, newOuter);
    if (auto u = listed(p); u != FUncoveredBoxes.end()) {
      const float top = p->RealTop() + p->OuterRect.Top + p->TopDelta() + p->VDelta - TopDelta();
      if (top + oldRaw.Bottom != u->Bottom) return false;
      uncovered[size_t(u - FUncoveredBoxes.begin())] = top + newRaw.Bottom;
    } else if (newRaw.Bottom + p->TopDelta() > v.ContentRect.Bottom) {
      return false;
    }
    if (v.ContentRect.Left != f->ContentRect.Left || v.ContentRect.Right != f->ContentRect.Right) return false;
    // What the container adds to its own container, now and then.
    const TRectF pAdded = addedRect(*p, f->ContentRect);
    if (!p->MemosRead().Layout.ScrollContributed || !sameRect(pAdded, p->MemosRead().Layout.ScrollRect)) return false;
    const float savedBottom = p->OuterRect.Bottom;
    p->OuterRect.Bottom = p->OuterRect.Top + newOuter;
    v.Added = addedRect(*p, v.ContentRect);
    p->OuterRect.Bottom = savedBottom;
    if (v.Added.Left != pAdded.Left || v.Added.Right != pAdded.Right) return false;
    levels.push_back(v);
    const float pShift = newOuter - oldOuter;
    if (pShift == 0 && sameRect(v.Added, pAdded) && FUncoveredBoxes.empty()) break;
    // The container's own line in its container's flow.
    THtLineBlock* prun = p->LineBlocks.Count() > 0 ? p->LineBlocks.Get(0) : nullptr;
    auto* pp = dynamic_cast<TElement*>(p->Container);
    if (!prun || !prun->Has(trfBlock) || prun->Has(trfOutofFlow) || prun->Hidden() || !pp || pp == p ||
        p->Parent() != pp || !pp->SelfFlow)
      return false;
    TFlow* pf = pp->SelfFlow.get();
    const int pl = prun->Line, plast = pf->Line;
    if (pl < 0 || pl > plast || plast >= pf->LineCount()) return false;
    const THtLineInfo& pline = pf->FLines[size_t(pl)];
    if (!pline.IsBlock || pline.FirstBox != prun) return false;
    // A block's line is its margin box, less the margin that collapsed
    // through the container's end.
    const TRectF br = p->BorderRect();
    float expected = br.Bottom - br.Top + std::max(0.0f, p->MarginTop) + std::max(0.0f, p->MarginBottom);
    if (pl == plast) expected -= std::max(0.0f, pf->LastMarginThrough());
    if (pline.Height != expected || pline.Ascent != 0 || pline.TopMargin != 0 || pline.BottomMargin != 0)
      return false;
    oldLine = pline;
    newLine = pline;
    newLine.Height += pShift;
    b = p;
    oldAdds = newAdds = true;
    oldAdded = pAdded;
    newAdded = v.Added;
    shift = pShift;
    l = pl;
    p = pp;
  }

  // Nothing was found against it: every level takes its new state.
  for (size_t k = 0; k < levels.size(); ++k) {
    TLevel& v = levels[k];
    TFlow& f = *v.F;
    if (k > 0) {
      f.FLines[size_t(v.L)] = v.NewLine;
      if (THtLineBlock* run = v.B->LineBlocks.Get(0)) {
        run->SetYSize(v.B->CalcHeight());
        run->Ascent = run->LogicalHeight;
        v.B->Memos().Layout.RunHeight = run->LogicalHeight;
        v.B->Memos().Layout.Ascent = run->Ascent;
      }
    }
    if (v.Shift != 0) {
      for (int i = v.L + 1; i <= f.Line; ++i) f.FLines[size_t(i)].Y += v.Shift;
      // Every run after the block's (a block's line may start with the
      // edges of inlines around it), and the boxes of those that are boxes.
      THtLineBlock* first = v.B->LineBlocks.Get(0);
      for (THtLineBlock* r = first; r && r != f.LastBlock; ) {
        r = r->NextBlock();
        if (!r || r->Line <= v.L) continue;
        r->Top += v.Shift;
        if (!r->IsText() && !r->Has(trfInlineStart) && !r->Has(trfInlineEnd) && r->E) {
          r->E->OffsetRects(0, v.Shift);
          if (r->Has(trfBlock)) r->E->Memos().Layout.ScrollRect = moved(r->E->MemosRead().Layout.ScrollRect, v.Shift);
        }
      }
      if (v.L < f.Line) f.FCurY += v.Shift;
    }
    f.FHeight = v.FHeight;
    f.ContentRect = v.ContentRect;
    f.PaintBands.clear();
    f.HitBands.clear();
    f.ChildHitBands.clear();
    if (v.P == this) {
      ContentHeight = newExtent;
      FLowestBox = lowest;
      FLowestAt = lowest ? newExtent : 0.0f;
      for (size_t u = 0; u < uncovered.size(); ++u) FUncoveredBoxes[u].Bottom = uncovered[u];
      SettleDocumentSize();
      break;
    }
    TElement& p = *v.P;
    p.ContentHeight = v.Content;
    p.InnerHeight = v.Inner;
    p.OuterRect.Bottom = p.OuterRect.Top + v.Inner + p.InnerDeltaY() + p.OuterDeltaY();
    p.CalcRects();
    p.Memos().Layout.Height = p.CalcHeight();
    p.Memos().Layout.InnerHeight = p.InnerHeight;
    p.Memos().Layout.ContentHeight = p.ContentHeight;
    p.Memos().Layout.ScrollRect = v.Added;
  }
  return true;
}

}  // namespace ht
