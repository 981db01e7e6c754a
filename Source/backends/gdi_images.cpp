/*
 * Decodes pictures into GDI bitmaps and plays recorded pages into metafiles or onto a printer. BMP
 * and icon bytes pass a completeness check and go to the core decoder, while JPEG, PNG and GIF go
 * through the document's image converter; either result replaces the current bitmap only once it
 * is complete and within the pixel budget. Pages are replayed through a GDI canvas between
 * BeginScene and EndScene, into a metafile that is then kept or into one printer document per
 * copy.
 */
#include "backends/gdi_images.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "backends/canvas_gdi.h"
#include "platform/core/core_image.h"
#include "platform/rtl/numeric.h"

namespace ht {

const THtImageClass THtImageGDI::ClassType{"THtImageGDI", &THtImage::ClassType,
                                           CreateInstance<THtImageGDI, THtImage>};
const THtPageClass THtPageGDI::ClassType{"THtPageGDI", &THtPageMeta::ClassType,
                                         &CreateInstance<THtPageGDI, THtPage, float, float, int, int>};
const THtMetaCanvasGDIClass THtMetaCanvasGDI::ClassType{"THtMetaCanvasGDI", &THtMetaCanvas::ClassType,
                                                        CreateInstance<THtMetaCanvasGDI, THtCanvas>};

const THtCanvasClass* THtMetaCanvasGDIClass::RefCanvas() const { return &THtCanvasGDI::ClassType; }

// ---------------------------------------------------------------- images

THtImageGDI::~THtImageGDI() = default;

bool THtImageGDI::NextFrame(int) {
  // The elapsed time is ignored: the frame to show comes from WantedFrame, and a change is
  // reported once, by the first call after it.
  const bool changed = ShownFrame != WantedFrame;
  ShownFrame = WantedFrame;
  return changed;
}

namespace {

// Decoded core pixels (premultiplied, top-down) into a new bitmap.
std::unique_ptr<gdi::TBitmap> bitmapOf(const core::TCoreImage& Img, bool& HasAlpha) {
  // src may point into this buffer, so it has to live until the rows are copied.
  core::TPixelBytes scratch;
  const uint8_t* src = Img.FramePixels(0, scratch);
  if (!src) return nullptr;
  auto bmp = std::make_unique<gdi::TBitmap>(Img.Width, Img.Height);
  HasAlpha = false;
  for (int y = 0; y < Img.Height; ++y) {
    const uint8_t* row = src + size_t(y) * size_t(Img.Width) * 4;
    std::memcpy(bmp->Surface().ScanLine(y), row, size_t(Img.Width) * 4);
    // The scan ends at the first pixel that is not opaque; later rows are then only copied.
    for (int x = 0; x < Img.Width && !HasAlpha; ++x) HasAlpha = row[x * 4 + 3] != 255;
  }
  bmp->Surface().MarkDirty();
  return bmp;
}

// Converter data into a new bitmap: 32-bit PNG pixels are premultiplied,
// other 32-bit data is opaque, 24-bit rows are widened. Each row copies at
// most what the bitmap's scan line holds.
std::unique_ptr<gdi::TBitmap> bitmapOf(THtBitmapData& Data, bool Png, bool& Premultiplied) {
  const int bits = Data.PixelBits(), w = Data.Width(), h = Data.Height();
  Premultiplied = false;
  // Depth, size and budget are tested before the bitmap is allocated; anything refused gives null,
  // which the loader takes as a failed decode.
  if ((bits != 32 && bits != 24) || w <= 0 || h <= 0 || !core::WithinPixelBudget(w, h)) return nullptr;
  std::vector<uint8_t>& bytes = Data.Data();
  if (bits == 32 && Png) {
    Premultiplied = true;
    // Works in place, so the caller's Data holds premultiplied pixels afterwards.
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
      const double a = bytes[i + 3] / 255.0;
      // Colour 200 at alpha 128 becomes 200 * 128 / 255 = 100.4, stored as 100.
      for (int k = 0; k < 3; ++k) bytes[i + size_t(k)] = uint8_t(RoundHalfEven(bytes[i + size_t(k)] * a));
    }
  }
  auto bmp = std::make_unique<gdi::TBitmap>(w, h);
  const size_t line = size_t(w) * 4;
  for (int y = 0; y < h; ++y) {
    const size_t at = size_t(y) * size_t(Data.Stride());
    // When the data ends early, the remaining rows keep what the new bitmap started with.
    if (at >= bytes.size()) break;
    const uint8_t* row = bytes.data() + at;
    const size_t avail = bytes.size() - at;
    uint8_t* dst = bmp->Surface().ScanLine(y);
    if (bits == 32) {
      // Three limits hold at once: the source stride, the bitmap's line and the bytes left. A row
      // 10 pixels wide needs 40 bytes, but with 24 left only 24 are copied.
      std::memcpy(dst, row, std::min({size_t(Data.Stride()), line, avail}));
      if (!Png)
        for (int x = 0; x < w; ++x) dst[x * 4 + 3] = 255;
    } else {
      // A pixel is taken only if all three of its bytes are there: with 8 bytes left, x = 0 and x
      // = 1 fit and x = 2 does not.
      for (int x = 0; x < w && size_t(x) * 3 + 2 < avail; ++x) {
        dst[x * 4] = row[x * 3], dst[x * 4 + 1] = row[x * 3 + 1], dst[x * 4 + 2] = row[x * 3 + 2];
        dst[x * 4 + 3] = 255;
      }
    }
  }
  bmp->Surface().MarkDirty();
  return bmp;
}

// Reading byte by byte needs no alignment and does not depend on the machine's byte order.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Whether a device-independent bitmap's pixels are all there: the platform
// refuses a cut or lying bitmap where the decoder would show what it has.
// Pixels at Bits bytes into the DIB, or after its header, masks and palette
// when Bits is 0; an icon's height counts its mask too.
bool wholeDib(const uint8_t* Dib, size_t Avail, size_t Bits, bool Icon) {
  if (Avail < 12) return false;
  const uint32_t hs = le32(Dib);
  if (hs < 12 || hs > Avail) return false;
  int64_t w, h;
  unsigned bpp, comp = 0, used = 0;
  // The 12-byte header has 16-bit sizes and neither a compression nor a colour count field, so
  // comp and used stay 0.
  if (hs == 12) {
    w = le16(Dib + 4), h = le16(Dib + 6), bpp = le16(Dib + 10);
  } else {
    // The bit depth ends at byte 16, so a shorter header cannot supply it.
    if (hs < 16) return false;
    w = int32_t(le32(Dib + 4)), h = int32_t(le32(Dib + 8)), bpp = le16(Dib + 14);
    if (hs >= 20) comp = le32(Dib + 16);
    if (hs >= 36) used = le32(Dib + 32);
  }
  // A negative height marks rows stored from the top down; only its size matters here. In 64 bits
  // even the lowest 32-bit value can be negated.
  h = h < 0 ? -h : h;
  if (Icon) h /= 2;
  if (w <= 0 || h <= 0 || bpp == 0 || bpp > 32) return false;
  if (comp != 0 && comp != 3 && comp != 6) return true;  // run-length data is read as it comes
  if (!Bits) {
    // Separate colour masks follow only the 40-byte header, 12 bytes for three masks or 16 for
    // four.
    const size_t masks = comp != 0 && hs == 40 ? (comp == 6 ? 16 : 12) : 0;
    const size_t colours = used ? used : bpp <= 8 ? (size_t(1) << bpp) : 0;
    // An 8-bit bitmap with a 40-byte header and no colour count has 256 entries of 4 bytes, so its
    // pixels start at 40 + 1024 = 1064. Palette entries after a 12-byte header take 3 bytes.
    Bits = hs + masks + colours * (hs == 12 ? 3 : 4);
  }
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which round up to 16 bytes.
  const uint64_t stride = ((uint64_t(w) * bpp + 31) / 32) * 4;
  // Bits is compared first, so the subtraction cannot wrap. With 32-bit sizes and at most 32 bits
  // a pixel, the product fits into 64 bits.
  return Bits <= Avail && stride * uint64_t(h) <= Avail - Bits;
}

// BMP or icon bytes whose bitmaps are complete.
bool wholeBitmapFile(const THtBytes& B, uint8_t Kind) {
  const size_t n = B.size();
  if (Kind == hikBMP) {
    // 14 bytes of file header and the smallest DIB header of 12.
    if (n < 14 + 12) return false;
    const uint32_t declared = le32(B.data() + 2), off = le32(B.data() + 10);
    // A declared size of 0 is accepted, but one larger than the data means the file was cut.
    if ((declared && declared > n) || off < 14 || off > n) return false;
    // The file counts the pixel offset from its start, wholeDib from the DIB: 54 becomes 40. An
    // offset of exactly 14 becomes 0, which makes wholeDib work out the position itself.
    return wholeDib(B.data() + 14, n - 14, off - 14, false);
  }
  if (n < 6) return false;
  const unsigned count = le16(B.data() + 4);
  if (count == 0 || n < 6 + 16 * size_t(count)) return false;
  for (unsigned i = 0; i < count; ++i) {
    const uint8_t* e = B.data() + 6 + 16 * i;
    const uint32_t size = le32(e + 8), off = le32(e + 12);
    // off is tested first, so n - off cannot wrap below zero.
    if (off >= n || size > n - off) return false;
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    // An icon may hold whole PNG files; these have no DIB header, so only their extent is checked.
    if (size >= 8 && std::memcmp(B.data() + off, png, 8) == 0) continue;
    if (!wholeDib(B.data() + off, size, 0, true)) return false;
  }
  return true;
}

}  // namespace

void THtImageGDI::LoadFromBytes(const THtBytes& ABytes, bool InLoader) {
  THtImage::LoadFromBytes(ABytes, InLoader);
  // Fewer than 10 bytes leave the bitmap, its charge and the size as they were.
  if (ABytes.size() < 10) return;
  try {
    core::TPixelChargeScope charging(PixelCharge);
    FSourceStream = std::make_unique<TMemoryStream>(ABytes.data(), ABytes.size());
    std::unique_ptr<gdi::TBitmap> made;
    bool alpha = false;
    std::unique_ptr<THtBitmapData> data;
    switch (Kind) {
      case hikBMP:
      case hikIcon: {
        core::TCoreImage img;
        if (wholeBitmapFile(ABytes, Kind) && core::DecodeImage(ABytes.data(), ABytes.size(), img) && !img.Frames.empty() && img.Width > 0 &&
            img.Height > 0)
          made = bitmapOf(img, alpha);
        break;
      }
      case hikJPEG:
      case hikPNG:
      case hikGIF:
        // Without a registered converter data stays null, and the load ends like a failed decode.
        if (auto conv = THtDocumentConverter::ImageConverter()) {
          data = Kind == hikJPEG ? conv->JPEGtoBitmapData(ABytes)
                 : Kind == hikPNG ? conv->PNGtoBitmapData(ABytes)
                                  : conv->GIFtoBitmapData(ABytes);
        }
        break;
      default:
        // Metafiles (our recorded pages are not that format), SVG (the
        // document renders it) and TIFF are not decoded here.
        break;
    }
    if (!made && data) made = bitmapOf(*data, Kind == hikPNG, alpha);
    // Past the shared budget of decoded pictures the picture is not kept.
    if (made && !PixelCharge.Cover(int64_t(made->Width()) * made->Height() * 4)) made.reset();
    if (made) {
      Bitmap = std::move(made);
      AlphaPremultiplied = alpha;
    }
  } catch (...) {
  }
  // A failed load keeps the picture before it; its charge stays, whatever
  // the failed decode took goes back.
  if (Bitmap) PixelCharge.TrimTo(int64_t(Bitmap->Width()) * Bitmap->Height() * 4);
  else PixelCharge.Release();
  // These describe the bitmap now held. After a failed load over an earlier picture, Loaded is
  // therefore still true, with the old size.
  Loaded = Bitmap != nullptr;
  Width = Bitmap ? Bitmap->Width() : 0;
  Height = Bitmap ? Bitmap->Height() : 0;
}

std::unique_ptr<THtBitmapData> CoreImageConverter::decode(const THtBytes& ABytes) {
  core::TCoreImage img;
  if (!core::DecodeImage(ABytes.data(), ABytes.size(), img) || img.Frames.empty() || img.Width <= 0 ||
      img.Height <= 0)
    return nullptr;
  core::TPixelBytes scratch;
  const uint8_t* first = img.FramePixels(0, scratch);
  if (!first) return nullptr;
  // The rows are copied because img and scratch end with this function.
  std::vector<uint8_t> rows(first, first + size_t(img.Width) * size_t(img.Height) * 4);
  // The converter hands straight colours.
  for (size_t i = 0; i + 3 < rows.size(); i += 4) {
    const unsigned a = rows[i + 3];
    if (a == 0 || a == 255) continue;
    // Undoes the premultiplying with rounding: 100 at alpha 128 gives (25500 + 64) / 128 = 199.
    // The cap catches a colour greater than its alpha, which would pass 255.
    for (int k = 0; k < 3; ++k) rows[i + size_t(k)] = uint8_t(std::min(255u, (rows[i + size_t(k)] * 255 + a / 2) / a));
  }
  auto data = std::make_unique<THtBitmapData>(0, 0, 32);
  data->SetData(std::move(rows), img.Width, img.Height, 32);
  return data;
}

// ---------------------------------------------------------------- pages

THtObject* THtPageGDI::AsMetaFile() {
  // The page is played once; later calls return the same metafile, which the page still owns.
  if (MetaFile) return MetaFile.get();
  // Millimetres to pixels: 210 mm at 96 DPI is 793.7, so 794.
  const int w = RoundHalfEven(WidthMM * DPI / 25.4), h = RoundHalfEven(HeightMM * DPI / 25.4);
  gdi::HDC dc = gdi::CreateEnhMetaFileW(nullptr, w, h);
  gdi::SetGraphicsMode(dc, gdi::GM_ADVANCED);
  gdi::ModifyWorldTransform(dc, nullptr, gdi::MWT_IDENTITY);
  try {
    gdi::TCanvas target(dc);
    THtCanvasGDI canvas;
    THtCanvasScene scene;
    scene.Init(TRect(0, 0, WidthPx, HeightPx), &target);
    canvas.BeginScene(scene);
    if (Meta) Meta->Play(&canvas, 1.0f);
    canvas.EndScene();
  } catch (...) {
    // Closing yields the metafile handle, which is deleted at once so that a failed recording
    // leaves nothing behind.
    gdi::DeleteEnhMetaFile(gdi::CloseEnhMetaFile(dc));
    throw;
  }
  // Both canvases went out of scope with the try block, so nothing draws on dc any more when it is
  // closed.
  MetaFile = std::make_unique<THtMetafileGDI>(gdi::CloseEnhMetaFile(dc));
  return MetaFile.get();
}

THtBytes THtPageGDI::AsMetaFileBytes() {
  // Called to make sure that MetaFile is filled.
  AsMetaFile();
  return gdi::GetEnhMetaFileBits(MetaFile->Handle);
}

// ---------------------------------------------------------------- printing

bool THtMetaCanvasGDI::Print(THtObject* PrintDialog, StringView Title) {
  return PrintMetaGDI(PrintDialog, this, Title);
}

bool PrintMetaGDI(THtObject* PrintDialog, THtMetaCanvas* Source, StringView Title,
                  const THtPrintMetaOptions& Options) {
  if (!Source) return false;
  const int count = Source->PageCount();
  int first = 1, last = count, copies = 1;
  // Without a print dialog all pages are printed once.
  if (auto* dlg = dynamic_cast<gdi::TPrintDialog*>(PrintDialog)) {
    dlg->MinPage = 1;
    dlg->MaxPage = dlg->ToPage = count;
    dlg->FromPage = 1;
    if (!dlg->Execute()) return false;
    // Page numbers count from 1 and are held within the document: 8 to 20 of 10 pages prints 8 to
    // 10.
    if (dlg->PageNumsRange) first = std::max(dlg->FromPage, 1), last = std::min(dlg->ToPage, count);
    copies = dlg->Copies;
  }
  gdi::TPrinter& P = gdi::Printer();
  if (Options.PrinterCopiesToOne) P.Copies = 1;  // every copy is a document of its own
  auto orientation = [](int W, int H) { return H < W ? gdi::poLandscape : gdi::poPortrait; };
  bool printed = false;
  for (int copy = 0; copy < copies; ++copy) {
    // Set before BeginDoc from the canvas's own page size; the loop corrects it when a page
    // differs.
    P.Orientation = orientation(Source->PageWidthPixels(), Source->PageHeightPixels());
    P.Title = Title.empty() ? String(u"Unnamed") : String(Title);
    P.BeginDoc();
    // If no document was started the remaining copies are given up, and the result tells whether
    // an earlier copy was printed.
    if (!P.Printing()) break;
    try {
      // A new printer page only after a page of the same document: a
      // document begun for a change of orientation starts on its own sheet.
      bool sheetUsed = false;
      for (int i = first - 1; i <= last - 1; ++i) {
        auto* page = dynamic_cast<THtPageMeta*>(Source->GetPage(i));
        if (!page) continue;
        const gdi::TPrinterOrientation o = orientation(page->WidthPx, page->HeightPx);
        if (o != P.Orientation) {
          // A document with nothing on it yet is dropped, not printed blank.
          if (sheetUsed)
            P.EndDoc();
          else
            P.Abort();
          P.Orientation = o;
          P.BeginDoc();
          sheetUsed = false;
        }
        // After a change of orientation sheetUsed is false, so the page goes on the new document's
        // first sheet and not behind a blank one.
        if (i > 0 && sheetUsed) P.NewPage();
        THtCanvasGDI canvas;
        canvas.FAllowGDIP = false;
        canvas.PrintMode = true;
        if (Options.Fonts) canvas.SetFontCollection(Options.Fonts);
        gdi::TCanvas target(P.Handle());
        THtCanvasScene scene;
        scene.Init(TRect(0, 0, P.PageWidth(), P.PageHeight()), &target);
        const double logX = P.GetDeviceCaps(gdi::LOGPIXELSX);
        // At 600 dots per inch the device scale is 600 / 96 = 6.25. The other branch also shrinks
        // by printable width over paper width: 6000 dots are 254 mm, so a printable 250 mm gives
        // about 6.15.
        scene.Scale = Options.DeviceScale
                          ? float(logX / 96)
                          : float(P.GetDeviceCaps(gdi::HORZSIZE) /
                                  (P.GetDeviceCaps(gdi::PHYSICALWIDTH) / logX * 25.4) * logX / 96);
        canvas.BeginScene(scene);
        if (page->Meta) page->Meta->Play(&canvas, 1.0f);
        canvas.EndScene();
        sheetUsed = true;
      }
    } catch (...) {
      // The document is ended before the exception goes on, so the shared printer is not left in
      // the middle of a job.
      P.EndDoc();
      throw;
    }
    P.EndDoc();
    printed = true;
  }
  return printed;
}

}  // namespace ht
