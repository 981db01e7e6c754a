// tools/print_words FILE.html [--paper WxH] [--max-pages N]
// Prints a page on paper of W x H mm (40x25 by default; 0x0 leaves the
// paper to the page's @page rule, A4 without one) as the tests do (the
// GDI back end's recording canvas, the test fonts, Ahem among them) and
// lists the words each page draws, in the form tools/browser_print.py lists
// a browser's: the paper in pixels, then per page "page N:" and its words
// in drawing order as "word x X0-X1 y Y" in pixels from the paper's corner.
// Pages draw what stands past the paper's sides too, so a word laid out
// there is listed (marked "PAST" when it reaches past the right edge)
// rather than lost; "CLIPPED" marks a word a clip of the page cuts off.
// Paging stops after N pages (1000 by default) and says so.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backends/backends_startup.h"
#include "backends/canvas_gdi.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "platform/core/core_fonts.h"
#include "platform/rtl/exception.h"
#include "support/page_text.h"
#include "support/words_past_edge.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: print_words FILE.html [--paper WxH] [--max-pages N]\n");
  return 2;
}

// One run's words with their share of its width (an estimate: the run is
// drawn in one font, but its glyphs need not be equally wide). A run
// reaching past the paper's edge marks each of its words, as the tests
// count words past the edge.
void listRun(const ht::testing::TPageRun& R, float Edge) {
  const std::string& t = R.Text;
  const float perChar = t.empty() ? 0 : (R.R.Right - R.R.Left) / float(t.size());
  size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && t[i] == ' ') ++i;
    size_t e = i;
    while (e < t.size() && t[e] != ' ') ++e;
    if (e > i) {
      const float x0 = R.R.Left + perChar * float(i), x1 = R.R.Left + perChar * float(e);
      std::printf("  %s x %.1f-%.1f y %.1f%s%s\n", t.substr(i, e - i).c_str(), x0, x1, R.R.Top,
                  R.R.Right > Edge ? "  PAST" : "", R.Clipped ? "  CLIPPED" : "");
    }
    i = e;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string file;
  float w = 40, h = 25;
  int maxPages = 1000;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--paper") && i + 1 < argc) {
      // Not scanf's %f, which reads "0x0" as one hexadecimal number.
      const std::string paper = argv[++i];
      const size_t x = paper.find('x');
      char *endW = nullptr, *endH = nullptr;
      if (x == std::string::npos || x == 0) return usage();
      const std::string ws = paper.substr(0, x), hs = paper.substr(x + 1);
      w = std::strtof(ws.c_str(), &endW);
      h = std::strtof(hs.c_str(), &endH);
      if (*endW || *endH || hs.empty() || !(w >= 0 && h >= 0 && w <= 10000 && h <= 10000) || (w == 0) != (h == 0))
        return usage();
    } else if (!std::strcmp(argv[i], "--max-pages") && i + 1 < argc) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (*end || n < 1 || n > 100000) return usage();
      maxPages = int(n);
    } else if (argv[i][0] == '-' || !file.empty()) {
      return usage();
    } else {
      file = argv[i];
    }
  }
  if (file.empty()) return usage();
  const char* src = std::getenv("TARNWICK_SOURCE_DIR");
  ht::core::FontSystem::UseTestFonts(std::string(src && *src ? src : TARNWICK_SOURCE_DIR) + "/tests/data/fonts");
  ht::HtBackendsInitialize();
  ht::HtElementsInitialize();
  int status = 0;
  try {
    ht::THtDocument doc(ht::THtCanvasGDI::ClassType.PrintCanvasClass());
    doc.LoadfromFile(ht::Utf8ToString(file));
    bool stopped = false;
    doc.OnNewPage = [&](ht::THtDocument*, int Page) {
      if (Page < maxPages) return true;
      stopped = true;
      return false;
    };
    ht::testing::DrawPastTheSides(doc);
    doc.GeneratePagesForPrint(w, h, false, 0);
    const float edge = float(doc.Surface->PageWidthPixels()) + 0.5f;
    std::printf("paper %dx%d px\n", int(doc.Surface->PageWidthPixels()), int(doc.Surface->PageHeightPixels()));
    const auto pages = ht::testing::AllPageRuns(*doc.Surface);
    for (size_t p = 0; p < pages.size(); ++p) {
      std::printf("page %zu:\n", p + 1);
      for (const auto& r : pages[p]) listRun(r, edge);
    }
    if (stopped) std::printf("stopped after %d pages\n", maxPages);
  } catch (const ht::Exception& e) {
    std::fprintf(stderr, "print_words: %s\n", e.what());
    status = 1;
  }
  ht::HtElementsFinalize();
  ht::HtBackendsFinalize();
  return status;
}
