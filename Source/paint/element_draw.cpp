// The recursive paint walk: whether an element paints at all, its transform
// and opacity, the paint order inside one box, and the stacking passes that
// walk a flow's runs once per z level.
//
// Kept on purpose: within one z level boxes paint in tree order (no
// separate float and inline phases); opacity applies to each primitive, not
// to a group; a box clips its content only when it is positioned or the
// level being painted is at most its own z-index.
#include <algorithm>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "document/table_hooks.h"
#include "layout/flow.h"
#include "layout/layout_style.h"
#include "layout/paint_bands.h"
#include "markup/node_list.h"
#include "paint/element_paint.h"
#include "paint/paged_output.h"
#include "paint/paint_guards.h"
#include "paint/text_paint.h"

namespace ht {

namespace {

bool isInlineDisplay(TDisplayStyle D) { return D == dsInline; }

// Undoes the state the element's transform saved, also when painting (or
// pushing the matrix itself) raises: back to the depth before the transform.
struct TTransformScope {
  THtCanvas* G = nullptr;
  int Depth = 0;
  ~TTransformScope() {
    if (G)
      while (G->StateDepth() > Depth) G->RestoreState();
  }
};

int32_t levelOf(const TElement& E) {
  const TElementStyle* S = ElementStyleOf(&E);
  return S ? S->ZIndex : 0;
}

// The level of a text run: its element's, or 0 for text straight inside
// the stacking context being walked.
int32_t textLevel(const TTextWalk& W, const THtLineBlock& B) {
  if (B.E->Container == W.Owner && W.Owner->HasFlag(efStackingContext)) return 0;
  return levelOf(*B.E);
}

// Merged when the canvas lays out strings and the owner casts no text
// shadow; answers the last run used.
THtLineBlock* drawText(const TTextWalk& W, bool Merge, THtLineBlock* B) {
  if (!Merge) {
    B->E->DrawRun(W.Flow, B, W.ChildDI);
    return B;
  }
  // A space that ends a line is not drawn at all.
  if (B->Has(trfSpace) && B->NextBlock() && B->NextBlock()->Line != B->Line) return B;
  return DrawMergedText(W, B);
}

// Culling before a run's element prepares anything to paint: a long flow
// out of view then costs a few comparisons per run. Only boxes whose paint
// stays inside their border box and content rectangle, at the place layout
// gave them, are judged here; the rest decide in their own paint.
class TRunCull {
 public:
  explicit TRunCull(const TTextWalk& W) : FFlow(W.Flow), FCX(W.ChildDI.CX), FCY(W.ChildDI.CY) {
    const THtDocument* doc = W.Owner ? W.Owner->Document : nullptr;
    FG = W.Owner ? SurfaceOf(*W.Owner) : nullptr;
    FOn = FG && doc && !doc->Paged && !doc->BeforeElementDraw && !doc->EditorMode;
    // A dragged box is painted away from its place; bands are not used
    // (nor made) while one is.
    FBandsOn = FOn && !doc->DragElement;
  }
  // A text run whose line, with a line's height of room on either side
  // (decorations, glyphs past the line box), lies wholly out of view.
  bool TextOut(const THtLineBlock& B) const {
    if (!TextCullable(B)) return false;
    float top = 0, bottom = 0;
    TextPaintReach(FFlow->FLines[size_t(B.Line)], top, bottom);
    return !FG->DocumentRectInView(TRectF{FCX - kFar, FCY + top, FCX + kFar, FCY + bottom});
  }
  // A box in normal flow, untransformed, without shadow, outline or filter,
  // with nothing positioned inside, whose border box and content rectangle
  // lie wholly out of view.
  bool BoxOut(const THtLineBlock& B) const {
    TRectF r;
    return FOn && BoxPaintReach(B, r) && !FG->DocumentRectInView(Moved(r, FCX, FCY));
  }

  // The bands of a long flow, made again when missing or stale (the line
  // pass makes them as it ends); null when the flow is short or bands are
  // off for this paint.
  const std::vector<TFlow::TPaintBand>* Bands(TFlow& F) const {
    if (!FBandsOn || F.LineCount() < kPaintBandedLines) return nullptr;
    TFlow::TBands& bands = F.Bands();
    if (bands.PaintBands.empty() || bands.PaintBandsTreeStamp != TreeChangeStamp() ||
        bands.PaintBandsStyleStamp != StyleChangeStamp())
      MakePaintBands(F);
    return &bands.PaintBands;
  }
  // Whether every run of the band would be culled: its reach, a pixel
  // wider on each side than any of its runs' tests, lies out of view.
  bool BandOut(const TFlow::TPaintBand& Band) const {
    return Band.Cullable &&
           !FG->DocumentRectInView(TRectF{FCX - kFar, FCY + Band.Top - 1, FCX + kFar, FCY + Band.Bottom + 1});
  }
  // Whether the band and every band after it are out of view.
  bool RestOut(const TFlow::TPaintBand& Band) const {
    return Band.RestCullable &&
           !FG->DocumentRectInView(TRectF{FCX - kFar, FCY + Band.RestTop - 1, FCX + kFar, FCY + Band.RestBottom + 1});
  }
  static constexpr size_t kBandRuns = kPaintBandRuns;

 private:
  static constexpr float kFar = 1000000;

  bool TextCullable(const THtLineBlock& B) const {
    if (!FOn || B.Line < 0 || B.Line >= FFlow->LineCount() || B.E->HasFlag(efVertical)) return false;
    // Runs of one text follow each other: its style is looked up (through
    // the inherited text shadow) once for them all. No style changes while
    // a flow is walked.
    if (B.E != FShadowE) {
      const TElementStyle* S = ElementStyleOf(B.E);
      FShadowE = B.E;
      FNoShadow = S && S->NoTextShadow();
    }
    return FNoShadow;
  }

  const TFlow* FFlow;
  THtCanvas* FG = nullptr;
  float FCX, FCY;
  bool FOn = false, FBandsOn = false;
  mutable const TElement* FShadowE = nullptr;  // the last text run's element
  mutable bool FNoShadow = false;              // and whether it casts no text shadow
};

void zLevelPass(const TTextWalk& W, bool Merge, THtDrawInfo ChildDI, int32_t Z) {
  ChildDI.ZIndex = Z;
  TTextWalk w = W;
  w.ChildDI = ChildDI;
  const TRunCull cull(w);
  // A band wholly out of view is passed over at its first run, with every
  // band out of view after it (all the rest of the flow in one step when
  // its reach is out of view, as below the view of a long page's first
  // screen): only the last one's run is read, to find
  // where the walk goes on (the runs of a long flow are scattered in
  // memory, reading each skipped band's would cost a cache miss apiece).
  // index counts the runs so far, to know where bands start.
  const std::vector<TFlow::TPaintBand>* bands = cull.Bands(*W.Flow);
  size_t index = 0;
  for (THtLineBlock* b = W.Flow->FirstBlock; b; b = b->NextBlock(), ++index) {
    if (bands && index % TRunCull::kBandRuns == 0 && index / TRunCull::kBandRuns < bands->size()) {
      size_t k = index / TRunCull::kBandRuns;
      if (cull.BandOut((*bands)[k])) {
        if (cull.RestOut((*bands)[k])) k = bands->size() - 1;
        while (k + 1 < bands->size() && cull.BandOut((*bands)[k + 1])) ++k;
        b = (*bands)[k].Last;
        index = (k + 1) * TRunCull::kBandRuns - 1;
        continue;
      }
    }
    if (IsPaintedText(*b)) {
      if (textLevel(w, *b) == Z && !cull.TextOut(*b)) {
        THtLineBlock* last = drawText(w, Merge, b);
        if (bands)
          for (THtLineBlock* t = b; t && t != last; t = t->NextBlock()) ++index;
        b = last;
      }
      continue;
    }
    if (!VisitedInPaintPasses(*b) || cull.BoxOut(*b)) continue;
    if (b->E->HasFlag(efStackingContext) && levelOf(*b->E) != Z) continue;
    b->E->DrawRun(W.Flow, b, ChildDI);
  }
}

// Every level of a stacking context. With many levels the runs are sorted
// by level once, so a pass visits the boxes of its own level and those
// visited in every pass, not every run of the flow.
void zLevelPasses(const TTextWalk& W, bool Merge, const THtDrawInfo& ChildDI, const std::vector<int32_t>& Levels) {
  if (Levels.size() <= 4) {
    for (int32_t z : Levels) zLevelPass(W, Merge, ChildDI, z);
    return;
  }
  std::vector<THtLineBlock*> runs;
  std::vector<size_t> always;
  std::vector<std::pair<int32_t, size_t>> leveled;
  const TRunCull cull(W);
  for (THtLineBlock* b = W.Flow->FirstBlock; b; b = b->NextBlock()) {
    const bool text = IsPaintedText(*b);
    if (!text && !VisitedInPaintPasses(*b)) continue;
    if (text ? cull.TextOut(*b) : cull.BoxOut(*b)) continue;
    const size_t index = runs.size();
    runs.push_back(b);
    if (text)
      leveled.emplace_back(textLevel(W, *b), index);
    else if (b->E->HasFlag(efStackingContext))
      leveled.emplace_back(levelOf(*b->E), index);
    else
      always.push_back(index);
  }
  std::stable_sort(leveled.begin(), leveled.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  TTextWalk w = W;
  for (int32_t z : Levels) {
    w.ChildDI = ChildDI;
    w.ChildDI.ZIndex = z;
    auto own = std::lower_bound(leveled.begin(), leveled.end(), std::make_pair(z, size_t(0)));
    auto ownEnd = own;
    while (ownEnd != leveled.end() && ownEnd->first == z) ++ownEnd;
    // Flow order: merge the two lists of run indexes. Runs a merged text
    // chunk took are passed over.
    std::vector<THtLineBlock*> taken;
    auto a = always.begin();
    while (a != always.end() || own != ownEnd) {
      size_t index;
      if (own == ownEnd || (a != always.end() && *a < own->second)) index = *a++;
      else index = (own++)->second;
      THtLineBlock* b = runs[index];
      if (std::find(taken.begin(), taken.end(), b) != taken.end()) continue;
      taken.clear();
      if (!IsPaintedText(*b)) {
        b->E->DrawRun(W.Flow, b, w.ChildDI);
        continue;
      }
      THtLineBlock* last = drawText(w, Merge, b);
      for (THtLineBlock* t = b; t != last && t; t = t->NextBlock()) taken.push_back(t->NextBlock());
    }
  }
}

bool isLink(const TElement& E) {
  const TElementStyle* S = ElementStyleOf(&E);
  return S && (S->CurrentPC & PseudoBit(pcLink));
}

bool isFootnoteRun(const THtLineBlock& B) {
  const TElementStyle* st = ElementStyleOf(B.E);
  return B.Has(trfOutofFlow) && st && st->Float() == fFootNote;
}

// Moves the flow's cursor of printed runs past what is complete, so the next
// page starts after it: at the first box with runs left, or at the floats
// and absolute boxes that go on.
void passFinishedRuns(TElement& Owner, TFlow& Flow) {
  THtLineBlock* const first = Flow.FirstBlocktoPrint;
  THtLineBlock* const end = Flow.LastBlocktoPrint;
  if (!first || first == end) return;
  bool unfinished = false;
  THtLineBlock* passed = nullptr;  // the run after the last one passed
  bool movedOn = false;
  // Floats and absolute boxes that go on, with what follows them in the
  // flow printed on this page all the same: the page after resumes with
  // them, not with what this page printed after them.
  std::vector<THtLineBlock*> carried;
  THtLineBlock* stop = end;  // the first run this page did not finish
  for (THtLineBlock* b = first; b && b != end && !unfinished; b = b->NextBlock()) {
    if (!b->E) continue;
    // The end of an inline the page printed whole is passed too: left for
    // the next page, its right margin and border began that page's line.
    // So is a footnote whose call this page printed: the page placed it
    // whole, and the next page, starting at its run, placed it again.
    if (b->E->HasFlag(efCompletelyDrawn) || isFootnoteRun(*b)) {
      if (carried.empty()) Flow.FirstNonPrintedBlock = passed = b->NextBlock();
      movedOn = true;
      continue;
    }
    const TElementStyle* st = ElementStyleOf(b->E);
    // A box with runs left, or one cut at the page end, starts the next page.
    const bool continues = b->E->SelfFlow || (b->E->Document && b->E->Document->FPaging && b->E->Document->FPaging->PageSlices.count(b->E));
    if (!b->E->HasFlag(efCompletelyDrawn) && continues && st && st->fPosition != epRunning) {
      if (b->Has(trfOutofFlow) && (st->fPosition == epAbsolute || IsFloated(b->E)) && st->Float() != fFootNote) {
        carried.push_back(b);
        continue;
      }
      // So does a block whose only part going on is absolute boxes or
      // floats: what follows it printed on this page.
      if (GoesOnOnlyOutOfFlow(*b)) {
        if (THtDocument* doc = b->E->Document; doc && doc->FPaging) doc->FPaging->CarriedBoxPages.try_emplace(b->E, doc->Page);
        carried.push_back(b);
        continue;
      }
      // And a block of a set height shown to its end whose overflowing
      // content goes on.
      if (GoesOnPastItsSetHeight(*b)) {
        carried.push_back(b);
        continue;
      }
      unfinished = true;
      stop = b;
    }
  }
  if (!carried.empty()) {
    THtLineBlock* const before = first->PreviousBlock();
    // They move in the chain to just before the first run the next page
    // lays out, so that the runs printed after them are passed.
    if (THtDocument* doc = Owner.Document)
      for (THtLineBlock* c : carried) doc->CarryRun(Flow, c, stop);
    Flow.FirstNonPrintedBlock = passed = carried.front();
    if (THtDocument* doc = Owner.Document) doc->NotePassed(before ? before->NextBlock() : Flow.FirstBlock, passed);
  } else if (!unfinished) {
    Flow.FirstNonPrintedBlock = passed = end;
    movedOn = true;
  }
  if (movedOn)
    if (THtDocument* doc = Owner.Document) doc->NotePassed(first, passed);
  // The inline box the next page's line resumes with (after the floats,
  // absolute boxes and blocks carried ahead of it), where this page's
  // layout cut the line at it, starts that line where it stood.
  THtDocument* doc = Owner.Document;
  THtLineBlock* next = Flow.FirstNonPrintedBlock;
  while (next && (next->Hidden() || next->Has(trfOutofFlow) ||
                  std::find(carried.begin(), carried.end(), next) != carried.end()))
    next = next->NextBlock();
  if (doc && doc->FPaging && next && next->E)
    if (auto it = doc->FPaging->InlineRestPlaces.find(next->E);
        it != doc->FPaging->InlineRestPlaces.end() && it->second.Page == doc->Page) {
      it->second.GoingOnPage = doc->Page;
      it->second.GoingOnX = it->second.X;
      it->second.GoingOnRight = it->second.Right;
      it->second.GoingOnCut = it->second.Cut;
    }
}

// Paged output paints only the runs layout gave the current page, and passes
// what is complete.
void pagedRunWalk(const TTextWalk& W, bool Merge, TElement& Owner, TFlow& Flow) {
  THtLineBlock* const first = Flow.FirstBlocktoPrint;
  THtLineBlock* const end = Flow.LastBlocktoPrint;
  if (!first || first == end) return;
  const bool link = isLink(Owner);
  if (link) DrawLinkAreas(Owner);
  if (THtDocument* doc = Owner.Document)
    for (THtLineBlock* b = first; b && b != end; b = b->NextBlock())
      if (b->E && b->IsText()) doc->NotePrinted(b->E, b->Start);
  for (THtLineBlock* b = first; b && b != end; b = b->NextBlock()) {
    if (b->Hidden() || !b->E) continue;
    if (b->IsText()) {
      if (!b->E->HasFlag(efVisible)) continue;
      b = drawText(W, Merge, b);
      if (!b || b == end) break;
      continue;
    }
    const TElementStyle* st = ElementStyleOf(b->E);
    if (st && st->fPosition == epRunning) continue;
    b->E->DrawRun(W.Flow, b, W.ChildDI);
  }
  if (link)
    if (THtCanvas* G = SurfaceOf(Owner)) G->EndLink();
  passFinishedRuns(Owner, Flow);
}

}  // namespace

void BaseDraw(TElement& E, TFlow* Flow, const THtDrawInfo& DI) {
  THtDocument* doc = E.Document;
  TElementStyle* S = ElementStyleOf(&E);
  if (!S) return;
  if (doc && doc->BeforeElementDraw) doc->BeforeElementDraw(&E);
  // The page prints this call (hidden or not): its note goes on the page.
  if (doc && doc->Paged)
    if (TElement* note = THtDocument::NoteOfCall(&E)) doc->FNotesCalledOnPage.push_back(note);
  THtDrawInfo di = DI;
  E.PrepareDrawInfo(di);
  if (doc && doc->Paged) DrawAnchors(E, di);
  E.IncludeFlag(efDrawn);
  const bool paged = doc && doc->Paged;
  if (S->Visibility != cvVisible || (S->fPosition == epRunning && !paged)) {
    if (TFlow* f = E.SelfFlow.get(); f && paged) {
      doc->NotePassed(f->FirstNonPrintedBlock, f->LastBlocktoPrint);
      f->FirstNonPrintedBlock = f->LastBlocktoPrint;
    } else if (f) {
      f->FirstNonPrintedBlock = f->LastBlocktoPrint;
    }
    E.HideControls();
    return;
  }
  // Tested at the prepared origin: a fixed box is culled where it shows,
  // not where its static place would be after scrolling.
  if (S->OverflowX() == eoHidden && S->OverflowY() == eoHidden && !E.IsVisibleInView(di.CX, di.CY)) return;
  const bool transformed = !isInlineDisplay(S->fDisplay) || E.IsReplacedElement() || S->HasTransform();
  TTransformScope transformScope;
  if (transformed) {
    transformScope.G = SurfaceOf(E);
    if (transformScope.G) transformScope.Depth = transformScope.G->StateDepth();
    if (!E.ApplyTransform(di.CX, di.CY)) return;
  }
  if (paged && E.StartPage == -1) E.StartPage = doc->Page;
  if (paged) doc->NotePrinted(&E, -1);
  if (paged && doc->FPaging && !E.HasFlag(efCompletelyDrawn) && &E != doc) doc->FPaging->Continuing.push_back(&E);
  if (paged && doc->FPaging && !E.HasFlag(efCompletelyDrawn) && IsFloated(&E))
    if (auto it = doc->FPaging->FloatPlaces.find(&E);
        it != doc->FPaging->FloatPlaces.end() && it->second.Page == doc->Page && doc->KeepsPlaceGoingOn(&E)) {
      // Where it stands once its line is set and it is drawn, not where it
      // was placed first: laying a line out again can move its floats.
      it->second.GoingOnPage = doc->Page;
      it->second.GoingOnX = S->fPosition == epRelative ? it->second.X : E.OuterRect.Left;
    }
  const TElement* parent = E.Parent();
  const TElementStyle* ps = parent ? ElementStyleOf(parent) : nullptr;
  // A text element shares its parent's style, whose opacity is already set.
  if (doc && &E == doc)
    S->CalculatedOpacity = doc->Opacity;
  else if (E.OwnsStyle())
    S->CalculatedOpacity = S->Opacity() * (ps ? ps->CalculatedOpacity : doc ? doc->Opacity : 1.0f);
  switch (S->fDisplay) {
    case dsInline:
      if (di.ZIndex == S->ZIndex) E.DrawInline(Flow, di);
      break;
    case dsTable:
    case dsInlineTable: E.DrawTable(Flow, di); break;
    default: E.DrawBlock(Flow, di); break;
  }
}

void BaseDrawBlock(TElement& E, TFlow* Flow, const THtDrawInfo& DI) {
  TElementStyle* S = ElementStyleOf(&E);
  THtCanvas* G = SurfaceOf(E);
  THtDocument* doc = E.Document;
  if (!S || !G) return;
  const int32_t z = S->ZIndex;
  if ((E.HasFlag(efStackingContext) && z != DI.ZIndex) || S->CalculatedOpacity == 0) return;
  const bool ownLevel = z == DI.ZIndex;
  const bool visible = ownLevel && (E.HasFlag(efDesignerSelected) || S->fDisplay == dsTableRow ||
                                    E.IsVisibleInView(DI.CX, DI.CY));
  const TElementOverflow ox = S->OverflowX(), oy = S->OverflowY();
  const bool paged = doc && doc->Paged;
  bool collapsed = false;
  if (!paged && (ox != eoVisible || oy != eoVisible)) collapsed = E.BorderRect().Bottom - E.BorderRect().Top == 0;

  if (ownLevel && !collapsed && visible) {
    if (S->Filter()) DrawFilter(E, DI);
    const bool rowOrCell = S->fDisplay == dsTableRow || S->fDisplay == dsTableCell;
    TElementShadow shadow;
    bool shadowWanted = false;
    if (S->IsSet(cspBoxShadow) && !rowOrCell) {
      shadow = S->BoxShadow();
      shadowWanted = !shadow.IsEmpty();
    }
    const bool background = E.HasFlag(efHasBackground) && !rowOrCell;
    if (shadowWanted && shadow.Inset) {
      if (background) E.FillBackground(DI);
      DrawBoxShadow(E, DI, shadow);
    } else {
      if (shadowWanted) DrawBoxShadow(E, DI, shadow);
      if (background) E.FillBackground(DI);
    }
    E.DrawBorder(DI);
    if (S->IsSet(cspOutline) || S->IsSet(cspOutlineStyle)) E.DrawOutline(DI);
  }

  std::unique_ptr<TSavedState> clip;
  if (ox != eoVisible || oy != eoVisible) {
    TRectF r = Moved(E.PaddingRect(), DI.CX, DI.CY);
    if (ox == eoVisible) {
      r.Left = -1000000;
      r.Right = 1000000;
    }
    if (oy == eoVisible) {
      r.Top = -1000000;
      r.Bottom = 1000000;
    }
    if (!RectInView(E, r)) return;
    const bool positioned = S->fPosition != epStatic;
    if (!collapsed && (positioned || DI.ZIndex <= z)) {
      clip = std::make_unique<TSavedState>(*G);
      if (ox == eoHidden && oy == eoHidden && S->IsSet(cspBorderTopLeftradius)) {
        std::unique_ptr<THtPath> path = CreateClipPath(E, r);
        if (path) G->IntersectClip(path.get());
      } else {
        G->IntersectClip(r);
      }
    }
  }
  if (!collapsed) E.DrawInnerElements(Flow, DI);
  clip.reset();
  if (visible && S->CalculatedOpacity != 0) {
    if (E.HasFlag(efDesignerSelected)) DrawDesignerSelection(E, DI);
    const THtTableHooks& tables = HtTableHooks();
    TElement* table = S->fDisplay == dsTableCell && tables.IsTableCell(E) ? tables.Table(E) : nullptr;
    if (table && tables.SelectedColumn(*table) == tables.Col(E)) {
      // The cells of a designer's selected column show as selected.
      DrawDesignerSelection(E, DI);
    } else if (table && doc && doc->DesignerGrid) {
      const TElementStyle* ts = ElementStyleOf(table);
      bool open = false;
      for (int side = 0; side < 4; ++side) open = open || S->GetBorderStyle(side) == lsNone;
      if (open && ts && (ts->CurrentPC & (1u << unsigned(pcHover)))) DrawCellGridFrame(E, DI);
    }
    if (S->IsSet(cspBoxReflect)) E.DrawBlockHook();
  }
}

void BaseDrawInline(TElement& E, TFlow* Flow, const THtDrawInfo& DI) {
  TElementStyle* S = ElementStyleOf(&E);
  if (!S) return;
  if (E.HasFlag(efHasBackground)) E.FillBackground(DI);
  if (E.HasFlag(efHasBorder)) E.DrawBorder(DI);
  if (S->IsSet(cspOutline) || S->IsSet(cspOutlineStyle)) E.DrawOutline(DI);
  if (E.IsReplacedElement()) E.DrawInnerElements(Flow, DI);
  if (E.HasFlag(efDesignerSelected)) DrawDesignerSelection(E, DI);
  if (E.Document && E.Document->Paged && isLink(E)) DrawLinkAreas(E);
}

void BaseDrawTable(TElement& E, TFlow* Flow, const THtDrawInfo& DI) { E.DrawBlock(Flow, DI); }

void BaseDrawRun(TElement& E, TFlow* Flow, THtLineBlock* Block, const THtDrawInfo& DI) {
  const TElementStyle* S = ElementStyleOf(&E);
  // An inline box is drawn once, at its first run, with all its pieces.
  if (!S || S->fDisplay != dsInline || Block == E.FirstRun()) {
    E.Draw(Flow, DI);
  } else if (E.Document && E.Document->Paged && (S->CurrentPC & PseudoBit(pcLink))) {
    if (THtCanvas* G = SurfaceOf(E)) G->EndLink();
  }
}

void BaseDrawInnerElements(TElement& E, TFlow*, const THtDrawInfo& DI) {
  TFlow* flow = E.SelfFlow.get();
  TElementStyle* S = ElementStyleOf(&E);
  if (!flow || !flow->FirstBlock || !S) return;
  if (S->fDisplay == dsListItem && S->ZIndex == DI.ZIndex) DrawListMarker(E, DI);
  const bool rowOrGroup = S->fDisplay == dsTableRow || S->fDisplay == dsTableRowGroup;
  const TRectF& content = flow->ContentRect;
  // A flow whose content rectangle was never measured is not culled.
  const bool paged = E.Document && E.Document->Paged;
  TRectF reach = Moved(content, DI.CX + E.OuterRect.Left, DI.CY + E.OuterRect.Top);
  // A page passes over a flow by its height alone: one wholly beside the
  // paper goes on past the page end as one drawn on it does.
  if (paged) {
    reach.Left = -1000000;
    reach.Right = 1000000;
  }
  if (!E.HasFlag(efHasOutOfFlowElements) && !rowOrGroup && content.Right > content.Left &&
      content.Bottom > content.Top && !RectInView(E, reach)) {
    // A flow the page does not draw is passed as a drawn one is: a box in
    // it that goes on (a table laid out below the page end, its rows all
    // left for the next page) starts the next page, or what it holds was
    // taken for printed and never laid out again.
    if (paged && !E.HasFlag(efCompletelyDrawn)) {
      passFinishedRuns(E, *flow);
    } else if (paged) {
      E.Document->NotePassed(flow->FirstNonPrintedBlock, flow->LastBlocktoPrint);
      flow->FirstNonPrintedBlock = flow->LastBlocktoPrint;
    }
    return;
  }
  THtDrawInfo child = DI;
  E.LocalToDocument(child.CX, child.CY);
  // Runs are placed from the content origin, less the scroll offsets.
  flow->PaintOriginX = child.CX;
  flow->PaintOriginY = child.CY;
  TTextWalk walk;
  walk.Owner = &E;
  walk.Flow = flow;
  walk.ChildDI = child;
  THtCanvas* G = SurfaceOf(E);
  const THtCanvasFlags flags = G ? G->GetFlags() : THtCanvasFlags{};
  walk.UseTextLayouts = flags.Contains(hcfSupportsTextLayouts);
  walk.Justified = S->TextAlign() == thJustify;
  const bool merge = (walk.UseTextLayouts || flags.Contains(hcfSupportsSimpleLayouts)) && S->NoTextShadow();
  if (paged)
    pagedRunWalk(walk, merge, E, *flow);
  else if (E.HasFlag(efStackingContext) && !E.FZLevels.empty())
    zLevelPasses(walk, merge, child, E.FZLevels);
  else
    zLevelPass(walk, merge, child, DI.ZIndex);
}

}  // namespace ht
