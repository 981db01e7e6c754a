// The book page parsed and styled with frameworks-1mb.css as a user's page
// goes through it, beside litehtml in the same program:
//   DocumentParseAndStyle  the page's bytes parsed into a document of the
//                          element classes the viewer starts, the sheet the
//                          document's own, and the document's style pass
//   LitehtmlParseAndStyle  document::createFromString with the sheet as its
//                          master CSS (its parse and style, no layout)
// The sheet is parsed outside the timing in both. The rows of
// frameworks_cascade_bench style the bench's own nodes instead; they live
// in a program of their own, as the viewer's element classes add
// properties those nodes do not hold.
#include <benchmark/benchmark.h>
#include <litehtml/litehtml.h>

#include <cstring>
#include <memory>
#include <string>

#include "backends/backends_startup.h"
#include "backends/canvas_gp.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "litehtml_container.h"
#include "shared_input.h"

namespace {

using namespace ht;

struct Inputs {
  bool ok = false;
  std::string html, css;
  Inputs() {
    ok = bench::LoadSharedInput(bench::TSharedPage::Name, html) && bench::LoadSharedInput("frameworks-1mb.css", css);
  }
};

const Inputs& inputs() {
  static const Inputs in;
  return in;
}

constexpr const char* kMissing = "../shared/bench/ (book page, frameworks-1mb.css) not found; skipped";

void BM_DocumentParseAndStyle(benchmark::State& state) {
  const Inputs& in = inputs();
  if (!in.ok) return state.SkipWithError(kMissing);
  HtBackendsInitialize();
  HtElementsInitialize();
  const String css = Utf8ToString(in.css);
  size_t elements = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<THtDocument>(&THtCanvasGP::ClassType);
    doc->ParseStyles(css);
    state.ResumeTiming();
    doc->Parse(Utf8ToString(in.html));
    doc->RecalcStyles();
    state.PauseTiming();
    elements = 0;
    for (THtNode* n = doc.get(); n; n = n->NextNode())
      if (dynamic_cast<TElement*>(n) && !n->Tag().empty() && n->Tag()[0] != u'!') ++elements;
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["elements"] = double(elements);
  HtElementsFinalize();
}
BENCHMARK(BM_DocumentParseAndStyle)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LitehtmlParseAndStyle(benchmark::State& state) {
  const Inputs& in = inputs();
  if (!in.ok) return state.SkipWithError(kMissing);
  bench::TCascadeLitehtmlContainer container;
  litehtml::context context;
  context.load_master_stylesheet(in.css.c_str());
  for (auto _ : state) {
    litehtml::document::ptr doc = litehtml::document::createFromString(in.html.c_str(), &container, &context);
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LitehtmlParseAndStyle)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
