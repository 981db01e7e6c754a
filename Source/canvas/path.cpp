/*
 * Builds the composite figures out of MoveTo, LineTo, AddArc and CloseFigure, which are virtual,
 * so what a derived path does in them decides what each figure becomes. SVG data and quadratic
 * curves go to the path data parser, which calls back into the same path. Text comes from the
 * record list, when one is set.
 */
#include "canvas/path.h"

#include <algorithm>

#include "canvas/path_data_parser.h"
#include "canvas/path_records.h"

namespace ht {

const THtPathClass THtPath::ClassType{"THtPath", nullptr, nullptr};

THtPath::THtPath(bool AForClip) : FForClip(AForClip) {}

THtPath::~THtPath() = default;

THtPath::THtPath(const THtPath& A) : THtObject(), FForClip(A.FForClip), FFillModeWindings(A.FFillModeWindings) {}

THtPath& THtPath::operator=(const THtPath& A) {
  FForClip = A.FForClip;
  FFillModeWindings = A.FFillModeWindings;
  return *this;
}

// A list set earlier is destroyed here, so pointers taken from CustomPath() before the call no
// longer hold.
void THtPath::SetCustomPath(std::unique_ptr<THtCustomPath> APath) {
  FOwnedCustomPath = std::move(APath);
  FCustomPath = FOwnedCustomPath.get();
}

void THtPath::AddLine(float x1, float y1, float x2, float y2) {
  MoveTo(x1, y1);
  LineTo(x2, y2);
}

void THtPath::AddRectangle(float X, float Y, float w, float h) {
  AddLine(X, Y, X + w, Y);
  LineTo(X + w, Y + h);
  LineTo(X, Y + h);
  LineTo(X, Y);
}

void THtPath::AddRoundRect(float X, float Y, float w, float h, float RadiusX, float RadiusY) {
  // Arc boxes are two radii wide, at most the whole side: RadiusX 5 gives a box 10 wide.
  const float ew = std::min(2 * RadiusX, w);
  const float eh = std::min(2 * RadiusY, h);
  const float R = X + w, B = Y + h;
  // With either radius 0 the corner is square: the arc of a flat ellipse
  // ends at the corner, which some paths would drop as no arc at all.
  const bool round = ew > 0 && eh > 0;
  auto corner = [&](float AX, float AY, float Start, float CX, float CY) {
    if (round)
      AddArc(AX, AY, ew, eh, Start, 90, 1.0f);
    else
      LineTo(CX, CY);
  };
  AddLine(X + RadiusX, Y, R - RadiusX, Y);
  corner(R - ew, Y, 270, R, Y);
  LineTo(R, B - RadiusY);
  // 360 is the same direction as 0, the rightmost point of the box.
  corner(R - ew, B - eh, 360, R, B);
  LineTo(X + RadiusX, B);
  corner(X, B - eh, 90, X, B);
  LineTo(X, Y + RadiusY);
  corner(X, Y, 180, X, Y);
}

void THtPath::AddRoundedBox(const TRectF& R, const float (&Radii)[4]) {
  const float tl = Radii[0], tr = Radii[1], br = Radii[2], bl = Radii[3];
  MoveTo(R.Left + tl, R.Top);
  LineTo(R.Right - tr, R.Top);
  // With Right 100 and a radius of 10 the box spans 80 to 100, and the arc runs from (90, Top) to
  // (100, Top + 10), where the next edge starts.
  if (tr > 0) AddArc(R.Right - 2 * tr, R.Top, 2 * tr, 2 * tr, 270, 90, 1.0f);
  LineTo(R.Right, R.Bottom - br);
  if (br > 0) AddArc(R.Right - 2 * br, R.Bottom - 2 * br, 2 * br, 2 * br, 0, 90, 1.0f);
  LineTo(R.Left + bl, R.Bottom);
  if (bl > 0) AddArc(R.Left, R.Bottom - 2 * bl, 2 * bl, 2 * bl, 90, 90, 1.0f);
  LineTo(R.Left, R.Top + tl);
  if (tl > 0) AddArc(R.Left, R.Top, 2 * tl, 2 * tl, 180, 90, 1.0f);
  CloseFigure();
}

void THtPath::AddBeziers(const TPointFArray&) {}

void THtPath::AddQBeziers(const TPointFArray& Points) { ht::AddQBeziers(*this, Points); }

void THtPath::Parse(StringView s) { ParsePathData(*this, s); }

String THtPath::AsString() const { return FCustomPath ? FCustomPath->AsString() : String(); }

// The sweep stops a tenth of a degree short, so the end differs from the start.
void THtPath::AddEllipse(float X, float Y, float w, float h) { AddArc(X, Y, w, h, 0, 359.9f, 1.0f); }

}  // namespace ht
