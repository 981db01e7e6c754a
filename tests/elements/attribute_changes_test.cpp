// Attribute, inline-style and own-CSS changes made after the first layout,
// the way an embedding application or a user's drag makes them: the
// computed style must never read a sheet the change replaced, and the
// changed document must lay out and style as a fresh parse of its markup.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "document/computed_style.h"
#include "document/document.h"
#include "elements/svg_style.h"
#include "elements/table_element.h"
#include "layout/box_dump.h"
#include "platform/rtl/string.h"
#include "support/ahem_canvas.h"

namespace ht::testing {

namespace {

const char16_t* const kHead =
    u"<!DOCTYPE html><html><head><style>body{margin:0;font:10px/1 Ahem} td{padding:0}"
    u" .tr{transition:all 1s}</style></head><body>";

std::unique_ptr<THtDocument> laidOut(const String& Html) {
  auto doc = std::make_unique<THtDocument>(&TAhemCanvas::ClassType);
  doc->Parse(Html);
  doc->CalcSize(800, 600);
  return doc;
}

TElement* byId(THtDocument& Doc, StringView Id) {
  for (THtNode* n = &Doc; n; n = n->NextNode())
    if (n->GetAttribute(u"id") == Id) return dynamic_cast<TElement*>(n);
  return nullptr;
}

// The boxes and, for every element with an id, the computed values the
// presentational attributes below set.
std::string picture(THtDocument& Doc) {
  std::string out = LayoutDump(Doc);
  for (THtNode* n = &Doc; n; n = n->NextNode()) {
    auto* e = dynamic_cast<TElement*>(n);
    TElementStyle* st = e && e->HasAttribute(u"id") ? ElementStyleOf(e) : nullptr;
    if (!st) continue;
    uint32_t color = 0;
    st->GetColorProp(cspColor, color, true, false);
    const TSVGElementStyle* svg = SVGStyleOf(e);
    const std::string fill = svg ? std::to_string(svg->Fill) : "";
    out += StringToUtf8(e->GetAttribute(u"id")) + ": bg " + std::to_string(st->BackgroundColor()) + " color " +
           std::to_string(color) + " fill " + fill + " align " + std::to_string(int(st->TextAlign())) +
           " width " + std::to_string(st->Width().ToPixels()) + "\n";
  }
  return out;
}

// Lays Doc out, runs the transitions a change started to their end and
// paints (SVG content takes its colours there).
void settle(THtDocument& Doc) {
  Doc.CalcSize(800, 600);
  for (int i = 0; i < 300 && Doc.AnimationCount(); ++i) Doc.Animate(10);
  Doc.CalcSize(800, 600);
  THtObject target;
  Doc.Draw(&target, TRect(0, 0, 800, 600), TRect(0, 0, 800, 600), 0, 0, 0);
}

// After a change: two layouts agree with each other and with a fresh parse
// of the written markup, and differ from the picture before the change.
void expectLikeAFreshParse(THtDocument& Doc, const std::string& Before) {
  settle(Doc);
  const std::string once = picture(Doc);
  settle(Doc);
  EXPECT_EQ(picture(Doc), once) << "a second layout differs";
  auto fresh = laidOut(Doc.GetOuterHTML());
  settle(*fresh);
  EXPECT_EQ(once, picture(*fresh)) << "unlike a fresh parse";
  EXPECT_NE(once, Before) << "the change showed nothing";
}

}  // namespace

// Presentational attributes are mapped into a sheet of their own; a change
// replaces that sheet while the computed style still points into the old
// one (and, with a transition, keeps a snapshot of it for the next pass).
TEST(AttributeChanges, PresentationalAttributeAfterLayout) {
  struct Case {
    const char16_t* Body;
    const char16_t *Name, *Value;
  } const cases[] = {
      {u"<table><tr><td id=t bgcolor=red>x</td></tr></table>", u"bgcolor", u"blue"},
      // Emptied, an attribute takes back what it gave.
      {u"<table><tr><td id=t bgcolor=red>x</td></tr></table>", u"bgcolor", u""},
      {u"<table><tr><td id=t bgcolor=red>x</td></tr></table>", u"BGCOLOR", u""},
      {u"<img id=t width=20 height=10 hspace=3>", u"hspace", u""},
      {u"<svg width=50 height=50><rect id=t width=10 height=10 fill=red /></svg>", u"fill", u""},
      {u"<table><tr><td id=t bgcolor=red style='color:red' class=tr>x</td></tr></table>", u"bgcolor", u"blue"},
      {u"<img id=t width=20 height=10>", u"width", u"40"},
      {u"<img id=t width=20 height=10 class=tr style='margin:1px'>", u"width", u"40"},
      {u"<font id=t color=red>x</font>", u"color", u"blue"},
      {u"<div id=t align=left>x</div>", u"align", u"center"},
      {u"<div id=t align=left class=tr style='width:50px'>x</div>", u"align", u"right"},
      {u"<table id=t width=100><tr><td>x</td></tr></table>", u"width", u"200"},
      {u"<svg width=50 height=50><rect id=t width=10 height=10 fill=red /></svg>", u"fill", u"blue"},
      {u"<svg width=50 height=50><rect id=t class=tr width=10 height=10 fill=red transform='translate(1,2)' />"
       u"</svg>",
       u"fill", u"blue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Body));
    auto doc = laidOut(String(kHead) + c.Body);
    settle(*doc);
    const std::string before = picture(*doc);
    TElement* t = byId(*doc, u"t");
    ASSERT_TRUE(t);
    t->SetAttribute(c.Name, c.Value);
    expectLikeAFreshParse(*doc, before);
  }
}

// The style attribute, own CSS and the removal of a declaration replace or
// rewrite the element's own sheet the computed style points into.
TEST(AttributeChanges, OwnSheetChangesAfterLayout) {
  struct Case {
    const char16_t* Body;
    std::function<void(TElement&)> Change;
  } const cases[] = {
      {u"<div id=t style='width:10px;height:5px'>x</div>", [](TElement& e) { e.SetAttribute(u"style", u"width:20px"); }},
      {u"<div id=t class=tr style='width:10px;height:5px'>x</div>",
       [](TElement& e) { e.SetAttribute(u"style", u"width:30px;height:5px"); }},
      {u"<div id=t class=tr style='transform:translate(1px,2px);width:10px'>x</div>",
       [](TElement& e) { e.AddCSS(u"transform:translate(3px,4px);width:12px", true, 0); }},
      {u"<div id=t class=tr style='width:10px;height:5px'>x</div>", [](TElement& e) { e.ClearCSS(u"width", true); }},
      {u"<table><tr><td id=t width=30 style='color:red'>x</td><td>y</td></tr></table>",
       [](TElement& e) {
         e.ClearCSS(u"width", true);
         e.Attributes()->ClearAttr(u"width");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Body));
    auto doc = laidOut(String(kHead) + c.Body);
    settle(*doc);
    const std::string before = picture(*doc);
    TElement* t = byId(*doc, u"t");
    ASSERT_TRUE(t);
    c.Change(*t);
    expectLikeAFreshParse(*doc, before);
  }
}

// A user drags a column border: the table's width attribute and the
// cells' declared widths are cleared and the col elements written.
TEST(AttributeChanges, ColumnResizeAfterLayout) {
  const char16_t* const bodies[] = {
      u"<table id=tb width=300 bgcolor=red><tr><td id=a width=100>a</td><td id=b width=200>b</td></tr></table>",
      u"<table id=tb width=300 style='color:red'><tr><td id=a width=100 style='color:blue'>a</td>"
      u"<td id=b width=200 bgcolor=red>b</td></tr></table>",
  };
  for (const char16_t* body : bodies) {
    SCOPED_TRACE(StringToUtf8(body));
    auto doc = laidOut(String(kHead) + body);
    for (const char16_t* id : {u"b", u"a", u"b"}) {
      auto* cell = dynamic_cast<TTableCell*>(byId(*doc, id));
      ASSERT_TRUE(cell);
      cell->SetUserWidth(150);
      cell->ApplyUserSize();
      doc->CalcSize(800, 600);
    }
    auto* table = dynamic_cast<TTableElement*>(byId(*doc, u"tb"));
    ASSERT_TRUE(table);
    table->ApplyUserSize();
    doc->CalcSize(800, 600);
    const std::string once = LayoutDump(*doc);
    doc->CalcSize(800, 600);
    EXPECT_EQ(LayoutDump(*doc), once);
  }
}


// Setters given a view of a text of the same element: an attribute's
// value, a child's text. The setter moves or frees that text while it
// works, so it must read its argument first.
TEST(AttributeChanges, SettersTakingTheirOwnElementsText) {
  struct Case {
    const char16_t* Body;
    std::function<void(TElement&)> Change;
    const char16_t* Expected;  // the outer markup of #t afterwards
  } const cases[] = {
      {u"<div id=t title=abc>x</div>", [](TElement& e) { e.SetAttribute(u"a", e.GetAttribute(u"title")); },
       u"<div a=\"abc\" id=\"t\" title=\"abc\">x</div>"},
      {u"<div id=t title=abcdefghijklmnopqrstuvwxyz>x</div>",
       [](TElement& e) { e.SetAttribute(u"a", e.GetAttribute(u"title")); },
       u"<div a=\"abcdefghijklmnopqrstuvwxyz\" id=\"t\" title=\"abcdefghijklmnopqrstuvwxyz\">x</div>"},
      {u"<table><tr><td id=t title=blue>x</td></tr></table>",
       [](TElement& e) { e.SetAttribute(u"bgcolor", e.GetAttribute(u"title")); },
       u"<td bgcolor=\"blue\" id=\"t\" title=\"blue\">x</td>"},
      {u"<div id=t title='k w'>x</div>", [](TElement& e) { e.SetStyleClass(e.GetAttribute(u"title")); },
       u"<div class=\"k w\" id=\"t\" title=\"k w\">x</div>"},
      {u"<div id=t title='<p id=t>pp</p>'>x</div>", [](TElement& e) { e.SetOuterHTML(e.GetAttribute(u"title")); },
       u"<p id=\"t\">pp</p>"},
      {u"<div id=t><i>a</i>bb</div>", [](TElement& e) { e.SetInnerHTML(e.GetNode(1)->Content()); },
       u"<div id=\"t\">bb</div>"},
      {u"<div id=t><i>a</i>bb</div>", [](TElement& e) { e.SetInnerText(e.GetNode(1)->Content()); },
       u"<div id=\"t\">bb</div>"},
      {u"<div id=t>abcdefghijklmnopqrstuvwxyz</div>",
       [](TElement& e) {
         THtNode* text = e.GetNode(0);
         text->SetContent(StringView(text->Content()).substr(20));
       },
       u"<div id=\"t\">uvwxyz</div>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Body));
    auto doc = laidOut(String(kHead) + c.Body);
    TElement* t = byId(*doc, u"t");
    ASSERT_TRUE(t);
    c.Change(*t);
    doc->CalcSize(800, 600);
    t = byId(*doc, u"t");
    ASSERT_TRUE(t);
    EXPECT_EQ(StringToUtf8(t->GetOuterHTML()), StringToUtf8(c.Expected));
  }
}

// Column elements are given widths by the grid and placed by nothing else
// unless positioned: one that stood somewhere by an earlier class must not
// keep that place once a class floats it or takes its position away.
TEST(AttributeChanges, ColumnElementsChangingClass) {
  const char16_t* const style =
      u"<style>.a{position:absolute;left:5px} .r{position:relative;left:5px} .f{float:left;width:40px}"
      u" .w{width:40px}</style>";
  struct Case {
    const char16_t *Columns, *To;
  } const cases[] = {
      {u"<col id=t class=a width=20>", u"f"},
      {u"<col id=t class=a width=20>", u"w"},
      {u"<col id=t class=r width=20>", u"f"},
      {u"<colgroup><col id=t class=a width=20></colgroup>", u"f"},
      {u"<colgroup id=t class=a><col width=20></colgroup>", u"f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Columns));
    auto doc = laidOut(String(kHead) + style + u"<div><table style='padding-left:3px'>" + c.Columns +
                       u"<tr><td>h</td></tr></table></div>");
    settle(*doc);
    const std::string before = picture(*doc);
    byId(*doc, u"t")->SetAttribute(u"class", c.To);
    expectLikeAFreshParse(*doc, before);
  }
}

// A table given display:inline lays out none of its content. The row
// section it makes for rows written straight into it is made at the style
// pass, after its content was hidden, and must be hidden as well: shown, it
// took the line's place (the table 0 tall beside a section box) until a
// later restyle hid it, and a fresh parse of the same markup differed.
TEST(AttributeChanges, InlineTableMadeBeforeItsFirstLayout) {
  const String table = u"<table id=t><tr><td id=c>x</td></tr></table>";
  struct Case {
    const char* Name;
    std::function<void(THtDocument&)> Change;
  } const cases[] = {
      {"restyled inline before a layout",
       [&](THtDocument& d) {
         byId(d, u"d")->SetInnerHTML(table);
         byId(d, u"t")->SetAttribute(u"style", u"display:inline");
       }},
      {"restyled inline after a layout",
       [&](THtDocument& d) {
         byId(d, u"d")->SetInnerHTML(table);
         d.CalcSize(800, 600);
         byId(d, u"t")->SetAttribute(u"style", u"display:inline");
       }},
      {"a cell's class changed too",
       [&](THtDocument& d) {
         byId(d, u"d")->SetInnerHTML(table);
         byId(d, u"t")->SetAttribute(u"style", u"display:inline");
         byId(d, u"c")->SetAttribute(u"class", u"w");
       }},
      {"written inline",
       [](THtDocument& d) {
         byId(d, u"d")->SetInnerHTML(u"<table id=t style='display:inline'><tr><td id=c>x</td></tr></table>");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = laidOut(String(kHead) + u"<style>.w{width:40px}</style><div id=d>ab</div>");
    settle(*doc);
    const std::string before = picture(*doc);
    c.Change(*doc);
    expectLikeAFreshParse(*doc, before);
    // No section box stands beside the table's line.
    EXPECT_EQ(LayoutDump(*doc).find("tbody"), std::string::npos) << LayoutDump(*doc);
  }
  // A fresh parse of a table written inline shows no section either.
  auto fresh = laidOut(String(kHead) + u"<div><table style='display:inline'><tr><td>x</td></tr></table></div>");
  settle(*fresh);
  EXPECT_EQ(LayoutDump(*fresh).find("tbody"), std::string::npos) << LayoutDump(*fresh);
}

}  // namespace ht::testing
