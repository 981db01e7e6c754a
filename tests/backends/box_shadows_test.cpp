// A box shadow has one size and strength on GDI+ and Direct2D: the blur's
// standard deviation is half the blur length on both. (The GDI canvas
// blurs shadows in place with a box twice as wide, by its own design.)
#include <gtest/gtest.h>

#include <cstdlib>

#include "canvas/box_shadow.h"
#include "canvas_probe.h"

namespace ht::testing {
namespace {

TEST(BoxShadows, OuterShadowsMatchAcrossBackEnds) {
  struct Case {
    const char* name;
    TRectF box;
    float radius, blur;
  } cases[] = {
      {"small square", TRectF(60, 50, 140, 140), 0, 12},
      {"large square", TRectF(60, 50, 240, 180), 0, 12},
      {"small rounded", TRectF(60, 50, 140, 140), 10, 16},
      {"large rounded", TRectF(60, 50, 240, 180), 10, 8},
  };
  for (const Case& c : cases) {
    TPixels reference;
    for (const THtCanvasClass* backEnd : kBackEnds) {
      SCOPED_TRACE(BackEndName(backEnd) + ", " + c.name);
      TCanvasProbe probe(backEnd, 300, 240);
      THtShadowProps p;
      HtShadowProps(p, c.box, c.radius, true, 0, 0, c.blur, 0xFF000000u, 255, false);
      p.HasBackground = true;
      probe->DrawShadow(nullptr, p);
      const TPixels px = probe.Pixels();
      if (reference.P.empty()) {
        reference = px;
        continue;
      }
      if (backEnd == &THtCanvasGDI::ClassType) continue;
      // Outwards from each edge, away from the corners (a back end may cut
      // the box itself out of its shadow).
      const int midY = int(c.box.Top + c.box.Bottom) / 2, midX = int(c.box.Left + c.box.Right) / 2;
      const int l = int(c.box.Left), t = int(c.box.Top), r = int(c.box.Right), b = int(c.box.Bottom);
      for (int d = 2; d <= int(c.blur) * 2; ++d) {
        const int at[4][2] = {{r + d, midY}, {l - 1 - d, midY}, {midX, t - 1 - d}, {midX, b + d}};
        for (const auto& q : at) {
          const int a = int(px.At(q[0], q[1]) & 0xFF), b = int(reference.At(q[0], q[1]) & 0xFF);
          EXPECT_LE(std::abs(a - b), 24) << "at " << q[0] << "," << q[1];
        }
      }
    }
  }
}

// An inset shadow darkens the inside of the box along its edges, leaves
// its middle and everything outside it alone, and looks the same on every
// back end.
TEST(BoxShadows, InsetShadowsLieInsideTheBox) {
  struct Case {
    const char* name;
    TRectF box;
    float radius, blur, dx, dy;
  } cases[] = {
      {"square", TRectF(40, 40, 200, 160), 0, 10, 0, 0},
      {"offset", TRectF(40, 40, 200, 160), 0, 8, 6, 4},
      {"rounded", TRectF(40, 40, 200, 160), 12, 10, 0, 0},
  };
  for (const Case& c : cases) {
    TPixels reference;
    for (const THtCanvasClass* backEnd : kBackEnds) {
      SCOPED_TRACE(BackEndName(backEnd) + ", " + c.name);
      TCanvasProbe probe(backEnd, 240, 200);
      THtShadowProps p;
      HtShadowProps(p, c.box, c.radius, true, c.dx, c.dy, c.blur, 0xFF000000u, 255, true);
      probe->DrawShadow(nullptr, p);
      const TPixels px = probe.Pixels();
      const int midX = int(c.box.Left + c.box.Right) / 2, midY = int(c.box.Top + c.box.Bottom) / 2;
      auto blue = [&](int X, int Y) { return int(px.At(X, Y) & 0xFF); };
      EXPECT_LT(blue(int(c.box.Left) + 1, midY), 200) << "inside the left edge";
      EXPECT_LT(blue(midX, int(c.box.Top) + 1), 200) << "inside the top edge";
      EXPECT_GT(blue(midX, midY), 240) << "the middle";
      EXPECT_EQ(px.At(int(c.box.Left) - 3, midY), 0xFFFFFFFFu) << "outside";
      EXPECT_EQ(px.At(midX, int(c.box.Bottom) + 3), 0xFFFFFFFFu) << "outside";
      if (reference.P.empty()) {
        reference = px;
        continue;
      }
      if (backEnd == &THtCanvasGDI::ClassType) continue;
      for (int x = int(c.box.Left); x < midX; ++x)
        EXPECT_LE(std::abs(blue(x, midY) - int(reference.At(x, midY) & 0xFF)), 24) << "at " << x;
    }
  }
}

}  // namespace
}  // namespace ht::testing
