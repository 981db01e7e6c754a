#include "backends/gif_color_reduction.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

#include "platform/rtl/cpu_features.h"

namespace ht {

// ---------------------------------------------------------------------------
// Bitmap access

namespace {

// Bytes blue, green, red of a colour stored in a four-byte pixel (red in the
// lowest byte, as the codec's colour values are).
inline void colorValueToBGR(const uint8_t* in, uint8_t* out) {
  out[0] = in[2];
  out[1] = in[1];
  out[2] = in[0];
}

inline void paletteToBGR(const TGIFPalette& palette, uint32_t index, uint8_t* out) {
  if (index < palette.size()) {
    out[0] = palette[index].Blue;
    out[1] = palette[index].Green;
    out[2] = palette[index].Red;
  } else {
    out[0] = out[1] = out[2] = 0;
  }
}

// Every pixel translated to blue, green, red bytes. The formats without a
// packed layout keep four bytes per pixel: gpf1bit holds its bits packed at
// the start of each row, gpf4bit a palette index in the first byte, the
// others a colour value.
void convertTo24(TGifBitmap& bitmap) {
  const THtGIFPixelFormat from = bitmap.PixelFormat();
  if (from == gpf24bit) return;
  const std::vector<uint8_t> old = bitmap.Data();
  const int32_t w = bitmap.Width(), h = bitmap.Height();
  const size_t oldRow = size_t(w) * size_t(bitmap.PixelSize());
  const TGIFPalette& palette = bitmap.Palette();
  bitmap.SetPixelFormat(gpf24bit);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* in = old.data() + size_t(y) * oldRow;
    uint8_t* out = bitmap.ScanLine(y);
    for (int32_t x = 0; x < w; ++x, out += 3) {
      switch (from) {
        case gpf8bit: paletteToBGR(palette, in[x], out); break;
        case gpf1bit: paletteToBGR(palette, (in[x >> 3] >> (7 - (x & 7))) & 1, out); break;
        case gpf4bit: paletteToBGR(palette, in[size_t(x) * 4], out); break;
        case gpf16bit: {
          const uint32_t v = uint32_t(in[size_t(x) * 2] | in[size_t(x) * 2 + 1] << 8);
          out[0] = uint8_t((v & 31) * 8 + ((v >> 2) & 7));
          out[1] = uint8_t(((v >> 5) & 31) * 8 + ((v >> 7) & 7));
          out[2] = uint8_t(((v >> 10) & 31) * 8 + ((v >> 12) & 7));
          break;
        }
        default: colorValueToBGR(in + size_t(x) * 4, out); break;
      }
    }
  }
}

}  // namespace

TDIBReader::TDIBReader(TGifBitmap& Bitmap, THtGIFPixelFormat PixelFormat) : TDIB(Bitmap, PixelFormat) {
  if (PixelFormat == gpf24bit)
    convertTo24(Bitmap);
  else
    Bitmap.SetPixelFormat(PixelFormat);
}

TDIBWriter::TDIBWriter(TGifBitmap& Bitmap, THtGIFPixelFormat PixelFormat, int32_t Width, int32_t Height,
                       const TGIFPalette& Palette)
    : TDIB(Bitmap, PixelFormat), FPalette(Palette), FHeight(Height), FWidth(Width) {
  if (PixelFormat != gpf8bit && PixelFormat != gpf24bit) throw EHtGIFException(u"Unsupported PixelFormat");
  if (Width <= 0 || Height <= 0) throw EHtGIFException(u"Invalid image dimensions");
  CheckGifPixelBudget(Width, Height);
  Bitmap.SetHeight(0);
  Bitmap.SetPixelFormat(PixelFormat);
  Bitmap.SetWidth(Width);
  Bitmap.SetHeight(Height);
  Bitmap.SetPalette(FPalette);
}

// ---------------------------------------------------------------------------
// Lookup and dithering

TFastColorLookup::TFastColorLookup(const TGIFPalette& Palette)
    : FPaletteEntries(std::make_unique<std::array<TGIFColor, 256>>()),
      FInverseLookup(std::make_unique<std::array<int16_t, 65536 + 1>>()) {
  FColors = int32_t(std::min<size_t>(Palette.size(), 256));
  std::copy_n(Palette.begin(), FColors, FPaletteEntries->begin());
  FInverseLookup->fill(-1);
  FRed.fill(1000);
  FGreen.fill(1000);
  FBlue.fill(1000);
  for (int32_t i = 0; i < FColors; ++i) {
    const TGIFColor& c = (*FPaletteEntries)[size_t(i)];
    FRed[size_t(i)] = c.Red;
    FGreen[size_t(i)] = c.Green;
    FBlue[size_t(i)] = c.Blue;
    const uint16_t key = Key(uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
    if ((*FInverseLookup)[key] < 0) (*FInverseLookup)[key] = int16_t(i);
  }
}

int32_t TFastColorLookup::NearestPlain(uint32_t Color) const {
  const int32_t r = int32_t((Color >> 16) & 0xFF), g = int32_t((Color >> 8) & 0xFF), b = int32_t(Color & 0xFF);
  int32_t best = INT32_MAX, index = 0;
  for (int32_t i = 0; i < FColors; ++i) {
    const int32_t dr = r - FRed[size_t(i)], dg = g - FGreen[size_t(i)], db = b - FBlue[size_t(i)];
    const int32_t d = dr * dr + dg * dg + db * db;
    if (d < best) best = d, index = i;
  }
  return index;
}

namespace {

#if defined(__SSE2__)
// The search below sixteen entries a step: the same keys (distance << 8 |
// index), so the same answer. Within each 128-bit half the unpacks take
// entries 0-3 and 8-11 to the low products, 4-7 and 12-15 to the high ones.
__attribute__((target("avx2"))) int32_t nearestAVX2(const int16_t* Red, const int16_t* Green, const int16_t* Blue,
                                                    int32_t Colors, uint32_t Color) {
  const __m256i r = _mm256_set1_epi16(int16_t((Color >> 16) & 0xFF));
  const __m256i g = _mm256_set1_epi16(int16_t((Color >> 8) & 0xFF));
  const __m256i b = _mm256_set1_epi16(int16_t(Color & 0xFF));
  const __m256i zero = _mm256_setzero_si256();
  __m256i lowIndex = _mm256_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11);
  __m256i highIndex = _mm256_setr_epi32(4, 5, 6, 7, 12, 13, 14, 15);
  const __m256i step = _mm256_set1_epi32(16);
  __m256i best = _mm256_set1_epi32(INT32_MAX);
  for (int32_t i = 0; i < Colors; i += 16) {
    const __m256i dr = _mm256_sub_epi16(r, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Red + i)));
    const __m256i dg = _mm256_sub_epi16(g, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Green + i)));
    const __m256i db = _mm256_sub_epi16(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Blue + i)));
    const __m256i rgLow = _mm256_unpacklo_epi16(dr, dg), rgHigh = _mm256_unpackhi_epi16(dr, dg);
    const __m256i bLow = _mm256_unpacklo_epi16(db, zero), bHigh = _mm256_unpackhi_epi16(db, zero);
    const __m256i low = _mm256_add_epi32(_mm256_madd_epi16(rgLow, rgLow), _mm256_madd_epi16(bLow, bLow));
    const __m256i high = _mm256_add_epi32(_mm256_madd_epi16(rgHigh, rgHigh), _mm256_madd_epi16(bHigh, bHigh));
    best = _mm256_min_epi32(best, _mm256_or_si256(_mm256_slli_epi32(low, 8), lowIndex));
    best = _mm256_min_epi32(best, _mm256_or_si256(_mm256_slli_epi32(high, 8), highIndex));
    lowIndex = _mm256_add_epi32(lowIndex, step);
    highIndex = _mm256_add_epi32(highIndex, step);
  }
  __m128i m = _mm_min_epi32(_mm256_castsi256_si128(best), _mm256_extracti128_si256(best, 1));
  m = _mm_min_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
  m = _mm_min_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
  return Colors > 0 ? _mm_cvtsi128_si32(m) & 0xFF : 0;
}
#endif

}  // namespace

int32_t TFastColorLookup::Nearest(uint32_t Color) const {
#if defined(__SSE2__)
  if (CpuFeatures().AVX2) return nearestAVX2(FRed.data(), FGreen.data(), FBlue.data(), FColors, Color);
  // Eight entries a step in 16-bit lanes: each square sum is made by one
  // multiply-add of interleaved (red, green) and (blue, 0) differences.
  // A distance (below 2^22 even for the far padding slots) carries its
  // entry's index in its low 8 bits, so the smallest key is the nearest
  // entry and, among equal distances, the lowest index.
  const __m128i r = _mm_set1_epi16(int16_t((Color >> 16) & 0xFF));
  const __m128i g = _mm_set1_epi16(int16_t((Color >> 8) & 0xFF));
  const __m128i b = _mm_set1_epi16(int16_t(Color & 0xFF));
  const __m128i zero = _mm_setzero_si128();
  __m128i lowIndex = _mm_setr_epi32(0, 1, 2, 3), highIndex = _mm_setr_epi32(4, 5, 6, 7);
  const __m128i step = _mm_set1_epi32(8);
  __m128i best = _mm_set1_epi32(INT32_MAX);
  auto keepLess = [](__m128i best, __m128i key) {
    const __m128i less = _mm_cmplt_epi32(key, best);
    return _mm_or_si128(_mm_and_si128(less, key), _mm_andnot_si128(less, best));
  };
  for (int32_t i = 0; i < FColors; i += 8) {
    const __m128i dr = _mm_sub_epi16(r, _mm_loadu_si128(reinterpret_cast<const __m128i*>(FRed.data() + i)));
    const __m128i dg = _mm_sub_epi16(g, _mm_loadu_si128(reinterpret_cast<const __m128i*>(FGreen.data() + i)));
    const __m128i db = _mm_sub_epi16(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(FBlue.data() + i)));
    const __m128i low = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(dr, dg), _mm_unpacklo_epi16(dr, dg)),
                                      _mm_madd_epi16(_mm_unpacklo_epi16(db, zero), _mm_unpacklo_epi16(db, zero)));
    const __m128i high = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(dr, dg), _mm_unpackhi_epi16(dr, dg)),
                                       _mm_madd_epi16(_mm_unpackhi_epi16(db, zero), _mm_unpackhi_epi16(db, zero)));
    best = keepLess(best, _mm_or_si128(_mm_slli_epi32(low, 8), lowIndex));
    best = keepLess(best, _mm_or_si128(_mm_slli_epi32(high, 8), highIndex));
    lowIndex = _mm_add_epi32(lowIndex, step);
    highIndex = _mm_add_epi32(highIndex, step);
  }
  best = keepLess(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(1, 0, 3, 2)));
  best = keepLess(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(2, 3, 0, 1)));
  return FColors > 0 ? _mm_cvtsi128_si32(best) & 0xFF : 0;
#else
  return NearestPlain(Color);
#endif
}

namespace {

#if defined(__SSE2__)
// The cached indices of pixels, eight a step, up to the first eight holding
// a colour whose key is not cached yet or the last nine pixels; answers how
// many pixels it did. The keys are made in 32-bit lanes and their entries
// gathered at once.
__attribute__((target("avx2"))) int32_t cachedIndicesAVX2(const int16_t* Inverse, const uint8_t* Pixels,
                                                          uint8_t* Indices, int32_t Count) {
  // Each lane red | green << 8 | blue << 16 from one 3-byte pixel.
  const __m256i toLanes = _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1,  //
                                           2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m256i redMask = _mm256_set1_epi32(0x1F), greenMask = _mm256_set1_epi32(0x7E0);
  const __m256i blueMask = _mm256_set1_epi32(0xF800);
  const int* const table = reinterpret_cast<const int*>(Inverse);
  int32_t x = 0;
  // A step loads 16 bytes at 12 bytes in for its last four pixels: two more
  // pixels must follow.
  for (; Count - x >= 10; x += 8) {
    const uint8_t* p = Pixels + size_t(x) * 3;
    const __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
    const __m256i v = _mm256_shuffle_epi8(bytes, toLanes);
    const __m256i key = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(v, 3), redMask),
                                                        _mm256_and_si256(_mm256_srli_epi32(v, 5), greenMask)),
                                        _mm256_and_si256(_mm256_srli_epi32(v, 8), blueMask));
    // The entry is the low half of the word at its key; the sign shows a
    // key not cached yet.
    const __m256i entry = _mm256_srai_epi32(_mm256_slli_epi32(_mm256_i32gather_epi32(table, key, 2), 16), 16);
    if (_mm256_movemask_ps(_mm256_castsi256_ps(entry))) break;
    const __m256i words = _mm256_packus_epi32(entry, entry);
    const __m256i bytesOut = _mm256_packus_epi16(words, words);
    const uint32_t low = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytesOut)));
    const uint32_t high = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytesOut, 1)));
    std::memcpy(Indices + x, &low, 4);
    std::memcpy(Indices + x + 4, &high, 4);
  }
  return x;
}
#endif

}  // namespace

void TFastColorLookup::LookupRow(const uint8_t* Pixels, uint8_t* Indices, int32_t Count) {
  const int16_t* inverse = FInverseLookup->data();
  auto one = [&](int32_t x) {
    const uint8_t* p = Pixels + size_t(x) * 3;
    // The key straight from the bytes; the colour value only on a miss.
    const int32_t index = inverse[KeyOf(p[2], p[1], p[0])];
    Indices[x] = uint8_t(index >= 0 ? index : Find(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]));
  };
  int32_t x = 0;
#if defined(__SSE2__)
  // Runs of cached colours go eight at a time; eight pixels holding a
  // colour not yet cached go one by one, in order, so every key is answered
  // by the first colour that asks, as without the vector steps.
  if (CpuFeatures().AVX2)
    for (;;) {
      x += cachedIndicesAVX2(inverse, Pixels + size_t(x) * 3, Indices + x, Count - x);
      if (Count - x < 10) break;
      for (const int32_t end = x + 8; x < end; ++x) one(x);
    }
#endif
  for (; x < Count; ++x) one(x);
}

int32_t TFastColorLookup::Find(uint32_t Color) {
  const int32_t index = Nearest(Color);
  (*FInverseLookup)[Key(Color)] = int16_t(index);
  return index;
}

TDitherEngine::TDitherEngine(int32_t Width, TFastColorLookup& Lookup) : FLookup(&Lookup), FWidth(Width) {
  for (int32_t i = -255; i <= 255; ++i) ErrorLimit(i) = i;
}

void TDitherEngine::Reset() {
  FDirection = 1;
  FColumn = 0;
}

int32_t TDitherEngine::Dither(uint32_t Color, uint8_t* Res) {
  const int32_t index = FLookup->Lookup(Color, Res);
  FColumn += FDirection;
  return index;
}

void TDitherEngine::NextLine() {
  FDirection = -FDirection;
  // The new direction is the opposite of the finished line's.
  FColumn = FDirection > 0 ? 0 : FWidth - 1;
}

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int32_t Width, TFastColorLookup& Lookup)
    : TDitherEngine(Width, Lookup) {
  // Small errors pass, medium ones are halved, large ones are capped so a
  // flat area next to a strong edge does not streak.
  for (int32_t e = 0; e <= 255; ++e) {
    const int32_t v = e < 16 ? e : e < 48 ? 16 + (e - 16) / 2 : 32;
    ErrorLimit(e) = v;
    ErrorLimit(-e) = -v;
  }
  const size_t n = size_t(std::max(Width, 0)) + 2;
  ErrorsR.assign(n, 0);
  ErrorsG.assign(n, 0);
  ErrorsB.assign(n, 0);
  Reset();
}

void TFloydSteinbergDitherer::Reset() {
  TDitherEngine::Reset();
  std::fill(ErrorsR.begin(), ErrorsR.end(), 0);
  std::fill(ErrorsG.begin(), ErrorsG.end(), 0);
  std::fill(ErrorsB.begin(), ErrorsB.end(), 0);
  ErrorR = ErrorsR.data();
  ErrorG = ErrorsG.data();
  ErrorB = ErrorsB.data();
  CurrentErrorR = CurrentErrorG = CurrentErrorB = 0;
  BelowErrorR = BelowErrorG = BelowErrorB = 0;
  BelowPrevErrorR = BelowPrevErrorG = BelowPrevErrorB = 0;
}

int32_t TFloydSteinbergDitherer::Dither(uint32_t Color, uint8_t* Res) {
  auto corrected = [this](int32_t channel, int32_t& current, const int32_t* rowError) {
    const int32_t v = std::clamp((current + *rowError + 8) / 16, -255, 255);
    const int32_t value = std::clamp(channel + ErrorLimit(v), 0, 255);
    current = value;
    return value;
  };
  const int32_t r = corrected(int32_t((Color >> 16) & 0xFF), CurrentErrorR, ErrorR);
  const int32_t g = corrected(int32_t((Color >> 8) & 0xFF), CurrentErrorG, ErrorG);
  const int32_t b = corrected(int32_t(Color & 0xFF), CurrentErrorB, ErrorB);
  const int32_t index = FLookup->Lookup(uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b), Res);
  FColumn += FDirection;
  auto spread = [](int32_t err, int32_t& current, int32_t* rowError, int32_t& below, int32_t& belowPrev) {
    if (err != 0) {
      *rowError = belowPrev + 3 * err;
      belowPrev = below + 5 * err;
      below = err;
      current = 7 * err;
    } else {
      current = 0;
    }
  };
  spread(r - Res[2], CurrentErrorR, ErrorR, BelowErrorR, BelowPrevErrorR);
  spread(g - Res[1], CurrentErrorG, ErrorG, BelowErrorG, BelowPrevErrorG);
  spread(b - Res[0], CurrentErrorB, ErrorB, BelowErrorB, BelowPrevErrorB);
  ErrorR += FDirection;
  ErrorG += FDirection;
  ErrorB += FDirection;
  return index;
}

void TFloydSteinbergDitherer::NextLine() {
  *ErrorR = BelowPrevErrorR;
  *ErrorG = BelowPrevErrorG;
  *ErrorB = BelowPrevErrorB;
  CurrentErrorR = CurrentErrorG = CurrentErrorB = 0;
  BelowErrorR = BelowErrorG = BelowErrorB = 0;
  BelowPrevErrorR = BelowPrevErrorG = BelowPrevErrorB = 0;
  TDitherEngine::NextLine();
  const size_t start = FDirection > 0 ? 0 : size_t(FWidth) + 1;
  ErrorR = ErrorsR.data() + start;
  ErrorG = ErrorsG.data() + start;
  ErrorB = ErrorsB.data() + start;
}

// ---------------------------------------------------------------------------
// Octree quantiser

TOctreeNode::TOctreeNode(int32_t Level, int32_t ColorBits, int32_t& LeafCount, TReducibleNodes& ReducibleNodes) {
  IsLeaf = Level == ColorBits;
  if (IsLeaf) {
    ++LeafCount;
  } else {
    Next = ReducibleNodes[size_t(Level)];
    ReducibleNodes[size_t(Level)] = this;
  }
}

namespace {

void GetPaletteColors(const TOctreeNode* Node, std::array<std::array<uint8_t, 4>, 256>& quads, int32_t& index) {
  if (Node->IsLeaf) {
    if (index >= 256) return;
    auto avg = [Node](int64_t sum) { return Node->PixelCount ? uint8_t(sum / Node->PixelCount) : uint8_t(0); };
    quads[size_t(index++)] = {avg(Node->BlueSum), avg(Node->GreenSum), avg(Node->RedSum), 0};
    return;
  }
  for (const TOctreeNode* child : Node->Child)
    if (child) GetPaletteColors(child, quads, index);
}

}  // namespace

TColorQuantizer::TColorQuantizer(int32_t MaxColors, int32_t ColorBits)
    : FMaxColors(std::clamp(MaxColors, 1, 256)), FColorBits(std::clamp(ColorBits, 1, 8)) {}

TColorQuantizer::~TColorQuantizer() { DeleteTree(FTree); }

TOctreeNode* TColorQuantizer::NewNode(int32_t Level) {
  if (FFreeNodes.empty()) {
    constexpr size_t kBlock = 256;
    FBlocks.push_back(std::make_unique<TOctreeNode[]>(kBlock));
    for (size_t i = kBlock; i-- > 0;) FFreeNodes.push_back(&FBlocks.back()[i]);
  }
  TOctreeNode* node = FFreeNodes.back();
  FFreeNodes.pop_back();
  const uint32_t stamp = node->Stamp;
  new (node) TOctreeNode(Level, FColorBits, FLeafCount, FReducibleNodes);  // a recycled slot
  node->Stamp = stamp;
  return node;
}

void TColorQuantizer::DeleteTree(TOctreeNode*& Node) {
  if (!Node) return;
  for (int32_t i = 7; i >= 0; --i) DeleteTree(Node->Child[size_t(i)]);
  ++Node->Stamp;
  FFreeNodes.push_back(Node);
  Node = nullptr;
}

TOctreeNode* TColorQuantizer::AddColor(TOctreeNode*& Node, uint8_t Red, uint8_t Green, uint8_t Blue, int32_t Level) {
  TOctreeNode** slot = &Node;
  for (;;) {
    if (!*slot) *slot = NewNode(Level);
    TOctreeNode* n = *slot;
    if (n->IsLeaf) {
      ++n->PixelCount;
      n->RedSum += Red;
      n->GreenSum += Green;
      n->BlueSum += Blue;
      return n;
    }
    const int32_t shift = 7 - Level;
    const uint8_t mask = uint8_t(0x80 >> Level);
    const int32_t index = ((Red & mask) >> shift) << 2 | ((Green & mask) >> shift) << 1 | ((Blue & mask) >> shift);
    slot = &n->Child[size_t(index)];
    ++Level;
  }
}

void TColorQuantizer::ReduceTree() {
  int32_t level = FColorBits - 1;
  while (level > 0 && !FReducibleNodes[size_t(level)]) --level;
  TOctreeNode* node = FReducibleNodes[size_t(level)];
  if (!node) return;
  FReducibleNodes[size_t(level)] = node->Next;
  int64_t red = 0, green = 0, blue = 0;
  int32_t children = 0;
  for (TOctreeNode*& child : node->Child) {
    if (!child) continue;
    red += child->RedSum;
    green += child->GreenSum;
    blue += child->BlueSum;
    node->PixelCount += child->PixelCount;
    ++children;
    DeleteTree(child);
  }
  node->IsLeaf = true;
  node->RedSum = red;
  node->GreenSum = green;
  node->BlueSum = blue;
  FLeafCount -= children - 1;
}

int32_t TColorQuantizer::GetColorTable(std::array<std::array<uint8_t, 4>, 256>& RGBQuads) const {
  int32_t index = 0;
  if (FTree) GetPaletteColors(FTree, RGBQuads, index);
  return index;
}

namespace {

// Pictures this large and no larger are counted path by path first: the
// counts fit 32 bits per channel sum, and smaller ones are not worth the
// table.
constexpr int64_t kHistogramMinPixels = int64_t(1) << 16, kHistogramMaxPixels = int64_t(1) << 24;

// Totals of one colour path, two sums to a word (no sum passes 32 bits
// within kHistogramMaxPixels pixels): the count in the low half of the
// first, blue in its high half; red and green in the second, so a pixel
// adds to memory twice and not four times.
struct TPathTotals {
  uint64_t CountBlue, RedGreen;
};

// Counts every pixel into Totals[path], path = Red[r] | Green[g] | Blue[b],
// and appends each path to Order the first time it appears; answers the
// number of paths seen.
uint32_t countPaths(const TGifBitmap& Bitmap, const uint32_t* Red, const uint32_t* Green, const uint32_t* Blue,
                    TPathTotals* Totals, uint32_t* Order) {
  const int32_t w = Bitmap.Width(), h = Bitmap.Height();
  uint32_t seen = 0;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = Bitmap.ScanLine(y);
    for (const uint8_t* const end = p + size_t(w) * 3; p != end; p += 3) {
      const uint64_t r = p[2], g = p[1], b = p[0];
      const uint32_t path = Red[r] | Green[g] | Blue[b];
      TPathTotals& t = Totals[path];
      // A path is new only some thousands of times among a picture's
      // millions of pixels.
      if (t.CountBlue == 0) [[unlikely]]
        Order[seen++] = path;
      t.CountBlue += 1 | b << 32;
      t.RedGreen += r | g << 32;
    }
  }
  return seen;
}

}  // namespace

bool TDIBQuantizer::ProcessPixels(const TGifBitmap& bitmap) {
  if (!FTree) FTree = NewNode(0);
  const int64_t pixels = int64_t(bitmap.Width()) * bitmap.Height();
  const bool counted = FColorBits <= 6 && pixels >= kHistogramMinPixels && pixels <= kHistogramMaxPixels;
  if (counted && FColorBits == 6)
    processHistogram<6>(bitmap);
  else if (counted)
    processHistogram<0>(bitmap);
  else if (FColorBits == 6)  // the common depth gets its shifts as constants
    processRows<6>(bitmap);
  else
    processRows<0>(bitmap);
  return true;
}

void TDIBQuantizer::addPath(uint32_t Path, uint32_t Count, uint64_t RedSum, uint64_t GreenSum, uint64_t BlueSum) {
  TOctreeNode** slot = &FTree;
  for (int32_t level = 0;; ++level) {
    if (!*slot) *slot = NewNode(level);
    TOctreeNode* n = *slot;
    if (n->IsLeaf) {
      n->PixelCount += int32_t(Count);
      n->RedSum += int64_t(RedSum);
      n->GreenSum += int64_t(GreenSum);
      n->BlueSum += int64_t(BlueSum);
      return;
    }
    slot = &n->Child[(Path >> (3 * (FColorBits - 1 - level))) & 7];
  }
}

// The tree grows only when a pixel's path reaches no leaf, and a reduction
// merges by depth and recency alone, whatever the counts: so adding each
// path's pixels all at once, in the order the paths first appear, builds
// the very tree the pixels one by one would, with the same sums in every
// leaf. Counting first spares each pixel its walk down the tree.
template <int32_t FixedBits>
void TDIBQuantizer::processHistogram(const TGifBitmap& bitmap) {
  const int32_t w = bitmap.Width(), h = bitmap.Height();
  const int32_t bits = FixedBits ? FixedBits : FColorBits, drop = 8 - bits;
  // A path holds the child indices of its levels, three bits each, the
  // root's highest: colours near one another count near one another.
  std::array<uint32_t, 256> red{}, green{}, blue{};
  for (uint32_t v = 0; v < 256; ++v) {
    uint32_t spread = 0;
    for (int32_t level = 0; level < bits; ++level)
      if ((v >> drop) & (1u << (bits - 1 - level))) spread |= 1u << (3 * (bits - 1 - level));
    red[v] = spread << 2;
    green[v] = spread << 1;
    blue[v] = spread;
  }
  const size_t paths = size_t(1) << (3 * bits);
  std::vector<TPathTotals> totals(paths, TPathTotals{0, 0});
  // Left uninitialised: only the paths seen are written and read.
  const std::unique_ptr<uint32_t[]> order(new uint32_t[std::min(paths, size_t(w) * size_t(h))]);
  const uint32_t seen = countPaths(bitmap, red.data(), green.data(), blue.data(), totals.data(), order.get());
  for (uint32_t n = 0; n < seen; ++n) {
    const TPathTotals& t = totals[order[n]];
    addPath(order[n], uint32_t(t.CountBlue), uint32_t(t.RedGreen), t.RedGreen >> 32, t.CountBlue >> 32);
    while (FLeafCount > FMaxColors) ReduceTree();
  }
}

template <int32_t FixedBits>
void TDIBQuantizer::processRows(const TGifBitmap& bitmap) {
  const int32_t w = bitmap.Width(), h = bitmap.Height();
  const int32_t bits = FixedBits ? FixedBits : FColorBits, drop = 8 - bits;
  // A colour's path depends only on its top ColorBits bits per channel,
  // and a leaf stays the end of its paths until it is merged away (freed):
  // so the leaf is remembered with its stamp instead of walked to again.
  struct TPathCache {
    uint32_t Path = UINT32_MAX;
    uint32_t Stamp = 0;
    TOctreeNode* Leaf = nullptr;
  };
  constexpr uint32_t kCacheBits = 13;
  std::vector<TPathCache> cache(size_t(1) << kCacheBits);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = bitmap.ScanLine(y);
    for (int32_t x = 0; x < w; ++x, p += 3) {
      const uint32_t path = uint32_t(p[2] >> drop) << (2 * bits) | uint32_t(p[1] >> drop) << bits | uint32_t(p[0] >> drop);
      TPathCache& c = cache[(path * 2654435761u) >> (32 - kCacheBits)];
      if (c.Path == path && c.Leaf->Stamp == c.Stamp) {
        TOctreeNode* leaf = c.Leaf;
        ++leaf->PixelCount;
        leaf->RedSum += p[2];
        leaf->GreenSum += p[1];
        leaf->BlueSum += p[0];
        continue;
      }
      TOctreeNode* leaf = AddColor(FTree, p[2], p[1], p[0], 0);
      c = TPathCache{path, leaf->Stamp, leaf};
      while (FLeafCount > FMaxColors) ReduceTree();
    }
  }
}

namespace {

TGIFPalette optimizedPalette(const TGifBitmap& Bitmap, int32_t MaxColors, int32_t ColorBits) {
  TDIBQuantizer quantizer(MaxColors, ColorBits);
  quantizer.ProcessPixels(Bitmap);
  std::array<std::array<uint8_t, 4>, 256> quads{};
  const int32_t n = std::min(quantizer.GetColorTable(quads), std::clamp(MaxColors, 1, 256));
  // Only the leaves carry colours: a palette padded to MaxColors would hand
  // the ditherer black entries no pixel had.
  TGIFPalette palette(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const auto& q = quads[size_t(i)];
    palette[size_t(i)] = TGIFColor{q[2], q[1], q[0]};
  }
  return palette;
}

}  // namespace

TGIFPalette CreateOptimizedPalette(const TDIBReader& Reader, int32_t MaxColors, int32_t ColorBits) {
  return optimizedPalette(Reader.Bitmap(), MaxColors, ColorBits);
}

std::unique_ptr<TGifBitmap> ReduceColors(const TGifBitmap& Bitmap, TColorReduction ColorReduction,
                                         TDitherMode DitherMode, int32_t ReductionBits,
                                         const TGIFPalette* Palette) {
  auto result = std::make_unique<TGifBitmap>();
  // The source stays as it was: another format is converted in a copy, and
  // the ditherer writes the chosen colours back into a copy of the rows.
  TGifBitmap work;
  const TGifBitmap* pixels = &Bitmap;
  if (Bitmap.PixelFormat() != gpf24bit || ColorReduction == rmNone ||
      (ColorReduction != rmNone && DitherMode == dmFloydSteinberg)) {
    work.Assign(&Bitmap);
    TDIBReader reader(work, gpf24bit);
    pixels = &work;
  }
  if (ColorReduction == rmNone) {
    result->Assign(&work);
    return result;
  }
  TGIFPalette palette;
  if (ColorReduction == rmQuantize)
    palette = optimizedPalette(*pixels, 1 << std::clamp(ReductionBits, 1, 8), 6);
  else
    palette = Palette ? *Palette : Bitmap.Palette();
  TFastColorLookup lookup(palette);
  if (lookup.Colors() == 0) return result;

  const int32_t w = pixels->Width(), h = pixels->Height();
  TDIBWriter writer(*result, gpf8bit, w, h, TGIFPalette(palette.begin(), palette.begin() + lookup.Colors()));
  if (DitherMode != dmFloydSteinberg) {
    // Each pixel on its own: the row direction changes nothing.
    for (int32_t y = 0; y < h; ++y) lookup.LookupRow(pixels->ScanLine(y), result->ScanLine(y), w);
    return result;
  }
  TFloydSteinbergDitherer engine(w, lookup);
  engine.Reset();
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* src = work.ScanLine(y);
    uint8_t* dst = result->ScanLine(y);
    const int32_t dir = engine.Direction();
    for (int32_t x = engine.Column(); x >= 0 && x < w; x += dir) {
      uint8_t* p = src + size_t(x) * 3;
      dst[x] = uint8_t(engine.Dither(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0], p));
    }
    engine.NextLine();
  }
  return result;
}

// ---------------------------------------------------------------------------
// Colour-table optimisation

THistogram::THistogram(TGIFColorTable& ColorTable) : FCount(ColorTable.Count()), FColorTable(&ColorTable) {
  PHistogram.resize(size_t(FCount));
  for (int32_t i = 0; i < FCount; ++i) {
    TOptimizeEntry& e = PHistogram[size_t(i)];
    e.OldIndex = i;
    e.Color = ColorTable.GetColor(i);
    FList.push_back(&e);
  }
}

bool THistogram::ProcessFrame(THtGIFFrame& Frame) {
  if (Frame.Empty()) return false;
  FImages.push_back(&Frame);
  const bool transparent = Frame.Transparent();
  const int32_t t = transparent ? Frame.GraphicControlExtension()->TransparentColorIndex() : -1;
  bool seen = false;
  bool changed = false;
  for (uint8_t& p : Frame.Data()) {
    if (p == t) {
      seen = true;
      continue;
    }
    if (p >= FCount) {
      p = 0;
      changed = true;
    }
    TOptimizeEntry& e = PHistogram[p];
    if (e.Count == INT32_MAX) break;
    ++e.Count;
  }
  if (changed) Frame.FreeBitmap();
  if (transparent && !seen) {
    Frame.GraphicControlExtension()->SetTransparent(false);
    Frame.GraphicControlExtension()->SetTransparentColorIndex(0);
  }
  return seen;
}

namespace {
bool CompareCounts(const TOptimizeEntry* a, const TOptimizeEntry* b) { return a->Count > b->Count; }
bool CompareColors(const TOptimizeEntry* a, const TOptimizeEntry* b) { return a->Color > b->Color; }
}  // namespace

int32_t THistogram::Prune() {
  std::stable_sort(FList.begin(), FList.end(), CompareCounts);
  for (size_t i = 0; i < FList.size(); ++i) {
    if (FList[i]->Count != 0) continue;
    for (size_t j = i; j < FList.size(); ++j) FList[j]->Count = -1;
    FList.resize(i);
    break;
  }
  FCount = int32_t(FList.size());
  return FCount;
}

void THistogram::MapImages(bool UseTransparency, uint8_t NewTransparentColorIndex) {
  uint8_t map[256] = {};
  for (const TOptimizeEntry* e : FList) map[e->OldIndex] = uint8_t(e->NewIndex);
  for (THtGIFFrame* frame : FImages) {
    int32_t oldT = -1;
    if (frame->Transparent() && UseTransparency) {
      TGIFGraphicControlExtension* gce = frame->GraphicControlExtension();
      oldT = gce->TransparentColorIndex();
      gce->SetTransparentColorIndex(NewTransparentColorIndex);
    }
    for (uint8_t& p : frame->Data()) p = p == oldT ? NewTransparentColorIndex : map[p];
    frame->FreeBitmap();
  }
}

void TColorTableOptimizer::ProcessImage() {
  FUseTransparency = false;
  TGIFImageList& frames = FImage->Frames();
  if (FImage->GlobalColorTable().Count() > 0) {
    auto histogram = std::make_unique<THistogram>(FImage->GlobalColorTable());
    for (int32_t i = 0; i < frames.Count(); ++i) {
      THtGIFFrame* frame = frames.Frames(i);
      if (frame->Empty() || frame->ColorTable().Count() > 0) continue;
      if (histogram->ProcessFrame(*frame)) FUseTransparency = true;
    }
    if (histogram->FrameCount() > 0) FHistogramList.push_back(std::move(histogram));
  }
  for (int32_t i = 0; i < frames.Count(); ++i) {
    THtGIFFrame* frame = frames.Frames(i);
    if (frame->Empty() || frame->ColorTable().Count() == 0) continue;
    auto histogram = std::make_unique<THistogram>(frame->ColorTable());
    if (histogram->ProcessFrame(*frame)) FUseTransparency = true;
    FHistogramList.push_back(std::move(histogram));
  }
}

void TColorTableOptimizer::MergeColors() {
  std::stable_sort(FHistogram.begin(), FHistogram.end(), CompareColors);
  TOptimizeEntry* head = FHistogram.front();
  for (size_t i = 1; i < FHistogram.size(); ++i) {
    TOptimizeEntry* e = FHistogram[i];
    if (e->Color == head->Color) {
      head->Count = int32_t(std::min<int64_t>(int64_t(head->Count) + e->Count, INT32_MAX));
      e->Count = 0;
      e->Merged = head;
    } else {
      head = e;
    }
  }
}

void TColorTableOptimizer::CreateColorTable() {
  std::stable_sort(FHistogram.begin(), FHistogram.end(), CompareCounts);
  const int32_t limit = FUseTransparency ? 255 : 256;
  FFinalCount = 0;
  while (FFinalCount < int32_t(FHistogram.size()) && FFinalCount < limit && FHistogram[size_t(FFinalCount)]->Count != 0)
    ++FFinalCount;
  FColorTable.assign(256, TGIFColor{});
  for (int32_t i = 0; i < FFinalCount; ++i) {
    FHistogram[size_t(i)]->NewIndex = i;
    FColorTable[size_t(i)] = GifColorOf(FHistogram[size_t(i)]->Color);
  }
  for (size_t i = size_t(FFinalCount); i < FHistogram.size(); ++i) {
    TOptimizeEntry* e = FHistogram[i];
    if (e->Count == 0) continue;
    const TGIFColor c = GifColorOf(e->Color);
    int32_t best = 195075, bestIndex = 0;
    for (int32_t k = 0; k < FFinalCount; ++k) {
      const TGIFColor& kc = FColorTable[size_t(k)];
      const int32_t dr = c.Red - kc.Red, dg = c.Green - kc.Green, db = c.Blue - kc.Blue;
      const int32_t d = dr * dr + dg * dg + db * db;
      if (d < best) {
        best = d;
        bestIndex = k;
      }
    }
    e->NewIndex = bestIndex;
  }
  // Merged entries follow their head, which always has a count.
  for (TOptimizeEntry* e : FHistogram)
    if (e->Count == 0 && e->Merged) e->NewIndex = e->Merged->NewIndex;
  if (FUseTransparency) {
    FNewTransparentColorIndex = uint8_t(FFinalCount);
    FColorTable[size_t(FFinalCount)] = TGIFColor{};
    ++FFinalCount;
  }
}

void TColorTableOptimizer::ApplyColorTable() {
  TGIFImageList& frames = FImage->Frames();
  for (int32_t i = 0; i < frames.Count(); ++i) frames.Frames(i)->ColorTable().Clear();
  // Only the colours in use: padding to 256 entries would make every frame
  // 8 bits deep whatever it holds.
  FImage->GlobalColorTable().ImportPalette(TGIFPalette(FColorTable.begin(), FColorTable.begin() + FFinalCount));
  FImage->GlobalColorTable().Optimized = true;
}

void TColorTableOptimizer::Optimize() {
  // The background colour, to be found again in the new table.
  TGIFGlobalColorTable& global = FImage->GlobalColorTable();
  const bool hadBackground = FImage->BackgroundColorIndex() < global.Count();
  const uint32_t background = hadBackground ? FImage->BackgroundColor() : 0;
  ProcessImage();
  for (auto& histogram : FHistogramList) {
    histogram->Prune();
    FHistogram.insert(FHistogram.end(), histogram->List().begin(), histogram->List().end());
  }
  // Nothing counted: the image has no pixels to remap.
  if (FHistogram.empty()) return;
  MergeColors();
  CreateColorTable();
  ApplyColorTable();
  if (hadBackground) {
    int32_t index = global.IndexOf(background);
    if (index < 0 && global.Count() < 256) index = global.Add(background);
    if (index < 0) {
      // No room: the nearest colour stands for it.
      const TGIFColor c = GifColorOf(background);
      int32_t best = INT32_MAX;
      for (int32_t k = 0; k < global.Count(); ++k) {
        const TGIFColor kc = GifColorOf(global.GetColor(k));
        const int32_t dr = c.Red - kc.Red, dg = c.Green - kc.Green, db = c.Blue - kc.Blue;
        if (dr * dr + dg * dg + db * db < best) {
          best = dr * dr + dg * dg + db * db;
          index = k;
        }
      }
    }
    if (index >= 0) FImage->SetBackgroundColorIndex(uint8_t(index));
  }
  for (auto& histogram : FHistogramList) histogram->MapImages(FUseTransparency, FNewTransparentColorIndex);
  TGIFImageList& frames = FImage->Frames();
  for (int32_t i = 0; i < frames.Count(); ++i) {
    frames.Frames(i)->FreeBitmap();
    frames.Frames(i)->DropPalette();
  }
  FImage->FreeBitmap();
  FImage->DropPalette();
}

void THtGifImage::OptimizeColorTable() {
  TColorTableOptimizer optimizer(*this);
  optimizer.Optimize();
}

}  // namespace ht
