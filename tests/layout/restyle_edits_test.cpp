// Restyles that edits bring (a display changed back, children added or
// removed, new inner markup): the document lays out as the same markup
// loaded fresh.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iomanip>

#include "edit_fixture.h"
#include "layout/flow.h"

namespace ht::testing {

// An element that goes back to display:inline from any other display is
// laid out as one loaded inline.
TEST_F(DocumentEditsTest, AnElementBecomingInlineAgain) {
  const struct {
    const char16_t *Css, *Body, *Id, *Attr, *Value;
  } cases[] = {
      {u"", u"<p id=t>tt <i id=i style='display:inline-block'>ib</i></p>", u"i", u"style", u""},
      {u"", u"<p id=t>tt <i id=i style='display:block'>ib</i> uu</p>", u"i", u"style", u""},
      {u"", u"<p id=t>tt <i id=i style='float:left'>ib</i> uu</p>", u"i", u"style", u""},
      {u"", u"<p id=t>tt <i id=i style='position:absolute'>ib</i> uu</p>", u"i", u"style", u""},
      {u"", u"<p id=t>tt <i id=i style='display:inline-flex'>ib</i> uu</p>", u"i", u"style", u""},
      {u".k{display:inline-block}", u"<p id=t>tt <i id=i class=k>ib <b>bb</b></i> uu</p>", u"i", u"class", u""},
      {u".w div ~ span{display:inline-block}", u"<div id=w class=w><div>dd</div><span id=i>ss <b>bb</b></span></div>",
       u"w", u"class", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Body, c.Body + String(c.Body).size()));
    Load(c.Css, c.Body);
    Id(c.Id)->SetAttribute(c.Attr, c.Value);
    EXPECT_EQ(Laid(), Fresh());
    Doc->RecalcStyles();
    EXPECT_EQ(Laid(), Fresh());
  }
  // Moved out of a flex container, where it was blockified.
  Load(u"", u"<div id=f style='display:flex'><span id=i>ss <b>bb</b></span></div><p id=t>tt</p>");
  Id(u"t")->Add(Id(u"i"));
  EXPECT_EQ(Laid(), Fresh());
  // The smallest case, checked against what it should be.
  Load(u"", u"<p id=t>tt <i id=i style='display:inline-block'>ib</i></p>");
  Id(u"i")->SetAttribute(u"style", u"");
  const std::string laid = Laid();
  EXPECT_NE(laid.find("line 0,10 50\xC3\x97" "12"), std::string::npos) << laid;
}

// An inline element whose only content is its ::before and ::after, over
// two lines, keeps no content-box size from its last layout: the fragment
// on its second line stood as tall as the block it was, or as the line of
// the text it held.
TEST_F(DocumentEditsTest, AnInlineWithOnlyGeneratedContentKeepsNoSizeFromBefore) {
  const struct {
    const char* What;
    const char16_t* Body;
    std::function<void(TElement&)> Change;  // on #i
  } cases[] = {
      {"a block made inline", u"<span id=i style='display:block'></span>",
       [](TElement& i) { i.SetAttribute(u"style", u""); }},
      {"an inline emptied", u"<span id=i style='font-size:30px'>x</span>", [](TElement& i) { i.SetInnerHTML(u""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Load(u"#i::before{content:'a '} #i::after{content:'<q>'}", String(u"<div style='width:20px'>") + c.Body + u"</div>");
    c.Change(*Id(u"i"));
    EXPECT_EQ(Laid(), Fresh());
  }
}

// A ::before or ::after whose content a restyle makes none, normal or
// empty loses its text, and with none or normal its box: it lays out as
// the markup loaded with that class, after a full pass too.
TEST_F(DocumentEditsTest, GeneratedTextGoesWhenARestyleEmptiesItsContent) {
  for (const char16_t* content : {u"none", u"normal", u"''", u"\"\""})
    for (const char16_t* display : {u"inline", u"block"}) {
      const String css = String(u"#t::before,#t::after{content:'QQQQ';display:") + display +
                         u";height:10px} #t.on::before,#t.on::after{content:" + content + u"}";
      SCOPED_TRACE(StringToUtf8(css));
      Load(css, u"<div id=t>tt</div><p>pp</p>");
      ASSERT_NE(Laid().find("QQQQ"), std::string::npos);
      Id(u"t")->SetAttribute(u"class", u"on");
      EXPECT_EQ(Laid().find("QQQQ"), std::string::npos) << Laid();
      EXPECT_EQ(Laid(), Fresh());
      Doc->RecalcStyles();
      EXPECT_EQ(Laid(), Fresh());
      // And back.
      Id(u"t")->SetAttribute(u"class", u"");
      EXPECT_NE(Laid().find("QQQQ"), std::string::npos);
      EXPECT_EQ(Laid(), Fresh());
    }
}

// A class or attribute set on the html element restyles the page as the
// markup written with it loads: a theme switched on the root.
TEST_F(DocumentEditsTest, AThemeClassSetOnTheHtmlElement) {
  Load(u"html.warm #a{width:100px} .warm #b{height:20px} html:not(.warm) #c{width:50px}"
       u" [data-theme=dark] #d{width:70px}",
       u"<div id=a>a</div><div id=b>b</div><div id=c>c</div><div id=d>d</div>");
  const std::string before = Laid();
  EXPECT_EQ(before, Fresh());
  Doc->SetAttribute(u"class", u"warm");
  Doc->SetAttribute(u"data-theme", u"dark");
  const std::string after = Laid();
  EXPECT_NE(after, before);
  EXPECT_NE(after.find("div#a 0,0 100\xC3\x97"), std::string::npos) << after;
  EXPECT_EQ(after, Fresh());
  Doc->SetAttribute(u"class", u"");
  EXPECT_EQ(Laid(), Fresh());
}

// Counters start again from their resets on every pass that recounts them,
// whatever else the pass restyles.
TEST_F(DocumentEditsTest, CountersRestartAfterAPartialRestyle) {
  Load(u"ol{counter-reset:n} li{counter-increment:n} li::before{content:counter(n) '. '}",
       u"<ol id=o><li>aa</li><li>bb</li></ol><p id=p>pp</p>");
  for (const char16_t* css : {u"height:20px", u"", u"color:red"}) {
    Id(u"p")->SetAttribute(u"style", css);
    const std::string laid = Laid();
    EXPECT_NE(laid.find("\"1. \""), std::string::npos) << laid;
    EXPECT_NE(laid.find("\"2. \""), std::string::npos) << laid;
    EXPECT_EQ(laid.find("\"3. \""), std::string::npos) << laid;
  }
}

// Counters follow what resets them now: a reset whose later siblings count
// it, a reset that went away with a class (the count then starts on the
// first element that counts), and an element replaced through its outer
// markup. Each edit restyles only part of the page.
TEST_F(DocumentEditsTest, CountersFollowTheirResetsAfterEdits) {
  const char16_t* const css =
      u"h2{counter-reset:n 10} .r{counter-reset:n} p{counter-increment:n} p::before{content:counter(n) '. '}"
      u" .s{color:red}";
  const struct {
    const char16_t *Body, *Id, *Attr, *Value;
    const char* Expected;  // a generated text the edited page must show
  } cases[] = {
      {u"<h2>hh</h2><p>aa</p><p id=t>bb</p>", u"t", u"class", u"s", "\"12. \""},
      {u"<h2>hh</h2><p>aa</p><p>bb</p><p id=t>cc</p>", u"t", u"style", u"height:20px", "\"13. \""},
      {u"<div id=t class=r><p>aa</p><p>bb</p></div>", u"t", u"class", u"", "\"2. \""},
      {u"<div class=r><span id=t class=r>x</span><p>aa</p></div>", u"t", u"class", u"", "\"1. \""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Body, c.Body + String(c.Body).size()));
    Load(css, c.Body);
    Id(c.Id)->SetAttribute(c.Attr, c.Value);
    const std::string laid = Laid();
    EXPECT_EQ(laid, Fresh());
    EXPECT_NE(laid.find(c.Expected), std::string::npos) << laid;
  }
  // Replaced through outer markup, the element keeps no counter of its own:
  // the paragraph starts one at 1 rather than counting on from 10.
  Load(css, u"<h2 id=t>hh</h2><p>aa</p>");
  Id(u"t")->SetOuterHTML(u"<b>bb</b>");
  const std::string laid = Laid();
  EXPECT_EQ(laid, Fresh());
  EXPECT_NE(laid.find("\"1. \""), std::string::npos) << laid;
}

// An element's ::after stays when its last child moves away.
TEST_F(DocumentEditsTest, AfterStaysWhenTheLastChildMovesAway) {
  Load(u"[data-t]::after{content:'<' attr(data-t) '>'}", u"<p id=p data-t=q>tt <i id=i>ib</i></p><p id=o></p>");
  Id(u"o")->Add(Id(u"i"));
  const std::string laid = Laid();
  EXPECT_EQ(laid, Fresh());
  EXPECT_NE(laid.find("<q>"), std::string::npos) << laid;
}

// Layout twice with nothing changed between gives the same layout.
TEST_F(DocumentEditsTest, ASecondLayoutChangesNothing) {
  for (const char16_t* page : {u"<p>x</p>", u"<div><p>x</p></div>", u"<p style='margin:20px'>x</p><p>y</p>"}) {
    SCOPED_TRACE(std::string(page, page + String(page).size()));
    Doc = std::make_unique<THtDocument>(Doc->CanvasClass, false);
    Doc->Parse(page);
    const std::string once = Laid();
    EXPECT_EQ(Laid(), once);
  }
}

// The siblings of an element whose parent's children change are restyled:
// structural pseudo-classes and sibling combinators read them.
TEST_F(DocumentEditsTest, ChildrenChangesRestyleTheSiblings) {
  const char16_t* const css =
      u"p:only-child{height:40px} p:first-child{padding-left:3px} p:last-child{padding-right:5px}"
      u" p:nth-child(2){border-left:2px solid} div:empty{height:6px} i+p{margin-left:7px}";
  const struct {
    const char16_t* Name;
    void (*Edit)(DocumentEditsTest&);
  } edits[] = {
      {u"delete", [](DocumentEditsTest& t) { t.Id(u"d")->DeleteChild(t.Id(u"a")); }},
      {u"move away", [](DocumentEditsTest& t) { t.Id(u"e")->Add(t.Id(u"a")); }},
      {u"move in", [](DocumentEditsTest& t) { t.Id(u"d")->Add(t.Id(u"f")); }},
      {u"add", [](DocumentEditsTest& t) { static_cast<TElement*>(t.Id(u"d")->AddChild(&TElement::ClassType))->SetTag(u"p"); }},
      {u"inner html", [](DocumentEditsTest& t) { t.Id(u"d")->SetInnerHTML(u"<p id=a>aa</p>"); }},
      {u"inner text", [](DocumentEditsTest& t) { t.Id(u"e")->SetInnerText(u"ee"); }},
      {u"outer html", [](DocumentEditsTest& t) { t.Id(u"a")->SetOuterHTML(u"<i>ii</i><p>qq</p><p>rr</p>"); }},
      {u"insert html", [](DocumentEditsTest& t) { t.Id(u"e")->InsertHTML(u"<p>ss</p>"); }},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(std::string(edit.Name, edit.Name + String(edit.Name).size()));
    Load(css, u"<div id=d><p id=a>aa</p><p id=b>bb</p><p id=c>cc</p></div><div id=e></div><p id=f>ff</p>");
    edit.Edit(*this);
    EXPECT_EQ(Laid(), Fresh());
  }
  // The smallest case: the one left is an only child.
  Load(u"p:only-child{height:40px}", u"<div id=d><p id=a>aa</p><p id=b>bb</p></div>");
  Id(u"d")->DeleteChild(Id(u"a"));
  Doc->CalcSize(800, 600);
  TElement* b = Id(u"b");
  EXPECT_EQ(b->OuterRect.Bottom - b->OuterRect.Top - b->MarginTop - b->MarginBottom, 40);
}

// New inner markup restyles the element itself: it may no longer be empty.
TEST_F(DocumentEditsTest, InnerMarkupRestylesTheElement) {
  Load(u"div:empty{height:6px;border:1px solid}", u"<div id=d></div>");
  Id(u"d")->SetInnerHTML(u"<b>b</b>");
  EXPECT_EQ(Laid(), Fresh());
  Id(u"d")->SetInnerHTML(u"");
  EXPECT_EQ(Laid(), Fresh());
}

// A box that starts its own formatting context beside a float narrows to
// the room the float leaves at its top edge, on the first layout as on any
// after a restyle: its height from the last layout must not change that.
TEST_F(DocumentEditsTest, FormattingContextBesideAFloatKeepsItsWidthAfterARestyle) {
  const char16_t* const floated = u"<div style='float:left;width:40px;height:30px'></div>";
  const struct {
    const char16_t* Body;
    float Left, Width;
  } cases[] = {
      {u"<div id=t style='overflow:hidden'>aa bb</div>", 40, 760},
      // The top margin collapses through the body's: the float and the
      // box's border share their top.
      {u"<div id=t style='overflow:hidden;margin-top:10px'>aa bb</div>", 40, 760},
      {u"<ol id=t style='display:flex'><li>aa</li></ol>", 40, 760},
      {u"<div id=t style='display:table'>aa bb</div>", 40, 760},
      // Below the float's bottom it keeps the whole width.
      {u"<div style='height:30px'></div><div id=t style='overflow:hidden'>aa</div>", 0, 800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Body, c.Body + String(c.Body).size()));
    Load(u"", String(floated) + c.Body);
    const std::string first = LayoutDump(*Doc);
    EXPECT_EQ(Id(u"t")->OuterRect.Left, c.Left);
    EXPECT_EQ(Id(u"t")->OuterRect.Right - Id(u"t")->OuterRect.Left, c.Width);
    Doc->RecalcStyles();
    EXPECT_EQ(Laid(), first);
  }
}

// Text written into an empty text node, or a text node emptied, changes
// its parent's :empty and lines as a child added or removed does.
TEST_F(DocumentEditsTest, TextContentFillingOrEmptyingAnElement) {
  const struct {
    const char16_t *Body, *Text;
  } cases[] = {
      {u"<div id=d>dd</div><p>pp</p>", u""},
      {u"<div id=d>dd</div><p>pp</p>", u"ee ff"},
      {u"<div id=d></div><p>pp</p>", u"qq"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Body, c.Body + String(c.Body).size()) + " <- " + StringToUtf8(c.Text));
    Load(u"div:empty{height:6px;border:1px solid}", c.Body);
    TElement* d = Id(u"d");
    // An element with no text node gets an empty one, as an inner text
    // emptied by a script leaves.
    if (d->Count() == 0) {
      d->SetInnerText(u"");
      Doc->CalcSize(800, 600);
    }
    AsElement(d->GetNode(0))->SetContent(c.Text);
    const std::string laid = Laid();
    EXPECT_EQ(laid, Fresh());
    EXPECT_EQ(Laid(), laid);
  }
}

// An absolute child of a container that becomes flex sits at the
// container's content start, not where the container's lines put it when
// it was a block.
TEST_F(DocumentEditsTest, AbsoluteChildOfAContainerTurnedFlex) {
  Load(u"", u"<div id=f><p style='margin:4px'>aa</p><span id=a style='position:absolute;left:5px'>qq</span></div>");
  Id(u"f")->SetAttribute(u"style", u"display:flex;height:20px");
  EXPECT_EQ(Laid(), Fresh());
  TElement* a = Id(u"a");
  EXPECT_EQ(a->RealTop() + a->BorderRect().Top, Id(u"f")->RealTop() + Id(u"f")->InnerRect().Top);
}

// A float inside a block that does not hold its floats narrows the lines
// of the blocks after it. When only a later block is restyled, the block
// around the float is otherwise unchanged; its float must still narrow
// the later block's lines.
TEST_F(DocumentEditsTest, FloatsOfAnUnchangedBlockStillNarrowALaterRestyledBlock) {
  const struct {
    const char16_t* Body;
    float TextLeft;
  } cases[] = {
      {u"<div><div style='float:left;width:40px'>ff</div></div><p id=t>kk</p>", 40},
      {u"<div><div><div style='float:left;width:40px'>ff</div></div></div><p id=t>kk</p>", 40},
      {u"<div><div style='float:right;width:40px'>ff</div></div><p id=t style='text-align:right'>kk</p>", 740},
      // Below the float the later block keeps its whole width.
      {u"<div style='padding-top:1px'><div style='float:left;width:40px'>ff</div></div>"
       u"<p id=t style='margin-top:20px'>kk</p>",
       0},
      // Through a wrapper holding only the float, the block's margin joins
      // the body's: the wrapper and its float go down with it.
      {u"<div><div style='float:left;width:40px'>ff</div></div><p id=t style='margin-top:20px'>kk</p>", 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Body, c.Body + String(c.Body).size()));
    Load(u"p{margin:4px 0}", c.Body);
    Id(u"t")->SetAttribute(u"style", Id(u"t")->GetAttribute(u"style") + u";height:12px");
    const std::string laid = Laid();
    EXPECT_EQ(laid, Fresh());
    EXPECT_EQ(Laid(), laid);
    const TElement* text = AsElement(Id(u"t")->GetNode(0));
    ASSERT_TRUE(text && text->LineBlocks.Count() == 1);
    EXPECT_EQ(text->LineBlocks.Get(0)->RealRect().Left, c.TextLeft);
  }
}

// Sizes summed from fractions (flex items shrunk by a shared unit) land a
// hair off a whole pixel, above or below by the order of the sums, which
// differs between a fresh layout and one after edits. A line holding such
// a box takes the pixel it is a hair over, so both give one width.
TEST_F(DocumentEditsTest, AWidthAHairOverAWholePixelTakesThatPixel) {
  const struct {
    const char16_t* Body;
    int LineWidth;
  } cases[] = {
      {u"<div id=t><i style='display:inline-block;width:100.0001px'>aa</i></div>", 100},
      {u"<div id=t style='display:inline-block'><div style='width:100.0001px'>aa</div></div>", 100},
      {u"<div id=t><i style='display:inline-block;width:100.01px'>aa</i></div>", 101},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Body, c.Body + String(c.Body).size()));
    Load(u"", c.Body);
    const TFlow* flow = Id(u"t")->SelfFlow.get();
    ASSERT_TRUE(flow && flow->LineCount() >= 1);
    EXPECT_EQ(flow->FLines[0].Width, c.LineWidth);
  }
}

// A flex item with a set width that never held content owns no flow of its
// own; a row of items still counts that width in its container's
// max-content width, as it does for an item emptied after holding content.
TEST_F(DocumentEditsTest, AnEmptyFlexItemCountsItsSetWidth) {
  const char16_t* const row =
      u"<b id=o style='display:inline-block'><b style='display:flex'>"
      u"<i style='display:block;width:40px'>aa</i><p id=t style='width:120px;margin:0'>%</p></b></b>";
  const struct {
    const char16_t* Content;
    bool Emptied;
  } cases[] = {{u"", false}, {u"x", true}, {u"x", false}};
  for (const auto& c : cases) {
    String body = row;
    body.replace(body.find(u'%'), 1, c.Content);
    SCOPED_TRACE(StringToUtf8(body) + (c.Emptied ? " emptied" : ""));
    Load(u"", body);
    if (c.Emptied) Id(u"t")->SetInnerHTML(u"");
    const std::string laid = Laid();
    EXPECT_EQ(laid, Fresh());
    EXPECT_EQ(Id(u"o")->CalcWidth(), 160);
  }
}

// Flex items shrunk by a shared unit stand at fractional places. Laid out
// again, each is measured as on a first layout: measured where the last
// pass left it, its width came out a float residue off, and so did every
// flexed size after it.
TEST_F(DocumentEditsTest, FlexItemsAreMeasuredAlikeWhereverTheLastLayoutLeftThem) {
  const char16_t* const text = u"rr ss tt rr ss tt uu vv ww xx yy zz";
  const String body = String(u"<div style='display:flex'><p style='padding-left:40px'>") + text +
                      u"</p><p style='width:120px'></p><p id=t style='margin-right:2px'>" + text + u"</p></div>";
  Load(u"p{margin:0}", body);
  TElement* t = Id(u"t");
  const float left = t->OuterRect.Left, width = t->CalcWidth();
  ASSERT_NE(left, std::floor(left));
  for (int pass = 0; pass < 2; ++pass) {
    Doc->RecalcStyles();
    Doc->CalcSize(800, 600);
    EXPECT_EQ(t->OuterRect.Left, left) << "pass " << pass;
    EXPECT_EQ(t->CalcWidth(), width) << std::setprecision(9) << "pass " << pass << ": " << t->CalcWidth()
                                     << " against " << width;
  }
}

// A block inside an inline ends a line that the inline's closing edge
// (its right margin, border and padding) hangs on, placed past the
// block's run as box building sized it. In a box that shrinks to fit
// its content that is no width yet; when a later block is restyled alone,
// the unchanged block must not move the edge to its laid-out width.
TEST_F(DocumentEditsTest, AnInlinesEndAfterAnUnchangedBlockStaysWhereAFreshLayoutPutsIt) {
  const char16_t* const bodies[] = {
      u"<div style='float:left'><span style='margin-right:2px'><div></div></span><div id=t>uu vv</div></div>",
      u"<div style='position:absolute'><b><span style='margin-right:2px'>rr<div></div></span></b><p id=t>uu</p></div>",
      u"<div style='display:inline-block'><span style='padding-right:2px'>rr<div>bb</div></span><p id=t>uu</p></div>",
      u"<div style='float:left'><span style='border-right:3px solid'>rr<li>x</li></span><div id=t>uu vv</div></div>",
  };
  for (const char16_t* body : bodies) {
    SCOPED_TRACE(StringToUtf8(body));
    Load(u"", body);
    Id(u"t")->SetAttribute(u"style", u"height:20px");
    const std::string laid = Laid();
    EXPECT_EQ(laid, Fresh());
    EXPECT_EQ(Laid(), laid);
  }
}

// Boxes under one parent inherit their text-indent one after another; an
// edit above them reaches every one, under that parent and under the next.
TEST_F(DocumentEditsTest, InheritedTextIndentFollowsEachParent) {
  const struct {
    const char16_t *Body, *Id, *Value;
  } cases[] = {
      {u"<div id=a style='text-indent:10px'><p>aa</p><p>bb</p></div><div><p>cc</p><p>dd</p></div>", u"a",
       u"text-indent:20px"},
      {u"<div id=a><p>aa</p><p>bb</p></div><div style='text-indent:7px'><p>cc</p></div>", u"a", u"text-indent:2em"},
      {u"<section id=a style='text-indent:8px'><div><p>aa</p><p style='text-indent:3px'>bb</p><p>cc</p></div>"
       u"</section><div style='text-indent:5px'><p>dd</p><p>ee</p></div>",
       u"a", u""},
      {u"<ul id=a style='text-indent:6px'><li>aa</li><li>bb</li></ul><ol><li>cc</li></ol>", u"a", u"text-indent:1em"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Body, c.Body + String(c.Body).size()));
    Load(u"", c.Body);
    EXPECT_EQ(Laid(), Fresh());
    Id(c.Id)->SetAttribute(u"style", c.Value);
    EXPECT_EQ(Laid(), Fresh());
  }
  // The smallest case, checked against what it should be: the boxes of
  // each parent take that parent's indent, not the last one's.
  Load(u"", u"<div style='text-indent:10px'><p>aa</p><p>bb</p></div><div><p>cc</p><p>dd</p></div>");
  const std::string laid = Laid();
  for (const char* line : {"line 10,10 ", "line 10,30 ", "line 0,50 ", "line 0,70 "})
    EXPECT_NE(laid.find(line), std::string::npos) << line << "\n" << laid;
}

// A percentage indent is a share of the box's own width, which a first
// layout has not settled when it starts the box's lines: the first layout
// must place them as a second one does, and a new width moves them.
TEST_F(DocumentEditsTest, APercentageIndentTakesTheBoxsWidthOnTheFirstLayout) {
  Load(u"", u"<div id=a style='width:400px;text-indent:20%'><p>aa</p><p style='width:200px'>bb</p></div>");
  const std::string first = Laid();
  for (const char* line : {"line 80,", "line 40,"})
    EXPECT_NE(first.find(line), std::string::npos) << line << "\n" << first;
  EXPECT_EQ(Laid(), first);
  EXPECT_EQ(first, Fresh());
  Id(u"a")->SetAttribute(u"style", u"width:100px;text-indent:20%");
  const std::string narrowed = Laid();
  EXPECT_NE(narrowed.find("line 20,"), std::string::npos) << narrowed;
  EXPECT_EQ(narrowed, Fresh());
}

}  // namespace ht::testing

namespace ht::testing {

// Every indent that holds a percentage waits for the box's width, a calc()
// mixing one with a length too; a negative indent moves the first line's
// content left without widening what is on it.
TEST_F(DocumentEditsTest, IndentsHoldingAPercentageTakeTheBoxsWidthOnTheFirstLayout) {
  struct Case {
    const char16_t* Body;
    const char* Line;  // a line of the dump
  } const cases[] = {
      {u"<div style='width:200px;text-indent:10%'><p>aa</p></div>", "line 20,"},
      {u"<div style='width:200px;text-indent:calc(10% + 5px)'><p>aa</p></div>", "line 25,"},
      {u"<div style='width:200px;text-indent:calc(20% - 1em)'><p>aa</p></div>", "line 30,"},
      {u"<div style='width:200px;padding-left:20px;text-indent:-10px'><p><span id=s>a</span> bb</p></div>",
       "span#s 10,11 10\u00D710"},
      {u"<div style='text-indent:-10px'><span id=s style='padding:0 5px'>a</span></div>", "span#s -10,1 20\u00D710"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Body));
    Load(u"", c.Body);
    const std::string first = Laid();
    EXPECT_NE(first.find(c.Line), std::string::npos) << first;
    EXPECT_EQ(Laid(), first);
    EXPECT_EQ(first, Fresh());
  }
}

}  // namespace ht::testing

namespace ht::testing {

// A box with its own formatting context goes beside a float its top
// overlaps, however little; below the float it takes the full width.
TEST_F(DocumentEditsTest, AFormattingContextBesideAFloatItsTopOverlaps) {
  struct Case {
    int Spacer;
    const char* Box;
  } const cases[] = {
      {10, "div#b 50,10 750\u00D7"},
      {19, "div#b 50,19 750\u00D7"},
      {20, "div#b 0,20 800\u00D7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Spacer);
    Load(u"", u"<div style='float:left;width:50px;height:20px'></div><div style='height:" +
                  AsciiToString(std::to_string(c.Spacer)) + u"px'></div><div id=b style='overflow:hidden'>x</div>");
    const std::string first = Laid();
    EXPECT_NE(first.find(c.Box), std::string::npos) << first;
    EXPECT_EQ(first, Fresh());
  }
}

// A box emptied by an edit sizes as one that never held content: its
// share of its container's intrinsic widths must not come from the flow it
// kept from its content.
TEST_F(DocumentEditsTest, ABoxEmptiedByAnEditSizesAsOneThatNeverHeldContent) {
  const struct {
    const char16_t *What, *Body;
  } cases[] = {
      {u"an empty block in a flex item of a set width",
       u"<div style='display:flex;padding-left:40px'><p style='margin:0'>qq</p>"
       u"<div style='width:100%'><div>a</div><div id=t><b>bb</b></div></div></div>"},
      {u"an empty block with an indent in a float",
       u"<div style='float:left'><div id=t style='text-indent:30px'>x</div>aa</div>"},
      {u"an empty block with a min-width in an inline block",
       u"<b style='display:inline-block'><div id=t style='min-width:70px'>x</div>aa</b>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.What));
    const struct {
      const char* What;
      std::function<void(THtDocument&, TElement&)> Empty;
    } edits[] = {
        {"content moved out", [](THtDocument& d, TElement& t) { d.BodyElement->Add(t.GetChild(0)); }},
        {"inner markup emptied", [](THtDocument&, TElement& t) { t.SetInnerHTML(u""); }},
        // Leaves one empty text node, which the written markup does not show.
        {"inner text emptied", [](THtDocument&, TElement& t) { t.SetInnerText(u""); }},
    };
    for (const auto& e : edits) {
      Load(u"", c.Body);
      e.Empty(*Doc, *Id(u"t"));
      const std::string laid = Laid();
      EXPECT_EQ(laid, Fresh()) << e.What;
    }
  }
}

// An empty block needs no width of its own: the width it is given comes
// from its container, and counted as its need it came back into a flex
// container, which grew by its full-width item's margin or not as the
// layouts before left it. A block given empty inner text holds a flow and
// one in fresh markup does not; both must lay out alike.
TEST_F(DocumentEditsTest, AnEmptyBlockInAFullWidthFlexItemNeedsNoWidth) {
  for (bool markup : {false, true}) {
    SCOPED_TRACE(markup ? "in the markup" : "added with empty inner text");
    Load(u"", String(u"<div style='display:flex'><b style='display:block;width:100%;margin-right:2px'><div id=t>qq") +
                  (markup ? u"<div></div>" : u"") + u"</div></b></div>");
    if (!markup) {
      TElement* d = Doc->CreateElement(u"div").release();
      Id(u"t")->Add(d);
      d->SetInnerText(u"");
    }
    const std::string laid = Laid();
    EXPECT_EQ(laid, Fresh());
    EXPECT_NE(laid.find("\n    div 0,0 800\xC3\x97" "10\n"), std::string::npos) << laid;
  }
}

}  // namespace ht::testing
