#pragma once
// Cuts HTML or XML text into tokens: names, blanks, quoted strings, the
// punctuation of tags, text runs with character references decoded,
// comments, CDATA sections, declarations, processing instructions and the
// raw content of script and style elements. The item reader (html_parser.h)
// builds items from these tokens.
//
// Token positions (StartPos, EndPos) are 0-based offsets into the text the
// cursor currently walks; line numbers in messages count line feeds from 0;
// the "position" in messages is 1-based.
#include <cstdint>
#include <memory>

#include "markup/hash_dictionary.h"
#include "markup/html_token_type.h"
#include "markup/string_parser.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/string.h"

namespace ht {

class THtStringRec;

// Malformed markup in XML mode; HTML mode never raises.
HT_DECLARE_EXCEPTION(EHtmlParserException, Exception);

struct THTMLToken {
  THTMLTokenType CType = htUnknown;
  String Name;       // the token's text; punctuation tokens leave it as it was
  int StartPos = 0;  // offset of the token's first unit
  int EndPos = 0;    // offset just after the token
  // For a name read right after "<" (NameHashed set): HtTagHash of the
  // name with ASCII A-Z folded, as a node keeps it for its tag. Other names
  // clear NameHashed.
  int32_t NameHash = 0;
  bool NameHashed = false;
  // With NameHashed and the tag-name table: KnownTagName's answer for the
  // name as it stands in Name (null for a name it does not know). Null
  // otherwise, when nobody looked.
  const String* NameShared = nullptr;
};

// The class of a unit is the token type it starts. [1] applies inside a tag,
// [0] outside, where only "<" has a class. Units above 255 have class 0.
struct THtmlCharClassTables {
  uint8_t Table[2][256];
};
extern const THtmlCharClassTables HtmlCharClass;

inline uint8_t HtmlCharClassOf(char16_t c, bool inTag) {
  return c <= 0xFF ? HtmlCharClass.Table[inTag][c] : uint8_t(htUnknown);
}

// Whether a reader copies its text or reads the caller's string in place
// (which must then outlive the reader).
enum class TTextHold : uint8_t { Copy, InPlace };

class THTMLTokenizer {
 public:
  // The cursor skips every leading unit below U+0021.
  THTMLTokenizer(const String& s, bool ACaseSensitive, TTextHold Hold = TTextHold::Copy);
  THTMLTokenizer(const THTMLTokenizer&) = delete;
  THTMLTokenizer& operator=(const THTMLTokenizer&) = delete;

  // Reads one token into Token. False at the end of the text (Eof is set
  // then) and after a blank run that reaches the end. AllowString False
  // makes the cursor skip quotes inside a tag before reading.
  bool NextToken(bool AllowString);

  // Reads "<" with the tag name after it ("</" with the name, for an end
  // tag) as the tokens would, in one call, when the name starts with an
  // ASCII letter; None (nothing read) otherwise. The token is then the name,
  // except that an end tag's name is left out of Token.Name and answered in
  // EndName, a view into the text.
  enum class TTagOpen : uint8_t { None, Start, End };
  TTagOpen ReadTagOpen(StringView& EndName);
  // Reads a text run without character references as NextToken would, but
  // as a view into the text (valid while the text is), leaving Token.Name
  // as it was; false (nothing read) where the next token is no such run.
  bool ReadPlainText(StringView& Text);

  std::unique_ptr<TStringParser> Parser;
  // Whether the tag name read last right after "<" was script or style
  // (ASCII case ignored); a "/" inside a tag clears it. Decides whether the
  // next ">" starts raw script or style text.
  enum class TRawAfterTag : uint8_t { None, Script, Style };
  TRawAfterTag RawAfterTag = TRawAfterTag::None;
  bool InTag = false;
  bool CaseSensitive;  // tag names keep their case
  THTMLToken Token;
  bool Eof = false;
  bool XMLMode = false;
  // The item reader's tag-name table of THtStringRec (not owned); without
  // one, tag names are not interned.
  THtObjectDictionary* TagList = nullptr;

 private:
  int offset() const { return Parser->Pos() - 1; }
  // Moves the cursor over a name inside a tag (past its first unit).
  void skipIdent();
  void ReadIdent();
  // The tag-name table's entry for Key, entered when absent.
  const THtStringRec* internTagName(StringView Key);
  // Recent entries of the tag-name table by a hash of their length and end
  // units: a page repeats a few dozen names, and a hit spares hashing the
  // name and searching the table.
  const THtStringRec* FRecentTags[64] = {};
  void ReadTagName();
  void ReadText();
  void ReadString();
  // The cursor stands after "&"; answers the code point the reference
  // stands for ("&" itself when it is not a known reference).
  int64_t ReadEntity();
  // Appends the decoded reference value to Token.Name.
  void appendCodePoint(int64_t value);
  void ReadComment();
  void ReadCData();
  void ReadCustom();
  void ReadDirective();
  void ReadScript();
  void ReadStyle();
  // The text from the cursor up to the "<" that begins EndTag (ASCII case
  // ignored) or the end; the cursor stays at that "<".
  void readRawTo(StringView EndTag);
};

}  // namespace ht
