#pragma once
// TFlow: the line and flex layout context of one block container (its
// SelfFlow) or of a document's root box. Box building chains the runs of the
// container's content here in document order and accumulates its min- and
// max-content widths; line breaking then fills the line table. The flow
// links runs without owning them: each belongs to its element's LineBlocks.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "css/css_keywords.h"
#include "markup/node_pool.h"
#include "platform/rtl/geometry.h"

namespace ht {

class TElement;
class THtLineBlock;
struct TCSSValue;

// One line of the table.
struct THtLineInfo {
  float Y = 0;             // top of the line box (below TopMargin)
  float Height = 0;        // ascent plus descent after leading
  float Ascent = 0;        // from Y to the baseline
  float TopMargin = 0;     // extra space above the line box
  float BottomMargin = 0;  // extra space below it
  int Width = 0;           // used width of the content, whole pixels rounded up
  int LeftOffset = 0;      // start of the content (float indent, then aligned start)
  int RightOffset = 0;     // right float indent
  THAlign Align = thStart;
  bool IsBlock = false;              // the line holds one block-level box
  bool Cleared = false;              // its block was moved down below floats
  THtLineBlock* FirstBox = nullptr;  // first run of the line
};
using PHtLineInfo = THtLineInfo*;

// The metrics of one line, collected while its runs join it.
struct THtLineSize {
  float Ascent = 0;         // largest ascent of the baseline-aligned runs
  float Descent = 0;        // largest descent of the baseline-aligned runs
  float MarginAscent = 0;   // largest ascent plus top margin of baseline inline blocks
  float MarginDescent = 0;  // largest descent plus bottom margin of baseline inline blocks
  float AboveTop = 0;       // room needed above the line box
  float BelowBottom = 0;    // room needed below the line box
  float Inner = 0;          // largest run height, at least the line-height
  float Outer = 0;          // largest outer height of the runs' boxes
  // Whether a run or the strut has given Ascent and Descent yet: under a
  // line-height below the font's height either may be negative, and the
  // first one given is taken as it is rather than raised to 0.
  bool Taken = false;
  bool MarginsTaken = false;  // whether a baseline inline block gave MarginAscent and MarginDescent
  void TakeAscentDescent(float A, float D) {
    Ascent = Taken ? std::max(Ascent, A) : A;
    Descent = Taken ? std::max(Descent, D) : D;
    Taken = true;
  }
  float InnerHeight() const { return Inner > Ascent + Descent ? Inner : Ascent + Descent; }
  float MarginHeight() const;
};

class TFlow {
 public:
  // Every block box with content makes one on its first layout: from the
  // pool, as the boxes themselves, instead of one heap call each.
  HT_NODE_POOL_OPERATORS
  explicit TFlow(TElement* AContainer);
  virtual ~TFlow() = default;
  TFlow(const TFlow&) = delete;
  TFlow& operator=(const TFlow&) = delete;

  // Ready for a new pass of box building: the indent and the width
  // accumulators start again and the chain is empty; the line table and
  // the pen are kept.
  virtual void Reset();
  // The chain is empty and no mark points into it: the runs it held may
  // be freed (an element of the owner's content is).
  void ForgetRuns() {
    FirstBlock = LastBlock = nullptr;
    FirstNonPrintedBlock = FirstBlocktoPrint = LastBlocktoPrint = nullptr;
    FLastInFlow = FInFlowTail = nullptr;
  }
  // What box building left in the flow: the chain's ends and the widths
  // and indent it accumulated. A box whose content did not change may take
  // them back instead of building its content again (a table cell laid out
  // at another width).
  struct TBuiltState {
    THtLineBlock* FirstBlock = nullptr;
    float MinWidth = 0, MaxContentWidth = 0, ContentMinWidth = 0;
    float FMinLineWidth = 0, FMaxLineWidth = 0, FFloatWidth = 0;
    float FInlineMin = 0, FInlineMax = 0;
    int FFlexRowItems = 0, TextIndent = 0, ContentWidth = 0;
    bool IndentIsPercent = false, HoldsUnkeptBoxes = false, HoldsPercentMargins = false;
  };
  TBuiltState BuiltState() const;
  // Ready for a new pass as Reset makes it, but with the chain the last
  // pass laid out and the widths of S. False, changing nothing, when the
  // chain is no longer the one S was taken from.
  bool ResetToBuilt(const TBuiltState& S);
  // Appends a run to the chain and accumulates the widths; false when the
  // run was dropped as a collapsible space (it is hidden and not chained).
  bool AddBlock(THtLineBlock* ABlock);
  // What an in-flow block run B adds to the min- and max-content widths of
  // a flow that is no flex container.
  static void BlockWidths(const THtLineBlock* B, float& Min, float& Max);
  // Finishes the width accumulation after the last AddBlock: trailing
  // collapsible spaces are hidden.
  void UpdateMinMax();

  int LineCount() const { return int(FLines.size()); }
  // Raises Exception "flow line index out of range" outside the table.
  PHtLineInfo GetLine(int Index);
  PHtLineInfo Lines(int Index) { return GetLine(Index); }
  // The entry at Line, unchecked.
  PHtLineInfo CurrentLine() { return &FLines[size_t(Line)]; }
  // Closes the current line and opens the next, reusing an entry beyond.
  void NextLine();
  bool IsLineStart() const { return FirstBlock == nullptr; }
  // The owner's child on ALine nearest to x (within 10000 pixels).
  TElement* GetLineElement(int ALine, float x);
  void UpdateContentRect(const TRectF& R);
  // The position a tab run at pen position X advances to. Without tab
  // stops it steps to the owner's tab interval.
  float CustomTabStop(THtLineBlock* LB, THtLineBlock* LastBox, float X);
  // Breaks the chain into lines and places them; true when a box laid out
  // on the way asks its caller to lay out again.
  bool CalcLines();
  // The line pass of a flex container (not in paged output): its items in
  // flex lines, one table entry per line. Always true.
  bool CalcFlexLines();
  // Whether CalcLines hands this flow to CalcFlexLines: a flex container
  // outside paged output.
  bool LaysOutFlexLines() const;
  // Spreads the lines from FirstBlocktoPrint's over Columns columns of
  // ColumnWidth with Gap between them: a new column starts where a line
  // reaches the target height or after a break-after: column; lines of
  // later columns move right and up and close up.
  void DistributeColumns(int Columns, float Gap, float ColumnWidth, bool Paged);
  // Moves the runs of line Index (and the boxes of its non-text runs).
  void ShiftLine(int Index, float DX, float DY);
  // A vertical writing mode: the lines, broken along the owner's height,
  // turn into columns. Each run's left and top swap (vertical-rl mirrors
  // the lines so that the first is rightmost), boxes move with their runs,
  // and the owner's inner width and height and the flow's height and
  // content width swap too.
  void TurnLines(TCSSWritingMode Mode);
  // Finishes the line FirstBox..LastBox: direction, alignment, tabs,
  // metrics, vertical positions and the boxes on it.
  // On paper MetOnEmptyPage lists the boxes line breaking laid out on a
  // page that held no content yet when it met them; PageEndsAt, when given,
  // receives the first run of the line the page does not print (a box laid
  // out again where the line's alignment put it now goes on past the page
  // end, and what follows it on the line goes on after it), else is left.
  // StartX is where the pen starts: further in on a line an earlier page
  // cut, which goes on where it stood there.
  // With LiftTo (a line placed on an empty page whose end it passes), an
  // inline block the line's alignment puts past LiftTo->second (the page
  // end) is raised to end there, no higher than LiftTo->first nor than the
  // line's top.
  bool CalcCurrentLine(THtLineBlock* FirstBox, THtLineBlock* LastBox, THtLineSize& LineSize, float LineSpace,
                       float StartX, bool IsLastLine, bool HasRTL,
                       const std::vector<const TElement*>* MetOnEmptyPage = nullptr,
                       THtLineBlock** PageEndsAt = nullptr, const std::pair<float, float>* LiftTo = nullptr);
  // How much of the last line's height is the bottom margin of its block
  // that collapses into the owner's (which it may grow); 0 when none does.
  float LastMarginThrough();
  // Adds the run's metrics to the line's; false when it contributed none.
  bool AddToLineSize(PHtLineInfo ALine, THtLineBlock* ABlock, THtLineSize& Size);

  // Line-building state, shared with line breaking and alignment.
  // From the pool, as the flow itself: most flows hold a line or two, and
  // a heap call with its header for each was a cost of every first layout.
  std::vector<THtLineInfo, TNodePoolAllocator<THtLineInfo>> FLines;
  float FMinLineWidth = 0, FMaxLineWidth = 0, FFloatWidth = 0;
  int FFlexRowItems = 0;  // items of a flex row counted into the line widths so far
  float FCurX = 0, FCurY = 0, FHeight = 0;
  // The top of the highest float placed below the line being laid out (it
  // found no room beside the line so far); infinity when none. The line
  // keeps its room beside such floats whatever height it ends with.
  float FFloatBelowLine = std::numeric_limits<float>::infinity();
  const TCSSValue* FTabStops = nullptr;  // not owned
  TElement* Owner;  // not owned
  int Line = 0;
  bool FDecimalTab = false;
  // Lines [0, FLeadCount) hold empty blocks whose margins join the owner's
  // top margin, FLeadPos and FLeadNeg the largest and most negative of
  // them: counted once per line pass, as its lines are placed in order.
  mutable int FLeadCount = 0;
  mutable float FLeadPos = 0, FLeadNeg = 0;

  // The owner's line-height, read once per line pass (it walks the style's
  // ancestors): set (neither auto nor initial), and its pixels and whether
  // it is a bare number.
  bool FLinePass = false, FOwnerLHSet = false, FOwnerLHNumber = false;
  // A line pass left hanging (negative) widths or processed flags on runs
  // of the chain, to be undone before the next one.
  bool FRunsMarked = false;
  float FOwnerLH = 0;
  THAlign FOwnerAlign = thStart;  // the owner's text-align, read with its line-height

  // Where a line pass ended and what it left in the flow beside its
  // lines: the current line and its entry, the pen and the content's
  // extent, and the leading empty blocks counted. A later pass that keeps
  // those lines takes it back instead of placing them again.
  struct TPassEnd {
    int Line = 0;
    THtLineInfo Entry;  // the entry at Line
    float CurX = 0, CurY = 0, Height = 0;
    int ContentWidth = 0;
    TRectF ContentRect;
    int LeadCount = 0;
    float LeadPos = 0, LeadNeg = 0;
  };
  TPassEnd TakePassEnd() const;
  // Puts back what TakePassEnd took; the line table holds the entry's line.
  void PutPassEnd(const TPassEnd& S);

  // Where the last line pass ended, when a block alone on the last line
  // ended it: after an append that only added runs behind that block, the
  // next pass goes on from that line instead of placing every line again
  // (the lines before it, and what they left, are the same). End is taken
  // before the block's bottom margin joined the owner's.
  struct TResumePoint {
    bool Valid = false;
    uint64_t Run = 0;              // the document's layout run that left it
    THtLineBlock* Last = nullptr;  // the block run on the last line
    TPassEnd End;
    bool Result = false;
    // The margin the first lines gave the owner's top margin to join
    // (see FJoinedFirst), given again when the pass goes on.
    bool Joined = false;
    float JoinedPos = 0, JoinedNeg = 0;
  };
  // Only long flows keep one, and short ones holding a block that a later
  // pass lays out again whole: going on from the end saves little in a
  // short flow of kept boxes, and most flows are short.
  static constexpr int kResumedLines = 16;
  std::unique_ptr<TResumePoint> FResume;
  // The owner's size as its last box building took it, which its
  // children's runs were built against.
  float FBuiltWidth = 0, FBuiltHeight = 0;
  uint32_t FBuiltFlags = 0;
  // Box building appended runs after FResume.Last and kept the chain: the
  // coming line pass goes on from there.
  bool FResuming = false;
  // The last margin the pass's first lines made the owner's top margin
  // join (a first child's, passed up through it): a pass that goes on from
  // its end places no first line, and the owner takes its margin from its
  // style again before the pass.
  bool FJoinedFirst = false;
  float FJoinedPos = 0, FJoinedNeg = 0;
  // The widest that the flow's content other than its blocks gave its
  // min- and max-content widths (lines of inline content, floats beside
  // them), apart from the blocks' shares (TLayoutMemo::FlowMin, FlowMax):
  // a block's new share is summed with them without a pass over the lines.
  // Kept by box building in flows that are no flex container.
  float FInlineMin = 0, FInlineMax = 0;
  // Box building goes on appending to the chain it left, without Reset.
  void ReopenForAppend() {
    FStyleCached = false;
    FResuming = true;
  }

  // The chain holds a box that no incremental pass keeps (a table part,
  // a flex container): passes over this flow lay it out again.
  bool HoldsUnkeptBoxes = false;
  // The chain holds a box with a percentage margin: the content pass takes
  // such margins again once the owner's width is settled.
  bool HoldsPercentMargins = false;
  // text-indent is a percentage of the owner's width, read again by each
  // line pass once that width is settled.
  bool IndentIsPercent = false;
  float MaxContentWidth = 0;
  float MinWidth = 0;
  // MinWidth of the content alone, before the box's own set width is
  // folded in: a flex item may be given less than its set width.
  float ContentMinWidth = 0;
  int TextIndent = 0;
  int ContentWidth = 0;
  int StartY = 0;
  THtLineBlock* FirstBlock = nullptr;
  THtLineBlock* LastBlock = nullptr;
  THtLineBlock* FirstBlocktoPrint = nullptr;
  THtLineBlock* LastBlocktoPrint = nullptr;
  THtLineBlock* FirstNonPrintedBlock = nullptr;
  TRectF ContentRect;
  // Where the runs' positions start on the drawing surface; painting sets
  // it before it draws any run of the flow.
  float PaintOriginX = 0, PaintOriginY = 0;

  // Painting's index of a long chain: consecutive runs in bands, each with
  // how far up and down the paint of its runs may reach (flow coordinates),
  // so that a band wholly out of view is passed over in one step. Made by
  // the line pass of a long flow as it ends (layout/paint_bands.h), cleared
  // by every new box building; painting makes them again when the tree or
  // style stamps they were made at are not the present ones.
  struct TPaintBand {
    THtLineBlock* Last = nullptr;  // the band's last run
    float Top = 0, Bottom = 0;
    bool Cullable = false;  // every run of it may be culled by its reach alone
    // The same for this band and all after it, so that the walk passes
    // over the rest of a flow below the view in one step (paint bands
    // only).
    float RestTop = 0, RestBottom = 0;
    bool RestCullable = false;
  };
  // The band lists with the stamps they were made at. Only long flows
  // have bands, and a long page has a flow for every paragraph and cell:
  // the lists are made when painting or hit testing first asks for them,
  // so the other flows hold one pointer where the lists took 128 bytes.
  struct TBands {
    std::vector<TPaintBand> PaintBands;
    uint64_t PaintBandsTreeStamp = 0, PaintBandsStyleStamp = 0;
    // The same for hit testing: how far up and down a point may find
    // something in each band's runs.
    std::vector<TPaintBand> HitBands;
    uint64_t HitBandsTreeStamp = 0, HitBandsStyleStamp = 0;
    // And for the elements under a point: the flow's element's children in
    // bands of consecutive children (Last unused), each with how far up and
    // down, from the element's content origin, anything in their subtrees
    // may be hit; made with the tree, style and scroll stamps it checks.
    std::vector<TPaintBand> ChildHitBands;
    uint64_t ChildHitBandsTreeStamp = 0, ChildHitBandsStyleStamp = 0, ChildHitBandsScrollStamp = 0;
  };
  TBands& Bands() {
    if (!FBands) FBands = std::make_unique<TBands>();
    return *FBands;
  }
  // Empties the run bands, and the children's too with Children; the lists
  // keep their room.
  void ClearBands(bool Children) {
    if (!FBands) return;
    FBands->PaintBands.clear();
    FBands->HitBands.clear();
    if (Children) FBands->ChildHitBands.clear();
  }

 private:
  std::unique_ptr<TBands> FBands;
  // The last run of the chain that is neither out of flow nor an inline
  // start or end marker. Kept as runs are appended (FInFlowTail is the
  // chain's last run it was worked out for): stepping back over every
  // float, positioned box and empty inline for each new run made long runs
  // of them quadratic.
  THtLineBlock* lastInFlow();
  THtLineBlock* FLastInFlow = nullptr;
  THtLineBlock* FInFlowTail = nullptr;
  // Reads E's word-break and white-space into FElementWordBreak and
  // FElementWhiteSpace, unless they are E's already.
  void readElementStyle(const TElement* E);
  // Style values box building reads for every run, valid from one Reset
  // to the next (styles do not change within a pass).
  bool FStyleCached = false;
  TCSSWordBreak FElementWordBreak = wbNormal;
  TWhiteSpace FElementWhiteSpace = wsNormal;
  TWhiteSpace FOwnerWhiteSpace = wsNormal;
  // The owner's display is a flex container's: only then may the flow lay
  // out flex lines, which box building asks for every child's run.
  bool FOwnerFlex = false;
  bool ownerFlex() const;
  const TElement* FStyleElement = nullptr;
};

// On paper: whether Run is an in-flow block of which all that goes on past
// this page is absolute boxes and floats, its own or those of the blocks it
// holds that go on only so. Out of flow, they hold nothing after the block
// back: what follows it prints on this page, and they go on where their
// insets or lines reach.
bool GoesOnOnlyOutOfFlow(const THtLineBlock& Run, int Depth = 0);
// On paper: whether Run is a block of a set height in the page's own flow
// of blocks whose box ends on this page while its own content, overflowing
// that height, goes on past the page end. Its box holds nothing after it
// back: what follows it prints below that height on this page, as one tall
// page has it, and the overflowing content goes on at the next page's top.
bool GoesOnPastItsSetHeight(const THtLineBlock& Run);

}  // namespace ht
