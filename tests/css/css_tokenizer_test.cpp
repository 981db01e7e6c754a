/*
 * Checks how CSS text is cut into tokens and what each token carries: type, name, unit, numeric
 * value and position. The table tests run through two helpers, tokenize for a whole stream
 * flattened to one string and firstToken for a single token. The last test drives the tokenizer by
 * hand, because it looks at what NextToken returns and what Token and Eof hold after each call.
 */
#include "css/css_tokenizer.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

// Every token of Text as "Type:Name" separated by "|".
std::string tokenize(const char16_t* text, bool readNumbers = true) {
  TCSSTokenizer tz(text, readNumbers);
  std::string out;
  while (!tz.Eof) {
    // A false result at the end of the text adds nothing to the output, so a trailing space does
    // not show up in the stream.
    if (!tz.NextToken() && tz.Eof) break;
    if (!out.empty()) out += "|";
    // The first two letters of the enum name, "ct", are cut off, so ctSpace prints as "Space". A
    // colon token therefore reads "Colon::", which is type, separator and name.
    out += std::string(EnumName(tz.Token.CType).substr(2)) + ":" + StringToUtf8(tz.Token.Name);
    if (tz.Token.CType == ctSpace && tz.Eof) break;
  }
  return out;
}

// The token is returned by value because the tokenizer it came from ends with this function.
TCSSToken firstToken(const char16_t* text, bool readNumbers = true) {
  TCSSTokenizer tz(text, readNumbers);
  tz.NextToken();
  return tz.Token;
}

TEST(CSSTokenizer, TokenStreams) {
  // Some cases show where one token ends and the next begins. "1.2.3" gives 1.2 and .3, as a
  // second dot starts a new number. In "\31 0" the space only ends the escape, leaving the name
  // "10". An unclosed string stops at a line break, but a backslash before the break joins the
  // lines, so "c" and "d" become "cd". Unclosed url( and comment tokens run to the end of the
  // text.
  const struct {
    const char16_t* text;
    const char* tokens;
  } cases[] = {
      {u"url( 'a b.png' )", "URI:a b.png"},
      {u"url(\"x)y\") z", "URI:x)y|Space: |Ident:z"},
      {u"url(\"a\\\")b\")c", "URI:a\")b|Ident:c"},  // an escaped quote stays in the address
      {u"URL(  a.png  )", "URI:a.png"},
      {u"url()", "URI:"},
      {u"url(x.png", "URI:x.png"},
      {u"rgb(1)", "Function:rgb|OpenPar:(|Number:1|ClosePar:)"},
      {u"-webkit-box", "Ident:-webkit-box"},
      {u"-5px", "Dimension:-5px"},
      {u"- 5", "Ident:-|Space: |Number:5"},
      // A plus sign before digits belongs to the number; elsewhere it stays a delimiter.
      {u"+6em +.5 +50%", "Dimension:+6em|Space: |Number:+.5|Space: |Percentage:+50%"},
      {u"h1+p + .x +x", "Ident:h1|Delimiter:+|Ident:p|Space: |Delimiter:+|Space: |Delimiter:.|Ident:x|Space: |"
                        "Delimiter:+|Ident:x"},
      {u"\\31 0", "Ident:10"},
      {u"1emx", "Ident:1e|Ident:mx"},
      {u"3d 2n", "Ident:3d|Space: |Ident:2|Ident:n"},
      {u"1.2.3", "Number:1.2|Number:.3"},
      {u"50% 50x%", "Percentage:50%|Space: |Percentage:50x%"},
      {u"a:b;c,d{}[]/", "Ident:a|Colon::|Ident:b|Semicolon:;|Ident:c|Comma:,|Ident:d|BlockStart:{|BlockEnd:}|"
                        "OpenBr:[|CloseBr:]|Slash:/"},
      {u"#fff @media !x", "Hash:fff|Space: |AtKeyword:@media|Space: |Delimiter:!|Ident:x"},
      // "@" before what cannot start a name stands alone.
      {u"@-1x @-moz-x @--y @ x", "Delimiter:@|Ident:-1|Ident:x|Space: |AtKeyword:@-moz-x|Space: |AtKeyword:@--y|"
                                 "Space: |Delimiter:@|Space: |Ident:x"},
      // A line break is no escape in a name: the backslash stands alone.
      {u"my\\\r\nid", "Ident:my|Delimiter:\\|Space:\r\n|Ident:id"},
      {u"'it''s'", "String:it|String:s"},
      {u"\"a\\\"b\" 'c\\\r\nd'", "String:a\"b|Space: |String:cd"},
      {u"'line\r rest", "String:line|Space: |Ident:rest"},
      {u"'open", "String:open"},
      {u"a/* note */b", "Ident:a|Comment: note |Ident:b"},
      {u"a/* open", "Ident:a|Comment: open"},
      {u"  \t\n x", "Ident:x"},
      {u"\u00e9t\u00e9 \u4e2d\u6587 .\u00fd\u00e4", "Ident:\u00e9t\u00e9|Space: |Ident:\u4e2d\u6587|Space: |Delimiter:.|"
                                                 "Ident:\u00fd\u00e4"},
      {u"\\", "Space:"},
  };
  for (const auto& c : cases) EXPECT_EQ(tokenize(c.text), c.tokens) << StringToUtf8(c.text);
}

TEST(CSSTokenizer, Escapes) {
  // Hex digits name a code point and one space after them is swallowed: 41 is "A", so "\41 B"
  // gives "AB". In "\1F600x" the x ends the number because it is not a hex digit. 110000 is one
  // past the last Unicode code point and D800 is a surrogate, so both become U+FFFD. A backslash
  // before a non-hex character just keeps that character, even a space.
  const struct {
    const char16_t* text;
    String name;
  } cases[] = {
      {u"\\41 B", u"AB"},
      {u"\\1F600x", u"\U0001F600x"},
      // Code points that are not characters become U+FFFD, never a cut value.
      {u"\\110000", u"\uFFFD"},
      {u"\\D800 a", u"\uFFFDa"},
      {u"\\0 a", u"\uFFFDa"},
      {u"a\\ b", u"a b"},
      {u"a\\zb", u"azb"},
  };
  for (const auto& c : cases) {
    const TCSSToken t = firstToken(c.text);
    EXPECT_EQ(t.CType, ctIdent) << StringToUtf8(c.text);
    EXPECT_EQ(t.Name, c.name) << StringToUtf8(c.text);
  }
  // Strings replace an invalid code point in the same way as names.
  EXPECT_EQ(firstToken(u"'\\110000'").Name, u"\uFFFD");
}

TEST(CSSTokenizer, NumbersAndUnits) {
  // Units are matched without regard to case, so "10S" is seconds and "2reM" is rem. Letters that
  // do not form a whole unit turn the token into an identifier with value 0, as in "5pxx". 1e99 is
  // beyond the range of a float, and the value expected is 1, the part before the exponent, while
  // the name keeps the full text.
  const struct {
    const char16_t* text;
    TCSSTokenType type;
    TMeasureUnit unit;
    float value;
  } cases[] = {
      {u"1.5em", ctDimension, muEM, 1.5f},  {u"10S", ctDimension, muS, 10},   {u"2px", ctDimension, muPX, 2},
      {u"3PT", ctDimension, muPt, 3},       {u"4pc", ctDimension, muPC, 4},   {u"5mm", ctDimension, muMM, 5},
      {u"6ms", ctDimension, muMS, 6},       {u"7cm", ctDimension, muCM, 7},   {u"8in", ctDimension, muIN, 8},
      {u"9ex", ctDimension, muEX, 9},       {u"90deg", ctDimension, muDeg, 90}, {u"2rem", ctDimension, muREM, 2},
      {u"50vw", ctDimension, muVW, 50},     {u"50vh", ctDimension, muVH, 50}, {u"1e3", ctNumber, muNone, 1000},
      {u"-.5", ctNumber, muNone, -0.5f},    {u"+72pt", ctDimension, muPt, 72}, {u"+.5", ctNumber, muNone, 0.5f},    {u"25%", ctPercentage, muPercent, 25},
      {u"7cmx", ctIdent, muNone, 0},        {u"2reM", ctDimension, muREM, 2},
      // A unit is read only when the letters name it whole, in any case;
      // the viewport's forms are its plain units.
      {u"100svh", ctDimension, muVH, 100},  {u"5LVH", ctDimension, muVH, 5}, {u"5dvh", ctDimension, muVH, 5},
      {u"5svw", ctDimension, muVW, 5},      {u"5vi", ctDimension, muVW, 5},  {u"5dvb", ctDimension, muVH, 5},
      {u"5vmin", ctDimension, muVMin, 5},   {u"5vmax", ctDimension, muVMax, 5},
      {u"5svmin", ctDimension, muVMin, 5},  {u"5lvmax", ctDimension, muVMax, 5},
      {u"5sv", ctIdent, muNone, 0},         {u"5svx", ctIdent, muNone, 0},  {u"5sec", ctIdent, muNone, 0},
      {u"5pxx", ctIdent, muNone, 0},        {u"5vq", ctIdent, muNone, 0},   {u"5xvh", ctIdent, muNone, 0},
      {u"5svvh", ctIdent, muNone, 0},       {u"5spx", ctIdent, muNone, 0},
         {u"1e99", ctNumber, muNone, 1},
      {u"400000000000000000000000000000000000000", ctNumber, muNone, 0},
  };
  for (const auto& c : cases) {
    const TCSSToken t = firstToken(c.text);
    EXPECT_EQ(t.CType, c.type) << StringToUtf8(c.text);
    // The name is compared only for numbers, percentages and dimensions, since an identifier may
    // cover just part of the input: "1emx" starts with the token "1e".
    if (c.type != ctIdent) {
      EXPECT_EQ(t.Name, c.text);
    }
    if (c.type != ctNumber) {
      EXPECT_EQ(t.MUnit, c.unit) << StringToUtf8(c.text);
    }
    EXPECT_FLOAT_EQ(t.AsFloat, c.value) << StringToUtf8(c.text);
  }
  // Without ReadNumbers only the text is kept.
  const TCSSToken t = firstToken(u"1.2.3px", false);
  // With number reading on, "1.2.3" would split after 1.2; here the text stays in one token. The
  // unit is still recognised from its letters, but the value is left at 0.
  EXPECT_EQ(t.Name, u"1.2.3px");
  EXPECT_EQ(t.MUnit, muPX);
  EXPECT_EQ(t.AsFloat, 0);
}

TEST(CSSTokenizer, PositionsAndEnd) {
  TCSSTokenizer tz(u"a bc", true);
  ASSERT_TRUE(tz.NextToken());
  // Positions count from 1 and EndPos is the last character itself, so "a" covers 1 to 1 and "bc"
  // covers 3 to 4.
  EXPECT_EQ(tz.Token.StartPos, 1);
  EXPECT_EQ(tz.Token.EndPos, 1);
  EXPECT_TRUE(tz.NextToken());  // a space with a character after it
  ASSERT_TRUE(tz.NextToken());
  EXPECT_EQ(tz.Token.Name, u"bc");
  EXPECT_EQ(tz.Token.StartPos, 3);
  EXPECT_EQ(tz.Token.EndPos, 4);
  EXPECT_FALSE(tz.NextToken());
  EXPECT_TRUE(tz.Eof);
  // Reaching the end leaves the last token in place, so the return value or Eof has to be checked
  // to tell that nothing new was read.
  EXPECT_EQ(tz.Token.Name, u"bc");

  TCSSTokenizer trailing(u"x ", true);
  trailing.NextToken();
  EXPECT_FALSE(trailing.NextToken());  // a space at the end
  // NextToken returns false here although it did store a token: the final space is in Token.
  EXPECT_EQ(trailing.Token.CType, ctSpace);

  TCSSTokenizer empty(u"", true);
  EXPECT_FALSE(empty.NextToken());
  EXPECT_TRUE(empty.Eof);
}

}  // namespace
}  // namespace ht
