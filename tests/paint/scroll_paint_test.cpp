// A frame painted after a scroll, from whatever the last frame left (a kept
// buffer, or none after a paint straight onto the target), equals a fresh
// paint of a new document at the final offset, on each bitmap back end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <span>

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

// What a fixed box holds beyond its own rectangle: a menu hanging from a
// relative box in a bar, a flyout with a shadow beside a sidebar, an
// outlined pop-up above a button in the corner.
const TScrollPage kOverlays[] = {
    {"menu below a fixed bar",
     u"<div style='position:fixed;left:0;top:0;right:0;height:30px;background:#123'>"
     u"<div style='position:relative;float:right;margin:5px 20px;width:80px;height:20px;background:#456'>"
     u"<div style='position:absolute;top:30px;left:0;width:80px;border:1px solid #888;background:#fff'>"
     u"<div style='height:40px;background:#0f0'></div><div style='height:40px;margin-top:20px;background:#f0f'>"
     u"</div></div></div></div>"},
    {"flyout beside a fixed sidebar",
     u"<div style='position:fixed;left:0;top:0;bottom:0;width:100px;background:#234'>"
     u"<div style='position:relative;padding:10px;height:20px'>"
     u"<div style='position:absolute;left:100px;top:0;width:120px;height:90px;background:#fff;"
     u"box-shadow:3px 3px 4px #000'></div></div></div>"},
    {"pop-up above a fixed button",
     u"<div style='position:fixed;right:20px;bottom:20px;width:40px;height:30px;background:#2a7'>"
     u"<div style='position:absolute;bottom:40px;right:0;width:150px;height:60px;background:#ff0;"
     u"outline:2px solid #00f'></div></div>"},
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
    for (const std::span<const TScrollPage> pages : {std::span<const TScrollPage>(kPages), std::span<const TScrollPage>(kOverlays)})
      for (const TScrollPage& page : pages)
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

// A target that keeps its pixels through a scroll (a window's swap chain)
// has only the listed rectangles of fixed boxes painted again: they must
// hold every pixel a fixed box paints, its menus, flyouts and pop-ups that
// reach past it with their shadows and outlines included. The page painted
// without the fixed box differs from the page with it only inside them.
TEST_F(ScrollPaintTest, FixedBoxesListEverythingTheyPaint) {
  for (const TScrollPage& page : kOverlays) {
    SCOPED_TRACE(page.name);
    for (const int y : {0, -120}) {
      auto with = Page(&THtCanvasGP::ClassType, page.html);
      Frame(*with, Target, 0, y);
      auto without = Page(&THtCanvasGP::ClassType, u"");
      gdi::TBitmap other{kW, kH};
      Frame(*without, other, 0, y);
      const TPixels a = Pixels(Target), b = Pixels(other);
      int outside = 0, inside = 0;
      for (int py = 0; py < kH; ++py)
        for (int px = 0; px < kW; ++px) {
          if (a.At(px, py) == b.At(px, py)) continue;
          const bool listed = std::any_of(with->ScrollRepaintList.begin(), with->ScrollRepaintList.end(),
                                          [&](const THtScrollRepaintEntry& e) {
                                            return e.IsFixed && px >= e.R.Left && px < e.R.Right && py >= e.R.Top &&
                                                   py < e.R.Bottom;
                                          });
          ++(listed ? inside : outside);
        }
      EXPECT_GT(inside, 0);
      EXPECT_EQ(outside, 0) << "at offset " << y;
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
