#include "canvas/box_shadow.h"

#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "canvas/canvas_scene.h"
#include "canvas/geometry.h"
#include "canvas/matrix.h"
#include "platform/rtl/numeric.h"

namespace ht {

namespace {


TRectF boundsF(float X, float Y, float W, float H) { return TRectF(X, Y, X + W, Y + H); }

// A canvas of the owner's class drawing on a bitmap for the length of one
// rendering; the scene is ended and the canvas freed also when drawing fails.
class ScratchCanvas {
 public:
  ScratchCanvas(THtCanvas& Owner, THtBitmap& B) : canvas_(Owner.ClassRefOf()->Create()) {
    if (!canvas_) return;
    THtCanvasScene scene;
    scene.Init(TRect(0, 0, B.Width(), B.Height()), B.Canvas());
    scene.Bitmap = &B;
    canvas_->BeginScene(scene);
    began_ = true;
  }
  ~ScratchCanvas() {
    if (!began_) return;
    try {
      canvas_->EndScene();
    } catch (...) {
      // Already unwinding from the drawing failure, which is the one to report.
    }
  }
  THtCanvas* get() { return canvas_.get(); }
  void End() {
    began_ = false;
    canvas_->EndScene();
  }

 private:
  std::unique_ptr<THtCanvas> canvas_;
  bool began_ = false;
};

void fillShape(THtCanvas& C, THtBrush* Brush, THtPath* Path, const TRectF& R, float Radius) {
  if (Path)
    C.FillPath(Brush, Path);
  else if (Radius > 0)
    C.FillRoundRect(Brush, R, Radius, Radius);
  else
    C.FillRectangle(Brush, R);
}

// The shadow is filled with the alpha's lowest bit cleared.
uint32_t shadowFillColor(uint32_t Color) { return Color & 0xFEFFFFFFu; }
constexpr uint32_t kClearColor = 0x00FFFFFF;

// Renders the shadow over Area (a part of its extent, in document units, on
// whole pixels) on a bitmap of its own. Area need not hold the whole shadow:
// the blur reaches only Pad pixels, so the pixels of Area that lie Pad or more
// inside its edges, or on the shadow's own edges, come out as they would on a
// bitmap of the whole shadow.
void drawShadowArea(THtCanvas& Canvas, const THtShadowProps& P, THtPath* Path, const TRectF& Area) {
  const int W = RoundHalfEven(Area.Right - Area.Left), H = RoundHalfEven(Area.Bottom - Area.Top);
  if (W <= 0 || H <= 0) return;
  std::unique_ptr<THtBitmap> B = Canvas.BitmapClass()->Create(W, H, true);
  if (!B) return;
  B->FillRect(TRect(0, 0, W, H), 0);
  {
    ScratchCanvas scratch(Canvas, *B);
    THtCanvas* c = scratch.get();
    if (!c) return;
    c->SaveState();
    c->TranslateTransform(P.HOffset - Area.Left, P.VOffset - Area.Top);
    c->SetSmoothingMode(false);
    fillShape(*c, c->GetBrush(shadowFillColor(P.Color)), Path, P.R, P.MaxBorderRadius);
    c->RestoreState();
    c->BlurRect(TRectF(0, 0, float(W), float(H)), nullptr, P.Blur / 2);
    if (!P.HasBackground || (P.BackgroundColor >> 24) < 0xFF) {
      // The box itself, where it lies over its own shadow.
      c->TranslateTransform(-Area.Left, -Area.Top);
      c->SetCompositingMode(false);
      THtBrush* clear = c->GetBrush(kClearColor);
      if (P.MaxBorderRadius > 0) c->SetSmoothingMode(true);
      fillShape(*c, clear, Path, P.R, P.MaxBorderRadius);
    }
    scratch.End();
  }
  Canvas.DrawBitmap(B.get(), Area, TRect(0, 0, W, H), float(P.Opacity) / 255);
}

void drawSmallShadow(THtCanvas& Canvas, const THtShadowProps& P, THtPath* Path, int Pad) {
  drawShadowArea(Canvas, P, Path, ShadowRect(P, Pad));
}

void renderCache(THtCanvas& Canvas, THtShadowCache& Cache, const THtShadowProps& P, int Pad, int Side) {
  Cache.Props = P;
  if (Cache.B->Width() != Side || Cache.B->Height() != Side) Cache.B->SetSize(Side, Side);
  const int W = Side, H = Side;
  Cache.B->FillRect(TRect(0, 0, W, H), 0);
  ScratchCanvas scratch(Canvas, *Cache.B);
  THtCanvas* c = scratch.get();
  if (!c) return;
  c->SetSmoothingMode(false);
  const TRectF shape{float(Pad), float(Pad), float(W - Pad), float(H - Pad)};
  fillShape(*c, c->GetBrush(shadowFillColor(P.Color)), nullptr, shape, P.MaxBorderRadius);
  c->BlurRect(TRectF(0, 0, float(W), float(H)), nullptr, P.Blur / 2);
  if (!P.HasBackground) {
    c->SetCompositingMode(false);
    fillShape(*c, c->GetBrush(kClearColor), nullptr, ShadowCutoutRect(shape, P.HOffset, P.VOffset),
              P.MaxBorderRadius);
  }
  scratch.End();
}

// Restores the canvas state saved for device-pixel slices, also on failure.
struct StateGuard {
  THtCanvas* Canvas = nullptr;
  ~StateGuard() {
    if (Canvas) Canvas->RestoreState();
  }
};

void drawLargeShadow(THtCanvas& Canvas, const THtShadowProps& P, int Pad, std::unique_ptr<THtShadowCache>& Cache) {
  const int side = ShadowCacheSide(P, Pad);
  if (side > HtMaxShadowCacheSide) return;
  bool hit = false;
  if (!Cache) {
    std::unique_ptr<THtBitmap> B = Canvas.BitmapClass()->Create(side, side, true);
    if (!B) return;
    Cache = std::make_unique<THtShadowCache>();
    Cache->B = std::move(B);
  } else {
    hit = SameShadowKey(Cache->Props, P);
  }
  if (!hit) renderCache(Canvas, *Cache, P, Pad, side);

  const int W = Cache->B->Width(), H = Cache->B->Height();
  const int half = RoundHalfEven((side - 10) / 2.0), hx = RoundHalfEven(P.HOffset), vy = RoundHalfEven(P.VOffset);
  const TRectF S = ShadowRect(P, Pad);
  const THtMatrixData M = *Canvas.CurrentMatrix();
  int s = half, hxd = hx, vyd = vy;
  TRect D = RectFToRect(S);
  StateGuard guard;
  if (M.Flags <= mfScale) {
    // Place the slices on whole device pixels.
    s = RoundHalfEven(half * M.XScale());
    hxd = RoundHalfEven(P.HOffset * M.XScale());
    vyd = RoundHalfEven(P.VOffset * M.YScale());
    D = RectFToRect(M.TransformRect(S));
    Canvas.SaveState();
    guard.Canvas = &Canvas;
    Canvas.MatrixTransform(THtMatrixData::Identity(), false);
  }
  for (const THtShadowSlice& slice : ShadowSlices(D, s, hxd, vyd, half, hx, vy, W, H))
    if (Canvas.DocumentRectInView(slice.Dest))
      Canvas.DrawBitmap(Cache->B.get(), slice.Dest, slice.Src, float(P.Opacity) / 255);
}

// The horizontal extent of a box with corner radius Radius on the pixel row
// whose centre is Y: the part of the row inside the box.
void rowExtent(const TRectF& R, float Radius, float Y, float& L, float& Rt) {
  L = R.Left;
  Rt = R.Right;
  if (Radius <= 0) return;
  const float d = Y < R.Top + Radius ? R.Top + Radius - Y : Y > R.Bottom - Radius ? Y - (R.Bottom - Radius) : 0;
  if (d <= 0) return;
  const float inset = Radius - std::sqrt(std::max(0.0f, Radius * Radius - d * d));
  L += inset;
  Rt -= inset;
}

// The part of R the canvas shows, in document coordinates.
TRectF rectInView(THtCanvas& Canvas, const TRectF& R) {
  THtMatrixData inverse = *Canvas.CurrentMatrix();
  if (!inverse.Inverse()) return R;
  const TRect& c = Canvas.Scene.ClipRect;
  const TRectF v = inverse.TransformRect(TRectF(float(c.Left), float(c.Top), float(c.Right), float(c.Bottom)));
  return TRectF(std::max(R.Left, v.Left), std::max(R.Top, v.Top), std::min(R.Right, v.Right),
                std::min(R.Bottom, v.Bottom));
}

}  // namespace

std::unique_ptr<THtBitmap> RenderInsetShadow(THtCanvas& Owner, const THtShadowProps& P, int Pad, const TRectF& View,
                                             TRectF& Where) {
  if (!(View.Right > View.Left) || !(View.Bottom > View.Top)) return nullptr;
  const TRectF A(std::floor(View.Left) - float(Pad), std::floor(View.Top) - float(Pad),
                 std::ceil(View.Right) + float(Pad), std::ceil(View.Bottom) + float(Pad));
  const double w = double(A.Right) - A.Left, h = double(A.Bottom) - A.Top;
  if (!(w * h <= double(HtMaxSmallShadowPixels))) return nullptr;
  const int W = int(w), H = int(h);
  if (W <= 0 || H <= 0) return nullptr;
  std::unique_ptr<THtBitmap> B = Owner.BitmapClass()->Create(W, H, true);
  if (!B) return nullptr;
  B->FillRect(TRect(0, 0, W, H), 0);
  const float radius = P.MaxBorderRadius;
  {
    ScratchCanvas scratch(Owner, *B);
    THtCanvas* c = scratch.get();
    if (!c) return nullptr;
    // The shadow's source: the bitmap less the box moved by the offset.
    std::unique_ptr<THtPath> outside = c->PathClass()->Create(false);
    outside->SetFillModeWinding(false);
    outside->AddRectangle(0, 0, float(W), float(H));
    outside->CloseFigure();
    const float l = P.R.Left + P.HOffset - A.Left, t = P.R.Top + P.VOffset - A.Top;
    const float bw = P.R.Right - P.R.Left, bh = P.R.Bottom - P.R.Top;
    if (radius > 0)
      outside->AddRoundRect(l, t, bw, bh, radius, radius);
    else
      outside->AddRectangle(l, t, bw, bh);
    outside->CloseFigure();
    c->SetSmoothingMode(radius > 0);
    c->FillPath(c->GetBrush(shadowFillColor(P.Color)), outside.get());
    if (P.Blur > 0) c->BlurRect(TRectF(0, 0, float(W), float(H)), nullptr, P.Blur / 2);
    scratch.End();
  }
  // Only the inside of the box shows the shadow: the rest is cleared, row
  // by row along rounded corners.
  const TRectF box(P.R.Left - A.Left, P.R.Top - A.Top, P.R.Right - A.Left, P.R.Bottom - A.Top);
  for (int y = 0; y < H; ++y) {
    const float cy = float(y) + 0.5f;
    if (cy < box.Top || cy > box.Bottom) {
      B->FillRect(TRect(0, y, W, y + 1), 0);
      continue;
    }
    float l = 0, r = 0;
    rowExtent(box, radius, cy, l, r);
    const int li = std::clamp(RoundHalfEven(l), 0, W), ri = std::clamp(RoundHalfEven(r), 0, W);
    if (li > 0) B->FillRect(TRect(0, y, li, y + 1), 0);
    if (ri < W) B->FillRect(TRect(ri, y, W, y + 1), 0);
  }
  Where = A;
  return B;
}

void HtShadowProps(THtShadowProps& P, const TRectF& R, float MaxBorderRadius, bool OneBorderRadius, float HOffset,
                   float VOffset, float Blur, uint32_t Color, uint8_t Opacity, bool Inset) {
  P.R = R;
  P.MaxBorderRadius = MaxBorderRadius;
  P.OneBorderRadius = OneBorderRadius;
  P.HOffset = HOffset;
  P.VOffset = VOffset;
  P.Blur = Blur;
  P.Color = Color;
  P.Opacity = Opacity;
  P.Inset = Inset;
}

int ShadowPad(float Blur) {
  if (!(Blur > 0)) return 0;
  return RoundHalfEven(double(std::min(Blur, HtMaxShadowBlur)) * 3);
}

TRectF ShadowRect(const THtShadowProps& P, int Pad) {
  return TRectF(P.R.Left + P.HOffset - float(Pad), P.R.Top + P.VOffset - float(Pad), P.R.Right + P.HOffset + float(Pad),
                P.R.Bottom + P.VOffset + float(Pad));
}

bool IsLargeShadow(const THtShadowProps& P) {
  return (P.R.Right - P.R.Left) * (P.R.Bottom - P.R.Top) >= HtLargeShadowArea;
}

bool ShadowSlicesFit(const THtShadowProps& P, int Pad, int Side) {
  const int half = RoundHalfEven((Side - 10) / 2.0);
  const TRectF S = ShadowRect(P, Pad);
  return S.Right - S.Left >= 2.0f * float(half) && S.Bottom - S.Top >= 2.0f * float(half);
}

int ShadowCacheSide(const THtShadowProps& P, int Pad) {
  const double m = std::max(std::fabs(P.HOffset), std::fabs(P.VOffset));
  const double side = std::nearbyint(double(P.MaxBorderRadius) * 2) + 4.0 * Pad + std::nearbyint(m) + 5;
  return side > 1e9 ? 1000000000 : int(side);
}

bool SameShadowKey(const THtShadowProps& Cached, const THtShadowProps& P) {
  return Cached.Color == P.Color && SameSingle(Cached.MaxBorderRadius, P.MaxBorderRadius) &&
         SameSingle(Cached.HOffset, P.HOffset) && SameSingle(Cached.VOffset, P.VOffset) &&
         SameSingle(Cached.Blur, P.Blur) && Cached.HasBackground == P.HasBackground;
}

TRectF ShadowCutoutRect(const TRectF& Shape, float HOffset, float VOffset) {
  return TRectF(Shape.Left - HOffset, Shape.Top - VOffset, Shape.Right - HOffset, Shape.Bottom - VOffset);
}

std::array<THtShadowSlice, 8> ShadowSlices(const TRect& D, int s, int hxd, int vyd, int Half, int HX, int VY, int W,
                                           int H) {
  const float L = float(D.Left), T = float(D.Top), Rt = float(D.Right), Bt = float(D.Bottom);
  const float fs = float(s);
  return {{
      {boundsF(L, T, fs, fs), TRect(0, 0, Half, Half)},
      {boundsF(Rt - fs, T, fs, fs), TRect(W - Half, 0, W, Half)},
      {boundsF(L, Bt - fs, fs, fs), TRect(0, H - Half, Half, H)},
      {boundsF(Rt - fs, Bt - fs, fs, fs), TRect(W - Half, H - Half, W, H)},
      {boundsF(L + fs, T, Rt - L - 2 * fs, fs - float(vyd)), TRect(Half, 0, Half + 1, Half - VY)},
      {boundsF(L + fs, Bt - fs - float(vyd), Rt - L - 2 * fs, fs + float(vyd)), TRect(Half, H - Half - VY, Half + 1, H)},
      {boundsF(L, T + fs, fs - float(hxd), Bt - T - 2 * fs), TRect(0, Half, Half - HX, Half + 1)},
      {boundsF(Rt - fs - float(hxd), T + fs, fs + float(hxd), Bt - T - 2 * fs), TRect(W - Half - HX, Half, W, Half + 1)},
  }};
}

void DrawBoxShadow(THtCanvas& Canvas, const THtShadowProps& Props, THtPath* Path,
                   std::unique_ptr<THtShadowCache>& Cache) {
  THtShadowProps p = Props;
  // A corner radius never exceeds half the box; a huge blur is drawn at the
  // largest one that still changes the picture.
  const float w = p.R.Right - p.R.Left, h = p.R.Bottom - p.R.Top;
  if (!(w > 0) || !(h > 0)) return;
  p.MaxBorderRadius = std::clamp(p.MaxBorderRadius, 0.0f, std::min(w, h) / 2);
  p.Blur = std::clamp(p.Blur, 0.0f, HtMaxShadowBlur);
  const int pad = ShadowPad(p.Blur);
  if (p.Inset) {
    TRectF where;
    if (std::unique_ptr<THtBitmap> B = RenderInsetShadow(Canvas, p, pad, rectInView(Canvas, p.R), where))
      Canvas.DrawBitmap(B.get(), where, TRect(0, 0, B->Width(), B->Height()), float(p.Opacity) / 255);
    return;
  }
  const double smallPixels = (double(w) + 2 * pad) * (double(h) + 2 * pad);
  if (!IsLargeShadow(p) && smallPixels <= double(HtMaxSmallShadowPixels)) {
    drawSmallShadow(Canvas, p, Path, pad);
    return;
  }
  const int side = ShadowCacheSide(p, pad);
  if (side <= HtMaxShadowCacheSide && ShadowSlicesFit(p, pad, side)) {
    drawLargeShadow(Canvas, p, pad, Cache);
    return;
  }
  // A box narrower or lower than the cached shape: its corners would overlap
  // and its edges turn inside out. Only the part in view (and the blur's
  // reach around it) is rendered, so a long thin box costs a screenful.
  const TRectF S = ShadowRect(p, pad);
  const TRectF shown = rectInView(Canvas, S);
  if (!(shown.Right > shown.Left) || !(shown.Bottom > shown.Top)) return;
  // The view as far as the blur around the shown part reaches.
  const float reach = float(2 * pad);
  const TRectF v = rectInView(Canvas, TRectF(S.Left - reach, S.Top - reach, S.Right + reach, S.Bottom + reach));
  const TRectF area(std::max(S.Left, std::floor(v.Left - float(pad))), std::max(S.Top, std::floor(v.Top - float(pad))),
                    std::min(S.Right, std::ceil(v.Right + float(pad))),
                    std::min(S.Bottom, std::ceil(v.Bottom + float(pad))));
  const double pixels = (double(area.Right) - area.Left) * (double(area.Bottom) - area.Top);
  if (pixels <= double(HtMaxSmallShadowPixels)) drawShadowArea(Canvas, p, Path, area);
}

}  // namespace ht
