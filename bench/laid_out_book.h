// The book page parsed and laid out once on the Ahem-metric canvas of the
// tests, for benchmarks that time what follows a first layout. The element
// classes the viewer starts (form controls, tables, drawings) are started:
// the book's inputs and tables are those a user's window holds.
#pragma once

#include <memory>

#include "document/document.h"
#include "elements/elements_startup.h"
#include "shared_input.h"
#include "support/ahem_canvas.h"

namespace bench {

struct TLaidOutBook {
  bool ok = false;  // false when the shared book page is absent
  std::unique_ptr<ht::THtDocument> doc;
  ht::TElement* body = nullptr;

  explicit TLaidOutBook(int Width, int Height = 800) {
    ok = BookPage().ok;
    if (!ok) return;
    ht::HtElementsInitialize();
    doc = std::make_unique<ht::THtDocument>(&ht::testing::TAhemCanvas::ClassType, false);
    doc->Parse(BookPage().text);
    doc->CalcSize(Width, Height);
    body = doc->BodyElement;
    ok = body != nullptr;
  }
  ~TLaidOutBook() {
    if (!doc) return;
    doc.reset();
    ht::HtElementsFinalize();
  }
  TLaidOutBook(const TLaidOutBook&) = delete;
  TLaidOutBook& operator=(const TLaidOutBook&) = delete;
};

}  // namespace bench
