/*
 * Joins references to a base, decides whether a base counts as local, and converts text to and
 * from percent escapes. The decoders share percentDecode, which collects bytes because one
 * character may be spread over several escapes; only the finished byte string can be read as
 * UTF-8. URLEncode goes the other way, forming UTF-8 bytes straight from the UTF-16 units and
 * taking each escape from a constant table.
 */
#include "markup/url_utils.h"

#include <array>
#include <string>

#include "markup/str_utils.h"

namespace ht {

String CombineURL(StringView base, StringView ref) {
  String result;
  if (ref.empty() || ref[0] != u'/') {
    // The cut keeps the slash itself: base "x/a/b" with ref "c" gives "x/a/c". A base without a
    // slash is kept whole.
    const size_t slash = base.rfind(u'/');
    result.assign(slash == StringView::npos ? base : base.substr(0, slash + 1));
    result.append(ref);
    return result;
  }
  if (ref.size() >= 2 && ref[1] == u'/') {
    const StringView rest = ref.substr(2);
    if (!StrStartsWith(rest, u"http"))
      result = StrStartsWith(base, u"https://") ? u"https://" : u"http://";
    result.append(rest);
    return result;
  }
  // Skipping the scheme's own slashes makes the next slash found the end of the host; otherwise
  // the cut would fall inside the "//".
  size_t from = 0;
  if (StrStartsWith(base, u"http://") || StrStartsWith(base, u"https://")) from = base.find(u"//") + 2;
  const size_t hostEnd = base.find(u'/', from);
  result.assign(hostEnd == StringView::npos ? base : base.substr(0, hostEnd));
  result.append(ref);
  return result;
}

bool IsLocalBase(StringView Base) {
  size_t i = 0;
  auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  if (Base.empty() || !letter(Base[0])) return true;
  while (i < Base.size() &&
         (letter(Base[i]) || (Base[i] >= u'0' && Base[i] <= u'9') || Base[i] == u'+' || Base[i] == u'-' ||
          Base[i] == u'.'))
    ++i;
  // Here i is the length of the candidate scheme. "C:" stops at 1 and counts as a drive, while
  // "data:" stops at 4 and goes on to the comparison below, which it fails.
  if (i == Base.size() || Base[i] != u':' || i == 1) return true;  // no scheme, or a drive letter
  const StringView scheme = Base.substr(0, i);
  return scheme.size() == 4 && (scheme[0] | 0x20) == u'f' && (scheme[1] | 0x20) == u'i' &&
         (scheme[2] | 0x20) == u'l' && (scheme[3] | 0x20) == u'e';
}

namespace {

// The 256 escapes "%00" ... "%ff".
struct PercentTable {
  std::array<std::array<char16_t, 3>, 256> escapes;
  constexpr PercentTable() : escapes() {
    constexpr char16_t kHex[] = u"0123456789abcdef";
    for (int i = 0; i < 256; ++i) escapes[i] = {u'%', kHex[i >> 4], kHex[i & 15]};
  }
};
constexpr PercentTable kPercent;

bool staysUnescaped(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) return true;
  switch (c) {
    case u'!': case u'(': case u')': case u'*': case u'-':
    case u'.': case u'\\': case u'_': case u'~':
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace {

// Form decoding ("+" a space, "%%" a "%", stops at U+0000) or plain URL
// percent decoding (every unit kept, only "%hh" decoded), into UTF-8 bytes.
std::string percentDecode(StringView s, bool Form) {
  std::string bytes;
  bytes.reserve(s.size());
  for (size_t i = 0; i < s.size() && !(Form && s[i] == 0); ++i) {
    const char16_t c = s[i];
    if (Form && c == u'+') {
      bytes.push_back(' ');
    } else if (c == u'%') {
      // Consuming both signs here turns "%%41" into "%41". Left to the last branch, the second
      // sign would start an escape of its own and the result would be "%A".
      if (Form && i + 1 < s.size() && s[i + 1] == u'%') {
        bytes.push_back('%');
        ++i;
      } else if (i + 2 < s.size() && HexDigitValue(s[i + 1]) >= 0 && HexDigitValue(s[i + 2]) >= 0) {
        bytes.push_back(char(HexDigitValue(s[i + 1]) * 16 + HexDigitValue(s[i + 2])));
        i += 2;
      } else {
        bytes.push_back('%');
      }
    } else if (c < 0x80) {
      bytes.push_back(char(c));
    } else {
      // Not encoded text: keep the character rather than its low byte.
      size_t units = IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1]) ? 2 : 1;
      bytes += StringToUtf8(s.substr(i, units));
      // Together with the loop's own step this passes over both halves of a pair.
      i += units - 1;
    }
  }
  return bytes;
}

}  // namespace

String URLDecode(StringView s) { return Utf8ToString(percentDecode(s, true)); }

std::string PercentDecodeBytes(StringView s) { return percentDecode(s, false); }

String PercentDecode(StringView s) { return Utf8ToString(percentDecode(s, false)); }

String URLEncode(StringView s) {
  String out;
  // Only a starting size: an ASCII escape takes three units, but U+20AC needs nine.
  out.reserve(s.size() * 3);
  auto escape = [&](unsigned byte) {
    const auto& e = kPercent.escapes[byte & 0xFF];
    out.append(e.data(), e.size());
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (staysUnescaped(c)) {
      out.push_back(c);
    } else if (c == u' ') {
      out.push_back(u'+');
    } else if (c < 0x80) {
      escape(c);
    } else if (c < 0x800) {
      // For U+00E9 the two bytes are C3 and A9, written "%c3%a9".
      escape(0xC0 | (c >> 6));
      escape(0x80 | (c & 0x3F));
    } else if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      // The increment consumes the low half, whose presence the condition has just checked.
      const char32_t cp = CombineSurrogates(c, s[++i]);
      escape(0xF0 | (cp >> 18));
      escape(0x80 | ((cp >> 12) & 0x3F));
      escape(0x80 | ((cp >> 6) & 0x3F));
      escape(0x80 | (cp & 0x3F));
    } else {
      const char16_t unit = IsHighSurrogate(c) || IsLowSurrogate(c) ? u'\uFFFD' : c;
      escape(0xE0 | (unit >> 12));
      escape(0x80 | ((unit >> 6) & 0x3F));
      escape(0x80 | (unit & 0x3F));
    }
  }
  return out;
}

}  // namespace ht
