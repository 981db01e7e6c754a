// Consecutive text runs of one line that share direction, vertical
// alignment, font and level are drawn as one chunk: one text object with
// the runs' styles and colours as ranges (canvases with text layouts), or
// one DrawString with the first run's font (simple layouts). Selection,
// search highlight and spelling marks are drawn per run around it.
#include <algorithm>

#include "canvas/canvas.h"
#include "canvas/font.h"
#include "canvas/text_object.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "paint/element_paint.h"
#include "paint/paint_cycle.h"
#include "paint/text_paint.h"

namespace ht {

namespace {

const THtTextRunFlags textOnly{trfText};
const THtTextRunFlags wideMask{trfSpace, trfBlank, trfText};

bool visibleText(const THtLineBlock* B) { return B->IsText() && !B->Hidden(); }

bool sameFont(const THtFont* A, const THtFont* B) {
  if (A == B) return true;
  return A && B && A->Size() == B->Size() && A->Family() == B->Family();
}

// IsText tells a text element: these are asked for every run of a chunk.
TTextElement* asText(TElement* E) { return E && E->IsText() ? static_cast<TTextElement*>(E) : nullptr; }

bool hasWordSpacing(TElement* E) {
  const TTextElement* t = asText(E);
  return t && t->TextStyle.WordSpacing != 0;
}

bool decorated(const TElementStyle& S) {
  return S.CalculatedTextStyle.Contains(hfsUnderline) || S.CalculatedTextStyle.Contains(hfsStrikeOut);
}


// One chunk as it is painted, step by step: the steps run in the order
// DrawMergedText lists them and hand on what they find as fields.
struct TMergedChunk {
  const TTextWalk& W;
  TFlow& Flow;
  THtLineBlock* const B0;  // the first run: its font, baseline and direction serve the chunk
  TTextElement& E0;        // the first run's text and its style
  TElementStyle& S0;
  THtCanvas& G;
  THtDocument& Doc;
  const float OX, OY;  // the flow's paint origin
  // The first run's text shadow, read once (-1: not yet): the inherited
  // property is looked up through the style's ancestors.
  int NoShadowRead = -1;
  // E0's font and colours stay applied as long as nothing else is applied
  // or drawn: applying them again then changes nothing, and costs the
  // colour and font lookups up the style chain.
  bool E0Applied = false;
  String T;                    // the chunk's text as drawn
  TRectF Rc;                   // the chunk's rectangle
  THtLineBlock* Cur = nullptr;   // the last run taken into the chunk
  THtLineBlock* Last = nullptr;  // the last text run taken
  THtLineBlock* End = nullptr;   // the last visible text run
  THtTextRunFlags Mask;        // the run flags that end a chunk between elements
  bool Ellipsis = false;       // the owner cuts its overflowing text with an ellipsis
  TRectF Rs;                   // the chunk's rectangle on the surface
  TRectF Rg;                   // where its glyphs go
  bool Draw = false;           // whether there is ink: text that is not blank, or decoration
  std::unique_ptr<THtTextObject> Object;  // the text object, on canvases with text layouts
  // The selection within the chunk: its first and last units in T (1-based,
  // 0: none), and for the blended highlight its left and right edge.
  int SelFirst = 0, SelLast = 0;
  bool BlendLeftSet = false, BlendRightSet = false;
  float BlendLeft = -1, BlendRight = -1;
  int P = 1;  // where the run at hand starts in T (1-based)

  TMergedChunk(const TTextWalk& AW, THtLineBlock* AB0, TTextElement& AE0, TElementStyle& AS0, THtCanvas& AG,
               THtDocument& ADoc)
      : W(AW), Flow(*AW.Flow), B0(AB0), E0(AE0), S0(AS0), G(AG), Doc(ADoc), OX(Flow.PaintOriginX),
        OY(Flow.PaintOriginY) {}

  bool noShadow0() {
    if (NoShadowRead < 0) NoShadowRead = S0.NoTextShadow() ? 1 : 0;
    return NoShadowRead == 1;
  }

  void start();
  bool takes(THtLineBlock* N);
  void extend();
  void finishText();
  void place();
  void makeTextObject();
  template <class F>
  void eachRun(F&& Fn);
  void drawHighlight();
  void drawRun(TTextElement& t, THtLineBlock& b, bool entered);
  void styleRun(TTextElement& t, const TElementStyle& s, THtLineBlock& b);
  void drawRunSelection(TTextElement& t, THtLineBlock& b);
  void drawText();
};

// The first run. E0's font and colours are applied now and stay so.
void TMergedChunk::start() {
  E0.ApplyFont(S0.CalculatedOpacity, true);
  E0Applied = true;
  T = B0->DisplayText();
  Rc = B0->R();
  Cur = B0;
  Last = B0;
  Mask = W.Justified || hasWordSpacing(&E0) ? wideMask : textOnly;
}

// Whether the run after Cur joins the chunk.
bool TMergedChunk::takes(THtLineBlock* N) {
  const bool isText = N->IsText();
  if (!isText && !N->Has(trfInlineStart) && !N->Has(trfInlineEnd)) return false;
  if (N->Bidi != B0->Bidi && (N->Bidi == bdRTL || B0->Bidi == bdRTL)) return false;
  if (N->Line != B0->Line || N->VAlign != B0->VAlign || N->Has(trfTab) || B0->Has(trfTab) ||
      N == Flow.LastBlocktoPrint)
    return false;
  if (N->E != Cur->E) {
    const TElementStyle* ns = ElementStyleOf(N->E);
    // A text shares its element's style: the same style needs no look-up.
    if (!ns || (ns != &S0 && (ns->NoTextShadow() != noShadow0() || ns->ZIndex != S0.ZIndex))) return false;
  }
  // Hidden text ends a chunk: it keeps its room and draws nothing.
  if (isText && !N->E->HasFlag(efVisible)) return false;
  if (isText) {
    if (hasWordSpacing(Cur->E)) Mask = wideMask;
    if (N->E != Cur->E) {
      if ((N->Flags * Mask) != textOnly) return false;
      TTextElement* nt = asText(N->E);
      if (!nt) return false;
      // Fonts are made ready lazily: an element met first here gets its
      // font now, so the comparison sees it.
      if (!nt->Font) nt->ApplyFont(1.0f, false);
      if (!sameFont(nt->Font, E0.Font)) return false;
    }
    if (Last->IsText() && (Last->Flags * Mask) != textOnly) return false;
  }
  if (isText && !N->Hidden()) {
    if (!sameFont(static_cast<TTextElement*>(N->E)->Font, E0.Font)) return false;
  } else if (!isText && N->LogicalWidth != 0) {
    return false;
  }
  return W.UseTextLayouts || isText;
}

// Extends the chunk while the next run qualifies.
void TMergedChunk::extend() {
  for (THtLineBlock* N = Cur->NextBlock(); N && takes(N); N = Cur->NextBlock()) {
    const bool isText = N->IsText();
    // The inline box lies under the chunk's text.
    if (N->Has(trfInlineStart)) {
      N->E->DrawRun(W.Flow, N, W.ChildDI);
      E0Applied = false;
    }
    if (isText && !N->Hidden() && N->LogicalWidth > 0) T += N->DisplayText();
    Cur = N;
    if (isText) Last = N;
  }
}

// The string as drawn; the last visible text run. A collapsed blank keeps
// its first unit, which is a bare line feed in text with Unix line ends:
// it is laid out a space wide and must be drawn as one.
void TMergedChunk::finishText() {
  for (char16_t& c : T)
    if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
  End = Cur;
  while (End != B0 && (!visibleText(End) || End->Has(trfInlineStart) || End->Has(trfInlineEnd)))
    End = End->PreviousBlock();
  if (End->Has(trfHyphen)) T += u'-';
}

// The chunk's rectangle.
void TMergedChunk::place() {
  const TRectF re = End->R();
  Rc.Left = std::min(Rc.Left, re.Left);
  Rc.Right = std::max(Rc.Right, re.Right);
  const TElementStyle* os = W.Owner ? ElementStyleOf(W.Owner) : nullptr;
  Ellipsis = os && os->TextOverflow() == toEllipsis;
  if (Ellipsis) {
    const TRectF inner = W.Owner->InnerRect();
    Rc.Right = std::min(Rc.Right, inner.Right - inner.Left);
  }
  Rs = Moved(Rc, OX, OY);
  // Every run of the chunk has the first one's font and baseline.
  Rg = GlyphRect(E0, *B0, Rs);
}

void TMergedChunk::makeTextObject() {
  if (!W.UseTextLayouts) return;
  E0.TextStyle.RTL = B0->Bidi == bdRTL;
  Object = G.CreateTextObject(T, E0.Font, E0.TextStyle, Rg, 1, int(T.size()));
  if (!Object) return;
  Object->Ellipsis = S0.TextOverflow() == toEllipsis;
  if (!noShadow0()) {
    const TElementShadow sh = S0.TextShadow();
    Object->Shadow = true;
    Object->ShadowX = sh.X.ToPixels();
    Object->ShadowY = sh.Y.ToPixels();
    Object->ShadowColor = sh.Color;
  }
}

// Fn(text, run, entered) for every text run up to End; entered tells the
// first run of each element.
template <class F>
void TMergedChunk::eachRun(F&& Fn) {
  TTextElement* current = nullptr;
  for (THtLineBlock* b = B0;; b = b->NextBlock()) {
    if (b->IsText()) {
      auto* t = static_cast<TTextElement*>(b->E);
      const bool entered = t != current;
      current = t;
      Fn(*t, *b, entered);
    }
    if (b == End || !b->NextBlock()) break;
  }
}

// Search highlight under the text.
void TMergedChunk::drawHighlight() {
  if (Doc.HighlightText().empty()) return;
  E0Applied = false;
  eachRun([&](TTextElement& t, THtLineBlock& b, bool entered) {
    if (entered) {
      t.IncludeFlag(efDrawn);
      if (const TElementStyle* s = ElementStyleOf(&t)) t.ApplyFont(s->CalculatedOpacity, true);
    }
    DrawHighlightedText(t, b, Moved(b.R(), OX, OY), W.Flow);
  });
}

// Per run: styles and colours as ranges, selection, spelling marks.
void TMergedChunk::drawRun(TTextElement& t, THtLineBlock& b, bool entered) {
  const TElementStyle* s = ElementStyleOf(&t);
  if (!s) return;
  if (entered) {
    t.IncludeFlag(efDrawn);
    if (&t != &E0 || !E0Applied) t.ApplyFont(s->CalculatedOpacity, true);
    E0Applied = &t == &E0;
  }
  const bool shown = !b.Hidden() && b.LogicalWidth > 0;
  if (Object && shown) styleRun(t, *s, b);
  drawRunSelection(t, b);
  if (Doc.SpellChecking && b.Has(trfSpellIncorrect)) {
    E0Applied = false;
    const TRectF rr = Moved(b.R(), OX, OY);
    DrawSpellingMark(t, b, rr, rr.Bottom - rr.Top);
  }
  if (shown) P += b.Count;
}

// A run's styles and colours as ranges of the text object.
void TMergedChunk::styleRun(TTextElement& t, const TElementStyle& s, THtLineBlock& b) {
  if (s.CalculatedTextStyle != S0.CalculatedTextStyle || decorated(s)) {
    Object->SetStyle(s.CalculatedTextStyle, P, b.Count, t.TextStyle.DecorationColor, t.TextStyle.DecorationStyle);
    Draw = true;
  }
  if (t.TextStyle.Color != E0.TextStyle.Color) Object->SetColor(t.TextStyle.Color, P, b.Count);
}

// The selected part of a run: its background, or its share of the
// blended highlight.
void TMergedChunk::drawRunSelection(TTextElement& t, THtLineBlock& b) {
  const int lastSel = t.SelEnd;
  const int runLast = b.Start + b.Count - 1;
  if (!t.HasTextFlag(tfInSelection) || Doc.HideSelection ||
      !((b.Start >= t.SelStart && b.Start <= lastSel) || (t.SelStart >= b.Start && t.SelStart <= runLast)))
    return;
  E0Applied = false;
  const int first = P + (std::max(t.SelStart, b.Start) - b.Start);
  const int last = P + (std::min(lastSel, runLast) - b.Start);
  if (SelFirst == 0) SelFirst = first;
  SelLast = std::max(SelLast, last);
  const TRectF rr = b.R();
  if (!Doc.BlendedSelection) {
    const float top = OY + Flow.GetLine(b.Line)->Y;
    DrawSelectionBackground(t, b, W.Flow, TRectF{rr.Left + OX, top, rr.Right + OX, top + Flow.GetLine(b.Line)->Height});
    return;
  }
  if (!BlendLeftSet && runLast >= t.SelStart) {
    BlendLeft = rr.Left + (t.SelStart > b.Start ? TextRangeWidth(t, b.Start, t.SelStart - b.Start) : 0);
    BlendLeftSet = true;
  }
  BlendRight = lastSel <= runLast ? rr.Left + TextRangeWidth(t, b.Start, lastSel - b.Start + 1) : rr.Right;
  BlendRightSet = true;
}

// The text, then the chunk's share of the blended selection.
void TMergedChunk::drawText() {
  if (!W.UseTextLayouts) {
    if (Draw) {
      // A later run's element may share the font with other decoration.
      if (!E0Applied) E0.ApplyFont(S0.CalculatedOpacity, true);
      E0.TextStyle.RTL = B0->Bidi == bdRTL;
      G.DrawString(T, Rg, E0.Font, E0.TextStyle, 1, int(T.size()));
      if (!noShadow0()) {
        const TElementShadow sh = S0.TextShadow();
        G.DrawTextShadow(T, Rg, E0.TextStyle, E0.Font, sh.X.ToPixels(), sh.Y.ToPixels(), sh.Blur.ToPixels(),
                         sh.Color);
      }
    }
  } else if (Draw && Object) {
    G.DrawTextObject(Object.get(), Rg, E0.Font);
  }
  // The blended rectangle joins the document's merged highlight on every
  // back end (simple layouts as well).
  if (SelFirst != 0 && Doc.BlendedSelection && BlendLeftSet) {
    const float right = BlendRightSet ? BlendRight + OX : Rc.Right;
    AddSelectionRect(Doc, TRectF{BlendLeft + OX, Rc.Top, right, Rc.Bottom});
  }
}

}  // namespace

THtLineBlock* DrawMergedText(const TTextWalk& W, THtLineBlock* B0) {
  TTextElement* E0 = asText(B0->E);
  TElementStyle* S0 = E0 ? ElementStyleOf(E0) : nullptr;
  THtCanvas* G = E0 ? SurfaceOf(*E0) : nullptr;
  THtDocument* doc = E0 ? E0->Document : nullptr;
  if (!E0 || !S0 || !G || !doc || !W.Flow) {
    if (B0->E) B0->E->DrawRun(W.Flow, B0, W.ChildDI);
    return B0;
  }
  TMergedChunk chunk(W, B0, *E0, *S0, *G, *doc);
  chunk.start();
  chunk.extend();
  chunk.finishText();
  chunk.place();
  // Nothing to draw out of view.
  if (chunk.T.empty() || !G->DocumentRectInView(chunk.Rs)) return chunk.Cur;
  chunk.Draw = !IsBlankString(chunk.T) || decorated(*S0);
  chunk.makeTextObject();
  chunk.Rc = chunk.Rs;
  chunk.drawHighlight();
  if (chunk.Ellipsis) chunk.Rc.Right = std::min(chunk.Rc.Right, doc->FViewPort.Right - doc->FViewPort.Left);
  chunk.eachRun([&chunk](TTextElement& t, THtLineBlock& b, bool entered) { chunk.drawRun(t, b, entered); });
  chunk.drawText();
  return chunk.Cur;
}

}  // namespace ht
