#pragma once
// The runs a text element keeps between layouts: what the canvas class's
// split made of its display text, with each run's measured width. Box
// building turns them into line blocks on every pass, so they live as long
// as the text. They are plain records in one exact-size array: a long page
// has millions of runs, and as separate list objects each took 40 bytes
// (the object, its table pointer and its slot in the list) where a record
// takes 20.
#include <cstdint>
#include <vector>

#include "canvas/text_run.h"

namespace ht {

struct TTextRunRec {
  int Start = 0;  // 1-based index of the run's first UTF-16 unit
  int Count = 0;  // number of units
  float LogicalWidth = 0;

  THtTextRunFlags Flags() const { return THtTextRunFlags::FromBits(FFlags); }
  void SetFlags(THtTextRunFlags Value) { FFlags = Value.ToBits(); }
  THtTextRunBidi Bidi() const { return THtTextRunBidi(FBidi); }
  void SetBidi(THtTextRunBidi Value) { FBidi = Value; }

 private:
  // The flags and the direction share one word: a record of 16 bytes
  // where a flag set and a byte beside it took 20.
  uint32_t FFlags : 24 = 0;
  uint32_t FBidi : 8 = bdLTR;
};
static_assert(trfTab < 24, "every run flag must fit the record's 24 flag bits");
static_assert(sizeof(TTextRunRec) == 16);

class TTextRunArray {
 public:
  TTextRunArray() = default;
  ~TTextRunArray() { Clear(); }
  TTextRunArray(const TTextRunArray&) = delete;
  TTextRunArray& operator=(const TTextRunArray&) = delete;

  int Count() const { return FCount < 0 ? 0 : FCount; }
  TTextRunRec& operator[](int Index) { return FItems[Index]; }
  const TTextRunRec& operator[](int Index) const { return FItems[Index]; }
  // Whether a split has filled the array since the text was made; until
  // then there is nothing to measure again.
  bool Split() const { return FCount >= 0; }
  // The runs become copies of Runs' (Runs itself is left as it was).
  void Assign(const THtTextRuns& Runs);
  // The runs become those of a split's records, unmeasured.
  void Assign(const std::vector<THtTextRunSpan>& Spans);
  // Count default records, for a split that makes its runs itself.
  void Reset(int Count);
  void Clear();

 private:
  TTextRunRec* FItems = nullptr;  // FCount records, from the node pool
  int FCount = -1;                // -1 until the first split

 public:
  // The surface scale the widths were measured at.
  float FontScale = 0;
};

}  // namespace ht
