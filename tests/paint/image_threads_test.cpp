// Pictures decoded on the loader thread and GIF frames stepped on the
// animation thread while the main thread paints the page over and over:
// backgrounds, vector pictures and <img> must each wait until the loader
// hands the picture over, and the animated ones must go on changing
// frames. Part of the ThreadSanitizer run, where any shared field read
// unguarded shows as a race.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backends/backends_startup.h"
#include "backends/canvas_gp.h"
#include "document/animation_thread.h"
#include "document/document.h"
#include "platform/core/core_fonts.h"
#include "platform/core/core_image.h"
#include "platform/gdi/gdi_canvas.h"
#include "platform/rtl/dispatcher.h"

namespace ht::testing {
namespace {

constexpr int kW = 300, kH = 200;

// A GIF of 1 x 1 frames, red then blue, each shown for 20 ms.
THtBytes twoFrameGif() {
  THtBytes b = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 255};
  for (int i = 0; i < 2; ++i) {
    b.insert(b.end(), {0x21, 0xF9, 4, 0, 2, 0, 0, 0});
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, uint8_t(i == 1 ? 0x4C : 0x44), 1, 0});
  }
  b.push_back(0x3B);
  return b;
}

THtBytes solidPng(int W, int H, uint32_t Argb) {
  std::vector<uint32_t> px(size_t(W) * size_t(H), Argb);
  const std::vector<uint8_t> png = core::EncodePNG(reinterpret_cast<const uint8_t*>(px.data()), W, H);
  return THtBytes(png.begin(), png.end());
}

THtBytes text(const std::string& S) { return THtBytes(S.begin(), S.end()); }

// What the loader fetches, on its own thread: by the name's first letter.
THtBytes fetch(const String& Url) {
  const std::string name = StringToUtf8(Url);
  if (name.find("gif") != std::string::npos) return twoFrameGif();
  // The elements unit is not linked here: the drawing's shapes show
  // nothing, so the svg element is styled as a green block instead.
  if (name.find("svg") != std::string::npos)
    return text("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20' "
                "style='display:block;margin:0;width:300px;height:150px;background:#00ff00'>"
                "<rect width='20' height='20' fill='#00ff00'/><circle cx='10' cy='10' r='6' fill='#ff00ff'/></svg>");
  return solidPng(8 + int(name.size() % 5), 6, 0xFF208040u);
}

// Pixel colours without alpha.
uint32_t rgb(uint32_t C) { return C & 0xFFFFFFu; }

TEST(ImageThreads, PicturesLoadAndAnimateWhilePagesPaint) {
  core::FontSystem::UseTestFonts();
  // The picture decoders (GIF frames) come with the back ends.
  HtBackendsInitialize();
  // A running animation thread of its own, as the viewer has.
  SetAnimationThread(std::make_unique<TAnimationThread>());
  {
    auto doc = std::make_unique<THtDocument>(&THtCanvasGP::ClassType);
    doc->BackgroundImageLoading = true;
    doc->OnGetImage = [](THtDocument*, const String& Url, TElement*) { return fetch(Url); };
    String page = u"<body style='margin:0'><div id=anim style='width:40px;height:40px;"
                  u"background-image:url(anim.gif)'></div>";
    for (int i = 0; i < 12; ++i) {
      const std::string n = std::to_string(i);
      const char* kind = i % 3 == 0 ? ".svg" : i % 3 == 1 ? ".png" : ".gif";
      page += Utf8ToString("<div style='display:inline-block;width:20px;height:20px;background:url(b" + n + kind +
                           ")'></div><img src='i" + n + kind + "' width=10 height=10>");
    }
    doc->Parse(page + u"</body>");
    gdi::TBitmap target{kW, kH};
    // Each poll paints; the limits are generous, the loops end as soon as
    // what they wait for shows.
    auto paint = [&] {
      doc->Draw(&target.Canvas(), TRect(0, 0, kW, kH), TRect(0, 0, kW, kH), 0, 0, 0);
      TDispatcher::Main().Drain();
      target.Surface().Flush();
      return rgb(target.Surface().Pixel(20, 20));
    };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool red = false, blue = false;
    while ((!red || !blue || !doc->AllImagesLoaded()) && std::chrono::steady_clock::now() < limit) {
      const uint32_t c = paint();
      red = red || c == 0xFF0000u;
      blue = blue || c == 0x0000FFu;
      std::this_thread::yield();
    }
    EXPECT_TRUE(doc->AllImagesLoaded());
    // The animated background showed both its frames.
    EXPECT_TRUE(red);
    EXPECT_TRUE(blue);
    EXPECT_TRUE(doc->SubscribedtoAnimation);
    // Once loaded, the vector picture paints too: the first small box
    // (b0.svg, below the animated one) shows its green.
    doc->Repaint();
    paint();
    EXPECT_EQ(rgb(target.Surface().Pixel(5, 45)), 0x00FF00u);
    doc.reset();
  }
  SetAnimationThread(std::make_unique<TAnimationThread>(false));
  HtBackendsFinalize();
}

}  // namespace
}  // namespace ht::testing
