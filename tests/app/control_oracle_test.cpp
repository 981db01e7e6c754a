// Every kind of form control on one page (tests/data/app/controls.html) in
// a real window, held against what a browser shows of the same page: the
// browser's boxes are kept beside it (controls.txt, written by
// tools/browser_layout.py; its screenshot shows each control's ink inside
// its box, its frame drawn from the start). Here each control's box is as
// tall as the browser's within a few pixels and of a like width, all the ink
// on the page lies on the controls' boxes, the framed kinds show their frame
// before any click, and a click anywhere on a box, corners, edges and a text
// area's scroll bar included, reaches the control.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/window_fixture.h"
#include "elements/input_element.h"
#include "elements/select_element.h"
#include "elements/text_area_element.h"
#include "platform/ui/gtk_form_controls.h"

// The X headers last: their macros would clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace ht::testing {
namespace {

Display* xDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

void fakeClickAt(TPoint P) {
  XTestFakeMotionEvent(xDisplay(), -1, P.X, P.Y, 0);
  XTestFakeButtonEvent(xDisplay(), 1, True, 0);
  XTestFakeButtonEvent(xDisplay(), 1, False, 0);
  XFlush(xDisplay());
}

struct Box {
  int X = 0, Y = 0, W = 0, H = 0;
};

// The browser's border boxes by element id, from the kept dump.
std::map<std::string, Box> browserBoxes() {
  std::map<std::string, Box> out;
  std::ifstream in("tests/data/app/controls.txt");
  std::string s;
  while (std::getline(in, s)) {
    // "  input#text 8,8 185×21": the id, then the corner and the size.
    const size_t hash = s.find('#'), space = s.find(' ', hash);
    if (hash == std::string::npos || space == std::string::npos) continue;
    std::string rest = s.substr(space + 1);
    const size_t times = rest.find("\xC3\x97");
    if (times == std::string::npos) continue;
    rest.replace(times, 2, " ");
    double x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(rest.c_str(), "%lf,%lf %lf %lf", &x, &y, &w, &h) != 4) continue;
    out[s.substr(hash + 1, space - hash - 1)] = {int(std::lround(x)), int(std::lround(y)), int(std::lround(w)),
                                                 int(std::lround(h))};
  }
  return out;
}

enum Kind { kEdit, kArea, kDropDown, kCheck, kRadio, kButton, kDisabled };
struct Control {
  const char* Id;
  Kind K;
  bool Framed;
};
const Control kControls[] = {
    {"text", kEdit, true},       {"password", kEdit, true}, {"number", kEdit, true},  {"area", kArea, true},
    {"select", kDropDown, true}, {"grouped", kDropDown, true}, {"check", kCheck, false}, {"radio", kRadio, false},
    {"button", kButton, true},   {"disabled", kDisabled, true}, {"readonly", kEdit, true},
};

class ControlOracleTest : public WindowTest {
 protected:
  void SetUp() override { Panel = std::make_unique<THtPanel>(); }
  void TearDown() override {
    Panel.reset();
    WindowTest::TearDown();
  }
  void Show() {
    Panel->LoadFromFile(u"tests/data/app/controls.html");
    Form = std::make_unique<ui::TForm>();
    Form->SetClientSize(600, 500);
    Panel->SetParent(Form.get());
    Form->Show();
    ASSERT_TRUE(RunUntil([&] {
      for (const Control& c : kControls) {
        ui::TFormControl* fc = control(c.Id);
        if (fc && !gtk_widget_get_mapped(ui::FormControlWidget(*fc))) return false;
      }
      return Panel->Doc() && Panel->Width() == 600;
    }));
    // The first frame: no repaint asked for, only what GTK has left to do.
    ASSERT_TRUE(RunUntil([&] { return !gtk_events_pending(); }));
    Settle();
  }
  TElement* byId(const std::string& Id) { return Panel->Doc()->GetElementbyId(Utf8ToString(Id)); }
  ui::TFormControl* control(const std::string& Id) {
    TElement* e = byId(Id);
    if (auto* i = dynamic_cast<TInputElement*>(e)) return i->FControl.get();
    if (auto* s = dynamic_cast<TSelectElement*>(e)) return s->Control.get();
    if (auto* t = dynamic_cast<TTextAreaElement*>(e)) return t->Control.get();
    return nullptr;
  }
  // The element's border box in the panel's client pixels.
  Box ours(const std::string& Id) {
    TElement* e = byId(Id);
    const TRectF b = e->BorderRect();
    return {e->GetClientLeft() - int(std::lround(e->PaddingLeft() + e->BorderLeft)),
            e->GetClientTop() - int(std::lround(e->PaddingTop + e->BorderTop)), int(std::lround(b.Right - b.Left)),
            int(std::lround(b.Bottom - b.Top))};
  }
  bool popupShown(GtkWidget* Combo) {
    gboolean shown = FALSE;
    g_object_get(Combo, "popup-shown", &shown, nullptr);
    return shown == TRUE;
  }
  std::unique_ptr<THtPanel> Panel;
};

bool ink(uint32_t C) { return ((C >> 16) & 0xFF) < 0xF0 || ((C >> 8) & 0xFF) < 0xF0 || (C & 0xFF) < 0xF0; }

TEST_F(ControlOracleTest, ControlsPaintOnTheirBoxesFramedFromTheStart) {
  const std::map<std::string, Box> browser = browserBoxes();
  ASSERT_EQ(browser.size(), std::size(kControls));
  Show();
  const std::vector<uint32_t> px = screenPixels(*Panel);
  const int w = Panel->ClientWidth(), h = Panel->ClientHeight();
  ASSERT_EQ(px.size(), size_t(w) * size_t(h));
  auto at = [&](int X, int Y) { return X < 0 || Y < 0 || X >= w || Y >= h ? 0xFFFFFFu : px[size_t(Y) * w + X]; };

  std::vector<Box> boxes;
  for (const Control& c : kControls) {
    SCOPED_TRACE(c.Id);
    const Box b = ours(c.Id), theirs = browser.at(c.Id);
    boxes.push_back(b);
    // As tall as the browser's box within a few pixels, and of a like width.
    EXPECT_LE(std::abs(b.H - theirs.H), 6) << b.W << "x" << b.H << " browser " << theirs.W << "x" << theirs.H;
    EXPECT_GE(b.W, theirs.W * 6 / 10) << b.W << "x" << b.H << " browser " << theirs.W << "x" << theirs.H;
    EXPECT_LE(b.W, theirs.W * 16 / 10) << b.W << "x" << b.H << " browser " << theirs.W << "x" << theirs.H;
    int inked = 0;
    for (int y = b.Y; y < b.Y + b.H; ++y)
      for (int x = b.X; x < b.X + b.W; ++x) inked += ink(at(x, y));
    EXPECT_GT(inked, 8);
    if (!c.Framed) continue;
    // A frame: ink within two pixels of each edge, halfway along it.
    auto edge = [&](int X, int Y, int DX, int DY) {
      for (int d = 0; d < 3; ++d)
        if (ink(at(X + d * DX, Y + d * DY))) return true;
      return false;
    };
    EXPECT_TRUE(edge(b.X, b.Y + b.H / 2, 1, 0)) << "left";
    EXPECT_TRUE(edge(b.X + b.W - 1, b.Y + b.H / 2, -1, 0)) << "right";
    EXPECT_TRUE(edge(b.X + b.W / 2, b.Y, 0, 1)) << "top";
    EXPECT_TRUE(edge(b.X + b.W / 2, b.Y + b.H - 1, 0, -1)) << "bottom";
  }
  // Every inked pixel of the page lies on a control's box.
  int stray = 0;
  std::string first;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!ink(at(x, y))) continue;
      const bool onBox = std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
        return x >= b.X - 1 && x <= b.X + b.W && y >= b.Y - 1 && y <= b.Y + b.H;
      });
      if (!onBox && stray++ == 0) first = std::to_string(x) + "," + std::to_string(y);
    }
  EXPECT_EQ(stray, 0) << "first at " << first;
}

TEST_F(ControlOracleTest, AClickAnywhereOnABoxReachesItsControl) {
  Show();
  gdk_window_focus(gtk_widget_get_window(gtk_widget_get_toplevel(Panel->ClientArea())), GDK_CURRENT_TIME);
  auto* radio = dynamic_cast<TInputElement*>(byId("radio"));
  ASSERT_NE(radio, nullptr);
  std::vector<std::string> clicks;
  Panel->Doc()->FormMethods[u"clicked"] = [&](TElement* E) { clicks.push_back(StringToUtf8(E->GetAttribute(u"id"))); };
  for (const Control& c : kControls) {
    const Box b = ours(c.Id);
    ASSERT_GT(b.W, 4) << c.Id;
    ASSERT_GT(b.H, 4) << c.Id;
    // Corners and edges a pixel in, and the middle.
    for (int fy : {0, 1, 2})
      for (int fx : {0, 1, 2}) {
        const int x = fx == 0 ? b.X + 1 : fx == 1 ? b.X + b.W / 2 : b.X + b.W - 2;
        const int y = fy == 0 ? b.Y + 1 : fy == 1 ? b.Y + b.H / 2 : b.Y + b.H - 2;
        SCOPED_TRACE(std::string(c.Id) + " at " + std::to_string(x - b.X) + "," + std::to_string(y - b.Y));
        // Somewhere else first: the focus and the checked marks start afresh.
        fakeClickAt(Panel->ClientToScreen(TPoint{580, 480}));
        ASSERT_TRUE(RunUntil([&] { return !gtk_events_pending(); }));
        if (radio->Checked()) radio->SetChecked(false);
        clicks.clear();
        auto* check = dynamic_cast<TInputElement*>(byId("check"));
        const bool wasChecked = check->Checked();
        fakeClickAt(Panel->ClientToScreen(TPoint{x, y}));
        switch (c.K) {
          case kEdit:
          case kArea:
            EXPECT_TRUE(RunUntil([&] { return control(c.Id)->Focused(); }, std::chrono::seconds(2)));
            break;
          case kDisabled:
            // Its editor may take the focus, as the editor of a disabled
            // field is read-only but enabled; it never takes an edit.
            Settle();
            EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(ui::FormControlInputWidget(*control(c.Id)))));
            break;
          case kDropDown: {
            GtkWidget* combo = ui::FormControlInputWidget(*control(c.Id));
            EXPECT_TRUE(RunUntil([&] { return popupShown(combo); }, std::chrono::seconds(2)));
            gtk_combo_box_popdown(GTK_COMBO_BOX(combo));
            ASSERT_TRUE(RunUntil([&] { return !popupShown(combo); }));
            break;
          }
          case kCheck:
            EXPECT_TRUE(RunUntil([&] { return check->Checked() != wasChecked; }, std::chrono::seconds(2)));
            break;
          case kRadio:
            EXPECT_TRUE(RunUntil([&] { return radio->Checked(); }, std::chrono::seconds(2)));
            break;
          case kButton:
            EXPECT_TRUE(RunUntil([&] { return !clicks.empty(); }, std::chrono::seconds(2)));
            break;
        }
        Settle();
      }
  }
}

}  // namespace
}  // namespace ht::testing
