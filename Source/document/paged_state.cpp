// The parts of paged output that the style pass and layout call: the lists
// of running elements and footnotes, page selectors and the last page's
// height. The page loop itself belongs to the painting unit.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "document/computed_style.h"
#include "document/document.h"
#include "layout/flow.h"
#include "layout/layout_style.h"
#include "layout/line_blocks.h"
#include "platform/rtl/numeric.h"

namespace ht {

void THtDocument::AddRunningElement(TElement* E) {
  if (!E) return;
  if (const TElementStyle* st = ElementStyleOf(E); st && st->Float() == fFootNote) return;
  if (std::find(FRunningElements.begin(), FRunningElements.end(), E) == FRunningElements.end())
    FRunningElements.push_back(E);
}

// Lays a running element (or footnote) out at the page's left edge and
// answers its height. A header or footer is drawn from the page's left
// edge, so it takes its width from the page's, not from its container's
// content column (its centred text stood off centre by the left margin); a
// footnote stands in the content's column.
float THtDocument::LayoutRunning(TElement* E, bool SpansPage) {
  THtDocument& D = *this;
  const float w = E->OuterRect.Right - E->OuterRect.Left;
  const float h = E->OuterRect.Bottom - E->OuterRect.Top;
  struct TPageWide {
    TStyledHTMLNode* C;
    float Saved;
    ~TPageWide() {
      if (C) C->InnerWidth = Saved;
    }
  } pageWide{E->Container != E ? E->Container : nullptr, 0};
  // A footnote going on from an earlier page keeps the width that page
  // printed it at: its rest is what lies below the cut in the lines of that
  // width. Laid out at another (a float beside its container narrowed that
  // on the first page only), its lines ended above the cut, and the rest
  // was lost.
  float column = SpansPage ? PageWidthPixels : 0;
  if (FPaging && !SpansPage)
    if (const auto note = FPaging->NoteSlices.find(E); note != FPaging->NoteSlices.end()) column = note->second.Column;
  if (!(column > 0)) pageWide.C = nullptr;
  if (pageWide.C) {
    pageWide.Saved = pageWide.C->InnerWidth;
    pageWide.C->InnerWidth = column;
  }
  // A footnote's call (its ::after) stands in the text that cites the note,
  // with its run in that text's flow: the note's layout leaves it alone.
  // Building the note's boxes would take the run out of the middle of that
  // flow (the text after the call was lost), and marking the call not
  // completely drawn would make the page after print the citing line again.
  struct TCallKept {
    TElement* E;
    TStyledHTMLNode* Call;
    ~TCallKept() {
      if (Call) E->After = Call;
    }
  } call{E, E->After && E->After->Container != E ? E->After : nullptr};
  if (call.Call) E->After = nullptr;
  E->SetFlag(efCompletelyDrawn, false, false, true);
  E->OuterRect = TRectF{0, 0, w > 0 ? w : PageWidthPixels, h > 0 ? h : 0};
  E->CalcBlockBoxes(nullptr);
  E->BeforeCalcLayout();
  E->CalcLayout();
  E->PlaceOutOfFlowElements();
  D.Changed = false;
  D.NeedRecalc = false;
  const float outer = E->OuterRect.Bottom - E->OuterRect.Top;
  const float height = std::max(E->ContentHeight + E->OuterDeltaY(), outer);
  return std::isfinite(height) ? height : 0;
}

void TPagingRun::Forget(const TElement* E) {
  std::erase(Continuing, E);
  // What it held goes with it, which leaves the elements holding it no
  // out-of-flow box more than they had.
  OnlyNotesBelow.erase(E);
  PageNoteHolders.clear();
  HoldersPage = -2;
  CarriedRuns.clear();
  // Keys by address: an element made later at the same address would be
  // taken for printed.
  const TRunKey lo{E, INT_MIN}, hi{E, INT_MAX};
  PrintedItems.erase(PrintedItems.lower_bound(lo), PrintedItems.upper_bound(hi));
  PassedRuns.erase(PassedRuns.lower_bound(lo), PassedRuns.upper_bound(hi));
  CarriedKeys.erase(CarriedKeys.lower_bound(lo), CarriedKeys.upper_bound(hi));
  PageSlices.erase(E);
  ShownAbove.erase(E);
  NoteSlices.erase(E);
  CarriedBoxPages.erase(E);
  InsetPlaces.erase(E);
  FloatPlaces.erase(E);
  InlineRestPlaces.erase(E);
  WholeLineStarts.erase(E);
  BesideFloats.erase(E);
  GoesOn.erase(E);
  std::erase(EmptyRests, E);
  std::erase(NoteRests, E);
  std::erase(BreaksTakenOnPage, E);
  std::erase_if(DroppedTopEdges, [E](const TDroppedEdges& d) { return d.E == E; });
  std::erase_if(DroppedBottomEdges, [E](const TDroppedEdges& d) { return d.E == E; });
}

// A slice counts towards what earlier pages showed once its page is over,
// so laying one page out again does not count it twice.
float THtDocument::SlicedRest(const TElement* E, float Height) {
  if (!FPaging || FPaging->PageSlices.empty()) return Height;
  auto it = FPaging->PageSlices.find(E);
  if (it == FPaging->PageSlices.end()) return Height;
  TPageSlice& s = it->second;
  if (s.Page < Page) s = TPageSlice{Page, s.Full, s.Before + s.Here, 0};
  return std::max(0.0f, s.Full - s.Before);
}

void THtDocument::SetSliced(const TElement* E, float Shown, float Height) {
  // The layout before the first page (Page -1) places nothing on paper.
  if (!FPaging || Page < 0 || (Shown <= 0 && !FPaging->PageSlices.count(E))) return;
  auto [it, made] = FPaging->PageSlices.try_emplace(E, TPageSlice{Page, Height, 0, 0});
  if (!made) SlicedRest(E, Height);
  it->second.Here = std::max(0.0f, Shown);
}

float THtDocument::ShownAbove(const TElement* E) {
  if (!FPaging || FPaging->ShownAbove.empty()) return 0;
  auto it = FPaging->ShownAbove.find(E);
  if (it == FPaging->ShownAbove.end()) return 0;
  TPageSlice& s = it->second;
  if (s.Page < Page) s = TPageSlice{Page, 0, s.Before + s.Here, 0};
  return s.Before;
}

void THtDocument::NoteGoesOn(const TElement* E, bool Cut) {
  if (!FPaging) return;
  bool throughOutOfFlow = false;
  for (const TElement* e = E; e; e = e->Parent()) {
    TGoesOn& why = FPaging->GoesOn[e];
    if (Cut && throughOutOfFlow) break;
    (throughOutOfFlow ? why.ForOutOfFlow : Cut ? why.Cut : why.Own) = Page;
    const TElementPosition pos = e->Style() ? e->Style()->Position() : epStatic;
    if (pos == epAbsolute || pos == epFixed || pos == epRunning) throughOutOfFlow = true;
  }
}

void THtDocument::NoteShownAbove() {
  if (!FPaging || Page < 0) return;
  const float pageEnd = PageBottom();
  auto note = [&](const TElement* E, float PaddingTop) {
    const float here = pageEnd - PaddingTop;
    if (!std::isfinite(here) || here <= 0) return;
    ShownAbove(E);
    auto [it, made] = FPaging->ShownAbove.try_emplace(E, TPageSlice{Page, 0, 0, 0});
    it->second.Here = here;
  };
  // The root's padding box is the containing block of absolute boxes
  // with no positioned ancestor.
  if (!HasFlag(efCompletelyDrawn)) note(this, SurfaceTop() + OuterRect.Top + MarginTop + BorderTop);
  // Where a box going on from an earlier page begins: below the root's
  // border and padding, which every page shows, not below the margin of the
  // page's first block joined to the root's.
  const float pageTop = SurfaceTop() + OuterRect.Top + BorderTop + PaddingTop;
  for (const TElement* e : FPaging->Continuing)
    if (e != this && !e->HasFlag(efCompletelyDrawn) && e->IsAbsoluteContainer()) {
      const auto carried = FPaging->CarriedBoxPages.find(e);
      note(e, carried != FPaging->CarriedBoxPages.end() && carried->second < Page
                  ? pageTop
                  : e->SurfaceTop() + e->OuterRect.Top + e->MarginTop + e->BorderTop);
    }
}

void THtDocument::NoteEmptyRests() {
  if (!FPaging) return;
  FPaging->EmptyRests.clear();
  if (Page < 0) return;
  const float pageEnd = PageBottom();
  for (TElement* e : FPaging->Continuing) {
    if (e == this || e->HasFlag(efCompletelyDrawn) || !e->Container || e->Container == e || OwnContentGoesOn(e))
      continue;
    const auto why = FPaging->GoesOn.find(e);
    if (why == FPaging->GoesOn.end() || why->second.ForOutOfFlow != Page) continue;
    // Table paging cuts rows and cells without marking why: only boxes
    // laid out by line breaking are judged by the marks.
    const TDisplayStyle d = e->Style() ? e->Style()->Display() : dsInline;
    if (d != dsBlock && d != dsListItem && d != dsInlineBlock && d != dsFlex && d != dsInlineFlex) continue;
    const TElementPosition pos = e->Style() ? e->Style()->Position() : epStatic;
    if (pos == epAbsolute || pos == epFixed || pos == epRunning) continue;
    if (e->SurfaceTop() + e->OuterRect.Bottom - e->MarginBottom > pageEnd + 0.01f) continue;
    FPaging->EmptyRests.push_back(e);
  }
}

namespace {

// The first run of Flow from where the page resumes it that takes room in
// its flow: floats, absolute boxes and blanks stand beside what begins the
// page. Null when the flow was printed to its end.
THtLineBlock* firstRunOnPage(TFlow& Flow) {
  THtLineBlock* r = Flow.FirstNonPrintedBlock;
  while (r && (!r->E || r->Hidden() || r->Has(trfOutofFlow) || (r->IsText() && r->Has(trfBlank))))
    r = r->NextBlock();
  return r;
}

}  // namespace

// A page that begins where the page before ran out of room begins with no
// margin: the top margins of the boxes starting at its top, and of their
// first children whose margins join theirs, are left out there, as paper
// cuts a margin at a break no one asked for. After a forced break they are
// kept: the author asked for the new page and spaced what starts it.
// Without this, every page after the first began lower by the top margin
// of whatever paragraph or heading began it.
void THtDocument::DropContinuedTopEdges(bool AfterForcedBreak) {
  if (!FPaging) return;
  std::vector<TElement*> continuing = std::move(FPaging->Continuing);
  FPaging->Continuing.clear();
  std::vector<TElement*> empty = std::move(FPaging->EmptyRests);
  FPaging->EmptyRests.clear();
  // No box continues onto the first page: what the layout before it (which
  // prints nothing) took for going on starts there with all its edges.
  if (Page <= 0) return;
  for (TElement* e : continuing) e->DropTopEdgesOnLaterPage();
  if (!AfterForcedBreak) {
    const std::unordered_set<const TElement*> goesOn(continuing.begin(), continuing.end());
    TFlow* f = SelfFlow.get();
    for (int depth = 0; f && depth < 256; ++depth) {
      const THtLineBlock* r = firstRunOnPage(*f);
      if (!r || r->IsText() || !r->Has(trfBlock)) break;
      TElement* e = r->E;
      const TDisplayStyle d = DisplayOf(e);
      // Into a box going on from the page before: what its flow resumes
      // with begins the page.
      if (goesOn.count(e)) {
        f = d == dsBlock || d == dsListItem ? e->SelfFlow.get() : nullptr;
        continue;
      }
      if (e->MarginTop != 0) {
        FPaging->DroppedTopEdges.push_back({e, e->MarginTop, e->BorderTop, e->PaddingTop, true});
        e->MarginTop = 0;
      }
      // A first child's margin joins its block's only where no border or
      // padding stands between them, and only in a block's own flow.
      if (e->BorderTop != 0 || e->PaddingTop != 0 || (d != dsBlock && d != dsListItem) || !e->SelfFlow) break;
      f = e->SelfFlow.get();
    }
  }
  for (TElement* e : empty) {
    if (e->MarginTop != 0 || e->BorderTop != 0 || e->PaddingTop != 0) {
      FPaging->DroppedTopEdges.push_back({e, e->MarginTop, e->BorderTop, e->PaddingTop});
      e->MarginTop = e->BorderTop = e->PaddingTop = 0;
    }
    if (e->MarginBottom != 0 || e->BorderBottom != 0 || e->PaddingBottom != 0) {
      FPaging->DroppedBottomEdges.push_back({e, e->MarginBottom, e->BorderBottom, e->PaddingBottom});
      e->MarginBottom = e->BorderBottom = e->PaddingBottom = 0;
    }
  }
}

void THtDocument::RestoreTopEdges() {
  if (!FPaging) return;
  FPaging->Continuing.clear();
  for (auto it = FPaging->DroppedTopEdges.rbegin(); it != FPaging->DroppedTopEdges.rend(); ++it) {
    it->E->MarginTop = it->Margin;
    it->E->BorderTop = it->Border;
    it->E->PaddingTop = it->Padding;
  }
  FPaging->DroppedTopEdges.clear();
  for (auto it = FPaging->DroppedBottomEdges.rbegin(); it != FPaging->DroppedBottomEdges.rend(); ++it) {
    it->E->MarginBottom = it->Margin;
    it->E->BorderBottom = it->Border;
    it->E->PaddingBottom = it->Padding;
  }
  FPaging->DroppedBottomEdges.clear();
}

namespace {

// Takes Run out of F's chain, keeping the chain's ends.
void unchain(TFlow& F, THtLineBlock* Run) {
  if (F.FirstBlock == Run) F.FirstBlock = Run->NextBlock();
  if (F.LastBlock == Run) F.LastBlock = Run->PreviousBlock();
  Run->RemoveFromFlow();
}

// Chains Run in F after After (at the chain's start when After is null).
void chainAfter(TFlow& F, THtLineBlock* Run, THtLineBlock* After) {
  THtLineBlock* next = After ? After->NextBlock() : F.FirstBlock;
  if (After) After->SetNextBlock(Run);
  if (next) Run->SetNextBlock(next);
  if (!After) F.FirstBlock = Run;
  if (After == F.LastBlock || !F.LastBlock) F.LastBlock = Run;
}

}  // namespace

void THtDocument::CarryRun(TFlow& F, THtLineBlock* Run, THtLineBlock* Before) {
  if (!FPaging || !Run || Run == Before || Run->NextBlock() == Before) return;
  THtLineBlock* const after = Before ? Before->PreviousBlock() : F.LastBlock;
  FPaging->CarriedRuns.push_back({&F, Run, Run->PreviousBlock()});
  if (Run->E) FPaging->CarriedKeys.insert(PagedRunKey(Run));
  unchain(F, Run);
  chainAfter(F, Run, after == Run ? Run->PreviousBlock() : after);
}

std::pair<const void*, int> THtDocument::PagedRunKey(const THtLineBlock* B) {
  return {B->E, B->Start * 2 + (B->Has(trfInlineEnd) ? 1 : 0)};
}

void THtDocument::RestoreCarriedRuns() {
  if (!FPaging) return;
  for (auto it = FPaging->CarriedRuns.rbegin(); it != FPaging->CarriedRuns.rend(); ++it) {
    unchain(*it->F, it->Run);
    chainAfter(*it->F, it->Run, it->After);
  }
  FPaging->CarriedRuns.clear();
}

TElement* THtDocument::NoteOfCall(const TElement* E) {
  TElement* n = E ? E->Parent() : nullptr;
  if (!n || n->After != E || E->Container == n) return nullptr;
  const TElementStyle* st = ElementStyleOf(n);
  return st && st->Float() == fFootNote ? n : nullptr;
}

bool THtDocument::ShowsCall(const TElement* Note) {
  auto* c = static_cast<TElement*>(Note ? Note->After : nullptr);
  if (!c || c->Container == Note || !c->Style() || c->Style()->Display() == dsNone) return false;
  const THtLineBlock* run = c->FirstRun();
  return run && !run->Hidden();
}

namespace {

// The lines of E's flow and of the blocks in it, top and bottom, counted
// from Top.
void noteLines(const TElement* E, float Top, std::vector<std::pair<float, float>>& Lines, int Depth) {
  const TFlow* f = E->SelfFlow.get();
  if (!f || Depth > 64) return;
  for (const THtLineInfo& l : f->FLines) {
    const TElement* b = l.IsBlock && l.FirstBox ? l.FirstBox->E : nullptr;
    if (b && b->SelfFlow && b->SelfFlow->FirstBlock) noteLines(b, Top + b->InnerRect().Top, Lines, Depth + 1);
    else if (l.Height > 0) Lines.push_back({Top + l.Y, Top + l.Y + l.Height});
  }
}

// Where a page that shows a note from From on cuts it, at Limit or above
// (counted from the note's top): below the lowest of its lines that ends
// there and is cut by no other; From when none does. With Force a line
// taller than the room is cut at Limit all the same, or no page would show
// it.
float noteCut(const TElement* Note, float From, float Limit, bool Force) {
  std::vector<std::pair<float, float>> lines;
  noteLines(Note, Note->InnerRect().Top - Note->OuterRect.Top, lines, 0);
  float cut = From;
  for (const std::pair<float, float>& line : lines) {
    const float bottom = line.second;
    if (!(bottom <= Limit + 0.01f) || !(bottom > cut + 0.5f)) continue;
    const bool through = std::any_of(lines.begin(), lines.end(), [&](const std::pair<float, float>& L) {
      return L.first < bottom - 0.01f && L.second > bottom + 0.01f;
    });
    if (!through) cut = bottom;
  }
  return cut > From + 0.5f ? cut : Force ? Limit : From;
}

}  // namespace

void THtDocument::AddFootNote(TElement* E, float Room) {
  if (!E || std::find(FFootNotes.begin(), FFootNotes.end(), E) != FFootNotes.end()) return;
  FFootNotes.push_back(E);
  const float h = E->OuterRect.Bottom - E->OuterRect.Top;
  if (!std::isfinite(h)) return;
  // The area reaches no higher than the page's top, nor than the line of
  // the call: a page whose bottom margin passed its top would end paging.
  const int most = std::max(PageMargins[2], RoundHalfEven(PageHeightPixels) - std::max(0, PageMargins[0]));
  float room = float(most - PageMargins[2]);
  if (Room < room) room = std::max(0.0f, std::floor(Room));
  // What earlier pages showed of it (the layout before the first page
  // places nothing on paper).
  TPageSlice* slice = nullptr;
  if (FPaging && Page >= 0) {
    auto [it, made] = FPaging->NoteSlices.try_emplace(E, TPageSlice{Page, h, 0, 0});
    if (!made && it->second.Page < Page)
      it->second = TPageSlice{Page, h, it->second.Before + it->second.Here, 0, it->second.Column};
    it->second.Full = h;
    // The note keeps the width it was measured at here: the box holding its
    // call may be laid out narrower afterwards (a table placed beside a
    // float it meets lower down), and drawn at that width the note grew
    // past the height the page set aside for it and lost its last lines.
    if (!(it->second.Column > 0) && E->Container && E->Container != E) it->second.Column = E->Container->InnerWidth;
    slice = &it->second;
  }
  const float before = slice ? std::min(slice->Before, h) : 0;
  float here = h - before;
  // A line of the note that finds no room waits for the next page, unless
  // the note goes on from an earlier page and stands first in the area:
  // there no page holds the line whole.
  const bool carried = CarriesNoteRest(E);
  if (float(RoundHalfEven(here)) > room)
    here = std::max(0.0f, noteCut(E, before, before + room, carried && FFootNotes.size() == 1) - before);
  if (slice) slice->Here = here;
  PageMargins[2] = int(std::min<int64_t>(int64_t(PageMargins[2]) + RoundHalfEven(here), most));
}

bool THtDocument::AddNoteRests() {
  if (!FPaging || Page < 0) return false;
  if (FPaging->NoteRestsPage != Page) {
    FPaging->NoteRestsPage = Page;
    FPaging->NoteRests.clear();
    for (const auto& [e, s] : FPaging->NoteSlices)
      if (s.Page < Page && s.Full - s.Before - s.Here > 0.5f) FPaging->NoteRests.push_back(const_cast<TElement*>(e));
    // In the order their calls stand.
    std::sort(FPaging->NoteRests.begin(), FPaging->NoteRests.end(),
              [](const TElement* A, const TElement* B) { return A->Index < B->Index; });
  }
  for (TElement* e : FPaging->NoteRests) {
    LayoutRunning(e, false);
    AddFootNote(e);
  }
  return !FPaging->NoteRests.empty();
}

bool THtDocument::CarriesNoteRest(const TElement* Note) const {
  return FPaging && FPaging->NoteRestsPage == Page &&
         std::find(FPaging->NoteRests.begin(), FPaging->NoteRests.end(), Note) != FPaging->NoteRests.end();
}

bool THtDocument::NotesGoOn() {
  if (!FPaging) return false;
  for (const auto& [e, s] : FPaging->NoteSlices)
    if (s.Full - s.Before - s.Here > 0.5f) return true;
  return false;
}

float THtDocument::LastPageHeight() {
  const float top = float(PageMargins[0]);
  TElement* body = BodyElement;
  if (!body || !body->SelfFlow || body->SelfFlow->LineCount() == 0) return top;
  PHtLineInfo last = body->SelfFlow->Lines(body->SelfFlow->LineCount() - 1);
  return last->Y + last->Height + top;
}

bool TElement::IsOnPage(int APage) const {
  const TElementStyle* st = ElementStyleOf(this);
  THtDocument* doc = Document;
  if (!st || !doc) return true;
  const int code = st->Page();
  if (code == 0) return true;
  if (code == 1) return doc->Page == APage;
  if (code == doc->ForcedPage + 1) return true;
  switch (code) {
    case -9991: return doc->HasFlag(efCompletelyDrawn);
    case -9992: return (doc->Page - APage) % 2 == 0;
    case -9993: return (doc->Page - APage) % 2 != 0;
    case -9994: return !doc->HasFlag(efCompletelyDrawn);
    default: return code < 0 && doc->ForcedPage + 1 >= -code;
  }
}

}  // namespace ht
