#include "markup/html_parser.h"

#include <algorithm>

#include "markup/string_rec.h"
#include "platform/rtl/code_pages.h"

namespace ht {

namespace {

// A UTF-8 byte-order mark that reached us decoded as ANSI text.
const String& utf8MarkAsAnsi() {
  static const String mark = AnsiToString("\xEF\xBB\xBF");
  return mark;
}

// The interned copy of Name in List (entered when absent).
const String& intern(THtObjectDictionary& List, StringView Name) {
  const int32_t hash = List.Hash(Name);
  const int32_t slot = List.IndexOfChars(hash, Name.data(), int32_t(Name.size()));
  if (slot >= 0) return static_cast<const THtStringRec*>(List.Items()[slot].Data)->Value;
  auto* rec = new THtStringRec(Name);
  List.AddWithHash(hash, rec->Value, rec);
  return rec->Value;
}

inline bool hasAsciiUpper(StringView s) {
  for (char16_t c : s)
    if (c >= u'A' && c <= u'Z') return true;
  return false;
}

inline bool isSkippedInTag(THTMLTokenType t) { return t == htSpace || t == htComment || t == htDirective; }

}  // namespace

THtmlParser::THtmlParser(const String& s, bool AXMLMode, TTextHold Hold) : XMLMode(AXMLMode) {
  IncorrectStack = std::make_unique<THtObjectList>(false);
  Tokenizer = std::make_unique<THTMLTokenizer>(s, AXMLMode, Hold);
  if (s.size() > 3 && StringView(s).substr(0, 3) == utf8MarkAsAnsi()) {
    Tokenizer->Parser->Skip(3);
    ChangeEncoding(heUTF8, 0);
  }
  if (s.size() > 1 && s[0] == 0xFEFF) Tokenizer->Parser->Skip(1);
  Tokenizer->XMLMode = AXMLMode;
  TagList = std::make_unique<THtObjectDictionary>(256, true, KeyField<&THtStringRec::Value>);
  AttrList = std::make_unique<THtObjectDictionary>(512, true, KeyField<&THtStringRec::Value>);
  if (!XMLMode) TagList->AddObject(new THtStringRec(u"*"));
  Tokenizer->TagList = TagList.get();
}

THtmlParser::~THtmlParser() = default;

void THtmlParser::SetCaseSensitive(bool Value) {
  FCaseSensitive = Value;
  Tokenizer->CaseSensitive = Value;
}

THtAttributes& THtmlParser::attributeSet() {
  if (!Attributes) Attributes = std::make_unique<THtAttributes>(FCaseSensitive);
  if (FReadingAttributes && !Attributes->InBulk()) {
    Attributes->CaseSensitive = FCaseSensitive;
    Attributes->BeginBulk();
  }
  return *Attributes;
}

bool THtmlParser::NextItem() {
  THTMLTokenizer& tk = *Tokenizer;
  if (RepeatCurrent) {
    RepeatCurrent = false;
    return !tk.Eof;
  }
  // An unconfirmed UTF-8 guess holds only up to the first non-ASCII byte.
  if (Source && Source->Utf8Rest &&
      (Source->Mismatch || size_t(tk.Parser->p - tk.Parser->Begin()) > Source->AsciiEnd)) {
    Source->Mismatch = true;
    return false;
  }
  const int read = PendingUtf8.empty() ? readItem() : readItemFed();
  if (read == 0) return false;
  // The folded hash tells the few tags read specially from the rest before
  // their letters are compared.
  static constexpr int32_t kMeta = HtTagHashOf(u"meta");
  if (!Tag.empty() && !XMLMode && !IgnoreMetaEncoding && TagHash == kMeta && SameTextAscii(Tag, u"meta"))
    applyMetaEncoding();
  StartPos = tk.Token.StartPos;
  return read == 2;
}

int THtmlParser::readItemFed() {
  // Far more than any item's look-ahead past its last unit; an item that
  // ends nearer the end of the window may have been cut by it.
  constexpr ptrdiff_t kMargin = 64;
  // Items are read with at least this much text ahead when more is pending.
  constexpr ptrdiff_t kLow = 16 * 1024;
  constexpr size_t kWindow = 128 * 1024;
  THTMLTokenizer& tk = *Tokenizer;
  TStringParser& sp = *tk.Parser;
  if (sp.pend - sp.p < kLow) feed(kWindow);
  for (size_t window = kWindow;; window *= 2) {
    const ptrdiff_t at = sp.p - sp.Begin();
    const bool inTag = tk.InTag;
    const THTMLTokenizer::TRawAfterTag rawAfterTag = tk.RawAfterTag;
    const THTMLTokenType type = tk.Token.CType;
    const int read = readItem();
    if (PendingUtf8.empty() || sp.pend - sp.p >= kMargin) return read;
    // Read it again from its start over more text.
    sp.p = sp.Begin() + at;
    tk.InTag = inTag;
    tk.RawAfterTag = rawAfterTag;
    tk.Token.CType = type;
    tk.Eof = false;
    feed(window);
  }
}

void THtmlParser::feed(size_t Bytes) {
  size_t n = std::min(Bytes, PendingUtf8.size());
  // The window ends before an ASCII byte, which no UTF-8 sequence (whole or
  // broken) runs across, so the pieces decode as the whole would.
  if (n < PendingUtf8.size()) {
    while (n > 0 && uint8_t(PendingUtf8[n]) >= 0x80) --n;
    if (n == 0) n = PendingUtf8.size();
  }
  TStringParser& sp = *Tokenizer->Parser;
  // While Source still describes the text from its start, offsets from the
  // start must keep their meaning: the read part stays then.
  const char16_t* from = Source ? sp.Begin() : sp.p;
  const ptrdiff_t cursor = sp.p - from;
  String text;
  text.reserve(size_t(sp.pend - from) + n);
  text.assign(from, size_t(sp.pend - from));
  AppendUtf8(text, PendingUtf8.substr(0, n));
  PendingUtf8.remove_prefix(n);
  sp.Init(std::move(text));
  sp.p = sp.Begin() + cursor;
}

template <class TName>
void THtmlParser::takeTagName(const TName& Name) {
  const THTMLTokenizer& tk = *Tokenizer;
  const THTMLToken& t = tk.Token;
  // Tag names usually arrive lower-cased already (the tokenizer folds
  // them): then no folded copy is made, and a name the tokenizer folded is
  // not searched for capitals again.
  if (FCaseSensitive || (t.NameHashed && !tk.CaseSensitive) || !hasAsciiUpper(Name))
    Tag = Name;
  else
    Tag = AsciiLowerCase(Name);
  TagHash = t.NameHashed ? t.NameHash
            : FCaseSensitive && hasAsciiUpper(Tag) ? HtTagHashOf(AsciiLowerCase(Tag))
                                                  : HtTagHashOf(Tag);
  // Tag is t.Name here unless it had capitals, which no known name has.
  TagShared = t.NameHashed ? t.NameShared : nullptr;
  TagType = htIdent;
  Value.clear();
}

int THtmlParser::readItem() {
  THTMLTokenizer& tk = *Tokenizer;
  const THTMLToken& t = tk.Token;
  if (Attributes) Attributes->Clear();
  Tag.clear();
  TagHash = 0;
  TagShared = nullptr;
  TagClosed = false;
  IsCloseTag = false;
  FTextInSource = false;

  // Most items are a tag with a plain name or a text run: they are read in
  // one step, the rest token by token.
  if (TextInPlace && tk.ReadPlainText(FSourceText)) {
    TagType = htString;
    Value.clear();
    FTextInSource = true;
    TagClosed = true;
    return 2;
  }
  bool more = true;
  bool found = false;
  StringView endName;
  switch (tk.ReadTagOpen(endName)) {
    case THTMLTokenizer::TTagOpen::End:
      IsCloseTag = true;
      takeTagName(endName);
      found = true;
      break;
    case THTMLTokenizer::TTagOpen::Start:
      takeTagName(t.Name);
      found = true;
      break;
    case THTMLTokenizer::TTagOpen::None:
      more = tk.NextToken(true);
      break;
  }
  while (more && !found) {
    switch (t.CType) {
      case htString:
      case htScript:
      case htStyle:
      case htComment:
      case htDirective:
      case htCData:
      case htCustom:
        if (t.CType == htCustom && t.Name.empty()) {  // "<!>" is no item
          more = tk.NextToken(true);
          break;
        }
        TagType = t.CType;
        // The token's text is taken, not copied: the tokenizer writes the
        // next text token afresh into the buffer it gets back.
        Value.swap(tk.Token.Name);
        TagClosed = true;
        found = true;
        break;
      case htTagStart:
        more = tk.NextToken(false);
        if (!more) return 0;
        if (t.CType == htTagClose) {
          IsCloseTag = true;
          more = tk.NextToken(false);
          if (!more) return 0;
        }
        if (t.CType == htIdent) {
          takeTagName(t.Name);
          found = true;
        } else {
          IsCloseTag = false;  // "<" or "</" without a name: look at that token again
        }
        break;
      default:
        more = tk.NextToken(true);
        break;
    }
  }
  if (!found) return 0;

  if (!Tag.empty()) {
    more = readAttributes();
    static constexpr int32_t kStyle = HtTagHashOf(u"style"), kScript = HtTagHashOf(u"script");
    // An end tag has no content to collect.
    if (more && !XMLMode && !TagClosed && !IsCloseTag) {
      if (TagHash == kStyle && SameTextAscii(Tag, u"style"))
        more = readRawElementEnd(u"style");
      else if (TagHash == kScript && SameTextAscii(Tag, u"script"))
        more = readRawElementEnd(u"script");
    }
  }
  return more ? 2 : 1;
}

bool THtmlParser::readAttributes() {
  // A tag may carry any number of attributes: the set (made on first use)
  // is filled in bulk.
  struct TEndBulk {
    THtmlParser& P;
    ~TEndBulk() {
      P.FReadingAttributes = false;
      if (P.Attributes) P.Attributes->EndBulk();
    }
  } endBulk{*this};
  FReadingAttributes = true;
  return readAttributeList();
}

bool THtmlParser::readAttributeList() {
  THTMLTokenizer& tk = *Tokenizer;
  const THTMLToken& t = tk.Token;
  if (!XMLMode) {
    if (!IsCloseTag) readPlainAttributes();
    if (readPlainTagEnd()) return true;
  }
  bool more = tk.NextToken(false);
  while (more) {
    switch (t.CType) {
      case htIdent:
        if (IsCloseTag) {  // end tags carry no attributes
          more = tk.NextToken(false);
          break;
        }
        takeAttrName(t.Name);
        if (readQuotedValue(more)) break;
        do {
          more = tk.NextToken(false);
        } while (more && isSkippedInTag(t.CType));
        if (!more) return false;
        if (t.CType != htEq) {
          // A valueless attribute is its own value; the token after it is
          // looked at next.
          THtAttributes& set = attributeSet();
          set.CaseSensitive = FCaseSensitive;
          set.SetAttribute(attrname, attrname);
          break;
        }
        more = readAttributeValue();
        break;
      case htTagStart:
        // A "<" inside a tag ends it and is read again as the next tag.
        --tk.Parser->p;
        return true;
      case htTagEnd:
        return true;
      case htTagClose:
        TagClosed = true;
        more = tk.NextToken(false);
        break;
      case htScript:
      case htStyle:
        if (!TagClosed) {
          Value = t.Name;
          TagType = t.CType;
        }
        return true;
      default:
        more = tk.NextToken(false);
        break;
    }
  }
  return false;
}

void THtmlParser::takeAttrName(StringView Name) {
  // The name is a view of its interned copy, or of FAttrNameText when long:
  // the token's text changes with the next token.
  attrname = Name;
  if (!FCaseSensitive && hasAsciiUpper(attrname) && attrname.find(u'{') == StringView::npos) {
    FAttrNameText.assign(attrname);
    for (char16_t& c : FAttrNameText) c = AsciiLower(c);
    attrname = FAttrNameText;
  }
  if (attrname.size() < 16) {
    attrname = intern(*AttrList, attrname);
  } else if (attrname.data() != FAttrNameText.data()) {
    FAttrNameText.assign(attrname);
    attrname = FAttrNameText;
  }
}

namespace {

// The units that start a blank token inside a tag; the token then runs over
// every unit up to U+0020.
inline bool startsBlank(char16_t c) { return c == u' ' || c == u'\n' || c == u'\t' || c == u'\r'; }

inline bool isIdentClass(char16_t c) { return HtmlCharClassOf(c, true) == htIdent; }

}  // namespace

void THtmlParser::readPlainAttributes() {
  TStringParser& sp = *Tokenizer->Parser;
  const char16_t* const end = sp.pend;
  const char16_t* p = sp.p;
  // Each turn reads blanks and one attribute; p stays at the start of what
  // is not read yet.
  for (;;) {
    const char16_t* q = p;
    if (q < end && startsBlank(*q)) {
      ++q;
      while (q < end && *q <= u' ') ++q;
    }
    // Anything but a name is the tokens' (the tag's end among them): blanks
    // before it read alike either way, unless they run to the end of the
    // text, which the tokens report.
    if (q >= end || !isIdentClass(*q)) {
      if (q < end) p = q;
      break;
    }
    // The name token's own scan: on over any unit but blanks, quotes, "<",
    // ">", "=" and NUL, and over a "/" that no ">" follows.
    const char16_t* const nameStart = q;
    for (++q; q < end; ++q) {
      const char16_t c = *q;
      if (c > 0xFF) continue;
      const uint8_t cls = HtmlCharClass.Table[1][c];
      if ((cls == htUnknown || cls == htIdent) && c != 0) continue;
      if (c == u'/' && q[1] != u'>') continue;  // the unit at end is NUL
      break;
    }
    if (q >= end) break;
    const StringView name(nameStart, size_t(q - nameStart));
    if (*q == u'=') {
      const char16_t quote = q + 1 < end ? q[1] : char16_t(0);
      if (quote != u'"' && quote != u'\'') break;
      const char16_t* const valueStart = q + 2;
      const char16_t* v = valueStart;
      while (v < end && *v != quote && *v != u'&') ++v;
      if (v >= end || *v != quote) break;  // a reference or no closing quote
      takeAttrName(name);
      addValuedAttribute(StringView(valueStart, size_t(v - valueStart)));
      p = v + 1;
      continue;
    }
    // A valueless name, when what follows the blanks after it is no "=".
    const char16_t* r = q;
    if (startsBlank(*r)) {
      ++r;
      while (r < end && *r <= u' ') ++r;
    }
    if (r >= end || !(*r == u'>' || *r == u'/' || isIdentClass(*r))) break;
    takeAttrName(name);
    THtAttributes& set = attributeSet();
    set.CaseSensitive = FCaseSensitive;
    set.SetAttribute(attrname, attrname);
    p = r;
  }
  if (p != sp.p) {
    sp.p = p;
    // Whatever token came last, the next one is read as inside a tag.
    Tokenizer->Token.CType = htSpace;
  }
}

bool THtmlParser::readPlainTagEnd() {
  THTMLTokenizer& tk = *Tokenizer;
  TStringParser& sp = *tk.Parser;
  // After a script or style start tag the ">" token reads the raw text too.
  if (sp.p >= sp.pend || *sp.p != u'>' || tk.RawAfterTag != THTMLTokenizer::TRawAfterTag::None) return false;
  THTMLToken& t = tk.Token;
  t.CType = htTagEnd;
  t.StartPos = int(sp.p - sp.Begin());
  ++sp.p;
  t.EndPos = t.StartPos + 1;
  tk.InTag = false;
  return true;
}

bool THtmlParser::readAttributeValue() {
  THTMLTokenizer& tk = *Tokenizer;
  const THTMLToken& t = tk.Token;
  bool more = tk.NextToken(true);
  while (more && (t.CType == htSpace || t.CType == htComment)) more = tk.NextToken(true);
  if (!more) return false;
  if (XMLMode && t.CType != htString) {
    // Quote the token as it stands in the text: punctuation tokens keep
    // the previous token's Name.
    const StringView found = tk.Parser->Text().substr(size_t(t.StartPos), size_t(t.EndPos - t.StartPos));
    throw EHtmlParserException(u"Attribute %s value expected but %s found. Line %d position %d", attrname, found,
                               tk.Parser->Line(), tk.Parser->Pos());
  }
  attrvalue.clear();
  if (t.CType == htTagClose) {
    attrvalue.push_back(u'/');
    more = tk.NextToken(false);
  } else {
    while (more && isSkippedInTag(t.CType)) more = tk.NextToken(true);
  }
  if (!more) return false;
  if (t.CType == htIdent) {
    // An unquoted value runs on over "/" and "=" up to a blank or the end
    // of the tag.
    attrvalue += t.Name;
    for (;;) {
      more = tk.NextToken(false);
      if (!more) break;
      const THTMLTokenType k = t.CType;
      if (k == htSpace || k == htTagEnd || k == htScript || k == htStyle || k == htTagStart) break;
      if (k == htTagClose)
        attrvalue += u'/';
      else if (k == htEq)
        attrvalue += u'=';
      else
        attrvalue += t.Name;
    }
  } else if (t.CType == htString) {
    // The token's buffer is taken, not copied: a quoted string is written
    // afresh into whatever buffer the tokenizer holds.
    if (attrvalue.empty())
      attrvalue.swap(tk.Token.Name);
    else
      attrvalue += t.Name;
    more = tk.NextToken(false);
  } else {
    return true;  // no value: the attribute is dropped and this token looked at next
  }
  addValuedAttribute(attrvalue);
  return more;
}

void THtmlParser::addValuedAttribute(StringView Value) {
  THtAttributes& set = attributeSet();
  set.CaseSensitive = FCaseSensitive;
  // One search gives both the answer and the place to insert at.
  int at;
  if (!set.Find(attrname, at)) set.InsertAt(at, attrname, Value);
}

bool THtmlParser::readQuotedValue(bool& more) {
  THTMLTokenizer& tk = *Tokenizer;
  TStringParser& sp = *tk.Parser;
  const char16_t* const p = sp.p;
  if (sp.pend - p < 3 || p[0] != u'=' || (p[1] != u'"' && p[1] != u'\'')) return false;
  const char16_t quote = p[1];
  const char16_t* q = p + 2;
  // The string token's own scan: a reference or an unclosed quote is left
  // to the tokens.
  while (q < sp.pend && *q != quote && *q != u'&') ++q;
  if (q >= sp.pend || *q != quote) return false;
  // The value is read in place: the set copies it before the cursor moves.
  const StringView value(p + 2, size_t(q - (p + 2)));
  // The cursor and token stand as after the string token.
  THTMLToken& t = tk.Token;
  t.CType = htString;
  t.StartPos = int(p + 1 - sp.Begin());
  t.EndPos = int(q + 1 - sp.Begin());
  t.Name.clear();
  sp.p = q + 1;
  addValuedAttribute(value);
  more = tk.NextToken(false);
  return true;
}

bool THtmlParser::readRawElementEnd(StringView ATag) {
  THTMLTokenizer& tk = *Tokenizer;
  const THTMLToken& t = tk.Token;
  TagClosed = true;
  for (;;) {
    if (!tk.NextToken(true)) return false;
    if (SameTextAscii(t.Name, ATag)) break;
    if (t.CType == htString || t.CType == htStyle || t.CType == htCData) Value += t.Name;
  }
  while (t.CType != htTagEnd)
    if (!tk.NextToken(true)) return false;
  return true;
}

}  // namespace ht
