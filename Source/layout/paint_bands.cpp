/*
 * Folds the paint reaches of a flow's runs into bands, in one walk forward over the run list and
 * one back over the bands made. Text runs take their reach from their line; other visited runs try
 * BoxPaintReach, then InlinePaintReach. A run with no reach leaves its band uncullable. Line and
 * box positions are read as they stand, so the lines must be settled first.
 */
#include "layout/paint_bands.h"

#include <algorithm>
#include <vector>

#include "css/element_style.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "markup/node_list.h"

namespace ht {

namespace {

// Serves as no limit sideways, and as the start value that the first real reach replaces in a min
// or max.
constexpr float kFar = 1000000;

// The body and the document paint the canvas's background, past any box.
bool isRootLike(const TElement& E) {
  return (E.Document && (&E == E.Document->BodyElement || &E == E.Document)) || E.Container == &E;
}

}  // namespace

bool BoxPaintReach(const THtLineBlock& B, TRectF& R, bool ForBands) {
  const TElement& E = *B.E;
  const TElementStyle* S = ElementStyleOf(&E);
  if (!S || S->fDisplay == dsInline || (S->fPosition != epStatic && S->fPosition != epRelative) ||
      S->Visibility != cvVisible || S->HasTransform() || S->Filter() || S->IsSet(cspBoxShadow) ||
      S->IsSet(cspOutline) || S->IsSet(cspOutlineStyle) || isRootLike(E))
    return false;
  if (E.HasFlag(efHasOutOfFlowElements) || E.HasFlag(efDragMoved) || E.HasFlag(efDesignerSelected) ||
      E.HasFlag(efVertical))
    return false;
  TRectF r = E.BorderRect();
  // The content rectangle counts from the box's own corner, so OuterRect moves it into the flow: a
  // border box of 100..200 with content -5..300 and OuterRect.Top 100 reaches 95..400.
  if (const TFlow* f = E.SelfFlow.get(); f && !(ForBands && !f->FirstBlock)) {
    const TRectF& c = f->ContentRect;
    // A content rectangle never measured says nothing.
    if (c.Right <= c.Left || c.Bottom <= c.Top) return false;
    r = TRectF{std::min(r.Left, c.Left + E.OuterRect.Left), std::min(r.Top, c.Top + E.OuterRect.Top),
               std::max(r.Right, c.Right + E.OuterRect.Left), std::max(r.Bottom, c.Bottom + E.OuterRect.Top)};
  }
  // A list marker stands beside the box.
  if (S->fDisplay == dsListItem) r.Left = -kFar, r.Right = kFar;
  R = r;
  return true;
}

bool InlinePaintReach(const TFlow& F, const THtLineBlock& B, float& Top, float& Bottom) {
  const TElement& E = *B.E;
  const TElementStyle* S = ElementStyleOf(&E);
  if (!S || S->fDisplay != dsInline || (S->fPosition != epStatic && S->fPosition != epRelative) ||
      S->Visibility != cvVisible || S->HasTransform() || S->IsSet(cspOutline) || S->IsSet(cspOutlineStyle) ||
      E.IsReplacedElement())
    return false;
  if (E.HasFlag(efHasBackground) || E.HasFlag(efHasBorder) || E.HasFlag(efDragMoved) ||
      E.HasFlag(efDesignerSelected) || E.HasFlag(efVertical))
    return false;
  const int first = E.StartLine(), last = E.EndLine();
  if (first < 0 || last < first || last >= F.LineCount()) return false;
  Top = kFar;
  Bottom = -kFar;
  // Lines at Y 100 and 120, each 20 high without margins, give 80..140 and 100..160, together
  // 80..160.
  for (int l = first; l <= last; ++l) {
    float top = 0, bottom = 0;
    TextPaintReach(F.FLines[size_t(l)], top, bottom);
    Top = std::min(Top, top);
    Bottom = std::max(Bottom, bottom);
  }
  return true;
}

void MakePaintBands(TFlow& F) {
  TFlow::TBands& all = F.Bands();
  std::vector<TFlow::TPaintBand>& bands = all.PaintBands;
  bands.clear();
  all.PaintBandsTreeStamp = TreeChangeStamp();
  all.PaintBandsStyleStamp = StyleChangeStamp();
  TFlow::TPaintBand band;
  size_t n = 0;
  // Runs of one text follow each other: whether it casts a text shadow is
  // looked up once for them all.
  const TElement* shadowE = nullptr;
  bool noShadow = false;
  for (THtLineBlock* b = F.FirstBlock; b; b = b->NextBlock(), ++n) {
    // 70 runs make bands of 32, 32 and 6, the last pushed after the loop. A band whose runs are
    // all passed over keeps its inverted range.
    if (n % kPaintBandRuns == 0) {
      if (n > 0) bands.push_back(band);
      band = TFlow::TPaintBand{nullptr, kFar, -kFar, true};
    }
    // Set before the Cullable test, so that an uncullable band still ends at its true last run;
    // its Top and Bottom may then cover only part of its runs.
    band.Last = b;
    if (!band.Cullable) continue;
    float top = 0, bottom = 0;
    if (IsPaintedText(*b)) {
      if (b->E != shadowE) {
        const TElementStyle* S = ElementStyleOf(b->E);
        shadowE = b->E;
        noShadow = S && S->NoTextShadow();
      }
      // The line index is checked before it is used on FLines. An element without a style counts
      // as casting a shadow.
      if (b->Line < 0 || b->Line >= F.LineCount() || b->E->HasFlag(efVertical) || !noShadow) {
        band.Cullable = false;
        continue;
      }
      TextPaintReach(F.FLines[size_t(b->Line)], top, bottom);
    } else if (VisitedInPaintPasses(*b)) {
      TRectF r;
      if (BoxPaintReach(*b, r, true)) {
        top = r.Top;
        bottom = r.Bottom;
      } else if (!InlinePaintReach(F, *b, top, bottom)) {
        band.Cullable = false;
        continue;
      }
    } else {
      continue;
    }
    band.Top = std::min(band.Top, top);
    band.Bottom = std::max(band.Bottom, bottom);
  }
  if (n > 0) bands.push_back(band);
  // Going backwards, each band gets the union of itself and all later ones: 0..100, 90..200 and
  // 180..300 give rests of 0..300, 90..300 and 180..300. One uncullable band clears RestCullable
  // for itself and every band before it.
  TFlow::TPaintBand rest{nullptr, kFar, -kFar, true};
  for (auto it = bands.rbegin(); it != bands.rend(); ++it) {
    rest.Cullable = rest.Cullable && it->Cullable;
    rest.Top = std::min(rest.Top, it->Top);
    rest.Bottom = std::max(rest.Bottom, it->Bottom);
    it->RestTop = rest.Top;
    it->RestBottom = rest.Bottom;
    it->RestCullable = rest.Cullable;
  }
}

}  // namespace ht
