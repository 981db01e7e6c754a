#pragma once
// Hit testing: what lies under a point. The base versions of TElement's
// hit-testing slots (installed in the paint services table); the
// non-virtual queries of TElement and THtDocument are defined beside them
// in hit_testing.cpp and hit_queries.cpp.
#include <cstdint>
#include <vector>

#include "document/draw_info.h"

namespace ht {

class TElement;
class THtLineBlock;
class THtNodeList;

bool BaseInternalHitTest(TElement& E, float X, float Y, float Left, float Top, bool SelfOnly, bool Outside);
bool BaseHitTest(TElement& E, float X, float Y, bool SelfOnly, bool Outside);
THtLineBlock* BaseGetNearestLineBlockAt(TElement& E, float X, float Y);

// The elements under the document point (X, Y) as CollectElementsAtPoint
// lists them, run from Root for each of Levels from the last (highest) to
// the first: innermost and topmost first within a level, each element once,
// in the pass of the highest level its z-index reaches. One walk serves
// every level, and runs of children whose boxes all lie above or below the
// point are passed over. The list is then put in painting order
// (OrderByPainting).
void CollectElementsAtPointOnce(TElement& Root, float X, float Y, const std::vector<int32_t>& Levels,
                                THtNodeList& List);

// Moves each element of Elements up past every one it is painted over, so
// the list starts with the topmost painted element; elements whose order
// painting does not decide (boxes of the normal flow at one level) keep
// theirs. Levels of different stacking contexts are compared through the
// contexts that hold them.
void OrderByPainting(std::vector<TElement*>& Elements);

}  // namespace ht
