#include "backends/gif_decoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "backends/gif_image.h"
#include "platform/core/core_image.h"

namespace ht {

// ---------------------------------------------------------------- GIF decoder

namespace {

// Frame pixels of a composed picture, premultiplied. The composed picture
// keeps colour where it is transparent (a disposed area holds the
// background colour at alpha 0), which premultiplying clears.
void copyComposed(TGifBitmap& Pic, int W, int H, uint8_t* Bits) {
  const int w = std::min(Pic.Width(), W), h = std::min(Pic.Height(), H);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Pic.ScanLine(y);
    uint8_t* d = Bits + size_t(y) * size_t(W) * 4;
    for (int x = 0; x < w; ++x, s += 4, d += 4) {
      const unsigned a = s[3];
      auto pm = [a](uint8_t c) { return uint8_t(a == 255 ? c : (c * a + 127) / 255); };
      d[0] = pm(s[2]), d[1] = pm(s[1]), d[2] = pm(s[0]), d[3] = uint8_t(a);
    }
  }
}

// An animation's frames composed when shown, from the codec's image. The
// codec composes forwards from the picture it holds, so showing frames in
// order costs one frame each; asking for an earlier frame starts again from
// the first.
class TGifComposer : public core::TCoreFrameComposer {
 public:
  explicit TGifComposer(std::unique_ptr<THtGifImage> Gif) : FGif(std::move(Gif)) {}

  bool Compose(size_t Index, uint8_t* Bits) override {
    std::lock_guard<std::mutex> g(FLock);
    const int n = FGif->Frames().Count();
    if (Index >= size_t(n)) return false;
    try {
      FGif->SetFrameIndex(int32_t(Index));
      TGifBitmap* pic = FGif->Bitmap();
      if (!pic || pic->PixelFormat() != gpf32bit) return false;
      copyComposed(*pic, FGif->Width(), FGif->Height(), Bits);
    } catch (...) {
      // A frame the codec cannot compose; the next request starts afresh.
      FGif->FreeBitmap();
      return false;
    }
    // The frames' palette pictures are made again from their indices when
    // next needed: only the composed picture stays.
    for (int i = 0; i < n; ++i) FGif->Frames().Frames(i)->FreeBitmap();
    return true;
  }

  size_t BytesHeld() const override {
    std::lock_guard<std::mutex> g(FLock);
    return FGif->PictureBytes();
  }

 private:
  mutable std::mutex FLock;
  std::unique_ptr<THtGifImage> FGif;
};

class TGifDecoder : public core::TCoreImageDecoder {
 public:
  std::string_view Name() const override { return "gif"; }
  bool CanRead(const uint8_t* D, size_t S) const override { return S >= 6 && std::memcmp(D, "GIF", 3) == 0; }
  bool Decode(const uint8_t* D, size_t S, core::TCoreImage& Img) const override {
    TMemoryStream stream(D, S);
    auto gif = std::make_unique<THtGifImage>();
    gif->LoadFromStream(stream);
    const int n = gif->Frames().Count();
    // One picture is composed at a time, so the budget is one frame's.
    if (n == 0 || !core::WithinPixelBudget(gif->Width(), gif->Height())) return false;
    Img.Width = gif->Width();
    Img.Height = gif->Height();
    if (n == 1) return decodeStill(*gif, Img);
    for (int i = 0; i < n; ++i) {
      core::TCoreImageFrame& out = Img.Frames.emplace_back();
      if (auto* gce = gif->Frames().Frames(i)->GraphicControlExtension()) {
        // The delay as stored: a 0 is for the image to interpret.
        out.Delay = gce->Delay();
        out.Disposal = core::TCoreDisposal(std::clamp(gce->Disposal(), 0, 3));
      }
    }
    Img.Composer = std::make_shared<TGifComposer>(std::move(gif));
    // The first frame now, so bytes the codec cannot compose fail the load.
    core::TPixelBytes first;
    return Img.FramePixels(0, first) != nullptr;
  }

 private:
  // A single frame stays a palette picture, placed on the screen.
  static bool decodeStill(THtGifImage& Gif, core::TCoreImage& Img) {
    if (!Img.AddFrame()) return false;
    core::TCoreImageFrame& out = Img.Frames.back();
    THtGIFFrame* frame = Gif.Frames().Frames(0);
    if (auto* gce = frame->GraphicControlExtension()) {
      out.Delay = gce->Delay();
      out.Disposal = core::TCoreDisposal(std::clamp(gce->Disposal(), 0, 3));
    }
    Gif.SetFrameIndex(0);
    TGifBitmap* pic = Gif.Bitmap();
    if (!pic) return true;
    if (pic->PixelFormat() == gpf32bit) {
      copyComposed(*pic, Img.Width, Img.Height, out.Bits.data());
      return true;
    }
    if (pic->PixelFormat() != gpf8bit) return true;
    // The frame stands at its place on the screen, cut to the screen.
    const int left = frame->Left(), top = frame->Top();
    const int w = std::min(pic->Width(), Img.Width - left), h = std::min(pic->Height(), Img.Height - top);
    const TGIFPalette& pal = pic->Palette();
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = pic->ScanLine(y);
      uint8_t* d = Img.Row(0, top + y) + size_t(left) * 4;
      for (int x = 0; x < w; ++x, d += 4) {
        const uint8_t idx = s[x];
        if ((pic->Transparent() && idx == pic->TransparentIndex) || idx >= pal.size()) continue;
        d[0] = pal[idx].Blue, d[1] = pal[idx].Green, d[2] = pal[idx].Red, d[3] = 255;
      }
    }
    return true;
  }
};

}  // namespace

void HtRegisterGifDecoder() { core::RegisterImageDecoder(std::make_shared<TGifDecoder>()); }
void HtUnregisterGifDecoder() { core::UnregisterImageDecoder("gif"); }

}  // namespace ht
