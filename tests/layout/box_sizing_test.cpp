/*
 * Checks how a box turns its CSS into a content width, a content height and an outer rect, calling
 * the sizing steps one at a time rather than judging a finished layout. Build parses the markup,
 * runs a full sizing pass and box building, then overwrites the body's width and the root's
 * height, so expected numbers follow from 400 and 600. The tests then call the resolving method
 * first and read InnerWidth, InnerHeight or OuterRect afterwards, because the results are left in
 * those fields. The rem test works differently: it makes its own documents and measures after
 * whole style and sizing passes.
 */
#include "layout/flow.h"
#include "layout_fixture.h"
#include "support/ahem_canvas.h"

namespace ht::testing {

// Body is kept between Build and the test's own checks. The search in Build is skipped once Body
// is set, so each test calls Build one time only.
class BoxSizingTest : public LayoutTest {
 protected:
  // The body's element children after box building, the body 400 px wide
  // (definite unless told otherwise) inside a root 600 px high.
  std::vector<TElement*> Build(StringView Html, bool DefiniteBody = true) {
    Doc->Parse(String(Html));
    Doc->CalcSize(800, 600);
    std::vector<TElement*> out;
    for (THtNode* n = Doc.get(); n && !Body; n = n->NextNode())
      if (n->Tag() == u"body") Body = static_cast<TElement*>(n);
    if (!Body) return out;
    Body->CalcBoxes(nullptr);
    Body->InnerWidth = 400;
    // Set or cleared explicitly, so the outcome doesn't depend on what the sizing pass left in the
    // flag.
    if (DefiniteBody) Body->SizeFlags |= sfWidthDefinite;
    else Body->SizeFlags &= ~uint32_t(sfWidthDefinite);
    // Gives the body a known height to fill; the Heights test relies on it.
    Body->StyledParent()->InnerHeight = 600;
    // Text nodes are skipped, so an index in the result matches the order of the elements in the
    // markup.
    for (int i = 0; i < Body->Count(); ++i)
      if (auto* e = AsElement(Body->GetNodes()->Get(i)); e && !e->IsText()) out.push_back(e);
    return out;
  }
  // Returns whether the width came out definite; the width itself is left in InnerWidth. The two
  // deltas together are what padding, border and margin take from the container's width.
  static bool Width(TElement* E) {
    return E->ResolveWidth(E->InnerDeltaX() + E->OuterDeltaX(), E->MinWidth(), E->MaxWidth());
  }
  TElement* Body = nullptr;
};

TEST_F(BoxSizingTest, WidthsInADefiniteContainer) {
  struct Case {
    const char16_t* Css;
    float Inner;
    bool Definite;
  };
  // Border-box takes padding and border off the width: 100 - 20 - 2 = 78. Padding-box takes off
  // the padding alone: 100 - 20 = 80. With width 10 and padding 20 on both sides the rest would be
  // -30, which is held at 0.
  const Case cases[] = {
      {u"box-sizing:border-box; width:100px; padding:10px; border:1px solid", 78, true},
      // Paddings and borders larger than the width leave an empty content box.
      {u"box-sizing:border-box; width:10px; padding:20px", 0, true},
      {u"box-sizing:padding-box; width:10px; padding:20px; border:3px solid", 0, true},
      {u"box-sizing:padding-box; width:100px; padding:10px", 80, true},
      {u"width:100px; padding:10px", 100, true},
      {u"min-width:200px; max-width:100px", 200, false},  // the minimum wins
      {u"max-width:100px; padding:5px", 100, false},
      {u"padding:5px; margin:0 15px", 400 - 10 - 30, false},
      {u"width:50%", 200, true},
      {u"float:left; width:50%", 200, true},
  };
  String html;
  for (const Case& c : cases) html += u"<div style='" + String(c.Css) + u"'>aa bb</div>";
  auto e = Build(u"<body style='margin:0; padding:0; position:relative'>" + html + u"</body>");
  // The loop below pairs each element with the case of the same index, so the counts must agree
  // first.
  ASSERT_EQ(e.size(), std::size(cases));
  for (size_t i = 0; i < e.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "case " << i);
    EXPECT_EQ(Width(e[i]), cases[i].Definite);
    EXPECT_EQ(e[i]->InnerWidth, cases[i].Inner);
  }
}

TEST_F(BoxSizingTest, AbsoluteAndShrinkToFitBoxes) {
  auto e = Build(
      u"<body style='margin:0; padding:0; position:relative'>"
      u"<div style='position:absolute; left:10px; right:20px'>aa</div>"
      u"<div style='position:absolute; left:10px'>aa bb</div>"
      u"<div style='display:inline-block'>aa bb</div>"
      u"</body>");
  ASSERT_EQ(e.size(), 3u);
  // The relatively positioned body is the containing block, so the insets are taken from its 400
  // px.
  ASSERT_EQ(e[0]->Container, Body);
  EXPECT_TRUE(Width(e[0]));
  EXPECT_EQ(e[0]->InnerWidth, 400 - 10 - 20);  // the containing block's padding box less the insets
  EXPECT_FALSE(Width(e[1]));
  // Five characters of 16 px each, the space included.
  EXPECT_EQ(e[1]->InnerWidth, 80);  // shrunk to its max-content width
  EXPECT_FALSE(Width(e[2]));
  EXPECT_EQ(e[2]->InnerWidth, 80);
}

TEST_F(BoxSizingTest, PercentOfAnUnknownWidthFillsTheContainer) {
  auto e = Build(u"<body style='margin:0; padding:0'><div style='width:50%; padding:5px'>aa</div></body>", false);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_FALSE(Width(e[0]));
  // The 50% is dropped and the box fills the container less its padding: 400 - 2 * 5.
  EXPECT_EQ(e[0]->InnerWidth, 390);
}

TEST_F(BoxSizingTest, Heights) {
  auto e = Build(
      u"<body style='margin:0; padding:1px; border:2px solid'>"
      u"<div style='height:50px; padding:5px; box-sizing:border-box; border:2px solid'></div>"
      u"<div style='height:5px; padding:10px; box-sizing:border-box'></div>"
      u"<div style='height:50%'></div>"
      u"<div style='min-height:30px; max-height:10px'></div>"
      u"</body>");
  ASSERT_EQ(e.size(), 4u);
  EXPECT_TRUE(e[0]->ResolveHeight());
  EXPECT_EQ(e[0]->InnerHeight, 50 - 10 - 4);
  EXPECT_TRUE(e[1]->ResolveHeight());
  EXPECT_EQ(e[1]->InnerHeight, 0);  // never below an empty content box
  // Set by hand because no line layout has run here; it is the height the box falls back to when
  // its own can't be resolved.
  e[2]->ContentHeight = 17;
  EXPECT_FALSE(e[2]->ResolveHeight());  // a percentage of an unknown height is ignored
  EXPECT_EQ(e[2]->InnerHeight, 17);
  EXPECT_FALSE(e[3]->ResolveHeight());
  // The minimum wins over a smaller maximum, as it does for widths.
  EXPECT_EQ(e[3]->InnerHeight, 30);
  // The body fills its parent's height.
  EXPECT_TRUE(Body->ResolveHeight());
  // The padding of 1 px and the border of 2 px each count twice, leaving 594.
  EXPECT_EQ(Body->InnerHeight, 600 - 2 - 4);
}

TEST_F(BoxSizingTest, BoxSizeSetsTheOuterRectAndTheFirstRun) {
  auto e = Build(u"<body style='margin:0; padding:0'><div style='width:100px; height:20px; padding:10px'>aa</div></body>");
  ASSERT_EQ(e.size(), 1u);
  // An empty rect away from the origin shows that the right and bottom edges are placed relative
  // to left and top: 100 + 2 * 10 across and 20 + 2 * 10 down.
  e[0]->OuterRect = TRectF{5, 7, 5, 7};
  e[0]->CalcBoxSize(e[0]->InnerDeltaX() + e[0]->OuterDeltaX(), e[0]->InnerDeltaY() + e[0]->OuterDeltaY(),
                    e[0]->MinWidth(), e[0]->MaxWidth());
  EXPECT_EQ(e[0]->OuterRect.Right, 5 + 120);
  EXPECT_EQ(e[0]->OuterRect.Bottom, 7 + 40);
  ASSERT_NE(e[0]->FirstRun(), nullptr);
  // The run carries the content size, without the padding that the outer rect includes.
  EXPECT_EQ(e[0]->FirstRun()->LogicalWidth, 100);
  EXPECT_EQ(e[0]->FirstRun()->LogicalHeight, 20);
}

}  // namespace ht::testing

namespace ht::testing {

TEST_F(BoxSizingTest, BeforeLayoutTakesMarginsAndResetsTheFlow) {
  auto e = Build(
      u"<body style='margin:0; padding:0'>"
      u"<div style='margin:1px 2px 3px 4px; line-height:20px'>aa <span style='margin:5px 6px'>bb</span></div>"
      u"</body>");
  ASSERT_EQ(e.size(), 1u);
  TElement* span = nullptr;
  for (int i = 0; i < e[0]->Count(); ++i)
    if (auto* c = AsElement(e[0]->GetNodes()->Get(i)); c && !c->IsText()) span = c;
  ASSERT_NE(span, nullptr);
  // Differs from the styled 5 px, so a margin taken again from the style would show.
  span->MarginTop = 9;
  ASSERT_NE(e[0]->SelfFlow, nullptr);
  // Leaves the flow as if an earlier layout had stopped on its third line; the reset must drop
  // those lines and go back to the first.
  e[0]->SelfFlow->FLines.resize(3);
  e[0]->SelfFlow->Line = 2;

  // Called on the body alone, yet it must reach the div and the span nested in it.
  Body->BeforeCalcLayout();
  EXPECT_EQ(e[0]->MarginTop, 1);
  EXPECT_EQ(e[0]->MarginRight, 2);
  EXPECT_EQ(e[0]->MarginBottom, 3);
  EXPECT_EQ(e[0]->MarginLeft, 4);
  EXPECT_EQ(span->MarginLeft, 6);
  EXPECT_EQ(span->MarginTop, 9);  // an inline keeps its top and bottom margins
  TFlow* f = e[0]->SelfFlow.get();
  EXPECT_EQ(f->Line, 0);
  ASSERT_EQ(f->LineCount(), 1);
  // The one line left starts at the div's line-height, before any run is placed on it.
  EXPECT_EQ(f->GetLine(0)->Height, 20);
  EXPECT_EQ(f->FirstNonPrintedBlock, f->FirstBlock);
  ASSERT_NE(f->LastBlock, nullptr);
  EXPECT_FALSE(f->LastBlock->Hidden());
  EXPECT_EQ(f->LastBlock->NextBlock(), nullptr);
}

// rem is the root's font size in whole pixels. A relative root size is
// taken of the document's default size once, however many style passes
// run (it compounded with each); a rem font size inherited from the body
// is the root's, not the 13 px of an element without parent.
TEST_F(BoxSizingTest, RemIsTheRootsFontSize) {
  struct Case {
    float Default;
    const char16_t* Css;
    float Width, Height;
  };
  // In the last row the root is 10 px, so 2rem makes the element's font 20 px: 10em is 200, while
  // 1rem stays 10.
  const Case cases[] = {
      {16, u"html{font-size:62.5%} #a{width:10rem;height:1rem}", 100, 10},
      {16, u"html{font-size:150%} #a{width:10rem;height:1rem}", 240, 24},
      {16, u"html{font-size:2em} #a{width:1rem;height:1em}", 32, 32},
      {0, u"html{font-size:62.5%} #a{width:10rem;height:1rem}", 80, 8},  // 8.125 px of 13
      {0, u"html{font-size:10px} body{font-size:1.6rem} #a{width:10em;height:1em}", 160, 16},
      {0, u"html{font-size:10px} body{font-size:1.6rem} #a{font-size:2rem;width:10em;height:1rem}", 200, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Css));
    Doc = std::make_unique<THtDocument>(&TAhemCanvas::ClassType, false);
    // Set before parsing, so that the first style pass already sees it. With 0 the relative root
    // sizes are taken of 13 px.
    Doc->DefaultFontSize = c.Default;
    Doc->Parse(u"<style>body{margin:0} " + String(c.Css) + u"</style><body><div id=a></div></body>");
    // Repeated passes expose compounding: 62.5% of 16 is 10, but taken again of 10 it would be
    // 6.25, and the width would no longer be 100.
    for (int pass = 0; pass < 3; ++pass) {
      Doc->RecalcStyles();
      Doc->CalcSize(800, 600);
      TElement* a = nullptr;
      for (THtNode* n = Doc.get(); n && !a; n = n->NextNode())
        if (n->GetAttribute(u"id") == u"a") a = AsElement(n);
      ASSERT_TRUE(a);
      EXPECT_EQ(a->OuterRect.Right - a->OuterRect.Left, c.Width) << "pass " << pass;
      EXPECT_EQ(a->OuterRect.Bottom - a->OuterRect.Top, c.Height) << "pass " << pass;
    }
  }
}

}  // namespace ht::testing
