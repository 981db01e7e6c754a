// Generated boxes on the trace canvas: a block ::before and ::after paint
// their background on the document's first paint, right after its first
// style pass, as on later ones.
#include "paint_fixture.h"

namespace ht::testing {
namespace {

class GeneratedBoxesTest : public PaintTest {
 protected:
  std::string Paint() {
    G().Calls.clear();
    Doc->Draw(&Target, TRect(0, 0, 800, 600), TRect(0, 0, 800, 600), 0, 0, 0);
    EXPECT_EQ(G().Balance, 0);
    return G().Only("FillRect");
  }
  THtObject Target;
};

TEST_F(GeneratedBoxesTest, BlockPseudoElementsPaintFromTheFirstPaint) {
  Load(u"<style>body{margin:0;font:10px/1 Ahem}"
       u"#a::before{content:'xx';display:block;background:#ff0000}"
       u"#a::after{content:'yyy';display:block;background:#0000ff}</style>"
       u"<body><div id=a>aa</div></body>");
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const std::string calls = Paint();
    EXPECT_NE(calls.find("FillRect FFFF0000 0,0,800,10"), std::string::npos) << calls;
    EXPECT_NE(calls.find("FillRect FF0000FF 0,20,800,30"), std::string::npos) << calls;
  }
}

TEST_F(GeneratedBoxesTest, HiddenOwnerHidesItsPseudoElements) {
  Load(u"<style>body{margin:0}#a::before{content:'xx';display:block;background:#ff0000}</style>"
       u"<body><div id=a style='visibility:hidden'>aa</div></body>");
  EXPECT_EQ(Paint().find("FFFF0000"), std::string::npos);
}

}  // namespace
}  // namespace ht::testing
