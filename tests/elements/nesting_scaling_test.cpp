// Nesting of every kind takes layout work linear in its depth: the content
// layouts of a page nested n deep and 4n deep compare as about 1 to 4. The
// bound of 6 leaves room for the fixed part of a page; work growing with
// the square of the depth gives 16, with each level laying out the levels
// below it again far more. Counted, not timed.
#include <gtest/gtest.h>

#include <cstdint>

#include "document/document.h"
#include "layout/layout_internal.h"
#include "platform/rtl/string.h"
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

}  // namespace ht::testing
