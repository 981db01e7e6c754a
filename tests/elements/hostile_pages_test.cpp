// The hostile corpus: generated pages (tests/support/hostile_pages.*) and the
// small ones of tests/data/hostile, each loaded, laid out, painted on screen
// by the GDI+ back end and exported to PDF. Each must end with a page and a
// PDF within a bound of memory, and of CPU time that only a page that hangs
// passes: how fast they go, and that the quadratic, cubic and exponential
// paths these pages once took stay gone, is measured in
// bench/scaling_bench.cpp, where a loaded machine fails nothing.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "backends/canvas_gdi.h"
#include "backends/canvas_gp.h"
#include "backends/pdf_exporter.h"
#include "document/document.h"
#include "platform/core/core_fonts.h"
#include "platform/core/core_image.h"
#include "platform/gdi/gdi_canvas.h"
#include "platform/rtl/string.h"
#include "support/hostile_pages.h"

namespace ht::testing {

void PrintTo(const THostilePage& Page, std::ostream* Out) { *Out << Page.Name; }

namespace {

// A hang, not a speed: the slowest page takes about 10 s in this build on
// a quiet machine and more than twice that beside a full parallel test
// run, where CPU time stretches too.
constexpr double kCpuSecondsPerPage = 180;
constexpr long kPeakResidentKiB = 2L * 1024 * 1024;

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

long peakResidentKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

std::filesystem::path hostileDir() {
  const char* src = std::getenv("TARNWICK_SOURCE_DIR");
  return std::filesystem::path(src && *src ? src : ".") / "tests/data/hostile";
}

std::vector<THostilePage> corpus() {
  std::vector<THostilePage> pages = GeneratedHostilePages();
  std::vector<std::filesystem::path> files;
  for (const auto& f : std::filesystem::directory_iterator(hostileDir()))
    if (f.path().extension() == ".html") files.push_back(f.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    pages.push_back({f.stem().string(), Utf8ToString(bytes.str())});
  }
  return pages;
}

class HostilePages : public ::testing::TestWithParam<THostilePage> {
 protected:
  static void SetUpTestSuite() {
    core::FontSystem::UseTestFonts();
    RegisterPdfExporter();
    // A quarter of the usual budget of decoded pictures: the page of many
    // large pictures passes it with one of them, where filling the usual
    // budget takes this build longer than a page may.
    savedBudget_ = core::SetDecodedPixelBudget(core::HtDecodedPixelBytesDefault / 4);
  }
  static void TearDownTestSuite() {
    core::SetDecodedPixelBudget(savedBudget_);
    THtPagedExporter::RegisterExporter(u"PDF", nullptr);
  }
  static inline int64_t savedBudget_ = 0;
  // PDF goes through the GDI back end, as the PDF print sink writes it.
  void SetUp() override {
    saved_ = HtDefaultCanvasClass;
    HtDefaultCanvasClass = &THtCanvasGDI::ClassType;
  }
  void TearDown() override { HtDefaultCanvasClass = saved_; }
  const THtCanvasClass* saved_ = nullptr;
};

TEST_P(HostilePages, LoadLayoutPaintAndPdfWithinBudget) {
  const THostilePage& page = GetParam();
  ASSERT_FALSE(page.Html.empty());
  const double start = cpuSeconds();
  {
    THtDocument doc(&THtCanvasGP::ClassType);
    doc.Parse(page.Html);
    doc.CalcSize(800, 600);
    gdi::TBitmap target(800, 600);
    const TRect view(0, 0, 800, 600);
    doc.Draw(&target.Canvas(), view, view, 0, 0, 0);
    EXPECT_GT(doc.DocumentHeight, 0);
  }
  const std::vector<uint8_t> pdf = THtDocument::HTMLtoPDF(page.Html, u"");
  ASSERT_GE(pdf.size(), 5u);
  EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
  const double spent = cpuSeconds() - start;
  EXPECT_LT(spent, kCpuSecondsPerPage) << page.Name;
  EXPECT_LT(peakResidentKiB(), kPeakResidentKiB) << page.Name;
  RecordProperty("cpu_ms", int(spent * 1000));
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostilePages, ::testing::ValuesIn(corpus()),
                         [](const ::testing::TestParamInfo<THostilePage>& info) {
                           std::string n;
                           for (char c : info.param.Name) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return n;
                         });

}  // namespace
}  // namespace ht::testing
