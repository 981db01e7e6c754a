// From a page's bytes to its first screen, the way the render tool goes:
// - the shared book loaded from its file, laid out at 1280 x 800, its first
//   viewport painted by the GDI+ back end on cairo, written as a PNG and the
//   document freed, each stage's mean time a counter (ms);
// - a long generated article (headings, paragraphs, lists and tables
//   repeated to the size asked, in MB) parsed, laid out and its first
//   viewport painted, with the peak memory it took per input byte. Run it
//   alone (--benchmark_filter=LongArticle) for that figure: memory that
//   benchmarks before it freed stays with the process and serves it again.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "backends/backends_startup.h"
#include "backends/canvas_gp.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "long_article.h"
#include "platform/core/core_fonts.h"
#include "platform/gdi/gdi_canvas.h"

namespace {

constexpr int kWidth = 1280, kHeight = 800;
using Clock = std::chrono::steady_clock;

// The units the render tool starts, with the test fonts.
void startUnits() {
  static const bool ready =
      (ht::core::FontSystem::UseTestFonts(), ht::HtBackendsInitialize(), ht::HtElementsInitialize(), true);
  (void)ready;
}

double msBetween(Clock::time_point A, Clock::time_point B) {
  return std::chrono::duration<double, std::milli>(B - A).count();
}

// The shared input's path, as bench::LoadSharedInput looks for it; empty
// when it is absent.
std::string sharedPath(const std::string& Name) {
  std::string candidates[2] = {"../shared/bench/" + Name, ""};
  if (const char* src = std::getenv("TARNWICK_SOURCE_DIR")) candidates[1] = std::string(src) + "/../shared/bench/" + Name;
  for (const std::string& path : candidates)
    if (!path.empty() && std::ifstream(path, std::ios::binary)) return path;
  return {};
}

void BM_BookToFirstScreenPng(benchmark::State& state) {
  const std::string path = sharedPath("rust-book-print.html");
  if (path.empty()) return state.SkipWithError("shared input missing");
  startUnits();
  const std::string png = (std::filesystem::temp_directory_path() / "first_screen_bench.png").string();
  const ht::TRect view(0, 0, kWidth, kHeight);
  double load = 0, layout = 0, paint = 0, write = 0, free = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    auto doc = std::make_unique<ht::THtDocument>(&ht::THtCanvasGP::ClassType);
    doc->LoadfromFile(ht::Utf8ToString(path));
    const Clock::time_point t1 = Clock::now();
    doc->CalcSize(kWidth, kHeight);
    const Clock::time_point t2 = Clock::now();
    ht::gdi::TBitmap target(kWidth, kHeight);
    target.Surface().Fill(0xFFFFFFFFu);
    doc->Draw(&target.Canvas(), view, view, 0, 0, 0);
    target.Surface().Flush();
    const Clock::time_point t3 = Clock::now();
    if (!target.Surface().WritePNG(png)) return state.SkipWithError("cannot write the PNG");
    const Clock::time_point t4 = Clock::now();
    doc.reset();
    const Clock::time_point t5 = Clock::now();
    load += msBetween(t0, t1);
    layout += msBetween(t1, t2);
    paint += msBetween(t2, t3);
    write += msBetween(t3, t4);
    free += msBetween(t4, t5);
  }
  std::remove(png.c_str());
  const double n = double(state.iterations());
  state.counters["load_ms"] = load / n;
  state.counters["layout_ms"] = layout / n;
  state.counters["paint_ms"] = paint / n;
  state.counters["png_ms"] = write / n;
  state.counters["free_ms"] = free / n;
}
BENCHMARK(BM_BookToFirstScreenPng)->Unit(benchmark::kMillisecond)->UseRealTime();

// The kernel's figure for this process, in bytes: VmHWM (the peak since
// the last reset) or VmRSS.
long long statusBytes(const char* Field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(Field) + ":";
  while (std::getline(in, line))
    if (line.compare(0, key.size(), key) == 0) return std::atoll(line.c_str() + key.size()) * 1024;
  return 0;
}

void BM_LongArticleFirstScreen(benchmark::State& state) {
  startUnits();
  const std::string bytes = bench::LongArticle(size_t(state.range(0)) << 20);
  const ht::TRect view(0, 0, kWidth, kHeight);
  double peak = 0;
  for (auto _ : state) {
    // The peak is counted from here: writing 5 resets VmHWM to the
    // present resident size.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long long before = statusBytes("VmRSS");
    {
      auto doc = std::make_unique<ht::THtDocument>(&ht::THtCanvasGP::ClassType);
      doc->Parse(ht::Utf8ToString(bytes));
      doc->CalcSize(kWidth, kHeight);
      ht::gdi::TBitmap target(kWidth, kHeight);
      doc->Draw(&target.Canvas(), view, view, 0, 0, 0);
      peak = double(statusBytes("VmHWM") - before);
      state.PauseTiming();  // freeing is no part of the first screen
    }
    state.ResumeTiming();
  }
  state.counters["input_MB"] = double(bytes.size()) / double(1 << 20);
  state.counters["peak_MB"] = peak / double(1 << 20);
  state.counters["bytes_per_input_byte"] = peak / double(bytes.size());
}
BENCHMARK(BM_LongArticleFirstScreen)->Arg(1)->Arg(5)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
