#pragma once
// Hostile pages made on demand: long runs of what a page may hold many of
// (empty inlines, floats, positioned boxes, counters, keyframes, table
// columns, use elements, path points) and element chains deeper than the
// parser keeps. Each was once quadratic or worse somewhere between loading
// and the PDF; Scale multiplies the counts, so benchmarks can take n and
// 10n of the same page.
#include <string>
#include <vector>

namespace ht::testing {

struct THostilePage {
  std::string Name;
  std::u16string Html;
};

// The generated pages at their test sizes times Scale.
std::vector<THostilePage> GeneratedHostilePages(double Scale = 1);
// One of them by name (empty Html for an unknown name).
THostilePage GeneratedHostilePage(const std::string& Name, double Scale = 1);

}  // namespace ht::testing
