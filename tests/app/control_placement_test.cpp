// Hosted controls (fields, drop-downs, memos) in the containers pages put
// them in: table cells, flex rows that centre a field of a set height,
// shrink-to-fit items. In a real window each widget is shown and stands
// inside its element's content box, covering it, after the first paint and
// after a scroll and a full repaint.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/window_fixture.h"
#include "elements/input_element.h"
#include "elements/select_element.h"
#include "elements/text_area_element.h"
#include "platform/ui/gtk_form_controls.h"

namespace ht::testing {
namespace {

// Lays out pages of form controls in a real GTK window and holds each native widget's allocation
// against the content box of its element. Show loads the markup into the panel and waits until the
// window has its size; byId and control lead from an id to the hosted widget, and expectPlaced
// compares the two. The cases in the table go through one test, which repeats the comparison after
// scrolling and redrawing. Show makes a new Form but uses the Panel it finds, so a panel must
// exist before each call.
class ControlPlacementTest : public WindowTest {
 protected:
  void SetUp() override { Panel = std::make_unique<THtPanel>(); }
  // The panel is destroyed before the base teardown runs.
  void TearDown() override {
    Panel.reset();
    WindowTest::TearDown();
  }
  void Show(const String& Html) {
    Panel->SetHTML({Html});
    Form = std::make_unique<ui::TForm>();
    Form->SetClientSize(600, 400);
    Panel->SetParent(Form.get());
    Form->Show();
    // The panel takes the form's width only once GTK has laid the window out; boxes read before
    // that would belong to another width.
    ASSERT_TRUE(RunUntil([&] { return Panel->Width() == 600; }));
    Settle();
  }
  TElement* byId(StringView Id) {
    // Follows NextNode from the document to the first node with this id. The result is null when
    // no node has it, or when the node is not an element.
    for (THtNode* n = Panel->Doc(); n; n = n->NextNode())
      if (n->GetAttribute(u"id") == Id) return dynamic_cast<TElement*>(n);
    return nullptr;
  }
  static ui::TFormControl* control(TElement* E) {
    // Each element class keeps its control in a member of its own, so the cast picks the member.
    // The pointer is only lent: the element still owns the control.
    if (auto* i = dynamic_cast<TInputElement*>(E)) return i->FControl.get();
    if (auto* s = dynamic_cast<TSelectElement*>(E)) return s->Control.get();
    if (auto* t = dynamic_cast<TTextAreaElement*>(E)) return t->Control.get();
    return nullptr;
  }
  // Every control named is shown, inside its content box and covering its
  // width; Fill: covering its height too (a field of a set height).
  void expectPlaced(const std::vector<const char16_t*>& Ids, const std::vector<const char16_t*>& Fill) {
    for (const char16_t* id : Ids) {
      SCOPED_TRACE(StringToUtf8(id));
      TElement* e = byId(id);
      ASSERT_NE(e, nullptr);
      ui::TFormControl* c = control(e);
      ASSERT_NE(c, nullptr);
      GtkWidget* w = ui::FormControlWidget(*c);
      EXPECT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(w); }, std::chrono::seconds(2)));
      GtkAllocation a{};
      gtk_widget_get_allocation(w, &a);
      const int left = e->GetClientLeft(), top = e->GetClientTop();
      // The layout works in fractions and GTK in whole pixels, so sizes are rounded and the
      // comparisons below allow one pixel.
      const int width = int(std::lround(e->InnerWidth)), height = int(std::lround(e->InnerHeight));
      const std::string where = std::to_string(a.x) + "," + std::to_string(a.y) + " " + std::to_string(a.width) + "x" +
                                std::to_string(a.height) + " in " + std::to_string(left) + "," + std::to_string(top) +
                                " " + std::to_string(width) + "x" + std::to_string(height);
      // Without this, a box and a widget that had both collapsed to nothing would agree and pass.
      EXPECT_GT(width, 0) << where;
      EXPECT_LE(std::abs(a.x - left), 1) << where;
      EXPECT_LE(std::abs(a.y - top), 1) << where;
      EXPECT_LE(std::abs(a.width - width), 1) << where;
      // Only the bottom edge is limited here, as a control may be shorter than its box. With top
      // 20 and height 30, a widget from 20 to 42 passes, and one ending at 52 fails.
      EXPECT_LE(a.y + a.height, top + height + 1) << where;
      if (std::find(Fill.begin(), Fill.end(), id) != Fill.end()) {
        EXPECT_LE(std::abs(a.height - height), 1) << where;
      }
    }
  }
  std::unique_ptr<THtPanel> Panel;
};

// Name goes into the failure trace. An id in Fill counts only if Ids has it too.
struct PlacementCase {
  const char* Name;
  const char16_t* Html;
  std::vector<const char16_t*> Ids, Fill;
};

// The Go button in the first case has no id: it takes up a cell and is not compared itself.
const PlacementCase kCases[] = {
    {"table cells",
     u"<body style='margin:8px;font:14px sans-serif'><p>Above the table</p>"
     u"<table><tr><td><select id=s><option>Alpha option</option></select></td>"
     u"<td><input id=t type=text value='typed text'></td><td><textarea id=a>area text</textarea></td>"
     u"<td><input type=button value=Go></td></tr>"
     u"<tr><td style='width:200px'><input id=n type=number value=3 style='width:100%;box-sizing:border-box'></td>"
     u"<td><select id=l size=3><option>one<option>two<option>three</select></td></tr></table></body>",
     {u"s", u"t", u"a", u"n", u"l"},
     {}},
    {"nested table and a cell's flex row",
     u"<body style='margin:8px;font:14px sans-serif'><table><tr><td>Name</td><td><table><tr><td>"
     u"<div style='display:flex;align-items:center;gap:8px'><input id=t style='height:38px'><select id=s>"
     u"<option>Two</option></select></div></td></tr></table></td></tr></table></body>",
     {u"t", u"s"},
     {u"t"}},
    {"flex row of set heights",
     u"<body style='margin:8px;font:14px sans-serif'>"
     u"<div style='display:flex;align-items:center;gap:12px;height:60px'><span>Search</span>"
     u"<input id=t type=text style='height:38px'>"
     u"<input id=b type=search style='height:30px;padding:0 8px;border:1px solid #888;box-sizing:border-box'>"
     u"<select id=s><option>Last 30 days</option><option>This year</option></select></div></body>",
     {u"t", u"b", u"s"},
     {u"t", u"b"}},
    {"shrink-to-fit items",
     u"<body style='margin:8px;font:14px sans-serif'><div style='display:flex;gap:16px'>"
     u"<div><label style='display:block'>Period</label><select id=p><option>Last 30 days</option>"
     u"<option>Last 3 months</option></select></div>"
     u"<div><label style='display:block'>From</label><input id=f type=date></div></div>"
     u"<div style='float:left'><select id=q><option>A rather long option</option></select></div>"
     u"<span style='display:inline-block'><textarea id=a cols=10 rows=2></textarea></span></body>",
     {u"p", u"f", u"q", u"a"},
     {}},
};

TEST_F(ControlPlacementTest, WidgetsStandOnTheirContentBoxes) {
  for (const PlacementCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    Show(c.Html);
    expectPlaced(c.Ids, c.Fill);
    // They stay there after a scroll and a full repaint.
    Panel->ScrollY(4);
    // expectPlaced reads the box and the allocation afresh, so the check holds however far the
    // page really scrolled.
    Panel->Repaint();
    Settle();
    expectPlaced(c.Ids, c.Fill);
    // The way back goes through Invalidate instead of Repaint, so the widgets have to keep their
    // places on both ways of redrawing.
    Panel->ScrollY(-4);
    Panel->Invalidate();
    Settle();
    expectPlaced(c.Ids, c.Fill);
    // The panel goes before the form it is parented to, and the next round gets a new one, since
    // Show creates none.
    Panel.reset();
    Form.reset();
    Settle();
    Panel = std::make_unique<THtPanel>();
  }
}

// A shrink-to-fit item holding a drop-down is as wide as the drop-down:
// the field after it starts past the drop-down's right edge.
TEST_F(ControlPlacementTest, DropDownsWidenTheirShrinkToFitContainers) {
  Show(u"<body style='margin:8px;font:14px sans-serif'><div style='display:flex;gap:16px'>"
       u"<div id=item><label style='display:block'>Period</label><select id=p><option>Last 30 days</option>"
       u"<option>Last 3 months</option></select></div><div id=next><input id=f></div></div></body>");
  TElement* p = byId(u"p");
  ASSERT_NE(control(p), nullptr);
  TElement* item = byId(u"item");
  // The drop-down's outer right edge: content left plus content width, right padding and right
  // border.
  const int selRight = p->GetClientLeft() + int(std::lround(p->InnerWidth + p->PaddingRight() + p->BorderRight));
  EXPECT_GE(item->GetClientLeft() + int(std::lround(item->InnerWidth)), selRight - 1);
  // The row's gap is 16 pixels, less one for rounding: a drop-down ending at 150 puts the next
  // item at 165 or later.
  EXPECT_GE(byId(u"next")->GetClientLeft(), selRight + 15);
  expectPlaced({u"p", u"f"}, {});
}

}  // namespace
}  // namespace ht::testing
