#pragma once
// A rule (TCSSSection): its selectors, its declarations as written and the
// longhand values compiled from them, which matching hands to computed
// style. Shorthands are expanded once, when the rule is read or changed.
// Sections also write themselves back as CSS text.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "css/compiled_values.h"
#include "css/css_media_set.h"
#include "css/css_selector.h"
#include "css/css_value.h"
#include "markup/fast_string.h"
#include "markup/object_list.h"

namespace ht {

// A list of selectors, owning or not as created. Key is the index key when
// the list is an index entry; StartPos and EndPos the source span of a
// rule's selector list.
class TCSSSelectors : public THtObjectListOf<TCSSSelector> {
 public:
  using THtObjectListOf<TCSSSelector>::THtObjectListOf;
  String Key;
  int StartPos = 0;
  int EndPos = 0;
};

// A rule's selector list, kept inside the rule: a sheet holds thousands of
// rules, and a list of its own would cost each of them one more block to
// make and to free. Read through a pointer's operators, and as with a
// pointer a const rule still hands out the list to change.
class TCSSSectionSelectors {
 public:
  explicit TCSSSectionSelectors(bool Owns) : fList(Owns) {}
  TCSSSelectors* operator->() const { return &fList; }
  TCSSSelectors& operator*() const { return fList; }
  TCSSSelectors* get() const { return &fList; }
  explicit operator bool() const { return true; }

 private:
  mutable TCSSSelectors fList;
};

// A string many owners share, read as a string (empty when there is none).
class TCSSSharedText {
 public:
  TCSSSharedText() = default;
  TCSSSharedText(std::shared_ptr<const String> Text) : fText(std::move(Text)) {}
  const String& str() const {
    static const String empty;
    return fText ? *fText : empty;
  }
  operator const String&() const { return str(); }

 private:
  std::shared_ptr<const String> fText;
};

class TCSSSection : public THtObject {
 public:
  explicit TCSSSection(bool FOwnsSelectors = true);
  ~TCSSSection() override;
  TCSSSection(const TCSSSection&) = delete;
  TCSSSection& operator=(const TCSSSection&) = delete;

  // Sets S's Section and appends it (the list owns S when it owns its items).
  void AddSelector(TCSSSelector* S);
  // Rebuilds CompiledValues from Values.
  void Compile();
  // Appends a copy of V belonging to this section (no recompilation).
  void AddValue(const TCSSValue& V);
  // Removes the value at Index (0-based) and recompiles.
  void DeleteValue(int Index);
  // The tokens of the first declared (compiled) value whose Token.Name
  // equals Name ignoring case; empty when there is none.
  const TCSSTokens& ValuebyName(StringView Name) const;
  const TCSSTokens& CompiledValuebyName(StringView Name) const;
  TCSSValue* ItembyName(StringView Name);

  // "sel1, sel2" CR LF "{" CR LF, "  decl" CR LF per value, "}".
  String AsString() const;
  void WriteTo(TFastString& Out) const;
  // The declarations one after the other, trimmed.
  String AsInlineString() const;
  // Joins four equal border sides into "border" and four equal paddings
  // into "padding".
  void Minify();

  // Keeps a copy of the tokens of a calc() value for the section's life and
  // answers it.
  const TCSSTokens* AddCalcValue(const TCSSTokens& Tokens);

  std::vector<std::unique_ptr<TCSSCalcValueObject>> FCalcValues;
  TCSSSectionSelectors Selectors;
  TCSSValues Values;          // as written, in order
  TCSSCompiledValues CompiledValues{Values};  // the longhands made by Compile
  int BlockStartPos = 0;
  int BlockEndPos = 0;
  bool Custom = false;
  bool FontFace = false;
  TCSSMediaSet* MediaSet = nullptr;  // never null once parsed; not owned
  // The URL of the sheet that read the rule, the base of relative URLs in
  // its values; shared by every rule the sheet read under that URL, null
  // when the sheet has none.
  TCSSSharedText URL;
  // This rule's values with their var() calls substituted, each with the
  // variables it read: the elements whose variables give the same tokens
  // share one copy, substituted once (a page's thousands of paragraphs
  // reading a shadow through var()). A few per value; emptied whenever
  // the values change.
  // Keyed by the declared value: a rule of a site's root may declare
  // thousands of custom properties, each substituted once.
  struct TSubstitutedValue {
    std::vector<TCSSVariableUse> Uses;
    std::shared_ptr<TCSSValue> Value;  // null: invalid at computed-value time
  };
  std::unordered_map<const TCSSValue*, std::vector<TSubstitutedValue>> SubstitutedValues;
  static constexpr size_t kSubstitutedPerValue = 8;
  // Written only by TCSSOwnSections (style_maps.h): the set that holds this
  // rule, valid while the set's generation is unchanged.
  struct {
    const void* Owner = nullptr;
    uint64_t Generation = 0;
  } OwnerMark;
};

}  // namespace ht
