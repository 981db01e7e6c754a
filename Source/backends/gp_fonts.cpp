/*
 * Sets up a font for two engines at once: GDI+ draws with Font while GDI shapes text on GDIDC, so
 * both must end up with the same face. RealizeFont does this for the constructor and for style
 * changes: it tries the owner's web fonts, then a system font, then Arial, and derives the metrics
 * from what it got. The private font store hands web fonts to both engines too. The collection
 * creates that store on first use and frees its fonts before the store is destroyed.
 */
#include "backends/gp_fonts.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "backends/canvas_gp.h"
#include "platform/rtl/exception.h"

namespace ht {

const THtFontClass THtFontGP::ClassType{
    "THtFontGP", &THtFont::ClassType,
    CreateInstance<THtFontGP, THtFont, THtFontCollection*, const String&, float, THtFontStyles>};

namespace {

String trimmed(StringView s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
  while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t')) --e;
  return String(s.substr(b, e - b));
}

uint8_t gdiStyle(THtFontStyles s) {
  return uint8_t((s.Contains(hfsBold) ? gdi::fsBold : 0) | (s.Contains(hfsItalic) ? gdi::fsItalic : 0));
}

// Stamps start at 1: 0 marks an empty slot of a width cache.
std::atomic<uint64_t> widthStamps{0};

}  // namespace


// ---------------------------------------------------------------- THtFontGP

void THtFontGP::renewWidthStamp() {
  // fetch_add returns the value before the addition, so the first stamp is 1. Relaxed order is
  // enough to make numbers unique; the release store pairs with the acquire load in WidthStamp().
  FWidthStamp.store(widthStamps.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_release);
}

THtFontGP::THtFontGP(THtFontCollection* AOwner, const String& AFamily, float AHeight, THtFontStyles AStyle)
    : THtFont(AOwner, AFamily, AHeight, AStyle) {
  // At 72 pixels per inch a point is a pixel, so the size of 1000 set below gives an em of 1000
  // pixels whatever the font's real height.
  GDIFont.PixelsPerInch = 72;
  GDIFont.SetName(RealName);
  GDIFont.SetStyle(gdiStyle(AStyle));
  GDIFont.SetSize(1000);
  GDIDC = gdi::CreateCompatibleDC(nullptr);
  gdi::SetGraphicsMode(GDIDC, gdi::GM_ADVANCED);
  // A constructor that throws does not run the destructor, so the DC has to be freed here.
  try {
    RealizeFont();
  } catch (...) {
    gdi::DeleteDC(GDIDC);
    throw;
  }
}

THtFontGP::~THtFontGP() { gdi::DeleteDC(GDIDC); }

void THtFontGP::RealizeFont() {
  // Widths measured with the last face are not this one's.
  renewWidthStamp();
  {
    std::lock_guard<std::mutex> guard(GPWidthCacheLock());
    FWidths->Clear(1023);
  }
  gdi::TBitmap tmp(1, 1);
  gdi::TCanvas& canvas = tmp.Canvas();
  const int gpStyle = (FStyle.Contains(hfsBold) ? gdiplus::FontStyleBold : 0) |
                      (FStyle.Contains(hfsItalic) ? gdiplus::FontStyleItalic : 0);
  // GDI+ refuses a font of size zero, so smaller heights are made as one pixel.
  const float em = std::max(FHeight, 1.0f);

  std::unique_ptr<gdiplus::FontFamily> family;
  if (auto* owner = dynamic_cast<THtGPFontCollection*>(FOwner); owner && owner->PrivateFonts())
    family = owner->PrivateFonts()->GetFont(RealName);

  std::unique_ptr<gdiplus::Font> made;
  // Remembered now because family is filled in for system fonts as well further down, and can no
  // longer tell the two kinds apart.
  bool system = !family;
  if (family) {
    Custom = true;
    Fixed = false;
    made = std::make_unique<gdiplus::Font>(family.get(), em, gpStyle, gdiplus::UnitPixel);
    FSize = made->GetSize();
    MinCharWidth = FHeight / 3;
  } else {
    canvas.Font.SetName(trimmed(RealName));
    canvas.Font.PixelsPerInch = 96;
    // A negative height asks GDI for the em height, matching the pixel size given to GDI+; a
    // positive one would mean the whole cell.
    canvas.Font.SetHeight(-int(std::lround(FHeight)));
    canvas.Font.SetStyle(gdiStyle(FStyle));
    made = std::make_unique<gdiplus::Font>(RealName, em, gpStyle, gdiplus::UnitPixel);
    FSize = float(std::abs(canvas.Font.Size()));
    if (made->GetLastStatus() != gdiplus::Ok) {
      // The measuring canvas changes to Arial along with the GDI+ font, since the text metrics
      // below are read from it.
      canvas.Font.SetName(u"Arial");
      made = std::make_unique<gdiplus::Font>(u"Arial", em, gpStyle, gdiplus::UnitPixel);
      if (made->GetLastStatus() != gdiplus::Ok) throw Exception(String(u"Invalid font parameter"));
    }
  }
  Font = std::move(made);
  if (system) {
    family = std::make_unique<gdiplus::FontFamily>();
    Font->GetFamily(family.get());
  }
  // From here on the name is that of the family really in use, for instance Arial after the
  // fallback, and GDIFont below is set up from it.
  RealName = family->GetFamilyName();

  // Cell ascent and descent share the line height in proportion.
  float a = family->GetCellAscent(gpStyle), d = family->GetCellDescent(gpStyle);
  // The family gives ascent and descent in design units, so only their ratio counts. With 1500 and
  // 500 and a line height of 20 they become 15 and 5. If both are zero they stay zero, and a
  // system font takes the GDI values below.
  LineHeight = Font->GetHeight(nullptr);
  Ascent = a;
  Descent = d;
  if (a + d != 0) {
    Ascent = LineHeight * a / (a + d);
    Descent = LineHeight * d / (a + d);
  }

  if (system) {
    gdi::TEXTMETRICW tm;
    canvas.GetTextMetrics(tm);
    // Despite its name, this bit is set for fonts of variable pitch, so a clear bit means fixed.
    Fixed = (tm.tmPitchAndFamily & gdi::TMPF_FIXED_PITCH) == 0;
    if (Fixed) Ascent = std::ceil(Ascent);
    if (Ascent == 0) Ascent = float(tm.tmAscent);
    if (Descent == 0) Descent = float(tm.tmDescent);
    MinCharWidth = float(canvas.TextWidth(u"i"));
  }

  GDIFont.SetName(RealName);
  GDIFont.SetStyle(gdiStyle(FStyle));
  // Has to come before the measuring at the end, because the canvas shapes text on this DC.
  gdi::SelectObject(GDIDC, GDIFont.Handle());

  // Half the descent, less half the line thickness, which is one unit for each full 18 of height.
  // A height of 36 with a descent of 8 gives 4 - 1 = 3. The strike-out offset has the opposite
  // sign: an ascent of 20 gives -6.
  UnderlinePosition = Descent / 2 - std::trunc(std::fabs(FHeight) / 18) / 2;
  StrikeoutPosition = Ascent * 0.7f - Ascent;

  const THtTextStyle plain;
  // The space is measured between two letters and the letters are taken off again, so the result
  // does not depend on how spaces at the end of a text are counted.
  SpaceWidth = THtCanvasGP::ClassType.MeasureString(u"Z Z", this, plain, 1, 1, -1) -
               THtCanvasGP::ClassType.MeasureString(u"ZZ", this, plain, 1, 1, -1);
  if (system) FixedCharWidth = SpaceWidth;
}

void THtFontGP::SetStyle(THtFontStyles Value) {
  const THtFontStyles decorations{hfsUnderline, hfsStrikeOut};
  // Must be worked out before the base call replaces FStyle. Going from bold to bold underlined
  // leaves bold on both sides, so the face and its widths are kept.
  bool onlyDecorations = (Value - decorations) == (FStyle - decorations);
  THtFont::SetStyle(Value);
  if (!onlyDecorations) RealizeFont();
}

void THtFontGP::SetScale(float Value) {
  // An unchanged scale returns early, so the widths already measured stay usable.
  if (SameSingle(Value, FScale)) return;
  THtFont::SetScale(Value);
  renewWidthStamp();
  std::lock_guard<std::mutex> guard(GPWidthCacheLock());
  FWidths->Clear(1023);
}

// ---------------------------------------------------------------- private fonts

TGPPrivateFonts::~TGPPrivateFonts() {
  for (gdi::HANDLE h : FGdiFonts) gdi::RemoveFontMemResourceEx(h);
}

void TGPPrivateFonts::addToGdi(const std::vector<uint8_t>& Bytes) {
  if (Bytes.empty()) return;
  gdi::DWORD count = 0;
  // Only handles that GDI really returned are kept, as the destructor gives each of them back.
  if (gdi::HANDLE h = gdi::AddFontMemResourceEx(Bytes.data(), gdi::DWORD(Bytes.size()), nullptr, &count))
    FGdiFonts.push_back(h);
}

void TGPPrivateFonts::AddFont(const String& FontName, const String& FontUrl) {
  String lower = FontNameLowerCase(FontName);
  if (std::find(FontNames.begin(), FontNames.end(), lower) != FontNames.end()) return;
  Fonts.AddFontFile(FontUrl);
  // GDI shapes what GDI+ draws: it gets the same face.
  std::ifstream in(StringToUtf8(FontUrl), std::ios::binary);
  if (in) addToGdi(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  // Recorded whatever the loading gave, so a second call with this name returns at the top.
  FontNames.push_back(lower);
}

void TGPPrivateFonts::AddFontData(const String& FontName, TStream& FontData) {
  String lower = FontNameLowerCase(FontName);
  if (std::find(FontNames.begin(), FontNames.end(), lower) != FontNames.end()) return;
  std::vector<uint8_t> bytes = StreamBytes(FontData);
  if (!bytes.empty()) Fonts.AddMemoryFont(bytes.data(), int(bytes.size()));
  addToGdi(bytes);
  FontNames.push_back(lower);
}

std::unique_ptr<gdiplus::FontFamily> TGPPrivateFonts::GetFont(StringView FontName) const {
  String lower = FontNameLowerCase(FontName);
  if (std::find(FontNames.begin(), FontNames.end(), lower) == FontNames.end()) return nullptr;
  // The name must match the one inside the font. A font added as "Body" whose family is called
  // "Serif" is not found, and RealizeFont then looks for a system font.
  for (const auto& f : Fonts.GetFamilies())
    if (SameTextAscii(f.GetFamilyName(), FontName)) return f.Clone();
  return nullptr;
}

// ---------------------------------------------------------------- collection

THtGPFontCollection::~THtGPFontCollection() {
  // Fonts refer to the private fonts while they are freed.
  Clear();
}

void THtGPFontCollection::AddFontFile(const String& AName, const String& AFileName) {
  // Until a font is added there is no store and PrivateFonts() returns null, which RealizeFont
  // tests for.
  if (!FPrivateFonts) FPrivateFonts = std::make_unique<TGPPrivateFonts>();
  FPrivateFonts->AddFont(AName, AFileName);
}

void THtGPFontCollection::AddFontStream(const String& AName, TStream& AStream) {
  if (!FPrivateFonts) FPrivateFonts = std::make_unique<TGPPrivateFonts>();
  FPrivateFonts->AddFontData(AName, AStream);
  RecordCustomFont(AName, AStream);
}

void THtGPFontCollection::AddFontsFrom(THtFontCollection* ASource) {
  CopyCustomFontsFrom(ASource);
}

}  // namespace ht
