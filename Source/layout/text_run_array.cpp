/*
 * Fills the run array from measured runs, from a split's spans or with default records. Both
 * copies go through Reset, which gives the old block back to the node pool before taking one of
 * the new size, then write each record in place.
 */
#include "layout/text_run_array.h"

#include <new>

#include "markup/node_pool.h"

namespace ht {

void TTextRunArray::Reset(int Count) {
  Clear();
  // Clear leaves a never-split array at -1, so this marks even a split into no runs as done.
  FCount = 0;
  if (Count <= 0) return;
  FItems = static_cast<TTextRunRec*>(NodePoolAllocate(size_t(Count) * sizeof(TTextRunRec)));
  for (int i = 0; i < Count; ++i) new (FItems + i) TTextRunRec();
  FCount = Count;
}

void TTextRunArray::Assign(const THtTextRuns& Runs) {
  Reset(Runs.Count());
  for (int i = 0; i < FCount; ++i) {
    const THtTextRun* r = Runs.GetRun(i);
    TTextRunRec& d = FItems[i];
    d.Start = r->Start;
    d.Count = r->Count;
    d.LogicalWidth = r->LogicalWidth;
    d.SetFlags(r->Flags);
    d.SetBidi(r->Bidi);
  }
}

void TTextRunArray::Assign(const std::vector<THtTextRunSpan>& Spans) {
  Reset(int(Spans.size()));
  for (int i = 0; i < FCount; ++i) {
    const THtTextRunSpan& r = Spans[size_t(i)];
    TTextRunRec& d = FItems[i];
    d.Start = r.Start;
    d.Count = r.Count;
    d.SetFlags(r.Flags);
    d.SetBidi(r.Bidi);
  }
}

// The freed size comes from FCount, so the block goes back before the count changes.
void TTextRunArray::Clear() {
  // A cleared array still counts as split: what it held was measured.
  if (FItems) NodePoolFree(FItems, size_t(FCount) * sizeof(TTextRunRec));
  FItems = nullptr;
  if (FCount > 0) FCount = 0;
}

}  // namespace ht
