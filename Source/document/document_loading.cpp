// Loading: bytes or text into the element tree, the html/head/body
// structure, the document's sheet with its imports and fonts, and the first
// style pass.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>

#include "markup/file_utils.h"
#include "canvas/canvas.h"
#include "canvas/font.h"
#include "css/css_extensions.h"
#include "css/default_style_sheet.h"
#include "document/document.h"
#include "document/global.h"
#include "document/script_adapter.h"
#include "document/self_styles.h"
#include "markup/base64.h"
#include "markup/str_utils.h"
#include "markup/url_utils.h"
#include "platform/core/core_fonts.h"
#include "platform/rtl/code_pages.h"

namespace ht {

namespace {

// Largest font file a page may name; larger ones are left out.
constexpr std::uintmax_t kMaxFontFileSize = 64u << 20;

// Whether a font file may be opened: a regular file (a device would be read
// for ever, a pipe would block the load) of at most kMaxFontFileSize bytes.
bool isFontFile(const String& Path) {
  std::error_code ec;
  const std::filesystem::path file(StringToUtf8(Path));
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  return !ec && size <= kMaxFontFileSize;
}

// Text from bytes: a byte-order mark decides (and is skipped), else
// Fallback. Found is what the mark said.
String decodeBytes(std::string_view Chars, THtmlEncoding Fallback, THtmlEncoding& Found) {
  const auto* Bytes = reinterpret_cast<const uint8_t*>(Chars.data());
  const size_t n = Chars.size();
  auto utf16 = [&](size_t from, bool bigEndian) {
    String s;
    s.reserve((n - from) / 2);
    for (size_t i = from; i + 1 < n; i += 2)
      s.push_back(bigEndian ? char16_t(Bytes[i] << 8 | Bytes[i + 1]) : char16_t(Bytes[i + 1] << 8 | Bytes[i]));
    return s;
  };
  const char* p = Chars.data();
  if (n >= 3 && Bytes[0] == 0xEF && Bytes[1] == 0xBB && Bytes[2] == 0xBF) {
    Found = heUTF8;
    return Utf8ToString(std::string_view(p + 3, n - 3));
  }
  if (n >= 2 && Bytes[0] == 0xFF && Bytes[1] == 0xFE) {
    Found = heUTF16;
    return utf16(2, false);
  }
  if (n >= 2 && Bytes[0] == 0xFE && Bytes[1] == 0xFF) {
    Found = heUTF16;
    return utf16(2, true);
  }
  Found = heDefault;
  switch (Fallback) {
    case heUTF16: return utf16(0, false);
    case heANSI: return AnsiToString(std::string_view(p, n));
    case heUTF8: return Utf8ToString(std::string_view(p, n));
    default: return AnsiToString(std::string_view(p, n));
  }
}

// Whether the start of a page names its encoding (a meta charset or
// http-equiv), which then decides as the parser reads it.
bool namesCharset(std::string_view Chars) {
  const std::string_view head = Chars.substr(0, 1024);
  static constexpr std::string_view word = "charset";
  for (size_t i = 0; i + word.size() <= head.size(); ++i) {
    size_t k = 0;
    while (k < word.size() && (head[i + k] | 0x20) == word[k]) ++k;
    if (k == word.size()) return true;
  }
  return false;
}

bool tagIn(StringView Tag, std::initializer_list<const char16_t*> Set) {
  for (const char16_t* t : Set)
    if (Tag == t) return true;
  return false;
}

// A name of its own for a loaded face: "F" and 24 hexadecimal digits, so
// it fits the 31 units a platform font's face name holds.
String newFontName() {
  static std::mt19937_64 rng{std::random_device{}()};
  static std::mutex lock;  // documents load on the image loader's thread too
  static const char16_t* const hex = u"0123456789ABCDEF";
  std::lock_guard<std::mutex> guard(lock);
  String s = u"F";
  for (int i = 0; i < 24; ++i) s.push_back(hex[rng() & 15]);
  return s;
}

}  // namespace

void THtDocument::LoadfromFile(const String& FileName) {
  // The file stream refuses a folder with EFOpenError, as it refuses a
  // missing file. A device would be read for ever and a pipe would block the
  // open: only regular files are read.
  std::error_code ec;
  const auto status = std::filesystem::status(std::filesystem::path(StringToUtf8(FileName)), ec);
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
      !std::filesystem::is_directory(status))
    throw EFOpenError(u"Cannot open file \"%s\". Not a regular file", FileName);
  // The file's bytes and their decoded text are freed before the parse, so
  // the tree is built in memory they warmed instead of in fresh pages.
  THtmlEncoding found = heDefault;
  String joined;
  {
    // A page that names no encoding and reads as UTF-8 is taken as UTF-8,
    // as browsers take it: read as the ANSI code page its characters past
    // ASCII would each show as two or three wrong ones.
    const std::string raw = LoadFileToRawString(FileName);
    const bool utf8 = !namesCharset(raw) && LooksLikeUtf8(raw);
    const String text = decodeBytes(raw, utf8 ? heUTF8 : heANSI, found);
    if (utf8 && found == heDefault) found = heUTF8;
    // Read as lines and joined again with CR LF, with a break after the last.
    // A line end takes at most one unit more than it had: room for all at
    // once, where growing copied the page again.
    const size_t breaks =
        size_t(std::count_if(text.begin(), text.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }));
    joined.reserve(text.size() + breaks + 2);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find_first_of(u"\r\n", start);
      if (end == String::npos) end = text.size();
      joined.append(text, start, end - start);
      joined += u"\r\n";
      if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
      start = end + 1;
    }
  }
  CurrentFile = FileName;
  Parse(joined, found, 0);
}

void THtDocument::LoadfromStream(TStream& AStream, THtmlEncoding AEncoding, int ACodePage) {
  const int64_t left = AStream.Size() - AStream.Position();
  std::vector<uint8_t> bytes(size_t(left > 0 ? left : 0));
  if (!bytes.empty()) bytes.resize(AStream.Read(bytes.data(), bytes.size()));
  THtmlEncoding found = heDefault;
  const THtmlEncoding fallback = AEncoding == heUTF16 ? heUTF16 : AEncoding == heANSI ? heANSI : heUTF8;
  Parse(decodeBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), fallback, found),
        heDefault, ACodePage);
}

void THtDocument::Parse(const String& HTML, THtmlEncoding AEncoding, int ACodePage) {
  if (Count() > 0) throw EHtmlParserException(u"THtDOcument.Parse should be called only once");
  Selection.Clear();
  if (ChildNodeList()) ChildNodeList()->Clear();
  FIndexCounter = 1;
  Index = 0;
  NeedRecalc = true;
  {
    THtmlParser hp(HTML, false);
    Painting = true;
    struct TEnd {
      THtDocument* Doc;
      THtmlParser* HP;
      ~TEnd() {
        Doc->Encoding = HP->Encoding;
        Doc->Codepage = HP->Codepage;
        Doc->Painting = false;
      }
    } end{this, &hp};
    if (FQuirksModeSelector == qmDocType) FQuirksMode = false;
    else FQuirksMode = true;
    hp.Encoding = AEncoding;
    hp.Codepage = uint32_t(ACodePage);
    hp.Root = this;
    hp.GlobalRoot = this;
    hp.SetCaseSensitive(false);
    bool more = hp.NextItem();
    while (more && hp.TagType == htComment) more = hp.NextItem();
    while (hp.TagType == htCustom) {
      if (!ProcessingInstructins) ProcessingInstructins = std::make_unique<std::vector<String>>();
      ProcessingInstructins->push_back(u"<!" + hp.Value + u">");
      // The keyword in any case: "<!doctype html>" is as common as the
      // upper-case form.
      const String upper = [&] {
        String u;
        for (char16_t c : hp.Value) u.push_back(AsciiUpper(c));
        return u;
      }();
      if (upper.starts_with(u"DOCTYPE")) {
        FQuirksMode = false;
        hp.SetCaseSensitive(upper.starts_with(u"DOCTYPE X"));
      }
      if (!more || !(more = hp.NextItem())) break;
      if ((hp.TagType == htSpace || hp.TagType == htString) && IsBlankString(hp.Value)) more = hp.NextItem();
    }
    if (more || hp.TagType != htCustom) {
      hp.RepeatCurrent = true;
      InternalParse(hp);
    }
  }
  NormalizeTree();
  if (IsQuirksMode())
    if (TCSSStyleSheet* quirks = QuirksStyleSheet()) Styles->Assign(*quirks);
  // Imports not loaded where they were read (those of shared sheets and of
  // too deep a nest); the list grows with the imports these make.
  for (size_t i = 0; i < Styles->Imports().size(); ++i) loadImport(Styles->Imports()[i]);
  if (Styles->CustomFonts && Styles->CustomFonts->Count() > 0) LoadCustomFonts();
  TCSSExtension::AddExtensions(DocumentClasses, *Styles);
  CalcStyle(Styles.get());
  if (SelfFlow) SelfFlow->Reset();
  else EnsureSelfFlow();
  if (FScriptAdapter) FScriptAdapter->Compile();
  FOrientationResolved = false;
}

void THtDocument::NormalizeTree() {
  if (THtmlNode* title = FindNode(u"title")) Title = title->GetInnerText();
  // The one html element at the top becomes the document itself. Comments
  // beside it do not count: they stay where they are, ahead of or after its
  // content, and no html element is left nested in the document.
  TElement* html = nullptr;
  int tagged = 0;
  for (int i = 0; i < Count(); ++i) {
    THtNode* n = GetNode(i);
    if (n->Tag().empty() || n->TagType == htComment) continue;
    ++tagged;
    html = n->Tag() == u"html" ? dynamic_cast<TElement*>(n) : nullptr;
  }
  if (tagged == 1 && html) {
    // Set as any element's attributes are, so the class list, the style
    // and the other attributes selectors read are built from them: a theme
    // class on html is matched like any other.
    if (THtAttributes* a = html->Attributes())
      for (int i = 0; i < a->Count; ++i) SetAttribute(a->GetName(i), a->GetValue(i));
    SetTag(u"html");
    html->MoveChildrentoParent(true);
    DeleteChild(html);
  }
  if (Tag() == u"body") BodyElement = this;
  else if (auto* body = dynamic_cast<TElement*>(FindNode(u"body"))) BodyElement = body;
  else BodyElement = nullptr;
  // A document that is its own body (its markup began with no html or body
  // tag) holds its content directly: several blocks in it are no content
  // outside a body, and wrapping them in a new body nested a second body
  // in it each time the inner markup was written back.
  if (BodyElement && BodyElement != this) {
    int content = 0;
    for (int i = 0; i < Count(); ++i) {
      StringView t = GetNode(i)->Tag();
      if (!t.empty() && !tagIn(t, {u"!", u"head", u"style", u"meta", u"report-objects", u"script"})) ++content;
    }
    if (content >= 2) BodyElement = nullptr;
  }
  if (!BodyElement) {
    if (!Tag().empty()) {
      auto* body = new TElement();
      body->SetTag(u"body");
      body->TagType = htIdent;
      Add(body);
      BodyElement = body;
      for (int i = Count() - 1; i >= 0; --i) {
        auto* e = dynamic_cast<TElement*>(GetNode(i));
        if (!e || e == body || tagIn(e->Tag(), {u"head", u"style", u"script", u"meta", u"link"})) continue;
        body->InsertAfter(nullptr, e);
      }
      RecalcIndexes();
    } else {
      SetTag(u"body");
      BodyElement = this;
    }
  }
  if (BodyElement && Tag().empty() && !FindNode(u"html")) SetTag(u"html");
  if (Tag().empty()) SetTag(u"html");
}

void THtDocument::ParseStyles(const String& StyleText, const String& Media) {
  if (SharedStyles && DocumentSheetCache()) {
    // A scoped text is another sheet than the same text unscoped; a media
    // query cannot hold a NUL, so it cannot run into the text.
    const String key = Media.empty() ? String() : Media + u'\0';
    TCSSStyleSheet* cached = DocumentSheetCache()->FindOrAdd(Media.empty() ? StyleText : key + StyleText, [&] {
      auto sheet = std::make_unique<TCSSStyleSheet>();
      sheet->Parse(StyleText, -1, false, Media);
      return sheet;
    });
    Styles->Assign(*cached);
  } else {
    Styles->Parse(StyleText, -1, false, Media);
  }
}

namespace {

// Sheets one page may load by address: a chain of imports under ever new
// names ("a/a.css" importing "a/a.css") ends here.
constexpr size_t kMaxLoadedSheets = 256;
// Imports nested deeper are loaded after the document's sheets, one level
// at a time, so that parsing does not recurse without bound.
constexpr int kMaxImportDepth = 16;

}  // namespace

void THtDocument::LoadStyleSheet(const String& Url, const String& Text) {
  if (FLoadedSheets.size() >= kMaxLoadedSheets || !FLoadedSheets.insert(Url).second) return;
  if (Text.empty()) return;
  const String saved = Styles->URL;
  ++FImportDepth;
  struct TRestore {
    THtDocument& D;
    const String& Saved;
    ~TRestore() {
      D.Styles->URL = Saved;
      --D.FImportDepth;
    }
  } restore{*this, saved};
  Styles->URL = Url;
  Styles->Parse(Text, -1, false);
}

void THtDocument::loadImport(const String& Url) {
  if (FImportDepth > kMaxImportDepth || FLoadedSheets.count(Url) || FLoadedSheets.size() >= kMaxLoadedSheets) return;
  LoadStyleSheet(Url, GetURL(Url, nullptr));
}

String THtDocument::GetURL(const String& Url, TElement* Element) {
  if (OnGetUrl) return OnGetUrl(this, Url, Element);
  return HtGlobalExists() ? GetHtGlobal().GetURL(this, Url, Element) : String();
}

namespace {

// The weight a text style asks for.
int requestedWeight(THtFontStyles Style) {
  if (Style.Contains(hfsBold)) return 700;
  if (Style.Contains(hfsUltraLight)) return 200;
  if (Style.Contains(hfsLight)) return 300;
  return 400;
}

// How far a face's weights lie from the weight asked for, in the order a
// browser tries them: between 400 and 500 the heavier weights up to 500
// first, then the lighter ones, then those above 500; below 400 the
// lighter ones first; above 500 the heavier ones first. Lower is nearer.
int weightDistance(int Min, int Max, int Wanted) {
  if (Min <= Wanted && Wanted <= Max) return 0;
  const int below = Max < Wanted ? Wanted - Max : -1;  // the face is lighter
  const int above = Min > Wanted ? Min - Wanted : -1;  // the face is heavier
  if (Wanted >= 400 && Wanted <= 500) {
    if (above >= 0 && Min <= 500) return above;
    if (below >= 0) return 1000 + below;
    return 2000 + above;
  }
  if (Wanted < 400) return below >= 0 ? below : 1000 + above;
  return above >= 0 ? above : 1000 + below;
}

// How far a face's style lies from the slant asked for: italic text takes
// an italic face, then an oblique one, then an upright one; upright text
// the other way round.
int styleDistance(TCSSFontFaceStyle Face, bool Italic) {
  if (Italic) return Face == ffsItalic ? 0 : Face == ffsOblique ? 1 : 2;
  return Face == ffsNormal ? 0 : Face == ffsOblique ? 1 : 2;
}

String lowerFamily(StringView Family) {
  String lower;
  lower.reserve(Family.size());
  for (char16_t c : Family) lower.push_back(LowerCaseChar(c));
  return lower;
}

}  // namespace

bool THtDocument::ResolvesFontFamilies() const {
  return Styles && Styles->CustomFonts && Styles->CustomFonts->Count() > 0;
}

String THtDocument::ResolveFontFamily(String Family, THtFontStyles Style) const {
  if (!ResolvesFontFamilies()) return Family;
  const String lower = lowerFamily(Family);
  // The style decides first, then the weight.
  const TWebFace* best = nullptr;
  int bestStyle = 0, bestWeight = 0;
  const int weight = requestedWeight(Style);
  const bool italic = Style.Contains(hfsItalic);
  for (const TWebFace& face : FWebFonts) {
    if (face.Family != lower) continue;
    const int s = styleDistance(face.Style, italic), w = weightDistance(face.WeightMin, face.WeightMax, weight);
    if (!best || s < bestStyle || (s == bestStyle && w < bestWeight)) {
      best = &face;
      bestStyle = s;
      bestWeight = w;
    }
  }
  if (best) return best->Name;
  TCSSCustomFont* font = nullptr;
  if (Styles->CustomFonts->TryGetValue(lower, font) && !font->Faces.empty() && !font->Faces.front().FontName.empty())
    return font->Faces.front().FontName;
  return Family;
}

bool THtDocument::WebFontLoaded(StringView Family) const {
  if (FWebFonts.empty()) return false;
  const String lower = lowerFamily(Family);
  for (const TWebFace& face : FWebFonts)
    if (face.Family == lower) return true;
  return false;
}

void THtDocument::LoadCustomFonts() {
  if (!Styles->CustomFonts) return;
  // A page names a web font by its @font-face family, weight and style;
  // the font collections know a face by the family name inside its data,
  // which is seldom the family's and is the same for the regular and the
  // bold face of a family, or for one file named by two families. Each
  // face is added under a fresh name of its own, written into its data, and
  // the page's family, weight and style are mapped to it.
  auto addBytes = [&](const String& Family, TCSSFontFace& Face, const std::vector<uint8_t>& Data) {
    if (!FFontCollection || Data.empty()) return false;
    const auto face = core::TCoreFontFace::FromMemory(Data);
    if (!face) return false;  // no face in the data: the next source, or the family falls back
    const String name = newFontName();
    std::vector<uint8_t> renamed = face->WithFamilyName(name);
    const auto check = renamed.empty() ? nullptr : core::TCoreFontFace::FromMemory(renamed);
    if (!check || check->FamilyName() != name) return false;
    TMemoryStream stream(renamed.data(), renamed.size());
    FFontCollection->AddFontStream(name, stream);
    Face.FontName = name;
    FWebFonts.push_back({Family, Face.WeightMin, Face.WeightMax, Face.Style, name});
    return true;
  };
  // One source of a face: true when it gave the face.
  auto addSource = [&](const String& Family, TCSSFontFace& Face, const String& Src) {
    if (HtGlobalExists() && GetHtGlobal().IsVirtualImage(Src)) {
      THtBytes data;
      return GetHtGlobal().GetImage(this, Src, data) &&
             addBytes(Family, Face, std::vector<uint8_t>(data.begin(), data.end()));
    }
    if (Src.starts_with(u"data:")) {
      const size_t comma = Src.find(u',');
      if (comma == String::npos || !FFontCollection) return false;
      try {
        const TBytes bytes = DecodeBase64ToBytes(StringView(Src).substr(comma + 1));
        return addBytes(Family, Face, std::vector<uint8_t>(bytes.begin(), bytes.end()));
      } catch (const Exception&) {
        return false;  // a font that cannot be added is left out; the page still shows
      }
    }
    // Font files are read from the disk: only a local page may name them.
    if (!IsLocalBase(CurrentFile)) return false;
    const String base = CurrentFile.empty() ? ExecutableFolder() : FolderOf(CurrentFile);
    // A file: URL names its file by its path, as an image's does.
    const String path = Src.starts_with(u"file://") ? Src.substr(7) : CombineURL(base, Src);
    if (!FFontCollection || !isFontFile(path)) return false;
    std::ifstream in(StringToUtf8(path), std::ios::binary);
    if (!in) return false;
    return addBytes(Family, Face,
                    std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  };
  int32_t position = 0;
  try {
    for (THtObject* o = Styles->CustomFonts->NextObject(position); o; o = Styles->CustomFonts->NextObject(position)) {
      auto* font = static_cast<TCSSCustomFont*>(o);
      for (TCSSFontFace& face : font->Faces) {
        if (face.FontName.empty()) face.FontName = font->Family;
        addSource(font->Family, face, face.Src);
      }
    }
  } catch (const Exception&) {
    // Fonts added so far stay; the rest are not loaded.
  }
}

}  // namespace ht
