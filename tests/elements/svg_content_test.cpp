// What an SVG drawing shows where content comes from elsewhere or is
// styled in more than one way: HTML in a foreignObject, shapes and text
// kept in defs and drawn by use, the baseline of text under an inherited
// line height and transforms written with units. Read back as pixels of
// the GDI+ back end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backends/canvas_gdi.h"
#include "backends/canvas_gp.h"
#include "backends/pdf_exporter.h"
#include "elements/svg_fixture.h"
#include "layout/overflow_data.h"
#include "platform/rtl/string.h"

namespace ht::testing {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u;

class SVGContentTest : public SVGPixelTest {};

TEST_F(SVGContentTest, ForeignObjectContentIsPaintedAtItsPlace) {
  Paint(u"<svg width=200 height=100><foreignObject x=20 y=30 width=100 height=50>"
        u"<div style='width:40px;height:10px;background:red'></div></foreignObject></svg>");
  EXPECT_EQ(Px(25, 35), kRed);
  EXPECT_EQ(Px(58, 38), kRed);
  EXPECT_EQ(Px(5, 5), kWhite);    // not at the svg origin
  EXPECT_EQ(Px(25, 45), kWhite);  // below the div
}

// The content of a foreignObject is laid out before the drawing's first
// paint shows it: blocks as tall as their lines, one below the other,
// their backgrounds drawn; inside a group, it moves with the group.
TEST_F(SVGContentTest, ForeignObjectContentIsLaidOutForTheFirstPaint) {
  struct {
    const char* Name;
    const char16_t* Content;
    int X, Y;             // a point of the red block
    int BlueX, BlueY;     // a point of the blue block, when there is one
  } const cases[] = {
      {"blocks sized by their lines",
       u"<foreignObject x=20 y=30 width=100 height=50><div style='background:#f00'>&nbsp;</div>"
       u"<p style='margin:0;background:#00f'>&nbsp;</p></foreignObject>",
       25, 45, 25, 55},
      {"in a translated group",
       u"<g transform='translate(100,0)'><foreignObject x=10 y=10 width=50 height=30>"
       u"<div style='height:30px;background:#f00'></div></foreignObject></g>",
       115, 15, -1, -1},
  };
  for (const auto& c : cases) {
    Paint(u"<svg width=200 height=100 style='font:16px/20px sans-serif'>" + String(c.Content) + u"</svg>");
    EXPECT_EQ(Px(c.X, c.Y), kRed) << c.Name;
    if (c.BlueX >= 0) {
      EXPECT_EQ(Px(c.BlueX, c.BlueY), 0xFF0000FFu) << c.Name;
    }
    EXPECT_EQ(Px(5, 5), kWhite) << c.Name;
    EXPECT_EQ(Px(15, 15), kWhite) << c.Name;
  }
}

// HTML in a foreignObject reports the page place the drawing paints it at
// and is hit there, wherever the drawing stands: its margin, border and
// padding, a positioned or scrolled block around it, a viewBox scale, a
// nested svg, and a drawing inside another's content. The red block's
// reported corner is its first red pixel. In a transformed group it is hit
// where it is drawn, and reports its place before the transform, as any
// box below a transform does.
TEST_F(SVGContentTest, ForeignObjectContentIsReportedAndHitWhereItIsDrawn) {
  const String fo = u"<foreignObject x=20 y=30 width=100 height=50><div id=d style='width:40px;height:10px;"
                    u"background:red'></div></foreignObject>";
  struct {
    const char* Name;
    String Page;
    int X, Y;  // the block's corner on the page
  } const cases[] = {
      {"svg with a margin", u"<svg style='margin:10px' width=200 height=100>" + fo + u"</svg>", 30, 40},
      {"margin, border and padding, below a block",
       u"<div style='height:40px'></div><svg style='margin:10px;padding:5px;border:3px solid' width=200 height=100>" +
           fo + u"</svg>",
       38, 88},
      {"in a relative block",
       u"<div style='position:relative;left:100px;top:50px'><svg style='margin:10px' width=200 height=100>" + fo +
           u"</svg></div>",
       130, 90},
      {"in an absolute block",
       u"<div style='position:absolute;left:100px;top:50px'><svg style='margin:10px' width=200 height=100>" + fo +
           u"</svg></div>",
       130, 90},
      {"in a block scrolled by 30",
       u"<div id=scroller style='overflow:hidden;height:150px'><div style='height:40px'></div>"
       u"<svg style='margin:10px' width=200 height=100>" + fo + u"</svg><div style='height:300px'></div></div>",
       30, 50},
      {"viewBox scaled twice, the block 20 px",
       u"<svg style='margin:10px' width=200 height=100 viewBox='0 0 100 50'>" + fo + u"</svg>", 50, 70},
      {"viewBox centred", u"<svg width=200 height=100 viewBox='0 0 50 50'>" + fo + u"</svg>", 90, 60},
      {"nested svg",
       u"<svg style='margin:10px' width=300 height=200><svg x=50 y=40 width=200 height=100>" + fo + u"</svg></svg>",
       80, 80},
      {"drawing inside another's foreignObject",
       u"<svg style='margin:10px' width=300 height=200><foreignObject x=20 y=30 width=250 height=150>"
       u"<svg style='margin:5px' width=200 height=100>" + fo + u"</svg></foreignObject></svg>",
       55, 75},
  };
  for (const auto& c : cases) {
    Paint(c.Page, 400, 300);
    if (TElement* scroller = ById(u"scroller")) {
      scroller->FOverflowData = std::make_unique<TOverflowData>(scroller);
      scroller->FOverflowData->VOffset = 30;
      Repaint();
    }
    TElement* d = ById(u"d");
    ASSERT_NE(d, nullptr) << c.Name;
    EXPECT_EQ(d->RealLeft() + d->OuterRect.Left, c.X) << c.Name;
    EXPECT_EQ(d->RealTop() + d->OuterRect.Top, c.Y) << c.Name;
    EXPECT_EQ(Px(c.X, c.Y), kRed) << c.Name;
    EXPECT_EQ(Px(c.X - 1, c.Y - 1), kWhite) << c.Name;
    auto hits = [&](int X, int Y) { return Doc->ElementsFromPoint(float(X), float(Y))->IndexOf(d) >= 0; };
    EXPECT_TRUE(hits(c.X + 1, c.Y + 1)) << c.Name;
    EXPECT_FALSE(hits(c.X - 2, c.Y - 2)) << c.Name;
  }
  Paint(u"<svg style='margin:10px' width=300 height=200><g transform='translate(100,5)'>" + fo + u"</g></svg>", 400,
        300);
  TElement* d = ById(u"d");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->RealLeft() + d->OuterRect.Left, 30);
  EXPECT_EQ(d->RealTop() + d->OuterRect.Top, 40);
  EXPECT_EQ(Px(130, 45), kRed);
  EXPECT_GE(Doc->ElementsFromPoint(131, 46)->IndexOf(d), 0);
}

// A fill under a viewBox's scale covers the pixels its user units map to:
// the half pixel that lines fills up with whole pixels is a pixel of the
// page, not a user unit (half of one moved fills by several pixels).
TEST_F(SVGContentTest, FillsUnderAViewBoxCoverTheirScaledBox) {
  struct {
    const char16_t* Drawing;
    int Left, Top, Right, Bottom;  // the red box in pixels, right and bottom exclusive
  } const cases[] = {
      {u"<svg viewBox='0 0 42 42' width=220><rect width=42 height=42 fill=red /></svg>", 0, 0, 220, 220},
      {u"<svg viewBox='0 0 100 100' width=200><rect x=10 y=20 width=50 height=30 fill=red /></svg>", 20, 40, 120, 100},
      {u"<svg viewBox='0 0 200 50' width=400 height=100><foreignObject x=10 y=10 width=50 height=30>"
       u"<div style='height:30px;background:red'></div></foreignObject></svg>",
       20, 20, 120, 80},
  };
  for (const auto& c : cases) {
    Paint(c.Drawing, 300, 300);
    const std::string name = StringToUtf8(c.Drawing);
    EXPECT_EQ(Px(c.Left, c.Top), kRed) << name;
    EXPECT_EQ(Px(c.Right - 1, c.Bottom - 1), kRed) << name;
    EXPECT_EQ(Px(c.Right, c.Bottom - 1), kWhite) << name;
    EXPECT_EQ(Px(c.Right - 1, c.Bottom), kWhite) << name;
    if (c.Left > 0) {
      EXPECT_EQ(Px(c.Left - 1, c.Top), kWhite) << name;
      EXPECT_EQ(Px(c.Left, c.Top - 1), kWhite) << name;
    }
  }
}

// A dash offset moves the pattern along the outline by that many user
// units, whatever the stroke's width: a circle of circumference 100 with
// "45 55" dashes moved by 25 shows its dash from 12 o'clock clockwise to
// past 3 o'clock, and nothing on its left half.
TEST_F(SVGContentTest, DashOffsetMovesThePatternByUserUnits) {
  Paint(u"<svg viewBox='0 0 42 42' width=420 height=420><circle cx=21 cy=21 r=15.915 fill=none stroke=#f00 "
        u"stroke-width=3 stroke-dasharray='45 55' stroke-dashoffset=25 /></svg>",
        420, 420);
  auto red = [&](int X, int Y) { return (Px(X, Y) & 0xFFFFFFu) == 0xFF0000u; };
  EXPECT_TRUE(red(369, 210)) << "3 o'clock";
  EXPECT_TRUE(red(322, 98)) << "half past one";
  EXPECT_FALSE(red(51, 210)) << "9 o'clock";
  EXPECT_FALSE(red(210, 369)) << "6 o'clock";
  EXPECT_FALSE(red(98, 98)) << "half past ten";
}

TEST_F(SVGContentTest, UseDrawsShapesAndTextKeptInDefs) {
  struct {
    const char* Defined;
    int X, Y;  // a point inside the drawn shape, the use's shift included
  } const cases[] = {
      {"<circle id=s cx=10 cy=10 r=8 fill=red/>", 60, 30},
      {"<ellipse id=s cx=10 cy=10 rx=9 ry=5 fill=red/>", 60, 30},
      {"<rect id=s x=5 y=5 width=10 height=10 fill=red/>", 60, 30},
  };
  for (const auto& c : cases) {
    Paint(u"<svg width=200 height=100><defs>" + Utf8ToString(c.Defined) + u"</defs><use href='#s' x=50 y=20/></svg>");
    EXPECT_EQ(Px(c.X, c.Y), kRed) << c.Defined;
    EXPECT_EQ(Px(10, 10), kWhite) << c.Defined;  // nothing where defs would stand
  }
  // Text: some of its glyphs' pixels turn dark.
  Paint(u"<svg width=200 height=100><defs><text id=s x=0 y=20 font-size=20 fill=black>HHHH</text></defs>"
        u"<use href='#s' x=50 y=40/></svg>");
  int dark = 0;
  for (int y = 40; y < 62; ++y)
    for (int x = 50; x < 110; ++x) dark += (Px(x, y) & 0xFF) < 0x80;
  EXPECT_GT(dark, 50);
}

TEST_F(SVGContentTest, TextBaselineLiesAtYWhateverTheLineHeight) {
  // The first dark row of the glyphs, under each inherited line height.
  auto top = [&](const char* LineHeight) {
    Paint(u"<div style='line-height:" + Utf8ToString(LineHeight) +
          u"'><svg width=200 height=100><text x=10 y=60 font-size=30 fill=black>HH</text></svg></div>");
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x)
        if ((Px(x, y) & 0xFF) < 0x80) return y;
    return -1;
  };
  const int normal = top("normal");
  ASSERT_GT(normal, 30);  // a capital 30 px high standing on y 60
  EXPECT_LT(normal, 45);
  EXPECT_EQ(top("2"), normal);
  EXPECT_EQ(top("80px"), normal);
  EXPECT_EQ(top("0.5"), normal);
}

TEST_F(SVGContentTest, TransformArgumentsWithUnits) {
  struct {
    const char* Transform;
    int InX, InY, OutX, OutY;
  } const cases[] = {
      {"translate(10px, 5px)", 12, 7, 12, 2},
      {"translate(10px 5px)", 12, 7, 12, 2},
      {"translate(10, 5)", 12, 7, 12, 2},
      {"rotate(90deg, 5, 5)", 2, 8, 40, 40},
  };
  for (const auto& c : cases) {
    Paint(u"<svg width=200 height=100><rect transform='" + Utf8ToString(c.Transform) +
          u"' width=10 height=10 fill=red/></svg>");
    EXPECT_EQ(Px(c.InX, c.InY), kRed) << c.Transform;
    EXPECT_EQ(Px(c.OutX, c.OutY), kWhite) << c.Transform;
  }
}

// A picture rendered from SVG markup shows the page behind where it draws
// nothing, on either back end it is recorded through.
TEST_F(SVGContentTest, PictureIsTransparentWhereItDrawsNothing) {
  const THtCanvasClass* saved = HtDefaultCanvasClass;
  const THtCanvasClass* recorders[] = {&THtCanvasGP::ClassType, &THtCanvasGDI::ClassType};
  for (const THtCanvasClass* recorder : recorders) {
    HtDefaultCanvasClass = recorder;
    Paint(u"<div style='background:red'><img src=\"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' "
          u"width='60' height='30'%3E%3Crect width='10' height='10' fill='blue'/%3E%3C/svg%3E\"></div>");
    EXPECT_EQ(Px(5, 5), 0xFF0000FFu);
    EXPECT_EQ(Px(20, 20), kRed);
  }
  HtDefaultCanvasClass = saved;
}

// A picture rendered from SVG markup keeps drawing its text after the
// private document that rendered it is gone (its fonts came from that
// document's collection), on screen and in print, whatever the picture's
// source.

TEST_F(SVGContentTest, PictureHoldingTextDrawsItsText) {
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='30'>"
      "<text y='20' font-family='Ahem' font-size='20' fill='red'>hi</text></svg>";
  std::string encoded;
  for (char c : svg) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      encoded += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      encoded += hex;
    }
  }
  const auto file = std::filesystem::temp_directory_path() / ("tarnwick-text-picture-" + std::to_string(getpid()) + ".svg");
  {
    std::ofstream out(file, std::ios::binary);
    out << svg;
  }
  const String dataUrl = u"data:image/svg+xml," + Utf8ToString(encoded);
  const String fileUrl = Utf8ToString(file.string());
  const struct {
    const char* Name;
    String Html;
  } cases[] = {
      {"img data", u"<img src=\"" + dataUrl + u"\">"},
      {"img file", u"<img src=\"" + fileUrl + u"\">"},
      {"background", u"<div style=\"width:60px;height:30px;background:url('" + dataUrl + u"') no-repeat\"></div>"},
  };
  // Pictures are recorded through the default back end.
  const THtCanvasClass* saved = HtDefaultCanvasClass;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    HtDefaultCanvasClass = &THtCanvasGP::ClassType;
    Paint(c.Html);
    EXPECT_EQ(Px(5, 15), kRed);     // inside the first glyph
    EXPECT_EQ(Px(55, 15), kWhite);  // past the two glyphs
    Paint(c.Html);                  // a second paint replays the cached picture
    EXPECT_EQ(Px(25, 15), kRed);
    // Printed as the PDF print sink writes it, through the GDI back end.
    RegisterPdfExporter();
    HtDefaultCanvasClass = &THtCanvasGDI::ClassType;
    std::vector<uint8_t> pdf;
    EXPECT_NO_THROW(pdf = THtDocument::HTMLtoPDF(c.Html, u""));
    THtPagedExporter::RegisterExporter(u"PDF", nullptr);
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + std::min<size_t>(pdf.size(), 5)), "%PDF-");
  }
  HtDefaultCanvasClass = saved;
  std::filesystem::remove(file);
}

// A paint server set on a group fills the shapes in it, however deep and
// whichever gradient it is, as a colour set there would; a shape's own
// fill still wins.
TEST_F(SVGContentTest, GroupPaintServersReachTheirShapes) {
  const String defs = u"<defs><linearGradient id=g><stop offset=0 stop-color=#0f0 /><stop offset=1 stop-color=#0f0 />"
                      u"</linearGradient><radialGradient id=r><stop offset=0 stop-color=#0f0 />"
                      u"<stop offset=1 stop-color=#0f0 /></radialGradient></defs>";
  const String rect = u"<rect x=10 y=10 width=60 height=60 />";
  const struct {
    const char* Name;
    String Body;
    uint32_t Expected;
  } cases[] = {
      {"gradient by attribute", u"<g fill='url(#g)'>" + rect + u"</g>", 0xFF00FF00u},
      {"gradient by style, two groups deep", u"<g style='fill:url(#g)'><g>" + rect + u"</g></g>", 0xFF00FF00u},
      {"radial gradient", u"<g fill='url(#r)'>" + rect + u"</g>", 0xFF00FF00u},
      {"the shape's own colour", u"<g fill='url(#g)'><rect x=10 y=10 width=60 height=60 fill=red /></g>", kRed},
      {"the shape's own none", u"<g fill='url(#g)'><rect x=10 y=10 width=60 height=60 fill=none /></g>", kWhite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Paint(u"<svg width=200 height=100>" + defs + c.Body + u"</svg>");
    EXPECT_EQ(Px(40, 40), c.Expected);
  }
}

// A dash that runs past a circle's start goes on round it, as one stroke:
// the ring is solid across its rightmost point, with no gap or seam there.
TEST_F(SVGContentTest, DashedCircleIsOneStrokeAcrossItsStart) {
  Paint(u"<svg width=200 height=120><circle cx=60 cy=60 r=40 fill=none stroke=#0000ff stroke-width=10 "
        u"stroke-dasharray='180 71.33' stroke-dashoffset=60 /></svg>",
        200, 120);
  for (float degrees = -6; degrees <= 6; degrees += 0.5f) {
    const float a = degrees * 3.14159265f / 180;
    for (float radius : {38.0f, 40.0f, 42.0f}) {
      const int x = int(std::floor(60 + radius * std::cos(a))), y = int(std::floor(60 + radius * std::sin(a)));
      EXPECT_EQ(Px(x, y), 0xFF0000FFu) << degrees << " degrees, radius " << radius;
    }
  }
  // The gap of the pattern is where it belongs: from 120 to 191 units
  // round from the start, the way the circle runs (down from its right).
  EXPECT_EQ(Px(60 + int(40 * std::cos(3.9f)), 60 + int(40 * std::sin(3.9f))), kWhite);
  EXPECT_EQ(Px(60 + int(40 * std::cos(2.6f)), 60 + int(40 * std::sin(2.6f))), 0xFF0000FFu);
}

}  // namespace
}  // namespace ht::testing
