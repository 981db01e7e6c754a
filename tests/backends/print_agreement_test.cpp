// The three back ends' recordings print alike: pages recorded landscape,
// landscape, portrait with a web font the recording carries (added with
// its bytes) print as the same sheets, in the same orientations, in that
// font, through the GDI+, GDI and Direct2D recording canvases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "backends/backends_startup.h"
#include "backends/dx_pages.h"
#include "backends/gdi_images.h"
#include "backends/gp_pages.h"
#include "platform/gdi/gdi_meta.h"
#include "platform/rtl/stream.h"

namespace ht {
namespace {

struct TSheet {
  bool Landscape;
  std::vector<std::string> Faces;  // the face of each text record
  bool operator==(const TSheet&) const = default;
};

void PrintTo(const TSheet& S, std::ostream* Os) {
  *Os << (S.Landscape ? "landscape" : "portrait");
  for (const std::string& f : S.Faces) *Os << " " << f;
}

class TSheetLog : public gdi::TPrintSink {
 public:
  bool Print(gdi::TPrintJob& Job) override {
    ++Jobs;
    for (auto& p : Job.Pages) {
      TSheet s{p.Orientation == gdi::poLandscape, {}};
      gdi::EnumEnhMetaFile(nullptr, p.Meta.get(), [&](gdi::HENHMETAFILE, gdi::TMetaRecord& r) {
        if (r.Text && r.Text->Face) {
          s.Faces.push_back(StringToUtf8(r.Text->Face->FamilyName()));
        }
        return 1;
      });
      Sheets.push_back(s);
    }
    return true;
  }
  int Jobs = 0;
  std::vector<TSheet> Sheets;
};

std::vector<uint8_t> ahemBytes() {
  const char* src = std::getenv("TARNWICK_SOURCE_DIR");
  std::ifstream in(std::string(src && *src ? src : ".") + "/tests/data/fonts/ahem.ttf", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class PrintAgreement : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtBackendsInitialize(); }
  static void TearDownTestSuite() { HtBackendsFinalize(); }
  void SetUp() override {
    Log = std::make_shared<TSheetLog>();
    gdi::SetPrintSink(Log);
  }
  void TearDown() override { gdi::SetPrintSink(nullptr); }

  // Records three pages (landscape, landscape, portrait) of "XX" in Ahem,
  // a font only the recording's collection holds, and prints them.
  std::vector<TSheet> PrintThrough(THtMetaCanvas& Mc) {
    Log->Sheets.clear();
    Log->Jobs = 0;
    std::unique_ptr<THtFontCollection> fonts = Mc.ClassRefOf()->CreateFontCollection();
    fonts->KeepFontData = true;
    const std::vector<uint8_t> bytes = ahemBytes();
    TMemoryStream stream(bytes.data(), bytes.size());
    fonts->AddFontStream(u"Ahem", stream);
    Mc.SetFontCollection(fonts.get());
    THtTextStyle style;
    style.Color = 0xFF000000u;
    Mc.BeginPaging(297, 210, 96);
    for (int i = 0; i < 3; ++i) {
      if (i) Mc.NewPage(i == 2 ? coPortrait : coDefault);
      THtFont* font = fonts->GetFont(u"Ahem", 20, THtFontStyles{});
      Mc.DrawString(u"XX", TRectF{10, 10, 200, 40}, font, style, 1, -1);
    }
    Mc.EndPaging();
    EXPECT_TRUE(Mc.Print(nullptr, u""));
    Mc.SetFontCollection(nullptr);
    return Log->Sheets;
  }
  std::shared_ptr<TSheetLog> Log;
};

TEST_F(PrintAgreement, SameSheetsOrientationsAndFonts) {
  const TSheet landscape{true, {"Ahem"}}, portrait{false, {"Ahem"}};
  const std::vector<TSheet> expected{landscape, landscape, portrait};
  {
    THtMetaCanvasGP gp;
    EXPECT_EQ(PrintThrough(gp), expected) << "GDI+";
  }
  {
    THtMetaCanvasGDI gdiCanvas;
    EXPECT_EQ(PrintThrough(gdiCanvas), expected) << "GDI";
  }
  {
    THtMetaCanvasDX dx;
    EXPECT_EQ(PrintThrough(dx), expected) << "Direct2D";
  }
}

}  // namespace
}  // namespace ht
