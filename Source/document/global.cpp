/*
 * Keeps the process-wide state of the document code and answers its requests for styles, files and
 * images. Start-up and shut-down are counted, and the first start must come before the global
 * object is asked for. That object is created on demand under the unit lock, while its own
 * recursive lock covers its settings, style lines and image sources. Text requests go to an
 * installed handler or else to local files. Virtual image URLs are split at the first slash into a
 * source name and an argument, and the built-in source looks the argument up in the registered
 * resources.
 */
#include "document/global.h"
#include "document/animation_thread.h"
#include "document/image_loader.h"

#include <unistd.h>

#include <cassert>
#include <climits>
#include <filesystem>
#include <thread>

#include "css/style_unit.h"
#include "document/element_registry.h"
#include "document/self_styles.h"
#include "markup/file_utils.h"
#include "markup/markup_startup.h"
#include "markup/url_utils.h"
#include "markup/utils_startup.h"

namespace ht {

namespace {

// The process-wide objects of the document unit.
struct TDocumentUnit {
  int StartCount = 0;
  bool Started = false;  // stands for the unit lock's existence
  std::mutex Lock;       // the unit lock: creation of the global object
  std::unique_ptr<TSelfStyles> InlineStyles;
  std::unique_ptr<TSelfStyles> DocumentSheets;
  std::unique_ptr<THtGlobal> Global;
  THtGlobal* Instance = nullptr;  // the one THtGlobal alive, however made
  std::thread::id MainThread;
};

TDocumentUnit& unit() {
  static TDocumentUnit u;
  return u;
}

// A function-local static exists from its first use, so resources can be registered from static
// initialisers in any file, whatever order those run in.
std::vector<THtResourceEntry>& resourceTable() {
  static std::vector<THtResourceEntry> table;
  return table;
}

bool startsWith(StringView s, StringView prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

// --- Resources --------------------------------------------------------------------------

bool RegisterHtResource(THtResourceEntry Entry) {
  resourceTable().push_back(std::move(Entry));
  return true;
}

// The argument is "name" or "name:type". "logo:10" looks for numeric type 10, "logo:PNG" for a
// type name in any case, and plain "logo" or "logo:" for type 2. Resource names must match
// exactly, and the first entry registered wins.
bool THtVirtualImageRes::GetImage(const String& URL, THtBytes& ImageData, int) {
  String name = URL;
  int type = 2;
  String typeName;
  if (const size_t colon = URL.find(u':'); colon != String::npos) {
    name = URL.substr(0, colon);
    const String t = URL.substr(colon + 1);
    // At most nine digits count as a number, so the sum below stays within int; a longer run of
    // digits is taken as a type name.
    bool numeric = !t.empty() && t.size() < 10;
    for (char16_t c : t) numeric = numeric && c >= u'0' && c <= u'9';
    if (numeric) {
      type = 0;
      for (char16_t c : t) type = type * 10 + (c - u'0');
    } else {
      typeName = t;
    }
  }
  for (const THtResourceEntry& r : resourceTable()) {
    if (r.Name != name) continue;
    if (typeName.empty() ? (r.TypeName.empty() && r.Type == type) : AsciiLowerCase(r.TypeName) == AsciiLowerCase(typeName)) {
      ImageData = r.Data;
      return true;
    }
  }
  return false;
}

// --- The global object ----------------------------------------------------------------------

THtGlobal::THtGlobal() {
  // A constructor that throws never gets its destructor run, so Instance goes on pointing at the
  // first object.
  if (unit().Instance) throw Exception(u"Only single instance of THtGlobal is allowed");
  unit().Instance = this;
}

THtGlobal::~THtGlobal() {
  if (unit().Instance == this) unit().Instance = nullptr;
}

const CHtScriptAdapter* THtGlobal::GetScriptAdapterClass() const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return ScriptAdapterClass;
}
void THtGlobal::SetScriptAdapterClass(const CHtScriptAdapter* Value) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  ScriptAdapterClass = Value;
}
TGetUrlEvent THtGlobal::GetOnGetUrl() const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return OnGetUrl;
}
void THtGlobal::SetOnGetUrl(TGetUrlEvent Value) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  OnGetUrl = std::move(Value);
}
std::vector<String> THtGlobal::GetStyles() const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return Styles;
}
void THtGlobal::SetStyles(const std::vector<String>& Value) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  Styles = Value;
}
void THtGlobal::AddStyleLine(StringView Line) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  Styles.emplace_back(Line);
}

// The caller must hold FLock. The first call parses all lines joined by line breaks; later calls
// parse just the lines added since. With three lines parsed FParsedLine is 2, so after one more is
// added only index 3 is parsed.
TCSSStyleSheet* THtGlobal::styleSheetLocked() {
  const int last = int(Styles.size()) - 1;
  if (!FStyleSheet) {
    FStyleSheet = std::make_unique<TCSSStyleSheet>();
    String all;
    for (size_t i = 0; i < Styles.size(); ++i) {
      if (i) all += u"\r\n";
      all += Styles[i];
    }
    FStyleSheet->Parse(all, -1, false);
    FParsedLine = last;
  }
  // Lines added since the last call, parsed once each.
  if (FParsedLine < last) {
    String added;
    for (int i = FParsedLine + 1; i <= last; ++i) added += Styles[size_t(i)];
    FParsedLine = last;
    if (!added.empty()) FStyleSheet->Parse(added, -1, false);
  }
  return FStyleSheet.get();
}

TCSSStyleSheet* THtGlobal::StyleSheet() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return styleSheetLocked();
}

// The lock is held through the copy, so no other thread can extend the sheet meanwhile. Without
// style lines Dest keeps what it had.
void THtGlobal::AssignStyleSheetTo(TCSSStyleSheet& Dest) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (Styles.empty()) return;
  Dest.Assign(*styleSheetLocked());
}

String THtGlobal::ResolveFileURL(const String& Base, const String& Url) {
  // A page from the network reads nothing from this machine's disk.
  if (!IsLocalBase(Base)) return String();
  // Decoding comes before the prefix tests, so they also see slashes and colons that were written
  // as escapes.
  try {
    // Percent escapes only: a "+" in a file name is a plus.
    String path = PercentDecode(Url);
    if (startsWith(path, u"file://")) path = path.substr(7);
    if (path.empty()) return String();
    const bool absolute = path.front() == u'/' && !startsWith(path, u"//");
    // Only relative paths get a folder in front: that of Base, or the program's own when Base is
    // empty.
    if (!absolute && path.find(u':') == String::npos && !startsWith(path, u"\\\\") && !startsWith(path, u"//"))
      path = (Base.empty() ? ExecutableFolder() : FolderOf(Base)) + path;
    if (startsWith(path, u"//")) return String();
    std::error_code ec;
    const std::filesystem::path file(StringToUtf8(path));
    // With an error code a missing file gives false instead of an exception; folders are turned
    // away here too.
    if (!std::filesystem::is_regular_file(file, ec)) return String();
    return LoadFileToString(path);
  } catch (const std::exception&) {
    // Unreadable names and files give no text.
    return String();
  }
}

String THtGlobal::GetURL(THtDocument* Sender, const String& Url, TElement* Element) {
  // This is a copy taken under the lock and called after its release, so a slow handler holds up
  // no other thread. Its answer is final, even when empty.
  TGetUrlEvent handler = GetOnGetUrl();
  if (handler) return handler(Sender, Url, Element);
  return ResolveFileURL(Sender ? Sender->CurrentFile : String(), Url);
}

void THtGlobal::LoadImage(THtDocument* Doc, const String& Url, THtImage* Image, bool IsInline) {
  ImageLoader().LoadImage(Url, Doc, Image, IsInline);
}

void THtGlobal::UnsubscribeLoads(THtDocument* Doc) {
  if (ImageLoaderExists()) ImageLoader().Unsubscribe(Doc);
}

// The caller must hold FLock. Names are stored in lower case, so lowering the searched name is
// enough to ignore case.
THtVirtualImageSource* THtGlobal::findSource(StringView Name) const {
  const String lower = AsciiLowerCase(Name);
  for (const auto& [name, source] : FImageSources)
    if (name == lower) return source.get();
  return nullptr;
}

bool THtGlobal::IsVirtualImage(StringView Url) const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return findSource(Url.substr(0, Url.find(u'/'))) != nullptr;
}

// "_resource/logo:10" asks the source "_resource" for "logo:10"; without a slash the argument is
// empty. The lock covers only the search, so the source loads its data outside it. Growth of the
// source list does not move the source itself, which is held by pointer.
bool THtGlobal::GetImage(THtDocument* Sender, const String& URL, THtBytes& ImageData) {
  const size_t slash = URL.find(u'/');
  THtVirtualImageSource* source;
  {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    source = findSource(StringView(URL).substr(0, slash));
  }
  if (!source) return false;
  const String argument = slash == String::npos ? String() : URL.substr(slash + 1);
  return source->GetImage(argument, ImageData, Sender ? Sender->DPI() : 96);
}

void THtGlobal::RegisterVirtualImageSource(StringView SourceName, std::unique_ptr<THtVirtualImageSource> AImageSource) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FImageSources.emplace_back(AsciiLowerCase(SourceName), std::move(AImageSource));
}

// Only looks, and unlike GetHtGlobal never creates the object.
bool HtGlobalExists() {
  TDocumentUnit& u = unit();
  std::lock_guard<std::mutex> guard(u.Lock);
  return u.Global != nullptr;
}

IHtGlobal& GetHtGlobal() {
  TDocumentUnit& u = unit();
  assert(u.Started && "htmldraw: the document unit is not started");
  std::lock_guard<std::mutex> guard(u.Lock);
  if (!u.Global) u.Global = std::make_unique<THtGlobal>();
  return *u.Global;
}

// --- Caches ------------------------------------------------------------------------------------

TSelfStyles* InlineStyleCache() { return unit().InlineStyles.get(); }
// Null until the first start and again after the last shut-down.
TSelfStyles* DocumentSheetCache() { return unit().DocumentSheets.get(); }

// --- Start-up and shut-down ------------------------------------------------------------------

bool IsHtMainThread() { return std::this_thread::get_id() == unit().MainThread; }

// Only the first of nested starts does the work, and its thread becomes the main thread.
void HtDocumentInitialize() {
  TDocumentUnit& u = unit();
  if (u.StartCount++ > 0) return;
  HtUtilsInitialize();
  HtMarkupInitialize();
  InitStyleUnit();
  u.MainThread = std::this_thread::get_id();
  // Must be set before the GetHtGlobal call below, which asserts it.
  u.Started = true;
  u.InlineStyles = std::make_unique<TSelfStyles>();
  u.DocumentSheets = std::make_unique<TSelfStyles>();
  InitElementClasses();
  GetHtGlobal().RegisterVirtualImageSource(u"_resource", std::make_unique<THtVirtualImageRes>());
}

// Each start needs its own call: after three starts only the third call shuts down. A call without
// a start does nothing.
void HtDocumentFinalize() {
  TDocumentUnit& u = unit();
  if (u.StartCount == 0 || --u.StartCount > 0) return;
  // Worker threads stop first, before anything they use is freed.
  SetAnimationThread(nullptr);
  SetImageLoader(nullptr);
  std::unique_ptr<THtGlobal> global;
  {
    std::lock_guard<std::mutex> guard(u.Lock);
    // The object is taken out under the lock but destroyed later without it. The unit lock is not
    // recursive, so a destructor that called HtGlobalExists under it would deadlock.
    global = std::move(u.Global);
    u.Started = false;
  }
  u.InlineStyles.reset();
  u.DocumentSheets.reset();
  FreeElementClasses();
  // Goes after the caches and element classes but before the style unit and the base libraries,
  // which close in the reverse of their start order.
  global.reset();
  FinalizeStyleUnit();
  HtMarkupFinalize();
  HtUtilsFinalize();
}

}  // namespace ht
