#pragma once
// One declaration (TCSSValue): its registry entry, its tokens and the value
// compiled from them when it was read, so computed style only copies.
#include <cstdint>
#include <memory>
#include <vector>

#include "css/css_token.h"
#include "css/measure.h"
#include "css/property_registry.h"
#include "platform/rtl/enum_table.h"
#include "platform/rtl/object.h"
#include "platform/rtl/string.h"

namespace ht {

class TCSSSection;

// The routine computed style runs when it takes a value: capNone takes
// nothing, capCallApplyProp the general per-property routine, the others
// the dedicated routines of their properties.
#define HT_CSS_APPLY_PROC_VALUES(X) \
  X(capNone) X(capCallApplyProp) X(capApplyBackground) X(capApplyDisplay) X(capApplyFontWeight) X(capApplyWhiteSpace)
HT_ENUM(TCSSApplyProc, uint8_t, HT_CSS_APPLY_PROC_VALUES);

// A declaration's property name, ASCII letters lowered. A registered
// property's name is the registry entry's own text; other names (custom and
// vendor properties) are shared by the declarations that repeat them. A
// large sheet holds tens of thousands of declarations, most of whose names
// are too long for a string's inline room.
class TCSSPropName {
 public:
  TCSSPropName() = default;
  // Text becomes the name as it stands (the caller lowers it).
  TCSSPropName& operator=(StringView Text);
  TCSSPropName& operator=(const String& Text) { return *this = StringView(Text); }
  TCSSPropName& operator=(const char16_t* Text) { return *this = StringView(Text); }
  // The name is the registry's text, which outlives every declaration: held
  // without a count.
  void Share(const String& RegistryText) { fText = std::shared_ptr<const String>(std::shared_ptr<void>(), &RegistryText); }

  const String& str() const { return fText ? *fText : emptyText(); }
  operator const String&() const { return str(); }
  operator StringView() const { return str(); }
  bool empty() const { return str().empty(); }
  void clear() { fText.reset(); }
  size_t size() const { return str().size(); }
  char16_t operator[](size_t I) const { return str()[I]; }
  bool starts_with(StringView Prefix) const { return str().starts_with(Prefix); }
  bool operator==(StringView Other) const { return StringView(str()) == Other; }
  bool operator==(const TCSSPropName& Other) const { return str() == Other.str(); }

 private:
  static const String& emptyText();
  std::shared_ptr<const String> fText;  // null: empty
};

// A declaration's name as written (what is written back) and where it stood.
// Written in lower case, as sheets nearly always are, the text is the one
// Name holds, so a declaration costs no string for its name.
struct TCSSNameToken {
  TCSSPropName Name;
  int StartPos = 0;  // 1-based, as token positions
  int EndPos = 0;
};

struct TCSSValue {
  TCSSPropName Name;               // the property name, ASCII letters lowered
  TCSSPropRec* PropRec = nullptr;  // the registry entry, or "unknown"; not owned
  TCSSNameToken Token;             // the name as written; Token.Name is what is written back
  TCSSTokens Tokens;               // the value without whitespace, comments and "!important"
  // Set on a longhand that stands for its share of this shorthand's value,
  // which holds var(): the value is the shorthand's, and the share is taken
  // once its variables are substituted (the parts are not known before).
  const TCSSPropRec* Shorthand = nullptr;
  TMeasure Measure;   // the first length of a length property
  TMeasure Measure2;  // the second length (two-value properties)
  TCSSSection* Section = nullptr;  // not owned
  // The flags last, packed together (a sheet holds tens of thousands of values).
  bool Important = false;
  bool Dashed = false;   // the name begins with "-": kept, never compiled into longhands
  bool Inherit = false;  // the first token is "inherit"
  // The value is "unset": the property takes the value it would have if it
  // were not declared (the parent's for an inherited one, else its
  // initial value), and lighter declarations of it are still overridden.
  bool Unset = false;
  TCSSApplyProc ApplyProc = capNone;

  // The declaration as CSS text, e.g. "color:red;" or "color: #fff;".
  String AsString() const;
  // The exclusive or of StrCRC32 of every token's text.
  uint32_t Checksum() const;
};
using PCSSValue = TCSSValue*;
using TCSSValues = std::vector<TCSSValue>;

// One var() call a substitution met: the variable's name and what it gave
// (null: nothing), the tokens told by their address and a hash of their
// content, as a freed value's address may be another's later.
struct TCSSVariableUse {
  String Name;
  const TCSSTokens* Tokens = nullptr;
  uint64_t Hash = 0;
};

// An order-sensitive hash of tokens' types, texts and numbers.
uint64_t CSSTokensHash(const TCSSTokens& Tokens);

// A custom property ("--x", case kept): it cascades to the elements its
// rule matches and inherits from there; var() reads it.
inline bool IsCustomProperty(const TCSSValue& V) { return V.Dashed && V.Token.Name.starts_with(u"--"); }

struct TCSSImport {
  TCSSToken Token;   // the imported URL (a string or URI token)
  TCSSTokens Media;  // the media list after it
};
using TCSSImports = std::vector<TCSSImport>;

// A copy of the tokens of a calc() value, owned by its section so that the
// Calc pointer of the value's TMeasure stays valid as long as the section.
class TCSSCalcValueObject : public THtObject {
 public:
  TCSSTokens Tokens;
};

// Compiles one declaration in place; False means it is not valid and the
// caller drops it. Section receives calc() token copies (may be null, then
// a calc() length reads the value's own tokens).
bool PrepareCSSValue(TCSSValue& Value, TCSSSection* Section);
// The same with the name as written given apart; Value.Token.Name is set
// from it. A reader that holds the name in a buffer of its own then makes
// no string for it.
bool PrepareCSSValue(TCSSValue& Value, TCSSSection* Section, StringView Written);

// Writes Text as a CSS string: in double quotes, with '"', '\' and line
// breaks escaped.
void AppendCSSString(String& Out, StringView Text);
// Writes Text as identifier characters, escaping those the tokenizer would
// not read back into the identifier. AfterHash: the name follows "#", where
// it may start with a digit.
void AppendCSSIdent(String& Out, StringView Text, bool AfterHash = false);

}  // namespace ht
