/*
 * Reads attribute numbers, turns page lengths into bounded device pixels, and deals with hosted
 * controls that lie under other page content. UpdateControlCovered asks CoveredByLaterBoxes, which
 * samples the hit test across the control, and keeps the answer in FControlCovered;
 * DrawControlPicture paints a control's ground, frame and text on the document's surface. The
 * offsets in DI shift an element's own box to the place where it is drawn. Where a document,
 * surface, style or font is found to be null, the helper at hand does nothing or gives a neutral
 * value such as false or a scale of 1.
 */
#include "elements/form_support.h"

#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "document/base_input_element.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "document/draw_info.h"
#include "elements/table_element.h"
#include "layout/layout_style.h"
#include "platform/rtl/format.h"
#include "platform/rtl/numeric.h"
#include "platform/ui/form_controls.h"

namespace ht {

bool TryStrToInt(StringView Text, int& Value) {
  const StringView t = TrimBlanks(Text);
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
  // Empty text and a lone sign both end here, before any digit is read.
  if (i == t.size()) return false;
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < u'0' || t[i] > u'9') return false;
    v = v * 10 + (t[i] - u'0');
    // One more than INT32_MAX is let through because the sign is applied later: "-2147483648"
    // needs it, while "2147483648" fails the range check below. Stopping here also keeps a long
    // run of digits from overflowing v.
    if (v > int64_t(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  Value = int(v);
  return true;
}

float SceneScaleOf(const THtDocument* Doc) {
  const float s = Doc && Doc->Surface ? Doc->Surface->ScaleFactor() : 1.0f;
  return std::isfinite(s) && s > 0 ? s : 1.0f;
}

int ScaleToDevice(const THtDocument* Doc, float X) {
  const double v = double(X) * SceneScaleOf(Doc);
  if (!std::isfinite(v)) return 0;
  // The clamp comes before the rounding, so the value handed on already fits the control range and
  // the int result.
  const double limit = ui::MaxControlExtent;
  return RoundHalfEven(v < -limit ? -limit : (v > limit ? limit : v));
}

int FontSizeInPixels(const TElement* E) {
  const float f = FontSizePxOf(E);
  // The fraction is cut off, so 13.9 gives 13. A size that is not finite or is too large becomes
  // MaxControlExtent.
  return std::isfinite(f) && f < float(ui::MaxControlExtent) ? int(f) : ui::MaxControlExtent;
}

bool HasPseudoClass(const TElement* E, TCSSPseudoClass PClass) {
  const TElementStyle* st = ElementStyleOf(E);
  return st && (st->CurrentPC & (1u << unsigned(PClass)));
}

TRectF PrintedValueRect(TElement& E, const THtDrawInfo& DI) {
  TRectF r = E.InnerRect();
  r.Left += DI.CX + 1;
  r.Right += DI.CX + 1;
  r.Top += DI.CY + 1;
  r.Bottom += DI.CY + 1;
  return r;
}

namespace {

// The climb starts at Inner itself, so an element counts as holding itself.
bool holds(const TElement* Outer, const TElement* Inner) {
  for (const TElement* p = Inner; p; p = p->Parent())
    if (p == Outer) return true;
  return false;
}

// What a box paints over what lies under it: its ground, its border, its
// shadow, text or a replaced element's content. A box of none of these
// lets the control show through.
bool paintsOver(const TElement& E) {
  if (E.IsText() || E.IsReplacedElement() || E.HasFlag(efHasBackground) || E.HasFlag(efHasBorder)) return true;
  const TElementStyle* st = ElementStyleOf(&E);
  return st && st->IsSet(cspBoxShadow);
}

}  // namespace

bool CoveredByLaterBoxes(TElement& E, const TRect& R) {
  THtDocument* doc = E.Document;
  // Rectangles under two pixels either way are refused, which keeps the w - 2 and h - 2 spans
  // below from going negative.
  if (!doc || doc->Paged || R.Right - R.Left < 2 || R.Bottom - R.Top < 2) return false;
  if (!doc->Surface) return false;
  const TRect& vp = doc->Surface->Scene.ViewPort;
  const float viewW = float(vp.Right - vp.Left), viewH = float(vp.Bottom - vp.Top);
  const int w = R.Right - R.Left, h = R.Bottom - R.Top;
  // A point every 24 pixels across and 12 down, edges included: a corner
  // of a modal or a menu's last item over a field is found.
  const int nx = std::clamp(w / 24 + 2, 2, 16), ny = std::clamp(h / 12 + 2, 2, 8);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      // The points run from one pixel inside the left edge to one inside the right. A width of 100
      // gives nx = 6, so x goes from Left + 1 to Left + 99. nx is at least 2, so the divisor is
      // not zero.
      const float x = float(R.Left) + 1 + float(w - 2) * float(i) / float(nx - 1);
      const float y = float(R.Top) + 1 + float(h - 2) * float(j) / float(ny - 1);
      if (x < 0 || y < 0 || x >= viewW || y >= viewH) continue;
      IHtNodeList under = doc->ElementsFromPoint(x, y);
      if (!under) continue;
      // The list is read from the topmost element down, so the order of the tests matters:
      // reaching the control or something inside it ends this point, and only boxes met before
      // that can count as covering.
      for (int k = 0; k < under->Count(); ++k) {
        const TElement* o = AsElement(under->Get(k));
        if (!o) continue;
        if (holds(&E, o)) break;       // the control itself is topmost here
        if (holds(o, &E)) continue;    // its holders lie under it
        if (paintsOver(*o)) return true;
      }
    }
  return false;
}

bool UpdateControlCovered(TBaseInputElement& E, const TRect& R) {
  // An invisible control counts as uncovered, and the hit tests are then skipped.
  const bool covered = E.Visible() && CoveredByLaterBoxes(E, R);
  if (covered != E.FControlCovered) {
    E.FControlCovered = covered;
    // A frame of damaged rectangles only must take in the control's place.
    if (E.Document && E.Document->Surface && !E.Document->Surface->Scene.UpdateRects.empty())
      E.Document->Surface->Scene.AddUpdateRect(R);
  }
  return covered;
}

void FillFramelessGround(TElement& E, const THtDrawInfo& DI, bool Frameless) {
  THtDocument* doc = E.Document;
  TElementStyle* st = ElementStyleOf(&E);
  // The IsSet tests stand beside BackgroundPresent so that a background set in the style stops the
  // white fill even when BackgroundPresent says there is none. The fill is also limited to the
  // drawing whose DI.ZIndex equals the element's own.
  if (!Frameless || !doc || !doc->Surface || doc->Paged || !st || st->BackgroundPresent() || st->Opacity() == 0 ||
      !st->BorderPresent() || DI.ZIndex != st->ZIndex || st->IsSet(cspBackground) || st->IsSet(cspBackgroundColor) ||
      st->IsSet(cspBackgroundImage))
    return;
  const TRectF p = E.PaddingRect();
  // Written as a negated test so that NaN edges are refused along with empty boxes.
  if (!(p.Right > p.Left && p.Bottom > p.Top)) return;
  doc->Surface->FillRectangle(doc->Surface->GetBrush(0xFFFFFFFFu), p.Left + DI.CX, p.Top + DI.CY, p.Right - p.Left,
                              p.Bottom - p.Top);
}

void DrawControlPicture(TElement& E, const THtDrawInfo& DI, const String& Text, uint32_t Ground, bool Frame) {
  THtDocument* doc = E.Document;
  TElementStyle* st = ElementStyleOf(&E);
  if (!doc || !doc->Surface || !st || st->Opacity() == 0) return;
  THtCanvas& g = *doc->Surface;
  const TRectF box = E.InnerRect();
  const TRectF r(box.Left + DI.CX, box.Top + DI.CY, box.Right + DI.CX, box.Bottom + DI.CY);
  if (!(r.Right > r.Left && r.Bottom > r.Top)) return;
  // The top byte is alpha; a Ground with alpha 0 leaves the page showing.
  if (Ground >> 24) g.FillRectangle(g.GetBrush(Ground), r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  // The half-pixel inset keeps the one-pixel line, which is centred on its path, inside the box.
  if (Frame) g.DrawRectangle(g.GetPen(0xFF8A8A8Au, 1), r.Left + 0.5f, r.Top + 0.5f, r.Right - r.Left - 1, r.Bottom - r.Top - 1);
  THtFont* font = st->GetFont();
  if (!font || Text.empty()) return;
  THtTextStyle ts;
  ts.Reset();
  ts.RTL = st->Direction() == cdRTL;
  ts.Color = st->TextColor();
  const float lineHeight = font->LineHeight > 0 ? font->LineHeight : float(FontSizeInPixels(&E));
  // Centres the line but does not let it start above the box: a height of 30 and a line of 17 give
  // 6.5, rounded to 7, while a line taller than the box starts at its top.
  const float top = r.Top + std::max(0.0f, std::round((r.Bottom - r.Top - lineHeight) / 2));
  // The clip holds long text inside the box and must be undone by RestoreState, or later drawing
  // would be cut to this control.
  g.SaveState();
  g.IntersectClip(r);
  g.DrawString(Text, TRectF(r.Left + 4, top, r.Right - 2, top + lineHeight), font, ts, 1, int(Text.size()));
  g.RestoreState();
}

bool CentredTextBaseline(const TElement& E, float& Ascent) {
  THtFont* font = StyleFontOf(&E);
  if (!font) return false;
  const float text = font->Ascent + font->Descent;
  // With border 1, padding 2, inner height 20, font ascent 12 and descent 4, the result is 1 + 2 +
  // 2 + 12 = 17. Ascent is written even when the function returns false for a value that is not
  // finite.
  Ascent = E.BorderTop + E.PaddingTop + (E.InnerHeight - text) / 2 + font->Ascent;
  return std::isfinite(Ascent);
}

// Swaps red and blue and drops alpha: 0xFF112233 becomes 0x00332211.
uint32_t ToPlatformColor(uint32_t ARGB) {
  return ((ARGB & 0xFF) << 16) | (ARGB & 0xFF00) | ((ARGB >> 16) & 0xFF);
}

void NoteHostedControl(TElement* E) {
  if (!E || !E->Document) return;
  E->Document->NoteScrollSubject(E);
  // The climb does not stop at the nearest table, because with nested tables the outer ones must
  // be entered too.
  for (TElement* p = E->Parent(); p; p = p->Parent())
    if (auto* t = dynamic_cast<TTableElement*>(p)) t->fScrollingDescendants = true;
}

}  // namespace ht
