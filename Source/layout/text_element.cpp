#include "layout/text_element.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include "canvas/canvas.h"
#include "canvas/font.h"
#include "document/children_changes.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "document/paint_services.h"
#include "layout/display_text_stamp.h"
#include "layout/flow.h"
#include "layout/layout_style.h"
#include "layout/text_items.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/numeric.h"

namespace ht {

const THtNodeClass TTextElement::ClassType{"TTextElement", &TElement::ClassType,
                                           CreateInstance<TTextElement, THtNode>};

namespace {

// The width of a tab under the container's tab stops, per tab character.
constexpr float kTabStopWidth = 24.0f;


std::atomic<uint64_t> displayTextChanges{1};

}  // namespace

uint64_t DisplayTextStamp() { return displayTextChanges.load(std::memory_order_relaxed); }
void NoteDisplayTextChange() { displayTextChanges.fetch_add(1, std::memory_order_relaxed); }

TTextElement::TTextElement() : TElement(false) {}

TTextElement::~TTextElement() = default;

void TTextElement::ApplyTextFlag(int TextFlag, bool Value) {
  if (TextFlag < 0 || TextFlag > 15) return;
  const uint16_t bit = uint16_t(1u << TextFlag);
  TextFlags = Value ? uint16_t(TextFlags | bit) : uint16_t(TextFlags & ~bit);
}

void TTextElement::SetParent(THtNode* Value) {
  SetOwnTextFlag(tfStyleKept, false);
  TElement::SetParent(Value);
}

void TTextElement::SetContent(StringView Value) {
  // Value may be a view of the content it replaces, read again after the
  // replacement: then a copy is set.
  const String& now = Content();
  if (!Value.empty() && !std::less<>()(Value.data(), now.data()) && std::less<>()(Value.data(), now.data() + now.size())) {
    const String copy(Value);
    SetContent(copy);
    return;
  }
  const bool changed = Content() != Value;
  // Text that stays neither empty nor blank leaves every selector and the
  // boxes around it as they were: only its runs and the lines holding them
  // change.
  const bool sameKind = !Content().empty() && !Value.empty() && IsBlankString(Content()) == IsBlankString(Value) &&
                        Tag().empty() && !HasFlag(efLineBreak);
  setText(Value);
  if (!changed) return;
  // Text a page handler sets where earlier pages printed is new content:
  // it prints at the print position, as new inner markup does. Its runs
  // keep their keys, and taken for printed the new text never was. So is
  // text an application sets between the pages it asks for.
  if (TElement* p = Parent(); p && p->Document && p->Document->FPaging &&
                              (p->Document->FInNewPageHandler || !p->Document->FPaging->Working)) {
    TPagingRun& run = *p->Document->FPaging;
    const TPagingRun::TRunKey lo{this, INT_MIN}, hi{this, INT_MAX};
    run.PassedRuns.erase(run.PassedRuns.lower_bound(lo), run.PassedRuns.upper_bound(hi));
    run.PrintedItems.erase(run.PrintedItems.lower_bound(lo), run.PrintedItems.upper_bound(hi));
  }
  // Otherwise new text changes its parent as a child added or removed
  // does: :empty may no longer hold, and the lines holding the old text
  // are laid out again (a partial layout for another edit kept the old
  // runs).
  if (sameKind) noteOwnTextChanged();
  else NoteChildrenChanged(Parent());
}

void TTextElement::noteOwnTextChanged() {
  // The parent is laid out again as after a restyle that changed its size:
  // with what contains it (the block whose lines hold the runs among them)
  // and what it contains, the rest keeping theirs.
  TElement* p = Parent();
  if (!p || p->HasFlag(efDestroying) || !p->Document || p->Document->FCalculatingStyle) return;
  THtDocument& doc = *p->Document;
  p->SetFlag(efNeedRecalc, true, true, true);
  doc.NeedRecalc.RequestMarked();
  doc.NeedRepaint = true;
  // Inside an inline the runs lie in the flow of the block that contains
  // it: that block is what is laid out again, and may be alone.
  TElement* root = p;
  if (DisplayOf(p) == dsInline)
    for (TElement* a = p->Parent(); a; a = a->Parent())
      if (a == p->Container) {
        root = a;
        break;
      }
  if (doc.FRelayoutRoots == 0 || (doc.FRelayoutRoots == 1 && doc.FRelayoutRoot == root)) {
    if (doc.FRelayoutRoots == 0) doc.FRelayoutRootByText = root == p;
    doc.FRelayoutRoot = root;
    doc.FRelayoutRoots = 1;
  } else {
    doc.FRelayoutRoots = 2;
  }
}

void TTextElement::setText(StringView Value) {
  DisplayText.Detach();
  TElement::SetContent(Value);
  SetOwnTextFlag(tfTextPrepared, false);
  if (auto* p = Parent(); p && p->Tag() == u"xtemplate") setTemplateText(Value);
}

TWhiteSpace TTextElement::WhiteSpace() const {
  if (HasFlag(efLineBreak)) return wsPreLine;
  return WhiteSpaceOf(this);
}

void TTextElement::FindContainer() {
  const TStyledHTMLNode* held = Container;
  TElement::FindContainer();
  TElement* p = Parent();
  auto* items = p && Container == p && held != p ? p->TextItemsIfAny() : nullptr;
  if (!items || !GroupsLooseText(*p)) return;
  // Compared, never read: a block freed while the text was away is no
  // item of its parent.
  for (TTextItemSlot& t : *items)
    if (t.Item.get() == held) Container = t.Item.get();
}

bool TTextElement::CalcStyle(TCSSStyleSheet* Styles) {
  // Text follows its parent: while the parent keeps its style from the last
  // pass (a restyled parent clears its flag until its children are done),
  // and this text still sits under it with the same shared style, the text
  // values, the container and the font are those of the last pass.
  TElement* p = Parent();
  if (StyleCalculated() && p && p->StyleCalculated() && HasTextFlag(tfStyleKept) &&
      (Tag().empty() || HasFlag(efLineBreak)))
    return false;
  // Kept from here until the text moves or takes another style object
  // (SetParent, sharedStyleChanged), as a pointer pair per text would be.
  SetOwnTextFlag(tfStyleKept, p != nullptr);
  TElement::CalcStyle(Styles);
  FindContainer();
  if (!Tag().empty() && !HasFlag(efLineBreak)) {
    IncludeFlag(efLineBreak);
    DisplayText.Detach();
    TElement::SetContent(u"\n");
    SetOwnTextFlag(tfTextPrepared, false);
    Empty = false;
  }
  SetOwnTextFlag(tfFontChanged, true);
  calcTextStyle();
  return false;
}

void TTextElement::calcTextStyle() {
  TextStyle.Reset();
  TTextValues v;
  if (!TextValuesOf(this, v)) return;
  TextStyle.WordSpacing = v.WordSpacing;
  TextStyle.LetterSpacing = v.LetterSpacing;
  TextStyle.Overflow = v.Overflow;
  TextStyle.RTL = v.RTL;
  TextStyle.WritingMode = v.WritingMode;
  TextStyle.DecorationStyle = v.DecorationStyle;
  TextStyle.Color = DefaultTextColor();
}

const THtCanvasClass* TTextElement::canvasClass() const {
  return Document && Document->CanvasClass ? Document->CanvasClass : HtDefaultCanvasClass;
}

float TTextElement::surfaceScale() const {
  if (Document && Document->Surface) {
    const float s = Document->Surface->CurrentScale();
    if (std::isfinite(s) && s > 0) return s;
  }
  return 1.0f;
}

void TTextElement::SplitIntoRuns() {
  // Records only, into a buffer kept for the thread's next text: a book's
  // hundreds of thousands of words each made an object here before.
  thread_local std::vector<THtTextRunSpan> spans;
  spans.clear();
  if (const THtCanvasClass* cc = canvasClass()) cc->SplitStringSpans(DisplayText, spans);
  else SplitTextRunSpans(DisplayText, spans);
  Runs.Assign(spans);
  // A very long text leaves no buffer of its size behind.
  if (spans.capacity() > 4096) std::vector<THtTextRunSpan>().swap(spans);
}

void TTextElement::prepareText() {
  // Capitalize is not applied; upper and lower case keep the length so
  // that runs index content and display text alike.
  const TCSSTextTransform t = TextTransformOf(this);
  if (t == cttUpperCase) DisplayText.Own(UpperCaseSameLength(Content()));
  else if (t == cttLowerCase) DisplayText.Own(LowerCaseSameLength(Content()));
  else DisplayText.Share(Content());
  NoteDisplayTextChange();
  SetOwnTextFlag(tfTextPrepared, true);
  SplitIntoRuns();
  // Measured by ApplyFont, which box building runs next: the font held
  // now is often not the one it resolves, and a text measured here was
  // measured again there.
  fRunsUnmeasured = true;
}

void TTextElement::measureRuns() {
  fRunsUnmeasured = false;
  if (!Runs.Split()) return;
  const THtCanvasClass* cc = canvasClass();
  const float scale = surfaceScale();
  const bool zero = !Font || !(Font->Height() > 0);
  for (int i = 0; i < Runs.Count(); ++i) {
    TTextRunRec& r = Runs[i];
    if (r.Flags().Contains(trfSpace)) continue;
    // Soft hyphens take no room (their runs hold nothing else).
    const String& text = DisplayText;
    const bool softHyphens = r.Start >= 1 && size_t(r.Start) <= text.size() && text[size_t(r.Start - 1)] == 0xAD;
    float w = zero || !cc || softHyphens ? 0.0f
                                         : cc->MeasureString(DisplayText, Font, TextStyle, scale, r.Start, r.Count);
    r.LogicalWidth = std::isfinite(w) ? w : 0.0f;
  }
  Runs.FontScale = scale;
}

void TTextElement::ApplyFont(float COpacity, bool ApplyColor) {
  const THtCanvasClass* cc = canvasClass();
  bool remeasure = Runs.Split() && !SameSingle(Runs.FontScale, surfaceScale()) && cc &&
                   !cc->GetFlags().Contains(hcfCacheTextWidth);
  THtFont* old = Font;
  if (HasTextFlag(tfFontChanged) || HasTextFlag(tfRelativeFont) || !Font) {
    SetOwnTextFlag(tfFontChanged, false);
    // A text shares its parent's style object, and a parent holds many
    // texts: resolving the font once per parent, kept until the parent's
    // next style pass, spares a family and key look-up per text.
    TElement* p = Parent();
    const TElementStyle* own = ElementStyleOf(this);
    if (p && own && own == ElementStyleOf(p)) {
      // A parent that works its font out now tells whether its size, which
      // is this text's, is relative, without a second look-up of the size.
      const bool asked = !p->FLayoutFontKept && BaseStyleOf(p) == BaseStyleOf(this);
      Font = LayoutFontOf(p);
      SetOwnTextFlag(tfRelativeFont, asked ? !p->FLayoutFontKept : RelativeFontOf(this));
    } else {
      Font = StyleFontOf(this);
      SetOwnTextFlag(tfRelativeFont, RelativeFontOf(this));
    }
  }
  if (Font != old || remeasure || fRunsUnmeasured) measureRuns();
  if (!ApplyColor) return;
  TextStyle.Opacity = COpacity;
  if (const TElementStyle* s = ElementStyleOf(this)) {
    TextStyle.Color = s->TextColor();
    TextStyle.DecorationColor = s->TextDecorationColor(TextStyle.Color);
    // Fonts are shared: the decoration lines are set again for each draw.
    if (Font) Font->SetStyle(s->CalculatedTextStyle);
  }
}

float TTextElement::LineHeight() const {
  const float fontLH = Font ? Font->LineHeight : 0.0f;
  if (!Font) return TextLineHeightOf(this, FontSizePxOf(this));
  return TextLineHeightOf(this, fontLH);
}

void TTextElement::CalcBoxes(TFlow* Flow) {
  if (HasFlag(efDestroying)) return;
  if (Content().empty()) Empty = true;
  if (Content().empty() || !Flow) {
    if (Content().empty()) LineBlocks.Clear();
    return;
  }
  if (!HasTextFlag(tfTextPrepared)) prepareText();
  Empty = DisplayText.empty();
  const TWhiteSpace ws = WhiteSpace();
  if (HasTextFlag(tfNearBlock)) SetOwnTextFlag(tfSpaceElement, ws == wsNormal && IsBlankString(DisplayText));
  // Next to a block, blank text under a collapsing mode builds nothing.
  if (HasTextFlag(tfNearBlock) && (ws == wsNormal || ws == wsNowrap) && IsBlankString(DisplayText) &&
      !HasFlag(efLineBreak)) {
    Empty = true;
    LineBlocks.Clear();
    return;
  }
  ApplyFont(1.0f, false);
  const auto [first, last] = measureSpaces();
  makeLineBlocks(Flow, first, last);
  Empty = LineBlocks.Count() == 0;
}

std::pair<int, int> TTextElement::measureSpaces() {
  int first = 0, last = Runs.Count() - 1;
  if (!Runs.Split()) return {first, last};
  const bool zero = !Font || !(Font->Height() > 0);
  const float spaceW = zero ? 0.0f : Font->SpaceWidth + TextStyle.LetterSpacing + TextStyle.WordSpacing;
  const bool tabStops = HasTabStops(Container);
  const TWhiteSpace ws = WhiteSpace();
  const bool collapsing = ws == wsNormal || ws == wsNowrap || ws == wsPreLine;
  auto run = [this](int i) { return &Runs[i]; };
  for (int i = 0; i < Runs.Count(); ++i) run(i)->SetFlags(run(i)->Flags() - THtTextRunFlags{trfHidden});
  if (collapsing) {
    if (HasTextFlag(tfLeftIsBlock))
      while (first <= last && run(first)->Flags().Contains(trfBlank)) ++first;
    if (HasTextFlag(tfRightIsBlock))
      while (last >= first && run(last)->Flags().Contains(trfBlank)) --last;
  }
  for (int i = first; i <= last; ++i) {
    TTextRunRec* r = run(i);
    const THtTextRunFlags rf = r->Flags();
    if (!rf.Contains(trfSpace) || rf.Contains(trfHidden)) continue;
    const bool stopTab = tabStops && rf.Contains(trfTab);
    const float unit = zero ? 0.0f : stopTab ? kTabStopWidth : spaceW;
    if (!rf.Contains(trfBlank) || ws == wsPre || ws == wsPreWrap) {
      r->LogicalWidth = float(r->Count) * unit;
      continue;
    }
    r->LogicalWidth = stopTab ? float(r->Count) * unit : unit;
    if (stopTab) continue;
    for (int j = i + 1; j < Runs.Count(); ++j) {
      TTextRunRec* n = run(j);
      const THtTextRunFlags nf = n->Flags();
      if (!nf.Contains(trfBlank) || (tabStops && nf.Contains(trfTab))) break;
      n->LogicalWidth = 0;
      n->SetFlags(nf + THtTextRunFlags{trfHidden});
    }
  }
  return {first, last};
}

void TTextElement::makeLineBlocks(TFlow* Flow, int First, int Last) {
  if (Last < First) {
    LineBlocks.Clear();
    return;
  }
  const TWhiteSpace ws = WhiteSpace();
  const bool lineBreakElement = HasFlag(efLineBreak);
  const bool tabStops = HasTabStops(Container);
  const TVAlign valign = DisplayOf(this) == dsInline ? VAlignOf(this) : vaBaseLine;
  const float height = Font ? LineHeight() : FontSizePxOf(this);
  // The leading of a line-height beyond the font's is split above and
  // below the text, so a run's baseline sits mid-way in its own height.
  const float ascent =
      Font ? Font->Ascent + std::max(0.0f, height - (Font->Ascent + Font->Descent)) / 2 : 0.0f;
  int used = 0;
  LineBlocks.Reserve(Last - First + 1);
  for (int i = First; i <= Last; ++i) {
    const TTextRunRec* r = &Runs[i];
    const THtTextRunFlags rf = r->Flags();
    if (rf.Contains(trfHidden) && !(rf.Contains(trfLineBreak) && (ws == wsPre || ws == wsPreWrap))) continue;
    THtLineBlock* b = used < LineBlocks.Count() ? LineBlocks.Get(used) : LineBlocks.CreateBlock(this);
    b->E = this;
    b->LogicalWidth = r->LogicalWidth;
    b->Start = r->Start;
    b->Bidi = r->Bidi();
    b->LogicalHeight = height;
    b->Ascent = ascent;
    b->VAlign = valign;
    b->Line = 0;
    b->Left = b->Top = 0;
    const bool blank = rf.Contains(trfBlank);
    THtTextRunFlags f = rf;
    int count = r->Count;
    switch (ws) {
      case wsNowrap:
        if (lineBreakElement) {
          f = THtTextRunFlags{trfText, trfLineBreak};
          b->LogicalWidth = 1;
        } else {
          f = f - THtTextRunFlags{trfBreakBefore, trfBreakAfter, trfLineBreak} + THtTextRunFlags{trfText};
        }
        if (blank) {
          count = 1;
          f.Include(trfCollapsible);
        }
        break;
      case wsPre:
        f = f - THtTextRunFlags{trfBreakBefore, trfBreakAfter} + THtTextRunFlags{trfText};
        if (f.Contains(trfLineBreak)) b->LogicalWidth = 0;
        break;
      case wsPreWrap:
        if (lineBreakElement) {
          f = f + THtTextRunFlags{trfText, trfLineBreak};
          b->LogicalWidth = 1;
        } else {
          f = f + THtTextRunFlags{trfText};
          if (f.Contains(trfLineBreak)) b->LogicalWidth = 1;
        }
        break;
      default:  // normal and pre-line
        if (lineBreakElement) {
          f = f + THtTextRunFlags{trfText, trfLineBreak};
          b->LogicalWidth = 1;
        } else if (ws == wsNormal) {
          f = f - THtTextRunFlags{trfLineBreak} + THtTextRunFlags{trfText};
        } else {
          f = f + THtTextRunFlags{trfText};
        }
        if (blank) {
          if (tabStops && rf.Contains(trfTab)) {
            f.Include(trfCollapsible);
          } else {
            count = 1;
            f.Exclude(trfTab);
            if (!lineBreakElement) f.Include(trfCollapsible);
          }
        }
        break;
    }
    b->Flags = f;
    b->SetOwnBidi(r->Bidi());
    b->Count = count;
    if (Flow->AddBlock(b)) ++used;
  }
  LineBlocks.Truncate(used);
}

}  // namespace ht

namespace ht {

// --- Layout and geometry -------------------------------------------------------------

bool TTextElement::CalcLayout() { return LineBlocks.First() != nullptr; }

float TTextElement::TextWidth(StringView S, int AFirstChar, int ALength) const {
  if (S.empty() || ALength == 0 || !Font || !(Font->Height() > 0)) return 0;
  if (AFirstChar < 1) AFirstChar = 1;
  if (ALength < 0 || size_t(AFirstChar - 1 + ALength) > S.size()) ALength = int(S.size()) - (AFirstChar - 1);
  if (ALength <= 0) return 0;
  bool cjk = false;
  for (int i = AFirstChar - 1; i < AFirstChar - 1 + ALength && !cjk; ++i) {
    const char16_t c = S[size_t(i)];
    cjk = (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
  }
  if (Font->Fixed && !cjk && Font->FixedCharWidth > 0) return float(ALength) * Font->FixedCharWidth;
  const THtCanvasClass* cc = canvasClass();
  if (!cc) return 0;
  const float w = cc->MeasureString(S, Font, TextStyle, surfaceScale(), AFirstChar, ALength);
  return std::isfinite(w) ? w : 0.0f;
}

THtLineBlock* TTextElement::SplitBlockAtChar(THtLineBlock* LB, int CharPos) {
  if (!LB || CharPos <= 0 || CharPos >= LB->Count) return LB;
  const int index = LineBlocks.IndexOf(LB);
  if (index < 0) return LB;
  const float firstWidth = TextWidth(DisplayText, LB->Start, CharPos);
  THtLineBlock* b = LineBlocks.InsertBlock(index + 1, this);
  b->Start = LB->Start + CharPos;
  b->Count = LB->Count - CharPos;
  b->LogicalWidth = std::max(0.0f, LB->LogicalWidth - firstWidth);
  b->Flags = LB->Flags;
  b->Bidi = LB->Bidi;
  b->LogicalHeight = LB->LogicalHeight;
  b->Ascent = LB->Ascent;
  b->VAlign = LB->VAlign;
  b->WordBreak = LB->WordBreak;
  b->StyleWhiteSpace = LB->StyleWhiteSpace;
  b->Line = LB->Line;
  THtLineBlock* next = LB->NextBlock();
  LB->SetNextBlock(b);
  b->SetNextBlock(next);
  LB->Count = CharPos;
  LB->LogicalWidth = firstWidth;
  return b;
}

THtLineBlock* TTextElement::SplitBlock(THtLineBlock* LB, float Offset) {
  if (!LB || LB->Count < 2 || LB->LogicalWidth < 8) return LB;
  const float average = LB->LogicalWidth / float(LB->Count);
  int n = average > 0 ? int(std::lround(Offset / average)) : 1;
  n = std::clamp(n, 1, LB->Count - 1);
  if (TextWidth(DisplayText, LB->Start, n) > Offset) {
    while (n > 1 && TextWidth(DisplayText, LB->Start, n) > Offset) --n;
    if (TextWidth(DisplayText, LB->Start, n) > Offset) return LB;
  } else {
    while (n + 1 <= LB->Count - 1 && TextWidth(DisplayText, LB->Start, n + 1) <= Offset) ++n;
  }
  return SplitBlockAtChar(LB, n);
}

namespace {

float scrolled(const TElement* E, bool Vertical) {
  if (!E->FOverflowData) return 0;
  return float(Vertical ? E->FOverflowData->VOffset : E->FOverflowData->HOffset);
}

}  // namespace

// Runs lie in the content box of the container whose flow placed them.
float TTextElement::GetRealLeft() const {
  const TElement* c = static_cast<const TElement*>(Container);
  if (!c || c == this) return 0;
  return c->RealLeft() + c->OuterRect.Left + c->LeftDelta() - scrolled(c, false);
}

float TTextElement::GetRealTop() const {
  const TElement* c = static_cast<const TElement*>(Container);
  if (!c || c == this) return 0;
  float t = c->RealTop() + c->OuterRect.Top + c->TopDelta() - scrolled(c, true);
  // A cell's or button's lines stand lower by its vertical alignment; every
  // other box keeps a VDelta of 0.
  t += c->VDelta;
  return t;
}

TRectF TTextElement::Rects(int Line) const {
  const int want = StartLine() + Line;
  for (int i = 0; i < LineBlocks.Count(); ++i) {
    const THtLineBlock* b = LineBlocks.Get(i);
    if (b->Line < want) continue;
    TRectF r = b->R();
    for (int j = i + 1; j < LineBlocks.Count(); ++j) {
      const THtLineBlock* n = LineBlocks.Get(j);
      if (n->Line != b->Line) break;
      r.Right = std::max(r.Right, n->X() + n->XSize());
    }
    return r;
  }
  return TRectF();
}

std::vector<TRectF> TTextElement::AllRects() const {
  const int count = std::max(0, EndLine() - StartLine()) + 1;
  const int runs = LineBlocks.Count();
  std::vector<TRectF> out(static_cast<size_t>(count));
  for (int i = 1; i < runs; ++i)
    if (LineBlocks.Get(i)->Line < LineBlocks.Get(i - 1)->Line) {
      // Runs out of line order: no single forward walk finds each line's.
      for (int l = 0; l < count; ++l) out[size_t(l)] = Rects(l);
      return out;
    }
  // Runs in line order: each line's piece starts at the first run at or
  // past it, which one forward walk meets in turn.
  const int start = StartLine();
  int i = 0, done = -1;
  TRectF group;
  for (int l = 0; l < count; ++l) {
    while (i < runs && LineBlocks.Get(i)->Line < start + l) ++i;
    if (i == runs) break;
    if (i != done) {
      const THtLineBlock* b = LineBlocks.Get(i);
      group = b->R();
      for (int j = i + 1; j < runs; ++j) {
        const THtLineBlock* n = LineBlocks.Get(j);
        if (n->Line != b->Line) break;
        group.Right = std::max(group.Right, n->X() + n->XSize());
      }
      done = i;
    }
    out[size_t(l)] = group;
  }
  return out;
}

}  // namespace ht

namespace ht {

void TTextElement::Draw(TFlow* Flow, const THtDrawInfo& DI) { HtPaintServices().TextDraw(*this, Flow, DI); }
void TTextElement::DrawRun(TFlow* Flow, THtLineBlock* Block, const THtDrawInfo& DI) {
  HtPaintServices().TextDrawRun(*this, Flow, Block, DI);
}

}  // namespace ht
