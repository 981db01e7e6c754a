// tools/layout_dump FILE.html [--width N] [--canvas ahem|gp] [--edits FILE]
// Lays a page out at N x 600 pixels (800 by default) and prints its layout
// dump, the text that layout fixtures hold beside their page. The default
// canvas measures text with fixed Ahem metrics, as the tests do; "gp" measures
// through the GDI+ back end over cairo with the test fonts (Ahem included).
//
// --edits names a file of edits an application makes after the first
// layout, one a line, fields separated by tabs: the call (add: AddHTML,
// inner: SetInnerHTML, insert: InsertHTML, hide: the hidden attribute set),
// the element (an id, or head or body) and the markup. The page is laid out
// again after the last and that layout is dumped.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "backends/backends_startup.h"
#include "backends/canvas_gp.h"
#include "document/document.h"
#include "layout/box_dump.h"
#include "elements/elements_startup.h"
#include "platform/core/core_fonts.h"
#include "platform/rtl/exception.h"
#include "support/ahem_canvas.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: layout_dump FILE.html [--width N] [--canvas ahem|gp] [--edits FILE]\n");
  return 2;
}

ht::TElement* elementNamed(ht::THtDocument& Doc, const ht::String& Name) {
  if (Name == u"head") return Doc.Head();
  if (Name == u"body") return Doc.Body();
  for (ht::THtNode* n = &Doc; n; n = n->NextNode())
    if (n->GetAttribute(u"id") == Name) return ht::AsElement(n);
  return nullptr;
}

// Applies the edits of the file; false (with a message) on a line it cannot read.
bool applyEdits(ht::THtDocument& Doc, const std::string& File) {
  std::ifstream in(File);
  if (!in) {
    std::fprintf(stderr, "layout_dump: cannot read %s\n", File.c_str());
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty()) continue;
    const size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
    const std::string call = line.substr(0, a);
    ht::TElement* e = a == std::string::npos ? nullptr
                                             : elementNamed(Doc, ht::Utf8ToString(line.substr(a + 1, b - a - 1)));
    const ht::String markup = b == std::string::npos ? ht::String() : ht::Utf8ToString(line.substr(b + 1));
    if (!e) {
      std::fprintf(stderr, "layout_dump: %s:%d: no such element\n", File.c_str(), number);
      return false;
    }
    if (call == "add") e->AddHTML(markup);
    else if (call == "inner") e->SetInnerHTML(markup);
    else if (call == "insert") e->InsertHTML(markup);
    else if (call == "hide") e->SetAttribute(u"hidden", u"hidden");
    else {
      std::fprintf(stderr, "layout_dump: %s:%d: unknown call %s\n", File.c_str(), number, call.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file, canvas = "ahem", edits;
  int width = 800;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--width") && i + 1 < argc) {
      char* end = nullptr;
      const long w = std::strtol(argv[++i], &end, 10);
      if (*end || w < 1 || w > 100000) return usage();
      width = int(w);
    } else if (!std::strcmp(argv[i], "--canvas") && i + 1 < argc) {
      canvas = argv[++i];
      if (canvas != "ahem" && canvas != "gp") return usage();
    } else if (!std::strcmp(argv[i], "--edits") && i + 1 < argc) {
      edits = argv[++i];
    } else if (argv[i][0] == '-' || !file.empty()) {
      return usage();
    } else {
      file = argv[i];
    }
  }
  if (file.empty()) return usage();
  if (canvas == "gp") {
    const char* src = std::getenv("TARNWICK_SOURCE_DIR");
    ht::core::FontSystem::UseTestFonts(std::string(src && *src ? src : TARNWICK_SOURCE_DIR) + "/tests/data/fonts");
  }
  ht::HtBackendsInitialize();
  ht::HtElementsInitialize();
  int status = 0;
  try {
    const ht::THtCanvasClass* cls = &ht::testing::TAhemCanvas::ClassType;
    if (canvas == "gp") cls = &ht::THtCanvasGP::ClassType;
    ht::THtDocument doc(cls);
    doc.LoadfromFile(ht::Utf8ToString(file));
    doc.CalcSize(width, 600);
    if (!edits.empty()) {
      if (!applyEdits(doc, edits)) throw ht::Exception(u"edits not applied");
      doc.CalcSize(width, 600);
    }
    std::fputs(ht::LayoutDump(doc).c_str(), stdout);
  } catch (const ht::Exception& e) {
    std::fprintf(stderr, "layout_dump: %s\n", e.what());
    status = 1;
  }
  ht::HtElementsFinalize();
  ht::HtBackendsFinalize();
  return status;
}
