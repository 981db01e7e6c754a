// A text that takes other content lays out only the lines around it: the
// edit oracle judges that shortcut on edit sequences where every other
// step, and every step of every third page, changes a text's content.
#include <gtest/gtest.h>

#include "support/ahem_canvas.h"
#include "support/edit_script.h"

namespace ht::testing {

// 400 seeds from 1, or TARNWICK_SEEDS from TARNWICK_SEED.
TEST(TextEditLayout, TextChangesLayOutAsAFreshParse) {
  const uint32_t first = FirstSweepSeed(), count = SweepSeedCount(400);
  for (uint32_t seed = first; seed < first + count; ++seed) {
    std::mt19937 rng(seed);
    // Every fourth page names no body tag; every other one draws sections.
    const String page = RandomEditPage(rng, seed % 4 != 0, seed % 2 == 0);
    TEditSteps steps = RandomEdits(rng, 8);
    for (size_t i = 0; i < steps.size(); ++i)
      if (i % 2 == 0 || seed % 3 == 0) {
        steps[i].Kind = TEditKind::ekText;
        steps[i].B |= 1;  // the text's own content, not the inner text of an element
      }
    const std::string failure = FailureWithFewestSteps(
        page, steps, [](const String& p, const TEditSteps& s) { return CheckEdits(&TAhemCanvas::ClassType, p, s); });
    if (!failure.empty()) ADD_FAILURE() << "seed " << seed << ": " << failure;
  }
}

}  // namespace ht::testing
