// var() in declared values: every winning declaration has its var() calls
// replaced by the custom property's tokens before its value is compiled,
// so a length, a keyword or a shorthand's part reads a variable like any
// value written out.
#include <algorithm>

#include "css/css_section.h"
#include "css/element_style.h"

namespace ht {

namespace {

bool isVarFunction(const TCSSToken& T) {
  return T.CType == ctFunction && T.Name.size() == 3 && SameTextAscii(T.Name, u"var");
}

bool holdsVar(const TCSSTokens& Tokens) { return std::any_of(Tokens.begin(), Tokens.end(), isVarFunction); }

// The parts of the var() call whose function token stands at I: the name,
// the fallback tokens (after the first comma) as [FallbackBegin,
// FallbackEnd), read in place, whether there is a comma, and the index of
// the closing parenthesis (the last token when it is missing).
struct TVarCall {
  StringView Name;  // in the tokens read
  size_t FallbackBegin = 0, FallbackEnd = 0;
  bool HasFallback = false;
  size_t End = 0;
};

TVarCall readVarCall(const TCSSTokens& In, size_t I, size_t Last, size_t& Work) {
  TVarCall call;
  size_t j = I + 1;
  if (j < Last && In[j].CType == ctOpenPar) ++j;
  int depth = 0;
  bool named = false;
  for (; j < Last; ++j) {
    const TCSSToken& t = In[j];
    if (t.CType == ctClosePar && depth == 0) break;
    if (t.CType == ctOpenPar) ++depth;
    else if (t.CType == ctClosePar) --depth;
    if (call.HasFallback) continue;
    if (t.CType == ctComma && depth == 0) {
      call.HasFallback = true;
      call.FallbackBegin = j + 1;
    } else if (!named && t.CType != ctSpace) {
      call.Name = t.Name;
      named = true;
    }
  }
  call.End = std::min(j, Last - 1);
  call.FallbackEnd = j;
  Work += j - I;
  if (!call.HasFallback) call.FallbackBegin = j;
  return call;
}

// The declaration that sets Leaf when Whole (a shorthand with its variables
// substituted) is expanded, through the shorthands it expands to; null when
// the value leaves Leaf out or is not valid. Kept in Scratch.
const TCSSValue* shareOf(const TCSSValue& Whole, const TCSSPropRec& Leaf,
                         std::vector<std::unique_ptr<TCSSSection>>& Scratch) {
  const TCSSValue* from = &Whole;
  for (int depth = 0; depth < 4; ++depth) {
    auto& section = Scratch.emplace_back(std::make_unique<TCSSSection>());
    section->AddValue(*from);
    section->Compile();
    const TCSSValue* next = nullptr;
    for (const TCSSValue& v : section->CompiledValues) {
      if (v.PropRec == &Leaf) return &v;
      // A part that is a shorthand of its own holding the leaf.
      if (v.PropRec && v.PropRec != from->PropRec && !v.PropRec->SubProps.empty() && !next) {
        std::vector<const TCSSPropRec*> stack(v.PropRec->SubProps.begin(), v.PropRec->SubProps.end());
        while (!stack.empty() && !next) {
          const TCSSPropRec* r = stack.back();
          stack.pop_back();
          if (r == &Leaf) next = &v;
          else stack.insert(stack.end(), r->SubProps.begin(), r->SubProps.end());
        }
      }
    }
    if (!next) return nullptr;
    from = next;
  }
  return nullptr;
}

}  // namespace

namespace {

// The styles that declare custom properties, from an element up to the
// root, gathered once per load of its declarations: each var() of the load
// asks only them, instead of walking every ancestor again.
struct TCustomScopes {
  const TBaseElementStyle* Owner = nullptr;
  bool Built = false;
  std::vector<const TBaseElementStyle*> Styles;
};
thread_local TCustomScopes customScopes;

}  // namespace

TBaseElementStyle::TCustomScopeLoad::TCustomScopeLoad(const TBaseElementStyle& Style)
    : FSaved(customScopes.Owner) {
  customScopes.Owner = &Style;
  customScopes.Built = false;
}

TBaseElementStyle::TCustomScopeLoad::~TCustomScopeLoad() {
  customScopes.Owner = FSaved;
  customScopes.Built = false;
}

uint32_t TBaseElementStyle::CustomPropertyHash(StringView Name) {
  uint32_t h = 2166136261u;
  for (char16_t c : Name) h = (h ^ c) * 16777619u;
  return h;
}

void TBaseElementStyle::loadCustomProperties(const TCSSWeightList& List) {
  // Heaviest last in the list: read backwards, the first of each name wins.
  for (int32_t i = List.Count() - 1; i >= 0; --i) {
    PCSSValue v = List.ValueAt(i);
    if (!IsCustomProperty(*v)) continue;
    if (!FSubstituted) FSubstituted = std::make_unique<TSubstitutions>();
    FSubstituted->Custom.push_back({CustomPropertyHash(v->Token.Name), v});
  }
  if (!FSubstituted || FSubstituted->Custom.empty()) return;
  std::vector<TCustomProperty>& c = FSubstituted->Custom;
  auto before = [](const TCustomProperty& a, const TCustomProperty& b) {
    return a.Hash != b.Hash ? a.Hash < b.Hash : StringView(a.Value->Token.Name) < StringView(b.Value->Token.Name);
  };
  auto same = [](const TCustomProperty& a, const TCustomProperty& b) {
    return a.Hash == b.Hash && StringView(a.Value->Token.Name) == StringView(b.Value->Token.Name);
  };
  std::stable_sort(c.begin(), c.end(), before);
  c.erase(std::unique(c.begin(), c.end(), same), c.end());
}

PCSSValue TBaseElementStyle::ownCustomProperty(uint32_t Hash, StringView Name) const {
  if (!FSubstituted || FSubstituted->Custom.empty()) return nullptr;
  const std::vector<TCustomProperty>& c = FSubstituted->Custom;
  for (auto it = std::lower_bound(c.begin(), c.end(), Hash,
                                  [](const TCustomProperty& p, uint32_t h) { return p.Hash < h; });
       it != c.end() && it->Hash == Hash; ++it)
    if (StringView(it->Value->Token.Name) == Name) return it->Value;
  return nullptr;
}

const TCSSTokens* TBaseElementStyle::VariableTokens(StringView Name) const {
  // The element's own declaration, else the nearest ancestor's: a custom
  // property inherits. A rule that matches none of them (a theme class
  // not set, a media query that does not hold) gives nothing.
  const uint32_t hash = CustomPropertyHash(Name);
  if (customScopes.Owner != this) {
    for (const TBaseElementStyle* s = this; s; s = s->parentStyle())
      if (PCSSValue v = s->ownCustomProperty(hash, Name)) return &v->Tokens;
    return nullptr;
  }
  if (!customScopes.Built) {
    customScopes.Styles.clear();
    for (const TBaseElementStyle* s = this; s; s = s->parentStyle())
      if (s->FSubstituted && !s->FSubstituted->Custom.empty()) customScopes.Styles.push_back(s);
    customScopes.Built = true;
  }
  for (const TBaseElementStyle* s : customScopes.Styles)
    if (PCSSValue v = s->ownCustomProperty(hash, Name)) return &v->Tokens;
  return nullptr;
}

bool TBaseElementStyle::substituteVariables(const TCSSTokens& In, TCSSTokens& Out,
                                            std::vector<String>& Resolving) const {
  TSubstitution sub{Out, Resolving};
  return substituteRange(In, 0, In.size(), sub);
}

bool TBaseElementStyle::substituteRange(const TCSSTokens& In, size_t Begin, size_t End, TSubstitution& Sub) const {
  // A variable's value can be long and nest var() deeply; beyond this a
  // chain is taken as a cycle rather than followed.
  constexpr size_t kMaxDepth = 64;
  if (++Sub.Nesting > kMaxNesting) Sub.TooLong = true;
  struct TLeave {
    int& N;
    ~TLeave() { --N; }
  } leave{Sub.Nesting};
  for (size_t i = Begin; i < End && !Sub.TooLong; ++i) {
    if (++Sub.Work > kMaxSubstitutionWork) {
      Sub.TooLong = true;
      break;
    }
    const TCSSToken& t = In[i];
    if (!isVarFunction(t)) {
      // Declared values are compiled without whitespace; a variable's own
      // tokens keep theirs.
      if (t.CType != ctSpace) {
        if (Sub.Out.size() >= kMaxSubstitutedTokens) Sub.TooLong = true;
        else Sub.Out.push_back(t);
      }
      continue;
    }
    const TVarCall call = readVarCall(In, i, End, Sub.Work);
    i = call.End;
    const size_t mark = Sub.Out.size();
    const bool cycle = Sub.Resolving.size() >= kMaxDepth ||
                       std::find(Sub.Resolving.begin(), Sub.Resolving.end(), call.Name) != Sub.Resolving.end();
    const TCSSTokens* value = cycle ? nullptr : VariableTokens(call.Name);
    bool done = false;
    if (value) {
      Sub.Resolving.emplace_back(call.Name);
      done = substituteRange(*value, 0, value->size(), Sub) && Sub.Out.size() > mark;
      Sub.Resolving.pop_back();
    }
    if (Sub.TooLong) break;
    if (done) continue;
    // A missing variable, one in a cycle and one that is empty all take
    // the fallback; without one the declaration has no value.
    Sub.Out.resize(mark);
    if (!call.HasFallback || !substituteRange(In, call.FallbackBegin, call.FallbackEnd, Sub)) return false;
  }
  // Past the bounds the whole value is invalid, whatever fallback an outer
  // call offers.
  return !Sub.TooLong;
}

namespace {

bool isBorderSideProperty(TCSSProperty Id) {
  switch (Id) {
    case cspBorderTopWidth: case cspBorderRightWidth: case cspBorderBottomWidth: case cspBorderLeftWidth:
    case cspBorderTopStyle: case cspBorderRightStyle: case cspBorderBottomStyle: case cspBorderLeftStyle:
    case cspBorderTopColor: case cspBorderRightColor: case cspBorderBottomColor: case cspBorderLeftColor:
    case cspBorderTop: case cspBorderRight: case cspBorderBottom: case cspBorderLeft:
    case cspBorderWidth: case cspBorderStyle: case cspBorderColor: case cspBorder:
      return true;
    default:
      return false;
  }
}

}  // namespace

PCSSValue TBaseElementStyle::cascadedValue(PCSSValue V) {
  if (!V || V->Unset) return nullptr;
  if (V->Inherit && V->ApplyProc == capNone && V->PropRec && !V->PropRec->Inherited &&
      V->PropRec->Id != cspUnknown) {
    // A property that does not inherit by itself takes, when told to, what
    // the parent holds: its own declared value, or the initial value when it
    // declares none. (Those with an apply routine read the parent's
    // computed field there.)
    const TBaseElementStyle* p = parentStyle();
    PCSSValue own = p ? p->FindOwnProp(V->PropRec->Id) : nullptr;
    // A border property the parent sets through another shorthand ("border",
    // "border-width", "border-top") has no declaration of its own there: the
    // value stays "inherit" and the border accessors ask the parent's.
    if (!own && p && isBorderSideProperty(V->PropRec->Id)) {
      for (TCSSProperty id : {cspBorder, cspBorderWidth, cspBorderStyle, cspBorderColor, cspBorderTop, cspBorderRight,
                              cspBorderBottom, cspBorderLeft})
        if (p->FOwnPropSet.test(id)) return V;
    }
    return own;
  }
  if (V->Dashed || !holdsVar(V->Tokens)) return V;
  // A value whose variables give nothing is invalid when it is computed,
  // and the property then acts as if it were unset. The tokens are
  // substituted first, so such a value (most, where variables are missing)
  // costs no copy of the declaration.
  TCSSTokens tokens;
  std::vector<String> resolving;
  if (!substituteVariables(V->Tokens, tokens, resolving) || tokens.empty()) return nullptr;
  auto copy = std::make_unique<TCSSValue>(*V);
  copy->Tokens = std::move(tokens);
  if (V->Shorthand) {
    // The whole shorthand expanded as if written out; this longhand takes
    // its part, and a longhand the value leaves out its initial value.
    TCSSValue whole = *copy;
    whole.Token.Name.Share(V->Shorthand->Name);
    whole.Shorthand = nullptr;
    if (!PrepareCSSValue(whole, nullptr) || whole.Unset || whole.Inherit) return nullptr;
    std::vector<std::unique_ptr<TCSSSection>> scratch;
    const TCSSValue* share = shareOf(whole, *V->PropRec, scratch);
    if (!share) return nullptr;
    *copy = *share;
    copy->Section = V->Section;
  }
  if (!PrepareCSSValue(*copy, nullptr) || copy->Unset) return nullptr;
  if (!FSubstituted) FSubstituted = std::make_unique<TSubstitutions>();
  FSubstituted->Now.push_back(std::move(copy));
  return FSubstituted->Now.back().get();
}

}  // namespace ht
