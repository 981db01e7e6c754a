// Reading rules, declarations and at-rules.
#include "css/css_parser.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "css/css_text_utils.h"

namespace ht {

// Keywords as views made at compile time, not counted at each comparison.
using namespace std::string_view_literals;

TCSSParser::TCSSParser(const String& Text, bool ReadNumbers) : FReadNumbers(ReadNumbers) {
  if (!Text.empty()) FTokenizer = std::make_unique<TCSSTokenizer>(Text, ReadNumbers);
  FMediaTexts.push_back(u"default");
}

TCSSParser::~TCSSParser() = default;

bool TCSSParser::next() {
  FTokenizer->NextToken();
  return !FTokenizer->Eof;
}

bool TCSSParser::isChar(char16_t c) {
  const TCSSToken& t = tok();
  return t.Name.size() == 1 && t.Name[0] == c;
}

void TCSSParser::unknownToken() { throw ECSSParserError(u"Unknown token type"); }

void TCSSParser::ReadSections(ICSSSectionSink& Sink) {
  while (NextSection()) Sink.AddSection(std::move(FSection), *this);
}

bool TCSSParser::NextSection() {
  if (!FTokenizer || !next()) return false;
  FTokens.clear();
  FSection = std::make_unique<TCSSSection>(true);
  FSection->BlockStartPos = tok().StartPos;
  bool block = false;
  while (!eof() && !block) {
    switch (tok().CType) {
      case ctAtKeyword:
        ReadAtRule();
        break;
      case ctString: case ctURI: case ctCDO: case ctCDC: case ctSemicolon:
      case ctOpenPar: case ctClosePar: case ctCloseBr:
        SkipBlock();
        break;
      case ctBlockStart:
        block = true;
        break;
      case ctBlockEnd:
        // The end of an @media or @keyframes group.
        FMediaIndex = 0;
        if (FMediaSet && FMediaSet->Media == 0) FMediaSet->Include(cmAll);
        FMediaSet = nullptr;
        FKeyFramesName.clear();
        next();
        break;
      case ctComment: case ctComma: case ctSpace:
        next();
        break;
      case ctDelimiter:
        if (isChar(u'*') || isChar(u'.'))
          ReadSelector();
        else
          next();
        break;
      case ctIdent: case ctHash: case ctNumber: case ctPercentage: case ctDimension:
      case ctFunction: case ctColon: case ctOpenBr: case ctSlash:
        ReadSelector();
        break;
      default:
        unknownToken();
    }
  }
  TCSSSection& s = *FSection;
  if (s.Selectors->Count() > 0) s.Selectors->EndPos = s.Selectors->Last()->EndPos;
  if (!eof() && tok().CType == ctBlockStart) ReadDeclarations();
  s.BlockEndPos = tok().EndPos;
  s.MediaSet = FMediaSet ? FMediaSet : FOuterMedia ? FOuterMedia : DefaultCSSMediaSet();
  // A selector this engine cannot follow invalidates its whole rule, as a
  // rule must not apply more widely than written.
  bool unsupported = false;
  for (const TCSSSelector* sel : *s.Selectors) unsupported = unsupported || sel->Unsupported();
  if (unsupported) {
    s.Selectors->Clear();
    s.Values.clear();
  }
  s.Compile();
  // A rule whose selectors a browser would reject (an unknown pseudo-class)
  // is an ignored statement: an @import may still follow it.
  for (const TCSSSelector* sel : *s.Selectors)
    if (!sel->HasUnknownPseudo()) FRuleRead = true;
  return !(eof() && s.Selectors->Count() == 0 && s.Values.empty());
}

void TCSSParser::ReadSelector() {
  TCSSSection& s = *FSection;
  if (s.Selectors->Count() == 0) {
    s.BlockStartPos = tok().StartPos;
    s.Selectors->StartPos = tok().StartPos;
  }
  size_t count = 0;
  auto keep = [&](const TCSSToken& t) {
    if (count == FSelectorTokens.size())
      FSelectorTokens.push_back(t);
    else
      FSelectorTokens[count] = t;
    ++count;
  };
  int depth = 0;  // "," inside parentheses or brackets belongs to the selector
  bool done = false;
  bool attrName = false;  // the next token names an attribute
  while (!done) {
    const TCSSToken& t = tok();
    if (attrName && t.CType != ctSpace && t.CType != ctComment) {
      attrName = false;
      // A name never starts with a digit: "[1digit]" makes the selector,
      // and with it the whole rule, invalid.
      const bool number = t.CType == ctNumber || t.CType == ctDimension || t.CType == ctPercentage ||
                          (t.CType == ctIdent && !t.Name.empty() &&
                           (IsAsciiDigit(t.Name[0]) || (t.Name[0] == u'-' && t.Name.size() > 1 && IsAsciiDigit(t.Name[1]))));
      if (number) {
        SkipBlock();
        return;
      }
    }
    switch (t.CType) {
      case ctOpenPar:
        ++depth;
        keep(t);
        break;
      case ctOpenBr:
        ++depth;
        keep(t);
        attrName = true;
        break;
      case ctClosePar:
      case ctCloseBr:
        if (depth > 0) --depth;
        keep(t);
        break;
      case ctComma:
        if (depth == 0) {
          done = true;
          continue;
        }
        keep(t);
        break;
      case ctBlockStart:
        done = true;
        continue;
      case ctComment: case ctSlash:
        break;
      case ctBlockEnd: case ctURI: case ctSemicolon: case ctCDO: case ctCDC:
        SkipBlock();
        return;
      case ctUnknown:
        unknownToken();
      default:
        keep(t);
        break;
    }
    if (!next()) break;
  }
  while (count > 0 && FSelectorTokens[count - 1].CType == ctSpace) --count;
  if (count == 0) return;
  const std::span<const TCSSToken> tokens(FSelectorTokens.data(), count);
  if (!FClassNames) FClassNames = std::make_shared<TCSSClassNameStore>();
  std::unique_ptr<TCSSSelector> sel = TCSSSelector::FromTokens(tokens, FClassNames);
  if (sel) {
    sel->StartPos = tokens.front().StartPos;
    sel->EndPos = tokens.back().EndPos;
    s.AddSelector(sel.release());
  }
}

uint32_t& TCSSParser::valueSlot(StringView Name) {
  uint32_t h = 2166136261u;
  for (const char16_t c : Name) h = (h ^ c) * 16777619u;
  const size_t mask = FValueIndex.size() - 1;
  for (size_t i = (h ^ (h >> 15)) & mask;; i = (i + 1) & mask) {
    uint32_t& slot = FValueIndex[i];
    if (slot == 0 || StringView(FValues[slot - 1].Token.Name) == Name) return slot;
  }
}

void TCSSParser::reserveValueSlot() {
  if ((FValueIndexCount + 1) * 2 <= FValueIndex.size()) return;
  std::vector<uint32_t> old(std::max<size_t>(64, FValueIndex.size() * 2), 0);
  old.swap(FValueIndex);
  for (const uint32_t place : old)
    if (place) valueSlot(FValues[place - 1].Token.Name) = place;
}

void TCSSParser::clearValueIndex() {
  // The table keeps the size the longest block needed: only a used one is
  // cleared.
  if (FValueIndexCount == 0) return;
  std::fill(FValueIndex.begin(), FValueIndex.end(), 0);
  FValueIndexCount = 0;
}

void TCSSParser::ReadDeclarations() {
  clearValueIndex();
  FValues.clear();
  FReplaced = 0;
  if (FSection)
    for (TCSSValue& v : FSection->Values) FValues.push_back(std::move(v));
  FValuesAtStart = FValues.size();
  readDeclarationList();
  // Drop the declarations replaced by later ones of the same name (their
  // names were cleared), keeping the order of the rest.
  if (FReplaced > 0) std::erase_if(FValues, [](const TCSSValue& v) { return v.Token.Name.empty(); });
  FReplaced = 0;
  clearValueIndex();
  if (FSection) {
    TCSSValues& values = FSection->Values;
    values.clear();
    values.reserve(FValues.size());
    for (TCSSValue& v : FValues) values.push_back(std::move(v));
  }
  FValues.clear();
}

void TCSSParser::readDeclarationList() {
  while (true) {
    if (!next()) return;
    bool again = true;  // dispatch the current token without reading
    while (again) {
      again = false;
      if (eof()) return;
      switch (tok().CType) {
        case ctIdent:
          ReadDeclaration();
          again = true;
          break;
        case ctBlockEnd: case ctCDC:
          return;
        case ctCDO: case ctComment: case ctSemicolon: case ctSlash: case ctSpace:
          break;
        case ctDelimiter:
          if (isChar(u'*')) {
            SkipToEnd();
            again = true;
          }
          break;
        case ctUnknown:
          unknownToken();
        default:
          SkipToEnd();
          again = true;
          break;
      }
    }
  }
}

namespace {

// A value's token is moved out of the tokenizer only when its text is past
// a string's inline room. A short one copies without cost, and the
// tokenizer keeps its buffer for the next long name instead of making one.
void keepValueToken(TCSSTokens& Tokens, TCSSToken& Token) {
  static const size_t inlineRoom = String().capacity();
  if (Token.Name.size() > inlineRoom)
    Tokens.push_back(std::move(Token));
  else
    Tokens.push_back(Token);
}

}  // namespace

void TCSSParser::ReadDeclaration() {
  // The name is copied into a buffer the parser keeps, and becomes the
  // declaration's shared name once it is known. A long token of the value
  // is moved out of the tokenizer, which resets each field of the next one:
  // its text changes hands instead of being copied.
  FNameText.assign(tok().Name);
  const int nameStart = tok().StartPos;
  const int nameEnd = tok().EndPos;
  if (!next()) return;
  while (tok().CType == ctSpace || tok().CType == ctComment)
    if (!next()) return;
  if (tok().CType != ctColon) return;
  FTokens.clear();
  bool important = false;
  bool ended = false;
  // Brackets nest: a ";" or "}" inside them belongs to the value, which is
  // then malformed, as is one with a closing bracket that none opened.
  int depth = 0;
  bool malformed = false;
  while (!ended && next()) {
    const TCSSToken& t = tok();
    switch (t.CType) {
      case ctSpace: case ctComment: case ctUnknown:
        break;
      case ctBlockEnd: case ctCDO: case ctSemicolon:
        if (depth > 0) {
          malformed = true;
          break;
        }
        ended = true;
        break;
      case ctOpenPar: case ctOpenBr:
        ++depth;
        keepValueToken(FTokens, tok());
        break;
      case ctClosePar: case ctCloseBr:
        if (depth == 0)
          malformed = true;
        else
          --depth;
        keepValueToken(FTokens, tok());
        break;
      case ctAtKeyword: case ctBlockStart: case ctCDC:
        SkipToEnd();
        FTokens.clear();
        return;
      case ctDelimiter:
        if (isChar(u'!')) {
          // A run of marks counts as one: a "!" kept in the value could not
          // be written back and read as the same value.
          bool more = next();
          while (more && tok().CType == ctDelimiter && isChar(u'!')) more = next();
          if (!more) break;
          const TCSSToken& u = tok();
          if (u.CType == ctIdent && SameTextAscii(u.Name, u"important"sv)) {
            important = true;
          } else if (u.CType == ctBlockEnd || u.CType == ctCDO || u.CType == ctSemicolon) {
            ended = true;
          } else if (u.CType == ctAtKeyword || u.CType == ctBlockStart || u.CType == ctCDC) {
            SkipToEnd();
            FTokens.clear();
            return;
          } else {
            keepValueToken(FTokens, tok());  // the mark is dropped, the word kept
          }
          break;
        }
        keepValueToken(FTokens, tok());
        break;
      default:
        keepValueToken(FTokens, tok());
        break;
    }
  }
  if (malformed) FTokens.clear();
  if (FTokens.empty()) return;
  TCSSValue v;
  v.Token.StartPos = nameStart;
  v.Token.EndPos = nameEnd;
  v.Important = important;
  v.Section = FSection.get();
  // Moved out in one sized step, so FTokens keeps its room for the next value.
  v.Tokens.assign(std::make_move_iterator(FTokens.begin()), std::make_move_iterator(FTokens.end()));
  FTokens.clear();
  // Check the new value before replacing an earlier one of the same name,
  // so "color: red; color: <unsupported>" keeps red.
  if (!PrepareCSSValue(v, FSection.get(), FNameText)) return;
  // The earlier one is only marked here. In a block that began empty every
  // name is held once (a repeated one is cleared), so a short block is
  // searched directly; a long one, or one that held values already, goes
  // through an index so that a rule of many declarations reads in linear time.
  TCSSValues& values = FValues;
  constexpr size_t kDirectSearch = 16;
  if (FValueIndexCount == 0 && FValuesAtStart == 0 && values.size() < kDirectSearch) {
    for (TCSSValue& earlier : values)
      if (earlier.Token.Name == v.Token.Name) {
        earlier.Token.Name.clear();
        ++FReplaced;
        break;
      }
    values.push_back(std::move(v));
    return;
  }
  if (FValueIndexCount == 0)
    for (size_t i = 0; i < values.size(); ++i) {
      // The first of a repeated name keeps the slot.
      reserveValueSlot();
      uint32_t& slot = valueSlot(values[i].Token.Name);
      if (slot == 0) {
        slot = uint32_t(i + 1);
        ++FValueIndexCount;
      }
    }
  reserveValueSlot();
  uint32_t& slot = valueSlot(v.Token.Name);
  if (slot == 0) {
    ++FValueIndexCount;
  } else {
    values[slot - 1].Token.Name.clear();
    ++FReplaced;
  }
  slot = uint32_t(values.size() + 1);
  values.push_back(std::move(v));
}

void TCSSParser::SkipBlock() {
  while (!eof() && tok().CType != ctBlockEnd) next();
  if (!eof()) next();
}

void TCSSParser::SkipToEnd() {
  // Blocks and brackets are skipped whole: a ";" or "}" inside them ends
  // nothing, so a rule after a malformed declaration is not read from the
  // middle of a block.
  int depth = 0;
  while (!eof()) {
    switch (tok().CType) {
      case ctBlockStart: case ctOpenPar: case ctOpenBr: ++depth; break;
      case ctClosePar: case ctCloseBr:
        if (depth > 0) --depth;
        break;
      case ctBlockEnd:
        if (depth == 0) return;
        --depth;
        break;
      case ctSemicolon:
        if (depth == 0) return;
        break;
      default: break;
    }
    next();
  }
}

bool TCSSParser::skipAtRule() {
  int depth = 0;
  bool block = false;
  while (next()) {
    const TCSSTokenType t = tok().CType;
    if (t == ctSemicolon && depth == 0) break;
    if (t == ctBlockStart) {
      ++depth;
      block = true;
    }
    if (t == ctBlockEnd && --depth <= 0) break;
  }
  if (!eof()) next();
  return block;
}

void TCSSParser::ReadAtRule() {
  const String keyword = AsciiLowerCase(tok().Name);
  // Any rule a browser keeps ends the imports, an empty block included
  // ("@media print {}" reads no rule but is one); only @charset, another
  // @import and a statement naming layers may stand before an @import.
  // An at-rule no browser knows is dropped and counts for nothing.
  static constexpr StringView kRules[] = {u"@media", u"@font-face", u"@page", u"@keyframes", u"@-webkit-keyframes",
                                          u"@supports", u"@namespace", u"@counter-style", u"@property",
                                          u"@container", u"@font-feature-values", u"@font-palette-values",
                                          u"@scope", u"@starting-style"};
  if (std::find(std::begin(kRules), std::end(kRules), StringView(keyword)) != std::end(kRules)) FRuleRead = true;
  if (keyword == u"@charset") {
    while (next() && tok().CType != ctSemicolon)
      if (tok().CType == ctIdent || tok().CType == ctString) FCharset = tok().Name;
    if (!eof()) next();
  } else if (keyword == u"@font-face" || keyword == u"@page") {
    FSection->FontFace = keyword == u"@font-face";
    ReadSelector();
  } else if (keyword == u"@import") {
    ReadImport();
  } else if (keyword == u"@keyframes") {
    while (next() && tok().CType != ctBlockStart)
      if (tok().CType == ctIdent || tok().CType == ctString) FKeyFramesName = tok().Name;
    if (!eof()) next();
  } else if (keyword == u"@media") {
    ReadMedia();
  } else if (keyword == u"@layer") {
    // "@layer a, b;" only names layers; "@layer a { ... }" holds rules.
    if (skipAtRule()) FRuleRead = true;
  } else {
    skipAtRule();
  }
}

void TCSSParser::ReadImport() {
  if (!next()) return;
  while (tok().CType == ctSpace)
    if (!next()) return;
  if (tok().CType == ctSemicolon) {
    next();
    return;
  }
  TCSSImport imp;
  imp.Token = tok();
  while (next() && tok().CType != ctSemicolon) {
    const TCSSTokenType t = tok().CType;
    if (t == ctIdent || t == ctString || t == ctFunction) imp.Media.push_back(tok());
  }
  if (!FRuleRead && !FMediaSet) FImports.push_back(std::move(imp));
  if (!eof()) next();
}

void TCSSParser::SetMediaFeature(StringView Name, int Value) {
  if (!FMediaSet) return;
  if (SameTextAscii(Name, u"min-width")) FMediaSet->MinWidth = Value;
  else if (SameTextAscii(Name, u"max-width")) FMediaSet->MaxWidth = Value;
  else if (SameTextAscii(Name, u"min-device-width")) FMediaSet->MinDeviceWidth = Value;
  else if (SameTextAscii(Name, u"max-device-width")) FMediaSet->MaxDeviceWidth = Value;
}

void TCSSParser::ReadMedia() {
  FMediaSets.push_back(std::make_unique<TCSSMediaSet>());
  TCSSMediaSet& set = *FMediaSets.back();
  FMediaSet = &set;
  set.Outer = FOuterMedia;
  String query, pending;
  auto tryMedia = [&](StringView text) {
    int v = 0;
    const StringView w = TrimBlanks(text);
    if (!w.empty() && TryGetEnumValue(u"cm", w, EnumTypeInfo<TCSSMedia>(), v)) set.Include(TCSSMedia(v));
  };
  // Reads the next token into the query's tokens.
  auto read = [&]() {
    if (!next()) return false;
    if (tok().CType != ctBlockStart && tok().CType != ctSemicolon) set.Tokens.push_back(tok());
    return true;
  };
  bool more = read();
  while (more) {
    const TCSSToken& t = tok();
    if (t.CType == ctBlockStart || t.CType == ctSemicolon) break;
    if (t.CType == ctOpenPar) {
      // A feature: "(name: value)" or "(name)".
      do more = read();
      while (more && tok().CType == ctSpace);
      if (!more) break;
      const String feature = tok().Name;
      int value = 0;
      while ((more = read()) && tok().CType != ctColon && tok().CType != ctClosePar &&
             tok().CType != ctBlockStart && tok().CType != ctSemicolon) {
      }
      if (more && tok().CType == ctColon) {
        do more = read();
        while (more && tok().CType == ctSpace);
        if (more && (tok().CType == ctNumber || tok().CType == ctDimension)) {
          value = RoundHalfEven(tok().AsFloat);
          more = read();
        }
        while (more && tok().CType != ctClosePar && tok().CType != ctBlockStart && tok().CType != ctSemicolon)
          more = read();
      }
      if (more && tok().CType == ctClosePar) {
        SetMediaFeature(feature, value);
        more = read();
      }
      continue;
    }
    const bool joiner = t.CType == ctIdent && (SameTextAscii(t.Name, u"only") || SameTextAscii(t.Name, u"and"));
    if (!joiner) {
      query += t.Name;
      query += u' ';
    }
    if (t.CType == ctIdent) tryMedia(t.Name);
    if (t.CType == ctColon) {
      tryMedia(pending);
      pending.clear();
    } else if (t.CType != ctSpace) {
      pending += t.Name;
    }
    more = read();
  }
  tryMedia(pending);
  if (!more || tok().CType != ctBlockStart) {
    // "@media ...;" has no block: nothing is scoped by it.
    FMediaSet = nullptr;
    if (more) next();
    return;
  }
  const String text(TrimBlanks(query));
  size_t index = 0;
  while (index < FMediaTexts.size() && FMediaTexts[index] != text) ++index;
  if (index == FMediaTexts.size()) FMediaTexts.push_back(text);
  FMediaIndex = int(index);
  if (set.Media == 0 && !text.empty()) set.Include(cmUnknown);
  next();
}

void TCSSParser::ScopeToMedia(StringView Query) {
  // The query is read as the head of an empty @media block, so a media
  // attribute means what the same words mean after @media.
  TCSSParser head(u"@media " + String(Query) + u" {}", true);
  while (head.NextSection()) {
  }
  auto sets = head.ExtractMediaSets();
  if (sets.empty()) return;
  FOuterMedia = sets.front().get();
  for (auto& set : sets) FMediaSets.push_back(std::move(set));
}

void TCSSParser::ReadAllTokens(TCSSTokens& Tokens) {
  if (!FTokenizer) return;
  while (next()) Tokens.push_back(tok());
}

}  // namespace ht
