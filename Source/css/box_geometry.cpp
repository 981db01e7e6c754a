// Box edges, rectangles, deltas, size limits and size facts of a styled node.
#include <algorithm>
#include <cmath>
#include <utility>

#include "css/styled_node.h"

namespace ht {

namespace {

using TEdgeGroup = IElementStyleFacts::TEdgeGroup;

bool inSet(TDisplayStyle d, std::initializer_list<TDisplayStyle> set) {
  return std::find(set.begin(), set.end(), d) != set.end();
}

// Matches only a plain percentage; a calc() with a percentage inside it is caught by isShare
// instead.
bool isPercent(const TMeasure& m) { return m.FMUnit == muPercent; }

// A percentage, or a calc() holding one: a share of the container's size.
bool isShare(const TMeasure& m) {
  if (isPercent(m)) return true;
  if (m.Calc)
    for (const TCSSToken& t : *m.Calc)
      if (t.CType == ctPercentage) return true;
  return false;
}

// Edge widths this close to 0 are stored as exactly 0.
float zeroTolerant(float x) { return std::fabs(x) <= 0.0001f ? 0.0f : x; }

}  // namespace

bool TStyledHTMLNode::isTextNode() const { return HasFlag(efText); }

// A node without style facts is never floated, so callers need not test FStyle first.
bool TStyledHTMLNode::floated() const { return FStyle && FStyle->Float() != fNone; }

// An answer of true does not rule out auto, so callers that need a length test GetAuto() as well.
bool TStyledHTMLNode::measureOf(TCSSProperty Id, StringView PropName, TMeasure& M) const {
  // Clears what M held from an earlier property, since callers reuse one TMeasure for several
  // questions.
  M = TMeasure();
  return FStyle && FStyle->MayDeclare(Id) && FStyle->DeclaredMeasureOf(Id, PropName, M);
}

// --- Filling ----------------------------------------------------------------------------

void TStyledHTMLNode::CalcEdges() {
  // Takes from the style the edges that hold no relative value. Relative padding and borders are
  // left to CalcRelativeEdges, which CalcSizeFlags runs. Side indexes go 0 top, 1 right, 2 bottom,
  // 3 left.
  const IElementStyleFacts* st = FStyle.get();
  const TDisplayStyle d = st ? st->Display() : dsInline;
  // Only the left and right margins are read from the style here. When this test fails the margins
  // keep the values they had, unlike padding and border, which are zeroed below.
  if (st && st->HasGroupInline(TEdgeGroup::Margin) && !st->RelativeGroupInline(TEdgeGroup::Margin) &&
      !inSet(d, {dsTableRow, dsTableRowGroup, dsTableCell})) {
    MarginRight = st->MarginPx(1);
    MarginLeft = st->MarginPx(3);
  }
  if (st && st->HasGroupInline(TEdgeGroup::Padding) && !st->RelativeGroupInline(TEdgeGroup::Padding)) {
    PaddingTop = st->PaddingPx(0);
    FPaddingRight = st->PaddingPx(1);
    PaddingBottom = st->PaddingPx(2);
    FPaddingLeft = st->PaddingPx(3);
  } else {
    // Zero stands for an undeclared group and also for a relative one, whose real values come from
    // CalcRelativeEdges.
    PaddingTop = FPaddingRight = PaddingBottom = FPaddingLeft = 0;
  }
  if (st && st->HasGroupInline(TEdgeGroup::Border) && !st->RelativeGroupInline(TEdgeGroup::Border)) {
    BorderTop = zeroTolerant(st->BorderWidthPx(0));
    BorderRight = zeroTolerant(st->BorderWidthPx(1));
    BorderBottom = zeroTolerant(st->BorderWidthPx(2));
    BorderLeft = zeroTolerant(st->BorderWidthPx(3));
  } else {
    BorderTop = BorderRight = BorderBottom = BorderLeft = 0;
  }
  // In a vertical box the top edge trades places with the left and the bottom with the right.
  // Padding of top 1, right 2, bottom 3, left 4 becomes top 4, right 3, bottom 2, left 1.
  if (HasFlag(efVertical)) {
    std::swap(MarginTop, MarginLeft);
    std::swap(MarginBottom, MarginRight);
    std::swap(PaddingTop, FPaddingLeft);
    std::swap(PaddingBottom, FPaddingRight);
    std::swap(BorderTop, BorderLeft);
    std::swap(BorderBottom, BorderRight);
  }
}

void TStyledHTMLNode::CalcRelativeEdges() {
  // Writes only the padding and border groups that hold relative values, so what CalcEdges stored
  // for the others stays. Margins are not touched.
  const IElementStyleFacts* st = FStyle.get();
  if (!st) return;
  const bool vertical = HasFlag(efVertical);
  if (st->HasGroupInline(TEdgeGroup::Padding) && st->RelativeGroupInline(TEdgeGroup::Padding)) {
    PaddingTop = st->PaddingPx(0);
    FPaddingRight = st->PaddingPx(1);
    PaddingBottom = st->PaddingPx(2);
    FPaddingLeft = st->PaddingPx(3);
    // The swap belongs inside each group's branch: a group not rewritten here was already swapped
    // by CalcEdges, and a second swap would undo that.
    if (vertical) {
      std::swap(PaddingTop, FPaddingLeft);
      std::swap(PaddingBottom, FPaddingRight);
    }
  }
  if (st->HasGroupInline(TEdgeGroup::Border) && st->RelativeGroupInline(TEdgeGroup::Border)) {
    BorderTop = st->BorderWidthPx(0);
    BorderRight = st->BorderWidthPx(1);
    BorderBottom = st->BorderWidthPx(2);
    BorderLeft = st->BorderWidthPx(3);
    if (vertical) {
      std::swap(BorderTop, BorderLeft);
      std::swap(BorderBottom, BorderRight);
    }
  }
}

void TStyledHTMLNode::CalcRects() {
  const IElementStyleFacts* st = FStyle.get();
  // Starts from the whole width and height and takes the scroll bars, margins, padding and borders
  // off in turn. A width of 200 with margins of 10, padding of 5 and borders of 1 on both sides,
  // and no scroll bar, leaves 168.
  InnerWidth = CalcWidth() - float(VScrollBarWidth());
  InnerHeight = CalcHeight() - float(HScrollBarHeight());
  // Without style facts only the scroll bars are taken off.
  if (!st) return;
  // Margins count whether declared or not: layout writes collapsed margins
  // into boxes that declare none.
  if (st->Display() != dsTableCell) {
    // Table cells are left out: their margins do not reduce the inner size.
    InnerWidth -= MarginLeft + MarginRight;
    InnerHeight -= MarginTop + MarginBottom;
  }
  if (st->HasGroupInline(TEdgeGroup::Padding)) {
    // The raw fields serve here, because the right-to-left exchange made by PaddingLeft() and
    // PaddingRight() does not change their sum.
    InnerWidth -= FPaddingLeft + FPaddingRight;
    InnerHeight -= PaddingTop + PaddingBottom;
  }
  if (st->HasGroupInline(TEdgeGroup::Border)) {
    InnerWidth -= BorderLeft + BorderRight;
    InnerHeight -= BorderTop + BorderBottom;
  }
}

void TStyledHTMLNode::GrowtoContainer() {
  for (TStyledHTMLNode* n = this; n;) {
    // Marks this box and the containers above it, up to and including the first whose width is
    // fixed. Beyond that one the content can't change any width, so the walk stops.
    const bool wasFixed = n->SizeFlags & sfWidthFixed;
    n->SizeFlags |= sfGrowsToContent;
    // The topmost box may be its own Container; without this test the walk would not end.
    if (n->Container == n || wasFixed) break;
    n = n->Container;
  }
}

void TStyledHTMLNode::OffsetRects(float dx, float dy) {
  // Only OuterRect needs to move, since the border, padding and inner rectangles are worked out
  // from it when asked for.
  OuterRect = {OuterRect.Left + dx, OuterRect.Top + dy, OuterRect.Right + dx, OuterRect.Bottom + dy};
}

void TStyledHTMLNode::MoveRectsTo(float X, float Y) {
  // The size is taken before OuterRect is overwritten, so the box moves without being resized.
  const float w = OuterRect.Right - OuterRect.Left, h = OuterRect.Bottom - OuterRect.Top;
  OuterRect = {X, Y, X + w, Y + h};
}

// --- Rectangles -------------------------------------------------------------------------

TRectF TStyledHTMLNode::BorderRect() const {
  return {OuterRect.Left + MarginLeft, OuterRect.Top + MarginTop, OuterRect.Right - MarginRight,
          OuterRect.Bottom - MarginBottom};
}

TRectF TStyledHTMLNode::PaddingRect() const {
  const TRectF b = BorderRect();
  return {b.Left + BorderLeft, b.Top + BorderTop, b.Right - BorderRight, b.Bottom - BorderBottom};
}

TRectF TStyledHTMLNode::InnerRect() const {
  // Works from OuterRect in one step and, unlike PaddingRect(), also leaves out the scroll bars at
  // the right and bottom. An outer span of 0 to 100 with margins of 10, borders of 2, padding of 5
  // and no scroll bar gives 17 to 83.
  return {OuterRect.Left + MarginLeft + BorderLeft + PaddingLeft(), OuterRect.Top + MarginTop + BorderTop + PaddingTop,
          OuterRect.Right - float(VScrollBarWidth()) - MarginRight - PaddingRight() - BorderRight,
          OuterRect.Bottom - float(HScrollBarHeight()) - MarginBottom - BorderBottom - PaddingBottom};
}

// The answer is the same border box whichever line is asked for.
TRectF TStyledHTMLNode::Rects(int /*Line*/) const { return BorderRect(); }

// --- Sizes ------------------------------------------------------------------------------

float TStyledHTMLNode::PaddingLeft() const {
  // In right-to-left text the two horizontal paddings trade places. With 4 stored as left and 8 as
  // right, this answers 8 and PaddingRight() answers 4.
  return FStyle && FStyle->CalculatedDirection() == cdRTL ? FPaddingRight : FPaddingLeft;
}

float TStyledHTMLNode::PaddingRight() const {
  return FStyle && FStyle->CalculatedDirection() == cdRTL ? FPaddingLeft : FPaddingRight;
}

float TStyledHTMLNode::InnerDeltaX() const {
  // Text nodes carry no edges of their own. For other nodes this is the scroll bar plus both
  // paddings, the part that lies inside the border.
  if (isTextNode()) return 0;
  float d = float(VScrollBarWidth());
  if (FStyle && FStyle->HasGroupInline(TEdgeGroup::Padding)) d += FPaddingLeft + FPaddingRight;
  return d;
}

float TStyledHTMLNode::InnerDeltaY() const {
  if (isTextNode()) return 0;
  float d = float(HScrollBarHeight());
  if (FStyle && FStyle->HasGroupInline(TEdgeGroup::Padding)) d += PaddingTop + PaddingBottom;
  return d;
}

float TStyledHTMLNode::OuterDeltaX() const {
  // Margins and borders, the part that InnerDeltaX() does not count. Without style facts this is
  // 0, while InnerDeltaX() still counts the scroll bar.
  if (isTextNode() || !FStyle) return 0;
  float d = MarginLeft + MarginRight;
  if (FStyle->HasGroupInline(TEdgeGroup::Border)) d += BorderLeft + BorderRight;
  return d;
}

float TStyledHTMLNode::OuterDeltaY() const {
  // Inline boxes add nothing vertically, though OuterDeltaX() still counts their horizontal
  // margins and borders.
  if (isTextNode() || !FStyle || FStyle->Display() == dsInline) return 0;
  float d = MarginTop + MarginBottom;
  if (FStyle->HasGroupInline(TEdgeGroup::Border)) d += BorderTop + BorderBottom;
  return d;
}

// The four deltas are the distances from the sides of OuterRect to the sides of InnerRect(), so a
// change to the edges counted in one must be made in the other.
float TStyledHTMLNode::LeftDelta() const { return PaddingLeft() + MarginLeft + BorderLeft; }
float TStyledHTMLNode::TopDelta() const { return PaddingTop + MarginTop + BorderTop; }
// The vertical scroll bar takes its room on the right, which is why LeftDelta() has no such term.
float TStyledHTMLNode::RightDelta() const {
  return PaddingRight() + MarginRight + BorderRight + float(VScrollBarWidth());
}
float TStyledHTMLNode::BottomDelta() const {
  return PaddingBottom + MarginBottom + BorderBottom + float(HScrollBarHeight());
}

// The size limits below are asked of every box several times per pass and
// seldom declared: an undeclared one answers before any measure is made.

float TStyledHTMLNode::MaxWidth() const {
  if (!FStyle || !FStyle->MayDeclare(cspMaxWidth)) return NoSizeLimit;
  TMeasure m;
  // A percentage limits the width only where the container's width is definite. With no container,
  // or one of unknown width, the box stays unlimited.
  if (measureOf(cspMaxWidth, u"max-width", m) && !m.GetAuto() &&
      (!isPercent(m) || (Container && (Container->SizeFlags & sfWidthDefinite))))
    return float(m.ToIntPixels());
  return NoSizeLimit;
}

float TStyledHTMLNode::MaxHeight() const {
  if (!FStyle || !FStyle->MayDeclare(cspMaxHeight)) return NoSizeLimit;
  TMeasure m;
  if (!measureOf(cspMaxHeight, u"max-height", m) || m.GetAuto()) return NoSizeLimit;
  // A share of a height not known limits nothing, as for min-height: a box
  // of max-height 50% in a block as tall as its content keeps its height.
  const TElementPosition pos = FStyle->Position();
  const bool outOfFlow = pos == epAbsolute || pos == epFixed;
  const bool isRoot = !Container || Container == this;
  // The root and out-of-flow boxes skip the test for a known height. For the others the answer
  // rests on a bit set by CalcSizeFlags, so the flags must be up to date before this is asked.
  if (!isRoot && !outOfFlow && isShare(m) && !(SizeFlags & sfMaxHeightDefinite)) return NoSizeLimit;
  return float(m.ToIntPixels());
}

float TStyledHTMLNode::MinHeight() const {
  if (!FStyle || !FStyle->MayDeclare(cspMinHeight)) return 0.0f;
  TMeasure m;
  if (!measureOf(cspMinHeight, u"min-height", m) || m.GetAuto()) return 0.0f;
  // A share of a height not known asks for nothing: a pane of min-height
  // 30% in a shell that has only a min-height of its own is as tall as its
  // content. Absolute and fixed boxes measure against their containing
  // block, whose height is known.
  const TElementPosition pos = FStyle->Position();
  const bool outOfFlow = pos == epAbsolute || pos == epFixed;
  const bool isRoot = !Container || Container == this;
  // The same test as in MaxHeight(), with 0 as the answer that changes nothing.
  if (!isRoot && !outOfFlow && isShare(m) && !(SizeFlags & sfMinHeightDefinite)) return 0.0f;
  return float(m.ToIntPixels());
}

float TStyledHTMLNode::MinWidth() const {
  TMeasure m;
  // The minimum is turned into a number here because m is filled again with the width below.
  const float mw = FStyle && FStyle->MayDeclare(cspMinWidth) && measureOf(cspMinWidth, u"min-width", m) && !m.GetAuto()
                       ? float(m.ToIntPixels())
                       : 0.0f;
  // A table of fixed width is not made narrower than its declared width, so the larger value wins:
  // min-width 100px with width 300px gives 300.
  if (FStyle && FStyle->Display() == dsTable && (SizeFlags & sfWidthFixed) && measureOf(cspWidth, u"width", m) &&
      !m.GetAuto())
    return std::max(mw, float(m.ToIntPixels()));
  return mw;
}

int TStyledHTMLNode::StyleHeight() const {
  TMeasure m;
  // An undeclared or auto height answers 0, which callers can't tell from a declared height of 0.
  return measureOf(cspHeight, u"height", m) && !m.GetAuto() ? m.ToIntPixels() : 0;
}

// --- Tests ------------------------------------------------------------------------------

bool TStyledHTMLNode::RelativeWidth() const {
  // The root is never relative, and a declared length settles the matter with false. A percentage,
  // or no width on an ordinary in-flow box, passes the question to the container. An undeclared
  // width on an out-of-flow, inline-block, inline-flex or inline-table box is true at once.
  if (!Parent()) return false;
  // A box that is its own Container is treated as having none, or the recursion would not end.
  const TStyledHTMLNode* c = Container != this ? Container : nullptr;
  TMeasure m;
  if (measureOf(cspWidth, u"width", m) && !m.GetAuto()) return isPercent(m) && c && c->RelativeWidth();
  if (OutofFlow() || (FStyle && inSet(FStyle->Display(), {dsInlineBlock, dsInlineFlex, dsInlineTable}))) return true;
  return c && c->RelativeWidth();
}

bool TStyledHTMLNode::RelativeHeight() const {
  if (!Parent()) return false;
  TMeasure m;
  // Without a declared height the content decides, so this is true whatever the container is. Only
  // a percentage is passed upwards.
  if (!measureOf(cspHeight, u"height", m) || m.GetAuto()) return true;
  if (isPercent(m)) return Container && Container != this && Container->RelativeHeight();
  return false;
}

bool TStyledHTMLNode::OutofFlow() const {
  if (!FStyle) return false;
  const TElementPosition p = FStyle->Position();
  // Relative positioning is not listed, because such a box keeps its place in the flow.
  return p == epAbsolute || p == epFixed || p == epRunning || floated();
}

bool TStyledHTMLNode::InFlow() const { return !OutofFlow(); }

bool TStyledHTMLNode::InFixedContainer() const {
  // The walk starts at the node itself, so a fixed box counts as lying in a fixed container.
  // Running boxes count as fixed.
  for (const TStyledHTMLNode* n = this; n; n = n->Container) {
    const TElementPosition p = n->FStyle ? n->FStyle->Position() : epStatic;
    if (p == epFixed || p == epRunning) return true;
    if (n->Container == n) break;
  }
  return false;
}

bool TStyledHTMLNode::InPositionedContainer() const {
  for (const TStyledHTMLNode* n = this; n; n = n->Container) {
    const TElementPosition p = n->FStyle ? n->FStyle->Position() : epStatic;
    // Absolute boxes count here besides the two kinds InFixedContainer() looks for; relative ones
    // do not.
    if (p == epAbsolute || p == epFixed || p == epRunning) return true;
    if (n->Container == n) break;
  }
  return false;
}

TStyledHTMLNode* TStyledHTMLNode::OffsetParent() {
  // Holds the highest styled ancestor seen so far, the answer when none is positioned or floated.
  // A node with no styled ancestor gets itself, so the result is never null.
  TStyledHTMLNode* top = this;
  for (THtNode* n = Parent(); n; n = n->Parent()) {
    TStyledHTMLNode* s = dynamic_cast<TStyledHTMLNode*>(n);
    // Parents that are not styled nodes are passed over and do not end the search.
    if (!s) continue;
    top = s;
    if (s->FStyle && (s->FStyle->Position() != epStatic || s->floated())) return s;
  }
  return top;
}

bool TStyledHTMLNode::IsBlock() const {
  // Table cells and inline-level boxes are not blocks by this test; IsBlockOrInlineBlock() adds
  // cells, inline blocks and inline tables.
  return !isTextNode() && FStyle &&
         inSet(FStyle->Display(), {dsBlock, dsTable, dsTableRow, dsTableRowGroup, dsListItem, dsFlex});
}

bool TStyledHTMLNode::IsBlockOrInlineBlock() const {
  return !isTextNode() && FStyle &&
         inSet(FStyle->Display(), {dsBlock, dsInlineBlock, dsTable, dsTableRow, dsTableRowGroup, dsTableCell,
                                   dsListItem, dsFlex, dsInlineTable});
}

bool TStyledHTMLNode::IsBlockContainer() const {
  if (isTextNode()) return false;
  // The root and the body qualify before the style is looked at, so they are containers even
  // without style facts.
  if (!Parent() || SameTextAscii(Tag(), u"body")) return true;
  if (!FStyle) return false;
  const TElementPosition p = FStyle->Position();
  // A plain dsBlock is missing from the list on purpose of the walk in BlockContainer(), which
  // climbs past such boxes. It qualifies only by leaving the flow, floating, having overflow other
  // than visible, answering TableAsBlock(), or being a flex item as tested below.
  if (inSet(FStyle->Display(), {dsInlineBlock, dsTable, dsTableRow, dsTableCell, dsFlex, dsInlineFlex, dsInlineTable}) ||
      p == epAbsolute || p == epFixed || p == epRunning || floated() || FStyle->OverflowX() != eoVisible ||
      FStyle->OverflowY() != eoVisible || FStyle->TableAsBlock())
    return true;
  // A flex item lays its content out on its own: its floats stay inside it
  // and its height holds them.
  const TStyledHTMLNode* parent = StyledParent();
  return parent && parent->FStyle && FStyle->Display() != dsNone &&
         inSet(parent->FStyle->Display(), {dsFlex, dsInlineFlex});
}

TStyledHTMLNode* TStyledHTMLNode::BlockContainer() {
  // Climbs the Container chain to the nearest box that passes IsBlockContainer(). If none does,
  // the last box reached is returned, or this node when it has no Container, so the result is
  // never null.
  TStyledHTMLNode* n = Container;
  TStyledHTMLNode* last = this;
  while (n) {
    if (n->IsBlockContainer()) return n;
    last = n;
    if (n->Container == n) break;
    n = n->Container;
  }
  return last;
}

bool TStyledHTMLNode::IsAbsoluteContainer() const {
  if (isTextNode()) return false;
  // The root takes the absolute boxes that find no nearer holder. CalcSizeFlags relies on this
  // when it climbs to the box that holds an absolute one.
  if (!Parent()) return true;
  return FStyle && (FStyle->Position() != epStatic || floated() || FStyle->HasTransform());
}

namespace {
// Both tables are indexed by side in the order top, right, bottom, left. They must stay in step,
// because measureOf() is given the id and the name of the same property.
const char16_t* const marginNames[4] = {u"margin-top", u"margin-right", u"margin-bottom", u"margin-left"};
const TCSSProperty marginIds[4] = {cspMarginTop, cspMarginRight, cspMarginBottom, cspMarginLeft};
}

bool TStyledHTMLNode::CanCollapseMargin(int Side) const {
  if (isTextNode() || !FStyle || OutofFlow() ||
      !inSet(FStyle->Display(), {dsBlock, dsTableRow, dsTableRowGroup, dsListItem}))
    return false;
  // Only top (0) and bottom (2) go through the checks below. Any other Side is answered here,
  // which also keeps it from indexing the tables.
  if (Side != 0 && Side != 2) return true;
  TMeasure m;
  // The margin must be declared and not auto, and nothing may stand between it and the content: no
  // border on that side and padding of exactly 0.
  return FStyle->BorderStyle(Side) == lsNone && measureOf(marginIds[Side], marginNames[Side], m) && !m.GetAuto() &&
         (Side == 0 ? PaddingTop : PaddingBottom) == 0;
}

bool TStyledHTMLNode::HasNonAutoMargin(int Side) const {
  // The same gate as in CanCollapseMargin(), with flex boxes let in as well.
  if (isTextNode() || !FStyle || OutofFlow() ||
      !inSet(FStyle->Display(), {dsBlock, dsTableRow, dsTableRowGroup, dsListItem, dsFlex}))
    return false;
  // Guards the look-up below, whose tables have entries for 0 to 3 only.
  if (Side < 0 || Side > 3) return true;
  TMeasure m;
  return measureOf(marginIds[Side], marginNames[Side], m) && !m.GetAuto();
}

// --- Size facts -------------------------------------------------------------------------

bool TStyledHTMLNode::SizeFlagsOnlyAdd() const {
  // Tells whether CalcSizeFlags, called without Reset, can only add bits. Rows and row groups copy
  // their container's flags and running boxes get a fresh value, so theirs can also lose bits.
  // Another plain assignment to SizeFlags there needs its case added here.
  const IElementStyleFacts* st = FStyle.get();
  if (!st) return true;
  const TDisplayStyle d = st->Display();
  return d != dsTableRow && d != dsTableRowGroup && st->Position() != epRunning;
}

void TStyledHTMLNode::CalcSizeFlags(bool Reset) {
  // Records which sizes are fixed by the box's own lengths and which are definite, that is, known
  // through the container. The container's flags are read as they stand, so containers must be
  // done before their contents. A box with dsNone keeps the flags it had.
  const IElementStyleFacts* st = FStyle.get();
  if (!st || st->Display() == dsNone) return;
  CalcRelativeEdges();
  const bool isRoot = !Container || Container == this;
  // Without Reset the new facts are added to the old bits. The root starts with a fixed and
  // definite width, on which percentages further down can build.
  if (Reset) SizeFlags = isRoot ? (sfWidthFixed | sfWidthDefinite) : 0;
  if (GetUserWidth() != 0) SizeFlags |= sfWidthFixed | sfWidthDefinite;
  // The root reads its own bits in place of a container's, so this has to follow the lines that
  // set them.
  const uint32_t C = isRoot ? SizeFlags : Container->SizeFlags;
  // The root measures its percentages against the viewport, whose height is
  // known.
  const bool cW = C & sfWidthDefinite, cH = isRoot || (C & sfHeightDefinite);
  TDisplayStyle d = st->Display();
  // A replaced element can have a width and height of its own even when inline, so it goes through
  // the block branches instead of the inline one.
  if (IsReplacedElement() && d == dsInline) d = dsInlineBlock;
  const TElementPosition pos = st->Position();

  TMeasure m, m2;
  // The measure is overwritten even when the answer is false, so m and m2 are of use only right
  // after an answer of true.
  auto set = [&](TCSSProperty id, StringView name, TMeasure& out) {
    return measureOf(id, name, out) && !out.GetAuto();
  };
  // Has a measure of its own, so a question asked through it leaves m and m2 alone.
  auto pct = [&](TCSSProperty id, StringView name) {
    TMeasure x;
    return measureOf(id, name, x) && isPercent(x);
  };
  // A length fact: fixed and definite, or definite by the container.
  auto fact = [&](const TMeasure& x, uint32_t fixedBits, uint32_t definiteBit, bool containerDefinite) {
    // A length such as 200px sets all the fixedBits. A percentage such as 50% sets at most the
    // definite bit, and that only if the container's size is definite.
    if (!isPercent(x)) SizeFlags |= fixedBits;
    else if (containerDefinite) SizeFlags |= definiteBit;
  };
  // Heights: a calc() holding a percentage is a share of the container's
  // height too, no height of its own while that height is not known.
  auto heightFact = [&](const TMeasure& x, uint32_t fixedBits, uint32_t definiteBit, bool containerDefinite) {
    if (!isShare(x)) SizeFlags |= fixedBits;
    else if (containerDefinite) SizeFlags |= definiteBit;
  };
  auto sameSet = [&](TCSSProperty ia, StringView a, TCSSProperty ib, StringView b) {
    // Equal limits pin the size as a declaration would: min-width 200px with max-width 200px acts
    // like width 200px. The units must agree too, so 50px and 50% do not match. m is left holding
    // the value for the caller.
    return set(ia, a, m) && set(ib, b, m2) && m.FMUnit == m2.FMUnit && m.FValue == m2.FValue;
  };
  const bool hasMargin = st->HasGroupInline(TEdgeGroup::Margin);
  const bool hasPadding = st->HasGroupInline(TEdgeGroup::Padding);
  const bool pctGroup = st->RelativeGroupInline(TEdgeGroup::Margin) || st->RelativeGroupInline(TEdgeGroup::Padding);
  const bool blockish = inSet(d, {dsBlock, dsInlineBlock, dsTable, dsTableCell, dsListItem, dsFlex, dsInlineFlex,
                                  dsInlineTable});

  // Horizontal facts.
  if (d == dsInline) {
    // The width of an inline box is settled at once; only percentage edges still need the
    // container.
    SizeFlags |= sfWidthFixed | sfWidthDefinite;
    const bool percentEdge =
        (hasMargin && (pct(cspMarginRight, u"margin-right") || pct(cspMarginLeft, u"margin-left"))) ||
        (hasPadding && st->RelativeGroupInline(TEdgeGroup::Padding) &&
         (pct(cspPaddingRight, u"padding-right") || pct(cspPaddingLeft, u"padding-left")));
    if (!percentEdge) SizeFlags |= sfHEdgesFixed | sfHEdgesDefinite;
    else if (cW) SizeFlags |= sfHEdgesDefinite;
  } else if (d == dsTableRow || d == dsTableRowGroup) {
    // Rows take the container's flags whole, heights included, and lose the bits set above. The
    // vertical part below has no branch for them.
    SizeFlags = C;
  } else if (blockish) {
    if (set(cspWidth, u"width", m)) {
      // A cell's declared width is not taken as fixed: like a percentage, it is definite only when
      // the container's width is.
      if (!isPercent(m) && d != dsTableCell) SizeFlags |= sfWidthFixed | sfWidthDefinite;
      else if (cW) SizeFlags |= sfWidthDefinite;
    } else if (sameSet(cspMinWidth, u"min-width", cspMaxWidth, u"max-width")) {
      fact(m, sfWidthFixed | sfWidthDefinite, sfWidthDefinite, cW);
    }
    // The root, and a box whose container has no style facts, are treated as lying in a plain
    // block.
    const TDisplayStyle cd =
        !isRoot && Container->FStyle ? Container->FStyle->Display() : dsBlock;
    // An in-flow block fills its container and so takes over both width facts from it: a block of
    // width 50% in a fixed container ends up fixed as well as definite. Flex items are left out,
    // since the flex layout decides their width.
    if (cW && inSet(d, {dsBlock, dsListItem, dsFlex}) && !floated() && (pos == epStatic || pos == epRelative) &&
        cd != dsFlex && cd != dsInlineFlex) {
      SizeFlags |= sfWidthDefinite;
      if (C & sfWidthFixed) SizeFlags |= sfWidthFixed;
    } else if (cW && (pos == epAbsolute || pos == epFixed) && set(cspLeft, u"left", m) && set(cspRight, u"right", m2)) {
      // With left and right both given, the width is what remains between them.
      SizeFlags |= sfWidthDefinite;
    } else if (pos == epRunning) {
      // Replaces the bits gathered so far, which is why SizeFlagsOnlyAdd() answers false for
      // running boxes.
      SizeFlags = sfWidthFixed | sfWidthDefinite;
    }
    // The limits come after the assignment above, so a running box keeps theirs.
    if (set(cspMinWidth, u"min-width", m)) fact(m, sfMinWidthFixed | sfMinWidthDefinite, sfMinWidthDefinite, cW);
    if (set(cspMaxWidth, u"max-width", m)) fact(m, sfMaxWidthFixed | sfMaxWidthDefinite, sfMaxWidthDefinite, cW);
    // The declarations are read only for percentage edges (m and m2 are
    // set again before their next use).
    auto anyDeclared = [&] {
      return measureOf(cspMarginLeft, u"margin-left", m) || measureOf(cspMarginRight, u"margin-right", m) ||
             measureOf(cspPaddingLeft, u"padding-left", m) || measureOf(cspPaddingRight, u"padding-right", m);
    };
    auto marginsSetNoPct = [&] {
      return set(cspMarginLeft, u"margin-left", m) && set(cspMarginRight, u"margin-right", m2) && !isPercent(m) &&
             !isPercent(m2) && !pct(cspPaddingLeft, u"padding-left") && !pct(cspPaddingRight, u"padding-right");
    };
    // The edges are fixed if no margin or padding is relative, if no horizontal one is declared,
    // or if both margins are set without percentages and neither padding is a percentage. With
    // padding-left 5% they are at best definite, through the container. The group test comes first
    // so that boxes without relative edges read no declarations.
    if (!pctGroup || !anyDeclared() || marginsSetNoPct())
      SizeFlags |= sfHEdgesFixed | sfHEdgesDefinite;
    else if (cW) SizeFlags |= sfHEdgesDefinite;
  }

  // Vertical facts.
  if (d == dsInline) {
    // Every height fact of an inline box is settled at once, its limits included.
    SizeFlags |= sfHeightFixed | sfHeightDefinite | sfMinHeightFixed | sfMinHeightDefinite | sfMaxHeightFixed |
                 sfMaxHeightDefinite;
    const bool percentEdge =
        (hasMargin && (pct(cspMarginTop, u"margin-top") || pct(cspMarginBottom, u"margin-bottom"))) ||
        (hasPadding && (pct(cspPaddingTop, u"padding-top") || pct(cspPaddingBottom, u"padding-bottom")));
    if (!percentEdge) SizeFlags |= sfVEdgesFixed | sfVEdgesDefinite;
    else if (cH) SizeFlags |= sfVEdgesDefinite;
  } else if (blockish) {
    // Unlike a width, a height is not taken over from the container: an in-flow block that
    // declares none gains no height bit here, even in a container of definite height.
    if (set(cspHeight, u"height", m))
      heightFact(m, sfHeightFixed | sfHeightDefinite, sfHeightDefinite, cH);
    else if (sameSet(cspMinHeight, u"min-height", cspMaxHeight, u"max-height"))
      heightFact(m, sfHeightFixed | sfHeightDefinite, sfHeightDefinite, cH);
    // A fixed box is placed in the viewport, and an absolute one with no
    // placed box above it in the first page-sized box, whose height is known
    // whatever the flags of the box the tree hangs it under say.
    auto inFirstBox = [&] {
      const TStyledHTMLNode* a = StyledParent();
      while (a && !a->IsAbsoluteContainer()) a = a->StyledParent();
      // Either no holder was found, or the one found is the root itself.
      return !a || !a->Parent();
    };
    // Top and bottom together make the height definite but not fixed. The climb in inFirstBox runs
    // only for an absolute box whose container's height is not definite.
    if ((cH || pos == epFixed || (pos == epAbsolute && inFirstBox())) && (pos == epAbsolute || pos == epFixed) &&
        set(cspTop, u"top", m) && set(cspBottom, u"bottom", m2))
      SizeFlags |= sfHeightDefinite;
    // MinHeight() and MaxHeight() read the definite bits set here to decide whether a share of the
    // container's height may count.
    if (set(cspMinHeight, u"min-height", m))
      heightFact(m, sfMinHeightFixed | sfMinHeightDefinite, sfMinHeightDefinite, cH);
    if (set(cspMaxHeight, u"max-height", m))
      heightFact(m, sfMaxHeightFixed | sfMaxHeightDefinite, sfMaxHeightDefinite, cH);
    auto anyDeclared = [&] {
      return measureOf(cspMarginTop, u"margin-top", m) || measureOf(cspMarginBottom, u"margin-bottom", m) ||
             measureOf(cspPaddingTop, u"padding-top", m) || measureOf(cspPaddingBottom, u"padding-bottom", m);
    };
    auto marginUnsetOrPct = [&] {
      return !set(cspMarginTop, u"margin-top", m) || isPercent(m) || !set(cspMarginBottom, u"margin-bottom", m2) ||
             isPercent(m2);
    };
    // The horizontal edge test turned round: this branch is for edges that may depend on the
    // container, and the rest fall to the fixed one. A margin-top of 10% gives at best
    // sfVEdgesDefinite.
    if (pctGroup && anyDeclared() &&
        (marginUnsetOrPct() || pct(cspPaddingTop, u"padding-top") || pct(cspPaddingBottom, u"padding-bottom"))) {
      if (cH) SizeFlags |= sfVEdgesDefinite;
    } else {
      SizeFlags |= sfVEdgesFixed | sfVEdgesDefinite;
    }
  }
}

}  // namespace ht
