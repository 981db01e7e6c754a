// Line alignment: one chosen line gets its direction, alignment,
// justification and tab stops, its metrics, the vertical position of every
// run by its vertical-align, and the boxes on it their final places. A line
// that holds one block-level box collapses the block's top margin, clears
// and avoids floats, and lays the block out.
#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "canvas/font.h"
#include "css/css_value.h"
#include "css/element_style.h"
#include "css/float_bands.h"
#include "css/styled_element_link.h"
#include "document/document.h"
#include "document/element.h"
#include "layout/flow.h"
#include "layout/layout_internal.h"
#include "layout/layout_style.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"

namespace ht {

namespace {

bool HasFlagVertical(const TElement* E) { return E && E->HasFlag(efVertical); }

bool ownerRTL(const TElement* Owner) { return Owner && Owner->Style() && Owner->Style()->CalculatedDirection() == cdRTL; }

float ownerFontPx(const TElement* Owner) { return FontSizePxOf(Owner); }

bool marginAuto(const TElement* E, StringView Name, bool& Declared) {
  TMeasure m;
  Declared = E->Style() && E->Style()->DeclaredMeasure(Name, m);
  return Declared && m.GetAuto();
}

// The float edges of the owner's map over y1..y2, rounded.
void floatEdges(TElement* Owner, float Y1, float Y2, int& Left, int& Right) {
  Left = int(std::lround(Owner->GetLeft(Y1, Y2)));
  Right = int(std::lround(Owner->GetRight(Y1, Y2)));
}

float relativeOffset(const TElement* E, int Side, bool Horizontal) {
  const TBaseElementStyle* s = BaseStyleOf(E);
  if (!s) return 0;
  TMeasure m = Side == 0 ? s->Top() : s->Left();
  if (m.GetAuto()) return 0;
  if (E->Container) m.Parent = Horizontal ? &E->Container->InnerWidth : &E->Container->InnerHeight;
  const float v = m.ToPixels();
  return std::isfinite(v) ? v : 0.0f;
}

// Moves a static-position run by the outer corners of the element's
// ancestors below its container.
void moveByAncestors(THtLineBlock* R) {
  TElement* e = R->E;
  for (TStyledHTMLNode* a = e->StyledParent(); a && a != e->Container; a = a->StyledParent()) {
    if (a->Container == a) break;
    R->Left += a->OuterRect.Left;
    R->Top += a->OuterRect.Top;
  }
}

}  // namespace

float TFlow::CustomTabStop(THtLineBlock* LB, THtLineBlock* LastBox, float X) {
  const int i = TabIntervalOf(Owner);
  float p = 0;
  bool found = false;
  String keyword;
  if (FTabStops) {
    for (const TCSSToken& t : FTabStops->Tokens) {
      if (t.CType == ctIdent) {
        keyword = t.Name;
        if (t.Name == u"decimal") FDecimalTab = true;
        continue;
      }
      if (t.CType != ctNumber && t.CType != ctDimension) continue;
      TMeasure m;
      m.Parse(t.Name);
      const float v = m.ToPixels();
      p = std::isfinite(v) ? v : 0.0f;
      if (std::round(p) > X) {
        found = true;
        break;
      }
    }
  }
  if (!found && i > 1) {
    p = float((std::trunc((X - 1) / float(i)) + 1) * float(i));
    found = true;
  }
  if (!found) return X;
  if (SameTextAscii(keyword, u"right") || SameTextAscii(keyword, u"center")) {
    float w = 0;
    for (THtLineBlock* r = LB ? LB->NextBlock() : nullptr; r; r = r->NextBlock()) {
      if (r->Has(trfTab)) break;
      if (r->InFlow()) w += r->LogicalWidth;
      if (r == LastBox) break;
    }
    if (SameTextAscii(keyword, u"center")) w /= 2;
    return std::max(X, std::round(p) - w);
  }
  return std::max(X, p);
}
namespace {

// What the last line's direction pass left to the line after it: the flow
// and the run that follows that line (compared, never read), the strong
// class before it, and what a stretch of neutral runs still open at its
// end resolved to (bdNeutral when none) and the class after that stretch.
// Layout runs on one thread.
struct TBidiCarry {
  const TFlow* Flow = nullptr;
  const THtLineBlock* Next = nullptr;
  THtTextRunBidi Before = bdLTR, Stretch = bdNeutral;
  THtTextRunBidi After = bdLTR;  // the strong class that ends that stretch
};

TBidiCarry& bidiCarry() {
  thread_local TBidiCarry carry;
  return carry;
}

// Whether the runs' element is relatively positioned, read once for the
// runs of one element in a row.
struct TRelativeCache {
  const TElement* Of = nullptr;  // the element last asked about
  bool Relative = false;         // ... and its answer
  bool Is(const TElement* X) {
    if (X != Of) {
      Of = X;
      Relative = X->Style() && X->Style()->Position() == epRelative;
    }
    return Relative;
  }
};

// The top of an in-flow run on a finished line, by its vertical-align.
struct TRunVertical {
  const TElement* Owner;
  const THtLineInfo& L;
  const THtLineSize& Size;
  float FontPx = -1;  // the owner's font size, read at the first middle-aligned run

  float Top(const THtLineBlock* r) {
    TElement* e = r->E;
    const float h = r->LogicalHeight;
    // An inline block's run is its border box; its margins sit around it
    // (placement puts the top margin above the run).
    const bool boxLike = !r->IsText() && e && IsInlineBlockLike(DisplayOf(e));
    const float marginTop = boxLike ? e->MarginTop : 0.0f, marginBottom = boxLike ? e->MarginBottom : 0.0f;
    switch (r->VAlign) {
      case vaTop:
        return L.Y - L.TopMargin + marginTop;
      case vaBottom:
        return L.Y + std::max(-L.TopMargin + marginTop, L.Height + L.BottomMargin - h - marginBottom);
      case vaMiddle: {
        if (FontPx < 0) FontPx = ownerFontPx(Owner);
        const float top = L.Y + std::max(0.0f, L.Ascent - FontPx / 3.5f - h / 2);
        return top + h > L.Y + L.Height ? std::max(L.Y - L.TopMargin, L.Y + L.Height - h) : top;
      }
      case vaSub:
        return L.Y + L.Ascent - r->Ascent + h / 4;
      case vaSuper:
        return L.Y + L.Ascent - r->Ascent - h / 4;
      case vaTextTop:
        return L.Y + L.Ascent - h;
      case vaTextBottom:
        return L.Y + L.Ascent + Size.Descent - h;
      default:
        // An inline block's run ascent counts from its border box, whose
        // top this is; its placement puts the top margin above it.
        return L.Y + L.Ascent - r->Ascent;
    }
  }
};

// Finishing one line FirstBox..LastBox of a flow: the line's state and one
// method per step, in the order the line is finished.
struct TLineFinisher {
  TFlow& F;
  TElement* const Owner;
  THtLineBlock* const FirstBox;
  THtLineBlock* LastBox;    // the line's last run, before trailing hidden runs
  THtLineSize& LineSize;    // the metrics line breaking gathered
  const float LineSpace;    // the width the line is aligned in
  const float StartX;       // where the pen starts
  const bool IsLastLine;    // the last line of a paragraph (not justified)
  const bool HasRTL;        // the line holds a right-to-left run
  bool rightMarginTakesRoom = false;  // the block's right margin alone is auto

  bool ownerRtl = false;              // the owner's direction is right-to-left
  bool rtl = false;                   // the line runs right to left
  PHtLineInfo L = nullptr;            // the line's table entry
  THtLineBlock* blockRun = nullptr;   // the line's block-level box, if it holds one
  bool countsHeight = false;          // the line holds something that takes height
  float tabEnd = -1;                  // where the last tab stop put the pen
  THtLineBlock* segmentStart = nullptr;  // the first run of an open opposite-direction segment
  float offset = 0;                   // the line's aligned start
  bool result = false;                // a box laid out on the way asks its caller to lay out again
  const std::vector<const TElement*>* MetOnEmptyPage = nullptr;  // see TFlow::CalcCurrentLine
  THtLineBlock** PageEndsAt = nullptr;                             // see TFlow::CalcCurrentLine
  const std::pair<float, float>* LiftTo = nullptr;                 // see TFlow::CalcCurrentLine

  TLineFinisher(TFlow& AF, THtLineBlock* AFirst, THtLineBlock* ALast, THtLineSize& ASize, float ASpace, float AStartX,
                bool ALastLine, bool AHasRTL)
      : F(AF),
        Owner(AF.Owner),
        FirstBox(AFirst),
        LastBox(ALast),
        LineSize(ASize),
        LineSpace(ASpace),
        StartX(AStartX),
        IsLastLine(ALastLine),
        HasRTL(AHasRTL) {}

  bool Run() {
    F.FDecimalTab = false;
    while (LastBox && LastBox != FirstBox && LastBox->Hidden() && LastBox->PreviousBlock())
      LastBox = LastBox->PreviousBlock();
    ownerRtl = ownerRTL(Owner);
    if (FirstBox != LastBox && (HasRTL || ownerRtl)) resolveNeutralRuns();
    L = F.CurrentLine();
    markSoftHyphen();
    L->FirstBox = FirstBox;
    L->IsBlock = false;
    L->Cleared = false;
    L->Y = F.FCurY;
    rtl = ownerRtl || firstStrongRunRTL();
    L->Align = chooseAlignment();
    F.FCurX = StartX;
    if (L->Align == thJustify) justify();
    placeRunsAlong();
    measureWidth();
    if (!blockRun && countsHeight) addStrut();
    FinishLineMetrics(F, FirstBox, LastBox, LineSize, L);
    // Whether the flow's content so far ends where the lines do (nothing,
    // such as a float, reaches lower): then a block line pulled up by a
    // negative margin ends the content higher too.
    const bool endsAtLines = blockRun && F.FHeight <= F.FCurY + 0.01f;
    if (!blockRun) takeInlineExtents();
    else layOutBlock();
    offset = alignedStart();
    if (!blockRun) placeInlineRuns();
    else placeBlockRun();
    L->LeftOffset = int(std::lround(offset));
    if (countsHeight) {
      const float end = L->Y + L->Height + L->BottomMargin;
      if (endsAtLines && end < F.FHeight) F.FHeight = std::max(0.0f, end);
      else F.FHeight = std::max(F.FHeight, end);
    }
    F.FCurY = L->Y;
    return result;
  }

  // --- Direction and alignment --------------------------------------------------------------

  // Neutral and weak runs take the class of the strong text around them:
  // a stretch of them between text of one direction takes that direction,
  // any other the owner's. What follows the stretch is the next strong run
  // of the paragraph, which may stand on a later line; a block or a forced
  // break ends the paragraph, which ends in the owner's direction, so a box
  // after left-to-right words at the end of a right-to-left paragraph
  // stands left of them. Each run is resolved from its own class, not from
  // what an earlier layout resolved it to: a run kept for the next layout
  // may stand among other neighbours then.
  void resolveNeutralRuns() {
    const THtTextRunBidi base = ownerRtl ? bdRTL : bdLTR;
    THtTextRunBidi c = base;
    // What the current stretch of neutral runs resolved to; bdNeutral
    // until its first run looks ahead.
    THtTextRunBidi stretch = bdNeutral;
    THtTextRunBidi next = base;  // the strong class that ends the stretch
    // A line that goes on from the one before takes the class and the
    // stretch that line ended in: a stretch over many lines is looked
    // through once.
    TBidiCarry& carry = bidiCarry();
    if (carry.Flow == &F && carry.Next == FirstBox) {
      c = carry.Before;
      stretch = carry.Stretch;
      next = carry.After;
    }
    for (THtLineBlock* r = FirstBox; r; r = r->NextBlock()) {
      const THtTextRunBidi own = r->OwnBidi();
      if (r->Has(trfLineBreak)) {
        // A forced break ends the paragraph: the next starts afresh.
        r->Bidi = base;
        c = base;
        stretch = bdNeutral;
      } else if (own == bdLTR || own == bdRTL) {
        r->Bidi = c = own;
        stretch = bdNeutral;
      } else if (own == bdWeakLRT) {
        r->Bidi = c;
        stretch = bdNeutral;
      } else {
        if (stretch == bdNeutral) {
          next = nextStrongClass(r, c);
          stretch = next == c ? c : base;
        }
        // An inline's edges go with what they hold: its start with the text
        // after it, its end with the text before it, so that its box spans
        // its own runs where a segment of the other direction reverses them.
        if (r->Has(trfInlineStart)) r->Bidi = next;
        else if (r->Has(trfInlineEnd)) r->Bidi = c;
        else r->Bidi = stretch;
      }
      if (r == LastBox) break;
    }
    carry = {&F, LastBox ? LastBox->NextBlock() : nullptr, c, stretch, next};
  }

  // The class that ends the stretch of neutral runs R stands in: the next
  // strong run's, Before for a number (which joins the text before it), the
  // owner's at the end of the paragraph, an inline's own direction where an
  // inline of the other direction than the owner's ends (its content runs
  // its own way up to its end).
  THtTextRunBidi nextStrongClass(const THtLineBlock* R, THtTextRunBidi Before) const {
    for (const THtLineBlock* n = R->NextBlock(); n; n = n->NextBlock()) {
      if (n->Has(trfBlock) && !n->Has(trfOutofFlow)) break;
      if (n->Has(trfInlineEnd) && n->E && ownerRTL(n->E) != ownerRtl) return ownerRtl ? bdLTR : bdRTL;
      const THtTextRunBidi own = n->OwnBidi();
      if (own == bdLTR || own == bdRTL) return own;
      if (own == bdWeakLRT) return Before;
      if (n->Has(trfLineBreak)) break;
    }
    return ownerRtl ? bdRTL : bdLTR;
  }

  // The line's first strong text run sets its direction.
  bool firstStrongRunRTL() const {
    for (THtLineBlock* r = FirstBox; r; r = r->NextBlock()) {
      if (r->IsText() && (r->Bidi == bdLTR || r->Bidi == bdRTL)) return r->Bidi == bdRTL;
      if (r == LastBox) break;
    }
    return false;
  }

  THAlign chooseAlignment() const {
    THAlign align = F.FOwnerAlign;
    if (!F.FLinePass) {
      const TBaseElementStyle* os = BaseStyleOf(Owner);
      align = os ? os->TextAlign() : thStart;
    }
    if (align == thStart || align == thInherit) align = ownerRtl ? thRight : thLeft;
    else if (align == thEnd) align = ownerRtl ? thLeft : thRight;
    if (IsLastLine && align == thJustify) align = rtl ? thRight : thLeft;
    return align;
  }

  // The spaces up to the last word stretch so that the line fills the
  // room beside floats.
  void justify() {
    floatEdges(Owner, F.FCurY, F.FCurY + L->Height, L->LeftOffset, L->RightOffset);
    float s = 0, c = StartX;
    for (THtLineBlock* r = FirstBox; r; r = r->NextBlock()) {
      if (r->InFlow() && r->Has(trfSpace)) s += r->LogicalWidth;
      if (!r->Has(trfBlock) && !r->Has(trfOutofFlow)) c += r->LogicalWidth;
      if (r == LastBox) break;
    }
    THtLineBlock* lastWord = LastBox;
    while (lastWord && lastWord != FirstBox && (lastWord->Has(trfSpace) || lastWord->Has(trfInlineEnd))) {
      s -= lastWord->LogicalWidth;
      c -= lastWord->LogicalWidth;
      lastWord = lastWord->PreviousBlock();
    }
    float room = LineSpace - float(L->LeftOffset) - float(L->RightOffset) - c + s;
    if (F.Line == 0) room -= float(F.TextIndent);
    const float ratio = s <= 0 ? 1.0f : room / s;
    if (!std::isfinite(ratio) || !(ratio > 0)) return;
    for (THtLineBlock* r = FirstBox; r; r = r->NextBlock()) {
      if (r->InFlow() && r->Has(trfSpace)) r->LogicalWidth *= ratio;
      if (r == lastWord) break;
    }
  }

  // --- Along the line -----------------------------------------------------------------------

  // Each run's left edge and line; out-of-flow boxes are laid out, runs of
  // the direction opposite to the line's are laid out backwards in their
  // segment, and tabs step to their stops.
  void placeRunsAlong() {
    const THtTextRunBidi opposite = rtl ? bdLTR : bdRTL;
    const THtTextRunBidi own = rtl ? bdRTL : bdLTR;
    for (THtLineBlock* r = FirstBox; r; r = r->NextBlock()) {
      // A block stands at the line's start: the edges of the inlines that
      // open before it (their start margin, border and padding) belong to
      // the line ahead of it, not to the block's place.
      if (r->Has(trfBlock) && !r->Has(trfOutofFlow)) F.FCurX = StartX;
      r->Left = F.FCurX;
      r->Line = F.Line;
      if (r->Has(trfInlineStart) && r->E && r->E->LineBlocks.Count() > 1) r->E->LineBlocks.Get(1)->Line = F.Line;
      if (r->Has(trfOutofFlow)) {
        layOutOutOfFlow(r);
      } else {
        if (r->Has(trfBlock)) {
          L->FirstBox = r;
          L->IsBlock = true;
          blockRun = r;
          countsHeight = true;
        } else {
          if ((!r->Has(trfBlank) && !r->Has(trfInlineEnd)) || r->IsLineBreak()) countsHeight = true;
          // A preserved space is content: a pre block holding one space
          // is a line tall.
          else if (r->IsText() && r->Has(trfBlank) && preservesSpaces(r->E)) countsHeight = true;
          if (r->Bidi == opposite && r != LastBox && !segmentStart) segmentStart = r;
          else if (r->Bidi == own && segmentStart) closeSegment(r->PreviousBlock());
        }
        if (r->Has(trfTab) && (F.FTabStops || TabIntervalOf(Owner) > 1)) stepToTabStop(r);
        else advancePast(r);
      }
      if (r == LastBox) break;
    }
    if (segmentStart) closeSegment(LastBox);
  }

  void layOutOutOfFlow(THtLineBlock* R) {
    if (R->Has(trfProcessed) || !R->E || IsFloated(R->E)) return;
    if (LayoutDepthLeft()) {
      TLayoutDepth depth;
      if (R->E->CalcLayout()) result = true;
    }
    R->Flags.Include(trfProcessed);
  }

  void closeSegment(THtLineBlock* End) {
    // White space hanging past the line's end (line breaking gave it a
    // negative width) took the pen back: the segment's far end is where
    // the pen stood before it, or its words would be pulled past the line's
    // edge by the hanging width.
    float x = F.FCurX;
    for (THtLineBlock* s = segmentStart; s; s = s->NextBlock()) {
      if (s->InFlow() && s->LogicalWidth < 0) x += rtl ? s->LogicalWidth : -s->LogicalWidth;
      if (s == End) break;
    }
    for (THtLineBlock* s = segmentStart; s; s = s->NextBlock()) {
      if (s->InFlow()) {
        x += rtl ? s->LogicalWidth : -s->LogicalWidth;
        s->Left = x;
      }
      if (s == End) break;
    }
    segmentStart = nullptr;
  }

  void stepToTabStop(THtLineBlock* R) {
    if (F.FCurX == tabEnd) F.FCurX += 2;
    const float x = R->X();
    F.FCurX = F.CustomTabStop(R, LastBox, F.FCurX);
    tabEnd = F.FCurX;
    R->LogicalWidth = std::max(0.0f, F.FCurX - x);
  }

  // The pen moves past the run; after a decimal tab stop the first text
  // run lines up its decimal separator on the stop.
  void advancePast(THtLineBlock* R) {
    F.FCurX += rtl ? -R->LogicalWidth : R->LogicalWidth;
    if (!F.FDecimalTab || !R->IsText() || R->Has(trfTab)) return;
    auto* t = AsTextElement(R->E);
    if (!t) return;
    const String text = R->DisplayText();
    const size_t dot = text.find(u'.'), comma = text.find(u',');
    size_t sep = String::npos;
    if (dot != String::npos && comma != String::npos) sep = std::max(dot, comma);
    else sep = dot != String::npos ? dot : comma;
    if (sep != String::npos && t->Document && t->Document->CanvasClass && t->Font)
      R->Left -= t->Document->CanvasClass->MeasureString(text, t->Font, t->TextStyle, 1.0f, 1, int(sep) + 1);
    F.FDecimalTab = false;
  }

  // The line's width leaves out its trailing blank spaces.
  void measureWidth() {
    for (THtLineBlock* r = LastBox; r && r != FirstBox && r->Has(trfSpace) && r->Has(trfBlank); r = r->PreviousBlock())
      F.FCurX += rtl ? r->LogicalWidth : -r->LogicalWidth;
    F.FCurX = std::fabs(F.FCurX);
    L->Width = CeilPx(F.FCurX);
  }

  // Whether the line holds text, a line break, an atomic box or an empty
  // inline element with edges (an empty inline element without them
  // leaves the line without height), and no table cell; Text tells whether it holds a line
  // break, or text or a space that takes room straight in the owner.
  bool holdsInlineContent(bool& Text) const {
    bool content = false;
    Text = false;
    for (const THtLineBlock* r = FirstBox; r; r = r->NextBlock()) {
      if (r->InFlow()) {
        if (isTableCell(r)) return false;
        if (r->IsLineBreak()) {
          content = Text = true;
        } else if (r->IsText() && (!r->Has(trfBlank) || r->LogicalWidth > 0)) {
          content = true;
          Text = r->E->Parent() == Owner;
        } else if (r->IsText() ? preservesSpaces(r->E) : !r->Has(trfInlineStart) && !r->Has(trfInlineEnd)) {
          content = true;
        } else if (IsEmptyInlineWithEdgesRun(r)) {
          content = true;
        }
        if (Text) break;
      }
      if (r == LastBox) break;
    }
    return content;
  }

  // A table cell laid out in a line stands for a cell of a table: the line
  // stands for a table row, which holds no font of its own.
  static bool isTableCell(const THtLineBlock* R) {
    return !R->IsText() && R->E && (R->E->HasFlag(efTableCell) || DisplayOf(R->E) == dsTableCell);
  }

  // Every line with content holds the owner's own font on its baseline,
  // at the owner's line-height, as text written straight in the owner
  // would: a line of images or inline blocks reaches below the baseline
  // by the font's descent, and a small-font span does not make the line
  // shorter than the owner's. A line-height below the font's takes the
  // half-leading off both sides, as it does for the text's runs. Pages
  // without a doctype keep
  // the older rule, where the owner's font counts only on a line holding
  // text.
  void addStrut() {
    bool text = false;
    if (!holdsInlineContent(text) || (!text && Owner->IsQuirksMode())) return;
    const THtFont* font = LayoutFontOf(Owner);
    if (!font) return;
    float height = font->LineHeight;
    if (float lh = 0; (F.FLinePass ? F.FOwnerLHSet : LineHeightPx(Owner, lh))) {
      if (F.FLinePass) lh = F.FOwnerLH;
      height = std::max(0.0f, lh);
    }
    const float ascent = font->Ascent + (height - (font->Ascent + font->Descent)) / 2;
    if (!std::isfinite(height) || !std::isfinite(ascent)) return;
    LineSize.TakeAscentDescent(ascent, height - ascent);
    LineSize.Inner = std::max(LineSize.Inner, height);
  }

  // --- The line's extents -------------------------------------------------------------------

  void takeInlineExtents() {
    // Paged output: the page now holds content.
    if (Owner->Document && Owner->Document->Paged && !Owner->InFixedContainer()) Owner->Document->FPagingBreak = true;
    // A float that found no room beside the line stands below it, though
    // the line grew taller after it was placed.
    float bottom = F.FCurY + L->Height - 0.1f;
    if (F.FFloatBelowLine > F.FCurY) bottom = std::min(bottom, F.FFloatBelowLine - 0.1f);
    floatEdges(Owner, F.FCurY, bottom, L->LeftOffset, L->RightOffset);
    if (F.Line == 0) L->LeftOffset += F.TextIndent;
    F.ContentWidth = std::max(F.ContentWidth, L->Width);
    if (F.Line == 0) F.ContentWidth = std::max(F.ContentWidth, L->Width + F.TextIndent);
  }

  // On paper an absolute box's own lines were cut at the page end for the
  // place its run had when it was laid out: one moved lower (below a tall
  // line, or with the block its line holds, moved below floats) would show
  // lines past the page end and take them for printed. It is laid out
  // again where it stands.
  void layOutMovedAbsolute(THtLineBlock* R, float LaidOutAt) {
    TElement* e = R->E;
    if (!R->Has(trfOutofFlow) || !R->Has(trfProcessed) || !e || !e->Style() ||
        e->Style()->Position() != epAbsolute || !(R->Y() > LaidOutAt + 0.5f) || !e->Document ||
        !e->Document->Paged || !LayoutDepthLeft())
      return;
    TLayoutDepth depth;
    if (e->CalcLayout()) result = true;
  }

  // Whether a flow prints anything on this page: text, or a box that ends
  // here or prints some of its own; a box going on that prints nothing
  // here (its first line went on) does not count.
  static bool printsHere(const TFlow& Flow, int Depth = 0) {
    for (const THtLineBlock* x = Flow.FirstBlocktoPrint; x && x != Flow.LastBlocktoPrint; x = x->NextBlock()) {
      const TElement* e = x->E;
      if (!e || x->Has(trfInlineStart) || x->Has(trfInlineEnd) || x->Has(trfBlank) || x->Hidden()) continue;
      if (x->IsText()) return true;
      if (!e->SelfFlow || e->SelfFlow.get() == &Flow || e->HasFlag(efCompletelyDrawn)) return true;
      if (Depth < 64 && printsHere(*e->SelfFlow, Depth + 1)) return true;
    }
    return false;
  }

  // On paper an inline box's own lines were cut at the page end for the
  // place it was laid out at, the line's top: one the line's alignment
  // moved lower (a box aligned on its last line's baseline beside a
  // taller one) and that now passes the page end, or was cut there, would
  // show lines past the page end and take them for printed; so would an
  // absolute box it holds, which may reach below it. It is laid out again
  // where it stands, and its lines cut there. One cut there ends what the
  // page prints of the line, as a box cut at the page end while the line
  // is broken does: what follows it on the line goes on after its rest on
  // the next page (with it, when it prints nothing here), else it was
  // printed twice.
  void layOutLoweredBox(THtLineBlock* R, float LaidOutAt) {
    TElement* e = R->E;
    // Only a paging cuts lines at a page end: on screen nothing is asked.
    if (!e || !e->Document || !e->Document->FPaging) return;
    if (R->IsText() || !e->SelfFlow || !R->Has(trfProcessed) || !(R->Y() > LaidOutAt + 0.5f) ||
        !IsInlineBlockLike(DisplayOf(e)) || Owner->InFixedContainer() || !LayoutDepthLeft())
      return;
    const float bottom = Owner->SurfaceTop() + Owner->InnerRect().Top + e->OuterRect.Bottom;
    // Its own lines may overflow it (a box of no height holding text).
    const float linesBottom = Owner->SurfaceTop() + Owner->InnerRect().Top + e->InnerRect().Top + e->SelfFlow->FHeight;
    if (e->HasFlag(efCompletelyDrawn) && !(bottom > e->Document->PageBottom()) &&
        !(linesBottom > e->Document->PageBottom() + 0.5f) &&
        !AbsoluteBoxPassesPageEnd(*e->SelfFlow, e->Document->PageBottom()) &&
        !ContentPassesPageEnd(*e->SelfFlow, e->Document->PageBottom()))
      return;
    bool endsLine = true;
    for (THtLineBlock* x = R; endsLine && x && x != LastBox; ) {
      x = x->NextBlock();
      if (x && x->InFlow() && !x->Has(trfInlineEnd) && !x->Has(trfBlank)) endsLine = false;
    }
    // Where the page already ends at a box before it, it is not printed here.
    if (!endsLine && (!PageEndsAt || *PageEndsAt)) return;
    TLayoutDepth depth;
    // One met on a page still empty is laid out as it was then: the page
    // holds content now through the box's own lines, and taken for content
    // before it, they moved its first line that went on past the page end
    // on to the next page with the floats beside it, and the box showed
    // nothing.
    THtDocument* doc = e->Document;
    const bool hadContent = doc->FPagingBreak;
    const bool emptyWhenMet =
        MetOnEmptyPage && std::find(MetOnEmptyPage->begin(), MetOnEmptyPage->end(), e) != MetOnEmptyPage->end();
    if (emptyWhenMet) doc->FPagingBreak = false;
    e->SetFlag(efCompletelyDrawn, true, false, true);
    if (e->CalcLayout()) result = true;
    // One met on a page still empty that now shows nothing of its own here
    // is laid out where it was, and stays there: the line stays on this
    // page, and met the same way on every page after, it showed nothing on
    // any. Put back where the alignment lowered it, what it holds (an
    // absolute box reaching below it, cut for the higher place) stood past
    // the page end and was taken for printed. One met after content goes on
    // whole at the top of the next page; laid out where it was, it showed
    // lines past the page end here and took them for printed.
    if (!e->HasFlag(efCompletelyDrawn) && !printsHere(*e->SelfFlow) && emptyWhenMet) {
      R->SetY(LaidOutAt);
      doc->FPagingBreak = false;
      e->SetFlag(efCompletelyDrawn, true, false, true);
      if (e->CalcLayout()) result = true;
    }
    doc->FPagingBreak = doc->FPagingBreak || hadContent;
    if (!endsLine && !e->HasFlag(efCompletelyDrawn))
      *PageEndsAt = printsHere(*e->SelfFlow) ? R->NextBlock() : R;
    // The layout put the box at its run; the line's alignment placed it.
    e->PlaceBox(&F);
    // Of a set height, it has shown the part above the page end where it
    // now stands, not where the line's top put it.
    ShowsPartOfSetHeight(*e, doc->PageBottom() - Owner->SurfaceTop() - Owner->InnerRect().Top - e->InnerRect().Top);
  }

  // A line that holds one block: its top margin collapses or clears
  // floats, it narrows or moves down beside floats, takes its alignment
  // from its auto margins, and is laid out where it stands.
  void layOutBlock() {
    TElement* Q = blockRun->E;
    const TBaseElementStyle* qs = BaseStyleOf(Q);
    placeBlockTop(Q, qs);
    L->Y = F.FCurY;
    const bool ownContext = Q->IsBlockContainer();
    if (ownContext) fitBlockBesideFloats(Q, qs);
    else L->LeftOffset = L->RightOffset = 0;
    const bool kept = ownContext && keepRoomBesideFloats(Q);
    const int widthBefore =
        CeilPx(HasFlagVertical(Owner) ? Q->ContentHeight : widthHeld(Q) + Q->InnerDeltaX() + Q->OuterDeltaX());
    F.ContentWidth = std::max(F.ContentWidth, widthBefore);
    // A table takes the room it is given only when told of the cut.
    if (kept) {
      Q->Document->FFloatRoomBox = Q;
      Q->Document->FFloatRoomCut = float(L->LeftOffset + L->RightOffset);
    }
    layOutPlacedBlock(Q, qs);
    if (kept) Q->Document->FFloatRoomBox = nullptr;
    // The room beside the floats at its top was taken before its height
    // was known: a float that starts lower down, within that height, can
    // reach into it. It then takes the narrower room the floats over its
    // whole height leave, or moves down to where a float ends, until it
    // stands clear of them all.
    if (ownContext && !HasFlagVertical(Owner) && Q->Document) {
      for (int tries = 0; tries < 16 && refitBesideLowerFloats(Q, tries > 0); ++tries) {
        Q->Document->FFloatRoomBox = Q;
        Q->Document->FFloatRoomCut = float(L->LeftOffset + L->RightOffset);
        layOutPlacedBlock(Q, qs);
        Q->Document->FFloatRoomBox = nullptr;
      }
    }
    if (ownContext) noteRoomBesideFloats(Q);
    takeBlockExtents(Q, widthBefore);
  }

  // On paper, a table or a flex container going on from an earlier page
  // where floats stood beside it keeps the room it took there when none
  // narrows it here: a table's columns keep the widths they had, as paper
  // cuts one table, and a flex container's items keep theirs, their lines
  // breaking as on one tall page. On its first page the room it takes is
  // noted.
  static bool keepsColumns(const TElement* Q) { return DisplayOf(Q) == dsTable || DisplayOf(Q) == dsFlex; }

  bool keepRoomBesideFloats(TElement* Q) {
    THtDocument* doc = Q->Document;
    if (!doc || !doc->FPaging || HasFlagVertical(Owner) || !keepsColumns(Q)) return false;
    if (Q->StartPage == -1 || Q->StartPage >= doc->Page) return false;
    const auto it = doc->FPaging->BesideFloats.find(Q);
    if (it == doc->FPaging->BesideFloats.end() || L->LeftOffset + L->RightOffset > 0 ||
        it->second.Left + it->second.Right <= 0)
      return false;
    const int cut = it->second.Left + it->second.Right;
    const float room = LineSpace - float(cut);
    if (!(room > 0)) return false;
    // A flex container keeps its width but stands at the line's left,
    // where no float holds it off now, as a browser prints it; a table,
    // and any box in right-to-left text, stands where it stood.
    const bool toStart = DisplayOf(Q) == dsFlex && !ownerRTL(Owner);
    L->LeftOffset = toStart ? 0 : it->second.Left;
    L->RightOffset = toStart ? cut : it->second.Right;
    blockRun->SetXSize(room);
    F.FCurX = room;
    Q->OuterRect.Right = Q->OuterRect.Left + room;
    Q->CalcRects();
    return true;
  }

  // On its first page, the room it took once every float beside it moved
  // it or narrowed it.
  void noteRoomBesideFloats(TElement* Q) {
    THtDocument* doc = Q->Document;
    if (!doc || !doc->FPaging || HasFlagVertical(Owner) || !keepsColumns(Q)) return;
    if (Q->StartPage == -1 || Q->StartPage >= doc->Page) doc->FPaging->BesideFloats[Q] = {L->LeftOffset, L->RightOffset};
  }

  void layOutPlacedBlock(TElement* Q, const TBaseElementStyle* qs) {
    alignBlock(Q, qs);
    for (THtLineBlock* r = FirstBox; r; r = r->NextBlock()) {
      const float laidOutAt = r->Y();
      r->SetY(F.FCurY);
      if (r != blockRun) layOutMovedAbsolute(r, laidOutAt);
      if (r == LastBox) break;
    }
    Q->MoveRectsTo(blockRun->Left, F.FCurY);
    if (LayoutDepthLeft()) {
      TLayoutDepth depth;
      if (Q->CalcLayout()) result = true;
    }
  }

  // The width a box with its own formatting context needs beside floats:
  // its border box and the margins it sets, which an auto margin does not;
  // one of auto width narrows to any room down to its min-width.
  static float widthNeeded(const TElement* Q) {
    const TRectF br = Q->BorderRect();
    TMeasure w;
    const bool setWidth = Q->Style() && Q->Style()->DeclaredMeasure(u"width", w) && !w.GetAuto();
    if (!setWidth) return leastWidth(Q);
    bool declared = false;
    const float ml = marginAuto(Q, u"margin-left", declared) ? 0.0f : std::max(0.0f, Q->MarginLeft);
    const float mr = marginAuto(Q, u"margin-right", declared) ? 0.0f : std::max(0.0f, Q->MarginRight);
    return br.Right - br.Left + ml + mr;
  }

  // The room a laid-out table takes: its border box and the margins it
  // sets, which an auto margin does not.
  static float tableNeed(const TElement* Q) {
    const TRectF br = Q->BorderRect();
    bool declared = false;
    const float ml = marginAuto(Q, u"margin-left", declared) ? 0.0f : std::max(0.0f, Q->MarginLeft);
    const float mr = marginAuto(Q, u"margin-right", declared) ? 0.0f : std::max(0.0f, Q->MarginRight);
    return br.Right - br.Left + ml + mr;
  }

  // Whether the laid-out block overlaps a float or stands wider than the
  // room it was given; if so it is given the next room to try: the room
  // the floats over its whole height leave at the same top, or, where that
  // is too narrow, the room at the next height where a float ends.
  bool refitBesideLowerFloats(TElement* Q, bool LaidOutInRoom) {
    const TBlockFloats* map = Owner->FloatMapIfAny();
    if (!map || !map->HasBands()) return false;
    constexpr float slack = 0.5f;
    const TRectF br = Q->BorderRect();
    const float top = br.Top, height = std::max(0.0f, br.Bottom - br.Top);
    float lo = std::max(float(L->LeftOffset), PastOwnMargin(Q, 3, map->Left->EdgeOver(top, top + height)));
    float ro = std::max(float(L->RightOffset), PastOwnMargin(Q, 1, map->Right->EdgeOver(top, top + height)));
    const bool overlaps = lo > float(L->LeftOffset) + slack || ro > float(L->RightOffset) + slack;
    // A table sizes itself from its columns and its own width, and takes
    // the room beside the floats only when laid out again within it: one
    // wider than the room is first laid out there, and what it then takes is
    // what it needs, so one that still does not fit (a table of width 100%
    // beside a float) goes down.
    const bool table = DisplayOf(Q) == dsTable;
    const float room0 = LineSpace - float(L->LeftOffset + L->RightOffset);
    const bool toRoom = table && !LaidOutInRoom && tableNeed(Q) > room0 + slack;
    const float need = !table ? widthNeeded(Q) : LaidOutInRoom ? tableNeed(Q) : 0.0f;
    if (!overlaps && !toRoom && need <= room0 + slack) return false;
    if (lo + ro == 0) return false;  // no float in its way: it is only wider than the line
    float newTop = top;
    if (need > LineSpace - lo - ro + slack) {
      // Too narrow beside them: the next height where a float ends.
      const float next = std::min(map->Left->NextBottom(top), map->Right->NextBottom(top));
      if (!std::isfinite(next)) return false;
      newTop = next;
      lo = PastOwnMargin(Q, 3, map->Left->EdgeAtRow(newTop));
      ro = PastOwnMargin(Q, 1, map->Right->EdgeAtRow(newTop));
    }
    L->LeftOffset = int(std::lround(lo));
    L->RightOffset = int(std::lround(ro));
    if (newTop > top) {
      F.FCurY += newTop - top;
      L->Y = std::max(L->Y, F.FCurY);
    }
    const float room = std::max(0.0f, LineSpace - float(L->LeftOffset + L->RightOffset));
    blockRun->SetXSize(room);
    F.FCurX = room;
    Q->OuterRect.Right = Q->OuterRect.Left + room;
    Q->CalcRects();
    return true;
  }

  void placeBlockTop(TElement* Q, const TBaseElementStyle* qs) {
    // Margins collapse for a top margin other than 0, and through an empty
    // block before this one whatever this one's margin is.
    const THtLineInfo* before = F.Line > 0 ? &F.FLines[size_t(F.Line - 1)] : nullptr;
    const bool afterEmpty = before && before->IsBlock && before->FirstBox && IsEmptyCollapsible(before->FirstBox->E);
    // Clearance: a block that must go below floats puts its border edge at
    // their bottom, and its top margin then joins nothing above it.
    const bool clears = qs && qs->Clear != 0 && Owner->FloatMapIfAny();
    float cleared = F.FCurY;
    if (clears) {
      float li = 0, ri = 0;
      cleared =
          Owner->FloatMapIfAny()->FindLinePosition(0, F.FCurY, 0, nullptr, li, ri, qs->Clear & 1, qs->Clear & 2);
    }
    // Below a block with content its top margin would have collapsed with
    // that block's bottom one: it is cleared when its border would stand
    // above the floats' bottom even so, and then stands right there.
    const bool afterBlock = before && before->IsBlock && before->FirstBox && !afterEmpty;
    if (clears && afterBlock) {
      const float collapsedTop =
          F.FCurY - (Q->MarginTop != 0 ? float(Q->CollapseTopMargin(&F, int(std::lround(Q->MarginTop)))) : 0.0f);
      if (cleared > collapsedTop + Q->MarginTop) {
        L->Cleared = true;
        F.FCurY = cleared - Q->MarginTop;
      } else {
        F.FCurY = collapsedTop;
      }
    } else if (cleared > F.FCurY) {
      L->Cleared = true;
      F.FCurY = std::max(F.FCurY, cleared - std::max(0.0f, Q->MarginTop));
    } else if (Q->MarginTop != 0 || afterEmpty) {
      F.FCurY -= float(Q->CollapseTopMargin(&F, int(std::lround(Q->MarginTop))));
      // The empty block's line reached down by its bottom margin, which now
      // lies in the margin this block collapsed with: the content ends no
      // lower than where this line starts, plus what this line adds.
      if (afterEmpty && F.FHeight <= before->Y + before->Height + before->BottomMargin + 0.01f)
        F.FHeight = std::max(before->Y, std::min(F.FHeight, F.FCurY));
    }
  }

  // The narrowest border box a block of auto width beside floats may take:
  // its min-width and its own edges. Its content may overflow that, so any
  // room as wide, even none at all, holds it; but a table is never narrower
  // than its content's narrowest lines.
  static float leastWidth(const TElement* Q) {
    const float edges = Q->PaddingLeft() + Q->PaddingRight() + Q->BorderLeft + Q->BorderRight;
    const TBaseElementStyle* st = BaseStyleOf(Q);
    float least = st && st->BoxSizing() == bsBorderbox ? std::max(Q->MinWidth(), edges) : Q->MinWidth() + edges;
    if (st && st->TableAsBlock) least = std::max(least, Q->MinContentWidth() + edges);
    return least;
  }

  // The side margins a box of auto width keeps, which a set width's room
  // already counts.
  static float sideMargins(const TElement* Q) {
    TMeasure w;
    if (Q->Style() && Q->Style()->DeclaredMeasure(u"width", w) && !w.GetAuto()) return 0;
    return std::max(0.0f, Q->MarginLeft) + std::max(0.0f, Q->MarginRight);
  }

  // The first height from Y where the room beside the floats holds Need, a
  // box's width with its side margins. A margin may lie over a float, so
  // the room is taken past the margins, as at the box's top: counted whole
  // beside the floats as well, a 10 px margin over a 100 px float kept a
  // box of 300 px min-width out of a 300 px room.
  float firstRoomFor(const TElement* Q, const TBlockFloats& Map, float Y, float Need) const {
    float y = Y;
    for (int step = 0; step < 256; ++step) {
      const float lo = PastOwnMargin(Q, 3, Map.Left->EdgeAtRow(y)), ro = PastOwnMargin(Q, 1, Map.Right->EdgeAtRow(y));
      // Where its margins cover the floats no float narrows it: it stands
      // there as it would below them all, even too wide for the line.
      if (LineSpace - lo - ro + 0.01f >= Need || (lo == 0 && ro == 0)) return y;
      const float next = std::min(Map.Left->NextBottom(y), Map.Right->NextBottom(y));
      if (!std::isfinite(next)) break;
      y = next;
    }
    return std::max({y, Map.Left->LowestBottom(), Map.Right->LowestBottom()});
  }

  // A block container beside floats takes the room between them, or moves
  // below them when that is narrower than it can be.
  void fitBlockBesideFloats(TElement* Q, const TBaseElementStyle* qs) {
    // The floats beside its border's top edge, as its width was taken:
    // its height from an earlier layout would narrow it where a fresh
    // layout does not.
    const float borderTop = F.FCurY + Q->MarginTop;
    if (const TBlockFloats* map = Owner->FloatMapIfAny()) {
      L->LeftOffset = int(std::lround(PastOwnMargin(Q, 3, map->Left->EdgeAtRow(borderTop))));
      L->RightOffset = int(std::lround(PastOwnMargin(Q, 1, map->Right->EdgeAtRow(borderTop))));
    } else {
      L->LeftOffset = L->RightOffset = 0;
    }
    const float both = float(L->LeftOffset + L->RightOffset);
    if (!(both > 0 && LineSpace <= both + F.FCurX)) return;
    const float room = LineSpace - both;
    if (room < leastWidth(Q) + sideMargins(Q)) {
      if (TBlockFloats* fm = Owner->FloatMapIfAny()) {
        float li = 0, ri = 0;
        // Its border edge goes down to where the floats leave room; the
        // margin above it lies beside them. It needs no more room than its
        // least width and its side margins: the first height where the
        // floats leave that much, not only below them all.
        const float y = qs && qs->Clear != 0
                            ? fm->FindLinePosition(widthNeeded(Q) + sideMargins(Q), borderTop, 0, Q, li, ri,
                                                   qs->Clear & 1, qs->Clear & 2)
                            : firstRoomFor(Q, *fm, borderTop, widthNeeded(Q) + sideMargins(Q));
        F.FCurY = std::max(F.FCurY, y - Q->MarginTop);
        L->LeftOffset = int(std::lround(PastOwnMargin(Q, 3, fm->Left->EdgeAtRow(F.FCurY + Q->MarginTop))));
        L->RightOffset = int(std::lround(PastOwnMargin(Q, 1, fm->Right->EdgeAtRow(F.FCurY + Q->MarginTop))));
        const float there = LineSpace - float(L->LeftOffset + L->RightOffset);
        if (L->LeftOffset + L->RightOffset > 0 && there < F.FCurX) {
          blockRun->SetXSize(there);
          F.FCurX = there;
          Q->OuterRect.Right = Q->OuterRect.Left + there;
          Q->CalcRects();
        }
      }
      L->Y = std::max(L->Y, F.FCurY);
    } else {
      blockRun->SetXSize(room);
      F.FCurX = room;
      Q->OuterRect.Right = Q->OuterRect.Left + room;
      Q->CalcRects();
    }
  }

  void alignBlock(TElement* Q, const TBaseElementStyle* qs) {
    bool leftDeclared = false, rightDeclared = false;
    const bool leftAuto = marginAuto(Q, u"margin-left", leftDeclared);
    const bool rightAuto = marginAuto(Q, u"margin-right", rightDeclared);
    rightMarginTakesRoom = rightDeclared && rightAuto && !leftAuto;
    if ((leftDeclared || rightDeclared) && leftAuto && rightAuto) L->Align = thCenter;
    else if (leftDeclared && leftAuto) L->Align = thRight;
    else if (DisplayOf(Q) == dsTable &&
             (SameTextAscii(Q->GetAttribute(u"align"), u"center") || (qs && qs->TextAlign() == thXCenter)))
      L->Align = thCenter;
    else if (DisplayOf(Owner) != dsTableCell && Owner->GetAttribute(u"align").empty() &&
             !SameTextAscii(Owner->Tag(), u"center"))
      L->Align = thLeft;
  }

  // How much of a block's content width its flow holds: a block that
  // scrolls or clips across keeps what passes its box inside it (its own
  // scroll range), so the flow and the page hold no more than its box.
  static float widthHeld(const TElement* Q) {
    const IElementStyleFacts* st = Q->Style();
    if (st && st->OverflowX() != eoVisible) return std::min(Q->ContentWidth, Q->InnerWidth);
    return Q->ContentWidth;
  }

  void takeBlockExtents(TElement* Q, int WidthBefore) {
    float cw = widthHeld(Q) + Q->InnerDeltaX() + Q->OuterDeltaX();
    if (Q->IsBlockContainer()) cw += float(L->LeftOffset + L->RightOffset);
    F.ContentWidth = std::max(F.ContentWidth, CeilPx(cw));
    Q->LayoutMemo().FlowContentWidth = std::max(WidthBefore, CeilPx(cw));
    const TRectF br = Q->BorderRect();
    // In a flow that is turned afterwards a turned box's width lies along
    // the lines' height; in an upright flow its height does.
    const bool turned = HasFlagVertical(Q) && HasFlagVertical(Owner);
    const float border = turned ? br.Right - br.Left : br.Bottom - br.Top;
    // A negative margin pulls what follows up by its amount: the line then
    // ends above the box's bottom, or even above its own top.
    if (Q->MarginTop < 0 || Q->MarginBottom < 0) {
      const float extent = border + Q->MarginTop + Q->MarginBottom;
      L->Height = std::isfinite(extent) ? extent : L->Height;
    } else {
      L->Height = std::max(L->Height, border + Q->MarginTop + Q->MarginBottom);
    }
    blockRun->SetXSize(Q->CalcWidth());
    blockRun->SetYSize(Q->CalcHeight());
    L->Width = CeilPx(blockRun->LogicalWidth);
  }

  // --- Placing the runs ---------------------------------------------------------------------

  float alignedStart() const {
    float o = float(L->LeftOffset);
    if (L->Align == thRight) {
      o = LineSpace - float(L->RightOffset) - float(L->Width);
      // A block wider than its room takes an auto left margin as 0 and
      // overflows on the right, as it does with no auto margin.
      if (L->IsBlock && !ownerRtl) o = std::max(o, float(L->LeftOffset));
    } else if (L->Align == thCenter || L->Align == thXCenter)
      o = float(L->LeftOffset) +
          std::max(0.0f, (LineSpace - float(L->LeftOffset) - float(L->RightOffset) - float(L->Width)) / 2);
    if (Owner->Document && Owner->Document->Surface && Owner->Document->Surface->ScaleFactor() == 1.0f)
      o = std::round(o);
    return std::isfinite(o) ? o : 0.0f;
  }

  static bool isSoftHyphen(const THtLineBlock* R) {
    if (!R->IsText() || !R->E || !R->E->IsText() || R->Start < 1) return false;
    const String& text = static_cast<const TTextElement*>(R->E)->DisplayText;
    return size_t(R->Start) <= text.size() && text[size_t(R->Start - 1)] == 0xAD;
  }

  // A soft hyphen shows a hyphen only where the line breaks after it.
  void markSoftHyphen() {
    THtLineBlock* last = nullptr;  // the line's last run of text
    for (THtLineBlock* r = FirstBox; r; r = r->NextBlock()) {
      if (isSoftHyphen(r)) r->Flags.Exclude(trfHyphen);
      if (r->IsText() && !r->Has(trfBlank) && !r->IsLineBreak()) last = r;
      if (r == LastBox) break;
    }
    const THtLineBlock* next = LastBox ? LastBox->NextBlock() : nullptr;
    if (last && isSoftHyphen(last) && next && !next->IsLineBreak() && !next->Has(trfBlock))
      last->Flags.Include(trfHyphen);
  }

  static bool preservesSpaces(const TElement* E) {
    const TWhiteSpace ws = WhiteSpaceOf(E);
    return ws == wsPre || ws == wsPreWrap;
  }

  // Whether E is a list item whose marker stands inside it, on its first
  // line.
  static bool holdsInsideMarker(const TElement* E) {
    const TBaseElementStyle* s = BaseStyleOf(E);
    return s && s->Display() == dsListItem && s->ListStylePosition() == lspInside && s->ListStyleType() != lstNone;
  }

  // Whether E was block-level before being taken out of the flow made
  // every absolute box a block.
  static bool declaredBlockLevel(const TElement* E) {
    const auto* s = E->Style();
    if (!s || s->BlockifiedInline()) return false;
    switch (s->Display()) {
      case dsBlock:
      case dsListItem:
      case dsFlex:
      case dsTable:
        return true;
      default:
        return false;
    }
  }

  // Every run takes its vertical place, and the line's alignment moves it
  // along with the box it stands for.
  void placeInlineRuns() {
    result = true;
    L->Y += L->TopMargin;
    TRunVertical vertical{Owner, *L, LineSize};
    TRelativeCache relative;
    // A run with ink or room came before on this line; a marker inside a
    // list item is such content on its first line, where it takes the
    // indent's room (a later page's first line has neither).
    bool contentBefore = F.Line == 0 && F.TextIndent != 0 && holdsInsideMarker(Owner);
    for (THtLineBlock* r = FirstBox; r; r = r->NextBlock()) {
      TElement* e = r->E;
      const float laidOutAt = r->Y();
      if (r->InFlow()) {
        r->SetY(vertical.Top(r));
        // On a line taller than the page, placed on it as no later page
        // holds it either, a box its alignment lowers past the page end
        // would print nowhere: the text of the line is raised onto the
        // page, and so is a box with content of its own, though no higher
        // than the line's top, where the line laid it out: its own lines
        // were raised onto the page for that place, and raised above it,
        // nested boxes rose once for each level, above the paper.
        // Lines that overflow the box (one of no height holding text) are
        // raised with it so that they end there too.
        if (LiftTo && e && !r->IsText() && e->SelfFlow && IsInlineBlockLike(DisplayOf(e))) {
          const float reach =
              std::max(r->YSize(), e->MarginTop + e->BorderTop + e->PaddingTop + e->SelfFlow->FHeight);
          if (r->Y() + reach > LiftTo->second) r->SetY(std::max({LiftTo->first, L->Y, LiftTo->second - reach}));
        }
        if (!r->Has(trfInlineStart) && !r->Has(trfInlineEnd) && !r->Has(trfSpace) && !r->Has(trfBlank))
          contentBefore = true;
      } else if (e && e->Style() && e->Style()->Position() == epAbsolute) {
        // A block-level box met after text would have started the next
        // line: it stands where that line begins.
        const bool blockLevel = declaredBlockLevel(e);
        r->SetY(contentBefore && blockLevel ? L->Y + L->Height + L->BottomMargin : L->Y);
        // A block box would have started at the owner's content edge: a
        // block's box runs under the floats beside it, and neither the
        // first line's indent nor the line's alignment moves it.
        if (blockLevel) r->SetX(ownerRtl ? LineSpace - e->CalcWidth() : 0);
        else if (e->IsBlock()) r->SetX(ownerRtl ? LineSpace - float(L->RightOffset) - e->CalcWidth() : float(L->LeftOffset));
        moveByAncestors(r);
        layOutMovedAbsolute(r, laidOutAt);
      } else {
        r->SetY(L->Y);
      }
      if (r->IsText() || (e && !IsFloated(e) && DisplayOf(e) != dsBlock)) moveAlong(r, relative);
      if (r->InFlow()) layOutLoweredBox(r, laidOutAt);
      if (r == LastBox) break;
    }
  }

  void moveAlong(THtLineBlock* R, TRelativeCache& Relative) {
    TElement* e = R->E;
    if (!rtl) R->Left += offset;
    else R->Left = R->Left + F.FCurX - R->LogicalWidth + offset;
    if (R->InFlow()) {
      const TRectF rr = R->R();
      F.UpdateContentRect(rr);
    }
    if (!R->IsText() && !R->Has(trfInlineStart) && !R->Has(trfInlineEnd) && e && R->InFlow()) {
      e->PlaceBox(&F);
    } else if (e && Relative.Is(e)) {
      TElement* inl = e->IsText() ? e->Parent() : e;
      if (inl && DisplayOf(inl) == dsInline && inl->Style() && inl->Style()->Position() == epRelative) {
        R->Top += relativeOffset(inl, 0, false);
        R->Left += relativeOffset(inl, 3, true);
      }
    }
  }

  void placeBlockRun() {
    TElement* Q = blockRun->E;
    // Right to left the box stands against the room's right edge; the
    // aligned start counts the left floats' edge, which that room already
    // leaves out. A box centred or put right by its alignment (auto
    // margins, a centred table) stands at the aligned start as it does left
    // to right, and so does one whose auto right margin takes the room.
    if (rtl && L->Align == thLeft && !rightMarginTakesRoom)
      blockRun->Left =
          blockRun->Left + LineSpace - float(L->RightOffset) - blockRun->LogicalWidth + offset - float(L->LeftOffset);
    else blockRun->Left += offset;
    Q->PlaceBox(&F);
  }
};

}  // namespace

bool TFlow::CalcCurrentLine(THtLineBlock* FirstBox, THtLineBlock* LastBox, THtLineSize& LineSize, float LineSpace,
                            float StartX, bool IsLastLine, bool HasRTL,
                            const std::vector<const TElement*>* MetOnEmptyPage, THtLineBlock** PageEndsAt,
                            const std::pair<float, float>* LiftTo) {
  TLineFinisher line(*this, FirstBox, LastBox, LineSize, LineSpace, StartX, IsLastLine, HasRTL);
  line.MetOnEmptyPage = MetOnEmptyPage;
  line.PageEndsAt = PageEndsAt;
  line.LiftTo = LiftTo;
  return line.Run();
}

}  // namespace ht
