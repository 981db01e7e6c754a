// A paragraph a script appends at the end of the body lays out the body and
// what contains it, whatever form controls the page holds: the body's other
// children keep their layout, and the page comes out as a full layout's.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/document.h"
#include "layout/box_dump.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "support/ahem_canvas.h"

namespace ht::testing {

namespace {

TElement* byId(THtDocument& Doc, StringView Id) {
  for (THtNode* n = &Doc; n; n = n->NextNode())
    if (n->GetAttribute(u"id") == Id) return dynamic_cast<TElement*>(n);
  return nullptr;
}

std::unique_ptr<THtDocument> laidOut(const String& Markup) {
  auto doc = std::make_unique<THtDocument>(&TAhemCanvas::ClassType);
  doc->Parse(Markup);
  doc->CalcSize(800, 600);
  return doc;
}

}  // namespace

TEST(AppendLayout, AParagraphAppendedBesideControlsKeepsTheOtherBoxes) {
  const struct {
    const char* Name;
    const char16_t* Controls;
  } cases[] = {
      {"no control", u"<b id=c>kk</b>"},
      {"text input", u"<input id=c value=aa>"},
      {"check box", u"<input id=c type=checkbox>"},
      {"button", u"<input id=c type=button value=go>"},
      {"select", u"<select id=c><option>aa<option>bb</select>"},
      {"text area", u"<textarea id=c>aa</textarea>"},
      {"two inputs in a form", u"<form><input id=c> <input name=q></form>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const String markup = String(u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem} p{margin:4px 0}</style>"
                                 u"<body><p id=first>aa bb cc</p><p>dd ") +
                          c.Controls + u" ee</p><p>ff gg</p></body>";
    auto doc = laidOut(markup);
    TElement* first = byId(*doc, u"first");
    ASSERT_TRUE(first && first->SelfFlow && first->SelfFlow->FirstBlock);
    THtLineBlock* run = first->SelfFlow->FirstBlock;
    const float left = run->Left;
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      // A run moved by hand stays where it was put when its paragraph keeps
      // its layout.
      run->Left = left + 0.25f;
      TElement* p = doc->CreateElement(u"p").release();
      doc->BodyElement->Add(p);
      p->SetInnerText(u"hh ii jj");
      doc->CalcSize(800, 600);
      EXPECT_EQ(run->Left, left + 0.25f);
      run->Left = left;
      auto full = laidOut(markup);
      for (int k = 0; k <= i; ++k) {
        TElement* q = full->CreateElement(u"p").release();
        full->BodyElement->Add(q);
        q->SetInnerText(u"hh ii jj");
      }
      full->CalcSize(800, 600);
      EXPECT_EQ(LayoutDump(*doc), LayoutDump(*full));
    }
  }
}

// The inline-block display the style pass gives a control still changes
// with its style: a control made a block, floated or inline again lays out
// as a fresh parse of the same markup does.
TEST(AppendLayout, AControlsDisplayChangesAsAFreshParse) {
  const char16_t* const head = u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem}</style><body><p>aa ";
  const char16_t* const styles[] = {u"display:block", u"float:right", u"", u"display:none", u"position:absolute"};
  for (const char16_t* control : {u"input", u"select", u"textarea"}) {
    const String tag(control);
    auto doc = laidOut(String(head) + u"<" + tag + u" id=c></" + tag + u"> bb</p><p>cc</p>");
    for (const char16_t* css : styles) {
      SCOPED_TRACE(StringToUtf8(tag) + " {" + StringToUtf8(css) + "}");
      byId(*doc, u"c")->SetAttribute(u"style", css);
      doc->CalcSize(800, 600);
      auto fresh = laidOut(String(head) + u"<" + tag + u" id=c style='" + css + u"'></" + tag + u"> bb</p><p>cc</p>");
      EXPECT_EQ(LayoutDump(*doc), LayoutDump(*fresh));
    }
  }
}

}  // namespace ht::testing
