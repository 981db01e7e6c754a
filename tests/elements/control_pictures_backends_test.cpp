// What a form control or an SVG drawing paints stays on the box layout gave
// it, on every back end: the glyph pictures of check boxes, radios and
// push buttons, and drawings whose shapes reach far past their box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "backends/canvas_dx.h"
#include "backends/canvas_gdi.h"
#include "backends/canvas_gp.h"
#include "document/document.h"
#include "platform/core/core_fonts.h"
#include "platform/core/core_surface.h"
#include "platform/gdi/gdi_canvas.h"
#include "platform/rtl/string.h"

namespace ht::testing {
namespace {

constexpr int kW = 200, kH = 120;

TEST(ControlPicturesBackEnds, DrawnOnTheirBoxes) {
  core::FontSystem::UseTestFonts();
  struct Case {
    const char16_t* Markup;  // the element with id c, 40 px from the page's corner
    int Slack;               // pixels a glyph picture may stand off the box
  } const cases[] = {
      // Each back end places its glyph bitmaps a pixel or two off the box
      // (widened by one, one lower); GDI+ draws a radio's widened bitmap
      // unscaled from the box's corner, a third pixel down. No further.
      {u"<input id=c type=checkbox>", 2},
      {u"<input id=c type=checkbox checked>", 2},
      {u"<input id=c type=checkbox style='width:30px;height:30px'>", 2},
      {u"<input id=c type=radio checked>", 3},
      {u"<input id=c type=radio style='width:8px;height:8px'>", 3},
      {u"<input id=c type=button value=Go>", 2},
      {u"<input id=c type=submit value='Send it'>", 2},
      {u"<button id=c>Go</button>", 0},
      {u"<svg id=c width=40 height=30><circle cx=20 cy=15 r=40 fill=red /></svg>", 0},
      {u"<svg id=c width=40 height=30 viewBox='0 0 10 10' preserveAspectRatio='xMidYMid slice'>"
       u"<rect x=-5 y=-5 width=20 height=20 fill=red /></svg>",
       0},
      {u"<svg width=100 height=60><svg id=c x=10 y=5 width=30 height=20><circle cx=15 cy=10 r=50 fill=red />"
       u"</svg></svg>",
       0},
      {u"<img id=c width=40 height=30 src=\"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' "
       u"width='40' height='30'%3E%3Ccircle cx='20' cy='15' r='40' fill='red'/%3E%3C/svg%3E\">",
       0},
  };
  const THtCanvasClass* backEnds[] = {&THtCanvasGP::ClassType, &THtCanvasGDI::ClassType, &THtCanvasDX::ClassType};
  for (const THtCanvasClass* backEnd : backEnds)
    for (const Case& c : cases) {
      const std::string name = std::string(backEnd->ClassName()) + " " + StringToUtf8(String(c.Markup));
      THtDocument doc(backEnd);
      doc.Parse(u"<body style='margin:0;font:16px sans-serif'><div style='padding:40px'>" + String(c.Markup) +
                u"</div></body>");
      doc.CalcSize(kW, kH);
      gdi::TBitmap target(kW, kH);
      target.Surface().Fill(0xFFFFFFFFu);
      doc.Draw(&target.Canvas(), TRect(0, 0, kW, kH), TRect(0, 0, kW, kH), 0, 0, 0);
      target.Surface().Flush();
      TElement* e = doc.GetElementbyId(u"c");
      ASSERT_NE(e, nullptr) << name;
      const TRectF b = e->BorderRect();
      // The pixels the box touches, and those a glyph may reach.
      const int left = int(std::floor(e->RealLeft() + b.Left)) - c.Slack;
      const int top = int(std::floor(e->RealTop() + b.Top)) - c.Slack;
      const int right = int(std::ceil(e->RealLeft() + b.Right)) + c.Slack;
      const int bottom = int(std::ceil(e->RealTop() + b.Bottom)) + c.Slack;
      ASSERT_GT(b.Right - b.Left, 0) << name;
      int on = 0, off = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          if ((target.Surface().Pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu) continue;
          if (x >= left && x < right && y >= top && y < bottom) ++on;
          else ++off;
        }
      EXPECT_GT(on, 20) << name;
      EXPECT_EQ(off, 0) << name;
    }
}

// A radio is a smooth ring, its edge shaded between the ring's colour and
// the page, on every back end: stacked aliased ellipses met in steps and
// gaps and looked dotted. A page behind it shows through outside the ring.
TEST(ControlPicturesBackEnds, RadiosAreSmoothRings) {
  for (const THtCanvasClass* backEnd : {static_cast<const THtCanvasClass*>(&THtCanvasGP::ClassType),
                                        static_cast<const THtCanvasClass*>(&THtCanvasGDI::ClassType),
                                        static_cast<const THtCanvasClass*>(&THtCanvasDX::ClassType)}) {
    SCOPED_TRACE(backEnd->ClassName());
    THtDocument doc(backEnd);
    doc.Parse(u"<body style='margin:0;background:#0f0'><div style='padding:40px'>"
              u"<input id=c type=radio style='width:20px;height:20px;margin:0'></div></body>");
    doc.CalcSize(kW, kH);
    gdi::TBitmap target(kW, kH);
    target.Surface().Fill(0xFFFFFFFFu);
    doc.Draw(&target.Canvas(), TRect(0, 0, kW, kH), TRect(0, 0, kW, kH), 0, 0, 0);
    target.Surface().Flush();
    // Shades of grey between the ring and its white inside, and between
    // the ring and the green page (green above red and blue): a smooth
    // edge has many of each.
    std::set<uint32_t> inner, outer;
    for (int y = 34; y < 70; ++y)
      for (int x = 34; x < 70; ++x) {
        const uint32_t p = target.Surface().Pixel(x, y) & 0xFFFFFFu;
        const int r = int(p >> 16), g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
        if (r == g && g == b && r > 0x69 && r < 0xFF) inner.insert(p);
        if (g > r + 8 && r == b && r > 0 && g < 0xFF) outer.insert(p);
        EXPECT_FALSE(r == 0 && g == 0 && b == 0) << x << "," << y;  // no black fringe
      }
    EXPECT_GE(inner.size(), 4u);
    EXPECT_GE(outer.size(), 4u);
  }
}

// A check box or a radio styled with "appearance: none" is the page's own
// box: its background and border, checked or not, and no platform glyph
// stretched over it; without it the glyph is drawn and no background.
TEST(ControlPicturesBackEnds, ControlsOfAppearanceNoneDrawTheirOwnBox) {
  struct Case {
    const char16_t* Markup;
    bool OwnBox;
  } const cases[] = {
      {u"<input id=c type=checkbox style='appearance:none;width:20px;height:20px;margin:0;"
       u"background:#00f;border:3px solid #f00'>",
       true},
      {u"<input id=c type=checkbox checked style='appearance:none;width:20px;height:20px;margin:0;"
       u"background:#00f;border:3px solid #f00'>",
       true},
      {u"<input id=c type=radio style='appearance:none;width:20px;height:20px;margin:0;"
       u"background:#00f;border:3px solid #f00'>",
       true},
      {u"<input id=c type=checkbox style='width:20px;height:20px;margin:0;background:#00f'>", false},
  };
  for (const THtCanvasClass* backEnd : {static_cast<const THtCanvasClass*>(&THtCanvasGP::ClassType),
                                        static_cast<const THtCanvasClass*>(&THtCanvasGDI::ClassType),
                                        static_cast<const THtCanvasClass*>(&THtCanvasDX::ClassType)})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(backEnd->ClassName()) + " " + StringToUtf8(String(c.Markup)));
      THtDocument doc(backEnd);
      doc.Parse(u"<body style='margin:0'><div style='padding:40px'>" + String(c.Markup) + u"</div></body>");
      doc.CalcSize(kW, kH);
      gdi::TBitmap target(kW, kH);
      target.Surface().Fill(0xFFFFFFFFu);
      doc.Draw(&target.Canvas(), TRect(0, 0, kW, kH), TRect(0, 0, kW, kH), 0, 0, 0);
      target.Surface().Flush();
      TElement* e = doc.GetElementbyId(u"c");
      ASSERT_NE(e, nullptr);
      const int x = int(e->RealLeft() + e->BorderRect().Left), y = int(e->RealTop() + e->BorderRect().Top);
      // The middle of the box, and the middle of its left border.
      const uint32_t middle = target.Surface().Pixel(x + 10, y + 10) & 0xFFFFFFu;
      const uint32_t edge = target.Surface().Pixel(x + 1, y + 10) & 0xFFFFFFu;
      if (c.OwnBox) {
        EXPECT_EQ(middle, 0x0000FFu);
        EXPECT_EQ(edge, 0xFF0000u);
      } else {
        EXPECT_NE(middle, 0x0000FFu);
      }
    }
}

// Italic text takes a family's italic face; a family without one draws its
// upright face slanted, on every back end, where the italic face is drawn
// as it is.
TEST(ControlPicturesBackEnds, WebFontFamiliesWithoutAnItalicFaceDrawItSlanted) {
  const String rules = u"@font-face{font-family:Plain;src:url(DejaVuSans.ttf)}"
                       u"@font-face{font-family:Both;src:url(DejaVuSans.ttf)}"
                       u"@font-face{font-family:Both;src:url(DejaVuSans-Oblique.ttf);font-style:italic}";
  for (const THtCanvasClass* backEnd : {static_cast<const THtCanvasClass*>(&THtCanvasGP::ClassType),
                                        static_cast<const THtCanvasClass*>(&THtCanvasGDI::ClassType),
                                        static_cast<const THtCanvasClass*>(&THtCanvasDX::ClassType)}) {
    SCOPED_TRACE(backEnd->ClassName());
    THtDocument doc(backEnd);
    doc.CurrentFile = u"/usr/share/fonts/truetype/dejavu/page.html";  // the fonts beside the page
    doc.Parse(u"<style>" + rules + u"</style><body style='margin:0'>"
              u"<div style='font:60px/80px Plain'>l</div><div style='font:italic 60px/80px Plain'>l</div>"
              u"<div style='font:italic 60px/80px Both'>l</div>");
    EXPECT_EQ(doc.ResolveFontFamily(u"Plain", {hfsItalic}), doc.ResolveFontFamily(u"Plain"));
    EXPECT_NE(doc.ResolveFontFamily(u"Both", {hfsItalic}), doc.ResolveFontFamily(u"Both"));
    gdi::TBitmap target(100, 240);
    target.Surface().Fill(0xFFFFFFFFu);
    doc.CalcSize(100, 240);
    doc.Draw(&target.Canvas(), TRect(0, 0, 100, 240), TRect(0, 0, 100, 240), 0, 0, 0);
    target.Surface().Flush();
    // How far the stem of the "l" in the line at Top leans: the middle of
    // its ink on its top row less that on its bottom row.
    auto lean = [&](int Top) {
      std::vector<float> middles;
      for (int y = Top; y < Top + 80; ++y) {
        int sum = 0, count = 0;
        for (int x = 0; x < 100; ++x)
          if ((target.Surface().Pixel(x, y) & 0xFF) < 128) sum += x, ++count;
        if (count) middles.push_back(float(sum) / float(count));
      }
      return middles.size() < 10 ? -100.0f : middles[2] - middles[middles.size() - 3];
    };
    EXPECT_NEAR(lean(0), 0, 1.5f);
    // The stem is about 40 px high; slanted by a quarter, its top sits
    // about 10 px right of its foot.
    EXPECT_NEAR(lean(80), 9.5f, 2.5f);
    // DejaVu's own oblique face leans a little less, and is not slanted
    // again.
    EXPECT_NEAR(lean(160), 7.5f, 2.5f);
  }
}

}  // namespace
}  // namespace ht::testing
