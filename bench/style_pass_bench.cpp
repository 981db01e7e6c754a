// The document's style pass on the book page: the full pass (every element
// restyled), a second pass without changes (only walks), and a hover
// restyle of one element (its subtree only). BM_RawCascade is the landed
// cascade alone over the same elements, the reference for the full pass.
#include <benchmark/benchmark.h>

#include "shared_input.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "backends/backends_startup.h"
#include "css/default_style_sheet.h"
#include "css/styled_element_link.h"
#include "document/document.h"
#include "elements/elements_startup.h"

namespace {

using namespace ht;

const char16_t* const kBookCSS =
    u"html { font-family: sans-serif; color: #333 } body { margin: 0; font-size: 1.6rem }"
    u" code { font-family: monospace; font-size: 0.875em } .boring { opacity: 0.6 }"
    u" pre { position: relative; padding: 1em } a { color: #4183c4 } a:hover { text-decoration: underline }"
    u" table { border-collapse: collapse } td, th { padding: 3px 20px; border: 1px solid #ddd }"
    u" #content { max-width: 750px; margin: 0 auto } ul li, ol li { margin: 0.25em 0 }"
    u" p { line-height: 1.45em } em { font-style: italic } strong { font-weight: bold }";

struct Book {
  bool ok = false;
  std::unique_ptr<THtDocument> doc;
  std::vector<TStyledHTMLNode*> elements;
  TElement* hover = nullptr;
  Book() {
    ok = bench::BookPage().ok;
    if (!ok) return;
    HtBackendsInitialize();
    HtElementsInitialize();
    doc = std::make_unique<THtDocument>();
    doc->ParseStyles(kBookCSS);
    doc->Parse(bench::BookPage().text);
    for (THtNode* n = doc.get(); n; n = n->NextNode())
      if (auto* e = dynamic_cast<TElement*>(n); e && !n->Tag().empty() && n->Tag()[0] != u'!') {
        elements.push_back(e);
        if (!hover && n->Tag() == u"a") hover = e;
      }
  }
};

// The kernel's resident size of this process, in bytes. Node trees come
// from the node pool's own slabs as well as the heap, so the heap's
// statistics alone would miss most of a tree.
double residentBytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 6, "VmRSS:") == 0) return double(std::atoll(line.c_str() + 6)) * 1024;
  return 0;
}

// The memory the book takes as styled nodes: parsed into a document
// (parsed_MB) and its style worked out (added_MB, both together), kept
// while it is counted. Registered first, so
// that no freed document's memory is there to be reused; the time is not
// the point.
void BM_StyledBookMemory(benchmark::State& state) {
  if (!bench::BookPage().ok) return state.SkipWithError(bench::TSharedPage::Missing);
  HtBackendsInitialize();
  HtElementsInitialize();
  double added = 0, parsed = 0;
  for (auto _ : state) {
    const double before = residentBytes();
    auto doc = std::make_unique<THtDocument>();
    doc->ParseStyles(kBookCSS);
    doc->Parse(bench::BookPage().text);
    parsed = residentBytes() - before;
    doc->RecalcStyles();
    added = residentBytes() - before;
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["parsed_MB"] = parsed / (1024.0 * 1024.0);
  state.counters["added_MB"] = added / (1024.0 * 1024.0);
}
BENCHMARK(BM_StyledBookMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RawCascade(benchmark::State& state) {
  Book b;
  if (!b.ok) return state.SkipWithError(bench::TSharedPage::Missing);
  TCSSStyleSheet* sheets[] = {DefaultStyleSheet(), b.doc->Styles.get()};
  for (auto _ : state)
    for (TStyledHTMLNode* e : b.elements) ComputeElementStyle(*e, sheets);
  state.counters["elements"] = double(b.elements.size());
}

void BM_FullStylePass(benchmark::State& state) {
  Book b;
  if (!b.ok) return state.SkipWithError(bench::TSharedPage::Missing);
  for (auto _ : state) b.doc->RecalcStyles();
  state.counters["elements"] = double(b.elements.size());
}

void BM_UnchangedStylePass(benchmark::State& state) {
  Book b;
  if (!b.ok) return state.SkipWithError(bench::TSharedPage::Missing);
  b.doc->RecalcStyles();
  for (auto _ : state) b.doc->CalcStyle(b.doc->Styles.get());
}

void BM_HoverRestyle(benchmark::State& state) {
  Book b;
  if (!b.ok || !b.hover) return state.SkipWithError(bench::TSharedPage::Missing);
  b.doc->RecalcStyles();
  bool on = false;
  for (auto _ : state) {
    on = !on;
    b.hover->SetPseudoClass(pcHover, on, false);
    b.doc->CalcStyle(b.doc->Styles.get());
  }
}

BENCHMARK(BM_RawCascade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullStylePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedStylePass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HoverRestyle)->Unit(benchmark::kMicrosecond);

}  // namespace
