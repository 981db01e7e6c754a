// Paged output: a document laid out again for each page against the page
// box and painted page by page onto its surface, which for printing and PDF
// is a recording canvas (one display list per page). Page size and margins
// come from the caller, the @page rule or a doc-section element; running
// headers, footers and footnotes are drawn before each page's content.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <unordered_set>

#include "canvas/canvas.h"
#include "css/measure.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "document/origin_memo.h"
#include "layout/flow.h"
#include "layout/layout_style.h"
#include "layout/line_blocks.h"
#include "markup/node_list.h"
#include "paint/element_paint.h"
#include "paint/paged_output.h"
#include "platform/rtl/numeric.h"

namespace ht {

namespace {

struct TPageSizeRow {
  const char16_t* Name;
  int Width, Height;
};

constexpr TPageSizeRow kPageSizes[] = {
    {u"A5", 148, 210},       {u"A4", 210, 297},        {u"A3", 297, 420},    {u"A2", 420, 594},
    {u"B5", 176, 250},       {u"B4", 250, 353},        {u"letter", 216, 279}, {u"legal", 216, 356},
    {u"ledger", 279, 432},   {u"9x11", 229, 279},      {u"10x11", 254, 279}, {u"folio", 216, 330},
    {u"executive", 184, 267}};

// Sizes beyond this (in millimetres) are no paper: they would make surfaces
// of absurd size, so they are clamped.
constexpr float kMaxPageMM = 5000;

const TPageSizeRow* findPageSize(StringView Name) {
  for (const TPageSizeRow& r : kPageSizes)
    if (Name == r.Name) return &r;
  return nullptr;
}

bool isBlank(char16_t C) { return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n' || C == u'\f'; }

String trimmed(StringView S) {
  size_t b = 0, e = S.size();
  while (b < e && isBlank(S[b])) ++b;
  while (e > b && isBlank(S[e - 1])) --e;
  return String(S.substr(b, e - b));
}

// Takes the first blank-separated word off Text.
String takeWord(String& Text) {
  size_t b = 0;
  while (b < Text.size() && isBlank(Text[b])) ++b;
  size_t e = b;
  while (e < Text.size() && !isBlank(Text[e])) ++e;
  String word = Text.substr(b, e - b);
  Text.erase(0, std::min(Text.size(), e + 1));
  return word;
}

float surfaceScale(const THtDocument& D) {
  const float s = D.Surface ? D.Surface->ScaleFactor() : 1.0f;
  return std::isfinite(s) && s > 0 ? s : 1.0f;
}

float surfaceDPI(const THtDocument& D) {
  const int dpi = D.Surface ? D.Surface->DPI() : 96;
  return dpi > 0 ? float(dpi) : 96.0f;
}

// A usable page length in millimetres: positive and finite, at most
// kMaxPageMM; anything else is 0 (the caller's A4 fallback).
float saneMM(float MM) {
  if (!std::isfinite(MM) || MM <= 0) return 0;
  return std::min(MM, kMaxPageMM);
}

// One word as a CSS length in pixels; false when it is no length.
bool lengthPx(StringView Word, TMeasure& M, float& Px) {
  if (Word.empty()) return false;
  M.Parse(Word);
  if (M.GetAuto()) return false;
  Px = M.ToPixels();
  return std::isfinite(Px);
}

// The temporary "@page" element: styled from the document's sheet so that
// it receives the declarations of @page rules; removed and freed with the
// scope, also on failure.
class TPageRuleElement {
 public:
  explicit TPageRuleElement(THtDocument& D) : doc_(D) {
    auto e = std::make_unique<TElement>();
    e->SetTag(u"@page");
    elem_ = e.get();
    D.AddNode(std::move(e));
    elem_->Document = &D;
    elem_->SetStyleCalculated(false);
    elem_->CalcStyle(D.Styles.get());
  }
  ~TPageRuleElement() {
    try {
      // Never laid out, it has no runs in the document's flow; a freed
      // element would otherwise clear that flow's chain in the middle of
      // the page loop, and the page would lay out nothing.
      elem_->Container = nullptr;
      doc_.DeleteChild(elem_);
    } catch (...) {
    }
  }
  TPageRuleElement(const TPageRuleElement&) = delete;
  TPageRuleElement& operator=(const TPageRuleElement&) = delete;
  TElement* operator->() const { return elem_; }
  TElementStyle* Style() const { return ElementStyleOf(elem_); }

 private:
  THtDocument& doc_;
  TElement* elem_;
};

float pageWidthForRunning(const THtDocument& D) {
  const float mm = D.PageWidthMM != 0 ? D.PageWidthMM : 210;
  return mm * surfaceDPI(D) / (surfaceScale(D) * 25.4f);
}

TElement* firstSection(THtDocument& D) {
  for (TElement* e = D.NextElement(); e; e = e->NextElement())
    if (e->Tag() == u"doc-section") return e;
  return nullptr;
}

// Shrinks two opposite margins, keeping their ratio, so that they leave at
// least a quarter of Page's length between them.
void keepRoom(int& A, int& B, float Page) {
  const float most = std::isfinite(Page) && Page > 0 ? Page * 0.75f : 0;
  const float a = float(std::max(A, 0)), b = float(std::max(B, 0));
  if (!(a + b > most)) return;
  const float k = most / (a + b);
  if (A > 0) A = int(std::floor(a * k));
  if (B > 0) B = int(std::floor(b * k));
}

}  // namespace

// --- Page size and margins ------------------------------------------------------------

void THtDocument::GetPageBounds(TCSSOrientation CustomOrientation, const String& CustomPageSize, float) {
  if (Media != cmPrint) {
    Media = cmPrint;
    Paged = true;
    RecalcStylesForWholeLayout();
  }
  {
    TPageRuleElement page(*this);
    TElementStyle* st = page.Style();
    const bool ownSize = st && st->IsSet(cspSize);
    if (ownSize || !CustomPageSize.empty()) {
      String text = !CustomPageSize.empty() ? CustomPageSize : trimmed(st->PageSize());
      String word = takeWord(text);
      String orientationWord;
      bool kept = false;
      if (const TPageSizeRow* row = findPageSize(word)) {
        PageWidthMM = float(row->Width);
        PageHeightMM = float(row->Height);
      } else {
        TMeasure m;
        m.Init(st);
        float px = 0;
        const float perPx = 25.4f * surfaceScale(*this) / surfaceDPI(*this);
        if (lengthPx(word, m, px)) {
          PageWidthMM = saneMM(float(RoundHalfEven(px)) * perPx);
          // One length makes a square page; a second word that is no
          // length keeps the first value and is dropped all the same.
          float hpx = px;
          if (!trimmed(text).empty()) lengthPx(takeWord(text), m, hpx);
          PageHeightMM = saneMM(float(RoundHalfEven(hpx)) * perPx);
        } else {
          orientationWord = word;
          kept = true;
        }
      }
      if (!kept) orientationWord = takeWord(text);
      Orientation = orientationWord == u"landscape" ? coLandscape : coPortrait;
      if (trimmed(text) == u"fit") FitInOnePage = true;
    }
  }
  if (CustomOrientation != coDefault) Orientation = CustomOrientation;
  if (Orientation == coLandscape && PageHeightMM > PageWidthMM) std::swap(PageWidthMM, PageHeightMM);
  if (!FRunningElements.empty()) {
    PageWidthPixels = pageWidthForRunning(*this);
    for (TElement* e : ChooseRunningElements()) {
      const int h = RoundHalfEven(LayoutRunning(e, true));
      const TElementStyle* s = ElementStyleOf(e);
      if (s && s->RunningBlock() == u"heading") PageMargins[0] = std::max(PageMargins[0], h);
      else PageMargins[2] = std::max(PageMargins[2], h);
    }
  }
}

void THtDocument::ApplySectionPageSize(const String& SizeText) {
  String text = SizeText;
  String word = takeWord(text);
  bool kept = false;
  if (const TPageSizeRow* row = findPageSize(word)) {
    PageWidthMM = float(row->Width);
    PageHeightMM = float(row->Height);
  } else {
    TMeasure m;
    m.Init(ElementStyleOf(this));
    float px = 0;
    auto wholeMM = [this](float Px) { return saneMM(float(RoundHalfEven(RoundHalfEven(Px) * 25.4 / surfaceDPI(*this)))); };
    if (lengthPx(word, m, px)) {
      PageWidthMM = wholeMM(px);
      float hpx = px;
      if (!trimmed(text).empty()) lengthPx(takeWord(text), m, hpx);
      PageHeightMM = wholeMM(hpx);
    } else {
      kept = true;
    }
  }
  if (!kept) word = takeWord(text);
  Orientation = word == u"landscape" ? coLandscape : coPortrait;
  // A length of no size (0mm, -5mm) would make the following pages hold
  // nothing: they fall back to A4, as a bad size does at the start.
  if (PageWidthMM == 0 || PageHeightMM == 0) {
    PageWidthMM = 210;
    PageHeightMM = 297;
  }
}

void THtDocument::CalcPageMargins() {
  for (int& m : PageMargins) m = 15;
  {
    TPageRuleElement page(*this);
    if (TElementStyle* st = page.Style()) {
      const TCSSProperty ids[4] = {cspMarginTop, cspMarginRight, cspMarginBottom, cspMarginLeft};
      const TMeasure values[4] = {st->MarginTop(), st->MarginRight(), st->MarginBottom(), st->MarginLeft()};
      for (int i = 0; i < 4; ++i)
        if (st->IsSet(ids[i])) {
          const float px = values[i].ToPixels();
          if (std::isfinite(px) && std::fabs(px) < 1e6f) PageMargins[i] = RoundHalfEven(px);
        }
    }
  }
  if (FCurrentSection) {
    String text = FCurrentSection->GetAttribute(u"margins");
    if (!trimmed(text).empty()) {
      TMeasure m;
      m.Init(ElementStyleOf(this));
      m.SetPixels(0.0f);
      float px = 0;
      for (int i = 0; i < 4; ++i) {
        const String word = i < 3 ? takeWord(text) : trimmed(text);
        float v = px;
        if (lengthPx(word, m, v) && std::fabs(v) < 1e6f) px = v;
        PageMargins[i] = RoundHalfEven(px);
      }
    }
  }
  if (!FRunningElements.empty()) RunningElementMargins();
  // Margins (or running headers and footers) that take the whole page would
  // leave no room for the body, which then printed nothing at all: they give
  // up room so that the content keeps a quarter of the page each way, the
  // furniture running into the content rather than the content being lost.
  keepRoom(PageMargins[0], PageMargins[2], PageHeightPixels);
  keepRoom(PageMargins[3], PageMargins[1], PageWidthPixels);
}

void THtDocument::RunningElementMargins() {
  PageWidthPixels = pageWidthForRunning(*this);
  float top = 0, bottom = 0;
  if (auto* section = dynamic_cast<TPageBreakElement*>(FCurrentSection)) {
    if (TElement* h = section->Header()) top = std::max(top, LayoutRunning(h, true));
    if (TElement* f = section->Footer()) bottom = std::max(bottom, LayoutRunning(f, true));
  } else {
    for (TElement* e : ChooseRunningElements()) {
      const float h = LayoutRunning(e, true);
      const TElementStyle* s = ElementStyleOf(e);
      if (s && s->RunningBlock() == u"heading") top = std::max(top, h);
      else bottom = std::max(bottom, h);
    }
  }
  PageMargins[0] = std::max(PageMargins[0], RoundHalfEven(top));
  PageMargins[2] = std::max(PageMargins[2], RoundHalfEven(bottom));
}

std::vector<TElement*> THtDocument::ChooseRunningElements() {
  std::vector<TElement*> chosen;
  bool footer = false, heading = false;
  for (auto it = FRunningElements.rbegin(); it != FRunningElements.rend(); ++it) {
    TElement* e = *it;
    if (!e->IsOnPage(0)) continue;
    const TElementStyle* s = ElementStyleOf(e);
    const String name = s ? s->RunningBlock() : String();
    if ((name == u"footer" && footer) || (name == u"heading" && heading)) continue;
    chosen.push_back(e);
    if (name == u"footer") footer = true;
    else heading = true;
  }
  return chosen;
}

// --- The page loop --------------------------------------------------------------------

namespace {

// Notes the tree's state as the paging's start or a page is done, for the
// next page to see what was edited between the calls.
void notePageDone(THtDocument& D) {
  D.FPaging->TreeAfterPage = ChildListChangeStamp();
  D.FPaging->QuietAfterPage = !D.Changed && !D.NeedRecalc;
}

}  // namespace

void THtDocument::BeginPaging(float APageWidthMM, float APageHeightMM, bool AFitInOnePage, int) {
  if (FInNewPageHandler) return;
  Media = cmPrint;
  FitInOnePage = AFitInOnePage;
  Page = -1;
  // A paging never ended gives back what it took from the boxes first.
  RestoreTopEdges();
  FPaging = std::make_unique<TPagingRun>();
  FPaging->Working = true;
  // Every box starts undrawn, as in a document never paged. Setting the
  // mark for a page stops at a box that has it already, taking its subtree
  // for marked too: content an edit added after an earlier paging would
  // otherwise be taken for printed and left off every page.
  SetFlag(efCompletelyDrawn, false, false, true);
  ForcedPage = 0;
  FSavedForcedPage = 0;
  PageWidthMM = saneMM(APageWidthMM);
  PageHeightMM = saneMM(APageHeightMM);
  if (Styles) {
    Styles->Parse(u".footnote:before {display: inline}", -1, false);
    Styles->TestMediaSets(cmPrint, ClientWidth, DeviceWidth);
  }
  // The page's bounds lay the running headers and footers out: an edit
  // since the last style pass (markup set inside one) left boxes in them
  // with no style and no container yet.
  if (!FRunningElements.empty() && Styles) CalcStyle(Styles.get());
  FCurrentSection = firstSection(*this);
  GetPageBounds(coDefault, FCurrentSection ? FCurrentSection->GetAttribute(u"size") : String(), 4);
  if (saneMM(APageWidthMM) != 0) {
    PageWidthMM = saneMM(APageWidthMM);
    PageHeightMM = saneMM(APageHeightMM) != 0 ? saneMM(APageHeightMM) : PageWidthMM;
    if (Orientation == coLandscape && PageHeightMM > PageWidthMM) std::swap(PageWidthMM, PageHeightMM);
  }
  if (PageWidthMM == 0 || PageHeightMM == 0) {
    PageWidthMM = Orientation == coLandscape ? 297 : 210;
    PageHeightMM = Orientation == coLandscape ? 210 : 297;
  }
  const float toPx = surfaceDPI(*this) / (surfaceScale(*this) * 25.4f);
  PageWidthPixels = float(RoundHalfEven(PageWidthMM * toPx));
  PageHeightPixels = float(RoundHalfEven(PageHeightMM * toPx));
  Paged = true;
  CalcPageMargins();
  ClientWidth = std::max(0, RoundHalfEven(PageWidthPixels - float(PageMargins[1] + PageMargins[3])));
  ClientHeight = std::max(0, RoundHalfEven(PageHeightPixels - float(PageMargins[0] + PageMargins[2])));
  RecalcStylesForWholeLayout();
  CalcSize(TRect(0, 0, RoundHalfEven(double(DPI()) * ClientWidth / 96), RoundHalfEven(double(DPI()) * ClientHeight / 96)));
  if (Surface) {
    Surface->BeginPaging(PageWidthMM, PageHeightMM, DPI());
    PageWidthPixels = float(Surface->PageWidthPixels()) / surfaceScale(*this);
    PageHeightPixels = float(Surface->PageHeightPixels()) / surfaceScale(*this);
  }
  if (FitInOnePage) {
    const TRect r(0, 0, RoundHalfEven(PageWidthMM * toPx), RoundHalfEven(PageHeightMM * toPx));
    CalcSize(r);
    while (FShrinkFactor > 0.5f && OuterRect.Bottom * 25.4f / surfaceDPI(*this) > PageHeightMM) {
      FShrinkFactor *= 0.95f;
      RecalcStylesForWholeLayout();
      CalcSize(r);
    }
  }
  FNextPageOrientation = coDefault;
  CalcStyle(Styles.get());
  if (!FDocFlow) FDocFlow = std::make_unique<TFlow>(this);
  else FDocFlow->Reset();
  CalcPageMargins();
  InnerWidth = PageWidthPixels - OuterDeltaX() - InnerDeltaX() - float(PageMargins[1] + PageMargins[3]);
  InnerHeight = PageHeightPixels - OuterDeltaY() - InnerDeltaY() - float(PageMargins[0] + PageMargins[2]);
  CalcBoxes(FDocFlow.get());
  BeforeCalcLayout();
  notePageDone(*this);
  FPaging->Working = false;
}

bool THtDocument::NextPage(int TopOffset) {
  if (!FPaging || FInNewPageHandler) return false;  // no paging runs, or asked from within a page's start
  struct TWorking {
    THtDocument& D;
    ~TWorking() {
      if (D.FPaging) D.FPaging->Working = false;
    }
  } working{*this};
  FPaging->Working = true;
  FSavedForcedPage = ForcedPage;
  ++Page;
  // Asked before a surface page is added, so a refused page leaves none.
  const uint64_t tree = ChildListChangeStamp();
  // Edits since the last page, made between the calls: they apply from
  // this page on, as the handler's below do.
  const bool editedBefore =
      tree != FPaging->TreeAfterPage || (FPaging->QuietAfterPage && (Changed || NeedRecalc));
  const bool layoutAsked = NeedRecalc;
  const bool changed = Changed;
  Changed = false;
  if (OnNewPage) {
    const TPagingRun* run = FPaging.get();
    bool goOn;
    {
      struct TAsking {
        bool& Flag;
        ~TAsking() { Flag = false; }
      } asking{FInNewPageHandler};
      FInNewPageHandler = true;
      goOn = OnNewPage(this, Page);
    }
    // The handler may have ended the paging: the page it was asked for is
    // not made, whatever it answered.
    if (!goOn || FPaging.get() != run) {
      Changed = Changed || changed;
      return false;
    }
  }
  // The handler may have added or freed elements, or changed text, styles
  // or attributes in place (a restyle or a layout asked for): the boxes are
  // built again, and the flows go on after what earlier pages printed.
  // Laid out from the boxes built before, the page printed the old text
  // and took no notice of the new styles.
  const bool edited = editedBefore || ChildListChangeStamp() != tree || Changed || (!layoutAsked && NeedRecalc);
  Changed = Changed || changed;
  if (edited) ResumePagingAfterEdit();
  const float scale = surfaceScale(*this);
  if (Page > 0 && Surface) {
    Surface->SetPageWidthMM(PageWidthMM);
    Surface->SetPageHeightMM(PageHeightMM);
    Surface->NewPage(FNextPageOrientation);
    FNextPageOrientation = coDefault;
    PageWidthPixels = float(Surface->PageWidthPixels()) / scale;
    PageHeightPixels = float(Surface->PageHeightPixels()) / scale;
    PageWidthMM = Surface->PageWidthMM();
    PageHeightMM = Surface->PageHeightMM();
  }
  CalcPageMargins();
  PageMargins[2] += TopOffset;
  // Notes registered by an earlier layout (the first one lays out the
  // whole document) belong to other pages: this page's layout finds its own.
  FFootNotes.clear();
  const int left = PageMargins[3], right = PageMargins[1], top = PageMargins[0], bottom = PageMargins[2];
  ClientWidth = std::max(0, RoundHalfEven(PageWidthPixels - float(right + left)));
  ClientHeight = std::max(0, RoundHalfEven(PageHeightPixels));
  SetFlag(efCompletelyDrawn, true, false, true);
  FPagingBreak = false;
  // A first block's top margin joined the document's on an earlier page;
  // on a page the block goes on on, its margin is left out, and the joined
  // one would take its height off every page after.
  TakeStyleMargins();
  InnerWidth = PageWidthPixels - float(right + left) - OuterDeltaX() - InnerDeltaX();
  InnerHeight = PageHeightPixels - float(top + bottom) - OuterDeltaY() - InnerDeltaY();
  OuterRect = TRectF{0, 0, PageWidthPixels - float(right + left), PageHeightPixels - float(top + bottom)};
  CalcRects();
  Container = this;
  DropContinuedTopEdges(std::exchange(FPaging->ForcedBreakEndsPage, false));
  // Layout may find the page moves the print on too (it shows the edges
  // of boxes that hold their content off the page); drawing adds the rest.
  FPaging->PrintedNew = false;
  const bool placeNextLine = FPaging->PlaceNextLine;
  FPaging->BreaksTakenOnPage.clear();
  FPaging->LayOutPageAgain = false;
  // The rests of notes earlier pages began come first in the footnote
  // area, and are content of the page.
  if (AddNoteRests()) FPagingBreak = true;
  CalcLayout();
  PlaceOutOfFlowElements();
  // An absolute box laid out again where its bottom inset puts it, once
  // the layout gave it its height, may go on past the page end there: the
  // flows holding it were laid out taking it for complete (what followed
  // it was printed again on the next page, the rest of a cell holding it
  // lost). The page is laid out once more, the box at its place from the
  // start, as a box its top inset places is.
  if (std::exchange(FPaging->LayOutPageAgain, false)) {
    for (TElement* e : FPaging->BreaksTakenOnPage) {
      e->ExcludeFlag(efPBBeforeProcessed);
      e->ExcludeFlag(efPBAfterProcessed);
    }
    FPaging->BreaksTakenOnPage.clear();
    FPaging->ForcedBreakEndsPage = false;
    FSavedForcedPage = ForcedPage;
    FPaging->PlaceNextLine = placeNextLine;
    FFootNotes.clear();
    FPaging->Continuing.clear();
    SetFlag(efCompletelyDrawn, true, false, true);
    FPagingBreak = false;
    FPaging->PrintedNew = false;
    if (AddNoteRests()) FPagingBreak = true;
    CalcLayout();
    PlaceOutOfFlowElements();
    FPaging->LayOutPageAgain = false;
  }
  Changed = false;
  NeedRecalc = false;
  const TRect viewPort(left, top, RoundHalfEven(PageWidthPixels) - right, RoundHalfEven(PageHeightPixels) - bottom);
  const TRect clip(0, 0, RoundHalfEven(PageWidthPixels * scale), RoundHalfEven(PageHeightPixels * scale));
  Draw(nullptr, viewPort, clip, 0, 0, 0);
  {
    // The page is laid out and drawn: no box moves while its boxes going on
    // are noted, each asking where it stands.
    TOriginMemoScope origins;
    NoteShownAbove();
    NoteEmptyRests();
  }
  notePageDone(*this);
  if ((HasFlag(efCompletelyDrawn) && !NotesGoOn()) || !FPagingBreak) return false;
  if (!MovedOn()) return false;
  if (RoundHalfEven(PageHeightPixels) - PageMargins[2] < 0) return false;
  ForcedPage = FSavedForcedPage;
  return true;
}

namespace {

// A box a page end may carry past what follows it in its flow: a float or
// an absolute box, not a footnote.
bool carriable(const TElement& E) {
  const TElementStyle* st = ElementStyleOf(&E);
  return st && (st->fPosition == epAbsolute || IsFloated(&E)) && st->Float() != fFootNote;
}

}  // namespace

void THtDocument::NotePassed(const THtLineBlock* From, const THtLineBlock* To) {
  if (!FPaging || Page < 0 || From == To) return;
  // Only a range the chain holds: a mark left before From would otherwise
  // take the whole rest of the chain for passed.
  std::vector<const THtLineBlock*> runs;
  const THtLineBlock* b = From;
  for (; b && b != To; b = b->NextBlock())
    if (b->E) runs.push_back(b);
  if (b != To) return;
  for (const THtLineBlock* r : runs) FPaging->PassedRuns.insert(PagedRunKey(r));
}

void THtDocument::ResumePagingAfterEdit() {
  if (!FPaging) return;
  ++FPaging->PagingEdits;
  FPaging->OnlyNotesBelow.clear();
  FPaging->HoldersPage = -2;
  // Box building clears the marks of page breaks already taken, which
  // would break again before a box that goes on from an earlier page.
  std::vector<std::pair<TElement*, bool>> breaksTaken;
  auto each = [this](const std::function<void(TElement&)>& Fn) {
    std::vector<TElement*> stack{this};
    while (!stack.empty()) {
      TElement* e = stack.back();
      stack.pop_back();
      Fn(*e);
      for (TStyledHTMLNode* p : {e->Before, e->After})
        if (auto* pe = dynamic_cast<TElement*>(p)) stack.push_back(pe);
      for (int i = 0; i < e->Count(); ++i)
        if (TElement* c = AsElement(e->GetNodes()->Get(i))) stack.push_back(c);
    }
  };
  each([&](TElement& E) {
    if (E.HasFlag(efPBBeforeProcessed)) breaksTaken.push_back({&E, false});
    if (E.HasFlag(efPBAfterProcessed)) breaksTaken.push_back({&E, true});
  });
  // As paging begins: every box undrawn (the page marks them drawn from
  // the top down and stops at a box marked already, which would leave the
  // new content below it out), a whole layout at the page's width settles
  // what box building reads (table columns, intrinsic widths), then the
  // boxes.
  SetFlag(efCompletelyDrawn, false, false, true);
  FPaging->CarriedRuns.clear();
  RecalcStylesForWholeLayout();
  const float width = PageWidthPixels - float(PageMargins[1] + PageMargins[3]);
  const float height = PageHeightPixels - float(PageMargins[0] + PageMargins[2]);
  CalcSize(TRect(0, 0, RoundHalfEven(double(DPI()) * std::max(0.0f, width) / 96),
                 RoundHalfEven(double(DPI()) * std::max(0.0f, height) / 96)));
  CalcStyle(Styles.get());
  MarkAllForLayout();
  if (!FDocFlow) FDocFlow = std::make_unique<TFlow>(this);
  else FDocFlow->Reset();
  InnerWidth = width - OuterDeltaX() - InnerDeltaX();
  InnerHeight = height - OuterDeltaY() - InnerDeltaY();
  CalcBoxes(FDocFlow.get());
  BeforeCalcLayout();
  for (const auto& [e, after] : breaksTaken) e->IncludeFlag(after ? efPBAfterProcessed : efPBBeforeProcessed);
  // Box building took the edges of continued boxes back from their style.
  for (const auto* list : {&FPaging->DroppedTopEdges, &FPaging->DroppedBottomEdges})
    for (const TDroppedEdges& d : *list) {
      if (list == &FPaging->DroppedTopEdges) {
        d.E->MarginTop = 0;
        if (!d.MarginOnly) d.E->BorderTop = d.E->PaddingTop = 0;
      } else d.E->MarginBottom = d.E->BorderBottom = d.E->PaddingBottom = 0;
    }
  // A flow resumes at its first run not passed; a box counts as passed
  // only when all of its own flow was too, so that content an edit put
  // into a printed box is printed (descendants come after their ancestors
  // in the walk's order, and are settled first from its end). Runs a page
  // carried past those it printed, and not finished since, are carried
  // again to just before that first run, in their order, and the flow
  // resumes with them, as it would have without the edit.
  std::vector<TElement*> order;
  each([&](TElement& E) { order.push_back(&E); });
  std::unordered_set<const TElement*> unfinished;
  auto resume = [&](TFlow& F) {
    THtLineBlock* from = F.FirstBlock;
    THtLineBlock* stop = nullptr;
    std::vector<THtLineBlock*> carried;
    bool all = true;
    for (THtLineBlock* b = F.FirstBlock; b; b = b->NextBlock()) {
      if (!b->E || b->Hidden()) continue;
      const auto key = PagedRunKey(b);
      if (!FPaging->PassedRuns.count(key) && FPaging->CarriedKeys.count(key)) {
        carried.push_back(b);
        all = false;
        continue;
      }
      if (!FPaging->PassedRuns.count(key) || (b->E != F.Owner && unfinished.count(b->E))) {
        all = false;
        stop = b;
        break;
      }
      from = b->NextBlock();
    }
    for (THtLineBlock* c : carried) CarryRun(F, c, stop);
    if (!carried.empty()) from = carried.front();
    // Floats and absolute boxes after that run that earlier pages printed
    // whole go before where the flow resumes: laid out again, they would
    // show nothing and still take their room beside what follows them.
    if (stop) {
      std::vector<THtLineBlock*> printed;
      for (THtLineBlock* b = stop->NextBlock(); b; b = b->NextBlock())
        if (b->E && b->E != F.Owner && b->Has(trfOutofFlow) && carriable(*b->E) &&
            FPaging->PassedRuns.count(PagedRunKey(b)) && !unfinished.count(b->E))
          printed.push_back(b);
      for (THtLineBlock* p : printed) CarryRun(F, p, from);
      // So does text earlier pages printed after it (new markup put at the
      // start of a paragraph they printed, or printed in part): the flow
      // resumes with the new content, and the printed words, laid out
      // again after it, were printed twice.
      // Only the new content's own siblings, and only after content no page
      // printed any of.
      std::vector<THtLineBlock*> printedText;
      const TElement* holder = stop->E->Parent();
      const auto lo = FPaging->PrintedItems.lower_bound({stop->E, INT_MIN});
      const bool isNew = lo == FPaging->PrintedItems.end() || lo->first.first != stop->E;
      for (THtLineBlock* b = stop->NextBlock(); isNew && holder && b; b = b->NextBlock())
        if (b->E && b->IsText() && !b->Hidden() && b->E->Parent() == holder &&
            FPaging->PassedRuns.count(PagedRunKey(b)))
          printedText.push_back(b);
      for (THtLineBlock* t : printedText) CarryRun(F, t, from);
    }
    F.FirstNonPrintedBlock = from;
    return all;
  };
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if ((*it)->SelfFlow && !resume(*(*it)->SelfFlow)) unfinished.insert(*it);
  resume(*FDocFlow);
}

// Whether the page just drawn moved the print on. A page that printed
// nothing no page before it printed, and showed no more of a box cut at a
// page end, would be followed by the same page again. The first time in a
// paging, one more page places the first line that does not fit whatever
// the page holds (a layout that took an empty page for used kept that line
// off every page); after that paging ends there, so a layout that cannot
// place what is left costs a page or two, not pages without end. Pages that only go on showing the empty rest of cut boxes
// (a box a billion pixels tall) are bounded: after TPagingRun::kMaxBlankPages of them
// the rest of those boxes is taken as shown, and what follows them goes on.
bool THtDocument::MovedOn() {
  if (!FPaging) return false;
  if (FPaging->PrintedNew) {
    FPaging->BlankPages = 0;
    return true;
  }
  bool sliceShown = false;
  for (const auto& [e, s] : FPaging->PageSlices) sliceShown = sliceShown || (s.Page == Page && s.Full > s.Before);
  for (const auto& [e, p] : FPaging->InsetPlaces) sliceShown = sliceShown || p.PutOffPage == Page;
  if (!sliceShown) {
    if (FPaging->PlacingTried) return false;
    FPaging->PlacingTried = FPaging->PlaceNextLine = true;
    return true;
  }
  if (++FPaging->BlankPages >= TPagingRun::kMaxBlankPages) {
    FPaging->BlankPages = 0;
    for (auto& [e, p] : FPaging->InsetPlaces) p.AtTop = p.AtTop || p.PutOffPage == Page;
    for (auto& [e, s] : FPaging->PageSlices) {
      if (s.Page != Page) continue;
      s.Before = std::max(s.Before, s.Full - s.Here);
      // Its bottom edges go with the rest, or a border as tall would still
      // keep what follows off every page.
      auto* box = const_cast<TElement*>(e);
      if (box->MarginBottom == 0 && box->BorderBottom == 0 && box->PaddingBottom == 0) continue;
      FPaging->DroppedBottomEdges.push_back({box, box->MarginBottom, box->BorderBottom, box->PaddingBottom});
      box->MarginBottom = box->BorderBottom = box->PaddingBottom = 0;
    }
  }
  return true;
}

void THtDocument::EndPaging() {
  RestoreCarriedRuns();
  RestoreTopEdges();
  FPaging.reset();
  if (Surface) Surface->EndPaging();
}

void THtDocument::GeneratePagesForPrint(float APageWidthMM, float APageHeightMM, bool AFitInOnePage,
                                        int ATopOffset) {
  if (FInNewPageHandler) return;
  auto pass = [&] {
    FPageCountShown = false;
    BeginPaging(APageWidthMM, APageHeightMM, AFitInOnePage, ATopOffset);
    // A page that places nothing new ends the loop (NextPage answers false),
    // so this cannot run forever; the bound is a last guard.
    for (int guard = 0; guard < 100000 && NextPage(0); ++guard) {
    }
    EndPaging();
  };
  struct TForget {
    THtDocument& D;
    ~TForget() { D.FKnownPageCount = 0; }
  } forget{*this};
  FKnownPageCount = 0;
  pass();
  // Text naming the page count was laid out around the placeholder that
  // the surface replaced: centred or right-aligned, it stands off its
  // place. The pages are made again with the count written in; should
  // that change the count, once more, and if it still moves, the
  // placeholder's pages stand (their count is right).
  for (int again = 0; again < 2 && FPageCountShown && Surface; ++again) {
    const int counted = Surface->PageCount();
    if (counted == FKnownPageCount) return;
    FKnownPageCount = counted;
    pass();
    if (Surface->PageCount() == counted) return;
  }
  if (FKnownPageCount != 0 && Surface && Surface->PageCount() != FKnownPageCount) {
    FKnownPageCount = 0;
    pass();
  }
}

// --- Running elements and footnotes ----------------------------------------------------

namespace {

// Narrows what the flows of a note laid out at the origin print to the
// lines whose tops lie in [From, To), counted from the note's top (Top:
// where E's content starts): each line is printed on the one page its top
// falls on. A block holding lines is printed where any of them is.
void printNoteLines(TElement& E, float Top, float From, float To, int Depth) {
  TFlow* f = E.SelfFlow.get();
  if (!f || Depth > 64) return;
  THtLineBlock* first = nullptr;
  THtLineBlock* end = nullptr;
  for (const THtLineInfo& l : f->FLines) {
    if (!l.FirstBox || end) continue;
    const float top = Top + l.Y, bottom = top + l.Height;
    TElement* b = l.IsBlock ? l.FirstBox->E : nullptr;
    bool in = top >= From - 0.5f && top < To - 0.5f;
    if (b && b->SelfFlow && b->SelfFlow->FirstBlock) {
      in = bottom > From + 0.5f && top < To - 0.5f;
      if (in) printNoteLines(*b, Top + b->InnerRect().Top, From, To, Depth + 1);
    }
    if (in && !first) first = l.FirstBox;
    else if (!in && first) end = l.FirstBox;
  }
  f->FirstBlocktoPrint = first ? first : f->FirstBlock;
  f->LastBlocktoPrint = first ? end : f->FirstBlock;
}

}  // namespace

// The area holds every note the page's layout registered, as the bottom
// margin grew by each: the footer stands below it.
void THtDocument::MeasureFootnotes() {
  FNotesCalledOnPage.clear();
  float total = 0;
  for (TElement* e : FFootNotes) {
    const float full = LayoutRunning(e, false);
    const TPageSlice* slice = nullptr;
    if (FPaging)
      if (const auto it = FPaging->NoteSlices.find(e); it != FPaging->NoteSlices.end()) slice = &it->second;
    const bool sliced = slice && slice->Page == Page;
    total += float(RoundHalfEven(sliced ? slice->Here : full));
  }
  FFootnoteHeight = total;
}

// Drawn once the content is, as only then is it known which calls the page
// printed. A line may register a note and the box holding it then leave
// the page (an inline block or a table row that found no room below it
// moves on whole): the note is printed on the page its call moves to,
// whose layout registers it again, not here without its call as well.
//
// A note taller than the room its page left shows the lines its slice
// gives the page: the part earlier pages showed stands above the area, the
// rest below it, neither printed.
void THtDocument::DrawFootnotes() {
  THtDrawInfo di{};
  THtCanvas* G = Surface.get();
  const float areaTop = PageHeightPixels - float(PageMargins[2]) - float(PageMargins[0]) - FDocOffsetY;
  std::vector<const TElement*> drawn;
  float y = 0;
  // A paged document drawn once its paging ended has no slices or rests.
  TPagingRun ended;
  TPagingRun& run = FPaging ? *FPaging : ended;
  for (TElement* e : FFootNotes) {
    const bool rest = std::find(run.NoteRests.begin(), run.NoteRests.end(), e) != run.NoteRests.end();
    if (!rest && ShowsCall(e) &&
        std::find(FNotesCalledOnPage.begin(), FNotesCalledOnPage.end(), e) == FNotesCalledOnPage.end())
      continue;
    const float full = LayoutRunning(e, false);
    const auto slice = run.NoteSlices.find(e);
    const bool sliced = slice != run.NoteSlices.end() && slice->second.Page == Page;
    const float before = sliced ? slice->second.Before : 0, here = sliced ? slice->second.Here : full;
    if (sliced && here < full - 0.5f && !(slice->second.Column > 0) && e->Container && e->Container != e)
      slice->second.Column = e->Container->InnerWidth;
    const float w = e->OuterRect.Right - e->OuterRect.Left, outer = e->OuterRect.Bottom - e->OuterRect.Top;
    e->OuterRect = TRectF{float(PageMargins[3]), y - before, float(PageMargins[3]) + w, y - before + outer};
    const bool clip = G && (before > 0 || here < full - 0.5f);
    if (clip) {
      printNoteLines(*e, e->InnerRect().Top - e->OuterRect.Top, before, before + here, 0);
      // A line taller than a page is cut where the page ends.
      G->SaveState();
      G->IntersectClip(TRectF{-1e6f, areaTop + y, 1e6f, areaTop + y + here});
    }
    e->Draw(FDocFlow.get(), di);
    if (clip) G->RestoreState();
    if (rest && here > 0) run.PrintedNew = true;
    drawn.push_back(e);
    y += float(RoundHalfEven(here));
  }
  // A note registered by a line whose call this page did not print shows
  // nothing here: what its slice gave this page is not shown.
  for (auto it = run.NoteSlices.begin(); it != run.NoteSlices.end();) {
    if (it->second.Page == Page && std::find(drawn.begin(), drawn.end(), it->first) == drawn.end()) {
      it->second.Here = 0;
      if (std::find(run.NoteRests.begin(), run.NoteRests.end(), it->first) == run.NoteRests.end()) {
        it = run.NoteSlices.erase(it);
        continue;
      }
    }
    ++it;
  }
  FFootNotes.clear();
  FNotesCalledOnPage.clear();
}

void THtDocument::DrawRunningElement(TElement* E) {
  E->SetStyleCalculated(false);
  E->CalcStyle(Styles.get());
  LayoutRunning(E, true);
  THtDrawInfo di{};
  E->Draw(FDocFlow.get(), di);
  E->SetFlag(efCompletelyDrawn, true, false, true);
}

void THtDocument::DrawRunningElements() {
  if (FRunningElements.empty()) return;
  const bool hadContent = FPagingBreak;
  struct TRestore {
    THtDocument& D;
    bool Content;
    ~TRestore() {
      D.FCalculatingStyle = false;
      D.FPagingBreak = Content;
    }
  } restore{*this, hadContent};
  FCalculatingStyle = true;
  if (auto* section = dynamic_cast<TPageBreakElement*>(FCurrentSection)) {
    if (TElement* h = section->Header()) DrawRunningElement(h);
    if (TElement* f = section->Footer()) DrawRunningElement(f);
    return;
  }
  for (TElement* e : ChooseRunningElements()) DrawRunningElement(e);
}

// --- Painting services of paged output --------------------------------------------------

float BasePageBottom(THtDocument& Doc) {
  if (!Doc.Paged) return Doc.InnerRect().Bottom - Doc.FDocOffsetY;
  // The root's bottom border and padding stand on every page; its bottom
  // margin (often the last paragraph's, collapsed through the body) ends
  // the content only, and taken off every page it left no room on small
  // paper for a line that fits there.
  const float innerGap = Doc.OuterRect.Bottom - Doc.InnerRect().Bottom - std::max(0.0f, Doc.MarginBottom);
  return Doc.PageHeightPixels - Doc.FDocOffsetY - float(Doc.PageMargins[2]) - float(Doc.PageMargins[0]) -
         (std::isfinite(innerGap) ? innerGap : 0);
}

void BaseApplyPageOrientation(TElement& E) {
  if (!E.Document) return;
  const String& o = E.GetAttribute(u"orientation");
  if (o == u"portrait") E.Document->FNextPageOrientation = coPortrait;
  else if (o == u"landscape") E.Document->FNextPageOrientation = coLandscape;
}

void DrawAnchors(TElement& E, const THtDrawInfo&) {
  THtDocument* doc = E.Document;
  THtCanvas* G = SurfaceOf(E);
  if (!doc || !G || !doc->Paged || E.HasFlag(efDrawn)) return;
  const String& id = E.GetAttribute(u"id");
  if (id.empty()) return;
  for (const TRectF& piece : E.AllRects()) G->DrawLink(Moved(piece, E.SurfaceLeft(), E.SurfaceTop()), id, true);
}

void DrawLinkAreas(TElement& E) {
  THtDocument* doc = E.Document;
  THtCanvas* G = SurfaceOf(E);
  if (!doc || !G || !doc->Paged) return;
  const String href = E.GetAttribute(u"href");
  G->BeginLink(href, E.GetAttribute(u"title"));
  for (const TRectF& piece : E.AllRects()) G->DrawLink(Moved(piece, E.SurfaceLeft(), E.SurfaceTop()), href, false);
}

}  // namespace ht
