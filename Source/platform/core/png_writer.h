#pragma once
// PNG files from premultiplied ARGB32 pixels (cairo's layout, native byte
// order), written as cairo writes them: RGB when every pixel is opaque,
// else RGBA with the colours unpremultiplied (rounded to nearest), 8 bits a
// sample, a white background chunk. So a file reads back to the same pixels.
//
// Compressed for speed rather than size: these are screenshots and test
// pictures, written once per run, where the smallest file cost more time
// than drawing the page.
#include <cstdint>
#include <string>

namespace ht::core {

// False when the file cannot be made or written in full.
bool WriteArgbPNG(const uint8_t* Top, int Stride, int Width, int Height, const std::string& FileName);

}  // namespace ht::core
