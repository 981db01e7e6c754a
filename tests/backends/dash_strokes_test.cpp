// Dashed and dotted strokes keep their gaps on every back end, at every
// width a border uses, whatever cap the pen carries: caps belong to the
// ends of a stroke, never to each dash.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "canvas_probe.h"

namespace ht::testing {
namespace {

enum TShape { shLine, shRect, shRoundRect };

// Counts, over columns From..To, those whose darkest pixel in rows
// Top..Bottom is dark (ink) and those at least 100 lighter than the
// darkest column (a gap, also where anti-aliasing half covers it).
void countColumns(const TPixels& P, int From, int To, int Top, int Bottom, int& Gaps, int& Ink) {
  Gaps = Ink = 0;
  std::vector<int> darkest;
  for (int x = From; x <= To; ++x) {
    int d = 255;
    for (int y = Top; y <= Bottom; ++y) d = std::min(d, int((P.At(x, y) >> 16) & 0xFF));
    darkest.push_back(d);
  }
  const int ink = *std::min_element(darkest.begin(), darkest.end());
  for (const int d : darkest) {
    if (d >= ink + 100) ++Gaps;
    if (d < 128) ++Ink;
  }
}

TEST(DashStrokes, DashesAndDotsKeepTheirGaps) {
  struct Style {
    const char* name;
    THtPenStyle style;
  } styles[] = {{"dash", hpsDash}, {"dot", hpsDot}};
  struct Cap {
    const char* name;
    THtLineCap cap;
  } caps[] = {{"flat", lcFlat}, {"square", lcSquare}};
  for (const THtCanvasClass* backEnd : kBackEnds)
    for (const TShape shape : {shLine, shRect, shRoundRect})
      for (const Style& st : styles)
        for (const Cap& cap : caps)
          for (const float width : {1.0f, 2.0f, 3.0f}) {
            SCOPED_TRACE(BackEndName(backEnd) + ", shape " + std::to_string(int(shape)) + ", " + st.name + ", " +
                         cap.name + " caps, width " + std::to_string(width));
            TCanvasProbe c(backEnd, 120, 40);
            THtPen* pen = c->GetPen(0xFF000000u, width);
            pen->SetStyle(st.style);
            pen->SetLineCap(cap.cap);
            switch (shape) {
              case shLine: c->DrawLine(pen, 10, 20.5f, 110, 20.5f); break;
              case shRect: c->DrawRectangle(pen, 10, 18, 100, 20); break;
              case shRoundRect: c->RoundRect(pen, TRectF(10, 18, 110, 38), 4, 4); break;
            }
            const TPixels p = c.Pixels();
            int gaps = 0, ink = 0;
            countColumns(p, 25, 95, 17, 22, gaps, ink);
            EXPECT_GT(gaps, 8) << "the gaps are filled";
            EXPECT_GT(ink, 8) << "nothing drawn";
          }
}

// A rectangle's outline lies inside it and on whole pixels, smoothing on
// or off: each edge is one crisp row or column per pen pixel.
TEST(DashStrokes, RectangleOutlinesAreCrisp) {
  for (const THtCanvasClass* backEnd : kBackEnds)
    for (const bool smooth : {true, false})
      for (const float width : {1.0f, 2.0f}) {
        SCOPED_TRACE(BackEndName(backEnd) + (smooth ? " smooth" : "") + ", width " + std::to_string(width));
        TCanvasProbe c(backEnd, 40, 40);
        c->SetSmoothingMode(smooth);
        c->DrawRectangle(c->GetPen(0xFF000000u, width), 10, 10, 20, 20);
        const TPixels p = c.Pixels();
        int ink = 0;
        for (int x = 7; x <= 14; ++x) {
          const int v = int(p.At(x, 20) & 0xFF);
          EXPECT_TRUE(v < 40 || v > 215) << "blurred column " << x << ": " << v;
          if (v < 40) ++ink;
        }
        EXPECT_EQ(ink, int(width)) << "left edge";
        EXPECT_LT(int(p.At(10, 20) & 0xFF), 40) << "the outline lies inside the box";
      }
}

// Dashed and dotted text decorations keep their gaps on GDI+ (the GDI
// canvas underlines with one solid pixel line, and Direct2D through its
// text layout).
TEST(DashStrokes, DecorationsKeepTheirGaps) {
  for (const THtCanvasClass* backEnd : {kBackEnds[0]})
    for (const TCSSTextDecorationStyle style : {tsDashed, tsDotted}) {
      SCOPED_TRACE(BackEndName(backEnd) + (style == tsDashed ? " dashed" : " dotted"));
      TCanvasProbe c(backEnd, 200, 40);
      THtFont* font = c.Fonts->GetFont(u"Arial", 20, THtFontStyles{hfsUnderline});
      THtTextStyle st;
      st.Color = 0xFF000000u;
      st.DecorationColor = 0xFF000000u;
      st.DecorationStyle = style;
      c->DrawString(u"xxxxxxxxxxxxxxx", TRectF(0, 0, 200, 40), font, st, 1, -1);
      const TPixels p = c.Pixels();
      // Below the baseline, the row with the most ink is the underline.
      int best = 0, bestInk = -1;
      for (int y = int(font->Ascent) + 1; y < 40; ++y) {
        int gaps = 0, ink = 0;
        countColumns(p, 10, 60, y, y, gaps, ink);
        if (ink > bestInk) best = y, bestInk = ink;
      }
      int gaps = 0, ink = 0;
      countColumns(p, 10, 60, best, best, gaps, ink);
      EXPECT_GT(ink, 5) << "no underline";
      EXPECT_GT(gaps, 5) << "the underline is solid, row " << best;
    }
}

}  // namespace
}  // namespace ht::testing
