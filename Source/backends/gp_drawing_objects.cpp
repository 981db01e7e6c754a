/*
 * Keeps GDI+ brushes, pens and paths in step with the engine's own objects. A setter calls the
 * base first and then passes the value on to the GDI+ object. Path operations go both to the GDI+
 * path and to the record in FCustomPath, and the two may differ by half a unit, as areas are
 * shifted for GDI+ only. A MoveTo is held back in LastMoveTo until a line needs it, with
 * LastIsMoveTo and InFigure telling later calls where to start. Whatever alters the path must end
 * in changed() or drew(), or VisRegion would return an outdated region.
 */
#include "backends/gp_drawing_objects.h"

#include <algorithm>
#include <cmath>

namespace ht {

const THtBrushClass THtBrushGP::ClassType{"THtBrushGP", &THtBrush::ClassType, std::type_identity<THtBrushGP>()};
const THtPenClass THtPenGP::ClassType{"THtPenGP", &THtPen::ClassType, CreateInstance<THtPenGP, THtPen, uint32_t, float>};
const THtPathClass THtPathGP::ClassType{"THtPathGP", &THtPath::ClassType, CreateInstance<THtPathGP, THtPath, bool>};

gdiplus::Matrix ToGPMatrix(const THtMatrixData& M) {
  return gdiplus::Matrix(M.Data[0], M.Data[1], M.Data[2], M.Data[3], M.Data[4], M.Data[5]);
}

gdiplus::RectF ToGPRect(const TRectF& R) { return gdiplus::RectF(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }

// ---------------------------------------------------------------- brush

THtBrushGP::THtBrushGP(uint32_t AColor) : THtBrush(AColor), Brush(std::make_unique<gdiplus::SolidBrush>(AColor)) {}

THtBrushGP::THtBrushGP(const TRectF& R, uint32_t StartColor, uint32_t EndColor, float AAngle, const TRectF& AFillRect)
    : THtBrush(R, StartColor, EndColor, AAngle, AFillRect) {
  // A zero-sized fill rectangle still gets a gradient one unit across.
  float w = std::max(FillRect.Right - FillRect.Left, 1.0f), h = std::max(FillRect.Bottom - FillRect.Top, 1.0f);
  // GDI+ measures the angle clockwise from the x axis, so a quarter turn is taken off: an Angle of
  // 90 becomes 0, a gradient from left to right, and 180 becomes 90, from top to bottom. The last
  // argument keeps GDI+ from scaling the angle to the shape of the rectangle.
  Brush = std::make_unique<gdiplus::LinearGradientBrush>(gdiplus::RectF(FillRect.Left, FillRect.Top, w, h),
                                                         StartColor, EndColor, Angle - 90, false);
}

THtBrushGP::THtBrushGP(float AOffsetX, float AOffsetY, float ACx, float ACy, float AFX, float AFY, float ARadius,
                       const THtMatrixData& AMatrix)
    : THtBrush(AOffsetX, AOffsetY, ACx, ACy, AFX, AFY, ARadius, AMatrix) {}

void THtBrushGP::SetColor(uint32_t Value) {
  THtBrush::SetColor(Value);
  // The cast gives null for a gradient and for a brush still empty, so in those cases only the
  // base stores the colour.
  if (auto* s = dynamic_cast<gdiplus::SolidBrush*>(Brush.get())) s->SetColor(Value);
}

void THtBrushGP::SetGradientColors(const TSingleArray& Positions, const TCardinalArray& Colors) {
  THtBrush::SetGradientColors(Positions, Colors);
  if (auto* l = dynamic_cast<gdiplus::LinearGradientBrush*>(Brush.get())) {
    // The two arrays may differ in length; GDI+ reads as many entries from each as it is told, so
    // the shorter one sets the count.
    size_t n = std::min(GradientColors.size(), GradientPositions.size());
    l->SetInterpolationColors(GradientColors.data(), GradientPositions.data(), int(n));
  }
}

// ---------------------------------------------------------------- pen

THtPenGP::THtPenGP(uint32_t AColor, float AWidth) : THtPen(AColor, AWidth), Pen(AColor, AWidth) {
  // The GDI+ default is 10, which would let sharp mitred corners reach twice as far before they
  // are cut.
  Pen.SetMiterLimit(5);
}

bool THtPenGP::GetAlignInset() const { return Pen.GetAlignment() == gdiplus::PenAlignmentInset; }

void THtPenGP::SetColor(uint32_t Value) {
  THtPen::SetColor(Value);
  Pen.SetColor(Value);
}

void THtPenGP::SetWidth(float Value) {
  THtPen::SetWidth(Value);
  Pen.SetWidth(Value);
}

void THtPenGP::SetAlignInset(bool Value) {
  THtPen::SetAlignInset(Value);
  Pen.SetAlignment(Value ? gdiplus::PenAlignmentInset : gdiplus::PenAlignmentCenter);
}

void THtPenGP::SetStyle(THtPenStyle Value) {
  THtPen::SetStyle(Value);
  // Solid 0 .. dash-dot-dot 4 share their numbers; clear (5) is the custom
  // style, which without a pattern draws nothing.
  if (Value == hpsClear) {
    // A newly made pen has no dash pattern. Switching the existing pen to the custom style could
    // leave an earlier pattern in force, and the line would still be drawn.
    gdiplus::Pen fresh(Pen.GetColor(), Pen.GetWidth());
    fresh.SetMiterLimit(Pen.GetMiterLimit());
    fresh.SetLineJoin(Pen.GetLineJoin());
    fresh.SetStartCap(Pen.GetStartCap());
    fresh.SetEndCap(Pen.GetStartCap());
    fresh.SetDashOffset(Pen.GetDashOffset());
    fresh.SetAlignment(Pen.GetAlignment());
    Pen = fresh;
    Pen.SetDashStyle(gdiplus::DashStyleCustom);
  } else {
    Pen.SetDashStyle(gdiplus::DashStyle(Value));
  }
}

void THtPenGP::SetLineJoin(THtLineJoin Value) {
  THtPen::SetLineJoin(Value);
  Pen.SetLineJoin(gdiplus::LineJoin(Value));
}

void THtPenGP::SetDashOffset(float Value) {
  THtPen::SetDashOffset(Value);
  Pen.SetDashOffset(Value);
}

void THtPenGP::SetLineCap(THtLineCap Value) {
  THtPen::SetLineCap(Value);
  Pen.SetStartCap(gdiplus::LineCap(Value));
  Pen.SetEndCap(gdiplus::LineCap(Value));
  // The cap applies to the two ends of the line only. Dashes stay flat, as round or square caps on
  // each of them would eat into the gaps.
  Pen.SetDashCap(gdiplus::DashCapFlat);
}

void THtPenGP::SetDashes(const TSingleArray& ADashes) {
  THtPen::SetDashes(ADashes);
  // With hpsClear neither branch runs, so the GDI+ pen keeps its empty custom style and goes on
  // drawing nothing. Otherwise a pattern that GDI+ rejects, or an empty one, falls back to the
  // preset dash style of the current pen style.
  if (!Dashes.empty() && GetStyle() != hpsClear) {
    if (Pen.SetDashPattern(Dashes.data(), int(Dashes.size())) != gdiplus::Ok)
      Pen.SetDashStyle(gdiplus::DashStyle(GetStyle()));
  } else if (Dashes.empty() && GetStyle() != hpsClear) {
    Pen.SetDashStyle(gdiplus::DashStyle(GetStyle()));
  }
}

// ---------------------------------------------------------------- path

THtPathGP::THtPathGP(bool AForClip) : THtPath(AForClip) {
  // The other methods use FCustomPath without testing it, so it has to exist from construction on.
  SetCustomPath(std::make_unique<THtCustomPath>(AForClip));
}

bool THtPathGP::GetFillModeWinding() const { return Path.GetFillMode() == gdiplus::FillModeWinding; }

void THtPathGP::SetFillModeWinding(bool Value) {
  THtPath::SetFillModeWinding(Value);
  FCustomPath->SetFillModeWinding(Value);
  Path.SetFillMode(Value ? gdiplus::FillModeWinding : gdiplus::FillModeAlternate);
  changed();
}

void THtPathGP::Clear() {
  // Reset also puts the fill mode back to alternate; it is saved here so that clearing removes the
  // figures but not the fill rule.
  gdiplus::FillMode mode = Path.GetFillMode();
  Path.Reset();
  Path.SetFillMode(mode);
  FCustomPath->Clear();
  InFigure = false;
  changed();
}

std::unique_ptr<THtPath> THtPathGP::Clone() const {
  auto p = std::make_unique<THtPathGP>(false);
  p->Path = Path;
  p->FCustomPath->Clear();
  p->FCustomPath->AddPath(const_cast<THtCustomPath*>(FCustomPath));
  p->FFillModeWindings = FFillModeWindings;
  // The copied GDI+ path brings its fill mode along, but the record was filled figure by figure
  // and has to be told.
  p->FCustomPath->SetFillModeWinding(FFillModeWindings);
  return p;
}

void THtPathGP::StartFigure() {
  Path.StartFigure();
  FCustomPath->StartFigure();
  LastIsMoveTo = false;
  InFigure = false;
  changed();
}

void THtPathGP::CloseFigure() {
  Path.CloseFigure();
  FCustomPath->CloseFigure();
  InFigure = false;
  changed();
}

// GDI+ paths have no move operation. The point is only remembered, and an open figure is ended so
// that the next line is not joined to it; LineTo then uses the point as its start. Several moves
// in a row leave just the last one in force.
void THtPathGP::MoveTo(float CX, float CY) {
  LastMoveTo = gdiplus::PointF(CX, CY);
  if (InFigure) Path.StartFigure();
  FCustomPath->MoveTo(CX, CY);
  LastIsMoveTo = true;
  changed();
}

void THtPathGP::LineTo(float X, float Y) {
  gdiplus::PointF from = LastMoveTo;
  // After a drawing call the line continues from the end of the GDI+ path; straight after a MoveTo
  // that end is still the old position, so LastMoveTo is used instead.
  if (!LastIsMoveTo) Path.GetLastPoint(&from);
  Path.AddLine(from.X, from.Y, X, Y);
  FCustomPath->LineTo(X, Y);
  drew();
}

void THtPathGP::AddLine(float x1, float y1, float x2, float y2) {
  // A line without length adds nothing to the GDI+ path but still sets the position: after
  // AddLine(5, 5, 5, 5), a LineTo(9, 5) runs from 5, 5 to 9, 5.
  if (SameSingle(x1, x2) && SameSingle(y1, y2)) {
    MoveTo(x2, y2);
    return;
  }
  Path.AddLine(x1, y1, x2, y2);
  FCustomPath->AddLine(x1, y1, x2, y2);
  drew();
}

void THtPathGP::AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle, float Width) {
  Path.AddArc(X, Y, w, h, StartAngle, SweepAngle);
  FCustomPath->AddArc(X, Y, w, h, StartAngle, SweepAngle, Width);
  drew();
}

void THtPathGP::AddRectangle(float X, float Y, float w, float h) {
  Path.AddRectangle(gdiplus::RectF(X - 0.5f, Y - 0.5f, w, h));
  FCustomPath->AddRectangle(X, Y, w, h);
  drew();
}

void THtPathGP::AddRoundRect(float X, float Y, float w, float h, float RadiusX, float RadiusY) {
  // A rounded rectangle is an area, as a rectangle is: its GDI+ figure goes
  // half a unit up and left too, so that on whole coordinates its straight
  // sides cover whole pixels where GDI+ centres pixels on whole coordinates.
  // Unshifted, a rounded background or shadow stood half a pixel right of
  // and below its box, and of the same box drawn square. The records keep
  // the figure where it was asked.
  THtPathGP figure(false);
  // The call names the base version on purpose: the override would build another temporary figure
  // and call itself without end. Working on a separate path also keeps the shifted outline apart
  // from the figure and position of this one.
  figure.THtPath::AddRoundRect(X - 0.5f, Y - 0.5f, w, h, RadiusX, RadiusY);
  figure.Path.CloseFigure();
  Path.AddPath(&figure.Path, false);
  FCustomPath->AddRoundRect(X, Y, w, h, RadiusX, RadiusY);
  drew();
  // This has to follow drew(), which sets InFigure. The outline was added as a figure of its own,
  // so a MoveTo after it has no open figure to end.
  InFigure = false;
}

void THtPathGP::AddRoundedBox(const TRectF& R, const float (&Radii)[4]) {
  // An area as a rounded rectangle is: its GDI+ figure goes half a unit up
  // and left, so a box of mixed corner radii covers the pixels of the same
  // box drawn square, not half a pixel right of and below them.
  THtPathGP figure(false);
  figure.THtPath::AddRoundedBox(TRectF(R.Left - 0.5f, R.Top - 0.5f, R.Right - 0.5f, R.Bottom - 0.5f), Radii);
  Path.AddPath(&figure.Path, false);
  FCustomPath->AddRoundedBox(R, Radii);
  drew();
  InFigure = false;
}

void THtPathGP::AddBeziers(const TPointFArray& Points) {
  if (!Points.empty()) {
    // The curve starts at the current point, which must be read before the record below is
    // extended and its last point moves.
    TPointF start = FCustomPath->LastPoint();
    std::vector<gdiplus::PointF> pts;
    pts.emplace_back(start.X, start.Y);
    // GDI+ wants the start point plus three points for each curve and refuses other counts. Of 7
    // points 6 are used, giving 7 with the start, or two curves; with fewer than 3 nothing goes to
    // GDI+.
    size_t n = Points.size() / 3 * 3;
    for (size_t i = 0; i < n; ++i) pts.emplace_back(Points[i].X, Points[i].Y);
    if (n > 0) Path.AddBeziers(pts.data(), int(pts.size()));
    FCustomPath->AddBeziers(Points);
  }
  drew();
}

void THtPathGP::AddPath(THtPath* APath) {
  if (auto* other = dynamic_cast<THtPathGP*>(APath)) {
    // The true joins the first added figure to the open one with a line, unlike the rounded boxes
    // above, which stay separate.
    Path.AddPath(&other->Path, true);
    FCustomPath->AddPath(other->FCustomPath);
  } else if (THtCustomPath* recs = CustomPathOf(APath)) {
    FCustomPath->AddPath(recs);
  }
  drew();
}

void THtPathGP::GetBounds(TRectF& R, const THtMatrixData* M) {
  gdiplus::RectF b;
  if (M) {
    gdiplus::Matrix m = ToGPMatrix(*M);
    Path.GetBounds(&b, &m);
  } else {
    Path.GetBounds(&b);
  }
  // GDI+ answers with width and height, while the engine's rectangles hold right and bottom edges.
  R = TRectF(b.X, b.Y, b.X + b.Width, b.Y + b.Height);
}

void THtPathGP::Transform(const THtMatrixData& M) {
  gdiplus::Matrix m = ToGPMatrix(M);
  Path.Transform(&m);
  FCustomPath->Transform(M);
  changed();
}

gdiplus::Region* THtPathGP::VisRegion() {
  // Built from the outline and the fill mode together, which is why SetFillModeWinding drops it
  // too. The path keeps ownership, and the pointer is valid only until the next change.
  if (!fVisRegion) fVisRegion = std::make_unique<gdiplus::Region>(&Path);
  return fVisRegion.get();
}

}  // namespace ht
