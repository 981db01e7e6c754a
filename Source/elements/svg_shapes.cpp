// The basic SVG shapes: rect, ellipse, circle, line, path, polyline and
// polygon, with their painting, hit tests and clip outlines.
#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "canvas/path_data_parser.h"
#include "canvas/path_records.h"
#include "document/document.h"
#include "elements/svg_elements.h"
#include "elements/svg_guard.h"
#include "elements/svg_parse.h"
#include "elements/svg_support.h"
#include "markup/str_utils.h"
#include "platform/rtl/numeric.h"

namespace ht {

// Each class type names the one it derives from and a function that creates a node of its class.
const THtNodeClass TSVGRectElement::ClassType{"TSVGRectElement", &TSVGBaseElement::ClassType,
                                              CreateInstance<TSVGRectElement, THtNode>};
const THtNodeClass TSVGEllipseElement::ClassType{"TSVGEllipseElement", &TSVGBaseElement::ClassType,
                                                 CreateInstance<TSVGEllipseElement, THtNode>};
const THtNodeClass TSVGCircleElement::ClassType{"TSVGCircleElement", &TSVGEllipseElement::ClassType,
                                                CreateInstance<TSVGCircleElement, THtNode>};
const THtNodeClass TSVGLineElement::ClassType{"TSVGLineElement", &TSVGBaseElement::ClassType,
                                              CreateInstance<TSVGLineElement, THtNode>};
const THtNodeClass TSVGPathElement::ClassType{"TSVGPathElement", &TSVGBaseElement::ClassType,
                                              CreateInstance<TSVGPathElement, THtNode>};
// One class serves both polyline and polygon: the tag is looked at when the path is built, where a
// polygon gets its closing edge.
const THtNodeClass TSVGPolyLineElement::ClassType{"TSVGPolyLineElement", &TSVGPathElement::ClassType,
                                                  CreateInstance<TSVGPolyLineElement, THtNode>};

namespace {

// Left and top inclusive, right and bottom exclusive.
bool contains(const TRectF& R, float X, float Y) { return X >= R.Left && Y >= R.Top && X < R.Right && Y < R.Bottom; }

// A negative d shrinks the rectangle. Shrunk by more than half its width or height, its sides
// cross and contains() is then false for every point.
TRectF grown(const TRectF& R, float d) { return TRectF{R.Left - d, R.Top - d, R.Right + d, R.Bottom + d}; }

// The opacity a painter passes: that of the ancestors (the element's own
// counts in the fill and stroke colours).
float inheritedOpacity(const TElement& E) {
  // Reads the opacity calculated for the parent, so the parent's value has to be up to date before
  // its children paint. Without a parent or a parent style the factor is 1.
  const TElementStyle* ps = E.Parent() ? ElementStyleOf(E.Parent()) : nullptr;
  return ps ? ps->CalculatedOpacity : 1.0f;
}

// Skips the stroke of a solid fill of the same colour only when the stroke
// is no wider than a pixel: a wider one reaches outside the fill.
bool strokeHidden(THtBrush* Brush, THtPen* Pen) {
  return Brush && Pen && Brush->Kind == hbSolid && Brush->Color() == Pen->GetColor() && Pen->GetWidth() <= 1.0f;
}

// A closed rectangle or rounded rectangle figure for stroking: the stroke
// lies centred on the outline.
std::unique_ptr<THtPath> outlinePath(THtCanvas& G, const TRectF& R, float RX, float RY) {
  // The path is created by the canvas's own path class, as it will be drawn on that canvas. The
  // caller owns it.
  std::unique_ptr<THtPath> p = G.PathClass()->Create(false);
  if (RX == 0 && RY == 0) {
    p->MoveTo(R.Left, R.Top);
    p->LineTo(R.Right, R.Top);
    p->LineTo(R.Right, R.Bottom);
    p->LineTo(R.Left, R.Bottom);
  } else {
    p->AddRoundRect(R, RX, RY);
  }
  p->CloseFigure();
  return p;
}

// Paths too large to flatten are answered by their bounds alone.
constexpr float kMaxHitExtent = 1e7f;

// Whether (X, Y) lies inside the flattened figures of Path.
bool pointInFigures(const THtCustomPath& Flat, float X, float Y, bool Winding) {
  // Casts a ray from the point to the right and counts the edges it meets, with their direction
  // for the winding rule. For a square from (0,0) to (10,10) and the point (5,5), only the right
  // edge lies at x > 5, which gives one crossing: inside by either rule.
  int wind = 0, crossings = 0;
  TPointF start, cur;
  bool open = false;
  auto edge = [&](TPointF a, TPointF b) {
    // One end counts as above when its Y equals the ray's and the other must not, so a vertex
    // shared by two edges is not counted twice. Horizontal edges never pass this test, which also
    // keeps the division below from dividing by zero.
    if ((a.Y <= Y) != (b.Y <= Y)) {
      const float x = a.X + (Y - a.Y) * (b.X - a.X) / (b.Y - a.Y);
      if (x > X) {
        ++crossings;
        wind += b.Y > a.Y ? 1 : -1;
      }
    }
  };
  for (int i = 0; i < Flat.Count(); ++i) {
    const THtPathRec& r = Flat.Rec(i);
    switch (r.Kind) {
      case prMoveTo:
        // A fill treats an open figure as closed, so the missing edge back to the start is added
        // before the next figure begins, and again after the loop for the last one.
        if (open) edge(cur, start);
        start = cur = r.Point;
        open = true;
        break;
      case prLineTo:
        // A line straight after a close has no move of its own: the new figure starts at the point
        // the close went back to.
        if (!open) start = cur;
        edge(cur, r.Point);
        cur = r.Point;
        open = true;
        break;
      case prCloseFigure:
        if (open) edge(cur, start);
        cur = start;
        open = false;
        break;
      default: break;
    }
  }
  if (open) edge(cur, start);
  // The rules differ where figures overlap: inside two nested squares drawn in the same direction
  // wind is 2 and crossings is 2, so the point is inside by winding and outside by even-odd.
  return Winding ? wind != 0 : (crossings % 2) != 0;
}

// Projects the point onto the line and clamps the result to the segment, so beyond an end the
// distance is that to the end point. From (0,0)-(10,0) to (13,4), t is 1.3, clamped to 1, and the
// distance is 5. A segment of no length keeps t at 0 and measures to a.
float segmentDistance(TPointF a, TPointF b, float X, float Y) {
  const float dx = b.X - a.X, dy = b.Y - a.Y;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? ((X - a.X) * dx + (Y - a.Y) * dy) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const float px = a.X + t * dx - X, py = a.Y + t * dy - Y;
  return std::sqrt(px * px + py * py);
}

// Whether (X, Y) lies within W / 2 of an edge of the flattened figures.
bool pointOnFigures(const THtCustomPath& Flat, float X, float Y, float W) {
  // Unlike pointInFigures, this adds no edge to close an open figure: a stroke runs only along
  // edges that are really there.
  TPointF start, cur;
  for (int i = 0; i < Flat.Count(); ++i) {
    const THtPathRec& r = Flat.Rec(i);
    switch (r.Kind) {
      case prMoveTo: start = cur = r.Point; break;
      case prLineTo:
        if (segmentDistance(cur, r.Point, X, Y) <= W / 2) return true;
        cur = r.Point;
        break;
      case prCloseFigure:
        if (segmentDistance(cur, start, X, Y) <= W / 2) return true;
        cur = start;
        break;
      default: break;
    }
  }
  return false;
}

// Adds the figures of Source to Path, whatever Path's class.
void replayRecords(const THtCustomPath& Source, THtPath& Path) {
  // Moves and lines keep their position in Point, the other drawing records in Points. The arc and
  // ellipse cases check the size before they index, so a record that is too short is skipped.
  for (int i = 0; i < Source.Count(); ++i) {
    const THtPathRec& r = Source.Rec(i);
    const TPointFArray& p = r.Points;
    switch (r.Kind) {
      case prMoveTo: Path.MoveTo(r.Point.X, r.Point.Y); break;
      case prLineTo: Path.LineTo(r.Point.X, r.Point.Y); break;
      case prCurveTo: Path.AddBeziers(p); break;
      case prQCurveto: Path.AddQBeziers(p); break;
      case prArc:
        if (p.size() >= 3) Path.AddArc(p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y, 1.0f);
        break;
      case prEllipse:
        if (p.size() >= 2) Path.AddEllipse(p[0].X, p[0].Y, p[1].X, p[1].Y);
        break;
      case prStartFigure: Path.StartFigure(); break;
      case prCloseFigure: Path.CloseFigure(); break;
      case prPolyline:
        // A polyline record carries its own start: the first point is a move, so it begins a new
        // figure and is not joined to the one before.
        for (size_t k = 0; k < p.size(); ++k) {
          if (k == 0) Path.MoveTo(p[k].X, p[k].Y);
          else Path.LineTo(p[k].X, p[k].Y);
        }
        break;
    }
  }
}

}  // namespace

// --- Rect --------------------------------------------------------------------------------

void TSVGRectElement::ParseAttribute(StringView Param, StringView Value) {
  TSVGBaseElement::ParseAttribute(Param, Value);
  if (Param == u"rx" || Param == u"ry") {
    // Only the first number counts. A value without numbers gives 0, and so does a negative one:
    // "-4" becomes 0.
    const std::vector<float> n = ReadSVGNumbers(Value);
    const float v = n.empty() ? 0.0f : std::max(0.0f, FiniteOr0(n[0]));
    (Param == u"rx" ? RX : RY) = v;
  }
}

// The geometry is read from the style at each call, without stroke or drag offset. A negative
// width or height becomes 0, and without a style the rectangle is empty.
TRectF TSVGRectElement::ShapeRect() const {
  const TSVGElementStyle* s = SVGStyle();
  if (!s) return TRectF();
  const float x = FiniteOr0(s->X.ToPixels()), y = FiniteOr0(s->Y.ToPixels());
  const float w = std::max(0.0f, FiniteOr0(s->Width().ToPixels())), h = std::max(0.0f, FiniteOr0(s->Height().ToPixels()));
  return TRectF{x, y, x + w, y + h};
}

void TSVGRectElement::DrawInline(TFlow*, const THtDrawInfo&) {
  THtCanvas* G = SVGSurfaceOf(this);
  if (!G) return;
  TRectF r = ShapeRect();
  // The drag offset is divided by the canvas scale because the canvas will multiply it again: a
  // drag of 30 at scale 2 moves the shape by 15 units, which is 30 on the surface. A scale of 0 is
  // taken as 1 to keep the division valid.
  if (HasFlag(efDragMoved) && Document) {
    const float scale = G->CurrentScale() != 0 ? G->CurrentScale() : 1.0f;
    r = TRectF{r.Left + Document->DragX / scale, r.Top + Document->DragY / scale, r.Right + Document->DragX / scale,
               r.Bottom + Document->DragY / scale};
  }
  OuterRect = r;
  // Has to stand before ApplyClipPath: its destructor runs after the last drawing call, so the
  // clip does not reach the elements painted later.
  TSVGStateRestore restore(G);
  ApplyClipPath();
  const float opacity = inheritedOpacity(*this);
  THtBrush* brush = GetFillBrush(opacity, r);
  // The shared solid brush and pen are separate objects; take the pen last.
  THtPen* pen = GetStrokePen(opacity);
  const bool square = SVGSameValue(RX, 0) && SVGSameValue(RY, 0);
  if (brush) {
    if (square) G->FillRectangle(brush, r);
    else G->FillRoundRect(brush, r, RX, RY);
  }
  if (pen && !strokeHidden(brush, pen)) {
    // The same choice of square or rounded corners as for the fill, so that the stroke follows the
    // filled edge.
    std::unique_ptr<THtPath> p = outlinePath(*G, r, square ? 0 : RX, square ? 0 : RY);
    G->DrawPath(pen, p.get());
  }
}

bool TSVGRectElement::InternalHitTest(float X, float Y, float, float, bool, bool Outside) {
  const TSVGElementStyle* s = SVGStyle();
  if (Outside || !s || s->Display() == dsNone) return false;
  const float h = HitStrokeWidth() / 2;
  // The hit area reaches to the outer edge of the stroke, half its width outside the shape.
  TRectF r = grown(ShapeRect(), h);
  const TPointF p = UntransformedPoint(X, Y);
  // Without a fill only the band of the stroke is hit. r is already grown by h, so shrinking it by
  // 2h gives the inner edge. For a shape from 0 to 100 with a stroke of 10, r runs from -5 to 105
  // and the hole from 5 to 95: x = 3 hits, while the centre misses.
  if (contains(r, p.X, p.Y) && !HasFill(1.0f)) return !contains(grown(r, -2 * h), p.X, p.Y);
  return contains(r, p.X, p.Y);
}

// Gives the plain geometry from ShapeRect, so neither the stroke nor a drag in progress changes a
// clip made from it.
void TSVGRectElement::AddToPath(THtPath* Path) {
  const TRectF r = ShapeRect();
  if (SVGSameValue(RX, 0) && SVGSameValue(RY, 0)) Path->AddRectangle(r);
  else Path->AddRoundRect(r, RX, RY);
  Path->CloseFigure();
}

// --- Ellipse and circle ------------------------------------------------------------------------

void TSVGEllipseElement::ParseAttribute(StringView Param, StringView Value) {
  TSVGBaseElement::ParseAttribute(Param, Value);
  TSVGElementStyle* s = SVGStyle();
  if (!s) return;
  // The centre goes into the style's X and Y. The radii are stored as the CSS width and height, so
  // here these properties hold a radius, not a diameter; CalcBoxes relies on that.
  if (Param == u"cx") s->X.Parse(Value);
  else if (Param == u"cy") s->Y.Parse(Value);
  else if (Param == u"rx") AddVirtualCSS2(u"width", SVGLengthText(Value));
  else if (Param == u"ry") AddVirtualCSS2(u"height", SVGLengthText(Value));
}

void TSVGCircleElement::ParseAttribute(StringView Param, StringView Value) {
  TSVGEllipseElement::ParseAttribute(Param, Value);
  // A circle is an ellipse with both radii set from one value; the centre was already handled by
  // the ellipse's method.
  if (Param == u"r") {
    AddVirtualCSS2(u"width", SVGLengthText(Value));
    AddVirtualCSS2(u"height", SVGLengthText(Value));
  }
}

void TSVGEllipseElement::CalcBoxes(TFlow*) {
  const TSVGElementStyle* s = SVGStyle();
  if (!s) return;
  // Width and height hold the radii. With a width of 20 and cx of 50, OuterRect runs from 30 to 70
  // and InnerWidth is 40. Only the inner sizes are rounded; OuterRect keeps its fractions for
  // painting and hit tests.
  RX = std::max(0.0f, FiniteOr0(s->Width().ToPixels()));
  RY = std::max(0.0f, FiniteOr0(s->Height().ToPixels()));
  const float cx = FiniteOr0(s->X.ToPixels()), cy = FiniteOr0(s->Y.ToPixels());
  InnerWidth = std::nearbyint(2 * RX);
  InnerHeight = std::nearbyint(2 * RY);
  OuterRect = TRectF{cx - RX, cy - RY, cx + RX, cy + RY};
  CalcRects();
}

void TSVGEllipseElement::DrawInline(TFlow*, const THtDrawInfo&) {
  THtCanvas* G = SVGSurfaceOf(this);
  if (!G || !G->DocumentRectInView(OuterRect)) return;
  const TRectF& r = OuterRect;
  const float opacity = inheritedOpacity(*this);
  if (THtBrush* brush = GetFillBrush(opacity, r)) G->FillEllipse(brush, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  // Dashed or not, the outline is one closed curve from the rightmost
  // point on: a dash that runs past that point goes on round it, where an
  // arc of 359 degrees left a gap there and started the dash afresh.
  if (THtPen* pen = GetStrokePen(opacity)) G->DrawEllipse(pen, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

bool TSVGEllipseElement::InternalHitTest(float X, float Y, float, float, bool, bool Outside) {
  const TSVGElementStyle* s = SVGStyle();
  if (Outside || !s || s->Display() == dsNone) return false;
  const float d = HitStrokeWidth() / 2;
  const TRectF r = grown(OuterRect, d);
  const bool inBox = contains(r, X, Y);
  // A radius of almost nothing leaves no ellipse to test and could make the divisor below zero, so
  // the box alone decides.
  if (!inBox || RX <= 0.00001f || RY <= 0.00001f) return inBox;
  const float cx = (OuterRect.Left + OuterRect.Right) / 2, cy = (OuterRect.Top + OuterRect.Bottom) / 2;
  // The ellipse equation with both radii changed by a: up to 1 is inside. With radii of 10 and a
  // stroke of 4, d is 2; a point 11 from the centre gives u(2) = 0.84 and u(-2) = 1.89, so it is
  // on the stroke. At 5 from the centre u(-2) is 0.39, which is in the hole.
  auto u = [&](float a) {
    const float ex = (X - cx) / (RX + a), ey = (Y - cy) / (RY + a);
    return ex * ex + ey * ey;
  };
  if (HasFill(1.0f)) return u(d) <= 1;
  if (!HasStroke()) return true;
  if (u(d) > 1) return false;
  // There is a hole only if both radii exceed half the stroke. Otherwise the stroke covers the
  // middle, and the reduced radius would be zero or negative.
  if (RX > d + 0.00001f && RY > d + 0.00001f) return u(-d) > 1;
  return true;
}

void TSVGEllipseElement::AddToPath(THtPath* Path) {
  // Shapes inside a clipPath get no boxes: take the geometry now.
  CalcBoxes(nullptr);
  Path->AddEllipse(OuterRect.Left, OuterRect.Top, 2 * RX, 2 * RY);
}

// --- Line ------------------------------------------------------------------------------

void TSVGLineElement::ParseAttribute(StringView Param, StringView Value) {
  TSVGBaseElement::ParseAttribute(Param, Value);
  TSVGElementStyle* s = SVGStyle();
  if (!s) return;
  // The first end goes into the style's X and Y, the second into the CSS right and bottom. These
  // hold plain coordinates here, not distances from an edge; Ends reads them back.
  if (Param == u"x1") s->X.Parse(Value);
  else if (Param == u"y1") s->Y.Parse(Value);
  else if (Param == u"x2") AddVirtualCSS2(u"right", SVGLengthText(Value));
  else if (Param == u"y2") AddVirtualCSS2(u"bottom", SVGLengthText(Value));
}

void TSVGLineElement::Ends(float& x1, float& y1, float& x2, float& y2) const {
  // Cleared first, so the callers get defined values even when there is no style.
  x1 = y1 = x2 = y2 = 0;
  const TSVGElementStyle* s = SVGStyle();
  if (!s) return;
  x1 = FiniteOr0(s->X.ToPixels());
  y1 = FiniteOr0(s->Y.ToPixels());
  x2 = FiniteOr0(s->Right().ToPixels());
  y2 = FiniteOr0(s->Bottom().ToPixels());
}

void TSVGLineElement::Draw(TFlow*, const THtDrawInfo& DI) {
  TSVGElementStyle* s = SVGStyle();
  THtCanvas* G = SVGSurfaceOf(this);
  if (!s || !G || s->Display() == dsNone) return;
  // The flags are set before the visibility check, so a line that is not visible still counts as
  // drawn.
  IncludeFlag(efDrawn);
  IncludeFlag(efCompletelyDrawn);
  if (s->Visibility != cvVisible) return;
  const TElementStyle* ps = Parent() ? ElementStyleOf(Parent()) : nullptr;
  // Holds the line's own opacity times the parent's, whereas the pen below is given the parent's
  // alone. With 0.5 on both, this is 0.25 and the pen gets 0.5, as the stroke colour already
  // counts the element's own.
  s->CalculatedOpacity = s->Opacity() * (ps ? ps->CalculatedOpacity : 1.0f);
  TSVGStateRestore restore(G);
  // The transform is applied after the guard above is in place, and nothing is painted if it
  // cannot be applied.
  if (s->HasTransform() && !ApplyTransform(DI.CX, DI.CY)) return;
  if (THtPen* pen = GetStrokePen(inheritedOpacity(*this))) {
    float x1, y1, x2, y2;
    Ends(x1, y1, x2, y2);
    // The ends may run in either direction, so they are sorted to give a rectangle with Left <=
    // Right and Top <= Bottom.
    OuterRect = TRectF{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    G->DrawLine(pen, x1, y1, x2, y2);
  }
}

// A line that is flat or steep enough to be thinner than t is tested by its box, widened to at
// least t. From (0,0) to (100,0) with t = 4 the box gets k = 2 and spans y from -2 to 2. A line
// longer than t in both directions is tested by its distance as well.
bool PointNearLine(float x1, float y1, float x2, float y2, float px, float py, float t) {
  TRectF r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  // Taken before the box is widened below, since it depends on the line's real extent.
  const bool isLong = r.Right - r.Left > t && r.Bottom - r.Top > t;
  if (r.Right - r.Left < t) {
    const float k = std::ceil((t - (r.Right - r.Left)) / 2);
    r.Left -= k;
    r.Right += k;
  }
  if (r.Bottom - r.Top < t) {
    const float k = std::ceil((t - (r.Bottom - r.Top)) / 2);
    r.Top -= k;
    r.Bottom += k;
  }
  const bool inside = contains(r, px, py);
  if (isLong && inside) {
    // Distance to the endless line through both ends; the box test has already limited it to the
    // segment. For (0,0)-(30,40) and the point (18,16), d is 240 and len is 50, so the distance is
    // 4.8 and t = 4 misses. Doubles keep the products of large coordinates from losing digits.
    const double len = std::sqrt(double(y1 - y2) * (y1 - y2) + double(x2 - x1) * (x2 - x1));
    const double d = std::fabs(double(y1 - y2) * px + double(x2 - x1) * py + double(x1 - x2) * y1 + double(y2 - y1) * x1);
    return len > 0 && t > d / len;
  }
  return inside;
}

bool TSVGLineElement::InternalHitTest(float X, float Y, float, float, bool, bool Outside) {
  const TSVGElementStyle* s = SVGStyle();
  if (Outside || !s || s->Display() == dsNone) return false;
  // At least 4 units, so that a thin line can still be hit with a pointer.
  const float t = std::max(HitStrokeWidth(), 4.0f);
  float x1, y1, x2, y2;
  Ends(x1, y1, x2, y2);
  return PointNearLine(x1, y1, x2, y2, X, Y, t);
}

// --- Path ------------------------------------------------------------------------------

TSVGPathElement::~TSVGPathElement() = default;

void TSVGPathElement::ParseAttributes(THtmlParser& HP) {
  TSVGBaseElement::ParseAttributes(HP);
  // Only "evenodd" is acted on here; for other values the style keeps the rule it has.
  if (GetAttribute(u"fill-rule") == u"evenodd")
    if (TSVGElementStyle* s = SVGStyle()) s->FillRule = frEvenOdd;
}

void TSVGPathElement::ParseAttribute(StringView Param, StringView Value) {
  TSVGBaseElement::ParseAttribute(Param, Value);
  // Without a BasePath nothing has been built yet, so there is nothing to drop.
  if (Param == u"d" && BasePath) {
    // Built again with the new data at the next paint or hit test.
    BasePath.reset();
    LastHitValid = false;
  }
}

void TSVGPathElement::BuildPath() {
  ParsePath(GetAttribute(u"d"));
  // Lets DrawInline fill a rectangle directly instead of a general path.
  IsRectPath = Records && Records->IsRect();
}

// Parses the data twice: into BasePath, of the canvas's path class, for drawing, and into Records,
// which can be read back for bounds, hit tests, clipping and statistics. Without a canvas class or
// a style both stay null, and the next EnsurePath tries again.
void TSVGPathElement::ParsePath(StringView APath) {
  BasePath.reset();
  Records.reset();
  LastHitValid = false;
  const THtCanvasClass* cls = Document ? Document->CanvasClass : nullptr;
  const THtPathClass* pathClass = cls ? cls->PathClass() : nullptr;
  TSVGElementStyle* s = SVGStyle();
  if (!pathClass || !s) return;
  BasePath = pathClass->Create(false);
  BasePath->SetFillModeWinding(s->FillRule != frEvenOdd);
  TryParsePathData(*BasePath, APath);
  Records = std::make_unique<THtCustomPath>(false);
  TryParsePathData(*Records, APath);
  TRectF b;
  Records->GetBounds(b, nullptr);
  const float h = FiniteOr0(s->FStrokeWidth) / 2;
  // The bounds are widened by half the stroke, as this rectangle serves both the view check and
  // the first step of the hit test.
  OuterRect = grown(b, h);
  // Remembered so that CalcStyle can tell when the cascade has changed the rule.
  PathFillRule = s->FillRule;
}

// A null BasePath is the mark of a path that must be built. Code that changes the path data resets
// it and leaves the work to the next use.
void TSVGPathElement::EnsurePath() {
  if (!BasePath) BuildPath();
}

bool TSVGPathElement::CalcStyle(TCSSStyleSheet* Styles) {
  const bool result = TSVGBaseElement::CalcStyle(Styles);
  // Runs after the base class has set the new style. A path not built yet needs nothing, since
  // ParsePath will read the rule then.
  if (const TSVGElementStyle* s = SVGStyle(); BasePath && s && PathFillRule != s->FillRule) BuildPath();
  return result;
}

void TSVGPathElement::ClearJointMatrix() {
  TSVGBaseElement::ClearJointMatrix();
  // Building again through ParsePath also drops the cached hit answer, which was worked out with
  // the point as UntransformedPoint mapped it earlier.
  if (BasePath) BuildPath();
}

void TSVGPathElement::DrawInline(TFlow*, const THtDrawInfo&) {
  THtCanvas* G = SVGSurfaceOf(this);
  TSVGElementStyle* s = SVGStyle();
  if (!G || !s) return;
  EnsurePath();
  // Hairlines of straight paths have no height: a pixel more keeps them.
  if (!BasePath || !G->DocumentRectInView(grown(OuterRect, 1))) return;
  TSVGStateRestore restore(G);
  ApplyClipPath();
  const bool crisp = s->ShapeRendering == srCrispEdges;
  G->SetSmoothingMode(!crisp);
  // Turns smoothing back on however the method is left, so crisp edges stay limited to this
  // element.
  struct TSmooth {
    THtCanvas* G;
    bool Crisp;
    ~TSmooth() {
      if (Crisp) G->SetSmoothingMode(true);
    }
  } smooth{G, crisp};
  TRectF bounds;
  // These bounds are without the stroke. Filling OuterRect instead would paint under the outer
  // half of the stroke too.
  if (Records) Records->GetBounds(bounds, nullptr);
  const float opacity = inheritedOpacity(*this);
  THtBrush* brush = GetFillBrush(opacity, OuterRect);
  BasePath->SetFillModeWinding(s->FillRule != frEvenOdd);
  THtPen* pen = GetStrokePen(opacity);
  if (brush) {
    brush->FillRect = OuterRect;
    if (IsRectPath) G->FillRectangle(brush, bounds);
    else G->FillPath(brush, BasePath.get());
  }
  // The top byte of the colour is its alpha: a pen of 0x00FF0000 would leave no mark, so it is
  // skipped.
  if (pen && (pen->GetColor() >> 24) != 0 && !strokeHidden(brush, pen)) G->DrawPath(pen, BasePath.get());
}

bool TSVGPathElement::InternalHitTest(float X, float Y, float, float, bool, bool Outside) {
  // Repeated tests of the same rounded position reuse the last answer and save the flattening:
  // (10.2, 5.1) and (9.8, 4.9) both round to (10, 5). Whatever changes the shape must therefore
  // clear LastHitValid.
  if (LastHitValid && std::nearbyint(X) == std::nearbyint(LastHitX) && std::nearbyint(Y) == std::nearbyint(LastHitY))
    return LastHit;
  const TSVGElementStyle* s = SVGStyle();
  if (Outside || !s || s->Display() == dsNone) return false;
  LastHitX = X;
  LastHitY = Y;
  const TPointF p = UntransformedPoint(X, Y);
  EnsurePath();
  bool result = false;
  if (BasePath && contains(OuterRect, p.X, p.Y)) {
    const THtCustomPath* records = Records.get();
    const TRectF& o = OuterRect;
    // Written as a negated "less than", so that a NaN bound, for which each comparison is false,
    // counts as huge too.
    const bool huge = !(std::fabs(o.Left) < kMaxHitExtent && std::fabs(o.Right) < kMaxHitExtent &&
                        std::fabs(o.Top) < kMaxHitExtent && std::fabs(o.Bottom) < kMaxHitExtent);
    if (!records || huge) {
      result = true;
    } else {
      THtCustomPath flat;
      // The two figure tests know only moves, lines and closes, so curves have to be turned into
      // lines first.
      records->Flatten(0.25f, flat);
      if (HasFill(1.0f)) result = pointInFigures(flat, p.X, p.Y, s->FillRule != frEvenOdd);
      else result = pointOnFigures(flat, p.X, p.Y, std::max(HitStrokeWidth(), 2.0f));
    }
  }
  LastHit = result;
  LastHitValid = true;
  return result;
}

void TSVGPathElement::AddToPath(THtPath* Path) {
  EnsurePath();
  // Copies from Records, since replaying needs figures that can be read back one by one.
  if (Records) replayRecords(*Records, *Path);
}

void TSVGPathElement::GetStats(TSVGStats& Stats) {
  ++Stats.Primitives;
  if (dynamic_cast<TSVGPolyLineElement*>(this)) ++Stats.Polygons;
  else ++Stats.Paths;
  auto count = [&](const THtCustomPath& p) {
    // A record with no entries in Points, such as one that uses only Point, counts as one; a curve
    // record with three entries counts as three.
    for (int i = 0; i < p.Count(); ++i) Stats.Points += std::max<int>(1, int(p.Rec(i).Points.size()));
  };
  if (Records) {
    count(*Records);
    return;
  }
  // A path that was never built is parsed into a temporary, so that gathering statistics needs no
  // canvas class and leaves the element unchanged.
  THtCustomPath temp;
  if (dynamic_cast<TSVGPolyLineElement*>(this)) TryParsePathData(temp, u"M" + GetAttribute(u"points"));
  else TryParsePathData(temp, GetAttribute(u"d"));
  count(temp);
}

// --- Polyline and polygon ----------------------------------------------------------------------

void TSVGPolyLineElement::ParseAttribute(StringView Param, StringView Value) {
  TSVGPathElement::ParseAttribute(Param, Value);
  if (Param == u"points" && !IsBlankString(Value)) {
    BasePath.reset();
    LastHitValid = false;
  }
}

void TSVGPolyLineElement::BuildPath() {
  const String points = GetAttribute(u"points");
  // With no points BasePath stays null, and DrawInline then returns without painting.
  if (IsBlankString(points)) return;
  // Turns the list into path data, where the pairs after the first one of an "M" are lines: "0,0
  // 10,0 10,10" on a polygon becomes "M0,0 10,0 10,10z". The joined string is a temporary that
  // lives until ParsePath returns.
  ParsePath(u"M" + points + (SameTextAscii(Tag(), u"polygon") ? u"z" : u""));
  // Set on each build, so these shapes are filled as general paths even when their points form a
  // rectangle.
  IsRectPath = false;
}

}  // namespace ht
