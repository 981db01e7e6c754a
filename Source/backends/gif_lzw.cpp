/*
 * Turns GIF image data into pixel indices and back. For reading, ReadImageData pulls pixels one at
 * a time from TGIFDecoder, which asks TGIFBitReader for codes, which in turn takes its bytes from
 * TGIFReader with the sub-block lengths stripped. For writing, Compress drives CompressData, whose
 * codes pass through Output into a bit bucket and then into TGIFWriter's sub-blocks. Encoder and
 * decoder must widen their codes at the same point in the stream, so a change to one side's table
 * growth needs the matching change on the other.
 */
#include "backends/gif_lzw.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "backends/gif_image.h"

namespace ht {

// ---------------------------------------------------------------------------
// Sub-block reader

TGIFReader::TGIFReader(TStream& Stream, int32_t ABufferSize)
    : TGIFStream(Stream), FBuffer(new uint8_t[size_t(ABufferSize)]), FBufferSize(ABufferSize) {}

// Takes sub-blocks whole, so between calls the underlying stream stands at a length byte, which
// SkipData relies on. The capacity must be at least 255: a block larger than an empty buffer would
// never be accepted, and Read would stop short.
void TGIFReader::fill() {
  if (FBufferCount > 0 && FData > 0) std::memmove(FBuffer.get(), FBuffer.get() + FData, size_t(FBufferCount));
  FData = 0;
  int64_t left = -1;  // bytes left in the underlying stream, measured once
  while (!FEOF && FBufferCount < FBufferSize) {
    uint8_t size;
    if (!gif::TryReadByte(*FStream, size) || size == 0) {
      FEOF = true;
      break;
    }
    if (left < 0) left = FStream->Size() - FStream->Position();
    int32_t n = size;
    if (n > left) n = int32_t(left);
    if (n > FBufferSize - FBufferCount) {
      gif::StepBack(*FStream);
      break;
    }
    const size_t got = FStream->Read(FBuffer.get() + FBufferCount, size_t(n));
    // Counts what was really read rather than n, so a truncated stream never exposes stale buffer
    // bytes as data.
    FBufferCount += int32_t(got);
    left -= int64_t(got);
    if (got < size_t(n)) left = 0;
  }
  assert(FBufferCount >= 0 && FBufferCount <= FBufferSize);
}

size_t TGIFReader::Read(void* Buffer, size_t Count) {
  auto* out = static_cast<uint8_t*>(Buffer);
  size_t done = 0;
  while (done < Count) {
    if (FBufferCount == 0) {
      if (FEOF) break;
      fill();
      if (FBufferCount == 0) break;
    }
    const size_t n = std::min(Count - done, size_t(FBufferCount));
    std::memcpy(out + done, FBuffer.get() + FData, n);
    FData += int32_t(n);
    FBufferCount -= int32_t(n);
    done += n;
  }
  return done;
}

void TGIFReader::SkipData() {
  FBufferCount = 0;
  FData = 0;
  // With FEOF set the terminator is already consumed. Walking on would take the bytes of the next
  // GIF block for sub-block lengths.
  if (!FEOF) {
    const int64_t size = FStream->Size();
    uint8_t n;
    while (gif::TryReadByte(*FStream, n) && n != 0) {
      const int64_t pos = FStream->Position();
      // Clamped to the stream's size, so a length running past the end makes the next TryReadByte
      // fail and ends the loop.
      FStream->SetPosition(std::min(pos + n, size));
    }
  }
  FEOF = true;
}

// ---------------------------------------------------------------------------
// Sub-block writer

TGIFWriter::~TGIFWriter() {
  // A destructor must not throw; Compress flushes explicitly before this,
  // so only a writer left by an exception gets here with bytes pending.
  try {
    Flush();
  } catch (...) {
  }
}

size_t TGIFWriter::Write(const void* Buffer, size_t Count) {
  const auto* p = static_cast<const uint8_t*>(Buffer);
  for (size_t i = 0; i < Count; ++i) WriteByte(p[i]);
  return Count;
}

void TGIFWriter::Flush() {
  if (!FNeedsFlush || FBufferCount <= 1) return;
  FBuffer[0] = uint8_t(FBufferCount - 1);
  const int32_t n = FBufferCount;
  // Reset before the write, so if WriteBuffer throws, the destructor's Flush finds nothing pending
  // and does not send the same block again.
  FBufferCount = 1;
  FStream->WriteBuffer(FBuffer, size_t(n));
}

// ---------------------------------------------------------------------------
// Bit reader

TGIFBitReader::TGIFBitReader(TStream& AStream) : FStream(AStream, 4096) {}

bool TGIFBitReader::refill(int32_t Bits) {
  if (FEOF) return false;
  // Fewer than 12 bits can be unread here, so they lie within the last two bytes, which move to
  // the front. With FStartBit 2044 and FLastBit 2048, the new start is 2044 - 2048 + 16 = 12, the
  // same bit in its new place.
  FBuffer[0] = FBuffer[FLastByte - 2];
  FBuffer[1] = FBuffer[FLastByte - 1];
  const int32_t n = int32_t(FStream.Read(FBuffer + 2, 254));
  FLastByte = 2 + n;
  FStartBit = FStartBit - FLastBit + 16;
  FLastBit = 16 + 8 * n;
  if (FLastBit - FStartBit < Bits) return false;
  // Only bars further refills; ReadBits still hands out the codes left in the window.
  FEOF = FStream.Eof();
  return true;
}

void TGIFBitReader::SkipData() {
  FStream.SkipData();
  FEOF = true;
}

// ---------------------------------------------------------------------------
// Decoder

namespace {

constexpr int32_t kMaxCodes = 4096;
constexpr int32_t kStackSize = 8192;

struct TGIFDecoder {
  int32_t suffix[kMaxCodes];
  int32_t prefix[kMaxCodes];
  int32_t stack[kStackSize];
  int32_t sp = 0;
  int32_t minCodeSize = 0, codeSize = 0, clearCode = 0, endCode = 0, codeLimit = 0, nextFree = 0;
  int32_t prevCode = 0, firstChar = 0;
  bool firstCode = true;
  TGIFBitReader* reader = nullptr;

  void push(int32_t v) {
    // A chain without a loop has at most 4096 distinct codes and fits easily. Damaged data can
    // link entries into a longer loop, and this check is what ends it.
    if (sp >= kStackSize) throw EHtGIFException(u"Invalid GIF data");
    stack[sp++] = v;
  }

  // Entries at or above this one still hold their cleared values.
  int32_t highWater = kMaxCodes;

  // The table as a clear code leaves it: suffix[i] = i below the clear code,
  // everything else 0. Only entries written since the last clear need it
  // again, so a run of clear codes costs little.
  void reset() {
    // True for the first clear, which sets up the whole table, and again whenever the table has
    // filled up since the last one.
    if (highWater == kMaxCodes) {
      std::memset(prefix, 0, sizeof(prefix));
      for (int32_t i = 0; i < kMaxCodes; ++i) suffix[i] = i < clearCode ? i : 0;
    } else {
      for (int32_t i = clearCode; i < highWater; ++i) prefix[i] = suffix[i] = 0;
    }
    highWater = clearCode;
    codeSize = minCodeSize + 1;
    codeLimit = 2 * clearCode;
    nextFree = clearCode + 2;
    sp = 0;
  }

  // The next pixel value, or a negative value at the end of the data.
  int32_t next() {
    if (sp > 0) return stack[--sp];
    int32_t code;
    // Decoding starts as if a clear code had been read, so data that omits the leading one still
    // works; one that is present is swallowed by the loop below.
    if (firstCode) {
      firstCode = false;
      code = clearCode;
    } else {
      code = reader->ReadBits(codeSize);
    }
    if (code < 0) return code;
    if (code == clearCode) {
      reset();
      do code = reader->ReadBits(codeSize);
      while (code == clearCode);
      // An end code straight after a clear code ends the data: it is no pixel.
      if (code == endCode) return -1;
      prevCode = code;
      firstChar = code;
      return code;
    }
    if (code == endCode) return -1;
    int32_t c = code;
    // The code is not in the table yet: its string is the previous string plus that string's own
    // first pixel. With clear code 4, codes 1, 6 after a clear give 1, then 1 1. The extra pixel
    // comes last, so it is pushed first.
    if (c >= nextFree) {
      push(firstChar);
      c = prevCode;
    }
    assert(c < kMaxCodes && "LZW Code too large");
    while (c >= clearCode) {
      push(suffix[c]);
      // A code beyond nextFree can make an entry its own prefix. With clear code 4, codes 1, 7, 0
      // after a clear store prefix[7] = 7, and a following 7 would loop here.
      if (prefix[c] == c) throw EHtGIFException(u"Circular decoder table entry");
      c = prefix[c];
      assert(c < kMaxCodes && "LZW Code too large");
    }
    firstChar = suffix[c];
    push(firstChar);
    if (nextFree <= kMaxCodes - 1) {
      prefix[nextFree] = prevCode;
      suffix[nextFree] = firstChar;
      ++nextFree;
      if (nextFree > highWater) highWater = nextFree;
      // With clear code 4, codes grow from 3 to 4 bits once nextFree reaches 8. At a limit of 4096
      // they are already 12 bits wide and stay so; a full table takes no more entries until a
      // clear code.
      if (nextFree >= codeLimit && codeLimit <= kMaxCodes - 1) {
        codeLimit *= 2;
        ++codeSize;
      }
    }
    prevCode = code;
    // The walk pushed the string from its end, so its first pixel is on top; later calls pop the
    // rest before reading another code.
    return stack[--sp];
  }
};

}  // namespace

void ReadImageData(THtGIFFrame& Frame, TStream& Stream) {
  uint8_t minCodeSize;
  // With at most 11, the first codes are at most 12 bits wide, the most ReadBits takes, and the
  // clear code stays inside the table.
  if (!gif::TryReadByte(Stream, minCodeSize) || minCodeSize > 11) return;

  CheckGifPixelBudget(Frame.Width(), Frame.Height());
  if (Frame.Image()) Frame.Image()->ReserveLoadPixels(int64_t(Frame.Width()) * Frame.Height());
  Frame.AllocateData();
  const int32_t width = Frame.Width(), height = Frame.Height();
  uint8_t* data = Frame.Data().data();

  auto dec = std::make_unique<TGIFDecoder>();
  dec->minCodeSize = minCodeSize;
  dec->clearCode = 1 << minCodeSize;
  dec->endCode = dec->clearCode + 1;
  dec->codeSize = minCodeSize + 1;
  dec->codeLimit = 2 * dec->clearCode;
  dec->nextFree = dec->clearCode + 2;
  TGIFBitReader reader(Stream);
  dec->reader = &reader;

  if (width > 0 && height > 0) {
    if (Frame.Interlaced()) {
      int32_t row = 0, pass = 0, step = 8;
      bool done = false;
      for (int32_t r = 0; r < height && !done; ++r) {
        uint8_t* out = data + size_t(row) * width;
        for (int32_t x = 0; x < width; ++x) {
          const int32_t v = dec->next();
          if (v < 0) {
            done = true;
            break;
          }
          out[x] = uint8_t(v);
        }
        row += step;
        // Passes start at rows 0, 4, 2, 1 with steps 8, 8, 4, 2: height 10 gives 0 8, 4, 2 6, 1 3
        // 5 7 9. A loop is needed because small images skip whole passes; height 2 goes from row 0
        // straight to row 1.
        while (row >= height) {
          if (pass > 0) step /= 2;
          ++pass;
          row = step / 2;
        }
      }
    } else {
      const size_t count = size_t(width) * height;
      for (size_t i = 0; i < count; ++i) {
        const int32_t v = dec->next();
        if (v < 0) break;
        data[i] = uint8_t(v);
      }
    }
  }
  // Needed even when every pixel was decoded: it leaves Stream after the terminator, where the
  // next GIF block begins.
  reader.SkipData();
}

// ---------------------------------------------------------------------------
// Encoder

void TGIFEncoder::Compress(TStream& AStream, int32_t ABitsPerPixel, int32_t AWidth, int32_t AHeight,
                           const uint8_t* AData, int32_t AMaxColor) {
  Stream = &AStream;
  Width = AWidth;
  Height = AHeight;
  Data = AData;
  MaxColor = AMaxColor;
  BitsPerPixel = uint8_t(ABitsPerPixel < 2 ? 2 : ABitsPerPixel);
  InitialBitsPerCode = BitsPerPixel + 1;
  gif::WriteByte(AStream, BitsPerPixel);
  BitsPerCode = InitialBitsPerCode;
  MaxCode = int16_t((1 << BitsPerCode) - 1);
  ClearCode = int16_t(1 << BitsPerPixel);
  EOFCode = int16_t(ClearCode + 1);
  BaseCode = int16_t(ClearCode + 2);
  OutputBucket = 0;
  OutputBits = 0;
  cX = AWidth * AHeight;
  Y = 0;
  Pass = 0;
  TGIFWriter writer(AStream);
  GIFStream = &writer;
  if (Data && Width > 0 && Height > 0) CompressData();
  Output(EOFCode);
  // The terminator goes straight to AStream, so pending bytes must be out first.
  writer.Flush();
  GIFStream = nullptr;
  gif::WriteByte(AStream, 0);
}

void TGIFEncoder::baseOutput(int32_t Code) {
  if (OutputBits > 0)
    OutputBucket = (OutputBucket & (0xFFFF >> (16 - OutputBits))) | (Code << OutputBits);
  else
    OutputBucket = Code;
  // Codes fill bytes from the low bit up. At 3 bits, clear 4, pixel 1 and end 5 make 4 + (1 << 3)
  // + (5 << 6) = 332, written as 76 and then 1.
  OutputBits += BitsPerCode;
  while (OutputBits >= 8) {
    GIFStream->WriteByte(uint8_t(OutputBucket));
    OutputBucket >>= 8;
    OutputBits -= 8;
  }
  if (Code == EOFCode && OutputBits > 0) {
    GIFStream->WriteByte(uint8_t(OutputBucket));
    OutputBits = 0;
  }
}

void TGIFEncoder::Output(int32_t Code) { baseOutput(Code); }

void TGIFEncoder::Clear() {
  // Set before Output, which writes the clear code at the old width and only then returns to the
  // initial one.
  ClearFlag = true;
  Output(ClearCode);
}

void TLZWEncoder::Output(int32_t Code) {
  baseOutput(Code);
  if (ClearFlag) {
    BitsPerCode = InitialBitsPerCode;
    MaxCode = int16_t((1 << BitsPerCode) - 1);
    // FreeEntry is the code about to be assigned, since CompressData increments it after this
    // call. With MaxCode 7, the third code after a clear sees FreeEntry 8: it goes out in 3 bits
    // and the next in 4, just where the decoder switches. At 12 bits MaxCode becomes 4096, which
    // FreeEntry never passes.
    ClearFlag = false;
  } else if (FreeEntry > MaxCode) {
    ++BitsPerCode;
    MaxCode = int16_t(BitsPerCode == 12 ? 4096 : (1 << BitsPerCode) - 1);
  }
}

void TLZWEncoder::Clear() {
  TGIFEncoder::Clear();
  std::fill_n(FTable.get(), size_t(1) << kTableBits, kEmptySlot);
  FreeEntry = int16_t(ClearCode + 2);
}

void TLZWEncoder::CompressData() {
  FTable = std::make_unique<uint32_t[]>(size_t(1) << kTableBits);
  FreeEntry = int16_t(ClearCode + 2);
  Clear();
  Pixel = Data;
  auto check = [this](uint8_t v) {
    if (v >= MaxColor) throw EHtGIFException(u"Color not in color table");
    return int32_t(v);
  };
  uint32_t* table = FTable.get();
  constexpr uint32_t mask = (1u << kTableBits) - 1;
  // Needs at least one pixel; Compress calls this only for a non-empty image.
  int32_t prefix = check(*Pixel++);
  for (int32_t n = cX - 1; n > 0; --n) {
    const int32_t pixel = check(*Pixel++);
    // Codes stay below 4095, so a key never fills all 20 bits and no
    // string's slot reads as empty.
    const uint32_t key = uint32_t(prefix) << 8 | uint32_t(pixel);
    // The top 13 bits of the product choose the slot. Probing from there ends because the table
    // always keeps empty slots.
    uint32_t slot = (key * 2654435761u) >> (32 - kTableBits);
    uint32_t entry;
    while ((entry = table[slot]) != kEmptySlot && entry >> 12 != key) slot = (slot + 1) & mask;
    if (entry != kEmptySlot) {
      prefix = int32_t(entry & 0xFFF);
      continue;
    }
    // Called directly: this class is the one that encodes (no virtual call
    // per code).
    TLZWEncoder::Output(prefix);
    prefix = pixel;
    // The string just met is not stored, as its slot belongs to the table being emptied. The
    // prefix is now a single pixel, which stays valid after a clear.
    if (FreeEntry > 4094) {
      Clear();
    } else {
      table[slot] = key << 12 | uint32_t(FreeEntry);
      ++FreeEntry;
    }
  }
  // The longest match is still pending when the pixels run out.
  Output(prefix);
  FTable.reset();
}

}  // namespace ht
