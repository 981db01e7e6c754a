// Form controls on GTK widgets over a panel on the virtual X server: their
// places over the content boxes through scrolling and zoom, typing, dates,
// list and memo sizes, and rebuilds.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/window_fixture.h"
#include "elements/input_element.h"
#include "elements/select_element.h"
#include "elements/text_area_element.h"
#include "platform/ui/gtk_form_controls.h"

namespace ht::testing {
namespace {

class FormWidgetsTest : public WindowTest {
 protected:
  void SetUp() override { Panel = std::make_unique<THtPanel>(); }
  void TearDown() override {
    Panel.reset();
    WindowTest::TearDown();
  }
  void Show(const std::vector<String>& Html) {
    Panel->SetHTML(Html);
    Form = std::make_unique<ui::TForm>();
    Form->SetClientSize(500, 400);
    Panel->SetParent(Form.get());
    Form->Show();
    ASSERT_TRUE(RunUntil([&] { return Panel->Width() == 500; }));
    Settle();
    Panel->Repaint();
    Settle();
  }
  template <class T>
  T* ById(StringView Id) {
    for (THtNode* n = Panel->Doc(); n; n = n->NextNode())
      if (n->GetAttribute(u"id") == Id) return dynamic_cast<T*>(n);
    return nullptr;
  }
  // The widget's allocation in the child layer.
  static GtkAllocation allocation(ui::TFormControl& C) {
    GtkAllocation a{};
    gtk_widget_get_allocation(ui::FormControlWidget(C), &a);
    return a;
  }
  int childWidgets() {
    GList* l = gtk_container_get_children(GTK_CONTAINER(Panel->ChildLayer()));
    int n = 0;
    for (GList* i = l; i; i = i->next)
      if (!GTK_IS_SCROLLBAR(i->data)) ++n;
    g_list_free(l);
    return n;
  }
  std::unique_ptr<THtPanel> Panel;
};

const std::vector<String> kPage = {
    u"<html><body style='margin:8px;font:16px sans-serif;height:2000px'>",
    u"<p><input id=t value=first onchange=form.changed> <input id=d type=date value=2021-03-05></p>",
    u"<p><select id=s size=3><option>a<option>b<option>c</select>",
    u"<textarea id=a cols=40 rows=4>text</textarea></p>",
    u"</body></html>"};

TEST_F(FormWidgetsTest, ControlsSitOnTheirContentBoxesAndFollowScrollAndZoom) {
  Show(kPage);
  auto* t = ById<TInputElement>(u"t");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->FControl, nullptr);
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(ui::FormControlWidget(*t->FControl)); }));
  Settle();
  GtkAllocation a = allocation(*t->FControl);
  EXPECT_LE(std::abs(a.x - t->GetClientLeft()), 1);
  EXPECT_LE(std::abs(a.y - t->GetClientTop()), 1);
  const int top = a.y;
  Panel->ScrollY(30);
  Panel->Repaint();
  Settle();
  a = allocation(*t->FControl);
  EXPECT_LE(std::abs(a.y - (top - 30)), 1);
  const int left = a.x;
  Panel->SetScale(200);
  Panel->Repaint();
  Settle();
  a = allocation(*t->FControl);
  EXPECT_LE(std::abs(a.x - t->GetClientLeft()), 1);
  EXPECT_GT(a.x, left);
}

TEST_F(FormWidgetsTest, TypingDatesListsAndMemos) {
  Show(kPage);
  auto* t = ById<TInputElement>(u"t");
  std::vector<std::string> events;
  Panel->Doc()->FormMethods[u"changed"] = [&](TElement* E) { events.push_back(StringToUtf8(E->GetAttribute(u"id"))); };
  GtkWidget* entry = ui::FormControlInputWidget(*t->FControl);
  gtk_entry_set_text(GTK_ENTRY(entry), "typed");
  EXPECT_EQ(t->GetAttribute(u"value"), u"typed");
  EXPECT_EQ(events, std::vector<std::string>{"t"});

  auto* d = ById<TInputElement>(u"d");
  GtkWidget* date = ui::FormControlInputWidget(*d->FControl);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(date)), "2021-03-05");
  gtk_entry_set_text(GTK_ENTRY(date), "2022-12-31");
  EXPECT_EQ(d->GetValue(), u"2022-12-31");

  auto* s = ById<TSelectElement>(u"s");
  ASSERT_NE(s->FListBox, nullptr);
  // Three rows as their items are drawn: at least three lines of 16 px.
  EXPECT_GE(s->Control->Height(), 48);
  EXPECT_EQ(allocation(*s->Control).height, s->Control->Height());
  auto* a = ById<TTextAreaElement>(u"a");
  EXPECT_EQ(allocation(*a->Control).width, 320);
  EXPECT_EQ(a->GetValue(), u"text");
}

// A control takes the box layout gives it and its widget stands inside the
// content box: a narrow number input keeps its step buttons inside, a text
// area of the container's width is that wide, a list its rows' height.
TEST_F(FormWidgetsTest, ControlsStayInTheirBoxes) {
  Show({u"<html><body style='margin:8px;font:16px sans-serif'>",
        u"<p><input id=n type=number value=5 style='width:70px'> <input id=e value=abc style='width:40px'>",
        u" <input id=d type=date value=2021-03-05 style='width:90px'> <input id=x value=off disabled></p>",
        u"<p><select id=l size=3 style='width:80px'><option>alpha<option>beta<option>gamma<option>delta</select></p>",
        u"<div style='width:300px'><textarea id=t style='width:100%;box-sizing:border-box;height:70px'>text"
        u"</textarea></div>",
        u"</body></html>"});
  auto control = [&](const char16_t* Id) -> ui::TFormControl* {
    TElement* e = ById<TElement>(Id);
    if (auto* i = dynamic_cast<TInputElement*>(e)) return i->FControl.get();
    if (auto* s = dynamic_cast<TSelectElement*>(e)) return s->Control.get();
    if (auto* t = dynamic_cast<TTextAreaElement*>(e)) return t->Control.get();
    return nullptr;
  };
  for (const char16_t* id : {u"n", u"e", u"d", u"x", u"l", u"t"}) {
    TElement* e = ById<TElement>(id);
    ui::TFormControl* c = control(id);
    ASSERT_NE(c, nullptr) << StringToUtf8(id);
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(ui::FormControlWidget(*c)); }));
    Settle();
    const GtkAllocation a = allocation(*c);
    const int left = e->GetClientLeft(), top = e->GetClientTop();
    EXPECT_GE(a.x, left - 1) << StringToUtf8(id);
    EXPECT_GE(a.y, top - 1) << StringToUtf8(id);
    EXPECT_LE(a.x + a.width, left + int(std::lround(e->InnerWidth)) + 1) << StringToUtf8(id);
    EXPECT_LE(a.y + a.height, top + int(std::lround(e->InnerHeight)) + 1) << StringToUtf8(id);
  }
  EXPECT_GT(allocation(*control(u"t")).width, 280);
}

// The widest frame drawn by W or a widget inside it.
int widestFrame(GtkWidget* W) {
  GtkBorder b{};
  GtkStyleContext* c = gtk_widget_get_style_context(W);
  gtk_style_context_get_border(c, gtk_style_context_get_state(c), &b);
  int widest = std::max({b.left, b.right, b.top, b.bottom});
  if (GTK_IS_CONTAINER(W)) {
    GList* children = nullptr;
    gtk_container_forall(
        GTK_CONTAINER(W), +[](GtkWidget* C, gpointer L) { *static_cast<GList**>(L) = g_list_prepend(*static_cast<GList**>(L), C); },
        &children);
    for (GList* i = children; i; i = i->next) widest = std::max(widest, widestFrame(GTK_WIDGET(i->data)));
    g_list_free(children);
  }
  return widest;
}

// A drop-down takes the box layout gives it and draws inside it; under a
// border of the page's it draws no frame of its own, and its box is as
// tall as its text and the page's padding and border, not the theme's.
TEST_F(FormWidgetsTest, SelectsDrawInsideTheirBoxes) {
  Show({u"<html><body style='margin:8px;font:16px sans-serif'>",
        u"<select id=plain><option>Small</option><option>Medium</option></select> ",
        u"<select id=framed style='padding:6px 8px;border:1px solid #ccc;border-radius:4px;width:200px'>",
        u"<option>Small</option><option>Medium</option></select> ",
        u"<select id=narrow style='width:60px'><option>A rather long option text</option></select>",
        u"</body></html>"});
  for (const char16_t* id : {u"plain", u"framed", u"narrow"}) {
    auto* e = ById<TSelectElement>(id);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->Control, nullptr);
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(ui::FormControlWidget(*e->Control)); }));
    Settle();
    Panel->Repaint();
    Settle();
    const GtkAllocation a = allocation(*e->Control);
    const int left = e->GetClientLeft(), top = e->GetClientTop();
    EXPECT_GE(a.x, left - 1) << StringToUtf8(id);
    EXPECT_GE(a.y, top - 1) << StringToUtf8(id);
    EXPECT_LE(a.x + a.width, left + int(std::lround(e->InnerWidth)) + 1) << StringToUtf8(id);
    EXPECT_LE(a.y + a.height, top + int(std::lround(e->InnerHeight)) + 1) << StringToUtf8(id);
  }
  auto* framed = ById<TSelectElement>(u"framed");
  EXPECT_EQ(widestFrame(ui::FormControlWidget(*framed->Control)), 0);
  EXPECT_GT(widestFrame(ui::FormControlWidget(*ById<TSelectElement>(u"plain")->Control)), 0);
  // The text's line and the page's 12 px of padding and 2 of border; the
  // theme's button took 34 px more before.
  const TRectF b = framed->BorderRect();
  EXPECT_LE(b.Bottom - b.Top, 16 * 1.5f + 2 + 14);
}

// A drop-down shows its arrow, a triangle pointing down near its right
// edge, not a dot: its widest row of ink is several pixels wider than its
// narrowest, over several rows.
TEST_F(FormWidgetsTest, SelectsShowADownArrow) {
  Show({u"<html><body style='margin:8px;font:16px sans-serif;background:#fff'>",
        u"<select id=s style='width:160px'><option>Small</option><option>Medium</option></select>",
        u"</body></html>"});
  auto* e = ById<TSelectElement>(u"s");
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->Control, nullptr);
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(ui::FormControlWidget(*e->Control)); }));
  Settle();
  Panel->Repaint();
  Settle();
  const std::vector<uint32_t> px = screenPixels(*Panel);
  const int w = Panel->ClientWidth();
  ASSERT_EQ(px.size(), size_t(w) * size_t(Panel->ClientHeight()));
  const GtkAllocation a = allocation(*e->Control);
  // Dark ink in the right third of the box, away from its frame, row by row.
  int rows = 0, widest = 0, narrowest = 1 << 20;
  for (int y = a.y + 3; y < a.y + a.height - 3; ++y) {
    int first = -1, last = -1;
    for (int x = a.x + a.width * 2 / 3; x < a.x + a.width - 3; ++x) {
      const uint32_t c = px[size_t(y) * size_t(w) + size_t(x)];
      if (((c >> 16) & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && (c & 0xFF) < 0x80) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first < 0) continue;
    ++rows;
    widest = std::max(widest, last - first + 1);
    narrowest = std::min(narrowest, last - first + 1);
  }
  EXPECT_GE(rows, 3);
  EXPECT_GE(widest, 6);
  EXPECT_GE(widest - narrowest, 4);
}

// A text area without a border of the page's shows its frame and its grey
// placeholder from the first frame, before any click, however it is sized.
TEST_F(FormWidgetsTest, TextAreasShowTheirFrameAndPlaceholderBeforeAnyClick) {
  Show({u"<html><body style='margin:8px;font:16px sans-serif'>",
        u"<p><textarea id=plain placeholder='Write here'></textarea></p>",
        u"<p><textarea id=sized cols=20 rows=3 placeholder='Write here'></textarea></p>",
        u"<p><textarea id=fixed style='width:200px' placeholder='Write here'></textarea></p>",
        u"<div style='width:300px'><textarea id=part style='width:50%' placeholder='Write here'></textarea></div>",
        u"</body></html>"});
  for (const char16_t* id : {u"plain", u"sized", u"fixed", u"part"}) {
    SCOPED_TRACE(StringToUtf8(id));
    auto* e = ById<TTextAreaElement>(id);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->Control, nullptr);
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(ui::FormControlWidget(*e->Control)); }));
  }
  Settle();
  const std::vector<uint32_t> px = screenPixels(*Panel);
  const int w = Panel->ClientWidth();
  ASSERT_EQ(px.size(), size_t(w) * size_t(Panel->ClientHeight()));
  for (const char16_t* id : {u"plain", u"sized", u"fixed", u"part"}) {
    SCOPED_TRACE(StringToUtf8(id));
    const GtkAllocation a = allocation(*ById<TTextAreaElement>(id)->Control);
    ASSERT_GT(a.width, 20);
    ASSERT_GT(a.height, 20);
    auto at = [&](int X, int Y) { return px[size_t(Y) * size_t(w) + size_t(X)]; };
    auto dark = [](uint32_t C) { return (C & 0xFF) < 0xE0 && ((C >> 8) & 0xFF) < 0xE0; };
    // The frame: the left and top edges are drawn, halfway along each.
    bool left = false, top = false;
    for (int d = 0; d < 2; ++d) {
      left = left || dark(at(a.x + d, a.y + a.height / 2));
      top = top || dark(at(a.x + a.width / 2, a.y + d));
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(top);
    // The placeholder: grey ink near the top left corner inside the frame.
    int grey = 0;
    for (int y = a.y + 2; y < a.y + std::min(a.height - 2, 24); ++y)
      for (int x = a.x + 2; x < a.x + std::min(a.width - 2, 60); ++x) {
        const uint32_t c = at(x, y);
        const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c) & 0xFF;
        if (r < 200 && std::abs(r - g) < 8 && std::abs(g - b) < 8 && r > 60) ++grey;
      }
    EXPECT_GT(grey, 10);
  }
}

// A text area, drop-down or list styled as sites style them (a border and
// padding of the page's) shows one frame, the page's: the control draws
// none of its own inside the padding.
TEST_F(FormWidgetsTest, ACSSBorderIsTheOnlyFrame) {
  Show({u"<html><body style='margin:8px;font:16px sans-serif;background:#fff'>",
        u"<p><textarea id=area style='border:1px solid #99a;padding:6px;border-radius:4px'>t</textarea></p>",
        u"<p><select id=drop style='border:1px solid #99a;padding:6px;border-radius:4px;background:#fff'>",
        u"<option>Portugal<option>Spain</select></p>",
        u"<p><select id=list size=3 style='border:1px solid #99a;padding:6px;border-radius:4px;background:#fff'>",
        u"<option>Portugal</select></p>",
        u"</body></html>"});
  std::vector<ui::TFormControl*> controls = {ById<TTextAreaElement>(u"area")->Control.get(),
                                             ById<TSelectElement>(u"drop")->Control.get(),
                                             ById<TSelectElement>(u"list")->Control.get()};
  for (ui::TFormControl* c : controls) {
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(ui::FormControlWidget(*c)); }));
  }
  Settle();
  const std::vector<uint32_t> px = screenPixels(*Panel);
  const int w = Panel->ClientWidth();
  auto at = [&](int X, int Y) { return px[size_t(Y) * size_t(w) + size_t(X)]; };
  auto dark = [](uint32_t C) { return (C & 0xFF) < 0xE0 || ((C >> 8) & 0xFF) < 0xE0 || ((C >> 16) & 0xFF) < 0xE0; };
  for (ui::TFormControl* c : controls) {
    const GtkAllocation a = allocation(*c);
    SCOPED_TRACE(std::to_string(a.x) + "," + std::to_string(a.y) + " " + std::to_string(a.width) + "x" +
                 std::to_string(a.height));
    // Along the control's edges, inside the page's padding, nothing is
    // drawn: a frame there is the second one.
    int framed = 0;
    for (int d = 0; d < 2; ++d) {
      framed += dark(at(a.x + d, a.y + a.height / 2)) + dark(at(a.x + a.width / 2, a.y + d));
      framed += dark(at(a.x + a.width - 1 - d, a.y + a.height / 2)) + dark(at(a.x + a.width / 2, a.y + a.height - 1 - d));
    }
    EXPECT_EQ(framed, 0);
  }
}

// An input disabled through the element greys its text; an enabled one
// shows the page's colour.
TEST_F(FormWidgetsTest, DisabledInputsGreyTheirText) {
  Show({u"<html><body style='margin:8px;font:16px sans-serif;color:#000'>",
        u"<input id=on value=PROMO-2024> <input id=off value=PROMO-DISABLED>", u"</body></html>"});
  ById<TInputElement>(u"off")->SetDisabled(true);
  Settle();
  auto textColor = [&](const char16_t* Id) {
    auto* e = ById<TInputElement>(Id);
    EXPECT_NE(e->FControl, nullptr);
    GtkWidget* w = ui::FormControlInputWidget(*e->FControl);
    GtkStyleContext* c = gtk_widget_get_style_context(w);
    GdkRGBA rgba{};
    gtk_style_context_get_color(c, gtk_style_context_get_state(c), &rgba);
    return rgba;
  };
  EXPECT_DOUBLE_EQ(textColor(u"on").alpha, 1.0);
  EXPECT_LT(textColor(u"off").alpha, 0.75);
}

// An input disabled in the markup keeps a read-only editor, greyed as a
// browser greys it; a narrow one starts its text a few pixels in, as a
// browser does, not past the theme's wide padding.
TEST_F(FormWidgetsTest, DisabledMarkupGreysAndTextStartsNearTheFrame) {
  Show({u"<html><body style='margin:8px;font:16px sans-serif;color:#000'>",
        u"<input id=on value=PROMO-2024> <input id=off disabled value=PROMO-DISABLED>",
        u" <input id=narrow style='width:150px' value='A value longer than its box'>", u"</body></html>"});
  auto input = [&](const char16_t* Id) {
    auto* e = ById<TInputElement>(Id);
    EXPECT_NE(e->FControl, nullptr);
    return ui::FormControlInputWidget(*e->FControl);
  };
  auto textColor = [&](const char16_t* Id) {
    GtkStyleContext* c = gtk_widget_get_style_context(input(Id));
    GdkRGBA rgba{};
    gtk_style_context_get_color(c, gtk_style_context_get_state(c), &rgba);
    return rgba;
  };
  EXPECT_LT(textColor(u"on").red, 0.05);
  EXPECT_GT(textColor(u"off").red, 0.25);
  EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(input(u"off"))));
  GtkStyleContext* c = gtk_widget_get_style_context(input(u"narrow"));
  GtkBorder padding{}, border{};
  gtk_style_context_get_padding(c, gtk_style_context_get_state(c), &padding);
  gtk_style_context_get_border(c, gtk_style_context_get_state(c), &border);
  EXPECT_LE(padding.left + border.left, 4);
}

// An edit box in a foreignObject stands where the drawing paints its box:
// from the svg's content corner, in whatever block the svg stands, at the
// place a viewBox scale maps the foreignObject's corner to.
TEST_F(FormWidgetsTest, ControlsInAForeignObjectStandWhereTheDrawingPutsThem) {
  const String fo = u"<foreignObject x=20 y=30 width=200 height=60>"
                    u"<input id=i style='display:block;margin:0;border:0;padding:0;width:100px'></foreignObject>";
  struct {
    const char* Name;
    String Page;
    int X, Y;  // the content corner of the edit box in the panel
  } const cases[] = {
      {"svg with a margin", u"<svg style='margin:10px' width=300 height=120>" + fo + u"</svg>", 30, 40},
      {"in a relative block",
       u"<div style='position:relative;left:100px;top:50px'><svg style='margin:10px' width=300 height=120>" + fo +
           u"</svg></div>",
       130, 90},
      {"viewBox scaled twice",
       u"<svg style='margin:10px' width=300 height=240 viewBox='0 0 150 120'>" + fo + u"</svg>", 50, 70},
  };
  for (const auto& c : cases) {
    Panel = std::make_unique<THtPanel>();  // a fresh window for each page
    Show({u"<html><body style='margin:0;font:16px sans-serif'>", c.Page, u"</body></html>"});
    auto* e = ById<TInputElement>(u"i");
    ASSERT_NE(e, nullptr) << c.Name;
    ASSERT_NE(e->FControl, nullptr) << c.Name;
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(ui::FormControlWidget(*e->FControl)); })) << c.Name;
    Settle();
    const GtkAllocation a = allocation(*e->FControl);
    EXPECT_LE(std::abs(a.x - c.X), 1) << c.Name << " at " << a.x;
    EXPECT_LE(std::abs(a.y - c.Y), 1) << c.Name << " at " << a.y;
  }
}

TEST_F(FormWidgetsTest, ARebuildLeavesNoWidgetBehind) {
  Show(kPage);
  const int with = childWidgets();
  EXPECT_GE(with, 4);
  Panel->SetHTML({u"<p>no form</p>"});
  Settle();
  EXPECT_EQ(childWidgets(), with - 4);
}

}  // namespace
}  // namespace ht::testing
