/*
 * Holds pictures decoded by GDI+ and bitmaps that live in a GDI device context. An image is loaded
 * from encoded bytes or raw pixels; for animations NextFrame only advances a counter, and
 * SelectFrame later applies it to the decoded picture. A bitmap owns a DC with a 32-bit pixel
 * block selected into it, both replaced together by SetSize, and its drawing methods copy between
 * that DC and the one CanvasDC finds for the other canvas. An empty bitmap has no DC, so those
 * methods do nothing.
 */
#include "backends/gp_images.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "canvas/bitmap_effects.h"
#include "canvas/path.h"
#include "canvas/path_records.h"
#include "platform/gdi/gdi_canvas.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/rtl_errors.h"

namespace ht {

const THtImageClass THtImageGP::ClassType{"THtImageGP", &THtImage::ClassType, &CreateInstance<THtImageGP, THtImage>};
const THtBitmapClass THtBitmapGP::ClassType{"THtBitmapGP", &THtBitmap::ClassType,
                                            &CreateInstance<THtBitmapGP, THtBitmap, int, int, bool>};

// Accepts a bitmap of this backend or a GDI canvas. Anything else gives null, which the callers
// take as nothing to draw on. The DC still belongs to the canvas and must not be deleted.
gdi::HDC CanvasDC(const THtObject* Canvas) {
  if (auto* b = dynamic_cast<const THtBitmapGP*>(Canvas)) return b->Handle;
  if (auto* c = dynamic_cast<const gdi::TCanvas*>(Canvas)) return const_cast<gdi::TCanvas*>(c)->Handle();
  return nullptr;
}

// ---------------------------------------------------------------- image

THtImageGP::~THtImageGP() = default;

void THtImageGP::LoadFromBytes(const THtBytes& ABytes, bool InLoader) {
  THtImage::LoadFromBytes(ABytes, InLoader);
  FSourceStream = std::make_unique<TMemoryStream>(ABytes.data(), ABytes.size());
  // Everything from an earlier load is dropped before the early returns below, so a failed or
  // empty load cannot show the old picture or its frames.
  FImage.reset();
  FPixelCharge.Release();
  FDelays.clear();
  FFrameCount = 0;
  FActiveFrame = 0;
  FFrame = 0;
  FElapsed = 0;
  Width = Height = 0;
  Animated = false;
  FrameTime = 0;
  if (Kind == hikSVG) return;
  // No bytes count as a successful load of a picture of size 0 x 0, unlike bytes that cannot be
  // decoded.
  if (ABytes.empty()) {
    Loaded = true;
    return;
  }
  {
    // The inner block ends the charging scope as soon as decoding is done, before Cover settles
    // the charge for width x height x 4 bytes.
    core::TPixelChargeScope charging(FPixelCharge);
    FImage = gdiplus::Image::FromBytes(ABytes.data(), ABytes.size());
  }
  // Nothing could read the bytes, or the shared budget of decoded pictures
  // is spent: report a failed load, not an empty image.
  if (FImage->GetLastStatus() != gdiplus::Ok ||
      !FPixelCharge.Cover(int64_t(FImage->GetWidth()) * FImage->GetHeight() * 4)) {
    FImage.reset();
    FPixelCharge.Release();
    Loaded = false;
    return;
  }
  Width = int(FImage->GetWidth());
  Height = int(FImage->GetHeight());
  FFrameCount = int(FImage->GetFrameCount());
  if (FFrameCount > 1) {
    Animated = true;
    if (FImage->GetPropertyItem(gdiplus::PropertyTagFrameDelay, FDelays) != gdiplus::Ok)
      throw Exception(String(u"1"));
    // One delay for each frame: missing ones become 0 and are filled in below, surplus ones are
    // cut off. NextFrame relies on this when it indexes by frame number.
    FDelays.resize(size_t(FFrameCount), 0);
    int total = 0;
    for (uint32_t& d : FDelays) {
      // Delays are in hundredths of a second. Frames without one share a second between them: with
      // 4 frames each gets 25, and FrameTime becomes 100.
      if (d == 0) d = uint32_t(100 / FFrameCount);
      total += int(d);
    }
    FrameTime = total;
  }
  Loaded = true;
}

void THtImageGP::LoadFromPixels(const uint8_t* Top, int W, int H, int Stride) {
  auto bmp = std::make_unique<gdiplus::Bitmap>(W, H);
  if (bmp->GetLastStatus() == gdiplus::Ok) {
    core::TCoreSurface* s = bmp->Surface();
    // Rows hold 4 bytes a pixel, and Stride may be larger than that or negative for pixels stored
    // bottom up; the signed offset then walks backwards from Top.
    for (int y = 0; y < H; ++y) std::memcpy(s->ScanLine(y), Top + ptrdiff_t(y) * Stride, size_t(W) * 4);
    s->MarkDirty();
    Width = W;
    Height = H;
    FFrameCount = 1;
    FImage = std::move(bmp);
    Loaded = true;
  }
}

// Adds up the time and moves on by at most one frame a call. A delay of 25 means 250 ms, so with
// calls of 100 ms the third one changes the frame and the 50 ms left over are dropped. After the
// last frame it starts again at 0.
bool THtImageGP::NextFrame(int ElapsedMs) {
  if (FFrameCount < 2 || FDelays.empty()) return false;
  FElapsed += ElapsedMs;
  const int f = FFrame.load();
  if (FElapsed < 10 * int(FDelays[size_t(f)])) return false;
  FElapsed = 0;
  FFrame = f + 1 >= FFrameCount ? 0 : f + 1;
  return true;
}

void THtImageGP::SelectFrame() {
  const int f = FFrame.load();
  // The decoded picture is switched only if the counter has moved since the last call, so repeated
  // drawing of one frame costs nothing here.
  if (FImage && f != FActiveFrame) {
    FImage->SelectActiveFrame(unsigned(f));
    FActiveFrame = f;
  }
}

// ---------------------------------------------------------------- bitmap

THtBitmapGP::THtBitmapGP(int AWidth, int AHeight, bool DIB) : THtBitmap(AWidth, AHeight, DIB) {
  VerticalInverted = 1;
  SetSize(AWidth, AHeight);
}

THtBitmapGP::~THtBitmapGP() {
  // The DC goes first, because GDI does not delete a bitmap that is still selected into one.
  if (Handle) gdi::DeleteDC(Handle);
  if (FBitmap) gdi::DeleteObject(FBitmap);
}

void THtBitmapGP::SetSize(int NewWidth, int NewHeight) {
  NewWidth = std::max(NewWidth, 0);
  NewHeight = std::max(NewHeight, 0);
  // The test of FBitmap lets a bitmap without pixels through even if the size matches, so the
  // constructor's call really creates them.
  if (NewWidth == FWidth && NewHeight == FHeight && FBitmap) return;
  gdi::HBITMAP bmp = nullptr;
  gdi::HDC dc = nullptr;
  uint8_t* bits = nullptr;
  // The product is taken in 64 bits: 65536 x 65536 would come out as 0 in 32 bits and pass for an
  // empty bitmap. The new bitmap is complete before the old one is released, so an exception here
  // leaves the old one as it was.
  if (int64_t(NewWidth) * NewHeight != 0) {
    if (!core::WithinPixelBudget(NewWidth, NewHeight)) throw EOSError(String(u"Not enough storage is available to process this command"));
    bmp = gdi::CreateDIBSection32(NewWidth, NewHeight, &bits);
    if (!bmp) throw EOSError(String(u"Not enough storage is available to process this command"));
    dc = gdi::CreateCompatibleDC(nullptr);
    gdi::SelectObject(dc, bmp);
    if (FBitmap) {
      // Only the common part is carried over: going from 100 x 50 to 80 x 60 keeps 80 x 50 pixels.
      const int w = std::min(NewWidth, FWidth), h = std::min(NewHeight, FHeight);
      if (w > 0 && h > 0) gdi::BitBlt(dc, 0, 0, w, h, Handle, 0, 0, gdi::SRCCOPY);
    }
    gdi::SetGraphicsMode(dc, gdi::GM_ADVANCED);
  }
  if (Handle) gdi::DeleteDC(Handle);
  if (FBitmap) gdi::DeleteObject(FBitmap);
  FBitmap = bmp;
  Handle = dc;
  Buffer = bits;
  FWidth = bmp ? NewWidth : 0;
  FHeight = bmp ? NewHeight : 0;
  // A bitmap without pixels still remembers the size asked for, such as 0 x 20. Code must
  // therefore test Handle or the surface, not the size.
  if (!bmp) FWidth = NewWidth, FHeight = NewHeight;
}

void THtBitmapGP::FillRect(const TRect& R, uint32_t Color) {
  core::TCoreSurface* s = Surface();
  if (!s) return;
  // The fill writes straight to memory, so pending drawing is finished first; otherwise it could
  // land on top of the fill.
  s->Flush();
  FillPixelRectAlpha(s->ScanLine(0), FWidth, FHeight, s->Stride(), R, Color);
  s->MarkDirty();
}

void THtBitmapGP::CopyFromCanvas(const THtObject* Canvas, const TRect& R) {
  gdi::HDC src = CanvasDC(Canvas);
  if (!src || !Handle) return;
  gdi::BitBlt(Handle, 0, 0, R.Right - R.Left, R.Bottom - R.Top, src, R.Left, R.Top, gdi::SRCCOPY);
}

void THtBitmapGP::DrawOnCanvas(const THtObject* Canvas, const TRectF& R, uint8_t Alpha, bool AlphaBlend) {
  gdi::HDC dest = CanvasDC(Canvas);
  if (!dest || !Handle) return;
  // Edges are rounded, not sizes. From 10.4 to 20.6 gives 10 to 21, a width of 11, so rectangles
  // that share an edge still meet. Without blending the bitmap is copied at its own size, and
  // Alpha and the right and bottom of R play no part.
  const int l = int(std::lround(R.Left)), t = int(std::lround(R.Top));
  if (AlphaBlend) {
    gdi::BLENDFUNCTION bf;
    bf.SourceConstantAlpha = Alpha;
    gdi::AlphaBlend(dest, l, t, int(std::lround(R.Right)) - l, int(std::lround(R.Bottom)) - t, Handle, 0, 0, FWidth,
                    FHeight, bf);
  } else if (!gdi::BitBlt(dest, l, t, FWidth, FHeight, Handle, 0, 0, gdi::SRCCOPY)) {
    throw EOSError(String(u"The parameter is incorrect"));
  }
}

void THtBitmapGP::DrawRectsOnCanvas(const THtObject* Canvas, const TRectF& R, const std::vector<TRect>& Rects) {
  gdi::HDC dest = CanvasDC(Canvas);
  if (!dest || !Handle) return;
  const int l = int(std::lround(R.Left)), t = int(std::lround(R.Top));
  // The copy is clipped to the rectangles, moved to where the bitmap lands.
  gdi::HRGN rgn = gdi::CreateRectRgn(0, 0, 0, 0);
  for (const TRect& r : Rects) {
    // Rects are in bitmap coordinates: with the bitmap placed at 100, a span from 5 to 15 becomes
    // 105 to 115. An empty list leaves the region empty and nothing is copied.
    gdi::HRGN one = gdi::CreateRectRgn(r.Left + l, r.Top + t, r.Right + l, r.Bottom + t);
    gdi::CombineRgn(rgn, rgn, one, gdi::RGN_OR);
    gdi::DeleteObject(one);
  }
  const int saved = gdi::SaveDC(dest);
  gdi::ExtSelectClipRgn(dest, rgn, gdi::RGN_AND);
  // GDI clips with a copy of the region, so it can be deleted at once.
  gdi::DeleteObject(rgn);
  const bool copied = gdi::BitBlt(dest, l, t, FWidth, FHeight, Handle, 0, 0, gdi::SRCCOPY);
  // The clip is restored before the result is checked, so the caller's DC is left as it was even
  // when the exception is raised.
  gdi::RestoreDC(dest, saved);
  if (!copied) throw EOSError(String(u"The parameter is incorrect"));
}

void THtBitmapGP::ApplyClipPath(THtPath* Path) {
  // The DC keeps rectangle clips only; a path clip is the path's bounds.
  if (!Path || !Handle) return;
  TRectF b;
  Path->GetBounds(b, nullptr);
  gdi::HRGN r = gdi::CreateRectRgn(int(std::lround(b.Left)), int(std::lround(b.Top)), int(std::lround(b.Right)),
                                   int(std::lround(b.Bottom)));
  // The new clip is intersected with the present one, so repeated calls can only narrow the area.
  gdi::ExtSelectClipRgn(Handle, r, gdi::RGN_AND);
  gdi::DeleteObject(r);
}

}  // namespace ht
