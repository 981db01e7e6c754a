/*
 * Runs the Direct2D canvas through scenes, clips, strokes, brushes and paths, and checks it in
 * three ways: by the text of a recorded call trace, by pixels read back, and by the properties of
 * the objects it makes. Scenes go either to a 100 x 60 memory bitmap or to a window handle, where
 * a sink receives the presented frames. The trace, the injected faults, the device helper and the
 * Windows version flag are shared by the whole program, so the fixture resets them around each
 * test. Within a test the trace is cleared just before the step under check, since the expected
 * texts often name the complete list of calls.
 */
#include "backends/canvas_dx.h"

#include <gtest/gtest.h>

#include "canvas/path_records.h"

namespace ht {
namespace {

using namespace d2d;

// Numbers go through the trace's own formatter, so rectangles and points compare as short texts
// such as "0,0,10,10" and a failure prints readable values.
std::string text(const TRectF& r) {
  return core::TraceNum(r.Left) + "," + core::TraceNum(r.Top) + "," + core::TraceNum(r.Right) + "," +
         core::TraceNum(r.Bottom);
}
std::string text(const TPointF& p) { return core::TraceNum(p.X) + "," + core::TraceNum(p.Y); }

class DXCanvasTest : public ::testing::Test {
 protected:
  // The old devices are dropped before the entry points are bound and the support state is reset,
  // so a test cannot inherit a device, or a fault, from the one before it. The trace is switched
  // on last and therefore holds nothing of this preparation.
  void SetUp() override {
    ResetD2DFaults();
    FreeD2DHelper();
    BindDirect2DEntryPoints();
    THtCanvasDX::ResetDirectXSupport();
    dc = gdi::CreateCompatibleDC(nullptr);
    bmp = gdi::CreateDIBSection32(100, 60, nullptr);
    gdi::SelectObject(dc, bmp);
    target = std::make_unique<gdi::TCanvas>(dc);
    // Pixel (15,15) lies in the middle of the 10 to 20 square that the tests fill, so it tells
    // whether the drawing reached the window. A surface without width counts as a present but has
    // no pixel to read.
    SetPresentSink([this](HWND, const core::TCoreSurface& s) {
      ++presents;
      if (s.Width() > 0) lastFront = const_cast<core::TCoreSurface&>(s).Pixel(15, 15);
    });
    D2DTrace().Clear();
    D2DTrace().Enabled = true;
  }
  // The sink captures this fixture and has to be gone before the fixture is. The version flag is
  // put back here because a test may have lowered it, and the canvas over the device context goes
  // before the context itself.
  void TearDown() override {
    D2DTrace().Enabled = false;
    SetPresentSink(nullptr);
    ResetD2DFaults();
    FreeD2DHelper();
    THtCanvasDX::ResetDirectXSupport();
    THtCanvasDX::IsWindows81OrLater = true;
    target.reset();
    gdi::DeleteDC(dc);
    gdi::DeleteObject(bmp);
  }
  THtCanvasScene dcScene(float Scale = 1) {
    THtCanvasScene s;
    s.Init(TRect(0, 0, 100, 60), target.get());
    s.Scale = Scale;
    return s;
  }
  // With a window handle and no target canvas the scene is presented through a swap chain; dcScene
  // is the other way, where the result is read from the bitmap with px.
  static THtCanvasScene windowScene(const TRect& Vp, HWND W = 9) {
    THtCanvasScene s;
    s.Init(Vp, nullptr);
    s.Window = W;
    return s;
  }
  // An empty frame: enough to make the target, scroll and present, with no drawing calls of its
  // own in the trace.
  static void frame(THtCanvasDX& c, const THtCanvasScene& s) {
    c.BeginScene(s);
    c.BeforeEndScene();
    c.EndScene();
  }
  static std::string trace() { return D2DTrace().Text(); }
  static bool traced(const std::string& call) { return trace().find(call) != std::string::npos; }
  // The calls recorded after the last one starting with From.
  static std::string after(const std::string& From) {
    const auto& calls = D2DTrace().Calls;
    std::string r;
    // Searches backwards; testing i before decrementing it lets the unsigned index stop at 0
    // without wrapping. With "SetColor" then "FillEllipse" recorded, after("SetColor") gives
    // "FillEllipse". The result is empty both when nothing follows and when nothing matches, so
    // expecting a non-empty text also proves that the call was made.
    for (size_t i = calls.size(); i-- > 0;)
      if (calls[i].rfind(From, 0) == 0) {
        for (size_t j = i + 1; j < calls.size(); ++j) r += (r.empty() ? "" : "; ") + calls[j];
        break;
      }
    return r;
  }
  uint32_t px(int x, int y) { return bmp->Surface.Pixel(x, y); }

  gdi::HDC dc = nullptr;
  std::unique_ptr<gdi::TCanvas> target;
  gdi::HBITMAP bmp = nullptr;
  int presents = 0;
  uint32_t lastFront = 0;
};

// ---------------------------------------------------------------- scenes and targets

TEST_F(DXCanvasTest, WindowScenesPresentUpdatesAndScrolls) {
  THtCanvasDX c;
  THtCanvasScene s = windowScene(TRect(0, 0, 200, 400));
  // A small update rectangle on purpose: the first frame has no earlier one to build on, so it
  // must be presented whole (dirty=0) in spite of it.
  s.AddUpdateRect(TRect(0, 0, 10, 10));
  c.BeginScene(s);
  auto red = std::make_unique<THtBrush>(0xFFFF0000u);
  c.FillRectangle(red.get(), 10, 10, 10, 10);
  c.BeforeEndScene();
  c.EndScene();
  // First scene: chain, device context and target made, everything presented.
  EXPECT_TRUE(traced("CreateSwapChainForHwnd"));
  EXPECT_TRUE(traced("CreateDeviceContext"));
  EXPECT_TRUE(traced("Present1(dirty=0)"));
  EXPECT_EQ(presents, 1);
  EXPECT_EQ(lastFront, 0xFFFF0000u);

  // The viewport is 400 high. Scrolling by 30 keeps 370 rows, which land at 0 to 370 with offset
  // -30, and the 30 rows exposed below are the one dirty rectangle. Scrolling by -30 mirrors this,
  // with the kept rows landing at 30 to 400.
  struct Case {
    float ScrollY;
    std::string Present;
  } cases[] = {
      {30, "Present1(dirty=1 scroll=0,0,200,370 offset=0,-30)"},
      {-30, "Present1(dirty=1 scroll=0,30,200,400 offset=0,30)"},
      {400, "Present1(dirty=0)"},  // nothing of the old frame stays
  };
  for (const auto& k : cases) {
    D2DTrace().Clear();
    // Without update rectangles the dirty count comes from the scroll alone.
    s.UpdateRects.clear();
    s.ScrollY = k.ScrollY;
    frame(c, s);
    // Compares everything after EndDraw, so a second present or any other late call would fail as
    // well.
    EXPECT_EQ(after("EndDraw"), k.Present) << k.ScrollY;
    EXPECT_FALSE(traced("CreateSwapChain")) << "the chain is kept";
  }
  // A new size: buffers resized, everything redrawn and presented.
  D2DTrace().Clear();
  s = windowScene(TRect(0, 0, 200, 300));
  // The scroll is set to show that it is given up when the size changes: the resized buffers hold
  // no frame to move.
  s.ScrollY = 30;
  frame(c, s);
  EXPECT_TRUE(traced("ResizeBuffers(200,300)"));
  EXPECT_TRUE(traced("Present1(dirty=0)"));
}

// A window scene paints its clip rectangle, or the update rectangles in
// it, and presents only those: a page background filled for a hover's
// damaged row blanked the header above it, which the page had passed over,
// and a paint of part of the window the rest of it. Outside, the window
// keeps the last frame, also when a scroll left other pixels in the back
// buffer.
TEST_F(DXCanvasTest, WindowScenesPaintAndPresentOnlyWhatTheyRepaint) {
  THtCanvasDX c;
  const TRect vp(0, 0, 100, 60);
  auto green = std::make_unique<THtBrush>(0xFF00FF00u);
  // Clear is asked to fill the whole target, so keeping to the clip and update rectangles is the
  // canvas's work and not the caller's.
  auto paint = [&](const THtCanvasScene& S, uint32_t Background) {
    c.BeginScene(S);
    c.Clear(Background);
    c.EndScene();
  };
  // Reads the front buffer, which is what the window shows, and not the back buffer, which may
  // hold other pixels after a scroll.
  auto front = [&](int X, int Y) { return c.SwapChain1()->Front().Pixel(X, Y); };
  THtCanvasScene s = windowScene(vp);
  c.BeginScene(s);
  c.Clear(0xFFFFFFFFu);
  c.FillRectangle(green.get(), 0, 0, 100, 20);  // the header
  c.EndScene();
  ASSERT_TRUE(c.SwapChain1());
  // In the last row the clip covers rows 0 to 30 and the update rows 25 to 90, so only their
  // overlap, 25 to 30, is painted: row 27 changes, while row 40 stays although the update
  // rectangle covers it.
  struct Case {
    TRect Clip;
    std::vector<TRect> Update;
    float ScrollY;
    TPoint Kept, Painted;
  } const cases[] = {
      {vp, {TRect(0, 30, 100, 45)}, 0, {10, 10}, {10, 40}},
      {TRect(50, 0, 100, 60), {}, 0, {10, 50}, {60, 10}},
      {TRect(0, 0, 100, 30), {TRect(0, 25, 100, 90)}, 0, {10, 40}, {10, 27}},
  };
  uint32_t background = 0xFF0000FFu;
  for (const Case& k : cases) {
    s = windowScene(vp);
    s.ClipRect = k.Clip;
    s.UpdateRects = k.Update;
    const uint32_t kept = front(k.Kept.X, k.Kept.Y);
    D2DTrace().Clear();
    paint(s, background);
    EXPECT_TRUE(traced("Present1(dirty=1)")) << trace();
    EXPECT_EQ(front(k.Kept.X, k.Kept.Y), kept) << k.Kept.X << "," << k.Kept.Y;
    EXPECT_EQ(front(k.Painted.X, k.Painted.Y), background) << k.Painted.X << "," << k.Painted.Y;
    background ^= 0x00FFFF00u;
  }
  // Scrolled by 10: the front moves, the back buffer does not. A damaged
  // row after it brings nothing else of the back buffer to the window.
  s = windowScene(vp);
  s.ScrollY = 10;
  paint(s, 0xFF123456u);
  // Taken after the scrolled paint, so it is the pixel the window really shows there; the next
  // paint touches rows 50 to 60 only and must leave it.
  const uint32_t header = front(10, 5);
  s = windowScene(vp);
  s.AddUpdateRect(TRect(0, 50, 100, 60));
  paint(s, 0xFF654321u);
  EXPECT_EQ(front(10, 5), header);
  EXPECT_EQ(front(10, 55), 0xFF654321u);
  // A whole paint presents the whole frame.
  D2DTrace().Clear();
  paint(windowScene(vp), 0xFFFFFFFFu);
  EXPECT_TRUE(traced("Present1(dirty=0)"));
  EXPECT_EQ(front(10, 5), 0xFFFFFFFFu);
}

// The scroll rectangle is where the kept rows land, in target coordinates. For a viewport from 50
// to 450, moving down by 30 gives 80 to 450 and moving up by 30 gives 50 to 420; measured from 0,
// both would be 50 too high. The first frame is needed because without one there is nothing to
// scroll.
TEST_F(DXCanvasTest, ScrollRectangleStartsAtTheViewport) {
  THtCanvasDX c;
  THtCanvasScene s = windowScene(TRect(0, 50, 200, 450));
  frame(c, s);
  D2DTrace().Clear();
  s.ScrollY = -30;  // content moves down by 30
  frame(c, s);
  EXPECT_TRUE(traced("scroll=0,80,200,450 offset=0,30")) << trace();
  D2DTrace().Clear();
  s.ScrollY = 30;
  frame(c, s);
  EXPECT_TRUE(traced("scroll=0,50,200,420 offset=0,-30")) << trace();
}

TEST_F(DXCanvasTest, LostTargetsAreMadeAgain) {
  THtCanvasDX c;
  THtCanvasScene s = windowScene(TRect(0, 0, 50, 50));
  frame(c, s);
  uint64_t v1 = c.ContextVersion();
  // End of drawing asks for a new target: no error; the next scene binds one.
  D2DFaults().EndDraw = {D2DERR_RECREATE_TARGET};
  EXPECT_NO_THROW(frame(c, s));
  EXPECT_FALSE(c.Context());
  D2DTrace().Clear();
  // A scroll is requested, yet the new target has no old frame to move, so the present must be a
  // whole one.
  s.ScrollY = 10;
  frame(c, s);
  EXPECT_TRUE(traced("Present1(dirty=0)"));
  EXPECT_GT(c.ContextVersion(), v1);

  // Device removed at present: no error, and the next scene makes new
  // devices, a new chain and a new device context from the new device.
  D2DFaults().Present = {DXGI_ERROR_DEVICE_REMOVED};
  EXPECT_NO_THROW(frame(c, s));
  D2DTrace().Clear();
  EXPECT_NO_THROW(frame(c, s));
  EXPECT_TRUE(traced("D3D11CreateDevice(hardware)"));
  EXPECT_TRUE(traced("CreateDeviceContext"));
  EXPECT_TRUE(traced("Present"));
  EXPECT_NO_THROW(frame(c, s));

  // Other failures raise.
  D2DFaults().Present = {E_FAIL};
  // Only the lost-target and lost-device codes are absorbed; a general failure has to reach the
  // caller, from the present as well as from the end of drawing.
  EXPECT_THROW(frame(c, s), EOleSysError);
  D2DFaults().EndDraw = {E_OUTOFMEMORY};
  EXPECT_THROW(frame(c, s), EOleSysError);
}

TEST_F(DXCanvasTest, LegacyChainKeepsTheLastFrame) {
  THtCanvasDX c;
  THtCanvasScene s = windowScene(TRect(0, 0, 40, 40));
  s.EditorMode = true;  // editors get a legacy chain
  auto red = std::make_unique<THtBrush>(0xFFFF0000u);
  c.BeginScene(s);
  c.FillRectangle(red.get(), 10, 10, 10, 10);
  c.EndScene();
  ASSERT_TRUE(c.SwapChain());
  EXPECT_FALSE(c.SwapChain1());
  EXPECT_EQ(lastFront, 0xFFFF0000u);
  // Scrolled by 5: the kept frame is drawn shifted and the scene is clipped
  // to the exposed strip.
  s.ScrollY = 5;
  D2DTrace().Clear();
  c.BeginScene(s);
  c.EndScene();
  EXPECT_TRUE(traced("DrawBitmap"));
  EXPECT_TRUE(traced("PushAxisAlignedClip(0,35,40,40,aliased)")) << trace();
  // The square filled rows 10 to 20. Shifted up by 5 it covers 5 to 15, so row 10 now shows old
  // row 15, which is red, although the second scene drew nothing itself.
  EXPECT_EQ(c.SwapChain()->Front().Pixel(15, 10), 0xFFFF0000u);
  EXPECT_EQ(c.SwapChain()->Front().Pixel(15, 20), 0xFF000000u);  // 20 + 5 was cleared black
}

TEST_F(DXCanvasTest, EmptyOrHugeViewportsPresentNothing) {
  // One viewport has no area and the other is wider than the 16384 pixels a Direct3D 11 texture
  // may have. Both kinds of swap chain must get through begin, draw and end without raising.
  for (TRect vp : {TRect(0, 0, 0, 0), TRect(0, 0, 100000, 10)}) {
    THtCanvasDX c;
    auto red = std::make_unique<THtBrush>(0xFFFF0000u);
    THtCanvasScene s = windowScene(vp);
    EXPECT_NO_THROW({
      c.BeginScene(s);
      c.FillRectangle(red.get(), 0, 0, 10, 10);
      c.EndScene();
    });
    s.EditorMode = true;
    THtCanvasDX legacy;
    EXPECT_NO_THROW(frame(legacy, s));
  }
  EXPECT_EQ(presents, 0);
  THtCanvasDX c;
  THtCanvasScene s;
  s.Init(TRect(0, 0, 0, 0), target.get());
  EXPECT_NO_THROW(frame(c, s));
}

TEST_F(DXCanvasTest, ClearFillsTheTargetAndRebindsCountUp) {
  THtCanvasDX c;
  c.BeginScene(dcScene());
  uint64_t v1 = c.ContextVersion();
  // Alpha 0 in a Clear colour is taken as opaque, hence the 0xFFFF0000 read back below. Other
  // alphas are kept and the pixel is stored premultiplied: 0x80FF0000 becomes 0x80800000.
  c.Clear(0x00FF0000);
  EXPECT_EQ(c.Context()->Drawing(), true);
  c.EndScene();
  EXPECT_EQ(px(50, 30), 0xFFFF0000u);
  c.BeginScene(dcScene());
  EXPECT_NE(c.ContextVersion(), v1);  // two binds in the same instant differ
  c.Clear(0x80FF0000);
  c.EndScene();
  EXPECT_EQ(px(50, 30), 0x80800000u);
}

TEST_F(DXCanvasTest, ClassAnswers) {
  THtCanvasDX c;
  try {
    c.Print(nullptr, u"x");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Use HtDefaultCanvasClass.PrintCanvasClass for creating print documents");
  }
  // A quarter turn makes the matrix's first element cos 90 = 0, and CurrentScale follows that
  // element instead of reporting the unchanged length 1.
  c.RotateTransform(90);
  EXPECT_NEAR(c.CurrentScale(), 0, 1e-6);
  EXPECT_EQ(c.GetFlags().ToBits(), 62);
  EXPECT_EQ(c.PathClass(), &THtPathDX::ClassType);
}

// ---------------------------------------------------------------- state and clipping

std::unique_ptr<THtPathDX> triangle(float x = 0) {
  // A right triangle with legs of 40, so a point is inside while (X - x) + Y is below 40: (5,5) is
  // in and (35,35) is out. Callers pass the path as a temporary that dies at the end of the
  // statement, so the canvas may not need it after the clip call returns.
  auto p = std::make_unique<THtPathDX>(true);
  p->MoveTo(x, 0);
  p->LineTo(x + 40, 0);
  p->LineTo(x, 40);
  p->CloseFigure();
  return p;
}

// The path clip pushes a layer and the two rectangles push aligned clips. SetClip adds its clip on
// top of the others instead of popping them, which is why three pops are expected. Direct2D wants
// each push matched by its own kind of pop, in reverse order.
TEST_F(DXCanvasTest, RestoreUndoesPushesInReverse) {
  THtCanvasDX c;
  c.BeginScene(dcScene());
  c.SaveState();
  c.IntersectClip(triangle().get());
  c.IntersectClip(TRectF(0, 0, 30, 30));
  c.SetClip(TRectF(0, 0, 20, 20));
  D2DTrace().Clear();
  c.RestoreState();
  EXPECT_EQ(trace(), "PopAxisAlignedClip; PopAxisAlignedClip; PopLayer");  // no transform set again
  // A clip pushed before a layer comes off after it.
  c.SaveState();
  c.IntersectClip(TRectF(0, 0, 30, 30));
  c.IntersectClip(triangle().get());
  D2DTrace().Clear();
  c.RestoreState();
  EXPECT_EQ(trace(), "PopLayer; PopAxisAlignedClip");
  EXPECT_NO_THROW(c.EndScene());
  EXPECT_TRUE(c.States().empty());
}

TEST_F(DXCanvasTest, LayersBeforeWindows81TakeALayerObject) {
  // Set before the canvas is made and put back by TearDown. With it false, a layer object is
  // created ahead of the push.
  THtCanvasDX::IsWindows81OrLater = false;
  THtCanvasDX c;
  c.BeginScene(dcScene());
  c.SaveState();
  D2DTrace().Clear();
  c.IntersectClip(triangle().get());
  EXPECT_EQ(trace(), "CreateLayer; PushLayer(mask)");
  c.RestoreState();
  EXPECT_NO_THROW(c.EndScene());
}

TEST_F(DXCanvasTest, ClipsByPixels) {
  THtCanvasDX c;
  auto red = std::make_unique<THtBrush>(0xFFFF0000u);
  c.BeginScene(dcScene());
  c.SaveState();
  c.IntersectClip(triangle().get());
  c.FillRectangle(red.get(), 0, 0, 100, 60);
  c.RestoreState();
  c.SaveState();
  // Right and bottom lie before left and top. Such a rectangle has to clip everything away and
  // must not be reordered or ignored, so (80,50) stays untouched.
  c.IntersectClip(TRectF(5, 5, 0, 0));  // empty: hides everything
  c.FillRectangle(red.get(), 0, 0, 100, 60);
  c.RestoreState();
  c.EndScene();
  EXPECT_EQ(px(5, 5), 0xFFFF0000u);
  EXPECT_EQ(px(35, 35), 0u);
  EXPECT_EQ(px(80, 50), 0u);
}

TEST_F(DXCanvasTest, InvisibleClipPathsPushNoLayer) {
  THtCanvasDX c;
  c.BeginScene(dcScene());
  c.SaveState();
  D2DTrace().Clear();
  // The triangle lies at 500 to 540, outside the 100 pixel target. Its bounds serve as a plain
  // clip, which hides the drawing just as well without the cost of a layer.
  c.IntersectClip(triangle(500).get());
  EXPECT_FALSE(traced("PushLayer"));
  EXPECT_TRUE(traced("PushAxisAlignedClip(500,0,540,40,aliased)"));
  // A rectangle path is an axis-aligned clip.
  auto rect = std::make_unique<THtPathDX>(true);
  rect->AddRectangle(1, 2, 3, 4);
  c.IntersectClip(rect.get());
  EXPECT_TRUE(traced("PushAxisAlignedClip(1,2,4,6,aliased)"));
  c.RestoreState();
  c.EndScene();
}

// The clip's corner (10,20) is moved to the target's origin in device pixels, so the offset is
// -10,-20 and is not multiplied by the scale of 2. The translation by 5,5 is there to make
// RestoreState set a transform at all, and that transform must carry the offset again.
TEST_F(DXCanvasTest, BindOffsetFollowsEveryTransform) {
  THtCanvasDX c;
  THtCanvasScene s = dcScene(2);
  s.ClipRect = TRect(10, 20, 100, 60);
  c.BeginScene(s);
  c.SaveState();
  THtMatrixData t;
  t.Init(1, 0, 0, 1, 5, 5);
  c.MatrixTransform(t, true);
  D2DTrace().Clear();
  c.RestoreState();
  EXPECT_EQ(trace(), "SetTransform(2,0,0,2,-10,-20)");
  c.EndScene();
}

TEST_F(DXCanvasTest, LinesSnapToDevicePixels) {
  // A line of odd device width is sharp when centred in a pixel, one of even width when centred on
  // an edge. At scale 3, y = 10.3 is 30.9 device pixels and comes out at 29.5, or 9.83 units; at
  // scale 2, 20.6 becomes 21, or 10.5 units.
  struct Case {
    float Scale;
    std::string Line;
  } cases[] = {
      {3, "DrawLine(9.83,9.83,49.83,9.83,1)"},  // 3 device pixels: centre of row 29
      {2, "DrawLine(10,10.5,50,10.5,1)"},       // 2 device pixels: a pixel edge
      {1, "DrawLine(10,10.3,50,10.3,1)"},       // no scale, no snapping
  };
  auto pen = std::make_unique<THtPen>(0xFF000000u, 1.0f);
  for (const auto& k : cases) {
    THtCanvasDX c;
    c.BeginScene(dcScene(k.Scale));
    D2DTrace().Clear();
    c.DrawLine(pen.get(), 10, 10.3f, 50, 10.3f);
    EXPECT_EQ(after("SetColor"), k.Line);
    c.EndScene();
  }
  THtCanvasDX c;
  c.BeginScene(dcScene());
  // At scale 1 a stroke of 0.3 is raised to one whole device pixel, so thin lines do not fade
  // away.
  EXPECT_FLOAT_EQ(c.SnapStrokeWidth(0.3f), 1);
  c.EndScene();
}

TEST_F(DXCanvasTest, TransparentAndClearOnesDrawNothing) {
  THtCanvasDX c;
  c.BeginScene(dcScene());
  auto clear = std::make_unique<THtBrush>(0x00FF0000u);
  D2DTrace().Clear();
  // A transparent rectangle is dropped before any Direct2D call, while the ellipse is still sent
  // with its transparent colour. The trace differs, the picture does not.
  c.FillRectangle(clear.get(), 0, 0, 10, 10);
  EXPECT_EQ(trace(), "");
  c.FillEllipse(clear.get(), 0, 0, 10, 10);
  EXPECT_EQ(after("SetColor"), "FillEllipse");
  auto pen = std::make_unique<THtPen>(0xFF000000u, 1.0f);
  pen->SetStyle(hpsClear);
  D2DTrace().Clear();
  c.DrawLine(pen.get(), 0, 0, 10, 10);
  c.DrawRectangle(pen.get(), 0, 0, 10, 10);
  c.DrawEllipse(pen.get(), 0, 0, 10, 10);
  c.RoundRect(pen.get(), TRectF(0, 0, 10, 10), 2, 2);
  EXPECT_EQ(trace(), "");
  c.EndScene();
  EXPECT_EQ(px(5, 5), 0u);
}

TEST_F(DXCanvasTest, ShapesByPixels) {
  THtCanvasDX c;
  auto blue = std::make_unique<THtBrush>(0xFF0000FFu);
  auto pen = std::make_unique<THtPen>(0xFF00FF00u, 2.0f);
  c.BeginScene(dcScene());
  c.FillRoundRect(blue.get(), TRectF(0, 0, 40, 40), 10, 10);
  c.DrawRectangle(pen.get(), 50, 0, 20, 20);
  c.DrawArc(pen.get(), 50, 30, 20, 20, 0, 360);
  c.EndScene();
  EXPECT_EQ(px(20, 20), 0xFF0000FFu);
  EXPECT_EQ(px(0, 0), 0u);  // corner cut by the radius
  EXPECT_EQ(px(50, 10), 0xFF00FF00u);
  EXPECT_EQ(px(60, 10), 0u);
  // The box 50,30 to 70,50 puts the circle's rightmost point at (70,40), with the 2 wide stroke
  // around it. Curved edges are antialiased, so the alpha is compared with a bound and not with
  // 0xFF.
  EXPECT_GT(px(70, 40) >> 24, 0xE0u);  // right edge of the circle
}

TEST_F(DXCanvasTest, CheckAndRadioPictures) {
  THtCanvasDX c;
  c.BeginScene(dcScene());
  D2DTrace().Clear();
  c.DrawCheck(TRectF(10, 10, 23, 23), 192, true, false, false, false);
  EXPECT_TRUE(traced("DrawBitmap(30x30 -> 10,10,24,24)")) << trace();  // drawn at 2x, placed at 14 x 14
  c.DrawCheck(TRectF(40, 10, 53, 23), 96, false, false, false, false);
  c.DrawRadio(TRectF(60, 10, 73, 23), 96, true, false, false, false);
  EXPECT_TRUE(traced("DrawBitmap(13x13 -> 60,10,73,23)")) << trace();
  c.DrawRadio(TRectF(80, 10, 93, 23), 96, false, false, false, true);
  // A negative width together with an enormous height: the call must return without trying to make
  // a bitmap of that size.
  c.DrawCheck(TRectF(0, 0, -5, 1e9f), 96, true, false, false, false);  // nothing to draw
  c.EndScene();
  // Counts opaque pixels with little red. The alpha test matters, because untouched pixels are 0
  // and would otherwise count as dark.
  auto dark = [&](int l, int t, int r, int b) {
    int n = 0;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) n += ((px(x, y) >> 16) & 0xFF) < 90 && (px(x, y) >> 24) == 0xFF;
    return n;
  };
  EXPECT_GT(dark(13, 13, 21, 21), 3);  // the mark
  EXPECT_EQ(dark(43, 13, 51, 21), 0);
  EXPECT_EQ(px(47, 17), 0xFFFFFFFFu);  // white inside
  EXPECT_GT(dark(65, 15, 68, 18), 3);  // the dot
  EXPECT_EQ(px(86, 16), 0xFFF0F0F0u);  // disabled: button face
  EXPECT_EQ(px(60, 10) >> 24, 0u);     // outside the circle stays clear
}

// ---------------------------------------------------------------- brushes and strokes

TEST_F(DXCanvasTest, LinearGradientEnds) {
  // Angle 0 runs from bottom to top and angles grow clockwise, so 90 runs left to right over the
  // 200 width and 180 top to bottom over the 100 height. A negative angle is brought into range,
  // -90 to 270, and written back into the brush.
  struct Case {
    float Angle, Normalised;
    D2D1_POINT_2F S, E;
  } cases[] = {
      {-90, 270, {200, 0}, {0, 0}},
      {90, 90, {0, 100}, {200, 100}},
      {0, 0, {0, 100}, {0, 0}},
      {180, 180, {0, 0}, {0, 100}},
  };
  THtCanvasDX c;
  c.BeginScene(dcScene());
  for (const auto& k : cases) {
    THtBrush b(TRectF(0, 0, 200, 100), 0xFFFF0000u, 0xFF0000FFu, 0, TRectF(0, 0, 200, 100));
    b.Angle = k.Angle;
    b.SetGradientColors({0, 1}, {0xFFFF0000u, 0xFF0000FFu});
    auto lb = std::dynamic_pointer_cast<ID2D1LinearGradientBrush>(c.GetD2DBrush(&b));
    ASSERT_TRUE(lb);
    EXPECT_FLOAT_EQ(b.Angle, k.Normalised);
    EXPECT_NEAR(lb->Props.startPoint.x, k.S.x, 1e-3);
    EXPECT_NEAR(lb->Props.startPoint.y, k.S.y, 1e-3);
    EXPECT_NEAR(lb->Props.endPoint.x, k.E.x, 1e-3);
    EXPECT_NEAR(lb->Props.endPoint.y, k.E.y, 1e-3);
    EXPECT_EQ(lb->Stops->Extend, D2D1_EXTEND_MODE_MIRROR);
  }
  // No colours: one transparent stop, written back into the brush.
  THtBrush empty(TRectF(0, 0, 200, 100), 0, 0, 90, TRectF(0, 0, 200, 100));
  empty.GradientColors.clear();
  empty.GradientPositions.clear();
  auto lb = std::dynamic_pointer_cast<ID2D1LinearGradientBrush>(c.GetD2DBrush(&empty));
  ASSERT_EQ(empty.GradientColors.size(), 1u);
  EXPECT_EQ(empty.GradientColors[0], 0u);
  EXPECT_EQ(lb->Stops->Stops.size(), 1u);
  c.FillRectangle(&empty, 0, 0, 100, 60);
  c.EndScene();
  EXPECT_EQ(px(50, 30), 0u);
}

TEST_F(DXCanvasTest, StrokeStylesAndTheSharedBrush) {
  THtCanvasDX c;
  c.BeginScene(dcScene());
  THtPen plain(0xFF000000u, 1);
  // Plain pens share one style object, so the same pointer comes back; a pen with dashes gets
  // another.
  auto shared = c.GetStrokeStyle(&plain);
  EXPECT_EQ(c.GetStrokeStyle(&plain), shared);
  EXPECT_FLOAT_EQ(shared->Props.miterLimit, 4);
  THtPen dashed(0xFF000000u, 1);
  dashed.SetDashes({4, 2});
  auto s = c.GetStrokeStyle(&dashed);
  EXPECT_NE(s, shared);
  EXPECT_EQ(s->Props.dashStyle, D2D1_DASH_STYLE_CUSTOM);
  EXPECT_EQ(s->Dashes, (std::vector<float>{4, 2}));
  // With the dash list emptied, the pen's style chooses the dash pattern. The round cap then goes
  // to the ends of the line, while the dashes themselves keep square caps.
  dashed.SetDashes({});
  dashed.SetStyle(hpsDot);
  dashed.SetLineCap(lcRound);
  s = c.GetStrokeStyle(&dashed);
  EXPECT_EQ(s->Props.dashStyle, D2D1_DASH_STYLE_DOT);
  EXPECT_EQ(s->Props.dashCap, D2D1_CAP_STYLE_SQUARE);
  EXPECT_EQ(s->Props.startCap, D2D1_CAP_STYLE_ROUND);

  D2DTrace().Clear();
  // The canvas remembers the last colour of its shared brush, so setting the same one again makes
  // no second call.
  c.SetSolidColor(0xFF112233u);
  c.SetSolidColor(0xFF112233u);
  EXPECT_EQ(D2DTrace().Count("SetColor"), 1);
  EXPECT_EQ(c.LastSolidColor(), 0xFF112233u);
  c.EndScene();
}

// ---------------------------------------------------------------- paths

TEST_F(DXCanvasTest, PathFiguresAndBounds) {
  THtPathDX p(false);
  TRectF r;
  // Asking for the bounds ends the path, as FClosed shows below, and a path without figures
  // answers with an empty rectangle.
  p.GetBounds(r, nullptr);
  EXPECT_EQ(text(r), "0,0,0,0");
  EXPECT_TRUE(p.FClosed);

  THtPathDX q(false);
  q.MoveTo(0, 0);
  q.LineTo(10, 0);
  q.LineTo(10, 10);
  q.CloseFigure();
  q.LineTo(20, 20);  // begins a figure of its own
  q.EndPath();
  UINT32 figures = 0;
  q.Geometry->GetFigureCount(&figures);
  EXPECT_EQ(figures, 2u);

  // AddLine inside an open figure runs from the current point; the record
  // keeps its own line.
  THtPathDX l(false);
  l.MoveTo(1, 1);
  l.AddLine(0, 0, 5, 5);
  l.EndPath();
  ASSERT_EQ(l.Geometry->CorePath().Points.size(), 2u);
  EXPECT_EQ(text(l.Geometry->CorePath().Points[0]), "1,1");
  EXPECT_EQ(PathAsString(&l), u"M0 0l5 5 ");

  // Seven points: two segments, the last point ignored.
  THtPathDX b(false);
  b.MoveTo(0, 0);
  b.AddBeziers({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}});
  b.EndPath();
  // One operation begins the figure and two are curves: seven points make two groups of three, and
  // the one left over is dropped.
  EXPECT_EQ(b.Geometry->CorePath().Ops.size(), 3u);
}

TEST_F(DXCanvasTest, PathArcs) {
  THtPathDX p(false);
  // The arc lies on the ellipse in the box 0,0,100,50. Angle 0 is its rightmost point (100,25),
  // and 90 degrees clockwise, with y pointing down, ends at the lowest point (50,50).
  p.AddArc(0, 0, 100, 50, 0, 90, 3);
  p.EndPath();
  const auto& cp = p.Geometry->CorePath();
  EXPECT_EQ(text(cp.Points.front()), "100,25");
  EXPECT_EQ(text(cp.Points.back()), "50,50");
  EXPECT_EQ(p.CustomPath()->Rec(0).Kind, prArc);

  struct Case {
    float Start, Sweep;
    TRectF Bounds;
  } cases[] = {
      {0, 90, TRectF(50, 25, 100, 50)},
      {0, -90, TRectF(50, 0, 100, 25)},   // counter-clockwise
      {0, 180, TRectF(0, 25, 100, 50)},
      {0, 359.9f, TRectF(0, 0, 100, 50)},  // the whole ellipse
      {45, 360, TRectF(0, 0, 100, 50)},
  };
  for (const auto& k : cases) {
    THtPathDX a(false);
    a.AddArc(0, 0, 100, 50, k.Start, k.Sweep, 1);
    TRectF r;
    a.GetBounds(r, nullptr);
    EXPECT_NEAR(r.Left, k.Bounds.Left, 0.05) << k.Sweep;
    EXPECT_NEAR(r.Top, k.Bounds.Top, 0.05) << k.Sweep;
    EXPECT_NEAR(r.Right, k.Bounds.Right, 0.05) << k.Sweep;
    EXPECT_NEAR(r.Bottom, k.Bounds.Bottom, 0.05) << k.Sweep;
  }
  THtPathDX e(false);
  e.AddEllipse(0, 0, 100, 50);
  e.EndPath();
  EXPECT_TRUE(THtCanvasDX::ClassType.PointInPath(50, 45, &e));
  EXPECT_TRUE(THtCanvasDX::ClassType.PointInPath(95, 25, &e));

  // No width: a line to the box's corner, recorded as a line.
  THtPathDX z(false);
  z.AddArc(5, 6, 0, 10, 0, 90, 1);
  for (int i = 0; i < z.CustomPath()->Count(); ++i) EXPECT_NE(z.CustomPath()->Rec(i).Kind, prArc);
}

TEST_F(DXCanvasTest, RectanglesAndRoundRectanglesKeepTheOtherFigures) {
  THtPathDX u(false);
  // The squares overlap from 10 to 20. The alternate fill rule would make that part a hole, so
  // (15,15) being inside shows that rectangles are united. The rounded rectangles of the ring
  // below are not, and there the overlap does become the hole.
  u.AddRectangle(0, 0, 20, 20);
  u.AddRectangle(10, 10, 20, 20);
  u.EndPath();
  EXPECT_FALSE(u.GetFillModeWinding());
  EXPECT_TRUE(THtCanvasDX::ClassType.PointInPath(15, 15, &u));  // union

  // A triangle, then a rounded rectangle: both are in the geometry.
  THtPathDX p(false);
  p.MoveTo(0, 0);
  p.LineTo(10, 0);
  p.LineTo(0, 10);
  p.CloseFigure();
  p.AddRoundRect(20, 0, 20, 20, 5, 5);
  p.EndPath();
  EXPECT_TRUE(THtCanvasDX::ClassType.PointInPath(2, 2, &p));
  EXPECT_TRUE(THtCanvasDX::ClassType.PointInPath(30, 10, &p));
  // The corner arc is centred at (25,5) with radius 5. This point is about 6.4 away from it, so
  // the rounding cuts it off.
  EXPECT_FALSE(THtCanvasDX::ClassType.PointInPath(20.5f, 0.5f, &p));
  THtPathDX copy(false);
  copy.AddPath(&p);
  copy.EndPath();
  EXPECT_TRUE(THtCanvasDX::ClassType.PointInPath(2, 2, &copy));
  EXPECT_TRUE(THtCanvasDX::ClassType.PointInPath(30, 10, &copy));

  // A border ring: the inner rounded rectangle is a hole.
  THtPathDX ring(false);
  ring.AddRoundRect(0, 0, 40, 40, 8, 8);
  ring.AddRoundRect(5, 5, 30, 30, 4, 4);
  ring.EndPath();
  EXPECT_FALSE(THtCanvasDX::ClassType.PointInPath(20, 20, &ring));
  EXPECT_TRUE(THtCanvasDX::ClassType.PointInPath(2, 20, &ring));
  EXPECT_TRUE(THtCanvasDX::ClassType.PointOnPath(5, 20, &ring, 1));
}

TEST_F(DXCanvasTest, PathClearCloneTransformAndReopen) {
  // Clear keeps the winding rule for the new geometry.
  THtPathDX w(false);
  w.SetFillModeWinding(true);
  // Leaves a figure open, so that Clear also has to cope with one that was never closed.
  w.MoveTo(0, 0);
  w.Clear();
  for (float x : {0.0f, 10.0f}) {
    w.MoveTo(x, 0);
    w.LineTo(x + 20, 0);
    w.LineTo(x + 20, 20);
    w.LineTo(x, 20);
    w.CloseFigure();
  }
  w.EndPath();
  // The two squares, 0 to 20 and 10 to 30, run the same way round and overlap here. Only the
  // winding rule counts the overlap as inside; had Clear fallen back to the alternate rule, this
  // point would be out.
  EXPECT_TRUE(THtCanvasDX::ClassType.PointInPath(15, 10, &w));

  THtPathDX p(false);
  p.AddRectangle(0, 0, 10, 10);
  auto clone = p.Clone();
  // The clone must own its geometry and records: emptying the source may not change what the clone
  // contains.
  p.Clear();
  EXPECT_TRUE(p.Empty());
  EXPECT_EQ(p.CustomPath()->Count(), 0);
  EXPECT_TRUE(THtCanvasDX::ClassType.PointInPath(5, 5, clone.get()));
  TRectF r;
  clone->GetBounds(r, nullptr);
  EXPECT_EQ(text(r), "0,0,10,10");

  // Transform moves the geometry too.
  THtMatrixData m;
  m.Init(1, 0, 0, 1, 100, 0);
  m.UpdateFlags();
  p.AddRectangle(0, 0, 10, 10);
  p.Transform(m);
  p.GetBounds(r, nullptr);
  EXPECT_EQ(text(r), "100,0,110,10");
  // Adding after the path was ended carries on with the same figures.
  p.AddRectangle(150, 50, 10, 10);
  // The rectangle added after Transform stays at 150 to 160. Had the matrix been applied to later
  // figures too, the right bound would be 260.
  p.GetBounds(r, nullptr);
  EXPECT_EQ(text(r), "100,0,160,60");
}

TEST_F(DXCanvasTest, PathDataDrawsOrFailsCleanly) {
  THtCanvasDX c;
  c.BeginScene(dcScene());
  auto pen = std::make_unique<THtPen>(0xFF000000u, 1.0f);
  auto brush = std::make_unique<THtBrush>(0xFF000000u);
  // Two well-formed paths, one with coordinates so large that their products overflow a float, one
  // with an unknown command, and one with a number that is not finite.
  for (const char16_t* data : {u"M10 10 L50 10 A20 20 0 1 1 10 40 Z", u"M0 0 Q 5 5 10 0 T 20 0",
                               u"M 1e38 1e38 L -1e38 3", u"M10 10 X", u"A5 5 0 0 1 nan 4"}) {
    THtPathDX p(false);
    try {
      p.Parse(data);
    } catch (const Exception&) {
    }
    // Whatever Parse managed to add before it raised is still filled and stroked. Direct2D reports
    // drawing errors at the end of drawing, so the check that matters is that EndScene does not
    // raise.
    c.FillPath(brush.get(), &p);
    c.DrawPath(pen.get(), &p);
  }
  EXPECT_NO_THROW(c.EndScene());
}

}  // namespace
}  // namespace ht
