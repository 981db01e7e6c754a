#include "layout/flow.h"
#include "layout_fixture.h"

namespace ht::testing {

class IntrinsicWidthsTest : public LayoutTest {
 protected:
  // The body's children after box building.
  std::vector<TElement*> Build(StringView Html) {
    Doc->Parse(String(Html));
    Doc->CalcSize(800, 600);
    TElement* body = nullptr;
    for (THtNode* n = Doc.get(); n && !body; n = n->NextNode())
      if (n->Tag() == u"body") body = static_cast<TElement*>(n);
    std::vector<TElement*> out;
    if (!body) return out;
    body->CalcBoxes(nullptr);
    for (int i = 0; i < body->Count(); ++i)
      if (auto* e = AsElement(body->GetNodes()->Get(i)); e && !e->IsText()) out.push_back(e);
    return out;
  }
};

TEST_F(IntrinsicWidthsTest, ContentAndStyleWidthsMeet) {
  auto e = Build(
      u"<div style='width:200px; font-size:30px'>xxxxxxxxxx</div>"
      u"<div style='max-width:100px'>aaaa bbbb cccc</div>"
      u"<div style='max-width:50%'>aaaa bbbb cccc</div>"
      u"<div style='width:120px'></div>"
      u"<div></div>");
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0]->MinContentWidth(), 300);  // the unbreakable word wins over the width
  EXPECT_EQ(e[0]->MaxContentWidth(), 300);
  EXPECT_EQ(e[1]->MaxContentWidth(), 100);  // capped by a fixed max-width
  EXPECT_EQ(e[1]->MinContentWidth(), 64);
  EXPECT_EQ(e[2]->MaxContentWidth(), 224);  // a percentage does not cap
  EXPECT_EQ(e[3]->MinContentWidth(), 120);  // no flow: the style width
  // An empty block in a container of fixed width gets a fixed width of its
  // own, but that width is its container's share, not a need of its own.
  EXPECT_EQ(e[4]->InnerWidth, 800);
  EXPECT_EQ(e[4]->MinContentWidth(), 0);
  EXPECT_EQ(e[4]->MaxContentWidth(), 0);
}

TEST_F(IntrinsicWidthsTest, ContainersAddTheirChildrensWidths) {
  auto e = Build(
      u"<div style='display:flex'><p style='margin:0'>aa bb</p><p style='margin:0'>cccc</p></div>"
      u"<div style='display:flex; flex-direction:column'><p style='margin:0'>aa bb</p><p style='margin:0'>cccc</p></div>"
      u"<div style='white-space:nowrap'>aa bb</div>");
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0]->MaxContentWidth(), 80 + 64);  // a row adds max-content widths
  EXPECT_EQ(e[0]->MinContentWidth(), 32 + 64);  // and min-content widths: it never wraps
  EXPECT_EQ(e[1]->MaxContentWidth(), 80);  // a column takes the widest
  EXPECT_EQ(e[2]->MinContentWidth(), 80);  // nowrap: the whole line
}

TEST_F(IntrinsicWidthsTest, AShrinkToFitBoxCountsItsChildsSideMarginsInTheSameLayout) {
  // The child's margins on the first layout (viewport units, which the
  // style pass leaves to layout) and after they are taken away.
  const struct {
    const char16_t *Box, *Margins;
    float First;
  } cases[] = {
      {u"float:left", u"margin:0 3vw", 40 + 2 * 24},
      {u"display:inline-block", u"margin:0 3vw", 40 + 2 * 24},
      {u"position:absolute", u"margin-left:calc(1vw + 2px)", 40 + 10},
      {u"display:table-cell", u"margin-right:50px", 40 + 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::string(c.Box, c.Box + String(c.Box).size()));
    Doc = std::make_unique<THtDocument>(Doc->CanvasClass, false);
    Doc->Parse(String(u"<style>body{font:10px Ahem}</style><div id=box style='") + c.Box + u"'><div style='" +
               c.Margins + u"'>aaaa</div></div>");
    Doc->CalcSize(800, 600);
    TElement* box = nullptr;
    for (THtNode* n = Doc.get(); n && !box; n = n->NextNode())
      if (n->GetAttribute(u"id") == u"box") box = static_cast<TElement*>(n);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->CalcWidth(), c.First);
    auto* child = AsElement(box->GetNodes()->Get(0));
    ASSERT_TRUE(child);
    child->SetAttribute(u"style", u"");
    Doc->CalcSize(800, 600);
    EXPECT_EQ(box->CalcWidth(), 40);
  }
}

}  // namespace ht::testing

namespace ht::testing {

// A float shrinks to a flex row of empty items with set widths: each item
// counts with its width clamped by its min- and max-width, in its box
// sizing, beside a 10 px item.
TEST_F(IntrinsicWidthsTest, AFloatHoldsEmptyFlexItemsAtTheirClampedWidths) {
  const struct {
    const char16_t* Item;
    float Width;
  } cases[] = {
      {u"width:100px", 110},
      {u"width:100px;max-width:80px", 90},
      {u"width:120px;min-width:150px", 160},
      {u"width:120px;padding:0 10px;box-sizing:border-box", 130},
      {u"width:120px;padding:0 10px", 150},
      {u"width:100px;max-width:80px;padding:0 5px;box-sizing:border-box", 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Item));
    Doc = std::make_unique<THtDocument>(Doc->CanvasClass, false);
    Doc->Parse(String(u"<style>body{margin:0;font:10px Ahem}</style><div id=box style='float:left'>"
                      u"<div style='display:flex'><div style='") +
               c.Item + u"'></div><div style='width:10px'></div></div></div>");
    for (int pass = 0; pass < 2; ++pass) {
      Doc->CalcSize(800, 600);
      TElement* box = nullptr;
      for (THtNode* n = Doc.get(); n && !box; n = n->NextNode())
        if (n->GetAttribute(u"id") == u"box") box = static_cast<TElement*>(n);
      ASSERT_TRUE(box);
      EXPECT_EQ(box->OuterRect.Right - box->OuterRect.Left, c.Width) << "layout " << pass + 1;
    }
  }
}

// A box of set width gives a float the same width whether it holds content
// or none: its width within its limits, unrounded. An empty box once took
// its style width rounded, past its max-width, so a drawing emptied of its
// shapes and a fresh empty one were of different widths.
TEST_F(IntrinsicWidthsTest, AnEmptyBoxOfSetWidthCountsAsOneWithContent) {
  const struct {
    const char16_t *Open, *Close;
    float Width;
  } cases[] = {
      {u"<span style='display:inline-block;width:20.5px'>", u"</span>", 20.5f},
      {u"<span style='display:inline-block;width:40px;max-width:20px'>", u"</span>", 20},
      {u"<span style='display:inline-block;width:30px;padding:0 4px;box-sizing:border-box'>", u"</span>", 30},
      {u"<svg height=30 width=0.5 style='margin-right:2px'>", u"</svg>", 2.5f},
      {u"<svg width=40 height=10 style='max-width:20px'>", u"</svg>", 20},
  };
  for (const auto& c : cases) {
    for (const char16_t* content : {u"", u"<b></b>"}) {
      SCOPED_TRACE(StringToUtf8(String(c.Open) + content));
      Doc = std::make_unique<THtDocument>(Doc->CanvasClass, false);
      Doc->Parse(String(u"<style>body{margin:0;font:10px Ahem}</style><div id=box style='float:left'>") + c.Open +
                 content + c.Close + u"</div>");
      Doc->CalcSize(800, 600);
      TElement* box = nullptr;
      for (THtNode* n = Doc.get(); n && !box; n = n->NextNode())
        if (n->GetAttribute(u"id") == u"box") box = static_cast<TElement*>(n);
      ASSERT_TRUE(box);
      EXPECT_EQ(box->OuterRect.Right - box->OuterRect.Left, c.Width);
    }
  }
}

}  // namespace ht::testing
