/*
 * Draws through the GDI+ layer into a 40 by 40 bitmap selected into a memory DC and reads single
 * pixels back, or queries pens, brushes, paths, regions and fonts directly. A Graphics wraps the
 * DC, so its output lands in bmp, where px() reads it, and the DC's own clip region limits it too.
 * Tests that expect 0 for an untouched pixel rely on the bitmap starting out as zeros. The call
 * trace outlives a single test, so TearDown switches it off and empties it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/gdiplus/gdiplus.h"

namespace ht::gdiplus {
namespace {

constexpr ARGB kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

class Gdip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { core::FontSystem::UseTestFonts(); }
  void SetUp() override {
    dc = gdi::CreateCompatibleDC(nullptr);
    bmp = gdi::CreateCompatibleBitmap(dc, 40, 40);
    gdi::SelectObject(dc, bmp);
  }
  void TearDown() override {
    // The bitmap is still selected into the DC, so the DC has to go first.
    gdi::DeleteDC(dc);
    gdi::DeleteObject(bmp);
    GdipTrace().Enabled = false;
    GdipTrace().Clear();
  }
  uint32_t px(int x, int y) { return bmp->Surface.Pixel(x, y); }
  // An unset variable means a path relative to the working directory, and an unreadable file means
  // an empty vector, not an error.
  static std::vector<uint8_t> ahemBytes() {
    std::string src = std::getenv("TARNWICK_SOURCE_DIR") ? std::getenv("TARNWICK_SOURCE_DIR") : ".";
    std::ifstream in(src + "/tests/data/fonts/ahem.ttf", std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  gdi::HDC dc = nullptr;
  gdi::HBITMAP bmp = nullptr;
};

TEST_F(Gdip, PixelCentresSitOnIntegers) {
  Graphics g(dc);
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  SolidBrush red(kRed);
  // Shifted by half a pixel up and left, the rectangle covers whole pixels.
  g.FillRectangle(&red, RectF(-0.5f, -0.5f, 10, 10));
  EXPECT_EQ(px(0, 0), kRed);
  EXPECT_EQ(px(9, 9), kRed);
  EXPECT_EQ(px(10, 10), 0u);
  // Unshifted, its edges cover half pixels.
  SolidBrush blue(kBlue);
  g.FillRectangle(&blue, RectF(20, 20, 10, 10));
  // Pixel 20 spans 19.5 to 20.5, so an edge at 20 covers half of it and gives an alpha of about
  // 0x80. Pixel 21 is covered whole, and pixel 30, from 29.5 to 30.5, is half covered by the right
  // edge.
  EXPECT_EQ(px(20, 25) >> 24, 0x80u);
  EXPECT_EQ(px(21, 25), kBlue);
  EXPECT_EQ(px(30, 25) >> 24, 0x80u);
}

TEST_F(Gdip, NestedClipsRestoreWithTheirState) {
  // Tracing has to be on before the Graphics is built, or the first entry expected below would be
  // missing.
  GdipTrace().Enabled = true;
  Graphics g(dc);
  GraphicsState outer = g.Save();
  g.IntersectClip(RectF(0, 0, 20, 20));
  GraphicsState inner = g.Save();
  g.IntersectClip(RectF(0, 0, 5, 5));
  RectF b;
  g.GetClipBounds(&b);
  EXPECT_FLOAT_EQ(b.Width, 5);
  // Brings back the clip as it was at the second Save, which is the 20 wide one and not the full
  // bitmap.
  EXPECT_EQ(g.Restore(inner), Ok);
  g.GetClipBounds(&b);
  EXPECT_FLOAT_EQ(b.Width, 20);
  EXPECT_EQ(g.Restore(outer), Ok);
  g.GetClipBounds(&b);
  EXPECT_FLOAT_EQ(b.Width, 40);
  EXPECT_EQ(g.Restore(inner), InvalidParameter);  // dropped with the outer one
  // The refused Restore(2) is traced like the others, while the GetClipBounds calls leave no
  // entry.
  EXPECT_EQ(GdipTrace().Text(),
            "Graphics(HDC); Save=1; IntersectClip(0,0,20,20); Save=2; IntersectClip(0,0,5,5); Restore(2); Restore(1); "
            "Restore(2)");
}

TEST_F(Gdip, ClipsFollowTheWorldMatrixAndTheDcClip) {
  gdi::HRGN rgn = gdi::CreateRectRgn(0, 0, 30, 30);
  gdi::SelectClipRgn(dc, rgn);
  // The DC keeps its own copy of the region, so this one can be deleted at once.
  gdi::DeleteObject(rgn);
  Graphics g(dc);
  Matrix m(2, 0, 0, 2, 0, 0);
  g.SetTransform(&m);
  // The clip goes through the matrix when it is set: 0 to 10 at scale 2 becomes 0 to 20 on the
  // device. Resetting the transform afterwards does not move it, so pixel 19 is painted and 21 is
  // not.
  g.SetClip(RectF(0, 0, 10, 10));
  g.ResetTransform();
  SolidBrush red(kRed);
  g.FillRectangle(&red, RectF(-0.5f, -0.5f, 40, 40));
  EXPECT_EQ(px(19, 19), kRed);
  EXPECT_EQ(px(21, 5), 0u);
  g.ResetClip();
  g.FillRectangle(&red, RectF(-0.5f, -0.5f, 40, 40));
  EXPECT_EQ(px(29, 29), kRed);
  EXPECT_EQ(px(31, 31), 0u);  // the DC's region still holds
}

TEST_F(Gdip, ClipsTakeWholePixelsByTheirCentres) {
  Graphics g(dc);
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  // A pixel's centre is its integer coordinate. Across, 10 lies below 10.3 and is in, 11 is out.
  // Down, the edge is exactly 10, and a centre on the far edge is out, so row 9 is the last. The
  // pixels inside are full red although smoothing is on.
  g.SetClip(RectF(0, 0, 10.3f, 10));
  SolidBrush red(kRed);
  g.FillRectangle(&red, RectF(-0.5f, -0.5f, 40, 40));
  EXPECT_EQ(px(9, 5), kRed);
  EXPECT_EQ(px(10, 5), kRed);  // its centre (10) lies inside
  EXPECT_EQ(px(11, 5), 0u);
  EXPECT_EQ(px(5, 9), kRed);
  EXPECT_EQ(px(5, 10), 0u);  // no partly covered pixels
}

TEST_F(Gdip, PensDashesAndInsets) {
  core::TCoreStroke s;
  Pen p(kRed, 2);
  // Stroke() fills s from the pen's current settings and returns false when the pen draws nothing,
  // so it is called again after each change.
  ASSERT_TRUE(p.Stroke(s));
  EXPECT_TRUE(s.Dashes.empty());
  p.SetDashStyle(DashStyleDot);
  p.Stroke(s);
  // Dash lengths are kept in pen widths and come out multiplied: a dot is 1 on and 1 off, which at
  // width 2 gives 2 and 2. The pattern {4, 1} below gives 8 and 2 in the same way.
  EXPECT_EQ(s.Dashes, (std::vector<double>{2, 2}));
  REAL custom[] = {4, 1};
  EXPECT_EQ(p.SetDashPattern(custom, 2), Ok);
  // Setting a pattern also switches the style to custom.
  EXPECT_EQ(p.GetDashStyle(), DashStyleCustom);
  p.Stroke(s);
  EXPECT_EQ(s.Dashes, (std::vector<double>{8, 2}));  // in pen widths
  REAL bad[] = {1, 0};
  EXPECT_EQ(p.SetDashPattern(bad, 2), InvalidParameter);
  Pen clear(kRed, 2);
  clear.SetDashStyle(DashStyleCustom);  // no pattern: draws nothing
  EXPECT_FALSE(clear.Stroke(s));
  Graphics g(dc);
  g.DrawLine(&clear, 0, 5, 30, 5);
  EXPECT_EQ(px(10, 5), 0u);
  Pen inset(kBlue, 4);
  inset.SetAlignment(PenAlignmentInset);
  // The inset stroke runs inward from 9.5 to 13.5 and so covers pixels 10 to 13. Centred on the
  // edge it would run from 7.5 to 11.5 and paint pixel 8 as well.
  g.DrawRectangle(&inset, RectF(9.5f, 9.5f, 20, 20));
  EXPECT_EQ(px(11, 20), kBlue);  // inside the edge
  EXPECT_EQ(px(8, 20), 0u);      // nothing outside
}

TEST_F(Gdip, LinearGradients) {
  LinearGradientBrush b(RectF(0, 0, 40, 10), kRed, kBlue, 0);
  EXPECT_EQ(b.GetLastStatus(), Ok);
  Graphics g(dc);
  g.FillRectangle(&b, RectF(-0.5f, -0.5f, 40, 10));
  // Pixel 1 lies 1/40 along the gradient, so red is about 255 * 39 / 40 = 248, and at pixel 38
  // blue is about 255 * 38 / 40 = 242. Both exceed 0xF0 = 240, and a bound leaves room for
  // rounding.
  EXPECT_GT((px(1, 5) >> 16) & 0xFF, 0xF0u);
  EXPECT_GT(px(38, 5) & 0xFF, 0xF0u);
  ARGB colors[] = {kRed, 0xFF00FF00, kBlue};
  REAL pos[] = {0, 0.5f, 1};
  EXPECT_EQ(b.SetInterpolationColors(colors, pos, 3), Ok);
  g.FillRectangle(&b, RectF(-0.5f, -0.5f, 40, 10));
  // x = 20 is position 0.5, where the middle colour, green, is at its strongest.
  EXPECT_GT((px(20, 5) >> 8) & 0xFF, 0xE0u);
  // A gradient needs a rectangle with an area. A constructor cannot return a status, so the
  // refusal is read from GetLastStatus().
  LinearGradientBrush flat(RectF(0, 0, 0, 10), kRed, kBlue, 90);
  EXPECT_EQ(flat.GetLastStatus(), InvalidParameter);
}

TEST_F(Gdip, PathFiguresJoinUntilStarted) {
  GraphicsPath p;
  p.AddLine(0, 0, 10, 0);
  p.AddLine(10, 10, 0, 10);  // joined: a line from (10, 0)
  // The first line gives a move and a line. The second gives a line to its start and one to its
  // end, 4 operations in all.
  EXPECT_EQ(p.P.Ops.size(), 4u);
  p.StartFigure();
  p.AddLine(20, 0, 30, 0);
  EXPECT_EQ(p.P.Ops[4], core::poMove);
  p.AddRectangle(RectF(-0.5f, -0.5f, 10, 10));
  RectF b;
  p.GetBounds(&b);
  // The bounds cover both open lines and the rectangle: from -0.5 to 30 is a width of 30.5.
  EXPECT_FLOAT_EQ(b.X, -0.5f);
  EXPECT_FLOAT_EQ(b.Width, 30.5f);
  Matrix m(2, 0, 0, 2, 1, 0);
  p.GetBounds(&b, &m);
  // The matrix doubles x and adds 1: -0.5 * 2 + 1 = 0, and the width becomes 30.5 * 2 = 61.
  EXPECT_FLOAT_EQ(b.X, 0);
  EXPECT_FLOAT_EQ(b.Width, 61);
  PointF last;
  p.GetLastPoint(&last);
  EXPECT_FLOAT_EQ(last.X, -0.5f);
  GraphicsPath box;
  box.AddRectangle(RectF(-0.5f, -0.5f, 10, 10));
  EXPECT_TRUE(box.IsVisible(5, 5));
  EXPECT_FALSE(box.IsVisible(15, 5));
  Region r(&box);
  r.Intersect(RectF(0, 0, 3, 3));
  EXPECT_TRUE(r.IsVisible(1, 1));
  EXPECT_FALSE(r.IsVisible(5, 5));
  // A Region made without arguments covers the whole plane, not nothing.
  EXPECT_TRUE(Region().IsInfinite());
}

TEST_F(Gdip, FontsFamiliesAndPrivateCollections) {
  Font arial(u"Arial", 10);
  ASSERT_EQ(arial.GetLastStatus(), Ok);
  // 2355 is the line spacing and 2048 the em in the font's design units, so a size of 10 gives a
  // height of about 11.5. The cell ascent below is in the same units.
  EXPECT_NEAR(arial.GetHeight(nullptr), 10.0 * 2355 / 2048, 1e-4);
  FontFamily fam;
  arial.GetFamily(&fam);
  EXPECT_EQ(fam.GetFamilyName(), u"Arial");
  EXPECT_EQ(fam.GetCellAscent(FontStyleRegular), 1854);
  // A missing family is an error here; the GDI layer puts the default face in its place.
  EXPECT_EQ(Font(u"Helvetica", 10).GetLastStatus(), FontFamilyNotFound);
  EXPECT_EQ(Font(u"Arial", 0).GetLastStatus(), InvalidParameter);

  PrivateFontCollection pfc;
  std::vector<uint8_t> junk(64, 1);
  EXPECT_EQ(pfc.AddMemoryFont(junk.data(), INT(junk.size())), FileNotFound);
  auto bytes = ahemBytes();
  EXPECT_EQ(pfc.AddMemoryFont(bytes.data(), INT(bytes.size()) / 3), FileNotFound);  // truncated
  // The two failed loads must not leave a family behind, not even an empty one.
  EXPECT_EQ(pfc.GetFamilyCount(), 0);
  EXPECT_EQ(pfc.AddMemoryFont(bytes.data(), INT(bytes.size())), Ok);
  EXPECT_EQ(pfc.AddFontFile(u"/no/such/file.ttf"), FileNotFound);
  ASSERT_EQ(pfc.GetFamilyCount(), 1);
  EXPECT_EQ(pfc.GetFamilies()[0].GetFamilyName(), u"Ahem");
  // Family names are matched without regard to case.
  FontFamily ahem(u"AHEM", &pfc);
  EXPECT_TRUE(ahem.IsAvailable());
  EXPECT_FALSE(FontFamily(u"Arial", &pfc).IsAvailable());  // only what was added
  Font f(&ahem, 10);
  EXPECT_EQ(f.GetLastStatus(), Ok);
}

TEST_F(Gdip, TextOutlinesAndGlyphRuns) {
  PrivateFontCollection pfc;
  auto bytes = ahemBytes();
  pfc.AddMemoryFont(bytes.data(), INT(bytes.size()));
  FontFamily ahem(u"Ahem", &pfc);
  GraphicsPath p;
  // The point is the upper left corner of the text, not its baseline. Two glyphs of one em make 20
  // by 10. The typographic format matters, as the default one adds space beside the text and would
  // shift X.
  ASSERT_EQ(p.AddString(u"XX", &ahem, FontStyleRegular, 10, PointF(2, 3), StringFormat::GenericTypographic()), Ok);
  RectF b;
  p.GetBounds(&b);
  EXPECT_FLOAT_EQ(b.X, 2);
  EXPECT_FLOAT_EQ(b.Y, 3);
  EXPECT_FLOAT_EQ(b.Width, 20);
  EXPECT_FLOAT_EQ(b.Height, 10);

  Font f(&ahem, 10);
  Graphics g(dc);
  SolidBrush red(kRed);
  UINT16 glyphs[] = {UINT16(f.Face()->GlyphIndex(U'X'))};
  // Here the point is the start of the baseline: with the baseline at 8 and an em of 10 the
  // glyph's top is at 8 - 0.8 * 10 = 0, so (5, 5) lies inside. Without the lookup option the array
  // holds glyph indexes, with it character codes that the font maps.
  PointF at[] = {PointF(0, 8)};
  EXPECT_EQ(g.DrawDriverString(glyphs, 1, &f, &red, at, 0, nullptr), Ok);
  EXPECT_EQ(px(5, 5), kRed);
  UINT16 chars[] = {u'X'};
  PointF at2[] = {PointF(20, 8)};
  g.DrawDriverString(chars, 1, &f, &red, at2, DriverStringOptionsCmapLookup, nullptr);
  EXPECT_EQ(px(25, 5), kRed);
}

// Under a grid-fitting hint a glyph's horizontal edges fall on whole
// pixels, wherever its baseline lies; other hints, and glyphs too large for
// hinting to matter, keep the outline where it falls and shade the rows it
// crosses in part. Ahem's X is a square 0.8 em above the baseline.
TEST_F(Gdip, GridFitHintsPutGlyphEdgesOnWholePixels) {
  PrivateFontCollection pfc;
  auto bytes = ahemBytes();
  pfc.AddMemoryFont(bytes.data(), INT(bytes.size()));
  FontFamily ahem(u"Ahem", &pfc);
  struct TCase {
    TextRenderingHint Hint;
    REAL Em, Baseline;  // the top edge lies at Baseline - 0.8 Em
    bool WholeRows;
  };
  const TCase cases[] = {
      {TextRenderingHintClearTypeGridFit, 13, 20.3f, true},    // top at 9.9
      {TextRenderingHintClearTypeGridFit, 17, 22.5f, true},    // top at 8.9
      {TextRenderingHintAntiAlias, 13, 20.3f, false},
      {TextRenderingHintSystemDefault, 17, 22.5f, false},
      {TextRenderingHintClearTypeGridFit, 301, 250.5f, false},  // top at 9.7
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "hint " << int(c.Hint) << ", " << c.Em << " px");
    // Each case starts from opaque white, so pixels of the glyph before cannot be counted.
    bmp->Surface.Fill(0xFFFFFFFFu);
    Font f(&ahem, c.Em);
    Graphics g(dc);
    g.SetTextRenderingHint(c.Hint);
    SolidBrush red(kRed);
    UINT16 chars[] = {u'X'};
    PointF at[] = {PointF(2, c.Baseline)};
    ASSERT_EQ(g.DrawDriverString(chars, 1, &f, &red, at, DriverStringOptionsCmapLookup, nullptr), Ok);
    // Column 6 crosses the glyph in each case, as it starts at x = 2 and is at least 13 wide. A
    // pixel there that is neither pure red nor pure white belongs to a row covered in part. At 301
    // px the lower edge is far below the bitmap, so only the top edge can give such a row.
    int partial = 0;
    for (int y = 0; y < 40; ++y)
      if (px(6, y) != kRed && px(6, y) != 0xFFFFFFFFu) ++partial;
    EXPECT_EQ(partial == 0, c.WholeRows) << partial << " rows in part";
  }
}

// A call with numbers that are not finite is refused and draws nothing;
// the graphics goes on drawing what follows.
TEST_F(Gdip, NonFiniteInputIsRefusedCallByCall) {
  Graphics g(dc);
  Matrix bad(std::numeric_limits<float>::infinity(), 0, 0, 1, 0, 0);
  EXPECT_EQ(g.SetTransform(&bad), InvalidParameter);
  SolidBrush red(kRed);
  EXPECT_EQ(g.FillRectangle(&red, RectF(0, 0, std::nanf(""), 10)), InvalidParameter);
  EXPECT_EQ(g.IntersectClip(RectF(0, 0, std::nanf(""), 10)), InvalidParameter);
  EXPECT_EQ(px(5, 5), 0u);
  // This also shows that neither the refused matrix nor the refused clip was kept.
  EXPECT_EQ(g.FillRectangle(&red, RectF(0, 0, 10, 10)), Ok);
  EXPECT_EQ(px(5, 5), kRed);
}

}  // namespace
}  // namespace ht::gdiplus
