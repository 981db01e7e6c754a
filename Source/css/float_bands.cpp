/*
 * Records how far floats reach in from the left and right of a block container at each height, and
 * finds where a line or box fits between them. AddFloat turns a placed float into a band on one
 * side, and passUp repeats that band in the enclosing maps, translating it at each step.
 * CopyContainerFloats goes the other way and brings the container's bands down. The queries rely
 * on the bands of a side being sorted and disjoint, which AddBand and CopyShifted maintain.
 * SaveBands has to run before a float is added if RestoreBands is to undo it.
 */
#include "css/float_bands.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "css/styled_node.h"

namespace ht {

// --- TBlockSide ----------------------------------------------------------------

void TBlockSide::AddBand(float Top, float Bottom, float Edge, TStyledHTMLNode* Element) {
  // The part above the content box is cut off: a float from -10 to 30 is recorded as 0 to 30, and
  // one ending at or above 0 leaves no band.
  const float T = std::max(0.0f, Top);
  if (Edge <= 0 || Bottom <= T) return;
  LastTop = std::max(LastTop, T);
  auto& b = Bands;
  if (!b.empty() && b.front().Top >= Bottom) {
    b.insert(b.begin(), {T, Bottom, Edge, Element});
    return;
  }
  // Bands ending at or above T cannot overlap the new one; touching is no overlap, as one band may
  // begin where another ends.
  size_t i = 0;
  while (i < b.size() && !(T < b[i].Bottom)) ++i;
  if (i == b.size()) {
    b.push_back({T, Bottom, Edge, Element});
    return;
  }
  // An exact repeat adds no record: the older band widens if need be and keeps its Element.
  if (b[i].Top == T && b[i].Bottom == Bottom) {
    b[i].Edge = std::max(b[i].Edge, Edge);
    return;
  }
  if (b[i].Top >= Bottom) {
    b.insert(b.begin() + ptrdiff_t(i), {T, Bottom, Edge, Element});
    return;
  }
  // The new band overlaps band i: cut off the part of band i above T.
  if (b[i].Top < T) {
    // Band i is split at T and i moves to the lower half, so nothing above T changes. A band 0 to
    // 100 with edge 50 that meets a new 20 to 60 with edge 80 ends up as 0 to 20 at 50, 20 to 60
    // at 80 and 60 to 100 at 50.
    TBlockSideRec second = b[i];
    b[i].Bottom = T;
    b.insert(b.begin() + ptrdiff_t(i) + 1, second);
    ++i;
  }
  b[i].Top = T;
  if (b[i].Bottom >= Bottom) {
    if (b[i].Bottom > Bottom) {
      TBlockSideRec rest = b[i];
      rest.Top = Bottom;
      b.insert(b.begin() + ptrdiff_t(i) + 1, rest);
    }
    b[i].Bottom = Bottom;
    // Floats reach at least as far as the wider of the two.
    b[i].Edge = std::max(b[i].Edge, Edge);
    return;
  }
  // The new band reaches past band i: band i grows to Bottom and absorbs
  // the bands it now covers, keeping the widest edge among them so that no
  // float loses its room.
  float edge = std::max(b[i].Edge, Edge);
  b[i].Bottom = Bottom;
  size_t j = i + 1;
  while (j < b.size() && b[j].Bottom <= Bottom) edge = std::max(edge, b[j++].Edge);
  b.erase(b.begin() + ptrdiff_t(i) + 1, b.begin() + ptrdiff_t(j));
  // A band only partly covered is trimmed, not erased. With 0 to 40 at 50 and 40 to 80 at 70, a
  // new 0 to 60 at 30 gives 0 to 60 at 70 and 60 to 80 at 70.
  if (i + 1 < b.size() && b[i + 1].Top < Bottom) {
    edge = std::max(edge, b[i + 1].Edge);
    b[i + 1].Top = Bottom;
  }
  b[i].Edge = edge;
}

// Source must be another side, because this one is cleared before Source is read. Bands whose edge
// or bottom falls to 0 or less are dropped; the rest keep their order. With DX 20 and DY 30, a
// band 10 to 50 at 120 becomes 0 to 20 at 100.
void TBlockSide::CopyShifted(const TBlockSide& Source, float DX, float DY) {
  Clear();
  LastTop = std::max(0.0f, Source.LastTop - DY);
  for (const TBlockSideRec& r : Source.Bands) {
    const float e = r.Edge - DX, bottom = r.Bottom - DY;
    if (e > 0 && bottom > 0) Bands.push_back({std::max(0.0f, r.Top - DY), bottom, e, r.Element});
  }
}

void TBlockSide::Clear() {
  Bands.clear();
  LastTop = 0;
}

// Since the bands are sorted and disjoint, the last one is also the lowest.
float TBlockSide::LowestBottom() const { return Bands.empty() ? 0 : Bands.back().Bottom; }

float TBlockSide::EdgeAt(float Y1, float Y2) const {
  float result = 0;
  for (const TBlockSideRec& r : Bands)
    if ((r.Top >= Y1 && r.Top < Y2 - 1) || (Y1 >= r.Top && Y1 < r.Bottom - 1)) result = std::max(result, r.Edge);
  return result;
}

float TBlockSide::EdgeAtRow(float Y) const {
  // A hundredth of a pixel absorbs the residue of float arithmetic.
  constexpr float eps = 0.01f;
  float result = 0;
  for (const TBlockSideRec& r : Bands)
    if (r.Top < Y + 1 - eps && r.Bottom > Y + eps) result = std::max(result, r.Edge);
  return result;
}

float TBlockSide::EdgeOver(float Y1, float Y2) const {
  if (!(Y2 > Y1)) return EdgeAtRow(Y1);
  constexpr float eps = 0.01f;
  float result = 0;
  for (const TBlockSideRec& r : Bands)
    if (r.Top < Y2 - eps && r.Bottom > Y1 + eps) result = std::max(result, r.Edge);
  return result;
}

// A bottom within a hundredth of Y counts as passed, so a caller stepping from one result to the
// next moves down.
float TBlockSide::NextBottom(float Y) const {
  constexpr float eps = 0.01f;
  float result = std::numeric_limits<float>::infinity();
  for (const TBlockSideRec& r : Bands)
    if (r.Bottom > Y + eps) result = std::min(result, r.Bottom);
  return result;
}

void TBlockSide::WidestBand(float& Edge, float& Bottom) const {
  Edge = 0;
  Bottom = 0;
  for (const TBlockSideRec& r : Bands)
    if (r.Edge >= Edge) {
      Edge = r.Edge;
      Bottom = r.Bottom;
    }
}

// Walks down the bands, trying y beside each and moving to the band's bottom when the box is too
// wide. With Avail 300, a box 150 by 20 at 0 and bands 0 to 50 at 200 and 50 to 90 at 100, the
// first leaves 100, too little; at 50 there is room for 200, so y is 50 and Indent 100.
float TBlockSide::FindFit(float W, float Y, float H, float Avail, const TStyledHTMLNode* Element,
                          float& Indent) const {
  Indent = 0;
  float y = Y;
  if (Bands.empty() || y >= LowestBottom()) return y;
  if (W >= Avail) return std::max(y, LowestBottom());
  size_t i = 0;
  // Meeting a band made by Element itself means that float is already placed, so it must not be
  // pushed down by its own band.
  for (; i < Bands.size() && Bands[i].Bottom <= y; ++i)
    if (Element && Bands[i].Element == Element) return y;
  for (; i < Bands.size(); ++i) {
    const TBlockSideRec& r = Bands[i];
    if (Element && r.Element == Element) return y;
    // The band starts below the box, which therefore fits in the gap above it with no indent. A
    // box of no height standing exactly at the band's top still counts as beside it.
    if (r.Top > y + H || (r.Top == y + H && H > 0)) {
      Indent = 0;
      return y;
    }
    // A line reaching below this band fits beside it alone only when the
    // next band starts below the line: one that starts within the line's
    // height narrows it too, and text placed beside this band alone stood
    // over the float below and past the line's end.
    const bool nextWithin =
        i + 1 < Bands.size() && Bands[i + 1].Top < y + H - 1 && !(Element && Bands[i + 1].Element == Element);
    if (y + H >= r.Bottom && Avail - W >= r.Edge && !nextWithin) {
      Indent = r.Edge;
      return y;
    }
    Indent = EdgeAt(y, y + H);
    if (Avail - W >= Indent) return y;
    y = r.Bottom;
  }
  Indent = 0;
  return y;
}

// --- TBlockFloats ----------------------------------------------------------------

TBlockFloats::TBlockFloats(TStyledHTMLNode* AOwner)
    : Left(std::make_unique<TBlockSide>()), Right(std::make_unique<TBlockSide>()), Owner(AOwner) {}

TBlockFloats::~TBlockFloats() = default;

void TBlockFloats::Reset() {
  FEmptyFloats = false;
  Left->Clear();
  Right->Clear();
  Width = std::nearbyint(Owner->InnerWidth);  // the default rounding: halves to even
}

namespace {

// The container whose map receives bands passed up from Owner's map, or
// null when the owner keeps its floats to itself.
TStyledHTMLNode* passTarget(const TStyledHTMLNode* Owner) {
  // A container equal to its owner must end the chain, or the loops and the recursion that climb
  // through the maps would not stop.
  if (!Owner->Parent() || Owner->OwnFloatContext()) return nullptr;
  TStyledHTMLNode* c = Owner->Container;
  return c == Owner ? nullptr : c;
}

}  // namespace

// Recurses through AddBands until passTarget gives null. An edge of 0 stays 0, or the offset alone
// would create a band on a side without a float. In a container 400 wide, an owner spanning 50 to
// 350 turns a left edge of 100 into 150 and a right edge of 80 into 130.
void TBlockFloats::passUp(float Top, float Bottom, float LeftEdge, float RightEdge, TStyledHTMLNode* Element) {
  TStyledHTMLNode* c = passTarget(Owner);
  if (!c) return;
  const TRectF ir = Owner->InnerRect();
  c->FloatMap()->AddBands(Top + ir.Top, Bottom + ir.Top, LeftEdge > 0 ? LeftEdge + ir.Left : 0,
                          RightEdge > 0 ? RightEdge + c->InnerWidth - ir.Right : 0, Element);
}

void TBlockFloats::AddFloat(TStyledHTMLNode* Float, bool ApplyRelative) {
  if (!Float) return;
  TRectF r = Float->OuterRect;
  // An empty float makes no band, so a flag is raised along the same chain that passUp would
  // follow, for HoldsFloats to see.
  if (r.Bottom - r.Top == 0 || r.Right - r.Left == 0) {
    for (TBlockFloats* m = this; m;) {
      m->FEmptyFloats = true;
      TStyledHTMLNode* c = passTarget(m->Owner);
      m = c ? c->FloatMap() : nullptr;
    }
    return;
  }
  const IElementStyleFacts* st = Float->Style();
  if (!st) return;
  // The band follows the float's relative shift. Percentages need Parent set before ToPixels: left
  // resolves against the container's inner width, top against its inner height.
  if (ApplyRelative && st->Position() == epRelative && Float->Container) {
    float dx = 0, dy = 0;
    TMeasure m;
    if (st->DeclaredMeasure(u"left", m) && !m.GetAuto()) {
      m.Parent = &Float->Container->InnerWidth;
      dx = m.ToPixels();
    }
    if (st->DeclaredMeasure(u"top", m) && !m.GetAuto()) {
      m.Parent = &Float->Container->InnerHeight;
      dy = m.ToPixels();
    }
    r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
  }
  float leftEdge = 0, rightEdge = 0;
  switch (st->Float()) {
    case fLeft:
      leftEdge = r.Right;
      Left->AddBand(r.Top, r.Bottom, leftEdge, Float);
      break;
    case fRight:
      // Right edges are measured from the right: with an inner width of 500, a float whose left
      // side is at 420 reaches in 80.
      rightEdge = Owner->InnerWidth - r.Left;
      Right->AddBand(r.Top, r.Bottom, rightEdge, Float);
      break;
    default:
      return;
  }
  passUp(r.Top, r.Bottom, leftEdge, rightEdge, Float);
}

std::vector<TBlockFloats::TSavedBands> TBlockFloats::SaveBands() {
  std::vector<TSavedBands> saved;
  for (TBlockFloats* m = this; m;) {
    saved.push_back({m, *m->Left, *m->Right, m->FEmptyFloats});
    TStyledHTMLNode* c = passTarget(m->Owner);
    m = c ? c->FloatMap() : nullptr;
  }
  return saved;
}

// Whole sides are assigned, so LastTop comes back with the bands. The Map pointers are not owned,
// so the maps must still exist.
void TBlockFloats::RestoreBands(const std::vector<TSavedBands>& Saved) {
  for (const TSavedBands& s : Saved) {
    *s.Map->Left = s.Left;
    *s.Map->Right = s.Right;
    s.Map->FEmptyFloats = s.EmptyFloats;
  }
}

void TBlockFloats::AddBands(float Top, float Bottom, float LeftEdge, float RightEdge, TStyledHTMLNode* Element) {
  if (LeftEdge > 0) Left->AddBand(Top, Bottom, LeftEdge, Element);
  if (RightEdge > 0) Right->AddBand(Top, Bottom, RightEdge, Element);
  if (LeftEdge > 0 || RightEdge > 0) passUp(Top, Bottom, LeftEdge, RightEdge, Element);
}

// Replaces the owner's bands, so floats added to this map earlier are lost. It reads the owner's
// rectangles, which must already be in place.
void TBlockFloats::CopyContainerFloats() {
  if (Owner->OwnFloatContext()) return;
  TStyledHTMLNode* c = Owner->Container;
  if (!c || c == Owner || !c->FloatMapIfAny()) return;
  const TBlockFloats* cm = c->FloatMapIfAny();
  const TRectF ir = Owner->InnerRect();
  Left->CopyShifted(*cm->Left, Owner->OuterRect.Left + Owner->LeftDelta(), Owner->OuterRect.Top + Owner->TopDelta());
  Right->CopyShifted(*cm->Right, c->InnerWidth - ir.Right, ir.Top);
}

float TBlockFloats::FindLinePosition(float W, float Y, float H, const TStyledHTMLNode* Element, float& LeftIndent,
                                     float& RightIndent, bool ClearLeft, bool ClearRight) {
  LeftIndent = 0;
  RightIndent = 0;
  Width = Owner->InnerWidth;
  if (!HasBands()) return Y;
  float y = Y;
  const bool tooWide = W > Width;
  // Clearing goes below every float of the side, also one that starts
  // lower than Y; a box too wide for any room passes those beside it.
  auto clearLeftSide = [&] {
    if ((ClearLeft && !Left->Bands.empty()) || (tooWide && Left->EdgeAt(y, y + H) != 0))
      y = std::max(y, Left->LowestBottom());
  };
  clearLeftSide();
  if ((ClearRight && !Right->Bands.empty()) || (tooWide && Right->EdgeAt(y, y + H) != 0)) {
    // Moving below the right floats can bring a box that is too wide beside left floats it had not
    // met, so the left side is checked again.
    y = std::max(y, Right->LowestBottom());
    clearLeftSide();
  }
  // From here the box fits the width and at most one side is being cleared. A side already passed
  // needs no look, which leaves the search to the other side's FindFit.
  if (tooWide || (ClearLeft && ClearRight) || (y >= Left->LowestBottom() && y >= Right->LowestBottom())) return y;
  if (ClearLeft || Left->Bands.empty() || y >= Left->LowestBottom())
    return Right->FindFit(W, y, H, Width, Element, RightIndent);
  if (ClearRight || Right->Bands.empty() || y >= Right->LowestBottom())
    return Left->FindFit(W, y, H, Width, Element, LeftIndent);
  // Floats on both sides: step down a pixel at a time, within bounds.
  for (;;) {
    LeftIndent = Left->EdgeAt(y, y + H);
    RightIndent = Right->EdgeAt(y, y + H);
    if (Width >= LeftIndent + RightIndent + W) return y;
    y += 1;
    if (y - Y > 3000) return y;
  }
}

// Floats that together take more than the width leave 0, while both indents are still reported in
// full.
float TBlockFloats::AvailableWidth(float Y, float H, float& LeftIndent, float& RightIndent) {
  LeftIndent = 0;
  RightIndent = 0;
  Width = Owner->InnerWidth;
  if (!HasBands() || (Y >= Left->LowestBottom() && Y >= Right->LowestBottom())) return Width;
  LeftIndent = Left->EdgeAt(Y, Y + H);
  RightIndent = Right->EdgeAt(Y, Y + H);
  return std::max(0.0f, Width - LeftIndent - RightIndent);
}

}  // namespace ht
