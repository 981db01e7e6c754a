// Random tables laid out at one width and then at others must lay out as a
// fresh parse laid out at the last width: whatever a table keeps between
// layouts (its cells' runs, its column measures) has to be what a first
// layout at the new width would have made. Seeded; a failing table is cut
// down to its fewest rows, cells and pieces and printed as a C++ row that
// can join the cases below.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "layout/box_dump.h"
#include "platform/rtl/string.h"
#include "support/ahem_canvas.h"
#include "support/edit_script.h"

namespace ht::testing {
namespace {

// One piece of a cell's content.
struct TPiece {
  enum TKind { pkWords, pkBlock, pkInline, pkBreak, pkNoWrap, pkTable } Kind = pkWords;
  std::string Text;
};

struct TCell {
  bool Header = false;
  int ColSpan = 1, RowSpan = 1;
  std::string Style;  // empty: none
  std::vector<TPiece> Pieces;
};

struct TTable {
  std::string Style;
  std::vector<std::string> Cols;  // width attributes of col elements, in order
  std::vector<std::vector<TCell>> Rows;
  std::vector<int> Widths;  // the layout widths, in order
};

std::string words(std::mt19937& Rng) {
  std::string s;
  const int n = 1 + int(Rng() % 6);
  for (int i = 0; i < n; ++i) {
    if (i) s += ' ';
    s.append(1 + Rng() % 12, char('a' + Rng() % 26));
  }
  return s;
}

template <size_t N>
std::string pick(std::mt19937& Rng, const char* const (&From)[N]) {
  return From[Rng() % N];
}

TTable randomTable(std::mt19937& Rng) {
  static const char* const tableStyles[] = {
      "", "", "width:100%", "width:60%", "width:300px", "width:120px", "border-collapse:collapse",
      "border-spacing:7px 3px", "table-layout:fixed;width:250px", "table-layout:fixed;width:80%",
      "border:3px solid;padding:4px", "margin:0 10%", "max-width:200px", "min-width:500px"};
  static const char* const cellStyles[] = {
      "", "", "", "", "width:40px", "width:25%", "width:50%", "padding:6px", "padding:3%",
      "border:2px solid", "text-align:center", "text-align:right", "text-align:justify",
      "white-space:nowrap", "font-size:20px", "vertical-align:bottom", "height:40px",
      "word-break:break-all", "min-width:60px", "max-width:30px", "text-indent:20%", "font-size:3vw"};
  static const char* const colWidths[] = {"", "50", "20%", "120", "*"};
  TTable t;
  t.Style = pick(Rng, tableStyles);
  if (Rng() % 5 == 0) {
    const int n = 1 + int(Rng() % 3);
    for (int i = 0; i < n; ++i) t.Cols.push_back(pick(Rng, colWidths));
  }
  const int rows = 1 + int(Rng() % 6), cols = 1 + int(Rng() % 5);
  for (int r = 0; r < rows; ++r) {
    std::vector<TCell> row;
    const int n = Rng() % 6 == 0 ? 1 + int(Rng() % cols) : cols;  // some rows short
    for (int c = 0; c < n; ++c) {
      TCell cell;
      cell.Header = Rng() % 8 == 0;
      if (Rng() % 7 == 0) cell.ColSpan = 2 + int(Rng() % 2);
      if (Rng() % 8 == 0) cell.RowSpan = 2 + int(Rng() % 2);
      cell.Style = pick(Rng, cellStyles);
      const int pieces = int(Rng() % 4);  // some cells empty
      for (int p = 0; p < pieces; ++p) {
        const uint32_t k = Rng() % 12;
        TPiece piece;
        piece.Kind = k < 6 ? TPiece::pkWords : k < 8 ? TPiece::pkBlock : k < 9 ? TPiece::pkInline
                   : k < 10 ? TPiece::pkBreak : k < 11 ? TPiece::pkNoWrap : TPiece::pkTable;
        piece.Text = words(Rng);
        cell.Pieces.push_back(piece);
      }
      row.push_back(cell);
    }
    t.Rows.push_back(row);
  }
  static const int widths[] = {800, 640, 400, 260, 180, 90, 40, 1200};
  const int n = 2 + int(Rng() % 3);
  for (int i = 0; i < n; ++i) t.Widths.push_back(widths[Rng() % std::size(widths)]);
  return t;
}

std::string html(const TTable& T) {
  std::ostringstream s;
  s << "<table" << (T.Style.empty() ? "" : " style='" + T.Style + "'") << ">";
  for (const std::string& w : T.Cols) s << "<col" << (w.empty() ? "" : " width=" + w) << ">";
  for (const auto& row : T.Rows) {
    s << "<tr>";
    for (const TCell& c : row) {
      const char* tag = c.Header ? "th" : "td";
      s << "<" << tag;
      if (c.ColSpan > 1) s << " colspan=" << c.ColSpan;
      if (c.RowSpan > 1) s << " rowspan=" << c.RowSpan;
      if (!c.Style.empty()) s << " style='" << c.Style << "'";
      s << ">";
      for (size_t i = 0; i < c.Pieces.size(); ++i) {
        const TPiece& p = c.Pieces[i];
        if (i && p.Kind == TPiece::pkWords) s << ' ';
        switch (p.Kind) {
          case TPiece::pkWords: s << p.Text; break;
          case TPiece::pkBlock: s << "<div>" << p.Text << "</div>"; break;
          case TPiece::pkInline: s << " <b>" << p.Text << "</b> "; break;
          case TPiece::pkBreak: s << p.Text << "<br>"; break;
          case TPiece::pkNoWrap: s << "<span style='white-space:nowrap'>" << p.Text << "</span>"; break;
          case TPiece::pkTable: s << "<table><tr><td>" << p.Text << "</td><td>x</td></tr></table>"; break;
        }
      }
      s << "</" << tag << ">";
    }
    s << "</tr>";
  }
  s << "</table>";
  return s.str();
}

// Empty when the table lays out at each width as a fresh parse does, else
// the first difference.
std::string check(const std::string& Html, const std::vector<int>& Widths) {
  const String markup = Utf8ToString("<!DOCTYPE html><body style='font:10px/1 Ahem'>" + Html + "<p>after</p></body>");
  // The fresh pages first: parsing another page between the layouts of
  // the one under test would count as a change of every style.
  std::vector<std::string> fresh;
  for (int w : Widths) {
    THtDocument doc(&TAhemCanvas::ClassType);
    doc.Parse(markup);
    doc.CalcSize(w, 600);
    fresh.push_back(LayoutDump(doc));
  }
  THtDocument doc(&TAhemCanvas::ClassType);
  doc.Parse(markup);
  for (size_t i = 0; i < Widths.size(); ++i) {
    doc.CalcSize(Widths[i], 600);
    const std::string got = LayoutDump(doc);
    if (got != fresh[i]) {
      std::ostringstream out;
      out << "at width " << Widths[i] << " (layout " << i + 1 << ")\n--- relaid out\n" << got
          << "--- fresh\n" << fresh[i];
      return out.str();
    }
  }
  return {};
}
std::string check(const TTable& T) { return check(html(T), T.Widths); }

// Greedy: each change that keeps the failure is kept, until none does.
TTable shrink(TTable T) {
  const auto fails = [](const TTable& t) { return !check(t).empty(); };
  std::vector<std::function<bool(TTable&, size_t)>> cuts = {
      [](TTable& t, size_t i) {  // a layout width (not the last one)
        if (i + 1 >= t.Widths.size() || t.Widths.size() <= 2) return false;
        t.Widths.erase(t.Widths.begin() + long(i));
        return true;
      },
      [](TTable& t, size_t i) {
        if (i >= t.Rows.size() || t.Rows.size() == 1) return false;
        t.Rows.erase(t.Rows.begin() + long(i));
        return true;
      },
      [](TTable& t, size_t i) {
        if (i >= t.Cols.size()) return false;
        t.Cols.erase(t.Cols.begin() + long(i));
        return true;
      },
      [](TTable& t, size_t) {
        if (t.Style.empty()) return false;
        t.Style.clear();
        return true;
      },
  };
  // Per cell: drop it, its spans, its style, each piece, or shorten text.
  const auto eachCell = [](TTable& t, size_t i, const std::function<bool(TCell&, std::vector<TCell>&, size_t)>& f) {
    for (auto& row : t.Rows) {
      if (i < row.size()) return f(row[i], row, i);
      i -= row.size();
    }
    return false;
  };
  cuts.push_back([eachCell](TTable& t, size_t i) {
    return eachCell(t, i, [](TCell&, std::vector<TCell>& row, size_t at) {
      if (row.size() == 1) return false;
      row.erase(row.begin() + long(at));
      return true;
    });
  });
  cuts.push_back([eachCell](TTable& t, size_t i) {
    return eachCell(t, i, [](TCell& c, std::vector<TCell>&, size_t) {
      if (c.ColSpan == 1 && c.RowSpan == 1 && c.Style.empty() && !c.Header) return false;
      c.ColSpan = c.RowSpan = 1;
      c.Style.clear();
      c.Header = false;
      return true;
    });
  });
  for (int what = 0; what < 3; ++what)
    cuts.push_back([eachCell, what](TTable& t, size_t i) {
      return eachCell(t, i, [what](TCell& c, std::vector<TCell>&, size_t) {
        if (what == 0) {  // the span alone, the style alone
          if (c.ColSpan == 1 && c.RowSpan == 1) return false;
          c.ColSpan = c.RowSpan = 1;
        } else if (what == 1) {
          if (c.Style.empty()) return false;
          c.Style.clear();
        } else {
          if (c.Pieces.empty()) return false;
          c.Pieces.pop_back();
        }
        return true;
      });
    });
  cuts.push_back([eachCell](TTable& t, size_t i) {  // the first piece, or one word of it
    return eachCell(t, i, [](TCell& c, std::vector<TCell>&, size_t) {
      if (c.Pieces.empty()) return false;
      std::string& text = c.Pieces.front().Text;
      const size_t space = text.rfind(' ');
      if (space != std::string::npos) text.erase(space);
      else if (c.Pieces.size() > 1) c.Pieces.erase(c.Pieces.begin());
      else if (text.size() > 1) text.pop_back();
      else return false;
      return true;
    });
  });
  for (bool cut = true; cut;) {
    cut = false;
    for (const auto& f : cuts)
      for (size_t i = 0; i < 64; ++i) {
        TTable trial = T;
        if (!f(trial, i)) continue;
        if (fails(trial)) {
          T = std::move(trial);
          cut = true;
          --i;  // the same place again: the next item moved into it
        }
      }
  }
  return T;
}

std::string asRow(const TTable& T) {
  std::ostringstream s;
  s << "{\"" << html(T) << "\", {";
  for (size_t i = 0; i < T.Widths.size(); ++i) s << (i ? ", " : "") << T.Widths[i];
  s << "}},";
  return s.str();
}

// Tables the seeds once found laying out otherwise than fresh, cut down.
struct TFound {
  const char* Html;
  std::vector<int> Widths;
} const kFound[] = {
    // The percentage column's default width came from the last layout's base.
    {"<table><tr><td colspan=3>bbbbb eeeeeeeeeee u ddddd<span style='white-space:nowrap'>kkkk aaa llll rrrrrrrrrr"
     " oooooooooooo</span></td></tr><tr><td style='width:25%'></td><td></td></tr></table>", {1200, 400}},
};

TEST(RandomTablesAtOtherWidths, FoundTablesLayOutAsAFreshParse) {
  for (const TFound& f : kFound) EXPECT_EQ(check(f.Html, f.Widths), "") << f.Html;
}

TEST(RandomTablesAtOtherWidths, LayOutAsAFreshParse) {
  // 150 seeds from 1, or TARNWICK_SEEDS from TARNWICK_SEED.
  const uint32_t first = FirstSweepSeed(), count = SweepSeedCount(150);
  for (uint32_t seed = first; seed < first + count; ++seed) {
    std::mt19937 rng(seed);
    const TTable t = randomTable(rng);
    const std::string failure = check(t);
    if (failure.empty()) continue;
    const TTable fewest = shrink(t);
    FAIL() << "seed " << seed << ": " << check(fewest) << "\nfewest: " << asRow(fewest);
  }
}

}  // namespace
}  // namespace ht::testing

namespace ht::testing {
namespace {

// A table laid out at two widths keeps what its cells built and measured;
// an edit inside it and a layout at a third width must lay out as a fresh
// parse of the edited markup.
struct TEditedTable {
  const char* What;
  const char* Html;  // the element to edit has id=e
  std::function<void(TElement& E)> Edit;
};

TElement* byId(THtDocument& Doc, StringView Id) {
  for (THtNode* n = &Doc; n; n = n->NextNode())
    if (n->GetAttribute(u"id") == Id) return dynamic_cast<TElement*>(n);
  return nullptr;
}

TEST(EditedTablesAtOtherWidths, LayOutAsAFreshParse) {
  const TEditedTable cases[] = {
      {"a one-word cell's text grows to words", "<table><tr><td id=e>aaa</td><td>bb cc</td></tr></table>",
       [](TElement& e) { e.SetInnerText(u"aaaaaaaaaaaa bbbbbbbbbbbbbbbb cc"); }},
      {"a cell's text node changes alone", "<table><tr><td id=e>aaa</td><td>bb cc</td></tr></table>",
       [](TElement& e) { e.GetNode(0)->SetContent(u"dddddddddddddddddddddd"); }},
      {"a cell gets padding", "<table><tr><td id=e>aaa</td><td>bb cc dd</td></tr><tr><td>x</td><td>y</td></tr></table>",
       [](TElement& e) { e.SetAttribute(u"style", u"padding:9px"); }},
      {"a cell gets a width", "<table><tr><td id=e>aaa</td><td>bb cc dd</td></tr></table>",
       [](TElement& e) { e.SetAttribute(u"style", u"width:150px"); }},
      {"a cell spans two columns", "<table><tr><td id=e>aaa</td><td>b</td></tr><tr><td>c</td><td>dddd</td></tr></table>",
       [](TElement& e) { e.SetAttribute(u"colspan", u"2"); }},
      {"a cell is hidden", "<table><tr><td id=e>aaaaaa</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>",
       [](TElement& e) { e.SetAttribute(u"style", u"display:none"); }},
      {"the table's spacing and padding change", "<table id=e><tr><td>aaa</td><td>bb cc</td></tr></table>",
       [](TElement& e) { e.SetAttribute(u"cellpadding", u"7"); e.SetAttribute(u"style", u"border-spacing:9px"); }},
      {"a row gets a height", "<table><tr id=e><td>aaa</td><td>bb cc</td></tr><tr><td>x</td><td>y</td></tr></table>",
       [](TElement& e) { e.SetAttribute(u"style", u"height:50px"); }},
  };
  for (const TEditedTable& c : cases)
    for (const std::vector<int>& widths : {std::vector<int>{800, 600, 300}, {90, 800, 60}}) {
      THtDocument doc(&TAhemCanvas::ClassType);
      doc.Parse(Utf8ToString(std::string("<!DOCTYPE html><body style='font:10px/1 Ahem'>") + c.Html + "</body>"));
      doc.CalcSize(widths[0], 600);
      doc.CalcSize(widths[1], 600);
      TElement* e = byId(doc, u"e");
      ASSERT_TRUE(e) << c.What;
      c.Edit(*e);
      doc.CalcSize(widths[2], 600);
      const std::string got = LayoutDump(doc);
      THtDocument fresh(&TAhemCanvas::ClassType);
      fresh.Parse(doc.GetOuterHTML());
      fresh.CalcSize(widths[2], 600);
      EXPECT_EQ(got, LayoutDump(fresh)) << c.What << " at " << widths[2];
    }
}

}  // namespace
}  // namespace ht::testing
