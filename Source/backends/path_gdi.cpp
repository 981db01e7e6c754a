/*
 * Records figures on a memory DC between the constructor (or Clear) and EndPath, which reads the
 * points back and frees the DC. The calls that take coordinates run inside refusing and pass the
 * figure to GPath, then to TempDC, then to FCustomPath, so a coordinate that cannot be used never
 * reaches the record. Beside the points, Shapes lists rectangles and rounded rectangles for as
 * long as onlyShapes_ holds, and PlayInto chooses between the two. Region, GetBounds, Clone and
 * AddPath (for its argument) call EndPath first, because Points is filled only there.
 */
#include "backends/path_gdi.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/rtl/numeric.h"
#include "platform/rtl/class_ref.h"
#include "platform/rtl/rtl_errors.h"

namespace ht {

using namespace gdi;

const THtPathClass THtPathGDI::ClassType{"THtPathGDI", &THtPath::ClassType,
                                          CreateInstance<THtPathGDI, THtPath, bool>};

// Puts the thread's last error code in the message, so it has to run before another call can
// overwrite that code.
void RaiseLastGdiError() {
  std::string m = "GDI call failed (error " + std::to_string(core::GetLastError()) + ")";
  throw EGdiError(AsciiToString(m));
}

namespace {

void check(BOOL Ok) {
  if (!Ok) RaiseLastGdiError();
}

// Halves away from zero, and halves to even; coordinates beyond the 32-bit
// range (or not finite) are refused before they reach GDI: the path is
// marked Refused and draws nothing (see refusing).
struct ERefusedPoint {};

// The range test is negated so that NaN, which fails both comparisons, is refused too. Converting
// an out-of-range double to int would be undefined behaviour.
int checkedInt(double v) {
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) throw ERefusedPoint{};
  return int(v);
}

// Only ERefusedPoint is caught; an EGdiError from check passes through to the caller. The steps of
// Add before the throw stay done, the ones after it are skipped.
template <class F>
void refusing(bool& Refused, F Add) {
  try {
    Add();
  } catch (const ERefusedPoint&) {
    Refused = true;
  }
}
// The two differ only on halves: 2.5 becomes 3 here and 2 in roundEven.
int roundAway(double v) { return checkedInt(std::round(v)); }
int roundEven(double v) { return checkedInt(std::nearbyint(v)); }

}  // namespace

THtPathGDI::THtPathGDI(bool AForClip) : THtPath(AForClip) {
  // Clip paths record rectangles one pixel larger to the right and bottom, through fCD. The record
  // has to be set before BeginPath, which calls into it.
  fCD = AForClip ? 1 : 0;
  SetCustomPath(std::make_unique<THtCustomPath>(AForClip));
  BeginPath();
}

THtPathGDI::~THtPathGDI() {
  if (fRegion) DeleteObject(fRegion);
  freeDC();
}

void THtPathGDI::freeDC() {
  if (!TempDC) return;
  AbortPath(TempDC);
  DeleteDC(TempDC);
  TempDC = nullptr;
}

void THtPathGDI::SetFillModeWinding(bool Value) {
  GPath->SetFillMode(Value ? gdiplus::FillModeWinding : gdiplus::FillModeAlternate);
  FModeWinding = Value;
  FCustomPath->SetFillModeWinding(Value);
  // The cached region was computed with the old fill rule, so the next call of Region must build
  // it again.
  if (fRegion) {
    DeleteObject(fRegion);
    fRegion = nullptr;
  }
}

void THtPathGDI::BeginPath() {
  GPath = std::make_unique<gdiplus::GraphicsPath>(gdiplus::FillModeAlternate);
  if (TempDC) throw Exception(String(u"Duplicate call to BeginPath"));
  TempDC = CreateCompatibleDC(nullptr);
  // GDI's default direction is counterclockwise. AddArc relies on clockwise being in force and
  // puts it back after a negative sweep.
  SetArcDirection(TempDC, AD_CLOCKWISE);
  check(gdi::BeginPath(TempDC));
  Ended = false;
  first = true;
  FCustomPath->BeginPath();
}

// The first GetPath, with size 0, only returns the number of points; the second fills the arrays.
// Further calls return at once, and as Ended is set first, that also holds after a failed one.
void THtPathGDI::EndPath() {
  if (Ended) return;
  Ended = true;
  check(gdi::EndPath(TempDC));
  PointCount = GetPath(TempDC, nullptr, nullptr, 0);
  if (PointCount < 0) RaiseLastGdiError();
  Points.assign(PointCount, POINT());
  PointTypes.assign(PointCount, 0);
  if (PointCount > 0 && GetPath(TempDC, Points.data(), PointTypes.data(), PointCount) != PointCount)
    RaiseLastGdiError();
  freeDC();
  FCustomPath->EndPath();
}

void THtPathGDI::Clear() {
  GPath = std::make_unique<gdiplus::GraphicsPath>(FModeWinding ? gdiplus::FillModeWinding
                                                               : gdiplus::FillModeAlternate);
  if (fRegion) {
    DeleteObject(fRegion);
    fRegion = nullptr;
  }
  // After EndPath the DC is gone, so a new one is set up as in BeginPath.
  if (!TempDC) {
    TempDC = CreateCompatibleDC(nullptr);
    SetArcDirection(TempDC, AD_CLOCKWISE);
  }
  check(gdi::BeginPath(TempDC));
  Refused = false;
  Points.clear();
  PointTypes.clear();
  PointCount = 0;
  dropShapes();
  onlyShapes_ = true;
  fHasCurves = false;
  Ended = false;
  first = true;
  FCustomPath->Clear();
}

std::unique_ptr<THtPath> THtPathGDI::Clone() const {
  auto p = std::make_unique<THtPathGDI>(FForClip);
  // Reading the points ends this path, hence the const_cast. The new path's constructor has
  // already opened a bracket on its DC, so PlayInto must not open a second one.
  const_cast<THtPathGDI*>(this)->PlayInto(p->TempDC, false);
  p->FCustomPath->AddPath(const_cast<THtCustomPath*>(FCustomPath));
  return p;
}

// Leaves onlyShapes_ alone. A caller that adds another kind of figure must also set it to false,
// or a later rectangle would enter the list and PlayInto would replay that rectangle alone.
void THtPathGDI::dropShapes() {
  fIsRect = fIsRoundRect = false;
  Shapes.clear();
}

// The flags, fRect and the radius fields describe the first shape only; later ones are just
// appended.
void THtPathGDI::addShape(const TShape& S, const TRect& Unpadded) {
  if (!onlyShapes_) return;
  if (Shapes.empty()) {
    fIsRect = !S.Round;
    fIsRoundRect = S.Round;
    fRect = Unpadded;
    if (S.Round) fRadiusX = S.RX, fRadiusY = S.RY;
  }
  Shapes.push_back(S);
}

void THtPathGDI::CloseFigure() {
  GPath->CloseFigure();
  // A figure that is only its start point (M x y Z, an arc back to its own
  // start) has nothing to close: GDI refuses it, and the path goes on.
  if (!TempDC) check(false);
  gdi::CloseFigure(TempDC);
  FCustomPath->CloseFigure();
}

void THtPathGDI::AddLine(float x1, float y1, float x2, float y2) {
  refusing(Refused, [&] {
    GPath->AddLine(x1, y1, x2, y2);
    dropShapes();
    onlyShapes_ = false;
    if (SameSingle(x1, x2) || SameSingle(y1, y2)) {
      // Axis lines sit on pixel edges: half a unit up and left.
      MoveToEx(TempDC, roundAway(x1 - 0.5), roundAway(y1 - 0.5), nullptr);
      gdi::LineTo(TempDC, roundAway(x2 - 0.5), roundAway(y2 - 0.5));
    } else {
      // A slanted line counts as a curve, so that the canvas treats the path as one that needs
      // GDI+.
      fHasCurves = true;
      MoveToEx(TempDC, roundAway(x1), roundAway(y1), nullptr);
      check(gdi::LineTo(TempDC, roundAway(x2), roundAway(y2)));
    }
    first = false;
    FCustomPath->AddLine(x1, y1, x2, y2);
  });
}

void THtPathGDI::AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle, float Width) {
  refusing(Refused, [&] {
    dropShapes();
    onlyShapes_ = false;
    GPath->AddArc(X, Y, w, h, StartAngle, SweepAngle);
    fHasCurves = true;
    // For X = 0, a width of 10 gives 4.5 and so centre 4; a width of 11 gives 5.
    double cx = std::nearbyint(X + w / 2.0 - 0.5), cy = std::nearbyint(Y + h / 2.0 - 0.5);
    double rad = M_PI / 180;
    if (SameSingle(w, h)) {
      // The 0.1 tips halves down: width 7 gives 3.4 and radius 3, where 3.5 would round to 4.
      double r = w / 2.0 - 0.1;
      // AngleArc draws a line from the current position to the start of the arc. For the first
      // figure the position is moved there, so no stray line appears; later arcs are joined on by
      // that line.
      if (first) {
        double rx = roundEven(w / 2.0 - 0.1), ry = roundEven(h / 2.0 - 0.1);
        MoveToEx(TempDC, roundEven(cx + rx * std::cos(StartAngle * rad)), roundEven(cy + ry * std::sin(StartAngle * rad)),
                 nullptr);
      }
      // AngleArc counts angles counterclockwise, the reverse of this class, so both are negated.
      // The radius is unsigned, so a negative one is raised to 0 first.
      check(AngleArc(TempDC, roundEven(cx), roundEven(cy), DWORD(std::max(0, roundEven(r))), -StartAngle, -SweepAngle));
    } else {
      // ArcTo takes two points whose rays from the centre mark the ends, so R only sets how finely
      // the direction is resolved. For a 20 by 10 box at the origin, the centre rounds to (10, 4)
      // and R is 10; angle 0 gives (20, 4) and angle 90 gives (10, 14).
      double R = roundEven(std::max(w, h) / 2.0);
      double a0 = StartAngle * rad, a1 = (StartAngle + SweepAngle) * rad;
      SetArcDirection(TempDC, SweepAngle < 0 ? AD_COUNTERCLOCKWISE : AD_CLOCKWISE);
      check(ArcTo(TempDC, roundEven(X - 0.01), roundEven(Y - 0.01), roundEven(X + w - 0.01), roundEven(Y + h - 0.01),
                  roundEven(cx + R * std::cos(a0)), roundEven(cy + R * std::sin(a0)), roundEven(cx + R * std::cos(a1)),
                  roundEven(cy + R * std::sin(a1))));
      SetArcDirection(TempDC, AD_CLOCKWISE);
    }
    first = false;
    FCustomPath->AddArc(X, Y, w, h, StartAngle, SweepAngle, Width);
  });
}

void THtPathGDI::AddRectangle(float X, float Y, float w, float h) {
  refusing(Refused, [&] {
    GPath->AddRectangle(gdiplus::RectF(X, Y, w, h));
    // Edges are rounded, not the width, so neighbours meet: X 0.6 with width 1.8 spans 1 to 2, and
    // a rectangle starting at 2.4 begins at 2.
    TRect r(roundEven(X), roundEven(Y), roundEven(double(X) + w), roundEven(double(Y) + h));
    check(gdi::Rectangle(TempDC, r.Left, r.Top, r.Right + fCD, r.Bottom + fCD));
    addShape(TShape{r, 0, 0, false}, r);
    first = false;
    FCustomPath->AddRectangle(X, Y, w, h);
  });
}

void THtPathGDI::AddRoundRect(float X, float Y, float w, float h, float RadiusX, float RadiusY) {
  // With either radius 0 the corners are square.
  if (!(RadiusX > 0) || !(RadiusY > 0)) {
    AddRectangle(X, Y, w, h);
    return;
  }
  refusing(Refused, [&] {
    fHasCurves = true;
    double rx = std::min<double>(RadiusX, w / 2.0), ry = std::min<double>(RadiusY, h / 2.0);
    // When both radii reach half the box, no straight side is left and the figure is an ellipse.
    if (SameSingle(2 * rx, w) && SameSingle(2 * ry, h)) {
      GPath->AddEllipse(X, Y, w, h);
    } else {
      GPath->StartFigure();
      // The GDI+ outline lies half a unit up and left. With X = 0, w = 100 and radius 10, l is
      // -0.5 and r is 79.5, so the right corner box ends at 99.5. The arcs run clockwise from the
      // top right, and GDI+ joins them with the sides.
      float l = X - 0.5f, t = Y - 0.5f, r = X + w + 1 - float(2 * rx) - 1.5f, b = Y + h + 1 - float(2 * ry) - 1.5f;
      GPath->AddLine(X + RadiusX - 0.5f, t, X + w + 1 - RadiusX - 1.5f, t);
      GPath->AddArc(r, t, float(2 * rx), float(2 * ry), 270, 90);
      GPath->AddArc(r, b, float(2 * rx), float(2 * ry), 0, 90);
      GPath->AddArc(l, b, float(2 * rx), float(2 * ry), 90, 90);
      GPath->AddArc(l, t, float(2 * rx), float(2 * ry), 180, 90);
      GPath->CloseFigure();
    }
    TRect q(roundEven(X - 0.01), roundEven(Y - 0.01), roundEven(double(X) + w - 0.01), roundEven(double(Y) + h - 0.01));
    // RoundRect wants the full width and height of the corner ellipse, so a radius of 4 is passed,
    // and kept in the shape, as 8.
    int cw = roundEven(2.0 * RadiusX), ch = roundEven(2.0 * RadiusY);
    check(gdi::RoundRect(TempDC, q.Left, q.Top, q.Right + fCD, q.Bottom + fCD, cw, ch));
    addShape(TShape{q, cw, ch, true}, q);
    first = false;
    FCustomPath->AddRoundRect(X, Y, w, h, RadiusX, RadiusY);
  });
}

void THtPathGDI::AddBeziers(const TPointFArray& Pts) {
  refusing(Refused, [&] {
    dropShapes();
    onlyShapes_ = false;
    // A segment takes three points and a remainder is left out: of 7 points, 6 are drawn.
    size_t n = Pts.size() / 3 * 3;
    if (n > 0) {
      // GDI+ needs the start point in the array, while PolyBezierTo starts at the DC's current
      // position. Six points thus become seven for GPath. The start is read before the record
      // receives the new points.
      TPointF start = FCustomPath->LastPoint();
      std::vector<gdiplus::PointF> gp;
      gp.emplace_back(start.X, start.Y);
      for (size_t i = 0; i < n; ++i) gp.emplace_back(Pts[i].X, Pts[i].Y);
      GPath->AddBeziers(gp.data(), int(gp.size()));
      fHasCurves = true;
      std::vector<POINT> ip(n);
      for (size_t i = 0; i < n; ++i) ip[i] = POINT{roundEven(Pts[i].X), roundEven(Pts[i].Y)};
      check(PolyBezierTo(TempDC, ip.data(), DWORD(n)));
    }
    first = false;
    FCustomPath->AddBeziers(Pts);
  });
}

void THtPathGDI::AddPath(THtPath* APath) {
  auto* o = dynamic_cast<THtPathGDI*>(APath);
  if (!o) throw EInvalidCast(String(u"Invalid class typecast"));
  o->EndPath();
  GPath->AddPath(o->GPath.get(), true);
  fHasCurves = fHasCurves || o->fHasCurves;
  if (o->PointCount > 0) check(PolyDraw(TempDC, o->Points.data(), o->PointTypes.data(), o->PointCount));
  // The other path's shapes, corner sizes included, when both hold only shapes.
  if (onlyShapes_ && o->onlyShapes_) {
    for (const TShape& s : o->Shapes) {
      if (Shapes.empty()) {
        fIsRect = o->fIsRect;
        fIsRoundRect = o->fIsRoundRect;
        fRect = o->fRect;
        fRadiusX = o->fRadiusX;
        fRadiusY = o->fRadiusY;
      }
      Shapes.push_back(s);
    }
  } else if (o->PointCount > 0) {
    dropShapes();
    onlyShapes_ = false;
  }
  if (o->FCustomPath) FCustomPath->AddPath(o->FCustomPath);
}

// Control points of curves count as well, so the box can be larger than the visible outline.
void THtPathGDI::GetBounds(TRectF& R, const THtMatrixData*) {
  EndPath();
  if (PointCount == 0) {
    R = TRectF(0, 0, 0, 0);
    return;
  }
  // From the first point, so a path wholly left of or above the origin
  // keeps its true box.
  int l = Points[0].x, t = Points[0].y, r = l, b = t;
  for (int i = 1; i < PointCount; ++i) {
    l = std::min(l, Points[i].x);
    t = std::min(t, Points[i].y);
    r = std::max(r, Points[i].x);
    b = std::max(b, Points[i].y);
  }
  R = TRectF(float(l), float(t), float(r), float(b));
}

void THtPathGDI::Transform(const THtMatrixData& M) {
  gdiplus::Matrix gm(M.Data[0], M.Data[1], M.Data[2], M.Data[3], M.Data[4], M.Data[5]);
  GPath->Transform(&gm);
  if (!TempDC) {
    core::SetLastError(core::csInvalidParameter);
    RaiseLastGdiError();
  }
  // World transforms are accepted only in advanced mode. The left multiply makes M act before the
  // transforms already set.
  if (TempDC->GraphicsMode != GM_ADVANCED) SetGraphicsMode(TempDC, GM_ADVANCED);
  XFORM x{M.Data[0], M.Data[1], M.Data[2], M.Data[3], M.Data[4], M.Data[5]};
  check(ModifyWorldTransform(TempDC, &x, MWT_LEFTMULTIPLY));
  FCustomPath->Transform(M);
}

void THtPathGDI::MoveTo(float CX, float CY) {
  refusing(Refused, [&] {
    if (!FCustomPath->Empty()) GPath->CloseFigure();
    // The zero-length line gives GPath a last point, which LineTo needs as its start.
    GPath->AddLine(CX, CY, CX, CY);
    MoveToEx(TempDC, roundAway(CX), roundAway(CY), nullptr);
    FCustomPath->MoveTo(CX, CY);
  });
}

void THtPathGDI::LineTo(float X, float Y) {
  refusing(Refused, [&] {
    gdiplus::PointF last;
    if (GPath->GetLastPoint(&last) == gdiplus::Ok) GPath->AddLine(last.X, last.Y, X, Y);
    dropShapes();
    onlyShapes_ = false;
    check(gdi::LineTo(TempDC, roundAway(X), roundAway(Y)));
    first = false;
    FCustomPath->LineTo(X, Y);
  });
}

void THtPathGDI::PlayInto(HDC DC, bool AsPath) {
  EndPath();
  // Returns before a bracket is opened, so DC is left without a path.
  if (PointCount == 0) return;
  if (AsPath) check(gdi::BeginPath(DC));
  if (fIsRect || fIsRoundRect) {
    for (const TShape& s : Shapes)
      check(s.Round ? gdi::RoundRect(DC, s.R.Left, s.R.Top, s.R.Right, s.R.Bottom, s.RX, s.RY)
                    : gdi::Rectangle(DC, s.R.Left, s.R.Top, s.R.Right, s.R.Bottom));
  } else {
    check(PolyDraw(DC, Points.data(), PointTypes.data(), PointCount));
  }
  if (AsPath) check(gdi::EndPath(DC));
}

// The handle is kept until SetFillModeWinding, Clear or the destructor deletes it, so callers must
// not hold it beyond those.
HRGN THtPathGDI::Region() {
  EndPath();
  if (!fRegion) {
    HDC d = CreateCompatibleDC(nullptr);
    // Shapes replay as on the canvas, whose context is in advanced mode.
    SetGraphicsMode(d, GM_ADVANCED);
    // The region answers hit tests: it takes the fill rule FillPath uses.
    SetPolyFillMode(d, FModeWinding ? WINDING : ALTERNATE);
    try {
      PlayInto(d, true);
      fRegion = PathToRegion(d);
    } catch (...) {
      DeleteDC(d);
      throw;
    }
    DeleteDC(d);
    if (!fRegion) RaiseLastGdiError();
  }
  return fRegion;
}

}  // namespace ht
