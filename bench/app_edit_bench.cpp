// Edits an embedding application makes through the public API, each
// followed by the layout of the same viewport, on the Ahem-metric canvas of
// the tests:
//   AppAppendLoop/n     n paragraphs appended one by one to a small page
//                       (CreateElement, Body()->Add, SetInnerText,
//                       CalcSize); us_per_append and last_quarter_x (the
//                       last quarter's time over the first's: 1 when
//                       linear)
//   AppAppendLoopNoBodyTag/n, AppAppendInnerHTML/n, AppAddHTML/n
//                       the same appends to a page whose markup names no
//                       html or body tag; a fresh paragraph given its
//                       markup (SetInnerHTML); markup added to the body
//                       (AddHTML)
//   AppTableRowAppend/n n rows of four cells appended one by one to a
//                       table's body (CreateElement, Add), within the
//                       columns' widths
//   AppTextChange/n     the middle paragraph of a body of n paragraphs
//                       given another text (SetInnerText), longer and
//                       shorter by turns; pct_of_full
//   AppTextChangeInSections/n  the first paragraph of the middle one of n
//                       sections of two paragraphs, given another text in
//                       turn; pct_of_full
//   AppMixedEdits/n     on the same body: a text change, an append and a
//                       class toggle, in turn, each with its layout;
//                       pct_of_full
//   AppTableCellEdit/n  one cell's text set in an n x 4 table, longer and
//                       shorter by turns within its column's width
//   AppVarChain/n       a page whose root declares a chain of n custom
//                       properties, each naming the one before, read by 200
//                       paragraphs: parsed, styled and laid out
// pct_of_full is an edit's time, edit and layout, as a share of a full
// relayout of the page timed in the same run (best of three), both in
// thread CPU time. The targets: appends linear and at most 0.1 ms each on
// a small page, a text change at most 2% of a full relayout, a cell edit
// flat in n, the chain linear and under a second at 100,000.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>

#include "document/document.h"
#include "elements/elements_startup.h"
#include "support/ahem_canvas.h"

namespace {

using namespace ht;

constexpr int kWidth = 1280, kHeight = 800;

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

String num(int64_t I) { return Utf8ToString(std::to_string(I)); }

struct TElementClasses {
  TElementClasses() { HtElementsInitialize(); }
  ~TElementClasses() { HtElementsFinalize(); }
};

std::unique_ptr<THtDocument> laidOut(const String& Html) {
  auto doc = std::make_unique<THtDocument>(&testing::TAhemCanvas::ClassType, false);
  doc->Parse(Html);
  doc->CalcSize(kWidth, kHeight);
  return doc;
}

String paragraphs(int N) {
  String html = u"<!DOCTYPE html><body>";
  for (int i = 0; i < N; ++i) html += u"<p>Paragraph " + num(i) + u" of the page, a sentence of a few words.</p>";
  return html;
}

// The best of three full relayouts, in thread CPU seconds.
double fullRelayout(THtDocument& Doc) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const double t0 = threadSeconds();
    Doc.NeedRecalc = true;
    Doc.CalcSize(kWidth, kHeight);
    best = std::min(best, threadSeconds() - t0);
  }
  return best;
}

const char16_t* const kShort = u"A short text.";
const char16_t* const kLong =
    u"A longer text that the application puts in its place, long enough to run over more than one line of the "
    u"page at this width, so that the paragraph grows and what follows it moves down, and back up again.";

// Appends state.range(0) times to the page laid out from Page, each append
// (Append(doc, i)) followed by a layout; counts us_per_append and
// last_quarter_x.
template <class F>
void appendLoop(benchmark::State& state, const String& Page, const F& Append) {
  TElementClasses classes;
  double quarters = 0, appends = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = laidOut(Page);
    state.ResumeTiming();
    const int64_t n = state.range(0);
    double first = 0, last = 0;
    for (int64_t i = 0; i < n; ++i) {
      const double t0 = threadSeconds();
      Append(*doc, i);
      doc->CalcSize(kWidth, kHeight);
      const double t = threadSeconds() - t0;
      appends += t;
      if (i < n / 4) first += t;
      else if (i >= n - n / 4) last += t;
    }
    quarters += first > 0 ? last / first : 0;
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  if (state.iterations() > 0) {
    state.counters["us_per_append"] = 1e6 * appends / double(state.iterations() * state.range(0));
    state.counters["last_quarter_x"] = quarters / double(state.iterations());
  }
}

const char16_t* const kSmallPage = u"<!DOCTYPE html><body><h1>A small page</h1><p>Its first paragraph.</p>";

void appendParagraph(THtDocument& Doc, int64_t I) {
  TElement* p = Doc.CreateElement(u"p").release();
  Doc.Body()->Add(p);
  p->SetInnerText(u"Paragraph " + num(I) + u" a script appends, one sentence long.");
}

void BM_AppAppendLoop(benchmark::State& state) { appendLoop(state, kSmallPage, appendParagraph); }
BENCHMARK(BM_AppAppendLoop)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// The same appends to a page whose markup names no html or body tag: the
// document is its own body.
void BM_AppAppendLoopNoBodyTag(benchmark::State& state) { appendLoop(state, u"<p>start</p>", appendParagraph); }
BENCHMARK(BM_AppAppendLoopNoBodyTag)->Arg(1000)->Unit(benchmark::kMillisecond);

// A fresh paragraph given its markup (SetInnerHTML), and markup added to
// the body (AddHTML).
void BM_AppAppendInnerHTML(benchmark::State& state) {
  appendLoop(state, kSmallPage, [](THtDocument& Doc, int64_t I) {
    TElement* p = Doc.CreateElement(u"p").release();
    Doc.Body()->Add(p);
    p->SetInnerHTML(u"Paragraph <b>" + num(I) + u"</b> a script appends, one sentence long.");
  });
}
BENCHMARK(BM_AppAppendInnerHTML)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_AppAddHTML(benchmark::State& state) {
  appendLoop(state, kSmallPage, [](THtDocument& Doc, int64_t I) {
    Doc.Body()->AddHTML(u"<p>Paragraph <b>" + num(I) + u"</b> a script appends, one sentence long.</p>");
  });
}
BENCHMARK(BM_AppAddHTML)->Arg(1000)->Unit(benchmark::kMillisecond);

// Rows appended one at a time to a table's body (CreateElement("tr") with
// four cells, Add to the tbody), each within the columns' widths.
void BM_AppTableRowAppend(benchmark::State& state) {
  const String page =
      u"<!DOCTYPE html><body><table><tbody><tr><td>number</td><td>a cell of text</td><td>another cell</td>"
      u"<td>the last</td></tr></tbody></table>";
  appendLoop(state, page, [](THtDocument& Doc, int64_t I) {
    // The table is the body's only child, the tbody its only one.
    TElement* tbody = AsElement(AsElement(Doc.Body()->GetNode(0))->GetNode(0));
    TElement* tr = Doc.CreateElement(u"tr").release();
    for (const String& text : {num(I), String(u"a cell"), String(u"another"), String(u"last")}) {
      TElement* td = Doc.CreateElement(u"td").release();
      tr->Add(td);
      td->SetInnerText(text);
    }
    tbody->Add(tr);
  });
}
BENCHMARK(BM_AppTableRowAppend)->Arg(2000)->Unit(benchmark::kMillisecond);

// Sets P's text short and long by turns, laying the page out after each,
// and reports an edit's share of a full relayout of the same page.
void timeTextChanges(benchmark::State& state, THtDocument& Doc, TElement* P) {
  bool grown = false;
  double edits = 0;
  for (auto _ : state) {
    const double t0 = threadSeconds();
    P->SetInnerText(grown ? kShort : kLong);
    grown = !grown;
    Doc.CalcSize(kWidth, kHeight);
    edits += threadSeconds() - t0;
  }
  if (state.iterations() > 0)
    state.counters["pct_of_full"] = 100.0 * edits / double(state.iterations()) / fullRelayout(Doc);
}

void BM_AppTextChange(benchmark::State& state) {
  TElementClasses classes;
  auto doc = laidOut(paragraphs(int(state.range(0))));
  TElement* body = doc->Body();
  auto* p = AsElement(body->GetNode(body->Count() / 2));
  if (!p) return state.SkipWithError("no paragraph");
  timeTextChanges(state, *doc, p);
}
BENCHMARK(BM_AppTextChange)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_AppTextChangeInSections(benchmark::State& state) {
  TElementClasses classes;
  const int n = int(state.range(0));
  String html = u"<!DOCTYPE html><body>";
  for (int i = 0; i < n; ++i)
    html += u"<section><p>Section " + num(i) + u", a sentence of a few words.</p><p>And one more.</p></section>";
  auto doc = laidOut(html);
  auto* section = AsElement(doc->Body()->GetNode(n / 2));
  TElement* p = section ? AsElement(section->GetNode(0)) : nullptr;
  if (!p) return state.SkipWithError("no paragraph");
  timeTextChanges(state, *doc, p);
}
BENCHMARK(BM_AppTextChangeInSections)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

void BM_AppMixedEdits(benchmark::State& state) {
  TElementClasses classes;
  auto doc = laidOut(paragraphs(int(state.range(0))));
  TElement* body = doc->Body();
  const int n = body->Count();
  int64_t step = 0;
  double edits = 0;
  for (auto _ : state) {
    const double t0 = threadSeconds();
    auto* p = AsElement(body->GetNode(int((step * 7919) % n)));
    switch (step % 3) {
      case 0: p->SetInnerText(step % 2 ? kShort : kLong); break;
      case 1: {
        TElement* fresh = doc->CreateElement(u"p").release();
        body->Add(fresh);
        fresh->SetInnerText(kShort);
        break;
      }
      default: p->SetAttribute(u"class", step % 2 ? u"" : u"marked"); break;
    }
    ++step;
    doc->CalcSize(kWidth, kHeight);
    edits += threadSeconds() - t0;
  }
  if (state.iterations() > 0)
    state.counters["pct_of_full"] = 100.0 * edits / double(state.iterations()) / fullRelayout(*doc);
}
BENCHMARK(BM_AppMixedEdits)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_AppTableCellEdit(benchmark::State& state) {
  TElementClasses classes;
  const int64_t rows = state.range(0);
  String html = u"<!DOCTYPE html><body><table>";
  for (int64_t r = 0; r < rows; ++r)
    html += u"<tr><td>" + num(r) + u"</td><td" + (r == rows / 2 ? String(u" id=x") : String()) +
            u">a cell of text</td><td>another cell</td><td>the last</td></tr>";
  auto doc = laidOut(html + u"</table>");
  TElement* cell = nullptr;
  for (THtNode* n = doc.get(); n && !cell; n = n->NextNode())
    if (n->GetAttribute(u"id") == u"x") cell = AsElement(n);
  if (!cell) return state.SkipWithError("no cell");
  bool other = false;
  for (auto _ : state) {
    cell->SetInnerText(other ? u"a cell of text" : u"other text");
    other = !other;
    doc->CalcSize(kWidth, kHeight);
  }
}
BENCHMARK(BM_AppTableCellEdit)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_AppVarChain(benchmark::State& state) {
  TElementClasses classes;
  const int64_t links = state.range(0);
  String html = u"<!DOCTYPE html><style>:root{--p0: 12px;";
  for (int64_t i = 1; i <= links; ++i) html += u"--p" + num(i) + u": var(--p" + num(i - 1) + u");";
  html += u"} p{width: var(--p" + num(links) + u"); margin: var(--p" + num(links / 2) + u") 0}</style><body>";
  for (int i = 0; i < 200; ++i) html += u"<p>reader</p>";
  for (auto _ : state) {
    auto doc = laidOut(html);
    benchmark::DoNotOptimize(doc->DocumentHeight);
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AppVarChain)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
