/*
 * Checks how a list of recorded drawing calls is written to bytes and rebuilt from them. Records
 * are added by hand or recorded by a fixture canvas; Saved turns the list into bytes, and Loaded
 * rebuilds it with the brush, pen, image and path classes that RecordPathCanvas names. The tests
 * then compare exact bytes, inspect the rebuilt records, or save once more and expect the same
 * result. Cut or damaged input has to end in EMetaStreamError, or load into records that save
 * stably.
 */
#include <algorithm>
#include <random>
#include "canvas/meta_stream.h"

#include <gtest/gtest.h>

#include "canvas/meta_canvas.h"
#include "canvas/meta_test_util.h"
#include "canvas/path_records.h"

namespace ht::testing {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Saved(THtMetaList& L) {
  TMemoryStream st;
  L.SavetoStream(st);
  return st.Data();
}

// One collection serves the whole run, so a font asked for while recording and the one found while
// loading can be compared by pointer.
THtFontCollection& Fonts() {
  static THtFontCollection fonts(&TTraceCanvas::ClassType, false);
  return fonts;
}

// The other back end, with paths kept as record lists so that they can be
// written again.
class TRecordPathCanvasClass : public TOtherCanvasClass {
 public:
  using TOtherCanvasClass::TOtherCanvasClass;
  const THtPathClass* PathClass() const override { return &THtCustomPath::ClassType; }
};
// The null last argument leaves this class without a creation function: it serves as the class
// reference handed to the loader, not for making canvases.
const TRecordPathCanvasClass RecordPathCanvas{"TRecordPathCanvas", &TOtherCanvas::ClassType, nullptr};

// An exception from the load passes through to the caller, and the unfinished list is freed on the
// way.
std::unique_ptr<THtMetaList> Loaded(const Bytes& B) {
  auto list = std::make_unique<THtMetaList>(true);
  TMemoryStream st(B.data(), B.size());
  list->LoadfromStream(st, &RecordPathCanvas, &Fonts());
  return list;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(MetaStream, ByteExactSamples) {
  THtMetaList empty(true);
  // An empty list is still four bytes, the 32-bit record count; a stream of no bytes at all is an
  // error, as TruncatedStreamsAreRejected shows at n = 0.
  EXPECT_EQ(Saved(empty), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(Loaded({0, 0, 0, 0})->Count(), 0);

  THtMetaList state(true);
  state.Add(std::make_unique<THtMetaStateRec>(true));
  // Count 1 in four bytes, lowest byte first, then the record code 6 in two bytes, then one byte
  // for the save flag.
  EXPECT_EQ(Saved(state), (Bytes{1, 0, 0, 0, 6, 0, 1}));

  THtMetaList matrix(true);
  matrix.Add(std::make_unique<THtMetaMatrixRec>(THtMatrixData()));
  const Bytes zeros8(8, 0);
  // After code 5 come six floats, 1 0 0 1 0 0 (1.0 is the bytes 00 00 80 3F), and a four-byte
  // matrix kind, here 0.
  EXPECT_EQ(Saved(matrix), Concat({{1, 0, 0, 0, 5, 0}, {0, 0, 0x80, 0x3F}, zeros8, {0, 0, 0x80, 0x3F}, zeros8,
                                   {0, 0, 0, 0}}));

  // A text of one character: its string is the count 1, then E9 00.
  TMetaFixtureCanvas meta;
  THtTextStyle style;
  style.Color = 0xFF000000;
  meta.DrawString(u"\u00E9", TRectF(), Fonts().GetFont(u"Arial", 16, {}), style, 1, -1);
  const Bytes text = Saved(*meta.List());
  EXPECT_EQ(Bytes(text.begin() + 4, text.begin() + 12), (Bytes{1, 0, 1, 0, 0, 0, 0xE9, 0}));
}

TEST(MetaStream, LinksAndShadowsAreCountedButNotRead) {
  THtMetaList list(true);
  THtPen pen(0xFF0000FF, 1);
  list.Add(std::make_unique<THtMetaLinkRec>(TRectF(0, 0, 1, 1), u"#a", false));
  list.Add(std::make_unique<THtMetaShadowRec>(nullptr, THtShadowProps()));
  list.Add(std::make_unique<THtMetaLineRec>(&pen, 1, 2, 3, 4));
  const Bytes b = Saved(list);
  // Link and shadow each leave a bare code 0 without fields, yet the count stays 3. The line's
  // code 3 follows directly, so the reader can step over both and return one record.
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 10), (Bytes{3, 0, 0, 0, 0, 0, 0, 0, 3, 0}));
  auto back = Loaded(b);
  ASSERT_EQ(back->Count(), 1);
  auto* line = dynamic_cast<THtMetaLineRec*>(back->GetRec(0));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->x2, 3);
  EXPECT_EQ(line->Pen->GetColor(), 0xFF0000FFu);
  // The pen was recorded as a plain THtPen; on loading, its class comes from the canvas class
  // passed to the loader.
  EXPECT_EQ(line->Pen->ClassRefOf(), &TOtherPen::ClassType);
}

TEST(MetaStream, PlainStrokeIsWrittenAsColourAndWidth) {
  TMetaFixtureCanvas meta;
  THtPen pen(0xFF102030, 1);
  meta.DrawRectangle(&pen, 1, 2, 3, 4);
  const Bytes b = Saved(*meta.List());
  // code, 6 floats, Rounded 0, Fill 0, has-pen 0, colour, 1.0
  ASSERT_EQ(b.size(), 4u + 2 + 24 + 3 + 8);
  // Offset 30 is 4 for the count, 2 for the code and 24 for the floats. The colour 0xFF102030 is
  // stored lowest byte first, as 30 20 10 FF.
  EXPECT_EQ(Bytes(b.begin() + 30, b.end()), (Bytes{0, 0, 0, 0x30, 0x20, 0x10, 0xFF, 0, 0, 0x80, 0x3F}));
  auto back = Loaded(b);
  auto* r = dynamic_cast<THtMetaRectRec*>(back->GetRec(0));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->Stroke);
  EXPECT_FALSE(r->Fill);
  TOtherCanvas other;
  back->Play(&other, 1);
  // The last two numbers are width and height: 1 + 3 and 2 + 4 give the far corner 4,6 of the
  // outline.
  EXPECT_EQ(other.Calls, (std::vector<std::string>{"DrawPath FF102030/1 [M 1,2 L 4,2 L 4,6 L 1,6 L 1,2] TOtherPen style0"}));
}

TEST(MetaStream, TextWithFillReadsBackAsPlainText) {
  TMetaFixtureCanvas meta;
  THtBrush fill(0xFF00FF00);
  THtTextStyle style;
  style.Color = 0xFF000000;
  style.Opacity = 0.75f;
  style.LetterSpacing = 1.5f;
  style.RTL = true;
  style.DecorationStyle = tsWavy;
  style.WritingMode = wmSidewaysLR;
  style.FontFeatures = u"kern";
  THtFont* font = Fonts().GetFont(u"Arial", 16, {hfsBold});
  meta.DrawStringEx(u"hello", TRectF(1, 2, 3, 4), font, style, {1, 2}, &fill, nullptr, 1, -1);
  auto back = Loaded(Saved(*meta.List()));
  ASSERT_EQ(back->Count(), 1);
  auto* t = back->GetRec(0);
  // The typeid comparison demands the exact type; a dynamic_cast would also accept a class derived
  // from THtMetaTextRec.
  ASSERT_EQ(typeid(*t), typeid(THtMetaTextRec));
  auto* text = static_cast<THtMetaTextRec*>(t);
  EXPECT_EQ(text->Text, u"hello");
  EXPECT_EQ(RectText(text->R), "1,2,3,4");
  EXPECT_EQ(text->Font, font);
  EXPECT_TRUE(text->FontStyle.Contains(hfsBold));
  EXPECT_EQ(text->TextStyle.Opacity, 0.75f);
  EXPECT_EQ(text->TextStyle.LetterSpacing, 1.5f);
  EXPECT_TRUE(text->TextStyle.RTL);
  EXPECT_EQ(text->TextStyle.DecorationStyle, tsWavy);
  EXPECT_EQ(text->TextStyle.WritingMode, wmSidewaysLR);
  EXPECT_EQ(text->TextStyle.FontFeatures, u"");
}

TEST(MetaStream, ImageBrushComesBackSolid) {
  THtMetaList list(true);
  THtBrush brush(0xFFABCDEF);
  // Only the kind is changed, so the brush still has its colour, which is what the loaded solid
  // brush must show.
  brush.Kind = hbImage;
  list.Add(std::make_unique<THtMetaEllipseRec>(0, 0, 4, 4, &brush, nullptr));
  auto back = Loaded(Saved(list));
  auto* e = dynamic_cast<THtMetaEllipseRec*>(back->GetRec(0));
  ASSERT_TRUE(e && e->Brush);
  EXPECT_EQ(e->Brush->Kind, hbSolid);
  EXPECT_EQ(e->Brush->GetColor(), 0xFFABCDEFu);
}

// A list with every kind of record the stream carries.
std::unique_ptr<THtMetaList> AllKinds(std::unique_ptr<TTestImage>& Image) {
  auto meta = std::make_unique<TMetaFixtureCanvas>();
  THtBrush solid(0xFFFF0000);
  THtBrush radial(1, 2, 3, 4, 5, 6, 7, THtMatrixData());
  radial.SetGradientColors({0, 0.5f}, {0xFF00FF00, 0x800000FF});
  THtBrush linear(TRectF(0, 0, 10, 10), 0, 0, 30, TRectF(1, 1, 9, 9));
  linear.SetGradientColors({0, 1}, {0xFF00FF00, 0xFF0000FF});
  THtPen dashed(0xFF0000FF, 2);
  dashed.SetDashes({4, 2});
  dashed.SetLineCap(lcRound);
  dashed.SetLineJoin(ljBevel);
  THtCustomPath path;
  path.MoveTo(0, 0);
  path.LineTo(10, 5);
  path.CloseFigure();
  path.SetFillModeWinding(true);
  THtTextStyle style;
  style.Color = 0xFF000000;
  // The caller owns the image. The tests declare its pointer before the list, so it is destroyed
  // after the records that were made from it.
  Image = TTestImage::Make(8, 6);

  meta->SaveState();
  meta->IntersectClip(TRectF(0, 0, 50, 50));
  meta->IntersectClip(&path);
  meta->TranslateTransform(3, 4);
  meta->DrawString(u"text", TRectF(0, 0, 30, 10), Fonts().GetFont(u"Arial", 12, {hfsItalic}), style, 1, -1);
  meta->FillPath(&radial, &path);
  meta->DrawPath(&dashed, &path);
  meta->DrawLine(&dashed, 1, 2, 3, 4);
  meta->DrawImage(Image.get(), TRectF(0, 0, 8, 6), 0.5f);
  meta->FillEllipse(&linear, 0, 0, 5, 5);
  meta->DrawEllipse(&dashed, 0, 0, 5, 5);
  meta->FillRectangle(&solid, 0, 0, 5, 5);
  meta->FillRoundRect(&linear, TRectF(0, 0, 5, 5), 1, 2);
  meta->DrawRectangle(&dashed, 0, 0, 5, 5);
  meta->RestoreState();
  // Detaching gives the list to the caller, so it outlives the fixture canvas, which is destroyed
  // on return.
  return meta->DetachList();
}

TEST(MetaStream, EveryKindSurvivesARoundTrip) {
  std::unique_ptr<TTestImage> image;
  auto list = AllKinds(image);
  const Bytes first = Saved(*list);
  auto back = Loaded(first);
  ASSERT_EQ(back->Count(), list->Count());
  // Record 5 is the FillPath with the radial brush, as the five calls before it in AllKinds give
  // one record each. Adding or moving calls there shifts this index.
  auto* path = dynamic_cast<THtMetaPathRec*>(back->GetRec(5));
  ASSERT_TRUE(path);
  EXPECT_EQ(StringToUtf8(PathAsString(path->Path.get())), "M0 0l10 5 z");
  EXPECT_TRUE(path->Path->FillModeWinding());
  EXPECT_EQ(path->Brush->Kind, hbRadial);
  // AllKinds sets two colours, at 0 and 0.5; three are expected here, with the last one repeated.
  EXPECT_EQ(path->Brush->GradientColors, (TCardinalArray{0xFF00FF00, 0x800000FF, 0x800000FF}));
  // Written again, the rebuilt records give the same bytes.
  EXPECT_EQ(Saved(*back), first);
}

TEST(MetaStream, TruncatedStreamsAreRejected) {
  std::unique_ptr<TTestImage> image;
  auto list = AllKinds(image);
  const Bytes full = Saved(*list);
  // Tries each proper prefix, from no bytes to one byte short, so a cut inside any field of any
  // record is covered.
  for (size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    auto target = std::make_unique<THtMetaList>(true);
    // The record added beforehand makes the count check catch two faults: a failed load that
    // clears the list would give 0, one that keeps part of its records more than 1.
    THtBrush keep(0);
    target->Add(std::make_unique<THtMetaRectRec>(0, 0, 1, 1, &keep, nullptr));
    TMemoryStream st(full.data(), n);
    EXPECT_THROW(target->LoadfromStream(st, &RecordPathCanvas, &Fonts()), EMetaStreamError);
    EXPECT_EQ(target->Count(), 1);  // nothing half-read is added
  }
}

TEST(MetaStream, DamagedStreamsAreRejected) {
  const Bytes zeros8(8, 0);
  // Each row breaks one field. The bytes FF FF FF 7F read as 2147483647, a size the few bytes
  // present cannot fill; the answer has to be EMetaStreamError, since a failed allocation or any
  // other exception type fails the test.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"count beyond the data", {0xFF, 0xFF, 0xFF, 0x7F, 6, 0, 1}},
      {"huge string", {1, 0, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"state byte 2", {1, 0, 0, 0, 6, 0, 2}},
      {"matrix kind 9", Concat({{1, 0, 0, 0, 5, 0}, zeros8, zeros8, zeros8, {9, 0, 0, 0}})},
      {"huge image", Concat({{1, 0, 0, 0, 4, 0}, zeros8, zeros8, zeros8, zeros8, {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0x7F}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(Loaded(c.bytes), EMetaStreamError);
  }
}

TEST(MetaStream, DamagedPathTextIsADamagedStream) {
  std::unique_ptr<TTestImage> image;
  auto list = AllKinds(image);
  Bytes bytes = Saved(*list);
  // The path's text, in whichever form the stream keeps strings.
  const std::string utf8 = "M0 0l10 5 z";
  std::string utf16;
  // For these ASCII characters UTF-16 with the low byte first is the character followed by a zero
  // byte, so overwriting the first byte of a match changes the M in both forms.
  for (char c : utf8) utf16 += std::string{c, '\0'};
  bool damaged = false;
  for (const std::string& form : {utf16, utf8}) {
    auto at = std::search(bytes.begin(), bytes.end(), form.begin(), form.end());
    if (at == bytes.end()) continue;
    *at = uint8_t('K');  // no such command
    damaged = true;
    break;
  }
  // Without this check, a change in how strings are stored would look like a loader that accepts
  // bad paths.
  ASSERT_TRUE(damaged);
  EXPECT_THROW(Loaded(bytes), EMetaStreamError);
}

// Dashes are kept in multiples of the pen's dash unit; reading them back
// must neither scale them by a width the pen does not divide by (a hairline's
// width, as damaged streams hold) nor round them on the way.
TEST(MetaStream, DashesOfAnyWidthSaveStably) {
  const struct {
    float Width;
    TSingleArray Dashes;  // in pixels
  } cases[] = {
      {2, {4, 2}},
      {3, {0.1f, 0.7f, 1.3f}},
      {0.1f, {0.3f, 0.7f}},
      {1e-5f, {2, 3}},   // below the hairline tolerance
      {2.4e-35f, {2, 3}},
      {0, {1, 1}},
      {-2, {1, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Width);
    THtPen pen(0xFF0000FF, c.Width);
    pen.SetDashes(c.Dashes);
    THtMetaList list(true);
    list.Add(std::make_unique<THtMetaLineRec>(&pen, 0, 0, 10, 10));
    const Bytes first = Saved(list);
    auto back = Loaded(first);
    // Compared exactly, without a tolerance: a dash that changes in its last bit between saving
    // and loading is just what this looks for.
    EXPECT_EQ(static_cast<THtMetaLineRec*>(back->GetRec(0))->Pen->Dashes, pen.Dashes);
    EXPECT_EQ(Saved(*back), first);
  }
}

// Oracle: a damaged stream either fails to load or loads into records that
// write the same bytes every time: save, load, save gives what the first save
// gave. Damage is a few bytes overwritten at seeded random places of a
// stream of every record kind; a failing seed is printed and can be kept as
// a row of DamagedStreamsAreRejected or of this table.
TEST(MetaStream, DamagedStreamsThatLoadSaveStably) {
  std::unique_ptr<TTestImage> image;
  auto list = AllKinds(image);
  const Bytes full = Saved(*list);
  int loaded = 0;
  for (uint32_t seed = 1; seed <= 1600; ++seed) {
    // A fresh generator per seed lets one failing seed be replayed alone. The raw output of
    // mt19937 is fixed by the standard, unlike that of the distributions, so taking remainders
    // gives the same damage with every library.
    std::mt19937 rng(seed);
    Bytes bytes = full;
    const int changes = 1 + int(rng() % 3);
    for (int i = 0; i < changes; ++i) {
      const size_t at = rng() % bytes.size();
      // Small numbers, all bits and single bit flips reach different checks.
      switch (rng() % 3) {
        case 0: bytes[at] = uint8_t(rng() % 8); break;
        case 1: bytes[at] = uint8_t(rng()); break;
        // Flipping a bit always changes the byte, while the two cases above may write the value
        // that was already there.
        default: bytes[at] ^= uint8_t(1u << (rng() % 8)); break;
      }
    }
    std::unique_ptr<THtMetaList> first;
    try {
      first = Loaded(bytes);
    } catch (const EMetaStreamError&) {
      // Only the stream's own error counts as a proper refusal; any other exception escapes the
      // loop and fails the test.
      continue;
    }
    ++loaded;
    // The reference is the first save, not the damaged bytes: loading may drop things, such as
    // records with unknown codes, so the input itself need not come back.
    const Bytes once = Saved(*first);
    std::unique_ptr<THtMetaList> second;
    // A throw here ends the whole test at this seed, while a difference in bytes is reported below
    // and the loop goes on.
    ASSERT_NO_THROW(second = Loaded(once)) << "seed " << seed;
    const Bytes twice = Saved(*second);
    if (twice != once) {
      // This form of mismatch takes both ends, so it stops at the shorter save when the lengths
      // differ.
      const auto at = std::mismatch(once.begin(), once.end(), twice.begin(), twice.end());
      ADD_FAILURE() << "seed " << seed << ": the second save differs from byte " << (at.first - once.begin())
                    << " of " << once.size() << " (first save " << twice.size() << " bytes again)";
    }
  }
  EXPECT_GT(loaded, 100);  // the damage must not all be caught at the start
}

TEST(MetaStream, UnknownCodesConsumeNoFields) {
  // Three records are announced: code 0x63, code 0, and code 6 with flag 0. If either of the first
  // two took more than its own two bytes, the state record would be read from the wrong place.
  auto back = Loaded({3, 0, 0, 0, 0x63, 0, 0, 0, 6, 0, 0});
  ASSERT_EQ(back->Count(), 1);
  EXPECT_FALSE(static_cast<THtMetaStateRec*>(back->GetRec(0))->Save);
}

}  // namespace
}  // namespace ht::testing
