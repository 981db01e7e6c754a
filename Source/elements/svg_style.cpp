/*
 * Turns SVG presentation properties into computed values for an element. ApplyProp stores most of
 * them as plain fields when a declaration is applied, and Inherit copies some of those fields from
 * the parent's style. The two opacities and the stroke width have no field filled here; their
 * getters look the property up on each call. Both routes depend on the property ids that
 * RegisterSVGProperties enters in the registry, so it has to run before declarations are prepared.
 */
#include "elements/svg_style.h"

#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "css/styled_element_link.h"
#include "document/document.h"
#include "elements/svg_elements.h"
#include "markup/str_utils.h"

namespace ht {

namespace {

std::unique_ptr<IElementStyleFacts> createSVGStyle(TStyledHTMLNode* Node) {
  return std::make_unique<TElementStyleFacts>(Node,
                                              std::make_unique<TSVGElementStyle>(dynamic_cast<TElement*>(Node)));
}

// The tolerance is a ten-thousandth of the smaller magnitude, but at least 0.0001. So 1000 and
// 1000.05 count as equal (tolerance 0.1), while 0.5 and 0.5002 do not. A NaN on either side
// compares as different.
bool sameWithin(float a, float b) {
  return std::fabs(a - b) <= std::max(0.0001f * std::min(std::fabs(a), std::fabs(b)), 0.0001f);
}

const String& keyword(const TCSSToken& T) { return T.Name; }

}  // namespace

const TElementStyleClass SVGElementStyleClass{"TSVGElementStyle", &ElementStyleClass, createSVGStyle};

// Goes from the node's style to its facts object and then to the concrete style; an element whose
// style is of another class gives null, as a null node does.
TSVGElementStyle* SVGStyleOf(const TStyledHTMLNode* E) {
  if (!E) return nullptr;
  auto* facts = ElementStyleFactsOf(E->Style());
  return facts ? dynamic_cast<TSVGElementStyle*>(&facts->Style()) : nullptr;
}

TSVGElementStyle::TSVGElementStyle(TElement* AElement) : TElementStyle(AElement) {
  // Each measure field is bound to this style before anything decodes into it or assigns to it; a
  // new TMeasure field belongs in this list too.
  for (TMeasure* m : {&StopOffset, &X, &Y, &DX, &DY, &StrokeDashOffset}) m->Init(this);
}

void TSVGElementStyle::ApplyProp(PCSSValue Value, TCSSTokenSequence& Seq) {
  TElementStyle::ApplyProp(Value, Seq);
  // The base class has already seen the value here; without a property record or a current token
  // there is nothing for the switch to read.
  if (!Value || Value->Name.empty() || !Value->PropRec || !Seq.T) return;
  const TCSSToken& t = *Seq.T;
  const String& k = keyword(t);
  switch (Value->PropRec->Id) {
    case cspClipPath:
      if (auto* e = dynamic_cast<TSVGBaseElement*>(GetElement())) {
        // Only the part after '#' is kept, so "#a" gives "a"; text without '#' is stored whole.
        // Clearing ClipElement drops the element held for the previous id.
        const size_t hash = k.find(u'#');
        e->ClipPathId = hash == String::npos ? k : k.substr(hash + 1);
        e->ClipElement = nullptr;
      }
      break;
    case cspDominantBaseline: {
      int v = 0;
      // An unknown keyword leaves the inherited or earlier value in place.
      if (TryGetEnumValue(u"db", k, EnumTypeInfo<TSVGDominantBaseline>(), v))
        DominantBaseline = TSVGDominantBaseline(v);
      break;
    }
    case cspFill:
      if (t.CType == ctURI) {
        // Fill keeps its colour beside the url. The reverse does not hold: a colour that parses
        // clears the url, and one that fails to parse changes neither.
        FillUrl = k;
      } else {
        // A copy is read, so setting CurrentColor does not alter the caller's sequence.
        TCSSTokenSequence seq = Seq;
        seq.CurrentColor = TextColor();
        uint32_t c = Fill;
        if (seq.ReadColor(c)) {
          Fill = c;
          FillUrl.clear();
        }
      }
      break;
    case cspFillRule: FillRule = k == u"evenodd" ? frEvenOdd : frNonZero; break;
    case cspStroke: {
      TCSSTokenSequence seq = Seq;
      seq.CurrentColor = TextColor();
      uint32_t c = Stroke;
      if (seq.ReadColor(c)) Stroke = c;
      break;
    }
    case cspStopColor: {
      TCSSTokenSequence seq = Seq;
      seq.CurrentColor = TextColor();
      uint32_t c = StopColor;
      if (seq.ReadColor(c)) StopColor = c;
      break;
    }
    case cspStopOpacity:
      // Numbers are taken as they are and percentages are divided by 100, so 50% is stored as 0.5;
      // other token kinds leave the value alone.
      if (t.CType == ctNumber || t.CType == ctDimension) StopOpacity = t.AsFloat;
      else if (t.CType == ctPercentage) StopOpacity = t.AsFloat / 100.0f;
      break;
    case cspStrokeDasharray: {
      // A new array is built because the old one may be shared with other styles. Units are
      // dropped, so a 10% entry is stored as 10, and a value without numeric tokens gives an empty
      // array, not a null one.
      auto dashes = std::make_shared<TSingleArray>();
      for (const TCSSToken& d : Value->Tokens)
        if (d.CType == ctNumber || d.CType == ctDimension || d.CType == ctPercentage) dashes->push_back(d.AsFloat);
      StrokeDashArray = std::move(dashes);
      break;
    }
    case cspStrokeDashoffset: StrokeDashOffset.Decode(Seq); break;
    case cspStrokeLinejoin:
      // Any keyword not named here falls back to the miter join.
      StrokeLineJoin = k == u"bevel" ? ljBevel : k == u"round" ? ljRound : ljMiter;
      break;
    case cspStrokeLinecap:
      StrokeLineCap = k == u"square" ? lcSquare : k == u"round" ? lcRound : lcFlat;
      break;
    case cspShapeRendering: ShapeRendering = k == u"crispEdges" ? srCrispEdges : srDefault; break;
    case cspTextAnchor: TextAnchor = k == u"end" ? taEnd : k == u"middle" ? taMiddle : taStart; break;
    default: break;
  }
}

bool TSVGElementStyle::IsSameStyle(TBaseElementStyle& Other, bool Force) {
  const bool same = TElementStyle::IsSameStyle(Other, Force);
  // With Force set, the base class's answer is final and the paint values are not compared.
  if (!same || Force) return same;
  auto* o = dynamic_cast<TSVGElementStyle*>(&Other);
  if (!o) return false;
  return Fill == o->Fill && sameWithin(FillOpacity(), o->FillOpacity()) && Stroke == o->Stroke &&
         sameWithin(StrokeWidth().FValue, o->StrokeWidth().FValue) &&
         sameWithin(StrokeOpacity(), o->StrokeOpacity());
}

void TSVGElementStyle::Inherit(const TBaseElementStyle& s) {
  TElementStyle::Inherit(s);
  if (auto* p = dynamic_cast<const TSVGElementStyle*>(&s)) {
    // A paint server set on a group reaches its shapes as a colour does.
    Fill = p->Fill;
    FillUrl = p->FillUrl;
    FillRule = p->FillRule;
    Stroke = p->Stroke;
    TextAnchor = p->TextAnchor;
    DominantBaseline = p->DominantBaseline;
    StrokeDashOffset.Assign(p->StrokeDashOffset);
    StrokeDashArray = p->StrokeDashArray;
    ShapeRendering = p->ShapeRendering;
  }
  // This runs whatever kind of style the parent has, and after the base class has inherited, so it
  // overrides the zoom and white-space taken over there.
  if (dynamic_cast<TSVGBaseElement*>(GetElement())) {
    Zoom = 1.0f;
    WhiteSpace = wsNowrap;
  }
}

void TSVGElementStyle::Reset() {
  TElementStyle::Reset();
  StopOpacity = 1.0f;
  Stroke = 0;
  Fill = 0;
  FillUrl.clear();
  // Gives up only this style's reference; children that inherited the array keep it.
  StrokeDashArray.reset();
}

int TSVGElementStyle::ApplyTransitions() {
  THtDocument* doc = Document();
  // On a paged surface the base class is not called and no transitions are applied.
  if (doc && doc->Surface && doc->Surface->Paged()) return 0;
  return TElementStyle::ApplyTransitions();
}

float TSVGElementStyle::FillOpacity() const {
  float v = 1.0f;
  if (!GetNumberProp(cspFillOpacity, v, true, true)) return 1.0f;
  // The NaN test must come first, since std::min(v, 1.0f) would return the NaN. Only the upper end
  // is capped; negative values pass through.
  return std::isnan(v) ? 1.0f : std::min(v, 1.0f);
}

float TSVGElementStyle::StrokeOpacity() const {
  float v = 1.0f;
  if (!GetNumberProp(cspStrokeOpacity, v, true, true)) return 1.0f;
  return std::isnan(v) ? 1.0f : v;
}

TMeasure TSVGElementStyle::StrokeWidth() const {
  TMeasure m;
  TElement* e = GetElement();
  GetMeasure(cspStrokeWidth, m, e ? &e->InnerWidth : nullptr, false, true);
  return m;
}

void RegisterSVGProperties() {
  // The entry for fill stands for the whole table: once it carries cspFill, all the properties
  // count as registered.
  if (FindCSSProp(u"fill") && FindCSSProp(u"fill")->Id == cspFill) return;
  struct TEntry {
    const char16_t* Name;
    TCSSProperty Id;
    TCSSPropertyType Kind;
    bool Inherited;
    float Default;
  };
  static const TEntry entries[] = {
      {u"clip-path", cspClipPath, cptComplex, false, 0},
      {u"dominant-baseline", cspDominantBaseline, cptEnum, false, 0},
      {u"fill", cspFill, cptComplex, false, 0},
      {u"fill-opacity", cspFillOpacity, cptNumber, true, 1.0f},
      {u"fill-rule", cspFillRule, cptEnum, false, 0},
      {u"stroke", cspStroke, cptComplex, false, 0},
      {u"stroke-width", cspStrokeWidth, cptLength, false, 0},
      {u"stroke-opacity", cspStrokeOpacity, cptNumber, true, 1.0f},
      {u"stop-color", cspStopColor, cptColor, false, 0},
      {u"stop-opacity", cspStopOpacity, cptNumber, false, 1.0f},
      {u"stroke-dasharray", cspStrokeDasharray, cptComplex, false, 0},
      {u"stroke-dashoffset", cspStrokeDashoffset, cptLength, false, 0},
      {u"stroke-linejoin", cspStrokeLinejoin, cptEnum, false, 0},
      {u"stroke-linecap", cspStrokeLinecap, cptEnum, false, 0},
      {u"shape-rendering", cspShapeRendering, cptEnum, false, 0},
      {u"text-anchor", cspTextAnchor, cptEnum, false, 0},
  };
  // The Inherited flag is true for the two opacities alone; fill, stroke, text-anchor and the
  // other copied fields reach children through TSVGElementStyle::Inherit instead.
  for (const TEntry& e : entries) RegisterCSSProp(e.Name, e.Id, e.Kind, e.Inherited, 0, e.Default, false);
}

}  // namespace ht
