// A box shadow has one size and strength on GDI+ and Direct2D: the blur's
// standard deviation is half the blur length on both. (The GDI canvas
// blurs shadows in place with a box twice as wide, by its own design.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

// The whole of an outer shadow, offset or not, square or rounded, small
// or large, at every blur: the same darkness in all and pixel by pixel on
// GDI+ and Direct2D.
TEST(BoxShadows, OuterShadowsHaveOneStrength) {
  struct Case {
    TRectF box;
    float radius, dx, dy;
  } cases[] = {
      {TRectF(60, 50, 110, 100), 0, 4, 4},   {TRectF(60, 50, 110, 100), 0, 0, 0},
      {TRectF(60, 50, 110, 100), 8, 4, 4},   {TRectF(60, 50, 200, 160), 0, 4, 4},
      {TRectF(60, 50, 200, 160), 10, 4, 4},  {TRectF(60, 50, 200, 160), 0, -6, 3},
      {TRectF(60, 50, 200, 160), 10, 0, 0},  {TRectF(60, 50, 82, 70), 0, 4, 4},
  };
  for (const Case& c : cases)
    for (const float blur : {0.0f, 2.0f, 6.0f, 12.0f})
      for (const bool background : {true, false}) {
      std::string what = "box " + std::to_string(int(c.box.Right - c.box.Left)) + "x" +
                         std::to_string(int(c.box.Bottom - c.box.Top)) + " radius " + std::to_string(int(c.radius)) +
                         " offset " + std::to_string(int(c.dx)) + "," + std::to_string(int(c.dy)) + " blur " +
                         std::to_string(int(blur)) + (background ? "" : " no background");
      SCOPED_TRACE(what);
      std::vector<TPixels> pictures;
      for (const THtCanvasClass* backEnd : {static_cast<const THtCanvasClass*>(&THtCanvasGP::ClassType),
                                            static_cast<const THtCanvasClass*>(&THtCanvasDX::ClassType)}) {
        TCanvasProbe probe(backEnd, 300, 240);
        THtShadowProps p;
        HtShadowProps(p, c.box, c.radius, true, c.dx, c.dy, blur, 0xFF000000u, 255, false);
        p.HasBackground = background;
        probe->DrawShadow(nullptr, p);
        pictures.push_back(probe.Pixels());
      }
      // Darkness (0 to 1 a pixel) outside the box, where the shadow shows.
      double dark[2] = {0, 0};
      int worst = 0, worstX = 0, worstY = 0;
      for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 300; ++x) {
          if (x >= c.box.Left && x < c.box.Right && y >= c.box.Top && y < c.box.Bottom) continue;
          const int a = 255 - int(pictures[0].At(x, y) & 0xFF), b = 255 - int(pictures[1].At(x, y) & 0xFF);
          dark[0] += a / 255.0;
          dark[1] += b / 255.0;
          if (std::abs(a - b) > worst) worst = std::abs(a - b), worstX = x, worstY = y;
        }
      EXPECT_NEAR(dark[1], dark[0], dark[0] * 0.05) << "Direct2D against GDI+";
      EXPECT_LE(worst, 40) << "at " << worstX << "," << worstY;
      for (const TPixels& px : pictures)
        for (uint32_t c : px.P) {
          const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
          if (r != g || g != b) {
            ADD_FAILURE() << "a black shadow shows colour " << std::hex << c;
            break;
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
