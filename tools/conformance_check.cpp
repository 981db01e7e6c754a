// tools/conformance_check CORPUS [--shard I/N] [--expect LIST] [--page NAME]... [--save DIR]
// Renders the pages of a browser-screenshot corpus (CORPUS/index.tsv lists
// them, CORPUS/pages holds them, CORPUS/chromium/PAGE.png the browser's
// picture) at 800 x 600 with the GDI+ back end and the test fonts, and
// scores each against the browser's picture:
//   - browsers give body 8px of margin and our built-in sheet does not, so
//     the run adds that rule at the built-in sheet's level;
//   - both images are flattened on white; a pixel differs when the other
//     image has no pixel within 2px (x and y) whose red, green and blue all
//     lie within 48 of it, checked both ways;
//   - a page matches when fewer than 480 pixels differ and it shows no red
//     (20 or more pixels with red above 200, green and blue below 80) unless
//     the browser's picture shows red too.
// Prints one line a page: PAGE <tab> pass|fail <tab> differing pixels <tab>
// red pixels, then a summary per set (the first folder of the page name).
// --shard I/N takes the pages whose position in the index is I modulo N.
// --expect LIST compares the verdicts with a list of expected failures (one
// "PAGE <tab> reason" a line, # starts a comment): a page that fails off the
// list, or passes on it, is reported and the run exits 1. When CORPUS has no
// index the run says so and exits 77, which the test runner counts a skip.
// --save DIR writes our rendering of each page as DIR/<page name>.png.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "backends/backends_startup.h"
#include "backends/canvas_gp.h"
#include "css/default_style_sheet.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "platform/core/core_fonts.h"
#include "platform/core/core_surface.h"
#include "platform/gdi/gdi_canvas.h"
#include "platform/rtl/exception.h"

namespace {

constexpr int pageWidth = 800, pageHeight = 600;
constexpr int reach = 2, channelTolerance = 48;
constexpr long differLimit = 480;  // 0.1% of the page's pixels
constexpr long redLimit = 20;

int usage() {
  std::fprintf(stderr,
               "usage: conformance_check CORPUS [--shard I/N] [--expect LIST] [--page NAME]... [--save DIR]\n");
  return 2;
}

// Opaque RGB of every pixel, flattened on white.
struct Image {
  int W = 0, H = 0;
  std::vector<uint32_t> Px;  // 0x00RRGGBB
};

Image flatten(ht::core::TCoreSurface& S) {
  Image img;
  img.W = S.Width();
  img.H = S.Height();
  img.Px.resize(size_t(img.W) * img.H);
  for (int y = 0; y < img.H; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(S.ScanLine(y));
    for (int x = 0; x < img.W; ++x) {
      // Premultiplied: over white each channel gains what alpha leaves.
      const uint32_t p = row[x];
      const uint32_t a = p >> 24, add = 255 - a;
      const uint32_t r = std::min<uint32_t>(255, ((p >> 16) & 255) + add);
      const uint32_t g = std::min<uint32_t>(255, ((p >> 8) & 255) + add);
      const uint32_t b = std::min<uint32_t>(255, (p & 255) + add);
      img.Px[size_t(y) * img.W + x] = (r << 16) | (g << 8) | b;
    }
  }
  return img;
}

bool near(uint32_t a, uint32_t b) {
  for (int shift : {16, 8, 0}) {
    const int d = int((a >> shift) & 255) - int((b >> shift) & 255);
    if (d > channelTolerance || d < -channelTolerance) return false;
  }
  return true;
}

// Whether image B has a pixel near A's pixel (x, y) within the reach.
// Pixels outside B count as white.
bool matched(const Image& A, const Image& B, int x, int y) {
  const uint32_t p = A.Px[size_t(y) * A.W + x];
  auto at = [&](int bx, int by) -> uint32_t {
    return bx < 0 || by < 0 || bx >= B.W || by >= B.H ? 0xFFFFFFu : B.Px[size_t(by) * B.W + bx];
  };
  if (near(p, at(x, y))) return true;
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      const int bx = std::clamp(x + dx, 0, std::max(B.W - 1, 0)), by = std::clamp(y + dy, 0, std::max(B.H - 1, 0));
      if (near(p, at(bx, by))) return true;
    }
  return false;
}

long differing(const Image& A, const Image& B) {
  long n = 0;
  const int w = std::max(A.W, B.W), h = std::max(A.H, B.H);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool inA = x < A.W && y < A.H, inB = x < B.W && y < B.H;
      if ((inA && !matched(A, B, x, y)) || (inB && !matched(B, A, x, y))) ++n;
    }
  return n;
}

long redPixels(const Image& A) {
  long n = 0;
  for (uint32_t p : A.Px)
    if (((p >> 16) & 255) > 200 && ((p >> 8) & 255) < 80 && (p & 255) < 80) ++n;
  return n;
}

struct Verdict {
  bool Pass = false;
  long Differ = -1, Red = -1;
  std::string Note;
};

Verdict judge(const std::string& Corpus, const std::string& Page, bool BrowserRed, const std::string& SaveDir) {
  Verdict v;
  auto shot = ht::core::TCoreSurface::ReadPNG(Corpus + "/chromium/" + Page + ".png");
  if (!shot) {
    v.Note = "no browser picture";
    return v;
  }
  ht::gdi::TBitmap target(pageWidth, pageHeight);
  try {
    ht::THtDocument doc(&ht::THtCanvasGP::ClassType);
    doc.LoadfromFile(ht::Utf8ToString(Corpus + "/pages/" + Page));
    doc.CalcSize(pageWidth, pageHeight);
    target.Surface().Fill(0xFFFFFFFFu);
    const ht::TRect view(0, 0, pageWidth, pageHeight);
    doc.Draw(&target.Canvas(), view, view, 0, 0, 0);
    target.Surface().Flush();
  } catch (const ht::Exception& e) {
    v.Note = std::string("error: ") + e.what();
    return v;
  }
  if (!SaveDir.empty()) {
    std::string name = Page;
    std::replace(name.begin(), name.end(), '/', '_');
    target.Surface().WritePNG(SaveDir + "/" + name + ".png");
  }
  const Image ours = flatten(target.Surface()), theirs = flatten(*shot);
  v.Differ = differing(ours, theirs);
  v.Red = redPixels(ours);
  const bool badRed = v.Red >= redLimit && !BrowserRed;
  v.Pass = v.Differ < differLimit && !badRed;
  if (badRed) v.Note = "red";
  return v;
}

struct Entry {
  std::string Page;
  bool BrowserRed = false;
};

bool readIndex(const std::string& Corpus, std::vector<Entry>& Out) {
  std::ifstream in(Corpus + "/index.tsv");
  if (!in) return false;
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (header) {
      header = false;
      continue;
    }
    const size_t tab = line.find('\t');
    if (line.empty() || tab == std::string::npos) continue;
    Out.push_back({line.substr(0, tab), line.compare(tab + 1, std::string::npos, "red") == 0});
  }
  return true;
}

bool readExpected(const std::string& File, std::map<std::string, std::string>& Out) {
  std::ifstream in(File);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    Out[line.substr(0, tab)] = tab == std::string::npos ? std::string() : line.substr(tab + 1);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string corpus, expectFile, saveDir;
  std::set<std::string> only;
  long shard = 0, shards = 1;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--shard") && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%ld/%ld", &shard, &shards) != 2 || shards < 1 || shard < 0 || shard >= shards)
        return usage();
    } else if (!std::strcmp(argv[i], "--expect") && i + 1 < argc) {
      expectFile = argv[++i];
    } else if (!std::strcmp(argv[i], "--page") && i + 1 < argc) {
      only.insert(argv[++i]);
    } else if (!std::strcmp(argv[i], "--save") && i + 1 < argc) {
      saveDir = argv[++i];
    } else if (argv[i][0] == '-' || !corpus.empty()) {
      return usage();
    } else {
      corpus = argv[i];
    }
  }
  if (corpus.empty()) return usage();
  std::vector<Entry> pages;
  if (!readIndex(corpus, pages)) {
    std::printf("skipped: no corpus at %s (index.tsv not found)\n", corpus.c_str());
    return 77;
  }
  std::map<std::string, std::string> expected;
  if (!expectFile.empty() && !readExpected(expectFile, expected)) {
    std::fprintf(stderr, "conformance_check: cannot read %s\n", expectFile.c_str());
    return 2;
  }

  const char* src = std::getenv("TARNWICK_SOURCE_DIR");
  ht::core::FontSystem::UseTestFonts(std::string(src && *src ? src : TARNWICK_SOURCE_DIR) + "/tests/data/fonts");
  ht::HtBackendsInitialize();
  ht::HtElementsInitialize();
  // Browsers' own sheet gives body its margin; ours leaves it out on purpose.
  ht::DefaultStyleSheet()->Parse(u"body { margin: 8px }", 0, false);

  struct Tally {
    long Pages = 0, Passed = 0, Red = 0;
  };
  std::map<std::string, Tally> tallies;
  std::vector<std::string> unexpectedFail, unexpectedPass;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (long(i % size_t(shards)) != shard) continue;
    const Entry& e = pages[i];
    if (!only.empty() && !only.count(e.Page)) continue;
    const Verdict v = judge(corpus, e.Page, e.BrowserRed, saveDir);
    std::printf("%s\t%s\t%ld\t%ld%s%s\n", e.Page.c_str(), v.Pass ? "pass" : "fail", v.Differ, v.Red,
                v.Note.empty() ? "" : "\t", v.Note.c_str());
    std::fflush(stdout);
    Tally& t = tallies[e.Page.substr(0, e.Page.find('/'))];
    ++t.Pages;
    t.Passed += v.Pass;
    t.Red += v.Note == "red";
    if (!expectFile.empty()) {
      const bool listed = expected.count(e.Page) > 0;
      if (!v.Pass && !listed) unexpectedFail.push_back(e.Page);
      if (v.Pass && listed) unexpectedPass.push_back(e.Page);
    }
  }
  for (const auto& [set, t] : tallies)
    std::printf("# %s: %ld of %ld pages match (%.1f%%), %ld show red the browser does not\n", set.c_str(), t.Passed,
                t.Pages, t.Pages ? 100.0 * double(t.Passed) / double(t.Pages) : 0.0, t.Red);
  if (expectFile.empty()) return 0;
  for (const auto& p : unexpectedFail) std::printf("UNEXPECTED FAILURE: %s (not in %s)\n", p.c_str(), expectFile.c_str());
  for (const auto& p : unexpectedPass)
    std::printf("UNEXPECTED PASS: %s (now matches: take it off %s)\n", p.c_str(), expectFile.c_str());
  return unexpectedFail.empty() && unexpectedPass.empty() ? 0 : 1;
}
