// var() in declared values: every winning declaration has its var() calls
// replaced by the custom property's tokens before its value is compiled,
// so a length, a keyword or a shorthand's part reads a variable like any
// value written out.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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

// Custom properties being worked out, one inside another's var().
thread_local int resolvingDepth = 0;
constexpr int kMaxResolvingDepth = 64;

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

uint64_t CSSTokensHash(const TCSSTokens& Tokens) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t x) { h = (h ^ x) * 1099511628211ull; };
  for (const TCSSToken& t : Tokens) {
    mix(uint64_t(t.CType));
    for (char16_t c : t.Name) mix(c);
    mix(uint64_t(t.MUnit));
    uint32_t bits;
    static_assert(sizeof bits == sizeof t.AsFloat);
    std::memcpy(&bits, &t.AsFloat, sizeof bits);
    mix(bits);
  }
  return h;
}

void TBaseElementStyle::loadCustomProperties(const TCSSWeightList& List) {
  // Heaviest last in the list: read backwards, the first of each name wins.
  for (int32_t i = List.Count() - 1; i >= 0; --i) {
    PCSSValue v = List.ValueAt(i);
    if (!IsCustomProperty(*v)) continue;
    if (!FSubstituted) FSubstituted = std::make_unique<TSubstitutions>();
    TCustomProperty& p = FSubstituted->Custom.emplace_back();
    p.Hash = CustomPropertyHash(v->Token.Name);
    p.Value = v;
  }
  if (!FSubstituted || FSubstituted->Custom.empty()) return;
  FSubstituted->CustomWork = 0;
  std::vector<TCustomProperty>& c = FSubstituted->Custom;
  auto before = [](const TCustomProperty& a, const TCustomProperty& b) {
    return a.Hash != b.Hash ? a.Hash < b.Hash : StringView(a.Value->Token.Name) < StringView(b.Value->Token.Name);
  };
  auto same = [](const TCustomProperty& a, const TCustomProperty& b) {
    return a.Hash == b.Hash && StringView(a.Value->Token.Name) == StringView(b.Value->Token.Name);
  };
  std::stable_sort(c.begin(), c.end(), before);
  c.erase(std::unique(c.begin(), c.end(), same), c.end());
  // Each value is worked out here, once, against this element's variables
  // and its ancestors': the elements below inherit the result rather than
  // substituting the declaration again against theirs.
  resolveOwnCustomProperties();
}

uint64_t& TBaseElementStyle::VarSubstitutionCount() {
  static thread_local uint64_t count = 0;
  return count;
}

void TBaseElementStyle::resolveOwnCustomProperties() {
  std::vector<TCustomProperty>& c = FSubstituted->Custom;
  const size_t n = c.size();
  // The own properties each value names in a var(), fallbacks included:
  // the edges of the dependency graph. Ancestors' properties were worked
  // out when their styles were loaded.
  auto named = [&](size_t K) {
    std::vector<size_t> out;
    const TCSSTokens& t = c[K].Value->Tokens;
    for (size_t i = 0; i < t.size(); ++i) {
      if (!isVarFunction(t[i])) continue;
      size_t j = i + 1;
      while (j < t.size() && (t[j].CType == ctOpenPar || t[j].CType == ctSpace || t[j].CType == ctComment)) ++j;
      if (j >= t.size()) continue;
      const StringView name = t[j].Name;
      if (const TCustomProperty* d = ownCustomEntry(CustomPropertyHash(name), name)) out.push_back(size_t(d - c.data()));
    }
    return out;
  };
  // Strongly connected parts, found without recursion (a chain may be as
  // long as a sheet is), come out after every part they name: each value
  // is then substituted with the values it names already worked out, and
  // a property in a cycle (a part of more than one, or one naming itself)
  // is invalid, whatever fallback it offers.
  constexpr size_t kUnseen = SIZE_MAX;
  std::vector<size_t> index(n, kUnseen), low(n, 0);
  std::vector<std::vector<size_t>> deps(n);
  std::vector<bool> onStack(n, false);
  std::vector<size_t> parts;
  struct TFrame {
    size_t Node, Next;
  };
  std::vector<TFrame> frames;
  size_t counter = 0;
  auto enter = [&](size_t K) {
    index[K] = low[K] = counter++;
    parts.push_back(K);
    onStack[K] = true;
    deps[K] = named(K);
    frames.push_back({K, 0});
  };
  for (size_t s = 0; s < n; ++s) {
    if (index[s] != kUnseen) continue;
    enter(s);
    while (!frames.empty()) {
      const size_t k = frames.back().Node;
      if (frames.back().Next < deps[k].size()) {
        const size_t j = deps[k][frames.back().Next++];
        if (index[j] == kUnseen) enter(j);
        else if (onStack[j]) low[k] = std::min(low[k], index[j]);
        continue;
      }
      frames.pop_back();
      if (!frames.empty()) low[frames.back().Node] = std::min(low[frames.back().Node], low[k]);
      if (low[k] != index[k]) continue;
      const bool selfNamed = std::find(deps[k].begin(), deps[k].end(), k) != deps[k].end();
      const bool cycle = parts.back() != k || selfNamed;
      for (;;) {
        const size_t m = parts.back();
        parts.pop_back();
        onStack[m] = false;
        if (cycle && c[m].State == TCustomProperty::kPending) {
          c[m].State = TCustomProperty::kResolved;
          c[m].Tokens = nullptr;
          c[m].Own.reset();
          c[m].HasHash = false;
        }
        std::vector<size_t>().swap(deps[m]);
        if (m == k) break;
      }
      if (!cycle) resolvedTokens(c[k]);
    }
  }
}

TBaseElementStyle::TCustomProperty* TBaseElementStyle::ownCustomEntry(uint32_t Hash, StringView Name) const {
  if (!FSubstituted || FSubstituted->Custom.empty()) return nullptr;
  std::vector<TCustomProperty>& c = FSubstituted->Custom;
  for (auto it = std::lower_bound(c.begin(), c.end(), Hash,
                                  [](const TCustomProperty& p, uint32_t h) { return p.Hash < h; });
       it != c.end() && it->Hash == Hash; ++it)
    if (StringView(it->Value->Token.Name) == Name) return &*it;
  return nullptr;
}

PCSSValue TBaseElementStyle::ownCustomProperty(uint32_t Hash, StringView Name) const {
  const TCustomProperty* p = ownCustomEntry(Hash, Name);
  return p ? p->Value : nullptr;
}

const TCSSTokens* TBaseElementStyle::resolvedTokens(TCustomProperty& P) const {
  if (P.State == TCustomProperty::kResolved) return P.Tokens;
  // Met again while its own value is worked out: a cycle, and every
  // property in it is invalid.
  if (P.State == TCustomProperty::kResolving) return nullptr;
  P.State = TCustomProperty::kResolving;
  P.Tokens = nullptr;
  P.Own.reset();
  P.HasHash = false;
  const TCSSTokens& t = P.Value->Tokens;
  // The declared value without whitespace: one word may be a keyword
  // that names no tokens at all.
  const TCSSToken* only = nullptr;
  size_t words = 0;
  for (const TCSSToken& x : t)
    if (x.CType != ctSpace && x.CType != ctComment) {
      only = &x;
      ++words;
    }
  auto is = [&](StringView k) { return words == 1 && only->CType == ctIdent && SameTextAscii(only->Name, k); };
  if (is(u"initial")) {
    // The initial value of a custom property is none: var() takes its
    // fallback, even where an ancestor declares the property.
  } else if (is(u"inherit") || is(u"unset") || is(u"revert") || is(u"revert-layer")) {
    if (const TBaseElementStyle* parent = parentStyle())
      if (const TCustomProperty* from = parent->customProperty(P.Value->Token.Name)) {
        P.Tokens = from->Tokens;
        P.Own = from->Own;
      }
  } else if (!holdsVar(t)) {
    P.Tokens = &t;
  } else if (resolvingDepth < kMaxResolvingDepth) {
    // Its own variables are worked out in turn, up to a depth: a longer
    // chain is taken for a cycle rather than followed down the stack.
    ++resolvingDepth;
    std::shared_ptr<TCSSValue> value;
    if (!findSubstituted(P.Value, value)) {
      // Kept as a value of its own, so the elements declaring it alike
      // share one copy as they do other values.
      value = std::make_shared<TCSSValue>();
      std::vector<String> resolving;
      std::vector<TCSSVariableUse> uses;
      TSubstitution sub{value->Tokens, resolving};
      sub.Work = FSubstituted->CustomWork;
      sub.Uses = &uses;
      if (!substituteRange(t, 0, t.size(), sub)) value.reset();
      FSubstituted->CustomWork = sub.Work;
      // Past a bound of this element's own the answer is not the rule's.
      if (!sub.TooLong) keepSubstitutedFor(P.Value, std::move(uses), value);
    }
    if (value) {
      P.Own = std::shared_ptr<const TCSSTokens>(value, &value->Tokens);
      P.Tokens = P.Own.get();
    }
    --resolvingDepth;
  }
  P.State = TCustomProperty::kResolved;
  return P.Tokens;
}

const TBaseElementStyle::TCustomProperty* TBaseElementStyle::customProperty(StringView Name) const {
  // The element's own declaration, else the nearest ancestor's: a custom
  // property inherits. A rule that matches none of them (a theme class
  // not set, a media query that does not hold) gives nothing.
  const uint32_t hash = CustomPropertyHash(Name);
  auto found = [&](const TBaseElementStyle* s) -> const TCustomProperty* {
    TCustomProperty* p = s->ownCustomEntry(hash, Name);
    if (p) s->resolvedTokens(*p);
    return p;
  };
  if (customScopes.Owner != this) {
    for (const TBaseElementStyle* s = this; s; s = s->parentStyle())
      if (const TCustomProperty* p = found(s)) return p;
    return nullptr;
  }
  if (!customScopes.Built) {
    customScopes.Styles.clear();
    for (const TBaseElementStyle* s = this; s; s = s->parentStyle())
      if (s->FSubstituted && !s->FSubstituted->Custom.empty()) customScopes.Styles.push_back(s);
    customScopes.Built = true;
  }
  for (const TBaseElementStyle* s : customScopes.Styles)
    if (const TCustomProperty* p = found(s)) return p;
  return nullptr;
}

const TCSSTokens* TBaseElementStyle::VariableTokens(StringView Name) const {
  const TCustomProperty* p = customProperty(Name);
  return p ? p->Tokens : nullptr;
}

bool TBaseElementStyle::substituteVariables(const TCSSTokens& In, TCSSTokens& Out, std::vector<String>& Resolving,
                                            std::vector<TCSSVariableUse>* Uses) const {
  TSubstitution sub{Out, Resolving};
  sub.Uses = Uses;
  return substituteRange(In, 0, In.size(), sub);
}

bool TBaseElementStyle::sameVariables(const std::vector<TCSSVariableUse>& Uses) const {
  for (const TCSSVariableUse& u : Uses) {
    const TCustomProperty* p = customProperty(u.Name);
    const TCSSTokens* now = p ? p->Tokens : nullptr;
    if (now != u.Tokens || (now && tokensHash(*p) != u.Hash)) return false;
  }
  return true;
}

uint64_t TBaseElementStyle::tokensHash(const TCustomProperty& P) {
  // Worked out once per declaring element, however many read it.
  auto& p = const_cast<TCustomProperty&>(P);
  if (!p.HasHash) {
    p.TokensHash = p.Tokens ? CSSTokensHash(*p.Tokens) : 0;
    p.HasHash = true;
  }
  return p.TokensHash;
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
    ++VarSubstitutionCount();
    i = call.End;
    const size_t mark = Sub.Out.size();
    const bool cycle = Sub.Resolving.size() >= kMaxDepth ||
                       std::find(Sub.Resolving.begin(), Sub.Resolving.end(), call.Name) != Sub.Resolving.end();
    const TCustomProperty* custom = cycle ? nullptr : customProperty(call.Name);
    const TCSSTokens* value = custom ? custom->Tokens : nullptr;
    if (Sub.Uses) Sub.Uses->push_back({String(call.Name), value, value ? tokensHash(*custom) : 0});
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
  // Another element whose variables give the same tokens substituted the
  // value already: its copy is shared.
  std::shared_ptr<TCSSValue> value;
  if (!findSubstituted(V, value)) {
    std::vector<TCSSVariableUse> uses;
    value = substitutedValue(V, uses);
    keepSubstitutedFor(V, std::move(uses), value);
  }
  return keepSubstituted(std::move(value));
}

bool TBaseElementStyle::findSubstituted(PCSSValue V, std::shared_ptr<TCSSValue>& Value) const {
  if (!V->Section) return false;
  const auto it = V->Section->SubstitutedValues.find(V);
  if (it == V->Section->SubstitutedValues.end()) return false;
  for (const TCSSSection::TSubstitutedValue& kept : it->second)
    if (sameVariables(kept.Uses)) {
      Value = kept.Value;
      return true;
    }
  return false;
}

void TBaseElementStyle::keepSubstitutedFor(PCSSValue V, std::vector<TCSSVariableUse> Uses,
                                           std::shared_ptr<TCSSValue> Value) {
  if (!V->Section) return;
  // A few per value: a page whose variables differ from element to
  // element keeps the last ones.
  auto& kept = V->Section->SubstitutedValues[V];
  if (kept.size() >= TCSSSection::kSubstitutedPerValue) kept.erase(kept.begin());
  kept.push_back({std::move(Uses), std::move(Value)});
}

PCSSValue TBaseElementStyle::keepSubstituted(std::shared_ptr<TCSSValue> Value) {
  if (!Value) return nullptr;
  if (!FSubstituted) FSubstituted = std::make_unique<TSubstitutions>();
  FSubstituted->Now.push_back(std::move(Value));
  return FSubstituted->Now.back().get();
}

namespace {

// Whether a substituted length can be a length: a word such as a colour
// name, a string, a colour or another function cannot, and the
// declaration is then invalid at computed-value time (the property takes
// its inherited or initial value, not 0). A value read as written is
// checked when it is read.
bool fitsLength(const TCSSTokens& T) {
  static constexpr StringView kWords[] = {
      u"auto", u"inherit", u"initial", u"unset", u"normal", u"none", u"left", u"top", u"center", u"right",
      u"bottom", u"thin", u"medium", u"thick", u"xx-small", u"x-small", u"small", u"large", u"x-large",
      u"xx-large", u"xxx-large", u"smaller", u"larger", u"content", u"min-content", u"max-content",
      u"fit-content"};
  for (size_t i = 0; i < T.size();) {
    const TCSSToken& t = T[i];
    switch (t.CType) {
      case ctNumber: case ctPercentage: case ctDimension: case ctSlash: case ctComma: break;
      case ctIdent:
        if (std::none_of(std::begin(kWords), std::end(kWords), [&](StringView w) { return SameTextAscii(t.Name, w); }))
          return false;
        break;
      case ctFunction: {
        if (!SameTextAscii(t.Name, u"calc")) return false;
        // Past the function's own tokens.
        int depth = 0;
        size_t j = i + 1;
        for (; j < T.size(); ++j) {
          if (T[j].CType == ctOpenPar) ++depth;
          else if (T[j].CType == ctClosePar && --depth <= 0) break;
        }
        i = j + 1;
        continue;
      }
      case ctDelimiter:
        if (t.Name == u"/") break;
        return false;
      default: return false;
    }
    ++i;
  }
  return true;
}

}  // namespace

std::shared_ptr<TCSSValue> TBaseElementStyle::substitutedValue(PCSSValue V, std::vector<TCSSVariableUse>& Uses) const {
  // A value whose variables give nothing is invalid when it is computed,
  // and the property then acts as if it were unset. The tokens are
  // substituted first, so such a value (most, where variables are missing)
  // costs no copy of the declaration.
  TCSSTokens tokens;
  std::vector<String> resolving;
  if (!substituteVariables(V->Tokens, tokens, resolving, &Uses) || tokens.empty()) return nullptr;
  auto copy = std::make_shared<TCSSValue>(*V);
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
  if (copy->PropRec && copy->PropRec->Kind == cptLength && !copy->Inherit && !fitsLength(copy->Tokens)) return nullptr;
  if (!PrepareCSSValue(*copy, nullptr) || copy->Unset) return nullptr;
  return copy;
}

}  // namespace ht
