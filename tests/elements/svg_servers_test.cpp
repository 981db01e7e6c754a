// Paint servers, clip paths, use, image and text.
#include <cmath>

#include "svg_fixture.h"

namespace ht::testing {
namespace {

class SVGServersTest : public SVGTest {
 protected:
  // The brush of the rect "r" after a paint of Markup in a 200 x 200 svg.
  THtBrush* Brush(StringView Defs, StringView RectAttrs = u"x=10 y=20 width=200 height=100") {
    // The fill names g, so Defs must give that id to the server under test; with no such element
    // the brush is null, which ImageBrushAndMissingServer relies on.
    Load(u"<svg width=400 height=300><defs>" + String(Defs) + u"</defs><rect id=r fill='url(#g)' " +
         String(RectAttrs) + u" /></svg>");
    // The rect keeps ownership, and the next Brush or Load replaces the whole document, so a
    // returned pointer must not be used after either call.
    return As<TSVGBaseElement>(u"r")->PaintBrush.get();
  }
};

TEST_F(SVGServersTest, LinearGradients) {
  const String stops = u"<stop offset=0 stop-color=red /><stop offset=1 stop-color=blue /></linearGradient>";
  THtBrush* b = Brush(u"<linearGradient id=g x1=0 y1=0 x2=1 y2=0>" + stops);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Kind, hbGradient);
  // 90 stands for left to right and 180, further down, for top to bottom.
  EXPECT_EQ(b->Angle, 90);
  EXPECT_EQ(b->GradientRect.Left, 10);
  // Coordinates are fractions of the rect's box by default: x2=1 lands on its right edge, 10 + 200
  // = 210.
  EXPECT_EQ(b->GradientRect.Right, 210);
  EXPECT_EQ(b->GradientColors, (TCardinalArray{0xFFFF0000u, 0xFF0000FFu}));
  EXPECT_EQ(b->GradientPositions, (TSingleArray{0, 1}));
  EXPECT_EQ(Brush(u"<linearGradient id=g x1=0 y1=0 x2=0 y2=1>" + stops)->Angle, 180);
  // Absent coordinates run left to right, as in SVG.
  EXPECT_EQ(Brush(u"<linearGradient id=g>" + stops)->Angle, 90);
  // In user space the coordinates count as they stand, so the right end is 110 and not the box's
  // 210.
  b = Brush(u"<linearGradient id=g gradientUnits=userSpaceOnUse x1=10 x2=110 y1=0 y2=0>" + stops);
  EXPECT_EQ(b->GradientRect.Left, 10);
  EXPECT_EQ(b->GradientRect.Right, 110);
}

TEST_F(SVGServersTest, StopsAndTheirOpacities) {
  THtBrush* b = Brush(u"<linearGradient id=h><stop offset='20%' stop-color=red /><stop offset='10px' "
                      u"stop-color=lime stop-opacity=0.5 /></linearGradient>"
                      u"<linearGradient id=g href='#h'><stop offset=0 stop-color=black /></linearGradient>",
                      u"width=100 height=100 fill-opacity=0.5");
  ASSERT_NE(b, nullptr);
  // Both stops come from h: the href target's stops replace the black one that g has itself.
  ASSERT_EQ(b->GradientColors.size(), 2u);
  // The opaque red stop is halved by the rect's fill-opacity: 255 * 0.5 rounds to 0x80.
  EXPECT_EQ(b->GradientColors[0] >> 24, 0x80u);
  // Stop and fill opacity multiply: 0.5 * 0.5 * 255 is 63.75, and the tolerance of 1 leaves the
  // rounding open.
  EXPECT_NEAR(int(b->GradientColors[1] >> 24), 64, 1);  // a quarter
  EXPECT_FLOAT_EQ(b->GradientPositions[0], 0.2f);
  // An absolute offset keeps its index and never runs back.
  EXPECT_FLOAT_EQ(b->GradientPositions[1], 1.0f);
  // A missing href target leaves the gradient's own stops.
  b = Brush(u"<linearGradient id=g href='#none'><stop offset=0.5 stop-color=black /></linearGradient>");
  EXPECT_EQ(b->GradientPositions[0], 0.5f);
  // An offset that is not a number and one below the range both end at 0.
  b = Brush(u"<linearGradient id=g><stop offset=nan stop-color=black /><stop offset=-3 /></linearGradient>");
  EXPECT_EQ(b->GradientPositions[0], 0.0f);
  EXPECT_EQ(b->GradientPositions[1], 0.0f);
}

TEST_F(SVGServersTest, RadialGradientsAndTransforms) {
  THtBrush* b = Brush(u"<radialGradient id=g cx='50%' r=20><stop offset=0 stop-color=red /></radialGradient>");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Kind, hbRadial);
  EXPECT_EQ(b->CX, 110);  // half of 200 from the box's left at 10
  EXPECT_EQ(b->FX, 110);  // the focus defaults to the centre
  EXPECT_GE(b->Radius, 20);  // grown with its stops moved in, to pad beyond the last
  b = Brush(u"<linearGradient id=g gradientTransform='rotate(45)' />");
  // A rotation by 45 degrees puts its cosine and sine, both about 0.7071, in the first two
  // entries. The gradient has no stops, yet a brush is still made.
  EXPECT_NEAR(b->Matrix.Data[0], std::sqrt(0.5f), 1e-5);
  EXPECT_NEAR(b->Matrix.Data[1], std::sqrt(0.5f), 1e-5);
  THtMatrixData m;
  ParseGradientTransform(*Root(), m, u"scale(2, 1) translateZ(5)");
  // The scale survives the translateZ beside it, which changes neither factor.
  EXPECT_EQ(m.Data[0], 2);
  EXPECT_EQ(m.Data[3], 1);
  // A matrix in a list combines with the functions around it.
  ParseGradientTransform(*Root(), m, u"translate(5 0) matrix(2 0 0 2 0 0)");
  // The function written last applies first: 1 is doubled to 2, then moved by 5 to 7. The reverse
  // order would give 12. The scale parsed into m before must not linger either.
  EXPECT_EQ(m.TransformPoint(TPointF{1, 1}).X, 7);
}

TEST_F(SVGServersTest, ImageBrushAndMissingServer) {
  EXPECT_EQ(Brush(u"<pattern id=g><image href='data:,x' /></pattern>")->Kind, hbImage);
  // The only server is called other, so the rect's reference to g finds nothing.
  EXPECT_EQ(Brush(u"<linearGradient id=other />"), nullptr);
}

TEST_F(SVGServersTest, ClipPaths) {
  Load(u"<svg width=200 height=200><clipPath id=c><rect x=5 y=5 width=10 height=10 /></clipPath>"
       u"<clipPath id=empty></clipPath><rect clip-path='url(#c)' width=50 height=50 fill=red />"
       u"<rect style='clip-path:url(#empty)' width=50 height=50 fill=blue /></svg>");
  // Load has already painted once and kept the calls, so no second Paint is needed.
  const std::string calls = G().Joined();
  // The search text spans the line break, so it matches only if the fill directly follows its
  // clip.
  EXPECT_NE(calls.find("IntersectClip [M 5,5 L 15,5 L 15,15 L 5,15 L 5,5 Z]\nFillRect FFFF0000"), std::string::npos) << calls;
  // A clip path without shapes clips everything away with an empty rectangle; the fill call is
  // still made.
  EXPECT_NE(calls.find("IntersectClip 0,0,0,0\nFillRect FF0000FF"), std::string::npos) << calls;
}

TEST_F(SVGServersTest, UseDrawsItsTargetShiftedWithItsOwnColours) {
  Load(u"<svg width=200 height=200><rect id=r x=5 width=10 height=10 fill=red />"
       u"<use id=u href='#r' x=10 fill=blue /><g id=g><use id=loop href='#g' /></g></svg>");
  const std::string calls = Paint();
  EXPECT_NE(calls.find("FillRect FFFF0000 5,0,15,10"), std::string::npos) << calls;
  EXPECT_NE(calls.find("SaveState\nMatrixTransform+"), std::string::npos) << calls;
  // The copy is recorded with the target's own coordinates, 5 to 15, because the shift by 10 sits
  // in the matrix and not in the rectangle.
  EXPECT_NE(calls.find("FillRect FF0000FF 5,0,15,10"), std::string::npos) << calls;
  EXPECT_EQ(St(u"r").Fill, 0xFFFF0000u);  // only for the draw
  // The use lies inside the group it names, so the reference is left unresolved.
  EXPECT_EQ(As<TSVGUseElement>(u"loop")->Referenced, nullptr);
  // The copy spans 15 to 25, the target's 5 to 15 moved by 10; x=16 lies in it, while x=6 meets
  // only the original.
  EXPECT_TRUE(As<TSVGUseElement>(u"u")->HitTest(16, 5, false, false));
  EXPECT_FALSE(As<TSVGUseElement>(u"u")->HitTest(6, 5, false, false));
}

TEST_F(SVGServersTest, UseCyclesEnd) {
  // The cycle runs through two groups, b to c2 and back to b, and is entered both from the clip
  // path and by drawing the groups.
  Load(u"<svg width=200 height=200><clipPath id=c><use id=a href='#b' /></clipPath>"
       u"<g id=b><use href='#c2' /></g><g id=c2><use href='#b' /><rect width=5 height=5 /></g>"
       u"<rect clip-path='url(#c)' width=9 height=9 /></svg>");
  Paint();  // ends
}

TEST_F(SVGServersTest, TextPlacement) {
  Load(u"<svg width=300 height=200 font-family=Ahem font-size=10>"
       u"<text id=t x=50 y=30 text-anchor=middle>abcd</text>"
       u"<text id=s x=10 y=60>ab<tspan id=p x=100>cd</tspan><tspan dx=5>ef</tspan></text>"
       u"<text id=d dx='1 2 3'>x</text><text id=e dx=4>x</text></svg>");
  auto* t = As<TSVGTextElement>(u"t");
  EXPECT_EQ(t->OuterRect.Left, 30);  // 40 wide, centred on 50
  EXPECT_EQ(t->OuterRect.Top, 22);   // the baseline at 30, Ahem's ascent 8
  const std::string calls = Paint();
  EXPECT_NE(calls.find("DrawString \"ab\" 10,52"), std::string::npos) << calls;
  EXPECT_NE(calls.find("DrawString \"cd\" 100,52"), std::string::npos) << calls;
  // An x restarts the position and dx adds to it: cd starts at 100 and is 20 wide, so ef starts at
  // 120 + 5. The tops are 60 - 8 = 52.
  EXPECT_NE(calls.find("DrawString \"ef\" 125,52"), std::string::npos) << calls;
  EXPECT_EQ(As<TSVGTextElement>(u"d")->DXList, (TSingleArray{1, 2, 3}));
  // A single dx value makes no list; several values do.
  EXPECT_TRUE(As<TSVGTextElement>(u"e")->DXList.empty());
  EXPECT_TRUE(t->HitTest(35, 25, false, false));
  EXPECT_FALSE(t->HitTest(25, 25, false, false));
}

TEST_F(SVGServersTest, TextBoxIsItsGlyphsWhateverTheLineHeight) {
  // The page's line-height reaches the text by inheritance; the box of the
  // text (hit testing, culling, bounding-box gradients) stays the glyphs'
  // with the first baseline at y: Ahem's ascent 8 at 10 px, 16 at 20 px.
  struct Case {
    const char* LineHeight;
    const char* Content;
    // Worked from the baseline at 50: 10 px text spans 50 - 8 to 50 + 2, and a 20 px tspan widens
    // that to 50 - 16 and 50 + 4. With dy=20 the second part spans 62 to 72, so the union is 42 to
    // 72.
    float Top, Bottom;
  } cases[] = {
      {"normal", "AB", 42, 52},
      {"3", "AB", 42, 52},
      {"30px", "AB", 42, 52},
      {"0.5", "AB", 42, 52},
      {"normal", "AB<tspan font-size=20>CD</tspan>", 34, 54},
      {"3", "AB<tspan font-size=20>CD</tspan>", 34, 54},
      {"3", "AB<tspan dy=20>CD</tspan>", 42, 72},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.LineHeight) + " " + c.Content;
    Load(u"<style>body{line-height:" + Utf8ToString(c.LineHeight) +
         u"}</style><svg width=300 height=200 font-family=Ahem font-size=10>"
         u"<text id=t x=10 y=50>" + Utf8ToString(c.Content) + u"</text></svg>");
    auto* t = As<TSVGTextElement>(u"t");
    EXPECT_EQ(t->OuterRect.Top, c.Top) << name;
    EXPECT_EQ(t->OuterRect.Bottom, c.Bottom) << name;
    EXPECT_EQ(t->OuterRect.Left, 10) << name;
    // With line-height 3 the line is 30 high around 10 px glyphs, so a box taken from the line
    // would wrongly include this point.
    EXPECT_FALSE(t->HitTest(12, c.Top - 2, false, false)) << name;  // in the leading above
    EXPECT_FALSE(t->HitTest(12, c.Bottom + 2, false, false)) << name;
    // The point lies in the first glyph, 10 to 20 across and 42 to 52 down, in each of the cases.
    EXPECT_TRUE(t->HitTest(12, 45, false, false)) << name;
    const std::string calls = Paint();
    // AB keeps its top at 42 even where the larger tspan raises the box to 34, since both share
    // the baseline.
    EXPECT_NE(calls.find("DrawString \"AB\" 10,42"), std::string::npos) << name << calls;
  }
}

TEST_F(SVGServersTest, ForeignObjectIsPlacedAbsolutely) {
  Load(u"<svg width=300 height=200><foreignObject id=f x=20 y=30 width=100 height=50>"
       u"<div>html</div></foreignObject></svg>");
  TElementStyle* s = ElementStyleOf(ById(u"f"));
  // The x and y attributes arrive as the left and top of an absolutely positioned element's style.
  EXPECT_EQ(s->Position(), epAbsolute);
  EXPECT_EQ(s->Left().ToPixels(), 20);
  EXPECT_EQ(s->Top().ToPixels(), 30);
}

}  // namespace
}  // namespace ht::testing
