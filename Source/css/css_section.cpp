// Sections: values, look-ups, text output and shortening.
#include "css/css_section.h"

#include "css/css_text_utils.h"

namespace ht {

TCSSSection::TCSSSection(bool FOwnsSelectors) : Selectors(FOwnsSelectors) {}

TCSSSection::~TCSSSection() = default;

void TCSSSection::AddSelector(TCSSSelector* S) {
  S->Section = this;
  Selectors->Add(S);
}

// V is copied, so the caller's value stays as it was. CompiledValues doesn't show the new
// declaration until Compile runs, which lets a caller add several values and compile once.
void TCSSSection::AddValue(const TCSSValue& V) {
  // The values may move: what was substituted from them is let go.
  SubstitutedValues.clear();
  Values.push_back(V);
  // The copy still carries the Section of the value it was made from, so it is pointed at this
  // one.
  Values.back().Section = this;
}

// An index outside the list is ignored, without recompiling.
void TCSSSection::DeleteValue(int Index) {
  if (Index < 0 || Index >= int(Values.size())) return;
  Values.erase(Values.begin() + Index);
  Compile();
}

namespace {

// Serves both the declared and the compiled list. The first match in list order wins, and the
// pointer is good only until that list changes.
template <class List>
const TCSSValue* findValue(const List& values, StringView name) {
  for (const TCSSValue& v : values)
    if (SameTextAscii(v.Token.Name, name)) return &v;
  return nullptr;
}

// One static empty list lets the look-ups return a reference even when the name is missing.
const TCSSTokens& emptyTokens() {
  static const TCSSTokens empty;
  return empty;
}

}  // namespace

const TCSSTokens& TCSSSection::ValuebyName(StringView Name) const {
  const TCSSValue* v = findValue(Values, Name);
  return v ? v->Tokens : emptyTokens();
}

const TCSSTokens& TCSSSection::CompiledValuebyName(StringView Name) const {
  const TCSSValue* v = findValue(CompiledValues, Name);
  return v ? v->Tokens : emptyTokens();
}

TCSSValue* TCSSSection::ItembyName(StringView Name) { return const_cast<TCSSValue*>(findValue(Values, Name)); }

const TCSSTokens* TCSSSection::AddCalcValue(const TCSSTokens& Tokens) {
  auto obj = std::make_unique<TCSSCalcValueObject>();
  obj->Tokens = Tokens;
  // Each object has its own heap block, so the address returned here stays valid when FCalcValues
  // grows.
  FCalcValues.push_back(std::move(obj));
  return &FCalcValues.back()->Tokens;
}

void TCSSSection::WriteTo(TFastString& Out) const {
  bool first = true;
  for (const TCSSSelector* s : *Selectors) {
    if (!first) Out.Add(u", ");
    first = false;
    Out.Add(SelectorText(*s));
  }
  Out.Add(u"\r\n{\r\n");
  for (const TCSSValue& v : Values) {
    Out.Add(u"  ");
    Out.Add(v.AsString());
    Out.Add(u"\r\n");
  }
  Out.AddChar(u'}');
}

String TCSSSection::AsString() const {
  TFastString out(256);
  WriteTo(out);
  return out.ToString();
}

String TCSSSection::AsInlineString() const {
  String s;
  for (const TCSSValue& v : Values) s += v.AsString();
  return String(TrimBlanks(s));
}

namespace {

bool sameTokenTexts(const TCSSValue& a, const TCSSValue& b) {
  if (a.Tokens.size() != b.Tokens.size()) return false;
  for (size_t i = 0; i < a.Tokens.size(); ++i)
    if (a.Tokens[i].CType != b.Tokens[i].CType || a.Tokens[i].Name != b.Tokens[i].Name) return false;
  return true;
}

// Joins Base-top/right/bottom/left into Base when all four are declared
// with equal tokens and Base itself is not declared.
bool joinSides(TCSSSection& s, StringView base) {
  const String b(base);
  if (s.ItembyName(b) || !s.ItembyName(b + u"-top")) return false;
  const TCSSValue* top = s.ItembyName(b + u"-top");
  for (const char16_t* side : {u"-right", u"-bottom", u"-left"}) {
    const TCSSValue* v = s.ItembyName(b + side);
    if (!v || !sameTokenTexts(*top, *v)) return false;
  }
  // Walks from the end, so an erase shifts only entries already visited. With top, right, bottom,
  // left at 0 to 3, it erases 3, 2 and 1 and leaves top at 0.
  for (int i = int(s.Values.size()) - 1; i >= 0; --i) {
    const String& n = s.Values[size_t(i)].Token.Name;
    if (SameTextAscii(n, b + u"-right") || SameTextAscii(n, b + u"-bottom") || SameTextAscii(n, b + u"-left"))
      s.Values.erase(s.Values.begin() + i);
  }
  // Looked up again because the erasures may have moved it: a right side declared before top
  // shifts top down one place.
  TCSSValue* t = s.ItembyName(b + u"-top");
  t->Token.Name = b;
  // The value was prepared as a "-top" longhand, so it is prepared again under the shorthand's
  // name.
  PrepareCSSValue(*t, &s);
  return true;
}

}  // namespace

void TCSSSection::Minify() {
  const bool border = joinSides(*this, u"border");
  const bool padding = joinSides(*this, u"padding");
  // Both joins have run by now, so a joined border doesn't keep padding from being tried, and one
  // Compile covers both.
  if (border || padding) Compile();
}

}  // namespace ht
