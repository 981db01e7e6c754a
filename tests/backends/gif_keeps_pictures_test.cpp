// Every optimisation and colour-table step keeps what an animation shows:
// on seeded random animations (global and local tables, transparency used
// and unused, every disposal, delays of 0), the composited pictures of the
// file written after the step are those of the file before it, and giflib
// reads the written frames as the codec does. The background colour keeps
// its colour when the tables are sorted, pruned or rebuilt.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "backends/gif_image.h"
#include "gif_test_util.h"

namespace ht {
namespace {

using giftest::Load;
using giftest::Save;

// Each composited picture (as colours) with its stored delay; a picture
// shown again straight away adds its delay to the one before.
struct TShown {
  std::vector<uint32_t> Picture;
  uint32_t Delay;
  bool operator==(const TShown&) const = default;
};

std::vector<TShown> shown(const std::vector<uint8_t>& Bytes) {
  THtGifImage image;
  EXPECT_EQ(Load(image, Bytes), "");
  std::vector<TShown> out;
  TGIFImageList& frames = image.Frames();
  for (int32_t i = 0; i < frames.Count(); ++i) {
    image.SetFrameIndex(i);
    TGifBitmap* b = image.Bitmap();
    std::vector<uint32_t> picture;
    for (int32_t y = 0; b && y < b->Height(); ++y) {
      const uint8_t* row = b->ScanLine(y);
      for (int32_t x = 0; x < b->Width(); ++x) {
        uint32_t c = 0;
        if (b->PixelFormat() == gpf32bit) {
          std::memcpy(&c, row + size_t(x) * 4, 4);
        } else if (b->PixelFormat() == gpf8bit) {
          // One frame: its palette's colour, nothing where it is clear.
          const uint8_t v = row[x];
          const TGIFPalette& pal = b->Palette();
          if (!(b->Transparent() && v == b->TransparentIndex) && v < pal.size())
            c = 0xFF000000u | GifColorValue(pal[v]);
        }
        picture.push_back(c);
      }
    }
    const TGIFGraphicControlExtension* g = frames.Frames(i)->GraphicControlExtension();
    const uint32_t delay = frames.Count() > 1 && g ? g->Delay() : 0;
    if (!out.empty() && out.back().Picture == picture)
      out.back().Delay += delay;
    else
      out.push_back(TShown{std::move(picture), delay});
  }
  return out;
}

// giflib reads the frames the codec reads.
void expectGiflibAgrees(const std::vector<uint8_t>& Bytes) {
  THtGifImage image;
  ASSERT_EQ(Load(image, Bytes), "");
  const giftest::RefImage ref = giftest::GiflibDecode(Bytes);
  ASSERT_TRUE(ref.Ok);
  ASSERT_EQ(int(ref.Frames.size()), image.Frames().Count());
  for (int32_t i = 0; i < image.Frames().Count(); ++i) {
    const THtGIFFrame* f = image.Frames().Frames(i);
    EXPECT_EQ(ref.Frames[size_t(i)].Pixels, f->Data()) << i;
    EXPECT_EQ(ref.Frames[size_t(i)].Left, f->Left()) << i;
    EXPECT_EQ(ref.Frames[size_t(i)].Width, f->Width()) << i;
  }
}

// The background colour giflib reads from a file, as 0xRRGGBB; -1 without
// a global table.
long giflibBackground(const std::vector<uint8_t>& Bytes) {
  struct Source {
    const std::vector<uint8_t>* Data;
    size_t Pos;
  } src{&Bytes, 0};
  auto reader = [](GifFileType* gif, GifByteType* buf, int n) -> int {
    auto* s = static_cast<Source*>(gif->UserData);
    const int avail = int(std::min<size_t>(size_t(n), s->Data->size() - s->Pos));
    std::copy_n(s->Data->data() + s->Pos, avail, buf);
    s->Pos += size_t(avail);
    return avail;
  };
  int error = 0;
  GifFileType* gif = DGifOpen(&src, reader, &error);
  if (!gif) return -2;
  long color = -1;
  if (gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
    const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
    color = long(c.Red) << 16 | long(c.Green) << 8 | c.Blue;
  }
  DGifCloseFile(gif, &error);
  return color;
}

// A seeded random animation of small frames.
std::vector<uint8_t> randomAnimation(unsigned Seed) {
  std::mt19937 rng(Seed);
  auto pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(rng); };
  THtGifImage image;
  const int w = pick(4, 14), h = pick(4, 12);
  image.SetWidth(w);
  image.SetHeight(h);
  const bool global = pick(0, 1) != 0;
  if (global)
    for (int i = pick(2, 8); i > 0; --i) image.GlobalColorTable().Add(uint32_t(rng()) & 0xFFFFFF);
  if (global) image.SetBackgroundColorIndex(uint8_t(pick(0, image.GlobalColorTable().Count() - 1)));
  for (int n = pick(2, 7); n > 0; --n) {
    auto* f = new THtGIFFrame(&image);
    const bool full = pick(0, 2) == 0;
    const int fw = full ? w : pick(1, w), fh = full ? h : pick(1, h);
    f->SetBounds(full ? 0 : pick(0, w - fw), full ? 0 : pick(0, h - fh), fw, fh);
    if (!global || pick(0, 3) == 0)
      for (int i = pick(2, 6); i > 0; --i) f->ColorTable().Add(uint32_t(rng()) & 0xFFFFFF);
    const int colors = f->ActiveColorTable().Count();
    // Runs of one colour and repeats of the frame before, so that merging
    // and cropping find something to do.
    const int fill = pick(0, colors - 1);
    for (uint8_t& v : f->Data()) v = uint8_t(pick(0, 3) == 0 ? pick(0, colors - 1) : fill);
    auto* g = new TGIFGraphicControlExtension(f);
    g->SetDisposal(pick(0, 3));
    g->SetDelay(uint16_t(pick(0, 2) == 0 ? 0 : pick(1, 20)));
    if (pick(0, 1)) {
      g->SetTransparentColorIndex(pick(0, colors - 1));
      g->SetPackedFields(uint8_t(g->PackedFields() | 1));
    }
  }
  return Save(image);
}

TEST(GifKeepsPictures, EveryOptimisationStepOnRandomAnimations) {
  const std::vector<std::pair<const char*, TGIFOptimizeOptions>> steps{
      {"color table", {ooColorTable}}, {"cleanup", {ooCleanup}}, {"merge", {ooMerge}},
      {"crop", {ooCrop}}, {"all", {ooColorTable, ooCleanup, ooMerge, ooCrop}}};
  for (unsigned seed = 1; seed <= 60; ++seed) {
    const std::vector<uint8_t> before = randomAnimation(seed);
    const std::vector<TShown> pictures = shown(before);
    for (const auto& [name, options] : steps) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", " + name);
      THtGifImage image;
      ASSERT_EQ(Load(image, before), "");
      image.Optimize(options);
      const std::vector<uint8_t> after = Save(image);
      EXPECT_TRUE(shown(after) == pictures);
      expectGiflibAgrees(after);
      EXPECT_EQ(giflibBackground(after), giflibBackground(before));
    }
  }
}

// Disposal to the background fills with the background colour only when
// the next frame is opaque, so a step that changes the next frame's
// transparency, or drops a frame between, changes the picture: local
// tables, a full-screen first frame disposed to the background, then a
// smaller frame.
TEST(GifKeepsPictures, StepsThatWouldChangeTheBackgroundFillAreNotTaken) {
  struct TCase {
    const char* Name;
    TGIFOptimizeOptions Options;
    bool EmptyFrameBetween;  // else the next frame flags an unused index
  };
  for (const TCase& c : {TCase{"cleanup", {ooCleanup}, false}, TCase{"crop", {ooCrop}, true},
                         TCase{"all", {ooColorTable, ooCleanup, ooMerge, ooCrop}, true}}) {
    SCOPED_TRACE(c.Name);
    THtGifImage image;
    image.SetWidth(4);
    image.SetHeight(4);
    auto frame = [&](int l, int t, int w, int h, uint8_t fill, int disposal, uint16_t delay, int transparent) {
      auto* f = new THtGIFFrame(&image);
      f->SetBounds(l, t, w, h);
      for (uint32_t col : {0x0000FFu, 0x00FF00u, 0xFF0000u}) f->ColorTable().Add(col);
      std::fill(f->Data().begin(), f->Data().end(), fill);
      auto* g = new TGIFGraphicControlExtension(f);
      g->SetDisposal(disposal);
      g->SetDelay(delay);
      if (transparent >= 0) {
        g->SetTransparentColorIndex(transparent);
        g->SetPackedFields(uint8_t(g->PackedFields() | 1));
      }
    };
    frame(0, 0, 4, 4, 0, fdmBackground, 5, -1);
    if (c.EmptyFrameBetween) {
      frame(0, 0, 4, 4, 2, fdmNoDisposal, 0, 2);  // fully transparent, no delay
      frame(1, 1, 2, 2, 1, fdmNoDisposal, 5, -1);
    } else {
      frame(1, 1, 2, 2, 1, fdmNoDisposal, 5, 2);  // flags index 2, which no pixel holds
    }
    const std::vector<uint8_t> before = Save(image);
    image.Optimize(c.Options);
    const std::vector<uint8_t> after = Save(image);
    EXPECT_TRUE(shown(after) == shown(before));
    expectGiflibAgrees(after);
  }
}

// Building one global table keeps the background's colour too (the
// pictures may change there: colours beyond 256 are merged).
TEST(GifKeepsPictures, BackgroundColourSurvivesTheTableSteps) {
  THtGifImage image;
  image.SetWidth(4);
  image.SetHeight(4);
  for (uint32_t c : {0x0000FFu, 0x0000AAu, 0x00BB00u, 0xFF0000u}) image.GlobalColorTable().Add(c);
  image.SetBackgroundColorIndex(1);  // 0xAA0000 as RGB: used by no pixel
  auto* f = new THtGIFFrame(&image);
  f->SetBounds(0, 0, 4, 4);
  for (size_t i = 0; i < f->Data().size(); ++i) f->Data()[i] = uint8_t(i % 3 == 0 ? 2 : 3);
  const std::vector<uint8_t> bytes = Save(image);
  ASSERT_EQ(giflibBackground(bytes), 0xAA0000);
  {
    THtGifImage a;
    ASSERT_EQ(Load(a, bytes), "");
    a.Optimize({ooColorTable});
    EXPECT_EQ(giflibBackground(Save(a)), 0xAA0000);
  }
  {
    THtGifImage b;
    ASSERT_EQ(Load(b, bytes), "");
    b.OptimizeColorTable();
    EXPECT_EQ(giflibBackground(Save(b)), 0xAA0000);
  }
}

}  // namespace
}  // namespace ht
