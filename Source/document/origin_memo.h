#pragma once
// The origin memo: where a box's content lies on the drawing surface (the
// draw info its PrepareDrawInfo and LocalToDocument leave for its
// children). Finding an element's origin walks the chain of its containers
// from the root down; paging asks it of every box a page lays out, and in a
// deep tree (tables nested in cells, each cut at every page end) each level
// walked the whole chain above it, so a page cost time growing with the
// square of the depth. With the memo, each level starts from the origin of
// the nearest container known.
//
// Two kinds of scope keep origins:
// - TOriginLayoutScope, opened by a box's layout while paging, keeps the
//   origin of that box's content while its layout runs. Boxes are moved
//   around as their container lays them out, so nothing is kept for a box
//   whose layout has ended; one still being laid out stands still but for
//   its own moves (checked against what it stood at: its place, edges,
//   scroll offsets and the document's offsets) and for a child's top
//   margin joining its own, which forgets all.
// - TOriginMemoScope keeps every origin worked out while it is open. Open
//   it only where no box moves (after a page's layout).
// An element freed while an origin of it is kept leaves the memo.
#include <cstdint>

#include "document/draw_info.h"

namespace ht {

class TElement;

class TOriginMemoScope {
 public:
  TOriginMemoScope();
  ~TOriginMemoScope();
  TOriginMemoScope(const TOriginMemoScope&) = delete;
  TOriginMemoScope& operator=(const TOriginMemoScope&) = delete;
};

class TOriginLayoutScope {
 public:
  explicit TOriginLayoutScope(const TElement* E);
  ~TOriginLayoutScope();
  TOriginLayoutScope(const TOriginLayoutScope&) = delete;
  TOriginLayoutScope& operator=(const TOriginLayoutScope&) = delete;

 private:
  const TElement* E;
};

// True while any scope keeps origins.
bool OriginMemoOpen();
// The origin kept for E's content while it still holds, or null.
const THtDrawInfo* FindContentOrigin(const TElement* E);
// Keeps it, where a scope keeps E's.
void KeepContentOrigin(const TElement* E, const THtDrawInfo& DI);
// A box's top margin was joined to a container's, which moved the
// containers being laid out: every origin kept is forgotten.
void ForgetContentOrigins();
// E is being freed: an element made later at its address is not taken for it.
void ForgetContentOrigin(const TElement* E);

// How many containers the origin walks have stepped through (each
// PrepareDrawInfo of a container on the way down), so a test can see the
// work grow with the depth of a tree rather than time it.
uint64_t OriginChainSteps();
void CountOriginChainStep();

}  // namespace ht
