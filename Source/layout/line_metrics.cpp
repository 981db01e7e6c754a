// Line metrics and vertical margin collapsing. A line's height and baseline
// come from the runs on it, added as they join the line; block lines
// collapse the top margin of their block with what comes before it, and a
// flow that ends with a block line collapses that block's bottom margin
// into its owner's.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "css/element_style.h"
#include "document/document.h"
#include "document/element.h"
#include "document/origin_memo.h"
#include "layout/flow.h"
#include "layout/layout_internal.h"
#include "layout/layout_style.h"
#include "layout/line_blocks.h"

namespace ht {

float THtLineSize::MarginHeight() const {
  return std::max({Outer, MarginAscent + MarginDescent, InnerHeight() + AboveTop + BelowBottom});
}

namespace {

// LineHeightPx of a run's element. Within a line pass, text straight inside
// the owner shares the owner's style and so its line-height, read once for
// the pass: the line pass asks this of every text run.
bool runLineHeightPx(const TFlow& F, const TElement* E, float& Px, bool* Number = nullptr) {
  if (F.FLinePass && F.Owner && E->Parent() == F.Owner && E->Style() == F.Owner->Style() && E->IsText()) {
    if (!F.FOwnerLHSet) return false;
    Px = F.FOwnerLH;
    if (Number) *Number = F.FOwnerLHNumber;
    return true;
  }
  return LineHeightPx(E, Px, Number);
}

// What negative vertical margins take off an atomic box's height in its
// line: its margin box, not its border box, stands in the line.
float negativeMarginsOf(const THtLineBlock* R) {
  const TElement* e = R->E;
  if (R->IsText() || !e || e->IsText() || !(e->IsReplacedElement() || IsInlineBlockLike(DisplayOf(e)))) return 0;
  const float pull = std::min(0.0f, e->MarginTop) + std::min(0.0f, e->MarginBottom);
  return std::isfinite(pull) ? pull : 0.0f;
}

}  // namespace

bool TFlow::AddToLineSize(PHtLineInfo ALine, THtLineBlock* B, THtLineSize& S) {
  TElement* e = B->E;
  const bool emptyWithEdges = IsEmptyInlineWithEdgesRun(B);
  if ((B->Has(trfBlank) || B->Has(trfInlineStart) || B->Has(trfInlineEnd)) && !B->IsLineBreak() && !emptyWithEdges) {
    assert(!e || B->StyleWhiteSpace == WhiteSpaceOf(e));
    const TWhiteSpace ws = e ? B->StyleWhiteSpace : wsNormal;
    const bool keptBlank = B->IsText() && B->Has(trfBlank) && (ws == wsNowrap || ws == wsPre || ws == wsPreWrap);
    if (!keptBlank) return false;
  }
  const float pull = negativeMarginsOf(B);
  // Text under a line-height below its font's height gives the line only
  // that line-height: half the difference comes off its ascent, half off
  // its descent. The run itself keeps its font's height and reaches past
  // the line.
  float textLH = 0, cut = 0;
  const bool shortText = B->IsText() && e && runLineHeightPx(*this, e, textLH) && std::isfinite(textLH) &&
                         textLH >= 0 && textLH < B->LogicalHeight;
  if (shortText) cut = (B->LogicalHeight - textLH) / 2;
  S.Inner = std::max(S.Inner, shortText ? textLH : B->LogicalHeight + pull);
  if (e && !e->IsText()) S.Outer = std::max(S.Outer, e->CalcHeight());
  const bool boxLike = !B->IsText() && e && IsInlineBlockLike(DisplayOf(e));
  switch (B->VAlign) {
    case vaBaseLine:
      S.TakeAscentDescent(B->Ascent - cut + (pull != 0 ? std::min(0.0f, e->MarginTop) : 0.0f),
                          B->Descent() - cut + (pull != 0 ? std::min(0.0f, e->MarginBottom) : 0.0f));
      if (boxLike) {
        S.MarginAscent = std::max(S.MarginAscent, B->Ascent + e->MarginTop);
        S.MarginDescent = std::max(S.MarginDescent, B->Descent() + e->MarginBottom);
        S.MarginsTaken = true;
      }
      break;
    case vaSub:
      if (B->IsText()) S.TakeAscentDescent(B->Ascent - cut, B->Descent() - cut + B->LogicalHeight / 4);
      break;
    case vaSuper:
      if (B->IsText()) S.TakeAscentDescent(B->Ascent - cut + B->LogicalHeight / 4, B->Descent() - cut);
      break;
    case vaTextTop:
      if (boxLike) S.AboveTop = std::max(S.AboveTop, e->MarginTop);
      break;
    case vaBottom:
    case vaTextBottom:
      if (boxLike) S.BelowBottom = std::max(S.BelowBottom, e->MarginBottom);
      break;
    default:
      break;
  }
  ALine->Height = S.InnerHeight();
  if (!B->IsText() && Owner && Owner->IsBlockContainer()) FHeight = std::max(FHeight, S.MarginHeight());
  if (B->IsText() && e) {
    float lh = 0;
    if (runLineHeightPx(*this, e, lh) && lh > 0) S.Inner = std::max(S.Inner, lh);
  }
  return true;
}

bool IsEmptyInlineWithEdgesRun(const THtLineBlock* R) {
  return R->Has(trfInlineStart) && R->LogicalHeight > 0 && R->E && IsEmptyInlineWithEdges(*R->E);
}

// Turns the collected metrics into the line entry's.
void FinishLineMetrics(TFlow& F, THtLineBlock* FirstBox, THtLineBlock* LastBox, THtLineSize& S, PHtLineInfo L) {
  float ownerLH = 0;
  const bool ownerSet = F.FLinePass ? F.FOwnerLHSet : LineHeightPx(F.Owner, ownerLH);
  if (ownerSet) {
    float m = 0;
    bool any = false;
    const TElement* lastElement = nullptr;
    float elementLH = 0;
    bool elementNumber = false, elementSet = false;
    for (THtLineBlock* r = FirstBox; r; r = r->NextBlock()) {
      if (r->InFlow() && r->E) {
        TElement* e = r->E;
        if (e != lastElement) {
          lastElement = e;
          elementSet = runLineHeightPx(F, e, elementLH, &elementNumber);
        }
        // A text run's display is never asked.
        const TDisplayStyle d = r->IsText() ? dsInline : DisplayOf(e);
        if (e->IsReplacedElement() || (!r->IsText() && (d == dsInlineBlock || d == dsInlineFlex))) {
          m = std::max(m, r->LogicalHeight + negativeMarginsOf(r));
          any = true;
        } else if (elementSet && elementNumber) {
          // Only a text run's white-space is read: a block's run keeps the
          // one it was built with when only the block itself is restyled.
          const TWhiteSpace ws = r->StyleWhiteSpace;
          const bool keptBlank = ws == wsNowrap || ws == wsPre || ws == wsPreWrap;
          assert(!r->IsText() || ws == WhiteSpaceOf(e));
          if ((r->IsText() && !r->Hidden() && (!r->Has(trfBlank) || keptBlank)) || IsEmptyInlineWithEdgesRun(r)) {
            m = std::max(m, elementLH);
            any = true;
          } else if (!r->IsText() && d == dsInlineTable && !r->Has(trfBlank)) {
            m = std::max(m, r->LogicalHeight);
            any = true;
          }
        } else if (elementSet && ((r->IsText() && !r->Has(trfBlank)) || IsEmptyInlineWithEdgesRun(r))) {
          m = std::max(m, elementLH);
          any = true;
        }
      }
      if (r == LastBox) break;
    }
    if (any) S.Inner = std::max(S.Inner, m);
  }
  S.Inner = std::max(S.Inner, S.Ascent + S.Descent);
  const float d = S.Inner - (S.Ascent + S.Descent);
  if (d > 0) {
    S.Ascent += d / 2;
    S.Descent += d / 2;
  }
  // Only inline blocks' margins reach past the line box: a line of text
  // whose descent a short line-height made negative needs no room below.
  if (S.MarginsTaken) {
    S.AboveTop = std::max(S.AboveTop, S.MarginAscent - S.Ascent);
    S.BelowBottom = std::max(S.BelowBottom, S.MarginDescent - S.Descent);
  }
  const float g = S.Outer - (S.Ascent + S.Descent + S.AboveTop + S.BelowBottom);
  if (g > 0) {
    S.AboveTop += g / 2;
    S.BelowBottom += g / 2;
  }
  L->Height = S.Ascent + S.Descent;
  L->Ascent = S.Ascent;
  L->TopMargin = S.AboveTop;
  L->BottomMargin = S.BelowBottom;
}

namespace {

bool collapsesAsBlock(const TElement* E) {
  if (E->IsText() || !E->Style()) return false;
  if (E->Document && E->Document->BodyElement == E) return false;
  const TElementPosition p = E->Style()->Position();
  if (p != epStatic && p != epRelative) return false;
  if (IsFloated(E)) return false;
  return E->IsBlock();
}

}  // namespace

namespace {

// A box's inner height is worked out again from its outer rectangle less
// its edges, at page coordinates: an empty box low on a page with
// fractional margins comes out a few millionths of a pixel off 0, at one
// place and not at another.
bool noHeight(const TElement* E) { return std::abs(E->InnerHeight) < 1.0f / 1024; }

}  // namespace

// A block whose top and bottom margins touch: in flow, no height, border or
// padding between them, and no formatting context of its own, which keeps
// its margins apart even when it is empty.
bool IsEmptyCollapsible(const TElement* E) {
  // The box's own sizes first: the style look-ups after them cost more,
  // and the sums of a long flow's lines ask this of every line.
  if (!E || E->IsText() || !noHeight(E)) return false;
  if (E->BorderTop != 0 || E->BorderBottom != 0 || E->PaddingTop != 0 || E->PaddingBottom != 0) return false;
  if (E->SelfFlow && E->SelfFlow->FHeight > 0) return false;
  if (!E->IsBlock() || E->OutofFlow()) return false;
  return !E->IsBlockContainer() || (E->Document && E->Document->BodyElement == E);
}

namespace {

// Whether P's margin on Side (0 top, 2 bottom) meets its children's: an
// in-flow block with no border or padding on that side that starts no
// context of its own (the body's margins do meet its children's).
// The body's overflow is the window's while the root's is visible; once
// the root has an overflow of its own, the body's makes the body a box
// that holds its content's margins, as any block that clips does.
bool bodyClipsItself(const TElement* Body) {
  auto clips = [](const TElement* E) {
    return E && E->Style() && (E->Style()->OverflowX() != eoVisible || E->Style()->OverflowY() != eoVisible);
  };
  return clips(Body) && clips(dynamic_cast<const TElement*>(Body->Parent()));
}

bool marginMeetsChildren(const TElement* P, int Side) {
  if (!P || P->IsText() || !P->Style() || P->OutofFlow()) return false;
  const TDisplayStyle d = P->Style()->Display();
  if (d != dsBlock && d != dsListItem) return false;
  const bool body = P->Document && P->Document->BodyElement == P;
  if (body ? bodyClipsItself(P) : P->IsBlockContainer()) return false;
  if (Side == 0) return P->BorderTop == 0 && P->PaddingTop == 0;
  return P->BorderBottom == 0 && P->PaddingBottom == 0;
}

int roundPx(float v) { return int(std::lround(std::isfinite(v) ? v : 0.0f)); }

// What the space above line Line's empty block gives: the larger of the
// block's top margin and the bottom margin of the block before it.
float emptyBlockMarginsAbove(const TFlow& F, int Line) {
  const THtLineInfo& l = F.FLines[size_t(Line)];
  float before = 0;
  if (Line >= 1 && F.FLines[size_t(Line - 1)].IsBlock && F.FLines[size_t(Line - 1)].FirstBox &&
      F.FLines[size_t(Line - 1)].FirstBox->E)
    before = std::max(0.0f, F.FLines[size_t(Line - 1)].FirstBox->E->MarginBottom);
  return std::max(before, std::max(0.0f, l.FirstBox->E->MarginTop));
}

// Two adjoining margins make one: the larger of the positive ones plus the
// more negative of the negative ones.
float collapsedMargin(float A, float B) {
  return std::max({0.0f, A, B}) + std::min({0.0f, A, B});
}

// The line of Flow that holds E's run; -1 when none does.
int lineOf(TFlow* Flow, const TElement* E) {
  const THtLineBlock* run = E->LineBlocks.First();
  if (!run) return -1;
  const int l = run->Line;
  return l >= 0 && l < Flow->LineCount() ? l : -1;
}

// Whether the lines before line Line of Flow all hold empty blocks whose
// margins meet the top margin of their container, the flow's owner: those
// margins then join the container's, and Pos and Neg take the largest and
// the most negative of them. True for the first line.
bool emptyBlocksLead(const TFlow& Flow, int Line, float& Pos, float& Neg) {
  if (Line > 0 && !marginMeetsChildren(Flow.Owner, 0)) return false;
  // The lines this pass has counted already are not walked again: a flow
  // of many empty blocks would take time by the square of their number.
  int i = 0;
  float pos = 0, neg = 0;
  if (Flow.FLeadCount > 0 && Flow.FLeadCount <= Line) {
    i = Flow.FLeadCount;
    pos = Flow.FLeadPos;
    neg = Flow.FLeadNeg;
  }
  for (; i < Line; ++i) {
    const THtLineInfo& l = Flow.FLines[size_t(i)];
    const TElement* e = l.IsBlock && l.FirstBox ? l.FirstBox->E : nullptr;
    const TBaseElementStyle* st = e ? BaseStyleOf(e) : nullptr;
    if (!e || !IsEmptyCollapsible(e) || !collapsesAsBlock(e) || e->Container != Flow.Owner || (st && st->Clear != 0))
      return false;
    pos = std::max({pos, e->MarginTop, e->MarginBottom});
    neg = std::min({neg, e->MarginTop, e->MarginBottom});
  }
  if (Line > Flow.FLeadCount) {
    Flow.FLeadCount = Line;
    Flow.FLeadPos = pos;
    Flow.FLeadNeg = neg;
  }
  Pos = std::max(Pos, pos);
  Neg = std::min(Neg, neg);
  return true;
}

// The bottom margin of P, a block before another, as the block after it
// meets it: P's own, else that of its last block when it passes through.
int bottomMarginAbove(const TElement* P) {
  int b = roundPx(P->MarginBottom);
  if (b == 0 && P->SelfFlow && !(P->SizeFlags & (sfHeightFixed | sfHeightDefinite)) && marginMeetsChildren(P, 2) &&
      P->SelfFlow->LineCount() > 0) {
    const THtLineInfo& last = P->SelfFlow->FLines[size_t(LastLineTakingRoom(*P->SelfFlow))];
    if (last.IsBlock && last.FirstBox && last.FirstBox->E && last.FirstBox->E->HasNonAutoMargin(2))
      b = roundPx(last.FirstBox->E->MarginBottom);
  }
  return b;
}

// When the lines before line Line end in a run of empty blocks, sets Border
// to where the border of the block on line Line (of top margin Top) stands:
// below the block before the run by one margin made of all of theirs, the
// largest positive plus the most negative. The run's first block stands
// where its own top margin, joined with the one above it, put it. A block
// of the run moved below floats starts the run: its margins join nothing
// above it, and start at its top margin's edge. False when the run holds
// no such block and every margin is positive: the lines already hold the
// larger of them.
bool marginsThroughEmptyRun(const TFlow& Flow, int Line, float Top, float& Border) {
  int first = Line;
  float pos = std::max(0.0f, Top), neg = std::min(0.0f, Top);
  bool cleared = false;
  while (first > 0 && !cleared) {
    const THtLineInfo& l = Flow.FLines[size_t(first - 1)];
    const TElement* e = l.IsBlock && l.FirstBox ? l.FirstBox->E : nullptr;
    if (!e || !IsEmptyCollapsible(e) || !collapsesAsBlock(e)) break;
    pos = std::max({pos, e->MarginTop, e->MarginBottom});
    neg = std::min({neg, e->MarginTop, e->MarginBottom});
    cleared = l.Cleared;
    --first;
  }
  if (first == Line || (neg == 0 && !cleared)) return false;
  const THtLineInfo& head = Flow.FLines[size_t(first)];
  if (cleared) {
    Border = head.Y + pos + neg;
    return std::isfinite(Border);
  }
  float above = 0;
  if (first > 0) {
    const THtLineInfo& l = Flow.FLines[size_t(first - 1)];
    if (l.IsBlock && l.FirstBox && l.FirstBox->E) above = float(bottomMarginAbove(l.FirstBox->E));
  }
  const TElement* h = head.FirstBox->E;
  // Where the margins start: the bottom border edge of the block before the
  // run, read back from the run's first block.
  const float start = head.Y + h->MarginTop - collapsedMargin(above, h->MarginTop);
  Border = start + std::max(pos, above) + std::min(neg, above);
  return std::isfinite(Border);
}

}  // namespace

float EmptyBlockMarginAbove(const TFlow& F, int Line) {
  if (Line < 0 || size_t(Line) >= F.FLines.size()) return 0;
  const THtLineInfo& l = F.FLines[size_t(Line)];
  if (!l.IsBlock || !l.FirstBox || !IsEmptyCollapsible(l.FirstBox->E)) return 0;
  // Empty blocks at the top of a container whose top margin meets them
  // give their margins to the container's: what follows them starts at
  // the container's content top.
  if (float pos = 0, neg = 0;
      F.Owner && emptyBlocksLead(F, Line + 1, pos, neg) && marginMeetsChildren(F.Owner, 0) &&
      collapsesAsBlock(l.FirstBox->E)) {
    const float passed = l.Y + l.Height + l.BottomMargin - float(F.StartY);
    return std::isfinite(passed) ? passed : 0.0f;
  }
  // A block's line holds its margins in its height.
  return std::clamp(std::min(std::max(0.0f, l.FirstBox->E->MarginBottom), emptyBlockMarginsAbove(F, Line)), 0.0f,
                    std::max(0.0f, l.Height + l.BottomMargin));
}

int TElement::CollapseTopMargin(TFlow* Flow, int M) {
  if (!Flow || !collapsesAsBlock(this)) return 0;
  const int line = lineOf(Flow, this) < 0 ? Flow->Line : lineOf(Flow, this);
  if (line > 0 && !Flow->FLines[size_t(line - 1)].IsBlock) return 0;
  TElement* P = nullptr;
  // Empty blocks before this one at the container's top pass their
  // margins on to the container's, as the first block does.
  float leadPos = 0, leadNeg = 0;
  if (line == 0 || (Flow->Owner == Container && emptyBlocksLead(*Flow, line, leadPos, leadNeg)))
    P = static_cast<TElement*>(Container);
  else if (THtLineBlock* fb = Flow->FLines[size_t(line - 1)].FirstBox) P = fb->E;
  if (!P) return 0;
  if (P == Container) {
    if (P == this || !marginMeetsChildren(P, 0)) return 0;
    // The margin joins the container's: this block stands at the
    // container's content top, and the container takes the joined margin,
    // made from its own so that laying out again gives the same.
    const float own = P->MemosRead().StyleMargins[0];
    P->JoinFirstChildMargin(std::max({0.0f, own, float(M), leadPos}), std::min({0.0f, own, float(M), leadNeg}));
    return M;
  }
  if (IsEmptyCollapsible(P)) {
    float joined = 0;
    if (marginsThroughEmptyRun(*Flow, line, MarginTop, joined)) {
      // The line starts where the empty block's line left it.
      const THtLineInfo& b = Flow->FLines[size_t(line - 1)];
      const float start = b.Y + b.Height + b.BottomMargin - EmptyBlockMarginAbove(*Flow, line - 1);
      return roundPx(start + MarginTop - joined);
    }
    // Margins collapse through an empty block: the space between the block
    // before it and this one is the largest margin of all of them. K is
    // what the empty block's line already gave: the larger of its top
    // margin and the bottom margin of the block before it. The line after
    // the empty block started higher by what K covers of its bottom margin.
    const float k = emptyBlockMarginsAbove(*Flow, line - 1);
    const float pb = std::max(0.0f, P->MarginBottom), a = std::max(0.0f, MarginTop);
    return roundPx(pb + a - std::max(0.0f, std::max(pb, a) - k) - EmptyBlockMarginAbove(*Flow, line - 1));
  }
  if (!P->HasNonAutoMargin(2)) {
    // A block with no bottom margin of its own may still carry its last
    // child's, passed through it; that one collapses with this block's.
    if (bottomMarginAbove(P) == 0) return 0;
  }
  const int a = roundPx(MarginTop);
  const int b = bottomMarginAbove(P);
  // The line before already holds b and this block's line adds a; the two
  // together make the largest positive margin plus the most negative one,
  // so the block moves up by what a + b exceeds that.
  return a + b - int(std::lround(collapsedMargin(float(a), float(b))));
}

void TElement::JoinFirstChildMargin(float Pos, float Neg) {
  // The joined margin may move this box and those holding it while boxes
  // inside them are laid out: the origins kept for them no longer hold.
  ForgetContentOrigins();
  if (TFlow* own = SelfFlow.get()) {
    own->FJoinedFirst = true;
    own->FJoinedPos = Pos;
    own->FJoinedNeg = Neg;
  }
  auto* pc = static_cast<TElement*>(Container);
  TFlow* pf = pc && pc != this && pc->SelfFlow ? pc->SelfFlow.get() : nullptr;
  const int line = pf ? lineOf(pf, this) : -1;
  // Where the border stands below the top of this block's line.
  float top = Pos + Neg;
  if (line >= 0 && collapsesAsBlock(this)) {
    float leadPos = 0, leadNeg = 0;
    if (marginMeetsChildren(pc, 0) && pf->Owner == pc && emptyBlocksLead(*pf, line, leadPos, leadNeg)) {
      // The first block of a container whose margin meets it passes the
      // joined margin on up and stays at the container's content top, where
      // its line was put when it was placed: every box of the chain stands
      // at one place and the outermost takes the margin of them all, the
      // largest positive one plus the most negative one.
      LayoutMemo().MarginPassedOn = true;
      if (LayoutDepthLeft()) {
        TLayoutDepth depth;
        const float own = pc->MemosRead().StyleMargins[0];
        pc->JoinFirstChildMargin(std::max({Pos, own, leadPos}), std::min({Neg, own, leadNeg}));
      }
      return;
    }
    const TBaseElementStyle* st = BaseStyleOf(this);
    const THtLineInfo* before = line > 0 ? &pf->FLines[size_t(line - 1)] : nullptr;
    TElement* above = before && before->IsBlock && before->FirstBox ? before->FirstBox->E : nullptr;
    // Where the joined margin stands then depends on more than this box's
    // content: a pass keeping the box would keep it where it was. With no
    // block above, it depends on there being none, which a kept box checks
    // (an edit before it may bring one).
    if ((st && st->Clear != 0) || above) LayoutMemo().MarginPassedOn = true;
    else LayoutMemo().JoinedWithNoBlockAbove = true;
    if (st && st->Clear != 0) {
      // Cleared below floats, the margin joins nothing above and only grows.
      top = std::max(MarginTop, Pos + Neg);
    } else if (above) {
      // Below a block the joined margin collapses with that block's bottom
      // margin as this block's own did when its line was placed: the border
      // stands where it would, counted from the end of the line before, had
      // the block been placed with the joined margin.
      const float start =
          before->Y + before->Height + before->BottomMargin - EmptyBlockMarginAbove(*pf, line - 1);
      float passed = 0;
      if (IsEmptyCollapsible(above) || !above->HasNonAutoMargin(2) || noHeight(above)) {
        const float own = MarginTop;
        MarginTop = Pos + Neg;
        passed = float(CollapseTopMargin(pf, roundPx(MarginTop)));
        MarginTop = own;
      } else {
        const float b = float(bottomMarginAbove(above));
        passed = Pos + Neg + b - (std::max(Pos, b) + std::min(Neg, b));
      }
      top = start - passed + Pos + Neg - pf->FLines[size_t(line)].Y;
    }
  }
  if (!std::isfinite(top) || top == MarginTop) return;
  OuterRect.Bottom += top - MarginTop;
  MarginTop = top;
  CalcRects();
}

bool BlockLineAbove(const TElement* E) {
  auto* pc = static_cast<TElement*>(E->Container);
  TFlow* pf = pc && pc != E && pc->SelfFlow ? pc->SelfFlow.get() : nullptr;
  const int line = pf ? lineOf(pf, E) : -1;
  if (line <= 0) return false;
  const THtLineInfo& before = pf->FLines[size_t(line - 1)];
  return before.IsBlock && before.FirstBox && before.FirstBox->E;
}

int LastLineTakingRoom(const TFlow& F) {
  int i = F.Line;
  for (; i > 0; --i) {
    const THtLineInfo& l = F.FLines[size_t(i)];
    if (l.IsBlock || l.Height != 0 || l.TopMargin != 0 || l.BottomMargin != 0) break;
  }
  return i;
}

void JoinLeadingEmptyMargins(TFlow& F, int Line) {
  if (Line < 0 || size_t(Line) >= F.FLines.size() || !F.Owner) return;
  const THtLineInfo& l = F.FLines[size_t(Line)];
  TElement* e = l.IsBlock && l.FirstBox ? l.FirstBox->E : nullptr;
  float pos = 0, neg = 0;
  if (!e || e == F.Owner || !IsEmptyCollapsible(e) || !collapsesAsBlock(e) || !emptyBlocksLead(F, Line + 1, pos, neg) ||
      !marginMeetsChildren(F.Owner, 0))
    return;
  const float own = F.Owner->MemosRead().StyleMargins[0];
  F.Owner->JoinFirstChildMargin(std::max(pos, own), std::min(neg, own));
}

int TElement::CollapseBottomMargin(TFlow* Flow) {
  if (!Flow || !collapsesAsBlock(this)) return 0;
  const int line = lineOf(Flow, this);
  TElement* P = nullptr;
  if (line < 0 || line == LastLineTakingRoom(*Flow)) {
    P = static_cast<TElement*>(Container);
  } else if (size_t(line + 1) < Flow->FLines.size() && Flow->FLines[size_t(line + 1)].IsBlock &&
             Flow->FLines[size_t(line + 1)].FirstBox) {
    P = Flow->FLines[size_t(line + 1)].FirstBox->E;
  }
  if (!P || P != Container || P == this || !marginMeetsChildren(P, 2)) return 0;
  const float own = P->MemosRead().StyleMargins[2];
  if (MarginBottom < 0 || own < 0) {
    // A negative margin joins the container's own: the two make one, taken
    // from the container's own margin so that laying out again gives the
    // same.
    const float joined = collapsedMargin(own, MarginBottom);
    if (joined != P->MarginBottom) {
      P->OuterRect.Bottom += joined - P->MarginBottom;
      P->MarginBottom = joined;
      P->CalcRects();
    }
    return roundPx(MarginBottom);
  }
  if (MarginBottom > P->MarginBottom) {
    P->OuterRect.Bottom += MarginBottom - P->MarginBottom;
    P->MarginBottom = MarginBottom;
    P->CalcRects();
  }
  // The whole margin leaves the flow: the owner's own bottom margin, now at
  // least as large, stands for both.
  return std::max(0, roundPx(MarginBottom));
}

}  // namespace ht
