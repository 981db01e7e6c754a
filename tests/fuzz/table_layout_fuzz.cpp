// libFuzzer target: markup through the table grid, column widths and row
// layout, painted on the trace canvas, then paged as printing pages it: the
// whole document, one page after another, each page laying out what is left
// from its top. Spans, widths, spacing and heights of any value must lay out
// and paint in bounded time, and the document must end within the pages its
// content needs: its height page by page, twice over for what moves whole to
// the next page or repeats there (a table's header), plus a page for every
// element, which is at most pushed once to a page of its own. A table that
// never ends pages past any such bound. A grid too wide ends in the grid's
// exception.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "css/default_style_sheet.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "platform/gdi/gdi_canvas.h"
#include "platform/rtl/stream.h"
#include "support/ahem_canvas.h"

namespace {

// Pages at most checked: a document that needs more is paged only this far,
// where the bound says nothing more about it and it would outlast the run.
constexpr double kMaxCheckedPages = 3000;

void pages(ht::THtDocument& Doc, int Width, float PageHeight) {
  // The page's content box is Width by PageHeight beside the default 15 px
  // margins (an @page rule of the input may change them).
  constexpr float kMargins = 30;
  const float perPx = 25.4f / float(Doc.Surface->DPI() > 0 ? Doc.Surface->DPI() : 96);
  const float pageWidthMM = (float(Width) + kMargins) * perPx, pageHeightMM = (PageHeight + kMargins) * perPx;
  // The document's height in print, unbroken: laid out as paging begins
  // but not paged; then paging begins again from the start.
  Doc.BeginPaging(pageWidthMM, pageHeightMM, false, 0);
  Doc.Paged = false;
  Doc.CalcSize(Doc.ClientWidth, Doc.ClientHeight);
  const double height = std::max(0.0, double(Doc.DocumentHeight));
  Doc.BeginPaging(pageWidthMM, pageHeightMM, false, 0);
  double elements = 0;
  for (ht::THtNode* n = &Doc; n; n = n->NextNode()) ++elements;
  // The trace canvas stays as the screen's paint left it: recording, and
  // moving its matrix by each scene's offset as the back ends do, on which
  // a table's choice of the rows in view depends (without it, rows in view
  // were taken for rows outside and paged again and again). Each page's
  // calls are dropped.
  auto& trace = static_cast<ht::testing::TTraceCanvas&>(*Doc.Surface);
  // A section may make the pages after it smaller: the bound follows the
  // smallest page so far.
  double room = HUGE_VAL;
  for (int page = 1;; ++page) {
    trace.Calls.clear();
    if (!Doc.NextPage(0)) break;
    room = std::min(room, std::max(1.0, double(Doc.PageHeightPixels) - Doc.PageMargins[0] - Doc.PageMargins[2]));
    if (page > 2 * std::ceil(height / room) + elements + 3) std::abort();  // a table that never ends
    if (page >= kMaxCheckedPages) break;
  }
  Doc.EndPaging();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready =
      (ht::HtElementsInitialize(), ht::DefaultStyleSheet(), ht::QuirksStyleSheet(), true);
  (void)ready;
  if (size == 0) return 0;
  const int width = 40 + (data[0] >> 2) * 8;
  ht::TMemoryStream stream(data + 1, size - 1);
  ht::THtDocument doc(&ht::testing::TAhemCanvas::ClassType);
  try {
    doc.LoadfromStream(stream, ht::heUTF8, 0);
    doc.CalcSize(width, 256);
    ht::gdi::TBitmap target(64, 64);
    auto& trace = static_cast<ht::testing::TTraceCanvas&>(*doc.Surface);
    trace.Groups = ht::testing::TTraceCanvas::tcAll;
    doc.Draw(&target.Canvas(), ht::TRect(0, 0, width, 256), ht::TRect(0, 0, width, 256), 0, 0, 0);
    if (trace.Balance != 0) std::abort();
    pages(doc, width, 20.0f + float(data[0] & 3) * 60.0f);
  } catch (const ht::EHtmlParserException&) {
  } catch (const ht::Exception& e) {
    // The grid's limit is the one error tables may raise.
    if (e.Message() != u"Too many table columns") throw;
  }
  return 0;
}
