// An SVG clip path clips the same on every back end: a clip path that
// outlines no area (no shapes, a shape of no size) or lies out of view
// lets nothing through, a plain one lets through what it outlines.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backends/canvas_dx.h"
#include "backends/canvas_gdi.h"
#include "backends/canvas_gp.h"
#include "document/document.h"
#include "platform/core/core_fonts.h"
#include "platform/core/core_surface.h"
#include "platform/gdi/gdi_canvas.h"

namespace ht::testing {
namespace {

constexpr int kW = 120, kH = 120;

// The red pixels of Svg painted with canvas class C.
int redPixels(const THtCanvasClass* C, const String& Svg) {
  THtDocument doc(C);
  doc.Parse(u"<body style='margin:0'>" + Svg + u"</body>");
  doc.CalcSize(kW, kH);
  gdi::TBitmap target(kW, kH);
  target.Surface().Fill(0xFFFFFFFFu);
  doc.Draw(&target.Canvas(), TRect(0, 0, kW, kH), TRect(0, 0, kW, kH), 0, 0, 0);
  target.Surface().Flush();
  int red = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t p = target.Surface().Pixel(x, y);
      if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80) ++red;
    }
  return red;
}

TEST(SVGClipBackEnds, ClipPathsAgree) {
  core::FontSystem::UseTestFonts();
  struct Case {
    const char* name;
    const char16_t* clip;  // the clipPath's content
    int red;               // red pixels of the 100 x 100 rect it clips
  } cases[] = {
      {"no shapes", u"", 0},
      {"a rect of no width", u"<rect x=10 y=10 width=0 height=50 />", 0},
      {"a circle of no radius", u"<circle cx=50 cy=50 r=0 />", 0},
      {"a shape out of view", u"<circle cx=-500 cy=-500 r=20 />", 0},
      {"a text only", u"<text x=10 y=20>ab</text>", 0},
      {"a square", u"<rect x=10 y=10 width=20 height=20 />", 400},
  };
  for (const THtCanvasClass* backEnd :
       {static_cast<const THtCanvasClass*>(&THtCanvasGP::ClassType), static_cast<const THtCanvasClass*>(&THtCanvasGDI::ClassType),
        static_cast<const THtCanvasClass*>(&THtCanvasDX::ClassType)})
    for (const Case& c : cases) {
      const String svg = u"<svg width=100 height=100><clipPath id=c>" + String(c.clip) +
                         u"</clipPath><rect clip-path='url(#c)' width=100 height=100 fill=red /></svg>";
      EXPECT_NEAR(redPixels(backEnd, svg), c.red, c.red / 10) << backEnd->ClassName() << ", " << c.name;
    }
}

}  // namespace
}  // namespace ht::testing
