/*
 * Turns markup text into tokens: each NextToken call picks a reader by the unit at the cursor and
 * puts the result in the one Token. The state between calls steers the choice: InTag selects the
 * character class row, the previous token's type tells a tag name from other names, and
 * RawAfterTag, set with the tag name, makes the later ">" read a script or style body. Calls
 * therefore have to follow the text in order. ReadTagOpen and ReadPlainText are shortcuts over the
 * same cursor and state, and leave both ready for NextToken.
 */
#include "markup/html_tokenizer.h"

#include "markup/entities.h"
#include "markup/known_tags.h"
#include "markup/string_rec.h"
#include "markup/text_scan.h"

namespace ht {

namespace {

// Row 0 serves text, where "<" alone is special; row 1 serves the inside of a tag. Entries not set
// stay 0, which NextToken handles in its default case.
constexpr THtmlCharClassTables makeCharClass() {
  THtmlCharClassTables t{};
  t.Table[0][u'<'] = htTagStart;
  uint8_t* in = t.Table[1];
  for (char c : {'#', '%', '-', '.', ':', '@', '_'}) in[uint8_t(c)] = htIdent;
  for (int c = '0'; c <= '9'; ++c) in[c] = htIdent;
  for (int c = 'A'; c <= 'Z'; ++c) in[c] = htIdent;
  for (int c = 'a'; c <= 'z'; ++c) in[c] = htIdent;
  for (char c : {'\t', '\n', '\r', ' '}) in[uint8_t(c)] = htSpace;
  in[uint8_t('"')] = htString;
  in[uint8_t('\'')] = htString;
  in[uint8_t('<')] = htTagStart;
  in[uint8_t('>')] = htTagEnd;
  in[uint8_t('/')] = htTagClose;
  in[uint8_t('=')] = htEq;
  return t;
}

// Units that may follow "<" in a tag: anything from U+0080 up, "/" and the
// ASCII name characters.
inline bool startsTag(char16_t c) {
  // Decides whether "<" opens a tag or is plain text: "<b" opens one, while "a < b" and "<3" do
  // not. NUL is refused too, which covers a "<" at the very end.
  return c >= 0x80 || c == u'-' || c == u'.' || c == u'/' || c == u':' || c == u'_' ||
         (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

inline bool hasAsciiUpper(const char16_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] >= u'A' && p[i] <= u'Z') return true;
  return false;
}


}  // namespace

const THtmlCharClassTables HtmlCharClass = makeCharClass();

// Leading blanks and control units are dropped here, so a text made of nothing else reports Eof on
// the first NextToken.
THTMLTokenizer::THTMLTokenizer(const String& s, bool ACaseSensitive, TTextHold Hold)
    : Parser(std::make_unique<TStringParser>()), CaseSensitive(ACaseSensitive) {
  if (Hold == TTextHold::InPlace)
    Parser->InitInPlace(s);
  else
    Parser->Init(s);
  while (!Parser->Empty() && Parser->GetCurrent() < 0x21) Parser->Skip(1);
}

// A false answer means the end of the text was reached. A blank run that ends the text also
// answers false, although Token holds it; Eof is then set by the next call.
bool THTMLTokenizer::NextToken(bool AllowString) {
  TStringParser& sp = *Parser;
  if (sp.p >= sp.pend) {
    Eof = true;
    return false;
  }
  Token.StartPos = offset();
  // Saved before a reader overwrites it: the branches below depend on what came before this token.
  const THTMLTokenType previous = Token.CType;
  char16_t c = *sp.p;
  if (previous == htTagEnd && c != u'<') {
    ReadText();
  } else {
    // Where the caller wants no strings, quotes inside a tag are stepped over. StartPos was taken
    // before them, so the token's range includes the skipped quotes.
    if (!AllowString && InTag) {
      while (sp.p < sp.pend && (*sp.p == u'"' || *sp.p == u'\'')) ++sp.p;
      if (sp.p >= sp.pend) {
        Eof = true;
        return false;
      }
      c = *sp.p;
    }
    switch (HtmlCharClassOf(c, InTag)) {
      case htIdent:
        // Only a name right after "<" is a tag name. The name in "</b" follows the "/" token, so
        // it goes to ReadIdent and is neither folded nor hashed.
        if (previous == htTagStart)
          ReadTagName();
        else
          ReadIdent();
        break;
      case htSpace: {
        Token.CType = htSpace;
        // The run has to begin with a tab, line break or space, but goes on over any control unit
        // as well.
        const char16_t* start = sp.p++;
        while (sp.p < sp.pend && *sp.p <= u' ') ++sp.p;
        // A single blank is not stored: Token.Name then still holds the text of an earlier token.
        if (sp.p - start > 1) Token.Name.assign(start, size_t(sp.p - start));
        Token.EndPos = offset();
        return sp.p < sp.pend;
      }
      case htString:
        ReadString();
        break;
      case htTagStart: {
        const char16_t next = sp.p + 1 < sp.pend ? sp.p[1] : char16_t(0);
        if (next == u'!') {
          // One "-" is enough to choose a comment. The length test before the "[CDA" comparison
          // keeps the four-unit view inside the text.
          const char16_t third = sp.p + 2 < sp.pend ? sp.p[2] : char16_t(0);
          if (third == u'-')
            ReadComment();
          else if (sp.pend - sp.p >= 6 && StringView(sp.p + 2, 4) == u"[CDA")
            ReadCData();
          else
            ReadCustom();
        } else if (next == u'?') {
          ReadDirective();
        } else if (!startsTag(next)) {
          if (XMLMode)
            throw EHtmlParserException(u"Invalid tag name %s. Line %d position %d", String(1, next), sp.Line(),
                                       sp.Pos());
          // ReadText would stop at this "<" at once, so it is stepped over and put back in front
          // afterwards: "a < b" gives the texts "a " and "< b".
          ++sp.p;
          ReadText();
          Token.Name.insert(Token.Name.begin(), u'<');
        } else {
          Token.CType = htTagStart;
          ++sp.p;
          InTag = true;
        }
        break;
      }
      case htTagEnd:
        // After a script or style start tag the body is read in the same call and replaces this
        // type, so the caller gets htScript or htStyle and no htTagEnd.
        Token.CType = htTagEnd;
        ++sp.p;
        InTag = false;
        // Most tags end here: their length rules them out before a call.
        if (!XMLMode) {
          if (RawAfterTag == TRawAfterTag::Script)
            ReadScript();
          else if (RawAfterTag == TRawAfterTag::Style)
            ReadStyle();
        }
        break;
      case htTagClose:
        Token.CType = htTagClose;
        ++sp.p;
        // Covers both "</script>" and "<script/>": the ">" that follows must not start another raw
        // body.
        RawAfterTag = TRawAfterTag::None;
        break;
      case htEq:
        Token.CType = htEq;
        ++sp.p;
        break;
      default:  // class 0
        if (InTag)
          ReadIdent();
        else
          ReadText();
        break;
    }
  }
  Token.EndPos = offset();
  return true;
}

// Accepts only "<" or "</" followed by an ASCII letter; for anything else it answers None with
// nothing changed, and NextToken has to read it. A start tag's name lands in Token.Name, but an
// end tag's name is given only through EndName, as a view in its original spelling: "</DIV" gives
// "DIV".
THTMLTokenizer::TTagOpen THTMLTokenizer::ReadTagOpen(StringView& EndName) {
  TStringParser& sp = *Parser;
  const char16_t* const p = sp.p;
  auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  // The unit at pend is NUL, so p[1] and p[2] are readable once p < pend.
  if (p >= sp.pend || *p != u'<') return TTagOpen::None;
  if (letter(p[1])) {
    sp.p = p + 1;
    InTag = true;
    // The position is that of the name, not of "<", just as when the name is read as a token of
    // its own.
    Token.StartPos = offset();
    ReadTagName();
    Token.EndPos = offset();
    return TTagOpen::Start;
  }
  if (p[1] == u'/' && p + 2 < sp.pend && letter(p[2])) {
    sp.p = p + 2;
    InTag = true;
    RawAfterTag = TRawAfterTag::None;  // as the "/" token would
    Token.StartPos = offset();
    skipIdent();
    Token.EndPos = offset();
    Token.CType = htIdent;
    // Clears what an earlier tag name left behind, since this name was not looked up.
    Token.NameHashed = false;
    Token.NameShared = nullptr;
    EndName = StringView(p + 2, size_t(sp.p - (p + 2)));
    return TTagOpen::End;
  }
  return TTagOpen::None;
}

// Hands out a text run as a view, without filling Token.Name.
bool THTMLTokenizer::ReadPlainText(StringView& Text) {
  TStringParser& sp = *Parser;
  const char16_t* const p = sp.p;
  // NextToken reads text at any unit but "<" outside a tag, and right after
  // a tag's end.
  if (p >= sp.pend || *p == u'<' || (InTag && Token.CType != htTagEnd)) return false;
  const char16_t* const q = FindTextStop(p, sp.pend);
  // A reference has to be decoded, which a view cannot show. Nothing has been consumed yet, so
  // NextToken can read the same run from its start.
  if (q < sp.pend && *q == u'&') return false;
  Token.CType = htString;
  Token.StartPos = offset();
  sp.p = q;
  Token.EndPos = offset();
  Text = StringView(p, size_t(q - p));
  return true;
}

void THTMLTokenizer::ReadIdent() {
  const char16_t* start = Parser->p;
  skipIdent();
  Token.CType = htIdent;
  Token.Name.assign(start, size_t(Parser->p - start));
  Token.NameHashed = false;
  Token.NameShared = nullptr;
}

// Takes the first unit unchecked, as the caller has already judged it. A "/" belongs to the name
// unless ">" follows: "a/b/>" yields "a/b" and leaves "/>".
void THTMLTokenizer::skipIdent() {
  TStringParser& sp = *Parser;
  ++sp.p;
  while (sp.p < sp.pend) {
    const char16_t c = *sp.p;
    // Units past the table's 256 entries are name units; testing them first keeps the index below
    // in range.
    if (c > 0xFF) {
      ++sp.p;
      continue;
    }
    const uint8_t cls = HtmlCharClass.Table[1][c];
    if ((cls == htUnknown || cls == htIdent) && c != 0)
      ++sp.p;
    else if (c == u'/' && sp.p[1] != u'>')  // the unit at pend is NUL, so p[1] is readable
      ++sp.p;
    else
      break;
  }
}

void THTMLTokenizer::ReadTagName() {
  TStringParser& sp = *Parser;
  const char16_t* start = sp.p++;
  while (sp.p < sp.pend) {
    const char16_t c = *sp.p;
    // Looser than skipIdent from "A" up, where every unit continues the name, and stricter below
    // it, where only ident units and an inner "/" do. The first test also keeps the table index
    // small.
    if (c >= 0x41 || HtmlCharClass.Table[1][c] == htIdent || (c == u'/' && sp.p[1] != u'>'))
      ++sp.p;
    else
      break;
  }
  const size_t len = size_t(sp.p - start);
  Token.CType = htIdent;
  Token.NameShared = nullptr;
  // Without a dictionary the name is copied and no shared string is known. On both paths NameHash
  // is the hash of the folded name, even when parsing keeps case.
  if (!TagList) {
    Token.Name.assign(start, len);
    if (!CaseSensitive) Token.Name = AsciiLowerCase(Token.Name);
    Token.NameHash = HtTagHashOf(CaseSensitive ? AsciiLowerCase(Token.Name) : Token.Name);
  } else {
    StringView key(start, len);
    // Declared outside the branch because key may view it until the lookup is done.
    String lowered;
    if (!CaseSensitive && hasAsciiUpper(start, len)) {
      lowered = AsciiLowerCase(key);
      key = lowered;
    }
    const THtStringRec* rec = internTagName(key);
    Token.Name = rec->Value;
    Token.NameShared = rec->Known;
    // The table's names are folded unless parsing keeps case.
    Token.NameHash = CaseSensitive && hasAsciiUpper(start, len) ? HtTagHashOf(AsciiLowerCase(key)) : rec->Hash;
  }
  Token.NameHashed = true;
  // Most names are ruled out by their length before a comparison.
  const StringView name(start, len);
  RawAfterTag = len == 6 && SameTextAscii(name, u"script")  ? TRawAfterTag::Script
                : len == 5 && SameTextAscii(name, u"style") ? TRawAfterTag::Style
                                                             : TRawAfterTag::None;
}

// Looks in a 64-slot cache before the dictionary. For "div" the slot is (21 + 100 + 354) & 63 =
// 27. Different names can share a slot, hence the comparison; the later one replaces the earlier.
// The slots point at TagList's records, so they hold good for that dictionary only.
const THtStringRec* THTMLTokenizer::internTagName(StringView Key) {
  const size_t n = Key.size();  // never 0: a name has its first unit
  const THtStringRec*& recent = FRecentTags[(n * 7 + Key[0] + Key[n - 1] * 3) & 63];
  if (recent && StringView(recent->Value) == Key) return recent;
  const int32_t hash = TagList->Hash(Key);
  const int32_t slot = TagList->IndexOfChars(hash, Key.data(), int32_t(n));
  if (slot >= 0) {
    recent = static_cast<const THtStringRec*>(TagList->Items()[slot].Data);
  } else {
    auto* fresh = new THtStringRec(Key);
    // Looked up once, when the name is first seen; later hits reuse the record's answer.
    fresh->Known = KnownTagName(fresh->Value, fresh->Hash);
    TagList->AddWithHash(hash, fresh->Value, fresh);
    recent = fresh;
  }
  return recent;
}

void THTMLTokenizer::appendCodePoint(int64_t value) {
  if (value >= 0x10000 && value <= 0x10FFFF) {
    // Splits into a surrogate pair: U+1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
    const uint32_t v = uint32_t(value - 0x10000);
    Token.Name.push_back(char16_t(0xD800 + (v >> 10)));
    Token.Name.push_back(char16_t(0xDC00 + (v & 0x3FF)));
  } else if (value < 0 || value > 0x10FFFF) {
    // Values outside Unicode's range become two spaces.
    Token.Name.append(u"  ");
  } else {
    // Any unit up to U+FFFF is kept as it is, lone surrogates and NUL too.
    Token.Name.push_back(char16_t(value));
  }
}

void THTMLTokenizer::ReadText() {
  TStringParser& sp = *Parser;
  Token.CType = htString;
  Token.Name.clear();
  const char16_t* const end = sp.pend;
  for (;;) {
    const char16_t* const start = sp.p;
    const char16_t* const q = FindTextStop(start, end);
    Token.Name.append(start, size_t(q - start));
    sp.p = q;
    if (q < end && *q == u'&') {
      // ReadEntity expects the cursor just after "&". When it knows no such reference it returns
      // "&" itself, and the following units are read as text. Decoded units are not scanned again,
      // so "a&lt;b" is the single text "a<b".
      ++sp.p;
      appendCodePoint(ReadEntity());
      continue;
    }
    return;
  }
}

void THTMLTokenizer::ReadString() {
  TStringParser& sp = *Parser;
  // Only the same kind of quote ends the string, so the other kind may appear inside. Without a
  // closing quote it runs to the end of the text.
  const char16_t quote = *sp.p++;
  Token.CType = htString;
  Token.Name.clear();
  for (;;) {
    const char16_t* start = sp.p;
    const char16_t* q = start;
    while (q < sp.pend && *q != quote && *q != u'&') ++q;
    Token.Name.append(start, size_t(q - start));
    sp.p = q;
    if (q < sp.pend && *q == u'&') {
      ++sp.p;
      appendCodePoint(ReadEntity());
      continue;
    }
    if (q < sp.pend) ++sp.p;  // the closing quote
    return;
  }
}

// Returns the code point of the reference at the cursor and moves past it, or returns "&" and
// leaves the cursor in place when there is none.
int64_t THTMLTokenizer::ReadEntity() {
  TStringParser& sp = *Parser;
  const char16_t* const p = sp.p;
  const ptrdiff_t left = sp.pend - p;
  // Units beyond the text read as NUL, which is never ";".
  auto at = [&](ptrdiff_t i) -> char16_t { return i < left ? p[i] : char16_t(0); };
  auto consume = [&](ptrdiff_t n) { sp.p = p + (n < left ? n : left); };

  // The common references, recognised by their first units.
  const char16_t c0 = at(0), c1 = at(1), c2 = at(2);
  // These two need their ";": "&lt x" stays as written. The three references below also work
  // without it.
  if (c1 == u't' && c2 == u';' && (c0 == u'l' || c0 == u'g')) {
    consume(3);
    return c0 == u'l' ? u'<' : u'>';
  }
  if (c0 == u'q' && c1 == u'u' && c2 == u'o') {
    consume(at(4) == u';' ? 5 : 4);
    return u'"';
  }
  if (c0 == u'a' && c1 == u'm' && c2 == u'p') {
    consume(at(3) == u';' ? 4 : 3);
    return u'&';
  }
  if (c0 == u'n' && c1 == u'b' && c2 == u's') {
    consume(at(4) == u';' ? 5 : 4);
    return 0xA0;
  }

  // The name runs to ";", a space or NUL, looking at no more than 26 units.
  ptrdiff_t run = 0;
  bool endsAtSemicolon = false;
  // The ";" may be the 26th unit at the latest, so a name can have up to 25 units.
  for (; run < 26; ++run) {
    const char16_t c = at(run);
    if (c == u';' || c == u' ' || c == 0) {
      endsAtSemicolon = c == u';';
      break;
    }
  }
  if (run == 26) run = 25;

  if (c0 == u'#') {
    sp.p = p + 1;
    int64_t value;
    if (at(1) == u'x') {
      sp.p = p + 2;
      value = sp.ReadHex();
    } else {
      value = sp.ReadInt();
    }
    // Moves past the ";" along with anything between it and the number. For "&#65;" run is 3, the
    // cursor stands at p + 3 after the digits and goes to p + 4. Without a ";" it stays where the
    // number ended.
    if (endsAtSemicolon && sp.p <= p + run) sp.p = p + run + 1;
    return value;
  }
  if (!endsAtSemicolon) return u'&';
  // With no dictionary, every name that gets this far counts as unknown.
  const uint32_t cp = EntityDictionary ? EntityDictionary->FindEntity(p, int32_t(run)) : 0;
  if (cp == 0) return u'&';
  sp.p = p + run + 1;
  return cp;
}

void THTMLTokenizer::ReadComment() {
  TStringParser& sp = *Parser;
  sp.Skip(4);
  const char16_t* const start = sp.p;
  Token.CType = htComment;
  for (const char16_t* q = start; q < sp.pend; ++q) {
    // Looks back from each ">", so the opening dashes count as well: "<!-->" is a complete, empty
    // comment.
    if (*q == u'>' && q - sp.Begin() >= 2 && q[-1] == u'-' && q[-2] == u'-') {
      // In that case q - 2 lies before start, and the clamp keeps the length from going negative.
      const char16_t* stop = q - 2 > start ? q - 2 : start;
      Token.Name.assign(start, size_t(stop - start));
      sp.p = q + 1;
      return;
    }
  }
  const ptrdiff_t len = (sp.pend - start) - 2;
  // An unclosed comment uses up the rest of the text; the clamp keeps a negative length from
  // turning into a huge size.
  Token.Name.assign(start, size_t(len > 0 ? len : 0));
  sp.p = sp.pend;
}

void THTMLTokenizer::ReadCData() {
  TStringParser& sp = *Parser;
  sp.Skip(9);
  const char16_t* const start = sp.p;
  Token.CType = htCData;
  // The bound keeps all three compared units inside the text. The first "]]>" ends the section.
  for (const char16_t* q = start; q + 2 < sp.pend; ++q) {
    if (q[0] == u']' && q[1] == u']' && q[2] == u'>') {
      Token.Name.assign(start, size_t(q - start));
      sp.p = q + 3;
      return;
    }
  }
  const ptrdiff_t len = (sp.pend - start) - 2;
  Token.Name.assign(start, size_t(len > 0 ? len : 0));
  sp.p = sp.pend;
}

// Ends at the first ">", even one inside quotes: "<!DOCTYPE html>" gives "DOCTYPE html".
void THTMLTokenizer::ReadCustom() {
  TStringParser& sp = *Parser;
  sp.Skip(2);
  const char16_t* const start = sp.p;
  while (sp.p < sp.pend && *sp.p != u'>') ++sp.p;
  Token.CType = htCustom;
  Token.Name.assign(start, size_t(sp.p - start));
  if (sp.p < sp.pend) ++sp.p;
}

void THTMLTokenizer::ReadDirective() {
  TStringParser& sp = *Parser;
  sp.Skip(2);
  const char16_t* const start = sp.p;
  while (sp.p < sp.pend && *sp.p != u'>' && *sp.p != 0 && !(*sp.p == u'?' && sp.p[1] == u'>')) ++sp.p;
  Token.CType = htDirective;
  Token.Name.assign(start, size_t(sp.p - start));
  if (sp.p < sp.pend) {
    // The loop stops at "?" only when ">" follows, so two units can be skipped. A NUL also stops
    // it and is left unread.
    if (*sp.p == u'?')
      sp.p += 2;
    else if (*sp.p == u'>')
      ++sp.p;
  }
}

// Leaves the cursor on the "<" of the end tag, which is then read as an ordinary tag. If the end
// tag never comes, the rest of the text is the body.
void THTMLTokenizer::readRawTo(StringView EndTag) {
  TStringParser& sp = *Parser;
  const char16_t* const start = sp.p;
  while (sp.p < sp.pend && !(*sp.p == u'<' && sp.StartsWith(EndTag))) ++sp.p;
  Token.Name.assign(start, size_t(sp.p - start));
}

void THTMLTokenizer::ReadScript() {
  readRawTo(u"</script>");
  Token.CType = htScript;
  String& n = Token.Name;
  // Outer blanks go first so that a comment wrapper is found right at the ends. Blanks inside the
  // wrapper stay: a body of "<!-- x -->" between line breaks becomes " x ".
  size_t b = 0, e = n.size();
  while (b < e && IsBlankChar(n[b])) ++b;
  while (e > b && IsBlankChar(n[e - 1])) --e;
  if (e - b >= 4 && StringView(n).substr(b, 4) == u"<!--") {
    b += 4;
    // Only a real closer is dropped: cutting three units blindly would lose
    // script text when the comment is left open.
    if (e - b >= 3 && StringView(n).substr(e - 3, 3) == u"-->") e -= 3;
  }
  n = n.substr(b, e - b);
}

void THTMLTokenizer::ReadStyle() {
  readRawTo(u"</style>");
  Token.CType = htStyle;
  String& n = Token.Name;
  // Unlike in a script, the markers are removed wherever they stand and the content between them
  // is kept: "<!--a{}-->b{}" becomes "a{}b{}". Each round erases an opener, so the loop ends; a
  // "-->" standing before the opener is not touched by that round.
  for (size_t open = n.find(u"<!--"); open != String::npos; open = n.find(u"<!--")) {
    n.erase(open, 4);
    const size_t close = n.find(u"-->", open);
    if (close != String::npos) n.erase(close, 3);
  }
}

}  // namespace ht
