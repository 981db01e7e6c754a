// Edits to a laid-out document (moves, deletions, new markup, restyles):
// what is left must never reach freed memory, and must lay out as the same
// markup loaded fresh.
#include <gtest/gtest.h>

#include <functional>

#include "edit_fixture.h"

namespace ht::testing {

// A moved element's runs stay linked to its old neighbours until its new
// container lays it out; freeing the old container with its content must
// not leave them pointing into freed runs.
TEST_F(DocumentEditsTest, MovingThenDeletingTheOldContainer) {
  // Inline: the moved element's text stays chained to the old paragraph's.
  Load(u"", u"<p id=a></p><p id=x>aa <b id=b>bb</b> cc</p>");
  Id(u"a")->Add(Id(u"b"));
  Doc->BodyElement->DeleteChild(Id(u"x"));
  EXPECT_EQ(Laid(), Fresh());
  // Block: a block moved out of a block, the block deleted, then the new
  // parent emptied.
  Load(u"", u"<div id=n></div><div id=x>aa <div id=x2>bb <i>cc</i> dd</div> ee</div>");
  Id(u"n")->Add(Id(u"x2"));
  Doc->BodyElement->DeleteChild(Id(u"x"));
  Id(u"n")->SetInnerHTML(u"");
  EXPECT_EQ(Laid(), Fresh());
  // Moved without a layout between two moves, then both old parents go.
  Load(u"", u"<p id=a>aa <i id=i>ii <b>bb</b></i> cc</p><p id=b>dd <u id=u>uu</u> ee</p><p id=c></p>");
  Id(u"b")->Add(Id(u"i"));
  Id(u"c")->Add(Id(u"u"));
  Id(u"c")->Add(Id(u"i"));
  Doc->BodyElement->DeleteChild(Id(u"a"));
  Doc->BodyElement->DeleteChild(Id(u"b"));
  EXPECT_EQ(Laid(), Fresh());
}

// A document freed with an element a handler deleted: every run unlinks
// from its neighbours as it goes, whatever its container's state.
TEST_F(DocumentEditsTest, RunsOfAMovedSubtreeLeaveWhenTheirOldContainerIsFreed) {
  Load(u"", u"<p id=x>aa <b id=b>bb <i>ii</i></b> cc</p><p id=y>dd</p>");
  Id(u"y")->Add(Id(u"b"));
  // No layout since the move: the old paragraph's chain still holds the
  // moved runs while the paragraph and its text are freed.
  Doc->BodyElement->DeleteChild(Id(u"x"));
  Doc->BodyElement->DeleteChild(Id(u"y"));
  EXPECT_EQ(Laid(), Fresh());
  Load(u"", u"<p id=x>aa <b id=b>bb</b> cc</p><p id=y>dd</p>");
  Id(u"y")->Add(Id(u"b"));
  Doc.reset();  // the whole document, with the moved runs still linked
}

// A subtree moved into another document belongs to it all the way down:
// its descendants, pseudo-elements and their generated text no longer
// read the document they came from, which may be freed.
TEST_F(DocumentEditsTest, ASubtreeMovedIntoAnotherDocumentFollowsIt) {
  auto from = std::make_unique<THtDocument>(Doc->CanvasClass, false);
  from->Parse(String(kEditBase) + u"b::before{content:'<'} b::after{content:'>'}</style></head><body>"
              u"<div id=s>aa <b id=b>bb <i id=i>ii</i></b> cc</div></body></html>");
  from->CalcSize(800, 600);
  Load(u"b::before{content:'<'} b::after{content:'>'}", u"<div id=t>dd</div>");
  TElement* s = ElementById(*from, u"s");
  Id(u"t")->Add(s);
  from.reset();
  Doc->RecalcStyles();
  EXPECT_EQ(Laid(), Fresh());
  for (THtNode* n = s; n; n = n->NextNode()) {
    auto* e = AsElement(n);
    if (!e) continue;
    EXPECT_EQ(e->Document, Doc.get());
    for (TStyledHTMLNode* pe : {e->Before, e->After})
      if (auto* p = AsElement(pe)) {
        EXPECT_EQ(p->Document, Doc.get());
        for (int i = 0; i < p->Count(); ++i) EXPECT_EQ(AsElement(p->GetNode(i))->Document, Doc.get());
      }
  }
}

// Text lying directly in a flex container stands in anonymous items, one a
// run between the element children. Edits that change the runs lay out as
// the same markup loaded fresh, and free nothing still in use: a run's text
// changed, blanked or filled, the element between two runs gone or back,
// texts moved out or in, the container no flex container any more or again,
// emptied, moved or deleted.
TEST_F(DocumentEditsTest, LooseTextInAFlexContainerFollowsEdits) {
  const struct {
    const char* Name;
    std::function<void()> Edit;
  } cases[] = {
      {"a run's text changed", [this] { AsElement(Id(u"f")->GetNode(0))->SetContent(u"longer words"); }},
      {"a run's text made blank", [this] { AsElement(Id(u"f")->GetNode(0))->SetContent(u"  "); }},
      {"blank text filled", [this] {
         TElement* f = Id(u"f");
         AsElement(f->GetNode(f->Count() - 1))->SetContent(u"zz");
       }},
      {"the element between two runs deleted, then one put back",
       [this] {
         TElement* f = Id(u"f");
         f->DeleteChild(Id(u"b"));
         Laid();
         f->InsertBefore(AsElement(f->GetNode(1)), Doc->CreateElement(u"u").release());
       }},
      {"a text moved out", [this] { Id(u"q")->Add(AsElement(Id(u"f")->GetNode(0))); }},
      {"a text moved in", [this] { Id(u"f")->Add(AsElement(Id(u"p")->GetNode(0))); }},
      {"a text changed, then deleted before a layout",
       [this] {
         TElement* f = Id(u"f");
         AsElement(f->GetNode(0))->SetContent(u"gone");
         f->DeleteChild(AsElement(f->GetNode(0)));
       }},
      {"made a block and a flex container again",
       [this] {
         Id(u"f")->SetAttribute(u"style", u"display:block");
         Laid();
         Id(u"f")->SetAttribute(u"style", u"display:flex");
       }},
      {"its text set", [this] { Id(u"f")->SetInnerText(u"only text"); }},
      {"its markup set", [this] { Id(u"f")->SetInnerHTML(u"x<i>y</i>z"); }},
      {"moved into another box", [this] { Id(u"q")->Add(Id(u"f")); }},
      {"deleted", [this] { Doc->BodyElement->DeleteChild(Id(u"f")); }},
      {"its font made larger", [this] { Id(u"f")->SetAttribute(u"style", u"display:flex;font-size:20px"); }},
  };
  for (const auto& c : cases) {
    Load(u".g{column-gap:5px}", u"<div id=f class=g style='display:flex'>aa <b id=b>bb</b> cc<i>ii</i>   </div><p id=p>pp</p><div id=q></div>");
    c.Edit();
    EXPECT_EQ(Laid(), Fresh()) << c.Name;
  }
}

// Making a flex container's items for its text is the layout's own work:
// the page it laid out needs no restyle after it. A page left marked
// changed was styled whole again by the next call that restyles a changed
// page (writing its markup, the window's idle pass), and a row of
// display:inline-block took its margin back from that style with no
// layout to drop it, standing 2 px narrower.
TEST_F(DocumentEditsTest, LayingOutLooseTextLeavesThePageUnchanged) {
  Load(u"tr{display:inline-block;margin-right:2px}",
       u"<div style='display:flex'>aa <b>bb</b> cc</div><table><tr><td>a</td></tr></table>");
  const std::string laid = LayoutDump(*Doc);
  EXPECT_FALSE(Doc->Changed);
  Doc->GetOuterHTML();
  EXPECT_EQ(LayoutDump(*Doc), laid);
}

}  // namespace ht::testing
