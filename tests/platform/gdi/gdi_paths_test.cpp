/*
 * Records paths on a memory device context between BeginPath and EndPath, then checks them either
 * as the point and type arrays that GetPath returns or as the pixels of the region that
 * PathToRegion builds. Turning a path into a region uses it up, so points have to be read before
 * the region is made. The fixture owns the DC and the regions, while a test that selects a bitmap
 * of its own must drop the DC before the bitmap.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi_draw.h"
#include "platform/gdi/gdi_paths.h"

namespace ht::gdi {
namespace {

class GdiPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    dc = CreateCompatibleDC(nullptr);
  }
  void TearDown() override {
    for (HRGN r : regions) DeleteObject(r);
    DeleteDC(dc);
  }
  // Asks GetPath for the count first, by passing a size of 0, then fills arrays of exactly that
  // size. A failed ASSERT leaves only this helper, so the caller goes on with whatever the vectors
  // hold.
  void read(std::vector<POINT>& pts, std::vector<BYTE>& types) {
    int n = GetPath(dc, nullptr, nullptr, 0);
    ASSERT_GE(n, 0);
    pts.resize(n);
    types.resize(n);
    ASSERT_EQ(n, GetPath(dc, pts.data(), types.data(), n));
  }
  // Uses up the DC's path, so a second call needs a new bracket. A null result is handed back but
  // not stored, which keeps the list to regions TearDown can delete.
  HRGN region() {
    HRGN r = PathToRegion(dc);
    if (r) regions.push_back(r);
    return r;
  }
  HDC dc;
  std::vector<HRGN> regions;
};

TEST_F(GdiPaths, RectangleRecordsAClosedFigureWithExclusiveEdgesAndFillsByPixelCentres) {
  ASSERT_TRUE(BeginPath(dc));
  ASSERT_TRUE(Rectangle(dc, 2, 3, 12, 8));
  ASSERT_TRUE(EndPath(dc));
  std::vector<POINT> p;
  std::vector<BYTE> t;
  read(p, t);
  ASSERT_EQ(4u, p.size());
  // In the default mode the right and bottom edges are exclusive: Rectangle(2, 3, 12, 8) records
  // 12 - 1 = 11 and 8 - 1 = 7 for its far corner.
  int want[4][2] = {{2, 3}, {11, 3}, {11, 7}, {2, 7}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(want[i][0], p[i].x) << i;
    EXPECT_EQ(want[i][1], p[i].y) << i;
  }
  EXPECT_EQ(PT_MOVETO, t[0]);
  EXPECT_EQ(PT_LINETO, t[1]);
  // The closing edge has no fifth point; the flag on the last point stands for it.
  EXPECT_EQ(PT_LINETO | PT_CLOSEFIGURE, t[3]);

  HRGN r = region();
  ASSERT_NE(nullptr, r);
  EXPECT_TRUE(PtInRegion(r, 2, 3));
  EXPECT_TRUE(PtInRegion(r, 10, 6));
  EXPECT_FALSE(PtInRegion(r, 11, 6));  // the polygon's right and bottom edges stay out
  EXPECT_FALSE(PtInRegion(r, 10, 7));
  EXPECT_FALSE(PtInRegion(r, 1, 3));
  // The path was consumed.
  EXPECT_EQ(-1, GetPath(dc, nullptr, nullptr, 0));

  // In advanced mode the rectangle keeps its right and bottom edge.
  SetGraphicsMode(dc, GM_ADVANCED);
  BeginPath(dc);
  Rectangle(dc, 2, 3, 12, 8);
  EndPath(dc);
  r = region();
  // The far corner is now (12, 8), and the region still leaves out its far edges, so 11 is the
  // last column and 7 the last row.
  EXPECT_TRUE(PtInRegion(r, 11, 7));
  EXPECT_FALSE(PtInRegion(r, 12, 7));
}

TEST_F(GdiPaths, BracketCallsOutOfOrderFailAndBuffersAreChecked) {
  EXPECT_TRUE(LineTo(dc, 5, 5));  // outside a bracket: drawn, not recorded
  EXPECT_FALSE(EndPath(dc));
  EXPECT_EQ(nullptr, PathToRegion(dc));
  ASSERT_TRUE(BeginPath(dc));
  EXPECT_FALSE(CloseFigure(dc));  // no open figure
  LineTo(dc, 5, 5);
  EXPECT_EQ(-1, GetPath(dc, nullptr, nullptr, 0));  // still recording
  EndPath(dc);
  POINT p[1];
  BYTE t[1];
  EXPECT_EQ(-1, GetPath(dc, p, t, 1));
  EXPECT_EQ(uint32_t(core::csInsufficientBuffer), core::GetLastError());
  // The refused copy left the path in place. Its 2 points are the move that the first line puts in
  // front of itself and the line's end.
  EXPECT_EQ(2, GetPath(dc, nullptr, nullptr, 0));
}

TEST_F(GdiPaths, WorldTransformNeedsAdvancedModeAndLeftMultiplyAppliesFirst) {
  XFORM scale{2, 0, 0, 2, 0, 0}, shift{1, 0, 0, 1, 10, 20};
  EXPECT_FALSE(SetWorldTransform(dc, &shift));
  SetGraphicsMode(dc, GM_ADVANCED);
  ASSERT_TRUE(SetWorldTransform(dc, &shift));
  ASSERT_TRUE(ModifyWorldTransform(dc, &scale, MWT_LEFTMULTIPLY));
  BeginPath(dc);
  MoveToEx(dc, 1, 1, nullptr);
  LineTo(dc, 3, 2);
  EndPath(dc);
  std::vector<POINT> p;
  std::vector<BYTE> t;
  read(p, t);
  ASSERT_EQ(2u, p.size());
  // Scale comes first, then shift: (1, 1) becomes (2, 2) and then (12, 22), and (3, 2) becomes (6,
  // 4) and then (16, 24). The other order would put the first point at (22, 42).
  EXPECT_EQ(12, p[0].x);
  EXPECT_EQ(22, p[0].y);
  EXPECT_EQ(16, p[1].x);
  EXPECT_EQ(24, p[1].y);
  // MWT_IDENTITY takes no matrix, so null is a valid argument here.
  ASSERT_TRUE(ModifyWorldTransform(dc, nullptr, MWT_IDENTITY));
  XFORM x;
  GetWorldTransform(dc, &x);
  EXPECT_EQ(0, x.eDx);
  EXPECT_EQ(1, x.eM11);
}

TEST_F(GdiPaths, AngleArcIsBeziersAroundItsCentreAndMovesTheCurrentPosition) {
  BeginPath(dc);
  MoveToEx(dc, 30, 20, nullptr);
  ASSERT_TRUE(AngleArc(dc, 20, 20, 10, 0, 360));
  POINT cur;
  // MoveToEx hands back the position it replaces, which is how the arc's end is read: a full turn
  // from angle 0 ends at x = 20 + 10 = 30. Nothing is drawn after this move, and it adds no point
  // to the 14 counted below.
  MoveToEx(dc, 0, 0, &cur);
  EXPECT_EQ(30, cur.x);
  EXPECT_EQ(20, cur.y);
  EndPath(dc);
  std::vector<POINT> p;
  std::vector<BYTE> t;
  read(p, t);
  ASSERT_EQ(1u + 1 + 12, p.size());  // move, line to the start, four quarter Beziers
  // p[0] is the move and p[1] the line, so the first Bezier is p[2] to p[4], with p[4] as its end.
  EXPECT_EQ(PT_BEZIERTO, t[2]);
  // Counter-clockwise on screen: the first quarter ends at the top.
  EXPECT_EQ(20, p[4].x);
  EXPECT_EQ(10, p[4].y);
  HRGN r = region();
  EXPECT_TRUE(PtInRegion(r, 20, 20));
  EXPECT_TRUE(PtInRegion(r, 12, 20));
  EXPECT_FALSE(PtInRegion(r, 27, 27));  // outside the circle, inside its box
}

TEST_F(GdiPaths, PolyDrawReplaysGetPathAndRefusesABrokenCurveWhole) {
  BeginPath(dc);
  RoundRect(dc, 0, 0, 40, 30, 10, 10);
  MoveToEx(dc, 50, 50, nullptr);
  LineTo(dc, 60, 55);
  EndPath(dc);
  std::vector<POINT> p, q;
  std::vector<BYTE> t, u;
  read(p, t);
  BeginPath(dc);
  ASSERT_TRUE(PolyDraw(dc, p.data(), t.data(), int(p.size())));
  EndPath(dc);
  read(q, u);
  ASSERT_EQ(p.size(), q.size());
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_EQ(p[i].x, q[i].x) << i;
    EXPECT_EQ(p[i].y, q[i].y) << i;
    EXPECT_EQ(t[i], u[i]) << i;
  }

  POINT bad[3] = {{0, 0}, {5, 5}, {9, 9}};
  // Bezier points come in threes, two controls and an end. With only two the whole call fails, so
  // even the valid move in front of them must not be recorded.
  BYTE badTypes[3] = {PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO};
  BeginPath(dc);
  EXPECT_FALSE(PolyDraw(dc, bad, badTypes, 3));
  EndPath(dc);
  // 0 and not -1: the bracket was closed properly, its path is merely empty.
  EXPECT_EQ(0, GetPath(dc, nullptr, nullptr, 0));
}

TEST_F(GdiPaths, FillModeDecidesNestedFigures) {
  for (int mode : {ALTERNATE, WINDING}) {
    // The mode must be set before region(), since the conversion applies it. Both rectangles run
    // the same way round, so (10, 10) has winding number 2, which WINDING fills, while ALTERNATE
    // sees an even count and leaves a hole.
    SetPolyFillMode(dc, mode);
    BeginPath(dc);
    Rectangle(dc, 0, 0, 21, 21);
    Rectangle(dc, 5, 5, 16, 16);
    EndPath(dc);
    HRGN r = region();
    EXPECT_TRUE(PtInRegion(r, 2, 2)) << mode;
    EXPECT_EQ(mode == WINDING, bool(PtInRegion(r, 10, 10))) << mode;
  }
}

// A clip path far taller than the bitmap (a box as tall as a long document,
// clipped on every page) intersects the clip as its whole region does, with
// a clip set before and without one.
TEST_F(GdiPaths, ATallClipPathIntersectsAsItsRegion) {
  HBITMAP bmp = CreateCompatibleBitmap(dc, 100, 100);
  SelectObject(dc, bmp);
  // Records a box that covers the bitmap except for a slot from above, columns 40 to 59 down to
  // row 29. PathToRegion and SelectClipPath each use up a path, so every round records it twice.
  auto notch = [this] {
    ASSERT_TRUE(BeginPath(dc));
    const POINT pts[] = {{-100, -30000}, {40, -30000}, {40, 30},     {60, 30},
                         {60, -30000},   {300, -30000}, {300, 50000}, {-100, 50000}};
    MoveToEx(dc, pts[0].x, pts[0].y, nullptr);
    for (const POINT& p : pts) LineTo(dc, p.x, p.y);
    CloseFigure(dc);
    ASSERT_TRUE(EndPath(dc));
  };
  for (const bool clipFirst : {false, true}) {
    SCOPED_TRACE(clipFirst ? "after a clip" : "no clip before");
    // The round before leaves its clip on the DC; a null region removes it.
    SelectClipRgn(dc, nullptr);
    if (clipFirst) IntersectClipRect(dc, 10, 20, 90, 70);
    notch();
    HRGN whole = region();
    ASSERT_NE(nullptr, whole);
    notch();
    ASSERT_TRUE(SelectClipPath(dc, RGN_AND));
    ASSERT_TRUE(dc->Clip);
    // The scan goes 5 pixels past the bitmap on each side, to show that without an earlier clip
    // the result still ends at the bitmap's edges.
    for (int y = -5; y < 105; ++y)
      for (int x = -5; x < 105; ++x) {
        const bool before =
            clipFirst ? (x >= 10 && x < 90 && y >= 20 && y < 70) : (x >= 0 && x < 100 && y >= 0 && y < 100);
        ASSERT_EQ(bool(PtInRegion(dc->Clip.get(), x, y)), before && bool(PtInRegion(whole, x, y))) << x << "," << y;
      }
  }
  DeleteDC(dc);  // a DC does not own its bitmap
  // TearDown deletes dc once more, so it has to hold a live DC again.
  dc = CreateCompatibleDC(nullptr);
  DeleteObject(bmp);
}

}  // namespace
}  // namespace ht::gdi
