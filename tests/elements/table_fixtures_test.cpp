// The layout fixtures of tables (tests/data/layout/tables, checked against
// a browser with tools/browser_layout.py, each page saying where the dump
// differs): laid out at 800 x 600 with the table elements registered, the
// dump must equal <name>.txt beside the page.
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

namespace ht::testing {
namespace {

namespace fs = std::filesystem;

fs::path tablePagesDir() {
  const char* src = std::getenv("TARNWICK_SOURCE_DIR");
  return fs::path(src && *src ? src : ".") / "tests" / "data" / "layout" / "tables";
}

std::vector<std::string> tablePages() {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(tablePagesDir(), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".html") names.push_back(it->path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string readFile(const fs::path& P) {
  std::ifstream in(P, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class TableFixtures : public ::testing::TestWithParam<std::string> {};

TEST_P(TableFixtures, AhemMetrics) {
  const fs::path page = tablePagesDir() / (GetParam() + ".html");
  const fs::path expectedFile = tablePagesDir() / (GetParam() + ".txt");
  ASSERT_TRUE(fs::exists(expectedFile)) << expectedFile << " is missing";
  THtDocument doc(&TAhemCanvas::ClassType);
  doc.LoadfromFile(Utf8ToString(page.string()));
  doc.CalcSize(800, 600);
  EXPECT_EQ(LayoutDump(doc), readFile(expectedFile)) << GetParam();
}

std::string testName(const ::testing::TestParamInfo<std::string>& Info) {
  std::string s = Info.param;
  for (char& c : s)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TableFixtures);
INSTANTIATE_TEST_SUITE_P(Tables, TableFixtures, ::testing::ValuesIn(tablePages()), testName);

}  // namespace
}  // namespace ht::testing
