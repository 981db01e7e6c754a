/*
 * Draws a canvas's shapes, paths, text, images and control pictures with GDI calls on a device
 * context, and hands curved or translucent shapes to GDI+ where FAllowGDIP permits. BeginScene
 * picks the DC, saves its state, clips it to the update rectangles and adopts its transform;
 * EndScene puts the saved state back, and outside that pair FCanvasHandle is null and drawing
 * calls return at once. The current matrix lives both in the canvas and as the DC's world
 * transform, and MatrixTransform, SaveState and RestoreState keep the two in step. Coordinates
 * become integers on the way to GDI, and the rounding helpers throw for one that does not fit,
 * which refusing turns into a call that stops drawing.
 */
#include "backends/canvas_gdi.h"

#include <algorithm>
#include <cmath>

#include "backends/gdi_images.h"
#include "backends/gp_images.h"
#include "canvas/blur.h"
#include "canvas/colors.h"
#include "platform/gdi/gdi_controls.h"
#include "platform/rtl/numeric.h"
#include "platform/rtl/rtl_errors.h"

namespace ht {

const THtCanvasGDIClass THtCanvasGDI::ClassType{"THtCanvasGDI", &THtCanvas::ClassType,
                                                CreateInstance<THtCanvasGDI, THtCanvas>};

namespace {

// For GDI calls whose failure must not be passed over: it raises at once, before another call can
// replace the last error.
void check(bool Ok) {
  if (!Ok) RaiseLastGdiError();
}

// A coordinate no device can hold (not finite, beyond the 32-bit range)
// ends the drawing call that met it: that call draws nothing, and the
// scene goes on (see refusing).
struct ERefusedCoordinate {};

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The range test is written as a
// negation so that NaN, which fails every comparison, is refused as well.
int roundEven(double v) {
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) throw ERefusedCoordinate{};
  return int(std::nearbyint(v));
}
// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. SnapCoord and SnapCenter end with
// this one.
int roundAway(double v) {
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) throw ERefusedCoordinate{};
  return int(std::round(v));
}

// Runs one drawing call; a refused coordinate leaves it undrawn, and so
// does a current matrix that collapses the plane (scale(0)) or is not
// finite. Save and restore pairs inside a call are balanced by the state
// stack depth.
template <class F>
void refusing(THtCanvas& C, F Draw) {
  // The determinant is taken in double, where products of two floats cannot overflow. NaN passes
  // the test against 0, so isfinite has to follow, and the two translation entries are tested
  // apart because they do not enter the determinant.
  const float* m = C.CurrentMatrix()->Data;
  const double det = double(m[0]) * m[3] - double(m[1]) * m[2];
  if (!(det != 0 && std::isfinite(det) && std::isfinite(m[4]) && std::isfinite(m[5]))) return;
  // States that Draw pushed and had no chance to pop are popped down to this depth. Other
  // exceptions, such as a GDI error, pass through to the caller. A nested drawing call catches its
  // own refusal, so the outer one carries on after it.
  const int depth = C.StateDepth();
  try {
    Draw();
  } catch (const ERefusedCoordinate&) {
    while (C.StateDepth() > depth) C.RestoreState();
  }
}

// The canvas keeps red in bits 16 to 23, while a COLORREF keeps it in the lowest byte.
gdi::COLORREF colorRef(uint32_t Argb) { return SwapRedBlue(Argb); }
uint8_t alphaOf(uint32_t Argb) { return uint8_t(Argb >> 24); }

// A 1 x 1 bitmap of one pixel, premultiplied, on a DC of its own.
class onePixel {
 public:
  onePixel(uint32_t Argb) {
    dc_ = gdi::CreateCompatibleDC(nullptr);
    bmp_ = gdi::CreateDIBSection32(1, 1, nullptr);
    gdi::SelectObject(dc_, bmp_);
    const uint32_t a = Argb >> 24;
    // Multiplies by alpha and rounds to the nearest step: a channel of 200 at alpha 128 gives
    // (25600 + 127) / 255 = 100. AlphaBlend expects premultiplied channels when AC_SRC_ALPHA is
    // set; callers that use a constant alpha instead pass an opaque colour, which this leaves
    // unchanged.
    auto pm = [&](uint32_t c) { return (c * a + 127) / 255; };
    bmp_->Surface.SetPixel(0, 0, (a << 24) | (pm((Argb >> 16) & 0xFF) << 16) | (pm((Argb >> 8) & 0xFF) << 8) |
                                     pm(Argb & 0xFF));
    bmp_->Surface.MarkDirty();
  }
  // The DC goes first, because GDI does not delete a bitmap that is still selected into one.
  ~onePixel() {
    gdi::DeleteDC(dc_);
    gdi::DeleteObject(bmp_);
  }
  gdi::HDC Dc() const { return dc_; }

 private:
  gdi::HDC dc_;
  gdi::HBITMAP bmp_;
};

// The six entries stand in the same order in both types, with the translation last; BeginScene
// relies on the same order when it reads the DC's transform back.
gdi::XFORM toXform(const THtMatrixData& M) {
  return gdi::XFORM{M.Data[0], M.Data[1], M.Data[2], M.Data[3], M.Data[4], M.Data[5]};
}

// The current matrix's rectangle in device pixels, rounded.
TRect deviceRect(const THtMatrixData& M, const TRectF& R) {
  // All four corners are transformed, since under a rotation any of them may be the outermost.
  // With the matrix {0, 1, -1, 0, 100, 0} the rectangle 0, 0, 10, 20 becomes 80, 0, 100, 10. If
  // the corners come out as NaN, the comparisons leave 1e300 in place and roundEven refuses it.
  const float* d = M.Data;
  double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
  for (TPointF p : {TPointF(R.Left, R.Top), TPointF(R.Right, R.Top), TPointF(R.Right, R.Bottom),
                    TPointF(R.Left, R.Bottom)}) {
    const double x = p.X * d[0] + p.Y * d[2] + d[4], y = p.X * d[1] + p.Y * d[3] + d[5];
    l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
  }
  return TRect(roundEven(l), roundEven(t), roundEven(r), roundEven(b));
}

// Identity world transform while device pixels are copied.
struct deviceSpace {
  gdi::HDC Dc;
  gdi::XFORM Saved;
  explicit deviceSpace(gdi::HDC D) : Dc(D) {
    gdi::GetWorldTransform(Dc, &Saved);
    gdi::ModifyWorldTransform(Dc, nullptr, gdi::MWT_IDENTITY);
  }
  ~deviceSpace() { gdi::SetWorldTransform(Dc, &Saved); }
};

}  // namespace

// ---------------------------------------------------------------- class

THtStringList* THtCanvasGDIClass::InstalledFonts() const {
  // One list serves the whole process; it is created by the first call and keeps its ownership
  // here, so callers must not delete the pointer.
  static std::unique_ptr<THtStringList> list = std::make_unique<THtStringList>(31);
  return list.get();
}

const THtImageClass* THtCanvasGDIClass::ImageClass() const { return &THtImageGDI::ClassType; }
const THtCanvasClass* THtCanvasGDIClass::PrintCanvasClass() const { return &THtMetaCanvasGDI::ClassType; }

THtFontCollection* THtCanvasGDIClass::SharedFontCollection() const {
  // The collection is built once, with the class object of whichever call comes first, and stays
  // owned here. CreateFontCollection in contrast gives each caller a new one to own.
  static std::unique_ptr<THtFontCollectionGDI> shared = std::make_unique<THtFontCollectionGDI>(this, true);
  return shared.get();
}

std::unique_ptr<THtFontCollection> THtCanvasGDIClass::CreateFontCollection() const {
  return std::make_unique<THtFontCollectionGDI>(this, false);
}

THtCanvasFlags THtCanvasGDIClass::GetFlags() const {
  return {hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing, hcfSupportsSimpleLayouts, hcfFullRepaint,
          hcfIntCoordinates};
}

void THtCanvasGDIClass::GetFonts(std::vector<String>& List) const {
  gdi::HDC dc = gdi::GetDC(0);
  // Names are appended to whatever List already holds. Raster fonts are left out, and so are names
  // starting with '@', which Windows uses for the vertical-writing variants of a font. Returning 1
  // keeps the enumeration going.
  gdi::EnumFontsW(
      dc, nullptr,
      [&](const gdi::LOGFONTW* lf, const gdi::TEXTMETRICW*, gdi::DWORD type, gdi::LPARAM) {
        String name(lf->lfFaceName);
        if (!name.empty() && name[0] != u'@' && !(type & gdi::RASTER_FONTTYPE)) List.push_back(name);
        return 1;
      },
      0);
  gdi::ReleaseDC(0, dc);
}

float THtCanvasGDIClass::MeasureString(StringView s, THtFont* Font, const THtTextStyle& TextStyle, float,
                                       int AFirstChar, int ALength) const {
  // A font of another back end measures as 0 here; drawText, by contrast, converts such a font
  // through gdiFont.
  auto* font = dynamic_cast<THtFontGDI*>(Font);
  if (!font || s.empty() || ALength == 0 || !ClampTextRun(s, AFirstChar, ALength)) return 0;
  // Kept per thread, so that its buffers can be reused from one measurement to the next.
  thread_local THtCharPlacement cp;
  // AFirstChar counts from 1, hence the - 1 on the pointer. ClampTextRun has to run before this,
  // as it fits the start and length to the string.
  if (GlyphPlacement(font->FFontDC, s.data() + (AFirstChar - 1), ALength, cp, TextStyle.RTL) == 0) return 0;
  // The sum of the advances: the placement's extent keeps only 16 bits.
  int64_t sum = 0;
  for (gdi::UINT i = 0; i < cp.GR.nGlyphs; ++i) sum += cp.CharWidths[i];
  // Advances count thousandths of the font's height: widths of 500 and 600 at height 16 give 1100
  // * 16 / 1000 = 17.6.
  return float(double(sum) * font->Height() / 1000);
}

void THtCanvasGDIClass::DecodeFontFamily(String& Family) const {
  if (FontNameLowerCase(Family) == u"font awesome 5 free") {
    Family = u"Font Awesome 5 Free Solid";
    return;
  }
  THtCanvasClass::DecodeFontFamily(Family);
}

bool THtCanvasGDIClass::PointInPath(float X, float Y, THtPath* Path) const {
  auto* p = dynamic_cast<THtPathGDI*>(Path);
  // Refused is tested before Region() is called, so a path with a point that does not fit contains
  // nothing. A path of another back end is never hit.
  return p && !p->Refused && gdi::PtInRegion(p->Region(), RoundHalfEven(X), RoundHalfEven(Y));
}

// ---------------------------------------------------------------- scenes and state

THtCanvasGDI::~THtCanvasGDI() {
  // A scene left open is ended here so that the DC gets its saved state back. EndScene can throw,
  // and an exception must not leave a destructor.
  if (FCanvasHandle) {
    try {
      EndScene();
    } catch (...) {
    }
  }
  // Comes after EndScene, which takes this pen out of the DC; GDI does not delete a pen that is
  // still selected.
  if (FTempPen) gdi::DeleteObject(FTempPen);
}

void THtCanvasGDI::BeginScene(const THtCanvasScene& AScene) {
  auto* bitmap = dynamic_cast<THtBitmapGP*>(AScene.Bitmap);
  // The scene's bitmap wins over its canvas when both are given. The check for a missing DC stands
  // before the base class call, so a failure here leaves no scene begun.
  gdi::HDC dc = bitmap && bitmap->Handle ? bitmap->Handle : CanvasDC(AScene.Canvas);
  if (!dc) throw Exception(String(u"No canvas handle provided"));
  THtCanvas::BeginScene(AScene);
  // The cache is keyed by image address, and an address may belong to a different image by the
  // next scene, so nothing is carried over.
  FForeignImages.clear();
  // The bitmap still holds the previous picture, which is moved instead of drawn again: a ScrollY
  // of 30 gives dy = -30 and shifts the pixels up by 30. This happens before the clip below is
  // set, so the copy is not limited to the update rectangles.
  const int dx = -RoundHalfEven(Scene.ScrollX), dy = -RoundHalfEven(Scene.ScrollY);
  if ((dx || dy) && bitmap && bitmap->Handle) {
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    gdi::BitBlt(bitmap->Handle, dx, dy, w, h, bitmap->Handle, 0, 0, gdi::SRCCOPY);
    Scene.AddScrollUpdateRects(dx, dy, w, h, 0, nullptr, nullptr);
  }
  // GDI accepts world transforms only in the advanced graphics mode, and every matrix change below
  // depends on them.
  if (dc->GraphicsMode != gdi::GM_ADVANCED && !gdi::SetGraphicsMode(dc, gdi::GM_ADVANCED)) RaiseLastGdiError();
  FSavedState = gdi::SaveDC(dc);
  if (!FSavedState) RaiseLastGdiError();
  // Set only once SaveDC has succeeded, because EndScene takes a non-null handle to mean that
  // there is a level to restore.
  FCanvasHandle = dc;
  // The update rectangles, in device pixels, are joined into one region, which narrows the clip
  // the DC already had. With an empty list the clip stays as it is. The DC keeps its own copy of
  // the region, so it can be deleted before the result is tested and does not leak on an error.
  if (!Scene.UpdateRects.empty()) {
    gdi::HRGN rgn = nullptr;
    for (const TRect& r : Scene.UpdateRects) {
      gdi::HRGN one = gdi::CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
      if (!rgn) {
        rgn = one;
        continue;
      }
      gdi::CombineRgn(rgn, rgn, one, gdi::RGN_OR);
      gdi::DeleteObject(one);
    }
    const int res = gdi::ExtSelectClipRgn(dc, rgn, gdi::RGN_AND);
    gdi::DeleteObject(rgn);
    if (res == gdi::RGN_ERROR) RaiseLastGdiError();
  }
  // DrawArc passes its end points to Arc in clockwise order and needs this direction.
  gdi::SetArcDirection(dc, gdi::AD_CLOCKWISE);
  FSmoothing = true;
  gdi::XFORM x;
  gdi::GetWorldTransform(dc, &x);
  // Whatever transform the caller had on the DC becomes the base of the scene's matrix instead of
  // being overwritten.
  InitialMatrix.Init(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
  FCurrentMatrix = InitialMatrix;
  // The translation is applied ahead of the scaling, so the offset has to be scaled by hand. On an
  // identity base with Scale 2, ViewPort.Left 100 and OffsetX 10, the shift is 120 and a document
  // x of 5 lands on 5 * 2 + 120 = 130.
  TranslateTransform(float(Scene.ViewPort.Left) + Scene.OffsetX * Scene.Scale,
                     float(Scene.ViewPort.Top) + Scene.OffsetY * Scene.Scale);
  ScaleTransform(Scene.Scale, Scene.Scale);
  gdi::SetTextAlign(dc, 0);
  // The stock DC pen and brush take their colour from the DC, so a plain line or fill needs no
  // object of its own. The previous ones are kept for EndScene.
  FSavePen = gdi::SelectObject(dc, gdi::GetStockObject(gdi::DC_PEN));
  FSaveBrush = gdi::SelectObject(dc, gdi::GetStockObject(gdi::DC_BRUSH));
}

void THtCanvasGDI::EndScene() {
  if (!FCanvasHandle) return;
  gdi::HDC dc = FCanvasHandle;
  // Cleared before anything can fail, so that a second call, or the destructor after an exception,
  // does nothing.
  FCanvasHandle = nullptr;
  // The GDI+ object must let go of the DC before the DC's state is restored.
  G.reset();
  FForeignImages.clear();
  // Going back to the level saved by BeginScene also drops any levels saved after it. The result
  // is kept and raised only at the end, so that the base class closes its scene even if this
  // fails.
  const bool ok = gdi::RestoreDC(dc, FSavedState);
  if (FSavePen) gdi::SelectObject(dc, FSavePen);
  if (FSaveBrush) gdi::SelectObject(dc, FSaveBrush);
  FSavePen = FSaveBrush = nullptr;
  THtCanvas::EndScene();
  if (!ok) RaiseLastGdiError();
}

// Pushes one entry for each state the base class saves, so both stacks have the same depth.
// Without a DC the entry is 0, meaning that there is no GDI level to go back to.
void THtCanvasGDI::SaveState() {
  THtCanvas::SaveState();
  StateStack.push_back(FCanvasHandle ? gdi::SaveDC(FCanvasHandle) : 0);
}

void THtCanvasGDI::RestoreState() {
  if (StateStack.empty()) throw Exception(String(u"Restore from empty GDI state stack"));
  const int level = StateStack.back();
  // Restoring by level number also discards levels saved later and not yet undone. Neither stack
  // is popped if this raises, so their depths still agree.
  if (level && FCanvasHandle && !gdi::RestoreDC(FCanvasHandle, level)) RaiseLastGdiError();
  StateStack.pop_back();
  THtCanvas::RestoreState();
}

void THtCanvasGDI::MatrixTransform(const THtMatrixData& M, bool Add) {
  // Adding the identity changes nothing, but setting it does, so only the first is skipped.
  if (Add && M.Flags == mfIdentity) return;
  // A matrix GDI refuses (not finite, or collapsing the plane) leaves the
  // DC as it was; the canvas's own matrix takes it, and the drawing calls
  // under it draw nothing (see refusing).
  if (FCanvasHandle) {
    const gdi::XFORM x = toXform(M);
    // MWT_LEFTMULTIPLY makes coordinates pass through M first and then through the transform
    // already there.
    if (Add)
      gdi::ModifyWorldTransform(FCanvasHandle, &x, gdi::MWT_LEFTMULTIPLY);
    else
      gdi::SetWorldTransform(FCanvasHandle, &x);
  }
  THtCanvas::MatrixTransform(M, Add);
}

// Needed before any narrowing of the clip: if the current state was saved with entry 0,
// RestoreState would have no GDI level from which to bring the old clip back. The level is then
// taken now, while the clip is still the old one.
void THtCanvasGDI::ensureClipLevel() {
  if (!StateStack.empty() && StateStack.back() == 0 && FCanvasHandle) StateStack.back() = gdi::SaveDC(FCanvasHandle);
}

void THtCanvasGDI::IntersectClip(const TRectF& R) {
  refusing(*this, [&] {
    if (!FCanvasHandle) return;
    ensureClipLevel();
    // The rectangle is given in logical units, so GDI passes it through the world transform. The
    // clip can only shrink here.
    if (gdi::IntersectClipRect(FCanvasHandle, roundEven(R.Left), roundEven(R.Top), roundEven(R.Right),
                               roundEven(R.Bottom)) == gdi::RGN_ERROR)
      RaiseLastGdiError();
  });
}

void THtCanvasGDI::IntersectClip(THtPath* ClipPath) {
  refusing(*this, [&] {
    if (!FCanvasHandle || !ClipPath) return;
    THtPathGDI* path = gdiPath(ClipPath);
    // A path still being built has no points yet: it is ended first.
    path->EndPath();
    const THtCustomPath* records = path->CustomPath();
    // A plain rectangle needs no GDI path and goes to the overload above, in the path's own
    // coordinates since GetBounds gets no matrix.
    if (records && records->IsRect() && !records->HasCurves()) {
      TRectF b;
      path->GetBounds(b, nullptr);
      IntersectClip(b);
      return;
    }
    ensureClipLevel();
    // With fewer than two points the clip stays as it was; it is not emptied.
    if (path->PointCount < 2) return;
    gdi::SelectObject(FCanvasHandle, gdi::GetStockObject(gdi::NULL_PEN));
    // PlayInto records the outline as the DC's current path, and SelectClipPath then intersects
    // the clip with it and uses it up, so nothing may come between the two.
    path->PlayInto(FCanvasHandle, true);
    check(gdi::SelectClipPath(FCanvasHandle, gdi::RGN_AND));
  });
}

void THtCanvasGDI::SetClip(const TRectF& R) {
  refusing(*this, [&] {
    if (!FCanvasHandle) return;
    // Replaces the clip instead of narrowing it. GDI copies the region, so the handle is deleted
    // right away.
    gdi::HRGN rgn = gdi::CreateRectRgn(roundEven(R.Left), roundEven(R.Top), roundEven(R.Right), roundEven(R.Bottom));
    gdi::SelectClipRgn(FCanvasHandle, rgn);
    gdi::DeleteObject(rgn);
  });
}

// ---------------------------------------------------------------- helpers

int THtCanvasGDI::SnapCoord(float V) {
  const float* m = CurrentMatrix()->Data;
  double v = V;
  // Moves the value to a whole device pixel and back to logical units, after taking off half a
  // unit. At scale 1 both 10 and 10.9 give 10, as round(9.5) and round(10.4) show; at scale 2 10.9
  // becomes 21 device pixels, then 10.5, and ends as 11. Under a rotation, a skew or a mirrored
  // axis the value is just rounded.
  if (m[0] > 0 && m[1] == 0) v = std::round((v - 0.5) * m[0]) / m[0];
  return roundAway(v);
}

int THtCanvasGDI::SnapCenter(float V) {
  const float* m = CurrentMatrix()->Data;
  double v = V;
  // The same snapping with half a device pixel added: at scale 1 the value 10 gives 10.5 and ends
  // as 11, one more than SnapCoord. DrawLine uses it for the far end of a line.
  if (m[0] > 0 && m[1] == 0) v = std::round((v - 0.5) * m[0]) / m[0] + 0.5 / m[0];
  return roundAway(v);
}

void THtCanvasGDI::selectBrush(uint32_t Color) {
  // Without the null pen, shapes such as Ellipse would also be outlined with the pen selected
  // last.
  gdi::SelectObject(FCanvasHandle, gdi::GetStockObject(gdi::NULL_PEN));
  gdi::SetBkMode(FCanvasHandle, gdi::OPAQUE);
  gdi::SelectObject(FCanvasHandle, gdi::GetStockObject(gdi::DC_BRUSH));
  gdi::SetDCBrushColor(FCanvasHandle, colorRef(Color));
}

void THtCanvasGDI::selectPen(THtPen* Pen) {
  // Ellipse and RoundRect fill as well as outline, so the null brush keeps the inside untouched.
  gdi::SelectObject(FCanvasHandle, gdi::GetStockObject(gdi::NULL_BRUSH));
  if (auto* p = dynamic_cast<THtPenGDI*>(Pen); p && p->FPen) {
    gdi::SelectObject(FCanvasHandle, p->FPen);
    return;
  }
  // A thin solid line with mitred joins and flat ends is what the stock DC pen draws, so no pen
  // object is needed for it. A pen of this back end that has no handle ends up with the DC pen
  // too.
  const bool plain = Pen->GetStyle() == hpsSolid && Pen->GetLineJoin() == ljMiter && Pen->GetLineCap() == lcFlat &&
                     Pen->GetWidth() <= 1;
  if (!dynamic_cast<THtPenGDI*>(Pen) && !plain) {
    // A pen of another back end: a geometric pen of its settings.
    gdi::LOGBRUSH b;
    b.lbColor = colorRef(Pen->GetColor());
    gdi::HPEN made = gdi::ExtCreatePen(GdiPenStyle(*Pen), gdi::DWORD(std::max(0, RoundHalfEven(Pen->GetWidth()))),
                                       &b, 0, nullptr);
    // The new pen is selected before the old one is deleted, because the old one may still be in
    // the DC. The canvas owns the last pen made this way. If creation fails, the code below falls
    // back to the DC pen.
    if (made) {
      gdi::SelectObject(FCanvasHandle, made);
      if (FTempPen) gdi::DeleteObject(FTempPen);
      FTempPen = made;
      return;
    }
  }
  gdi::SelectObject(FCanvasHandle, gdi::GetStockObject(gdi::DC_PEN));
  gdi::SetDCPenColor(FCanvasHandle, colorRef(Pen->GetColor()));
}

void THtCanvasGDI::ensureGraphics() {
  if (G) return;
  G = std::make_unique<gdiplus::Graphics>(FCanvasHandle);
  // The smoothing choice is read when the object is made, and withGraphics discards that object
  // after each drawing.
  G->SetSmoothingMode(FSmoothing ? gdiplus::SmoothingModeAntiAlias : gdiplus::SmoothingModeNone);
}

template <class F>
void THtCanvasGDI::withGraphics(F Draw) {
  ensureGraphics();
  // The drawing is in document coordinates: the graphics takes the matrix,
  // the DC none.
  const gdiplus::Matrix m = ToGPMatrix(*CurrentMatrix());
  G->SetTransform(&m);
  // The state is saved so that the DC's transform can be cleared; left in place, it would apply on
  // top of the matrix G already has. The DC is changed directly, not through MatrixTransform, so
  // CurrentMatrix still holds the document's matrix.
  SaveState();
  gdi::ModifyWorldTransform(FCanvasHandle, nullptr, gdi::MWT_IDENTITY);
  try {
    Draw(*G);
  } catch (...) {
    // G goes before RestoreState on both ways out, so that GDI+ has finished with the DC before
    // GDI changes its transform again.
    G.reset();
    RestoreState();
    throw;
  }
  G.reset();
  RestoreState();
}

// A value of 0 means that the device, often a printer, cannot blend at all; callers then paint
// opaque.
bool THtCanvasGDI::canBlend() { return gdi::GetDeviceCaps(FCanvasHandle, gdi::SHADEBLENDCAPS) > 0; }

// Path must not be null, and the caller must run inside refusing, which catches the exception
// thrown here. The canvas keeps just one converted path: the returned pointer is good until the
// next path of another back end is converted.
THtPathGDI* THtCanvasGDI::gdiPath(THtPath* Path) {
  THtPathGDI* p = dynamic_cast<THtPathGDI*>(Path);
  if (!p) {
    // Another back end's path: rebuilt from its records.
    FForeignPath = std::make_unique<THtPathGDI>(Path->ForClip());
    FForeignPath->Parse(PathAsString(Path));
    FForeignPath->SetFillModeWinding(Path->GetFillModeWinding());
    p = FForeignPath.get();
  }
  // A path holding a point no device coordinate can hold draws nothing.
  if (p->Refused) throw ERefusedCoordinate{};
  return p;
}

THtFontGDI* THtCanvasGDI::gdiFont(THtFont* Font) {
  if (auto* f = dynamic_cast<THtFontGDI*>(Font)) return f;
  if (!Font) return nullptr;
  // Fonts of another back end are looked up by family, height and style in a collection made on
  // first use. The collection owns them and lives on between scenes.
  if (!FForeignFonts) FForeignFonts = ClassType.CreateFontCollection();
  return dynamic_cast<THtFontGDI*>(FForeignFonts->GetFont(Font->Family(), Font->Height(), Font->Style()));
}

THtImageGDI* THtCanvasGDI::gdiImage(THtImage* Image) {
  if (auto* i = dynamic_cast<THtImageGDI*>(Image)) return i;
  if (!Image) return nullptr;
  // The entry is kept even if there is no source stream to read, so the attempt is not repeated
  // within the scene; callers must therefore test Bitmap as well as the pointer. The cache owns
  // the image until the scene ends or the next one begins.
  auto& kept = FForeignImages[Image];
  if (!kept) {
    // Another back end's image: decoded again from its source bytes.
    kept = std::make_unique<THtImageGDI>();
    if (TStream* src = Image->GetSourceStream()) kept->LoadFromBytes(StreamBytes(*src), false);
  }
  return kept.get();
}

// ---------------------------------------------------------------- lines and shapes

void THtCanvasGDI::DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2) {
  refusing(*this, [&] {
    if (!FCanvasHandle || !Pen) return;
    selectPen(Pen);
    int ax, ay, bx, by;
    // LineTo leaves out its end pixel, so upright and level lines end on SnapCenter: at scale 1 a
    // thin line from 5 to 10 is sent as 5 to 11 and covers pixels 5 to 10. Slanted lines snap both
    // ends alike.
    if (x1 == x2) {
      ax = bx = SnapCoord(x1), ay = SnapCoord(y1), by = SnapCenter(y2);
    } else if (y1 == y2) {
      ax = SnapCoord(x1), ay = by = SnapCoord(y1), bx = SnapCenter(x2);
    } else {
      ax = SnapCoord(x1), ay = SnapCoord(y1), bx = SnapCoord(x2), by = SnapCoord(y2);
    }
    gdi::MoveToEx(FCanvasHandle, ax, ay, nullptr);
    gdi::LineTo(FCanvasHandle, bx, by);
  });
}

void THtCanvasGDI::DrawArc(THtPen* Pen, float X, float Y, float w, float h, float StartAngle, float SweepAngle) {
  refusing(*this, [&] {
    if (!FCanvasHandle || !Pen) return;
    selectPen(Pen);
    const int cx = roundEven(X + w / 2), cy = roundEven(Y + h / 2);
    if (w == h) {
      // AngleArc counts angles counterclockwise while the canvas counts them clockwise, hence both
      // signs are turned.
      check(gdi::AngleArc(FCanvasHandle, cx, cy, gdi::DWORD(std::max(0, roundEven(w / 2))), -StartAngle, -SweepAngle));
      return;
    }
    // Arc wants two points that mark rays from the centre, and they need not lie on the ellipse.
    // They are placed at a radius of the longer side, where rounding to integers disturbs the
    // angle less: with w 100 and h 50, angle 0 gives the point 100 to the right of the centre. k
    // turns degrees into radians.
    const double r = roundEven(std::max(w, h)), k = 0.017453292519943295;
    const double s = StartAngle * k, e = (double(StartAngle) + SweepAngle) * k;
    gdi::Arc(FCanvasHandle, roundEven(X), roundEven(Y), roundEven(X + w), roundEven(Y + h), roundEven(cx + r * std::cos(s)),
             roundEven(cy + r * std::sin(s)), roundEven(cx + r * std::cos(e)), roundEven(cy + r * std::sin(e)));
  });
}

void THtCanvasGDI::DrawEllipse(THtPen* Pen, float X, float Y, float w, float h) {
  refusing(*this, [&] {
    if (!FCanvasHandle || !Pen) return;
    // GDI+ takes the fractional coordinates and the pen's alpha as they are; the GDI branch below
    // works on rounded ones.
    if (FAllowGDIP) {
      withGraphics([&](gdiplus::Graphics& g) {
        gdiplus::Pen p(Pen->GetColor(), Pen->GetWidth());
        g.DrawEllipse(&p, X, Y, w, h);
      });
      return;
    }
    selectPen(Pen);
    const int l = roundEven(X), t = roundEven(Y);
    // Width and height are rounded apart from the position, so a width of 10.4 gives 10 units
    // wherever the ellipse stands.
    gdi::Ellipse(FCanvasHandle, l, t, l + roundEven(w), t + roundEven(h));
  });
}

void THtCanvasGDI::FillEllipse(THtBrush* Brush, float X, float Y, float w, float h) {
  refusing(*this, [&] {
    if (!FCanvasHandle || !Brush) return;
    if (FAllowGDIP) {
      withGraphics([&](gdiplus::Graphics& g) {
        gdiplus::SolidBrush b(Brush->Color());
        g.FillEllipse(&b, X, Y, w, h);
      });
      return;
    }
    selectBrush(Brush->Color());
    const int l = roundEven(X), t = roundEven(Y);
    gdi::Ellipse(FCanvasHandle, l, t, l + roundEven(w), t + roundEven(h));
  });
}

void THtCanvasGDI::FillRectangle(THtBrush* Brush, float X, float Y, float w, float h) {
  refusing(*this, [&] {
    // Written as negations so that a NaN size is dropped along with zero and negative ones.
    if (!FCanvasHandle || !Brush || !(w > 0) || !(h > 0)) return;
    // Gradients and the other brush kinds are handled by FillPath alone, so the rectangle becomes
    // a path. It lives on the stack, which is enough because the fill is finished when the call
    // returns.
    if (Brush->Kind != hbSolid) {
      THtPathGDI path(false);
      path.AddRectangle(X, Y, w, h);
      FillPath(Brush, &path);
      return;
    }
    const uint32_t c = Brush->Color();
    const uint8_t a = alphaOf(c);
    if (a == 0) return;
    if (a == 255) {
      selectBrush(c);
      // Right and bottom are snapped as edges, not derived from a rounded size. A rectangle ending
      // at 10.5 and a neighbour starting at 10.5 thus get the same edge, with no gap or overlap.
      const gdi::RECT r{SnapCoord(X), SnapCoord(Y), SnapCoord(X + w), SnapCoord(Y + h)};
      gdi::FillRect(FCanvasHandle, &r, static_cast<gdi::HBRUSH>(gdi::GetStockObject(gdi::DC_BRUSH)));
      return;
    }
    if (FAllowGDIP) {
      withGraphics([&](gdiplus::Graphics& g) {
        gdiplus::SolidBrush b(c);
        g.FillRectangle(&b, gdiplus::RectF(X, Y, w, h));
      });
      return;
    }
    // A size of 0.5 or less would round to 0 and leave nothing to blend.
    if (!(w > 0.5f && h > 0.5f)) return;
    onePixel px(c);
    // The pixel already carries the colour's alpha, premultiplied, so the constant alpha stays at
    // 255; the one pixel is stretched over the whole rectangle.
    gdi::BLENDFUNCTION bf{gdi::AC_SRC_OVER, 0, 255, gdi::AC_SRC_ALPHA};
    check(gdi::AlphaBlend(FCanvasHandle, SnapCoord(X), SnapCoord(Y), roundEven(w), roundEven(h), px.Dc(), 0, 0, 1, 1,
                          bf));
  });
}

void THtCanvasGDI::DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) {
  refusing(*this, [&] {
    if (!FCanvasHandle || !Pen) return;
    // Square ends and mitred joins fill the corners of the frame. The change is made on the
    // caller's pen and remains after the call.
    Pen->SetLineCap(lcSquare);
    Pen->SetLineJoin(ljMiter);
    selectPen(Pen);
    const uint32_t c = Pen->GetColor();
    if (alphaOf(c) == 255) {
      // The line runs down the middle of the frame, so it is moved in by half the pen width: X 0,
      // w 10 and a pen of 2 give lines at 1 and 9, which cover 0 to 2 and 8 to 10.
      const float half = Pen->GetWidth() / 2;
      const int x1 = SnapCoord(X + half), y1 = SnapCoord(Y + half), x2 = SnapCoord(X + w - half),
                y2 = SnapCoord(Y + h - half);
      const gdi::POINT pts[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
      gdi::Polyline(FCanvasHandle, pts, 5);
      return;
    }
    const int pw = roundEven(Pen->GetWidth());
    if (pw <= 0) return;
    // Here the alpha goes into the blend's constant and the pixel is made opaque; using it in both
    // places would apply it twice. The same pixel is stretched over the strips that make up the
    // frame.
    onePixel px(c | 0xFF000000u);
    gdi::BLENDFUNCTION bf{gdi::AC_SRC_OVER, 0, alphaOf(c), 0};
    auto strip = [&](int l, int t, int sw, int sh) {
      check(gdi::AlphaBlend(FCanvasHandle, l, t, sw, sh, px.Dc(), 0, 0, 1, 1, bf));
    };
    strip(roundEven(X), roundEven(Y), roundEven(w), pw);
    if (h > 0) strip(roundEven(X + w - pw), roundEven(Y), pw, roundEven(h));
    if (roundEven(w) > 0) strip(roundEven(X), roundEven(Y + h - pw), roundEven(w), pw);
    strip(roundEven(X), roundEven(Y), pw, roundEven(h));
  });
}

void THtCanvasGDI::RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float RadiusY) {
  refusing(*this, [&] {
    if (!FCanvasHandle || !Pen) return;
    const float pw = Pen->GetWidth();
    if (FPaged || !FAllowGDIP) {
      selectPen(Pen);
      // The 0.01 keeps odd pen widths off exact halves, which round to even and so would go up or
      // down depending on the position. With a pen of 1, Left 10 gives 10.49 and then 10, and Left
      // 11 gives 11.49 and then 11, where 11.5 would have become 12. GDI takes the full corner
      // diameters, hence the doubled radii.
      check(gdi::RoundRect(FCanvasHandle, roundEven(R.Left + pw / 2 - 0.01f), roundEven(R.Top + pw / 2 - 0.01f),
                           roundEven(R.Right - pw / 2 + 0.01f), roundEven(R.Bottom - pw / 2 + 0.01f),
                           roundEven(2 * RadiusX), roundEven(2 * RadiusY)));
      return;
    }
    THtPathGDI path(false);
    // Moving the outline in by half the pen width on each side keeps the whole stroke inside R.
    path.AddRoundRect(R.Left + pw / 2, R.Top + pw / 2, R.Right - R.Left - pw, R.Bottom - R.Top - pw, RadiusX, RadiusY);
    DrawPath(Pen, &path);
  });
}

// ---------------------------------------------------------------- paths

void THtCanvasGDI::DrawPath(THtPen* Pen, THtPath* Path) {
  refusing(*this, [&] {
    if (!FCanvasHandle || !Pen || !Path) return;
    THtPathGDI* path = gdiPath(Path);
    // GDI+ is used for curves alone; straight paths and paged output stay with GDI.
    if (!FPaged && path->fHasCurves && FAllowGDIP) {
      withGraphics([&](gdiplus::Graphics& g) {
        gdiplus::Pen p(Pen->GetColor(), Pen->GetWidth());
        // The curve keeps the pen's dashes, as the GDI pen would.
        switch (Pen->GetStyle()) {
          case hpsDash: p.SetDashStyle(gdiplus::DashStyleDash); break;
          case hpsDot: p.SetDashStyle(gdiplus::DashStyleDot); break;
          case hpsDashDot: p.SetDashStyle(gdiplus::DashStyleDashDot); break;
          case hpsDashDotDot: p.SetDashStyle(gdiplus::DashStyleDashDotDot); break;
          default: break;
        }
        // A pattern given by the pen overrides the preset style, so it has to be set after the
        // switch.
        if (!Pen->Dashes.empty() && Pen->GetStyle() != hpsClear)
          p.SetDashPattern(Pen->Dashes.data(), int(Pen->Dashes.size()));
        g.DrawPath(&p, path->GPath.get());
      });
      return;
    }
    selectPen(Pen);
    // Ends a path still being built; Points and PointTypes are read only after this.
    path->EndPath();
    if (path->PointCount == 0) return;
    // The close flag is masked off, so a closed figure of two points counts as a single line too.
    if (path->PointCount == 2 && (path->PointTypes[1] & ~gdi::PT_CLOSEFIGURE) == gdi::PT_LINETO) {
      gdi::MoveToEx(FCanvasHandle, path->Points[0].x, path->Points[0].y, nullptr);
      gdi::LineTo(FCanvasHandle, path->Points[1].x, path->Points[1].y);
      return;
    }
    check(gdi::PolyDraw(FCanvasHandle, path->Points.data(), path->PointTypes.data(), path->PointCount));
  });
}

void THtCanvasGDI::FillPath(THtBrush* Brush, THtPath* Path) {
  refusing(*this, [&] {
    if (!FCanvasHandle || !Brush || !Path) return;
    THtPathGDI* path = gdiPath(Path);
    if (!FPaged && path->fHasCurves && FAllowGDIP)
      fillPathGP(Brush, path);
    else
      fillPathGDI(Brush, path);
  });
}

void THtCanvasGDI::fillPathGP(THtBrush* Brush, THtPathGDI* Path) {
  withGraphics([&](gdiplus::Graphics& g) {
    g.SetSmoothingMode(FSmoothing ? gdiplus::SmoothingModeAntiAlias : gdiplus::SmoothingModeNone);
    switch (Brush->Kind) {
      case hbSolid: {
        gdiplus::SolidBrush b(Brush->Color());
        g.FillPath(&b, Path->GPath.get());
        break;
      }
      case hbGradient: {
        TRectF r;
        Path->GetBounds(r, nullptr);
        // The brush's angle is 0 for up and 90 for right, while GDI+ counts clockwise from right,
        // so 90 is taken off: 180, down, becomes 90.
        gdiplus::LinearGradientBrush b(ToGPRect(r), 0, 0, Brush->Angle - 90, false);
        // The call reads n entries from both lists, so the shorter one decides. With fewer than
        // two stops the brush keeps the two transparent colours it was made with.
        const size_t n = std::min(Brush->GradientColors.size(), Brush->GradientPositions.size());
        if (n >= 2) b.SetInterpolationColors(Brush->GradientColors.data(), Brush->GradientPositions.data(), int(n));
        g.FillPath(&b, Path->GPath.get());
        break;
      }
      case hbRadial: {
        if (Brush->GradientColors.empty()) return;
        // A path gradient paints only inside its own ellipse, so the whole path first gets the
        // last colour, which is what lies beyond the final stop.
        gdiplus::SolidBrush outside(Brush->GradientColors.back());
        g.FillPath(&outside, Path->GPath.get());
        gdiplus::GraphicsPath ellipse(gdiplus::FillModeAlternate);
        const float rad = Brush->Radius;
        ellipse.AddEllipse(Brush->CX - rad, Brush->CY - rad, 2 * rad, 2 * rad);
        // The brush's matrix is what turns the circle into an ellipse or tilts it; it has to be
        // applied before the gradient brush is built from the outline.
        if (Brush->Matrix.Flags != mfIdentity) {
          gdiplus::Matrix m = ToGPMatrix(Brush->Matrix);
          ellipse.Transform(&m);
        }
        gdiplus::PathGradientBrush pg(&ellipse);
        SetRadialStops(pg, *Brush);
        g.FillPath(&pg, Path->GPath.get());
        break;
      }
      default: break;
    }
  });
}

void THtCanvasGDI::fillPathGDI(THtBrush* Brush, THtPathGDI* Path) {
  gdi::SelectObject(FCanvasHandle, gdi::GetStockObject(gdi::NULL_PEN));
  Path->EndPath();
  if (Brush->Kind == hbImage) return;
  if (Brush->Kind == hbSolid && alphaOf(Brush->Color()) == 0) return;
  if (Path->PointCount < 3) return;
  if (Brush->Kind == hbGradient) {
    const size_t n = std::min(Brush->GradientColors.size(), Brush->GradientPositions.size());
    if (n < 2) return;
    TRectF b;
    Path->GetBounds(b, nullptr);
    // The box is made a little larger at the right and bottom so that the bands reach under the
    // path's edge; the clip cuts off what sticks out.
    const int l = roundEven(b.Left), t = roundEven(b.Top), r = roundEven(b.Right) + 2, btm = roundEven(b.Bottom) + 2;
    const int w = r - l, h = btm - t;
    // The path becomes a clip for the bands, and this level is what removes it afterwards.
    const int level = gdi::SaveDC(FCanvasHandle);
    Path->PlayInto(FCanvasHandle, true);
    check(gdi::SelectClipPath(FCanvasHandle, gdi::RGN_AND));
    // Bands along the axis nearest to the CSS angle (0 up, 90 right); "to
    // top" and "to left" run from the far side.
    const float a = std::fmod(std::fmod(Brush->Angle, 360.0f) + 360.0f, 360.0f);
    // The angle is folded into 0 to 360 first, so -90 counts as 270, which is horizontal and
    // reversed. 180 is vertical and runs from the top down, and 0 is vertical and reversed.
    const bool horizontal = (a >= 45 && a < 135) || (a >= 225 && a < 315);
    const bool reversed = a >= 225 || a < 45 || a >= 315;
    auto vertex = [](int x, int y, uint32_t c) {
      gdi::TRIVERTEX v;
      v.x = x, v.y = y;
      // Vertex channels have 16 bits, so each 8-bit value goes into the high byte: 0xFF becomes
      // 0xFF00.
      v.Red = uint16_t(((c >> 16) & 0xFF) << 8), v.Green = uint16_t(((c >> 8) & 0xFF) << 8),
      v.Blue = uint16_t((c & 0xFF) << 8);
      return v;
    };
    bool ok = true;
    for (size_t i = 0; i + 1 < n && ok; ++i) {
      float p0 = Brush->GradientPositions[i], p1 = Brush->GradientPositions[i + 1];
      uint32_t c0 = Brush->GradientColors[i], c1 = Brush->GradientColors[i + 1];
      // Each pair of stops is mirrored and its ends exchanged, so the start still lies before the
      // end: red at 0.2 and blue at 0.6 become blue at 0.4 and red at 0.8.
      if (reversed) {
        std::swap(p0, p1), std::swap(c0, c1);
        p0 = 1 - p0, p1 = 1 - p1;
      }
      gdi::TRIVERTEX v[2];
      if (horizontal) {
        v[0] = vertex(l + roundEven(p0 * w), t, c0);
        v[1] = vertex(l + roundEven(p1 * w), btm, c1);
      } else {
        v[0] = vertex(l, t + roundEven(p0 * h), c0);
        v[1] = vertex(r, t + roundEven(p1 * h), c1);
      }
      gdi::GRADIENT_RECT gr{0, 1};
      ok = gdi::GradientFill(FCanvasHandle, v, 2, &gr, 1,
                             horizontal ? gdi::GRADIENT_FILL_RECT_H : gdi::GRADIENT_FILL_RECT_V);
    }
    // The clip is taken off before a failure is raised, so an error does not leave it on the DC.
    gdi::RestoreDC(FCanvasHandle, level);
    check(ok);
    return;
  }
  // GDI has no radial gradient, so on this way the path gets the last stop's colour throughout.
  const uint32_t c = Brush->Kind == hbRadial && !Brush->GradientColors.empty() ? Brush->GradientColors.back()
                                                                               : Brush->Color();
  // On a device that cannot blend, a translucent colour is painted as if it were opaque.
  if (alphaOf(c) == 255 || !canBlend()) {
    selectBrush(c);
    gdi::SetPolyFillMode(FCanvasHandle, Path->FModeWinding ? gdi::WINDING : gdi::ALTERNATE);
    Path->PlayInto(FCanvasHandle, true);
    check(gdi::FillPath(FCanvasHandle));
    return;
  }
  TRectF b;
  Path->GetBounds(b, nullptr);
  // A path without width or height has no inside to blend.
  if (b.Right - b.Left == 0 || b.Bottom - b.Top == 0) return;
  onePixel px(c | 0xFF000000u);
  const int level = gdi::SaveDC(FCanvasHandle);
  // The fill mode decides which parts of a self-crossing path count as inside, so it must be set
  // before the path is made into a clip.
  gdi::SetPolyFillMode(FCanvasHandle, Path->FModeWinding ? gdi::WINDING : gdi::ALTERNATE);
  Path->PlayInto(FCanvasHandle, true);
  bool ok = gdi::SelectClipPath(FCanvasHandle, gdi::RGN_AND);
  if (ok) {
    const int l = roundEven(b.Left), t = roundEven(b.Top);
    // The clip gives the shape; the blend then covers the whole box with one opaque pixel at the
    // colour's alpha.
    gdi::BLENDFUNCTION bf{gdi::AC_SRC_OVER, 0, alphaOf(c), 0};
    ok = gdi::AlphaBlend(FCanvasHandle, l, t, roundEven(b.Right) + 2 - l, roundEven(b.Bottom) + 2 - t, px.Dc(), 0, 0,
                         1, 1, bf);
  }
  // Runs whether or not the clip or the blend worked, and the error is raised only afterwards.
  gdi::RestoreDC(FCanvasHandle, level);
  check(ok);
}

// ---------------------------------------------------------------- text

void THtCanvasGDI::DrawString(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                              int AFirstChar, int ALength) {
  drawText(s, R, Font, TextStyle, nullptr, AFirstChar, ALength);
}

void THtCanvasGDI::DrawStringEx(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                                const TSingleArray& ASpacing, THtBrush*, THtPen*, int AFirstChar, int ALength) {
  // The brush and pen are not used: the text takes its colour from TextStyle.
  drawText(s, R, Font, TextStyle, &ASpacing, AFirstChar, ALength);
}

void THtCanvasGDI::drawText(StringView s, const TRectF& R, THtFont* AFont, const THtTextStyle& TextStyle,
                            const TSingleArray* ASpacing, int AFirstChar, int ALength) {
  refusing(*this, [&] {
    THtFontGDI* font = gdiFont(AFont);
    if (!FCanvasHandle || !font) return;
    if (alphaOf(TextStyle.Color) == 0 || TextStyle.Opacity == 0) return;
    // Text too small to cover any pixel is drawn as nothing: its glyphs
    // would be placed through a transform that collapses the plane.
    if (!(font->Height() >= 1.0 / 64)) return;
    // The flags serve the DrawTextW way alone; drawing by glyph index gets its direction from
    // GlyphPlacement.
    gdi::UINT flags = gdi::DT_NOCLIP | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX;
    if (TextStyle.RTL) flags |= gdi::DT_RTLREADING;
    if (TextStyle.Overflow == toEllipsis) flags |= gdi::DT_END_ELLIPSIS;
    if (ALength == 0 || !ClampTextRun(s, AFirstChar, ALength)) return;
    const TRect r(roundEven(R.Left), roundEven(R.Top), roundEven(R.Right), roundEven(R.Bottom));
    thread_local String text;
    text.assign(s.substr(size_t(AFirstChar - 1), size_t(ALength)));
    // One character replaces one character, so positions and the index used for ASpacing do not
    // shift.
    std::replace(text.begin(), text.end(), u'\u00A0', u' ');
    gdi::SetBkMode(FCanvasHandle, gdi::TRANSPARENT);
    gdi::SetTextColor(FCanvasHandle, colorRef(TextStyle.Color));
    // The same font goes into both DCs because the glyph indices and widths are found on one and
    // drawn on the other.
    gdi::SelectObject(FCanvasHandle, font->Font->Handle());
    gdi::SelectObject(font->FFontDC, font->Font->Handle());
    if (GlyphPlacement(font->FFontDC, text.data(), ALength, FCP, TextStyle.RTL) == 0) {
      gdi::SetBkMode(FCanvasHandle, gdi::OPAQUE);
      return;
    }
    const double h = font->Height();
    // Glyph widths are in thousandths of the font's height, so the text is drawn at 0, 0 through a
    // transform that scales by h / 1000 and moves to the rectangle's corner: at height 16 an
    // advance of 500 covers 8 units.
    const gdi::XFORM x{float(h / 1000), 0, 0, float(h / 1000), float(r.Left), float(r.Top)};
    check(gdi::ModifyWorldTransform(FCanvasHandle, &x, gdi::MWT_LEFTMULTIPLY));
    try {
      const gdi::UINT n = FCP.GR.nGlyphs;
      bool fallback = false;
      if (ASpacing) {
        // Spacing comes in document units and is brought to the glyph scale: 2 at height 16 is 2 *
        // 1000 / 16 = 125.
        const double scale = h > 0.001 ? 1000 / h : 1;
        for (gdi::UINT i = 0; i < n; ++i) {
          // Tested before the spacing is added, which would hide a zero width. One glyph without
          // an advance sends the whole run to DrawTextW instead of the prepared glyphs.
          if (FCP.CharWidths[i] == 0) fallback = true;
          // The spacing before the next character (0-based AFirstChar + i)
          // widens this glyph's advance.
          const size_t at = size_t(AFirstChar) + i;
          if (at < ASpacing->size()) FCP.CharWidths[i] += RoundHalfEven((*ASpacing)[at] * scale);
        }
      } else {
        for (gdi::UINT i = 0; i < n; ++i)
          if (FCP.CharWidths[i] == 0) fallback = true;
      }
      if (!fallback) {
        std::vector<char16_t> ids(FCP.Glyphs.begin(), FCP.Glyphs.begin() + n);
        const gdi::RECT big{0, 0, 2147483647, 2147483647};
        check(gdi::ExtTextOutW(FCanvasHandle, 0, 0, gdi::ETO_GLYPH_INDEX, &big, ids.data(), n, FCP.CharWidths.data(),
                               text, FCP.GlyphIndices.data()));
      } else {
        gdi::RECT big{0, 0, 2147483647, 2147483647};
        // The ellipsis needs a real right edge, and it is measured in the font's scale: a
        // rectangle 100 wide at height 20 becomes 5000.
        if (flags & gdi::DT_END_ELLIPSIS) big.right = roundEven((r.Right - r.Left) * 1000 / std::max(h, 0.001));
        gdi::DrawTextW(FCanvasHandle, text.data(), int(text.size()), &big, flags);
      }
    } catch (...) {
      // The text scale was put on the DC alone, so the canvas's matrix still holds the transform
      // to go back to. This has to happen on both ways out, or later calls would draw at the
      // text's scale.
      const gdi::XFORM back = toXform(*CurrentMatrix());
      gdi::SetWorldTransform(FCanvasHandle, &back);
      throw;
    }
    const gdi::XFORM back = toXform(*CurrentMatrix());
    gdi::SetWorldTransform(FCanvasHandle, &back);
    gdi::SetBkMode(FCanvasHandle, gdi::OPAQUE);
    // Drawn after the transform is back, since R is in document coordinates. Both the converted
    // font and the caller's own are asked, as they may be different objects.
    if (font->Style().Contains(hfsUnderline) || (AFont && AFont->Style().Contains(hfsUnderline)))
      drawUnderline(font, R, TextStyle.DecorationColor);
  });
}

void THtCanvasGDI::drawUnderline(THtFont* Font, const TRectF& R, uint32_t Color) {
  selectPen(GetPen(Color, 1.0f));
  // The line sits on the last row of the text's height: Top 10, ascent 12 and descent 4 give 25.
  const int y = roundEven(R.Top + Font->Ascent + Font->Descent) - 1;
  gdi::MoveToEx(FCanvasHandle, roundEven(R.Left), y, nullptr);
  gdi::LineTo(FCanvasHandle, roundEven(R.Right), y);
}

// ---------------------------------------------------------------- images

void THtCanvasGDI::DrawImage(THtImage* Image, const TRectF& R, float Opacity) {
  refusing(*this, [&] {
    if (!FCanvasHandle || !Image) return;
    if (Image->IsVector) {
      THtCanvas::DrawImage(Image, R, Opacity);
      return;
    }
    THtImageGDI* img = gdiImage(Image);
    if (!img || !img->Bitmap) return;
    // Right and bottom are rounded as edges and the size is their difference, so images that share
    // an edge also meet after rounding.
    const int l = roundEven(R.Left), t = roundEven(R.Top), w = roundEven(R.Right) - l, h = roundEven(R.Bottom) - t;
    if (w <= 0 || h <= 0) return;
    gdi::HDC src = img->Bitmap->Canvas().Handle();
    const int iw = img->Bitmap->Width(), ih = img->Bitmap->Height();
    // A plain copy suffices when there is no alpha to honour. It is also what remains when
    // printing to a device that cannot blend, where transparency is lost.
    if ((Opacity == 1.0f && !img->AlphaPremultiplied) || (PrintMode && !canBlend())) {
      if (roundEven(R.Right - R.Left) == iw) {
        gdi::BitBlt(FCanvasHandle, l, t, w, h, src, 0, 0, gdi::SRCCOPY);
      } else {
        gdi::SetStretchBltMode(FCanvasHandle, gdi::HALFTONE);
        gdi::StretchBlt(FCanvasHandle, l, t, w, h, src, 0, 0, iw, ih, gdi::SRCCOPY);
      }
      return;
    }
    gdi::SetStretchBltMode(FCanvasHandle, gdi::HALFTONE);
    // An opacity of 0.5 gives 127.5 and then 128; the clamp keeps values outside 0 to 1 from
    // wrapping in the byte. This constant multiplies the alpha each source pixel already has.
    gdi::BLENDFUNCTION bf{gdi::AC_SRC_OVER, 0, uint8_t(std::clamp(RoundHalfEven(Opacity * 255), 0, 255)),
                          gdi::AC_SRC_ALPHA};
    check(gdi::AlphaBlend(FCanvasHandle, l, t, w, h, src, 0, 0, iw, ih, bf));
  });
}

void THtCanvasGDI::TileImage(THtImage* Image, float W, float H, const TRectF& R, const TPointF& Origin, bool RepeatX,
                             bool RepeatY, float Opacity, float Radius) {
  refusing(*this, [&] {
    if (!FCanvasHandle || !Image) return;
    if (Image->IsVector) {
      THtCanvas::TileImage(Image, W, H, R, Origin, RepeatX, RepeatY, Opacity, Radius);
      return;
    }
    THtImageGDI* img = gdiImage(Image);
    if (!img || !img->Bitmap || !(W > 0) || !(H > 0)) return;
    TRectF dest = R;
    // Without repetition along an axis, the area is cut to one tile in that direction.
    if (!RepeatY) dest.Bottom = std::min(dest.Bottom, dest.Top + H);
    if (!RepeatX) dest.Right = std::min(dest.Right, dest.Left + W);
    // The tile in device pixels: pattern brushes do not pass through the
    // world transform.
    const float* m = CurrentMatrix()->Data;
    // The length of each matrix axis is its scale, whatever the rotation: with scale 2, a W of 30
    // makes a tile 60 pixels wide. The minimum of 1 keeps a tiny tile from vanishing.
    const int tw = std::max(1, roundEven(W * std::hypot(m[0], m[1]))),
              th = std::max(1, roundEven(H * std::hypot(m[2], m[3])));
    // The tile is allocated at device size, so a strong zoom could ask for an enormous bitmap;
    // beyond the budget nothing is drawn.
    if (!core::WithinPixelBudget(tw, th)) return;
    gdi::TBitmap tile(tw, th);
    gdi::HDC tdc = tile.Canvas().Handle();
    gdi::SetStretchBltMode(tdc, gdi::HALFTONE);
    gdi::StretchBlt(tdc, 0, 0, tw, th, img->Bitmap->Canvas().Handle(), 0, 0, img->Bitmap->Width(),
                    img->Bitmap->Height(), gdi::SRCCOPY);
    // The state is saved because the brush origin set below belongs to the DC and must not reach
    // later fills.
    SaveState();
    gdi::HBRUSH brush = gdi::CreatePatternBrush(tile.Handle());
    if (brush) {
      const float ox = R.Left - Origin.X, oy = R.Top - Origin.Y;
      // The brush origin is in device units, so the matrix is applied by hand: R.Left 50, Origin.X
      // 10, scale 2 and a translation of 5 give 40 * 2 + 5 = 85. FillRect below takes document
      // coordinates.
      gdi::SetBrushOrgEx(FCanvasHandle, roundEven(ox * m[0] + oy * m[2] + m[4]), roundEven(ox * m[1] + oy * m[3] + m[5]),
                         nullptr);
      const gdi::RECT r{roundEven(dest.Left), roundEven(dest.Top), roundEven(dest.Right), roundEven(dest.Bottom)};
      gdi::FillRect(FCanvasHandle, &r, brush);
      gdi::DeleteObject(brush);
    }
    RestoreState();
  });
}

void THtCanvasGDI::DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR, float Opacity) {
  refusing(*this, [&] {
    auto* b = dynamic_cast<THtBitmapGP*>(B);
    if (!FCanvasHandle || !b || !b->Handle) return;
    gdi::BLENDFUNCTION bf{gdi::AC_SRC_OVER, 0, uint8_t(std::clamp(RoundHalfEven(Opacity * 255), 0, 255)),
                          gdi::AC_SRC_ALPHA};
    const int l = roundEven(DestR.Left), t = roundEven(DestR.Top);
    // DestR passes through the world transform, while SrcR counts the bitmap's own pixels.
    gdi::AlphaBlend(FCanvasHandle, l, t, roundEven(DestR.Right - DestR.Left), roundEven(DestR.Bottom - DestR.Top),
                    b->Handle, SrcR.Left, SrcR.Top, SrcR.Right - SrcR.Left, SrcR.Bottom - SrcR.Top, bf);
  });
}

void THtCanvasGDI::BlurRect(const TRectF& R, THtPath* BorderPath, float BlurRadius) {
  refusing(*this, [&] {
    if (!FCanvasHandle) return;
    TRect d = deviceRect(*CurrentMatrix(), R);
    auto* bitmap = dynamic_cast<THtBitmapGP*>(Scene.Bitmap);
    if (FCanvasHandle->Bitmap && (BorderPath || !bitmap)) {
      // Only the target's pixels (and the blur's reach around them) can
      // change: a tall element needs no copy of its whole height.
      const core::TCoreSurface& t = FCanvasHandle->Bitmap->Surface;
      // Pixels up to the blur's radius outside the target still count, plus one spare: a radius of
      // 5 keeps 6 on every side.
      const int reach = RoundHalfEven(BlurRadius) + 1;
      d = TRect(std::max(d.Left, -reach), std::max(d.Top, -reach), std::min(d.Right, t.Width() + reach),
                std::min(d.Bottom, t.Height() + reach));
    }
    const int w = d.Right - d.Left, h = d.Bottom - d.Top;
    if (w <= 0 || h <= 0) return;
    // Without a border the scene bitmap's pixels are blurred in place and no copy is needed. Flush
    // before and MarkDirty after frame the direct access to the pixels, as they do for the copy
    // below.
    if (bitmap && bitmap->Surface() && !BorderPath) {
      core::TCoreSurface* s = bitmap->Surface();
      s->Flush();
      BoxBlurRect(s->ScanLine(0), s->Width(), s->Height(), s->Stride(), d, RoundHalfEven(BlurRadius * 2));
      s->MarkDirty();
      return;
    }
    if (!core::WithinPixelBudget(w, h)) return;
    THtBitmapGP copy(w, h, true);
    if (!copy.Surface()) return;
    {
      // d is in device pixels already. The scope ends right after the copy because the border
      // below is in document coordinates and needs the world transform again.
      deviceSpace ds(FCanvasHandle);
      gdi::BitBlt(copy.Handle, 0, 0, w, h, FCanvasHandle, d.Left, d.Top, gdi::SRCCOPY);
    }
    core::TCoreSurface* s = copy.Surface();
    s->Flush();
    BoxBlurRect(s->ScanLine(0), w, h, s->Stride(), TRect(0, 0, w, h), RoundHalfEven(BlurRadius));
    s->MarkDirty();
    THtPathGDI* border = BorderPath ? gdiPath(BorderPath) : nullptr;
    if (border) {
      // The inside of the border alone is the clip.
      SaveState();
      gdi::SelectObject(FCanvasHandle, gdi::GetStockObject(gdi::NULL_PEN));
      // Recorded while the matrix is in force; the resulting clip is held in device units, so
      // clearing the transform for the copy back does not move it.
      border->PlayInto(FCanvasHandle, true);
      check(gdi::SelectClipPath(FCanvasHandle, gdi::RGN_AND));
    }
    {
      deviceSpace ds(FCanvasHandle);
      gdi::BitBlt(FCanvasHandle, d.Left, d.Top, w, h, copy.Handle, 0, 0, gdi::SRCCOPY);
    }
    if (border) RestoreState();
  });
}

// ---------------------------------------------------------------- control pictures

void THtCanvasGDI::drawControl(int Kind, const TRectF& R, bool Checked, bool Active, bool HOver, bool Disabled) {
  if (!FCanvasHandle) return;
  // Kind is 0 for a check box, 1 for a radio button and 2 for a push button; the first two get one
  // extra unit on every side.
  const float grow = Kind == 2 ? 0 : 1;
  const TRectF logical(float(roundEven(R.Left - grow)), float(roundEven(R.Top - grow)),
                       float(roundEven(R.Right + grow)), float(roundEven(R.Bottom + grow)));
  const TRect d = deviceRect(*CurrentMatrix(), logical);
  const int w = d.Right - d.Left, h = d.Bottom - d.Top;
  if (w <= 0 || h <= 0 || !core::WithinPixelBudget(w, h)) return;
  gdi::TBitmap copy(w, h);
  gdi::HDC cdc = copy.Canvas().Handle();
  deviceSpace ds(FCanvasHandle);
  // The background is copied first, because the control may not cover its whole box and the copy
  // back overwrites all of it.
  gdi::BitBlt(cdc, 0, 0, w, h, FCanvasHandle, d.Left, d.Top, gdi::SRCCOPY);
  gdi::UINT state = Kind == 0 ? gdi::DFCS_BUTTONCHECK : Kind == 1 ? gdi::DFCS_BUTTONRADIO : gdi::DFCS_BUTTONPUSH;
  if (Checked) state |= gdi::DFCS_CHECKED | gdi::DFCS_HOT;
  if (Active) state |= gdi::DFCS_PUSHED;
  if (HOver) state |= gdi::DFCS_HOT;
  if (Disabled) state |= gdi::DFCS_INACTIVE;
  const gdi::RECT rc = Kind == 1 ? gdi::RECT{1, 1, w - 1, h - 1} : gdi::RECT{0, 0, w - 1, h - 1};
  const bool ok = gdi::DrawFrameControl(cdc, &rc, gdi::DFC_BUTTON, state);
  // A failure on a radio button is passed over, and the copied background then goes back as it is.
  if (!ok && Kind != 1) RaiseLastGdiError();
  gdi::BitBlt(FCanvasHandle, d.Left, d.Top, w, h, cdc, 0, 0, gdi::SRCCOPY);
}

void THtCanvasGDI::DrawCheck(const TRectF& R, int, bool Checked, bool Active, bool HOver, bool Disabled) {
  drawControl(0, R, Checked, Active, HOver, Disabled);
}
void THtCanvasGDI::DrawRadio(const TRectF& R, int, bool Checked, bool Active, bool HOver, bool Disabled) {
  drawControl(1, R, Checked, Active, HOver, Disabled);
}
void THtCanvasGDI::DrawButton(const TRectF& R, int, bool Checked, bool Active, bool HOver, bool Disabled) {
  drawControl(2, R, Checked, Active, HOver, Disabled);
}

}  // namespace ht
