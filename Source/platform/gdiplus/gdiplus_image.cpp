// GDI+ images, bitmaps, colour matrices, texture and path-gradient brushes,
// and image drawing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gdi/gdi_meta.h"
#include "platform/gdiplus/gdiplus.h"

namespace ht::gdiplus {

// Supplies pixels and paints for drawing: images wrap their active frame or bitmap memory in a
// surface, brushes turn a surface or gradient into a core paint, and Graphics paints through its
// context. A colour matrix is baked into a copy of the surface before painting, except that
// DrawImage passes a matrix differing from identity only in m[3][3] as plain opacity, which
// AlphaOnly detects by exact comparison. A vertical flip stays a flag on the image until a brush
// or DrawImage puts it into a matrix. Text for a metafile is recorded instead of painted, between
// two stretches of drawing.
bool ColorMatrix::AlphaOnly() const {
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j)
      if (!(i == 3 && j == 3) && m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
  return true;
}

namespace {

// A copy of Src with the colour matrix applied (on straight colours).
std::shared_ptr<core::TCoreSurface> applyMatrix(core::TCoreSurface& Src, const ColorMatrix& M) {
  auto out = std::make_shared<core::TCoreSurface>(Src.Width(), Src.Height());
  // Pixels are accessed directly, so Src is flushed before the first read and the copy is marked
  // dirty after the last write.
  Src.Flush();
  for (int y = 0; y < Src.Height(); ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = out->ScanLine(y);
    for (int x = 0; x < Src.Width(); ++x, s += 4, d += 4) {
      const float a = s[3] / 255.0f;
      float in[4] = {0, 0, 0, a};
      // Stored colours are premultiplied, in the order blue, green, red, alpha. Dividing by alpha
      // makes them straight: red 64 at alpha 128 becomes 0.5. At alpha 0 the colours stay 0, which
      // avoids a division by zero.
      if (s[3]) in[0] = s[2] / 255.0f / a, in[1] = s[1] / 255.0f / a, in[2] = s[0] / 255.0f / a;
      float o[4];
      // Each output channel is a column of the matrix, with row 4 as the constant offset. Clamping
      // comes before premultiplying, so no colour can end up larger than its alpha.
      for (int j = 0; j < 4; ++j)
        o[j] = std::clamp(in[0] * M.m[0][j] + in[1] * M.m[1][j] + in[2] * M.m[2][j] + in[3] * M.m[3][j] + M.m[4][j],
                          0.0f, 1.0f);
      // The colours are multiplied by the new alpha, not the old one: red 0.5 at alpha 128 is
      // stored as 64 again.
      const float oa = o[3];
      d[3] = uint8_t(std::lround(oa * 255));
      d[2] = uint8_t(std::lround(o[0] * oa * 255));
      d[1] = uint8_t(std::lround(o[1] * oa * 255));
      d[0] = uint8_t(std::lround(o[2] * oa * 255));
    }
  }
  out->MarkDirty();
  return out;
}

}  // namespace

// ---------------------------------------------------------------- images

Image::~Image() = default;

// The result is never null; a failure to decode shows only in the status of the returned image.
std::unique_ptr<Image> Image::FromBytes(const uint8_t* Bytes, size_t Size) {
  std::unique_ptr<Image> img(new Image());
  auto data = std::make_shared<core::TCoreImage>();
  if (!core::DecodeImage(Bytes, Size, *data)) {
    img->FStatus = InvalidParameter;
    return img;
  }
  img->FData = std::move(data);
  // The size must be set before selectFrame, which builds the surface from FWidth and FHeight.
  img->FWidth = img->FData->Width;
  img->FHeight = img->FData->Height;
  if (img->selectFrame(0) != Ok) {
    img->FData.reset();
    img->FWidth = img->FHeight = 0;
    img->FStatus = InvalidParameter;
  }
  return img;
}

// The active frame's pixels: a frame the image holds is shown where it lies;
// an animation composed on request is composed into the image's one buffer.
Status Image::selectFrame(unsigned Index) {
  const uint8_t* bits = FData->FramePixels(Index, FOwn);
  // Returning here leaves FSurface and FFrame as they were.
  if (!bits) return GenericError;
  wrap(const_cast<uint8_t*>(bits), FWidth, FHeight, FWidth * 4);
  FFrame = Index;
  return Ok;
}

size_t Image::PixelBytesHeld() const { return FOwn.capacity() + (FData ? FData->PixelBytesHeld() : 0); }

void Image::wrap(uint8_t* Top, int W, int H, int Stride) {
  // The previous surface object is destroyed here, so a pointer to it must not be kept across a
  // frame change.
  FSurface = std::make_unique<core::TCoreSurface>(Top, W, H, Stride);
}

unsigned Image::GetFrameCount() const {
  if (FStatus != Ok) return 0;
  // A valid image without decoded data, such as a Bitmap, counts as one frame.
  return FData ? unsigned(FData->Frames.size()) : 1;
}

Status Image::SelectActiveFrame(unsigned Index) {
  if (FStatus != Ok || !FData || Index >= FData->Frames.size()) return InvalidParameter;
  return selectFrame(Index);
}

Status Image::GetPropertyItem(unsigned Tag, std::vector<uint32_t>& Values) const {
  // Cleared first, so a failed call leaves no old values behind. On success there is one entry per
  // frame, with negative delays raised to 0: 10, -1, 5 gives 10, 0, 5.
  Values.clear();
  if (FStatus != Ok || !FData || Tag != PropertyTagFrameDelay || FData->Frames.size() < 2) return GenericError;
  for (const auto& f : FData->Frames) Values.push_back(uint32_t(std::max(f.Delay, 0)));
  return Ok;
}

Status Image::RotateFlip(RotateFlipType Type) {
  // No pixel moves, and a second flip cancels the first. Other types return NotImplemented and
  // change nothing.
  if (Type == RotateNoneFlipY) FFlipY = !FFlipY;
  return Type == RotateNoneFlipNone || Type == RotateNoneFlipY ? Ok : NotImplemented;
}

Bitmap::Bitmap(INT Width, INT Height, INT Stride, PixelFormat Format, uint8_t* Scan0) {
  // The stride may be negative, for rows that run upwards in memory from Scan0; only its size must
  // cover a row. A width of 10 needs at least 40 bytes either way.
  if (Width <= 0 || Height <= 0 || !Scan0 || std::abs(Stride) < Width * 4 ||
      (Format != PixelFormat32bppPARGB && Format != PixelFormat32bppARGB && Format != PixelFormat32bppRGB)) {
    FStatus = InvalidParameter;
    return;
  }
  FWidth = Width;
  FHeight = Height;
  wrap(Scan0, Width, Height, Stride);
}

Bitmap::Bitmap(INT Width, INT Height) {
  // The budget is checked before anything is allocated. The buffer size is then multiplied in
  // size_t, and the zero fill makes the new bitmap fully transparent.
  if (!core::WithinPixelBudget(Width, Height)) {
    FStatus = InvalidParameter;
    return;
  }
  FWidth = Width;
  FHeight = Height;
  FOwn.assign(size_t(Width) * size_t(Height) * 4, 0);
  wrap(FOwn.data(), Width, Height, Width * 4);
}

// ---------------------------------------------------------------- brushes

TextureBrush::TextureBrush(const Image* Img, WrapMode Mode, const ImageAttributes* Attr) : FWrap(Mode) {
  if (!Img || !Img->Surface() || Img->GetLastStatus() != Ok) {
    // FTexture stays null on this path, and Paint then answers with Solid(0).
    FStatus = InvalidParameter;
    return;
  }
  core::TCoreSurface& src = *Img->Surface();
  const ColorMatrix* cm = Attr ? Attr->GetColorMatrix() : nullptr;
  if (cm) {
    FTexture = applyMatrix(src, *cm);
  } else {
    // A copy, so the brush outlives the image.
    FTexture = std::make_shared<core::TCoreSurface>(src.Width(), src.Height());
    src.Flush();
    // Rows are copied one at a time because the two surfaces may differ in stride, or even in row
    // direction.
    for (int y = 0; y < src.Height(); ++y) std::memcpy(FTexture->ScanLine(y), src.ScanLine(y), size_t(src.Width()) * 4);
    FTexture->MarkDirty();
  }
  // Maps y to height - y: in a texture 10 high, the top edge 0 goes to 10 and the bottom edge 10
  // to 0.
  if (Img->FlippedY()) FTransform.SetElements(1, 0, 0, -1, 0, REAL(src.Height()));
}

Status TextureBrush::TranslateTransform(REAL Dx, REAL Dy) {
  Matrix t(1, 0, 0, 1, Dx, Dy);
  return FTransform.Multiply(&t, true);
}

Status TextureBrush::ScaleTransform(REAL Sx, REAL Sy) {
  Matrix t(Sx, 0, 0, Sy, 0, 0);
  return FTransform.Multiply(&t, true);
}

Status TextureBrush::SetTransform(const Matrix* M) {
  if (!M) return InvalidParameter;
  FTransform = *M;
  return Ok;
}

core::TCorePaint TextureBrush::Paint() const {
  if (!FTexture) return core::TCorePaint::Solid(0);
  core::TCorePaint p;
  p.Kind = core::pkSurface;
  p.Surface = FTexture.get();
  p.ExtendX = p.ExtendY = FWrap == WrapModeTile ? core::exRepeat : core::exNone;
  // Shapes are drawn half a pixel shifted; the texture shifts back so that
  // its pixels land on device pixels.
  p.Matrix = core::TCoreMatrix::Translation(-0.5, -0.5).After(FTransform.Core());
  return p;
}

PathGradientBrush::PathGradientBrush(const GraphicsPath* Path) {
  // Only the bounding box of the path is kept, so the gradient is the ellipse inscribed in it,
  // whatever the outline. The centre starts in the middle of the box.
  if (Path) Path->GetBounds(&FBounds);
  FCenter = PointF(FBounds.X + FBounds.Width / 2, FBounds.Y + FBounds.Height / 2);
}

Status PathGradientBrush::SetCenterColor(ARGB Color) {
  FCenterColor = Color;
  return Ok;
}

Status PathGradientBrush::SetCenterPoint(const PointF& P) {
  FCenter = P;
  return Ok;
}

Status PathGradientBrush::SetInterpolationColors(const ARGB* Colors, const REAL* Positions, INT Count) {
  // The end positions must be exactly 0 and 1. The check comes before the clear, so a refused call
  // keeps the earlier stops; the order of the positions in between is up to the caller.
  if (!Colors || !Positions || Count < 2 || Positions[0] != 0 || Positions[Count - 1] != 1)
    return InvalidParameter;
  FStops.clear();
  for (INT i = 0; i < Count; ++i) FStops.push_back({Positions[i], Colors[i]});
  return Ok;
}

Status PathGradientBrush::SetTransform(const Matrix* M) {
  if (!M) return InvalidParameter;
  FTransform = *M;
  return Ok;
}

core::TCorePaint PathGradientBrush::Paint() const {
  const float rx = FBounds.Width / 2, ry = FBounds.Height / 2;
  // Written as a negated comparison so that NaN is caught along with zero, before the divisions by
  // rx and ry.
  if (!(rx > 0) || !(ry > 0)) return core::TCorePaint::Solid(0);
  core::TCorePaint p;
  p.Kind = core::pkRadial;
  // In the unit circle of the ellipse: from the centre point (radius 0) out
  // to the boundary (radius 1).
  const float cx = FBounds.X + rx, cy = FBounds.Y + ry;
  // With X 10 and width 40, rx is 20 and cx is 30, so a centre at 40 becomes 0.5; the matrix below
  // takes it back to 0.5 * 20 + 30 = 40.
  p.P0 = TPointF((FCenter.X - cx) / rx, (FCenter.Y - cy) / ry);
  p.R0 = 0;
  p.P1 = TPointF(0, 0);
  p.R1 = 1;
  p.ExtendX = core::exNone;
  // After applies its argument first: the unit circle is stretched to the ellipse, then the brush
  // transform acts on that.
  p.Matrix = FTransform.Core().After(core::TCoreMatrix{rx, 0, 0, ry, cx, cy});
  // Interpolation stops replace both the centre and the surround colour. They are walked backwards
  // to keep offsets ascending: positions 0, 0.25, 1 become 0, 0.75, 1.
  if (FStops.empty()) {
    p.Stops = {{0, FCenterColor}, {1, FSurround}};
  } else {
    // Boundary-counted positions become offsets from the centre.
    for (auto it = FStops.rbegin(); it != FStops.rend(); ++it) p.Stops.push_back({1 - it->Offset, it->Color});
  }
  return p;
}

// ---------------------------------------------------------------- drawing

Status Graphics::DrawImage(const Image* Img, const RectF& Dest) {
  if (!Img) return done(InvalidParameter);
  return DrawImage(Img, Dest, 0, 0, REAL(Img->GetWidth()), REAL(Img->GetHeight()), UnitPixel, nullptr);
}

Status Graphics::DrawImage(const Image* Img, const RectF& Dest, REAL SrcX, REAL SrcY, REAL SrcW, REAL SrcH, Unit,
                           const ImageAttributes* Attr) {
  if (!Img || Img->GetLastStatus() != Ok || !Img->Surface()) return done(InvalidParameter);
  // An empty area counts as success with nothing drawn. A negative destination size passes and
  // gives a negative scale below.
  if (!(SrcW > 0) || !(SrcH > 0) || Dest.Width == 0 || Dest.Height == 0) return done(Ok);
  if (GdipTrace().Enabled) GdipTrace().Add("DrawImage");
  core::TCoreSurface* surface = Img->Surface();
  // Declared out here because surface is only a plain pointer to the recoloured copy, which must
  // live until Paint is done.
  std::shared_ptr<core::TCoreSurface> transformed;
  float alpha = 1;
  if (const ColorMatrix* cm = Attr ? Attr->GetColorMatrix() : nullptr) {
    // Opacity can be given to Paint directly, which saves copying the whole image.
    if (cm->AlphaOnly()) {
      alpha = std::clamp(cm->m[3][3], 0.0f, 1.0f);
    } else {
      transformed = applyMatrix(*surface, *cm);
      surface = transformed.get();
    }
  }
  textMatrix();
  // Padding extends the edge pixels without limit, so the clip is what confines the painting to
  // Dest; Restore removes it again for later drawing.
  FContext->Save();
  core::TCorePath clip;
  clip.Rectangle(Dest.X, Dest.Y, Dest.Width, Dest.Height);
  FContext->ClipPath(clip);
  core::TCorePaint p;
  p.Kind = core::pkSurface;
  p.Surface = surface;
  p.ExtendX = p.ExtendY = core::exPad;
  p.Smooth = FState.Interpolation != InterpolationModeNearestNeighbor;
  // Source to destination: with Dest.X 100, width 50, SrcX 20 and SrcW 25 the scale is 2 and the
  // offset 60, so 20 lands on 100 and 45 on 150.
  const double sx = Dest.Width / SrcW, sy = Dest.Height / SrcH;
  core::TCoreMatrix m{sx, 0, 0, sy, Dest.X - SrcX * sx, Dest.Y - SrcY * sy};
  // The flip acts on the surface first, so SrcY counts from the top of the flipped image.
  if (Img->FlippedY()) m = m.After(core::TCoreMatrix{1, 0, 0, -1, 0, double(surface->Height())});
  p.Matrix = m;
  FContext->Paint(p, alpha);
  FContext->Restore();
  return done(FContext->InError() ? GenericError : Ok);
}

void Graphics::rebind() {
  // A new context knows nothing of the old one's settings, so clip, antialiasing and operator are
  // set again from the state kept here.
  FContext = std::make_unique<core::TCoreContext>(FDc->Bitmap->Surface);
  applyClip();
  FContext->SetAntialias(FState.Smoothing == SmoothingModeAntiAlias || FState.Smoothing == SmoothingModeHighQuality);
  FContext->SetOperator(FState.Compositing == CompositingModeSourceCopy ? core::opSource : core::opOver);
}

Status Graphics::DrawDriverString(const UINT16* Text, INT Length, const Font* F, const Brush* B,
                                  const PointF* Positions, INT Flags, const Matrix* M, StringView Chars,
                                  const unsigned* GlyphOfChar) {
  gdi::TGdiMetaFile* mf = gdi::MetaOf(FDc);
  // Without a metafile, characters or complete arguments, the call goes to the overload that takes
  // no characters, and no record is made.
  if (!mf || Chars.empty() || !Text || Length <= 0 || !F || !B || !Positions || !F->Face())
    return DrawDriverString(Text, Length, F, B, Positions, Flags, M);
  if (GdipTrace().Enabled) GdipTrace().Add("DrawDriverString(" + std::to_string(Length) + ")");
  // The drawing so far stays before the text; later drawing goes after it.
  mf->Cut();
  // Must follow Cut, so that the new context is made on the surface the bitmap has after it.
  rebind();
  gdi::TMetaRecord r;
  r.iType = gdi::EMR_EXTTEXTOUTW;
  r.Text = std::make_unique<gdi::TMetaTextRecord>();
  gdi::TMetaTextRecord& t = *r.Text;
  t.Text = String(Chars);
  // With the cmap flag Text holds characters to look up in the face; otherwise it already holds
  // glyph indices. Positions needs Length entries.
  for (INT i = 0; i < Length; ++i) {
    t.Glyphs.push_back((Flags & DriverStringOptionsCmapLookup) ? F->Face()->GlyphIndex(Text[i]) : Text[i]);
    t.Positions.emplace_back(Positions[i].X, Positions[i].Y);
  }
  // This map has one entry per character, not per glyph, so its length comes from Chars.
  if (GlyphOfChar) t.GlyphOfChar.assign(GlyphOfChar, GlyphOfChar + Chars.size());
  t.Face = F->Face();
  t.EmPixels = F->EmPixels();
  t.Paint = B->Paint();
  // M acts on the glyph positions first, then the world transform. The record takes the transform
  // and clips in force now, since later calls may change them.
  t.Matrix = M ? FState.World.After(M->Core()) : FState.World;
  t.DcClip = FDcClip;
  t.HasDcClip = FHasDcClip;
  t.Clip = FState.Clip;
  t.Antialias = true;
  mf->Records.push_back(std::move(r));
  return done(Ok);
}

// Like DrawArc, builds a temporary path and leaves the pen and the resulting status to DrawPath.
Status Graphics::DrawEllipse(const Pen* P, REAL X, REAL Y, REAL W, REAL H) {
  GraphicsPath p;
  p.AddEllipse(X, Y, W, H);
  return DrawPath(P, &p);
}

Status Graphics::DrawArc(const Pen* P, REAL X, REAL Y, REAL W, REAL H, REAL Start, REAL Sweep) {
  GraphicsPath p;
  p.AddArc(X, Y, W, H, Start, Sweep);
  return DrawPath(P, &p);
}

}  // namespace ht::gdiplus
