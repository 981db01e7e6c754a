// Direct2D over the drawing core: geometries, brushes, stroke styles,
// render targets with clips and layers, bitmaps, factories.
#include "platform/d2d/d2d.h"

#include "platform/d2d/wic.h"

#include <cairo.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace ht::d2d {

namespace {

const double kPi = 3.14159265358979323846;

// Any mode other than wrap and mirror falls through to exPad, so an unexpected value clamps
// instead of failing.
core::TCoreExtend extendOf(D2D1_EXTEND_MODE m) {
  return m == D2D1_EXTEND_MODE_WRAP ? core::exRepeat : m == D2D1_EXTEND_MODE_MIRROR ? core::exReflect : core::exPad;
}

// A scratch context for hit tests and bounds (user space = identity).
core::TCoreContext& scratch() {
  // There is one 1x1 surface and context per thread, so hit tests on different threads do not
  // disturb each other. The surface is declared before the context that draws on it, so it is also
  // destroyed after it. The context keeps its matrix and path between calls, which is why each
  // caller resets the matrix before using it.
  thread_local core::TCoreSurface surface(1, 1);
  thread_local core::TCoreContext ctx(surface);
  return ctx;
}

// Works on a copy, so the geometry's own path stays in its local space. With a null M the copy
// comes back as it was.
core::TCorePath transformed(const core::TCorePath& P, const D2D1_MATRIX_3X2_F* M) {
  core::TCorePath r = P;
  if (M) r.Transform(ToCore(*M));
  return r;
}

std::string num(double v) { return core::TraceNum(v); }

// Takes one queued result per call, oldest first, and yields S_OK once the queue is empty. EndDraw
// is the caller, so queuing S_OK and then an error makes the second completed EndDraw fail.
HRESULT nextFaultEndDraw() {
  auto& q = D2DFaults().EndDraw;
  if (q.empty()) return S_OK;
  HRESULT h = q.front();
  q.pop_front();
  return h;
}

// Arc takes a bounding box with a start and a sweep in degrees, not a centre and radii. A centre
// of 10 with a radius of 4 therefore becomes a left edge of 6 and a width of 8.
void ellipsePath(core::TCorePath& P, float cx, float cy, float rx, float ry) {
  P.Arc(cx - rx, cy - ry, 2 * rx, 2 * ry, 0, 360, false);
  P.Close();
}

// Swapped edges are sorted and negative radii lose their sign. Each radius is then held to half
// its side, so a radiusX of 8 on a rectangle 10 wide becomes 5 and the two corner arcs meet in the
// middle. If either radius ends up zero the corners are square and a plain rectangle is emitted.
void roundRectPath(core::TCorePath& P, const D2D1_ROUNDED_RECT& R) {
  float l = std::min(R.rect.left, R.rect.right), r = std::max(R.rect.left, R.rect.right);
  float t = std::min(R.rect.top, R.rect.bottom), b = std::max(R.rect.top, R.rect.bottom);
  float rx = std::clamp(std::fabs(R.radiusX), 0.0f, (r - l) / 2), ry = std::clamp(std::fabs(R.radiusY), 0.0f, (b - t) / 2);
  if (rx <= 0 || ry <= 0) {
    P.Rectangle(l, t, r - l, b - t);
    return;
  }
  // The outline runs clockwise with y pointing down, starting on the top edge just after the top
  // left corner. The arcs start at 270, 0, 90 and 180 degrees, and each start angle matches the
  // end of the straight edge before it. Changing one of them would add a stray connecting line.
  P.MoveTo(l + rx, t);
  P.LineTo(r - rx, t);
  P.Arc(r - 2 * rx, t, 2 * rx, 2 * ry, 270, 90, true);
  P.LineTo(r, b - ry);
  P.Arc(r - 2 * rx, b - 2 * ry, 2 * rx, 2 * ry, 0, 90, true);
  P.LineTo(l + rx, b);
  P.Arc(l, b - 2 * ry, 2 * rx, 2 * ry, 90, 90, true);
  P.LineTo(l, t + ry);
  P.Arc(l, t, 2 * rx, 2 * ry, 180, 90, true);
  P.Close();
}

// The corners are taken in the order given, without sorting the edges, so a flipped rectangle
// yields the same area wound the other way.
core::TCorePath rectPath(const D2D1_RECT_F& R) {
  core::TCorePath p;
  p.MoveTo(R.left, R.top);
  p.LineTo(R.right, R.top);
  p.LineTo(R.right, R.bottom);
  p.LineTo(R.left, R.bottom);
  p.Close();
  return p;
}

// Brush opacity is folded into the alpha of each stop, so a gradient needs no group to fade: a
// stop alpha of 0.5 under an opacity of 0.5 becomes 0.25, or byte 64. A null collection gives an
// empty list.
std::vector<core::TCoreStop> coreStops(const ID2D1GradientStopCollection* C, float Opacity) {
  std::vector<core::TCoreStop> r;
  if (!C) return r;
  for (const auto& s : C->Stops) {
    D2D1_COLOR_F c = s.color;
    c.a *= Opacity;
    r.push_back({std::clamp(double(s.position), 0.0, 1.0), ToArgb(c)});
  }
  // The sort has to be stable: two stops at the same offset form a hard colour edge, and swapping
  // them would reverse its two sides.
  std::stable_sort(r.begin(), r.end(), [](const core::TCoreStop& a, const core::TCoreStop& b) {
    return a.Offset < b.Offset;
  });
  return r;
}

}  // namespace

core::TCoreMatrix ToCore(const D2D1_MATRIX_3X2_F& M) { return {M._11, M._12, M._21, M._22, M._31, M._32}; }

uint32_t ToArgb(const D2D1_COLOR_F& C) {
  auto byte = [](float v) -> uint32_t {
    // Written as a negated comparison so that NaN, which compares false with everything, also
    // becomes 0 and never reaches lround. In between, values round to the nearest step: 0.5 gives
    // 127.5 and so 128.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return uint32_t(std::lround(v * 255));
  };
  return byte(C.a) << 24 | byte(C.r) << 16 | byte(C.g) << 8 | byte(C.b);
}

// ---------------------------------------------------------------- stroke styles

ID2D1StrokeStyle::ID2D1StrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES& P, const float* D, UINT32 Count)
    : Props(P) {
  // The dash array is copied, so the caller's buffer need not outlive the constructor. For the
  // predefined styles D is ignored, and ToCore supplies the pattern itself.
  if (D && P.dashStyle == D2D1_DASH_STYLE_CUSTOM) Dashes.assign(D, D + Count);
}

core::TCoreStroke ID2D1StrokeStyle::ToCore(float Width) const {
  core::TCoreStroke s;
  s.Width = Width;
  auto cap = [](D2D1_CAP_STYLE c) {
    return c == D2D1_CAP_STYLE_SQUARE ? core::lcSquareCap : c == D2D1_CAP_STYLE_ROUND ? core::lcRoundCap : core::lcButt;
  };
  s.Cap = cap(Props.startCap);
  s.Join = Props.lineJoin == D2D1_LINE_JOIN_BEVEL  ? core::ljBevelJoin
           : Props.lineJoin == D2D1_LINE_JOIN_ROUND ? core::ljRoundJoin
                                                    : core::ljMiterJoin;
  // Direct2D's limit is against half the stroke width, cairo's against all of it.
  s.MiterLimit = std::max(1.0f, Props.miterLimit) / 2;
  // The halved limit may fall below 1, the least ratio of miter length to line width that a join
  // can have. A Direct2D limit of 10 becomes 5, while a limit of 1 becomes 0.5 and is raised to 1.
  if (s.MiterLimit < 1) s.MiterLimit = 1;
  std::vector<float> pattern;
  // Patterns alternate dash and gap and are counted in stroke widths, starting with a dash. A dot
  // is a dash of length zero, which gets its visible length from the cap adjustment below. A solid
  // style leaves the pattern empty and returns early without dashes.
  switch (Props.dashStyle) {
    case D2D1_DASH_STYLE_DASH: pattern = {2, 2}; break;
    case D2D1_DASH_STYLE_DOT: pattern = {0, 2}; break;
    case D2D1_DASH_STYLE_DASH_DOT: pattern = {2, 2, 0, 2}; break;
    case D2D1_DASH_STYLE_DASH_DOT_DOT: pattern = {2, 2, 0, 2, 0, 2}; break;
    case D2D1_DASH_STYLE_CUSTOM: pattern = Dashes; break;
    default: break;
  }
  if (pattern.empty()) return s;
  // A capped dash reaches half a width beyond each end; the gaps shrink by as much.
  bool capped = Props.dashCap != D2D1_CAP_STYLE_FLAT;
  // The floor keeps a zero width from turning every length into zero, because cairo puts the
  // context into an error state when a dash array holds nothing but zeros.
  float w = std::max(Width, 1e-3f);
  for (size_t i = 0; i < pattern.size(); ++i) {
    double len = double(pattern[i]) * w;
    // Even entries are dashes and odd ones gaps. With a width of 4 and a capped {2, 2} pattern,
    // the dash grows from 8 to 12 and the gap shrinks from 8 to 4, so the period stays 16. A gap
    // shorter than one width would turn negative, which cairo rejects, hence the clamp to zero on
    // the next line.
    if (capped) len += (i % 2 == 0) ? w : -w;
    s.Dashes.push_back(std::max(0.0, len));
  }
  // The offset is in stroke widths too. A capped dash was lengthened by half a width at its front,
  // so the pattern starts that much further in to keep the nominal dash start where it was: width
  // 4 and offset 1 give 4 + 2 = 6.
  s.DashOffset = Props.dashOffset * w + (capped ? w / 2 : 0);
  return s;
}

// ---------------------------------------------------------------- geometries

HRESULT ID2D1Geometry::GetBounds(const D2D1_MATRIX_3X2_F* M, D2D1_RECT_F* B) const {
  if (!Ready()) return D2DERR_WRONG_STATE;
  // An empty path reports an inverted rectangle, with the minimum at FLT_MAX and the maximum at
  // -FLT_MAX. A caller that merges bounds with min and max can include it without changing the
  // result.
  if (FPath.Empty()) {
    *B = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    return S_OK;
  }
  core::TCorePath p = transformed(FPath, M);
  if (!p.IsFinite()) {
    // Cairo is never handed such points; the bounds are as unusable as they.
    TRectF r;
    p.Bounds(r);
    *B = {r.Left, r.Top, r.Right, r.Bottom};
    return S_OK;
  }
  // M has already been applied to the copied path, so the shared context must be at identity or
  // the extents would be measured through whatever matrix was left there.
  cairo_t* cr = scratch().Handle();
  cairo_identity_matrix(cr);
  p.Apply(cr);
  double x1, y1, x2, y2;
  cairo_path_extents(cr, &x1, &y1, &x2, &y2);
  // Drops the path from the shared context, since cairo would otherwise append the next
  // measurement's figures to this one.
  cairo_new_path(cr);
  if (x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0) {
    // A lone point has no extents in cairo; its own position bounds it.
    TRectF r;
    p.Bounds(r);
    *B = {r.Left, r.Top, r.Right, r.Bottom};
    return S_OK;
  }
  *B = {float(x1), float(y1), float(x2), float(y2)};
  return S_OK;
}

// The path is transformed and the point is not, so Pt is expected in the space that M maps to. The
// answer is set to false before the state check, which leaves the caller with a defined value even
// when the call fails. The unnamed tolerance has no effect.
HRESULT ID2D1Geometry::FillContainsPoint(D2D1_POINT_2F Pt, const D2D1_MATRIX_3X2_F* M, float, BOOL* Contains) const {
  *Contains = 0;
  if (!Ready()) return D2DERR_WRONG_STATE;
  cairo_identity_matrix(scratch().Handle());
  *Contains = scratch().InFill(transformed(FPath, M), Pt.x, Pt.y);
  return S_OK;
}

HRESULT ID2D1Geometry::StrokeContainsPoint(D2D1_POINT_2F Pt, float Width, ID2D1StrokeStyle* Style,
                                           const D2D1_MATRIX_3X2_F* M, float, BOOL* Contains) const {
  *Contains = 0;
  if (!Ready()) return D2DERR_WRONG_STATE;
  core::TCoreStroke s = Style ? Style->ToCore(Width) : core::TCoreStroke();
  // Set again for both cases: a default stroke made without a style does not know the requested
  // width yet.
  s.Width = Width;
  cairo_identity_matrix(scratch().Handle());
  *Contains = scratch().InStroke(transformed(FPath, M), s, Pt.x, Pt.y);
  return S_OK;
}

ID2D1RoundedRectangleGeometry::ID2D1RoundedRectangleGeometry(const D2D1_ROUNDED_RECT& R) : Rect(R) {
  FPath.FillRule = core::frWinding;
  roundRectPath(FPath, R);
}

// A path geometry can be opened once in its lifetime, because FOpened is not cleared even if the
// sink later fails. The sink receives shared_from_this, so the geometry must already be owned by a
// shared_ptr, as it is when it comes from CreatePathGeometry.
HRESULT ID2D1PathGeometry::Open(std::shared_ptr<ID2D1GeometrySink>* Sink) {
  Sink->reset();
  if (FOpened) return D2DERR_WRONG_STATE;
  FOpened = true;
  *Sink = std::make_shared<ID2D1GeometrySink>(shared_from_this());
  return S_OK;
}

// The count becomes available when the sink closes without error. Before that, or after a failed
// close, this keeps answering with the wrong state error.
HRESULT ID2D1PathGeometry::GetFigureCount(UINT32* Count) const {
  if (!FClosed) return D2DERR_WRONG_STATE;
  *Count = FFigures;
  return S_OK;
}

// The gate for every recording call on the sink. The first error sticks and later calls are
// dropped silently, so callers may emit a whole path unchecked and learn the outcome from Close.
// Recording into a closed sink counts as an error as well.
bool ID2D1GeometrySink::usable() {
  if (FClosed && FError == S_OK) FError = D2DERR_WRONG_STATE;
  return FError == S_OK;
}

void ID2D1GeometrySink::SetFillMode(D2D1_FILL_MODE Mode) {
  if (!usable()) return;
  FPath.FillRule = Mode == D2D1_FILL_MODE_WINDING ? core::frWinding : core::frEvenOdd;
}

// Figures do not nest: starting one while another is open latches an error, as does adding a
// segment or ending a figure when none is open.
void ID2D1GeometrySink::BeginFigure(D2D1_POINT_2F Start, D2D1_FIGURE_BEGIN) {
  if (!usable()) return;
  if (FInFigure) {
    FError = D2DERR_WRONG_STATE;
    return;
  }
  FInFigure = true;
  ++FFigures;
  FPath.MoveTo(Start.x, Start.y);
}

void ID2D1GeometrySink::AddLine(D2D1_POINT_2F P) {
  if (!usable()) return;
  if (!FInFigure) {
    FError = D2DERR_WRONG_STATE;
    return;
  }
  FPath.LineTo(P.x, P.y);
}

void ID2D1GeometrySink::AddBezier(const D2D1_BEZIER_SEGMENT& B) {
  if (!usable()) return;
  if (!FInFigure) {
    FError = D2DERR_WRONG_STATE;
    return;
  }
  FPath.CurveTo(B.point1.x, B.point1.y, B.point2.x, B.point2.y, B.point3.x, B.point3.y);
}

// Turns an arc given by its end points into cubic curves, in three steps: find the ellipse centre
// in a frame rotated by -phi, derive the start angle and sweep, then emit one curve for each part
// of at most a quarter turn. The arc starts at the path's current point, so an open figure is
// required.
void ID2D1GeometrySink::AddArc(const D2D1_ARC_SEGMENT& A) {
  if (!usable()) return;
  if (!FInFigure) {
    FError = D2DERR_WRONG_STATE;
    return;
  }
  TPointF p0 = FPath.CurrentPoint();
  double x1 = p0.X, y1 = p0.Y, x2 = A.point.x, y2 = A.point.y;
  // With both ends in the same place the centre is not determined, and the segment adds nothing,
  // not even a full ellipse.
  if (x1 == x2 && y1 == y2) return;
  double rx = std::fabs(A.size.width), ry = std::fabs(A.size.height);
  // An arc that has no centre form (a radius of zero or past float range, an
  // end or a rotation not finite) joins its ends by a straight line.
  if (!(rx > 0) || !(ry > 0) || !std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(x1) ||
      !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) || !std::isfinite(A.rotationAngle)) {
    FPath.LineTo(A.point.x, A.point.y);
    return;
  }
  // Endpoint form to centre form (rotation phi).
  double phi = double(A.rotationAngle) * kPi / 180, cp = std::cos(phi), sp = std::sin(phi);
  // Half the chord, turned into the ellipse's own axes. Working from the chord's midpoint puts the
  // two ends at (x1p, y1p) and its negative, which is what keeps the centre formula short.
  double dx2 = (x1 - x2) / 2, dy2 = (y1 - y2) / 2;
  double x1p = cp * dx2 + sp * dy2, y1p = -sp * dx2 + cp * dy2;
  double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
  // A value above 1 means the ellipse is too small to reach both ends, so both radii grow by the
  // same factor until it just does. From (0,0) to (10,0) with radii of 3, lambda is 25/9, the
  // factor is 5/3 and the radii become 5.
  if (lambda > 1) {
    double s = std::sqrt(lambda);
    rx *= s;
    ry *= s;
  }
  bool large = A.arcSize == D2D1_ARC_SIZE_LARGE, cw = A.sweepDirection == D2D1_SWEEP_DIRECTION_CLOCKWISE;
  double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  // After the radii have been scaled up the numerator should be exactly zero but may come out
  // slightly negative. The max keeps that rounding error from turning the square root into NaN.
  double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
  // Two ellipses pass through both ends, and the sign picks one centre. From (10,0) to (0,10) with
  // radii of 10, small and clockwise, coef stays 1 and the centre is (0,0). With the large flag
  // instead, coef is -1 and the centre is (10,10).
  if (large == cw) coef = -coef;
  double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
  double cx = cp * cxp - sp * cyp + (x1 + x2) / 2, cy = sp * cxp + cp * cyp + (y1 + y2) / 2;
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  double t1 = angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
  double dt = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
  // atan2 yields the short way round, between -pi and pi, so a sweep whose sign disagrees with the
  // requested direction gets a full turn added or removed. In the large clockwise case from (10,0)
  // to (0,10) the raw angle is -90 degrees and becomes 270. Positive angles run clockwise because
  // y points down.
  if (!cw && dt > 0) dt -= 2 * kPi;
  if (cw && dt < 0) dt += 2 * kPi;
  // Finite ends can still overflow the conversion (a tiny radius scaled up
  // to reach a far end); the segment count below must come from a number.
  if (!std::isfinite(dt) || !std::isfinite(t1) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rx) ||
      !std::isfinite(ry)) {
    FPath.LineTo(A.point.x, A.point.y);
    return;
  }
  // One curve per started quarter turn, and at least one. The small slack stops a sweep of exactly
  // 90 degrees from needing a second curve because of rounding. A sweep of 270 degrees gives 3.
  int segs = std::max(1, int(std::ceil(std::fabs(dt) / (kPi / 2) - 1e-9)));
  // k is the usual handle length for approximating an arc by a cubic, about 0.5523 for a quarter
  // turn. For a counterclockwise arc step and k are both negative, so the same tangent expressions
  // below point the handles the right way.
  double step = dt / segs, k = 4.0 / 3.0 * std::tan(step / 4);
  // Gives the point at angle t and the derivative there, both turned back by phi. The derivative
  // is not normalised: its length carries the radii, so multiplying by k alone gives the control
  // point offset.
  auto pt = [&](double t, double& x, double& y, double& tx, double& ty) {
    double ex = rx * std::cos(t), ey = ry * std::sin(t);
    x = cx + cp * ex - sp * ey;
    y = cy + sp * ex + cp * ey;
    double dx = -rx * std::sin(t), dy = ry * std::cos(t);
    tx = cp * dx - sp * dy;
    ty = sp * dx + cp * dy;
  };
  for (int i = 0; i < segs; ++i) {
    double a = t1 + i * step, b = a + step, ax, ay, atx, aty, bx, by, btx, bty;
    pt(a, ax, ay, atx, aty);
    pt(b, bx, by, btx, bty);
    // The final end is replaced by the exact point the caller gave, so rounding cannot leave a gap
    // before the next segment or a closing line.
    if (i == segs - 1) {
      bx = x2;
      by = y2;
    }
    FPath.CurveTo(float(ax + k * atx), float(ay + k * aty), float(bx - k * btx), float(by - k * bty), float(bx),
                  float(by));
  }
}

void ID2D1GeometrySink::EndFigure(D2D1_FIGURE_END End) {
  if (!usable()) return;
  if (!FInFigure) {
    FError = D2DERR_WRONG_STATE;
    return;
  }
  FInFigure = false;
  if (End == D2D1_FIGURE_END_CLOSED) FPath.Close();
}

// Publishes the recorded path to the geometry in one step, and only when no error was latched. A
// failed close leaves the geometry unfilled for good, since Open refuses a second sink. The sink
// counts as closed either way, so a second Close fails.
HRESULT ID2D1GeometrySink::Close() {
  if (FClosed) return D2DERR_WRONG_STATE;
  if (FInFigure && FError == S_OK) FError = D2DERR_WRONG_STATE;
  FClosed = true;
  if (FError != S_OK) return FError;
  FGeometry->FPath = std::move(FPath);
  FGeometry->FFigures = FFigures;
  FGeometry->FClosed = true;
  return S_OK;
}

// ---------------------------------------------------------------- bitmaps and brushes

D2D1_SIZE_F ID2D1Bitmap::GetSize() const { return {float(Surface->Width()), float(Surface->Height())}; }
D2D1_SIZE_U ID2D1Bitmap::GetPixelSize() const { return {UINT32(Surface->Width()), UINT32(Surface->Height())}; }

HRESULT ID2D1Bitmap::CopyFromRenderTarget(const D2D1_POINT_2U* DestPoint, ID2D1RenderTarget* Target,
                                          const D2D1_RECT_U* SrcRect) {
  if (!Target) return E_INVALIDARG;
  TRect area;
  core::TCoreSurface* src = Target->TargetSurface(area);
  // A target without a surface is not an error here: the bitmap stays unchanged and the call
  // succeeds.
  if (!src) return S_OK;
  D2D1_RECT_U r = SrcRect ? *SrcRect : D2D1_RECT_U{0, 0, UINT32(area.Right - area.Left), UINT32(area.Bottom - area.Top)};
  // Checked before the sizes are computed, because the coordinates are unsigned and an inverted
  // rectangle would wrap round to a huge extent.
  if (r.right < r.left || r.bottom < r.top) return E_INVALIDARG;
  int dx = DestPoint ? int(DestPoint->x) : 0, dy = DestPoint ? int(DestPoint->y) : 0;
  // cairo may still hold pending drawing, so both surfaces are flushed before their memory is
  // touched directly. The matching MarkDirty after the loop tells cairo that the destination
  // changed behind its back.
  src->Flush();
  Surface->Flush();
  for (int y = 0; y < int(r.bottom - r.top); ++y) {
    int sy = area.Top + int(r.top) + y, ty = dy + y;
    // Rows and columns that fall outside either surface are skipped one by one, so an oversized
    // copy is clipped, not refused. The source rectangle is relative to the target's area, which
    // need not start at the surface's origin.
    if (sy < 0 || sy >= src->Height() || ty < 0 || ty >= Surface->Height()) continue;
    for (int x = 0; x < int(r.right - r.left); ++x) {
      int sx = area.Left + int(r.left) + x, tx = dx + x;
      if (sx < 0 || sx >= src->Width() || tx < 0 || tx >= Surface->Width()) continue;
      uint8_t* d = Surface->ScanLine(ty) + size_t(tx) * 4;
      std::memcpy(d, src->ScanLine(sy) + size_t(sx) * 4, 4);
      if (AlphaMode == D2D1_ALPHA_MODE_IGNORE) d[3] = 0xFF;
    }
  }
  Surface->MarkDirty();
  return S_OK;
}

void ID2D1SolidColorBrush::SetColor(const D2D1_COLOR_F& C) {
  D2DTrace().Add("SetColor");
  FColor = C;
}

core::TCorePaint ID2D1SolidColorBrush::ToPaint() const {
  D2D1_COLOR_F c = FColor;
  c.a *= Opacity;
  return core::TCorePaint::Solid(ToArgb(c));
}

// The end points stay in brush space and the brush transform travels separately in Matrix. Opacity
// is already contained in the stops.
core::TCorePaint ID2D1LinearGradientBrush::ToPaint() const {
  core::TCorePaint p;
  p.Kind = core::pkLinear;
  p.P0 = TPointF(Props.startPoint.x, Props.startPoint.y);
  p.P1 = TPointF(Props.endPoint.x, Props.endPoint.y);
  p.Stops = coreStops(Stops.get(), Opacity);
  p.ExtendX = p.ExtendY = extendOf(Stops ? Stops->Extend : D2D1_EXTEND_MODE_CLAMP);
  p.Matrix = ToCore(Transform);
  return p;
}

core::TCorePaint ID2D1RadialGradientBrush::ToPaint() const {
  core::TCorePaint p;
  p.Kind = core::pkRadial;
  float rx = Props.radiusX, ry = Props.radiusY;
  // Pattern space holds a circle of radius rx; the y axis is stretched to ry.
  float sy = rx != 0 ? ry / rx : 1;
  // The gradient origin is given in brush units, so its y is divided by the stretch that the
  // matrix applies later. With radii 10 and 5 the stretch is 0.5, and an offset of (0, 2) is
  // stored as (0, 4) and lands at 2 again. A zero stretch would divide by zero and uses 0 instead.
  p.P0 = TPointF(Props.gradientOriginOffset.x, sy != 0 ? Props.gradientOriginOffset.y / sy : 0);
  p.P1 = TPointF(0, 0);
  p.R0 = 0;
  p.R1 = rx;
  p.Stops = coreStops(Stops.get(), Opacity);
  p.ExtendX = p.ExtendY = extendOf(Stops ? Stops->Extend : D2D1_EXTEND_MODE_CLAMP);
  // A.After(B) applies B first. The circle is therefore stretched about its own centre, then moved
  // to the brush centre, and last put through the brush transform. Stretching after the move would
  // shift the centre too.
  p.Matrix = ToCore(Transform).After(
      core::TCoreMatrix::Translation(Props.center.x, Props.center.y).After(core::TCoreMatrix::Scaling(1, sy)));
  return p;
}

// The paint carries a raw pointer to the bitmap's surface, so the brush must stay alive until the
// paint has been used. Opacity is not part of the paint, and fillPath applies it through a group.
// Without a surface the result is a transparent solid.
core::TCorePaint ID2D1BitmapBrush::ToPaint() const {
  core::TCorePaint p;
  p.Kind = core::pkSurface;
  p.Surface = Bitmap ? Bitmap->Surface.get() : nullptr;
  p.ExtendX = extendOf(Props.extendModeX);
  p.ExtendY = extendOf(Props.extendModeY);
  p.Matrix = ToCore(Transform);
  p.Smooth = Props.interpolationMode == D2D1_BITMAP_INTERPOLATION_MODE_LINEAR;
  if (!p.Surface) return core::TCorePaint::Solid(0);
  return p;
}

// ---------------------------------------------------------------- render targets

ID2D1RenderTarget::ID2D1RenderTarget() = default;
ID2D1RenderTarget::~ID2D1RenderTarget() = default;

HRESULT ID2D1RenderTarget::CreateSolidColorBrush(const D2D1_COLOR_F& Color, const D2D1_BRUSH_PROPERTIES* Props,
                                                 std::shared_ptr<ID2D1SolidColorBrush>* Brush) {
  auto b = std::make_shared<ID2D1SolidColorBrush>();
  // Goes through SetColor, so creating a brush also leaves a SetColor entry in the trace.
  b->SetColor(Color);
  if (Props) {
    b->Opacity = Props->opacity;
    b->Transform = Props->transform;
  }
  *Brush = b;
  return S_OK;
}

HRESULT ID2D1RenderTarget::CreateGradientStopCollection(const D2D1_GRADIENT_STOP* Stops, UINT32 Count,
                                                        D2D1_GAMMA Gamma, D2D1_EXTEND_MODE Extend,
                                                        std::shared_ptr<ID2D1GradientStopCollection>* Collection) {
  // The output is cleared first, so a refused call leaves the caller with null and not with an
  // earlier object.
  Collection->reset();
  if (!Stops || Count == 0) return E_INVALIDARG;
  auto c = std::make_shared<ID2D1GradientStopCollection>();
  c->Stops.assign(Stops, Stops + Count);
  c->Gamma = Gamma;
  c->Extend = Extend;
  *Collection = c;
  return S_OK;
}

HRESULT ID2D1RenderTarget::CreateLinearGradientBrush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES& LProps,
                                                     const D2D1_BRUSH_PROPERTIES* Props,
                                                     std::shared_ptr<ID2D1GradientStopCollection> Stops,
                                                     std::shared_ptr<ID2D1LinearGradientBrush>* Brush) {
  Brush->reset();
  if (!Stops) return E_INVALIDARG;
  auto b = std::make_shared<ID2D1LinearGradientBrush>();
  b->Props = LProps;
  b->Stops = std::move(Stops);
  if (Props) {
    b->Opacity = Props->opacity;
    b->Transform = Props->transform;
  }
  *Brush = b;
  return S_OK;
}

HRESULT ID2D1RenderTarget::CreateRadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& RProps,
                                                     const D2D1_BRUSH_PROPERTIES* Props,
                                                     std::shared_ptr<ID2D1GradientStopCollection> Stops,
                                                     std::shared_ptr<ID2D1RadialGradientBrush>* Brush) {
  Brush->reset();
  if (!Stops) return E_INVALIDARG;
  auto b = std::make_shared<ID2D1RadialGradientBrush>();
  b->Props = RProps;
  b->Stops = std::move(Stops);
  if (Props) {
    b->Opacity = Props->opacity;
    b->Transform = Props->transform;
  }
  *Brush = b;
  return S_OK;
}

HRESULT ID2D1RenderTarget::CreateBitmap(D2D1_SIZE_U Size, const void* Src, UINT32 Pitch,
                                        const D2D1_BITMAP_PROPERTIES& Props, std::shared_ptr<ID2D1Bitmap>* Bitmap) {
  Bitmap->reset();
  if (Props.pixelFormat.format != DXGI_FORMAT_B8G8R8A8_UNORM) return E_INVALIDARG;
  if (!SurfaceWithinBudget(Size.width, Size.height)) return E_OUTOFMEMORY;
  int w = int(Size.width), h = int(Size.height);
  // The pitch may be larger than a row but not smaller, or reading would run into the next row. A
  // width of 10 needs 40 bytes; with a pitch of 48, row y starts at y * 48. A null Src skips both
  // the check and the copy.
  if (Src && Pitch < UINT32(w) * 4) return E_INVALIDARG;
  auto s = std::make_shared<core::TCoreSurface>(w, h);
  if (Src) {
    const uint8_t* p = static_cast<const uint8_t*>(Src);
    for (int y = 0; y < h; ++y) std::memcpy(s->ScanLine(y), p + size_t(y) * Pitch, size_t(w) * 4);
  }
  // With alpha ignored the fourth byte of the source may hold anything. It is forced to opaque
  // here, once, so drawing code can use the pixels without looking at the alpha mode.
  if (Props.pixelFormat.alphaMode == D2D1_ALPHA_MODE_IGNORE)
    for (int y = 0; y < h; ++y) {
      uint8_t* row = s->ScanLine(y);
      for (int x = 0; x < w; ++x) row[x * 4 + 3] = 0xFF;
    }
  s->MarkDirty();
  *Bitmap = std::make_shared<ID2D1Bitmap>(s, Props.pixelFormat.alphaMode);
  return S_OK;
}

HRESULT ID2D1RenderTarget::CreateBitmapBrush(std::shared_ptr<ID2D1Bitmap> Bitmap,
                                             const D2D1_BITMAP_BRUSH_PROPERTIES* BProps,
                                             const D2D1_BRUSH_PROPERTIES* Props,
                                             std::shared_ptr<ID2D1BitmapBrush>* Brush) {
  auto b = std::make_shared<ID2D1BitmapBrush>();
  b->Bitmap = std::move(Bitmap);
  if (BProps) b->Props = *BProps;
  if (Props) {
    b->Opacity = Props->opacity;
    b->Transform = Props->transform;
  }
  *Brush = b;
  return S_OK;
}

// The size hint is not used. PushLayer keeps its state on the FPushes stack and takes nothing from
// the layer object, which is little more than a handle for the caller.
HRESULT ID2D1RenderTarget::CreateLayer(const D2D1_SIZE_F*, std::shared_ptr<ID2D1Layer>* Layer) {
  D2DTrace().Add("CreateLayer");
  *Layer = std::make_shared<ID2D1Layer>();
  return S_OK;
}

// The first error of a drawing wins, and later ones, often its consequences, do not overwrite it.
// EndDraw reports and clears it.
void ID2D1RenderTarget::fail(HRESULT Hr) {
  if (FError == S_OK) FError = Hr;
}

// Decides whether a drawing call does anything. It fails outside BeginDraw and EndDraw, after a
// latched error, when the target has no surface or an empty area, and when the context is in
// error. When it returns true FCtx is not null, which applyState, fillPath and strokePath rely on.
bool ID2D1RenderTarget::ready() {
  if (!FDrawing) return false;
  return FError == S_OK && FCtx && !FCtx->InError();
}

// Transform and antialias mode reach the context lazily, just before drawing. Code that changes
// the context's matrix or antialiasing, or restores a saved state, must clear FApplied, or the
// next primitive draws with stale settings. The area offset comes last: with the area's left at
// 100 and a scale of 2, x = 10 becomes 20 and then 120.
void ID2D1RenderTarget::applyState() {
  if (FApplied) return;
  FApplied = true;
  FCtx->SetMatrix(core::TCoreMatrix::Translation(FArea.Left, FArea.Top).After(ToCore(FTransform)));
  FCtx->SetAntialias(FAntialias == D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
}

D2D1_SIZE_F ID2D1RenderTarget::GetSize() {
  TRect a;
  if (!TargetSurface(a)) return {};
  return {float(a.Right - a.Left), float(a.Bottom - a.Top)};
}

void ID2D1RenderTarget::BeginDraw() {
  D2DTrace().Add("BeginDraw");
  // A nested BeginDraw latches an error and leaves the drawing in progress as it is. The error
  // surfaces at EndDraw.
  if (FDrawing) {
    fail(D2DERR_WRONG_STATE);
    return;
  }
  FDrawing = true;
  FApplied = false;
  FError = S_OK;
  FPushes.clear();
  FCtx.reset();
  FSurface = TargetSurface(FArea);
  // Without a surface, or with an empty area, FCtx stays null. Drawing calls then do nothing,
  // while pushes and pops are still counted, so EndDraw can still report an imbalance.
  if (FSurface && FArea.Right > FArea.Left && FArea.Bottom > FArea.Top) {
    FCtx = std::make_unique<core::TCoreContext>(*FSurface);
    // The surface may be larger than the bound area, so this clip keeps drawing from spilling over
    // its other pixels. Later clips and layers narrow it further.
    FCtx->ClipDeviceRect(TRectF(FArea.Left, FArea.Top, FArea.Right, FArea.Bottom));
  }
}

HRESULT ID2D1RenderTarget::EndDraw(uint64_t*, uint64_t*) {
  D2DTrace().Add("EndDraw");
  if (!FDrawing) return D2DERR_WRONG_STATE;
  FDrawing = false;
  if (!FPushes.empty()) fail(D2DERR_PUSH_POP_UNBALANCED);
  FPushes.clear();
  // The context goes before the surface is marked dirty and its pointer is dropped, so nothing is
  // left drawing on the surface afterwards.
  FCtx.reset();
  if (FSurface && FSurface->Stride() != 0) FSurface->MarkDirty();  // a recording has no pixels
  FSurface = nullptr;
  // Taken off the queue even when the drawing has an error of its own, which is the one returned.
  // Queued results therefore stay in step with completed EndDraw calls. A call without a matching
  // BeginDraw returns earlier and consumes none.
  HRESULT injected = nextFaultEndDraw();
  HRESULT r = FError != S_OK ? FError : injected;
  FError = S_OK;
  return r;
}

void ID2D1RenderTarget::SetTransform(const D2D1_MATRIX_3X2_F& M) {
  if (D2DTrace().Enabled)
    D2DTrace().Add("SetTransform(" + num(M._11) + "," + num(M._12) + "," + num(M._21) + "," + num(M._22) + "," +
                   num(M._31) + "," + num(M._32) + ")");
  FTransform = M;
  FApplied = false;
}

void ID2D1RenderTarget::SetAntialiasMode(D2D1_ANTIALIAS_MODE Mode) {
  FAntialias = Mode;
  FApplied = false;
}

void ID2D1RenderTarget::PushAxisAlignedClip(const D2D1_RECT_F& R, D2D1_ANTIALIAS_MODE Mode) {
  if (D2DTrace().Enabled)
    D2DTrace().Add("PushAxisAlignedClip(" + num(R.left) + "," + num(R.top) + "," + num(R.right) + "," +
                   num(R.bottom) + (Mode == D2D1_ANTIALIAS_MODE_ALIASED ? ",aliased)" : ",antialiased)"));
  if (!FDrawing) return;
  // Recorded before the context check, so that the matching pop is recognised even when there is
  // nothing to draw on.
  FPushes.push_back({false, {}, 1, false, {}});
  if (!FCtx) return;
  FApplied = false;
  FCtx->Save();
  // The clip is the device-space bounds of the transformed rectangle.
  core::TCoreMatrix m = core::TCoreMatrix::Translation(FArea.Left, FArea.Top).After(ToCore(FTransform));
  // All four corners are mapped because under a rotation any of them can become an extreme. The
  // clip itself stays aligned to the device axes, so a rotated rectangle clips to its bounding
  // box.
  TPointF p[4] = {m.Map(R.left, R.top), m.Map(R.right, R.top), m.Map(R.right, R.bottom), m.Map(R.left, R.bottom)};
  float l = p[0].X, t = p[0].Y, r = p[0].X, b = p[0].Y;
  for (auto& q : p) {
    l = std::min(l, q.X);
    t = std::min(t, q.Y);
    r = std::max(r, q.X);
    b = std::max(b, q.Y);
  }
  // Edges snap to whole pixels by the pixel centres. A left edge at 10.4 becomes 10 and keeps
  // pixel 10, whose centre is 10.5, while 10.6 becomes 11 and drops it.
  if (Mode == D2D1_ANTIALIAS_MODE_ALIASED) {
    // A pixel is inside when its centre is.
    l = std::floor(l + 0.5f);
    t = std::floor(t + 0.5f);
    r = std::floor(r + 0.5f);
    b = std::floor(b + 0.5f);
  }
  // An area that is empty, perhaps because snapping closed it, collapses to zero size so that
  // nothing is drawn under the clip until it is popped.
  if (!(r > l) || !(b > t)) {
    r = l;
    b = t;
  }
  FCtx->SetAntialias(Mode == D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  FCtx->ClipDeviceRect(TRectF(l, t, r, b));
}

void ID2D1RenderTarget::PopAxisAlignedClip() {
  D2DTrace().Add("PopAxisAlignedClip");
  if (!FDrawing) return;
  // Clips and layers share one stack and must be popped in reverse order by the matching call. On
  // a mismatch the entry stays on the stack and the context is not restored, so the saved states
  // still pair up.
  if (FPushes.empty() || FPushes.back().Layer) {
    fail(D2DERR_POP_CALL_DID_NOT_MATCH_PUSH);
    return;
  }
  FPushes.pop_back();
  FApplied = false;
  if (FCtx) FCtx->Restore();
}

void ID2D1RenderTarget::PushLayer(const D2D1_LAYER_PARAMETERS& P, ID2D1Layer*) {
  D2DTrace().Add(P.geometricMask ? "PushLayer(mask)" : "PushLayer");
  if (!FDrawing) return;
  TPush push{true, {}, P.opacity, false, {}};
  if (P.opacityBrush) {
    push.HasMask = true;
    // The opacity brush is turned into a paint at push time, so later changes to its colour or
    // transform do not alter the mask.
    push.Mask = P.opacityBrush->ToPaint();
  }
  // The matrix is kept with the entry because SetTransform may be called while the layer is open,
  // and PopLayer needs the mask placed by the transform that was current at the push.
  if (FCtx) push.Matrix = core::TCoreMatrix::Translation(FArea.Left, FArea.Top).After(ToCore(FTransform));
  FPushes.push_back(push);
  if (!FCtx) return;
  FApplied = false;
  // An unready mask latches an error but does not return. The save and the group below still
  // happen, so the matching PopLayer finds them to undo.
  if (P.geometricMask && !P.geometricMask->Ready()) fail(D2DERR_WRONG_STATE);
  FCtx->Save();
  FCtx->SetMatrix(push.Matrix);
  FCtx->SetAntialias(false);
  FCtx->ClipPath(rectPath(P.contentBounds));
  if (P.geometricMask && P.geometricMask->Ready()) {
    // The mask transform is applied to the geometry first and the layer's matrix after it, so the
    // mask is placed within the layer's own coordinates.
    FCtx->SetMatrix(push.Matrix.After(ToCore(P.maskTransform)));
    FCtx->SetAntialias(P.maskAntialiasMode == D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    FCtx->ClipPath(P.geometricMask->CorePath());
  }
  FCtx->PushGroup();
}

void ID2D1RenderTarget::PopLayer() {
  D2DTrace().Add("PopLayer");
  if (!FDrawing) return;
  if (FPushes.empty() || !FPushes.back().Layer) {
    fail(D2DERR_POP_CALL_DID_NOT_MATCH_PUSH);
    return;
  }
  TPush push = FPushes.back();
  FPushes.pop_back();
  if (!FCtx) return;
  FApplied = false;
  // The order matters: the group is composited under the matrix of the push, while the layer's
  // clips are still active, and only then does Restore remove them. Restoring first would let the
  // group paint outside its content bounds and mask.
  FCtx->SetMatrix(push.Matrix);
  if (push.HasMask)
    FCtx->PopGroupMasked(push.Mask);
  else
    FCtx->PopGroup(push.Opacity);
  FCtx->Restore();
}

void ID2D1RenderTarget::Clear(const D2D1_COLOR_F* Color) {
  D2DTrace().Add("Clear");
  if (!ready()) return;
  FCtx->Save();
  // The source operator replaces pixels, alpha included, where ordinary painting would blend. That
  // is how a null colour clears to transparent. The clips in force still apply, so just the
  // clipped region is cleared.
  FCtx->SetOperator(core::opSource);
  FCtx->Paint(core::TCorePaint::Solid(Color ? ToArgb(*Color) : 0));
  FCtx->Restore();
}

void ID2D1RenderTarget::fillPath(const core::TCorePath& P, ID2D1Brush* Brush) {
  if (!Brush) return;
  applyState();
  if (auto* solid = dynamic_cast<ID2D1SolidColorBrush*>(Brush)) {
    // The common case, without a pattern object per fill.
    if (!FCtx->Check(P)) return;
    D2D1_COLOR_F c = solid->GetColor();
    float a = std::clamp(c.a * solid->Opacity, 0.0f, 1.0f);
    // std::clamp returns NaN unchanged, since NaN compares false with both bounds. The values are
    // therefore checked first, and clamping alone would not keep such a number from cairo.
    if (!FCtx->Check(c.r) || !FCtx->Check(c.g) || !FCtx->Check(c.b) || !FCtx->Check(a)) return;
    cairo_t* cr = FCtx->Handle();
    P.Apply(cr);
    cairo_set_source_rgba(cr, std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f), a);
    cairo_fill(cr);
    return;
  }
  core::TCorePaint paint = Brush->ToPaint();
  if (paint.Kind == core::pkSurface && Brush->Opacity != 1) {
    // A bitmap brush's opacity: the fill painted through a group.
    if (!FCtx->Check(Brush->Opacity)) return;
    const float opacity = Brush->Opacity;
    // The recursive call must see an opacity of 1, or it would enter this branch again without
    // end. The caller's brush is changed for that time and put back afterwards, so one brush must
    // not be used by two threads at once.
    Brush->Opacity = 1;
    FCtx->PushGroup();
    fillPath(P, Brush);
    FCtx->PopGroup(std::clamp(opacity, 0.0f, 1.0f));
    Brush->Opacity = opacity;
    return;
  }
  // Needs splitting only if exactly one axis clamps. Two equal modes, or wrap paired with mirror,
  // go straight to Fill.
  bool mixed = paint.Kind == core::pkSurface && paint.ExtendX != paint.ExtendY &&
               (paint.ExtendX == core::exPad || paint.ExtendY == core::exPad);
  if (!mixed) {
    FCtx->Fill(P, paint);
    return;
  }
  // Cairo extends both axes alike. A bitmap clamped along one axis and
  // tiled along the other is painted in three bands across the clamped
  // axis: the bitmap itself tiled, and before and after it its first and
  // last line (one pixel thick, so tiling it is clamping it).
  const core::TCoreSurface& src = *paint.Surface;
  bool clampY = paint.ExtendY == core::exPad;
  int w = src.Width(), h = src.Height(), n = clampY ? h : w;
  core::TCoreExtend tile = clampY ? paint.ExtendX : paint.ExtendY;
  const float big = 1e6f;
  // Builds the strip between a and b along the clamped axis, reaching very far along the other.
  // Its corners are in bitmap pixels and are mapped through the paint's matrix, so the bands stay
  // on the bitmap's edges when the brush is rotated or scaled.
  auto band = [&](float a, float b) {
    float x0 = clampY ? -big : a, x1 = clampY ? big : b, y0 = clampY ? a : -big, y1 = clampY ? b : big;
    const auto& M = paint.Matrix;
    core::TCorePath q;
    TPointF p0 = M.Map(x0, y0), p1 = M.Map(x1, y0), p2 = M.Map(x1, y1), p3 = M.Map(x0, y1);
    q.MoveTo(p0.X, p0.Y);
    q.LineTo(p1.X, p1.Y);
    q.LineTo(p2.X, p2.Y);
    q.LineTo(p3.X, p3.Y);
    q.Close();
    return q;
  };
  auto edge = [&](int index) {
    auto s = std::make_unique<core::TCoreSurface>(clampY ? w : 1, clampY ? 1 : h);
    const_cast<core::TCoreSurface&>(src).Flush();
    for (int y = 0; y < s->Height(); ++y)
      for (int x = 0; x < s->Width(); ++x)
        s->SetPixel(x, y, const_cast<core::TCoreSurface&>(src).Pixel(clampY ? x : index, clampY ? index : y));
    s->MarkDirty();
    return s;
  };
  // Fills the original shape each time and lets the clip choose the band, so the outline always
  // comes from P and the bands just divide it.
  auto paintBand = [&](const core::TCorePath& clip, const core::TCoreSurface* surface, const core::TCoreMatrix& M) {
    core::TCorePaint p = paint;
    p.Surface = const_cast<core::TCoreSurface*>(surface);
    p.ExtendX = p.ExtendY = tile;
    p.Matrix = M;
    FCtx->Save();
    FCtx->ClipPath(clip);
    FCtx->Fill(P, p);
    FCtx->Restore();
  };
  paintBand(band(0, float(n)), &src, paint.Matrix);
  auto first = edge(0), last = edge(n - 1);
  // The copied last line sits at index 0 of its own small surface, and the shift moves it back to
  // where it came from. For a bitmap 10 high clamped in y, that is row 9. Repeating it then covers
  // everything beyond.
  core::TCoreMatrix shift = clampY ? core::TCoreMatrix::Translation(0, n - 1) : core::TCoreMatrix::Translation(n - 1, 0);
  paintBand(band(-big, 0), first.get(), paint.Matrix);
  paintBand(band(float(n), big), last.get(), paint.Matrix.After(shift));
}

void ID2D1RenderTarget::strokePath(const core::TCorePath& P, ID2D1Brush* Brush, float Width,
                                   ID2D1StrokeStyle* Style) {
  if (!Brush) return;
  applyState();
  core::TCoreStroke s;
  if (Style)
    s = Style->ToCore(Width);
  else {
    s.Width = Width;
    s.MiterLimit = 5;  // Direct2D's default of 10 half-widths
  }
  FCtx->Stroke(P, s, Brush->ToPaint());
}

void ID2D1RenderTarget::DrawLine(D2D1_POINT_2F P0, D2D1_POINT_2F P1, ID2D1Brush* Brush, float Width,
                                 ID2D1StrokeStyle* Style) {
  if (D2DTrace().Enabled)
    D2DTrace().Add("DrawLine(" + num(P0.x) + "," + num(P0.y) + "," + num(P1.x) + "," + num(P1.y) + "," +
                   num(Width) + ")");
  if (!ready()) return;
  core::TCorePath p;
  p.MoveTo(P0.x, P0.y);
  p.LineTo(P1.x, P1.y);
  strokePath(p, Brush, Width, Style);
}

void ID2D1RenderTarget::DrawRectangle(const D2D1_RECT_F& R, ID2D1Brush* Brush, float Width,
                                      ID2D1StrokeStyle* Style) {
  if (D2DTrace().Enabled)
    D2DTrace().Add("DrawRectangle(" + num(R.left) + "," + num(R.top) + "," + num(R.right) + "," + num(R.bottom) +
                   "," + num(Width) + ")");
  if (!ready()) return;
  // A rectangle's joins are right angles: under a miter join its outline is
  // the band between the rectangle grown and shrunk by half the width. Past
  // its limit Direct2D cuts a miter short where cairo bevels it, and a
  // right angle cut at the least limit still covers its corner pixels (a
  // 2 px border's corners): the band fills them as the other back ends do.
  // It is filled as four rectangles, each as FillRectangle fills one:
  // cairo asserts when it composites a band of two figures unsmoothed
  // under a clip of boxes off the pixel grid (a zoomed fieldset's notch).
  const bool solid = !Style || Style->Props.dashStyle == D2D1_DASH_STYLE_SOLID;
  // The miter of a right angle reaches the square root of 2 stroke widths, or about 2.83
  // half-widths, which is the unit of the limit. Below that a miter-or-bevel join would cut the
  // corner, and the square band would be the wrong shape.
  const bool mitred = !Style || Style->Props.lineJoin == D2D1_LINE_JOIN_MITER ||
                      (Style->Props.lineJoin == D2D1_LINE_JOIN_MITER_OR_BEVEL && Style->Props.miterLimit >= 2.83f);
  const float h = Width / 2;
  if (solid && mitred && Width > 0 && std::isfinite(Width)) {
    const float l = std::min(R.left, R.right), r = std::max(R.left, R.right);
    const float t = std::min(R.top, R.bottom), b = std::max(R.top, R.bottom);
    // When the stroke is at least as wide as a side, the inner edges meet or cross and no hole is
    // left. One grown rectangle then covers the whole stroke.
    if (r - l <= Width || b - t <= Width) {
      fillPath(rectPath({l - h, t - h, r + h, b + h}), Brush);
    } else {
      // For a rectangle from 0 to 10 with a width of 2, the top strip is (-1, -1, 11, 1) and the
      // left one (-1, 1, 1, 9). Top and bottom own the corners and the sides fit in between. Since
      // the strips do not overlap, a translucent brush does not darken the corners.
      fillPath(rectPath({l - h, t - h, r + h, t + h}), Brush);
      fillPath(rectPath({l - h, b - h, r + h, b + h}), Brush);
      fillPath(rectPath({l - h, t + h, l + h, b - h}), Brush);
      fillPath(rectPath({r - h, t + h, r + h, b - h}), Brush);
    }
    return;
  }
  strokePath(rectPath(R), Brush, Width, Style);
}

void ID2D1RenderTarget::FillRectangle(const D2D1_RECT_F& R, ID2D1Brush* Brush) {
  if (D2DTrace().Enabled)
    D2DTrace().Add("FillRectangle(" + num(R.left) + "," + num(R.top) + "," + num(R.right) + "," + num(R.bottom) + ")");
  if (!ready()) return;
  // The path is rebuilt in a member that the next FillRectangle overwrites, so nothing may hold on
  // to it past this call.
  FScratch.Clear();
  FScratch.MoveTo(R.left, R.top);
  FScratch.LineTo(R.right, R.top);
  FScratch.LineTo(R.right, R.bottom);
  FScratch.LineTo(R.left, R.bottom);
  FScratch.Close();
  fillPath(FScratch, Brush);
}

void ID2D1RenderTarget::DrawRoundedRectangle(const D2D1_ROUNDED_RECT& R, ID2D1Brush* Brush, float Width,
                                             ID2D1StrokeStyle* Style) {
  if (D2DTrace().Enabled)
    D2DTrace().Add("DrawRoundedRectangle(" + num(R.rect.left) + "," + num(R.rect.top) + "," + num(R.rect.right) +
                   "," + num(R.rect.bottom) + "," + num(Width) + ")");
  if (!ready()) return;
  core::TCorePath p;
  roundRectPath(p, R);
  strokePath(p, Brush, Width, Style);
}

void ID2D1RenderTarget::FillRoundedRectangle(const D2D1_ROUNDED_RECT& R, ID2D1Brush* Brush) {
  D2DTrace().Add("FillRoundedRectangle");
  if (!ready()) return;
  core::TCorePath p;
  roundRectPath(p, R);
  fillPath(p, Brush);
}

void ID2D1RenderTarget::DrawEllipse(const D2D1_ELLIPSE& E, ID2D1Brush* Brush, float Width, ID2D1StrokeStyle* Style) {
  D2DTrace().Add("DrawEllipse");
  if (!ready()) return;
  core::TCorePath p;
  ellipsePath(p, E.point.x, E.point.y, E.radiusX, E.radiusY);
  strokePath(p, Brush, Width, Style);
}

void ID2D1RenderTarget::FillEllipse(const D2D1_ELLIPSE& E, ID2D1Brush* Brush) {
  D2DTrace().Add("FillEllipse");
  if (!ready()) return;
  core::TCorePath p;
  ellipsePath(p, E.point.x, E.point.y, E.radiusX, E.radiusY);
  fillPath(p, Brush);
}

void ID2D1RenderTarget::DrawGeometry(ID2D1Geometry* G, ID2D1Brush* Brush, float Width, ID2D1StrokeStyle* Style) {
  D2DTrace().Add("DrawGeometry");
  if (!FDrawing || !G) return;
  // Tested before ready, so using an unfinished geometry is reported by EndDraw even when the
  // target has nothing to draw on. FillGeometry keeps the same order.
  if (!G->Ready()) {
    fail(D2DERR_WRONG_STATE);
    return;
  }
  if (!ready()) return;
  strokePath(G->CorePath(), Brush, Width, Style);
}

void ID2D1RenderTarget::FillGeometry(ID2D1Geometry* G, ID2D1Brush* Brush, ID2D1Brush* OpacityBrush) {
  D2DTrace().Add("FillGeometry");
  if (!FDrawing || !G) return;
  if (!G->Ready()) {
    fail(D2DERR_WRONG_STATE);
    return;
  }
  if (!ready() || !Brush) return;
  applyState();
  if (!OpacityBrush) {
    FCtx->Fill(G->CorePath(), Brush->ToPaint());
    return;
  }
  // With an opacity brush the shape becomes a clip, the colour is painted into a group, and the
  // group is composited through the second brush as a mask. The outer save and restore confine the
  // clip to this call.
  FCtx->Save();
  FCtx->ClipPath(G->CorePath());
  FCtx->PushGroup();
  FCtx->Paint(Brush->ToPaint());
  FCtx->PopGroupMasked(OpacityBrush->ToPaint());
  FCtx->Restore();
}

void ID2D1RenderTarget::DrawBitmap(ID2D1Bitmap* Bitmap, const D2D1_RECT_F* Dest, float Opacity,
                                   D2D1_BITMAP_INTERPOLATION_MODE Mode, const D2D1_RECT_F* Src) {
  if (D2DTrace().Enabled && Bitmap && Dest)
    D2DTrace().Add("DrawBitmap(" + std::to_string(Bitmap->Surface->Width()) + "x" +
                   std::to_string(Bitmap->Surface->Height()) + " -> " + num(Dest->left) + "," + num(Dest->top) +
                   "," + num(Dest->right) + "," + num(Dest->bottom) + ")");
  else
    D2DTrace().Add("DrawBitmap");
  if (!ready() || !Bitmap || Bitmap->Surface->Width() == 0) return;
  D2D1_SIZE_F size = Bitmap->GetSize();
  D2D1_RECT_F s = Src ? *Src : D2D1_RECT_F{0, 0, size.width, size.height};
  D2D1_RECT_F d = Dest ? *Dest : D2D1_RECT_F{0, 0, size.width, size.height};
  float sw = s.right - s.left, sh = s.bottom - s.top;
  // The negated comparison rejects NaN as well as empty or flipped source rectangles, which would
  // otherwise lead to a useless scale in the division below.
  if (!(sw > 0) || !(sh > 0)) return;
  core::TCorePaint p;
  p.Kind = core::pkSurface;
  p.Surface = Bitmap->Surface.get();
  p.Smooth = Mode == D2D1_BITMAP_INTERPOLATION_MODE_LINEAR;
  // Read from the last factor to the first: move the source corner to the origin, scale, then move
  // to the destination. With source x from 10 to 20 and destination x from 100 to 120, pixel 15
  // becomes 5, then 10, then 110.
  p.Matrix = core::TCoreMatrix::Translation(d.left, d.top)
                 .After(core::TCoreMatrix::Scaling((d.right - d.left) / sw, (d.bottom - d.top) / sh))
                 .After(core::TCoreMatrix::Translation(-s.left, -s.top));
  applyState();
  FCtx->Save();
  // The paint covers the whole bitmap, so without this clip the pixels outside the source
  // rectangle would show up around the destination.
  FCtx->ClipPath(rectPath(d));
  FCtx->Paint(p, Opacity);
  FCtx->Restore();
}

HRESULT ID2D1DCRenderTarget::BindDC(gdi::HDC Dc, const RECT* R) {
  if (D2DTrace().Enabled && R)
    D2DTrace().Add("BindDC(" + std::to_string(R->left) + "," + std::to_string(R->top) + "," +
                   std::to_string(R->right) + "," + std::to_string(R->bottom) + ")");
  if (!Dc || !R) return E_INVALIDARG;
  // The binding may not change during a drawing, because the context was already built for the old
  // rectangle. The handle is merely stored, so the DC must still exist when BeginDraw or GetSize
  // looks at it.
  if (FDrawing) return D2DERR_WRONG_STATE;
  FDc = Dc;
  FRect = *R;
  return S_OK;
}

// The bitmap is looked up through the DC on each call, so a drawing uses whatever bitmap the DC
// held at BeginDraw. An unbound target or an empty rectangle gives null.
core::TCoreSurface* ID2D1DCRenderTarget::TargetSurface(TRect& Area) {
  if (!FDc || !FDc->Bitmap || FRect.right <= FRect.left || FRect.bottom <= FRect.top) return nullptr;
  Area = TRect(FRect.left, FRect.top, FRect.right, FRect.bottom);
  core::TCoreSurface& s = FDc->Bitmap->Surface;
  return s.Width() > 0 ? &s : nullptr;
}

// Takes effect for drawing at the next BeginDraw, which fetches the surface once and keeps a raw
// pointer to it. The old target must therefore stay alive until EndDraw if it is replaced halfway.
void ID2D1DeviceContext::SetTarget(std::shared_ptr<ID2D1Image> Target) { FTarget = std::move(Target); }

HRESULT ID2D1DeviceContext::CreateBitmapFromDxgiSurface(const std::shared_ptr<IDXGISurface1>& Surface,
                                                        const D2D1_BITMAP_PROPERTIES1* Props,
                                                        std::shared_ptr<ID2D1Bitmap1>* Bitmap) {
  Bitmap->reset();
  if (!Surface || !Surface->Surface) return E_INVALIDARG;
  if (Surface->Surface->Width() == 0) return E_INVALIDARG;  // no pixels to draw on
  // The new bitmap is given the DXGI surface's own pixels, not a copy, so drawing on the bitmap is
  // drawing on that surface. Without properties its alpha is ignored.
  auto b = std::make_shared<ID2D1Bitmap1>(Surface->Surface,
                                          Props ? Props->pixelFormat.alphaMode : D2D1_ALPHA_MODE_IGNORE);
  if (Props) b->Options = Props->bitmapOptions;
  *Bitmap = b;
  return S_OK;
}

core::TCoreSurface* ID2D1DeviceContext::TargetSurface(TRect& Area) {
  if (auto* list = dynamic_cast<ID2D1CommandList*>(FTarget.get())) {
    // A closed list can no longer be recorded into. With no surface the drawing calls do nothing.
    // An open one has no natural size, so its area is the largest side a surface may have.
    if (list->Closed()) return nullptr;
    Area = TRect(0, 0, kMaxSurfaceSide, kMaxSurfaceSide);
    return list->Recording.get();
  }
  auto* b = dynamic_cast<ID2D1Bitmap*>(FTarget.get());
  if (!b || !b->Surface || b->Surface->Width() == 0) return nullptr;
  Area = TRect(0, 0, b->Surface->Width(), b->Surface->Height());
  return b->Surface.get();
}

HRESULT ID2D1Device::CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS, std::shared_ptr<ID2D1DeviceContext>* Context) {
  D2DTrace().Add("CreateDeviceContext");
  Context->reset();
  if (D3DDevice && D3DDevice->Removed) return DXGI_ERROR_DEVICE_REMOVED;
  *Context = std::make_shared<ID2D1DeviceContext>();
  return S_OK;
}

HRESULT ID2D1Factory::CreatePathGeometry(std::shared_ptr<ID2D1PathGeometry>* Geometry) {
  *Geometry = std::make_shared<ID2D1PathGeometry>();
  return S_OK;
}

HRESULT ID2D1Factory::CreateRoundedRectangleGeometry(const D2D1_ROUNDED_RECT& R,
                                                     std::shared_ptr<ID2D1RoundedRectangleGeometry>* Geometry) {
  *Geometry = std::make_shared<ID2D1RoundedRectangleGeometry>(R);
  return S_OK;
}

HRESULT ID2D1Factory::CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES& Props, const float* Dashes, UINT32 Count,
                                        std::shared_ptr<ID2D1StrokeStyle>* Style) {
  Style->reset();
  // Dashes and the custom style must come together: a custom style without lengths is refused, and
  // so are lengths given with a predefined style, which would otherwise be ignored silently.
  if (Props.dashStyle == D2D1_DASH_STYLE_CUSTOM && (!Dashes || Count == 0)) return E_INVALIDARG;
  if (Props.dashStyle != D2D1_DASH_STYLE_CUSTOM && Dashes && Count) return E_INVALIDARG;
  *Style = std::make_shared<ID2D1StrokeStyle>(Props, Dashes, Count);
  return S_OK;
}

HRESULT ID2D1Factory::CreateDCRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES& Props,
                                           std::shared_ptr<ID2D1DCRenderTarget>* Target) {
  D2DTrace().Add("CreateDCRenderTarget");
  Target->reset();
  if (Props.pixelFormat.format != DXGI_FORMAT_B8G8R8A8_UNORM) return E_INVALIDARG;
  *Target = std::make_shared<ID2D1DCRenderTarget>();
  return S_OK;
}

HRESULT ID2D1Factory1::CreateDevice(const std::shared_ptr<IDXGIDevice>& Device,
                                    std::shared_ptr<ID2D1Device>* D2DDevice) {
  D2DDevice->reset();
  // The DXGI device has to be the same object as a D3D11 device. A null pointer fails the cast
  // too, so this single check covers both cases.
  auto d3d = std::dynamic_pointer_cast<ID3D11Device>(Device);
  if (!d3d) return E_INVALIDARG;
  *D2DDevice = std::make_shared<ID2D1Device>(d3d);
  return S_OK;
}

}  // namespace ht::d2d

namespace ht::d2d {

void ID2D1RenderTarget::DrawGlyphs(const core::TCoreFontFace& Face, float EmSize, const uint32_t* Glyphs,
                                   const TPointF* Positions, int Count, ID2D1Brush* Brush) {
  // Glyphs and Positions are parallel arrays that must each hold Count entries.
  if (Count <= 0 || !Brush || !ready()) return;
  applyState();
  core::DrawGlyphRun(*FCtx, Face, EmSize, Glyphs, Positions, Count, Brush->ToPaint());
}

}  // namespace ht::d2d

// ---------------------------------------------------------------- images, command lists, effects

namespace ht::d2d {

HRESULT ID2D1Bitmap::CopyFromMemory(const D2D1_RECT_U* DstRect, const void* Src, UINT32 Pitch) {
  if (!Src) return E_INVALIDARG;
  const int w = Surface->Width(), h = Surface->Height();
  D2D1_RECT_U r = DstRect ? *DstRect : D2D1_RECT_U{0, 0, UINT32(w), UINT32(h)};
  // Unlike CopyFromRenderTarget, a rectangle reaching past the bitmap is refused, not clipped.
  // After this check the unsigned differences cannot wrap and each row lies inside the surface.
  if (r.right < r.left || r.bottom < r.top || r.right > UINT32(w) || r.bottom > UINT32(h)) return E_INVALIDARG;
  const size_t rowBytes = size_t(r.right - r.left) * 4;
  if (Pitch < rowBytes) return E_INVALIDARG;
  Surface->Flush();
  const uint8_t* p = static_cast<const uint8_t*>(Src);
  // Src begins at the rectangle's own corner, so its first row goes to row r.top and the pointer
  // advances by the pitch per row. Only the destination is offset: a left of 2 skips 8 bytes.
  for (UINT32 y = r.top; y < r.bottom; ++y, p += Pitch) {
    uint8_t* d = Surface->ScanLine(int(y)) + size_t(r.left) * 4;
    std::memcpy(d, p, rowBytes);
    if (AlphaMode == D2D1_ALPHA_MODE_IGNORE)
      for (size_t x = 3; x < rowBytes; x += 4) d[x] = 0xFF;
  }
  Surface->MarkDirty();
  return S_OK;
}

HRESULT ID2D1RenderTarget::CreateBitmapFromWicBitmap(IWICBitmapSource* Source, const D2D1_BITMAP_PROPERTIES* Props,
                                                     std::shared_ptr<ID2D1Bitmap>* Bitmap) {
  D2DTrace().Add("CreateBitmapFromWicBitmap");
  Bitmap->reset();
  if (!Source) return E_INVALIDARG;
  WICPixelFormatGUID f;
  HRESULT hr = Source->GetPixelFormat(&f);
  if (FAILED(hr)) return hr;
  if (f != GUID_WICPixelFormat32bppPBGRA && f != GUID_WICPixelFormat32bppBGR) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  if (Props && Props->pixelFormat.format != DXGI_FORMAT_B8G8R8A8_UNORM) return E_INVALIDARG;
  auto s = ReadSourcePBGRA(Source, &hr);
  if (!s) return hr;
  // The BGR format has no meaningful fourth byte, so its alpha is ignored by default, while PBGRA
  // is premultiplied. A mode the caller states explicitly overrides this, and UNKNOWN counts as
  // not stated.
  D2D1_ALPHA_MODE mode = f == GUID_WICPixelFormat32bppBGR ? D2D1_ALPHA_MODE_IGNORE : D2D1_ALPHA_MODE_PREMULTIPLIED;
  if (Props && Props->pixelFormat.alphaMode != D2D1_ALPHA_MODE_UNKNOWN) mode = Props->pixelFormat.alphaMode;
  *Bitmap = std::make_shared<ID2D1Bitmap>(s, mode);
  return S_OK;
}

ID2D1WicBitmapRenderTarget::ID2D1WicBitmapRenderTarget(std::shared_ptr<IWICBitmap> B) : Bitmap(std::move(B)) {}

core::TCoreSurface* ID2D1WicBitmapRenderTarget::TargetSurface(TRect& Area) {
  if (!Bitmap || !Bitmap->Surface || Bitmap->Surface->Width() == 0 || Bitmap->Surface->Height() == 0) return nullptr;
  Area = TRect(0, 0, Bitmap->Surface->Width(), Bitmap->Surface->Height());
  return Bitmap->Surface.get();
}

HRESULT ID2D1Factory::CreateWicBitmapRenderTarget(std::shared_ptr<IWICBitmap> Bitmap,
                                                  const D2D1_RENDER_TARGET_PROPERTIES& Props,
                                                  std::shared_ptr<ID2D1RenderTarget>* Target) {
  D2DTrace().Add("CreateWicBitmapRenderTarget");
  Target->reset();
  if (!Bitmap || !Bitmap->Surface) return E_INVALIDARG;
  if (Props.pixelFormat.format != DXGI_FORMAT_B8G8R8A8_UNORM) return E_INVALIDARG;
  *Target = std::make_shared<ID2D1WicBitmapRenderTarget>(std::move(Bitmap));
  return S_OK;
}

// Null extents make the cairo recording unbounded. The side lengths passed beside it are nominal
// and stand in for a size the recording does not have.
ID2D1CommandList::ID2D1CommandList()
    : Recording(std::make_shared<core::TCoreSurface>(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr),
                                                     kMaxSurfaceSide, kMaxSurfaceSide)) {}

// Closing is a one-way step between two uses: an open list can be a drawing target but not an
// image, and a closed one the reverse. TargetSurface and DrawImage enforce the two halves.
HRESULT ID2D1CommandList::Close() {
  if (FClosed) return D2DERR_WRONG_STATE;
  FClosed = true;
  return S_OK;
}

HRESULT ID2D1DeviceContext::CreateCommandList(std::shared_ptr<ID2D1CommandList>* List) {
  D2DTrace().Add("CreateCommandList");
  *List = std::make_shared<ID2D1CommandList>();
  return S_OK;
}

HRESULT ID2D1DeviceContext::CreateEffect(CLSID_D2D1Effect Id, std::shared_ptr<ID2D1Effect>* Effect) {
  Effect->reset();
  if (Id != CLSID_D2D1GaussianBlur) return E_INVALIDARG;
  *Effect = std::make_shared<ID2D1Effect>();
  return S_OK;
}

void ID2D1Effect::SetInput(UINT32, std::shared_ptr<ID2D1Image> AInput) { Input = std::move(AInput); }

HRESULT ID2D1Effect::SetValue(UINT32 Index, float Value) {
  switch (Index) {
    case D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION:
      // The comparisons are negated so that NaN is refused along with negative values. The upper
      // limit also bounds the kernel in Render, whose radius is three deviations and so at most
      // 750.
      if (!(Value >= 0) || !(Value <= 250)) return E_INVALIDARG;
      StandardDeviation = Value;
      return S_OK;
    case D2D1_GAUSSIANBLUR_PROP_OPTIMIZATION: Optimization = UINT32(Value); return S_OK;
    case D2D1_GAUSSIANBLUR_PROP_BORDER_MODE:
      BorderMode = Value != 0 ? D2D1_BORDER_MODE_HARD : D2D1_BORDER_MODE_SOFT;
      return S_OK;
    default: return E_INVALIDARG;
  }
}

// The effect is its own output image, and nothing is blurred yet. Render runs when the image is
// drawn, so inputs and values set after this call still count. The effect must be owned by a
// shared_ptr.
void ID2D1Effect::GetOutput(std::shared_ptr<ID2D1Image>* Output) { *Output = shared_from_this(); }

std::shared_ptr<core::TCoreSurface> ID2D1Effect::Render(TPoint& Origin) {
  auto* b = dynamic_cast<ID2D1Bitmap*>(Input.get());
  Origin = TPoint(0, 0);
  if (!b || !b->Surface || b->Surface->Width() == 0) return nullptr;
  core::TCoreSurface& src = *b->Surface;
  src.Flush();
  const float sigma = StandardDeviation;
  // Three deviations cover nearly all of the Gaussian's weight. A deviation of 2 gives a radius of
  // 6, and with soft borders a bitmap 100 wide grows to 112. A deviation of zero leaves a
  // one-entry kernel that copies the input.
  const int r = sigma > 0 ? int(std::ceil(sigma * 3)) : 0;
  const bool hard = BorderMode == D2D1_BORDER_MODE_HARD;
  const int pad = hard ? 0 : r;
  const int w = src.Width() + 2 * pad, h = src.Height() + 2 * pad;
  // The padding can push a modest input over the limit, so the enlarged size is tested before the
  // float planes are allocated. DrawImage takes the null result as nothing to draw.
  if (!SurfaceWithinBudget(w, h)) return nullptr;
  // Premultiplied channels in floats, one plane per pass.
  std::vector<float> a(size_t(w) * h * 4, 0.0f), t(a.size(), 0.0f);
  for (int y = 0; y < src.Height(); ++y) {
    const uint8_t* s = src.ScanLine(y);
    float* d = a.data() + (size_t(y + pad) * w + pad) * 4;
    for (int x = 0; x < src.Width() * 4; ++x) d[x] = s[x];
    if (b->AlphaMode == D2D1_ALPHA_MODE_IGNORE)
      for (int x = 3; x < src.Width() * 4; x += 4) d[x] = 255;
  }
  std::vector<float> k(size_t(2 * r + 1), 1.0f);
  if (r > 0) {
    float sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[size_t(i + r)] = std::exp(-float(i * i) / (2 * sigma * sigma));
    // Scaling the weights to a sum of 1 keeps evenly coloured areas at their original level.
    for (float& v : k) v /= sum;
  }
  // Hard borders repeat the edge pixels; soft ones read transparency.
  auto pass = [&](const std::vector<float>& in, std::vector<float>& out, bool horizontal) {
    const int n = horizontal ? w : h, lines = horizontal ? h : w;
    for (int l = 0; l < lines; ++l)
      for (int i = 0; i < n; ++i) {
        float acc[4] = {0, 0, 0, 0};
        for (int j = -r; j <= r; ++j) {
          int q = i + j;
          // A soft border skips samples outside the plane without redistributing their weight,
          // which equals reading transparent pixels and makes the edge fade out. A hard border
          // reads the nearest edge pixel, so the edge keeps its full strength.
          if (q < 0 || q >= n) {
            if (!hard) continue;
            q = std::clamp(q, 0, n - 1);
          }
          const float* p = in.data() + (horizontal ? size_t(l) * w + q : size_t(q) * w + l) * 4;
          const float kk = k[size_t(j + r)];
          for (int c = 0; c < 4; ++c) acc[c] += p[c] * kk;
        }
        float* o = out.data() + (horizontal ? size_t(l) * w + i : size_t(i) * w + l) * 4;
        for (int c = 0; c < 4; ++c) o[c] = acc[c];
      }
  };
  // A Gaussian splits into a row pass and a column pass, which costs 26 samples per pixel at a
  // radius of 6 where a square kernel would take 169. The passes cannot work in place, since
  // neighbours still need the unblurred values, so t holds the middle state and a ends up with the
  // result.
  pass(a, t, true);
  pass(t, a, false);
  auto out = std::make_shared<core::TCoreSurface>(w, h);
  for (int y = 0; y < h; ++y) {
    uint8_t* d = out->ScanLine(y);
    const float* s = a.data() + size_t(y) * w * 4;
    for (int x = 0; x < w * 4; ++x) d[x] = uint8_t(std::clamp(int(s[x] + 0.5f), 0, 255));
    for (int x = 0; x < w; ++x)  // premultiplied: no channel above alpha
      for (int c = 0; c < 3; ++c) d[x * 4 + c] = std::min(d[x * 4 + c], d[x * 4 + 3]);
  }
  out->MarkDirty();
  // The output starts pad pixels above and to the left of the input, and reporting that lets the
  // caller keep the picture in place while the blur spreads around it.
  Origin = TPoint(-pad, -pad);
  return out;
}

void ID2D1DeviceContext::DrawImage(ID2D1Image* Image, const D2D1_POINT_2F* Offset, const D2D1_RECT_F* ImageRect,
                                   D2D1_INTERPOLATION_MODE Mode, D2D1_COMPOSITE_MODE) {
  D2DTrace().Add(dynamic_cast<ID2D1CommandList*>(Image) ? "DrawImage(commands)" : "DrawImage");
  if (!ready() || !Image) return;
  const float ox = Offset ? Offset->x : 0, oy = Offset ? Offset->y : 0;
  core::TCorePaint p;
  p.Kind = core::pkSurface;
  p.Smooth = Mode == D2D1_INTERPOLATION_MODE_LINEAR;
  // The paint holds a raw pointer, so this reference keeps the surface alive until painting is
  // done. For an effect it is the only owner of the freshly rendered result.
  std::shared_ptr<core::TCoreSurface> keep;
  D2D1_RECT_F bounds;
  if (auto* list = dynamic_cast<ID2D1CommandList*>(Image)) {
    if (!list->Closed()) {
      fail(D2DERR_WRONG_STATE);
      return;
    }
    keep = list->Recording;
    bounds = ImageRect ? *ImageRect : D2D1_RECT_F{-1e6f, -1e6f, 1e6f, 1e6f};
    p.Matrix = core::TCoreMatrix::Translation(ox, oy);
  } else if (auto* effect = dynamic_cast<ID2D1Effect*>(Image)) {
    TPoint origin;
    keep = effect->Render(origin);
    if (!keep) return;
    // Bounds are in image space, where the blurred result may begin at negative coordinates, and
    // an image rectangle can narrow them but not widen them. With a padding of 6 and an offset of
    // 10, the surface's corner is drawn at 4.
    bounds = {float(origin.X), float(origin.Y), float(origin.X + keep->Width()), float(origin.Y + keep->Height())};
    if (ImageRect)
      bounds = {std::max(bounds.left, ImageRect->left), std::max(bounds.top, ImageRect->top),
                std::min(bounds.right, ImageRect->right), std::min(bounds.bottom, ImageRect->bottom)};
    p.Matrix = core::TCoreMatrix::Translation(ox + float(origin.X), oy + float(origin.Y));
  } else if (auto* bitmap = dynamic_cast<ID2D1Bitmap*>(Image)) {
    keep = bitmap->Surface;
    bounds = {0, 0, float(keep->Width()), float(keep->Height())};
    if (ImageRect) bounds = *ImageRect;
    p.Matrix = core::TCoreMatrix::Translation(ox, oy);
  } else {
    return;
  }
  p.Surface = keep.get();
  applyState();
  FCtx->Save();
  // The bounds get the same offset as the picture, so the clip moves with it. It limits the paint,
  // which could otherwise reach beyond the requested part of the image.
  FCtx->ClipPath(rectPath({bounds.left + ox, bounds.top + oy, bounds.right + ox, bounds.bottom + oy}));
  FCtx->Paint(p, 1);
  FCtx->Restore();
}

}  // namespace ht::d2d
