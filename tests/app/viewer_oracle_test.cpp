// What the viewer's window shows after a click, a key, a wheel notch or a
// resize is what a full repaint of that window shows: the program users
// start (the viewer executable, showing index.html from its folder) driven
// through the X server as a user drives it, its window grabbed, then
// exposed in full and grabbed again. The two pictures must be equal, native
// controls and scroll bars included. Every tenth state is also held against
// a fresh start of the program brought to it by the same input.
//
// A panel of this process shows the same page at the same size and takes
// the same input: it only tells where the page's controls, labels and rows
// stand, so that the clicks land on them.
//
// TARNWICK_VIEWER names the program to drive (by default the one built
// beside the tests). TARNWICK_SEED and TARNWICK_SEEDS pick the random pages of the sweep,
// TARNWICK_STARTS the fresh starts per seed (3) and per fixture (10). A
// failing seed prints its page and its input cut to the fewest actions
// that still fail.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/window_fixture.h"
#include "elements/select_element.h"

// The X headers last: their macros would clash with names above.
#include <cairo.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace ht::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Display* xDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

const char* const kTitle = "Lorimel - Tarnwick";
constexpr int kSizes[][2] = {{1171, 723}, {800, 600}, {560, 700}, {1000, 400}};

// A click on a target (a pointer move to it, then a press), the pointer
// moved onto one, a key, a wheel notch, a resize, a letter typed.
enum TActKind : uint8_t { akClick, akMove, akKey, akWheel, akResize, akType, akCount };
const char* const kActNames[] = {"akClick", "akMove", "akKey", "akWheel", "akResize", "akType"};

struct TAct {
  uint32_t Kind, A;
};

std::string describe(const std::vector<TAct>& Acts) {
  std::ostringstream s;
  s << "{";
  for (size_t i = 0; i < Acts.size(); ++i)
    s << (i ? ", " : "") << "{" << kActNames[Acts[i].Kind % akCount] << ", " << Acts[i].A << "u}";
  return s.str() + "}";
}

// One input event as the viewer gets it: window-relative points.
struct TEvent {
  enum { Click, Move, Key, Wheel, Resize } Kind;
  int X = 0, Y = 0;
  KeySym Sym = 0;
  bool Ctrl = false;
};

std::string windowName(Display* D, Window W) {
  Atom utf8 = XInternAtom(D, "UTF8_STRING", False), netName = XInternAtom(D, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(D, W, netName, 0, 1024, False, utf8, &type, &format, &n, &after, &data) == Success && data) {
    name.assign(reinterpret_cast<char*>(data), n);
    XFree(data);
  }
  return name;
}

Window findViewer(Display* D, Window Other) {
  Window root, up, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(D, DefaultRootWindow(D), &root, &up, &kids, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    XWindowAttributes a;
    if (kids[i] != Other && windowName(D, kids[i]) == kTitle && XGetWindowAttributes(D, kids[i], &a) &&
        a.map_state == IsViewable)
      found = kids[i];
  }
  if (kids) XFree(kids);
  return found;
}

bool exists(Window W) {
  GdkDisplay* d = gdk_display_get_default();
  gdk_x11_display_error_trap_push(d);
  XWindowAttributes a;
  const bool ok = XGetWindowAttributes(xDisplay(), W, &a) != 0;
  return gdk_x11_display_error_trap_pop(d) == 0 && ok && a.map_state == IsViewable;
}

// The keyboard to W, as to a window a user clicked into.
void focus(Window W) {
  GdkDisplay* d = gdk_display_get_default();
  gdk_x11_display_error_trap_push(d);
  XSetInputFocus(xDisplay(), W, RevertToParent, CurrentTime);
  XSync(xDisplay(), False);
  gdk_x11_display_error_trap_pop_ignored(d);
}

// The viewer program, copied with the page into a folder of its own.
class TViewer {
 public:
  ~TViewer() { Stop(); }
  // Other: a viewer already running, whose window is not this one's.
  bool Start(const std::string& Page, Window Other = 0) {
    char tmpl[] = "/tmp/tarnwick-oracle-XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    FDir = tmpl;
    // TARNWICK_VIEWER names another build of the program (the release one).
    const char* viewer = std::getenv("TARNWICK_VIEWER");
    fs::copy_file(viewer ? viewer : TARNWICK_VIEWER, FDir / "tarnwick");
    fs::copy_file(Page, FDir / "index.html");
    for (const auto& f : fs::directory_iterator(fs::path(Page).parent_path()))
      if (f.path().extension() == ".png" || f.path().extension() == ".jpg") fs::copy_file(f.path(), FDir / f.path().filename());
    // The caret does not blink: a picture is then a picture of one state.
    fs::create_directories(FDir / "config/gtk-3.0");
    std::ofstream(FDir / "config/gtk-3.0/settings.ini") << "[Settings]\ngtk-cursor-blink=false\n";
    FPid = fork();
    if (FPid == 0) {
      const std::string log = (FDir / "output.txt").string(), config = (FDir / "config").string();
      if (FILE* out = std::fopen(log.c_str(), "w")) {
        dup2(fileno(out), 1);
        dup2(fileno(out), 2);
      }
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      execl((FDir / "tarnwick").c_str(), "tarnwick", nullptr);
      _exit(127);
    }
    const auto start = std::chrono::steady_clock::now();
    while (!(Win = findViewer(xDisplay(), Other))) {
      if (std::chrono::steady_clock::now() - start > 30s) return false;
      std::this_thread::sleep_for(50ms);
    }
    focus(Win);
    Stable();
    return true;
  }
  void Stop() {
    if (FPid > 0) {
      // Ended as a session ends it; one that does not end within 10 s is
      // killed, so a hung viewer fails no later test by hanging this one.
      kill(FPid, SIGTERM);
      int status = 0;
      for (int i = 0; i < 500 && waitpid(FPid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(20ms);
      if (waitpid(FPid, &status, WNOHANG) == 0) {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
      }
      FPid = 0;
      // Its window goes once the server has seen the program end: a later
      // start must not take it for its own.
      for (int i = 0; i < 100 && Win && exists(Win); ++i) std::this_thread::sleep_for(20ms);
    }
    std::error_code ec;
    if (!FDir.empty()) fs::remove_all(FDir, ec);
    FDir.clear();
    Win = 0;
  }
  std::vector<uint32_t> Grab(int& W, int& H) const {
    std::vector<uint32_t> px;
    XWindowAttributes a;
    if (!XGetWindowAttributes(xDisplay(), Win, &a)) return px;
    W = a.width;
    H = a.height;
    XImage* img = XGetImage(xDisplay(), Win, 0, 0, unsigned(W), unsigned(H), AllPlanes, ZPixmap);
    if (!img) return px;
    px.reserve(size_t(W) * size_t(H));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) px.push_back(uint32_t(XGetPixel(img, x, y)) & 0xFFFFFF);
    XDestroyImage(img);
    return px;
  }
  // The window once three grabs 100 ms apart agree (a smooth scroll, a
  // relayout after a resize and their paints have ended).
  std::vector<uint32_t> Stable() {
    int w = 0, h = 0;
    XSync(xDisplay(), False);
    std::this_thread::sleep_for(300ms);
    std::vector<uint32_t> last = Grab(w, h);
    for (int i = 0, same = 0; i < 50 && same < 2; ++i) {
      std::this_thread::sleep_for(100ms);
      std::vector<uint32_t> now = Grab(w, h);
      same = now == last ? same + 1 : 0;
      last = std::move(now);
    }
    W = w;
    H = h;
    return last;
  }
  // The whole window exposed, as when it is uncovered: everything in it is
  // painted afresh.
  std::vector<uint32_t> FullRepaint() {
    XClearArea(xDisplay(), Win, 0, 0, 0, 0, True);
    XFlush(xDisplay());
    return Stable();
  }
  void Send(const TEvent& E) {
    Display* d = xDisplay();
    int ox = 0, oy = 0;
    Window child;
    XTranslateCoordinates(d, Win, DefaultRootWindow(d), 0, 0, &ox, &oy, &child);
    switch (E.Kind) {
      case TEvent::Click:
      case TEvent::Move:
        // As a hand moves: the window sees the pointer come before it
        // sees the press.
        XTestFakeMotionEvent(d, -1, ox + E.X, oy + E.Y, 0);
        XFlush(d);
        if (E.Kind == TEvent::Move) break;
        std::this_thread::sleep_for(150ms);
        XTestFakeButtonEvent(d, 1, True, 0);
        XTestFakeButtonEvent(d, 1, False, 0);
        break;
      case TEvent::Key: {
        const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
        if (E.Ctrl) XTestFakeKeyEvent(d, ctrl, True, 0);
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, E.Sym), True, 0);
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, E.Sym), False, 0);
        if (E.Ctrl) XTestFakeKeyEvent(d, ctrl, False, 0);
        break;
      }
      case TEvent::Wheel:
        XTestFakeMotionEvent(d, -1, ox + E.X, oy + E.Y, 0);
        XTestFakeButtonEvent(d, unsigned(E.Sym), True, 0);
        XTestFakeButtonEvent(d, unsigned(E.Sym), False, 0);
        break;
      case TEvent::Resize:
        XResizeWindow(d, Win, unsigned(E.X), unsigned(E.Y));
        break;
    }
    XFlush(d);
  }
  Window Win = 0;
  int W = 0, H = 0;

 private:
  pid_t FPid = 0;
  fs::path FDir;
};

// Where two pictures differ, or empty.
std::string differences(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B, int W, int H,
                        const std::string& Name) {
  if (A.size() != B.size()) return "sizes differ: " + std::to_string(A.size()) + " and " + std::to_string(B.size());
  int n = 0, x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1, most = 0;
  for (size_t i = 0; i < A.size(); ++i) {
    if (A[i] == B[i]) continue;
    for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((A[i] >> shift) & 0xFF) - int((B[i] >> shift) & 0xFF)));
    ++n;
    const int x = int(i % size_t(W)), y = int(i / size_t(W));
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  if (n == 0) return std::string();
  for (const auto& [px, suffix] : {std::pair{&A, "_shown.png"}, std::pair{&B, "_full.png"}}) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    unsigned char* bits = cairo_image_surface_get_data(s);
    for (int y = 0; y < H; ++y)
      std::copy_n(px->data() + size_t(y) * size_t(W), W, reinterpret_cast<uint32_t*>(bits + y * cairo_image_surface_get_stride(s)));
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, (::testing::TempDir() + Name + suffix).c_str());
    cairo_surface_destroy(s);
  }
  return std::to_string(n) + " pixels differ (by up to " + std::to_string(most) + ") within " + std::to_string(x0) +
         "," + std::to_string(y0) + " - " + std::to_string(x1) + "," + std::to_string(y1) + " (pictures " +
         ::testing::TempDir() + Name + "_*.png)";
}

// Pages of the idioms applications are built from.
std::string randomPage(std::mt19937& Rng) {
  auto pick = [&](int N) { return int(Rng() % uint32_t(N)); };
  std::ostringstream s;
  s << "<!DOCTYPE html><html><head><style>*{box-sizing:border-box} body{margin:0;font:14px Arial,sans-serif;"
       "background:#eef1f5;color:#1d2430} header{background:#0f3a5f;color:#fff;padding:14px 32px;display:flex;"
       "align-items:center} header nav{margin-left:40px;display:flex;gap:24px} header nav a{color:#cfe0f0;"
       "text-decoration:none} header .out{margin-left:auto} main{max-width:900px;margin:20px auto;padding:0 16px}"
       " .card{background:#fff;border-radius:8px;padding:14px 20px;margin-bottom:14px;box-shadow:0 1px 3px rgba(0,0,0,.15)}"
       " .clip{overflow:hidden;padding:0} .filters{display:flex;flex-wrap:wrap;gap:14px;align-items:flex-end}"
       " .filters label{display:block;font-size:12px;color:#5b6775;margin-bottom:4px}"
       " .filters select,.filters input{height:34px;border:1px solid #b8c2cc;border-radius:4px;padding:0 8px}"
       " table{width:100%;border-collapse:collapse} th{background:#16476f;color:#fff;text-align:left;padding:8px}"
       " td{padding:6px 10px;border-bottom:1px solid #e3e8ee} tbody tr:hover td{background:#fff7d6}"
       " .switch{position:relative;display:inline-block;width:40px;height:22px} .switch input{opacity:0;width:0;height:0}"
       " .track{position:absolute;left:0;top:0;right:0;bottom:0;background:#ccd;border-radius:11px}"
       " .switch input:checked + .track{background:#2a7}"
       " .radio{display:block;border:1px solid #ccd;border-radius:6px;padding:10px;margin:6px 0}"
       " .radio:hover{border-color:#0f6cbd} .bar{position:fixed;left:0;right:0;bottom:0;background:#fff;"
       "border-top:1px solid #ccd;padding:10px 32px;box-shadow:0 -2px 6px rgba(0,0,0,.2)}"
       " textarea{width:100%;border:1px solid #b8c2cc;border-radius:4px}</style></head><body>";
  s << "<header><b>BRAND</b><nav><a href=#>One</a><a href=#>Two</a><a href=#>Three</a></nav>"
       "<span class=out>Log out</span></header><main>";
  const int parts = 2 + pick(4);
  for (int p = 0; p < parts; ++p) switch (pick(6)) {
      case 0: {
        s << "<form class='card filters'>";
        const int fields = 1 + pick(3);
        for (int f = 0; f < fields; ++f) switch (pick(3)) {
            case 0: s << "<div><label>Period</label><select><option>Last 30 days<option>This year</select></div>"; break;
            case 1: s << "<div><label>From</label><input type=date value=2026-09-01></div>"; break;
            default: s << "<div><label>Search</label><input type=search placeholder='Payee'></div>"; break;
          }
        s << "<button type=button>Apply</button></form>";
        break;
      }
      case 1: {
        s << "<div class='card clip'><table><thead><tr><th><input type=checkbox><th>Date<th>Payee<th>Amount</thead><tbody>";
        const int rows = 5 + pick(40);
        for (int r = 0; r < rows; ++r)
          s << "<tr><td><input type=checkbox" << (pick(4) ? "" : " checked") << "><td>" << 1 + r % 28
            << " Sep<td>Payee " << r << "<br><small>Card payment</small><td>" << 3 * r + 1 << ".50";
        s << "</tbody></table></div>";
        break;
      }
      case 2: {
        s << "<div class=card><h3>Settings</h3>";
        const int toggles = 1 + pick(4);
        for (int t = 0; t < toggles; ++t)
          s << "<p>Option " << t << " <label class=switch><input type=checkbox" << (pick(2) ? " checked" : "")
            << "><span class=track></span></label></p>";
        s << "</div>";
        break;
      }
      case 3:
        s << "<div class=card><label class=radio><input type=radio name=plan" << p << " checked> Basic</label>"
          << "<label class=radio><input type=radio name=plan" << p << "> Plus</label></div>";
        break;
      case 4:
        s << "<div class=card><label>Note<br><textarea rows=3>text</textarea></label>"
          << "<label><input type=checkbox> Email me</label></div>";
        break;
      default:
        s << "<div class=card style='overflow:hidden;height:" << 60 + pick(80) << "px'><p>Card text that runs on.</p>"
          << "<p>More text.</p><p>And more.</p><p>Last line.</p></div>";
        break;
    }
  s << "</main>";
  if (pick(2)) s << "<div class=bar" << (pick(2) ? " style='z-index:10'" : "") << "><button type=button>Save</button></div>";
  s << "</body></html>";
  return s.str();
}

// Pages of what web applications put over the page: fixed headers holding
// user menus, sidebars with flyouts, bottom bars, toasts and chat pop-ups,
// modals and cookie banners with backdrops, drop-downs opened over fields,
// all above forms holding every control kind.
std::string overlayPage(std::mt19937& Rng) {
  auto pick = [&](int N) { return int(Rng() % uint32_t(N)); };
  std::ostringstream s;
  s << "<!DOCTYPE html><html><head><style>*{box-sizing:border-box} body{margin:0;font:15px Arial,sans-serif;"
       "background:#f4f6f8;color:#222} main{padding:70px 40px 80px " << (pick(2) ? 220 : 40) << "px}"
       " label{display:block;margin:10px 0 4px} .row{display:flex;gap:12px;align-items:center;padding:6px 0;"
       "border-bottom:1px solid #dde}"
       " input[type=text],select,textarea{width:" << 200 + pick(4) * 40 << "px;padding:5px;border:1px solid #99a}"
       " .bar{position:fixed;left:0;right:0;top:0;height:50px;background:#123;color:#fff;padding:14px 20px}"
       " .menu{position:relative;float:right;width:130px;height:26px;margin-top:-4px;background:#456}"
       " .drop{position:absolute;top:40px;right:0;width:170px;background:#fff;color:#000;border:1px solid #889;"
       "box-shadow:0 4px 10px rgba(0,0,0,.3)} .drop div{padding:8px}"
       " .side{position:fixed;left:0;top:50px;bottom:0;width:180px;background:#234;color:#fff}"
       " .item{position:relative;padding:10px} .fly{position:absolute;left:180px;top:0;width:170px;background:#fff;"
       "color:#000;border:1px solid #889} .fly div{padding:8px}"
       " .foot{position:fixed;left:0;right:0;bottom:0;height:44px;background:#fff;border-top:1px solid #ccd;"
       "padding:10px 20px;box-shadow:0 -2px 6px rgba(0,0,0,.2)}"
       " .toast{position:fixed;right:20px;bottom:70px;width:260px;padding:12px;background:#333;color:#fff;"
       "border-radius:6px} .chat{position:fixed;right:20px;bottom:20px;width:56px;height:40px;background:#2a7}"
       " .pop{position:absolute;bottom:50px;right:0;width:220px;background:#fff;border:1px solid #889;padding:8px}"
       " .back{position:fixed;left:0;top:0;right:0;bottom:0;background:rgba(0,0,0,.55)}"
       " .modal{position:fixed;left:160px;top:110px;width:420px;padding:20px;background:#fff}"
       " .banner{position:fixed;left:0;right:0;bottom:0;padding:18px 30px;background:#fffbe6;border-top:2px solid #eb0}"
       " .open{position:relative} .list{position:absolute;left:0;top:30px;width:240px;background:#fff;"
       "border:1px solid #889;box-shadow:0 3px 8px rgba(0,0,0,.25)} .list div{padding:7px}"
       "</style></head><body><main><form>";
  const int fields = 4 + pick(10);
  for (int f = 0; f < fields; ++f) switch (pick(8)) {
      case 0: s << "<label>Name " << f << "</label><input type=text value='Field " << f << "'>"; break;
      case 1: s << "<label>Country</label><select><option>Portugal<option>Spain<option>Amy</select>"; break;
      case 2: s << "<label>Notes</label><textarea rows=3>Text area " << f << "</textarea>"; break;
      case 3: s << "<label><input type=checkbox" << (pick(2) ? " checked" : "") << "> Keep me signed in</label>"; break;
      case 4: s << "<label>Date</label><input type=date value=2026-09-01>"; break;
      case 5: s << "<label>Count</label><input type=number value=" << f << ">"; break;
      case 6:
        s << "<div class=open><input type=text value='Search " << f << "'><div class=list" << (pick(2) ? " style='z-index:5'" : "")
          << "><div>First match</div><div>Second match</div><div>Third match</div></div></div>";
        break;
      default: {
        const int rows = 3 + pick(30);
        for (int r = 0; r < rows; ++r)
          s << "<div class=row><input type=text value='Row " << r << "'><select><option>Open<option>Closed</select>"
            << "<span>Item " << r << "</span></div>";
        break;
      }
    }
  s << "</form></main>";
  const int overlays = 1 + pick(3);
  for (int o = 0; o < overlays; ++o) switch (pick(7)) {
      case 0:
        s << "<div class=bar" << (pick(2) ? " style='z-index:10'" : "") << "><b>BRAND</b><div class=menu><div class=drop>"
             "<div>Profile</div><div>Settings</div><div>Sign out</div></div></div></div>";
        break;
      case 1:
        s << "<div class=side><div class=item>Products<div class=fly><div>Shoes</div><div>Bags</div><div>Hats</div>"
             "</div></div><div class=item>About</div></div>";
        break;
      case 2: s << "<div class=foot style='z-index:5'><button type=button>Save</button> Status: saved</div>"; break;
      case 3: s << "<div class=toast>Your changes were saved.</div>"; break;
      case 4: s << "<div class=chat><div class=pop>Hello! Need help? Chat with us.</div></div>"; break;
      case 5:
        s << "<div class=back style='z-index:100'></div><div class=modal style='z-index:101'><h2 style='margin-top:0'>"
             "We value your privacy</h2><p>Nothing of the form under this should show or take clicks.</p>"
             "<label>Email</label><input type=text value='in the modal'><p><button type=button>Accept</button></p></div>";
        break;
      default:
        s << "<div class=banner style='z-index:50'>We use cookies. <button type=button>OK</button></div>";
        break;
    }
  s << "</body></html>";
  return s.str();
}

// A folder of its own for a random page (the viewer is given what lies
// beside its page): one a process, as sweeps run side by side.
std::string pagePath() {
  const fs::path dir = fs::path(::testing::TempDir()) / ("viewer_oracle_" + std::to_string(getpid()));
  fs::create_directories(dir);
  return (dir / "index.html").string();
}

// A move of the pointer by a pixel and back to where the last pointer
// event left it (the window's middle when none did).
TEvent pointerAt(const std::vector<TEvent>& Events) {
  TEvent at{TEvent::Move, kSizes[0][0] / 2, kSizes[0][1] / 2};
  for (const TEvent& e : Events)
    if (e.Kind == TEvent::Click || e.Kind == TEvent::Move || e.Kind == TEvent::Wheel) at = TEvent{TEvent::Move, e.X, e.Y};
  return at;
}

class ViewerOracleTest : public WindowTest {
 protected:
  void TearDown() override {
    Twin.reset();
    WindowTest::TearDown();
  }
  // The panel of this process, set up as the viewer sets up its own.
  void ShowTwin(const std::string& Path) {
    Twin.reset();
    Form.reset();
    Twin = std::make_unique<THtPanel>();
    Form = std::make_unique<ui::TForm>();
    Form->SetClientSize(kSizes[0][0], kSizes[0][1]);
    Twin->SetParent(Form.get());
    Twin->FontHeight = 17;
    Twin->FontName = u"Tahoma";
    Twin->fBackgroundImageLoading = true;
    Twin->SetHorizontalScrollBar(hsbAlways);
    Twin->SetVerticalScrollBar(hsbAlways);
    Twin->SetStyles({u"body {margin: 10px 10px}"});
    // At the screen's left, apart from the viewer, which centres itself.
    gtk_window_move(GTK_WINDOW(Form->Handle()), 0, 0);
    Form->Show();
    Twin->LoadFromFile(Utf8ToString(Path));
    RunUntil([&] { return Twin->Doc() && !Twin->Loading() && Twin->ClientWidth() > 100; });
    settle();
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      RunUntil([&] { return !gtk_events_pending(); });
      Settle();
    }
  }
  // What a click can aim at: controls, labels, rows and links, in document
  // order (drop-downs open a list that takes the pointer: not clicked).
  std::vector<TElement*> targets() {
    std::vector<TElement*> list;
    for (THtNode* n = Twin->Doc(); n; n = n->NextNode()) {
      TElement* e = AsElement(n);
      if (!e || dynamic_cast<TSelectElement*>(e)) continue;
      const String tag = e->Tag();
      // Headings and menu entries stand on overlays, above controls.
      if (tag == u"input" || tag == u"label" || tag == u"tr" || tag == u"a" || tag == u"button" || tag == u"textarea" ||
          tag == u"h2" || (tag == u"div" && e->Count() == 1 && AsElement(e->GetNode(0)) && AsElement(e->GetNode(0))->IsText()))
        list.push_back(e);
    }
    return list;
  }
  // Acts on the twin, through its input handlers (the pointer and the
  // keyboard stay with the viewer, as with a user), and answers the
  // viewer's event; false when the act does nothing (a target out of view).
  bool act(const TAct& A, TEvent& Out) {
    const int w = Twin->ClientWidth(), h = Twin->ClientHeight();
    GtkWidget* area = Twin->ClientArea();
    int ax = 0, ay = 0;
    gtk_widget_translate_coordinates(area, gtk_widget_get_toplevel(area), 0, 0, &ax, &ay);
    switch (A.Kind % akCount) {
      case akClick:
      case akMove: {
        const std::vector<TElement*> list = targets();
        if (list.empty()) return false;
        TElement* e = list[A.A % list.size()];
        const int x = e->GetClientLeft() + int(e->InnerWidth / 2), y = e->GetClientTop() + int(e->InnerHeight / 2);
        if (x < 0 || y < 0 || x >= w || y >= h) return false;
        const bool move = A.Kind % akCount == akMove;
        Twin->InputMouseMove(0, x, y);
        if (!move) {
          Twin->InputMouseDown(mbLeft, TShiftState(ssLeft), x, y);
          Twin->InputMouseUp(mbLeft, 0, x, y);
        }
        Out = TEvent{move ? TEvent::Move : TEvent::Click, ax + x, ay + y};
        break;
      }
      case akKey:
      case akType: {
        const KeySym keys[] = {XK_Tab, XK_End, XK_Home, XK_Down, XK_space, XK_Page_Down, XK_Page_Up, XK_Up};
        const uint16_t vks[] = {ui::VK_TAB,   ui::VK_END,  ui::VK_HOME,  ui::VK_DOWN,
                                ui::VK_SPACE, ui::VK_NEXT, ui::VK_PRIOR, ui::VK_UP};
        const bool type = A.Kind % akCount == akType;
        const KeySym k = type ? XK_a + A.A % 26 : keys[A.A % std::size(keys)];
        uint16_t vk = type ? uint16_t('A' + A.A % 26) : vks[A.A % std::size(vks)];
        const bool ctrl = k == XK_End || k == XK_Home;
        Twin->InputKeyDown(vk, ctrl ? TShiftState(ssCtrl) : TShiftState(0));
        Out = TEvent{TEvent::Key, 0, 0, k, ctrl};
        break;
      }
      case akWheel:
        Twin->PostWheelMessage(false, A.A % 2 ? ui::WHEEL_DELTA : -ui::WHEEL_DELTA, 0,
                               Twin->ClientToScreen(TPoint{w / 2, h / 2}));
        Out = TEvent{TEvent::Wheel, ax + w / 2, ay + h / 2, KeySym(A.A % 2 ? 4 : 5)};
        break;
      case akResize: {
        const int* size = kSizes[A.A % std::size(kSizes)];
        gtk_window_resize(GTK_WINDOW(Form->Handle()), size[0], size[1]);
        RunUntil([&] { return Twin->Width() == size[0]; });
        Out = TEvent{TEvent::Resize, size[0], size[1]};
        break;
      }
    }
    // A smooth scroll ends within 200 ms of animation time.
    settle();
    Settle();
    return true;
  }
  // Starts the viewer on Path and runs Acts on it and on the twin, after
  // each comparing the window with its full repaint; every tenth state
  // also with a fresh start given the same input. The first difference,
  // or empty.
  std::string run(const std::string& Path, const std::vector<TAct>& Acts) {
    ShowTwin(Path);
    TViewer viewer;
    if (!viewer.Start(Path)) return "the viewer did not start";
    std::vector<TEvent> events;
    for (size_t i = 0; i <= Acts.size(); ++i) {
      const std::string when = i == 0 ? "after loading" : "after action " + std::to_string(i - 1);
      if (i > 0) {
        TEvent e;
        if (!act(Acts[i - 1], e)) continue;
        events.push_back(e);
        viewer.Send(e);
      }
      const std::vector<uint32_t> shown = viewer.Stable();
      const std::vector<uint32_t> full = viewer.FullRepaint();
      if (std::string d = differences(shown, full, viewer.W, viewer.H, "viewer_oracle"); !d.empty())
        return when + ": the window against its full repaint: " + d;
      if (i % 10 == 9 || (i == Acts.size() && i >= 10)) {
        // Whether a row under a pointer that stood still while the page
        // scrolled shows hovered depends on when the scroll's steps came:
        // both windows see the pointer move to where it stands, and are
        // compared after that.
        const TEvent settle = pointerAt(events);
        viewer.Send(TEvent{TEvent::Move, settle.X + 1, settle.Y});
        viewer.Send(settle);
        viewer.Stable();
        const std::vector<uint32_t> before = viewer.FullRepaint();
        TViewer fresh;
        if (!fresh.Start(Path, viewer.Win)) return "a fresh start did not start";
        for (const TEvent& e : events) {
          fresh.Send(e);
          fresh.Stable();
        }
        fresh.Send(TEvent{TEvent::Move, settle.X + 1, settle.Y});
        fresh.Send(settle);
        fresh.Stable();
        const std::vector<uint32_t> again = fresh.FullRepaint();
        fresh.Stop();
        focus(viewer.Win);
        if (std::string d = differences(before, again, viewer.W, viewer.H, "viewer_oracle_fresh"); !d.empty())
          return when + ": against a fresh start given the same input: " + d;
      }
    }
    return std::string();
  }
  // Runs the page Starts times; the first failure, or empty.
  std::string runStarts(const std::string& Path, const std::vector<TAct>& Acts, int Starts) {
    for (int s = 0; s < Starts; ++s)
      if (std::string d = run(Path, Acts); !d.empty()) return "start " + std::to_string(s + 1) + ": " + d;
    return std::string();
  }
  static int starts(int Default) {
    const char* v = std::getenv("TARNWICK_STARTS");
    return v ? std::max(1, std::atoi(v)) : Default;
  }

  // Runs the seeds TARNWICK_SEED and TARNWICK_SEEDS pick (1 and 2 by default):
  // each seed's page and actions against the window's full repaint, shrinking
  // the actions of a seed that differs to those that still show it.
  template <typename TMakePage, typename TDrawAct>
  void sweepSeeds(const char* Label, TMakePage MakePage, TDrawAct DrawAct, int Starts, int ShrinkStarts) {
    const uint32_t first = std::getenv("TARNWICK_SEED") ? uint32_t(std::atoi(std::getenv("TARNWICK_SEED"))) : 1;
    const uint32_t count = std::getenv("TARNWICK_SEEDS") ? uint32_t(std::atoi(std::getenv("TARNWICK_SEEDS"))) : 2;
    for (uint32_t seed = first; seed < first + count; ++seed) {
      std::mt19937 rng(seed);
      const std::string page = MakePage(rng);
      std::vector<TAct> acts(12);
      for (TAct& a : acts) a = DrawAct(rng);
      const std::string path = pagePath();
      std::ofstream(path) << page;
      std::string fault = runStarts(path, acts, Starts);
      std::printf("%s %u: %s\n", Label, seed, fault.empty() ? "same" : fault.c_str());
      std::fflush(stdout);
      if (fault.empty()) continue;
      std::vector<TAct> cut = acts;
      for (size_t i = cut.size(); i-- > 0;) {
        std::vector<TAct> fewer = cut;
        fewer.erase(fewer.begin() + ptrdiff_t(i));
        if (!runStarts(path, fewer, ShrinkStarts).empty()) cut = std::move(fewer);
      }
      ADD_FAILURE() << Label << " " << seed << ": " << fault << "\nactions " << describe(acts) << "\nshrunk "
                    << describe(cut) << "\npage " << page;
    }
  }

  std::unique_ptr<THtPanel> Twin;
};

// The statement page: the pointer on the filter form's first field, then
// on the first rows' check boxes and clicking them, a wheel notch down and
// up, Ctrl+End and Ctrl+Home.
TEST_F(ViewerOracleTest, StatementPage) {
  const char* page = "tests/data/app/statement/statement.html";
  ShowTwin(page);
  std::vector<TAct> acts;
  const std::vector<TElement*> list = targets();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->Tag() == u"input") {
      acts.push_back({akMove, uint32_t(i)});
      break;
    }
  for (size_t i = 0, boxes = 0; i < list.size() && boxes < 3; ++i)
    if (list[i]->Tag() == u"input" && list[i]->GetClientTop() > 170) {
      acts.push_back({akMove, uint32_t(i)});
      acts.push_back({akClick, uint32_t(i)});
      ++boxes;
    }
  for (TAct a : std::vector<TAct>{{akWheel, 0}, {akWheel, 1}, {akKey, 1}, {akKey, 2}}) acts.push_back(a);
  EXPECT_EQ(runStarts(page, acts, starts(10)), "") << describe(acts);
}

TEST_F(ViewerOracleTest, CheckoutPage) {
  const char* page = "tests/data/app/checkout/checkout.html";
  ShowTwin(page);
  std::vector<TAct> acts;
  const std::vector<TElement*> list = targets();
  for (size_t i = 0; i < list.size() && acts.size() < 12; ++i)
    if (list[i]->Tag() == u"input" && list[i]->GetClientTop() > 0 && list[i]->GetClientTop() < 700) {
      acts.push_back({akMove, uint32_t(i)});
      acts.push_back({akClick, uint32_t(i)});
    }
  for (TAct a : std::vector<TAct>{{akWheel, 0}, {akWheel, 1}, {akKey, 1}, {akKey, 2}}) acts.push_back(a);
  EXPECT_EQ(runStarts(page, acts, starts(10)), "") << describe(acts);
}

// Pages the oracle or users found differing, cut to their fewest actions.
TEST_F(ViewerOracleTest, Shrunk) {
  struct Case {
    const char* Fault;
    const char* Path;
    std::vector<TAct> Acts;
  } const cases[] = {
      {"the pointer moved from a card's native search field down to a table row: the hover's repaint of the "
       "cards blanked the header bar above them",
       "tests/data/app/statement/header-one-field.html",
       {{akMove, 6u}, {akMove, 10u}, {akClick, 10u}}},
  };
  for (const Case& c : cases) EXPECT_EQ(runStarts(c.Path, c.Acts, 1), "") << c.Fault;
}

// The overlay pages users met: after a wheel notch each way, the keys
// that scroll and clicks on what stands over the controls, the window is
// what a full repaint shows. One start each: a sanitizer start is slow.
TEST_F(ViewerOracleTest, OverlayPages) {
  const char* const pages[] = {"fixed-drop.html", "fixed-flyout.html", "modal-over-form.html"};
  const char* only = std::getenv("TARNWICK_OVERLAY_PAGE");
  for (const char* name : pages) {
    if (only && std::string(only) != name) continue;
    const std::string page = "../shared/pages/overlays/" + std::string(name);
    if (!fs::exists(page)) GTEST_SKIP() << page << " is absent: the shared pages are not beside the repository";
    SCOPED_TRACE(name);
    ShowTwin(page);
    std::vector<TAct> acts = {{akWheel, 0}, {akWheel, 1}, {akKey, 3}, {akKey, 5}, {akKey, 6}, {akKey, 1}, {akKey, 2}};
    // A click on the modal's heading, over the form's drop-down.
    const std::vector<TElement*> list = targets();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i]->Tag() == u"h2") acts.push_back({akClick, uint32_t(i)});
    acts.push_back({akWheel, 0});
    EXPECT_EQ(runStarts(page, acts, starts(1)), "") << describe(acts);
  }
}

// Random overlay pages, with wheel notches, keys and clicks mostly: what
// moves the page under the overlays and what lands on them.
TEST_F(ViewerOracleTest, RandomOverlayPages) {
  const TActKind kinds[] = {akWheel, akWheel, akKey, akKey, akClick, akClick, akMove, akType, akResize};
  sweepSeeds(
      "overlay seed", [](std::mt19937& rng) { return overlayPage(rng); },
      [&](std::mt19937& rng) { return TAct{uint32_t(kinds[rng() % std::size(kinds)]), uint32_t(rng())}; },
      starts(1), 1);
}

TEST_F(ViewerOracleTest, RandomPagesAndActions) {
  sweepSeeds(
      "seed", [](std::mt19937& rng) { return randomPage(rng); },
      [](std::mt19937& rng) { return TAct{uint32_t(rng() % akCount), uint32_t(rng())}; }, starts(3), 2);
}

}  // namespace
}  // namespace ht::testing
