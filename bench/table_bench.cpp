// Tables with fixed Ahem metrics (every character one em wide):
//   TableLayout/rows           a table of 8 columns laid out at 1280 px
//   LitehtmlTableLayout/rows   litehtml's render(1280) of the same markup
//                              (Debian's liblitehtml-dev, linked here only)
//   TableRelayoutNewWidth/rows, LitehtmlTableRelayoutNewWidth/rows
//                              the laid-out table laid out again at another
//                              width, 1280 px and 1000 px in turn
//   TableRelayoutNewWidthMarkup/rows, LitehtmlTableRelayoutNewWidthMarkup/rows
//                              the same with cells of inline markup (bold
//                              and emphasised words, links, spans)
//   TableFirstLayout/rows, LitehtmlTableFirstLayout/rows
//                              the first layout of the freshly parsed
//                              table on each side
//   TableWindowPaint/rows      one window of the laid-out table painted
//                              (walk and calls, nothing recorded)
//   TableSortText, TableSortFloat
//                              the body sorted by a text and a "float"
//                              column as a user clicks the headers: each
//                              timed sort reverses the last one, and
//                              every other time sorts by the other column
//                              and back come first; the header's sort
//                              marks are restyled and the table laid out
//                              again between sorts (untimed); the grid
//                              rebuilt after each sort
//   TableSortTextCold, TableSortFloatCold
//                              the same with a write inside a body row
//                              before each sort, so nothing a sort read
//                              before is taken as it stands
//   StableSortKeysText, StableSortKeysFloat
//                              std::stable_sort over the same keys made
//                              once: the floor the sorts are measured by
//   TableRowCountGrow/rows     RowCount from 0 to rows and back to 1
// The targets: TableLayout/10000 and TableFirstLayout/10000 each at least
// 1.5x as fast as litehtml's, TableRelayoutNewWidth/10000 at least 2x;
// TableWindowPaint/10000 within 1.2x of TableWindowPaint/100; each sort
// within 3x of its floor; TableRowCountGrow/10000 within 12x of /1000.
#include <benchmark/benchmark.h>
#include <litehtml/litehtml.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "canvas/meta_canvas.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "elements/table_element.h"
#include "first_layout.h"
#include "litehtml_container.h"
#include "platform/rtl/collation.h"
#include "support/ahem_canvas.h"

namespace {

using namespace ht;

constexpr int kColumns = 8;

// Rows of eight short cells; column 1 holds words in shuffled order and
// column 2 numbers with a thousands space, both sortable.
// With Marks, each header cell holds a link that sorting marks.
std::string tableMarkup(int Rows, bool Marks = false) {
  std::mt19937 rng(7);
  std::string s = "<html><body><table><thead><tr>";
  for (int c = 0; c < kColumns; ++c)
    s += Marks ? "<th><a>H" + std::to_string(c) + "</a></th>" : "<th>H" + std::to_string(c) + "</th>";
  s += "</tr></thead><tbody>";
  for (int r = 0; r < Rows; ++r) {
    s += "<tr>";
    const unsigned v = rng() % 1000000;
    for (int c = 0; c < kColumns; ++c) {
      if (c == 1) s += "<td>w" + std::to_string(rng() % 100000) + "</td>";
      else if (c == 2) s += "<td class=float>" + std::to_string(v / 1000) + " " + std::to_string(1000 + v % 1000).substr(1) + "</td>";
      else s += "<td>c" + std::to_string(c) + "</td>";
    }
    s += "</tr>";
  }
  return s + "</tbody></table></body></html>";
}

// Rows of eight cells of which five hold inline markup around their words.
std::string markupTableMarkup(int Rows) {
  std::string s = "<html><body><table><thead><tr>";
  for (int c = 0; c < kColumns; ++c) s += "<th>H" + std::to_string(c) + "</th>";
  s += "</tr></thead><tbody>";
  for (int r = 0; r < Rows; ++r) {
    const std::string n = std::to_string(r);
    s += "<tr><td><b>r" + n + "</b></td><td>w <i>" + n + "</i> x</td><td>c2</td><td><a href=#" + n +
         ">link</a></td><td>c4 <span>s" + n + "</span></td><td>c5</td><td><em>e</em> <strong>s</strong></td>"
         "<td>c7</td></tr>";
  }
  return s + "</tbody></table></body></html>";
}

struct Units {
  Units() { HtElementsInitialize(); }
  ~Units() { HtElementsFinalize(); }
};

struct Grid {
  Units units;
  std::unique_ptr<THtDocument> doc;
  TTableElement* table = nullptr;
  explicit Grid(int Rows, bool Lay = true, bool Marks = false, bool InlineMarkup = false) {
    doc = std::make_unique<THtDocument>(&testing::TAhemCanvas::ClassType, false);
    doc->Parse(Utf8ToString(InlineMarkup ? markupTableMarkup(Rows) : tableMarkup(Rows, Marks)));
    if (Lay) doc->CalcSize(1280, 800);
    else doc->RecalcStyles();
    for (THtNode* n = doc.get(); n && !table; n = n->NextNode()) table = dynamic_cast<TTableElement*>(n);
    if (table && !Lay) table->Prepare();
  }
};

void BM_TableLayout(benchmark::State& state) {
  Grid g(int(state.range(0)));
  if (!g.table) return state.SkipWithError("no table");
  for (auto _ : state) {
    g.doc->NeedRecalc = true;
    g.doc->CalcSize(1280, 800);
  }
  state.counters["height"] = double(g.doc->DocumentHeight);
}
BENCHMARK(BM_TableLayout)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

constexpr const char* kLitehtmlMaster = R"css(
html, body, div { display: block }
head, style, script { display: none }
table { display: table; border-spacing: 2px } tr { display: table-row }
thead, tbody, tfoot { display: table-row-group }
td, th { display: table-cell; padding: 1px } th { font-weight: bold }
body { margin: 8px }
)css";

void BM_LitehtmlTableLayout(benchmark::State& state) {
  const std::string html = tableMarkup(int(state.range(0)));
  bench::TimeLitehtmlRender(state, html, kLitehtmlMaster, 1280);
}
BENCHMARK(BM_LitehtmlTableLayout)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// A relayout whose width differs from the last one's, as a window resized.
constexpr int kOtherWidth = 1000;

void relayoutNewWidth(benchmark::State& state, bool InlineMarkup) {
  Grid g(int(state.range(0)), true, false, InlineMarkup);
  if (!g.table) return state.SkipWithError("no table");
  // Once at each width before timing: what a resize keeps from the last
  // layout is there from the first timed one on, so one iteration (as
  // bench/callgrind.sh counts) costs what every later one does.
  for (int w : {kOtherWidth, 1280}) {
    g.doc->NeedRecalc = true;
    g.doc->CalcSize(w, 800);
  }
  bool narrow = false;
  for (auto _ : state) {
    narrow = !narrow;
    g.doc->NeedRecalc = true;
    g.doc->CalcSize(narrow ? kOtherWidth : 1280, 800);
  }
  state.counters["height"] = double(g.doc->DocumentHeight);
}

void BM_TableRelayoutNewWidth(benchmark::State& state) { relayoutNewWidth(state, false); }
BENCHMARK(BM_TableRelayoutNewWidth)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LitehtmlTableRelayoutNewWidth(benchmark::State& state) {
  const std::string html = tableMarkup(int(state.range(0)));
  bench::TimeLitehtmlRenderAlternating(state, html, kLitehtmlMaster, 1280, kOtherWidth);
}
BENCHMARK(BM_LitehtmlTableRelayoutNewWidth)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TableRelayoutNewWidthMarkup(benchmark::State& state) { relayoutNewWidth(state, true); }
BENCHMARK(BM_TableRelayoutNewWidthMarkup)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LitehtmlTableRelayoutNewWidthMarkup(benchmark::State& state) {
  const std::string html = markupTableMarkup(int(state.range(0)));
  bench::TimeLitehtmlRenderAlternating(state, html, kLitehtmlMaster, 1280, kOtherWidth);
}
BENCHMARK(BM_LitehtmlTableRelayoutNewWidthMarkup)->Arg(10000)->Unit(benchmark::kMillisecond);

// The first layout of the freshly parsed table, parsing (and litehtml's
// document building) left out of the time on both sides; each side lays
// one table out before timing.
void BM_TableFirstLayout(benchmark::State& state) {
  Units units;
  const String markup = Utf8ToString(tableMarkup(int(state.range(0))));
  bench::TimeFirstLayout(state, markup);
}
BENCHMARK(BM_TableFirstLayout)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LitehtmlTableFirstLayout(benchmark::State& state) {
  const std::string html = tableMarkup(int(state.range(0)));
  bench::TimeLitehtmlFirstRender(state, html, kLitehtmlMaster, 1280);
}
BENCHMARK(BM_LitehtmlTableFirstLayout)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TableWindowPaint(benchmark::State& state) {
  Grid g(int(state.range(0)));
  if (!g.table) return state.SkipWithError("no table");
  THtMetaCanvas null;  // without a scene it has no list: records nothing
  THtCanvasScene s;
  s.Init(TRect(0, 0, 1280, 800), nullptr);
  for (auto _ : state) g.doc->RawPaint(null, s);
}
BENCHMARK(BM_TableWindowPaint)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void sortBench(benchmark::State& state, int Col, int Other) {
  Grid g(10000, true, true);  // the keys are the texts as laid out
  if (!g.table) return state.SkipWithError("no table");
  g.table->Sort(Col, true);
  bool other = false;
  for (auto _ : state) {
    state.PauseTiming();
    // Every other time the user sorts by the other column first, then by
    // this one again; each timed sort reverses the one before, as the
    // floor's sorts do.
    if (other) {
      g.table->Sort(Other, true);
      g.doc->CalcSize(1280, 800);
      g.table->Sort(Col, true);
    }
    other = !other;
    g.doc->CalcSize(1280, 800);
    state.ResumeTiming();
    g.table->Sort(Col, true);
  }
}

void BM_TableSortText(benchmark::State& state) { sortBench(state, 1, 2); }
BENCHMARK(BM_TableSortText)->Iterations(40)->Unit(benchmark::kMillisecond);
void BM_TableSortFloat(benchmark::State& state) { sortBench(state, 2, 1); }
BENCHMARK(BM_TableSortFloat)->Iterations(40)->Unit(benchmark::kMillisecond);

void coldSortBench(benchmark::State& state, int Col) {
  Grid g(10000);
  if (!g.table) return state.SkipWithError("no table");
  TElement* cell = g.table->Row(g.table->HeaderCount())->Cells(0);
  bool flip = false;
  for (auto _ : state) {
    state.PauseTiming();
    cell->SetAttribute(u"title", (flip = !flip) ? u"a" : u"b");
    state.ResumeTiming();
    g.table->Sort(Col, true);
  }
}

void BM_TableSortTextCold(benchmark::State& state) { coldSortBench(state, 1); }
BENCHMARK(BM_TableSortTextCold)->Unit(benchmark::kMillisecond);
void BM_TableSortFloatCold(benchmark::State& state) { coldSortBench(state, 2); }
BENCHMARK(BM_TableSortFloatCold)->Unit(benchmark::kMillisecond);

// The floor: the same keys, made once, sorted in place of the rows.
template <class Key>
void keysBench(benchmark::State& state, int Col, Key key) {
  Grid g(10000);
  if (!g.table) return state.SkipWithError("no table");
  using K = decltype(key(String()));
  std::vector<std::pair<K, int>> keys;
  for (int i = 0; i < g.table->BodyCount(); ++i)
    keys.emplace_back(key(g.table->Row(g.table->HeaderCount() + i)->Cells(Col)->GetRawInnerText()), i);
  bool asc = true;
  for (auto _ : state) {
    std::stable_sort(keys.begin(), keys.end(), [asc](const auto& a, const auto& b) {
      return asc ? a.first < b.first : b.first < a.first;
    });
    asc = !asc;
  }
}

void BM_StableSortKeysText(benchmark::State& state) {
  keysBench(state, 1, [](const String& s) { return CollationKey(s); });
}
BENCHMARK(BM_StableSortKeysText)->Unit(benchmark::kMillisecond);
void BM_StableSortKeysFloat(benchmark::State& state) {
  keysBench(state, 2, [](const String& s) {
    String t;
    for (char16_t c : s)
      if (c != u' ') t += c;
    return std::stod(StringToUtf8(t));
  });
}
BENCHMARK(BM_StableSortKeysFloat)->Unit(benchmark::kMillisecond);

void BM_TableRowCountGrow(benchmark::State& state) {
  const int rows = int(state.range(0));
  Grid g(1, false);
  if (!g.table) return state.SkipWithError("no table");
  for (auto _ : state) {
    g.table->SetRowCount(rows);
    g.table->SetRowCount(2);  // the header row and one body row stay
  }
}
BENCHMARK(BM_TableRowCountGrow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
