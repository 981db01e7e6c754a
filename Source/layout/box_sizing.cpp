// Box sizing: the used content-box size of an element before its content is
// laid out.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "css/float_bands.h"
#include "document/document.h"
#include "document/element.h"
#include "layout/flow.h"
#include "layout/layout_internal.h"
#include "layout/layout_style.h"
#include "layout/text_items.h"
#include "layout/line_blocks.h"
#include "platform/rtl/numeric.h"

namespace ht {

namespace {

bool hasGroup(const TStyledHTMLNode* N, IElementStyleFacts::TEdgeGroup G) { return N->Style() && N->Style()->HasGroupInline(G); }

bool isAbsoluteOrFixed(TElementPosition p) { return p == epAbsolute || p == epFixed; }

// Table rows, row groups and cells have no margins.
bool takesMargins(const TElement& E, const IElementStyleFacts* St, TDisplayStyle D) {
  return St && !E.IsText() && St->HasGroupInline(IElementStyleFacts::TEdgeGroup::Margin) && D != dsTableRow &&
         D != dsTableRowGroup && D != dsTableCell;
}

// A button made a block keeps the width of its label, as pages expect when
// they centre one with auto margins: it does not fill its line.
bool isBlockButton(const TElement& E, TDisplayStyle D) {
  return (D == dsBlock || D == dsListItem) && E.Tag() == u"button";
}

}  // namespace

float PastOwnMargin(const TElement* E, int Side, float Edge) {
  if (Edge <= 0) return 0;
  TMeasure m;
  const IElementStyleFacts* st = E->Style();
  if (st && st->DeclaredMeasure(Side == 3 ? u"margin-left" : u"margin-right", m) && m.GetAuto()) return Edge;
  return std::max(0.0f, Edge - std::max(0.0f, Side == 3 ? E->MarginLeft : E->MarginRight));
}

bool TElement::ResolveWidth(float HorizontalDelta, float AMinWidth, float AMaxWidth) {
  if (!Style()) return false;
  const int userWidth = GetUserWidth();
  if (userWidth != 0 && !IsReplacedElement()) {
    InnerWidth = float(userWidth);
    return true;
  }
  const TDisplayStyle d = Style()->Display();
  const TElementPosition pos = Style()->Position();
  const bool isRoot = !Container || Container == this;
  // An absolute or fixed box takes its room, and its percentages, from its
  // containing block, which need not be its parent.
  const bool outOfFlow = !isRoot && isAbsoluteOrFixed(pos);
  float cbw = 0, cbh = 0;
  if (outOfFlow) AbsoluteContainingSize(this, cbw, cbh);
  const float* base = outOfFlow ? &cbw : nullptr;
  float styleWidth = 0;
  bool percent = false;
  const bool widthSet = SetWidthOf(this, styleWidth, &percent, base);
  const TBoxSizing sizing = BoxSizingOf(this);
  const float paddings = hasGroup(this, IElementStyleFacts::TEdgeGroup::Padding) ? FPaddingLeft + FPaddingRight : 0.0f;
  const float borders = hasGroup(this, IElementStyleFacts::TEdgeGroup::Border) ? BorderLeft + BorderRight : 0.0f;

  float boxDelta = HorizontalDelta;
  if (widthSet && sizing == bsBorderbox)
    boxDelta = hasGroup(this, IElementStyleFacts::TEdgeGroup::Margin) ? std::max(0.0f, MarginLeft + MarginRight) : 0.0f;
  else if (widthSet && sizing == bsPaddingbox)
    boxDelta = borders + paddings;

  // The width this box may take from its container.
  float available = InnerWidth;
  if (!isRoot) {
    if (outOfFlow) {
      // A box with one side inset set shrinks to fit the room that inset
      // leaves, not its containing block's whole width.
      available = cbw;
      float l = 0, r = 0;
      const bool hasL = SetInsetOf(this, 3, l, &cbw), hasR = SetInsetOf(this, 1, r, &cbw);
      if (hasL != hasR) available -= FiniteOr0(hasL ? l : r);
      else if (!hasL && pos == epAbsolute && d == dsBlock) available -= StaticLeftInContainingBlock(this);
    } else {
      available = Container->InnerWidth - FloatRoomCut(this);
    }
  }
  const bool containerDefinite =
      isRoot || (outOfFlow ? AbsoluteContainingWidthDefinite(this) : bool(Container->SizeFlags & sfWidthDefinite));

  float w = 0;
  bool definite = false;
  float left = 0, right = 0;
  if (widthSet && (containerDefinite || !percent)) {
    w = styleWidth - float(VScrollBarWidth());
    definite = true;
  } else if (outOfFlow && containerDefinite && !IsReplacedElement() && SetInsetOf(this, 3, left, base) &&
             SetInsetOf(this, 1, right, base)) {
    // An image keeps its own size between two insets; its auto margins
    // take the room left (an image centred by inset: 0 and margin: auto).
    // The box's own margins, border and padding stand between the insets
    // too: a bar fixed at left 240 and right 0 with 40 px paddings would
    // otherwise run 80 px past the window's edge.
    w = available - left - right - boxDelta - float(VScrollBarWidth());
    definite = true;
  } else if (d == dsTable && containerDefinite) {
    w = available - boxDelta - float(Container->VScrollBarWidth());
  } else if (IsFlexItem()) {
    const TCSSFlexDirection fd = FlexDirectionOf(Container);
    if (widthSet) w = styleWidth;
    else if (fd == fdColumn || fd == fdColumnReverse) w = available - HorizontalDelta;
    // Printed, a flex container is laid out as lines and no flex pass
    // shrinks its items: an item of its content's widest width would stand
    // on one line past the paper's edge. It takes the room there is, no
    // less than its narrowest content, as a lone item shrinks in a row.
    else if (Document && Document->Paged)
      w = std::max(MinContentWidth(), std::min(MaxContentWidth(), available - boxDelta));
    else if (InnerWidth == 0 && SelfFlow) w = SelfFlow->MaxContentWidth;
    else w = InnerWidth;
  } else if (d == dsInlineBlock || d == dsTableCell || d == dsInlineFlex || d == dsInlineTable ||
             isAbsoluteOrFixed(pos) || pos == epRunning || IsFloated(this) || isBlockButton(*this, d)) {
    const float minC = MinContentWidth(), maxC = MaxContentWidth();
    if (containerDefinite) {
      w = std::max(minC, std::min(maxC, available - boxDelta));
    } else if (widthSet && ((pos != epStatic && pos != epRelative) || IsFloated(this))) {
      w = styleWidth;
    } else {
      w = std::min(maxC, std::max(minC, available - boxDelta));
      if (d == dsTableCell && widthSet) w = std::max(w, std::round(styleWidth));
    }
    if (pos == epRunning && (d == dsBlock || d == dsListItem)) {
      SetInsetOf(this, 3, left);
      SetInsetOf(this, 1, right);
      w = available - boxDelta - left - right;
    }
  } else if (isRoot) {
    w = available;
  } else if (HasFlag(efVertical)) {
    w = 0;
  } else {
    w = available - boxDelta;
  }

  w = FiniteOr0(w);
  // Under border-box the limits hold the border box, as a style width does;
  // a width taken from the container is the content box, so it is measured
  // with its paddings and borders against them.
  const float limitDelta = (!isRoot && !widthSet && sizing == bsBorderbox) ? paddings + borders : 0.0f;
  w = std::min(w + limitDelta, AMaxWidth);
  w = std::max(w, AMinWidth) - limitDelta;  // the minimum wins over the maximum

  // A box-sizing that counts paddings and borders in the width can never
  // leave a negative content box, however large they are.
  if (isRoot || sizing == bsContentbox) InnerWidth = w;
  else if (sizing == bsBorderbox) InnerWidth = widthSet ? w - borders - paddings : w;
  else InnerWidth = widthSet ? w - borders - paddings : w - paddings;
  InnerWidth = std::max(0.0f, FiniteOr0(InnerWidth));
  return definite;
}

bool VerticalFillHeight(const TElement* E, float& H) {
  if (!E->HasFlag(efVertical) || !E->Style() || IsFloated(E)) return false;
  const TDisplayStyle d = E->Style()->Display();
  const TElementPosition pos = E->Style()->Position();
  if ((d != dsBlock && d != dsListItem) || (pos != epStatic && pos != epRelative)) return false;
  const TElement* c = dynamic_cast<const TElement*>(E->Container);
  if (!c || c == E || !c->HasFlag(efVertical) || !(c->InnerHeight > 0)) return false;
  // Its own edges along the height are the ones turned to its sides.
  H = std::max(0.0f, FiniteOr0(c->InnerHeight - E->InnerDeltaX() - E->OuterDeltaX()));
  return true;
}

bool TElement::ResolveHeight() {
  if (!Container || Container == this) return true;
  if (!Style()) return false;
  const int userHeight = GetUserHeight();
  if (userHeight != 0 && !IsReplacedElement()) {
    InnerHeight = float(userHeight);
    return true;
  }
  const TElementPosition pos = Style()->Position();
  // An absolute or fixed box measures against its containing block, whose
  // height is settled by the time such boxes are placed.
  const bool outOfFlow = isAbsoluteOrFixed(pos);
  float cbw = 0, cbh = 0;
  if (outOfFlow) AbsoluteContainingSize(this, cbw, cbh);
  const float* base = outOfFlow ? &cbh : nullptr;
  float styleHeight = 0, top = 0, bottom = 0;
  bool percent = false;
  float h = 0;
  bool definite = false;
  if (SetHeightOf(this, styleHeight, &percent, base) &&
      ((Container->SizeFlags & sfHeightDefinite) || outOfFlow || !percent)) {
    h = styleHeight;
    definite = true;
  } else if (outOfFlow && !IsReplacedElement() && SetInsetOf(this, 0, top, base) && SetInsetOf(this, 2, bottom, base)) {
    h = cbh - top - bottom;
    definite = true;
  } else if (Document && Document->BodyElement == this && StyledParent()) {
    // The body fills its parent's height.
    InnerHeight = std::max(0.0f, FiniteOr0(StyledParent()->InnerHeight - InnerDeltaY() - OuterDeltaY()));
    return true;
  } else if (!VerticalFillHeight(this, h)) {
    h = ContentHeight;
  }
  const float edges = SizingEdgesY(this);
  // A height taken from the content is the content box already: it is
  // measured with the edges against the limits, which hold the same box as
  // a style height, and keeps them (an absolutely placed border-box box
  // sized by its text lost its paddings and borders to its text).
  const float contentEdges = definite ? 0.0f : edges;
  h = FiniteOr0(h) + contentEdges;
  h = std::min(h, MaxHeight());
  h = std::max(h, MinHeight());
  InnerHeight = std::max(0.0f, FiniteOr0(h - edges));
  return definite;
}

// The floats beside its top edge: its height is not known before its
// content is laid out, and a height left from an earlier layout would give
// it another width than the same page loaded fresh.
float FloatRoomCut(const TElement* E) {
  const auto* c = static_cast<const TElement*>(E->Container);
  if (!c || c == E) return 0;
  const THtDocument* doc = E->Document;
  if (doc && doc->FFloatRoomBox == E) return doc->FFloatRoomCut;
  // The rest of an inline box a page end cut, kept where its line stood,
  // keeps the width it had there where this page's floats leave it more.
  float kept = 0;
  if (doc && doc->FPaging && !doc->FPaging->InlineRestPlaces.empty())
    if (const auto place = doc->FPaging->InlineRestPlaces.find(E);
        place != doc->FPaging->InlineRestPlaces.end() && place->second.KeptPage == doc->Page)
      kept = place->second.GoingOnCut;
  const TBlockFloats* map = c->FloatMapIfAny();
  if (!map || !E->OwnFloatContext() || IsFloated(E)) return kept;
  const float top = E->OuterRect.Top + E->MarginTop;
  return std::max(kept, PastOwnMargin(E, 3, map->Left->EdgeAtRow(top)) + PastOwnMargin(E, 1, map->Right->EdgeAtRow(top)));
}

void TElement::CalcBoxSize(float HorizontalDelta, float VerticalDelta, float AMinWidth, float AMaxWidth) {
  bool wDef = ResolveWidth(HorizontalDelta, AMinWidth, AMaxWidth);
  bool hDef = ResolveHeight();
  float iw = 0, ih = 0;
  bool keepAspect = false;
  if (GetIntrinsicSize(iw, ih, keepAspect)) {
    iw = FiniteOr0(iw);
    ih = FiniteOr0(ih);
    if (!wDef) InnerWidth = iw;
    if (!hDef) InnerHeight = ih;
    float sw = 0;
    if (!SetWidthOf(this, sw)) SizeFlags |= sfWidthFixed;
    float sh = 0;
    if (!SetHeightOf(this, sh)) SizeFlags |= sfHeightFixed;
    if (keepAspect) {
      if (wDef && !hDef && iw != 0) InnerHeight = InnerWidth * ih / iw;
      else if (hDef && !wDef && ih != 0) InnerWidth = InnerHeight * iw / ih;
    }
    if (InnerWidth > AMaxWidth) {
      InnerWidth = AMaxWidth;
      if (!hDef && keepAspect && iw != 0) InnerHeight = InnerWidth * ih / iw;
    }
    if (InnerHeight > MaxHeight()) {
      InnerHeight = MaxHeight();
      if (!wDef && keepAspect && ih != 0) InnerWidth = InnerHeight * iw / ih;
    }
    InnerWidth = std::max(InnerWidth, AMinWidth);
    InnerHeight = std::max(InnerHeight, MinHeight());
    ContentWidth = InnerWidth;
    ContentHeight = InnerHeight;
    wDef = hDef = true;
  }
  OuterRect.Right = OuterRect.Left + InnerWidth + HorizontalDelta;
  OuterRect.Bottom = OuterRect.Top + InnerHeight + VerticalDelta;
  if (THtLineBlock* run = FirstRun()) {
    run->LogicalWidth = InnerWidth;
    run->LogicalHeight = InnerHeight;
  }
}

namespace {

// Whether E's margins are taken turned: in vertical writing inside a
// container also in vertical writing, whose lines are laid out across and
// turned afterwards. A box in vertical writing inside upright lines keeps
// its margins on their own sides there.
bool marginsTurn(const TElement& E) {
  if (!E.HasFlag(efVertical)) return false;
  const TStyledHTMLNode* c = E.Container;
  return c && c != &E && c->HasFlag(efVertical);
}

}  // namespace

void TElement::TakeStyleSideMargins() {
  const IElementStyleFacts* st = Style();
  const TDisplayStyle d = st ? st->Display() : dsInline;
  if (!takesMargins(*this, st, d)) {
    MarginLeft = MarginRight = 0;
    return;
  }
  // A container whose width waits for its content (a shrink-to-fit box)
  // has none yet for a percentage to take a share of: such a margin adds
  // nothing to the content's min- and max-content widths, and the content
  // pass takes it against the settled width.
  const bool noBase = st->RelativeGroupInline(IElementStyleFacts::TEdgeGroup::Margin) && Container && Container != this &&
                      !(Container->SizeFlags & sfWidthDefinite);
  static const TCSSProperty ids[4] = {cspMarginTop, cspMarginRight, cspMarginBottom, cspMarginLeft};
  static const StringView names[4] = {u"margin-top", u"margin-right", u"margin-bottom", u"margin-left"};
  auto side = [&](int Side) {
    TMeasure m;
    if (noBase && st->DeclaredMeasureOf(ids[Side], names[Side], m) && m.FMUnit == muPercent) return 0.0f;
    return FiniteOr0(st->MarginPx(Side));
  };
  if (!marginsTurn(*this)) {
    MarginLeft = side(3);
    MarginRight = side(1);
  } else if (d != dsInline) {
    // Vertical writing: the sides are the style's top and bottom.
    MarginLeft = side(0);
    MarginRight = side(2);
  }
}

void TElement::TakeStyleMargins() {
  const IElementStyleFacts* st = Style();
  const TDisplayStyle d = st ? st->Display() : dsInline;
  if (takesMargins(*this, st, d)) {
    MarginLeft = FiniteOr0(st->MarginPx(3));
    MarginRight = FiniteOr0(st->MarginPx(1));
    // An inline box's top and bottom margins are left as they are.
    if (d != dsInline) {
      MarginTop = FiniteOr0(st->MarginPx(0));
      MarginBottom = FiniteOr0(st->MarginPx(2));
    }
    if (marginsTurn(*this)) {
      std::swap(MarginTop, MarginLeft);
      std::swap(MarginBottom, MarginRight);
    }
  } else {
    MarginTop = MarginRight = MarginBottom = MarginLeft = 0;
  }
  float* kept = Memos().StyleMargins;
  kept[0] = MarginTop;
  kept[1] = MarginRight;
  kept[2] = MarginBottom;
  kept[3] = MarginLeft;
}

void TElement::BeforeCalcLayout() {
  if (!BeforeOwnLayout() || !LayoutDepthLeft()) return;
  TLayoutDepth depth;
  if (TElement* b = AsElement(Before)) b->BeforeCalcLayout();
  for (int i = 0; i < Count(); ++i)
    if (TElement* c = AsElement(GetNodes()->Get(i)); c && !c->IsText() && DisplayOf(c) != dsNone)
      c->BeforeCalcLayout();
  if (TElement* a = AsElement(After)) a->BeforeCalcLayout();
  if (auto* items = TextItemsIfAny(); items && GroupsLooseText(*this))
    for (TTextItemSlot& t : *items) t.Item->BeforeCalcLayout();
}

uint64_t NextBoxPrepareEpoch() {
  static std::atomic<uint64_t> clock{0};
  return clock.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Nothing box building does after a box's own build reads what this
// changes or changes what it reads (the margins, the own flow's lines and
// the first run's flags), so the box is made ready at once instead of in
// a second walk over the whole tree, whose every node has left the cache
// by then.
bool TElement::PrepareBuiltBox() {
  // Only in the document's pass; other builds (a drawing's content at
  // paint time) are followed by no walk.
  if (!Document || !Document->BoxPrepareEpoch) return false;
  TPrepareMemo& m = Memos().Prepare;
  m.At = Document->BoxPrepareEpoch;
  m.Depth = LayoutDepth();
  m.Children = BeforeOwnLayout();
  if (!m.Children || !LayoutDepthLeft()) return m.Subtree = true;
  // The pseudo-elements, built with the box, are made ready here as the
  // walk would, one level down.
  bool pseudo = true;
  {
    TLayoutDepth depth;
    if (TElement* b = AsElement(Before)) pseudo = b->PrepareBuiltBox();
    if (TElement* a = AsElement(After)) pseudo = a->PrepareBuiltBox() && pseudo;
  }
  const THtNodeList* l = ChildNodeList();
  const int n = l ? l->Count() : 0;
  m.Subtree = pseudo && (n == 0 || (m.ChildrenAt == m.At && m.ChildList == l && m.ChildCount == n));
  return m.Subtree;
}

void TElement::NoteChildrenPrepared(const THtNodeList* Children, bool Prepared) {
  if (!Document || !Document->BoxPrepareEpoch) return;
  TPrepareMemo& m = Memos().Prepare;
  m.ChildrenAt = Prepared ? Document->BoxPrepareEpoch : 0;
  m.ChildList = Children;
  m.ChildCount = Children ? Children->Count() : 0;
}

void TElement::BeforeLayoutPass(uint64_t Epoch) {
  const TPrepareMemo& m = MemosRead().Prepare;
  const bool ready = m.At == Epoch && m.Depth == LayoutDepth();
  if (ready && m.Subtree) return;
  if (!(ready ? m.Children : BeforeOwnLayout()) || !LayoutDepthLeft()) return;
  TLayoutDepth depth;
  if (TElement* b = AsElement(Before)) b->BeforeLayoutPass(Epoch);
  for (int i = 0; i < Count(); ++i)
    if (TElement* c = AsElement(GetNodes()->Get(i)); c && !c->IsText() && DisplayOf(c) != dsNone)
      c->BeforeLayoutPass(Epoch);
  if (TElement* a = AsElement(After)) a->BeforeLayoutPass(Epoch);
  if (auto* items = TextItemsIfAny(); items && GroupsLooseText(*this))
    for (TTextItemSlot& t : *items) t.Item->BeforeLayoutPass(Epoch);
}

bool TElement::BeforeOwnLayout() {
  StartPage = -1;
  ExcludeFlag(efPBBeforeProcessed);
  ExcludeFlag(efPBAfterProcessed);
  if (KeepsLayout()) {
    // Its style did not change: the margins are those it took last time.
    const float* kept = MemosRead().StyleMargins;
    MarginTop = kept[0];
    MarginRight = kept[1];
    MarginBottom = kept[2];
    MarginLeft = kept[3];
    if (THtLineBlock* first = FirstRun()) first->Flags.Exclude(trfProcessed);
    return false;
  }

  TakeStyleMargins();
  // A flow going on from where its last pass ended keeps its lines.
  if (TFlow* f = SelfFlow.get(); f && !f->FResuming) {
    // Runs hidden at the end of the chain take no part in the new pass.
    while (f->LastBlock && f->LastBlock->Hidden()) {
      THtLineBlock* prev = f->LastBlock->PreviousBlock();
      f->LastBlock->SetPreviousBlock(nullptr);
      f->LastBlock = prev;
      if (!prev) f->FirstBlock = nullptr;
    }
    if (f->LastBlock) f->LastBlock->SetNextBlock(nullptr);
    f->FirstNonPrintedBlock = f->FirstBlock;
    f->Line = 0;
    f->FLeadCount = 0;
    f->FLines.assign(1, THtLineInfo{});
    // Through the pass's memo: the line pass reads the same value next.
    int lineHeight = 0;
    if (TMeasure lh; LayoutLineHeightOf(this, lh) && !lh.GetAuto() && !lh.Has(mfInitial)) lineHeight = lh.ToIntPixels();
    f->FLines[0].Height = float(lineHeight);
    f->FCurX = float(f->TextIndent);
    const float band = std::max(float(lineHeight), 1.0f) + float(f->TextIndent);
    f->FLines[0].LeftOffset = int(std::round(GetLeft(0, band)));
    f->FLines[0].RightOffset = int(std::round(GetRight(0, band)));
    f->FHeight = 0;
    f->StartY = 0;
    f->FCurY = VDelta;
  }
  if (THtLineBlock* first = FirstRun()) first->Flags.Exclude(trfProcessed);
  return true;
}

}  // namespace ht
