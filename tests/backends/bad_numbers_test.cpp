// A drawing call given numbers no picture can hold (not finite, far beyond
// the device, a collapsed transform) draws nothing, raises nothing, and
// leaves the rest of the scene to draw as usual, on every back end.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "canvas_probe.h"

namespace ht::testing {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(BadNumbers, ACallDrawsNothingAndTheSceneGoesOn) {
  struct Case {
    const char* name;
    std::function<void(THtCanvas&)> op;
  } cases[] = {
      {"fill NaN", [](THtCanvas& c) { c.FillRectangle(c.GetBrush(0xFF0000FFu), kNaN, 0, 50, 50); }},
      {"fill +Inf", [](THtCanvas& c) { c.FillRectangle(c.GetBrush(0xFF0000FFu), 0, 0, kInf, 50); }},
      {"fill -Inf", [](THtCanvas& c) { c.FillRectangle(c.GetBrush(0xFF0000FFu), -kInf, 0, 50, 50); }},
      {"fill 1e20", [](THtCanvas& c) { c.FillRectangle(c.GetBrush(0xFF0000FFu), 1e20f, -1e20f, 50, 50); }},
      {"ellipse NaN", [](THtCanvas& c) { c.FillEllipse(c.GetBrush(0xFF0000FFu), 0, 0, kNaN, 40); }},
      {"path NaN point",
       [](THtCanvas& c) {
         auto p = c.PathClass()->Create(false);
         p->MoveTo(0, 0);
         p->LineTo(kNaN, 40);
         p->LineTo(40, 40);
         p->CloseFigure();
         c.FillPath(c.GetBrush(0xFF0000FFu), p.get());
         c.DrawPath(c.GetPen(0xFF0000FFu, 2), p.get());
       }},
      {"clip NaN",
       [](THtCanvas& c) {
         c.SaveState();
         c.IntersectClip(TRectF(0, 0, kNaN, 30));
         c.FillRectangle(c.GetBrush(0xFF0000FFu), 0, 0, 5, 5);
         c.RestoreState();
       }},
      {"translate NaN",
       [](THtCanvas& c) {
         c.SaveState();
         c.TranslateTransform(kNaN, 0);
         c.FillRectangle(c.GetBrush(0xFF0000FFu), 0, 0, 5, 5);
         c.RestoreState();
       }},
      {"collapsed transform",
       [](THtCanvas& c) {
         c.SaveState();
         c.ScaleTransform(0, 0);
         c.FillRectangle(c.GetBrush(0xFF0000FFu), 0, 0, 50, 50);
         c.RestoreState();
       }},
      {"text 1e6 px high",
       [](THtCanvas& c) {
         THtTextStyle st;
         st.Color = 0xFF0000FFu;
         c.DrawString(u"Big", TRectF(0, 0, 50, 50), c.FontCollection()->GetFont(u"Arial", 1e6f, {}), st, 1, -1);
       }},
  };
  for (const THtCanvasClass* backEnd : kBackEnds)
    for (const Case& k : cases) {
      SCOPED_TRACE(BackEndName(backEnd) + ", " + k.name);
      TCanvasProbe c(backEnd, 60, 60);
      EXPECT_NO_THROW(k.op(*c));
      EXPECT_NO_THROW(c->FillRectangle(c->GetBrush(0xFFFF0000u), 30, 30, 20, 20));
      const TPixels p = c.Pixels();
      EXPECT_EQ(p.At(40, 40), 0xFFFF0000u) << "the scene stopped drawing";
      EXPECT_EQ(p.At(55, 5), 0xFFFFFFFFu) << "the bad call drew";
    }
}

// A blur over a very tall element (a filter on a long page) works on the
// part the target shows, not a bitmap of the whole element.
TEST(BadNumbers, BlurOfAHugeElementWithABorderPath) {
  for (const THtCanvasClass* backEnd : kBackEnds) {
    SCOPED_TRACE(BackEndName(backEnd));
    TCanvasProbe c(backEnd, 200, 100);
    c->FillRectangle(c->GetBrush(0xFF000000u), 0, 0, 100, 100);
    auto border = c->PathClass()->Create(false);
    border->AddRectangle(0, 0, 1000, 100000);
    border->CloseFigure();
    EXPECT_NO_THROW(c->BlurRect(TRectF(0, 0, 1000, 100000), border.get(), 6));
    // Direct2D blurs only on a window's device context.
    if (backEnd == &THtCanvasDX::ClassType) continue;
    const TPixels p = c.Pixels();
    const int edge = int(p.At(100, 50) & 0xFF);
    EXPECT_GT(edge, 20) << "the edge is blurred";
    EXPECT_LT(edge, 235) << "the edge is blurred";
  }
}

}  // namespace
}  // namespace ht::testing
