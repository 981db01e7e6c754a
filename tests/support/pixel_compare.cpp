/*
 * Compares two pictures pixel by pixel and describes the first connected region that differs.
 * ComparePixels first marks every unmasked pixel beyond the tolerance, then flood-fills from the
 * first one to find the region's bounds. EdgeMask and AddMask build the masks it takes, in the
 * same row-major order as the pixels.
 */
#include "support/pixel_compare.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace ht::testing {

namespace {

// The largest difference of the four channels, not their sum: FF102030 against FF122530 differs by
// 2 and 5, so the result is 5.
int channelDiff(uint32_t A, uint32_t B) {
  int worst = 0;
  for (int s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(int((A >> s) & 0xFF) - int((B >> s) & 0xFF)));
  return worst;
}

std::string hex(uint32_t V) {
  std::ostringstream o;
  o << std::hex;
  o.width(8);
  o.fill('0');
  o << V;
  return o.str();
}

}  // namespace

std::string ComparePixels(const TPixels& A, const TPixels& B, int Tolerance, const std::vector<bool>* Mask) {
  if (A.W != B.W || A.H != B.H) return "sizes differ";
  const size_t n = size_t(A.W) * size_t(A.H);
  std::vector<bool> bad(n, false);
  // A first of n means no differing pixel has been found yet, as real indexes stop at n - 1.
  size_t count = 0, first = n;
  for (size_t i = 0; i < n; ++i) {
    // A set mask entry excludes its pixel; the mask needs W * H entries.
    if (Mask && (*Mask)[i]) continue;
    if (channelDiff(A.P[i], B.P[i]) > Tolerance) {
      bad[i] = true;
      ++count;
      if (first == n) first = i;
    }
  }
  if (!count) return {};
  // The first region: the differing pixels reachable from the first one
  // through differing neighbours (8-connected).
  int l = int(first % size_t(A.W)), r = l, t = int(first / size_t(A.W)), b = t;
  std::vector<size_t> todo{first};
  std::vector<bool> seen(n, false);
  seen[first] = true;
  while (!todo.empty()) {
    const size_t i = todo.back();
    todo.pop_back();
    const int x = int(i % size_t(A.W)), y = int(i / size_t(A.W));
    l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    for (int yy = std::max(0, y - 1); yy <= std::min(A.H - 1, y + 1); ++yy)
      for (int xx = std::max(0, x - 1); xx <= std::min(A.W - 1, x + 1); ++xx) {
        const size_t j = size_t(yy) * size_t(A.W) + size_t(xx);
        if (bad[j] && !seen[j]) {
          // Marked when pushed, not when popped, so a pixel with several differing neighbours
          // enters the list once.
          seen[j] = true;
          todo.push_back(j);
        }
      }
  }
  std::ostringstream o;
  o << count << " pixels differ; first region x " << l << ".." << r << ", y " << t << ".." << b << "; first at ("
    << first % size_t(A.W) << "," << first / size_t(A.W) << "): " << hex(A.P[first]) << " vs " << hex(B.P[first]);
  return o.str();
}

std::vector<bool> EdgeMask(const TPixels& A, int Radius, int Threshold) {
  std::vector<bool> mask(A.P.size(), false);
  for (int y = 0; y < A.H; ++y)
    for (int x = 0; x < A.W; ++x) {
      const uint32_t c = A.At(x, y);
      // Looking only right and down still meets each pair of neighbours, from its left or upper
      // pixel. The extra 1 in the loops below covers the other pixel of the pair: with Radius 1, a
      // change between x 4 and 5 marks 3 to 6.
      const bool edge = (x + 1 < A.W && channelDiff(c, A.At(x + 1, y)) > Threshold) ||
                        (y + 1 < A.H && channelDiff(c, A.At(x, y + 1)) > Threshold);
      if (!edge) continue;
      for (int yy = std::max(0, y - Radius); yy <= std::min(A.H - 1, y + 1 + Radius); ++yy)
        for (int xx = std::max(0, x - Radius); xx <= std::min(A.W - 1, x + 1 + Radius); ++xx)
          mask[size_t(yy) * size_t(A.W) + size_t(xx)] = true;
    }
  return mask;
}

void AddMask(std::vector<bool>& To, const std::vector<bool>& From) {
  // Stops at the shorter mask, so To keeps its size.
  for (size_t i = 0; i < To.size() && i < From.size(); ++i)
    if (From[i]) To[i] = true;
}

}  // namespace ht::testing
