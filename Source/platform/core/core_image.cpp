// The decoder registry, the pixel budget and our own BMP and ICO readers.
#include "platform/core/core_image.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace ht::core {

// Turns encoded image bytes into frames of four bytes per pixel and keeps two limits on the way: a
// size limit per image and a byte count shared by all threads. DecodeImage offers the data to a
// snapshot of the registered decoders in order, and the first one that delivers a frame wins. The
// decoders here get their frames through AddFrame, which checks the size limit and then charges
// the TPixelCharge that the calling thread has in scope. BMP files and icon entries that are not
// PNG share one bitmap reader, and a small writer wraps a PNG as an icon.
bool WithinPixelBudget(int64_t W, int64_t H, int64_t Frames) {
  if (W <= 0 || H <= 0 || Frames <= 0) return false;
  if (W > HtMaxImageSide || H > HtMaxImageSide) return false;
  return W * H * Frames <= HtMaxImagePixels;
}

// ---------------------------------------------------------------- shared budget

namespace {

std::atomic<int64_t> decodedBudget{HtDecodedPixelBytesDefault};
std::atomic<int64_t> decodedInUse{0};
// Null means that no scope is open on this thread; AddFrame then counts nothing against the shared
// budget.
thread_local TPixelCharge* chargeInScope = nullptr;

}  // namespace

// Returns the previous budget and takes a negative value as 0. Lowering it below the bytes in use
// takes nothing back; it only makes later charges fail.
int64_t SetDecodedPixelBudget(int64_t Bytes) { return decodedBudget.exchange(std::max<int64_t>(Bytes, 0)); }
int64_t DecodedPixelBudget() { return decodedBudget.load(); }
int64_t DecodedPixelBytesInUse() { return decodedInUse.load(); }

// The bytes already held go back to the shared count before Other's are taken over, and Other is
// left at 0 so the same bytes are not given back twice.
TPixelCharge& TPixelCharge::operator=(TPixelCharge&& Other) noexcept {
  if (this != &Other) {
    Release();
    FBytes = std::exchange(Other.FBytes, 0);
  }
  return *this;
}

bool TPixelCharge::Add(int64_t Bytes) {
  if (Bytes <= 0) return true;
  // Several loader threads may charge at once: the budget holds for all.
  int64_t used = decodedInUse.load();
  do {
    // Compared by subtraction so that a huge request cannot overflow the sum. With a budget of 100
    // and 70 in use, 30 passes and 31 fails. When another thread changes the count in between, the
    // exchange reloads used and the test runs again.
    if (Bytes > decodedBudget.load() - used) return false;
  } while (!decodedInUse.compare_exchange_weak(used, used + Bytes));
  FBytes += Bytes;
  return true;
}

// Only ever shrinks the charge: a target that is negative or not below the present charge changes
// nothing.
void TPixelCharge::TrimTo(int64_t Bytes) {
  if (Bytes >= 0 && Bytes < FBytes) {
    decodedInUse.fetch_sub(FBytes - Bytes);
    FBytes = Bytes;
  }
}

void TPixelCharge::Release() { TrimTo(0); }

// Scopes nest by remembering the previous charge, so they must end in reverse order on the thread
// that opened them.
TPixelChargeScope::TPixelChargeScope(TPixelCharge& Charge) : FPrevious(chargeInScope) { chargeInScope = &Charge; }
TPixelChargeScope::~TPixelChargeScope() { chargeInScope = FPrevious; }
TPixelCharge* TPixelChargeScope::Current() { return chargeInScope; }

// Count takes part only in the size check, so a decoder can have the whole animation refused at
// its first frame; one frame is added and charged per call. Both checks come before the
// allocation.
bool TCoreImage::AddFrame(int Count, bool Clear) {
  if (!WithinPixelBudget(Width, Height, int64_t(Frames.size()) + Count)) return false;
  const size_t n = size_t(Width) * size_t(Height) * 4;
  if (TPixelCharge* charge = chargeInScope; charge && !charge->Add(int64_t(n))) return false;
  Frames.emplace_back();
  if (Clear)
    Frames.back().Bits.assign(n, 0);
  else
    Frames.back().Bits.resize(n);
  return true;
}

// Without a composer the result points into the image itself and Scratch is untouched; with one it
// points into Scratch and holds only until that buffer changes. Null for an index out of range, a
// frame of the wrong size or a failed composition.
const uint8_t* TCoreImage::FramePixels(size_t Index, TPixelBytes& Scratch) const {
  if (Index >= Frames.size()) return nullptr;
  const size_t n = size_t(Width) * size_t(Height) * 4;
  if (!Composer) return Frames[Index].Bits.size() == n ? Frames[Index].Bits.data() : nullptr;
  if (!WithinPixelBudget(Width, Height)) return nullptr;
  Scratch.resize(n);
  return Composer->Compose(Index, Scratch.data()) ? Scratch.data() : nullptr;
}

size_t TCoreImage::PixelBytesHeld() const {
  size_t n = Composer ? Composer->BytesHeld() : 0;
  // Counts capacity rather than size, since that is the memory really occupied.
  for (const TCoreImageFrame& f : Frames) n += f.Bits.capacity();
  return n;
}

// ---------------------------------------------------------------- registry

std::shared_ptr<TCoreImageDecoder> CreatePNGDecoder();
std::shared_ptr<TCoreImageDecoder> CreateJPEGDecoder();
std::shared_ptr<TCoreImageDecoder> CreateTIFFDecoder();
std::shared_ptr<TCoreImageDecoder> CreateWebPDecoder();
std::shared_ptr<TCoreImageDecoder> CreateBMPDecoder();
std::shared_ptr<TCoreImageDecoder> CreateICODecoder();

namespace {

struct Registry {
  std::mutex Lock;
  std::vector<std::shared_ptr<TCoreImageDecoder>> List;
  Registry() {
    List = {CreatePNGDecoder(), CreateJPEGDecoder(), CreateTIFFDecoder(), CreateWebPDecoder(), CreateBMPDecoder(),
            CreateICODecoder()};
  }
};

Registry& registry() {
  static Registry r;
  return r;
}

// Copying the list lets decoding run without the lock, and the shared pointers keep a decoder
// alive even if it is unregistered meanwhile.
std::vector<std::shared_ptr<TCoreImageDecoder>> snapshot() {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.Lock);
  return r.List;
}

}  // namespace

void RegisterImageDecoder(std::shared_ptr<TCoreImageDecoder> Decoder) {
  if (!Decoder) return;
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.Lock);
  for (auto& d : r.List)
    if (d->Name() == Decoder->Name()) {
      // A decoder with a known name takes over the old one's place, so the order in which formats
      // are tried does not change.
      d = std::move(Decoder);
      return;
    }
  r.List.push_back(std::move(Decoder));
}

void UnregisterImageDecoder(std::string_view Name) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.Lock);
  std::erase_if(r.List, [&](const auto& d) { return d->Name() == Name; });
}

std::vector<std::string> ImageDecoderNames() {
  std::vector<std::string> names;
  for (auto& d : snapshot()) names.emplace_back(d->Name());
  return names;
}

bool DecodeImage(const uint8_t* Data, size_t Size, TCoreImage& Image) {
  Image = TCoreImage();
  if (!Data || Size == 0) return false;
  // What a failed attempt charged goes back with its frames.
  TPixelCharge* charge = TPixelChargeScope::Current();
  // The charge may already hold bytes from earlier images, so a failed attempt is trimmed back to
  // this mark and not to zero.
  const int64_t charged = charge ? charge->Bytes() : 0;
  for (auto& d : snapshot()) {
    if (!d->CanRead(Data, Size)) continue;
    bool ok = false;
    try {
      ok = d->Decode(Data, Size, Image);
    } catch (...) {
      // An exception counts as a plain failure, so the next decoder that recognises the data still
      // gets its turn.
      ok = false;
    }
    if (ok && Image.Width > 0 && Image.Height > 0 && !Image.Frames.empty()) {
      Image.Format = std::string(d->Name());
      return true;
    }
    Image = TCoreImage();
    if (charge) charge->TrimTo(charged);
  }
  return false;
}

// ---------------------------------------------------------------- BMP

namespace {

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
int32_t s32(const uint8_t* p) { return int32_t(u32(p)); }

// Reads a value out of a bit-field mask, scaled to 0..255.
struct Field {
  uint32_t Mask = 0;
  int Shift = 0, Bits = 0;
  explicit Field(uint32_t M = 0) : Mask(M) {
    if (!M) return;
    while (!((M >> Shift) & 1)) ++Shift;
    while (Shift + Bits < 32 && ((M >> (Shift + Bits)) & 1)) ++Bits;
  }
  // Channels of 8 bits or more keep their top 8; narrower ones are scaled with rounding. Mask
  // 0x7C00 gives Shift 10 and Bits 5, so a field of 16 becomes (16 * 255 + 15) / 31 = 132 and 31
  // becomes 255.
  uint8_t Get(uint32_t v) const {
    if (!Mask) return 0;
    const uint32_t x = (v & Mask) >> Shift;
    if (Bits >= 8) return uint8_t(x >> (Bits - 8));
    const uint32_t max = (1u << Bits) - 1;
    return uint8_t((x * 255 + max / 2) / max);
  }
};

// A device-independent bitmap: Dib points at its header, Pixels (when not
// null) at its pixel array, which otherwise follows the palette. Icons store
// twice the height and an AND mask after the colours.
bool decodeDib(const uint8_t* Dib, size_t DibSize, const uint8_t* Pixels, const uint8_t* End, bool Icon,
               TCoreImage& Img) {
  if (DibSize < 12) return false;
  const uint32_t hs = u32(Dib);
  if (hs != 12 && hs != 16 && hs != 40 && hs != 52 && hs != 56 && hs != 64 && hs != 108 && hs != 124) return false;
  if (DibSize < hs) return false;
  int64_t w, h;
  unsigned bpp, comp = 0, used = 0;
  // The 12-byte header has 16-bit sizes and no compression field. The 16-byte one ends before
  // compression and palette size, so both stay 0 there.
  if (hs == 12) {
    w = u16(Dib + 4);
    h = int16_t(u16(Dib + 6));
    bpp = u16(Dib + 10);
  } else {
    w = s32(Dib + 4);
    h = s32(Dib + 8);
    bpp = u16(Dib + 14);
    if (hs >= 20) comp = u32(Dib + 16);
    if (hs >= 36) used = u32(Dib + 32);
  }
  // Halved before the sign is looked at: a stored height of 64 means 32 colour rows followed by 32
  // mask rows. A negative height marks rows stored from the top down.
  if (Icon) h /= 2;
  const bool topDown = h < 0;
  if (topDown) h = -h;
  if (!WithinPixelBudget(w, h)) return false;
  uint32_t masks[4] = {0, 0, 0, 0};
  const uint8_t* after = Dib + hs;
  bool hasAlphaMask = false;
  if (comp == 3 || comp == 6) {
    // Headers of 52 bytes or more contain the masks; with shorter ones they follow the header, and
    // the palette or pixels start after them.
    if (hs >= 52) {
      for (int i = 0; i < 3; ++i) masks[i] = u32(Dib + 40 + 4 * i);
      if (hs >= 56) masks[3] = u32(Dib + 52), hasAlphaMask = masks[3] != 0;
    } else {
      const int n = comp == 6 ? 4 : 3;
      if (size_t(End - after) < size_t(4 * n)) return false;
      for (int i = 0; i < n; ++i) masks[i] = u32(after + 4 * i);
      hasAlphaMask = n == 4 && masks[3] != 0;
      after += 4 * n;
    }
    if (bpp != 16 && bpp != 32) return false;
  } else if (comp == 1) {
    if (bpp != 8) return false;
  } else if (comp == 2) {
    if (bpp != 4) return false;
  } else if (comp != 0) {
    return false;
  }
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  // The palette.
  uint32_t palette[256] = {};
  if (bpp <= 8) {
    const unsigned max = 1u << bpp;
    // A count of 0 or one too large means the full palette, 256 entries at 8 bits. It is then cut
    // to what the data holds, and entries not read stay 0, which is transparent.
    unsigned n = used == 0 || used > max ? max : used;
    const int entry = hs == 12 ? 3 : 4;
    n = unsigned(std::min<size_t>(n, size_t(End - after) / size_t(entry)));
    for (unsigned i = 0; i < n; ++i) palette[i] = 0xFF000000u | (u32(after + i * entry) & 0xFFFFFF);
    after += n * entry;
  }
  const uint8_t* bits = Pixels ? Pixels : after;
  if (bits < Dib || bits > End) return false;
  Img.Width = int(w);
  Img.Height = int(h);
  if (!Img.AddFrame()) return false;
  // Rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, which take 16 bytes.
  const size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
  auto rowOut = [&](int64_t fileRow) { return Img.Row(0, int(topDown ? fileRow : h - 1 - fileRow)); };

  if (comp == 1 || comp == 2) {
    // Run-length rows; pixels no run reaches stay transparent.
    const uint8_t* p = bits;
    int64_t x = 0, y = 0;
    // Pixels beyond the right edge or the last row are dropped, but x still advances, so a run
    // that is too long cannot write outside the frame.
    auto put = [&](unsigned idx) {
      if (x < w && y < h) std::memcpy(rowOut(y) + x * 4, &palette[idx & 0xFF], 4);
      ++x;
    };
    while (End - p >= 2 && y < h) {
      const unsigned n = p[0], v = p[1];
      p += 2;
      if (n > 0) {
        // At 4 bits the two halves of the byte alternate: a count of 5 with 0x12 gives 1, 2, 1, 2,
        // 1.
        for (unsigned i = 0; i < n; ++i) put(comp == 1 ? v : (i & 1 ? v & 15 : v >> 4));
        continue;
      }
      if (v == 0) {
        x = 0, ++y;
      } else if (v == 1) {
        break;
      } else if (v == 2) {
        if (End - p < 2) break;
        x += p[0], y += p[1];
        p += 2;
      } else {
        // Literal pixels are padded to an even number of bytes: 5 pixels at 4 bits use 3 bytes and
        // p moves on by 4.
        const size_t bytes = comp == 1 ? v : (v + 1) / 2;
        if (size_t(End - p) < bytes) break;
        for (unsigned i = 0; i < v; ++i) put(comp == 1 ? p[i] : (i & 1 ? p[i / 2] & 15 : p[i / 2] >> 4));
        p += (bytes + 1) & ~size_t(1);
      }
    }
    return true;
  }

  // A channel without a mask falls back to the usual layout: 5 bits each at 16 bits per pixel, 8
  // bits each at 32.
  const Field fr(masks[0] ? masks[0] : (bpp == 16 ? 0x7C00 : 0xFF0000)),
      fg(masks[1] ? masks[1] : (bpp == 16 ? 0x03E0 : 0xFF00)), fb(masks[2] ? masks[2] : (bpp == 16 ? 0x1F : 0xFF)),
      fa(masks[3]);
  // Rows the data does not reach stay transparent (a cut file still shows
  // what it has).
  bool anyAlpha = false;
  // A 32-bit icon's alpha counts only when some pixel has one.
  const bool iconAlpha = Icon && bpp == 32 && !hasAlphaMask;
  for (int64_t r = 0; r < h; ++r) {
    const uint8_t* src = bits + size_t(r) * stride;
    if (src > End || size_t(End - src) < stride) break;
    uint8_t* dst = rowOut(r);
    for (int64_t x = 0; x < w; ++x, dst += 4) {
      uint32_t c;
      switch (bpp) {
        // The leftmost pixel sits in the highest bits of its byte; the 2 and 4-bit cases follow
        // the same order.
        case 1: c = palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 2: c = palette[(src[x >> 2] >> (6 - 2 * (x & 3))) & 3]; break;
        case 4: c = palette[(src[x >> 1] >> (x & 1 ? 0 : 4)) & 15]; break;
        case 8: c = palette[src[x]]; break;
        case 24: c = 0xFF000000u | src[x * 3] | src[x * 3 + 1] << 8 | uint32_t(src[x * 3 + 2]) << 16; break;
        default: {
          const uint32_t v = bpp == 16 ? u16(src + x * 2) : u32(src + x * 4);
          const uint8_t a = hasAlphaMask ? fa.Get(v) : (Icon && bpp == 32 ? uint8_t(v >> 24) : 255);
          if (a) anyAlpha = true;
          c = uint32_t(a) << 24 | uint32_t(fr.Get(v)) << 16 | uint32_t(fg.Get(v)) << 8 | fb.Get(v);
        }
      }
      std::memcpy(dst, &c, 4);
      // Put off for icons whose alpha is still in doubt: if every alpha proves to be 0,
      // premultiplying now would wipe out the colours that are made opaque below.
      if (!iconAlpha) Premultiply(dst);
    }
  }
  if (iconAlpha && anyAlpha)
    for (size_t i = 0; i < Img.Frames[0].Bits.size(); i += 4) Premultiply(&Img.Frames[0].Bits[i]);
  // Icons: a 32-bit image with alpha carries its own transparency; others
  // take it from the AND mask (1 = transparent).
  if (Icon && !(bpp == 32 && anyAlpha)) {
    // The unused alpha bytes are all 0 here, so the pixels become opaque first and the mask then
    // clears the transparent ones.
    if (bpp == 32)
      for (auto it = Img.Frames[0].Bits.begin() + 3; it < Img.Frames[0].Bits.end(); it += 4) *it = 255;
    // The mask has one bit per pixel with its own four-byte padding, so 48 pixels take 8 bytes. It
    // follows the colour rows in the same row order.
    const size_t mstride = ((size_t(w) + 31) / 32) * 4;
    const uint8_t* mask = bits + stride * size_t(h);
    for (int64_t r = 0; r < h; ++r) {
      const uint8_t* m = mask + size_t(r) * mstride;
      // Where the mask is cut short, the remaining rows keep the alpha they already have.
      if (m > End || size_t(End - m) < mstride) break;
      uint8_t* dst = rowOut(r);
      for (int64_t x = 0; x < w; ++x)
        if ((m[x >> 3] >> (7 - (x & 7))) & 1) std::memset(dst + x * 4, 0, 4);
    }
  }
  return true;
}

class TBMPDecoder : public TCoreImageDecoder {
 public:
  std::string_view Name() const override { return "bmp"; }
  // 18 bytes cover the 14-byte file header and the size field of the bitmap header, so Decode can
  // read the pixel offset at byte 10.
  bool CanRead(const uint8_t* D, size_t S) const override { return S >= 18 && D[0] == 'B' && D[1] == 'M'; }
  bool Decode(const uint8_t* D, size_t S, TCoreImage& Img) const override {
    const uint32_t off = u32(D + 10);
    const uint8_t* end = D + S;
    if (off > S) return false;
    // An offset below 26, the file header plus the smallest bitmap header, cannot point at pixels;
    // they are then taken to follow the palette.
    return decodeDib(D + 14, S - 14, off >= 14 + 12 ? D + off : nullptr, end, false, Img);
  }
};

class TICODecoder : public TCoreImageDecoder {
 public:
  std::string_view Name() const override { return "ico"; }
  bool CanRead(const uint8_t* D, size_t S) const override {
    return S >= 6 && u16(D) == 0 && (u16(D + 2) == 1 || u16(D + 2) == 2) && u16(D + 4) > 0;
  }
  bool Decode(const uint8_t* D, size_t S, TCoreImage& Img) const override {
    const unsigned count = u16(D + 4);
    if (S < 6 + 16 * size_t(count)) return false;
    // The largest entry, then the deepest.
    int best = -1;
    int64_t bestKey = -1;
    for (unsigned i = 0; i < count; ++i) {
      const uint8_t* e = D + 6 + 16 * i;
      const int64_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
      // Area goes above the depth, so size decides first: 32 by 32 gives 262176 at 32 bits and
      // 262148 at 4. On a tie the earlier entry stays. CanRead has ruled out a count of 0, so best
      // is always set.
      const int64_t key = (w * h) << 8 | u16(e + 6);
      if (key > bestKey) bestKey = key, best = int(i);
    }
    const uint8_t* e = D + 6 + 16 * best;
    const uint32_t size = u32(e + 8), off = u32(e + 12);
    // Comparing with S - off avoids the wrap that off + size could have in 32 bits.
    if (off >= S || size > S - off) return false;
    const uint8_t* p = D + off;
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    // An entry may be a whole PNG file. It goes straight to a new PNG decoder, bypassing the
    // registry, and its result is final.
    if (size >= 8 && std::memcmp(p, png, 8) == 0) {
      auto dec = CreatePNGDecoder();
      return dec->Decode(p, size, Img);
    }
    return decodeDib(p, size, nullptr, p + size, true, Img);
  }
};

}  // namespace

std::shared_ptr<TCoreImageDecoder> CreateBMPDecoder() { return std::make_shared<TBMPDecoder>(); }
std::shared_ptr<TCoreImageDecoder> CreateICODecoder() { return std::make_shared<TICODecoder>(); }

// ---------------------------------------------------------------- ICO writer

std::vector<uint8_t> EncodeICO(const uint8_t* Bits, int Width, int Height) {
  std::vector<uint8_t> png = EncodePNG(Bits, Width, Height);
  // The directory stores each side in one byte, with 0 standing for 256, so larger images give an
  // empty result.
  if (png.empty() || Width > 256 || Height > 256) return {};
  // 22 bytes are the 6-byte header plus one 16-byte directory entry, which is also the offset of
  // the PNG data written at byte 18.
  std::vector<uint8_t> out(22);
  auto put16 = [&](size_t at, unsigned v) { out[at] = uint8_t(v), out[at + 1] = uint8_t(v >> 8); };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
  };
  put16(2, 1);
  put16(4, 1);
  out[6] = uint8_t(Width == 256 ? 0 : Width);
  out[7] = uint8_t(Height == 256 ? 0 : Height);
  put16(10, 1);
  put16(12, 32);
  put32(14, uint32_t(png.size()));
  put32(18, 22);
  out.insert(out.end(), png.begin(), png.end());
  return out;
}

}  // namespace ht::core
