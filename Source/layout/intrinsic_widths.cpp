// Intrinsic widths: the min-content and max-content widths of a box,
// gathered in its own flow while its runs are built, with the box's own
// width limits folded in.
#include <algorithm>
#include <cmath>

#include "document/document.h"
#include "document/element.h"
#include "layout/flow.h"
#include "layout/layout_style.h"

namespace ht {

namespace {

constexpr uint32_t kWidthFixed = 1;

// The style width in pixels when set and not a percentage.
bool fixedStyleWidth(const TElement* E, float& Px) {
  bool percent = false;
  return SetWidthOf(E, Px, &percent) && !percent;
}

// What a border-box (or padding-box) width or max-width holds beside the
// content: the padding, and for a border box the border too.
float sizingInsetX(const TElement* E) {
  const TBoxSizing sizing = BoxSizingOf(E);
  if (sizing != bsBorderbox && sizing != bsPaddingbox) return 0;
  const IElementStyleFacts* st = E->Style();
  float inner = st && st->HasGroupInline(IElementStyleFacts::TEdgeGroup::Padding) ? E->FPaddingLeft + E->FPaddingRight : 0.0f;
  if (sizing == bsBorderbox && st && st->HasGroupInline(IElementStyleFacts::TEdgeGroup::Border))
    inner += E->BorderLeft + E->BorderRight;
  return inner;
}

// The fixed style width as the content width it gives: clamped by fixed
// min- and max-widths, less the padding and border a border-box (or the
// padding a padding-box) width holds.
bool fixedContentWidth(const TElement* E, float& Px) {
  if (!fixedStyleWidth(E, Px)) return false;
  float limit = 0;
  if (FixedMaxWidthOf(E, limit)) Px = std::min(Px, limit);
  if (FixedMinWidthOf(E, limit)) Px = std::max(Px, limit);
  Px = std::max(0.0f, Px - sizingInsetX(E));
  return true;
}

}  // namespace

bool ContentMaxWidthOf(const TElement* E, float& Px) {
  if (!FixedMaxWidthOf(E, Px)) return false;
  Px = std::max(0.0f, Px - sizingInsetX(E));
  return true;
}

namespace {

// A content width held to a fixed max-width; a table is never narrower
// than its columns.
float withinMaxWidth(const TElement* E, float W) {
  const TDisplayStyle d = DisplayOf(E);
  if (d == dsTable || d == dsInlineTable) return W;
  float limit = 0;
  return ContentMaxWidthOf(E, limit) ? std::min(W, limit) : W;
}

}  // namespace

float NarrowestContribution(const TElement* E) { return withinMaxWidth(E, E->MinContentWidth()); }

float WidestContribution(const TElement* E) { return withinMaxWidth(E, E->MaxContentWidth()); }

bool TElement::IsFlexItem() const {
  if (IsText() || !Style() || Style()->Display() == dsNone) return false;
  // The root is its own container: a flex root is a container, no item.
  if (!Container || Container == this) return false;
  const TElementPosition p = Style()->Position();
  if (p == epAbsolute || p == epFixed) return false;
  const TDisplayStyle cd = DisplayOf(Container);
  if (cd == dsFlex) return true;
  // Printed, an inline-flex container is laid out as lines, as an inline
  // block is: its children stay boxes on those lines and wrap at the page's
  // width, where items would stand in one row past the paper's edge.
  return cd == dsInlineFlex && !(Document && Document->Paged);
}

namespace {

// A replaced element sized by its own content (a drop-down as wide as its
// options, a memo of its columns) asks for that size: the children it
// holds (options, a memo's text) are never laid out in its lines, so the
// widths its flow gathered from them say nothing of it.
bool ownSized(const TElement* E) { return E->IsReplacedElement() && (E->SizeFlags & kWidthFixed); }

}  // namespace

float TElement::MaxContentWidth() const {
  if (HasFlag(efVertical)) return ContentWidth;
  if (SelfFlow && !ownSized(this)) return SelfFlow->MaxContentWidth;
  // A flex item that never held content owns no flow to fold its set width
  // into; it still counts that width, as the same item does once it has held
  // content and kept its flow, so an emptied item and a fresh one agree.
  float w = 0;
  if (!IsFlexItem() || !fixedContentWidth(this, w)) return ContentWidth;
  return w;
}

float TElement::MinContentWidth() const {
  const bool flowWidths = SelfFlow && !HasFlag(efVertical);
  if (DisplayOf(this) == dsTableCell) return flowWidths ? SelfFlow->MinWidth : 0.0f;
  float w = 0;
  if (fixedContentWidth(this, w)) return flowWidths ? std::max(w, SelfFlow->MinWidth) : w;
  if (flowWidths && !ownSized(this)) return SelfFlow->MinWidth;
  if (!(SizeFlags & kWidthFixed)) return 0;
  if (IsReplacedElement()) return ContentWidth;
  // A box of blocks and lines that holds nothing needs no width of its own:
  // the width it was given is its container's share, and counted as its
  // need it came back into a shrink-to-fit or flex container, which grew by
  // it in one layout of a markup and not in another.
  const TDisplayStyle d = DisplayOf(this);
  const bool linesBox =
      d == dsBlock || d == dsListItem || d == dsFlex || d == dsInlineBlock || d == dsInlineFlex;
  if (linesBox && !HasFlag(efVertical)) return 0;
  return InnerWidth;
}

void TElement::UpdateMinMaxWidth(float AMinWidth, float AMaxWidth) {
  (void)AMaxWidth;
  const TDisplayStyle d = DisplayOf(this);
  if (d == dsTable || d == dsTableRow || d == dsInlineTable) return;
  if (SelfFlow) {
    SelfFlow->UpdateMinMax();
    SelfFlow->ContentMinWidth = SelfFlow->MinWidth;
  }
  const float minContent = MinContentWidth();
  // A border-box (or padding-box) min-width holds the padding and border
  // beside the content, as a max-width does.
  const float contentMin = AMinWidth > 0 ? std::max(0.0f, AMinWidth - sizingInsetX(this)) : AMinWidth;
  float w = 0;
  if (!(SizeFlags & kWidthFixed) || d == dsTableCell || IsFlexItem()) {
    if (SelfFlow) {
      SelfFlow->MinWidth = std::max({SelfFlow->MinWidth, contentMin, minContent});
      SelfFlow->MaxContentWidth = std::max(SelfFlow->MaxContentWidth, minContent);
    }
  } else if (fixedContentWidth(this, w)) {
    // With no flow, the content width is what a flow would have given:
    // the set width within its limits and box sizing, unrounded, so an
    // empty box counts as the same box holding content does.
    if (!SelfFlow) {
      ContentWidth = w;
    } else {
      SelfFlow->MaxContentWidth = std::max(SelfFlow->MaxContentWidth, minContent);
      SelfFlow->MinWidth = std::max(SelfFlow->MinWidth, InnerWidth);
    }
  }
  float maxW = 0;
  if (SelfFlow && ContentMaxWidthOf(this, maxW)) SelfFlow->MaxContentWidth = std::min(SelfFlow->MaxContentWidth, maxW);
}

}  // namespace ht
