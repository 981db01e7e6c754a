// A style element's media attribute scopes its sheet: its rules apply on
// screen or on paper only where the query matches, as a link's media does.
#include <gtest/gtest.h>

#include <memory>

#include "backends/canvas_gdi.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "platform/core/core_fonts.h"

namespace ht::testing {

namespace {

const char16_t* const kPage =
    u"<!DOCTYPE html><html><head>"
    u"<style media=\"print\">#a { width: 500px } nav { display: none } @media (min-width: 1px) { #b { width: 70px } }</style>"
    u"<style media=\"screen\">#s { width: 300px }</style>"
    u"<style media=\"all\">#all { width: 200px }</style>"
    u"<style media=\"(max-width: 600px)\">#n { width: 100px }</style>"
    u"<style media=\"print and (max-width: 100px)\">#pn { width: 90px }</style>"
    u"<style>body { margin: 0; font: 10px/10px Ahem }</style>"
    u"</head><body><nav id=nav>menu</nav><div id=a>a</div><div id=b>b</div><div id=s>s</div>"
    u"<div id=all>all</div><div id=n>n</div><div id=pn>pn</div></body></html>";

struct TExpected {
  const char16_t* Id;
  float ScreenWidth;  // 0: as wide as the body
  float PrintWidth;   // 0: as wide as the page's body
};

}  // namespace

TEST(StyleElementMedia, ASheetAppliesOnlyWhereItsMediaMatch) {
  core::FontSystem::UseTestFonts();
  const TExpected widths[] = {{u"a", 0, 500},   {u"b", 0, 70},     {u"s", 300, 0},  {u"all", 200, 200},
                              {u"n", 0, 0},     {u"pn", 0, 0}};
  // Shared sheets are cached by their text: a scoped text must not be
  // taken for the same text unscoped.
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared);
    auto doc = std::make_unique<THtDocument>(THtCanvasGDI::ClassType.PrintCanvasClass());
    doc->SharedStyles = shared;
    doc->Parse(kPage);
    doc->CalcSize(800, 600);
    const float body = doc->BodyElement->InnerWidth;
    EXPECT_NE(doc->GetElementbyId(u"nav")->Style()->Display(), dsNone);
    for (const TExpected& w : widths) {
      SCOPED_TRACE(StringToUtf8(w.Id));
      EXPECT_FLOAT_EQ(doc->GetElementbyId(w.Id)->InnerWidth, w.ScreenWidth ? w.ScreenWidth : body);
    }
    doc->GeneratePagesForPrint(0, 0, false, 0);
    const float page = doc->BodyElement->InnerWidth;
    EXPECT_EQ(doc->GetElementbyId(u"nav")->Style()->Display(), dsNone);
    for (const TExpected& w : widths) {
      SCOPED_TRACE(StringToUtf8(w.Id));
      EXPECT_FLOAT_EQ(doc->GetElementbyId(w.Id)->InnerWidth, w.PrintWidth ? w.PrintWidth : page);
    }
  }
}

}  // namespace ht::testing
