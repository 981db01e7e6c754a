#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>

#include "document/global.h"
#include "document/self_styles.h"
#include "document_fixture.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/stream.h"
#include "support/edit_script.h"
#include "trace_document.h"

namespace ht::testing {

std::unique_ptr<THtDocument> MakeTraceDocument() { return std::make_unique<THtDocument>(&TTraceCanvas::ClassType); }

namespace {
std::unique_ptr<THtDocument> parsed(const String& html, THtQuirksMode mode = qmAuto) {
  auto doc = std::make_unique<THtDocument>(&TTraceCanvas::ClassType);
  doc->SetQuirksModeSelector(mode);
  doc->Parse(html);
  return doc;
}
String childTags(THtNode* n) {
  String s;
  for (int i = 0; i < n->Count(); ++i) s += (n->GetNode(i)->Tag().empty() ? u"#" : n->GetNode(i)->Tag()) + u" ";
  return s;
}
}  // namespace

TEST_F(DocumentTest, ParseNormalisesTheTree) {
  auto doc = parsed(u"<!-- c --><!DOCTYPE html><html lang=en><head><title>T</title></head><body><p>x</p></body></html>");
  ASSERT_TRUE(doc->ProcessingInstructins);
  EXPECT_EQ(doc->ProcessingInstructins->size(), 1u);
  EXPECT_EQ(doc->ProcessingInstructins->front(), u"<!DOCTYPE html>");
  EXPECT_FALSE(doc->IsQuirksMode());
  EXPECT_EQ(doc->Tag(), u"html");
  EXPECT_EQ(doc->GetAttribute(u"lang"), u"en");
  EXPECT_EQ(childTags(doc.get()), u"head body ");
  ASSERT_TRUE(doc->BodyElement);
  EXPECT_EQ(doc->BodyElement->Tag(), u"body");
  EXPECT_EQ(doc->Title, u"T");
  EXPECT_TRUE(doc->BodyElement->HasFlag(efStyleCalculated));

  auto text = parsed(u"just text");
  EXPECT_EQ(text->Tag(), u"body");
  EXPECT_EQ(text->BodyElement, text.get());
  EXPECT_TRUE(text->IsQuirksMode());

  auto fragment = parsed(u"<p>a</p><div>b</div>");
  EXPECT_EQ(fragment->Tag(), u"body");
  EXPECT_EQ(fragment->BodyElement, fragment.get());
  EXPECT_EQ(childTags(fragment.get()), u"p div ");

  // A second content element beside the body: a new body wraps both, in order.
  auto wrapped = parsed(u"<html><head><style>p{}</style></head><body>b</body><div>d</div></html>");
  ASSERT_TRUE(wrapped->BodyElement);
  EXPECT_NE(wrapped->BodyElement, wrapped.get());
  EXPECT_EQ(childTags(wrapped.get()), u"head body ");
  // The old body is a second body now, renamed so it is styled as a block.
  EXPECT_EQ(childTags(wrapped->BodyElement), u"xbody div ");
}

TEST_F(DocumentTest, CommentsBesideTheHtmlElementLeaveItToTheDocument) {
  // Parse drops the comments ahead of everything else; the others stay
  // where the tree builder put them, in front of the html element's content
  // or after it, and the document is the only html element.
  struct Case {
    const char16_t *html, *parsedChildren, *innerChildren;
  } cases[] = {
      {u"<!-- c --><html><body>x</body></html>", u"body ", u"! body "},
      {u"<!DOCTYPE html><!-- c --><html><body>x</body></html>", u"! body ", u"! body "},
      {u"<!-- c --><!DOCTYPE html><html><body>x</body></html>", u"body ", u"! body "},
      {u" \n<!-- c -->\n<html><head></head><body>x</body></html><!-- d -->", u"# head body ! ", u"! # head body ! "},
  };
  for (const Case& c : cases) {
    auto doc = parsed(c.html);
    THtDocument inner(&TTraceCanvas::ClassType);
    inner.SetInnerHTML(c.html);
    for (auto [d, children] : {std::pair{doc.get(), c.parsedChildren}, std::pair{&inner, c.innerChildren}}) {
      EXPECT_EQ(d->Tag(), u"html") << StringToUtf8(c.html);
      EXPECT_EQ(childTags(d), children) << StringToUtf8(c.html);
      for (THtNode* n = d->NextNode(); n; n = n->NextNode())
        EXPECT_TRUE(n->Tag() != u"html" && n->Tag() != u"xhtml") << StringToUtf8(c.html);
      ASSERT_TRUE(d->BodyElement) << StringToUtf8(c.html);
      EXPECT_EQ(d->BodyElement->Tag(), u"body") << StringToUtf8(c.html);
    }
  }
}

TEST_F(DocumentTest, InnerHtmlIsNormalisedToo) {
  THtDocument doc(&TTraceCanvas::ClassType);
  doc.SetInnerHTML(u"<p>a</p><div>b</div>");
  EXPECT_EQ(doc.Tag(), u"body");
  EXPECT_EQ(doc.BodyElement, &doc);
}

// Reading the body's inner markup and writing it back changes nothing,
// and writing it back with more appended equals parsing the page so: a
// document that is its own body (its markup begins with a style element)
// took the written-back blocks for content outside a body and nested a
// second body in itself.
TEST_F(DocumentTest, BodyMarkupWrittenBackIsUnchanged) {
  const char16_t* pages[] = {
      u"<style>p{color:red}</style><p>x</p>",
      u"<style>p{color:red}</style><p>x</p><div>y</div>",
      u"<p>x</p><div>y</div>",
      u"<html><body><style>p{}</style><p>x</p></body></html>",
      u"<html><head><style>p{}</style></head><body><p>x</p><p>z</p></body></html>",
      u"just text",
  };
  for (const char16_t* page : pages) {
    auto doc = parsed(page);
    const String before = doc->GetOuterHTML();
    doc->BodyElement->SetInnerHTML(doc->BodyElement->GetInnerHTML());
    EXPECT_EQ(StringToUtf8(doc->GetOuterHTML()), StringToUtf8(before)) << StringToUtf8(page);
    doc->BodyElement->SetInnerHTML(doc->BodyElement->GetInnerHTML() + u"<p>w</p>");
    const String after = doc->GetOuterHTML();
    EXPECT_EQ(after.find(u"body", after.find(u"body") + 4) == after.rfind(u"body"), true) << StringToUtf8(after);
    EXPECT_EQ(after.find(u"xbody"), String::npos) << StringToUtf8(after);
    EXPECT_EQ(StringToUtf8(parsed(after)->GetOuterHTML()), StringToUtf8(after)) << StringToUtf8(page);
  }
}

// Blanks that begin an element's content are content: written back, they
// stay (the reader skips blanks at the start of a whole document only).
TEST_F(DocumentTest, InnerMarkupBeginningWithBlanksIsWrittenBackWhole) {
  const char16_t* pages[] = {
      u"<div> hh</div>",
      u"<p>a</p><div>\n <b>b</b> c</div>",
      u"<ul><li>  </li></ul>",
      u"<table><tr><td> hh</td></tr></table>",
      u"<svg width=40 height=30><circle r=5> hh</circle></svg>",
  };
  for (const char16_t* page : pages) {
    auto doc = parsed(page);
    const String before = doc->GetOuterHTML();
    for (THtNode* n = doc->BodyElement; n; n = n->NextNode())
      if (auto* e = AsElement(n); e && !e->IsText() && e != doc->BodyElement) e->SetInnerHTML(e->GetInnerHTML());
    EXPECT_EQ(StringToUtf8(doc->GetOuterHTML()), StringToUtf8(before)) << StringToUtf8(page);
  }
}

// Reading any element's inner markup and writing it back leaves the
// document's markup as it was, on random pages after random edits (tables
// and drawings among them). 50 seeds from 1, or TARNWICK_SEEDS from
// TARNWICK_SEED.
TEST_F(DocumentTest, InnerMarkupWrittenBackLeavesEveryElementUnchanged) {
  const uint32_t first = FirstSweepSeed(), count = SweepSeedCount(50);
  for (uint32_t seed = first; seed < first + count; ++seed) {
    std::mt19937 rng(seed);
    auto doc = parsed(RandomEditPage(rng));
    auto other = parsed(u"<p>o</p>");
    for (const TEditStep& s : RichThenRandomEdits(rng, 4)) ApplyEdit(*doc, *other, s);
    // The markup as it reads back: edits leave trees (a block in a
    // paragraph) that no parse makes, and those are no case for this.
    doc = parsed(doc->GetOuterHTML());
    const String before = doc->GetOuterHTML();
    for (size_t i = 0;; ++i) {
      std::vector<TElement*> elements;
      for (THtNode* n = doc.get(); n; n = n->NextNode())
        if (auto* e = AsElement(n); e && !e->IsText() && e != doc.get()) elements.push_back(e);
      if (i >= elements.size()) break;
      elements[i]->SetInnerHTML(elements[i]->GetInnerHTML());
      const String after = doc->GetOuterHTML();
      if (after != before) {
        ADD_FAILURE() << "seed " << seed << ", element " << i << " <" << StringToUtf8(elements[i]->Tag())
                      << ">:\n  before " << StringToUtf8(before) << "\n  after  " << StringToUtf8(after);
        break;
      }
    }
  }
}

TEST_F(DocumentTest, QuirksModeFollowsTheDoctypeInAnyCase) {
  struct Case {
    const char16_t* html;
    THtQuirksMode mode;
    bool quirks;
  } cases[] = {{u"<!DOCTYPE html><p>x", qmAuto, false}, {u"<!doctype html><p>x", qmAuto, false},
               {u"<!DOCTYPE html><p>x", qmQuirks, false}, {u"<p>x", qmQuirks, true},
               {u"<p>x", qmDocType, false},           {u"<p>x", qmAuto, true}};
  for (const Case& c : cases) EXPECT_EQ(parsed(c.html, c.mode)->IsQuirksMode(), c.quirks) << StringToUtf8(c.html);
}

TEST_F(DocumentTest, ParseRunsOnce) {
  auto doc = parsed(u"<p>x</p>");
  try {
    doc->Parse(u"<p>y</p>");
    ADD_FAILURE() << "no exception";
  } catch (const EHtmlParserException& e) {
    EXPECT_EQ(e.Message(), u"THtDOcument.Parse should be called only once");
  }
  EXPECT_EQ(doc->Count(), 1);
}

TEST_F(DocumentTest, StreamsSkipTheirByteOrderMark) {
  const char bytes[] = "\xEF\xBB\xBF<p>\xC3\xA9</p>";
  TMemoryStream s(bytes, sizeof bytes - 1);
  THtDocument doc(&TTraceCanvas::ClassType);
  doc.LoadfromStream(s, heANSI, 0);
  EXPECT_EQ(doc.GetInnerText().find(u"\u00e9") != String::npos, true);
}

// A page that names no encoding and reads as UTF-8 is taken as UTF-8; one
// that names an encoding, or whose bytes are not UTF-8, keeps the ANSI
// reading.
TEST_F(DocumentTest, LoadfromFileTakesAnUnnamedUtf8PageAsUtf8) {
  const struct {
    const char* bytes;
    const char16_t* text;
  } cases[] = {
      {"<p>\xE2\x9E\x98</p>", u"\u2798"},
      {"<p>caf\xC3\xA9</p>", u"caf\u00e9"},
      {"<p>caf\xE9</p>", u"caf\u00e9"},                              // a lone Latin-1 byte
      {"<p>\xC0\xAF</p>", u"\u00c0\u00af"},                          // an overlong form
      {"<p>\xED\xA0\x80</p>", u"\u00ed\u00a0\u20ac"},                // a surrogate
      {"<meta charset=windows-1252><p>\xC3\xA9</p>", u"\u00c3\u00a9"},  // named: as named
  };
  const std::string path = ::testing::TempDir() + "ht_load_utf8_test.html";
  for (const auto& c : cases) {
    {
      std::ofstream f(path, std::ios::binary);
      f << c.bytes;
    }
    THtDocument doc(&TTraceCanvas::ClassType);
    doc.LoadfromFile(Utf8ToString(path));
    EXPECT_NE(doc.GetInnerText().find(c.text), String::npos) << c.bytes << " read as " << StringToUtf8(doc.GetInnerText());
  }
  std::remove(path.c_str());
}

// A linked sheet's bytes are UTF-8 when its @charset says so.
TEST_F(DocumentTest, LinkedSheetsAreReadInTheirCharset) {
  const struct {
    const char* sheet;
    const char16_t* page;
    const char16_t* selector;
  } cases[] = {
      {"@charset \"utf-8\"; .\xC3\xBD{color:red}", u"<link rel=stylesheet href=a.css>", u".\u00fd"},
      {".\xC3\xBD{color:red}", u"<link rel=stylesheet href=a.css>", u".\u00c3\u00bd"},
      {"@charset \"iso-8859-1\"; .\xC3\xBD{color:red}", u"<link rel=stylesheet href=a.css>", u".\u00c3\u00bd"},
      {"@charset \"utf-8\"; .\xFD{color:red}", u"<link rel=stylesheet href=a.css>", u".\u00fd"},  // not UTF-8 after all
  };
  for (const auto& c : cases) {
    THtDocument doc(&TTraceCanvas::ClassType);
    doc.SharedStyles = false;
    doc.OnGetUrl = [&](THtDocument*, const String&, TElement*) { return AnsiToString(c.sheet); };
    doc.Parse(String(c.page) + u"<p>x");
    EXPECT_NE(doc.Styles->AsString().find(c.selector), String::npos)
        << c.sheet << " gave " << StringToUtf8(doc.Styles->AsString());
  }
}

TEST_F(DocumentTest, StyleAndLinkElementsFeedTheSheet) {
  THtDocument doc(&TTraceCanvas::ClassType);
  doc.SharedStyles = false;
  std::vector<String> fetched;
  doc.OnGetUrl = [&](THtDocument*, const String& url, TElement*) {
    fetched.push_back(url);
    return url == u"self.css" ? String(u"@import 'self.css'; i{color:red}") : String(u"b{color:red}");
  };
  doc.Parse(
      u"<head><style type='TEXT/CSS'><!-- p{color:red} --></style><style type='text/less'>q{color:red}</style>"
      u"<style><!--x</style><style>a</style>"
      u"<link rel='alternate stylesheet' href='alt.css'><link rel=stylesheet media=print href='print.css'>"
      u"<link rel=stylesheet media=xyz href='xyz.css'><link rel=stylesheet href='self.css'></head><body>t</body>");
  // A sheet that imports itself is not fetched again.
  ASSERT_EQ(fetched.size(), 2u);
  EXPECT_EQ(fetched[0], u"xyz.css");
  EXPECT_EQ(fetched[1], u"self.css");
  const String css = doc.Styles->AsString();
  EXPECT_NE(css.find(u"p"), String::npos);
  EXPECT_EQ(css.find(u"q"), String::npos);
}

TEST_F(DocumentTest, StyleElementImportsAreFetchedWithSharedSheets) {
  // Shared or not, and whether the shared sheet was parsed for this document
  // or an earlier one, every document fetches what its style text imports.
  for (const bool shared : {true, true, false}) {
    SCOPED_TRACE(shared);
    THtDocument doc(&TTraceCanvas::ClassType);
    doc.SharedStyles = shared;
    std::vector<String> fetched;
    doc.OnGetUrl = [&](THtDocument*, const String& url, TElement*) {
      fetched.push_back(url);
      return String(u".from-import{color:#123456}");
    };
    doc.Parse(u"<style>@import 'imported-by-style.css'; b{color:red}</style><p>x</p>");
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0], u"imported-by-style.css");
    EXPECT_NE(doc.Styles->AsString().find(u"from-import"), String::npos);
  }
}

TEST_F(DocumentTest, SharedStyleTextIsParsedOnce) {
  const String html = u"<style>.shared-once{color:red}</style><p>x";
  auto a = parsed(html);
  auto b = parsed(html);
  TCSSStyleSheet* sheet = nullptr;
  ASSERT_TRUE(DocumentSheetCache()->FindSS(u".shared-once{color:red}", sheet));
}

TEST_F(DocumentTest, CalcSizeScalesByDpiAndReportsSizeChanges) {
  auto doc = parsed(u"<p>x</p>");
  doc->SetDPI(192);
  doc->CalcSize(1000, 800);
  EXPECT_EQ(doc->ClientWidth, 500);
  EXPECT_EQ(doc->ClientHeight, 400);
  EXPECT_FALSE(doc->NeedRecalc);

  int raised = 0, nested = 0;
  float height = 10;
  doc->OnLayoutPass = [&](THtDocument& d) {
    d.ContentHeight = height;
    ++nested;
    d.CalcSize(10, 10);  // re-entrant calls are ignored
  };
  doc->OnSizeChanged = [&](THtObject*) { ++raised; };
  doc->CalcSize(1000, 800);
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(raised, 1);
  height = 11;  // the content height is reset to 0 first: the change is 1
  doc->ContentHeight = 10;
  doc->CalcSize(1000, 800);
  EXPECT_EQ(raised, 1);
  height = 12;
  doc->ContentHeight = 10;
  doc->CalcSize(1000, 800);
  EXPECT_EQ(raised, 2);

  doc->SetDPI(0);  // counts as 96
  doc->CalcSize(300, 200);
  EXPECT_EQ(doc->ClientWidth, 300);
}

TEST_F(DocumentTest, RepaintDuringDrawOnlyRecordsTheRequest) {
  auto doc = parsed(u"<p>x</p>");
  int repaints = 0;
  doc->OnRepaint = [&](THtObject*) { ++repaints; };
  doc->OnLayoutPass = [&](THtDocument& d) { d.Repaint(); };
  doc->Draw(nullptr, TRect{0, 0, 100, 100});
  EXPECT_EQ(repaints, 0);
  EXPECT_TRUE(doc->NeedRepaint);
  doc->Repaint();
  EXPECT_EQ(repaints, 1);
  EXPECT_FALSE(doc->NeedRepaint);
}

TEST_F(DocumentTest, LoadfromFileReadsLinesAndRegistersFontFaces) {
  const std::string path = ::testing::TempDir() + "ht_load_test.html";
  {
    std::ofstream f(path, std::ios::binary);
    f << "<style>@font-face{font-family:Gone; src:url(missing.ttf)}"
         " @font-face{font-family:Inline; src:url(data:font/ttf;base64,AAAA)}</style>\r<p>a</p>\n<p>b</p>";
  }
  THtDocument doc(&TTraceCanvas::ClassType);
  doc.LoadfromFile(Utf8ToString(path));
  EXPECT_EQ(doc.CurrentFile, Utf8ToString(path));
  // A missing file is ignored; the family keeps its own name.
  EXPECT_EQ(doc.ResolveFontFamily(u"Gone"), u"gone");
  EXPECT_EQ(doc.ResolveFontFamily(u"Other"), u"Other");
  THtDocument missing(&TTraceCanvas::ClassType);
  EXPECT_THROW(missing.LoadfromFile(u"/nonexistent/x.html"), EFOpenError);
  EXPECT_THROW(missing.LoadfromFile(Utf8ToString(::testing::TempDir())), EFOpenError);  // a folder
  EXPECT_THROW(missing.LoadfromFile(u"."), EFOpenError);
  EXPECT_THROW(missing.LoadfromFile(u"/dev/zero"), EFOpenError);  // a device, read for ever
  const std::string fifo = ::testing::TempDir() + "ht_load_test.fifo";
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_THROW(missing.LoadfromFile(Utf8ToString(fifo)), EFOpenError);  // a pipe, which blocks the open
  std::remove(fifo.c_str());
  std::remove(path.c_str());
}

}  // namespace ht::testing
