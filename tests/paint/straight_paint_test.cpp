// A frame painted straight onto the target, without the document's paint
// buffer, leaves the very pixels the buffer's copy leaves; pages the buffer
// is needed for still go through it. A scene handler keeps a paint in the
// buffer: that gives the reference frame.
#include <gtest/gtest.h>

#include <vector>

#include "backends/canvas_gdi.h"
#include "paint/pointer_fixture.h"

namespace ht::testing {
namespace {

class StraightPaintTest : public PointerTest {
 protected:
  void ThroughBuffer(bool On) {
    Doc->BeforeBeginScene = On ? THtSceneNotifyEvent([](THtDocument*, THtCanvasScene&) {}) : nullptr;
  }
  std::vector<uint32_t> Pixels() {
    Target.Surface().Flush();
    std::vector<uint32_t> out;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) out.push_back(Target.Surface().Pixel(x, y));
    return out;
  }
  // The whole view at OffsetY on a grey target, through the buffer or not;
  // Straight tells whether the paint went past the buffer.
  std::vector<uint32_t> Frame(bool Buffered, float OffsetY, bool& Straight) {
    ThroughBuffer(Buffered);
    Target.Surface().Fill(0xFF808080u);
    Target.Surface().MarkDirty();
    Doc->Draw(&Target.Canvas(), TRect(0, 0, 400, 300), TRect(0, 0, 400, 300), 0, OffsetY, 0);
    Straight = !Doc->B;
    return Pixels();
  }
};

TEST_F(StraightPaintTest, WholeFramesMatchTheBufferedOnes) {
  const String tall = u"<div style='height:3000px;background:linear-gradient(#ff0000,#0000ff)'></div>";
  struct Case {
    const char* name;
    String html;
    float offsetY;
    bool straight;
  } cases[] = {
      {"text and boxes",
       u"<p style='font:16px Ahem;color:#123456'>Some text <b>and bold</b> text</p>"
       u"<div style='margin:8px;width:120px;height:40px;border:3px dashed red;border-radius:12px;"
       u"box-shadow:4px 4px 6px rgba(0,0,0,.5)'></div>"
       u"<div style='margin:8px;width:90px;height:30px;background:#00ff00;transform:rotate(10deg)'></div>",
       0, true},
      {"translucent layers",
       u"<div style='position:absolute;left:10px;top:10px;width:200px;height:100px;background:rgba(255,0,0,.3)'>"
       u"<div style='margin:20px;height:40px;background:rgba(0,0,255,.5);opacity:.5'></div></div>"
       u"<div style='position:absolute;left:100px;top:60px;width:150px;height:100px;background:#00ff00;"
       u"opacity:.4;border-radius:30px'></div>",
       0, true},
      {"fixed header scrolled",
       u"<div style='position:fixed;left:0;top:0;width:400px;height:30px;overflow:hidden;"
       u"background:rgba(255,255,0,.8)'><div style='height:60px;background:#ff00ff'></div></div>" +
           tall,
       -2000, true},
      {"translucent document background",
       u"<style>html{background:rgba(0,0,255,.25)}</style><div style='height:50px;background:#ff0000'></div>", 0,
       false},
      {"opaque document background",
       u"<style>html{background:#3366cc}</style><div style='height:50px;background:rgba(255,0,0,.5)'></div>"
           u"<p style='font:16px Ahem;color:#ffff00'>Text</p>",
       0, true},
      {"opaque document background, hidden",
       u"<style>html{background:#3366cc;visibility:hidden}</style><div style='height:50px'></div>", 0, false},
      {"blurred box",
       u"<div style='margin:20px;width:100px;height:60px;background:#ff0000;filter:blur(4px)'></div>", 0, false},
  };
  // Both bitmap back ends paint through a buffer.
  for (const THtCanvasClass* canvas : {static_cast<const THtCanvasClass*>(&THtCanvasGP::ClassType),
                                       static_cast<const THtCanvasClass*>(&THtCanvasGDI::ClassType)})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(canvas->ClassName()));
    Doc = std::make_unique<THtDocument>(canvas);
    Doc->Parse(u"<body style='margin:0'>" + c.html + u"</body>");
    bool straight = false, buffered = true;
    const std::vector<uint32_t> reference = Frame(true, c.offsetY, buffered);
    const std::vector<uint32_t> frame = Frame(false, c.offsetY, straight);
    EXPECT_FALSE(buffered) << c.name;
    EXPECT_EQ(straight, c.straight) << c.name;
    // A page kept in the buffer blends over the buffer's last frame: only
    // pages painted straight are compared.
    if (!straight) continue;
    EXPECT_TRUE(frame == reference) << c.name;
    // Something was drawn: the grey the target was filled with is gone.
    EXPECT_NE(frame[size_t(150 * 400 + 390)], 0xFF808080u) << c.name;
  }
}

// A hover repaint of damaged rectangles onto a target keeping its frame:
// straight onto it or through the buffer, the same picture, and the same
// as a full repaint.
TEST_F(StraightPaintTest, DamageRepaintMatchesTheBufferedOne) {
  std::vector<uint32_t> frames[2];
  for (const bool buffered : {true, false}) {
    Load(u"<style>#h{background:rgba(255,0,0,.5)} #h:hover{background:rgba(0,0,255,.5)}</style>"
         u"<p style='margin:0;font:16px Ahem'>Text under the box</p>"
         u"<div id=h style='position:absolute;left:20px;top:10px;width:150px;height:40px;border-radius:8px'></div>");
    ThroughBuffer(buffered);
    Move(300, 250);
    Paint();
    Doc->TargetKeepsFrame = true;
    Move(30, 20);
    ASSERT_FALSE(Doc->DamageRects.empty()) << buffered;
    Paint();
    EXPECT_EQ(!Doc->B, !buffered);
    frames[buffered] = Pixels();
    EXPECT_EQ(frames[buffered][size_t(45 * 400 + 100)] & 0xFFu, 0xFFu) << "hover colour, " << buffered;
    Doc->TargetKeepsFrame = false;
    Doc->Repaint();
    Paint();
    EXPECT_TRUE(Pixels() == frames[buffered]) << buffered;
  }
  EXPECT_TRUE(frames[0] == frames[1]);
}

// A translucent page background is blended over what the buffer held: it
// must not build up over the frames painted before, whether the whole view
// is painted again or only a hover's damage.
TEST_F(StraightPaintTest, TranslucentPageBackgroundDoesNotBuildUpInTheBuffer) {
  const String page = u"<style>html{background:rgba(0,0,255,.25)} #h{background:rgba(255,0,0,.5)}"
                      u" #h:hover{background:rgba(0,255,0,.5)}</style>"
                      u"<div id=h style='position:absolute;left:20px;top:10px;width:150px;height:40px'></div>";
  for (const THtCanvasClass* canvas : {static_cast<const THtCanvasClass*>(&THtCanvasGP::ClassType),
                                       static_cast<const THtCanvasClass*>(&THtCanvasGDI::ClassType)}) {
    SCOPED_TRACE(std::string(canvas->ClassName()));
    Doc = std::make_unique<THtDocument>(canvas);
    Doc->Parse(u"<body style='margin:0'>" + page + u"</body>");
    bool straight = true;
    const std::vector<uint32_t> first = Frame(true, 0, straight);
    EXPECT_FALSE(straight);
    EXPECT_TRUE(Frame(true, 0, straight) == first);
    EXPECT_TRUE(Frame(true, 0, straight) == first);
  }
  for (const bool keepsFrame : {false, true}) {
    Load(page);
    ThroughBuffer(true);
    Move(300, 250);
    Paint();
    Doc->TargetKeepsFrame = keepsFrame;
    Move(30, 20);
    ASSERT_FALSE(Doc->DamageRects.empty()) << keepsFrame;
    Paint();
    const std::vector<uint32_t> damaged = Pixels();
    Doc->TargetKeepsFrame = false;
    Doc->Repaint();
    Paint();
    EXPECT_TRUE(Pixels() == damaged) << keepsFrame;
  }
}

// A transparent document is blended onto a target its host fills again for
// each frame: a repaint of a hover's damage, or of the strips a scroll
// uncovers, must still hand over the whole page.
TEST_F(StraightPaintTest, TransparentDocumentKeepsWhatARepaintMisses) {
  const String page = u"<style>#h{background:#ff0000} #h:hover{background:#00ff00}</style>"
                      u"<p style='margin:0;font:16px Ahem;color:#0000ff'>Text beside the box</p>"
                      u"<div id=h style='position:absolute;left:20px;top:100px;width:150px;height:40px'></div>"
                      u"<div style='height:2000px'></div>";
  auto frame = [&](float OffsetY) {
    Target.Surface().Fill(0xFF808080u);
    Target.Surface().MarkDirty();
    Doc->Draw(&Target.Canvas(), TRect(0, 0, 400, 300), TRect(0, 0, 400, 300), 0, OffsetY, 0);
    return Pixels();
  };
  Load(page);
  Doc->Transparent = true;
  Move(300, 250);
  frame(0);
  Move(30, 110);
  const std::vector<uint32_t> damaged = frame(0);
  EXPECT_EQ(damaged[size_t(8 * 400 + 8)], 0xFF0000FFu) << "text outside the damage";
  Doc->Repaint();
  EXPECT_TRUE(frame(0) == damaged);

  for (const THtCanvasClass* canvas : {static_cast<const THtCanvasClass*>(&THtCanvasGP::ClassType),
                                       static_cast<const THtCanvasClass*>(&THtCanvasGDI::ClassType)}) {
    SCOPED_TRACE(std::string(canvas->ClassName()));
    Doc = std::make_unique<THtDocument>(canvas);
    Doc->Parse(u"<body style='margin:0'>" + page + u"</body>");
    Doc->Transparent = true;
    frame(0);
    Doc->Surface->Scene.ScrollY = 20;
    const std::vector<uint32_t> scrolled = frame(-20);
    Doc->Surface->Scene.ScrollY = 0;
    Doc->Repaint();
    EXPECT_TRUE(frame(-20) == scrolled);
    EXPECT_EQ(scrolled[size_t(90 * 400 + 30)], 0xFFFF0000u) << "the box moved up by the scroll";
  }
}

}  // namespace
}  // namespace ht::testing
