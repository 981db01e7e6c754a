// The layout fixtures of tables and of form controls (tests/data/layout/
// tables and controls, checked against a browser with
// tools/browser_layout.py, each page saying where the dump differs): laid
// out at 800 x 600 with the table and form elements registered, the dump
// must equal <name>.txt beside the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "layout/box_dump.h"
#include "support/ahem_canvas.h"
#include "support/layout_pages.h"

namespace ht::testing {
namespace {

namespace fs = std::filesystem;

void expectDumpOf(const std::string& Topic, const std::string& Name) {
  const fs::path page = LayoutPagesDir(Topic) / (Name + ".html");
  const fs::path expectedFile = LayoutPagesDir(Topic) / (Name + ".txt");
  ASSERT_TRUE(fs::exists(expectedFile)) << expectedFile << " is missing";
  THtDocument doc(&TAhemCanvas::ClassType);
  doc.LoadfromFile(Utf8ToString(page.string()));
  doc.CalcSize(800, 600);
  EXPECT_EQ(LayoutDump(doc), ReadTextFile(expectedFile)) << Name;
}

class TableFixtures : public ::testing::TestWithParam<std::string> {};
TEST_P(TableFixtures, AhemMetrics) { expectDumpOf("tables", GetParam()); }
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TableFixtures);
INSTANTIATE_TEST_SUITE_P(Tables, TableFixtures, ::testing::ValuesIn(LayoutPageNames("tables")), PageTestName);

class ControlFixtures : public ::testing::TestWithParam<std::string> {};
TEST_P(ControlFixtures, AhemMetrics) { expectDumpOf("controls", GetParam()); }
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ControlFixtures);
INSTANTIATE_TEST_SUITE_P(Controls, ControlFixtures, ::testing::ValuesIn(LayoutPageNames("controls")), PageTestName);

}  // namespace
}  // namespace ht::testing
