/*
 * Pages are recorded into a metafile through a canvas on the metafile's DC, and the finished
 * recording is then turned into an image, bytes or printer output. CloseRecording marks the switch
 * from drawing to reading, so the code that reads a page's metafile calls it first. Printing takes
 * two routes: THtCanvasGP::Print stretches stored metafiles onto the sheet, while PrintMeta
 * replays display lists through a fresh THtCanvasGP that draws on the printer's DC. Both start a
 * new printer document when the orientation changes.
 */
#include "backends/gp_pages.h"

#include <cmath>
#include <string>

#include "backends/canvas_gp.h"
#include "backends/gp_images.h"

namespace ht {

const THtPageClass THtPageGP::ClassType{"THtPageGP", &THtPage::ClassType,
                                        &CreateInstance<THtPageGP, THtPage, float, float, int, int>};
const THtMetaCanvasGPClass THtMetaCanvasGP::ClassType{"THtMetaCanvasGP", &THtMetaCanvas::ClassType,
                                                      CreateInstance<THtMetaCanvasGP, THtCanvas>};

// Names the class that recorded pages are replayed on; RenderPageBitmap creates its drawing canvas
// from it.
const THtCanvasClass* THtMetaCanvasGPClass::RefCanvas() const { return &THtCanvasGP::ClassType; }

// ---------------------------------------------------------------- pages

THtPageGP::THtPageGP(float AWidthMM, float AHeightMM, int ANumber, int ADPI)
    : THtPage(AWidthMM, AHeightMM, ANumber, ADPI) {
  // Millimetres to pixels at 25.4 mm to the inch: 210 x 297 mm at 96 DPI gives 794 x 1123.
  const int w = int(std::lround(AWidthMM * float(ADPI) / 25.4f)), h = int(std::lround(AHeightMM * float(ADPI) / 25.4f));
  MetaDC = gdi::CreateEnhMetaFileW(nullptr, w, h);
  gdi::SetGraphicsMode(MetaDC, gdi::GM_ADVANCED);
  // Fetched while the DC is open, because CloseRecording drops the result of CloseEnhMetaFile and
  // the readers use this pointer.
  Meta = gdi::MetaOf(MetaDC);
  MetaFile = std::make_unique<THtMetafileGDI>(Meta);
  MetaCanvas = std::make_unique<gdi::TCanvas>(MetaDC);
}

THtPageGP::~THtPageGP() { CloseRecording(); }

// May be called repeatedly: a null MetaDC means the recording has already ended. Afterwards
// MetaCanvas is null too, so nothing more can be drawn on the page.
void THtPageGP::CloseRecording() {
  if (!MetaDC) return;
  // The canvas draws on MetaDC, so it goes before the DC is closed.
  MetaCanvas.reset();
  gdi::CloseEnhMetaFile(MetaDC);
  MetaDC = nullptr;
}

// Both arguments are ignored: the picture has the metafile's own pixel size.
std::unique_ptr<THtImage> THtPageGP::AsImage(int, int) {
  CloseRecording();
  auto img = std::make_unique<THtImageGP>();
  // An empty or too large metafile gives an image object with nothing loaded, not a null pointer.
  if (!Meta || Meta->Width <= 0 || Meta->Height <= 0 || !core::WithinPixelBudget(Meta->Width, Meta->Height))
    return img;
  core::TCoreSurface s(Meta->Width, Meta->Height);
  {
    // The inner block ends the context's life before the surface is flushed and its pixels are
    // read.
    core::TCoreContext c(s);
    gdi::PlayEnhMetaFileOn(c, Meta, core::TCoreMatrix());
  }
  s.Flush();
  img->LoadFromPixels(s.ScanLine(0), s.Width(), s.Height(), s.Stride());
  return img;
}

THtObject* THtPageGP::AsMetaFile() {
  CloseRecording();
  return MetaFile.get();
}

THtBytes THtPageGP::AsMetaFileBytes() {
  CloseRecording();
  return gdi::GetEnhMetaFileBits(Meta);
}

void ReplacePageCountPlaceholder(gdi::HENHMETAFILE Meta, int Count) {
  if (!Meta || Count > 99999) return;
  String count = Utf8ToString(std::to_string(Count));
  // The padding matches the placeholder's length, so 12 becomes "12" and three spaces. The text
  // keeps its length and the indices in GlyphOfChar stay valid.
  count.resize(5, u' ');
  gdi::EnumEnhMetaFile(nullptr, Meta, [&](gdi::HENHMETAFILE, gdi::TMetaRecord& r) {
    // Returning 1 continues the enumeration, so records without the placeholder are passed over.
    if (r.iType != gdi::EMR_EXTTEXTOUTW || !r.Text) return 1;
    gdi::TMetaTextRecord& t = *r.Text;
    const size_t at = t.Text.find(u"$$|$#");
    if (at == String::npos) return 1;
    for (size_t k = 0; k < 5; ++k) {
      t.Text[at + k] = count[k];
      // The glyph of the character changes with it.
      if (at + k < t.GlyphOfChar.size() && t.GlyphOfChar[at + k] < t.Glyphs.size() && t.Face)
        t.Glyphs[t.GlyphOfChar[at + k]] = t.Face->GlyphIndex(count[k]);
    }
    return 1;
  });
}

// ---------------------------------------------------------------- printing

namespace {

// The result refers to Keep, so the caller's string must outlive its use.
const String& titleOr(StringView Title, String& Keep) {
  Keep = Title.empty() ? String(u"Unnamed") : String(Title);
  return Keep;
}

// A square page counts as portrait.
gdi::TPrinterOrientation orientationOf(float W, float H) { return H < W ? gdi::poLandscape : gdi::poPortrait; }

// Ends the document also when printing fails.
struct DocGuard {
  gdi::TPrinter& P;
  bool Done = false;
  ~DocGuard() {
    // Done is set just before the normal EndDoc, and Printing() is false when BeginDoc did not
    // start, so neither case ends a document here.
    if (!Done && P.Printing()) P.EndDoc();
  }
};

}  // namespace

// The placeholders are filled in here because the total is known only when paging has ended.
void THtCanvasGP::EndPaging() {
  THtCanvas::EndPaging();
  const int count = PageCount();
  for (int i = 0; i < count; ++i)
    if (auto* page = dynamic_cast<THtPageGP*>(GetPage(i))) {
      page->CloseRecording();
      // This overwrites the placeholder in the recorded text, so the number cannot be found and
      // updated by a later call.
      ReplacePageCountPlaceholder(page->Meta, count);
    }
}

bool THtCanvasGP::Print(THtObject* PrintDialog, StringView Title) {
  const int count = PageCount();
  if (count == 0) return false;
  int first = 1, last = count, copies = 1;
  if (auto* dlg = dynamic_cast<gdi::TPrintDialog*>(PrintDialog)) {
    dlg->MinPage = dlg->FromPage = 1;
    dlg->MaxPage = dlg->ToPage = count;
    if (!dlg->Execute()) return false;
    // The chosen range is cut to the pages that exist: 0 to 9 of 4 pages becomes 1 to 4.
    if (dlg->PageNumsRange) first = std::max(dlg->FromPage, 1), last = std::min(dlg->ToPage, count);
    copies = std::max(dlg->Copies, 1);
  }
  gdi::TPrinter& P = gdi::Printer();
  String title;
  bool printed = false;
  // Each copy is a printer document of its own.
  for (int copy = 0; copy < copies; ++copy) {
    THtPage* p0 = GetPage(first - 1);
    P.Orientation = orientationOf(float(p0->WidthPx), float(p0->HeightPx));
    P.Title = titleOr(Title, title);
    P.BeginDoc();
    // The result is still true if an earlier copy has been printed.
    if (!P.Printing()) break;
    DocGuard guard{P};
    bool firstSheet = true;
    for (int i = first; i <= last; ++i) {
      auto* page = dynamic_cast<THtPageGP*>(GetPage(i - 1));
      if (!page) continue;
      page->CloseRecording();
      const gdi::TPrinterOrientation o = orientationOf(float(page->WidthPx), float(page->HeightPx));
      // The orientation is changed only between documents, so two portrait pages followed by a
      // landscape one make two documents. While firstSheet is true the document has no page on it
      // and is aborted instead of ended.
      if (o != P.Orientation) {
        if (firstSheet)
          P.Abort();
        else
          P.EndDoc();
        P.Orientation = o;
        P.BeginDoc();
        if (!P.Printing()) break;
        firstSheet = true;
      }
      // BeginDoc already provides the first sheet, so NewPage is needed only between sheets.
      if (!firstSheet) P.NewPage();
      firstSheet = false;
      // The printable share of the paper width.
      const double f = P.GetDeviceCaps(gdi::HORZSIZE) /
                       (double(P.GetDeviceCaps(gdi::PHYSICALWIDTH)) / P.GetDeviceCaps(gdi::LOGPIXELSX) * 25.4);
      // Printer pixels per 1/96 inch, shrunk by the printable share. With 200 of 210 mm printable
      // at 600 DPI, f is 0.952 and sx is 5.95, so a 210 mm page comes out about 4724 pixels wide,
      // which is 200 mm. The width's share also scales the height, which keeps the proportions.
      const double sx = f * P.GetDeviceCaps(gdi::LOGPIXELSX) / 96, sy = f * P.GetDeviceCaps(gdi::LOGPIXELSY) / 96;
      const double dx = FCurrentMatrix.Data[4] * page->DPI / 96, dy = FCurrentMatrix.Data[5] * page->DPI / 96;
      // The page's metafile at its physical size.
      const double w = page->WidthMM / 25.4 * 96 * sx, h = page->HeightMM / 25.4 * 96 * sy;
      gdi::RECT r{int(std::lround(dx)), int(std::lround(dy)), int(std::lround(dx + w)), int(std::lround(dy + h))};
      gdi::PlayEnhMetaFile(P.Handle(), page->Meta, &r);
    }
    guard.Done = true;
    P.EndDoc();
    printed = true;
  }
  return printed;
}

bool THtMetaCanvasGP::Print(THtObject* PrintDialog, StringView Title) { return PrintMeta(PrintDialog, this, Title); }

bool PrintMeta(THtObject* PrintDialog, THtMetaCanvas* Source, StringView Title) {
  if (!Source) return false;
  const int count = Source->PageCount();
  // Positions count from 1 and go through PrintOrder when there is one: with the order {2, 0},
  // position 1 prints the page at index 2.
  int first = 1, last = Source->PrintOrder.empty() ? count : int(Source->PrintOrder.size());
  if (auto* dlg = dynamic_cast<gdi::TPrintDialog*>(PrintDialog)) {
    dlg->MinPage = dlg->FromPage = 1;
    dlg->MaxPage = dlg->ToPage = last;
    if (!dlg->Execute()) return false;
    if (dlg->PageNumsRange) first = std::max(dlg->FromPage, 1), last = std::min(dlg->ToPage, last);
  }
  gdi::TPrinter& P = gdi::Printer();
  String title;
  P.Orientation = orientationOf(Source->PageWidthMM(), Source->PageHeightMM());
  P.Title = titleOr(Title, title);
  P.BeginDoc();
  if (!P.Printing()) return false;
  DocGuard guard{P};
  THtCanvasGP canvas;
  std::unique_ptr<THtFontCollection> fonts;
  if (Source->FontCollection()) {
    // The printing canvas gets a collection of its own, filled from the source's, so the replay
    // can find the fonts the pages were recorded with.
    fonts = THtCanvasGP::ClassType.CreateFontCollection();
    fonts->AddFontsFrom(Source->FontCollection());
    canvas.SetFontCollection(fonts.get());
  }
  bool firstSheet = true;
  for (int pos = first; pos <= last; ++pos) {
    const int index = Source->PrintOrder.empty() ? pos - 1 : Source->PrintOrder[size_t(pos - 1)];
    // Entries of PrintOrder that point outside the pages are skipped.
    if (index < 0 || index >= count) continue;
    auto* page = dynamic_cast<THtPageMeta*>(Source->GetPage(index));
    if (!page || page->Disabled || !page->Meta) continue;
    const gdi::TPrinterOrientation o = orientationOf(page->WidthMM, page->HeightMM);
    if (o != P.Orientation) {
      // A document with nothing on it yet is dropped, not printed as a
      // blank sheet of its own.
      if (firstSheet)
        P.Abort();
      else
        P.EndDoc();
      P.Orientation = o;
      P.BeginDoc();
      if (!P.Printing()) return false;
      firstSheet = true;
    }
    if (!firstSheet) P.NewPage();
    firstSheet = false;
    // Each sheet gets its own canvas and scene, and the scene spans the printer's page in device
    // pixels.
    gdi::TCanvas target(P.Handle());
    THtCanvasScene scene;
    scene.Init(TRect(0, 0, P.PageWidth(), P.PageHeight()), &target);
    canvas.BeginScene(scene);
    page->Meta->Play(&canvas, 1);
    canvas.EndScene();
  }
  guard.Done = true;
  P.EndDoc();
  return true;
}

}  // namespace ht
