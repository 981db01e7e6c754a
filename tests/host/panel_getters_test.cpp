// The panel's resource getters and the host unit's virtual image sources,
// without a window: the getters work on a context of the panel's fields.
#include "host/panel_getters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "document/global.h"
#include "host/host_components.h"
#include "host/loopback_server.h"
#include "host/panel_web.h"
#include "host/test_certs.h"
#include "host/virtual_sources.h"
#include "canvas/colors.h"
#include "markup/node.h"
#include "platform/rtl/sys_colors.h"

namespace ht {
namespace {

using ht_test::HttpReply;
using ht_test::TLoopbackServer;
using ht_test::TLoopReply;
using ht_test::TLoopRequest;
using ht_test::TTempDir;

String U(const std::string& s) { return Utf8ToString(s); }
// Image getters return bytes, so expected texts are turned into the same type for comparison.
THtBytes B(const std::string& s) { return THtBytes(s.begin(), s.end()); }

// Sets up and tears down the document library around each test. The contexts reach the one web
// member through a callback that captures this fixture, so every context in a test shares that
// client and none may be used after the fixture is gone.
class PanelGettersTest : public ::testing::Test {
 protected:
  void SetUp() override { HtDocumentInitialize(); }
  void TearDown() override { HtDocumentFinalize(); }

  THtGetterContext context() {
    THtGetterContext c;
    c.Web = [this]() -> THtPanelWeb& { return web; };
    return c;
  }
  THtPanelWeb web;
};

TEST(PanelPathsTest, LocalImagePaths) {
  // The last part of the base is a file name and does not count as a folder:
  // "/site/docs/page.html" stands for "/site/docs/", and "../pics/a.png" climbs once from there to
  // "/site/pics/a.png". Backslashes in the url come out as "/".
  struct {
    const char16_t *url, *base, *want;
  } cases[] = {
      {u"img/a.png", u"/site/docs/page.html", u"/site/docs/img/a.png"},
      {u"../pics/a.png", u"/site/docs/page.html", u"/site/pics/a.png"},
      {u"../../a.png", u"/site/docs/page.html", u"/a.png"},
      {u"../../../a.png", u"/site/docs/page.html", u"a.png"},  // climbing past the root empties the folder
      {u"/a.png", u"/site/docs/page.html", u"/site/docs/a.png"},  // a leading "/" stays in the page's folder
      {u"file:///abs/a.png", u"/site/docs/page.html", u"/abs/a.png"},
      {u"file:a.png", u"/site/docs/page.html", u"/site/docs/a.png"},
      {u"img\\a.png", u"/site/docs/page.html", u"/site/docs/img/a.png"},
      {u"//server/a.png", u"/site/docs/page.html", u"//server/a.png"},
      {u"x:a.png", u"/site/docs/page.html", u"x:a.png"},
      // A leading "/" is taken into the folder after the climbs, so what
      // follows it is not climbed; the base's own separators stay.
      {u"/../", u"", u"../"},
      {u"../a.png", u"", u"a.png"},
      {u"a\\b.png", u"C:\\site\\page.html", u"C:\\site\\a/b.png"},
      {u"", u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(HtLocalImagePath(c.url, c.base), c.want) << StringToUtf8(c.url);
  // Many climbs are cut at once (one at a time, a long run took minutes).
  String many;
  for (int i = 0; i < 100000; ++i) many += u"../";
  // The 100000 climbs make 300000 characters before the name. Only the leading run is resolved: in
  // the next case the "../" after "x/" stays in the result.
  EXPECT_EQ(HtLocalImagePath(many + u"a.png", u"/site/docs/page.html"), u"a.png");
  EXPECT_EQ(HtLocalImagePath(many + u"x/../a.png", u"/s/p.html"), u"x/../a.png");
}

TEST(PanelPathsTest, WebUrls) {
  // A relative name is a web request when its page is, and an absolute http url is one even from a
  // local page. Merely starting with the letters "http" is not enough, as "httpx/a.png" shows.
  EXPECT_TRUE(HtIsWebRequest(u"img/a.png", u"https://h/p/index.html"));
  EXPECT_TRUE(HtIsWebRequest(u"http://h/a.png", u"/local/page.html"));
  EXPECT_FALSE(HtIsWebRequest(u"httpx/a.png", u"/local/page.html"));
  EXPECT_EQ(HtPrepareWebUrl(u"img/a.png", u"https://h/p/index.html"), u"https://h/p/img/a.png");
  EXPECT_EQ(HtPrepareWebUrl(u"https://o/a.png", u"https://h/p/index.html"), u"https://o/a.png");
  // The literal is split because "\x10b" would be read as a single character, 0x10B, instead of
  // the control character followed by "b".
  EXPECT_EQ(HtPrepareWebUrl(u"a\x10" u"b.png", u"http://h/"), u"http://h/a%10b.png");
}

TEST_F(PanelGettersTest, WebImagesFollowWebLoading) {
  // The reply's body is the requested path, so the bytes a getter returns show which url it asked
  // for.
  TLoopbackServer server([](const TLoopRequest& r) { return TLoopReply{HttpReply(200, "image/png", r.Target)}; });
  TTempDir dir;
  dir.Write("b.png", "local");
  THtGetterContext c = context();
  c.PanelFile = U(server.Url("/p/index.html"));
  EXPECT_EQ(HtPanelDefaultGetImage(c, nullptr, u"img/a.png", nullptr), B("/p/img/a.png"));

  c.WebLoading = false;
  EXPECT_TRUE(HtPanelDefaultGetImage(c, nullptr, u"img/a.png", nullptr).empty());
  c.PanelFile = U(dir.Path + "/page.html");  // a local page still loads from disk
  EXPECT_EQ(HtPanelDefaultGetImage(c, nullptr, u"b.png", nullptr), B("local"));
  // Web loading is on again here, so only Designing can account for the empty result.
  c.WebLoading = true;
  c.Designing = true;
  c.PanelFile = U(server.Url("/p/index.html"));
  EXPECT_TRUE(HtPanelDefaultGetImage(c, nullptr, u"img/a.png", nullptr).empty());
  // A single logged request, the first, shows that the two refused loads never reached the server,
  // rather than reaching it and failing.
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(PanelGettersTest, ImageListsAndFormComponents) {
  TTempDir dir;
  // A file named "3" gives the url "3" two possible answers: the disk while no image list is set,
  // and the image at index 3 once there is one.
  dir.Write("3", "file three");
  THtImageListComponent list;
  list.Images = {B("zero"), B("one"), B("two"), B("three")};
  THtComponentOwner form;
  form.Add<THtPictureComponent>(u"Image1")->Graphic = B("picture");
  form.Add<THtImageListComponent>(u"ImageList1")->Images = {B("a"), B("b"), B("c")};

  THtGetterContext c = context();
  c.PanelFile = U(dir.Path + "/page.html");
  EXPECT_EQ(HtPanelDefaultGetImage(c, nullptr, u"3", nullptr), B("file three"));  // no list: a file named 3
  c.Images = &list;
  c.Owner = &form;
  EXPECT_EQ(HtPanelDefaultGetImage(c, nullptr, u"3", nullptr), B("three"));
  // The list holds indexes 0 to 3, so 9 is out of range and gives empty bytes.
  EXPECT_TRUE(HtPanelDefaultGetImage(c, nullptr, u"9", nullptr).empty());
  EXPECT_EQ(HtPanelDefaultGetImage(c, nullptr, u"/form/Image1", nullptr), B("picture"));
  // Component names match without regard to case, and the index counts from 0: 2 is the third
  // image, "c". An index that is not a number, or an unknown component, gives nothing.
  EXPECT_EQ(HtPanelDefaultGetImage(c, nullptr, u"/form/imagelist1/2", nullptr), B("c"));
  EXPECT_TRUE(HtPanelDefaultGetImage(c, nullptr, u"/form/ImageList1/x", nullptr).empty());
  EXPECT_TRUE(HtPanelDefaultGetImage(c, nullptr, u"/form/Missing", nullptr).empty());
}

TEST_F(PanelGettersTest, EventsComeFirstAndFailuresGiveNothing) {
  THtGetterContext c = context();
  c.OnGetImage = [](THtDocument*, const String& Url, TElement*) { return B(StringToUtf8(Url)); };
  // The exception must not leave HtPanelGetURL; the caller gets an empty string instead.
  c.OnGetURL = [](THtDocument*, const String&, TElement*) -> String { throw std::runtime_error("boom"); };
  EXPECT_EQ(HtPanelGetImage(c, nullptr, u"x", nullptr), B("x"));
  EXPECT_EQ(HtPanelGetURL(c, nullptr, u"x", nullptr), u"");

  // A refused connection and a 401 are missing resources.
  THtGetterContext w = context();
  TLoopbackServer server([](const TLoopRequest&) { return TLoopReply{HttpReply(401, "text/plain", "no")}; });
  w.PanelFile = U(server.Url("/index.html"));
  // The 401 carries the body "no", which must not be passed off as the style sheet.
  EXPECT_EQ(HtPanelGetURL(w, nullptr, u"style.css", nullptr), u"");
  // Relies on nothing listening on port 1 of this machine, so that the connection is refused.
  EXPECT_TRUE(HtPanelDefaultGetImage(w, nullptr, u"http://127.0.0.1:1/a.png", nullptr).empty());

  // The same call is made with Designing on and then off. The second result proves that the
  // handler has an answer, so the first one is empty because of Designing.
  w.Designing = true;
  w.OnGetURL = [](THtDocument*, const String&, TElement*) { return String(u"text"); };
  EXPECT_EQ(HtPanelGetURL(w, nullptr, u"/form/x", nullptr), u"");
  w.Designing = false;
  EXPECT_EQ(HtPanelGetURL(w, nullptr, u"/form/x", nullptr), u"text");
}

TEST_F(PanelGettersTest, TextFromTheWebAndFromFiles) {
  TLoopbackServer server([](const TLoopRequest& r) { return TLoopReply{HttpReply(200, "text/css", "/*" + r.Target + "*/")}; });
  TTempDir dir;
  dir.Write("s.css", "p{}");
  THtGetterContext c = context();
  c.PanelFile = U(server.Url("/a/index.html"));
  EXPECT_EQ(HtPanelGetURL(c, nullptr, u"s.css", nullptr), u"/*/a/s.css*/");
  c.PanelFile = U(dir.Path + "/page.html");
  EXPECT_EQ(HtPanelGetURL(c, nullptr, u"s.css", nullptr), u"p{}");
  EXPECT_EQ(HtPanelGetURL(c, nullptr, u"none.css", nullptr), u"");
}

// A page from the network never gets this machine's files, however the
// resource is written; the same names from a local page read the disk.
TEST_F(PanelGettersTest, WebPagesReadNoLocalFiles) {
  // Replies start with "web" while the file holds "local", so the start of any result tells where
  // it came from.
  TLoopbackServer server([](const TLoopRequest& r) { return TLoopReply{HttpReply(200, "text/plain", "web" + r.Target)}; });
  TTempDir dir;
  dir.Write("s.css", "local");
  const String file = U(dir.Path + "/s.css");
  String encoded;
  // Spells the path with each "/" as "%2F", to check that an escaped path is no way round the
  // rule.
  for (char16_t ch : file) encoded += ch == u'/' ? String(u"%2F") : String(1, ch);
  const struct {
    String Url;
    bool FromWeb;  // a web page's request of it reaches the server (else nothing)
  } cases[] = {
      {file, true},  // root-relative: the server's path
      {u"file://" + file, false},
      {encoded, true},
      {u"s.css", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Url));
    // The data: page has no server to resolve names against, so for it only the absence of the
    // file's text is checked; the "web" prefix is expected from the http page alone.
    for (const std::string& page : {server.Url("/a/index.html"), std::string("data:text/html,x")}) {
      THtGetterContext w = context();
      w.PanelFile = U(page);
      const String text = HtPanelGetURL(w, nullptr, c.Url, nullptr);
      const THtBytes bytes = HtPanelDefaultGetImage(w, nullptr, c.Url, nullptr);
      EXPECT_EQ(text.find(u"local"), String::npos) << page;
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("local"), std::string::npos) << page;
      if (c.FromWeb && page.starts_with("http")) {
        EXPECT_EQ(text.substr(0, 3), u"web");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()).substr(0, 3), "web");
      }
    }
    // The counterpart: from a local page each spelling does reach the file. Without this, a
    // spelling that never resolves to anything would pass the checks above.
    THtGetterContext local = context();
    local.PanelFile = U(dir.Path + "/page.html");
    EXPECT_EQ(HtPanelGetURL(local, nullptr, c.Url, nullptr), u"local");
  }
}

// The main thread's texts and the image loader's images on one client.
TEST_F(PanelGettersTest, MainAndLoaderThreadsShareTheClient) {
  TLoopbackServer server([](const TLoopRequest& r) { return TLoopReply{HttpReply(200, "text/plain", r.Target)}; });
  THtGetterContext c = context();
  c.PanelFile = U(server.Url("/index.html"));
  // The lambda holds c by reference, so the thread has to be joined before the test's locals are
  // destroyed. Each side asks for its own path, so a reply handed to the wrong thread would show
  // up as a mismatch.
  std::thread loader([&] {
    for (int i = 0; i < 20; ++i) EXPECT_EQ(HtPanelDefaultGetImage(c, nullptr, u"i.png", nullptr), B("/i.png"));
  });
  for (int i = 0; i < 20; ++i) EXPECT_EQ(HtPanelGetURL(c, nullptr, u"t.css", nullptr), u"/t.css");
  loader.join();
}

// --- Virtual image sources ------------------------------------------------

bool isIconFile(const THtBytes& b) {
  static const uint8_t png[] = {0x89, 'P', 'N', 'G'};
  // An icon file starts with a 6-byte header (0, type 1, then the count, here 1) and one 16-byte
  // entry, so the image begins at 22. The size is tested first, because the comparison reads up to
  // byte 25.
  return b.size() > 26 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0 && b[4] == 1 &&
         std::equal(png, png + 4, b.begin() + 22);
}

TEST_F(PanelGettersTest, VirtualSourcesAreRegisteredOnce) {
  RegisterHostImageSources();
  // Called twice on purpose: the sources must still work after a repeated registration.
  RegisterHostImageSources();
  IHtGlobal& g = GetHtGlobal();
  // The first part of the name selects the source, in either case of letters.
  for (const char16_t* name : {u"_shellsmallicons/a.txt", u"_SHELLLARGEICONS/a", u"_dialogicons/x", u"_forms/a"})
    EXPECT_TRUE(g.IsVirtualImage(name)) << StringToUtf8(name);

  THtBytes small, large;
  // The test creates no such file, yet an icon is still expected for the name.
  ASSERT_TRUE(g.GetImage(nullptr, u"_shellsmallicons/missing/report.txt", small));
  ASSERT_TRUE(g.GetImage(nullptr, u"_shelllargeicons/report.txt", large));
  EXPECT_TRUE(isIconFile(small));
  // Byte 6 is the first byte of the icon's entry, its width in pixels.
  EXPECT_EQ(small[6], 16);
  EXPECT_EQ(large[6], 32);
}

TEST_F(PanelGettersTest, DialogIcons) {
  RegisterHostImageSources();
  EXPECT_STREQ(DialogIconThemeName(u"information"), "dialog-information");
  // Unlike the source's prefix, the icon's name is case-sensitive: "Information" is unknown and
  // gets the general application icon. That is why logo below equals the icon for "anything" and
  // differs from info.
  EXPECT_STREQ(DialogIconThemeName(u"Information"), "application-x-executable");
  EXPECT_STREQ(DialogIconThemeName(u"error"), DialogIconThemeName(u"hand"));
  THtBytes info, logo, other;
  ASSERT_TRUE(GetHtGlobal().GetImage(nullptr, u"_dialogicons/information", info));
  ASSERT_TRUE(GetHtGlobal().GetImage(nullptr, u"_dialogicons/Information", logo));
  ASSERT_TRUE(GetHtGlobal().GetImage(nullptr, u"_dialogicons/anything", other));
  EXPECT_TRUE(isIconFile(info));
  EXPECT_NE(info, logo);
  EXPECT_EQ(logo, other);
}

TEST_F(PanelGettersTest, FormsSource) {
  RegisterHostImageSources();
  THtComponentOwner form;
  form.Name = u"MainForm";
  form.Add<THtPictureComponent>(u"Logo")->Graphic = B("logo");
  form.Add<THtImageListComponent>(u"Icons")->Images = {B("0"), B("1"), B("2"), B("3")};
  // The form is registered by its address and taken out by the same address, which has to happen
  // while the form still exists.
  RegisterHtForm(&form);
  // A picture is found by form and component alone, while an image list also needs a numeric
  // index. Where nothing is found, the output bytes must stay empty too.
  struct {
    const char16_t* url;
    bool found;
    const char* bytes;
  } cases[] = {
      {u"_forms/MainForm/Icons/3", true, "3"},   {u"_forms/mainform/icons/1", true, "1"},
      {u"_forms/MainForm/Icons", false, ""},     {u"_forms/MainForm/Icons/x", false, ""},
      {u"_forms/MainForm/Logo", true, "logo"},   {u"_forms/Other/Logo", false, ""},
      {u"_forms/MainForm", false, ""},
  };
  for (const auto& c : cases) {
    THtBytes bytes;
    // EXPECT rather than ASSERT lets a failing row go on to the rest of the table and to
    // UnregisterHtForm.
    EXPECT_EQ(GetHtGlobal().GetImage(nullptr, c.url, bytes), c.found) << StringToUtf8(c.url);
    EXPECT_EQ(bytes, B(c.bytes)) << StringToUtf8(c.url);
  }
  UnregisterHtForm(&form);
  THtBytes bytes;
  // This url was found while the form was registered, so the failure now is due to its removal.
  EXPECT_FALSE(GetHtGlobal().GetImage(nullptr, u"_forms/MainForm/Logo", bytes));
}

TEST_F(PanelGettersTest, ThemeColoursAreOpaqueSystemColours) {
  RegisterHostImageSources();
  const TThemeColorProc& proc = THtmlNode::ThemeColorPrc();
  // ASSERT ends the test here if no procedure was set, before the lines below call it.
  ASSERT_TRUE(proc);
  EXPECT_EQ(proc(COLOR_WINDOW) >> 24, 0xFFu);
  // The system colour with red and blue swapped and the top byte set to full opacity; shifting
  // such a value right by 24 leaves just 0xFF.
  EXPECT_EQ(proc(COLOR_WINDOW), 0xFF000000u | SwapRedBlue(GetSysColor(COLOR_WINDOW)));
  EXPECT_EQ(proc(COLOR_WINDOWTEXT), 0xFF000000u | SwapRedBlue(GetSysColor(COLOR_WINDOWTEXT)));
}

}  // namespace
}  // namespace ht
