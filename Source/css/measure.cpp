/*
 * Reads CSS lengths from tokens or plain text into a number, a unit and flags, and converts them
 * to pixels only when asked. Decode and Parse fill the measure; ToPixels and ToIntPixels then
 * resolve it through Style, which supplies font sizes, viewport and zoom, and through Parent, the
 * base for percentages. Both must be set before converting units that depend on them. A calc()
 * expression is kept as a pointer to its tokens and evaluated again at each conversion, so those
 * tokens must outlive the measure.
 */
#include "css/measure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "markup/str_utils.h"

namespace ht {

namespace {

constexpr int defaultFontSize = DefaultFontSizePx;

struct TKeywordValue {
  StringView Keyword;
  float Value;
  TMeasureUnit Unit;
  TMeasureFlag Flag;  // mfChanged: none
};

// Length keywords that set a value.
constexpr TKeywordValue keywordValues[] = {
    {u"left", 0, muPercent, mfLeft},     {u"top", 0, muPercent, mfTop},
    {u"center", 50, muPercent, mfCenter}, {u"right", 100, muPercent, mfRight},
    {u"bottom", 100, muPercent, mfBottom}, {u"thin", 1, muPX, mfChanged},
    {u"medium", 2, muPX, mfChanged},     {u"thick", 3, muPX, mfChanged},
    {u"xx-small", 9, muPX, mfChanged},   {u"x-small", 10, muPX, mfChanged},
    {u"small", 14, muPX, mfChanged},     {u"large", 22, muPX, mfChanged},
    {u"x-large", 24, muPX, mfChanged},   {u"xx-large", 26, muPX, mfChanged},
    {u"smaller", 80, muPercent, mfChanged}, {u"larger", 120, muPercent, mfChanged},
};

// Differs from RoundHalfAway only on halves: 2.5 gives 2 and 3.5 gives 4. NaN gives 0.
int roundHalfEven(double x) {
  if (std::isnan(x)) return 0;
  return RoundHalfAway(std::nearbyint(x));  // saturates; exact for whole numbers
}

// A length unit's value at zoom 1, in single precision except the two
// double-precision divisions; `length` is false for %, times, angles and
// bare numbers. `rootRem` is set for rem at an element without parent, which
// converts to whole pixels.
double unzoomedLength(const TMeasure& m, float v, bool& length, bool& rootRem) {
  length = true;
  rootRem = false;
  switch (m.FMUnit) {
    case muPX: return v;
    case muIN: return v * 96.0f;
    case muMM: return double(v * 96.0f) / 25.4;
    // 12pt gives 12 * 96 / 72 = 16 pixels.
    case muPt: return v * 96.0f / 72.0f;
    case muCM: return double(v * 96.0f) / 2.54;
    case muEM: return v * float(m.Style ? m.Style->MeasureFontSize() : defaultFontSize);
    case muEX: return v * 11.0f;
    case muPC: return v * 96.0f / 6.0f;
    case muREM: {
      int px;
      if (m.Style && m.Style->MeasureRootFontSize(px)) return v * float(px);
      rootRem = true;
      return v * float(defaultFontSize);
    }
    case muVW:
    case muVH:
    case muVMin:
    case muVMax: {
      float w, h, scale;
      // Without a viewport, or with a scale of 0, the unit still counts as a length, of 0 pixels.
      // Otherwise 50vw of a width of 800 at scale 2 gives 200.
      if (!m.Style || !m.Style->MeasureViewport(w, h, scale) || scale == 0) return 0;
      const float extent = m.FMUnit == muVW   ? w
                           : m.FMUnit == muVH ? h
                           : m.FMUnit == muVMin ? std::min(w, h)
                                                : std::max(w, h);
      return v * extent / 100.0f / scale;
    }
    default:
      length = false;
      return 0;
  }
}

// Percentages, times, angles and bare numbers: never zoomed.
float relativeValue(const TMeasure& m, float v) {
  // A percentage without a base is 0, while a bare number without one stands for itself. With a
  // base of 20, 150% and 1.5 both give 30.
  if (m.FMUnit == muPercent) return m.Parent ? *m.Parent * v / 100.0f : 0.0f;
  return m.Parent ? *m.Parent * v : v;
}

// Writes at most three decimals without trailing zeros: 12.5 comes out of "12.500" and 3 out of
// "3.000". A tiny negative value would end as "-0", hence the last test.
String formatValue(float v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::fixed, 3);
  std::string s(buf, res.ptr);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return AsciiToString(s);
}

// Smaller numbers bind tighter. A ")" ranks last so that it makes evalCalc apply the operators
// waiting before it, and "(" ranks below all, so evalCalc has to stop at it explicitly.
int precedence(char16_t op) {
  switch (op) {
    case u'n': return 0;  // negation
    case u'*':
    case u'/': return 1;
    case u'+':
    case u'-': return 2;
    case u')': return 3;
    default: return -1;  // "("
  }
}

}  // namespace

void TMeasure::Init(const TMeasureContext* AStyle) {
  FValue = 0;
  FMUnit = muNone;
  Flags = 0;
  Style = AStyle;
  Parent = nullptr;
  Calc = nullptr;
}

// Auto is stored as the absence of mfNotAuto. FValue is left alone, so callers wanting 0 set it
// themselves.
void TMeasure::SetAuto(bool Value) {
  if (Value) {
    Exclude(mfNotAuto);
    Calc = nullptr;
  } else {
    Include(mfNotAuto);
  }
}

float TMeasure::SetValue(float X) {
  // An equal number changes nothing, flags and Calc included. The NaN tests are there because NaN
  // compares unequal even to itself.
  if (X != FValue || std::isnan(X) || std::isnan(FValue)) {
    FValue = X;
    Include(mfNotAuto);
    if (X == 0)
      Include(mfZero);
    else
      Exclude(mfZero);
    Exclude(mfInitial);
    Calc = nullptr;
  }
  return FValue;
}

void TMeasure::SetPixels(float X) {
  SetValue(X);
  // Needed because SetValue leaves the flags alone when the number is unchanged, as with 0 on a
  // measure just initialised.
  Include(mfNotAuto);
  FMUnit = muPX;
}

// Style is not copied: the target keeps its own, so em, rem and zoom resolve for its own node.
// Calc and Parent are shared pointers to data owned elsewhere.
void TMeasure::Assign(const TMeasure& Source) {
  FValue = Source.FValue;
  FMUnit = Source.FMUnit;
  Flags = Source.Flags;
  Calc = Source.Calc;
  Parent = Source.Parent;
}

void TMeasure::Decode(const TCSSTokenSequence& Sequence) {
  Flags = MeasureFlags(mfNotAuto);
  Calc = nullptr;
  // An empty sequence leaves the former number and unit, now marked as not auto.
  if (Sequence.Eof || !Sequence.T) return;
  decodeToken(*Sequence.T, Sequence.FPTokens);
}

void TMeasure::decodeToken(const TCSSToken& Token, const TCSSTokens* List) {
  Flags = MeasureFlags(mfNotAuto);
  Calc = nullptr;
  switch (Token.CType) {
    case ctNumber:
      SetValue(Token.AsFloat);
      FMUnit = muPX;
      return;
    case ctPercentage:
      SetValue(Token.AsFloat);
      FMUnit = muPercent;
      return;
    case ctDimension:
      SetValue(Token.AsFloat);
      FMUnit = Token.MUnit;
      return;
    case ctFunction:
      // A function other than calc leaves no flags, so the measure reads as auto. Inside evalCalc
      // List is null, so no nested expression is stored.
      Flags = 0;
      if (List && SameTextAscii(Token.Name, u"calc")) {
        Calc = List;
        Include(mfNotAuto);
      }
      return;
    case ctIdent:
      break;
    default:
      return;
  }
  const StringView name = Token.Name;
  if (SameTextAscii(name, u"auto")) {
    // SetAuto does not touch the number, so it is cleared here.
    FValue = 0;
    SetAuto(true);
  } else if (SameTextAscii(name, u"inherit")) {
    Include(mfInherit);
  } else if (SameTextAscii(name, u"initial")) {
    Include(mfInitial);
    // With mfNotAuto gone, initial also reads as auto, unlike normal, which is a set value of 0
    // carrying mfInitial.
    Exclude(mfNotAuto);
  } else if (SameTextAscii(name, u"normal")) {
    Flags = MeasureFlags(mfNotAuto, mfInitial);
    FMUnit = muNone;
    FValue = 0;
  } else if (SameTextAscii(name, u"none")) {
    Flags = 0;
  } else {
    for (const TKeywordValue& k : keywordValues) {
      if (!SameTextAscii(name, k.Keyword)) continue;
      SetValue(k.Value);
      // A keyword becomes an ordinary measure: center is 50% with mfCenter. An unknown word falls
      // out of the loop and leaves number and unit as they were.
      FMUnit = k.Unit;
      if (k.Flag != mfChanged) Include(k.Flag);
      return;
    }
  }
}

// Lists the words decodeToken understands, so a keyword added to one must be added to the other.
// The table is shared; the five special words are not.
bool TMeasure::ReadsKeyword(StringView Name) {
  for (const StringView known : {u"auto", u"inherit", u"initial", u"normal", u"none"})
    if (SameTextAscii(Name, known)) return true;
  for (const TKeywordValue& k : keywordValues)
    if (SameTextAscii(Name, k.Keyword)) return true;
  return false;
}

// Evaluates with a stack of values and a stack of waiting operators. In 10px + 2 * 5px at zoom 1,
// "*" binds tighter than the waiting "+", so both wait; the closing ")" applies "*" to get 10,
// then "+" to get 20. An expression without operands gives 0.
float TMeasure::evalCalc() const {
  std::vector<float> values;
  std::vector<char16_t> ops;
  auto apply = [&](char16_t op) {
    if (op == u'n') {
      if (!values.empty()) values.back() = -values.back();
      return;
    }
    // An operator short of operands is dropped rather than reading an empty stack.
    if (op == u'(' || values.size() < 2) return;
    const float b = values.back();
    values.pop_back();
    float& a = values.back();
    switch (op) {
      case u'+': a += b; break;
      case u'-': a -= b; break;
      case u'*': a *= b; break;
      case u'/':
        if (b != 0) a /= b;  // a division by 0 keeps the dividend
        break;
    }
  };
  // Operands are converted by a copy without Calc, so they never recurse.
  TMeasure operand = *this;
  operand.Calc = nullptr;
  bool operandExpected = true;
  const TCSSTokens& tokens = *Calc;
  // Groups open inside the expression: the ")" met with none open closes
  // calc() itself, and what follows it (a second value of the property)
  // is not part of the expression.
  int open = 0;
  // Starts after the first two tokens, the function calc and its "(".
  for (size_t i = 2; i < tokens.size(); ++i) {
    const TCSSToken& t = tokens[i];
    if (t.CType == ctSpace || t.CType == ctComment) continue;
    if (t.CType == ctOpenBr) {
      ops.push_back(u'(');
      ++open;
      continue;
    }
    // "-(" comes as a function named "-" followed by "(".
    const char16_t c = t.Name.size() == 1 ? t.Name[0] : 0;
    const bool isOperator = t.CType != ctString && (c == u'+' || c == u'-' || c == u'*' || c == u'/' ||
                                                    c == u'(' || c == u')');
    // A nested function (such as calc) groups like a parenthesis: its "("
    // follows as a token of its own.
    if (!isOperator && t.CType == ctFunction) continue;
    if (!isOperator) {
      operand.decodeToken(t, nullptr);
      // The operand copy carries Style and Parent, so font-relative units and percentages resolve
      // inside the expression too.
      values.push_back(operand.ToPixels());
      operandExpected = false;
      continue;
    }
    // A minus where a value is expected negates, as at the start or after another operator;
    // elsewhere it subtracts.
    if (c == u'-' && operandExpected) {
      ops.push_back(u'n');
      continue;
    }
    // Equal precedence also applies the waiting operator first, which makes the order left to
    // right: 10 - 4 - 3 gives 3. Only ")" may remove a "(", and it stops there.
    while (!ops.empty() && precedence(ops.back()) <= precedence(c)) {
      if (c != u')' && ops.back() == u'(') break;
      const char16_t top = ops.back();
      ops.pop_back();
      apply(top);
      if (top == u'(') break;
    }
    if (c == u')') {
      // A closed group is a value, so a minus after it subtracts.
      operandExpected = false;
      if (open-- == 0) break;
    } else {
      if (c == u'(') ++open;
      ops.push_back(c);
      operandExpected = true;
    }
  }
  return values.empty() ? 0.0f : values.back();
}

// Stores the current result as pixels but keeps the expression, so ToPixels, which looks at Calc
// before FValue, still evaluates it afresh.
void TMeasure::DecodeCalc() {
  if (!Calc) return;
  const TCSSTokens* calc = Calc;
  FValue = evalCalc();
  FMUnit = muPX;
  Calc = calc;
  Include(mfNotAuto);
}

void TMeasure::Parse(StringView Text) {
  if (Text.empty()) return;
  const float formerValue = FValue;
  const bool formerAuto = GetAuto();
  // Puts back number and auto state after unreadable text.
  auto restore = [&] {
    FValue = formerValue;
    SetAuto(formerAuto);
  };
  if (Text == u"auto") {
    FValue = 0;
    SetAuto(true);
    return;
  }
  Include(mfNotAuto);
  if (Text == u"inherit") {
    Include(mfInherit);
    return;
  }
  Exclude(mfInherit);
  size_t n = 0;
  while (n < Text.size() && (Text[n] == u'-' || Text[n] == u'.' || (Text[n] >= u'0' && Text[n] <= u'9'))) ++n;
  if (n == 0) {
    restore();
    return;
  }
  FMUnit = muNone;
  float value = float(FastStrToFloat(Text.substr(0, n)));
  const char16_t c1 = n < Text.size() ? Text[n] : 0;
  const char16_t c2 = n + 1 < Text.size() ? Text[n + 1] : 0;
  TMeasureUnit unit = muNone;
  switch (c1) {
    case u'%': unit = muPercent; break;
    case u'c':
      if (c2 == u'm') unit = muCM;
      break;
    case u'e':
      if (c2 == u'm') {
        unit = muEM;
      } else if (c2 == u'x') {
        // An "e" can begin em, ex or an exponent, so the next character decides: 2e3 becomes 2000
        // without a unit.
        unit = muEX;
      } else if (c2 == u'-' || (c2 >= u'0' && c2 <= u'9')) {
        size_t e = n + 1;
        while (e < Text.size() && (Text[e] == u'-' || (Text[e] >= u'0' && Text[e] <= u'9'))) ++e;
        const double exponent = FastStrToFloat(Text.substr(n + 1, e - n - 1));
        value = float(value * std::pow(10.0, std::trunc(exponent)));
      }
      break;
    case u'i':
      if (c2 == u'n') unit = muIN;
      break;
    case u'm':
      if (c2 == u'm') unit = muMM;
      break;
    case u'p':
      if (c2 == u'x') unit = muPX;
      else if (c2 == u't') unit = muPt;
      else if (c2 == u'c') unit = muPC;
      break;
    case u'r': unit = muREM; break;
    case u's':
      // A letter after "s" rules out seconds, which leaves units such as svh to the viewport test
      // below.
      if (!IsAsciiLetter(c2)) unit = muS;
      break;
    case u'v':
      if (c2 == u'w') unit = muVW;
      else if (c2 == u'h') unit = muVH;
      break;
    default: break;
  }
  // A viewport unit in any of its forms (vmin, svh, dvw...) is read whole.
  size_t letters = n;
  while (letters < Text.size() && IsAsciiLetter(Text[letters])) ++letters;
  if (TMeasureUnit named; letters > n && MeasureUnitOf(Text.substr(n, letters - n), named) &&
                          (named == muVW || named == muVH || named == muVMin || named == muVMax))
    unit = named;
  // A number too large for the measure is unreadable: keep the former value.
  if (!std::isfinite(value)) {
    restore();
    return;
  }
  SetValue(value);
  FMUnit = unit;
}

// A calc() is written as its current pixel result, and a zero without its unit.
String TMeasure::AsString() const {
  if (GetAuto()) return u"auto";
  if (Calc) return formatValue(evalCalc()) + u"px";
  if (Has(mfZero)) return u"0";
  return formatValue(FValue) + String(MeasureUnitText(FMUnit));
}

// Auto gives 0 just as a real zero does, so a caller that must tell them apart has to ask GetAuto.
float TMeasure::ToPixels() const {
  if (GetAuto()) return 0;
  if (Calc) return evalCalc();
  if (Has(mfZero)) return 0;
  bool length, rootRem;
  const float v = float(unzoomedLength(*this, FValue, length, rootRem));
  if (!length) return relativeValue(*this, FValue);
  const float zoom = Style ? Style->MeasureZoom() : 1.0f;
  // Rounding comes after the zoom, so the zoomed size is a whole number of pixels.
  if (rootRem) return float(RoundHalfAway(double(zoom * v)));
  return zoom * v;
}

// Rounds the double from unzoomedLength directly at zoom 1, but goes through single precision at
// any other zoom. At zoom 1 em rounds halves to even: 1.5em of a 15 pixel font is 22.5 and gives
// 22.
int TMeasure::ToIntPixels() const {
  if (GetAuto()) return 0;
  if (Calc) return RoundHalfAway(evalCalc());
  if (Has(mfZero)) return 0;
  bool length, rootRem;
  const double v = unzoomedLength(*this, FValue, length, rootRem);
  if (!length) return RoundHalfAway(relativeValue(*this, FValue));
  const float zoom = Style ? Style->MeasureZoom() : 1.0f;
  if (zoom == 1.0f) return FMUnit == muEM ? roundHalfEven(v) : RoundHalfAway(v);
  return RoundHalfAway(double(zoom * float(v)));
}

}  // namespace ht
