/*
 * Turns style sheet text into rules filed for matching, and answers which declarations apply to an
 * element. Parse sends each finished rule through TImportingSink, which takes pending imports
 * first, to AddSection; that splits off font faces and keyframes, sets weights and passes ordinary
 * rules to addRule and registerSelector. These number the selectors and file them in Main, Before,
 * After or Marker. TestMediaSets then switches media sets, and GetElementSelectors looks up
 * candidates and adds the matches to a TCSSWeightList. Assign files another sheet's selectors
 * without copying them, so that sheet must outlive their use here.
 */
#include "css/style_sheet.h"

#include <algorithm>
#include <vector>

#include "css/media_query.h"
#include "markup/str_utils.h"
#include "markup/url_utils.h"

namespace ht {

namespace {

// Gives ValuebyName something lasting to refer to when the sheet has no rule.
const TCSSTokens& emptyTokens() {
  static const TCSSTokens empty;
  return empty;
}

}  // namespace

TCSSCustomFont::TCSSCustomFont(StringView AFamily, StringView ASrc, StringView AFontName)
    : Family(FontNameLowerCase(AFamily)) {
  TCSSFontFace face;
  face.Src = String(ASrc);
  face.FontName = String(AFontName);
  Faces.push_back(std::move(face));
}

TCSSCustomFont::TCSSCustomFont(StringView AFamily, std::vector<TCSSFontFace> AFaces)
    : Family(FontNameLowerCase(AFamily)), Faces(std::move(AFaces)) {}

// A later face with the same descriptors takes the earlier one's place, so a repeated rule does
// not pile up faces.
void TCSSCustomFont::AddFace(TCSSFontFace Face) {
  for (TCSSFontFace& f : Faces)
    if (f.SameDescriptors(Face)) {
      f = std::move(Face);
      return;
    }
  Faces.push_back(std::move(Face));
}

namespace {

// The weights an @font-face rule serves: a keyword, a number, or two
// numbers for a variable face; anything else leaves the normal weight.
void readFaceWeight(const TCSSTokens& Tokens, TCSSFontFace& Face) {
  // Weights are gathered first and written at the end, so one unusable token leaves the face as it
  // was.
  std::vector<int> weights;
  for (const TCSSToken& t : Tokens) {
    if (t.CType == ctSpace) continue;
    // A number is read from its text: value preparation keeps a keyword
    // ordinal in the token's value.
    int v = 0;
    bool digits = t.CType == ctNumber && !t.Name.empty();
    for (char16_t c : t.Name) {
      // The test on v comes before the multiplication, so a long run of digits stops early and
      // cannot overflow. "450.5" stops at the point and is refused.
      if (c < u'0' || c > u'9' || v > 1000) {
        digits = false;
        break;
      }
      v = v * 10 + (c - u'0');
    }
    if (digits && v >= 1 && v <= 1000) weights.push_back(v);
    else if (t.CType == ctIdent && SameTextAscii(t.Name, u"bold")) weights.push_back(700);
    else if (t.CType == ctIdent && SameTextAscii(t.Name, u"normal")) weights.push_back(400);
    else return;
  }
  if (weights.empty() || weights.size() > 2) return;
  // "700 400" gives the range 400 to 700, and a lone "bold" gives 700 to 700.
  Face.WeightMin = std::min(weights.front(), weights.back());
  Face.WeightMax = std::max(weights.front(), weights.back());
}

// The first identifier decides; an angle after "oblique" is not read.
TCSSFontFaceStyle readFaceStyle(const TCSSTokens& Tokens) {
  for (const TCSSToken& t : Tokens) {
    if (t.CType != ctIdent) continue;
    if (SameTextAscii(t.Name, u"italic")) return ffsItalic;
    if (SameTextAscii(t.Name, u"oblique")) return ffsOblique;
    break;
  }
  return ffsNormal;
}

}  // namespace

TCSSStyleSheet::TCSSStyleSheet() = default;

TCSSStyleSheet::~TCSSStyleSheet() {
  // The indexes point at the rules' selectors: empty them first.
  Main.Clear();
  Before.reset();
  After.reset();
  Marker.reset();
  fSections.clear();
}

namespace {

// Url with its "." and "dir/.." segments gone (a leading ".." stays), so
// that one sheet reached by two paths has one address.
String withoutDotSegments(const String& Url) {
  // The path starts after the host's slash, or at 0 without a scheme, and ends before a query or
  // fragment. Only that part is changed, so "css/x/../a.css?v=1" becomes "css/a.css?v=1".
  size_t start = 0;
  if (const size_t scheme = Url.find(u"://"); scheme != String::npos) {
    start = Url.find(u'/', scheme + 3);
    if (start == String::npos) return Url;
    ++start;
  }
  const size_t end = std::min(Url.find_first_of(u"?#", start), Url.size());
  std::vector<StringView> segments;
  const StringView path = StringView(Url).substr(start, end - start);
  for (size_t i = 0;;) {
    const size_t slash = std::min(path.find(u'/', i), path.size());
    const StringView s = path.substr(i, slash - i);
    const bool last = slash == path.size();
    if (s == u"..") {
      // A ".." removes the segment before it, except when there is none, when that one is itself a
      // kept "..", or when it is the lone empty segment that stands for a leading slash.
      if (!segments.empty() && segments.back() != u".." && !(segments.size() == 1 && segments[0].empty()))
        segments.pop_back();
      else
        segments.push_back(s);
      // An address ending in ".." names a folder, so an empty segment keeps the closing slash:
      // "a/b/.." becomes "a/".
      if (last) segments.push_back(u"");
    } else if (s == u".") {
      if (last) segments.push_back(u"");
    } else {
      segments.push_back(s);
    }
    if (last) break;
    i = slash + 1;
  }
  String result = Url.substr(0, start);
  for (size_t k = 0; k < segments.size(); ++k) {
    if (k) result += u'/';
    result += segments[k];
  }
  result += StringView(Url).substr(end);
  return result;
}

// An import's address: as written when it names its own scheme or root,
// else beside the importing sheet.
String importURL(StringView Base, const String& Ref) {
  if (Ref.find(u"://") != String::npos || Ref.starts_with(u"data:")) return Ref;
  // A base without a folder puts the import beside the document.
  if (Base.find(u'/') == StringView::npos || Ref.starts_with(u"/")) return withoutDotSegments(Ref);
  return withoutDotSegments(CombineURL(Base, Ref));
}

// Hands each rule on once the imports read before it are taken.
class TImportingSink : public ICSSSectionSink {
 public:
  TImportingSink(TCSSStyleSheet& ASheet, std::function<void(const TCSSParser&)> ATake)
      : FSheet(ASheet), FTake(std::move(ATake)) {}
  void AddSection(std::unique_ptr<TCSSSection> Section, const TCSSParser& Parser) override {
    // Imported rules must be numbered before the rule that follows them, or they would win ties
    // against it.
    FTake(Parser);
    static_cast<ICSSSectionSink&>(FSheet).AddSection(std::move(Section), Parser);
  }

 private:
  TCSSStyleSheet& FSheet;
  std::function<void(const TCSSParser&)> FTake;
};

}  // namespace

// Parse keeps Taken across calls, so an import is handled once although this runs before each rule
// and again at the end.
void TCSSStyleSheet::takeImports(const TCSSParser& Parser, size_t& Taken) {
  for (; Taken < Parser.FImports.size(); ++Taken) {
    const String url = importURL(URL, Parser.FImports[Taken].Token.Name);
    // Recorded even without a handler, so that Assign can hand the address to another sheet.
    fImports.push_back(url);
    if (!OnImport) continue;
    // The imported text is parsed into this sheet with its own settings.
    const int64_t weight = FSetWeight;
    const bool custom = FCustom;
    OnImport(url);
    // The handler may call Parse on this sheet, which overwrites both fields; the rules still to
    // come need the outer values.
    FSetWeight = weight;
    FCustom = custom;
  }
}

void TCSSStyleSheet::Parse(const String& S, int64_t SetWeight, bool Custom) { Parse(S, SetWeight, Custom, {}); }

void TCSSStyleSheet::Parse(const String& S, int64_t SetWeight, bool Custom, StringView Media) {
  if (IsBlankString(S)) return;
  TCSSParser parser(S, true);
  if (!Media.empty()) parser.ScopeToMedia(Media);
  FSetWeight = SetWeight;
  FCustom = Custom;
  size_t taken = 0;
  TImportingSink sink(*this, [&](const TCSSParser& P) { takeImports(P, taken); });
  auto finish = [&] {
    // Rules already taken point at these sets, also when parsing failed.
    adoptMediaSets(parser);
  };
  try {
    parser.ReadSections(sink);
    // Picks up imports that no rule follows, as in a sheet made of imports alone.
    takeImports(parser, taken);
  } catch (...) {
    // The parser still owns the media sets here. Adopting them before it is destroyed keeps the
    // MediaSet pointers of the filed rules valid.
    finish();
    throw;
  }
  finish();
}

// Rules share one string. When URL changes, a new string is made and the old one is left as it is
// for the rules that still hold it.
const std::shared_ptr<const String>& TCSSStyleSheet::sharedURL() {
  // URL is the owner's to change between parses. No URL is no string at
  // all: a small sheet per inline style makes none.
  if (URL.empty())
    fSharedURL.reset();
  else if (!fSharedURL || *fSharedURL != URL)
    fSharedURL = std::make_shared<const String>(URL);
  return fSharedURL;
}

void TCSSStyleSheet::adoptMediaSets(TCSSParser& Parser) {
  for (auto& set : Parser.ExtractMediaSets()) {
    if (MediaSetIsQuery(*set)) HasMediaQueries = true;
    if (MediaSetTestsWidth(*set)) {
      HasMediaSizeQueries = true;
      set->HasSizeQuery = true;
    }
    // MediaSets lists the sets to test, own and borrowed, while FOwnMediaSets keeps the own ones
    // alive. The pointer is taken before the move empties set.
    MediaSets.push_back(set.get());
    FOwnMediaSets.push_back(std::move(set));
  }
}

void TCSSStyleSheet::AddSection(std::unique_ptr<TCSSSection> Section, const TCSSParser& Parser) {
  if (Section->Values.empty()) return;
  Section->URL = sharedURL();
  // A font face is kept as a section, but its selectors are not registered, so it takes no part in
  // matching. It yields a face only when both family and src are given.
  if (Section->FontFace) {
    const TCSSTokens& family = Section->ValuebyName(u"font-family");
    const TCSSTokens& src = Section->ValuebyName(u"src");
    if (!family.empty() && !SameTextAscii(family[0].Name, u"inherit") && !src.empty()) {
      TCSSFontFace face;
      face.Src = src[0].Name;
      readFaceWeight(Section->ValuebyName(u"font-weight"), face);
      face.Style = readFaceStyle(Section->ValuebyName(u"font-style"));
      addCustomFont(family[0].Name, std::move(face));
    }
    FOwnSections.insert(Section.get());
    fSections.push_back(std::move(Section));
    return;
  }
  if (!Parser.FKeyFramesName.empty()) {
    if (!KeyFrames) KeyFrames = std::make_unique<TCSSKeyFrameMap>();
    // The keyframe map receives the released section, which is neither weighed nor filed in the
    // selector indexes.
    KeyFrames->AddSection(Parser.FKeyFramesName, Section.release());
    return;
  }
  Section->Custom = FCustom;
  // Custom properties are also collected for the whole sheet, whatever the rule's selector:
  // "--gap" is stored as "gap", and a later rule replaces its tokens.
  for (const TCSSValue& v : Section->Values)
    if (v.Token.Name.starts_with(u"--")) AddVariable(StringView(v.Token.Name).substr(2), v.Tokens);
  // -1 asks for specificity. A fixed weight such as 0xFF000000 turns negative in the int but keeps
  // its bits, and readers cast it back to uint32_t. Weights are set before addRule, since merging
  // compares them.
  for (TCSSSelector* s : *Section->Selectors) s->Weight = FSetWeight == -1 ? s->Specificity() : int(uint32_t(FSetWeight));
  addRule(std::move(Section));
}

void TCSSStyleSheet::addRule(std::unique_ptr<TCSSSection> Section) {
  // Registering comes first, as a merge may empty the section. A section dropped below takes with
  // it a selector that no list holds.
  for (TCSSSelector* s : *Section->Selectors) registerSelector(s, true);
  // A rule merged into an earlier one is left empty; its calc() copies
  // still serve the moved values.
  if (Section->Values.empty() && Section->FCalcValues.empty()) return;
  // From here on, later rules of this sheet may be merged into this one.
  FOwnSections.insert(Section.get());
  fSections.push_back(std::move(Section));
}

// Wraps bare declarations, such as those of a style attribute, in a "*" rule, so that they can
// merge and be read back by GetAllSelectors.
void TCSSStyleSheet::ParseValues(const String& S, int64_t SetWeight) {
  if (IsBlankString(S)) return;
  TCSSParser parser(S, true);
  parser.FSection = std::make_unique<TCSSSection>(true);
  parser.ReadDeclarations();
  std::unique_ptr<TCSSSection> section = std::move(parser.FSection);
  if (!section) return;
  section->MediaSet = DefaultCSSMediaSet();
  section->URL = sharedURL();
  section->Compile();
  if (section->Values.empty() && section->FCalcValues.empty()) return;
  std::unique_ptr<TCSSSelector> universal = TCSSSelector::FromText(u"*");
  // A bare "*" has no specificity, so -1 becomes 0 directly.
  universal->Weight = SetWeight == -1 ? 0 : int(uint32_t(SetWeight));
  section->AddSelector(universal.release());
  addRule(std::move(section));
}

void TCSSStyleSheet::RegisterSelector(TCSSSelector* S) { registerSelector(S, true); }

namespace {

// Follows Left and goes into each NotList, so "a:hover li:not(:focus)" yields both hover and
// focus: a state counts wherever in the selector it is named.
TCSSPseudoSet namedPseudoClasses(const TCSSSelector* S) {
  TCSSPseudoSet named = 0;
  for (const TCSSSelector* c = S; c; c = c->Left.get()) {
    named |= c->PseudoSet;
    for (const auto& n : c->NotList) named |= namedPseudoClasses(n.get());
  }
  return named;
}

}  // namespace

void TCSSStyleSheet::registerSelector(TCSSSelector* S, bool Merge) {
  // Counts merged selectors too, so the numbers rise in the order rules are read, which settles
  // ties of weight.
  ++SelectorCounter;
  NamedPseudoClasses |= namedPseudoClasses(S);
  if (S->Order == 0 || S->Order > 9999) {
    // Another sheet's selector (Assign) may be merged into several sheets:
    // its number in this one is kept here, so that a second merge does not
    // renumber it under the first sheet's later rules.
    if (Merge)
      S->Order = SelectorCounter;
    else
      FMergedOrders[S] = SelectorCounter;
  }
  TCSSStyleMaps* maps = &Main;
  auto ensure = [](std::unique_ptr<TCSSStyleMaps>& m) -> TCSSStyleMaps* {
    if (!m) m = std::make_unique<TCSSStyleMaps>();
    return m.get();
  };
  // The first of before, after and marker that is present decides the map. A map is made when
  // first needed, so a null one tells matching that the sheet has no such rules.
  if (S->PseudoSet & PseudoBit(pcBefore))
    maps = ensure(Before);
  else if (S->PseudoSet & PseudoBit(pcAfter))
    maps = ensure(After);
  else if (S->PseudoSet & PseudoBit(pcMarker))
    maps = ensure(Marker);
  // Passing null keeps AddMergedSelector from rewriting a section, which in Assign belongs to
  // Source.
  maps->AddSelector(S, Merge ? &FOwnSections : nullptr);
}

void TCSSStyleSheet::Assign(TCSSStyleSheet& Source) {
  // Without merging: a merge would rewrite the source's rules.
  for (const auto& section : Source.fSections) {
    if (section->FontFace) continue;
    for (TCSSSelector* s : *section->Selectors) registerSelector(s, false);
  }
  if (Source.HasMediaQueries) {
    HasMediaQueries = true;
    // These are borrowed pointers: the Disabled flag sits on the set, so testing media through
    // either sheet affects both.
    for (auto it = Source.MediaSets.rbegin(); it != Source.MediaSets.rend(); ++it) MediaSets.push_back(*it);
  }
  if (Source.HasMediaSizeQueries) HasMediaSizeQueries = true;
  if (Source.CustomFonts) {
    int32_t position = 0;
    for (THtObject* o = Source.CustomFonts->NextObject(position); o; o = Source.CustomFonts->NextObject(position)) {
      const auto* font = static_cast<const TCSSCustomFont*>(o);
      if (!CustomFonts) CustomFonts = std::make_unique<THtObjectDictionary>(63, true, KeyField<&TCSSCustomFont::Family>);
      // The faces join those this sheet has for the family: a page's sheets
      // together give a family its faces.
      TCSSCustomFont* mine = nullptr;
      if (CustomFonts->TryGetValue(font->Family, mine))
        for (const TCSSFontFace& f : font->Faces) mine->AddFace(f);
      else
        CustomFonts->AddObject(new TCSSCustomFont(font->Family, font->Faces));
    }
  }
  if (Source.KeyFrames) {
    int32_t position = 0;
    for (THtObject* o = Source.KeyFrames->NextObject(position); o; o = Source.KeyFrames->NextObject(position)) {
      const auto* list = static_cast<const TCSSKeyFrameList*>(o);
      if (!KeyFrames) KeyFrames = std::make_unique<TCSSKeyFrameMap>();
      const TCSSSection* previous = nullptr;
      for (int32_t i = 0; i < list->Count(); ++i) {
        TCSSSection* section = list->SectionAt(i);
        // Neighbouring steps can share one section, which is then passed on once.
        if (section != previous) KeyFrames->AddSection(list->Name, section, false);
        previous = section;
      }
    }
  }
  // The imports go along: a sheet shared between documents is parsed once,
  // and each document that takes it fetches what it imports.
  for (const String& import : Source.fImports)
    fImports.push_back(URL.empty() || !Source.URL.empty() ? import : CombineURL(URL, import));
  // A variable of the same name takes the source's tokens, so the sheet assigned last wins.
  if (Source.Variables) {
    int32_t position = 0;
    for (THtObject* o = Source.Variables->NextObject(position); o; o = Source.Variables->NextObject(position)) {
      const auto* v = static_cast<const TCSSVariable*>(o);
      AddVariable(v->Name, v->Tokens);
    }
  }
}

void TCSSStyleSheet::addCustomFont(StringView Family, TCSSFontFace Face) {
  if (!CustomFonts) CustomFonts = std::make_unique<THtObjectDictionary>(53, true, KeyField<&TCSSCustomFont::Family>);
  TCSSCustomFont* font = nullptr;
  // The font's constructor lowers the family as well, so the look-up has to use the lowered name
  // to find it.
  if (CustomFonts->TryGetValue(FontNameLowerCase(Family), font)) {
    font->AddFace(std::move(Face));
    return;
  }
  CustomFonts->AddObject(new TCSSCustomFont(Family, std::vector<TCSSFontFace>{std::move(Face)}));
}

void TCSSStyleSheet::AddVariable(StringView Name, const TCSSTokens& Tokens) {
  if (!Variables) Variables = std::make_unique<THtObjectDictionary>(16, true, KeyField<&TCSSVariable::Name>);
  // A name set again (a framework sets its variables in many rules) takes
  // the new tokens into the variable it has, reusing its buffers.
  TCSSVariable* existing = nullptr;
  if (Variables->TryGetValue(Name, existing)) {
    existing->Tokens = Tokens;
    return;
  }
  auto* v = new TCSSVariable();
  v->Name = String(Name);
  v->Tokens = Tokens;
  Variables->AddObject(v);
}

int TCSSStyleSheet::orderOf(const TCSSSelector& S) const {
  // A number kept for this sheet goes before the selector's own, which was given by the sheet that
  // owns it.
  if (!FMergedOrders.empty()) {
    const auto it = FMergedOrders.find(&S);
    if (it != FMergedOrders.end()) return it->second;
  }
  return S.Order;
}

void TCSSStyleSheet::Clear() {
  // The orders are keyed by selector address and the indexes point at selectors, so both go before
  // the sections. Variables, fonts, media sets and the selector counter stay.
  FMergedOrders.clear();
  Main.Clear();
  Before.reset();
  After.reset();
  Marker.reset();
  FOwnSections.clear();
  fSections.clear();
  KeyFrames.reset();
}

void TCSSStyleSheet::ClearSection(StringView Selector) {
  // Runs backwards, as erasing shifts the later sections. Only the first selector's text is
  // compared, so "h1" also removes a rule "h1, h2".
  for (size_t i = fSections.size(); i-- > 0;) {
    TCSSSection* section = fSections[i].get();
    if (section->Selectors->Count() == 0 || SelectorText(*section->Selectors->First()) != Selector) continue;
    section->Values.clear();
    section->Compile();
    // The indexes must drop the section's selectors before the section is freed below.
    for (TCSSStyleMaps* maps : {&Main, Before.get(), After.get(), Marker.get()})
      if (maps) maps->RemoveSection(section);
    FOwnSections.erase(section);
    fSections.erase(fSections.begin() + ptrdiff_t(i));
  }
}

void TCSSStyleSheet::DeleteProperty(StringView Name) {
  for (const auto& section : fSections)
    for (size_t i = section->Values.size(); i-- > 0;)
      if (SameTextAscii(section->Values[i].Name, Name)) section->DeleteValue(int(i));
}

// Changes the first rule only; a sheet without rules or an unknown property leaves everything as
// it was. The value is taken from the first token, and compiling makes it visible to matching.
void TCSSStyleSheet::AddInlineValue(StringView PropName, const String& PropValue) {
  if (fSections.empty()) return;
  TCSSPropRec* rec = FindCSSProp(AsciiLowerCase(PropName));
  if (!rec) return;
  TCSSTokenizer tokenizer(PropValue, true);
  if (!tokenizer.NextToken() || tokenizer.Eof) return;
  TCSSValue v;
  v.PropRec = rec;
  v.Token.Name = PropName;
  v.Tokens.push_back(tokenizer.Token);
  fSections[0]->AddValue(v);
  fSections[0]->Compile();
}

const TCSSTokens& TCSSStyleSheet::ValuebyName(StringView PropName) const {
  return fSections.empty() ? emptyTokens() : fSections[0]->ValuebyName(PropName);
}

void TCSSStyleSheet::GetAllClasses(TFastStringList& L) const {
  for (const TCSSStyleMaps* maps : {&Main, static_cast<const TCSSStyleMaps*>(Before.get()),
                                    static_cast<const TCSSStyleMaps*>(After.get())})
    if (maps) maps->GetClasses(L);
}

void TCSSStyleSheet::GetAllIds(TFastStringList& L) const {
  for (const TCSSStyleMaps* maps : {&Main, static_cast<const TCSSStyleMaps*>(Before.get()),
                                    static_cast<const TCSSStyleMaps*>(After.get())})
    if (maps) maps->GetIds(L);
}

bool TCSSStyleSheet::TestMediaSets(TCSSMedia M, int AMediaWidth, int AMediaDeviceWidth) {
  bool changed = false;
  for (TCSSMediaSet* set : MediaSets) {
    const bool disabled = !MediaSetMatches(*set, M, AMediaWidth, AMediaDeviceWidth);
    // The answer is true when at least one set flipped, so a caller can tell whether matches may
    // differ. collectFrom reads the flag, so nothing has to be filed again.
    if (set->Disabled != disabled) changed = true;
    set->Disabled = disabled;
  }
  return changed;
}

void TCSSStyleSheet::collectFrom(const TCSSSelectors* List, const THtNode& E, const ICSSNodeFacts& Facts,
                                 size_t ClassCount, TCSSPseudoSet APseudo, TCSSWeightList& WL) const {
  if (!List) return;
  for (const TCSSSelector* s : *List) {
    TCSSSection* section = s->Section;
    if (!section || (section->MediaSet && section->MediaSet->Disabled)) continue;
    // A cheap refusal before the full test: ".a.b" cannot match an element with one class.
    if (s->Classes.size() > ClassCount) continue;
    if (!TestElement(E, *s, APseudo, Facts)) continue;
    const uint32_t order = uint32_t(orderOf(*s));
    // WL keeps the addresses of these values, so it must not be read after the section is compiled
    // again or freed.
    for (TCSSValue& v : section->CompiledValues) WL.AddDeclaration(uint32_t(s->Weight), order, v);
  }
}

namespace {
const int32_t universalHash = HtTagHash(u"*", 1);
}

void TCSSStyleSheet::GetElementSelectors(const THtNode& E, const ICSSNodeFacts& Facts, TCSSWeightList& WL,
                                         const TCSSStyleMaps* Map, TCSSPseudoSet APseudo) const {
  if (!Map) return;
  // A node that stands for an at-rule ("@page") takes the declarations of
  // that rule alone: rules for elements (a universal one, ":last-child")
  // would set the page's margins.
  if (!E.Tag().empty() && E.Tag()[0] == u'@') {
    collectFrom(Map->TagMap->Find(E.TagHash(), E.Tag()), E, Facts, 0, APseudo, WL);
    return;
  }
  // The indexes can be visited in any order, because WL places each declaration by weight and
  // order and refuses repeats.
  const std::span<const TCSSClassRec> classes = Facts.NodeClasses(E);
  const size_t n = classes.size();
  const THtAttributes* attributes = E.Attributes();
  if (attributes && attributes->Count > 0) {
    if (Map->IdMap) {
      const String& id = E.GetAttribute(u"id");
      if (!id.empty()) collectFrom(Map->IdMap->Find(Map->IdMap->Hash(id), id), E, Facts, n, APseudo, WL);
    }
    if (Map->ClassMap)
      for (const TCSSClassRec& c : classes) collectFrom(Map->ClassMap->Find(c.hash, c.s), E, Facts, n, APseudo, WL);
    // Attribute lists are keyed by selector text, which an element cannot supply, so each list is
    // tried.
    if (Map->AttrMap)
      Map->AttrMap->ForEachList([&](const TCSSSelectors* list) { collectFrom(list, E, Facts, n, APseudo, WL); });
  }
  collectFrom(Map->TagMap->Find(E.TagHash(), E.Tag()), E, Facts, n, APseudo, WL);
  collectFrom(Map->TagMap->Find(universalHash, u"*"), E, Facts, n, APseudo, WL);
  if (Map->PseudoMap) {
    // Structural pseudo-classes are tested by the selectors themselves.
    const TCSSPseudoSet state =
        Facts.NodeState(E) | APseudo | PseudoBit(pcNthChild) | PseudoBit(pcNthOfType);
    // PseudoSet is a union over the filed selectors, so one test can spare the walk over the
    // lists.
    if (state & Map->PseudoMap->PseudoSet)
      for (const TPseudoMapRec& rec : Map->PseudoMap->PseudoLists)
        if (state & PseudoBit(rec.PseudoClass)) collectFrom(rec.List.get(), E, Facts, n, APseudo, WL);
  }
}

void TCSSStyleSheet::GetAllSelectors(TCSSWeightList& WL) const {
  const TCSSSelectors* list = Main.TagMap->Find(universalHash, u"*");
  if (!list || list->Count() == 0) return;
  const TCSSSelector* s = list->First();
  GetAllSelectors(WL, uint32_t(s->Weight), uint32_t(orderOf(*s)));
}

int64_t TCSSStyleSheet::InlineWeight() const {
  const TCSSSelectors* list = Main.TagMap->Find(universalHash, u"*");
  if (!list || list->Count() == 0) return InlineStyleWeight;
  // Going through uint32_t keeps 0xFF000000 as 4278190080 instead of a negative number.
  return int64_t(uint32_t(list->First()->Weight));
}

void TCSSStyleSheet::GetAllSelectors(TCSSWeightList& WL, uint32_t Weight, uint32_t Order) const {
  const TCSSSelectors* list = Main.TagMap->Find(universalHash, u"*");
  if (!list || list->Count() == 0) return;
  const TCSSSelector* s = list->First();
  if (!s->Section) return;
  // Takes known properties that are not dashed, and custom ones, from the first universal rule
  // alone. The caller's weight and order replace those of the rule.
  for (TCSSValue& v : s->Section->CompiledValues)
    if ((v.PropRec && v.PropRec->Id != cspUnknown && !v.Dashed) || IsCustomProperty(v))
      WL.AddDeclaration(Weight, Order, v);
}

void TCSSStyleSheet::GetElementPseudoClasses(const THtNode& E, const ICSSNodeFacts& Facts,
                                             TCSSPseudoSet& APseudo) const {
  const THtAttributes* attributes = E.Attributes();
  const bool hasAttributes = attributes && attributes->Count > 0;
  auto anyMatch = [&](const TCSSSelectors* list) {
    if (!list) return false;
    // Each selector is tested with its own PseudoSet as the state, not with the state E has now.
    for (const TCSSSelector* s : *list)
      if (s->MatchCompound(E, s->PseudoSet, Facts)) return true;
    return false;
  };
  auto matches = [&](const TCSSStyleMaps& map) {
    if (hasAttributes) {
      if (map.IdMap) {
        const String& id = E.GetAttribute(u"id");
        if (!id.empty() && anyMatch(map.IdMap->Find(map.IdMap->Hash(id), id))) return true;
      }
      if (map.ClassMap)
        for (const TCSSClassRec& c : Facts.NodeClasses(E))
          if (anyMatch(map.ClassMap->Find(c.hash, c.s))) return true;
      if (map.AttrMap) {
        bool found = false;
        // ForEachList cannot be left early, so found keeps the remaining lists from being tested
        // after a hit.
        map.AttrMap->ForEachList([&](const TCSSSelectors* list) { found = found || anyMatch(list); });
        if (found) return true;
      }
    }
    if (anyMatch(map.TagMap->Find(E.TagHash(), E.Tag()))) return true;
    if (anyMatch(map.TagMap->Find(universalHash, u"*"))) return true;
    if (map.PseudoMap)
      for (const TPseudoMapRec& rec : map.PseudoMap->PseudoLists)
        if (anyMatch(rec.List.get())) return true;
    return false;
  };
  // Bits are added and none is cleared, so what the caller put in APseudo stays.
  if (Before && matches(*Before)) APseudo |= PseudoBit(pcBefore);
  if (After && matches(*After)) APseudo |= PseudoBit(pcAfter);
  if (Marker && matches(*Marker)) APseudo |= PseudoBit(pcMarker);
}

void TCSSStyleSheet::GetAnimationSelectors(StringView KeyFramesName, int FrameIndex, TCSSWeightList& WL) const {
  const TCSSKeyFrameList* list = KeyFrames ? KeyFrames->FindList(KeyFramesName) : nullptr;
  if (!list || FrameIndex < 0 || FrameIndex >= list->Count()) return;
  // AddValue is called directly, not AddDeclaration, so an important mark does not raise a frame's
  // value above the inline weight.
  for (TCSSValue& v : list->SectionAt(FrameIndex)->CompiledValues) WL.AddValue(InlineStyleWeight, 0, &v);
}

// A position in Steps is the FrameIndex that GetAnimationSelectors takes. An unknown name leaves
// Steps empty.
void TCSSStyleSheet::GetAnimationSteps(StringView KeyFramesName, std::vector<int>& Steps) const {
  Steps.clear();
  const TCSSKeyFrameList* list = KeyFrames ? KeyFrames->FindList(KeyFramesName) : nullptr;
  if (!list) return;
  for (int32_t i = 0; i < list->Count(); ++i) Steps.push_back(list->Get(i));
}

}  // namespace ht
