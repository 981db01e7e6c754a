// The former quadratic (and worse) paths of hostile pages, each page timed
// at n and 10n items (Arg 1 and Arg 10) from parse through layout and a
// paint of the first screen: items_per_second should stay about the same
// from n to 10n. The pages are the hostile corpus's (tests/support), where
// the test size is 10n.
//   empty-inlines     40k empty spans in a line (the last in-flow run)
//   floats, absolute-boxes  20k out-of-flow boxes in one flow
//   deep-spans, deep-groups 50k unclosed elements past the depth cap
//   counters          counter-increment on 10k siblings
//   nested-counters   counters() in ::before of 3k items with nested lists
//   keyframes         50k keyframe steps
//   wide-tables       ten tables of 2,000 columns (column range widths)
//   spanning-table    1,000 columns under cells spanning two
//   use-explosion     use elements nested 9 levels (n: uses per level / 10)
//   self-crossing-path  50k points in one filled path
//   var-doubling-readers  variables doubling through 24 levels, read by 100 elements
//   var-wide-fallback  a 64 KB var() fallback read by 500 elements
//   var-shadows       four shadows through var() on 500 paragraphs
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "backends/backends_startup.h"
#include "backends/canvas_gp.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "platform/core/core_fonts.h"
#include "platform/gdi/gdi_canvas.h"
#include "support/hostile_pages.h"

namespace {

struct TStartup {
  TStartup() {
    const char* src = std::getenv("TARNWICK_SOURCE_DIR");
    ht::core::FontSystem::UseTestFonts(std::string(src && *src ? src : TARNWICK_SOURCE_DIR) + "/tests/data/fonts");
    ht::HtBackendsInitialize();
    ht::HtElementsInitialize();
  }
};

void BM_HostilePage(benchmark::State& state, const char* Name) {
  static TStartup startup;
  const double scale = double(state.range(0)) / 10;
  const ht::testing::THostilePage page = ht::testing::GeneratedHostilePage(Name, scale);
  for (auto _ : state) {
    ht::THtDocument doc(&ht::THtCanvasGP::ClassType);
    doc.Parse(page.Html);
    doc.CalcSize(800, 600);
    ht::gdi::TBitmap target(800, 600);
    const ht::TRect view(0, 0, 800, 600);
    doc.Draw(&target.Canvas(), view, view, 0, 0, 0);
    benchmark::DoNotOptimize(doc.DocumentHeight);
  }
  // Items in tenths of the test size: the rate stays flat for a linear path.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

#define HOSTILE(id, name) \
  BENCHMARK_CAPTURE(BM_HostilePage, id, name)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)

HOSTILE(empty_inlines, "empty-inlines");
HOSTILE(floats, "floats");
HOSTILE(absolute_boxes, "absolute-boxes");
HOSTILE(deep_spans, "deep-spans");
HOSTILE(deep_groups, "deep-groups");
HOSTILE(counters, "counters");
HOSTILE(nested_counters, "nested-counters");
HOSTILE(keyframes, "keyframes");
HOSTILE(wide_tables, "wide-tables");
HOSTILE(spanning_table, "spanning-table");
HOSTILE(self_crossing_path, "self-crossing-path");
HOSTILE(nested_flex, "nested-flex");
HOSTILE(nested_flex_text, "nested-flex-text");
HOSTILE(nested_flex_sharing, "nested-flex-sharing");
HOSTILE(var_fan_out, "var-fan-out");
HOSTILE(nested_var_fallbacks, "nested-var-fallbacks");
HOSTILE(var_doubling_readers, "var-doubling-readers");
HOSTILE(var_wide_fallback, "var-wide-fallback");
HOSTILE(var_shadows, "var-shadows");
HOSTILE(nested_selects, "nested-selects");
HOSTILE(nested_fieldsets, "nested-fieldsets");
HOSTILE(nested_inline_blocks, "nested-inline-blocks");

}  // namespace
