// Overflow data and element scroll bars: creation, ranges after layout and
// placement before a paint.
#include "layout/overflow_data.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "canvas/canvas.h"
#include "document/document.h"
#include "platform/rtl/numeric.h"

namespace ht {

namespace {
uint64_t scrollChanges = 1;
}  // namespace

uint64_t ScrollOffsetStamp() { return scrollChanges; }

namespace {

bool scrolls(TElementOverflow o) { return o == eoScroll || o == eoAuto; }

int round(float v) { return RoundHalfEven(v); }

}  // namespace

TOverflowData::TOverflowData(TElement* E) : Element(E) {
  THtDocument* doc = E ? E->Document : nullptr;
  if (!doc || !doc->Control) return;
  HBar = doc->Control->CreateScrollBar();
  HBar->SetVisible(false);
  HBar->SetKind(ui::sbHorizontal);
  HBar->OnChange = [this] { Change(); };
  HBar->SetTabStop(false);
  VBar = doc->Control->CreateScrollBar();
  VBar->SetVisible(false);
  BarThickness = VBar->Height();
  VBar->SetKind(ui::sbVertical);
  VBar->OnChange = [this] { Change(); };
  VBar->SetTabStop(false);
}

TOverflowData::~TOverflowData() = default;

bool TOverflowData::setOffset(int& Offset, ui::TScrollBar* Bar, int Value) {
  // Never below 0, also when the bar's range is smaller than its page.
  if (Bar) Value = std::min(Value, Bar->Max() - Bar->PageSize());
  Value = std::max(Value, 0);
  if (Value == Offset) return false;
  if (Bar) {
    // Moving the bar from here must not come back as the user's scroll.
    std::function<void()> handler = std::move(Bar->OnChange);
    Bar->OnChange = nullptr;
    Bar->SetPosition(Value);
    Bar->OnChange = std::move(handler);
  }
  Offset = Value;
  ++scrollChanges;
  return true;
}

void TOverflowData::SetHOffset(int Value) {
  if (setOffset(HOffset, HBar.get(), Value) && Element && Element->Document) Element->Document->Repaint();
}

void TOverflowData::SetVOffset(int Value) {
  if (setOffset(VOffset, VBar.get(), Value) && Element && Element->Document) Element->Document->Repaint();
}

void TOverflowData::Change() {
  if (VBar) SetVOffset(VBar->Position());
  if (HBar) SetHOffset(HBar->Position());
  if (!Element || !Element->Document) return;
  Element->Document->NeedRepaint = true;
  Element->RunImmediateEvent(u"scroll");
}

void TOverflowData::Updatepos() {
  TElement* e = Element;
  THtDocument* doc = e ? e->Document : nullptr;
  if (!HBar || !VBar || !doc) return;
  if (!e->Visible() || doc->Paged) {
    HBar->SetVisible(false);
    VBar->SetVisible(false);
    return;
  }
  const TRectF b = e->BorderRect();
  const TPoint topLeft = e->ClientToDestCanvas(TPoint(round(b.Left), round(b.Top)));
  const TPoint bottomRight = e->ClientToDestCanvas(TPoint(round(b.Right), round(b.Bottom)));
  const float scale = doc->Surface ? doc->Surface->ScaleFactor() : 1.0f;
  IElementStyleFacts* style = e->Style();
  const TElementOverflow ox = style ? style->OverflowX() : eoVisible;
  const TElementOverflow oy = style ? style->OverflowY() : eoVisible;
  const bool showH = ox == eoScroll || (ox == eoAuto && HBar->PageSize() < HBar->Max());
  const bool showV = oy == eoScroll || (oy == eoAuto && VBar->PageSize() < VBar->Max());
  HBar->SetVisible(showH);
  VBar->SetVisible(showV);
  if (showH) {
    const int left = topLeft.X, top = bottomRight.Y - HBar->Height();
    const int width = round(float(round(e->CalcWidth())) * scale) - (showV ? VBar->Width() : 0);
    if (left != HBar->Left() || top != HBar->Top() || width != HBar->Width())
      HBar->SetWindowPos(left, top, width, BarThickness);
  }
  if (showV) {
    const int left = bottomRight.X - VBar->Width(), top = topLeft.Y;
    const int height = round((e->InnerHeight + e->PaddingTop + e->PaddingBottom) * scale);
    if (left != VBar->Left() || top != VBar->Top() || height != VBar->Height()) {
      VBar->SetWindowPos(left, top, BarThickness, height);
      doc->NeedRepaint = true;
    }
  }
}

// --- The element's side -----------------------------------------------------------------

void TElement::UpdateOverflow() {
  IElementStyleFacts* style = Style();
  if (!style || IsText()) return;
  const TElementOverflow ox = style->OverflowX(), oy = style->OverflowY();
  if ((scrolls(ox) || scrolls(oy)) && !FOverflowData && Document && Document->Control) {
    FOverflowData = std::make_unique<TOverflowData>(this);
    SetFlag(efHasOverflow, true, true, false);
    Document->NoteScrollSubject(this);
    NoteTreeChange();  // caches kept against the tree see the new bars
  }
  TOverflowData* od = FOverflowData.get();
  if (!od) return;
  // Moved under other ancestors since it was made: they are marked too.
  if (TStyledHTMLNode* p = StyledParent(); p && !p->HasFlag(efHasOverflow)) SetFlag(efHasOverflow, true, true, false);
  od->VVisible = false;
  od->HVisible = false;
  ui::TScrollBar* v = od->VBar.get();
  ui::TScrollBar* h = od->HBar.get();
  if (!v || !h) return;
  if (scrolls(oy)) {
    if (ContentHeight > InnerHeight) {
      const int page = std::max(0, round(InnerHeight));
      v->SetPageSize(0);
      v->SetLargeChange(std::max(1, page));
      v->SetMax(round(std::max({ContentHeight, float(page), 0.0f})));
      v->SetPageSize(page);
      od->VVisible = true;
    } else {
      v->SetPageSize(0);
      v->SetLargeChange(std::max(1, round(InnerHeight)));
      const int all = std::max(0, round(CalcHeight()));
      v->SetMax(all);
      v->SetPageSize(all);
      od->VVisible = oy == eoScroll;
    }
  }
  float room = CalcWidth() - OuterDeltaX();
  if (od->VVisible && v->PageSize() < v->Max()) room -= float(v->Width());
  if (ox == eoScroll || (ox == eoAuto && ContentWidth - 1 > room)) {
    const int content = round(ContentWidth);
    h->SetPageSize(0);
    h->SetLargeChange(std::max(0, content));
    h->SetMax(std::max(0, content));
    h->SetPageSize(std::max(1, std::min(round(CalcWidth()), content)));
    od->HVisible = true;
    if (od->VVisible) {
      const int page = std::max(0, round(InnerHeight - float(h->Height())));
      v->SetPageSize(0);
      v->SetLargeChange(std::max(1, page));
      v->SetPageSize(page);
    }
  } else {
    h->SetMax(h->PageSize());
  }
}

void TElement::UpdateScrollBars() {
  // While a selection is under way every text must recompute its range,
  // and once one ended every text must drop its mark: the whole displayed
  // tree is walked then. Otherwise the document goes to its listed
  // elements alone.
  THtDocument* doc = Document;
  const TDocSelection* sel = doc ? &doc->Selection : nullptr;
  const bool selecting = sel && doc->EnableSelection && sel->StartElement() && sel->EndElement();
  if (doc == this) {
    if (!selecting && !doc->FScrollWalkDue) return doc->UpdateScrollSubjects();
    doc->FScrollWalkDue = false;
  }
  if (FOverflowData) FOverflowData->Updatepos();
  // A hidden child has nothing to move (showing it again takes a layout
  // pass before the next paint).
  for (int i = 0; i < Count(); ++i) {
    TElement* c = AsElement(FNodes->Get(i));
    if (!c || (c->Style() && c->Style()->Display() == dsNone)) continue;
    c->UpdateScrollBars();
  }
}

namespace {

// Whether the whole-tree pass from Doc would reach E: E stands in Doc's
// tree, neither E nor an ancestor is hidden, and every ancestor goes on
// into its children.
bool reachedByPass(const THtDocument* Doc, const TElement* E) {
  for (const TElement* e = E; e != Doc; e = e->Parent()) {
    if (!e || e->Document != Doc) return false;
    if (e != E && !e->ScrollPassEntersChildren()) return false;
    if (IElementStyleFacts* style = e->Style(); style && style->Display() == dsNone) return false;
  }
  return true;
}

}  // namespace

void THtDocument::UpdateScrollSubjects() {
  if (FOverflowData) FOverflowData->Updatepos();
  if (FScrollSubjects.empty()) return;
  // Moving a bar or a control calls out to the host, which may delete
  // elements: the list is copied, and each one is looked up again before
  // it is touched.
  const std::vector<TElement*> subjects = FScrollSubjects;
  for (TElement* e : subjects) {
    if (!e || !FScrollSubjectAt.contains(e) || !reachedByPass(this, e)) continue;
    // Where the whole-tree pass would have gone on into the children, the
    // children listed have their own turn: only the element's own bars.
    if (!e->ScrollPassEntersChildren()) e->UpdateScrollBars();
    else if (e->FOverflowData) e->FOverflowData->Updatepos();
  }
}

int TElement::VScrollBarWidth() const {
  const TOverflowData* od = FOverflowData.get();
  return od && od->VVisible && od->VBar ? od->VBar->Width() : 0;
}

int TElement::HScrollBarHeight() const {
  const TOverflowData* od = FOverflowData.get();
  return od && od->HVisible && od->HBar ? od->HBar->Height() : 0;
}

}  // namespace ht
