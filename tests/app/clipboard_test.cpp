// The clipboard class on the virtual X server: what SetHTML offers and
// reads back, the formats that make an image, images joining this
// program's own content, and another program reading the copy.
#include "host/clipboard.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/window_fixture.h"
#include "canvas/canvas.h"
#include "canvas/image.h"
#include "host/clipboard_blocks.h"
#include "platform/core/core_image.h"
#include "platform/rtl/rtl_errors.h"
#include "platform/ui/clipboard.h"

namespace ht::testing {
namespace {

// Built from the byte range, so zero bytes inside or at the end of a block survive into the
// comparison.
std::string bytesText(const THtBytes& B) { return std::string(B.begin(), B.end()); }

// Emptying comes before the new blocks are set, so nothing from an earlier copy is left beside
// them. An empty list simply clears the clipboard.
void offer(const std::vector<std::pair<unsigned, std::string>>& Blocks) {
  ui::TClipboardScope scope;
  ui::EmptyClipboard();
  for (const auto& [format, bytes] : Blocks) ui::SetClipboardData(format, THtBytes(bytes.begin(), bytes.end()));
  scope.Close();
}

unsigned fmt(const char16_t* Name) { return ui::RegisterClipboardFormat(Name); }

class ClipboardTest : public WindowTest {
 protected:
  void TearDown() override {
    // The clipboard outlasts a single test, so it is cleared here to keep one test's blocks from
    // reaching the next.
    offer({});
    WindowTest::TearDown();
  }
};

TEST_F(ClipboardTest, SetHTMLWritesTheHtmlFormatAndBothTexts) {
  THtClipboard::SetHTML(u"<p>caf\u00e9</p>", u"line one\r\nline two", u"/tmp/a b.html");
  ASSERT_TRUE(THtClipboard::HasHTML());
  // GetHTML returns the whole HTML Format text, header included, and not just the markup that was
  // passed in.
  EXPECT_EQ(THtClipboard::GetHTML(), Utf8ToString(HTMLClipboardText(u"<p>caf\u00e9</p>", u"/tmp/a b.html")));
  EXPECT_EQ(THtClipboard::GetHTML().substr(0, 11), u"Version:0.9");
  // The Unicode copy ends with a line break, the 8-bit one does not.
  EXPECT_EQ(THtClipboard::GetText(), u"line one\r\nline two\r\n");
  // The length is explicit because the block ends in a zero byte that a plain literal would lose:
  // 8 + 2 + 8 characters and the zero make 19.
  EXPECT_EQ(bytesText(ui::GetClipboardData(ui::CF_TEXT)), std::string("line one\r\nline two\0", 19));
  // The text/html block is the bare markup in UTF-8, with neither the header nor a closing zero.
  EXPECT_EQ(bytesText(ui::GetClipboardData(fmt(u"text/html"))), "<p>caf\xc3\xa9</p>");
  EXPECT_FALSE(THtClipboard::HasImage());
  EXPECT_FALSE(THtClipboard::HasEMF());
  EXPECT_TRUE(THtClipboard::GetEMF().empty());
}

TEST_F(ClipboardTest, EmptyPartsAreLeftOut) {
  THtClipboard::SetHTML(u"", u"only text", u"");
  EXPECT_FALSE(THtClipboard::HasHTML());
  EXPECT_EQ(THtClipboard::GetHTML(), u"");
  // A single line comes back unchanged, without the line break that the two-line text in the test
  // above gains.
  EXPECT_EQ(THtClipboard::GetText(), u"only text");
  // A second SetHTML replaces the first copy, so the earlier text must be gone too.
  THtClipboard::SetHTML(u"<b>only html</b>", u"", u"");
  EXPECT_TRUE(THtClipboard::HasHTML());
  EXPECT_FALSE(THtClipboard::HasText());
  EXPECT_EQ(THtClipboard::GetText(), u"");
}

TEST_F(ClipboardTest, RichTextWithAPictureIsNoImage) {
  // Only the signature is real, and what follows cannot be decoded. HasImage and GetImage must
  // therefore work from the offered formats and raw bytes.
  const std::string png = "\x89PNG\r\n\x1a\npicture";
  offer({{fmt(u"PNG"), png}, {fmt(u"Rich Text Format"), "{\\rtf1 x}"}});
  EXPECT_TRUE(THtClipboard::HasRTF());
  EXPECT_EQ(THtClipboard::GetRTF(), u"{\\rtf1 x}");
  EXPECT_FALSE(THtClipboard::HasImage());
  // This offer drops the rich text, and with no RTF beside it the picture counts as an image.
  offer({{fmt(u"image/png"), png}, {fmt(u"application/mathml+xml"), "<math/>"}});
  EXPECT_TRUE(THtClipboard::HasImage());
  EXPECT_EQ(bytesText(THtClipboard::GetImage()), png);
  EXPECT_EQ(THtClipboard::GetMathML(), u"<math/>");
}

TEST_F(ClipboardTest, ForeignBlocksReadSafely) {
  // An HTML Format block without a zero byte, a lying bitmap, empty blocks.
  THtBytes dib(40, 0);
  // The first field of a bitmap info header is its own size, 40. Fields are little-endian, so the
  // width bytes below read 0x7FFFFFFF, while the height is 1 and the depth 32 bits.
  dib[0] = 40;
  dib[4] = 0xFF, dib[5] = 0xFF, dib[6] = 0xFF, dib[7] = 0x7F;  // a width past the block
  dib[8] = 1;
  dib[14] = 32;
  // The file header is 14 bytes, "BM" and 12 zeros, which with the 40-byte info header gives the
  // 54 expected below. There are no pixel bytes at all.
  std::string bmp = "BM" + std::string(12, '\0') + std::string(dib.begin(), dib.end());
  offer({{fmt(u"HTML Format"), "Version:0.9 no end"}, {ui::CF_BITMAP, bmp}, {fmt(u"GIF"), ""}});
  // Without a zero byte the text runs to the end of the block.
  EXPECT_EQ(THtClipboard::GetHTML(), u"Version:0.9 no end");
  EXPECT_EQ(THtClipboard::GetBitmap().size(), 54u);
  EXPECT_TRUE(THtClipboard::GetImage().empty());
  offer({});
  EXPECT_FALSE(THtClipboard::HasText());
  EXPECT_TRUE(THtClipboard::GetBitmap().empty());
  EXPECT_TRUE(THtClipboard::GetImage().empty());
}

TEST_F(ClipboardTest, ImagesJoinThisProgramsContent) {
  // A 1 x 1 BMP file: the bitmap read back is the same file.
  const std::vector<uint8_t> file = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0,
                                     1,   0,   0,  0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0,
                                     0,   0,   0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 255, 0, 0, 0};
  // The file is 58 bytes: 14 of file header, 40 of info header and one row of a 24-bit pixel,
  // whose 3 bytes are padded to 4.
  std::unique_ptr<THtImage> image = HtDefaultCanvasClass->ImageClass()->CreateFromBytes(file);
  ASSERT_TRUE(image->IsLoaded());
  ASSERT_EQ(image->Kind, hikBMP);
  THtClipboard::SetHTML(u"<i>x</i>", u"x", u"");
  // SetImage has to follow SetHTML: it adds to the content already there, whereas SetHTML starts
  // afresh.
  THtClipboard::SetImage(image.get());
  EXPECT_TRUE(THtClipboard::HasHTML());
  EXPECT_TRUE(THtClipboard::HasImage());
  EXPECT_EQ(THtClipboard::GetBitmap(), THtBytes(file.begin(), file.end()));
}

TEST_F(ClipboardTest, FailuresRaiseTheErrorNumber) {
  ui::OpenClipboard();
  // Caught by hand rather than with EXPECT_THROW, because the message must also carry the error
  // number.
  try {
    ui::OpenClipboard();
    ADD_FAILURE() << "opened twice";
  } catch (const EOSError& e) {
    EXPECT_NE(String(e.Message()).find(u"Code: 5"), String::npos);
  }
  // The refused second open leaves the first in force, so this close succeeds and only the next
  // one throws.
  ui::CloseClipboard();
  EXPECT_THROW(ui::CloseClipboard(), EOSError);
}

TEST_F(ClipboardTest, AnotherProgramReadsTheCopyAsHtmlAndText) {
  THtClipboard::SetHTML(u"<p>caf\u00e9</p>", u"caf\u00e9", u"");
  // The process id in the name keeps test runs going on at the same time from sharing a file.
  const std::filesystem::path out = std::filesystem::temp_directory_path() / ("tarnwick_clipboard_read_" + std::to_string(getpid()));
  for (const char* target : {"text/html", "UTF8_STRING"}) {
    // Removed before each target, so a reader that writes nothing cannot pass on the previous
    // target's output.
    std::filesystem::remove(out);
    gchar* argv[] = {const_cast<gchar*>(CLIPBOARD_READER), const_cast<gchar*>(target),
                     const_cast<gchar*>(out.c_str()), nullptr};
    // Under AddressSanitizer a leak report at exit would make the reader's status nonzero and fail
    // the check below. The setting goes into a copy of the environment, so this process keeps its
    // own.
    gchar** env = g_environ_setenv(g_get_environ(), "ASAN_OPTIONS", "detect_leaks=0", TRUE);
    GPid pid = 0;
    // The child must not be reaped by GLib itself, or the watch below could not collect its exit
    // status.
    ASSERT_TRUE(g_spawn_async(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr));
    g_strfreev(env);
    // The value -1 means still running. The watch callback overwrites it from the main loop, which
    // ends the wait below.
    int status = -1;
    // The reader asks this process, so the main loop must run meanwhile. It is
    // a whole program starting up, which takes a while on a busy machine.
    g_child_watch_add(pid, [](GPid P, gint S, gpointer Status) {
      *static_cast<int*>(Status) = S;
      g_spawn_close_pid(P);
    }, &status);
    ASSERT_TRUE(RunUntil([&] { return status != -1; }, std::chrono::seconds(60)));
    ASSERT_EQ(status, 0) << target;
    std::ifstream in(out, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), std::string(target) == "text/html" ? "<p>caf\xc3\xa9</p>" : "caf\xc3\xa9") << target;
  }
  std::filesystem::remove(out);
}

}  // namespace
}  // namespace ht::testing
