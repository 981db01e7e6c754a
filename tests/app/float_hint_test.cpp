// Hints on the virtual X server: the floating hint window's geometry, its
// pointer watch, fades and focus, and the panel's tooltips and floating
// hints for the elements under the pointer.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/window_fixture.h"
#include "document/element.h"
#include "host/float_window.h"
#include "platform/ui/float_form.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace ht::testing {
namespace {

// Checks hint windows and tooltips, from plain geometry up to a pointer moved through the X
// server's test extension. The FloatWindowBounds tests pass values in and need no window;
// FloatWindowTest drives a floating window directly, and PanelHintTest mostly calls the panel's
// enter and exit handlers itself. movePointer and leftButton wait until the toolkit reports the
// new state, because what a hint does depends on where the pointer is and whether the button is
// down. Tests therefore place the pointer before they show a window.
Display* xDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

// X and Y are screen coordinates. The flush sends the motion at once, and the wait keeps the next
// step from reading the old position.
void movePointer(int X, int Y) {
  XTestFakeMotionEvent(xDisplay(), -1, X, Y, 0);
  XFlush(xDisplay());
  RunUntil([&] { return ui::CursorPos().X == X && ui::CursorPos().Y == Y; });
}

// The button stays down on the server until a call with false, so a test that presses it must also
// release it.
void leftButton(bool Down) {
  XTestFakeButtonEvent(xDisplay(), 1, Down, 0);
  XFlush(xDisplay());
  RunUntil([&] { return ui::LeftButtonDown() == Down; });
}

// Fills what the cases share and leaves the other fields at their defaults. The user width of 500
// is well above the content widths used, so an autosized result shows that the content decides:
// 200 gives a window 202 wide.
THtFloatBoundsInput input(int X, int Y, int ContentWidth, int ContentHeight, TRect Monitor) {
  THtFloatBoundsInput in;
  in.X = X;
  in.Y = Y;
  in.UserWidth = 500;
  in.ContentWidth = ContentWidth;
  in.ContentHeight = ContentHeight;
  in.Monitor = Monitor;
  return in;
}

TEST(FloatWindowBounds, PlacesTheWindowOnItsMonitor) {
  // Two monitors, one above the other, with their middles at 500 and 1500.
  const TRect top{0, 0, 1280, 1000}, lower{0, 1000, 1280, 2000};
  // Works on a copy, so a case states only the fields in which it differs.
  auto with = [](THtFloatBoundsInput In, auto Change) {
    Change(In);
    return In;
  };
  // Animation is what the caller asks for, Expected what the call leaves in its place. Bounds hold
  // the content plus two pixels each way. At 144 dpi the content grows by half first: 200 by 100
  // becomes 300 by 150, and the window 302 by 152.
  struct Case {
    const char* Name;
    THtFloatBoundsInput In;
    THtFloatWindowAnimation Animation, Expected;
    TRect Bounds;
  } cases[] = {
      {"upper half", input(100, 100, 200, 100, top), fwaSlideDown, fwaSlideDown, {100, 100, 302, 202}},
      {"lower half, room below", input(100, 600, 200, 100, top), fwaSlideDown, fwaSlideDown, {100, 600, 302, 702}},
      // Up by the height and 26 pixels.
      {"lower half, reaching the bottom", input(100, 950, 200, 100, top), fwaSlideDown, fwaSlideUp,
       {100, 822, 302, 924}},
      // A monitor below another: its own middle and bottom count.
      {"second monitor, upper half", input(100, 1100, 200, 100, lower), fwaSlideDown, fwaSlideDown,
       {100, 1100, 302, 1202}},
      {"second monitor, at the bottom", input(100, 1950, 200, 100, lower), fwaBlend, fwaBlend,
       {100, 1822, 302, 1924}},
      // Cut to half the monitor less 26, and wider for the scroll bar.
      {"taller than half the monitor", input(100, 100, 200, 800, top), fwaNone, fwaNone, {100, 100, 322, 574}},
      {"past the right edge", input(1200, 100, 200, 100, top), fwaNone, fwaNone, {1078, 100, 1280, 202}},
      {"at 144 dpi", with(input(100, 100, 200, 100, top), [](auto& I) { I.DPI = 144; }), fwaNone, fwaNone,
       {100, 100, 402, 252}},
      {"not autosized", with(input(100, 100, 200, 100, top), [](auto& I) {
         // The width now comes from the user: 150 plus 2 ends at 252. The height still follows the
         // content.
         I.Autosize = false;
         I.UserWidth = 150;
       }), fwaNone, fwaNone, {100, 100, 252, 202}},
      {"following the pointer", with(input(100, 100, 200, 100, top), [](auto& I) {
         // The given corner of 100,100 no longer counts. The window starts 10 left of the pointer,
         // 50 - 10 = 40, and ends 10 below it, at 310; less its height of 102 that puts the top at
         // 208.
         I.FollowPointer = true;
         I.Pointer = TPoint{50, 300};
       }), fwaNone, fwaNone, {40, 208, 242, 310}},
      {"with the frame", with(input(100, 100, 200, 100, top), [](auto& I) { I.FrameWidth = I.FrameHeight = 2; }),
       fwaNone, fwaNone, {100, 100, 304, 204}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The call may change the animation it is handed, as when a slide down near the bottom turns
    // into a slide up, so it gets a copy and the case keeps its own.
    THtFloatWindowAnimation a = c.Animation;
    const TRect r = FloatWindowBounds(c.In, a);
    EXPECT_EQ(a, c.Expected);
    EXPECT_EQ(r.Left, c.Bounds.Left);
    EXPECT_EQ(r.Top, c.Bounds.Top);
    EXPECT_EQ(r.Right, c.Bounds.Right);
    EXPECT_EQ(r.Bottom, c.Bounds.Bottom);
  }
}

TEST(FloatWindowBounds, PointerNearTheClientCountsAsInside) {
  const TRect client{0, 0, 100, 50};
  // With the last argument false a margin around the client counts too: 29 pixels outside is still
  // in, 31 is out. With true the client's own edge decides.
  EXPECT_TRUE(PointInFloatClient(client, TPoint{-29, 20}, false));
  EXPECT_TRUE(PointInFloatClient(client, TPoint{129, 79}, false));
  EXPECT_FALSE(PointInFloatClient(client, TPoint{-31, 20}, false));
  EXPECT_FALSE(PointInFloatClient(client, TPoint{-1, 20}, true));
  EXPECT_TRUE(PointInFloatClient(client, TPoint{0, 0}, true));
}

TEST(FloatWindowBounds, FrameHitTestCodes) {
  // On a frame of 100 by 50 the left and top bands cover pixels 0 to 7, and the right and bottom
  // ones begin at 93 and 43. One pixel further in gives 0. Each corner has a code of its own,
  // apart from those of its two edges.
  struct Case {
    int X, Y, Code;
  } cases[] = {{0, 0, 13},   {99, 0, 14},  {0, 49, 16},  {99, 49, 17}, {50, 7, 12}, {7, 25, 10},
               {50, 43, 15}, {93, 25, 11}, {50, 8, 0},   {8, 25, 0},   {50, 42, 0}, {92, 25, 0}};
  for (const Case& c : cases) EXPECT_EQ(ui::FrameHitTest(c.X, c.Y, 100, 50), c.Code) << c.X << "," << c.Y;
}

// Window is created with the fixture, so each test begins with one that has not been shown, and it
// is destroyed before the base teardown.
class FloatWindowTest : public WindowTest {
 protected:
  void TearDown() override {
    Window.reset();
    WindowTest::TearDown();
  }
  std::unique_ptr<THtFloatWindow> Window = std::make_unique<THtFloatWindow>();
};

TEST_F(FloatWindowTest, ShowsOnceAndFadesIn) {
  // The pointer already stands where the window will open, at 300,200.
  movePointer(310, 210);
  Window->Show(300, 200, 200, 0, u"<p>hint</p>", nullptr, fwaBlend);
  ASSERT_NE(Window->Form(), nullptr);
  EXPECT_EQ(Window->State(), fwsShowing);
  THtFloatForm* first = Window->Form();
  Window->Show(300, 200, 200, 0, u"<p>other</p>", nullptr, fwaNone);
  EXPECT_EQ(Window->Form(), first) << "a show waiting for its blend ignores the next";
  // Both conditions are waited for, as the opacity read next is final only when the animation
  // timer has stopped.
  ASSERT_TRUE(RunUntil([&] { return Window->State() == fwsVisible && !Window->Ani.Enabled(); }));
  EXPECT_EQ(Window->AlphaBlend(), 255);
  EXPECT_FALSE(Window->Acrylic);
  // Opacity ends at 255; one more is refused with an exception.
  EXPECT_THROW(Window->SetAlphaBlend(256), ERangeError);
  const TRect r = Window->Form()->BoundsRect();
  EXPECT_EQ(r.Left, 300);
  EXPECT_EQ(r.Top, 200);
  EXPECT_GT(r.Right - r.Left, 20);
  // The 200 asked for, four pixels for borders and 20 for a scroll bar.
  EXPECT_LE(r.Right - r.Left, 204 + 20);
}

TEST_F(FloatWindowTest, WithoutAnimationOpaqueOnlyOnceThePointerEnters) {
  // Far from the window, which therefore opens at an opacity of 80 out of 255.
  movePointer(5, 5);
  Window->Show(300, 200, 200, 0, u"<p>hint</p>", nullptr, fwaNone);
  EXPECT_EQ(Window->State(), fwsVisible);
  EXPECT_EQ(Window->AlphaBlend(), 80);
  // The handler is called directly, so the result does not hang on when a crossing event arrives.
  Window->PanelMouseEnter();
  EXPECT_EQ(Window->AlphaBlend(), 255);
}

TEST_F(FloatWindowTest, HidesAfterTwoChecksWithThePointerAway) {
  movePointer(305, 205);
  Window->Show(300, 200, 200, 0, u"<p>hint</p>", nullptr, fwaNone);
  // A timer tick between the calls below would count as a check of its own and could start the
  // hiding one call early.
  Window->MouseMon.SetEnabled(false);  // the test makes the checks
  Settle();  // the pointer's crossing into the new window
  Window->MouseMonTimer();
  Window->MouseMonTimer();
  EXPECT_EQ(Window->State(), fwsVisible) << "the pointer is inside";
  // Row 5 alone puts the pointer outside: the window begins at row 200, far beyond the margin that
  // still counts as inside.
  movePointer(300 + 250, 5);
  Window->MouseMonTimer();
  EXPECT_EQ(Window->State(), fwsVisible) << "one check outside is not enough";
  Window->MouseMonTimer();
  EXPECT_EQ(Window->State(), fwsHiding);
  // Hiding takes time and ends in fwsHidden. The form object outlives it, which is why its widget
  // can still be asked about.
  ASSERT_TRUE(RunUntil([&] { return Window->State() == fwsHidden; }));
  EXPECT_FALSE(gtk_widget_get_visible(Window->Form()->Handle()));
}

TEST_F(FloatWindowTest, TakesNoFocus) {
  auto owner = std::make_unique<THtPanel>();
  THtPanel& main = *owner;
  Form = std::make_unique<ui::TForm>();
  Form->SetClientSize(400, 300);
  main.SetParent(Form.get());
  Form->Show();
  ASSERT_TRUE(RunUntil([&] { return main.Width() == 400; }));
  // The X focus on the main window itself, not following the pointer as it
  // does on a server without a window manager.
  const ::Window xid = gdk_x11_window_get_xid(gtk_widget_get_window(Form->Handle()));
  XSetInputFocus(xDisplay(), xid, RevertToParent, CurrentTime);
  // A destructor puts the server's focus back to following the pointer, even when a failed ASSERT
  // leaves the test early.
  struct TRestore {
    ~TRestore() { XSetInputFocus(xDisplay(), PointerRoot, RevertToPointerRoot, CurrentTime); }
  } restore;
  main.SetFocus();
  ASSERT_TRUE(RunUntil([&] { return main.Focused(); }));
  movePointer(5, 5);
  Window->Show(600, 500, 200, 0, u"<p>hint <a href='x'>link</a></p>", nullptr, fwaNone);
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(Window->Form()->Handle()); }));
  // A click in the window leaves the focus where it was.
  movePointer(610, 510);
  // The pointer is ten pixels in from the window's corner at 600,500, so press and release land on
  // the hint.
  XTestFakeButtonEvent(xDisplay(), 1, True, 0);
  XTestFakeButtonEvent(xDisplay(), 1, False, 0);
  XFlush(xDisplay());
  Settle();
  EXPECT_FALSE(gtk_window_has_toplevel_focus(GTK_WINDOW(Window->Form()->Handle())));
  EXPECT_FALSE(Window->Panel()->Focused());
  EXPECT_TRUE(main.Focused());
  Window->Hide(true);
  // The floating window is hidden first, then the panel goes while its form still stands.
  owner.reset();
}

// The panel's hint fields, open for the tests.
class THintPanel : public THtPanel {
 public:
  using THtPanel::FHintStr;
  // Sends the message through Dispatch to the panel's own handler; the answer comes back in
  // M.Result.
  void HintShow(ui::TMessage& M) { Dispatch(M); }
};

class PanelHintTest : public WindowTest {
 protected:
  void SetUp() override {
    Panel = std::make_unique<THintPanel>();
    Form = std::make_unique<ui::TForm>();
    Form->SetClientSize(400, 300);
    Panel->SetParent(Form.get());
    Panel->Hint = u"panel hint";
    // One paragraph has a title and a floating hint, the other a floating hint only, so the tests
    // can tell which of the two wins.
    Panel->SetHTML({u"<p id=both title='the title' floathint='<b>float</b>'>both</p><p id=float "
                    u"floathint='<i>only</i>'>float</p>"});
    Form->Show();
    ASSERT_TRUE(RunUntil([&] { return Panel->Width() == 400; }));
    movePointer(5, 5);
  }
  void TearDown() override {
    Panel.reset();
    WindowTest::TearDown();
  }
  TElement* byId(const char16_t* Id) { return Panel->Doc()->GetElementbyId(Id); }
  // The panel may have no floating window yet, so the pointer is tested first.
  bool floatShowing() { return Panel->HtFloatHintWindow() && Panel->HtFloatHintWindow()->Showing(); }
  std::unique_ptr<THintPanel> Panel;
};

TEST_F(PanelHintTest, TitleGivesTheTooltipOnly) {
  TElement* both = byId(u"both");
  Panel->DoElementEnter(both);
  EXPECT_EQ(Panel->FHintStr, u"the title");
  EXPECT_EQ(Panel->HintElement, both);
  EXPECT_FALSE(floatShowing());
  ui::THintInfo info;
  info.CursorPos = TPoint{30, 40};
  // The message carries the address of info, which the handler reads and fills in, so info must
  // live as long as the message is in use. A Result of 0 lets the tooltip show, 1 stops it.
  ui::TMessage m{ui::CM_HINTSHOW, 0, reinterpret_cast<intptr_t>(&info), 0};
  Panel->HintShow(m);
  EXPECT_EQ(m.Result, 0);
  EXPECT_EQ(info.HintStr, u"the title");
  EXPECT_EQ(info.CursorRect.Left, 30);
  EXPECT_EQ(info.CursorRect.Bottom - info.CursorRect.Top, 1);
  Panel->DoElementExit(both);
  EXPECT_EQ(Panel->FHintStr, u"panel hint");
  Panel->FHintStr.clear();
  // The message is used again; clearing Result makes sure that the 1 comes from the second
  // dispatch.
  m.Result = 0;
  Panel->HintShow(m);
  EXPECT_EQ(m.Result, 1) << "no text, no tooltip";
}

// The toolkit's question whether a tooltip shows at a client point.
bool queryTooltip(GtkWidget* Area, int X, int Y) {
  // Emits the signal by hand, so the answer comes at once, with no hovering or delay. The tooltip
  // object only serves as the argument and is released here.
  GtkTooltip* tip = GTK_TOOLTIP(g_object_new(GTK_TYPE_TOOLTIP, nullptr));
  gboolean shows = FALSE;
  g_signal_emit_by_name(Area, "query-tooltip", X, Y, FALSE, tip, &shows);
  g_object_unref(tip);
  return shows;
}

TEST_F(PanelHintTest, TheToolkitAsksThePanel) {
  // SetUp gave the panel a hint of its own, which would otherwise answer for the empty spot.
  Panel->FHintStr.clear();
  EXPECT_FALSE(queryTooltip(Panel->ClientArea(), 50, 20));
  Panel->DoElementEnter(byId(u"both"));
  EXPECT_TRUE(queryTooltip(Panel->ClientArea(), 50, 20));
}

TEST_F(PanelHintTest, FloatHintWithoutShowHintOrTitle) {
  // With ShowHint off the title gives no tooltip, and the same element shows its floating hint
  // instead.
  Panel->ShowHint = false;
  TElement* both = byId(u"both");
  Panel->DoElementEnter(both);
  EXPECT_EQ(Panel->FHintStr, u"panel hint") << "the panel's own hint stays";
  ASSERT_TRUE(floatShowing());
  EXPECT_NE(Panel->HtFloatHintWindow()->HTML().find(u"<b>float</b>"), String::npos);
  THtFloatForm* form = Panel->HtFloatHintWindow()->Form();
  Panel->DoElementEnter(both);
  EXPECT_EQ(Panel->HtFloatHintWindow()->Form(), form) << "already showing for the element";
  // Leaving the element hides the window once the pointer is away from it.
  movePointer(900, 700);
  Panel->DoElementExit(both);
  EXPECT_EQ(Panel->HintElement, nullptr);
  // Here the window's own pointer watch does the hiding, so HintElement is cleared at once while
  // the window goes a little later.
  ASSERT_TRUE(RunUntil([&] { return !floatShowing(); }));
  Panel->ShowHint = true;
  // ShowHint is on again, yet the floating hint shows, because this element has no title to come
  // before it.
  Panel->DoElementEnter(byId(u"float"));
  EXPECT_TRUE(floatShowing());
  EXPECT_NE(Panel->HtFloatHintWindow()->HTML().find(u"<i>only</i>"), String::npos);
}

TEST_F(PanelHintTest, NoHintWhileTheLeftButtonIsDown) {
  leftButton(true);
  Panel->DoElementEnter(byId(u"both"));
  Panel->DoElementEnter(byId(u"float"));
  // Letting go does not bring up a hint for the elements entered meanwhile: the checks read the
  // state after the release.
  leftButton(false);
  EXPECT_EQ(Panel->FHintStr, u"panel hint");
  EXPECT_EQ(Panel->HintElement, nullptr);
  EXPECT_FALSE(floatShowing());
}

// Moves the pointer in steps of two pixels from one client point to
// another, letting each motion's events run, as a hand moves it.
void glide(ui::TCustomPanel& Panel, TPoint From, TPoint To) {
  // The longer distance sets the count: from 30,12 to 45,60 it is 48 / 2 + 1 = 25 steps. The added
  // one keeps the divisor above zero when both points are the same, and the last step lands
  // exactly on To.
  const int steps = std::max(std::abs(To.X - From.X), std::abs(To.Y - From.Y)) / 2 + 1;
  for (int i = 1; i <= steps; ++i) {
    const TPoint at = Panel.ClientToScreen(
        TPoint{From.X + (To.X - From.X) * i / steps, From.Y + (To.Y - From.Y) * i / steps});
    XTestFakeMotionEvent(xDisplay(), -1, at.X, at.Y, 0);
    XFlush(xDisplay());
    // Events run for a fixed 15 milliseconds, not just until the queue is empty, since a faked
    // motion has to come back from the X server first.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(15);
    while (std::chrono::steady_clock::now() < end) {
      while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
      g_usleep(1000);
    }
  }
}

// The text of the tooltip shown, empty when none shows.
std::string tooltipText() {
  std::string text;
  GList* all = gtk_window_list_toplevels();
  for (GList* i = all; i; i = i->next) {
    GtkWidget* w = GTK_WIDGET(i->data);
    // GTK offers no call for its tooltip window, so it is known by being a visible popup whose
    // type name ends in TooltipWindow.
    if (!gtk_widget_get_visible(w) || gtk_window_get_window_type(GTK_WINDOW(w)) != GTK_WINDOW_POPUP ||
        !g_str_has_suffix(G_OBJECT_TYPE_NAME(w), "TooltipWindow"))
      continue;
    // Goes down through the containers by calling itself, hence the named std::function. If
    // several labels are visible, the last one found gives the text.
    std::function<void(GtkWidget*)> find = [&](GtkWidget* W) {
      if (GTK_IS_LABEL(W) && gtk_widget_get_visible(W)) text = gtk_label_get_text(GTK_LABEL(W));
      if (GTK_IS_CONTAINER(W)) {
        GList* kids = gtk_container_get_children(GTK_CONTAINER(W));
        for (GList* k = kids; k; k = k->next) find(GTK_WIDGET(k->data));
        g_list_free(kids);
      }
    };
    find(w);
  }
  // The list belongs to the caller, the windows in it do not.
  g_list_free(all);
  return text;
}

// A hand's pointer: it comes to a titled paragraph from untitled text and
// moves on within it before it rests; the title shows. On into untitled
// text the tooltip goes; into another titled paragraph it shows that one's.
TEST_F(PanelHintTest, TitlesShowWhereverThePointerCameFrom) {
  // Without margins each paragraph is a band of 40 pixels, so rows 60, 100 and 140 are the middles
  // of the second, third and fourth.
  Panel->SetHTML({u"<style>body{margin:0} p{margin:0;height:40px}</style><p>plain text here</p>"
                  u"<p title='the title'>titled text</p><p>more plain text</p><p title='other'>other</p>"});
  Settle();
  glide(*Panel, TPoint{30, 10}, TPoint{30, 12});
  Settle();
  glide(*Panel, TPoint{30, 12}, TPoint{45, 60});
  // GTK shows a tooltip only after the pointer has rested a while, so the text is polled for up to
  // three seconds.
  EXPECT_TRUE(RunUntil([] { return tooltipText() == "the title"; }, std::chrono::seconds(3)));
  glide(*Panel, TPoint{45, 60}, TPoint{45, 100});
  EXPECT_TRUE(RunUntil([] { return tooltipText().empty(); }, std::chrono::seconds(3)));
  glide(*Panel, TPoint{45, 100}, TPoint{60, 140});
  EXPECT_TRUE(RunUntil([] { return tooltipText() == "other"; }, std::chrono::seconds(3)));
}

}  // namespace
}  // namespace ht::testing
