// What a click, a key or a wheel notch leaves on screen is what a full
// paint of the document in that state shows: pages of form and application
// idioms in a real window, driven through the X server, and after each
// action the window's pixels held against the panel's document painted in
// full off screen. The native controls (edit boxes, drop-downs, text
// areas) are GTK's own pictures and are left out of the comparison.
//
// Each state is also held against a fresh load of the page brought to the
// same checks, values, focus, scroll offsets (the page's and every
// scrolling box's) and window size, painted in full:
// what a window keeps from earlier paints and layouts must not show.
//
// TARNWICK_SEED and TARNWICK_SEEDS pick the random pages of the sweep; a
// failing seed prints its page and actions, and the fewest actions that
// still fail.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/window_fixture.h"
#include "elements/input_element.h"
#include "elements/select_element.h"
#include "elements/text_area_element.h"
#include "platform/ui/gtk_form_controls.h"

// The X headers last: their macros would clash with names above.
#include <cairo.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace ht::testing {
namespace {

Display* xDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

void fakeKey(KeySym Sym, bool Ctrl = false) {
  const KeyCode ctrl = XKeysymToKeycode(xDisplay(), XK_Control_L);
  if (Ctrl) XTestFakeKeyEvent(xDisplay(), ctrl, True, 0);
  XTestFakeKeyEvent(xDisplay(), XKeysymToKeycode(xDisplay(), Sym), True, 0);
  XTestFakeKeyEvent(xDisplay(), XKeysymToKeycode(xDisplay(), Sym), False, 0);
  if (Ctrl) XTestFakeKeyEvent(xDisplay(), ctrl, False, 0);
  XFlush(xDisplay());
}

enum TActKind : uint8_t {
  akClick,    // a click on the middle of an element with an id
  akClickAt,  // a click on a point of the view
  akKey,      // Tab, Ctrl+End, Ctrl+Home, Down or a letter
  akWheel,    // a wheel notch down or up
  akResize,   // the window made one of a few sizes
  akCount
};

struct TAct {
  uint32_t Kind, A;
};

const char* const kActNames[] = {"akClick", "akClickAt", "akKey", "akWheel", "akResize"};

// The window's client sizes: the viewer's, and narrower and shorter ones.
constexpr int kSizes[][2] = {{1171, 723}, {800, 600}, {560, 700}, {1000, 400}};

std::string describe(const std::vector<TAct>& Acts) {
  std::ostringstream s;
  s << "{";
  for (size_t i = 0; i < Acts.size(); ++i)
    s << (i ? ", " : "") << "{" << kActNames[Acts[i].Kind % akCount] << ", " << Acts[i].A << "u}";
  return s.str() + "}";
}

// A page of the idioms sites build forms and tools from, every part with
// an id (p0, p1, ...) for the actions to aim at.
std::string randomPage(std::mt19937& Rng) {
  int next = 0;
  auto id = [&] { return "p" + std::to_string(next++); };
  auto pick = [&](int N) { return int(Rng() % uint32_t(N)); };
  std::ostringstream s;
  s << "<html><head><style>*{box-sizing:border-box} body{margin:0;font:14px 'Liberation Sans';background:#f3f4f7}"
       " header{background:#fff;border-bottom:1px solid #ccd;padding:10px 20px;display:flex;"
       "justify-content:space-between;align-items:center} .wrap{display:flex;gap:16px;padding:0 12px;margin:12px auto;"
       "max-width:760px;align-items:flex-start} .main{flex:1;min-width:0} .side{width:220px}"
       " .card{background:#fff;border:1px solid #dde;border-radius:6px;padding:12px;margin-bottom:10px}"
       " .row{display:flex;gap:8px;margin-bottom:8px} .agree{display:flex;gap:6px;align-items:flex-start}"
       " .bar{position:sticky;top:0;background:#eef} .on{background:#f0f5ff} label:hover{color:#036}"
       " input:checked + span{font-weight:bold} .scroll{overflow:auto;height:60px;border:1px solid #aab}"
       " table{border-collapse:collapse} td{border:1px solid #ccd;padding:4px}"
       " select,textarea{border:1px solid #99a;padding:6px;border-radius:4px}</style></head><body>";
  s << "<header id=" << id() << "><b id=" << id() << ">Shop</b><span id=" << id() << ">Cart &rsaquo; <b>Details</b></span>"
    << "</header>";
  if (pick(2)) s << "<div class=bar id=" << id() << ">Notice <a href=#x id=" << id() << ">more</a></div>";
  s << "<div class=wrap><div class=main>";
  const int cards = 1 + pick(3);
  for (int c = 0; c < cards; ++c) {
    s << "<div class=card id=" << id() << "><h3 id=" << id() << ">Card " << c << "</h3>";
    const int parts = 1 + pick(3);
    for (int p = 0; p < parts; ++p) switch (pick(6)) {
        case 0:
          s << "<label class=agree id=" << id() << "><input type=checkbox id=" << id() << (pick(2) ? " checked" : "")
            << "> Email me with news</label>";
          break;
        case 1:
          s << "<div class=row id=" << id() << "><label id=" << id() << "><input type=radio name=r" << c << " id=" << id()
            << "><span>One</span></label><label id=" << id() << "><input type=radio name=r" << c << " id=" << id()
            << " checked><span>Two</span></label></div>";
          break;
        case 2:
          s << "<div class=row><input type=text id=" << id() << " value=v style='flex:1'><select id=" << id()
            << "><option>a<option>b</select></div>";
          break;
        case 3:
          s << "<table id=" << id() << "><tr><td><input type=checkbox id=" << id() << "><td>row<tr><td><input type=checkbox id="
            << id() << " checked><td>row</table>";
          break;
        case 4:
          s << "<div class=scroll id=" << id() << ">a<br>b<br>c<br>d<br><label id=" << id()
            << "><input type=checkbox id=" << id() << "> e</label><br>f</div>";
          break;
        default:
          s << "<textarea id=" << id() << " rows=2>t</textarea>";
          break;
      }
    s << "</div>";
  }
  s << "</div><div class=side><div class=card id=" << id() << "><p id=" << id() << ">Total</p><label class=agree id=" << id()
    << "><input type=checkbox id=" << id() << "> I agree to the terms</label><button id=" << id()
    << " disabled>Pay</button></div></div></div>";
  for (int i = 0; i < 20; ++i) s << "<p id=" << id() << ">filler line " << i << "</p>";
  s << "</body></html>";
  return s.str();
}

// Writes client pixels to a PNG, for a person to look at a difference.
void writePNG(const std::vector<uint32_t>& Px, int W, int H, const std::string& File) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
  unsigned char* bits = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) reinterpret_cast<uint32_t*>(bits + y * stride)[x] = Px[size_t(y) * size_t(W) + size_t(x)];
  cairo_surface_mark_dirty(s);
  cairo_surface_write_to_png(s, File.c_str());
  cairo_surface_destroy(s);
}

class RepaintOracleTest : public WindowTest {
 protected:
  void TearDown() override {
    Panel.reset();
    WindowTest::TearDown();
  }
  // Shows Path in a new panel set up as the viewer sets up its own.
  static void showIn(std::unique_ptr<ui::TForm>& AForm, std::unique_ptr<THtPanel>& APanel, const std::string& Path,
                     int Size = 0) {
    APanel.reset();
    AForm.reset();
    APanel = std::make_unique<THtPanel>();
    AForm = std::make_unique<ui::TForm>();
    AForm->SetClientSize(kSizes[Size][0], kSizes[Size][1]);
    APanel->SetParent(AForm.get());
    APanel->FontHeight = 17;
    APanel->FontName = u"Tahoma";
    APanel->fBackgroundImageLoading = true;
    APanel->SetHorizontalScrollBar(hsbAlways);
    APanel->SetVerticalScrollBar(hsbAlways);
    APanel->SetStyles({u"body {margin: 10px 10px}"});
    AForm->Show();
    APanel->LoadFromFile(Utf8ToString(Path));
    RunUntil([&] { return APanel->Doc() && !APanel->Loading() && APanel->ClientWidth() > 100; });
    settle();
  }
  void ShowFile(const std::string& Path) {
    FPath = Path;
    FSize = 0;
    showIn(Form, Panel, Path);
    gdk_window_focus(gtk_widget_get_window(gtk_widget_get_toplevel(Panel->ClientArea())), GDK_CURRENT_TIME);
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      RunUntil([&] { return !gtk_events_pending(); });
      Settle();
    }
  }
  // Client pixels the native widgets cover (with a margin for their focus
  // rings and shadows): the controls' editors and the scroll bars of boxes
  // that scroll are GTK's pictures, not the document's.
  std::vector<bool> controlMask() {
    const int w = Panel->ClientWidth(), h = Panel->ClientHeight();
    std::vector<bool> mask(size_t(w) * size_t(h), false);
    GList* kids = gtk_container_get_children(GTK_CONTAINER(Panel->ChildLayer()));
    for (GList* i = kids; i; i = i->next) {
      GtkWidget* wd = GTK_WIDGET(i->data);
      if (!gtk_widget_get_mapped(wd)) continue;
      GtkAllocation a{};
      gtk_widget_get_allocation(wd, &a);
      for (int y = std::max(a.y - 3, 0); y < std::min(a.y + a.height + 3, h); ++y)
        for (int x = std::max(a.x - 3, 0); x < std::min(a.x + a.width + 3, w); ++x) mask[size_t(y) * size_t(w) + size_t(x)] = true;
    }
    g_list_free(kids);
    return mask;
  }
  // Empty when the window shows what a full paint of its document shows,
  // outside the native controls; else where they differ.
  std::string compare() {
    // The pointer leaves the window: a fresh document is hovered nowhere.
    XTestFakeMotionEvent(xDisplay(), -1, 1279, 1023, 0);
    XFlush(xDisplay());
    settle();
    const std::vector<uint32_t> screen = screenPixels(*Panel);
    const std::vector<bool> mask = controlMask();
    if (std::string d = differences(screen, offscreenPixels(*Panel), mask); !d.empty()) return "on screen: " + d;
    // A fresh document of the page brought to the same state: the same
    // checks, values and focus, at the same scroll. What differs there and
    // not above is state the window kept from an earlier paint or layout.
    // TARNWICK_FRESH_STATE=0 leaves it out, for a quicker sweep.
    if (const char* fresh = std::getenv("TARNWICK_FRESH_STATE"); fresh && std::string(fresh) == "0") return std::string();
    std::unique_ptr<ui::TForm> otherForm;
    std::unique_ptr<THtPanel> other;
    showIn(otherForm, other, FPath, FSize);
    for (THtNode *a = Panel->Doc(), *b = other->Doc(); a && b; a = a->NextNode(), b = b->NextNode()) {
      auto* mine = dynamic_cast<TBaseInputElement*>(a);
      auto* theirs = dynamic_cast<TBaseInputElement*>(b);
      if (!mine || !theirs) continue;
      auto* box = dynamic_cast<TInputElement*>(a);
      if (box && (box->InputType == itCheck || box->InputType == itRadio)) {
        auto* twin = dynamic_cast<TInputElement*>(b);
        if (twin && box->Checked() != twin->Checked()) twin->SetChecked(box->Checked());
      } else if (theirs->GetValue() != mine->GetValue()) {
        theirs->SetValue(mine->GetValue());
      }
      if (focused(*a)) theirs->Focus();
    }
    settle();
    // Every box that scrolls stands where the user left it, once the values
    // above are laid out; then the page does.
    for (THtNode *a = Panel->Doc(), *b = other->Doc(); a && b; a = a->NextNode(), b = b->NextNode()) {
      TElement *mine = AsElement(a), *theirs = AsElement(b);
      if (!mine || !theirs || !mine->FOverflowData) continue;
      if (theirs->GetScrollLeft() != mine->GetScrollLeft()) theirs->SetScrollLeft(mine->GetScrollLeft());
      if (theirs->GetScrollTop() != mine->GetScrollTop()) theirs->SetScrollTop(mine->GetScrollTop());
    }
    settle();
    other->Scroll(float(Panel->OffsetX - other->OffsetX), float(Panel->OffsetY - other->OffsetY), true);
    settle();
    std::string d = differences(offscreenPixels(*other), offscreenPixels(*Panel), mask);
    other.reset();
    otherForm.reset();
    // The keys of later actions go to the window under test again.
    gdk_window_focus(gtk_widget_get_window(gtk_widget_get_toplevel(Panel->ClientArea())), GDK_CURRENT_TIME);
    return d.empty() ? d : "against a fresh document: " + d;
  }
  // Whether the window's keyboard focus is in E's native editor.
  static bool focused(THtNode& E) {
    ui::TFormControl* c = nullptr;
    if (auto* i = dynamic_cast<TInputElement*>(&E)) c = i->FControl.get();
    else if (auto* t = dynamic_cast<TTextAreaElement*>(&E)) c = t->Control.get();
    else if (auto* s = dynamic_cast<TSelectElement*>(&E)) c = s->Control.get();
    return c && gtk_widget_has_focus(ui::FormControlWidget(*c));
  }
  std::string differences(const std::vector<uint32_t>& screen, const std::vector<uint32_t>& full,
                          const std::vector<bool>& mask) {
    const int w = Panel->ClientWidth();
    if (screen.size() != full.size())
      return "sizes differ: " + std::to_string(screen.size()) + " and " + std::to_string(full.size()) + " pixels";
    int n = 0, x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    for (size_t i = 0; i < screen.size() && i < full.size(); ++i) {
      if (mask[i]) continue;
      bool differs = false;
      for (int shift : {0, 8, 16})
        differs |= std::abs(int((screen[i] >> shift) & 0xFF) - int((full[i] >> shift) & 0xFF)) > 8;
      if (!differs) continue;
      ++n;
      const int x = int(i % size_t(w)), y = int(i / size_t(w));
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    // A few pixels: the caret, anti-aliasing at a control's edge.
    if (n <= 40) return std::string();
    const std::string dir = ::testing::TempDir();
    writePNG(screen, w, Panel->ClientHeight(), dir + "repaint_oracle_screen.png");
    writePNG(full, w, Panel->ClientHeight(), dir + "repaint_oracle_full.png");
    return std::to_string(n) + " pixels differ within " + std::to_string(x0) + "," + std::to_string(y0) + " - " +
           std::to_string(x1) + "," + std::to_string(y1);
  }
  void act(const TAct& A) {
    const int w = Panel->ClientWidth(), h = Panel->ClientHeight();
    switch (A.Kind % akCount) {
      case akClick: {
        std::vector<TElement*> ids;
        for (THtNode* n = Panel->Doc(); n; n = n->NextNode())
          if (auto* e = AsElement(n); e && !e->GetAttribute(u"id").empty() && !dynamic_cast<TSelectElement*>(e))
            ids.push_back(e);
        if (ids.empty()) break;
        TElement* e = ids[A.A % ids.size()];
        const int x = e->GetClientLeft() + int(e->InnerWidth / 2), y = e->GetClientTop() + int(e->InnerHeight / 2);
        if (x < 0 || y < 0 || x >= w || y >= h) break;
        click(x, y);
        break;
      }
      case akClickAt: click(int(A.A % uint32_t(w)), int((A.A >> 12) % uint32_t(h))); break;
      case akKey: {
        const KeySym keys[] = {XK_Tab, XK_End, XK_Home, XK_Down, XK_a};
        const KeySym k = keys[A.A % 5];
        fakeKey(k, k == XK_End || k == XK_Home);
        break;
      }
      case akWheel: {
        const TPoint p = Panel->ClientToScreen(TPoint{w / 2, h / 2});
        XTestFakeMotionEvent(xDisplay(), -1, p.X, p.Y, 0);
        const unsigned button = A.A % 2 ? 4 : 5;
        XTestFakeButtonEvent(xDisplay(), button, True, 0);
        XTestFakeButtonEvent(xDisplay(), button, False, 0);
        XFlush(xDisplay());
        break;
      }
      case akResize:
        // As a user drags the window's corner: a shown window keeps its
        // default size.
        FSize = int(A.A % std::size(kSizes));
        gtk_window_resize(GTK_WINDOW(Form->Handle()), kSizes[FSize][0], kSizes[FSize][1]);
        RunUntil([&] { return Panel->Width() == kSizes[FSize][0]; });
        settle();
        break;
    }
  }
  void click(int X, int Y) {
    const TPoint p = Panel->ClientToScreen(TPoint{X, Y});
    XTestFakeMotionEvent(xDisplay(), -1, p.X, p.Y, 0);
    XTestFakeButtonEvent(xDisplay(), 1, True, 0);
    XTestFakeButtonEvent(xDisplay(), 1, False, 0);
    XFlush(xDisplay());
  }
  // Loads Path and runs Acts, comparing after each: the first difference,
  // or empty.
  std::string run(const std::string& Path, const std::vector<TAct>& Acts) {
    ShowFile(Path);
    if (std::string d = compare(); !d.empty()) return "after loading: " + d;
    for (size_t i = 0; i < Acts.size(); ++i) {
      act(Acts[i]);
      if (std::string d = compare(); !d.empty()) return "after action " + std::to_string(i) + ": " + d;
    }
    return std::string();
  }

  std::unique_ptr<THtPanel> Panel;
  std::string FPath;
  int FSize = 0;  // the window's size, of kSizes
};

std::string writePage(const std::string& Html) {
  // One file a process: sweeps run side by side.
  const std::string path = ::testing::TempDir() + "repaint_oracle_page_" + std::to_string(getpid()) + ".html";
  std::ofstream(path) << Html;
  return path;
}

// The checkout page: the check boxes in flex labels, the radios in their
// cards, then a wheel notch and the keys that scroll.
TEST_F(RepaintOracleTest, CheckoutPage) {
  ShowFile("tests/data/app/checkout/checkout.html");
  EXPECT_EQ(compare(), "") << "after loading";
  std::vector<TElement*> boxes;
  for (THtNode* n = Panel->Doc(); n; n = n->NextNode())
    if (auto* i = dynamic_cast<TInputElement*>(n); i && (i->InputType == itCheck || i->InputType == itRadio))
      boxes.push_back(i);
  ASSERT_GE(boxes.size(), 8u);
  for (TElement* b : boxes) {
    const int x = b->GetClientLeft() + int(b->InnerWidth / 2), y = b->GetClientTop() + int(b->InnerHeight / 2);
    if (y < 0 || y >= Panel->ClientHeight()) continue;
    click(x, y);
    EXPECT_EQ(compare(), "") << "after a click on " << StringToUtf8(b->GetAttribute(u"type")) << " at " << x << "," << y;
  }
  // The labels' text, as a user clicks "Email me with news and offers":
  // the check box it holds toggles.
  for (THtNode* n = Panel->Doc(); n; n = n->NextNode()) {
    auto* label = AsElement(n);
    if (!label || label->GetAttribute(u"class") != u"agree") continue;
    auto* box = dynamic_cast<TInputElement*>(label->GetNode(0));
    ASSERT_NE(box, nullptr);
    const bool was = box->Checked();
    const int x = label->GetClientLeft() + int(label->InnerWidth / 2), y = label->GetClientTop() + 6;
    if (y < 0 || y >= Panel->ClientHeight()) continue;
    click(x, y);
    EXPECT_EQ(compare(), "") << "after a click on a label at " << x << "," << y;
    EXPECT_NE(box->Checked(), was);
  }
  for (const TAct& a : std::vector<TAct>{{akWheel, 0u}, {akWheel, 1u}, {akKey, 1u}, {akKey, 2u}}) {
    act(a);
    EXPECT_EQ(compare(), "") << "after " << describe({a});
  }
}

// Pages the oracle found differing, cut to their fewest actions.
TEST_F(RepaintOracleTest, Shrunk) {
  struct Case {
    const char* Fault;
    const char* Path;
    std::vector<TAct> Acts;
  } const cases[] = {
      {"edit boxes of width 100% in flex rows laid out around the editors' heights read midway through the "
       "theme's easing, each load differently",
       "tests/data/app/flex_rows.html",
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.Path, c.Acts), "") << c.Fault;
}

TEST_F(RepaintOracleTest, RandomPagesAndActions) {
  const uint32_t first = std::getenv("TARNWICK_SEED") ? uint32_t(std::atoi(std::getenv("TARNWICK_SEED"))) : 1;
  const uint32_t count = std::getenv("TARNWICK_SEEDS") ? uint32_t(std::atoi(std::getenv("TARNWICK_SEEDS"))) : 2;
  for (uint32_t seed = first; seed < first + count; ++seed) {
    std::mt19937 rng(seed);
    const std::string page = randomPage(rng);
    std::vector<TAct> acts(6);
    for (TAct& a : acts) a = {uint32_t(rng() % akCount), uint32_t(rng())};
    const std::string path = writePage(page);
    std::string fault = run(path, acts);
    if (fault.empty()) continue;
    // The fewest actions that still differ.
    std::vector<TAct> cut = acts;
    for (size_t i = cut.size(); i-- > 0;) {
      std::vector<TAct> fewer = cut;
      fewer.erase(fewer.begin() + ptrdiff_t(i));
      if (!run(path, fewer).empty()) cut = fewer;
    }
    ADD_FAILURE() << "seed " << seed << ": " << fault << "\nactions " << describe(acts) << "\nshrunk " << describe(cut)
                  << "\npage " << page;
  }
}


// A page of one's own (TARNWICK_PAGE), loaded and compared once.
TEST_F(RepaintOracleTest, PageByHand) {
  const char* page = std::getenv("TARNWICK_PAGE");
  if (!page) GTEST_SKIP();
  EXPECT_EQ(run(page, {}), "");
}

}  // namespace
}  // namespace ht::testing
