// A page of form controls in a real window, driven by the X server's own
// pointer and keys (XTest): controls stand where layout puts them from the
// first frame and a click moves nothing; values show as written; pointer
// moves over an edit box reach the document; titles show as tooltips.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/window_fixture.h"
#include "document/computed_style.h"
#include "elements/input_element.h"
#include "elements/select_element.h"
#include "elements/text_area_element.h"
#include "platform/ui/gtk_form_controls.h"

// The X headers last: their macros would clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace ht::testing {
namespace {

Display* xDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

void fakeMove(TPoint P) {
  XTestFakeMotionEvent(xDisplay(), -1, P.X, P.Y, 0);
  XFlush(xDisplay());
}

void fakeClick() {
  XTestFakeButtonEvent(xDisplay(), 1, True, 0);
  XTestFakeButtonEvent(xDisplay(), 1, False, 0);
  XFlush(xDisplay());
}

void fakeType(KeySym Sym) {
  XTestFakeKeyEvent(xDisplay(), XKeysymToKeycode(xDisplay(), Sym), True, 0);
  XTestFakeKeyEvent(xDisplay(), XKeysymToKeycode(xDisplay(), Sym), False, 0);
  XFlush(xDisplay());
}

void fakeCtrl(KeySym Sym) {
  const KeyCode ctrl = XKeysymToKeycode(xDisplay(), XK_Control_L);
  XTestFakeKeyEvent(xDisplay(), ctrl, True, 0);
  fakeType(Sym);
  XTestFakeKeyEvent(xDisplay(), ctrl, False, 0);
  XFlush(xDisplay());
}

const std::vector<String> kForm = {
    u"<html><head><style>body{margin:8px;font:16px sans-serif} #box:hover{background:#ffe0e0}"
    u" .col{display:flex;flex-direction:column;width:300px} .col input{width:100%}</style></head><body>",
    u"<p id=line>Name: <input id=name value=first> and more text after it</p>",
    u"<p><input id=day type=date value=2021-03-05> <input id=count type=number value=3></p>",
    u"<p id=radios><label><input type=radio name=s> Small</label> <label><input type=radio name=s checked> Large</label></p>",
    u"<p><select id=plain><option>one</option><option>two</option></select>",
    u" <select id=list size=3><option>alpha</option><option><b>bold</b> beta</option><option>gamma</option></select></p>",
    u"<p><textarea id=note cols=30 rows=3>note</textarea></p>",
    u"<div id=box style='padding:10px'><input id=hover value=h></div>",
    u"<div class=col><input id=wide value=w></div><p><input id=narrow style='width:60px'> after</p>",
    u"<p id=titled title='the title' style='width:200px'>a paragraph with a title</p>",
    u"</body></html>"};

// Notes which elements the pointer is in.
class THoverPanel : public THtPanel {
 public:
  std::vector<TElement*> Hovered;
  bool IsHovered(TElement* E) const { return std::find(Hovered.begin(), Hovered.end(), E) != Hovered.end(); }
  void DoElementEnter(TElement* E) override {
    Hovered.push_back(E);
    THtPanel::DoElementEnter(E);
  }
  void DoElementExit(TElement* E) override {
    std::erase(Hovered, E);
    THtPanel::DoElementExit(E);
  }
};

class FormPointerTest : public WindowTest {
 protected:
  void SetUp() override { Panel = std::make_unique<THoverPanel>(); }
  void TearDown() override {
    Panel.reset();
    WindowTest::TearDown();
  }
  // Shows the form and waits until every control is on screen; no extra
  // repaint: what shows is the first frame.
  void Show() {
    Panel->SetHTML(kForm);
    Form = std::make_unique<ui::TForm>();
    Form->SetClientSize(600, 700);
    Panel->SetParent(Form.get());
    Form->Show();
    ASSERT_TRUE(RunUntil([&] {
      for (const char16_t* id : {u"name", u"day", u"count", u"plain", u"list", u"note", u"hover", u"wide"}) {
        ui::TFormControl* c = control(id);
        if (!c || !gtk_widget_get_mapped(ui::FormControlWidget(*c))) return false;
      }
      return true;
    }));
    // The frame is on screen once GTK has nothing left to do.
    ASSERT_TRUE(RunUntil([&] { return !gtk_events_pending(); }));
  }
  TElement* byId(StringView Id) { return Panel->Doc() ? Panel->Doc()->GetElementbyId(Id) : nullptr; }
  ui::TFormControl* control(StringView Id) {
    TElement* e = byId(Id);
    if (auto* i = dynamic_cast<TInputElement*>(e)) return i->FControl.get();
    if (auto* s = dynamic_cast<TSelectElement*>(e)) return s->Control.get();
    if (auto* t = dynamic_cast<TTextAreaElement*>(e)) return t->Control.get();
    return nullptr;
  }
  static GtkAllocation allocation(ui::TFormControl& C) {
    GtkAllocation a{};
    gtk_widget_get_allocation(ui::FormControlWidget(C), &a);
    return a;
  }
  // The screen point of a client point of the panel.
  TPoint screen(int X, int Y) { return Panel->ClientToScreen(TPoint{X, Y}); }
  // Each control's allocation as "id x,y wxh".
  std::string places() {
    std::string s;
    for (const char16_t* id : {u"name", u"day", u"count", u"plain", u"list", u"note", u"hover", u"wide"}) {
      const GtkAllocation a = allocation(*control(id));
      s += StringToUtf8(String(id)) + " " + std::to_string(a.x) + "," + std::to_string(a.y) + " " +
           std::to_string(a.width) + "x" + std::to_string(a.height) + "\n";
    }
    return s;
  }

  std::unique_ptr<THoverPanel> Panel;
};

// The first frame: every control stands on its element's content box,
// inside the element's box, and a click on the page moves nothing.
TEST_F(FormPointerTest, ControlsStandWhereLayoutPutsThemFromTheFirstFrame) {
  Show();
  for (const char16_t* id : {u"name", u"day", u"count", u"plain", u"list", u"note", u"hover", u"wide"}) {
    TElement* e = byId(id);
    const GtkAllocation a = allocation(*control(id));
    const std::string name = StringToUtf8(String(id));
    EXPECT_LE(std::abs(a.x - e->GetClientLeft()), 1) << name;
    EXPECT_LE(std::abs(a.y - e->GetClientTop()), 1) << name;
    // The control fits the box layout made for it.
    const float bottom = e->RealTop() + e->OuterRect.Bottom;
    EXPECT_LE(float(a.y + a.height), bottom + 1) << name;
  }
  // The inline field lies on its line, between the line's top and bottom.
  TElement* line = byId(u"line");
  const GtkAllocation name = allocation(*control(u"name"));
  EXPECT_GE(name.y, int(line->RealTop() + line->OuterRect.Top) - 1);
  EXPECT_LE(name.y + name.height, int(line->RealTop() + line->OuterRect.Bottom) + 1);
  // An edit box is as wide as its content box, not wider.
  for (const char16_t* id : {u"name", u"day", u"hover", u"wide", u"narrow"})
    EXPECT_LE(std::abs(allocation(*control(id)).width - int(std::lround(byId(id)->InnerWidth))), 1)
        << StringToUtf8(String(id));
  // A width of 100% in a flex column of 300 px.
  EXPECT_GT(allocation(*control(u"wide")).width, 280);
  // The list shows its three rows as they are drawn.
  auto* list = dynamic_cast<TSelectElement*>(byId(u"list"));
  ASSERT_NE(list->FListBox, nullptr);
  int rows = 0;
  for (int i = 0; i < 3; ++i) {
    int h = 0;
    list->FListDrawing->MeasureItem(i, h);
    rows += h;
  }
  EXPECT_GE(allocation(*list->Control).height, std::max(rows, 3 * 16));

  const std::string before = places();
  const std::vector<uint32_t> first = screenPixels(*Panel);
  fakeMove(screen(560, 650));
  fakeClick();
  ASSERT_TRUE(RunUntil([&] { return !gtk_events_pending(); }));
  Panel->Repaint();
  ASSERT_TRUE(RunUntil([&] { return !gtk_events_pending(); }));
  EXPECT_EQ(places(), before);
  EXPECT_LT(differing(first, screenPixels(*Panel)), 50);
}

// Values show as written; a drop-down without a selected option shows its
// first; a click into an edit box or a text area takes the keys there, and
// one on a list picks its row.
TEST_F(FormPointerTest, ValuesShowAndAClickTakesTheKeys) {
  Show();
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(ui::FormControlInputWidget(*control(u"count")))), "3");
  auto* plain = dynamic_cast<TSelectElement*>(byId(u"plain"));
  ASSERT_NE(plain->FComboBox, nullptr);
  EXPECT_EQ(plain->FComboBox->ItemIndex(), 0);
  EXPECT_EQ(plain->GetValue(), u"one");

  gdk_window_focus(gtk_widget_get_window(gtk_widget_get_toplevel(Panel->ClientArea())), GDK_CURRENT_TIME);
  auto clickInto = [&](StringView Id) {
    const GtkAllocation a = allocation(*control(Id));
    fakeMove(screen(a.x + a.width / 2, a.y + a.height / 2));
    fakeClick();
    ASSERT_TRUE(RunUntil([&] { return control(Id)->Focused(); })) << StringToUtf8(String(Id));
  };
  clickInto(u"name");
  fakeType(XK_x);
  auto* name = dynamic_cast<TInputElement*>(byId(u"name"));
  ASSERT_TRUE(RunUntil([&] { return name->GetValue().find(u'x') != String::npos; }));
  // A text area sits in a scrolled window: the click reaches its text view.
  clickInto(u"note");
  EXPECT_FALSE(control(u"name")->Focused());
  fakeType(XK_y);
  auto* note = dynamic_cast<TTextAreaElement*>(byId(u"note"));
  ASSERT_TRUE(RunUntil([&] { return note->GetValue().find(u'y') != String::npos; }));
  EXPECT_EQ(name->GetValue().find(u'y'), String::npos);
  // So do a list's rows: the click picks the row under the pointer.
  auto* list = dynamic_cast<TSelectElement*>(byId(u"list"));
  ASSERT_NE(list->FListBox, nullptr);
  const GtkAllocation rows = allocation(*list->Control);
  fakeMove(screen(rows.x + rows.width / 2, rows.y + rows.height - 4));
  fakeClick();
  ASSERT_TRUE(RunUntil([&] { return list->Control->Focused(); }));
  EXPECT_EQ(list->FListBox->ItemIndex(), 2);
}

// Ctrl+Z takes the last edit back in an edit box and a text area: a run
// of typed characters at once, then what was there before, and the
// element's value follows.
TEST_F(FormPointerTest, CtrlZUndoesTheLastEdit) {
  Show();
  gdk_window_focus(gtk_widget_get_window(gtk_widget_get_toplevel(Panel->ClientArea())), GDK_CURRENT_TIME);
  auto* name = dynamic_cast<TInputElement*>(byId(u"name"));
  auto* note = dynamic_cast<TTextAreaElement*>(byId(u"note"));
  struct Case {
    const char16_t* Id;
    std::function<String()> Value;
    const char16_t* Before;
  } const cases[] = {{u"name", [&] { return name->GetValue(); }, u"first"},
                     {u"note", [&] { return note->GetValue(); }, u"note"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Id));
    const GtkAllocation a = allocation(*control(c.Id));
    fakeMove(screen(a.x + a.width / 2, a.y + a.height / 2));
    fakeClick();
    ASSERT_TRUE(RunUntil([&] { return control(c.Id)->Focused(); }));
    fakeType(XK_End);
    fakeType(XK_BackSpace);
    fakeType(XK_x);
    fakeType(XK_y);
    const String before(c.Before);
    const String typed = before.substr(0, before.size() - 1) + u"xy";
    ASSERT_TRUE(RunUntil([&] { return c.Value() == typed; })) << StringToUtf8(c.Value());
    fakeCtrl(XK_z);
    EXPECT_TRUE(RunUntil([&] { return c.Value() == before; })) << StringToUtf8(c.Value());
    // Nothing more to take back: the value stays.
    fakeCtrl(XK_z);
    Settle();
    EXPECT_EQ(StringToUtf8(c.Value()), StringToUtf8(before));
  }
}

// A click anywhere on a drop-down's box opens its list, in its lower half
// as in its upper one, on the widget or on the box about it.
TEST_F(FormPointerTest, TheWholeDropDownAnswersAClick) {
  Show();
  auto* plain = dynamic_cast<TSelectElement*>(byId(u"plain"));
  ASSERT_NE(plain->FComboBox, nullptr);
  GtkWidget* combo = ui::FormControlInputWidget(*plain->Control);
  ASSERT_TRUE(GTK_IS_COMBO_BOX(combo));
  gdk_window_focus(gtk_widget_get_window(gtk_widget_get_toplevel(Panel->ClientArea())), GDK_CURRENT_TIME);
  const GtkAllocation a = allocation(*plain->Control);
  ASSERT_GT(a.height, 8);
  // From the top to the bottom of the element's box, the widget over its
  // content and the rest of the box about it.
  const int top = plain->GetClientTop() - int(plain->PaddingTop + plain->BorderTop);
  const int bottom = plain->GetClientTop() + int(plain->InnerHeight + plain->PaddingBottom + plain->BorderBottom);
  for (int y = top; y < bottom; y += 2) {
    SCOPED_TRACE(y - top);
    fakeMove(screen(a.x + a.width / 2, y));
    fakeClick();
    const bool opened = RunUntil(
        [&] {
          gboolean shown = FALSE;
          g_object_get(combo, "popup-shown", &shown, nullptr);
          return shown == TRUE;
        },
        std::chrono::seconds(2));
    EXPECT_TRUE(opened);
    gtk_combo_box_popdown(GTK_COMBO_BOX(combo));
    ASSERT_TRUE(RunUntil([&] {
      gboolean shown = TRUE;
      g_object_get(combo, "popup-shown", &shown, nullptr);
      return shown == FALSE;
    }));
    Settle();
  }
}

// Over an edit box the document still learns where the pointer is: the
// box and its container are hovered. Over a titled paragraph the title
// shows as a tooltip.
TEST_F(FormPointerTest, HoverOverEditBoxesAndTitleTooltips) {
  Show();
  // A motion the server sends while the new window is still being mapped
  // can reach no one; a hand moving on sends more. The pointer moves by a
  // pixel now and then until the page has learnt where it is.
  auto moveUntil = [&](TPoint P, const std::function<bool()>& Reached) {
    int step = 0;
    fakeMove(screen(P.X, P.Y));
    return RunUntil([&] {
      if (Reached()) return true;
      if (++step % 250 == 0) fakeMove(screen(P.X + (step / 250) % 2, P.Y));
      return false;
    });
  };
  // From a place outside the box, once the page has settled.
  ASSERT_TRUE(moveUntil(TPoint{590, 690}, [&] { return !Panel->Hovered.empty(); }));
  const GtkAllocation a = allocation(*control(u"hover"));
  TElement* box = byId(u"box");
  ASSERT_TRUE(moveUntil(TPoint{a.x + 3, a.y + a.height / 2},
                        [&] { return Panel->IsHovered(box) && Panel->IsHovered(byId(u"hover")); }));

  TElement* titled = byId(u"titled");
  const int x = titled->GetClientLeft() + 20, y = titled->GetClientTop() + 5;
  fakeMove(screen(x, y));
  fakeMove(screen(x + 1, y));
  auto tooltipShows = [] {
    bool shown = false;
    GList* all = gtk_window_list_toplevels();
    for (GList* i = all; i; i = i->next) {
      GtkWidget* w = GTK_WIDGET(i->data);
      if (gtk_widget_get_visible(w) && gtk_window_get_window_type(GTK_WINDOW(w)) == GTK_WINDOW_POPUP &&
          g_str_has_suffix(G_OBJECT_TYPE_NAME(w), "TooltipWindow"))
        shown = true;
    }
    g_list_free(all);
    return shown;
  };
  EXPECT_TRUE(RunUntil(tooltipShows));
}

}  // namespace
}  // namespace ht::testing
