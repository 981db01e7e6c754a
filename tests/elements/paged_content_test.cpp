// Paged output loses nothing: every text run of a document reaches exactly
// one page, in document order, whatever cuts the pages (blocks taller than
// a page, tables with repeated headers, floats, footnotes, forced breaks,
// break-inside: avoid); and the PDF made of the pages reads the same.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "backends/canvas_gdi.h"
#include "backends/pdf_exporter.h"
#include "canvas/exporters.h"
#include "canvas/meta_canvas.h"
#include "document/document.h"
#include "platform/core/core_fonts.h"
#include "support/edit_script.h"
#include "support/nested_pages.h"
#include "support/page_text.h"
#include "support/words_past_edge.h"

namespace ht::testing {

namespace {

class PagedContentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { core::FontSystem::UseTestFonts(); }
  static std::unique_ptr<THtDocument> Printed(const std::string& Html) {
    auto d = std::make_unique<THtDocument>(THtCanvasGDI::ClassType.PrintCanvasClass());
    d->Parse(Utf8ToString(Html));
    d->GeneratePagesForPrint(0, 0, false, 0);
    return d;
  }
};

// The words each page shows, unclipped ones only.
std::vector<std::vector<std::string>> pageWords(const THtCanvas& Surface, std::vector<std::string>* Clipped = nullptr) {
  std::vector<std::vector<std::string>> pages;
  for (const auto& runs : AllPageRuns(Surface)) {
    pages.emplace_back();
    for (const TPageRun& r : runs)
      for (const std::string& w : WordsOf(r.Text)) {
        if (!r.Clipped) pages.back().push_back(w);
        else if (Clipped) Clipped->push_back(w);
      }
  }
  return pages;
}

// Html printed on 40 x 25 mm paper; its surface holds the pages.
std::unique_ptr<THtDocument> printedOnSmallPaper(const std::string& Html) {
  auto d = std::make_unique<THtDocument>(THtCanvasGDI::ClassType.PrintCanvasClass());
  d->Parse(Utf8ToString(Html));
  d->GeneratePagesForPrint(40, 25, false, 0);
  return d;
}

// The words of each page of Html printed on 40 x 25 mm paper.
std::vector<std::vector<std::string>> smallPaperPageWords(const std::string& Html) {
  return pageWords(*printedOnSmallPaper(Html)->Surface);
}

// "wFirst wFirst+1 ... wLast": numbered words, so a page's words
// tell where each one printed.
std::string words(int First, int Last, const char* Sep = " ", const char* Letter = "w") {
  std::string s;
  for (int i = First; i <= Last; ++i) s += std::string(i > First ? Sep : "") + Letter + std::to_string(i);
  return s;
}

std::string describe(const std::vector<std::vector<std::string>>& Pages) {
  std::ostringstream s;
  for (size_t i = 0; i < Pages.size(); ++i) {
    s << "page " << i << ":";
    for (const std::string& w : Pages[i]) s << ' ' << w;
    s << '\n';
  }
  return s.str();
}

// A seeded random document; every word of the body is "w" and a number
// counting up in document order, header cells repeat "h" words.
struct TRandomDoc {
  std::mt19937 Rng;
  int Next = 0;
  std::set<int> Notes;  // the numbers of the words inside footnotes
  std::ostringstream Html;
  explicit TRandomDoc(unsigned Seed) : Rng(Seed) {}
  int Pick(int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); }
  std::string Words(int N) {
    std::string s;
    for (int i = 0; i < N; ++i) s += (i ? " w" : "w") + std::to_string(Next++);
    return s;
  }
  // A paragraph of up to Before words, a footnote of up to Note words and
  // up to After words more; the footnote's words are noted.
  void Footnote(int Before, int Note, int After) {
    Html << "<p>" << Words(Pick(1, Before)) << "<span style=\"float:footnote\">";
    const int first = Next;
    Html << Words(Pick(1, Note)) << "</span> ";
    for (int i = first; i < Next; ++i) Notes.insert(i);
    Html << Words(Pick(0, After)) << "</p>";
  }
  void Item() {
    switch (Pick(0, 8)) {
      case 0:  // a block taller than a page, with or without text
        Html << "<div style=\"height:" << Pick(300, 2600) << "px\">" << (Pick(0, 1) ? Words(Pick(1, 8)) : "")
             << "</div>";
        break;
      case 1: {  // a table whose header repeats on every page
        Html << "<table><thead><tr><th>h" << Pick(0, 99) << "</th></tr></thead><tbody>";
        for (int i = Pick(3, 40); i > 0; --i) Html << "<tr><td>" << Words(Pick(1, 4)) << "</td></tr>";
        Html << "</tbody></table>";
        break;
      }
      case 2:  // a float in a paragraph
        Html << "<p>" << Words(Pick(0, 6)) << "<span style=\"float:left;width:120px\">" << Words(Pick(1, 6))
             << "</span>" << Words(Pick(1, 30)) << "</p>";
        break;
      case 3:  // a footnote
        Footnote(20, 5, 20);
        break;
      case 4:  // a forced break
        Html << "<div style=\"page-break-before:always\">" << Words(Pick(1, 10)) << "</div>";
        break;
      case 5:  // paragraphs kept together
        Html << "<div style=\"page-break-inside:avoid\">";
        for (int i = Pick(1, 4); i > 0; --i) Html << "<p>" << Words(Pick(1, 25)) << "</p>";
        Html << "</div>";
        break;
      default:
        Html << "<p>" << Words(Pick(1, 60)) << "</p>";
    }
  }
  // Inline boxes among text, nested, some taller than a page.
  void InlineItem(int Depth) {
    switch (Depth > 5 ? 7 : Pick(0, 7)) {
      case 0:  // a bordered inline block holding words and more items
        Html << "<span style=\"display:inline-block;border:" << Pick(0, 3) << "px solid;padding:" << Pick(0, 5)
             << "px\">" << Words(Pick(0, 30)) << ' ';
        for (int i = Pick(0, 3); i > 0; --i) InlineItem(Depth + 1), Html << ' ';
        Html << "</span> " << Words(Pick(0, 5));
        break;
      case 1:  // a narrower inline block of paragraphs
        Html << "<div style=\"display:inline-block;width:" << Pick(20, 90) << "%\">";
        for (int i = Pick(1, 8); i > 0; --i) Html << "<p>" << Words(Pick(1, 40)) << "</p>";
        Html << "</div>";
        break;
      case 2:  // a paragraph around an item
        Html << "<p>" << Words(Pick(0, 20)) << ' ';
        InlineItem(Depth + 1);
        Html << ' ' << Words(Pick(0, 20)) << "</p>";
        break;
      case 3:  // an inline block of a set height, maybe taller than a page
        Html << "<span style=\"display:inline-block;height:" << Pick(10, 1500) << "px\">" << Words(Pick(0, 5))
             << "</span>";
        break;
      case 4:  // a block taller than its text, maybe than a page
        Html << "<div style=\"height:" << Pick(100, 2500) << "px\">" << Words(Pick(0, 10)) << "</div>";
        break;
      case 5: {  // an inline block aligned in its line
        static const char* aligns[] = {"top", "middle", "bottom", "baseline"};
        Html << "<span style=\"display:inline-block;vertical-align:" << aligns[Pick(0, 3)] << "\">"
             << Words(Pick(1, 50)) << ' ';
        InlineItem(Depth + 1);
        Html << "</span>";
        break;
      }
      case 6:  // an inline element around an item
        Html << "<b>" << Words(Pick(1, 10)) << ' ';
        InlineItem(Depth + 1);
        Html << "</b>";
        break;
      default:
        Html << Words(Pick(1, 60));
    }
  }
  // Boxes that once lost text or ran paging on: floats and absolute boxes
  // taller than the page, floats in inline blocks, lines taller than the
  // paper, footnotes of any height, boxes of hostile sizes.
  int Hostile = 0;    // boxes a billion pixels tall
  float TallPx = 0;   // the height of the tall boxes that hold no words
  // Floats holding their own lines beside each other (which still lose
  // words) come only with Floats, footnotes only with Notes.
  void HostileItem(bool Floats, bool Notes) {
    int k = Pick(0, 7);
    if ((!Floats && k == 0) || (!Notes && k == 4)) k = 6;
    switch (k) {
      case 0:
        Html << "<div style=\"float:left;width:" << Pick(40, 120) << "px\">" << Words(Pick(20, 200)) << "</div>";
        break;
      case 1: {  // with words beside it on its line now and then
        const int before = Pick(0, 3), after = Pick(0, 3);
        Html << ' ' << Words(before) << "<div style=\"position:absolute;width:" << Pick(40, 120) << "px\">"
             << Words(Pick(5, 150)) << "</div>" << Words(after) << ' ';
        break;
      }
      case 2:
        Html << "<span style=\"display:inline-block\"><div style=\"float:left;width:" << Pick(40, 90) << "px\">"
             << Words(Pick(5, 80)) << "</div></span>";
        break;
      case 3: {
        const int h = Pick(60, 3000);
        TallPx += float(h);
        Html << "<p>" << Words(Pick(1, 5)) << " <img width=30 height=" << h << "> " << Words(Pick(1, 5)) << "</p>";
        break;
      }
      case 4:
        Footnote(10, 120, 10);
        break;
      case 5: {
        static const char* hostile[] = {"height:1e9px", "height:1e9px;border:solid;border-width:1e9px 0",
                                        "height:1e9px;background:linear-gradient(red,blue)",
                                        "border-top:2000px solid"};
        const int k = Pick(0, 3);
        if (k < 3) ++Hostile;
        else TallPx += 2000;
        Html << "<div style=\"" << hostile[k] << "\"></div>";
        break;
      }
      default:
        Html << "<p>" << Words(Pick(1, 40)) << "</p>";
    }
  }
};

// Every body word once, on pages in document order; nothing cut off.
void expectEveryWordOnce(const THtCanvas& Surface, int Words, const std::string& Html) {
  std::vector<std::string> clipped;
  const auto pages = pageWords(Surface, &clipped);
  std::map<int, std::vector<int>> pagesOf;
  for (size_t p = 0; p < pages.size(); ++p)
    for (const std::string& w : pages[p])
      if (w.size() > 1 && w[0] == 'w') pagesOf[std::stoi(w.substr(1))].push_back(int(p));
  int lastPage = 0;
  for (int i = 0; i < Words; ++i) {
    const auto it = pagesOf.find(i);
    if (it == pagesOf.end()) {
      ADD_FAILURE() << "w" << i << " never printed\n" << describe(pages) << Html;
      return;
    }
    if (it->second.size() != 1) {
      ADD_FAILURE() << "w" << i << " printed " << it->second.size() << " times\n" << describe(pages) << Html;
      return;
    }
    if (it->second[0] < lastPage) {
      ADD_FAILURE() << "w" << i << " on page " << it->second[0] << " after page " << lastPage << "\n"
                    << describe(pages) << Html;
      return;
    }
    lastPage = it->second[0];
  }
  for (const std::string& w : clipped)
    if (w[0] == 'w') {
      ADD_FAILURE() << w << " cut off at a page edge\n" << describe(pages) << Html;
      return;
    }
}

// The page's content stops above its footnote area: no word of the flow
// reaches below the top of a footnote's words.
void expectFlowAboveFootnotes(const THtCanvas& Surface, const std::set<int>& Notes, const std::string& Html) {
  const auto pages = AllPageRuns(Surface);
  for (size_t p = 0; p < pages.size(); ++p) {
    float noteTop = 1e9f, flowBottom = -1e9f;
    std::string lowest;
    for (const TPageRun& r : pages[p]) {
      const std::vector<std::string> words = WordsOf(r.Text);
      if (words.empty() || words[0].size() < 2 || words[0][0] != 'w') continue;
      if (Notes.count(std::stoi(words[0].substr(1)))) {
        noteTop = std::min(noteTop, r.R.Top);
      } else if (r.R.Bottom > flowBottom) {
        flowBottom = r.R.Bottom;
        lowest = r.Text;
      }
    }
    if (flowBottom > noteTop + 0.5f) {
      ADD_FAILURE() << "page " << p << ": \"" << lowest << "\" reaches " << flowBottom
                    << ", below the footnotes' top " << noteTop << "\n" << Html;
      return;
    }
  }
}

// The PDF made of the pages shows each page's body words, in the same
// order of pages.
void expectPdfReadsTheSame(THtCanvas& Surface, unsigned Seed) {
  RegisterPdfExporter();
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("ht_paged_" + std::to_string(::getpid()) + "_" + std::to_string(Seed) + ".pdf");
  Surface.SavetoPDF(Utf8ToString(file.string()));
  const auto texts = PdfPageTexts(file.string());
  std::filesystem::remove(file);
  THtPagedExporter::RegisterExporter(u"PDF", nullptr);
  if (!texts) {
    std::printf("pdftotext is not installed: the PDF is not read back\n");
    return;
  }
  const auto pages = pageWords(Surface);
  ASSERT_EQ(texts->size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    std::vector<std::string> recorded, read;
    for (const std::string& w : pages[i])
      if (w[0] == 'w') recorded.push_back(w);
    // A float's text can touch the line beside it in the PDF's reading
    // ("w68w71"): each "w" and its digits count as a word.
    const std::string& t = (*texts)[i];
    for (size_t k = 0; k < t.size(); ++k)
      if (t[k] == 'w' && k + 1 < t.size() && std::isdigit(static_cast<unsigned char>(t[k + 1]))) {
        size_t e = k + 1;
        while (e < t.size() && std::isdigit(static_cast<unsigned char>(t[e]))) ++e;
        read.push_back(t.substr(k, e - k));
        k = e - 1;
      }
    std::sort(recorded.begin(), recorded.end());
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, recorded) << "page " << i;
  }
}

unsigned envNumber(const char* Name, unsigned Default) {
  const char* text = std::getenv(Name);
  const unsigned long n = text ? std::strtoul(text, nullptr, 10) : 0;
  return n > 0 ? unsigned(n) : Default;
}

}  // namespace

TEST_F(PagedContentTest, LineAfterATallBlockIsPrinted) {
  auto d = Printed("<div style=height:1500px></div><p>L001</p><p>L002</p>");
  std::vector<std::string> clipped;
  const auto pages = pageWords(*d->Surface, &clipped);
  for (auto& c : clipped) ADD_FAILURE() << "clipped " << c;
  std::vector<std::string> all;
  for (const auto& p : pages) all.insert(all.end(), p.begin(), p.end());
  EXPECT_EQ(all, (std::vector<std::string>{"L001", "L002"})) << describe(pages);
}

TEST_F(PagedContentTest, TheRestOfATallBlockContinuesOnTheNextPages) {
  // Each page shows the block down to its end; what follows the block
  // stands where it would after a block of the height the last page still
  // shows, whether or not the block holds text.
  const std::string style = "<style>body{margin:0} p{margin:0}</style>";
  auto lineTop = [](const THtDocument& D, int Page) {
    for (const TPageRun& r : PageRuns(*D.Surface, Page))
      if (r.Text.find("L001") != std::string::npos) return r.R.Top;
    return -1.0f;
  };
  // Empty, or with text that fits on its first page.
  for (const std::string text : {"", "w0 w1", "<p>w0</p><div style=\"height:900px\">w1</div>"}) {
    SCOPED_TRACE(text);
    auto block = [&](int Height) { return "<div style=\"height:" + std::to_string(Height) + "px\">" + text + "</div>"; };
    for (const int height : {1500, 2500, 4000}) {
      auto d = Printed(style + block(height) + "<p>L001</p>");
      const int perPage = int(std::round(d->PageHeightPixels - float(d->PageMargins[0] + d->PageMargins[2])));
      const int pages = height / perPage + 1;
      ASSERT_EQ(d->Surface->PageCount(), pages) << height;
      auto rest = Printed(style + block(height - (pages - 1) * perPage) + "<p>L001</p>");
      ASSERT_EQ(rest->Surface->PageCount(), 1) << height;
      EXPECT_NEAR(lineTop(*d, pages - 1), lineTop(*rest, 0), 1.0f) << height;
    }
  }
}

TEST_F(PagedContentTest, FootnoteTextIsPrintedOnItsPage) {
  auto d = Printed("<p>w0 w1<span style=\"float:footnote\">w2 w3</span> w4</p>");
  const auto pages = pageWords(*d->Surface);
  ASSERT_EQ(pages.size(), 1u);
  for (const char* w : {"w0", "w2", "w3", "w4"})
    EXPECT_NE(std::find(pages[0].begin(), pages[0].end(), w), pages[0].end()) << w << "\n" << describe(pages);
}

// Text of no size (or too small to cover a pixel) prints as nothing: the
// PDF is still made, with the text around it.
TEST_F(PagedContentTest, TextOfNoSizeDoesNotStopThePdf) {
  RegisterPdfExporter();
  for (const char* size : {"0", "0.001px", "1e-30px", "-1px"}) {
    SCOPED_TRACE(size);
    auto d = Printed(std::string("<p>w0 <span style=\"font-size:") + size + "\">w1 w2</span> w3</p>");
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("ht_tiny_" + std::to_string(::getpid()) + ".pdf");
    d->Surface->SavetoPDF(Utf8ToString(file.string()));
    const auto texts = PdfPageTexts(file.string());
    std::filesystem::remove(file);
    if (!texts) GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_EQ(texts->size(), 1u);
    const std::vector<std::string> words = WordsOf((*texts)[0]);
    EXPECT_NE(std::find(words.begin(), words.end(), "w0"), words.end()) << (*texts)[0];
    EXPECT_NE(std::find(words.begin(), words.end(), "w3"), words.end()) << (*texts)[0];
  }
  THtPagedExporter::RegisterExporter(u"PDF", nullptr);
}

// Form controls print what they hold: the text of a text area (its lines,
// wrapped within its box and cut at its bottom) as an input's value and a
// select's choice are.
// Markup set inside a running header prints as a fresh document prints it:
// the header was laid out for the page's margins before the style pass,
// with no style or container for the table the edit made.
TEST_F(PagedContentTest, MarkupSetInARunningHeaderIsStyledBeforeItIsLaidOut) {
  auto doc = Printed("<div id=h style='position:running(heading)'>hh</div><p>x</p>");
  doc->GetElementbyId(u"h")->SetInnerHTML(u"<table><tr><td><input type=checkbox>aa<td><textarea>t</textarea></table>");
  doc->GeneratePagesForPrint(60, 50, false, 0);
  auto fresh = Printed(StringToUtf8(doc->GetOuterHTML()));
  fresh->GeneratePagesForPrint(60, 50, false, 0);
  EXPECT_EQ(pageWords(*doc->Surface), pageWords(*fresh->Surface));
}

TEST_F(PagedContentTest, FormValuesArePrinted) {
  auto d = Printed("<input value=v1><select><option>v2</option></select>"
                   "<textarea cols=30 rows=6>v3 v4\nv5 v6 v7 v8 v9 v10 v11 v12 v13 v14 v15\n\nv16</textarea>"
                   "<textarea rows=1>v17\nhidden</textarea>");
  std::vector<std::string> clipped;
  const auto pages = pageWords(*d->Surface, &clipped);
  ASSERT_EQ(pages.size(), 1u);
  for (int i = 1; i <= 17; ++i) {
    const std::string w = "v" + std::to_string(i);
    EXPECT_EQ(std::count(pages[0].begin(), pages[0].end(), w), 1) << w << "\n" << describe(pages);
  }
  EXPECT_EQ(std::count(pages[0].begin(), pages[0].end(), "hidden"), 0) << describe(pages);
}

// What follows a box taller than a short page (80 pixels, no margins) is
// printed once, after the box's last slice.
TEST_F(PagedContentTest, TextAfterABoxTallerThanAShortPageIsPrinted) {
  const char* cases[] = {
      "<table><tr><td style=\"height:190px\"></td></tr></table>yword",
      "<table><tr><td style=\"height:190px\">cell</td></tr></table>yword",
      "<table><tr><td style=\"height:190px\"></td></tr></table><p>yword</p>",
      "<div style=\"height:190px\"></div>yword",
  };
  for (const char* body : cases) {
    SCOPED_TRACE(body);
    auto d = std::make_unique<THtDocument>(THtCanvasGDI::ClassType.PrintCanvasClass());
    d->Parse(Utf8ToString(std::string("<style>@page{margin:0} body{margin:0}</style>") + body));
    d->GeneratePagesForPrint(210, 21.2f, false, 0);
    const auto pages = pageWords(*d->Surface);
    int seen = 0;
    for (const auto& p : pages) seen += int(std::count(p.begin(), p.end(), "yword"));
    EXPECT_EQ(seen, 1) << describe(pages);
    EXPECT_GE(pages.size(), 3u) << describe(pages);
  }
}

// Boxes nested deeper than a page holds of their top edges: a box that
// continues on the next page leaves its top margin, border and padding on
// the page before, so every level's word is printed once, in order. (No
// side insets: the words stay within the page's width at any depth.)
TEST_F(PagedContentTest, DeeplyNestedBoxesContinueOnTheNextPages) {
  const struct {
    const char* Open;
    int Depth;
  } cases[] = {
      {"<div style=\"border:solid;border-width:1px 0;margin:10px 0 5px;padding:8px 0\">", 150},
      {"<fieldset style=\"margin:10px 0 5px;padding:8px 0;border-width:1px 0\"><legend>l</legend>", 120},
      {"<fieldset style=\"margin:10px 0 5px;padding:8px 0;border-width:1px 0\">", 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Open);
    std::string html;
    for (int i = 0; i < c.Depth; ++i) html += c.Open + ("w" + std::to_string(i) + " ");
    auto d = Printed(html);
    expectEveryWordOnce(*d->Surface, c.Depth, html);
  }
}

// Inline boxes nested deeper than a page holds break their lines at the
// page end as blocks do: every word once, in order, on about as many pages
// as the content is tall, not one level a page. Words after a box's end
// (on the line the box ends on) go on after the rest of the box. (Before,
// each level took a page of its own: 200 levels, about 130 pages.)
TEST_F(PagedContentTest, NestedInlineBoxesContinueOnTheNextPages) {
  const struct {
    const char* Open;
    bool WordAfterClose;
    size_t MaxPages;
  } cases[] = {
      {"<span style=\"display:inline-block;border:1px solid\">", false, 5},
      {"<span style=\"display:inline-block;border:1px solid\">", true, 9},
      {"<span style=\"display:inline-block;border:1px solid;width:90%\">", true, 9},
      {"<span style=\"display:inline-block;border:1px solid;vertical-align:middle\">", true, 9},
      {"<span style=\"display:inline-block;border:1px solid\"><p>", false, 10},
      {"<span style=\"display:inline-flex;border:1px solid\">", true, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Open) + (c.WordAfterClose ? " with words after" : ""));
    const int depth = 200;
    std::string html;
    int n = 0;
    for (int i = 0; i < depth; ++i) html += c.Open + ("w" + std::to_string(n++) + " ");
    for (int i = 0; i < depth; ++i) html += "</span>" + (c.WordAfterClose ? " w" + std::to_string(n++) : "");
    auto d = Printed(html);
    expectEveryWordOnce(*d->Surface, n, html);
    EXPECT_LE(pageWords(*d->Surface).size(), c.MaxPages);
  }
}

// A fieldset's legend is printed once, on the page it lies on, however
// many pages the fieldset continues on; nested ones each once too.
TEST_F(PagedContentTest, FieldsetLegendsArePrintedOnce) {
  std::string paragraphs;
  for (int i = 0; i < 150; ++i) paragraphs += "<p>w" + std::to_string(i) + "</p>";
  std::string nested;
  for (int i = 0; i < 40; ++i) nested += "<fieldset><legend>legend" + std::to_string(i) + "</legend>x" + std::to_string(i) + " ";
  const struct {
    std::string Html;
    int Legends;
  } cases[] = {
      {"<fieldset><legend>legend0</legend>" + paragraphs + "</fieldset>", 1},
      {"<p>x</p><fieldset><legend>legend0</legend>" + paragraphs + "</fieldset><fieldset><legend>legend1</legend>" +
           paragraphs + "</fieldset>",
       2},
      {nested + paragraphs, 40},
  };
  for (const auto& c : cases) {
    auto d = Printed(c.Html);
    const auto pages = pageWords(*d->Surface);
    ASSERT_GE(pages.size(), 3u);
    std::map<std::string, int> seen;
    for (const auto& p : pages)
      for (const std::string& w : p)
        if (w.rfind("legend", 0) == 0) ++seen[w];
    EXPECT_EQ(int(seen.size()), c.Legends) << describe(pages);
    for (const auto& [w, n] : seen) EXPECT_EQ(n, 1) << w << "\n" << describe(pages);
  }
}

// A list item's marker is printed once, beside the item's first line,
// however many pages its content goes on to (ten-pixel Ahem on 40 x 25 mm
// paper: six lines a page).
TEST_F(PagedContentTest, ListMarkersArePrintedOnceBesideTheFirstLine) {
  const struct {
    const char* Name;
    std::string Body;
    std::map<std::string, std::string> FirstWordOf;  // each marker's item's first word
  } cases[] = {
      {"lines going on", "<ol><li>" + words(1, 39) + "</li></ol>", {{"1", "w1"}}},
      {"a paragraph going on", "<ol><li><p>" + words(1, 39) + "</p></li></ol>", {{"1", "w1"}}},
      {"an item beginning on a later page", "<ol><li>" + words(1, 20) + "</li><li>" + words(21, 60) + "</li></ol>",
       {{"1", "w1"}, {"2", "w21"}}},
  };
  for (const auto& c : cases) {
    const std::string html = "<style>body{margin:0;font:10px/1 Ahem}</style>" + c.Body;
    const auto pages = smallPaperPageWords(html);
    std::map<std::string, std::vector<int>> pagesOf;
    for (size_t p = 0; p < pages.size(); ++p)
      for (const std::string& w : pages[p]) pagesOf[w].push_back(int(p));
    for (const auto& [marker, first] : c.FirstWordOf) {
      ASSERT_EQ(pagesOf[first].size(), 1u) << c.Name << "\n" << describe(pages);
      EXPECT_EQ(pagesOf[marker], pagesOf[first]) << c.Name << ": " << marker << "\n" << describe(pages);
    }
  }
}

// The first line a later page shows of a box is no first line of the box:
// it takes no text indent, nor the room of a marker inside a list item.
TEST_F(PagedContentTest, LinesGoingOnTakeNoIndentOnTheNextPage) {
  std::string words;
  for (int i = 1; i <= 30; ++i) words += (i > 1 ? " w" : "w") + std::to_string(i);
  const struct {
    const char* Name;
    std::string Body;
  } cases[] = {
      {"text indent", "<p style=\"text-indent:30px\">" + words + "</p>"},
      {"a marker inside", "<ul style=\"list-style-position:inside;padding:0\"><li>" + words + "</li></ul>"},
  };
  for (const auto& c : cases) {
    const auto d = printedOnSmallPaper("<style>body{margin:0;font:10px/1 Ahem}</style>" + c.Body);
    const auto pages = AllPageRuns(*d->Surface);
    ASSERT_GE(pages.size(), 2u) << c.Name;
    auto leftOfFirstLine = [&](size_t Page) {
      float top = 1e9f, left = 1e9f;
      for (const TPageRun& r : pages[Page])
        if (std::isdigit(static_cast<unsigned char>(r.Text.back())) && r.R.Top <= top)
          left = r.R.Top < top ? r.R.Left : std::min(left, r.R.Left), top = r.R.Top;
      return left;
    };
    // The paper's left margin is 15 pixels.
    EXPECT_GT(leftOfFirstLine(0), 15) << c.Name;
    EXPECT_EQ(leftOfFirstLine(1), 15) << c.Name << "\n" << describe(pageWords(*d->Surface));
  }
}

TEST_F(PagedContentTest, RandomDocumentsLoseNothing) {
  // 197 and 272 put a footnote's call on the last line of a page.
  std::vector<unsigned> seeds{197, 272};
  for (unsigned seed = 1; seed <= 40; ++seed) seeds.push_back(seed);
  for (unsigned seed : seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TRandomDoc doc(seed);
    for (int i = doc.Pick(4, 14); i > 0; --i) doc.Item();
    const std::string html = doc.Html.str();
    auto d = Printed(html);
    expectEveryWordOnce(*d->Surface, doc.Next, html);
    expectFlowAboveFootnotes(*d->Surface, doc.Notes, html);
    if (seed % 5 == 0) expectPdfReadsTheSame(*d->Surface, seed);
  }
}

// Inline boxes break their lines at page ends; what they hold and what
// follows them is printed once, in order.
TEST_F(PagedContentTest, RandomInlineBoxesLoseNothing) {
  const unsigned first = envNumber("TARNWICK_SEED", 1), count = envNumber("TARNWICK_SEEDS", 40);
  for (unsigned seed = first; seed < first + count; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TRandomDoc doc(seed);
    for (int i = doc.Pick(3, 12); i > 0; --i) doc.InlineItem(0), doc.Html << ' ';
    const std::string html = doc.Html.str();
    auto d = Printed(html);
    expectEveryWordOnce(*d->Surface, doc.Next, html);
  }
}

}  // namespace ht::testing

namespace ht::testing {

namespace {

// What a random page of hostile boxes (with Furniture, also footnotes and
// a running header of any height; with Floats, also floats beside each
// other) prints on paper from 40 x 25 mm to A4: empty when every word of
// the flow and of floats and absolute boxes is shown once (footnote text
// may be cut at the page's end) on no more pages than the content takes,
// else the failure and the page.
std::string hostilePageFailure(unsigned Seed, bool Furniture, bool Floats = false) {
  static const std::pair<float, float> papers[] = {{40, 25}, {60, 40}, {105, 74}, {148, 210}, {210, 297}};
  TRandomDoc doc(Seed);
  const auto [w, h] = papers[doc.Pick(0, 4)];
  doc.Html << "<style>body{margin:0}</style>";
  const bool header = Furniture && doc.Pick(0, 2) == 0;
  if (header) doc.Html << "<div style=\"position:running(heading);height:" << doc.Pick(5, 2000) << "px\">h1 h2</div>";
  for (int i = doc.Pick(2, 8); i > 0; --i) doc.HostileItem(Floats, Furniture);
  const std::string html = doc.Html.str();
  auto d = std::make_unique<THtDocument>(THtCanvasGDI::ClassType.PrintCanvasClass());
  d->Parse(Utf8ToString(html));
  d->OnNewPage = [](THtDocument*, int Page) { return Page < 3000; };
  d->GeneratePagesForPrint(w, h, false, 0);
  // A word counts as shown when its run's middle lies on the paper, or off
  // it at a side only: an absolute box with both insets auto stands at its
  // run's left, beside a float, and takes its content's width up to its
  // containing block's, so it may reach past the paper's right edge. That
  // cuts nothing at a page end.
  const float paperHeight = float(d->Surface->PageHeightPixels());
  std::vector<std::vector<std::string>> pages;
  for (const auto& runs : AllPageRuns(*d->Surface)) {
    pages.emplace_back();
    for (const TPageRun& r : runs)
      if (const float middle = (r.R.Top + r.R.Bottom) / 2; !r.Clipped || (middle >= 0 && middle < paperHeight))
        for (const std::string& word : WordsOf(r.Text)) pages.back().push_back(word);
  }
  std::map<int, int> seen;
  for (const auto& p : pages)
    for (const std::string& word : p)
      if (word.size() > 1 && word[0] == 'w') ++seen[std::stoi(word.substr(1))];
  std::string failure;
  for (int i = 0; i < doc.Next && failure.empty(); ++i) {
    const int n = seen.count(i) ? seen[i] : 0;
    if (n != 1 && !(doc.Notes.count(i) && n == 0)) failure = "w" + std::to_string(i) + " shown " + std::to_string(n) + " times";
  }
  // A header may take all but the quarter of the page the body keeps.
  const float pagePx = h * 96 / 25.4f / (header ? 4 : 1);
  const size_t bound = size_t(10 + doc.Next + 55 * doc.Hostile + 2 * doc.TallPx / pagePx);
  if (failure.empty() && pages.size() > bound)
    failure = std::to_string(pages.size()) + " pages, more than " + std::to_string(bound);
  if (failure.empty()) return failure;
  std::ostringstream out;
  out << "seed " << Seed << " on " << w << " x " << h << " mm: " << failure << "\n" << html;
  return out.str();
}

// Prints Html on W x H mm paper and answers what goes wrong: each of its
// numbered words (a letter and digits standing alone in the markup) should
// be shown once, unclipped, on no more than MaxPages pages. Empty when
// nothing does.
// Words of a table head, which repeats, may print more than once, but at
// least once (MayRepeat).
std::string numberedWordsNotPrintedOnce(const std::string& Html, size_t MaxPages = 500, float W = 40, float H = 25,
                                        const std::set<std::string>& MayRepeat = {}) {
  auto d = std::make_unique<THtDocument>(THtCanvasGDI::ClassType.PrintCanvasClass());
  d->Parse(Utf8ToString(Html));
  d->OnNewPage = [](THtDocument*, int Page) { return Page < 500; };
  d->GeneratePagesForPrint(W, H, false, 0);
  auto numbered = [](const std::string& Word) {
    return Word.size() > 1 && std::isalpha(static_cast<unsigned char>(Word[0])) &&
           std::all_of(Word.begin() + 1, Word.end(), [](char C) { return std::isdigit(static_cast<unsigned char>(C)); });
  };
  const auto pages = pageWords(*d->Surface);
  std::map<std::string, int> seen;
  for (const auto& p : pages)
    for (const std::string& w : p)
      if (numbered(w)) ++seen[w];
  std::string wrong;
  std::string text = Html;  // the markup with its tags blanked out
  for (size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open)) {
    const size_t close = std::min(text.find('>', open), text.size() - 1);
    std::fill(text.begin() + std::ptrdiff_t(open), text.begin() + std::ptrdiff_t(close) + 1, ' ');
  }
  std::istringstream words(text);
  for (std::string w; words >> w;)
    if (numbered(w) && (MayRepeat.count(w) ? seen[w] < 1 : seen[w] != 1))
      wrong += " " + w + " shown " + std::to_string(seen[w]) + " times;";
  if (pages.size() > MaxPages) wrong += " " + std::to_string(pages.size()) + " pages;";
  return wrong.empty() ? wrong : wrong + "\n" + describe(pages);
}

// How often each word of letters stands unclipped on the pages of Doc
// (numbers left out: list counters).
std::map<std::string, int> letterWordCounts(const THtDocument& Doc) {
  std::map<std::string, int> n;
  for (const auto& page : AllPageRuns(*Doc.Surface))
    for (const TPageRun& r : page)
      if (!r.Clipped)
        for (const std::string& w : WordsOf(r.Text))
          if (!std::all_of(w.begin(), w.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            ++n[w];
  return n;
}

// How often each word of letters stands in Page's text, and in the
// generated content its data-t attributes give ("<q>"); numbers left out.
std::map<std::string, int> letterWordsOfMarkup(const std::string& Page) {
  std::map<std::string, int> n;
  std::string text = Page;
  const size_t body = text.find("<body");
  if (body != std::string::npos) std::fill(text.begin(), text.begin() + std::ptrdiff_t(body), ' ');
  for (size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open)) {
    const size_t close = std::min(text.find('>', open), text.size() - 1);
    const std::string tag = text.substr(open, close - open + 1);
    for (size_t at = tag.find("data-t="); at != std::string::npos; at = tag.find("data-t=", at + 1)) {
      size_t v = at + 7, e = v;
      if (v < tag.size() && (tag[v] == '"' || tag[v] == '\'')) {
        const char quote = tag[v++];
        e = tag.find(quote, v);
      } else {
        e = tag.find_first_of(" >", v);
      }
      for (const std::string& w : WordsOf(tag.substr(v, e - v))) ++n[w];
    }
    std::fill(text.begin() + std::ptrdiff_t(open), text.begin() + std::ptrdiff_t(close) + 1, ' ');
  }
  for (const std::string& w : WordsOf(text))
    if (!std::all_of(w.begin(), w.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) ++n[w];
  return n;
}

// Drawing joins the runs of one line that share a font into one string:
// two words the markup parts by tags alone ("tt<div class=f>..</div>uu",
// the float placed elsewhere) are drawn as the one word they make. A
// drawn word the markup does not hold counts as the held words it is made
// of, where it is made of them.
std::map<std::string, int> splitJoinedWords(const std::map<std::string, int>& Drawn,
                                            const std::map<std::string, int>& Held) {
  std::map<std::string, int> n;
  for (const auto& [w, count] : Drawn) {
    // cut[i]: where the last held word of a split of w's first i letters begins.
    std::vector<int> cut(w.size() + 1, -1);
    cut[0] = 0;
    for (size_t i = 1; i <= w.size(); ++i)
      for (size_t j = 0; j < i && cut[i] < 0; ++j)
        if (cut[j] >= 0 && Held.count(w.substr(j, i - j))) cut[i] = int(j);
    if (Held.count(w) || cut[w.size()] < 0) {
      n[w] += count;
      continue;
    }
    for (size_t i = w.size(); i > 0; i = size_t(cut[i])) n[w.substr(size_t(cut[i]), i - size_t(cut[i]))] += count;
  }
  return n;
}

// Prints Page on W x H mm paper: empty when the pages show every word as
// often as one page of that width and of any height shows it, and no more
// often than the parsed document holds it; else what differs. A word that
// page lays past the paper's side (a list's text pushed out of a narrow
// float by the list's padding) is not asked for, but may show where a
// page puts its box elsewhere. Nor is one the paper clips past its right
// edge where paging placed the boxes holding it otherwise than the tall
// page (floats put off to a later page, and what stands beside them): the
// word is drawn, and whether paging keeps words within the paper is the
// right-edge oracle's question. Without LeftEdgeAsked, a word drawn past
// the paper's left edge counts as shown too: a box standing out of its
// container on the left (a right float wider than the inline block
// holding it) stands off the paper, where a browser prints none of it,
// and paging, placing its rest elsewhere, puts more or less of it there.
std::string wordsNotPrintedAsOnOnePage(const String& Page, float W, float H, bool LeftEdgeAsked = true) {
  auto print = [&](float Height) {
    auto d = std::make_unique<THtDocument>(THtCanvasGDI::ClassType.PrintCanvasClass());
    d->Parse(Page);
    auto watch = WatchGoingOnFloats(*d, 1000);
    d->GeneratePagesForPrint(W, Height, false, 0);
    Finish(*watch, *d);
    return std::make_pair(std::move(d), watch);
  };
  const auto [paged, watch] = print(H);
  const auto [whole, wholeWatch] = print(5000);
  const auto past = ExplainWordsPastRightEdge(*paged, *watch, *wholeWatch, TPastEdgeReasons::PlacingByPaging);
  // The document as parsed, not the markup: the parser reopens formatting
  // elements a misnested end tag closed, copying their attributes, so an
  // element with generated content may stand in the tree more often than
  // in the markup.
  const auto held = letterWordsOfMarkup(StringToUtf8(paged->GetOuterHTML()));
  const auto got = splitJoinedWords(letterWordCounts(*paged), held);
  const auto shown = splitJoinedWords(letterWordCounts(*whole), held);
  std::map<std::string, int> pastLeft;
  if (!LeftEdgeAsked) {
    const float paperHeight = float(paged->Surface->PageHeightPixels());
    for (const auto& page : AllPageRuns(*paged->Surface))
      for (const TPageRun& r : page)
        if (const float middle = (r.R.Top + r.R.Bottom) / 2;
            r.Clipped && r.R.Left + r.R.Right < 0 && middle >= 0 && middle < paperHeight)
          for (const std::string& w : WordsOf(r.Text)) ++pastLeft[w];
  }
  std::string wrong;
  for (const auto& [w, most] : held) {
    const auto g = got.find(w), s = shown.find(w);
    const auto c = past.ExplainedClipped.find(w);
    const auto l = pastLeft.find(w);
    const int n = g == got.end() ? 0 : g->second, least = s == shown.end() ? 0 : s->second;
    const int cut = (c == past.ExplainedClipped.end() ? 0 : c->second) + (l == pastLeft.end() ? 0 : l->second);
    if (n + cut < least || n > most) {
      wrong += " \"" + w + "\" shown " + std::to_string(n) + " times, not " + std::to_string(least) +
               (least == most ? "" : " to " + std::to_string(most));
      // Drawn past the paper's right edge is another fault than not drawn.
      if (const auto u = past.Unexplained.find(w); u != past.Unexplained.end())
        wrong += " (" + std::to_string(u->second) + " past the right edge)";
      wrong += ";";
    }
  }
  if (wrong.empty()) return wrong;
  std::ostringstream out;
  out << "on " << W << " x " << H << " mm:" << wrong << "\n" << describe(pageWords(*paged->Surface)) << StringToUtf8(Page);
  return out.str();
}

// Pages the edit-page oracle once printed otherwise than one tall page,
// shrunk (ten-pixel Ahem on 40 x 25 mm paper).
TEST_F(PagedContentTest, ShrunkEditPagesPrintAsOnOneTallPage) {
  const struct {
    const char* Name;
    const char* Body;
  } cases[] = {
      // A float placed below a float whose lines go on past the page end
      // stands where that float's rest does: it moves on with its line.
      // Kept below the part of the float on the page, it pushed what
      // followed it on its line past the paper's edge.
      {"float below a float going on",
       "<p> tt </p><i data-t=q> ss tt rr ss tt uu vv ww xx yy zz </i><ul data-t=q>"
       "<span class=f data-t=q> ww xx yy zz qq </span><ul class=f data-t=q> </ul>rr ss tt </ul>"},
  };
  for (const auto& c : cases) {
    const std::string page =
        "<!DOCTYPE html><html><head><style>body{margin:0;font:10px/1 Ahem} p{margin:4px 0} .f{float:left;width:40px}"
        " :last-child{margin-right:2px} [data-t]::after{content:'<' attr(data-t) '>'}</style></head><body>" +
        std::string(c.Body) + "</body></html>";
    EXPECT_EQ(wordsNotPrintedAsOnOnePage(Utf8ToString(page), 40, 25), "") << c.Name;
  }
}

// A table kept whole (page-break-inside: avoid, as print style sheets
// ask of every table) that is taller than the page moves to the next page
// only from a page holding something before it; on a page of its own it
// is laid out where it stands and goes on over pages, as a browser prints
// it. Moved on from every page, it and all after it were never printed:
// the pages held only what stood before it. Ten-pixel Ahem on paper from
// A4 to 40 x 25 mm; shrunk from pages of the print oracle.
TEST_F(PagedContentTest, ATableKeptWholeTallerThanThePageGoesOnOverPages) {
  std::string rows;
  for (int i = 0; i < 189; ++i) rows += "<tr><td>w" + std::to_string(i) + "</td></tr>";
  const struct {
    const char* Name;
    std::string Body;
    float W, H;
  } cases[] = {
      {"after a paragraph on A4", "<p>q0</p><table>" + rows + "</table><p>q1</p>", 210, 297},
      {"of five columns on A5",
       "<p>q0</p><table>" + [&] {
         std::string wide;
         for (int i = 0; i < 60; ++i) wide += "<tr><td>a</td><td>b</td><td>c</td><td>d</td><td>v" + std::to_string(i) + "</td></tr>";
         return wide;
       }() + "</table><p>q1</p>",
       148, 210},
      {"first on the page", "<table>" + rows + "</table><p>q1</p>", 100, 60},
      {"with a caption, first on the page", "<table><caption>q0</caption>" + rows + "</table><p>q1</p>", 60, 40},
      {"beside a float on small paper",
       "<p>q0</p><div style=\"float:right;width:50%\">f1 f2 f3</div><table>" + rows + "</table><p>q1</p>", 40, 25},
  };
  for (const auto& c : cases) {
    const std::string page =
        "<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} table{page-break-inside:avoid}</style>" + c.Body;
    EXPECT_EQ(wordsNotPrintedAsOnOnePage(Utf8ToString(page), c.W, c.H), "") << c.Name;
  }
}

// A table with a head of two rows and rows kept whole, beside the rest of
// a float going on from the page before, prints its head and its rows: its
// head, cut short beside the float, stopped repeating before it had ever
// printed, and with no head that fit, no row followed on any page after.
// The pages held nothing, paging ended, and the table and all after it
// were lost (a document of the print oracle, shrunk).
TEST_F(PagedContentTest, ATableBesideTheRestOfAFloatPrintsItsHeadAndRows) {
  for (const char* side : {"left", "right"}) {
    const std::string page = std::string("<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} th,td{padding:1px}"
                                         " tr{page-break-inside:avoid}</style><div style=\"float:") +
                             side +
                             ";width:40%\">f11 f12 f13 f14 f15 f16 f17</div><table><caption>q10</caption><thead><tr><th></th>"
                             "<th>h11</th></tr><tr><th>h12</th></tr></thead><tbody><tr><td>r111</td></tr><tr><td>r112</td>"
                             "</tr></tbody></table><p>q11</p>";
    std::map<std::string, int> printed;
    for (const auto& words : smallPaperPageWords(page))
      for (const std::string& w : words) ++printed[w];
    for (const char* w : {"f17", "q10", "r111", "r112", "q11"}) EXPECT_EQ(printed[w], 1) << side << ": " << w;
    for (const char* w : {"h11", "h12"}) EXPECT_GE(printed[w], 1) << side << ": " << w;
  }
}

// A table head that leaves a page no room for a body row is not repeated:
// it prints once, where the table begins, and the body rows follow it
// there and on the pages after. Repeated at the top of every page, a head
// taller than the page kept every body row, and all after the table, off
// the paper (20 rows and the paragraph after them on A4, or a head of two
// rows on small paper). A head leaving room for one row still repeats.
TEST_F(PagedContentTest, ATableHeadLeavingNoRoomForARowPrintsOnceAndTheRowsFollow) {
  std::string rows;
  for (int i = 2; i < 22; ++i) rows += "<tr><td>q" + std::to_string(i) + "</td></tr>";
  const struct {
    const char* Name;
    std::string Head;
    float W, H;
    bool Repeats;
  } cases[] = {
      {"one row taller than the page", "<tr><td style=\"height:1200px\">q1</td></tr>", 210, 297, false},
      {"one row as tall as the page", "<tr><td style=\"height:1093px\">q1</td></tr>", 210, 297, false},
      {"one row leaving room for a row", "<tr><td style=\"height:1050px\">q1</td></tr>", 210, 297, true},
      {"two rows on small paper", "<tr><td style=\"height:40px\">q1</td></tr><tr><td style=\"height:40px\">q22</td></tr>",
       40, 25, false},
  };
  for (const auto& c : cases) {
    const std::string page = "<!DOCTYPE html><style>body{font:10px/1 Ahem}</style><p>q0</p><table><thead>" + c.Head +
                             "</thead>" + rows + "</table><p>q99</p>";
    auto d = std::make_unique<THtDocument>(THtCanvasGDI::ClassType.PrintCanvasClass());
    d->Parse(Utf8ToString(page));
    d->OnNewPage = [](THtDocument*, int Page) { return Page < 200; };
    d->GeneratePagesForPrint(c.W, c.H, false, 0);
    const auto pages = pageWords(*d->Surface);
    std::map<std::string, int> printed;
    for (const auto& p : pages)
      for (const std::string& w : p) ++printed[w];
    for (int i = 0; i < 100; ++i) {
      const std::string w = "q" + std::to_string(i);
      if (i == 1 && c.Repeats) {
        EXPECT_GT(printed[w], 1) << c.Name;
      } else if (i < 22 || i == 99) {
        EXPECT_EQ(printed[w], 1) << c.Name << ": " << w << "\n" << describe(pages);
      }
    }
    if (c.Repeats) EXPECT_LE(pages.size(), 22u) << c.Name;
    else EXPECT_LE(pages.size(), c.W < 100 ? 16u : 3u) << c.Name << "\n" << describe(pages);
  }
}

// Wherever a table head cannot repeat, paging goes on while content is
// left: every body word prints once and the head at least once. A body row
// that cannot be cut (a picture, a kept block) and does not fit under the
// repeated head; a head that fits where the table begins but leaves no
// room for a row; a head taller than the page; a whole document in the one
// cell of a table with a head, on label paper. Each of these printed pages
// holding the head alone, then paging ended with the rest unprinted.
TEST_F(PagedContentTest, TablesWhoseHeadCannotRepeatPrintEveryWord) {
  auto rows = [](int First, int Last, const std::string& Cell) {
    std::string r;
    for (int i = First; i <= Last; ++i) r += "<tr><td>q" + std::to_string(i) + Cell + "</td></tr>";
    return r;
  };
  auto lines = [](int First, int Last) {
    std::string r;
    for (int i = First; i <= Last; ++i) r += "q" + std::to_string(i) + "<br>";
    return r;
  };
  std::string document;
  for (int i = 1; i <= 30; ++i) document += "<p>q" + std::to_string(i) + " word word</p>";
  const struct {
    const char* Name;
    std::string Page;  // markup, or a file of ../shared/pages/labels
    float W, H;
  } cases[] = {
      {"tall pictures on A4", "a4-table-with-thead-and-tall-pictures.html", 210, 297},
      {"tall SVGs on A4",
       "<p>q0</p><table border=1><thead><tr><th>q1</th></tr></thead>" +
           rows(2, 6, "<br><svg width=300 height=1200><rect width=10 height=10 /></svg>") + "</table><p>q99</p>",
       210, 297},
      {"kept blocks on A4",
       "<p>q0</p><table><thead><tr><th>q1</th></tr></thead>" +
           rows(2, 6, "<div style=\"page-break-inside:avoid;height:1200px\">k</div>") + "</table><p>q99</p>",
       210, 297},
      {"three-line head on a 62 x 29 mm label", "thead-3-lines-on-62x29mm-label.html", 62, 29},
      {"head of 1,070 px on A4", "thead-1070px-a4-fits-but-no-row-after.html", 210, 297},
      {"head of 1,084 px on A4",
       "<p>q0</p><table><thead><tr><th style=\"height:1084px\">q1</th></tr></thead>" + rows(2, 21, "") +
           "</table><p>q99</p>",
       210, 297},
      {"head of 28 lines on A6", "thead-text-28-lines-a6.html", 105, 148},
      {"head of 28 lines first on A6",
       "<table><thead><tr><th>" + lines(101, 128) + "</th></tr></thead>" + rows(2, 21, "") + "</table><p>q99</p>",
       105, 148},
      {"head of 3 lines on 40 x 25 mm",
       "<p>q0</p><table><thead><tr><th>" + lines(101, 103) + "</th></tr></thead>" + rows(2, 21, "") +
           "</table><p>q99</p>",
       40, 25},
      {"head of two rows on 40 x 25 mm",
       "<p>q0</p><table><thead><tr><th>q101<br>q102</th></tr><tr><th>q103<br>q104</th></tr></thead>" + rows(2, 9, "") +
           "</table><p>q99</p>",
       40, 25},
      {"a document in a table on 40 x 25 mm", "one-column-table-with-thead-40x25mm.html", 40, 25},
      {"a document in a table on 40 x 40 mm",
       "<table><thead><tr><th>q900</th></tr></thead><tbody><tr><td>" + document + "</td></tr></tbody></table><p>q999</p>",
       40, 40},
  };
  for (const auto& c : cases) {
    std::string page = c.Page;
    if (page.ends_with(".html")) {
      std::ifstream in("../shared/pages/labels/" + page, std::ios::binary);
      if (!in) {
        std::printf("skipped %s: ../shared/pages/labels/%s is absent\n", c.Name, page.c_str());
        continue;
      }
      page.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The head's words: those between <thead> and </thead>.
    std::set<std::string> head;
    const size_t open = page.find("<thead>"), close = page.find("</thead>");
    if (open != std::string::npos && close != std::string::npos)
      for (size_t at = page.find('q', open); at < close; at = page.find('q', at + 1)) {
        size_t e = at + 1;
        while (e < page.size() && std::isdigit(static_cast<unsigned char>(page[e]))) ++e;
        if (e > at + 1) head.insert(page.substr(at, e - at));
      }
    EXPECT_EQ(numberedWordsNotPrintedOnce(page, 200, c.W, c.H, head), "") << c.Name;
  }
}

// Nested tables on short paper print every level's word and what follows
// the innermost once. Each table going on from an earlier page took its
// first cell spacing again at the top of every page: nested ten deep on a
// page area of 20 px, the spacings alone held the innermost line below the
// page end, paging ended on the pages that printed nothing, and that line
// and all after it were lost.
TEST_F(PagedContentTest, NestedTablesOnShortPaperPrintTheirInnermostWords) {
  const struct {
    int Levels;
    float W, H;
  } cases[] = {{10, 52.4f, 13.2f}, {25, 105, 20}, {4, 40, 10}};
  for (const auto& c : cases) {
    std::string page = "<!DOCTYPE html><p>q0</p>";
    for (int i = 1; i <= c.Levels; ++i) page += "<table><tr><td style=\"height:90px\">q" + std::to_string(i);
    page += "<p>q999</p>";
    EXPECT_EQ(numberedWordsNotPrintedOnce(page, 500, c.W, c.H), "") << c.Levels << " levels";
  }
}

// The float ends on the first page, so the lines after it on paper are
// wider than on one tall page and break elsewhere: the inline block starts
// a line there but follows a word on the third page, further right, and
// the table it holds reaches past the paper's edge (a browser places it so
// too). The word is drawn where paging put its box.
TEST_F(PagedContentTest, AWordPastTheEdgeInABoxOnALinePagingBrokeOtherwiseIsDrawn) {
  const String page = Utf8ToString(
      "<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem}</style>"
      "<div style=\"float:right;width:87px;height:47px\"> <span style=\"float:footnote\"> w2 w3 </span> </div>"
      " w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16 w17 w18 <span style=\"float:footnote\"> </span> w24 w25 w26 w27 w28 "
      "<span style=\"display:inline-block;width:42px\"> <table><td> </td><td> w131 </td><tr><td> "
      "<span style=\"display:inline-block;width:80px\"> </span> </td></tr></table></span> ");
  auto d = std::make_unique<THtDocument>(THtCanvasGDI::ClassType.PrintCanvasClass());
  d->Parse(page);
  DrawPastTheSides(*d);
  d->GeneratePagesForPrint(40, 25, false, 0);
  ASSERT_EQ(WordsPastRightEdge(*d).count("w131"), 1u) << describe(pageWords(*d->Surface));
  EXPECT_EQ(wordsNotPrintedAsOnOnePage(page, 40, 25), "");
}

// An inline box of no set width that the page end cuts beside a float
// goes on at the width it had there, where the float has ended: paper
// cuts one box. Laid out again in the whole width, its table's columns
// widened and the second column's word stood past the paper's edge.
TEST_F(PagedContentTest, TheRestOfAnInlineBoxCutBesideAFloatKeepsItsWidth) {
  const String page = Utf8ToString(
      "<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem}</style>"
      "<div style=\"width:200px\"><div style=\"float:right;width:100px;height:1px\"></div>"
      "<span style=\"display:inline-block\"><table><td>aa bb cc dd ee ff gg hh ii jj<div style=\"height:100px\"></div>"
      "</td><tr><td></td><td>zz</td></tr></table></span></div>");
  EXPECT_EQ(wordsNotPrintedAsOnOnePage(page, 40, 25), "");
}

// A seed's page of the random pages that edits are tried on: four random
// bodies in a row, so that most papers take a few pages, on paper from
// 40 x 25 mm to A4; with Edited, the markup that random edits of it leave.
// One page in eight holds one of those bodies in a positioned box, with an
// absolute box a top or bottom inset places, often pages further down or
// taller than a page (drawn by a generator of its own, so that the other
// seeds' pages stay as they were).
std::pair<String, std::pair<float, float>> editPageOf(unsigned Seed, bool Edited) {
  static const std::pair<float, float> papers[] = {{40, 25}, {40, 25}, {60, 40}, {105, 74}, {148, 105}, {210, 297}};
  std::mt19937 rng(Seed);
  String page = RandomEditPage(rng);
  const size_t open = page.find(u"<body>") + 6, close = page.rfind(u"</body>");
  const String body = page.substr(open, close - open);
  String bodies[4] = {body, body, body, body};
  if (std::mt19937 shape(Seed * 2654435761u + 97u); shape() % 8 == 0) {
    // One draw a statement, so that a seed gives the same page on every
    // compiler.
    static const char* const words[] = {"ab", "cd", "ef", "gh", "ij", "kl", "mn", "op"};
    auto n = [&](unsigned Lo, unsigned Hi) { return std::to_string(Lo + shape() % (Hi - Lo + 1)); };
    const std::string side = shape() % 2 ? "top:" : "bottom:";
    const std::string inset = shape() % 5 == 0 ? n(0, 100) + "%" : n(0, 500) + "px";
    std::string box = "<div class=a style=\"" + side + inset + ";width:" + n(20, 110) + "px\">";
    for (unsigned i = 1 + shape() % 30; i > 0; --i) box += std::string(words[shape() % 8]) + ' ';
    box += "</div>";
    String& b = bodies[shape() % 4];
    const bool first = shape() % 2;
    const std::string height = shape() % 3 ? ";height:" + n(20, 600) + "px" : "";
    b = Utf8ToString("<div style=\"position:relative" + height + "\">" + (first ? box : "")) + b +
        Utf8ToString((first ? "" : box) + "</div>");
  }
  page.replace(open, close - open, bodies[0] + bodies[1] + bodies[2] + bodies[3]);
  const auto paper = papers[rng() % 6];
  if (Edited) {
    auto d = std::make_unique<THtDocument>(THtCanvasGDI::ClassType.PrintCanvasClass());
    auto other = std::make_unique<THtDocument>(THtCanvasGDI::ClassType.PrintCanvasClass());
    d->Parse(page);
    other->Parse(page);
    for (const TEditStep& s : RandomEdits(rng, 4)) ApplyEdit(*d, *other, s);
    page = d->GetOuterHTML();
  }
  return {page, paper};
}

}  // namespace

// Pages the seeded oracles below once lost words on, shrunk (ten-pixel
// Ahem on 40 x 25 mm paper).
TEST_F(PagedContentTest, ShrunkHostilePagesLoseNothing) {
  const struct {
    const char* Name;
    std::string Body;
    size_t MaxPages = 500;
    bool Standards = false;  // laid out in standards mode, not quirks
    float W = 40, H = 25;    // the paper, in millimetres
  } cases[] = {
      // A table row outside any table (edits leave one) is laid out as
      // lines; drawn from its first run on every page as a table's row of
      // cells is, it printed again the lines an earlier page had shown.
      {"table row outside a table going on", "<div style=\"height:50px\"></div><tr>w1<td>w2</td>w3</tr>"},
      // A line holding only the end of the inline a float begins with (no
      // height, nothing shown) counted as content of a page still empty:
      // the rest of the inline block below it, taller than the page with its
      // bottom margin, went on to a blank page, and the second such page
      // ended the paging.
      {"inline block going on in a float, after an inline's end",
       "<style>.f{float:left;width:40px} .k{display:inline-block}</style>"
       "<div class=f><i>w0 </i><ol class=k>w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16</ol></div>"
       "<div class=f style=\"clear:left\"><i>x0 </i><ol class=k>w17 w18 w19 w20 w21 w22 w23 w24 w25 w26 w27 w28 "
       "w29 w30 w31 w32</ol></div>",
       6},
      // An inline box too wide for what the ends of inline boxes (with a
      // margin) leave of their line is laid out there, then moved to the
      // next line: its lines are no content of the page that line ends on.
      // Taken for such, the line of those ends, on a page still empty,
      // counted as content, the rest of the box, taller than the page with
      // its bottom margin, went on to a blank page, and the second such
      // page ended the paging.
      {"inline box moved on past the ends of inline boxes on an empty page",
       "<style>body{margin:0 8px 0 0} .k{display:inline-block} .f{float:left;width:40px} i{margin-right:2px}</style>"
       "<span><span class=f><b>a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 b0 b1 b2</b></span><i>b3 b4 b5 b6 b7 b8 b9</i>"
       "</span><b class=k><ul>c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 d0 d1 d2 d3</ul></b><span>"
       "<span class=f>d4 d5 d6 d7 d8 d9 e0 e1 e2 e3 e4 e5 e6 e7 e8</span><i>e9 f0 f1 f2 f3 f4 f5</i></span>"
       "<b class=k><ul>f6 f7 f8 f9 g0 g1 g2 g3 g4 g5 g6 g7 g8 g9</ul></b>",
       500, true},
      // Nor did that box's layout mark the boxes around it as going on:
      // that line of ends ended the page, which came out blank.
      {"inline box moved on past the ends of inline boxes, marking its owner as going on",
       "<style>.k{display:inline-block} .f{float:left;width:40px} i,b,ul{margin-right:2px}</style><span>"
       "<span class=f><b>a0 a1 a2 a3</b></span><i>a4 a5 a6 a7 a8 a9</i></span><b class=k>"
       "<ul>b0 b1 b2 b3 b4 b5 b6 b7 b8 b9 c0 c1 c2 c3</ul></b><span><span class=f><b>c4 c5 c6 c7 c8 c9</b>"
       "</span><i>d0 d1 d2 d3 d4 d5 d6 d7</i></span><b class=k><ul>d8 d9 e0 e1 e2 e3</ul></b>",
       500, true},
      // A box put at its run's place by an offset from where an earlier
      // layout left it, below a border a billion pixels tall, missed that
      // place by tens of pixels: its lines were cut at the page end for the
      // wrong height, and the last one fell off the paper.
      {"absolute box after a billion-pixel border",
       "<style>body{line-height:2}</style><div style=\"border:solid;border-width:1e9px 0\"></div>w10 w11 w12"
       "<div style=\"position:absolute\">a10 a11 a12 a13 a14 a15 a16</div>z10"},
      {"narrow absolute box after a billion-pixel border",
       "<style>body{line-height:2}</style><div style=\"border:solid;border-width:1e9px 0\"></div>w10 w11 w12"
       "<div style=\"position:absolute;width:40px\">a10 a11 a12 a13 a14 a15 a16</div>z10"},
      // A first block's top margin joins the document's; on the pages the
      // block goes on on it is left out, but the joined margin stayed and
      // took its height off every page: 16 of 24 pixels of room, so the
      // block took three times the pages it fills and, past the bound on
      // blank pages, what followed it was never printed.
      {"tall block with a top margin in 24 pixels of room",
       "<style>@page{margin:69px 15px 1px}</style><div style=\"height:515px;margin-top:16px\"></div>w0", 23},
      {"tall image in a paragraph in 24 pixels of room",
       "<style>@page{margin:69px 15px 1px}</style><p style=\"margin:10px 0\"><img width=30 height=515></p>w0", 24},
      // An inline block holding only a float whose first line goes on to
      // the next page shows nothing on this one: the line it sits on moves
      // on with it, or its text stood past the page end.
      {"text beside an inline block whose float goes on",
       "<div style=\"height:60px\"></div><span style=\"line-height:4\">w0</span> "
       "<span style=\"display:inline-block\"><div style=\"float:left\">a0</div></span>"},
      // An inline block laid out beside a float, too wide for the room
      // there and moved down below it, kept the cut at the page end made
      // for its first place: its lines past the page end were taken for
      // printed.
      {"inline block moved below a float",
       "<div style=\"float:left;width:95px\">a0 a1 a2 a3 a4 a5 a6 a7 a8 a9</div>"
       "<span style=\"display:inline-block\">w10 w11 w12 w13 w14 w15 w16 w17</span>"},
      // An inline block going on from an earlier page, moved below the
      // float going on beside it and so showing nothing here, moves to the
      // next page whole: reset there to its first runs, the inline block it
      // holds printed its first lines again.
      {"inline block going on, moved below a float going on",
       "<style>.k{display:inline-block} .f{float:left;width:40px} .a{position:absolute;left:5px}</style>"
       "<span class=f>w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16 w17</span>"
       "<ul class=k>w22 w23 w24 w25 w26 w27</ul>"
       "<span class=f><div><ol class=a>w28 w29 w30 w31 w32 w33 w34 w35 w36 w37 w38</ol></div>w39 w40 w41 w42 w43 w44</span>"
       "<ul class=k><ul>w45 w46 w47</ul><i class=k>w48 w49 w50 w51 w52 w53 w54</i></ul>"},
      // A float that moves to the next page whole, its first text printed
      // nowhere yet, keeps what earlier pages printed of the inline block
      // it holds.
      {"float moved on whole, holding an inline block going on",
       "<style>.f{float:left;width:40px} p:only-child{height:30px}</style>"
       "<span class=f>a0 a1 a2 a3 a4 a5 a6</span><span class=f>a7 a8 a9 b0 b1 b2 b3</span>"
       "<span class=f><b><p style=\"display:block;padding:2px\"></p>b4 b5 b6</b></span>"
       "<span class=f><div style=\"display:inline-block\">b7 b8 b9<ol></ol></div></span>",
       500, true},
      // Floats at the start of a line whose text moves below them past the
      // page end stay on the page they were placed on. A running header's
      // run, or an absolute box, before them on that line held them back:
      // the whole line went on page after page, printing nothing.
      {"floats after a running header's run",
       "<div style=\"position:running(heading);height:262px\"> </div><div style=\"float:left;width:93px\">w130</div>"
       "<div style=\"float:left\">w418 w419 w420 w421</div> w422",
       2},
      {"floats after a running header's run and an absolute box",
       "<div style=\"position:running(heading);height:48px\"> </div> <div style=\"position:absolute;width:0\">w2 w5</div> "
       "<div style=\"float:left;width:93px\">w58 w366 w367 w368 w369</div> <div style=\"float:left;width:88px\">w399</div> "
       "w535",
       2},
      {"floats after an absolute box, one going on",
       "<div style=\"position:absolute;width:0\"></div><div style=\"float:left;width:90px\">w0</div>"
       "<div style=\"float:left;width:93px\">w1 w2 w3 w4 w5 w6 w7 w9 w10 w11 w12 w13 w14 w15 w16</div>w8888",
       2},
      // Nor does the opening of an inline with no edges before them: the
      // float as tall as the page went on with the line, page after page.
      {"float as tall as the page behind an inline's opening",
       "<i><b style=\"float:left;width:130px;height:64px\">w1</b>w2</i>", 3},
      // Nor does the opening of an inline with edges: a float going on past
      // the page end behind a padded span's opening went on with the line.
      {"float going on behind a padded inline's opening",
       "<style>.f{float:left;width:40px}</style><div class=f><span style=\"padding-left:3px\">"
       "<div class=f style=\"margin:10px 0\">w1 w2 w3 w4 w5 w6</div></span></div>"},
      // A float met inside a line, whose text after it then found no room
      // beside it, stays on the page the line leaves when it goes on past
      // the page end too: moved on with the line, it was placed the same
      // way on every page after, and nothing was printed.
      {"float going on, met inside a line that moves on",
       "<style>.f{float:left;width:40px} [data-t]::after{content:'<' attr(data-t) '>'}</style>"
       "<b data-t=q></b><ol class=f>w1 w2 w3 w4 w5 w6</ol><i data-t=q></i>"},
      // An absolute box on the line of a block that then moved below a
      // float was laid out at the line's first place: moved down with the
      // block, it kept the cut made there, and its lines past the page end
      // were taken for printed.
      {"absolute box moved down with a block below a float",
       "<style>.f{float:left;width:40px}</style><b style=\"display:inline-block\"><ul class=f>w1 w2 w3 w4</ul>"
       "<ul style=\"position:absolute\">w5 w6 w7 w8</ul><div style=\"display:flex;margin-right:2px\"></div></b>"},
      // A line of nothing but inline openings and ends, wrapped before the
      // float its walk placed at the top of the page and moved below it
      // past the page end, leaves that float on the page: moved on with
      // the line, it was placed there again on every page, and nothing
      // was printed.
      {"float after a line of inline openings moved below it",
       "<style>.k{display:inline-block} .f{float:left;width:40px}</style><i></i><b style=\"margin-left:7px\">"
       "<ul class=f><b>w1 </b>w2 w3 w4 w5 w6 w7 w8 w9 w10</ul><div class=k>w11 w12 w13 w14</div></b>",
       500, true, 60, 40},
      // An inline box laid out at its line's top, then moved lower by the
      // line's alignment (its baseline set by the last line of the taller
      // box beside it), kept the cut made at the line's top: its float's
      // lines past the page end were taken for printed.
      {"inline box lowered by its line's alignment past the page end",
       "<style>.k{display:inline-block} .f{float:left;width:40px}</style><i class=k><div class=f>w1 w2 w3 w4</div></i>"
       "<i class=k><div class=f>w5 w6 w7 w8 w9 w10 w11</div>w12</i>",
       500, true},
      // Laid out again lower down, one whose first line then went on to the
      // next page (through an absolute box it holds) showed nothing on the
      // page its line stayed on, and so on every page after: it is laid out
      // where it was.
      {"inline box lowered by its line's alignment, showing nothing there",
       "<style>.k{display:inline-block}</style><b class=k><b style=\"position:absolute\">"
       "<ol class=k>w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11</ol>w12</b></b>",
       500, true},
      // Text on the line of an inline box cut at the page end stays on the
      // page with the box; set on the box's baseline, its bottom margin
      // edge below the cut, it stood past the page end and printed nowhere.
      {"text on the baseline of a box cut at the page end",
       "<style>.f{float:left;width:40px}</style>w0 <span style=\"display:inline-block;margin-bottom:30px\">"
       "<div class=f>w1 w2 w3 w4 w5 w6 w7</div></span>",
       500, true},
      // A float laid out again where it stands when its owner moved down
      // the page took the top of the block on its line (one with its own
      // formatting context, put below it) for its own: it stood past the
      // page end, showed nothing, and so on every page, without end.
      {"float laid out again on the line of a block below it",
       "<style>.f{float:left}</style><p></p>w0 <ol class=f>w1 w2 w3 w4 w5 w6 w7 w8 w9 w10</ol>"
       "<ul style=\"display:flex\">w11</ul>",
       5, true},
      // A float that finds no room beside what its line holds so far stands
      // below the line; the line, grown taller after it, took the float for
      // one beside it and moved past the paper's right edge, where its last
      // inline block was never printed.
      {"line grown past a float placed below it",
       "<span style=\"display:inline-block\"><div style=\"float:left;width:0\">w43</div></span> "
       "<div style=\"float:left;width:116px\">w150</div>"
       "<span style=\"display:inline-block\"><div style=\"float:left;width:0\">w331</div></span>"},
      // A float that began on an earlier page and passes the end of this
      // one goes on there: moved whole to the next page as one that has not
      // begun, it started over and printed its first lines twice.
      {"float going on from an earlier page",
       "<style>.f{float:left;width:40px}</style><i class=f>w2 w3 w4 w5 w6 w7 w8</i>"
       "<i class=f>w10 w11 w12 w13 w14 w15 w16</i><i class=f>w17 w18 w19 w20 <ul class=f>w21</ul></i>"
       "<i class=f>w22 w23 w24 w25 <ul class=f>w26</ul></i>"},
      // One whose first lines are those of a float it holds, printed on an
      // earlier page, goes on too: taken for one that has not begun, it
      // moved whole to the next page and printed them again.
      {"float going on whose first lines are a float's",
       "<style>li::before{content:'1. '} .f{float:left;width:40px}</style>"
       "<ul class=f><li>w0 w1 w2 w3 w4 w5 w6 w7 w8 w9</li>w10</ul><ul class=f><ul class=f>w11 w12 w13 w14</ul>w15</ul>"},
      // Printed, a flex container is laid out as lines: its item took its
      // content's widest width, one line past the paper's right edge.
      {"flex item wider than the paper",
       "<div style=\"display:flex\"><div><i>q1 q2 q3 q4 q5 q6 q7 q8 </i>r1 r2 r3 "
       "<p style=\"float:left;width:40px\">u1 u2</p></div></div>"},
      {"flex item of one long line",
       "<div style=\"display:flex\"><span style=\"display:inline-block\">u1 v1 w1 x1 y1 z1 u2 v2 w2 x2</span></div>"},
      // An inline box lowered by its line's alignment, met at the top of an
      // empty page, is laid out again there as it was met: its own lines had
      // marked the page as holding content, so the inline block below the
      // float it holds moved on with the float, and it showed nothing on
      // any page.
      {"inline box lowered on an empty page, its float moved on",
       "<style>.k{display:inline-block} .f{float:left;width:40px} .a{position:absolute;left:5px}</style>"
       "<b class=k><span class=a style=\"width:50px\"><li class=f>w1 w2 w3 w4 w5 w6</li><span class=k>w7</span></span></b>",
       500, true},
      // The same box, wider than the room beside a float ahead of it, moved
      // below the float and laid out again there: taken for content of the
      // page by its own first layout, its float's lines that cross the page
      // end went on with it, and the first page printed nothing.
      // A line taller than the page is placed on an empty page, its text
      // raised to end at the page end; an inline box on it set on the tall
      // box's baseline stood whole below the page end, and what it held was
      // printed on no page.
      {"inline box on a line taller than the page, beside an empty box",
       "<style>.k{display:inline-block}</style>"
       "<span class=k style=\"height:200px\"></span> <span class=k style=\"height:30px\">w1</span> w2"},
      {"inline box on a line taller than the page, beside an image",
       "<style>.k{display:inline-block}</style><img width=10 height=200> <span class=k>w1 <b>w2</b></span> w3"},
      {"inline box moved below a float on an empty page",
       "<style>.k{display:inline-block} .f{float:left;width:40px} .a{position:absolute;left:5px}</style>"
       "<div class=f style=\"width:30px;height:20px\"></div><b class=k style=\"width:120px\"><span class=a "
       "style=\"width:50px\"><li class=f>w1 w2 w3 w4 w5 w6</li><span class=k>w7</span></span></b>",
       2},
      // An inline block holding only an absolute box, lowered by its line's
      // alignment to the baseline of the taller block beside it, fits on
      // the page; the absolute box reaches below it, and was cut at the
      // page end for the line's top: its last lines stood past the page
      // end. Laid out again where it stands, one whose first line then goes
      // on shows nothing here, and moves on whole rather than being laid
      // out at the line's top again.
      {"absolute box in an inline block lowered by its line's alignment",
       "<style>.k{display:inline-block} .f{float:left;width:40px} .a{position:absolute;left:5px}</style>"
       "<ul class=f></ul><b class=k>w1 w2 w3 w4</b><div class=k><ul class=a>a1 a2 a3 a4 a5 a6 a7 a8 a9 a10</ul></div>",
       500, true},
      {"absolute box in a lowered inline block, its first line going on",
       "<style>.k{display:inline-block} .f{float:left;width:40px} .a{position:absolute;left:5px}</style>"
       "<ul class=f></ul><b class=k>w1 w2 w3 w4</b><div class=k><ul class=a><p>a1</p>a2</ul></div>",
       500, true},
      // So is one that does not end its line, lowered to the baseline of a
      // taller box after it: the float it holds kept the cut made for the
      // line's top and its last line stood past the page end. Cut where it
      // stands, it ends what the page prints of the line, and the box after
      // it goes on after its rest.
      {"float in a lowered inline box with a box after it on its line",
       "<style>.k{display:inline-block} .f{float:left;width:40px} [data-t]::after{content:'<' attr(data-t) '>'}</style>"
       "a1 a2 a3 <ol class='k w'><i data-t=q></i></ol><i class='k'><i class='f' data-t=q>a4 a5 a6 a7 a8 a9 b1 b2 b3 </i>"
       "</i>b4 <ol class='k w'><i data-t=q><ol class='f'>b5 b6 b7 b8 </ol></i></ol><i class='k'><i class='f' data-t=q>"
       "<p>b9 c1 c2 c3 </p>c4 c5 c6 c7 c8 c9 </i></i>",
       500, true, 105, 74},
      // One met on an empty page that, laid out again where its line's
      // alignment lowered it, shows nothing there is laid out where it was
      // met, and stays there: put back lower down, the absolute box in the
      // float it holds, cut for the higher place, stood past the page end.
      {"absolute box in a float in an inline box lowered on an empty page",
       "<style>.k{display:inline-block} .f{float:left;width:40px} .a{position:absolute;left:5px} "
       "li::before{content:'1. '}</style><span class=k><b class=f><ol class=a>a1 a2</ol></b></span>"
       "<span class=k><b class=f><li>w1 w2 w3 <i>w4</i></li></b></span>",
       500, true},
      // A flow that lies wholly beside the paper is not drawn, and the page
      // passed over it as if drawn, whatever crossed the page end: the text
      // of the float holding it went on past it to blank pages, and the
      // second one ended the paging.
      {"flow wholly beside the paper crossing the page end",
       "<style>.k{display:inline-block} .f{float:left;width:40px}</style><ol class=k><p class=f>w1 <ul class=k><b class=f>"
       "<ul class=k style=\"padding-left:80px\">aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo</ul>w3</b></ul></p></ol>",
       500, true},
      // Nor is one whose own bottom stays on the page while the lines of a
      // box of fixed height inside it run on below that height: laid out
      // at the line's top, those lines past the page end were taken for
      // printed.
      {"lines past a fixed height in an inline box lowered by its line's alignment",
       "<style>p{margin:4px 0} .k{display:inline-block} .f{float:left;width:40px}</style>"
       "<span class=k><span class=f><span class=f>a1 a2 </span><p style=\"height:20px\">a3 a4 a5 a6 </p></span></span>"
       "<span class=k><span class=f>w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11</span></span>",
       500, true, 60, 40},
      // An inline box below a float in an absolute box, on a page that held
      // content, showed nothing there and moved on with the line, and the
      // float ahead of it with the line: put off while the boxes beside
      // printed, one absolute box after another followed them, and the
      // last was lost after a page that printed nothing.
      {"float ahead of an inline box put off to the next page",
       "<style>.k{display:inline-block} .f{float:left;width:40px} .a{position:absolute;left:5px}</style>"
       "<b class=f><ul class=a><ol class=f>w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12</ol>"
       "<b class=k>w13 w14 w15 w16 w17 w18</b></ul></b><b class=f><ul class=a><ol class=f>w19 w20 w21 w22 w23 w24 "
       "w25 w26 w27 w28 w29 w30</ol><b class=k>w31 w32 w33 w34 w35 w36</b></ul></b><b class=f><ul class=a><ol class=f>"
       "w37 w38 w39 w40 w41 w42 w43 w44 w45 w46 w47 w48</ol><b class=k>w49 w50 w51 w52 w53 w54</b></ul></b>",
       500, true},
      // A flow the page does not draw, laid out below the page end, was
      // passed whole: the table it held, its rows all left for the next
      // page, was taken for printed and never laid out again.
      {"table in a block below a line taller than the page",
       "<span style=\"display:inline-block;height:100px\">w1</span><div><table><tr><td>w2", 500, true},
      // A page that shows only the empty rest of an inline box taller than
      // the page, and below it a float that goes on, prints the float and
      // the lines beside it: ending the page with the box's line put them
      // off, the page was blank, and the second such page ended the paging
      // before the last float was printed.
      {"float after the empty rest of an inline box",
       "<style>.k{display:inline-block} .f{float:left;width:40px} :last-child{margin-right:2px} "
       "li::before{content:counter(n) '. '} [data-t]::after{content:'<' attr(data-t) '>'}</style>"
       "w1 <b class=k><li data-t=q><div>w2 w3 w4 w5 w6 </div>w7 <p>w8 </p></li><li><ul class=k>w9 w10 w11 w12 w13 "
       "w14 w15 w16 w17 </ul></li></b><span class=f><ul data-t=q>w18 w19 w20 w21 </ul></span>w22 <b class=k>"
       "<li data-t=q>w23 w24 w25 </li><li><ul class=k>w26 w27 w28 w29 w30 w31 w32 w33 w34 </ul></li></b>"
       "<b><span class=f><ul data-t=q>w35 w36 w37 w38 </ul></span></b>",
       500, true},
      // An inline box the line's alignment lowered past the page end (its
      // last line's baseline set beside a taller box) is laid out again
      // where it stands: its place was taken within the box that holds the
      // line, not on the page, and the box, laid out at the line's top,
      // whole on the page there, was taken for printed and shown on none.
      {"inline box in an inline box lowered past the page end",
       "<style>.k{display:inline-block} .f{float:left;width:40px}</style><div style=\"height:210px\"></div>"
       "<div class=k><i class=k>w1 w2</i><b class=k style=\"margin:10px 0;padding-left:40px\">"
       "<p class=f style=\"height:30px;margin:4px 0\">w3 w4 w5 w6 w7 w8 w9</p></b></div>",
       500, true, 105, 74},
      // A row whose content goes on past the page end is cut there as any
      // row passing it is: left at its whole height, a middle-aligned cell
      // of a set height taller than the page centred what it shows on this
      // page on that height, below the page end, and those lines were taken
      // for printed (so were the cell's when only an absolute box in it
      // went on, placed by its inset on a later page). A cell's set height
      // is only its least: the rest of it on the next page grows to hold
      // the rest of the cell's lines, else its alignment set them above
      // the cell's top, off the paper.
      {"middle-aligned cell of a set height whose lines go on",
       "w1<table><tr><td style=\"height:300px;width:20px\">c1 c2 c3 c4 c5 c6 c7 c8 c9</td><td>d1</td></tr></table>"},
      {"middle-aligned cell of a set height holding an absolute box placed on a later page",
       "w1<table><tr><td style=\"height:150px\">c1<i style=\"position:absolute;top:100px\">a1</i></td></tr></table>"},
      {"bottom-aligned cell of a set height below its lines' height, cut at the page end",
       "<div style=\"height:50px\"></div><table><tr><td style=\"height:16px;width:20px;vertical-align:bottom\">"
       "c1 c2 c3 c4</td></tr></table>"},
      // A cell cut at the page end that shows less of its height than its
      // content takes (a box taller than the page) starts that content at
      // its top: aligned on the part shown, it stood above the cell's top,
      // off the paper.
      {"middle-aligned cell holding a box taller than the page",
       "<table><tr><td><span style=\"height:171px;display:inline-block\">w1</span>w2</td></tr></table>"},
      // A cell the page does not cut moves down by its alignment only so
      // far as its lines stay on the page, the lines overflowing a box of
      // no height in a table it holds too: sought in its own flow alone,
      // they were moved past the page end and printed nowhere.
      {"bottom-aligned cell holding a table whose box of no height its lines overflow",
       "<table><td style=\"vertical-align:bottom\"><table><td><span style=\"display:inline-block;height:0;width:0\">"
       "w1 w2 w3 w4</span></td></table></td><td style=\"height:50px\"></td></table>",
       500, true},
      // An inline box in a cell that shows nothing on a page (the block it
      // holds goes on, its one line printed on the page before) moves to
      // the next page whole: reset to the first runs of the flows it holds,
      // the block printed that line again.
      {"inline box in a cell going on, the block it holds printed to its end",
       "w23 w24 w25 w26 <div style=\"float:left;height:1px\"> w33 w53 w54 w55 w56 w57 w58 w59 w60 w61 w62 w63 w64 "
       "</div> <table><td><span style=\"display:inline-block\"><div style=\"height:177px\"> w112 </div></span></td>"
       "</table>",
       500, true},
      // An inline box the page end cuts its line at, going on or moving on
      // whole, starts the next page's line where it stood: put at the
      // line's start, it left the text after it room on that line in a
      // cell wider than the paper, where one tall page wraps it, and the
      // text stood past the paper's edge.
      {"text after the rest of an inline box in a cell wider than the paper",
       "<table><td><span style=\"display:inline-block;width:44px\"></span></td><tr><td></td><td>w47 "
       "<span style=\"display:inline-block;width:65px\"><span style=\"display:inline-block;height:40px;width:120px\">"
       "</span> w128</span> w131</td></tr></table>",
       500, true},
      {"text after an inline box moved on whole in a cell wider than the paper",
       "<table><td><ul>w65</ul></td><td>w66 w67 w68 <span style=\"display:inline-block;width:44px\">"
       "<span style=\"display:inline-block;height:79px;width:88px\"></span></span> w95</td></table>",
       500, true},
      // Nor does a page's first line that is the rest of a line an earlier
      // page end cut (here before a footnote's call) note where it cuts at
      // such a box: it stands further left than the line it belongs to.
      {"inline box cut on the rest of a line an earlier page end cut",
       "w1 <table><td> w6 <span style=\"float:footnote\"> </span> w10 <span style=\"display:inline-block;width:70px\">"
       "<div style=\"float:right;width:79px;height:77px\"> </div> w27 </span> w51 w52 <tr><td>"
       "<div style=\"width:200px\"></div></td></tr></td></table>",
       500, true},
      // A box a page put at its line's start, where the place it had
      // before left it no room beside a float going on, stays there on the
      // pages its line goes on to: put back at that place two pages on, it
      // left the table it holds past the paper's edge.
      {"inline box at its line's start beside a float going on, cut again",
       "<div style=\"height:38px\"></div><div style=\"float:right;width:62px\">w31 w32 w33</div>w34 w35 w36 w37 "
       "<span style=\"display:inline-block;width:0\"><table><td>w226</td><td>"
       "<span style=\"display:inline-block;height:77px\">w265</span></td></table></span>",
       500, true},
      // A float of a set height whose lines overflow it and go on has shown
      // all of that height on its first page: given it again on the next,
      // it took room beside what one tall page has below its box, and in a
      // cell wider than the paper that stood past the paper's edge.
      {"text below a float of a set height whose overflowing lines go on",
       "<table><td><div style=\"float:left;width:120px;height:23px\">" + words(1, 30) +
           "</div><div style=\"height:70px;width:200px\"></div>w31</td></table>",
       500, true},
      // A footnote whose call the page printed was placed on it whole: the
      // page after, resuming at the note's run (ahead of a block whose
      // lines went on), placed it again.
      {"footnote ahead of a block whose lines go on",
       "<span style=\"float:footnote\">w1</span><div style=\"padding-top:43px\"><div></div>w2</div>"},
      // Nor does a float that moves to the next page with the note its
      // line calls (the line fits above the note there only) leave the
      // note placed on this page.
      {"float calling a footnote moving to the next page",
       "w11 w12 w13 w14 w15 <div style=\"float:left;width:75px\"><span style=\"float:footnote\">w61 w62 w63</span></div>"},
      // A table's row passing the page end goes on to the next page; the
      // rows the page took are its content, text or not: taken for a page
      // of nothing, it ended the paging, and what followed was lost.
      {"empty row after a row of a set height filling the page",
       "<table><tr><td style=\"height:61px\"></td></tr><tr></tr></table>w1"},
      // An inline box the line's alignment lowers is laid out again where
      // it stands when its lines, not only its box, pass the page end; on a
      // line taller than the page, placed on it as no later page holds it
      // either, it is raised so that they end there. One of no height kept
      // the layout it had at the line's top, or was raised to the page end,
      // and the lines overflowing it stood past the page end, printed
      // nowhere.
      {"lines overflowing an inline box of no height on a line taller than the page",
       "<span style=\"display:inline-block;height:100px\"></span> "
       "<span style=\"display:inline-block;height:0;width:0\">w1 w2 w3 w4</span>",
       500, true},
      {"lines overflowing an inline box of no height lowered past the page end",
       "<span style=\"display:inline-block;height:40px\"></span> "
       "<span style=\"display:inline-block;height:0;width:0\">w1 w2 w3 w4 w5</span> w6",
       500, true},
      // A right float wider than the room beside its line goes below the
      // line only when the line holds something before it, below where the
      // line now starts. Read from the line's entry, which still held the
      // place the last page's layout gave it, the rest of such a float in a
      // box of no width stood below the page end, printed nowhere, and the
      // page after lost the text below it.
      {"right float wider than a box of no width going on",
       "<div style=\"width:0\"><div style=\"float:right\">aa bb cc dd ee ff gg hh</div> "
       "<span style=\"display:inline-block;height:75px\">w1</span> w2</div>",
       500, true},
      // A float whose content goes on through a table row the page end
      // cuts, or through a box of a set height with height left, goes on
      // for its own content and keeps its x on the next page. Taken for one
      // going on only for an absolute box it holds, its rest was placed
      // afresh at the right edge, and its table's words past the paper's.
      {"right float going on through a table's row",
       "<div style=\"float:right;width:101px\">aa</div><div style=\"float:right;width:67px\">"
       "<table><td style=\"height:300px\"></td></table>"
       "<table><td><span style=\"display:inline-block;width:88px\"></span></td><td>w1</td></table></div>",
       500, true, 60, 40},
      // A table cut at the page end keeps the place of a float holding it,
      // and only that: taken for the float's own content going on, it kept
      // the float's whole set height on every later page, which then
      // printed nothing, and paging ended with what the float held.
      {"float of a set height overflowed by a table going on",
       "<div style=\"float:left;height:40px\"><table><td style=\"height:656px\"> </td><tr>"
       "<td style=\"width:0px\"><span style=\"float:footnote\">w55 w56 w57</span></td></tr></table> w274 </div>",
       500, true},
      // A line that finds no room below a float whose lines go on comes
      // after the float's rest, unless the float stands past the line's
      // last run: it moves on with the line, which then found it ahead of
      // it again on every page, and nothing was printed.
      {"float going on placed past the end of a line that moves on",
       "w1<span><i style=\"float:left;width:40px\">a1 a2 a3 a4 a5 a6 a7</i>"
       "<b style=\"display:inline-block;width:90px\">w2</b></span>",
       500, true},
      // An inline box of a set height whose lines the page end cuts has
      // shown this page's part of that height: given all of it again on
      // the next page, the cell holding it passed the page end once more,
      // and so on each page, until a page showing nothing more ended the
      // paging before the text after the box.
      {"inline box of a set height cut at the page end in a cell",
       "<span style=\"display:inline-block;height:59px\"><table><td style=\"width:66px\"><table><td>"
       "<span style=\"display:inline-block;height:64px\">w161 w162 w163 w164 w165 w166</span></td></table>"
       "<span style=\"display:inline-block;height:81px\"></span></td></table></span> w198",
       500, true},
      // A float taller than the page, placed by the walk of a line that
      // holds only a footnote's run (its call ended the line before) and a
      // blank, stays on the page with the line before, as floats at the
      // start of a line that moves on do: moved on with that line, it was
      // placed at the next page's top, the text below it past the page end
      // again, and so on each page, and the text was lost.
      {"float taller than the page after a footnote's run",
       "<div style=\"width:0\"> w1 <span style=\"float:footnote\"> </span> "
       "<div style=\"float:left;width:1px;height:103px\"></div> w207 </div>",
       500, true},
      // A block whose only part going on is an absolute box goes on only
      // for it, a footnote it calls placed with its call whatever the
      // note's rest: taken for content going on, the block held the text
      // after it in the inline box for the next page, which printed it
      // again.
      {"block going on for an absolute box, calling a footnote, in an inline box",
       "<span style=\"display:inline-block\"><div style=\"height:0\"> <span style=\"float:footnote\"> </span> "
       "<div style=\"position:absolute;width:0\"> w73 w74 w75 w76 w77 </div></div> w121 </span>",
       500, true},
      // A table keeps, on the pages it goes on to, the room the floats
      // beside it left it on its first page: laid out afresh where the
      // float had ended, it stood wider, and the absolute box of its
      // second cell past the paper's edge. The room is the one it took
      // last there: moved below a float too wide to stand beside, it kept
      // the narrower room of its first try, and its words went past the
      // paper's edge.
      {"table going on beside a float that ended",
       "<div style=\"float:right\">w39</div><table><td>" + words(42, 50) + "</td><td>"
       "<div style=\"position:absolute;top:369px\">w74 w75</div></td></table>",
       500, true, 105, 74},
      {"table going on below a float it moved down past",
       "<div style=\"float:left;width:70px;height:35px\"></div><table><td>w157 w158 w159 "
       "<span style=\"float:footnote\"> </span> w165 w166</td><tr><td><div style=\"width:120px\"></div></td></tr></table>",
       500, true},
      {"right float going on through a box of a set height",
       "<div style=\"float:right;width:101px\">aa</div><div style=\"float:right;width:67px\">"
       "<div style=\"height:300px;position:relative\"><div style=\"position:absolute;top:250px\">w1</div></div>"
       "<table><td><span style=\"display:inline-block;width:88px\"></span></td><td>w2</td></table></div>",
       500, true, 60, 40},
  };
  for (const auto& c : cases) {
    const std::string html =
        (c.Standards ? "<!DOCTYPE html>" : "") + std::string("<style>body{margin:0;font:10px/1 Ahem}</style>") + c.Body;
    EXPECT_EQ(numberedWordsNotPrintedOnce(html, c.MaxPages, c.W, c.H), "") << c.Name << "\n" << html;
  }
}

// A table cell's content is laid out, and its lines cut at the page end,
// at the cell's top; its vertical alignment moves it afterwards. A cell
// the page cuts, or that goes on from an earlier page, keeps its content
// at the top of each part, as a browser prints it; one the page does not
// cut moves only as far as its lines stay on the page. Ten-pixel Ahem on
// 40 x 25 mm paper (a page area of 64 pixels from y 15): each page's lines
// are listed with the first one's distance from the area's top, and every
// word stands inside the area.
TEST_F(PagedContentTest, CellContentStandsOnThePageThatPrintsIt) {
  const struct {
    const char* Name;
    std::string Body;
    std::string Lines;  // "top: line, line | top: line"
  } cases[] = {
      {"lines overflowing a set-height box in a set-height cell",
       "<table><td style=\"height:47px\"><div style=\"height:56px;width:36px\">" + words(17, 40) + "</div></td></table>",
       "3: " + words(17, 22, ", ") + " | 0: " + words(23, 28, ", ") + " | 0: " + words(29, 34, ", ") + " | 0: " +
           words(35, 40, ", ")},
      {"lines overflowing a box shorter than its middle-aligned cell",
       "<table><td style=\"height:50px\"><div style=\"height:10px;width:36px\">" + words(17, 30) + "</div></td></table>",
       "3: " + words(17, 22, ", ") + " | 0: " + words(23, 28, ", ") + " | 0: " + words(29, 30, ", ")},
      // A cell its first page shows whole holds only its content's rest
      // on the pages after: its set height taken again on each made them
      // as tall, and a last page printed only the table's bottom spacing.
      {"cell of a set height shown whole, its box's lines going on",
       "<table><td style=\"height:60px\"><div style=\"height:10px;width:36px\">" + words(17, 30) + "</div></td></table>",
       "3: " + words(17, 22, ", ") + " | 0: " + words(23, 28, ", ") + " | 0: " + words(29, 30, ", ")},
      {"middle-aligned cell of a set height whose lines go on",
       "<table><td style=\"height:100px;width:20px\">" + words(1, 9) + "</td></table>",
       "3: " + words(1, 6, ", ") + " | 0: " + words(7, 9, ", ")},
      {"cells of every alignment in a row whose lines go on",
       "<table><td style=\"width:20px\">" + words(1, 9) + "</td><td style=\"vertical-align:bottom\">x1</td><td>y1</td>"
       "<td style=\"vertical-align:baseline\">z1</td></table>",
       "3: w1 x1 y1 z1, " + words(2, 6, ", ") + " | 0: " + words(7, 9, ", ")},
      {"cell spanning rows, the last one going on",
       "<table><tr><td rowspan=2 style=\"vertical-align:bottom\">x1</td><td style=\"width:20px\">" + words(1, 2) +
           "</td></tr><tr><td style=\"width:20px\">" + words(3, 9) + "</td></tr></table>",
       "3: x1 w1, " + words(2, 5, ", ") + " | 0: " + words(6, 9, ", ")},
      {"absolute box in a float in a middle-aligned cell",
       "<table><td><div style=\"height:203px;float:left\"><span style=\"position:absolute;top:43%\">w26 w27 w28</span>"
       "</div></td></table>",
       " | 26: w26, w27, w28 |  | "},
      // Rows are laid out where they are drawn: below the caption, the
      // header rows and the cell spacing.
      {"body row below a caption and a header row, its lines going on",
       "<table><caption>c1 c2</caption><thead><tr><th>h1</th></tr></thead><tr><td style=\"width:20px\">" + words(1, 8) +
           "</td></tr></table>",
       "0: c1, c2, h1, w1, w2 | 3: h1, " + words(3, 6, ", ") + " | 3: h1, w7, w8"},
      // The table going on leaves its first cell spacing on the page before.
      {"row whose lines end a cell spacing above the page end",
       "<div style=\"height:12px\"></div><table><td style=\"width:20px\">" + words(1, 6) + "</td></table>",
       "15: " + words(1, 4, ", ") + " | 0: w5, w6"},
      // The height a cell spanning rows needs beyond theirs goes to the
      // row it ends in as that row is laid out: shared out afterwards, it
      // moved the rows below the first one down past where their lines
      // were cut.
      {"cell spanning rows taller than they are",
       "<table><tr><td rowspan=2><div style=\"float:left;width:30px;height:60px\">w1 w2 w3</div></td></tr><tr>"
       "<td style=\"vertical-align:bottom\"><span style=\"display:inline-block;height:6px;width:35px\">w4 w5 w6 w7</span>"
       "</td><td>w8</td></tr></table>",
       "3: w1, w2, w3, w4, w8, w5, w6, w7"},
      // A cell the page does not cut: its alignment moves it as far as
      // the lines below its boxes' bottoms stay on the page.
      {"bottom-aligned cell, an inline block's lines below its bottom",
       "<table><td style=\"height:51px;vertical-align:bottom\"><span style=\"height:13px;display:inline-block;width:35px\">"
       "w114 w115 w116 w117 w118</span></td></table>",
       "14: w114, w115, w116, w117, w118"},
      {"middle-aligned cell, a block's lines below its bottom",
       "<table><td style=\"height:55px\"><div style=\"height:10px;width:30px\">" + words(1, 5) + "</div></td><td>x1</td>"
       "</table>",
       "14: w1, w2, x1, " + words(3, 5, ", ")},
  };
  for (const auto& c : cases) {
    const std::string html = "<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem}</style>" + c.Body;
    auto d = std::make_unique<THtDocument>(THtCanvasGDI::ClassType.PrintCanvasClass());
    d->Parse(Utf8ToString(html));
    d->OnNewPage = [](THtDocument*, int Page) { return Page < 20; };
    d->GeneratePagesForPrint(40, 25, false, 0);
    const float top = float(d->PageMargins[0]), bottom = float(d->Surface->PageHeightPixels() - d->PageMargins[2]);
    std::string lines, outside;
    int page = 0;
    for (auto runs : AllPageRuns(*d->Surface)) {
      std::sort(runs.begin(), runs.end(), [](const TPageRun& A, const TPageRun& B) {
        return std::fabs(A.R.Top - B.R.Top) >= 0.5f ? A.R.Top < B.R.Top : A.R.Left < B.R.Left;
      });
      if (page++ > 0) lines += " | ";
      float lineTop = -1;
      for (const TPageRun& r : runs) {
        if (r.R.Top < top - 0.5f || r.R.Bottom > bottom + 0.5f) outside += " " + r.Text;
        if (lineTop < 0) lines += std::to_string(int(std::lround(r.R.Top - top))) + ": ";
        else lines += std::fabs(r.R.Top - lineTop) < 0.5f ? " " : ", ";
        lines += r.Text;
        lineTop = r.R.Top;
      }
    }
    EXPECT_EQ(lines, c.Lines) << c.Name;
    EXPECT_EQ(outside, "") << c.Name << ": outside the page area";
  }
}

// An absolute box placed by a top or bottom inset stands where the inset
// puts it, counted from where its containing block began, on the page that
// place reaches (ten-pixel Ahem on 40 x 25 mm paper: 64 pixels a page);
// one taller than the page goes on over the pages after it. Where earlier
// pages passed that place before its run was met, it stands at the top of
// the page that meets it. Every word is printed once.
TEST_F(PagedContentTest, AbsoluteBoxesPlacedByInsetsArePrinted) {
  const std::string rel = "<div style=\"position:relative;height:200px\">w1";
  const struct {
    const char* Name;
    std::string Body;
    int Page;  // where a1 is printed
  } cases[] = {
      {"top inset past the page end", rel + "<div style=\"position:absolute;top:100px\">a1 a2</div></div>", 1},
      {"top inset at a page's top", rel + "<div style=\"position:absolute;top:64px\">a1 a2</div></div>", 1},
      {"taller than the page",
       rel + "<div style=\"position:absolute;top:100px;width:40px\">a1 a2 a3 a4 a5 a6 a7 a8 a9 a10 a11 a12</div></div>",
       1},
      {"bottom inset", "<div style=\"position:relative;height:300px\">w1<div style=\"position:absolute;bottom:10px\">a1</div></div>",
       4},
      {"bottom inset a share of a box cut at page ends",
       "<div style=\"position:relative;height:440px\">w1<div style=\"position:absolute;bottom:43%;width:30px\">"
       "a1 a2 a3 a4 a5</div></div>",
       3},
      {"bottom inset above the paper",
       "<div style=\"position:relative;height:100px\">w1<div style=\"position:absolute;bottom:100%\">a1</div></div>", 0},
      {"nested positioned boxes",
       "<div style=\"position:relative;height:100px\">w1<div style=\"position:relative;height:200px\">w2"
       "<div style=\"position:absolute;top:90px\">a1 a2</div></div></div>",
       1},
      {"past the end of a box of auto height",
       "<div style=\"position:relative\">w1<div style=\"position:absolute;top:300px\">a1</div></div>", 4},
      {"no positioned ancestor", "w1<div style=\"position:absolute;top:200px\">a1</div>", 3},
      {"met after its place was passed",
       "<div style=\"position:relative;width:40px\">w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16 w17 w18 w19"
       "<div style=\"position:absolute;top:100px\">a1 a2</div></div>",
       2},
      // Placed by its bottom inset once the layout gave it its height, and
      // going on past the page end there, inside a box in the flow: the
      // flows holding it were laid out taking it for complete, and what
      // followed was printed again on the next page, or the rest of the
      // box lost with the cell holding it.
      {"bottom inset in an inline block, going on",
       "<span style=\"display:inline-block\"><span style=\"position:absolute;bottom:10px;width:39px;height:7px\">"
       "a1 a2 a3 a4 a5 a6</span></span><div>w1</div>w2",
       0},
      {"bottom inset in a table cell, going on",
       "<table><tr><td><span style=\"position:absolute;bottom:10px;width:39px;height:7px\">a1 a2 a3 a4 a5 a6</span>"
       "</td></tr></table><div>w1</div>w2",
       0},
      {"inset a billion pixels tall",
       "<div style=\"position:relative\">w1<div style=\"position:absolute;top:1e9px\">a1</div></div>", -1},
  };
  for (const auto& c : cases) {
    const std::string html = "<style>body{margin:0;font:10px/1 Ahem}</style>" + c.Body;
    EXPECT_EQ(numberedWordsNotPrintedOnce(html, 60), "") << c.Name;
    const auto pages = smallPaperPageWords(html);
    int page = -1;
    for (size_t p = 0; p < pages.size() && page < 0; ++p)
      if (std::count(pages[p].begin(), pages[p].end(), "a1")) page = int(p);
    if (c.Page >= 0) {
      EXPECT_EQ(page, c.Page) << c.Name << "\n" << describe(pages);
    }
  }
}

// A footnote is printed at the foot of the page that prints its call, and
// the flow of that page stops above it, whatever holds the call; every
// word is printed once (ten-pixel Ahem on 40 x 25 mm paper: 64 pixels a
// page). The call reads "c1", the note's words are "n" words.
TEST_F(PagedContentTest, FootnotesArePrintedOnThePageOfTheirCall) {
  const struct {
    const char* Name;
    std::string Body;
  } cases[] = {
      // The note's run follows its call out of flow: ahead of a block it
      // joined the block's line, which went on to the next page with the
      // note while the call's line stayed on this one.
      {"in a flex container, ahead of a block",
       "w1<div style=\"display:flex\"><span style=\"float:footnote\">n1 n2 n3 n4</span><div></div>w2</div>"},
      {"in a flex container, ahead of a flex item",
       "w1<div style=\"display:flex\"><span style=\"float:footnote\">n1 n2 n3 n4</span><div>w2</div></div>"},
      {"ahead of a block of no height",
       "w1<div><span style=\"float:footnote\">n1 n2 n3 n4 n5 n6 n7 n8 n9 n10 n11 n12</span><div></div>w2</div>"},
      // The line calling the note registers it, and the box holding the
      // line may then leave the page whole, finding no room below it: the
      // note was printed here without its call, and again with it on the
      // next page.
      {"in an inline block that moves on",
       "<div style=\"height:20px\"></div><span style=\"display:inline-block;height:50px\">"
       "<span style=\"float:footnote\">n1</span></span>"},
      {"in a table cell whose row moves on",
       "<div style=\"float:left\"> w142 w143 w144 w145 w146</div> <table><td> <span style=\"float:footnote\"> n1</span> "
       "</td></table>"},
      // A note taller than the room below its call shows what fits there,
      // cut between its lines, and goes on at the top of the next pages'
      // footnote areas, ahead of the notes called there. Its area had
      // grown up to the page's top, over the lines above it, and what
      // passed the paper's end was lost with the notes after it.
      {"taller than the room below its call",
       "w1<span style=\"float:footnote\">n1 n2 n3 n4 n5 n6 n7 n8 n9 n10 n11 n12 n13 n14 n15 n16 n17 n18 n19 n20</span> w2<p>w3</p>"},
      {"taller than the room below its call, ahead of another note",
       "w1<span style=\"float:footnote\">n1 n2 n3 n4 n5 n6 n7 n8 n9 n10 n11 n12 n13 n14 n15 n16 n17 n18 n19 n20</span> w2<span style=\"float:footnote\">x1 x2 x3</span> w3"},
      {"in a float, taller than the room below its call",
       "<div style=\"float:right;width:87px\"> w1<span style=\"float:footnote\">n1 n2 n3 n4 n5 n6 n7 n8 n9 n10 n11 n12"
       "</span> </div> w2"},
      // Its rest stands in the next page's area whatever its call's box
      // does there: a box that found no room below it and moved on took
      // the rest along, and it was lost.
      {"in a zero-width float, in nested tables",
       "<div style=\"float:left;width:0px\"><table><td><table><td><span style=\"float:footnote\"> n1 n2 n3 n4 n5 "
       "</span> w67 w68 </td></table></td></table></div>"},
      // A float holding a table goes on from the page it began on when a
      // note's rest leaves its own rest too little room: moved on whole,
      // it started over and printed its table twice.
      {"in a table in a float, beside a cell taller than the page",
       "<div style=\"float:right\"><table><td> w1 </td><td style=\"height:257px\"> <span style=\"float:footnote\"> n1 n2 "
       "n3 n4 n5 n6 n7 n8 n9 n10 n11 </span> </td></table></div>"},
      // The same when an empty block stands ahead of the table, or the
      // table stands in an inline block.
      {"in a table after an empty block in a float",
       "<div style=\"float:right\"><div></div><table><td> w1 </td><td style=\"height:257px\"> <span style=\"float:footnote\"> n1 "
       "n2 n3 n4 n5 n6 n7 n8 n9 n10 n11 </span> </td></table></div>"},
      {"in a table in an inline block in a float",
       "<div style=\"float:right\"><span style=\"display:inline-block\"><table><td> w1 </td><td style=\"height:257px\"> <span "
       "style=\"float:footnote\"> n1 n2 n3 n4 n5 n6 n7 n8 n9 n10 n11 </span> </td></table></span></div>"},
      // Its rest keeps the width its first part had: a float beside the
      // box holding it narrowed that box on the first page only, and the
      // rest laid out wider on the next page had no lines below the cut.
      {"going on, beside a float on its first page only",
       "<div style=\"float:right;width:37px;height:1px\"></div><div style=\"display:flex;flex-direction:column\">"
       "<span style=\"float:footnote\">n1 n12 n13 n14 n15</span> w11 w12 w13</div>"},
      // It keeps the width it was measured at when its line registered it:
      // a table placed beside a float that it meets lower down is laid out
      // again narrower, and the note drawn at the cell's new width grew
      // past the area set aside for it and lost its last line.
      {"in a table narrowed by a float below its top",
       "<div style=\"height:0\"><div style=\"height:20px\"></div><div style=\"float:left;width:24px;height:20px\"></div>"
       "</div><table><td style=\"height:30px;width:20px\"></td><td><span style=\"float:footnote\">n1 n2 n3 n4</span>"
       "</td></table>"},
      // A note that shows no call stands where its run does. On a page
      // holding nothing else but a block of no height, the page was taken
      // for one that printed nothing, and the line after the note was lost.
      {"showing no call, ahead of a block of no height",
       "<style>.footnote::after{content:none}</style>"
       "w1<div><span style=\"float:footnote\">n1 n2 n3 n4 n5 n6 n7 n8 n9 n10 n11 n12</span><div></div>w2</div>"},
  };
  for (const auto& c : cases) {
    const std::string html = "<style>body{margin:0;font:10px/1 Ahem} .footnote::after{content:'c' counter(footnote)}</style>" + c.Body;
    EXPECT_EQ(numberedWordsNotPrintedOnce(html), "") << c.Name;
    auto d = std::make_unique<THtDocument>(THtCanvasGDI::ClassType.PrintCanvasClass());
    d->Parse(Utf8ToString(html));
    d->GeneratePagesForPrint(40, 25, false, 0);
    int callPage = -1, notePage = -1;
    const auto pages = AllPageRuns(*d->Surface);
    for (size_t p = 0; p < pages.size(); ++p) {
      float noteTop = 1e9f, flowBottom = -1e9f;
      for (const TPageRun& r : pages[p])
        for (const std::string& w : WordsOf(r.Text)) {
          if (w == "c1") callPage = int(p);
          if (w == "n1") notePage = int(p);
          if (w[0] == 'n') noteTop = std::min(noteTop, r.R.Top);
          if (w[0] == 'w') flowBottom = std::max(flowBottom, r.R.Bottom);
        }
      EXPECT_LE(flowBottom, noteTop + 0.5f) << c.Name << ": page " << p << "\n" << describe(pageWords(*d->Surface));
    }
    if (c.Body.find("content:none") == std::string::npos) {
      EXPECT_EQ(callPage, notePage) << c.Name << "\n" << describe(pageWords(*d->Surface));
    }
  }
}

// A line calling a footnote that finds no room above the note moves on
// whole, the word before the call with it: the call's own line, taken for
// one leaving the page, cut the citing line before the call, and the text
// after it wrapped otherwise than on one tall page (past the paper's edge
// in a box wider than it). Here the first note's rest fills the next
// page's footnote area, so the second call's line moves on again.
TEST_F(PagedContentTest, ALineCallingANoteMovesOnWhole) {
  const struct {
    const char* Name;
    std::string Body;
  } cases[] = {
      {"in a block", "<div style=\"width:69px\">w1 <span style=\"float:footnote\">" + words(1, 12, " ", "n") +
                         "</span> w2 <span style=\"float:footnote\">x1 x2</span> w3</div>"},
      {"in a float", "<div style=\"float:left;width:69px\">w1 <span style=\"float:footnote\">" + words(1, 12, " ", "n") +
                         "</span> w2 <span style=\"float:footnote\">x1 x2</span> w3</div>"},
  };
  for (const auto& c : cases) {
    const std::string html =
        "<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} .footnote::after{content:'c' counter(footnote)}</style>" +
        c.Body;
    EXPECT_EQ(numberedWordsNotPrintedOnce(html), "") << c.Name;
    const auto pages = smallPaperPageWords(html);
    std::map<std::string, size_t> pageOf;
    for (size_t p = 0; p < pages.size(); ++p)
      for (const std::string& w : pages[p]) pageOf.emplace(w, p);
    ASSERT_TRUE(pageOf.count("w2") && pageOf.count("c2")) << c.Name << "\n" << describe(pages);
    EXPECT_EQ(pageOf["w2"], pageOf["c2"]) << c.Name << "\n" << describe(pages);
  }
}

// An absolute box that goes on past its container's end (placed by its
// inset on a later page, or with lines running on) holds back nothing that
// follows the container: that prints on from the same page, and the box
// stands on the pages it reaches (ten-pixel Ahem on 40 x 25 mm paper: 64
// pixels a page).
TEST_F(PagedContentTest, AbsoluteBoxGoingOnHoldsNothingAfterItBack) {
  const struct {
    const char* Name;
    std::string Body;
    std::map<std::string, int> PageOf;
  } cases[] = {
      {"placed by its inset pages below",
       "<div style=\"position:relative\">w1<div style=\"position:absolute;top:300px\">a1</div></div><p>" +
           words(2, 20) + "</p>",
       {{"w2", 0}, {"w20", 1}, {"a1", 4}}},
      {"its lines going on",
       "<div>w1<div style=\"position:absolute;width:40px\">" + words(1, 14, " ", "a") + "</div></div><p>" +
           words(2, 20) + "</p>",
       {{"w2", 0}, {"a6", 1}, {"w20", 1}, {"a14", 2}}},
      // The container's bottom edges stand on the first page only.
      {"in a block in a block, with bottom edges",
       "<section><div style=\"position:relative;border-bottom:3px solid;padding-bottom:5px\">w1"
       "<div style=\"position:absolute;top:300px\">a1</div></div></section><p>" +
           words(2, 29) + "</p>",
       {{"w2", 0}, {"w29", 1}, {"a1", 4}}},
      {"in a list item", "<ul><li style=\"position:relative\">w1<div style=\"position:absolute;top:300px\">a1</div></li>"
       "<li>w2</li></ul><p>" + words(3, 20) + "</p>",
       {{"w3", 0}, {"w20", 1}, {"a1", 4}}},
      // The break after the container is taken; the inset counts on from
      // the top of each page after it, whatever margin starts the page.
      {"a forced break after it",
       "<div style=\"position:relative;page-break-after:always\">w1<div style=\"position:absolute;top:310px\">a1</div>"
       "</div><p>" + words(2, 20) + "</p>",
       {{"w1", 0}, {"w2", 1}, {"w20", 2}, {"a1", 4}}},
      {"in a float",
       "<div style=\"position:relative\"><div style=\"float:left\">w1<div style=\"position:absolute;top:300px\">a1</div>"
       "</div>w2</div><p>" + words(3, 20) + "</p>",
       {{"w3", 0}, {"w20", 1}, {"a1", 4}}},
      {"in a flex container",
       "<div style=\"position:relative;display:flex\">w1<div style=\"position:absolute;top:300px\">a1</div></div><p>" +
           words(2, 20) + "</p>",
       {{"w2", 0}, {"w20", 1}, {"a1", 4}}},
      {"in an inline box",
       "<div style=\"position:relative\">w1 <span>w2<div style=\"position:absolute;top:300px\">a1</div></span></div>"
       "<p>" + words(3, 20) + "</p>",
       {{"w3", 0}, {"w20", 1}, {"a1", 4}}},
  };
  for (const auto& c : cases) {
    const std::string html = "<style>body{margin:0;font:10px/1 Ahem}</style>" + c.Body;
    EXPECT_EQ(numberedWordsNotPrintedOnce(html, 60), "") << c.Name;
    const auto pages = smallPaperPageWords(html);
    std::map<std::string, int> pageOf;
    for (size_t p = 0; p < pages.size(); ++p)
      for (const std::string& w : pages[p])
        if (c.PageOf.count(w)) pageOf[w] = int(p);
    EXPECT_EQ(pageOf, c.PageOf) << c.Name << "\n" << describe(pages);
  }
}

// A float whose lines go on to the next page leaves its top margin,
// border and padding on the page it began on: its rest starts at the next
// page's top, as paper cuts it (ten-pixel Ahem on 40 x 25 mm paper).
TEST_F(PagedContentTest, AFloatsRestStartsAtTheNextPagesTop) {
  const struct {
    const char* Name;
    std::string Body;
    const char* FirstOnNextPage;
  } cases[] = {
      {"left, with a top margin, border and padding",
       "<div style=\"float:left;margin-top:20px;border-top:3px solid;padding-top:4px;width:40px\">" + words(1, 14) +
           "</div>x1",
       "w4"},
      {"right, with margins and padding",
       "x1<div style=\"float:right;margin:12px 5px;padding:3px;width:40px\">" + words(1, 14) + "</div>", "w5"},
  };
  for (const auto& c : cases) {
    const auto d = printedOnSmallPaper("<style>body{margin:0;font:10px/1 Ahem}</style>" + c.Body);
    const auto pages = AllPageRuns(*d->Surface);
    ASSERT_GE(pages.size(), 2u) << c.Name;
    ASSERT_FALSE(pages[1].empty()) << c.Name;
    const auto first = std::min_element(pages[1].begin(), pages[1].end(),
                                        [](const TPageRun& A, const TPageRun& B) { return A.R.Top < B.R.Top; });
    EXPECT_EQ(first->Text, c.FirstOnNextPage) << c.Name << "\n" << describe(pageWords(*d->Surface));
    // The page's own top margin is 15 pixels.
    EXPECT_EQ(first->R.Top, 15) << c.Name;
  }
}

// A table's row that goes on to the next page shows there only what its
// cells have left: content generated before or after its cells, printed
// where the row began, was drawn again on every page the row went on to.
TEST_F(PagedContentTest, ARowGoingOnShowsItsGeneratedContentOnce) {
  for (const char* pseudo : {"before", "after"}) {
    auto d = std::make_unique<THtDocument>(THtCanvasGDI::ClassType.PrintCanvasClass());
    d->Parse(Utf8ToString(std::string("<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} tr::") + pseudo +
                          "{content:'g1'}</style><div style=\"height:50px\"></div><div style=\"width:40px\"><table>"
                          "<tr><td>c1 c2 c3</td><td>d1</td></tr></table></div>"));
    d->GeneratePagesForPrint(40, 25, false, 0);
    std::map<std::string, int> n;
    for (const auto& page : pageWords(*d->Surface))
      for (const std::string& w : page) ++n[w];
    const std::map<std::string, int> once{{"c1", 1}, {"c2", 1}, {"c3", 1}, {"d1", 1}, {"g1", 1}};
    EXPECT_EQ(n, once) << pseudo << "\n" << describe(pageWords(*d->Surface));
    EXPECT_GE(d->Surface->PageCount(), 2);
  }
}

// Absolute boxes taller than the page, floats in inline blocks, lines
// taller than the paper and boxes of hostile sizes lose no word and cost
// a bounded count of pages. 200 seeds from 1, or TARNWICK_SEEDS from
// TARNWICK_SEED.
TEST_F(PagedContentTest, RandomHostileBoxesLoseNothing) {
  const unsigned first = envNumber("TARNWICK_SEED", 1), count = envNumber("TARNWICK_SEEDS", 200);
  for (unsigned seed = first; seed < first + count; ++seed)
    if (const std::string f = hostilePageFailure(seed, false); !f.empty()) ADD_FAILURE() << f;
}

// The same with footnotes and running headers of any height, taller than
// the page too.
TEST_F(PagedContentTest, RandomHostileBoxesWithFurnitureLoseNothing) {
  const unsigned first = envNumber("TARNWICK_SEED", 1), count = envNumber("TARNWICK_SEEDS", 200);
  for (unsigned seed = first; seed < first + count; ++seed)
    if (const std::string f = hostilePageFailure(seed, true); !f.empty()) ADD_FAILURE() << f;
}

// And with floats holding their own lines beside each other over pages.
TEST_F(PagedContentTest, RandomHostileBoxesWithFloatsAndFurnitureLoseNothing) {
  const unsigned first = envNumber("TARNWICK_SEED", 1), count = envNumber("TARNWICK_SEEDS", 200);
  for (unsigned seed = first; seed < first + count; ++seed)
    if (const std::string f = hostilePageFailure(seed, true, true); !f.empty()) ADD_FAILURE() << f;
}

// The random pages edits are tried on, and what random edits make of them
// (flex items, floats and absolute boxes among inline blocks, lists with
// counters, generated content), print on paper from 40 x 25 mm to A4
// every word one page of any height shows, and none more often than the
// parsed document holds it. 200 seeds from 1, or TARNWICK_SEEDS from TARNWICK_SEED.
TEST_F(PagedContentTest, RandomEditPagesLoseNothing) {
  const unsigned first = envNumber("TARNWICK_SEED", 1), count = envNumber("TARNWICK_SEEDS", 200);
  for (unsigned seed = first; seed < first + count; ++seed)
    for (const bool edited : {false, true}) {
      const auto [page, paper] = editPageOf(seed, edited);
      const std::string f = wordsNotPrintedAsOnOnePage(page, paper.first, paper.second);
      if (!f.empty()) ADD_FAILURE() << "seed " << seed << (edited ? " edited" : "") << " " << f;
    }
}

// A block of a set height whose lines overflow it, in a float, ends its
// box on the page while its lines go on: what follows it in the float waits
// for the next page, and the float leaves the room down to the page end to
// nothing else, as one tall page has the float's later content there.
// Ending with that block's box, the float let the text and floats after it
// stand there; the float or flex container after them then stood beside its
// rest on the next page, where one tall page has it below the float, and
// its text past the paper's edge. Shrunk pages of the nested oracle, on
// 40 x 25 mm paper.
TEST_F(PagedContentTest, AFloatGoingOnForABlocksOverflowHoldsThePageEnd) {
  const std::string head = "<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem}</style>";
  for (const std::string body : {
           "<div style=\"float:left\"><div style=\"height:0\"><div style=\"width:38px\"> w44 w45 w46 w47 w48 w49 "
           "w50 w51 w52 w53 w54 w55 </div></div> w95 </div><p> w116 </p><div style=\"float:left;width:0\"><ul><ul> "
           "w149 w150 w151 w152 w153 w154 </ul></ul></div>",
           " w1 <div style=\"float:left;width:100px\"><div style=\"height:9px;width:0\"> w43 w44 w45 w46 w47 w48 "
           "w49 </div><div style=\"height:65px\"><div style=\"position:absolute;top:152px\"> w65 </div></div></div> "
           "w76 w77 w78 <div style=\"display:flex\"><ul> w89 w90 w91 w92 w93 w94 w95 w96 w97 w98 w99 w115 </ul></div>",
       })
    EXPECT_EQ(wordsNotPrintedAsOnOnePage(Utf8ToString(head + body), 40, 25, false), "") << body;
}

// A flex container that a float beside it narrowed on its first page keeps
// that width on the pages it goes on to, where the float has ended: its
// items' lines break there as on one tall page, where the float narrows the
// whole box, and it stands at the line's left, as a browser prints it.
// Laid out afresh at the page's width, the rest's lines took in more
// words, past the right edge of a box wider than the paper. Ten-pixel Ahem
// on 40 x 25 mm paper (page area from x 15).
TEST_F(PagedContentTest, AFlexBoxGoingOnFromBesideAFloatKeepsItsWidth) {
  const std::string items = "<div>x1 x2 x3 x4 x5 x6 x7 x8 x9 x10 x11 x12 x13 x14 x15 x16 x17 x18 x19 x20</div>";
  const struct {
    const char* Name;
    std::string Body;
  } cases[] = {
      {"beside a left float",
       "<div style=\"float:left;width:20px;height:10px\"></div><div style=\"display:flex\">" + items + "</div>"},
      {"column flex beside a right float",
       "<div style=\"float:right;width:20px;height:10px\"></div><div style=\"display:flex;flex-direction:column\">" +
           items + "</div>"},
  };
  for (const auto& c : cases) {
    const std::string html = "<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem}</style>" + c.Body;
    auto print = [&](float H) {
      auto d = std::make_unique<THtDocument>(THtCanvasGDI::ClassType.PrintCanvasClass());
      d->Parse(Utf8ToString(html));
      d->GeneratePagesForPrint(40, H, false, 0);
      return d;
    };
    std::set<std::string> tall;  // each line's text on one tall page
    for (const TPageRun& r : PageRuns(*print(5000)->Surface, 0)) tall.insert(r.Text);
    auto paged = print(25);
    const auto pages = AllPageRuns(*paged->Surface);
    ASSERT_GT(pages.size(), 1u) << c.Name;
    for (size_t p = 1; p < pages.size(); ++p)
      for (const TPageRun& r : pages[p]) {
        EXPECT_TRUE(tall.count(r.Text)) << c.Name << ": page " << p << " draws the line \"" << r.Text << "\"";
        EXPECT_EQ(r.R.Left, 15.0f) << c.Name << ": \"" << r.Text << "\"";
      }
  }
}

// An absolute box its bottom inset places has its page laid out again.
// A table too narrow for the set widths of its columns shrank them, the
// second time from what the first layout had left, and stood elsewhere
// than where the page's first layout (or one without that box) put it.
TEST_F(PagedContentTest, APageLaidOutAgainLeavesItsTablesWhereTheFirstLayoutPutThem) {
  const std::string table =
      "<table><td> </td><td><table><td style=\"width:6px\"></td><td> w20 </td><td style=\"width:37px\"> w38 </td>"
      "</table></td><tr><td><div style=\"width:135px\"></div> <span style=\"float:footnote\">w89</span> w93 </td></tr>"
      "</table>";
  auto placeOf = [](const std::string& Body) {
    auto d = std::make_unique<THtDocument>(THtCanvasGDI::ClassType.PrintCanvasClass());
    d->Parse(Utf8ToString("<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem}</style>" + Body));
    d->GeneratePagesForPrint(60, 40, false, 0);
    std::string at;
    for (const TPageRun& r : PageRuns(*d->Surface, 0))
      if (r.Text.find("w20") != std::string::npos) at = std::to_string(int(std::lround(r.R.Left)));
    return at;
  };
  EXPECT_EQ(placeOf(table + "<div style=\"position:absolute;bottom:0\">w149</div>"), placeOf(table));
}

// Random pages of boxes nested in each other (cells of set heights and
// vertical alignments holding boxes their lines overflow, footnotes and
// absolute boxes inside floats, flex containers, inline blocks and cells,
// lists of long items) print on paper from 40 x 25 mm to A5 every word one
// page of any height shows, and none more often than the page holds it
// (or draws past the paper's left edge, where right floats wider than
// their container stand out, off the paper). A
// failing page is shrunk to the fewest boxes that fail the same way. 100
// seeds from 1, or TARNWICK_SEEDS from TARNWICK_SEED.
TEST_F(PagedContentTest, RandomNestedBoxesLoseNothing) {
  // Whether a failure loses words, and whether it draws some past the edge.
  auto kind = [](const std::string& Failure) {
    int n = 0, least = 0;
    const size_t at = Failure.find(" shown ");
    if (at != std::string::npos) std::sscanf(Failure.c_str() + at, " shown %d times, not %d", &n, &least);
    return std::make_pair(n < least, Failure.find("past the right edge") != std::string::npos);
  };
  const unsigned first = envNumber("TARNWICK_SEED", 1), count = envNumber("TARNWICK_SEEDS", 100);
  for (unsigned seed = first; seed < first + count; ++seed) {
    const TNestedPage page = RandomNestedPage(seed);
    auto failure = [&](const std::string& Body) {
      return wordsNotPrintedAsOnOnePage(Utf8ToString(page.Head + Body), page.W, page.H, false);
    };
    const std::string f = failure(page.Body);
    if (f.empty()) continue;
    const std::string shrunk = ShrinkMarkup(page.Body, [&](const std::string& Body) {
      const std::string g = failure(Body);
      return !g.empty() && kind(g) == kind(f);
    });
    ADD_FAILURE() << "seed " << seed << " " << f << "\nshrunk: " << failure(shrunk) << "\nshrunk seed " << seed
                  << ": " << shrunk;
  }
}

}  // namespace ht::testing
