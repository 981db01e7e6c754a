#pragma once
// Finding the counter that a counter-increment or a counter() of a node
// refers to: the nearest node holding a counter of that name among the node
// itself and its previous siblings (the parent's ::before counting as the
// first of them), then among its parent and the parent's previous siblings,
// and so on up.
//
// A style pass styles siblings in document order, so while one runs
// (TCounterPass alive) a search among a parent's children resumes where the
// last search among the same children ended: the siblings it passed hold no
// counter of that name, and a long list of counting siblings costs linear
// time instead of a walk back to the first sibling for each one.
#include "markup/fast_string.h"

namespace ht {

class THtNode;
struct TCSSCounter;

// Marks a style pass on this thread; passes may nest (a frame's document
// styled inside its host's pass). The resume points are dropped when the
// outermost pass ends, so nothing outlives the tree shape it was taken on.
class TCounterPass {
 public:
  TCounterPass();
  ~TCounterPass();
  TCounterPass(const TCounterPass&) = delete;
  TCounterPass& operator=(const TCounterPass&) = delete;
};

// The counter Name in scope at From; null when none. Holder, when given,
// receives the node that holds it.
TCSSCounter* FindCounter(const THtNode* From, StringView Name, const THtNode** Holder = nullptr);

}  // namespace ht
