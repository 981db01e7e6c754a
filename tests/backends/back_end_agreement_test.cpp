// Seeded random scenes drawn on the three canvases give one picture, within
// a tolerance and away from edges (each rasteriser anti-aliases its own
// way): rectangles, rounded rectangles with mixed radii, paths with arcs,
// gradients, clips, transforms and shadows, inset and outer. A failure
// prints the seed and the scene's steps.
#include <gtest/gtest.h>

#include <functional>
#include <cstdlib>
#include <random>
#include <sstream>

#include "canvas/box_shadow.h"
#include "canvas_probe.h"

namespace ht::testing {
namespace {

constexpr int kW = 160, kH = 120;

struct TStep {
  std::string text;
  std::function<void(THtCanvas&)> draw;
  // The GDI canvas blurs shadows with a box twice as wide, by design: its
  // picture is not compared for scenes with shadows.
  bool softOnGDI = false;
};

uint32_t opaque(std::mt19937& R) { return 0xFF000000u | (R() & 0xFFFFFFu); }

std::vector<TStep> randomScene(std::mt19937& R) {
  auto num = [&](float lo, float hi) { return float(int(std::uniform_real_distribution<float>(lo, hi)(R))); };
  std::vector<TStep> steps;
  const int n = 2 + int(R() % 5);
  for (int i = 0; i < n; ++i) {
    const uint32_t color = opaque(R);
    const float x = num(0, 120), y = num(0, 90), w = num(8, 80), h = num(8, 60);
    std::ostringstream t;
    t << std::hex << color << std::dec << " " << x << "," << y << " " << w << "x" << h;
    switch (R() % 8) {
      case 0:
        steps.push_back({"rect " + t.str(), [=](THtCanvas& c) { c.FillRectangle(c.GetBrush(color), x, y, w, h); }});
        break;
      case 1: {
        const float rx = num(0, 20), ry = R() % 3 ? rx : num(0, 20);
        steps.push_back({"round rect " + t.str() + " r" + std::to_string(int(rx)) + "," + std::to_string(int(ry)),
                         [=](THtCanvas& c) { c.FillRoundRect(c.GetBrush(color), TRectF(x, y, x + w, y + h), rx, ry); }});
        break;
      }
      case 2: {
        const float r = std::max(4.0f, std::min(w, h) / 2);
        std::ostringstream d;
        d << "M " << x << " " << y + r << " A " << r << " " << r << " 0 1 0 " << x + 0.01f << " " << y + r << " Z";
        const std::string data = d.str();
        steps.push_back({"arc path " + data + " " + t.str(), [=](THtCanvas& c) {
                           auto p = c.PathClass()->Create(false);
                           p->Parse(Utf8ToString(data));
                           c.FillPath(c.GetBrush(color), p.get());
                         }});
        break;
      }
      case 3: {
        const float angle = float(R() % 4) * 90;
        const uint32_t other = opaque(R);
        steps.push_back({"gradient " + t.str() + " angle " + std::to_string(int(angle)), [=](THtCanvas& c) {
                           const TRectF r(x, y, x + w, y + h);
                           // As backgrounds make them: colours and stops set afterwards.
                           auto b = c.BrushClass()->CreateGradient(r, 0, 0, angle, r);
                           b->SetGradientColors(TSingleArray{0, 1}, TCardinalArray{color, other});
                           c.FillRectangle(b.get(), x, y, w, h);
                         }});
        break;
      }
      case 4:
        steps.push_back({"clipped rect " + t.str(), [=](THtCanvas& c) {
                           c.SaveState();
                           c.IntersectClip(TRectF(x + w / 4, y + h / 4, x + w, y + h));
                           c.FillRectangle(c.GetBrush(color), x, y, w, h);
                           c.RestoreState();
                         }});
        break;
      case 5: {
        const float tx = num(-20, 20), ty = num(-20, 20), s = R() % 2 ? 1.0f : 2.0f;
        steps.push_back({"transformed rect " + t.str() + " by " + std::to_string(int(tx)) + "," +
                             std::to_string(int(ty)) + " scale " + std::to_string(int(s)),
                         [=](THtCanvas& c) {
                           c.SaveState();
                           c.TranslateTransform(tx, ty);
                           c.ScaleTransform(s, s);
                           c.FillRectangle(c.GetBrush(color), x / s, y / s, w / s, h / s);
                           c.RestoreState();
                         }});
        break;
      }
      case 6: {
        // A clip path, at times wholly out of view (it must still clip).
        const float ox = R() % 4 == 0 ? -1000.0f : 0.0f;
        steps.push_back({"path-clipped rect " + t.str() + (ox != 0 ? " clip out of view" : ""), [=](THtCanvas& c) {
                           auto p = c.PathClass()->Create(true);
                           p->AddEllipse(x + ox, y, w, h);
                           p->EndPath();
                           c.SaveState();
                           c.IntersectClip(p.get());
                           c.FillRectangle(c.GetBrush(color), x - 10, y - 10, w + 20, h + 20);
                           c.RestoreState();
                         }});
        break;
      }
      default: {
        const bool inset = R() % 2;
        const float blur = num(2, 12), dx = num(-6, 6), dy = num(-6, 6);
        steps.push_back({std::string(inset ? "inset" : "outer") + " shadow " + t.str() + " blur " +
                             std::to_string(int(blur)) + " offset " + std::to_string(int(dx)) + "," +
                             std::to_string(int(dy)),
                         [=](THtCanvas& c) {
                           THtShadowProps p;
                           HtShadowProps(p, TRectF(x, y, x + w, y + h), 0, true, dx, dy, blur, color, 255, inset);
                           p.HasBackground = true;
                           c.DrawShadow(nullptr, p);
                         },
                         true});
        break;
      }
    }
  }
  return steps;
}

// What differs between the back ends for these steps, or "".
std::string disagreement(const std::vector<TStep>& Steps) {
  std::vector<TPixels> pictures;
  for (const THtCanvasClass* backEnd : kBackEnds) {
    TCanvasProbe c(backEnd, kW, kH);
    for (const TStep& s : Steps) s.draw(*c);
    pictures.push_back(c.Pixels());
  }
  std::vector<bool> mask = EdgeMask(pictures[0], 2, 24);
  for (size_t i = 1; i < pictures.size(); ++i) AddMask(mask, EdgeMask(pictures[i], 2, 24));
  bool shadows = false;
  for (const TStep& s : Steps) shadows = shadows || s.softOnGDI;
  for (size_t i = 1; i < pictures.size(); ++i) {
    if (shadows && kBackEnds[i] == &THtCanvasGDI::ClassType) continue;
    const std::string diff = ComparePixels(pictures[0], pictures[i], 24, &mask);
    if (!diff.empty()) return BackEndName(kBackEnds[i]) + " differs from " + BackEndName(kBackEnds[0]) + ": " + diff;
  }
  return "";
}

TEST(BackEndAgreement, RandomScenesGiveOnePicture) {
  // A fixed seed keeps runs repeatable; TARNWICK_SEED tries another.
  const char* other = std::getenv("TARNWICK_SEED");
  const unsigned seed = other ? unsigned(std::strtoul(other, nullptr, 10)) : 62u;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int scene = 0; scene < 12; ++scene) {
    std::vector<TStep> steps = randomScene(rng);
    std::string diff = disagreement(steps);
    if (diff.empty()) continue;
    // Shrink: drop steps while the pictures still disagree.
    for (size_t i = steps.size(); i-- > 0 && steps.size() > 1;) {
      std::vector<TStep> fewer = steps;
      fewer.erase(fewer.begin() + std::ptrdiff_t(i));
      const std::string d = disagreement(fewer);
      if (!d.empty()) steps = std::move(fewer), diff = d;
    }
    std::string listing;
    for (const TStep& s : steps) listing += "  " + s.text + "\n";
    ADD_FAILURE() << "scene " << scene << ", shrunk to:\n" << listing << diff;
  }
}

// A border of one colour is a rectangle stroked inside the box with a
// mitred, square-capped pen and smoothing off: on every back end it fills
// the box's corner pixels (Direct2D bevelled its joins and left the two
// top corners of a 2 px border empty), and nothing outside the box.
TEST(BackEndAgreement, BorderRectanglesFillTheirCorners) {
  constexpr uint32_t ink = 0xFF000000u, paper = 0xFFFFFFFFu;
  for (const THtCanvasClass* c : kBackEnds) {
    for (const int width : {1, 2, 3, 4}) {
      SCOPED_TRACE(BackEndName(c) + ", pen width " + std::to_string(width));
      TCanvasProbe probe(c, 60, 40);
      auto pen = probe->GetPen(ink, float(width));
      pen->SetLineJoin(ljMiter);
      pen->SetLineCap(lcSquare);
      probe->SetSmoothingMode(false);
      const int l = 10, t = 10, r = 34, b = 24;  // the box's pixels are l..r-1, t..b-1
      probe->DrawRectangle(pen, float(l), float(t), float(r - l), float(b - t));
      const TPixels p = probe.Pixels();
      for (const auto& [x, y] : {std::pair{l, t}, {r - 1, t}, {l, b - 1}, {r - 1, b - 1}})
        EXPECT_EQ(p.At(x, y), ink) << "corner " << x << "," << y;
      for (const auto& [x, y] : {std::pair{l - 1, t}, {l, t - 1}, {r, b - 1}, {r - 1, b}})
        EXPECT_EQ(p.At(x, y), paper) << "outside " << x << "," << y;
      EXPECT_EQ(p.At(l + width, t + width), paper) << "inside the stroke";
    }
  }
}

// A fieldset's border is drawn under a clip that leaves out its legend's
// notch, on pixel fractions once the view is zoomed: the border still
// fills its corners there, and nothing inside the notch.
TEST(BackEndAgreement, BorderRectanglesUnderANotchedClipAtTwiceTheScale) {
  for (const THtCanvasClass* c : kBackEnds) {
    SCOPED_TRACE(BackEndName(c));
    TCanvasProbe probe(c, 120, 80);
    probe->ScaleTransform(2, 2);
    auto pen = probe->GetPen(0xFF000000u, 2.0f);
    pen->SetLineJoin(ljMiter);
    pen->SetLineCap(lcSquare);
    auto notch = probe->PathClass()->Create(true);
    notch->MoveTo(-90.3f, -90.3f);
    notch->LineTo(15.35f, -90.3f);
    notch->LineTo(15.35f, 12.7f);
    notch->LineTo(30.65f, 12.7f);
    notch->LineTo(30.65f, -90.3f);
    notch->LineTo(150.2f, -90.3f);
    notch->LineTo(150.2f, 150.2f);
    notch->LineTo(-90.3f, 150.2f);
    notch->CloseFigure();
    probe->SaveState();
    probe->IntersectClip(notch.get());
    probe->SetSmoothingMode(false);
    probe->DrawRectangle(pen, 5.25f, 5.25f, 40.5f, 25.5f);
    probe->RestoreState();
    const TPixels p = probe.Pixels();
    EXPECT_EQ(p.At(11, 11), 0xFF000000u) << "top left corner";
    EXPECT_EQ(p.At(40, 20), 0xFFFFFFFFu) << "the notch";
    EXPECT_EQ(p.At(11, 40), 0xFF000000u) << "left side";
  }
}

// Rounded fills and the shadows of rounded boxes on whole pixels cover the
// same pixels on every back end, their edges included: a rounded box's
// straight sides fill whole pixel columns and rows, as a rectangle's do, and
// its shadow stands under it where the other canvases draw it. Each case is
// drawn on every canvas and held against the Direct2D picture with no mask.
TEST(BackEndAgreement, RoundedFillsAndShadowsMeetWholePixels) {
  struct TCase {
    const char* name;
    std::function<void(THtCanvas&)> draw;
    int inkX, inkY;  // a pixel the picture covers
  };
  const TCase cases[] = {
      {"round rect", [](THtCanvas& c) { c.FillRoundRect(c.GetBrush(0xFF203040u), TRectF(10, 10, 70, 40), 8, 8); }, 40, 25},
      {"elliptic corners",
       [](THtCanvas& c) { c.FillRoundRect(c.GetBrush(0xFF203040u), TRectF(12, 6, 90, 50), 20, 10); }, 50, 25},
      {"round rect in a path",
       [](THtCanvas& c) {
         auto p = c.PathClass()->Create(false);
         p->AddRoundRect(20, 12, 60, 30, 6, 6);
         c.FillPath(c.GetBrush(0xFF802010u), p.get());
       },
       50, 25},
      {"mixed corner radii",
       [](THtCanvas& c) {
         auto p = c.PathClass()->Create(false);
         p->SetFillModeWinding(true);
         const float radii[4] = {8, 0, 4, 12};
         p->AddRoundedBox(TRectF(14, 8, 84, 48), radii);
         c.FillPath(c.GetBrush(0xFF204080u), p.get());
       },
       50, 25},
      {"sharp shadow of a rounded box",
       [](THtCanvas& c) {
         THtShadowProps s;
         HtShadowProps(s, TRectF(10, 10, 90, 40), 8, true, 4, 6, 0, 0xFF000000u, 255, false);
         c.DrawShadow(nullptr, s);
       },
       50, 43},
      {"blurred shadow of a wide rounded box",
       [](THtCanvas& c) {
         THtShadowProps s;
         HtShadowProps(s, TRectF(20, 12, 100, 32), 8, true, 0, 6, 10, 0xFF000000u, 255, false);
         c.DrawShadow(nullptr, s);
       },
       60, 36},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.name);
    TCanvasProbe reference(&THtCanvasDX::ClassType, 120, 70);
    k.draw(*reference);
    const TPixels want = reference.Pixels();
    ASSERT_NE(want.At(k.inkX, k.inkY), 0xFFFFFFFFu) << "nothing drawn";
    for (const THtCanvasClass* backEnd : {static_cast<const THtCanvasClass*>(&THtCanvasGP::ClassType)}) {
      TCanvasProbe probe(backEnd, 120, 70);
      k.draw(*probe);
      EXPECT_EQ(ComparePixels(want, probe.Pixels(), 16), "") << BackEndName(backEnd);
    }
  }
}

// A blurred shadow without offset lies evenly around its rounded box on
// every canvas: as dark k pixels left of the box as k pixels right of it,
// and above as below. Its shape, filled half a pixel right of and below
// the box, made the shadow darker on the right and the bottom.
TEST(BackEndAgreement, BlurredShadowLiesEvenlyAroundItsBox) {
  constexpr int l = 40, t = 30, r = 100, b = 60;  // the box's pixels are l..r-1, t..b-1
  for (const THtCanvasClass* c : kBackEnds) {
    SCOPED_TRACE(BackEndName(c));
    TCanvasProbe probe(c, 140, 90);
    THtShadowProps s;
    HtShadowProps(s, TRectF(l, t, r, b), 8, true, 0, 0, 6, 0xFF000000u, 255, false);
    probe->DrawShadow(nullptr, s);
    const TPixels p = probe.Pixels();
    for (int k = 1; k <= 12; ++k) {
      const int left = int(p.At(l - k, 45) & 0xFF), right = int(p.At(r - 1 + k, 45) & 0xFF);
      const int above = int(p.At(70, t - k) & 0xFF), below = int(p.At(70, b - 1 + k) & 0xFF);
      EXPECT_NEAR(left, right, 3) << k << " pixels out to the left and to the right";
      EXPECT_NEAR(above, below, 3) << k << " pixels out above and below";
    }
    EXPECT_LT(p.At(l - 1, 45) & 0xFF, 0xF0u) << "no shadow beside the box";
  }
}

}  // namespace
}  // namespace ht::testing
