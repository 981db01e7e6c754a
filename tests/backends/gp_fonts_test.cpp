#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "backends/gp_test_fixture.h"

namespace ht::testing {
namespace {

using GPFonts = GPCanvasTest;

TEST_F(GPFonts, SystemFontMetrics) {
  struct Case {
    const char16_t* family;
    const char16_t* realName;
    bool fixed;
  } cases[] = {
      {u"Arial", u"Arial", false},
      {u"Courier New", u"Courier New", true},
      {u"sans-serif", u"Arial", false},
      {u"Helvetica", u"Arial", false},  // not installed: falls back
  };
  for (const auto& c : cases) {
    THtFontGP* f = Font(c.family, 20);
    EXPECT_EQ(f->RealName, c.realName) << StringToUtf8(c.family);
    EXPECT_EQ(f->Fixed, c.fixed) << StringToUtf8(c.family);
    EXPECT_FALSE(f->Custom);
    EXPECT_FLOAT_EQ(f->FixedCharWidth, f->SpaceWidth);
  }
  THtFontGP* arial = Font(u"Arial", 20);
  EXPECT_NEAR(arial->LineHeight, 20.0f * 2355 / 2048, 1e-3);
  EXPECT_NEAR(arial->Ascent, arial->LineHeight * 1854 / 2288, 1e-3);
  EXPECT_NEAR(arial->Ascent + arial->Descent, arial->LineHeight, 1e-3);
  EXPECT_NEAR(arial->SpaceWidth, 20 * 278 / 1000.0f, 1e-4);  // the space: 278 at 1000 units
  EXPECT_FLOAT_EQ(arial->Size(), 15);
  EXPECT_FLOAT_EQ(arial->UnderlinePosition, arial->Descent / 2 - 1 / 2.0f);
  EXPECT_FLOAT_EQ(arial->StrikeoutPosition, arial->Ascent * 0.7f - arial->Ascent);
  EXPECT_FLOAT_EQ(arial->MinCharWidth, 4);  // "i" at 20 px
  EXPECT_EQ(std::ceil(Font(u"Courier New", 20)->Ascent), Font(u"Courier New", 20)->Ascent);
  // A tiny font still has an em of one pixel.
  EXPECT_FLOAT_EQ(Font(u"Arial", 0.5f)->Font->GetSize(), 1);
}

TEST_F(GPFonts, StyleChangesRealiseOnlyWhenTheFaceChanges) {
  THtFontGP* f = Font(u"Arial", 20);
  gdiplus::Font* before = f->Font.get();
  f->SetStyle({hfsUnderline});
  EXPECT_EQ(f->Font.get(), before);
  f->SetStyle({hfsBold});
  EXPECT_NE(f->Font.get(), before);
  EXPECT_EQ(f->Font->GetStyle(), gdiplus::FontStyleBold);
  f->AddWidth(u"abc", 12);
  f->SetScale(1.00001f);
  float w;
  EXPECT_TRUE(f->GetWidth(u"abc", 1, 3, w));
  f->SetScale(2);
  EXPECT_FALSE(f->GetWidth(u"abc", 1, 3, w));
}

// Words are measured once and then answered from the font's width cache:
// every later answer must be the one a fresh measure would give.
TEST_F(GPFonts, RepeatedMeasuresAgreeWithAFreshMeasure) {
  THtFontGP* f = Font(u"Arial", 20);
  const float plain = Measure(u"Wave", f);
  ASSERT_GT(plain, 0);
  THtTextStyle spaced;
  spaced.LetterSpacing = 2;
  THtTextStyle rtl;
  rtl.RTL = true;
  struct Case {
    const char* what;
    StringView text;
    int first, length;
    const THtTextStyle& style;
    float expected;
  } cases[] = {
      {"again", u"Wave", 1, -1, THtTextStyle{}, plain},
      {"inside a longer text", u"a Wave b", 3, 4, THtTextStyle{}, plain},
      {"with letter spacing", u"Wave", 1, -1, spaced, plain + 2 * 4},
      {"plain after spacing", u"Wave", 1, -1, THtTextStyle{}, plain},
      {"right to left", u"Wave", 1, -1, rtl, plain},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(Measure(c.text, f, c.first, c.length, c.style), c.expected) << c.what;

  // Another face (bold) realised in the same font object measures anew.
  f->SetStyle({hfsBold});
  auto fresh = THtCanvasGP::ClassType.CreateFontCollection();
  const float bold = Measure(u"Wave", fresh->GetFont(u"Arial", 20, {hfsBold}));
  EXPECT_NE(bold, plain);
  EXPECT_FLOAT_EQ(Measure(u"Wave", f), bold);
}

// Fonts are shared by every document of the process: one thread measures
// words while another rescales the same font, as a paint pass on another
// thread does. Under ThreadSanitizer any unguarded use of the width cache
// shows as a race; every width must still be the font's.
TEST_F(GPFonts, MeasuresWhileAnotherThreadRescales) {
  THtFontGP* f = Font(u"Arial", 20);
  const std::vector<String> words{u"Wave", u"lorem", u"ipsum", u"dolor", u"sit", u"amet"};
  std::vector<float> widths;
  for (const String& w : words) widths.push_back(Measure(w, f));
  std::atomic<bool> stop{false};
  std::thread painter([&] {
    for (int i = 0; !stop.load(); ++i) f->SetScale(i % 2 ? 1.5f : 1.0f);
  });
  int wrong = 0;
  for (int round = 0; round < 2000; ++round)
    for (size_t i = 0; i < words.size(); ++i)
      if (Measure(words[i], f) != widths[i]) ++wrong;
  stop = true;
  painter.join();
  EXPECT_EQ(wrong, 0);
}

// Each thread keeps the widths it measured: a face realised anew on one
// thread must not leave another thread answering with the old face's width,
// and a thread that has measured nothing yet measures the current face.
TEST_F(GPFonts, ANewFaceReachesEveryThreadsWidths) {
  THtFontGP* f = Font(u"Arial", 20);
  const float plain = Measure(u"Wave", f);
  auto fresh = THtCanvasGP::ClassType.CreateFontCollection();
  const float bold = Measure(u"Wave", fresh->GetFont(u"Arial", 20, {hfsBold}));
  ASSERT_NE(bold, plain);
  float other = 0;
  std::thread([&] { other = Measure(u"Wave", f); }).join();
  EXPECT_FLOAT_EQ(other, plain);
  std::thread([&] { f->SetStyle({hfsBold}); }).join();
  EXPECT_FLOAT_EQ(Measure(u"Wave", f), bold);
  std::thread([&] { other = Measure(u"Wave", f); }).join();
  EXPECT_FLOAT_EQ(other, bold);
}

TEST_F(GPFonts, WebFontsFromStreams) {
  auto bytes = AhemBytes();
  auto* coll = static_cast<THtGPFontCollection*>(Fonts.get());
  TMemoryStream s(bytes.data(), bytes.size());
  coll->AddFontStream(u"Ahem", s);
  coll->AddFontStream(u"AHEM", s);  // known under another case: ignored
  ASSERT_NE(coll->PrivateFonts(), nullptr);
  EXPECT_EQ(coll->PrivateFonts()->FontNames.size(), 1u);
  EXPECT_EQ(coll->PrivateFonts()->Fonts.GetFamilyCount(), 1);
  THtFontGP* f = Font(u"Ahem", 20);
  EXPECT_TRUE(f->Custom);
  EXPECT_FALSE(f->Fixed);
  EXPECT_FLOAT_EQ(f->MinCharWidth, 20 / 3.0f);
  EXPECT_FLOAT_EQ(Measure(u"XXXX", f), 80);  // shaped with the same face
  // The name inside the file decides: added as "Other", it is not found and
  // realises as a system font of that name, which falls back to Arial.
  TMemoryStream again(bytes.data(), bytes.size());
  coll->AddFontStream(u"Other", again);
  EXPECT_EQ(coll->PrivateFonts()->GetFont(u"Other"), nullptr);
  EXPECT_EQ(Font(u"Other", 20)->RealName, u"Arial");
  // Garbage bytes leave the collection usable.
  std::vector<uint8_t> junk(200, 0x5A);
  TMemoryStream bad(junk.data(), junk.size());
  coll->AddFontStream(u"Broken", bad);
  EXPECT_EQ(Font(u"Broken", 20)->RealName, u"Arial");
  EXPECT_FLOAT_EQ(Measure(u"XXXX", Font(u"Ahem", 10)), 40);
}

TEST_F(GPFonts, FontDataTravelsToOtherCollections) {
  auto bytes = AhemBytes();
  Fonts->KeepFontData = true;
  TMemoryStream s(bytes.data(), bytes.size());
  Fonts->AddFontStream(u"Ahem", s);
  auto other = THtCanvasGP::ClassType.CreateFontCollection();
  other->AddFontsFrom(Fonts.get());
  THtFont* f = other->GetFont(u"Ahem", 10, {});
  EXPECT_TRUE(f->Custom);
  THtCustomFont* cf = nullptr;
  ASSERT_TRUE(other->CustomFonts->TryGetValue(u"ahem", cf));
  EXPECT_TRUE(cf->FontData.empty());  // the copy does not keep bytes
  // Fonts from files are known to GDI too, so shaping and drawing agree.
  auto fromFile = THtCanvasGP::ClassType.CreateFontCollection();
  fromFile->AddFontFile(u"Ahem", Utf8ToString(SourceDir() + "/tests/data/fonts/ahem.ttf"));
  EXPECT_FLOAT_EQ(Measure(u"XX", fromFile->GetFont(u"Ahem", 10, {})), 20);
}

}  // namespace
}  // namespace ht::testing
