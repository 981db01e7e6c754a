/*
 * Checks what a section does with its declarations after parsing: the declared Values are expanded
 * into CompiledValues, the longhands that lookups by name then read. Tables of declarations go
 * through Compiled, which parses a one-rule sheet and writes out its compiled list. Other tests
 * change a section by Minify, AddValue or DeleteValue and watch when the two lists drift apart or
 * are brought back together; adding leaves the compiled list alone until Compile is called. The
 * last tests keep values or whole sections after their sheet is gone, to show that names and texts
 * do not depend on it.
 */
#include "css/css_section.h"

#include <gtest/gtest.h>

#include "css/property_registry.h"
#include "css/style_sheet.h"
#include "css_test_helpers.h"

namespace ht {
namespace {

class CSSSection : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterCSSProperties(); }
};

String Compiled(const String& declarations) {
  TParsedSheet p(u"p{" + declarations + u"}");
  return p.size() ? CompiledText(p[0]) : String(u"<none>");
}

// Sides left out are copied from the others: in "margin:1px 2px 3px" the left side takes the 2px
// of the right. A fifth value is ignored, and rgb(1, 2, 3) counts as one value despite its commas.
// The width and colour of the border shorthand stay whole as border-width and border-color, while
// its style is split into four sides.
TEST_F(CSSSection, ShorthandsExpandToLonghands) {
  // The order of the expected text matters. Parts found in the value tend to come first and
  // filled-in ones after them, so flex:10px gives the basis before grow and shrink. Shorthands
  // also differ in what they fill in: background resets its other parts, font adds a normal style
  // and weight, but border and outline add nothing.
  struct {
    const char16_t* decl;
    const char16_t* compiled;
  } cases[] = {
      {u"margin:1px", u"margin-top:1px; margin-right:1px; margin-bottom:1px; margin-left:1px;"},
      {u"margin:1px 2px", u"margin-top:1px; margin-right:2px; margin-bottom:1px; margin-left:2px;"},
      {u"margin:1px 2px 3px", u"margin-top:1px; margin-right:2px; margin-bottom:3px; margin-left:2px;"},
      {u"padding:1px 2px 3px 4px 5px",
       u"padding-top:1px; padding-right:2px; padding-bottom:3px; padding-left:4px;"},
      {u"border-color:rgb(1, 2, 3) red",
       u"border-top-color:rgb(1, 2, 3); border-right-color:red; border-bottom-color:rgb(1, 2, 3); "
       u"border-left-color:red;"},
      {u"border-radius:10px / 5px", u"border-radius:10px / 5px;"},
      {u"overflow:hidden", u"overflow-x:hidden; overflow-y:hidden;"},
      {u"overflow:hidden auto", u"overflow-x:hidden; overflow-y:auto;"},
      {u"border:1px solid red",
       u"border-width:1px; border-top-style:solid; border-right-style:solid; border-bottom-style:solid; "
       u"border-left-style:solid; border-color:red;"},
      {u"border:thin #ff0000", u"border-width:thin; border-color: #ff0000;"},
      {u"font:italic bold 12px/1.5 Arial",
       u"font-style:italic; font-weight:bold; font-size:12px; line-height:1.5; font-family:Arial;"},
      {u"font:12px \"Open Sans\", Arial, sans-serif",
       u"font-size:12px; font-family:\"Open Sans\", Arial, sans-serif; font-style:normal; font-weight:normal;"},
      {u"font:small-caps 600 1em serif",
       u"font-weight:600; font-size:1em; font-family:serif; font-style:normal;"},
      // A size keyword is the size, not the first word of the family.
      {u"font:small/1.4 Verdana, sans-serif",
       u"font-size:small; line-height:1.4; font-family:Verdana, sans-serif; font-style:normal; font-weight:normal;"},
      {u"font:bold x-large serif", u"font-weight:bold; font-size:x-large; font-family:serif; font-style:normal;"},
      {u"outline:2px solid red", u"outline-width:2px; outline-style:solid; outline-color:red;"},
      {u"outline:none", u"outline-style:none;"},
      {u"outline:thick solid", u"outline-width:thick; outline-style:solid;"},
      {u"flex:1 1 0", u"flex-grow:1; flex-shrink:1; flex-basis:0;"},
      {u"flex:0 1 calc((100% - 30px) / 3)", u"flex-grow:0; flex-shrink:1; flex-basis:calc((100% - 30px) / 3);"},
      // What the value leaves out is 1 1 0%, not the longhands' initial values.
      {u"flex:1", u"flex-grow:1; flex-shrink:1; flex-basis:0%;"},
      {u"flex:2 3", u"flex-grow:2; flex-shrink:3; flex-basis:0%;"},
      {u"flex:10px", u"flex-basis:10px; flex-grow:1; flex-shrink:1;"},
      {u"flex:calc(20% + 10px)", u"flex-basis:calc(20% + 10px); flex-grow:1; flex-shrink:1;"},
      {u"flex:foo", u""},
      {u"background:rgb(0, 0, 255) url(a.png) no-repeat left 10px",
       u"background-color:rgb(0, 0, 255); background-repeat:no-repeat; background-image:url('a.png'); "
       u"background-attachment:scroll; background-origin:padding-box; background-size:auto; background-position-x:left; background-position-y:10px;"},
      // What the shorthand leaves out goes back to its initial value; the
      // image comes after the colour, which would clear a gradient.
      {u"background:none",
       u"background-color:transparent; background-image:none; background-repeat:repeat; "
       u"background-attachment:scroll; background-origin:padding-box; background-size:auto; background-position-x:left; background-position-y:top;"},
      {u"background:#fff",
       u"background-color: #fff; background-image:none; background-repeat:repeat; background-attachment:scroll; "
       u"background-origin:padding-box; background-size:auto; background-position-x:left; background-position-y:top;"},
      {u"background:linear-gradient(red, blue) fixed",
       u"background-attachment:fixed; background-color:transparent; background-image:linear-gradient(red, blue); "
       u"background-repeat:repeat; background-origin:padding-box; background-size:auto; background-position-x:left; "
       u"background-position-y:top;"},
      {u"background:url(a.png) red",
       u"background-color:red; background-image:url('a.png'); background-repeat:repeat; "
       u"background-attachment:scroll; background-origin:padding-box; background-size:auto; background-position-x:left; background-position-y:top;"},
      // Position keywords in either order; a missing one is centred.
      {u"background:url(a.png) bottom no-repeat",
       u"background-repeat:no-repeat; background-color:transparent; background-image:url('a.png'); "
       u"background-attachment:scroll; background-origin:padding-box; background-size:auto; background-position-x:center; background-position-y:bottom;"},
      // A size after "/" behind the position; a word that is none of the
      // parts makes the whole value invalid.
      {u"background:url(a.png) center / cover no-repeat",
       u"background-repeat:no-repeat; background-color:transparent; background-image:url('a.png'); "
       u"background-attachment:scroll; background-origin:padding-box; background-size:cover; "
       u"background-position-x:center; background-position-y:center;"},
      {u"background:url(a.png) 0 0/50% auto fixed",
       u"background-attachment:fixed; background-color:transparent; background-image:url('a.png'); "
       u"background-repeat:repeat; background-origin:padding-box; background-size:50% auto; "
       u"background-position-x:0; background-position-y:0;"},
      {u"background:left top / calc(100% - 2px) 3em #fff",
       u"background-color: #fff; background-image:none; background-repeat:repeat; background-attachment:scroll; "
       u"background-origin:padding-box; background-size:calc(100% - 2px) 3em; background-position-x:left; "
       u"background-position-y:top;"},
      {u"background:url(a.png) cover", u""},
      {u"background:red / cover", u""},
      {u"background:\"red\"", u""},
      {u"background-position:right", u"background-position-x:right; background-position-y:center;"},
      {u"background-position:top", u"background-position-x:center; background-position-y:top;"},
      {u"background-position:10px", u"background-position-x:10px; background-position-y:center;"},
      {u"background-position:center left", u"background-position-x:left; background-position-y:center;"},
      {u"background-position:bottom center", u"background-position-x:center; background-position-y:bottom;"},
      {u"background-position:bottom right", u"background-position-x:right; background-position-y:bottom;"},
      {u"background-position:left 25%", u"background-position-x:left; background-position-y:25%;"},
      {u"background-position:20% 3em", u"background-position-x:20%; background-position-y:3em;"},
      {u"text-decoration:underline dotted red",
       u"text-decoration-style:dotted; text-decoration-color:red; text-decoration-line:underline;"},
      {u"font:inherit", u"font-style:inherit; font-weight:inherit; font-size:inherit; font-family:inherit;"},
      // Custom properties cascade as declared; prefixed and unknown names do not.
      {u"-webkit-border-radius:3px;--x:1px;foo:bar", u"--x:1px;"},
      {u"display:block;color:red", u"display:block; color:red;"},
  };
  for (const auto& k : cases) EXPECT_EQ(Compiled(k.decl), k.compiled) << StringToUtf8(k.decl);
}

// Values the grammar forbids are dropped whole, as browsers drop them.
TEST_F(CSSSection, ValuesOutsideTheGrammarAreDropped) {
  // One bad part drops the whole declaration, so "padding:1px -2px" sets no side at all. The test
  // is on the written form as well as the number: 2.0 and 1e1 are refused for z-index although
  // they equal whole numbers. Negative lengths are refused for padding, sizes and border widths
  // but kept for margins.
  struct {
    const char16_t* decl;
    const char16_t* compiled;
  } cases[] = {
      {u"max-height:-1px", u""},
      {u"height:-0.5em", u""},
      {u"padding-left:-2px", u""},
      {u"padding:1px -2px", u""},
      {u"border-top-width:-1px", u""},
      {u"height:50.1.1%", u""},
      {u"width:10px 20px", u""},
      {u"z-index:2.0", u""},
      {u"z-index:100%", u""},
      {u"z-index:1e1", u""},
      {u"z-index:1 2", u""},
      {u"color:#1234567", u""},
      {u"border-spacing:-1px", u""},
      {u"border-spacing:1px -2px", u""},
      {u"border-spacing:1px 2px 3px", u""},
      // What stays.
      {u"z-index:-3", u"z-index:-3;"},
      {u"z-index:auto", u"z-index:auto;"},
      {u"margin-top:-1px", u"margin-top:-1px;"},
      {u"padding:0 1px", u"padding-top:0; padding-right:1px; padding-bottom:0; padding-left:1px;"},
      {u"width:calc(100% - 10px)", u"width:calc(100% - 10px);"},
      {u"height:+50%", u"height:+50%;"},
      {u"border-spacing:1px 2px", u"border-spacing:1px 2px;"},
  };
  for (const auto& k : cases) EXPECT_EQ(Compiled(k.decl), k.compiled) << StringToUtf8(k.decl);
}

TEST_F(CSSSection, CompiledValuesArePrepared) {
  TParsedSheet p(u"p{border:1px solid red;margin:0 auto;background:transparent}");
  const TCSSSection& s = p[0];
  // The declared value is the border shorthand; its style word must reach each side's longhand as
  // a keyword number, not just as text.
  const TCSSTokens& style = s.CompiledValuebyName(u"border-left-style");
  ASSERT_EQ(style.size(), 1u);
  EXPECT_EQ(style[0].Color, uint32_t(lsSolid));
  // Lookup ignores the case of the name. The colour number has the alpha byte on top, so opaque
  // red is FF, FF, 00, 00.
  EXPECT_EQ(s.CompiledValuebyName(u"BORDER-COLOR")[0].Color, 0xFFFF0000u);
  EXPECT_TRUE(s.CompiledValuebyName(u"margin-top").size() == 1u);
  // The compiled list has the four sides but no margin, and a name that is missing gives an empty
  // token list. The declared list still has the shorthand with its two tokens, 0 and auto; the
  // space between them is not counted.
  EXPECT_TRUE(s.CompiledValuebyName(u"margin").empty());
  EXPECT_EQ(s.ValuebyName(u"margin").size(), 2u);
  for (const TCSSValue& v : s.CompiledValues) EXPECT_EQ(v.Section, &s);
}

TEST_F(CSSSection, TextOutput) {
  TParsedSheet p(u"p, div { color: red }");
  EXPECT_EQ(p[0].AsString(), u"p, div\r\n{\r\n  color:red;\r\n}");
  // Writing settles on one form: strings get double quotes with inner ones escaped, url() gets
  // single quotes, and !important follows its value without a space. Escapes such as \31 stay as
  // written, since resolving them could change how the text is read the next time.
  struct {
    const char16_t* decl;
    const char16_t* text;
  } cases[] = {
      {u"color: #FFF", u"color: #FFF;"},
      {u"font-family: \"Open Sans\", Arial", u"font-family:\"Open Sans\", Arial;"},
      {u"content: 'say \"hi\"'", u"content:\"say \\\"hi\\\"\";"},
      {u"background: red url( x.png ) no-repeat", u"background:red url('x.png') no-repeat;"},
      {u"width: calc(100% - 2px) !important", u"width:calc(100% - 2px)!important;"},
      {u"margin: 0 auto", u"margin:0 auto;"},
      {u"font-family: a\\!b, \\31 x", u"font-family:a\\!b, \\31 x;"},
  };
  for (const auto& k : cases) {
    TParsedSheet q(u"a{" + String(k.decl) + u"}");
    ASSERT_EQ(q[0].Values.size(), 1u) << StringToUtf8(k.decl);
    const String text = q[0].Values[0].AsString();
    EXPECT_EQ(text, k.text);
    // Reading the text back gives the same declaration.
    TParsedSheet r(u"a{" + text + u"}");
    // The text must be stable after one pass; otherwise saving and loading a sheet repeatedly
    // would keep altering it.
    ASSERT_EQ(r[0].Values.size(), 1u) << StringToUtf8(text);
    EXPECT_EQ(r[0].Values[0].AsString(), text);
  }
  TParsedSheet i(u"a{color:red; margin:0}");
  EXPECT_EQ(i[0].AsInlineString(), u"color:red;margin:0;");
}

TEST_F(CSSSection, MinifyJoinsEqualSides) {
  TParsedSheet p(
      u"a{border-top:1px solid red;border-right:1px solid red;border-bottom:1px solid red;"
      u"border-left:1px solid red;color:red}"
      u"b{border-top:1px solid red;border-right:1px solid red;border-bottom:1px solid red;"
      u"border-left:2px solid red}"
      u"c{padding-top:1px;padding-right:1px;padding-bottom:1px;padding-left:1px}");
  // Rule a has four equal border sides, which become one border declaration. In b the left side is
  // 2px, so its four declarations stay. In c the four paddings become a single padding.
  for (size_t i = 0; i < p.size(); ++i) p[i].Minify();
  EXPECT_EQ(DeclaredText(p[0]), u"border:1px solid red; color:red;");
  // Joining changes how the rule is declared, not what it sets: the longhands can still be looked
  // up afterwards.
  EXPECT_EQ(p[0].CompiledValuebyName(u"border-top-style").size(), 1u);
  EXPECT_EQ(p[1].Values.size(), 4u);
  EXPECT_EQ(DeclaredText(p[2]), u"padding:1px;");
  EXPECT_EQ(CompiledText(p[2]), u"padding-top:1px; padding-right:1px; padding-bottom:1px; padding-left:1px;");
}

TEST_F(CSSSection, ValuesAddedAndDeleted) {
  TParsedSheet p(u"a{color:red;margin:1px}");
  TCSSSection& s = p[0];
  TCSSValue extra = s.Values[0];
  // The copy still points at the section it came from; clearing that makes the next check prove
  // that AddValue sets it.
  extra.Section = nullptr;
  s.AddValue(extra);
  EXPECT_EQ(s.Values.back().Section, &s);
  EXPECT_EQ(s.CompiledValues.size(), 5u) << "adding does not recompile";
  s.DeleteValue(1);
  // Five compiled values were one colour and four margin sides. Deleting index 1, the margin,
  // compiles again, so the added colour shows up only now. Repeated names are not merged on this
  // path, unlike in parsed text.
  EXPECT_EQ(CompiledText(s), u"color:red; color:red;");
  // An index past the end is ignored and leaves both values in place.
  s.DeleteValue(7);
  EXPECT_EQ(s.Values.size(), 2u);
}

// A longhand compiles to the declared value itself, not a copy: values added
// afterwards (which move the declared values to new memory) leave the
// compiled ones readable and unchanged until the next compile.
TEST_F(CSSSection, CompiledValuesOutliveAddedValues) {
  TParsedSheet p(u"a{color:red;margin:1px 2px;width:calc(100% - 2px)}");
  TCSSSection& s = p[0];
  const String before = CompiledText(s);
  EXPECT_EQ(before,
            u"color:red; margin-top:1px; margin-right:2px; margin-bottom:1px; margin-left:2px; "
            u"width:calc(100% - 2px);");
  // A copy, not a reference: Values grows in the loop below, and a reference into it would dangle
  // once its memory moves.
  const TCSSValue extra = s.Values[0];
  for (int i = 0; i < 100; ++i) s.AddValue(extra);
  // Reads the compiled values after the declared ones have moved, so a plain pointer into the old
  // memory would show here.
  EXPECT_EQ(CompiledText(s), before);
  EXPECT_EQ(s.CompiledValuebyName(u"color")[0].Color, 0xFFFF0000u);
  s.Compile();
  // Six compiled values from the sheet (one colour, four margin sides, one width) plus the hundred
  // added colours.
  EXPECT_EQ(s.CompiledValues.size(), 106u);
}


// Names are lowered; a registered property's is the registry's text, and
// other names are shared between the declarations that repeat them. Each
// value must read its own name whatever became of the rule or sheet it was
// read with, also once thousands of distinct names have gone by.
TEST_F(CSSSection, DeclarationNamesAreLoweredAndOutliveTheirSheet) {
  struct {
    const char16_t* decl;
    const char16_t* name;
    bool registered;
  } cases[] = {
      {u"COLOR:red", u"color", true},
      {u"Background-Color:red", u"background-color", true},
      {u"--Brand-Accent-Colour:#07f", u"--brand-accent-colour", false},
      {u"-WebKit-Tap-Highlight-Color:red", u"-webkit-tap-highlight-color", false},
      {u"--x:1", u"--x", false},
  };
  // Copies of the values stay here while each sheet is destroyed at the end of its loop pass, so a
  // name held only by the sheet would be lost.
  std::vector<TCSSValue> kept;
  for (const auto& c : cases) {
    TParsedSheet p(String(u"p{") + c.decl + u"}");
    ASSERT_EQ(p.size(), 1u) << StringToUtf8(c.decl);
    const TCSSValue& v = p[0].Values.at(0);
    EXPECT_EQ(v.Name.str(), String(c.name)) << StringToUtf8(c.decl);
    // A record alone does not mean that the name is registered, since unknown names may have one
    // too; the record's own name has to match.
    EXPECT_EQ(v.PropRec && v.PropRec->Name == c.name, c.registered) << StringToUtf8(c.decl);
    kept.push_back(v);
  }
  // Distinct names enough to turn over any cache of recent ones.
  String many = u"p{";
  for (int i = 0; i < 10000; ++i) many += u"--Name-Number-" + AsciiToString(std::to_string(i)) + u":1;";
  many += u"}";
  std::vector<TCSSValue> all;
  {
    TParsedSheet p(many);
    ASSERT_EQ(p.size(), 1u);
    // The values are copied out and the sheet ends with this block, so the checks below read names
    // whose parser is gone.
    all = p[0].Values;
  }
  ASSERT_EQ(all.size(), 10000u);
  // Steps of 997 sample eleven names spread over the list, from 0 to 9970, instead of comparing
  // all of them.
  for (int i = 0; i < 10000; i += 997)
    EXPECT_EQ(all[size_t(i)].Name.str(), u"--name-number-" + AsciiToString(std::to_string(i)));
  // The values kept from the first loop are read only now, after ten thousand other names have
  // passed through.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(kept[i].Name.str(), String(cases[i].name));
}

// Names are shared between the declarations that repeat them: each rule
// here names thousands of custom properties again in another order, so
// that names meet in the shared table's slots; every declaration must still
// read its own name.
TEST_F(CSSSection, RepeatedCustomNamesEachKeepTheirOwnText) {
  constexpr int kNames = 6007;  // prime: each rule names every one once
  auto name = [](int i) { return u"--shared-name-" + AsciiToString(std::to_string(i)); };
  String text;
  for (int rule = 0; rule < 3; ++rule) {
    text += u"p{";
    // The step is 1, 3 or 5 and the start 0, 131 or 262, depending on the rule: rule 1 begins with
    // names 131, 134, 137. None of these steps shares a factor with the prime count, so the
    // remainder visits every name before any comes back.
    for (int k = 0; k < kNames; ++k) text += name((k * (2 * rule + 1) + rule * 131) % kNames) + u":1;";
    text += u"}";
  }
  TParsedSheet p(text);
  ASSERT_EQ(p.size(), 3u);
  for (int rule = 0; rule < 3; ++rule) {
    const TCSSValues& values = p[size_t(rule)].Values;
    // A name met twice within a rule would be merged into one declaration, so a full count also
    // proves that the names were kept apart.
    ASSERT_EQ(values.size(), size_t(kNames));
    for (int k = 0; k < kNames; ++k) {
      const String expected = name((k * (2 * rule + 1) + rule * 131) % kNames);
      ASSERT_EQ(values[size_t(k)].Name.str(), expected) << "rule " << rule << ", declaration " << k;
      // The name is held in the value and in its token as well, and both must be right. The names
      // here are all small letters, so lowering plays no part in the comparison.
      ASSERT_EQ(values[size_t(k)].Token.Name.str(), expected) << "rule " << rule << ", declaration " << k;
    }
  }
}

// A declaration writes its name back as it was written, capitals and all,
// also once the parser and sheet that read it are gone (the parser reads
// names into a buffer it reuses); longhands made from a shorthand write
// their own names.
TEST_F(CSSSection, DeclarationsWriteTheirNamesAsWritten) {
  // COLOR keeps its capitals even in the compiled text, because a longhand compiles to the
  // declared value itself. OVERFLOW and Margin are expanded, so their longhands carry registry
  // names in small letters. A value with var() cannot be divided yet, so each longhand receives
  // the whole of it.
  struct {
    const char16_t* decl;
    const char16_t* declared;
    const char16_t* compiled;
  } cases[] = {
      {u"color:red", u"color:red;", u"color:red;"},
      {u"COLOR:red", u"COLOR:red;", u"COLOR:red;"},
      {u"Background-Color:red", u"Background-Color:red;", u"Background-Color:red;"},
      // Custom properties cascade as declared, their case kept.
      {u"--Brand-Accent-Colour:1px", u"--Brand-Accent-Colour:1px;", u"--Brand-Accent-Colour:1px;"},
      {u"--brand-accent-colour:1px", u"--brand-accent-colour:1px;", u"--brand-accent-colour:1px;"},
      {u"OVERFLOW:hidden", u"OVERFLOW:hidden;", u"overflow-x:hidden; overflow-y:hidden;"},
      {u"Margin:var(--m)", u"Margin:var(--m);",
       u"margin-top:var(--m); margin-right:var(--m); margin-bottom:var(--m); margin-left:var(--m);"},
      // The background shorthand too: which part is the colour is known
      // only once the variable is substituted.
      {u"background:var(--b)", u"background:var(--b);",
       u"background-color:var(--b); background-image:var(--b); background-repeat:var(--b); "
       u"background-attachment:var(--b); background-origin:var(--b); background-position-x:var(--b); "
       u"background-position-y:var(--b); background-size:var(--b);"},
  };
  std::vector<std::unique_ptr<TCSSSection>> kept;
  for (const auto& c : cases) {
    TParsedSheet p(String(u"p{") + c.decl + u"}");
    ASSERT_EQ(p.size(), 1u) << StringToUtf8(c.decl);
    // Ownership of the section moves out of the sheet, which is destroyed at the end of this pass.
    // The section must therefore hold whatever it needs to write its names and values in the loop
    // below.
    kept.push_back(std::move(p.Sheet.Sections.at(0)));
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(kept[i]->Values.at(0).AsString(), String(cases[i].declared)) << StringToUtf8(cases[i].decl);
    EXPECT_EQ(CompiledText(*kept[i]), String(cases[i].compiled)) << StringToUtf8(cases[i].decl);
  }
}

// Every rule a sheet reads carries the URL the sheet had when it read it.
TEST_F(CSSSection, RulesCarryTheURLTheirSheetReadThemUnder) {
  // The URL is set between the calls on purpose: a rule takes the value current when it is read,
  // and a later change of the sheet's URL must not reach back to it. The first rule was read
  // before any was set, so its URL is empty.
  TCSSStyleSheet sheet;
  sheet.Parse(u"a{color:red}", -1, false);
  sheet.URL = u"http://example.test/styles/first.css";
  sheet.Parse(u"b{color:red} i{color:blue}", -1, false);
  sheet.URL = u"http://example.test/styles/second.css";
  // ParseValues takes bare declarations without a selector, yet it adds a rule to the sheet, the
  // fourth, with the URL now in force.
  sheet.ParseValues(u"color:green", -1);
  const auto& rules = sheet.Sections();
  ASSERT_EQ(rules.size(), 4u);
  EXPECT_EQ(rules[0]->URL.str(), u"");
  EXPECT_EQ(rules[1]->URL.str(), u"http://example.test/styles/first.css");
  EXPECT_EQ(rules[2]->URL.str(), u"http://example.test/styles/first.css");
  EXPECT_EQ(rules[3]->URL.str(), u"http://example.test/styles/second.css");
}

}  // namespace
}  // namespace ht
