/*
 * Follows style sheets from parsed text to the declarations that win for an element, and checks
 * what merging, editing and writing out do to them. Most cascade tests take one path: Parse fills
 * a sheet and its selector indexes, GetElementSelectors adds the matching declarations to a
 * TCSSWeightList, and the last entry for a property wins. The list holds pointers to the sheets'
 * values, so a sheet must outlive the lists filled from it. Each test gets its own root element
 * and node facts, while the property registry is filled once for the suite.
 */
#include "css/style_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "css/media_query.h"
#include "css/property_registry.h"
#include "css_test_helpers.h"

namespace ht {
namespace {

class StyleSheet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterCSSProperties(); }

  // The text of the last matched declaration of Property, over the sheets
  // in the order given (as the element model asks them).
  String winner(const THtNode* e, std::initializer_list<const TCSSStyleSheet*> sheets, StringView property = u"color") {
    // One list collects the matches of all the sheets and keeps them sorted from weakest to
    // strongest. The loop therefore overwrites text at each match and ends with the strongest.
    // Only the first token is returned, and no match gives an empty string.
    TCSSWeightList wl;
    // Only the Main index is asked, so rules for ::before and ::after do not take part.
    for (const TCSSStyleSheet* s : sheets) s->GetElementSelectors(*e, facts, wl, &s->Main, 0);
    String text;
    for (int32_t i = 0; i < wl.Count(); ++i)
      if (wl.ValueAt(i)->Name == property) text = wl.ValueAt(i)->Tokens[0].Name;
    return text;
  }

  THtmlNode root{u"html"};
  TCSSPlainNodeFacts facts;
};

TEST_F(StyleSheet, RulesKeptAndDropped) {
  TCSSStyleSheet sheet;
  sheet.Parse(u" \r\n\t ", -1, false);
  EXPECT_TRUE(sheet.Sections().empty());
  // The rule without declarations leaves no section, while ::before keeps its section although it
  // can't match.
  sheet.Parse(u"p {} div { color: red } ::before { color: blue }", -1, false);
  ASSERT_EQ(sheet.Sections().size(), 2u);
  EXPECT_EQ(sheet.Sections()[0]->MediaSet, DefaultCSSMediaSet());
  // A bare pseudo-element is filed nowhere and so never matches.
  EXPECT_FALSE(sheet.Before && sheet.Before->TagMap->Count() > 0);
  EXPECT_FALSE(sheet.HasMediaQueries);
  // The dropped p rule used up no order number, so div gets the first one.
  EXPECT_EQ(sheet.Sections()[0]->Selectors->First()->Order, 10001);
}

TEST_F(StyleSheet, CascadeBySpecificityImportanceAndInlineStyle) {
  THtNode* p = AddElement(&root, u"p", {u"class", u"x"});
  // A class beats a tag in either order, and importance beats both. An inline style beats a plain
  // rule, loses to an important one, even from the universal selector, and wins again once it is
  // important itself. In the last row the element has no id, so the weight of #i must not be lent
  // to .x in the same group.
  struct {
    const char16_t* document;
    const char16_t* inlineStyle;
    const char16_t* expected;
  } cases[] = {
      {u"p { color: red } .x { color: blue }", nullptr, u"blue"},
      {u".x { color: blue } p { color: red }", nullptr, u"blue"},
      {u"p { color: red !important } .x { color: blue }", nullptr, u"red"},
      {u".x { color: blue }", u"color: olive", u"olive"},
      {u".x { color: blue !important }", u"color: olive", u"blue"},
      {u"* { color: blue !important }", u"color: olive", u"blue"},
      {u".x { color: blue !important }", u"color: olive !important", u"olive"},
      {u"#i, .x { color: blue !important }", u"color: olive !important", u"olive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.document));
    TCSSStyleSheet document, inlineSheet;
    document.Parse(c.document, -1, false);
    // An inline style is bare declarations without a selector, so its weight is passed in. Rows
    // with null leave the inline sheet empty, and it then adds nothing.
    if (c.inlineStyle) inlineSheet.ParseValues(c.inlineStyle, InlineStyleWeight);
    EXPECT_EQ(winner(p, {&document, &inlineSheet}), c.expected);
  }
}

TEST_F(StyleSheet, BuiltInRulesLoseToLaterDocumentRulesOfEqualWeight) {
  THtNode* td = AddElement(&root, u"td");
  TCSSStyleSheet builtIn, document;
  // Must be set before Parse, because selectors are numbered as they are read. From 0 the first
  // selector gets order 1, while an untouched sheet starts at 10001.
  builtIn.SelectorCounter = 0;
  builtIn.Parse(u"td { color: red }", 0, false);
  document.Parse(u"* { color: blue }", -1, false);
  EXPECT_EQ(builtIn.Sections()[0]->Selectors->First()->Order, 1);
  // The built-in sheet is asked last and still loses: the stored order, 1 against 10001, decides,
  // not the order of the calls.
  EXPECT_EQ(winner(td, {&document, &builtIn}), u"blue");
  // Merged into the document, the built-in rule keeps its low order.
  document.Assign(builtIn);
  EXPECT_EQ(builtIn.Sections()[0]->Selectors->First()->Order, 1);
  EXPECT_EQ(winner(td, {&document}), u"blue");
}

TEST_F(StyleSheet, UniversalRulesMerge) {
  TCSSStyleSheet sheet;
  sheet.Parse(u"* { color: red !important; margin: 0 } * { color: blue; padding: 1px } * { margin: 2px }"
              u"*[a] { color: green } *.x { color: navy }",
              -1, false);
  ASSERT_EQ(sheet.Sections().size(), 3u);
  // Blue can't replace the important red. The margin of 0 is replaced by 2px, and the new value
  // goes to the end, which puts it after padding.
  EXPECT_EQ(DeclaredText(*sheet.Sections()[0]), u"color:red!important; padding:1px; margin:2px;");
  // The three entries are the merged rule, *[a] and *.x; a universal selector with a condition is
  // filed under the same tag but keeps its own section.
  EXPECT_EQ(sheet.Main.TagMap->Find(HtTagHash(u"*", 1), u"*")->Count(), 3);

  // Repeated inline styles of one element collapse too.
  TCSSStyleSheet inlineSheet;
  inlineSheet.ParseValues(u"color: red", InlineStyleWeight);
  inlineSheet.ParseValues(u"color: blue", InlineStyleWeight);
  ASSERT_EQ(inlineSheet.Sections().size(), 1u);
  EXPECT_EQ(inlineSheet.ValuebyName(u"color")[0].Name, u"blue");
}

TEST_F(StyleSheet, AssignLeavesTheSourceIntact) {
  THtNode* div = AddElement(&root, u"div");
  TCSSStyleSheet source, document;
  source.Parse(u"* { color: red !important; border-spacing: 1px 2px }", -1, false);
  document.Parse(u"* { margin: 0 }", -1, false);
  document.Assign(source);
  // This merges into the document's universal rule once more. If that rule were shared with the
  // source, the padding would turn up there and the size check below would fail.
  document.Parse(u"* { padding: 0 }", -1, false);
  ASSERT_EQ(source.Sections()[0]->Values.size(), 2u);
  const TCSSValue& spacing = source.Sections()[0]->Values[1];
  EXPECT_TRUE(source.Sections()[0]->Values[0].Important);
  // The second length of border-spacing shows that the source's value is still whole, not just
  // present.
  EXPECT_FLOAT_EQ(spacing.Measure2.FValue, 2);
  EXPECT_EQ(winner(div, {&document}), u"red");
  EXPECT_EQ(winner(div, {&source}), u"red");
}

TEST_F(StyleSheet, WeightListOrder) {
  TCSSValue a, b, c;
  TCSSWeightList wl;
  wl.AddValue(16, 10005, &a);
  wl.AddValue(1, 10009, &b);
  wl.AddValue(ImportantWeight(0), 10001, &c);
  wl.AddValue(16, 10002, &c);
  wl.AddValue(16, 10003, &a);  // the same value at the same weight: kept once
  wl.AddValue(InlineStyleWeight, 10000, &b);
  // Weight comes first, so b at weight 1 leads despite its high order 10009. Within weight 16,
  // order 10002 puts c before a. b and c each appear twice because the same value at another
  // weight is a separate item.
  const PCSSValue order[] = {&b, &c, &a, &b, &c};
  ASSERT_EQ(wl.Count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(wl.ValueAt(i), order[i]) << i;
  // Importance outranks any gain from specificity: even weight 0 made important lies above a plain
  // inline style, and an important inline style lies above an important 0x10000.
  EXPECT_GT(ImportantWeight(0), InlineStyleWeight);
  EXPECT_GT(ImportantWeight(InlineStyleWeight), ImportantWeight(0x10000));
}

// Many adds, each pair often repeated, against a plain model of the order:
// by weight (unsigned), then order, then as first added, one item per
// (value, weight). Enough items to outgrow the list's first room, and the
// same list reused after Clear.
TEST_F(StyleSheet, WeightListMatchesModel) {
  // Never resized after this point, since both the list and the model keep pointers to the
  // elements.
  std::vector<TCSSValue> values(40);
  const uint32_t weights[] = {0, 1, 16, 17, 256, InlineStyleWeight, ImportantWeight(1), ImportantWeight(16)};
  TCSSWeightList wl;
  // Fixed seeds make a failure repeatable.
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    struct TItem {
      uint32_t weight, order;
      PCSSValue value;
    };
    std::vector<TItem> model;
    wl.Clear();
    for (int i = 0; i < 600; ++i) {
      const uint32_t weight = weights[random() % std::size(weights)];
      // With just six orders, ties within a weight are frequent, which puts the first-added rule
      // to work.
      const uint32_t order = random() % 6;
      PCSSValue value = &values[random() % values.size()];
      // A run of one rule's declarations, as the cascade adds them.
      for (int k = 0, run = int(random() % 3) + 1; k < run && value != values.data() + values.size(); ++k, ++value) {
        wl.AddValue(weight, order, value);
        // The order is left out of the comparison on purpose: a repeat with another order is
        // ignored, and the item keeps the order it first came with.
        const bool held = std::any_of(model.begin(), model.end(),
                                      [&](const TItem& m) { return m.weight == weight && m.value == value; });
        if (!held) model.push_back({weight, order, value});
      }
    }
    // The sort must be stable, because items equal in weight and order have to stay as first
    // added.
    std::stable_sort(model.begin(), model.end(), [](const TItem& a, const TItem& b) {
      return a.weight != b.weight ? a.weight < b.weight : a.order < b.order;
    });
    // Stops on a differing count, as the loop below uses the list's positions to index the model.
    ASSERT_EQ(wl.Count(), int32_t(model.size())) << "seed " << seed;
    for (int32_t i = 0; i < wl.Count(); ++i) {
      EXPECT_EQ(wl.ValueAt(i), model[size_t(i)].value) << "seed " << seed << " item " << i;
      EXPECT_EQ(wl.WeightAt(i), model[size_t(i)].weight) << "seed " << seed << " item " << i;
    }
  }
}

// A value taken out of the list by other means is no longer held: adding it
// again puts it back.
TEST_F(StyleSheet, WeightListAddAfterDelete) {
  TCSSValue a, b;
  TCSSWeightList wl;
  wl.AddValue(16, 1, &a);
  wl.AddValue(16, 2, &b);
  wl.Delete(0);
  wl.AddValue(16, 1, &a);
  // The list now reads a, b. Deleting a must not have made it forget b, so this add changes
  // nothing.
  wl.AddValue(16, 3, &b);  // still held
  ASSERT_EQ(wl.Count(), 2);
  EXPECT_EQ(wl.ValueAt(0), &a);
  EXPECT_EQ(wl.ValueAt(1), &b);
  // Overwrites the slot that held b, so b counts as gone and the next add appends it. The list
  // then reads a, a, b: a stands twice because this call goes past the duplicate check in
  // AddValue.
  wl.PutObject(1, &a);
  wl.AddValue(16, 4, &b);
  ASSERT_EQ(wl.Count(), 3);
  EXPECT_EQ(wl.ValueAt(2), &b);
}

TEST_F(StyleSheet, MediaQueries) {
  // Limits are inclusive: 600 passes max-width: 600px and 601 does not. An em counts as 16 pixels,
  // so 40em needs 640. "not" negates the whole query: on screen with no dark scheme, "screen and
  // dark" is false and its negation applies. A comma means either side is enough, and an unknown
  // medium never applies.
  struct {
    const char16_t* query;
    TCSSMedia medium;
    int width;
    bool applies;
  } cases[] = {
      {u"print", cmPrint, 800, true},
      {u"print", cmScreen, 800, false},
      {u"not print", cmPrint, 800, false},
      {u"not print", cmScreen, 800, true},
      {u"screen and (prefers-color-scheme: dark)", cmScreen, 800, false},
      {u"not screen and (prefers-color-scheme: dark)", cmScreen, 800, true},
      {u"screen and (max-width: 600px)", cmScreen, 600, true},
      {u"screen and (max-width: 600px)", cmScreen, 601, false},
      {u"(min-width: 40em)", cmScreen, 640, true},
      {u"(min-width: 40em)", cmScreen, 639, false},
      {u"print, (min-width: 300px)", cmScreen, 400, true},
      {u"only screen and (min-device-width: 500px)", cmScreen, 400, false},
      {u"tv", cmScreen, 400, false},
      {u"nonsense", cmScreen, 400, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.query));
    TCSSStyleSheet sheet;
    sheet.Parse(u"@media " + String(c.query) + u" { p { color: red } }", -1, false);
    ASSERT_EQ(sheet.MediaSets.size(), 1u);
    EXPECT_TRUE(sheet.HasMediaQueries);
    EXPECT_EQ(MediaSetMatches(*sheet.MediaSets[0], c.medium, c.width, 0), c.applies);
  }
  TCSSStyleSheet all;
  all.Parse(u"@media all { p { color: red } }", -1, false);
  // A block for all media restricts nothing, so it does not mark the sheet as having queries.
  EXPECT_FALSE(all.HasMediaQueries);
}

TEST_F(StyleSheet, TestMediaSetsReportsChanges) {
  THtNode* p = AddElement(&root, u"p");
  TCSSStyleSheet sheet;
  sheet.Parse(u"p { color: blue } @media (max-width: 600px) { p { color: red } } p { margin: 0 }", -1, false);
  EXPECT_TRUE(sheet.HasMediaSizeQueries);
  // The rule after the block is back in the default set, so the block's condition must not leak
  // into it.
  EXPECT_EQ(sheet.Sections()[2]->MediaSet, DefaultCSSMediaSet());
  // The result tells whether an outcome changed, not whether a query applies. Sets count as
  // applying until first tested, so at 600 nothing changes. At 601 the query stops applying and
  // the call reports it; at 700 it still does not apply, so the answer is false again.
  EXPECT_FALSE(sheet.TestMediaSets(cmScreen, 600, 0));
  EXPECT_EQ(winner(p, {&sheet}), u"red");
  EXPECT_TRUE(sheet.TestMediaSets(cmScreen, 601, 0));
  EXPECT_EQ(winner(p, {&sheet}), u"blue");
  EXPECT_FALSE(sheet.TestMediaSets(cmScreen, 700, 0));
  EXPECT_EQ(MediaSetAsString(*sheet.MediaSets[0]), u"@media (max-width: 600px) ");
}

TEST_F(StyleSheet, IndexesReachEveryKindOfSelector) {
  THtNode* div = AddElement(&root, u"div");
  THtNode* a = AddElement(div, u"a", {u"id", u"k", u"class", u"y z", u"href", u"u"});
  // The :hover rule matches only because this state is set before the sheet is asked; :focus is
  // left unset.
  facts.SetState(a, PseudoBit(pcHover));
  TCSSStyleSheet sheet;
  sheet.Parse(u"#k { color: red } .z { margin-top: 0 } [href] { padding-top: 0 } :hover { width: 1px } div > a { height: 1px }"
              u" :focus { left: 0 } .q { top: 0 } a::before { content: 'x' } .y::after { content: 'y' }",
              -1, false);
  TCSSWeightList wl;
  sheet.GetElementSelectors(*a, facts, wl, &sheet.Main, 0);
  std::vector<String> names;
  for (int32_t i = 0; i < wl.Count(); ++i) names.push_back(wl.ValueAt(i)->Name);
  // The five come from #k, .z, [href], :hover and div > a. The :focus and .q rules don't match,
  // and the two pseudo-element rules are kept out of the Main index.
  EXPECT_EQ(names.size(), 5u);
  EXPECT_EQ(names.back(), u"color");  // the id rule weighs most
  TCSSPseudoSet pseudo = 0;
  // Reports which pseudo-elements have rules for this element, here one reached through the tag
  // and one through the class y.
  sheet.GetElementPseudoClasses(*a, facts, pseudo);
  EXPECT_EQ(pseudo, PseudoBit(pcBefore) | PseudoBit(pcAfter));
  TCSSWeightList before;
  // Rules for ::before live in an index of their own, and the call passes the matching bit along
  // with it.
  sheet.GetElementSelectors(*a, facts, before, sheet.Before.get(), PseudoBit(pcBefore));
  EXPECT_EQ(before.Count(), 1);
  TFastStringList classes, ids;
  sheet.GetAllClasses(classes);
  sheet.GetAllIds(ids);
  // The names come from the sheet, not from the element: z, q and y, although q matches nothing.
  EXPECT_EQ(classes.Count(), 3);
  EXPECT_EQ(ids.Count(), 1);
}

// Class names are kept once per sheet, lowered, across many blocks of text:
// every rule must still reach its own elements after the reading is over,
// whatever the case a name was written in and however often it repeats.
TEST_F(StyleSheet, ManyLongClassNamesEachReachTheirOwnRule) {
  constexpr int kRules = 600;
  auto name = [](int i, bool upper) {
    return AsciiToString((upper ? "CLASS-NAME-WITH-A-LONG-TAIL-" : "Class-Name-With-A-Long-Tail-") + std::to_string(i));
  };
  String text;
  for (int i = 0; i < kRules; ++i) {
    // The z-index equals the rule's number, so the winning value tells exactly which rule was
    // reached.
    text += u"." + name(i, false) + u" { z-index: " + AsciiToString(std::to_string(i)) + u" }\n";
    // The same name again, in capitals, inside a :not() group of another rule.
    if (i % 7 == 0) text += u"p:not(." + name(i, true) + u") { top: 0 }\n";
  }
  TCSSStyleSheet sheet;
  sheet.Parse(text, -1, false);
  TFastStringList classes;
  sheet.GetAllClasses(classes);
  // The capitalised repeats add no names, because they are lowered to the ones already kept.
  EXPECT_EQ(classes.Count(), kRules);
  for (int i = 0; i < kRules; i += 37) {
    THtNode* div = AddElement(&root, u"div", {u"class", AsciiLowerCase(name(i, false))});
    EXPECT_EQ(winner(div, {&sheet}, u"z-index"), AsciiToString(std::to_string(i))) << i;
  }
  // Rule 0 is followed by its :not() rule, which is why that one is section 1. Its name was
  // written in capitals and comes back lowered.
  EXPECT_EQ(SelectorText(*sheet.Sections()[1]->Selectors->First()), u"p:not(.class-name-with-a-long-tail-0)");
}

TEST_F(StyleSheet, AtRulesImportsAndVariables) {
  TCSSStyleSheet sheet;
  // The base for relative imports: more.css is completed with this sheet's folder. The font's src
  // below stays as written.
  sheet.URL = u"http://host/css/main.css";
  sheet.Parse(u"@import url(more.css) screen; @font-face { font-family: \"My Font\"; src: url(f.woff) }"
              u" p { --gap: 4px; color: red } @keyframes spin { to { left: 9px } from { left: 0 } 50% { left: 3px } }"
              u" div { --gap: 5px }",
              -1, false);
  ASSERT_EQ(sheet.Imports().size(), 1u);
  EXPECT_EQ(sheet.Imports()[0], u"http://host/css/more.css");
  TCSSCustomFont* font = nullptr;
  // Families are keyed in lower case and without the quotes.
  ASSERT_TRUE(sheet.CustomFonts && sheet.CustomFonts->TryGetValue(u"my font", font));
  ASSERT_EQ(font->Faces.size(), 1u);
  EXPECT_EQ(font->Faces[0].Src, u"f.woff");
  TCSSVariable* gap = nullptr;
  ASSERT_TRUE(sheet.Variables && sheet.Variables->TryGetValue(u"gap", gap));
  // Variables are kept per sheet under the name without its dashes, not per selector, so the later
  // 5px from div replaces the 4px from p.
  EXPECT_EQ(gap->Tokens[0].Name, u"5px");
  std::vector<int> steps;
  sheet.GetAnimationSteps(u"spin", steps);
  // Steps come back sorted, with from as 0 and to as 100, although the text lists them as to,
  // from, 50%.
  EXPECT_EQ(steps, (std::vector<int>{0, 50, 100}));
  TCSSWeightList wl;
  // The 2 is an index into the sorted steps, not a percentage: it picks step 100, where left is
  // 9px.
  sheet.GetAnimationSelectors(u"spin", 2, wl);
  ASSERT_EQ(wl.Count(), 1);
  EXPECT_EQ(wl.ValueAt(0)->Tokens[0].Name, u"9px");

  TCSSStyleSheet document;
  document.Assign(sheet);
  EXPECT_TRUE(document.CustomFonts && document.CustomFonts->TryGetValue(u"my font", font));
  document.GetAnimationSteps(u"spin", steps);
  EXPECT_EQ(steps.size(), 3u);
}

// Each @font-face rule of a family adds a face with the weights and style
// it declares; a rule with the same descriptors replaces the earlier face,
// and a merged sheet adds its faces to the family's.
TEST_F(StyleSheet, FontFaceRulesKeepEveryFaceOfAFamily) {
  TCSSStyleSheet sheet;
  sheet.Parse(u"@font-face{font-family:Doc;src:url(r.ttf)}"
              u"@font-face{font-family:doc;src:url(b.ttf);font-weight:bold}"
              u"@font-face{font-family:Doc;src:url(i.ttf);font-style:italic;font-weight:400}"
              u"@font-face{font-family:Doc;src:url(v.ttf);font-weight:900 200;font-style:oblique 10deg}"
              u"@font-face{font-family:Doc;src:url(b2.ttf);font-weight:700}"
              u"@font-face{font-family:Doc;src:url(x.ttf);font-weight:bolder}",
              -1, false);
  // A replacing face takes the place of the one it replaces, so x.ttf stands first and b2.ttf
  // second. The reversed range 900 200 is put in ascending order, and the angle after oblique is
  // ignored.
  const struct {
    const char16_t* Src;
    int Min, Max;
    TCSSFontFaceStyle Style;
  } expected[] = {
      {u"x.ttf", 400, 400, ffsNormal},  // an unreadable weight is the normal one, replacing r.ttf
      {u"b2.ttf", 700, 700, ffsNormal},
      {u"i.ttf", 400, 400, ffsItalic},
      {u"v.ttf", 200, 900, ffsOblique},
  };
  TCSSCustomFont* font = nullptr;
  ASSERT_TRUE(sheet.CustomFonts && sheet.CustomFonts->TryGetValue(u"doc", font));
  ASSERT_EQ(font->Faces.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(font->Faces[i].Src, expected[i].Src);
    EXPECT_EQ(font->Faces[i].WeightMin, expected[i].Min);
    EXPECT_EQ(font->Faces[i].WeightMax, expected[i].Max);
    EXPECT_EQ(font->Faces[i].Style, expected[i].Style);
  }
  TCSSStyleSheet other, document;
  other.Parse(u"@font-face{font-family:Doc;src:url(l.ttf);font-weight:300}", -1, false);
  document.Assign(sheet);
  document.Assign(other);
  document.Assign(sheet);  // merged again: nothing doubles
  ASSERT_TRUE(document.CustomFonts && document.CustomFonts->TryGetValue(u"doc", font));
  // Four faces come from the first sheet and one from the other, as weight 300 matches none of
  // them.
  EXPECT_EQ(font->Faces.size(), std::size(expected) + 1);
}

TEST_F(StyleSheet, EditingRules) {
  THtNode* p = AddElement(&root, u"p", {u"class", u"x"});
  TCSSStyleSheet sheet;
  sheet.Parse(u"p { color: red; Margin: 0 } .x { color: blue } p { margin: 1px }", -1, false);
  sheet.ClearSection(u".x");
  EXPECT_EQ(sheet.Sections().size(), 2u);
  EXPECT_EQ(winner(p, {&sheet}), u"red");
  // Ignores case and removes the property from all the rules. The last p rule stays as an empty
  // section, unlike an empty rule in parsed text, which is dropped.
  sheet.DeleteProperty(u"MARGIN");
  EXPECT_TRUE(sheet.Sections()[1]->Values.empty());
  EXPECT_EQ(sheet.Sections()[0]->Values.size(), 1u);
  // Goes into the first section, and only one of the two lengths is kept for width.
  sheet.AddInlineValue(u"width", u"12px 13px");
  EXPECT_EQ(sheet.ValuebyName(u"width").size(), 1u);
  sheet.AddInlineValue(u"no-such-property", u"1");
  EXPECT_EQ(sheet.Sections()[0]->Values.size(), 2u);
  sheet.Clear();
  EXPECT_TRUE(sheet.Sections().empty());
  // The indexes must be emptied along with the sections, or the removed declarations would still
  // be found.
  EXPECT_EQ(winner(p, {&sheet}), u"");
}

TEST_F(StyleSheet, TextOutputAndDarkVariant) {
  TCSSStyleSheet sheet;
  sheet.Parse(u"p, div { color: red } @media print { div { color: #336 } } a { background: #fff url(a.png);"
              u" background-color: rgb(0, 0, 0) } b { background: navy; border-top: 1px solid; border-right: 1px solid;"
              u" border-bottom: 1px solid; border-left: 1px solid }",
              -1, false);
  // Folds the four equal border sides into one border declaration, so it has to run before the
  // text is compared.
  sheet.Minify();
  EXPECT_EQ(sheet.AsString(),
            u"p, div\r\n{\r\n  color:red;\r\n}\r\n"
            u"@media print {\r\ndiv\r\n{\r\n  color: #336;\r\n}\r\n}\r\n"
            u"a\r\n{\r\n  background: #fff url('a.png');\r\n  background-color:rgb(0, 0, 0);\r\n}\r\n"
            u"b\r\n{\r\n  background:navy;\r\n  border:1px solid;\r\n}\r\n");
  // The inline form drops selectors and media conditions, so the print colour appears as well. Its
  // order is not that of the sheet: the declarations of a and b come before those of p and div.
  EXPECT_EQ(sheet.AsInlineString(),
            u"background: #fff url('a.png');background-color:rgb(0, 0, 0);background:navy;border:1px solid;"
            u"color:red;color: #336;");
  // Changes the values in place, so the original text had to be compared first. Red has saturation
  // 1 and lightness 0.5; brought to 0.7 and 0.6 it gives channels 224, 82 and 82, which is
  // #e05252.
  sheet.ConvertLighttoDark();
  // Text gets light (lightness at least 0.6, saturation at most 0.7);
  // grounds get dark, a near-white ground transparent.
  EXPECT_EQ(sheet.Sections()[0]->Values[0].AsString(), u"color: #e05252;");
  // The hue and the saturation of one third are kept, while lightness rises from 0.3 to 0.8. The
  // print rule is converted like the others.
  EXPECT_EQ(sheet.Sections()[1]->Values[0].AsString(), u"color: #bbbbdd;");
  EXPECT_EQ(sheet.Sections()[2]->Values[0].AsString(), u"background:transparent url('a.png');");
  EXPECT_EQ(sheet.Sections()[2]->Values[1].AsString(), u"background-color: #ffffff;");
  // Navy's lightness of about 0.25 is flipped to 0.75 with hue and saturation kept, just as the
  // black ground above went from 0 to 1.
  EXPECT_EQ(sheet.Sections()[3]->Values[0].AsString(), u"background: #7f7fff;");
  EXPECT_EQ(TCSSStyleSheet::LighttoDark(u"b { color: black }"), u"b\r\n{\r\n  color: #f2f2f2;\r\n}\r\n");
}

}  // namespace
}  // namespace ht
