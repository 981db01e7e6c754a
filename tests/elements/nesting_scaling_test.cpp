// Nesting of every kind takes layout work linear in its depth: the content
// layouts of a page nested n deep and 4n deep compare as about 1 to 4. The
// bound of 6 leaves room for the fixed part of a page; work growing with
// the square of the depth gives 16, with each level laying out the levels
// below it again far more. Counted, not timed.
#include <gtest/gtest.h>

#include <cstdint>

#include "backends/canvas_gdi.h"
#include "document/document.h"
#include "document/origin_memo.h"
#include "layout/layout_internal.h"
#include "platform/rtl/string.h"
#include "platform/core/core_fonts.h"
#include "support/ahem_canvas.h"

namespace ht::testing {

namespace {

// The content layouts of loading Html and laying it out, with every
// details element opened as a click opens it.
uint64_t layoutsFor(const String& Html) {
  THtDocument doc(&TAhemCanvas::ClassType, false);
  const uint64_t before = ContentLayoutCount();
  doc.Parse(u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem}</style>" + Html);
  for (THtNode* n = &doc; n; n = n->NextNode())
    if (auto* e = dynamic_cast<TElement*>(n); e && e->Tag() == u"details") e->SetPseudoClass(pcChecked, true, false);
  doc.CalcSize(800, 600);
  return ContentLayoutCount() - before;
}

}  // namespace

TEST(NestingScaling, LayoutWorkGrowsLinearlyWithDepth) {
  const struct {
    const char* Name;
    const char16_t* Open;
    const char16_t* Close;
  } kinds[] = {
      {"block", u"<div style='border:1px solid;padding:1px'>a", u"</div>"},
      {"inline-block", u"<span style='display:inline-block;border:1px solid'>a ", u"</span>"},
      {"fieldset", u"<fieldset><legend>l</legend>", u"</fieldset>"},
      {"table", u"<table><tr><td>a", u"</td></tr></table>"},
      {"details", u"<details><summary>s</summary>", u"</details>"},
      {"flex row", u"<div style='display:flex'><i>a</i>", u"</div>"},
      // Items that grow into their row, and items whose content is wider
      // than the row and shrink: each is measured, then laid out at its
      // flexed size.
      {"growing flex items", u"<div style='display:flex'><div style='flex-grow:1;border:1px solid'>a ", u"</div></div>"},
      {"shrinking flex items",
       u"<div style='display:flex'><div style='border:1px solid'>aaaaaaaaaaaaaaaaaaaa aaaaaaaaaaaaaaaaaaaa "
       u"aaaaaaaaaaaaaaaaaaaa aaaaaaaaaaaaaaaaaaaa aaaaaaaaaaaaaaaaaaaa ",
       u"</div></div>"},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.Name);
    uint64_t work[2] = {0, 0};
    const int depths[2] = {8, 32};
    for (int i = 0; i < 2; ++i) {
      String html;
      for (int d = 0; d < depths[i]; ++d) html += k.Open;
      html += u"<b>x</b>";
      for (int d = 0; d < depths[i]; ++d) html += k.Close;
      work[i] = layoutsFor(html);
    }
    EXPECT_GT(work[0], 0u);
    EXPECT_LT(work[1], work[0] * 6) << work[0] << " layouts at depth 8, " << work[1] << " at 32";
  }
}

// Paging asks where each box stands as it lays it out, on every page: in
// boxes nested n and 4n deep, each cut at every page end (90 px boxes on
// pages of 20 px), the container steps of those questions on a page
// compare as about 1 to 4 too, each level starting from where its
// container's content lies. Walking every level's chain to the root gave
// 16. (Cells nested deeper add their padding, and so pages.)
TEST(NestingScaling, PagingFindsEachBoxsPlaceInWorkLinearInDepth) {
  core::FontSystem::UseTestFonts();
  const struct {
    const char* Name;
    const char16_t* Open;
    const char16_t* Close;
  } kinds[] = {
      {"table", u"<table><tr><td style='height:90px'>", u"</td></tr></table>"},
      {"block", u"<div style='min-height:90px'>", u"</div>"},
      {"flex item", u"<div style='display:flex'><div style='min-height:90px'>", u"</div></div>"},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.Name);
    uint64_t steps[2] = {0, 0};
    int pages[2] = {0, 0};
    const int depths[2] = {8, 32};
    for (int i = 0; i < 2; ++i) {
      String html = u"<style>body{margin:0;font:10px/1 Ahem}</style>";
      for (int d = 0; d < depths[i]; ++d) html += k.Open;
      html += u"x";
      for (int d = 0; d < depths[i]; ++d) html += k.Close;
      THtDocument doc(THtCanvasGDI::ClassType.PrintCanvasClass());
      doc.Parse(html);
      const float perPx = 25.4f / 96;
      const uint64_t before = OriginChainSteps();
      doc.GeneratePagesForPrint(200 * perPx, 50 * perPx, false, 0);
      steps[i] = OriginChainSteps() - before;
      pages[i] = doc.Surface->PageCount();
    }
    EXPECT_GT(pages[0], 2);
    EXPECT_GT(steps[0], 0u);
    EXPECT_LT(steps[1] * uint64_t(pages[0]), steps[0] * uint64_t(pages[1]) * 6) << steps[0] << " steps at depth 8 (" << pages[0] << " pages), " << steps[1]
                                      << " at 32 (" << pages[1] << " pages)";
  }
}

}  // namespace ht::testing
