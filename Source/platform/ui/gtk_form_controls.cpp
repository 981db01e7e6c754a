#include "platform/ui/gtk_form_controls.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/gdi_canvas.h"
#include "platform/rtl/date_text.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"

namespace ht::ui {

namespace {

std::string cssColor(uint32_t RGB) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", RGB & 0xFF, (RGB >> 8) & 0xFF, (RGB >> 16) & 0xFF);
  return buf;
}

// A family name as a CSS string.
std::string cssFamily(StringView Name) {
  std::string out = "\"";
  for (char c : StringToUtf8(Name))
    if (c != '"' && c != '\\' && c != '\n' && c != ';' && c != '}') out += c;
  return out + "\"";
}

// Connects Signal of Widget to Handler(Control, the signal's arguments A)
// run under Guard, so that nothing raised crosses GTK's C frames. Handler
// is a lambda without captures.
template <class C, class... A, class H>
void onSignal(gpointer Widget, const char* Signal, C* Control, H) {
  g_signal_connect(Widget, Signal, G_CALLBACK(+[](A... Args, gpointer Self) {
                     Guard([&] { H{}(*static_cast<C*>(Self), Args...); });
                   }),
                   Control);
}

// onSignal for an event: GTK is then told Result (TRUE: the event is
// taken; FALSE: it goes on to the other handlers).
template <gboolean Result, class C, class... A, class H>
void onEvent(gpointer Widget, const char* Signal, C* Control, H) {
  g_signal_connect(Widget, Signal, G_CALLBACK(+[](A... Args, gpointer Self) -> gboolean {
                     Guard([&] { H{}(*static_cast<C*>(Self), Args...); });
                     return Result;
                   }),
                   Control);
}

// The edits of a text control that Ctrl+Z takes back, last first (GTK's
// entry and text view keep none). A run of characters typed one after the
// other is one edit, as the platform's edit controls count it; a text the
// engine writes starts the history afresh.
class TUndoHistory {
 public:
  void Reset(const String& Text) {
    FBefore.clear();
    FLast = Text;
    FTypedEnd = String::npos;
  }
  void Edited(const String& Now) {
    if (Now == FLast) return;
    size_t p = 0;
    while (p < FLast.size() && p < Now.size() && FLast[p] == Now[p]) ++p;
    // One character typed at p; or text taken out at p (a selection typed
    // over goes first): the characters typed after it, where it was, belong
    // to the same edit.
    const bool typed = Now.size() == FLast.size() + 1 && StringView(Now).substr(p + 1) == StringView(FLast).substr(p);
    const bool deleted =
        Now.size() < FLast.size() && StringView(Now).substr(p) == StringView(FLast).substr(p + FLast.size() - Now.size());
    if (!(typed && p == FTypedEnd)) {
      FBefore.push_back(FLast);
      if (FBefore.size() > kDepth) FBefore.erase(FBefore.begin());
    }
    FTypedEnd = typed ? p + 1 : deleted ? p : String::npos;
    FLast = Now;
  }
  // The text before the last edit, and where its caret goes (the end of
  // what differs from the text now); false with nothing to undo.
  bool Undo(String& Text, int& Caret) {
    if (FBefore.empty()) return false;
    Text = std::move(FBefore.back());
    FBefore.pop_back();
    size_t p = 0;
    while (p < FLast.size() && p < Text.size() && FLast[p] == Text[p]) ++p;
    size_t tail = 0;
    while (tail < FLast.size() - p && tail < Text.size() - p &&
           FLast[FLast.size() - 1 - tail] == Text[Text.size() - 1 - tail])
      ++tail;
    Caret = int(Text.size() - tail);
    FLast = Text;
    FTypedEnd = String::npos;
    return true;
  }

 private:
  static constexpr size_t kDepth = 100;
  std::vector<String> FBefore;  // the text before each edit, oldest first
  String FLast;                 // the text after the last edit
  size_t FTypedEnd = String::npos;  // where typing goes on with the last edit
};

// GTK counts a caret's place in characters, the engine in UTF-16 units.
int charsIn(StringView Text) { return int(g_utf8_strlen(StringToUtf8(Text).c_str(), -1)); }

// Whether a key press is Ctrl+Z (without Shift or Alt).
bool isUndoKey(const GdkEventKey* E) {
  const guint mods = E->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK);
  return mods == GDK_CONTROL_MASK && (E->keyval == GDK_KEY_z || E->keyval == GDK_KEY_Z);
}

// Calls Undo() of Control for Ctrl+Z on Widget and takes the key.
template <class C>
void connectUndoKey(GtkWidget* Widget, C* Control) {
  g_signal_connect(Widget, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* E, gpointer Self) -> gboolean {
                     if (!isUndoKey(E)) return FALSE;
                     Guard([&] { static_cast<C*>(Self)->Undo(); });
                     return TRUE;
                   }),
                   Control);
}

// The widget-side part every control shares: its place on the panel's
// child layer, visibility, font and colours through its own CSS provider,
// sensitivity, the keyboard focus and its signals.
class TGtkPart {
 public:
  TGtkPart(TCustomPanel& Panel, GtkWidget* Outer, GtkWidget* Input) : FPanel(Panel), FOuter(Outer), FInput(Input) {
    g_object_ref_sink(FOuter);
    TrackWidget(FOuter);
    // The inner widgets show with the outer one, which the engine shows.
    gtk_widget_show_all(FOuter);
    gtk_widget_set_visible(FOuter, FALSE);
    gtk_widget_set_no_show_all(FOuter, TRUE);
    FCss = gtk_css_provider_new();
    for (GtkWidget* w : {FOuter, FInput})
      gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(FCss),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_fixed_put(GTK_FIXED(FPanel.ChildLayer()), FOuter, 0, 0);
    // An entry asks for 150 px and more by default, and GTK gives it that
    // whatever width layout gave its box (it then covered its neighbours
    // and the box's padding): it takes the width it is given.
    if (GTK_IS_ENTRY(FInput)) gtk_entry_set_width_chars(GTK_ENTRY(FInput), 0);
  }
  ~TGtkPart() {
    g_signal_handlers_disconnect_matched(FInput, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, FData);
    g_signal_handlers_disconnect_matched(FOuter, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, FData);
    gtk_widget_destroy(FOuter);
    g_object_unref(FOuter);
    g_object_unref(FCss);
  }
  TGtkPart(const TGtkPart&) = delete;
  TGtkPart& operator=(const TGtkPart&) = delete;

  // Connects the focus signals of the input widget to Control.
  void ConnectFocus(TFormControl* Control) {
    FData = Control;
    // An entry is given at least the height its font and theme need, which
    // are known only once it shows in its window: the control's height
    // follows what GTK gives it, and the engine lays the page out anew.
    if (GTK_IS_ENTRY(FOuter))
      onSignal<TFormControl, GtkWidget*, GdkRectangle*>(
          FOuter, "size-allocate", Control, [](TFormControl& c, GtkWidget*, GdkRectangle* A) {
            if (A->height > c.Height()) c.TFormControl::SetBounds(c.Left(), c.Top(), c.Width(), A->height);
          });
    onEvent<FALSE, TFormControl, GtkWidget*, GdkEvent*>(FInput, "focus-in-event", Control,
                                                        [](TFormControl& c, GtkWidget*, GdkEvent*) {
                                                          if (c.OnEnter) c.OnEnter();
                                                        });
    onEvent<FALSE, TFormControl, GtkWidget*, GdkEvent*>(FInput, "focus-out-event", Control,
                                                        [](TFormControl& c, GtkWidget*, GdkEvent*) {
                                                          if (c.OnExit) c.OnExit();
                                                        });
    gtk_widget_add_events(FInput, GDK_POINTER_MOTION_MASK);
    onEvent<FALSE, TFormControl, GtkWidget*, GdkEventMotion*>(
        FInput, "motion-notify-event", Control, [](TFormControl& c, GtkWidget* W, GdkEventMotion* E) {
          if (!c.OnMouseMove) return;
          // From the widget's corner: the event's own window may be an
          // inner part of the editor.
          gint ox = 0, oy = 0;
          gdk_window_get_origin(gtk_widget_get_window(W), &ox, &oy);
          if (!gtk_widget_get_has_window(W)) {
            GtkAllocation a;
            gtk_widget_get_allocation(W, &a);
            ox += a.x;
            oy += a.y;
          }
          c.OnMouseMove(0, int(std::floor(E->x_root)) - ox, int(std::floor(E->y_root)) - oy);
        });
  }
  void Place(int L, int T, int W, int H) {
    gtk_fixed_move(GTK_FIXED(FPanel.ChildLayer()), FOuter, L, T);
    gtk_widget_set_size_request(FOuter, std::max(W, 1), std::max(H, 1));
  }
  void Show(bool V) { gtk_widget_set_visible(FOuter, V); }
  void Restyle(const TFormControl& C) {
    // The theme eases a change of size or colour over a few frames: the
    // engine read the editor's height midway (any of 27 to 34 px for one
    // font) and laid the page out around it, each load differently.
    std::string css = "* { min-height: 0; min-width: 0; transition: none; ";
    if (!C.FontName().empty()) css += "font-family: " + cssFamily(C.FontName()) + "; ";
    if (C.FontSize() > 0) css += "font-size: " + std::to_string(std::abs(C.FontSize())) + "pt; ";
    css += "color: " + cssColor(C.FontColor()) + "; ";
    if (C.Transparent())
      css += "background-color: transparent; background-image: none; ";
    else if (C.HasColor())
      css += "background-color: " + cssColor(C.Color()) + "; background-image: none; ";
    if (C.BorderStyle() == bsNone) css += "border-width: 0; box-shadow: none; padding-top: 0; padding-bottom: 0; margin: 0; ";
    css += "} ";
    // A drop-down's arrow is an icon as large as its least size, which the
    // rule above took away: it was drawn as a dot. It is as large as the
    // text, as a browser's.
    css += "arrow { min-width: 1em; min-height: 1em; } ";
    // The theme sets an entry's text 8 px and more inside its frame, which
    // cut the start of a value short in a narrow box: a browser leaves 2.
    css += "entry { padding-left: 2px; padding-right: 2px; } ";
    // The theme's button pads a drop-down's text 4 px above and below and
    // 8 to the sides: a drop-down stood half as tall again as a browser's,
    // whose text sits a pixel inside its frame.
    css += "combobox button { padding: 1px 4px; } ";
    // A disabled control shows its text greyed, as the theme would had the
    // page's colour not been given for every state.
    css += "*:disabled { color: alpha(" + cssColor(C.FontColor()) + ", 0.5); }";
    gtk_css_provider_load_from_data(FCss, css.c_str(), -1, nullptr);
  }
  int NaturalHeight() const {
    int minimum = 0, natural = 0;
    preferredHeight(minimum, natural);
    return std::max({natural, minimum, 1});
  }
  int NaturalWidth() const {
    const bool hidden = !gtk_widget_get_visible(FOuter);
    if (hidden) gtk_widget_set_visible(FOuter, TRUE);
    int w = -1, h = -1;
    gtk_widget_get_size_request(FOuter, &w, &h);
    gtk_widget_set_size_request(FOuter, -1, h);
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_width(FOuter, &minimum, &natural);
    gtk_widget_set_size_request(FOuter, w, h);
    if (hidden) gtk_widget_set_visible(FOuter, FALSE);
    return std::max(minimum, natural);
  }
  // The least height GTK gives the widget, whatever is asked for.
  int MinimumHeight() const {
    int minimum = 0, natural = 0;
    preferredHeight(minimum, natural);
    return std::max(minimum, 1);
  }

  TCustomPanel& FPanel;
  GtkWidget* FOuter;
  GtkWidget* FInput;
  GtkCssProvider* FCss = nullptr;

 private:
  // A hidden widget asks for no room at all, and a control is made hidden:
  // it is measured as it will show, so layout gives its box the right
  // height from the first frame (shown and hidden again before the loop
  // draws anything).
  void preferredHeight(int& Minimum, int& Natural) const {
    const bool hidden = !gtk_widget_get_visible(FOuter);
    if (hidden) gtk_widget_set_visible(FOuter, TRUE);
    // A style change made while hidden is taken in at the next lookup.
    GtkBorder border;
    gtk_style_context_get_border(gtk_widget_get_style_context(FOuter), GTK_STATE_FLAG_NORMAL, &border);
    // The height asked for last would be a floor of the answer.
    int w = -1, h = -1;
    gtk_widget_get_size_request(FOuter, &w, &h);
    gtk_widget_set_size_request(FOuter, w, -1);
    gtk_widget_get_preferred_height(FOuter, &Minimum, &Natural);
    gtk_widget_set_size_request(FOuter, w, h);
    if (hidden) gtk_widget_set_visible(FOuter, FALSE);
  }

 public:
  void* FData = nullptr;
  bool FSetting = false;  // the engine is writing: no OnChange
};

// The GTK side laid over a stand-in: every setter carries its change to
// the widget after the base kept it.
template <class Base>
class TGtkControl : public Base {
 public:
  TGtkControl(TCustomPanel& Panel, GtkWidget* Outer, GtkWidget* Input, bool AAutoHeight)
      : FPart(Panel, Outer, Input), FAutoHeight(AAutoHeight) {
    FPart.ConnectFocus(this);
    restyle();
  }
  GtkWidget* Outer() const { return FPart.FOuter; }
  GtkWidget* Input() const { return FPart.FInput; }

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override {
    // An entry or a memo is given at least its minimum height whatever is asked:
    // the control's height is the one that shows, which layout gives its box.
    if (GTK_IS_ENTRY(FPart.FOuter) || GTK_IS_SCROLLED_WINDOW(FPart.FOuter))
      AHeight = std::max(AHeight, FPart.MinimumHeight());
    if (AHeight != this->Height()) FAutoHeight = false;
    Base::SetBounds(ALeft, ATop, AWidth, AHeight);
    FPart.Place(this->Left(), this->Top(), this->Width(), this->Height());
  }
  void SetVisible(bool Value) override {
    Base::SetVisible(Value);
    FPart.Show(Value);
  }
  void SetFontSize(int Value) override {
    Base::SetFontSize(Value);
    restyle();
  }
  void SetFontName(StringView Value) override {
    Base::SetFontName(Value);
    restyle();
  }
  void SetFontColor(uint32_t Value) override {
    Base::SetFontColor(Value);
    restyle();
  }
  void SetColor(uint32_t Value) override {
    Base::SetColor(Value);
    restyle();
  }
  void SetBorderStyle(TBorderStyle Value) override {
    Base::SetBorderStyle(Value);
    restyle();
  }
  void SetTransparent(bool Value) override {
    Base::SetTransparent(Value);
    restyle();
  }
  void SetEnabled(bool Value) override {
    Base::SetEnabled(Value);
    gtk_widget_set_sensitive(FPart.FOuter, Value);
  }
  bool Focused() const override { return gtk_widget_has_focus(FPart.FInput); }
  void SetFocus() override { gtk_widget_grab_focus(FPart.FInput); }
  void KillFocus() override {
    if (Focused()) gtk_widget_grab_focus(FPart.FPanel.ClientArea());
  }

 protected:
  void restyle() {
    FPart.Restyle(*this);
    if (FAutoHeight) Base::SetBounds(this->Left(), this->Top(), this->Width(), FPart.NaturalHeight());
    FPart.Place(this->Left(), this->Top(), this->Width(), this->Height());
  }
  // Runs a write of the engine's without raising OnChange.
  template <class F>
  void quietly(F&& Fn) {
    const bool was = FPart.FSetting;
    FPart.FSetting = true;
    Fn();
    FPart.FSetting = was;
  }
  void changed() {
    if (!FPart.FSetting && this->OnChange) this->OnChange();
  }

  TGtkPart FPart;
  bool FAutoHeight;
};

// --- Entries ----------------------------------------------------------------------------

template <class Base>
class TGtkEntryControl : public TGtkControl<Base> {
 public:
  TGtkEntryControl(TCustomPanel& Panel, GtkWidget* Entry) : TGtkControl<Base>(Panel, Entry, Entry, true) {
    onSignal<TGtkEntryControl, GtkEditable*>(Entry, "changed", this, [](TGtkEntryControl& c, GtkEditable* E) {
      c.userEdit(Utf8ToString(gtk_entry_get_text(GTK_ENTRY(E))));
    });
    connectUndoKey(Entry, this);
  }
  ~TGtkEntryControl() override { g_signal_handlers_disconnect_by_data(this->Input(), this); }
  GtkEntry* entry() const { return GTK_ENTRY(this->Input()); }

  void SetText(StringView Value) override {
    Base::SetText(Value);
    if (Utf8ToString(gtk_entry_get_text(entry())) == Value) return;
    FUndo.Reset(String(Value));
    this->quietly([&] { gtk_entry_set_text(entry(), StringToUtf8(Value).c_str()); });
  }
  // Takes the last edit back, as the user's own edit (OnChange).
  void Undo() {
    String text;
    int caret = 0;
    if (!gtk_editable_get_editable(GTK_EDITABLE(entry())) || !FUndo.Undo(text, caret)) return;
    FUndoing = true;
    gtk_entry_set_text(entry(), StringToUtf8(text).c_str());
    FUndoing = false;
    gtk_editable_set_position(GTK_EDITABLE(entry()), charsIn(StringView(text).substr(0, size_t(caret))));
  }
  void SetMaxLength(int Value) override {
    Base::SetMaxLength(Value);
    gtk_entry_set_max_length(entry(), std::min(this->MaxLength(), 65535));
  }
  void SetReadOnly(bool Value) override {
    Base::SetReadOnly(Value);
    gtk_editable_set_editable(GTK_EDITABLE(entry()), !Value);
  }
  void SetPasswordChar(char16_t Value) override {
    Base::SetPasswordChar(Value);
    gtk_entry_set_visibility(entry(), Value == 0);
    if (Value) gtk_entry_set_invisible_char(entry(), gunichar(Value));
  }
  void SetTextHint(StringView Value) override {
    Base::SetTextHint(Value);
    gtk_entry_set_placeholder_text(entry(), StringToUtf8(Value).c_str());
  }
  void SetAlignment(TAlignment Value) override {
    Base::SetAlignment(Value);
    gtk_entry_set_alignment(entry(), Value == taCenter ? 0.5f : Value == taRightJustify ? 1.0f : 0.0f);
  }

 protected:
  virtual void userEdit(const String& Text) {
    if (!FUndoing && !this->FPart.FSetting) FUndo.Edited(Text);
    Base::SetText(Text);
    this->changed();
  }

 private:
  TUndoHistory FUndo;
  bool FUndoing = false;  // an undo writes the text: no new history step
};

using TGtkEdit = TGtkEntryControl<TEdit>;

class TGtkNumberBox : public TGtkEntryControl<TNumberBox> {
 public:
  explicit TGtkNumberBox(TCustomPanel& Panel)
      : TGtkEntryControl<TNumberBox>(Panel, gtk_spin_button_new_with_range(-1e9, 1e9, 1)) {
    // A new spin button holds its range's minimum, which it would show the
    // first time it updates; it starts at 0 like the engine's value.
    quietly([&] { gtk_spin_button_set_value(spin(), 0); });
    syncRange();
    // The theme's step buttons are wide and padded, and GTK gives a spin
    // button at least their width whatever box layout gave it: a 70 px
    // number input reached 50 px past its box. Slim buttons fit the box.
    GtkCssProvider* slim = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        slim, "spinbutton, spinbutton entry { min-width: 0; padding-left: 2px; padding-right: 2px; }"
        "spinbutton button { min-width: 0; padding-left: 0; padding-right: 0; border-width: 0; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(Input()), GTK_STYLE_PROVIDER(slim),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(slim);
  }
  // The spin button shows its own value whenever it updates (focus,
  // steps, a new range): it follows the text the engine writes.
  void SetText(StringView Value) override {
    TGtkEntryControl<TNumberBox>::SetText(Value);
    const std::string text = StringToUtf8(Value);
    const char* first = text.c_str();
    while (*first == ' ') ++first;
    if (*first == '+') ++first;
    double v = 0;
    const auto r = std::from_chars(first, text.c_str() + text.size(), v);
    if (r.ec != std::errc() || !std::isfinite(v)) return;
    quietly([&] {
      gtk_spin_button_set_value(spin(), v);
      gtk_entry_set_text(entry(), text.c_str());
    });
  }
  GtkSpinButton* spin() const { return GTK_SPIN_BUTTON(Input()); }
  void SetMode(TNumberBoxMode Value) override {
    TNumberBox::SetMode(Value);
    syncRange();
  }
  void SetDecimal(int Value) override {
    TNumberBox::SetDecimal(Value);
    syncRange();
  }
  void SetMinValue(double Value) override {
    TNumberBox::SetMinValue(Value);
    syncRange();
  }
  void SetMaxValue(double Value) override {
    TNumberBox::SetMaxValue(Value);
    syncRange();
  }

 private:
  void syncRange() {
    quietly([&] {
      gtk_spin_button_set_digits(spin(), Mode() == nbmFloat ? guint(std::min(Decimal(), 20)) : 0);
      const bool limited = MinValue() != 0 || MaxValue() != 0;
      gtk_spin_button_set_range(spin(), limited ? MinValue() : -1e9, limited ? std::max(MaxValue(), MinValue()) : 1e9);
      gtk_spin_button_set_increments(spin(), Mode() == nbmFloat ? std::pow(10.0, -std::min(Decimal(), 20)) : 1, 10);
      // The text the engine wrote stays as it was.
      gtk_entry_set_text(entry(), StringToUtf8(Text()).c_str());
    });
  }
};

// --- Date and time ----------------------------------------------------------------------

class TGtkDateTimePicker : public TGtkControl<TDateTimePicker> {
 public:
  // The entry is both the outer and the input widget.
  TGtkDateTimePicker(TCustomPanel& Panel, GtkWidget* Entry) : TGtkControl(Panel, Entry, Entry, true) {
    gtk_entry_set_icon_from_icon_name(entry(), GTK_ENTRY_ICON_SECONDARY, "x-office-calendar");
    onSignal<TGtkDateTimePicker, GtkEditable*>(Entry, "changed", this,
                                               [](TGtkDateTimePicker& c, GtkEditable*) { c.userEdit(); });
    onSignal<TGtkDateTimePicker, GtkEntry*, GtkEntryIconPosition, GdkEvent*>(
        Entry, "icon-press", this,
        [](TGtkDateTimePicker& c, GtkEntry*, GtkEntryIconPosition, GdkEvent*) { c.popup(); });
    showValue();
  }
  ~TGtkDateTimePicker() override {
    g_signal_handlers_disconnect_by_data(Input(), this);
    if (FPopover) gtk_widget_destroy(FPopover);
  }
  GtkEntry* entry() const { return GTK_ENTRY(Input()); }
  GtkWidget* Popover() const { return FPopover; }
  GtkWidget* Calendar() const { return FCalendar; }

  void SetKind(TDateTimeKind Value) override {
    TDateTimePicker::SetKind(Value);
    gtk_entry_set_icon_from_icon_name(entry(), GTK_ENTRY_ICON_SECONDARY,
                                      Value == dtkDate ? "x-office-calendar" : nullptr);
    showValue();
  }
  void SetDateTime(double Value) override {
    TDateTimePicker::SetDateTime(Value);
    showValue();
  }

  void popup() {
    if (Kind() != dtkDate) return;
    if (!FPopover) {
      FPopover = gtk_popover_new(Input());
      FCalendar = gtk_calendar_new();
      gtk_container_add(GTK_CONTAINER(FPopover), FCalendar);
      gtk_widget_show(FCalendar);
      onSignal<TGtkDateTimePicker, GtkCalendar*>(FCalendar, "day-selected", this,
                                                 [](TGtkDateTimePicker& c, GtkCalendar* Cal) { c.daySelected(Cal); });
    }
    int y = 0, m = 0, d = 0;
    DecodeDate(DateTime(), y, m, d);
    quietly([&] {
      gtk_calendar_select_month(GTK_CALENDAR(FCalendar), guint(m - 1), guint(y));
      gtk_calendar_select_day(GTK_CALENDAR(FCalendar), guint(d));
    });
    gtk_popover_popup(GTK_POPOVER(FPopover));
  }

 private:
  String valueText() const { return Kind() == dtkDate ? DateToStr(DateTime()) : TimeToStr(DateTime()); }
  void showValue() {
    const std::string text = StringToUtf8(valueText());
    if (text == gtk_entry_get_text(entry())) return;
    quietly([&] { gtk_entry_set_text(entry(), text.c_str()); });
  }
  // Typed text that reads as a date (a time) becomes the value.
  void userEdit() {
    if (FPart.FSetting) return;
    const String text = Utf8ToString(gtk_entry_get_text(entry()));
    double v = 0;
    try {
      v = Kind() == dtkDate ? StrToDate(text) + (DateTime() - std::trunc(DateTime()))
                            : std::trunc(DateTime()) + StrToTime(text);
    } catch (const EConvertError&) {
      return;
    }
    TDateTimePicker::SetDateTime(v);
    changed();
  }
  void daySelected(GtkCalendar* Cal) {
    if (FPart.FSetting) return;
    guint y = 0, m = 0, d = 0;
    gtk_calendar_get_date(Cal, &y, &m, &d);
    TDateTime date = 0;
    if (!TryEncodeDate(int(y), int(m) + 1, int(d), date)) return;
    TDateTimePicker::SetDateTime(date + (DateTime() - std::trunc(DateTime())));
    showValue();
    changed();
  }

  GtkWidget* FPopover = nullptr;
  GtkWidget* FCalendar = nullptr;
};

// --- Combo box ----------------------------------------------------------------------------

class TGtkComboBox : public TGtkControl<TComboBox> {
 public:
  explicit TGtkComboBox(TCustomPanel& Panel, GtkWidget* Combo = gtk_combo_box_text_new())
      : TGtkControl(Panel, Combo, Combo, true) {
    onSignal<TGtkComboBox, GtkComboBox*>(Combo, "changed", this, [](TGtkComboBox& c, GtkComboBox* C) {
      if (c.FPart.FSetting) return;
      c.TComboBox::SetItemIndex(gtk_combo_box_get_active(C));
      c.changed();
    });
    // The combo's frame, padding and least size belong to its inner button
    // and text cell, which the control's own style reaches only when given
    // to them too; the text is cut short rather than widen the combo past
    // its box.
    styleInner(Combo, FPart.FCss);
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(Combo));
    for (GList* i = cells; i; i = i->next)
      if (GTK_IS_CELL_RENDERER_TEXT(i->data)) {
        g_object_set(i->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
        gtk_cell_renderer_set_padding(GTK_CELL_RENDERER(i->data), 0, 0);
        // A group's heading shows bold and cannot be chosen.
        gtk_cell_layout_set_cell_data_func(
            GTK_CELL_LAYOUT(Combo), GTK_CELL_RENDERER(i->data),
            +[](GtkCellLayout*, GtkCellRenderer* Cell, GtkTreeModel* Model, GtkTreeIter* Iter, gpointer Data) {
              GtkTreePath* path = gtk_tree_model_get_path(Model, Iter);
              const int row = path ? gtk_tree_path_get_indices(path)[0] : -1;
              if (path) gtk_tree_path_free(path);
              const bool heading = static_cast<TGtkComboBox*>(Data)->IsHeading(row);
              g_object_set(Cell, "sensitive", !heading, "weight",
                           heading ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL, nullptr);
            },
            this, nullptr);
      }
    g_list_free(cells);
    // Its inner widgets take that style only once the combo shows in its
    // window: measured before, it kept the theme's height. It is measured
    // again then, and the page is laid out for the new height.
    onSignal<TGtkComboBox, GtkWidget*>(Combo, "map", this, [](TGtkComboBox& c, GtkWidget*) { c.restyle(); });
  }
  ~TGtkComboBox() override { g_signal_handlers_disconnect_by_data(Input(), this); }
  int NaturalWidth() const override { return FPart.NaturalWidth(); }
  GtkComboBoxText* combo() const { return GTK_COMBO_BOX_TEXT(Input()); }

 private:
  static void styleInner(GtkWidget* W, GtkCssProvider* Css) {
    if (!GTK_IS_CONTAINER(W)) return;
    gtk_container_forall(GTK_CONTAINER(W), +[](GtkWidget* Child, gpointer Data) {
      auto* css = static_cast<GtkCssProvider*>(Data);
      gtk_style_context_add_provider(gtk_widget_get_style_context(Child), GTK_STYLE_PROVIDER(css),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
      styleInner(Child, css);
    }, Css);
  }

 public:
  void SetItems(const std::vector<String>& Value) override {
    TComboBox::SetItems(Value);
    quietly([&] {
      gtk_combo_box_text_remove_all(combo());
      // Option markup shows as written.
      for (const String& s : Value) gtk_combo_box_text_append_text(combo(), StringToUtf8(s).c_str());
    });
  }
  void AddItem(StringView Value) override {
    TComboBox::AddItem(Value);
    quietly([&] { gtk_combo_box_text_append_text(combo(), StringToUtf8(Value).c_str()); });
  }
  void SetItemIndex(int Value) override {
    TComboBox::SetItemIndex(Value);
    quietly([&] { gtk_combo_box_set_active(GTK_COMBO_BOX(combo()), ItemIndex()); });
  }
  bool DroppedDown() const override {
    gboolean shown = FALSE;
    g_object_get(combo(), "popup-shown", &shown, nullptr);
    return shown == TRUE;
  }
  void SetDroppedDown(bool Value) override {
    TComboBox::SetDroppedDown(Value);
    if (Value) gtk_combo_box_popup(GTK_COMBO_BOX(combo()));
    else gtk_combo_box_popdown(GTK_COMBO_BOX(combo()));
  }
};

// --- List box -------------------------------------------------------------------------------

// One drawing area as tall as all items, in a scrolled window: only the
// rows in view are painted, so long lists scroll at the same cost.
class TGtkListBox : public TGtkControl<TListBox> {
 public:
  explicit TGtkListBox(TCustomPanel& Panel) : TGtkListBox(Panel, gtk_scrolled_window_new(nullptr, nullptr)) {}
  TGtkListBox(TCustomPanel& Panel, GtkWidget* Scroller)
      : TGtkControl(Panel, Scroller, makeArea(Scroller), false) {
    GtkWidget* area = Input();
    onEvent<TRUE, TGtkListBox, GtkWidget*, cairo_t*>(area, "draw", this,
                                                     [](TGtkListBox& c, GtkWidget*, cairo_t* Cr) { c.draw(Cr); });
    onEvent<TRUE, TGtkListBox, GtkWidget*, GdkEventButton*>(
        area, "button-press-event", this, [](TGtkListBox& c, GtkWidget* W, GdkEventButton* E) {
          gtk_widget_grab_focus(W);
          c.press(E->y, (E->state & GDK_CONTROL_MASK) != 0);
        });
  }
  ~TGtkListBox() override { g_signal_handlers_disconnect_by_data(Input(), this); }

  void SetItems(const std::vector<String>& Value) override {
    TListBox::SetItems(Value);
    remeasure();
  }
  void AddItem(StringView Value) override {
    TListBox::AddItem(Value);
    remeasure();
  }
  void SetItemIndex(int Value) override {
    TListBox::SetItemIndex(Value);
    scrollTo(ItemIndex());
    gtk_widget_queue_draw(Input());
  }
  void SetSelected(int Index, bool Value) override {
    TListBox::SetSelected(Index, Value);
    gtk_widget_queue_draw(Input());
  }
  void SetItemHeight(int Value) override {
    const bool same = Value == ItemHeight();
    TListBox::SetItemHeight(Value);
    if (!same) remeasure();
  }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override {
    const bool wider = AWidth != Width();
    TGtkControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (wider) remeasure();
  }

  // The item's top and height in the list.
  int ItemTop(int Index) const { return Index >= 0 && Index < int(FTops.size()) ? FTops[size_t(Index)] : 0; }
  int ItemHeightAt(int Index) const {
    return Index >= 0 && Index + 1 < int(FTops.size()) ? FTops[size_t(Index) + 1] - FTops[size_t(Index)] : 0;
  }
  void press(double Y, bool Toggle) {
    measureRange(Y, Y + 1);
    const int i = itemAt(Y);
    if (i < 0 || IsHeading(i)) return;  // a group's heading is not chosen
    if (MultiSelect() && Toggle) {
      TListBox::SetSelected(i, !Selected(i));
    } else {
      if (MultiSelect())
        for (int k = 0; k < Count(); ++k) TListBox::SetSelected(k, false);
      TListBox::SetItemIndex(i);
    }
    gtk_widget_queue_draw(Input());
    if (OnClick) OnClick();
  }

 private:
  static GtkWidget* makeArea(GtkWidget* Scroller) {
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK);
    gtk_widget_set_can_focus(area, TRUE);
    gtk_container_add(GTK_CONTAINER(Scroller), area);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(Scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    return area;
  }
  // Items are measured when they first come into view: a long list costs
  // only what is shown. Until then an item takes the default height.
  void remeasure() {
    FHeights.assign(size_t(Count()), -1);
    retop();
  }
  void retop() {
    FTops.assign(1, 0);
    for (int h : FHeights) FTops.push_back(FTops.back() + (h < 0 ? std::max(ItemHeight(), 1) : h));
    gtk_widget_set_size_request(Input(), -1, std::min(FTops.back(), INT32_MAX / 2));
    gtk_widget_queue_draw(Input());
  }
  // Measures the unmeasured items between Y1 and Y2; true when any was.
  bool measureRange(double Y1, double Y2) {
    bool any = false;
    for (int i = std::max(itemAt(Y1), 0); i < Count() && ItemTop(i) < Y2; ++i) {
      if (FHeights[size_t(i)] >= 0) continue;
      int h = std::max(ItemHeight(), 1);
      if (OnMeasureItem) OnMeasureItem(i, h);
      FHeights[size_t(i)] = std::clamp(h, 1, MaxControlExtent);
      any = true;
      retop();
    }
    return any;
  }
  int itemAt(double Y) const {
    auto it = std::upper_bound(FTops.begin(), FTops.end(), int(Y));
    const int i = int(it - FTops.begin()) - 1;
    return i >= 0 && i < Count() ? i : -1;
  }
  void scrollTo(int Index) {
    if (Index < 0) return;
    measureRange(ItemTop(Index), ItemTop(Index) + 1);
    GtkAdjustment* adj = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(Outer()));
    const double top = ItemTop(Index), bottom = top + ItemHeightAt(Index);
    const double value = gtk_adjustment_get_value(adj), page = gtk_adjustment_get_page_size(adj);
    if (top < value) gtk_adjustment_set_value(adj, top);
    else if (bottom > value + page) gtk_adjustment_set_value(adj, bottom - page);
  }
  void draw(cairo_t* Cr) {
    const int w = gtk_widget_get_allocated_width(Input());
    double x1, y1, x2, y2;
    cairo_clip_extents(Cr, &x1, &y1, &x2, &y2);
    measureRange(y1, y2);
    cairo_set_source_rgb(Cr, (Color() & 0xFF) / 255.0, ((Color() >> 8) & 0xFF) / 255.0,
                         ((Color() >> 16) & 0xFF) / 255.0);
    cairo_paint(Cr);
    if (w <= 0) return;
    for (int i = std::max(itemAt(y1), 0); i < Count() && ItemTop(i) < y2; ++i) {
      const int h = ItemHeightAt(i);
      if (h <= 0) continue;
      gdi::TBitmap bitmap(w, h);
      bitmap.Surface().Fill(0xFF000000u | ((Color() & 0xFF) << 16) | (Color() & 0xFF00) | ((Color() >> 16) & 0xFF));
      TOwnerDrawState state;
      state.Selected = Selected(i);
      if (OnDrawItem) OnDrawItem(i, bitmap.Canvas(), TRect{0, 0, w, h}, state);
      bitmap.Surface().Flush();
      cairo_save(Cr);
      cairo_set_source_surface(Cr, bitmap.Surface().Handle(), 0, ItemTop(i));
      cairo_paint(Cr);
      cairo_restore(Cr);
    }
  }

  std::vector<int> FHeights;  // per item; -1 until measured
  std::vector<int> FTops{0};  // item tops; one more entry than items
};

// --- Memo ---------------------------------------------------------------------------------

class TGtkMemo : public TGtkControl<TMemo> {
 public:
  explicit TGtkMemo(TCustomPanel& Panel) : TGtkMemo(Panel, gtk_scrolled_window_new(nullptr, nullptr)) {}
  TGtkMemo(TCustomPanel& Panel, GtkWidget* Scroller) : TGtkControl(Panel, Scroller, makeView(Scroller), false) {
    SetScrollBars(ScrollBars());
    // The scroll bar takes the control's style too, whose least sizes of 0
    // let its slider shrink: the theme's slider of 40 px and more held a
    // text area of two rows at three.
    gtk_style_context_add_provider(
        gtk_widget_get_style_context(gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(Scroller))),
        GTK_STYLE_PROVIDER(FPart.FCss), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // A press on the scroll bar is a press on the text area, which takes
    // the focus as a browser's does; the bar still scrolls.
    onEvent<FALSE, TGtkMemo, GtkWidget*, GdkEvent*>(
        gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(Scroller)), "button-press-event", this,
        [](TGtkMemo& c, GtkWidget*, GdkEvent*) {
          if (c.Enabled() && !c.Focused()) c.SetFocus();
        });
    // A text area shows its frame as an edit box does (a page's border
    // takes it away through the border style).
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(Scroller), GTK_SHADOW_IN);
    onSignal<TGtkMemo, GtkTextBuffer*>(buffer(), "changed", this, [](TGtkMemo& c, GtkTextBuffer*) { c.userEdit(); });
    connectUndoKey(Input(), this);
    // The hint is drawn over the empty text where the text would start.
    g_signal_connect_after(Input(), "draw", G_CALLBACK(+[](GtkWidget* W, cairo_t* Cr, gpointer Self) -> gboolean {
                             Guard([&] { static_cast<TGtkMemo*>(Self)->drawHint(W, Cr); });
                             return FALSE;
                           }),
                           this);
  }
  ~TGtkMemo() override {
    g_signal_handlers_disconnect_by_data(buffer(), this);
    g_signal_handlers_disconnect_by_data(gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(Outer())), this);
  }
  GtkTextBuffer* buffer() const { return gtk_text_view_get_buffer(GTK_TEXT_VIEW(Input())); }

  void SetText(StringView Value) override {
    TMemo::SetText(Value);
    if (currentText() == Value) return;
    FUndo.Reset(String(Value));
    const std::string text = StringToUtf8(Value);
    quietly([&] { gtk_text_buffer_set_text(buffer(), text.c_str(), int(text.size())); });
  }
  void SetTextHint(StringView Value) override {
    TMemo::SetTextHint(Value);
    gtk_widget_queue_draw(Input());
  }
  // Takes the last edit back, as the user's own edit (OnChange).
  void Undo() {
    String text;
    int caret = 0;
    if (!gtk_text_view_get_editable(GTK_TEXT_VIEW(Input())) || !FUndo.Undo(text, caret)) return;
    const std::string utf8 = StringToUtf8(text);
    FUndoing = true;
    gtk_text_buffer_set_text(buffer(), utf8.c_str(), int(utf8.size()));
    FUndoing = false;
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(buffer(), &at, charsIn(StringView(text).substr(0, size_t(caret))));
    gtk_text_buffer_place_cursor(buffer(), &at);
  }
  void SetScrollBars(TScrollStyle Value) override {
    TMemo::SetScrollBars(Value);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(Outer()), GTK_POLICY_NEVER,
                                   Value == ssVertical ? GTK_POLICY_ALWAYS : GTK_POLICY_EXTERNAL);
  }

 private:
  static GtkWidget* makeView(GtkWidget* Scroller) {
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
    // The text stands 2 px inside the frame, as in a browser's text area.
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view), 2);
    gtk_text_view_set_right_margin(GTK_TEXT_VIEW(view), 2);
    gtk_text_view_set_top_margin(GTK_TEXT_VIEW(view), 2);
    gtk_container_add(GTK_CONTAINER(Scroller), view);
    return view;
  }
  void drawHint(GtkWidget* View, cairo_t* Cr) {
    if (TextHint().empty() || gtk_text_buffer_get_char_count(buffer()) > 0) return;
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer(), &start);
    GdkRectangle at{};
    gtk_text_view_get_iter_location(GTK_TEXT_VIEW(View), &start, &at);
    int x = 0, y = 0;
    gtk_text_view_buffer_to_window_coords(GTK_TEXT_VIEW(View), GTK_TEXT_WINDOW_WIDGET, at.x, at.y, &x, &y);
    PangoLayout* layout = gtk_widget_create_pango_layout(View, StringToUtf8(TextHint()).c_str());
    const int width = gtk_widget_get_allocated_width(View) - x - gtk_text_view_get_right_margin(GTK_TEXT_VIEW(View));
    pango_layout_set_width(layout, std::max(width, 1) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    cairo_save(Cr);
    // The grey a browser gives a placeholder.
    cairo_set_source_rgb(Cr, 117 / 255.0, 117 / 255.0, 117 / 255.0);
    cairo_move_to(Cr, x, y);
    pango_cairo_show_layout(Cr, layout);
    cairo_restore(Cr);
    g_object_unref(layout);
  }
  String currentText() const {
    GtkTextIter a, b;
    gtk_text_buffer_get_bounds(buffer(), &a, &b);
    gchar* t = gtk_text_buffer_get_text(buffer(), &a, &b, FALSE);
    String s = Utf8ToString(t ? t : "");
    g_free(t);
    return s;
  }
  void userEdit() {
    gtk_widget_queue_draw(Input());  // the hint shows or goes
    if (FPart.FSetting) return;
    const String text = currentText();
    if (!FUndoing) FUndo.Edited(text);
    TMemo::SetText(text);
    changed();
  }

  TUndoHistory FUndo;
  bool FUndoing = false;  // an undo writes the text: no new history step
};

}  // namespace

std::unique_ptr<TFormControl> CreateGtkFormControl(TCustomPanel& Panel, TFormControlKind Kind) {
  switch (Kind) {
    case fkEdit:
      return std::make_unique<TGtkEdit>(Panel, gtk_entry_new());
    case fkNumberBox:
      return std::make_unique<TGtkNumberBox>(Panel);
    case fkDateTimePicker:
      return std::make_unique<TGtkDateTimePicker>(Panel, gtk_entry_new());
    case fkComboBox:
      return std::make_unique<TGtkComboBox>(Panel);
    case fkListBox:
      return std::make_unique<TGtkListBox>(Panel);
    case fkMemo:
      return std::make_unique<TGtkMemo>(Panel);
  }
  return nullptr;
}

namespace {

template <class T>
bool widgetsOf(TFormControl& C, GtkWidget*& Outer, GtkWidget*& Input) {
  auto* g = dynamic_cast<T*>(&C);
  if (!g) return false;
  Outer = g->Outer();
  Input = g->Input();
  return true;
}

bool widgetsOf(TFormControl& C, GtkWidget*& Outer, GtkWidget*& Input) {
  return widgetsOf<TGtkEdit>(C, Outer, Input) || widgetsOf<TGtkNumberBox>(C, Outer, Input) ||
         widgetsOf<TGtkDateTimePicker>(C, Outer, Input) || widgetsOf<TGtkComboBox>(C, Outer, Input) ||
         widgetsOf<TGtkListBox>(C, Outer, Input) || widgetsOf<TGtkMemo>(C, Outer, Input);
}

}  // namespace

GtkWidget* FormControlWidget(TFormControl& Control) {
  GtkWidget *outer = nullptr, *input = nullptr;
  return widgetsOf(Control, outer, input) ? outer : nullptr;
}

GtkWidget* FormControlInputWidget(TFormControl& Control) {
  GtkWidget *outer = nullptr, *input = nullptr;
  return widgetsOf(Control, outer, input) ? input : nullptr;
}

}  // namespace ht::ui
