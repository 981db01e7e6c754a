// A family counts as installed only when a face of it, or of its stand-in
// in the alias table, is there: a font-family list then moves on to the
// next family instead of stopping at a family the machine lacks.
#include <gtest/gtest.h>

#include "canvas_probe.h"
#include "platform/rtl/stream.h"

namespace ht::testing {
namespace {

TEST(InstalledFonts, OnlyFamiliesWithAFaceArePresent) {
  TCanvasProbe start(&THtCanvasGP::ClassType, 1, 1);  // test fonts and back-end start-up
  struct Case {
    const char16_t* family;
    bool present;
  } cases[] = {
      {u"Arial", true},          {u"Times New Roman", true}, {u"Courier New", true}, {u"Calibri", true},
      {u"Segoe UI", true},       {u"DejaVu Serif", true},    {u"Liberation Sans", true},
      {u"Georgia", false},       {u"Verdana", false},        {u"Consolas", false},   {u"Lucida Console", false},
      {u"No Such Family", false},
  };
  for (const THtCanvasClass* backEnd : kBackEnds)
    for (const Case& c : cases)
      EXPECT_EQ(backEnd->HasFont(c.family), c.present) << BackEndName(backEnd) << " " << StringToUtf8(c.family);
}

// A web font whose file is empty (an empty @font-face download): its
// family falls back as an uninstalled one, on every back end.
TEST(InstalledFonts, AnEmptyFontStreamFallsBack) {
  for (const THtCanvasClass* backEnd : kBackEnds) {
    SCOPED_TRACE(BackEndName(backEnd));
    TCanvasProbe c(backEnd, 40, 20);
    TMemoryStream empty;
    // The GDI canvas refuses such a stream as it is added, by its design;
    // the page then goes on without it.
    try {
      c.Fonts->AddFontStream(u"Bad Font", empty);
    } catch (const Exception&) {
      EXPECT_EQ(backEnd, &THtCanvasGDI::ClassType);
    }
    THtFont* font = nullptr;
    EXPECT_NO_THROW(font = c.Fonts->GetFont(u"Bad Font", 16, {}));
    ASSERT_NE(font, nullptr);
    EXPECT_GT(font->Ascent, 0);
    EXPECT_NO_THROW(font = c.Fonts->GetFont(u"Arial", 16, {}));
    ASSERT_NE(font, nullptr);
  }
}

}  // namespace
}  // namespace ht::testing
