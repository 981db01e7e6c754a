// Paged output: page sizes and margins, page selectors and running
// elements, doc-section, the PDF exporter, preview templates and text
// look-ups on recorded pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "backends/canvas_gdi.h"
#include "backends/canvas_gp.h"
#include "backends/page_images.h"
#include "backends/pdf_exporter.h"
#include "canvas/meta_canvas.h"
#include "canvas/meta_records.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "layout/layout_internal.h"
#include "paint/paged_output.h"
#include "platform/core/core_fonts.h"
#include "platform/core/core_image.h"
#include "platform/core/core_surface.h"
#include "platform/gdi/gdi_canvas.h"
#include "platform/gdi/gdi_meta.h"
#include "support/edit_script.h"
#include "support/page_text.h"
#include "support/words_past_edge.h"

namespace ht::testing {

namespace fs = std::filesystem;

class PagedTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { core::FontSystem::UseTestFonts(); }
  void SetUp() override { saved_ = HtDefaultCanvasClass; }
  void TearDown() override {
    HtDefaultCanvasClass = saved_;
    THtPagedExporter::RegisterExporter(u"PDF", nullptr);
  }
  // A print document on the GDI back end's recording canvas.
  std::unique_ptr<THtDocument> Print(StringView Html) {
    auto d = std::make_unique<THtDocument>(THtCanvasGDI::ClassType.PrintCanvasClass());
    d->Parse(String(Html));
    return d;
  }
  static TElement* ById(THtDocument& D, StringView Id) { return D.GetElementbyId(Id); }
  // Prints Body in ten-pixel Ahem on 40 × 25 mm paper (fifty pages at the
  // most) and checks that each of Words shows on a page and that no more
  // than MaxPages pages came out.
  void ExpectSmallPaperShows(const String& Body, std::initializer_list<const char*> Words, int MaxPages);
  // Prints Page on 40 × 25 mm paper and checks that each of its numbered
  // words (a letter and digits, between markup or spaces) shows once,
  // unclipped.
  void ExpectSmallPaperPrintsEachWordOnce(const String& Page, float W = 40, float H = 25, int MaxPages = 50);
  const THtCanvasClass* saved_ = nullptr;
};

struct TSizeCase {
  const char* Name;
  const char16_t* Css;
  float W, H;         // caller's size
  float ExpectW, ExpectH;
  bool Fit;
};

class PageSizeTest : public PagedTest, public ::testing::WithParamInterface<TSizeCase> {};

TEST_P(PageSizeTest, SizeFromCallerOrPageRule) {
  const TSizeCase& c = GetParam();
  auto d = Print(String(u"<style>") + c.Css + u"</style><p>x</p>");
  d->BeginPaging(c.W, c.H, false, 0);
  EXPECT_NEAR(d->PageWidthMM, c.ExpectW, 0.1);  // lengths go through whole pixels
  EXPECT_NEAR(d->PageHeightMM, c.ExpectH, 0.1);
  EXPECT_EQ(d->FitInOnePage, c.Fit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageSizeTest,
    ::testing::Values(TSizeCase{"Default", u"", 0, 0, 210, 297, false},
                      TSizeCase{"A4Landscape", u"@page {size: A4 landscape}", 0, 0, 297, 210, false},
                      TSizeCase{"Letter", u"@page {size: letter}", 0, 0, 216, 279, false},
                      TSizeCase{"LowerCaseOnlyPortrait", u"@page {size: a4 landscape}", 0, 0, 210, 297, false},
                      TSizeCase{"TwoLengthsWide", u"@page {size: 200mm 100mm}", 0, 0, 200, 100, false},
                      TSizeCase{"LandscapeSwaps", u"@page {size: 100mm 200mm landscape}", 0, 0, 200, 100, false},
                      TSizeCase{"Fit", u"@page {size: A4 landscape fit}", 0, 0, 297, 210, true},
                      TSizeCase{"FitAsOrientationWord", u"@page {size: A4 fit}", 0, 0, 210, 297, false},
                      TSizeCase{"CallerWins", u"@page {size: A5}", 100, 150, 100, 150, false},
                      TSizeCase{"LandscapeSwapsCaller", u"@page {size: A5 landscape}", 100, 150, 150, 100, false},
                      TSizeCase{"NegativeFallsBack", u"@page {size: -10mm -5mm}", 0, 0, 210, 297, false},
                      TSizeCase{"HugeIsClamped", u"@page {size: 1e30mm 1e30mm}", 0, 0, 5000, 5000, false},
                      TSizeCase{"CallerNonFinite", u"", 1.0f / 0.0f, 20, 210, 297, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(PagedTest, DefaultPagesAreA4WithFifteenPixelMargins) {
  auto d = Print(u"<p>one</p>");
  d->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_GE(d->Surface->PageCount(), 1);
  EXPECT_EQ(d->Surface->GetPage(0)->WidthPx, 794);
  EXPECT_EQ(d->Surface->GetPage(0)->HeightPx, 1123);
  for (int m : d->PageMargins) EXPECT_EQ(m, 15);
  EXPECT_TRUE(d->Paged);
}

TEST_F(PagedTest, MarginsFromPageRuleAndSection) {
  auto d = Print(u"<style>@page {margin-top: 40px; margin-left: 7px}</style><p>x</p>");
  d->BeginPaging(0, 0, false, 0);
  d->CalcPageMargins();
  EXPECT_EQ(d->PageMargins[0], 40);
  EXPECT_EQ(d->PageMargins[1], 15);
  EXPECT_EQ(d->PageMargins[3], 7);
  // Rules for elements never reach the page, a universal one or one the
  // page box would match as the document's last child.
  auto reset = Print(u"<style>* {margin: 0} :last-child {margin-right: 2px}</style><p>x</p>");
  reset->BeginPaging(0, 0, false, 0);
  reset->CalcPageMargins();
  for (int m : reset->PageMargins) EXPECT_EQ(m, 15);

  auto one = Print(u"<doc-section margins=\"20px\"></doc-section><p>x</p>");
  one->BeginPaging(0, 0, false, 0);
  one->CalcPageMargins();
  for (int m : one->PageMargins) EXPECT_EQ(m, 20);
  // Two values: the top takes the first, the rest repeat the second; a
  // word that is no length keeps the value before it.
  auto two = Print(u"<doc-section margins=\"10px 30px junk\"></doc-section><p>x</p>");
  two->BeginPaging(0, 0, false, 0);
  two->CalcPageMargins();
  EXPECT_EQ(two->PageMargins[0], 10);
  EXPECT_EQ(two->PageMargins[1], 30);
  EXPECT_EQ(two->PageMargins[2], 30);
  EXPECT_EQ(two->PageMargins[3], 30);
}

TEST_F(PagedTest, FitStopsAtHalfZoom) {
  String tall;
  for (int i = 0; i < 400; ++i) tall += u"<div style=\"height: 50px\">x</div>";
  auto d = Print(tall);
  d->BeginPaging(0, 0, true, 0);
  EXPECT_LE(d->FShrinkFactor, 0.5f);
  EXPECT_GT(d->FShrinkFactor, 0.5f * 0.95f - 0.001f);
}

TEST_F(PagedTest, PageSelectors) {
  auto d = Print(
      u"<style>#f{page: first} #n{page: 2} #l{page: last-} #o{page: odd} #e{page: even} #m{page: -2}"
      u" #z{page: 5}</style><p id=f>a</p><p id=n>b</p><p id=l>c</p><p id=o>d</p><p id=e>e</p><p id=m>f</p>"
      u"<p id=z>g</p><p id=a>h</p>");
  auto on = [&](StringView Id) { return ById(*d, Id)->IsOnPage(0); };
  d->Page = 0;
  d->ForcedPage = 0;
  EXPECT_TRUE(on(u"f"));
  EXPECT_FALSE(on(u"n"));
  EXPECT_TRUE(on(u"o"));
  EXPECT_FALSE(on(u"e"));
  EXPECT_FALSE(on(u"m"));
  EXPECT_FALSE(on(u"z"));
  EXPECT_TRUE(on(u"a"));
  d->Page = 1;
  d->ForcedPage = 1;  // the first forced break lies before this page
  EXPECT_FALSE(on(u"f"));
  EXPECT_TRUE(on(u"n"));
  EXPECT_TRUE(on(u"e"));
  EXPECT_TRUE(on(u"m"));
  d->ForcedPage = 2;
  EXPECT_FALSE(on(u"n"));
  EXPECT_TRUE(on(u"m"));
  d->SetFlag(efCompletelyDrawn, true, false, false);  // the last page
  EXPECT_FALSE(on(u"l"));
  d->SetFlag(efCompletelyDrawn, false, false, false);
  EXPECT_TRUE(on(u"l"));
}

TEST_F(PagedTest, RunningElementChoice) {
  auto d = Print(
      u"<style>.h{position: running(heading)} .f{position: running(footer)} .x{position: running(side)}"
      u" #f2{page: first}</style>"
      u"<div class=f id=f1>1</div><div class=h id=h1>h</div><div class=f id=f2>2</div><p>body</p>");
  d->BeginPaging(0, 0, false, 0);
  ASSERT_EQ(d->FRunningElements.size(), 3u);
  d->Page = 0;
  auto ids = [&] {
    String s;
    for (TElement* e : d->ChooseRunningElements()) s += e->GetAttribute(u"id") + u" ";
    return s;
  };
  // The later footer wins while it matches.
  EXPECT_EQ(ids(), u"f2 h1 ");
  d->Page = 1;
  EXPECT_EQ(ids(), u"h1 f1 ");

  // A running element of another name is always chosen and blocks headings.
  auto x = Print(
      u"<style>.h{position: running(heading)} .x{position: running(side)}</style>"
      u"<div class=h id=h>h</div><div class=x id=x>x</div><p>body</p>");
  x->BeginPaging(0, 0, false, 0);
  x->Page = 0;
  ASSERT_EQ(x->ChooseRunningElements().size(), 1u);
  EXPECT_EQ(x->ChooseRunningElements()[0]->GetAttribute(u"id"), u"x");
}

TEST_F(PagedTest, FootnotesRegisterOnceAndRoundEach) {
  auto d = Print(u"<p>body<span id=a>a</span><span id=b>b</span><span id=c>c</span></p>");
  d->BeginPaging(0, 0, false, 0);
  d->PageMargins[2] = 15;
  const float heights[3] = {20.4f, 20.4f, 20.6f};
  const char16_t* ids[3] = {u"a", u"b", u"c"};
  for (int i = 0; i < 3; ++i) {
    TElement* e = ById(*d, ids[i]);
    e->OuterRect = TRectF{0, 0, 100, heights[i]};
    d->AddFootNote(e);
  }
  d->AddFootNote(ById(*d, u"a"));  // cited twice
  EXPECT_EQ(d->FFootNotes.size(), 3u);
  EXPECT_EQ(d->PageMargins[2], 15 + 61);
}

TEST_F(PagedTest, FooterSurfaceOriginIncludesFootnotes) {
  auto d = Print(u"<style>.f{position: running(footer)}</style><div class=f id=f>x</div><p>body</p>");
  d->BeginPaging(0, 0, false, 0);
  d->PageMargins[0] = 15;
  d->PageMargins[2] = 40;
  d->FFootnoteHeight = 61;
  TElement* f = ById(*d, u"f");
  EXPECT_FLOAT_EQ(f->SurfaceTop(), d->PageHeightPixels - 40 - 15 + 61);
  EXPECT_FLOAT_EQ(f->SurfaceLeft(), -float(d->PageMargins[3]));
}

TEST_F(PagedTest, RefusedPageLeavesNoEmptyPage) {
  auto d = Print(u"<p>x</p>");
  int asked = -1;
  d->OnNewPage = [&](THtDocument*, int Page) {
    asked = Page;
    return Page < 1;
  };
  d->BeginPaging(0, 0, false, 0);
  EXPECT_FALSE(d->NextPage(0) && d->NextPage(0));
  d->EndPaging();
  EXPECT_EQ(d->Surface->PageCount(), 1);
}

TEST_F(PagedTest, SectionSizeAppliesToFollowingPages) {
  auto d = Print(u"<p>x</p><doc-section id=s size=\"A5 landscape\"></doc-section>");
  d->BeginPaging(0, 0, false, 0);
  auto* s = dynamic_cast<TPageBreakElement*>(ById(*d, u"s"));
  ASSERT_TRUE(s);
  d->Page = 2;
  s->Draw(nullptr, THtDrawInfo{});
  EXPECT_EQ(d->FCurrentSection, s);
  EXPECT_EQ(s->FirstPage, 3);
  EXPECT_EQ(d->FNextPageOrientation, coLandscape);
  d->Surface->SetPageWidthMM(d->PageWidthMM);
  d->Surface->SetPageHeightMM(d->PageHeightMM);
  d->Surface->NewPage(d->FNextPageOrientation);
  EXPECT_FLOAT_EQ(d->Surface->PageWidthMM(), 210);
  EXPECT_FLOAT_EQ(d->Surface->PageHeightMM(), 148);

  // "A4" with lengths in a section: whole millimetres.
  d->ApplySectionPageSize(u"100mm 50mm");
  EXPECT_FLOAT_EQ(d->PageWidthMM, 100);
  EXPECT_FLOAT_EQ(d->PageHeightMM, 50);
  EXPECT_EQ(d->Orientation, coPortrait);
  // A size of nothing would leave no room on the following pages: A4.
  d->ApplySectionPageSize(u"0mm -5mm landscape");
  EXPECT_FLOAT_EQ(d->PageWidthMM, 210);
  EXPECT_FLOAT_EQ(d->PageHeightMM, 297);
}

TEST_F(PagedTest, SectionHeaderAndFooterReferences) {
  auto d = Print(
      u"<style>.r{position: running(footer)} #first{page: first}</style>"
      u"<div class=r id=plain>p</div><div class=r id=once>o</div><div class=r>noid</div>"
      u"<doc-section id=a><footer ref=plain></footer><header></header></doc-section>"
      u"<doc-section id=b><footer id=first ref=once></footer></doc-section><p>x</p>");
  d->BeginPaging(0, 0, false, 0);
  auto* a = dynamic_cast<TPageBreakElement*>(ById(*d, u"a"));
  auto* b = dynamic_cast<TPageBreakElement*>(ById(*d, u"b"));
  ASSERT_TRUE(a && b);
  d->Page = 0;
  a->Draw(nullptr, THtDrawInfo{});
  d->Page = 1;
  b->Draw(nullptr, THtDrawInfo{});
  EXPECT_EQ(b->FPreviousSection, a);
  // b's first page shows its own footer, later pages the previous section's.
  d->Page = 2;
  EXPECT_EQ(b->Footer()->GetAttribute(u"id"), u"once");
  d->Page = 3;
  EXPECT_EQ(b->Footer()->GetAttribute(u"id"), u"plain");
  // A header without ref names the first running element without an id.
  ASSERT_TRUE(b->Header());
  EXPECT_EQ(b->Header(), d->FRunningElements[2]);
}

// --- PDF ---------------------------------------------------------------------------------

bool havePoppler() { return CommandOutput("command -v pdfinfo").find("pdfinfo") != std::string::npos; }

TEST_F(PagedTest, WithoutExporterTheFileIsKept) {
  HtDefaultCanvasClass = &THtCanvasGDI::ClassType;
  const fs::path file = fs::temp_directory_path() / ("ht_keep_" + std::to_string(::getpid()) + ".pdf");
  { std::ofstream(file) << "old"; }
  try {
    THtDocument::HTMLtoPDFFile(u"<p>x</p>", Utf8ToString(file.string()));
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"PDF exporter not registered (add quennet unit into project)");
  }
  std::ifstream in(file);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "old");
  fs::remove(file);

  HtDefaultCanvasClass = nullptr;
  try {
    THtDocument::HTMLtoPDF(u"<p>x</p>", u"");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"VCL default canvas class is null: add htcanvasgdip to uses list");
  }
}

TEST_F(PagedTest, PdfPagesSizesAndLinks) {
  if (!havePoppler()) GTEST_SKIP() << "pdfinfo not installed";
  RegisterPdfExporter();
  // Three pages recorded by hand: the exporter's work does not wait for
  // text painting or page breaking.
  THtMetaCanvas& meta = *new THtMetaCanvas();
  std::unique_ptr<THtMetaCanvas> owner(&meta);
  meta.BeginPaging(210, 297, 96);
  THtFont* font = nullptr;
  auto text = [&](StringView S) {
    if (!font) font = THtCanvasGDI::ClassType.SharedFontCollection()->GetFont(u"Arial", 16, THtFontStyles{});
    THtTextStyle st;
    st.Color = 0xFF000000u;
    meta.DrawString(S, TRectF{50, 50, 500, 80}, font, st, 1, -1);
  };
  text(u"first of $$|$#");
  meta.DrawLink(TRectF{50, 100, 200, 120}, u"https://example.org/", false);
  meta.NewPage(coDefault);
  text(u"second");
  meta.NewPage(coLandscape);
  text(u"third");
  meta.EndPaging();
  const fs::path file = fs::temp_directory_path() / ("ht_pages_" + std::to_string(::getpid()) + ".pdf");
  meta.SavetoPDF(Utf8ToString(file.string()));
  const std::string info = CommandOutput("pdfinfo -f 1 -l 3 '" + file.string() + "'");
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    1 size:  595.5 x 842.25 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    3 size:  842.25 x 595.5 pts"), std::string::npos) << info;
  const std::string txt = CommandOutput("pdftotext '" + file.string() + "' -");
  EXPECT_NE(txt.find("first of 3"), std::string::npos) << txt;
  EXPECT_NE(txt.find("third"), std::string::npos) << txt;
  // The link is an annotation of the first page.
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_NE(bytes.str().find("https://example.org/"), std::string::npos);
  fs::remove(file);
}

TEST_F(PagedTest, HtmlToPdfBytes) {
  if (!havePoppler()) GTEST_SKIP() << "pdfinfo not installed";
  RegisterPdfExporter();
  HtDefaultCanvasClass = &THtCanvasGDI::ClassType;
  const std::vector<uint8_t> pdf = THtDocument::HTMLtoPDF(u"<p id=top>Hello</p>", u"p {color: red}");
  ASSERT_GT(pdf.size(), 100u);
  EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
  const fs::path file = fs::temp_directory_path() / ("ht_html_" + std::to_string(::getpid()) + ".pdf");
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(pdf.data()), std::streamsize(pdf.size()));
  const std::string info = CommandOutput("pdfinfo '" + file.string() + "'");
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
  EXPECT_NE(info.find("595.5 x 842.25 pts (A4)"), std::string::npos) << info;
  fs::remove(file);
}

// A fixture of three chapters, the last after a section that turns the pages,
// with a running footer that counts the pages and a link out.
String bookFixture() {
  const char* src = std::getenv("TARNWICK_SOURCE_DIR");
  std::ifstream in(std::string(src && *src ? src : ".") + "/tests/data/paged/book.html");
  std::stringstream text;
  text << in.rdbuf();
  return Utf8ToString(text.str());
}

TEST_F(PagedTest, FixtureToPdfFileReadsBack) {
  if (!havePoppler()) GTEST_SKIP() << "pdfinfo not installed";
  RegisterPdfExporter();
  HtDefaultCanvasClass = &THtCanvasGDI::ClassType;
  const String html = bookFixture();
  ASSERT_FALSE(html.empty());
  const fs::path file = fs::temp_directory_path() / ("ht_book_" + std::to_string(::getpid()) + ".pdf");
  THtDocument::HTMLtoPDFFile(html, Utf8ToString(file.string()));
  const std::string info = CommandOutput("pdfinfo -f 1 -l 3 '" + file.string() + "'");
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    1 size:  595.5 x 842.25 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  595.5 x 842.25 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    3 size:  842.25 x 595.5 pts"), std::string::npos) << info;
  const std::string txt = CommandOutput("pdftotext -layout '" + file.string() + "' -");
  EXPECT_NE(txt.find("First chapter"), std::string::npos) << txt;
  EXPECT_NE(txt.find("Third chapter"), std::string::npos) << txt;
  EXPECT_NE(txt.find("Page 1 of 3"), std::string::npos) << txt;
  EXPECT_NE(txt.find("Page 3 of 3"), std::string::npos) << txt;
  EXPECT_EQ(txt.find("$$|$#"), std::string::npos) << txt;
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_NE(bytes.str().find("https://example.org/book"), std::string::npos);
  fs::remove(file);
}

// --- Page images -------------------------------------------------------------------------

core::TCoreImage decodePng(const THtBytes& Png) {
  core::TCoreImage img;
  EXPECT_TRUE(core::DecodeImage(Png.data(), Png.size(), img));
  return img;
}

uint32_t pixelOf(core::TCoreImage& Img, int X, int Y) {
  const uint8_t* p = Img.Row(0, Y) + size_t(X) * 4;
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

TEST_F(PagedTest, PageImages) {
  auto d = Print(bookFixture());
  d->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_EQ(d->Surface->PageCount(), 3);

  core::TCoreImage first = decodePng(PagetoPNG(*d->Surface, 0));
  ASSERT_EQ(first.Width, 794);
  ASSERT_EQ(first.Height, 1123);
  EXPECT_EQ(pixelOf(first, 2, 2), 0xFFFFFFFFu);  // the page is white where nothing is drawn
  // The red heading lies in the top margin's first lines.
  int red = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 400; ++x) {
      const uint32_t c = pixelOf(first, x, y);
      if (((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80) ++red;
    }
  EXPECT_GT(red, 100);
  // The footer sits at the page's bottom, in dark text.
  int dark = 0;
  for (int y = 1123 - 60; y < 1123; ++y)
    for (int x = 0; x < 794; ++x)
      if (((pixelOf(first, x, y) >> 8) & 0xFF) < 100) ++dark;
  EXPECT_GT(dark, 20);

  // The landscape page, and a page at half its size.
  core::TCoreImage third = decodePng(PagetoPNG(*d->Surface, 2));
  EXPECT_EQ(third.Width, 1123);
  EXPECT_EQ(third.Height, 794);
  std::unique_ptr<gdi::TBitmap> half = RenderPageBitmap(*d->Surface, 0, 0.5f);
  EXPECT_EQ(half->Width(), 397);
  EXPECT_EQ(half->Height(), 562);

  // A file, written only when the picture is made.
  const fs::path file = fs::temp_directory_path() / ("ht_page_" + std::to_string(::getpid()) + ".png");
  SavePagetoPNG(*d->Surface, 1, Utf8ToString(file.string()));
  std::unique_ptr<core::TCoreSurface> back = core::TCoreSurface::ReadPNG(file.string());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Width(), 794);
  fs::remove(file);
  EXPECT_THROW(SavePagetoPNG(*d->Surface, 3, Utf8ToString(file.string())), EListError);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_THROW(PagetoPNG(*d->Surface, 0, 0), Exception);
  EXPECT_THROW(PagetoPNG(*d->Surface, 0, 1e9f), Exception);
  EXPECT_THROW(SavePagetoPNG(*d->Surface, 0, u"/nonexistent/dir/page.png"), Exception);

  // A screen canvas records no pages.
  THtDocument screen(&THtCanvasGDI::ClassType);
  screen.Parse(u"<p>x</p>");
  EXPECT_THROW(PagetoPNG(*screen.Surface, 0), Exception);
}

// The fixture's centred footer ("Page N of 3"), found as dark ink in the
// page image's bottom band, stands centred on the portrait and the
// landscape page: laid out with the page's width, not the content column's
// (it is drawn from the page's left edge), and around the page count
// itself, not around the placeholder the count replaces.
TEST_F(PagedTest, CentredFooterStandsOnThePageCentre) {
  auto d = Print(bookFixture());
  d->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_EQ(d->Surface->PageCount(), 3);
  for (int page : {0, 2}) {
    SCOPED_TRACE(page);
    core::TCoreImage img = decodePng(PagetoPNG(*d->Surface, page));
    int left = img.Width, right = -1;
    for (int y = img.Height - 20; y < img.Height; ++y)
      for (int x = 0; x < img.Width; ++x)
        if (((pixelOf(img, x, y) >> 8) & 0xFF) < 100) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    ASSERT_GT(right, left);
    EXPECT_NEAR((left + right + 1) / 2.0, img.Width / 2.0, 2.0) << left << ".." << right;
  }
}

// --- Preview and text look-up -------------------------------------------------------------

std::unique_ptr<THtDocument> pagesDoc(int Count) {
  auto d = std::make_unique<THtDocument>(THtCanvasGDI::ClassType.PrintCanvasClass());
  d->Surface->BeginPaging(210, 297, 96);
  for (int i = 1; i < Count; ++i) d->Surface->NewPage(coDefault);
  return d;
}

TEST_F(PagedTest, PreviewTemplate) {
  auto five = pagesDoc(5);
  const String t = THtDocument::GeneratePrintPreviewTemplate(five.get(), 100, 2, 2, false);
  EXPECT_TRUE(t.starts_with(u"<style> body {margin: 18px 12px} .page {width: 794px; height: 1123px; margin: 12px 12px; }"))
      << StringToUtf8(t);
  EXPECT_NE(t.find(u"<body class=\"row\">"), String::npos);
  EXPECT_NE(t.find(u"<div id=\"page2\" class=\"page\" page=\"1\" ><div class=\"pagenum\">2</div>"), String::npos);
  EXPECT_EQ(t.find(u"id=\"page3\""), String::npos);
  EXPECT_NE(t.find(u"src=\"7\"/>"), String::npos);  // sheet 2 holds pages 4 to 7
  EXPECT_TRUE(t.ends_with(u"</table></div></div>"));

  const String small = THtDocument::GeneratePrintPreviewTemplate(five.get(), 25, 1, 2, true);
  EXPECT_TRUE(small.starts_with(u"<style> body {margin: 6px 4px} .page {width: 281px; height: 198px; margin: 4px 4px; }"))
      << StringToUtf8(small);
  EXPECT_NE(small.find(u"<tr height=\"50%\"><td width=\"100%\" style=\"border-bottom: solid #ea5 1px\">"), String::npos);

  const String one = THtDocument::GeneratePrintPreviewTemplate(five.get(), 50, 1, 1, false);
  EXPECT_NE(one.find(u"<div class=\"page\" id=\"page1\" page=\"0\" style=\"width:397px;height:561.5px\"><img "
                     u"id=\"pageimage0\" class=\"pageimage\" page=\"0\" src=\"0\"/><div class=\"pagenum\">1</div></div>"),
            String::npos)
      << StringToUtf8(one);

  auto six = pagesDoc(6), seven = pagesDoc(7);
  auto sheets = [](const String& T) {
    int n = 0;
    for (size_t p = T.find(u"<div class=\"pagenum\">"); p != String::npos; p = T.find(u"<div class=\"pagenum\">", p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(sheets(THtDocument::GeneratePrintPreviewTemplate(six.get(), 100, 3, 2, false)), 1);
  EXPECT_EQ(sheets(THtDocument::GeneratePrintPreviewTemplate(seven.get(), 100, 3, 2, false)), 2);
  const String none = THtDocument::GeneratePrintPreviewTemplate(six.get(), 100, 3, 3, false);
  EXPECT_EQ(sheets(none), 0);
  EXPECT_TRUE(none.ends_with(u"class=\"sortable\"></div>"));
  EXPECT_EQ(THtDocument::GeneratePrintPreviewTemplate(nullptr, 100, 1, 1, false), u"");
}

// The preview template shown by a document whose image getter answers each
// page index with that page's image (the GDI back end decodes no PNG by
// itself, so the preview is shown by GDI+).
TEST_F(PagedTest, PreviewShowsPageImages) {
  auto print = Print(bookFixture());
  print->GeneratePagesForPrint(0, 0, false, 0);
  ASSERT_EQ(print->Surface->PageCount(), 3);
  const String tpl = THtDocument::GeneratePrintPreviewTemplate(print.get(), 25, 1, 1, false);
  THtDocument preview(&THtCanvasGP::ClassType);
  std::vector<String> asked;
  preview.OnGetImage = [&](THtDocument*, const String& Url, TElement*) {
    asked.push_back(Url);
    return PagetoPNG(*print->Surface, std::stoi(StringToUtf8(Url)), 0.25f);
  };
  preview.Parse(tpl);
  preview.CalcSize(400, 1000);
  gdi::TBitmap target(400, 1000);
  preview.Draw(&target.Canvas(), TRect(0, 0, 400, 1000), TRect(0, 0, 400, 1000), 0, 0, 0);
  target.Surface().Flush();
  EXPECT_EQ(asked, (std::vector<String>{u"0", u"1", u"2"}));
  // Each sheet's red heading shows near its top.
  int red = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 400; ++x) {
      const uint32_t c = target.Surface().Pixel(x, y);
      if (((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) < 120 && (c & 0xFF) < 120) ++red;
    }
  EXPECT_GT(red, 10);
}

TEST_F(PagedTest, MetaTextAtPoint) {
  auto d = pagesDoc(1);
  auto& meta = static_cast<THtMetaCanvas&>(*d->Surface);
  THtFont* font = THtCanvasGDI::ClassType.SharedFontCollection()->GetFont(u"Arial", 16, THtFontStyles{});
  THtTextStyle st;
  st.Color = 0xFF000000u;
  meta.SaveState();
  meta.TranslateTransform(100, 200);
  meta.DrawString(u"moved", TRectF{0, 0, 50, 20}, font, st, 1, -1);
  meta.RestoreState();
  meta.DrawString(u"origin", TRectF{0, 0, 50, 20}, font, st, 1, -1);
  ASSERT_TRUE(d->GetMetaTextRecAt(0, 110, 210));
  EXPECT_EQ(d->GetMetaTextRecAt(0, 110, 210)->Text, u"moved");
  EXPECT_EQ(d->GetMetaTextRecAt(0, 10, 10)->Text, u"origin");
  EXPECT_EQ(d->GetMetaTextRecAt(0, 50, 10), nullptr);  // right edge excluded
  EXPECT_EQ(d->GetMetaTextRecAt(1, 10, 10), nullptr);  // past the last page
}

// --- Edits between pagings ----------------------------------------------------------------

namespace {

// The text of every page in drawing order, a bar closing each page.
std::string pageWords(const THtDocument& D) {
  std::string out;
  for (const auto& page : AllPageRuns(*D.Surface)) {
    for (const auto& r : page) out += r.Text + " ";
    out += "| ";
  }
  return out;
}

}  // namespace

class PagedEditTest : public PagedTest {
 protected:
  // Pages Page, applies Steps (paging again after some of them) and pages
  // once more: empty when the pages hold what a fresh print document of
  // the markup the edited one writes holds, else both.
  // On paper of W x H millimetres (0: A4); with PageFirst false the steps
  // are applied before any paging.
  std::string CheckPagedEdits(const String& Page, const TEditSteps& Steps, float W = 0, float H = 0,
                              bool PageFirst = true) {
    auto doc = Print(Page);
    auto other = Print(Page);
    if (PageFirst) doc->GeneratePagesForPrint(W, H, false, 0);
    for (const TEditStep& s : Steps) {
      ApplyEdit(*doc, *other, s);
      if (PageFirst && s.C % 3 == 0) doc->GeneratePagesForPrint(W, H, false, 0);
    }
    other.reset();
    doc->GeneratePagesForPrint(W, H, false, 0);
    const String markup = doc->GetOuterHTML();
    auto fresh = Print(markup);
    // Markup that parses to another tree (a list inside a paragraph) is no
    // oracle for this one.
    if (fresh->GetOuterHTML() != markup) return std::string();
    fresh->GeneratePagesForPrint(W, H, false, 0);
    const std::string got = pageWords(*doc), expected = pageWords(*fresh);
    return got == expected ? std::string() : "got      " + got + "\n  expected " + expected;
  }
};

// Content an edit adds after a paging is printed by the next paging, as a
// fresh document prints it; it used to be laid out with no height and left
// off every page.
TEST_F(PagedEditTest, ContentAddedAfterPagingIsPrinted) {
  struct Case {
    const char* Name;
    const char16_t* Body;
    std::function<void(THtDocument&)> Edit;
    const char* Words;
  };
  const Case cases[] = {
      {"a paragraph of two lines into an empty div", u"<ul>rr ss tt</ul><div id=d></div>",
       [](THtDocument& D) { D.GetElementbyId(u"d")->SetInnerHTML(u"<p>cc<br>dd</p>"); }, "rr ss tt cc dd | "},
      {"a div appended, then filled", u"<ul>rr ss tt</ul>",
       [](THtDocument& D) {
         D.BodyElement->AddHTML(u"<div id=d></div>");
         D.GetElementbyId(u"d")->SetInnerHTML(u"<p>cc</p><p>dd</p>");
       },
       "rr ss tt cc dd | "},
      {"the body's content replaced", u"<ul>rr ss tt</ul>",
       [](THtDocument& D) { D.BodyElement->SetInnerHTML(u"<p>ee</p><div><p>ff</p></div>"); }, "ee ff | "},
      {"a list item of two lines added", u"<ul id=u><li>aa</li></ul>",
       [](THtDocument& D) { D.GetElementbyId(u"u")->AddHTML(u"<li>bb<br>cc</li>"); }, "aa bb cc | "},
  };
  for (const Case& c : cases) {
    auto doc = Print(String(u"<style>body{margin:0;font:10px/1 Ahem} li{list-style:none}</style>") + c.Body);
    doc->GeneratePagesForPrint(0, 0, false, 0);
    c.Edit(*doc);
    doc->GeneratePagesForPrint(0, 0, false, 0);
    EXPECT_EQ(pageWords(*doc), c.Words) << c.Name;
  }
}

// A printed element moved into another document lets go of the styles it
// took from the first one's sheets: a footnote's generated call took a rule
// that paging adds to the sheet of the document it prints, and restyled in
// the second document after the first was freed, it read that rule (the
// sanitizer build finds the read). The note prints there as its own.
TEST_F(PagedEditTest, APrintedFootnoteMovedIntoAnotherDocumentPrintsThere) {
  auto from = Print(u"<style>.fn{float:footnote}</style><p id=x>call<span class=fn>noteword</span></p>");
  auto to = Print(u"<style>.fn{float:footnote}</style><p>first</p>");
  from->GeneratePagesForPrint(105, 148, false, 0);
  TElement* moved = from->GetElementbyId(u"x");
  ASSERT_NE(moved, nullptr);
  to->Body()->Add(moved);
  from.reset();
  to->GeneratePagesForPrint(105, 148, false, 0);
  const std::string words = pageWords(*to);
  for (const char* w : {"first", "call", "noteword"}) EXPECT_NE(words.find(w), std::string::npos) << w << ": " << words;
}

// An element freed by an edit of a paged document leaves none of its runs
// in its container's chain: hit testing before the next paging walked them.
TEST_F(PagedEditTest, HitTestingAfterAnEditReadsNoFreedRuns) {
  const std::function<void(THtDocument&)> edits[] = {
      [](THtDocument& D) { D.GetElementbyId(u"d")->SetInnerHTML(u""); },
      [](THtDocument& D) { D.GetElementbyId(u"d")->DeleteChild(D.GetElementbyId(u"d")->GetNodes()->Get(0)); },
      [](THtDocument& D) { D.BodyElement->SetInnerHTML(u"<p>qq</p>"); },
  };
  for (const auto& edit : edits) {
    auto doc = Print(u"<style>body{margin:0;font:10px/1 Ahem}</style>"
                     u"<div id=d>aa <span>bb</span> cc<table><tr><td>x</td></tr></table></div><p>zz</p>");
    doc->GeneratePagesForPrint(0, 0, false, 0);
    edit(*doc);
    for (int y = 0; y < 60; y += 5)
      for (int x = 0; x < 100; x += 5) {
        doc->GetElementAt(x, y);
        if (TElement* d = doc->GetElementbyId(u"d")) d->GetNearestLineBlockAt(float(x), float(y));
      }
    doc->GeneratePagesForPrint(0, 0, false, 0);
    auto fresh = Print(doc->GetOuterHTML());
    fresh->GeneratePagesForPrint(0, 0, false, 0);
    EXPECT_EQ(pageWords(*doc), pageWords(*fresh));
  }
}

// Each row: the seed of the page and the fewest steps that once printed
// other pages than a fresh print document's.
TEST_F(PagedEditTest, SequencesThatOnceFailed) {
  struct Case {
    uint32_t PageSeed;
    TEditSteps Steps;
  };
  const Case cases[] = {
      {11, {{TEditKind(12), 3821267581u, 3135173508u, 3065584162u}}},
      {166, {{TEditKind(7), 720956980u, 840495346u, 470879351u}}},
      {298, {{TEditKind(0), 1229059148u, 1419299312u, 2858112859u}}},
      {70, {{TEditKind(0), 3625777973u, 1795859752u, 224119254u}, {TEditKind(5), 1789013438u, 591133003u, 2122442090u}}},
      {54, {{TEditKind(12), 1143363288u, 3060271042u, 4148649507u}, {TEditKind(9), 899292931u, 1653593500u, 2031106430u}}},
  };
  for (const Case& c : cases) {
    std::mt19937 rng(c.PageSeed);
    EXPECT_EQ(CheckPagedEdits(RandomEditPage(rng), c.Steps), "") << "page seed " << c.PageSeed;
  }
}

// 100 seeds from 1, or TARNWICK_SEEDS from TARNWICK_SEED (1 to 3,000 ran
// clean).
TEST_F(PagedEditTest, RandomEditsBetweenPagingsPrintAsAFreshDocument) {
  const uint32_t first = FirstSweepSeed(), count = SweepSeedCount(100);
  for (uint32_t seed = first; seed < first + count; ++seed) {
    std::mt19937 rng(seed);
    const String page = RandomEditPage(rng);
    const TEditSteps steps = RichThenRandomEdits(rng, 6);
    const std::string failure = FailureWithFewestSteps(
        page, steps, [this](const String& p, const TEditSteps& s) { return CheckPagedEdits(p, s); });
    if (!failure.empty()) ADD_FAILURE() << "seed " << seed << ": " << failure;
  }
}

// A float ahead of an inline box that shows none of its lines on the page
// used to move to the next page with the box, be laid out there first again
// and make the page look used: the box moved on again, page after page,
// and paging ran on with empty pages. The float stays and the box goes on
// at the top of the next page.
TEST_F(PagedTest, FloatAheadOfATallInlineBoxEndsPaging) {
  struct Case {
    const char* Name;
    const char16_t* Body;
  };
  const Case cases[] = {
      {"float, then an inline-block list with a tall float and text",
       u"<span class=f>rr ss tt</span><ol class=k><li class=f>uu vv ww xx yy zz rr ss tt</li>x</ol>"},
      {"the same after a paragraph", u"<p>qq</p><div><span class=f>rr ss tt</span><ol class=k>"
                                     u"<li class=f>uu vv ww xx yy zz rr ss tt</li>x</ol></div>"},
      {"inline-blocks nested",
       u"<span class=f>rr ss tt</span><span class=k><span class=k><span class=f>uu vv ww xx yy zz rr ss tt</span>x"
       u"</span></span>"},
  };
  for (const Case& c : cases) {
    auto d = Print(String(u"<style>body{margin:0;font:10px/1 Ahem} .f{float:left;width:40px} "
                          u".k{display:inline-block}</style>") +
                   c.Body);
    // Refused pages end a run-away loop early; the count below catches it.
    d->OnNewPage = [](THtDocument*, int Page) { return Page < 50; };
    d->GeneratePagesForPrint(40, 25, false, 0);
    EXPECT_LE(d->Surface->PageCount(), 5) << c.Name;
    // The float's lines may go on over the page end.
    std::string words = pageWords(*d);
    for (size_t bar; (bar = words.find("| ")) != std::string::npos;) words.erase(bar, 2);
    for (const char* w : {"rr ss tt", "uu vv ww", " x "})
      EXPECT_NE(words.find(w), std::string::npos) << c.Name << ": " << w << " missing from " << words;
  }
}

// A page that prints nothing new ends paging, and pages that only show the
// empty rest of a box are bounded: a box no layout can place, or one a
// billion pixels tall, costs a bounded number of pages, not the 100,000 of
// the loop's last guard (and a PDF of 50 MB). What such a box holds and
// what follows it is still printed: the line a layout kept off every page
// is placed on one more page, and a box whose rest is given up takes its
// bottom edges with it.
TEST_F(PagedTest, HostileBoxesCostABoundedNumberOfPages) {
  struct Case {
    const char* Name;
    const char16_t* Body;
    int MaxPages;
    std::vector<const char*> Words;
  };
  const Case cases[] = {
      {"a float in an inline block holding text taller than the page",
       u"<i></i><i style=\"display:inline-block\"><b style=\"float:left\"><div style=\"font-size:1200px\">qq", 5,
       {"qq"}},
      // (bb stands a billion pixels right of the paper, past its left border.)
      {"a box a billion pixels tall with a border as wide",
       u"<p>aa</p><div style=\"height:1e9px;border:1e9px solid\">bb</div><p>cc</p>", 60, {"aa", "cc"}},
      {"a box a billion pixels tall with top and bottom borders as tall",
       u"<p>aa</p><div style=\"height:1e9px;border:solid;border-width:1e9px 0\">bb</div><p>cc</p>", 60,
       {"aa", "bb", "cc"}},
      {"a box held off the page by its top border", u"<p>aa</p><div style=\"border-top:2000px solid\">bb</div><p>cc</p>",
       5, {"aa", "bb", "cc"}},
      {"a gradient box a billion pixels tall",
       u"<p>aa</p><div style=\"height:1e9px;background:linear-gradient(red,blue)\">bb</div><p>cc</p>", 60,
       {"aa", "bb", "cc"}},
      {"an empty box a billion pixels tall", u"<p>aa</p><div style=\"height:1e9px\"></div><p>cc</p>", 60,
       {"aa", "cc"}},
  };
  for (const Case& c : cases) {
    auto d = Print(c.Body);
    // Refused pages end a run-away loop early; the count below catches it.
    d->OnNewPage = [](THtDocument*, int Page) { return Page < 500; };
    d->GeneratePagesForPrint(0, 0, false, 0);
    EXPECT_LE(d->Surface->PageCount(), c.MaxPages) << c.Name;
    const std::string words = pageWords(*d);
    for (const char* w : c.Words)
      EXPECT_NE(words.find(w), std::string::npos) << c.Name << ": " << w << " missing";
  }
}

// A running header is laid out where each page draws it, not placed among
// the content of every page: with a header before every paragraph, the
// elements that placing visits for 400 headers and for 100 compare as
// about 4 to 1, where placing every header on every page gave 16. Counted,
// not timed.
TEST_F(PagedTest, PlacingAPagesContentVisitsNoRunningHeader) {
  uint64_t visits[2] = {0, 0};
  int pages[2] = {0, 0};
  const int counts[2] = {100, 400};
  for (int i = 0; i < 2; ++i) {
    String html = u"<style>body{font:10px/1 Ahem} .h{position:running(heading)}</style>";
    for (int n = 0; n < counts[i]; ++n)
      html += Utf8ToString("<div class=h>h" + std::to_string(n) + "</div><p>w" + std::to_string(n) + "</p>");
    auto d = Print(html);
    const uint64_t before = OutOfFlowVisitCount();
    d->GeneratePagesForPrint(40, 25, false, 0);
    visits[i] = OutOfFlowVisitCount() - before;
    pages[i] = d->Surface->PageCount();
    const std::string words = pageWords(*d);
    for (int n = 0; n < counts[i]; n += 33)
      EXPECT_NE(words.find("w" + std::to_string(n) + " "), std::string::npos) << "w" << n;
  }
  EXPECT_GT(pages[0], 10);
  EXPECT_LT(visits[1], visits[0] * 6) << visits[0] << " visits for " << counts[0] << " headers (" << pages[0]
                                      << " pages), " << visits[1] << " for " << counts[1] << " (" << pages[1] << ")";
}

// Each page places the out-of-flow boxes of what it holds: with a note
// called from every paragraph, the elements that placing visits for 800
// paragraphs and for 200 compare as about 4 to 1, where visiting every
// paragraph on every page gave 16. Counted, not timed.
TEST_F(PagedTest, PlacingAPagesFootnotesVisitsWhatThePageHolds) {
  uint64_t visits[2] = {0, 0};
  int pages[2] = {0, 0};
  const int counts[2] = {200, 800};
  for (int i = 0; i < 2; ++i) {
    String html = u"<style>body{font:10px/1 Ahem}</style>";
    for (int n = 0; n < counts[i]; ++n)
      html += Utf8ToString("<p>w" + std::to_string(n) + " <span style=\"float:footnote\">n" + std::to_string(n) +
                           "</span> x</p>");
    auto d = Print(html);
    const uint64_t before = OutOfFlowVisitCount();
    d->GeneratePagesForPrint(210, 297, false, 0);
    visits[i] = OutOfFlowVisitCount() - before;
    pages[i] = d->Surface->PageCount();
    if (i == 0) {
      const std::string words = pageWords(*d);
      for (const char* w : {"n0", "n199", "w199"}) EXPECT_NE(words.find(w), std::string::npos) << w;
    }
  }
  EXPECT_GT(pages[0], 5);
  EXPECT_LT(visits[1], visits[0] * 6) << visits[0] << " visits for " << counts[0] << " notes (" << pages[0]
                                      << " pages), " << visits[1] << " for " << counts[1] << " (" << pages[1] << ")";
}

// Page furniture taller than the page, or margins that leave no room,
// printed pages of the header alone or one empty page: the margins give way
// and the body is printed.
TEST_F(PagedTest, FurnitureTallerThanThePageLeavesTheBodyRoom) {
  const char16_t* cases[] = {
      u"<style>.h{position:running(heading);height:2000px}</style><div class=h>hh</div><p>aa</p><p>bb</p>",
      u"<style>.f{position:running(footer);height:2000px}</style><div class=f>ff</div><p>aa</p><p>bb</p>",
      u"<style>@page{margin:2000px}</style><p>aa</p><p>bb</p>",
      u"<style>@page{margin-top:1100px}</style><p>aa</p><p>bb</p>",
      u"<style>@page{margin-left:500px;margin-right:500px}</style><p>aa</p><p>bb</p>",
      u"<p>aa<span style=\"float:footnote\"><span style=\"display:inline-block;height:2000px\">nn</span></span></p>"
      u"<p>bb</p>",
  };
  for (const char16_t* body : cases) {
    auto d = Print(body);
    d->OnNewPage = [](THtDocument*, int Page) { return Page < 50; };
    d->GeneratePagesForPrint(0, 0, false, 0);
    const std::string words = pageWords(*d);
    EXPECT_LE(d->Surface->PageCount(), 3) << StringToUtf8(body) << "\n" << words;
    for (const char* w : {"aa", "bb"})
      EXPECT_NE(words.find(w), std::string::npos) << StringToUtf8(body) << ": " << w << " missing from " << words;
  }
}

// A box of a set height whose content continues over pages shows the rest
// of its height on each later page, not its whole height again: a 292-pixel
// panel on pages of 64 took eight pages (ten with min-height), blank ones
// among them. (Five would hold it; the first paragraph's top margin, which
// runs through the panel's top on the later pages, takes 10 pixels of each.)
TEST_F(PagedTest, FixedHeightBoxOverPagesTakesItsHeightOnce) {
  struct Case {
    const char* Name;
    const char16_t* Box;
  };
  const Case cases[] = {
      {"bordered", u"<div style=\"height:290px;border:1px solid\">"},
      {"padded", u"<div style=\"height:280px;padding:6px 0\">"},
      {"min-height", u"<div style=\"min-height:292px\">"},
  };
  for (const Case& c : cases) {
    auto d = Print(String(u"<style>body{margin:0;font:10px/1 Ahem}</style>") + c.Box +
                   u"<p>aa</p><p>bb</p><p>cc</p><p>dd</p><p>ee</p><p>ff</p></div><p>zz</p>");
    d->GeneratePagesForPrint(40, 25, false, 0);
    const int perPage = int(std::round(d->PageHeightPixels - float(d->PageMargins[0] + d->PageMargins[2])));
    ASSERT_EQ(perPage, 64);
    EXPECT_LE(d->Surface->PageCount(), 7) << c.Name << ": " << pageWords(*d);
    const std::string words = pageWords(*d);
    for (const char* w : {"aa", "bb", "cc", "dd", "ee", "ff", "zz"})
      EXPECT_NE(words.find(w), std::string::npos) << c.Name << ": " << w << " missing from " << words;
  }
}

// Random pages on paper far smaller than their boxes: paging ends within a
// sane count of pages whatever stands too tall or too wide to fit. 3,000
// seeds from 1, or from TARNWICK_SEED (1 to 5,000 ran clean).
TEST_F(PagedTest, RandomPagesOnSmallPaperEndPaging) {
  const uint32_t first = FirstSweepSeed(), count = SweepSeedCount(3000);
  for (uint32_t seed = first; seed < first + count; ++seed) {
    std::mt19937 rng(seed);
    auto d = Print(RandomEditPage(rng));
    d->OnNewPage = [](THtDocument*, int Page) { return Page < 250; };
    d->GeneratePagesForPrint(40, 25, false, 0);
    EXPECT_LE(d->Surface->PageCount(), 200) << "seed " << seed;
  }
}

}  // namespace ht::testing

namespace ht::testing {

namespace {

// The words of every page a reader sees: runs the page or a clip cuts off
// are left out.
std::string shownWords(const THtDocument& D) {
  std::string out;
  for (const auto& page : AllPageRuns(*D.Surface)) {
    for (const auto& r : page)
      if (!r.Clipped) out += r.Text + " ";
    out += "| ";
  }
  return out;
}

}  // namespace

void PagedTest::ExpectSmallPaperShows(const String& Body, std::initializer_list<const char*> Words, int MaxPages) {
  auto d = Print(u"<style>body{margin:0;font:10px/1 Ahem}</style>" + Body);
  d->OnNewPage = [](THtDocument*, int Page) { return Page < 50; };
  d->GeneratePagesForPrint(40, 25, false, 0);
  const std::string words = shownWords(*d);
  EXPECT_LE(d->Surface->PageCount(), MaxPages) << StringToUtf8(Body) << "\n" << words;
  for (const char* w : Words)
    EXPECT_NE(words.find(w), std::string::npos) << StringToUtf8(Body) << ": " << w << " missing from " << words;
}

void PagedTest::ExpectSmallPaperPrintsEachWordOnce(const String& Page, float W, float H, int MaxPages) {
  auto d = Print(Page);
  d->OnNewPage = [&](THtDocument*, int P) { return P < MaxPages; };
  d->GeneratePagesForPrint(W, H, false, 0);
  auto numbered = [](const std::string& W) {
    return W.size() > 1 && std::isalpha(static_cast<unsigned char>(W[0])) &&
           std::all_of(W.begin() + 1, W.end(), [](char C) { return std::isdigit(static_cast<unsigned char>(C)); });
  };
  std::map<std::string, int> seen, expected;
  for (const auto& page : AllPageRuns(*d->Surface))
    for (const auto& r : page)
      if (!r.Clipped)
        for (const std::string& w : WordsOf(r.Text))
          if (numbered(w)) ++seen[w];
  const std::string markup = StringToUtf8(Page);
  auto digit = [&](size_t I) { return I < markup.size() && std::isdigit(static_cast<unsigned char>(markup[I])); };
  for (size_t i = 0; i < markup.size(); ++i) {
    if ((i > 0 && markup[i - 1] != ' ' && markup[i - 1] != '>') || !std::isalpha(static_cast<unsigned char>(markup[i])) ||
        !digit(i + 1))
      continue;
    size_t e = i + 1;
    while (digit(e)) ++e;
    if (e == markup.size() || markup[e] == ' ' || markup[e] == '<') expected[markup.substr(i, e - i)] = 1;
  }
  EXPECT_EQ(seen, expected) << StringToUtf8(Page) << "\n" << shownWords(*d);
}

// A box kept whole that is taller than a page moves to the next page and,
// standing on a page holding nothing before it, is laid out there and goes
// on over pages as any box does. Kept off every page, it and everything
// after it were never printed.
TEST_F(PagedTest, ABoxKeptWholeTallerThanAPageGoesOnOverPages) {
  const auto words = [](int From, int To, const std::string& Sep) {
    std::string out;
    for (int i = From; i < To; ++i) out += "w" + std::to_string(i) + Sep;
    return out;
  };
  std::string rows, lines;
  for (int i = 0; i < 199; ++i) {
    rows += "<tr><td>w" + std::to_string(i) + "</td></tr>";
    lines += "<i>w" + std::to_string(i) + "</i>\n";
  }
  struct Case {
    const char* Name;
    std::string Body;
    float W, H;
  };
  const std::string avoid = "<style>body{margin:0;font:10px/1 Ahem} .k{page-break-inside:avoid}</style>";
  const Case cases[] = {
      {"table on A4", "<p>q0</p><table class=k>" + rows + "</table><p>q1</p>", 210, 297},
      {"table in the default font", "<style>table{page-break-inside:avoid}</style><p>q0</p><table>" + rows +
       "</table><p>q1</p>", 210, 297},
      {"table first on the page", "<table class=k>" + rows + "</table><p>q1</p>", 100, 60},
      {"table with a header on A4",
       "<p>q0</p><table class=k><thead><tr><th>h</th></tr></thead>" + rows + "</table><p>q1</p>", 210, 297},
      {"div on A4", "<p>q0</p><div class=k>" + words(0, 5000, " ") + "</div><p>q1</p>", 210, 297},
      {"pre on A4", "<p>q0</p><pre class=k>" + lines + "</pre><p>q1</p>", 210, 297},
      {"div on small paper", "<p>q0</p><div class=k>" + words(0, 400, " ") + "</div><p>q1</p>", 100, 60},
      {"kept whole inside kept whole",
       "<p>q0</p><div class=k><p>q2</p><div class=k>" + words(0, 60, " ") + "</div></div><p>q1</p>", 40, 25},
      {"heading kept with a tall box",
       "<p>q0</p><h2 style='page-break-after:avoid;font-size:10px;margin:0'>q2</h2><div class=k>" + words(0, 60, " ") +
           "</div><p>q1</p>",
       40, 25},
      {"figure", "<p>q0</p><figure class=k style='margin:0'>" + words(0, 60, " ") + "</figure><p>q1</p>", 40, 25},
      {"flex item",
       "<p>q0</p><div style='display:flex'><div class=k>" + words(0, 60, " ") + "</div></div><p>q1</p>", 40, 25},
      {"cell", "<p>q0</p><table><tr><td class=k>" + words(0, 60, " ") + "</td></tr></table><p>q1</p>", 40, 25},
      {"float", "<p>q0</p><div class=k style='float:left;width:60px'>" + words(0, 60, " ") + "</div><p>q1</p>", 40,
       25},
      {"orphans and widows", "<p>q0</p><div class=k style='orphans:5;widows:5'>" + words(0, 60, " ") + "</div><p>q1</p>",
       40, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A body with its own style sheet prints in the default font.
    const std::string page = c.Body.rfind("<style>", 0) == 0 ? c.Body : avoid + c.Body;
    ExpectSmallPaperPrintsEachWordOnce(Utf8ToString(page), c.W, c.H, 400);
    // And no page between prints nothing.
    auto d = Print(Utf8ToString(page));
    d->OnNewPage = [](THtDocument*, int P) { return P < 400; };
    d->GeneratePagesForPrint(c.W, c.H, false, 0);
    const auto pages = AllPageRuns(*d->Surface);
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_FALSE(pages[i].empty()) << "page " << i << ": " << shownWords(*d);
  }
}

// A line taller than the page is placed on an empty page all the same; its
// text, on a baseline far below the page's end, was drawn off the paper and
// printed nowhere.
TEST_F(PagedTest, TextOnALineTallerThanThePageIsPrinted) {
  const char16_t* cases[] = {
      u"uu <img width=30 height=400> tt",
      u"uu <img width=30 height=90> tt",
      u"<span style=\"float:left\">ff</span>uu <img width=30 height=400> tt",
      u"<p>aa</p>uu <img width=30 height=400> tt<p>bb</p>",
      u"uu <img width=30 height=400> tt <img width=30 height=400> vv",
      // A running header takes all but 24 pixels of the page, and the
      // paragraph's top margin holds its line below the paper.
      u"<div style=\"position:running(heading);height:2000px\">hh</div><p style=\"margin:20px 0\">uu tt</p>",
      // An inline block on such a line is raised onto the page with the
      // text: lowered to the line's baseline, it and the absolute box or
      // float it holds stood below the paper.
      u"<span style=\"display:inline-block\">uu</span><img width=30 height=400> tt",
      u"<img width=30 height=400><span style=\"display:inline-block\"><b style=\"position:absolute\">uu</b></span> tt",
      u"<span style=\"display:inline-block\"><b style=\"float:left\">uu</b></span><img width=30 height=400> tt",
      // Nested inline blocks taller than the page under a top margin: each
      // level rose to the page's top from where the level above had stood
      // before its own rise, and the innermost text stood above the paper.
      u"<p style=\"margin-top:20px\">uu <span style=\"display:inline-block\">vv <span style=\"display:inline-block\">"
      u"<span style=\"display:inline-block;height:200px\">tt</span></span></span></p>",
  };
  for (const char16_t* body : cases) ExpectSmallPaperShows(body, {"uu", "tt"}, 12);
}

// The root's bottom margin, the last paragraph's collapsed through the
// body, was taken off every page after the first as though it stood there:
// on small paper no room was left for a line that fits the page, and the
// rest of the document was lost (paragraph margins near the page's height,
// or a running header that takes most of the page).
TEST_F(PagedTest, CollapsedBottomMarginsLeaveLaterPagesTheirRoom) {
  const char16_t* cases[] = {
      u"<style>p{margin:35px 0;font-size:35px}</style><p>aa bb cc</p><p>dd ee</p><p>ff</p>",
      u"<style>p{margin:30px 0;font-size:30px}</style><p>aa bb cc</p><p>dd ee</p><p>ff</p>",
      u"<style>p{margin:16px 0}</style><div style=\"position:running(heading);height:100px\">hh</div>"
      u"<p>aa bb cc</p><p>dd ee</p><p>ff</p>",
  };
  for (const char16_t* body : cases) ExpectSmallPaperShows(body, {"aa", "bb", "cc", "dd", "ee", "ff"}, 12);
}

// A line placed on an empty page as no later page holds it either leaves
// nothing for the next page: it marked its block as going on, and a blank
// page followed it.
TEST_F(PagedTest, ALineTallerThanThePageLeavesNoBlankPage) {
  struct Case {
    const char16_t* Body;
    int Pages;
  };
  const Case cases[] = {
      {u"uu <img width=30 height=400> tt", 1},
      {u"uu <img width=30 height=90> tt", 1},
      {u"<p>aa</p>uu <img width=30 height=400> tt<p>bb</p>", 3},
      {u"<span style=\"float:left\">ff</span>uu <img width=30 height=400> tt", 1},
  };
  for (const Case& c : cases) {
    auto d = Print(String(u"<style>body{margin:0;font:10px/1 Ahem}</style>") + c.Body);
    d->OnNewPage = [](THtDocument*, int Page) { return Page < 50; };
    d->GeneratePagesForPrint(40, 25, false, 0);
    EXPECT_EQ(d->Surface->PageCount(), c.Pages) << StringToUtf8(c.Body) << "\n" << shownWords(*d);
  }
}

}  // namespace ht::testing

namespace ht::testing {

// A float or an absolute box whose own lines run past the page end goes on
// on the next pages, as one holding paragraphs does: its lines were all
// laid out on the first page, below its end, and only those the page
// showed were printed.
TEST_F(PagedTest, OutOfFlowBoxesContinueOnTheNextPages) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "w" + std::to_string(i) + " ";
  const String words = Utf8ToString(text);
  struct Case {
    const char* Name;
    String Body;
  };
  const Case cases[] = {
      {"float", u"<div style=\"float:left;width:60px\">" + words + u"</div><p>zz</p>"},
      {"float of paragraphs", u"<div style=\"float:left;width:60px\"><p>" + words + u"</p></div><p>zz</p>"},
      {"absolute box", u"<div style=\"position:absolute;top:0;width:60px\">" + words + u"</div><p>zz</p>"},
      {"float in an inline block", u"<span style=\"display:inline-block\"><div style=\"float:left;width:60px\">" +
                                       words + u"</div></span><p>zz</p>"},
  };
  for (const Case& c : cases) {
    auto d = Print(u"<style>body{margin:0;font:10px/1 Ahem}</style>" + c.Body);
    d->OnNewPage = [](THtDocument*, int Page) { return Page < 2000; };
    d->GeneratePagesForPrint(0, 0, false, 0);
    std::vector<std::string> seen;
    for (const auto& page : AllPageRuns(*d->Surface))
      for (const auto& r : page)
        if (!r.Clipped)
          for (const std::string& w : WordsOf(r.Text)) seen.push_back(w);
    for (int i = 0; i < 400; ++i) {
      const std::string w = "w" + std::to_string(i);
      EXPECT_EQ(std::count(seen.begin(), seen.end(), w), 1) << c.Name << ": " << w;
      if (std::count(seen.begin(), seen.end(), w) != 1) break;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "zz"), 1) << c.Name;
    EXPECT_LE(d->Surface->PageCount(), 6) << c.Name;
  }
  // On a page 64 pixels tall: a float in an inline block lost its tail.
  const char16_t* small[] = {
      u"<span class=f>aa</span><div class=k><div class=f>bb cc dd ee ff gg hh ii jj</div></div>",
      u"<div class=f>bb cc dd ee ff gg hh ii jj</div>aa",
      u"<div style=\"position:absolute;width:40px\">bb cc dd ee ff gg hh ii jj</div>aa",
      // Its lines were cut for the top of the line it sits in, not for
      // below that line, where the line's tall content moves it.
      u"aa<div style=\"position:absolute;width:40px\">bb cc dd ee ff gg hh ii jj</div><img width=9 height=40>",
  };
  for (const char16_t* body : small)
    ExpectSmallPaperShows(String(u"<style>.f{float:left;width:40px} .k{display:inline-block}</style>") + body,
                          {"aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii", "jj"}, 3);
}


// What follows a float or an absolute box in its flow and fits on the page
// the box goes on from is printed there, once: the next page went on from
// the box and printed it again after the box's rest. (On a 64-pixel page
// of ten-pixel Ahem; each case's words are all the words it holds.)
TEST_F(PagedTest, TextAfterABoxThatGoesOnIsPrintedOnce) {
  const String tall = u"a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 b0 b1 b2 b3 b4 b5 b6 b7 b8 b9";
  struct Case {
    const char* Name;
    String Body;
  };
  const Case cases[] = {
      {"absolute box among text", u"w0 w1<div style=\"position:absolute;width:81px\">" + tall + u"</div>w2"},
      {"float among text", u"w0 w1<div style=\"float:left;width:81px\">" + tall + u"</div>w2"},
      {"absolute box, then text and paragraphs",
       u"<div style=\"position:absolute;width:40px\">" + tall + u"</div>w2<p>w3</p><p>w4</p><p>w5</p>"},
      {"two absolute boxes", u"w0<div style=\"position:absolute;width:40px\">a0 a1 a2 a3 a4 a5 a6 a7 a8 a9</div>w1"
                             u"<div style=\"position:absolute;left:50px;width:40px\">b0 b1 b2 b3 b4 b5 b6 b7 b8 b9</div>w2"},
      {"absolute box in a block", u"<div>w0<div style=\"position:absolute;width:40px\">" + tall +
                                      u"</div>w1</div><p>w2</p>"},
      {"absolute box in an inline box, a line of text after",
       u"<span>w0<div style=\"position:absolute;width:40px\">" + tall +
           u"</div>w1 w2 w3 w4 w5 w6 w7 w8 w9 x0 x1 x2 x3 x4 x5 x6 x7 x8 x9</span>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectSmallPaperPrintsEachWordOnce(u"<style>body{margin:0;font:10px/1 Ahem}</style>" + c.Body);
  }
}


// What follows a float or an absolute box that goes on, in the flow that
// holds it, stays on the page down to its end, as a browser prints it: the
// box takes no room from it, and its rest goes on at the top of the next
// page. Their line ended the page's part of the flow, and all that follows
// went to the next page, a second absolute box beside the float's rest
// there, far from its own place. (On a 64-pixel page of ten-pixel Ahem.)
TEST_F(PagedTest, WhatFollowsABoxThatGoesOnStaysOnItsPage) {
  struct Case {
    const char* Name;
    const char16_t* Body;
    const char* Words;
  };
  const Case cases[] = {
      {"a float holding only an absolute box, then paragraphs",
       u"<div class=f><div class=a>a0 a1 a2 a3 a4 a5 a6 a7</div></div><p>c0</p><p>c1</p>",
       "a0 a1 a2 a3 a4 a5 c0 c1 | a6 a7 | "},
      {"a float holding only an absolute box, then a second one",
       u"<div class=f><div class=a>a0 a1 a2 a3 a4 a5 a6 a7</div></div><p>c0</p>"
       u"<div class=f><div class=a>d0</div></div>",
       "a0 a1 a2 a3 a4 a5 c0 d0 | a6 a7 | "},
      {"a float of text, then paragraphs", u"<div class=f>a0 a1 a2 a3 a4 a5 a6 a7</div><p>c0</p><p>c1</p>",
       "a0 a1 a2 a3 a4 a5 c0 c1 | a6 a7 | "},
      {"an absolute box, then paragraphs", u"<div class=a>a0 a1 a2 a3 a4 a5 a6 a7</div><p>c0</p><p>c1</p>",
       "a0 a1 a2 a3 a4 a5 c0 c1 | a6 a7 | "},
      // A block holding nothing else that goes on (a list item of a float)
      // held what follows it back to the float's last page.
      {"a block holding only a float of text, then text",
       u"<div><div class=f>a0 a1 a2 a3 a4 a5 a6 a7</div></div>c0 c1", "a0 a1 a2 a3 a4 a5 c0 c1 | a6 a7 | "},
      {"a list item holding only a float of text, then text",
       u"<ul class=l><li><div class=f>a0 a1 a2 a3 a4 a5 a6 a7</div></li>c0 c1</ul>",
       "a0 a1 a2 a3 a4 a5 c0 c1 | a6 a7 | "},
      {"a list item holding only a float of text, then an item",
       u"<ul class=l><li><div class=f>a0 a1 a2 a3 a4 a5 a6 a7</div></li><li>c0 c1</li></ul>",
       "a0 a1 a2 a3 a4 a5 c0 c1 | a6 a7 | "},
      // Text too wide to stand beside the floats waits below them for the
      // page the last one ends on, where one tall page has it, and not
      // below the part of that float the page shows (the list moved down
      // by its top margin after its first line was placed, and the next
      // line was measured against a page end that lay lower).
      {"a block holding only a float, a float whose lines go on, then text below them",
       u"<ol><div><div class=f style='width:15px'>b00 b01 b02 b03 b04 b05 b06 b07</div></div>"
       u"<div class=f style='width:66px'>c00 c01 c02 c03 c04 c05 c06 c07 c08 c09"
       u"<ol style='padding-left:10px'>e00 e01 e02 e03 e04 e05 e06 e07</ol></div> zzzz </ol>",
       "b00 b01 b02 b03 b04 c00 c01 c02 c03 c04 | b05 b06 b07 c05 c06 c07 c08 c09 | e00 e01 e02 e03 e04 e05 | "
       "e06 e07 zzzz | "},
      // A block of a set height whose box ends on the page while its
      // content, overflowing it, goes on: what follows its box stands
      // below it, over the overflow, and the overflow goes on at the top
      // of the next page. Held back to the page the overflow ended on, it
      // waited behind pages of nothing but that overflow.
      {"a block whose content overflows its set height, then paragraphs",
       u"<div style='height:20px'><div style='height:150px'>a0</div>a1</div><p>c0</p><p>c1</p>",
       "a0 c0 c1 | | a1 | "},
      {"a block whose content overflows its set height, then a table",
       u"<div style='height:20px'><div style='height:150px'>a0</div>a1</div><table><td>c0</td></table>",
       "a0 c0 | | a1 | "},
      {"a block of no height whose lines overflow it, then text",
       u"<div style='height:0;width:40px'>a0 a1 a2 a3 a4 a5 a6 a7 a8</div><div style='height:0'>c0</div>",
       "a0 a1 a2 a3 a4 a5 c0 | a6 a7 a8 | "},
      // The same in a flex item, a cell, a float and an inline block: what
      // follows the block in the box holding it waited there too.
      {"a block overflowing its set height in a flex item",
       u"<div style='display:flex'><div><div style='height:20px'><div style='height:400px'>a0</div></div>"
       u"<p>c0</p></div></div>",
       "a0 c0 | | | | | | | "},
      {"a block overflowing its set height in a cell",
       u"<table><td><div style='height:20px'><div style='height:150px'>a0</div>a1</div><p>c0</p></td></table>",
       "a0 c0 | | a1 | "},
      {"a block overflowing its set height in a float",
       u"<div class=f><div style='height:20px'><div style='height:150px'>a0</div>a1</div><p>c0</p></div>",
       "a0 c0 | | a1 | "},
      {"a block overflowing its set height in an inline block",
       u"<span style='display:inline-block'><div style='height:20px'><div style='height:150px'>a0</div>a1</div>"
       u"<p>c0</p></span>",
       "a0 c0 | | a1 | "},
  };
  for (const Case& c : cases) {
    auto d = Print(String(u"<style>body{margin:0;font:10px/1 Ahem} p{margin:0} .f{float:left;width:40px}"
                          u" .l{margin:0;padding:0;list-style:none}"
                          u" .a{position:absolute;width:40px}</style>") +
                   c.Body);
    d->GeneratePagesForPrint(40, 25, false, 0);
    EXPECT_EQ(pageWords(*d), c.Words) << c.Name;
  }
}

// Floats at the start of a line whose text finds no room beside them and
// moves below them, past the page end, stay on the page they were placed
// on: the whole line went to the next page, where the same happened again,
// and not one word of the document was printed. (On a 64-pixel page of
// ten-pixel Ahem; 40-pixel floats fill the 121-pixel column.)
TEST_F(PagedTest, FloatsBeforeTextPushedPastThePageEndArePrinted) {
  const String tall = u"x0 x1 x2 x3 x4 x5 x6 x7 x8 x9";
  const String cases[] = {
      u"<p class=f>a0</p><p class=f></p><p class=f>" + tall + u"</p>z0",
      u"<div class=f>a0</div><div class=f style=\"margin:10px 0\"></div><div class=f style=\"margin:10px 0\">" +
          tall + u"</div>z0",
      u"<p class=f>a0 a1 a2 a3 a4 a5 a6 a7 a8 a9</p><p class=f><span></span></p><p class=f>" + tall + u"</p>z0",
      // A line holding no text, only an inline box's padding, too wide
      // beside the floats that start it, stays where it is when the float
      // after them moves to the next page: moved below them, past the page
      // end, it took them along, page after page.
      u"<div class=f><b style=\"padding-left:3px\"><p class=f style=\"width:80px\"></p><p class=f>x0 x1 x2 x3 x4</p>"
      u"<p class=f></p></b></div>",
  };
  for (const String& body : cases)
    ExpectSmallPaperPrintsEachWordOnce(u"<style>body{margin:0;font:10px/1 Ahem} .f{float:left;width:40px}</style>" +
                                       body);
}

// A float's lines are cut at the page end for the place it ends up at:
// laid out where the line pass met it, then moved lower (below a float
// that leaves it no room beside it, with its container when the next
// block's top margin joins the container's through it, or with the inline
// block holding it when the line aligns that to a taller box's baseline),
// it showed lines past the page end and took them for printed. (The
// default font on 40 x 25 mm paper, a header taking all but a quarter of
// the page in the third case; ten-pixel Ahem in the last two, with text
// after the inline block on its line.)
TEST_F(PagedTest, FloatsMovedDownAreCutWhereTheyStand) {
  const String ten = u"w0 w1 w2 w3 w4 w5 w6 w7 w8 w9";
  const String fourteen = u"x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 y0 y1 y2 y3";
  const String cases[] = {
      // A second float too wide to stand beside the first goes below it.
      u"<div style=\"float:left;width:50px\">" + ten + u"</div><div style=\"float:left;width:93px\">" + fourteen +
          u"</div>",
      u"<div style=\"float:left;width:50px\">" + ten + u"</div>z1 <div style=\"float:left;width:93px\">" + fourteen +
          u"</div>",
      // The paragraph's top margin joins the body's and moves the float.
      u"<div style=\"position:running(heading);height:1562px\">hh</div><div style=\"float:left;width:73px\">" + ten +
          u"</div><p>z1 z2</p>",
      u"<div style=\"font:10px/1 Ahem\"><span style=\"display:inline-block\">a1<br>a2<br>a3<br>a4<br>a5</span>"
      u"<span style=\"display:inline-block\"><div style=\"float:left;width:40px\">" + ten + u"</div>c1</span> z1 z2</div>",
      u"<div style=\"font:10px/1 Ahem\"><span style=\"display:inline-block\">a1<br>a2<br>a3<br>a4<br>a5</span> "
      u"<span style=\"display:inline-block\">c1<div style=\"position:absolute;width:30px\">" + ten +
          u"</div></span> z1 z2</div>",
  };
  for (const String& body : cases) ExpectSmallPaperPrintsEachWordOnce(u"<style>body{margin:0}</style>" + body);
}

// A box of a min-height whose content goes on over pages is on the next
// page as tall as the content it shows there: the rest of its height was
// taken as what the min-height left, none, and what follows it in its flow
// was printed over its last lines (on a 64-pixel page of ten-pixel Ahem).
// So was a line finding no room beside a float going on, on a page
// holding nothing but that float: it was placed there as on an empty page,
// raised from below the float onto it; it comes after the float's rest.
TEST_F(PagedTest, ContentAfterABoxOfAMinHeightThatGoesOnStandsBelowIt) {
  const String lines = u"a0<br>a1<br>a2<br>a3<br>a4<br>a5<br>a6<br>a7";
  const String cases[] = {
      u"<div style=\"min-height:10px\">" + lines + u"</div><p style=\"margin:0\">z0</p>",
      u"<div style=\"min-height:10px\">" + lines + u"</div><div style=\"float:left;width:40px\">z0</div>",
      u"<div style=\"float:left;width:100%\">" + lines + u"</div>z0",
  };
  for (const String& body : cases) {
    auto d = Print(u"<style>body{margin:0;font:10px/1 Ahem}</style>" + body);
    d->OnNewPage = [](THtDocument*, int Page) { return Page < 20; };
    d->GeneratePagesForPrint(40, 25, false, 0);
    for (const auto& page : AllPageRuns(*d->Surface))
      for (size_t i = 0; i < page.size(); ++i)
        for (size_t j = i + 1; j < page.size(); ++j) {
          const TRectF &a = page[i].R, &b = page[j].R;
          const bool overlap = std::min(a.Right, b.Right) - std::max(a.Left, b.Left) > 1 &&
                               std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top) > 1;
          EXPECT_FALSE(overlap) << StringToUtf8(body) << ": \"" << page[i].Text << "\" and \"" << page[j].Text
                                << "\" on one place\n  " << pageWords(*d);
        }
    EXPECT_EQ(pageWords(*d), "a0 a1 a2 a3 a4 a5 | a6 a7 z0 | ") << StringToUtf8(body);
  }
}

// A page that begins where the one before ran out of room begins at its
// top: the top margins of the boxes starting it, and of their first
// children joined with them, are left out there, as a browser prints
// them. A border keeps the margins below it, and a forced break keeps
// the margin of what follows it, spaced as its author asked. Kept, they
// pushed every page's first line down, by 20 px of 64 on 40 x 25 mm.
// Each row: the word starting a later page and its top on the paper (the
// page area starts at 15).
TEST_F(PagedTest, TopMarginsAtABreakNoOneAskedForAreLeftOut) {
  const struct {
    const char* Name;
    const char16_t* Body;
    const char* Word;
    float Top;
  } cases[] = {
      {"a paragraph", u"<p>a1</p><p>a2</p><p>q1</p>", "q1", 15},
      {"margins joined through a box", u"<p>a1</p><p>a2</p><div style='margin-top:12px'><p>q1</p></div>", "q1", 15},
      {"a box going on from the page before", u"<div><p>a1</p><p>a2</p><p>q1</p></div>", "q1", 15},
      {"a border between the margins",
       u"<p>a1</p><p>a2</p><div style='margin-top:12px;border-top:2px solid'><p>q1</p></div>", "q1", 37},
      {"a list", u"<p>a1</p><p>a2</p><ul style='margin-top:20px'><li>q1</ul>", "q1", 15},
      {"after a forced break", u"<p>a1</p><p style='page-break-before:always'>q1</p>", "q1", 35},
      {"after a forced break after", u"<p style='page-break-after:always'>a1</p><p>q1</p>", "q1", 35},
      {"the first page", u"<p>q1</p>", "q1", 35},
  };
  for (const auto& c : cases) {
    auto d = Print(String(u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} p{margin:20px 0 0}</style>") +
                   c.Body);
    d->OnNewPage = [](THtDocument*, int Page) { return Page < 20; };
    d->GeneratePagesForPrint(40, 25, false, 0);
    bool found = false;
    for (const auto& page : AllPageRuns(*d->Surface))
      for (const TPageRun& r : page)
        if (r.Text == c.Word) {
          found = true;
          EXPECT_EQ(r.R.Top, c.Top) << c.Name << "\n  " << pageWords(*d);
        }
    EXPECT_TRUE(found) << c.Name << "\n  " << pageWords(*d);
  }
}

}  // namespace ht::testing

namespace ht::testing {

// Edits made from OnNewPage during a paging apply from the page being made
// on: what earlier pages printed stays printed, and what no page printed
// yet (what the edit added among it) is printed, in order. Deleting a
// printed paragraph ended paging, and content an edit set or appended was
// never printed. (Content put into a printed part of the document prints
// with the printed boxes after it in its flow again: nothing is skipped.)
// The same edits made between NextPage calls of an application driving the
// paging by hand print the same pages: made there, an appended paragraph
// or new text never printed, and markup put before the printed paragraphs
// ended the paging.
TEST_F(PagedEditTest, EditsFromOnNewPageLoseNothing) {
  String paragraphs;
  for (int i = 0; i < 30; ++i)
    paragraphs += Utf8ToString("<p id=p" + std::to_string(i) + ">w" + std::to_string(i) + "</p>");
  // Pages of three paragraphs, words From to To.
  auto pages = [](int From, int To) {
    std::string out;
    for (int i = From; i <= To; ++i) out += "w" + std::to_string(i) + ((i - From) % 3 == 2 || i == To ? " | " : " ");
    return out;
  };
  struct Case {
    const char* Name;
    std::function<void(THtDocument&)> Edit;
    std::string Expected;
  };
  const Case cases[] = {
      {"a printed paragraph deleted", [](THtDocument& D) { D.DeleteChild(D.GetElementbyId(u"p0")); }, pages(0, 29)},
      {"a paragraph not yet printed deleted", [](THtDocument& D) { D.DeleteChild(D.GetElementbyId(u"p7")); },
       pages(0, 5) + "w6 w8 w9 | " + pages(10, 29)},
      {"the body's content replaced",
       [](THtDocument& D) { D.BodyElement->SetInnerHTML(u"<p>n0</p><p>n1</p><p>n2</p>"); },
       pages(0, 5) + "n0 n1 n2 | "},
      {"paragraphs appended", [](THtDocument& D) { D.BodyElement->AddHTML(u"<p>n0</p><p>n1</p>"); },
       pages(0, 29) + "n0 n1 | "},
      {"a printed paragraph's content replaced",
       [](THtDocument& D) { D.GetElementbyId(u"p5")->SetInnerHTML(u"n0"); },
       pages(0, 5) + "n0 w6 w7 | " + pages(8, 29)},
      {"a paragraph not yet printed given new text",
       [](THtDocument& D) { D.GetElementbyId(u"p28")->SetInnerText(u"n0"); }, pages(0, 26) + "w27 n0 w29 | "},
      {"the text node of a paragraph not yet printed given new text",
       [](THtDocument& D) { D.GetElementbyId(u"p28")->GetNode(0)->SetContent(u"n0"); }, pages(0, 26) + "w27 n0 w29 | "},
      {"the paragraph at the print position given new text",
       [](THtDocument& D) { D.GetElementbyId(u"p6")->SetInnerText(u"n0"); }, pages(0, 5) + "n0 w7 w8 | " + pages(9, 29)},
      // New text of a printed paragraph is new content, as new inner markup
      // is: it prints once, at the print position (it was never printed).
      {"a printed paragraph given new text", [](THtDocument& D) { D.GetElementbyId(u"p5")->SetInnerText(u"n0"); },
       pages(0, 5) + "n0 w6 w7 | " + pages(8, 29)},
      {"the text node of a printed paragraph given new text",
       [](THtDocument& D) { D.GetElementbyId(u"p2")->GetNode(0)->SetContent(u"n0"); },
       pages(0, 5) + "n0 w6 w7 | " + pages(8, 29)},
      // Markup put into a printed paragraph prints once, at the print
      // position, without the words printed before it (they printed twice).
      {"markup put into a printed paragraph",
       [](THtDocument& D) { D.GetElementbyId(u"p5")->InsertHTML(u"<b>n0</b> "); },
       pages(0, 5) + "n0 w6 w7 | " + pages(8, 29)},
      {"markup put into a paragraph not yet printed",
       [](THtDocument& D) { D.GetElementbyId(u"p7")->InsertHTML(u"<b>n0</b> "); },
       pages(0, 5) + "w6 n0  w7 w8 | " + pages(9, 29)},  // the markup ends in its space
      {"a paragraph not yet printed hidden by its style",
       [](THtDocument& D) { D.GetElementbyId(u"p7")->SetAttribute(u"style", u"display:none"); },
       pages(0, 5) + "w6 w8 w9 | " + pages(10, 29)},
      {"a paragraph not yet printed hidden by its class",
       [](THtDocument& D) { D.GetElementbyId(u"p7")->SetAttribute(u"class", u"h"); },
       pages(0, 5) + "w6 w8 w9 | " + pages(10, 29)},
      {"an attribute read by generated content",
       [](THtDocument& D) { D.GetElementbyId(u"p7")->SetAttribute(u"data-t", u"n0"); },
       pages(0, 5) + "w6 n0  w7 w8 | " + pages(9, 29)},  // the generated text ends in its space
      {"a paragraph inserted at the print position",
       [](THtDocument& D) { D.BodyElement->InsertBefore(D.GetElementbyId(u"p6"), D.CreateElement(u"p").release())->SetInnerText(u"n0"); },
       pages(0, 5) + "n0 w6 w7 | " + pages(8, 29)},
      {"a paragraph not yet printed set larger by its style",
       [](THtDocument& D) { D.GetElementbyId(u"p7")->SetAttribute(u"style", u"font-size:30px"); },
       pages(0, 5) + "w6 w7 | " + pages(8, 29)},
      {"markup put before every printed paragraph",
       [](THtDocument& D) { D.BodyElement->InsertHTML(u"<p>n0</p>"); }, pages(0, 5) + "n0 w6 w7 | " + pages(8, 29)},
      {"the paragraph at the print position deleted", [](THtDocument& D) { D.DeleteChild(D.GetElementbyId(u"p6")); },
       pages(0, 5) + pages(7, 29)},
      // A whole layout asked for mid-paging (an application measuring the
      // document) takes nothing printed for unprinted: pages 0-2 printed
      // again after it.
      {"the document laid out again", [](THtDocument& D) { D.CalcSize(400, 300); }, pages(0, 29)},
      {"the paragraphs after the printed ones replaced",
       [](THtDocument& D) {
         for (int i = 6; i < 30; ++i) D.DeleteChild(D.GetElementbyId(Utf8ToString("p" + std::to_string(i))));
         D.BodyElement->AddHTML(u"<p>n0</p>");
       },
       pages(0, 5) + "n0 | "},
  };
  for (const Case& c : cases)
    for (const bool byHand : {false, true}) {
      auto d = Print(u"<style>body{margin:0;font:10px/1 Ahem} p{margin:0 0 10px} .h{display:none}"
                     u" p[data-t]:before{content:attr(data-t) ' '}</style>" +
                     paragraphs);
      if (byHand) {
        d->BeginPaging(40, 25, false, 0);
        for (int page = 0; page < 100 && d->NextPage(0); ++page)
          if (page == 1) c.Edit(*d);
        d->EndPaging();
      } else {
        d->OnNewPage = [&](THtDocument* D, int Page) {
          if (Page == 2) c.Edit(*D);
          return Page < 100;
        };
        d->GeneratePagesForPrint(40, 25, false, 0);
      }
      EXPECT_EQ(pageWords(*d), c.Expected) << c.Name << (byHand ? ", between NextPage calls" : ", from OnNewPage");
    }
}

namespace {

// Keeps what the tests print in memory while it stands: the process's
// printer writes a PDF into the working folder otherwise.
struct TPrintsKept {
  struct TSink : gdi::TPrintSink {
    int Jobs = 0;
    bool Print(gdi::TPrintJob&) override { return ++Jobs > 0; }
  };
  std::shared_ptr<gdi::TPrintSink> Saved = gdi::GetPrintSink();
  std::shared_ptr<TSink> Sink = std::make_shared<TSink>();
  TPrintsKept() { gdi::SetPrintSink(Sink); }
  ~TPrintsKept() { gdi::SetPrintSink(Saved); }
  TPrintsKept(const TPrintsKept&) = delete;
  TPrintsKept& operator=(const TPrintsKept&) = delete;
};

}  // namespace

// A page handler may end the paging it is asked from: the page it was
// asked for is not made and the print stops there, whatever it answers.
// Starting a paging from it, or asking for a page, is refused: the page
// goes on as if it had not been asked. Ended from the handler, paging went
// on with the freed run and crashed; a paging started there asked the
// handler again without end. Each case acts on page 2 of forty paragraphs,
// three to a page, and the document prints whole again afterwards.
TEST_F(PagedEditTest, PagingCallsFromOnNewPageEndOrAreRefused) {
  String paragraphs;
  for (int i = 0; i < 40; ++i) paragraphs += Utf8ToString("<p>w" + std::to_string(i) + "</p>");
  auto pages = [](int From, int To) {
    std::string out;
    for (int i = From; i <= To; ++i) out += "w" + std::to_string(i) + ((i - From) % 3 == 2 || i == To ? " | " : " ");
    return out;
  };
  struct Case {
    const char* Name;
    std::function<void(THtDocument&)> Call;
    bool Answer;
    std::string Expected;
  };
  const Case cases[] = {
      {"EndPaging", [](THtDocument& D) { D.EndPaging(); }, true, pages(0, 5)},
      {"EndPaging, answering false", [](THtDocument& D) { D.EndPaging(); }, false, pages(0, 5)},
      {"EndPaging then BeginPaging",
       [](THtDocument& D) {
         D.EndPaging();
         D.BeginPaging(40, 25, false, 0);
       },
       true, pages(0, 5)},
      {"BeginPaging", [](THtDocument& D) { D.BeginPaging(40, 25, false, 0); }, true, pages(0, 39)},
      {"GeneratePagesForPrint", [](THtDocument& D) { D.GeneratePagesForPrint(40, 25, false, 0); }, true, pages(0, 39)},
      {"GeneratePagesForPrint on other paper", [](THtDocument& D) { D.GeneratePagesForPrint(0, 0, false, 0); }, true,
       pages(0, 39)},
      {"NextPage", [](THtDocument& D) { D.NextPage(0); }, true, pages(0, 39)},
      {"Print", [](THtDocument& D) { D.Print(nullptr); }, true, pages(0, 39)},
  };
  for (const Case& c : cases) {
    const TPrintsKept kept;
    auto d = Print(u"<style>body{margin:0;font:10px/1 Ahem} p{margin:0 0 10px}</style>" + paragraphs);
    int asked = 0;
    d->OnNewPage = [&](THtDocument* D, int Page) {
      ++asked;
      if (Page == 2) c.Call(*D);
      return Page != 2 || c.Answer;
    };
    d->GeneratePagesForPrint(40, 25, false, 0);
    EXPECT_EQ(pageWords(*d), c.Expected) << c.Name;
    EXPECT_LT(asked, 30) << c.Name;
    EXPECT_EQ(kept.Sink->Jobs, std::string(c.Name) == "Print" ? 1 : 0) << c.Name;
    d->OnNewPage = nullptr;
    d->GeneratePagesForPrint(40, 25, false, 0);
    EXPECT_EQ(pageWords(*d), pages(0, 39)) << c.Name << ", printed again";
  }
}

}  // namespace ht::testing

namespace ht::testing {

namespace {

// Paper from the 40 x 25 mm of a label to A4, picked by Pick.
std::pair<float, float> paperOf(uint32_t Pick) {
  static const std::pair<float, float> sizes[] = {{40, 25}, {40, 25}, {60, 40}, {105, 74}, {148, 105}, {210, 297}};
  return sizes[Pick % 6];
}

// How often each word of letters (numbers left out: counters count again
// after an edit) stands on pages From to To (not included).
std::map<std::string, int> wordCounts(const std::vector<std::vector<TPageRun>>& Pages, size_t From, size_t To) {
  std::map<std::string, int> n;
  for (size_t p = From; p < To && p < Pages.size(); ++p)
    for (const TPageRun& r : Pages[p])
      for (const std::string& w : WordsOf(r.Text))
        if (!std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; })) ++n[w];
  return n;
}

// Page printed on W x H mm with its floats going on watched, every run
// drawn, past the paper's sides too.
struct TWatchedPrint {
  std::unique_ptr<THtDocument> Doc;
  std::shared_ptr<TGoingOnFloatWatch> Watch;
};
TWatchedPrint printWatched(const String& Page, float W, float H) {
  TWatchedPrint p{std::make_unique<THtDocument>(THtCanvasGDI::ClassType.PrintCanvasClass()), nullptr};
  p.Doc->Parse(Page);
  p.Watch = WatchGoingOnFloats(*p.Doc, 1000);
  p.Doc->GeneratePagesForPrint(W, H, false, 0);
  Finish(*p.Watch, *p.Doc);
  return p;
}

// Tree edits only: a text or style edit of something printed applies from
// the next page on and leaves the printed words as they were.
TEditSteps treeEdits(std::mt19937& Rng, int Count) {
  static const TEditKind kinds[] = {TEditKind::ekInsert,    TEditKind::ekMove,      TEditKind::ekMoveAcross,
                                    TEditKind::ekDelete,    TEditKind::ekInnerHTML, TEditKind::ekOuterHTML,
                                    TEditKind::ekRich};
  TEditSteps steps = RandomEdits(Rng, Count);
  for (TEditStep& s : steps) s.Kind = kinds[s.B % 7];
  return steps;
}

}  // namespace

class PagedOnNewPageEditTest : public PagedEditTest {
 protected:
  // Pages Page on W x H mm, applying Steps from OnNewPage, one a page from
  // page 1 to 3 on: empty when every word a fresh print document of the
  // final markup prints stands on the pages before the edits or on those
  // after them, and paging took a bounded count of pages; else what differs.
  // Words count wherever the pages draw them, past the paper's sides too:
  // this asks what the edits lose. Whether words stand within the paper
  // is asked of the seed's page and of the page its edits make, each laid
  // out afresh, by the right-edge oracle below, against one page of the
  // paper's width; here floats that follow the rest of one going on stand
  // beside it, where that page has them below it, in the edited paging
  // and in the fresh one alike, but not on the same pages.
  // The page, paper and edits of a seed of the random oracle: four random
  // bodies in a row, so that most papers take a few pages.
  struct TSeeded {
    String Page;
    float W, H;
    TEditSteps Steps;
  };
  static TSeeded Seeded(uint32_t Seed) {
    std::mt19937 rng(Seed);
    TSeeded s;
    s.Page = RandomEditPage(rng);
    const size_t open = s.Page.find(u"<body>") + 6, close = s.Page.rfind(u"</body>");
    const String body = s.Page.substr(open, close - open);
    s.Page.insert(close, body + body + body);
    std::tie(s.W, s.H) = paperOf(rng());
    s.Steps = treeEdits(rng, 4);
    return s;
  }
  std::string Check(const String& Page, const TEditSteps& Steps, float W, float H) {
    auto doc = Print(Page);
    auto other = Print(Page);
    DrawPastTheSides(*doc);
    const int firstPage = Steps.empty() ? 0 : int(Steps[0].C % 3) + 1;
    size_t next = 0;
    int editPage = -1;
    doc->OnNewPage = [&](THtDocument* D, int Page) {
      if (Page >= firstPage && next < Steps.size()) {
        if (editPage < 0) editPage = Page;
        ApplyEdit(*D, *other, Steps[next++]);
      }
      return Page < 1000;
    };
    doc->GeneratePagesForPrint(W, H, false, 0);
    other.reset();
    const String markup = doc->GetOuterHTML();
    auto fresh = Print(markup);
    if (fresh->GetOuterHTML() != markup) return std::string();
    DrawPastTheSides(*fresh);
    fresh->GeneratePagesForPrint(W, H, false, 0);
    const auto pages = AllPageRuns(*doc->Surface);
    const int bound = std::max(editPage, 0) + 2 * fresh->Surface->PageCount() + 5;
    if (int(pages.size()) > bound)
      return std::to_string(pages.size()) + " pages, more than " + std::to_string(bound) + ": " + pageWords(*doc);
    if (editPage < 0) return std::string();
    const auto before = wordCounts(pages, 0, size_t(editPage)), after = wordCounts(pages, size_t(editPage), pages.size());
    // A word is asked for as often as the fresh document prints it, but no
    // more often than one page of the same width holding the whole
    // document shows it: what the fresh paging printed twice (a float's
    // first line on the page it starts on, then again with its rest) is
    // that paging's fault, not one the edits must repeat.
    auto whole = Print(markup);
    DrawPastTheSides(*whole);
    whole->GeneratePagesForPrint(W, 5000, false, 0);
    const auto once = wordCounts(AllPageRuns(*whole->Surface), 0, size_t(-1));
    const auto count = [](const std::map<std::string, int>& M, const std::string& Word) {
      const auto it = M.find(Word);
      return it == M.end() ? 0 : it->second;
    };
    for (auto [w, n] : wordCounts(AllPageRuns(*fresh->Surface), 0, size_t(-1))) {
      n = std::min(n, count(once, w));
      if (count(before, w) + count(after, w) < n)
        return "\"" + w + "\" printed " + std::to_string(count(before, w)) + " + " + std::to_string(count(after, w)) +
               " times, a fresh document " + std::to_string(n) + " (edits from page " + std::to_string(editPage) +
               ")\n  got      " + pageWords(*doc) + "\n  expected " + pageWords(*fresh);
    }
    return std::string();
  }
};

// Shrunk pages of the seeded edit oracle below: an edit from OnNewPage
// among floats that fill a line's width ended paging with pages that
// printed nothing, the rest of the document lost. A float an edit left
// going on from an earlier page, at the top of a page whose content after
// it moved the body down, was laid out again there as though that content
// stood before it: its first block, with no room beside the float it
// began with, moved to the next page, and so on every page, the float
// showing nothing and paging ending before the copies after it. Every
// word a fresh document of the edited markup prints is printed.
TEST_F(PagedOnNewPageEditTest, EditsBesideFloatsLoseNothing) {
  // Four copies of Body: the element marked " T1" is #t1 in the third,
  // the one marked " T4" #t4 in the first.
  const auto copies = [](const std::string& Body) {
    std::string out;
    for (int n = 1; n <= 4; ++n) {
      std::string copy = Body;
      using TMark = std::tuple<std::string, std::string, int>;
      for (const auto& [mark, id, in] : {TMark{" T1", " id=t1", 3}, TMark{" T4", " id=t4", 1}})
        if (const size_t at = copy.find(mark); at != std::string::npos)
          copy.replace(at, mark.size(), n == in ? id : "");
      out += copy;
    }
    return Utf8ToString(out);
  };
  struct Case {
    String Body;
    int EditPage;
    std::function<void(THtDocument&)> Edit;
  };
  const Case cases[] = {
      {u"<p class=f>zz uu vv ww xx yy zz uu vv ww xx yy zz uu vv ww xx yy zz </p><p class=f><li id=t></li></p>"
       u"<p class=f><b data-t=q><li class=x data-t=q>tt </li>ww xx yy zz uu vv ww xx yy zz uu vv ww xx yy zz </b>"
       u"</p>qq ",
       3, [](THtDocument& D) { D.GetElementbyId(u"t")->AddHTML(u"<li></li>"); }},
      {copies("<ul class=w><p T1>rr ss tt </p><ol class='k w'>rr ss tt </ol><ul class=w>rr ss tt </ul>"
              "<ul class=w T4><ul class=a>qq rr ss tt </ul></ul></ul><i class=f data-t=q><li class=b>"
              "<b class=f>uu vv ww xx yy zz rr ss tt </b><div class='k w' data-t=q>qq uu vv ww xx yy zz </div>"
              "</li>uu vv ww xx yy zz </i>"),
       2,
       [](THtDocument& D) {
         TElement* t1 = D.GetElementbyId(u"t1");
         t1->Parent()->DeleteChild(t1);
         D.GetElementbyId(u"t4")->SetOuterHTML(u"<b>nn</b>");
       }},
  };
  for (const Case& c : cases) {
    const String page = String(u"<!DOCTYPE html><html><head><style>body{margin:0;font:10px/1 Ahem} p{margin:4px 0} "
                               u".f{float:left;width:40px} .x{display:flex} :last-child{margin-right:2px} "
                               u".k{display:inline-block} .b{display:block;padding:2px} .a{position:absolute;left:5px} "
                               u"li{counter-increment:n} li::before{content:counter(n) '. '} "
                               u"[data-t]::after{content:'<' attr(data-t) '>'}</style></head><body>") +
                        c.Body + u"</body></html>";
    auto d = Print(page);
    d->OnNewPage = [&](THtDocument* D, int Page) {
      if (Page == c.EditPage) c.Edit(*D);
      return Page < 100;
    };
    d->GeneratePagesForPrint(40, 25, false, 0);
    auto fresh = Print(d->GetOuterHTML());
    fresh->GeneratePagesForPrint(40, 25, false, 0);
    const auto got = wordCounts(AllPageRuns(*d->Surface), 0, size_t(-1));
    for (const auto& [w, n] : wordCounts(AllPageRuns(*fresh->Surface), 0, size_t(-1)))
      EXPECT_GE(got.count(w) ? got.at(w) : 0, n) << StringToUtf8(c.Body) << ": " << w << "\n  got      "
                                                  << pageWords(*d) << "\n  expected " << pageWords(*fresh);
  }
}

// Edits from OnNewPage of content earlier pages printed change the words
// of no page: the boxes are built again in tree order, and the flows
// resume where the pages had left them. A float or absolute box that goes on past a page
// end is carried past the text the page printed after it: rebuilt ahead of
// that text, it was laid out there again on the page after the edit,
// showing nothing, and what it held was lost. A float earlier pages
// printed whole, after content an edit made its flow lay out again, was
// laid out again too: showing nothing, it still took its room, and the
// text beside it moved right, past the paper's edge.
TEST_F(PagedOnNewPageEditTest, EditsOfPrintedContentChangeNoPage) {
  struct Case {
    const char* Name;
    const char16_t* Css;
    const char16_t* Body;
    int EditPage;
    std::function<void(TElement& T)> Edit;
  };
  const Case cases[] = {
      {"a float carried past printed text", u".a{position:absolute} .k{display:inline-block} li::before{content:'1. '}",
       u"<li class=f><div class=a></div><li class=f><ol>uu vv ww</ol></li>"
       u"<span class=k style='height:40px'>xx</span></li><div style='margin-top:16px'><b id=t>ss</b>rr</div>",
       1, [](TElement& T) { T.Parent()->DeleteChild(&T); }},
      {"a float printed whole after an edited box",
       u".x{display:flex} :last-child{margin-right:2px} div:empty{height:6px;border:1px solid} "
       u"li::before{content:counter(n) '. '} [data-t]::after{content:'<' attr(data-t) '>'}",
       u"<li class=f data-t=q></li><li class=f data-t=q><li></li></li><div><span id=t><div></div><span></span>"
       u"</span><div></div></div><li class=f data-t=q><ul></ul><div><li></li><ol></ol><i></i></div></li><div></div>"
       u"<li data-t=q><span><ul data-t=q></ul>qq </span><div class=x><li data-t=q>rr ss tt </li></div></li>",
       3, [](TElement& T) { T.AddHTML(u"<span></span>"); }},
  };
  for (const Case& c : cases) {
    const String page =
        String(u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} .f{float:left;width:40px} ") + c.Css +
        u"</style>" + c.Body;
    auto unedited = Print(page);
    unedited->GeneratePagesForPrint(40, 25, false, 0);
    auto d = Print(page);
    d->OnNewPage = [&](THtDocument* D, int Page) {
      if (Page == c.EditPage) c.Edit(*D->GetElementbyId(u"t"));
      return Page < 100;
    };
    d->GeneratePagesForPrint(40, 25, false, 0);
    EXPECT_EQ(pageWords(*d), pageWords(*unedited)) << c.Name;
  }
}

// Random pages edited before any paging, or between pagings, on paper of
// 40 x 25 mm print as a fresh document of their markup. 100 seeds from 1,
// or TARNWICK_SEEDS from TARNWICK_SEED.
TEST_F(PagedEditTest, RandomEditsOnSmallPaperPrintAsAFreshDocument) {
  const uint32_t first = FirstSweepSeed(), count = SweepSeedCount(100);
  for (uint32_t seed = first; seed < first + count; ++seed) {
    std::mt19937 rng(seed);
    const String page = RandomEditPage(rng);
    const TEditSteps steps = RichThenRandomEdits(rng, 6);
    for (const bool pageFirst : {false, true}) {
      const std::string failure = FailureWithFewestSteps(page, steps, [&](const String& p, const TEditSteps& s) {
        return CheckPagedEdits(p, s, 40, 25, pageFirst);
      });
      if (!failure.empty()) ADD_FAILURE() << "seed " << seed << (pageFirst ? " (paged first)" : "") << ": " << failure;
    }
  }
}

// Tree edits made from OnNewPage during a paging lose nothing, on paper
// from 40 x 25 mm to A4. 100 seeds from 1, or TARNWICK_SEEDS from
// TARNWICK_SEED.
TEST_F(PagedOnNewPageEditTest, RandomEditsFromOnNewPageLoseNothing) {
  const uint32_t first = FirstSweepSeed(), count = SweepSeedCount(100);
  for (uint32_t seed = first; seed < first + count; ++seed) {
    const TSeeded s = Seeded(seed);
    const std::string failure = FailureWithFewestSteps(
        s.Page, s.Steps, [&](const String& p, const TEditSteps& steps) { return Check(p, steps, s.W, s.H); });
    if (!failure.empty()) ADD_FAILURE() << "seed " << seed << " on " << s.W << " x " << s.H << " mm: " << failure;
  }
}

// Edits of every kind from OnNewPage, seeded, before, at and after the
// print position, on thirty one-line paragraphs three to a page: the pages
// must hold what a model of the paging holds. What earlier pages printed
// stays as printed (an edit of class or style there changes no page, and a
// deletion there moves nothing); the rest prints as edited. New content
// among printed paragraphs (one inserted, new text, new inner or outer
// markup, markup put into one, generated content with the text after it)
// prints at the print position, before what no page printed yet. The
// handler also calls the paging's own methods: EndPaging makes the page it
// was asked for the last, and starting a paging or asking for a page from
// there is refused. Runs under the sanitizers: nothing is read after its
// deletion.
TEST_F(PagedEditTest, RandomEditsOfEveryKindFromOnNewPage) {
  enum TKind {
    kText,
    kTextNode,
    kClass,
    kStyle,
    kAttribute,
    kInner,
    kOuter,
    kInsert,
    kDelete,
    kInsertHTML,
    kEndPaging,
    kBeginPaging,
    kGenerate,
    kNextPage,
    kPrint,
    kKinds
  };
  struct TPara {
    std::string Id, Text;  // as the document holds them now
    bool Shown = true, Printed = false;
    bool Done = false;  // given generated content or inner markup: edited no more
  };
  struct TEdit {
    int Page;
    TKind Kind;
    size_t Target;  // into the paragraphs, by place in the model
    std::string Word;
  };
  const TPrintsKept kept;
  const uint32_t first = FirstSweepSeed(), count = SweepSeedCount(60);
  for (uint32_t seed = first; seed < first + count; ++seed) {
    std::mt19937 rng(seed);
    std::vector<TPara> model;
    String body;
    for (int i = 0; i < 30; ++i) {
      model.push_back({"p" + std::to_string(i), "w" + std::to_string(i)});
      body += Utf8ToString("<p id=p" + std::to_string(i) + ">w" + std::to_string(i) + "</p>");
    }
    auto d = Print(u"<style>body{margin:0;font:10px/1 Ahem} p{margin:0 0 10px} .h{display:none}"
                   u" p[data-t]:before{content:attr(data-t) ' '}</style>" +
                   body);
    std::vector<TEdit> edits;
    const int n = int(rng() % 3) + 1;
    int page = 0;
    for (int i = 0; i < n; ++i) {
      page += int(rng() % 3) + 1;
      edits.push_back({page, TKind(rng() % kKinds), size_t(rng()), "n" + std::to_string(i)});
    }
    std::string log, expected;
    size_t next = 0;
    int modelPage = 0;
    bool ended = false;
    // The model prints a page: the next three paragraphs shown and not
    // printed, in order.
    auto printPage = [&] {
      int taken = 0;
      std::string words;
      for (TPara& p : model)
        if (!p.Printed && taken < 3) {
          p.Printed = true;
          if (!p.Shown) continue;
          words += p.Text + " ";
          ++taken;
        }
      if (!words.empty()) expected += words + "| ";
      return !words.empty();
    };
    d->OnNewPage = [&](THtDocument* D, int Page) {
      for (; modelPage < Page; ++modelPage) printPage();
      while (next < edits.size() && edits[next].Page == Page) {
        const TEdit& e = edits[next++];
        std::vector<size_t> targets;
        for (size_t i = 0; i < model.size(); ++i)
          if (!model[i].Done) targets.push_back(i);
        if (targets.empty()) continue;
        const size_t i = targets[e.Target % targets.size()];
        TPara& p = model[i];
        TElement* el = D->GetElementbyId(Utf8ToString(p.Id));
        const String word = Utf8ToString(e.Word);
        log += " page " + std::to_string(Page) + ": " + "kind " + std::to_string(int(e.Kind)) + " on " + p.Id +
               (p.Printed ? " (printed)" : "") + ";";
        switch (e.Kind) {
          // New text of a printed paragraph prints at the print position,
          // as new markup does.
          case kText:
            el->SetInnerText(word);
            p.Text = e.Word;
            p.Done = p.Done || p.Printed;
            p.Printed = false;
            break;
          case kTextNode:
            el->GetNode(0)->SetContent(word);
            p.Text = e.Word;
            p.Done = p.Done || p.Printed;
            p.Printed = false;
            break;
          case kClass:
            el->SetAttribute(u"class", u"h");
            p.Shown = false;
            break;
          case kStyle:
            el->SetAttribute(u"style", u"display:none");
            p.Shown = false;
            break;
          // Content new to a printed paragraph prints at the print position,
          // without the words printed before: the generated text (which ends
          // in its space), new markup in its place.
          case kAttribute:
            el->SetAttribute(u"data-t", word);
            p.Text = p.Printed ? e.Word + " " : e.Word + "  " + p.Text;
            p.Printed = false;
            p.Done = true;
            break;
          case kInner:
            el->SetInnerHTML(u"<b>" + word + u"</b>");
            p.Text = e.Word;
            p.Printed = false;
            p.Done = true;
            break;
          case kOuter:
            p.Id = "o" + std::to_string(next);
            el->SetOuterHTML(Utf8ToString("<p id=" + p.Id + ">" + e.Word + "</p>"));
            p.Text = e.Word;
            p.Shown = true;
            p.Printed = false;
            break;
          case kInsert: {
            TElement* made = D->CreateElement(u"p").release();
            D->BodyElement->InsertBefore(el, made);
            made->SetAttribute(u"id", Utf8ToString("q" + std::to_string(next)));
            made->SetInnerText(word);
            model.insert(model.begin() + std::ptrdiff_t(i), TPara{"q" + std::to_string(next), e.Word});
            break;
          }
          case kDelete:
            D->DeleteChild(el);
            if (!p.Printed) model.erase(model.begin() + std::ptrdiff_t(i));
            else p.Id.clear();
            break;
          // Put before a printed paragraph's words, new markup prints alone.
          case kInsertHTML:
            el->InsertHTML(u"<b>" + word + u"</b> ");
            p.Text = p.Printed ? e.Word : e.Word + "  " + p.Text;
            p.Done = p.Done || p.Printed;
            p.Printed = false;
            break;
          case kEndPaging:
            D->EndPaging();
            ended = true;
            break;
          case kBeginPaging: D->BeginPaging(40, 25, false, 0); break;
          case kGenerate: D->GeneratePagesForPrint(0, 0, false, 0); break;
          case kNextPage: D->NextPage(0); break;
          case kPrint: D->Print(nullptr); break;
          case kKinds: break;
        }
      }
      // A deleted printed paragraph is no target for a later edit.
      std::erase_if(model, [](const TPara& P) { return P.Id.empty(); });
      return Page < 100;
    };
    d->GeneratePagesForPrint(40, 25, false, 0);
    for (; !ended && modelPage < 100 && printPage(); ++modelPage) {
    }
    EXPECT_EQ(pageWords(*d), expected) << "seed " << seed << ":" << log;
  }
}

// Each row: a seed of the oracle above and the fewest steps that once lost
// words. A box all of whose content earlier pages printed, laid out again
// after an edit, shows nothing; as a block that shows nothing on its page
// it was moved to the next page, page after page, and what followed it
// was never printed. Content an edit moved on from printed pages prints
// again where it went: two pages holding only that counted as pages that
// print nothing new and ended paging, the rest of the document unprinted
// (56960). A float met inside a word an edit joined to the text before it
// was placed beside that text at the top of the page, the word's rest then
// found no room beside it and the line went below it, past the page end:
// moved on with the line, the float took the top of every page after, and
// the line was never printed (17438). A float met on a line holding
// nothing yet but an inline box of no height on its page (the rest of one
// earlier pages printed) and finding no room beside it stood at the
// line's top, not below the line's strut: the line went below it, past
// the page end, and so on every page after (10955). An inline block an
// edit moved beside one going on from an earlier page stood lower on their
// line than where it was laid out, and the float it held showed lines past
// the page end, taken for printed (17420).
TEST_F(PagedOnNewPageEditTest, SequencesThatOnceLostWords) {
  struct Case {
    uint32_t Seed;
    TEditSteps Steps;
  };
  const Case cases[] = {
      {9205,
       {{TEditKind(1), 3509298414u, 498635712u, 399163713u},
        {TEditKind(2), 2512129460u, 579607499u, 852315497u},
        {TEditKind(3), 1050581777u, 2999092442u, 2994681499u},
        {TEditKind(1), 494426735u, 269178008u, 3985774474u}}},
      {49766,
       {{TEditKind(1), 862353727u, 3962077526u, 853481254u},
        {TEditKind(2), 966947935u, 167296292u, 1768250066u},
        {TEditKind(1), 3556995077u, 2773820050u, 1182534283u}}},
      {89610,
       {{TEditKind(8), 4034748145u, 871961704u, 1616612147u},
        {TEditKind(3), 2718133948u, 2678231496u, 1867415505u},
        {TEditKind(3), 4022514897u, 1027957682u, 3269036402u},
        {TEditKind(0), 1716146490u, 2674218421u, 160199800u}}},
      {56960, {{TEditKind(1), 1358731560u, 3108318543u, 3689800172u}}},
      {17438,
       {{TEditKind(12), 586451234u, 2522815511u, 3530562860u},
        {TEditKind(8), 2262767447u, 1506706738u, 656595711u}}},
      {10955,
       {{TEditKind(8), 496055308u, 2914701886u, 430971531u},
        {TEditKind(1), 2272931627u, 1130438261u, 845107969u},
        {TEditKind(8), 736180117u, 28735131u, 4158479373u},
        {TEditKind(12), 2366663178u, 3395700160u, 3565319701u}}},
      {17420,
       {{TEditKind(1), 847863961u, 3762109632u, 3241758391u},
        {TEditKind(0), 1404993283u, 1657143635u, 1232747470u}}},
  };
  for (const Case& c : cases) {
    const TSeeded s = Seeded(c.Seed);
    EXPECT_EQ(Check(s.Page, c.Steps, s.W, s.H), "") << "seed " << c.Seed;
  }
}

// Shrunk pages of the right-edge oracle below, each printed on W x H mm:
// no word stands past the paper's right edge, as none does on one page of
// that width holding the whole page. The rest of a float that goes on
// from an earlier page was placed afresh at the left edge, and a float
// after it, which stands below it on the tall page, found room beside it
// and stood further right, its word past the edge. A row marked Explained
// may have words past the edge where the rest of a float keeps its x, as
// the paging explains them (TextPushedPastTheEdgeBesideAFloatsRestIsExplained).
TEST_F(PagedTest, ShrunkPagesPrintNoWordPastTheRightEdge) {
  struct Case {
    const char* Name;
    const char16_t* Body;
    float W, H;
    bool Explained = false;
  };
  const Case cases[] = {
      {"a float going on keeps its x",
       u"<div class=f>aa</div><div class=f>bb cc dd ee ff gg hh ii jj kk</div>"
       u"<div class=f style='width:50px'>qqqqqqqqqq</div>",
       40, 25},
      // Going on only for the absolute box it holds, a float has no rest
      // of its own to keep in place: kept at its x, it pushed the next
      // float right and that float's list past the edge.
      {"a float going on for its absolute box only",
       u"<style>.a{position:absolute;left:5px} li{counter-increment:n} li::before{content:counter(n) '. '}</style>"
       u"<li class='f'></li><li class='f'><li class='a'>tt qq rr ss tt </li></li><li></li>"
       u"<li class='f'><ul>qq </ul></li>",
       40, 25},
      // Carried to the next page only for the absolute box it holds, a
      // list item took its min-height there again, and the float put off
      // to that page stood beside it, its word past the edge.
      {"a float going on for its absolute box only takes no room on the next page",
       u"<style>.a{position:absolute;width:40px}</style><div>c0</div>"
       u"<li class=f><div class=a>a0 a1 a2 a3 a4 a5 a6 a7</div></li><div>c1</div><div>c2</div><div>c3</div>"
       u"<div>c4</div><div>c5</div><div class=f style='width:70px'>b0 bbbbbbbbbbbb</div>",
       40, 25},
      // A float placed below one cut at the page end, whose first line
      // crosses that end, shows nothing on the page and moves to the next
      // with what follows it. Kept on the page, it still took its room
      // there, and the last line of the text beside the first float went
      // past the edge; on the next page that text stands beside the first
      // float's rest with the second float below it.
      {"a float that shows nothing on its page takes no room there",
       u"<div class=f>aa bb cc dd ee ff gg hh</div><div class=f style='width:120px'>qq</div>"
       u"<div style='padding-top:2px'>aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr</div>",
       40, 25, true},
      // The next page resumed the body's flow at the end of the empty
      // inline, which the page had printed: its right margin came first on
      // the new page's line, and the rest of the block stood after it.
      {"a block after an empty inline goes on at its own x",
       u"<span style='margin-right:60px'></span>"
       u"<div>aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt uu vv ww xx yy zz</div>",
       40, 25},
      // A line the page end moves on whole, where the rest of an inline
      // box on it will go on again, begins the next page as it began on
      // the page before: the box's place on it is noted there too. Taken
      // for the rest of a line cut in the middle, it noted none, the box's
      // rest stood at the line's start on the page after, and the long
      // word that follows it on the tall page's next line stayed beside
      // it, past the edge.
      {"the rest of an inline box on a line moved on whole keeps its place",
       u"<div style='margin-left:50px;width:110px'><div style='height:60px'></div>a "
       u"<span style='display:inline-block;width:30px'><span style='display:inline-block;height:58px;width:20px'>"
       u"</span> bb</span> zzzzzz</div>",
       40, 25},
      // An inline box cut at the page end at the start of a line beside a
      // float keeps that place on the pages after the float has ended, as
      // the box does on one tall page. Put at the line's start there, its
      // rest left the word after it room on its line, where the tall page
      // wraps it, and the word stood past the edge.
      {"the rest of an inline box that stood beside a float keeps its place after the float",
       u"<div style='margin-left:161px;width:60px'><div style='float:left;width:19px'>a1 a2 a3 a4 a5 a6 a7 a8 a9 a10 "
       u"a11 a12 a13 a14 a15</div>bb <span style='display:inline-block;width:24px'>c1 c2 c3 c4 c5 c6 c7 c8 c9 c10 "
       u"c11 c12 c13 c14 c15 c16 c17 c18 c19 c20 c21 c22 c23 c24 c25 c26 c27 c28 c29 c30 c31 c32 c33 c34 c35</span> zz"
       u"</div>",
       60, 40},
      // An empty float whose box ends on the page, only its bottom margin
      // reaching past the end, stays there, the margin cut off by the page
      // end. Moved to the next page, it took the left edge there, and the
      // flex container after it, below it on the tall page, stood beside
      // it, its list's text pushed past the edge.
      {"a float only whose bottom margin passes the page end stays",
       u"<div style='height:50px'></div>aa bb cc<p class=f></p><ol style='display:flex'><ul>rr</ul></ol>", 40, 25},
      // A float whose content goes on (a list item floated inside it moved
      // on whole) takes its side down to the page end: ending with its
      // content on the page, it let the last float stand beside it below
      // that, where the tall page has it below the float's whole height,
      // and that float's list padding pushed its word past the edge.
      {"a float going on takes its side down to the page end",
       u"<style>li{counter-increment:n} li::before{content:counter(n) '. '} [data-t]::after{content:'<>'}</style>"
       u"<span class=f>tt</span><b class=f>zz</b><span class=f>uu vv ww zz rr qq ss</span>"
       u"<b class=f>uu vv ww xx yy zz<li class=f><li data-t=q>rr ss tt qq </li></li></b>"
       u"<span class=f><ol><ol>vv</ol></ol></span>",
       60, 40},
      // So does a float whose line calling a footnote moves on with the
      // note, finding no room above it: ending with its last line here, it
      // left the text beside it the width of its box below that line, and
      // the text's lines ran past the edge.
      {"a float whose line calling a note moves on takes its side down to the page end",
       u"<div style='width:200px'><div style='float:right;width:120px'>a0<br>a1<br>a2<span style='float:footnote'>"
       u"n1<br>n2<br>n3<br>n4</span><br>a3<br>a4<br>a5</div>b1 b2 b3 c1 c2 c3 d1 d2 d3 e1 e2 e3 f1 f2 f3 g1 g2 g3</div>",
       40, 25},
      // Floats cut at the page end by their own lines reach it with their
      // last line and hold nothing more: holding the few pixels below
      // that line too, they sent the line of the inline boxes wrapping
      // them, and two of them, to the next page, after the first one's
      // rest, and the nowrap float beside them past the edge.
      {"floats cut by their own lines hold no more of the page",
       u"<style>[data-t]::after{content:'<' attr(data-t) '>'}</style><i data-t=q><i class=f>zz</i></i>"
       u"<i data-t=q><i class=f>ww</i></i><i data-t=q><i class=f>rr ss tt rr tt <b>uu vv ww xx yy zz</b></i></i>"
       u"<i style='white-space:nowrap'><i class=f>uu vv ww xx yy</i></i>",
       60, 40},
      // The first float reaches a pixel into the word's line, which the
      // line lets pass; the second, met after the word, is placed at the
      // line's top right of the first and leaves the line too narrow for
      // the word. The third passes the page end and ends the line before
      // it: the line moves down to where it fits, as it does when text
      // follows. Ended where it stood, its word ran past the edge.
      {"a line narrowed by a float at its top, ended by one moving on, moves down",
       u"<div class=f style='height:31px'></div><div style='height:30px'></div>bbbbbbb"
       u"<div class=f style='height:10px'></div><div class=f style='height:30px'></div> qq",
       40, 25},
      // A float going on only for the absolute box it holds, its text and
      // bottom edges all on the page, has nothing left for the next one.
      // Its rest took the float's bottom padding and margin again there,
      // or those of the block holding its text, and the float put off to
      // that page stood beside it, its word past the edge.
      {"the rest of a float going on for its absolute box only has no edges",
       u"<div class=f style='width:150px'>pp</div><div class=f style='padding-bottom:2px;margin-bottom:10px'>"
       u"a0 a1 a2 a3 a4 a5 a6 a7 a8 a9<div style='position:absolute;width:10px'>q q q q q q q q q q q q q q q q q q q q"
       u"</div></div><div class=f style='width:150px'>bbbbbbbbbbbbbbbbbb</div>",
       60, 40},
      {"the rest of a block in a float going on for its absolute box only has no edges",
       u"<div class=f style='width:150px'>pp</div><div class=f><div style='padding-bottom:2px;margin-bottom:10px'>"
       u"a0 a1 a2 a3 a4 a5 a6 a7 a8 a9<div style='position:absolute;width:10px'>q q q q q q q q q q q q q q q q q q q q"
       u"</div></div></div><div class=f style='width:150px'>bbbbbbbbbbbbbbbbbb</div>",
       60, 40},
      // A float whose content all shows on its first page, but not the
      // height set on it, goes on with the rest of that height. Taken for
      // finished, it took no room on the next page: the lines there ran
      // across its place, past the edge.
      {"the rest of an empty float of a set height takes its room",
       u"<div style='width:200px'><div style='float:right;width:160px;height:100px'></div>"
       u"aa bb cc dd ee ff gg hh ii jj kk</div>",
       40, 25},
      {"the rest of a float of a set height holding text takes its room",
       u"<div style='width:200px'><div style='float:right;width:160px;height:100px'>q</div>"
       u"aa bb cc dd ee ff gg hh ii jj kk</div>",
       40, 25},
      // So does one whose own content shows on its first page but an
      // absolute box it holds goes on: carried to the next page only for
      // that box, it took no room there.
      {"the rest of a float of a set height holding an absolute box going on takes its room",
       u"<div style='width:200px'><div style='float:right;width:160px;height:100px'>"
       u"<div style='position:absolute;width:0'>q q q q q q q q q q q q</div></div>"
       u"aa bb cc dd ee ff gg hh ii jj kk</div>",
       40, 25},
      // A block of a set height in a float, passing the page end, is cut
      // there as one in the flow is: the float's rest on the next page
      // holds the rest of that height. Ended on its first page, the block
      // left the float's rest only the line after it, and the lines below
      // that ran across the float's place, past the edge.
      {"the rest of a block of a set height in a float takes its room",
       u"<div style='width:200px'><div style='float:right;width:100px'><div style='height:150px'></div>q</div>"
       u"aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt uu vv ww xx yy zz</div>",
       40, 25},
      // An inline box the page end cuts, on a line its height narrows
      // beside a float, goes on at the start of a line the float no longer
      // narrows: that line still ends where the cut one did, and the word
      // one tall page wraps below the box wraps there too. Given the whole
      // width, the line took the word in, past the edge.
      {"the rest of a line a page end cut keeps its end beside a float that ended",
       u"<div style='width:200px'><div style='float:right;width:60px;height:1px'></div>"
       u"<span style='display:inline-block;width:130px'><div style='height:100px'></div></span> zz</div>",
       40, 25},
      // A float too wide to stand beside the text before it on its line
      // is placed below the line; crossing the page end there, it goes on
      // to the next page, and the line stays on this one, the text after
      // the float too. Ended before the float, the line sent that text on
      // with it, to stand beside it there, past the edge.
      {"a float placed below its line keeps the line's text on the page",
       u"<div style='width:200px'><div style='height:50px'></div>"
       u"aaaaa <div style='float:left;width:150px;height:20px'></div>bb cc</div>",
       40, 25},
      {"a float placed below the floats at its line's top keeps the line's text on the page",
       u"<div style='width:200px'><div style='height:40px'></div><div style='float:right;width:100px;height:10px'>"
       u"</div><div style='float:left;width:150px;height:20px'></div>bb cc</div>",
       40, 25},
      // Not on the line of the rest of an inline box an earlier page cut:
      // whole on one tall page, that box's line reaches down to the float
      // and the text after it wraps below, beside the float. The rest is
      // shorter; with the float kept there, that text stayed beside the
      // rest, past the edge.
      {"a float placed below the rest of a cut inline box moves on with the text after it",
       u"<div style='width:200px'><span style='display:inline-block;height:55px;width:121px'>"
       u"aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa</span> "
       u"<div style='float:left;width:100px'>b b b b b b b b b</div> cc</div>",
       40, 25},
      // A block carried past what follows it, going on only for its float:
      // the inline box after it, cut at the page end, ended its line there,
      // which was measured at its top only; the float starting lower, beside
      // the box, left it no room, and it stood past the edge where one tall
      // page lowers it below the float.
      {"an inline box after a block carried for its float meets the float over its height",
       u"<style>.k{display:inline-block} .x{display:flex} :last-child{margin-right:2px}</style>"
       u"<div><ol>zz</div><p class='k'><ol><span></ol><ul><ol>uuvvwwxx yyzzqquu vvwwxx yy zz</ol>"
       u"uuvv ww xx yy zz</ul>qq<div><p class='x'><ol class='f'></div>"
       u"<span class='k'><b>zz<ul><ol>vvwwxx yy zz</ol>qq</ul><div></div></span>",
       60, 40},
      // A float too wide for the room beside a float going on stands below
      // that float's rest on the next page, within the height of the line
      // after the rest: the line is too wide to stand beside both and moves
      // below the lower one. Measured beside the rest alone, it stood
      // beside the lower float, past the edge.
      {"a line reaching from beside a float's rest into a float below it",
       u"<div style='height:40px'></div><div class=f style='width:80px'>a0 a1 a2 a3 a4 a5 a6 a7 a8</div>"
       u"<div style='padding-left:40px'>xx <span><span class=f style='width:80px'>bb</span>qq</span></div>",
       40, 25},
      // A block of a set height whose content overflows it is carried past
      // what follows it, and its rest leads the flow on the next page: the
      // rest of an inline box the page end cut after it keeps its place
      // there all the same. Put at the line's start, it left the word after
      // it room on its line, past the edge, where one tall page wraps it.
      {"the rest of an inline box after a block carried for its overflow keeps its place",
       u"<div style='width:200px'><div style='height:20px'><div style='height:150px'></div></div>aa "
       u"<span style='display:inline-block;width:130px'><div style='height:100px'></div></span> zzzzz</div>",
       40, 25},
  };
  for (const Case& c : cases) {
    const String page =
        String(u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} .f{float:left;width:40px}</style>") + c.Body;
    const auto tall = printWatched(page, c.W, 5000);
    ASSERT_TRUE(WordsPastRightEdge(*tall.Doc).empty()) << c.Name;
    const auto paper = printWatched(page, c.W, c.H);
    if (c.Explained)
      EXPECT_TRUE(ExplainWordsPastRightEdge(*paper.Doc, *paper.Watch, *tall.Watch).Unexplained.empty())
          << c.Name << "\n  " << pageWords(*paper.Doc);
    else
      EXPECT_TRUE(WordsPastRightEdge(*paper.Doc).empty()) << c.Name << "\n  " << pageWords(*paper.Doc);
  }
}

// Floats side by side, then a paragraph whose top margin joins the
// body's: the margin moves the body, and the floats, down on the page, and
// each float is laid out again there. It took its run's x on the line, the
// left edge, not the x the float map gave it: the second float was drawn
// over the first, and its rest on the next page stood at the left edge too.
TEST_F(PagedTest, FloatsMovedDownWithTheBodyKeepTheirX) {
  auto d = Print(u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} p{margin:4px 0} .f{float:left;width:40px}"
                 u"</style><div class=f>aa</div><div class=f>bb cc dd ee ff gg hh ii jj kk</div><p>xxxxxxxxxx</p>");
  d->GeneratePagesForPrint(40, 25, false, 0);
  const auto pages = AllPageRuns(*d->Surface);
  ASSERT_EQ(pages.size(), 2u) << pageWords(*d);
  ASSERT_FALSE(pages[0].empty());
  ASSERT_EQ(pages[0][0].Text, "aa");
  const float second = pages[0][0].R.Left + 40;
  for (const auto& page : pages)
    for (const TPageRun& r : page) {
      if (r.Text.size() != 2 || r.Text == "aa") continue;
      EXPECT_EQ(r.R.Left, second) << r.Text << ": " << pageWords(*d);
    }
}

// A float met after the text of a line near the page end is placed beside
// it, then passes the page end and moves to the next page with what
// follows it. The room it took on the line is given back: kept, the text
// before it stood right of a float the page does not print, and a longer
// line beside it ran past the paper's edge.
TEST_F(PagedTest, ALineTakesBackTheRoomOfAFloatThatMovesOn) {
  auto d = Print(u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} .f{float:left;width:40px}</style>"
                 u"<div style='height:50px'></div>aa bb<div class=f style='height:30px'>ff</div> cc");
  d->GeneratePagesForPrint(40, 25, false, 0);
  const auto pages = AllPageRuns(*d->Surface);
  ASSERT_EQ(pages.size(), 2u) << pageWords(*d);
  ASSERT_EQ(pages[0].size(), 1u) << pageWords(*d);
  EXPECT_EQ(pages[0][0].Text, "aa bb");
  EXPECT_EQ(pages[0][0].R.Left, 15) << pageWords(*d);
}

// A float of a set height that ends on the page stays there, beside the
// line it was met on, though its content (an inline block taller than the
// room left) goes on past the page end: its box takes its room on this
// page as on one tall page. Moved on as a float that shows nothing on its
// page is, it took the text after it along, and the lines of the next
// page broke otherwise, past the paper's edge in a box wider than it.
TEST_F(PagedTest, AFloatOfASetHeightEndingOnThePageStaysThoughItsContentGoesOn) {
  auto d = Print(u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} .f{float:left;width:40px}</style>"
                 u"<div style='height:50px'></div>aa<div class=f style='height:1px'>"
                 u"<span style='display:inline-block;width:10px;height:30px'></span></div> bb cc");
  d->GeneratePagesForPrint(40, 25, false, 0);
  const auto pages = AllPageRuns(*d->Surface);
  ASSERT_FALSE(pages.empty());
  std::string first;
  for (const TPageRun& r : pages[0]) first += r.Text;
  EXPECT_EQ(first, "aa bb cc") << pageWords(*d);
  EXPECT_EQ(pages[0][0].R.Left, 55) << pageWords(*d);
}

// A float whose line the page end cuts at an inline box (the box's lines
// overflowing its height), the rest of that line and what follows it going
// on to the next page, takes its side of the page down to the page end, as
// its rest takes it on the next page: ending with the box's height, it
// left the lines beside it the whole width of their box below the box,
// where one tall page has them beside the float's next line, and they
// broke otherwise (past the paper's edge in a box wider than the paper).
TEST_F(PagedTest, AFloatWhoseLineIsCutAtAnInlineBoxHoldsItsSideToThePageEnd) {
  const String page =
      u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem}</style><div style='width:130px'>"
      u"<div style='float:right;width:40px'><span style='display:inline-block;height:10px;width:40px'>"
      u"q1 q2 q3 q4 q5 q6 q7 q8</span> r1</div>a1 a2 a3 a4 a5 a6 a7 a8 a9 b1 b2 b3</div>";
  auto lines = [&](float Height) {
    auto d = Print(page);
    d->GeneratePagesForPrint(40, Height, false, 0);
    std::string out;
    for (const TPageRun& r : PageRuns(*d->Surface, 0))
      if (r.Text[0] == 'a' || r.Text[0] == 'b') out += r.Text + " | ";
    return out;
  };
  EXPECT_EQ(lines(25), lines(5000));
}

// A float breaks after its first lines at a page end and its rest goes on
// at its x on the next page; the floats after it stand beside that rest,
// as high as they fit, where on one tall page they stand below the float,
// the text before them taking the height the page end left unused. The
// last one's list padding pushes its text past its own width, and now
// past the paper's edge: the floats, not the paging, put it there, and the
// oracle below lets it stand. (A browser keeps this float whole for the
// next page and its floats below it: another break, by the same rules.)
// So does a rest that moves with its container: a block that hides its
// overflow, beside a float that ends on the first page, moves to the left
// edge on the next, as a browser moves it, and the float inside the flex
// container it holds goes on at its x within the container; the list after
// it stands beside its rest there, below it on the tall page, and the
// list's padding pushes its text past the edge. (A flex container standing
// beside the float itself keeps the width it had there, and the list finds
// no room beside the rest.)
TEST_F(PagedTest, TextPushedPastTheEdgeBesideAFloatsRestIsExplained) {
  struct Case {
    const char* Name;
    const char16_t* Page;
    const char* Past;  // the word past the edge
  };
  const Case cases[] = {
      {"floats beside a rest at its x",
       u"<!DOCTYPE html><style>@page{margin-right:2px} body{margin:0;font:10px/1 Ahem} p{margin:4px 0}"
       u" .k{display:inline-block} .b{display:block;padding:2px} .f{float:left;width:40px} p:only-child{height:30px}"
       u" :last-child{margin-right:2px} li{counter-increment:n} li::before{content:counter(n) '. '}"
       u" [data-t]::after{content:'<' attr(data-t) '>'}</style>"
       u"<span class=k></span><ol class=b data-t=q>zz <p></p></ol><li class=f>qq uu vv ww xx yy zz rr ss tt</li>"
       u"<span class=k><p></p></span><ol class=b data-t=q>uu vv ww xx yy zz <ul class=f></ul><p>qq</p></ol>"
       u"<li class=f></li><li class=f></li><ul class=f><ul class=k>tt</ul></ul>",
       "tt"},
      {"a rest that moves with its container",
       u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} .f{float:left;width:40px} .p{padding-left:40px}"
       u"</style><div style='height:70px'></div><i class=f>qq rr tt</i>qq<div style='overflow:hidden'>"
       u"<div class=p style='display:flex'><div class='f p'>rr ss tt uu vv ww</div><div class=p><div class=p>yy</div>"
       u"</div></div></div>",
       "yy"},
      // The same in lists, whose margins the flex container's rest leaves
      // out at the next page's top: its runs are told by where they are
      // drawn there, not by the place layout counts with the margin.
      {"a rest in a flex container with a top margin",
       u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} .f{float:left;width:40px}</style>"
       u"<div style='height:60px'></div><i class=f>qq rr tt</i>qq<div style='overflow:hidden'><ul style='display:flex'>"
       u"<ul class=f>rr ss tt uu vv ww</ul><ul><ul>yy</ul></ul></ul></div>",
       "yy"},
  };
  for (const Case& c : cases) {
    const auto tall = printWatched(c.Page, 60, 5000);
    ASSERT_TRUE(WordsPastRightEdge(*tall.Doc).empty()) << c.Name << ": " << pageWords(*tall.Doc);
    const auto paper = printWatched(c.Page, 60, 40);
    ASSERT_GE(paper.Watch->Pages.size(), 2u) << c.Name;
    EXPECT_EQ(paper.Watch->Pages[1], TGoingOnFloats::KeptX) << c.Name;
    EXPECT_EQ(WordsPastRightEdge(*paper.Doc).count(c.Past), 1u) << c.Name << ": " << pageWords(*paper.Doc);
    EXPECT_TRUE(ExplainWordsPastRightEdge(*paper.Doc, *paper.Watch, *tall.Watch).Unexplained.empty()) << c.Name;
  }
}

// A footnote is drawn in the footnote area, not placed beside floats: its
// rest, or a note whose call the page did not print, moves no float. Taken
// for a float whose rest moved, it left every word past the edge on the
// pages after it unexplained: here a float of no width that follows the
// call to the next page stands at the right edge there, without the float
// it stood against, its text past the edge, as paging placed it.
TEST_F(PagedTest, AFootnoteGoingOnIsNoFloatWhoseRestMoved) {
  const String page =
      u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem}</style><div style='float:right'> w107 w108 w109 </div> "
      u"<div style='width:0'><span style='float:footnote'> w116 w117 w118 </span> </div> "
      u"<div style='float:right;width:0'> w186 w187 w188 w189 w191 w197 w198 </div>";
  const auto tall = printWatched(page, 40, 5000);
  ASSERT_TRUE(WordsPastRightEdge(*tall.Doc).empty()) << pageWords(*tall.Doc);
  const auto paper = printWatched(page, 40, 25);
  ASSERT_EQ(WordsPastRightEdge(*paper.Doc).count("w198"), 1u) << pageWords(*paper.Doc);
  for (size_t i = 0; i < paper.Watch->Pages.size(); ++i)
    EXPECT_NE(paper.Watch->Pages[i], TGoingOnFloats::Moved) << "page " << i << ": " << pageWords(*paper.Doc);
  EXPECT_TRUE(ExplainWordsPastRightEdge(*paper.Doc, *paper.Watch, *tall.Watch, TPastEdgeReasons::PlacingByPaging)
                  .Unexplained.empty());
}

// Paging places boxes otherwise than one tall page does. A float the page
// end cuts moves to the next page with what follows it; there the float
// after it stands beside it, not below the first, and its list's text,
// pushed past its own width, past the paper's edge (a browser prints it so
// too). A flex box beside a float on the tall page starts the next page
// alone, wider, its lines broken otherwise inside a box wider than the
// paper. A float that moves to the next page whole leaves the line it was
// met in on the page before: fewer lines stand beside it there than on the
// tall page, and a flex box the tall page has below it starts beside it,
// its padded text past the edge (one page of that placing has it there
// too). Each word is drawn where the placing puts it: the content oracle,
// which asks what is lost, lets it stand; the right-edge oracle does not.
TEST_F(PagedTest, WordsPastTheEdgeWherePagingPlacesBoxesAreExplainedByPlacing) {
  const struct {
    const char* Name;
    const char16_t* Body;
    const char* Word;
  } cases[] = {
      {"a float beside the one before it on the next page",
       u"<style>.f{margin-right:2px} ul{margin:10px 0;padding-left:40px}</style><div class=f><ul>aa bb cc dd ee</ul>"
       u"</div><div style='height:62px'></div><div class=f>ff</div><div class=f><ul><ul>gggg</ul></ul></div>",
       "gggg"},
      {"a box no longer beside a float, inside a box wider than the paper",
       u"<style>.k{display:inline-block} .x{display:flex} .b{display:block;padding:2px} p:only-child{height:30px}"
       u" [data-t]::after{content:'<' attr(data-t) '>'}</style><div class=k><p class=f data-t=q>xx yy zz </p>tt"
       u"<b><p></p></b><i class=x><b class=b data-t=q>rr ss tt qq </b><table width=120></table></i></div>",
       "q"},
      {"a box beside a float that moved on whole without the line it was met in",
       u"<div style='height:45px'></div>aaaaaa <div class=f style='height:30px'></div>bbbbbbb ccccccc"
       u"<div style='display:flex'><div style='padding-left:90px'>uu</div></div>",
       "uu"},
  };
  for (const auto& c : cases) {
    const String page =
        String(u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} .f{float:left;width:40px}</style>") + c.Body;
    const auto tall = printWatched(page, 40, 5000);
    ASSERT_EQ(WordsPastRightEdge(*tall.Doc).count(c.Word), 0u) << c.Name << "\n  " << pageWords(*tall.Doc);
    const auto paper = printWatched(page, 40, 25);
    ASSERT_EQ(WordsPastRightEdge(*paper.Doc).count(c.Word), 1u) << c.Name << "\n  " << pageWords(*paper.Doc);
    EXPECT_EQ(ExplainWordsPastRightEdge(*paper.Doc, *paper.Watch, *tall.Watch).Unexplained.count(c.Word), 1u)
        << c.Name;
    EXPECT_EQ(ExplainWordsPastRightEdge(*paper.Doc, *paper.Watch, *tall.Watch, TPastEdgeReasons::PlacingByPaging)
                  .Unexplained.count(c.Word),
              0u)
        << c.Name;
  }
}

// A word printed past the paper's right edge is lost to the reader. Text
// may run past it for reasons of its own (list padding that pushes a
// narrow float's text out, a word wider than its box), but those hold on
// one page of the same width holding the whole document too, and paging
// moves such boxes about (floats that stood beside others start a page).
// A document that one such page shows whole within the paper's width
// prints every word within it on paper too: a word past the edge there was
// laid out where the document does not put it (a box going on from an
// earlier page laid out at another width, say). Only a page where the
// rest of a float going on from an earlier page keeps its x may put one
// there, in a line the tall page holds as it is: floats that follow stand
// beside that rest, where they stand below it on the tall page. Each
// seed's page, and the page its edits make, on the seed's paper. 100
// seeds from 1, or TARNWICK_SEEDS from TARNWICK_SEED.
TEST_F(PagedOnNewPageEditTest, PagesThatFitThePaperWidthPrintNoWordPastItsEdge) {
  const uint32_t first = FirstSweepSeed(), count = SweepSeedCount(100);
  for (uint32_t seed = first; seed < first + count; ++seed) {
    const TSeeded s = Seeded(seed);
    auto edited = Print(s.Page);
    {
      auto other = Print(s.Page);
      for (const TEditStep& step : s.Steps) ApplyEdit(*edited, *other, step);
    }
    for (const String& page : {s.Page, edited->GetOuterHTML()}) {
      const auto tall = printWatched(page, s.W, 5000);
      if (!WordsPastRightEdge(*tall.Doc).empty()) continue;
      const auto paper = printWatched(page, s.W, s.H);
      const auto past = ExplainWordsPastRightEdge(*paper.Doc, *paper.Watch, *tall.Watch).Unexplained;
      if (!past.empty())
        ADD_FAILURE() << "seed " << seed << (page == s.Page ? "" : " edited") << " on " << s.W << " x " << s.H
                      << " mm: \"" << past.begin()->first << "\" past the right edge\n  " << pageWords(*paper.Doc)
                      << "\n" << StringToUtf8(page);
    }
  }
}

// Each row: the seed of a page of the small-paper oracle below and the
// fewest steps that once printed other pages than a fresh document's, on
// paper of 40 x 25 mm, paged before the edits. Boxes an edit leaves alone
// keep their layout from the last paging, where the fresh document lays
// them out anew: whatever that layout left past the page's end (places of
// lines the page did not print) differed between the two. An inline block
// cut at the page end took its baseline from its last line of all, past
// that end, and the line holding it grew by another height in each. With
// no steps at all (10403): the layout before the first page, which prints
// nothing, took a list for going on, and the first page left out its top
// margin, where a paging of the document laid out before kept it.
TEST_F(PagedEditTest, SmallPaperSequencesThatOnceFailed) {
  struct Case {
    uint32_t Seed;
    TEditSteps Steps;
  };
  const Case cases[] = {
      {5105,
       {{TEditKind(12), 2922694819u, 1916315961u, 1078716719u},
        {TEditKind(12), 2205630878u, 2284476880u, 3913082256u},
        {TEditKind(9), 383011502u, 1424936148u, 3878318679u},
        {TEditKind(12), 3814013882u, 3653385100u, 1066794721u},
        {TEditKind(2), 3394867491u, 1225035401u, 1354877590u},
        {TEditKind(7), 1710302510u, 1022670890u, 3711289296u}}},
      {8754,
       {{TEditKind(12), 3705262835u, 2047872935u, 4158022507u},
        {TEditKind(12), 4279669174u, 649600780u, 1409125138u},
        {TEditKind(3), 3668601244u, 647524107u, 1838655344u},
        {TEditKind(13), 3188928810u, 380526373u, 2324855928u}}},
      {16985,
       {{TEditKind(12), 874511519u, 2359942903u, 602280998u},
        {TEditKind(12), 1847261515u, 505058999u, 2323212828u},
        {TEditKind(8), 645957149u, 2282285118u, 4160439516u}}},
      {10403, {}},
  };
  for (const Case& c : cases) {
    std::mt19937 rng(c.Seed);
    EXPECT_EQ(CheckPagedEdits(RandomEditPage(rng), c.Steps, 40, 25, true), "") << "seed " << c.Seed;
  }
}

}  // namespace ht::testing
