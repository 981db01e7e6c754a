/*
 * Writes a premultiplied pixel buffer to disk through libpng, one row at a time. A first pass over
 * the pixels settles whether alpha is needed, and that one answer fixes the row buffer's size, the
 * header's colour type and the packing of each row, so the three must stay in step. A libpng error
 * jumps back into the writer, which frees its structs, closes the file and returns false.
 */
#include "platform/core/png_writer.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace ht::core {

namespace {

void pngWriteWarning(png_structp, png_const_charp) {}
// libpng requires that an error handler not return; the jump lands at the setjmp in WriteArgbPNG.
void pngWriteFail(png_structp P, png_const_charp) { png_longjmp(P, 1); }

bool allOpaque(const uint8_t* Top, int Stride, int Width, int Height) {
  for (int y = 0; y < Height; ++y) {
    // The signed offset lets a negative Stride step back through memory for bottom-up rows.
    const uint8_t* row = Top + ptrdiff_t(y) * Stride;
    for (int x = 0; x < Width; ++x) {
      uint32_t px;
      std::memcpy(&px, row + 4 * x, 4);
      if ((px >> 24) != 0xFF) return false;
    }
  }
  return true;
}

// One row in file order: R G B (A), unpremultiplied as cairo does it.
void packRow(const uint8_t* From, int Width, bool Opaque, uint8_t* To) {
  for (int x = 0; x < Width; ++x) {
    uint32_t px;
    std::memcpy(&px, From + 4 * x, 4);
    const uint32_t a = px >> 24, r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
    if (Opaque) {
      To[0] = uint8_t(r), To[1] = uint8_t(g), To[2] = uint8_t(b);
      To += 3;
    } else {
      // Zero alpha has no colour to recover and would divide by zero below.
      if (a == 0) {
        To[0] = To[1] = To[2] = To[3] = 0;
      } else {
        // Adding a / 2 rounds to nearest: r = 64 with a = 128 gives (16320 + 64) / 128 = 128.
        To[0] = uint8_t((r * 255 + a / 2) / a);
        To[1] = uint8_t((g * 255 + a / 2) / a);
        To[2] = uint8_t((b * 255 + a / 2) / a);
        To[3] = uint8_t(a);
      }
      To += 4;
    }
  }
}

}  // namespace

bool WriteArgbPNG(const uint8_t* Top, int Stride, int Width, int Height, const std::string& FileName) {
  if (!Top || Width <= 0 || Height <= 0) return false;
  FILE* file = std::fopen(FileName.c_str(), "wb");
  if (!file) return false;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngWriteFail, pngWriteWarning);
  png_infop info = p ? png_create_info_struct(p) : nullptr;
  if (!info) {
    png_destroy_write_struct(&p, nullptr);
    std::fclose(file);
    return false;
  }
  const bool opaque = allOpaque(Top, Stride, Width, Height);
  // Built before setjmp, so the error return still runs its destructor.
  std::vector<uint8_t> row(size_t(Width) * (opaque ? 3 : 4));
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_write_struct(&p, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(p, file);
  png_set_IHDR(p, info, png_uint_32(Width), png_uint_32(Height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color_16 white{};
  white.red = white.green = white.blue = 0xFF;
  png_set_bKGD(p, info, &white);
  // The fastest deflate level, rows unfiltered: a screen of text compresses
  // to about a third more than the defaults gave, in a quarter of the time.
  png_set_compression_level(p, 1);
  png_set_filter(p, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(p, info);
  for (int y = 0; y < Height; ++y) {
    packRow(Top + ptrdiff_t(y) * Stride, Width, opaque, row.data());
    png_write_row(p, row.data());
  }
  png_write_end(p, info);
  png_destroy_write_struct(&p, &info);
  // Closing flushes buffered bytes, so a late write failure shows up only here.
  return std::fclose(file) == 0;
}

}  // namespace ht::core
