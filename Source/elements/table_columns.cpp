/*
 * Works out the widths of a table's columns from what its cells need. Needs are kept per starting
 * column and span length, with counts that let one cell's changed need be swapped in without
 * walking the others. Sums over the column set tell how much room those needs take, and the grow,
 * shrink and set-to steps then rewrite Width in pixels, widening ranges of columns where spanning
 * cells do not fit. These steps pick columns by fFlag, which only UpdateFlags refreshes, so a
 * column turned to pixels keeps its old kind until then. Pixels gives the plain width, while
 * UsedWidth also holds the minimum.
 */
#include "elements/table_columns.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ht {

namespace {

// In the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4.
float roundEven(float v) { return std::nearbyint(v); }

// Span lengths count from 1; a length no cell has stored reads as 0, so callers need no size
// check.
float entry(const std::vector<float>& a, int s) { return s >= 1 && s <= int(a.size()) ? a[size_t(s - 1)] : 0.0f; }

// Raises entry s to v if v is wider and keeps the counts in step. Shares 10, 30, 20, 30 leave the
// entry at 30 with Top 2, Next 20 and NextCount 1. Without Counts only the maximum is kept.
void addEntry(std::vector<float>& a, std::vector<TTableColumn::TShareCounts>* Counts, int s, float v) {
  if (s < 1) return;
  if (int(a.size()) < s) a.resize(size_t(s), 0.0f);
  float& e = a[size_t(s - 1)];
  if (Counts) {
    if (int(Counts->size()) < s) Counts->resize(size_t(s));
    TTableColumn::TShareCounts& n = (*Counts)[size_t(s - 1)];
    if (v > e) {
      // The entry, if a cell gave it, becomes the next share.
      if (n.Top > 0) {
        // An entry that only came from the resize has Top 0 and is no cell's share, so it must not
        // become the next one.
        n.Next = e;
        n.NextCount = n.Top;
      }
      n.Top = 1;
    } else if (v == e) {
      ++n.Top;
    } else if (v > n.Next) {
      // Next starts at kNoShare, which is below zero, so even a share of 0 is recorded here.
      n.Next = v;
      n.NextCount = 1;
    } else if (v == n.Next) {
      ++n.NextCount;
    }
  }
  // The entry is raised last, because the counting above compares v with the old value.
  e = std::max(e, v);
}

// A cell's share moving from Old to New in entry E with counts N: false
// when the counts cannot tell the entry after, or do not hold the share.
bool moveShare(float& E, TTableColumn::TShareCounts& N, float Old, float New) {
  constexpr float none = TTableColumn::kNoShare;
  // The negated comparisons also turn away NaN. An Old above the entry, or equal to it with no
  // cell counted there, cannot have been added before.
  if (!(Old <= E) || !(New >= 0) || (Old == E && N.Top < 1)) return false;
  // No share lies strictly between Next and the entry, so such an Old does not belong to these
  // counts.
  if (N.NextKnown && Old < E && Old > N.Next) return false;
  bool emptied = false;
  if (Old == E) {
    // From here on N may be changed even when the result is false, so callers must pass copies.
    emptied = --N.Top == 0;
  } else if (N.NextKnown && Old == N.Next && --N.NextCount == 0) {
    N.NextKnown = false;  // the share below it is not kept
  }
  if (emptied && New < Old) {
    // The cell alone reached the entry: the next share takes its place.
    if (!N.NextKnown) return false;
    // With the entry at 30 held by one cell and Next at 20, a move to 25 makes the entry 25 and
    // leaves 20 as the next share.
    if (N.Next == none || New > N.Next) {
      E = New;
      N.Top = 1;
    } else {
      // The same cell moving to 5 instead drops the entry to 20, and Top takes over NextCount. A
      // move to exactly 20 adds the cell itself to that count.
      E = N.Next;
      N.Top = N.NextCount + (New == N.Next ? 1 : 0);
      // Only two levels are kept, so what lies below the new entry cannot be told any more.
      N.NextKnown = false;
    }
    return true;
  }
  if (New > E) {
    // Old was the entry alone (emptied): the next share stays the next.
    if (N.Top > 0) {
      N.Next = E;
      N.NextCount = N.Top;
      // The old entry is certainly the widest share below the new one, so a lost next share
      // becomes known again here.
      N.NextKnown = true;
    }
    E = New;
    N.Top = 1;
  } else if (New == E) {
    // This also restores the count taken off above when Old and New are both the entry.
    ++N.Top;
  } else if (N.NextKnown) {
    // A share below the entry is recorded only while Next is known; otherwise a wider unrecorded
    // share could exist and Next would be wrong.
    if (N.Next == none || New > N.Next) {
      N.Next = New;
      N.NextCount = 1;
    } else if (New == N.Next) {
      ++N.NextCount;
    }
  }
  return true;
}

TColumnWidth pixels(float v) { return TColumnWidth{true, false, v}; }

}  // namespace

// --- TTableColumn ---------------------------------------------------------------

float TTableColumn::Pixels(float Base) const {
  if (!Width.Set) return 0;
  // 25 percent against a Base of 400 gives 100 pixels.
  return Width.Percent ? Width.Value * Base / 100.0f : Width.Value;
}
float TTableColumn::UsedWidth(float Base) const { return std::max(MinWidth, Pixels(Base)); }
float TTableColumn::SpanMinWidth(int s) const { return entry(fSpanMinWidths, s); }
float TTableColumn::SpanWidth(int s) const { return entry(fSpanWidths, s); }
float TTableColumn::SpanMaxWidth(int s) const {
  // An explicit width, where there is one, replaces the content width but is still raised to the
  // minimum; 0 stands for no explicit width.
  if (const float w = SpanWidth(s); w != 0) return std::max(w, SpanMinWidth(s));
  return entry(fSpanContentWidths, s);
}
void TTableColumn::AddSpanMinWidth(int s, float v) { addEntry(fSpanMinWidths, &fSpanMinCounts, s, v); }
void TTableColumn::AddSpanContentWidth(int s, float v) { addEntry(fSpanContentWidths, &fSpanContentCounts, s, v); }
// No counts are kept for explicit widths, so SharesStay and TakeShares cannot follow a change of
// one.
void TTableColumn::AddSpanWidth(int s, float v) { addEntry(fSpanWidths, nullptr, s, v); }
void TTableColumn::ClearSpans() {
  fSpanContentWidths.clear();
  fSpanMinWidths.clear();
  fSpanWidths.clear();
  fSpanMinCounts.clear();
  fSpanContentCounts.clear();
}
// Tries the change through TakeShares and puts entries and counts back unless the entries stayed
// equal and Commit is set. A trial without Commit therefore leaves no trace.
bool TTableColumn::SharesStay(int s, float OldMin, float OldMax, float NewMin, float NewMax, bool Commit) {
  if (s < 1 || int(fSpanMinCounts.size()) < s || int(fSpanContentCounts.size()) < s) return false;
  const size_t i = size_t(s - 1);
  const float minEntry = SpanMinWidth(s), maxEntry = entry(fSpanContentWidths, s);
  const TShareCounts minCounts = fSpanMinCounts[i], maxCounts = fSpanContentCounts[i];
  if (!TakeShares(s, OldMin, OldMax, NewMin, NewMax)) return false;
  const bool stay = fSpanMinWidths[i] == minEntry && fSpanContentWidths[i] == maxEntry;
  if (!stay || !Commit) {
    fSpanMinWidths[i] = minEntry;
    fSpanContentWidths[i] = maxEntry;
    fSpanMinCounts[i] = minCounts;
    fSpanContentCounts[i] = maxCounts;
  }
  return stay;
}
bool TTableColumn::TakeShares(int s, float OldMin, float OldMax, float NewMin, float NewMax) {
  if (s < 1 || int(fSpanMinWidths.size()) < s || int(fSpanContentWidths.size()) < s ||
      int(fSpanMinCounts.size()) < s || int(fSpanContentCounts.size()) < s)
    return false;
  const size_t i = size_t(s - 1);
  // Both moves run on copies and are stored together, so a failure in the max-content move does
  // not leave the min-content entry changed.
  float minEntry = fSpanMinWidths[i], maxEntry = fSpanContentWidths[i];
  TShareCounts minCounts = fSpanMinCounts[i], maxCounts = fSpanContentCounts[i];
  if (!moveShare(minEntry, minCounts, OldMin, NewMin) || !moveShare(maxEntry, maxCounts, OldMax, NewMax))
    return false;
  fSpanMinWidths[i] = minEntry;
  fSpanContentWidths[i] = maxEntry;
  fSpanMinCounts[i] = minCounts;
  fSpanContentCounts[i] = maxCounts;
  return true;
}
// A percentage becomes pixels here: 25 percent of 400 plus 10 is a set width of 110. The sum
// starts from Pixels, not UsedWidth, so a column at 20 with a minimum of 50 goes to 30 and is
// still used at 50.
void TTableColumn::AddPixels(float x, float Base) { Width = pixels(Pixels(Base) + x); }

// --- TTableColumns ----------------------------------------------------------------

TTableColumns::TTableColumns(TTableElement* ATable, int ACount) : Cols(size_t(std::max(0, ACount))), Table(ATable) {}

float TTableColumns::AutoPixels() const {
  float s = 0;
  for (const auto& c : Cols)
    if (c.Auto) s += c.Pixels(WidthBase);
  return s;
}

float TTableColumns::FixedPixels() const {
  float s = 0;
  for (const auto& c : Cols)
    if (!c.Auto && !c.Width.Percent) s += c.Pixels(WidthBase);
  return s;
}

// Goes by fFlag rather than Width.Percent, so a percentage column already turned to pixels still
// counts until UpdateFlags runs.
float TTableColumns::PercentPixels() const {
  float s = 0;
  for (const auto& c : Cols)
    if (!c.Auto && (c.fFlag & cfPercent)) s += c.UsedWidth(WidthBase);
  return s;
}

float TTableColumns::TotalPixels() const {
  float s = 0;
  for (const auto& c : Cols) s += c.UsedWidth(WidthBase);
  return s;
}

float TTableColumns::TotalMinWidth() const {
  const int n = Count();
  // p[i] is the least width of the columns before i. Minimums 10 and 10 give 0, 10, 20; a
  // two-column cell needing 50 lacks 30, which raises p[2] to 50.
  std::vector<float> p(size_t(n) + 1, 0.0f);
  size_t longest = 0;
  for (int i = 0; i < n; ++i) {
    p[size_t(i) + 1] = p[size_t(i)] + Cols[size_t(i)].MinWidth;
    longest = std::max(longest, Cols[size_t(i)].fSpanMinWidths.size());
  }
  // Shorter spans go first, so a longer one is measured against sums that already hold them.
  for (int k = 2; k <= int(longest); ++k)
    for (int i = 0; i + k <= n; ++i) {
      const auto& a = Cols[size_t(i)].fSpanMinWidths;
      if (int(a.size()) < k) continue;
      const float d = p[size_t(i)] + a[size_t(k - 1)] - p[size_t(i + k)];
      // Everything to the right of the span moves along with it, so all later sums take the same
      // push.
      if (d > 0)
        for (int j = i + k; j <= n; ++j) p[size_t(j)] += d;
    }
  return p[size_t(n)];
}

namespace {

// A running sum in which every column adds Own(k), and the sum up to a
// column is raised to the width a span ending there needs from its start.
// Each start column hands its spans' needs forward once (a column without
// an entry for a span needs nothing of it, which the running maximum of the
// sums before covers), so the sum stays linear in columns and spans.
template <class Own>
float spannedSum(const std::vector<TTableColumn>& Cols, Own own) {
  const int n = int(Cols.size());
  std::vector<float> p(size_t(n) + 1, 0.0f);
  // need[e] is the right edge that spans ending at boundary e ask for; minus infinity means none
  // does.
  std::vector<float> need(size_t(n) + 1, -std::numeric_limits<float>::infinity());
  float before = -std::numeric_limits<float>::infinity();  // the largest p[j], j < k
  for (int k = 0; k < n; ++k) {
    const TTableColumn& c = Cols[size_t(k)];
    const int longest = int(std::max(c.fSpanWidths.size(), c.fSpanContentWidths.size()));
    // Needs are only handed to later boundaries, so p[k] is final when it is read here.
    for (int s = 2; s <= longest && k + s <= n; ++s)
      need[size_t(k + s)] = std::max(need[size_t(k + s)], p[size_t(k)] + c.SpanMaxWidth(s));
    float s = p[size_t(k)] + own(c);
    // Own widths 40 and 30 with a two-column cell of 100 give 70, which need raises to 100.
    if (k > 0) s = std::max(s, std::max(before, need[size_t(k) + 1]));
    before = std::max(before, p[size_t(k)]);
    p[size_t(k) + 1] = s;
  }
  return p[size_t(n)];
}

}  // namespace

// A column set in pixels counts with that width; percentage columns count by content, as automatic
// ones do.
float TTableColumns::TotalMaxWidth() const {
  const float base = WidthBase;
  return spannedSum(Cols, [base](const TTableColumn& c) {
    return !c.Auto && !c.Width.Percent ? c.Pixels(base) : c.SpanMaxWidth(1);
  });
}

float TTableColumns::TotalMaxContentWidth() const {
  return spannedSum(Cols, [](const TTableColumn& c) { return c.SpanMaxWidth(1); });
}

float TTableColumns::MaxPixelsInPercent() const {
  float m = 0;
  // The result is pixels per percent: content of 120 in a 30 percent column gives 4, so a base of
  // 400 just holds it. Width.Percent is tested beside the flag because the flag may lag behind a
  // width turned to pixels.
  for (const auto& c : Cols)
    if ((c.fFlag & cfPercent) && c.Width.Percent && c.Width.Value > 0) m = std::max(m, c.MaxContentWidth / c.Width.Value);
  return m;
}

int TTableColumns::FlagCount(TColumnFlags Flags) const {
  int n = 0;
  for (const auto& c : Cols) n += meets(c, Flags);
  return n;
}

float TTableColumns::FlagTotalPixels(TColumnFlags Flags) const {
  float s = 0;
  for (const auto& c : Cols)
    if (meets(c, Flags)) s += c.UsedWidth(WidthBase);
  return s;
}

float TTableColumns::FlagTotalMaxWidth(TColumnFlags Flags) const {
  float s = 0;
  for (const auto& c : Cols)
    if (meets(c, Flags)) s += c.SpanMaxWidth(1);
  return s;
}

// EndCol is included, and neither spacing nor minimums count, unlike in ColSpanWidth.
float TTableColumns::ColRangeWidth(int StartCol, int EndCol) const {
  float s = 0;
  for (int i = std::max(0, StartCol); i <= EndCol && i < Count(); ++i) s += Cols[size_t(i)].Pixels(WidthBase);
  return s;
}

float TTableColumns::ColSpanWidth(int Col, int Span) const {
  if (Col >= Count() || Col < 0) return 0;
  float s = 0;
  const int end = std::min(Count(), Col + Span);
  // Spacing is added after each column and the last one is taken off again: three columns of 50
  // with spacing 2 give 154. Span is expected to be at least 1.
  for (int i = Col; i < end; ++i) s += Cols[size_t(i)].UsedWidth(WidthBase) + HSpacing;
  return s - HSpacing;
}

float TTableColumns::ColLeft(int Col, int Span) const {
  float x = 0;
  if (!RightToLeft) {
    // Column 2 has three gaps to its left, counting the one at the table's edge.
    x = BorderCollapse ? 0 : float(Col + 1) * HSpacing;
    for (int i = 0; i < Col && i < Count(); ++i) x += Cols[size_t(i)].UsedWidth(WidthBase);
    return x;
  }
  // Right to left, the columns after the cell's last one lie to its left. With 4 columns, Col 1
  // and Span 2, n is 2, so column 3 and two gaps come before the cell.
  const int n = Col + Span - 1;
  x = float(Count() - n) * HSpacing;
  if (BorderCollapse && TableRightBorder > 0) x += TableRightBorder / 2 - 0.5f;
  for (int i = n + 1; i < Count(); ++i) x += Cols[size_t(i)].UsedWidth(WidthBase);
  return x;
}

float TTableColumns::TLefts::Left(int Col, int Span) {
  // The fallback leaves fNext and fSum alone, so later cells in order still use the running sum.
  // Column widths must not change while one TLefts is in use, since fSum holds what was already
  // added.
  if (C.RightToLeft || Col < fNext) return C.ColLeft(Col, Span);
  for (; fNext < Col && fNext < C.Count(); ++fNext) fSum += C.Cols[size_t(fNext)].UsedWidth(C.WidthBase);
  return (C.BorderCollapse ? 0 : float(Col + 1) * C.HSpacing) + fSum;
}

bool TTableColumns::AllWidthsSet() const {
  for (const auto& c : Cols)
    if (!c.Width.Set) return false;
  return true;
}

void TTableColumns::UpdateFlags() {
  for (auto& c : Cols) {
    // Auto wins over whatever Width holds. cfEmpty is added beside the kind, so an empty column
    // still meets a filter for its kind.
    c.fFlag = c.Auto ? cfAuto : c.Width.Percent ? cfPercent : cfFixed;
    if (c.MinWidth == 0 && c.MaxContentWidth == 0) c.fFlag |= cfEmpty;
  }
}

// How wide a column may grow while columns grow to their targets: to its
// content, unless its width is set in pixels, which it keeps (raised to
// its minimum when it was measured); what is left goes to the Auto columns.
static float growTarget(const TTableColumn& c, float Base) {
  return !c.Auto && !c.Width.Percent ? c.UsedWidth(Base) : c.SpanMaxWidth(1);
}

// Spends Delta in stages: columns grow to their own targets, then automatic columns widen for
// spanning cells, and the rest is spread over the columns meeting Flags unless ToMaxWidthOnly is
// set.
void TTableColumns::GrowColumns(float Delta, TColumnFlags Flags, bool ToMaxWidthOnly) {
  if (!(Delta > 0)) return;
  const float base = WidthBase;
  float room = 0, shareBase = 0;
  for (const auto& c : Cols)
    if (meets(c, Flags)) {
      room += std::max(0.0f, growTarget(c, base) - c.UsedWidth(base));
      if (c.Auto || c.Width.Percent) shareBase += c.SpanMaxWidth(1);
    }
  // Not enough for all targets, so growth is shared by content width: 30 pixels over contents of
  // 100 and 50 give 20 and 10. The running remainder stops rounding from handing out more than
  // Delta.
  if (Delta < room) {
    float left = Delta;
    for (auto& c : Cols)
      if (meets(c, Flags) && (c.Auto || c.Width.Percent) && shareBase > 0) {
        const float x = roundEven(std::min(left, Delta * c.MaxContentWidth / shareBase));
        c.AddPixels(x, base);
        left -= x;
      }
    return;
  }
  if (room > 0) {
    for (auto& c : Cols)
      if (meets(c, Flags)) {
        const float d = growTarget(c, base) - c.UsedWidth(base);
        if (d > 0) c.AddPixels(d, base);
      }
    Delta -= room;
    if (Delta <= 0) {
      UpdateFlags();
      return;
    }
  }
  for (int i = 0; i < Count(); ++i) {
    const TTableColumn& c = Cols[size_t(i)];
    // Entry k belongs to cells spanning k + 1 columns; an explicit span width goes before the
    // content width.
    for (int k = 1; i + k < Count() && k < int(c.fSpanContentWidths.size()); ++k) {
      const float t = c.SpanWidth(k + 1) != 0 ? c.SpanWidth(k + 1) : c.fSpanContentWidths[size_t(k)];
      const float have = ColSpanWidth(i, k + 1);
      if (t > have) {
        // Only what was really placed is taken off Delta; a range without automatic columns gives
        // back 0 and the remainder is kept for later.
        Delta -= GrowAutoColumnsInRange(i, i + k, std::min(t - have, Delta));
        if (Delta <= 0) return;
      }
    }
  }
  if (ToMaxWidthOnly) return;
  const int k = FlagCount(Flags);
  if (k == 0) return;
  const float total = FlagTotalPixels(Flags);
  // Scaling cannot widen columns whose total is 0, and would divide by it, so they get equal
  // parts.
  if (total == 0) {
    for (auto& c : Cols)
      if (meets(c, Flags)) c.AddPixels(Delta / float(k), base);
  } else {
    // Columns of 100 and 300 with 100 left to give are scaled by 1.25 to 125 and 375.
    const float f = (total + Delta) / total;
    for (auto& c : Cols)
      if (meets(c, Flags)) c.Width = pixels(c.UsedWidth(base) * f);
    // Float rounding can miss the wanted total slightly; the first matching column takes the
    // difference.
    const float shortfall = total + Delta - FlagTotalPixels(Flags);
    for (auto& c : Cols)
      if (meets(c, Flags)) {
        c.AddPixels(shortfall, base);
        break;
      }
  }
  UpdateFlags();
}

// Returns how much was placed, all of X or 0 when the range has no automatic column, which the
// caller subtracts from its remainder.
float TTableColumns::GrowAutoColumnsInRange(int StartCol, int EndCol, float X) {
  int a = 0;
  for (int i = StartCol; i <= EndCol && i < Count(); ++i) a += Cols[size_t(i)].Auto;
  if (a == 0) return 0;
  for (int i = StartCol; i <= EndCol && i < Count(); ++i)
    if (Cols[size_t(i)].Auto) Cols[size_t(i)].AddPixels(X / float(a), WidthBase);
  return X;
}

void TTableColumns::ShrinkColumns(float Delta, TColumnFlags Flags) {
  const float base = WidthBase;
  const float total = FlagTotalPixels(Flags);
  if (total == 0) return;
  float excess = 0, capped = 0;
  for (const auto& c : Cols)
    if (meets(c, Flags)) {
      const float u = c.UsedWidth(base);
      // How far a proportional loss would take the column below its minimum; that part has to come
      // from the others.
      const float want = Delta * u / total - (u - c.MinWidth);
      if (want > 0) {
        excess += want;
        capped += u;
      }
    }
  // Widths 100 (minimum 90) and 100 (minimum 0) losing 40: the first can give 10 of its 20, so
  // excess is 10, scaled to 20. The shares become 30 each, the first is held at 10, and together
  // they lose 40. The division is skipped when all columns are capped.
  if (total - capped != 0) excess = excess * total / (total - capped);
  for (auto& c : Cols)
    if (meets(c, Flags)) {
      const float u = c.UsedWidth(base);
      // The minimum limits the loss, so the columns together may give up less than Delta.
      const float loss = std::min(u - c.MinWidth, (Delta + excess) * u / total);
      if (loss > 0) c.Width = pixels(u - loss);
    }
  // Shrinking looked at single columns only, so spanning cells may now lack room and get it back
  // here, except in fixed layout.
  if (!FixedLayout) ensureAllSpanMinWidths(kAllColumns, false);
  UpdateFlags();
}

// Takes from the left first instead of in proportion. Losing 30, columns of 50 (minimum 40) and 80
// (minimum 20) end at 40 and 60.
void TTableColumns::ShrinkAutoColumns(float Delta) {
  for (auto& c : Cols) {
    if (!(Delta > 0)) break;
    if (!c.Auto) continue;
    const float px = c.Pixels(WidthBase);
    const float give = std::min(Delta, px - c.MinWidth);
    if (give > 0) {
      c.Width = pixels(px - give);
      Delta -= give;
    }
  }
}

void TTableColumns::giveRange(int StartCol, int EndCol, float b, TColumnFlags Flags, bool SpanRule) {
  const float base = WidthBase;
  EndCol = std::min(EndCol, Count() - 1);
  if (StartCol > EndCol || !(b > 0)) return;
  // Hands out at most what is left of b, which is shared by all the passes below.
  auto grow = [&](TTableColumn& c, float want) {
    const float x = std::min(b, want);
    if (x > 0) {
      c.AddPixels(x, base);
      b -= x;
    }
  };
  // Columns below their default width are served first.
  for (int i = StartCol; i <= EndCol && b > 0; ++i)
    if (meets(Cols[size_t(i)], Flags)) grow(Cols[size_t(i)], Cols[size_t(i)].DefaultPixels - Cols[size_t(i)].UsedWidth(base));
  if (SpanRule) {
    for (int i = StartCol; i <= EndCol && b > 0; ++i) {
      TTableColumn& c = Cols[size_t(i)];
      if (meets(c, Flags) && c.Auto) grow(c, c.SpanMaxWidth(1) - c.Pixels(base));
    }
    // Stops before EndCol because the two-column need also reads the next column, which must lie
    // in the range.
    for (int i = StartCol; i < EndCol && b > 0; ++i) {
      TTableColumn& c = Cols[size_t(i)];
      if (meets(c, Flags) && c.Auto)
        grow(c, c.SpanMaxWidth(2) - c.Pixels(base) - Cols[size_t(i) + 1].Pixels(base));
    }
  }
  if (!(b > 0)) return;
  // One column takes the whole remainder, an automatic one if possible, so b is used up here.
  for (int i = StartCol; i <= EndCol; ++i)
    if (meets(Cols[size_t(i)], Flags) && Cols[size_t(i)].Auto) return grow(Cols[size_t(i)], b);
  for (int i = StartCol; i <= EndCol; ++i)
    if (meets(Cols[size_t(i)], Flags)) return grow(Cols[size_t(i)], b);
  // No column of the range takes part: the first one takes the rest, so the
  // span's need is met and the caller's loop ends.
  grow(Cols[size_t(StartCol)], b);
}

void TTableColumns::SetToMaxWidths(TColumnFlags Flags) {
  const float base = WidthBase;
  const int n = Count();
  for (auto& c : Cols)
    if (meets(c, Flags)) c.Width = pixels(std::max(c.MinWidth, c.SpanMaxWidth(1)));
  // p[i] is the right edge wanted for the columns before i. Widths 40 and 30 give 0, 40, 70, and a
  // two-column content of 100 raises the last to 100.
  std::vector<float> p(size_t(n) + 1, 0.0f);
  for (int i = 0; i < n; ++i) p[size_t(i) + 1] = p[size_t(i)] + Cols[size_t(i)].Pixels(base);
  // A column's own content is settled above: an Auto column is as wide as
  // it, and a column of set width keeps that width (raised to its minimum
  // when it was measured). Only cells spanning several columns push.
  for (int i = 0; i < n; ++i) {
    const auto& a = Cols[size_t(i)].fSpanContentWidths;
    for (int k = 1; k < int(a.size()) && i + k + 1 <= n; ++k) {
      const float d = p[size_t(i)] + a[size_t(k)] - p[size_t(i + k + 1)];
      if (d > 0)
        for (int j = i + k + 1; j <= n; ++j) p[size_t(j)] += d;
    }
  }
  // The width of columns 0..e, summed as e grows; a range that takes more
  // is summed again (giveRange may round what it adds).
  float sum = 0;
  for (int e = 0; e < n; ++e) {
    sum += Cols[size_t(e)].Pixels(base);
    // In that example the sum at column 1 is 70, so 30 is given over columns 0 and 1.
    const float b = p[size_t(e) + 1] - sum;
    if (b > 0) {
      giveRange(0, e, b, Flags, true);
      sum = ColRangeWidth(0, e);
    }
  }
}

void TTableColumns::SetToMinWidths(TColumnFlags Flags) { ensureAllSpanMinWidths(Flags, true); }

int TTableColumns::longestMinSpan() const {
  size_t longest = 1;
  for (const auto& c : Cols) longest = std::max(longest, c.fSpanMinWidths.size());
  return int(longest);
}

void TTableColumns::ensureAllSpanMinWidths(TColumnFlags Flags, bool ToMinWidths) {
  const int longest = longestMinSpan();
  for (int i = 0; i < Count(); ++i) {
    TTableColumn& c = Cols[size_t(i)];
    // The column must be at its minimum before spans ending at it are measured; those to its left
    // were handled in earlier turns, so no old width enters the sum.
    if (ToMinWidths && meets(c, Flags)) c.Width = pixels(c.MinWidth);
    ensureSpanMinWidths(i, Flags, longest);
  }
}

void TTableColumns::EnsureSpanMinWidths(int EndCol, TColumnFlags Flags) {
  // Finds the longest span on each call; ensureAllSpanMinWidths finds it once for all columns.
  ensureSpanMinWidths(EndCol, Flags, longestMinSpan());
}

void TTableColumns::ensureSpanMinWidths(int EndCol, TColumnFlags Flags, int Longest) {
  // A span longer than any cell's asks nothing: only the start columns
  // within the longest span of EndCol are looked at.
  for (int s = std::max(0, EndCol - Longest + 1); s < EndCol && EndCol < Count(); ++s) {
    // Only a cell spanning s..EndCol asks anything: the range is summed
    // for those alone (summing every range made wide tables cubic).
    const float m = Cols[size_t(s)].SpanMinWidth(EndCol - s + 1);
    if (!(m > 0)) continue;
    // Measured afresh for each start, since an earlier and longer span may already have widened
    // the range.
    const float c = m - ColRangeWidth(s, EndCol);
    if (c > 0) giveRange(s, EndCol, c, Flags, false);
  }
}

void TTableColumns::Set100Percent() {
  if (fPercentCount == 0 || fPercentSum == 0 || fPercentSum == 100) return;
  // Percentages below 100 stand while other columns can take the rest. If every column is a
  // percentage they are stretched: 30 and 30 become 50 and 50.
  if (fPercentCount < Count() && fPercentSum < 100) return;
  // A sum above 100 is scaled down even beside other columns: 100 and 50 become about 66.7 and
  // 33.3. The count and sum must be up to date before the call.
  const float f = 100.0f / fPercentSum;
  for (auto& c : Cols)
    if (!c.Auto && c.Width.Percent) c.Width.Value *= f;
  // Storing the new sum makes a second call do nothing.
  fPercentSum = 100;
}

}  // namespace ht
