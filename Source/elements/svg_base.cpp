// SVG child elements: presentation attributes, fill and stroke, the
// transform at paint time, groups, definitions, paint servers and clip
// paths.
#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "canvas/colors.h"
#include "document/document.h"
#include "elements/svg_elements.h"
#include "elements/svg_guard.h"
#include "elements/svg_parse.h"
#include "elements/svg_support.h"
#include "markup/str_utils.h"

namespace ht {

// Gives the elements inside a drawing their shared behaviour. Attributes become virtual CSS or
// style fields, UpdateStyleFlags turns those into a matrix and stroke values, and Draw applies
// opacity and transform before DrawInline clips and paints the children. Hit testing walks the
// children backwards, with the point taken through the inverse matrix. Paint servers and clip
// paths are found by id under the root drawing and cached: the brush until its url or the
// element's box changes, the clip element until the tree is edited. Boxing, drawing, hit testing
// and outlining stop descending when TSVGDepthGuard refuses.
const THtNodeClass TSVGBaseElement::ClassType{"TSVGBaseElement", &TElement::ClassType,
                                              CreateInstance<TSVGBaseElement, THtNode>};
const THtNodeClass TSVGGElement::ClassType{"TSVGGElement", &TSVGBaseElement::ClassType,
                                           CreateInstance<TSVGGElement, THtNode>};
const THtNodeClass TSVGAElement::ClassType{"TSVGAElement", &TSVGGElement::ClassType,
                                           CreateInstance<TSVGAElement, THtNode>};
const THtNodeClass TSVGDefsElement::ClassType{"TSVGDefsElement", &TSVGBaseElement::ClassType,
                                              CreateInstance<TSVGDefsElement, THtNode>};
const THtNodeClass TSVGClipPathElement::ClassType{"TSVGClipPathElement", &TSVGBaseElement::ClassType,
                                                  CreateInstance<TSVGClipPathElement, THtNode>};

// The counters are per thread, so drawings handled on different threads do not add to each other's
// depth.
thread_local int TSVGDepthGuard::Depth = 0;
thread_local int TSVGUseScope::Depth = 0;
thread_local int TSVGUseScope::Instances = 0;

namespace {

// NaN counts as 0, so an opacity that could not be computed comes out as transparent instead of
// spreading into the colour arithmetic.
float clamp01(float v) { return std::isnan(v) ? 0.0f : std::min(1.0f, std::max(0.0f, v)); }

bool tagIs(const THtNode* N, StringView Tag) { return N && SameTextAscii(N->Tag(), Tag); }

}  // namespace

// The style exists from construction on, because ParseAttribute writes x, y, dx, dy and offset
// straight into it.
TSVGBaseElement::TSVGBaseElement() { CreateStyle(); }
TSVGBaseElement::~TSVGBaseElement() = default;

const THtNodeClass* TSVGBaseElement::GetElementClass(StringView Tag, THtNode* ARoot) {
  // Inside a drawing this tag gets the class built on the group element; other tags go to the
  // base's lookup.
  if (Tag == u"a") return &TSVGAElement::ClassType;
  return TElement::GetElementClass(Tag, ARoot);
}

// Null when the container is no drawing, which is how the methods here tell that the element
// stands outside one.
TSVGElement* TSVGBaseElement::SVGRoot() const { return dynamic_cast<TSVGElement*>(Container); }

bool TakeDrawingContainer(TElement& E) {
  // Climbs past groups to the nearest enclosing drawing, which for nested drawings is the inner
  // one. The container is then that drawing and not the direct parent, and false tells
  // FindContainer to use the ordinary search.
  TElement* root = E.Parent();
  while (root && !dynamic_cast<TSVGElement*>(root)) root = root->Parent();
  if (!root) return false;
  if (root != E.Container) {
    E.Container = root;
    E.UpdateFontSize();
  }
  return true;
}

void TSVGBaseElement::FindContainer() {
  if (!TakeDrawingContainer(*this)) TElement::FindContainer();
  // The clip path is searched for under the container's drawing, so the container has to be
  // settled first.
  ResolveClipPath();
}

bool AddSVGPresentationCSS(TElement& E, std::span<const StringView> Declared, StringView Param, StringView Value) {
  // True means the attribute is dealt with and the caller should stop, even where nothing was
  // added, as for a blank font-family. Names in the list pass through as CSS of the same name;
  // transform and font-family need translating first.
  for (StringView d : Declared)
    if (Param == d) {
      E.AddVirtualCSS2(Param, Value);
      return true;
    }
  if (Param == u"transform") {
    // SVG transforms turn about the user-space origin.
    E.AddVirtualCSS2(u"transform", SVGTransformToCSS(Value));
    E.AddVirtualCSS2(u"transform-origin", u"0px 0px");
    return true;
  }
  if (Param == u"font-family") {
    if (!IsBlankString(Value)) E.AddVirtualCSS2(u"font-family", u"'" + String(TrimBlanks(Value)) + u"'");
    return true;
  }
  return false;
}

void TSVGBaseElement::ParseAttribute(StringView Param, StringView Value) {
  TElement::ParseAttribute(Param, Value);
  static constexpr StringView declared[] = {
      u"display",      u"fill",           u"fill-opacity",    u"fill-rule",        u"font-size",
      u"opacity",      u"stroke",         u"stroke-width",    u"stroke-opacity",   u"stop-color",
      u"stop-opacity", u"stroke-dasharray", u"stroke-linejoin", u"stroke-linecap", u"shape-rendering",
      u"text-anchor",
      // Drawings set these as attributes as often as in style; read both ways.
      u"stroke-dashoffset", u"dominant-baseline", u"font-weight", u"font-style"};
  if (AddSVGPresentationCSS(*this, declared, Param, Value)) return;
  if (Param == u"clip-path") {
    String v(Value);
    // Reduces "url(#shape)" to "shape": what stands up to the first hash goes, then everything
    // from the first closing parenthesis on. A bare id passes through unchanged.
    const size_t hash = v.find(u'#');
    if (hash != String::npos) v = v.substr(hash + 1);
    const size_t close = v.find(u')');
    if (close != String::npos) v = v.substr(0, close);
    ClipPathId = v;
    // Without this ResolveClipPath would keep the element found for the former id as long as the
    // tree is not edited.
    ClipElement = nullptr;
    return;
  }
  TSVGElementStyle* s = SVGStyle();
  if (!s) return;
  if (Param == u"x") s->X.Parse(Value);
  else if (Param == u"y") s->Y.Parse(Value);
  else if (Param == u"dx") s->DX.Parse(Value);
  else if (Param == u"dy") s->DY.Parse(Value);
  else if (Param == u"offset") s->StopOffset.Parse(Value);
}

void TSVGBaseElement::PrepareStacking() {
  TElement::PrepareStacking();
  // SVG paints in tree order, so a z-index worked out by the base is put back to 0.
  if (TSVGElementStyle* s = SVGStyle()) s->ZIndex = 0;
}

void TSVGBaseElement::RestyleSelf() {
  if (auto* root = SVGRoot()) root->RestyleSelf();
  else TElement::RestyleSelf();
}

void TSVGBaseElement::UpdateStyleFlags() {
  TElement::UpdateStyleFlags();
  TSVGElementStyle* s = SVGStyle();
  if (!s) return;
  if (s->HasTransform()) {
    CalcTransform(0, 0);
    // A transform list can come out as the identity; the joint matrix is then neither created nor
    // multiplied.
    if (M.Flags != mfIdentity) {
      InitJointMatrix();
      MJoint->MultiplyData(M);
    }
  } else {
    // ApplyTransform and UntransformedPoint read M, so a transform taken away by a restyle must
    // not stay in it.
    M.Reset();
  }
  const float w = s->StrokeWidth().ToPixels();
  s->FStrokeWidth = std::isfinite(w) ? w : 0.0f;
  s->FStrokeOpacity = s->StrokeOpacity();
  // Until this flag is set, GetStrokePen and HasStroke take the stroke opacity as 1. A width that
  // is not finite was stored as 0 above, which HasStroke reads as no stroke.
  s->FStrokeOpacityNoted = true;
}

bool TSVGBaseElement::ApplyTransform(float CX, float CY) {
  TSVGElementStyle* s = SVGStyle();
  bool result = true;
  // With a transition set the matrix is computed again at each paint; otherwise the one left by
  // UpdateStyleFlags serves.
  if (s && s->IsSet(cspTransition)) result = CalcTransform(CX, CY);
  if (M.Flags == mfIdentity) return result;
  const float* d = M.Data;
  // When both numbers of either pair are zero the drawing collapses to a line or a point, and
  // false makes Draw paint nothing. A scale of 0 by 2 has d[0] and d[1] at 0 and is refused. These
  // tests precede SaveState, so a refusal leaves the canvas as it was.
  if (SVGSameValue(std::fabs(d[0]) + std::fabs(d[1]), 0) || SVGSameValue(std::fabs(d[2]) + std::fabs(d[3]), 0))
    return false;
  for (float v : M.Data)
    if (!std::isfinite(v)) return false;
  if (THtCanvas* G = SVGSurfaceOf(this)) {
    // The saved state is not restored here; the TSVGStateRestore that Draw sets up beforehand
    // takes it back.
    G->SaveState();
    G->MatrixTransform(M, true);
  }
  return result;
}

void SVGTransformOrigin(const TRectF& Outer, const TTransform& T, float& OX, float& OY) {
  const float w = std::nearbyint(Outer.Right - Outer.Left), h = std::nearbyint(Outer.Bottom - Outer.Top);
  // The measure is taken by value, so pointing its Parent at a local base does not reach the one
  // in the style.
  auto px = [](TMeasure m, float base) {
    m.Parent = &base;
    return m.ToPixels();
  };
  const TMeasure& mx = T.OriginX;
  const TMeasure& my = T.OriginY;
  // Keywords name places on the outer box, while lengths and percentages count from the user-space
  // origin without the box's offset. For a box at left 10 and 40 wide, "center" gives 30 but 50%
  // gives 20. The "0px 0px" added for the transform attribute therefore is the origin itself.
  if (mx.Has(mfLeft)) OX = Outer.Left;
  else if (mx.Has(mfRight)) OX = Outer.Right;
  else if (mx.Has(mfCenter)) OX = Outer.Left + (Outer.Right - Outer.Left) / 2;
  else OX = px(mx, w);
  if (my.Has(mfTop)) OY = Outer.Top;
  else if (my.Has(mfBottom)) OY = Outer.Bottom;
  else if (my.Has(mfCenter)) OY = Outer.Top + (Outer.Bottom - Outer.Top) / 2;
  else OY = px(my, h);
}

void TSVGBaseElement::GetTransformOrigin(float& OX, float& OY, float, float, const TTransform& T) const {
  SVGTransformOrigin(OuterRect, T, OX, OY);
}

bool TSVGBaseElement::CalcChildStyles(TCSSStyleSheet* Styles) {
  const bool result = TElement::CalcChildStyles(Styles);
  if (HoldsContent()) return result;
  // Where the element does not hold content, its children are hidden after they have been styled,
  // since styling would set their display again. A style a child does not own is left alone, as
  // others may use it.
  for (int i = 0; i < Count(); ++i)
    if (TElement* c = GetChild(i); c && !c->IsText() && c->OwnsStyle())
      if (TElementStyle* st = ElementStyleOf(c); st && st->Display() != dsNone) st->SetDisplay(dsNone);
  return result;
}

void TSVGBaseElement::CalcBoxes(TFlow* Flow) {
  if (!SVGRoot()) {
    // Outside any drawing (moved out by an edit), the element and what it
    // holds are boxes like any others.
    TElement::CalcBoxes(Flow);
    return;
  }
  // The element has one block, reused by later layouts. It is marked out of flow so that it takes
  // no room in the surrounding layout, and unmarked as processed so that it is handled anew.
  THtLineBlock* b = LineBlocks.Count() > 0 ? LineBlocks.Get(0) : LineBlocks.CreateBlock(this);
  b->E = this;
  b->Flags.Exclude(trfProcessed);
  b->Flags.Include(trfOutofFlow);
  if (Flow) Flow->AddBlock(b);
  // The element's own block is already in the flow at this point; when the guard refuses, just the
  // children go without.
  TSVGDepthGuard guard;
  if (!guard.Ok()) return;
  for (int i = 0; i < Count(); ++i) {
    TElement* c = GetChild(i);
    if (c && !c->IsText()) c->CalcBoxes(Flow);
  }
}

void TSVGBaseElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  TSVGElementStyle* s = SVGStyle();
  THtCanvas* G = SVGSurfaceOf(this);
  if (!s || !G || s->Display() == dsNone) return;
  TSVGDepthGuard guard;
  if (!guard.Ok()) return;
  THtDrawInfo di = DI;
  PrepareDrawInfo(di);
  const bool paged = Document && Document->Paged;
  // Set before the visibility test, and needed by HitTest, which ignores elements that have not
  // been drawn.
  IncludeFlag(efDrawn);
  if (s->Visibility != cvVisible || (s->Position() == epRunning && !paged)) {
    if (SelfFlow) SelfFlow->FirstNonPrintedBlock = SelfFlow->LastBlocktoPrint;
    return;
  }
  const TElementStyle* ps = Parent() ? ElementStyleOf(Parent()) : nullptr;
  // Opacity multiplies down the tree: 0.5 inside a parent at 0.5 gives 0.25. This relies on the
  // parent having been drawn first, which the recursion from parent to child provides.
  s->CalculatedOpacity = s->Opacity() * (ps ? ps->CalculatedOpacity : 1.0f);
  // Has to stand before ApplyTransform, whose saved state it undoes on leaving.
  TSVGStateRestore restore(G);
  if (s->HasTransform() && !ApplyTransform(di.CX, di.CY)) return;
  // The value -1 means not printed yet, so the first page the element appears on stays noted.
  if (paged && StartPage == -1) StartPage = Document->Page;
  DrawInline(Flow, di);
}

void TSVGBaseElement::DrawInline(TFlow*, const THtDrawInfo& DI) {
  THtCanvas* G = SVGSurfaceOf(this);
  if (!G) return;
  // ApplyClipPath and the drag shift both save the canvas state without restoring it; this guard
  // takes both back once the children are painted, so neither reaches the next sibling.
  TSVGStateRestore restore(G);
  ApplyClipPath();
  if (HasFlag(efDrag) && Document) {
    G->SaveState();
    G->TranslateTransform(float(Document->DragX), float(Document->DragY));
  }
  for (int i = 0; i < Count(); ++i) {
    TElement* c = GetChild(i);
    if (!c || c->IsText() || !c->Style() || c->Style()->Display() == dsNone) continue;
    DrawSVGChild(*c, SelfFlow.get(), DI);
  }
}

bool TSVGBaseElement::HitTest(float X, float Y, bool SelfOnly, bool Outside) {
  const TSVGElementStyle* s = SVGStyle();
  if (!s || s->Display() == dsNone) return false;
  // An element being dragged is passed over, so that what lies beneath it can be hit.
  if (!HasFlag(efVisible) || !HasFlag(efDrawn) || HasFlag(efDragMoved)) return false;
  return InternalHitTest(X, Y, 0, 0, SelfOnly, Outside);
}

bool TSVGBaseElement::InternalHitTest(float X, float Y, float, float, bool, bool Outside) {
  if (Outside || Count() == 0) return false;
  TSVGDepthGuard guard;
  if (!guard.Ok()) return false;
  // Every element undoes its own transform: the children's points are in
  // this element's coordinates.
  const TPointF p = UntransformedPoint(X, Y);
  // The last child is painted on top, so it is asked first.
  for (int i = Count() - 1; i >= 0; --i) {
    auto* c = dynamic_cast<TSVGBaseElement*>(GetChild(i));
    if (c && c->HitTest(p.X, p.Y, false, false)) return true;
  }
  return false;
}

void TSVGBaseElement::AddToPath(THtPath* Path) {
  // Set while this element's outline is being gathered: a chain of references that leads back here
  // adds nothing instead of going round for ever.
  if (FOutlining) return;
  TSVGDepthGuard guard;
  if (!guard.Ok()) return;
  FOutlining = true;
  // Clears the flag on leaving, by an exception too. A flag left set would keep the element out of
  // later outlines.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FOutlining};
  for (int i = 0; i < Count(); ++i)
    if (auto* c = dynamic_cast<TSVGBaseElement*>(GetChild(i))) c->AddToPath(Path);
}

void TSVGBaseElement::GetStats(TSVGStats& Stats) {
  TSVGDepthGuard guard;
  if (!guard.Ok()) return;
  // The element counts itself and then its descendants, so a group with two childless base
  // elements adds 3.
  ++Stats.Primitives;
  for (int i = 0; i < Count(); ++i)
    if (auto* c = dynamic_cast<TSVGBaseElement*>(GetChild(i))) c->GetStats(Stats);
}

// --- Fill and stroke ----------------------------------------------------------------------

uint32_t TSVGBaseElement::GetFillColor(float Opacity) const {
  const TSVGElementStyle* s = SVGStyle();
  // Zero has no alpha, and HasFill and GetFillBrush both read an alpha of 0 as no fill.
  if (!s || !IsSVGPaint(s->Fill)) return 0;
  const float o = std::min(1.0f, s->Opacity());
  // Three factors multiply: the opacity passed in, the fill opacity and the element's own, capped
  // at 1. With 1, 0.5 and 0.5 the colour keeps a quarter of its alpha.
  return ApplyOpacity(s->Fill, clamp01(Opacity * s->FillOpacity() * o));
}

THtBrush* TSVGBaseElement::GetFillBrush(float Opacity, const TRectF& Rect) {
  TSVGElementStyle* s = SVGStyle();
  THtCanvas* G = SVGSurfaceOf(this);
  if (!s || !G) return nullptr;
  if (!s->FillUrl.empty()) {
    const TRectF box = OuterRect;
    // The box is compared because a gradient may be laid out over it. A null brush counts as stale
    // too, so a paint server that was not found is looked for again at the next call.
    const bool stale = !PaintBrush || FBrushUrl != s->FillUrl || box.Left != FBrushBox.Left ||
                       box.Top != FBrushBox.Top || box.Right != FBrushBox.Right || box.Bottom != FBrushBox.Bottom;
    if (stale) {
      PaintBrush = CreatePaintServerBrush(Rect);
      FBrushUrl = s->FillUrl;
      FBrushBox = box;
    }
    // The pointer is borrowed: PaintBrush keeps the ownership, and the next rebuild ends the
    // brush.
    return PaintBrush.get();
  }
  const uint32_t c = GetFillColor(Opacity);
  if ((c >> 24) == 0) return nullptr;
  return G->GetBrush(c);
}

THtPen* TSVGBaseElement::GetStrokePen(float Opacity) const {
  const TSVGElementStyle* s = SVGStyle();
  THtCanvas* G = SVGSurfaceOf(this);
  if (!s || !G || !IsSVGPaint(s->Stroke)) return nullptr;
  const float o = std::min(1.0f, s->Opacity());
  const float strokeOpacity = s->FStrokeOpacityNoted ? s->FStrokeOpacity : 1.0f;
  const uint32_t color = ApplyOpacity(s->Stroke, clamp01(strokeOpacity * Opacity * o));
  if ((color >> 24) == 0) return nullptr;
  THtPen* pen = G->GetPen(color, 1.0f);
  pen->SetLineJoin(s->StrokeLineJoin);
  pen->SetLineCap(s->StrokeLineCap);
  // The width has to be in place before DashUnit is read below, since the dash offset is divided
  // by it: with a width of 3 an offset of 6 becomes 2.
  if (!SVGSameValue(s->FStrokeWidth, 0)) pen->SetWidth(std::max(0.0f, s->FStrokeWidth));
  // A pen keeps its dash pattern, offset too, in multiples of its width.
  const float offset = s->StrokeDashOffset.ToPixels() / pen->DashUnit();
  // A division that gives no finite number, as with a unit of 0, falls back to no offset.
  pen->SetDashOffset(std::isfinite(offset) ? offset : 0.0f);
  if (s->StrokeDashArray && !s->StrokeDashArray->empty()) {
    // Works on a copy, because the entries are corrected and the style's list has to stay as
    // written. The odd list 5 3 2 becomes 5 3 2 5 3 2.
    TSingleArray dashes = *s->StrokeDashArray;
    bool usable = false;
    // Negative and non-finite dashes become 0. A list left with nothing above 0 has no visible
    // dash, so it is not handed to the pen.
    for (float& d : dashes) {
      if (!std::isfinite(d) || d < 0) d = 0;
      usable = usable || d > 0;
    }
    // An odd list repeats to an even one, as SVG reads it.
    if (dashes.size() % 2) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
    if (usable) pen->SetDashes(dashes);
  }
  return pen;
}

bool TSVGBaseElement::HasFill(float Opacity) const {
  const TSVGElementStyle* s = SVGStyle();
  // A url counts as a fill without its paint server being looked up, which keeps this test free of
  // building a brush.
  return s && (!s->FillUrl.empty() || (GetFillColor(Opacity) >> 24) != 0);
}

bool TSVGBaseElement::HasStroke() const {
  const TSVGElementStyle* s = SVGStyle();
  if (!s || !IsSVGPaint(s->Stroke) || s->FStrokeWidth == 0) return false;
  const float o = std::min(1.0f, s->Opacity());
  const float strokeOpacity = s->FStrokeOpacityNoted ? s->FStrokeOpacity : 1.0f;
  return (ApplyOpacity(s->Stroke, clamp01(o * strokeOpacity)) >> 24) != 0;
}

float TSVGBaseElement::HitStrokeWidth() const {
  const TSVGElementStyle* s = SVGStyle();
  return s && HasStroke() ? s->FStrokeWidth : 0.0f;
}

TPointF TSVGBaseElement::UntransformedPoint(float X, float Y) const {
  TPointF p{X, Y};
  if (M.Flags == mfIdentity) return p;
  THtMatrixData inverse = M;
  // A matrix with a determinant close to 0 has no usable inverse, so the point is returned as it
  // came. With a plain scale of 2 the point (10, 6) becomes (5, 3).
  const float det = M.Data[0] * M.Data[3] - M.Data[1] * M.Data[2];
  if (std::fabs(det) < 1e-4f || !std::isfinite(det)) return p;
  inverse.Inverse();
  return inverse.TransformPoint(p);
}

// --- Groups and definitions -----------------------------------------------------------------

void TSVGGElement::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  const TSVGElementStyle* s = SVGStyle();
  if (s && s->Visibility == cvHidden) return;
  TElement::DrawInnerElements(Flow, DI);
}

bool TSVGGElement::InternalHitTest(float X, float Y, float Left, float Top, bool SelfOnly, bool Outside) {
  return TSVGBaseElement::InternalHitTest(X, Y, Left, Top, SelfOnly, Outside);
}

bool TSVGDefsElement::CalcStyle(TCSSStyleSheet* Styles) {
  bool result;
  if (HasFlag(efSelfStyleProcessed) && HasFlag(efStyleCalculated)) {
    result = false;
  } else {
    result = TElement::CalcStyle(Styles);
  }
  // Set after the style calculation, which could have brought another display back. The content is
  // not painted in place but stays in the tree, where it can be found by id.
  if (TSVGElementStyle* s = SVGStyle()) s->SetDisplay(dsNone);
  return result;
}

// --- Paint servers ------------------------------------------------------------------------

void ParseGradientTransform(const TElement&, THtMatrixData& M, StringView Text) {
  M.Reset();
  const std::vector<TSVGTransformItem> items = ParseSVGTransformList(Text);
  // SVG applies the rightmost function first, so the list is walked from its end and each step
  // acts after those already in M. In "translate(10) scale(2)" the scale goes in first, and a
  // point at 3 ends at 3 * 2 + 10 = 16.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const auto& a = it->Args;
    auto arg = [&](size_t k, float d) { return k < a.size() ? a[k] : d; };
    const String& n = it->Name;
    if (n == u"translate") {
      M.Translate(arg(0, 0), arg(1, 0));
    } else if (n == u"translatex") {
      M.Translate(arg(0, 0), 0);
    } else if (n == u"translatey") {
      M.Translate(0, arg(0, 0));
    } else if (n == u"rotate") {
      const float angle = arg(0, 0);
      if (SVGSameValue(angle, 0)) continue;
      // With a centre given, it is moved to the origin, the turn is made there, and the centre is
      // moved back; without one the turn is about the origin.
      if (a.size() >= 3) M.Translate(-a[1], -a[2]);
      M.Rotate(angle);
      if (a.size() >= 3) M.Translate(a[1], a[2]);
    } else if (n == u"scale") {
      // A single factor serves both axes: scale(2) means 2 by 2.
      const float sx = arg(0, 1), sy = arg(1, sx);
      if (!(SVGSameValue(sx, 1) && SVGSameValue(sy, 1))) M.Scale(sx, sy);
    } else if (n == u"scalex") {
      if (!SVGSameValue(arg(0, 1), 1)) M.Scale(arg(0, 1), 1);
    } else if (n == u"scaley") {
      if (!SVGSameValue(arg(0, 1), 1)) M.Scale(1, arg(0, 1));
    } else if (n == u"matrix" && a.size() >= 6) {
      // The matrix acts after the functions to its right, like every other.
      THtMatrixData f;
      f.Init(a[0], a[1], a[2], a[3], a[4], a[5]);
      f.Multiply(M);
      M = f;
    }
  }
  for (float v : M.Data)
    if (!std::isfinite(v)) {
      // One non-finite entry spoils the whole matrix, so the gradient is then drawn without a
      // transform.
      M.Reset();
      break;
    }
}

std::unique_ptr<THtBrush> TSVGBaseElement::CreatePaintServerBrush(const TRectF& Rect) {
  TSVGElement* root = SVGRoot();
  TSVGElementStyle* s = SVGStyle();
  THtCanvas* G = SVGSurfaceOf(this);
  if (!root || !s || !G || s->FillUrl.empty()) return nullptr;
  // The first character, the hash before the id, is cut off. The test above has to rule out an
  // empty url, on which substr(1) would throw.
  const String id = s->FillUrl.substr(1);
  THtNode* server = root->FindNodebyAttr(u"", u"id", id);
  if (!server || id.empty()) return nullptr;
  const THtBrushClass* brushClass = G->BrushClass();
  if (!brushClass) return nullptr;

  // The first image child decides the kind of brush; the gradient attributes and stops below are
  // then not read.
  for (int i = 0; i < server->Count(); ++i)
    if (tagIs(server->GetNode(i), u"image")) {
      std::unique_ptr<THtBrush> b = brushClass->Create(0);
      b->Kind = hbImage;
      auto* img = dynamic_cast<TSVGImageElement*>(server->GetNode(i));
      b->Image = img ? img->HI : nullptr;
      return b;
    }

  const float left = OuterRect.Left, top = OuterRect.Top;
  const float bw = OuterRect.Right - OuterRect.Left, bh = OuterRect.Bottom - OuterRect.Top;
  TMeasure m;
  m.Init(s);
  // False with the output untouched means the attribute is absent, which is how fx and fy come to
  // fall back on cx and cy. A percentage is taken of the base passed in: 50% of a box 80 wide is
  // 40.
  auto attr = [&](StringView name, float& out, float percentBase) {
    if (!server->HasAttribute(name)) return false;
    m.Parse(server->GetAttribute(name));
    const float v = m.FMUnit == muPercent ? m.FValue * percentBase / 100.0f : m.ToPixels();
    out = std::isfinite(v) ? v : 0.0f;
    return true;
  };
  float cx = 0, cy = 0, fx = 0, fy = 0, r = 0;
  attr(u"cx", cx, bw);
  attr(u"cy", cy, bh);
  if (!attr(u"fx", fx, bw)) fx = cx;
  if (!attr(u"fy", fy, bh)) fy = cy;
  attr(u"r", r, std::max(bw, bh));
  THtMatrixData matrix;
  if (server->HasAttribute(u"gradienttransform"))
    ParseGradientTransform(*this, matrix, server->GetAttribute(u"gradienttransform"));
  const bool userSpace = server->GetAttribute(u"gradientunits") == u"userSpaceOnUse";

  std::unique_ptr<THtBrush> brush;
  // The length that a stop offset written as a length is divided by: the radius, or the longer
  // side of a linear gradient's run.
  float extent = 1;
  if (tagIs(server, u"radialgradient")) {
    // Coordinates relative to the box still lack its corner: a cx of 50% on a box at left 10 and
    // 80 wide is 40 so far and becomes 50.
    if (!userSpace) {
      cx += left;
      fx += left;
      cy += top;
      fy += top;
    }
    brush = brushClass->CreateRadialGradient(0, 0, cx, cy, fx, fy, r, matrix);
    extent = r;
  } else {
    // Absent coordinates take SVG's defaults: 0%, 0%, 100%, 0%.
    auto coord = [&](StringView name, float absent) {
      if (!server->HasAttribute(name)) return absent;
      m.Parse(server->GetAttribute(name));
      const float v = m.FMUnit == muPercent ? m.FValue / 100.0f : m.FValue;
      return std::isfinite(v) ? v : 0.0f;
    };
    const float x1 = coord(u"x1", 0), x2 = coord(u"x2", 1), y1 = coord(u"y1", 0), y2 = coord(u"y2", 0);
    float angle;
    // Angles count clockwise from straight up. Left to right is 90; top to bottom, with x equal,
    // y1 0 and y2 1, is atan2(0, -1), which is 180; corner to corner from 0, 0 to 1, 1 is 135.
    if (SVGSameValue(y1, y2)) angle = x2 > x1 ? 90.0f : 270.0f;
    else angle = float(std::atan2(double(x2) - x1, double(y1) - y2) * 180.0 / 3.14159265358979323846);
    TRectF g;
    // End points that coincide give no direction and an empty rectangle, so the whole box is used.
    // Fractions are otherwise spread over the box: 0 and 1 on a box at left 10 and 80 wide become
    // 10 and 90.
    if (x1 == x2 && y1 == y2) g = OuterRect;
    else if (!userSpace) g = TRectF{left + bw * x1, top + bh * y1, left + bw * x2, top + bh * y2};
    else g = TRectF{x1, y1, x2, y2};
    brush = brushClass->CreateGradient(g, 0, 0, angle, Rect);
    brush->Matrix = matrix;
    extent = std::max(std::fabs(x2 - x1), std::fabs(y2 - y1));
  }

  // The stops: those of the gradient an href names, else its own.
  THtNode* stopsOf = server;
  String href = server->GetAttribute(u"xlink:href") + server->GetAttribute(u"href");
  if (!href.empty()) {
    if (THtNode* target = Root()->FindNodebyAttr(u"", u"id", StringView(href).substr(1)))
      if (target != server) stopsOf = target;
  }
  TCardinalArray colors;
  TSingleArray positions;
  for (int i = 0; i < stopsOf->Count(); ++i) {
    THtNode* stop = stopsOf->GetNode(i);
    if (!tagIs(stop, u"stop")) continue;
    uint32_t color = 0;
    float position = 0;
    const auto* ss = SVGStyleOf(dynamic_cast<TStyledHTMLNode*>(stop));
    if (ss && stop->HasAttribute(u"offset")) {
      // The stop's own opacity and the fill opacity of the element being painted multiply: 0.5 and
      // 0.5 leave a quarter of the colour's alpha.
      color = ApplyOpacity(ss->StopColor, clamp01(ss->StopOpacity * s->FillOpacity()));
      const TMeasure& o = ss->StopOffset;
      // Both 40% and 0.4 give 0.4. A length is taken as a share of the extent and capped at 1: 30
      // pixels on a radius of 60 give 0.5.
      if (o.FMUnit == muPercent) position = o.FValue / 100.0f;
      else if (o.FMUnit == muNone) position = o.FValue;
      else position = extent > 0 ? std::min(1.0f, o.ToPixels() / extent) : 1.0f;
    }
    // Offsets run from 0 to 1 and never back.
    position = clamp01(position);
    // A stop placed before its predecessor moves up to it: 0.2, 0.6, 0.4 become 0.2, 0.6, 0.6.
    if (!positions.empty()) position = std::max(position, positions.back());
    colors.push_back(color);
    positions.push_back(position);
  }
  if (brush->Kind == hbRadial && r > 0 && !positions.empty()) {
    // Beyond its last stop a gradient keeps the last colour (SVG's pad):
    // the radius grows to reach every corner of the box and the stops
    // move inwards, so no back end repeats or mirrors the stops there.
    const TRectF& box = OuterRect;
    float reach = 0;
    for (float x : {box.Left, box.Right})
      for (float y : {box.Top, box.Bottom}) reach = std::max(reach, std::hypot(x - brush->CX, y - brush->CY));
    // Radius and positions change by the same factor in opposite directions, so the stops stay
    // where they were. With a radius of 20 and a reach of 50 the factor is 3.5: the radius becomes
    // 70, and a stop at 1 moves to 1 / 3.5, still 20 from the centre.
    const float k = std::max(1.0f, reach / r + 1.0f);
    if (std::isfinite(k) && k > 1.0f) {
      brush->Radius = r * k;
      for (float& p : positions) p /= k;
    }
  }
  brush->SetGradientColors(positions, colors);
  return brush;
}

// --- Clip paths -------------------------------------------------------------------------------

uint64_t TreeEditsOf(const TElement& E) { return E.Document ? E.Document->FTreeEdits : 0; }

void TSVGBaseElement::ResolveClipPath() {
  const uint64_t edits = TreeEditsOf(*this);
  // An edit may have removed the node ClipElement points to, so it is kept only while the
  // document's edit count stands still. A search that found nothing is not remembered and runs
  // again at the next call.
  if (ClipElement && FClipFoundAt == edits) return;
  ClipElement = nullptr;
  TSVGElement* root = SVGRoot();
  if (!root || ClipPathId.empty()) return;
  FClipFoundAt = edits;
  THtNode* n = root->FindNodebyAttr(u"clippath", u"id", ClipPathId);
  // The tag may be stored in either spelling, so the mixed-case one is tried when the lower-case
  // one finds nothing.
  if (!n) n = root->FindNodebyAttr(u"clipPath", u"id", ClipPathId);
  ClipElement = AsElement(n);
}

void TSVGBaseElement::ForgetFoundElements() {
  // With the pointer cleared, the next ResolveClipPath has to search again whatever the edit count
  // says.
  ClipElement = nullptr;
  FClipFoundAt = 0;
}

bool TSVGBaseElement::ApplyClipPath() {
  // Resolved again at paint time, because the tree may have been edited since FindContainer ran.
  ResolveClipPath();
  THtCanvas* G = SVGSurfaceOf(this);
  if (!ClipElement || !G || !G->PathClass()) return false;
  // From here on the caller has a state to restore, which DrawInline does through its
  // TSVGStateRestore. A result of false means that nothing was saved or clipped.
  G->SaveState();
  std::unique_ptr<THtPath> path = G->PathClass()->Create(true);
  // The children's outlines are gathered into one path, so together they form a single clip; a
  // nested group passes the path on to its own children.
  for (int i = 0; i < ClipElement->Count(); ++i)
    if (auto* c = dynamic_cast<TSVGBaseElement*>(ClipElement->GetChild(i))) c->AddToPath(path.get());
  path->EndPath();
  // A clip path without shapes clips everything away. Said as an empty
  // rectangle, so no back end can read an empty outline as "no clip".
  if (path->Empty())
    G->IntersectClip(TRectF{0, 0, 0, 0});
  else
    G->IntersectClip(path.get());
  return true;
}

}  // namespace ht
