// SVG text, image, use and foreignObject.
#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "canvas/image.h"
#include "document/document.h"
#include "elements/svg_elements.h"
#include "elements/svg_guard.h"
#include "elements/svg_parse.h"
#include "elements/svg_support.h"
#include "markup/str_utils.h"
#include "markup/url_utils.h"
#include "platform/rtl/numeric.h"

namespace ht {

// Lays out, paints and hit-tests the parts of an SVG drawing that hold text, pictures, references
// and embedded page content. Text is placed in two stages: CalcBoxes gathers the runs into the
// flow of the `text` element and moves them to their final coordinates, and Draw later paints from
// those blocks. Images pick up their picture during layout or, with lazy loading, on the first
// draw in view. A use element looks up its target by id and lends it its position and colours for
// one draw. Foreign objects are ordinary page elements, forced to absolute position and tied to
// the drawing that contains them.
const THtNodeClass TSVGText::ClassType{"TSVGText", &TTextElement::ClassType, CreateInstance<TSVGText, THtNode>};
const THtNodeClass TSVGTextElement::ClassType{"TSVGTextElement", &TSVGBaseElement::ClassType,
                                              CreateInstance<TSVGTextElement, THtNode>};
const THtNodeClass TSVGImageElement::ClassType{"TSVGImageElement", &TSVGBaseElement::ClassType,
                                               CreateInstance<TSVGImageElement, THtNode>};
const THtNodeClass TSVGUseElement::ClassType{"TSVGUseElement", &TSVGBaseElement::ClassType,
                                             CreateInstance<TSVGUseElement, THtNode>};
const THtNodeClass TSVGForeignObject::ClassType{"TSVGForeignObject", &TElement::ClassType,
                                                CreateInstance<TSVGForeignObject, THtNode>};

namespace {

// Auto is the unset state, so a length of 0 still counts as set.
bool isSet(const TMeasure& M) { return !M.GetAuto(); }

// Left and top edges are inside, right and bottom are outside, so a rectangle of zero width or
// height contains no point.
bool containsF(const TRectF& R, float X, float Y) { return X >= R.Left && Y >= R.Top && X < R.Right && Y < R.Bottom; }

// What defs hold gets no boxes from the drawing's layout, yet shapes take
// their radii and text its runs when boxes are built: a use target kept
// there builds them when it is used.
void prepareUseTarget(TSVGBaseElement& Target) {
  // The walk ends at the nearest enclosing drawing, so a defs outside a nested drawing does not
  // count.
  for (TElement* p = Target.Parent(); p && !dynamic_cast<TSVGElement*>(p); p = p->Parent())
    if (dynamic_cast<TSVGDefsElement*>(p)) {
      // With no flow, a `text` target still lays itself out in its own flow and its block is not
      // added to an outer one.
      Target.CalcBoxes(nullptr);
      return;
    }
}

}  // namespace

// --- Text ----------------------------------------------------------------------------------

void TSVGText::SplitIntoRuns() {
  // The whole text is a single run and is not split at spaces. Start counts from 1: "abc" gives
  // Start 1 and Count 3, and empty text leaves no runs.
  Runs.Reset(DisplayText.empty() ? 0 : 1);
  if (DisplayText.empty()) return;
  Runs[0].Start = 1;
  Runs[0].Count = int(DisplayText.size());
}

// An empty tag stands for a piece of character data, which becomes a TSVGText child.
const THtNodeClass* TSVGTextElement::GetElementClass(StringView Tag, THtNode* ARoot) {
  if (Tag.empty()) return &TSVGText::ClassType;
  return TSVGBaseElement::GetElementClass(Tag, ARoot);
}

// Without clearing LaidOut, CalcBoxes would return early and the new text would get no boxes.
void TSVGTextElement::SetInnerText(StringView Value) {
  TSVGBaseElement::SetInnerText(Value);
  LaidOut = false;
}

void TSVGTextElement::ParseAttribute(StringView Param, StringView Value) {
  TSVGBaseElement::ParseAttribute(Param, Value);
  if (Param == u"xml:space" && Value == u"preserve") {
    AddVirtualCSS2(u"white-space", u"nowrap");
  } else if (Param == u"dx" && String(Value).find(u' ') != String::npos) {
    // A dx containing a space is read as a list, so "1 2 3" fills DXList with three offsets that
    // Draw hands to DrawStringEx. Values that are not finite become 0 so they cannot spoil the
    // positions.
    const std::vector<float> n = ReadSVGNumbers(Value);
    DXList.assign(n.begin(), n.end());
    for (float& v : DXList) v = FiniteOr0(v);
  }
}

// The `text` element opens its own flow, and nested elements add their runs to the flow passed
// down to them. Only the `text` level then breaks lines and positions the runs, because anchoring
// needs the width of the whole content. The work is done once, until LaidOut is cleared; the early
// returns leave LaidOut as it was, so a later call can try again.
void TSVGTextElement::CalcBoxes(TFlow* Flow) {
  TSVGElementStyle* s = SVGStyle();
  if (!s || Count() == 0 || LaidOut) return;
  TSVGDepthGuard guard;
  if (!guard.Ok()) return;
  const bool isText = SameTextAscii(Tag(), u"text");
  TFlow* flow = Flow;
  if (isText) {
    // The reset drops blocks from an earlier layout, which would otherwise be joined by a second
    // set.
    flow = EnsureSelfFlow();
    flow->Reset();
  }
  if (!flow) return;
  for (int i = 0; i < Count(); ++i) {
    TElement* c = GetChild(i);
    if (!c) continue;
    // Text measures its run with its font, which it takes here.
    if (auto* t = dynamic_cast<TSVGText*>(c)) t->ApplyFont(1.0f, false);
    c->CalcBoxes(flow);
  }
  if (isText) {
    flow->UpdateMinMax();
    const float w = FiniteOr0(flow->MaxContentWidth);
    // The anchor moves the text by its unpadded width: with w = 80, end gives -80, middle gives
    // -40 and start gives 0.
    const float shift = s->TextAnchor == taEnd ? -w : s->TextAnchor == taMiddle ? -w / 2 : 0.0f;
    InnerWidth = w + 1;
    // The y position enters here through StartY, which is why the loop below adds x to Left but
    // adds no y to Top.
    flow->StartY = s->Y.ToIntPixels();
    flow->FirstNonPrintedBlock = flow->FirstBlock;
    flow->CalcLines();
    // SVG y names the baseline, while a block is placed by its top. Taking off the first line's
    // ascent converts one to the other: y = 50 with ascent 12 puts the top at 38. With no lines
    // there is nothing to take off.
    const float ascent = flow->LineCount() > 0 ? flow->GetLine(0)->Ascent : 0.0f;
    // The rectangle starts inside out so the first run sets all four edges. If no run contributes,
    // Left stays greater than Right and the box collapses to the point x, y after the loop.
    OuterRect = TRectF{2147483648.0f, 2147483648.0f, -2147483648.0f, -2147483648.0f};
    const float x = FiniteOr0(s->X.ToPixels()), y = FiniteOr0(s->Y.ToPixels());
    const float dx = FiniteOr0(s->DX.ToPixels()), dy = FiniteOr0(s->DY.ToPixels());
    float sx = 0, sy = 0;
    const TElement* last = nullptr;
    for (THtLineBlock* r = flow->FirstBlock; r; r = r->NextBlock()) {
      if (!r->E) continue;
      const TElement* p = r->E->Parent();
      // A nested parent's offsets are applied once, at its first run. After that sx and sy carry
      // over to the following runs, so later text continues from the moved position.
      if (p && p != this && p != last) {
        if (const TSVGElementStyle* ps = SVGStyleOf(p)) {
          // An absolute x cancels the place the flow gave the run. With x = 10, a nested x of 100
          // and Left = 30, sx is 60 and the run lands at 30 + 10 + 60 = 100; a following run at
          // Left = 50 lands at 120.
          if (isSet(ps->X)) sx = FiniteOr0(ps->X.ToPixels()) - r->Left - x;
          if (isSet(ps->Y)) sy = FiniteOr0(ps->Y.ToPixels()) - y;
          if (isSet(ps->DX)) sx += FiniteOr0(ps->DX.ToPixels());
          if (isSet(ps->DY)) sy += FiniteOr0(ps->DY.ToPixels());
        }
        last = p;
      }
      r->Left = r->Left + x + shift + sx + dx;
      r->Top = r->Top - ascent + sy + dy;
      if (const auto* t = dynamic_cast<const TSVGText*>(r->E); t && t->Font) {
        // The run came from the line machinery holding the leading of the
        // line-height the text inherits from the page; SVG text has no
        // line boxes, so its run is the glyphs' box, its baseline kept.
        const float lead = std::max(0.0f, r->Ascent - t->Font->Ascent);
        r->Top += lead;
        r->Ascent -= lead;
        r->LogicalHeight = t->Font->Ascent + t->Font->Descent;
      } else if (r->LogicalWidth == 0 && r->LogicalHeight == 0) {
        continue;  // a tspan's marker at the line's top covers nothing
      }
      OuterRect.Left = std::min(OuterRect.Left, r->Left);
      OuterRect.Top = std::min(OuterRect.Top, r->Top);
      OuterRect.Right = std::max(OuterRect.Right, r->Left + r->LogicalWidth);
      OuterRect.Bottom = std::max(OuterRect.Bottom, r->Top + r->LogicalHeight);
    }
    if (OuterRect.Left > OuterRect.Right) OuterRect = TRectF{x, y, x, y};
  }
  // The element keeps one block for itself and reuses it on a new layout. It is marked out of flow
  // because the glyph positions come from the runs' own blocks.
  THtLineBlock* b = LineBlocks.Count() > 0 ? LineBlocks.Get(0) : LineBlocks.CreateBlock(this);
  b->E = this;
  b->Flags.Exclude(trfProcessed);
  b->Flags.Include(trfOutofFlow);
  if (Flow) Flow->AddBlock(b);
  LaidOut = true;
}

void TSVGTextElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  TSVGElementStyle* s = SVGStyle();
  THtCanvas* G = SVGSurfaceOf(this);
  if (!s || !G || s->Display() == dsNone) return;
  TSVGDepthGuard guard;
  if (!guard.Ok()) return;
  // The drawn flags are set before the visibility test, so hidden text is marked as drawn too.
  IncludeFlag(efDrawn);
  IncludeFlag(efCompletelyDrawn);
  if (s->Visibility != cvVisible) return;
  const TElementStyle* ps = Parent() ? ElementStyleOf(Parent()) : nullptr;
  // Opacity multiplies down the tree: 0.5 inside a parent at 0.5 gives 0.25. Nested elements read
  // this value from their parent's style, so it must be set before the children are drawn.
  s->CalculatedOpacity = s->Opacity() * (ps ? ps->CalculatedOpacity : 1.0f);
  const float inherited = ps ? ps->CalculatedOpacity : 1.0f;
  TSVGStateRestore restore(G);
  if (s->HasTransform()) ApplyTransform(DI.CX, DI.CY);
  const bool isText = SameTextAscii(Tag(), u"text");
  // CalcBoxes works out OuterRect at the `text` level, so the view test is limited to that level.
  if (isText && !G->DocumentRectInView(OuterRect)) return;
  THtBrush* brush = nullptr;
  auto* parent = dynamic_cast<TSVGBaseElement*>(Parent());
  if (s->IsSet(cspFill) || !parent || isText) {
    brush = GetFillBrush(inherited, OuterRect);
  } else {
    // A nested element without its own fill uses its parent's brush over the parent's box, so a
    // fill that is not solid runs on across both. The opacity passed is the grandparent's,
    // matching how the parent asks for its own brush.
    const TElementStyle* pps = parent->Parent() ? ElementStyleOf(parent->Parent()) : nullptr;
    brush = parent->GetFillBrush(pps ? pps->CalculatedOpacity : 1.0f, parent->OuterRect);
  }
  // The shared brush is reused by the next solid colour: keep its colour.
  const uint32_t brushColor = brush ? brush->Color() : 0;
  THtPen* pen = GetStrokePen(inherited);
  if (!brush && !pen) return;
  const float fillOpacity = s->FillOpacity();
  for (int i = 0; i < Count(); ++i) {
    TElement* c = GetChild(i);
    if (!c) continue;
    if (auto* t = dynamic_cast<TSVGText*>(c)) {
      t->ApplyFont(s->CalculatedOpacity * fillOpacity, true);
      const uint32_t color = IsSVGPaint(s->Fill) ? s->Fill : s->TextColor();
      t->TextStyle.Color = color;
      t->TextStyle.DecorationColor = color;
      t->TextStyle.Opacity = fillOpacity;
      // A child without a block or font has not been laid out and has no place to be drawn.
      if (t->LineBlocks.Count() == 0 || !t->Font) continue;
      const THtLineBlock* b = t->LineBlocks.Get(0);
      // The right edge reaches at least to the end of the run and further when the element's box
      // does.
      const TRectF r{b->Left, b->Top, std::max(OuterRect.Right, b->Left + b->LogicalWidth), b->Top + b->LogicalHeight};
      // Nested elements drawn earlier in this loop may have recoloured the brush, so the colour is
      // put back before each run.
      if (brush && brush->Kind == hbSolid) brush->SetColor(brushColor);
      const String& text = t->DisplayText.empty() ? t->Content() : t->DisplayText;
      G->DrawStringEx(text, r, t->Font, t->TextStyle, DXList, brush, pen, 1, int(text.size()));
    } else if (!c->IsText()) {
      c->Draw(Flow, DI);
    }
  }
}

bool TSVGTextElement::InternalHitTest(float X, float Y, float, float, bool, bool) {
  // Blocks hold positions from before the transform, so the point is taken back through it before
  // comparing.
  const TPointF p = UntransformedPoint(X, Y);
  if (containsF(OuterRect, std::nearbyint(p.X), std::nearbyint(p.Y))) return true;
  for (int i = 0; i < Count(); ++i) {
    TElement* c = GetChild(i);
    if (!c) continue;
    if (c->IsText()) {
      for (int k = 0; k < c->LineBlocks.Count(); ++k) {
        const THtLineBlock* b = c->LineBlocks.Get(k);
        if (containsF(TRectF{b->Left, b->Top, b->Left + b->LogicalWidth, b->Top + b->LogicalHeight}, p.X, p.Y))
          return true;
      }
    } else if (auto* e = dynamic_cast<TSVGBaseElement*>(c); e && e->HitTest(X, Y, false, false)) {
      return true;
    }
  }
  return false;
}

void TSVGTextElement::GetStats(TSVGStats& Stats) {
  TSVGBaseElement::GetStats(Stats);
  ++Stats.Texts;
}

// --- Image ----------------------------------------------------------------------------------

void TSVGImageElement::ParseAttribute(StringView Param, StringView Value) {
  const String old = Url;
  if (Param == u"src") Url = String(Value);
  else if (Param == u"xlink:href" || Param == u"href")
    Url = Value.starts_with(u"data:") ? String(Value) : URLDecode(Value);
  if (Url != old && HI) {
    // Letting go of the old picture makes the next layout or draw load the new address.
    HI = nullptr;
    if (Document) Document->NeedRecalc = true;
  }
  TSVGBaseElement::ParseAttribute(Param, Value);
}

void TSVGImageElement::LoadImage() {
  if (Url.empty() || !Document) return;
  const THtCanvasClass* cls = Document->CanvasClass;
  const bool byRef = cls && cls->GetFlags().Contains(hcfSupportsImageRef);
  HI = Document->GetImage(Url, this, byRef);
  // A failed lookup clears the address, so later layouts and draws return early instead of asking
  // again. Setting a different href starts a new attempt.
  if (!HI) Url.clear();
}

void TSVGImageElement::CalcContentSize() {
  const TSVGElementStyle* s = SVGStyle();
  if (!s) return;
  // Requiring a positive width and height also protects the divisions below.
  const bool loaded = HI && !HI->InLoader() && HI->IsLoaded() && HI->Width > 0 && HI->Height > 0;
  if (loaded) {
    ContentWidth = std::nearbyint(float(HI->Width) * s->Zoom);
    ContentHeight = std::nearbyint(float(HI->Height) * s->Zoom);
  }
  const TMeasure w = s->Width(), h = s->Height();
  if (isSet(w)) {
    // One given side scales the other by the picture's proportions: a 200 by 100 picture with
    // width 50 gets height 25. With both sides given the proportions are ignored, and with neither
    // the zoomed natural size stands.
    ContentWidth = FiniteOr0(w.ToPixels());
    if (!isSet(h) && loaded) ContentHeight = ContentWidth * float(HI->Height) / float(HI->Width);
  }
  if (isSet(h)) {
    ContentHeight = FiniteOr0(h.ToPixels());
    if (!isSet(w) && loaded) ContentWidth = ContentHeight * float(HI->Width) / float(HI->Height);
  }
}

void TSVGImageElement::CalcBoxes(TFlow* Flow) {
  const TSVGElementStyle* s = SVGStyle();
  if (!s || s->Display() == dsNone) return;
  TSVGBaseElement::CalcBoxes(Flow);
  // Eager loading happens here; with lazy loading the request waits for DrawImage. Elements with
  // display none have already returned and request nothing.
  if (!HI && Document && !Document->LazyImageLoading) LoadImage();
}

void TSVGImageElement::DrawInnerElements(TFlow*, const THtDrawInfo&) {
  const TSVGElementStyle* s = SVGStyle();
  if (!s) return;
  CalcContentSize();
  const float x = FiniteOr0(s->X.ToPixels()), y = FiniteOr0(s->Y.ToPixels());
  OuterRect = TRectF{x, y, x + ContentWidth, y + ContentHeight};
  DrawImage(InnerRect());
}

void TSVGImageElement::DrawImage(const TRectF& R) {
  THtCanvas* G = SVGSurfaceOf(this);
  const TSVGElementStyle* s = SVGStyle();
  if (!G || !s) return;
  CalcContentSize();
  // The view test precedes the lazy load, so pictures outside the view are not requested. Only the
  // left and top of R are used; the size comes from CalcContentSize.
  if (!G->DocumentRectInView(TRectF{R.Left, R.Top, R.Left + ContentWidth, R.Top + ContentHeight})) return;
  if (Document && Document->LazyImageLoading && !HI) {
    LoadImage();
    // A picture that has just arrived may supply the missing sides, so the size is worked out
    // again.
    CalcContentSize();
  }
  if (!HI || HI->InLoader()) return;
  // A canvas that supports image references can be given a picture that is not loaded yet; others
  // must wait for it.
  if (!HI->IsLoaded() && !G->GetFlags().Contains(hcfSupportsImageRef)) return;
  G->DrawImage(HI, TRectF{R.Left, R.Top, R.Left + ContentWidth, R.Top + ContentHeight}, s->CalculatedOpacity);
}

void TSVGImageElement::ClearJointMatrix() {
  TSVGBaseElement::ClearJointMatrix();
  // The picture goes along with the matrix, and the next layout or draw asks the document for it
  // again.
  HI = nullptr;
}

bool TSVGImageElement::InternalHitTest(float X, float Y, float, float, bool, bool Outside) {
  const TSVGElementStyle* s = SVGStyle();
  if (!s) return false;
  const float x = FiniteOr0(s->X.ToPixels()), y = FiniteOr0(s->Y.ToPixels());
  // The box is rebuilt from the current x and y, so testing does not depend on an earlier draw
  // having set it. Unlike containsF, the comparison below includes the right and bottom edges.
  OuterRect = TRectF{x, y, x + ContentWidth, y + ContentHeight};
  if (Outside || s->Display() == dsNone) return false;
  const TPointF p = UntransformedPoint(X, Y);
  return p.X >= OuterRect.Left && p.Y >= OuterRect.Top && p.X <= OuterRect.Right && p.Y <= OuterRect.Bottom;
}

// --- Use ----------------------------------------------------------------------------------

void TSVGUseElement::ForgetFoundElements() {
  TSVGBaseElement::ForgetFoundElements();
  Referenced = nullptr;
  FFoundAt = 0;
}

// A found target is kept until the tree's edit count changes, which guards against holding an
// element that an edit removed. A failed search leaves Referenced null and is repeated on the next
// call.
void TSVGUseElement::ResolveReference() {
  const uint64_t edits = TreeEditsOf(*this);
  if (Referenced && FFoundAt == edits) return;
  Referenced = nullptr;
  FFoundAt = edits;
  if (!Attributes()) return;
  const THtAttributes* a = Attributes();
  String id;
  bool found = false;
  for (int i = 0; i < a->Count; ++i)
    if (a->GetName(i).ends_with(u":href") || a->GetName(i) == u"href") {
      id = a->GetValue(i);
      found = true;
      break;
    }
  TSVGElement* root = SVGRoot();
  // The id needs a leading character and at least one more: "#star" searches for "star", while "#"
  // alone finds nothing.
  if (!found || id.size() < 2 || !root) return;
  auto* target = dynamic_cast<TSVGBaseElement*>(root->FindNodebyAttr(u"", u"id", StringView(id).substr(1)));
  if (!target) return;
  for (TElement* p = this; p; p = p->Parent())
    if (p == target) return;  // an ancestor: drawing it would draw this use again
  Referenced = target;
}

void TSVGUseElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) {
  ResolveReference();
  THtCanvas* G = SVGSurfaceOf(this);
  auto* target = dynamic_cast<TSVGBaseElement*>(Referenced);
  TSVGElementStyle* s = SVGStyle();
  // FDrawing stops a use that is reached again through its own target, a loop the ancestor check
  // in ResolveReference does not catch.
  if (!target || !G || !s || FDrawing) return;
  const TSVGUseScope scope;
  if (!TSVGUseScope::Take()) return;
  FDrawing = true;
  TSVGStateRestore restore(G);
  TSVGElementStyle* ts = target->SVGStyle();
  // The use element's colours apply to this draw only.
  const uint32_t oldFill = ts ? ts->Fill : 0, oldStroke = ts ? ts->Stroke : 0;
  const String oldUrl = ts ? ts->FillUrl : String();
  struct TEnd {
    TSVGUseElement* Use;
    TSVGElementStyle* TS;
    uint32_t Fill, Stroke;
    String Url;
    // The destructor puts the target's own colours back and clears FDrawing however the draw ends.
    // Otherwise the target would keep this use's colours wherever else it is drawn.
    ~TEnd() {
      Use->FDrawing = false;
      if (TS) {
        TS->Fill = Fill;
        TS->Stroke = Stroke;
        TS->FillUrl = Url;
      }
    }
  } end{this, ts, oldFill, oldStroke, oldUrl};
  if (isSet(s->X) || isSet(s->Y)) {
    const float x = FiniteOr0(s->X.ToPixels()), y = FiniteOr0(s->Y.ToPixels());
    G->SaveState();
    G->TranslateTransform(x, y);
    if (!MJoint) InitJointMatrix();
    // The joint matrix takes the same shift as the canvas, keeping the two in step.
    MJoint->Translate(x, y);
  }
  if (ts) {
    // Only colours set on the use element replace the target's; otherwise the target keeps its
    // own.
    if (s->IsSet(cspFill)) {
      ts->Fill = s->Fill;
      ts->FillUrl = s->FillUrl;
    }
    if (s->IsSet(cspStroke)) ts->Stroke = s->Stroke;
  }
  // Boxes must exist before Draw, which skips text runs that have none.
  prepareUseTarget(*target);
  target->Draw(Flow, DI);
}

void TSVGUseElement::AddToPath(THtPath* Path) {
  ResolveReference();
  auto* target = dynamic_cast<TSVGBaseElement*>(Referenced);
  if (!target || FDrawing) return;
  const TSVGUseScope scope;
  if (!TSVGUseScope::Take()) return;
  // The flag keeps a cycle of use elements from recursing while the path is gathered.
  FDrawing = true;
  target->AddToPath(Path);
  FDrawing = false;
}

bool TSVGUseElement::InternalHitTest(float X, float Y, float, float, bool, bool Outside) {
  ResolveReference();
  auto* target = dynamic_cast<TSVGBaseElement*>(Referenced);
  TSVGElementStyle* s = SVGStyle();
  if (Outside || !target || !s || FDrawing) return false;
  const TSVGUseScope scope;
  if (!TSVGUseScope::Take()) return false;
  FDrawing = true;
  const float x = FiniteOr0(s->X.ToPixels()), y = FiniteOr0(s->Y.ToPixels());
  // The point moves back instead of the target moving forward: with x = 20, a test at 25 asks the
  // target about 5.
  const TPointF p{X - x, Y - y};
  // A hit test can come before the first draw, so the target's boxes are prepared here as well.
  prepareUseTarget(*target);
  const bool hit = target->HitTest(p.X, p.Y, false, false);
  FDrawing = false;
  return hit;
}

// --- foreignObject -----------------------------------------------------------------------------

void TSVGForeignObject::FindContainer() {
  // The enclosing drawing is preferred as container, and DrawSVGChild relies on this to find the
  // flow to draw with.
  if (!TakeDrawingContainer(*this)) TElement::FindContainer();
}

void TSVGForeignObject::ParseAttribute(StringView Param, StringView Value) {
  TElement::ParseAttribute(Param, Value);
  static constexpr StringView declared[] = {u"display", u"font-size", u"opacity", u"text-anchor"};
  if (AddSVGPresentationCSS(*this, declared, Param, Value)) return;
  if (Param == u"x") {
    // The x and y attributes become left and top, which take effect because CalcStyle makes the
    // element absolutely positioned.
    AddVirtualCSS2(u"left", SVGLengthText(Value));
  } else if (Param == u"y") {
    AddVirtualCSS2(u"top", SVGLengthText(Value));
  }
}

void TSVGForeignObject::GetTransformOrigin(float& OX, float& OY, float, float, const TTransform& T) const {
  SVGTransformOrigin(OuterRect, T, OX, OY);
}

float TSVGForeignObject::GetRealLeft() const {
  TPointF p{OuterRect.Left, OuterRect.Top};
  // The result is the distance between the page position and the drawing position, not the page
  // position itself: a left of 10 that maps to 110 returns 100. If the point cannot be mapped, the
  // ordinary element rule applies.
  return SVGContentToPage(*this, p) ? p.X - OuterRect.Left : TElement::GetRealLeft();
}

float TSVGForeignObject::GetRealTop() const {
  TPointF p{OuterRect.Left, OuterRect.Top};
  return SVGContentToPage(*this, p) ? p.Y - OuterRect.Top : TElement::GetRealTop();
}

void TSVGForeignObject::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  // Working on a copy clears the offsets for the content alone and leaves the caller's draw info
  // unchanged.
  THtDrawInfo di = DI;
  di.CX = 0;
  di.CY = 0;
  TElement::DrawInnerElements(Flow, di);
}

void DrawSVGChild(TElement& C, TFlow* Flow, const THtDrawInfo& DI) {
  // The exact class is compared, so a class derived from TSVGForeignObject would take the plain
  // path.
  if (C.ClassRefOf() != &TSVGForeignObject::ClassType) {
    C.Draw(Flow, DI);
    return;
  }
  THtDrawInfo foreign = DI;
  // The child is drawn in the pass for its own z-index, with the flow of the drawing that contains
  // it. If the container is not a drawing, the caller's flow is used.
  if (const TElementStyle* fs = ElementStyleOf(&C)) foreign.ZIndex = fs->ZIndex;
  auto* drawing = dynamic_cast<TSVGElement*>(C.Container);
  C.Draw(drawing ? drawing->SelfFlow.get() : Flow, foreign);
}

bool TSVGForeignObject::CalcStyle(TCSSStyleSheet* Styles) {
  const bool result = TElement::CalcStyle(Styles);
  // The position is set after the style sheets have been applied, so a rule in them cannot
  // override it.
  if (auto* s = ElementStyleOf(this)) s->SetPosition(epAbsolute);
  return result;
}

}  // namespace ht
