// The style pass over a loaded document, generated content and animated
// values. This suite sees computed style, not the canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "document/animation.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "trace_document.h"

namespace ht::testing {

namespace {

std::unique_ptr<THtDocument> load(const String& html) {
  auto doc = MakeTraceDocument();
  doc->Parse(html);
  return doc;
}

TElement* byId(THtDocument& doc, StringView id) {
  for (THtNode* n = &doc; n; n = n->NextNode())
    if (n->GetAttribute(u"id") == id) return dynamic_cast<TElement*>(n);
  return nullptr;
}

TElementStyle& styleOf(TElement* e) { return *ElementStyleOf(e); }

uint32_t colorOf(TElement* e) {
  uint32_t c = 0;
  styleOf(e).GetColorProp(cspColor, c, true, false);
  return c;
}

}  // namespace

TEST(StylePass, EveryElementIsStyledAndASecondPassOnlyWalks) {
  auto doc = load(u"<style>p { color: red } .b { display: none }</style><div><p id=p>x</p><p id=q class=b>y</p></div>");
  TElement* p = byId(*doc, u"p");
  ASSERT_TRUE(p);
  EXPECT_EQ(colorOf(p), 0xFFFF0000u);
  EXPECT_TRUE(p->HasFlag(efVisible));
  EXPECT_FALSE(byId(*doc, u"q")->HasFlag(efVisible));
  EXPECT_FALSE(doc->CalcStyle(doc->Styles.get()));
}

TEST(StylePass, StructuralPseudoClassesAreRecomputed) {
  auto doc = load(
      u"<style>p:first-of-type { color: red } p:only-of-type { color: blue }</style>"
      u"<div id=one><p id=only>a</p></div><div id=two><p id=first>b</p><p id=second>c</p></div>");
  EXPECT_EQ(colorOf(byId(*doc, u"only")), 0xFF0000FFu);
  EXPECT_EQ(colorOf(byId(*doc, u"first")), 0xFFFF0000u);
  EXPECT_NE(colorOf(byId(*doc, u"second")), 0xFFFF0000u);
  // A new first child: the old first loses first-of-type on the next pass.
  TElement* two = byId(*doc, u"two");
  auto fresh = doc->CreateElement(u"p");
  two->InsertAfter(nullptr, fresh.release());
  doc->RecalcStyles();
  EXPECT_NE(colorOf(byId(*doc, u"first")), 0xFFFF0000u);
}

TEST(StylePass, ZLevelsAndBlockification) {
  auto doc = load(
      u"<div id=c style='position:relative;z-index:2'><span id=z style='position:relative;z-index:5'>a</span>"
      u"<span id=big style='position:relative;z-index:200000000'>b</span></div>"
      u"<span id=f style='float:left'>c</span><div id=x style='position:absolute;display:flex'>d</div>"
      u"<div id=cell style='display:table-cell'>e</div><div id=rel style='position:relative'>f"
      u"<span id=z16 style='position:relative;z-index:5'>g</span></div>"
      u"<div style='display:flex'><span id=item1>i</span><span id=item2 style='display:inline-block'>j</span></div>"
      u"<span id=fi style='float:left;display:inline-flex'>h</span>");
  // The container is positioned (z 1) without being a stacking context.
  EXPECT_EQ(styleOf(byId(*doc, u"z16")).ZIndex, 16);
  EXPECT_EQ(styleOf(byId(*doc, u"z")).ZIndex, 15);
  EXPECT_EQ(styleOf(byId(*doc, u"big")).ZIndex, 300000000);
  EXPECT_EQ(styleOf(byId(*doc, u"f")).Display(), dsBlock);
  // Out of flow, a flex container stays one.
  EXPECT_EQ(styleOf(byId(*doc, u"x")).Display(), dsFlex);
  EXPECT_EQ(styleOf(byId(*doc, u"fi")).Display(), dsFlex);
  // An inline flex item is laid out as an inline block, one declared an
  // inline block as a block.
  EXPECT_EQ(styleOf(byId(*doc, u"item1")).Display(), dsInlineBlock);
  EXPECT_EQ(styleOf(byId(*doc, u"item2")).Display(), dsBlock);
  EXPECT_EQ(styleOf(byId(*doc, u"cell")).Display(), dsInlineBlock);
  EXPECT_TRUE(byId(*doc, u"cell")->HasFlag(efTableCell));
  TElement* rel = byId(*doc, u"rel");
  EXPECT_EQ(styleOf(rel).ZIndex, 1);
  // Listed in the nearest stacking context up the container chain.
  auto* ctx = dynamic_cast<TElement*>(rel->Container);
  while (ctx && !ctx->HasFlag(efStackingContext)) ctx = dynamic_cast<TElement*>(ctx->Container);
  ASSERT_TRUE(ctx);
  EXPECT_NE(std::find(ctx->FZLevels.begin(), ctx->FZLevels.end(), 1), ctx->FZLevels.end());
}

// Presentational attributes beat the built-in sheet and lose to author
// rules of any specificity and to the style attribute.
TEST(StylePass, PresentationalAttributesLoseToStyleSheets) {
  auto doc = load(
      u"<style>.g{color:green} p{background-color:blue} td{width:70px}</style>"
      u"<p id=a class=g color=red>a</p><p id=b bgcolor=red>b</p><div id=c color=red>c</div>"
      u"<div id=d color=red style='color:blue'>d</div>"
      u"<table><tr><td id=e width=30>e</td><th id=f width=30>f</th></tr></table>");
  struct Case {
    const char16_t* Id;
    uint32_t Color, Background;
    float Width;  // -1: not checked
  } const cases[] = {
      {u"a", 0xFF008000u, 0, -1},           // a class rule
      {u"b", 0, 0xFF0000FFu, -1},           // a type rule
      {u"c", 0xFFFF0000u, 0, -1},           // only the built-in sheet
      {u"d", 0xFF0000FFu, 0, -1},           // the style attribute
      {u"e", 0, 0, 70},                     // a type rule on a cell
      {u"f", 0, 0, 30},                     // no rule for the cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Id));
    TElement* e = byId(*doc, c.Id);
    ASSERT_TRUE(e);
    if (c.Color) {
      EXPECT_EQ(colorOf(e), c.Color);
    }
    if (c.Background) {
      EXPECT_EQ(styleOf(e).BackgroundColor(), c.Background);
    }
    if (c.Width >= 0) {
      EXPECT_EQ(styleOf(e).Width().ToPixels(), c.Width);
    }
  }
}

// The background shorthand sets every part of the background, its size
// after "/" included: an earlier rule's colour and size do not survive it,
// as the hero-image idiom needs.
TEST(StylePass, BackgroundShorthandSetsItsSizeAndResetsTheRest) {
  auto doc = load(
      u"<style>div{background:red; background-size:20px 30px}"
      u" #a{background:url(a.png) center / cover no-repeat}"
      u" #b{background:url(a.png) 0 0 / 50% auto}"
      u" #c{background:url(a.png) left top / calc(100% - 10px) 40px}"
      u" #d{background:url(a.png) cover}"
      u" #e{background:blue}"
      u" #f{background-size:contain} #f.k{background-size:auto}</style>"
      u"<div id=a>a</div><div id=b>b</div><div id=c>c</div><div id=d>d</div><div id=e>e</div>"
      u"<div id=f class=k>f</div>");
  struct {
    const char16_t* Id;
    uint32_t Color;  // 0: transparent
    TBackgroundSize Size;
    const char* SizeX;  // as written back
    const char* SizeY;
  } const cases[] = {
      {u"a", 0, bsCover, "auto", "auto"},
      {u"b", 0, bsAuto, "50%", "auto"},
      {u"c", 0, bsAuto, "<calc>", "40px"},
      {u"d", 0xFFFF0000u, bsAuto, "20px", "30px"},  // "cover" without "/": no background
      {u"e", 0xFF0000FFu, bsAuto, "auto", "auto"},
      {u"f", 0xFFFF0000u, bsAuto, "auto", "auto"},  // "auto" after "contain" is auto
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Id));
    TElementStyle& st = styleOf(byId(*doc, c.Id));
    if (c.Color)
      EXPECT_EQ(st.BackgroundColor(), c.Color);
    else
      EXPECT_EQ(st.BackgroundColor() >> 24, 0u) << std::hex << st.BackgroundColor();  // transparent
    TElementBackground& bg = st.Background();
    EXPECT_EQ(bg.Size, c.Size);
    if (std::string(c.SizeX) == "<calc>") {
      EXPECT_TRUE(bg.SizeX.Calc);
    } else {
      EXPECT_EQ(StringToUtf8(bg.SizeX.AsString()), c.SizeX);
    }
    EXPECT_EQ(StringToUtf8(bg.SizeY.AsString()), c.SizeY);
  }
}

// Declarations given through CSS() or AddVirtualCSS are the element's own:
// they weigh as inline style and beat author rules, where the
// presentational attributes of the markup lose to them.
TEST(StylePass, OwnCssBeatsAuthorRules) {
  struct Case {
    const char16_t* Body;
    std::function<void(TElement&)> Change;
    uint32_t Color;
  } const cases[] = {
      {u"<p id=a class=on>a</p>", [](TElement& e) { e.CSS(u"color: olive"); }, 0xFF808000u},
      {u"<p id=a class=on>a</p>", [](TElement& e) { e.AddVirtualCSS(u"color: olive"); }, 0xFF808000u},
      // The own declarations outlive a new style attribute.
      {u"<p id=a class=on>a</p>",
       [](TElement& e) {
         e.AddVirtualCSS(u"color: olive");
         e.SetAttribute(u"style", u"margin:1px");
       },
       0xFF808000u},
      // And they win over the style attribute's, read after them.
      {u"<p id=a class=on style='color:blue'>a</p>", [](TElement& e) { e.AddVirtualCSS(u"color: olive"); },
       0xFF808000u},
      // Cleared, the author rule shows again.
      {u"<p id=a class=on>a</p>",
       [](TElement& e) {
         e.AddVirtualCSS(u"color: olive");
         e.ClearCSS(u"color", true);
       },
       0xFFFF0000u},
      // A presentational attribute still loses to the author rule.
      {u"<p id=a class=on>a</p>", [](TElement& e) { e.SetAttribute(u"color", u"olive"); }, 0xFFFF0000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Body));
    auto doc = load(u"<style>.on{color:red}</style>" + String(c.Body));
    TElement* a = byId(*doc, u"a");
    ASSERT_TRUE(a);
    c.Change(*a);
    doc->RecalcStyles();
    EXPECT_EQ(colorOf(byId(*doc, u"a")), c.Color);
  }
  // What CSS() gives is kept with the markup.
  auto doc = load(u"<style>.on{color:red}</style><p id=a class=on>a</p>");
  byId(*doc, u"a")->CSS(u"color: olive");
  auto again = load(doc->GetOuterHTML());
  EXPECT_EQ(colorOf(byId(*again, u"a")), 0xFF808000u);
}

TEST(StylePass, InlineSheetsAreSharedUnlessPresentational) {
  auto doc = load(u"<p id=a style='color:red'>a</p><p id=b style='color:red'>b</p><p id=c style='color:red' align=center>c</p>");
  EXPECT_EQ(byId(*doc, u"a")->SelfStyleSheet(), byId(*doc, u"b")->SelfStyleSheet());
  EXPECT_NE(byId(*doc, u"a")->SelfStyleSheet(), byId(*doc, u"c")->SelfStyleSheet());
  EXPECT_EQ(colorOf(byId(*doc, u"c")), 0xFFFF0000u);
}

// A shared inline sheet counts the elements holding it: restyles and
// deletions keep the count, so it never wraps round to the 0 of a sheet an
// element owns and frees.
TEST(StylePass, ASharedInlineSheetCountsItsHolders) {
  auto doc = load(u"<p id=a style='color:#123457'>a</p><p id=b style='color:#123457'>b</p>");
  TElement* a = byId(*doc, u"a");
  TCSSStyleSheet* shared = a->SelfStyleSheet();
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->RefCounter.load(), 2);
  for (int i = 0; i < 5; ++i) {
    a->SetAttribute(u"style", u"color:blue");
    doc->RecalcStyles();
    a->SetAttribute(u"style", u"color:#123457");
    doc->RecalcStyles();
  }
  EXPECT_EQ(a->SelfStyleSheet(), shared);
  EXPECT_EQ(shared->RefCounter.load(), 2);
  a->Parent()->DeleteChild(a);
  EXPECT_EQ(shared->RefCounter.load(), 1);
  doc.reset();
  EXPECT_EQ(shared->RefCounter.load(), 0);
}

TEST(StylePass, BodyLinkColourIsOneValue) {
  auto doc = load(u"<body link=red><a id=a href=x>l</a></body>");
  EXPECT_EQ(colorOf(byId(*doc, u"a")), 0xFFFF0000u);
  auto bad = load(u"<body link='red;} p {color:blue'><p id=p>l</p></body>");
  EXPECT_NE(colorOf(byId(*bad, u"p")), 0xFF0000FFu);
}

TEST(StylePass, VariablesFallBackAndCyclesEnd) {
  auto doc = load(
      u"<style>:root{--b: rgb(0,0,255); --c: var(--b); --x: var(--y); --y: var(--x)}"
      u" #m{color: var(--missing, rgb(255,0,0))} #n{color: var(--c)} #o{color: var(--x, rgb(0,128,0))}</style>"
      u"<p id=m>a</p><p id=n>b</p><p id=o>c</p>");
  EXPECT_EQ(colorOf(byId(*doc, u"m")), 0xFFFF0000u);
  EXPECT_EQ(colorOf(byId(*doc, u"n")), 0xFF0000FFu);
  (void)colorOf(byId(*doc, u"o"));  // ends, whatever it yields
}

// A custom property belongs to the elements its rule matches and inherits
// from there: a theme class nobody set, a media query that does not hold
// and a sibling's rule give nothing. In a background shorthand it reads
// as in the longhand.
TEST(StylePass, CustomPropertiesFollowTheCascade) {
  auto doc = load(
      u"<style>:root{--fg: rgb(255,0,0); --bg: rgb(0,255,0)}"
      u" .dark-mode{--fg: rgb(9,9,9)} @media print{:root{--bg: rgb(9,9,9)}}"
      u" .btn{--c: rgb(0,0,255)} .btn.alt{--c: rgb(0,128,0)} .card{--only: rgb(1,2,3)}"
      u" p{color: var(--fg)} #bg{background: var(--bg) no-repeat} .btn{color: var(--c)}"
      u" #none{color: var(--only, rgb(0,0,128))} :root{color: rgb(128,0,0)}</style>"
      u"<p id=p>a</p><div id=bg>b</div><span class=btn id=b1>c</span><span class='btn alt' id=b2>d</span>"
      u"<div class=card><p id=in style='color: var(--only)'>e</p></div><p id=none>f</p><div id=inh>g</div>");
  const struct {
    const char16_t* Id;
    uint32_t Color;
  } cases[] = {
      {u"p", 0xFFFF0000u},     // :root's, not the unset theme class's
      {u"b1", 0xFF0000FFu},    // each element its own rule's
      {u"b2", 0xFF008000u},
      {u"in", 0xFF010203u},    // inherited from the card
      {u"none", 0xFF000080u},  // the card's is not the paragraph's: the fallback
      {u"inh", 0xFF800000u},   // :root matches the html element
  };
  for (const auto& c : cases) EXPECT_EQ(colorOf(byId(*doc, c.Id)), c.Color) << StringToUtf8(c.Id);
  // The print sheet's value stays off the screen.
  EXPECT_EQ(styleOf(byId(*doc, u"bg")).BackgroundColor(), 0xFF00FF00u);
}

// A custom property takes its computed value where it is declared:
// "initial" gives none (the fallback, even below an ancestor's value),
// "inherit" and "unset" the parent's, and var() inside it is read against
// the declaring element's variables, the result inherited as it is. A
// var() whose tokens are of the wrong type leaves the property as if
// unset, not at 0; a cycle leaves each of its variables without a value.
TEST(StylePass, CustomPropertiesTakeTheirValueWhereDeclared) {
  auto doc = load(
      u"<style>body{--w: 40px; --c: rgb(0,0,255)} #init{--w: initial; --c: initial}"
      u" #inh{--w: inherit} #uns{--w: unset} #top{--w: inherit}"
      u" #outer{--a: 10px; --b: calc(var(--a) * 2); --k: var(--c)} #inner{--a: 50px; --c: rgb(255,0,0)}"
      u" #cyc{--x: var(--y); --y: var(--x)}"
      u" .r{width: var(--w, 25px); color: var(--c, rgb(0,128,0))} .b{width: var(--b)} .k{color: var(--k)}"
      u" .x{width: var(--x, 33px)} #bad{--bad: red; width: 200px; width: var(--bad, 30px); font-size: var(--bad)}"
      u" #badc{--n: 10px; color: var(--n)} #badp{color: rgb(0,128,0)}</style>"
      u"<div id=init><p class=r id=a>a</p></div><div id=inh><p class=r id=b>b</p></div>"
      u"<div id=uns><p class=r id=c>c</p></div>"
      u"<div id=outer><div id=inner><p class=b id=d>d</p><p class=k id=e>e</p></div></div>"
      u"<div id=cyc><p class=x id=f>f</p></div><div style='font-size:20px'><p id=bad>g</p></div>"
      u"<div id=badp><p id=badc>h</p></div>");
  const struct {
    const char16_t* Id;
    float Width;     // -1: auto
    uint32_t Color;  // 0: not checked
  } cases[] = {
      {u"a", 25, 0xFF008000u},  // both fallbacks, though body declares both
      {u"b", 40, 0},
      {u"c", 40, 0},
      {u"d", 20, 0},            // --b worked out where --a was 10px
      {u"e", -1, 0xFF0000FFu},  // --k took body's --c, not the inner one
      {u"f", 33, 0},
      {u"bad", -1, 0},          // invalid when computed: auto, not 0 nor 200
      {u"badc", -1, 0xFF008000u},  // a length for a colour: the inherited colour
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Id));
    TElementStyle& st = styleOf(byId(*doc, c.Id));
    if (c.Width < 0)
      EXPECT_TRUE(st.Width().GetAuto()) << st.Width().ToPixels();
    else
      EXPECT_EQ(st.Width().ToPixels(), c.Width);
    if (c.Color) {
      EXPECT_EQ(colorOf(byId(*doc, c.Id)), c.Color);
    }
  }
  EXPECT_EQ(styleOf(byId(*doc, u"bad")).FontSize().ToPixels(), 20);  // inherited
}

// var() is substituted once for all the elements whose variables give the
// same tokens, and they share that copy; an element whose variables differ
// gets its own.
TEST(StylePass, SubstitutedValuesAreShared) {
  auto doc = load(
      u"<style>:root{--s: 1px 2px rgb(1,2,3); --w: 10px} p{box-shadow: var(--s), var(--s); width: var(--w)}"
      u" .o{--w: 20px}</style><p id=a>a</p><p id=b>b</p><div class=o><p id=c>c</p></div><p id=d class=o>d</p>");
  auto own = [&](const char16_t* Id, TCSSProperty P) { return styleOf(byId(*doc, Id)).FindOwnProp(P); };
  ASSERT_TRUE(own(u"a", cspBoxShadow));
  EXPECT_EQ(own(u"a", cspBoxShadow), own(u"b", cspBoxShadow));
  EXPECT_EQ(own(u"a", cspBoxShadow), own(u"c", cspBoxShadow));
  EXPECT_EQ(own(u"a", cspWidth), own(u"b", cspWidth));
  EXPECT_NE(own(u"a", cspWidth), own(u"c", cspWidth));
  EXPECT_EQ(own(u"c", cspWidth), own(u"d", cspWidth));  // one rule's --w, inherited or declared
  EXPECT_EQ(styleOf(byId(*doc, u"a")).Width().ToPixels(), 10);
  EXPECT_EQ(styleOf(byId(*doc, u"c")).Width().ToPixels(), 20);
  // A restyle that changes the variable gives the new value, not the kept one.
  byId(*doc, u"b")->SetAttribute(u"style", u"--w: 30px");
  doc->RecalcStyles();
  EXPECT_EQ(styleOf(byId(*doc, u"b")).Width().ToPixels(), 30);
  EXPECT_EQ(styleOf(byId(*doc, u"a")).Width().ToPixels(), 10);
  byId(*doc, u"b")->SetAttribute(u"style", u"--w: 31px");
  doc->RecalcStyles();
  EXPECT_EQ(styleOf(byId(*doc, u"b")).Width().ToPixels(), 31);
}

// Variables that repeat one another grow exponentially with their levels,
// and fallbacks nest without end: past the bounds the value is invalid at
// computed-value time (the property acts as unset), quickly; within them
// it is substituted as written.
TEST(StylePass, VariablesPastTheirBoundsAreInvalid) {
  auto fanOut = [](int Levels) {
    String css = u"--l0: 1px;";
    for (int l = 1; l <= Levels; ++l) {
      css += u" --l" + String(1, char16_t(u'0' + l)) + u":";
      for (int i = 0; i < 10; ++i) css += u" var(--l" + String(1, char16_t(u'0' + l - 1)) + u")";
      css += u";";
    }
    return css;
  };
  auto nested = [](int Depth) {
    String v;
    for (int i = 0; i < Depth; ++i) v += u"var(--missing, ";
    v += u"rgb(255,0,0)";
    for (int i = 0; i < Depth; ++i) v += u")";
    return v;
  };
  auto doc = load(u"<style>:root{" + fanOut(9) + u" --one: var(--l0)} body{color: rgb(0,0,255)}"
                  u" #wide{margin: var(--l6)} #one{margin: var(--one)}"
                  u" #deep{color: " + nested(2000) + u"} #shallow{color: " + nested(20) + u"}</style>"
                  u"<div id=wide>a</div><div id=one>b</div><p id=deep>c</p><p id=shallow>d</p>");
  EXPECT_EQ(byId(*doc, u"wide")->Style()->MarginPx(0), 0);
  EXPECT_EQ(byId(*doc, u"one")->Style()->MarginPx(0), 1);
  EXPECT_EQ(colorOf(byId(*doc, u"deep")), 0xFF0000FFu);  // inherited
  EXPECT_EQ(colorOf(byId(*doc, u"shallow")), 0xFFFF0000u);
}

// A chain of custom properties, each naming the one before, is worked out
// once a link, in whichever order the rule declares the links: every
// reader takes the first link's value, and the work grows with the chain,
// not its square. A cycle, of two, of one naming itself or of a whole
// chain closed on itself, makes each property in it invalid, fallbacks and
// all; a property that only names one takes its own fallback.
TEST(StylePass, VariableChainsResolveOncePerLink) {
  auto num = [](int I) { return Utf8ToString(std::to_string(I)); };
  auto chain = [&](int Links, bool Reversed, bool Closed) {
    String css = Closed ? u"--p0: var(--p" + num(Links) + u", 3px);" : String(u"--p0: 12px;");
    std::vector<String> links;
    for (int i = 1; i <= Links; ++i) links.push_back(u"--p" + num(i) + u": var(--p" + num(i - 1) + u");");
    if (Reversed) std::reverse(links.begin(), links.end());
    for (const String& l : links) css += l;
    return css;
  };
  constexpr int kReaders = 40;
  auto page = [&](const String& Root) {
    String html = u"<style>:root{" + Root + u"} p{width: var(--top, 25px)}</style>";
    for (int i = 0; i < kReaders; ++i) html += u"<p id=r" + num(i) + u">x</p>";
    return html;
  };
  for (const int links : {1000, 4000})
    for (const bool reversed : {false, true}) {
      SCOPED_TRACE(::testing::Message() << links << " links" << (reversed ? ", reversed" : ""));
      const uint64_t before = TBaseElementStyle::VarSubstitutionCount();
      auto doc = load(page(chain(links, reversed, false) + u"--top: var(--p" + num(links) + u");"));
      const uint64_t work = TBaseElementStyle::VarSubstitutionCount() - before;
      EXPECT_LE(work, uint64_t(links + kReaders + 4));
      EXPECT_EQ(styleOf(byId(*doc, u"r0")).Width().ToPixels(), 12);
      EXPECT_EQ(styleOf(byId(*doc, u"r" + num(kReaders - 1))).Width().ToPixels(), 12);
    }
  const struct {
    String Root;
    float Width;
  } cases[] = {
      {u"--a: var(--b, 1px); --b: var(--a, 2px); --top: var(--a)", 25},
      {u"--top: var(--top, 5px)", 25},
      {chain(3000, true, false) + u"--top: var(--p3000, 8px)", 12},
      {chain(3000, true, true) + u"--top: var(--p3000)", 25},
      {chain(3000, false, true) + u"--top: var(--q, var(--p1500, 9px))", 9},
      {u"--a: var(--b); --b: var(--a); --d: var(--a, 7px); --top: var(--d)", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Root.substr(0, 60)));
    auto doc = load(page(c.Root));
    EXPECT_EQ(styleOf(byId(*doc, u"r0")).Width().ToPixels(), c.Width);
  }
}

// A negative font size or zoom is invalid: the declaration is dropped, so
// an earlier one or the inherited value stays, and the text shows.
TEST(StylePass, NegativeFontSizeAndZoomAreDropped) {
  auto doc = load(
      u"<style>:root{--s:-4px} #b{font-size:12px; font-size:-3px}</style><div style='font-size:20px'>"
      u"<p id=a style='font-size:-5px; zoom:-2'>a</p><p id=b>b</p><p id=c style='font-size:-50%; zoom:-150%'>c</p>"
      u"<p id=d style='font-size:var(--s)'>d</p></div>");
  const struct {
    const char16_t* Id;
    float Px;
  } cases[] = {{u"a", 20}, {u"b", 12}, {u"c", 20}, {u"d", 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Id));
    EXPECT_FLOAT_EQ(styleOf(byId(*doc, c.Id)).FontSize().ToPixels(), c.Px);
    EXPECT_GT(styleOf(byId(*doc, c.Id)).Zoom, 0);
  }
}

// Inherited look-ups end at once for properties no style of the document
// sets; one that a later restyle sets first must still reach every level
// below, and one set at the root reaches the deepest.
TEST(StylePass, InheritedValuesReachDeepDescendantsWhereverFirstSet) {
  String html = u"<div id=top style='text-shadow:1px 1px red'>";
  for (int i = 0; i < 60; ++i) html += u"<span>";
  html += u"<b id=deep>x</b>";
  auto doc = load(html);
  TElement* top = byId(*doc, u"top");
  TElement* deep = byId(*doc, u"deep");
  ASSERT_TRUE(top && deep);
  EXPECT_FALSE(styleOf(deep).NoTextShadow());
  EXPECT_EQ(styleOf(deep).TextAlign(), thLeft);
  EXPECT_EQ(styleOf(deep).Direction(), cdLTR);
  EXPECT_FLOAT_EQ(styleOf(deep).LetterSpacing().ToPixels(), 0);
  top->SetSelfStyle(u"text-align:right; direction:rtl; letter-spacing:3px");
  doc->RecalcStyles();
  EXPECT_TRUE(styleOf(deep).NoTextShadow());
  EXPECT_EQ(styleOf(deep).TextAlign(), thRight);
  EXPECT_EQ(styleOf(deep).Direction(), cdRTL);
  EXPECT_FLOAT_EQ(styleOf(deep).LetterSpacing().ToPixels(), 3);
}

TEST(GeneratedContent, CountersAttributesAndNone) {
  auto doc = load(
      u"<style>body { counter-reset: chapter } h2 { counter-increment: chapter } h2::before { content: 'Chapter ' counter(chapter) '. ' }"
      u" li { counter-increment: item } ol { counter-reset: item }"
      u" li::after { content: counters(item, '.') } #t::before { content: attr(title) }"
      u" #u::before { content: counter(nothing) } #n1::before { content: 'none' } #n2::before { content: 'x' none }"
      u" ol.s li::before { content: counter(list-item) '. ' } #q::before { content: attr(title }"
      u"</style><h2>a</h2><h2>b</h2><h2 id=h>c</h2>"
      u"<ol><li>1</li><li>2<ol><li>a</li><li>b</li><li id=deep>c</li></ol></li></ol>"
      u"<p id=t>t</p><p id=u>u</p><p id=n1>n</p><p id=n2>n</p><p id=q title=z>q</p>"
      u"<ol class=s start=10><li>a</li><li>b</li><li>c</li><li id=fourth>d</li></ol>"
      u"<ol class=s start=x><li>a</li><li>b</li><li>c</li><li id=fourthx>d</li></ol>");
  auto before = [&](StringView id) { return static_cast<TElement*>(byId(*doc, id)->Before)->Content(); };
  EXPECT_EQ(before(u"h"), u"Chapter 3. ");
  EXPECT_EQ(static_cast<TElement*>(byId(*doc, u"deep")->After)->Content(), u"2.3");
  EXPECT_EQ(before(u"t"), u"");
  EXPECT_EQ(before(u"u"), u"");
  EXPECT_EQ(before(u"n1"), u"none");
  EXPECT_EQ(before(u"n2"), u"");
  EXPECT_EQ(before(u"fourth"), u"13. ");
  EXPECT_EQ(before(u"fourthx"), u"4. ");
}

// The quote keywords give marks, never their own names; visibility
// collapse hides a block as hidden does.
TEST(GeneratedContent, QuoteKeywordsGiveMarks) {
  auto doc = load(
      u"<style>#a::before { content: open-quote } #a::after { content: close-quote }"
      u" #b::before { content: no-open-quote 'x' no-close-quote } #c { visibility: collapse }</style>"
      u"<p id=a>a</p><p id=b>b</p><p id=c>c</p>");
  EXPECT_EQ(static_cast<TElement*>(byId(*doc, u"a")->Before)->Content(), u"\u201C");
  EXPECT_EQ(static_cast<TElement*>(byId(*doc, u"a")->After)->Content(), u"\u201D");
  EXPECT_EQ(static_cast<TElement*>(byId(*doc, u"b")->Before)->Content(), u"x");
  EXPECT_EQ(styleOf(byId(*doc, u"c")).Visibility, cvHidden);
}

// Long runs of counting siblings: each search resumes where the one
// before it among the same siblings ended, which must find what a walk back
// to the first sibling finds, also across a reset among them, in nested
// lists, and again on a second pass.
TEST(GeneratedContent, CountersOverLongSiblingRuns) {
  String items;
  for (int i = 1; i <= 3000; ++i) {
    if (i == 2001) items += u"<li class=r>r</li>";
    items += u"<li id=i" + AsciiToString(std::to_string(i)) + u">x<ol><li>a</li><li id=n" +
             AsciiToString(std::to_string(i)) + u">b</li></ol></li>";
  }
  auto doc = load(u"<style>ol { counter-reset: item } li { counter-increment: item }"
                  u" li.r { counter-reset: item 100; counter-increment: none } li::after { content: counters(item, '.') }</style><ol>" +
                  items + u"</ol>");
  auto after = [&](StringView id) { return static_cast<TElement*>(byId(*doc, id)->After)->Content(); };
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(after(u"i1"), u"1");
    EXPECT_EQ(after(u"i2000"), u"2000");
    EXPECT_EQ(after(u"n2000"), u"2000.2");
    // The reset sibling starts a counter of its own within the list's.
    EXPECT_EQ(after(u"i2001"), u"2000.101");
    EXPECT_EQ(after(u"i3000"), u"2000.1100");
    EXPECT_EQ(after(u"n3000"), u"2000.1100.2");
    doc->RecalcStyles();
  }
}

// A counter() or counters() call with arguments it does not take drops the
// whole declaration, as a browser drops it, so the earlier content stays.
TEST(GeneratedContent, MisshapenCounterCallsDropTheDeclaration) {
  const struct {
    const char16_t* Content;
    const char16_t* Expected;
  } cases[] = {
      {u"counter(c)", u"3"},
      {u"counter(c, upper-roman)", u"III"},
      {u"'x' counter(c,lower-alpha) 'y'", u"xcy"},
      {u"counters(c, '.')", u"3"},
      {u"counters(c, '.', decimal)", u"3"},
      {u"'FAIL' counter(c, square, bogus)", u"kept"},
      {u"counter(c, '.')", u"kept"},
      {u"counter(c decimal)", u"kept"},
      {u"counter(c,)", u"kept"},
      {u"counter()", u"kept"},
      {u"counter('c')", u"kept"},
      {u"counters(c)", u"kept"},
      {u"counters(c, sep)", u"kept"},
      {u"counters(c, '.', decimal, x)", u"kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Content));
    auto doc = load(u"<style>body { counter-reset: c 1 } p { counter-increment: c }"
                    u" p::before { content: 'kept'; content: " + String(c.Content) +
                    u" }</style><p>a</p><p id=p>b</p>");
    EXPECT_EQ(static_cast<TElement*>(byId(*doc, u"p")->Before)->Content(), c.Expected);
  }
}

// An element that resets a counter and counts it shows the reset value
// plus one, whichever declaration came first; its following siblings count
// on from there.
TEST(GeneratedContent, ResetComesBeforeIncrementOnOneElement) {
  auto doc = load(u"<style>div { counter-reset: c } span { counter-increment: c } span::before { content: counter(c) }"
                  u" #b { counter-increment: c; counter-reset: c 20 }</style>"
                  u"<div><span id=a1></span><span id=a2 style='counter-reset: c 48'></span><span id=a3></span></div>"
                  u"<div><span id=b></span><span id=b2></span></div>");
  const struct {
    const char16_t* Id;
    const char16_t* Text;
  } cases[] = {{u"a1", u"1"}, {u"a2", u"49"}, {u"a3", u"50"}, {u"b", u"21"}, {u"b2", u"22"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Id));
    EXPECT_EQ(static_cast<TElement*>(byId(*doc, c.Id)->Before)->Content(), c.Text);
  }
}

// counter-reset and counter-increment name several counters, each with its
// own number; an increment with no counter in scope starts one at 0 on its
// element; numbers past 32 bits are held at the range's ends.
TEST(GeneratedContent, CounterListsAmountsAndImplicitCounters) {
  const struct {
    const char16_t* Rules;
    const char16_t* Text;
  } cases[] = {
      {u"div { counter-reset: a 3 b 7 } p { counter-increment: b 2 a }", u"5/11"},
      {u"div { counter-reset: a b -2 } p { counter-increment: a -5 b }", u"-10/0"},
      {u"p { counter-increment: a 5 b }", u"10/2"},
      {u"p { counter-increment: a 2147483646 }", u"2147483647/"},
      {u"p { counter-increment: a 2147483646 b -2147483649 b -2147483649 }", u"2147483647/-2147483648"},
      {u"div { counter-reset: a 2147483648 b +7 } p { counter-increment: none }", u"2147483647/7"},
      {u"p { counter-increment: a 5 } #p { counter-increment: none }", u"5/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Rules));
    auto doc = load(u"<style>" + String(c.Rules) + u" #p::before { content: counter(a) '/' counter(b) }</style>"
                    u"<div><p>x</p><p id=p>y</p></div>");
    EXPECT_EQ(static_cast<TElement*>(byId(*doc, u"p")->Before)->Content(), c.Text);
  }
}

// A counter that a ::before starts by counting it counts from 0 again on
// every style pass, not on from the last pass's value.
TEST(GeneratedContent, CountersStartedByPseudoElementsHoldAcrossPasses) {
  auto doc = load(u"<style>p::before { counter-increment: x 2; content: counter(x) }"
                  u" p::after { counter-reset: y 4; counter-increment: y; content: counter(y) }</style>"
                  u"<p id=a>a</p><p id=b>b</p>");
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(static_cast<TElement*>(byId(*doc, u"b")->Before)->Content(), u"2");
    EXPECT_EQ(static_cast<TElement*>(byId(*doc, u"b")->After)->Content(), u"5");
    byId(*doc, u"a")->SetSelfStyle(pass % 2 ? u"color: red" : u"color: blue");
    byId(*doc, u"b")->SetSelfStyle(pass % 2 ? u"color: red" : u"color: blue");
    doc->RecalcStyles();
  }
}

// counters() writes each value in the style it names, and a counter that a
// ::before starts is in scope for its own content and for the element's
// children.
TEST(GeneratedContent, CounterStylesAndCountersStartedByABefore) {
  const struct {
    const char16_t* Content;
    const char16_t* Outer;
    const char16_t* Inner;
  } cases[] = {
      {u"counters(t, '.')", u"1", u"1.1"},
      {u"counters(t, '.', upper-roman)", u"I", u"I.I"},
      {u"counters(t, '-', lower-alpha)", u"a", u"a-a"},
      {u"counters(t, '.', circle)", u"\u25E6", u"\u25E6.\u25E6"},
      {u"counters(t, '.', none)", u"", u"."},
      {u"counter(t, disc) 'x'", u"\u2022x", u"\u2022x"},
      {u"counter(t, square)", u"\u25AA", u"\u25AA"},
      {u"'z' counter(t, none)", u"z", u"z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Content));
    auto doc = load(u"<style>div::before { counter-reset: t; counter-increment: t; content: " + String(c.Content) +
                    u" }</style><div id=o><div id=i></div></div>");
    EXPECT_EQ(static_cast<TElement*>(byId(*doc, u"o")->Before)->Content(), c.Outer);
    EXPECT_EQ(static_cast<TElement*>(byId(*doc, u"i")->Before)->Content(), c.Inner);
  }
}

// A counter at the largest 32-bit value stays there.
TEST(GeneratedContent, CountersSaturate) {
  auto doc = load(u"<style>body { counter-reset: c 2147483646 } p { counter-increment: c }"
                  u" p::before { content: counter(c) }</style><p>a</p><p>b</p><p id=last>c</p>");
  EXPECT_EQ(static_cast<TElement*>(byId(*doc, u"last")->Before)->Content(), u"2147483647");
}

TEST(GeneratedContent, MarkerTextBecomesTheItemsContent) {
  auto doc = load(u"<style>li::marker { content: counter(list-item) ') ' }</style><ol><li>a</li><li id=b>b</li></ol>");
  EXPECT_EQ(byId(*doc, u"b")->Content(), u"2) ");
}

TEST(GeneratedContent, ExpandContentAtPaintTime) {
  auto doc = load(u"<p id=p title=T>x</p>");
  TElement* p = byId(*doc, u"p");
  doc->Page = 1;
  EXPECT_EQ(p->ExpandContent(u"counter(page) of counter(pagecount)"), u"2 of $$|$#");
  EXPECT_EQ(static_cast<TElement*>(p->GetNode(0))->ExpandContent(u"attr(title)"), u"T");
  EXPECT_EQ(p->ExpandContent(u"none"), u"none");
  EXPECT_EQ(p->ExpandContent(u"counter(zz"), u"");
}

TEST(Animation, ColourStepsArePremultipliedAndRounded) {
  std::atomic<uint32_t> slot{0};
  TAnimatedColor c;
  c.Start(0xFFFF0000u, 0xFF0000FFu, 1000, 1, &slot);
  EXPECT_TRUE(c.StepValue(500));
  EXPECT_EQ(slot.load(), 0xFF7F0080u);
  TAnimatedColor w;
  w.Start(0x00000000u, 0xFFFFFFFFu, 1000, 1, &slot);
  w.StepValue(1);
  EXPECT_EQ(slot.load(), 0u);
  w.StepValue(500);
  EXPECT_EQ(slot.load() & 0x00FFFFFFu, 0x00FFFFFFu);
}

TEST(Animation, DelayAndSnapping) {
  std::atomic<float> v{-1};
  TAnimatedFloat f;
  f.Timing = tmLinear;
  f.Start(0, 100, 1000, 100, &v);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(f.NextStep(30));
  EXPECT_TRUE(f.NextStep(30));
  EXPECT_EQ(f.TimeSumMs(), 20);
  EXPECT_FLOAT_EQ(v.load(), 2.0f);
  TAnimatedFloat same;
  same.Start(5, 5.000001f, 1000, 0, &v);
  EXPECT_FALSE(same.Active());
  TAnimatedFloat snap;
  snap.Timing = tmLinear;
  snap.Start(0, 200, 1000, 1, &v);
  snap.StepValue(996);
  EXPECT_EQ(v.load(), 200.0f);
}

TEST(Animation, EaseValueAtHalfTime) {
  struct Case {
    TCSSTiming t;
    float expected;
  } cases[] = {{tmEase, 50}, {tmEaseInOut, 50}, {tmLinear, 50}, {tmEaseIn, 25}, {tmEaseOut, 75}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(EaseValue(50, 0, 100, 100, c.t), c.expected) << int(c.t);
}

TEST(Animation, HoverTransitionStartsOneColourAnimation) {
  // A shorthand's transition is kept under its longhands' names; restyling
  // replaced those entries while their colour was running, and the next
  // step wrote into the freed one.
  for (const char16_t* declared : {u"background-color 1s", u"background 1s"}) {
    SCOPED_TRACE(StringToUtf8(declared));
    auto doc = load(u"<style>#a { background-color: red; transition: " + String(declared) +
                    u" } #a:hover { background-color: blue }</style><div id=a>x</div>");
    TElement* a = byId(*doc, u"a");
    EXPECT_EQ(doc->AnimationCount(), 0u);
    a->SetPseudoClass(pcHover, true, false);
    doc->CalcStyle(doc->Styles.get());
    EXPECT_EQ(doc->AnimationCount(), 1u);
    EXPECT_EQ(std::count(doc->FTransitionElements.begin(), doc->FTransitionElements.end(), a), 1);
    a->SetPseudoClass(pcHover, false, false);
    doc->CalcStyle(doc->Styles.get());
    EXPECT_EQ(doc->AnimationCount(), 1u);  // restarted, not added
    EXPECT_EQ(std::count(doc->FTransitionElements.begin(), doc->FTransitionElements.end(), a), 1);
    for (int i = 0; i < 120 && doc->AnimationCount(); ++i) doc->Animate(10);
    EXPECT_EQ(doc->AnimationCount(), 0u);
  }
}

TEST(Animation, TransformSplitsIntoChannels) {
  auto doc = load(u"<style>#a { transition: transform 1s } #a:hover { transform: translateX(100px) rotate(45deg) }"
                  u"</style><div id=a>x</div>");
  TElement* a = byId(*doc, u"a");
  a->SetPseudoClass(pcHover, true, false);
  doc->CalcStyle(doc->Styles.get());
  EXPECT_EQ(doc->AnimationCount(), 2u);
  auto& list = *styleOf(a).Transitions;
  EXPECT_TRUE(list.count(u"transform.x"));
  EXPECT_TRUE(list.count(u"transform.r"));
  EXPECT_FALSE(list.count(u"transform.sx"));
}

TEST(Animation, KeyframeAnimationHasOneDriver) {
  auto doc = load(u"<style>@keyframes k { from { color: red } to { color: blue } }"
                  u" #a { animation: k 1s infinite }</style><div id=a>x</div>");
  EXPECT_EQ(doc->AnimationCount(), 1u);
  doc->RecalcStyles();
  EXPECT_EQ(doc->AnimationCount(), 1u);
}

// The imports of a linked sheet: each is fetched beside the sheet that
// imports it, to any depth, once (so a cycle ends), and its rules come
// before those of the sheet that imports it.
TEST(StylePass, LinkedSheetsLoadWhatTheyImport) {
  const std::map<String, String> files = {
      {u"css/theme.css", u"@import url(\"basic.css\"); @import '../shared/extra.css'; #a{color:#00ff00}"},
      {u"css/basic.css", u"@import 'theme.css'; #a{color:red} #b{color:red} #c{color:red} #d{color:#0000ff}"},
      {u"shared/extra.css", u"@import url(deep/last.css); #b{color:#0000ff}"},
      {u"shared/deep/last.css", u"@import '../extra.css'; @import './../../css/basic.css'; #c{color:#00ff00}"},
  };
  auto doc = MakeTraceDocument();
  std::vector<String> fetched;
  doc->OnGetUrl = [&](THtDocument*, const String& url, TElement*) {
    fetched.push_back(url);
    auto it = files.find(url);
    return it == files.end() ? String() : it->second;
  };
  doc->Parse(u"<link rel=stylesheet href='css/theme.css'><style>#d{color:#00ff00}</style>"
             u"<p id=a>a</p><p id=b>b</p><p id=c>c</p><p id=d>d</p>");
  EXPECT_EQ(fetched, (std::vector<String>{u"css/theme.css", u"css/basic.css", u"shared/extra.css",
                                          u"shared/deep/last.css"}));
  EXPECT_EQ(colorOf(byId(*doc, u"a")), 0xFF00FF00u);
  EXPECT_EQ(colorOf(byId(*doc, u"b")), 0xFF0000FFu);
  EXPECT_EQ(colorOf(byId(*doc, u"c")), 0xFF00FF00u);
  // A later style element still follows the linked sheet and its imports.
  EXPECT_EQ(colorOf(byId(*doc, u"d")), 0xFF00FF00u);
}

// A long chain of imports is followed to its end, each sheet once.
TEST(StylePass, ImportChainsAreFollowedToTheEnd) {
  constexpr int kChain = 40;
  auto doc = MakeTraceDocument();
  std::map<String, int> fetched;
  doc->OnGetUrl = [&](THtDocument*, const String& url, TElement*) {
    ++fetched[url];
    const int n = std::stoi(StringToUtf8(url.substr(1)));
    if (n == kChain) return String(u"p{color:#00ff00}");
    const String next = u"s" + Utf8ToString(std::to_string(n + 1));
    return u"@import '" + next + u"'; @import 's0'; p{color:red}";
  };
  doc->Parse(u"<link rel=stylesheet href=s0><p id=p>x</p>");
  EXPECT_EQ(fetched.size(), size_t(kChain + 1));
  for (const auto& [url, count] : fetched) EXPECT_EQ(count, 1) << StringToUtf8(url);
  // Every importer's rule follows the deepest sheet's.
  EXPECT_EQ(colorOf(byId(*doc, u"p")), 0xFFFF0000u);
}

}  // namespace ht::testing
