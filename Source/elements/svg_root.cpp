// The svg element: intrinsic size from width, height and viewBox, the
// user-space matrix of its content, and the mapping of points back into
// user space.
#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "document/document.h"
#include "document/element_registry.h"
#include "elements/svg_elements.h"
#include "elements/svg_guard.h"
#include "elements/svg_parse.h"
#include "markup/str_utils.h"
#include "platform/rtl/format.h"
#include "platform/rtl/numeric.h"

namespace ht {

const THtNodeClass TSVGElement::ClassType{"TSVGElement", &TElement::ClassType, CreateInstance<TSVGElement, THtNode>};

bool SVGSameValue(float a, float b) {
  return std::fabs(a - b) <= std::max(0.0001f * std::min(std::fabs(a), std::fabs(b)), 0.0001f);
}

namespace {

double roundHalfEven(double v) { return std::nearbyint(v); }

bool isSet(const TMeasure& M) { return !M.GetAuto(); }

}  // namespace

// The element made its style in the base constructor, before it was an svg
// element: it takes one of its own class.
TSVGElement::TSVGElement() { CreateStyle(); }
TSVGElement::~TSVGElement() = default;

const THtNodeClass* TSVGElement::GetElementClass(StringView Tag, THtNode* ARoot) {
  if (Tag.empty()) return nullptr;  // text directly inside svg makes no node
  if (Tag == u"a") return &TSVGAElement::ClassType;
  return TElement::GetElementClass(Tag, ARoot);
}

float TSVGElement::GetSurfaceLeft() const { return Nested ? 0 : TElement::GetSurfaceLeft(); }
float TSVGElement::GetSurfaceTop() const { return Nested ? 0 : TElement::GetSurfaceTop(); }

namespace {

// Whether E's boxes are held in a drawing's user space: its parent is an
// svg or an SVG element inside one.
bool inUserSpace(const TElement& E) {
  const TElement* p = E.Parent();
  return p && (dynamic_cast<const TSVGElement*>(p) || dynamic_cast<const TSVGBaseElement*>(p));
}

}  // namespace

bool SVGContentToPage(const TElement& E, TPointF& P) {
  if (!inUserSpace(E)) return false;
  // Drawings nest through nested svgs: walked without recursion, each
  // parent met once.
  const TElement* e = &E;
  for (;;) {
    const TSVGElement* svg = nullptr;
    for (const TElement* a = e->Parent(); a; a = a->Parent()) {
      svg = dynamic_cast<const TSVGElement*>(a);
      if (svg) break;
      // The transforms of groups are left to the readers of ancestors'
      // transforms, as for any transformed box.
      if (!dynamic_cast<const TSVGBaseElement*>(a)) return false;
    }
    if (!svg) return false;
    P = svg->UserToBox(P);
    if (!inUserSpace(*svg)) {
      P.X += svg->RealLeft();
      P.Y += svg->RealTop();
      return std::isfinite(P.X) && std::isfinite(P.Y);
    }
    e = svg;
  }
}

float TSVGElement::GetRealLeft() const {
  TPointF p{OuterRect.Left, OuterRect.Top};
  return SVGContentToPage(*this, p) ? p.X - OuterRect.Left : TElement::GetRealLeft();
}

float TSVGElement::GetRealTop() const {
  TPointF p{OuterRect.Left, OuterRect.Top};
  return SVGContentToPage(*this, p) ? p.Y - OuterRect.Top : TElement::GetRealTop();
}

void TSVGElement::PrepareDrawInfo(THtDrawInfo& DI) {
  TElement::PrepareDrawInfo(DI);
  DI.ACX = 0;
  DI.ACY = 0;
}

void TSVGElement::ParseAttribute(StringView Param, StringView Value) {
  if (Param == u"viewbox") {
    HasViewBox = true;
    std::vector<float> n = ReadSVGNumbers(Value);
    n.resize(4, 0.0f);
    for (float& v : n)
      if (!std::isfinite(v)) v = 0;
    ViewBox = TRectF{n[0], n[1], n[0] + n[2], n[1] + n[3]};
    return;
  }
  if (Param == u"preserveaspectratio") {
    const String v = String(TrimBlanks(Value));
    PreserveAspect = v == u"none" ? paNone : v.ends_with(u"slice") ? paSlice : paMeet;
    return;
  }
  static constexpr StringView declared[] = {u"display",     u"fill",           u"fill-opacity",    u"font-size",
                                            u"opacity",     u"shape-rendering", u"stroke",         u"stroke-width",
                                            u"stroke-opacity", u"stroke-linejoin", u"stroke-linecap", u"transform",
                                            u"text-anchor",    u"font-weight",     u"font-style"};
  for (StringView d : declared)
    if (Param == d) {
      AddVirtualCSS2(Param, Value);
      return;
    }
  if (Param == u"font-family") {
    if (!IsBlankString(Value)) AddVirtualCSS2(u"font-family", u"'" + String(TrimBlanks(Value)) + u"'");
    return;
  }
  if (Param == u"x" || Param == u"y") {
    AddVirtualCSS2(Param == u"x" ? u"left" : u"top", SVGLengthText(Value));
    return;
  }
  if (Param == u"offset") {
    if (auto* s = SVGStyleOf(this)) s->StopOffset.Parse(Value);
    return;
  }
  TElement::ParseAttribute(Param, Value);
}

bool TSVGElement::CalcStyle(TCSSStyleSheet* Styles) {
  const bool changed = TElement::CalcStyle(Styles);
  if (TSVGElementStyle* s = SVGStyleOf(this); s && s->Display() == dsInline) s->SetDisplay(dsInlineBlock);
  return changed;
}

bool TSVGElement::CalcChildStyles(TCSSStyleSheet* Styles) {
  return ChildrenPrepared && TElement::CalcChildStyles(Styles);
}

namespace {

// Drops the runs of everything below Root, generated content included,
// walking without recursion: moved-in content may nest deeply.
void dropRunsBelow(TElement* Root) {
  auto drop = [](THtNode* N) {
    auto* e = dynamic_cast<TElement*>(N);
    if (!e) return;
    e->LineBlocks.Truncate(0);
    // Its own flow forgets the runs of its content dropped here too: they
    // may be freed where it never hears of it.
    if (e->SelfFlow) e->SelfFlow->Reset();
    // Generated content holds a few nodes at most.
    for (TStyledHTMLNode* pe : {e->Before, e->After})
      if (pe)
        for (THtNode *p = pe, *last = pe->Last(); p; p = p == last ? nullptr : p->NextNode())
          if (auto* pel = dynamic_cast<TElement*>(p)) {
            pel->LineBlocks.Truncate(0);
            if (pel->SelfFlow) pel->SelfFlow->Reset();
          }
  };
  if (Root->GetCount() == 0) return;
  for (THtNode *n = Root->NextNode(), *last = Root->Last(); n; n = n == last ? nullptr : n->NextNode()) drop(n);
}

}  // namespace

void TSVGElement::CalcChildBoxes(TFlow* Flow) {
  if (!ChildrenPrepared) {
    // The content gets its boxes when the drawing is first painted: until
    // then none, as in a fresh parse, also for content moved in from a
    // place where it had boxes.
    dropRunsBelow(this);
    return;
  }
  for (int i = 0; i < Count(); ++i) {
    TElement* c = GetChild(i);
    if (!c || c->IsText() || !c->Style() || c->Style()->Display() == dsNone) continue;
    c->CalcBoxes(Flow);
  }
}

void TSVGElement::PrepareChildren() {
  if (ChildrenPrepared) return;
  ChildrenPrepared = true;
  if (Count() == 0 || !Document) return;
  if (Document->Styles) CalcChildStyles(Document->Styles.get());
  TFlow* flow = EnsureSelfFlow();
  CalcChildBoxes(flow);
  for (THtLineBlock* b = flow->FirstBlock; b; b = b->NextBlock())
    if (b->E && b->E->ClassRefOf() == &TSVGForeignObject::ClassType) {
      TElement& f = *b->E;
      // Boxes built at paint time get no walk before their layout: the
      // content's flows are reset here, or its blocks keep no lines.
      f.BeforeCalcLayout();
      f.CalcLayout();
      // The drawing's layout, which places its positioned children, ran
      // before they had boxes: the content is put at its x and y here, so
      // it stands there from the first paint.
      const TElementStyle* fs = ElementStyleOf(&f);
      if (!fs) continue;
      const float w = f.OuterRect.Right - f.OuterRect.Left, h = f.OuterRect.Bottom - f.OuterRect.Top;
      const float x = isSet(fs->Left()) ? FiniteOr0(fs->Left().ToPixels()) : f.OuterRect.Left;
      const float y = isSet(fs->Top()) ? FiniteOr0(fs->Top().ToPixels()) : f.OuterRect.Top;
      f.OuterRect = TRectF{x, y, x + w, y + h};
      f.CalcRects();
    }
}

bool TSVGElement::GetIntrinsicSize(float& W, float& H, bool& KeepAspect) {
  KeepAspect = true;
  if (Parent()) Nested = dynamic_cast<TSVGBaseElement*>(Parent()) || dynamic_cast<TSVGElement*>(Parent());
  TSVGElementStyle* s = SVGStyleOf(this);
  if (!s) return false;
  const TMeasure width = s->Width(), height = s->Height();
  const bool wSet = isSet(width), hSet = isSet(height);
  if (HasViewBox) {
    const double vbw = double(ViewBox.Right) - ViewBox.Left, vbh = double(ViewBox.Bottom) - ViewBox.Top;
    VXRatio = vbw > 0 ? width.ToPixels() / vbw : 1;
    VYRatio = vbh > 0 ? height.ToPixels() / vbh : 1;
    if (!wSet && hSet) {
      VXRatio = VYRatio;
      W = float(std::trunc(vbw * VXRatio));
      H = float(height.ToIntPixels());
    } else if (!hSet && wSet) {
      VYRatio = VXRatio;
      H = float(std::trunc(vbh * VYRatio));
      W = float(width.ToIntPixels());
    } else if (!wSet && !hSet) {
      const TDisplayStyle d = s->Display();
      if (d == dsInline || d == dsInlineBlock) {
        const float cw = Container && Container != this ? Container->InnerWidth : 0.0f;
        W = float(roundHalfEven(double(cw) - OuterDeltaX() - InnerDeltaX()));
        if (vbw != 0) {
          H = float(roundHalfEven(double(W) * vbh / vbw));
          VXRatio = VYRatio = double(W) / vbw;
        } else {
          H = 0;
        }
      } else {
        W = float(std::trunc(vbw));
        H = float(std::trunc(vbh));
        VXRatio = VYRatio = 1;
      }
    } else {
      W = float(width.ToIntPixels());
      H = float(height.ToIntPixels());
    }
    if (PreserveAspect == paMeet) VXRatio = VYRatio = std::min(VXRatio, VYRatio);
    else if (PreserveAspect == paSlice) VXRatio = VYRatio = std::max(VXRatio, VYRatio);
  } else {
    VXRatio = VYRatio = s->Zoom;
    W = wSet ? float(width.ToIntPixels()) : 300.0f;
    H = hSet ? float(height.ToIntPixels()) : 150.0f;
  }
  if (!std::isfinite(VXRatio)) VXRatio = 1;
  if (!std::isfinite(VYRatio)) VYRatio = 1;
  if (!std::isfinite(W) || W < 0) W = 0;
  if (!std::isfinite(H) || H < 0) H = 0;
  if (SelfFlow) {
    SelfFlow->MinWidth = std::min(SelfFlow->MinWidth, W);
    SelfFlow->MaxContentWidth = std::min(SelfFlow->MaxContentWidth, W);
  }
  return true;
}

bool TSVGElement::CalcLayout() {
  // A box keeping its last layout takes that layout's outer box back; any
  // other keeps the one box building gave it, which a kept box's build
  // worked out again from widths its content no longer has.
  const bool kept = KeepsLayout();
  const TRectF outer = OuterRect;
  const bool result = TElement::CalcLayout();
  if (!kept) OuterRect = outer;
  CalcRects();
  if (SelfFlow) {
    SelfFlow->ContentRect = TRectF{0, 0, CalcWidth(), CalcHeight()};
    for (THtLineBlock* b = SelfFlow->FirstBlock; b; b = b->NextBlock())
      if (b->E && std::string_view(b->E->ClassRefOf()->ClassName()) == "TSVGForeignObject") b->E->CalcLayout();
  }
  // What a later pass keeping the box takes back is that outer box, not
  // the one the base layout worked out before it was put back.
  if (LayoutMemoRead().Valid) {
    TLayoutMemo& m = LayoutMemo();
    m.Width = CalcWidth();
    m.Height = CalcHeight();
    m.InnerWidth = InnerWidth;
    m.InnerHeight = InnerHeight;
    if (SelfFlow) m.FlowRect = SelfFlow->ContentRect;
  }
  return result;
}

void TSVGElement::ViewOffsets(float& OffX, float& OffY) const {
  OffX = OffY = 0;
  if (!HasViewBox) return;
  const double vbw = double(ViewBox.Right) - ViewBox.Left, vbh = double(ViewBox.Bottom) - ViewBox.Top;
  if (InnerWidth > vbw * VXRatio) OffX = float((InnerWidth - vbw * VXRatio) / 2);
  if (InnerHeight > vbh * VYRatio) OffY = float((InnerHeight - vbh * VYRatio) / 2);
}

TPointF TSVGElement::UserToBox(TPointF P) const {
  float offX = 0, offY = 0;
  ViewOffsets(offX, offY);
  const TPointF q = UserMatrix().TransformPoint(P);
  const TRectF inner = InnerRect();
  return TPointF{q.X + inner.Left + offX, q.Y + inner.Top + offY};
}

THtMatrixData TSVGElement::UserMatrix() const {
  THtMatrixData m;
  if (HasViewBox) m.Translate(-ViewBox.Left, -ViewBox.Top);
  if (VXRatio != 1 || VYRatio != 1) m.Scale(float(VXRatio), float(VYRatio));
  return m;
}

void TSVGElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  TSVGElementStyle* s = SVGStyleOf(this);
  if (!s || DI.ZIndex != s->ZIndex) return;
  THtDrawInfo di = DI;
  PrepareDrawInfo(di);
  if (Parent()) Nested = dynamic_cast<TSVGBaseElement*>(Parent()) || dynamic_cast<TSVGElement*>(Parent());
  if (!(Document && Document->Paged) && !Nested && !IsVisibleInView(di.CX, di.CY)) return;
  PrepareChildren();
  MJoint.reset();
  TElement::Draw(Flow, DI);
}

void TSVGElement::DrawInnerElements(TFlow*, const THtDrawInfo& DI) {
  const TSVGUseScope uses;  // one budget of use instances for the whole drawing
  THtCanvas* G = Document ? Document->Surface.get() : nullptr;
  TSVGElementStyle* s = SVGStyleOf(this);
  if (!G || !s) return;
  if (Nested) {
    const TMeasure left = s->Left(), top = s->Top();
    const float w = OuterRect.Right - OuterRect.Left, h = OuterRect.Bottom - OuterRect.Top;
    if (isSet(left)) {
      OuterRect.Left = left.ToPixels();
      OuterRect.Right = OuterRect.Left + w;
    }
    if (isSet(top)) {
      OuterRect.Top = top.ToPixels();
      OuterRect.Bottom = OuterRect.Top + h;
    }
    CalcRects();
  }
  // A viewBox shown at no width or height shows nothing; its matrix would
  // scale by 0, which no back end can invert (printing paints it even so).
  if (VXRatio == 0 || VYRatio == 0) return;
  float offX = 0, offY = 0;
  ViewOffsets(offX, offY);
  THtMatrixData m = UserMatrix();
  const TRectF inner = InnerRect();
  m.Translate(DI.CX + inner.Left + offX, DI.CY + inner.Top + offY);
  const int depth = G->StateDepth();
  struct TRestore {
    THtCanvas* G;
    int Depth;
    ~TRestore() {
      while (G->StateDepth() > Depth) G->RestoreState();
    }
  } restore{G, depth};
  // Nothing of the drawing shows outside the content box (a sliced viewBox
  // reaches beyond it).
  G->SaveState();
  G->IntersectClip(TRectF{DI.CX + inner.Left, DI.CY + inner.Top, DI.CX + inner.Right, DI.CY + inner.Bottom});
  if (m.Flags != mfIdentity) {
    G->SaveState();
    G->MatrixTransform(m, true);
    if (!MJoint) InitJointMatrix();
    MJoint->MultiplyData(m);
  }
  if (Count() == 0) return;
  THtDrawInfo child;
  child.ZIndex = 0;
  TFlow* flow = EnsureSelfFlow();
  for (int i = 0; i < Count(); ++i) {
    TElement* c = GetChild(i);
    if (!c || c->IsText() || !c->Style() || c->Style()->Display() == dsNone) continue;
    DrawSVGChild(*c, flow, child);
  }
}

void TSVGElement::LocalToDocument(float& X, float& Y) {
  TElement::LocalToDocument(X, Y);
  X = Y = 0;
}

void TSVGElement::UntransformPoint(TPointF& P) {
  if (!InverseMatrix) InverseMatrix = std::make_unique<THtCustomMatrix>();
  InverseMatrix->Reset();
  const TRectF inner = InnerRect();
  // The point comes in the space the box was drawn in: the page's, or the
  // user space of the drawing around a nested svg.
  P.X -= SurfaceLeft() + inner.Left;
  P.Y -= SurfaceTop() + inner.Top;
  if (HasViewBox) {
    float offX = 0, offY = 0;
    ViewOffsets(offX, offY);
    P.X -= offX;
    P.Y -= offY;
  }
  if (!(VXRatio == 1 && VYRatio == 1) && VXRatio != 0 && VYRatio != 0) {
    InverseMatrix->Scale(float(1 / VXRatio), float(1 / VYRatio));
    P = InverseMatrix->TransformPoint(P);
  }
  if (HasViewBox) {
    P.X += ViewBox.Left;
    P.Y += ViewBox.Top;
  }
}

bool TSVGElement::InternalHitTest(float X, float Y, float Left, float Top, bool, bool Outside) {
  if (Outside) return false;
  TRectF r = OuterRect;
  r = TRectF{r.Left + Left, r.Top + Top, r.Right + Left, r.Bottom + Top};
  if (Document && Document->Surface) r = Document->Surface->CurrentMatrix()->TransformRect(r);
  return !(X < r.Left || Y < r.Top || X > r.Right || Y > r.Bottom);
}

bool TSVGElement::IsVisibleInView(float X, float Y) const {
  THtCanvas* G = Document ? Document->Surface.get() : nullptr;
  if (!G) return true;
  const TRectF r = OuterRect;
  return G->DocumentRectInView(TRectF{r.Left + X, r.Top + Y, r.Right + X, r.Bottom + Y});
}

void TSVGElement::ApplyUserSize() {
  const int w = GetUserWidth(), h = GetUserHeight();
  if (w > 0) SetAttribute(u"width", Format(u"%d", w));
  if (h > 0) SetAttribute(u"height", Format(u"%d", h));
  TElement::ApplyUserSize();
}

void TSVGElement::GetStats(TSVGStats& Stats) {
  Stats = TSVGStats();
  for (int i = 0; i < Count(); ++i)
    if (auto* c = dynamic_cast<TSVGBaseElement*>(GetChild(i))) c->GetStats(Stats);
}

// --- Start-up -----------------------------------------------------------------------------

void HtSVGInitialize() {
  RegisterSVGProperties();
  static const std::pair<const char16_t*, const THtNodeClass*> tags[] = {
      {u"svg", &TSVGElement::ClassType},
      {u"g", &TSVGGElement::ClassType},
      {u"rect", &TSVGRectElement::ClassType},
      {u"line", &TSVGLineElement::ClassType},
      {u"path", &TSVGPathElement::ClassType},
      {u"polygon", &TSVGPolyLineElement::ClassType},
      {u"polyline", &TSVGPolyLineElement::ClassType},
      {u"ellipse", &TSVGEllipseElement::ClassType},
      {u"circle", &TSVGCircleElement::ClassType},
      {u"text", &TSVGTextElement::ClassType},
      {u"tspan", &TSVGTextElement::ClassType},
      {u"image", &TSVGImageElement::ClassType},
      {u"radialelement", &TSVGBaseElement::ClassType},
      {u"stop", &TSVGBaseElement::ClassType},
      {u"use", &TSVGUseElement::ClassType},
      {u"foreignobject", &TSVGForeignObject::ClassType},
      {u"radialgradient", &TSVGDefsElement::ClassType},
      {u"lineargradient", &TSVGDefsElement::ClassType},
      {u"defs", &TSVGDefsElement::ClassType},
      {u"clippath", &TSVGClipPathElement::ClassType},
      {u"symbol", &TSVGBaseElement::ClassType},
  };
  for (const auto& [tag, cls] : tags) RegisterElementClass(tag, cls);
}

void HtSVGFinalize() {}

}  // namespace ht
