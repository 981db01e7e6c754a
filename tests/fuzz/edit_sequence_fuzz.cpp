// libFuzzer target: edit sequences on small generated documents. Bytes 0-3
// seed the page (the same generator as the edit oracle of the layout
// tests); every further four bytes are one edit step (kind and three
// picks). After the steps the edited document must lay out as a fresh parse
// of the markup it writes back, and a second layout must change nothing: a
// difference aborts with the first differing line, as a memory fault does.
// The table and SVG elements are real ones: column drags resize real
// columns and grid steps edit the data grid.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "css/default_style_sheet.h"
#include "elements/elements_startup.h"
#include "support/ahem_canvas.h"
#include "support/edit_script.h"
#include "support/grid_edit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready =
      (ht::HtElementsInitialize(), ht::testing::GridEdit() = ht::testing::GridEditStep, ht::DefaultStyleSheet(),
       ht::QuirksStyleSheet(), true);
  (void)ready;
  if (size < 4) return 0;
  // At most 64 steps: longer sequences find nothing shorter ones miss.
  const size_t steps = std::min<size_t>(size - 4, 64 * 4);
  std::mt19937 rng(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24);
  const ht::String page = ht::testing::RandomEditPage(rng);
  const ht::testing::TEditSteps edits = ht::testing::EditsFromBytes(data + 4, steps);
  const std::string failure = ht::testing::CheckEdits(&ht::testing::TAhemCanvas::ClassType, page, edits);
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n  steps: %s\n", failure.c_str(), ht::testing::DescribeEdits(edits).c_str());
    std::abort();
  }
  return 0;
}
