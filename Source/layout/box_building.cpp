// Box building: every displayed element becomes runs in the flow of the
// block container that lays them out. A block-level box is one run there
// and opens a flow of its own for its children; an inline element is an
// opening and a closing run around its children's runs in the same flow.
#include <algorithm>
#include <cmath>

#include "canvas/font.h"
#include "css/float_bands.h"
#include "document/document.h"
#include "document/element.h"
#include "layout/flow.h"
#include "layout/layout_internal.h"
#include "layout/layout_style.h"
#include "layout/text_element.h"
#include "layout/text_items.h"

namespace ht {

namespace {

constexpr uint32_t kWidthFixed = 0x1;
constexpr uint32_t kWidthDefinite = 0x2;
constexpr uint32_t kHeightFixed = 0x100;

TElement* elementOf(TStyledHTMLNode* N) { return AsElement(N); }

// The flow a pseudo-element's runs go to: its container's own flow.
TFlow* containerFlow(TElement* E) {
  TElement* c = elementOf(E->Container);
  return c && c != E ? c->EnsureSelfFlow() : nullptr;
}

// Builds an inline element's ::before or ::after (P, when there is one): a
// pseudo-element whose container is inline builds into the flow of that
// container's container, as the element's own runs do.
void inlinePseudoBoxes(TElement* P) {
  if (!P) return;
  TElement* c = elementOf(P->Container);
  if (c && c != P && DisplayOf(c) == dsInline) {
    TElement* outer = elementOf(c->Container);
    P->CalcBoxes(outer && outer != c ? outer->EnsureSelfFlow() : nullptr);
  } else {
    P->CalcBoxes(containerFlow(P));
  }
}

THtLineBlock* reusedRun(TElement* E, int Index) {
  while (E->LineBlocks.Count() <= Index) E->LineBlocks.CreateBlock(E);
  THtLineBlock* b = E->LineBlocks.Get(Index);
  b->E = E;
  b->Flags = THtTextRunFlags();
  b->Line = 0;
  b->Left = b->Top = 0;
  return b;
}

// A replaced element displayed inline is one atomic run, sized from its
// intrinsic size (keeping its aspect when it asks to) and its CSS sizes.
void replacedInlineBoxes(TElement& E, TFlow* Flow) {
  const float minW = E.MinWidth(), maxW = E.MaxWidth(), minH = E.MinHeight(), maxH = E.MaxHeight();
  // The minimum wins over the maximum.
  auto clampW = [&](float w) { return std::max(std::min(w, maxW), minW); };
  auto clampH = [&](float h) { return std::max(std::min(h, maxH), minH); };
  float iw = 0, ih = 0, ratio = 1;
  bool keep = false;
  if (E.GetIntrinsicSize(iw, ih, keep)) {
    const float k = ZoomOf(&E) * (E.Document && E.Document->FShrinkFactor > 0 ? E.Document->FShrinkFactor : 1.0f);
    if (ih > 0.01f) ratio = iw / ih;
    E.InnerWidth = clampW(iw * k);
    E.InnerHeight = clampH(ih * k);
  } else {
    E.InnerWidth = E.InnerHeight = 0;
  }
  float wc = 0, hc = 0;
  const bool wSet = SetWidthOf(&E, wc), hSet = SetHeightOf(&E, hc);
  if (wSet && hSet) {
    if (BoxSizingOf(&E) == bsBorderbox) wc -= E.InnerDeltaX(), hc -= E.InnerDeltaY();
    if (E.SizeFlags & kWidthDefinite) E.InnerWidth = clampW(wc);
    if (E.SizeFlags & sfHeightDefinite) E.InnerHeight = clampH(hc);
  } else if (wSet) {
    if (E.SizeFlags & kWidthDefinite) {
      E.InnerWidth = clampW(std::round(wc));
      if (keep && ratio != 0) E.InnerHeight = clampH(E.InnerWidth / ratio);
    }
  } else if (hSet) {
    if (E.SizeFlags & sfHeightDefinite) {
      E.InnerHeight = clampH(std::round(hc));
      if (keep) E.InnerWidth = E.InnerHeight * ratio;
    }
  }
  auto sane = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, NoSizeLimit) : 0.0f; };
  E.InnerWidth = sane(E.InnerWidth);
  E.InnerHeight = sane(E.InnerHeight);
  E.ContentWidth = E.InnerWidth;
  E.ContentHeight = E.InnerHeight;
  THtLineBlock* run = reusedRun(&E, 0);
  run->Start = 1;
  run->Count = 1;
  run->LogicalWidth = E.InnerWidth + E.InnerDeltaX() + E.OuterDeltaX();
  run->LogicalHeight = E.InnerHeight + E.InnerDeltaY() + E.OuterDeltaY();
  run->Ascent = run->LogicalHeight;
  run->VAlign = VAlignOf(&E);
  run->SetOwnBidi(bdNeutral);
  if (Flow) Flow->AddBlock(run);
  if (auto* a = elementOf(E.After)) a->CalcBoxes(containerFlow(a));
}

// Whether E's flow may go on from where its last line pass ended: E is
// the block a fresh block was appended to, last, with nothing else marked
// since the last layout, and its chain, lines and the content's reach are
// those that layout left, ending in a block alone on its line.
bool resumesAppend(TElement& E) {
  THtDocument* d = E.Document;
  if (!d || d->FAppendResume != &E || !d->BoxPrepareEpoch || !E.SelfFlow || E.Before || E.After) return false;
  const TFlow& f = *E.SelfFlow;
  if (!f.FResume) return false;
  const TFlow::TResumePoint& r = *f.FResume;
  if (!r.Valid || r.Run + 1 != d->FLayoutRuns || !r.Last || f.LastBlock != r.Last || r.Last->NextBlock() ||
      r.Last->Hidden() || !r.Last->Has(trfBlock) || r.Last->Has(trfOutofFlow) || f.HoldsPercentMargins ||
      f.IndentIsPercent || r.End.Line < 0 || size_t(r.End.Line) >= f.FLines.size())
    return false;
  TElement* c = d->FAppendResumeChild;
  const THtNodeList* l = E.ChildNodeList();
  if (!c || c->Parent() != &E || !l || l->Count() < 2 || l->List()[l->Count() - 1] != c || c->LineBlocks.Count() > 0)
    return false;
  if (!r.Last->E || r.Last->E->Parent() != &E) return false;
  if (const TBlockFloats* fm = E.FloatMapIfAny(); fm && fm->HoldsFloats()) return false;
  const IElementStyleFacts* st = E.Style();
  if (!st || st->OverflowX() != eoVisible || st->OverflowY() != eoVisible) return false;
  // The content's reach is added again as it was: a listed box would be
  // missing from the pass's list.
  const TElement::TLayoutMemo& m = E.LayoutMemoRead();
  return m.Valid && m.ReachKnown && !m.Reach.Listed;
}

// How box building treats a block: builds it afresh, keeps its last
// layout whole, takes back the content its last build left in its flow, or
// builds only a child appended behind the chain it left.
enum class TBuildMode { bmBuild, bmKeep, bmTakeBack, bmResume };

TBuildMode buildModeOf(TElement& E) {
  if (E.KeepsLayout()) return TBuildMode::bmKeep;
  if (E.SelfFlow && E.TakeBackBuiltContent()) return TBuildMode::bmTakeBack;
  if (resumesAppend(E)) return TBuildMode::bmResume;
  return TBuildMode::bmBuild;
}

}  // namespace

void TElement::HideControls() {
  const THtNodeList* l = ChildNodeList();
  for (int i = 0; l && i < l->Count(); ++i)
    if (TElement* c = AsElement(static_cast<THtNode*>(l->List()[i]))) c->HideControls();
}

void TElement::CalcChildBoxes(TFlow* Flow) {
  if (FTextItem) {
    BuildTextItemContent(*this, Flow);
    return;
  }
  if (GroupsLooseText(*this)) {
    BuildFlexChildBoxes(*this, Flow);
    return;
  }
  if (FRare) DropTextItems(false);
  // Straight from the list's array, its length read again for each child:
  // every box of every pass comes through here.
  const THtNodeList* l = ChildNodeList();
  bool prepared = true;
  for (int i = 0; l && i < l->Count(); ++i) {
    TElement* c = AsElement(static_cast<THtNode*>(l->List()[i]));
    if (!c) continue;
    if (!c->IsText() && DisplayOf(c) == dsNone) {
      c->HideControls();
    } else {
      c->CalcBoxes(Flow);
      if (!c->IsText()) prepared = c->PrepareBuiltBox() && prepared;
    }
  }
  NoteChildrenPrepared(l, prepared);
}

void TElement::CalcBoxes(TFlow* Flow) {
  if (HasFlag(efDestroying)) return;
  DecideKeepLayout();
  // A kept box's size facts and sizes are those its last layout left.
  if (!KeepsLayout()) {
    ++BoxesBuiltCount();
    CalcSizeFlags(true);
    ContentWidth = 0;
    ContentHeight = 0;
  }
  const TDisplayStyle d = DisplayOf(this);
  if (d == dsNone) return;  // the old runs stay as they were
  if (!LayoutDepthLeft()) return;
  TLayoutDepth depth;
  if (d == dsInline) CalcInlineBoxes(Flow);
  else CalcBlockBoxes(Flow);
  ExcludeFlag(efSpellChecked);
}

THtLineBlock* SetUpBlockRun(TElement& E, TDisplayStyle D, TVAlign VAlign) {
  THtLineBlock* run = E.LineBlocks.Count() > 0 ? E.LineBlocks.Get(0) : E.LineBlocks.CreateBlock(&E);
  run->E = &E;
  run->UpdateFlags();
  // A box on a line has no direction of its own: it runs with the text
  // around it, right to left on a right-to-left line.
  run->SetOwnBidi(bdNeutral);
  run->Flags.Exclude(trfProcessed);
  run->Line = 0;
  run->LogicalWidth = E.CalcWidth();
  run->LogicalHeight = E.CalcHeight();
  run->VAlign = VAlign;
  if (IsFloated(&E) && (E.Style()->Float() == fLeft || E.Style()->Float() == fRight))
    run->LogicalWidth = std::max(run->LogicalWidth, NarrowestContribution(&E) + E.InnerDeltaX() + E.OuterDeltaX());
  const bool inlineLevel = IsInlineLevelDisplay(D);
  if (E.SizeFlags & kHeightFixed) {
    run->LogicalHeight = inlineLevel ? E.InnerHeight + E.InnerDeltaY() + E.BorderTop + E.BorderBottom
                                     : E.InnerHeight + E.InnerDeltaY() + E.OuterDeltaY();
  }
  if (inlineLevel) {
    run->Start = 1;
    run->Count = 1;
    const TWhiteSpace ws = WhiteSpaceOf(&E);
    if (ws == wsNormal || ws == wsPreLine || ws == wsPreWrap) {
      run->Flags.Include(trfBreakBefore);
      run->Flags.Include(trfBreakAfter);
    }
    float a = 0;
    if (!E.IsReplacedElement() && D != dsInlineTable && HasContentNodes(E))
      a = run->LogicalHeight - E.PaddingBottom - E.MarginBottom - E.BorderBottom - E.MarginTop;
    else
      a = run->LogicalHeight - E.BorderTop - E.MarginTop;
    if (VAlign == vaMiddle) a /= 2;
    run->Ascent = std::max(0.0f, a);
  } else {
    run->Ascent = run->LogicalHeight;
  }
  return run;
}

void TElement::CalcBlockBoxes(TFlow* Flow) {
  TBuildMode mode = buildModeOf(*this);
  const bool keep = mode == TBuildMode::bmKeep;
  if (!keep) {
    // Its top and bottom margins as its style gives them, not as a child's
    // margin collapsing through left them on the last pass: the sizes built
    // here are then those a first layout builds.
    TakeStyleMargins();
    // The box's width, run and share of its container's min- and
    // max-content widths all count its side margins.
    TakeStyleSideMargins();
    if (TBlockFloats* floats = FloatMapIfAny()) floats->Reset();
  }
  if (mode == TBuildMode::bmBuild || mode == TBuildMode::bmResume) {
    // A box emptied by an edit lets its flow go: a box that never held
    // content has none, and the two must size alike (an empty flow answers
    // other intrinsic widths than the box itself does). Empty text is no
    // content: the markup written for it holds nothing.
    const bool hasContent = HasContentNodes(*this) || Before || After || FTextItem;
    if (hasContent && !SelfFlow) EnsureSelfFlow();
    else if (!hasContent && Parent()) SelfFlow.reset();
    if (SelfFlow && mode == TBuildMode::bmBuild) SelfFlow->Reset();
  }

  const float hd = InnerDeltaX() + OuterDeltaX(), vd = InnerDeltaY() + OuterDeltaY();
  const TDisplayStyle d = DisplayOf(this);
  if (keep) {
    restoreKeptSize();
  } else {
    if (IsFlexItem()) InnerWidth = 0;
    CalcBoxSize(hd, vd, MinWidth(), MaxWidth());
    const bool isRoot = !Container || Container == this;
    const uint32_t cFlags = isRoot ? SizeFlags : Container->SizeFlags;
    if ((SizeFlags & kWidthDefinite) && (cFlags & kWidthFixed) && d != dsTableCell) SizeFlags |= kWidthFixed;
    if (!isRoot && (cFlags & kWidthFixed) && (d == dsBlock || d == dsListItem) &&
        !IsFlexContainerDisplay(DisplayOf(Container)) &&
        !OutofFlow())
      SizeFlags |= kWidthFixed | kWidthDefinite;
  }

  if (mode == TBuildMode::bmTakeBack) {
    // Its children are all built as they stand, and ready for the pass.
    NoteChildrenPrepared(ChildNodeList(), true);
  } else if (!keep) {
    if (TFlow* f = SelfFlow.get()) {
      // The children's runs were built against the box's size as it was:
      // when it changed, the chain is built again from the first child.
      const uint32_t heights = sfHeightFixed | sfHeightDefinite;
      if (mode == TBuildMode::bmResume &&
          (f->FBuiltWidth != InnerWidth || f->FBuiltFlags != SizeFlags ||
           ((SizeFlags & heights) && f->FBuiltHeight != InnerHeight))) {
        mode = TBuildMode::bmBuild;
        f->Reset();
      }
      f->FBuiltWidth = InnerWidth;
      f->FBuiltHeight = InnerHeight;
      f->FBuiltFlags = SizeFlags;
    }
    if (auto* b = elementOf(Before)) b->CalcBoxes(containerFlow(b));
    if (mode == TBuildMode::bmResume) {
      // Only the fresh last child is built, into the chain as it was.
      SelfFlow->ReopenForAppend();
      const THtNodeList* l = ChildNodeList();
      TElement* c = Document->FAppendResumeChild;
      c->CalcBoxes(SelfFlow.get());
      // The kept children are ready as they stand; the fresh one is made
      // ready now, as the walk after box building would.
      if (!c->PrepareBuiltBox()) c->BeforeLayoutPass(Document->BoxPrepareEpoch);
      NoteChildrenPrepared(l, true);
    } else {
      CalcChildBoxes(SelfFlow.get());
    }
    if (auto* a = elementOf(After)) a->CalcBoxes(containerFlow(a));
    const float minW = MinWidth(), maxW = MaxWidth();
    UpdateMinMaxWidth(minW, maxW);
    ContentBuilt(minW, maxW);
  }

  if ((d == dsInlineBlock || d == dsInlineFlex) && !(SizeFlags & kWidthDefinite)) {
    InnerWidth = std::max(0.0f, MaxContentWidth());
    if (!std::isfinite(InnerWidth)) InnerWidth = 0;
  }
  OuterRect.Right = OuterRect.Left + InnerWidth + hd;

  const bool floated = IsFloated(this) && (Style()->Float() == fLeft || Style()->Float() == fRight);
  THtLineBlock* run = SetUpBlockRun(*this, d, VAlignOf(this));
  if (!keep) {
    if (FMemos && FMemos->Layout) FMemos->Layout->Built = false;
    if (Container && Container != this && BlockInsideInline()) {
      TLayoutMemo& m = LayoutMemo();
      m.Built = true;
      m.BuiltRunWidth = run->LogicalWidth;
      m.BuiltRunHeight = run->LogicalHeight;
      m.BuiltContainerWidth = Container->InnerWidth;
      m.BuiltContainerHeight = Container->InnerHeight;
      m.BuiltContainerFlags = Container->SizeFlags;
    }
  } else if (const TLayoutMemo& m = LayoutMemoRead(); m.Built) {
    run->LogicalWidth = m.BuiltRunWidth;
    run->LogicalHeight = m.BuiltRunHeight;
    run->Ascent = run->LogicalHeight;
  }
  if (Flow) Flow->AddBlock(run);

  if (floated) {
    auto* bc = dynamic_cast<TElement*>(BlockContainer());
    if (bc && bc != this && bc->SelfFlow) {
      TFlow* f = bc->SelfFlow.get();
      f->MinWidth = std::max(f->MinWidth, NarrowestContribution(this) + hd);
      if (SizeFlags & kWidthFixed) f->MinWidth = std::max(f->MinWidth, InnerWidth + hd);
    }
  }
}

void TElement::CalcInlineBoxes(TFlow* Flow) {
  // The opening and closing runs carry the side margins.
  TakeStyleSideMargins();
  if (IsReplacedElement()) {
    replacedInlineBoxes(*this, Flow);
    return;
  }
  // An inline element lays out nothing of its own: a flow left from when it
  // was a block container would still chain its content's runs, which the
  // walks across nested flows would visit a second time. Its box corners
  // go too: static-position runs of its content move by the corners of
  // the ancestors they sit in, and an inline's runs lie in its container's
  // flow already. Its content-box size goes with them: an element laid out
  // as a block before would keep that block's size, and the fragments of
  // its later lines, which take their height from it, would stand as tall.
  SelfFlow.reset();
  OuterRect = TRectF{};
  InnerWidth = InnerHeight = 0;
  THtLineBlock* open = reusedRun(this, 0);
  open->VAlign = VAlignOf(this);
  // An empty inline element with paddings, borders or margins still takes
  // a line of its font's height, as in a browser: a decorative ::before
  // with padding is not nothing.
  if (HasContentNodes(*this) || IsEmptyInlineWithEdges(*this)) {
    THtFont* font = nullptr;
    if (auto* t = GetCount() > 0 ? AsTextElement(GetNodes()->Get(0)) : nullptr) {
      // The text child takes its font in its own box building, after this:
      // a font size changed since the last layout must show now.
      t->ApplyFont(1.0f, false);
      font = t->Font;
    }
    if (!font) font = LayoutFontOf(this);
    InnerHeight = font ? font->LineHeight : 0.0f;
    open->LogicalWidth = MarginLeft + BorderLeft + PaddingLeft();
    open->LogicalHeight = InnerHeight;
    // A height does not apply to a non-replaced inline box: its font places
    // it on the line (an ascent of the height stood the box that far above
    // the baseline, over the lines before).
    open->Ascent = (font ? font->Ascent : 0.0f) + BorderTop;
  } else {
    open->LogicalWidth = open->LogicalHeight = open->Ascent = 0;
  }
  open->Flags = THtTextRunFlags{trfInlineStart, trfProhibitRightBreak};
  open->SetOwnBidi(bdNeutral);
  if (Flow) Flow->AddBlock(open);

  inlinePseudoBoxes(elementOf(Before));
  CalcChildBoxes(Flow);
  // ::after is the element's last child: its runs lie inside the closing
  // edge, under the element's background and within its borders, as
  // ::before's lie inside the opening one.
  inlinePseudoBoxes(elementOf(After));

  THtLineBlock* close = reusedRun(this, 1);
  close->LogicalWidth = MarginRight + BorderRight + PaddingRight();
  close->LogicalHeight = open->LogicalHeight;
  close->Ascent = open->Ascent;
  close->VAlign = open->VAlign;
  close->Flags = THtTextRunFlags{trfInlineEnd};
  close->SetOwnBidi(bdNeutral);
  if (Flow) Flow->AddBlock(close);
}

}  // namespace ht
