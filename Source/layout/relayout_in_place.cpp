// Layout in place: after the restyle of one block, that block alone is
// built and laid out again on its line of its container's flow, and the
// container's lines, widths and extents are left as they are. This holds
// only while what the container took from the block is what it was: the
// line (position, height, margins), the share of the min- and max-content
// widths, of the content width and of the content rectangle, the margin
// the next block collapses with, and the document's scroll extent. Each
// of these is checked against what the block left in its last layout; on
// any difference the block is marked again and the usual pass runs.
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
// the container's final rectangle alone when it lies within the box.
bool withinContainer(const TElement& Q, const TElement& P) {
  if (!Q.FLayoutMemo.ScrollContributed) return true;
  const TRectF& r = Q.FLayoutMemo.ScrollRect;
  return std::trunc(r.Left) >= 0 && std::trunc(r.Top) >= 0 && std::ceil(r.Right) + P.RightDelta() <= P.CalcWidth() &&
         r.Bottom + P.BottomDelta() <= P.CalcHeight();
}

// A share in a maximum leaves it alone when the old share was below it (or
// the same as the new) and the new one does not pass it.
template <typename T>
bool shareStays(T Old, T New, T Max) {
  return (Old < Max || Old == New) && New <= Max;
}

}  // namespace

bool THtDocument::LayoutInPlace() {
  if (FRelayoutRoots != 1 || !FRelayoutRoot || FLaidOutChildLists != ChildListChangeStamp() ||
      !ScrollRepaintList.empty() || Paged)
    return false;
  TElement* q = FRelayoutRoot;
  if (!plainBlock(q) || q->Document != this || DisplayOf(q) != dsBlock || q->IsReplacedElement() ||
      !q->FLayoutMemo.Valid)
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
    if (!next || !next->FLayoutMemo.Valid || nr->Has(trfOutofFlow)) return false;
    const TBaseElementStyle* ns = next->Style() && next->Style()->AsElementStyleFacts()
                                      ? &next->Style()->AsElementStyleFacts()->Style()
                                      : nullptr;
    if (!ns || ns->Clear != 0) return false;
  }
  // The document's extents: the box that set each must lie outside.
  if (FWidestAt > ContentWidth || FLowestAt > FRawContentHeight) return false;
  if (FWidestAt == ContentWidth && FWidestBox && inside(FWidestBox, q, this)) return false;
  if (FLowestAt == FRawContentHeight && FLowestBox && inside(FLowestBox, q, this)) return false;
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
  const TElement::TLayoutMemo oldMemo = q->FLayoutMemo;
  const TRectF oldRect = q->OuterRect;
  const float oldMargins[4] = {q->MarginTop, q->MarginRight, q->MarginBottom, q->MarginLeft};
  const TRectF pRect = p->OuterRect;
  const float pMargins[4] = {p->MarginTop, p->MarginRight, p->MarginBottom, p->MarginLeft};
  const float fCurX = flow->FCurX, fCurY = flow->FCurY, fHeight = flow->FHeight;
  const int fContentWidth = flow->ContentWidth;
  const TRectF fContentRect = flow->ContentRect;
  const float docWidth = ContentWidth, docHeight = ContentHeight;
  const float nextY = next ? flow->FLines[size_t(line + 1)].Y : 0.0f;

  bool ok = false;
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
                                        std::begin(q->FLayoutMemo.StyleMargins));
    // A first block's top margin may grow its container's: left to a full pass.
    if (marginsStay && !FIncrementalFailed && (line > 0 || q->MarginTop <= 0) &&
        shareStays(oldMemo.FlowMin, newMin, flow->MinWidth) &&
        shareStays(oldMemo.FlowMax, newMax, flow->MaxContentWidth) && withinContainer(*q, *p)) {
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
      ok = marginsSame && !FIncrementalFailed && sameLine(nl, oldLine) && q->OuterRect.Left == oldRect.Left &&
           q->OuterRect.Top == oldRect.Top && q->CalcHeight() == oldRect.Bottom - oldRect.Top &&
           shareStays(oldMemo.FlowContentWidth, q->FLayoutMemo.FlowContentWidth, fContentWidth) &&
           flow->ContentWidth == fContentWidth && withinContainer(*q, *p) && sameRect(p->OuterRect, pRect) &&
           p->MarginTop == pMargins[0] && p->MarginRight == pMargins[1] && p->MarginBottom == pMargins[2] &&
           p->MarginLeft == pMargins[3] && ContentWidth == docWidth && ContentHeight == FRawContentHeight &&
           ScrollRepaintList.empty();
      if (ok && next) {
        // The next block collapsed its top margin, as it took it from its
        // style, with this one's bottom margin.
        flow->Line = last;
        const float saved = next->MarginTop;
        next->MarginTop = next->FLayoutMemo.StyleMargins[0];
        float y = lineStart(line + 1);
        if (next->MarginTop > 0 || IsEmptyCollapsible(q))
          y -= float(next->CollapseTopMargin(flow, int(std::lround(next->MarginTop))));
        next->MarginTop = saved;
        ok = y == nextY;
      }
      if (ok) flow->FLines[size_t(line)].Width = nl.Width;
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
  return true;
}

}  // namespace ht
