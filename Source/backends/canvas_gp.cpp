/*
 * Draws the document through GDI+ on a device context and measures its text with GDI glyph
 * placement. BeginScene saves the DC, narrows its clip to the update rectangles and then opens the
 * Graphics that the drawing methods paint into; EndScene undoes this in reverse. The matrix is
 * held by the base class and copied whole into GDI+ after each change. Measuring and drawing share
 * GlyphPlacement, whose advances count in thousandths of the font height, so both scale them the
 * same way. Measured widths go into a table owned by the calling thread.
 */
#include "backends/canvas_gp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "backends/gp_pages.h"
#include "canvas/colors.h"
#include "platform/rtl/exception.h"

namespace ht {

const THtCanvasGPClass THtCanvasGP::ClassType{"THtCanvasGP", &THtCanvas::ClassType,
                                              CreateInstance<THtCanvasGP, THtCanvas>};

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
float RoundHalfAway(float x) { return std::round(x); }

namespace {

// Clamps a 1-based run to s. Length < 0 means the rest of s.
}  // namespace

// The mutex is built on the first call, so it is ready even for code that runs during static
// initialisation. The per-thread width table below does not need it.
std::mutex& GPWidthCacheLock() {
  static std::mutex lock;
  return lock;
}

// Changes First and Length in place and returns false when nothing of the run is left. With five
// characters, First -1 and Length 4, the two positions before the text are cut off and characters
// 1 to 2 remain. An open length is worked out from the unclamped First, so the cut that follows
// corrects it too.
bool ClampTextRun(StringView s, int& First, int& Length) {
  const int len = int(s.size());
  if (Length < 0) Length = len - First + 1;
  if (First < 1) {
    Length += First - 1;
    First = 1;
  }
  if (First > len) return false;
  Length = std::min(Length, len - First + 1);
  return Length > 0;
}

namespace {

constexpr gdi::DWORD kPlacementFlags = gdi::GCP_USEKERNING | gdi::GCP_LIGATE;
constexpr gdi::DWORD kRetryFlags = 0x09000000;  // local digits, numeric override

// Buffers only grow, so a reused THtCharPlacement soon stops allocating. The pointers are set
// again on each call because a resize may move the storage. GlyphIndices has an entry per
// character, the other two an entry per glyph.
void growPlacement(THtCharPlacement& CP, size_t Chars, size_t Glyphs) {
  if (CP.GlyphIndices.size() < Chars) CP.GlyphIndices.resize(Chars);
  if (CP.Glyphs.size() < Glyphs) {
    CP.Glyphs.resize(Glyphs);
    CP.CharWidths.resize(Glyphs);
  }
  CP.GR.lpDx = CP.CharWidths.data();
  CP.GR.lpGlyphs = CP.Glyphs.data();
  CP.GR.lpOrder = CP.GlyphIndices.data();
}

}  // namespace

// Returns 0 on failure and for an empty run. The empty run leaves CP untouched, with the glyph
// count of an earlier call still in it, so callers must test the result before reading nGlyphs.
gdi::DWORD GlyphPlacement(gdi::HDC DC, const char16_t* Text, int Count, THtCharPlacement& CP, bool RTL) {
  if (Count <= 0) return 0;
  growPlacement(CP, size_t(Count), size_t(Count));
  CP.GR.lStructSize = 64;
  gdi::DWORD flags = kPlacementFlags | (RTL ? gdi::GCP_REORDER : 0);
  bool retried = false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    // nGlyphs is the buffer capacity going in and the glyph count coming out, so it has to be set
    // anew before each attempt.
    CP.GR.nGlyphs = gdi::UINT(CP.Glyphs.size());
    gdi::DWORD r = gdi::GetCharacterPlacementW(DC, Text, Count, 0, &CP.GR, flags);
    if (r != 0) return r;
    if (core::GetLastError() == core::csInsufficientBuffer && CP.GR.nGlyphs > CP.Glyphs.size()) {
      // More glyphs than characters: grow to what the shaper made.
      growPlacement(CP, size_t(Count), CP.GR.nGlyphs);
      continue;
    }
    // Growing the buffers does not use up the one retry with extra flags; only a failure of
    // another kind does. A second such failure ends the loop.
    if (retried) break;
    retried = true;
    flags |= kRetryFlags;
  }
  // Leaves no glyphs behind, so a loop over the result of a failed placement does nothing.
  CP.GR.nGlyphs = 0;
  return 0;
}

// ---------------------------------------------------------------- class

const THtPageClass* THtCanvasGPClass::PageClass() const { return &THtPageGP::ClassType; }

// The static owns the list and each call returns the same pointer; callers must not delete it.
THtStringList* THtCanvasGPClass::InstalledFonts() const {
  static std::unique_ptr<THtStringList> list = std::make_unique<THtStringList>(31);
  return list.get();
}

// Built once, with the class object that asks first; later calls get that same collection, which
// stays owned here.
THtFontCollection* THtCanvasGPClass::SharedFontCollection() const {
  static std::unique_ptr<THtGPFontCollection> shared = std::make_unique<THtGPFontCollection>(this, true);
  return shared.get();
}

// A new collection on each call, owned by the caller and told by the false flag that it is not the
// shared one.
std::unique_ptr<THtFontCollection> THtCanvasGPClass::CreateFontCollection() const {
  return std::make_unique<THtGPFontCollection>(this, false);
}

THtCanvasFlags THtCanvasGPClass::GetFlags() const {
  return {hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing, hcfSupportsSimpleLayouts, hcfFullRepaint};
}

// Adds to List without emptying it first. Names starting with "@" are the vertical variants of
// faces, and raster fonts are left out because GDI+ draws only outline fonts. The callback returns
// 1 to keep the enumeration going.
void THtCanvasGPClass::GetFonts(std::vector<String>& List) const {
  gdi::EnumFontsW(
      gdi::GetDC(0), nullptr,
      [&](const gdi::LOGFONTW* lf, const gdi::TEXTMETRICW*, gdi::DWORD type, gdi::LPARAM) {
        String name(lf->lfFaceName);
        if (!name.empty() && name[0] != u'@' && !(type & gdi::RASTER_FONTTYPE)) List.push_back(name);
        return 1;
      },
      0);
}

namespace {

// The widths this thread has measured, for every GDI+ font, keyed by the
// font's width stamp and the text. Each thread owns its table, so a hit
// takes no lock and shares no memory with a thread that measures the same
// words; a font whose widths went stale has a new stamp, so its old entries
// are never found again and leave with the next emptying. Open addressing
// over a power-of-two table, the texts kept side by side in one buffer.
class TThreadWidthCache {
 public:
  // Probes slot by slot from the hash position until it meets the key or an empty slot. The loop
  // ends because Add keeps at least half of the slots empty. W is written only on a hit.
  bool Find(uint64_t Stamp, const char16_t* P, uint32_t Len, float& W) const {
    if (FSlots.empty()) return false;
    const uint32_t h = hashOf(Stamp, P, Len);
    for (size_t i = h & FMask;; i = (i + 1) & FMask) {
      const TEntry& e = FSlots[i];
      if (e.Stamp == 0) return false;
      // The cheap hash test comes first and the text comparison last, so two texts with equal
      // hashes still cannot take each other's width.
      if (e.Hash == h && e.Stamp == Stamp && e.Len == Len &&
          std::memcmp(FChars.data() + e.At, P, Len * sizeof(char16_t)) == 0) {
        W = e.Width;
        return true;
      }
    }
  }

  void Add(uint64_t Stamp, const char16_t* P, uint32_t Len, float W) {
    // A page of endless distinct words (or one huge text) must not hold
    // memory without bound: past the bound the table starts over.
    if (Len > kMaxChars / 4) return;
    // Clearing must come before the growth test: it leaves no slots at all, and the next line then
    // makes a fresh table. A text is at most a quarter of the character bound, so it fits after
    // clearing.
    if (FCount + 1 > kMaxEntries || FChars.size() + Len > kMaxChars) clear();
    // Keeps the table at most half full: 1024 slots take 512 entries, and the 513th doubles them
    // to 2048. The start index is computed afterwards because growing changes FMask.
    if (2 * (FCount + 1) > FSlots.size()) grow();
    const uint32_t h = hashOf(Stamp, P, Len);
    size_t i = h & FMask;
    for (;; i = (i + 1) & FMask) {
      TEntry& e = FSlots[i];
      if (e.Stamp == 0) break;
      if (e.Hash == h && e.Stamp == Stamp && e.Len == Len &&
          std::memcmp(FChars.data() + e.At, P, Len * sizeof(char16_t)) == 0) {
        e.Width = W;
        return;
      }
    }
    // The entry records the buffer size before the text is appended, which is where that text will
    // start.
    FSlots[i] = TEntry{Stamp, h, Len, uint32_t(FChars.size()), W};
    FChars.insert(FChars.end(), P, P + Len);
    ++FCount;
  }

 private:
  // At is an offset into FChars rather than a pointer, since the buffer may move as it grows. A
  // real font stamp must never be 0, or its entry would read as an empty slot.
  struct TEntry {
    uint64_t Stamp;  // 0: empty
    uint32_t Hash, Len, At;
    float Width;
  };
  static constexpr uint32_t kMaxEntries = 1u << 18;
  static constexpr size_t kMaxChars = size_t(4) << 20;

  // Words are short: four units at a time, one multiply each.
  static uint32_t hashOf(uint64_t Stamp, const char16_t* P, uint32_t Len) {
    // The length goes into the seed, and the text is then taken in blocks: six units make one
    // block of four and two single steps. The memcpy lets a block start at an address not aligned
    // for 64 bits.
    uint64_t h = (Stamp + Len) * 0x9E3779B97F4A7C15ull;
    uint32_t i = 0;
    for (; i + 4 <= Len; i += 4) {
      uint64_t chunk;
      std::memcpy(&chunk, P + i, sizeof chunk);
      h = (h ^ chunk) * 0xD6E8FEB86659FD93ull;
      // Multiplication carries only upwards, so the high half is folded back into the low one
      // before the next block.
      h ^= h >> 32;
    }
    for (; i < Len; ++i) h = (h ^ P[i]) * 0x100000001B3ull;
    h *= 0xD6E8FEB86659FD93ull;
    return uint32_t(h >> 32);
  }

  // Starts at 1024 slots and doubles from there, so the size stays a power of two and FMask can
  // stand in for a modulo. Entries move by their stored hash without reading the texts, and their
  // offsets stay valid because FChars is not touched.
  void grow() {
    std::vector<TEntry> old(std::max<size_t>(FSlots.size() * 2, 1024), TEntry{0, 0, 0, 0, 0});
    old.swap(FSlots);
    FMask = FSlots.size() - 1;
    for (const TEntry& e : old) {
      if (e.Stamp == 0) continue;
      size_t i = e.Hash & FMask;
      while (FSlots[i].Stamp != 0) i = (i + 1) & FMask;
      FSlots[i] = e;
    }
  }

  // Swapping with empty vectors gives the memory back, where a plain clear would keep the
  // capacity.
  void clear() {
    std::vector<TEntry>().swap(FSlots);
    std::vector<char16_t>().swap(FChars);
    FMask = 0;
    FCount = 0;
  }

  std::vector<TEntry> FSlots;
  std::vector<char16_t> FChars;
  size_t FMask = 0;
  uint32_t FCount = 0;
};

// Built on a thread's first use and freed when the thread ends.
TThreadWidthCache& threadWidthCache() {
  thread_local TThreadWidthCache cache;
  return cache;
}

}  // namespace

float THtCanvasGPClass::MeasureString(StringView s, THtFont* Font, const THtTextStyle& TextStyle, float,
                                      int AFirstChar, int ALength) const {
  // Every font of this canvas is a THtFontGP: its class reference tells so
  // at the cost of one call, where a cast walks the type information.
  THtFontGP* font = !Font ? nullptr
                    : Font->ClassRefOf() == &THtFontGP::ClassType ? static_cast<THtFontGP*>(Font)
                                                                   : dynamic_cast<THtFontGP*>(Font);
  // Clamping has to come before the spacing and the text pointer are worked out, as both use the
  // clamped values.
  if (!font || s.empty() || !ClampTextRun(s, AFirstChar, ALength)) return 0;
  // A page measures the same words over and over, and placing a word's
  // glyphs costs far more than finding its width in the cache. The cache
  // holds widths without letter spacing, for left-to-right text only, and
  // stands aside while placement failures are being injected, so each
  // measure meets the failure it is given.
  const float spacing = TextStyle.LetterSpacing * float(ALength);
  // Direction is not part of the cache key, so a right-to-left width must not be stored or looked
  // up.
  const bool cacheable = !TextStyle.RTL && !gdi::GdiPlacementFault;
  const char16_t* text = s.data() + (AFirstChar - 1);
  const uint64_t stamp = cacheable ? font->WidthStamp() : 0;
  float cached;
  if (cacheable && threadWidthCache().Find(stamp, text, uint32_t(ALength), cached)) return cached + spacing;
  thread_local String run;
  run.assign(text, size_t(ALength));
  // A no-break space is measured as a plain space. The cache key keeps the original text, so the
  // two spellings have separate entries.
  std::replace(run.begin(), run.end(), u'\u00A0', u' ');
  thread_local THtCharPlacement cp;
  // A failed placement measures 0 and is not cached, so the next call tries again.
  if (GlyphPlacement(font->GDIDC, run.data(), int(run.size()), cp, TextStyle.RTL) == 0) return 0;
  long sum = 0;
  for (gdi::UINT i = 0; i < cp.GR.nGlyphs; ++i) sum += cp.CharWidths[i];
  // Advances of 500, 250 and 250 at height 16 give 1000 * 16 / 1000 = 16; with letter spacing 2 on
  // three characters the result is 22. Summing whole numbers first avoids piling up rounding
  // errors.
  const float width = float(sum) * font->Height() / 1000;
  // Kept under the stamp read before measuring: a face realised meanwhile
  // has a new stamp, so this width cannot pass for one of the new face.
  if (cacheable) threadWidthCache().Add(stamp, text, uint32_t(ALength), width);
  // DrawString spaces the glyphs by the letter spacing; every character
  // takes it, so the run after this one starts where the drawing leaves off.
  return width + spacing;
}

// A null path, or one of another class, contains no point.
bool THtCanvasGPClass::PointInPath(float X, float Y, THtPath* Path) const {
  auto* p = dynamic_cast<THtPathGP*>(Path);
  return p && p->VisRegion()->IsVisible(X, Y);
}

// ---------------------------------------------------------------- scenes and state

THtCanvasGP::~THtCanvasGP() { G.reset(); }

void THtCanvasGP::BeginScene(const THtCanvasScene& AScene) {
  THtCanvas::BeginScene(AScene);
  // A kept buffer still holds the last frame at the old offset: move it
  // with the scroll, so only the uncovered strips need painting.
  const int dx = -RoundHalfEven(Scene.ScrollX), dy = -RoundHalfEven(Scene.ScrollY);
  auto* bitmap = dynamic_cast<THtBitmapGP*>(Scene.Bitmap);
  if ((dx || dy) && bitmap && bitmap->Handle) {
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    // Source and target overlap, which BitBlt handles within one DC. With ScrollY at 30, dy is
    // -30: the old picture moves up 30 rows and leaves a strip of that height at the bottom.
    gdi::BitBlt(bitmap->Handle, dx, dy, w, h, bitmap->Handle, 0, 0, gdi::SRCCOPY);
    Scene.AddScrollUpdateRects(dx, dy, w, h, 0, nullptr, nullptr);
  }
  Canvas = Scene.Canvas;
  gdi::HDC dc = CanvasDC(Canvas);
  if (!dc) throw Exception(String(u"No canvas handle provided"));
  // Saved before the clip is changed, so that RestoreDC in EndScene also removes the clip set
  // below.
  FDCSave = gdi::SaveDC(dc);
  // Without update rectangles the clip stays as the DC brought it.
  if (!Scene.UpdateRects.empty()) {
    gdi::HRGN rgn = gdi::CreateRectRgn(0, 0, 0, 0);
    for (const TRect& r : Scene.UpdateRects) {
      gdi::HRGN one = gdi::CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
      gdi::CombineRgn(rgn, rgn, one, gdi::RGN_OR);
      gdi::DeleteObject(one);
    }
    // Narrows the clip the DC already has rather than replacing it. GDI works with a copy of the
    // region, so it can be deleted right after.
    gdi::ExtSelectClipRgn(dc, rgn, gdi::RGN_AND);
    gdi::DeleteObject(rgn);
  }
  // Created after the DC's clip is in place, so that GDI+ drawing stays within it.
  G = std::make_unique<gdiplus::Graphics>(dc);
  FCanvasHandle = dc;
  StateStack.clear();
  G->SetSmoothingMode(gdiplus::SmoothingModeAntiAlias);
  G->SetTextRenderingHint(gdiplus::TextRenderingHintClearTypeGridFit);
  if (!FGPMatrix) FGPMatrix = std::make_unique<gdiplus::Matrix>();
  // The offset is in document units and the viewport in pixels, so the offset is scaled here,
  // ahead of the scaling below: Left 10, OffsetX 4 and Scale 2 translate by 18.
  TranslateTransform(float(Scene.ViewPort.Left) + Scene.OffsetX * Scene.Scale,
                     float(Scene.ViewPort.Top) + Scene.OffsetY * Scene.Scale);
  if (std::fabs(Scene.Scale - 1) > 0.0001f) ScaleTransform(Scene.Scale, Scene.Scale);
}

// The Graphics must go before RestoreDC, since it may still hold drawing for the DC and state of
// its own on it. Clearing the handle makes a second call skip the restore.
void THtCanvasGP::EndScene() {
  G.reset();
  StateStack.clear();
  THtCanvas::EndScene();
  if (FCanvasHandle) gdi::RestoreDC(FCanvasHandle, FDCSave);
  FCanvasHandle = nullptr;
}

void THtCanvasGP::SaveState() {
  THtCanvas::SaveState();
  // Outside a scene nothing is pushed, so the stack holds only states of the current Graphics.
  if (G) StateStack.push_back(G->Save());
}

void THtCanvasGP::RestoreState() {
  // Raised before the base class is touched, so an unmatched call leaves the matrix alone. A
  // filled stack also means that G exists, because EndScene drops both together.
  if (StateStack.empty()) throw Exception(String(u"Restore from empty GDI+ state stack"));
  G->Restore(StateStack.back());
  StateStack.pop_back();
  THtCanvas::RestoreState();
}

// Replaces the GDI+ transform with the base class's result instead of multiplying a second time,
// so the two cannot drift apart. Without a scene only FGPMatrix is updated.
void THtCanvasGP::MatrixTransform(const THtMatrixData& M, bool Add) {
  THtCanvas::MatrixTransform(M, Add);
  if (!FGPMatrix) FGPMatrix = std::make_unique<gdiplus::Matrix>();
  const float* d = FCurrentMatrix.Data;
  FGPMatrix->SetElements(d[0], d[1], d[2], d[3], d[4], d[5]);
  if (G) G->SetTransform(FGPMatrix.get());
}

// Replaces the current clip, where IntersectClip narrows it. GDI+ takes the rectangle through the
// current transform.
void THtCanvasGP::SetClip(const TRectF& R) {
  if (G) G->SetClip(ToGPRect(R));
}

void THtCanvasGP::IntersectClip(const TRectF& R) {
  if (G) G->IntersectClip(ToGPRect(R));
}

void THtCanvasGP::IntersectClip(THtPath* ClipPath) {
  if (!G || !ClipPath) return;
  TRectF b;
  ClipPath->GetBounds(b, nullptr);
  const THtCustomPath* recs = ClipPath->CustomPath();
  // A plain rectangle clips by its bounds, which needs no region. Curves rule this out, as rounded
  // corners would be lost.
  if (recs && recs->IsRect() && !recs->HasCurves()) {
    G->IntersectClip(ToGPRect(b));
    return;
  }
  // A path out of view shows nothing in view: its bounds clip as well as
  // the region would, and cost less to make.
  if (!DocumentRectInView(b)) {
    G->IntersectClip(ToGPRect(b));
    return;
  }
  auto* p = dynamic_cast<THtPathGP*>(ClipPath);
  if (!p) return;
  gdiplus::Region r(&p->Path);
  G->IntersectClip(&r);
}

// Has no effect outside a scene, and BeginScene turns anti-aliasing on again, so the setting does
// not carry over to the next scene.
void THtCanvasGP::SetSmoothingMode(bool Smooth) {
  if (G) G->SetSmoothingMode(Smooth ? gdiplus::SmoothingModeAntiAlias : gdiplus::SmoothingModeNone);
}

// Source-over blends by alpha; source-copy overwrites the target pixels, alpha included.
void THtCanvasGP::SetCompositingMode(bool ModeOver) {
  if (G) G->SetCompositingMode(ModeOver ? gdiplus::CompositingModeSourceOver : gdiplus::CompositingModeSourceCopy);
}

// ---------------------------------------------------------------- shapes

void THtCanvasGP::DrawPath(THtPen* Pen, THtPath* Path) {
  auto* pen = dynamic_cast<THtPenGP*>(Pen);
  auto* path = dynamic_cast<THtPathGP*>(Path);
  if (G && pen && path) G->DrawPath(&pen->Pen, &path->Path);
}


// ---------------------------------------------------------------- snapping

float THtCanvasGP::SnapToPixel(float x) const {
  // Rounds in device pixels and converts back, ignoring the translation: at scale 1.5, x = 3 is
  // 4.5 pixels, becomes 5 and returns as 3.333. Rotated, skewed or mirrored matrices leave x
  // unchanged.
  const float m11 = FCurrentMatrix.Data[0], m12 = FCurrentMatrix.Data[1];
  if (m11 > 0 && m12 == 0) return RoundHalfAway(x * m11) / m11;
  return x;
}

float THtCanvasGP::SnapToPixelEx(float x, bool Half) const {
  const float m11 = FCurrentMatrix.Data[0];
  const THtMatrixFlag f = FCurrentMatrix.Flags;
  // Mirrored scales are snapped as well, unlike in SnapToPixel; from a scale of 9 upwards the
  // value passes through.
  if ((f == mfScale || f == mfNegativeScale) && m11 != 0 && m11 < 9) {
    // Lands on the middle of a pixel: at scale 2, x = 3.2 gives 5.4, rounds to 5 and returns 2.75,
    // which is device position 5.5.
    if (Half) return RoundHalfAway((x - 0.5f) * m11) / m11 + 0.5f / m11;
    return RoundHalfAway(x * m11) / m11;
  }
  return x;
}

float THtCanvasGP::SnapWidth(float w) const {
  if (w == 0) return 0;
  const float m11 = FCurrentMatrix.Data[0], m12 = FCurrentMatrix.Data[1];
  // The quarter pixel taken off makes widths round up only from .75: at scale 1, 1.7 becomes 1 and
  // 1.75 becomes 2. Any other width keeps at least one pixel, so 0.3 becomes 1, while the zero
  // handled above stays zero.
  if (m11 > 0 && m12 == 0) return std::max(RoundHalfAway(w * m11 - 0.25f), 1.0f) / m11;
  return w;
}

// ---------------------------------------------------------------- text

bool THtCanvasGP::placeRun(StringView s, const TRectF& R, THtFontGP* Font, float LetterSpacing,
                           const TSingleArray* Spacing, int First, int Length, bool RTL) {
  // First and Length must already be clamped by the caller, since they index s directly.
  if (GlyphPlacement(Font->GDIDC, s.data() + (First - 1), Length, FCharPlacement, RTL) == 0) return false;
  const gdi::UINT n = FCharPlacement.GR.nGlyphs;
  // FGPos is never shrunk, so only its first nGlyphs entries belong to this run.
  if (FGPos.size() < n) FGPos.resize(n);
  if (n == 0) return true;
  const float scale = Font->Height() / 1000;
  // Glyph positions lie on the baseline, hence the ascent added to the top of R.
  const float y = R.Top + Font->Ascent;
  // The first character of each glyph's cluster, -1 for the other glyphs
  // of a cluster.
  thread_local std::vector<int> firstChar;
  if (Spacing) {
    firstChar.assign(n, -1);
    // Walking backwards lets the lowest character of a cluster win. If characters 0 to 2 form one
    // ligature, glyph 0 is given 2, then 1, then 0, and character 3 marks glyph 1.
    for (int c = Length - 1; c >= 0; --c) {
      gdi::UINT g = FCharPlacement.GlyphIndices[size_t(c)];
      if (g < n) firstChar[g] = c;
    }
  }
  float x = R.Left;
  FGPos[0] = gdiplus::PointF(x, y);
  for (gdi::UINT i = 1; i < n; ++i) {
    x += FCharPlacement.CharWidths[i - 1] * scale;
    if (Spacing) {
      int k = firstChar[i];
      // Spacing is indexed by position in the whole string: with First 3, character 2 of the run
      // reads entry 4. The test of k must come first, as -1 marks a glyph that starts no cluster.
      // The run's first character adds no gap.
      size_t at = size_t(First - 1) + size_t(k);
      if (k >= 1 && at < Spacing->size()) x += (*Spacing)[at];
    } else {
      x += LetterSpacing;
    }
    FGPos[i] = gdiplus::PointF(x, y);
  }
  return true;
}

void THtCanvasGP::DrawString(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                             int AFirstChar, int ALength) {
  auto* font = dynamic_cast<THtFontGP*>(Font);
  if (!G || !font || !ClampTextRun(s, AFirstChar, ALength) || font->Height() == 0) return;
  // The font's brush is shared by its draws, so the colour is set on each call.
  font->Brush.SetColor(ApplyOpacity(TextStyle.Color, TextStyle.Opacity));
  if (!placeRun(s, R, font, TextStyle.LetterSpacing, nullptr, AFirstChar, ALength, TextStyle.RTL)) return;
  const gdi::UINT n = FCharPlacement.GR.nGlyphs;
  if (n != 0)
    G->DrawDriverString(FCharPlacement.Glyphs.data(), int(n), font->Font.get(), &font->Brush, FGPos.data(), 0,
                        nullptr, s.substr(size_t(AFirstChar - 1), size_t(ALength)),
                        FCharPlacement.GlyphIndices.data());
  // Decorations come after the glyphs because they may recolour the same brush. They are drawn
  // even when the placement gave no glyphs.
  if (font->Style().Contains(hfsUnderline) || font->Style().Contains(hfsStrikeOut))
    DrawDecorations(R, font, TextStyle);
}

void THtCanvasGP::DrawStringEx(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                               const TSingleArray& ASpacing, THtBrush* AFill, THtPen* AStroke, int AFirstChar,
                               int ALength) {
  auto* font = dynamic_cast<THtFontGP*>(Font);
  if (!G || !font || !ClampTextRun(s, AFirstChar, ALength) || font->Height() == 0) return;
  font->Brush.SetColor(ApplyOpacity(TextStyle.Color, TextStyle.Opacity));
  // A stroke in the fill's own colour is left out and the text drawn as plain glyphs; only a
  // differing stroke, or one without a fill, takes the slower outline route.
  if (AStroke && (!AFill || AFill->GetColor() != AStroke->GetColor())) {
    THtPen* pen = GetPen(ApplyOpacity(AStroke->GetColor(), TextStyle.Opacity), AStroke->GetWidth());
    DrawOutlinedText(s, R, font, TextStyle, AFill, pen, AFirstChar, ALength);
    return;
  }
  auto* fill = dynamic_cast<THtBrushGP*>(AFill);
  if (!fill || !fill->Brush) return;
  // The single letter spacing is passed as 0 because placeRun uses the ASpacing array in its
  // place.
  if (!placeRun(s, R, font, 0, &ASpacing, AFirstChar, ALength, TextStyle.RTL)) return;
  const gdi::UINT n = FCharPlacement.GR.nGlyphs;
  if (n != 0)
    G->DrawDriverString(FCharPlacement.Glyphs.data(), int(n), font->Font.get(), fill->Brush.get(), FGPos.data(), 0,
                        nullptr, s.substr(size_t(AFirstChar - 1), size_t(ALength)),
                        FCharPlacement.GlyphIndices.data());
  if (font->Style().Contains(hfsUnderline) || font->Style().Contains(hfsStrikeOut))
    DrawDecorations(R, font, TextStyle);
}

void THtCanvasGP::DrawOutlinedText(StringView s, const TRectF& R, THtFontGP* Font, const THtTextStyle&,
                                   THtBrush* Fill, THtPen* Pen, int AFirstChar, int ALength) {
  if (!G || !Font || !ClampTextRun(s, AFirstChar, ALength)) return;
  const int style = (Font->Style().Contains(hfsBold) ? gdiplus::FontStyleBold : 0) |
                    (Font->Style().Contains(hfsItalic) ? gdiplus::FontStyleItalic : 0);
  gdiplus::FontFamily family;
  Font->Font->GetFamily(&family);
  gdiplus::GraphicsPath path(gdiplus::FillModeAlternate);
  // GDI+ lays the text out itself here, from the top left of R and not from placed baseline
  // positions. The typographic format leaves out the padding GDI+ otherwise adds at the sides.
  path.AddString(s.substr(size_t(AFirstChar - 1), size_t(ALength)), &family, style, Font->Height(),
                 gdiplus::PointF(R.Left, R.Top), gdiplus::StringFormat::GenericTypographic());
  path.CloseAllFigures();
  // Filled first and stroked second, so the inner half of the outline is not covered by the fill.
  if (auto* fill = dynamic_cast<THtBrushGP*>(Fill); fill && fill->Brush) G->FillPath(fill->Brush.get(), &path);
  if (auto* pen = dynamic_cast<THtPenGP*>(Pen)) G->DrawPath(&pen->Pen, &path);
}

void THtCanvasGP::DrawDecorations(const TRectF& R, THtFontGP* Font, const THtTextStyle& TextStyle) {
  if (!G) return;
  std::vector<float> ys;
  if (Font->Style().Contains(hfsUnderline)) ys.push_back(R.Top + Font->Ascent + Font->UnderlinePosition);
  if (Font->Style().Contains(hfsStrikeOut)) ys.push_back(R.Top + Font->Ascent + Font->StrikeoutPosition);
  // One unit of thickness for each started 18 of height: 16 gives 1 and 20 gives 2.
  const float t = std::ceil(std::fabs(Font->Height()) / 18);
  const uint32_t color = ApplyOpacity(TextStyle.DecorationColor, TextStyle.Opacity);
  if (TextStyle.DecorationStyle == tsSolid) {
    G->SetSmoothingMode(gdiplus::SmoothingModeNone);
    Font->Brush.SetColor(color);
    // With smoothing off and the top edge snapped, the line gets hard edges instead of a blurred
    // row.
    for (float y : ys) G->FillRectangle(&Font->Brush, gdiplus::RectF(R.Left, SnapToPixel(y), R.Right - R.Left, t));
    G->SetSmoothingMode(gdiplus::SmoothingModeAntiAlias);
    return;
  }
  THtPen* pen = GetPen(color, t);
  if (TextStyle.DecorationStyle == tsDotted) pen->SetStyle(hpsDot);
  if (TextStyle.DecorationStyle == tsDashed) pen->SetStyle(hpsDash);
  if (TextStyle.DecorationStyle == tsWavy) {
    for (float y : ys) DrawWavyLine(R.Left, y, R.Right, y, pen);
    return;
  }
  for (float y : ys) DrawLine(pen, R.Left, SnapToPixel(y), R.Right, SnapToPixel(y));
  // The pen comes from GetPen and is not owned here, so its style goes back to solid after use.
  // The wavy branch can return earlier because it leaves the style alone.
  pen->SetStyle(hpsSolid);
}

}  // namespace ht
