/*
 * Tests the Direct2D, Direct3D 11 and DXGI facade by its return codes and by the pixels it leaves.
 * The fixture binds a DC render target to a 40 x 30 bitmap; a test draws between BeginDraw and
 * EndDraw, then reads the bitmap with px. Drawing calls return nothing, so a mistake made during a
 * pass shows up in the result of EndDraw, and a sink's mistake in Close. The later tests cover
 * devices and swap chains. D2DFaults makes chosen calls fail and D2DTrace records calls; both are
 * shared by the whole process, so the fixture resets them around each test.
 */
#include "platform/d2d/d2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace ht::d2d {
namespace {

// Takes straight, not premultiplied, components from 0 to 1, whereas px returns premultiplied
// bytes.
D2D1_COLOR_F rgba(float r, float g, float b, float a = 1) { return {r, g, b, a}; }

class D2DFacade : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first, so that a fault left set can't break the creation calls below.
    ResetD2DFaults();
    D2DTrace().Clear();
    D2DTrace().Enabled = true;
    dc = gdi::CreateCompatibleDC(nullptr);
    bmp = gdi::CreateDIBSection32(40, 30, nullptr);
    // BindDC draws into whatever bitmap is selected in the DC, so this has to come before it.
    gdi::SelectObject(dc, bmp);
    D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, IID_ID2D1Factory, nullptr, &factory);
    factory->CreateDCRenderTarget(D2D1_RENDER_TARGET_PROPERTIES(), &rt);
    RECT r{0, 0, 40, 30};
    ASSERT_EQ(rt->BindDC(dc, &r), S_OK);
    rt->CreateSolidColorBrush(rgba(1, 0, 0), nullptr, &red);
  }
  void TearDown() override {
    D2DTrace().Enabled = false;
    ResetD2DFaults();
    // The DC goes before the bitmap, as GDI doesn't allow deleting a bitmap that is still selected
    // into a DC.
    gdi::DeleteDC(dc);
    gdi::DeleteObject(bmp);
  }
  // Premultiplied ARGB of the DC's bitmap (rows bottom-up in memory).
  uint32_t px(int x, int y) { return bmp->Surface.Pixel(x, y); }

  gdi::HDC dc = nullptr;
  gdi::HBITMAP bmp = nullptr;
  std::shared_ptr<ID2D1Factory> factory;
  std::shared_ptr<ID2D1DCRenderTarget> rt;
  std::shared_ptr<ID2D1SolidColorBrush> red;
};

TEST_F(D2DFacade, PopsMustMatchPushesInReverse) {
  std::shared_ptr<ID2D1PathGeometry> g;
  factory->CreatePathGeometry(&g);
  std::shared_ptr<ID2D1GeometrySink> sink;
  g->Open(&sink);
  sink->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_FILLED);
  sink->AddLine({10, 0});
  sink->AddLine({0, 10});
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  ASSERT_EQ(sink->Close(), S_OK);
  D2D1_LAYER_PARAMETERS lp;
  // Far larger than the target, so the layer is limited by its geometric mask alone.
  lp.contentBounds = {-1000, -1000, 1000, 1000};
  // A plain pointer: g has to stay alive for as long as lp is used to push layers.
  lp.geometricMask = g.get();

  rt->BeginDraw();
  rt->PushLayer(lp, nullptr);
  rt->PushAxisAlignedClip({0, 0, 5, 5}, D2D1_ANTIALIAS_MODE_ALIASED);
  rt->PopAxisAlignedClip();
  rt->PopLayer();
  EXPECT_EQ(rt->EndDraw(), S_OK);

  // Clip pushed after the layer but popped before it: refused.
  rt->BeginDraw();
  rt->PushLayer(lp, nullptr);
  rt->PushAxisAlignedClip({0, 0, 5, 5}, D2D1_ANTIALIAS_MODE_ALIASED);
  rt->PopLayer();
  rt->PopAxisAlignedClip();
  // Pushes form one stack shared by layers and clips. PopLayer finds the clip on top, and the
  // mismatch is kept until the pass ends.
  EXPECT_EQ(rt->EndDraw(), D2DERR_POP_CALL_DID_NOT_MATCH_PUSH);

  rt->BeginDraw();
  rt->PushAxisAlignedClip({0, 0, 5, 5}, D2D1_ANTIALIAS_MODE_ALIASED);
  // A push that is still open at the end has an error code of its own, distinct from a pop of the
  // wrong kind.
  EXPECT_EQ(rt->EndDraw(), D2DERR_PUSH_POP_UNBALANCED);
  // The target recovers at the next pass.
  rt->BeginDraw();
  EXPECT_EQ(rt->EndDraw(), S_OK);
}

TEST_F(D2DFacade, ClipsLayersAndClearByPixels) {
  std::shared_ptr<ID2D1PathGeometry> tri;
  factory->CreatePathGeometry(&tri);
  std::shared_ptr<ID2D1GeometrySink> sink;
  tri->Open(&sink);
  sink->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_FILLED);
  sink->AddLine({20, 0});
  sink->AddLine({0, 20});
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  ASSERT_EQ(sink->Close(), S_OK);

  rt->BeginDraw();
  D2D1_COLOR_F white = rgba(1, 1, 1);
  rt->Clear(&white);
  rt->PushAxisAlignedClip({0, 0, 10.4f, 30}, D2D1_ANTIALIAS_MODE_ALIASED);
  D2D1_LAYER_PARAMETERS lp;
  lp.contentBounds = {-1000, -1000, 1000, 1000};
  lp.geometricMask = tri.get();
  lp.maskAntialiasMode = D2D1_ANTIALIAS_MODE_ALIASED;
  rt->PushLayer(lp, nullptr);
  rt->FillRectangle({0, 0, 40, 30}, red.get());
  rt->PopLayer();
  rt->PopAxisAlignedClip();
  ASSERT_EQ(rt->EndDraw(), S_OK);
  // The triangle holds points with x + y below 20. Pixel (12, 2) has its centre at 12.5 + 2.5 =
  // 15, inside it, so only the clip keeps it white. Pixel (8, 15) is inside the clip but sums to
  // 24, so only the triangle does.
  EXPECT_EQ(px(2, 2), 0xFFFF0000u);    // inside clip and triangle
  EXPECT_EQ(px(12, 2), 0xFFFFFFFFu);   // outside the clip (10.4 snaps to 10)
  EXPECT_EQ(px(9, 2), 0xFFFF0000u);
  EXPECT_EQ(px(8, 15), 0xFFFFFFFFu);   // outside the triangle
  EXPECT_EQ(px(30, 25), 0xFFFFFFFFu);

  // Clear replaces, alpha included, within the clip only.
  rt->BeginDraw();
  D2D1_COLOR_F half = rgba(1, 0, 0, 128 / 255.0f);
  rt->PushAxisAlignedClip({0, 0, 10, 10}, D2D1_ANTIALIAS_MODE_ALIASED);
  rt->Clear(&half);
  rt->PopAxisAlignedClip();
  ASSERT_EQ(rt->EndDraw(), S_OK);
  // Alpha 128 with full red premultiplies to 0x80 in both bytes. Blending over the white instead
  // would have left an opaque pink, 0xFFFF7F7F.
  EXPECT_EQ(px(5, 5), 0x80800000u);
  EXPECT_EQ(px(15, 15), 0xFFFFFFFFu);
}

TEST_F(D2DFacade, BindOffsetsTheTarget) {
  // The target's origin lands at (10, 5) of the DC, so the fill up to (5, 5) covers x 10 to 15 and
  // y 5 to 10 of the bitmap.
  RECT r{10, 5, 30, 25};
  ASSERT_EQ(rt->BindDC(dc, &r), S_OK);
  rt->BeginDraw();
  // Starts far outside the target, so only the bound rectangle can keep the pixels to its left
  // untouched.
  rt->FillRectangle({-100, -100, 5, 5}, red.get());
  ASSERT_EQ(rt->EndDraw(), S_OK);
  EXPECT_EQ(px(12, 7), 0xFFFF0000u);
  EXPECT_EQ(px(9, 7), 0u);    // left of the bound rectangle
  EXPECT_EQ(px(16, 7), 0u);   // beyond the 5 px square
  EXPECT_EQ(rt->BindDC(nullptr, &r), E_INVALIDARG);
}

TEST_F(D2DFacade, ArcSegmentsEndWhereAsked) {
  // Quarter circles in both directions and a large arc.
  struct Case {
    D2D1_SWEEP_DIRECTION Dir;
    D2D1_ARC_SIZE Size;
    D2D1_RECT_F Bounds;
  } cases[] = {
      {D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_SMALL, {10, 0, 20, 10}},
      {D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE, D2D1_ARC_SIZE_SMALL, {10, 0, 20, 10}},
      {D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_LARGE, {10, -10, 30, 10}},
  };
  // Two circles of radius 10 pass through (10, 0) and (20, 10), with centres (10, 10) and (20, 0).
  // The small clockwise arc follows the first, the small counter-clockwise one the second, and
  // both fill the same box. The large clockwise arc goes the long way round the second circle, up
  // to y -10 and out to x 30.
  for (const auto& c : cases) {
    std::shared_ptr<ID2D1PathGeometry> g;
    factory->CreatePathGeometry(&g);
    std::shared_ptr<ID2D1GeometrySink> sink;
    g->Open(&sink);
    sink->BeginFigure({10, 0}, D2D1_FIGURE_BEGIN_FILLED);
    D2D1_ARC_SEGMENT a;
    a.point = {20, 10};
    a.size = {10, 10};
    a.sweepDirection = c.Dir;
    a.arcSize = c.Size;
    sink->AddArc(a);
    sink->EndFigure(D2D1_FIGURE_END_OPEN);
    ASSERT_EQ(sink->Close(), S_OK);
    const auto& p = g->CorePath();
    // The figure is left open, so no closing segment follows and the last point is the arc's own
    // end.
    ASSERT_EQ(p.Ops.back(), core::poCurve);
    EXPECT_FLOAT_EQ(p.Points.back().X, 20);
    EXPECT_FLOAT_EQ(p.Points.back().Y, 10);
    D2D1_RECT_F b;
    ASSERT_EQ(g->GetBounds(nullptr, &b), S_OK);
    // The arc is stored as Bézier curves, which only approximate a circle, hence the tolerance.
    EXPECT_NEAR(b.left, c.Bounds.left, 0.05);
    EXPECT_NEAR(b.top, c.Bounds.top, 0.05);
    EXPECT_NEAR(b.right, c.Bounds.right, 0.05);
    EXPECT_NEAR(b.bottom, c.Bounds.bottom, 0.05);
  }
}

TEST_F(D2DFacade, ArcsWithoutACentreBecomeLines) {
  // Each of these once reached the segment count as a NaN. Such an arc joins
  // its ends by a line; the path stays usable and ends where asked.
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // The last two cases start from finite numbers. The distance from -3e38 to 3e38 exceeds the
  // largest float, about 3.4e38, and the square of 1e-45 underflows to zero, so infinities or NaNs
  // arise only inside the arithmetic.
  struct Case {
    const char* Name;
    D2D1_POINT_2F Start, End;
    D2D1_SIZE_F Size;
    float Rotation;
  } cases[] = {
      {"end not a number", {10, 0}, {nan, 10}, {10, 10}, 0},
      {"end infinite", {10, 0}, {inf, -inf}, {10, 10}, 0},
      {"start infinite", {-inf, 0}, {20, 10}, {10, 10}, 0},
      {"start not a number", {nan, nan}, {20, 10}, {10, 10}, 0},
      {"rotation not a number", {10, 0}, {20, 10}, {10, 10}, nan},
      {"rotation infinite", {10, 0}, {20, 10}, {10, 10}, inf},
      {"radius infinite", {10, 0}, {20, 10}, {inf, 10}, 0},
      {"tiny radius, far end", {0, 0}, {3e38f, -3e38f}, {1e-45f, 1e-45f}, 0},
      {"huge radius, far end", {-3e38f, 0}, {3e38f, 0}, {3e38f, 3e38f}, 45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::shared_ptr<ID2D1PathGeometry> g;
    factory->CreatePathGeometry(&g);
    std::shared_ptr<ID2D1GeometrySink> sink;
    g->Open(&sink);
    sink->BeginFigure(c.Start, D2D1_FIGURE_BEGIN_FILLED);
    D2D1_ARC_SEGMENT a;
    a.point = c.End;
    a.size = c.Size;
    a.rotationAngle = c.Rotation;
    a.sweepDirection = D2D1_SWEEP_DIRECTION_CLOCKWISE;
    a.arcSize = D2D1_ARC_SIZE_LARGE;
    sink->AddArc(a);
    sink->EndFigure(D2D1_FIGURE_END_OPEN);
    ASSERT_EQ(sink->Close(), S_OK);
    const auto& p = g->CorePath();
    const auto& last = p.Points.back();
    // NaN never equals itself, so an end that was asked for as NaN needs the second test.
    EXPECT_TRUE(last.X == c.End.x || (std::isnan(last.X) && std::isnan(c.End.x)));
    EXPECT_TRUE(last.Y == c.End.y || (std::isnan(last.Y) && std::isnan(c.End.y)));
    D2D1_RECT_F b;
    EXPECT_EQ(g->GetBounds(nullptr, &b), S_OK);
    // Filling and stroking such a path must not put the target into an error state: the pass still
    // ends with S_OK.
    rt->BeginDraw();
    rt->FillGeometry(g.get(), red.get());
    rt->DrawGeometry(g.get(), red.get(), 1.5f);
    EXPECT_EQ(rt->EndDraw(), S_OK);
  }
}

TEST_F(D2DFacade, SinkMisuseFailsAtClose) {
  std::shared_ptr<ID2D1PathGeometry> g;
  factory->CreatePathGeometry(&g);
  std::shared_ptr<ID2D1GeometrySink> sink;
  g->Open(&sink);
  // AddLine has no result to return, so the sink remembers the error and reports it from Close.
  sink->AddLine({1, 1});  // no figure
  EXPECT_EQ(sink->Close(), D2DERR_WRONG_STATE);
  D2D1_RECT_F b;
  // The failed Close spoils the geometry for good: it has no bounds and can't be opened for a
  // second try.
  EXPECT_EQ(g->GetBounds(nullptr, &b), D2DERR_WRONG_STATE);
  std::shared_ptr<ID2D1GeometrySink> again;
  EXPECT_EQ(g->Open(&again), D2DERR_WRONG_STATE);
  // Drawing a geometry that never closed fails the pass.
  rt->BeginDraw();
  rt->FillGeometry(g.get(), red.get());
  EXPECT_EQ(rt->EndDraw(), D2DERR_WRONG_STATE);
}

TEST_F(D2DFacade, DashesCountInStrokeWidths) {
  D2D1_STROKE_STYLE_PROPERTIES p;
  p.dashStyle = D2D1_DASH_STYLE_CUSTOM;
  float dashes[] = {4, 2};
  std::shared_ptr<ID2D1StrokeStyle> s;
  ASSERT_EQ(factory->CreateStrokeStyle(p, dashes, 2, &s), S_OK);
  // The argument is the stroke width. Dashes of 4 and 2 widths at width 3 become lengths of 12 and
  // 6.
  core::TCoreStroke c = s->ToCore(3);
  ASSERT_EQ(c.Dashes.size(), 2u);
  EXPECT_DOUBLE_EQ(c.Dashes[0], 12);
  EXPECT_DOUBLE_EQ(c.Dashes[1], 6);
  // Square dash caps: a dot becomes a square one width long.
  p.dashStyle = D2D1_DASH_STYLE_DOT;
  p.dashCap = D2D1_CAP_STYLE_SQUARE;
  ASSERT_EQ(factory->CreateStrokeStyle(p, nullptr, 0, &s), S_OK);
  c = s->ToCore(2);
  // Direct2D's dot is 0 widths on and 2 off. The square caps add half a width at each end, so at
  // width 2 the pattern is 2 on and 2 off.
  EXPECT_DOUBLE_EQ(c.Dashes[0], 2);
  EXPECT_DOUBLE_EQ(c.Dashes[1], 2);
  // p still has the preset dot style, and a dash array is accepted only with the custom style.
  EXPECT_EQ(factory->CreateStrokeStyle(p, dashes, 2, &s), E_INVALIDARG);
}

TEST_F(D2DFacade, BitmapBrushExtendsPerAxis) {
  // A 2 x 2 bitmap: red top row, blue bottom row; wrap in x, clamp in y.
  uint32_t pixels[4] = {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF};
  std::shared_ptr<ID2D1Bitmap> b;
  D2D1_BITMAP_PROPERTIES props;
  // The pitch of 8 is the length of a row in bytes: two pixels of four bytes.
  ASSERT_EQ(rt->CreateBitmap({2, 2}, pixels, 8, props, &b), S_OK);
  D2D1_BITMAP_BRUSH_PROPERTIES bp;
  bp.extendModeX = D2D1_EXTEND_MODE_WRAP;
  bp.extendModeY = D2D1_EXTEND_MODE_CLAMP;
  bp.interpolationMode = D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR;
  std::shared_ptr<ID2D1BitmapBrush> brush;
  rt->CreateBitmapBrush(b, &bp, nullptr, &brush);
  rt->BeginDraw();
  rt->FillRectangle({0, 0, 40, 30}, brush.get());
  ASSERT_EQ(rt->EndDraw(), S_OK);
  // Column 31 is far beyond the 2 pixel bitmap; without the wrap in x there would be no red here.
  EXPECT_EQ(px(31, 0), 0xFFFF0000u);
  EXPECT_EQ(px(31, 20), 0xFF0000FFu);  // clamped: the bottom row repeats down
  // Past the budget: no bitmap.
  EXPECT_EQ(rt->CreateBitmap({100000, 2}, nullptr, 0, props, &b), E_OUTOFMEMORY);
}

TEST_F(D2DFacade, GradientStopsAndExtendMirror) {
  D2D1_GRADIENT_STOP stops[2] = {{0, rgba(1, 0, 0)}, {1, rgba(0, 0, 1)}};
  std::shared_ptr<ID2D1GradientStopCollection> c;
  ASSERT_EQ(rt->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_MIRROR, &c), S_OK);
  std::shared_ptr<ID2D1LinearGradientBrush> lb;
  rt->CreateLinearGradientBrush({{0, 0}, {10, 0}}, nullptr, c, &lb);
  rt->BeginDraw();
  rt->FillRectangle({0, 0, 40, 30}, lb.get());
  ASSERT_EQ(rt->EndDraw(), S_OK);
  // Colours are taken at pixel centres. Pixel 0 is at 0.5 of 10, 5 % along, which leaves red at
  // about 242; pixel 9 is 95 % along, with blue at about 242.
  EXPECT_GT((px(0, 5) >> 16) & 0xFF, 240u);
  EXPECT_LT(px(9, 5) & 0xFF, 255u);
  EXPECT_GT(px(9, 5) & 0xFF, 200u);
  // Mirrored: 19.5 is back near the start colour.
  EXPECT_GT((px(19, 5) >> 16) & 0xFF, 200u);
  // The mirrored pattern repeats every 20 pixels, so 19.5 matches 0.5: about 5 % blue, or 13.
  // Repeating without the mirror would give nearly full blue here.
  EXPECT_LT(px(19, 5) & 0xFF, 40u);
  // A gradient needs at least one stop.
  EXPECT_EQ(rt->CreateGradientStopCollection(stops, 0, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, &c), E_INVALIDARG);
}

TEST_F(D2DFacade, HitTestsUseTheTransform) {
  std::shared_ptr<ID2D1RoundedRectangleGeometry> g;
  factory->CreateRoundedRectangleGeometry({{0, 0, 20, 10}, 5, 5}, &g);
  BOOL in = 0;
  g->FillContainsPoint({10, 5}, nullptr, 2, &in);
  EXPECT_TRUE(in);
  // The corner's circle has its centre at (5, 5) and radius 5, while this point is about 6.36
  // away. The tolerance of 2 concerns flattening the curve and gives no slack around the edge.
  g->FillContainsPoint({0.5f, 0.5f}, nullptr, 2, &in);  // cut by the corner
  EXPECT_FALSE(in);
  D2D1_MATRIX_3X2_F m;
  // Only the x offset is set, which relies on a new matrix being the identity. The shape moves to
  // x 100 to 120, so (110, 5) falls in its middle.
  m._31 = 100;
  g->FillContainsPoint({110, 5}, &m, 2, &in);
  EXPECT_TRUE(in);
  // A stroke of width 1 reaches 0.5 to each side of the top edge, which takes in y 0.4.
  g->StrokeContainsPoint({10, 0.4f}, 1, nullptr, nullptr, 2, &in);
  EXPECT_TRUE(in);
  g->StrokeContainsPoint({10, 5}, 1, nullptr, nullptr, 2, &in);
  EXPECT_FALSE(in);
}

// ---------------------------------------------------------------- devices and chains

std::shared_ptr<ID3D11Device> hardwareDevice() {
  std::shared_ptr<ID3D11Device> dev;
  std::shared_ptr<ID3D11DeviceContext> ctx;
  // BGRA support is the flag a Direct3D 11 device needs before Direct2D can work with it.
  D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, 0, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                    D3D11_SDK_VERSION, &dev, nullptr, &ctx);
  return dev;
}

// Walks from the device to its adapter and on to the adapter's parent, which is DXGI's usual way
// to the factory belonging to an existing device.
std::shared_ptr<IDXGIFactory2> factory2(const std::shared_ptr<ID3D11Device>& dev) {
  std::shared_ptr<IDXGIDevice> dxgi;
  QueryInterface(dev, &dxgi);
  std::shared_ptr<IDXGIAdapter> adapter;
  dxgi->GetAdapter(&adapter);
  std::shared_ptr<IDXGIFactory> f;
  adapter->GetParent(IID_IDXGIFactory2, &f);
  // GetParent hands back the base interface, so the cast yields null if the object is not an
  // IDXGIFactory2.
  return std::dynamic_pointer_cast<IDXGIFactory2>(f);
}

TEST_F(D2DFacade, PresentScrollsTheFrontAndCopiesDirtyRectangles) {
  auto dev = hardwareDevice();
  ASSERT_TRUE(dev);
  auto f = factory2(dev);
  ASSERT_TRUE(f);
  DXGI_SWAP_CHAIN_DESC1 desc;
  desc.Width = 4;
  desc.Height = 6;
  std::shared_ptr<IDXGISwapChain1> chain;
  // The window handle is just the number 7, which the sink below compares with the one it
  // receives.
  ASSERT_EQ(f->CreateSwapChainForHwnd(dev, 7, &desc, nullptr, nullptr, &chain), S_OK);
  int shown = 0;
  // The sink outlives this scope unless it is removed, and it refers to the local counter.
  SetPresentSink([&](HWND w, const core::TCoreSurface& s) {
    EXPECT_EQ(w, HWND(7));
    EXPECT_EQ(s.Width(), 4);
    ++shown;
  });
  // Frame 1: row y has colour y + 1.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) chain->Back().SetPixel(x, y, 0xFF000000u | uint32_t(y + 1));
  ASSERT_EQ(chain->Present1(1, 0, nullptr), S_OK);
  // Frame 2: scrolled up by 2 rows; only the bottom two rows are new (0x10).
  for (int y = 4; y < 6; ++y)
    for (int x = 0; x < 4; ++x) chain->Back().SetPixel(x, y, 0xFF000010u);
  // The scroll rectangle names the destination. Rows 0 to 3 are filled from the rows 2 lower, 2 to
  // 5 of the previous front, and the dirty rectangle then supplies rows 4 and 5.
  RECT dirty{0, 4, 4, 6}, scroll{0, 0, 4, 4};
  POINT offset{0, -2};
  DXGI_PRESENT_PARAMETERS pp{1, &dirty, &scroll, &offset};
  ASSERT_EQ(chain->Present1(1, 0, &pp), S_OK);
  // Row 0 now shows the old row 2, coloured 2 + 1 = 3, and row 3 the old row 5, coloured 6.
  EXPECT_EQ(chain->Front().Pixel(1, 0), 0xFF000003u);
  EXPECT_EQ(chain->Front().Pixel(1, 3), 0xFF000006u);
  EXPECT_EQ(chain->Front().Pixel(1, 5), 0xFF000010u);
  EXPECT_EQ(shown, 2);
  EXPECT_NE(D2DTrace().Text().find("Present1(dirty=1 scroll=0,0,4,4 offset=0,-2)"), std::string::npos);
  // Has to happen before shown goes out of scope, or a later present would call a lambda holding a
  // dangling reference.
  SetPresentSink(nullptr);
}

TEST_F(D2DFacade, DeviceLossAndChainFaults) {
  auto dev = hardwareDevice();
  auto f = factory2(dev);
  DXGI_SWAP_CHAIN_DESC legacy;
  legacy.BufferDesc.Width = 8;
  legacy.BufferDesc.Height = 8;
  legacy.OutputWindow = 3;
  std::shared_ptr<IDXGISwapChain> chain;
  // Each entry in the list is used up by one call. The second attempt fails with no fault queued,
  // because the device itself is now marked as removed.
  D2DFaults().LegacyChain = {DXGI_ERROR_DEVICE_REMOVED};
  EXPECT_EQ(f->CreateSwapChain(dev, &legacy, &chain), DXGI_ERROR_DEVICE_REMOVED);
  EXPECT_TRUE(dev->Removed);
  // Everything on a removed device keeps failing.
  EXPECT_EQ(f->CreateSwapChain(dev, &legacy, &chain), DXGI_ERROR_DEVICE_REMOVED);
  // The loss belongs to the device, not to the factory: the same factory makes a chain for a fresh
  // device.
  auto dev2 = hardwareDevice();
  ASSERT_EQ(f->CreateSwapChain(dev2, &legacy, &chain), S_OK);
  D2DFaults().Present = {DXGI_ERROR_DEVICE_RESET};
  EXPECT_EQ(chain->Present(1, 0), DXGI_ERROR_DEVICE_RESET);
  // The queued reset is spent, yet the device counts as lost after it, so later presents report it
  // as removed.
  EXPECT_EQ(chain->Present(1, 0), DXGI_ERROR_DEVICE_REMOVED);
  // Past the budget or zero: a chain with no pixels presents nothing.
  legacy.BufferDesc.Width = 0;
  auto dev3 = hardwareDevice();
  ASSERT_EQ(f->CreateSwapChain(dev3, &legacy, &chain), S_OK);
  EXPECT_EQ(chain->Back().Width(), 0);
  // A chain without pixels is no error: both its creation and its presents succeed.
  EXPECT_EQ(chain->Present(1, 0), S_OK);
}

TEST_F(D2DFacade, EntryPointsAndDeviceFaults) {
  EXPECT_NE(GetProcAddress(LoadLibraryW("d2d1.dll"), "D2D1CreateFactory"), nullptr);
  D2DFaults().MissingLibraries = {"DWrite.dll"};
  EXPECT_EQ(LoadLibraryW("DWrite.dll"), 0u);
  D2DFaults().MissingExports = {"D3D11CreateDevice"};
  EXPECT_EQ(GetProcAddress(LoadLibraryW("d3d11.dll"), "D3D11CreateDevice"), nullptr);

  // Applies to the hardware driver type only, so a caller can still fall back to the WARP software
  // device, as the next call does.
  D2DFaults().HardwareDevice = E_INVALIDARG;
  std::shared_ptr<ID3D11Device> dev;
  EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, 0, 0, nullptr, 0, 7, &dev, nullptr, nullptr),
            E_INVALIDARG);
  EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, 0, 0, nullptr, 0, 7, &dev, nullptr, nullptr), S_OK);
  EXPECT_EQ(dev->DriverType, D3D_DRIVER_TYPE_WARP);

  // This switch turns off every driver type, WARP included. It is unset again straight away
  // because the environment is shared with the tests that follow.
  setenv("TARNWICK_NO_DIRECT3D", "1", 1);
  EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, 0, 0, nullptr, 0, 7, &dev, nullptr, nullptr),
            DXGI_ERROR_UNSUPPORTED);
  unsetenv("TARNWICK_NO_DIRECT3D");

  // Imitates a system with only the first Direct2D version: asking for ID2D1Factory1 fails, while
  // the plain factory is still created and can't be cast to the newer interface.
  D2DFaults().NoFactory1 = true;
  std::shared_ptr<ID2D1Factory> f;
  EXPECT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, IID_ID2D1Factory1, nullptr, &f), E_NOINTERFACE);
  EXPECT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, IID_ID2D1Factory, nullptr, &f), S_OK);
  EXPECT_FALSE(std::dynamic_pointer_cast<ID2D1Factory1>(f));
}

}  // namespace
}  // namespace ht::d2d
