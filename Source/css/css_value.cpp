// Value preparation and declaration text.
#include "css/css_value.h"

#include "css/colors.h"
#include "css/css_section.h"
#include "markup/crc32.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace ht {

// Names are compared as string views made at compile time: a char16_t
// literal's length is otherwise counted unit by unit at every comparison,
// and every declaration of a sheet makes a dozen of them.
using namespace std::string_view_literals;

namespace {

// The properties the general per-property routine acts on (the SVG ones
// for the SVG element style). Every other property is only read from the
// declarations, so its values get no routine at all.
bool takesApplyProp(TCSSProperty id) {
  switch (id) {
    case cspPosition: case cspTransition: case cspTextDecorationLine: case cspTextDecoration:
    case cspFontStyle: case cspBackgroundColor: case cspBackgroundImage: case cspBackgroundPositionX:
    case cspbackgroundPositionY: case cspBackgroundPosition: case cspBackgroundAttachment:
    case cspBackgroundSize: case cspVisibility: case cspZIndex: case cspDirection: case cspWordWrap:
    case cspWordBreak: case cspClipPath: case cspDominantBaseline: case cspFill: case cspFillRule:
    case cspStroke: case cspStrokeWidth: case cspStopColor: case cspStopOpacity: case cspStrokeDasharray:
    case cspStrokeDashoffset: case cspStrokeLinejoin: case cspStrokeLinecap: case cspShapeRendering:
    case cspTextAnchor: case cspZoom: case cspHyphens: case cspAnimation: case cspAnimationName:
    case cspAnimationDuration: case cspAnimationTimingFunction: case cspClear: case cspCounterReset:
    case cspCounterIncrement: case cspTransitionDuration:
      return true;
    default:
      return false;
  }
}

// Whether the counter() and counters() calls of a content value take the
// arguments they are made for: a name, then for counters() its separator
// string, then at most a style name. A browser drops the whole declaration
// otherwise, so a style sheet's fallback content wins over a mistaken one.
bool contentWithinGrammar(const TCSSTokens& t) {
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].CType != ctFunction) continue;
    const bool counter = SameTextAscii(t[i].Name, u"counter"sv), counters = SameTextAscii(t[i].Name, u"counters"sv);
    if (!counter && !counters) continue;
    // One token a comma-separated argument, blanks aside.
    std::vector<const TCSSToken*> args;
    bool open = false;
    size_t j = i + 1;
    if (j < t.size() && t[j].CType == ctOpenPar) ++j;
    for (; j < t.size() && t[j].CType != ctClosePar; ++j) {
      const TCSSToken& a = t[j];
      if (a.CType == ctSpace) continue;
      if (a.CType == ctComma) {
        if (!open) return false;
        open = false;
        continue;
      }
      if (open) return false;
      args.push_back(&a);
      open = true;
    }
    if (!open) return false;  // no arguments, or a comma at the end
    i = j;
    const size_t least = counters ? 2 : 1;
    if (args.size() < least || args.size() > least + 1) return false;
    if (args[0]->CType != ctIdent) return false;
    if (counters && args[1]->CType != ctString) return false;
    if (args.size() > least && args.back()->CType != ctIdent) return false;
  }
  return true;
}

// The text-decoration line bits of a value: underline 4, line-through 8.
// Whether a value keeps to its property's grammar where a browser would
// drop it as a whole: one value where one is meant (so "50.1.1%", read as
// two numbers, is no height), no negative sizes, at most two lengths for
// border-spacing, and z-index an integer.
// A function (calc) is left to its own reading.
bool withinGrammar(const TCSSValue& Value, const TCSSPropRec& Rec) {
  const TCSSTokens& t = Value.Tokens;
  const TCSSToken& first = t.front();
  auto isNumeric = [](const TCSSToken& x) {
    return x.CType == ctNumber || x.CType == ctPercentage || x.CType == ctDimension;
  };
  if (Rec.Id == cspContent) return contentWithinGrammar(t);
  if (Rec.Id == cspZIndex) {
    if (t.size() != 1) return false;
    if (first.CType == ctIdent) return SameTextAscii(first.Name, u"auto"sv);
    return first.CType == ctNumber && first.Name.find_first_of(u".eE"sv) == String::npos;
  }
  // A number of a unit this engine does not read ("10fr", "2foo") is no
  // length: read as another unit, or as 0, it would size the box wrongly.
  if (Rec.Kind == cptLength)
    for (const TCSSToken& x : t)
      if (x.CType == ctIdent && !x.Name.empty() &&
          (IsAsciiDigit(x.Name[0]) || x.Name[0] == u'.' ||
           ((x.Name[0] == u'-' || x.Name[0] == u'+') && x.Name.size() > 1 &&
            (IsAsciiDigit(x.Name[1]) || x.Name[1] == u'.'))))
        return false;
  bool single = false, nonNegative = false;
  size_t most = 0;  // the most values the property takes, 0 for no bound
  switch (Rec.Id) {
    case cspWidth: case cspHeight: case cspMinWidth: case cspMinHeight: case cspMaxWidth: case cspMaxHeight:
    case cspPaddingTop: case cspPaddingRight: case cspPaddingBottom: case cspPaddingLeft:
    case cspBorderTopWidth: case cspBorderRightWidth: case cspBorderBottomWidth: case cspBorderLeftWidth:
    case cspOutlineWidth: case cspFontSize: case cspLineHeight:
      single = nonNegative = true;
      break;
    case cspMarginTop: case cspMarginRight: case cspMarginBottom: case cspMarginLeft:
    case cspLeft: case cspTop: case cspRight: case cspBottom: case cspTextIndent:
      single = true;
      break;
    case cspPadding: case cspBorderWidth:
      nonNegative = true;
      break;
    case cspBorderSpacing:
      nonNegative = true;
      most = 2;
      break;
    default: return true;
  }
  // A single length that is a keyword or function this engine cannot read
  // (fit-content, max-content, min(), clamp()) would read as 0: the
  // declaration is dropped instead, so the value it would override stays.
  if (single) {
    if (first.CType == ctIdent && t.size() == 1 && !TMeasure::ReadsKeyword(first.Name)) return false;
    if (first.CType == ctFunction && !SameTextAscii(first.Name, u"calc"sv)) return false;
  }
  for (const TCSSToken& x : t)
    if (x.CType == ctFunction) return true;
  if (single && t.size() != 1) return false;
  if (most && t.size() > most) return false;
  if (nonNegative)
    for (const TCSSToken& x : t)
      if (isNumeric(x) && x.AsFloat < 0) return false;
  return true;
}

uint32_t decorationBits(const TCSSTokens& tokens) {
  uint32_t bits = 0;
  for (const TCSSToken& t : tokens) {
    if (t.CType != ctIdent) continue;
    if (SameTextAscii(t.Name, u"underline"sv)) bits |= 4;
    else if (SameTextAscii(t.Name, u"line-through"sv)) bits |= 8;
  }
  return bits;
}

// The routine that applies the value: shorthands and properties with
// special rules have their own, others go through the property's apply
// procedure when it has one.
TCSSApplyProc applyProcOf(const TCSSValue& Value) {
  if (Value.Name == u"background"sv) return capApplyBackground;
  if (Value.Name == u"display"sv) return capApplyDisplay;
  if (Value.Name == u"font-weight"sv) return capApplyFontWeight;
  if (Value.Name == u"white-space"sv) return capApplyWhiteSpace;
  return Value.PropRec && takesApplyProp(Value.PropRec->Id) ? capCallApplyProp : capNone;
}

bool prepareColor(TCSSValue& Value) {
  TCSSTokenSequence seq;
  seq.Init(Value.Tokens);
  uint32_t c = 0;
  if (!seq.ReadColor(c)) return false;
  Value.Tokens[0].SetCompiled(c);
  return true;
}

// A keyword compiles to its enumeration value; an unknown one to the marker
// (valid only for font-weight, whose numbers are read later).
bool prepareKeyword(TCSSValue& Value, const TCSSPropRec& rec) {
  TCSSToken& first = Value.Tokens[0];
  if (!rec.EnumType) {
    first.SetCompiled(0);
    return true;
  }
  int v = 0;
  // A function's name is its keyword too: "position: running(footer)".
  const bool named = first.CType == ctIdent || first.CType == ctNumber || first.CType == ctFunction;
  if (named && TryGetEnumValue(rec.EnumPrefix, first.Name, rec.EnumType, v)) {
    // The line bits are what computed style reads for text-decoration-line;
    // the keyword only has to be valid.
    first.SetCompiled(rec.Id == cspTextDecorationLine ? decorationBits(Value.Tokens) : uint32_t(v));
    return true;
  }
  // "collapse" hides a box as "hidden" does; only table rows and columns
  // would give up their room, and those keep it here.
  if (rec.Id == cspVisibility && first.CType == ctIdent && SameTextAscii(first.Name, u"collapse"sv)) {
    first.SetCompiled(uint32_t(cvHidden));
    return true;
  }
  first.SetCompiled(UnknownKeywordMarker);
  return rec.Id == cspFontWeight;
}

// One or two lengths; a calc() expression is kept by the section so the
// measure can point into it.
void prepareLength(TCSSValue& Value, const TCSSPropRec& rec, TCSSSection* Section) {
  const TCSSToken& first = Value.Tokens[0];
  Value.Measure.Init(nullptr);
  Value.Measure2.Init(nullptr);
  TCSSTokenSequence seq;
  const bool calc = first.CType == ctFunction && SameTextAscii(first.Name, u"calc"sv);
  if (calc && Section)
    seq.Init(*const_cast<TCSSTokens*>(Section->AddCalcValue(Value.Tokens)));
  else
    seq.Init(Value.Tokens);
  Value.Measure.Decode(seq);
  // A calc() value spans all its tokens: there is no second length.
  if (calc || seq.Count <= 1 || first.Name == u"/"sv) {
    Value.Measure2.Flags = MeasureFlags(mfInitial);
  } else {
    seq.Next();
    Value.Measure2.Decode(seq);
  }
  if (rec.Id == cspLineHeight && first.CType != ctPercentage && first.CType != ctDimension)
    Value.Measure.FMUnit = muNone;
  else if (rec.Id == cspFontSize && SameTextAscii(first.Name, u"medium"sv))
    Value.Measure.SetPixels(18);
}

}  // namespace

const String& TCSSPropName::emptyText() {
  static const String empty;
  return empty;
}

TCSSPropName& TCSSPropName::operator=(StringView Text) {
  if (Text.empty()) {
    fText.reset();
    return *this;
  }
  // The names met lately on this thread, in a small table where each name
  // may stand in either of two slots: a sheet repeats its custom properties
  // from rule to rule, and a name that finds both its slots taken by others
  // only costs a string of its own. A framework's sheet names a couple of
  // thousand custom properties: the table has room for that many to stay,
  // and the second slot keeps two names that meet in one from pushing each
  // other out by turns.
  thread_local std::array<std::shared_ptr<const String>, 4096> recent;
  uint32_t h = 2166136261u;
  for (const char16_t c : Text) h = (h ^ c) * 16777619u;
  constexpr uint32_t mask = uint32_t(recent.size() - 1);
  std::shared_ptr<const String>& first = recent[(h ^ (h >> 15)) & mask];
  std::shared_ptr<const String>& second = recent[(h >> 20 ^ h * 0x9E3779B1u >> 19) & mask];
  if (first && SameUnits(*first, Text)) {
    fText = first;
  } else if (second && SameUnits(*second, Text)) {
    fText = second;
  } else {
    std::shared_ptr<const String>& slot = !first || second ? first : second;
    slot = std::make_shared<const String>(Text);
    fText = slot;
  }
  return *this;
}

namespace {

// Token.Name from the name as written, once Name is set: Name's own text
// when the two agree, else a string of its own. Written may be the text
// Token.Name holds, which is then kept.
void setWrittenName(TCSSValue& Value, StringView Written) {
  if (SameUnits(Value.Name, Written))
    Value.Token.Name = Value.Name;
  else if (Written.data() != Value.Token.Name.str().data())
    Value.Token.Name = Written;
}

}  // namespace

bool PrepareCSSValue(TCSSValue& Value, TCSSSection* Section) {
  return PrepareCSSValue(Value, Section, StringView(Value.Token.Name));
}

bool PrepareCSSValue(TCSSValue& Value, TCSSSection* Section, StringView Written) {
  // Lowered on the stack: a registered name is then taken from the registry
  // without a string of the value's own.
  const StringView written = Written;
  char16_t shortName[64];
  String longName;
  StringView lowered;
  if (written.size() <= std::size(shortName)) {
    for (size_t i = 0; i < written.size(); ++i) shortName[i] = AsciiLower(written[i]);
    lowered = StringView(shortName, written.size());
  } else {
    longName.assign(written);
    for (char16_t& c : longName) c = AsciiLower(c);
    lowered = longName;
  }
  Value.ApplyProc = capNone;
  if (lowered.empty() || Value.Tokens.empty()) {
    Value.Name = lowered;
    setWrittenName(Value, written);
    return true;
  }
  // A custom property ("--name") is never registered: not looked up.
  TCSSPropRec* registered = lowered.starts_with(u"--"sv) ? nullptr : FindCSSProp(lowered);
  if (registered)
    Value.Name.Share(registered->Name);
  else
    Value.Name = lowered;
  setWrittenName(Value, written);
  for (TCSSToken& t : Value.Tokens) {
    if (t.CType != ctHash || t.Compiled) continue;
    // In a style sheet a colour has 3, 4, 6 or 8 digits; any other count
    // (markup's attributes are laxer) leaves the hash no colour.
    const size_t digits = t.Name.size();
    if (digits != 3 && digits != 4 && digits != 6 && digits != 8) {
      t.SetCompiled(clInvalid);
      continue;
    }
    // "#" and a colour's digits fit on the stack; "#rrggbbaa" is past a
    // string's inline room.
    char16_t hash[16];
    const bool fits = t.Name.size() < std::size(hash);
    String longHash;
    if (fits) {
      hash[0] = u'#';
      std::copy(t.Name.begin(), t.Name.end(), hash + 1);
    } else {
      longHash = u'#' + t.Name;
    }
    const uint32_t c = ParseHtColor(fits ? StringView(hash, t.Name.size() + 1) : StringView(longHash));
    if (c != clInvalid) t.SetCompiled(c);
  }
  TCSSToken& first = Value.Tokens[0];
  if (Value.Name == u"text-decoration"sv || Value.Name == u"text-decoration-line"sv)
    first.SetCompiled(decorationBits(Value.Tokens));
  Value.Dashed = Value.Name[0] == u'-';
  Value.Inherit = SameTextAscii(first.Name, u"inherit"sv) && first.CType == ctIdent;
  Value.PropRec = registered;
  if (!Value.PropRec) {
    // The entry by its id, without hashing its name again.
    TCSSPropRec* unknown = CSSPropRecOf(cspUnknown);
    Value.PropRec = unknown && unknown->Name == u"unknown"sv ? unknown : FindCSSProp(u"unknown"sv);
  }
  Value.ApplyProc = applyProcOf(Value);
  Value.Unset = Value.Tokens.size() == 1 && first.CType == ctIdent && SameTextAscii(first.Name, u"unset"sv);
  if (Value.Unset) {
    Value.ApplyProc = capNone;
    return true;
  }
  if (Value.Inherit) {
    first.SetCompiled(InheritMarker);
    return true;
  }
  const TCSSPropRec* rec = Value.PropRec;
  if (!rec) return true;
  // A value with var() is checked once its variables are substituted, when
  // an element's style takes it.
  for (const TCSSToken& t : Value.Tokens)
    if (t.CType == ctFunction && SameTextAscii(t.Name, u"var"sv)) return true;
  // A negative font size or zoom is invalid: the declaration is dropped and
  // the size the element would have without it stays.
  if ((rec->Id == cspFontSize || rec->Id == cspZoom) &&
      (first.CType == ctNumber || first.CType == ctPercentage || first.CType == ctDimension) && first.AsFloat < 0)
    return false;
  if (!withinGrammar(Value, *rec)) return false;
  switch (rec->Kind) {
    case cptColor: return prepareColor(Value);
    case cptEnum: return prepareKeyword(Value, *rec);
    case cptLength: prepareLength(Value, *rec, Section); return true;
    default: return true;
  }
}

namespace {

// Text between Quote marks that reads back as itself: the quote and the
// backslash escaped, and line breaks (which end a string unread) as hex
// escapes.
void appendQuoted(String& Out, StringView Text, char16_t Quote) {
  Out += Quote;
  for (char16_t c : Text) {
    if (c == Quote || c == u'\\') {
      Out += u'\\';
      Out += c;
    } else if (c == u'\n') {
      Out += u"\\A ";
    } else if (c == u'\r') {
      Out += u"\\D ";
    } else if (c == u'\f') {
      Out += u"\\C ";
    } else {
      Out += c;
    }
  }
  Out += Quote;
}

}  // namespace

void AppendCSSString(String& Out, StringView Text) { appendQuoted(Out, Text, u'"'); }

void AppendCSSIdent(String& Out, StringView Text, bool AfterHash) {
  // A digit that starts the name (or follows its leading "-") would read
  // back as a number; after "#" digits are name characters.
  const size_t digitAt = AfterHash ? SIZE_MAX : !Text.empty() && Text[0] == u'-' ? 1 : 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    const bool leadingDigit = i == digitAt && c >= u'0' && c <= u'9';
    const bool plain = !leadingDigit && (c == u'-' || c == u'_' || (c >= u'0' && c <= u'9') ||
                                         (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0x80);
    if (plain) {
      Out += c;
    } else if (c <= u' ' || c == 0x7F || leadingDigit) {
      static constexpr char16_t hex[] = u"0123456789abcdef";
      Out += u'\\';
      if (c >= 16) Out += hex[c >> 4];
      Out += hex[c & 15];
      Out += u' ';
    } else {
      Out += u'\\';
      Out += c;
    }
  }
}

String TCSSValue::AsString() const {
  String s;
  AppendCSSIdent(s, Token.Name);
  s += u':';
  bool afterOpen = true;  // no space before the first token and after "(" or "["
  for (const TCSSToken& t : Tokens) {
    switch (t.CType) {
      case ctBlockStart: case ctBlockEnd: case ctColon: case ctSemicolon: case ctComma:
      case ctOpenPar: case ctClosePar: case ctOpenBr: case ctCloseBr:
        s += t.Name;
        afterOpen = t.CType == ctOpenPar || t.CType == ctOpenBr;
        continue;
      case ctHash:
        s += u" #";
        AppendCSSIdent(s, t.Name, true);
        break;
      case ctIdent:
      case ctFunction:
        if (!afterOpen) s += u' ';
        AppendCSSIdent(s, t.Name);
        break;
      case ctSpace:
        s += u' ';
        afterOpen = true;
        continue;
      case ctURI:
        if (!afterOpen) s += u' ';
        // The address is text: a quote or a line break in it must not end
        // the value (and start declarations of the address's choosing).
        s += u"url(";
        appendQuoted(s, t.Name, u'\'');
        s += u')';
        break;
      case ctString:
        if (!afterOpen) s += u' ';
        AppendCSSString(s, t.Name);
        break;
      default:
        if (!afterOpen) s += u' ';
        s += t.Name;
        break;
    }
    afterOpen = false;
  }
  if (Important) {
    s += u"!important;";
  } else {
    while (!s.empty() && s.back() <= u' ') s.pop_back();
    s += u';';
  }
  return s;
}

uint32_t TCSSValue::Checksum() const {
  uint32_t result = 0;
  for (const TCSSToken& t : Tokens) result ^= StrCRC32(t.Name);
  return result;
}

}  // namespace ht
