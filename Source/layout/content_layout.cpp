// The sizing pass proper: a box is sized, its content is laid out through
// its own flow and its height is settled from what the lines took.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "canvas/font.h"
#include "css/float_bands.h"
#include "document/document.h"
#include "document/element.h"
#include "document/origin_memo.h"
#include "layout/flow.h"
#include "layout/layout_internal.h"
#include "layout/layout_style.h"
#include "layout/line_blocks.h"
#include "platform/rtl/numeric.h"

namespace ht {

namespace {

bool isTablePart(TDisplayStyle d) {
  return d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsTableCell || d == dsInlineTable;
}

bool isCell(const TElement* E) { return E->HasFlag(efTableCell) || DisplayOf(E) == dsTableCell; }

// A push button shows its label in the middle of its box, as every
// platform's buttons do: a button taller than its label (a set height)
// centres the label's lines rather than holding them at its top.
bool centresContent(const TElement* E) {
  const TDisplayStyle d = DisplayOf(E);
  return E->Tag() == u"button" && (d == dsInlineBlock || d == dsBlock) && !E->IsReplacedElement();
}

// A percentage margin is a share of its container's width, which the sizing
// pass before the lines may not know yet: a shrink-to-fit owner (float,
// inline-block, absolute box, table cell) settles its width only when its
// own layout starts. The boxes of the flow take such margins again against
// the settled width, and their runs follow the change in side margins.
void retakePercentMargins(TFlow& Flow) {
  if (!Flow.HoldsPercentMargins) return;
  for (THtLineBlock* r = Flow.FirstBlock; r; r = r->NextBlock()) {
    TElement* e = r->E;
    if (!e || r->IsText() || e->LineBlocks.Count() == 0 || e->LineBlocks.Get(0) != r) continue;
    const IElementStyleFacts* st = e->Style();
    if (!st || !st->RelativeGroupInline(IElementStyleFacts::TEdgeGroup::Margin)) continue;
    const float left = e->MarginLeft, right = e->MarginRight;
    e->TakeStyleMargins();
    const float dl = e->MarginLeft - left, dr = e->MarginRight - right;
    if (dl == 0 && dr == 0) continue;
    if (DisplayOf(e) == dsInline) {
      // The opening run carries the left margin, the closing run the right.
      r->LogicalWidth += dl;
      if (e->LineBlocks.Count() > 1) e->LineBlocks.Get(1)->LogicalWidth += dr;
    } else {
      r->LogicalWidth += dl + dr;
      e->OuterRect.Right += dl + dr;
    }
  }
}

// Whether a box clips or scrolls what it holds: its lines may lie out of
// sight, so none of them gives the baseline of a box around it.
bool clipsContent(const TElement& E) {
  const auto* s = E.Style();
  return s && (s->OverflowX() != eoVisible || s->OverflowY() != eoVisible);
}

// A box that clips its content stands on its bottom margin edge, but a
// push button keeps its label's baseline: it is a control whose label is
// its face, and clipping the label to the face changes nothing of where
// the label stands.
bool baselineFromBottom(const TElement& E) {
  return clipsContent(E) && !(E.Tag() == u"button" && !E.IsReplacedElement());
}

// The baseline of the last line box in a box's flow, measured from the top
// of its content box: a line of text or of atomic inline boxes (images,
// inline blocks) gives its own; a block in the flow gives the last line box
// inside it, or its bottom margin edge when it clips its content. False when
// the box holds no line box, nor does any block in it.
bool lastLineBaseline(const TElement& Box, float& Y, int Depth) {
  const TFlow* flow = Box.SelfFlow.get();
  if (Depth > 64 || !flow || flow->LineCount() == 0 || !flow->FirstBlock) return false;
  // On a page, only the lines this page laid out: the runs after its end
  // keep the lines and places of an earlier layout, which differ from one
  // paging to the next.
  const THtLineBlock* last = flow->LastBlock;
  const THtLineBlock* first = flow->FirstBlock;
  if (Box.Document && Box.Document->Paged) {
    if (!flow->FirstBlocktoPrint) return false;
    first = flow->FirstBlocktoPrint;
    if (flow->LastBlocktoPrint) last = flow->LastBlocktoPrint->PreviousBlock();
    if (!last || flow->LastBlocktoPrint == first) return false;
  }
  for (const THtLineBlock* r = last; r; r = r->PreviousBlock()) {
    const TElement* q = r->E;
    if (r->InFlow() && q && r->Line >= 0 && r->Line < flow->LineCount()) {
      const THtLineInfo& l = flow->FLines[size_t(r->Line)];
      if (r->Has(trfBlock)) {
        const TDisplayStyle d = DisplayOf(q);
        float y = 0;
        if (q != &Box && !q->IsReplacedElement() && (d == dsBlock || d == dsListItem || d == dsFlex) &&
            clipsContent(*q)) {
          Y = q->OuterRect.Bottom;
          return true;
        }
        if (q != &Box && !q->IsReplacedElement() && (d == dsBlock || d == dsListItem || d == dsFlex) &&
            lastLineBaseline(*q, y, Depth + 1)) {
          Y = q->OuterRect.Top + q->MarginTop + q->BorderTop + q->PaddingTop + y;
          return true;
        }
      } else if (r->IsText() ? !r->Has(trfBlank)
                             : !r->Has(trfInlineStart) && !r->Has(trfInlineEnd) &&
                                   (q->IsReplacedElement() || IsInlineBlockLike(DisplayOf(q)))) {
        Y = l.Y + l.Ascent;
        return true;
      }
    }
    if (r == first) break;
  }
  return false;
}

}  // namespace

int& LayoutDepth() {
  static thread_local int depth = 0;
  return depth;
}

uint64_t& ContentLayoutCount() {
  static thread_local uint64_t count = 0;
  return count;
}

uint64_t& LinesLaidOutCount() {
  static thread_local uint64_t count = 0;
  return count;
}

uint64_t& BoxesBuiltCount() {
  static thread_local uint64_t count = 0;
  return count;
}

// A box continued from an earlier page starts this one where paper cut it:
// its top margin, border and padding stay on its first page. Taken again on
// every page, they pushed what is left of deeply nested boxes further down
// each page, until none of it fitted and the rest was never printed, and a
// float's rest stood below the page's top by as much.
void TElement::DropTopEdgesOnLaterPage() {
  THtDocument* doc = Document;
  if (!doc || !doc->FPaging || !Container || Container == this) return;
  if (MarginTop == 0 && BorderTop == 0 && PaddingTop == 0) return;
  const TElementPosition pos = Style() ? Style()->Position() : epStatic;
  if (pos == epAbsolute || pos == epFixed || pos == epRunning) return;
  doc->FPaging->DroppedTopEdges.push_back({this, MarginTop, BorderTop, PaddingTop});
  MarginTop = BorderTop = PaddingTop = 0;
}

bool TElement::CalcLayout() {
  // Paging asks where each box stands as it lays it out: the boxes whose
  // layout runs keep their content's origin for the boxes inside.
  std::optional<TOriginLayoutScope> origin;
  if (Document && Document->FPaging) origin.emplace(this);
  ExcludeFlag(efVMProcessed);
  const TDisplayStyle d = DisplayOf(this);
  if (d == dsInline || d == dsNone || !Style()) return true;
  if (KeepsLayout()) return keepLayout();
  // What the content placed now adds to the scroll area is gathered on its
  // own, for a pass that keeps this box to add again, and then joins what
  // the box's container gathers.
  TScrollReach outerReach;
  TElement* outerBox = nullptr;
  if (Document) {
    outerReach = std::exchange(Document->FLayoutReach, TScrollReach{});
    outerBox = std::exchange(Document->FReachBox, this);
  }
  const TLayoutInputs inputs = layoutInputs();
  if (FMemos && FMemos->Layout) FMemos->Layout->MarginPassedOn = FMemos->Layout->JoinedWithNoBlockAbove = false;
  CalcSizeFlags(false);
  const float hd = InnerDeltaX() + OuterDeltaX(), vd = InnerDeltaY() + OuterDeltaY();
  VDelta = 0;
  const TElementPosition pos = Style()->Position();
  const bool positioned = pos == epAbsolute || pos == epFixed;
  const bool isRoot = !Container || Container == this;
  float sw = 0;
  if (!isRoot && !(SizeFlags & sfWidthDefinite) && (positioned || IsFloated(this)) && SetWidthOf(this, sw)) {
    float l = 0, r = 0;
    float cbw = 0, cbh = 0;
    if (positioned) AbsoluteContainingSize(this, cbw, cbh);
    const float* base = positioned ? &cbw : nullptr;
    const bool hasL = SetInsetOf(this, 3, l, base), hasR = SetInsetOf(this, 1, r, base);
    if (!(hasL && hasR)) {
      float w = (positioned ? cbw : Container->InnerWidth) - hd;
      if (positioned) w -= (hasL ? l : 0) + (hasR ? r : 0);
      w = std::min(w, MaxContentWidth());
      w = std::min(w, MaxWidth());
      w = std::max(w, MinWidth());
      InnerWidth = std::max(0.0f, FiniteOr0(w));
      SizeFlags |= sfWidthFixed | sfWidthDefinite;
    }
  }
  if (isTablePart(d) || pos == epRunning) {
    float h = 0;
    if (d == dsTableCell && SetHeightOf(this, h)) InnerHeight = std::max(InnerHeight, FiniteOr0(h));
  } else {
    if (THtLineBlock* run = FirstRun()) MoveRectsTo(run->X(), run->Y());
    // On paper its lines are cut at the page end where its inset puts it,
    // not at its static place: laid out there and then moved below the
    // page end, its lines were taken for printed and shown on no page.
    if (float top = 0; pos == epAbsolute && PagedInsetTop(*this, CalcHeight(), top, true))
      MoveRectsTo(OuterRect.Left, top);
    CalcBoxSize(hd, vd, MinWidth(), MaxWidth());
  }
  const bool result = CalcContentLayout(true, true);
  rememberLayout(inputs, result);
  if (Document) {
    // Content standing apart from this box stands apart from the outer one;
    // so does all of it when this box's place does not follow the outer's.
    TScrollReach inner = Document->FLayoutReach;
    if (!outerBox || !InContainerChain(outerBox)) inner.Pinned = true;
    outerReach.Add(inner);
    Document->FLayoutReach = outerReach;
    Document->FReachBox = outerBox;
  }
  return result;
}

namespace {

// The content layout of one box: its run sized, its lines broken, its
// height settled from them, its run's size and baseline taken, its scroll
// bars chosen (breaking the lines again when a bar narrows them), and its
// content rectangle settled.
struct TContentLayout {
  TElement& E;
  THtLineBlock* const run;  // the box's own run in its container's flow
  const TDisplayStyle d;    // the box's display
  const bool inlineLevel;   // an inline-level box: its run is its border box's height
  TFlow* const flow;        // the box's own flow, if it has one
  const bool updateHeight;  // the box takes its content's height
  const bool cell;          // a table cell: aligned vertically once laid out
  bool result = true;       // what the line pass returned: a box on the way asks to lay out again

  TContentLayout(TElement& AE, THtLineBlock* ARun, bool AUpdateHeight)
      : E(AE),
        run(ARun),
        d(DisplayOf(&AE)),
        inlineLevel(IsInlineLevelDisplay(d)),
        flow(AE.SelfFlow.get()),
        updateHeight(AUpdateHeight),
        cell(isCell(&AE)) {}

  bool Run(bool ResetFloats) {
    // A flow going on from where it ended keeps its earlier lines as
    // they are, hanging spaces and all.
    if (flow && flow->FRunsMarked && !flow->FResuming) unmarkRuns();
    run->SetXSize(E.CalcWidth());
    run->SetYSize(runHeight());
    widenToFlow();
    if (E.IsBlock() && !E.IsBlockContainer())
      E.MoveRectsTo(run->X(), run->Y());
    if (flow && d != dsTableRow && d != dsTableRowGroup && d != dsTable) layOutLines(ResetFloats);
    settleOuterBox();
    takeRunSize();
    if (cell) E.UpdateVAlign();
    else if (centresContent(&E) && flow) centreContent();
    const int barWidth = E.VScrollBarWidth();
    E.UpdateOverflow();
    if (E.VScrollBarWidth() != barWidth) besideScrollBar();
    if (flow) settleContentRect();
    return result;
  }

  // Before the run takes its baseline, which lies on the moved lines.
  void centreContent() {
    const float spare = E.InnerHeight - E.ContentHeight;
    E.VDelta = std::isfinite(spare) && spare > 0 ? spare / 2 : 0.0f;
    float y = 0;
    if (E.VDelta != 0 && d == dsInlineBlock && !baselineFromBottom(E) && lastLineBaseline(E, y, 0))
      run->Ascent = std::min(run->LogicalHeight, y + E.PaddingTop + E.BorderTop + E.VDelta);
  }

  float runHeight() const {
    return inlineLevel ? E.InnerHeight + E.InnerDeltaY() + E.BorderTop + E.BorderBottom : E.CalcHeight();
  }

  // Spaces that hung at a line end get their widths back, and floats and
  // inline blocks are laid out again.
  void unmarkRuns() {
    for (THtLineBlock* r = flow->FirstBlock; r; r = r->NextBlock()) {
      if (r->LogicalWidth < 0 && r->Has(trfSpace)) r->LogicalWidth = -r->LogicalWidth;
      r->Flags.Exclude(trfProcessed);
    }
    flow->FRunsMarked = false;
  }

  // An in-flow inline block or inline flex box of no width of its own is
  // at least as wide as its content's narrowest lines, as far as its
  // max-width lets it be. A block-level flex
  // box is as wide as its container gives: items wider than that overflow
  // it, as a block's wide content does.
  void widenToFlow() {
    const TElementPosition pos = E.Style() ? E.Style()->Position() : epStatic;
    float sw = 0, ownMin = 0;
    // A flex item with a min-width of its own (an inline element made an
    // item, "min-width: 0") keeps the width flexing gave it: its content
    // overflows, clipped or cut with an ellipsis by the boxes inside.
    const bool flexedToItsMin = E.IsFlexItem() && FixedMinWidthOf(&E, ownMin);
    if ((d == dsInlineBlock || d == dsInlineFlex) && (pos == epStatic || pos == epRelative) &&
        !IsFloated(&E) && E.Style() && E.Style()->OverflowX() == eoVisible && !SetWidthOf(&E, sw) && flow &&
        !flexedToItsMin && flow->MinWidth > E.InnerWidth) {
      float limit = 0;
      E.InnerWidth = ContentMaxWidthOf(&E, limit) ? std::max(E.InnerWidth, std::min(flow->MinWidth, limit)) : flow->MinWidth;
      E.OuterRect.Right = E.OuterRect.Left + E.InnerWidth + E.InnerDeltaX() + E.OuterDeltaX();
    }
  }

  void layOutLines(bool ResetFloats) {
    E.ContentHeight = 0;
    E.CalcRects();
    if (ResetFloats) resetFloats();
    if (!E.IsReplacedElement()) {
      retakePercentMargins(*flow);
      result = flow->CalcLines();
    } else {
      flow->FirstBlocktoPrint = flow->FirstBlock;
      flow->LastBlocktoPrint = flow->LastBlock;
    }
    if (updateHeight) takeContentHeight();
  }

  // A box that is no block container places its lines beside the floats
  // of its container's.
  void resetFloats() {
    if (TBlockFloats* fm = E.FloatMapIfAny()) fm->Reset();
    TElement* c = static_cast<TElement*>(E.Container);
    if (!E.IsBlockContainer() && c && c != &E && c->FloatMapIfAny() && c->FloatMapIfAny()->HasBands()) {
      E.FloatMap()->Reset();
      E.FloatMap()->CopyContainerFloats();
    }
  }

  void takeContentHeight() {
    E.ContentHeight = std::max(E.ContentHeight, flow->FHeight);
    if (!E.Style() || E.Style()->OverflowX() != eoHidden)
      E.ContentWidth = std::max(E.ContentWidth, float(flow->ContentWidth));
    // The root keeps the viewport's height; the document's size follows
    // its content afterwards.
    const bool isRoot = !E.Container || E.Container == &E;
    const bool heightDefinite = (E.SizeFlags & (sfHeightFixed | sfHeightDefinite)) || E.GetUserHeight() != 0 || isRoot;
    float h = 0;
    if (!heightDefinite) {
      E.InnerHeight = E.ContentHeight;
      if (float fill = 0; VerticalFillHeight(&E, fill)) E.InnerHeight = std::max(E.InnerHeight, fill);
      // The body fills its parent's height and grows with its content;
      // a percentage height takes its share of the parent's.
      if (E.Document && E.Document->BodyElement == &E && E.StyledParent()) {
        bool percent = false;
        if (SetHeightOf(&E, h, &percent) && percent)
          E.InnerHeight = std::max(0.0f, h);
        else
          E.InnerHeight = std::max(E.InnerHeight, E.StyledParent()->InnerHeight - E.InnerDeltaY() - E.OuterDeltaY());
      }
    } else if (isCell(&E) && SetHeightOf(&E, h)) {
      // A cell's height sizes the box that its box-sizing names, the
      // content box unless told otherwise; the content may make it taller.
      const TBoxSizing sizing = BoxSizingOf(&E);
      if (sizing == bsBorderbox) h -= E.InnerDeltaY() + E.BorderTop + E.BorderBottom;
      else if (sizing == bsPaddingbox) h -= E.InnerDeltaY();
      E.InnerHeight = std::max(E.ContentHeight, h);
    }
    // The limits hold the box the box-sizing names.
    const float edges = SizingEdgesY(&E);
    E.InnerHeight = std::max(std::min(E.InnerHeight + edges, E.MaxHeight()), E.MinHeight()) - edges;
    E.InnerHeight = std::max(0.0f, FiniteOr0(E.InnerHeight));
  }

  void settleOuterBox() {
    // A box cut at an earlier page end shows the rest of its height. One
    // whose height follows its content (cut for its min-height) holds at
    // least what it shows on this page: the rest of its min-height left it
    // no height at all, and what followed it stood beside its content.
    // So does a cell, whose set height is only its least: the rest of it
    // left less room than its content's rest, which its alignment then
    // set above the cell's top, off the paper.
    if (E.Document && E.Document->FPaging && !E.Document->FPaging->PageSlices.empty()) {
      const float rest = E.Document->SlicedRest(&E, E.InnerHeight);
      float set = 0;
      const bool heightSet =
          !isCell(&E) && ((E.SizeFlags & (sfHeightFixed | sfHeightDefinite)) || SetHeightOf(&E, set));
      E.InnerHeight = heightSet ? rest : std::max(rest, std::min(E.ContentHeight, E.InnerHeight));
    }
    E.OuterRect.Bottom = E.OuterRect.Top + E.InnerHeight + E.InnerDeltaY() + E.OuterDeltaY();
    if (E.HasFlag(efVertical)) E.OuterRect.Right = E.OuterRect.Left + E.InnerWidth + E.InnerDeltaX() + E.OuterDeltaX();
    // A block-level cell's inner box is worked out by its vertical
    // alignment, after the run takes sizes that read only the outer box.
    if (!cell || inlineLevel) E.CalcRects();
    run->SetYSize(runHeight());
  }

  void takeRunSize() {
    if (IsInlineBlockLike(d)) {
      float text = 0;
      if (!E.IsReplacedElement()) run->Ascent = inlineBlockAscent();
      else if (run->VAlign == vaMiddle) run->Ascent = run->LogicalHeight / 2;
      else if (E.TextBaseline(text)) run->Ascent = std::min(run->LogicalHeight, text);
      else run->Ascent = run->LogicalHeight;
      run->Ascent = std::max(0.0f, FiniteOr0(run->Ascent));
    } else if (d != dsTableRowGroup) {
      run->SetXSize(E.CalcWidth());
      if (run->Has(trfBlock)) run->Ascent = run->LogicalHeight;
    }
  }

  // An inline block's baseline is that of its last line box. One that holds
  // no line box, or that clips its content, stands on its bottom margin
  // edge: an empty icon box or decoration sits on the text's baseline, not
  // one font ascent below its top. In vertical writing a box without lines
  // stands across the line's middle as text of its font does. An inline
  // flex or inline table box takes the baseline of its last line of text
  // of its own.
  float inlineBlockAscent() const {
    if (d == dsInlineBlock) {
      float y = 0;
      if (!baselineFromBottom(E) && lastLineBaseline(E, y, 0))
        return std::min(run->LogicalHeight, y + E.PaddingTop + E.BorderTop);
      if (!E.HasFlag(efVertical)) return run->LogicalHeight + FiniteOr0(E.MarginBottom);
    } else if (flow && flow->LineCount() > 0 && flow->FirstBlock) {
      for (THtLineBlock* r = flow->LastBlock; r; r = r->PreviousBlock()) {
        if (r->IsText() && !r->Has(trfBlank) && !r->Has(trfBlock) && r->Line >= 0 && r->Line < flow->LineCount()) {
          const THtLineInfo& l = flow->FLines[size_t(r->Line)];
          return std::min(run->LogicalHeight, l.Y + l.Ascent + E.PaddingTop + E.BorderTop);
        }
        if (r == flow->FirstBlock) break;
      }
    }
    THtFont* font = LayoutFontOf(&E);
    return std::min(run->LogicalHeight, (font ? font->Ascent : 0.0f) + E.PaddingTop + E.BorderTop);
  }

  // The blocks that take their width from the box are laid out again at
  // the new width: what their lines reached at the old one is measured
  // afresh, down through the blocks inside them.
  static void forgetContentWidths(TFlow& Flow, int Depth = 0) {
    if (Depth > 64) return;
    for (THtLineBlock* r = Flow.FirstBlock; r; r = r->NextBlock()) {
      TElement* q = r->E;
      float w = 0;
      if (!r->Has(trfBlock) || r->Has(trfOutofFlow) || !q || q == Flow.Owner || q->IsReplacedElement() ||
          SetWidthOf(q, w))
        continue;
      q->ContentWidth = 0;
      if (q->SelfFlow) forgetContentWidths(*q->SelfFlow, Depth + 1);
    }
  }

  // A vertical scroll bar came or went: the lines are broken again to the
  // new width.
  void besideScrollBar() {
    E.CalcRects();
    if (!flow || E.IsReplacedElement()) return;
    // The first pass hid the spaces that ended its lines (negative
    // widths); the narrower lines end elsewhere.
    for (THtLineBlock* r = flow->FirstBlock; r; r = r->NextBlock()) {
      r->Flags.Exclude(trfProcessed);
      if (r->Has(trfSpace) && r->LogicalWidth < 0) r->LogicalWidth = -r->LogicalWidth;
    }
    retakePercentMargins(*flow);
    forgetContentWidths(*flow);
    flow->CalcLines();
    // The scroll range covers the content as it is now laid out: taller
    // for the narrower lines, and no wider than its widest new line.
    if (updateHeight) {
      E.ContentHeight = flow->FHeight;
      if (!E.Style() || E.Style()->OverflowX() != eoHidden) E.ContentWidth = float(flow->ContentWidth);
    }
    // The bars are chosen again from the whole box, as the first time:
    // a horizontal bar the wide lines called for may no longer be wanted.
    E.InnerHeight += float(E.HScrollBarHeight());
    E.UpdateOverflow();
    E.CalcRects();
  }

  void settleContentRect() {
    TRectF& cr = flow->ContentRect;
    // Boxes whose content reaches below both their bottom edge and the
    // content's own bottom plus those edges are listed with how low it
    // reaches: relayout in place reads the list.
    if (E.Document && cr.Bottom + E.TopDelta() > std::max(cr.Bottom + E.BottomDelta(), E.CalcHeight())) {
      auto& list = E.Document->FUncoveredBoxes;
      const float bottom =
          E.RealTop() + E.OuterRect.Top + E.TopDelta() + E.VDelta - E.Document->TopDelta() + cr.Bottom;
      TElement* self = &E;
      auto it = std::find_if(list.begin(), list.end(), [self](const auto& u) { return u.Box == self; });
      if (it != list.end()) it->Bottom = bottom;
      else if (list.size() < 8) list.push_back({self, bottom});
      else E.Document->FExtentUncovered = true;
    }
    cr = SettleContentRect(cr, E, E.CalcWidth(), E.CalcHeight());
  }
};

}  // namespace

bool TElement::CalcContentLayout(bool ResetFloats, bool UpdateHeight) {
  THtLineBlock* run = FirstRun();
  if (!run) return true;
  ++ContentLayoutCount();
  TContentLayout layout(*this, run, UpdateHeight);
  return layout.Run(ResetFloats);
}

void TElement::RecalcWidth() {
  if (!LayoutDepthLeft()) return;
  TLayoutDepth depth;
  const float hd = InnerDeltaX() + OuterDeltaX();
  CalcBoxSize(hd, InnerDeltaY() + OuterDeltaY(), MinWidth(), MaxWidth());
  const TDisplayStyle d = DisplayOf(this);
  if ((d == dsInlineBlock || d == dsInlineFlex) && !(SizeFlags & sfWidthDefinite)) InnerWidth = MaxContentWidth();
  OuterRect.Right = OuterRect.Left + InnerWidth + hd;
  // What a replaced element holds (a drawing's shapes, or a table an edit
  // moved into one) is no content of its flow: it has no box to resize.
  if (d == dsInline || IsReplacedElement()) return;
  for (int i = 0; i < Count(); ++i) {
    TElement* c = AsElement(GetNodes()->Get(i));
    if (!c || c->IsText()) continue;
    const TDisplayStyle cd = DisplayOf(c);
    if (c->IsReplacedElement() || cd == dsBlock || cd == dsTable || cd == dsTableRow || cd == dsTableRowGroup ||
        cd == dsListItem || cd == dsFlex)
      c->RecalcWidth();
  }
}

TRectF SettleContentRect(TRectF C, const TElement& Owner, float W, float H) {
  C.Left = Owner.LeftDelta() + std::min(C.Left, 0.0f);
  C.Top = Owner.TopDelta() + std::min(C.Top, 0.0f);
  C.Right = std::max(C.Right + Owner.LeftDelta(), W);
  C.Bottom = std::max(C.Bottom + Owner.TopDelta() + Owner.VDelta, H);
  return C;
}

}  // namespace ht
