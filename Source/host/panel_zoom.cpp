// THtPanel: the zoom (the surface's scale factor), smooth scrolling and
// zooming driven by the animation thread, DPI changes and touch gestures.
//
// The animation thread only posts: AnimationStep reads two atomic flags
// and queues a tick for the panel's liveness token, so a tick that arrives
// after the unsubscription or the panel's end finds nothing to do.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

#include "canvas/canvas.h"
#include "document/animation_thread.h"
#include "host/html_panel.h"
#include "platform/rtl/dispatcher.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/numeric.h"

namespace ht {

namespace {

constexpr unsigned WM_SMOOTHSCROLL = ui::WM_USER + 3;  // 1027
constexpr unsigned WM_SMOOTHZOOM = ui::WM_USER + 4;    // 1028
// Both durations are compared with sums of the ticks' Step values, so they are in the same unit as
// Step.
constexpr int kScrollDuration = 200;
constexpr int kZoomDuration = 100;

// Rounds half away from zero, into the int range.
int roundInt(double V) {
  // True for NaN alone, which clamp would let through to an undefined conversion to int.
  if (!(V == V)) return 0;
  return int(std::clamp(std::round(V), double(INT_MIN), double(INT_MAX)));
}

// Starts at b and reaches b + c at t = d, fast first and then slower: with b 0, c 100 and d 200, t
// = 100 already gives 75, where linear gives 50. Past d the curve turns back, so callers must cap
// t.
double easeOut(double t, double b, double c, double d) { return b - c * (t / d) * (t / d - 2); }
double linear(double t, double b, double c, double d) { return b + c * t / d; }

}  // namespace

// Milliseconds from the TickCount hook if one is set, else from the steady clock, which does not
// jump when the system time is changed.
int64_t THtPanel::tickCount() const {
  if (TickCount) return TickCount();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// ---------------------------------------------------------------- the scale

int THtPanel::Scale() const {
  if (!FDoc || !FDoc->Surface) return 100;
  // The inverse of the formula in ScalefromPoint: a factor of 1.5 at 144 DPI is 1.5 * 9600 / 144 =
  // 100 percent.
  return roundInt(double(scale()) * 9600.0 / CurrentDPI);
}

int THtPanel::InnerWidth() const { return roundInt(ClientWidth() / double(scale())); }

int THtPanel::InnerHeight() const { return roundInt(ClientHeight() / double(scale())); }

void THtPanel::SetScale(int Value) {
  // A percent of 0 or less would store scale 0 and divide by it later.
  if (Value <= 0) return;
  if (FScaleFromCenter)
    ScalefromPoint(Value, TPoint{ClientWidth() / 2, ClientHeight() / 2}, false);
  else
    ScalefromPoint(Value, TPoint{0, 0}, false);
}

// Moves the offsets to suit the new scale, sets it on the surface, then either stretches the last
// picture (Fast) or repaints. The offsets are changed here directly, without going through Scroll.
void THtPanel::ScalefromPoint(int ScalePercent, TPoint Center, bool Fast) {
  if (!FDoc || !FDoc->Surface || ScalePercent <= 0) return;
  const float newScale = float(ScalePercent / 100.0 * CurrentDPI / 96.0);
  const float old = scale();
  // The tolerance is relative to the larger factor. An unchanged scale returns before any offset
  // is touched or anything is painted.
  if (std::fabs(newScale - old) <= 1e-5f * std::max(std::fabs(newScale), std::fabs(old))) return;
  const int cw = ClientWidth(), ch = ClientHeight();
  // The visible rectangle's corner in old device pixels.
  const double vLeft = OffsetX, vTop = OffsetY;
  // An empty client (before the first allocation) has no fraction to keep.
  const double fx = cw > 0 ? double(Center.X) / cw : 0.0;
  const double fy = ch > 0 ? double(Center.Y) / ch : 0.0;
  const double ratio = double(newScale) / old;
  if (FScaleFromCenter) {
    const double ih = double(InnerHeight());
    // Keeps the document point under Center in place. With offset 100, old scale 1, height 400, fy
    // 0.5 and ratio 2 the result is (100 + 200) * 2 - 200 = 400. Zooming out can make it negative:
    // offset 0 and ratio 0.5 give -100. SetTargetPosition has its own case for such offsets.
    OffsetY = roundInt((OffsetY + old * ih * fy) * ratio - old * ih * fy);
  } else {
    OffsetX = std::max(0, roundInt(OffsetX * ratio));
    OffsetY = std::max(0, roundInt(OffsetY * ratio));
  }
  if (!FDoc->AdaptiveZoom && FScaleFromCenter) OffsetX = roundInt((OffsetX + cw * fx) * ratio - cw * fx);
  // InnerHeight above reads the scale in force, so the new factor must not be set before the
  // offsets are worked out.
  FDoc->Surface->SetScaleFactor(newScale);
  // During a pinch the layout is left alone; DoGesture calls Recalc when the fingers lift.
  if (!fInZoom) {
    const THtCanvasClass* cc = FDoc->CanvasClass;
    if (FDoc->AdaptiveZoom || !(cc && cc->GetFlags().Contains(hcfCacheTextWidth))) FDoc->NeedRecalc = true;
  }
  const int oldHeight = ClientHeight();
  UpdateScrollBars();
  // The client area grows if UpdateScrollBars hides a bar. The bottom strip below is extended
  // upwards by this amount.
  const int dh = std::max(0, ClientHeight() - oldHeight);
  FScrollDX = 0;
  FScrollDY = 0;
  TRectF d;
  // Where the old picture lands in the window. In the example above the top is 100 * 2 - 400 =
  // -200 and the bottom -200 + 800 = 600, so the picture still has its middle at 200.
  d.Left = float(vLeft * ratio - OffsetX);
  d.Top = float(vTop * ratio - OffsetY);
  d.Right = float(d.Left + cw * ratio);
  d.Bottom = float(d.Top + ch * ratio);
  FZoomUp = newScale > old;
  const int64_t start = tickCount();
  // The picture kept from the last paint is stretched in place; the window
  // shows it at its next draw without a new paint.
  gdi::TCanvas* picture = Canvas();
  bool scaled = false;
  // Pages whose last paint took under 10 ms are painted anew at once; stretching is kept for
  // slower ones.
  if (Fast && FScaleFromCenter && LastPaintTime >= 10 && picture) {
    THtCanvasScene scene;
    scene.Init(ClientRect(), picture);
    scene.Window = reinterpret_cast<uintptr_t>(Handle());
    // A stretch that cannot be made (no imaging service) is no failed zoom:
    // the page is painted at the new scale instead.
    try {
      scaled = FDoc->Surface->FastScale(scene, d);
    } catch (const Exception&) {
      scaled = false;
    }
    // The buffer now holds a stretched picture, not the document's frame.
    FLastPaintTarget = nullptr;
  }
  if (!scaled) {
    Repaint();
    return;
  }
  LastPaintTime = tickCount() - start;
  if (!FInSmoothZoom) FLastZoomTime = tickCount();
  if (old > newScale) {
    // The strips the shrunken picture left uncovered.
    THtCanvasScene& scene = FDoc->Surface->Scene;
    scene.UpdateRects.clear();
    const TRect c = ClientRect();
    // If a picture 400 high shrinks to 100..300, the rows 0..100 and 300..400 need drawing, and
    // the sides likewise.
    scene.AddUpdateRect(TRect{0, 0, roundInt(d.Left), ch});
    scene.AddUpdateRect(TRect{0, 0, cw, roundInt(d.Top)});
    scene.AddUpdateRect(TRect{0, roundInt(d.Bottom) - dh, cw, ch});
    scene.AddUpdateRect(TRect{roundInt(d.Right), 0, cw, ch});
    std::vector<TRect> strips = scene.UpdateRects;
    FDoc->Draw(picture, c, c, -float(OffsetX) / newScale, -float(OffsetY) / newScale,
               reinterpret_cast<uintptr_t>(Handle()));
    FDoc->Surface->Scene.UpdateRects.clear();
  }
  ShowPaintBuffer();
  // A stretched frame keeps the zoom state on and the ticks coming, so that WMUser4 goes on
  // running.
  FInSmoothZoom = true;
  if (!FSubscribedtoAnimation) {
    FLastFullPaintTime = FLastZoomTime;
    subscribe();
  }
}

// ---------------------------------------------------------------- the animation subscription

std::function<void(int32_t)> THtPanel::AnimationStep() const {
  // Copies of the shared flags and the liveness token: nothing here points
  // into the panel.
  std::shared_ptr<TAnimationShared> shared = FAnimShared;
  TLivenessToken target = Token();
  THtPanel* self = const_cast<THtPanel*>(this);
  return [shared, target, self](int32_t Step) {
    unsigned msg = 0;
    // Scrolling wins when both flags are set, so zoom ticks wait until the scroll has ended.
    if (shared->InSmoothScroll) msg = WM_SMOOTHSCROLL;
    else if (shared->InSmoothZoom) msg = WM_SMOOTHZOOM;
    else return;
    // The step runs on the animation thread, so it only queues; self is used inside the posted
    // call, which is tied to target.
    TDispatcher::Main().Post(
        [self, msg, Step] {
          ui::TMessage m{msg, 0, Step, 0};
          self->Dispatch(m);
        },
        target);
  };
}

void THtPanel::subscribe() {
  if (FSubscribedtoAnimation) return;
  FAnimationToken = AnimationThread().Subscribe(AnimationStep());
  FSubscribedtoAnimation = true;
}

void THtPanel::unsubscribe() {
  if (!FSubscribedtoAnimation) return;
  // The thread may already be gone at this point; the panel's own state is reset either way.
  if (AnimationThreadExists()) AnimationThread().Unsubscribe(FAnimationToken);
  FSubscribedtoAnimation = false;
  FAnimationToken = 0;
}

// ---------------------------------------------------------------- smooth scrolling

void THtPanel::SetTargetPosition(int TargetX, int TargetY) {
  const int ch = ClientHeight(), cw = ClientWidth();
  bool restarted = false;
  auto axis = [&](int Target, int Offset, int DocSize, int Client, int& TargetField, int& InitialField) {
    int y = Target;
    // Limits the target to the document: with size 1000 and client 400, a target of 900 becomes
    // 600. A document smaller than the window gives 0. An offset already negative from a centred
    // zoom escapes the lower limit and gets just the upper one on the next line.
    if (!(FScaleFromCenter && Offset < 0)) y = std::max(0, std::min(y, DocSize - Client));
    if (Offset < 0) y = std::min(y, std::max(0, DocSize - Client));
    if (y == Offset) {
      // Equal target and initial values mark the axis as idle; WMUser3 skips it.
      TargetField = InitialField = Offset;
      return;
    }
    // Asking again for the target already being approached must not restart the curve, or repeated
    // calls would keep slowing it.
    if (FSubscribedtoAnimation && FInSmoothScroll && y == TargetField) return;
    InitialField = Offset;
    FScrollTimeCounter = 0;
    FLastScrollCounter = 0;
    TargetField = y;
    restarted = true;
    if (!FInSmoothScroll) BeginSmoothScroll();
    subscribe();
  };
  axis(TargetY, OffsetY, DocumentPixelHeight(), ch, FTargetYOffset, FInitialYOffset);
  axis(TargetX, OffsetX, DocumentPixelWidth(), cw, FTargetXOffset, FInitialXOffset);
  // Both axes share one clock: a new target on either restarts both
  // curves from where they are, not from where they began.
  if (restarted) {
    // Say the vertical axis runs from 0 to 300 and is at 180 when a horizontal target arrives. The
    // counter is back at 0, so without the new start of 180 the page would jump back to 0.
    FInitialYOffset = FTargetYOffset == FInitialYOffset ? FInitialYOffset : OffsetY;
    FInitialXOffset = FTargetXOffset == FInitialXOffset ? FInitialXOffset : OffsetX;
  }
  if (!FInSmoothScroll) EndSmoothScroll();
}

// One tick of the scroll: adds Step to the shared counter and moves each axis that is not idle to
// its place on the easeOut curve.
void THtPanel::WMUser3(int Step) {
  if (!FInSmoothScroll) return;
  FScrollTimeCounter += Step;
  const int t = std::min(FScrollTimeCounter, kScrollDuration);
  auto finish = [&] {
    EndSmoothScroll();
    // A zoom in progress needs the same subscription, so it is kept for WMUser4.
    if (FSubscribedtoAnimation && !FInSmoothZoom) unsubscribe();
  };
  // Limits how often the vertical axis moves: the counter must have grown by more than the last
  // paint time, or by more than 10 if that paint was slower.
  if (FScrollTimeCounter - FLastScrollCounter > std::min<int64_t>(LastPaintTime, 10) &&
      FTargetYOffset != FInitialYOffset) {
    // From 0 to 400, a counter of 100 gives 300 and one of 190 gives 399. The latter is within 3
    // pixels, so it snaps to 400 and ends the scroll.
    int v = roundInt(easeOut(t, FInitialYOffset, double(FTargetYOffset) - FInitialYOffset, kScrollDuration));
    if (std::abs(double(v) - FTargetYOffset) < 3) {
      v = FTargetYOffset;
      finish();
    }
    FLastScrollCounter = FScrollTimeCounter;
    // Scroll takes a distance. Measuring it from the present offset keeps rounding errors from
    // adding up.
    Scroll(0, float(double(v) - OffsetY), true);
  }
  if (FTargetXOffset != FInitialXOffset) {
    int v = roundInt(easeOut(t, FInitialXOffset, double(FTargetXOffset) - FInitialXOffset, kScrollDuration));
    if (std::abs(double(v) - FTargetXOffset) < 2) {
      v = FTargetXOffset;
      finish();
    }
    Scroll(float(double(v) - OffsetX), 0, true);
  }
}

// ---------------------------------------------------------------- smooth zooming

void THtPanel::SetTargetScale(int TargetScale) {
  if (FInSmoothZoom && FTargetScale == TargetScale) return;
  FTargetScale = TargetScale;
  FInitialScale = Scale();
  FZoomTimeCounter = 0;
  // Lets the first tick through: the difference is then at least 100, while WMUser4 waits for 10
  // at most.
  FLastZoomTimeCounter = -100;
  if (!FInSmoothZoom) FLastFullPaintTime = tickCount();
  if (TargetScale == Scale() || FSubscribedtoAnimation) return;
  subscribe();
  FInSmoothZoom = true;
}

// One tick of the zoom: moves the percentage along a straight line and hands it to ScalefromPoint.
// From 100 to 200, a counter of 50 gives 150.
void THtPanel::WMUser4(int Step) {
  FZoomTimeCounter += Step;
  if (!FInSmoothZoom) return;
  if (!(FZoomTimeCounter - FLastZoomTimeCounter > std::min<int64_t>(LastPaintTime, 10))) return;
  int v = roundInt(
      linear(std::min(FZoomTimeCounter, kZoomDuration), FInitialScale, double(FTargetScale) - FInitialScale,
             kZoomDuration));
  if (std::abs(double(v) - FTargetScale) < 2) {
    if (FSubscribedtoAnimation && !FInSmoothScroll) unsubscribe();
    // Cleared before fast is worked out, so the last step is a full paint and not a stretch.
    FInSmoothZoom = false;
    v = FTargetScale;
  }
  FLastZoomTimeCounter = FZoomTimeCounter;
  // Stretching is allowed for a while after the last full paint: 200 ms, or longer on slow pages.
  // A paint time of 300 ms allows 600.
  const bool fast = FInSmoothZoom && (tickCount() - FLastFullPaintTime) < std::max<int64_t>(200, 2 * LastPaintTime);
  ScalefromPoint(v, FLastZoomCenter, fast);
}

// ---------------------------------------------------------------- horizontal wheel

void THtPanel::WMMouseHWheel(ui::TMessage& Message) {
  if (!FDoc) return;
  // The wheel distance is the signed high word; the int16_t cast turns 0xFF88 into -120.
  const int delta = int16_t(uint16_t(uint32_t(Message.WParam) >> 16));
  if (std::abs(delta) > 3) fTouchScrolled = true;
  // Builds on the pending target, so quick turns add up: two of 120 from offset 0 aim at 240,
  // however far the first has got.
  const int base = FSubscribedtoAnimation && FInSmoothScroll ? FTargetXOffset : OffsetX;
  SetTargetPosition(roundInt(double(delta) + base), OffsetY);
}

// ---------------------------------------------------------------- DPI

void THtPanel::SetDPI(int NewDPI) {
  if (NewDPI <= 0) return;
  if (!FDoc) {
    CurrentDPI = NewDPI;
    return;
  }
  // Must be read before CurrentDPI changes, since Scale divides by it. At 96 DPI and 150 percent
  // the factor is 1.5; at 192 DPI SetScale makes it 3.0, still 150 percent.
  const int percent = Scale();
  CurrentDPI = NewDPI;
  FDoc->SetDPI(NewDPI);
  SetScale(percent);
  if (FDoc->AdaptiveZoom) {
    FDoc->Recalc();
    Repaint();
  }
}

void THtPanel::ScaleFactorChanged(int Factor) {
  // With Factor 2 the target is 192 DPI. ChangeScale multiplies by CurrentDPI and divides by it
  // again, so SetDPI receives exactly 192.
  if (Factor > 0 && 96 * Factor != CurrentDPI) ChangeScale(96 * Factor, CurrentDPI, true);
}

void THtPanel::ChangeScale(int M, int D, bool isDpiChange) {
  // Other size changes are ignored, and a zero divisor is refused.
  if (isDpiChange && D != 0) SetDPI(roundInt(double(CurrentDPI) * M / D));
}

// ---------------------------------------------------------------- gestures

void THtPanel::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  if (!FDoc) return;
  switch (EventInfo.GestureID) {
    case TGestureEventInfo::igiZoom:
      if (EventInfo.Flags & TGestureEventInfo::gfBegin) {
        // At least 1, because later events divide by it.
        fZoomStartDistance = std::max(1, EventInfo.Distance);
        fZoomStartScale = Scale();
        fInZoom = true;
      } else {
        if (EventInfo.Flags & TGestureEventInfo::gfEnd) {
          // Reset before SetScale below, so that the final step may mark the layout for
          // recalculation again.
          fInZoom = false;
          FDoc->Recalc();
        }
        if (fZoomStartDistance != 0) {
          // Measured from the start of the pinch, so errors do not build up between events: 100
          // percent at distance 200 becomes 150 at 300. The floor is 20 percent, and 96 to 104
          // snaps to 100.
          int s = std::max(20, roundInt(double(fZoomStartScale) * EventInfo.Distance / fZoomStartDistance));
          if (s >= 96 && s <= 104) s = 100;
          SetScale(s);
        }
      }
      Handled = true;
      return;
    case TGestureEventInfo::igiPan: {
      const TPoint p{EventInfo.Location.X, EventInfo.Location.Y - 3};
      if (EventInfo.Flags & TGestureEventInfo::gfEnd) {
        if (TouchSelectionMode) {
          // The end of a selection drag is passed on as a button change with down false and no
          // shift state.
          docMouseDown(p.X, p.Y, false, 0);
          TouchSelectionMode = false;
          Handled = true;
          return;
        }
      } else if (FDoc->Selection.Empty() && !TouchSelectionMode) {
        // With nothing selected there is no end to drag, so the pan is reported as unhandled.
        Handled = false;
        return;
      }
      if (EventInfo.Flags & TGestureEventInfo::gfBegin) {
        TouchSelectionMode = false;
        const double s = scale();
        // From window to document pixels: x 300 at scale 1.5 with a document offset of -100 is 200
        // + 100 = 300.
        const int x = roundInt(p.X / s) - FDoc->DocOffsetX(), y = roundInt(p.Y / s) - FDoc->DocOffsetY();
        bool left = false;
        if (FDoc->Selection.AtPoint(x, y, left)) {
          // A touch on a selection end drags it.
          TouchSelectionMode = true;
          docMouseDown(p.X, p.Y, true, ssLeft);
          Handled = true;
        } else {
          Handled = false;
        }
        return;
      }
      if (TouchSelectionMode) {
        // Each further pan event extends the selection as a mouse move with the left button held,
        // marked as touch.
        docMouseMove(p.X, p.Y, TShiftState(ssLeft | ssTouch));
        Handled = true;
        Repaint();
      } else if (FDoc->DragElement || FDoc->SizingElement) {
        docMouseMove(p.X, p.Y, 0);
        Handled = true;
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace ht
