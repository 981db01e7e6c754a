// Which pages read this machine's files: a page from a folder may load the
// files it names, a page from the network none of them, however they are
// written (absolute, file:, percent-encoded, relative). Font files are read
// only when they are regular files of a sane size.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "backends/canvas_dx.h"
#include "backends/canvas_gdi.h"
#include "backends/canvas_gp.h"
#include "canvas/image.h"
#include "document/computed_style.h"
#include "document/global.h"
#include "document/image_loader.h"
#include "document_fixture.h"
#include "layout/image_element.h"
#include "markup/base64.h"
#include "markup/file_utils.h"
#include "markup/url_utils.h"
#include "platform/rtl/format.h"

namespace ht::testing {
namespace {

namespace fs = std::filesystem;

// A folder of its own holding a style sheet and a picture, removed after.
class LocalFilesTest : public DocumentTest {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("ht_local_files_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "secret.css") << ".leaked{color:red}";
    const auto png = TracePng(4, 3);
    std::ofstream(dir / "secret.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    SetImageLoader(std::make_unique<THtImageLoader>(false));
  }
  void TearDown() override {
    SetImageLoader(nullptr);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  String path(const char* name) const { return Utf8ToString((dir / name).string()); }
  // name with every "/" percent-encoded.
  String encoded(const char* name) const {
    String out;
    for (char16_t c : path(name)) out += c == u'/' ? String(u"%2F") : String(1, c);
    return out;
  }
  // The test font of the source tree, found from wherever the test runs.
  static fs::path ahem() {
    const char* src = std::getenv("TARNWICK_SOURCE_DIR");
    return fs::path(src && *src ? src : ".") / "tests/data/fonts/ahem.ttf";
  }
  fs::path dir;
};

TEST(IsLocalBaseTest, Table) {
  const struct {
    const char16_t* Base;
    bool Local;
  } cases[] = {
      {u"", true},
      {u"/home/a/page.html", true},
      {u"page.html", true},
      {u"./a/page.html", true},
      {u"C:\\site\\page.html", true},
      {u"c:/site/page.html", true},
      {u"file:///home/a/page.html", true},
      {u"FILE:///home/a/page.html", true},
      {u"http://127.0.0.1/page.html", false},
      {u"HTTPS://127.0.0.1/page.html", false},
      {u"ftp://127.0.0.1/page.html", false},
      {u"data:text/html,<p>x", false},
      {u"about:blank", false},
      {u"x-y.z+w:rest", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLocalBase(c.Base), c.Local) << StringToUtf8(c.Base);
}

TEST_F(LocalFilesTest, StyleSheetsAndImagesFollowWhereThePageCameFrom) {
  const String folderPage = path("page.html");
  const struct {
    String Base;
    String Url;
    bool Loads;
  } cases[] = {
      {folderPage, u"secret.css", true},
      {folderPage, path("secret.css"), true},
      {folderPage, u"file://" + path("secret.css"), true},
      {folderPage, encoded("secret.css"), true},
      {u"file://" + folderPage, path("secret.css"), true},
      {u"http://127.0.0.1:9/page.html", path("secret.css"), false},
      {u"http://127.0.0.1:9/page.html", u"file://" + path("secret.css"), false},
      {u"http://127.0.0.1:9/page.html", encoded("secret.css"), false},
      {u"https://127.0.0.1:9/a/page.html", path("secret.css"), false},
      {u"data:text/html,x", path("secret.css"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Base + u" <- " + c.Url));
    for (const char16_t* form : {u"<link rel=stylesheet href='%s'><p>x", u"<style>@import '%s';</style><p>x"}) {
      auto doc = NewDocument();
      doc->SharedStyles = false;
      doc->CurrentFile = c.Base;
      String html(form);
      html.replace(html.find(u"%s"), 2, c.Url);
      doc->Parse(html);
      EXPECT_EQ(doc->Styles->AsString().find(u"leaked") != String::npos, c.Loads) << StringToUtf8(form);
    }
    String image = c.Url;
    image.replace(image.find(u"secret.css"), 10, u"secret.png");
    auto doc = NewDocument();
    doc->CurrentFile = c.Base;
    EXPECT_EQ(doc->GetImage(image, nullptr, false) != nullptr, c.Loads) << "image";
    EXPECT_EQ(THtGlobal::ResolveFileURL(c.Base, c.Url).empty(), !c.Loads) << "resolve";
  }
}

// A local copy of a page copies what the page itself may load: a network
// page's copy holds none of this machine's files.
TEST_F(LocalFilesTest, LocalCopiesTakeOnlyWhatThePageMayLoad) {
  for (const bool web : {false, true}) {
    SCOPED_TRACE(web ? "web page" : "local page");
    const fs::path out = dir / (web ? "web_copy" : "local_copy");
    fs::create_directories(out);
    auto doc = NewDocument();
    doc->CurrentFile = web ? String(u"http://127.0.0.1:9/page.html") : path("page.html");
    doc->Parse(u"<link rel=stylesheet href='" + path("secret.css") + u"'><p>x");
    doc->SavetoLocalFile(Utf8ToString((out / "copy.html").string()), heUTF8);
    bool copied = false;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
      if (!entry.is_regular_file() || entry.path().filename() == "copy.html") continue;
      std::ifstream in(entry.path());
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      copied = copied || text.find("leaked") != std::string::npos;
    }
    EXPECT_EQ(copied, !web);
  }
}

// Opened later, a local copy is a local page: what the network page named
// by relative paths now names the page's server, and what it named as a
// file of this machine names nothing. A local page's copy keeps its links.
TEST_F(LocalFilesTest, ACopyOfANetworkPageNamesNoLocalFile) {
  const String page =
      u"<img id=a src='file:///etc/passwd'><img id=b src='/abs/x.png'><img id=c src='rel.png'>"
      u"<a id=d href='#top'>t</a><a id=e href='notes.txt'>n</a><a id=f href='http://other/x'>o</a>"
      u"<img id=g srcset='a.png 1x, http://h/b.png 2x'><img id=h src='C:\\secret.png'>"
      u"<div id=i style=\"background:url('file:///etc/x.png')\">x</div>"
      u"<style>@import \"local.css\"; p{background:url(img/p.png)}</style><p>x";
  const struct {
    const char16_t* Id;
    const char16_t* Attr;
    const char16_t* Web;  // in the copy of the network page
  } cases[] = {
      {u"a", u"src", u""},
      {u"b", u"src", u"http://127.0.0.1:9/abs/x.png"},
      {u"c", u"src", u"http://127.0.0.1:9/dir/rel.png"},
      {u"d", u"href", u"#top"},
      {u"e", u"href", u"http://127.0.0.1:9/dir/notes.txt"},
      {u"f", u"href", u"http://other/x"},
      {u"g", u"srcset", u""},
      {u"h", u"src", u""},
      {u"i", u"style", u"background:url('')"},
  };
  for (const bool web : {false, true}) {
    SCOPED_TRACE(web ? "web page" : "local page");
    auto doc = NewDocument();
    doc->CurrentFile = web ? String(u"http://127.0.0.1:9/dir/page.html") : path("page.html");
    doc->Parse(page);
    doc->SavetoLocalFile(Utf8ToString((dir / (web ? "web.html" : "local.html")).string()), heUTF8);
    auto copy = NewDocument();
    copy->LoadfromFile(Utf8ToString((dir / (web ? "web.html" : "local.html")).string()));
    auto original = NewDocument();
    original->Parse(page);
    for (const auto& c : cases) {
      SCOPED_TRACE(StringToUtf8(c.Id));
      auto find = [&](THtDocument& d) -> TElement* {
        for (THtNode* n = &d; n; n = n->NextNode())
          if (n->GetAttribute(u"id") == c.Id) return dynamic_cast<TElement*>(n);
        return nullptr;
      };
      ASSERT_TRUE(find(*copy) && find(*original));
      const String want = web ? String(c.Web) : find(*original)->GetAttribute(c.Attr);
      EXPECT_EQ(StringToUtf8(find(*copy)->GetAttribute(c.Attr)), StringToUtf8(want));
    }
    const String html = LoadFileToString(Utf8ToString((dir / (web ? "web.html" : "local.html")).string()));
    EXPECT_EQ(html.find(u"file:") == String::npos, web) << StringToUtf8(html);
    EXPECT_EQ(html.find(u"@import \"http://127.0.0.1:9/dir/local.css\"") != String::npos, web);
    EXPECT_EQ(html.find(u"url(http://127.0.0.1:9/dir/img/p.png)") != String::npos, web);
  }
}

// File systems take names of at most 255 bytes: a resource whose name is
// longer is copied under a shorter one, and two that shorten alike both
// keep their copies.
TEST_F(LocalFilesTest, ALocalCopyShortensLongNames) {
  const std::string stem(300, 'n');
  auto doc = NewDocument();
  doc->CurrentFile = path("page.html");
  const String longName = Utf8ToString(stem + "\xC3\xA9.css");
  doc->OnGetUrl = [&](THtDocument*, const String& Url, TElement*) { return u"/* " + Url.substr(Url.size() - 5) + u" */"; };
  doc->Parse(u"<link id=a rel=stylesheet href='" + longName + u"'><link id=b rel=stylesheet href='" + longName +
             u"?x'><p>x");
  doc->SavetoLocalFile(path("copy.html"), heUTF8);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "copy.html.files")) {
    names.push_back(entry.path().filename().string());
    EXPECT_LE(names.back().size(), 255u);
  }
  EXPECT_EQ(names.size(), 2u);
  for (const char16_t* id : {u"a", u"b"}) {
    TElement* e = nullptr;
    for (THtNode* n = doc.get(); n && !e; n = n->NextNode())
      if (n->GetAttribute(u"id") == id) e = dynamic_cast<TElement*>(n);
    ASSERT_TRUE(e);
    const String href = e->GetAttribute(u"href");
    EXPECT_TRUE(href.starts_with(u"copy.html.files/")) << StringToUtf8(href);
    EXPECT_TRUE(fs::exists(dir / StringToUtf8(href))) << StringToUtf8(href);
  }
}

// A frame showing a network address is a network page, also inside a local
// page: its own resources are not looked up on the disk.
TEST_F(LocalFilesTest, AFrameFromTheNetworkInALocalPageIsANetworkPage) {
  const String remote = u"http://127.0.0.1:9/frame.html";
  const String sheet = path("secret.css");
  auto doc = NewDocument();
  doc->CurrentFile = path("page.html");
  // As the host answers: the network address by its server, any other name
  // from the disk relative to the asking page.
  doc->OnGetUrl = [&](THtDocument* Sender, const String& Url, TElement*) {
    if (Url == remote) return u"<link rel=stylesheet href='" + sheet + u"'><p>x";
    return THtGlobal::ResolveFileURL(Sender ? Sender->CurrentFile : String(), Url);
  };
  doc->Parse(u"<link rel=stylesheet href='secret.css'><iframe src='" + remote + u"'></iframe>");
  doc->CalcSize(800, 600);
  EXPECT_NE(doc->Styles->AsString().find(u"leaked"), String::npos);  // the local page's own
  TIFrameElement* frame = nullptr;
  for (THtNode* n = doc.get(); n && !frame; n = n->NextNode()) frame = dynamic_cast<TIFrameElement*>(n);
  ASSERT_TRUE(frame && frame->NestedDocument());
  EXPECT_EQ(StringToUtf8(frame->NestedDocument()->CurrentFile), StringToUtf8(remote));
  EXPECT_EQ(frame->NestedDocument()->Styles->AsString().find(u"leaked"), String::npos);
}

// A device is never read and a pipe never opened for a font; a web page
// names no local font at all. Bounded by the test's own clock: a device read
// for ever or a pipe waiting for a writer would never return.
TEST_F(LocalFilesTest, FontFilesAreRegularFilesOfALocalPage) {
  fs::copy_file(ahem(), dir / "ahem.ttf");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const struct {
    String Base;
    String Src;
    bool Loads;
  } cases[] = {
      {path("page.html"), u"ahem.ttf", true},
      {path("page.html"), path("ahem.ttf"), true},
      {path("page.html"), u"/dev/zero", false},
      {path("page.html"), u"/dev/urandom", false},
      {path("page.html"), u"pipe", false},
      {path("page.html"), u".", false},
      {u"http://127.0.0.1:9/page.html", path("ahem.ttf"), false},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Base + u" <- " + c.Src));
    const String family = Format(u"case%d", ++index);
    THtDocument doc(&THtCanvasGP::ClassType);
    doc.CurrentFile = c.Base;
    const auto start = std::chrono::steady_clock::now();
    doc.Parse(u"<style>@font-face{font-family:" + family + u"; src:url(" + c.Src + u")}</style><p>x");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(doc.WebFontLoaded(family), c.Loads);
  }
}

// A page's @font-face fonts are used by every back end, whatever the name
// inside the file, however the rule names its source: the file beside the
// page or in a folder under it, with or without format(), a quoted or a
// bare family name, or the font's bytes in a data: URL. A family whose
// source holds no font falls back to the next family of the list.
TEST_F(LocalFilesTest, WebFontsAreUsedWhateverTheirInsideName) {
  fs::create_directories(dir / "fonts");
  fs::copy_file(ahem(), dir / "headline.ttf");
  fs::copy_file(ahem(), dir / "fonts" / "headline.ttf");
  std::ofstream(dir / "broken.ttf") << "not a font";
  std::ifstream in(ahem(), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const String data = u"data:font/ttf;base64," + FastEncodeBase64(bytes.data(), bytes.size());
  const String rules = u"@font-face{font-family:\"A1\";src:url(\"fonts/headline.ttf\") format(\"truetype\")}"
                       u"@font-face{font-family:\"A2\";src:url(\"fonts/headline.ttf\")}"
                       u"@font-face{font-family:\"A3\";src:url(headline.ttf)}"
                       u"@font-face{font-family:A4;src:url('headline.ttf')}"
                       u"@font-face{font-family:A5;src:url(" + data + u")}"
                       u"@font-face{font-family:Broken;src:url(broken.ttf)}";
  for (const THtCanvasClass* backEnd : {static_cast<const THtCanvasClass*>(&THtCanvasGP::ClassType),
                                        static_cast<const THtCanvasClass*>(&THtCanvasGDI::ClassType),
                                        static_cast<const THtCanvasClass*>(&THtCanvasDX::ClassType)}) {
    THtDocument doc(backEnd);
    doc.CurrentFile = path("page.html");
    String body;
    for (const char16_t* family : {u"A1", u"A2", u"A3", u"A4", u"A5", u"Broken", u"Other"})
      body += String(u"<p id=") + family + u" style='font:20px " + family + u", serif'>XXXX</p>";
    doc.Parse(u"<style>" + rules + u"</style>" + body);
    for (const char16_t* family : {u"A1", u"A2", u"A3", u"A4", u"A5", u"Broken", u"Other"}) {
      SCOPED_TRACE(std::string(backEnd->ClassName()) + " " + StringToUtf8(family));
      auto* p = dynamic_cast<TElement*>(doc.GetElementbyId(family));
      ASSERT_NE(p, nullptr);
      THtFont* font = ElementStyleOf(p)->GetFont();
      ASSERT_NE(font, nullptr);
      const float width = backEnd->MeasureString(u"XXXX", font, THtTextStyle{}, 1, 1, -1);
      const bool ahem = StringView(family).substr(0, 1) == u"A";
      // Each Ahem glyph is one em wide; the serif's X is not.
      EXPECT_EQ(std::abs(width - 80) < 0.5f, ahem) << width;
    }
  }
}

const THtCanvasClass* const kBackEnds[] = {&THtCanvasGP::ClassType, &THtCanvasGDI::ClassType,
                                           &THtCanvasDX::ClassType};

// A page of the given @font-face rules with one paragraph per case: each
// draws a sample as wide as the system's regular or bold DejaVu Sans, on
// every back end.
struct TFaceCase {
  const char16_t* Family;
  const char16_t* Weight;
  bool Bold;  // drawn with the bold file
};

void expectFaceWidths(const String& Page, const String& Rules, const std::vector<TFaceCase>& Cases) {
  for (const THtCanvasClass* backEnd : kBackEnds) {
    THtDocument doc(backEnd);
    doc.CurrentFile = Page;
    String body = u"<p id=r style='font:20px \"DejaVu Sans\"'>x</p><p id=b style='font:bold 20px \"DejaVu Sans\"'>x</p>";
    int index = 0;
    for (const auto& c : Cases)
      body += Format(u"<p id=c%d style='font-family:%s;font-size:20px;font-weight:%s'>x</p>", index++, c.Family,
                     c.Weight);
    doc.Parse(u"<style>" + Rules + u"</style>" + body);
    auto width = [&](const String& Id) {
      auto* p = dynamic_cast<TElement*>(doc.GetElementbyId(Id));
      THtFont* font = p ? ElementStyleOf(p)->GetFont() : nullptr;
      return font ? backEnd->MeasureString(u"Wide words mmm", font, THtTextStyle{}, 1, 1, -1) : 0.0f;
    };
    const float regular = width(u"r"), bold = width(u"b");
    ASSERT_GT(bold - regular, 5) << backEnd->ClassName();
    index = 0;
    for (const auto& c : Cases) {
      SCOPED_TRACE(std::string(backEnd->ClassName()) + " " + StringToUtf8(c.Family) + " " + StringToUtf8(c.Weight));
      EXPECT_NEAR(width(Format(u"c%d", index++)), c.Bold ? bold : regular, 0.5f);
    }
  }
}

// A family's faces are told apart by the weight and style of their rules,
// never by the family written inside their files (every DejaVu Sans file
// calls itself so): a regular and a bold face of one family each draw
// their own weight, the nearest face serves a weight the family lacks, a
// face of one family never answers for another, and weight ranges count.
TEST_F(LocalFilesTest, WebFontFacesAreKeptByFamilyWeightAndStyle) {
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dir / "regular.ttf");
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", dir / "bold.ttf");
  const String rules = u"@font-face{font-family:Doc;src:url(regular.ttf)}"
                       u"@font-face{font-family:Doc;src:url(bold.ttf);font-weight:bold}"
                       u"@font-face{font-family:OnlyRegular;src:url(regular.ttf)}"
                       u"@font-face{font-family:OnlyBold;src:url(bold.ttf);font-weight:700}"
                       u"@font-face{font-family:Range;src:url(bold.ttf);font-weight:600 900}"
                       u"@font-face{font-family:Range;src:url(regular.ttf);font-weight:100 500}"
                       u"@font-face{font-family:Later;src:url(regular.ttf)}"
                       u"@font-face{font-family:Later;src:url(bold.ttf)}";  // the same descriptors: replaced
  const std::vector<TFaceCase> cases = {
      {u"Doc", u"normal", false},     {u"Doc", u"bold", true},          {u"OnlyRegular", u"normal", false},
      {u"OnlyRegular", u"bold", false}, {u"OnlyBold", u"normal", true},   {u"Range", u"normal", false},
      {u"Range", u"300", false},       {u"Range", u"bold", true},         {u"Later", u"normal", true},
  };
  expectFaceWidths(path("page.html"), rules, cases);
}

// A face's file: URL names its file by path, as an image's does, and a
// semi-bold 600 takes a family's bold face, 500 its regular one, as the
// browser's nearest face.
TEST_F(LocalFilesTest, WebFontFileUrlsLoadAndSemiBoldTakesTheBoldFace) {
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dir / "regular.ttf");
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", dir / "bold.ttf");
  const String fileUrl = u"file://" + path("bold.ttf");
  const String rules = u"@font-face{font-family:Doc;src:url(regular.ttf)}"
                       u"@font-face{font-family:Doc;src:url(bold.ttf);font-weight:bold}"
                       u"@font-face{font-family:ByUrl;src:url('" + fileUrl + u"')}";
  const std::vector<TFaceCase> cases = {
      {u"ByUrl", u"normal", true}, {u"Doc", u"600", true}, {u"Doc", u"500", false},
  };
  expectFaceWidths(path("page.html"), rules, cases);
}

}  // namespace
}  // namespace ht::testing
