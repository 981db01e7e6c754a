/*
 * Collects pages in memory and writes them in one go. BeginDocument empties the store, RenderPage
 * adds one enhanced metafile and one list of links for a page, and SavetoStream hands both lists
 * to the PDF writer. Nothing reaches a stream before that last call.
 */
#include "backends/pdf_exporter.h"

#include "backends/canvas_gdi.h"
#include "canvas/meta_canvas.h"
#include "canvas/meta_records.h"
#include "platform/gdi/gdi_canvas.h"
#include "platform/gdi/gdi_meta.h"

namespace ht {

const THtPagedExporterClass THtPdfExporter::ClassType{"THtPdfExporter", nullptr,
                                                      CreateInstance<THtPdfExporter, THtPagedExporter>, u"PDF"};

// Links[i] belongs to Pages[i], so both must grow together.
struct THtPdfExporter::TPages {
  std::vector<gdi::TPrintedPage> Pages;
  std::vector<std::vector<gdi::TPdfLink>> Links;
};

THtPdfExporter::THtPdfExporter() : FPages(std::make_unique<TPages>()) {}
// Defined here because deleting FPages needs the complete TPages.
THtPdfExporter::~THtPdfExporter() = default;

void THtPdfExporter::BeginDocument() {
  FPages->Pages.clear();
  FPages->Links.clear();
  fPage = -1;
}

namespace {

// The links and targets of a display list in page pixels.
std::vector<gdi::TPdfLink> pageLinks(THtMetaList& Meta) {
  std::vector<gdi::TPdfLink> links;
  WalkPlacedRecs(Meta, [&links](THtMetaCanvasRec* Rec, const THtMatrixData& M) {
    if (auto* l = dynamic_cast<THtMetaLinkRec*>(Rec))
      links.push_back(gdi::TPdfLink{M.TransformRect(l->R), l->Href, l->IsAnchor});
    return false;
  });
  return links;
}

}  // namespace

bool THtPdfExporter::RenderPage(THtMetaList* AMeta, int APageWidthPixels, int APageHeightPixels) {
  THtPagedExporter::RenderPage(AMeta, APageWidthPixels, APageHeightPixels);
  // An empty page still gets a size of at least 1 by 1.
  const int w = std::max(1, APageWidthPixels), h = std::max(1, APageHeightPixels);
  gdi::HDC dc = gdi::CreateEnhMetaFileW(nullptr, w, h);
  // The canvas objects live inside the block so that they are gone before the metafile is closed.
  // On an exception the half-made metafile is closed and deleted, and neither list has grown.
  try {
    THtCanvasGDI canvas;
    canvas.PrintMode = true;
    gdi::TCanvas target(dc);
    THtCanvasScene scene;
    scene.Init(TRect(0, 0, w, h), &target);
    canvas.BeginScene(scene);
    if (AMeta) AMeta->Play(&canvas, 1.0f);
    canvas.EndScene();
  } catch (...) {
    gdi::DeleteEnhMetaFile(gdi::CloseEnhMetaFile(dc));
    throw;
  }
  gdi::TPrintedPage page;
  page.Meta.reset(gdi::CloseEnhMetaFile(dc));
  // A square page counts as portrait.
  page.Orientation = h < w ? gdi::poLandscape : gdi::poPortrait;
  FPages->Pages.push_back(std::move(page));
  // A null display list yields a blank page with an empty link list, which keeps the indexes in
  // step.
  FPages->Links.push_back(AMeta ? pageLinks(*AMeta) : std::vector<gdi::TPdfLink>{});
  return true;
}

void THtPdfExporter::SavetoStream(TStream& AStream) {
  // The callback itself never reports failure; a false result of WritePdfPages is what raises the
  // exception below.
  const gdi::TPdfWriteFunc write = [&AStream](const unsigned char* Data, unsigned Length) {
    AStream.WriteBuffer(Data, Length);
    return true;
  };
  if (!gdi::WritePdfPages(FPages->Pages, FPages->Links, u"", write))
    throw Exception(String(u"Cannot write PDF"));
}

void RegisterPdfExporter() { THtPagedExporter::RegisterExporter(u"PDF", &THtPdfExporter::ClassType); }

}  // namespace ht
