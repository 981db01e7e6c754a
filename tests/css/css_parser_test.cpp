/*
 * Feeds short CSS texts to the parser and compares the sections, selectors, media sets and
 * prepared values that come out. TParsedSheet gives the sections by index, the parser's own lists
 * through Parser and sheet-wide results through Sheet; a few tests drive TCSSParser or
 * TCSSStyleSheet directly. Outline writes a parsed sheet as one line, so a table can state which
 * rules and declarations survive. The fixture registers the properties first, because values are
 * tied to property records while they are parsed.
 */
#include "css/css_parser.h"

#include <gtest/gtest.h>

#include "css/style_sheet.h"

#include "css/property_registry.h"
#include "css_test_helpers.h"

namespace ht {
namespace {

class CSSParser : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so no test depends on another one having
  // registered the properties.
  static void SetUpTestSuite() { RegisterCSSProperties(); }
};

// The selector texts of every section, "|" between sections.
String Outline(TParsedSheet& p) {
  String out;
  for (size_t i = 0; i < p.size(); ++i) {
    if (i) out += u'|';
    // The flag starts afresh for each section. A section that lost its selectors has an empty list
    // and is written as "{}", which keeps it visible in the result.
    bool first = true;
    for (const TCSSSelector* s : *p[i].Selectors) {
      if (!first) out += u',';
      first = false;
      out += SelectorText(*s);
    }
    out += u'{' + DeclaredText(p[i]) + u'}';
  }
  return out;
}

TEST_F(CSSParser, RulesSelectorsAndPositions) {
  TParsedSheet p(u"h1, h2.x { color: red }\np{margin:0}");
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(Outline(p), u"h1,h2.x{color:red;}|p{margin:0;}");
  const TCSSSection& s = p[0];
  // Positions count characters from 1 and the end is inclusive: the h of h1 is 1, the x of h2.x is
  // 8 and the closing brace is 23.
  EXPECT_EQ(s.Selectors->StartPos, 1);
  EXPECT_EQ(s.Selectors->EndPos, 8);
  EXPECT_EQ(s.BlockEndPos, 23);
  EXPECT_EQ(s.MediaSet, DefaultCSSMediaSet());
  EXPECT_EQ(s.Selectors->Get(1)->Section, &s);
}

// The last accepted declaration of a name wins and takes the later place, so color, width, color
// leaves width before color. Names that differ only in case, such as color and Color, both stay. A
// rejected value such as display:foo replaces nothing.
TEST_F(CSSParser, RepeatedDeclarations) {
  struct {
    const char16_t* css;
    const char16_t* declared;
  } cases[] = {
      {u"p{color:red;color:blue}", u"color:blue;"},
      {u"p{color:red;Color:blue}", u"color:red; Color:blue;"},
      {u"p{color:red;width:1px;color:blue}", u"width:1px; color:blue;"},
      // The fallback pattern: an unsupported later value leaves the earlier one.
      {u"p{color:red;color:hsl(0, 100%, 50%)}", u"color:red;"},
      {u"p{display:block;display:foo}", u"display:block;"},
  };
  for (const auto& k : cases) {
    TParsedSheet p(k.css);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(DeclaredText(p[0]), k.declared) << StringToUtf8(k.css);
  }
}

// Blocks of many declarations find a repeated name through an index kept
// from block to block: the last of each name stays, in the order of those
// last ones, whatever the block's length and whatever the block before held.
TEST_F(CSSParser, RepeatedDeclarationsInLongBlocks) {
  for (const int names : {15, 16, 17, 40, 300}) {
    // A plain model of the rule: declare removes the name's earlier entry and appends the new one.
    // With 15 names, 0, 3, 6, 9 and 12 are declared again and then 7, which gives the order 1, 2,
    // 4, 5, 8, 10, 11, 13, 14, 0, 3, 6, 9, 12, 7.
    std::vector<std::pair<String, String>> expected;
    String block;
    auto declare = [&](const String& name, const String& value) {
      std::erase_if(expected, [&](const auto& e) { return e.first == name; });
      expected.emplace_back(name, value);
      block += name + u':' + value + u';';
    };
    auto name = [](int i) { return u"--v" + AsciiToString(std::to_string(i)); };
    for (int i = 0; i < names; ++i) declare(name(i), u"a" + AsciiToString(std::to_string(i)));
    for (int i = 0; i < names; i += 3) declare(name(i), u"b");
    // With 300 names this is number 150, a multiple of 3, and so its third declaration; with the
    // other lengths it is the second.
    declare(name(names / 2), u"c");
    String want;
    for (const auto& [n, v] : expected) want += (want.empty() ? u"" : u" ") + n + u':' + v + u';';
    // The second block repeats the first one's names in another order, so a
    // place left from the first block would point at the wrong value.
    TParsedSheet p(u"p{" + block + u"} q{--v1:x;" + block + u"--v1:y}");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(DeclaredText(p[0]), want) << names;
    // In q, --v1 is declared as x, then as in the first block, then as y. Just y may stay, in last
    // place, so the model drops its entry and the text is appended below.
    std::erase_if(expected, [](const auto& e) { return e.first == u"--v1"; });
    want.clear();
    for (const auto& [n, v] : expected) want += (want.empty() ? u"" : u" ") + n + u':' + v + u';';
    EXPECT_EQ(DeclaredText(p[1]), want + u" --v1:y;") << names;
  }
  // Declarations added to a section that has some already replace those.
  TCSSParser first(u"color:red;margin:0", true);
  first.FSection = std::make_unique<TCSSSection>(true);
  first.ReadDeclarations();
  TCSSParser second(u"color:blue;margin:1px;width:0", true);
  // The second parser gets a section it did not fill, so repeats must be found from what the
  // section already holds. Here color and margin are replaced and width is new.
  second.FSection = std::move(first.FSection);
  second.ReadDeclarations();
  EXPECT_EQ(DeclaredText(*second.FSection), u"color:blue; margin:1px; width:0;");
}

TEST_F(CSSParser, ImportantMarks) {
  // The mark needs its word directly behind the exclamation mark, in small or capital letters.
  // Otherwise the sign is dropped and the word stays in the value, so "red ! important" becomes
  // "red important". A doubled sign acts like a single one.
  struct {
    const char16_t* css;
    bool important;
    const char16_t* text;
  } cases[] = {
      {u"p{color:red!important}", true, u"color:red!important;"},
      {u"p{color:red !IMPORTANT;}", true, u"color:red!important;"},
      {u"p{color:red ! important}", false, u"color:red important;"},
      {u"p{color:red !foo}", false, u"color:red foo;"},
      {u"p{color:red !}", false, u"color:red;"},
      {u"p{color:red !!important}", true, u"color:red!important;"},
      {u"p{color:red !!x}", false, u"color:red x;"},
  };
  for (const auto& k : cases) {
    TParsedSheet p(k.css);
    ASSERT_EQ(p[0].Values.size(), 1u) << StringToUtf8(k.css);
    EXPECT_EQ(p[0].Values[0].Important, k.important) << StringToUtf8(k.css);
    EXPECT_EQ(p[0].Values[0].AsString(), k.text);
  }
}

TEST_F(CSSParser, ValuePreparation) {
  // The later font-weight wins although 650 is no keyword, while float:foo vanishes: whether an
  // unknown word or number is kept depends on the property.
  TParsedSheet p(
      u"p{display:inline-block;font-weight:600;font-weight:650;float:foo;line-height:1.5;"
      u"font-size:medium;color:#00000000;border-color:inherit;--main:  1px;-x-y:z;foo:bar;"
      u"text-decoration:underline line-through}");
  TCSSSection& s = p[0];
  const TCSSValue* v = s.ItembyName(u"display");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->Tokens[0].Color, uint32_t(dsInlineBlock));
  EXPECT_EQ(v->ApplyProc, capApplyDisplay);
  v = s.ItembyName(u"font-weight");
  ASSERT_TRUE(v) << "font-weight keeps values that are not keywords";
  EXPECT_EQ(v->Tokens[0].Color, UnknownKeywordMarker);
  EXPECT_FALSE(s.ItembyName(u"float"));
  v = s.ItembyName(u"line-height");
  EXPECT_EQ(v->Measure.FMUnit, muNone);
  EXPECT_FLOAT_EQ(v->Measure.FValue, 1.5f);
  v = s.ItembyName(u"font-size");
  EXPECT_EQ(v->Measure.FMUnit, muPX);
  EXPECT_FLOAT_EQ(v->Measure.FValue, 18);
  v = s.ItembyName(u"color");
  ASSERT_TRUE(v) << "transparent black is a valid colour";
  // Zero is a real colour here, so Compiled, not a non-zero Color, shows that the text was
  // understood.
  EXPECT_TRUE(v->Tokens[0].Compiled);
  EXPECT_EQ(v->Tokens[0].Color, 0u);
  v = s.ItembyName(u"border-color");
  EXPECT_TRUE(v->Inherit);
  EXPECT_EQ(v->Tokens[0].Color, InheritMarker);
  EXPECT_TRUE(s.ItembyName(u"--main")->Dashed);
  EXPECT_TRUE(s.ItembyName(u"-x-y")->Dashed);
  // An unknown name still has a property record, marked cspUnknown, instead of a null pointer.
  EXPECT_EQ(s.ItembyName(u"foo")->PropRec->Id, cspUnknown);
  EXPECT_EQ(s.ItembyName(u"text-decoration")->Tokens[0].Color, 12u);

  TParsedSheet q(u"p{font-weight:600;line-height:150%;width:calc(100% - 10px);height:calc(2em)}");
  EXPECT_EQ(q[0].ItembyName(u"font-weight")->Tokens[0].Color, uint32_t(fw600));
  EXPECT_EQ(q[0].ItembyName(u"line-height")->Measure.FMUnit, muPercent);
  // Each calc() value has its own entry in the section, in the order declared, even for a single
  // length. Measure.Calc points into that entry, so it must not be used once the section is gone.
  EXPECT_EQ(q[0].FCalcValues.size(), 2u);
  EXPECT_EQ(q[0].ItembyName(u"width")->Measure.Calc, &q[0].FCalcValues[0]->Tokens);
}

TEST_F(CSSParser, OnlyPropertiesWithEffectsGetTheGeneralRoutine) {
  TParsedSheet p(
      u"p{position:absolute;z-index:2;counter-increment:a;font-style:italic;clear:both;color:red;width:1px;"
      u"margin:0;float:left;display:block;background:red;foo:bar}");
  // The routine is chosen while parsing and stored in the declared value. A property without one
  // of its own gets capNone, just like the unknown foo, so moving a property between groups must
  // change this table.
  struct {
    const char16_t* name;
    TCSSApplyProc proc;
  } cases[] = {
      {u"position", capCallApplyProp}, {u"z-index", capCallApplyProp}, {u"counter-increment", capCallApplyProp},
      {u"font-style", capCallApplyProp}, {u"clear", capCallApplyProp}, {u"color", capNone},
      {u"width", capNone},               {u"margin", capNone},           {u"float", capNone},
      {u"display", capApplyDisplay},     {u"background", capApplyBackground}, {u"foo", capNone},
  };
  for (const auto& k : cases) {
    const TCSSValue* v = p[0].ItembyName(k.name);
    ASSERT_TRUE(v) << StringToUtf8(k.name);
    EXPECT_EQ(v->ApplyProc, k.proc) << StringToUtf8(k.name);
  }
}

TEST_F(CSSParser, MalformedTextIsSkipped) {
  // How much an error takes along depends on where it stands. In a block the skip runs to the next
  // semicolon outside nested brackets, so "color{;color:red;} margin:0" loses margin too, while a
  // semicolon after the brace saves it. Between rules a stray } goes alone, but ] or "p;" becomes
  // part of the next selector and costs that rule. A block left open at the end of the text keeps
  // its declarations.
  struct {
    const char16_t* css;
    const char16_t* outline;
  } cases[] = {
      {u"p{color}q{color:red}", u"p{}|q{color:red;}"},
      {u"p{color:}q{color:red}", u"p{}|q{color:red;}"},
      {u"p{*zoom:1;color:red}", u"p{color:red;}"},
      {u"p{a:@x;color:red}", u"p{color:red;}"},
      {u"} p{color:red} q{color:blue}", u"p{color:red;}|q{color:blue;}"},
      {u"] p{color:red} q{color:blue}", u"q{color:blue;}"},
      {u"p;q{color:red} r{color:blue}", u"r{color:blue;}"},
      {u"p{color:red", u"p{color:red;}"},
      {u"p{color:red;margin:0", u"p{color:red; margin:0;}"},
      {u"p{/*x*/color/*y*/:/*z*/red/**/}", u"p{color:red;}"},
      // Blocks and brackets nest: what is inside them ends no declaration.
      {u"p{color:green; color{;color:red;} margin:0}", u"p{color:green;}"},
      {u"p{color:green; color{;color:red;}; margin:0}", u"p{color:green; margin:0;}"},
      {u"p{color:red ] x; margin:0}", u"p{margin:0;}"},
      {u"p{color:green; color:red [; } q{color:red} ]; margin:0}", u"p{color:green; margin:0;}"},
      {u"p{color:green; color:red (; } q{color:red} ); margin:0}", u"p{color:green; margin:0;}"},
      {u"p{color:rgb(1, 2, 3); margin:0}", u"p{color:rgb(1, 2, 3); margin:0;}"},
      // An attribute name never starts with a digit: the whole rule goes.
      {u"[1digit=\"true\"], div{color:red} p{color:blue}", u"p{color:blue;}"},
      {u"[ -1x], div{color:red} p{color:blue}", u"p{color:blue;}"},
  };
  for (const auto& k : cases) {
    TParsedSheet p(k.css);
    EXPECT_EQ(Outline(p), k.outline) << StringToUtf8(k.css);
  }
}

TEST_F(CSSParser, SelectorListsRespectParentheses) {
  // An unknown pseudo-class keeps its rule (it never matches), and the
  // comma inside its parentheses does not split the list.
  TParsedSheet p(u"h3, :is(h1, h2) { color: red } h2 { color: blue }");
  EXPECT_EQ(Outline(p), u"h3,:Unknown{color:red;}|h2{color:blue;}");
  // A list inside :not() becomes one negation per entry, which means the same: neither .a nor .b.
  TParsedSheet q(u"p:not(.a, .b), a{color:red}");
  EXPECT_EQ(Outline(q), u"p:not(.a):not(.b),a{color:red;}");
  // What the selector reader cannot follow drops the rule rather than
  // widening it.
  struct {
    // An outline of "{}" is a section left without selectors and declarations. Milder cases keep
    // the rule: an empty :not() becomes an unknown pseudo-class, and a quoted name without a space
    // is read as a tag.
    const char16_t* css;
    const char16_t* outline;
  } cases[] = {
      {u"p:not(2px){top:0} q{top:1px}", u"{}|q{top:1px;}"},
      {u"p:not(){top:0}", u"p:Unknown{top:0;}"},
      {u"a @page{top:0}", u"{}"},
      {u"a[ ]{top:0}", u"{}"},
      {u"p \"odd tag\"{top:0}", u"{}"},
      {u"p \"odd\"{top:0}", u"p odd{top:0;}"},
      {u"[title=\"a,b\"], q{top:0}", u"[title=\"a,b\"],q{top:0;}"},
  };
  for (const auto& k : cases) {
    TParsedSheet r(k.css);
    EXPECT_EQ(Outline(r), k.outline) << StringToUtf8(k.css);
  }
}

TEST_F(CSSParser, MediaBlocks) {
  TParsedSheet p(
      u"@media print { p { color: red } }\n"
      u"q { color: blue }\n"
      u"@media only screen and (max-width: 600px) { r { color: green } s{x:y} }\n"
      u"@media (min-width:30em) { t { margin: 0 } }\n"
      u"@media tv, print { u{ top:0 } }");
  ASSERT_EQ(p.size(), 6u);
  const TCSSMediaSet* print = p[0].MediaSet;
  EXPECT_EQ(print->Media, MediaBit(cmPrint));
  EXPECT_EQ(p[1].MediaSet, DefaultCSSMediaSet());
  const TCSSMediaSet* screen = p[2].MediaSet;
  // The sections form one flat list, p to u at indices 0 to 5, and a rule's group is known by its
  // MediaSet. Rules of the same block share one set, so the pointers are equal.
  EXPECT_EQ(p[3].MediaSet, screen);
  EXPECT_EQ(screen->Media, MediaBit(cmScreen));
  EXPECT_EQ(screen->MaxWidth, 600);
  EXPECT_EQ(p[4].MediaSet->Media, MediaBit(cmAll)) << "a query of features only applies to all media";
  // The stored number is the 30 of 30em, not a length in pixels.
  EXPECT_EQ(p[4].MediaSet->MinWidth, 30);
  EXPECT_EQ(p[5].MediaSet->Media, MediaBit(cmTV) | MediaBit(cmPrint));
  EXPECT_EQ(p.Parser.FMediaTexts.size(), 5u);
  EXPECT_EQ(p.Parser.FMediaTexts[1], u"print");
  EXPECT_FALSE(p[2].MediaSet->Tokens.empty());
  EXPECT_EQ(p.Parser.ExtractMediaSets().size(), 4u);
}

TEST_F(CSSParser, UnknownAtRulesSkipTheirWholeBlock) {
  struct {
    // The skip has to pair braces: if the first inner } ended @supports, rule b would be read as
    // an ordinary rule. An at-rule without a block, such as @namespace, ends at its semicolon.
    const char16_t* css;
    const char16_t* outline;
  } cases[] = {
      {u"@supports (display:grid) { a { color: red } b { color: blue } } c { color: green }",
       u"c{color:green;}"},
      {u"@namespace svg url(x); p{color:red}", u"p{color:red;}"},
      {u"@font-feature-values F { @styleset { a: 1 } } p{color:red}", u"p{color:red;}"},
  };
  for (const auto& k : cases) {
    TParsedSheet p(k.css);
    EXPECT_EQ(Outline(p), k.outline) << StringToUtf8(k.css);
  }
  // Inside @media, the skipped block does not close the group.
  TParsedSheet m(u"@media print { @supports (x:y) { a{top:0} } p { color:red } } q{color:blue}");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].MediaSet->Media, MediaBit(cmPrint));
  EXPECT_EQ(Outline(m), u"p{color:red;}|q{color:blue;}");
  EXPECT_EQ(m[1].MediaSet, DefaultCSSMediaSet());
}

// An @import counts only before every rule and outside @media, so a later
// one cannot bring rules in behind those the sheet wrote.
TEST_F(CSSParser, ImportsOnlyAtTheStart) {
  // Being skipped does not decide whether a rule ends the imports: a skipped @supports block does,
  // @unknown-rule does not. An import accepted earlier stays, so one before and one after "p{}"
  // give 1.
  struct {
    const char16_t* css;
    size_t imports;
  } cases[] = {
      {u"@charset 'x'; @import 'a.css'; @import 'b.css'; p{color:red}", 2},
      {u"p{color:red} @import 'a.css';", 0},
      {u"foo{} @import 'a.css';", 0},
      {u"@import 'a.css'; p{} @import 'b.css';", 1},
      {u"@media print { @import 'a.css'; }", 0},
      {u"@media print { p{} } @import 'a.css';", 0},
      // An empty block is a rule all the same.
      {u"@media print {} @import 'a.css';", 0},
      {u"@font-face {} @import 'a.css';", 0},
      {u"@supports (display: grid) {} @import 'a.css';", 0},
      {u"@layer base { } @import 'a.css';", 0},
      // Rules a browser ignores do not count, nor does a list of layers.
      {u"# { color: red } :unknownpseudo { color: red } @import 'a.css';", 1},
      {u"@unknown-rule x { p { color: red } } @import 'a.css';", 1},
      {u"@layer base, theme; @import 'a.css';", 1},
  };
  for (const auto& k : cases) {
    TParsedSheet p(k.css);
    EXPECT_EQ(p.Parser.FImports.size(), k.imports) << StringToUtf8(k.css);
  }
}

TEST_F(CSSParser, OtherAtRules) {
  TParsedSheet p(
      u"@charset \"utf-8\"; @import url(a.css) screen; @import 'b.css';"
      u"@font-face { font-family: X; src: url(x.woff) } @page { margin: 1cm }"
      u"@keyframes spin { from { top: 0 } 50% { top: 5px } } p { top: 1px }");
  EXPECT_EQ(p.Parser.FCharset, u"utf-8");
  ASSERT_EQ(p.Parser.FImports.size(), 2u);
  EXPECT_EQ(p.Parser.FImports[0].Token.CType, ctURI);
  EXPECT_EQ(p.Parser.FImports[0].Token.Name, u"a.css");
  ASSERT_EQ(p.Parser.FImports[0].Media.size(), 1u);
  EXPECT_EQ(p.Parser.FImports[0].Media[0].Name, u"screen");
  EXPECT_EQ(p.Parser.FImports[1].Token.Name, u"b.css");
  ASSERT_EQ(p.size(), 5u);
  EXPECT_TRUE(p[0].FontFace);
  EXPECT_EQ(p[0].Selectors->First()->Tag, u"@font-face");
  EXPECT_FALSE(p[1].FontFace);
  EXPECT_EQ(p[1].Selectors->First()->Tag, u"@page");
  // KeyFrames is indexed like the sections: 2 is the "from" step, 3 is "50%" and 4 is p. The empty
  // entry for p shows that the name ends with its @keyframes block.
  EXPECT_EQ(p.Sheet.KeyFrames[2], u"spin");
  EXPECT_EQ(p[3].Selectors->First()->Tag, u"50%");
  EXPECT_EQ(p.Sheet.KeyFrames[4], u"");
}

TEST_F(CSSParser, DeclarationListsAndAllTokens) {
  TCSSParser parser(u"color: red; margin: 1px 2px", true);
  // ReadDeclarations stores into FSection, so a section must be in place before the call.
  parser.FSection = std::make_unique<TCSSSection>(true);
  parser.ReadDeclarations();
  EXPECT_EQ(DeclaredText(*parser.FSection), u"color:red; margin:1px 2px;");
  TCSSParser all(u"a /*c*/ b", true);
  TCSSTokens tokens;
  all.ReadAllTokens(tokens);
  // Spaces and comments are tokens too: a, space, comment, space, b.
  EXPECT_EQ(tokens.size(), 5u);
  TCSSParser empty(u"", true);
  EXPECT_FALSE(empty.NextSection());
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// The deep nesting must end in a dropped rule, and the parser must find its place again to read q.
// The two rules have different values so that a search in the written sheet tells which one
// survived.
TEST(CSSParserHostile, DeepNotNestingDropsTheRule) {
  String css = u"p";
  for (int i = 0; i < 20000; ++i) css += u":not(";
  css += u"a";
  for (int i = 0; i < 20000; ++i) css += u")";
  css += u"{top:0} q{top:1px}";
  TCSSStyleSheet sheet;
  sheet.Parse(css, -1, false);
  EXPECT_EQ(sheet.AsString().find(u"top:0"), String::npos);
  EXPECT_NE(sheet.AsString().find(u"top:1px"), String::npos) << StringToUtf8(sheet.AsString());
  // Shallow nesting is still read.
  TCSSStyleSheet shallow;
  shallow.Parse(u"p:not(:not(.a)){top:0}", -1, false);
  EXPECT_NE(shallow.AsString().find(u"top:0"), String::npos);
}

}  // namespace
}  // namespace ht
