/*
 * Turns a family name, height and style into a DirectWrite text format and reads its measures,
 * looking among fonts held in memory before the system's. Added font bytes only wait in a list;
 * the next look-up builds a DirectWrite collection over the waiting ones. During that build
 * DirectWrite calls back through the loaders: the enumerator hands out file references keyed by a
 * font's address, and the file loader turns such a key into a stream over the bytes.
 */
#include "backends/dx_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "backends/canvas_dx.h"
#include "backends/d2d_helper.h"
#include "backends/gp_fonts.h"

namespace ht {

using namespace d2d;

const THtFontClass THtFontDX::ClassType{
    "THtFontDX", &THtFont::ClassType,
    CreateInstance<THtFontDX, THtFont, THtFontCollection*, const String&, float, THtFontStyles>};

namespace {

// Endings are upper case because they are compared with an upper-cased name, and the leading space
// keeps EXTRABOLD from matching BOLD. Bold Arial Narrow becomes Arial, weight 700 from the style,
// ultra-condensed; Arial Black becomes Arial at weight 900.
struct TNameEnding {
  const char16_t* Ending;
  UINT32 Weight;  // 0: weight kept
  DWRITE_FONT_STRETCH Stretch;
};

// Tested in this order; the first match is cut off the name.
const TNameEnding kEndings[] = {
    {u" NARROW", 0, DWRITE_FONT_STRETCH_ULTRA_CONDENSED}, {u" BLACK", 900, DWRITE_FONT_STRETCH_NORMAL},
    {u" BOLD", 700, DWRITE_FONT_STRETCH_NORMAL},          {u" EXTRABOLD", 800, DWRITE_FONT_STRETCH_NORMAL},
    {u" MEDIUM", 500, DWRITE_FONT_STRETCH_NORMAL},        {u" LIGHT", 300, DWRITE_FONT_STRETCH_NORMAL},
    {u" EXTRALIGHT", 200, DWRITE_FONT_STRETCH_NORMAL},    {u" REGULAR", 400, DWRITE_FONT_STRETCH_NORMAL},
};

// Changes only a to z, one unit for one, so the length stays the same; createFormat relies on that
// when it cuts the name by a match found in the upper-cased copy.
String upper(StringView s) {
  String r(s);
  for (char16_t& c : r)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  return r;
}

THtDXFontCollection* sharedDX() {
  return static_cast<THtDXFontCollection*>(THtCanvasDX::ClassType.SharedFontCollection());
}

}  // namespace

THtFontDX::THtFontDX(THtFontCollection* AOwner, const String& AFamily, float AHeight, THtFontStyles AStyle)
    : THtFont(AOwner, AFamily, AHeight, AStyle) {
  createFormat();
  measure();
}

void THtFontDX::createFormat() {
  // Bold wins over ultra light, and that over light, when several are set; a weight word in the
  // name then overrides the result.
  UINT32 weight = FStyle.Contains(hfsBold)         ? 700
                  : FStyle.Contains(hfsUltraLight) ? 200
                  : FStyle.Contains(hfsLight)      ? 300
                                                   : 400;
  DWRITE_FONT_STYLE style = FStyle.Contains(hfsItalic) ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL;
  DWRITE_FONT_STRETCH stretch = DWRITE_FONT_STRETCH_NORMAL;
  String name = RealName;
  String up = upper(name);
  for (const TNameEnding& e : kEndings) {
    StringView end(e.Ending);
    if (up.size() > end.size() && StringView(up).substr(up.size() - end.size()) == end) {
      name.resize(name.size() - end.size());
      if (e.Weight) weight = e.Weight;
      stretch = e.Stretch;
      break;
    }
  }
  std::shared_ptr<IDWriteFontCollection> collection;
  if (auto* own = dynamic_cast<THtDXFontCollection*>(FOwner); own && !own->CustomDXFonts().Empty())
    collection = own->CustomDXFonts().HasFont(name);
  // The shared collection is searched second, and not again when it is the owner itself.
  if (!collection && FOwner != sharedDX() && !sharedDX()->CustomDXFonts().Empty())
    collection = sharedDX()->CustomDXFonts().HasFont(name);
  // A web font whose data holds no face (an empty or broken file) falls
  // back as a family that is not installed does.
  if (collection && collection->GetFontFamilyCount() == 0) collection.reset();
  auto factory = GetDWriteFactory();
  if (!collection) {
    OleCheck(factory->GetSystemFontCollection(&collection, 0));
    UINT32 index;
    BOOL exists;
    OleCheck(collection->FindFamilyName(name, &index, &exists));
    if (!exists && SameTextAscii(name, u"Helvetica")) name = RealName = u"Arial";
  }
  FormatName = name;
  FormatWeight = weight;
  FormatStretch = stretch;
  // A refusal is not raised here; it shows as an empty Font and leads to Arial at size 10. The
  // size is at least 1 because DirectWrite refuses a zero size.
  factory->CreateTextFormat(name, collection, weight, style, stretch, std::max(FHeight, 1.0f), u"en-us", &Font);
  if (!Font) {
    std::shared_ptr<IDWriteFontCollection> system;
    OleCheck(factory->GetSystemFontCollection(&system, 0));
    OleCheck(factory->CreateTextFormat(u"Arial", system, weight, style, DWRITE_FONT_STRETCH_NORMAL, 10.0f, u"en-us",
                                       &Font));
    RealName = u"Arial";
  }
  Font->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
  IsTimes = AsciiLowerCase(FFamily).rfind(u"times", 0) == 0;
}

void THtFontDX::measure() {
  String family;
  OleCheck(Font->GetFontFamilyName(&family));
  size_t comma = family.rfind(u',');
  if (comma != String::npos && comma > 0) family.resize(comma);
  std::shared_ptr<IDWriteFontCollection> collection;
  OleCheck(Font->GetFontCollection(&collection));
  UINT32 index;
  BOOL exists;
  OleCheck(collection->FindFamilyName(family, &index, &exists));
  // The families of an in-memory collection carry the names inside the font files, so the
  // requested name and Arial may both be missing; the first family is then used.
  if (!exists) OleCheck(collection->FindFamilyName(u"Arial", &index, &exists));
  if (!exists) index = 0;
  std::shared_ptr<IDWriteFontFamily> fam;
  OleCheck(collection->GetFontFamily(index, &fam));
  std::shared_ptr<IDWriteFont> font;
  OleCheck(fam->GetFirstMatchingFont(Font->GetFontWeight(), Font->GetFontStretch(), Font->GetFontStyle(), &font));
  DWRITE_FONT_METRICS m;
  font->GetMetrics(&m);
  // k is the em size in pixels: 12 points give 12 * 96 / 72 = 16. With 1000 units per em, an
  // underline position of -150 and a thickness of 100 give Underline (150 - 50) / 1000 * 16 = 1.6,
  // and a height of 1.6 cut to 1.
  float u = float(m.designUnitsPerEm), k = FSize * 96 / 72;
  Fixed = false;
  Underline = (-float(m.underlinePosition) - float(m.underlineThickness) / 2) / u * k;
  UnderlineHeight = std::max(1, int(std::trunc(float(m.underlineThickness) / u * k)));
  Strike = float(m.strikethroughPosition) / u * k;

  std::shared_ptr<IDWriteTextLayout> layout;
  OleCheck(GetDWriteFactory()->CreateTextLayout(u"i", Font.get(), 2147483648.0f, 2147483648.0f, &layout));
  Ascent = float(m.ascent) / u * FHeight;
  Descent = float(m.descent) / u * FHeight;
  DWRITE_LINE_SPACING_METHOD method;
  float baseline;
  OleCheck(layout->GetLineSpacing(&method, &LineSpacing, &baseline));
  LineHeight = Ascent + Descent + LineSpacing;
  DWRITE_TEXT_METRICS tm;
  OleCheck(layout->GetMetrics(&tm));
  MinCharWidth = tm.widthIncludingTrailingWhitespace;
  THtTextStyle plain;
  plain.Reset();
  // Averages five spaces. The constructor is still running, so the measuring code gets this object
  // with only the fields set so far.
  SpaceWidth = THtCanvasDX::ClassType.MeasureString(u"     ", this, plain, 5, 1, -1) / 5;
  // createFormat raised a height of 0 to 1 for DirectWrite, so the space width measured from that
  // format has to be zeroed by hand.
  if (FHeight == 0) FSize = FHeight = SpaceWidth = Ascent = Descent = 0;
}

// ---------------------------------------------------------------- in-memory fonts

void TDXCustomFonts::AddFontStream(const String& AFontName, TStream& AStream) {
  auto bytes = std::make_shared<const std::vector<uint8_t>>(StreamBytes(AStream));
  for (auto& [key, font] : FFonts) {
    // Equal bytes are kept once: a font under another name takes over the existing FontData, and
    // the copy just read is dropped.
    if (*font->FontData != *bytes) continue;
    if (font->FontName == AFontName) return;
    bytes = font->FontData;
    break;
  }
  auto font = std::make_shared<TDXCustomFont>();
  font->FontName = AFontName;
  font->FontData = std::move(bytes);
  String key = FontNameLowerCase(AFontName);
  // A replaced font keeps its place in the list, but the new object has no Collection yet, so the
  // next HasFont builds one for it.
  auto it = std::find_if(FFonts.begin(), FFonts.end(), [&](auto& e) { return e.first == key; });
  if (it != FFonts.end())
    it->second = std::move(font);
  else
    FFonts.emplace_back(std::move(key), std::move(font));
  FUpdated = true;
}

namespace {

// One collection over Fonts; null when DirectWrite reads no face from
// their data.
std::unique_ptr<TDXCustomFontCollection> makeCollection(const std::vector<std::shared_ptr<TDXCustomFont>>& Fonts) {
  auto c = std::make_unique<TDXCustomFontCollection>();
  // The list has to be filled before the call below, because DirectWrite enumerates the fonts
  // through ColLoader while it builds the collection.
  c->FontList = Fonts;
  TDXCustomFontCollection* raw = c.get();
  if (FAILED(GetDWriteFactory()->CreateCustomFontCollection(c->ColLoader.get(), &raw, sizeof raw,
                                                            &c->FFontCollection)))
    return nullptr;
  // Set only on success, so fonts of a failed batch still count as unbuilt and HasFont can try
  // them singly.
  for (auto& font : c->FontList) font->Collection = c->FFontCollection;
  return c;
}

}  // namespace

std::shared_ptr<IDWriteFontCollection> TDXCustomFonts::HasFont(StringView FontName) {
  if (FUpdated) {
    FUpdated = false;
    std::vector<std::shared_ptr<TDXCustomFont>> added;
    // Fonts already in a collection stay there. Adding A and B, looking up, adding C and looking
    // up again gives two collections, one over A and B, one over C.
    for (auto& [key, font] : FFonts)
      if (!font->Collection) added.push_back(font);
    if (auto c = makeCollection(added)) {
      FCollections.push_back(std::move(c));
    } else {
      // Data that holds no font (an empty or broken @font-face file): each
      // font on its own, and one that fails is dropped, so its family falls
      // back as a family that is not installed does.
      for (auto& font : added) {
        if (auto one = makeCollection({font})) {
          FCollections.push_back(std::move(one));
          continue;
        }
        std::erase_if(FFonts, [&](const auto& e) { return e.second == font; });
      }
    }
  }
  String key = FontNameLowerCase(FontName);
  for (auto& [k, font] : FFonts)
    if (k == key) return font->Collection;
  return nullptr;
}

// ---------------------------------------------------------------- loaders

HRESULT TDWriteFontResource::ReadFileFragment(const void** Start, UINT64 Offset, UINT64 Size, void** Context) {
  const std::vector<uint8_t>* data = Res ? Res->FontData.get() : nullptr;
  // Offset is tested first so that the subtraction cannot wrap, and the sum Offset + Size, which
  // could overflow, is not formed. With 100 bytes, offset 90 and size 10 pass, size 11 fails.
  if (!data || Offset >= data->size() || Size > data->size() - Offset) {
    *Start = nullptr;
    *Context = nullptr;
    return E_FAIL;
  }
  *Start = data->data() + Offset;
  *Context = const_cast<uint8_t*>(data->data() + Offset);
  return S_OK;
}

HRESULT TDWriteFontResource::GetFileSize(UINT64* Size) {
  if (!Res || !Res->FontData) return E_FAIL;
  *Size = Res->FontData->size();
  return S_OK;
}

HRESULT TDWriteFontResource::GetLastWriteTime(UINT64* Time) {
  *Time = 0;
  return S_OK;
}

HRESULT TDWriteFontFileLoader::CreateStreamFromKey(const void* Key, UINT32 KeySize,
                                                   std::shared_ptr<IDWriteFontFileStream>* Stream) {
  Stream->reset();
  if (!Key || KeySize != sizeof(void*) || !FCollection) return E_INVALIDARG;
  const TDXCustomFont* named;
  std::memcpy(&named, Key, sizeof named);
  // The address from the key is only compared, not followed. The stream shares ownership of the
  // font it finds, so it can outlive the list.
  for (auto& f : FCollection->FontList)
    if (f.get() == named) {
      *Stream = std::make_shared<TDWriteFontResource>(f);
      return S_OK;
    }
  return E_INVALIDARG;
}

// Each call hands out one file and steps on, since the loop body ends in a break. Past the last
// font, or without a collection, it returns S_OK with HasCurrentFile 0, which ends the
// enumeration.
HRESULT TDWriteFontFileEnumerator::MoveNext(BOOL* HasCurrentFile) {
  *HasCurrentFile = 0;
  if (!FCollection) return S_OK;
  while (size_t(FIndex) < FCollection->FontList.size()) {
    FCurrentfile.reset();
    const TDXCustomFont* key = FCollection->FontList[size_t(FIndex)].get();
    // The key is the pointer value itself, so the address and size of the variable are passed;
    // CreateStreamFromKey copies it back out.
    OleCheck(FFactory->CreateCustomFontFileReference(&key, sizeof key, FCollection->Loader.get(), &FCurrentfile));
    *HasCurrentFile = FCurrentfile != nullptr;
    ++FIndex;
    break;
  }
  return S_OK;
}

HRESULT TDWriteFontFileEnumerator::GetCurrentFontFile(std::shared_ptr<IDWriteFontFile>* File) {
  *File = FCurrentfile;
  return S_OK;
}

HRESULT TDWriteFontCollectionLoader::CreateEnumeratorFromKey(IDWriteFactory* Factory, const void*, UINT32,
                                                             std::shared_ptr<IDWriteFontFileEnumerator>* Enumerator) {
  *Enumerator = std::make_shared<TDWriteFontFileEnumerator>(Factory, FCollection);
  return S_OK;
}

TDXCustomFontCollection::TDXCustomFontCollection() : FFactory(GetDWriteFactory()) {
  Loader = std::make_shared<TDWriteFontFileLoader>();
  Loader->FCollection = this;
  ColLoader = std::make_shared<TDWriteFontCollectionLoader>();
  ColLoader->FCollection = this;
  OleCheck(FFactory->RegisterFontFileLoader(Loader));
  HRESULT hr = FFactory->RegisterFontCollectionLoader(ColLoader);
  // The destructor does not run when a constructor throws, so the first registration is undone
  // here.
  if (FAILED(hr)) {
    FFactory->UnregisterFontFileLoader(Loader.get());
    OleCheck(hr);
  }
}

TDXCustomFontCollection::~TDXCustomFontCollection() {
  // DirectWrite may still hold the loaders, so their back pointers are cleared first; a later
  // callback then meets null and refuses the key or lists no files. FFactory is a reference of its
  // own, so unregistering works even after the shared helper is freed.
  Loader->FCollection = nullptr;
  ColLoader->FCollection = nullptr;
  FFactory->UnregisterFontFileLoader(Loader.get());
  FFactory->UnregisterFontCollectionLoader(ColLoader.get());
}

void THtDXFontCollection::AddFontStream(const String& AName, TStream& AStream) {
  // The caller may have left the stream at any position.
  AStream.SetPosition(0);
  FCustom.AddFontStream(AName, AStream);
  RecordCustomFont(AName, AStream);
}

void THtDXFontCollection::AddFontsFrom(THtFontCollection* ASource) {
  CopyCustomFontsFrom(ASource);
}

}  // namespace ht
