// Times our first layout of a freshly parsed page, the peer of litehtml's
// first render (litehtml_container.h).
#pragma once

#include <benchmark/benchmark.h>

#include <memory>

#include "document/document.h"
#include "support/ahem_canvas.h"

namespace bench {

// Parsing is left out of the time, and one page is laid out before timing,
// as a process that has shown a page before would have.
inline void TimeFirstLayout(benchmark::State& state, const ht::String& markup) {
  {
    ht::THtDocument warm(&ht::testing::TAhemCanvas::ClassType, false);
    warm.Parse(markup);
    warm.CalcSize(1280, 800);
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<ht::THtDocument>(&ht::testing::TAhemCanvas::ClassType, false);
    doc->Parse(markup);
    state.ResumeTiming();
    doc->CalcSize(1280, 800);
    state.PauseTiming();
    state.counters["height"] = double(doc->DocumentHeight);
    doc.reset();
    state.ResumeTiming();
  }
}

}  // namespace bench
