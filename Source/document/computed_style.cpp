#include "document/computed_style.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "canvas/font.h"
#include "document/animation.h"
#include "document/document.h"
#include "document/element.h"
#include "markup/str_utils.h"

namespace ht {

namespace {

std::unique_ptr<IElementStyleFacts> createElementStyle(TStyledHTMLNode* Node) {
  return std::make_unique<TElementStyleFacts>(Node, std::make_unique<TElementStyle>(dynamic_cast<TElement*>(Node)));
}

bool isFunctionToken(const TCSSToken* T, StringView Name) {
  return T && T->CType == ctFunction && SameTextAscii(T->Name, Name);
}

// The fallback of a var() call whose name token Seq stands on: the tokens
// after the comma (and the blanks after it) up to the matching ")".
bool fallbackTokens(TCSSTokenSequence Seq, TCSSTokens& Out) {
  Out.clear();
  if (!Seq.Next()) return false;
  while (Seq.T && Seq.T->CType == ctSpace) Seq.Next();
  if (!Seq.T || Seq.T->CType != ctComma) return false;
  Seq.Next();
  while (Seq.T && Seq.T->CType == ctSpace) Seq.Next();
  int depth = 0;
  for (; Seq.T; Seq.Next()) {
    if (Seq.T->CType == ctOpenPar) ++depth;
    else if (Seq.T->CType == ctClosePar && depth-- == 0) break;
    Out.push_back(*Seq.T);
  }
  while (!Out.empty() && Out.back().CType == ctSpace) Out.pop_back();
  return !Out.empty();
}

// Custom properties met while resolving one value; a name met twice is a
// cycle.
thread_local std::vector<String> resolving;
// var() calls open in one another's fallbacks: each level copies the rest,
// so deep nesting is cut off (the value stays unresolved).
thread_local int fallbackNesting = 0;
constexpr int kMaxFallbackNesting = 256;

}  // namespace

const TElementStyleClass ElementStyleClass{"TElementStyle", &ElementStyleFactsClass, createElementStyle};

TElementStyle* ElementStyleOf(const TStyledHTMLNode* E) {
  auto* facts = E ? ElementStyleFactsOf(E->Style()) : nullptr;
  if (!facts || !facts->Style().IsElementStyle()) return nullptr;
  return static_cast<TElementStyle*>(&facts->Style());
}

THtDocument* TElementStyle::Document() const { return FOwner ? FOwner->Document : nullptr; }

// --- var() -------------------------------------------------------------------------------

void TElementStyle::ResolveVariables(TCSSTokenSequence& Seq) {
  if (!Seq.Next(2)) return;
  while (Seq.T && Seq.T->CType == ctSpace) Seq.Next();
  if (!Seq.T) return;
  const String name = Seq.T->Name;
  const bool cycle = std::find(resolving.begin(), resolving.end(), name) != resolving.end();
  const TCSSTokens* value = cycle ? nullptr : VariableTokens(name);
  if (value && !value->empty()) {
    Seq.InitStore(TCSSTokens(*value));
    if (isFunctionToken(Seq.T, u"var")) {
      resolving.push_back(name);
      struct TPop {
        ~TPop() { resolving.pop_back(); }
      } pop;
      ResolveVariables(Seq);
    }
    return;
  }
  if (fallbackNesting >= kMaxFallbackNesting) return;
  TCSSTokens fallback;
  if (!fallbackTokens(Seq, fallback)) return;  // stays on the name
  Seq.InitStore(std::move(fallback));
  if (isFunctionToken(Seq.T, u"var")) {
    ++fallbackNesting;
    struct TLeave {
      ~TLeave() { --fallbackNesting; }
    } leave;
    ResolveVariables(Seq);
  }
}

// --- Fonts and brushes --------------------------------------------------------------------

String TElementStyle::FontFamily() const { return familyInPlace(); }

const String& TElementStyle::familyInPlace() const {
  static const String none;
  PCSSValue v = fontFamilyDeclaration();
  if (!v) return FElement ? FElement->DefaultFontName() : none;
  THtDocument* doc = Document();
  // Each text's font asks this, and a page's thousands of styles share a
  // few family declarations: the answer for the last declaration asked
  // about is kept, with the names it was made of, for the same document
  // and canvas while no style was worked out again and no web font
  // loaded. The names are compared, not the declaration's address, which
  // a freed declaration may leave to another.
  struct TLastFamily {
    const THtDocument* Doc = nullptr;
    uint64_t Style = 0;
    size_t WebFonts = 0;
    const THtCanvasClass* Canvas = nullptr;
    std::vector<std::pair<TCSSTokenType, String>> Tokens;
    String Family;
  };
  thread_local TLastFamily memo;
  const uint64_t style = StyleChangeStamp();
  const size_t webFonts = doc ? doc->WebFontCount() : 0;
  const THtCanvasClass* canvas = doc ? doc->CanvasClass : nullptr;
  auto sameTokens = [&] {
    if (memo.Tokens.size() != v->Tokens.size()) return false;
    for (size_t i = 0; i < memo.Tokens.size(); ++i)
      if (memo.Tokens[i].first != v->Tokens[i].CType || memo.Tokens[i].second != v->Tokens[i].Name) return false;
    return true;
  };
  if (memo.Doc == doc && memo.Style == style && memo.WebFonts == webFonts && memo.Canvas == canvas && sameTokens())
    return memo.Family;
  bool fellBack = false;
  String found = familyOf(*v, doc, fellBack);
  // The fallback is the element's default name, not the declaration's.
  if (fellBack) return FElement ? FElement->DefaultFontName() : none;
  memo.Doc = doc;
  memo.Style = style;
  memo.WebFonts = webFonts;
  memo.Canvas = canvas;
  memo.Tokens.clear();
  for (const TCSSToken& t : v->Tokens) memo.Tokens.emplace_back(t.CType, t.Name);
  memo.Family = std::move(found);
  return memo.Family;
}

String TElementStyle::familyOf(const TCSSValue& Value, THtDocument* doc, bool& FellBack) const {
  // The names move between the two strings instead of being copied.
  String family, last;
  auto tryFamily = [&]() -> bool {
    while (!family.empty() && family.back() == u' ') family.pop_back();
    if (family.empty()) return false;
    // A page's own web font counts as installed once it loaded.
    const bool has = !doc || doc->WebFontLoaded(family) || doc->CanvasHasFont(family);
    last.swap(family);
    return has;
  };
  for (const TCSSToken& t : Value.Tokens) {
    if (t.CType == ctComma) {
      if (tryFamily()) return last;
      family.clear();
      continue;
    }
    if (t.CType == ctSpace) continue;
    if (!family.empty()) family += u' ';
    family += t.Name;
  }
  if (tryFamily()) return last;
  if (!last.empty()) return last;
  FellBack = true;
  return FElement ? FElement->DefaultFontName() : String();
}

THtFont* TElementStyle::GetFont() { return Document() ? GetFontOfSize(FontSize().ToPixels()) : nullptr; }

THtFont* TElementStyle::GetFontOfSize(float SizePx) {
  THtDocument* doc = Document();
  if (!doc) return nullptr;
  const float size = SizePx * Zoom * doc->FShrinkFactor;
  const THtFontStyles style = FontStyle();
  // The family is read in place: a copy for each text's font was an
  // allocation per box. A web-font family picks its face by weight and
  // slant.
  String resolved;
  const String* family = &familyInPlace();
  if (doc->ResolvesFontFamilies()) {
    resolved = doc->ResolveFontFamily(*family, style);
    family = &resolved;
  }
  const float scale = FOwner ? FOwner->DeviceScale() : 1.0f;
  // A page's boxes ask one after another for the same few fonts: the
  // collection's answer to the last request is kept, under the serial of
  // the collection, whose fonts live as long as it does. A hit does what
  // the collection's own would: the shared font takes the request's style
  // and scale.
  struct TLastFont {
    uint64_t Serial = 0;
    String Family;
    float Size = 0;
    THtFontStyles Style;
    THtFont* Font = nullptr;
  };
  thread_local TLastFont last;
  const THtFontCollection* fonts = doc->FontCollection();
  if (fonts && last.Font && last.Serial == fonts->Serial && std::memcmp(&last.Size, &size, sizeof size) == 0 &&
      last.Style == style && last.Family == *family) {
    last.Font->SetStyle(style);
    last.Font->SetScale(scale);
    return last.Font;
  }
  // Held here: the name in place lasts only until the next style read.
  const String name = *family;
  THtFont* font = doc->StyleFont(name, size, style, scale);
  if (fonts && font) {
    last.Serial = fonts->Serial;
    last.Family = name;
    last.Size = size;
    last.Style = style;
    last.Font = font;
  }
  return font;
}

THtBrush* TElementStyle::CreateBGColorBrush(uint32_t BGColor, float COpacity) {
  if (COpacity != 1.0f) {
    const long a = std::lround(float(BGColor >> 24) * COpacity);
    BGColor = (BGColor & 0x00FFFFFFu) | (uint32_t(std::clamp(a, 0L, 255L)) << 24);
  }
  THtDocument* doc = Document();
  return doc ? doc->ColorBrush(BGColor) : nullptr;
}

// --- Transitions ---------------------------------------------------------------------------

int32_t TElementStyle::durationOf(const TCSSTransition& T, TCSSAnimation*& Attached) const {
  Attached = nullptr;
  if (Animation && Animation->Active && Animation->Iterations.load() != 0) {
    Attached = Animation.get();
    const int32_t step = Animation->CurrentStep.load();
    const float pct = step >= 0 && size_t(step) < Animation->Steps.size() ? float(Animation->Steps[size_t(step)]) : 100.0f;
    return int32_t(std::lround(float(Animation->StepTime.load()) * pct / 100.0f));
  }
  return T.Duration;
}

namespace {
TCSSTransition& transitionFor(std::map<String, std::unique_ptr<TCSSTransition>>& List, StringView N,
                              const TCSSTransition& T, TCSSPropRec* P) {
  auto it = List.find(String(N));
  if (it != List.end()) return *it->second;
  auto copy = std::make_unique<TCSSTransition>();
  copy->Assign(T);
  copy->Prop = P;
  return *List.emplace(String(N), std::move(copy)).first->second;
}
}  // namespace

void TElementStyle::startColor(TCSSTransition& T, const TCSSPropRec& P) {
  THtDocument* doc = Document();
  uint32_t target = 0;
  if (!GetColorProp(P.Id, target, false, false)) target = 0;
  uint32_t start = GetLastColorProp(P.Id, false);
  if (start == target) return;
  // Colour 0 means transparent white, so that a fade to or from nothing
  // does not pass through black.
  if (start == 0) start = 0x00FFFFFFu;
  if (target == 0) target = 0x00FFFFFFu;
  TCSSTransition& obj = T.Prop ? T : transitionFor(*Transitions, P.Name, T, const_cast<TCSSPropRec*>(&P));
  std::lock_guard<std::recursive_mutex> guard(doc->FAnimationLock);
  if (obj.Active && obj.Animation) {
    auto* running = static_cast<TAnimatedColor*>(static_cast<TAbstractAnimation*>(obj.Animation));
    if (running->EndValue == target) return;
    start = running->LastValue;
    obj.Animation = nullptr;
    doc->DeleteAnimation(running);
  }
  auto anim = std::make_unique<TAnimatedColor>();
  anim->Transition = &obj;
  anim->Element = FOwner;
  anim->Timing = T.Timing;
  TCSSAnimation* attached = nullptr;
  const int32_t duration = durationOf(obj, attached);
  anim->Animation = attached;
  obj.Delay = TransitionDelay();
  obj.Animation = static_cast<TAbstractAnimation*>(anim.get());
  anim->Start(start, target, duration, std::max(obj.Delay, 0), &obj.CurrentColor);
  obj.Active = true;
  doc->AddAnimation(anim.release());
}

void TElementStyle::startFloat(StringView N, float S, float E, TCSSTransition& T, TCSSPropRec* P) {
  THtDocument* doc = Document();
  TCSSTransition& obj = (T.Prop && T.Prop->Name == N) ? T : transitionFor(*Transitions, N, T, P);
  std::lock_guard<std::recursive_mutex> guard(doc->FAnimationLock);
  if (obj.Active && obj.Animation) {
    S = obj.CurrentValue;
    auto* running = static_cast<TAbstractAnimation*>(obj.Animation);
    obj.Animation = nullptr;
    doc->DeleteAnimation(running);
  }
  auto anim = std::make_unique<TAnimatedFloat>();
  anim->Transition = &obj;
  anim->Element = FOwner;
  anim->Timing = obj.Timing;
  anim->NeedRecalc = P && P->AffectsLayout;
  TCSSAnimation* attached = nullptr;
  const int32_t duration = durationOf(obj, attached);
  anim->Animation = attached;
  obj.Delay = TransitionDelay();
  obj.Animation = static_cast<TAbstractAnimation*>(anim.get());
  anim->Start(S, E, duration, std::max(obj.Delay, 0), &obj.CurrentValue);
  obj.Active = true;
  doc->AddAnimation(anim.release());
}

void TElementStyle::transformSplit(TCSSTransition& T) {
  TTransform now, before;
  GetTransform(now, false);
  before.Style = this;
  for (const TCSSPropValueRec& r : FLastProps)
    if (r.PropRec && r.PropRec->Id == cspTransform && r.Value && !r.Value->Tokens.empty()) {
      TCSSTokenSequence seq;
      seq.InitStore(r.Value->Tokens);
      before.Parse(seq);
    }
  struct TChannel {
    const char16_t* Name;
    TMeasure* (TTransform::*Get)(bool);
    float Default;
  };
  static const TChannel channels[] = {{u"transform.x", &TTransform::TranslateX, 0},
                                      {u"transform.y", &TTransform::TranslateY, 0},
                                      {u"transform.sx", &TTransform::ScaleX, 1},
                                      {u"transform.sy", &TTransform::ScaleY, 1},
                                      {u"transform.r", &TTransform::Rotate, 0},
                                      {u"transform.rx", &TTransform::RotateX, 0}};
  auto valueOf = [](TTransform& t, const TChannel& c) {
    TMeasure* m = (t.*c.Get)(false);
    if (!m) return c.Default;
    if (m->FMUnit == muNone || m->FMUnit == muDeg) return m->FValue;
    return m->ToPixels();
  };
  for (const TChannel& c : channels) {
    const float a = valueOf(before, c), b = valueOf(now, c);
    if (a != b) startFloat(c.Name, a, b, T, T.Prop);
  }
}

void TElementStyle::applyTo(TCSSTransition& T, TCSSPropRec& P) {
  if (P.Id == cspTransform) {
    transformSplit(T);
    return;
  }
  if (P.Id == cspUnknown) return;
  switch (P.Kind) {
    case cptLength: {
      float now = 0, before = 0;
      if (FindOwnProp(P.Id)) {
        TMeasure m;
        m.Init(this);
        GetMeasure(P.Id, m, GetPropParent(P), false, false);
        now = m.GetAuto() ? 0 : m.ToPixels();
      }
      if (!GetLastNumberProp(P.Id, before, false)) before = 0;
      if (now != before) startFloat(P.Name, before, now, T, &P);
      break;
    }
    case cptNumber: {
      if (P.Id == cspTransitionDelay) return;
      float now = P.DefaultValue, before = P.DefaultValue;
      if (!GetNumberProp(P.Id, now, false, false)) now = P.DefaultValue;
      if (!GetLastNumberProp(P.Id, before, false)) before = P.DefaultValue;
      if (now != before) startFloat(P.Name, before, now, T, &P);
      break;
    }
    case cptColor: startColor(T, P); break;
    default: break;
  }
}

int TElementStyle::ApplyTransitions() {
  THtDocument* doc = Document();
  if (!doc || doc->Paged || !doc->EnableAnimations || !Transitions || FLastProps.empty()) return 0;
  // Entries present when the pass starts; starting may add per-property copies.
  std::vector<TCSSTransition*> list;
  TCSSTransition* all = nullptr;
  for (auto& [name, t] : *Transitions) {
    if (!t->Prop && SameTextAscii(name, u"all")) all = t.get();
    list.push_back(t.get());
  }
  if (all) {
    std::vector<TCSSPropRec*> props;
    for (PCSSValue v : FProps)
      if (v->PropRec && v->PropRec->Id != cspUnknown) props.push_back(v->PropRec);
    for (const TCSSPropValueRec& r : FLastProps)
      if (r.PropRec && r.PropRec->Id != cspUnknown && !PropertySet.test(r.PropRec->Id)) props.push_back(r.PropRec);
    for (TCSSPropRec* p : props) applyTo(*all, *p);
    return 0;
  }
  for (TCSSTransition* t : list) {
    if (!t->Prop) continue;
    if (!t->Prop->SubProps.empty()) {
      for (TCSSPropRec* sub : t->Prop->SubProps) applyTo(*t, *sub);
    } else {
      applyTo(*t, *t->Prop);
    }
  }
  return 0;
}

}  // namespace ht
