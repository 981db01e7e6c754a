// The layout fixtures of tables and of form controls (tests/data/layout/
// tables and controls, checked against a browser with
// tools/browser_layout.py, each page saying where the dump differs): laid
// out at 800 x 600 with the table and form elements registered, the dump
// must equal <name>.txt beside the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "layout/box_dump.h"
#include "layout/layout_internal.h"
#include "layout/text_element.h"
#include "support/ahem_canvas.h"
#include "support/layout_pages.h"

namespace ht::testing {
namespace {

namespace fs = std::filesystem;

TElement* byIdIn(THtDocument& Doc, StringView Id) {
  for (THtNode* n = &Doc; n; n = n->NextNode())
    if (n->GetAttribute(u"id") == Id) return dynamic_cast<TElement*>(n);
  return nullptr;
}

void expectDumpOf(const std::string& Topic, const std::string& Name) {
  const fs::path page = LayoutPagesDir(Topic) / (Name + ".html");
  const fs::path expectedFile = LayoutPagesDir(Topic) / (Name + ".txt");
  ASSERT_TRUE(fs::exists(expectedFile)) << expectedFile << " is missing";
  THtDocument doc(&TAhemCanvas::ClassType);
  doc.LoadfromFile(Utf8ToString(page.string()));
  doc.CalcSize(800, 600);
  EXPECT_EQ(LayoutDump(doc), ReadTextFile(expectedFile)) << Name;
}

class TableFixtures : public ::testing::TestWithParam<std::string> {};
TEST_P(TableFixtures, AhemMetrics) { expectDumpOf("tables", GetParam()); }
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TableFixtures);
INSTANTIATE_TEST_SUITE_P(Tables, TableFixtures, ::testing::ValuesIn(LayoutPageNames("tables")), PageTestName);

// A table laid out at one width, then at others, lays out as a fresh parse
// laid out at the last one: cells keep the runs of their text between
// layouts, and what the line pass did to them at one width must not show
// at the next.
constexpr int kWidths[] = {800, 260, 90, 800, 40, 260};

std::string freshDump(const String& Html, int Width) {
  THtDocument doc(&TAhemCanvas::ClassType);
  doc.Parse(Html);
  doc.CalcSize(Width, 600);
  return LayoutDump(doc);
}

// The fresh pages are laid out first: parsing and styling another page in
// between would count as a change that every cell has to build again for.
void expectWidthsLikeFresh(const String& Html, const std::string& Name) {
  std::vector<std::string> fresh;
  for (int w : kWidths) fresh.push_back(freshDump(Html, w));
  THtDocument doc(&TAhemCanvas::ClassType);
  doc.Parse(Html);
  for (size_t i = 0; i < fresh.size(); ++i) {
    doc.CalcSize(kWidths[i], 600);
    ASSERT_EQ(LayoutDump(doc), fresh[i]) << Name << " at " << kWidths[i];
  }
}

TEST_P(TableFixtures, OtherWidthsLayOutAsFresh) {
  const std::string html = ReadTextFile(LayoutPagesDir("tables") / (GetParam() + ".html"));
  expectWidthsLikeFresh(Utf8ToString(html), GetParam());
}

TEST(TableCellsAtOtherWidths, LayOutAsFresh) {
  // Cells whose one line breaks, splits or stretches at a narrower width,
  // tabs, soft hyphens and forced breaks, beside cells of plain words.
  const char* cases[] = {
      "<table><tr><td>one two three</td><td>x</td></tr><tr><td>four</td><td>five six</td></tr></table>",
      "<table style='width:100%'><tr><td style='word-break:break-all'>abcdefghijklmnop</td><td>q</td></tr></table>",
      "<table><tr><td style='overflow-wrap:anywhere'>abcdefghijklmnopqrstuvwxyz</td></tr></table>",
      "<table style='width:100%'><tr><td style='text-align:justify'>aa b cc d ee f gg h ii j</td><td>k</td></tr></table>",
      "<table><tr><td style='white-space:pre'>a\tb\tc</td><td style='tab-size:4;white-space:pre-wrap'>d\te</td></tr></table>",
      "<table><tr><td>hy&shy;phen&shy;ated&shy;word</td><td>x</td></tr></table>",
      "<table><tr><td>a<br>b</td><td>c <b>d</b> e</td><td>  spaced   out  </td></tr></table>",
      "<table><tr><td style='text-indent:50%'>indented text here</td><td style='width:30%'>w</td></tr></table>",
      "<table><tr><td style='font-size:2vw'>viewport font</td><td style='padding:5%'>pad</td></tr></table>",
      "<div style='width:50%'><table><tr><td style='min-width:40px;max-width:50%'>limits</td></tr></table></div>",
      // A column of set width moved by its neighbour's share, cells aligned
      // to a row another cell makes taller, a cell whose padding is a share
      // of the table's width.
      "<table style='width:100%'><tr><td style='width:30%'>grows</td><td style='width:60px'>kept here</td>"
      "<td style='vertical-align:bottom'>low</td><td style='vertical-align:middle'>mid</td></tr>"
      "<tr><td>a b c d e f g h i j</td><td style='padding:0 2%'>pad</td><td>x</td><td>y</td></tr></table>",
  };
  for (const char* c : cases) expectWidthsLikeFresh(Utf8ToString(std::string("<body>") + c + "</body>"), c);
}

// A window resized around a table whose columns keep their widths lays no
// cell's lines out again: the cells take back the lines they had.
TEST(TableCellsAtOtherWidths, ColumnsKeptKeepTheCellsLines) {
  std::string html = "<body><table>";
  for (int r = 0; r < 20; ++r) html += "<tr><td>one two</td><td>three</td></tr>";
  THtDocument doc(&TAhemCanvas::ClassType);
  doc.Parse(Utf8ToString(html + "</table></body>"));
  doc.CalcSize(800, 600);
  doc.CalcSize(700, 600);
  const uint64_t before = ContentLayoutCount();
  doc.CalcSize(600, 600);
  EXPECT_LT(ContentLayoutCount() - before, 40u);  // 40 cells, laid out again each
  EXPECT_EQ(LayoutDump(doc), freshDump(Utf8ToString(html + "</table></body>"), 600));
}

// One cell's text changed again and again in an N x 4 table, a layout
// after each, within its column's width, by turns through the cell
// (SetInnerText) and through its text, and after a paragraph's text above
// the table changed: the content laid out and the lines laid out for the
// cell's edits, and the boxes built for them, are the same at 100 rows,
// 1,000 and 4,000, and the table lays out as a fresh parse of its markup.
TEST(TableCellsAtOtherWidths, OneCellsTextChangedLaysOutThatCell) {
  enum TStep { tsCell, tsCellText, tsParagraph };
  const TStep steps[] = {tsCell, tsCellText, tsParagraph, tsCell, tsCellText, tsParagraph, tsCellText, tsCell};
  const int sizes[] = {100, 1000, 4000};
  uint64_t work[3][3] = {};
  for (int k = 0; k < 3; ++k) {
    const int rows = sizes[k];
    SCOPED_TRACE(rows);
    String html = u"<body><p id=p>aa bb</p><table>";
    for (int r = 0; r < rows; ++r)
      html += String(u"<tr><td>row</td><td") + (r == rows / 2 ? u" id=x" : u"") +
              u">cell one</td><td>two two</td><td>three</td></tr>";
    html += u"</table></body>";
    THtDocument doc(&TAhemCanvas::ClassType);
    doc.Parse(html);
    doc.CalcSize(800, 600);
    TElement* cell = byIdIn(doc, u"x");
    TElement* para = byIdIn(doc, u"p");
    ASSERT_TRUE(cell && para);
    cell->SetInnerText(u"cell 1");
    doc.CalcSize(800, 600);
    for (size_t i = 0; i < std::size(steps); ++i) {
      // Each edit changes the text (the same text again is no edit).
      auto* cellText = static_cast<TTextElement*>(AsElement(cell->GetNode(0)));
      const char16_t* text = cellText->Content() == u"ce ll" ? u"cell 1" : u"ce ll";
      const uint64_t boxes = BoxesBuiltCount(), layouts = ContentLayoutCount(), lines = LinesLaidOutCount();
      switch (steps[i]) {
        case tsCell: cell->SetInnerText(text); break;
        case tsCellText: cellText->SetContent(text); break;
        case tsParagraph: para->SetInnerText(i % 2 ? u"aa bb" : u"aa bb cc"); break;
      }
      doc.CalcSize(800, 600);
      // Only the cell's edits count: an edit outside the table passes the
      // table's rows again (a table never keeps its layout whole).
      if (steps[i] == tsCell || steps[i] == tsCellText) {
        work[k][0] += ContentLayoutCount() - layouts;
        work[k][1] += LinesLaidOutCount() - lines;
        work[k][2] += BoxesBuiltCount() - boxes;
      }
    }
    EXPECT_EQ(LayoutDump(doc), freshDump(doc.GetOuterHTML(), 800));
  }
  for (int k = 1; k < 3; ++k) {
    SCOPED_TRACE(sizes[k]);
    EXPECT_EQ(work[0][0], work[k][0]) << "content layouts";
    EXPECT_EQ(work[0][1], work[k][1]) << "lines laid out";
    EXPECT_EQ(work[0][2], work[k][2]) << "boxes built";
  }
}

// A cell's new text, in a table narrow enough that its columns' min-content
// widths count: whether the cell is laid out alone or the table again, the
// page is a fresh parse of its markup, each edit after the one before.
TEST(TableCellsAtOtherWidths, ACellsNewTextLaysOutAsAFreshParse) {
  const char16_t* const texts[] = {
      u"bb",                       // narrower: the other cells hold the column's widths
      u"bbbb bbbb",                // as wide as they are
      u"bbbbbbbbbbbbbb",           // wider than any: the column widens
      u"bbbbbbbbbbb",              // the widest alone narrows: so does the column
      u"b b b b b b b b b b b b",  // taller: the row grows
      u"bb bb",                    // and shrinks back
  };
  for (const char* cellStyle : {"", " style='vertical-align:middle;border:2px solid'"}) {
    String html = u"<body><table style='border-collapse:collapse'>";
    for (int r = 0; r < 3; ++r)
      html += String(u"<tr><td>aa aa aa</td><td") + (r == 1 ? u" id=x" + Utf8ToString(cellStyle) : String()) +
              u">bbbb bbbb</td><td>cc</td></tr>";
    html += u"</table><p>after</p></body>";
    THtDocument doc(&TAhemCanvas::ClassType);
    doc.Parse(html);
    doc.CalcSize(240, 600);
    TElement* cell = byIdIn(doc, u"x");
    ASSERT_TRUE(cell);
    for (const char16_t* text : texts) {
      SCOPED_TRACE(StringToUtf8(text));
      cell->SetInnerText(text);
      doc.CalcSize(240, 600);
      EXPECT_EQ(LayoutDump(doc), freshDump(doc.GetOuterHTML(), 240)) << cellStyle;
    }
  }
}

// The min- and max-content widths of the table holding the cell X and of
// each block around it, with the shares their containers took of them: a
// cell laid out alone must leave them as a full layout leaves them, as a
// later edit beside the table reads them.
std::string intrinsicWidths(THtDocument& Doc) {
  std::ostringstream out;
  TElement* cell = byIdIn(Doc, u"x");
  if (!cell) return "no cell";
  for (THtNode* n = cell->Parent(); n; n = n->Parent()) {
    auto* e = dynamic_cast<TElement*>(n);
    if (!e || e->Tag() == u"tr" || e->Tag() == u"tbody") continue;
    out << StringToUtf8(e->Tag());
    if (e->SelfFlow) out << " min " << e->SelfFlow->MinWidth << " max " << e->SelfFlow->MaxContentWidth;
    out << " share " << e->LayoutMemoRead().FlowMin << " " << e->LayoutMemoRead().FlowMax << "\n";
  }
  return out.str();
}

// A word in one cell wider than any other in its column widens the column's
// min-content width, and narrows it back, while the table, at its columns'
// max-content widths, keeps every column's width: in an N x 4 table the
// content and lines laid out and the boxes built for each edit are the same
// at 100 rows, 1,000 and 4,000, whether the table alone gives its body its
// min-content width, a wider word above it does, or the table gives it
// beside narrower blocks; the page ends a fresh parse of its markup, and
// the widths around the table a fresh layout's.
TEST(TableCellsAtOtherWidths, AWiderWordInACellLaysOutThatCell) {
  const char16_t* const before[] = {u"", u"<p>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa</p>", u"<h1>a heading</h1><p>and words</p>"};
  const int sizes[] = {100, 1000, 4000};
  for (const char16_t* para : before) {
    SCOPED_TRACE(StringToUtf8(para));
    uint64_t work[3][3] = {};
    for (int k = 0; k < 3; ++k) {
      const int rows = sizes[k];
      SCOPED_TRACE(rows);
      String html = String(u"<body>") + para + u"<table>";
      for (int r = 0; r < rows; ++r)
        html += String(u"<tr><td>row</td><td") + (r == rows / 2 ? u" id=x" : u"") +
                u">a cell of text</td><td>another cell</td><td>the last</td></tr>";
      html += u"</table></body>";
      THtDocument doc(&TAhemCanvas::ClassType);
      doc.Parse(html);
      doc.CalcSize(800, 600);
      TElement* cell = byIdIn(doc, u"x");
      ASSERT_TRUE(cell);
      for (int i = 0; i < 6; ++i) {
        const uint64_t boxes = BoxesBuiltCount(), layouts = ContentLayoutCount(), lines = LinesLaidOutCount();
        cell->SetInnerText(i % 2 ? u"a cell of text" : u"other text");
        doc.CalcSize(800, 600);
        work[k][0] += ContentLayoutCount() - layouts;
        work[k][1] += LinesLaidOutCount() - lines;
        work[k][2] += BoxesBuiltCount() - boxes;
      }
      THtDocument fresh(&TAhemCanvas::ClassType);
      fresh.Parse(doc.GetOuterHTML());
      fresh.CalcSize(800, 600);
      EXPECT_EQ(LayoutDump(doc), LayoutDump(fresh));
      EXPECT_EQ(intrinsicWidths(doc), intrinsicWidths(fresh));
    }
    for (int k = 1; k < 3; ++k) {
      SCOPED_TRACE(sizes[k]);
      EXPECT_EQ(work[0][0], work[k][0]) << "content layouts";
      EXPECT_EQ(work[0][1], work[k][1]) << "lines laid out";
      EXPECT_EQ(work[0][2], work[k][2]) << "boxes built";
    }
  }
}

// Cells whose new text changes their column's widths, in tables placed
// where those widths count for more than the columns: beside other blocks
// wider or narrower, in blocks that shrink to fit or have widths of their
// own, under spanning cells, inside another table's cell. Each edit, at a
// width where the columns keep their widths and at one where they do not,
// leaves the page a fresh parse of its markup and its widths a fresh
// layout's.
TEST(TableCellsAtOtherWidths, ColumnWidthsAroundAnEditedCellAreAFreshLayouts) {
  const char* const pages[] = {
      "<body><table>#</table></body>",
      "<body><p>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa</p><table>#</table></body>",
      "<body><div><table>#</table><p>aa</p></div></body>",
      "<body><div style='width:600px'><table>#</table></div></body>",
      "<body><div style='display:inline-block'><table>#</table></div></body>",
      "<body><div style='float:left'><table>#</table></div><p>beside</p></body>",
      "<body><table style='width:100%'>#</table></body>",
      "<body><table style='border-collapse:collapse'>#<tr><td colspan=3>a span across</td></tr></table></body>",
      "<body><table><tr><td><table>#</table></td><td>outer</td></tr></table></body>",
      "<body><div style='position:absolute'><table>#</table></div><div><p>after</p></div></body>",
  };
  const char16_t* const texts[] = {
      u"other text",                // a wider word: the column's min-content grows
      u"a cell of text",            // and narrows back
      u"a cellular tissue sample",  // longer: the max-content grows
      u"aaaaaaaaaaaaaaaaaaaa",      // one word wider than the rest
      u"cell",                      // narrower than all
      u"a cell of text",
  };
  const String rows =
      u"<tr><td>aa</td><td>a cell of text</td><td>bbb</td></tr>"
      u"<tr><td>aa</td><td id=x>a cell of text</td><td>bbb</td></tr>"
      u"<tr><td>aa</td><td>some text</td><td>bbb</td></tr>";
  for (const char* page : pages) {
    std::string p = page;
    const String html = Utf8ToString(p.substr(0, p.find('#'))) + rows + Utf8ToString(p.substr(p.find('#') + 1));
    for (int width : {800, 200}) {
      SCOPED_TRACE(std::string(page) + " at " + std::to_string(width));
      THtDocument doc(&TAhemCanvas::ClassType);
      doc.Parse(html);
      doc.CalcSize(width, 600);
      TElement* cell = byIdIn(doc, u"x");
      ASSERT_TRUE(cell);
      // The fresh pages are parsed after the edits: parsing one in between
      // would count as a change that sends each edit to the full pass.
      struct TAfter {
        String Markup;
        std::string Dump, Widths;
      };
      std::vector<TAfter> after;
      for (const char16_t* text : texts) {
        cell->SetInnerText(text);
        doc.CalcSize(width, 600);
        after.push_back({doc.GetOuterHTML(), LayoutDump(doc), intrinsicWidths(doc)});
      }
      for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(StringToUtf8(texts[i]));
        THtDocument fresh(&TAhemCanvas::ClassType);
        fresh.Parse(after[i].Markup);
        fresh.CalcSize(width, 600);
        ASSERT_EQ(after[i].Dump, LayoutDump(fresh));
        ASSERT_EQ(after[i].Widths, intrinsicWidths(fresh));
      }
    }
  }
}

TEST(TableCellsAtOtherWidths, EditsBetweenLayoutsShow) {
  const String html = u"<body><table><tr><td id=a>alpha beta</td><td id=b>gamma</td></tr></table></body>";
  struct TEdit {
    const char* Name;
    void (*Apply)(THtDocument&);
    String After;  // the page the edit leaves
  } edits[] = {
      {"a text", [](THtDocument& D) { byIdIn(D, u"a")->ChildNodes(0)->SetContent(u"delta epsilon zeta"); },
       u"<body><table><tr><td id=a>delta epsilon zeta</td><td id=b>gamma</td></tr></table></body>"},
      {"a style", [](THtDocument& D) { byIdIn(D, u"b")->SetAttribute(u"style", u"font-size:20px"); },
       u"<body><table><tr><td id=a>alpha beta</td><td id=b style='font-size:20px'>gamma</td></tr></table></body>"},
      {"a new child", [](THtDocument& D) { byIdIn(D, u"a")->SetInnerHTML(u"alpha <i>beta</i>"); },
       u"<body><table><tr><td id=a>alpha <i>beta</i></td><td id=b>gamma</td></tr></table></body>"},
  };
  for (const TEdit& e : edits) {
    const std::string fresh = freshDump(e.After, 800);
    THtDocument doc(&TAhemCanvas::ClassType);
    doc.Parse(html);
    doc.CalcSize(800, 600);
    doc.CalcSize(300, 600);
    doc.CalcSize(800, 600);
    e.Apply(doc);
    doc.CalcSize(300, 600);
    doc.CalcSize(800, 600);
    EXPECT_EQ(LayoutDump(doc), fresh) << e.Name;
  }
}

class ControlFixtures : public ::testing::TestWithParam<std::string> {};
TEST_P(ControlFixtures, AhemMetrics) { expectDumpOf("controls", GetParam()); }
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ControlFixtures);
INSTANTIATE_TEST_SUITE_P(Controls, ControlFixtures, ::testing::ValuesIn(LayoutPageNames("controls")), PageTestName);

}  // namespace
}  // namespace ht::testing
