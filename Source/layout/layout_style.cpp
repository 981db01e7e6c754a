#include "layout/layout_style.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "css/styled_element_link.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "document/element.h"
#include "markup/node_list.h"

namespace ht {

const TBaseElementStyle* BaseStyleOf(const TStyledHTMLNode* N) {
  auto* facts = N && N->Style() ? N->Style()->AsElementStyleFacts() : nullptr;
  return facts ? &facts->Style() : nullptr;
}

TWhiteSpace WhiteSpaceOf(const TStyledHTMLNode* N) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  return s ? s->WhiteSpace : wsNormal;
}

TCSSWordBreak WordBreakOf(const TStyledHTMLNode* N) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  return s ? s->CalculatedWordBreak : wbNormal;
}

TCSSFlexDirection FlexDirectionOf(const TStyledHTMLNode* N) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  return s ? s->FlexDirection() : fdRow;
}

TCSSFlexWrap FlexWrapOf(const TStyledHTMLNode* N) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  return s ? s->FlexWrap() : fwNowrap;
}

float FlexGrowOf(const TStyledHTMLNode* N) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  return s ? s->FlexGrow() : 0.0f;
}

float FlexShrinkOf(const TStyledHTMLNode* N) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  return s ? s->FlexShrink() : 1.0f;
}

TMeasure FlexBasisOf(const TStyledHTMLNode* N) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  return s ? s->FlexBasis() : TMeasure();
}

namespace {

// The text-indent declaration a parent style's look-up finds, kept for the
// last parent asked: the flows of a row's cells, a list's items, a body's
// paragraphs come one after another under one parent, and each look-up
// walks that parent's ancestors to the root. Kept as the line-height memo
// is, for one layout pass of one document while no style or children list
// changed.
struct TParentIndentMemo {
  const void* Doc = nullptr;
  int Pass = -1;
  uint64_t Style = 0, Tree = 0;
  const TBaseElementStyle* Parent = nullptr;
  PCSSValue Found = nullptr;
};

// The text indent of N's style; none when it is 0 because no ancestor
// declares one or the one declared (a table's reset) is a zero length, as
// for most boxes.
std::optional<TMeasure> textIndent(const TStyledHTMLNode* N, const TBaseElementStyle* s) {
  const TElement* e = AsElement(const_cast<TStyledHTMLNode*>(N));
  if (!e || !e->Document || !s->FElement || s->IsSet(cspTextIndent) || s->Transitions) return s->TextIndent();
  const IStyledElement* up = s->FElement->StyleParent();
  const TBaseElementStyle* parent = up ? up->ElementStyle() : nullptr;
  if (!parent) return s->TextIndent();
  thread_local TParentIndentMemo memo;
  const int pass = e->Document->FLayoutPassNumber;
  const uint64_t style = StyleChangeStamp(), tree = ChildListChangeStamp();
  if (memo.Doc != e->Document || memo.Pass != pass || memo.Style != style || memo.Tree != tree ||
      memo.Parent != parent)
    memo = {e->Document, pass, style, tree, parent, parent->FindProp(cspTextIndent, true)};
  const PCSSValue v = memo.Found;
  if (!v || (!v->Measure.Calc && v->Measure.FValue == 0 && v->Measure.FMUnit != muPercent)) return std::nullopt;
  // As the look-up from this style would give it: the ancestor's value, a
  // percentage of this box's own width.
  TMeasure m;
  s->GetMeasure(cspTextIndent, m, nullptr, false, false);
  m.Parent = s->FElement->InnerWidthRef();
  m.FValue = v->Measure.FValue;
  m.FMUnit = v->Measure.FMUnit;
  m.Flags = v->Measure.Flags;
  m.Calc = v->Measure.Calc;
  return m;
}

// Whether M depends on its percentage base: a percentage, or a calc()
// holding one.
bool percentBased(const TMeasure& M) {
  if (M.FMUnit == muPercent) return true;
  if (M.Calc)
    for (const TCSSToken& t : *M.Calc)
      if (t.CType == ctPercentage) return true;
  return false;
}

}  // namespace

int TextIndentOf(const TStyledHTMLNode* N, bool* Percent) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  if (!s) return 0;
  const std::optional<TMeasure> m = textIndent(N, s);
  if (Percent) *Percent = m && percentBased(*m);
  // Held far inside the int range: lines add the indent to their widths and
  // offsets in ints, and an indent of 3e9 px wrapped them round.
  constexpr int kIndentLimit = 1 << 26;
  int indent = m ? std::clamp(m->ToIntPixels(), -kIndentLimit, kIndentLimit) : 0;
  if (s->Display() == dsListItem && s->ListStylePosition() == lspInside && s->ListStyleType() != lstNone)
    indent += 20;
  return indent;
}

bool SetWidthOf(const TStyledHTMLNode* N, float& Px, bool* Percent, const float* Base) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  // A size the style does not declare is auto: the look-up would say so
  // after building its measure, for most boxes several times per pass.
  if (!s || !s->PropertySet.test(cspWidth)) return false;
  TMeasure w = s->Width();
  if (w.GetAuto()) return false;
  // A percentage inside calc() is a share of the same base.
  if (Base && percentBased(w)) w.Parent = Base;
  Px = w.ToPixels();
  if (!std::isfinite(Px)) return false;
  if (Percent) *Percent = percentBased(w);
  return true;
}

TBoxSizing BoxSizingOf(const TStyledHTMLNode* N) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  return s ? s->BoxSizing() : bsContentbox;
}

float SizingEdgesY(const TStyledHTMLNode* N) {
  const TBoxSizing sizing = BoxSizingOf(N);
  if (sizing != bsBorderbox && sizing != bsPaddingbox) return 0;
  const IElementStyleFacts* st = N->Style();
  float e = st && st->HasGroup(IElementStyleFacts::TEdgeGroup::Padding) ? N->PaddingTop + N->PaddingBottom : 0.0f;
  if (sizing == bsBorderbox && st && st->HasGroup(IElementStyleFacts::TEdgeGroup::Border))
    e += N->BorderTop + N->BorderBottom;
  return e;
}

bool SetHeightOf(const TStyledHTMLNode* N, float& Px, bool* Percent, const float* Base) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  if (!s || !s->PropertySet.test(cspHeight)) return false;  // auto, as for the width
  TMeasure h = s->Height();
  if (h.GetAuto()) return false;
  if (Base && percentBased(h)) h.Parent = Base;
  Px = h.ToPixels();
  if (!std::isfinite(Px)) return false;
  if (Percent) *Percent = percentBased(h);
  return true;
}

bool SetInsetOf(const TStyledHTMLNode* N, int Side, float& Px, const float* Base) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  if (!s) return false;
  TMeasure m = Side == 0 ? s->Top() : Side == 1 ? s->Right() : Side == 2 ? s->Bottom() : s->Left();
  if (m.GetAuto()) return false;
  if (Base && percentBased(m)) m.Parent = Base;
  Px = m.ToPixels();
  return std::isfinite(Px);
}

bool SetLineHeightOf(const TStyledHTMLNode* N, int& Px) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  if (!s) return false;
  const TMeasure lh = s->LineHeight();
  if (lh.GetAuto() || lh.Has(mfInitial)) return false;
  Px = lh.ToIntPixels();
  return true;
}

int TabIntervalOf(const TStyledHTMLNode* N) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  return s ? s->TabInterval().ToIntPixels() : 0;
}

bool FixedMaxWidthOf(const TStyledHTMLNode* N, float& Px) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  if (!s || !s->PropertySet.test(cspMaxWidth)) return false;  // none, as for the width
  const TMeasure m = s->MaxWidth();
  if (m.GetAuto() || m.FMUnit == muPercent) return false;
  Px = m.ToPixels();
  return std::isfinite(Px);
}

bool FixedMinWidthOf(const TStyledHTMLNode* N, float& Px) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  if (!s || !s->PropertySet.test(cspMinWidth)) return false;  // auto, as for the width
  const TMeasure m = s->MinWidth();
  if (m.GetAuto() || m.FMUnit == muPercent) return false;
  Px = m.ToPixels();
  return std::isfinite(Px);
}

bool HasTabStops(const TStyledHTMLNode* N) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  return s && s->TabStops() != nullptr;
}

namespace {

bool setMeasure(const TMeasure& m, float& Px) {
  if (m.GetAuto()) return false;
  Px = m.ToPixels();
  return std::isfinite(Px);
}

}  // namespace

bool SetMaxWidthOf(const TStyledHTMLNode* N, float& Px) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  return s && setMeasure(s->MaxWidth(), Px);
}

bool SetMaxHeightOf(const TStyledHTMLNode* N, float& Px) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  return s && setMeasure(s->MaxHeight(), Px);
}

float ZoomOf(const TStyledHTMLNode* N) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  return s && std::isfinite(s->Zoom) && s->Zoom > 0 ? s->Zoom : 1.0f;
}

namespace {

float finitePx(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

}  // namespace

bool TextValuesOf(const TStyledHTMLNode* N, TTextValues& V) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  if (!s) return false;
  const TMeasure word = s->WordSpacing(), letter = s->LetterSpacing();
  const float wordPx = word.ToPixels(), letterPx = letter.ToPixels();
  V.WordSpacing = std::isfinite(wordPx) && !word.GetAuto() ? wordPx : 0.0f;
  V.LetterSpacing = std::isfinite(letterPx) && !letter.GetAuto() ? letterPx : 0.0f;
  V.RTL = s->Direction() == cdRTL;
  V.Overflow = s->TextOverflow();
  V.WritingMode = s->WritingMode();
  V.DecorationStyle = s->TextDecorationStyle();
  return true;
}

TCSSTextTransform TextTransformOf(const TStyledHTMLNode* N) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  return s ? s->TextTransform() : cttNone;
}

TVAlign VAlignOf(const TStyledHTMLNode* N) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  return s ? s->VerticalAlign() : vaBaseLine;
}

float FontSizePxOf(const TStyledHTMLNode* N) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  return s ? finitePx(s->FontSize().ToPixels()) : 0.0f;
}

namespace {

bool relativeUnit(TMeasureUnit U) {
  return U == muPercent || U == muVW || U == muVH || U == muVMin || U == muVMax;
}

// The font for a size already worked out; null for a size no font has.
THtFont* fontOfSize(TElementStyle& S, const TMeasure& Size) {
  const float px = Size.ToPixels();
  if (!std::isfinite(px) || px < 0) return nullptr;
  return S.GetFontOfSize(px);
}

}  // namespace

bool RelativeFontOf(const TStyledHTMLNode* N) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  return s && relativeUnit(s->FontSize().FMUnit);
}

THtFont* StyleFontOf(const TStyledHTMLNode* N) {
  TElementStyle* s = ElementStyleOf(N);
  return s ? fontOfSize(*s, s->FontSize()) : nullptr;
}

THtFont* LayoutFontOf(TElement* E) {
  if (!E) return nullptr;
  if (E->FLayoutFontKept) return E->FLayoutFont;
  // The font size walks the style's ancestors: it is worked out once for
  // the font and for whether the font is kept.
  TElementStyle* s = ElementStyleOf(E);
  if (s && static_cast<const TBaseElementStyle*>(s) == BaseStyleOf(E)) {
    const TMeasure size = s->FontSize();
    E->FLayoutFont = fontOfSize(*s, size);
    E->FLayoutFontKept = !relativeUnit(size.FMUnit);
    return E->FLayoutFont;
  }
  E->FLayoutFont = StyleFontOf(E);
  E->FLayoutFontKept = !RelativeFontOf(E);
  return E->FLayoutFont;
}

namespace {

// The holder's memo of inherited values, its key brought up to date: what
// was read under an older key is dropped.
TElement::TInheritedMemo& inheritedMemo(const TElement* Holder, const TBaseElementStyle* S) {
  TElement::TInheritedMemo& memo = Holder->Memos().Inherited;
  const uint64_t style = StyleChangeStamp(), tree = ChildListChangeStamp();
  const TDisplayStyle display = S->Display();
  const bool quirks = Holder->Document->IsQuirksMode();
  if (memo.Style != style || memo.Tree != tree || memo.Of != S || memo.Display != display || memo.Quirks != quirks) {
    memo.Style = style;
    memo.Tree = tree;
    memo.Of = S;
    memo.Display = display;
    memo.Quirks = quirks;
    memo.LineHeightKnown = memo.AlignKnown = false;
  }
  return memo;
}

}  // namespace

bool LayoutLineHeightOf(const TElement* E, TMeasure& M) {
  const TBaseElementStyle* s = BaseStyleOf(E);
  if (!s) return false;
  if (!E->Document) {
    M = s->LineHeight();
    return true;
  }
  // A text shares its parent's style, and so the parent's answer: only
  // the parent keeps it.
  const TElement* holder = E->IsText() && E->Parent() && BaseStyleOf(E->Parent()) == s ? E->Parent() : E;
  TElement::TInheritedMemo& memo = inheritedMemo(holder, s);
  if (!memo.LineHeightKnown) {
    memo.LineHeight = s->LineHeight();
    memo.LineHeightKnown = true;
  }
  M = memo.LineHeight;
  return true;
}

THAlign LayoutTextAlignOf(const TElement* E) {
  const TBaseElementStyle* s = BaseStyleOf(E);
  if (!s) return thStart;
  if (!E->Document) return s->TextAlign();
  TElement::TInheritedMemo& memo = inheritedMemo(E, s);
  const THAlign fallback = s->FElement ? s->FElement->DefaultTextAlign() : thLeft;
  const TCSSDirection direction = s->CalculatedDirection;
  if (!memo.AlignKnown || memo.AlignFallback != fallback || memo.AlignDirection != direction) {
    memo.Align = s->TextAlign();
    memo.AlignFallback = fallback;
    memo.AlignDirection = direction;
    memo.AlignKnown = true;
  }
  return memo.Align;
}

namespace {

float textLineHeight(const TMeasure& lh, float FontLineHeight) {
  if (lh.GetAuto() || lh.Has(mfInherit) || lh.Has(mfInitial)) return FontLineHeight;
  float v = lh.FMUnit == muNone && !lh.Calc ? lh.FValue * FontLineHeight : float(lh.ToIntPixels());
  if (!std::isfinite(v)) v = 0;
  return std::max(v, FontLineHeight);
}

}  // namespace

float TextLineHeightOf(const TStyledHTMLNode* N, float FontLineHeight) {
  const TBaseElementStyle* s = BaseStyleOf(N);
  return s ? textLineHeight(s->LineHeight(), FontLineHeight) : FontLineHeight;
}

float TextLineHeightOf(const TElement* E, float FontLineHeight) {
  TMeasure lh;
  return LayoutLineHeightOf(E, lh) ? textLineHeight(lh, FontLineHeight) : FontLineHeight;
}

}  // namespace ht
