#pragma once
// The CSS parser: reads style sheet text rule by rule into TCSSSection
// objects (selectors, prepared declarations, compiled longhands) and handles
// the at-rules @charset, @import, @media, @font-face, @page and @keyframes;
// other at-rules are skipped with their blocks. Malformed text is skipped to
// the next rule or declaration; the one error raised is ECSSParserError
// "Unknown token type". Token positions are 1-based.
#include <memory>
#include <vector>

#include "css/css_media_set.h"
#include "css/css_section.h"
#include "css/css_tokenizer.h"
#include "css/css_value.h"
#include "platform/rtl/exception.h"

namespace ht {

HT_DECLARE_EXCEPTION(ECSSParserError, Exception);

class TCSSParser;

// Receives the rules a parser reads, in source order. A style sheet
// implements it to index the selectors; Parser tells where the rule stood
// (FKeyFramesName inside @keyframes, FMediaSet inside @media).
class ICSSSectionSink {
 public:
  virtual ~ICSSSectionSink() = default;
  virtual void AddSection(std::unique_ptr<TCSSSection> Section, const TCSSParser& Parser) = 0;
};

class TCSSParser {
 public:
  // No tokenizer is made for an empty Text. ReadNumbers is passed to the
  // tokenizer.
  TCSSParser(const String& Text, bool ReadNumbers);
  ~TCSSParser();
  TCSSParser(const TCSSParser&) = delete;
  TCSSParser& operator=(const TCSSParser&) = delete;

  // Reads the next rule into FSection; False at the end of the text. The
  // caller takes FSection (std::move); otherwise the next call frees it.
  bool NextSection();
  // Runs NextSection to the end, handing every section to Sink.
  void ReadSections(ICSSSectionSink& Sink);
  // Reads declarations into FSection (which the caller may supply) up to
  // "}" or the end of the text.
  void ReadDeclarations();
  // Compiles one value in place; False: the declaration is not valid.
  static bool PrepareValue(TCSSValue& Value, TCSSSection* Section) { return PrepareCSSValue(Value, Section); }
  // Appends every following token (whitespace and comments included).
  void ReadAllTokens(TCSSTokens& Tokens);
  // Scopes every rule read from now on to the media query Query (a style
  // element's media attribute): rules outside @media take its set, and
  // each @media set must match it as well as its own query.
  void ScopeToMedia(StringView Query);
  // Hands the media sets made by @media over to the caller.
  std::vector<std::unique_ptr<TCSSMediaSet>> ExtractMediaSets() { return std::move(FMediaSets); }

  std::unique_ptr<TCSSTokenizer> FTokenizer;
  TCSSTokens FTokens;  // the tokens of the value being read
  String FNameText;    // the name of the declaration being read, as written
  // The tokens of the selector being read. Slots are copied into, never
  // cleared, so their names keep their room from selector to selector and
  // the tokenizer keeps its own: a selector's long class names then cost
  // no allocation until the selector keeps them.
  TCSSTokens FSelectorTokens;
  // The class names of every selector read, held once for all of them.
  std::shared_ptr<TCSSClassNameStore> FClassNames;
  int FMediaIndex = 0;
  TCSSMediaSet* FMediaSet = nullptr;  // of the enclosing @media; not owned
  TCSSMediaSet* FOuterMedia = nullptr;  // set by ScopeToMedia; in FMediaSets
  bool FReadNumbers;
  std::unique_ptr<TCSSSection> FSection;
  // While a declaration block is read: its declarations, handed to
  // FSection at their exact number once the block ends (the room serves
  // every block, so a rule's values take one allocation, not one per
  // doubling); each name's place among them; and how many earlier
  // declarations were replaced (left unnamed).
  TCSSValues FValues;
  // The place of each name among FValues, plus one (0: empty slot), in an
  // open-addressing table keyed by the name of the value it points at. The
  // table serves every block: a block of custom properties names hundreds
  // of them, and a map node with its own copy of each name cost more than
  // reading the declaration.
  std::vector<uint32_t> FValueIndex;
  size_t FValueIndexCount = 0;  // slots in use; 0 while no index is made
  size_t FReplaced = 0;
  size_t FValuesAtStart = 0;  // the values the block held before it was read
  std::vector<String> FMediaTexts;  // "default", then each distinct query text
  TCSSImports FImports;
  // A rule has been read: an @import after it, like one inside @media, is
  // ignored, so a sheet cannot pull in rules behind the ones it wrote.
  bool FRuleRead = false;
  String FCharset;
  String FKeyFramesName;
  std::vector<std::unique_ptr<TCSSMediaSet>> FMediaSets;

 private:
  TCSSToken& tok() { return FTokenizer->Token; }
  bool eof() const { return FTokenizer->Eof; }
  // Reads the next token; False at the end of the text.
  bool next();
  bool isChar(char16_t c);
  void ReadDeclaration();
  void readDeclarationList();
  void ReadSelector();
  void ReadAtRule();
  void ReadImport();
  void ReadMedia();
  void SetMediaFeature(StringView Name, int Value);
  void SkipBlock();
  void SkipToEnd();
  // Skips an at-rule this parser does not handle: up to ";" or the "}"
  // closing its block, nested blocks counted. True when it held a block.
  bool skipAtRule();
  [[noreturn]] void unknownToken();
  // The slot of Name in FValueIndex: the one holding it, else the empty
  // slot where it belongs. The table must have a free slot.
  uint32_t& valueSlot(StringView Name);
  // Makes room for one more name, doubling the table past half full.
  void reserveValueSlot();
  void clearValueIndex();
};

}  // namespace ht
