#pragma once
// Image decoding behind one interface. A decoder turns encoded bytes into
// frames of 32-bit premultiplied BGRA rows (top-down, stride 4 x width),
// each with its delay and disposal. Decoders are registered in one
// process-wide list and tried in order: PNG, JPEG, TIFF, WebP, BMP and ICO
// are built in; the back ends add GIF (the platform includes no engine code).
//
// An animation may hand its frames composed when they are shown rather than
// all at once (a long screencast would otherwise hold every frame as 32-bit
// pixels): its frames then carry delays and disposals only, and a composer
// makes a frame's pixels on request (FramePixels), so memory follows the
// screen size, not the frame count.
//
// A pixel budget refuses hostile sizes before anything is allocated: no
// side over HtMaxImageSide and no more than HtMaxImagePixels pixels over all
// frames held (over one frame for an animation composed when shown). Bytes
// that no decoder reads give false, never an exception.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ht::core {

constexpr int64_t HtMaxImageSide = 32767;
constexpr int64_t HtMaxImagePixels = int64_t(1) << 26;  // 256 MB of 32-bit pixels

// Whether an image of W x H with Frames frames fits the budget (positive
// sizes only).
bool WithinPixelBudget(int64_t W, int64_t H, int64_t Frames = 1);

// Decoded pictures share one process-wide budget of pixel bytes, so a page
// of many large pictures (each within the size budget above) cannot take
// all the memory together: a picture that would pass it is not decoded.
constexpr int64_t HtDecodedPixelBytesDefault = int64_t(1) << 30;
// Sets the shared budget and gives the one it replaces.
int64_t SetDecodedPixelBudget(int64_t Bytes);
int64_t DecodedPixelBudget();
// The bytes the living charges hold.
int64_t DecodedPixelBytesInUse();

// The pixel bytes one picture holds against the shared budget, given back
// when the charge is released or destroyed. Move-only.
class TPixelCharge {
 public:
  TPixelCharge() = default;
  TPixelCharge(TPixelCharge&& Other) noexcept : FBytes(std::exchange(Other.FBytes, 0)) {}
  TPixelCharge& operator=(TPixelCharge&& Other) noexcept;
  TPixelCharge(const TPixelCharge&) = delete;
  TPixelCharge& operator=(const TPixelCharge&) = delete;
  ~TPixelCharge() { Release(); }
  // Takes Bytes more; false (nothing taken) when the budget cannot.
  bool Add(int64_t Bytes);
  // Takes what the charge lacks of Bytes in all.
  bool Cover(int64_t Bytes) { return Bytes <= FBytes || Add(Bytes - FBytes); }
  // Gives back what it holds past Bytes.
  void TrimTo(int64_t Bytes);
  void Release();
  int64_t Bytes() const { return FBytes; }

 private:
  int64_t FBytes = 0;
};

// While one lives, the frames decoded on this thread (TCoreImage::AddFrame)
// are charged to Charge, and a frame past the shared budget is refused
// before it is allocated. A failed decode gives back what it took.
class TPixelChargeScope {
 public:
  explicit TPixelChargeScope(TPixelCharge& Charge);
  ~TPixelChargeScope();
  TPixelChargeScope(const TPixelChargeScope&) = delete;
  TPixelChargeScope& operator=(const TPixelChargeScope&) = delete;
  static TPixelCharge* Current();

 private:
  TPixelCharge* FPrevious;
};

enum TCoreDisposal : uint8_t { cdUnspecified, cdNone, cdBackground, cdPrevious };

// Leaves new bytes uninitialised on resize: a decoder that writes every
// row need not clear megabytes first (AddFrame clears when asked).
template <class T>
struct TUninitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TUninitAllocator<U>;
  };
  TUninitAllocator() = default;
  template <class U>
  TUninitAllocator(const TUninitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};
using TPixelBytes = std::vector<uint8_t, TUninitAllocator<uint8_t>>;

struct TCoreImageFrame {
  TPixelBytes Bits;  // premultiplied BGRA, top-down, 4 x width per row
  int Delay = 0;              // hundredths of a second
  TCoreDisposal Disposal = cdUnspecified;
};

// Composes the frames of an animation on request. Implementations are safe
// to call from any thread (one image may be shown and printed at once) and
// are fastest when frames are asked for in order.
class TCoreFrameComposer {
 public:
  virtual ~TCoreFrameComposer() = default;
  // Writes frame Index composed, as premultiplied BGRA rows of the image's
  // size, into Bits; false (Bits unspecified) when it cannot.
  virtual bool Compose(size_t Index, uint8_t* Bits) = 0;
  // Bytes of pixels the composer keeps between calls (its working picture).
  virtual size_t BytesHeld() const = 0;
};

struct TCoreImage {
  int Width = 0, Height = 0;
  std::vector<TCoreImageFrame> Frames;
  std::string Format;  // the decoder's name
  // Set when frames are composed on request: Frames then hold no pixels.
  std::shared_ptr<TCoreFrameComposer> Composer;
  // The pixels of frame Index (4 x Width x Height bytes): the frame's own,
  // or, for an image composed on request, the frame composed into Scratch
  // (resized as needed). Null for a frame that is not there or cannot be
  // composed. Only the caller's Scratch holds a composed frame.
  const uint8_t* FramePixels(size_t Index, TPixelBytes& Scratch) const;
  // Bytes of pixels the image keeps: its frames' and its composer's.
  size_t PixelBytesHeld() const;
  // Allocates one frame after checking the budget for Count frames; false
  // (nothing allocated) when it does not fit. Clear false leaves the bytes
  // for a decoder that writes every row.
  bool AddFrame(int Count = 1, bool Clear = true);
  uint8_t* Row(size_t Frame, int y) { return Frames[Frame].Bits.data() + size_t(y) * size_t(Width) * 4; }
};

class TCoreImageDecoder {
 public:
  virtual ~TCoreImageDecoder() = default;
  virtual std::string_view Name() const = 0;
  // A cheap look at the signature.
  virtual bool CanRead(const uint8_t* Data, size_t Size) const = 0;
  // Fills Image; false on any failure (Image is then left empty). May throw
  // for corrupt data: the registry catches.
  virtual bool Decode(const uint8_t* Data, size_t Size, TCoreImage& Image) const = 0;
};

// Adds a decoder after the others (or replaces one of the same name).
void RegisterImageDecoder(std::shared_ptr<TCoreImageDecoder> Decoder);
void UnregisterImageDecoder(std::string_view Name);
std::vector<std::string> ImageDecoderNames();
// The first decoder whose signature matches reads the bytes; false with an
// empty Image when none can. Safe on any thread.
bool DecodeImage(const uint8_t* Data, size_t Size, TCoreImage& Image);

// Writers. Pixels are premultiplied BGRA rows, top-down.
std::vector<uint8_t> EncodePNG(const uint8_t* Bits, int Width, int Height);
// An icon file of one image stored as PNG (sides up to 256).
std::vector<uint8_t> EncodeICO(const uint8_t* Bits, int Width, int Height);

// Premultiplies one straight BGRA pixel in place.
inline void Premultiply(uint8_t* p) {
  const unsigned a = p[3];
  if (a == 255) return;
  p[0] = uint8_t((p[0] * a + 127) / 255);
  p[1] = uint8_t((p[1] * a + 127) / 255);
  p[2] = uint8_t((p[2] * a + 127) / 255);
}

}  // namespace ht::core
