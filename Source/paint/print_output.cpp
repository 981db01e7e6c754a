// What is done with recorded pages: printing them through the surface,
// handing them to the PDF exporter, the preview template that shows them as
// images, and finding the text drawn at a point of a page.
#include <cmath>
#include <memory>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/meta_canvas.h"
#include "canvas/meta_records.h"
#include "document/document.h"
#include "markup/fast_string.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/numeric.h"

namespace ht {

namespace {

// Builds throwaway paged documents from markup, and reads pages back through a document's Surface.
// The two PDF methods share one path: printDocument parses and paginates, then the surface writes
// the result to memory or to a file. The preview methods never render pages themselves; they emit
// markup whose img tags name a page by its zero-based index. GeneratePrintPreviewTemplate writes
// the styles and the container, then either hands over to GeneratePreviewPages or lays several
// pages on each sheet. Pages must exist on the surface before a preview or a text lookup can give
// a result.
String num(int N) { return AsciiToString(std::to_string(N)); }

// A temporary print document of the default canvas class's print canvas.
std::unique_ptr<THtDocument> printDocument(const String& AHTML, const String& AStyles) {
  // The pointer is dereferenced just below, so a program with no canvas class registered gets a
  // readable exception instead of a null access.
  if (!HtDefaultCanvasClass)
    throw Exception(String(u"VCL default canvas class is null: add htcanvasgdip to uses list"));
  auto doc = std::make_unique<THtDocument>(HtDefaultCanvasClass->PrintCanvasClass(), false);
  // The extra styles go in before the markup is parsed, and pagination comes last because the
  // callers export from doc->Surface straight away.
  if (!AStyles.empty()) doc->Styles->Parse(AStyles, -1, false);
  doc->Parse(AHTML, heDefault, 0);
  doc->GeneratePagesForPrint(0, 0, false, 0);
  return doc;
}

// The same zero-based index serves as id suffix, page attribute and src: index 3 gives id
// "pageimage3" and src "3". Whatever resolves the src has to read it as a page number.
String pageImage(int Index) {
  const String n = num(Index);
  return u"<img id=\"pageimage" + n + u"\" class=\"pageimage\" page=\"" + n + u"\" src=\"" + n + u"\"/>";
}

}  // namespace

void THtDocument::Print(THtObject* PrintDialog) {
  // A document that is already paged keeps its pages; one without a surface prints nothing.
  if (!Paged) GeneratePagesForPrint(0, 0, false, 0);
  if (Surface) Surface->Print(PrintDialog, u"");
}

std::vector<uint8_t> THtDocument::HTMLtoPDF(const String& AHTML, const String& AStyles) {
  std::unique_ptr<THtDocument> doc = printDocument(AHTML, AStyles);
  TMemoryStream stream;
  doc->Surface->SavetoPDFStream(stream);
  // The bytes are copied out, limited to Size(), because the stream and the temporary document
  // both end with this call.
  return std::vector<uint8_t>(stream.Data().begin(), stream.Data().begin() + stream.Size());
}

void THtDocument::HTMLtoPDFFile(const String& AHTML, const String& FileName) {
  std::unique_ptr<THtDocument> doc = printDocument(AHTML, String());
  doc->Surface->SavetoPDF(FileName);
}

// The id counts from 1 and the page attribute from 0, so the first page is id "page1" with page
// "0". Each page gets its own inline size: 800 px wide at Scale 0.5 becomes 400.
String THtDocument::GeneratePreviewPages(float Scale) {
  TFastString FS(65535);
  const int count = Surface ? Surface->PageCount() : 0;
  for (int i = 0; i < count; ++i) {
    THtPage* page = Surface->GetPage(i);
    const String n = num(i), n1 = num(i + 1);
    FS.Add(u"<div class=\"page\" id=\"page").Add(n1).Add(u"\" page=\"").Add(n).Add(u"\" style=\"width:");
    FS.Add(FastFloatToStr(double(float(page->WidthPx) * Scale), 2)).Add(u"px;height:");
    FS.Add(FastFloatToStr(double(float(page->HeightPx) * Scale), 2)).Add(u"px\">").Add(pageImage(i));
    FS.Add(u"<div class=\"pagenum\">").Add(n1).Add(u"</div></div>");
  }
  // This closes the container div that GeneratePrintPreviewTemplate opened; no tag opened in this
  // method is left for it.
  FS.Add(u"</div>");
  return FS.ToString();
}

String THtDocument::GeneratePrintPreviewTemplate(THtDocument* PrintDoc, int Zoom, int HPages, int VPages,
                                                 bool ColumnView) {
  // The sheet size is taken from page 0 further down, so a document without pages has to leave
  // here with an empty string.
  if (!PrintDoc || !PrintDoc->Surface || PrintDoc->Surface->PageCount() == 0) return String();
  const String bodyClass = ColumnView ? u"column" : u"row";
  const float s = float(Zoom) / 100;
  THtPage* first = PrintDoc->Surface->GetPage(0);
  int W = first->WidthPx, H = first->HeightPx;
  const int sum = HPages + VPages;
  // Sheets of two (sum 3) or six pages (sum 5) are turned on their side: an 800 x 1100 first page
  // gives a sheet 1100 wide and 800 high before zoom.
  if (sum == 3 || sum == 5) std::swap(W, H);
  // The margin is 12 px at 100 percent and shrinks with the zoom, but not below 4: zoom 50 gives
  // 6, while zoom 20 gives 2 and is raised to 4.
  const int m = std::max(4, RoundHalfEven(double(Zoom) * 12 / 100));
  TFastString FS(65535);
  FS.Add(u"<style> body {margin: ").Add(RoundHalfEven(double(m) * 1.5)).Add(u"px ").Add(m);
  FS.Add(u"px} .page {width: ").Add(RoundHalfEven(double(s) * W)).Add(u"px; height: ").Add(RoundHalfEven(double(s) * H));
  FS.Add(u"px; margin: ").Add(m).Add(u"px ").Add(m);
  FS.Add(u"px; } .pageimage {width: 100%; display: block;  } td {vertical-align: top}  .title {text-align: center; "
         u"color: #fe9; font-size: 18px; font-family: Arial; padding-top: 5px;}</style><body class=\"");
  FS.Add(bodyClass).Add(u"\"><div class=\"title\" id=\"title\"></div><div id=\"container\" class=\"sortable\">");
  // One page per sheet needs no table. Here the inline sizes let pages differ, while the sheets
  // below all take the first page's size from the .page rule.
  if (sum == 2) {
    FS.Add(PrintDoc->GeneratePreviewPages(s));
    return FS.ToString();
  }
  // The layout is picked by the sum alone, so 1 + 3 is laid out like 2 + 2. A sum not listed gives
  // 0, hence no sheets and an empty container.
  const int n = sum == 3 ? 2 : sum == 4 ? 4 : sum == 5 ? 6 : 0;
  const int count = PrintDoc->Surface->PageCount();
  // Rounds up so that a partly filled last sheet is kept: 7 pages at 6 a sheet give (7 + 5) / 6 =
  // 2. The test on n also prevents a division by zero.
  const int sheets = n > 0 ? (count + n - 1) / n : 0;
  const String line = u"solid #ea5 1px";
  for (int k = 0; k < sheets; ++k) {
    // Turns a slot on the sheet into a page index: slot 2 of the second sheet (k = 1) with four
    // pages a sheet is page 6.
    auto img = [k, n](int j) { return pageImage(k * n + j); };
    FS.Add(u"<div id=\"page").Add(k + 1);
    // On a sheet the page attribute holds the sheet's index, not a document page; the images
    // inside carry the page indices.
    if (n == 2) FS.Add(u"\" page=\"").Add(k).Add(u"\" class=\"page\"><div class=\"pagenum\">");
    else if (n == 4) FS.Add(u"\" class=\"page\" page=\"").Add(k).Add(u"\" ><div class=\"pagenum\">");
    else FS.Add(u"\" class=\"page\" page=\"").Add(k).Add(u"\"><div class=\"pagenum\">");
    FS.Add(k + 1).Add(u"</div>");
    if (n == 2 && VPages == 2) {
      FS.Add(u"<table width=\"100%\" height=\"100%\" cellspacing=\"0\"><tr height=\"50%\"><td width=\"100%\" "
             u"style=\"border-bottom: " + line + u"\">").Add(img(0));
      FS.Add(u"</td></tr><tr height=\"50%\"><td width=\"100%\">").Add(img(1)).Add(u"</td></tr></table></div>");
    } else if (n == 2) {
      FS.Add(u"<table width=\"100%\" height=\"100%\" cellspacing=\"0\"><tr height=\"100%\"><td width=\"50%\" "
             u"style=\"border-right: " + line + u"\">").Add(img(0));
      FS.Add(u"</td><td width=\"50%\">").Add(img(1)).Add(u"</td></tr></table></div>");
    } else if (n == 4) {
      // Pages fill the table row by row, and only inner edges get a border, so the lines separate
      // pages without framing the sheet.
      FS.Add(u"<table cellspacing=\"0\" style=\"height: 100%; \"><tr height=\"50%\">");
      FS.Add(u"<td width=\"50%\" style=\"border-bottom: " + line + u";border-right: " + line + u";\">").Add(img(0));
      FS.Add(u"</td><td width=\"50%\" style=\"border-bottom: " + line + u";\">").Add(img(1));
      FS.Add(u"</td></tr><tr height=\"50%\"><td width=\"50%\" style=\"border-right: " + line + u";\">").Add(img(2));
      FS.Add(u"</td><td width=\"50%\">").Add(img(3)).Add(u"</td></tr></table></div>");
    } else if (HPages == 3) {
      const String both = u"<td width=\"33.3%\" style=\"border-bottom: " + line + u";border-right: " + line + u";\">";
      FS.Add(u"<table cellspacing=\"0\" style=\"height: 100%\"><tr height=\"50%\">").Add(both).Add(img(0));
      FS.Add(u"</td>").Add(both).Add(img(1));
      FS.Add(u"</td><td width=\"33.3%\" style=\"border-bottom: " + line + u";\">").Add(img(2));
      FS.Add(u"</td></tr><tr height=\"50%\"><td width=\"33.3%\" style=\"border-right: " + line + u";\">").Add(img(3));
      FS.Add(u"</td><td width=\"33.3%\" style=\"border-right: " + line + u";\">").Add(img(4));
      FS.Add(u"</td><td width=\"33.3%\">").Add(img(5)).Add(u"</td></tr></table></div>");
    } else {
      const String both = u"<td width=\"50%\" style=\"border-bottom: " + line + u";border-right: " + line + u";\">";
      const String bottom = u"</td><td width=\"50%\" style=\"border-bottom: " + line + u";\">";
      FS.Add(u"<table cellspacing=\"0\" style=\"height: 100%\"><tr height=\"33.3%\">").Add(both).Add(img(0));
      FS.Add(bottom).Add(img(1)).Add(u"</td></tr><tr height=\"33.3%\">").Add(both).Add(img(2));
      FS.Add(bottom).Add(img(3));
      FS.Add(u"</td></tr><tr height=\"33.3%\"><td width=\"50%\" style=\"border-right: " + line + u";\">").Add(img(4));
      FS.Add(u"</td><td width=\"50%\">").Add(img(5)).Add(u"</td></tr></table></div>");
    }
  }
  FS.Add(u"</div>");
  return FS.ToString();
}

THtMetaTextRec* THtDocument::GetMetaTextRecAt(int APage, float X, float Y) {
  auto* meta = dynamic_cast<THtMetaCanvas*>(Surface.get());
  // The cast gives null both for a missing surface and for one that is not a meta canvas. The
  // index is checked before GetPage is asked for it.
  if (!meta || APage < 0 || APage >= meta->PageCount()) return nullptr;
  auto* page = dynamic_cast<THtPageMeta*>(meta->GetPage(APage));
  if (!page || !page->Meta) return nullptr;
  THtMetaTextRec* found = nullptr;
  WalkPlacedRecs(*page->Meta, [&](THtMetaCanvasRec* Rec, const THtMatrixData& M) {
    auto* t = dynamic_cast<THtMetaTextRec*>(Rec);
    if (!t) return false;
    const TRectF r = M.TransformRect(t->R);
    // The record's rectangle is first mapped by its placement matrix. Right and bottom edges are
    // excluded, so a point on the edge shared by two adjoining texts belongs to just one of them.
    if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) found = t;
    return found != nullptr;
  });
  return found;
}

}  // namespace ht
