#pragma once
// Random pages whose elements point at one another (clip paths, uses,
// paint servers by href, labels' for, form owners, anchors, hover rules,
// and what the document keeps a list of: scroll boxes, running headers,
// footnotes, transitions and animations)
// and random steps that delete and move the elements pointed at, shared by
// the document's deletion oracle and the panel's: each runs the steps its
// own way, and the sanitizers judge.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace ht::testing {

enum TRefStep : uint8_t {
  rsDelete,   // an element with an id
  rsMove,     // an element with an id, under another (last or before a child)
  rsClip,     // a shape's clip-path set to a (maybe missing) id
  rsInner,    // an element's inner markup replaced by a fresh referencing piece
  rsPointer,  // the pointer moved to a point
  rsClick,    // a press and release at a point
  rsPaint,    // layout, paint and hit tests (paging, on paper)
  rsPress,    // a press alone: the pressed element holds the pointer until
  rsRelease,  // ... a release, wherever that is
  rsFocus,    // an element with an id given the keyboard focus
  rsKey,      // a key: Tab, a letter, Enter or Escape
  rsDrag,     // a press, a move and a release: a selection between two points
  rsWheel,    // a wheel notch at a point, scrolling the box under it or the page
  rsAdopt,    // an element with an id moved into a second document, or one of its back
  rsCount
};

struct TStep {
  uint32_t Kind, A, B;
};

// References name e0..e23; a page holds some of them.
constexpr int kRefIds = 24;

// A piece of markup whose elements carry ids from Next on and point at
// ids anywhere in the pool (before, after, or never made).
std::string ReferencePiece(std::mt19937& Rng, int& Next);
std::string ReferencePage(std::mt19937& Rng);
std::vector<TStep> ReferenceSteps(std::mt19937& Rng);
// The steps as a table row's initialiser.
std::string DescribeSteps(const std::vector<TStep>& Steps);
// The id a step's number names.
std::string RefId(uint32_t N);

}  // namespace ht::testing
