#include "layout/flow.h"

#include <algorithm>
#include <cmath>

#include "css/element_style.h"
#include "document/element.h"
#include "layout/layout_internal.h"
#include "layout/layout_style.h"
#include "platform/rtl/exception.h"

namespace ht {

namespace {

float horizontalDeltas(const TElement* e) { return e->InnerDeltaX() + e->OuterDeltaX(); }

// An item's pixel basis with its deltas, when it has one.
bool flexItemBasis(const TElement* e, float& Px) {
  const TMeasure basis = FlexBasisOf(e);
  if (basis.GetAuto() || basis.FMUnit == muPercent) return false;
  const float px = basis.ToPixels();
  if (!std::isfinite(px) || px <= 0) return false;
  // Under border-box the basis holds the paddings and borders.
  Px = px + (BoxSizingOf(e) == bsBorderbox ? e->OuterDeltaX() : horizontalDeltas(e));
  return true;
}

// The narrowest an item of a flex row makes its line: its min-content
// width (Min, with its deltas), or its pixel basis when it may not shrink
// below it (flex: 0 0 200px).
float flexItemMinContribution(const TElement* e, float Min) {
  float basis = 0;
  if (FlexShrinkOf(e) != 0 || !flexItemBasis(e, basis)) return Min;
  return std::max(Min, basis);
}

// The widest an item of a flex row makes its line: its max-content width
// (Max, with its deltas), no wider than its pixel basis when it may not
// grow past it and no narrower when it may not shrink below it, and never
// narrower than its min-content width (Min).
float flexItemMaxContribution(const TElement* e, float Min, float Max) {
  float basis = 0;
  if (flexItemBasis(e, basis)) {
    if (FlexGrowOf(e) == 0) Max = std::min(Max, basis);
    if (FlexShrinkOf(e) == 0) Max = std::max(Max, basis);
  }
  return std::max(Max, Min);
}

// Whether a flex item's width is set in pixels (not a percentage); tables
// and replaced boxes are sized by their own rules.
bool hasSetItemWidth(const TElement* e) {
  const TDisplayStyle d = DisplayOf(e);
  if (e->IsReplacedElement() || d == dsTable || d == dsInlineTable || d == dsTableCell) return false;
  float px = 0;
  bool percent = false;
  return SetWidthOf(e, px, &percent) && !percent;
}

// The space between the items of a flex row: its column-gap in pixels.
float flexRowGap(const TElement* Owner) {
  const TBaseElementStyle* s = BaseStyleOf(Owner);
  if (!s) return 0;
  const float px = s->FlexGap(false).ToPixels();
  return std::isfinite(px) ? std::clamp(px, 0.0f, NoSizeLimit) : 0.0f;
}

bool isMarker(const THtLineBlock* r) { return r->Has(trfInlineStart) || r->Has(trfInlineEnd); }

// A width the box keeps whatever its content: set, and not a percentage of
// a base that may still change.
bool definiteWidth(const TElement* e) {
  float w = 0;
  bool percent = false;
  return SetWidthOf(e, w, &percent) && !percent;
}

}  // namespace

TFlow::TFlow(TElement* AContainer) : FLines(1), Owner(AContainer) {}

void TFlow::Reset() {
  // A percentage indent waits for the owner's width (the line pass takes
  // it again); until then it counts nothing, so the content widths of a
  // first layout and of a later one agree.
  TextIndent = TextIndentOf(Owner, &IndentIsPercent);
  if (IndentIsPercent) TextIndent = 0;
  MinWidth = MaxContentWidth = FMinLineWidth = FMaxLineWidth = float(TextIndent);
  FInlineMin = FInlineMax = 0;
  FFlexRowItems = 0;
  ContentMinWidth = MinWidth;
  FFloatWidth = 0;
  FirstBlock = nullptr;
  LastBlock = nullptr;
  FLastInFlow = FInFlowTail = nullptr;
  FRunsMarked = false;
  HoldsUnkeptBoxes = false;
  HoldsPercentMargins = false;
  FStyleElement = nullptr;
  FOwnerWhiteSpace = WhiteSpaceOf(Owner);
  FOwnerFlex = Owner && IsFlexContainerDisplay(DisplayOf(Owner));
  FStyleCached = true;
  ContentWidth = TextIndent;
  ContentRect = TRectF();
  ClearBands(false);
  if (FResume) FResume->Valid = false;
  FResuming = false;
}

TFlow::TBuiltState TFlow::BuiltState() const {
  TBuiltState s;
  s.FirstBlock = FirstBlock;
  s.MinWidth = MinWidth;
  s.MaxContentWidth = MaxContentWidth;
  s.ContentMinWidth = ContentMinWidth;
  s.FMinLineWidth = FMinLineWidth;
  s.FMaxLineWidth = FMaxLineWidth;
  s.FFloatWidth = FFloatWidth;
  s.FInlineMin = FInlineMin;
  s.FInlineMax = FInlineMax;
  s.FFlexRowItems = FFlexRowItems;
  s.TextIndent = TextIndent;
  s.ContentWidth = ContentWidth;
  s.IndentIsPercent = IndentIsPercent;
  s.HoldsUnkeptBoxes = HoldsUnkeptBoxes;
  s.HoldsPercentMargins = HoldsPercentMargins;
  return s;
}

bool TFlow::ResetToBuilt(const TBuiltState& S) {
  // The pass before may have dropped hidden runs from the chain's end, but
  // never its first run.
  if (FirstBlock != S.FirstBlock || (FirstBlock && !LastBlock)) return false;
  MinWidth = S.MinWidth;
  MaxContentWidth = S.MaxContentWidth;
  ContentMinWidth = S.ContentMinWidth;
  FMinLineWidth = S.FMinLineWidth;
  FMaxLineWidth = S.FMaxLineWidth;
  FFloatWidth = S.FFloatWidth;
  FInlineMin = S.FInlineMin;
  FInlineMax = S.FInlineMax;
  FFlexRowItems = S.FFlexRowItems;
  TextIndent = S.TextIndent;
  ContentWidth = S.ContentWidth;
  IndentIsPercent = S.IndentIsPercent;
  HoldsUnkeptBoxes = S.HoldsUnkeptBoxes;
  HoldsPercentMargins = S.HoldsPercentMargins;
  // The marks the last line pass left on the runs stay (FRunsMarked): the
  // next pass takes them off before it breaks the lines.
  FLastInFlow = FInFlowTail = nullptr;
  FStyleElement = nullptr;
  FOwnerWhiteSpace = WhiteSpaceOf(Owner);
  FOwnerFlex = Owner && IsFlexContainerDisplay(DisplayOf(Owner));
  FStyleCached = true;
  ContentRect = TRectF();
  ClearBands(false);
  return true;
}

TFlow::TPassEnd TFlow::TakePassEnd() const {
  TPassEnd s;
  s.Line = Line;
  if (Line >= 0 && size_t(Line) < FLines.size()) s.Entry = FLines[size_t(Line)];
  s.CurX = FCurX;
  s.CurY = FCurY;
  s.Height = FHeight;
  s.ContentWidth = ContentWidth;
  s.ContentRect = ContentRect;
  s.LeadCount = FLeadCount;
  s.LeadPos = FLeadPos;
  s.LeadNeg = FLeadNeg;
  return s;
}

void TFlow::PutPassEnd(const TPassEnd& S) {
  Line = std::max(0, S.Line);
  if (size_t(Line) >= FLines.size()) FLines.resize(size_t(Line) + 1);
  FLines[size_t(Line)] = S.Entry;
  FCurX = S.CurX;
  FCurY = S.CurY;
  FHeight = S.Height;
  ContentWidth = S.ContentWidth;
  ContentRect = S.ContentRect;
  FLeadCount = S.LeadCount;
  FLeadPos = S.LeadPos;
  FLeadNeg = S.LeadNeg;
}

THtLineBlock* TFlow::lastInFlow() {
  if (!LastBlock || FInFlowTail != LastBlock) {
    // The chain changed behind AddBlock's back (runs dropped or split):
    // walk back once.
    THtLineBlock* r = LastBlock;
    while (r && (r->Has(trfOutofFlow) || isMarker(r))) r = r->PreviousBlock();
    FLastInFlow = r;
    FInFlowTail = LastBlock;
  }
  return FLastInFlow;
}

bool TFlow::ownerFlex() const {
  return FStyleCached ? FOwnerFlex : Owner && IsFlexContainerDisplay(DisplayOf(Owner));
}

void TFlow::readElementStyle(const TElement* E) {
  if (FStyleCached && E == FStyleElement) return;
  // Runs of one element come in a row: its style is read once.
  FStyleElement = E;
  FElementWordBreak = WordBreakOf(E);
  FElementWhiteSpace = WhiteSpaceOf(E);
}

bool TFlow::AddBlock(THtLineBlock* B) {
  TElement* e = B->E;
  if (e) {
    readElementStyle(e);
    B->WordBreak = FElementWordBreak;
    B->StyleWhiteSpace = FElementWhiteSpace;
  }
  THtLineBlock* last = lastInFlow();

  // A collapsible space at the start of a line adds nothing; without a break
  // of its own, or after a run that breaks after itself, it is dropped.
  if (B->Has(trfCollapsible) &&
      (!last || last->Has(trfCollapsible) || last->Has(trfBlock) || last->Has(trfLineBreak))) {
    B->LogicalWidth = 0;
    if ((!B->Has(trfBreakBefore) && !B->Has(trfBreakAfter)) || !last || last->Has(trfBreakAfter)) {
      B->Flags.Include(trfHidden);
      return false;
    }
  }

  // Collapsible spaces before a block end nothing: they leave the chain.
  if (B->Has(trfBlock) && !B->Has(trfOutofFlow)) {
    THtLineBlock* r = last;
    while (r && r->Has(trfCollapsible)) {
      FMinLineWidth = std::max(0.0f, FMinLineWidth - r->LogicalWidth);
      FMaxLineWidth = std::max(0.0f, FMaxLineWidth - r->LogicalWidth);
      r->Flags.Include(trfHidden);
      THtLineBlock* prev = r->PreviousBlock();
      if (r == FirstBlock) FirstBlock = r->NextBlock();
      if (r == LastBlock) LastBlock = prev;
      r->RemoveFromFlow();
      while (prev && (prev->Has(trfOutofFlow) || prev->Has(trfInlineStart))) prev = prev->PreviousBlock();
      r = prev;
    }
  }

  // Append. A run from an earlier pass first leaves its old neighbours.
  const bool inFlowKnown = LastBlock && FInFlowTail == LastBlock;
  if (B != LastBlock) B->SetPreviousBlock(nullptr);
  B->SetNextBlock(nullptr);
  if (!FirstBlock || !LastBlock) {
    FirstBlock = LastBlock = B;
  } else if (B != LastBlock) {
    LastBlock->SetNextBlock(B);
    LastBlock = B;
  }
  if (!B->Has(trfOutofFlow) && !isMarker(B)) {
    FLastInFlow = B;
    FInFlowTail = LastBlock;
  } else if (inFlowKnown) {
    FInFlowTail = LastBlock;
  }

  if (B->Has(trfLineBreak)) {
    FInlineMin = std::max(FInlineMin, FMinLineWidth);
    FInlineMax = std::max(FInlineMax, FMaxLineWidth);
    MinWidth = std::max(MinWidth, FMinLineWidth);
    MaxContentWidth = std::max(MaxContentWidth, FMaxLineWidth);
    FMinLineWidth = FMaxLineWidth = FFloatWidth = 0;
    FFlexRowItems = 0;
  }
  if (!e) return true;
  if (!B->IsText() && !B->Has(trfInlineEnd) && e->Style() &&
      e->Style()->RelativeGroupInline(IElementStyleFacts::TEdgeGroup::Margin))
    HoldsPercentMargins = true;
  if (!B->IsText() && !isMarker(B)) {
    const TDisplayStyle kind = DisplayOf(e);
    if (kind != dsBlock && kind != dsListItem && kind != dsInlineBlock && kind != dsInline) HoldsUnkeptBoxes = true;
  }

  const bool floated = B->Has(trfOutofFlow) && IsFloated(e);
  if (B->Has(trfBlock) && !floated) {
    if (B->Has(trfOutofFlow)) return true;  // positioned: no part of the content's width
    const float d = horizontalDeltas(e);
    float blockMin = 0, blockMax = 0;
    BlockWidths(B, blockMin, blockMax);
    TElement::TLayoutMemo& memo = e->LayoutMemo();
    memo.FlowMin = blockMin;
    memo.FlowMax = blockMax;
    const bool flexRow = ownerFlex() &&
                         (FlexDirectionOf(Owner) == fdRow || FlexDirectionOf(Owner) == fdRowReverse);
    // A row's items stand a column-gap apart, at their widest on one line.
    const float gap = flexRow && FFlexRowItems++ > 0 ? flexRowGap(Owner) : 0.0f;
    // An item of a set width takes that width in the row however wide its
    // content: the content overflows the item and asks the row for no room.
    float itemMin = blockMin, itemMax = e->MaxContentWidth() + d;
    if (flexRow && hasSetItemWidth(e)) {
      itemMax = e->InnerWidth + d;
      itemMin = std::min(itemMin, itemMax);
    }
    if (!ownerFlex()) {
      FInlineMin = std::max(FInlineMin, FMinLineWidth);
      FInlineMax = std::max({FInlineMax, FMaxLineWidth, FFloatWidth});
    }
    // The items of a row that never wraps all stand on its one line: the
    // row is no narrower than their narrowest widths together.
    if (flexRow && FlexWrapOf(Owner) == fwNowrap)
      FMinLineWidth += gap + flexItemMinContribution(e, itemMin);
    else
      FMinLineWidth = std::max(FMinLineWidth, blockMin);
    MinWidth = std::max(MinWidth, FMinLineWidth);
    if (ownerFlex()) {
      if (flexRow) FMaxLineWidth += gap + flexItemMaxContribution(e, itemMin, itemMax);
      else FMaxLineWidth = std::max(FMaxLineWidth, e->MaxContentWidth() + d);
    } else {
      FMinLineWidth = 0;
      FMaxLineWidth = std::max(FMaxLineWidth, blockMax);
      FMaxLineWidth = std::max(FMaxLineWidth, FFloatWidth);
      MaxContentWidth = std::max(MaxContentWidth, FMaxLineWidth);
      FMaxLineWidth = FFloatWidth = 0;
    }
    return true;
  }

  // Children laid out as flex items: the white space between them takes
  // no place (text that is not blank lies in an anonymous item's flow),
  // and an inline child starts an item of its own, a column-gap from the
  // item before it in a row.
  if (e->Parent() == Owner && ownerFlex() && LaysOutFlexLines()) {
    if (B->IsText()) return true;  // blank: other text lies in an anonymous item
    const TCSSFlexDirection dir = FlexDirectionOf(Owner);
    if (!isMarker(B) && !B->Has(trfOutofFlow) && dir != fdColumn && dir != fdColumnReverse && FFlexRowItems++ > 0)
      FMaxLineWidth += flexRowGap(Owner);
  }
  if (B->Has(trfTab)) FMaxLineWidth = std::max(FMinLineWidth, CustomTabStop(B, B, FMaxLineWidth));
  float m = 0, M = 0;
  const TDisplayStyle disp = B->IsText() ? dsInline : DisplayOf(e);
  if (disp == dsInlineBlock || disp == dsTable || disp == dsTableCell || disp == dsInlineFlex ||
      disp == dsInlineTable) {
    const float d = horizontalDeltas(e);
    m = NarrowestContribution(e) + d;
    M = std::max(e->MaxContentWidth() + d, m);
  } else {
    M = B->LogicalWidth;
    const TCSSWordBreak wb = FElementWordBreak;
    const TWhiteSpace ws = FElementWhiteSpace;
    const bool breaksAnywhere =
        (wb == wbBreakWord || wb == wbBreakAll) && (ws == wsNormal || ws == wsPreLine || ws == wsPreWrap);
    m = breaksAnywhere ? 0 : B->LogicalWidth;
    // A float counts at its widest, whatever width its last layout gave
    // it: its run's width may be that of its narrowest content.
    if (floated) {
      M = std::max(B->LogicalWidth, WidestContribution(e) + horizontalDeltas(e));
      FFloatWidth += M;
    }
  }
  FMaxLineWidth += M;
  if (floated) return true;

  const TWhiteSpace ows = FStyleCached ? FOwnerWhiteSpace : WhiteSpaceOf(Owner);
  if (ows == wsNowrap || ows == wsPre) {
    FMinLineWidth += m;
  } else {
    const bool opportunity = (B->Has(trfBreakBefore) && !(last && last->Has(trfProhibitRightBreak))) ||
                             (last && last->Has(trfBreakAfter) && !B->Has(trfProhibitLeftBreak));
    if (opportunity) {
      FInlineMin = std::max(FInlineMin, FMinLineWidth);
      MinWidth = std::max(MinWidth, FMinLineWidth);
      FMinLineWidth = m;
    } else {
      FMinLineWidth += m;
    }
  }
  return true;
}

void TFlow::BlockWidths(const THtLineBlock* B, float& Min, float& Max) {
  const TElement* e = B->E;
  const float d = horizontalDeltas(e);
  Min = NarrowestContribution(e) + d;
  Max = definiteWidth(e) ? B->LogicalWidth : e->MaxContentWidth() + d;
}

void TFlow::UpdateMinMax() {
  for (THtLineBlock* r = LastBlock; r && r != FirstBlock; r = r->PreviousBlock()) {
    if (r->Has(trfOutofFlow) || isMarker(r)) continue;
    if (!r->Has(trfCollapsible)) break;
    // White space between flex items was never counted.
    const bool counted = !(r->IsText() && r->E && r->E->Parent() == Owner && ownerFlex() && LaysOutFlexLines());
    if (counted) {
      FMinLineWidth = std::max(0.0f, FMinLineWidth - r->LogicalWidth);
      FMaxLineWidth = std::max(0.0f, FMaxLineWidth - r->LogicalWidth);
    }
    r->Flags.Include(trfHidden);
    r->LogicalWidth = 0;
  }
  MinWidth = std::max(MinWidth, FMinLineWidth);
  FMaxLineWidth = std::max(FMaxLineWidth, FFloatWidth);
  MaxContentWidth = std::max(MaxContentWidth, FMaxLineWidth);
  FInlineMin = std::max(FInlineMin, FMinLineWidth);
  FInlineMax = std::max(FInlineMax, FMaxLineWidth);
  float w = 0;
  if (!SetWidthOf(Owner, w)) return;
  if (IsFloated(Owner)) MaxContentWidth = std::min(MaxContentWidth, w);
  if (Owner->IsReplacedElement()) {
    MinWidth = std::min(MinWidth, w);
    MaxContentWidth = std::min(MaxContentWidth, w);
  }
}

PHtLineInfo TFlow::GetLine(int Index) {
  if (Index < 0 || Index >= LineCount()) throw Exception(u"flow line index out of range");
  return &FLines[size_t(Index)];
}

void TFlow::NextLine() {
  const THtLineInfo& cur = FLines[size_t(Line)];
  JoinLeadingEmptyMargins(*this, Line);
  const float passed = EmptyBlockMarginAbove(*this, Line);
  FCurY += cur.Height + cur.BottomMargin - passed;
  // An empty block's line reached down by its bottom margin, which now lies
  // in the margin it collapsed with above: the content ends no lower than
  // where the next line starts, plus what that line adds.
  if (passed > 0 && FHeight <= cur.Y + cur.Height + cur.BottomMargin + 0.01f)
    FHeight = std::max(cur.Y, std::min(FHeight, FCurY));
  FHeight = std::max(FHeight, FCurY);
  const THAlign align = cur.Align;
  ++Line;
  ++LinesLaidOutCount();
  if (size_t(Line) >= FLines.size()) FLines.resize(size_t(Line) + 1);
  THtLineInfo& next = FLines[size_t(Line)];
  next.Y = FCurY;
  next.Align = align;
  next.Height = 0;
  if (FLinePass) {
    if (FOwnerLHSet) next.Height = std::round(FOwnerLH);
  } else if (int lh = 0; SetLineHeightOf(Owner, lh)) {
    next.Height = float(lh);
  }
  FCurX = 0;
}

TElement* TFlow::GetLineElement(int ALine, float x) {
  if (!Owner) return nullptr;
  TElement* best = nullptr;
  float bestDist = 10000;
  const int n = Owner->Count();
  for (int i = 0; i < n; ++i) {
    TElement* c = AsElement(Owner->GetNodes()->Get(i));
    if (!c) continue;
    if (c->Style()) {
      const TElementPosition p = c->Style()->Position();
      if (p == epAbsolute || p == epFixed || p == epRunning) continue;
    }
    if (!c->Visible() || ALine < c->StartLine() || ALine > c->EndLine()) continue;
    const TRectF r = c->Rects(ALine - c->StartLine());
    const float dist = x < r.Left ? r.Left - x : x > r.Right ? x - r.Right : 0;
    if (dist < bestDist) {
      bestDist = dist;
      best = c;
      if (dist == 0) break;
    }
  }
  return best;
}

void TFlow::UpdateContentRect(const TRectF& R) {
  if (R.Left < ContentRect.Left) ContentRect.Left = std::trunc(R.Left);
  if (R.Top < ContentRect.Top) ContentRect.Top = std::trunc(R.Top);
  if (R.Right > ContentRect.Right) ContentRect.Right = std::ceil(R.Right);
  if (R.Bottom > ContentRect.Bottom) ContentRect.Bottom = R.Bottom;
}


}  // namespace ht
