// The deletion oracle's pages and steps in a panel on the virtual X
// server: the pointer, the buttons and the keys come through the X server,
// so the panel's own pointers (the hinted element, the links clicked, the
// native editors and the focus among them) meet the deletions and moves of
// the elements they point at. The sanitizers are the oracle.
//
// TARNWICK_SEED and TARNWICK_SEEDS pick the sweep; a failing seed prints
// itself and its steps as it dies.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/window_fixture.h"
#include "support/edit_script.h"
#include "support/reference_pages.h"
#include "support/reference_steps.h"

#if defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define HT_HAS_DEATH_CALLBACK 1
#endif
#endif

// The X headers last: their macros would clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace ht::testing {
namespace {

Display* xDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

std::string gRunning;

#ifdef HT_HAS_DEATH_CALLBACK
void printRunning() {
  if (!gRunning.empty()) std::fprintf(stderr, "\npanel reference deletion oracle died in: %s\n", gRunning.c_str());
}
#endif

class PanelReferenceDeletion : public WindowTest {
 protected:
  static void SetUpTestSuite() {
#ifdef HT_HAS_DEATH_CALLBACK
    __sanitizer_set_death_callback(printRunning);
#endif
  }
  void TearDown() override {
    gRunning.clear();
    Panel.reset();
    WindowTest::TearDown();
  }
  void show(const std::string& Page) {
    Panel.reset();
    Form.reset();
    Panel = std::make_unique<THtPanel>();
    Panel->SetHTML({Utf8ToString(Page)});
    Form = std::make_unique<ui::TForm>();
    Form->SetClientSize(400, 300);
    Panel->SetParent(Form.get());
    Form->Show();
    ASSERT_TRUE(RunUntil([&] { return Panel->Doc() && Panel->Width() == 400; }));
    gdk_window_focus(gtk_widget_get_window(gtk_widget_get_toplevel(Panel->ClientArea())), GDK_CURRENT_TIME);
    Settle();
  }
  void pointerTo(int X, int Y) {
    const TPoint p = Panel->ClientToScreen(TPoint{X, Y});
    XTestFakeMotionEvent(xDisplay(), -1, p.X, p.Y, 0);
    XFlush(xDisplay());
  }
  void button(bool Down) {
    XTestFakeButtonEvent(xDisplay(), 1, Down ? True : False, 0);
    XFlush(xDisplay());
  }
  void key(uint32_t N) {
    const KeySym keys[] = {XK_Tab, XK_a, XK_Return, XK_Escape, XK_BackSpace};
    const KeyCode k = XKeysymToKeycode(xDisplay(), keys[N % std::size(keys)]);
    XTestFakeKeyEvent(xDisplay(), k, True, 0);
    XTestFakeKeyEvent(xDisplay(), k, False, 0);
    XFlush(xDisplay());
  }
  void wheel(bool Up) {
    XTestFakeButtonEvent(xDisplay(), Up ? 4 : 5, True, 0);
    XTestFakeButtonEvent(xDisplay(), Up ? 4 : 5, False, 0);
    XFlush(xDisplay());
  }
  // A step of the pointer, the keys or painting, through the X server.
  void input(const TStep& S) {
    THtDocument& doc = *Panel->Doc();
    const int x = int(S.A % 400u), y = int(S.B % 300u);
    switch (S.Kind % rsCount) {
      case rsPointer: pointerTo(x, y); break;
      case rsClick:
        pointerTo(x, y);
        button(true);
        button(false);
        break;
      case rsPress:
        pointerTo(x, y);
        button(true);
        break;
      case rsRelease:
        pointerTo(x, y);
        button(false);
        break;
      case rsDrag:  // a selection from one point to another
        pointerTo(x, y);
        button(true);
        Settle();
        pointerTo(int((S.A >> 16) % 400u), int((S.B >> 16) % 300u));
        Settle();
        button(false);
        break;
      case rsWheel:
        pointerTo(x, y);
        wheel(S.B % 2);
        break;
      case rsKey: key(S.A); break;
      case rsPaint:
        Panel->Repaint();
        for (int i = 0; i < 4; ++i) doc.GetElementAt(int((S.A >> (i * 8)) % 400u), int((S.B >> (i * 8)) % 300u));
        break;
    }
  }
  void step(const TStep& S) {
    if (!ApplyTreeStep(*Panel->Doc(), S)) input(S);
    // Layout and paint as the window does them, with the timers of hints
    // and repaints.
    Settle();
  }
  void run(const std::string& Page, const std::vector<TStep>& Steps) {
    show(Page);
    for (const TStep& s : Steps) step(s);
    button(false);
    Settle();
  }
  std::unique_ptr<THtPanel> Panel;
};

TEST_F(PanelReferenceDeletion, RandomPagesAndSteps) {
  const uint32_t first = FirstSweepSeed(), count = SweepSeedCount(2);
  for (uint32_t seed = first; seed < first + count; ++seed) {
    std::mt19937 rng(seed);
    const std::string page = ReferencePage(rng);
    const std::vector<TStep> steps = ReferenceSteps(rng);
    gRunning = "seed " + std::to_string(seed) + " steps " + DescribeSteps(steps) + "\npage " + page;
    SCOPED_TRACE(gRunning);
    run(page, steps);
  }
}

}  // namespace
}  // namespace ht::testing
