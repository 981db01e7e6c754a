// Style sheet text written back reads as the sheet it came from: write,
// read, write gives the same text, and nothing written inside a value (a
// string, an address, a name) ever reads back as rules or declarations.
#include <gtest/gtest.h>

#include <random>

#include "css/property_registry.h"
#include "css/style_sheet.h"

namespace ht {
namespace {

class SheetRoundTrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterCSSProperties(); }

  // Text -> sheet -> text.
  static String written(const String& Text) {
    TCSSStyleSheet sheet;
    sheet.Parse(Text, -1, false);
    return sheet.AsString();
  }
  static size_t sections(const String& Text) {
    TCSSStyleSheet sheet;
    sheet.Parse(Text, -1, false);
    return sheet.Sections().size();
  }
};

TEST_F(SheetRoundTrip, ValuesHoldingSyntaxStayValues) {
  const struct {
    const char16_t* Css;
    const char16_t* Written;  // the one declaration as written back
  } cases[] = {
      {u"a{background:url(\"x');}b{color:red}\")}", u"background:url('x\\');}b{color:red}');"},
      {u"a{background:url('x\"y')}", u"background:url('x\"y');"},
      {u"a{background:url(\"a\\\\b\")}", u"background:url('a\\\\b');"},
      {u"a{background:url(\"a\\a b\")}", u"background:url('a\\A b');"},
      {u"a{background:url(\"a\\d b\")}", u"background:url('a\\D b');"},
      {u"a{background:url(\"a\\c b\")}", u"background:url('a\\C b');"},
      {u"a{font-family:\"x\\\";}b{color:red}\"}", u"font-family:\"x\\\";}b{color:red}\";"},
      {u"a{content:'it\\'s'}", u"content:\"it's\";"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Css));
    TCSSStyleSheet sheet;
    sheet.Parse(c.Css, -1, false);
    ASSERT_EQ(sheet.Sections().size(), 1u);
    ASSERT_EQ(sheet.Sections()[0]->Values.size(), 1u);
    EXPECT_EQ(StringToUtf8(sheet.Sections()[0]->Values[0].AsString()), StringToUtf8(c.Written));
    const String once = sheet.AsString();
    EXPECT_EQ(sections(once), 1u);
    EXPECT_EQ(StringToUtf8(written(once)), StringToUtf8(once));
  }
}

// Random sheets of rules whose values mix every kind of token, with the
// characters that end strings, addresses, declarations and rules inside
// them. Each is parsed, written, read and written again: the two texts and
// the rule counts must agree.
TEST_F(SheetRoundTrip, RandomSheetsWriteReadWriteStably) {
  static const char16_t* const kSelectors[] = {u"a", u"p.x", u"#i", u"div > span", u"ul li", u"[title]", u"*"};
  static const char16_t* const kProperties[] = {u"color", u"background", u"background-image", u"font-family",
                                                u"content", u"margin", u"width", u"list-style-image"};
  static const char16_t kNasty[] = u"'\"\\;{}()/*!:, \n\r\f\tx\u00e9";
  const uint32_t base = std::random_device{}();
  for (uint32_t round = 0; round < 100; ++round) {
    const uint32_t seed = base + round;
    std::mt19937 rng(seed);
    auto pick = [&](auto& list) { return list[rng() % std::size(list)]; };
    auto nasty = [&] {
      String s;
      for (int n = int(rng() % 6); n > 0; --n) s += kNasty[rng() % (std::size(kNasty) - 1)];
      return s;
    };
    // A value's text, escaped as an author would write it.
    auto quoted = [&](char16_t q) {
      String s(1, q);
      for (char16_t c : nasty()) {
        if (c == q || c == u'\\') s += u'\\';
        if (c == u'\n' || c == u'\r' || c == u'\f') s += u"\\a ";
        else s += c;
      }
      return s + q;
    };
    auto token = [&]() -> String {
      switch (rng() % 7) {
        case 0: return u"url(" + quoted(rng() % 2 ? u'\'' : u'"') + u")";
        case 1: return quoted(rng() % 2 ? u'\'' : u'"');
        case 2: return u"red";
        case 3: return String(u"#") + (rng() % 2 ? u"abc" : u"102030");
        case 4: return u"12px";
        case 5: return u"rgb(1, 2, 3)";
        default: return u"x\\;y";  // an escaped name
      }
    };
    String css;
    for (int r = int(1 + rng() % 4); r > 0; --r) {
      css += String(pick(kSelectors)) + u"{";
      for (int d = int(1 + rng() % 3); d > 0; --d) {
        css += String(pick(kProperties)) + u":";
        for (int t = int(1 + rng() % 3); t > 0; --t) css += token() + u" ";
        css += u";";
      }
      css += u"}\n";
    }
    const String once = written(css);
    const String twice = written(once);
    ASSERT_EQ(StringToUtf8(twice), StringToUtf8(once)) << "seed " << seed << "\n" << StringToUtf8(css);
    ASSERT_EQ(sections(once), sections(css)) << "seed " << seed << "\n" << StringToUtf8(css);
  }
}

}  // namespace
}  // namespace ht
