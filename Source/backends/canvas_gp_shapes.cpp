// THtCanvasGP: outlines, fills with radial gradients, images, tiles,
// off-screen bitmaps, blurs and the classic control pictures.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "backends/canvas_gp.h"
#include "canvas/bitmap_effects.h"
#include "canvas/blur.h"
#include "canvas/geometry.h"
#include "backends/d2d_helper.h"
#include "platform/d2d/wic.h"
#include "platform/gdi/gdi_controls.h"

namespace ht {

namespace {

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. Callers round the edges of a
// rectangle and subtract, so that neighbours sharing an edge also share the rounded pixel.
int roundPx(float v) { return int(std::lround(v)); }

// The path gradient of a radial brush: the centre takes the first colour,
// and the gradient's positions (counted from the centre) are turned into
// the path gradient's, counted from the boundary.
}  // namespace

// Both lists must hold at least one stop, since front() and back() are read without a check;
// surplus entries of the longer list are ignored. Stops red at 0.25 and blue at 0.75 become blue
// at 0.25 and red at 0.75, then get padded to blue 0, blue 0.25, red 0.75, red 1.
void SetRadialStops(gdiplus::PathGradientBrush& B, const THtBrush& Brush) {
  const size_t n = std::min(Brush.GradientColors.size(), Brush.GradientPositions.size());
  std::vector<gdiplus::ARGB> colors;
  std::vector<gdiplus::REAL> positions;
  // Walking from the last stop to the first makes the mirrored positions ascend, the order GDI+
  // needs for interpolation colours.
  for (size_t i = n; i-- > 0;) {
    colors.push_back(Brush.GradientColors[i]);
    positions.push_back(1 - std::clamp(Brush.GradientPositions[i], 0.0f, 1.0f));
  }
  // GDI+ takes interpolation positions only when the first is 0 and the last is 1. Repeating the
  // end colours fills the gaps with a flat band, and turns a single stop into the two entries
  // needed at least.
  if (positions.front() > 0) {
    colors.insert(colors.begin(), colors.front());
    positions.insert(positions.begin(), 0);
  }
  if (positions.back() < 1) {
    colors.push_back(colors.back());
    positions.push_back(1);
  }
  B.SetCenterColor(Brush.GradientColors[0]);
  B.SetInterpolationColors(colors.data(), positions.data(), int(colors.size()));
}

namespace {

}  // namespace

// ---------------------------------------------------------------- outlines

void THtCanvasGP::DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2) {
  // A null pen or a pen of another backend gives null here, and the call then draws nothing; the
  // other drawing methods guard their arguments the same way.
  auto* pen = dynamic_cast<THtPenGP*>(Pen);
  if (!G || !pen) return;
  // The line ends as the pen says, as on the other canvases: a border side
  // drawn alone ends flat at the box, sides that meet reach into their
  // corners with square caps.
  const gdiplus::SmoothingMode old = G->GetSmoothingMode();
  // The test is exact and made in document units. Smoothing would spread a straight line that
  // falls between pixels over two paler rows; the old mode is put back below because G is shared
  // by all drawing.
  if (x1 == x2 || y1 == y2) G->SetSmoothingMode(gdiplus::SmoothingModeNone);
  pen->SetWidth(SnapWidth(pen->GetWidth()));
  G->DrawLine(&pen->Pen, x1, y1, x2, y2);
  G->SetSmoothingMode(old);
}

void THtCanvasGP::DrawArc(THtPen* Pen, float X, float Y, float w, float h, float StartAngle, float SweepAngle) {
  auto* pen = dynamic_cast<THtPenGP*>(Pen);
  if (!G || !pen) return;
  const float width = pen->GetWidth();
  // The box moves by half the pen width but keeps its size, so the caller has to allow for the pen
  // in w and h. With X 10, w 20 and a pen of 4 the arc runs from 12 to 32 and its ink from 10 to
  // 34.
  G->DrawArc(&pen->Pen, X + width / 2, Y + width / 2, w, h, StartAngle, SweepAngle);
}

void THtCanvasGP::DrawEllipse(THtPen* Pen, float X, float Y, float w, float h) {
  auto* pen = dynamic_cast<THtPenGP*>(Pen);
  // The box goes to GDI+ as given, without the half-pen shift of DrawArc or the width snapping of
  // DrawRectangle.
  if (G && pen) G->DrawEllipse(&pen->Pen, X, Y, w, h);
}

void THtCanvasGP::DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) {
  auto* pen = dynamic_cast<THtPenGP*>(Pen);
  if (!G || !pen) return;
  pen->SetAlignInset(true);
  if ((w > 1000 || h > 1000) && pen->GetStyle() != hpsSolid) {
    // Long dashed outlines cost far more than they show.
    const THtPenStyle style = pen->GetStyle();
    // The pen belongs to the caller, so the solid style lasts for this one call and the dashed
    // style is put back after it.
    pen->SetStyle(hpsSolid);
    G->DrawRectangle(&pen->Pen, gdiplus::RectF(SnapToPixel(X), SnapToPixel(Y), SnapToPixel(w), SnapToPixel(h)));
    pen->SetStyle(style);
    return;
  }
  pen->Pen.SetStartCap(gdiplus::LineCap(0x11));
  // The unsnapped width is kept and restored, so that a later draw at another zoom snaps from the
  // real width and not from one already rounded for this scale.
  const float width = pen->GetWidth();
  pen->SetWidth(SnapWidth(width));
  G->DrawRectangle(&pen->Pen, gdiplus::RectF(X, Y, w, h));
  pen->Pen.SetStartCap(gdiplus::LineCapFlat);
  G->SetSmoothingMode(gdiplus::SmoothingModeAntiAlias);
  pen->SetWidth(width);
  pen->SetAlignInset(false);
}

// ---------------------------------------------------------------- fills

void THtCanvasGP::FillRectangle(THtBrush* Brush, float X, float Y, float w, float h) {
  auto* brush = dynamic_cast<THtBrushGP*>(Brush);
  // Written as !(w > 0) so that NaN is turned away along with zero and negative sizes.
  if (!G || !brush || !(w > 0) || !(h > 0)) return;
  // GDI+ centres pixels on whole coordinates: half a document pixel up and
  // left covers whole pixels. Under a scale of the drawing's own (an svg
  // viewBox) half a unit would move the fill by several pixels: the shift
  // is taken back to document pixels.
  const float* m = FCurrentMatrix.Data;
  const float scene = ScaleFactor() > 0 ? ScaleFactor() : 1.0f;
  const bool scaled = m[0] > 0 && m[3] > 0 && m[1] == 0 && m[2] == 0;
  // With a scene scale of 2 and a drawing scale of 4 on top, m[0] is 8 and the shift is 0.5 * 2 /
  // 8 = 0.125 units, which is one device pixel. A plain 0.5 would move the fill by four. Mirrored,
  // rotated or skewed matrices keep the plain half unit.
  const float halfX = scaled ? 0.5f * scene / m[0] : 0.5f, halfY = scaled ? 0.5f * scene / m[3] : 0.5f;
  // Only the origin is snapped; width and height stay as passed.
  const gdiplus::RectF r(SnapToPixel(X) - halfX, SnapToPixel(Y) - halfY, w, h);
  if (brush->Kind == hbRadial) {
    if (brush->GradientColors.empty()) return;
    // A path gradient paints nothing outside its own path, so the last colour is laid over the
    // whole rectangle first and the gradient goes on top of it.
    gdiplus::SolidBrush outside(brush->GradientColors.back());
    G->FillRectangle(&outside, r);
    gdiplus::GraphicsPath ellipse;
    const float rad = brush->Radius;
    // The ellipse is placed by the brush's offset plus its centre: offset 10, centre 50 and radius
    // 50 give a box from 10 to 110. FillPath places its ellipse by the centre alone.
    ellipse.AddEllipse(brush->OffsetX + brush->CX - rad, brush->OffsetY + brush->CY - rad, 2 * rad, 2 * rad);
    auto pg = std::make_unique<gdiplus::PathGradientBrush>(&ellipse);
    SetRadialStops(*pg, *brush);
    // The gradient is rebuilt at every radial fill and handed to the brush object, which owns it
    // and drops the one built before.
    brush->Brush = std::move(pg);
  }
  if (brush->Brush) G->FillRectangle(brush->Brush.get(), r);
}

void THtCanvasGP::FillEllipse(THtBrush* Brush, float X, float Y, float w, float h) {
  auto* brush = dynamic_cast<THtBrushGP*>(Brush);
  if (!G || !brush) return;
  // A radial fill is turned into a closed path of a full 360 degree arc and left to FillPath, so
  // the focus and the brush matrix are handled there too. Other brushes are filled directly.
  if (brush->Kind == hbRadial) {
    std::unique_ptr<THtPath> path = PathClass()->Create(false);
    path->MoveTo(X, Y);
    path->AddArc(X, Y, w, h, 0, 360, 0);
    path->CloseFigure();
    FillPath(Brush, path.get());
    return;
  }
  if (brush->Brush) G->FillEllipse(brush->Brush.get(), X, Y, w, h);
}

void THtCanvasGP::FillPath(THtBrush* Brush, THtPath* Path) {
  auto* brush = dynamic_cast<THtBrushGP*>(Brush);
  auto* path = dynamic_cast<THtPathGP*>(Path);
  if (!G || !brush || !path) return;
  if (brush->Kind == hbRadial) {
    if (brush->GradientColors.empty()) return;
    // Outside the gradient ellipse the last colour goes on, as in CSS.
    gdiplus::SolidBrush outside(brush->GradientColors.back());
    G->FillPath(&outside, &path->Path);
    gdiplus::GraphicsPath ellipse;
    const float rad = brush->Radius;
    ellipse.AddEllipse(brush->CX - rad, brush->CY - rad, 2 * rad, 2 * rad);
    auto pg = std::make_unique<gdiplus::PathGradientBrush>(&ellipse);
    // The colours spread from the focus while the ellipse stays around the centre; when the two
    // points differ the gradient becomes lopsided.
    pg->SetCenterPoint(gdiplus::PointF(brush->FX, brush->FY));
    // The transform applies to the brush alone: the gradient is moved or stretched inside the
    // path, and the outline of the path stays where it is.
    if (brush->Matrix.Flags != mfIdentity) {
      gdiplus::Matrix m = ToGPMatrix(brush->Matrix);
      pg->SetTransform(&m);
    }
    SetRadialStops(*pg, *brush);
    brush->Brush = std::move(pg);
  }
  if (brush->Brush) G->FillPath(brush->Brush.get(), &path->Path);
}

// ---------------------------------------------------------------- images

void THtCanvasGP::SetImageColorMatrix(const THtColorMatrix& CM) {
  THtCanvas::SetImageColorMatrix(CM);
  // The 25 values come row by row: index 18 goes to row 3, column 3, the factor from source alpha
  // to result alpha that DrawImage sets from the opacity.
  for (int i = 0; i < 25; ++i) FImageMatrix.m[i / 5][i % 5] = CM[size_t(i)];
}

void THtCanvasGP::DrawImage(THtImage* Image, const TRectF& R, float Opacity) {
  if (!Image) return;
  // Vector images have no GDI+ bitmap to draw here, so the base class takes them before the cast
  // to THtImageGP.
  if (Image->IsVector) {
    THtCanvas::DrawImage(Image, R, Opacity);
    return;
  }
  auto* img = dynamic_cast<THtImageGP*>(Image);
  if (!G || !img || !img->FImage) return;
  const THtMatrixFlag f = FCurrentMatrix.Flags;
  if (f == mfScale || f == mfNegativeScale || f == mfRotation) G->SetInterpolationMode(gdiplus::InterpolationModeBilinear);
  const gdiplus::RectF dest = ToGPRect(R);
  // The plain case skips the image attributes, which would otherwise send each pixel through a
  // colour matrix.
  if (Opacity == 1 && !HasImageColorMatrix()) {
    G->DrawImage(img->FImage.get(), dest);
  } else {
    // This is a copy, so writing the opacity into it leaves FImageMatrix as it was set for the
    // next image.
    gdiplus::ColorMatrix cm = HasImageColorMatrix() ? FImageMatrix : gdiplus::ColorMatrix();
    cm.m[3][3] = Opacity;
    gdiplus::ImageAttributes attr;
    attr.SetColorMatrix(&cm);
    G->DrawImage(img->FImage.get(), dest, 0, 0, gdiplus::REAL(img->FImage->GetWidth()),
                 gdiplus::REAL(img->FImage->GetHeight()), gdiplus::UnitPixel, &attr);
  }
  if (CurrentScale() != 1) G->SetInterpolationMode(gdiplus::InterpolationModeDefault);
}

void THtCanvasGP::TileImage(THtImage* Image, float W, float H, const TRectF& R, const TPointF& Origin, bool RepeatX,
                            bool RepeatY, float Opacity, float Radius) {
  if (!Image) return;
  if (Image->IsVector) {
    THtCanvas::TileImage(Image, W, H, R, Origin, RepeatX, RepeatY, Opacity, Radius);
    return;
  }
  auto* img = dynamic_cast<THtImageGP*>(Image);
  // The negated comparisons catch NaN and the isfinite tests catch infinity; either would end up
  // in the brush's scale.
  if (!G || !img || !img->FImage || !(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H)) return;
  const float iw = float(img->FImage->GetWidth()), ih = float(img->FImage->GetHeight());
  // An image without pixels stops here, before its size is used as a divisor below.
  if (iw < 1 || ih < 1) return;
  gdiplus::ImageAttributes attr;
  if (Opacity != 1) {
    gdiplus::ColorMatrix cm;
    cm.m[3][3] = Opacity;
    attr.SetColorMatrix(&cm);
  }
  gdiplus::TextureBrush brush(img->FImage.get(), gdiplus::WrapModeTile, &attr);
  // The tile is W x H, the size the caller asks for (background-size).
  brush.ScaleTransform(W / iw, H / ih);
  brush.TranslateTransform(R.Left - Origin.X, R.Top - Origin.Y);
  float w = R.Right - R.Left, h = R.Bottom - R.Top;
  // The brush itself repeats in both directions, so a non-repeating axis is held back by the size
  // of the filled rectangle: for R 300 wide and a tile of 100, RepeatX false fills 100.
  if (!RepeatY) h = std::min(h, H);
  if (!RepeatX) w = std::min(w, W);
  // The half unit up and left answers the same GDI+ pixel centring as in FillRectangle.
  if (w > 0 && h > 0) G->FillRectangle(&brush, gdiplus::RectF(R.Left - 0.5f, R.Top - 0.5f, w, h));
}

void THtCanvasGP::DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR, float Opacity) {
  auto* bmp = dynamic_cast<THtBitmapGP*>(B);
  if (!G || !bmp || !bmp->Surface() || SrcR.Right <= SrcR.Left || SrcR.Bottom <= SrcR.Top) return;
  const THtMatrixFlag f = FCurrentMatrix.Flags;
  // AlphaBlend can only stretch upright rectangles, so mirrored and rotated drawing goes through
  // GDI+, which applies the matrix itself.
  if (f == mfNegativeScale || f == mfRotation) {
    core::TCoreSurface* s = bmp->Surface();
    // The GDI+ bitmap is a view on the surface's own pixels, not a copy, so bmp has to outlive it.
    // The format is the premultiplied one.
    gdiplus::Bitmap wrapped(bmp->FWidth, bmp->FHeight, s->Stride(), gdiplus::PixelFormat32bppPARGB, s->ScanLine(0));
    G->SetInterpolationMode(gdiplus::InterpolationModeDefault);
    gdiplus::ColorMatrix cm;
    cm.m[3][3] = Opacity;
    gdiplus::ImageAttributes attr;
    attr.SetColorMatrix(&cm);
    G->DrawImage(&wrapped, ToGPRect(DestR), gdiplus::REAL(SrcR.Left), gdiplus::REAL(SrcR.Top),
                 gdiplus::REAL(SrcR.Right - SrcR.Left), gdiplus::REAL(SrcR.Bottom - SrcR.Top), gdiplus::UnitPixel,
                 &attr);
    return;
  }
  // AlphaBlend gets the DC's pixels and knows nothing of the canvas matrix, so the rectangle is
  // transformed by hand.
  const TRectF d = FCurrentMatrix.TransformRect(DestR);
  // Edges are rounded before the size is taken. From 10.4 to 20.6 gives 10 to 21, a width of 11;
  // rounding the width 10.2 on its own would give 10 and leave a gap before a neighbour that
  // starts at 20.6.
  const int l = roundPx(d.Left), t = roundPx(d.Top);
  gdi::BLENDFUNCTION bf;
  // Opacity 0.5 becomes 127.5 and rounds to 128; values outside 0 to 1 are held at 0 and 255
  // instead of wrapping in the byte.
  bf.SourceConstantAlpha = uint8_t(std::clamp(roundPx(Opacity * 255), 0, 255));
  gdi::AlphaBlend(FCanvasHandle, l, t, roundPx(d.Right) - l, roundPx(d.Bottom) - t, bmp->Handle, SrcR.Left, SrcR.Top,
                  SrcR.Right - SrcR.Left, SrcR.Bottom - SrcR.Top, bf);
}

// ---------------------------------------------------------------- blur and clear

void THtCanvasGP::BlurRect(const TRectF& R, THtPath* BorderPath, float BlurRadius) {
  if (!FCanvasHandle) return;
  const TRectF d = FCurrentMatrix.TransformRect(R);
  TRect P(roundPx(d.Left), roundPx(d.Top), roundPx(d.Right), roundPx(d.Bottom));
  const int radius = roundPx(BlurRadius);
  auto* kept = dynamic_cast<THtBitmapGP*>(Scene.Bitmap);
  // Without a border the kept bitmap is blurred where it stands. A border needs the sharp pixels
  // outside it to survive, so that case goes through a temporary bitmap.
  if (kept && kept->Surface() && !BorderPath) {
    // The buffer holds its rows bottom-up.
    core::TCoreSurface* s = kept->Surface();
    // In a buffer 100 rows high, rows 10 to 30 from the top are rows 70 to 90 from the bottom; top
    // and bottom swap roles to keep the rectangle upright.
    const TRect flipped(P.Left, kept->FHeight - P.Bottom, P.Right, kept->FHeight - P.Top);
    // Direct work on the pixels stands between Flush and MarkDirty, here and in ScaleInPlace; keep
    // that order when adding steps.
    s->Flush();
    BoxBlurRect(kept->Buffer, kept->FWidth, kept->FHeight, ptrdiff_t(kept->FWidth) * 4, flipped, radius);
    s->MarkDirty();
    return;
  }
  // Only the target's pixels (and the blur's reach around them) can change:
  // a tall element needs no bitmap of its whole height.
  if (FCanvasHandle->Bitmap) {
    const core::TCoreSurface& t = FCanvasHandle->Bitmap->Surface;
    // With a target 800 high and radius 10, an element from -500 to 5000 is cut to -10 to 810, so
    // the copy is 820 rows high and not 5500.
    P = TRect(std::max(P.Left, -radius), std::max(P.Top, -radius), std::min(P.Right, t.Width() + radius),
              std::min(P.Bottom, t.Height() + radius));
  }
  const int w = P.Right - P.Left, h = P.Bottom - P.Top;
  if (w <= 0 || h <= 0 || !core::WithinPixelBudget(w, h)) return;
  std::unique_ptr<THtBitmap> tmp = BitmapClass()->Create(w, h, true);
  auto* b = dynamic_cast<THtBitmapGP*>(tmp.get());
  if (!b || !b->Surface()) return;
  // P's top-left corner lands at 0,0 of the temporary bitmap, so from here on its pixels are
  // counted from P.
  b->CopyFromCanvas(Canvas, P);
  b->Surface()->Flush();
  BoxBlurRect(b->Buffer, w, h, ptrdiff_t(w) * 4, TRect(0, 0, w, h), radius);
  b->Surface()->MarkDirty();
  if (auto* border = dynamic_cast<THtPathGP*>(BorderPath)) {
    // Only the part inside the border keeps the blur.
    gdiplus::GraphicsPath cut = border->Path;
    // Under the alternate rule a point inside both the border and the rectangle counts twice and
    // is left out, while a point inside the rectangle alone is filled. The path therefore covers
    // what lies outside the border.
    cut.SetFillMode(gdiplus::FillModeAlternate);
    cut.AddRectangle(gdiplus::RectF(float(P.Left), float(P.Top), float(w), float(h)));
    gdiplus::Graphics g(b->Handle);
    // The rectangle stands at P's place on the target but the bitmap starts at 0,0: with P.Left at
    // 40, x 45 has to land on column 5.
    gdiplus::Matrix m(1, 0, 0, 1, -float(P.Left), -float(P.Top));
    g.SetTransform(&m);
    // Blending a fully transparent colour would change nothing; copying it replaces the blurred
    // pixels and their alpha.
    g.SetCompositingMode(gdiplus::CompositingModeSourceCopy);
    gdiplus::SolidBrush clear(0x00FFFFFF);
    g.FillPath(&clear, &cut);
  }
  b->DrawOnCanvas(Canvas, RectToRectF(P), 255, true);
}

void THtCanvasGP::Clear(uint32_t AColor) {
  auto* kept = dynamic_cast<THtBitmapGP*>(Scene.Bitmap);
  // A kept bitmap still holds the last frame, so only the parts about to be redrawn are cleared:
  // the update rectangles, or the clip rectangle when there are none. Without one, the whole of G
  // is cleared.
  if (kept) {
    if (Scene.UpdateRects.empty())
      kept->FillRect(Scene.ClipRect, AColor);
    else
      for (const TRect& r : Scene.UpdateRects) kept->FillRect(r, AColor);
    return;
  }
  if (G) G->Clear(AColor);
}

// ---------------------------------------------------------------- zoom preview

bool ScaleInPlace(THtBitmapGP& Bitmap, const TRectF& NewRect) {
  core::TCoreSurface* s = Bitmap.Surface();
  return s && ScaleInPlace(*s, Bitmap.FWidth, Bitmap.FHeight, NewRect);
}

bool ScaleInPlace(core::TCoreSurface& Surface, int bw, int bh, const TRectF& NewRect) {
  core::TCoreSurface* s = &Surface;
  // The sums are made in double, so the difference of two huge floats stays finite and is caught
  // by the limit below.
  const double fl = NewRect.Left, ft = NewRect.Top;
  const double fw = double(NewRect.Right) - fl, fh = double(NewRect.Bottom) - ft;
  // Beyond a million pixels either way nothing would fit the budget; the
  // bound also keeps the rounding below inside int.
  constexpr double limit = 1e6;
  for (double v : {fl, ft, fw, fh})
    if (!std::isfinite(v) || std::fabs(v) > limit) return false;
  // A size under half a pixel rounds to 0 and is refused. This check and the failure returns below
  // all come before the first write, which is what lets false mean that nothing changed.
  const int W = int(std::lround(fw)), H = int(std::lround(fh));
  if (W <= 0 || H <= 0 || !core::WithinPixelBudget(W, H)) return false;
  const int L = int(std::lround(fl)), T = int(std::lround(ft));

  s->Flush();
  // The WIC bitmap reads the DIB's own pixels; the scaled picture goes to a
  // buffer of its own, so the source is whole while it is read.
  std::shared_ptr<d2d::IWICImagingFactory> wic = WICImagingFactory();
  // The inner shared_ptr has an empty owner, so the WIC source points at the surface without ever
  // deleting it. That holds only while the source stays local to this call.
  auto source = std::make_shared<d2d::IWICBitmap>(std::shared_ptr<core::TCoreSurface>(std::shared_ptr<void>(), s),
                                                  d2d::GUID_WICPixelFormat32bppPBGRA);
  std::shared_ptr<d2d::IWICBitmapScaler> scaler;
  d2d::HRESULT hr = wic->CreateBitmapScaler(&scaler);
  if (d2d::SUCCEEDED(hr)) hr = scaler->Initialize(source, d2d::UINT(W), d2d::UINT(H), d2d::WICBitmapInterpolationModeLinear);
  if (d2d::FAILED(hr)) return false;
  // Four bytes a pixel and no padding between rows; the copy below finds its source rows by this
  // stride.
  const size_t stride = size_t(W) * 4;
  std::vector<uint8_t> scaled(stride * size_t(H));
  hr = scaler->CopyPixels(nullptr, d2d::UINT(stride), d2d::UINT(scaled.size()), scaled.data());
  if (d2d::FAILED(hr)) return false;

  // The part of the destination inside the bitmap.
  const int x0 = std::max(L, 0), x1 = int(std::min<int64_t>(int64_t(L) + W, bw));
  const int y0 = std::max(T, 0), y1 = int(std::min<int64_t>(int64_t(T) + H, bh));
  // The x test matters when NewRect lies wholly to one side: a negative width would turn into a
  // huge byte count in the memcpy.
  for (int y = y0; y < y1 && x0 < x1; ++y)
    std::memcpy(s->ScanLine(y) + size_t(x0) * 4, scaled.data() + size_t(y - T) * stride + size_t(x0 - L) * 4,
                size_t(x1 - x0) * 4);
  s->MarkDirty();
  return true;
}

bool THtCanvasGP::FastScale(const THtCanvasScene& AScene, const TRectF& NewRect) {
  // The new scene's bitmap wins over the one of the last scene. A null or foreign bitmap leads to
  // the branch that works on the target itself.
  auto* kept = dynamic_cast<THtBitmapGP*>(AScene.Bitmap ? AScene.Bitmap : Scene.Bitmap);
  const int vw = AScene.ViewPort.Right - AScene.ViewPort.Left, vh = AScene.ViewPort.Bottom - AScene.ViewPort.Top;
  if (vw <= 0 || vh <= 0) return false;
  if (!kept) {
    // The last frame went straight onto this target, which still holds it
    // when it is the view's own picture: it is stretched where it stands.
    gdi::HDC dc = CanvasDC(AScene.Canvas);
    if (!dc || !dc->Bitmap || AScene.Canvas != Scene.Canvas || AScene.ViewPort.Left != 0 || AScene.ViewPort.Top != 0)
      return false;
    core::TCoreSurface& s = dc->Bitmap->Surface;
    // The surface has to match the viewport exactly, since all of it is stretched; a larger one
    // would carry pixels that are not part of the view.
    return s.Width() == vw && s.Height() == vh && ScaleInPlace(s, vw, vh, NewRect);
  }
  // ScaleInPlace stretches the bitmap's full size and cuts the result to it, so the viewport's
  // size has to be set first.
  kept->SetSize(vw, vh);
  if (!ScaleInPlace(*kept, NewRect)) return false;
  // In a viewport 800 wide, a NewRect 900 wide is shown at once, while one 700 wide changes only
  // the kept bitmap. The result is true in both cases.
  if (NewRect.Right - NewRect.Left > float(vw))
    kept->DrawOnCanvas(AScene.Canvas, RectToRectF(AScene.ViewPort), 255, false);
  return true;
}

// ---------------------------------------------------------------- control pictures

namespace {

enum class Picture { Check, Radio, Button };

// The classic picture of a control in a transparent bitmap of the pixel
// rectangle's size; drawn by the caller.
void drawControl(THtCanvasGP& C, Picture Kind, const TRectF& R, bool Checked, bool Active, bool HOver,
                 bool Disabled) {
  if (!C.G) return;
  // Check and radio pictures get one more unit on each side: R from 10 to 23 gives 9 to 24, a
  // bitmap 15 wide, where a button gets 13.
  const float grow = Kind == Picture::Button ? 0 : 1;
  const int l = roundPx(R.Left - grow), t = roundPx(R.Top - grow), r = roundPx(R.Right + grow),
            b = roundPx(R.Bottom + grow);
  const int w = r - l, h = b - t;
  if (w <= 0 || h <= 0 || !core::WithinPixelBudget(w, h)) return;
  THtBitmapGP bmp(w, h, true);
  if (!bmp.Surface()) return;
  // The bitmap starts fully transparent, so what the control picture does not cover lets the
  // background through.
  bmp.FillRect(TRect(0, 0, w, h), 0);
  gdi::UINT state = Kind == Picture::Check ? gdi::DFCS_BUTTONCHECK
                    : Kind == Picture::Radio ? gdi::DFCS_BUTTONRADIO
                                             : gdi::DFCS_BUTTONPUSH;
  if (Checked) state |= 0x1400;
  if (Active) state |= gdi::DFCS_PUSHED;
  if (HOver) state |= gdi::DFCS_HOT;
  if (Disabled) state |= gdi::DFCS_INACTIVE;
  gdi::RECT rc{0, 0, w, h};
  gdi::DrawFrameControl(bmp.Handle, &rc, gdi::DFC_BUTTON, state);
  core::TCoreSurface* s = bmp.Surface();
  s->Flush();
  // A radio is drawn smoothed, its edge's coverage in alpha: made opaque,
  // the edge would turn dark.
  if (Kind != Picture::Radio) {
    // The map is a view on the surface's own bits, so the alpha is changed in place, hence the
    // MarkDirty after it.
    THtPixelMap map;
    map.Bits = s->ScanLine(0);
    map.Width = w;
    map.Height = h;
    map.Stride = s->Stride();
    SetBitmapAlphaExcept(map, 255, 0);
    s->MarkDirty();
  }
  // This wraps the pixels of bmp without copying them, so bmp has to live until the picture has
  // been drawn.
  gdiplus::Bitmap pic(w, h, s->Stride(), gdiplus::PixelFormat32bppPARGB, s->ScanLine(0));
  // The mode is saved here and restored after the switch because later images on the same G would
  // otherwise inherit it.
  const gdiplus::InterpolationMode old = C.G->GetInterpolationMode();
  switch (Kind) {
    case Picture::Check:
      C.G->SetInterpolationMode(gdiplus::InterpolationModeHighQuality);
      // The size is in pixels but is passed as document units, so the canvas matrix still scales
      // it: at scale 2, a width of 15 covers 30 device pixels. That is why the interpolation mode
      // counts here.
      C.G->DrawImage(&pic, gdiplus::RectF(R.Left, R.Top - 1, float(w), float(h)));
      break;
    case Picture::Radio:
      C.G->SetInterpolationMode(gdiplus::InterpolationModeBilinear);
      C.G->DrawImage(&pic, gdiplus::RectF(R.Left, R.Top, float(w), float(h)));
      break;
    case Picture::Button:
      C.G->DrawImage(&pic, gdiplus::RectF(R.Left, R.Top, float(w), float(h)));
      break;
  }
  C.G->SetInterpolationMode(old);
}

}  // namespace

// The DPI parameter is left unnamed in the three control methods: the size of the picture comes
// from R alone.
void THtCanvasGP::DrawCheck(const TRectF& R, int, bool Checked, bool Active, bool HOver, bool Disabled) {
  drawControl(*this, Picture::Check, R, Checked, Active, HOver, Disabled);
}

void THtCanvasGP::DrawRadio(const TRectF& R, int, bool Checked, bool Active, bool HOver, bool Disabled) {
  drawControl(*this, Picture::Radio, R, Checked, Active, HOver, Disabled);
}

void THtCanvasGP::DrawButton(const TRectF& R, int, bool Checked, bool Active, bool HOver, bool Disabled) {
  drawControl(*this, Picture::Button, R, Checked, Active, HOver, Disabled);
}

}  // namespace ht
