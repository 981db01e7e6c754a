/*
 * Turns a request's URL and its base into the string to fetch, either a web address or a local
 * file path. The functions share no state and work on copies of their arguments. Local paths are
 * normalised in a fixed order: prefix, slashes, leading "../" steps, then the folder is put in
 * front.
 */
#include "host/panel_paths.h"

#include <filesystem>

#include "markup/url_utils.h"

namespace ht {

namespace {
// A prefix longer than s compares unequal, since substr stops at the end of s. Case counts.
bool startsWith(StringView s, StringView prefix) { return s.substr(0, prefix.size()) == prefix; }
bool isWeb(StringView s) { return startsWith(s, u"http:") || startsWith(s, u"https:"); }
}  // namespace

bool HtIsWebRequest(StringView Url, StringView Base) { return isWeb(Url) || isWeb(Base); }

String HtPrepareWebUrl(StringView Url, StringView Base) {
  String url;
  url.reserve(Url.size());
  for (char16_t ch : Url) {
    if (ch == u'\x10') url += u"%10";
    else url.push_back(ch);
  }
  if (startsWith(Base, u"http") && !startsWith(url, u"http")) url = CombineURL(Base, url);
  return url;
}

String HtLocalImagePath(StringView Url, StringView Base) {
  String dir(Base);
  const size_t slash = dir.find_last_of(u"/\\");
  // The trailing slash stays, so a name can be appended directly. A Base without a slash gives an
  // empty folder.
  dir = slash == String::npos ? String() : dir.substr(0, slash + 1);
  if (startsWith(dir, u".")) {
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(std::filesystem::path(StringToUtf8(dir)), ec);
    if (!ec) {
      dir = Utf8ToString(abs.lexically_normal().string());
      if (dir.empty() || dir.back() != u'/') dir.push_back(u'/');
    }
  }
  String path(Url);
  bool absolute = false;
  if (startsWith(path, u"file://")) {
    // "file:///abs" names an absolute path; "file://name" a local one.
    path = path.substr(7);
    absolute = startsWith(path, u"/");
  } else if (startsWith(path, u"file:")) {
    path = path.substr(5);
  }
  for (char16_t& ch : path)
    if (ch == u'\\') ch = u'/';
  if (absolute) return path;
  // Each leading "../" climbs one folder; the names are cut once, from the
  // end of the folder, however many there are.
  size_t ups = 0;
  while (StringView(path).substr(3 * ups, 3) == u"../") ++ups;
  if (ups > 0) {
    path.erase(0, 3 * ups);
    // The folder loses one name per "../" (and keeps its trailing "/").
    size_t end = dir.size();
    // With dir "/a/b/c/" and ups 2, end goes from 7 to 5 ("/a/b/") and then to 3 ("/a/"). Climbing
    // past the top leaves an empty folder.
    for (size_t i = 0; i < ups && end > 0; ++i) {
      if (dir[end - 1] == u'/') --end;
      const size_t cut = StringView(dir).substr(0, end).find_last_of(u'/');
      end = cut == String::npos ? 0 : cut + 1;
    }
    dir.resize(end);
  }
  if (path.find(u':') == String::npos && !startsWith(path, u"//")) {
    if (startsWith(path, u"/")) path = path.substr(1);
    path = dir + path;
  }
  return path;
}

}  // namespace ht
