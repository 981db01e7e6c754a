/*
 * Pins down how a styled node turns class names, presentational attributes, inline style and
 * sheets into a computed style, and what it then reports as counters, text, columns and page
 * position. The first tests drive bare nodes and read the declarations they collect. Later ones
 * mostly build a TCascadedTree, which parses a sheet and a page and cascades from the root down,
 * then look nodes up by selector query and read values through styleOf and computed. Those reads
 * need a finished cascade, and a changed state shows only after Restyle. Table rows get fresh
 * nodes, so no row affects the next.
 */
#include "css/styled_node.h"

#include <gtest/gtest.h>

#include "css/property_registry.h"
#include "css/style_maps.h"
#include "css/style_sheet.h"
#include "css/styled_element_link.h"
#include "platform/rtl/enum_table.h"
#include "styled_node_fixture.h"

namespace ht {
namespace {

TEST(StyledNode, ClassOperations) {
  struct Case {
    const char* Op;  // "add", "remove", "toggle"
    const char16_t* Before;
    const char16_t* Arg;
    const char16_t* After;  // nullptr: no class attribute
  };
  // Adding a name that is already there changes nothing. Removal ignores case: taking A from "a b"
  // leaves "b". Adding to a node without a class attribute still puts in the joining space, hence
  // " b".
  const Case cases[] = {
      {"add", u"a b", u"b", u"a b"},     {"add", u"a", u"b", u"a b"},         {"add", nullptr, u"b", u" b"},
      {"remove", u"a b", u"A", u"b"},    {"remove", u"a b", u"c", u"a b"},    {"remove", u"a", u"a", nullptr},
      {"toggle", u"a b", u"b", u"a"},    {"toggle", u"a", u"b", u"a b"},
  };
  for (const Case& c : cases) {
    TStyledHTMLNode n;
    if (c.Before) n.SetStyleClass(c.Before);
    if (std::string_view(c.Op) == "add") n.AddClass(c.Arg);
    else if (std::string_view(c.Op) == "remove") n.RemoveClass(c.Arg);
    else n.ToggleClass(c.Arg);
    SCOPED_TRACE(std::string(c.Op));
    // Removing the last class takes the whole attribute away, so a null After checks for absence
    // and not for an empty value.
    EXPECT_EQ(n.HasAttribute(u"class"), c.After != nullptr);
    if (c.After) {
      EXPECT_EQ(n.GetStyleClass(), c.After);
    }
  }
}

TEST(StyledNode, ClassListIsLowerCasedAndHashed) {
  TStyledHTMLNode n;
  // Leading, trailing and repeated spaces make no empty names, so this text gives exactly two
  // entries, kept in the order written.
  n.SetAttribute(u"class", u"  Big   small ");
  EXPECT_TRUE(n.HasFlag(efMultiClass));
  // HasClass compares its argument as it stands with the stored lower-case names, so a caller has
  // to pass lower case.
  EXPECT_FALSE(n.HasClass(u"Big"));
  EXPECT_TRUE(n.HasClass(u"big"));
  ASSERT_EQ(n.ClassHashes().size(), 2u);
  EXPECT_EQ(n.ClassHashes()[1].s, u"small");
  EXPECT_NE(n.ClassHashes()[1].hash, 0);
  n.SetAttribute(u"class", u"");
  EXPECT_TRUE(n.ClassHashes().empty());
}

TEST(StyledNode, PresentationalAttributes) {
  struct Case {
    const char16_t* Tag;
    const char16_t* Attr;
    const char16_t* Value;
    const char16_t* Css;  // the presentational declarations afterwards
  };
  // Several rows come in pairs that differ in the tag alone: align=center gives a div
  // text-align:xcenter but a table nothing, and leftmargin counts on body but not on div. Keyword
  // values are matched without regard to case and written in lower case, as RTL and Middle show. A
  // quote inside a face or background value is escaped, so it cannot close the string written
  // around it.
  const Case cases[] = {
      {u"div", u"align", u"center", u"text-align:xcenter;"},
      {u"div", u"align", u"right", u"text-align:right;"},
      {u"table", u"align", u"center", u""},
      {u"div", u"bgcolor", u"", u""},
      {u"div", u"bgcolor", u"#ff0000", u"background-color:#ff0000;"},
      {u"body", u"leftmargin", u"10", u"margin-left:10px;"},
      {u"div", u"leftmargin", u"10", u""},
      {u"body", u"marginheight", u"4", u"margin-top:4px;margin-bottom:4px;"},
      {u"div", u"dir", u"RTL", u"direction:rtl;"},
      {u"div", u"valign", u"Middle", u"vertical-align:middle;"},
      {u"div", u"valign", u"upward", u""},
      {u"div", u"wrap", u"soft", u"white-space:pre-wrap;"},
      {u"font", u"size", u"+1", u"font-size:18px;"},
      {u"div", u"size", u"7", u""},
      {u"div", u"face", u"Times 'Roman'", u"font-family:'Times \\'Roman\\'';"},
      {u"div", u"background", u"a\").png", u"background-image:url(\"a\\\").png\");"},
      // A value is one value: text that would end the declaration or rule,
      // add a priority or open a comment is refused as a whole.
      {u"div", u"bgcolor", u"red;display:none", u""},
      {u"div", u"color", u"red}*{display:none", u""},
      {u"div", u"width", u"10px !important", u""},
      {u"div", u"height", u"1px/*", u""},
      {u"div", u"color", u"\"red;\"", u"color:\"red;\";"},
  };
  for (const Case& c : cases) {
    TStyledHTMLNode n;
    // The tag is set before the attribute, since what an attribute turns into depends on it.
    n.SetTag(c.Tag);
    n.SetAttribute(c.Attr, c.Value);
    EXPECT_EQ(n.VirtualSelfStyle(), String(c.Css));
  }
}

TEST(StyledNode, InjectedDeclarationNeverReachesTheOwnSheet) {
  TStyledHTMLNode n;
  n.SetTag(u"div");
  n.SetAttribute(u"bgcolor", u"red;display:none");
  // A good attribute after the refused one shows that the refusal drops that single value; color
  // still has to arrive.
  n.SetAttribute(u"color", u"blue");
  TCSSStyleSheet* own = n.PresentationalStyleSheet();
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->ValuebyName(u"display").empty());
  EXPECT_TRUE(own->ValuebyName(u"background-color").empty());
  EXPECT_FALSE(own->ValuebyName(u"color").empty());
}

TEST(StyledNode, PresentationalValuesAreReadAsTheTokenizerReadsThem) {
  // These values can be read in two ways. In url(x'y);display:none;') a reader that lets the quote
  // open a string sees one long value, while one that ends the address at the first parenthesis
  // finds display:none standing as a declaration of its own. Checking by one reading and parsing
  // by the other would let it through. The last row does the same with an escaped parenthesis.
  struct Case {
    const char16_t* Name;
    const char16_t* Value;
  } cases[] = {
      {u"bgcolor", u"url(x'y);display:none;')"},
      {u"color", u"url(x'y);display:none;')"},
      {u"width", u"url(x'y);display:none;')"},
      {u"height", u"url(x\"y);display:none;\")"},
      {u"background", u"x\");display:none;(\""},
      {u"background", u"x');display:none;('"},
      {u"bgcolor", u"url(\\);display:none;)"},
  };
  for (const Case& c : cases) {
    TStyledHTMLNode n;
    n.SetTag(u"body");
    n.SetAttribute(c.Name, c.Value);
    // A second value with a lone quote follows the first, so that the two quotes could pair up
    // across declarations if they were written out unchecked. leftmargin has an effect on body,
    // hence the tag above.
    n.SetAttribute(u"leftmargin", u"url(a'b);display:none;')");
    TCSSStyleSheet* own = n.PresentationalStyleSheet();
    if (!own) continue;  // nothing was taken at all
    EXPECT_TRUE(own->ValuebyName(u"display").empty()) << StringToUtf8(c.Name) << "=" << StringToUtf8(c.Value);
  }
  // The checks must not refuse ordinary values: a space in an address and commas inside rgb() are
  // both accepted.
  TStyledHTMLNode ok;
  ok.SetAttribute(u"background", u"a b.png");
  ok.SetAttribute(u"bgcolor", u"rgb(1, 2, 3)");
  EXPECT_FALSE(ok.PresentationalStyleSheet()->ValuebyName(u"background-image").empty());
  EXPECT_FALSE(ok.PresentationalStyleSheet()->ValuebyName(u"background-color").empty());
}

// The attribute's text is the picture's address, whatever it holds, also
// after a later attribute made the element's own declarations be rewritten
// (a property name found inside the address rewrites them too).
TEST(StyledNode, BackgroundAttributeStaysOneAddress) {
  // The values try to close the string or the url() with either quote, with a backslash before the
  // quote and with a line break. The last two hold property names, which a plain text search for a
  // declaration to replace would hit by mistake.
  const char16_t* const values[] = {
      u"color');display:none;('", u"x\");display:none;(\"", u"a\\');display:none;('", u"a\nb');display:none;('",
      u"width'", u"display:none",
  };
  const char16_t* const later[] = {u"color", u"bgcolor", u"width", u"dir", u"background"};
  for (const char16_t* value : values) {
    for (const char16_t* other : later) {
      SCOPED_TRACE(StringToUtf8(value) + " then " + StringToUtf8(other));
      TStyledHTMLNode n;
      n.SetTag(u"div");
      n.SetAttribute(u"background", value);
      // When the later attribute is background itself, it is given the same value again, so the
      // address expected below is the same in each round. Wrapping one side in String makes this a
      // comparison of text and not of pointers.
      n.SetAttribute(other, other == String(u"background") ? String(value) : String(u"red"));
      TCSSStyleSheet* own = n.PresentationalStyleSheet();
      ASSERT_NE(own, nullptr);
      EXPECT_TRUE(own->ValuebyName(u"display").empty());
      const TCSSValue* image = nullptr;
      // The address may stand in any section of the sheet; with several matches the last one is
      // kept.
      for (const auto& section : own->Sections())
        if (const TCSSValue* v = section->ItembyName(u"background-image")) image = v;
      ASSERT_NE(image, nullptr);
      // One token means the address was not split, and its name has to equal the attribute's text
      // with the escapes undone.
      ASSERT_EQ(image->Tokens.size(), 1u);
      EXPECT_EQ(StringToUtf8(image->Tokens[0].Name), StringToUtf8(value));
    }
  }
}

TEST(StyledNode, VirtualDeclarationReplacesTheOldOne) {
  TStyledHTMLNode n;
  n.AddVirtualCSS2(u"color", u"red");
  n.AddVirtualCSS2(u"color", u"blue");
  // A blank value is ignored: it neither adds an empty declaration nor removes the blue one.
  n.AddVirtualCSS2(u"color", u" ");
  const String& css = n.VirtualSelfStyle();
  // Equal first and last positions mean that the name occurs once; a leftover red declaration
  // would make them differ.
  EXPECT_EQ(css.find(u"color"), css.rfind(u"color"));
  EXPECT_NE(css.find(u"blue"), String::npos);
}

TEST(StyledNode, CounterText) {
  // Roman numerals cover 1 to 3999: 4000 falls back to decimal digits, while 0 gives no text. The
  // letters count without a zero digit, so 26 is z, 27 is aa, 702 is zz (26 * 26 + 26) and 703
  // starts aaa; 0 falls back to "0". The disc, circle and square marks ignore the value, even a
  // negative one.
  const struct { TListStyleType Type; int Value; const char16_t* Text; } cases[] = {
      {lstUpperRoman, 4, u"IV"},       {lstUpperRoman, 1994, u"MCMXCIV"}, {lstLowerRoman, 3999, u"mmmcmxcix"},
      {lstUpperRoman, 4000, u"4000"},  {lstUpperRoman, 2000000000, u"2000000000"},
      {lstUpperRoman, 0, u""},         {lstLowerAlpha, 4, u"d"},          {lstLowerAlpha, 26, u"z"},
      {lstLowerAlpha, 27, u"aa"},      {lstUpperLatin, 28, u"AB"},        {lstLowerLatin, 702, u"zz"},
      {lstLowerAlpha, 703, u"aaa"},    {lstLowerAlpha, 0, u"0"},          {lstDecimal, -3, u"-3"},
      {lstDisk, 7, u"\u2022"},         {lstCircle, -2, u"\u25E6"},        {lstSquare, 0, u"\u25AA"},
      {lstNone, 5, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(TStyledHTMLNode::CounterText(c.Type, c.Value), String(c.Text)) << c.Value;
}

TEST(StyledNode, CountersIncrementTheNearestReset) {
  TTestStyledNode root;
  TTestStyledNode* list = root.Add(u"ol");
  list->SetCounter(u"item", 0);
  TTestStyledNode* first = list->Add(u"li");
  TTestStyledNode* second = list->Add(u"li");
  first->SetCounter(u"sub", 5);
  second->IncrementCounter(u"sub");   // a preceding sibling holds it
  second->IncrementCounter(u"item");  // the parent holds it
  second->IncrementCounter(u"fresh", 3);  // none in scope: it starts here at 0
  first->IncrementCounter(u"sub", -10);
  // The counter started at 5, got 1 from the sibling's default step and lost 10 by its own: 5 + 1
  // - 10 = -4.
  EXPECT_EQ(first->Counters[0].Value, -4);
  EXPECT_EQ(list->Counters[0].Value, 1);
  EXPECT_TRUE(list->HasFlag(efHasCounters));
  ASSERT_EQ(second->Counters.size(), 1u);
  EXPECT_EQ(second->Counters[0].Name, u"fresh");
  EXPECT_EQ(second->Counters[0].Value, 3);
  // Either end of the 32-bit range holds the counter.
  list->SetCounter(u"big", INT32_MAX - 1);
  // The sum is held at the limit instead of wrapping around. From INT32_MAX, adding INT32_MIN once
  // gives -1, still in range; the second time would give one below INT32_MIN, so the value stops
  // there. The counter is index 1 because "item" was set on the list first.
  second->IncrementCounter(u"big", INT32_MAX);
  EXPECT_EQ(list->Counters[1].Value, INT32_MAX);
  second->IncrementCounter(u"big", INT32_MIN);
  second->IncrementCounter(u"big", INT32_MIN);
  EXPECT_EQ(list->Counters[1].Value, INT32_MIN);
}

TEST(StyledNode, FlagsLangAndContainer) {
  TTestStyledNode root;
  root.SetTag(u"html");
  TTestStyledNode* mid = root.Add(u"span");
  mid->S().FDisplay = dsInline;
  TTestStyledNode* leaf = mid->Add(u"b");
  root.SetAttr(u"lang", u"de");
  // An empty lang does not count as a language, so the leaf's lookup goes on past mid to the
  // root's "de".
  mid->SetAttr(u"lang", u"");
  EXPECT_EQ(leaf->Lang(), u"de");
  // Add() had made mid the container; FindContainer works it out anew from the computed display
  // and replaces that.
  leaf->FindContainer();
  EXPECT_EQ(leaf->Container, &root);  // the unfloated inline span is passed over
  leaf->SetFlag(efDrawn, true, true, false);
  EXPECT_TRUE(root.HasFlag(efDrawn));
  // This pass goes down towards mid and ends there: mid gets the flag, and the leaf below it stays
  // without. The call before went up from the leaf to the root.
  root.SetFlag(efVisible, true, false, true, mid);
  EXPECT_TRUE(mid->HasFlag(efVisible));
  EXPECT_FALSE(leaf->HasFlag(efVisible));
  EXPECT_EQ(leaf->HtmlElement(), &root);
}

// Clearing a property takes it from the inline and the presentational
// declarations both, so that an attribute's width does not come back; the
// style attribute is rewritten from the inline ones alone.
TEST(StyledNode, ClearCSSTakesInlineAndPresentationalValues) {
  RegisterCSSProperties();
  TStyledHTMLNode n;
  n.SetTag(u"td");
  n.SetAttribute(u"width", u"30");
  // The background and the inline colour are here to survive: clearing width must leave the other
  // declarations of both sources in place.
  n.SetAttribute(u"bgcolor", u"red");
  n.SetAttribute(u"style", u"width:40px;color:red");
  ASSERT_NE(n.EnsureSelfStyleSheet(), nullptr);
  n.ClearCSS(u"width", true);
  EXPECT_EQ(n.VirtualSelfStyle().find(u"width"), String::npos);
  EXPECT_NE(n.VirtualSelfStyle().find(u"background-color"), String::npos);
  ASSERT_NE(n.PresentationalStyleSheet(), nullptr);
  EXPECT_TRUE(n.PresentationalStyleSheet()->ValuebyName(u"width").empty());
  EXPECT_TRUE(n.EnsureSelfStyleSheet()->ValuebyName(u"width").empty());
  const String style = n.GetAttribute(u"style");
  EXPECT_EQ(style.find(u"width"), String::npos);
  EXPECT_NE(style.find(u"color"), String::npos);
  EXPECT_EQ(style.find(u"background"), String::npos);
}

TEST(StyledNode, CollectsDeclarationsInCascadeOrder) {
  RegisterCSSProperties();
  TCSSStyleSheet sheet;
  // The class rule is written before the type rule on purpose, so the order expected below comes
  // from the weight of the selectors and not from their place in the sheet. The #x rule must not
  // match, as the node has no id; that leaves two sheet rules, the attribute and the inline style,
  // four entries in all.
  sheet.Parse(u".a { color: red } div { color: green } #x { width: 5px }", -1, false);
  TStyledHTMLNode root;
  TStyledHTMLNode* n = static_cast<TStyledHTMLNode*>(root.AddChild(&TStyledHTMLNode::ClassType));
  n->SetTag(u"div");
  n->SetAttribute(u"class", u"A");
  n->SetAttribute(u"style", u"color: blue");
  n->SetAttribute(u"bgcolor", u"#00ff00");
  TCSSWeightList wl;
  TCSSStyleSheet* sheets[] = {&sheet};
  n->CollectDeclarations(sheets, wl);
  ASSERT_EQ(wl.Count(), 4);
  // The presentational rule weighs least, then the type rule, the class
  // rule and the inline style.
  EXPECT_EQ(wl.ValueAt(0)->Name, u"background-color");
  EXPECT_EQ(wl.WeightAt(0), PresentationalWeight);
  EXPECT_EQ(wl.ValueAt(1)->Name, u"color");
  EXPECT_EQ(wl.WeightAt(1), 1u);
  EXPECT_EQ(wl.ValueAt(3)->Name, u"color");
  EXPECT_EQ(wl.WeightAt(3), InlineStyleWeight);
}

TEST(StyledNode, ParsedTreeRenamesNestedBodyAndColourTags) {
  TStyledHTMLNode root;
  // The outer body keeps its tag and the one nested in the paragraph is found as xbody. The c:blue
  // tag becomes a span, with the part after the colon as its colour declaration.
  root.Parse(u"<body><p class='X y'>a<body>b</body><c:blue>c</c:blue></p></body>");
  THtNode* p = root.FindNode(u"p");
  ASSERT_NE(p, nullptr);
  auto* sp = dynamic_cast<TStyledHTMLNode*>(p);
  ASSERT_NE(sp, nullptr);
  EXPECT_TRUE(sp->HasClass(u"x"));
  EXPECT_NE(root.FindNode(u"xbody"), nullptr);
  auto* span = dynamic_cast<TStyledHTMLNode*>(root.FindNode(u"span"));
  ASSERT_NE(span, nullptr);
  EXPECT_EQ(span->VirtualSelfStyle(), u"color:blue;");
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

TEST(StyledNode, SelectorQueries) {
  TStyledHTMLNode root;
  root.SetTag(u"html");
  root.Parse(u"<div><p class=a>1</p></div><p class=a>2</p><p class=b>3</p>");
  EXPECT_EQ(root.GetJQueryList(u"p", false)->Count(), 3);
  // FirstOnly: the first match lies below the starting level; the next
  // child matches itself and ends the search, so two nodes come back.
  EXPECT_EQ(root.GetJQueryList(u"p", true)->Count(), 2);
  // A comma joins the matches of both selectors: one p.b and one div. An empty query matches
  // nothing.
  EXPECT_EQ(root.JQuery(u"p.b, div", false)->Count(), 2);
  EXPECT_EQ(root.JQuery(u"", false)->Count(), 0);
  int visited = 0;
  root.JQuery(u"p", [&](THtNode*, bool& go) {
    ++visited;
    // Clearing go ends the walk after the current node, so one of the three paragraphs is visited.
    go = false;
  });
  EXPECT_EQ(visited, 1);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// A parsed tree whose styles come from Css, with the root as "html".
struct TCascadedTree {
  TCSSStyleSheet Sheet;
  TCascadeNode Root;
  // The order of the steps counts: properties are registered before the sheet is parsed, and the
  // media test settles which @media blocks apply before the cascade reads the rules. The root gets
  // its tag before the cascade too, so that html, body and :root rules can match it.
  TCascadedTree(StringView Css, StringView Html, StringView RootTag = u"html") {
    RegisterCSSProperties();
    Sheet.Parse(String(Css), -1, false);
    Sheet.TestMediaSets(cmScreen, 800, 800);
    Root.SetTag(RootTag);
    Root.Parse(String(Html));
    TCSSStyleSheet* sheets[] = {&Sheet};
    CascadeTree(Root, sheets);
  }
  // Gives null when the query has too few matches or the match is not a styled node, so callers
  // check the result before reading from it where that could happen.
  TStyledHTMLNode* Find(StringView Query, int Index = 0) {
    auto list = Root.GetJQueryList(Query, false);
    return Index < list->Count() ? dynamic_cast<TStyledHTMLNode*>(list->Get(Index)) : nullptr;
  }
  // Runs the whole cascade again over the same nodes, for use after a state has been changed on
  // one of them.
  void Restyle() {
    TCSSStyleSheet* sheets[] = {&Sheet};
    CascadeTree(Root, sheets);
  }
};

// N must have been through a cascade already: both the link and its style are dereferenced without
// a check.
TBaseElementStyle& styleOf(TStyledHTMLNode* N) { return *TStyledElementLink::Of(N)->ElementStyle(); }

// One computed value of N as text, named by its property.
std::string computed(TStyledHTMLNode* N, std::string_view What) {
  // Colours are printed as eight hex digits with alpha first, so opaque red reads FFFF0000, and an
  // absent background prints as zeros. An unknown property name gives "?", which equals no
  // expected value in the table and so fails the row.
  TBaseElementStyle& s = styleOf(N);
  char buf[32];
  if (What == "color") snprintf(buf, sizeof buf, "%08X", s.TextColor());
  else if (What == "background-color") snprintf(buf, sizeof buf, "%08X", s.BackgroundPresent() ? s.BackgroundColor() : 0u);
  else if (What == "width") snprintf(buf, sizeof buf, "%g", s.Width().ToPixels());
  else if (What == "text-align") return std::string(EnumName(s.TextAlign()));
  else if (What == "cursor") return std::string(EnumName(s.Cursor()));
  else if (What == "list-style-type") return std::string(EnumName(s.ListStyleType()));
  else if (What == "text-transform") return std::string(EnumName(s.TextTransform()));
  else return "?";
  return buf;
}

// Whole cascades as a page writes them, read back through styled nodes.
TEST(StyledNode, CascadeTable) {
  constexpr TCSSPseudoClass none = pcNone;
  // Rows that give no root tag use html. The row with body as root has no html element, so rem is
  // taken from the topmost element: 2rem at 20px is 40. An expected colour of FF000000 is what a
  // node reads when no colour rule reaches it.
  struct Case {
    const char16_t* Css;
    const char16_t* Html;
    const char16_t* Target;  // selector query for the node read
    TCSSPseudoClass State;   // set on the target, then restyled
    const char* What;
    const char* Expected;
    const char16_t* RootTag = u"html";
  } cases[] = {
      // Dynamic and structural state reaches matching.
      {u"a{color:blue} a:hover{color:red}", u"<a>x</a>", u"a", pcHover, "color", "FFFF0000"},
      {u"a{color:blue} a:hover{color:red}", u"<a>x</a>", u"a", none, "color", "FF0000FF"},
      {u"input:focus{color:red}", u"<input>", u"input", pcFocus, "color", "FFFF0000"},
      {u"input:checked{color:red}", u"<input>", u"input", pcChecked, "color", "FFFF0000"},
      {u"p:first-child{color:red}", u"<div><p>1</p><p>2</p></div>", u"p", none, "color", "FFFF0000"},
      {u"p:first-child{color:red}", u"<div><p>1</p><p id=b>2</p></div>", u"#b", none, "color", "FF000000"},
      {u"a:link{color:red}", u"<a href=x>x</a>", u"a", none, "color", "FFFF0000"},
      // Comments are no siblings.
      {u"h1+p{color:red}", u"<h1>t</h1><!-- c --><p>x</p>", u"p", none, "color", "FFFF0000"},
      {u"p:first-child{color:red}", u"<div><!-- c --><p>1</p></div>", u"p", none, "color", "FFFF0000"},
      {u"p:nth-child(2){color:red}", u"<div><!-- c --><p>1</p><p id=b>2</p></div>", u"#b", none, "color",
       "FFFF0000"},
      // Inline importance beats the sheet's.
      {u"p{color:red!important}", u"<p style=\"color:blue!important\">x</p>", u"p", none, "color", "FF0000FF"},
      {u"#a{color:red!important}", u"<p id=a style=\"color:blue!important\">x</p>", u"p", none, "color",
       "FF0000FF"},
      {u"p{color:red!important}", u"<p style=\"color:blue\">x</p>", u"p", none, "color", "FFFF0000"},
      // Universal rules of other media are never merged.
      {u"* {color:red} @media print {* {color:blue}}", u"<p>x</p>", u"p", none, "color", "FFFF0000"},
      {u"@media print {* {color:blue}} * {background-color:red}", u"<p>x</p>", u"p", none, "background-color",
       "FFFF0000"},
      {u"*{color:red} @media screen{*{color:blue}} *{color:green}", u"<p>x</p>", u"p", none, "color", "FF008000"},
      // inherit on keyword properties takes the parent's value.
      {u"tr{text-align:right} th{text-align:inherit}", u"<table><tr><th>x</th></tr></table>", u"th", none,
       "text-align", "thRight"},
      {u"div{cursor:pointer} p{cursor:inherit}", u"<div><p>x</p></div>", u"p", none, "cursor", "ecPointer"},
      {u"ul{list-style-type:square} li{list-style-type:inherit}", u"<ul><li>x</li></ul>", u"li", none,
       "list-style-type", "lstSquare"},
      {u"div{text-transform:uppercase} p{text-transform:inherit}", u"<div><p>x</p></div>", u"p", none,
       "text-transform", "cttUpperCase"},
      // rem against the topmost element when there is no "html".
      {u"body{font-size:20px} p{width:2rem}", u"<p>x</p>", u"p", none, "width", "40", u"body"},
      {u"html{font-size:10px} p{width:2rem}", u"<body><p>x</p></body>", u"p", none, "width", "20"},
      // :root is the document's element alone.
      {u":root{color:red} body{color:inherit}", u"<body><p>x</p></body>", u"p", none, "color", "FFFF0000"},
      {u":root{color:red} p:root{color:blue}", u"<body><p>x</p></body>", u"p", none, "color", "FFFF0000"},
  };
  for (const Case& c : cases) {
    TCascadedTree t(c.Css, c.Html, c.RootTag);
    TStyledHTMLNode* n = t.Find(c.Target);
    ASSERT_NE(n, nullptr) << StringToUtf8(c.Css);
    // The state is set on the style object, which exists only after the first cascade; the second
    // cascade then matches the rules against the new state. Rows with pcNone are read after the
    // first one.
    if (c.State != pcNone) {
      styleOf(n).ApplyPseudoClass(c.State, true);
      t.Restyle();
    }
    EXPECT_EQ(computed(n, c.What), c.Expected) << StringToUtf8(c.Css) << " " << StringToUtf8(c.Html);
  }
}

TEST(StyledNode, UnknownPseudoClassKeepsItsRuleAndVariables) {
  TCascadedTree t(u":nosuch-state { --main: red; color: blue } :not(:nosuch) { color: green } p { width: 5px }",
                  u"<p>x</p>");
  ASSERT_TRUE(t.Sheet.Variables);
  THtObject* v = nullptr;
  // The variable is looked up without the two dashes it has in the sheet.
  EXPECT_TRUE(t.Sheet.Variables->TryGetValue(u"main", v));
  // The rule never matches; the :not() one would match everything and is dropped.
  EXPECT_EQ(computed(t.Find(u"p"), "color"), "FF000000");
  EXPECT_EQ(computed(t.Find(u"p"), "width"), "5");
}

TEST(StyledNode, ParentlessPercentagesUseTheRootSize) {
  // This root has no parent to measure against, so it supplies its own size. Width and height
  // differ, so a percentage taken from the wrong one would show.
  struct TRootNode : TCascadeNode {
    float W = 800, H = 600;
    const float* RootWidthRef() const override { return &W; }
    const float* RootHeightRef() const override { return &H; }
  };
  RegisterCSSProperties();
  TCSSStyleSheet sheet;
  sheet.Parse(u"html { width: 50% }", -1, false);
  TRootNode root;
  root.SetTag(u"html");
  TCSSStyleSheet* sheets[] = {&sheet};
  CascadeTree(root, sheets);
  // 50% of the 800 wide root; taken from the height it would be 300.
  EXPECT_EQ(computed(&root, "width"), "400");
  EXPECT_EQ(root.ExpandContent(u"a(b)"), u"a(b)");
  EXPECT_EQ(root.InternalObject(), nullptr);
}

TEST(StyledNode, MergedSheetKeepsEachDocumentsOrder) {
  RegisterCSSProperties();
  TCSSStyleSheet shared, a, b;
  shared.Parse(u"p { color: red }", -1, false);
  a.Assign(shared);
  a.Parse(u"p { color: blue }", -1, false);
  // The sheet b already has two rules of its own when it takes in the shared one. If a rule's
  // place were kept on the shared rule itself, this could move it behind the blue rule in a, and
  // the paragraph would turn red although b is not part of the cascade.
  b.Parse(u"i { color: green } b { color: green }", -1, false);
  b.Assign(shared);
  TCascadeNode root;
  root.SetTag(u"html");
  root.Parse(u"<p>x</p>");
  TCSSStyleSheet* sheets[] = {&a};
  CascadeTree(root, sheets);
  auto* p = dynamic_cast<TStyledHTMLNode*>(root.GetJQueryList(u"p", false)->Get(0));
  EXPECT_EQ(computed(p, "color"), "FF0000FF");
}

TEST(StyledNode, ListItemTextCarriesItsMarker) {
  struct Case {
    const char16_t* Type;
    const char16_t* Start;  // the list's "start" attribute
    const char16_t* Second;  // the second item's text
  };
  // The second item is read, so a start of 3 gives IV. A start that is no number, like x, counts
  // from 1 and gives b. The bullet types print a star without a number, and none prints no marker;
  // the line break before the item stays in either case.
  const Case cases[] = {
      {u"decimal", u"", u"\r\n2. b"},        {u"upper-roman", u"3", u"\r\nIV. b"},
      {u"lower-alpha", u"x", u"\r\nb. b"},   {u"disc", u"5", u"\r\n* b"},
      {u"square", u"", u"\r\n* b"},          {u"none", u"", u"\r\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Type));
    const String css = u"ol { display: block; list-style-type: " + String(c.Type) + u" } li { display: list-item }";
    // An empty Start leaves the attribute out altogether instead of writing an empty one.
    const String start = *c.Start ? u" start='" + String(c.Start) + u"'" : String();
    TCascadedTree t(css, u"<ol" + start + u"><li>a</li><li>b</li></ol>");
    TStyledHTMLNode* li = t.Find(u"li", 1);
    ASSERT_NE(li, nullptr);
    ASSERT_EQ(li->Container, t.Find(u"ol"));
    EXPECT_EQ(li->GetInnerText(), c.Second);
  }
}

TEST(StyledNode, HiddenNodesHaveNoText) {
  TCascadedTree t(u"div { display: block } p { display: none }",
                  u"<div>a<p>hidden</p><script>x=1</script><style>b{}</style>c</div>");
  TStyledHTMLNode* div = t.Find(u"div");
  ASSERT_NE(div, nullptr);
  // The sheet hides p alone; script and style add no text although no rule here hides them.
  EXPECT_EQ(div->GetInnerText(), u"ac");
  EXPECT_EQ(t.Find(u"p")->GetInnerText(), u"");
}

TEST(StyledNode, BackgroundColorStopsAtTheFirstBlock) {
  TCascadedTree t(u"div, p { display: block } span, b { display: inline } .bg { background-color: #ff0000 }",
                  u"<div class=bg><span><b>x</b></span><p><span>y</span></p></div><span>z</span>");
  TStyledHTMLNode* div = t.Find(u"div");
  // The reference colour is read from the div's own computed style, not through the node's walk,
  // so the checks below do not compare the walk with itself.
  const uint32_t red = TStyledElementLink::Of(div)->ElementStyle()->BackgroundColor();
  EXPECT_NE(red, 0u);
  EXPECT_EQ(t.Find(u"b")->BackgroundColor(), red);     // through two inline boxes
  EXPECT_EQ(t.Find(u"p span")->BackgroundColor(), 0u);  // the paragraph ends the walk
  // Counting from 0, this is the span after the div; nothing around it has a background.
  EXPECT_EQ(t.Find(u"span", 2)->BackgroundColor(), 0u);
}

TEST(StyledNode, ColumnCount) {
  struct Case {
    const char16_t* Css;
    float InnerWidth;
    int Count;
  };
  // The count is the whole part of (width + gap) / (column width + gap), and at least one: 520 /
  // 120 gives 4, and 500 / 600 gives 1. A column-count of 1 does not limit a given column width,
  // so 350 / 100 gives 3. With width and gap both 0 the divisor is zero, and the answer is one
  // column.
  const Case cases[] = {
      {u"column-count: 3", 500, 3},
      {u"", 500, 1},
      {u"column-width: 100px; column-gap: 20px", 500, 4},  // (500 + 20) / 120
      {u"column-count: 1; column-width: 100px; column-gap: 0", 350, 3},
      {u"column-width: 600px; column-gap: 0", 500, 1},  // wider than the box: still one
      {u"column-width: 0; column-gap: 0", 500, 1},      // no finite count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Css));
    TCascadedTree t(u"div { display: block; " + String(c.Css) + u" }", u"<div></div>");
    TStyledHTMLNode* div = t.Find(u"div");
    // No layout runs here, so the inner width is put in by hand after the cascade.
    div->InnerWidth = c.InnerWidth;
    EXPECT_EQ(div->ColumnCount(), c.Count);
  }
}

TEST(StyledNode, PagePositionRoundsHalvesToEven) {
  struct Case {
    float Real, Outer, Margin;
    int Page;
  };
  // The page position is the sum of the three values, rounded once at the end: 2 + 0.5 + 0 is 2.5
  // and goes to the even 2, while 10 + 3 + 2.6 is 15.6 and goes to 16. Rounding halves upwards
  // would turn the first row into 1.
  const Case cases[] = {{0.5f, 0, 0, 0}, {1.5f, 0, 0, 2}, {2, 0.5f, 0, 2}, {10, 3, 2.6f, 16}, {-0.5f, 0, 0, 0}};
  for (const Case& c : cases) {
    TTestStyledNode n;
    // Called for its effect: the first call creates the node's style record.
    n.S();
    n.FRealLeft = n.FRealTop = c.Real;
    n.OuterRect = {c.Outer, c.Outer, c.Outer + 100, c.Outer + 100};
    n.MarginLeft = n.MarginTop = c.Margin;
    EXPECT_EQ(n.PageX(), c.Page) << c.Real << " " << c.Outer << " " << c.Margin;
    EXPECT_EQ(n.PageY(), c.Page);
  }
}

TEST(StyledNode, DebugPrintListsTheSubtree) {
  TTestStyledNode root;
  root.SetTag(u"div");
  root.SetAttribute(u"class", u"a");
  root.SetAttribute(u"id", u"x");
  // The fractions are chosen to show the rounding in the printed rectangle: 1.5 and 2.5 both
  // become 2, 10.4 becomes 10 and 20.6 becomes 21.
  root.OuterRect = {1.5f, 2.5f, 10.4f, 20.6f};
  TTestStyledNode* b = root.Add(u"b");
  b->FRealLeft = 3;
  b->FRealTop = 4.4f;
  TTestStyledNode* text = b->Add(u"");
  text->SetContent(u"t");
  std::vector<String> lines;
  root.DebugPrint(u" ", lines);
  ASSERT_EQ(lines.size(), 3u);
  // The indent starts with the one space passed in and grows by two for each level, giving 1, 3
  // and 5. Square brackets hold the document position, round ones the outer rectangle, and the
  // green span holds the node's own content, so it is empty for the two elements.
  EXPECT_EQ(lines[0], u"&nbsp;<b>div</b>.a#x<span color=\"green\"></span> [0, 0] (2, 2, 10, 21)<br>");
  EXPECT_EQ(lines[1], u"&nbsp;&nbsp;&nbsp;<b>b</b><span color=\"green\"></span> [3, 4] (0, 0, 0, 0)<br>");
  EXPECT_EQ(lines[2], u"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<b></b><span color=\"green\">t</span> [0, 0] (0, 0, 0, 0)<br>");
}

}  // namespace
}  // namespace ht
