/*
 * Exercises a GDI path object from building through reading to reuse. Figures go in through the
 * move, line, arc, Bezier and shape calls; the flags, bounds, region and point arrays are then
 * compared with values worked out by hand. Reading matters to the order of calls: GetBounds closes
 * the path to further changes, and PointCount is checked after EndPath or a call that reads the
 * points. The cases build their own paths, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/path_gdi.h"

namespace ht {
namespace {

using gdi::PtInRegion;

// Turns a rectangle into text so that a failed comparison prints all four edges. Integer edges
// give "10" and float ones "10.000000", so both sides of a comparison must be of the same
// rectangle type.
template <class R>
std::string box(const R& r) {
  return std::to_string(r.Left) + " " + std::to_string(r.Top) + " " + std::to_string(r.Right) + " " +
         std::to_string(r.Bottom);
}

TEST(PathGDI, NewPathIsEmptyAndRefusesASecondBeginPath) {
  THtPathGDI p(false);
  EXPECT_TRUE(p.Empty());
  EXPECT_EQ(0, p.PointCount);
  try {
    // Construction has already begun the path, so this first explicit call counts as the
    // duplicate.
    p.BeginPath();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(u"Duplicate call to BeginPath", e.Message());
  }
  // Starts from non-zero edges, so the zeros expected below prove that GetBounds writes the result
  // for an empty path too.
  TRectF r(1, 1, 1, 1);
  p.GetBounds(r, nullptr);
  EXPECT_EQ(box(TRectF(0, 0, 0, 0)), box(r));
}

// A rectangle replays as one Rectangle; a clip path records its points one
// pixel larger right and bottom. Either region covers the rectangle exactly.
TEST(PathGDI, RectanglePathReplaysAsItsShapeAndClipPathsCoverTheirEdge) {
  for (bool clip : {false, true}) {
    SCOPED_TRACE(clip);
    THtPathGDI p(clip);
    p.AddRectangle(10, 20, 30, 40);
    EXPECT_TRUE(p.fIsRect);
    EXPECT_FALSE(p.fHasCurves);
    EXPECT_EQ(box(TRect(10, 20, 40, 60)), box(p.fRect));
    TRectF b;
    p.GetBounds(b, nullptr);
    // Left 10 plus width 30 gives 40, which the clip path records; the plain path's last point is
    // at 39. The same holds for 59 and 60 below.
    EXPECT_EQ(box(TRectF(10, 20, clip ? 40 : 39, clip ? 60 : 59)), box(b));
    gdi::HRGN r = p.Region();
    EXPECT_TRUE(PtInRegion(r, 10, 20));
    EXPECT_TRUE(PtInRegion(r, 39, 59));
    EXPECT_FALSE(PtInRegion(r, 39, 60));
    EXPECT_FALSE(PtInRegion(r, 40, 30));
    EXPECT_EQ(r, p.Region());  // made once
  }
}

TEST(PathGDI, OnlyNonAxisLinesCountAsCurves) {
  struct {
    float x1, y1, x2, y2;
    bool curves;
  } cases[] = {{0, 5, 20, 5, false}, {3, 0, 3, 9, false}, {0, 0, 10, 7, true}};
  for (auto& c : cases) {
    THtPathGDI p(false);
    p.AddLine(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(c.curves, p.fHasCurves) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

// With all points negative, bounds that started from zero would show a right and bottom of 0
// instead of -10 and -5.
TEST(PathGDI, BoundsOfAPathLeftOfAndAboveTheOriginAreItsOwn) {
  THtPathGDI p(false);
  p.MoveTo(-50, -40);
  p.LineTo(-10, -30);
  p.LineTo(-20, -5);
  TRectF b;
  p.GetBounds(b, nullptr);
  EXPECT_EQ(box(TRectF(-50, -40, -10, -5)), box(b));
}

TEST(PathGDI, CloneCopiesTheGdiPointsButNotTheCurves) {
  THtPathGDI p(false);
  p.MoveTo(5, 5);
  p.AddArc(0, 0, 40, 40, 0, 180, 1);
  p.AddBeziers({{10, 10}, {20, 30}, {40, 0}});
  p.CloseFigure();
  // Makes sure the source has curves, so that the clone's cleared flag below shows a real
  // difference.
  ASSERT_TRUE(p.fHasCurves);
  auto c = p.Clone();
  auto* q = dynamic_cast<THtPathGDI*>(c.get());
  ASSERT_NE(nullptr, q);
  q->EndPath();
  EXPECT_FALSE(q->fHasCurves);
  // Stops on unequal counts, because the loop indexes both arrays by the source's count.
  ASSERT_EQ(p.PointCount, q->PointCount);
  for (int i = 0; i < p.PointCount; ++i) {
    EXPECT_EQ(p.Points[i].x, q->Points[i].x) << i;
    EXPECT_EQ(p.Points[i].y, q->Points[i].y) << i;
    EXPECT_EQ(p.PointTypes[i], q->PointTypes[i]) << i;
  }
  EXPECT_EQ(p.AsString(), q->AsString());
}

// Every shape of a shapes-only path is replayed; a line first keeps the
// path on its points.
TEST(PathGDI, PathsOfSeveralShapesReplayThemAll) {
  THtPathGDI p(false);
  p.AddRectangle(0, 0, 10, 10);
  p.AddRoundRect(20, 0, 10, 10, 2, 2);
  EXPECT_TRUE(p.fIsRect);
  ASSERT_EQ(2u, p.Shapes.size());
  gdi::HRGN r = p.Region();
  EXPECT_TRUE(PtInRegion(r, 5, 5));
  EXPECT_TRUE(PtInRegion(r, 25, 5));

  THtPathGDI l(false);
  l.AddLine(0, 20, 0, 40);
  l.AddRectangle(0, 0, 10, 10);
  EXPECT_FALSE(l.fIsRect);
  l.EndPath();
  // Two points for the line and four for the rectangle's corners.
  EXPECT_EQ(2 + 4, l.PointCount);
}

TEST(PathGDI, AddPathTakesTheShapesWithTheirCornerSizes) {
  THtPathGDI a(false), b(false);
  b.AddRoundRect(0, 0, 40, 30, 4, 6);
  a.AddPath(&b);
  EXPECT_TRUE(a.fIsRoundRect);
  // The corner radii 4 and 6 are kept doubled, as the full width and height of the corner ellipse.
  EXPECT_EQ(8, a.fRadiusX);
  EXPECT_EQ(12, a.fRadiusY);
  EXPECT_EQ(box(TRect(0, 0, 40, 30)), box(a.fRect));
  EXPECT_TRUE(a.fHasCurves);
  a.EndPath();
  EXPECT_EQ(b.PointCount, a.PointCount);
}

TEST(PathGDI, TransformMapsLaterPointsAndRefusesAnEndedPath) {
  THtPathGDI p(false);
  THtMatrixData m;
  m.Data[0] = 2;
  m.Data[3] = 2;
  m.Data[4] = 100;
  // Maps x to 2x + 100 and y to 2y: (1, 1) becomes (102, 2) and (5, 3) becomes (110, 6).
  p.Transform(m);
  p.MoveTo(1, 1);
  p.LineTo(5, 3);
  TRectF b;
  p.GetBounds(b, nullptr);
  EXPECT_EQ(box(TRectF(102, 2, 110, 6)), box(b));
  EXPECT_THROW(p.Transform(m), EGdiError);
  // Adding needs Clear after the points were read.
  EXPECT_THROW(p.LineTo(9, 9), EGdiError);
  // Clear drops the transform as well: the points added next come back unmapped.
  p.Clear();
  p.MoveTo(1, 1);
  p.LineTo(2, 1);
  p.GetBounds(b, nullptr);
  EXPECT_EQ(box(TRectF(1, 1, 2, 1)), box(b));
}

// Such a path is marked refused (it then draws nothing), raising nothing;
// Clear makes it usable again.
TEST(PathGDI, CoordinatesBeyondTheIntegerRangeAreRefused) {
  for (const bool viaMove : {false, true}) {
    THtPathGDI p(false);
    EXPECT_NO_THROW(viaMove ? p.MoveTo(-1e12f, 0) : p.AddRectangle(0, 0, 3e9f, 10));
    EXPECT_TRUE(p.Refused);
    p.Clear();
    EXPECT_FALSE(p.Refused);
    p.AddRectangle(0, 0, 10, 10);
    EXPECT_FALSE(p.Refused);
  }
}

TEST(PathGDI, ComesFromItsClassDescriptor) {
  auto p = THtPathGDI::ClassType.Create(true);
  auto* g = dynamic_cast<THtPathGDI*>(p.get());
  ASSERT_NE(nullptr, g);
  EXPECT_EQ(1, g->fCD);
}

}  // namespace
}  // namespace ht
