#pragma once
// The deletion oracles' steps that change the tree (deletions, moves,
// clip paths set, inner markup replaced, focus given), taken alike by the
// document's harness and the panel's.
#include "document/document.h"
#include "support/reference_pages.h"

namespace ht::testing {

// Runs S on Doc if it is a tree step and says whether it was; steps of the
// pointer, the keys and painting are left to the harness. Moves between
// documents go to and from Other; without one they do nothing.
bool ApplyTreeStep(THtDocument &Doc, const TStep &S, THtDocument *Other = nullptr);

}  // namespace ht::testing
