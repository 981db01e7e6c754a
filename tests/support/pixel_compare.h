#pragma once
// One pixel comparer for every suite: two ARGB pictures of one size, a
// per-channel tolerance, an optional mask of pixels known to differ (the
// edges two rasterisers anti-alias differently), and a message naming the
// number of differing pixels and the bounds of the first differing region.
#include <cstdint>
#include <string>
#include <vector>

namespace ht::testing {

struct TPixels {
  int W = 0, H = 0;
  std::vector<uint32_t> P;  // row-major ARGB
  uint32_t At(int X, int Y) const { return P[size_t(Y) * size_t(W) + size_t(X)]; }
};

// Empty when A and B agree within Tolerance on every channel of every
// unmasked pixel; otherwise what differs, for a test's failure message.
std::string ComparePixels(const TPixels& A, const TPixels& B, int Tolerance, const std::vector<bool>* Mask = nullptr);

// Pixels within Radius of a place where A's colour changes by more than
// Threshold on some channel from a neighbour: where rasterisers disagree.
std::vector<bool> EdgeMask(const TPixels& A, int Radius, int Threshold);

// Union of two masks of one size.
void AddMask(std::vector<bool>& To, const std::vector<bool>& From);

}  // namespace ht::testing
