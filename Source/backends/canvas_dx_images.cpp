// Images, tiles, box shadows and blurs of the Direct2D canvas.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "backends/canvas_dx.h"
#include "backends/canvas_gp.h"
#include "backends/dx_pages.h"
#include "canvas/blur.h"
#include "canvas/box_shadow.h"
#include "canvas/image_drawing.h"
#include "platform/rtl/numeric.h"

namespace ht {

using namespace d2d;

namespace {

float roundHalfAway(double x) { return float(x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5)); }

// Takes the elements in Direct2D's order, so a point (u, v) maps to (a*u + c*v + x, b*u + d*v +
// y). With a = -1 the picture is mirrored: u lands at x - u, which is how the shadow pieces are
// flipped below.
D2D1_MATRIX_3X2_F matrixOf(float a, float b, float c, float d, float x, float y) { return {a, b, c, d, x, y}; }

// Describes the bitmap's own pixel memory without copying it, so the map must not outlive B.
// Callers flush the surface before they blur through the map and mark it dirty afterwards.
THtPixelMap pixelMap(THtBitmapGP& B) {
  THtPixelMap m;
  core::TCoreSurface* s = B.Surface();
  m.Bits = s->ScanLine(0);
  m.Width = s->Width();
  m.Height = s->Height();
  m.Stride = s->Stride();
  return m;
}

}  // namespace

// ---------------------------------------------------------------- blur cache

bool TDXBlurCache::Same(int AMaxBorderRadius, float ARadius, uint32_t AColor, bool ASmall, float AW, float AH,
                        float AHOffset, float AVOffset) {
  // The comparison is against the values the pieces were made for, and a hit leaves those values
  // alone, so small changes cannot add up. With a stored Radius of 4, 4.5 still fits and 4.6 does
  // not. Offsets and colour must match exactly. Opacity is no part of the key because it is
  // applied when the pieces are drawn.
  if (AMaxBorderRadius == MaxBorderRadius && std::fabs(ARadius - Radius) <= 0.5f && AColor == Color &&
      ASmall == Small && BR && (!Small || (std::fabs(AW - W) <= 0.5f && std::fabs(AH - H) <= 0.5f)) &&
      AHOffset == HOffset && AVOffset == VOffset)
    return true;
  // A miss stores the new key before new pieces exist, so the caller has to build them right after
  // a false answer.
  MaxBorderRadius = AMaxBorderRadius;
  Radius = ARadius;
  Color = AColor;
  Small = ASmall;
  W = AW;
  H = AH;
  HOffset = AHOffset;
  VOffset = AVOffset;
  return false;
}

// ---------------------------------------------------------------- bitmaps

std::shared_ptr<ID2D1Bitmap> THtCanvasDX::BitmapToD2DBitmap(THtBitmap* Bitmap) {
  // The cast gives null both for a null Bitmap and for a bitmap of another class, so either yields
  // a null result.
  auto* b = dynamic_cast<THtBitmapGP*>(Bitmap);
  if (!b || !b->FBitmap) return nullptr;
  return BitmapToD2DBitmap(b->FBitmap, true);
}

// Cuts Rect to the surface, copies the remaining rows into a packed buffer and makes a bitmap of
// the current target from that. An empty cut, a missing target or a failed creation gives null.
std::shared_ptr<ID2D1Bitmap> THtCanvasDX::BitmapRectToD2DBitmap(THtBitmap* Bitmap, const TRect& Rect) {
  auto* b = dynamic_cast<THtBitmapGP*>(Bitmap);
  if (!FContext || !b || !b->Surface()) return nullptr;
  core::TCoreSurface* s = b->Surface();
  const TRect r(std::max(Rect.Left, 0), std::max(Rect.Top, 0), std::min(Rect.Right, s->Width()),
                std::min(Rect.Bottom, s->Height()));
  const int w = r.Right - r.Left, h = r.Bottom - r.Top;
  if (w <= 0 || h <= 0) return nullptr;
  s->Flush();
  // The sizes are widened to size_t before multiplying, since width * height * 4 can pass the
  // range of int: 30000 x 30000 pixels need 3.6 billion bytes. Rows are packed, so the pitch given
  // to CreateBitmap is w * 4, whatever the surface's stride is.
  std::vector<uint8_t> rows(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    std::memcpy(rows.data() + size_t(y) * w * 4, s->ScanLine(r.Top + y) + size_t(r.Left) * 4, size_t(w) * 4);
  D2D1_BITMAP_PROPERTIES props;
  props.pixelFormat = D2D1PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED);
  std::shared_ptr<ID2D1Bitmap> out;
  if (FAILED(FContext->CreateBitmap({UINT32(w), UINT32(h)}, rows.data(), UINT32(w) * 4, props, &out))) return nullptr;
  return out;
}

// ---------------------------------------------------------------- images

void THtCanvasDX::GetImageBitmap(THtImageDX* Image, int w, int h) {
  if (!Image || !FContext) return;
  // A bitmap of the current target is kept if it is at most two pixels narrower than asked, or
  // already has the image's full width. One 100 pixels wide serves requests up to 102; a request
  // for 103 rebuilds it unless the image itself is no wider than 100. Smaller requests reuse the
  // larger bitmap.
  if (Image->FFrameBitmap && Image->FTargetVersion == FContextVersion) {
    const int bw = int(Image->FFrameBitmap->GetPixelSize().width);
    if (bw >= w - 2 || bw >= Image->Width) return;
  }
  // The old bitmap goes first, so every failure below leaves FFrameBitmap null, and the drawing
  // methods test for that.
  Image->FFrameBitmap.reset();
  if (!Image->FDecoded || w <= 0 || h <= 0) return;
  std::shared_ptr<IWICImagingFactory> wic = D2DHelper().WICFactory();
  std::shared_ptr<IWICFormatConverter> conv;
  OleCheck(wic->CreateFormatConverter(&conv));
  std::shared_ptr<IWICBitmapSource> source = Image->FDecoded;
  // Only the width decides whether to scale. When it equals the image's width, the decoded picture
  // is used at its own size and DrawBitmap stretches it to the destination.
  if (w != Image->Width) {
    std::shared_ptr<IWICBitmapScaler> scaler;
    if (FAILED(wic->CreateBitmapScaler(&scaler))) return;
    if (FAILED(scaler->Initialize(Image->FDecoded, UINT(w), UINT(h), WICBitmapInterpolationModeLinear))) return;
    source = scaler;
  }
  // Direct2D needs premultiplied BGRA here, whatever pixel format the decoder delivered.
  if (FAILED(conv->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                              WICBitmapPaletteTypeCustom)))
    return;
  // The version is stamped only on success. It ties the bitmap to the target that made it, because
  // a Direct2D bitmap cannot be drawn on an unrelated target.
  if (SUCCEEDED(FContext->CreateBitmapFromWicBitmap(conv.get(), nullptr, &Image->FFrameBitmap)))
    Image->FTargetVersion = FContextVersion;
  else
    Image->FFrameBitmap.reset();
}

// Chooses the route by kind of image: vector images go to the base class, command lists are
// replayed under a temporary transform, and plain pictures are drawn from a bitmap prepared for
// their device size.
void THtCanvasDX::DrawImage(THtImage* Image, const TRectF& R, float Opacity) {
  if (!Image || !drawing()) return;
  if (Image->IsVector) {
    THtCanvas::DrawImage(Image, R, Opacity);
    return;
  }
  if (auto* commands = dynamic_cast<THtImageCommands*>(Image)) {
    SaveState();
    // Restores the state on every way out of this branch, including an exception from OleCheck, so
    // the clip and transform set below cannot leak into later drawing.
    struct TRestore {
      THtCanvasDX* C;
      ~TRestore() { C->RestoreState(); }
    } restore{this};
    IntersectClip(R);
    if (R.Left != 0 || R.Top != 0) TranslateTransform(SnapToDevicePixel(R.Left), SnapToDevicePixel(R.Top));
    // One factor, taken from the widths, scales both directions and so keeps the proportions: an
    // image 200 wide in a rectangle 100 wide is drawn at 0.5, whatever the rectangle's height. The
    // clip to R cuts off what is too tall.
    if (Image->Width > 0 && RoundHalfEven(R.Right - R.Left) != Image->Width) {
      const float f = (R.Right - R.Left) / float(Image->Width);
      ScaleTransform(f, f);
    }
    std::shared_ptr<ID2D1DeviceContext> dc;
    // Command lists can be drawn only through a device context, so the plain render target is
    // asked for that interface.
    OleCheck(QueryInterface(FContext, &dc));
    if (std::shared_ptr<ID2D1CommandList> list = commands->CommandList())
      dc->DrawImage(list.get(), nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
    return;
  }
  // The class reference must be exactly that of THtImageDX, which is what permits the static_cast
  // on the next line.
  if (Image->ClassRefOf() != &THtImageDX::ClassType || !Image->IsLoaded()) return;
  auto* img = static_cast<THtImageDX*>(Image);
  const float* m = FCurrentMatrix.Data;
  // For upright matrices and quarter turns one of the two elements is zero, so the sum is the
  // horizontal scale. A quarter turn at scale 2 has m11 = 0 and m12 = 2 or -2, which gives 2.
  const float s = std::fabs(m[THtMatrixData::m11] + m[THtMatrixData::m12]);
  if (img->Animated) {
    // A frame bitmap made on an earlier target is unusable on this one, so it is dropped before
    // PrepareFrame composes the current frame.
    if (img->FTargetVersion != FContextVersion) {
      img->FFrameBitmap.reset();
      img->FTargetVersion = FContextVersion;
    }
    img->PrepareFrame(FContext.get());
  } else {
    const double w = std::ceil(double(R.Right - R.Left) * s);
    const double h = std::fabs(std::ceil(double(R.Bottom - R.Top) * (m[THtMatrixData::m22] + m[THtMatrixData::m21])));
    // Written as negated comparisons so that NaN is refused too. The check must come before the
    // casts, because converting a double outside the range of int is undefined.
    if (!(w <= kMaxSurfaceSide) || !(h <= kMaxSurfaceSide)) return;
    GetImageBitmap(img, int(w), int(h));
  }
  TRectF dest = R;
  // A picture shown within one device pixel of its natural width gets its edges snapped, so its
  // pixels line up with the device's and stay sharp. An image 200 wide in a rectangle 100 wide at
  // scale 2 qualifies; at scale 1.5 it needs 150 pixels and R is used as it is.
  if (std::fabs(float(img->Width) - (R.Right - R.Left) * s) <= 1.0f)
    dest = TRectF(SnapToDevicePixel(R.Left), SnapToDevicePixel(R.Top), SnapToDevicePixel(R.Right),
                  SnapToDevicePixel(R.Bottom));
  if (!img->FFrameBitmap) return;
  SetSmoothingMode(false);
  D2D1_RECT_F d{dest.Left, dest.Top, dest.Right, dest.Bottom};
  FContext->DrawBitmap(img->FFrameBitmap.get(), &d, Opacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}

// Raster images are painted with one rectangle fill through a bitmap brush that repeats by itself.
// Vector images go through the base class, clipped to R so that partial tiles at the border do not
// spill over.
void THtCanvasDX::TileImage(THtImage* Image, float W, float H, const TRectF& R, const TPointF& Origin, bool RepeatX,
                            bool RepeatY, float Opacity, float Radius) {
  if (!Image || !Image->IsLoaded() || !drawing()) return;
  if (Image->IsVector) {
    SaveState();
    IntersectClip(R);
    THtCanvas::TileImage(Image, W, H, R, Origin, RepeatX, RepeatY, Opacity, Radius);
    RestoreState();
    return;
  }
  auto* img = dynamic_cast<THtImageDX*>(Image);
  // The negated comparisons reject zero, negative and NaN tile sizes; the isfinite tests reject
  // infinity. All of these would spoil the brush matrix.
  if (!img || !(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H)) return;
  if (img->Animated) {
    if (img->FTargetVersion != FContextVersion) {
      img->FFrameBitmap.reset();
      img->FTargetVersion = FContextVersion;
    }
    img->PrepareFrame(FContext.get());
  } else {
    // The bitmap is requested at the image's own size, and the brush transform does the scaling to
    // the tile.
    GetImageBitmap(img, img->Width, img->Height);
  }
  if (!img->FFrameBitmap) return;
  TRectF D = R;
  D2D1_BITMAP_BRUSH_PROPERTIES bp;
  // Linear filtering at a tile's border reads past it. Wrapping would blend in the opposite edge
  // there, while mirroring blends the edge with itself, which suits a direction that shows a
  // single tile.
  bp.extendModeX = RepeatX ? D2D1_EXTEND_MODE_WRAP : D2D1_EXTEND_MODE_MIRROR;
  bp.extendModeY = RepeatY ? D2D1_EXTEND_MODE_WRAP : D2D1_EXTEND_MODE_MIRROR;
  // Without repetition the fill ends after one tile: a rectangle 300 wide with W = 80 is painted
  // 80 wide.
  if (!RepeatX) D.Right = std::min(D.Right, D.Left + W);
  if (!RepeatY) D.Bottom = std::min(D.Bottom, D.Top + H);
  bp.interpolationMode = D2D1_BITMAP_INTERPOLATION_MODE_LINEAR;
  const D2D1_SIZE_U px = img->FFrameBitmap->GetPixelSize();
  if (px.width == 0 || px.height == 0) return;
  // The tile is W x H, the size the caller asks for.
  D2D1_BRUSH_PROPERTIES props;
  props.opacity = Opacity;
  // Scales bitmap pixels to tile size first, then moves the tile to R's corner less Origin. A 64
  // pixel bitmap with W = 32 is scaled by 0.5; with R.Left = 100 and Origin.X = 10 a tile starts
  // at 90 and the next one at 122.
  props.transform = D2D1MatrixMultiply(matrixOf(W / float(px.width), 0, 0, H / float(px.height), 0, 0),
                                       D2D1TranslationMatrix(R.Left - Origin.X, R.Top - Origin.Y));
  std::shared_ptr<ID2D1BitmapBrush> brush;
  OleCheck(FContext->CreateBitmapBrush(img->FFrameBitmap, &bp, &props, &brush));
  if (D.Right > D.Left && D.Bottom > D.Top) FContext->FillRectangle({D.Left, D.Top, D.Right, D.Bottom}, brush.get());
}

// ---------------------------------------------------------------- shadows

void THtCanvasDX::ClearRoundRectPixels(THtBitmap* Bitmap, const TRectF& R, float Radius) {
  // Works directly on pixel memory in three bands: the rounded top rows, the same rows mirrored at
  // the bottom, and the full-width rows between them. Zeroed pixels are fully transparent.
  auto* b = dynamic_cast<THtBitmapGP*>(Bitmap);
  if (!b || !b->Surface()) return;
  core::TCoreSurface* s = b->Surface();
  s->Flush();
  const int width = s->Width(), height = s->Height();
  // Clears columns x0 up to but not including x1. It limits the row and the right end itself but
  // not the left end, so callers must pass an x0 of at least 0.
  auto clear = [&](int row, int x0, int x1) {
    x1 = std::min(x1, width);
    if (row < 0 || row >= height || x1 <= x0) return;
    std::memset(s->ScanLine(row) + size_t(x0) * 4, 0, size_t(x1 - x0) * 4);
  };
  const int top = int(std::ceil(R.Top)), bottom = int(std::trunc(R.Bottom)), n = int(std::trunc(Radius));
  for (int i = 0; i < n; ++i) {
    // d is the row's distance from the centre of the corner arc and m half the chord at that
    // height. With Radius 5, row 0 has d = 5 and m = 0, so 5 pixels stay at each side; row 2 has d
    // = 3 and m = 4, so only 1 stays.
    const float d = float(n - i);
    const float m = std::sqrt(std::max(0.0f, Radius * Radius - d * d));
    const int x0 = std::max(0, int(RoundHalfEven(R.Left + Radius - m)));
    const int x1 = int(std::trunc(R.Right - Radius + m));
    clear(top + i, x0, x1);
    clear(bottom - i - 1, x0, x1);
  }
  const int x0 = std::max(0, int(RoundHalfEven(R.Left)));
  const int count = std::min(width - x0, int(RoundHalfEven(R.Right - float(x0))));
  // Takes the rows the corner loop left. With top 10, bottom 30 and n 5 that loop cleared 10 to 14
  // and 25 to 29, and this one clears 15 to 24.
  for (int y = std::max(0, top + n); y <= std::min(height - 1, bottom - n - 1); ++y) clear(y, x0, x0 + count);
  s->MarkDirty();
}

void THtCanvasDX::DrawShadow(THtPath* Path, const THtShadowProps& Props) {
  if (!drawing()) return;
  // An inset shadow is built as on the other canvases, on a GDI+ bitmap,
  // and drawn as a Direct2D bitmap.
  if (Props.Inset) {
    drawInsetShadow(Props);
    return;
  }
  // A box shadow must look the same on every canvas. The nine slices below
  // sit half a pixel off along some edges and keep a different cut-out, so
  // a shadow of a box (no path) is rendered by the software route the
  // other canvases take, on a bitmap of its own, and drawn as a Direct2D
  // bitmap. Only shadows of a path, or ones too large for such a bitmap,
  // keep the slices.
  if (!Path && drawOuterShadow(Props)) return;
  // The margin around the box within which the shadow may still be seen. It is used only to decide
  // whether to draw at all.
  const int m = RoundHalfEven(Props.Blur * 2);
  const TRectF& R = Props.R;
  TRect SR(RoundHalfEven(R.Left + Props.HOffset), RoundHalfEven(R.Top + Props.VOffset),
           RoundHalfEven(R.Right + Props.HOffset), RoundHalfEven(R.Bottom + Props.VOffset));
  // Brings the scene's clip into canvas coordinates to compare it with the shadow. A matrix
  // without an inverse flattens everything, so there is nothing to draw.
  THtMatrixData inv = FCurrentMatrix;
  if (!inv.Inverse()) return;
  const TRectF vf = inv.TransformRect(TRectF(Scene.ClipRect.Left, Scene.ClipRect.Top, Scene.ClipRect.Right,
                                             Scene.ClipRect.Bottom));
  const TRect V(RoundHalfEven(vf.Left), RoundHalfEven(vf.Top), RoundHalfEven(vf.Right), RoundHalfEven(vf.Bottom));
  const TRect cut(std::max(SR.Left, V.Left) - m, std::max(SR.Top, V.Top) - m, std::min(SR.Right, V.Right) + m,
                  std::min(SR.Bottom, V.Bottom) + m);
  // Negative only when box and view lie further apart than both margins. With blur 8 (m = 16) and
  // a box ending at 100, a view from 110 gives 94 to 116 and is drawn; one from 150 gives 134 to
  // 116 and is skipped. The subtraction is done in 64 bits so it cannot overflow.
  if (int64_t(cut.Right) - cut.Left < 1 || int64_t(cut.Bottom) - cut.Top < 1) return;
  // Both slice routines use the cache without testing it, so it has to exist before DrawBoxShadow
  // is called.
  if (!FBlurCache) FBlurCache = std::make_unique<TDXBlurCache>();
  // Only outer shadows with one corner radius are drawn here.
  if (!Props.OneBorderRadius || Props.Inset) return;
  // The rectangle passed on already includes the shadow's offsets, while Props.R is still the box
  // itself. The routines below depend on that difference.
  DrawBoxShadow(TRectF(float(SR.Left), float(SR.Top), float(SR.Right), float(SR.Bottom)), Path, Props);
}

// True means the shadow is dealt with, which includes the cases where nothing can be seen. Only
// false makes DrawShadow go on to the slices.
bool THtCanvasDX::drawOuterShadow(const THtShadowProps& Props) {
  if (!Props.OneBorderRadius) return true;  // this canvas draws no such shadow
  const int pad = ShadowPad(Props.Blur);
  // The shadow's extent and the box (whose cut-out lies in it), cut to what
  // the scene shows.
  const TRectF shadow = ShadowRect(Props, pad);
  TRectF area(std::min(shadow.Left, Props.R.Left), std::min(shadow.Top, Props.R.Top),
              std::max(shadow.Right, Props.R.Right), std::max(shadow.Bottom, Props.R.Bottom));
  THtMatrixData inv = FCurrentMatrix;
  if (!inv.Inverse()) return true;
  const TRectF v = inv.TransformRect(TRectF(float(Scene.ClipRect.Left), float(Scene.ClipRect.Top),
                                            float(Scene.ClipRect.Right), float(Scene.ClipRect.Bottom)));
  // One spare unit is kept around the view, and the result is rounded outwards to whole units so
  // that the bitmap has one pixel per canvas unit.
  area = TRectF(std::floor(std::max(area.Left, v.Left - 1)), std::floor(std::max(area.Top, v.Top - 1)),
                std::ceil(std::min(area.Right, v.Right + 1)), std::ceil(std::min(area.Bottom, v.Bottom + 1)));
  if (!(area.Right > area.Left) || !(area.Bottom > area.Top)) return true;
  const double w = double(area.Right) - area.Left, h = double(area.Bottom) - area.Top;
  // The product is taken in double, so huge areas cannot overflow, and the size is settled before
  // any bitmap is allocated.
  if (!(w * h <= double(HtMaxSmallShadowPixels))) return false;
  THtBitmapGP B(int(w), int(h), true);
  B.FillRect(TRect(0, 0, int(w), int(h)), 0);
  {
    if (!FShadowPainter) FShadowPainter = std::make_unique<THtCanvasGP>();
    THtCanvasGP& painter = *FShadowPainter;
    THtCanvasScene scene;
    scene.Init(TRect(0, 0, int(w), int(h)), B.Canvas());
    scene.Bitmap = &B;
    painter.BeginScene(scene);
    // Moves the corner of the area to the bitmap's origin, so Props can be passed on unchanged.
    // The scene must be ended before the bitmap is converted below.
    painter.TranslateTransform(-area.Left, -area.Top);
    painter.DrawShadow(nullptr, Props);
    painter.EndScene();
  }
  std::shared_ptr<ID2D1Bitmap> bmp = BitmapToD2DBitmap(&B);
  if (!bmp) return true;
  D2D1_RECT_F d{area.Left, area.Top, area.Right, area.Bottom};
  // Whole-unit edges make this a pixel for pixel copy at scale 1, so no filtering is wanted.
  // Props.Opacity went to the painter with the rest of Props and is not applied again here.
  FContext->DrawBitmap(bmp.get(), &d, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
  return true;
}

void THtCanvasDX::drawInsetShadow(const THtShadowProps& Props) {
  THtShadowProps p = Props;
  const float w = p.R.Right - p.R.Left, h = p.R.Bottom - p.R.Top;
  if (!(w > 0) || !(h > 0)) return;
  // A radius cannot exceed half the shorter side: a 40 x 20 box with radius 15 gets 10. The size
  // test above also guarantees that the upper bound is not below the lower one, as std::clamp
  // requires.
  p.MaxBorderRadius = std::clamp(p.MaxBorderRadius, 0.0f, std::min(w, h) / 2);
  p.Blur = std::clamp(p.Blur, 0.0f, HtMaxShadowBlur);
  TRectF view = p.R;
  THtMatrixData inv = FCurrentMatrix;
  // Limits the work to the visible part of the box. If the matrix has no inverse, the whole box is
  // rendered.
  if (inv.Inverse()) {
    const TRectF v = inv.TransformRect(TRectF(float(Scene.ClipRect.Left), float(Scene.ClipRect.Top),
                                              float(Scene.ClipRect.Right), float(Scene.ClipRect.Bottom)));
    view = TRectF(std::max(view.Left, v.Left), std::max(view.Top, v.Top), std::min(view.Right, v.Right),
                  std::min(view.Bottom, v.Bottom));
  }
  THtCanvasGP painter;
  TRectF where;
  std::unique_ptr<THtBitmap> B = RenderInsetShadow(painter, p, ShadowPad(p.Blur), view, where);
  if (!B) return;
  std::shared_ptr<ID2D1Bitmap> bmp = BitmapToD2DBitmap(B.get());
  if (!bmp) return;
  D2D1_RECT_F d{where.Left, where.Top, where.Right, where.Bottom};
  // where is filled in by RenderInsetShadow and says where the bitmap belongs. The opacity is
  // applied at this point, 255 being fully opaque.
  FContext->DrawBitmap(bmp.get(), &d, p.Opacity / 255.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}

// Pushes a layer that lets drawing through around the box but not inside it. R is the shifted
// shadow rectangle. The layer stays pushed and is not recorded in the saved state, so the caller
// must pop it before other clips or layers are popped.
void THtCanvasDX::BuildShadowMask(const TRectF& R, int S, float HOffset, float VOffset, float Radius) {
  D2D1_LAYER_PARAMETERS lp;
  lp.contentBounds = {R.Left - S, R.Top - S, R.Right + S, R.Bottom + S};
  lp.maskAntialiasMode = D2D1_ANTIALIAS_MODE_ALIASED;
  lp.opacity = 1;
  std::shared_ptr<ID2D1Layer> layer;
  OleCheck(FContext->CreateLayer(nullptr, &layer));
  THtPathDX mask(true);
  // With alternate filling the second figure becomes a hole in the first.
  mask.SetFillModeWinding(false);
  mask.MoveTo(R.Left - S, R.Top - S);
  mask.LineTo(R.Right + S, R.Top - S);
  mask.LineTo(R.Right + S, R.Bottom + S);
  mask.LineTo(R.Left - S, R.Bottom + S);
  mask.CloseFigure();
  // Taking the offsets off again gives the box: for a box starting at 10 and HOffset 4, R.Left is
  // 14 and L is 10.
  const float L = R.Left - HOffset, T = R.Top - VOffset, Rt = R.Right - HOffset, B = R.Bottom - VOffset;
  if (Radius < 1) {
    // The hole is half a unit smaller than the box on each side, so the shadow reaches slightly
    // under the box's edge and leaves no gap.
    mask.MoveTo(L + 0.5f, T + 0.5f);
    mask.LineTo(L + 0.5f, B - 0.5f);
    mask.LineTo(Rt - 0.5f, B - 0.5f);
    mask.LineTo(Rt - 0.5f, T + 0.5f);
  } else {
    const float p = Radius, d = 2 * Radius;
    mask.MoveTo(L + p, T + 0.5f);
    mask.AddArc(L + 0.5f, T + 0.5f, d, d, 270, -90, 0);
    mask.LineTo(L + 0.5f, B - p);
    mask.AddArc(L + 0.5f, B - d - 0.5f, d, d, 180, -90, 0);
    mask.LineTo(Rt - p, B - 0.5f);
    mask.AddArc(Rt - d - 0.5f, B - d - 0.5f, d, d, 90, -90, 0);
    mask.LineTo(Rt - 0.5f, T + p);
    mask.AddArc(Rt - d - 0.5f, T + 0.5f, d, d, 0, -90, 0);
  }
  mask.CloseFigure();
  mask.EndPath();
  lp.geometricMask = mask.Geometry.get();
  FContext->PushLayer(lp, layer.get());
}

// Large shadows are put together from a blurred corner tile and two edge profiles, mirrored to all
// sides, so the blurring cost does not grow with the box. R is the shifted rectangle.
void THtCanvasDX::DrawBoxShadow(const TRectF& R, THtPath* Path, const THtShadowProps& Props) {
  const int r = int(std::ceil(Props.MaxBorderRadius));
  const int b = int(std::ceil(Props.Blur * 2.5f));
  // S is how far the pieces reach to either side of the box's edge, and corner and edge pieces
  // meet S - q inside the box. Blur 8, radius 6 and HOffset 4 give S = 20, q = 5 and T = 35.
  const int S = std::max({b, 2 * r, int(std::ceil(Props.HOffset)), 3});
  const int q = S / 4, T = 2 * S - q;
  const int W = RoundHalfEven(R.Right - R.Left), H = RoundHalfEven(R.Bottom - R.Top);
  if (Path && !Path->Empty())
    if (auto* dx = dynamic_cast<THtPathDX*>(Path); dx && !dx->FClosed) dx->EndPath();
  // Boxes below 10000 square units are blurred whole: 100 x 99 goes there, 100 x 100 is sliced.
  // The path had to be ended first because that routine fills its geometry.
  if (int64_t(W) * H < 10000) {
    DrawSmallShadow(Path, Props);
    return;
  }
  if (!SurfaceWithinBudget(2 * S, 2 * S)) return;
  bool pushed = false;
  // A box without a background would let the shadow show through it, so its area is masked out.
  if (!Props.HasBackground) {
    BuildShadowMask(R, S, Props.HOffset, Props.VOffset, Props.MaxBorderRadius);
    pushed = true;
  }
  // Pops the mask on every return below, and also when OleCheck raises. An unbalanced layer would
  // break the target's later pops.
  struct TPop {
    ID2D1RenderTarget* Target;
    bool& Pushed;
    ~TPop() {
      if (Pushed) Target->PopLayer();
    }
  } pop{FContext.get(), pushed};
  TDXBlurCache& cache = *FBlurCache;
  if (!cache.Same(r, Props.Blur, Props.Color, false, float(W), float(H), Props.HOffset, Props.VOffset)) {
    THtBitmapGP B(2 * S, 2 * S, true);
    if (!B.Surface()) return;
    // The blur's standard deviation is half the blur length, as on the other
    // canvases: the same shadow in size and strength.
    const float sigma = Props.Blur / 2;
    TGaussKernel K;
    // The kernel is made under the same threshold that guards the blur further down; the two
    // conditions must stay equal.
    if (sigma > 0.1f) MakeGaussKernel(K, sigma, 255, 1);
    if (Props.MaxBorderRadius > 0) B.Surface()->Fill(0);
    std::shared_ptr<ID2D1DCRenderTarget> target;
    D2D1_RENDER_TARGET_PROPERTIES rp = D2D1RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
        0, 0, 2, 0);
    if (FAILED(D2DHelper().D2DFactory->CreateDCRenderTarget(rp, &target)) || !target) return;
    RECT br{0, 0, 2 * S, 2 * S};
    OleCheck(target->BindDC(B.Handle, &br));
    target->BeginDraw();
    if (Props.MaxBorderRadius == 0) target->Clear(nullptr);
    std::shared_ptr<ID2D1SolidColorBrush> brush;
    target->CreateSolidColorBrush(ColorF(Props.Color), nullptr, &brush);
    const float fs = float(S);
    if (Props.MaxBorderRadius < 1) {
      // Only the box's top right corner is drawn, at the tile's centre (S, S): the box fills the
      // lower left quarter. The rounded variant extends far beyond the tile, so its other three
      // corners stay outside.
      target->FillRectangle({0, fs, fs, 2 * fs}, brush.get());
    } else {
      target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
      target->FillRoundedRectangle({{-10 * fs, fs, fs, 10 * fs}, Props.MaxBorderRadius, Props.MaxBorderRadius},
                                   brush.get());
    }
    target->EndDraw();
    if (sigma > 0.1f) {
      B.Surface()->Flush();
      BlurBitmapRect(pixelMap(B), K, TRect(0, 0, 2 * S - 1, 2 * S - 1), TRect(-1, -1, -1, -1));
      B.Surface()->MarkDirty();
    }
    cache.BA = BitmapRectToD2DBitmap(&B, TRect(std::min(2 * S - 1, q), 0, 2 * S, std::max(0, 2 * S - q - 1)));
    // Edge profiles: a row across the vertical edge, far from the corner.
    const int row = 2 * S - q - 1;
    B.Surface()->Flush();
    const uint8_t* src = B.Surface()->ScanLine(row);
    D2D1_BITMAP_BRUSH_PROPERTIES bp;
    // Each profile is one pixel thick; clamping or mirroring that pixel stretches it along the
    // whole edge.
    bp.extendModeX = D2D1_EXTEND_MODE_CLAMP;
    bp.extendModeY = D2D1_EXTEND_MODE_MIRROR;
    bp.interpolationMode = D2D1_BITMAP_INTERPOLATION_MODE_LINEAR;
    {
      THtBitmapGP E(2 * S, 1, true);
      E.Surface()->Flush();
      std::memcpy(E.Surface()->ScanLine(0), src, size_t(2 * S) * 4);
      E.Surface()->MarkDirty();
      // Cleared first, so a failed conversion leaves a null brush and the test before the drawing
      // stops there.
      cache.BR.reset();
      if (auto bmp = BitmapToD2DBitmap(&E)) FContext->CreateBitmapBrush(bmp, &bp, nullptr, &cache.BR);
    }
    {
      // Across a horizontal edge, transparent at the top.
      THtBitmapGP E(1, 2 * S, true);
      E.Surface()->Flush();
      // Turns the row upright and reverses it: pixel 0, inside the box, goes to the last row 2S -
      // 1, and the outermost pixel goes to row 0.
      for (int i = 0; i < 2 * S; ++i) std::memcpy(E.Surface()->ScanLine(2 * S - 1 - i), src + size_t(i) * 4, 4);
      E.Surface()->MarkDirty();
      cache.BT.reset();
      if (auto bmp = BitmapToD2DBitmap(&E)) FContext->CreateBitmapBrush(bmp, &bp, nullptr, &cache.BT);
    }
  }
  if (!cache.BR || !cache.BT || !cache.BA) return;
  const float HR = R.Bottom - R.Top, WR = R.Right - R.Left, P = Props.Opacity / 255.0f;
  const float fs = float(S), fq = float(q), fT = float(T);
  // The centre: under the box unless the shadow moved further than S.
  if (std::fabs(Props.HOffset) > fs || std::fabs(Props.VOffset) > fs) {
    SetSolidColor(Props.Color);
    FDXSolidBrush->SetOpacity(P);
    FContext->FillRectangle({R.Left + fs - fq - 1, R.Top + fs - fq - 1, R.Right - fs + fq + 1, R.Bottom - fs + fq + 1},
                            FDXSolidBrush.get());
    // Solid colours share this brush, so its opacity must return to 1 or later fills would come
    // out faint.
    FDXSolidBrush->SetOpacity(1);
  }
  // Soft edges on the pieces would show as seams where they meet.
  FContext->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
  cache.BR->Opacity = P;
  cache.BT->Opacity = P;
  D2D1_MATRIX_3X2_F M0;
  FContext->GetTransform(&M0);
  // Puts the profile's middle on the right edge. The strip runs from S - q below the top to S - q
  // above the bottom: with S = 20, q = 5 and height 200 it is 170 high, and the corner tiles cover
  // the rest.
  FContext->SetTransform(D2D1MatrixMultiply(D2D1TranslationMatrix(R.Right - fs, R.Top + fs - fq), M0));
  FContext->FillRectangle({0, 0, fT, HR - 2 * fs + 2 * fq}, cache.BR.get());
  // The same profile mirrored, with its solid end at R.Left + S and its middle on the left edge.
  FContext->SetTransform(D2D1MatrixMultiply(matrixOf(-1, 0, 0, 1, R.Left + fs, R.Top + fs - fq), M0));
  FContext->FillRectangle({0, 0, fT, HR - 2 * fs + 2 * fq}, cache.BR.get());
  FContext->SetTransform(D2D1MatrixMultiply(D2D1TranslationMatrix(R.Left + fs - fq, R.Top - fs), M0));
  FContext->FillRectangle({0, 0, WR - 2 * fs + 2 * fq, fT}, cache.BT.get());
  FContext->SetTransform(D2D1MatrixMultiply(matrixOf(1, 0, 0, -1, R.Left + fs - fq, R.Bottom + fs - 0.5f), M0));
  FContext->FillRectangle({0, fT, WR - 2 * fs + 2 * fq, 0}, cache.BT.get());
  FContext->SetTransform(M0);
  // The tile was cut q columns in from the left, so it is placed q further right than the edge
  // strip and ends at R.Right + S.
  D2D1_RECT_F tr{R.Right - fs + fq, R.Top - fs, R.Right - fs + fq + fT, R.Top - fs + fT};
  FContext->DrawBitmap(cache.BA.get(), &tr, P, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
  // The remaining corners are reflections of the same tile. Each matrix builds on the one before
  // it: N1 mirrors sideways for the top left, and N2 adds a vertical flip for the bottom left.
  const D2D1_MATRIX_3X2_F N1 = D2D1MatrixMultiply(matrixOf(-1, 0, 0, 1, R.Left - fs, R.Top - fs), M0);
  FContext->SetTransform(N1);
  D2D1_RECT_F tl{-fT, 0, 0, fT};
  FContext->DrawBitmap(cache.BA.get(), &tl, P, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
  const D2D1_MATRIX_3X2_F N2 = D2D1MatrixMultiply(matrixOf(1, 0, 0, -1, 0, HR + fq), N1);
  FContext->SetTransform(N2);
  D2D1_RECT_F bl{-fT, -fT, 0, 0};
  FContext->DrawBitmap(cache.BA.get(), &bl, P, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
  // A second sideways mirror cancels the first, leaving only the vertical flip, and shifts by the
  // box's width to reach the bottom right.
  FContext->SetTransform(D2D1MatrixMultiply(matrixOf(-1, 0, 0, 1, float(-W) - fq, 0), N2));
  D2D1_RECT_F brr{0, -fT, fT, 0};
  FContext->DrawBitmap(cache.BA.get(), &brr, P, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
  // The rest of the canvas relies on the transform that was set before the pieces were drawn.
  FContext->SetTransform(M0);
}

void THtCanvasDX::DrawSmallShadow(THtPath* Path, const THtShadowProps& Props) {
  const TRectF& R = Props.R;
  const int b = int(std::ceil(Props.Blur * 2.5f));
  // The bitmap holds the box with a margin of b on each side: a 60 x 40 box with blur 8 has b = 20
  // and needs 100 x 80.
  const int W2 = RoundHalfEven(R.Right - R.Left + 2 * b), H2 = RoundHalfEven(R.Bottom - R.Top + 2 * b);
  TDXBlurCache& cache = *FBlurCache;
  const bool cached = cache.BA && cache.Same(RoundHalfEven(Props.MaxBorderRadius), Props.Blur, Props.Color, true,
                                             R.Right - R.Left, R.Bottom - R.Top, Props.HOffset, Props.VOffset);
  if (!cached) {
    if (W2 <= 0 || H2 <= 0 || !SurfaceWithinBudget(W2, H2)) return;
    THtBitmapGP B(W2, H2, true);
    if (!B.Surface()) return;
    std::shared_ptr<ID2D1DCRenderTarget> target;
    {
      std::lock_guard<std::mutex> lock(D2DHelper().Lock);
      D2D1_RENDER_TARGET_PROPERTIES rp = D2D1RenderTargetProperties(
          D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
          0, 0, 2, 0);
      if (FAILED(D2DHelper().D2DFactory->CreateDCRenderTarget(rp, &target)) || !target) return;
    }
    RECT br{0, 0, W2, H2};
    OleCheck(target->BindDC(B.Handle, &br));
    target->BeginDraw();
    std::shared_ptr<ID2D1SolidColorBrush> brush;
    target->CreateSolidColorBrush(ColorF(Props.Color), nullptr, &brush);
    // Puts the box's corner at (b, b) in the bitmap. The transform stays in force when the target
    // is opened again to cut out the box, so that step can use canvas coordinates as well.
    target->SetTransform(D2D1TranslationMatrix(float(b) - R.Left, float(b) - R.Top));
    auto* dx = dynamic_cast<THtPathDX*>(Path);
    if (dx && dx->Geometry && !dx->Empty()) {
      target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
      target->FillGeometry(dx->Geometry.get(), brush.get());
    } else if (Props.MaxBorderRadius < 1) {
      target->FillRectangle({R.Left, R.Top, R.Right, R.Bottom}, brush.get());
    } else {
      target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
      target->FillRoundedRectangle({{R.Left, R.Top, R.Right, R.Bottom}, Props.MaxBorderRadius, Props.MaxBorderRadius},
                                   brush.get());
    }
    target->EndDraw();
    if (Props.Blur / 2 >= 0.1f) {
      B.Surface()->Flush();
      // The blur works on the pixels just drawn, so it has to follow EndDraw. The rectangle is the
      // box's place inside the margins.
      BlurBitmap32(pixelMap(B), TRect(b, b, W2 - b, H2 - b), Props.Blur / 2, Props.Color,
                   int(std::ceil(Props.MaxBorderRadius)), Props.OneBorderRadius);
      B.Surface()->MarkDirty();
    }
    // The box itself is cut out of its shadow.
    if (Props.MaxBorderRadius <= 1) {
      target->BeginDraw();
      // The finished bitmap is drawn moved by the offsets, so the box's own place in it lies the
      // same distance the other way. Clear respects the clip and empties just that part.
      target->PushAxisAlignedClip({R.Left - Props.HOffset, R.Top - Props.VOffset, R.Right - Props.HOffset - 1,
                                   R.Bottom - Props.VOffset - 1},
                                  D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
      target->Clear(nullptr);
      target->PopAxisAlignedClip();
      target->EndDraw();
    } else {
      // An axis-aligned clip cannot follow round corners, so the pixels are zeroed directly, in
      // bitmap coordinates: with b = 20 and HOffset 4 the box starts at column 16.
      ClearRoundRectPixels(&B,
                           TRectF(b - Props.HOffset, b - Props.VOffset, b - Props.HOffset + R.Right - R.Left,
                                  b - Props.VOffset + R.Bottom - R.Top),
                           Props.MaxBorderRadius);
    }
    cache.BA = BitmapToD2DBitmap(&B);
    if (!cache.BA) return;
  }
  // Here the offsets are added to the unshifted box, less the margin. A box at 10 with b = 20 and
  // HOffset 4 puts the bitmap at -6.
  const float l = R.Left - b + Props.HOffset, t = R.Top - b + Props.VOffset;
  D2D1_RECT_F d{l, t, l + W2, t + H2};
  FContext->DrawBitmap(cache.BA.get(), &d, Props.Opacity / 255.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}

// ---------------------------------------------------------------- blur

void THtCanvasDX::BlurRect(const TRectF& R, THtPath*, float BlurRadius) {
  if (!(BlurRadius > 0) || !drawing()) return;
  const TRectF D = FCurrentMatrix.TransformRect(R);
  const double dw = std::ceil(double(D.Right) - D.Left), dh = std::ceil(double(D.Bottom) - D.Top);
  // The sizes are capped at 1e9 before the cast, which keeps the conversion defined, and are then
  // checked against the budget before the bitmap is made.
  if (!(dw > 0) || !(dh > 0) || !SurfaceWithinBudget(int64_t(std::min(dw, 1e9)), int64_t(std::min(dh, 1e9)))) return;
  // The effect exists only on a window's device context.
  std::shared_ptr<ID2D1DeviceContext> dc = std::dynamic_pointer_cast<ID2D1DeviceContext>(FContext);
  if (!dc || FContext != FDeviceContext) return;
  const int w = int(dw), h = int(dh);
  const int left = int(roundHalfAway(D.Left)), top = int(roundHalfAway(D.Top));
  D2D1_BITMAP_PROPERTIES props;
  props.pixelFormat = D2D1PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE);
  std::shared_ptr<ID2D1Bitmap> bmp;
  // The effect needs a bitmap as its input and cannot read the target it draws to, so the area is
  // copied first.
  OleCheck(FContext->CreateBitmap({UINT32(w), UINT32(h)}, nullptr, 0, props, &bmp));
  D2D1_POINT_2U at{0, 0};
  D2D1_RECT_U src{UINT32(std::max(left, 0)), UINT32(std::max(top, 0)), UINT32(std::max(left + w, 0)),
                  UINT32(std::max(top + h, 0))};
  OleCheck(bmp->CopyFromRenderTarget(&at, FContext.get(), &src));
  std::shared_ptr<ID2D1Effect> effect;
  OleCheck(dc->CreateEffect(CLSID_D2D1GaussianBlur, &effect));
  // With a hard border the edge pixels are extended outwards for the blur, so the rim does not
  // fade into transparency.
  OleCheck(effect->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, float(D2D1_BORDER_MODE_HARD)));
  effect->SetInput(0, bmp);
  // BlurRadius is used as the standard deviation itself, whereas the box shadows take half their
  // blur length.
  OleCheck(effect->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, BlurRadius));
  OleCheck(effect->SetValue(D2D1_GAUSSIANBLUR_PROP_OPTIMIZATION, 0));
  // The position is already in device pixels, so the canvas matrix must not be applied again;
  // setDeviceTransform puts it back after drawing.
  FContext->SetTransform(D2D1IdentityMatrix());
  FContext->PushAxisAlignedClip({float(left), float(top), float(left + w), float(top + h)},
                                D2D1_ANTIALIAS_MODE_ALIASED);
  // Pops the clip when the block below ends, even if the drawing raises.
  struct TPop {
    THtCanvasDX* C;
    ~TPop() {
      C->FContext->PopAxisAlignedClip();
    }
  };
  std::shared_ptr<ID2D1Image> output;
  effect->GetOutput(&output);
  {
    TPop pop{this};
    D2D1_POINT_2F offset{float(left), float(top)};
    dc->DrawImage(output.get(), &offset, nullptr, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
                  D2D1_COMPOSITE_MODE_SOURCE_OVER);
    setDeviceTransform();
  }
}

}  // namespace ht
