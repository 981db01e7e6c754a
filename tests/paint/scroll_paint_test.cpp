// A frame painted after a scroll, from whatever the last frame left (a kept
// buffer, or none after a paint straight onto the target), equals a fresh
// paint of a new document at the final offset, on each bitmap back end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "backends/canvas_gdi.h"
#include "markup/base64.h"
#include "paint/pointer_fixture.h"
#include "platform/core/core_image.h"
#include "support/pixel_compare.h"

namespace ht::testing {
namespace {

constexpr int kW = 400, kH = 300;

struct TScrollPage {
  const char* name;
  String html;
};

// A 16 x 16 picture of four colours in quarters.
String quartersPng() {
  std::vector<uint32_t> px(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) px[size_t(y * 16 + x)] = x < 8 ? (y < 8 ? 0xFFFF0000u : 0xFF00FF00u) : (y < 8 ? 0xFF0000FFu : 0xFFFFFF00u);
  const std::vector<uint8_t> png = core::EncodePNG(reinterpret_cast<const uint8_t*>(px.data()), 16, 16);
  return u"data:image/png;base64," + FastEncodeBase64(png.data(), png.size());
}

const TScrollPage kPages[] = {
    {"plain", u""},
    {"fixed header",
     u"<div style='position:fixed;left:0;top:0;width:400px;height:30px;background:rgba(255,255,0,.8)'></div>"},
    {"fixed footer",
     u"<div style='position:fixed;left:20px;bottom:0;width:300px;height:25px;background:#00ffff'></div>"},
    {"blurred box",
     u"<div style='position:absolute;left:40px;top:500px;width:100px;height:60px;background:#ff0000;"
     u"filter:blur(4px)'></div>"},
    {"fixed background",
     u"<div style='position:absolute;left:0;top:0;width:900px;height:2000px;background:url(" + quartersPng() +
         u") fixed'></div>"},
};

// Stripes and text in both directions, so that any pixel left at the
// wrong offset shows.
const String kContent =
    u"<div style='position:absolute;left:0;top:0;width:900px;height:2000px;"
    u"background:repeating-linear-gradient(45deg,#ff0000 0 7px,#0000ff 7px 13px)'></div>"
    u"<p style='position:absolute;left:30px;top:240px;margin:0;font:16px Ahem;color:#00ff00'>XXX</p>";

class ScrollPaintTest : public PointerTest {
 protected:
  void Frame(THtDocument& D, gdi::TBitmap& B, int OffsetX, int OffsetY) {
    D.Draw(&B.Canvas(), TRect(0, 0, kW, kH), TRect(0, 0, kW, kH), float(OffsetX), float(OffsetY), 0);
  }
  std::unique_ptr<THtDocument> Page(const THtCanvasClass* C, const String& Html) {
    auto d = std::make_unique<THtDocument>(C);
    d->Parse(u"<body style='margin:0'>" + kContent + Html + u"</body>");
    return d;
  }
};

TEST_F(ScrollPaintTest, ScrolledFramesMatchAFreshPaint) {
  // A fixed seed keeps runs repeatable; TARNWICK_SEED tries another.
  const char* other = std::getenv("TARNWICK_SEED");
  const unsigned seed = other ? unsigned(std::strtoul(other, nullptr, 10)) : 37u;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (const THtCanvasClass* canvas : {static_cast<const THtCanvasClass*>(&THtCanvasGP::ClassType),
                                       static_cast<const THtCanvasClass*>(&THtCanvasGDI::ClassType)})
    for (const TScrollPage& page : kPages)
      for (const bool firstStraight : {true, false}) {
        SCOPED_TRACE(std::string(canvas->ClassName()) + ", " + page.name + (firstStraight ? ", straight" : ""));
        auto doc = Page(canvas, page.html);
        // A scene handler keeps the first paint in the buffer.
        if (!firstStraight) doc->BeforeBeginScene = [](THtDocument*, THtCanvasScene&) {};
        int x = 0, y = 0;
        Frame(*doc, Target, x, y);
        doc->BeforeBeginScene = nullptr;
        for (int step = 0; step < 3; ++step) {
          // Small moves mostly (the buffer is moved), a large one now and then.
          const int nx = std::uniform_int_distribution<int>(0, 4)(rng) ? -std::uniform_int_distribution<int>(0, 500)(rng) : x;
          const int ny = std::uniform_int_distribution<int>(0, 3)(rng) ? std::clamp(y + std::uniform_int_distribution<int>(-140, 140)(rng), -1700, 0)
                                                                        : -std::uniform_int_distribution<int>(0, 1700)(rng);
          doc->Surface->Scene.ScrollX = float(x - nx);
          doc->Surface->Scene.ScrollY = float(y - ny);
          x = nx, y = ny;
          Frame(*doc, Target, x, y);
          doc->Surface->Scene.ScrollX = 0;
          doc->Surface->Scene.ScrollY = 0;
          auto fresh = Page(canvas, page.html);
          gdi::TBitmap other{kW, kH};
          Frame(*fresh, other, x, y);
          const std::string diff = ComparePixels(Pixels(Target), Pixels(other), 0);
          ASSERT_TRUE(diff.empty()) << "at offset " << x << "," << y << ": " << diff;
        }
      }
}

// A scroll that moves the kept pixels repaints a fixed bar with the soft
// edge of its shadow: the edge moved with the page and stayed, a band of
// darker pixels over the content above the bar.
TEST_F(ScrollPaintTest, FixedBoxesRepaintTheirShadowsAfterAScroll) {
  auto doc = Page(&THtCanvasGP::ClassType,
                  u"<div id=bar style='position:fixed;left:0;right:0;bottom:0;height:40px;background:#fff;"
                  u"box-shadow:0 -2px 6px rgba(0,0,0,.5)'></div>");
  Frame(*doc, Target, 0, 0);
  ASSERT_EQ(doc->ScrollRepaintList.size(), 1u);
  const TRectF r = doc->ScrollRepaintList[0].R;
  EXPECT_TRUE(doc->ScrollRepaintList[0].IsFixed);
  // The blur reaches three times its radius, past the offset.
  EXPECT_LE(r.Top, float(kH - 40 - 2 - 18)) << r.Top;
  EXPECT_LE(r.Left, -18.0f);
}

}  // namespace
}  // namespace ht::testing
