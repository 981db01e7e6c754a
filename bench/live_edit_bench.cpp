// Edits a script makes to the book page, each followed by the layout of the
// same viewport, on the Ahem-metric canvas of the tests:
//   LiveTextChange       one text in the middle of the page (in document
//                        order) takes another content, longer and shorter
//                        by turns
//   LiveAppendParagraph  a paragraph of one sentence appended to the body
//                        (taken out again, and the page laid out, untimed)
//   LiveAppendAfterTextChange  the same append right after a text change
//                        was laid out (untimed)
//   LiveClassToggle      a class no rule names added to and taken from a
//                        paragraph in the middle of the page
//   FullRelayout         the whole page laid out again (NeedRecalc): the
//                        measure the others are given against
//   AppendOneByOne/n     n paragraphs appended one by one to a page of an
//                        inline input and 2,000 paragraphs, a layout after
//                        each (the page made again, untimed, per iteration)
// The book is laid out with the element classes the viewer starts: its
// inputs are form controls, as in a user's window.
// Each edit reports pct_of_full: its time, edit and layout, as a share of
// a full relayout of the page timed in the same run (best of three), both
// in thread CPU time so that other load on the machine does not skew it.
// The targets: a text change at most 5% and an append at most 10% of a
// full relayout; AppendOneByOne linear in n (/4000 within 4.4x of /1000).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "elements/elements_startup.h"
#include "layout/text_element.h"
#include "laid_out_book.h"
#include "shared_input.h"
#include "support/ahem_canvas.h"

namespace {

using namespace ht;

constexpr int kWidth = 1280, kHeight = 800;

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Book : bench::TLaidOutBook {
  Book() : TLaidOutBook(kWidth, kHeight) {}
  // The element of Tag (any non-blank text for "#text") halfway through
  // the page in document order.
  TElement* Middle(StringView Tag) const {
    std::vector<TElement*> found;
    for (THtNode* n = body; n; n = n->NextNode()) {
      auto* e = AsElement(n);
      if (!e) continue;
      if (Tag == u"#text" ? e->IsText() && !IsBlankString(e->Content()) : n->Tag() == Tag) found.push_back(e);
    }
    return found.empty() ? nullptr : found[found.size() / 2];
  }
  // The best of three full relayouts, in thread CPU seconds.
  double FullRelayout() {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
      const double t0 = threadSeconds();
      doc->NeedRecalc = true;
      doc->CalcSize(kWidth, kHeight);
      best = std::min(best, threadSeconds() - t0);
    }
    return best;
  }
};

void report(benchmark::State& state, Book& b, double Edits) {
  state.counters["height"] = double(b.doc->DocumentHeight);
  if (state.iterations() > 0) state.counters["pct_of_full"] = 100.0 * Edits / double(state.iterations()) / b.FullRelayout();
}

void BM_LiveTextChange(benchmark::State& state) {
  Book b;
  if (!b.ok) return state.SkipWithError(bench::TSharedPage::Missing);
  TElement* text = b.Middle(u"#text");
  if (!text) return state.SkipWithError("no text in the book page");
  const String original(text->Content());
  const String longer = original + u" and a few more words than before";
  bool grown = false;
  double edits = 0;
  for (auto _ : state) {
    const double t0 = threadSeconds();
    text->SetContent(grown ? original : longer);
    grown = !grown;
    b.doc->CalcSize(kWidth, kHeight);
    edits += threadSeconds() - t0;
  }
  report(state, b, edits);
}
BENCHMARK(BM_LiveTextChange)->Unit(benchmark::kMillisecond);

void BM_LiveAppendParagraph(benchmark::State& state) {
  Book b;
  if (!b.ok) return state.SkipWithError(bench::TSharedPage::Missing);
  double edits = 0;
  for (auto _ : state) {
    const double t0 = threadSeconds();
    TElement* p = b.doc->CreateElement(u"p").release();
    b.body->Add(p);
    p->SetInnerText(u"A paragraph a script appends at the end of the page, one sentence long.");
    b.doc->CalcSize(kWidth, kHeight);
    edits += threadSeconds() - t0;
    state.PauseTiming();
    b.body->DeleteChild(p);
    b.doc->CalcSize(kWidth, kHeight);
    state.ResumeTiming();
  }
  report(state, b, edits);
}
BENCHMARK(BM_LiveAppendParagraph)->Unit(benchmark::kMillisecond);

// A paragraph appended right after a text change was laid out (both
// untimed): the append's layout must not lay out again what the text
// change's left.
void BM_LiveAppendAfterTextChange(benchmark::State& state) {
  Book b;
  if (!b.ok) return state.SkipWithError(bench::TSharedPage::Missing);
  TElement* text = b.Middle(u"#text");
  if (!text) return state.SkipWithError("no text in the book page");
  const String original(text->Content());
  const String longer = original + u" and a few more words than before";
  bool grown = false;
  double edits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    text->SetContent(grown ? original : longer);
    grown = !grown;
    b.doc->CalcSize(kWidth, kHeight);
    state.ResumeTiming();
    const double t0 = threadSeconds();
    TElement* p = b.doc->CreateElement(u"p").release();
    b.body->Add(p);
    p->SetInnerText(u"A paragraph a script appends at the end of the page, one sentence long.");
    b.doc->CalcSize(kWidth, kHeight);
    edits += threadSeconds() - t0;
    state.PauseTiming();
    b.body->DeleteChild(p);
    b.doc->CalcSize(kWidth, kHeight);
    state.ResumeTiming();
  }
  report(state, b, edits);
}
BENCHMARK(BM_LiveAppendAfterTextChange)->Unit(benchmark::kMillisecond);

void BM_LiveClassToggle(benchmark::State& state) {
  Book b;
  if (!b.ok) return state.SkipWithError(bench::TSharedPage::Missing);
  TElement* p = b.Middle(u"p");
  if (!p) return state.SkipWithError("no paragraph in the book page");
  const String original(p->GetAttribute(u"class"));
  const String toggled = original.empty() ? String(u"live-edit-bench") : original + u" live-edit-bench";
  bool on = false;
  double edits = 0;
  for (auto _ : state) {
    const double t0 = threadSeconds();
    p->SetAttribute(u"class", on ? original : toggled);
    on = !on;
    b.doc->CalcSize(kWidth, kHeight);
    edits += threadSeconds() - t0;
  }
  report(state, b, edits);
}
BENCHMARK(BM_LiveClassToggle)->Unit(benchmark::kMillisecond);

void BM_FullRelayout(benchmark::State& state) {
  Book b;
  if (!b.ok) return state.SkipWithError(bench::TSharedPage::Missing);
  for (auto _ : state) {
    b.doc->NeedRecalc = true;
    b.doc->CalcSize(kWidth, kHeight);
  }
  state.counters["height"] = double(b.doc->DocumentHeight);
}
BENCHMARK(BM_FullRelayout)->Unit(benchmark::kMillisecond);

void BM_AppendOneByOne(benchmark::State& state) {
  HtElementsInitialize();
  String page = u"<!DOCTYPE html><body><p>A form: <input value=text> and a button.</p>";
  for (int i = 0; i < 2000; ++i) page += u"<p>Paragraph " + Utf8ToString(std::to_string(i)) + u" of the page.</p>";
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<THtDocument>(&testing::TAhemCanvas::ClassType, false);
    doc->Parse(page);
    doc->CalcSize(kWidth, kHeight);
    state.ResumeTiming();
    for (int64_t i = 0; i < state.range(0); ++i) {
      TElement* p = doc->CreateElement(u"p").release();
      doc->BodyElement->Add(p);
      p->SetInnerText(u"A paragraph a script appends at the end of the page, one sentence long.");
      doc->CalcSize(kWidth, kHeight);
    }
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  HtElementsFinalize();
}
BENCHMARK(BM_AppendOneByOne)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
