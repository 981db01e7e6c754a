#pragma once
// Random pages of boxes nested in each other, for the paged-output oracles:
// table cells of set heights and vertical alignments (rows taller than the
// page, boxes of set height whose lines overflow them), footnotes and
// absolute boxes inside floats, flex containers and items, inline blocks
// and cells, lists of long items, floats going on; on paper from 40 x 25 mm
// to A5. And a shrinker that cuts a failing page's markup down to what
// still fails, so a failure reads as a few boxes.
#include <functional>
#include <string>

namespace ht::testing {

struct TNestedPage {
  std::string Head;  // the doctype and the sheet: ten-pixel Ahem, no body margin
  std::string Body;  // every word is "w" and a number counting up from 1 in markup order
  float W = 0, H = 0;  // the paper, in millimetres
  std::string Html() const { return Head + Body; }
};

// The page of Seed, the same on every compiler and standard library.
TNestedPage RandomNestedPage(unsigned Seed);

// The smallest markup Fails still holds for that a greedy search finds from
// Body: dropping an element with what it holds, an element's tags around
// what it holds, a word, a style declaration, or halving a number in one.
// Body is a fragment whose elements all have end tags.
std::string ShrinkMarkup(std::string Body, const std::function<bool(const std::string&)>& Fails);

}  // namespace ht::testing
