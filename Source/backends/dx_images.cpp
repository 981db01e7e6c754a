/*
 * Decodes picture bytes into bitmaps for a Direct2D target and steps animations, with GIF bytes
 * read by the engine's codec behind the imaging component's decoder interface. A load resets all
 * state, decodes and then settles the pixel charge. After that NextFrame only moves the frame
 * index, and PrepareFrame turns the index into pixels, so a frame is composed when it is painted
 * and not when it falls due. The index, loop count and finished flag are atomic because both sides
 * use them. The GIF provider has to be registered before a GIF is loaded, since decode takes its
 * codec path only when it recognises that decoder's type.
 */
#include "backends/dx_images.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "backends/d2d_helper.h"
#include "backends/gif_image.h"
#include "platform/core/core_image.h"
#include "platform/gdi/gdi.h"

namespace ht {

using namespace d2d;

const THtImageClass THtImageDX::ClassType{"THtImageDX", &THtImage::ClassType, &CreateInstance<THtImageDX, THtImage>};
const THtBitmapClass THtBitmapDX::ClassType{"THtBitmapDX", &THtBitmapGP::ClassType,
                                            &CreateInstance<THtBitmapDX, THtBitmap, int, int, bool>};

void CheckImageResult(HRESULT Code) {
  // Only negative codes count as failures, so success codes other than S_OK pass. The number is
  // printed in signed decimal: 0x80004005 reads as -2147467259.
  if (Code < 0) throw EInvalidGraphic(u"Invalid image. Error " + Utf8ToString(std::to_string(Code)));
}

HRESULT TStreamAdapterFix::Stat(STATSTG* Stat, uint32_t Flags) {
  // The clearing has to come before the inherited call, or it would wipe what that call filled in.
  if (Stat) *Stat = STATSTG();
  return TStreamAdapter::Stat(Stat, Flags);
}

// ---------------------------------------------------------------- the GIF decoder of the imaging component

namespace {

// A GIF 32-bit picture (red in the lowest byte) as premultiplied BGRA; a
// pixel without alpha is transparent whatever its colour.
inline void gifToBGRA(const uint8_t* s, uint8_t* d, int n) {
  for (int x = 0; x < n; ++x, s += 4, d += 4) {
    const uint8_t a = s[3];
    if (a == 0) {
      std::memset(d, 0, 4);
    } else {
      // Red and blue change places: source bytes 10, 20, 30, 255 come out as 30, 20, 10, 255.
      d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = a;
      // An opaque pixel equals its premultiplied form, so the multiplication is left out.
      if (a != 255) core::Premultiply(d);
    }
  }
}

// Answers metadata paths straight from the codec's header, frames and control extensions, without
// a stored table. It shares ownership of the codec, so a reader stays usable after its decoder or
// frame is gone.
class TGifMetadata : public IWICMetadataQueryReader {
 public:
  TGifMetadata(std::shared_ptr<THtGifImage> G, int Index) : FGif(std::move(G)), FIndex(Index) {}
  HRESULT GetMetadataByName(std::string_view Name, PROPVARIANT* Value) override {
    *Value = PROPVARIANT();
    // Every answer goes through ulVal whatever its type tag, and queryValue reads that same member
    // back.
    auto answer = [&](VARTYPE t, uint32_t v) {
      Value->vt = t;
      Value->ulVal = v;
      return S_OK;
    };
    // The logical screen answers its size only; frame paths asked of it are not found.
    if (FIndex < 0) {
      if (Name == "/logscrdesc/Width") return answer(VT_UI2, uint32_t(FGif->Header().Width()));
      if (Name == "/logscrdesc/Height") return answer(VT_UI2, uint32_t(FGif->Header().Height()));
      return WINCODEC_ERR_PROPERTYNOTFOUND;
    }
    // FIndex is not checked here: TGifWICDecoder::GetFrame has already refused an index out of
    // range before a frame could hand out this reader.
    THtGIFFrame* f = FGif->Frames().Frames(FIndex);
    if (Name == "/imgdesc/Left") return answer(VT_UI2, f->Left());
    if (Name == "/imgdesc/Top") return answer(VT_UI2, f->Top());
    if (Name == "/imgdesc/Width") return answer(VT_UI2, f->Width());
    if (Name == "/imgdesc/Height") return answer(VT_UI2, f->Height());
    TGIFGraphicControlExtension* gce = f->GraphicControlExtension();
    // Without a control extension the three values below are reported as missing and not as 0, so
    // that a caller can choose its own default.
    if (!gce) return WINCODEC_ERR_PROPERTYNOTFOUND;
    // The delay is handed out in the block's own unit, hundredths of a second; the readers
    // multiply it by 10 to get milliseconds.
    if (Name == "/grctlext/Delay") return answer(VT_UI2, gce->Delay());
    if (Name == "/grctlext/Disposal") return answer(VT_UI1, uint32_t(gce->Disposal()));
    if (Name == "/grctlext/TransparencyFlag") return answer(VT_BOOL, gce->Transparent() ? 1 : 0);
    return WINCODEC_ERR_PROPERTYNOTFOUND;
  }

 private:
  std::shared_ptr<THtGifImage> FGif;
  int FIndex;  // -1: the logical screen
};

// One stored frame at its own size.
class TGifWICFrame : public IWICBitmapFrameDecode {
 public:
  TGifWICFrame(std::shared_ptr<THtGifImage> G, int Index) : FGif(std::move(G)), FIndex(Index) {}
  HRESULT GetSize(UINT* Width, UINT* Height) override {
    // A frame may have no bitmap. It then reports 0 by 0 and still succeeds.
    TGifBitmap* b = FGif->Frames().Frames(FIndex)->Bitmap();
    *Width = b ? UINT(b->Width()) : 0;
    *Height = b ? UINT(b->Height()) : 0;
    return S_OK;
  }
  HRESULT GetPixelFormat(WICPixelFormatGUID* F) override {
    *F = GUID_WICPixelFormat32bppPBGRA;
    return S_OK;
  }
  HRESULT CopyPixels(const WICRect* Rect, UINT Stride, UINT BufferSize, uint8_t* Buffer) override {
    TGifBitmap* b = FGif->Frames().Frames(FIndex)->Bitmap();
    const UINT w = b ? UINT(b->Width()) : 0, h = b ? UINT(b->Height()) : 0;
    WICRect r;
    // CheckCopyRect checks the request against the frame and the buffer and leaves the area to
    // copy in r. b may be null here, with w and h 0, so it is used only after an empty area has
    // returned.
    HRESULT hr = CheckCopyRect(Rect, w, h, Stride, BufferSize, r);
    if (FAILED(hr) || r.Width == 0 || r.Height == 0) return hr;
    const TGIFPalette& pal = b->Palette();
    for (int y = 0; y < r.Height; ++y) {
      uint8_t* d = Buffer + size_t(y) * Stride;
      if (b->PixelFormat() == gpf32bit) {
        gifToBGRA(b->ScanLine(r.Y + y) + size_t(r.X) * 4, d, r.Width);
        continue;
      }
      if (b->PixelFormat() != gpf8bit) return E_FAIL;
      const uint8_t* s = b->ScanLine(r.Y + y) + r.X;
      for (int x = 0; x < r.Width; ++x, d += 4) {
        const uint8_t i = s[x];
        // An index past the palette counts as transparent: with 4 colours, index 7 gives four zero
        // bytes instead of reading beyond the table.
        if ((b->Transparent() && i == b->TransparentIndex) || i >= pal.size()) {
          std::memset(d, 0, 4);
          continue;
        }
        d[0] = pal[i].Blue, d[1] = pal[i].Green, d[2] = pal[i].Red, d[3] = 255;
      }
    }
    return S_OK;
  }
  HRESULT GetMetadataQueryReader(std::shared_ptr<IWICMetadataQueryReader>* Reader) override {
    *Reader = std::make_shared<TGifMetadata>(FGif, FIndex);
    return S_OK;
  }

 private:
  std::shared_ptr<THtGifImage> FGif;
  int FIndex;
};

// Offers the engine's codec to the imaging component: CanRead looks at the signature only, and
// CreateDecoder parses the whole file and reports every standard exception as a result code.
class TGifWICProvider : public TWICDecoderProvider {
 public:
  std::string_view Name() const override { return "gif"; }
  bool CanRead(const uint8_t* D, size_t S) const override { return S >= 6 && std::memcmp(D, "GIF", 3) == 0; }
  HRESULT CreateDecoder(std::shared_ptr<const std::vector<uint8_t>> Bytes,
                        std::shared_ptr<IWICBitmapDecoder>* Decoder) const override {
    // Cleared first, so that a failure cannot leave the caller with an earlier decoder.
    Decoder->reset();
    try {
      // This stream ends with the call, while the codec lives on in the decoder.
      TMemoryStream stream(Bytes->data(), Bytes->size());
      auto gif = std::make_shared<THtGifImage>();
      gif->LoadFromStream(stream);
      // A file that parses but holds no picture is refused here, so a decoder from this provider
      // starts with at least one frame.
      if (gif->Frames().Count() == 0) return WINCODEC_ERR_FRAMEMISSING;
      *Decoder = std::make_shared<TGifWICDecoder>(std::move(gif));
      return S_OK;
    } catch (const std::exception&) {
      // Damaged or over the codec's budget: no decoder reads it.
      return WINCODEC_ERR_COMPONENTNOTFOUND;
    }
  }
};

}  // namespace

HRESULT TGifWICDecoder::GetContainerFormat(GUID_ContainerFormat* Format) {
  *Format = GUID_ContainerFormatGif;
  return S_OK;
}

HRESULT TGifWICDecoder::GetFrameCount(UINT* Count) {
  *Count = UINT(Gif->Frames().Count());
  return S_OK;
}

HRESULT TGifWICDecoder::GetFrame(UINT Index, std::shared_ptr<IWICBitmapFrameDecode>* Frame) {
  // Cleared before the range check, so a refused index leaves an empty pointer.
  Frame->reset();
  if (Index >= UINT(Gif->Frames().Count())) return E_INVALIDARG;
  *Frame = std::make_shared<TGifWICFrame>(Gif, int(Index));
  return S_OK;
}

HRESULT TGifWICDecoder::GetMetadataQueryReader(std::shared_ptr<IWICMetadataQueryReader>* Reader) {
  *Reader = std::make_shared<TGifMetadata>(Gif, -1);
  return S_OK;
}

void HtRegisterGifWICDecoder() { RegisterWICDecoder(std::make_shared<TGifWICProvider>()); }
// The key has to stay the same as the one TGifWICProvider::Name returns.
void HtUnregisterGifWICDecoder() { UnregisterWICDecoder("gif"); }

// ---------------------------------------------------------------- image

THtImageDX::THtImageDX() = default;
THtImageDX::~THtImageDX() {
  // The bitmaps may lie over the codec's picture: they go first.
  FFrameBitmap.reset();
  FFrameBuffer.reset();
  FPicture.reset();
  FGif.reset();
}

namespace {

// Reads one number and gives 0 for a null reader, a failed query or an empty value. Found tells a
// stored 0 from a missing entry, which matters for fields whose default is not 0.
uint32_t queryValue(IWICMetadataQueryReader* Reader, std::string_view Name, bool* Found = nullptr) {
  PROPVARIANT v;
  const bool ok = Reader && SUCCEEDED(Reader->GetMetadataByName(Name, &v)) && v.vt != VT_EMPTY;
  if (Found) *Found = ok;
  return ok ? v.ulVal : 0;
}

}  // namespace

void THtImageDX::LoadFromBytes(const THtBytes& ABytes, bool InLoader) {
  THtImage::LoadFromBytes(ABytes, InLoader);
  FSourceStream = std::make_unique<TMemoryStream>(ABytes.data(), ABytes.size());
  dropDecoded();
  FFrameCount = 0;
  FLoopCount = 0;
  FFirstDelay = 10;
  // -1 equals no frame index, so the first PrepareFrame composes even frame 0.
  FShownFrame = -1;
  FCurrentFrame = 0;
  FFinished = false;
  FElapsed = 0;
  Loaded = false;
  Animated = false;
  FrameTime = 0;
  Width = Height = 0;
  // SVG is not decoded here: the image stays not loaded with size 0 by 0, and only its source
  // bytes are kept.
  if (Kind == hikSVG) return;
  std::shared_ptr<IWICImagingFactory> wic = D2DHelper().WICFactory();
  // Declared before withinBudget, so it is destroyed after it: the final settling of the charge
  // still runs inside this scope.
  core::TPixelChargeScope charging(FPixelCharge);
  // Past the shared budget of decoded pictures the picture is not kept.
  struct TWithinBudget {
    THtImageDX& Image;
    // Runs on every way out, exceptions included. Loaded is false until a decode has finished, so
    // an early return or a throw gives the charge back.
    ~TWithinBudget() {
      if (!Image.Loaded) {
        Image.FPixelCharge.Release();
        return;
      }
      // The charge is settled at four bytes a pixel of the final size: 100 by 50 needs 20000
      // bytes. If that is not granted, the picture just decoded is dropped again.
      if (Image.FPixelCharge.Cover(int64_t(Image.Width) * Image.Height * 4)) return;
      Image.dropDecoded();
      Image.Loaded = Image.Animated = false;
      Image.Width = Image.Height = 0;
    }
  } withinBudget{*this};
  if (Kind == hikBMP) {
    // Through a platform bitmap, whose alpha the picture does not keep.
    core::TCoreImage img;
    if (!core::DecodeImage(ABytes.data(), ABytes.size(), img) || img.Frames.empty()) return;
    gdi::HBITMAP bmp = gdi::CreateDIBSection32(img.Width, img.Height, nullptr);
    if (!bmp) return;
    core::TCoreSurface& s = bmp->Surface;
    for (int y = 0; y < img.Height; ++y) std::memcpy(s.ScanLine(y), img.Row(0, y), size_t(img.Width) * 4);
    s.MarkDirty();
    HRESULT hr = wic->CreateBitmapFromHBITMAP(bmp, nullptr, WICBitmapIgnoreAlpha, &FDecoded);
    // The size is read before DeleteObject, because s is part of the bitmap object.
    Width = s.Width();
    Height = s.Height();
    gdi::DeleteObject(bmp);
    // Checked only after the handle is deleted, so that a throw does not leak it.
    CheckImageResult(hr);
    Loaded = FDecoded != nullptr;
    return;
  }
  // Only the codec's own exception means "not loaded" here. EInvalidGraphic from CheckImageResult
  // goes on to the caller.
  try {
    decode(*wic);
  } catch (const EHtGIFException&) {
    // The codec read the blocks but cannot compose them: nothing reads it.
    dropDecoded();
    Loaded = Animated = false;
    Width = Height = 0;
  }
}

// Bitmaps and buffers go before FPicture and FGif because they may lie over the codec's pixels,
// and the charge goes back last, when the pixels are freed. Size, flags and frame index are left
// to the caller to reset.
void THtImageDX::dropDecoded() {
  FDecoded.reset();
  FFrameBitmap.reset();
  FFrameBuffer.reset();
  FPicture.reset();
  FDecoder.reset();
  FStream.reset();
  FGif.reset();
  FFrames.clear();
  FPixelCharge.Release();
}

void THtImageDX::decode(IWICImagingFactory& WIC) {
  IWICImagingFactory* wic = &WIC;
  // The adapter gets a bare pointer, so FSourceStream has to outlive FStream and the decoder
  // reading through it.
  FStream = std::make_shared<TStreamAdapterFix>(FSourceStream.get());
  // Bytes no decoder accepts are not an error: decode returns with Loaded still false. Failures
  // after this point throw through CheckImageResult.
  if (FAILED(wic->CreateDecoderFromStream(FStream.get(), nullptr, WICDecodeMetadataCacheOnDemand, &FDecoder))) {
    FStream.reset();
    FDecoder.reset();
    return;
  }
  if (auto* gifDecoder = dynamic_cast<TGifWICDecoder*>(FDecoder.get())) {
    // The codec that read the bytes answers the loop count and composes.
    FGif = gifDecoder->Gif;
    // A count of 0 means endless, as NextFrame reads it.
    FLoopCount = uint32_t(FGif->LoopCount());
  }
  GUID_ContainerFormat format;
  CheckImageResult(FDecoder->GetContainerFormat(&format));
  UINT count = 0;
  CheckImageResult(FDecoder->GetFrameCount(&count));
  FFrameCount = count;
  std::shared_ptr<IWICBitmapFrameDecode> frame0;
  CheckImageResult(FDecoder->GetFrame(0, &frame0));
  UINT w = 0, h = 0;
  CheckImageResult(frame0->GetSize(&w, &h));
  std::shared_ptr<IWICBitmapSource> first = frame0;
  if (FGif) {
    // A GIF is as large as its logical screen, and its first picture is
    // frame 0 composed on it.
    std::shared_ptr<IWICMetadataQueryReader> screen;
    FDecoder->GetMetadataQueryReader(&screen);
    bool fw = false, fh = false;
    const uint32_t sw = queryValue(screen.get(), "/logscrdesc/Width", &fw),
                   sh = queryValue(screen.get(), "/logscrdesc/Height", &fh);
    // Both sizes must be present and above 0, otherwise frame 0's own size stands. A 40 by 30
    // frame on a 100 by 80 screen gives a 100 by 80 image.
    if (fw && fh && sw > 0 && sh > 0) w = sw, h = sh;
    // Tested before SetFrameIndex, so an oversized screen is turned away before anything is
    // composed for it.
    if (!core::WithinPixelBudget(w, h)) {
      // A screen no picture may have: nothing reads it.
      FDecoder.reset();
      FGif.reset();
      FStream.reset();
      return;
    }
    if (FGif->Width() > 0 && FGif->Height() > 0) {
      // An animation is composed in the layout it is drawn in.
      FGif->PictureBGRA = count > 1;
      // PictureBGRA has to be set before this call, which composes the picture. An animation can
      // then be copied row by row, while a single frame still goes through gifToBGRA.
      FGif->SetFrameIndex(0);
      if (TGifBitmap* pic = FGif->Bitmap(); pic && pic->PixelFormat() == gpf32bit) {
        // Frame 0 gets a surface of its own because PrepareFrame later has the codec compose other
        // frames over the same picture.
        auto s = std::make_shared<core::TCoreSurface>(pic->Width(), pic->Height());
        for (int y = 0; y < pic->Height(); ++y)
          if (FGif->PictureBGRA)
            std::memcpy(s->ScanLine(y), pic->ScanLine(y), size_t(pic->Width()) * 4);
          else
            gifToBGRA(pic->ScanLine(y), s->ScanLine(y), pic->Width());
        s->MarkDirty();
        first = std::make_shared<TWICMemoryFrame>(s, nullptr);
        s->Flush();
        w = UINT(s->Width()), h = UINT(s->Height());
      } else if (pic && pic->PixelFormat() == gpf8bit && count == 1) {
        // One frame: frame 0 is the picture, placed on the screen.
        auto s = std::make_shared<core::TCoreSurface>(int(w), int(h));
        std::vector<uint8_t> rows(size_t(pic->Width()) * pic->Height() * 4);
        UINT fw0 = 0, fh0 = 0;
        frame0->GetSize(&fw0, &fh0);
        if (fw0 > 0 && fh0 > 0 &&
            SUCCEEDED(frame0->CopyPixels(nullptr, fw0 * 4, UINT(rows.size()), rows.data()))) {
          THtGIFFrame* f = FGif->Frames().Frames(0);
          for (int y = 0; y < int(fh0); ++y) {
            const int ty = f->Top() + y;
            // Rows below the screen's lower edge are cut off.
            if (ty >= int(h)) break;
            // Clips the row at the right edge: a frame 20 wide at Left 90 on a screen 100 wide
            // copies min(20, 10) = 10 pixels. A frame wholly to the right gives 0 or less and
            // copies nothing.
            const int n = std::min(int(fw0), int(w) - f->Left());
            if (n > 0) std::memcpy(s->ScanLine(ty) + size_t(f->Left()) * 4, rows.data() + size_t(y) * fw0 * 4, size_t(n) * 4);
          }
        }
        s->MarkDirty();
        first = std::make_shared<TWICMemoryFrame>(s, nullptr);
      }
    }
  }
  Width = int(w);
  Height = int(h);
  // Width alone picks the cache option: 1999 pixels are cached on load, 2000 are not.
  CheckImageResult(wic->CreateBitmapFromSource(first, w >= 2000 ? WICBitmapNoCache : WICBitmapCacheOnLoad, &FDecoded));
  // A still image gets no frame table, and the empty FFrames is what makes NextFrame return false
  // for it.
  if (count < 2) {
    FFirstDelay = 10;
  } else {
    readFrameTable();
    std::shared_ptr<IWICMetadataQueryReader> reader;
    bool found = false;
    if (SUCCEEDED(frame0->GetMetadataQueryReader(&reader))) {
      const uint32_t d = queryValue(reader.get(), "/grctlext/Delay", &found);
      // Hundredths of a second become milliseconds: 7 gives 70. A stored 0 stays 0; only a missing
      // delay becomes 10.
      FFirstDelay = found ? int(d) * 10 : 10;
    }
    if (!found) FFirstDelay = 10;
    int total = 0;
    // FrameTime is one full pass: delays of 100, 50 and 50 make 200 ms.
    for (const THtDXFrame& f : FFrames) total += f.Delay;
    FrameTime = total;
  }
  // Set only after every step that can throw, because the budget guard in LoadFromBytes takes
  // Loaded as the sign of a complete decode.
  Loaded = true;
  Animated = count > 1;
  FShownFrame = -1;
}

void THtImageDX::readFrameTable() {
  // One entry per frame, so any index below FFrameCount is also valid in FFrames; NextFrame relies
  // on that.
  FFrames.assign(FFrameCount, THtDXFrame());
  for (uint32_t i = 0; i < FFrameCount; ++i) {
    std::shared_ptr<IWICBitmapFrameDecode> frame;
    CheckImageResult(FDecoder->GetFrame(i, &frame));
    std::shared_ptr<IWICMetadataQueryReader> reader;
    // The result is not checked: if the reader stays empty, queryValue answers 0 for each field
    // and the defaults below apply.
    frame->GetMetadataQueryReader(&reader);
    THtDXFrame& f = FFrames[i];
    f.Left = int32_t(queryValue(reader.get(), "/imgdesc/Left"));
    f.Top = int32_t(queryValue(reader.get(), "/imgdesc/Top"));
    // Right and Bottom lie just outside the frame: Left 10 and Width 20 give Right 30.
    f.Right = f.Left + int32_t(queryValue(reader.get(), "/imgdesc/Width"));
    f.Bottom = f.Top + int32_t(queryValue(reader.get(), "/imgdesc/Height"));
    f.Delay = int32_t(queryValue(reader.get(), "/grctlext/Delay")) * 10;
    bool found = false;
    f.Disposal = int32_t(queryValue(reader.get(), "/grctlext/Disposal", &found));
    if (!found) f.Disposal = 0;
    const uint32_t t = queryValue(reader.get(), "/grctlext/TransparencyFlag", &found);
    // A frame that does not say counts as transparent, the same default as in THtDXFrame.
    f.Transparent = found ? t != 0 : true;
  }
}

int THtImageDX::FrameDelay(int Index) const {
  return Index >= 0 && size_t(Index) < FFrames.size() ? FFrames[size_t(Index)].Delay : 0;
}

bool THtImageDX::NextFrame(int Elapsed) {
  if (FFrames.empty() || FFinished.load()) return false;
  int cur = FCurrentFrame.load();
  // The index can be out of range, since SetCurrentFrame stores whatever it is given.
  if (cur < 0 || uint32_t(cur) >= FFrameCount) return false;
  FElapsed += Elapsed;
  // A frame with delay 0 moves on at every call.
  if (FElapsed < FFrames[size_t(cur)].Delay) return false;
  // Time beyond the delay is not carried over: with a delay of 100, two calls of 60 switch the
  // frame and the extra 20 is lost.
  FElapsed = 0;
  if (uint32_t(cur + 1) < FFrameCount) {
    FCurrentFrame.store(cur + 1);
    return true;
  }
  uint32_t loops = FLoopCount.load();
  if (loops > 0) {
    // Counts the passes left. From 2, the end of the first pass leaves 1 and starts again, and the
    // end of the second leaves 0 and stops. As 0 also stands for endless, FFinished has to keep a
    // finished animation from restarting.
    FLoopCount.store(--loops);
    if (loops == 0) {
      // Played out: the last frame stays, whatever a paint does with the
      // index.
      FFinished.store(true);
      // This is one past the last frame; PrepareFrame clamps it back to the last one.
      FCurrentFrame.store(cur + 1);
      return false;
    }
  }
  FCurrentFrame.store(0);
  return true;
}

void THtImageDX::PrepareFrame(ID2D1RenderTarget* Target) {
  if (!Loaded || FFrameCount == 0 || !Target) return;
  // Read once, so the whole call works on one frame even if the animation thread moves the index
  // meanwhile.
  const int cur = std::clamp(FCurrentFrame.load(), 0, int(FFrameCount) - 1);
  if (FGif) {
    // The codec goes on from the frame it composed last (from frame 0 when
    // the animation went back) into its picture, which the frame buffer and
    // the frame bitmaps of every target show where it lies.
    if (cur != FShownFrame) {
      // Flushed before the codec writes, because FPicture lies over the same memory.
      if (FPicture) FPicture->Flush();
      try {
        FGif->SetFrameIndex(cur);
      } catch (const EHtGIFException&) {
        // A frame the codec cannot compose: the picture keeps what it has.
      }
      // Recorded even when composing failed, so that a bad frame is not tried again at every
      // paint.
      FShownFrame = cur;
      if (FPicture) FPicture->MarkDirty();
    }
    TGifBitmap* pic = FGif->Bitmap();
    // Only a 32-bit picture can be shown in place; with any other, the frame bitmap is left as it
    // was.
    if (!pic || pic->PixelFormat() != gpf32bit || pic->Width() <= 0 || pic->Height() <= 0) return;
    // The wrapper is good only while the codec keeps the same memory and size, so both are
    // compared at each paint and a change builds new wrappers.
    if (!FPicture || FPicture->ScanLine(0) != pic->ScanLine(0) || FPicture->Width() != pic->Width() ||
        FPicture->Height() != pic->Height()) {
      FFrameBitmap.reset();
      // Wraps the codec's rows without copying, with a stride of width times 4. FGif has to stay
      // alive as long as this surface is used.
      FPicture = std::make_shared<core::TCoreSurface>(pic->ScanLine(0), pic->Width(), pic->Height(), pic->Width() * 4);
      FFrameBuffer = std::make_shared<IWICBitmap>(FPicture, GUID_WICPixelFormat32bppPBGRA);
    }
    // The bitmap shares FPicture, so a later frame needs no upload, only the MarkDirty above.
    if (!FFrameBitmap) FFrameBitmap = std::make_shared<ID2D1Bitmap>(FPicture, D2D1_ALPHA_MODE_PREMULTIPLIED);
    return;
  }
  // Other formats hand every frame composed already.
  std::shared_ptr<IWICImagingFactory> wic = D2DHelper().WICFactory();
  if (!FFrameBuffer) {
    CheckImageResult(wic->CreateBitmap(UINT(std::max(Width, 0)), UINT(std::max(Height, 0)),
                                       GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &FFrameBuffer));
    // A new buffer holds no frame yet, so the current one has to be decoded again even if its
    // index is unchanged.
    FShownFrame = -1;
    FFrameBitmap.reset();
  }
  core::TCoreSurface* s = FFrameBuffer->Surface.get();
  if (cur != FShownFrame) {
    std::shared_ptr<IWICBitmapFrameDecode> frame;
    CheckImageResult(FDecoder->GetFrame(UINT(cur), &frame));
    std::shared_ptr<IWICFormatConverter> conv;
    CheckImageResult(wic->CreateFormatConverter(&conv));
    CheckImageResult(conv->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                      WICBitmapPaletteTypeMedianCut));
    UINT fw = 0, fh = 0;
    conv->GetSize(&fw, &fh);
    // Frames are copied only at exactly the buffer's size. For any other the buffer keeps its
    // pixels, and the index still counts as shown.
    if (s && s->Width() > 0 && fw == UINT(s->Width()) && fh == UINT(s->Height())) {
      s->Flush();
      CheckImageResult(conv->CopyPixels(nullptr, UINT(s->Stride()), UINT(s->Stride()) * fh, s->ScanLine(0)));
      s->MarkDirty();
      // An existing frame bitmap is refilled in place and not created again for each frame.
      if (FFrameBitmap) FFrameBitmap->CopyFromMemory(nullptr, s->ScanLine(0), UINT32(s->Stride()));
    }
    FShownFrame = cur;
  }
  if (!FFrameBitmap) {
    D2D1_BITMAP_PROPERTIES props;
    props.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
    // The buffer already holds the current frame here, so the new bitmap starts with the right
    // pixels.
    CheckImageResult(Target->CreateBitmapFromWicBitmap(FFrameBuffer.get(), &props, &FFrameBitmap));
  }
}

}  // namespace ht
