#include "hostile_pages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>

namespace ht::testing {

namespace {

std::u16string u16(const std::string& S) { return std::u16string(S.begin(), S.end()); }
std::u16string num(long long N) { return u16(std::to_string(N)); }

std::u16string repeat(std::u16string_view S, int N) {
  std::u16string r;
  r.reserve(S.size() * size_t(N));
  for (int i = 0; i < N; ++i) r += S;
  return r;
}

std::u16string base64(const std::string& Bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::u16string r;
  for (size_t i = 0; i < Bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, Bytes.size() - i);
    uint32_t v = 0;
    for (size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? uint8_t(Bytes[i + k]) : 0);
    for (size_t k = 0; k < 4; ++k) r += k <= n ? char16_t(digits[v >> (18 - 6 * k) & 63]) : u'=';
  }
  return r;
}

// An 8000 x 8000 picture in a few dozen bytes: an RLE8 bitmap of two
// palette colours that ends at once (the rest is colour 0). Seed makes the
// first colour, so every picture is a distinct one.
std::u16string hugePicture(int Seed) {
  std::string b;
  auto le = [&b](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b += char(v >> (8 * i) & 0xFF);
  };
  const uint32_t side = 8000, offset = 14 + 40 + 8;
  b += "BM";
  le(offset + 2, 4), le(0, 4), le(offset, 4);
  le(40, 4), le(side, 4), le(side, 4), le(1, 2), le(8, 2), le(1, 4), le(2, 4), le(0, 4), le(0, 4), le(2, 4), le(0, 4);
  le(uint32_t(Seed) * 2654435761u & 0xFFFFFF, 4), le(0xFFFFFF, 4);
  b += std::string("\0\1", 2);  // end of bitmap
  return u"data:image/bmp;base64," + base64(b);
}

struct TMaker {
  const char* Name;
  int Count;  // at scale 1
  std::function<std::u16string(int)> Make;
  // Also made at four times the count, as "<Name>-x4": nesting whose cost
  // once grew faster than its depth shows at two depths.
  bool TwoSizes = false;
};

// Markup percent-encoded for a data URL.
std::u16string percentEncoded(const std::string& S) {
  static const char* hex = "0123456789ABCDEF";
  std::u16string r;
  for (unsigned char c : S) {
    if (std::isalnum(c)) {
      r += char16_t(c);
    } else {
      r += u'%';
      r += char16_t(hex[c >> 4]);
      r += char16_t(hex[c & 15]);
    }
  }
  return r;
}

const std::vector<TMaker>& makers() {
  static const std::vector<TMaker> list = {
      {"empty-inlines", 40000,
       [](int n) { return u"<div>a" + repeat(u"<span></span>", n) + u"b</div><p>after</p>"; }},
      {"floats", 20000,
       [](int n) {
         return u"<div>" + repeat(u"<div style='float:left;width:3px;height:3px'></div>", n) + u"text</div>";
       }},
      {"absolute-boxes", 20000,
       [](int n) {
         return u"<div style='position:relative'>" +
                repeat(u"<div style='position:absolute;left:1px;top:1px;width:2px;height:2px'></div>", n) +
                u"text</div>";
       }},
      // Unclosed elements far past the parser's depth cap.
      {"deep-spans", 50000, [](int n) { return u"<p>" + repeat(u"<span>", n) + u"x"; }},
      {"deep-groups", 50000,
       [](int n) { return u"<svg width=50 height=50>" + repeat(u"<g>", n) + u"<rect width=5 height=5/>"; }},
      {"counters", 10000,
       [](int n) {
         return u"<style>body{counter-reset:c} p{counter-increment:c} p::before{content:counter(c)}</style>" +
                repeat(u"<p>x</p>", n);
       }},
      {"nested-counters", 3000,
       [](int n) {
         return u"<style>ol{counter-reset:i} li{counter-increment:i} li::before{content:counters(i,'.')}</style>"
                u"<ol>" + repeat(u"<li>x<ol><li>y</li></ol></li>", n) + u"</ol>";
       }},
      {"keyframes", 50000,
       [](int n) {
         std::u16string css = u"<style>@keyframes k{";
         for (int i = 0; i < n; ++i) css += num(int(100LL * i / n)) + u"%{left:" + num(i % 97) + u"px}";
         return css + u"} div{position:relative;animation:k 1s}</style><div>x</div>";
       }},
      {"wide-tables", 2000,
       [](int n) {
         const std::u16string table = u"<table><tr>" + repeat(u"<td>x</td>", n) + u"</tr></table>";
         return repeat(table, 10);
       }},
      // Past the grid's 2047 columns: the page stays.
      {"too-wide-table", 3000,
       [](int n) { return u"<table><tr>" + repeat(u"<td>x</td>", n) + u"</tr></table><p>after</p>"; }},
      {"spanning-table", 1000,
       [](int n) {
         std::u16string rows;
         for (int r = 0; r < 4; ++r) rows += u"<tr>" + repeat(u"<td colspan=2>xx</td>", n / 2) + u"</tr>";
         return u"<table>" + rows + u"<tr>" + repeat(u"<td>x</td>", n) + u"</tr></table>";
       }},
      // Nine levels of ten uses: 10^9 rectangles unbounded.
      {"use-explosion", 10,
       [](int n) {
         std::u16string s = u"<svg width=100 height=100><defs><rect id=l0 width=1 height=1/>";
         for (int level = 1; level <= 9; ++level) {
           s += u"<g id=l" + num(level) + u">";
           for (int i = 0; i < n; ++i) s += u"<use href='#l" + num(level - 1) + u"'/>";
           s += u"</g>";
         }
         return s + u"</defs><use href='#l9'/></svg>";
       }},
      // Distinct pictures, each within the size budget, together far past
      // any memory: decoded, they share one budget.
      {"many-large-pictures", 20,
       [](int n) {
         std::u16string s = u"<p>before</p>";
         for (int i = 0; i < n; ++i) s += u"<img style='width:40px;height:40px' src='" + hugePicture(i) + u"'>";
         return s + u"<p>after</p>";
       }},
      {"self-crossing-path", 50000,
       [](int n) {
         std::u16string d = u"M0 0";
         for (long long i = 0; i < n; ++i) d += u"L" + num(i * 7919 % 400) + u" " + num(i * 104729 % 400);
         return u"<svg width=400 height=400><path fill=red d='" + d + u"Z'/></svg>";
       }},
      // Pictures whose text names fonts of the document that rendered them.
      {"svg-text-pictures", 10,
       [](int n) {
         const std::u16string url =
             u"data:image/svg+xml," + percentEncoded("<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'>"
                                                     "<text y='20'>hi</text></svg>");
         std::u16string s;
         for (int i = 0; i < n; ++i)
           s += u"<img src=\"" + url + u"\"><div style=\"width:40px;height:30px;background:url('" + url + u"')\"></div>";
         return s;
       }},
      // Six levels of ten: a million tokens for one margin unbounded.
      {"var-fan-out", 6,
       [](int n) {
         std::u16string css = u"<style>:root{--l0:1px;";
         for (int l = 1; l <= n; ++l) {
           css += u"--l" + num(l) + u":";
           for (int i = 0; i < 10; ++i) css += u" var(--l" + num(l - 1) + u")";
           css += u";";
         }
         return css + u"} p{margin:var(--l" + num(n) + u")}</style><p>x</p>";
       }, true},
      {"nested-var-fallbacks", 2000,
       [](int n) {
         return u"<p style='width:" + repeat(u"var(--m, ", n) + u"1px" + repeat(u")", n) + u"'>x</p>";
       }, true},
      // Variables doubling through 24 levels at the root, read by n
      // elements: each level is worked out once, where it is declared.
      {"var-doubling-readers", 100,
       [](int n) {
         std::u16string css = u"<style>:root{--a0:1px;";
         for (int l = 1; l <= 24; ++l) css += u"--a" + num(l) + u":var(--a" + num(l - 1) + u") var(--a" + num(l - 1) + u");";
         css += u"} p{margin:var(--a24, 2px); padding:var(--a12)}</style>";
         return css + repeat(u"<p>x</p>", n);
       }},
      // A 64 KB fallback read by n elements, in a custom property and in a
      // property: substituted once, shared.
      {"var-wide-fallback", 500,
       [](int n) {
         const std::u16string wide = u"var(--missing, " + repeat(u"1px 2px 3px ", 5000) + u"4px)";
         return u"<style>p{--wide:" + wide + u"; margin:" + wide + u"; padding:var(--wide)}</style>" +
                repeat(u"<p>x</p>", n);
       }},
      // Four shadows through var() on n paragraphs.
      {"var-shadows", 500,
       [](int n) {
         return u"<style>:root{--s1:0 1px 2px red;--s2:0 2px 4px blue;--s3:1px 1px 0 green;--s4:inset 0 0 3px black}"
                u" p{box-shadow:var(--s1),var(--s2),var(--s3),var(--s4)}</style>" +
                repeat(u"<p>paragraph</p>", n);
       }},
      {"nested-flex", 12,
       [](int n) { return repeat(u"<div style='display:flex'>", n) + u"x"; }, true},
      {"nested-flex-text", 12,
       [](int n) { return repeat(u"<div style='display:flex'><i>a</i>", n) + u"x"; }, true},
      // Items grown and shrunk past their measure are laid out again.
      {"nested-flex-sharing", 12,
       [](int n) {
         return repeat(u"<div style='display:flex;flex:1'><i style='flex:none'>aaaa</i>", n) + u"x";
       }, true},
      {"nested-selects", 250, [](int n) { return repeat(u"<select><option>o", n); }, true},
      {"nested-fieldsets", 250, [](int n) { return repeat(u"<fieldset><legend>l</legend>", n) + u"x"; }, true},
      {"nested-inline-blocks", 50,
       [](int n) { return repeat(u"<span style='display:inline-block;border:1px solid'>a ", n); }, true},
      {"negative-sizes", 200,
       [](int n) {
         return repeat(u"<p style='font-size:-5px'>a <span style='zoom:-2'>b</span></p>", n);
       }},
  };
  return list;
}

int countAt(const TMaker& M, double Scale) { return std::max(1, int(std::lround(M.Count * Scale))); }

}  // namespace

std::vector<THostilePage> GeneratedHostilePages(double Scale) {
  std::vector<THostilePage> pages;
  for (const TMaker& m : makers()) {
    pages.push_back({m.Name, m.Make(countAt(m, Scale))});
    if (m.TwoSizes) pages.push_back({std::string(m.Name) + "-x4", m.Make(countAt(m, 4 * Scale))});
  }
  return pages;
}

THostilePage GeneratedHostilePage(const std::string& Name, double Scale) {
  for (const TMaker& m : makers()) {
    if (Name == m.Name) return {Name, m.Make(countAt(m, Scale))};
    if (m.TwoSizes && Name == std::string(m.Name) + "-x4") return {Name, m.Make(countAt(m, 4 * Scale))};
  }
  return {Name, {}};
}

}  // namespace ht::testing
