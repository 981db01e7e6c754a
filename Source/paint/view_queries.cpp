// Where an element's painted box lies and whether it meets the view: the
// culling tests of the paint walk, the last line of an element and its
// origin on the drawing surface.
#include <algorithm>
#include <cmath>
#include <vector>

#include "canvas/canvas.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "document/origin_memo.h"
#include "paint/element_paint.h"
#include "platform/rtl/numeric.h"

namespace ht {

// A document names itself as its document, and no document lies in
// another's tree: every element's surface is its document's, found without
// asking each element whether it is a document (asked for every element
// and run of every paint).
THtCanvas* SurfaceOf(const TElement& E) { return E.Document ? E.Document->Surface.get() : nullptr; }

namespace {

// Whether the root has a background of its own, a colour that shows or an
// image: the canvas then takes it, and the body's stays in the body's box.
bool rootHasBackground(const THtDocument& D) {
  TElementStyle* S = ElementStyleOf(&D);
  if (!S || !S->BackgroundPresent()) return false;
  if ((S->BackgroundColor() >> 24) != 0) return true;
  if (!S->IsSet(cspBackgroundImage)) return false;
  const TElementBackground& bg = S->Background();
  return !bg.Image.empty() || !bg.Gradient.Stops.empty();
}

}  // namespace

bool IsRootLike(const TElement& E) {
  if (E.Container == &E) return true;
  const THtDocument* doc = E.Document;
  if (!doc) return false;
  if (&E == doc) return true;
  return &E == doc->BodyElement && !rootHasBackground(*doc);
}

bool RectInView(const TElement& E, const TRectF& R) {
  THtCanvas* G = SurfaceOf(E);
  return G && G->DocumentRectInView(R);
}

// The containers are walked from the root down, each adjusting the draw
// info for its content. With an origin memo open the walk starts from the
// nearest container whose content origin is known, and keeps those it
// works out on the way down.
THtDrawInfo PaintDrawInfo(const TElement& E) {
  const bool memoised = OriginMemoOpen();
  const THtDrawInfo* known = nullptr;
  std::vector<TElement*> chain;
  for (auto* c = static_cast<TElement*>(E.Container); c && chain.size() < 1000000;
       c = static_cast<TElement*>(c->Container)) {
    if (c == &E) break;
    if (memoised && (known = FindContentOrigin(c))) break;
    chain.push_back(c);
    if (c->Container == c) break;
  }
  THtDrawInfo di = known ? *known : THtDrawInfo{};
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    CountOriginChainStep();
    (*it)->PrepareDrawInfo(di);
    (*it)->LocalToDocument(di.CX, di.CY);
    if (memoised) KeepContentOrigin(*it, di);
  }
  return di;
}

TPointF PaintOrigin(const TElement& E) {
  THtDrawInfo di = PaintDrawInfo(E);
  const_cast<TElement&>(E).PrepareDrawInfo(di);
  return TPointF{di.CX, di.CY};
}

// The origin on the surface of an element's own coordinates is where the
// paint walk puts it: fixed boxes stand at the view, running ones at the
// page's top or below its content area (a footer below the footnotes too),
// absolute ones at the padding corner of the nearest positioned, floated or
// transformed container, or the root's.
float BaseSurfaceLeft(const TElement& E) { return PaintOrigin(E).X; }
float BaseSurfaceTop(const TElement& E) { return PaintOrigin(E).Y; }

bool BaseIsVisibleInView(const TElement& E, float X, float Y) {
  const TElementStyle* S = ElementStyleOf(&E);
  if ((E.Document && &E == E.Document->BodyElement) || (S && S->fPosition == epRunning)) return true;
  const bool isInline = S && S->fDisplay == dsInline;
  if (!isInline) {
    TRectF r = Moved(E.BorderRect(), X, Y);
    if (S && S->IsSet(cspBoxShadow)) {
      const TElementShadow sh = S->BoxShadow();
      if (!sh.IsEmpty()) {
        // Summed in double: a shadow of 3e9 px holds each part at the int
        // range's end, and their sum would wrap.
        const float grow = float(double(RoundHalfEven(sh.Blur.ToPixels())) +
                                 std::max(std::fabs(double(RoundHalfEven(sh.X.ToPixels()))),
                                          std::fabs(double(RoundHalfEven(sh.Y.ToPixels())))));
        if (std::isfinite(grow)) r = TRectF{r.Left - grow, r.Top - grow, r.Right + grow, r.Bottom + grow};
      }
    }
    return RectInView(E, r);
  }
  if (E.IsReplacedElement()) {
    const TRectF box = E.BorderRect();
    for (int i = 0; i < E.LineBlocks.Count(); ++i) {
      TRectF r = Moved(E.LineBlocks.Get(i)->R(), X, Y);
      r.Top -= E.PaddingTop + E.BorderTop;
      r.Bottom = r.Top + (box.Bottom - box.Top);
      if (RectInView(E, r)) return true;
    }
    return false;
  }
  // An inline box: its first two runs (its start and end markers, or its
  // only run); without runs its border box.
  const int n = E.LineBlocks.Count();
  if (n == 0) return RectInView(E, Moved(E.BorderRect(), X, Y));
  const THtLineBlock* a = E.LineBlocks.Get(0);
  const THtLineBlock* b = n > 1 ? E.LineBlocks.Get(1) : a;
  const TRectF ra = a->R(), rb = b->R();
  TRectF u{std::min(ra.Left, rb.Left), std::min(ra.Top, rb.Top), std::max(ra.Right, rb.Right),
           std::max(ra.Bottom, rb.Bottom)};
  if (a->Line != b->Line) {
    u.Left = 0;
    u.Right = E.Container ? E.Container->CalcWidth() : u.Right;
  }
  return RectInView(E, Moved(u, X, Y));
}

}  // namespace ht
