/*
 * Reads pictures from streams and passes their pixels along a chain of sources that decode,
 * convert, scale or store them. The factory gathers the stream's bytes, offers them to the
 * registered providers and then to the core decoder, and the resulting decoder hands out frames
 * that are themselves sources. Converters and scalers wrap another source and do their work when
 * CopyPixels pulls pixels through them, so a failing source may show up only then. Both need one
 * successful Initialize before use. Pixels take four bytes each, and CheckCopyRect sets the common
 * rules for rectangle, stride and buffer size.
 */
#include "platform/d2d/wic.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/core/core_image.h"

namespace ht::d2d {

namespace {

HRESULT nextFault(std::deque<HRESULT>& Q) {
  // One mutex serves whatever queue is passed in, so the empty test and the pop happen as one
  // step.
  static std::mutex m;
  std::lock_guard<std::mutex> g(m);
  if (Q.empty()) return S_OK;
  HRESULT h = Q.front();
  Q.pop_front();
  return h;
}

// Copies R of a premultiplied surface into Buffer.
HRESULT copySurface(core::TCoreSurface& S, const WICRect* Rect, UINT Stride, UINT BufferSize, uint8_t* Buffer) {
  WICRect r;
  HRESULT hr = CheckCopyRect(Rect, UINT(S.Width()), UINT(S.Height()), Stride, BufferSize, r);
  if (FAILED(hr)) return hr;
  // Drawing still pending on the surface must be in memory before its rows are read.
  S.Flush();
  for (int y = 0; y < r.Height; ++y)
    std::memcpy(Buffer + size_t(y) * Stride, S.ScanLine(r.Y + y) + size_t(r.X) * 4, size_t(r.Width) * 4);
  return S_OK;
}

// These are the formats the pixel loops here can handle: four bytes each, with alpha or an unused
// byte last. Adding another means revisiting the converter, the scaler and ReadSourcePBGRA, which
// treat anything that is neither BGR nor PBGRA as straight alpha.
bool alphaKnown(WICPixelFormatGUID F) {
  return F == GUID_WICPixelFormat32bppBGR || F == GUID_WICPixelFormat32bppBGRA || F == GUID_WICPixelFormat32bppPBGRA;
}

// What an animation frame of the core's decoders tells: it covers the
// picture (it comes composed) and keeps its delay.
class TCoreFrameMetadata : public IWICMetadataQueryReader {
 public:
  TCoreFrameMetadata(int W, int H, int Delay) : FW(W), FH(H), FDelay(Delay) {}
  // Position and disposal are 0 because each frame already covers the full picture, so a caller
  // that composes frames itself has nothing left to offset or erase. A negative delay is reported
  // as 0. Numbers are typed VT_UI2 and stored in ulVal.
  HRESULT GetMetadataByName(std::string_view Name, PROPVARIANT* Value) override {
    *Value = PROPVARIANT();
    uint32_t v;
    if (Name == "/imgdesc/Left" || Name == "/imgdesc/Top" || Name == "/grctlext/Disposal")
      v = 0;
    else if (Name == "/imgdesc/Width")
      v = uint32_t(FW);
    else if (Name == "/imgdesc/Height")
      v = uint32_t(FH);
    else if (Name == "/grctlext/Delay")
      v = uint32_t(std::max(FDelay, 0));
    else
      return WINCODEC_ERR_PROPERTYNOTFOUND;
    Value->vt = VT_UI2;
    Value->ulVal = v;
    return S_OK;
  }

 private:
  int FW, FH, FDelay;
};

// The frames of the core's decoders, already premultiplied. Frames the
// image holds become surfaces at once; an animation composed on request is
// composed when a frame is fetched.
class TCoreWICDecoder : public IWICBitmapDecoder {
 public:
  // Fills FReaders and FFrames in step, so one index serves both. Takes the image over and empties
  // it as it goes.
  TCoreWICDecoder(core::TCoreImage&& Image, GUID_ContainerFormat Format) : FFormat(Format) {
    const bool animated = Image.Frames.size() > 1;
    for (core::TCoreImageFrame& f : Image.Frames) {
      // A picture with a single frame gets no reader, and its frame then answers that the metadata
      // is not found.
      FReaders.push_back(animated ? std::make_shared<TCoreFrameMetadata>(Image.Width, Image.Height, f.Delay) : nullptr);
      // The null entry keeps the frame count right and tells GetFrame to compose this frame on
      // request.
      if (Image.Composer) {
        FFrames.push_back(nullptr);
        continue;
      }
      FFrames.push_back(surfaceOf(f.Bits.data(), Image.Width, Image.Height));
      // The frame's bytes are freed as soon as they are copied, so a long animation is not held
      // twice. Clearing alone would keep the capacity, hence the shrink.
      f.Bits.clear();
      f.Bits.shrink_to_fit();
    }
    // Moved only after the loop, which still reads the image's size and frames.
    if (Image.Composer) FImage = std::move(Image);
  }
  HRESULT GetContainerFormat(GUID_ContainerFormat* Format) override {
    *Format = FFormat;
    return S_OK;
  }
  HRESULT GetFrameCount(UINT* Count) override {
    *Count = UINT(FFrames.size());
    return S_OK;
  }
  HRESULT GetFrame(UINT Index, std::shared_ptr<IWICBitmapFrameDecode>* Frame) override {
    Frame->reset();
    if (Index >= FFrames.size()) return E_INVALIDARG;
    std::shared_ptr<core::TCoreSurface> s = FFrames[Index];
    // A composed frame is not stored back, so fetching the same index again composes it again and
    // gives a separate surface.
    if (!s) {
      // The returned pointer may lead into this scratch buffer, so the pixels are copied into a
      // surface before the buffer goes out of scope.
      core::TPixelBytes scratch;
      const uint8_t* bits = FImage.FramePixels(Index, scratch);
      if (!bits) return WINCODEC_ERR_FRAMEMISSING;
      s = surfaceOf(bits, FImage.Width, FImage.Height);
    }
    *Frame = std::make_shared<TWICMemoryFrame>(std::move(s), FReaders[Index]);
    return S_OK;
  }
  // Metadata is offered per frame, not for the file as a whole.
  HRESULT GetMetadataQueryReader(std::shared_ptr<IWICMetadataQueryReader>* Reader) override {
    Reader->reset();
    return WINCODEC_ERR_PROPERTYNOTFOUND;
  }

 private:
  static std::shared_ptr<core::TCoreSurface> surfaceOf(const uint8_t* Bits, int W, int H) {
    auto s = std::make_shared<core::TCoreSurface>(W, H);
    // The source rows are packed at W * 4 bytes while the surface has a stride of its own, so the
    // rows are copied one at a time.
    for (int y = 0; y < H; ++y) std::memcpy(s->ScanLine(y), Bits + size_t(y) * size_t(W) * 4, size_t(W) * 4);
    s->MarkDirty();
    return s;
  }

  GUID_ContainerFormat FFormat;
  // Null for a frame composed when fetched.
  std::vector<std::shared_ptr<core::TCoreSurface>> FFrames;
  // Null for a picture with one frame.
  std::vector<std::shared_ptr<IWICMetadataQueryReader>> FReaders;
  core::TCoreImage FImage;  // kept only when it composes its frames
};

// Names must match exactly. An unlisted name gives the unknown format, which does not stop the
// picture from being decoded.
GUID_ContainerFormat containerOf(std::string_view Name) {
  if (Name == "png") return GUID_ContainerFormatPng;
  if (Name == "jpeg") return GUID_ContainerFormatJpeg;
  if (Name == "tiff") return GUID_ContainerFormatTiff;
  if (Name == "webp") return GUID_ContainerFormatWebp;
  if (Name == "bmp") return GUID_ContainerFormatBmp;
  if (Name == "ico") return GUID_ContainerFormatIco;
  if (Name == "gif") return GUID_ContainerFormatGif;
  return GUID_ContainerFormatUnknown;
}

// Guards the list returned by providers(). Take it before calling that function and hold it for as
// long as the reference is used.
std::mutex& providersLock() {
  static std::mutex m;
  return m;
}
std::vector<std::shared_ptr<TWICDecoderProvider>>& providers() {
  static std::vector<std::shared_ptr<TWICDecoderProvider>> list;
  return list;
}

}  // namespace

// ---------------------------------------------------------------- streams

HRESULT TStreamAdapter::Read(void* Buffer, uint32_t Count, uint32_t* Read) {
  if (!FStream) return E_UNEXPECTED;
  size_t n = FStream->Read(Buffer, Count);
  // The end of the stream shows as a count of 0 with S_OK, not as an error, and
  // CreateDecoderFromStream relies on that to stop reading.
  if (Read) *Read = uint32_t(n);
  return S_OK;
}

HRESULT TStreamAdapter::Seek(int64_t Move, STREAM_SEEK Origin, uint64_t* NewPosition) {
  if (!FStream) return E_UNEXPECTED;
  // Any origin other than SET and CUR counts from the end.
  int64_t p = FStream->Seek(Move, Origin == STREAM_SEEK_SET ? soBeginning : Origin == STREAM_SEEK_CUR ? soCurrent : soEnd);
  // The position is unsigned for the caller, so a negative result is reported as 0 instead of a
  // huge number.
  if (NewPosition) *NewPosition = uint64_t(std::max<int64_t>(p, 0));
  return S_OK;
}

HRESULT TStreamAdapter::Stat(STATSTG* Stat, uint32_t) {
  if (!FStream || !Stat) return E_INVALIDARG;
  Stat->type = 2;  // STGTY_STREAM
  Stat->cbSize = uint64_t(std::max<int64_t>(FStream->Size(), 0));
  return S_OK;
}

// ---------------------------------------------------------------- sources

HRESULT CheckCopyRect(const WICRect* Rect, UINT W, UINT H, UINT Stride, UINT BufferSize, WICRect& R) {
  // No rectangle means the whole picture. R is filled in before the checks, so it holds a value
  // even when the call fails.
  R = Rect ? *Rect : WICRect{0, 0, int(W), int(H)};
  // Summed in 64 bits, because X = 2147483647 with Width = 1 would overflow an int and could slip
  // past the limit.
  if (R.X < 0 || R.Y < 0 || R.Width < 0 || R.Height < 0 || int64_t(R.X) + R.Width > int64_t(W) ||
      int64_t(R.Y) + R.Height > int64_t(H))
    return E_INVALIDARG;
  // An empty rectangle passes before stride and buffer are looked at, so a buffer size of 0 is
  // fine for it.
  if (R.Width == 0 || R.Height == 0) return S_OK;
  // The last row needs only its pixels, not a full stride. For 3 by 2 pixels and a stride of 16,
  // 16 * 1 + 12 = 28 bytes are enough.
  if (uint64_t(Stride) < uint64_t(R.Width) * 4 ||
      uint64_t(BufferSize) < uint64_t(Stride) * uint64_t(R.Height - 1) + uint64_t(R.Width) * 4)
    return E_INVALIDARG;
  return S_OK;
}

HRESULT IWICBitmap::GetSize(UINT* Width, UINT* Height) {
  // A bitmap holds either its own surface or, when made without a cache, just the source it
  // forwards to. With neither it counts as not initialised.
  if (Surface) {
    *Width = UINT(Surface->Width());
    *Height = UINT(Surface->Height());
    return S_OK;
  }
  return Source ? Source->GetSize(Width, Height) : WINCODEC_ERR_NOTINITIALIZED;
}

HRESULT IWICBitmap::GetPixelFormat(WICPixelFormatGUID* F) {
  *F = Format;
  return S_OK;
}

HRESULT IWICBitmap::CopyPixels(const WICRect* Rect, UINT Stride, UINT BufferSize, uint8_t* Buffer) {
  // Without a surface each call goes back to the source, so the source's work is repeated and its
  // errors come through here.
  if (!Surface) return Source ? Source->CopyPixels(Rect, Stride, BufferSize, Buffer) : WINCODEC_ERR_NOTINITIALIZED;
  return copySurface(*Surface, Rect, Stride, BufferSize, Buffer);
}

HRESULT TWICMemoryFrame::GetSize(UINT* Width, UINT* Height) {
  *Width = UINT(FPixels->Width());
  *Height = UINT(FPixels->Height());
  return S_OK;
}

HRESULT TWICMemoryFrame::GetPixelFormat(WICPixelFormatGUID* F) {
  *F = GUID_WICPixelFormat32bppPBGRA;
  return S_OK;
}

HRESULT TWICMemoryFrame::CopyPixels(const WICRect* Rect, UINT Stride, UINT BufferSize, uint8_t* Buffer) {
  return copySurface(*FPixels, Rect, Stride, BufferSize, Buffer);
}

// Reader is set to null when there is no metadata, so an old pointer does not survive the failure.
HRESULT TWICMemoryFrame::GetMetadataQueryReader(std::shared_ptr<IWICMetadataQueryReader>* Reader) {
  *Reader = FReader;
  return FReader ? S_OK : WINCODEC_ERR_PROPERTYNOTFOUND;
}

HRESULT IWICFormatConverter::Initialize(std::shared_ptr<IWICBitmapSource> Source, WICPixelFormatGUID Dest,
                                        WICBitmapDitherType, const void*, double, WICBitmapPaletteType) {
  if (!Source) return E_INVALIDARG;
  // The source can be set once. A set FSource is also the mark by which the other methods know the
  // converter is ready.
  if (FSource) return WINCODEC_ERR_WRONGSTATE;
  WICPixelFormatGUID from;
  HRESULT hr = Source->GetPixelFormat(&from);
  if (FAILED(hr)) return hr;
  // The target is either the source's own format or premultiplied BGRA. CopyPixels depends on
  // this: when the formats differ, the target can only be the premultiplied one.
  if (!alphaKnown(from) || (Dest != from && Dest != GUID_WICPixelFormat32bppPBGRA))
    return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  // Stored only after the checks have passed, so a failed call leaves the converter free for
  // another attempt.
  FSource = std::move(Source);
  FFrom = from;
  FTo = Dest;
  return S_OK;
}

HRESULT IWICFormatConverter::GetSize(UINT* Width, UINT* Height) {
  return FSource ? FSource->GetSize(Width, Height) : WINCODEC_ERR_NOTINITIALIZED;
}

HRESULT IWICFormatConverter::GetPixelFormat(WICPixelFormatGUID* F) {
  if (!FSource) return WINCODEC_ERR_NOTINITIALIZED;
  *F = FTo;
  return S_OK;
}

HRESULT IWICFormatConverter::CopyPixels(const WICRect* Rect, UINT Stride, UINT BufferSize, uint8_t* Buffer) {
  if (!FSource) return WINCODEC_ERR_NOTINITIALIZED;
  // The source writes its own format straight into the caller's buffer, and the loop below
  // converts it there, so no second buffer is needed.
  HRESULT hr = FSource->CopyPixels(Rect, Stride, BufferSize, Buffer);
  if (FAILED(hr) || FFrom == FTo) return hr;
  UINT w = 0, h = 0;
  FSource->GetSize(&w, &h);
  WICRect r;
  // Called to resolve a null rectangle into real bounds for the loop.
  CheckCopyRect(Rect, w, h, Stride, BufferSize, r);
  for (int y = 0; y < r.Height; ++y) {
    uint8_t* p = Buffer + size_t(y) * Stride;
    for (int x = 0; x < r.Width; ++x, p += 4) {
      // The fourth byte of BGR carries no alpha, so it is set to opaque instead of being
      // multiplied in.
      if (FFrom == GUID_WICPixelFormat32bppBGR)
        p[3] = 0xFF;
      else
        core::Premultiply(p);
    }
  }
  return S_OK;
}

HRESULT IWICBitmapScaler::Initialize(std::shared_ptr<IWICBitmapSource> Source, UINT Width, UINT Height,
                                     WICBitmapInterpolationMode Mode) {
  if (!Source || Width == 0 || Height == 0) return E_INVALIDARG;
  if (FSource) return WINCODEC_ERR_WRONGSTATE;
  // Checked here so that an oversized request fails at once and not at the first copy.
  if (!SurfaceWithinBudget(Width, Height)) return E_OUTOFMEMORY;
  HRESULT hr = Source->GetPixelFormat(&FFormat);
  if (FAILED(hr)) return hr;
  if (!alphaKnown(FFormat)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  // No pixels are read yet: scaling waits for CopyPixels. FSource is set after the last check
  // because it marks the scaler as ready.
  FSource = std::move(Source);
  FWidth = Width;
  FHeight = Height;
  FMode = Mode;
  return S_OK;
}

HRESULT IWICBitmapScaler::GetSize(UINT* Width, UINT* Height) {
  if (!FSource) return WINCODEC_ERR_NOTINITIALIZED;
  *Width = FWidth;
  *Height = FHeight;
  return S_OK;
}

HRESULT IWICBitmapScaler::GetPixelFormat(WICPixelFormatGUID* F) {
  if (!FSource) return WINCODEC_ERR_NOTINITIALIZED;
  *F = FFormat;
  return S_OK;
}

// Scales into the given surface, or with null into a new one that is kept in FScaled for later
// calls.
HRESULT IWICBitmapScaler::scale(core::TCoreSurface* Into) {
  HRESULT hr = S_OK;
  // Straight alpha would blend wrongly: scale premultiplied pixels, and
  // give the source's format back after.
  std::shared_ptr<core::TCoreSurface> src;
  // The bitmap's surface is used without a copy only when it is already premultiplied. BGR goes
  // through ReadSourcePBGRA, which fills in the opaque alpha first.
  if (auto* b = dynamic_cast<IWICBitmap*>(FSource.get()); b && b->Surface && FFormat == GUID_WICPixelFormat32bppPBGRA)
    src = b->Surface;
  else
    src = ReadSourcePBGRA(FSource.get(), &hr);
  if (!src) return FAILED(hr) ? hr : E_FAIL;
  core::TCoreSurface* out = Into;
  std::unique_ptr<core::TCoreSurface> own;
  if (!out) {
    own = std::make_unique<core::TCoreSurface>(int(FWidth), int(FHeight));
    out = own.get();
  }
  if (src->Width() > 0 && src->Height() > 0) {
    cairo_t* cr = cairo_create(out->Handle());
    // Set before the source surface, since cairo ties a source to the transformation in force at
    // that moment. From 100 to 200 pixels wide the factor is 2.
    cairo_scale(cr, double(FWidth) / src->Width(), double(FHeight) / src->Height());
    cairo_set_source_surface(cr, src->Handle(), 0, 0);
    // Every mode other than linear is drawn as nearest neighbour.
    cairo_pattern_set_filter(cairo_get_source(cr), FMode == WICBitmapInterpolationModeLinear ? CAIRO_FILTER_BILINEAR
                                                                                              : CAIRO_FILTER_NEAREST);
    // Repeats the edge pixels outwards. Without it, bilinear filtering would mix transparent
    // pixels into the border.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // Replaces the target instead of blending, because a caller's buffer may hold arbitrary bytes.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    out->Flush();
  }
  if (FFormat == GUID_WICPixelFormat32bppBGRA) {
    // Back to straight alpha.
    for (int y = 0; y < out->Height(); ++y) {
      uint8_t* p = out->ScanLine(y);
      // Divides the alpha back out with rounding: colour 64 at alpha 128 gives (64 * 255 + 64) /
      // 128 = 128. Alpha 0 would divide by zero and alpha 255 changes nothing, so both are
      // skipped. The minimum catches a colour larger than its alpha.
      for (int x = 0; x < out->Width(); ++x, p += 4)
        if (p[3] != 0 && p[3] != 255)
          for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::min(255, (p[c] * 255 + p[3] / 2) / p[3]));
    }
  }
  if (own) FScaled = std::move(own);
  return S_OK;
}

HRESULT IWICBitmapScaler::CopyPixels(const WICRect* Rect, UINT Stride, UINT BufferSize, uint8_t* Buffer) {
  if (!FSource) return WINCODEC_ERR_NOTINITIALIZED;
  // The direct way is open only while no scaled copy exists. It leaves none behind, so reading the
  // whole picture twice scales it twice.
  if (!FScaled && (!Rect || (Rect->X == 0 && Rect->Y == 0 && UINT(Rect->Width) == FWidth &&
                             UINT(Rect->Height) == FHeight))) {
    // The whole picture into a buffer laid out as a surface: scaled there
    // directly, without a copy.
    WICRect r;
    HRESULT hr = CheckCopyRect(Rect, FWidth, FHeight, Stride, BufferSize, r);
    if (FAILED(hr)) return hr;
    // Rows must be packed for this. A wider stride falls through to the stored copy below.
    if (Stride == FWidth * 4) {
      core::TCoreSurface into(Buffer, int(FWidth), int(FHeight), int(Stride));
      return scale(&into);
    }
  }
  // The first partial read scales the whole picture and keeps it, so reading in strips costs one
  // scaling.
  if (!FScaled) {
    HRESULT hr = scale(nullptr);
    if (FAILED(hr)) return hr;
  }
  return copySurface(*FScaled, Rect, Stride, BufferSize, Buffer);
}

// Reads a whole source into a new premultiplied surface. On failure it returns null and puts the
// reason in Hr, which may itself be null.
std::shared_ptr<core::TCoreSurface> ReadSourcePBGRA(IWICBitmapSource* Source, HRESULT* Hr) {
  auto fail = [&](HRESULT h) {
    if (Hr) *Hr = h;
    return std::shared_ptr<core::TCoreSurface>();
  };
  if (!Source) return fail(E_INVALIDARG);
  UINT w = 0, h = 0;
  WICPixelFormatGUID f;
  HRESULT hr = Source->GetSize(&w, &h);
  if (SUCCEEDED(hr)) hr = Source->GetPixelFormat(&f);
  if (FAILED(hr)) return fail(hr);
  if (!alphaKnown(f)) return fail(WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT);
  // Tested before the surface is allocated, since the size comes from the source.
  if (!SurfaceWithinBudget(w, h)) return fail(E_OUTOFMEMORY);
  auto s = std::make_shared<core::TCoreSurface>(int(w), int(h));
  if (w > 0 && h > 0) {
    s->Flush();
    // The surface's own memory and stride are passed, so the source fills it in place and the loop
    // below converts without another buffer.
    hr = Source->CopyPixels(nullptr, UINT(s->Stride()), UINT(s->Stride()) * h, s->ScanLine(0));
    if (FAILED(hr)) return fail(hr);
    if (f != GUID_WICPixelFormat32bppPBGRA)
      for (UINT y = 0; y < h; ++y) {
        uint8_t* p = s->ScanLine(int(y));
        for (UINT x = 0; x < w; ++x, p += 4) {
          if (f == GUID_WICPixelFormat32bppBGR)
            p[3] = 0xFF;
          else
            core::Premultiply(p);
        }
      }
    s->MarkDirty();
  }
  if (Hr) *Hr = S_OK;
  return s;
}

// ---------------------------------------------------------------- providers

void RegisterWICDecoder(std::shared_ptr<TWICDecoderProvider> Provider) {
  // A provider with a known name takes the old one's place in the list and so keeps its turn when
  // a stream is offered around.
  if (!Provider) return;
  std::lock_guard<std::mutex> g(providersLock());
  auto& list = providers();
  for (auto& p : list)
    if (p->Name() == Provider->Name()) {
      p = std::move(Provider);
      return;
    }
  list.push_back(std::move(Provider));
}

void UnregisterWICDecoder(std::string_view Name) {
  std::lock_guard<std::mutex> g(providersLock());
  auto& list = providers();
  // An unknown name removes nothing. A decode already under way works on its own copy of the list
  // and keeps the provider alive until it ends.
  list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p->Name() == Name; }), list.end());
}

// ---------------------------------------------------------------- factory

HRESULT IWICImagingFactory::CreateDecoderFromStream(IStream* Stream, const void*, WICDecodeOptions,
                                                    std::shared_ptr<IWICBitmapDecoder>* Decoder) {
  D2DTrace().Add("CreateDecoderFromStream");
  Decoder->reset();
  if (!Stream) return E_INVALIDARG;
  // Shared ownership lets a provider's decoder hold on to the bytes after this call has returned.
  auto bytes = std::make_shared<std::vector<uint8_t>>();
  uint64_t pos = 0;
  // Rewinds first, so where the caller left the stream does not matter.
  Stream->Seek(0, STREAM_SEEK_SET, &pos);
  uint8_t chunk[65536];
  for (;;) {
    uint32_t n = 0;
    HRESULT hr = Stream->Read(chunk, sizeof chunk, &n);
    if (FAILED(hr)) return hr;
    if (n == 0) break;
    bytes->insert(bytes->end(), chunk, chunk + n);
  }
  std::vector<std::shared_ptr<TWICDecoderProvider>> list;
  {
    std::lock_guard<std::mutex> g(providersLock());
    // Copied under the lock so that provider code runs without it. A provider may then register or
    // unregister from inside its own calls without a deadlock.
    list = providers();
  }
  // Providers come before the core decoder, in list order. The first that says it can read the
  // bytes decides the outcome: if it then fails, no other one is tried.
  for (const auto& p : list)
    if (p->CanRead(bytes->data(), bytes->size())) {
      HRESULT hr = p->CreateDecoder(bytes, Decoder);
      // Success without a decoder is turned into an error, so a caller that gets S_OK can use the
      // pointer.
      return SUCCEEDED(hr) && !*Decoder ? WINCODEC_ERR_COMPONENTNOTFOUND : hr;
    }
  core::TCoreImage img;
  if (!core::DecodeImage(bytes->data(), bytes->size(), img) || img.Frames.empty())
    return WINCODEC_ERR_COMPONENTNOTFOUND;
  // Taken before the image is moved into the decoder.
  const GUID_ContainerFormat format = containerOf(img.Format);
  *Decoder = std::make_shared<TCoreWICDecoder>(std::move(img), format);
  return S_OK;
}

HRESULT IWICImagingFactory::CreateBitmapFromHBITMAP(gdi::HBITMAP Bitmap, const void*,
                                                    WICBitmapAlphaChannelOption Option,
                                                    std::shared_ptr<IWICBitmap>* Out) {
  Out->reset();
  if (!Bitmap) return E_INVALIDARG;
  core::TCoreSurface& src = Bitmap->Surface;
  const int w = src.Width(), h = src.Height();
  if (!SurfaceWithinBudget(w, h)) return E_OUTOFMEMORY;
  auto s = std::make_shared<core::TCoreSurface>(w, h);
  src.Flush();
  // The pixels are copied, so later drawing on the HBITMAP does not change the bitmap returned.
  for (int y = 0; y < h; ++y) std::memcpy(s->ScanLine(y), src.ScanLine(y), size_t(w) * 4);
  // When alpha is ignored the last byte is forced to opaque and the format says BGR. Any other
  // option takes the pixels as premultiplied, unchanged.
  const bool ignore = Option == WICBitmapIgnoreAlpha;
  if (ignore)
    for (int y = 0; y < h; ++y) {
      uint8_t* p = s->ScanLine(y);
      for (int x = 0; x < w; ++x) p[x * 4 + 3] = 0xFF;
    }
  s->MarkDirty();
  *Out = std::make_shared<IWICBitmap>(s, ignore ? GUID_WICPixelFormat32bppBGR : GUID_WICPixelFormat32bppPBGRA);
  return S_OK;
}

HRESULT IWICImagingFactory::CreateBitmapFromSource(std::shared_ptr<IWICBitmapSource> Source,
                                                   WICBitmapCreateCacheOption Option,
                                                   std::shared_ptr<IWICBitmap>* Out) {
  D2DTrace().Add(Option == WICBitmapNoCache ? "CreateBitmapFromSource(NoCache)" : "CreateBitmapFromSource");
  Out->reset();
  if (!Source) return E_INVALIDARG;
  WICPixelFormatGUID f;
  HRESULT hr = Source->GetPixelFormat(&f);
  if (FAILED(hr)) return hr;
  // Without a cache the bitmap reports the source's own format and reads no pixels now, so errors
  // in reading them appear at its first CopyPixels.
  if (Option == WICBitmapNoCache) {
    auto b = std::make_shared<IWICBitmap>(nullptr, f);
    b->Source = std::move(Source);
    b->Cache = Option;
    *Out = b;
    return S_OK;
  }
  auto s = ReadSourcePBGRA(Source.get(), &hr);
  if (!s) return hr;
  // Straight alpha was premultiplied on the way in, so the bitmap reports that format. BGR keeps
  // its name, as its alpha bytes are all 255.
  auto b = std::make_shared<IWICBitmap>(s, f == GUID_WICPixelFormat32bppBGR ? f : GUID_WICPixelFormat32bppPBGRA);
  b->Cache = Option;
  *Out = b;
  return S_OK;
}

HRESULT IWICImagingFactory::CreateBitmap(UINT Width, UINT Height, WICPixelFormatGUID Format,
                                         WICBitmapCreateCacheOption Option, std::shared_ptr<IWICBitmap>* Out) {
  Out->reset();
  // Straight alpha is refused because a bitmap's surface holds premultiplied or opaque pixels.
  if (Format != GUID_WICPixelFormat32bppPBGRA && Format != GUID_WICPixelFormat32bppBGR)
    return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  if (!SurfaceWithinBudget(Width, Height)) return E_OUTOFMEMORY;
  auto b = std::make_shared<IWICBitmap>(std::make_shared<core::TCoreSurface>(int(Width), int(Height)), Format);
  b->Cache = Option;
  *Out = b;
  return S_OK;
}

HRESULT IWICImagingFactory::CreateFormatConverter(std::shared_ptr<IWICFormatConverter>* Out) {
  *Out = std::make_shared<IWICFormatConverter>();
  return S_OK;
}

HRESULT IWICImagingFactory::CreateBitmapScaler(std::shared_ptr<IWICBitmapScaler>* Out) {
  Out->reset();
  // A queued failure shows up when the scaler is created, before Initialize is reached.
  HRESULT hr = nextFault(D2DFaults().WICScaler);
  if (FAILED(hr)) return hr;
  *Out = std::make_shared<IWICBitmapScaler>();
  return S_OK;
}

}  // namespace ht::d2d
