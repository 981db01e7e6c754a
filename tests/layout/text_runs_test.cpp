/*
 * Checks how a text splits into line blocks and what size each gets on the Ahem canvas, where a
 * character is as wide as the font size. Load parses and lays out a page and returns its texts in
 * document order; Build runs one of them again through a reset flow and returns its blocks as
 * strings. Tests read a text's blocks, flags and display text after Build, since that call makes
 * them anew. The measuring test stands apart, with its own document and a canvas class that counts
 * calls.
 */
#include <cmath>
#include <string>
#include <vector>

#include "layout/flow.h"
#include "layout_fixture.h"
#include "support/ahem_canvas.h"

namespace ht::testing {

class TextRunsTest : public LayoutTest {
 protected:
  // Parses Html, computes its styles and returns the texts in order.
  std::vector<TTextElement*> Load(StringView Html) {
    Doc->Parse(String(Html));
    Doc->CalcSize(800, 600);
    std::vector<TTextElement*> texts;
    for (THtNode* n = Doc.get(); n; n = n->NextNode())
      if (auto* t = dynamic_cast<TTextElement*>(n)) texts.push_back(t);
    return texts;
  }
  // The line blocks the text makes in a fresh flow of its container, as
  // "text:width" each.
  std::vector<std::string> Build(TTextElement* T) {
    // The cast is unchecked, so T needs a container that is a TElement, which Load's layout has to
    // have set.
    auto* c = static_cast<TElement*>(T->Container);
    TFlow* f = c->EnsureSelfFlow();
    // Drops what Load's layout or an earlier Build left in the flow, so that the result depends on
    // this text alone.
    f->Reset();
    T->CalcBoxes(f);
    std::vector<std::string> out;
    for (int i = 0; i < T->LineBlocks.Count(); ++i) {
      THtLineBlock* b = T->LineBlocks.Get(i);
      // The cast to int cuts off fractions, so these strings compare whole pixels only.
      std::string s = StringToUtf8(b->DisplayText()) + ":" + std::to_string(int(b->LogicalWidth));
      if (b->Hidden()) s += "(hidden)";
      out.push_back(s);
    }
    return out;
  }
  using Strings = std::vector<std::string>;
};

TEST_F(TextRunsTest, BlanksCollapseUnderNormalAndStayUnderPre) {
  auto t = Load(u"<div>a  b \n c</div><pre>a  b \n c</pre>");
  ASSERT_EQ(t.size(), 2u);
  // Under normal, " \n " becomes one blank of 16 px. Under pre, two blanks keep 2 x 16 = 32 px,
  // and the newline is a run of its own between two blanks.
  EXPECT_EQ(Build(t[0]), (Strings{"a:16", " :16", "b:16", " :16", "c:16"}));
  EXPECT_EQ(Build(t[1]), (Strings{"a:16", "  :32", "b:16", " :16", ":0", " :16", "c:16"}));  // a line break shows no text
  EXPECT_EQ(t[0]->LineBlocks.Get(1)->Count, 1);  // two blanks count as one
  EXPECT_TRUE(t[0]->LineBlocks.Get(1)->Has(trfCollapsible));
}

TEST_F(TextRunsTest, TextBetweenBlocksKeepsOnlyItsWords) {
  auto t = Load(u"<div><p>x</p>  word  <p>y</p> \n <p>z</p><br></div>");
  TTextElement *word = nullptr, *blank = nullptr, *br = nullptr;
  for (TTextElement* e : t) {
    if (e->Content() == u"  word  ") word = e;
    if (e->Content() == u" \n ") blank = e;
    if (e->Tag() == u"br") br = e;
  }
  ASSERT_TRUE(word && blank && br);
  for (TTextElement* e : {word, blank}) {
    // Set before Build, which lays out this text alone. With blocks on both sides the outer blanks
    // of "  word  " go, leaving 4 x 16 = 64 px, and a text of blanks makes no run.
    e->SetOwnTextFlag(tfNearBlock, true);
    e->SetOwnTextFlag(tfLeftIsBlock, true);
    e->SetOwnTextFlag(tfRightIsBlock, true);
  }
  EXPECT_EQ(Build(word), (Strings{"word:64"}));
  EXPECT_TRUE(Build(blank).empty());
  EXPECT_TRUE(blank->Empty);
  EXPECT_TRUE(blank->HasTextFlag(tfSpaceElement));
  br->SetOwnTextFlag(tfNearBlock, true);
  EXPECT_EQ(Build(br), (Strings{":1"}));  // a line break, never empty
  EXPECT_FALSE(br->Empty);
  EXPECT_TRUE(br->LineBlocks.Get(0)->IsLineBreak());
}

TEST_F(TextRunsTest, CaseTransformsKeepTheLength) {
  auto t = Load(
      u"<p style='text-transform:uppercase'>stra\u00DFe</p><p style='text-transform:capitalize'>word</p>"
      u"<p style='text-transform:lowercase'>ABC</p>");
  ASSERT_EQ(t.size(), 3u);
  Build(t[0]);
  EXPECT_EQ(t[0]->DisplayText.size(), t[0]->Content().size());
  // Full Unicode uppercasing would turn the sharp s into SS and make 7 characters of 6. It stays
  // as it is, so an index means the same character in Content and DisplayText.
  EXPECT_EQ(t[0]->DisplayText, u"STRA\u00DFE");
  Build(t[1]);
  EXPECT_EQ(t[1]->DisplayText, u"word");
  Build(t[2]);
  EXPECT_EQ(t[2]->DisplayText, u"abc");
}

TEST_F(TextRunsTest, LineHeightNeverShrinksARunAndFontSizeZeroMeasuresNothing) {
  auto t = Load(
      u"<p style='line-height:0.5'>a</p><p style='line-height:40px'>b</p><p style='line-height:2'>c</p>"
      u"<p style='font-size:0'>d e</p>");
  ASSERT_EQ(t.size(), 4u);
  Build(t[0]);
  // Half of 16 px would be 8, but the run keeps its font's 16; the factor 2 below does raise it to
  // 32.
  EXPECT_EQ(t[0]->LineBlocks.Get(0)->LogicalHeight, 16);
  EXPECT_EQ(t[0]->LineBlocks.Get(0)->Ascent, 12.8f);
  Build(t[1]);
  EXPECT_EQ(t[1]->LineBlocks.Get(0)->LogicalHeight, 40);
  Build(t[2]);
  EXPECT_EQ(t[2]->LineBlocks.Get(0)->LogicalHeight, 32);
  EXPECT_EQ(Build(t[3]), (Strings{"d:0", " :0", "e:0"}));
}

TEST_F(TextRunsTest, ARebuildReusesItsLineBlocks) {
  auto t = Load(u"<p>one two</p>");
  ASSERT_EQ(t.size(), 1u);
  Build(t[0]);
  THtLineBlock* first = t[0]->LineBlocks.Get(0);
  EXPECT_EQ(Build(t[0]), (Strings{"one:48", " :16", "two:48"}));
  // Compares addresses: the second Build fills the same block object again, so a pointer kept
  // across a rebuild may describe other text.
  EXPECT_EQ(t[0]->LineBlocks.Get(0), first);
  t[0]->SetContent(u"x");
  // Going from three runs to one must leave no old block behind in the list.
  EXPECT_EQ(Build(t[0]), (Strings{"x:16"}));
}

// Counts the strings measured.
class TCountingAhemClass : public TAhemCanvasClass {
 public:
  using TAhemCanvasClass::TAhemCanvasClass;
  float MeasureString(StringView s, THtFont* Font, const THtTextStyle& TextStyle, float Scale, int AFirstChar,
                      int ALength) const override {
    ++Measured;
    return TAhemCanvasClass::MeasureString(s, Font, TextStyle, Scale, AFirstChar, ALength);
  }
  // Mutable because MeasureString is const and the test resets the count through a const object.
  mutable int Measured = 0;
};

TEST(TextMeasuring, EachWordIsMeasuredOncePerBuild) {
  // Each row: what changes before the next layout of a paragraph of three
  // words that changes its text to four; with it, its font (the split then
  // held one font and the font step took another).
  const struct {
    const char16_t* Style;
    int Measured;
  } cases[] = {{u"", 4}, {u"font-size:20px", 4}, {u"font-family:other", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Style));
    // Declared before the document, which is given its address, so that it is destroyed after it.
    const TCountingAhemClass counting{"TCountingAhem", &TAhemCanvas::ClassType,
                                      &CreateInstance<TAhemCanvas, THtCanvas>};
    THtDocument doc(&counting, false);
    doc.Parse(u"<!DOCTYPE html><style>body{font:10px Ahem}</style><p id=p>aa bb cc</p>");
    doc.CalcSize(800, 600);
    // One call for each of the three words; the two blanks add none.
    EXPECT_EQ(counting.Measured, 3);
    TElement* p = nullptr;
    for (THtNode* n = &doc; n && !p; n = n->NextNode())
      if (n->Tag() == u"p") p = AsElement(n);
    ASSERT_TRUE(p);
    auto* text = dynamic_cast<TTextElement*>(p->GetNode(0));
    ASSERT_TRUE(text);
    counting.Measured = 0;
    // Style and text both change before the single CalcSize, so the four new words are measured
    // under the final font only. Measuring them under the old font as well would give 8.
    if (*c.Style) p->SetAttribute(u"style", c.Style);
    text->SetContent(u"dd ee ff gg");
    doc.CalcSize(800, 600);
    EXPECT_EQ(counting.Measured, c.Measured);
  }
}

TEST_F(TextRunsTest, HostileTextGivesFiniteRuns) {
  auto t = Load(u"<p>x</p><p style='font-size:1e9px'>ab</p><p style='font-size:calc(0px/0)'>ab</p>");
  ASSERT_EQ(t.size(), 3u);
  String big(1000000, u'x');
  big += u"\xD800 \xDC00\u0000y";
  t[0]->SetContent(big);
  Strings runs = Build(t[0]);
  ASSERT_FALSE(runs.empty());
  for (int i = 0; i < t[0]->LineBlocks.Count(); ++i)
    EXPECT_TRUE(std::isfinite(t[0]->LineBlocks.Get(i)->LogicalWidth));
  // The first run holds at least the million x, 1000000 x 16 px; a float still holds that number
  // exactly.
  EXPECT_GE(t[0]->LineBlocks.Get(0)->LogicalWidth, 16000000.0f);
  // For extreme font sizes only finiteness is checked, not which size the style ends up with.
  for (TTextElement* e : {t[1], t[2]}) {
    Build(e);
    for (int i = 0; i < e->LineBlocks.Count(); ++i) {
      EXPECT_TRUE(std::isfinite(e->LineBlocks.Get(i)->LogicalWidth));
      EXPECT_TRUE(std::isfinite(e->LineBlocks.Get(i)->LogicalHeight));
    }
  }
}

}  // namespace ht::testing
