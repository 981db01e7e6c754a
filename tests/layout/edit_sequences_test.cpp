// The edit oracle: seeded random edit sequences on random small documents
// must leave each document laid out as a fresh parse of the markup it
// writes back, and a second layout must change nothing. Sequences it once
// failed on are kept below, shrunk to their fewest steps.
#include <gtest/gtest.h>

#include "support/ahem_canvas.h"
#include "support/edit_script.h"

namespace ht::testing {

TEST(EditSequences, RandomEditsLayOutAsAFreshParse) {
  for (uint32_t seed = 1; seed <= 80; ++seed) {
    std::mt19937 rng(seed);
    const String page = RandomEditPage(rng);
    const TEditSteps steps = RandomEdits(rng, 6);
    const std::string failure = CheckEdits(&TAhemCanvas::ClassType, page, steps);
    if (failure.empty()) continue;
    const TEditSteps fewest = ShrinkEdits(steps, [&](const TEditSteps& s) {
      return !CheckEdits(&TAhemCanvas::ClassType, page, s).empty();
    });
    ADD_FAILURE() << "seed " << seed << ": " << failure << "\n  fewest steps: " << DescribeEdits(fewest);
  }
}

}  // namespace ht::testing
