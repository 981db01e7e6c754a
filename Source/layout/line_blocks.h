#pragma once
// Runs: one piece of an element placed on one line (a stretch of a text
// element's characters, the marker where an inline element starts or ends,
// or the single run of a whole box). Every element owns its runs in
// LineBlocks; the flow of the nearest block container links the runs of
// all its content into one chain in document order without owning them.
#include <memory>
#include <vector>

#include "platform/rtl/geometry.h"
#include "canvas/text_run.h"
#include "css/css_keywords.h"
#include "platform/rtl/string.h"

namespace ht {

class TElement;
class THtLineBlock;

// A word as a range of runs linked through the chain.
struct THtWord {
  THtLineBlock* StartBlock = nullptr;
  THtLineBlock* EndBlock = nullptr;
  // The texts of the runs from StartBlock to EndBlock, both included.
  String Text() const;
  int AbsoluteStart() const;
  int AbsoluteEnd() const;
};

class THtLineBlock : public THtTextRun {
 public:
  static const THtTextRunClass ClassType;
  const THtTextRunClass* ClassRefOf() const override { return &ClassType; }

  THtLineBlock() = default;
  explicit THtLineBlock(TElement* AE) : E(AE) {}
  // Leaves the chain first, whatever the state of its container.
  ~THtLineBlock() override;
  THtLineBlock(const THtLineBlock&) = delete;
  THtLineBlock& operator=(const THtLineBlock&) = delete;

  // The one-byte fields come first: they fill the run's tail padding, so
  // that a long page's million runs take 72 bytes each instead of 80.
  TVAlign VAlign = vaBaseLine;
  // The element's word-break and white-space, read when box building
  // chains the run: the line pass asks them of every run and would
  // otherwise go to the element's style for each.
  TCSSWordBreak WordBreak = wbNormal;
  TWhiteSpace StyleWhiteSpace = wsNormal;
  TElement* E = nullptr;  // not owned
  float Left = 0, Top = 0, LogicalHeight = 0, Ascent = 0;

  // The direction class box building gave the run (left to right when it
  // gave none); Bidi holds what its line resolved it to. Kept in two flag
  // bits: a run record has no byte to spare.
  THtTextRunBidi OwnBidi() const {
    return THtTextRunBidi((Has(trfOwnBidi1) ? 1 : 0) | (Has(trfOwnBidi2) ? 2 : 0));
  }
  // Sets Bidi and the own class alike; after any assignment of Flags.
  void SetOwnBidi(THtTextRunBidi Value) {
    Bidi = Value;
    if (Value & 1) Flags.Include(trfOwnBidi1);
    else Flags.Exclude(trfOwnBidi1);
    if (Value & 2) Flags.Include(trfOwnBidi2);
    else Flags.Exclude(trfOwnBidi2);
  }

  // --- Chain ---------------------------------------------------------------
  THtLineBlock* NextBlock() const { return FNextBlock; }
  THtLineBlock* PreviousBlock() const { return FPreviousBlock; }
  // Both setters keep the two links of a pair in agreement; a run linked to
  // itself is a programming error (Exception "Assertion failure").
  void SetNextBlock(THtLineBlock* Value);
  void SetPreviousBlock(THtLineBlock* Value);
  // Joins the neighbours and clears both own links; the flow's first and
  // last run are the caller's.
  void RemoveFromFlow();
  // Flags from the element: a block-level box gets trfBlock (and
  // trfOutofFlow when floated or positioned), another out-of-flow box
  // trfOutofFlow; text runs take theirs from the text element.
  void UpdateFlags();

  bool Has(THtTextRunFlag f) const { return Flags.Contains(f); }
  bool Hidden() const { return Has(trfHidden); }

  // --- Geometry --------------------------------------------------------------
  // Physical axes. A flow lays its runs out along (Left) and across (Top)
  // its lines in every writing mode; a vertical one turns them into
  // physical positions after line breaking (TFlow::TurnLines), together
  // with the boxes on them, so runs and boxes always share one pair of
  // axes and X is Left.
  float X() const { return Left; }
  float Y() const { return Top; }
  float XSize() const { return LogicalWidth; }
  float YSize() const { return LogicalHeight; }
  void SetX(float V) { Left = V; }
  void SetY(float V) { Top = V; }
  void SetXSize(float V) { LogicalWidth = V; }
  void SetYSize(float V) { LogicalHeight = V; }
  TRectF R() const;
  TRectF LogicalR() const { return R(); }
  TRectF RealRect() const;
  float Descent() const { return LogicalHeight - Ascent; }
  int LastChar() const { return Start + Count - 1; }

  // --- Text ------------------------------------------------------------------
  // Count characters of the element's content from Start.
  String Text() const;
  // The run's slice of the text element's display text; empty for a line
  // break.
  String DisplayText() const;
  int VisibleLength() const;
  bool IsText() const { return Has(trfText); }
  bool IsLineBreak() const { return Has(trfLineBreak); }
  bool InFlow() const { return !Has(trfOutofFlow); }
  // Text that is not space, blank, a line break or hidden.
  bool IsPlainText() const;
  bool IsLetters() const;
  bool IsNumbers() const;
  bool IsLineElement() const;
  bool SameBlock(const THtLineBlock* ABlock) const;

  // --- Break rules -------------------------------------------------------------
  TWhiteSpace WhiteSpace() const;
  bool CanBreakBefore() const;
  bool CanBreakAfter() const;

  // --- Walks across nested flows (document order) ------------------------------
  THtLineBlock* Next() const;
  THtLineBlock* Last();
  THtLineBlock* Previous() const;
  THtLineBlock* NextVisible() const;
  THtLineBlock* PreviousVisible() const;
  bool SameLine(const THtLineBlock* Block) const;
  THtLineBlock* LineStart();
  THtLineBlock* WrappedLineStart();
  THtLineBlock* LineEnd();
  String FullLineText();
  // The word this run is part of; false unless it is plain text.
  bool GetWord(THtWord& W);

  // --- Positions and words of the selection (text_positions.cpp) ---------------
  // The run of the same element nearest to document x X.
  THtLineBlock* Nearestto(int X);
  // Moves the selection's start (Left) and/or end (Right) to the word
  // boundaries around the element position CharPos, crossing into the runs
  // beside it on the same line.
  void SelectWordAt(int CharPos, bool Left, bool Right);

 private:
  friend class THtLineBlocks;
  bool visibleStep(const THtLineBlock* Start) const;
  // Out of the chain and as a new run of AE, for reuse as a spare.
  void renew(TElement* AE);
  THtLineBlock* FNextBlock = nullptr;
  THtLineBlock* FPreviousBlock = nullptr;
};

// Owning list of an element's runs, in placement order. Runs cut off by
// Truncate are kept as spares and handed out again by CreateBlock and
// InsertBlock, so that a layout that builds the same runs again (a text
// whose last blank is dropped, a line pass splitting a run anew) does not
// free and allocate them each time.
//
// A list is kept one of two ways:
// - side by side: a text's runs, reserved before they are made, are made
//   in one array of runs, in list order, with no pointer per run. A long
//   page has millions of runs, nearly all of them in texts laid out once;
//   the array saves a pointer and an allocation each. It holds while runs
//   are only appended, reused from the spares or cut off.
// - by pointer: a list the side-by-side way cannot hold (a run inserted
//   before others, a run made outside, more runs than the array has room
//   for) keeps pointers to its runs; those already made in an array stay
//   there, so a run never moves once made. Most elements have one or two
//   runs (a box, or where an inline element starts and ends): their
//   pointers sit in the list itself, inside the element every pass reads
//   anyway; longer lists keep them in an array from the node pool.
class THtLineBlocks {
 public:
  THtLineBlocks() = default;
  ~THtLineBlocks() { Clear(); }
  THtLineBlocks(const THtLineBlocks&) = delete;
  THtLineBlocks& operator=(const THtLineBlocks&) = delete;

  int Count() const { return FCount; }
  THtLineBlock* Get(int Index) const { return sideBySide() ? FSpread.Array + Index : items()[Index]; }
  THtLineBlock* GetBlock(int Index) const { return Get(Index); }
  THtLineBlock* First() const { return FCount ? Get(0) : nullptr; }
  THtLineBlock* Last() const { return FCount ? Get(FCount - 1) : nullptr; }
  THtLineBlock* Add(std::unique_ptr<THtLineBlock> Block) { return Insert(FCount, std::move(Block)); }
  // Places Block at Index (0..Count).
  THtLineBlock* Insert(int Index, std::unique_ptr<THtLineBlock> Block);
  int IndexOf(const THtLineBlock* Block) const;
  // A new run of E, appended, with its flags set from E.
  THtLineBlock* CreateBlock(TElement* AE);
  // A new run of E placed at Index (0..Count), with no flags.
  THtLineBlock* InsertBlock(int Index, TElement* AE);
  // The first run whose Line equals ALine; null when none.
  THtLineBlock* GetLineBlock(int ALine) const;
  // Room for Capacity runs and spares, for a caller that knows how many it
  // is about to make: a long text's list is then made once at its size
  // instead of doubling up to it, and an empty one makes its runs side by
  // side.
  void Reserve(int Capacity);
  // Drops the runs from Index on: they leave the chain and wait as spares.
  void Truncate(int Index);
  // Frees every run, spares included.
  void Clear();

 private:
  static constexpr int kInline = 2;
  // FCapacity of 0 marks a list kept side by side.
  bool sideBySide() const { return FCapacity == 0; }
  // The pointers of a list kept by pointer.
  THtLineBlock* const* items() const { return FCapacity > kInline ? FSpread.Heap : FInline; }
  THtLineBlock** items() { return FCapacity > kInline ? FSpread.Heap : FInline; }
  // From side by side to by pointer, with room for at least Capacity.
  void spread(int Capacity);
  // The first FCount of the FSize runs are the list's; the rest are
  // spares, out of any chain. All are owned.
  int FCount = 0;
  int FSize = 0;
  // Pointers the list has room for; 0 while side by side.
  int FCapacity = kInline;
  // Runs the array has room for; 0 without an array. Side by side, the
  // first FSize of them are made; by pointer, those made are among the
  // pointers.
  int FSlots = 0;
  struct TSpread {
    THtLineBlock** Heap;   // FCapacity pointers, from the node pool
    THtLineBlock* Array;   // FSlots runs, from the node pool
  };
  union {
    THtLineBlock* FInline[kInline] = {};
    TSpread FSpread;  // whenever FCapacity > kInline or the list has an array
  };
};

}  // namespace ht
