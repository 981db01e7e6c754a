// The window layer on GTK: the dispatcher's wake-up source, posted
// messages, scroll bars as adjustments, scroll messages from the bars and
// exceptions in callbacks.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/window_fixture.h"
#include "platform/rtl/dispatcher.h"
#include "platform/rtl/exception.h"
#include "platform/ui/element_scroll_bar.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace ht::testing {
namespace {

// A panel that stands in for the document view and records what reaches it, so a test can post,
// scroll, paint or turn the wheel and then read the lists and counters. The tests that follow
// drive it through the dispatcher, GTK signals or fake X input, run the main loop, and check the
// messages, adjustments, dialogs or widget counts that result. Its message and wheel overrides do
// not call the base class, so nothing scrolls in answer to a recorded event.
class TRecordingPanel : public ui::TCustomPanel {
 public:
  std::vector<ui::TMessage> Messages;
  std::vector<ui::SCROLLINFO> InfoAtMessage;
  bool ThrowInPaint = false;
  int Paints = 0;
  int Wheels = 0;
  // Returning true reports the notch as handled; the count is what wheelReaches waits on.
  bool DoMouseWheel(TShiftState, int, TPoint) override {
    ++Wheels;
    return true;
  }
  // The scroll info is read while the message is being dispatched, because a thumb drag's track
  // position lasts only that long. Messages other than WM_VSCROLL, posted user messages included,
  // read the horizontal bar, which keeps both lists the same length.
  void Dispatch(ui::TMessage& M) override {
    Messages.push_back(M);
    ui::SCROLLINFO si;
    si.fMask = 23;
    GetScrollInfo(M.Msg == ui::WM_VSCROLL ? ui::SB_VERT : ui::SB_HORZ, si);
    InfoAtMessage.push_back(si);
  }

 protected:
  void Paint() override {
    // Counted before the throw, so a test can wait for a paint that fails.
    ++Paints;
    if (ThrowInPaint) throw Exception(u"paint failed");
    ui::TCustomPanel::Paint();
  }
};

using UiLayerTest = WindowTest;

TEST_F(UiLayerTest, AWorkerPostRunsFromTheMainLoopWithoutAnExplicitDrain) {
  std::atomic<bool> ran{false};
  std::thread worker([&] { TDispatcher::Main().Post([&] { ran = true; }); });
  // After the join the post is already queued, so the loop below tests only the wake-up and does
  // not race with the worker. The join also ends the thread's use of the captured flag.
  worker.join();
  // Only GTK's loop runs here: the wake-up source drains the dispatcher.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!ran && std::chrono::steady_clock::now() < end) gtk_main_iteration_do(TRUE);
  EXPECT_TRUE(ran);
}

// Posts coalesce by message number: three posts give two messages, the first carrying the later
// parameter, 2 instead of 1, and still arriving ahead of WM_USER + 4.
TEST_F(UiLayerTest, PostedMessagesCoalesceAndSkipAFreedControl) {
  auto panel = std::make_unique<TRecordingPanel>();
  panel->PostMessage(ui::WM_USER + 3, 1);
  panel->PostMessage(ui::WM_USER + 3, 2);
  panel->PostMessage(ui::WM_USER + 4, 7);
  ui::TApplication::ProcessMessages();
  ASSERT_EQ(panel->Messages.size(), 2u);
  EXPECT_EQ(panel->Messages[0].Msg, ui::WM_USER + 3u);
  EXPECT_EQ(panel->Messages[0].WParam, 2);  // the latest post of the pair
  EXPECT_EQ(panel->Messages[1].Msg, ui::WM_USER + 4u);

  panel->PostMessage(ui::WM_USER + 3);
  panel.reset();
  ui::TApplication::ProcessMessages();  // must not reach the freed panel
  // The post to the freed panel must also leave the queue, not just be passed over.
  EXPECT_EQ(TDispatcher::Main().Pending(), 0u);
}

// The largest position is nMax + 1 - nPage. With nMax 1999 and a page of 500 that is 1500, so 1600
// is cut to 1500 while 300 stays. With nMax 499 the same page leaves only position 0.
TEST_F(UiLayerTest, ScrollInfoIsTheBarsAdjustment) {
  TRecordingPanel panel;
  panel.SetScrollBars(true, true);
  ShowIn(panel);
  struct Case {
    int nMax, nPage, nPos, wantPos;
    bool sensitive;
  } cases[] = {
      {1999, 500, 1600, 1500, true},  // the position stays where a whole page fits
      {1999, 500, 300, 300, true},
      {499, 500, 10, 0, false},  // the page covers the range: shown but insensitive
      {498, 500, 0, 0, false},
  };
  for (const Case& c : cases) {
    ui::SCROLLINFO si;
    si.fMask = 23;
    si.nMax = c.nMax;
    si.nPage = unsigned(c.nPage);
    si.nPos = c.nPos;
    // The return value is the position after clamping, not the one asked for.
    EXPECT_EQ(panel.SetScrollInfo(ui::SB_VERT, si, true), c.wantPos) << c.nMax << " " << c.nPos;
    GtkWidget* bar = panel.ScrollBar(ui::SB_VERT);
    GtkAdjustment* adj = gtk_range_get_adjustment(GTK_RANGE(bar));
    // nMax is the last position inside the range, while an adjustment's upper is an exclusive end,
    // hence the 1 added here and taken off again when the info is read back.
    EXPECT_EQ(gtk_adjustment_get_upper(adj), c.nMax + 1);
    // A page longer than the range is cut to it: nMax 498 with a page of 500 gives 499.
    EXPECT_EQ(gtk_adjustment_get_page_size(adj), std::min(c.nPage, c.nMax + 1));
    EXPECT_EQ(gtk_adjustment_get_value(adj), c.wantPos);
    EXPECT_EQ(bool(gtk_widget_get_sensitive(bar)), c.sensitive) << c.nMax;
    EXPECT_TRUE(gtk_widget_get_visible(bar));
    ui::SCROLLINFO back;
    back.fMask = 23;
    ASSERT_TRUE(panel.GetScrollInfo(ui::SB_VERT, back));
    EXPECT_EQ(back.nMax, c.nMax);
    EXPECT_EQ(back.nPos, c.wantPos);
    EXPECT_EQ(back.nTrackPos, c.wantPos);
  }
  // The first flag is the vertical bar's; once that bar is off, its info can no longer be read.
  panel.SetScrollBars(false, true);
  ui::SCROLLINFO none;
  none.fMask = 23;
  EXPECT_FALSE(panel.GetScrollInfo(ui::SB_VERT, none));
}

TEST_F(UiLayerTest, BarChangesArriveAsScrollMessages) {
  TRecordingPanel panel;
  panel.SetScrollBars(true, true);
  ShowIn(panel);
  ui::SCROLLINFO si;
  si.fMask = 23;
  si.nMax = 1999;
  si.nPage = 400;
  si.nPos = 100;
  panel.SetScrollInfo(ui::SB_VERT, si, true);
  panel.SetScrollInfo(ui::SB_HORZ, si, true);
  struct Case {
    int bar;
    GtkScrollType scroll;
    double value;
    int code;
  } cases[] = {
      {ui::SB_VERT, GTK_SCROLL_STEP_FORWARD, 105, ui::SB_LINEDOWN},
      {ui::SB_VERT, GTK_SCROLL_STEP_BACKWARD, 95, ui::SB_LINEUP},
      {ui::SB_VERT, GTK_SCROLL_PAGE_FORWARD, 500, ui::SB_PAGEDOWN},
      {ui::SB_VERT, GTK_SCROLL_PAGE_BACKWARD, 0, ui::SB_PAGEUP},
      {ui::SB_VERT, GTK_SCROLL_JUMP, 300.4, ui::SB_THUMBTRACK},
      {ui::SB_VERT, GTK_SCROLL_END, 1600, ui::SB_BOTTOM},
      {ui::SB_HORZ, GTK_SCROLL_STEP_RIGHT, 105, ui::SB_LINERIGHT},
      {ui::SB_HORZ, GTK_SCROLL_JUMP, 250, ui::SB_THUMBTRACK},
  };
  for (const Case& c : cases) {
    panel.Messages.clear();
    panel.InfoAtMessage.clear();
    gboolean handled = FALSE;
    // GTK emits this signal before a range moves. A handler that returns TRUE stops the default
    // one from writing the new value, which is why the position is still 100 in every case.
    g_signal_emit_by_name(panel.ScrollBar(c.bar), "change-value", c.scroll, c.value, &handled);
    EXPECT_TRUE(handled);
    ASSERT_EQ(panel.Messages.size(), 1u);
    EXPECT_EQ(panel.Messages[0].Msg, c.bar == ui::SB_VERT ? unsigned(ui::WM_VSCROLL) : unsigned(ui::WM_HSCROLL));
    EXPECT_EQ(panel.Messages[0].WParam & 0xFFFF, c.code);
    // The bar keeps its position until the control writes it; a thumb
    // drag's position is the track position of the message.
    EXPECT_EQ(panel.InfoAtMessage[0].nPos, 100);
    if (c.code == ui::SB_THUMBTRACK) {
      // The value is rounded to the nearest whole number: 300.4 gives 300. The message carries it
      // above the low 16 bits, which hold the scroll code.
      EXPECT_EQ(panel.InfoAtMessage[0].nTrackPos, int(c.value + 0.5));
      EXPECT_EQ(panel.Messages[0].WParam >> 16, int(c.value + 0.5));
    }
  }
  ui::SCROLLINFO after;
  after.fMask = 23;
  panel.GetScrollInfo(ui::SB_VERT, after);
  EXPECT_EQ(after.nTrackPos, after.nPos);  // the drag's message has ended
}

// The paint runs inside a callback from GTK's C code, which a C++ exception must not unwind
// through, so the message has to come out at the hook instead.
TEST_F(UiLayerTest, AnExceptionInAPaintIsReportedNotPropagated) {
  std::vector<String> reported;
  ui::TApplication::OnException = [&](const String& M) { reported.push_back(M); };
  TRecordingPanel panel;
  panel.ThrowInPaint = true;
  ShowIn(panel);
  ASSERT_TRUE(RunUntil([&] { return panel.Paints > 0; }));
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported[0], u"paint failed");
}

TEST_F(UiLayerTest, TheErrorDialogIsCounted) {
  const int before = ui::LiveWidgets();
  // The call returns with the dialog still open, so the counts can be checked without running the
  // loop.
  ui::TApplication::HandleException(std::runtime_error("something failed"));
  EXPECT_EQ(ui::TApplication::OpenDialogs(), 1);
  EXPECT_EQ(ui::LiveWidgets(), before + 1);
  ui::TApplication::CloseDialogs();
  EXPECT_EQ(ui::TApplication::OpenDialogs(), 0);
  EXPECT_EQ(ui::LiveWidgets(), before);
}

// Finds a message dialog among all toplevels, shown or not, or gives null when there is none; with
// several, the last in the list wins.
GtkWindow* errorDialog() {
  GtkWindow* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (GTK_IS_MESSAGE_DIALOG(l->data)) found = GTK_WINDOW(l->data);
  // Only the list belongs to the caller; the windows in it carry no added reference.
  g_list_free(all);
  return found;
}

// Where W's centre stands on the screen.
TPoint screenCentre(GtkWidget* W) {
  // W must be realized, as its GDK window supplies the origin. The result is in root coordinates,
  // so the centres of two windows can be compared directly.
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(W), &x, &y);
  return TPoint{x + gtk_widget_get_allocated_width(W) / 2, y + gtk_widget_get_allocated_height(W) / 2};
}

// A wheel notch down at the panel's client point (10, 10), as the X server
// delivers it; true when the panel was told.
bool wheelReaches(TRecordingPanel& Panel) {
  Display* x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  const TPoint at = Panel.ClientToScreen(TPoint{10, 10});
  XTestFakeMotionEvent(x, -1, at.X, at.Y, 0);
  XTestFakeButtonEvent(x, 5, True, 0);
  XTestFakeButtonEvent(x, 5, False, 0);
  XFlush(x);
  // Reading the count after the flush loses nothing: the events are handled only once RunUntil
  // runs the loop. A false answer takes the full second.
  const int before = Panel.Wheels;
  return RunUntil([&] { return Panel.Wheels > before; }, std::chrono::seconds(1));
}

// The message belongs to the window: modal to it, centred on it, and the
// wheel over the window does nothing until it is closed.
TEST_F(UiLayerTest, TheErrorDialogIsModalToTheWindowAndCentredOnIt) {
  TRecordingPanel panel;
  ShowIn(panel);
  GtkWidget* form = Form->Handle();
  gtk_window_move(GTK_WINDOW(form), 300, 200);
  // The move is carried out asynchronously, so the dialog is raised only after the window has
  // arrived. The offsets 320 and 240 are half of a 640 by 480 window.
  ASSERT_TRUE(RunUntil([&] { return screenCentre(form).X == 300 + 320 && screenCentre(form).Y == 200 + 240; }));
  ui::TApplication::HandleException(std::runtime_error("Cannot open file"));
  GtkWindow* d = errorDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(gtk_window_get_transient_for(d), GTK_WINDOW(form));
  EXPECT_TRUE(gtk_window_get_modal(d));
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(d)); }));
  Settle();
  const TPoint want = screenCentre(form), got = screenCentre(GTK_WIDGET(d));
  EXPECT_NEAR(got.X, want.X, 2);
  EXPECT_NEAR(got.Y, want.Y, 2);
  EXPECT_FALSE(wheelReaches(panel));
  ui::TApplication::CloseDialogs();
  Settle();
  EXPECT_TRUE(wheelReaches(panel));  // the window takes the wheel again
}

TEST_F(UiLayerTest, AnErrorBeforeTheWindowShowsOpensWithIt) {
  TRecordingPanel later;
  // The form is built by hand because the error has to come between its creation and Show.
  Form = std::make_unique<ui::TForm>();
  Form->SetClientSize(400, 300);
  Form->SetPosition(ui::poScreenCenter);
  Form->InsertControl(later);
  ui::TApplication::HandleException(std::runtime_error("Cannot open file"));
  GtkWindow* d = errorDialog();
  ASSERT_NE(d, nullptr);
  // The dialog already exists here but stays hidden until there is a window to centre it on.
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(d)));
  Form->Show();
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(d)); }));
  Settle();
  EXPECT_EQ(gtk_window_get_transient_for(d), GTK_WINDOW(Form->Handle()));
  const TPoint formCentre = screenCentre(Form->Handle()), dialogCentre = screenCentre(GTK_WIDGET(d));
  EXPECT_NEAR(dialogCentre.X, formCentre.X, 2);
  EXPECT_NEAR(dialogCentre.Y, formCentre.Y, 2);
}

TEST_F(UiLayerTest, FormCloseEndsOnlyTheMainFormsLoop) {
  TRecordingPanel panel;
  ShowIn(panel);
  int closes = 0;
  Form->OnClose = [&] { ++closes; };
  Form->MainForm = true;
  // Run blocks, so the close is queued beforehand and fires from inside the loop, once.
  g_idle_add(
      [](gpointer F) -> gboolean {
        static_cast<ui::TForm*>(F)->Close();
        return G_SOURCE_REMOVE;
      },
      Form.get());
  ui::TApplication::Run();  // returns once the close request is handled
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(Form->Visible());
}

TEST_F(UiLayerTest, ElementScrollBarsAreGtkBarsOnTheChildLayer) {
  TRecordingPanel panel;
  ShowIn(panel);
  const int widgets = ui::LiveWidgets();
  auto bar = std::make_unique<ui::TElementScrollBar>(panel);
  EXPECT_EQ(ui::LiveWidgets(), widgets + 1);
  EXPECT_EQ(gtk_widget_get_parent(bar->Handle()), panel.ChildLayer());
  EXPECT_FALSE(gtk_widget_get_visible(bar->Handle()));
  // A new bar lies horizontally, so its height is its thickness; turned vertical, the same number
  // must come back as its width.
  const int thickness = bar->Height();
  EXPECT_GT(thickness, 0);
  int changes = 0;
  // Set ahead of the setters below, so that a change reported by any of them would be counted.
  bar->OnChange = [&] { ++changes; };
  bar->SetKind(ui::sbVertical);
  EXPECT_EQ(bar->Width(), thickness);
  EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(bar->Handle())), GTK_ORIENTATION_VERTICAL);
  bar->SetMax(500);
  bar->SetPageSize(100);
  bar->SetPosition(50);
  bar->SetWindowPos(10, 20, thickness, 200);
  bar->SetVisible(true);
  EXPECT_EQ(changes, 0);  // the engine's own moves are not reported back
  Settle();
  GtkAllocation a;
  gtk_widget_get_allocation(bar->Handle(), &a);
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(bar->Handle(), panel.ChildLayer(), 0, 0, &x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(a.height, 200);
  GtkAdjustment* adj = gtk_range_get_adjustment(GTK_RANGE(bar->Handle()));
  // SetMax gives the adjustment's upper as it is, without the 1 that SetScrollInfo adds to nMax.
  EXPECT_EQ(gtk_adjustment_get_upper(adj), 500);
  EXPECT_EQ(gtk_adjustment_get_page_size(adj), 100);
  EXPECT_EQ(gtk_adjustment_get_value(adj), 50);
  // Positions run from 0 to 500 - 100 = 400: 120.4 rounds to 120, 1000 stops at 400 and -5 at 0.
  struct Case {
    double value;
    int want;
  } cases[] = {{120.4, 120}, {1000, 400}, {-5, 0}};
  for (const Case& c : cases) {
    gboolean handled = FALSE;
    g_signal_emit_by_name(bar->Handle(), "change-value", GTK_SCROLL_JUMP, c.value, &handled);
    EXPECT_EQ(bar->Position(), c.want) << c.value;
  }
  // Each jump moves the bar, from 50 to 120, 400 and 0, so each is reported once.
  EXPECT_EQ(changes, 3);
  bar.reset();
  EXPECT_EQ(ui::LiveWidgets(), widgets);
}

}  // namespace
}  // namespace ht::testing
