// The work of one edit, as an application makes it through the element
// objects, followed by a layout of the same viewport: the elements
// restyled, the boxes built, the contents and the lines laid out must not
// grow with the page. Each shape runs on a page of 50 units and
// on one four times larger, with the html and body tags and without them
// (the document is then its own body), and every layout leaves what a
// full layout of the same edits leaves.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/element.h"
#include "layout/box_dump.h"
#include "layout/layout_internal.h"
#include "layout/text_element.h"
#include "support/ahem_canvas.h"
#include "support/edit_script.h"

namespace ht::testing {
namespace {

TElement* byIdIn(THtDocument& Doc, StringView Id) {
  for (THtNode* n = &Doc; n; n = n->NextNode())
    if (n->GetAttribute(u"id") == Id) return dynamic_cast<TElement*>(n);
  return nullptr;
}

// Elements restyled, boxes built, contents laid out, lines laid out.
struct TWork {
  uint64_t Counts[4] = {};
  static TWork Now() {
    TWork w;
    w.Counts[0] = StyleChangeStamp();
    w.Counts[1] = BoxesBuiltCount();
    w.Counts[2] = ContentLayoutCount();
    w.Counts[3] = LinesLaidOutCount();
    return w;
  }
  TWork Since(const TWork& Before) const {
    TWork w;
    for (int i = 0; i < 4; ++i) w.Counts[i] = Counts[i] - Before.Counts[i];
    return w;
  }
};
const char* const kWorkNames[] = {"elements restyled", "boxes built", "contents laid out", "lines laid out"};

const char16_t* const kLong =
    u"aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt uu vv ww xx yy zz aa bb cc dd ee ff gg";

// Longer and shorter by turns, so that each edit changes the text and the
// height of what holds it.
String otherText(StringView Now) { return Now == kLong ? String(u"aa bb") : String(kLong); }

// The paragraph with id x.
TElement* target(THtDocument& D) { return byIdIn(D, u"x"); }

void setTargetText(THtDocument& D, int) {
  TElement* p = target(D);
  auto* t = static_cast<TTextElement*>(AsElement(p->GetNode(0)));
  t->SetContent(otherText(t->Content()));
}

// N units of Unit, the middle one's paragraph holding id x.
String units(int N, const char16_t* Open, const char16_t* Close) {
  String html;
  for (int i = 0; i < N; ++i)
    html += String(Open) + (i == N / 2 ? u"<p id=x>" : u"<p>") + u"aa bb cc</p><p>dd ee</p>" + Close;
  return html;
}

// The body: the document itself on a page without body tags.
TElement* bodyOf(THtDocument& D) { return D.Body(); }

void appendParagraph(THtDocument& D, int Step) {
  TElement* p = D.CreateElement(u"p").release();
  bodyOf(D)->Add(p);
  p->SetInnerText(Step % 2 ? String(u"aa bb") : String(kLong));
}

// A paragraph inserted after the target, the next time taken out again.
void insertOrDelete(THtDocument& D, int Step) {
  TElement* x = target(D);
  if (Step % 2 == 0) {
    TElement* p = D.CreateElement(u"p").release();
    p->SetAttribute(u"id", u"new");
    p->SetInnerText(kLong);
    x->Parent()->InsertAfter(x, p);
  } else {
    TElement* p = byIdIn(D, u"new");
    p->Parent()->DeleteChild(p);
  }
}

struct TShape {
  const char* Name;
  std::function<String(int)> Body;  // the page's content for a size
  std::function<void(THtDocument&, int)> Edit;
  // False: the edit still lays out more than it changed (a pass over
  // the page's kept boxes at least); its layouts are compared, its work
  // not counted.
  bool Flat = true;
};

const TShape kShapes[] = {
    {"text of a paragraph in the body",
     [](int N) { return units(N, u"", u""); }, setTargetText},
    {"text of a paragraph in one of many sections",
     [](int N) { return units(N, u"<section>", u"</section>"); }, setTargetText},
    {"text of a paragraph in one of many divs",
     [](int N) { return units(N, u"<div>", u"</div>"); }, setTargetText},
    {"text of a paragraph in one of many list items",
     [](int N) { return u"<ul>" + units(N, u"<li>", u"</li>") + u"</ul>"; }, setTargetText},
    {"text of a paragraph in one of many figures",
     [](int N) { return units(N, u"<figure>", u"</figure>"); }, setTargetText},
    {"text of a paragraph in one of many quotes",
     [](int N) { return units(N, u"<blockquote>", u"</blockquote>"); }, setTargetText},
    {"text of a paragraph in one main",
     [](int N) { return u"<main>" + units(N, u"", u"") + u"</main>"; }, setTargetText},
    {"text of a listing's line among many figures",
     // In one main, as a book's chapters stand, with comments and white
     // space between the blocks and inlines around a heading.
     [](int N) {
       String html = u"<main>";
       for (int i = 0; i < N; ++i)
         html += String(u"<p>aa bb</p>\n<!-- a note -->\n<a href=#h><h4>head</h4></a>\n"
                        u"<figure>\n<span>Filename: a</span>\n<pre><code>") +
                 (i == N / 2 ? u"<span id=x>" : u"<span>") +
                 u"aa bb\n</span><span>cc\n</span></code></pre>\n</figure>\n";
       return html + u"</main>";
     },
     // The line grows wider than any other of its listing, and back.
     [](THtDocument& D, int) {
       auto* t = static_cast<TTextElement*>(AsElement(target(D)->GetNode(0)));
       t->SetContent(t->Content() == u"aa bb\n" ? u"aa bb and a few more words\n" : u"aa bb\n");
     }},
    {"paragraphs appended", [](int N) { return units(N, u"", u""); }, appendParagraph},
    {"paragraphs appended after one main",
     [](int N) { return u"<main>" + units(N, u"", u"") + u"</main>"; }, appendParagraph},
    {"paragraphs appended under a :last-child rule",
     [](int N) { return u"<style>p:last-child{margin-bottom:0;color:red}</style>" + units(N, u"", u""); },
     appendParagraph, false},
    {"a paragraph inserted mid-page and deleted", [](int N) { return units(N, u"", u""); }, insertOrDelete, false},
    {"markup inserted into a paragraph", [](int N) { return units(N, u"", u""); },
     [](THtDocument& D, int) { target(D)->InsertHTML(u"<b>dd</b> "); }, false},
    {"a paragraph's markup set", [](int N) { return units(N, u"", u""); },
     [](THtDocument& D, int Step) { target(D)->SetInnerHTML(u"<b>cc</b> " + String(Step % 2 ? u"aa" : kLong)); },
     false},
    {"markup added to a paragraph", [](int N) { return units(N, u"", u""); },
     [](THtDocument& D, int) { target(D)->AddHTML(u" <i>ee</i>"); }, false},
    {"text set on a paragraph holding markup",
     [](int N) { return units(N, u"", u""); },
     [](THtDocument& D, int Step) {
       TElement* x = target(D);
       if (Step == 0) x->SetInnerHTML(u"aa <b>bb</b>");
       else x->SetInnerText(Step % 2 ? String(u"aa bb") : String(kLong));
     },
     false},
    {"a paragraph hidden and shown through a class",
     [](int N) { return u"<style>.off{display:none}</style>" + units(N, u"", u""); },
     [](THtDocument& D, int Step) { target(D)->SetAttribute(u"class", Step % 2 ? u"" : u"off"); }, false},
    {"a class changing a paragraph's margin",
     [](int N) { return u"<style>.wide{margin:20px 0}</style>" + units(N, u"", u""); },
     [](THtDocument& D, int Step) { target(D)->SetAttribute(u"class", Step % 2 ? u"" : u"wide"); }, false},
    {"a class changing a paragraph's margin in a section",
     [](int N) { return u"<style>.wide{margin:20px 0}</style>" + units(N, u"<section>", u"</section>"); },
     [](THtDocument& D, int Step) { target(D)->SetAttribute(u"class", Step % 2 ? u"" : u"wide"); }, false},
};

const char16_t* const kHeads[] = {
    u"<!DOCTYPE html><html><head><style>body{margin:8px;font:10px/1 Ahem} p{margin:5px 0}</style></head><body>",
    u"<style>body{margin:8px;font:10px/1 Ahem} p{margin:5px 0}</style>",
};

// The shape's edits on a page of N units: the work of the counted edits
// and the layout dump after each.
TWork runShape(const TShape& S, const char16_t* Head, int N, bool Incremental, std::vector<std::string>& Dumps) {
  THtDocument doc(&TAhemCanvas::ClassType);
  doc.EnableIncrementalLayout = Incremental;
  doc.Parse(String(Head) + S.Body(N));
  doc.CalcSize(800, 600);
  // Not counted: the first edit after the first layout.
  S.Edit(doc, 0);
  doc.CalcSize(800, 600);
  Dumps.push_back(LayoutDump(doc));
  const TWork before = TWork::Now();
  for (int step = 1; step <= 4; ++step) {
    S.Edit(doc, step);
    doc.CalcSize(800, 600);
    Dumps.push_back(LayoutDump(doc));
  }
  return TWork::Now().Since(before);
}

}  // namespace

TEST(EditWork, EachEditShapeStaysFlatAsThePageGrows) {
  for (const TShape& shape : kShapes)
    for (const char16_t* head : kHeads) {
      SCOPED_TRACE(::testing::Message() << shape.Name << (head == kHeads[0] ? "" : ", no body tag"));
      TWork work[2];
      for (const int n : {50, 200}) {
        SCOPED_TRACE(::testing::Message() << n << " units");
        std::vector<std::string> got, want;
        work[n == 50 ? 0 : 1] = runShape(shape, head, n, true, got);
        runShape(shape, head, n, false, want);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
          ASSERT_EQ(got[i], want[i]) << DumpDifference("layout " + std::to_string(i), got[i], want[i]);
      }
      if (!shape.Flat) continue;
      for (int i = 0; i < 4; ++i) EXPECT_EQ(work[0].Counts[i], work[1].Counts[i]) << kWorkNames[i];
    }
}

}  // namespace ht::testing
