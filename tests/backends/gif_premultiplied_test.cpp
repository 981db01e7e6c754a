// The core decoder hands out premultiplied frames, also where a frame's
// disposal left the background colour at alpha 0.
#include <gtest/gtest.h>

#include <vector>

#include "backends/backends_startup.h"
#include "platform/core/core_image.h"

namespace ht {
namespace {

// gifBytes writes only the low byte of each field, so positions and sizes must stay below 256;
// index must stay below 4, the palette's length.
struct TGifFrameSpec {
  int x, y, w, h, disposal;
  uint8_t index;  // one colour over the whole frame
};

// A GIF over the palette red, green, blue, black, written with literal
// codes only (a clear code every two), which every decoder reads.
std::vector<uint8_t> gifBytes(int W, int H, uint8_t Background, const std::vector<TGifFrameSpec>& Frames) {
  // The packed byte 0x91 announces a global table of four entries, so exactly twelve palette bytes
  // must follow the background index and the aspect byte.
  std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a', uint8_t(W), uint8_t(W >> 8), uint8_t(H), uint8_t(H >> 8),
                            0x91, Background, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
  for (const TGifFrameSpec& f : Frames) {
    // Bit 0 of the packed byte stays clear, so no palette index is transparent: alpha 0 in a
    // decoded frame can only come from disposal or from screen area left uncovered.
    const uint8_t gce[] = {0x21, 0xF9, 4, uint8_t(f.disposal << 2), 10, 0, 0, 0};
    b.insert(b.end(), gce, gce + sizeof gce);
    const uint8_t desc[] = {0x2C, uint8_t(f.x), 0, uint8_t(f.y), 0, uint8_t(f.w), 0, uint8_t(f.h), 0, 0, 2};
    b.insert(b.end(), desc, desc + sizeof desc);
    std::vector<uint8_t> data;
    uint32_t acc = 0;
    int bits = 0;
    // Codes are packed lowest bit first, three bits each. Two pixels of index 1 give the codes 4,
    // 1, 1, 5, which is 12 bits, and leave as the bytes 0x4C and 0x0A.
    auto put = [&](int code) {
      acc |= uint32_t(code) << bits;
      bits += 3;
      while (bits >= 8) data.push_back(uint8_t(acc)), acc >>= 8, bits -= 8;
    };
    for (int i = 0; i < f.w * f.h; ++i) {
      // Two pixels after a clear add just one table entry, number 6, so the code width stays at
      // three bits and put can keep it fixed.
      if (i % 2 == 0) put(4);  // clear
      put(f.index);
    }
    put(5);  // end
    if (bits) data.push_back(uint8_t(acc));
    // Image data goes out in sub-blocks of at most 255 bytes, each behind its length; a zero
    // length ends them.
    for (size_t i = 0; i < data.size(); i += 255) {
      const size_t n = std::min<size_t>(255, data.size() - i);
      b.push_back(uint8_t(n));
      b.insert(b.end(), data.begin() + std::ptrdiff_t(i), data.begin() + std::ptrdiff_t(i + n));
    }
    b.push_back(0);
  }
  b.push_back(0x3B);
  return b;
}

TEST(GifPremultiplied, DisposedAreasAreTransparentBlack) {
  HtBackendsInitialize();
  struct Case {
    const char* name;
    uint8_t background;
    std::vector<TGifFrameSpec> frames;
  } cases[] = {
      {"restore to background", 0, {{0, 0, 20, 10, 2, 1}, {0, 0, 5, 5, 0, 2}}},
      {"restore to previous", 0, {{0, 0, 20, 10, 3, 1}, {0, 0, 5, 5, 0, 2}}},
      {"partial frame restored", 3, {{2, 2, 10, 5, 2, 1}, {0, 0, 5, 5, 2, 2}, {10, 5, 5, 5, 0, 0}}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = gifBytes(20, 10, c.background, c.frames);
    core::TCoreImage img;
    ASSERT_TRUE(core::DecodeImage(bytes.data(), bytes.size(), img)) << c.name;
    ASSERT_EQ(img.Frames.size(), c.frames.size()) << c.name;
    core::TPixelBytes scratch;
    for (size_t f = 0; f < img.Frames.size(); ++f) {
      const uint8_t* bits = img.FramePixels(f, scratch);
      ASSERT_NE(bits, nullptr) << c.name << " frame " << f;
      for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x) {
          const uint8_t* p = bits + (size_t(y) * img.Width + x) * 4;
          // A premultiplied channel cannot exceed alpha, so at alpha 0 all three colours must be
          // 0; a red background kept there would fail.
          ASSERT_TRUE(p[0] <= p[3] && p[1] <= p[3] && p[2] <= p[3])
              << c.name << " frame " << f << " at " << x << "," << y << ": " << int(p[0]) << "," << int(p[1]) << ","
              << int(p[2]) << "," << int(p[3]);
        }
    }
  }
  // The blue square of the second frame is whole and opaque.
  const std::vector<uint8_t> bytes = gifBytes(20, 10, 0, cases[0].frames);
  core::TCoreImage img;
  ASSERT_TRUE(core::DecodeImage(bytes.data(), bytes.size(), img));
  core::TPixelBytes scratch;
  const uint8_t* bits = img.FramePixels(1, scratch);
  ASSERT_NE(bits, nullptr);
  // Pixel (2, 2) lies inside the 5 by 5 square; blue is byte 0 and alpha byte 3.
  const uint8_t* p = bits + (2 * size_t(img.Width) + 2) * 4;
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[3], 255);
}

TEST(GifPremultiplied, AStillFrameStandsAtItsPlaceOnTheScreen) {
  HtBackendsInitialize();
  const std::vector<uint8_t> bytes = gifBytes(20, 10, 0, {{10, 5, 5, 4, 0, 2}});
  core::TCoreImage img;
  ASSERT_TRUE(core::DecodeImage(bytes.data(), bytes.size(), img));
  ASSERT_EQ(img.Frames.size(), 1u);
  for (int y = 0; y < img.Height; ++y) {
    for (int x = 0; x < img.Width; ++x) {
      // The frame covers x 10 to 14 and y 5 to 8. Background index 0 is red, yet pixels outside
      // must have alpha 0.
      const bool inFrame = x >= 10 && x < 15 && y >= 5 && y < 9;
      const uint8_t* p = img.Row(0, y) + x * 4;
      ASSERT_EQ(p[3], inFrame ? 255 : 0) << x << "," << y;
      if (inFrame) {
        ASSERT_EQ(p[0], 255) << x << "," << y;  // blue
      }
    }
  }
}

}  // namespace
}  // namespace ht
