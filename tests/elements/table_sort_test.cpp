// The data grid's sorting (directions, numbers, dates, group and total
// rows, stability), grouping and ungrouping, column moves and header drops.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "document/document.h"
#include "elements/table_cell_text.h"
#include "elements/table_fixture.h"
#include "layout/layout_style.h"
#include "layout/text_element.h"
#include "markup/str_utils.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/string.h"

namespace ht::testing {

namespace {

class TableSort : public TableTest {
 protected:
  // Sort keys are the texts as laid out.
  TTableElement* Load(StringView Html) {
    TTableElement* t = TableTest::Load(Html);
    Doc->CalcSize(800, 600);
    return t;
  }
  // The body rows' texts in column Col, in grid order, joined with ",".
  static std::string Column(TTableElement* T, int Col) {
    std::string s;
    for (int i = 0; i < T->BodyCount(); ++i) {
      if (i) s += ",";
      auto* r = dynamic_cast<TTableRow*>(T->Body->Get(i));
      TTableCell* c = r ? r->Cells(Col) : nullptr;
      if (r && r->GetAttribute(u"class") == u"group") s += "[" + StringToUtf8(r->GetRawInnerText()) + "]";
      else s += c ? StringToUtf8(c->GetRawInnerText()) : "-";
    }
    return s;
  }
  static std::u16string Rows(std::initializer_list<const char16_t*> Cells, const char16_t* Class = u"") {
    std::u16string s;
    for (const char16_t* c : Cells) s += u"<tr><td" + std::u16string(Class) + u">" + c + u"</td></tr>";
    return s;
  }
};

TEST_F(TableSort, SameColumnReversesAnotherStartsAscending) {
  TTableElement* t = Load(
      u"<table><thead><tr><th><a id=s0>A</a></th><th><a id=s1>B</a></th></tr></thead>"
      u"<tr><td>b</td><td>2</td></tr><tr><td>a</td><td>3</td></tr><tr><td>c</td><td>1</td></tr></table>");
  t->SetSortColumn(0);
  EXPECT_EQ(Column(t, 0), "a,b,c");
  EXPECT_TRUE(ById(u"s0")->HasClass(u"sort-up"));
  t->SetSortColumn(0);
  EXPECT_EQ(Column(t, 0), "c,b,a");
  EXPECT_TRUE(ById(u"s0")->HasClass(u"sort-down"));
  t->SetSortColumn(1);
  EXPECT_EQ(Column(t, 1), "1,2,3");
  EXPECT_FALSE(ById(u"s0")->HasClass(u"sort-down"));
  EXPECT_TRUE(ById(u"s1")->HasClass(u"sort-up"));
  EXPECT_TRUE(t->Sorted());
  // The tree keeps the markup's order; the grid follows the list.
  EXPECT_EQ(t->Row(0)->Row, 0);
  EXPECT_EQ(t->Cells(1, 1)->GetRawInnerText(), u"1");
}

TEST_F(TableSort, SortedRowsAreWrittenInTheirOrder) {
  TTableElement* t = Load(u"<table><tbody><tr><td>b</td></tr></tbody><tbody><tr><td>a</td></tr><tr><td>c</td></tr></tbody></table>");
  t->Sort(0, true);
  const std::string html = StringToUtf8(t->GetOuterHTML());
  const size_t a = html.find(">a<"), b = html.find(">b<"), c = html.find(">c<");
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  // All rows now stand in the first body section.
  EXPECT_EQ(static_cast<TElement*>(t->TBodies->Get(0))->Count(), 3);
}

TEST_F(TableSort, NumbersDatesAndText) {
  TTableElement* t = Load(u"<table>" + Rows({u"1 000", u"20", u"3"}, u" class=float") + u"</table>");
  t->Sort(0, true);
  EXPECT_EQ(Column(t, 0), "3,20,1 000");
  t = Load(u"<table>" + Rows({u"1 000", u"20", u"3"}) + u"</table>");
  t->Sort(0, true);
  EXPECT_EQ(Column(t, 0), "1 000,20,3");
  t = Load(u"<table>" + Rows({u"2024-03-01", u"2023-12-31", u"2024-01-15"}, u" class=date") + u"</table>");
  t->Sort(0, true);
  EXPECT_EQ(Column(t, 0), "2023-12-31,2024-01-15,2024-03-01");
  // One text that is no date: the column compares as text.
  t = Load(u"<table>" + Rows({u"b", u"2024-01-15", u"a"}, u" class=date") + u"</table>");
  t->Sort(0, true);
  EXPECT_EQ(Column(t, 0), "2024-01-15,a,b");
}

TEST_F(TableSort, GroupRowsStayTotalsEndTheirGroupBothWays) {
  TTableElement* t = Load(
      u"<table><tr class=group><td>G1</td></tr><tr><td>b</td></tr><tr class=total><td>t1</td></tr>"
      u"<tr><td>a</td></tr><tr class=group><td>G2</td></tr><tr><td>d</td></tr><tr><td>c</td></tr>"
      u"<tr><td></td></tr></table>");
  t->Sort(0, true);
  EXPECT_EQ(Column(t, 0), "[G1],a,b,t1,[G2],,c,d");
  t->Sort(0, true);
  EXPECT_EQ(Column(t, 0), "[G1],b,a,t1,[G2],d,c,");
}

TEST_F(TableSort, EqualKeysKeepTheirOrderWhateverTheirClasses) {
  std::u16string html = u"<table>";
  for (int i = 0; i < 1000; ++i)
    html += u"<tr id=r" + Utf8ToString(std::to_string(i)) + u"><td" + (i % 3 ? u"" : u" class=float") + u">k</td></tr>";
  TTableElement* t = Load(html + u"</table>");
  t->Sort(0, true);
  t->Sort(0, true);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(t->Body->Get(i)->GetAttribute(u"id"), u"r" + Utf8ToString(std::to_string(i)));
}

TEST_F(TableSort, GroupAndUngroup) {
  TTableElement* t = Load(
      u"<table><thead><tr><th field=k id=hk>K</th><th field=v>V</th></tr></thead>"
      u"<tr><td field=k>x</td><td>1</td></tr><tr><td field=k></td><td>2</td></tr>"
      u"<tr><td field=k>&lt;i&gt;a&lt;/i&gt;&amp;</td><td>3</td></tr><tr><td field=k>x</td><td>4</td></tr></table>");
  t->Group(0);
  EXPECT_EQ(t->SortColumn, 0);
  // Sorted by the key first; the hidden key cells keep their column.
  EXPECT_EQ(Column(t, 0), "[-],,[<i>a</i>&],<i>a</i>&,[x],x,x");
  EXPECT_EQ(t->RowCount, 8);
  EXPECT_EQ(ById(u"hk")->Tag(), u"desc");
  // The group row's text is shown as written, not read as markup.
  auto* g = static_cast<TElement*>(t->Body->Get(2));
  ASSERT_EQ(g->Count(), 1);
  EXPECT_EQ(g->GetChild(0)->Count(), 1);
  EXPECT_EQ(DisplayOf(t->Cells(0, 2)), dsNone);

  t->Ungroup(u"k", 0);
  EXPECT_EQ(ById(u"hk")->Tag(), u"th");
  EXPECT_EQ(t->RowCount, 5);
  // The column moved to the place of the header cell it was dropped on (the
  // first one shown), and the sort column moved with it.
  EXPECT_EQ(t->HeaderCell(1), Cell(u"hk"));
  EXPECT_EQ(t->SortColumn, 1);
  EXPECT_EQ(Column(t, 0), "2,3,1,4");
  // Without a header cell of that field nothing happens.
  t->Ungroup(u"nothing", 0);
  EXPECT_EQ(t->HeaderCell(1), Cell(u"hk"));
}

// A cell spanning rows that grouping parts ends above the group row, which
// keeps its place and its whole width.
TEST_F(TableSort, GroupRowsCutRowSpans) {
  TTableElement* t = Load(
      u"<table><thead><tr><th>K</th><th>V</th><th>S</th></tr></thead>"
      u"<tr><td>a</td><td>1</td><td id=s rowspan=2>span</td></tr><tr><td>b</td><td>2</td></tr>"
      u"<tr><td>b</td><td>3</td><td>c</td></tr></table>");
  EXPECT_EQ(Cell(u"s")->GetRowSpan(), 2);
  t->Group(0);
  Doc->CalcSize(800, 600);
  EXPECT_EQ(Column(t, 0), "[a],a,[b],b,b");
  EXPECT_EQ(Cell(u"s")->GetRowSpan(), 1);
  auto* group = static_cast<TElement*>(t->Body->Get(2));
  TElement* groupCell = group->GetChild(0);
  ASSERT_TRUE(groupCell);
  EXPECT_EQ(dynamic_cast<TTableCell*>(groupCell)->Col, 0);
  EXPECT_LE(Cell(u"s")->RealTop() + Cell(u"s")->OuterRect.Bottom, groupCell->RealTop() + groupCell->OuterRect.Top + 1);
}

TEST_F(TableSort, MovingColumnsKeepsTheSortColumnAndColElements) {
  TTableElement* t = Load(
      u"<table><col id=c0><col id=c1><col id=c2><thead><tr><th>A</th><th>B</th><th id=hc>C</th></tr></thead>"
      u"<tr><td>a</td><td>b</td><td>c</td></tr></table>");
  int moved = 0;
  Doc->AfterTableColumnMoved = [&](TElement* T, int From, int To) { moved += T == t && From == 2 && To == 0; };
  t->SetSortColumn(2);
  t->MoveColumn(2, 0);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(t->SortColumn, 0);
  EXPECT_EQ(t->HeaderCell(0), Cell(u"hc"));
  EXPECT_EQ(StringToUtf8(t->Cells(0, 1)->GetRawInnerText() + t->Cells(1, 1)->GetRawInnerText() +
                         t->Cells(2, 1)->GetRawInnerText()),
            "cab");
  EXPECT_EQ(t->ColDesc[0], ById(u"c2"));
  EXPECT_EQ(t->ColDesc[0]->Next(), ById(u"c0"));
  Doc->NeedRepaint = false;
  t->MoveColumn(1, 1);
  EXPECT_TRUE(Doc->NeedRepaint);
}

TEST_F(TableSort, HeaderDrops) {
  TTableElement* t = Load(
      u"<div class=table-group-box id=box></div><table><thead><tr><th id=a field=a>A</th><th id=b>B</th></tr>"
      u"</thead><tr><td>1</td><td>x</td></tr><tr><td>2</td><td>y</td></tr></table>");
  EXPECT_FALSE(Cell(u"a")->HeaderDropped(t->Cells(0, 1)));  // a body cell takes nothing
  EXPECT_TRUE(Cell(u"a")->HeaderDropped(Cell(u"b")));
  EXPECT_EQ(t->HeaderCell(1), Cell(u"a"));
  EXPECT_TRUE(Cell(u"a")->HeaderDropped(ById(u"box")));
  ASSERT_EQ(ById(u"box")->Count(), 1);
  EXPECT_EQ(ById(u"box")->GetChild(0)->GetAttribute(u"class"), u"group-tag");
  EXPECT_EQ(ById(u"box")->GetChild(0)->GetAttribute(u"field"), u"a");
  EXPECT_EQ(Column(t, 0), "[1],x,[2],y");
}

// The keys are read straight from each cell's child texts: they must be
// what the general text routine gives for whatever a cell holds, laid out
// or not, and added after what the buffer already holds.
TEST_F(TableSort, CellTextReadsAsTheGeneralRoutine) {
  const char16_t* contents[] = {
      u"plain",
      u"a &amp; b&nbsp;&lt;c&gt; &#233;",
      u"<b>bold <i>and</i></b> <a href=x>link</a> tail",
      u"  lead   and   trail  ",
      u"\n\tline\nfeeds\t ",
      u"one<br>two<br/>",
      u"shown<span style=display:none>hidden</span><span style=visibility:hidden>invisible</span>",
      u"before<!-- note -->after",
      u"x<script>var s = 1;</script><style>p{}</style><noscript>ns</noscript>y",
      u"<div>block</div> <p>para</p>text",
      u"<img alt=pic src=none.png> img",
      u"<span> nested <em>  spaces </em> </span>",
      u"",
      u"1 000,5",
  };
  std::u16string html = u"<table>";
  for (size_t i = 0; i < std::size(contents); ++i)
    html += u"<tr><td id=c" + Utf8ToString(std::to_string(i)) + u">" + contents[i] + u"</td></tr>";
  html += u"</table>";
  for (bool laidOut : {false, true}) {
    TableTest::Load(html);
    if (laidOut) Doc->CalcSize(120, 600);  // narrow: texts wrap
    for (size_t i = 0; i < std::size(contents); ++i) {
      TTableCell* c = Cell(u"c" + Utf8ToString(std::to_string(i)));
      ASSERT_NE(c, nullptr) << i;
      String out = u"<";
      AppendCellText(c, out);
      EXPECT_EQ(out, u"<" + c->GetRawInnerText()) << "cell " << i << (laidOut ? " laid out" : "");
      for (bool spaces : {false, true}) {
        out = u"<";
        AppendSettledCellText(c, out, spaces);
        EXPECT_EQ(out, u"<" + c->GetRawInnerText()) << "cell " << i << (laidOut ? " laid out" : "") << " settled";
      }
    }
  }
}

// A sort keeps what it read for the next one. Whatever changes between two
// sorts, inside the table or outside it, laid out again or not, the next
// sort must order the rows as one reading every cell afresh: the body's
// order before it, stably sorted by the cells' texts as the general routine
// reads them, rows without a cell first and total rows last.
class TableSortKept : public TableSort {
 protected:
  static std::vector<std::string> Expected(TTableElement* T, int Col, bool Asc) {
    struct Entry {
      std::string Id;
      TTableCell* Cell;
      double Number = 0;
      std::string Text;
    };
    std::vector<Entry> run, totals;
    const TTableCell* first = nullptr;
    for (int i = 0; i < T->BodyCount(); ++i) {
      auto* r = dynamic_cast<TTableRow*>(T->Body->Get(i));
      TTableCell* c = r->Cells(Col);
      const bool total = r->GetAttribute(u"class") == u"total";
      if (c && !first && !total) first = c;
      (total ? totals : run).push_back({StringToUtf8(r->GetAttribute(u"id")), c, 0, {}});
    }
    const bool numbers = first && first->GetAttribute(u"class").find(u"float") != String::npos;
    for (Entry& e : run) {
      if (!e.Cell) continue;
      String text = e.Cell->GetRawInnerText();
      if (numbers) {
        text.erase(std::remove(text.begin(), text.end(), u' '), text.end());
        e.Number = FastStrToFloat(text);
      } else {
        e.Text = CollationKey(text);
      }
    }
    std::stable_sort(run.begin(), run.end(), [&](const Entry& a, const Entry& b) {
      if (!a.Cell || !b.Cell) return Asc ? !a.Cell && b.Cell : !b.Cell && a.Cell;
      return numbers ? (Asc ? a.Number < b.Number : b.Number < a.Number) : (Asc ? a.Text < b.Text : b.Text < a.Text);
    });
    std::vector<std::string> ids;
    for (const std::vector<Entry>* list : {&run, &totals})
      for (const Entry& e : *list) ids.push_back(e.Id);
    return ids;
  }
  static std::vector<std::string> Ids(TTableElement* T) {
    std::vector<std::string> ids;
    for (int i = 0; i < T->BodyCount(); ++i) ids.push_back(StringToUtf8(T->Body->Get(i)->GetAttribute(u"id")));
    return ids;
  }
  // Sorts by Col as a header click does and compares with a fresh reading.
  void SortAndCompare(TTableElement* T, int Col) {
    const bool asc = Col != T->SortColumn || !T->SortAscending();
    const std::vector<std::string> expected = Expected(T, Col, asc);
    T->Sort(Col, true);
    EXPECT_EQ(Ids(T), expected) << "column " << Col;
    for (int r = 0; r < T->RowCount; ++r) EXPECT_EQ(T->Row(r)->Row, r);
  }
};

TEST_F(TableSortKept, EveryChangeBetweenSortsIsSeen) {
  // Column 0 plain words, 1 numbers with thousands spaces, 2 words inside
  // spans, 3 words with spaces, one after a span: hiding the span hides
  // the space, which its layout shows again only while the span shows.
  const char16_t* kMarkup =
      u"<style>.off span { display: none } .gone td.g { display: none }</style>"
      u"<div id=out></div><table><thead><tr><th><a>W</a></th><th><a>N</a></th><th><a>S</a></th><th><a>P</a></th></tr></thead>"
      u"<tr id=r0><td id=w0>pear</td><td class=float id=n0>1 000</td><td id=s0>x<span id=p0>9</span></td><td><span>a</span> z</td></tr>"
      u"<tr id=r1><td id=w1>apple</td><td class=float id=n1>20</td><td id=s1>x<span id=p1>1</span></td><td>ab</td></tr>"
      u"<tr id=r2><td id=w2>fig</td><td class=float id=n2>3</td><td id=s2>y<span id=p2>5</span></td><td>b a</td></tr>"
      u"<tr id=r3><td id=w3 class=g>kiwi</td><td class=float id=n3>20</td><td id=s3>x<span id=p3>1</span></td><td>a a</td></tr>"
      u"</table>";
  struct Case {
    const char* Name;
    std::function<void(TTableElement*)> Change;
  };
  const Case cases[] = {
      {"nothing", [](TTableElement*) {}},
      {"text of a cell", [this](TTableElement*) { ById(u"w1")->ChildNodes(0)->SetContent(u"zebra"); }},
      {"text inside a span", [this](TTableElement*) { ById(u"p0")->ChildNodes(0)->SetContent(u"0"); }},
      {"number of a cell", [this](TTableElement*) { ById(u"n0")->ChildNodes(0)->SetContent(u"2"); }},
      {"cell content markup", [this](TTableElement*) { ById(u"s2")->SetInnerHTML(u"a<span>0</span>"); }},
      {"a text added", [this](TTableElement*) { ById(u"n2")->AddChild(&TTextElement::ClassType)->SetContent(u"0"); }},
      {"a cell removed", [this](TTableElement*) { ById(u"r2")->DeleteChild(ById(u"w2")); }},
      {"rows replaced", [this](TTableElement*) {
         ById(u"r0")->Parent()->SetInnerHTML(u"<tr id=r9><td>b</td><td class=float>7</td></tr><tr id=r8><td>a</td></tr>");
       }},
      {"a row inserted", [](TTableElement* t) { t->InsertRow(2, u"m"); }},
      {"a row removed", [this](TTableElement*) { ById(u"r1")->Parent()->DeleteChild(ById(u"r1")); }},
      {"float class taken", [this](TTableElement*) {
         for (const char16_t* id : {u"n0", u"n1", u"n2", u"n3"}) ById(id)->SetAttribute(u"class", u"");
       }},
      {"a total row", [this](TTableElement*) { ById(u"r1")->SetAttribute(u"class", u"total"); }},
      {"a span's tag", [this](TTableElement*) { ById(u"p1")->SetTag(u"noscript"); }},
      {"spans hidden from outside", [this](TTableElement*) { ById(u"out")->Parent()->SetAttribute(u"class", u"off"); }},
      {"a cell hidden from outside", [this](TTableElement*) { ById(u"out")->Parent()->SetAttribute(u"class", u"gone"); }},
      {"outside the table", [this](TTableElement*) { ById(u"out")->SetInnerHTML(u"<b>1</b>"); }},
      {"narrow layout", [this](TTableElement*) { Doc->CalcSize(30, 600); }},
      {"column moved", [](TTableElement* t) { t->MoveColumn(0, 2); }},
  };
  for (const Case& c : cases)
    for (bool relayout : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (relayout ? ", laid out again" : ""));
      TTableElement* t = Load(kMarkup);
      for (int col : {0, 1, 2, 3, 1, 0}) SortAndCompare(t, col);
      Doc->CalcSize(800, 600);
      c.Change(t);
      if (relayout) Doc->CalcSize(800, 600);
      for (int col : {0, 0, 1, 2, 3, 2}) SortAndCompare(t, col);
    }
}

TEST(Collation, RootRulesTertiaryStrength) {
  EXPECT_LT(CompareStringW(u"a", u"B"), 0);
  EXPECT_LT(CompareStringW(u"a", u"A"), 0);
  EXPECT_EQ(CompareStringW(u"abc", u"abc"), 0);
  EXPECT_GT(CompareStringW(u"\u00E9", u"e"), 0);
  EXPECT_LT(CompareStringW(u"\u00E9", u"f"), 0);
  EXPECT_LT(CollationKey(u"a"), CollationKey(u"B"));
  EXPECT_LT(CollationKey(u"a"), CollationKey(u"A"));
  EXPECT_EQ(CollationKey(u"x"), CollationKey(u"x"));
}

}  // namespace

}  // namespace ht::testing
