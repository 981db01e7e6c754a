// The document's paint pass: a cached rendering, an off-screen bitmap or
// straight onto the target, framed by the surface's scene, with the tree
// painted through TElement::Draw and the document-wide extras after it.
#include "paint/paint_cycle.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <vector>

#include "canvas/bitmap.h"
#include "canvas/canvas.h"
#include "canvas/colors.h"
#include "canvas/geometry.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "paint/element_paint.h"
#include "paint/paint_guards.h"
#include "platform/rtl/format.h"
#include "platform/rtl/numeric.h"
#include "platform/rtl/sys_colors.h"

namespace ht {

namespace {

TRect roundRect(const TRectF& R) {
  return TRect(RoundHalfEven(R.Left), RoundHalfEven(R.Top), RoundHalfEven(R.Right), RoundHalfEven(R.Bottom));
}

TRectF mapRect(const TRectF& R, float S, float TX, float TY) {
  return TRectF{R.Left * S + TX, R.Top * S + TY, R.Right * S + TX, R.Bottom * S + TY};
}

bool documentHasBackground(THtDocument& Doc) {
  const TElementStyle* s = ElementStyleOf(&Doc);
  return s && s->BackgroundPresent();
}

// Whether the page's background is an opaque colour that is painted: the
// root's fill then clears the view itself, replacing whatever the frame
// started from.
bool backgroundClearsView(THtDocument& Doc) {
  const TElementStyle* s = ElementStyleOf(&Doc);
  return s && s->BackgroundPresent() && (s->BackgroundColor() >> 24) == 0xFF && Doc.Opacity == 1.0f &&
         s->Opacity() == 1.0f && s->Visibility == cvVisible;
}

// The parts of the buffer a frame repaints start empty, as in a new buffer:
// a translucent page background would otherwise blend over the last frame
// and darken with every paint, and a transparent page would hand on the
// pixels it painted there before.
void emptyRepaintArea(THtBitmap& B, const THtCanvasScene& Scene) {
  if (Scene.UpdateRects.empty()) {
    B.FillRect(Scene.ClipRect, 0);
    return;
  }
  for (const TRect& r : Scene.UpdateRects) B.FillRect(r, 0);
}

uint32_t documentBackgroundColor(THtDocument& Doc) {
  const TElementStyle* s = ElementStyleOf(&Doc);
  return s ? s->BackgroundColor() : 0;
}

// The default background: a value without an alpha byte is a platform
// colour (white by default), shown opaque.
uint32_t clearColor(const THtDocument& Doc) {
  const uint32_t c = Doc.DefaultBackgroundColor;
  return (c >> 24) == 0 ? TColorToARGB(TColor(c)) : c;
}

// Whether the frame may be painted straight onto the target, skipping the
// buffer and its copy, with the very pixels the copy would have left there.
// The buffer is needed for a transparent document (blended onto the
// target), a clip away from the target's origin or a scaled screen (the
// buffer's own coordinates), a scroll (the buffer's kept pixels move), a
// document background other than an opaque colour (the buffer starts it
// from empty, the target would from what it held) and blurred boxes (a blur
// reads the buffer's pixels, beyond the clip). Damaged rectangles alone
// reach the target only when it keeps the last frame; otherwise the copy
// brings the rest of the view.
bool paintsStraightOnTarget(THtDocument& Doc, THtCanvas& Surface, const THtCanvasScene& Scene) {
  if (Doc.Transparent || Surface.Cached() || Doc.BeforeBeginScene || !SameSingle(Surface.ScreenScale(), 1))
    return false;
  if (Scene.ClipRect.Left != 0 || Scene.ClipRect.Top != 0 || Scene.ScrollX != 0 || Scene.ScrollY != 0) return false;
  if (!Scene.UpdateRects.empty() && !Doc.TargetKeepsFrame) return false;
  return (!documentHasBackground(Doc) || backgroundClearsView(Doc)) && !Doc.HasFilters;
}

TFlow* documentFlow(THtDocument& Doc) {
  if (!Doc.FDocFlow) Doc.FDocFlow = std::make_unique<TFlow>(&Doc);
  return Doc.FDocFlow.get();
}

// Ends the scene when the tree walk raises.
struct TSceneScope {
  THtCanvas& G;
  THtDocument& Doc;
  bool Ended = false;
  ~TSceneScope() {
    if (!Ended) G.EndScene();
  }
};

}  // namespace

float IntervalOverlap(float A1, float A2, float B1, float B2) {
  const float d = std::min(A2, B2) - std::max(A1, B1);
  return d > 0 ? d : 0.0f;
}

void AddSelectionRect(THtDocument& Doc, const TRectF& R) {
  std::vector<TRectF>& list = Doc.FSelectionRects;
  if (!list.empty()) {
    const TRectF& last = list.back();
    const bool sameRow = IntervalOverlap(R.Top, R.Bottom, last.Top, last.Bottom) > 0;
    if (sameRow && R.Left >= last.Right) {
      list.push_back(R);
      return;
    }
    if (sameRow && last.Left >= R.Right) {
      // Before every entry of the row that lies right of R, so that a row
      // arriving right to left still ends up left to right.
      size_t i = list.size() - 1;
      while (i > 0 && list[i - 1].Left >= R.Right && IntervalOverlap(R.Top, R.Bottom, list[i - 1].Top, list[i - 1].Bottom) > 0)
        --i;
      list.insert(list.begin() + std::ptrdiff_t(i), R);
      return;
    }
  }
  size_t i = list.size();
  while (i > 0 && list[i - 1].Top > R.Top) --i;
  list.insert(list.begin() + std::ptrdiff_t(i), R);
}

void DrawSelectionRects(THtDocument& Doc) {
  THtCanvas* G = Doc.Surface.get();
  std::vector<TRectF>& list = Doc.FSelectionRects;
  if (!G || list.empty()) return;
  // Rectangles of one row that overlap by more than half the taller one
  // become one.
  for (size_t i = 0; i < list.size(); ++i) {
    TRectF cur = list[i];
    while (i + 1 < list.size()) {
      const TRectF& r = list[i + 1];
      const float half = std::max(r.Bottom - r.Top, cur.Bottom - cur.Top) / 2;
      if (r.Left < cur.Left || !(IntervalOverlap(cur.Top, cur.Bottom, r.Top, r.Bottom) > half)) break;
      cur.Right = std::max(cur.Right, r.Right);
      cur.Bottom = std::max(cur.Bottom, r.Bottom);
      cur.Top = std::min(cur.Top, r.Top);
      list.erase(list.begin() + std::ptrdiff_t(i + 1));
    }
    list[i] = cur;
  }
  std::unique_ptr<THtPath> path = G->PathClass()->Create(false);
  path->SetFillModeWinding(true);
  TRectF cur = list[0];
  path->MoveTo(cur.Left, cur.Top);
  path->LineTo(cur.Right, cur.Top);
  path->LineTo(cur.Right, cur.Bottom);
  for (size_t i = 1; i < list.size(); ++i) {
    const TRectF r = list[i];
    if (r.Right != cur.Right) {
      if (cur.Bottom < r.Top) path->LineTo(cur.Right, r.Top);
      if (r.Top < cur.Bottom) {
        if (cur.Right <= r.Right) {
          path->LineTo(cur.Left, cur.Bottom);
          path->LineTo(cur.Left, cur.Top);
          path->LineTo(cur.Right, cur.Top);
          path->LineTo(cur.Right, r.Top);
        } else {
          path->LineTo(std::max(r.Right, cur.Left), cur.Bottom);
          path->LineTo(std::max(r.Right, cur.Left), r.Top);
        }
      }
      path->LineTo(r.Right, r.Top);
    }
    path->LineTo(r.Right, r.Bottom);
    cur = r;
  }
  path->LineTo(cur.Left, cur.Bottom);
  path->LineTo(cur.Left, cur.Top);
  for (size_t k = list.size() - 1; k-- > 0;) {
    const TRectF r = list[k];
    if (r.Bottom > cur.Bottom) continue;
    if (r.Left != cur.Left) {
      if (r.Bottom <= cur.Top) path->LineTo(cur.Left, r.Bottom);
      if (cur.Top < r.Bottom) {
        if (cur.Left < r.Left) {
          path->LineTo(r.Left, cur.Top);
        } else {
          const float top = std::max(r.Top, cur.Top), x = std::min(cur.Left, r.Right);
          path->LineTo(cur.Left, top);
          path->LineTo(x, top);
          path->LineTo(x, r.Bottom);
        }
      }
      path->LineTo(r.Left, r.Bottom);
    }
    path->LineTo(r.Left, r.Top);
    cur = r;
  }
  path->CloseFigure();
  const uint32_t highlight = TColorToARGB(TColor(clSystemColor | COLOR_HIGHLIGHT)) | 0xFF000000u;
  TSmoothingOn smoothing(*G);
  G->SetSmoothingMode(false);
  G->FillPath(G->GetBrush((highlight & 0x00FFFFFFu) | 0x40000000u), path.get());
  G->DrawPath(G->GetPen(highlight, 1), path.get());
}

THtCellTableHook& CellTableHook() {
  static THtCellTableHook hook;
  return hook;
}

String ResizeHintText(const TElement& E) {
  const TRectF box = E.BorderRect();
  const float w = box.Right - box.Left, h = box.Bottom - box.Top;
  TElement* table = CellTableHook() ? CellTableHook()(E) : nullptr;
  const TElementStyle* s = ElementStyleOf(&E);
  if (table) {
    const float tw = table->BorderRect().Right - table->BorderRect().Left;
    // A share of a table without width is no number: the cell shows pixels.
    if (s && s->Width().FMUnit == muPercent && tw > 0) {
      const double share = std::round(double(w) * 100 / double(tw) * 10) / 10;
      return FloatToText(share) + u"%";
    }
    return FloatToText(RoundHalfEven(w)) + u" px";
  }
  if (E.HasFlag(efHSizeTracking))
    return FloatToText(E.GetUserWidth() != 0 ? E.GetUserWidth() : RoundHalfEven(w)) + u" px";
  return FloatToText(E.GetUserHeight() != 0 ? E.GetUserHeight() : RoundHalfEven(h)) + u" px";
}

void DrawResizeHint(THtDocument& Doc) {
  TElement* E = Doc.SizingElement;
  THtCanvas* G = Doc.Surface.get();
  if (!E || !G) return;
  if (Doc.OnShowResizeHint) {
    Doc.OnShowResizeHint(E);
    return;
  }
  const TRectF box = E->BorderRect();
  const bool vertical = !E->HasFlag(efHSizeTracking) && E->HasFlag(efVSizeTracking);
  float x = vertical ? box.Left + 5 : box.Right, y = vertical ? box.Bottom - 20 : box.Top - 20;
  x += E->SurfaceLeft();
  y = std::max(0.0f, y + E->SurfaceTop());
  const String text = ResizeHintText(*E);
  THtFont* font = Doc.FontCollection() ? Doc.FontCollection()->GetFont(u"Arial", 13, THtFontStyles{}) : nullptr;
  TSmoothingOn smoothing(*G);
  G->SetSmoothingMode(true);
  G->FillRoundRect(G->GetBrush(0xE0EEEEEEu), TRectF{x - 5, y - 5, x + 70, y + 18}, 10, 10);
  if (!font) return;
  font->SetScale(G->Scene.Scale);
  THtTextStyle style;
  style.Color = 0xFF4040F0u;
  const float tw = G->ClassRefOf()->MeasureString(text, font, style, 1.0f, 1, int(text.size()));
  G->DrawString(text, TRectF{x + (70 - tw) / 2, y, x + 70, y + 18}, font, style, 1, int(text.size()));
}

void BaseApplyUserSize(TElement& E) {
  const TElementStyle* s = ElementStyleOf(&E);
  const bool outerBox = s && (s->BoxSizing() == bsBorderbox || s->BoxSizing() == bsPaddingbox);
  if (E.GetUserWidth() > 0) {
    const int v = E.GetUserWidth() + (outerBox ? RoundHalfEven(E.InnerDeltaX()) : 0);
    E.AddCSS(u"width:" + FloatToText(v) + u"px;", true, 0);
  }
  if (E.GetUserHeight() > 0) {
    const int v = E.GetUserHeight() + (outerBox ? RoundHalfEven(E.InnerDeltaY()) : 0);
    E.AddCSS(u"height:" + FloatToText(v) + u"px;", true, 0);
  }
  E.NotifyParent(&E, 1, 0);
  E.ExcludeFlag(efHSizeTracking);
  E.ExcludeFlag(efVSizeTracking);
}

namespace {

// One paint of the whole view, step by step: the steps run in the order
// BaseInternalPaint lists them and hand on what they decide as fields.
struct TViewPaint {
  THtDocument& Doc;
  THtCanvas& Surface;
  THtCanvasScene Scene;  // the surface's scene as this frame paints it
  THtObject* Target;     // where the frame ends up: the scene's canvas as given
  bool Paged = false;    // paged output: no buffer, no cache, no scroll bars
  TRect Clip;             // the frame's area on the target
  int W = 0, H = 0;       // that area in device pixels: the buffer's size
  bool Buffered = false;  // painted into the document's buffer, then copied
  // The surface's scale and the document's offsets before the cached path
  // moved them, put back for its copy.
  float SavedScale = 1, SavedX = 0, SavedY = 0;
  // Only these damaged rectangles go from the buffer to the target.
  bool CopyDamageOnly = false;
  std::vector<TRect> Damaged;

  TViewPaint(THtDocument& ADoc, THtCanvas& ASurface)
      : Doc(ADoc), Surface(ASurface), Scene(ASurface.Scene), Target(Scene.Canvas) {}

  void begin();
  bool drawFromCache();
  bool measure();
  void paintStraightOnTarget();
  void prepareBuffer();
  void layOutControls();
  void placeScene();
  void addScrollRepaints();
  void paintTree(TFlow* Flow);
  void present();
};

void TViewPaint::begin() {
  ++Doc.PaintCount;
  // Pictures mark the document animated as they paint. A paint of damaged
  // rectangles or of what a scroll uncovered may pass over an animated
  // picture that still shows: only a paint of the whole view may clear the
  // mark, or the document would leave the animation thread.
  if (Scene.UpdateRects.empty() && Scene.ScrollX == 0 && Scene.ScrollY == 0) Doc.SetHasAnimatedImages(false);
  if (Doc.BeforePaint) Doc.BeforePaint(&Doc);
  Paged = Doc.Paged;
}

bool TViewPaint::drawFromCache() {
  if (Paged || !Surface.Cached() || !Doc.fCacheReady || !(Doc.FWholeCache || Doc.DocOffsetY() == Doc.FCachedOffsetY))
    return false;
  Doc.FCachedOffsetX = Doc.DocOffsetX();
  Doc.FCachedOffsetY = Doc.DocOffsetY();
  Surface.CachedDraw(Scene.Canvas, RectToRectF(Scene.ViewPort), Doc.FDocOffsetX, Doc.FDocOffsetY,
                     documentBackgroundColor(Doc), Doc.DeviceScale());
  Doc.NeedRepaint = false;
  return true;
}

// The frame's size; false when it has no area.
bool TViewPaint::measure() {
  Clip = Scene.ClipRect;
  W = RoundHalfEven(float(Clip.Right - Clip.Left) * Surface.ScreenScale());
  H = RoundHalfEven(float(Clip.Bottom - Clip.Top) * Surface.ScreenScale());
  return W > 0 && H > 0;
}

void TViewPaint::paintStraightOnTarget() {
  // The buffer misses this frame: a later paint through it starts over.
  Buffered = false;
  Doc.B.reset();
  Scene.Bitmap = nullptr;
  // The target gets the clip the buffer's size gave; damage beyond it
  // stays off the target as it stayed off the buffer.
  std::vector<TRect> within;
  for (const TRect& r : Scene.UpdateRects) {
    const TRect c(std::max(r.Left, Clip.Left), std::max(r.Top, Clip.Top), std::min(r.Right, Clip.Right),
                  std::min(r.Bottom, Clip.Bottom));
    if (c.Left < c.Right && c.Top < c.Bottom) within.push_back(c);
  }
  // Damage wholly outside still paints nothing (no rectangles would mean
  // the whole view).
  if (within.empty()) within.push_back(Scene.UpdateRects.empty() ? Clip : TRect(0, 0, 0, 0));
  Scene.UpdateRects = std::move(within);
}

void TViewPaint::prepareBuffer() {
  Buffered = Doc.DoubleBuffered && !Paged;
  if (Buffered && paintsStraightOnTarget(Doc, Surface, Scene)) paintStraightOnTarget();
  // A new or resized buffer holds nothing to keep: the whole view is painted.
  const bool freshBuffer = Buffered && (!Doc.B || Doc.B->Width() != W || Doc.B->Height() != H);
  if (freshBuffer) Scene.UpdateRects.clear();
  if (Buffered && !Doc.B && Surface.BitmapClass()) Doc.B = Surface.BitmapClass()->Create(W, H, true);
  // A canvas class without bitmaps paints straight onto the target.
  if (!Doc.B) Buffered = false;
  // Nor is there anything a scroll could move in a new buffer, and a fixed
  // background changes under every scrolled pixel: the whole view again.
  const bool scrolled = Scene.ScrollX != 0 || Scene.ScrollY != 0;
  if (Buffered && (freshBuffer || (scrolled && Doc.NeedFullRepaint()))) {
    Scene.UpdateRects.clear();
    Scene.ScrollX = 0;
    Scene.ScrollY = 0;
  }
  if (Buffered) {
    if (Doc.B->Width() != W || Doc.B->Height() != H) Doc.B->SetSize(W, H);
    if (Doc.Transparent && Surface.Cached()) Doc.B->FillRect(TRect(0, 0, W, H), 0);
    Scene.Canvas = Doc.B->Canvas();
    Scene.Bitmap = Doc.B.get();
  }
}

void TViewPaint::layOutControls() {
  if (Paged) return;
  Doc.UpdateScrollBars();
  // A control shown for the first time may have changed its height: the
  // page is laid out again and the controls placed anew before anything
  // is painted, so no frame shows the old places.
  if (Doc.NeedRecalc) {
    Doc.Recalc();
    Doc.UpdateScrollBars();
  }
}

// The scene's rectangles in the coordinates of what is painted: the whole
// document for a cache, the buffer's own for a buffer.
void TViewPaint::placeScene() {
  SavedScale = Surface.Scene.Scale;
  SavedX = Doc.FDocOffsetX;
  SavedY = Doc.FDocOffsetY;
  if (Surface.Cached() && !Paged) {
    const float scale = SavedScale;
    const float height = Doc.CalcHeight();
    if (Doc.DocOffsetY() != Doc.FCachedOffsetY) {
      Doc.FCachedOffsetX = Doc.DocOffsetX();
      Doc.FCachedOffsetY = Doc.DocOffsetY();
      Scene.ClipRect = TRect(0, 0, RoundHalfEven(float(Doc.DocumentWidth) * scale), RoundHalfEven(height * scale));
      Doc.FWholeCache = true;
    } else {
      Doc.FWholeCache = false;
      Scene.ClipRect = TRect(0, RoundHalfEven(-Doc.FDocOffsetY * scale), Doc.DocumentWidth,
                             RoundHalfEven(-Doc.FDocOffsetY * scale + height));
    }
    Doc.FDocOffsetX = 0;
    Doc.FDocOffsetY = 0;
    Scene.Scale = 1.0f;
  } else if (Buffered) {
    const int dx = -Scene.ClipRect.Left, dy = -Scene.ClipRect.Top;
    Scene.ViewPort = TRect(Scene.ViewPort.Left + dx, Scene.ViewPort.Top + dy, Scene.ViewPort.Right + dx,
                           Scene.ViewPort.Bottom + dy);
    Scene.ClipRect = TRect(0, 0, Scene.ClipRect.Right + dx, Scene.ClipRect.Bottom + dy);
  }
  Scene.OffsetX = Doc.FDocOffsetX;
  Scene.OffsetY = Doc.FDocOffsetY;
  Scene.EditorMode = Doc.EditorMode;
}

// A scroll moves the kept pixels: the boxes that do not move with them
// are painted again.
void TViewPaint::addScrollRepaints() {
  if (Scene.ScrollX == 0 && Scene.ScrollY == 0) return;
  const float S = Scene.Scale;
  const TRectF view = RectToRectF(Scene.ViewPort);
  for (const THtScrollRepaintEntry& e : Doc.ScrollRepaintList) {
    if (e.IsFixed) {
      Scene.AddUpdateRect(roundRect(mapRect(e.R, S, view.Left, view.Top)));
    } else {
      const TRectF m =
          mapRect(e.R, S, (float(Doc.DocOffsetX()) + view.Left) * S, (float(Doc.DocOffsetY()) + view.Top) * S);
      if (RectFIntersectsRect(m, Scene.ViewPort)) Scene.AddUpdateRect(roundRect(m));
    }
  }
}

void TViewPaint::paintTree(TFlow* Flow) {
  if (Doc.BeforeBeginScene) Doc.BeforeBeginScene(&Doc, Scene);
  // Only the damaged rectangles need to reach a target that keeps the last
  // frame; a scroll moves the whole buffer, so the whole view goes then.
  CopyDamageOnly = Buffered && Doc.TargetKeepsFrame && !Doc.Transparent && !Surface.Cached() && Scene.ScrollX == 0 &&
                   Scene.ScrollY == 0 && !Scene.UpdateRects.empty();
  if (CopyDamageOnly) Damaged = Scene.UpdateRects;
  Surface.BeginScene(Scene);
  TSceneScope sceneScope{Surface, Doc};
  // A transparent page starts from nothing where it repaints; what a
  // scroll moved stays, as the target is handed the whole buffer.
  if (Doc.Transparent && Buffered && !Surface.Cached()) emptyRepaintArea(*Doc.B, Surface.Scene);
  if (!Doc.Transparent && !Paged) {
    if (!documentHasBackground(Doc))
      Surface.Clear(clearColor(Doc));
    else if (Buffered && !backgroundClearsView(Doc))
      emptyRepaintArea(*Doc.B, Surface.Scene);
  }
  // Paged output: the page's running header and footer (below its
  // footnote area) first, then the content, then the footnotes it called.
  if (Paged) {
    Doc.MeasureFootnotes();
    Doc.DrawRunningElements();
    Doc.FFootnoteHeight = 0;
  }
  THtDrawInfo di;
  static_cast<TElement&>(Doc).Draw(Flow, di);
  if (Paged) Doc.DrawFootnotes();
  if (!Paged && Doc.SizingElement &&
      (Doc.SizingElement->HasFlag(efHSizeTracking) || Doc.SizingElement->HasFlag(efVSizeTracking)))
    DrawResizeHint(Doc);
  if (Doc.BlendedSelection) DrawSelectionRects(Doc);
  DrawSelectionMarkers(Doc);
  Surface.BeforeEndScene();
  if (Doc.BeforeEndScene) Doc.BeforeEndScene(&Doc, Surface.Scene);
  sceneScope.Ended = true;
  Surface.EndScene();
}

// The frame reaches the target: the buffer copied, or the cache drawn.
void TViewPaint::present() {
  // The update rectangles (a caller's, a scroll's strips, fixed boxes)
  // belong to this frame: the next one starts from the whole view again.
  Surface.Scene.UpdateRects.clear();
  Doc.fCacheReady = true;
  if (CopyDamageOnly)
    Doc.B->DrawRectsOnCanvas(Target, RectToRectF(Clip), Damaged);
  else if (Buffered)
    Doc.B->DrawOnCanvas(Target, RectToRectF(Clip), 255, Doc.Transparent);
  if (!Buffered && !Paged && Surface.Cached()) {
    Surface.Scene.Scale = SavedScale;
    Doc.FDocOffsetX = SavedX;
    Doc.FDocOffsetY = SavedY;
    Surface.CachedDraw(Target, RectToRectF(Surface.Scene.ViewPort), Doc.FDocOffsetX, Doc.FDocOffsetY,
                       documentBackgroundColor(Doc), Surface.Scene.Scale);
  }
}

}  // namespace

void BaseInternalPaint(THtDocument& Doc) {
  THtCanvas* surface = Doc.Surface.get();
  if (!surface) return;
  TViewPaint frame(Doc, *surface);
  frame.begin();
  if (!frame.Scene.Canvas && !frame.Paged) return;
  if (frame.drawFromCache()) return;
  TFlow* flow = documentFlow(Doc);
  if (!frame.measure()) return;
  Doc.NeedRepaint = false;
  Doc.FSelectionRects.clear();
  frame.prepareBuffer();
  frame.layOutControls();
  frame.placeScene();
  frame.addScrollRepaints();
  frame.paintTree(flow);
  frame.present();
  if (Doc.HasAnimatedImages() && !Doc.SubscribedtoAnimation) Doc.SubscribetoAnimation();
}

void BaseRawPaint(THtDocument& Doc, THtCanvas& ASurface, const THtCanvasScene& AScene) {
  ++Doc.PaintCount;
  // The document paints onto ASurface for the call; its own surface is
  // put back at the end, also when painting raises.
  struct TSurfaceSwap {
    THtDocument& Doc;
    std::unique_ptr<THtCanvas> Own;
    ~TSurfaceSwap() {
      (void)Doc.Surface.release();
      Doc.Surface = std::move(Own);
    }
  } swap{Doc, std::move(Doc.Surface)};
  Doc.Surface.reset(&ASurface);
  Doc.SetHasAnimatedImages(false);
  if (Doc.BeforePaint) Doc.BeforePaint(&Doc);
  Doc.NeedRepaint = false;
  TFlow* flow = documentFlow(Doc);
  const int W = RoundHalfEven(float(AScene.ClipRect.Right - AScene.ClipRect.Left) * ASurface.ScreenScale());
  const int H = RoundHalfEven(float(AScene.ClipRect.Bottom - AScene.ClipRect.Top) * ASurface.ScreenScale());
  if (W < 1 || H < 1) return;
  Doc.FSelectionRects.clear();
  Doc.UpdateScrollBars();
  TSavedState saved(ASurface);
  THtMatrixData m = ASurface.InitialMatrix;
  m.Translate(float(AScene.ViewPort.Left), float(AScene.ViewPort.Top));
  ASurface.MatrixTransform(m, false);
  struct TClipSwap {
    THtCanvas& G;
    TRect Old;
    ~TClipSwap() { G.Scene.ClipRect = Old; }
  } clipSwap{ASurface, ASurface.Scene.ClipRect};
  ASurface.Scene.ClipRect = AScene.ClipRect;
  THtMatrixData inverse = m;
  inverse.Inverse();
  ASurface.IntersectClip(inverse.TransformRect(RectToRectF(AScene.ClipRect)));
  if (!Doc.DoubleBuffered && !Doc.Transparent && !Doc.Paged && !documentHasBackground(Doc)) {
    // Only the scene's own area is emptied: the surface may hold a host
    // page's drawing around it (a frame), and the surface's update areas
    // are the host's, not this scene's.
    struct TUpdateSwap {
      THtCanvas& G;
      std::vector<TRect> Old;
      ~TUpdateSwap() { G.Scene.UpdateRects = std::move(Old); }
    } updateSwap{ASurface, std::exchange(ASurface.Scene.UpdateRects, {})};
    ASurface.Clear(clearColor(Doc));
  }
  THtDrawInfo di;
  static_cast<TElement&>(Doc).Draw(flow, di);
}

}  // namespace ht
