#include "markup/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HT_HAVE_X86 1
#endif

namespace ht {

namespace {

// Built by the compiler, so it is complete before any code runs.
constexpr std::array<uint32_t, 256> kTable = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
  }
  return table;
}();

// Units are taken a block at a time on the fast paths; shorter texts and the
// last units before a U+0000 go through the table one unit at a time.
constexpr size_t kBlockUnits = 64;

uint32_t crcUnits(uint32_t crc, const char16_t* p, const char16_t* end) {
  for (; p != end; ++p) {
    if (*p == 0) break;
    crc = (crc >> 8) ^ kTable[(crc ^ uint8_t(*p)) & 0xFF];
  }
  return crc;
}

// Without carry-less multiply: the low bytes are gathered into a buffer a
// chunk at a time and zlib's crc32 runs over them. zlib keeps the register
// inverted between calls, hence the complements.
uint32_t crcUnitsViaZlib(uint32_t crc, const char16_t*& p, const char16_t* end) {
  uint8_t bytes[4096];
  while (size_t(end - p) >= kBlockUnits) {
    const size_t take = std::min(size_t(end - p), sizeof bytes) / kBlockUnits * kBlockUnits;
    size_t n = 0;
    while (n < take && p[n] != 0) {
      bytes[n] = uint8_t(p[n]);
      ++n;
    }
    crc = ~uint32_t(crc32(~crc & 0xFFFFFFFFu, bytes, uInt(n)));
    p += n;
    if (n < take) break;  // stopped at U+0000
  }
  return crc;
}

#ifdef HT_HAVE_X86

// Four 16-byte vectors of the low bytes of 64 units; false when one is 0.
__attribute__((target("pclmul,sse4.1"), always_inline)) inline bool lowBytesOfBlock(
    const char16_t* q, __m128i v[4]) {
  const __m128i lowByte = _mm_set1_epi16(0x00FF);
  const __m128i zero = _mm_setzero_si128();
  __m128i anyZero = zero;
  for (int i = 0; i < 4; ++i) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i * 16));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i * 16 + 8));
    anyZero = _mm_or_si128(anyZero, _mm_or_si128(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero)));
    v[i] = _mm_packus_epi16(_mm_and_si128(a, lowByte), _mm_and_si128(b, lowByte));
  }
  return _mm_testz_si128(anyZero, anyZero) != 0;
}

// Folds the low bytes of whole 64-unit blocks with carry-less multiplication
// (four 128-bit lanes folded in parallel, then reduced to 32 bits by a
// Barrett step), the reflected-domain constants of the 0xEDB88320
// polynomial. Stops before the first block holding a U+0000 and leaves p
// there; the caller finishes the rest unit by unit.
__attribute__((target("pclmul,sse4.1"))) uint32_t crcUnitsClmul(uint32_t crc, const char16_t*& p,
                                                               const char16_t* end) {
  __m128i x[4];
  if (size_t(end - p) < kBlockUnits || !lowBytesOfBlock(p, x)) return crc;
  p += kBlockUnits;
  x[0] = _mm_xor_si128(x[0], _mm_cvtsi32_si128(int(crc)));

  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  __m128i y[4];
  while (size_t(end - p) >= kBlockUnits && lowBytesOfBlock(p, y)) {
    for (int i = 0; i < 4; ++i) {
      const __m128i lo = _mm_clmulepi64_si128(x[i], k1k2, 0x00);
      const __m128i hi = _mm_clmulepi64_si128(x[i], k1k2, 0x11);
      x[i] = _mm_xor_si128(_mm_xor_si128(lo, hi), y[i]);
    }
    p += kBlockUnits;
  }

  // Four lanes into one.
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  __m128i x1 = x[0];
  for (int i = 1; i < 4; ++i) {
    const __m128i lo = _mm_clmulepi64_si128(x1, k3k4, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(x1, k3k4, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(lo, hi), x[i]);
  }

  // 128 bits to 64.
  const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_and_si128(x1, mask32);
  x1 = _mm_clmulepi64_si128(x1, k5, 0x00);
  x1 = _mm_xor_si128(x1, x2);

  // Barrett reduction to 32 bits.
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  x2 = _mm_and_si128(x1, mask32);
  x2 = _mm_clmulepi64_si128(x2, poly, 0x10);
  x2 = _mm_and_si128(x2, mask32);
  x2 = _mm_clmulepi64_si128(x2, poly, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return uint32_t(_mm_extract_epi32(x1, 1));
}

bool hasClmul() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}

#endif

}  // namespace

uint32_t StrCRC32(StringView s) {
  uint32_t crc = 0xFFFFFFFFu;
  const char16_t* p = s.data();
  const char16_t* end = p + s.size();
  if (s.size() >= kBlockUnits) {
#ifdef HT_HAVE_X86
    if (hasClmul())
      crc = crcUnitsClmul(crc, p, end);
    else
#endif
      crc = crcUnitsViaZlib(crc, p, end);
  }
  return crcUnits(crc, p, end);
}

}  // namespace ht
