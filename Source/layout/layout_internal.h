#pragma once
// Helpers shared by the line and placement passes of layout.
#include <cmath>
#include <cstdint>

#include "css/css_keywords.h"
#include "layout/flow.h"
#include "platform/rtl/numeric.h"

namespace ht {

class TElement;
class TStyledHTMLNode;
class THtLineBlock;

// Inline blocks, inline flex and inline tables: boxes that sit on a line.
inline bool IsInlineBlockLike(TDisplayStyle d) { return d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable; }

// Whole pixels up, overlooking float noise: sizes summed from fractions
// land a hair off a whole number (382.00003), by how much depending on
// the order they were summed in, and a plain ceiling would make the same
// line a pixel wider in one layout than in another.
inline int CeilPx(float V) { return IntHeld(std::ceil(V - 1.0f / 1024)); }

// The element's used line-height in pixels when set (neither auto nor
// initial); Number tells a bare number (a factor of the font size).
bool LineHeightPx(const TStyledHTMLNode* N, float& Px, bool* Number = nullptr);
bool LineHeightPx(const TElement* E, float& Px, bool* Number = nullptr);

// A flow's content rectangle, laid out from the content box's corner, as
// its owner keeps it: from the margin box's corner, holding the box (W by
// H) and all of its content, however far that reaches. The content layout
// and relayout in place settle it by this one rule.
TRectF SettleContentRect(TRectF C, const TElement& Owner, float W, float H);

// E's one run as box building leaves it for a block or inline-level box
// of display D (entry 0 of its runs, made when missing): the box's outer
// size, its vertical alignment, its break flags and ascent. A box that
// takes its built size back replays the build through this, so the two
// cannot part.
THtLineBlock* SetUpBlockRun(TElement& E, TDisplayStyle D, TVAlign VAlign);

// Whether the line before E's line in its container's flow holds a block.
bool BlockLineAbove(const TElement* E);

// A block whose top and bottom margins touch (no height, border or padding
// between them): margins collapse through it.
bool IsEmptyCollapsible(const TElement* E);
// How far floats reaching Edge in on one side (1 right, 3 left) push a box
// with its own formatting context: its border box keeps clear of them, but
// a margin of its own on that side may lie beside them.
float PastOwnMargin(const TElement* E, int Side, float Edge);
// The width the floats beside the top of E, a box of its own formatting
// context in its container's flow, take from the room its container gives:
// the cut its line set while it is laid out again beside them. 0 for a box
// that floats or has no float map beside it.
float FloatRoomCut(const TElement* E);
// The part of the bottom margin of line Line's empty block that the space
// above it already gave (its own top margin, or the bottom margin of the
// block before it): the margins collapse through the block, so the next
// line starts that much higher. 0 when the line holds no such block.
float EmptyBlockMarginAbove(const TFlow& F, int Line);
// When line Line holds an empty block and every line before it does too,
// at the top of an owner whose top margin meets them, the owner's top
// margin joins all their margins.
void JoinLeadingEmptyMargins(TFlow& F, int Line);
// The last line of F that takes room. The lines after it hold only
// positioned boxes and floats, which take none: the bottom margin of the
// block on that line is the one that meets its owner's.
int LastLineTakingRoom(const TFlow& F);

// The height a block in vertical writing takes from its container, also
// in vertical writing, when its own is auto: as a block in horizontal
// writing fills its container's width, it fills the container's height
// (less its own edges along it). False when that does not apply.
bool VerticalFillHeight(const TElement* E, float& H);

// Whether a flow shows anything on the page being laid out: a float or an
// absolute box among its printed runs counts by what its own flow shows.
bool FlowShowsOnPage(const TFlow& Flow, int Depth = 0);

// Whether an absolute box among the runs a flow prints on this page, or
// among those of the boxes it holds, was cut at the page end or reaches
// past it where it now stands: such a box may reach below its owner's
// bottom, and its lines were cut for where it was laid out.
bool AbsoluteBoxPassesPageEnd(const TFlow& Flow, float PageBottom, int Depth = 0);
// Whether the lines of a box among the runs a flow prints on this page, or
// of the boxes those hold, run on past the page end where they now stand:
// a box of fixed height may hold lines below its own bottom.
bool ContentPassesPageEnd(const TFlow& Flow, float PageBottom, int Depth = 0);

// On paper: whether E is a box of a set height (or min-height) whose own
// content goes on past this page, so that each page shows its part of
// that height.
bool SetHeightGoesOn(const TElement& E);

// On paper: an inline box of a set height (or min-height) that passes the
// page end, its own lines going on past it and its content Shown pixels
// of that height above the end, has shown that part of its height; the
// next page holds the rest.
void ShowsPartOfSetHeight(TElement& E, float Shown);

// Whether R opens an inline element that has no content but paddings,
// borders or margins: such a run takes a line of its own height.
bool IsEmptyInlineWithEdgesRun(const THtLineBlock* R);

// The line entry's metrics from the collected ones.
void FinishLineMetrics(TFlow& F, THtLineBlock* FirstBox, THtLineBlock* LastBox, THtLineSize& S, PHtLineInfo L);

// Nesting of the recursive layout passes. Trees built by edits can be far
// deeper than the parser allows; past this depth a pass leaves the subtree
// as it is rather than exhaust the stack.
constexpr int kMaxLayoutDepth = 512;
int& LayoutDepth();
inline bool LayoutDepthLeft() { return LayoutDepth() < kMaxLayoutDepth; }
struct TLayoutDepth {
  TLayoutDepth() { ++LayoutDepth(); }
  ~TLayoutDepth() { --LayoutDepth(); }
  TLayoutDepth(const TLayoutDepth&) = delete;
  TLayoutDepth& operator=(const TLayoutDepth&) = delete;
};

// Content layouts run on this thread so far: the work of a layout pass,
// which scaling checks compare between nesting depths.
uint64_t& ContentLayoutCount();
// Elements the placing of out-of-flow boxes has visited on this thread so
// far: tests count them to see that paging a document costs each page work
// for what it holds, not for the whole document.
uint64_t& OutOfFlowVisitCount();
// Lines laid out and boxes built (not kept whole) on this thread so far:
// tests count them to see that an edit lays out only what it touched.
uint64_t& LinesLaidOutCount();
uint64_t& BoxesBuiltCount();

// The box whose padding-box corner an absolute box's insets count from: the
// nearest container that is positioned, floated or transformed, else the
// root.
const TElement* AbsoluteContainer(const TElement* E);

// How far right of its containing block's padding edge an absolute box
// with both side insets auto starts: the content edge of the block it
// was met in. 0 when that block lies left of the containing block, or
// sets its lines right to left (the box then starts at the right edge).
float StaticLeftInContainingBlock(const TElement* E);
// A fixed max-width as the widest the content may be: less the padding and
// border a border-box (or padding-box) max-width holds.
bool ContentMaxWidthOf(const TElement* E, float& Px);
// The narrowest a box asks its container to be, less its margins, padding
// and border: its min-content width, though no wider than a fixed
// max-width lets it be (its content then overflows it). A table is never
// narrower than its columns.
float NarrowestContribution(const TElement* E);
// The widest a box asks its container to be, less its margins, padding and
// border: its max-content width within a fixed max-width.
float WidestContribution(const TElement* E);
// Where the content box of the block an out-of-flow box was laid out in
// stands in the document: its run's place is counted from there.
TPointF StaticOrigin(const TElement* E);
// The block an out-of-flow box was laid out in: its nearest ancestor that
// holds lines or blocks.
const TElement* StaticBlockOf(const TElement* E);

// The size of an absolute or fixed box's containing block: the padding box
// of its absolute container (the viewport, less the root's margins, for the
// root), or the viewport for a fixed box. Widths, heights and insets in
// percentages are shares of it, and the insets of both sides leave the rest
// of it to the box. Placement counts a right or bottom inset from the
// document's client size when the container is the body (ClientForBody).
void AbsoluteContainingSize(const TElement* E, float& W, float& H, bool ClientForBody = false);
// Whether that width is known before the box's content is laid out.
bool AbsoluteContainingWidthDefinite(const TElement* E);
// On paper, where a top or bottom inset puts an absolute box of Height in
// its containing block's padding box on this page: counted from where
// that block began, on the page that showed its top, and no higher than
// this page's top. Laying: for the box's layout, whose place placement
// keeps on this page. False off paper, and for a box placed at its static
// place.
bool PagedInsetTop(TElement& E, float Height, float& Top, bool Laying);

// A new value for THtDocument::BoxPrepareEpoch, unique across documents.
uint64_t NextBoxPrepareEpoch();

}  // namespace ht
