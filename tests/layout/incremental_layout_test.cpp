// Incremental layout: after one element's style changes, the boxes that
// kept their layout must leave the document exactly as a full layout does.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "document/computed_style.h"
#include "layout/box_dump.h"
#include "layout/flow.h"
#include "layout/layout_internal.h"
#include "layout/line_blocks.h"
#include "layout_fixture.h"
#include "platform/rtl/number_text.h"
#include "support/edit_script.h"

namespace ht::testing {

namespace {

const char16_t* const kPage =
    u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} .c{margin:4px 0}</style>"
    u"<div id=a class=c>aaa bbb ccc ddd eee fff ggg</div>"
    u"<div id=b class=c style='padding:2px'><p id=b1>hhh iii</p><p id=b2>jjj kkk lll</p>"
    u"<div id=b3 style='width:50%'>mmm nnn ooo ppp</div></div>"
    u"<div id=fw style='overflow:hidden'><div id=f style='float:left;width:60px'>qqq rrr</div>"
    u"<div id=g class=c>sss ttt uuu vvv www xxx yyy zzz</div></div>"
    u"<div id=h style='overflow:hidden'><span id=s>aa</span> <div id=ib style='display:inline-block'>bb cc</div>"
    u" dd</div>"
    u"<div id=pos style='position:relative'><div id=abs style='position:absolute;left:5px;top:5px'>ee</div>"
    u"<div id=k>ff gg hh</div></div>"
    u"<div id=l style='height:50px'><div id=l1 style='height:50%'>ii</div></div>"
    u"<div id=m>jj kk ll mm nn oo pp qq rr ss tt uu vv</div>";

// A flex row whose second item is shrunk from its measure.
const char16_t* const kFlexRow =
    u"<div id=x style='display:flex'><div id=x1>kk ll mm</div><div id=x2 style='padding-left:7px'>nn oo pp qq"
    u" rr ss tt uu vv ww xx yy zz aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp<p id=x3>rr ss</p></div></div>";

const char16_t* const kIds[] = {u"a", u"b", u"b1", u"b2", u"b3", u"fw", u"f", u"g", u"h", u"ib", u"pos", u"abs",
                                u"k", u"l", u"l1", u"m", u"s"};
const char16_t* const kFlexIds[] = {u"x", u"x1", u"x2", u"x3"};

const char16_t* const kStyles[] = {
    u"width:300px", u"width:120px",      u"margin-top:12px", u"padding:3px",  u"font-size:20px",
    u"height:30px", u"border:2px solid", u"width:40%",       u"margin:0 9px", u"",
};

TElement* byId(THtDocument& Doc, StringView Id) {
  for (THtNode* n = &Doc; n; n = n->NextNode())
    if (n->GetAttribute(u"id") == Id) return static_cast<TElement*>(n);
  return nullptr;
}

// What layout leaves beside the boxes and lines: each flow's content width,
// height and rectangle, each box's margins and content size, and the
// document's size and scroll extent. (The flows' min- and max-content
// widths show through the boxes that shrink to fit.)
std::string ExtentDump(THtDocument& Doc) {
  std::ostringstream out;
  out << "document " << Doc.DocumentWidth << "x" << Doc.DocumentHeight << " extent " << Doc.ContentWidth << "x"
      << Doc.ContentHeight << "\n";
  for (THtNode* n = Doc.NextNode(); n; n = n->NextNode()) {
    auto* e = AsElement(n);
    if (!e || e->IsText()) continue;
    out << std::string(e->Tag().begin(), e->Tag().end()) << " m " << e->MarginTop << "," << e->MarginRight << ","
        << e->MarginBottom << "," << e->MarginLeft << " c " << e->ContentWidth << "x" << e->ContentHeight;
    if (const TFlow* f = e->SelfFlow.get(); f && f->FirstBlock) {
      const TRectF& r = f->ContentRect;
      out << " flow w " << f->ContentWidth << " h " << f->FHeight
          << " r " << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
    }
    out << "\n";
  }
  return out.str();
}

}  // namespace

class IncrementalLayoutTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    Full = std::make_unique<THtDocument>(Doc->CanvasClass, false);
    Full->EnableIncrementalLayout = false;
    Doc->Parse(kPage);
    Full->Parse(kPage);
    Doc->CalcSize(800, 600);
    Full->CalcSize(800, 600);
  }
  // Both documents start again from another page.
  void Load(const char16_t* Page) {
    Doc = std::make_unique<THtDocument>(Full->CanvasClass, false);
    Full = std::make_unique<THtDocument>(Full->CanvasClass, false);
    Full->EnableIncrementalLayout = false;
    for (THtDocument* d : {Doc.get(), Full.get()}) {
      d->Parse(Page);
      d->CalcSize(800, 600);
    }
  }
  void Change(StringView Id, StringView Css) {
    for (THtDocument* d : {Doc.get(), Full.get()}) {
      byId(*d, Id)->SetAttribute(u"style", Css);
      d->CalcSize(800, 600);
    }
  }
  using TRestyles = std::vector<std::pair<const char16_t*, const char16_t*>>;
  // Each element's style attribute in both documents, then one layout.
  void ChangeInOnePass(const TRestyles& Changes) {
    for (THtDocument* d : {Doc.get(), Full.get()}) {
      for (const auto& [id, css] : Changes) byId(*d, id)->SetAttribute(u"style", css);
      d->CalcSize(800, 600);
    }
  }
  std::unique_ptr<THtDocument> Full;  // laid out in full every time
};

TEST_F(IncrementalLayoutTest, RandomSingleChangesLeaveWhatAFullLayoutLeaves) {
  ASSERT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
  std::mt19937 rng(29);
  for (int i = 0; i < 80; ++i) {
    const char16_t* id = kIds[rng() % std::size(kIds)];
    const char16_t* css = kStyles[rng() % std::size(kStyles)];
    SCOPED_TRACE(::testing::Message() << "step " << i << ": #" << std::string(id, id + String(id).size()) << " "
                                      << std::string(css, css + String(css).size()));
    Change(id, css);
    ASSERT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
    ASSERT_EQ(ExtentDump(*Doc), ExtentDump(*Full));
  }
}

// Properties that place a box or size it by another rule than its own
// size: a change of one must be laid out like a change of a size.
const char16_t* const kPlacements[] = {
    u"float:left;width:50px", u"clear:both", u"box-sizing:border-box;width:100px;padding:5px",
    u"border-collapse:collapse;border:1px solid",
};

// Several boxes restyled before one layout: each change must be seen,
// whichever other boxes the pass lays out. Ten seeds from TARNWICK_SEED
// (else from 1), each on a fresh page with a flex row below.
TEST_F(IncrementalLayoutTest, RandomChangesInOnePassLeaveWhatAFullLayoutLeaves) {
  const uint32_t first = FirstSweepSeed();
  const String page = String(kPage) + kFlexRow;
  const size_t idCount = std::size(kIds) + std::size(kFlexIds);
  for (uint32_t seed = first; seed < first + 10; ++seed) {
    Load(page.c_str());
    std::mt19937 rng(seed);
    for (int i = 0; i < 60; ++i) {
      std::ostringstream what;
      const int n = 2 + int(rng() % 3);
      TRestyles changes;
      for (int k = 0; k < n; ++k) {
        const uint32_t pick = rng() % (std::size(kStyles) + std::size(kPlacements));
        const size_t at = rng() % idCount;
        changes.emplace_back(at < std::size(kIds) ? kIds[at] : kFlexIds[at - std::size(kIds)],
                             pick < std::size(kStyles) ? kStyles[pick] : kPlacements[pick - std::size(kStyles)]);
        what << " #" << StringToUtf8(changes.back().first) << " {" << StringToUtf8(changes.back().second) << "}";
      }
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", step " << i << ":" << what.str());
      ChangeInOnePass(changes);
      ASSERT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
      ASSERT_EQ(ExtentDump(*Doc), ExtentDump(*Full));
    }
  }
}

// A kept float adds again what its content reached, moved as far as the
// float moved: a first child's top margin collapsing through the root
// moves the document's content edge, which both are measured from (the
// reach moved by that margin's change once more than the float did, and
// the scroll extent came out 8 px taller).
TEST_F(IncrementalLayoutTest, AKeptFloatReachesWhereAFullLayoutDoes) {
  const TRestyles passes[] = {
      {{u"f", u""}, {u"b3", u"border:2px solid"}, {u"h", u"box-sizing:border-box;width:100px;padding:5px"}, {u"g", u""}},
      {{u"l", u"float:left;width:50px"}, {u"b3", u"padding:3px"}, {u"b", u"margin-top:12px"}},
      {{u"a", u"margin-top:12px"}, {u"g", u"margin-top:12px"}, {u"fw", u"border:2px solid"}},
  };
  for (const TRestyles& changes : passes) {
    ChangeInOnePass(changes);
    EXPECT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
    EXPECT_EQ(ExtentDump(*Doc), ExtentDump(*Full));
  }
}

// A flex item measured at one width and flexed to another lays its lines
// out again at the flexed width: a later pass keeping the measure must not
// keep those lines too (the second item is measured at 390 px, shrunk to
// 388.5, and given room when the first item's text shortens).
TEST_F(IncrementalLayoutTest, AFlexItemFlexedFromItsMeasureIsLaidOutAgain) {
  Load(u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} #e::before{content:'1. '}</style>"
       u"<div style='display:flex'><div id=e style='padding-left:3px'>uu vv ww xx yy zz uu vv ww xx yy zz qq</div>"
       u"<div style='padding-left:40px'>uu vv ww xx yy zz uu vv ww xx yy zz <div>x</div></div></div>");
  for (THtDocument* d : {Doc.get(), Full.get()}) {
    byId(*d, u"e")->GetNodes()->Get(0)->SetContent(u"rr ss tt");
    d->CalcSize(800, 600);
  }
  EXPECT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
}

TEST_F(IncrementalLayoutTest, ListItemsKeepTheirLayoutAsAFullLayoutWould) {
  // List items with inline content, with blocks inside, inside markers and
  // numbered items, in nested lists.
  const char16_t* const page =
      u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} li{margin:3px 0}</style>"
      u"<ul id=u><li id=u1>aa bb cc dd ee</li><li id=u2><p id=u2p>ff gg</p><p>hh ii jj</p></li>"
      u"<li id=u3 style='list-style-position:inside'>kk ll mm nn oo pp</li></ul>"
      u"<ol id=o start=3><li id=o1>qq rr</li><li id=o2>ss<ul><li id=n1>tt uu vv</li><li id=n2>ww</li></ul></li></ol>"
      u"<p id=after>xx yy zz</p>";
  const char16_t* const ids[] = {u"u", u"u1", u"u2", u"u2p", u"u3", u"o", u"o1", u"o2", u"n1", u"n2", u"after"};
  Load(page);
  ASSERT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
  std::mt19937 rng(26);
  for (int i = 0; i < 60; ++i) {
    const char16_t* id = ids[rng() % std::size(ids)];
    const char16_t* css = kStyles[rng() % std::size(kStyles)];
    SCOPED_TRACE(::testing::Message() << "step " << i << ": #" << std::string(id, id + String(id).size()) << " "
                                      << std::string(css, css + String(css).size()));
    Change(id, css);
    ASSERT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
  }
  // A taller item moves the next one without laying it out.
  TElement* u3 = byId(*Doc, u"u3");
  ASSERT_TRUE(u3 && u3->SelfFlow && u3->SelfFlow->FirstBlock);
  THtLineBlock* run = u3->SelfFlow->FirstBlock;
  const float left = run->Left;
  run->Left = left + 0.25f;
  const float top = u3->OuterRect.Top;
  Change(u"u1", u"height:100px");
  EXPECT_EQ(run->Left, left + 0.25f);
  EXPECT_GT(u3->OuterRect.Top, top);
}

TEST_F(IncrementalLayoutTest, AStylePassOverCleanSubtreesRestylesWhatAFullOneDoes) {
  // The style pass walks only the paths to stale nodes; the other document
  // restyles every node each time. Classes reach descendants, children and
  // next siblings; new markup lands inside subtrees the pass passed over.
  const char16_t* const page =
      u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} .w p{width:90px} .w>div{margin:5px}"
      u" .x+div{padding:7px} .y{font-size:20px} .y span{font-size:5px} li:first-child{height:13px}"
      u" i{display:block;height:9px}</style>"
      u"<div id=a><div id=a1><p id=p1>aa bb cc</p><div id=a2>dd <span id=s1>ee</span></div></div>"
      u"<div id=a3>ff gg</div></div>"
      u"<div id=b><ul id=u><li id=l1>hh</li><li id=l2>ii jj</li></ul><div id=b1><p id=p2>kk ll mm</p></div>"
      u"<table id=t><tr><td id=c1>nn</td><td id=c2><div id=c3>oo pp</div></td></tr></table></div>";
  const char16_t* const ids[] = {u"a", u"a1", u"p1", u"a2", u"s1", u"a3", u"b", u"u",
                                 u"l1", u"l2", u"b1", u"p2", u"c1", u"c2", u"c3"};
  const char16_t* const classes[] = {u"w", u"x", u"y", u"", u"w y"};
  const char16_t* const markup[] = {u"<p>qq rr</p>", u"<li>ss</li><li>tt uu</li>", u"<span>vv</span> ww",
                                    u"<div class=w><p>xx</p><div>yy</div></div>"};
  Doc = std::make_unique<THtDocument>(Full->CanvasClass, false);
  Full = std::make_unique<THtDocument>(Full->CanvasClass, false);
  for (THtDocument* d : {Doc.get(), Full.get()}) {
    d->Parse(page);
    d->CalcSize(800, 600);
  }
  std::mt19937 rng(18);
  for (int i = 0; i < 60; ++i) {
    const char16_t* id = ids[rng() % std::size(ids)];
    const unsigned kind = rng() % 5;
    const unsigned pick = unsigned(rng());
    SCOPED_TRACE(::testing::Message() << "step " << i << ": #" << std::string(id, id + String(id).size())
                                      << " kind " << kind << " pick " << pick);
    for (THtDocument* d : {Doc.get(), Full.get()}) {
      TElement* e = byId(*d, id);
      if (!e) continue;  // replaced by an earlier step, in both documents
      if (kind == 0) e->SetAttribute(u"class", classes[pick % std::size(classes)]);
      else if (kind == 1) e->SetAttribute(u"style", kStyles[pick % std::size(kStyles)]);
      else if (kind == 2 && e->Tag() != u"table") e->SetInnerHTML(markup[pick % std::size(markup)]);
      else if (kind == 3 && e->Tag() != u"table") {
        // A bare new child marks nothing; the next style pass must still
        // reach it.
        static_cast<TElement*>(e->AddChild(&TElement::ClassType))->SetTag(u"i");
        d->Changed = true;
      }
      if (d == Full.get()) d->RecalcStyles();
      d->CalcSize(800, 600);
    }
    ASSERT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
  }
}

TEST_F(IncrementalLayoutTest, ABoxWhoseInputsStayedKeepsItsLayout) {
  // Mark a run of a later sibling: a box laid out again would place it anew.
  TElement* m = byId(*Doc, u"m");
  ASSERT_TRUE(m && m->SelfFlow && m->SelfFlow->FirstBlock);
  THtLineBlock* run = m->SelfFlow->FirstBlock;
  const float left = run->Left;
  run->Left = left + 0.25f;
  const float top = m->OuterRect.Top;
  // A taller box above moves the sibling down without laying it out.
  Change(u"a", u"height:100px");
  EXPECT_EQ(run->Left, left + 0.25f);
  EXPECT_GT(m->OuterRect.Top, top);
  run->Left = left;
  EXPECT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
  // A narrower viewport lays out everything.
  run->Left = left + 0.25f;
  Doc->CalcSize(700, 600);
  EXPECT_EQ(run->Left, left);
}

// A restyle that asks for no layout (a class no rule names, a colour)
// keeps every box: a run marked by hand stays as it was; a restyle that
// changes a size lays the box out again.
TEST_F(IncrementalLayoutTest, ARestyleThatNeedsNoLayoutKeepsEveryBox) {
  TElement* m = byId(*Doc, u"m");
  ASSERT_TRUE(m && m->SelfFlow && m->SelfFlow->FirstBlock);
  THtLineBlock* run = m->SelfFlow->FirstBlock;
  const float left = run->Left;
  run->Left = left + 0.25f;
  for (const char16_t* css : {u"color:red", u"background-color:blue"}) {
    SCOPED_TRACE(StringToUtf8(css));
    Change(u"m", css);
    EXPECT_EQ(run->Left, left + 0.25f);
  }
  for (THtDocument* d : {Doc.get(), Full.get()}) {
    byId(*d, u"m")->SetAttribute(u"class", u"no-rule-names-it");
    d->CalcSize(800, 600);
  }
  EXPECT_EQ(run->Left, left + 0.25f);
  run->Left = left;
  EXPECT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
  run->Left = left + 0.25f;
  Change(u"m", u"padding:3px");
  EXPECT_NE(run->Left, left + 0.25f);
  EXPECT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
}

// A length given the same number in another unit, or auto in place of
// zero, is another length: the box is laid out again (2% of the
// container's width is no 2px).
TEST_F(IncrementalLayoutTest, TheSameNumberInAnotherUnitIsLaidOutAgain) {
  Load(u"<!DOCTYPE html><style>body{margin:8px;font:10px/1 Ahem} p,li{margin:2px 0}"
       u" .a{margin:2% 0} .b{margin:2em 0} .wp{width:20px} .w{width:20%}"
       u" .z{width:100px;margin-left:0} .za{width:100px;margin-left:auto}"
       u"</style><ul><li>aa</li><li id=q>bb</li><li>cc</li></ul><div><p>dd</p><p id=r>ee</p><p>ff</p></div>");
  const struct {
    const char16_t *Id, *From, *To;
  } cases[] = {
      {u"q", u"", u"a"},  // list items' 2px margins
      {u"r", u"", u"a"},
      {u"r", u"", u"b"},
      {u"r", u"wp", u"w"},
      {u"r", u"z", u"za"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Id) + ": '" + StringToUtf8(c.From) + "' to '" + StringToUtf8(c.To) + "'");
    for (const char16_t* cls : {c.From, c.To}) {
      for (THtDocument* d : {Doc.get(), Full.get()}) {
        byId(*d, c.Id)->SetAttribute(u"class", cls);
        d->CalcSize(800, 600);
      }
      EXPECT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
    }
  }
}

// What a layout reads though a change of it asks for no layout of its own
// (visibility for the scroll extent, a filter for the scroll's repaint
// list) is laid out again: alone in a restyle, such a change must not keep
// every box.
TEST_F(IncrementalLayoutTest, ChangesALayoutReadsAreLaidOutAlone) {
  Load(u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem}</style>"
       u"<div id=q style='width:50px'>ee</div>"
       u"<div id=t style='height:10px'><div id=r style='width:900px;height:700px'>ff</div></div>");
  const struct {
    const char16_t *Id, *Style;
  } cases[] = {
      {u"q", u"width:50px;filter:blur(2px)"},
      {u"r", u"width:900px;height:700px;visibility:hidden"},
      {u"r", u"width:900px;height:700px"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Id) + " {" + StringToUtf8(c.Style) + "}");
    for (THtDocument* d : {Doc.get(), Full.get()}) {
      byId(*d, c.Id)->SetAttribute(u"style", c.Style);
      d->CalcSize(800, 600);
    }
    EXPECT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
    EXPECT_EQ(ExtentDump(*Doc), ExtentDump(*Full));
    EXPECT_EQ(Doc->ScrollRepaintList.size(), Full->ScrollRepaintList.size());
  }
}

// A script's new paragraph at the end of a block lays out that block and
// what contains it; the block's other children keep their layout (a run
// moved by hand stays where it was put). Elsewhere, or as a float or an
// inline, everything is laid out; either way as a full layout would.
TEST_F(IncrementalLayoutTest, AParagraphAppendedToABlockLaysOutAsAFullLayout) {
  TElement* b1 = byId(*Doc, u"b1");
  ASSERT_TRUE(b1 && b1->SelfFlow && b1->SelfFlow->FirstBlock);
  THtLineBlock* run = b1->SelfFlow->FirstBlock;
  const float left = run->Left;
  auto append = [&](StringView Parent, StringView Style) {
    for (THtDocument* d : {Doc.get(), Full.get()}) {
      TElement* p = d->CreateElement(u"p").release();
      if (!Style.empty()) p->SetAttribute(u"style", Style);
      byId(*d, Parent)->Add(p);
      p->SetInnerText(u"aa bb cc");
      d->CalcSize(800, 600);
    }
  };
  run->Left = left + 0.25f;
  append(u"b", u"");
  EXPECT_EQ(run->Left, left + 0.25f);
  run->Left = left;
  EXPECT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
  EXPECT_EQ(ExtentDump(*Doc), ExtentDump(*Full));
  const struct {
    const char16_t *Parent, *Style;
  } cases[] = {
      {u"b", u"margin:20px 0"}, {u"b", u"float:left;width:30px"}, {u"b", u"display:inline"},
      {u"fw", u""},             {u"h", u""},                      {u"s", u""},
      {u"pos", u"position:absolute;top:90px"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Parent) + " {" + StringToUtf8(c.Style) + "}");
    append(c.Parent, c.Style);
    EXPECT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
    EXPECT_EQ(ExtentDump(*Doc), ExtentDump(*Full));
  }
}

TEST_F(IncrementalLayoutTest, ParagraphsAppendedOneByOneGoOnFromTheLastLine) {
  // Each row: a page and the block paragraphs are appended to, one after
  // another with a layout after each; margins join through the block's
  // bottom (or stop at its padding), negative and empty ones join the
  // margins before them, and a box of a set height keeps its own. (Only
  // long flows go on from their end: each block starts with 20 children.)
  String many;
  for (int i = 0; i < 20; ++i) many += u"<p>aa bb</p>";
  const String lis = [] {
    String l;
    for (int i = 0; i < 20; ++i) l += u"<li>aa</li>";
    return l;
  }();
  const struct {
    String Page;
    const char16_t* Parent;
  } pages[] = {
      {u"<body id=body>" + many + u"<p style='margin-bottom:30px'>cc</p></body>", u"body"},
      {u"<div id=a>" + many + u"<div style='margin:9px 0'>bb</div></div><p>after</p>", u"a"},
      {u"<div id=a style='padding:3px 0'>" + many + u"</div><p>after</p>", u"a"},
      {u"<div id=a style='height:90px'>" + many + u"</div><p>after</p>", u"a"},
      {u"<ul id=a>" + lis + u"</ul><p>after</p>", u"a"},
      // The first child's margin passes up through the block to the body's
      // and beyond: larger than the body's, and a negative one.
      {u"<div id=a><p style='margin-top:20px'>aa</p>" + many + u"</div>", u"a"},
      {u"<div id=a style='margin-top:12px'><div style='margin-top:-5px'></div>" + many + u"</div>", u"a"},
  };
  const char16_t* const styles[] = {u"",      u"margin:20px 0",      u"margin-top:-6px", u"height:0;margin:7px 0",
                                    u"empty", u"display:list-item", u"padding:4px",     u"margin-bottom:-3px"};
  for (const auto& page : pages) {
    SCOPED_TRACE(StringToUtf8(page.Page));
    Load((String(u"<!DOCTYPE html><style>body{margin:8px;font:10px/1 Ahem} p{margin:5px 0}</style>") + page.Page)
             .c_str());
    int n = 0;
    for (const char16_t* style : styles) {
      SCOPED_TRACE(StringToUtf8(style));
      // The run of the block before the fresh one, set off by a fraction
      // the next pass would take back if it placed the block again.
      TElement* parent = byId(*Doc, page.Parent);
      ASSERT_TRUE(parent && parent->SelfFlow && parent->SelfFlow->LastBlock);
      THtLineBlock* before = parent->SelfFlow->LastBlock;
      const float left = before->Left;
      const bool resumes = n++ > 0;
      if (resumes) before->Left = left + 0.25f;
      for (THtDocument* d : {Doc.get(), Full.get()}) {
        TElement* p = d->CreateElement(u"p").release();
        if (String(style) != u"empty" && *style) p->SetAttribute(u"style", style);
        byId(*d, page.Parent)->Add(p);
        if (String(style) != u"empty") p->SetInnerText(u"dd ee");
        d->CalcSize(800, 600);
      }
      if (resumes) {
        EXPECT_EQ(before->Left, left + 0.25f);
        before->Left = left;
      }
      EXPECT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
      EXPECT_EQ(ExtentDump(*Doc), ExtentDump(*Full));
    }
  }
}

TEST_F(IncrementalLayoutTest, ASiblingRestyledBesideAnAppendTakesItsNewStyle) {
  // A sibling of the fresh paragraph given a style before or after the
  // append, and a text of another block changed: the style pass must not
  // pass over them for visiting the fresh child alone.
  String page = u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} .big{font-size:20px}</style><div id=a>";
  for (int i = 0; i < 20; ++i) page += u"<p id=p" + Utf8ToString(std::to_string(i)) + u">aa bb</p>";
  page += u"</div><div id=z>cc</div>";
  for (int order = 0; order < 3; ++order) {
    SCOPED_TRACE(order);
    Load(page.c_str());
    for (THtDocument* d : {Doc.get(), Full.get()}) {
      auto sibling = [&] {
        if (order < 2) byId(*d, u"p3")->SetAttribute(u"class", u"big");
        else byId(*d, u"z")->SetInnerText(u"dd ee ff");
      };
      if (order == 0) sibling();
      TElement* p = d->CreateElement(u"p").release();
      byId(*d, u"a")->Add(p);
      p->SetInnerText(u"gg hh");
      if (order != 0) sibling();
      d->CalcSize(800, 600);
    }
    EXPECT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
    EXPECT_EQ(ExtentDump(*Doc), ExtentDump(*Full));
  }
}

TEST_F(IncrementalLayoutTest, AnAppendRestylesWhatItsPlaceChangesAsAFullPassDoes) {
  // Each row: a page, the parent a paragraph is appended to, and whether
  // the last child's subtree must keep its style (no sheet reads a place
  // counted from the end) or take a new one.
  const struct {
    const char16_t* Page;
    const char16_t* Parent;
    bool Kept;
  } cases[] = {
      {u"<style>div:last-child span{font-size:20px}</style><div id=a><div id=l>aa <span id=s>bb</span></div></div>",
       u"a", false},
      {u"<style>div:not(:last-child) span{font-size:20px}</style><div id=a><div id=l><span id=s>bb</span></div></div>",
       u"a", false},
      {u"<style>p:only-of-type{height:30px}</style><div id=a><p id=l>aa <span id=s>bb</span></p><div>cc</div></div>",
       u"a", false},
      {u"<style>:only-child>span{font-size:20px}</style><div id=a><div id=l>aa <span id=s>bb</span></div></div>",
       u"a", false},
      {u"<style>li:first-child{height:13px} .x span{font-size:20px}</style>"
       u"<div id=a class=x><div id=l>aa <span id=s>bb</span></div></div>",
       u"a", true},
      {u"<style>p:first-of-type span{font-size:20px}</style><div id=a><p id=l>aa <span id=s>bb</span></p></div>",
       u"a", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Page));
    Load((String(u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem}</style>") + c.Page).c_str());
    // A mark the pass would take off if it restyled the span: a span is
    // never the root, and layout does not read the mark.
    TElementStyle* span = ElementStyleOf(byId(*Doc, u"s"));
    ASSERT_TRUE(span);
    span->CurrentPC |= PseudoBit(pcRoot);
    for (THtDocument* d : {Doc.get(), Full.get()}) {
      TElement* p = d->CreateElement(u"p").release();
      byId(*d, c.Parent)->Add(p);
      p->SetInnerText(u"cc dd");
      if (d == Full.get()) d->RecalcStyles();
      d->CalcSize(800, 600);
    }
    EXPECT_EQ((span->CurrentPC & PseudoBit(pcRoot)) != 0, c.Kept);
    EXPECT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
  }
}

TEST_F(IncrementalLayoutTest, ABlockKeepingItsHeightIsLaidOutWhereItStands) {
  // Blocks beside text and inside an inline, margins collapsing through a
  // block and an empty one, a first and a last child, overflow, a table in
  // a block and one beside blocks (whose flow is then laid out as usual),
  // content reaching below a box padded only on top: a restyled block that
  // keeps its height is laid out on its line alone, one whose height
  // changes moves what follows it, and what the containers took from it
  // must come out as a full layout's.
  const char16_t* const page =
      u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} p{margin:5px 0} .w{overflow:hidden}</style>"
      u"<div id=c>aa bb <span id=sp>cc <div id=inb>dd ee</div> ff</span>"
      u"<p id=p1>gg hh ii</p><div style='width:2500px;height:5px'></div><p id=p2 style='height:20px'>jj kk ll mm nn</p>"
      u"<div id=m1><p id=m1a>oo pp</p><div id=m1b>qq</div></div><div id=e></div><p id=p3>rr ss tt</p>"
      u"<div id=tw><table id=t><tr><td id=td1><p id=tp>uu vv</p></td><td>ww</td></tr></table></div>"
      u"<div id=w class=w><p id=w1 style='height:10px'>xx yy zz</p></div><p id=last>aa bb</p></div>"
      u"<div id=u style='padding-top:6px'><p id=u1>qq rr</p><div id=u2 style='height:5px'>ss tt uu</div></div>"
      u"<div id=after>cc dd</div><div id=tb><p id=tb1>ee ff</p><table><tr><td>gg</td></tr></table></div>"
      u"<div style='display:inline-block'><div id=ibc><p id=ibp>hh ii jj kk</p><p id=ibq>ll mm</p></div></div>";
  const char16_t* const ids[] = {u"sp",    u"inb", u"p1", u"p2",  u"m1",  u"m1a", u"m1b", u"e",  u"p3",
                                 u"t",     u"td1", u"tp", u"w",   u"w1",  u"last", u"after", u"tw", u"tb",
                                 u"tb1",   u"ibc", u"ibp", u"u1", u"u2", u"c"};
  // Often the same outer height (20 px) reached in different ways, else
  // taller or shorter boxes.
  const char16_t* const styles[] = {
      u"height:20px;width:300px",  u"height:20px;width:120px",     u"height:20px;padding:0 9px",
      u"height:14px;padding:3px",  u"height:16px;border:2px solid", u"height:20px;margin-top:12px",
      u"height:20px",              u"height:20px;text-align:right", u"height:20px;font-size:20px",
      u"height:20px;width:40%",    u"height:20px;width:2000px",    u"height:0",
      u"",                         u"height:35px",                 u"height:7px;width:200px",
      u"padding:6px 0",            u"font-size:20px;width:50px",   u"border-bottom:9px solid",
      u"height:20px;margin:0 9px", u"height:20px;margin-left:5%",
  };
  Load(page);
  ASSERT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
  std::mt19937 rng(27);
  for (int i = 0; i < 120; ++i) {
    // The outer box (last) now and then, and then back: with a fixed
    // height its content overflows it.
    const char16_t* id = ids[rng() % (i % 10 == 9 ? std::size(ids) : std::size(ids) - 1)];
    const char16_t* css = styles[rng() % std::size(styles)];
    SCOPED_TRACE(::testing::Message() << "step " << i << ": #" << std::string(id, id + String(id).size()) << " "
                                      << std::string(css, css + String(css).size()));
    Change(id, css);
    ASSERT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
    ASSERT_EQ(ExtentDump(*Doc), ExtentDump(*Full));
    if (String(id) == u"c") {
      Change(id, u"");
      ASSERT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
      ASSERT_EQ(ExtentDump(*Doc), ExtentDump(*Full));
    }
  }
  // A page of blocks only (no table, inline block or positioned box lets
  // boxes reach the scroll extent from where their containers' extents do
  // not hold them): a block whose height changes moves what follows it in
  // every container up to the document.
  const char16_t* const blocks =
      u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} p{margin:5px 0}</style>"
      u"<div id=c>aa bb <span id=sp>cc <div id=inb>dd ee</div> ff</span>"
      u"<p id=p1>gg hh ii</p><div id=m1><p id=m1a>oo pp</p><div id=m1b>qq</div></div><div id=e></div>"
      u"<p id=p3>rr ss tt</p><div id=w class=w style='overflow:hidden'><p id=w1>xx yy</p></div><p id=last>aa bb</p>"
      u"</div><div id=after>cc <b>dd</b> ee</div>"
      u"<div id=u style='padding-top:6px'><p id=u1>qq rr</p><div id=u2 style='height:5px'>ss tt uu</div></div>"
      u"<ul id=l><li id=l1>vv ww</li><li id=l2><p id=l2p>xx</p></li></ul>"
      u"<div id=h style='height:60px'><p id=h1>yy zz</p></div><div id=end>ef gh</div>";
  const char16_t* const blockIds[] = {u"sp", u"inb", u"p1", u"m1", u"m1a", u"m1b", u"e",  u"p3", u"w",  u"w1",
                                      u"last", u"after", u"u", u"u1", u"u2", u"l1", u"l2", u"l2p", u"h1", u"end"};
  Load(blocks);
  ASSERT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
  for (int i = 0; i < 120; ++i) {
    const char16_t* id = blockIds[rng() % std::size(blockIds)];
    const char16_t* css = styles[rng() % std::size(styles)];
    SCOPED_TRACE(::testing::Message() << "blocks step " << i << ": #" << std::string(id, id + String(id).size())
                                      << " " << std::string(css, css + String(css).size()));
    Change(id, css);
    ASSERT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
    ASSERT_EQ(ExtentDump(*Doc), ExtentDump(*Full));
  }
  Load(page);
  // Changes that keep the height but change what the container took: a
  // wider share of a shrink-to-fit box's widths, text spilling below the
  // container's end, a box wider than its container.
  const struct {
    const char16_t *Id, *Before, *After;
  } changes[] = {
      {u"ibq", u"height:20px", u"height:20px;word-spacing:30px"},
      {u"ibq", u"height:20px;word-spacing:30px", u"height:20px"},
      {u"ibp", u"height:20px", u"height:20px;width:300px"},
      {u"last", u"height:20px", u"height:20px;font-size:40px"},
      {u"last", u"height:20px;font-size:40px", u"height:20px"},
      {u"p2", u"height:20px", u"height:20px;width:3000px"},
      {u"p2", u"height:20px;width:3000px", u"height:20px"},
  };
  for (const auto& ch : changes) {
    SCOPED_TRACE(::testing::Message() << std::string(ch.Id, ch.Id + String(ch.Id).size()) << " to "
                                      << std::string(ch.After, ch.After + String(ch.After).size()));
    for (const char16_t* id : ids) Change(id, u"");
    Change(ch.Id, ch.Before);
    Change(ch.Id, ch.After);
    ASSERT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
    ASSERT_EQ(ExtentDump(*Doc), ExtentDump(*Full));
  }
  // The container's other lines stay as they were: a pass over them would
  // place this marked run anew.
  Change(u"c", u"");
  Change(u"p2", u"height:20px");
  TElement* c = byId(*Doc, u"c");
  ASSERT_TRUE(c && c->SelfFlow && c->SelfFlow->FirstBlock);
  THtLineBlock* run = c->SelfFlow->FirstBlock;
  const float left = run->Left;
  run->Left = left + 0.25f;
  Change(u"p2", u"height:20px;text-align:right");
  EXPECT_EQ(run->Left, left + 0.25f);
  run->Left = left;
  EXPECT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
}

TEST_F(IncrementalLayoutTest, MovingWhatFollowsABlockLeavesWhatAFullLayoutLeaves) {
  // Pages where a block whose height changes could move what follows it,
  // each change giving what a full layout gives: the sums the move takes
  // again (heights, content rectangles, the scroll extent) and the places
  // where it must leave the block to the usual pass.
  const struct {
    const char16_t* Page;
    std::vector<std::pair<const char16_t*, const char16_t*>> Changes;  // id, style
  } cases[] = {
      // A last child pulled up by a negative margin; a block whose content
      // overflows below everything else and shrinks back keeping its height.
      {u"<div id=c><p>xx</p><p id=q>aa</p><div style='height:30px'></div><div style='margin-bottom:-50px'>bb</div></div>"
       u"<div id=after>cc</div><div id=z style='height:10px'><div id=zz style='height:90px'></div></div>",
       {{u"q", u"height:40px"}, {u"q", u""}, {u"zz", u"height:30px"}, {u"q", u"height:25px"}, {u"zz", u"height:5px"}}},
      // Boxes padded on top only whose content reaches below their content
      // rectangle, before, around and after the block that changes.
      {u"<div id=u style='padding-top:6px'><p id=u1>qq rr</p><div id=u2 style='height:5px'>ss tt uu</div></div>"
       u"<div id=v style='padding-top:4px'><div id=v1>aa</div><div id=v2 style='height:5px'>bb cc</div></div>"
       u"<div id=q>dd</div>"
       u"<div id=w style='padding-top:8px'><div id=w1 style='height:3px'>ee ff</div></div>",
       {{u"q", u"height:30px"}, {u"u1", u"height:30px"}, {u"v2", u"height:2px"}, {u"v1", u"height:40px"},
        {u"w1", u"height:1px"}, {u"q", u""}, {u"u1", u""}, {u"v1", u""}, {u"v2", u"height:50px"}}},
      // The root padded on top only, its content reaching below the view.
      {u"<style>html{padding-top:20px}</style><div id=q>aa</div><div style='height:700px'></div><div id=z>bb</div>",
       {{u"q", u"height:30px"}, {u"q", u""}}},
      // The box setting the scroll extent after a move, its overflow then
      // clipped or shrunk in place.
      {u"<div id=q>aa</div><div id=z style='height:10px'><div id=zz style='height:10px'>"
       u"<div id=zy style='height:900px'></div></div></div><div id=y>cc</div>",
       {{u"q", u"height:40px"}, {u"zz", u"height:10px;overflow:hidden"}, {u"q", u""}, {u"zz", u""},
        {u"q", u"height:40px"}, {u"z", u"height:10px;overflow:hidden"}, {u"q", u""}, {u"z", u"height:10px"},
        {u"q", u"height:40px"}, {u"zy", u"height:5px"}}},
      // A box reaching below its content rectangle inside the block that
      // changes.
      {u"<div id=q><div style='padding-top:6px'><div style='height:5px'>aa bb cc</div></div></div><div>dd</div>",
       {{u"q", u"height:60px"}, {u"q", u"height:3px"}, {u"q", u""}}},
      // Containers the move may not pass through, each on its own page.
      {u"<div id=t style='transform:translate(30px,40px)'><p>xx</p><p id=t1>aa</p><p>bb</p></div><div>cc</div>",
       {{u"t1", u"height:30px"}, {u"t1", u""}}},
      {u"<div id=cl style='columns:2'><p>xx</p><p id=c1>aa</p><p>bb</p><p>cc</p></div><div>dd</div>",
       {{u"c1", u"height:30px"}, {u"c1", u""}}},
      {u"<div id=hv style='visibility:hidden'><p>xx</p><p id=h1>aa</p><p>bb</p></div><div>cc</div>",
       {{u"h1", u"height:30px"}, {u"h1", u""}}},
      {u"<div id=fl><div style='float:right;width:20px;height:70px'></div><p>xx</p><p id=f1>aa</p><p>bb</p></div>"
       u"<div>cc</div>",
       {{u"f1", u"height:30px"}, {u"f1", u""}}},
      {u"<div id=ov style='overflow:hidden;height:25px'><p>xx</p><p id=o1>aa</p><p>bb bb bb</p></div><div>cc</div>",
       {{u"o1", u"height:30px"}, {u"o1", u""}}},
      {u"<div id=mm style='min-height:40px;max-height:60px'><p>xx</p><p id=m1>aa</p><p>bb</p></div><div>cc</div>",
       {{u"m1", u"height:30px"}, {u"m1", u"height:5px"}, {u"m1", u""}}},
      {u"<ul><li id=li><p>xx</p><p id=l1>aa</p><p>bb</p></li></ul><div>cc</div>", {{u"l1", u"height:30px"}, {u"l1", u""}}},
      // What follows on the lines that move: inline blocks, positioned
      // inlines, relatively positioned and absolute boxes, boxes holding
      // absolute ones, a floated one.
      {u"<div id=c><div id=q>aa</div>bb <span style='display:inline-block;height:15px'>cc</span>"
       u" <span style='position:relative;top:3px'>dd</span><div style='position:relative;top:4px'>ee</div>"
       u"<div style='position:absolute'>ff</div><div>gg<div style='position:absolute;top:2px'>hh</div></div>"
       u"<img style='display:block;width:10px;height:10px'><div style='float:left;width:5px;height:5px'></div>"
       u"<div>ii</div></div>",
       {{u"q", u"height:30px"}, {u"q", u"height:5px"}, {u"q", u""}}},
      // Margins collapsing through the container's end and with the next
      // block, an empty block, and a body with edges.
      {u"<style>body{border:3px solid;padding:5px}</style><div id=c><p>xx</p><p id=q style='margin:0'>aa</p>"
       u"<p id=r style='margin:7px 0'>bb</p></div><div id=d style='margin-top:9px'><p id=e></p>"
       u"<p id=s style='margin-bottom:12px'>cc</p></div><div id=n style='margin-top:20px'>dd</div>",
       {{u"q", u"height:30px;margin:0"}, {u"r", u"height:30px;margin:7px 0"}, {u"s", u"height:30px;margin-bottom:12px"},
        {u"e", u"height:10px"}, {u"e", u""}, {u"q", u"margin:0"}, {u"r", u"height:2px;margin:7px 0"},
        {u"s", u"height:3px;margin-bottom:12px"}}},
  };
  for (const auto& c : cases) {
    const String page = String(u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} p{margin:5px 0}</style><div id=top><div>xx</div>") +
                        String(c.Page) + String(u"</div>");
    SCOPED_TRACE(::testing::Message() << std::string(c.Page, c.Page + String(c.Page).size()));
    Load(page.c_str());
    Change(u"top", u"");
    ASSERT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
    for (const auto& [id, css] : c.Changes) {
      SCOPED_TRACE(::testing::Message() << "#" << std::string(id, id + String(id).size()) << " "
                                        << std::string(css, css + String(css).size()));
      Change(id, css);
      ASSERT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
      ASSERT_EQ(ExtentDump(*Doc), ExtentDump(*Full));
    }
  }
}

TEST_F(IncrementalLayoutTest, AKeptBoxKeepsWhatItsContentAddsToTheScrollArea) {
  // Boxes moved by a block above them that changes height, holding content
  // that reaches past the viewport beyond their own bounds: overflowing
  // blocks, a transformed one, absolute ones at their static place and at
  // an inset. A box holding one listed for the scroll's repaint (filtered)
  // is laid out again.
  const struct {
    const char16_t* Box;
    bool Kept;
  } cases[] = {
      {u"<div id=k style='display:inline-block'><div style='height:10px'><div style='width:1700px;height:900px'>"
       u"</div></div></div>",
       true},
      {u"<div id=k>aa <span style='display:inline-block'><div style='height:10px;width:1500px'></div></span>"
       u"<span style='display:inline-block'><div style='height:10px'><div style='height:1900px'></div></div></span>"
       u"</div>",
       true},
      {u"<div id=k style='display:inline-block'><div style='height:10px;transform:translate(1900px,1200px)'></div>"
       u"</div>",
       true},
      {u"<div id=k style='display:inline-block;width:50px'><div style='height:10px;filter:blur(2px)'></div></div>",
       false},
      {u"<div id=k style='display:inline-block;width:50px'>aa<div style='position:absolute'>bb"
       u"<div style='height:10px;width:1300px'></div></div></div>",
       true},
      {u"<div id=k style='display:inline-block;width:50px'>aa<div style='position:absolute;left:3px'>bb"
       u"<div style='height:10px;width:1300px'></div></div></div>",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::string(c.Box, c.Box + String(c.Box).size()));
    Load((u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem}</style><div id=a>aa</div>" + String(c.Box)).c_str());
    for (const char16_t* css : {u"height:40px", u"height:300px", u"height:1600px", u""}) {
      SCOPED_TRACE(::testing::Message() << "#a " << std::string(css, css + String(css).size()));
      Change(u"a", css);
      EXPECT_EQ(byId(*Doc, u"k")->FKeptInPass == Doc->FLayoutPassNumber, c.Kept);
      ASSERT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
      ASSERT_EQ(ExtentDump(*Doc), ExtentDump(*Full));
      ASSERT_EQ(Doc->ScrollRepaintList.size(), Full->ScrollRepaintList.size());
      for (size_t k = 0; k < Doc->ScrollRepaintList.size(); ++k)
        EXPECT_EQ(Doc->ScrollRepaintList[k].R.Top, Full->ScrollRepaintList[k].R.Top);
    }
  }
}

// An element that declared nothing before (a bare span) and now declares
// a size is laid out again, also when another box is restyled in the same
// pass and the layout runs for the marked boxes only.
TEST_F(IncrementalLayoutTest, AStyleGivenToABareElementIsLaidOutBesideAnotherChange) {
  for (THtDocument* d : {Doc.get(), Full.get()}) {
    byId(*d, u"s")->SetAttribute(u"style", u"padding:3px");
    byId(*d, u"k")->SetAttribute(u"style", u"height:30px");
    d->CalcSize(800, 600);
  }
  EXPECT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
}

// Wrapper blocks whose children's margins join theirs, and blocks inside
// an inline element, keep their layout when a later box changes, as the
// other blocks do; what they leave is what a full layout leaves, also in
// a box that shrinks to fit (where the block is kept only while box
// building gives its container the size it gave before). A wrapper whose
// child's margin joins what stands outside it (its container's margin, or
// the block above) is laid out again.
// A kept box holding an absolute box whose content reaches below it: the
// absolute box is placed after the kept one, as in a full layout, and what
// it reaches joins the kept box's container's content rectangle no sooner.
TEST_F(IncrementalLayoutTest, AKeptBoxAddsWhatItsLayoutLeftNotWhatAbsoluteBoxesAddedSince) {
  const char16_t* const pages[] = {
      // The absolute box inside an empty block.
      u"<div id=k><p style='position:absolute'>aa</p></div>",
      // An absolute box kept, itself holding one placed lower.
      u"<p id=k style='position:absolute'>aa<span style='position:absolute;top:100px'>bb</span></p>",
  };
  for (const char16_t* page : pages) {
    SCOPED_TRACE(StringToUtf8(page));
    Load((u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} p{margin:5px 0}</style>"
          u"<div id=c><div id=a style='height:4px'></div>" +
          String(page) + u"</div>")
             .c_str());
    Change(u"a", u"height:0");
    EXPECT_EQ(byId(*Doc, u"k")->FKeptInPass, Doc->FLayoutPassNumber);
    EXPECT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
    EXPECT_EQ(ExtentDump(*Doc), ExtentDump(*Full));
  }
}

// A text inside an inline takes other content: the block whose lines hold
// it is laid out again, also when that block stands inside an inline, and
// what follows moves when its height changed.
TEST_F(IncrementalLayoutTest, TextChangedInsideAnInlineLaysOutAsAFullLayout) {
  const struct {
    const char16_t *Page, *Text;
  } cases[] = {
      {u"<p>aa <span><b id=t>bb</b></span> cc<br>dddddddddd</p>", u"b"},
      {u"<b><pre>aa <span id=t>bb</span>\neeeeeeeeee</pre>zz</b>", u"bb dd"},
      {u"<b><pre>aa <span id=t>bb</span>\neeeeeeeeee</pre>zz</b>", u"bb\ndd"},
      {u"<i style='border-bottom:3px solid'>xx<div>aa <span id=t>bb</span> cc</div>yy</i>", u"bb dd ee ff gg hh ii"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Page) + " <- " + StringToUtf8(c.Text));
    Load((u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} p{margin:4px 0} div{width:100px}</style>"
          u"<div id=c><p>before</p>" +
          String(c.Page) + u"<p>after</p></div><p id=end>end</p>")
             .c_str());
    // The child lists as the last layout saw them (another document's
    // parse moves the stamp on).
    Doc->NeedRecalc = true;
    Doc->CalcSize(800, 600);
    for (THtDocument* d : {Doc.get(), Full.get()}) {
      byId(*d, u"t")->NextNode()->SetContent(c.Text);
      d->CalcSize(800, 600);
    }
    // Laid out in place: the pass neither laid out nor kept the boxes after.
    EXPECT_NE(byId(*Doc, u"end")->FKeptInPass, Doc->FLayoutPassNumber);
    EXPECT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
    EXPECT_EQ(ExtentDump(*Doc), ExtentDump(*Full));
  }
}

TEST_F(IncrementalLayoutTest, WrappersAndBlocksInsideInlinesKeepTheirLayout) {
  enum TKept { No, Yes, Either };
  const struct {
    const char16_t* Box;  // holds #k, and #t after it
    TKept Kept;
  } cases[] = {
      {u"<div id=k><div><p>aa bb</p><p>cc</p></div></div><p id=t>dd</p>", No},
      {u"<p>zz</p><div id=k><div><p>aa bb</p><p>cc</p></div></div><p id=t>dd</p>", No},
      {u"<div><div id=k><p>aa</p></div><p id=t>dd</p></div>", No},
      {u"<p id=t>dd</p><div id=k><div><p>aa</p></div></div><p>ee</p>", No},
      {u"<div style='padding-top:1px'><div id=k><p>aa</p><p>bb</p></div><p id=t>dd</p></div>", Yes},
      {u"<div><span style='padding-right:2px'>ee<div id=k>ff gg</div>hh</span><p id=t>dd</p></div>", Yes},
      {u"<div style='float:left'><span style='margin-right:2px'>ee<div id=k>ff</div></span><div id=t>uu vv</div></div>",
       Either},
      {u"<div style='display:inline-block'><b><i style='border-right:3px solid'>ee<div id=k>f</div></i></b>"
       u"<p id=t>dd</p></div>",
       Either},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Box));
    Load((u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} p{margin:6px 0}</style>" + String(c.Box)).c_str());
    for (const char16_t* css : {u"height:20px", u"margin-top:9px", u"margin-bottom:15px", u"font-size:20px", u""}) {
      SCOPED_TRACE(StringToUtf8(css));
      // Whether the pass kept #k or laid it out again; unless #t alone was
      // laid out where it stands (a change that only moves what follows,
      // or hands the widest back), when the pass never came to #k and its
      // mark stays as set here.
      constexpr int kUntouched = -2;
      byId(*Doc, u"k")->FKeptInPass = kUntouched;
      Change(u"t", css);
      if (const int kept = byId(*Doc, u"k")->FKeptInPass; c.Kept != Either && kept != kUntouched) {
        EXPECT_EQ(kept == Doc->FLayoutPassNumber, c.Kept == Yes);
      }
      ASSERT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
      ASSERT_EQ(ExtentDump(*Doc), ExtentDump(*Full));
    }
    for (THtDocument* d : {Doc.get(), Full.get()}) {
      TElement* p = d->CreateElement(u"p").release();
      d->BodyElement->Add(p);
      p->SetInnerText(u"ww");
      d->CalcSize(800, 600);
    }
    EXPECT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
    EXPECT_EQ(ExtentDump(*Doc), ExtentDump(*Full));
  }
}

namespace {

// Appends into long blocks, as an application adding to a page piece by
// piece runs them, with a layout after most: a block holding at least
// kResumedLines lines goes on from its last line instead of placing its
// children again, which only the conditions it checks make sound.
const char16_t* const kAppendSheet =
    u"body{margin:8px;font:10px/1 Ahem} p{margin:5px 0} .m{margin:9px 0} .n{margin:-4px 0 6px} .pd{padding:3px 0}"
    u" .bd{border:2px solid} .ib{display:inline-block;width:30px} .fl{float:left;width:20px} .cl{clear:both}"
    u" li{margin:2px 0} ol{counter-reset:c} ol>li{counter-increment:c} ol>li::before{content:counter(c) '.'}"
    u" .af::after{content:'!'} .bf::before{content:'>'} .pc{margin:2% 0} .ti{text-indent:5px} .h{height:200px}"
    u" .ov{overflow:hidden} .e:empty{height:4px} .lc>p:last-child{margin-bottom:12px} .big{font-size:20px}"
    u" .ab{position:absolute;left:3px} .w{width:50%} .il{display:inline}";

const char16_t* const kLongTags[] = {u"div", u"ul", u"ol", u"section", u"div"};
const char16_t* const kLongClasses[] = {u"",   u"",   u"",   u"",   u"pd", u"bd",  u"m", u"n", u"h",
                                        u"ov", u"ti", u"af", u"bf", u"pc", u"big", u"w", u"cl", u"lc"};
// Children as markup: blocks with and without margins, empty ones,
// inline text and boxes, nested blocks, list items; on some pages the
// last two, a float and an absolute box, too.
const char16_t* const kChildren[] = {u"<p>aa bb</p>",
                                     u"<p>aa bb</p>",
                                     u"<div class=m>cc</div>",
                                     u"<div class=n></div>",
                                     u"dd ee ",
                                     u"<span>ff</span>",
                                     u"<div class='pd bd'><p>gg</p></div>",
                                     u"<li>hh</li>",
                                     u"<div class=e></div>",
                                     u"<div class=ib>jj</div>",
                                     u"<p class=m>kk ll mm nn oo pp qq rr ss tt uu vv ww</p>",
                                     u"<div><div class=m>xx</div></div>",
                                     u"<div class=cl>zz</div>",
                                     u"<p class=fl>ii</p>",
                                     u"<p class=ab>yy</p>"};
// What an append adds: a tag, a class and a text or inner markup.
const char16_t* const kAppendTags[] = {u"p", u"div", u"li", u"p", u"div", u"section", u"p", u"span"};
const char16_t* const kAppendClasses[] = {u"",  u"",   u"",   u"",    u"",   u"",   u"m",  u"n",
                                          u"m", u"pd", u"bd", u"e",   u"ib", u"fl", u"ab", u"cl",
                                          u"n", u"big", u"af", u"il", u"pc", u"bd", u"pd", u"e"};
const char16_t* const kAppendTexts[] = {u"", u"aa", u"bb cc dd", u"ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt"};
const char16_t* const kAppendMarkup[] = {u"<p>aa</p><p class=m>bb</p>", u"cc <b>dd</b>", u"<div class=n></div>",
                                         u"<li>ee</li>"};

enum class TAppendKind : uint8_t {
  akElement,   // an element with text, appended to a long block
  akElement2,  // the same, more often
  akElement3,
  akMarkup,    // an element appended, then given inner markup
  akText,      // a text node appended
  akNested,    // an element appended to the last child of a long block
  akTextEdit,  // the content of a text already there
  akClass,     // the class of a child of a long block
  akDelete,    // a child of a long block
  akWidth,     // the viewport's width
  akAddHTML,   // markup of one element added to a long block (AddHTML)
  akBuilt,     // an element given inner markup before it is appended
  akCount
};

struct TAppendStep {
  TAppendKind Kind;
  uint32_t A, B, C;
  bool Layout;  // a layout after the step
};

std::string describe(const std::vector<TAppendStep>& Steps) {
  std::ostringstream out;
  out << "{";
  for (const TAppendStep& s : Steps)
    out << "{TAppendKind(" << int(s.Kind) << ")," << s.A << "u," << s.B << "u," << s.C << "u,"
        << (s.Layout ? "true" : "false") << "},";
  return out.str() + "}";
}

template <size_t N>
const char16_t* pickOf(const char16_t* const (&Table)[N], uint32_t I) {
  return Table[I % N];
}

// BodyTags false: the markup names no body tag (the document is its own
// body).
String appendPage(uint32_t Seed, bool BodyTags = true) {
  std::mt19937 rng(Seed);
  String body;
  const uint32_t kinds = uint32_t(std::size(kChildren)) - (rng() % 4 ? 2 : 0);
  const int blocks = 1 + int(rng() % 3);
  for (int b = 0; b < blocks; ++b) {
    const char16_t* tag = pickOf(kLongTags, rng());
    body += u"<" + String(tag) + u" id=c" + Utf8ToString(std::to_string(b)) + u" class='" +
            String(pickOf(kLongClasses, rng())) + u"'>";
    const int n = 14 + int(rng() % 20);
    for (int i = 0; i < n; ++i) body += kChildren[rng() % kinds];
    // Mostly a block last, as the pass that may go on from it needs.
    if (rng() % 4) body += u"<p>end</p>";
    body += u"</" + String(tag) + u">";
    if (rng() % 2) body += u"<p>after</p>";
  }
  for (int i = 0; i < int(rng() % 20); ++i) body += kChildren[rng() % kinds];
  if (!BodyTags) return u"<!DOCTYPE html><style>" + String(kAppendSheet) + u"</style>" + body;
  return u"<!DOCTYPE html><style>" + String(kAppendSheet) + u"</style><body id=body>" + body + u"</body>";
}

std::vector<TAppendStep> appendSteps(std::mt19937& Rng, int Count) {
  std::vector<TAppendStep> steps;
  for (int i = 0; i < Count; ++i) {
    // Appends most of the time; the other edits now and then.
    const uint32_t k = Rng() % 18;
    const TAppendKind kind = k < 10   ? TAppendKind(k % 6)
                             : k < 14 ? TAppendKind(6 + (k - 10) % 4)
                                      : (k % 2 ? TAppendKind::akBuilt : TAppendKind::akAddHTML);
    const uint32_t a = uint32_t(Rng()), b = uint32_t(Rng()), c = uint32_t(Rng());
    steps.push_back({kind, a, b, c, Rng() % 5 != 0});
  }
  return steps;
}

// The long blocks of a page (the body among them), in document order.
std::vector<TElement*> longBlocks(THtDocument& Doc) {
  std::vector<TElement*> out;
  for (const char16_t* id : {u"c0", u"c1", u"c2", u"body"})
    if (TElement* e = byId(Doc, id)) out.push_back(e);
  // A page without a body tag: the document is its own body.
  if (!byId(Doc, u"body")) out.push_back(Doc.Body());
  return out;
}

std::vector<TElement*> childElements(TElement& E) {
  std::vector<TElement*> out;
  for (int i = 0; i < E.Count(); ++i)
    if (auto* c = AsElement(E.GetNode(i))) out.push_back(c);
  return out;
}

void applyAppend(THtDocument& Doc, const TAppendStep& S, int& Width) {
  std::vector<TElement*> blocks = longBlocks(Doc);
  TElement* block = blocks[S.A % blocks.size()];
  // Mostly the block the last append went to, as a script adding to one
  // list at a time does.
  if (S.A % 8 != 0) block = blocks.front();
  std::vector<TElement*> kids = childElements(*block);
  auto fresh = [&](TElement* Parent) {
    TElement* e = Doc.CreateElement(pickOf(kAppendTags, S.B)).release();
    if (const char16_t* c = pickOf(kAppendClasses, S.B / 8); *c) e->SetAttribute(u"class", c);
    Parent->Add(e);
    return e;
  };
  switch (S.Kind) {
    case TAppendKind::akElement:
    case TAppendKind::akElement2:
    case TAppendKind::akElement3:
      if (const char16_t* t = pickOf(kAppendTexts, S.C); *t) fresh(block)->SetInnerText(t);
      else fresh(block);
      break;
    case TAppendKind::akMarkup: fresh(block)->SetInnerHTML(pickOf(kAppendMarkup, S.C)); break;
    case TAppendKind::akText: block->Add(Doc.CreateTextNode(pickOf(kAppendTexts, S.C + 1)).release()); break;
    case TAppendKind::akNested:
      if (!kids.empty() && !kids.back()->IsText()) fresh(kids.back())->SetInnerText(pickOf(kAppendTexts, S.C));
      break;
    case TAppendKind::akTextEdit:
      if (!kids.empty()) {
        TElement* k = kids[S.B % kids.size()];
        if (k->IsText()) k->SetContent(pickOf(kAppendTexts, S.C));
        else k->SetInnerText(pickOf(kAppendTexts, S.C));
      }
      break;
    case TAppendKind::akClass:
      if (!kids.empty() && !kids[S.B % kids.size()]->IsText())
        kids[S.B % kids.size()]->SetAttribute(u"class", pickOf(kAppendClasses, S.C));
      break;
    case TAppendKind::akDelete:
      // The last child more often than any other: it is the one a resumed
      // pass goes on after.
      if (!kids.empty()) block->DeleteChild(S.B % 2 ? kids.back() : kids[S.C % kids.size()]);
      break;
    case TAppendKind::akWidth: Width = Width == 800 ? 500 + int(S.C % 200) : 800; break;
    case TAppendKind::akAddHTML: {
      const char16_t* tag = pickOf(kAppendTags, S.B);
      block->AddHTML(u"<" + String(tag) + u" class='" + pickOf(kAppendClasses, S.B / 8) + u"'>" +
                     pickOf(kAppendMarkup, S.C) + u"</" + tag + u">");
      break;
    }
    case TAppendKind::akBuilt: {
      TElement* e = Doc.CreateElement(pickOf(kAppendTags, S.B)).release();
      if (const char16_t* c = pickOf(kAppendClasses, S.B / 8); *c) e->SetAttribute(u"class", c);
      e->SetInnerHTML(pickOf(kAppendMarkup, S.C));
      block->Add(e);
      break;
    }
    case TAppendKind::akCount: break;
  }
}

// Dump with every number to 1/100, as the box dump writes them: sums
// taken in another order (what a pass that goes on from the end adds to
// what it kept) differ in the last bits.
std::string roundedNumbers(const std::string& Dump) {
  std::string out;
  for (size_t i = 0; i < Dump.size();) {
    const char c = Dump[i];
    const bool starts = (c >= '0' && c <= '9') || (c == '-' && i + 1 < Dump.size() && Dump[i + 1] >= '0' &&
                                                   Dump[i + 1] <= '9');
    if (!starts) {
      out += c;
      ++i;
      continue;
    }
    size_t end = i;
    const double v = std::stod(Dump.substr(i), &end);
    out += StringToUtf8(FastFloatToStr(float(v), 2));
    i += end;
  }
  return out;
}

// Empty when every layout of the edited page left what a full layout of
// the same tree leaves, and the end laid out as a fresh parse; else the
// first difference. Resumed counts the layouts in which a long block went
// on from its last line.
std::string checkAppends(const THtCanvasClass* Canvas, const String& Page, const std::vector<TAppendStep>& Steps,
                         int* Resumed = nullptr) {
  THtDocument doc(Canvas, false), full(Canvas, false);
  full.EnableIncrementalLayout = false;
  int width = 800;
  for (THtDocument* d : {&doc, &full}) {
    d->Parse(Page);
    d->CalcSize(width, 600);
  }
  for (size_t i = 0; i < Steps.size(); ++i) {
    const TAppendStep& s = Steps[i];
    int w = width;
    for (THtDocument* d : {&doc, &full}) {
      w = width;
      applyAppend(*d, s, w);
    }
    width = w;
    if (!s.Layout) continue;
    // The last run of the block appended to, as the last layout left it,
    // set off by a fraction a pass placing it again would take back: what
    // stays shows the pass went on after it.
    THtLineBlock* last = nullptr;
    TElement* block = nullptr;
    float left = 0;
    if (s.Kind <= TAppendKind::akText || s.Kind == TAppendKind::akAddHTML || s.Kind == TAppendKind::akBuilt) {
      std::vector<TElement*> blocks = longBlocks(doc);
      block = s.A % 8 != 0 ? blocks.front() : blocks[s.A % blocks.size()];
      if (block->SelfFlow && block->SelfFlow->LastBlock) {
        last = block->SelfFlow->LastBlock;
        left = last->Left;
        last->Left = left + 0.25f;
      }
    }
    for (THtDocument* d : {&doc, &full}) d->CalcSize(width, 600);
    // A pass that built the block's content again may have freed the run
    // (a text's runs are made anew): it is read only while still chained.
    bool chained = false;
    if (last && block->SelfFlow)
      for (THtLineBlock* r = block->SelfFlow->FirstBlock; r && !chained; r = r->NextBlock()) chained = r == last;
    if (chained && last->Left == left + 0.25f) {
      last->Left = left;
      if (Resumed) ++*Resumed;
    }
    const std::string step = "after step " + std::to_string(i + 1);
    if (std::string got = LayoutDump(doc), want = LayoutDump(full); got != want)
      return DumpDifference(step + ", the boxes differ from a full layout's", got, want);
    if (std::string got = roundedNumbers(ExtentDump(doc)), want = roundedNumbers(ExtentDump(full)); got != want)
      return DumpDifference(step + ", the extents differ from a full layout's", got, want);
  }
  doc.CalcSize(width, 600);
  return FreshParseDifference(Canvas, doc, width, 600);
}

// Appends the seeds once found laying out otherwise than a full layout,
// cut to their fewest steps.
struct TFoundAppends {
  uint32_t Seed;
  std::vector<TAppendStep> Steps;
};
const TFoundAppends kFoundAppends[] = {
    // Absolute boxes, one inside another, appended; the pass after the
    // next append went on from the end and placed the outer one again.
    {1232,
     {{TAppendKind::akElement2, 2868791538u, 1526079862u, 166949721u, false},
      {TAppendKind::akNested, 2288567029u, 3201321905u, 1226924015u, false},
      {TAppendKind::akElement, 505511268u, 1440484290u, 3472009644u, true},
      {TAppendKind::akElement2, 1889257979u, 2568239108u, 2798116069u, true}}},
    // An absolute box appended into the last, empty child; then an empty
    // block above it loses its height.
    {1804,
     {{TAppendKind::akNested, 2433989402u, 686248627u, 388434875u, true},
      {TAppendKind::akClass, 2282983245u, 2143616027u, 3524973116u, true}}},
    // An empty float appended into the last, empty block; a later pass
    // kept that block, and the float's place no longer reached its block
    // container's content height.
    {20390,
     {{TAppendKind::akNested, 1821635672u, 1019469417u, 4129717936u, true},
      {TAppendKind::akClass, 2229007432u, 2454021391u, 2291643971u, true}}},
    // An absolute box appended, then one inside it: once the outer one's
    // line lay before where the pass went on, placing it again handed on
    // what the inner one had added to its content rectangle.
    {11117,
     {{TAppendKind::akMarkup, 171486054u, 2372250934u, 2951450538u, false},
      {TAppendKind::akNested, 1309255441u, 4175018800u, 310422583u, true},
      {TAppendKind::akMarkup, 1378938935u, 2038462713u, 3575438116u, true},
      {TAppendKind::akElement2, 2378128253u, 3437084761u, 513970671u, true},
      {TAppendKind::akElement, 3178464725u, 639467276u, 4079500635u, true}}},
    // An empty block with a percentage margin: its height, worked out
    // from its rectangle low on the page, came out a hair off 0, and the
    // empty block after it joined margins with it as with a full one.
    {10172,
     {{TAppendKind::akElement3, 587127450u, 2332138560u, 91178750u, true},
      {TAppendKind::akText, 1681056265u, 1959156584u, 2270242571u, true},
      {TAppendKind::akElement, 802694792u, 1923396454u, 2115416968u, true},
      {TAppendKind::akMarkup, 928058256u, 2811997270u, 4026978882u, true},
      {TAppendKind::akClass, 2151482129u, 4121474937u, 2320189280u, false},
      {TAppendKind::akElement, 3379171495u, 3798421297u, 1561056113u, false},
      {TAppendKind::akElement2, 1769522665u, 1319126186u, 3287422329u, true},
      {TAppendKind::akClass, 1825979782u, 1793175321u, 2620608352u, true}}},
    // An absolute box turned static by a class: the block after it, whose
    // first child's margin joined its own, was kept with that margin, which
    // now meets the bottom margin of the block above.
    {2781,
     {{TAppendKind::akElement, 1479482083u, 1321597617u, 3908214807u, false},
      {TAppendKind::akElement2, 2966379654u, 1818209894u, 2631166076u, true},
      {TAppendKind::akElement3, 2409408535u, 2757125666u, 3246834860u, false},
      {TAppendKind::akText, 470106380u, 4131861428u, 2040651745u, true},
      {TAppendKind::akMarkup, 1448394878u, 3836270940u, 1282066584u, true},
      {TAppendKind::akMarkup, 1395447228u, 2208776621u, 3337323516u, true},
      {TAppendKind::akElement3, 1766976780u, 1261126511u, 610554976u, true},
      {TAppendKind::akElement, 2815200781u, 2694384619u, 2757039489u, true},
      {TAppendKind::akClass, 2216234355u, 1543871166u, 3376327999u, true}}},
    // The same, with a text edit and a deletion between.
    {2918,
     {{TAppendKind::akText, 724720772u, 63793121u, 2582371593u, true},
      {TAppendKind::akElement3, 2290271279u, 3698599743u, 3873456688u, true},
      {TAppendKind::akElement2, 3317672827u, 2992460565u, 96522171u, true},
      {TAppendKind::akElement3, 277199638u, 2720580967u, 833118730u, true},
      {TAppendKind::akMarkup, 2438169278u, 2646139274u, 553001762u, true},
      {TAppendKind::akElement, 3420145873u, 494497911u, 1166467224u, true},
      {TAppendKind::akDelete, 3252280549u, 1985002350u, 2214306631u, false},
      {TAppendKind::akMarkup, 2878449818u, 2626523901u, 3954218819u, false},
      {TAppendKind::akTextEdit, 3861127627u, 2193279206u, 688211844u, true},
      {TAppendKind::akClass, 1716322908u, 1730613615u, 1617444543u, true}}},
    // A width change among appends: the root flow's height, summed in
    // another order by a pass that kept boxes, lay a hair above a whole
    // pixel, and the page came out a pixel taller.
    {471,
     {{TAppendKind::akDelete, 1631949335u, 3620027821u, 4182636262u, true},
      {TAppendKind::akWidth, 3938146516u, 3564093610u, 2220369256u, true},
      {TAppendKind::akElement2, 3770675859u, 289978358u, 3903765570u, true},
      {TAppendKind::akElement2, 3615934483u, 1118921645u, 1592125216u, true},
      {TAppendKind::akElement, 2865634051u, 2858517168u, 204826618u, true},
      {TAppendKind::akElement3, 117550909u, 962945442u, 362577871u, true},
      {TAppendKind::akText, 1288416571u, 3083611420u, 3075319934u, true},
      {TAppendKind::akElement2, 3329436955u, 4190109958u, 1353647655u, true}}},
    // An empty block with percentage margins, then the last block, made
    // shorter: the empty block's line reaches down by its bottom margin,
    // which lies in the margin the last block joined, and the container's
    // height summed again for the shorter block counted all of it.
    {900476,
     {{TAppendKind::akDelete, 851444698u, 1008652323u, 4222490612u, true},
      {TAppendKind::akDelete, 3898111392u, 7796936u, 3725916475u, true},
      {TAppendKind::akElement3, 904302474u, 3656949643u, 1620360198u, true},
      {TAppendKind::akElement2, 741332415u, 3920203060u, 1721226234u, true},
      {TAppendKind::akElement2, 2963898253u, 495536395u, 1417632565u, true},
      {TAppendKind::akElement, 1176427615u, 3846814615u, 2983886233u, true},
      {TAppendKind::akElement, 3892407701u, 1909534111u, 994126573u, false},
      {TAppendKind::akNested, 3022002361u, 3984113248u, 2990745656u, false},
      {TAppendKind::akWidth, 2718393178u, 3185465819u, 2144115636u, false},
      {TAppendKind::akElement2, 1388867767u, 3069321579u, 2541320274u, true},
      {TAppendKind::akWidth, 1021576263u, 2814378083u, 4119752209u, true},
      {TAppendKind::akDelete, 2245886469u, 2947440244u, 1299008767u, true},
      {TAppendKind::akClass, 3514388486u, 1254930049u, 2990527706u, true}}},
    // Empty blocks with a negative margin first in a long block, whose
    // margins its top one joins up to the body's: the pass going on after
    // an append took what the kept lines reached of the scroll area before
    // the joined margin moved the block back up, 4 px too low.
    {904699,
     {{TAppendKind::akMarkup, 1613680136u, 2028620915u, 2022855348u, false},
      {TAppendKind::akElement2, 398334868u, 3323152782u, 1198635187u, true},
      {TAppendKind::akTextEdit, 1653576441u, 915108304u, 3923475319u, true},
      {TAppendKind::akElement2, 1219785820u, 414107572u, 3554502582u, false},
      {TAppendKind::akElement, 2219174875u, 3964849764u, 1646202718u, true},
      {TAppendKind::akMarkup, 1432772571u, 3292306108u, 264127640u, true},
      {TAppendKind::akElement, 1182274319u, 2595361729u, 2316243892u, true}}},
    // A float last in a long block, a block appended after it: the float's
    // content was laid out where its run stood before the pass (which the
    // check sets off by a fraction) and reached the scroll area from there.
    {904733,
     {{TAppendKind::akDelete, 2290579988u, 259740749u, 2331917698u, true},
      {TAppendKind::akElement2, 3125733751u, 3139297188u, 523737542u, true},
      {TAppendKind::akWidth, 470824887u, 3493492328u, 51948087u, true},
      {TAppendKind::akElement, 1769800715u, 856137898u, 3173241095u, true},
      {TAppendKind::akText, 872993073u, 4158804347u, 533843462u, true},
      {TAppendKind::akElement2, 2550538041u, 698070635u, 2004734391u, false},
      {TAppendKind::akNested, 516259235u, 927421392u, 3748654743u, true},
      {TAppendKind::akClass, 3477488332u, 3220614471u, 1644939403u, true},
      {TAppendKind::akElement3, 166071616u, 2427066692u, 413255355u, true}}},
};

}  // namespace

TEST_F(IncrementalLayoutTest, FoundAppendsLayOutAsAFullLayout) {
  for (const TFoundAppends& f : kFoundAppends)
    EXPECT_EQ(checkAppends(Doc->CanvasClass, appendPage(f.Seed), f.Steps), "") << "seed " << f.Seed;
}

// Seeded pages of long blocks, each given appends of paragraphs, inline
// text, blocks with margins and nested content, with other edits between
// now and then. 60 seeds from 1, or TARNWICK_SEEDS from TARNWICK_SEED.
TEST_F(IncrementalLayoutTest, RandomAppendsToLongBlocksLayOutAsAFullLayout) {
  const uint32_t first = FirstSweepSeed(), count = SweepSeedCount(60);
  int resumed = 0;
  for (uint32_t seed = first; seed < first + count; ++seed) {
    std::mt19937 rng(seed);
    // Every fourth page names no body tag.
    const String page = appendPage(seed, seed % 4 != 0);
    std::vector<TAppendStep> steps = appendSteps(rng, 24);
    auto fails = [&](const std::vector<TAppendStep>& s) { return !checkAppends(Doc->CanvasClass, page, s).empty(); };
    const std::string failure = checkAppends(Doc->CanvasClass, page, steps, &resumed);
    if (failure.empty()) continue;
    for (bool cut = true; cut;) {
      cut = false;
      for (size_t i = 0; i < steps.size(); ++i) {
        std::vector<TAppendStep> fewer = steps;
        fewer.erase(fewer.begin() + long(i));
        if (fails(fewer)) {
          steps = std::move(fewer);
          cut = true;
          --i;
        }
      }
    }
    ADD_FAILURE() << "seed " << seed << ": " << failure << "\n  fewest steps: " << describe(steps);
  }
  // The sweep is no oracle of the pass that goes on from a block's end
  // unless that pass ran.
  EXPECT_GT(resumed, int(count / 2));
}

}  // namespace ht::testing

namespace ht::testing {

namespace {

// One step of an application's edits to a page of paragraphs: a paragraph
// appended to the body with its text, the middle paragraph's text set
// (SetInnerText) or its text node's content set, longer and shorter by
// turns; with a layout after it or not.
enum class TPageEdit { peAppend, peInnerText, peTextContent };
struct TPageStep {
  TPageEdit Edit;
  bool Layout;
};

const char16_t* const kLongText =
    u"aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt uu vv ww xx yy zz aa bb cc dd ee ff gg";

void applyPageEdit(THtDocument& Doc, TPageEdit Edit, int Step) {
  TElement* body = Doc.Body();
  const String text = Step % 2 ? String(u"aa bb") : String(kLongText);
  switch (Edit) {
    case TPageEdit::peAppend: {
      TElement* p = Doc.CreateElement(u"p").release();
      body->Add(p);
      p->SetInnerText(text);
      break;
    }
    case TPageEdit::peInnerText:
    case TPageEdit::peTextContent: {
      // Longer and shorter by turns, so that each edit changes the text.
      // The middle paragraph: of the middle section, on a page of sections.
      auto* p = AsElement(body->GetNode(body->Count() / 2));
      while (p->Tag() == u"section") p = AsElement(p->GetNode(p->Count() / 2));
      auto* t = static_cast<TTextElement*>(AsElement(p->GetNode(0)));
      const String other = t->Content() == kLongText ? String(u"aa bb") : String(kLongText);
      if (Edit == TPageEdit::peInnerText) p->SetInnerText(other);
      else t->SetContent(other);
      break;
    }
  }
}

}  // namespace

// Appends and text changes, in any order, lay out only what they touched:
// the boxes built, the content laid out and the lines laid out are the
// same on a page of 100 paragraphs and on one of 1,000, and every layout
// leaves what a full layout leaves. (Each document runs its sequence on
// its own: a child list changed in another document counts as a change
// here, which the in-place layout of a text change then does not trust.)
TEST_F(IncrementalLayoutTest, EditsLayOutOnlyWhatTheyTouched) {
  using E = TPageEdit;
  const std::vector<TPageStep> sequences[] = {
      {{E::peAppend, true}, {E::peAppend, true}, {E::peAppend, true}, {E::peAppend, true}},
      {{E::peInnerText, true}, {E::peInnerText, true}, {E::peTextContent, true}, {E::peTextContent, true}},
      // An append after a text change laid out in place goes on from the
      // body's last line, which the change moved.
      {{E::peInnerText, true}, {E::peAppend, true}, {E::peAppend, true}, {E::peInnerText, true}},
      {{E::peTextContent, true}, {E::peAppend, true}, {E::peInnerText, true}, {E::peAppend, true}},
      {{E::peAppend, true}, {E::peInnerText, true}, {E::peAppend, true}, {E::peTextContent, true}},
      // Two edits laid out together.
      {{E::peTextContent, false}, {E::peAppend, true}, {E::peInnerText, false}, {E::peAppend, true}},
      {{E::peAppend, false}, {E::peInnerText, true}, {E::peAppend, true}},
  };
  // With a word wider than the page first, the paragraph edited never
  // holds the flow's widest line nor its widest content; without it, the
  // long text holds both, and when it shrinks they are sought again among
  // the other paragraphs, and so on up the containers. The paragraphs
  // stand in the body, or in four sections of the body as a book's
  // chapters do, each led by such a word or not; the paragraphs' margins
  // join through the sections' edges (appends go to the body, after the
  // sections).
  auto page = [](int Paragraphs, bool Sections, bool Wide) {
    const String wide = Wide ? u"<p>" + String(100, u'w') + u"</p>" : String();
    String html = u"<!DOCTYPE html><style>body{margin:8px;font:10px/1 Ahem} p{margin:5px 0}</style><body>" + wide;
    for (int i = 0; i < Paragraphs; ++i) {
      if (Sections && i % (Paragraphs / 4) == 0) html += (i ? u"</section><section>" : u"<section>") + wide;
      html += u"<p>aa bb cc</p>";
    }
    if (Sections) html += u"</section>";
    return html;
  };
  // Runs the sequence on D, answering the boxes built, content laid out
  // and lines laid out, and the dumps after each layout.
  auto run = [](THtDocument& D, const std::vector<TPageStep>& Steps, std::vector<std::string>& Dumps) {
    // A first edit after the first layout, not counted: a short paragraph,
    // so that the edited one's long text is the page's widest.
    applyPageEdit(D, E::peAppend, 1);
    D.CalcSize(800, 600);
    const uint64_t boxes = BoxesBuiltCount(), layouts = ContentLayoutCount(), lines = LinesLaidOutCount();
    for (size_t i = 0; i < Steps.size(); ++i) {
      applyPageEdit(D, Steps[i].Edit, int(i));
      if (!Steps[i].Layout) continue;
      D.CalcSize(800, 600);
      Dumps.push_back(LayoutDump(D) + ExtentDump(D));
    }
    return std::vector<uint64_t>{BoxesBuiltCount() - boxes, ContentLayoutCount() - layouts,
                                 LinesLaidOutCount() - lines};
  };
  for (size_t s = 0; s < 4 * std::size(sequences); ++s) {
    const bool sections = s % (2 * std::size(sequences)) >= std::size(sequences);
    const bool wide = s < 2 * std::size(sequences);
    const auto& sequence = sequences[s % std::size(sequences)];
    std::vector<uint64_t> work[2];
    for (const int paragraphs : {100, 1000}) {
      SCOPED_TRACE(::testing::Message() << "sequence " << s << ", " << paragraphs << " paragraphs");
      const String html = page(paragraphs, sections, wide);
      Load(html.c_str());
      std::vector<std::string> got, want;
      work[paragraphs == 100 ? 0 : 1] = run(*Doc, sequence, got);
      run(*Full, sequence, want);
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "layout " << i;
    }
    SCOPED_TRACE(::testing::Message() << "sequence " << s);
    EXPECT_EQ(work[0][0], work[1][0]) << "boxes built";
    EXPECT_EQ(work[0][1], work[1][1]) << "content layouts";
    EXPECT_EQ(work[0][2], work[1][2]) << "lines laid out";
  }
}

}  // namespace ht::testing

namespace ht::testing {

// A text set to what it already holds, through the paragraph or through
// its text, is no edit: the layout after it lays nothing out, and the page
// stays as it was.
TEST_F(IncrementalLayoutTest, TextSetToWhatItHoldsLaysNothingOut) {
  String html = u"<!DOCTYPE html><style>body{font:10px/1 Ahem}</style><body>";
  for (int i = 0; i < 100; ++i) html += u"<p>aa bb cc</p>";
  Load(html.c_str());
  TElement* p = AsElement(Doc->Body()->GetNode(50));
  auto* text = static_cast<TTextElement*>(AsElement(p->GetNode(0)));
  const std::string before = LayoutDump(*Doc);
  for (const bool throughText : {false, true, false}) {
    SCOPED_TRACE(throughText ? "through the text" : "through the paragraph");
    const uint64_t boxes = BoxesBuiltCount(), layouts = ContentLayoutCount(), lines = LinesLaidOutCount();
    if (throughText) text->SetContent(u"aa bb cc");
    else p->SetInnerText(u"aa bb cc");
    Doc->CalcSize(800, 600);
    EXPECT_EQ(BoxesBuiltCount() - boxes, 0u);
    EXPECT_EQ(ContentLayoutCount() - layouts, 0u);
    EXPECT_EQ(LinesLaidOutCount() - lines, 0u);
    EXPECT_EQ(LayoutDump(*Doc), before);
  }
}

}  // namespace ht::testing

namespace ht::testing {

// A restyle of every element, through the application's RecalcStyles or
// at each layout of a page with a length in viewport units, and a layout
// run through the application's own OnLayoutPass lay out what the edit
// beside them touched and no more: as many boxes built, contents and lines
// laid out as the edit alone, and the page as a full layout leaves it.
TEST_F(IncrementalLayoutTest, WholeRestylesLayOutOnlyWhatTheEditTouched) {
  struct TCase {
    const char* What;
    bool Vw, Hook, Recalc;
    int Edit;  // 0 none, 1 a paragraph's text, 2 a paragraph's padding
  };
  const TCase cases[] = {
      {"RecalcStyles alone", false, false, true, 0},
      {"RecalcStyles after a padding set", false, false, true, 2},
      {"a page in vw laid out again", true, false, false, 0},
      {"a page in vw after a text set", true, false, false, 1},
      {"a page in vw after a padding set", true, false, false, 2},
      {"OnLayoutPass alone", false, true, false, 0},
      {"OnLayoutPass after a text set", false, true, false, 1},
      {"OnLayoutPass and RecalcStyles after a padding set", true, true, true, 2},
  };
  // The work of the layout after the edit: boxes built, contents and lines
  // laid out.
  auto run = [this](const TCase& C) {
    String html = u"<!DOCTYPE html><style>body{margin:8px;font:10px/1 Ahem} p{margin:5px 0} h1{margin:10px 0}";
    if (C.Vw) html += u" h1{padding:0 2vw;font-size:3vw}";
    html += u"</style><body><h1>head</h1>";
    for (int i = 0; i < 1000; ++i) html += u"<p>aa bb cc</p>";
    Load(html.c_str());
    std::vector<uint64_t> work;
    for (THtDocument* d : {Doc.get(), Full.get()}) {
      if (C.Hook) d->OnLayoutPass = [](THtDocument& D) { D.LayoutPass(); };
      const uint64_t boxes = BoxesBuiltCount(), layouts = ContentLayoutCount(), lines = LinesLaidOutCount();
      auto* p = AsElement(d->Body()->GetNode(500));
      if (C.Edit == 1) p->SetInnerText(u"dd ee");
      if (C.Edit == 2) p->SetAttribute(u"style", u"padding:3px");
      if (C.Recalc) d->RecalcStyles();
      d->CalcSize(800, 600);
      if (d == Doc.get())
        work = {BoxesBuiltCount() - boxes, ContentLayoutCount() - layouts, LinesLaidOutCount() - lines};
    }
    const std::string got = LayoutDump(*Doc) + ExtentDump(*Doc), want = LayoutDump(*Full) + ExtentDump(*Full);
    EXPECT_EQ(got, want) << DumpDifference("differs from a full layout", got, want);
    return work;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::vector<uint64_t> alone = run({"the edit alone", false, false, false, c.Edit}), got = run(c);
    EXPECT_EQ(got[0], alone[0]) << "boxes built";
    EXPECT_EQ(got[1], alone[1]) << "content layouts";
    EXPECT_EQ(got[2], alone[2]) << "lines laid out";
  }
}

}  // namespace ht::testing

namespace ht::testing {

// An application's appends lay out the appended paragraph alone, and its
// markup set or added lays out the element it went into: the boxes built,
// content laid out and lines laid out are the same on a page of 100
// paragraphs and on one of 1,000. Whether the markup named the optional
// html and body tags makes no difference (without them the document is its
// own body). Every layout leaves what a full layout leaves.
TEST_F(IncrementalLayoutTest, MarkupEditsLayOutOnlyWhereTheyWentWithOrWithoutBodyTags) {
  enum TEdit { eAppendText, eAppendMarkup, eAddHTML, eInnerHTML, eInsertHTML };
  struct Sequence {
    const char* Name;
    std::vector<TEdit> Edits;
    // Whether the work is the same at both sizes: markup replaced or
    // inserted in a paragraph already laid out still lays out the page.
    bool Local;
  } const sequences[] = {
      {"appends with their text", {eAppendText, eAppendText, eAppendText}, true},
      {"appends given their markup", {eAppendMarkup, eAppendMarkup, eAppendText, eAppendMarkup}, true},
      {"markup added to the body", {eAddHTML, eAddHTML, eAppendText, eAddHTML}, true},
      {"a paragraph's markup set", {eInnerHTML, eInnerHTML, eAppendText}, false},
      {"markup inserted at a paragraph's start", {eInsertHTML, eAppendText, eInsertHTML}, false},
  };
  struct Head {
    const char16_t* Markup;
    bool OwnBody;  // the document is its own body
  } const heads[] = {
      {u"<!DOCTYPE html><style>body{margin:8px;font:10px/1 Ahem} p{margin:5px 0}</style><body>", false},
      {u"<style>body{margin:8px;font:10px/1 Ahem} p{margin:5px 0}</style>", true},
      {u"", true},  // no tag but the paragraphs'
  };
  auto apply = [](THtDocument& D, TEdit Edit, int Step) {
    TElement* body = D.Body();
    const String text = Step % 2 ? String(u"aa bb") : String(kLongText);
    switch (Edit) {
      case eAppendText:
      case eAppendMarkup: {
        TElement* p = D.CreateElement(u"p").release();
        body->Add(p);
        if (Edit == eAppendText) p->SetInnerText(text);
        else p->SetInnerHTML(u"aa <b>bb</b> " + text);
        break;
      }
      case eAddHTML: body->AddHTML(u"<p>aa <i>bb</i> " + text + u"</p>"); break;
      case eInnerHTML:
      case eInsertHTML: {
        auto* p = AsElement(body->GetNode(body->Count() / 2));
        if (Edit == eInnerHTML) p->SetInnerHTML(u"<b>cc</b> " + text);
        else p->InsertHTML(u"<b>dd</b> ");
        break;
      }
    }
  };
  for (const Head& head : heads)
    for (const Sequence& sequence : sequences) {
      SCOPED_TRACE(::testing::Message() << sequence.Name << ", page head '" << StringToUtf8(head.Markup) << "'");
      std::vector<uint64_t> work[2];
      for (const int paragraphs : {100, 1000}) {
        SCOPED_TRACE(::testing::Message() << paragraphs << " paragraphs");
        String html = head.Markup;
        for (int i = 0; i < paragraphs; ++i) html += u"<p>aa bb cc</p>";
        Load(html.c_str());
        ASSERT_EQ(Doc->Body() == Doc.get(), head.OwnBody);
        std::vector<std::string> got, want;
        for (THtDocument* d : {Doc.get(), Full.get()}) {
          // Not counted: the first append after the first layout.
          apply(*d, eAppendText, 1);
          d->CalcSize(800, 600);
          const uint64_t boxes = BoxesBuiltCount(), layouts = ContentLayoutCount(), lines = LinesLaidOutCount();
          for (size_t i = 0; i < sequence.Edits.size(); ++i) {
            apply(*d, sequence.Edits[i], int(i));
            d->CalcSize(800, 600);
            (d == Doc.get() ? got : want).push_back(LayoutDump(*d) + ExtentDump(*d));
          }
          if (d == Doc.get())
            work[paragraphs == 100 ? 0 : 1] = {BoxesBuiltCount() - boxes, ContentLayoutCount() - layouts,
                                               LinesLaidOutCount() - lines};
        }
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "layout " << i;
      }
      if (!sequence.Local) continue;
      EXPECT_EQ(work[0][0], work[1][0]) << "boxes built";
      EXPECT_EQ(work[0][1], work[1][1]) << "content layouts";
      EXPECT_EQ(work[0][2], work[1][2]) << "lines laid out";
    }
}

}  // namespace ht::testing

namespace ht::testing {

// A style element added after load (to the head or the body, or in markup
// set or inserted) applies at the next layout to every element of the
// page, before and after where it went, its pseudo-elements included; the
// edited page lays out as a fresh parse of the same markup.
TEST_F(IncrementalLayoutTest, AStyleSheetAddedAfterLoadAppliesAtTheNextLayout) {
  const char16_t* const heads[] = {
      u"<!DOCTYPE html><html><head><title>t</title></head><body><div id=box>x</div><p id=p>para</p><div id=end>e</div>",
      u"<div id=box>x</div><p id=p>para</p><div id=end>e</div>",  // no html, head or body tag
  };
  const char16_t* const sheet = u"<style>#box{width:100px} #p::before{content:'new '} #end{height:30px}</style>";
  enum TWay { wBody, wHead, wInner, wInsert, wBesideMarkup };
  for (const char16_t* page : heads)
    for (const TWay way : {wBody, wHead, wInner, wInsert, wBesideMarkup}) {
      SCOPED_TRACE(::testing::Message() << "way " << int(way) << ", page " << StringToUtf8(page));
      Load(page);
      if (way == wHead && !Doc->Head()) continue;
      TElement* end = byId(*Doc, u"end");
      switch (way) {
        case wBody: Doc->Body()->AddHTML(sheet); break;
        case wHead: Doc->Head()->AddHTML(sheet); break;
        case wInner: end->SetInnerHTML(String(sheet) + u"e"); break;
        case wInsert: end->InsertHTML(sheet); break;
        case wBesideMarkup: Doc->Body()->AddHTML(String(sheet) + u"<p>more</p>"); break;
      }
      Doc->CalcSize(800, 600);
      EXPECT_EQ(byId(*Doc, u"box")->OuterRect.Right - byId(*Doc, u"box")->OuterRect.Left, 100);
      EXPECT_EQ(byId(*Doc, u"end")->OuterRect.Bottom - byId(*Doc, u"end")->OuterRect.Top, 30);
      EXPECT_NE(byId(*Doc, u"p")->Before, nullptr);
      Full = std::make_unique<THtDocument>(Doc->CanvasClass, false);
      Full->Parse(Doc->Body() == Doc.get() ? Doc->GetInnerHTML() : Doc->GetOuterHTML());
      Full->CalcSize(800, 600);
      EXPECT_EQ(LayoutDump(*Doc), LayoutDump(*Full));
    }
}

}  // namespace ht::testing
