/*
 * Checks conversion between byte strings in a code page and UTF-16 strings in both directions,
 * along with a conversion that reports whether it was exact, a test for UTF-8, and the check for
 * supported pages. A character that the page cannot hold becomes "?", while a code page that is
 * not supported raises EEncodingError.
 */
#include "platform/rtl/code_pages.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

TEST(CodePages, AnsiIsWindows1252WithAnExactByteRoundTrip) {
  EXPECT_EQ(SystemAnsiCodePage(), 1252);
  // Each byte value occurs once, so the round trip shows that no two bytes share a character.
  std::string every(256, '\0');
  for (int i = 0; i < 256; ++i) every[i] = char(i);
  const String text = AnsiToString(every);
  ASSERT_EQ(text.size(), 256u);
  EXPECT_EQ(text[0x80], u'\u20AC');
  EXPECT_EQ(text[0x9F], u'\u0178');
  // Windows-1252 assigns nothing to these five bytes. They map to the control characters of the
  // same value, which is what lets them survive the way back.
  for (int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(text[undefined], char16_t(undefined));
  EXPECT_EQ(text[0xE9], u'\u00E9');
  EXPECT_EQ(StringToAnsi(text), every);
  EXPECT_EQ(CodePageToString(every, CP_ACP), text);
  EXPECT_EQ(StringToCodePage(text, 1252), every);
  // Characters 1252 cannot hold, a surrogate pair among them, become one "?" each.
  EXPECT_EQ(StringToAnsi(u"a\u0100\U0001F600\u0080b"), "a???b");
}

// AnsiBytesOf must answer exactly what a round trip through StringToAnsi
// and AnsiToString tells, whichever block of sixteen units a character
// falls in.
TEST(CodePages, AnsiBytesOfAgreesWithTheRoundTrip) {
  const String plain = u"<p class=\"x\">0123456789abcdefghijklmnopqrstuvwxyz</p>";
  // The real "?" is here because it converts exactly: looking for "?" in the output would not tell
  // it from a loss. U+0081 survives the round trip and U+0080 does not.
  const String odd[] = {u"\u00E9", u"\u20AC", u"\u0081", u"\u009D", u"\u0080", u"\u0100",
                        u"\u4E2D", u"\U0001F600", u"\u00FF", u"?"};
  for (const String& c : odd) {
    // 15 and 16 lie on either side of a block border, so the surrogate pair put in at 15 is split
    // across two blocks. The end of the text, at 53, falls in the short rest after three full
    // blocks.
    for (size_t at : {size_t(0), size_t(7), size_t(15), size_t(16), size_t(31), plain.size()}) {
      String text = plain;
      text.insert(at, c);
      std::string bytes;
      const bool exact = AnsiToString(StringToAnsi(text)) == text;
      EXPECT_EQ(AnsiBytesOf(text, bytes), exact) << "unit " << int(c[0]) << " at " << at;
      if (exact) {
        EXPECT_EQ(bytes, StringToAnsi(text));
      }
    }
  }
  std::string bytes = "left over";
  // Empty text counts as exact, and the old content of the buffer must still go.
  EXPECT_TRUE(AnsiBytesOf(u"", bytes));
  EXPECT_EQ(bytes, "");
}

TEST(CodePages, NumberedCodePages) {
  struct Case {
    int codePage;
    std::string bytes;
    String text;
  };
  // Two literals are split before "d", which a hex escape would otherwise take in as one more
  // digit. Pages 28592 and 1250 share a text but differ in the last byte, so mixing up their
  // tables would show.
  const Case cases[] = {
      {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", u"\u041f\u0440\u0438\u0432\u0435\u0442"},
      {866, "\x8F\xE0\xA8", u"\u041f\u0440\u0438"},
      {20866, "\xF0\xD2\xC9", u"\u041f\u0440\u0438"},
      {28592, "\xA3\xF3" "d\xBC", u"\u0141\u00f3d\u017a"},
      {1250, "\xA3\xF3" "d\x9F", u"\u0141\u00f3d\u017a"},
      {932, "\x93\xFA\x96\x7B", u"\u65e5\u672c"},
      {936, "\xD6\xD0\xCE\xC4", u"\u4e2d\u6587"},
      {950, "\xA4\xA4\xA4\xE5", u"\u4e2d\u6587"},
      {949, "\xC7\xD1\xB1\xDB", u"\ud55c\uae00"},
      {65001, "\xE2\x82\xAC", u"\u20ac"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    EXPECT_TRUE(IsCodePageSupported(c.codePage));
    EXPECT_EQ(CodePageToString(c.bytes, c.codePage), c.text);
    EXPECT_EQ(StringToCodePage(c.text, c.codePage), c.bytes);
  }
  EXPECT_EQ(StringToCodePage(u"a\u4e2d", 1251), "a?");
  EXPECT_EQ(CodePageToString("", 1251), u"");
}

TEST(CodePages, LooksLikeUtf8) {
  // Plain ASCII and empty input give false, as only a valid multibyte sequence counts as evidence.
  // The other false rows are cut-off or stray bytes, overlong forms (C0 AF, E0 80 AF), a surrogate
  // (ED A0 80) and a value above U+10FFFF (F4 90 80 80).
  const std::pair<std::string_view, bool> cases[] = {
      {"plain ascii", false},       {"caf\xC3\xA9", true},    {"\xE2\x9E\x98", true},
      {"\xF0\x9F\x98\x80", true},   {"caf\xE9", false},       {"\xC3", false},
      {"\xC0\xAF", false},          {"\xE0\x80\xAF", false},  {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false},  {"\xC3\xA9\xFF", false},  {"", false},
  };
  for (const auto& [bytes, utf8] : cases) EXPECT_EQ(LooksLikeUtf8(bytes), utf8) << bytes;
}

TEST(CodePages, UnknownCodePageRaises) {
  EXPECT_FALSE(IsCodePageSupported(12345));
  try {
    CodePageToString("abc", 12345);
    FAIL() << "no exception";
  } catch (const EEncodingError& e) {
    EXPECT_EQ(e.Message(), u"Code page 12345 is not supported");
  }
  EXPECT_THROW(StringToCodePage(u"abc", -3), EEncodingError);
}

}  // namespace
}  // namespace ht
