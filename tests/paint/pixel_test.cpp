// Pixel probes of painted boxes on the GDI+ back end over cairo: border
// sides, rounded corners, clips, transforms and opacity, and a fixed header
// in a scrolled view.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "backends/canvas_dx.h"
#include "backends/canvas_gp.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "platform/core/core_fonts.h"
#include "platform/gdi/gdi_canvas.h"
#include "platform/rtl/string.h"
#include "support/pixel_compare.h"

namespace ht::testing {
namespace {

class PixelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { core::FontSystem::UseTestFonts(); }
  // body > div#a, absolutely placed by Css; the view is 200 x 100.
  void Paint(StringView Css, float OffsetY = 0) {
    Doc = std::make_unique<THtDocument>(&THtCanvasGP::ClassType);
    Doc->Parse(u"<body style='margin:0'><div id=a style='position:absolute;" + String(Css) + u"'></div></body>");
    Target = std::make_unique<gdi::TBitmap>(200, 100);
    Target->Surface().Fill(0xFF808080u);
    Doc->Draw(&Target->Canvas(), TRect(0, 0, 200, 100), TRect(0, 0, 200, 100), 0, OffsetY, 0);
    Target->Surface().Flush();
  }
  uint32_t Px(int x, int y) { return Target->Surface().Pixel(x, y); }

  std::unique_ptr<THtDocument> Doc;
  std::unique_ptr<gdi::TBitmap> Target;
};

TEST_F(PixelTest, FourSideColours) {
  Paint(u"left:10px;top:10px;width:88px;height:48px;border:6px solid;border-color:#ff0000 #00ff00 #0000ff #000000");
  EXPECT_EQ(Px(60, 12), 0xFFFF0000u);   // top
  EXPECT_EQ(Px(107, 40), 0xFF00FF00u);  // right
  EXPECT_EQ(Px(60, 67), 0xFF0000FFu);   // bottom
  EXPECT_EQ(Px(12, 40), 0xFF000000u);   // left
  EXPECT_EQ(Px(60, 40), 0xFFFFFFFFu);   // inside
  EXPECT_EQ(Px(5, 5), 0xFFFFFFFFu);     // outside
}

TEST_F(PixelTest, NothingOutsideARoundedCorner) {
  Paint(u"left:10px;top:10px;width:100px;height:60px;background:#0000ff;border-radius:20px");
  EXPECT_EQ(Px(11, 11), 0xFFFFFFFFu);
  EXPECT_EQ(Px(60, 40), 0xFF0000FFu);
  EXPECT_EQ(Px(20, 40), 0xFF0000FFu);
}

// A percentage radius is a share of the border box: border-radius 50% on a
// padded square is a circle, not a square with corners of half its content.
TEST_F(PixelTest, PercentageRadiusOfThePaddedBox) {
  Paint(u"left:10px;top:10px;width:20px;height:20px;padding:10px;background:#0000ff;border-radius:50%");
  EXPECT_EQ(Px(30, 30), 0xFF0000FFu);
  EXPECT_EQ(Px(11, 30), 0xFF0000FFu);
  EXPECT_EQ(Px(14, 14), 0xFFFFFFFFu);  // outside the circle, inside a corner of radius 10
  EXPECT_EQ(Px(46, 46), 0xFFFFFFFFu);
}

// A pill's ends are half circles, whatever radius above half its height
// it declares: the border is one ring of even width around them.
TEST_F(PixelTest, PillBorderEndsAreHalfCircles) {
  for (const char16_t* radius : {u"40px", u"9999px"}) {
    SCOPED_TRACE(StringToUtf8(radius));
    Paint(u"left:10px;top:10px;width:140px;height:60px;border:10px solid #0000ff;background:#ffff00;border-radius:" +
          String(radius));
    // The left end's circle has its centre at (50, 50), radius 40; the
    // border is the band from 30 to 40 around it.
    for (int x = 50; x <= 130; x += 10) {
      EXPECT_EQ(Px(x, 15), 0xFF0000FFu) << x;  // the top band between the ends
      EXPECT_EQ(Px(x, 85), 0xFF0000FFu) << x;  // the bottom band
      EXPECT_EQ(Px(x, 25), 0xFFFFFF00u) << x;
    }
    for (int deg = 90; deg <= 270; deg += 5) {
      const double a = deg * 3.14159265358979 / 180;
      auto at = [&](double r) {
        return Px(int(std::lround(50 + r * std::cos(a))), int(std::lround(50 - r * std::sin(a))));
      };
      for (double r : {32.0, 35.0, 38.0}) EXPECT_EQ(at(r), 0xFF0000FFu) << deg << " " << r;
      EXPECT_EQ(at(26), 0xFFFFFF00u) << deg;
      EXPECT_EQ(at(44), 0xFFFFFFFFu) << deg;
    }
  }
}

// A box at a fractional place: its background image covers the rows its
// colour does, not the row below them. The image's clip kept the pixels
// starting inside the box (rows 11 to 30) while the colour was filled from
// the rounded corner (rows 10 to 29).
TEST_F(PixelTest, BackgroundImageKeepsToTheRowsOfItsColour) {
  const String red4x4 =
      u"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR42mP4z8AARwzEcQCukw/xOF6MEQAAAABJRU5ErkJggg==";
  for (const char16_t* top : {u"10px", u"10.2px", u"9.8px"}) {
    SCOPED_TRACE(StringToUtf8(top));
    Paint(u"left:10px;top:" + String(top) + u";width:40px;height:20px;background:#00ff00 url(" + red4x4 + u")");
    EXPECT_EQ(Px(20, 10), 0xFFFF0000u);  // the first row of the box is the image's
    EXPECT_EQ(Px(20, 29), 0xFFFF0000u);
    EXPECT_EQ(Px(20, 30), 0xFFFFFFFFu);  // below the box: nothing
  }
}

// A square box's border covers the rows its colour covers, at whole and at
// fractional places: at top 10.4 the border was stroked a row lower than
// the colour was filled, so a row of the colour showed above the border.
TEST_F(PixelTest, BorderKeepsToTheRowsOfItsColour) {
  for (const char16_t* top : {u"10px", u"10.4px", u"9.6px"}) {
    for (const char16_t* border : {u"border-top:8px solid #0000ff", u"border:8px solid #0000ff"}) {
      SCOPED_TRACE(StringToUtf8(String(top) + u" " + border));
      Paint(u"left:10px;top:" + String(top) + u";width:40px;height:0;background:#ff0000;" + border);
      EXPECT_EQ(Px(30, 10), 0xFF0000FFu);  // the first row of the box is the border's
      EXPECT_EQ(Px(30, 17), 0xFF0000FFu);
      EXPECT_EQ(Px(30, 9), 0xFFFFFFFFu);   // above the box: nothing
    }
  }
}

// Colours alone are filled on whole pixels too: boxes that share a
// fractional edge meet without a light seam between them (five dark cells of
// 150.4 px showed white columns), and a colour covers the rows an image in
// the same place covers.
// Rounded backgrounds and the shadows of rounded boxes, at whole and at
// fractional places, cover the same pixels on the GDI+ canvas as on the
// Direct2D one, edges and all: GDI+ filled the rounded shapes half a pixel
// right of and below where the other canvases fill them.
TEST(RoundedPixels, SameOnGdiPlusAsOnDirect2D) {
  core::FontSystem::UseTestFonts();
  const char16_t* const boxes[] = {
      u"left:10px;top:10px;width:80px;height:30px;background:#204080;border-radius:8px",
      u"left:10.4px;top:20.6px;width:90.2px;height:18.4px;background:#802040;border-radius:6px",
      u"left:12px;top:8px;width:90px;height:50px;background:#802040;border-radius:20px / 10px",
      u"left:20px;top:10px;width:120px;height:30px;background:#fff;border-radius:8px;box-shadow:4px 6px 0 #000",
      u"left:20px;top:10px;width:150px;height:40px;background:#fff;border-radius:8px;box-shadow:0 10px 20px #000",
  };
  for (const char16_t* box : boxes) {
    SCOPED_TRACE(StringToUtf8(box));
    TPixels pictures[2];
    const THtCanvasClass* canvases[2] = {&THtCanvasDX::ClassType, &THtCanvasGP::ClassType};
    for (int i = 0; i < 2; ++i) {
      THtDocument doc(canvases[i]);
      doc.Parse(u"<body style='margin:0'><div style='position:absolute;" + String(box) + u"'></div></body>");
      gdi::TBitmap target(200, 100);
      target.Surface().Fill(0xFFFFFFFFu);
      doc.Draw(&target.Canvas(), TRect(0, 0, 200, 100), TRect(0, 0, 200, 100), 0, 0, 0);
      target.Surface().Flush();
      pictures[i] = TPixels{200, 100, {}};
      for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) pictures[i].P.push_back(target.Surface().Pixel(x, y));
    }
    EXPECT_EQ(ComparePixels(pictures[0], pictures[1], 16), "");
  }
}

TEST_F(PixelTest, ColoursMeetOnWholePixels) {
  Doc = std::make_unique<THtDocument>(&THtCanvasGP::ClassType);
  String body = u"<body style='margin:0'>";
  for (int i = 0; i < 4; ++i)
    body += u"<div style='position:absolute;top:0;height:20px;width:50.4px;background:#222222;left:" +
            Utf8ToString(std::to_string(50.4 * i)) + u"px'></div>";
  body += u"<div style='position:absolute;left:0;top:55.2px;height:18.4px;width:40px;background:#0000ff'></div>";
  Doc->Parse(body);
  Target = std::make_unique<gdi::TBitmap>(200, 100);
  Target->Surface().Fill(0xFFFFFFFFu);
  Doc->Draw(&Target->Canvas(), TRect(0, 0, 200, 100), TRect(0, 0, 200, 100), 0, 0, 0);
  Target->Surface().Flush();
  for (int x = 0; x < 200; ++x) EXPECT_EQ(Px(x, 10), 0xFF222222u) << "x = " << x;
  // 55.2 to 73.6 rounds to rows 55 to 73, where its image would lie.
  EXPECT_EQ(Px(20, 54), 0xFFFFFFFFu);
  EXPECT_EQ(Px(20, 55), 0xFF0000FFu);
  EXPECT_EQ(Px(20, 73), 0xFF0000FFu);
  EXPECT_EQ(Px(20, 74), 0xFFFFFFFFu);
}

TEST_F(PixelTest, RotatedAndTranslucentBoxes) {
  // A 100 x 20 bar turned a quarter about its centre stands upright.
  Paint(u"left:50px;top:40px;width:100px;height:20px;background:#ff0000;transform:rotate(90deg)");
  EXPECT_EQ(Px(100, 5), 0xFFFF0000u);
  EXPECT_EQ(Px(60, 50), 0xFFFFFFFFu);
  Paint(u"left:10px;top:10px;width:100px;height:60px;background:#ff0000;opacity:0.5");
  const uint32_t p = Px(60, 40);
  EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_NEAR(int((p >> 8) & 0xFF), 128, 2);  // white half through
  EXPECT_EQ((p >> 16) & 0xFF, 0xFFu);
}

TEST_F(PixelTest, ClipOfHiddenOverflowKeepsTheShadowInside) {
  // The clip holds the content; the box's own shadow lies outside it.
  Paint(u"left:10px;top:10px;width:50px;height:30px;overflow:hidden;background:#00ff00;box-shadow:10px 10px 0 #000000");
  EXPECT_EQ(Px(30, 20), 0xFF00FF00u);
  EXPECT_LT((Px(65, 45) >> 16) & 0xFF, 8u);
}

TEST_F(PixelTest, FixedHeaderShowsInAScrolledView) {
  Paint(u"position:fixed;left:0;top:0;width:200px;height:20px;overflow:hidden;background:#ff0000", -2000);
  EXPECT_EQ(Px(100, 10), 0xFFFF0000u);
  EXPECT_EQ(Px(100, 50), 0xFFFFFFFFu);
}

TEST_F(PixelTest, TransparentBufferedPassKeepsTheTargetUnderIt) {
  // Cleared to colour 0 (never the default background) and blended onto
  // the target: what the page leaves empty shows the target's own grey.
  Doc = std::make_unique<THtDocument>(&THtCanvasGP::ClassType);
  Doc->Parse(u"<body style='margin:0'><div style='position:absolute;left:10px;top:10px;width:50px;height:30px;"
             u"background:#ff0000'></div></body>");
  Doc->Transparent = true;
  Doc->DoubleBuffered = true;
  Target = std::make_unique<gdi::TBitmap>(200, 100);
  Target->Surface().Fill(0xFF808080u);
  Doc->Draw(&Target->Canvas(), TRect(0, 0, 200, 100), TRect(0, 0, 200, 100), 0, 0, 0);
  Target->Surface().Flush();
  EXPECT_EQ(Px(30, 20), 0xFFFF0000u);
  EXPECT_EQ(Px(150, 80), 0xFF808080u);
  ASSERT_TRUE(Doc->B);
  EXPECT_EQ(Doc->B->Width(), 200);
}

}  // namespace
}  // namespace ht::testing
