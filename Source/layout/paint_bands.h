#pragma once
// Painting's index of a long flow (TFlow::TPaintBand): how far up and down
// the paint of each band of consecutive runs may reach. The line pass makes
// it as it ends, while the runs are at hand, so that the first paint after
// a layout reads the bands alone and passes over what lies out of view
// without visiting it; painting makes it again when the tree or the styles
// changed since. Painting's per-run culling tests share these reaches.
#include "document/element.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"

namespace ht {

// Runs per band, and the fewest lines a flow has bands for.
inline constexpr size_t kPaintBandRuns = 32;
inline constexpr int kPaintBandedLines = 64;

// A box that makes a stacking context paints in the pass of its own level
// only; any other box is visited in every pass, its content may hold other
// levels. Text runs are painted in the pass of their own level only.
inline bool VisitedInPaintPasses(const THtLineBlock& B) {
  return !B.Hidden() && !B.Has(trfInlineEnd) && B.E && !B.IsText() && B.E->HasFlag(efVisible);
}
// The text of a hidden element (an inline one lays its text out in its
// container's flow) is walked over like the element itself.
inline bool IsPaintedText(const THtLineBlock& B) {
  return B.IsText() && B.E && !B.Hidden() && B.E->HasFlag(efVisible);
}

// A box in normal flow, untransformed, without shadow, outline or filter,
// with nothing positioned inside: R is the rectangle its paint stays in,
// its border box and content rectangle, in the flow's coordinates. For
// bands a box whose own flow holds no runs reaches no further than its
// border box. False for any other box.
bool BoxPaintReach(const THtLineBlock& B, TRectF& R, bool ForBands = false);
// An inline box that draws nothing of its own (no background, border,
// outline or transform, not replaced): passing over its first run leaves
// only its content, whose lines Top..Bottom cover with a line's height of
// room on either side, as for its text runs.
bool InlinePaintReach(const TFlow& F, const THtLineBlock& B, float& Top, float& Bottom);
// The lines a text run of line L may paint over: a line's height of room on
// either side (decorations, glyphs past the line box).
inline void TextPaintReach(const THtLineInfo& L, float& Top, float& Bottom) {
  Top = L.Y - L.TopMargin - L.Height;
  Bottom = L.Y + L.Height + L.BottomMargin + L.Height;
}

// F's bands made again from its runs, with the tree and style stamps of
// now. Runs the walk passes over (hidden, inline ends, invisible boxes)
// reach nowhere; any other run the reaches above never cull makes its band
// one that is always walked.
void MakePaintBands(TFlow& F);

}  // namespace ht
