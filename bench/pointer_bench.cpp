// Pointer input over the shared book page at 1280 px on the GDI+ back end:
// what lies under a point, a move that changes nothing, and the paint
// after a hover colour change (only the damaged boxes) beside a full frame;
// and hover over text thousands of lines long in one element.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "backends/backends_startup.h"
#include "backends/canvas_gp.h"
#include "document/document.h"
#include "markup/node_list.h"
#include "paint/paint_startup.h"
#include "platform/core/core_fonts.h"
#include "platform/gdi/gdi_canvas.h"
#include "shared_input.h"

namespace {

constexpr int kWidth = 1280, kHeight = 800;

struct TPage {
  std::unique_ptr<ht::THtDocument> Doc;
  std::unique_ptr<ht::gdi::TBitmap> Target;
  void Paint() {
    Doc->Draw(&Target->Canvas(), ht::TRect(0, 0, kWidth, kHeight), ht::TRect(0, 0, kWidth, kHeight), 0, 0, 0);
  }
};

void initialise() {
  static const bool ready = (ht::core::FontSystem::UseTestFonts(), ht::HtBackendsInitialize(),
                             ht::HtPaintInitialize(), true);
  (void)ready;
}

// The book page with a hover colour on paragraphs, painted once; repaints
// are asked for, not drawn.
TPage* book() {
  static std::unique_ptr<TPage> page = []() -> std::unique_ptr<TPage> {
    initialise();
    std::string bytes;
    if (!bench::LoadSharedInput("rust-book-print.html", bytes)) return nullptr;
    auto p = std::make_unique<TPage>();
    p->Doc = std::make_unique<ht::THtDocument>(&ht::THtCanvasGP::ClassType);
    p->Doc->Parse(u"<style>p:hover{background-color:#eeeeff}</style>" + ht::Utf8ToString(bytes));
    p->Target = std::make_unique<ht::gdi::TBitmap>(kWidth, kHeight);
    // Like the viewer's paint buffer, the target keeps each frame.
    p->Doc->TargetKeepsFrame = true;
    p->Paint();
    p->Doc->OnRepaint = [](ht::THtObject*) {};
    return p;
  }();
  return page.get();
}

// A page laid out and painted once from Html; repaints are asked for, not
// drawn.
std::unique_ptr<TPage> pageOf(const ht::String& Html) {
  initialise();
  auto p = std::make_unique<TPage>();
  p->Doc = std::make_unique<ht::THtDocument>(&ht::THtCanvasGP::ClassType);
  p->Doc->Parse(Html);
  p->Target = std::make_unique<ht::gdi::TBitmap>(kWidth, kHeight);
  p->Doc->TargetKeepsFrame = true;
  p->Paint();
  p->Doc->OnRepaint = [](ht::THtObject*) {};
  return p;
}

// Moves in and out of the hovered text, one move an iteration: what a
// pointer crossing the text's edge costs, restyle and damage included.
void hoverInAndOut(benchmark::State& State, TPage& Page, ht::TPoint In, ht::TPoint Out) {
  bool in = true;
  for (auto _ : State) {
    const ht::TPoint p = in ? In : Out;
    in = !in;
    Page.Doc->OnMouseMove(p.X, p.Y, 0);
  }
}

// One span around some 3,000 lines of text in a narrow column.
void BM_LongSpanHover(benchmark::State& state) {
  static std::unique_ptr<TPage> page = [] {
    ht::String words;
    for (int i = 0; i < 9000; ++i) words += u"lorem ipsum dolor sit amet ";
    return pageOf(u"<style>body{margin:0} p{width:400px;margin:0} span:hover{background-color:#eeeeff}</style>"
                  u"<p><span>" + words + u"</span></p>");
  }();
  hoverInAndOut(state, *page, ht::TPoint{20, 20}, ht::TPoint{900, 20});
}
BENCHMARK(BM_LongSpanHover)->Unit(benchmark::kMillisecond);

// 200 KB of seeded random printable characters as one block of text.
void BM_LongTextBlockHover(benchmark::State& state) {
  static std::unique_ptr<TPage> page = [] {
    std::mt19937 rng(3);
    ht::String text;
    while (text.size() < 200000) {
      const char16_t c = char16_t(0x21 + rng() % 0x5e);
      text += c == u'<' || c == u'&' ? u' ' : rng() % 7 == 0 ? u' ' : c;
    }
    return pageOf(u"<style>body{margin:0} pre{white-space:pre-wrap;width:600px;margin:0}"
                  u" pre:hover{background-color:#eeeeff}</style><pre>" + text + u"</pre>");
  }();
  hoverInAndOut(state, *page, ht::TPoint{20, 20}, ht::TPoint{900, 20});
}
BENCHMARK(BM_LongTextBlockHover)->Unit(benchmark::kMillisecond);

// Two points over different paragraphs of the first view.
bool twoParagraphs(ht::THtDocument& Doc, ht::TPoint& A, ht::TPoint& B) {
  int found = 0;
  for (int y = 5; y < kHeight && found < 2; y += 5) {
    ht::TElement* e = Doc.GetElementAt(400, y);
    if (!e || e->Tag() != u"p") continue;
    if (found == 1 && e == Doc.GetElementAt(A.X, A.Y)) continue;
    (found == 0 ? A : B) = ht::TPoint{400, y};
    ++found;
  }
  return found == 2;
}

void BM_MoveChangingNothing(benchmark::State& state) {
  TPage* page = book();
  if (!page) return state.SkipWithError("shared input missing");
  page->Doc->OnMouseMove(400, 300, 0);
  for (auto _ : state) page->Doc->OnMouseMove(400, 300, 0);
}
BENCHMARK(BM_MoveChangingNothing)->Unit(benchmark::kMicrosecond);

// A move from one paragraph to the next and the paint it asks for.
void BM_HoverChangeRepaint(benchmark::State& state) {
  TPage* page = book();
  ht::TPoint a, b;
  if (!page || !twoParagraphs(*page->Doc, a, b)) return state.SkipWithError("shared input missing");
  // The first hover of the page enters the whole chain up to the root.
  for (const ht::TPoint& p : {a, b}) {
    page->Doc->OnMouseMove(p.X, p.Y, 0);
    page->Paint();
  }
  bool first = true;
  for (auto _ : state) {
    const ht::TPoint p = first ? a : b;
    first = !first;
    page->Doc->OnMouseMove(p.X, p.Y, 0);
    page->Paint();
  }
}
BENCHMARK(BM_HoverChangeRepaint)->Unit(benchmark::kMicrosecond);

// What lies under a point in running text of the first view: the run (and
// its element), and every element in stacking order.
void BM_GetElementAt(benchmark::State& state) {
  TPage* page = book();
  if (!page) return state.SkipWithError("shared input missing");
  for (auto _ : state) benchmark::DoNotOptimize(page->Doc->GetElementAt(400, 300));
}
BENCHMARK(BM_GetElementAt)->Unit(benchmark::kMicrosecond);

void BM_ElementsFromPoint(benchmark::State& state) {
  TPage* page = book();
  if (!page) return state.SkipWithError("shared input missing");
  for (auto _ : state) benchmark::DoNotOptimize(page->Doc->ElementsFromPoint(400, 300));
}
BENCHMARK(BM_ElementsFromPoint)->Unit(benchmark::kMicrosecond);

// The same list by the walk through every element for each z level, the
// measure of what passing over children saves.
void BM_ElementsFromPointWholeWalk(benchmark::State& state) {
  TPage* page = book();
  if (!page) return state.SkipWithError("shared input missing");
  ht::THtDocument& doc = *page->Doc;
  const ht::TPointF p = doc.ViewporttoDocument(ht::TPointF{400, 300});
  for (auto _ : state) {
    ht::THtNodeList list(false, true);
    const std::vector<int32_t> levels = doc.FZLevels.empty() ? std::vector<int32_t>{0} : doc.FZLevels;
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
      ht::THtDrawInfo di;
      di.ZIndex = *it;
      doc.CollectElementsAtPoint(std::nearbyint(p.X), std::nearbyint(p.Y), *it, false, list, di);
    }
    benchmark::DoNotOptimize(list.Count());
  }
}
BENCHMARK(BM_ElementsFromPointWholeWalk)->Unit(benchmark::kMicrosecond);

void BM_FullFrame(benchmark::State& state) {
  TPage* page = book();
  if (!page) return state.SkipWithError("shared input missing");
  for (auto _ : state) {
    page->Doc->Repaint();
    page->Paint();
  }
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
