#include "platform/ui/application.h"

#include <gtk/gtk.h>

#include <atomic>

#include "platform/rtl/dispatcher.h"
#include "platform/rtl/exception.h"

namespace ht::ui {

namespace {

std::atomic<int> liveWidgets{0};
int initCount = 0;
guint sourceId = 0;
int loopDepth = 0;
GList* dialogs = nullptr;

// Ready whenever the dispatcher holds calls; dispatching drains them.
gboolean sourcePrepare(GSource*, gint* timeout) {
  *timeout = -1;
  return TDispatcher::Main().Pending() > 0;
}

gboolean sourceCheck(GSource*) { return TDispatcher::Main().Pending() > 0; }

gboolean sourceDispatch(GSource*, GSourceFunc, gpointer) {
  Guard([] { TDispatcher::Main().Drain(); });
  return G_SOURCE_CONTINUE;
}

GSourceFuncs dispatcherFuncs = {sourcePrepare, sourceCheck, sourceDispatch, nullptr, nullptr, nullptr};

void widgetDestroyed(GtkWidget*, gpointer) { --liveWidgets; }

void dialogResponse(GtkDialog* d, gint, gpointer) {
  dialogs = g_list_remove(dialogs, d);
  gtk_widget_destroy(GTK_WIDGET(d));
}

// The window a message belongs to: the program's active top-level window,
// else its first shown one, else one not shown yet (the main window while
// it is being made); never a dialog or a popup.
GtkWindow* ownerWindow() {
  GtkWindow *active = nullptr, *shown = nullptr, *hidden = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    GtkWindow* w = GTK_WINDOW(l->data);
    if (gtk_window_get_window_type(w) != GTK_WINDOW_TOPLEVEL || GTK_IS_DIALOG(w) ||
        gtk_window_get_transient_for(w))
      continue;
    if (!gtk_widget_get_visible(GTK_WIDGET(w))) {
      if (!hidden) hidden = w;
    } else if (gtk_window_is_active(w)) {
      if (!active) active = w;
    } else if (!shown) {
      shown = w;
    }
  }
  g_list_free(all);
  return active ? active : shown ? shown : hidden;
}

// A message for a window not shown yet opens once that window is placed,
// centred on it.
void showWithOwner(GtkWidget* Owner, gpointer Dialog) {
  g_signal_handlers_disconnect_by_func(Owner, reinterpret_cast<gpointer>(showWithOwner), Dialog);
  gtk_widget_show(GTK_WIDGET(Dialog));
}

// A message closed before its window showed leaves it no call to itself.
void forgetOwner(GtkWidget* Dialog, gpointer) {
  if (GtkWindow* owner = gtk_window_get_transient_for(GTK_WINDOW(Dialog)))
    g_signal_handlers_disconnect_by_func(owner, reinterpret_cast<gpointer>(showWithOwner), Dialog);
}

void showMessage(const std::string& Text) {
  if (TApplication::OnException) {
    TApplication::OnException(Utf8ToString(Text));
    return;
  }
  if (!TApplication::Initialized()) {
    g_printerr("%s\n", Text.c_str());
    return;
  }
  // Modal to its window and centred on it: the window takes no input (the
  // wheel included) until the message is closed.
  GtkWindow* owner = ownerWindow();
  GtkWidget* d = gtk_message_dialog_new(owner, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                        GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", Text.c_str());
  TrackWidget(d);
  gtk_window_set_title(GTK_WINDOW(d), "Error");
  gtk_window_set_position(GTK_WINDOW(d), owner ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  g_signal_connect(d, "response", G_CALLBACK(dialogResponse), nullptr);
  dialogs = g_list_prepend(dialogs, d);
  if (owner && !gtk_widget_get_mapped(GTK_WIDGET(owner))) {
    g_signal_connect_after(owner, "map", G_CALLBACK(showWithOwner), d);
    g_signal_connect(d, "destroy", G_CALLBACK(forgetOwner), nullptr);
  } else {
    gtk_widget_show(d);
  }
}

}  // namespace

core::TCallTrace& UiTrace() {
  static core::TCallTrace trace("ui");
  return trace;
}

int LiveWidgets() { return liveWidgets; }

void TrackWidget(GtkWidget* W) {
  ++liveWidgets;
  g_signal_connect(W, "destroy", G_CALLBACK(widgetDestroyed), nullptr);
}

std::function<void(const String&)> TApplication::OnException;

bool TApplication::Initialize() {
  if (initCount > 0) {
    ++initCount;
    return true;
  }
  if (!gtk_init_check(nullptr, nullptr)) return false;
  ++initCount;
  GSource* s = g_source_new(&dispatcherFuncs, sizeof(GSource));
  g_source_set_name(s, "ht-dispatcher");
  sourceId = g_source_attach(s, nullptr);
  g_source_unref(s);
  // Any thread: a new entry wakes the loop, whose prepare step then sees it.
  TDispatcher::Main().SetWakeUp([] { g_main_context_wakeup(nullptr); });
  return true;
}

void TApplication::Finalize() {
  if (initCount == 0 || --initCount > 0) return;
  TDispatcher::Main().SetWakeUp(nullptr);
  CloseDialogs();
  if (sourceId) g_source_remove(sourceId);
  sourceId = 0;
  // Let GTK finish destroying what was closed.
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

bool TApplication::Initialized() { return initCount > 0; }

void TApplication::Run() {
  ++loopDepth;
  gtk_main();
  --loopDepth;
}

void TApplication::Terminate() {
  if (loopDepth > 0) gtk_main_quit();
}

void TApplication::ProcessMessages() {
  for (int i = 0; i < 1000 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
  Guard([] { TDispatcher::Main().Drain(); });
}

void TApplication::HandleException(const std::exception& E) {
  try {
    showMessage(E.what());
  } catch (...) {
  }
}

void TApplication::HandleUnknownException() {
  try {
    showMessage("Unknown exception");
  } catch (...) {
  }
}

int TApplication::OpenDialogs() { return int(g_list_length(dialogs)); }

void TApplication::CloseDialogs() {
  while (dialogs) {
    GtkWidget* d = GTK_WIDGET(dialogs->data);
    dialogs = g_list_remove(dialogs, d);
    gtk_widget_destroy(d);
  }
}

}  // namespace ht::ui
