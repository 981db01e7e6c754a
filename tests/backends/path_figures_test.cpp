// Path data and hit tests give one answer on every back end: valid data
// (a figure that is only its start point, the full-circle idiom of an arc
// ending a hair from its start) draws, and PointInPath follows the fill
// rule FillPath paints with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "canvas_probe.h"

namespace ht::testing {
namespace {

bool painted(const TPixels& P, int X, int Y) { return ((P.At(X, Y) >> 16) & 0xFF) < 128; }

TEST(PathFigures, ValidPathDataDrawsOnEveryBackEnd) {
  struct Case {
    const char16_t* data;
    int x, y;  // a point the figure covers
  } cases[] = {
      {u"M 50 15 Z M 20 20 L 80 20 L 50 80 Z", 50, 30},
      {u"M 50 15 A 35 35 0 1 0 50 15 Z M 20 20 L 80 20 L 50 80 Z", 50, 30},
      {u"M 50 15 A 35 35 0 1 0 50.01 15 Z", 50, 50},
      {u"M 50 85 A 35 35 0 1 1 50.01 85 Z", 50, 50},
      {u"M 15 50 A 35 35 0 1 1 15 50.01 Z", 50, 50},
  };
  for (const THtCanvasClass* backEnd : kBackEnds)
    for (const Case& c : cases) {
      SCOPED_TRACE(BackEndName(backEnd) + " " + StringToUtf8(c.data));
      TCanvasProbe probe(backEnd, 100, 100);
      auto path = probe->PathClass()->Create(false);
      EXPECT_NO_THROW(path->Parse(c.data));
      EXPECT_NO_THROW(probe->FillPath(probe->GetBrush(0xFF000000u), path.get()));
      EXPECT_TRUE(painted(probe.Pixels(), c.x, c.y));
    }
}

// A five-point star: its centre is inside under the non-zero rule and
// outside under the even-odd rule.
TEST(PathFigures, PointInPathFollowsTheFillRule) {
  for (const THtCanvasClass* backEnd : kBackEnds)
    for (const bool winding : {true, false}) {
      SCOPED_TRACE(BackEndName(backEnd) + (winding ? " non-zero" : " even-odd"));
      TCanvasProbe probe(backEnd, 100, 100);
      auto path = probe->PathClass()->Create(false);
      path->SetFillModeWinding(winding);
      for (int i = 0; i < 5; ++i) {
        const double a = -M_PI / 2 + i * 4 * M_PI / 5;
        const float x = float(50 + 45 * std::cos(a)), y = float(50 + 45 * std::sin(a));
        if (i == 0)
          path->MoveTo(x, y);
        else
          path->LineTo(x, y);
      }
      path->CloseFigure();
      probe->FillPath(probe->GetBrush(0xFF000000u), path.get());
      const bool inside = backEnd->PointInPath(50, 50, path.get());
      EXPECT_EQ(inside, winding);
      EXPECT_EQ(painted(probe.Pixels(), 50, 50), inside) << "the hit test and the fill disagree";
    }
}

// Seeded random polygons: PointInPath agrees with the pixels FillPath
// paints, away from the edges.
TEST(PathFigures, PointInPathAgreesWithTheFill) {
  // A fixed seed keeps runs repeatable; TARNWICK_SEED tries another.
  const char* other = std::getenv("TARNWICK_SEED");
  const unsigned seed = other ? unsigned(std::strtoul(other, nullptr, 10)) : 20261212u;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> coord(5, 95);
  for (int round = 0; round < 4; ++round)
    for (const THtCanvasClass* backEnd : kBackEnds) {
      const bool winding = round % 2 == 0;
      TCanvasProbe probe(backEnd, 100, 100);
      auto path = probe->PathClass()->Create(false);
      path->SetFillModeWinding(winding);
      for (int i = 0; i < 7; ++i) {
        const float x = coord(rng), y = coord(rng);
        if (i == 0)
          path->MoveTo(x, y);
        else
          path->LineTo(x, y);
      }
      path->CloseFigure();
      probe->FillPath(probe->GetBrush(0xFF000000u), path.get());
      const TPixels p = probe.Pixels();
      const std::vector<bool> edges = EdgeMask(p, 2, 8);
      for (int y = 2; y < 98; y += 3)
        for (int x = 2; x < 98; x += 3) {
          if (edges[size_t(y) * 100 + size_t(x)]) continue;
          // Inside the pixel, off its centre (GDI rounds a hit point to a pixel,
          // halves to even).
          ASSERT_EQ(backEnd->PointInPath(float(x) + 0.3f, float(y) + 0.3f, path.get()), painted(p, x, y))
              << BackEndName(backEnd) << " round " << round << " at " << x << "," << y << " of "
              << StringToUtf8(path->AsString());
        }
    }
}

// One radius 0 makes square corners: all four are filled.
TEST(PathFigures, RoundedRectangleWithAZeroRadiusHasSquareCorners) {
  const float radii[][2] = {{10, 0}, {0, 10}, {0, 0}};
  for (const THtCanvasClass* backEnd : kBackEnds)
    for (const auto& r : radii)
      for (const bool throughPath : {false, true}) {
        SCOPED_TRACE(BackEndName(backEnd) + " radii " + std::to_string(r[0]) + "," + std::to_string(r[1]) +
                     (throughPath ? " path" : ""));
        TCanvasProbe probe(backEnd, 100, 70);
        if (throughPath) {
          auto path = probe->PathClass()->Create(false);
          path->AddRoundRect(10, 10, 80, 50, r[0], r[1]);
          path->CloseFigure();
          probe->FillPath(probe->GetBrush(0xFF000000u), path.get());
        } else {
          probe->FillRoundRect(probe->GetBrush(0xFF000000u), TRectF(10, 10, 90, 60), r[0], r[1]);
        }
        const TPixels p = probe.Pixels();
        for (const auto& at : {std::pair{11, 11}, std::pair{88, 11}, std::pair{11, 58}, std::pair{88, 58}})
          EXPECT_TRUE(painted(p, at.first, at.second)) << "corner " << at.first << "," << at.second;
      }
}

}  // namespace
}  // namespace ht::testing
