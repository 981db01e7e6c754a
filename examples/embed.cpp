// Embedding the engine in a program of your own: parse a document, lay it
// out, paint it into a PNG and print it into a PDF.
//
//   embed_example OUT_DIR
//
// writes OUT_DIR/page.png and OUT_DIR/page.pdf. Built with the project (the
// README shows it), and run by the tests so that it keeps compiling and
// working as the engine changes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "backends/backends_startup.h"
#include "backends/canvas_gp.h"
#include "backends/pdf_exporter.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "platform/gdi/gdi_canvas.h"
#include "platform/rtl/exception.h"

namespace {

const char16_t* const kPage = u"<!doctype html><html><head><style>"
                              u"body { font-family: Arial; margin: 20px }"
                              u"h1 { color: #246; border-bottom: 2px solid #9ab }"
                              u".card { display: flex; gap: 12px }"
                              u".card div { flex: 1; padding: 8px; background: #eef; border-radius: 6px }"
                              u"</style></head><body>"
                              u"<h1>Hello from Tarnwick</h1>"
                              u"<p>This page was parsed, laid out and painted by an embedding program.</p>"
                              u"<div class=card><div>One</div><div>Two</div><div>Three</div></div>"
                              u"</body></html>";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: embed_example OUT_DIR\n");
    return 2;
  }
  const std::filesystem::path outDir = argv[1];
  std::filesystem::create_directories(outDir);

  // The units start bottom up; the elements unit starts the document,
  // layout and painting units below it. The PDF exporter is the embedding
  // program's to register.
  ht::HtBackendsInitialize();
  ht::HtElementsInitialize();
  ht::RegisterPdfExporter();
  int status = 0;
  try {
    // On screen: a document on the GDI+ back end, laid out for a 640 x 400
    // view and painted into an off-screen bitmap.
    const int width = 640, height = 400;
    ht::THtDocument doc(&ht::THtCanvasGP::ClassType);
    doc.Parse(kPage);
    doc.CalcSize(width, height);
    ht::gdi::TBitmap target(width, height);
    target.Surface().Fill(0xFFFFFFFFu);
    const ht::TRect view(0, 0, width, height);
    doc.Draw(&target.Canvas(), view, view, 0, 0, 0);
    target.Surface().Flush();
    const std::string png = (outDir / "page.png").string();
    if (!target.Surface().WritePNG(png)) throw ht::Exception(u"cannot write %s", ht::Utf8ToString(png));

    // On paper: the same markup cut into A4 pages and handed to the PDF
    // exporter.
    const std::vector<uint8_t> pdf = ht::THtDocument::HTMLtoPDF(kPage, u"");
    if (pdf.size() < 5 || std::string(pdf.begin(), pdf.begin() + 5) != "%PDF-") throw ht::Exception(u"no PDF written");
    std::ofstream((outDir / "page.pdf").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(pdf.data()), std::streamsize(pdf.size()));
    std::printf("wrote %s and a PDF of %zu bytes\n", png.c_str(), pdf.size());
  } catch (const ht::Exception& e) {
    std::fprintf(stderr, "embed_example: %s\n", e.what());
    status = 1;
  }
  ht::HtElementsFinalize();
  ht::HtBackendsFinalize();
  return status;
}
