/*
 * Compares the PNG files WritePNG makes with those cairo writes from the same surface: both must
 * have the same colour type and read back to the same pixels. It also checks that a file which
 * can't be written completely is reported as a failure.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/core_surface.h"

namespace ht::core {
namespace {

// The colour type byte of a PNG file's header (2 RGB, 6 RGBA).
int colourType(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  // The 8-byte signature, the chunk's length and type (8), width and height (8) and the bit depth
  // (1) put the colour type at offset 25.
  char head[26] = {};
  in.read(head, sizeof head);
  // A missing or short file fails the read and gives -1, which matches no colour type.
  return in ? static_cast<unsigned char>(head[25]) : -1;
}

// Premultiplied ARGB with colours no larger than alpha, so every value is
// one a surface can hold.
uint32_t premultiplied(uint32_t A, uint32_t R, uint32_t G, uint32_t B) {
  // Rounding down keeps each colour at or below alpha: alpha 128 with red 255 and green 128 gives
  // 128 and 64.
  return A << 24 | (R * A / 255) << 16 | (G * A / 255) << 8 | (B * A / 255);
}

TEST(PngWriter, FilesReadBackToThePixelsCairosOwnWriterGives) {
  struct Case {
    const char* Name;
    bool BottomUp;
    int ColourType;
    std::function<uint32_t(int, int)> Pixel;
  };
  // RGB is expected only where all pixels are opaque. In "every alpha", x * 8 + y runs through 0
  // to 255 once over the 32 x 8 pixels.
  const Case cases[] = {
      {"opaque", false, 2, [](int x, int y) { return premultiplied(255, x * 4, y * 30, 255 - x * 4); }},
      {"opaque, rows bottom up", true, 2, [](int x, int y) { return premultiplied(255, y * 30, x * 4, 128); }},
      {"every alpha", false, 6, [](int x, int y) { return premultiplied(uint32_t(x * 8 + y) & 0xFF, 255, 128, x * 4); }},
      {"clear and opaque only", false, 6, [](int x, int) { return x % 2 ? 0xFF336699u : 0u; }},
  };
  const std::string ours = ::testing::TempDir() + "png_writer_ours.png";
  const std::string cairos = ::testing::TempDir() + "png_writer_cairo.png";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TCoreSurface s(32, 8, c.BottomUp);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 32; ++x) s.SetPixel(x, y, c.Pixel(x, y));
    // Announces the direct pixel writes before cairo reads the surface through its handle.
    s.MarkDirty();
    ASSERT_TRUE(s.WritePNG(ours));
    ASSERT_EQ(cairo_surface_write_to_png(s.Handle(), cairos.c_str()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(colourType(ours), c.ColourType);
    EXPECT_EQ(colourType(ours), colourType(cairos));
    const std::unique_ptr<TCoreSurface> a = TCoreSurface::ReadPNG(ours), b = TCoreSurface::ReadPNG(cairos);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->Width(), 32);
    ASSERT_EQ(a->Height(), 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 32; ++x) ASSERT_EQ(a->Pixel(x, y), b->Pixel(x, y)) << "at " << x << "," << y;
  }
  std::remove(ours.c_str());
  std::remove(cairos.c_str());
}

TEST(PngWriter, AFileThatCannotBeWrittenInFullIsAFailure) {
  TCoreSurface s(64, 64);
  s.Fill(0xFF808080u);
  EXPECT_FALSE(s.WritePNG(::testing::TempDir() + "no such folder/out.png"));
  // A device that takes no bytes: the open succeeds, the writes fail.
  if (std::ifstream("/dev/full")) {
    // One flat colour compresses to little data, so a buffered writer may meet the error only when
    // it flushes or closes.
    EXPECT_FALSE(s.WritePNG("/dev/full"));
  }
}

}  // namespace
}  // namespace ht::core
