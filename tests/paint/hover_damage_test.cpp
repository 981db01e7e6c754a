// A hover repaints only the rectangles its restyles damaged; the frame it
// leaves on a target that keeps its pixels must equal a full repaint of
// the same state. A table of what paints outside the border box (outline
// offsets, shadows, generated boxes, inline boxes over lines, transforms),
// then seeded random pages with random hover styles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "backends/backends_startup.h"
#include "document/animation_thread.h"
#include "markup/base64.h"
#include "paint/element_paint.h"
#include "paint/pointer_fixture.h"
#include "support/pixel_compare.h"

namespace ht::testing {
namespace {

constexpr int kW = 400, kH = 300;

class HoverDamageTest : public PointerTest {
 protected:
  // The picture decoders (GIF frames) come with the back ends.
  static void SetUpTestSuite() {
    PointerTest::SetUpTestSuite();
    HtBackendsInitialize();
  }
  static void TearDownTestSuite() { HtBackendsFinalize(); }
  // The page painted whole onto a target that keeps its frame.
  void Start(const String& Html) {
    Load(Html);
    Doc->TargetKeepsFrame = true;
    Doc->Repaint();
    Paint();
  }
  // Moves to (X, Y) and paints what the move asks for; then compares the
  // frame with a whole repaint. Damaged tells whether the move painted
  // only damaged rectangles.
  std::string MoveAndCompare(int X, int Y, bool* Damaged = nullptr) {
    Move(X, Y);
    if (Damaged) *Damaged = !Doc->DamageRects.empty();
    Paint();
    const TPixels partial = Pixels(Target);
    Doc->Repaint();
    gdi::TBitmap whole{kW, kH};
    Doc->Draw(&whole.Canvas(), TRect(0, 0, kW, kH), TRect(0, 0, kW, kH), 0, 0, 0);
    return ComparePixels(partial, Pixels(whole), 0);
  }
};

// How the moves repaint: damaged rectangles only, the whole view (a new
// layout, a transform), or either (entering an inline box may restyle its
// block too; its leaving move repaints the damage only).
enum TRepaint { rpDamage, rpWhole, rpEnterEither };

struct TDamageCase {
  const char* Name;
  const char16_t* Html;
  TRepaint Repaint;
};

// The pointer comes from the page's corner, hovers the middle of #h's
// first piece and leaves for the opposite corner.
const TDamageCase kCases[] = {
    {"outline with an offset",
     u"<style>#h:hover{outline:2px solid #f00;outline-offset:8px}</style>"
     u"<div id=h style='margin:100px;width:100px;height:60px;background:#eee'></div>",
     rpDamage},
    {"text shadow past the box",
     u"<style>#h:hover{text-shadow:14px 9px 4px #00f}</style>"
     u"<div id=h style='margin:100px;width:60px;height:60px;font-size:30px;line-height:60px'>Wide</div>",
     rpDamage},
    {"box shadow blurred to the left and below",
     u"<style>#h:hover{box-shadow:-12px 6px 10px #000}</style>"
     u"<div id=h style='margin:100px;width:100px;height:60px;background:#eee'></div>",
     rpDamage},
    {"generated box placed outside",
     u"<style>#h:hover::before{content:'GEN';position:absolute;left:-80px;top:-40px;color:#f00}</style>"
     u"<div id=h style='position:relative;margin:100px;width:100px;height:60px'></div>",
     rpWhole},  // a new box: laid out anew
    {"generated box restyled outside",
     u"<style>#h::before{content:'GEN';position:absolute;left:130px;top:0;color:#0f0}"
     u" #h:hover::before{color:#f00}</style>"
     u"<div id=h style='position:relative;margin:100px;width:100px;height:60px'></div>",
     rpDamage},
    {"inline box outline",
     u"<style>#h:hover{outline:3px solid #0a0;outline-offset:2px}</style>"
     u"<p style='margin:100px 0 0 100px;width:120px'>aa <span id=h>bbb ccc ddd eee fff ggg</span> hh</p>",
     rpEnterEither},
    {"inline box background over lines below the first",
     u"<style>#h:hover{background:#fc0;box-shadow:4px 4px 3px #00f}</style>"
     u"<p style='margin:70px 0 0 100px;width:120px'>aa bb cc dd ee ff gg hh ii jj "
     u"<span id=h>bbb ccc ddd eee fff ggg hhh iii</span> kk</p>",
     rpEnterEither},
    {"transform in the hover style",
     u"<style>#h:hover{transform:translate(60px,40px)}</style>"
     u"<div id=h style='margin:100px;width:100px;height:60px;background:#c00'></div>",
     rpWhole},
};

TEST_F(HoverDamageTest, ARepaintOfTheDamageEqualsAWholeRepaint) {
  for (const TDamageCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    Start(c.Html);
    EXPECT_EQ(MoveAndCompare(2, 2), "");
    TElement* h = Id(u"h");
    ASSERT_NE(h, nullptr);
    // The point over #h: the middle of its first piece.
    const TRectF r = h->AllRects().front();
    const TPointF o = PaintOrigin(*h);
    const int x = int(o.X + (r.Left + r.Right) / 2), y = int(o.Y + (r.Top + r.Bottom) / 2);
    bool damaged = false;
    std::string diff = MoveAndCompare(x, y, &damaged);
    EXPECT_TRUE(diff.empty()) << "entering: " << diff;
    if (c.Repaint != rpEnterEither) {
      EXPECT_EQ(damaged, c.Repaint == rpDamage);
    }
    diff = MoveAndCompare(390, 290, &damaged);
    EXPECT_TRUE(diff.empty()) << "leaving: " << diff;
    EXPECT_EQ(damaged, c.Repaint != rpWhole);
  }
}

// Random boxes, inline boxes and text with random hover styles, hovered at
// random points.
const char16_t* const kHoverStyles[] = {
    u"background:#fc0",
    u"color:#f00",
    u"outline:2px solid #0a0",
    u"outline:1px dashed #00f;outline-offset:6px",
    u"outline:3px solid #f0f;outline-offset:-2px",
    u"box-shadow:5px -7px 6px #333",
    u"box-shadow:-9px 3px 0 #0cc",
    u"text-shadow:6px 4px 2px #888",
    u"text-shadow:-8px -5px 0 #f60",
    u"border-color:#f00",
    u"text-decoration:underline",
};
const char16_t* const kBases[] = {
    u"",
    u"border:2px solid #ccc",
    u"position:relative;left:7px",
    u"padding:4px",
    u"background:#eef",
};

String randomPage(std::mt19937& Rng) {
  String css, body;
  for (int i = 0; i < 8; ++i) {
    const String cls = u"k" + Utf8ToString(std::to_string(i));
    css += u"." + cls + u":hover{" + kHoverStyles[Rng() % std::size(kHoverStyles)] + u"}";
    if (Rng() % 3 == 0)
      css += u"." + cls + u":hover::after{content:'+';color:#c00;position:absolute;margin-left:" +
             Utf8ToString(std::to_string(int(Rng() % 60))) + u"px}";
  }
  auto cls = [&] { return u"k" + Utf8ToString(std::to_string(int(Rng() % 8))); };
  auto base = [&] { return String(kBases[Rng() % std::size(kBases)]); };
  for (int b = 0; b < 4; ++b) {
    body += u"<div class=" + cls() + u" style='margin:" + Utf8ToString(std::to_string(int(Rng() % 20))) +
            u"px " + Utf8ToString(std::to_string(int(Rng() % 60))) + u"px;width:" +
            Utf8ToString(std::to_string(100 + int(Rng() % 200))) + u"px;" + base() + u"'>";
    const int words = 3 + int(Rng() % 12);
    for (int w = 0; w < words; ++w) {
      if (Rng() % 4 == 0)
        body += u"<span class=" + cls() + u" style='" + base() + u"'>word span</span> ";
      else
        body += u"text ";
    }
    body += u"</div>";
  }
  return u"<style>" + css + u"</style>" + body;
}

TEST_F(HoverDamageTest, RandomHoversRepaintWhatAWholeRepaintPaints) {
  const char* other = std::getenv("TARNWICK_SEED");
  const unsigned seed = other ? unsigned(std::strtoul(other, nullptr, 10)) : 11u;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  int damageOnly = 0;
  for (int page = 0; page < 12; ++page) {
    const String html = randomPage(rng);
    SCOPED_TRACE(StringToUtf8(html));
    Start(html);
    for (int move = 0; move < 8; ++move) {
      const int x = int(rng() % kW), y = int(rng() % kH);
      bool damaged = false;
      const std::string diff = MoveAndCompare(x, y, &damaged);
      ASSERT_TRUE(diff.empty()) << "page " << page << " move " << move << " to " << x << "," << y << ": " << diff;
      if (damaged) ++damageOnly;
    }
  }
  // The pages did exercise damage-only repaints.
  EXPECT_GT(damageOnly, 20);
}

// An animated picture outside the damage keeps the document on the
// animation thread: the damage-only paint does not draw it, and must not
// take that for a page without animated pictures.
TEST_F(HoverDamageTest, ADamageOnlyPaintKeepsPicturesOutsideItAnimated) {
  SetAnimationThread(std::make_unique<TAnimationThread>(false));
  // Two 1 x 1 frames, red then blue.
  THtBytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 255};
  for (int i = 0; i < 2; ++i) {
    gif.insert(gif.end(), {0x21, 0xF9, 4, 0, 2, 0, 0, 0});
    gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, uint8_t(i == 1 ? 0x4C : 0x44), 1, 0});
  }
  gif.push_back(0x3B);
  Start(u"<style>#h:hover{background:#fc0}</style><div style='width:30px;height:30px;"
        u"background:url(data:image/gif;base64," + FastEncodeBase64(gif.data(), gif.size()) + u")'></div>"
        u"<div id=h style='margin-top:100px;height:40px'>hover</div>");
  ASSERT_TRUE(Doc->HasAnimatedImages());
  ASSERT_TRUE(Doc->SubscribedtoAnimation);
  bool damaged = false;
  EXPECT_EQ(MoveAndCompare(20, 150, &damaged), "");
  ASSERT_TRUE(damaged);
  // MoveAndCompare painted the damage, then the whole view: the damage
  // paint alone must keep the mark.
  Move(390, 290);
  ASSERT_FALSE(Doc->DamageRects.empty());
  Paint();
  EXPECT_TRUE(Doc->HasAnimatedImages());
  AnimationThread().RunPass(10);
  EXPECT_TRUE(AnimationThread().IsRegistered(Doc.get()));
  Doc.reset();
  SetAnimationThread(std::make_unique<TAnimationThread>(false));
}

}  // namespace
}  // namespace ht::testing
