/*
 * Checks box shadows by the canvas calls they cause, not by pixels. The test canvas and bitmap
 * classes write a text line per call into one shared log, and the tests compare or search those
 * lines. A small box gets a bitmap of its own, while a large one is put together from eight slices
 * of a small cached square. The cache belongs to the fixture, so draws within a test share it and
 * the next test starts without one. Code that logs while preparing a test must run before the log
 * is cleared.
 */
#include "canvas/box_shadow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "canvas/brush.h"
#include "canvas/canvas_scene.h"
#include "canvas/matrix.h"
#include "support/trace_canvas.h"

namespace ht {
namespace {

using testing::TraceNum;

// One log for the whole process, because the shadow code creates its own scratch canvases and
// bitmaps, to which a test has no handle. Lines pile up until somebody clears them.
std::vector<std::string>& shadowLog() {
  static std::vector<std::string> log;
  return log;
}

std::string rectText(const TRectF& R) {
  return TraceNum(R.Left) + "," + TraceNum(R.Top) + "," + TraceNum(R.Right) + "," + TraceNum(R.Bottom);
}
std::string rectText(const TRect& R) { return rectText(TRectF(float(R.Left), float(R.Top), float(R.Right), float(R.Bottom))); }

// Bounds of the points of a trace path's moves and lines.
TRectF pointBounds(const testing::TTracePath* Path) {
  // Starts inside out so that the first point sets all four sides; a path without moves or lines
  // returns this inverted rectangle.
  TRectF b(1e9f, 1e9f, -1e9f, -1e9f);
  // Arcs are passed over. That still gives the full box for a rounded rectangle, since its
  // straight edges touch all four sides.
  for (const std::string& op : Path->Ops) {
    float x, y;
    if ((op[0] == 'M' || op[0] == 'L') && sscanf(op.c_str() + 1, " %f,%f", &x, &y) == 2)
      b = TRectF(std::min(b.Left, x), std::min(b.Top, y), std::max(b.Right, x), std::max(b.Bottom, y));
  }
  return b;
}

// A bitmap without pixels: it keeps its size and logs its creation, clears and resizes, which is
// enough to tell a fresh bitmap from a reused one.
class TLogBitmap : public THtBitmap {
 public:
  static const THtBitmapClass ClassType;
  const THtBitmapClass* ClassRefOf() const override { return &ClassType; }
  TLogBitmap(int AWidth, int AHeight, bool DIB) : THtBitmap(AWidth, AHeight, DIB), w(AWidth), h(AHeight) {
    shadowLog().push_back("new bitmap " + std::to_string(w) + "x" + std::to_string(h));
  }
  int GetHeight() const override { return h; }
  int GetWidth() const override { return w; }
  THtObject* GetCanvas() const override { return nullptr; }
  void FillRect(const TRect& R, uint32_t) override { shadowLog().push_back("clear " + rectText(R)); }
  void DrawOnCanvas(const THtObject*, const TRectF&, uint8_t, bool) override {}
  void SetSize(int NewWidth, int NewHeight) override {
    w = NewWidth;
    h = NewHeight;
    shadowLog().push_back("resize bitmap");
  }
  int w, h;
};
const THtBitmapClass TLogBitmap::ClassType{"TLogBitmap", &THtBitmap::ClassType,
                                           &CreateInstance<TLogBitmap, THtBitmap, int, int, bool>};

class TShadowCanvasClass : public testing::TTraceCanvasClass {
 public:
  using TTraceCanvasClass::TTraceCanvasClass;
  // The shadow code asks the canvas class for its bitmap class, so this override is what brings
  // TLogBitmap into the log.
  const THtBitmapClass* BitmapClass() const override { return &TLogBitmap::ClassType; }
};

// Logs, from every canvas of its class, the calls a shadow makes; a scratch
// canvas's lines start with "  " so the two levels read apart. Fills are
// logged with the filled area in device coordinates.
class TShadowCanvas : public testing::TTraceCanvas {
 public:
  static const TShadowCanvasClass ClassType;
  const THtCanvasClass* ClassRefOf() const override { return &ClassType; }
  // The first living canvas sees a count of 0 and is the main one; a canvas created while it lives
  // sees 1 or more and is scratch. The destructor's decrement brings the count back to 0 for the
  // next test's fixture.
  TShadowCanvas() : scratch(count()++ > 0) {}
  ~TShadowCanvas() override { --count(); }

  void log(const std::string& s) { shadowLog().push_back((scratch ? "  " : "") + s); }
  // The base call has to stay, here and in the state and matrix methods: it maintains the current
  // matrix, from which FillPath works out device coordinates.
  void BeginScene(const THtCanvasScene& S) override {
    TTraceCanvas::BeginScene(S);
    log("BeginScene");
  }
  void EndScene() override { log("EndScene"); }
  void SaveState() override {
    TTraceCanvas::SaveState();
    log("SaveState");
  }
  void RestoreState() override {
    TTraceCanvas::RestoreState();
    log("RestoreState");
  }
  // The base method runs first because it appends the text of this very call to Calls, which is
  // then copied to the log.
  void MatrixTransform(const THtMatrixData& M, bool Add) override {
    TTraceCanvas::MatrixTransform(M, Add);
    log(Calls.back());
  }
  void SetSmoothingMode(bool Smooth) override { log(Smooth ? "Smooth on" : "Smooth off"); }
  void SetCompositingMode(bool Over) override { log(Over ? "Over" : "Copy"); }
  // Paths must be TTracePath objects, as their recorded operations supply the bounds. Only the
  // bounds are logged, so rounded corners do not show.
  void FillPath(THtBrush* Brush, THtPath* Path) override {
    const TRectF b = CurrentMatrix()->TransformRect(pointBounds(dynamic_cast<testing::TTracePath*>(Path)));
    char color[16];
    snprintf(color, sizeof color, "%08X", Brush->GetColor());
    log(std::string("Fill ") + color + " " + rectText(b));
  }
  void BlurRect(const TRectF& R, THtPath*, float Radius) override {
    log("Blur " + rectText(R) + " " + TraceNum(Radius));
  }
  void DrawBitmap(THtBitmap*, const TRectF& D, const TRect& S, float Opacity) override {
    log("DrawBitmap " + rectText(D) + " <- " + rectText(S) + " @" + TraceNum(Opacity));
  }

  bool scratch;
  static int& count() {
    static int n = 0;
    return n;
  }
};
const TShadowCanvasClass TShadowCanvas::ClassType{"TShadowCanvas", &testing::TTraceCanvas::ClassType,
                                                  &CreateInstance<TShadowCanvas, THtCanvas>};

class BoxShadowTest : public ::testing::Test {
 protected:
  // The first clear drops what an earlier test left, the second the lines of BeginScene itself.
  // The 2000 x 2000 viewport is the limit that HugeBlurStaysBounded relies on.
  void SetUp() override {
    shadowLog().clear();
    THtCanvasScene scene;
    scene.Init(TRect(0, 0, 2000, 2000), nullptr);
    canvas.BeginScene(scene);
    shadowLog().clear();
  }
  THtShadowProps props(const TRectF& R, float Radius, float H, float V, float Blur, uint32_t Color, uint8_t Opacity) {
    THtShadowProps p;
    HtShadowProps(p, R, Radius, false, H, V, Blur, Color, Opacity, false);
    return p;
  }
  // The owning cache pointer is passed along, so the first large shadow can fill it and a later
  // draw in the same test can find it. The returned log is a copy and survives the next clear.
  std::vector<std::string> draw(const THtShadowProps& p) {
    shadowLog().clear();
    DrawBoxShadow(canvas, p, nullptr, cache);
    return shadowLog();
  }
  TShadowCanvas canvas;
  std::unique_ptr<THtShadowCache> cache;
};

TEST_F(BoxShadowTest, Geometry) {
  THtShadowProps p = props(TRectF(0, 0, 200, 200), 0, 2, 3, 4, 0xFF000000, 255);
  const int pad = ShadowPad(p.Blur);
  EXPECT_EQ(pad, 12);
  EXPECT_EQ(ShadowCacheSide(p, pad), 56);
  EXPECT_EQ(ShadowPad(2.5f / 3), 2);  // 2.5 rounds to even
  // A 10000px blur would ask for a 60000-pixel bitmap: the blur is bounded.
  EXPECT_EQ(ShadowPad(10000), int(HtMaxShadowBlur * 3));
  EXPECT_FALSE(IsLargeShadow(props(TRectF(0, 0, 100, 100), 0, 0, 0, 1, 0, 255)));
  EXPECT_TRUE(IsLargeShadow(p));

  // HtShadowProps leaves the background fields alone.
  p.BackgroundColor = 0xFF00FF00;
  p.HasBackground = true;
  HtShadowProps(p, TRectF(1, 2, 3, 4), 5, true, 6, 7, 8, 9, 10, true);
  EXPECT_EQ(p.BackgroundColor, 0xFF00FF00u);
  EXPECT_TRUE(p.HasBackground);
  EXPECT_EQ(p.Opacity, 10);
}

// Whatever is painted into the cached bitmap must be part of the key. Opacity is not, as it is
// applied when the slices are drawn, and neither is the box, which only places and stretches them.
TEST_F(BoxShadowTest, CacheKey) {
  const THtShadowProps base = props(TRectF(0, 0, 200, 200), 4, 2, 3, 4, 0xFF000000, 255);
  struct Case {
    const char* change;
    void (*apply)(THtShadowProps&);
    bool same;
  } cases[] = {
      {"box", [](THtShadowProps& p) { p.R = TRectF(50, 50, 500, 300); }, true},
      {"opacity", [](THtShadowProps& p) { p.Opacity = 10; }, true},
      {"background colour", [](THtShadowProps& p) { p.BackgroundColor = 0xFFFFFFFF; }, true},
      {"blur within tolerance", [](THtShadowProps& p) { p.Blur = 4.0002f; }, true},
      {"colour", [](THtShadowProps& p) { p.Color = 0xFE000000; }, false},
      {"blur", [](THtShadowProps& p) { p.Blur = 5; }, false},
      {"radius", [](THtShadowProps& p) { p.MaxBorderRadius = 5; }, false},
      {"offset", [](THtShadowProps& p) { p.VOffset = 2; }, false},
      // Decides whether the box is cut out of the cached bitmap.
      {"background presence", [](THtShadowProps& p) { p.HasBackground = true; }, false},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the changes from adding up.
    THtShadowProps p = base;
    c.apply(p);
    EXPECT_EQ(SameShadowKey(base, p), c.same) << c.change;
  }
}

TEST_F(BoxShadowTest, SmallBoxDrawsItsOwnBitmapAndCutsTheBoxOut) {
  // 100 x 100 at (10, 20), offset (2, 3), blur 4: pad 12, bitmap 124 x 124
  // drawn at (0, 11); the box lies at (12 - 2, 12 - 3) in the bitmap.
  THtShadowProps p = props(TRectF(10, 20, 110, 120), 0, 2, 3, 4, 0x80FF0000, 128);
  p.HasBackground = true;
  p.BackgroundColor = 0x80FFFFFF;
  // translate(2,-8) takes the box corner from (10, 20) to (12, 12), the pad inside the bitmap.
  // After the blur, translate(0,-11) puts the unshifted box at (10, 9). Copy mode matters there:
  // blending the transparent 00FFFFFF over the shadow would leave it in place. The blur radius is
  // half of Blur, and 128 / 255 = 0.502 is logged as .5.
  EXPECT_EQ(draw(p), (std::vector<std::string>{
                         "new bitmap 124x124",
                         "clear 0,0,124,124",
                         "  BeginScene",
                         "  SaveState",
                         "  MatrixTransform+ translate(2,-8)",
                         "  Smooth off",
                         "  Fill 80FF0000 12,12,112,112",
                         "  RestoreState",
                         "  Blur 0,0,124,124 2",
                         "  MatrixTransform+ translate(0,-11)",
                         "  Copy",
                         "  Fill 00FFFFFF 10,9,110,109",
                         "  EndScene",
                         "DrawBitmap 0,11,124,135 <- 0,0,124,124 @.5",
                     }));
  // An opaque background covers the shadow under the box: no cut-out.
  p.BackgroundColor = 0xFFFFFFFF;
  for (const std::string& line : draw(p)) EXPECT_EQ(line.find("00FFFFFF"), std::string::npos) << line;
}

TEST_F(BoxShadowTest, LargeBoxesShareOneCachedBitmap) {
  // Blur 4, radius 0, offset (2, 3): pad 12, side 56, half 23.
  THtShadowProps p = props(TRectF(100, 100, 300, 300), 0, 2, 3, 4, 0xFF000000, 255);
  std::vector<std::string> first = draw(p);
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(first[0], "new bitmap 56x56");
  EXPECT_EQ(first[1], "clear 0,0,56,56");
  // The shadow shape, then the box at its offset cut out of it: the same
  // geometry as for small boxes.
  EXPECT_NE(std::find(first.begin(), first.end(), "  Fill FE000000 12,12,44,44"), first.end());
  // The shape is 56 - 2 * 12 = 32 pixels wide, and the box lies at 12 - 2 = 10 and 12 - 3 = 9.
  EXPECT_NE(std::find(first.begin(), first.end(), "  Fill 00FFFFFF 10,9,42,41"), first.end());
  // Shadow rect (90, 91, 314, 315); slices at whole pixels.
  const std::vector<std::string> slices = {
      "SaveState",
      "MatrixTransform= ",
      "DrawBitmap 90,91,113,114 <- 0,0,23,23 @1",
      "DrawBitmap 291,91,314,114 <- 33,0,56,23 @1",
      "DrawBitmap 90,292,113,315 <- 0,33,23,56 @1",
      "DrawBitmap 291,292,314,315 <- 33,33,56,56 @1",
      "DrawBitmap 113,91,291,111 <- 23,0,24,20 @1",
      "DrawBitmap 113,289,291,315 <- 23,30,24,56 @1",
      "DrawBitmap 90,114,111,292 <- 0,23,21,24 @1",
      "DrawBitmap 289,114,314,292 <- 31,23,56,24 @1",
      "RestoreState",
  };
  // Only the tail is compared, as the lines before it build the bitmap. Corners are 23 x 23 and
  // copied unscaled: 90 + 23 = 113 and 314 - 23 = 291. Edges stretch a strip one pixel thick, 23
  // to 24, between the corners. They reach 11 pixels into the cut-out box: the top ends at 9 + 11
  // = 20, the bottom starts at 41 - 11 = 30. No slice covers the middle, which lies inside the
  // box.
  EXPECT_EQ(std::vector<std::string>(first.end() - long(slices.size()), first.end()), slices);

  // Another box, opacity and background colour: the cached bitmap is reused,
  // and the opacity still applies.
  THtShadowProps q = p;
  q.R = TRectF(0, 0, 400, 250);
  q.Opacity = 51;
  q.BackgroundColor = 0x80808080;
  std::vector<std::string> second = draw(q);
  // Two spaces mark a scratch canvas, so their absence shows that nothing was rendered again.
  for (const std::string& line : second) EXPECT_EQ(line.find("  "), std::string::npos) << line;
  EXPECT_NE(second[2].find("@.2"), std::string::npos) << second[2];

  q.Color = 0xFF0000FF;
  std::vector<std::string> third = draw(q);
  // The new colour no longer matches the key, but the side is still 56, so the old bitmap is
  // cleared and painted again instead of being replaced.
  EXPECT_EQ(third[0], "clear 0,0,56,56");
  EXPECT_NE(std::find(third.begin(), third.end(), "  Fill FE0000FF 12,12,44,44"), third.end());
}

TEST_F(BoxShadowTest, CanvasKeepsItsOwnCache) {
  const THtShadowProps p = props(TRectF(100, 100, 300, 300), 0, 2, 3, 4, 0xFF000000, 255);
  shadowLog().clear();
  canvas.DrawShadow(nullptr, p);
  ASSERT_FALSE(shadowLog().empty());
  EXPECT_EQ(shadowLog()[0], "new bitmap 56x56");
  // The second large shadow is cut from the bitmap the canvas kept.
  shadowLog().clear();
  canvas.DrawShadow(nullptr, p);
  // The lower-case word matches "new bitmap" and "resize bitmap" but not the DrawBitmap lines of
  // the slices.
  for (const std::string& line : shadowLog()) {
    EXPECT_EQ(line.find("bitmap"), std::string::npos) << line;
    EXPECT_EQ(line.find("  "), std::string::npos) << line;
  }
}

TEST_F(BoxShadowTest, RotatedSlicesStayInDocumentUnits) {
  canvas.RotateTransform(30);
  shadowLog().clear();
  THtShadowProps p = props(TRectF(100, 100, 300, 300), 0, 2, 3, 4, 0xFF000000, 255);
  std::vector<std::string> calls = draw(p);
  // An absolute matrix would throw the rotation away, so under rotation the slices have to go
  // through the current matrix.
  for (const std::string& line : calls) EXPECT_EQ(line.find("MatrixTransform= "), std::string::npos) << line;
  EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawBitmap 90,91,113,114 <- 0,0,23,23 @1"), calls.end());
}

TEST_F(BoxShadowTest, ScaledSlicesArePlacedInDevicePixels) {
  canvas.ScaleTransform(2, 2);
  THtShadowProps p = props(TRectF(100, 100, 300, 300), 0, 2, 3, 4, 0xFF000000, 255);
  // The shadow rectangle (90, 91, 314, 315) doubles on the device, and so does the corner, 23 * 2
  // = 46. The source stays 23 pixels, because the cached bitmap is not rendered at the canvas
  // scale.
  std::vector<std::string> calls = draw(p);
  // s = 46, D = (180, 182, 628, 630).
  EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawBitmap 180,182,226,228 <- 0,0,23,23 @1"), calls.end());
}

TEST_F(BoxShadowTest, HugeBlurStaysBounded) {
  THtShadowProps p = props(TRectF(0, 0, 50, 50), 0, 0, 0, 10000, 0xFF000000, 255);
  std::vector<std::string> calls = draw(p);
  ASSERT_FALSE(calls.empty());
  // The bounded blur gives a pad of 300, and 50 + 2 * 300 = 650.
  EXPECT_EQ(calls[0], "new bitmap 650x650");
  // A long thin box is rendered for the part in view (2000 wide) and the
  // blur's reach around it, not along its whole length.
  calls = draw(props(TRectF(0, 0, 39000, 1), 0, 0, 0, 50, 0xFF000000, 255));
  // Blur 50 gives a pad of 150: 2000 + 2 * 150 = 2300 wide and 1 + 2 * 150 = 301 high.
  EXPECT_EQ(calls[0], "new bitmap 2300x301");
}

TEST_F(BoxShadowTest, LargeBoxesTooLowOrNarrowForTheSlicesAreDrawnWhole) {
  // 620 x 70, radius 8, offset (0, 10), blur 20: pad 60, side 271, so the
  // corner slices (130 high) would overlap on a shadow 190 high, and the
  // edges between them would turn inside out.
  for (const TRectF& box : {TRectF(40, 40, 660, 110), TRectF(40, 40, 110, 660)}) {
    THtShadowProps p = props(box, 8, 0, 10, 20, 0x80000000, 255);
    p.HasBackground = true;
    p.BackgroundColor = 0xFFFFFFFF;
    const std::vector<std::string> calls = draw(p);
    ASSERT_FALSE(calls.empty());
    // For the wide box this is (-20, -10, 720, 180), the box moved down by 10 and grown by 60 on
    // each side, so the bitmap is 740 x 190. The tall box gives 190 x 740.
    const TRectF s = ShadowRect(p, ShadowPad(20));
    EXPECT_EQ(calls[0], "new bitmap " + std::to_string(int(s.Right - s.Left)) + "x" +
                            std::to_string(int(s.Bottom - s.Top)));
    // Matching at position 0 leaves out the indented lines of scratch canvases.
    const long draws = std::count_if(calls.begin(), calls.end(),
                                     [](const std::string& c) { return c.rfind("DrawBitmap", 0) == 0; });
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(calls.back(), "DrawBitmap " + rectText(s) + " <- 0,0," + std::to_string(int(s.Right - s.Left)) + "," +
                                std::to_string(int(s.Bottom - s.Top)) + " @1");
  }
}

}  // namespace
}  // namespace ht
