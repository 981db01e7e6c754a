/*
 * Answers a document's requests for text and images by trying sources in a fixed order. The text
 * getter and the default image getter first settle a base, the file that relative addresses are
 * resolved against, and let it help decide between a web request and a local file. A program's
 * event replaces the built-in lookup entirely. Exceptions from a source end here as an empty
 * answer, so callers just see a missing resource.
 */
#include "host/panel_getters.h"

#include <filesystem>

#include "document/global.h"
#include "host/host_components.h"
#include "host/panel_web.h"
#include "markup/url_utils.h"

namespace ht {

namespace {

bool startsWith(StringView s, StringView prefix) { return s.substr(0, prefix.size()) == prefix; }


String executablePath() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? String() : Utf8ToString(exe.string());
}

// The requesting document's own file wins over the panel's, so a document with another location
// resolves its relative addresses against itself.
String baseOf(const THtGetterContext& C, THtDocument* Sender) {
  if (Sender && !Sender->CurrentFile.empty()) return Sender->CurrentFile;
  return C.PanelFile;
}

// A whole non-negative decimal number that fits an int; -1 otherwise.
int indexOf(StringView s) {
  // Nine digits reach at most 999999999, which an int holds; ten could overflow it. Leading zeros
  // pass, so 007 gives 7.
  if (s.empty() || s.size() > 9) return -1;
  int v = 0;
  for (char16_t ch : s) {
    if (ch < u'0' || ch > u'9') return -1;
    v = v * 10 + (ch - u'0');
  }
  return v;
}

// The panel's own list component is read directly; other kinds of list need the document to
// convert them, so without a Sender they give no bytes.
THtBytes listItem(THtDocument* Sender, THtObject* List, int Index) {
  if (auto* own = dynamic_cast<THtImageListComponent*>(List)) return own->Item(Index);
  return Sender ? Sender->ImageListItemtoBytes(List, Index) : THtBytes();
}

bool fileExists(const String& Path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(StringToUtf8(Path)), ec);
}

}  // namespace

String HtPanelGetURL(const THtGetterContext& C, THtDocument* Sender, const String& Url, TElement* Element) {
  String result;
  const String base = baseOf(C, Sender);
  if (startsWith(Url, u"/form/") && C.Designing) return result;
  try {
    // The event's answer is final even when empty, and a raise inside it ends in the catch below
    // as empty text.
    if (C.OnGetURL) return C.OnGetURL(Sender, Url, Element);
    // The process-wide lookup reads files relative to the requesting
    // document only; a page from the network asks it only when a program
    // answers it.
    if (HtGlobalExists() && (IsLocalBase(base) || GetHtGlobal().GetOnGetUrl())) {
      result = GetHtGlobal().GetURL(Sender, Url, nullptr);
      if (!result.empty()) return result;
    }
    if (HtIsWebRequest(Url, base)) {
      if (C.WebLoading && !C.Designing && C.Web) result = C.Web().Get(HtPrepareWebUrl(Url, base));
    } else {
      result = THtGlobal::ResolveFileURL(base, Url);
    }
  } catch (...) {
    // A failed request is a missing resource.
  }
  return result;
}

THtBytes HtPanelDefaultGetImage(const THtGetterContext& C, THtDocument* Sender, const String& Url, TElement*) {
  THtBytes result;
  try {
    String base = baseOf(C, Sender);
    if (base.empty()) base = executablePath();
    // A bare number is an index only while an image list is set; otherwise 12 goes on as an
    // ordinary address.
    if (const int index = indexOf(Url); C.Images && index >= 0) {
      result = listItem(Sender, C.Images, index);
    } else if (HtIsWebRequest(Url, base)) {
      if (C.WebLoading && !C.Designing && C.Web) result = C.Web().GetBytes(HtPrepareWebUrl(Url, base));
    } else if (startsWith(Url, u"/form/")) {
      // /form/Icons/3 splits into the component name Icons and the remainder 3; without a second
      // slash the whole rest is the name.
      const String rest = Url.substr(6);
      const size_t slash = rest.find(u'/');
      const String name = rest.substr(0, slash);
      const String remainder = slash == String::npos ? String() : rest.substr(slash + 1);
      THtComponent* c = C.Owner ? C.Owner->FindComponent(name) : nullptr;
      if (auto* picture = dynamic_cast<THtPictureComponent*>(c)) {
        result = picture->Graphic;
      } else if (auto* list = dynamic_cast<THtImageListComponent*>(c)) {
        const int index = indexOf(remainder);
        if (index >= 0) result = list->Item(index);
      }
    } else if (IsLocalBase(base)) {
      const String path = HtLocalImagePath(Url, base);
      if (fileExists(path)) result = THtDocument::ImageFiletoBytes(path);
    }
  } catch (...) {
    // Unreachable hosts, unreadable files and bad indexes give no image.
  }
  return result;
}

THtBytes HtPanelGetImage(const THtGetterContext& C, THtDocument* Sender, const String& Url, TElement* Element) {
  if (C.OnGetImage) {
    try {
      return C.OnGetImage(Sender, Url, Element);
    } catch (...) {
      return THtBytes();
    }
  }
  return HtPanelDefaultGetImage(C, Sender, Url, Element);
}

}  // namespace ht
