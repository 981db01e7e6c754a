/*
 * Draws a canvas through Direct2D, either into a window's swap chain or into a GDI device context.
 * BeginScene binds one of the two as FContext, sets the clip and the scene transform, and the
 * shape methods then draw there until EndScene ends the drawing and presents it. Clips and layers
 * are noted on StateStack as they are pushed, so RestoreState can undo them in reverse. Shapes
 * share one solid brush that is recoloured before use, and positions are snapped to device pixels
 * through the current matrix. Whether Direct2D can be used is worked out once for the process and
 * remembered.
 */
#include "backends/canvas_dx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "backends/canvas_gp.h"
#include "backends/dx_pages.h"
#include "canvas/bitmap_effects.h"
#include "platform/rtl/module.h"
#include "canvas/geometry.h"
#include "platform/gdi/gdi_controls.h"
#include "platform/rtl/numeric.h"
#include "canvas/path_records.h"

namespace ht {

using namespace d2d;

namespace {

// The answer of IsDirectXSupported, shared by all canvases of the process. It holds until
// ResetDirectXSupport clears it.
bool DXSupportChecked = false;
bool DXSupported = false;
std::shared_ptr<IDWriteFactory> SharedDWriteFactory;
// Stamps of bound targets: one counter for the process, so two bindings in
// the same instant still differ.
std::atomic<uint64_t> contextStamp{0};

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3, and mirrored coordinates snap
// symmetrically. The argument is a double so that a coordinate times a scale isn't rounded to
// float before the real rounding.
float roundHalfAway(double x) { return float(x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5)); }

// Takes alpha in the top byte, then red, green and blue. 0x80FF0000 becomes red 1, green 0, blue 0
// and alpha 128/255, about 0.5.
D2D1_COLOR_F colorF(uint32_t c) {
  return {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, ((c >> 24) & 0xFF) / 255.0f};
}

D2D1_RECT_F rectF(const TRectF& R) { return {R.Left, R.Top, R.Right, R.Bottom}; }

bool isScale(THtMatrixFlag k) { return k == mfScale || k == mfNegativeScale; }

// True for the pens that the ready-made FPenStyle can draw, so GetStrokeStyle needs no new style
// object for them. A pen property that changes the stroke's look must be tested here too, or it
// would be ignored for such pens.
bool isPlainPen(THtPen* Pen) {
  return Pen->GetStyle() == hpsSolid && Pen->GetLineJoin() == ljMiter && Pen->Dashes.empty() &&
         Pen->GetLineCap() == lcFlat;
}

}  // namespace

// ---------------------------------------------------------------- class

const THtCanvasDXClass THtCanvasDX::ClassType{"THtCanvasDX", &THtCanvas::ClassType,
                                              &CreateInstance<THtCanvasDX, THtCanvas>};
// When false, IntersectClip makes a layer object itself for PushLayer. When true it passes none
// and Direct2D manages the layer.
bool THtCanvasDX::IsWindows81OrLater = true;

D2D1_COLOR_F THtCanvasDX::ColorF(uint32_t Color) { return colorF(Color); }

// One list serves the whole process. It is made on the first call and owned by the static, so
// callers must not delete it.
THtStringList* THtCanvasDXClass::InstalledFonts() const {
  static THtStringList list(31);
  return &list;
}

THtCanvasFlags THtCanvasDXClass::GetFlags() const {
  return {hcfCacheTextWidth, hcfScaleCanvasDrawing, hcfSupportsTextLayouts, hcfSupportsSimpleLayouts,
          hcfFullRepaint};
}

// Answers no for a null path, a path of another back end and a path whose geometry has not been
// built. The point is tested with no transform, so it must be in the path's own coordinates.
bool THtCanvasDXClass::PointInPath(float X, float Y, THtPath* Path) const {
  auto* p = dynamic_cast<THtPathDX*>(Path);
  if (!p || !p->Geometry) return false;
  BOOL in = 0;
  // An open geometry answers no.
  if (FAILED(p->Geometry->FillContainsPoint({X, Y}, nullptr, 2.0f, &in))) return false;
  return in != 0;
}

// The stroke is tested as a solid line of width w centred on the outline: with w = 6, points up to
// 3 away on either side count as hits. Dashes are not considered, so a gap in a dashed line still
// hits.
bool THtCanvasDXClass::PointOnPath(float X, float Y, THtPath* Path, float w) const {
  auto* p = dynamic_cast<THtPathDX*>(Path);
  if (!p || !p->Geometry) return false;
  BOOL in = 0;
  if (FAILED(p->Geometry->StrokeContainsPoint({X, Y}, w, nullptr, nullptr, 2.0f, &in))) return false;
  return in != 0;
}

// ---------------------------------------------------------------- life

THtCanvasDX::THtCanvasDX() {
  // The style made here is the one GetStrokeStyle hands out for each plain pen. It comes from the
  // factory and not from a render target, so it outlives a change of target.
  D2D1_STROKE_STYLE_PROPERTIES props;
  props.miterLimit = 4.0f;
  try {
    D2DHelper().D2DFactory->CreateStrokeStyle(props, nullptr, 0, &FPenStyle);
  } catch (const std::exception&) {
    // No devices on this machine: the canvas never binds a target anyway.
  }
}

THtCanvasDX::~THtCanvasDX() = default;

// Does the costly probe once. The checked flag is set before the attempt, so a failure is
// remembered as well and later calls don't try the devices again.
bool THtCanvasDX::IsDirectXSupported() {
  if (DXSupportChecked) return DXSupported;
  DXSupportChecked = true;
  try {
    SharedDWriteFactory = GetDWriteFactory();
    // Windows are drawn through a Direct2D 1.1 device context: without a
    // device there is nothing to make it from.
    DXSupported = D2DHelper().D2DDevice != nullptr;
  } catch (const std::exception&) {
    // Either step may throw, the text factory or the devices, and both count as no support.
    DXSupported = false;
  }
  return DXSupported;
}

// Makes this class the default if none is set or the GDI+ canvas is, and leaves any other choice
// alone. The result tells whether this class is the default now, so a second call still answers
// true.
bool THtCanvasDX::StartDirect2D() {
  // Tested first, so that inside a library no device is created and the default class stays as it
  // was.
  if (IsLibrary) return false;
  if (!IsDirectXSupported()) return false;
  if (HtDefaultCanvasClass == nullptr || HtDefaultCanvasClass == &THtCanvasGP::ClassType)
    HtDefaultCanvasClass = &ClassType;
  return HtDefaultCanvasClass == &ClassType;
}

const THtPageClass* THtCanvasDXClass::PageClass() const { return &THtPageDX::ClassType; }
const THtCanvasClass* THtCanvasDXClass::PrintCanvasClass() const { return &THtMetaCanvasDX::ClassType; }

// Forgets the answer, so the next IsDirectXSupported probes the devices anew. Canvases that are
// already bound keep their targets.
void THtCanvasDX::ResetDirectXSupport() {
  DXSupportChecked = DXSupported = false;
  SharedDWriteFactory.reset();
}

// ---------------------------------------------------------------- scenes

void THtCanvasDX::dropTarget() {
  // FContext may be a second reference to FDeviceContext, so both must go before the context is
  // really released. With FContext empty the next BeginScene takes the binding branch, and with no
  // swap chain left it makes a new one.
  FContext.reset();
  FDeviceContext.reset();
  FSwapChain.reset();
  FSwapChain1.reset();
  FBuffer.reset();
  FDXSolidBrush.reset();
}

// Binds or reuses the target, starts drawing, restores scrolled content, clips to what has to be
// painted and finally sets the scene's transform. The order matters: the clip rectangles are in
// device pixels, so they must be pushed before the offset and scale are applied.
void THtCanvasDX::BeginScene(const THtCanvasScene& AScene) {
  if (!IsDirectXSupported()) return;
  THtCanvas::BeginScene(AScene);
  FCanvas = Scene.Canvas;
  FBindMatrix.Reset();
  const TRect& vp = Scene.ViewPort;
  int vw = vp.Right - vp.Left, vh = vp.Bottom - vp.Top;
  bool bound = false;
  // The same window with a live context keeps its target, brush and cached pieces. Only a change
  // of the viewport's size needs new buffers.
  if (Scene.Window != 0 && Scene.Window == FWindowDC && FContext) {
    if (FLastClipRect.Right - FLastClipRect.Left != vw || FLastClipRect.Bottom - FLastClipRect.Top != vh) {
      FBuffer.reset();
      // DXGI refuses to resize a chain while its back buffer is still referenced, so the target is
      // let go first. FBuffer goes as well because its size no longer fits.
      FDeviceContext->SetTarget(nullptr);
      if (FSwapChain1)
        FSwapChain1->ResizeBuffers(0, UINT(std::max(vw, 0)), UINT(std::max(vh, 0)), DXGI_FORMAT_B8G8R8A8_UNORM, 0);
      else if (FSwapChain)
        FSwapChain->ResizeBuffers(0, UINT(std::max(vw, 0)), UINT(std::max(vh, 0)), DXGI_FORMAT_B8G8R8A8_UNORM, 0);
      std::shared_ptr<ID2D1Bitmap1> target;
      IDXGISwapChain* chain = FSwapChain1 ? FSwapChain1.get() : FSwapChain.get();
      D2DHelper().CreateTargetBitmap(FDeviceContext.get(), chain, target);
      FDeviceContext->SetTarget(target);
      // New buffers hold no earlier frame. The update rectangles and the scroll are therefore
      // dropped, and the flag makes this scene paint and present the whole view.
      FSwapChainRecreated = true;
      Scene.UpdateRects.clear();
      Scene.ScrollX = Scene.ScrollY = 0;
    }
  } else {
    FWindowDC = Scene.Window;
    if (FWindowDC != 0) {
      if (!FSwapChain) {
        // Devices made again on the way: the old device's context is dead.
        if (D2DHelper().CreateSwapChain(FWindowDC, vw, vh, Scene.EditorMode, FSwapChain, FSwapChain1))
          FDeviceContext.reset();
      }
      // The context is kept between scenes and made only when it is missing, for instance after
      // new devices or a lost one.
      if (!FDeviceContext && D2DHelper().D2DDevice &&
          SUCCEEDED(D2DHelper().D2DDevice->CreateDeviceContext(
              D2D1_DEVICE_CONTEXT_OPTIONS_ENABLE_MULTITHREADED_OPTIMIZATIONS, &FDeviceContext))) {
        FDeviceContext->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
        FDeviceContext->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE);
      }
      if (!FDeviceContext) return;  // no device to draw with: nothing this scene
      std::shared_ptr<ID2D1Bitmap1> target;
      IDXGISwapChain* chain = FSwapChain1 ? FSwapChain1.get() : FSwapChain.get();
      D2DHelper().CreateTargetBitmap(FDeviceContext.get(), chain, target);
      FDeviceContext->SetTarget(target);
      FContextVersion = ++contextStamp;
      // The drawing methods use FContext alone. Its being the same object as FDeviceContext is how
      // this method and EndScene recognise a window's scene.
      FContext = FDeviceContext;
      FSwapChainRecreated = true;
      Scene.UpdateRects.clear();
      Scene.ScrollX = Scene.ScrollY = 0;
    } else {
      if (!FDCTarget) FDCTarget = D2DHelper().CreateDCRenderTarget();
      FContextVersion = ++contextStamp;
      RECT r{vp.Left, vp.Top, vp.Right, vp.Bottom};
      // A platform canvas or a bitmap of this back end (the shadows and
      // effects the base builds draw on those).
      OleCheck(FDCTarget->BindDC(CanvasDC(FCanvas), &r));
      // Shifts drawing by the clip rectangle's corner: with a clip that starts at 100, 50
      // everything moves by -100, -50. setDeviceTransform merges this into each matrix it sets, so
      // FCurrentMatrix itself stays free of it.
      FBindMatrix.Init(1, 0, 0, 1, float(-Scene.ClipRect.Left), float(-Scene.ClipRect.Top));
      FHasBindMatrix = Scene.ClipRect.Left != 0 || Scene.ClipRect.Top != 0;
      FBindMatrix.UpdateFlags();
      FContext = FDCTarget;
    }
    bound = true;
  }
  if (bound) {
    // Pieces made on the old target do not belong to the new one.
    FBlurCache.reset();
    FContext->CreateSolidColorBrush(colorF(0xFFFFFFFF), nullptr, &FDXSolidBrush);
    // Must match the colour the brush was just made with. SetSolidColor skips a colour equal to
    // this one, so a stale value would leave the new brush in the wrong colour.
    FLastSolidColor = 0xFFFFFFFF;
    FPen.reset();
    FSolidBrush.reset();
  }
  // The picture moves against the scroll: a ScrollY of 30 gives dy = -30, and the old content is
  // drawn 30 pixels higher. The strips this uncovers must be among the update rectangles before
  // the frame's parts are worked out below.
  int dx = -RoundHalfEven(Scene.ScrollX), dy = -RoundHalfEven(Scene.ScrollY);
  if (dx != 0 || dy != 0) Scene.AddScrollUpdateRects(dx, dy, vw, vh, 0, nullptr, nullptr);
  FLastClipRect = vp;
  FContext->BeginDraw();
  // The kept frame is placed in device pixels, so no transform from an earlier scene may be in
  // force.
  FContext->SetTransform(D2D1IdentityMatrix());
  if ((dx != 0 || dy != 0) && FBuffer) {
    D2D1_RECT_F r{float(vp.Left + dx), float(vp.Top + dy), float(vp.Right + dx), float(vp.Bottom + dy)};
    FContext->DrawBitmap(FBuffer.get(), &r, 1, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
  }
  // Opens the state that takes the clip and the transforms made below. FNeedRestoreState tells the
  // end of the scene that it still has to be closed.
  SaveState();
  // A window's scene paints its clip rectangle, or the update rectangles
  // within it, and nothing else: boxes are culled to those parts, so a box
  // that reaches beyond them (a page background, a card) would paint over
  // boxes outside that were passed over, and the present would carry that
  // picture to the window. The window's other pixels keep the last frame.
  FFrameParts.clear();
  // From here on an empty FFrameParts means that the whole view is painted and presented. A scene
  // with nothing to paint therefore needs an entry of no size, not an empty list.
  const bool window = FContext == FDeviceContext && FWindowDC != 0;
  if (window && !FSwapChainRecreated) {
    const TRect clip(std::max(Scene.ClipRect.Left, vp.Left), std::max(Scene.ClipRect.Top, vp.Top),
                     std::min(Scene.ClipRect.Right, vp.Right), std::min(Scene.ClipRect.Bottom, vp.Bottom));
    const bool wholeView =
        clip.Left == vp.Left && clip.Top == vp.Top && clip.Right == vp.Right && clip.Bottom == vp.Bottom;
    // Each update rectangle is cut to the visible clip, and those left without area are dropped.
    // In an 800 by 600 clip, 700,500 to 900,700 becomes 700,500 to 800,600.
    for (const TRect& u : Scene.UpdateRects) {
      const TRect part(std::max(u.Left, clip.Left), std::max(u.Top, clip.Top), std::min(u.Right, clip.Right),
                       std::min(u.Bottom, clip.Bottom));
      if (part.Left < part.Right && part.Top < part.Bottom) FFrameParts.push_back(part);
    }
    // Update rectangles wholly outside the clip leave nothing to paint.
    if (FFrameParts.empty() && (!Scene.UpdateRects.empty() || !wholeView)) {
      if (Scene.UpdateRects.empty() && clip.Left < clip.Right && clip.Top < clip.Bottom)
        FFrameParts.push_back(clip);
      else
        FFrameParts.push_back(TRect(vp.Left, vp.Top, vp.Left, vp.Top));
    }
    // A part that covers the view is the whole frame.
    if (std::any_of(FFrameParts.begin(), FFrameParts.end(), [&](const TRect& p) {
          return p.Left <= vp.Left && p.Top <= vp.Top && p.Right >= vp.Right && p.Bottom >= vp.Bottom;
        }))
      FFrameParts.clear();
  }
  const std::vector<TRect>& parts = window ? FFrameParts : Scene.UpdateRects;
  // The parts go into one path, so that their union is the clip. Pushing them one after the other
  // would leave only the area they have in common.
  if (!parts.empty() && (window || !FSwapChain1)) {
    THtPathDX clip(true);
    for (const TRect& u : parts)
      clip.AddRectangle(float(u.Left), float(u.Top), float(u.Right - u.Left), float(u.Bottom - u.Top));
    IntersectClip(&clip);
  }
  FNeedRestoreState = true;
  // The offset is in unscaled units and the viewport in pixels, so only the offset is multiplied.
  // With a left edge of 10, an offset of -100 and a scale of 1.5, the origin lands at 10 - 150 =
  // -140.
  TranslateTransform(vp.Left + Scene.OffsetX * Scene.Scale, vp.Top + Scene.OffsetY * Scene.Scale);
  if (!SameSingle(Scene.Scale, 1)) ScaleTransform(Scene.Scale, Scene.Scale);
  FSmoothing = true;
}

// Starts drawing on a target that is already bound, and does nothing if there is none. Unlike
// BeginScene it saves no state and pushes no clip, so the end of the scene has nothing to restore
// for it.
void THtCanvasDX::BeginScene2(const TRect& AViewPort, const TRect& AClipRect, float OffsetX, float OffsetY,
                              float AScale) {
  if (!FContext) return;
  FContext->CreateSolidColorBrush(colorF(0xFFFFFFFF), nullptr, &FDXSolidBrush);
  FContext->BeginDraw();
  if (!SameSingle(AScale, 1)) ScaleTransform(AScale, AScale);
  TranslateTransform(float(AViewPort.Left - AClipRect.Left) + OffsetX * AScale,
                     float(AViewPort.Top - AClipRect.Top) + OffsetY * AScale);
  FLastClipRect = AClipRect;
}

void THtCanvasDX::BeforeEndScene() {
  THtCanvas::BeforeEndScene();
  if (FNeedRestoreState) {
    // Restoring the state removes the scene's clip but also its transform. The matrix is kept and
    // set again, so drawing done before EndScene uses the scene's coordinates without being cut to
    // the update rectangles.
    THtMatrixData m = FCurrentMatrix;
    RestoreState();
    FNeedRestoreState = false;
    MatrixTransform(m, false);
  }
}

// Closes the state if BeforeEndScene has not, ends the drawing, keeps a copy of the frame where
// one is needed and presents. Nothing is presented if no drawing was started.
void THtCanvasDX::EndScene() {
  THtCanvas::EndScene();
  if (FNeedRestoreState) {
    RestoreState();
    FNeedRestoreState = false;
  }
  if (!FContext || !FContext->Drawing()) return;
  HRESULT endResult = FContext->EndDraw();
  const TRect& vp = Scene.ViewPort;
  int vw = vp.Right - vp.Left, vh = vp.Bottom - vp.Top;
  bool window = FContext == FDeviceContext && FWindowDC != 0;
  // Only a chain without the FSwapChain1 interface needs the copy, as Present1 can scroll by
  // itself. The copy must be taken before Present, while the back buffer still holds this frame;
  // the next BeginScene draws it shifted.
  if (window && !FSwapChain1 && FSwapChain && SurfaceWithinBudget(vw, vh)) {
    if (!FBuffer) {
      D2D1_BITMAP_PROPERTIES props;
      props.pixelFormat = D2D1PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE);
      OleCheck(FContext->CreateBitmap({UINT32(vw), UINT32(vh)}, nullptr, 0, props, &FBuffer));
    }
    D2D1_POINT_2U at{0, 0};
    D2D1_RECT_U src{UINT32(std::max(vp.Left, 0)), UINT32(std::max(vp.Top, 0)), UINT32(std::max(vp.Right, 0)),
                    UINT32(std::max(vp.Bottom, 0))};
    OleCheck(FBuffer->CopyFromRenderTarget(&at, FContext.get(), &src));
  }
  HRESULT presentResult = S_OK;
  if (window) {
    int dx = -RoundHalfEven(Scene.ScrollX), dy = -RoundHalfEven(Scene.ScrollY);
    // A scroll by the full view or more leaves no old content to reuse, and new buffers have none
    // at all. Both are presented without a scroll.
    if (std::abs(dx) >= vw || std::abs(dy) >= vh || FSwapChainRecreated) dx = dy = 0;
    DXGI_PRESENT_PARAMETERS params;
    RECT scroll;
    POINT offset;
    std::vector<RECT> dirty;
    if (dx != 0 || dy != 0) {
      offset = {dx, dy};
      scroll = {vp.Left, vp.Top, vp.Right, vp.Bottom};
      // The part that receives scrolled content, in the viewport's place.
      if (dy < 0) scroll.bottom = vp.Bottom + dy;
      if (dy > 0) scroll.top = vp.Top + dy;
      if (dx < 0) scroll.right = vp.Right + dx;
      if (dx > 0) scroll.left = vp.Left + dx;
      scroll.top = std::max(scroll.top, 0);
      scroll.bottom = std::max(scroll.bottom, scroll.top);
      for (const TRect& u : Scene.UpdateRects) dirty.push_back({u.Left, u.Top, u.Right, u.Bottom});
      params.DirtyRectsCount = UINT(dirty.size());
      // The parameters only point to the vector and to the two structures above. These are
      // declared outside the branches so that they still exist when Present1 reads them.
      params.pDirtyRects = dirty.data();
      params.pScrollRect = &scroll;
      params.pScrollOffset = &offset;
    } else if (!FFrameParts.empty() && !FSwapChainRecreated) {
      // Only the parts painted reach the window: the rest of the back
      // buffer may hold pixels a scroll left behind.
      for (const TRect& u : FFrameParts) dirty.push_back({u.Left, u.Top, u.Right, u.Bottom});
      params.DirtyRectsCount = UINT(dirty.size());
      params.pDirtyRects = dirty.data();
    }
    if (FSwapChain1)
      presentResult = FSwapChain1->Present1(1, 0, &params);
    else if (FSwapChain)
      presentResult = FSwapChain->Present(1, 0);
  }
  // Reset before the results are checked, since OleCheck may leave by an exception. The next scene
  // then doesn't start with the states or the flag of this one.
  StateStack.clear();
  FSwapChainRecreated = false;
  if (DeviceLost(presentResult)) {
    // The device is gone: the next scene makes new devices and a new chain
    // instead of failing at every frame.
    dropTarget();
    return;
  }
  OleCheck(presentResult);
  // Only the binding is dropped here. The swap chain and the device context stay, and the next
  // BeginScene makes a new target bitmap and brush for them.
  if (endResult == D2DERR_RECREATE_TARGET)
    FContext.reset();
  else
    OleCheck(endResult);
}

// ---------------------------------------------------------------- state

void THtCanvasDX::setDeviceTransform() {
  if (!FContext) return;
  // Works on a copy, so the bind offset reaches the device but never accumulates in
  // FCurrentMatrix.
  THtMatrixData m = FCurrentMatrix;
  if (FHasBindMatrix) {
    m = FBindMatrix;
    m.Multiply(FCurrentMatrix);
  }
  const float* d = m.Data;
  FContext->SetTransform({d[0], d[1], d[2], d[3], d[4], d[5]});
}

// Notes the kind of each push in the order made. Direct2D has separate calls for popping a layer
// and a clip, and they must match the pushes exactly.
void THtCanvasDX::countPush(bool Layer) {
  if (StateStack.empty()) return;
  THtDXState& s = StateStack.back();
  s.Pushes.push_back(Layer);
  (Layer ? s.PushedLayerCount : s.ClipCount)++;
}

void THtCanvasDX::SaveState() {
  THtCanvas::SaveState();
  StateStack.emplace_back();
}

void THtCanvasDX::RestoreState() {
  THtCanvas::RestoreState();
  if (StateStack.empty()) return;
  THtDXState s = std::move(StateStack.back());
  StateStack.pop_back();
  if (FContext) {
    // Backwards, because the last push has to be popped first: clip, layer, clip is undone as
    // clip, layer, clip from the end.
    for (auto it = s.Pushes.rbegin(); it != s.Pushes.rend(); ++it) {
      if (*it)
        FContext->PopLayer();
      else
        FContext->PopAxisAlignedClip();
    }
  }
  // The device's matrix has to be set again only if it was changed within this state. The base has
  // already put the saved matrix back by now.
  if (s.TransformCount > 0) setDeviceTransform();
}

void THtCanvasDX::MatrixTransform(const THtMatrixData& M, bool Add) {
  THtCanvas::MatrixTransform(M, Add);
  if (!StateStack.empty()) ++StateStack.back().TransformCount;
  setDeviceTransform();
}

void THtCanvasDX::IntersectClip(const TRectF& R) {
  if (!drawing()) return;
  TRectF r = R;
  // A rectangle without area, or with a coordinate that is not a number, becomes one of no size.
  // It hides everything drawn until the state is restored. Written as "not greater than", the test
  // catches both.
  if (!(r.Right - r.Left > 0) || !(r.Bottom - r.Top > 0)) r = TRectF(0, 0, 0, 0);
  FContext->PushAxisAlignedClip(rectF(r), D2D1_ANTIALIAS_MODE_ALIASED);
  countPush(false);
}

// Narrows the current clip as IntersectClip does, since pushed clips add up, but with smoothed
// edges.
void THtCanvasDX::SetClip(const TRectF& R) {
  if (!drawing()) return;
  FContext->PushAxisAlignedClip(rectF(R), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  countPush(false);
}

// Returns a path that Direct2D can use. A path of another back end is copied into Temp, which owns
// the copy, so the result is valid only as long as both arguments live. The path is ended here,
// because a geometry can't be drawn while it is still being built.
THtPathDX* THtCanvasDX::dxPath(THtPath* Path, std::unique_ptr<THtPathDX>& Temp) {
  auto* p = dynamic_cast<THtPathDX*>(Path);
  if (!p) {
    Temp = std::make_unique<THtPathDX>(Path ? Path->ForClip() : false);
    if (Path) {
      Temp->SetFillModeWinding(Path->FillModeWinding());
      Temp->AddPath(Path);
    }
    p = Temp.get();
  }
  if (!p->FClosed) p->EndPath();
  return p;
}

void THtCanvasDX::IntersectClip(THtPath* ClipPath) {
  if (!drawing() || !ClipPath) return;
  std::unique_ptr<THtPathDX> temp;
  THtPathDX* p = dxPath(ClipPath, temp);
  TRectF R = p->R;
  // A plain rectangle needs no mask. An axis-aligned clip gives the same result and is much
  // cheaper than a layer.
  const THtCustomPath* rec = p->CustomPath();
  if (rec && rec->IsRect() && !rec->HasCurves()) {
    IntersectClip(R);
    return;
  }
  // The bounds are taken to device pixels first, because the scene's clip rectangle is in those.
  TRect device = RectFToRect(FCurrentMatrix.TransformRect(R));
  if (!RectsIntersect(device, Scene.ClipRect)) {
    // Not visible anyway: its bounds clip as well as a layer would.
    IntersectClip(R);
    return;
  }
  D2D1_LAYER_PARAMETERS lp;
  lp.contentBounds = rectF(R);
  lp.geometricMask = p->Geometry.get();
  lp.maskAntialiasMode = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  lp.opacity = 1;
  lp.layerOptions = D2D1_LAYER_OPTIONS_INITIALIZE_FOR_CLEARTYPE;
  std::shared_ptr<ID2D1Layer> layer;
  if (!IsWindows81OrLater) FContext->CreateLayer(nullptr, &layer);
  FContext->PushLayer(lp, layer.get());
  countPush(true);
}

void THtCanvasDX::SetSmoothingMode(bool Smooth) {
  // FSmoothing mirrors the mode set on the target, which saves the call when nothing changes.
  // BeginScene sets it to true.
  if (Smooth == FSmoothing) return;
  if (FContext) FContext->SetAntialiasMode(Smooth ? D2D1_ANTIALIAS_MODE_PER_PRIMITIVE : D2D1_ANTIALIAS_MODE_ALIASED);
  FSmoothing = Smooth;
}

// ---------------------------------------------------------------- snapping

float THtCanvasDX::SnapToDevicePixel(float x) const {
  THtMatrixFlag k = FCurrentMatrix.Flags;
  float s = FCurrentMatrix.Data[THtMatrixData::m11];
  // Without a scale the coordinate is simply rounded. With one it is rounded in device pixels and
  // taken back: 10.3 at scale 1.5 is 15.45, rounds to 15 and returns 10. Rotated or skewed drawing
  // has no pixel grid to meet, so it is left as it is.
  if (k == mfIdentity || k == mfTranslation) return roundHalfAway(x);
  if (isScale(k) && !SameSingle(s, 0)) return roundHalfAway(double(x) * s) / s;
  return x;
}

float THtCanvasDX::SnapCoordinate(float x, bool Odd) const {
  THtMatrixFlag k = FCurrentMatrix.Flags;
  float s = FCurrentMatrix.Data[THtMatrixData::m11];
  if (!isScale(k) || SameSingle(s, 0) || !(s < 9)) return x;
  // An odd stroke is sharp when centred on a pixel, an even one when centred on an edge between
  // pixels. For x = 10.5 at scale 1.5, odd gives 15 / 1.5 + 0.5 / 1.5 = 10.33, device position
  // 15.5; even rounds 15.75 to 16 and gives 10.67.
  if (Odd) return roundHalfAway((double(x) - 0.5) * s) / s + 0.5f / s;
  return roundHalfAway(double(x) * s) / s;
}

float THtCanvasDX::SnapStrokeWidth(float w) const {
  if (SameSingle(w, 0)) return 0;
  float s = FCurrentMatrix.Data[THtMatrixData::m11];
  // Makes the stroke a whole number of device pixels and at least one, so that thin lines don't
  // vanish. Width 1 at scale 1.5 is 1.5 pixels, rounds to 2 and returns 1.33. Rotated or mirrored
  // drawing keeps its width.
  if (s > 0 && FCurrentMatrix.Data[THtMatrixData::m12] == 0) return std::max(1.0f, roundHalfAway(double(w) * s)) / s;
  return w;
}

// ---------------------------------------------------------------- brushes and strokes

void THtCanvasDX::SetSolidColor(uint32_t Color) {
  if (Color == FLastSolidColor || !FDXSolidBrush) return;
  FDXSolidBrush->SetColor(colorF(Color));
  FLastSolidColor = Color;
}

std::shared_ptr<ID2D1StrokeStyle> THtCanvasDX::GetStrokeStyle(THtPen* Pen) {
  if (isPlainPen(Pen)) return FPenStyle;
  D2D1_STROKE_STYLE_PROPERTIES p;
  switch (Pen->GetStyle()) {
    case hpsDash: p.dashStyle = D2D1_DASH_STYLE_DASH; break;
    case hpsDot: p.dashStyle = D2D1_DASH_STYLE_DOT; break;
    case hpsDashDot: p.dashStyle = D2D1_DASH_STYLE_DASH_DOT; break;
    case hpsDashDotDot: p.dashStyle = D2D1_DASH_STYLE_DASH_DOT_DOT; break;
    default: p.dashStyle = D2D1_DASH_STYLE_SOLID; break;
  }
  // Decided from the pen's named style, before a dash list may replace that style below. A solid
  // pen with its own dash list thus gets flat dash ends.
  p.dashCap = p.dashStyle == D2D1_DASH_STYLE_SOLID ? D2D1_CAP_STYLE_FLAT : D2D1_CAP_STYLE_SQUARE;
  if (!Pen->Dashes.empty()) p.dashStyle = D2D1_DASH_STYLE_CUSTOM;
  p.lineJoin = Pen->GetLineJoin() == ljBevel   ? D2D1_LINE_JOIN_BEVEL
               : Pen->GetLineJoin() == ljRound ? D2D1_LINE_JOIN_ROUND
                                               : D2D1_LINE_JOIN_MITER;
  p.miterLimit = 0;
  D2D1_CAP_STYLE cap = Pen->GetLineCap() == lcSquare  ? D2D1_CAP_STYLE_SQUARE
                       : Pen->GetLineCap() == lcRound ? D2D1_CAP_STYLE_ROUND
                                                      : D2D1_CAP_STYLE_FLAT;
  p.startCap = p.endCap = cap;
  p.dashOffset = Pen->GetDashOffset();
  std::shared_ptr<ID2D1StrokeStyle> style;
  // Direct2D takes a dash array only together with the custom style, so for the others the pointer
  // is null and the count 0.
  bool custom = p.dashStyle == D2D1_DASH_STYLE_CUSTOM;
  OleCheck(D2DHelper().D2DFactory->CreateStrokeStyle(p, custom ? Pen->Dashes.data() : nullptr,
                                                     custom ? UINT32(Pen->Dashes.size()) : 0, &style));
  return style;
}

// Builds a gradient brush anew at each call, but returns the shared brush for a solid colour. The
// next SetSolidColor recolours that one, so the result must be used at once. The call may also
// change the brush passed in: it fills empty gradient lists and normalises the angle.
std::shared_ptr<ID2D1Brush> THtCanvasDX::GetD2DBrush(THtBrush* Brush) {
  auto stops = [&]() {
    // Direct2D needs at least one stop, so an empty gradient becomes a single fully transparent
    // one.
    if (Brush->GradientColors.empty()) {
      Brush->GradientColors.assign(1, 0);
      Brush->GradientPositions.assign(1, 0);
    }
    std::vector<D2D1_GRADIENT_STOP> s;
    size_t n = Brush->GradientColors.size();
    for (size_t i = 0; i < n; ++i) {
      // Colours without a position of their own are spread evenly by index: three colours and no
      // positions give 0, 0.5 and 1.
      float pos = i < Brush->GradientPositions.size() ? Brush->GradientPositions[i]
                                                      : (n > 1 ? float(i) / float(n - 1) : 0.0f);
      s.push_back({pos, colorF(Brush->GradientColors[i])});
    }
    std::shared_ptr<ID2D1GradientStopCollection> c;
    OleCheck(FContext->CreateGradientStopCollection(s.data(), UINT32(s.size()), D2D1_GAMMA_2_2,
                                                    D2D1_EXTEND_MODE_MIRROR, &c));
    return c;
  };
  auto matrixOf = [](const THtMatrixData& m) {
    return D2D1_MATRIX_3X2_F{m.Data[0], m.Data[1], m.Data[2], m.Data[3], m.Data[4], m.Data[5]};
  };
  switch (Brush->Kind) {
    case hbGradient: {
      const TRectF& g = Brush->GradientRect;
      float L = g.Left, T = g.Top, R = g.Right, B = g.Bottom, W = R - L, H = B - T;
      // A gradient box of no height gets a large fixed ratio, which avoids the division by zero.
      double ratio = SameSingle(H, 0) ? 100 : double(W) / H;
      float a = Brush->Angle;
      // An infinite angle would keep the loops below running for ever, so anything not finite
      // counts as 0. Otherwise -90 becomes 270 and 450 becomes 90, while 360 stays.
      if (std::isfinite(a)) {
        while (a < 0) a += 360;
        while (a > 360) a -= 360;
      } else {
        a = 0;
      }
      Brush->Angle = a;
      const double rad = 3.14159265358979323846 / 180;
      auto sn = [&](double d) { return std::sin(d * rad); };
      auto cs = [&](double d) { return std::cos(d * rad); };
      auto tn = [&](double d) { return std::tan(d * rad); };
      D2D1_POINT_2F S, E;
      // Angle 0 runs upwards and 90 from left to right. The ratio decides whether the end point
      // lies on the right or the top edge: at 45 degrees in a 200 by 100 box, 2 exceeds tan 45 =
      // 1, so the line goes from 0,100 to 70.7,0.
      if (a <= 90) {
        S = {L, B};
        E = (a > 89 || ratio <= tn(a)) ? D2D1_POINT_2F{R, float(B - W * cs(a))} : D2D1_POINT_2F{float(L + H * sn(a)), T};
      } else if (a <= 180) {
        // Angle 180 runs downwards from the top left corner. At 135 degrees in the same box b is
        // 45, and the line ends on the bottom edge at 70.7,100.
        double b = 180 - a;
        S = {L, T};
        E = (a > 179 || ratio >= tn(b)) ? D2D1_POINT_2F{float(L + H * sn(b)), B}
                                        : D2D1_POINT_2F{R, float(T + W * cs(b))};
      } else if (a <= 270) {
        double b = a - 180;
        S = {R, T};
        E = (a > 269 || ratio <= tn(b)) ? D2D1_POINT_2F{L, float(T + W * cs(b))}
                                        : D2D1_POINT_2F{float(R - H * sn(b)), B};
      } else {
        double b = a - 270;
        S = {R, B};
        E = (a > 359 || ratio <= tn(b)) ? D2D1_POINT_2F{float(R - H * cs(b)), T}
                                        : D2D1_POINT_2F{L, float(B - W * sn(b))};
      }
      D2D1_BRUSH_PROPERTIES bp{1, matrixOf(Brush->Matrix)};
      std::shared_ptr<ID2D1LinearGradientBrush> lb;
      OleCheck(FContext->CreateLinearGradientBrush({S, E}, &bp, stops(), &lb));
      return lb;
    }
    case hbRadial: {
      D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES rp;
      rp.center = {Brush->CX, Brush->CY};
      // Direct2D wants the origin relative to the centre: an origin at 30 with the centre at 50
      // gives -20.
      rp.gradientOriginOffset = {Brush->FX - Brush->CX, Brush->FY - Brush->CY};
      rp.radiusX = rp.radiusY = Brush->Radius;
      D2D1_BRUSH_PROPERTIES bp{1, Brush->Matrix.Flags != mfIdentity ? matrixOf(Brush->Matrix) : D2D1IdentityMatrix()};
      std::shared_ptr<ID2D1RadialGradientBrush> rb;
      OleCheck(FContext->CreateRadialGradientBrush(rp, &bp, stops(), &rb));
      return rb;
    }
    case hbImage:
      // Image bitmaps come with the image drawing of the back end; until
      // then an image brush paints nothing visible.
      SetSolidColor(0);
      return FDXSolidBrush;
    case hbSolid:
    default:
      SetSolidColor(Brush->Color());
      return FDXSolidBrush;
  }
}

// ---------------------------------------------------------------- shapes

void THtCanvasDX::DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2) {
  if (!drawing() || !Pen || Pen->GetStyle() == hpsClear) return;
  float s = FCurrentMatrix.Data[THtMatrixData::m11];
  // The width in device pixels decides between odd and even snapping. A pen of 1 at scale 1.5 is
  // 1.5 pixels, rounds to 2 and counts as even.
  float w = SameSingle(FCurrentMatrix.Data[THtMatrixData::m12], 0) ? Pen->GetWidth() * s : Pen->GetWidth();
  bool odd = int64_t(roundHalfAway(w)) % 2 != 0;
  // Only vertical and horizontal lines are snapped, as they would blur across two pixels. Snapping
  // the ends of a slanted line would change its direction.
  if (x1 == x2) {
    y1 = SnapCoordinate(y1, odd);
    y2 = SnapCoordinate(y2, odd);
    x1 = x2 = SnapCoordinate(x1, odd);
  } else if (y1 == y2) {
    x1 = SnapCoordinate(x1, odd);
    x2 = SnapCoordinate(x2, odd);
    y1 = y2 = SnapCoordinate(y1, odd);
  }
  SetSolidColor(Pen->GetColor());
  auto style = GetStrokeStyle(Pen);
  FContext->DrawLine({x1, y1}, {x2, y2}, FDXSolidBrush.get(), SnapStrokeWidth(Pen->GetWidth()), style.get());
}

void THtCanvasDX::DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) {
  if (!drawing() || !Pen || Pen->GetStyle() == hpsClear) return;
  SetSolidColor(Pen->GetColor());
  float pw = Pen->GetWidth(), half = pw / 2, s = FCurrentMatrix.Data[THtMatrixData::m11];
  bool odd = int64_t(roundHalfAway(FCurrentMatrix.HasRotation() ? pw : pw * s)) % 2 != 0;
  // The edges lie on whole pixels after snapping, so smoothing is off while they are drawn. It is
  // on afterwards, whatever it was before. The outline is moved in by half the pen: X = 10, w =
  // 100 and a pen of 2 put its centre at 11 and 109, so the stroke stays within the box.
  SetSmoothingMode(false);
  D2D1_RECT_F r{SnapCoordinate(X + half, odd), SnapCoordinate(Y + half, odd), SnapCoordinate(X + w - half, odd),
                SnapCoordinate(Y + h - half, odd)};
  auto style = GetStrokeStyle(Pen);
  FContext->DrawRectangle(r, FDXSolidBrush.get(), SnapStrokeWidth(pw), style.get());
  SetSmoothingMode(true);
}

void THtCanvasDX::FillRectangle(THtBrush* Brush, float X, float Y, float w, float h) {
  if (!drawing() || !Brush) return;
  // An alpha byte of 0 paints nothing, so no brush is set up.
  if (Brush->Kind == hbSolid && Brush->Color() < 0x01000000) return;
  auto b = GetD2DBrush(Brush);
  FContext->FillRectangle({X, Y, X + w, Y + h}, b.get());
}

void THtCanvasDX::RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float RadiusY) {
  if (!drawing() || !Pen || Pen->GetStyle() == hpsClear) return;
  SetSolidColor(Pen->GetColor());
  float sw = SnapStrokeWidth(Pen->GetWidth()), half = sw / 2;
  // The outer edges are snapped first and then moved in by half the snapped width, which keeps the
  // stroke inside the snapped rectangle.
  D2D1_RECT_F r{SnapToDevicePixel(R.Left) + half, SnapToDevicePixel(R.Top) + half,
                SnapToDevicePixel(R.Right) - half, SnapToDevicePixel(R.Bottom) - half};
  auto style = GetStrokeStyle(Pen);
  FContext->DrawRoundedRectangle({r, RadiusX, RadiusY}, FDXSolidBrush.get(), sw, style.get());
}

void THtCanvasDX::FillRoundRect(THtBrush* Brush, const TRectF& R, float RadiusX, float RadiusY) {
  if (!drawing() || !Brush) return;
  auto b = GetD2DBrush(Brush);
  FContext->FillRoundedRectangle({rectF(R), RadiusX, RadiusY}, b.get());
}

void THtCanvasDX::DrawEllipse(THtPen* Pen, float X, float Y, float w, float h) {
  if (!drawing() || !Pen || Pen->GetStyle() == hpsClear) return;
  SetSolidColor(Pen->GetColor());
  FContext->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  auto style = GetStrokeStyle(Pen);
  // The arguments describe the box around the ellipse, while Direct2D wants the centre and the
  // radii. Neither the place nor the width is snapped.
  FContext->DrawEllipse({{X + w / 2, Y + h / 2}, w / 2, h / 2}, FDXSolidBrush.get(), Pen->GetWidth(), style.get());
}

void THtCanvasDX::FillEllipse(THtBrush* Brush, float X, float Y, float w, float h) {
  if (!drawing() || !Brush) return;
  auto b = GetD2DBrush(Brush);
  FContext->FillEllipse({{X + w / 2, Y + h / 2}, w / 2, h / 2}, b.get());
}

void THtCanvasDX::DrawArc(THtPen* Pen, float X, float Y, float w, float h, float StartAngle, float SweepAngle) {
  if (!drawing() || !Pen || Pen->GetStyle() == hpsClear) return;
  // The arc is built as a path that lives only for this call. DrawPath ends it before drawing.
  THtPathDX path(false);
  path.AddArc(SnapCoordinate(X, true), SnapCoordinate(Y, true), SnapToDevicePixel(w), SnapToDevicePixel(h),
              StartAngle, SweepAngle, SnapStrokeWidth(Pen->GetWidth()));
  DrawPath(Pen, &path);
}

void THtCanvasDX::DrawPath(THtPen* Pen, THtPath* Path) {
  if (!drawing() || !Pen || !Path || Pen->GetStyle() == hpsClear) return;
  std::unique_ptr<THtPathDX> temp;
  THtPathDX* p = dxPath(Path, temp);
  SetSolidColor(Pen->GetColor());
  auto style = GetStrokeStyle(Pen);
  FContext->DrawGeometry(p->Geometry.get(), FDXSolidBrush.get(), Pen->GetWidth(), style.get());
}

void THtCanvasDX::FillPath(THtBrush* Brush, THtPath* Path) {
  if (!drawing() || !Brush || !Path) return;
  std::unique_ptr<THtPathDX> temp;
  THtPathDX* p = dxPath(Path, temp);
  // A fully transparent solid colour paints nothing. The path has been ended by then all the same.
  if (Brush->Kind != hbSolid || (Brush->Color() >> 24) != 0) {
    auto b = GetD2DBrush(Brush);
    FContext->FillGeometry(p->Geometry.get(), b.get());
  }
}


// Copies the pixels into a bitmap of the current target. The result is null without a target or
// bitmap and when Direct2D refuses, so callers must check it. With HasAlpha the colours must
// already be multiplied by alpha; otherwise the alpha byte is ignored.
std::shared_ptr<ID2D1Bitmap> THtCanvasDX::BitmapToD2DBitmap(gdi::HBITMAP Bitmap, bool HasAlpha) {
  if (!FContext || !Bitmap) return nullptr;
  core::TCoreSurface& s = Bitmap->Surface;
  // Pending drawing has to reach the pixels before they are read.
  s.Flush();
  int w = s.Width(), h = s.Height();
  // Top row first, whatever order the bitmap keeps its rows in.
  std::vector<uint8_t> rows(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y) std::memcpy(rows.data() + size_t(y) * w * 4, s.ScanLine(y), size_t(w) * 4);
  D2D1_BITMAP_PROPERTIES props;
  props.pixelFormat =
      D2D1PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, HasAlpha ? D2D1_ALPHA_MODE_PREMULTIPLIED : D2D1_ALPHA_MODE_IGNORE);
  std::shared_ptr<ID2D1Bitmap> b;
  if (FAILED(FContext->CreateBitmap({UINT32(w), UINT32(h)}, rows.data(), UINT32(w) * 4, props, &b))) return nullptr;
  return b;
}

// Paints a button part with GDI into a temporary bitmap of W by H pixels, then draws that into
// Dest, which is in canvas coordinates. The two sizes may differ, and the bitmap is then
// stretched.
void THtCanvasDX::drawControl(unsigned Kind, int W, int H, const d2d::RECT& Inner, const D2D1_RECT_F& Dest,
                              bool Checked, bool Active, bool HOver, bool Disabled) {
  // Tested before anything is allocated; a size over the budget draws nothing.
  if (!SurfaceWithinBudget(W, H)) return;
  gdi::HBITMAP bmp = gdi::CreateDIBSection32(W, H, nullptr);
  gdi::HDC dc = gdi::CreateCompatibleDC(nullptr);
  gdi::SelectObject(dc, bmp);
  unsigned state = Kind | (Checked ? gdi::DFCS_CHECKED | gdi::DFCS_HOT : 0) | (Active ? gdi::DFCS_PUSHED : 0) |
                   (HOver ? gdi::DFCS_HOT : 0) | (Disabled ? gdi::DFCS_INACTIVE : 0);
  gdi::RECT r{Inner.left, Inner.top, Inner.right, Inner.bottom};
  gdi::DrawFrameControl(dc, &r, gdi::DFC_BUTTON, state);
  // Everything drawn is opaque; the untouched black background stays clear.
  // A radio is drawn smoothed, its edge's coverage in alpha: made opaque,
  // the edge would turn dark.
  core::TCoreSurface& s = bmp->Surface;
  s.Flush();
  if (Kind != gdi::DFCS_BUTTONRADIO) {
    THtPixelMap map;
    map.Bits = s.ScanLine(0);
    map.Width = W;
    map.Height = H;
    map.Stride = s.Stride();
    SetBitmapAlphaExcept(map, 255, 0);
    // The alpha was written straight into the pixels, so the surface has to be told that they
    // changed.
    s.MarkDirty();
  }
  auto b = BitmapToD2DBitmap(bmp);
  if (b) FContext->DrawBitmap(b.get(), &Dest, 1, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
  // The bitmap is still selected into the context, and GDI can't delete a selected bitmap, so the
  // context goes first.
  gdi::DeleteDC(dc);
  gdi::DeleteObject(bmp);
}

void THtCanvasDX::DrawCheck(const TRectF& R, int DPI, bool Checked, bool Active, bool HOver, bool Disabled) {
  if (!drawing()) return;
  TRect ir = RectFToRect(R);
  ir.Right += 2;
  ir.Bottom += 2;
  // The bitmap is made at the screen's resolution to stay sharp. A box 13 wide grows to 15, and at
  // 144 DPI 15 * 144 / 96 = 22.5 rounds to the even 22. The 64-bit difference keeps extreme
  // coordinates from overflowing.
  int w = RoundHalfEven(float(int64_t(ir.Right) - ir.Left) * DPI / 96.0f);
  int h = RoundHalfEven(float(int64_t(ir.Bottom) - ir.Top) * DPI / 96.0f);
  drawControl(gdi::DFCS_BUTTONCHECK, w, h, {1, 1, w - 1, h - 1},
              {float(ir.Left), float(ir.Top), float(ir.Right - 1), float(ir.Bottom - 1)}, Checked, Active, HOver,
              Disabled);
}

// The DPI is not used: the bitmap has one pixel per canvas unit, and the canvas scale stretches
// it.
void THtCanvasDX::DrawRadio(const TRectF& R, int, bool Checked, bool Active, bool HOver, bool Disabled) {
  if (!drawing()) return;
  TRect ir = RectFToRect(R);
  int w = int(int64_t(ir.Right) - ir.Left), h = int(int64_t(ir.Bottom) - ir.Top);
  drawControl(gdi::DFCS_BUTTONRADIO, w, h, {0, 0, w, h},
              {float(ir.Left), float(ir.Top), float(ir.Right), float(ir.Bottom)}, Checked, Active, HOver, Disabled);
}

// Always throws, because printing goes through the separate class that PrintCanvasClass returns.
bool THtCanvasDX::Print(THtObject*, StringView) {
  throw Exception(String(u"Use HtDefaultCanvasClass.PrintCanvasClass for creating print documents"));
}

// The horizontal factor of the matrix. It is the scale only while nothing is rotated.
float THtCanvasDX::CurrentScale() const { return FCurrentMatrix.Data[THtMatrixData::m11]; }

void THtCanvasDX::Clear(uint32_t AColor) {
  if (!drawing()) return;
  // A colour with an alpha of 0 is taken as opaque: 0x00336699 clears with 0xFF336699, while
  // 0x80336699 keeps its alpha. A fully transparent clear can't be asked for this way.
  D2D1_COLOR_F c = colorF(AColor > 0x00FFFFFF ? AColor : (AColor | 0xFF000000u));
  FContext->Clear(&c);
}

}  // namespace ht
