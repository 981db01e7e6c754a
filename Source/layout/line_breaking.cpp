// Line breaking: the runs of a flow's chain are walked in order with a pen
// position, broken at the last opportunity before the available width runs
// out, narrowed beside floats, and every finished line is handed to line
// alignment. Inline blocks and floats are laid out when the walk meets them.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "canvas/font.h"
#include "canvas/hyphenation.h"
#include "css/element_style.h"
#include "css/float_bands.h"
#include "css/styled_element_link.h"
#include "document/document.h"
#include "document/element.h"
#include "layout/flow.h"
#include "layout/layout_internal.h"
#include "layout/layout_style.h"
#include "layout/line_blocks.h"
#include "layout/paint_bands.h"
#include "layout/text_element.h"
#include "layout/text_items.h"

namespace ht {

namespace {

// Lines that had to be cut short to keep the walk moving.
int forcedBreaks = 0;

bool wraps(TWhiteSpace ws) { return ws == wsNormal || ws == wsPreLine || ws == wsPreWrap; }
bool collapses(TWhiteSpace ws) { return ws == wsNormal || ws == wsNowrap || ws == wsPreLine; }

bool splitsWords(TCSSWordBreak wb) { return wb == wbBreakWord || wb == wbBreakAll || wb == wbHyphens; }

float finite(float v) { return std::isfinite(v) ? v : 0.0f; }

TCSSPageBreak pageBreakBefore(const TElement* E) {
  const TBaseElementStyle* s = BaseStyleOf(E);
  return s ? s->PageBreakBefore() : pbAuto;
}
TCSSPageBreak pageBreakAfter(const TElement* E) {
  const TBaseElementStyle* s = BaseStyleOf(E);
  return s ? s->PageBreakAfter() : pbAuto;
}
TCSSPageBreak pageBreakInside(const TElement* E) {
  const TBaseElementStyle* s = BaseStyleOf(E);
  return s ? s->PageBreakInside() : pbAuto;
}
bool columnBreakAfter(const TElement* E) {
  const TBaseElementStyle* s = BaseStyleOf(E);
  return s && s->BreakAfter() == cbaColumn;
}

// The owner's content continues on a later page: it and its ancestors (and
// with Descendants its subtree too) are no longer completely drawn.
void continuesLater(TElement* E, bool Descendants = false) {
  if (Descendants && E) {
    std::vector<TElement*> stack{E};
    while (!stack.empty()) {
      TElement* e = stack.back();
      stack.pop_back();
      e->ExcludeFlag(efCompletelyDrawn);
      for (int i = 0; i < e->Count(); ++i)
        if (TElement* c = AsElement(e->GetNodes()->Get(i))) stack.push_back(c);
    }
  }
  // A float whose own content goes on, not only an absolute box it holds,
  // keeps its place on the next page (TElement::PlaceFloat); a box going
  // on only for such boxes has no rest of its own there.
  for (TElement* e = E; e; e = e->Parent()) e->ExcludeFlag(efCompletelyDrawn);
  if (E && E->Document) E->Document->NoteGoesOn(E);
}

// Undoes what this page's layout did to a box that moves on to the next
// page, so that it is laid out afresh there; what earlier pages printed of
// it stays printed: reset to their first runs, its flows printed again
// what an earlier page had shown. The footnotes its lines called go with
// them: left to this page, they were printed here and again on the page
// that prints their calls. The rest of a note an earlier page began stays:
// its call is printed already, and the page's footnote area holds it.
void layOutAfreshLater(TElement* E) {
  std::vector<std::pair<TFlow*, THtLineBlock*>> printed;
  // Flows earlier pages printed to their end: their mark stands past the
  // last run, and reset to the first run they printed it all again.
  std::vector<TFlow*> printedToEnd;
  std::vector<TElement*> stack{E};
  THtDocument* doc = E->Document;
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    if (doc && e != E && e->Style() && e->Style()->Float() == fFootNote && !doc->CarriesNoteRest(e))
      std::erase(doc->FFootNotes, e);
    if (TFlow* f = e->SelfFlow.get()) {
      printed.push_back({f, f->FirstNonPrintedBlock});
      if (doc && doc->FPaging && !f->FirstNonPrintedBlock && f->LastBlock && f->LastBlock->E &&
          doc->FPaging->PassedRuns.count(THtDocument::PagedRunKey(f->LastBlock)))
        printedToEnd.push_back(f);
    }
    for (TStyledHTMLNode* p : {e->Before, e->After})
      if (TElement* pe = AsElement(p)) stack.push_back(pe);
    for (int i = 0; i < e->Count(); ++i)
      if (TElement* c = AsElement(e->GetNodes()->Get(i)); c && !c->IsText()) stack.push_back(c);
  }
  E->BeforeCalcLayout();
  // Only a run the chain still holds: one cut from its end is no place to
  // go on from.
  for (const auto& [f, b] : printed)
    if (b && (b == f->FirstBlock || b->PreviousBlock())) f->FirstNonPrintedBlock = b;
  for (TFlow* f : printedToEnd) f->FirstNonPrintedBlock = nullptr;
}

}  // namespace

void TFlow::DistributeColumns(int Columns, float Gap, float ColumnWidth, bool Paged) {
  if (Columns < 2 || !FirstBlocktoPrint || FLines.empty()) return;
  int first = std::clamp(FirstBlocktoPrint->Line, 0, LineCount() - 1);
  const int last = std::min(Line, LineCount() - 1);
  if (first > last) return;
  float height = FHeight;
  if (Paged) {
    for (int i = first; i < last; ++i) {
      const THtLineInfo& l = FLines[size_t(i)];
      height -= std::round(FLines[size_t(i + 1)].Y - l.Y - l.Height);
    }
  }
  float target = std::trunc(std::max(0.0f, height) / float(Columns));
  const float step = ColumnWidth + std::round(Gap);
  FHeight = 0;
  float xShift = 0, yShift = 0;
  int column = 0;
  bool firstBreak = true;
  auto nextColumn = [&](int i, float y) {
    if (firstBreak && i > first) {
      const THtLineInfo& p = FLines[size_t(i - 1)];
      target = std::round(p.Y + p.Height);
    }
    firstBreak = false;
    yShift = y;
    xShift += step;
    ++column;
  };
  for (int i = first; i <= last; ++i) {
    THtLineInfo& l = FLines[size_t(i)];
    if (l.Y - yShift >= target && column < Columns - 1 && i > first) nextColumn(i, std::round(l.Y));
    FHeight = std::max(FHeight, l.Y + l.Height - yShift);
    ContentRect.Bottom = FHeight;
    const float originalY = l.Y;
    if (yShift > 0) {
      ShiftLine(i, xShift, -yShift);
      l.Y -= yShift;
      l.LeftOffset += int(std::lround(xShift));
      if (i < last) yShift += std::round(FLines[size_t(i + 1)].Y - originalY - l.Height);
    }
    if (column < Columns - 1 && i < last) {
      bool breaks = false;
      for (THtLineBlock* r = l.FirstBox; r && r->Line == i; r = r->NextBlock())
        if (!r->IsText() && r->E && columnBreakAfter(r->E)) breaks = true;
      if (breaks) nextColumn(i + 1, std::round(FLines[size_t(i + 1)].Y));
    }
  }
}

void TFlow::ShiftLine(int Index, float DX, float DY) {
  if (Index < 0 || Index >= LineCount()) return;
  for (THtLineBlock* r = FLines[size_t(Index)].FirstBox; r && r->Line == Index; r = r->NextBlock()) {
    r->Left += DX;
    r->Top += DY;
    if (!r->IsText() && !r->Has(trfInlineStart) && !r->Has(trfInlineEnd) && r->E) r->E->OffsetRects(DX, DY);
    if (r == LastBlock) break;
  }
}

void TFlow::TurnLines(TCSSWritingMode Mode) {
  if (FLines.empty()) return;
  const int last = std::clamp(Line, 0, LineCount() - 1);
  const bool mirror = Mode == wmVerticalRL;
  // A width that was given is kept; right to left, the lines then start
  // at its right edge.
  float givenWidth = 0;
  const bool widthGiven = Owner && SetWidthOf(Owner, givenWidth);
  const float room = widthGiven && mirror ? std::max(0.0f, finite(Owner->InnerWidth - FHeight)) : 0.0f;
  // Right to left, each line is mirrored as a whole across the lines'
  // extent, and a box across it by its own width: lines and boxes of
  // different widths then stand side by side, the first at the right.
  const float span = finite(FHeight) + room;
  auto turnLine = [&](int i) {
    const THtLineInfo& l = FLines[size_t(i)];
    const float lineLeft = finite(span - l.Y - std::max(0.0f, l.Height));
    for (THtLineBlock* r = l.FirstBox; r && r->Line == i; r = r->NextBlock()) {
      TElement* e = r->E;
      // A box moves once, however many of its runs the lines hold.
      if (!r->IsText() && !r->Has(trfInlineStart) && !r->Has(trfInlineEnd) && e && !e->HasFlag(efVMProcessed)) {
        const float w = e->OuterRect.Right - e->OuterRect.Left, h = e->OuterRect.Bottom - e->OuterRect.Top;
        const float left = mirror ? span - e->OuterRect.Top - w : e->OuterRect.Top, top = e->OuterRect.Left;
        e->OuterRect = TRectF(left, top, left + w, top + h);
        e->CalcRects();
        e->IncludeFlag(efVMProcessed);
      }
      const float left = mirror ? lineLeft + (r->Top - l.Y) : r->Top;
      r->Top = r->Left;
      r->Left = left;
      if (r == LastBlock) break;
    }
  };
  if (Mode == wmVerticalLR)
    for (int i = last; i >= 0; --i) turnLine(i);
  else
    for (int i = 0; i <= last; ++i) turnLine(i);
  if (Owner) {
    // A height that was given is the length of the columns the lines were
    // broken to; without one the box is as tall as its longest line.
    float given = 0;
    if (!SetHeightOf(Owner, given)) {
      Owner->InnerHeight = float(ContentWidth);
      // A block inside vertical writing fills its container's height.
      if (float fill = 0; VerticalFillHeight(Owner, fill)) Owner->InnerHeight = std::max(Owner->InnerHeight, fill);
    }
    if (!widthGiven) Owner->InnerWidth = std::max(0.0f, finite(FHeight));
  }
  const int width = int(std::lround(std::max(0.0f, finite(widthGiven && Owner ? Owner->InnerWidth : FHeight))));
  FHeight = float(ContentWidth);
  ContentWidth = width;
  MinWidth = MaxContentWidth = float(ContentWidth);
}

int HtLayoutForcedBreaks() { return forcedBreaks; }

// Whether a flow shows anything on this page. A float or an absolute box
// among its printed runs shows only what its own flow does: one whose
// first line went on to the next page shows nothing, and an inline box
// holding only such a box kept the line it sat on on the page, past the
// page end, text and all.
bool FlowShowsOnPage(const TFlow& Flow, int Depth) {
  for (const THtLineBlock* x = Flow.FirstBlocktoPrint; x && x != Flow.LastBlocktoPrint; x = x->NextBlock()) {
    const TElement* e = x->E;
    const bool goesOn = x->Has(trfOutofFlow) && e && e->SelfFlow && !e->HasFlag(efCompletelyDrawn) && e->Style() &&
                        (IsFloated(e) || e->Style()->Position() == epAbsolute) && e->Style()->Float() != fFootNote;
    if (!goesOn || Depth > 64 || FlowShowsOnPage(*e->SelfFlow, Depth + 1)) return true;
  }
  return false;
}

// Whether E is a box of a set height (or min-height) whose own content
// goes on past this page: the pages share that height out, each showing
// its part (not a replaced element, whose picture pages cut as it stands).
bool SetHeightGoesOn(const TElement& E) {
  float set = 0;
  return E.Document && !E.HasFlag(efCompletelyDrawn) && E.Document->OwnContentGoesOn(&E) && !E.IsReplacedElement() &&
         (SetHeightOf(&E, set) || E.MinHeight() > 0);
}

// Given the whole height again on the next page, a box in a cell made the
// cell's row pass the page end again on every page, each showing nothing
// more, until paging ended with what followed it unprinted.
void ShowsPartOfSetHeight(TElement& E, float Shown) {
  if (Shown >= 1 && E.InnerHeight - Shown > 0.5f && SetHeightGoesOn(E)) E.Document->SetSliced(&E, Shown, E.InnerHeight);
}

bool AbsoluteBoxPassesPageEnd(const TFlow& Flow, float PageBottom, int Depth) {
  for (const THtLineBlock* x = Flow.FirstBlocktoPrint; x && x != Flow.LastBlocktoPrint; x = x->NextBlock()) {
    const TElement* e = x->E;
    if (!e || x->IsText() || x->Has(trfInlineStart) || x->Has(trfInlineEnd) || !e->Style()) continue;
    if (x->Has(trfOutofFlow) && e->Style()->Position() == epAbsolute && x->Has(trfProcessed) &&
        (!e->HasFlag(efCompletelyDrawn) || e->SurfaceTop() + e->OuterRect.Bottom - e->MarginBottom > PageBottom))
      return true;
    if (e->SelfFlow && e->SelfFlow.get() != &Flow && Depth < 64 &&
        AbsoluteBoxPassesPageEnd(*e->SelfFlow, PageBottom, Depth + 1))
      return true;
  }
  return false;
}

bool ContentPassesPageEnd(const TFlow& Flow, float PageBottom, int Depth) {
  for (const THtLineBlock* x = Flow.FirstBlocktoPrint; x && x != Flow.LastBlocktoPrint; x = x->NextBlock()) {
    const TElement* e = x->E;
    if (!e || x->IsText() || x->Has(trfInlineStart) || x->Has(trfInlineEnd) || !e->Style() || !e->SelfFlow ||
        e->SelfFlow.get() == &Flow || Depth >= 64 || (x->Has(trfOutofFlow) && !x->Has(trfProcessed)))
      continue;
    if (e->SurfaceTop() + e->InnerRect().Top + e->SelfFlow->FHeight > PageBottom + 0.5f ||
        ContentPassesPageEnd(*e->SelfFlow, PageBottom, Depth + 1))
      return true;
  }
  return false;
}

namespace {

// Whether all of E's own flow that goes on past this page is absolute
// boxes or floats, its own or those of the boxes it holds that go on only
// so.
bool flowGoesOnOnlyOutOfFlow(const TElement& E, int Depth) {
  const TFlow& f = *E.SelfFlow;
  // A part that ends before the chain does leaves lines for the next page,
  // and a box cut at the page end with height left goes on itself.
  if (f.LastBlocktoPrint || Depth > 64) return false;
  if (const THtDocument* doc = E.Document; doc && doc->FPaging)
    if (auto it = doc->FPaging->PageSlices.find(&E);
        it != doc->FPaging->PageSlices.end() && it->second.Full - it->second.Before - it->second.Here > 0.5f)
      return false;
  for (const THtLineBlock* x = f.FirstBlocktoPrint; x; x = x->NextBlock()) {
    const TElement* c = x->E;
    // The ends of an inline box holding such a box are no content.
    if (!c || c == &E || x->IsText() || c->HasFlag(efCompletelyDrawn) || x->Has(trfInlineStart) ||
        x->Has(trfInlineEnd))
      continue;
    const auto* s = c->Style();
    if (!s) return false;
    // A footnote is placed with its call, and what of it goes on goes on
    // in the footnote area, not in the flow.
    if (x->Has(trfOutofFlow) && (s->Position() == epAbsolute || s->Float() == fFootNote)) continue;
    // A float going on is carried on past what follows it, which one tall
    // page has beside or below it: a block holding nothing else that goes
    // on (a list item of a float) held the text after it back to the page
    // the float ended on, where that text stood beside the float's last
    // lines only, wider than on one tall page.
    if (x->Has(trfOutofFlow) && IsFloated(c) && c->SelfFlow) continue;
    if (!GoesOnOnlyOutOfFlow(*x, Depth + 1)) return false;
  }
  return true;
}

}  // namespace

bool GoesOnOnlyOutOfFlow(const THtLineBlock& Run, int Depth) {
  const TElement* e = Run.E;
  if (!e || Run.IsText() || Run.Has(trfOutofFlow) || !Run.Has(trfBlock) || !e->SelfFlow) return false;
  // A flex container lays its items out as lines on paper.
  if (const TDisplayStyle d = DisplayOf(e); d != dsBlock && d != dsListItem && d != dsFlex) return false;
  return flowGoesOnOnlyOutOfFlow(*e, Depth);
}

bool GoesOnPastItsSetHeight(const THtLineBlock& Run) {
  const TElement* e = Run.E;
  if (!e || Run.IsText() || Run.Has(trfOutofFlow) || !Run.Has(trfBlock) || !e->SelfFlow || !e->Document ||
      e->HasFlag(efCompletelyDrawn) || e->IsReplacedElement())
    return false;
  if (const TDisplayStyle d = DisplayOf(e); d != dsBlock && d != dsListItem) return false;
  float set = 0;
  if (!SetHeightOf(e, set)) return false;
  // Only in a flow of blocks that nothing but that flow places what follows
  // the block in: the page's own, or that of a float, a flex item or an
  // inline block (a cell's content too), whose box goes on over pages with
  // what its flow leaves. Held back there, what followed the block waited
  // behind pages that printed nothing but the overflow. A cell's own
  // display is not taken for such a box: its row goes on with all its
  // cells, and carried past the rest of one, text beside floats in it
  // stood past the paper's edge.
  for (const TElement* p = e->Parent(); p && p != e->Document; p = p->Parent()) {
    const TElementPosition pos = p->Style() ? p->Style()->Position() : epStatic;
    if (pos == epAbsolute || pos == epFixed || pos == epRunning) return false;
    const TDisplayStyle d = DisplayOf(p);
    if (IsFloated(p) || p->IsFlexItem() || d == dsInlineBlock) break;
    if (d != dsBlock && d != dsListItem) return false;
  }
  const TPagingRun* run = e->Document->FPaging.get();
  if (!run) return false;
  const auto it = run->PageSlices.find(e);
  return it != run->PageSlices.end() && it->second.Page == e->Document->Page &&
         !(it->second.Full - it->second.Before - it->second.Here > 0.5f);
}

namespace {

bool lineHeightPx(const TMeasure& lh, float& Px, bool* Number) {
  if (lh.GetAuto() || lh.Has(mfInitial) || lh.Has(mfInherit)) return false;
  Px = lh.ToPixels();
  if (!std::isfinite(Px)) return false;
  if (Number) *Number = lh.FMUnit == muNone && !lh.Calc;
  return true;
}

}  // namespace

bool LineHeightPx(const TStyledHTMLNode* N, float& Px, bool* Number) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  return s && lineHeightPx(s->LineHeight(), Px, Number);
}

bool LineHeightPx(const TElement* E, float& Px, bool* Number) {
  TMeasure lh;
  return LayoutLineHeightOf(E, lh) && lineHeightPx(lh, Px, Number);
}

namespace {

// The owner's line-height and alignment, read once for the whole pass
// (reading them walks the style's ancestors); the flow knows it is inside
// a line pass until the scope ends.
struct TLinePassScope {
  TFlow& F;
  explicit TLinePassScope(TFlow& AF) : F(AF) {
    F.FOwnerLHSet = LineHeightPx(F.Owner, F.FOwnerLH, &F.FOwnerLHNumber);
    F.FOwnerAlign = LayoutTextAlignOf(F.Owner);
    F.FLinePass = true;
  }
  ~TLinePassScope() { F.FLinePass = false; }
};

// What placing a run asks of the walk along the line.
enum class TRunStep {
  Next,     // the run is on the line: go on with the next one
  EndLine,  // the line ends (cursor is its last run)
  Leave,    // the pass stops at once and returns exitValue
};

// One line pass over the chain of a flow that is not laid out as flex:
// the owner's settings read once, the line being filled, the walk along
// it, and one method per step of the pass.
struct TLineBreaker {
  TFlow& F;

  // --- The owner, read once.
  TElement* const owner;                     // the flow's owner, or null
  const TBaseElementStyle* const ownerStyle;  // its style, or null
  TWhiteSpace ws;     // the owner's white-space
  bool wrapAllowed;   // ... lets lines wrap at all
  bool vertical;      // lines run along a vertical writing mode
  THtDocument* doc;   // the owner's document, or null

  // --- Columns: lines are broken at the column width and spread over the
  // columns afterwards.
  int columns = 1;           // column-count, 1 without columns
  float columnGap = 0;       // column-gap in pixels
  float columnWidth = 0;     // 0 when the gaps take all the width
  float ownerInnerWidth = 0; // the owner's own, restored after the pass (its boxes took the column width)
  int droppedIndent = 0;     // the flow's text indent, left out on a later page and given back after the pass

  // --- Paged output.
  bool paged;
  float surfaceTop = 0;          // where the owner lies on the surface
  float contentTop = 0;          // where its content starts within it
  bool ownerFixed = false;       // the owner is in a fixed container, repeated on every page
  bool avoidInside = false;      // page-break-inside: avoid on the owner, in force on this page
  bool pageHadContent = false;   // the page held content before this pass
  bool pageHasContent = false;   // ... and does now
  float pageLimit = 0;           // the page's end in flow coordinates, as of the last line
  int pageColumn = 0;            // the column of a paged multi-column box

  // --- Floats, tabs and hyphenation.
  TBlockFloats* floats = nullptr;          // the owner's float map, read again as floats are placed
  const THtLanguage* language = nullptr;   // the hyphenation rules under word-break: hyphens
  float floatTop = 0;                      // a later float goes no higher than an earlier one
  float lastTabEnd = -1;                   // where the last tab run ended
  // On paper: the floats and inline boxes this pass laid out on a page
  // that held no content yet when they were met (see followOwnerDown and
  // the line's alignment, which lay them out again).
  std::vector<const TElement*> metOnEmptyPage;

  // --- The line being filled.
  THtLineBlock* lineStart = nullptr;       // its first run
  THtLineSize size;                        // its metrics so far
  float avail = 0;                         // the width it may fill beside floats
  float leftIndent = 0, rightIndent = 0;   // the floats' indents at its height
  bool hasContent = false;                 // it holds more than inline start and end markers
  bool ownFlowBox = false;                 // it is a block with a flow of its own
  bool cutBox = false;                     // it ends with an inline box cut at the page end
  bool pastPageEnd = false;                // placed on an empty page whose end it passes
  bool endsPage = false;                   // the page's part of the owner ends in it or after it
  bool ownerDoneBefore = false;            // on paper, nothing of the owner went on before it was walked
  bool blankLineOnEmptyPage = false;       // finished on a page still empty, it holds nothing and has no height
  bool ownerMarkedByBoxMovedOn = false;    // an inline box it left for the next line marked the owner as going on
  bool ownerPartEnds = false;              // the pass ended the page's part of the owner (a run or line moved on)
  bool carriedOnly = true;                 // all of the owner that goes on is boxes drawing carries (onlyCarriedBoxesGoOn)
  bool hasRTL = false;                     // it holds a right-to-left run
  float restStart = 0;                     // where its pen starts: the place of a box going on from an earlier page
  float restEnd = std::numeric_limits<float>::infinity();  // where the line that box's cut line ended ends it too
  bool wholeLines = false;                 // on paper, this pass's lines are whole, none the rest of a cut one
  TElement* metricsElement = nullptr;      // the element whose metrics it took last (once per run of them)

  // --- The walk along the line.
  THtLineBlock* r = nullptr;               // the run being placed
  THtLineBlock* prev = nullptr;            // the last run placed
  THtLineBlock* breakPoint = nullptr;      // the run after which the line may break last
  THtLineBlock* wordBreakPoint = nullptr;  // the run a word may split in
  THtLineBlock* cursor = nullptr;          // the last run of the line once it ends
  bool done = false;                       // the line ends for a reason other than its width
  bool endsBeforeFloatMovedOn = false;     // done before a float that moved on, overflowing beside floats
  TCSSWordBreak wb = wbNormal;             // the word-break of the run being placed
  float penEnd = 0;                        // the pen after the line's last run when it stops early

  // --- The outcome.
  bool result = false;     // a box laid out on the way asks its caller to lay out again
  bool exitValue = false;  // what the pass returns when a step leaves early

  explicit TLineBreaker(TFlow& AF);
  ~TLineBreaker() {
    if (columns > 1) owner->InnerWidth = ownerInnerWidth;
    F.TextIndent += droppedIndent;
  }

  // The pass: fill a line, choose its end, hang its trailing white space,
  // check it against the page, finish it; then the next, until the chain
  // or the page ends.
  bool Run() {
    lineStart = F.FirstBlocktoPrint;
    if (!lineStart) {
      F.FLines[size_t(F.Line)] = THtLineInfo{};
      return false;
    }
    dropIndentOnLaterPage();
    if (paged && !vertical && doc->Page >= 0) {
      wholeLines = firstLineWhole();
      if (wholeLines) noteWholeLine();
    }
    openLine();
    // The pass scope read the owner's alignment already: reading it again
    // walks the style's ancestors a second time for every flow.
    if (F.FOwnerAlign == thJustify) measureJustifiedSpaces();
    return lines();
  }

  // Goes on after the block that ended the last pass, whose lines and
  // what they left (restored by the caller) stand.
  bool Resume(const TFlow::TResumePoint& P) {
    result = P.Result;
    lineStart = P.Last->NextBlock();
    F.FCurX = 0;
    F.NextLine();
    openLine();
    return lines();
  }

  bool lines() {
    for (;;) {
      if (fillLine() == TRunStep::Leave) return exitValue;
      chooseLineEnd();
      keepFirstRun();
      hangTrailingSpace();
      if (paged && lineLeavesPage()) return exitValue;
      const bool last = cursor == F.LastBlock || !cursor->NextBlock();
      const bool pageHeldContent = paged && doc->FPagingBreak;
      finishLine(last);
      // A line of nothing but the ends of inline boxes, of no height, shows
      // nothing: taken for content of a page still empty, it sent the next
      // line (the rest of an inline block that, with its bottom margin, is
      // taller than the page) on to a blank page of its own.
      const THtLineInfo& finished = F.FLines[size_t(F.Line)];
      blankLineOnEmptyPage = paged && !pageHeldContent && !hasContent && !finished.IsBlock && !(finished.Height > 0);
      if (paged) followOwnerDown();
      if (paged && !keepLineOnPage()) break;
      if (last) {
        noteResumePoint();
        break;
      }
      lineStart = cursor->NextBlock();
      F.FCurX = 0;
      F.NextLine();
      if (wholeLines) noteWholeLine();
      openLine();
    }
    return finishPass();
  }

  // A pass whose last line is a block alone, on one screen column without
  // floats, may be gone on with after an append: what it stands at before
  // the block's bottom margin joins the owner's is kept.
  void noteResumePoint() {
    const THtLineInfo& l = F.FLines[size_t(F.Line)];
    if ((F.Line < TFlow::kResumedLines && !holdsUnkeptBlock()) || paged || vertical || columns > 1 || (floats && floats->HoldsFloats()) || !doc ||
        lineStart != cursor ||
        cursor != F.LastBlock || !cursor->Has(trfBlock) || cursor->Has(trfOutofFlow) || !l.IsBlock ||
        l.FirstBox != cursor)
      return;
    if (!F.FResume) F.FResume = std::make_unique<TFlow::TResumePoint>();
    TFlow::TResumePoint& p = *F.FResume;
    p.Valid = true;
    p.Run = doc->FLayoutRuns;
    p.Last = cursor;
    p.End = F.TakePassEnd();
    p.Result = result;
    p.Joined = F.FJoinedFirst;
    p.JoinedPos = F.FJoinedPos;
    p.JoinedNeg = F.FJoinedNeg;
  }

  // A block on one of the flow's lines passed a child's margin on through
  // itself: a later pass lays it out again with all its content rather
  // than keep it, which costs as much as the flow's lines may be few.
  bool holdsUnkeptBlock() const {
    for (int i = 0; i <= F.Line; ++i) {
      const THtLineInfo& l = F.FLines[size_t(i)];
      if (l.IsBlock && l.FirstBox && l.FirstBox->E && l.FirstBox->E->LayoutMemoRead().MarginPassedOn) return true;
    }
    return false;
  }

  // The owner's content goes on on a later page: the page's part of it
  // ends with the line.
  void ownerGoesOn(bool Descendants = false) {
    continuesLater(owner, Descendants);
    ownerPartEnds = true;
  }

  // --- Setting up ---------------------------------------------------------------------------

  // On paper the first line of a page an earlier page printed lines of the
  // owner before is no first line of the owner: it takes no indent (nor the
  // room of a marker inside a list item, drawn beside the item's first
  // line only). The flow keeps its indent for later passes.
  void dropIndentOnLaterPage() {
    if (!paged || !owner || F.TextIndent == 0 || !printedBefore(owner)) return;
    droppedIndent = F.TextIndent;
    F.FCurX -= float(droppedIndent);
    F.TextIndent = 0;
  }

  void readColumns() {
    columns = ownerStyle ? std::clamp(ownerStyle->ColumnCount(), 1, 65535) : 1;
    if (columns < 2) return;
    TMeasure m = ownerStyle->ColumnGap();
    if (m.FMUnit == muPercent) m.Parent = &owner->InnerWidth;
    columnGap = std::max(0.0f, finite(m.ToPixels()));
    // A gap wider than the box leaves columns of width 0.
    columnWidth = std::max(
        0.0f, std::trunc(std::round(finite(owner->InnerWidth) - float(columns - 1) * columnGap) / float(columns)));
    // The boxes in a column take the column's width as their container's.
    ownerInnerWidth = owner->InnerWidth;
    owner->InnerWidth = columnWidth;
  }

  void readPage() {
    surfaceTop = finite(owner->SurfaceTop());
    contentTop = finite(owner->InnerRect().Top);
    ownerFixed = owner->InFixedContainer();
    pageHadContent = pageHasContent = doc->FPagingBreak;
    // A box kept whole moves whole to the next page only from a page that
    // holds something before it: on a page still empty no later page holds
    // more of it, so it is laid out where it stands and goes on over pages
    // as any box does. Kept whole there too, it moved on from every page
    // and neither it nor anything after it was ever printed.
    avoidInside = pageBreakInside(owner) == pbAvoid && pageHadContent;
  }

  // A block's top margin that joins the owner's (through an owner with no
  // border or padding above) moves the owner, and what it holds, down on
  // the page after boxes before that block were laid out: the lines of
  // floats and absolute boxes were cut at the page end for their higher
  // place, and a cut line then lay below the page end, taken for printed.
  // They are laid out again where they now stand, and later lines are cut
  // for the owner's new place.
  void followOwnerDown() {
    const float top = finite(owner->SurfaceTop()), content = finite(owner->InnerRect().Top);
    if (!(top + content > surfaceTop + contentTop + 0.5f)) {
      surfaceTop = top;
      contentTop = content;
      return;
    }
    surfaceTop = top;
    contentTop = content;
    for (THtLineBlock* x = F.FirstBlocktoPrint; x; x = x->NextBlock()) {
      if (x == cursor->NextBlock()) break;
      TElement* e = x->E;
      if (!e || !x->Has(trfOutofFlow) || !x->Has(trfProcessed) || !e->Style() || ownerFixed) continue;
      if (!IsFloated(e) && e->Style()->Position() != epAbsolute) continue;
      if (e->Style()->Float() == fFootNote || !LayoutDepthLeft()) continue;
      TLayoutDepth depth;
      // Its first layout took it for going on; this one decides afresh.
      e->SetFlag(efCompletelyDrawn, true, false, true);
      // A float met on a page still empty is laid out as it was then: what
      // the page placed after it is no content before it, and taken for
      // such, its own first block that did not fit beside it moved to the
      // next page, where the same happened again, and it showed nothing on
      // any page.
      const bool hadContent = doc->FPagingBreak;
      if (std::find(metOnEmptyPage.begin(), metOnEmptyPage.end(), e) != metOnEmptyPage.end())
        doc->FPagingBreak = false;
      // A layout puts the box at its run's place, which for a float is
      // not kept: on a line holding a block, finishing the line set the
      // run to the block's top, and to the pen's x, the line's left edge.
      // The float stays where it was placed: moved below a block put below
      // it, it stood past the page end and showed nothing, and so on every
      // page after; moved to the left edge, one beside another was drawn
      // over it while the float map kept it in its place.
      if (IsFloated(e)) {
        x->SetX(e->OuterRect.Left);
        x->SetY(e->OuterRect.Top);
      }
      if (e->CalcLayout()) result = true;
      doc->FPagingBreak = doc->FPagingBreak || hadContent;
    }
  }

  // Justified lines stretch their spaces from their natural width.
  void measureJustifiedSpaces() {
    for (THtLineBlock* x = lineStart; x; x = x->NextBlock()) {
      if (x->Has(trfSpace) && x->IsText()) {
        auto* t = AsTextElement(x->E);
        const float sw = t && t->Font ? t->Font->SpaceWidth + t->TextStyle.LetterSpacing : 0.0f;
        if (x->Has(trfTab)) x->LogicalWidth = float(x->Count) * 24.0f;
        else if (x->Has(trfBlank) && collapses(ws)) x->LogicalWidth = sw;
        else x->LogicalWidth = sw * float(x->Count);
      }
      if (x == F.LastBlock) break;
    }
  }

  // --- Room on the line ---------------------------------------------------------------------

  // The room beside the floats over the line's height so far, or over
  // Height from its top where that is more (a box about to join it).
  float availableWidth(bool WithFloats, float Height = 0) {
    float w = std::round(finite(vertical ? owner->InnerHeight : owner->InnerWidth));
    if (columns > 1) w = columnWidth;
    leftIndent = rightIndent = 0;
    floats = owner ? owner->FloatMapIfAny() : nullptr;
    if (WithFloats && floats && floats->HasBands()) {
      const float h = std::max(size.MarginHeight(), finite(Height));
      const float fw = floats->AvailableWidth(F.FCurY, h, leftIndent, rightIndent);
      w -= std::round(owner->InnerWidth - fw);
    }
    if (restEnd < w + leftIndent) w = restEnd - leftIndent;
    return std::max(0.0f, w);
  }

  // A piece of a line that cannot break and does not fit beside floats
  // moves the line down to where it fits, rather than running into them.
  void lowerBesideFloats(float Need, float Height) {
    if (!floats || !floats->HasBands() || (leftIndent == 0 && rightIndent == 0)) return;
    float li = 0, ri = 0;
    const float h = std::max(size.MarginHeight(), finite(Height));
    const float y = floats->FindLinePosition(Need, F.FCurY, h, nullptr, li, ri, false, false);
    if (!(y > F.FCurY)) return;
    F.FCurY = y;
    avail = availableWidth(true);
  }

  // The line entry starts empty but for its position and alignment.
  void openLine() {
    THtLineInfo& l = F.FLines[size_t(F.Line)];
    const float y = l.Y;
    const THAlign a = l.Align;
    l = THtLineInfo{};
    l.Y = y;
    l.Align = a;
    hasContent = ownFlowBox = hasRTL = cutBox = pastPageEnd = endsPage = false;
    restStart = 0;
    restEnd = std::numeric_limits<float>::infinity();
    ownerDoneBefore = paged && owner->HasFlag(efCompletelyDrawn);
    size = THtLineSize{};
    avail = availableWidth(true);
    metricsElement = nullptr;
    F.FFloatBelowLine = std::numeric_limits<float>::infinity();
  }

  void addMetrics(TElement* E) {
    if (E != metricsElement && F.AddToLineSize(&F.FLines[size_t(F.Line)], r, size)) metricsElement = E;
  }

  // --- Filling one line ---------------------------------------------------------------------

  // Walks the runs from the line's start until one ends the line; a line
  // that overflows beside floats moves down to where it fits and walks on
  // before it wraps.
  TRunStep fillLine() {
    prev = breakPoint = wordBreakPoint = cursor = nullptr;
    done = endsBeforeFloatMovedOn = false;
    r = lineStart;
    wb = wbNormal;
    penEnd = 0;
    for (;;) {
      const TRunStep s = walkRuns();
      if (s == TRunStep::Leave) return s;
      if (s == TRunStep::Next) {  // the chain ran out
        cursor = F.LastBlock;
        done = true;
      }
      if (!lowerOverflowingLine()) return TRunStep::EndLine;
    }
  }

  TRunStep walkRuns() {
    for (; r; r = r->NextBlock()) {
      const TRunStep s = placeRun();
      if (s != TRunStep::Next) return s;
      if (r == F.LastBlock) break;
    }
    return TRunStep::Next;
  }

  bool lowerOverflowingLine() {
    if ((done && !endsBeforeFloatMovedOn) || !cursor || cursor == F.LastBlock || !floats || !floats->HasBands() ||
        (leftIndent == 0 && rightIndent == 0) || !(penEnd - 0.5f > avail))
      return false;
    float li = 0, ri = 0;
    const float y = floats->FindLinePosition(penEnd, F.FCurY, size.MarginHeight(), nullptr, li, ri, false, false);
    if (!(y > F.FCurY)) return false;
    done = endsBeforeFloatMovedOn = false;
    F.FCurY = y;
    avail = availableWidth(true);
    F.FCurX = penEnd;
    prev = cursor;
    r = cursor->NextBlock();
    return true;
  }

  TRunStep placeRun() {
    assert(r->WordBreak == WordBreakOf(r->E));
    wb = r->WordBreak;
    if (paged && !r->IsText() && r->E && !r->E->HasFlag(efPBBeforeProcessed) && pageBreakBefore(r->E) == pbAlways)
      if (const TRunStep s = forcePageBefore(); s != TRunStep::Next) return s;
    if (r->Has(trfBlock) || r->Has(trfOutofFlow)) return placeOutOfLineRun();
    if (r->IsLineBreak()) {
      if (!hasContent) addMetrics(r->E);
      F.FCurX += r->LogicalWidth;
      return endLineAt(r);
    }
    return placeInlineRun();
  }

  TRunStep endLineAt(THtLineBlock* Last) {
    cursor = Last;
    done = true;
    return TRunStep::EndLine;
  }

  TRunStep forcePageBefore() {
    r->E->IncludeFlag(efPBBeforeProcessed);
    if (doc->FPaging) doc->FPaging->BreaksTakenOnPage.push_back(r->E);
    ++doc->FSavedForcedPage;
    r->E->ApplyPageOrientation();
    if (!doc->FPagingBreak) return TRunStep::Next;
    if (doc->FPaging) doc->FPaging->ForcedBreakEndsPage = true;
    ownerGoesOn();
    if (r == lineStart) {
      F.LastBlocktoPrint = r;
      exitValue = result;
      return TRunStep::Leave;
    }
    F.LastBlocktoPrint = prev ? prev : r->PreviousBlock();
    return endLineAt(F.LastBlocktoPrint);
  }

  // An in-flow block takes a line of its own; positioned boxes and floats
  // take no room on the line.
  TRunStep placeOutOfLineRun() {
    TElement* e = r->E;
    if (r->Has(trfBlock) && !r->Has(trfOutofFlow)) {
      if (hasContent && r != lineStart) return endLineAt(prev ? prev : r->PreviousBlock());
      THtLineInfo& l = F.FLines[size_t(F.Line)];
      l.FirstBox = r;
      l.IsBlock = true;
      ownFlowBox = e && e->SelfFlow;
      return endLineAt(r);
    }
    const TElementPosition pos = e && e->Style() ? e->Style()->Position() : epStatic;
    if (e && (pos == epAbsolute || pos == epFixed || pos == epRunning || e->Style()->Float() == fFootNote))
      placePositioned(e, pos);
    else if (e && IsFloated(e) && !r->Has(trfProcessed))
      return placeFloat(e);
    return TRunStep::Next;
  }

  // A positioned box's static position: where it would have stood.
  void placePositioned(TElement* E, TElementPosition Pos) {
    if (Pos != epAbsolute) {
      r->Left = F.FCurX;
      r->Top = F.FCurY;
      return;
    }
    r->Top = F.FCurY + F.FLines[size_t(F.Line)].Height;
    r->Left = 0;
    for (TStyledHTMLNode* a = E->StyledParent(); a && a != E->Container; a = a->StyledParent()) {
      if (a->Container == a) break;
      r->Left += a->OuterRect.Left;
      r->Top += a->OuterRect.Top;
    }
  }

  TRunStep placeFloat(TElement* E) {
    const bool contentWhenMet = paged && doc->FPagingBreak;
    r->Top = std::max(F.FCurY, floatTop);
    // Its content is laid out before the float map gives it its place, and
    // what that content reaches of the scroll area is taken where it then
    // stands: at the owner's left edge, as for a run built afresh, never
    // where the last layout's line left the run (right of where it may now
    // go, in a window made narrower since).
    r->Left = 0;
    E->MoveRectsTo(r->Left, r->Top);
    const float laidOutAt = E->OuterRect.Top;
    layOut(E);
    if (paged && !contentWhenMet) metOnEmptyPage.push_back(E);
    r->Flags.Include(trfProcessed);
    if (E->CalcWidth() > avail - F.FCurX) r->Top = std::max(r->Top, F.FCurY + lineHeightSoFar());
    if (r->Top > F.FCurY + 0.5f) F.FFloatBelowLine = std::min(F.FFloatBelowLine, r->Top);
    E->MoveRectsTo(E->OuterRect.Left, r->Top);
    std::vector<TBlockFloats::TSavedBands> bandsBefore;
    if (contentWhenMet && !ownerFixed && E->Container) bandsBefore = E->Container->FloatMap()->SaveBands();
    E->PlaceBox(&F);
    // On paper its lines were cut at the page end for the place it was
    // laid out at: placed lower (below the line, or below the floats that
    // leave it no room beside them), it would show lines past the page end
    // and take them for printed. It is laid out again where it stands.
    if (paged && !ownerFixed && E->OuterRect.Top > laidOutAt + 0.5f) {
      E->SetFlag(efCompletelyDrawn, true, false, true);
      layOut(E);
    }
    // A float whose box passes the page end moves to the next page, unless
    // it takes half a page or more; a bottom margin alone past the end is
    // cut off there, as the page end cuts any margin. So does one whose
    // layout where it stands sent all it shows to the next page: kept
    // here, it showed nothing and still took its room beside the lines
    // that follow it on this page.
    // One that began on an earlier page goes on from there: moved, it would
    // start over and print its first lines twice.
    // Not one placed below the line's top (too wide to stand beside what
    // the line holds, or below the floats there) while the line holds
    // text: it stays, cut at the page end as a float of half a page is,
    // and the line stands on this page, above or beside it, as on one tall
    // page. Moved on, it took the line along, and on the next page the
    // line stood beside it, past the edge of a box wider than the paper.
    // (Below a float whose lines go on past the page end it stands where
    // that float's rest does, not here: it moves on. So it does on the
    // line of an inline box's rest, which one tall page does not have.)
    // One of a set height ending on this page is no float that shows
    // nothing here: its box takes that room here whatever its content
    // shows, as on one tall page, and only the content overflowing it
    // goes on.
    float setHeight = 0;
    const bool showsNothingHere = paged && E->SelfFlow && !E->HasFlag(efCompletelyDrawn) &&
                                  !FlowShowsOnPage(*E->SelfFlow) && !SetHeightOf(E, setHeight);
    if (contentWhenMet && !ownerFixed &&
        (surfaceTop + contentTop + E->OuterRect.Bottom - E->MarginBottom > doc->PageBottom() || showsNothingHere) &&
        E->CalcHeight() < doc->PageHeightPixels / 2 && !printedBefore(E) && !keptBelowLine(E)) {
      r->Flags.Exclude(trfProcessed);
      // Its place here is given up: the line it stood beside takes the
      // room back (kept, the line stood beside a float printed on the next
      // page, past the paper's edge).
      TBlockFloats::RestoreBands(bandsBefore);
      layOutAfreshLater(E);
      ownerGoesOn();
      if (IsFloated(owner) && doc->FPaging) doc->FPaging->FloatPlaces[owner].RoomLeftPage = doc->Page;
      if (r == lineStart || !r->PreviousBlock()) {
        F.LastBlocktoPrint = lineStart;
        exitValue = false;
        return TRunStep::Leave;
      }
      // A float placed at the line's top, before this one, may have left
      // the line too narrow for what it holds: the line moves down to
      // where it fits, as one that runs on would, and meets this float
      // there again. Ended here as it stands, its text ran past the edge.
      // A line of nothing but the edges of inline boxes stays: it has no
      // text to run past the edge, and moved below the floats that start
      // it, past the page end, it took them along to the next page.
      avail = availableWidth(true);
      if (hasContent && F.FCurX - 0.5f > avail) {
        endsBeforeFloatMovedOn = true;
        penEnd = F.FCurX;
      }
      return endLineAt(r->PreviousBlock());
    }
    float top = r->Top;
    if (E->Style()->Position() == epRelative) {
      float rt = 0;
      if (SetInsetOf(E, 0, rt)) top -= std::round(rt);
    }
    floatTop = std::max(floatTop, top);
    extendFloatContainer(E);
    if (paged && !ownerFixed) {
      holdRestOfPage(E);
      showsAllItsHeight(E);
      showsItsSetHeight(E);
      goesOnForItsHeight(E);
    }
    avail = availableWidth(true);
    if (F.FCurX > avail && wrapAllowed && (breakPoint || wordBreakPoint)) {
      cursor = r;
      penEnd = F.FCurX;
      return TRunStep::EndLine;
    }
    return TRunStep::Next;
  }

  // Whether float E, placed below the line's top while the line holds
  // text, stays on this page though it crosses the page end. It walks the
  // line and the float map: asked last, only of a float that would
  // otherwise move on.
  bool keptBelowLine(const TElement* E) const {
    return r->Top > F.FCurY + 0.5f && (hasContent || textFollows()) && !belowFloatGoingOnPast(E) &&
           !holdsRestOfCutBox();
  }

  // Whether E stands below a float of its container whose own content goes
  // on past this page: placed below that float's part on this page, not
  // below its end.
  bool belowFloatGoingOnPast(const TElement* E) const {
    const TBlockFloats* map = E->Container ? static_cast<TElement*>(E->Container)->FloatMapIfAny() : nullptr;
    if (!map || !map->HasBands()) return false;
    for (const TBlockSide* side : {map->Left.get(), map->Right.get()})
      for (const TBlockSideRec& b : side->Bands) {
        const auto* e = static_cast<const TElement*>(b.Element);
        if (e && e != E && b.Bottom <= E->OuterRect.Top + 0.5f && !e->HasFlag(efCompletelyDrawn) &&
            doc->OwnContentGoesOn(e))
          return true;
      }
    return false;
  }

  // Whether the line so far holds the rest of an inline box an earlier
  // page cut: shorter here than the whole box on one tall page, it leaves
  // room beside it to the text after the float there that the tall line,
  // reaching down to the float, wraps below.
  bool holdsRestOfCutBox() const {
    for (const THtLineBlock* x = lineStart; x && x != r; x = x->NextBlock())
      if (!x->IsText() && x->E && IsInlineBlockLike(DisplayOf(x->E)) && printedBefore(x->E)) return true;
    return false;
  }

  // Whether text follows the run in the line it is met in, before any
  // block or forced line break.
  bool textFollows() const {
    for (const THtLineBlock* x = r->NextBlock(); x; x = x->NextBlock()) {
      if (x->IsLineBreak() || (x->Has(trfBlock) && !x->Has(trfOutofFlow))) return false;
      if (x->IsText() && !x->Has(trfBlank)) return true;
      if (x == F.LastBlock) break;
    }
    return false;
  }

  // Whether E holds a footnote.
  static bool callsFootnotes(TElement* E) {
    std::vector<TElement*> stack{E};
    while (!stack.empty()) {
      TElement* e = stack.back();
      stack.pop_back();
      if (e != E && e->Style() && e->Style()->Float() == fFootNote) return true;
      for (int i = 0; i < e->Count(); ++i)
        if (TElement* c = AsElement(e->GetNodes()->Get(i)); c && !c->IsText()) stack.push_back(c);
    }
    return false;
  }

  // A float that goes on to the next page because a float inside it moved
  // on whole, or a line in it moved on with the footnotes it calls, takes
  // its side of the page down to the page end, as its rest takes it on the
  // next page: ending where its content on this page ends, it let the lines
  // and floats after it stand beside what it left of the page, where one
  // tall page has them beside or below its whole height. (One whose lines
  // are cut at the page end reaches that end with its last line.)
  void holdRestOfPage(TElement* E) {
    if (!doc->FPaging || E->HasFlag(efCompletelyDrawn) || E->Container != owner || !owner->FloatMapIfAny()) return;
    const auto place = doc->FPaging->FloatPlaces.find(E);
    if (place == doc->FPaging->FloatPlaces.end() || !doc->OwnContentGoesOn(E)) return;
    if (place->second.RoomLeftPage != doc->Page) return;
    const float pageEnd = doc->PageBottom() - surfaceTop - contentTop;
    if (!(pageEnd > E->OuterRect.Bottom)) return;
    const bool left = E->Style()->Float() == fLeft;
    owner->FloatMapIfAny()->AddBands(E->OuterRect.Bottom, pageEnd, left ? E->OuterRect.Right : 0,
                                     left ? 0 : owner->InnerWidth - E->OuterRect.Left, E);
  }

  // A float that goes on only for the absolute boxes it holds, its own
  // content all shown here, has shown all of its height too: drawing
  // carries it to the next page for their sake, where it takes no room
  // (a list item's min-height, laid out again there, moved the floats
  // after it aside, past the paper's edge).
  void showsAllItsHeight(TElement* E) {
    if (E->HasFlag(efCompletelyDrawn)) return;
    if (doc->OwnContentGoesOn(E)) return;
    if (setHeightShownHere(E) > 0) return;
    doc->SetSliced(E, E->InnerHeight, E->InnerHeight);
  }

  // A float of a set height whose content goes on over pages has shown
  // this page's part of that height, as a block of a set height has: the
  // next page holds only the rest. Given the whole height again, a float
  // whose lines overflow it took room there beside what one tall page has
  // below it.
  void showsItsSetHeight(TElement* E) {
    if (!SetHeightGoesOn(*E)) return;
    const float shown = doc->PageBottom() - surfaceTop - contentTop - E->InnerRect().Top;
    if (shown >= 1) doc->SetSliced(E, shown, E->InnerHeight);
  }

  // How much of a height set on float E passing the page end this page
  // shows; 0 when the set height ends on this page (or nothing is set).
  float setHeightShownHere(TElement* E) const {
    float set = 0;
    if (E->IsReplacedElement() || !(SetHeightOf(E, set) || E->MinHeight() > 0) || callsFootnotes(E)) return 0;
    const float shown = doc->PageBottom() - surfaceTop - contentTop - E->InnerRect().Top;
    return shown >= 1 && E->InnerHeight - shown > 0.5f ? shown : 0;
  }

  // A float whose content all shows on this page goes on all the same for
  // the rest of a height set on it that passes the page end: the next page
  // holds that rest beside its lines, as one tall page has it beside them.
  // Taken for finished, the float took no room there and those lines ran
  // across its place, past the paper's edge in a box wider than the paper.
  void goesOnForItsHeight(TElement* E) {
    if (!E->HasFlag(efCompletelyDrawn) && doc->OwnContentGoesOn(E)) return;
    const float shown = setHeightShownHere(E);
    if (!(shown > 0)) return;
    doc->SetSliced(E, shown, E->InnerHeight);
    continuesLater(E);
    doc->FPagingBreak = true;
  }

  // The height the line has so far. Once it holds content it holds the
  // owner's strut too, which it gets only when it is finished: a float
  // that found no room beside a line of nothing but a box of no height on
  // this page (what is left of one an earlier page printed) stood at the
  // line's top, and the line went below it, past the page end.
  float lineHeightSoFar() const {
    float h = size.MarginHeight();
    if (!metricsElement || !owner || owner->IsQuirksMode()) return h;
    const THtFont* font = LayoutFontOf(owner);
    if (!font) return h;
    const float strut = F.FOwnerLHSet ? F.FOwnerLH : font->LineHeight;
    return std::isfinite(strut) ? std::max(h, strut) : h;
  }

  // Whether an earlier page printed some of E: its first text, the first
  // lines of a float or absolute box it holds ahead of that text (a float
  // kept on the page its line left goes on from there), or a table it
  // begins with, looking into the blocks and inline blocks it begins with
  // (those holding nothing tell nothing).
  bool printedBefore(const TElement* E) const { return printedFirst(E, 0) == TPrinted::Yes; }

  enum class TPrinted { Yes, No, Unknown };
  TPrinted printedFirst(const TElement* E, int Depth) const {
    if (!E || !E->SelfFlow || Depth > 64) return TPrinted::Unknown;
    for (const THtLineBlock* b = E->SelfFlow->FirstBlock; b; b = b->NextBlock()) {
      const TElement* e = b->E;
      if (b->Hidden() || !e) continue;
      if (b->IsText())
        return doc->FPaging && doc->FPaging->PrintedItems.count({e, b->Start}) > 0 ? TPrinted::Yes : TPrinted::No;
      if (b->Has(trfOutofFlow)) {
        const bool carried = e->Style() && e->Style()->Float() != fFootNote &&
                             (IsFloated(e) || e->Style()->Position() == epAbsolute);
        if (carried && printedFirst(e, Depth + 1) == TPrinted::Yes) return TPrinted::Yes;
        continue;
      }
      const TDisplayStyle d = e->Style() ? e->Style()->Display() : dsInline;
      // A table's text stands in its cells, not in its own flow: it
      // printed some of it when an earlier page drew it.
      if (d == dsTable || d == dsInlineTable)
        return e->StartPage >= 0 && e->StartPage < doc->Page ? TPrinted::Yes : TPrinted::No;
      if (b->Has(trfBlock) || d == dsInlineBlock)
        if (const TPrinted p = printedFirst(e, Depth + 1); p != TPrinted::Unknown) return p;
    }
    return TPrinted::Unknown;
  }

  void layOut(TElement* E) {
    if (!LayoutDepthLeft()) return;
    TLayoutDepth depth;
    if (E->CalcLayout()) result = true;
  }

  // Extends the block container of a placed float so that it holds it.
  static void extendFloatContainer(TElement* f) {
    auto* bc = static_cast<TElement*>(f->BlockContainer());
    if (!bc || bc == f) return;
    const float dx = f->RealLeft() - (bc->RealLeft() + bc->OuterRect.Left + bc->LeftDelta());
    const float dy = f->RealTop() - (bc->RealTop() + bc->OuterRect.Top + bc->TopDelta());
    if (IsFloated(f) && f->Style()->Float() == fRight)
      bc->ContentWidth = std::max(bc->ContentWidth, bc->InnerWidth - (f->OuterRect.Left + dx));
    else
      bc->ContentWidth = std::max(bc->ContentWidth, f->OuterRect.Right + dx);
    bc->ContentHeight = std::max(bc->ContentHeight, f->OuterRect.Bottom + dy);
    if (bc->SelfFlow)
      bc->SelfFlow->MinWidth =
          std::max(bc->SelfFlow->MinWidth, std::ceil(NarrowestContribution(f) + f->InnerDeltaX() + f->OuterDeltaX()));
  }

  // The break rules of runs: what a text element's white-space allows.
  static bool textBreaks(const THtLineBlock* x) {
    assert(x->StyleWhiteSpace == WhiteSpaceOf(x->E));
    return x->StyleWhiteSpace != wsNowrap || x->E->HasFlag(efLineBreak);
  }
  static bool canBreakAfter(const THtLineBlock* x) {
    if (!x->Has(trfBreakAfter)) return false;
    return x->IsText() && x->E ? textBreaks(x) : x->CanBreakAfter();
  }
  static bool canBreakBefore(const THtLineBlock* x) {
    if (!x->Has(trfBreakBefore)) return false;
    return x->IsText() && x->E ? textBreaks(x) : x->CanBreakBefore();
  }

  // A break after a soft hyphen shows a hyphen, which must fit too (the
  // first break of a line is taken all the same: nothing earlier fits).
  bool hyphenFits(const THtLineBlock* X) const {
    const auto* t = X->IsText() ? AsTextElement(X->E) : nullptr;
    if (!t || X->Start < 1) return true;
    const String& text = t->DisplayText;
    if (size_t(X->Start) > text.size() || text[size_t(X->Start - 1)] != 0xAD) return true;
    return !(F.FCurX + t->TextWidth(u"-", 1, 1) - 0.5f > avail);
  }

  void noteBreakOpportunity() {
    if (prev && (canBreakAfter(prev) || canBreakBefore(r)) && !prev->Has(trfProhibitRightBreak) &&
        !r->Has(trfProhibitLeftBreak) && (!breakPoint || hyphenFits(prev)))
      breakPoint = prev;
    if (r->IsText() && (wb == wbBreakAll || (wb == wbHyphens && r->Count > 3))) {
      wordBreakPoint = r;
      breakPoint = nullptr;
    }
  }

  // Text, inline boxes and tabs: each either joins the line or ends it
  // where the width runs out.
  TRunStep placeInlineRun() {
    noteBreakOpportunity();
    TElement* e = r->E;
    const TDisplayStyle d = e && !r->IsText() ? DisplayOf(e) : dsInline;
    const float w = r->LogicalWidth;
    const bool atomicBox = !r->IsText() && e && (IsInlineBlockLike(d) || d == dsTableCell) && !r->Has(trfProcessed);
    const bool tabStop = r->Has(trfTab) && (F.FTabStops || TabIntervalOf(owner) > 1);
    if (!atomicBox && !tabStop && F.FCurX + w - 0.5f > avail && !breakPoint && !wordBreakPoint)
      lowerBesideFloats(F.FCurX + w, r->YSize());
    if (atomicBox) {
      if (const TRunStep s = placeAtomicBox(e); s != TRunStep::Next) return s;
    } else if (tabStop) {
      advanceToTabStop();
    } else if (F.FCurX + w - 0.5f > avail && wrapAllowed && (breakPoint || wordBreakPoint || wb == wbBreakWord)) {
      return endOverflowingLine(e, w);
    }
    const TRunStep s = joinLine(e);
    // What follows a box cut at the page end goes on after the box's rest,
    // on a line that ends where this one does, now that the box's height
    // has met the floats beside it.
    if (s == TRunStep::Next && cutBox && doc->FPaging) {
      if (const auto place = doc->FPaging->InlineRestPlaces.find(e);
          place != doc->FPaging->InlineRestPlaces.end() && place->second.Page == doc->Page)
        place->second.Right = leftIndent + avail;
      return endLineAt(r);
    }
    return s;
  }

  // An inline box is laid out where the pen stands; one that does not fit
  // ends the line before it, undoing what its layout did to the document.
  TRunStep placeAtomicBox(TElement* E) {
    // A printed box is laid out only on the line it stays on: its lines
    // are cut at the page end where the box stands, and a box laid out on
    // a line it then left would keep the cut made at the wrong height.
    if (paged && prev && wrapAllowed && (breakPoint || wordBreakPoint) && F.FCurX + E->CalcWidth() - 0.5f > avail) {
      cursor = prev;
      penEnd = F.FCurX;
      return TRunStep::EndLine;
    }
    const float penBefore = F.FCurX;
    if (paged && !prev) keepRestInPlace(E);
    r->Left = F.FCurX;
    r->Top = F.FCurY;
    E->MoveRectsTo(r->Left, r->Top);
    const float savedWidth = E->Document ? E->Document->ContentWidth : 0.0f;
    const TElement::TScrollReach savedReach = E->Document ? E->Document->FLayoutReach : TElement::TScrollReach{};
    const bool contentWhenMet = paged && doc->FPagingBreak;
    if (paged && !contentWhenMet) metOnEmptyPage.push_back(E);
    const bool ownerComplete = owner->HasFlag(efCompletelyDrawn);
    layOut(E);
    r->Flags.Include(trfProcessed);
    // Laid out on this page, a box kept where it stood may have grown too
    // wide for what its place leaves (the floats that narrowed it there are
    // gone): it starts the line. Its lines were cut for its height, which
    // does not move.
    if (restStart > 0 && F.FCurX + r->LogicalWidth - 0.5f > avail) {
      F.FCurX = penBefore;
      restStart = 0;
      r->Left = F.FCurX;
      E->MoveRectsTo(r->Left, r->Top);
    }
    // The box meets the floats over its whole height, not only those at
    // the line's top: one that starts lower, within that height, leaves it
    // less room, and where that is too little the line moves down below it
    // (last on its line, it stood over the float and past the line's end).
    if (!breakPoint && !wordBreakPoint && r->YSize() > size.MarginHeight() && floats && floats->HasBands()) {
      const float room = availableWidth(true, r->YSize());
      if (!(F.FCurX + r->LogicalWidth - 0.5f > room)) avail = availableWidth(true);
      else avail = room;
    }
    if (F.FCurX + r->LogicalWidth - 0.5f > avail && !breakPoint && !wordBreakPoint) {
      const float laidOutAt = F.FCurY;
      lowerBesideFloats(F.FCurX + r->LogicalWidth, r->YSize());
      // On paper its lines were cut at the page end for the place it was
      // laid out at: moved down below the floats, it would show lines past
      // the page end and take them for printed. It is laid out again where
      // it now stands, on the page as it found it: its own lines of the
      // first layout had marked the page as holding content, and taken for
      // content before the box, they sent its first line that crosses the
      // page end (with the floats beside it) to the next page, leaving this
      // one blank.
      if (paged && !ownerFixed && F.FCurY > laidOutAt + 0.5f) {
        r->Top = F.FCurY;
        E->MoveRectsTo(r->Left, r->Top);
        E->SetFlag(efCompletelyDrawn, true, false, true);
        doc->FPagingBreak = contentWhenMet;
        layOut(E);
      }
    }
    if (F.FCurX + r->LogicalWidth - 0.5f > avail && wrapAllowed && (breakPoint || wordBreakPoint) && prev) {
      if (E->Document) {
        E->Document->ContentWidth = savedWidth;
        E->Document->FLayoutReach.SetBack(savedReach, false);
      }
      // Its lines are no content of the page the line ends on: taken for
      // such, a line before it holding nothing (the ends of inline boxes)
      // counted as content of a page still empty, and the box, taller than
      // the page with its bottom margin, went on to a blank page.
      if (paged) {
        doc->FPagingBreak = contentWhenMet;
        ownerMarkedByBoxMovedOn = ownerComplete && !owner->HasFlag(efCompletelyDrawn);
      }
      cursor = prev;
      penEnd = F.FCurX;
      return TRunStep::EndLine;
    }
    if (paged && !ownerFixed && E->SelfFlow && !E->HasFlag(efCompletelyDrawn)) return cutAtPageEnd(E);
    return TRunStep::Next;
  }

  // An inline box whose lines reach past the page end breaks them there as
  // a block does: the line holding it stays on this page and ends with it,
  // the rest of the box goes on at the top of the next. A box that shows
  // none of its lines here moves to the next page whole, unless the page is
  // still empty (there its first line is placed whatever its height). Only
  // floats ahead of it on an empty page's line would move along with it and
  // be laid out first again on the next page, which the box would take for
  // content again, page after page: it stays, shows nothing here, and goes
  // on at the top of the next page.
  TRunStep cutAtPageEnd(TElement* E) {
    if (FlowShowsOnPage(*E->SelfFlow) || (!pageHasContent && !prev)) {
      cutBox = true;
      // The rest of the line goes on to the next page: the float holding
      // the line takes its side down to the page end, as its rest does
      // there.
      noteRoomLeftInFloat();
      ShowsPartOfSetHeight(*E, doc->PageBottom() - surfaceTop - contentTop - E->InnerRect().Top);
      noteLineGoesOnAt(E);
      return TRunStep::Next;
    }
    r->Flags.Exclude(trfProcessed);
    layOutAfreshLater(E);
    ownerGoesOn();
    if (r == lineStart || !prev) {
      // Floats ahead of it on the line stay on this page with what they
      // show, as they do ahead of a line that moves on: moved on with it,
      // they were laid out first on the next page again, the box found no
      // room below them there either, and the line was put off page after
      // page, and lost once a page printed nothing.
      cursor = r;
      F.LastBlocktoPrint = r == lineStart ? lineStart : floatsKeptOnPage();
      exitValue = false;
      return TRunStep::Leave;
    }
    noteLineGoesOnAt(E);
    return endLineAt(prev);
  }

  // The page end cuts the line at E, which goes on (its rest, or all of
  // it) at the start of the next page's line: where it stands on this line.
  // Not on a page's first line that goes on from an earlier page, unless
  // it is whole (a line the page before moved on whole): it may be the
  // rest of a line another page end cut, standing further left than the
  // line it belongs to.
  void noteLineGoesOnAt(TElement* E) {
    if (!doc->FPaging || vertical || (F.Line == 0 && restStart == 0 && !wholeLines)) return;
    THtDocument::TInlineRestPlace& place = doc->FPaging->InlineRestPlaces[E];
    place.Page = doc->Page;
    place.X = r->Left + leftIndent;
    place.Right = leftIndent + avail;
    place.Cut = FloatRoomCut(E);
  }

  // Whether the page's first line, starting at lineStart, is whole: the
  // owner's first line, or the whole line the page before laid out last
  // and then moved on. Taken for the rest of a cut line, a box its page
  // end cut noted no place on it, its rest stood at the line's start on
  // the next page, and what follows it stayed on its line, past the
  // paper's edge in a container wider than the paper.
  bool firstLineWhole() const {
    if (lineStart == F.FirstBlock) return true;
    if (!doc->FPaging) return false;
    const auto it = doc->FPaging->WholeLineStarts.find(owner);
    if (it == doc->FPaging->WholeLineStarts.end()) return false;
    const auto key = THtDocument::PagedRunKey(lineStart);
    if (it->second.Page == doc->Page - 1) return it->second.Last == key;
    return it->second.Page == doc->Page && it->second.Before == key;
  }

  // Notes that the line starting at lineStart is whole.
  void noteWholeLine() {
    if (!doc->FPaging) return;
    THtDocument::TWholeLineStart& s = doc->FPaging->WholeLineStarts[owner];
    if (s.Page != doc->Page) s = {doc->Page, {}, s.Page == doc->Page - 1 ? s.Last : std::pair<const void*, int>{}};
    s.Last = THtDocument::PagedRunKey(lineStart);
  }

  // Whether the line is the page's first but for the blocks an earlier
  // page carried ahead of it (their rests, going on past what that page
  // printed after them, lead the flow here).
  bool firstLineButCarried() const {
    for (int i = 0; i < F.Line; ++i) {
      const THtLineInfo& l = F.FLines[size_t(i)];
      if (!l.IsBlock || !l.FirstBox || !l.FirstBox->E || !doc->FPaging ||
          !doc->FPaging->CarriedKeys.count(THtDocument::PagedRunKey(l.FirstBox)))
        return false;
    }
    return true;
  }

  // An inline box that goes on from where an earlier page cut its line
  // starts this page's line where it stood there, when it fits there
  // beside the floats of this page: what follows it on the line then
  // wraps where one tall page wraps it.
  void keepRestInPlace(TElement* E) {
    if (vertical || !doc->FPaging || !firstLineButCarried() || doc->Page < 1 ||
        (owner->Style() && owner->Style()->CalculatedDirection() == cdRTL))
      return;
    const auto place = doc->FPaging->InlineRestPlaces.find(E);
    // Pages between may have printed none of the flow (the rest of a box
    // beside it filled them): the box is still where the line goes on.
    if (place == doc->FPaging->InlineRestPlaces.end() || place->second.GoingOnPage < 0 ||
        place->second.GoingOnPage >= doc->Page)
      return;
    const float x = place->second.GoingOnX - leftIndent;
    // Where that place is the line's start here (beside a float that ends
    // on this page, say), it is kept all the same: the pages after, where
    // the float is gone, put the rest there too, not further left.
    if (x > F.FCurX - 0.01f && x + E->CalcWidth() <= avail + 0.01f) {
      if (x > F.FCurX) F.FCurX = restStart = x;
      if (place->second.GoingOnRight > x + leftIndent) {
        restEnd = place->second.GoingOnRight;
        avail = availableWidth(true);
      }
      // Its width is the one it had there, however this page's floats
      // narrow it, each time this page lays it out.
      place->second.KeptPage = doc->Page;
      // Standing where the cut line had it, it begins its line as a whole
      // line would: so do the lines after.
      if (!wholeLines) {
        wholeLines = true;
        noteWholeLine();
      }
    }
    // Placed at the line's start here, further left, it stands there on
    // the pages after too, where the line goes on from this page.
    else doc->FPaging->InlineRestPlaces.erase(place);
  }

  void advanceToTabStop() {
    if (F.FCurX == lastTabEnd) F.FCurX += 2;
    const float indent = F.Line == 0 ? float(F.TextIndent) : 0.0f;
    F.FCurX = F.CustomTabStop(r, F.LastBlock, F.FCurX - indent) - r->LogicalWidth + indent;
    lastTabEnd = F.FCurX + r->LogicalWidth;
  }

  // A run that passes the line's end: a word that may split ends the line
  // in itself, anything else ends it before.
  TRunStep endOverflowingLine(TElement* E, float W) {
    if (splitsWords(wb) && !breakPoint) {
      addMetrics(E);
      cursor = r;
      penEnd = F.FCurX + W;
    } else {
      cursor = prev ? prev : r;
      penEnd = F.FCurX;
      if (prev) F.FCurX -= prev->LogicalWidth;
    }
    return TRunStep::EndLine;
  }

  // The run joins the line: the pen moves past it and the line takes its
  // metrics, unless the taller line no longer fits the page or beside the
  // floats; then the line ends before it.
  TRunStep joinLine(TElement* E) {
    F.FCurX += r->LogicalWidth;
    if ((!r->Has(trfInlineStart) && !r->Has(trfInlineEnd)) || IsEmptyInlineWithEdgesRun(r)) hasContent = true;
    const THtLineSize saved = size;
    const float before = size.MarginHeight();
    addMetrics(E);
    const bool grew = std::fabs(size.MarginHeight() - before) > 1;
    if (grew && paged && E && !r->IsText())
      if (const TRunStep s = keepBoxOnPage(E, saved); s != TRunStep::Next) return s;
    if (grew && floats && floats->HasBands()) {
      avail = availableWidth(true);
      if (F.FCurX - 0.5f > avail && wrapAllowed && breakPoint && prev) {
        F.FCurX -= r->LogicalWidth;
        size = saved;
        avail = availableWidth(true);
        cursor = prev;
        penEnd = F.FCurX;
        return TRunStep::EndLine;
      }
      // Nothing before it to wrap at: the line moves down to where its
      // height meets room enough, as a run too wide for it would.
      if (F.FCurX - 0.5f > avail) lowerBesideFloats(F.FCurX, size.MarginHeight());
    }
    prev = r;
    if (r->Bidi == bdRTL) hasRTL = true;
    if (!r->IsText() && E && !r->Has(trfInlineStart) && r != F.LastBlock &&
        ((paged && pageBreakAfter(E) == pbAlways && !E->HasFlag(efPBAfterProcessed)) || columnBreakAfter(E)))
      return endLineAt(r);
    return TRunStep::Next;
  }

  // Text avoids breaks through its owner, whose lines the line-end check
  // keeps together; here only boxes on the line count.
  TRunStep keepBoxOnPage(TElement* E, const THtLineSize& Saved) {
    if (pageBreakInside(E) != pbAvoid || ownerFixed || !pageHasContent ||
        !(surfaceTop + contentTop + F.FCurY + r->YSize() > doc->PageBottom()) ||
        !(r->YSize() < doc->PageHeightPixels / 2))
      return TRunStep::Next;
    ownerGoesOn();
    if (r == lineStart || !prev) {
      F.LastBlocktoPrint = lineStart;
      exitValue = false;
      return TRunStep::Leave;
    }
    F.FCurX -= r->LogicalWidth;
    size = Saved;
    return endLineAt(prev);
  }

  // --- Choosing the line's end --------------------------------------------------------------

  // A line that ran out of width ends at its last break opportunity, or
  // inside a word where words may split.
  void chooseLineEnd() {
    if (cursor) wb = cursor->WordBreak;
    if (!done && splitsWords(wb) && cursor) {
      if (breakPoint) cursor = breakPoint;
      else splitWordAtLineEnd();
    } else if (!done && cursor && cursor != F.LastBlock && breakPoint) {
      cursor = breakPoint;
    }
  }

  void splitWordAtLineEnd() {
    if (!wordBreakPoint && cursor->IsText()) wordBreakPoint = cursor;
    // Step back to the word-break point when the cursor went past it.
    bool found = false;
    for (THtLineBlock* c = cursor; c; c = c->PreviousBlock()) {
      if (c == wordBreakPoint) found = true;
      if (found || c == lineStart) break;
    }
    while (found && cursor != wordBreakPoint && cursor->PreviousBlock()) {
      cursor = cursor->PreviousBlock();
      F.FCurX -= cursor->LogicalWidth;
    }
    auto* t = AsTextElement(cursor->E);
    bool split = false;
    if (cursor->Count >= 2 && t) split = wb == wbHyphens && language ? hyphenateCursor(t) : splitCursor(t);
    // A word that cannot split here leaves the line before it.
    if (!split && cursor != lineStart && cursor->PreviousBlock()) cursor = cursor->PreviousBlock();
  }

  // Splits the cursor's run at the last hyphenation point that fits.
  bool hyphenateCursor(TTextElement* T) {
    const TCardinalArray positions = language->GetHyphenationPositions(cursor->DisplayText());
    const float room = avail - (T->Font ? T->Font->SpaceWidth : 0.0f);
    for (size_t i = positions.size(); i-- > 0;) {
      const int p = int(positions[i]);
      if (p <= 1 || p > cursor->Count) continue;
      if (!(F.FCurX + T->TextWidth(T->DisplayText, cursor->Start, p - 1) <= room)) continue;
      const bool wasLast = cursor == F.LastBlock;
      THtLineBlock* second = T->SplitBlockAtChar(cursor, p - 1);
      if (second == cursor) return false;
      if (wasLast) F.LastBlock = second;
      cursor->Flags.Include(trfHyphen);
      return true;
    }
    return false;
  }

  // Splits the cursor's run where the width runs out.
  bool splitCursor(TTextElement* T) {
    const bool wasLast = cursor == F.LastBlock;
    THtLineBlock* second = T->SplitBlock(cursor, avail - F.FCurX);
    if (second == cursor) return false;
    if (wasLast) F.LastBlock = second;
    return true;
  }

  // A line always keeps its first run, so that every line moves on.
  void keepFirstRun() {
    for (THtLineBlock* c = lineStart; c; c = c->NextBlock()) {
      if (c == cursor) return;
      if (c == r || c == F.LastBlock) break;
    }
    ++forcedBreaks;
    cursor = lineStart;
  }

  // Trailing white space hangs past the line's end, and so do the inline
  // ends that follow it.
  void hangTrailingSpace() {
    hang();
    while (cursor != F.LastBlock && cursor->NextBlock() && cursor->NextBlock()->Has(trfInlineEnd))
      cursor = cursor->NextBlock();
    hang();
  }

  void hang() {
    if (collapses(ws)) {
      if (cursor->Has(trfBlank) && !cursor->IsLineBreak()) cursor->LogicalWidth = -std::fabs(cursor->LogicalWidth);
      while (cursor != F.LastBlock && cursor->NextBlock() && cursor->NextBlock()->Has(trfBlank) &&
             !cursor->NextBlock()->IsLineBreak()) {
        THtLineBlock* n = cursor->NextBlock();
        n->LogicalWidth = -std::fabs(n->LogicalWidth);
        cursor->Line = F.Line;
        cursor = n;
      }
    } else if (cursor->IsLineBreak()) {
      cursor->LogicalWidth = -std::fabs(cursor->LogicalWidth);
    }
  }

  // --- The page and column at the line's end ------------------------------------------------

  // A line that passes the page's end moves the rest of the owner to the
  // next page (or the next column of the page); true when the pass stops.
  bool lineLeavesPage() {
    // Where the owner's content starts now: a block's top margin joining
    // the owner's may have moved it down since the last line ended (its
    // floats and absolute boxes follow it then, see followOwnerDown). This
    // line is placed where the owner now stands: measured from its old
    // place, a line below a float cut at the page end for the new place
    // fitted above a page end that lay higher, stood below the float's
    // part on this page, and printed there before the float's rest.
    const float ownerTop =
        std::max(surfaceTop + contentTop, finite(owner->SurfaceTop()) + finite(owner->InnerRect().Top));
    const float limit = doc->PageBottom() - ownerTop;
    const float lineHeight = size.MarginHeight();
    if (columns > 1 && pageColumn < columns - 1 && F.FCurY <= limit * float(pageColumn + 1) &&
        F.FCurY + lineHeight > limit * float(pageColumn + 1)) {
      ++pageColumn;
      F.FCurY = limit * float(pageColumn);
    }
    pageLimit = std::round(limit) * float(columns);
    // The footnotes this line calls go on the same page and take their room
    // from its bottom: the line must fit above them, or it moves on with them.
    const float notes = columns == 1 && !ownerFixed ? pendingFootNotesHeight() : 0;
    // A float's or an absolute box's own lines break at the page end as
    // the flow's do, and the box goes on on the next page; only fixed and
    // running boxes show the same on every page. A footnote's call is one
    // mark of the line citing the note, which stays or moves on whole: the
    // call's own line, taken for one that leaves the page, cut the citing
    // line before the call, and the text after it then wrapped otherwise
    // than on one tall page.
    if (!(F.FCurY + lineHeight > pageLimit - notes) || (ownFlowBox && !avoidInside) || cutBox || ownerFixed ||
        owner->IsReplacedElement() || THtDocument::NoteOfCall(owner))
      return false;
    exitValue = result;
    if (!avoidInside) {
      // On an empty page a line that does not fit (with its footnotes) fits
      // on no later page either.
      // A line that starts below the page end is held off by the edges of
      // the boxes above it (a border taller than the page), which later
      // pages leave out: it goes on there.
      const float lineTop = ownerTop + F.FCurY;
      // After a page that printed nothing new, the first such line is placed
      // whatever the page holds: a layout that took the page for used
      // would otherwise keep it off every page.
      const bool heldOff = lineTop > 0 && lineTop >= doc->PageBottom();
      const bool forced = doc->FPaging && doc->FPaging->PlaceNextLine && columns == 1 && !heldOff;
      const bool placeAnyway = forced || (!pageHasContent && columns == 1 && !heldOff && !belowFloatGoingOn() &&
                                          (notes > 0 || lineTop + lineHeight > doc->PageBottom()));
      // A line placed on an empty page as no later page holds it either
      // leaves nothing of its owner for the next page: marking the owner
      // as going on made a blank page follow it. (A line forced onto a
      // page after one that printed nothing still goes on.)
      if (!placeAnyway || forced) ownerGoesOn();
      if (placeAnyway) {
        if (doc->FPaging) doc->FPaging->PlaceNextLine = false;
        pastPageEnd = lineTop + lineHeight > doc->PageBottom();
        return false;
      }
      if (notes > 0 && !(F.FCurY + lineHeight > pageLimit)) noteRoomLeftInFloat();
      // The edges that fill the page are what it shows; the next page
      // leaves them out, as it does for any box that goes on there.
      if (!pageHasContent) {
        doc->FPagingBreak = true;
        for (TElement* e = owner; e && e != doc && e->Container != e; e = static_cast<TElement*>(e->Container)) {
          // Only edges a later page leaves out count as showing more, and
          // only on the first page that shows them: counted again on every
          // page whose layout finds them, a page that printed nothing else
          // passed for one that moved the print on, and paging ran on.
          const TElementPosition pos = e->Style() ? e->Style()->Position() : epStatic;
          const bool dropped = pos != epAbsolute && pos != epFixed && pos != epRunning && !IsFloated(e);
          if (dropped && (e->MarginTop > 0 || e->BorderTop > 0 || e->PaddingTop > 0)) doc->NotePrinted(e, -2);
          if (doc->FPaging) doc->FPaging->Continuing.push_back(e);
        }
      }
      F.LastBlocktoPrint = floatsKeptOnPage();
      distributeColumns();
      return true;
    }
    if (!pageHasContent) return false;
    ownerGoesOn();
    F.LastBlocktoPrint = F.FirstNonPrintedBlock;
    return true;
  }

  // A line that moves on with the footnotes it calls, where it fits alone,
  // leaves the float holding it (through blocks) room above the page end.
  void noteRoomLeftInFloat() {
    TElement* e = owner;
    for (int depth = 0; e && e != doc && e->Container != e && depth < 64; ++depth) {
      if (IsFloated(e)) {
        if (e->Style()->Float() != fFootNote && doc->FPaging) doc->FPaging->FloatPlaces[e].RoomLeftPage = doc->Page;
        return;
      }
      const TElementPosition pos = e->Style() ? e->Style()->Position() : epStatic;
      if (const TDisplayStyle d = DisplayOf(e); (d != dsBlock && d != dsListItem) || pos == epAbsolute ||
                                                 pos == epFixed || pos == epRunning)
        return;
      e = static_cast<TElement*>(e->Container);
    }
  }

  // Whether the line stands below a float whose own lines go on to the
  // next page: the float shows them on this page, and the line comes after
  // its rest, on a later one. Placed here as the page's only content, it
  // was drawn over the float's last lines.
  bool belowFloatGoingOn() const {
    if (!floats || !floats->HasBands()) return false;
    // A float the walk placed past the line's last run moves on with the
    // line, and would find the line below it again on the next page.
    std::vector<const TElement*> movesOn;
    for (const THtLineBlock* x = cursor ? cursor->NextBlock() : nullptr;
         x && (x->Has(trfOutofFlow) || x->Has(trfInlineStart) || x->Has(trfInlineEnd)); x = x->NextBlock())
      if (x->E && IsFloated(x->E)) movesOn.push_back(x->E);
    for (const TBlockSide* side : {floats->Left.get(), floats->Right.get()})
      for (const TBlockSideRec& b : side->Bands) {
        const auto* e = static_cast<const TElement*>(b.Element);
        if (e && b.Bottom <= F.FCurY + 0.5f && !e->HasFlag(efCompletelyDrawn) && doc->OwnContentGoesOn(e) &&
            e->SelfFlow && FlowShowsOnPage(*e->SelfFlow) &&
            std::find(movesOn.begin(), movesOn.end(), e) == movesOn.end())
          return true;
      }
    return false;
  }

  // Floats at the start of a line that moves to the next page were placed
  // on this one, at the line's first place: the text that found no room
  // beside them moved down past the page end, not they. They stay printed
  // here (those that go on carry on from here), or a line of floats too
  // wide for its text to stand beside them was put off page after page
  // and nothing of the document was printed. Answers the first run the
  // page leaves for the next.
  THtLineBlock* floatsKeptOnPage() {
    THtLineBlock* x = lineStart;
    std::vector<THtLineBlock*> absolutes;  // absolute boxes among those floats
    // An inline's opening or end holds no text: a float behind it still
    // starts the line, even behind an opening with edges (a padded span
    // whose float found no room beside the padding stood at the line's top
    // all the same, went on past the page end, and moved on with the line
    // page after page). One opened after the last float kept moves on with
    // what it holds, which is what the floats pushed down.
    THtLineBlock* opening = nullptr;
    size_t absolutesBeforeOpening = 0;
    bool kept = false;
    // A line that holds nothing but openings ends before the floats its
    // walk placed when what followed them found no room beside them: they
    // stand on this page all the same, above the line, and are kept as
    // floats at the line's start are.
    const THtLineBlock* const lineEnd = cursor->NextBlock();
    bool beyond = false;  // past the line's last run: only floats it placed
    for (; x; x = x->NextBlock()) {
      TElement* e = x->E;
      beyond = beyond || x == lineEnd;
      if (!e || !e->Style() || (beyond && !(x->Has(trfOutofFlow) && IsFloated(e)))) break;
      if ((x->Has(trfInlineStart) || x->Has(trfInlineEnd)) && !IsEmptyInlineWithEdgesRun(x)) {
        if (!opening) opening = x, absolutesBeforeOpening = absolutes.size();
        continue;
      }
      // Running and fixed boxes take no place in the flow and show on
      // every page: they hold no float back.
      const TElementPosition pos = e->Style()->Position();
      if (x->Has(trfOutofFlow) && e->Style()->Float() != fFootNote && (pos == epRunning || pos == epFixed)) continue;
      if (x->Has(trfOutofFlow) && e->Style()->Float() != fFootNote && pos == epAbsolute) {
        absolutes.push_back(x);
        continue;
      }
      // Nor do the run of a footnote whose call stands before the line (the
      // note goes with its call) and blanks ahead of the floats: a line of
      // those holds no text the floats pushed down.
      if (x->Has(trfOutofFlow) && e->Style()->Float() == fFootNote && THtDocument::ShowsCall(e)) continue;
      if (!kept && x->IsText() && x->Has(trfBlank) && !x->IsLineBreak()) continue;
      if (!x->Has(trfOutofFlow) || !x->Has(trfProcessed) || !IsFloated(e) || e->Style()->Float() == fFootNote ||
          !(surfaceTop + e->OuterRect.Top < doc->PageBottom()))
        break;
      kept = true;
      opening = nullptr;
    }
    if (!kept) return floatsAboveLineKeptOnPage();
    // A line of floats alone holds no text they pushed down: it moves on whole.
    if ((!x || x == lineEnd) && !opening) return lineStart;
    if (opening) {
      x = opening;
      absolutes.resize(absolutesBeforeOpening);
    }
    // Absolute boxes stand where the line stands: they move on with it,
    // after the floats the page keeps.
    while (!absolutes.empty() && absolutes.back()->NextBlock() == x) x = absolutes.back(), absolutes.pop_back();
    for (THtLineBlock* a : absolutes) {
      // The page's first run moves away with it: the page starts after it.
      if (F.FirstBlocktoPrint == a) F.FirstBlocktoPrint = a->NextBlock();
      if (F.FirstNonPrintedBlock == a) F.FirstNonPrintedBlock = a->NextBlock();
      doc->CarryRun(F, a, x);
    }
    return absolutes.empty() ? x : absolutes.front();
  }

  // Floats met inside a line that moves to the next page, placed on this
  // one at the line's first place when the text before them still left
  // them room, and the line then moved down below them past the page end
  // (a word that goes on after them did not fit beside them): those that
  // end on this page, or show their first lines here and go on past its
  // end, are printed here, and stay here, ahead of the line (one that goes
  // on carries on from here). Moved on with it, they were placed the same
  // way on the next page, and the next, and the line was never printed.
  // (One that shows nothing here moves on with the line.) Answers the
  // first run the page leaves for the next.
  THtLineBlock* floatsAboveLineKeptOnPage() {
    std::vector<THtLineBlock*> kept;
    for (THtLineBlock* x = lineStart; x && x != cursor->NextBlock(); x = x->NextBlock()) {
      TElement* e = x->E;
      if (e && e->Style() && x->Has(trfOutofFlow) && x->Has(trfProcessed) && IsFloated(e) &&
          e->Style()->Float() != fFootNote &&
          (e->HasFlag(efCompletelyDrawn) || (e->SelfFlow && FlowShowsOnPage(*e->SelfFlow))) &&
          surfaceTop + e->OuterRect.Top < doc->PageBottom() && e->OuterRect.Bottom <= F.FCurY + 0.5f)
        kept.push_back(x);
    }
    if (kept.empty() || kept.front() == lineStart) return lineStart;
    for (THtLineBlock* k : kept) doc->CarryRun(F, k, lineStart);
    if (F.FirstBlocktoPrint == lineStart) F.FirstBlocktoPrint = kept.front();
    if (F.FirstNonPrintedBlock == lineStart) F.FirstNonPrintedBlock = kept.front();
    return lineStart;
  }

  // --- Finishing the line -------------------------------------------------------------------

  void finishLine(bool Last) {
    const float lineSpace = availableWidth(false);
    THtLineBlock* pageEndsAt = nullptr;
    // Only a line placed past the page end can be raised onto the page.
    std::pair<float, float> liftTo;
    if (pastPageEnd) liftTo = pageSpan();
    if (F.CalcCurrentLine(lineStart, cursor, size, lineSpace, restStart, Last || done, hasRTL, &metOnEmptyPage,
                          paged && !ownerFixed ? &pageEndsAt : nullptr, pastPageEnd ? &liftTo : nullptr))
      result = true;
    F.FFloatBelowLine = std::numeric_limits<float>::infinity();
    F.LastBlocktoPrint = pageEndsAt ? pageEndsAt : cursor->NextBlock();
    if (pageEndsAt) {
      ownerGoesOn();
      ownerMarkedByBoxMovedOn = false;
    }
    endsPage = pageEndsAt != nullptr;
    if (pastPageEnd || cutBox) liftTextOntoPage();
  }

  // How high text raised onto the page may stand, and where it must end
  // (the page end), in the flow's coordinates. It may rise into the edges
  // and margins above it down the page's top, which leave no room for it on
  // small paper.
  std::pair<float, float> pageSpan() const {
    const float limit = std::floor(doc->PageBottom() - surfaceTop - contentTop);
    const float top = std::min(F.FLines[size_t(F.Line)].Y, std::ceil(-surfaceTop - contentTop));
    return {top, limit};
  }

  // A line taller than the page, placed on an empty page as no later page
  // holds it either, would put its text on a baseline below the paper
  // (beside a tall image, say) where no page prints it: the text that
  // passes the page end is raised to end there, so it is printed beside
  // what the page shows of the line's boxes. So would the text of a line
  // that stays on the page with a box cut at the page end, set on that
  // box's baseline below the cut (a box holding only a float has its
  // bottom margin edge for a baseline).
  void liftTextOntoPage() {
    const auto [top, limit] = pageSpan();
    for (THtLineBlock* x = lineStart; x; x = x->NextBlock()) {
      if (x->IsText() && x->Top + x->YSize() > limit) x->Top = std::max(top, limit - x->YSize());
      if (x == cursor) break;
    }
  }

  // What the finished line leaves on the page: a cut box, footnotes, a
  // forced break after it; false when the owner continues on a later page.
  bool keepLineOnPage() {
    const bool sliced = sliceBlock();
    if (!ownerFixed) placeFootNotes();
    TElement* e = cursor->E;
    if (!cursor->IsText() && e && pageBreakAfter(e) == pbAlways && !e->HasFlag(efPBAfterProcessed) &&
        (owner->HasFlag(efCompletelyDrawn) ||
         (!e->HasFlag(efCompletelyDrawn) && GoesOnOnlyOutOfFlow(*cursor)))) {
      e->IncludeFlag(efPBAfterProcessed);
      if (doc->FPaging) doc->FPaging->BreaksTakenOnPage.push_back(e);
      ++doc->FSavedForcedPage;
      e->ApplyPageOrientation();
      if (pageHasContent || doc->FPagingBreak) {
        if (doc->FPaging) doc->FPaging->ForcedBreakEndsPage = true;
        F.LastBlocktoPrint = cursor->NextBlock();
        ownerGoesOn();
        endsPage = true;
      }
    }
    if (avoidInside && pageLimit < F.FHeight && F.FHeight < doc->PageBottom() / 2 && !ownerFixed)
      ownerGoesOn(true);
    // A line of nothing but the ends of inline boxes, left by the inline
    // box that follows it, does not end the page: that box's layout on this
    // line marked the owner as going on, and the box is laid out again on
    // the next line, where it stands. Ended here, the page came out blank.
    const bool leftByBox = std::exchange(ownerMarkedByBoxMovedOn, false) && !hasContent;
    if (!owner->HasFlag(efCompletelyDrawn) && !ownerFixed && !leftByBox && !onlyFloatsPastLineGoOn(sliced) &&
        !onlyCarriedBoxesGoOn(sliced)) {
      const THtLineInfo& l = F.FLines[size_t(F.Line)];
      TElement* q = l.IsBlock && l.FirstBox ? l.FirstBox->E : nullptr;
      if (avoidInside && pageHadContent && (pageHasContent || doc->FPagingBreak))
        F.LastBlocktoPrint = F.FirstNonPrintedBlock;
      // A block with nothing left to print (earlier pages printed all of
      // it, and an edit made the flow lay it out again) moves nothing on by
      // moving: it would be moved page after page.
      else if (q && q->SelfFlow && q->SelfFlow->FirstBlocktoPrint == q->SelfFlow->LastBlocktoPrint && !sliced &&
               (q->SelfFlow->FirstBlocktoPrint || !q->HasFlag(efCompletelyDrawn)))
        F.LastBlocktoPrint = l.FirstBox;
      // A block of a set height whose box ends on this page while its
      // lines, overflowing it, go on holds what follows it for the next
      // page: the float holding it goes on from there and leaves room above
      // the page end, where one tall page has that later content.
      float setHeight = 0;
      if (q && !q->HasFlag(efCompletelyDrawn) && SetHeightOf(q, setHeight) && l.FirstBox->NextBlock() &&
          surfaceTop + contentTop + q->OuterRect.Bottom - q->MarginBottom < doc->PageBottom() - 0.5f)
        noteRoomLeftInFloat();
      return false;
    }
    if (!blankLineOnEmptyPage && (doc->FPagingBreak || (!avoidInside && !ownerFixed))) pageHasContent = true;
    return true;
  }

  // Whether what goes on of the owner, on a page that held nothing before
  // the line, is only floats the walk placed past the line's end (below
  // it, finding no room beside it): the line itself ends here, and the
  // lines that follow stand beside those floats' part on this page. Ending
  // the page's part of the owner with the line put the floats off to the
  // next page, and a line that showed nothing (the empty rest of an inline
  // box taller than the page) left the page blank; when those floats were
  // the document's last content, the blank page ended the paging before
  // they were printed.
  bool onlyFloatsPastLineGoOn(bool Sliced) const {
    if (pageHasContent || !ownerDoneBefore || Sliced || endsPage || cutBox || avoidInside || !r) return false;
    for (const THtLineBlock* x = lineStart; x; x = x->NextBlock()) {
      if (x == r) return false;  // the walk placed nothing past the line
      if (x->E && !x->IsText() && !x->Has(trfInlineStart) && !x->Has(trfInlineEnd) &&
          !x->E->HasFlag(efCompletelyDrawn))
        return false;
      if (x == cursor) break;
    }
    for (const THtLineBlock* x = cursor->NextBlock(); x; x = x->NextBlock()) {
      if (x->E && x->Has(trfOutofFlow) && x->Has(trfProcessed) && IsFloated(x->E) &&
          !x->E->HasFlag(efCompletelyDrawn))
        return true;
      if (x == r) break;
    }
    return false;
  }

  // Whether what goes on of the owner is only floats and absolute boxes of
  // its own flow, the lines walked so far holding nothing else that goes
  // on. Drawing carries such boxes past what follows them, to go on at the
  // top of the next page (passFinishedRuns), so the lines after them stay
  // on this page, beside or below them, down to its end. Ending the
  // owner's part with their line put off to the next page what a browser
  // prints here: a paragraph after a float holding only an absolute box
  // that goes on, or a second such float, whose absolute box then stood
  // beside the first one's rest, far from its place.
  bool onlyCarriedBoxesGoOn(bool Sliced) {
    if (ownerPartEnds || Sliced || endsPage || cutBox || avoidInside || !carriedOnly) return carriedOnly = false;
    for (const THtLineBlock* x = lineStart; x; x = x->NextBlock()) {
      const TElement* e = x->E;
      if (e && !x->IsText() && !e->HasFlag(efCompletelyDrawn) && !carriedByPage(*x)) return carriedOnly = false;
      if (x == cursor) break;
    }
    return true;
  }

  // A run of a float or an absolute box, not a footnote, or of a block going
  // on only for such boxes or only for content overflowing its set height:
  // the page end may carry it past what follows it.
  static bool carriedByPage(const THtLineBlock& X) {
    const TElement* e = X.E;
    if (X.Has(trfOutofFlow))
      return e && e->Style() && e->Style()->Float() != fFootNote &&
             (IsFloated(e) || e->Style()->Position() == epAbsolute);
    return GoesOnOnlyOutOfFlow(X) || GoesOnPastItsSetHeight(X);
  }

  // A block with no runs of its own (an empty box of some height) is
  // content of the page too: what follows it must not be placed past the
  // page end as though the page were still empty, or it is never printed.
  // So is the height left below the content of a block whose content all
  // fits on the page (a box taller than its text). True when the box was
  // cut at the page's end.
  bool sliceBlock() {
    const THtLineInfo& l = F.FLines[size_t(F.Line)];
    if (!l.IsBlock || !l.FirstBox || !l.FirstBox->E || ownerFixed) return false;
    TElement* q = l.FirstBox->E;
    if (q->SelfFlow && q->SelfFlow->FirstBlock && !q->HasFlag(efCompletelyDrawn)) {
      // A box of a set height whose content goes on over pages has shown
      // this page's part of its height: the next page holds only the rest,
      // not the whole height again.
      float set = 0;
      const float shown = pageLimit - q->InnerRect().Top;
      if (columns == 1 && shown >= 1 && !q->InFixedContainer() && !q->IsReplacedElement() &&
          (SetHeightOf(q, set) || q->MinHeight() > 0)) {
        doc->SetSliced(q, shown, q->InnerHeight);
        // With height left for the next page it goes on itself, whatever
        // its content goes on for: a float holding it keeps its place.
        if (q->InnerHeight - shown > 0.5f) doc->NoteGoesOn(q, true);
      }
      return false;
    }
    if (!(q->OuterRect.Bottom - q->OuterRect.Top > 0) || q->InFixedContainer()) return false;
    doc->FPagingBreak = true;
    // Such a box passing the page end is cut there, as paper cuts it: this
    // page shows its content down to the page end, and the rest of its
    // height continues at the top of the next page. In a float too, whose
    // rest there holds it: ended here, it left that rest only what follows
    // it, and the lines beside the float ran across its place.
    const TRectF inner = q->InnerRect();
    const float shown = pageLimit - inner.Top;
    if (columns == 1 && !avoidInside && shown >= 1 && inner.Bottom > pageLimit + 0.5f &&
        (!owner->OutofFlow() || IsFloated(owner)) && !owner->IsReplacedElement() && !owner->InPositionedContainer() &&
        !q->IsReplacedElement()) {
      doc->SetSliced(q, shown, q->InnerHeight);
      const float cut = q->InnerHeight - shown;
      q->InnerHeight = shown;
      q->OuterRect.Bottom = q->OuterRect.Top + q->InnerHeight + q->InnerDeltaY() + q->OuterDeltaY();
      q->CalcRects();
      continuesLater(q);
      // The owner's content on this page ends where the box is cut: an
      // inline block holding it is no taller than what it shows here, so
      // the text beside it on its line stays on the page.
      THtLineInfo& line = F.FLines[size_t(F.Line)];
      const float bottom = line.Y + line.Height + line.BottomMargin;
      line.Height = std::max(0.0f, line.Height - cut);
      if (std::fabs(F.FHeight - bottom) < 0.01f) F.FHeight = line.Y + line.Height + line.BottomMargin;
      return true;
    }
    doc->SetSliced(q, 0, q->InnerHeight);
    return false;
  }

  // The footnote a run brings to the page its line is placed on, or null.
  // A note goes where its call (the ::after standing in the citing text)
  // is printed: the note's own run follows the call in the chain, out of
  // flow, and may fall on the next line (after a break behind the call, or
  // joined to a block's line), and with it on the next page. Only a note
  // that shows no call is brought by its own run.
  static TElement* noteBroughtBy(const THtLineBlock& X) {
    TElement* e = X.E;
    if (!e || X.IsText()) return nullptr;
    if (X.Has(trfOutofFlow))
      return e->Style() && e->Style()->Float() == fFootNote && !THtDocument::ShowsCall(e) ? e : nullptr;
    return THtDocument::NoteOfCall(e);
  }

  // The footnotes the line brings and the page does not hold yet.
  template <class Fn>
  void forNewFootNotes(Fn&& Each) {
    for (THtLineBlock* x = lineStart; x; x = x->NextBlock()) {
      TElement* n = noteBroughtBy(*x);
      if (n && std::find(doc->FFootNotes.begin(), doc->FFootNotes.end(), n) == doc->FFootNotes.end()) Each(n);
      if (x == cursor) break;
    }
  }

  // The height the footnotes called from the line and not yet placed on the
  // page will add to its bottom margin.
  float pendingFootNotesHeight() {
    float h = 0;
    forNewFootNotes([&](TElement* n) {
      const float one = doc->LayoutRunning(n, false);
      if (std::isfinite(one) && one > 0) h += float(RoundHalfEven(one));
    });
    return h;
  }

  // The footnotes called from the line go on this page: each is laid out
  // so that the bottom margin grows by its height, and the lines that
  // follow stop above the footnote area. A note is content of the page: on
  // a page holding nothing else (the note's line a block of no height), a
  // line that finds no room above the note goes on on the next page, where
  // it was otherwise lost, the page taken for one that printed nothing.
  // A note taller than the room below the line shows what fits there and
  // goes on on the next pages.
  void placeFootNotes() {
    const THtLineInfo& l = F.FLines[size_t(F.Line)];
    forNewFootNotes([&](TElement* n) {
      doc->LayoutRunning(n, false);
      const float room = doc->PageBottom() - surfaceTop - contentTop - (l.Y + l.Height + l.BottomMargin);
      if (columns > 1) doc->AddFootNote(n);
      else doc->AddFootNote(n, std::isfinite(room) ? std::max(0.0f, room) : 0.0f);
      doc->FPagingBreak = true;
    });
  }

  // --- Finishing the pass -------------------------------------------------------------------

  void distributeColumns() {
    if (columns > 1) F.DistributeColumns(columns, columnGap, columnWidth, doc && doc->Paged);
  }

  bool finishPass() {
    distributeColumns();
    if (vertical) {
      F.TurnLines(ownerStyle ? ownerStyle->WritingMode() : wmVerticalRL);
      // The margins of the turned boxes no longer meet the owner's bottom.
      return result;
    }
    if (const float c = F.LastMarginThrough(); c > 0) {
      F.FLines[size_t(F.Line)].Height = std::max(0.0f, F.FLines[size_t(F.Line)].Height - c);
      F.FHeight -= c;
    } else if (c < 0) {
      // The content then ends at the last box's border, not above it.
      THtLineInfo& last = F.FLines[size_t(F.Line)];
      last.Height -= c;
      F.FHeight = std::max(F.FHeight, last.Y + last.Height + last.BottomMargin);
    }
    return result;
  }
};

TLineBreaker::TLineBreaker(TFlow& AF)
    : F(AF),
      owner(AF.Owner),
      ownerStyle(BaseStyleOf(AF.Owner)),
      ws(WhiteSpaceOf(AF.Owner)),
      wrapAllowed(wraps(ws)),
      vertical(owner && owner->HasFlag(efVertical)),
      doc(owner ? owner->Document : nullptr),
      paged(doc && doc->Paged) {
  readColumns();
  if (paged) readPage();
  floats = owner ? owner->FloatMapIfAny() : nullptr;
  if (WordBreakOf(owner) == wbHyphens && owner) {
    const String lang = owner->Lang();
    if (!lang.empty()) language = THtLanguage::GetLanguage(lang);
  }
}

}  // namespace

bool TFlow::CalcLines() {
  ClearBands(false);
  TLinePassScope scope(*this);
  FRunsMarked = true;
  if (IndentIsPercent) TextIndent = TextIndentOf(Owner);
  FCurX = float(TextIndent);
  FCurY = float(StartY);
  const TBaseElementStyle* ownerStyle = BaseStyleOf(Owner);
  FTabStops = ownerStyle ? ownerStyle->TabStops() : nullptr;
  FirstBlocktoPrint = FirstNonPrintedBlock;
  while (FirstBlocktoPrint && FirstBlocktoPrint->Hidden()) FirstBlocktoPrint = FirstBlocktoPrint->NextBlock();
  FHeight = 0;
  // The widest line is measured again: lines broken narrower than last
  // time (beside a scroll bar that came into use) reach less far.
  ContentWidth = TextIndent;
  ContentRect = TRectF(400000, 400000, -400000, -400000);
  ContentRect.Left = std::min(ContentRect.Left, FCurX);
  if (FLines.empty()) FLines.resize(1);
  Line = 0;
  FLeadCount = 0;
  const bool resume = FResuming && FResume && FResume->Valid;
  FResuming = false;
  if (!resume && FResume) FResume->Valid = false;
  if (LaysOutFlexLines()) return CalcFlexLines();
  TLineBreaker pass(*this);
  bool done = false;
  if (resume) {
    // Box building appended runs after the block that ended the last
    // pass: its lines stand, and the pass goes on from there with what
    // they left, and what their content reached of the scroll area.
    const TResumePoint& r = *FResume;
    FResume->Valid = false;
    PutPassEnd(r.End);
    FJoinedFirst = false;
    // The margin the first lines joined moves the owner (and the boxes
    // around it) where the last pass left them; what the kept lines reached
    // is taken from there.
    if (Owner && r.Joined) Owner->JoinFirstChildMargin(r.JoinedPos, r.JoinedNeg);
    if (Owner) Owner->ReachAgainForKeptLines();
    // Painting makes the bands again when it first asks for them.
    done = pass.Resume(r);
    return done;
  }
  FJoinedFirst = false;
  done = pass.Run();
  // A long flow's paint bands are made while its runs are at hand: the
  // first paint after a layout then reads only the bands, not every run.
  if (LineCount() >= kPaintBandedLines && Owner && Owner->Document && !Owner->Document->Paged) MakePaintBands(*this);
  return done;
}

bool TFlow::LaysOutFlexLines() const {
  return Owner && GroupsLooseText(*Owner);
}

float TFlow::LastMarginThrough() {
  // The last block's bottom margin collapses into the owner's; only a box
  // whose height follows its content lets the margin through.
  // Positioned boxes and floats after the last block take no room: its
  // margin passes them.
  const int lastLineIndex = LastLineTakingRoom(*this);
  const THtLineInfo& lastLine = FLines[size_t(lastLineIndex)];
  float ownerHeight = 0;
  if (lastLine.IsBlock && lastLine.FirstBox && lastLine.FirstBox->E && Owner &&
      !(Owner->SizeFlags & (sfHeightFixed | sfHeightDefinite)) && !SetHeightOf(Owner, ownerHeight)) {
    TElement* last = lastLine.FirstBox->E;
    // Empty blocks at the end let the margins before them through: the
    // last of them carries the largest of their margins and the bottom
    // margin of the block before them, which its line already reaches.
    float through = last->MarginBottom;
    if (IsEmptyCollapsible(last)) {
      // The margins of the empty blocks and the one before them make one;
      // the content ends where what comes before them ends, the border of
      // a block or the bottom of a line of text.
      float pos = 0, neg = 0, contentEnd = 0, largest = through;
      int i = lastLineIndex;
      for (; i >= 0; --i) {
        const THtLineInfo& l = FLines[size_t(i)];
        TElement* e = l.IsBlock && l.FirstBox ? l.FirstBox->E : nullptr;
        if (!e) {
          contentEnd = l.Y + l.Height + l.BottomMargin;
          break;
        }
        pos = std::max(pos, e->MarginBottom);
        neg = std::min(neg, e->MarginBottom);
        largest = std::max(largest, e->MarginBottom);
        if (!IsEmptyCollapsible(e)) {
          contentEnd = l.Y + l.Height + l.BottomMargin - e->MarginBottom;
          break;
        }
        pos = std::max(pos, e->MarginTop);
        neg = std::min(neg, e->MarginTop);
        largest = std::max(largest, e->MarginTop);
        if (l.Cleared) {
          // Moved below floats, its margins and those after it join nothing
          // above it nor the owner's bottom margin: they end the content, from
          // its top margin's edge.
          const float cut = lastLine.Y + lastLine.Height + lastLine.BottomMargin - (l.Y + pos + neg);
          return std::isfinite(cut) ? cut : 0.0f;
        }
      }
      // An empty block cleared below floats keeps its margins from the
      // owner's bottom margin, as its line placed it.
      bool cleared = false;
      for (int k = i + 1; k <= lastLineIndex; ++k) {
        const TBaseElementStyle* st = BaseStyleOf(FLines[size_t(k)].FirstBox->E);
        if (st && st->Clear != 0) cleared = true;
      }
      // A flow of empty blocks only, none of whose margins left through the
      // owner's top nor go out through its bottom: they make one margin
      // below the content's top.
      bool alone = false;
      if (i < 0 && !FJoinedFirst && !cleared) {
        const float own = last->MarginBottom;
        last->MarginBottom = largest;
        alone = last->CollapseBottomMargin(this) == 0;
        last->MarginBottom = own;
        if (alone) contentEnd = FLines[0].Y;
      }
      if ((i >= 0 || alone) && i < lastLineIndex && !cleared) {
        const float own = last->MarginBottom;
        last->MarginBottom = pos + neg;
        const float c = float(last->CollapseBottomMargin(this));
        last->MarginBottom = own;
        // Through the owner's bottom the joined margin leaves the flow;
        // else it stays below the content.
        const float end = contentEnd + (c != 0 || pos + neg == 0 ? 0.0f : pos + neg);
        // Negative margins in the run may have pulled its lines above that
        // end: the content then reaches down to it (a negative cut).
        const float cut = lastLine.Y + lastLine.Height + lastLine.BottomMargin - end;
        return std::isfinite(cut) ? cut : 0.0f;
      }
      through = largest;
    }
    const float own = last->MarginBottom;
    last->MarginBottom = through;
    const float c = float(last->CollapseBottomMargin(this));
    last->MarginBottom = own;
    // A negative margin that passes through is wholly in the last line.
    return c < 0 ? c : std::min(c, Owner->MarginBottom);
  }
  return 0;
}

}  // namespace ht
