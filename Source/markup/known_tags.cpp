#include "markup/known_tags.h"

#include <iterator>
#include <memory>

#include "markup/hash_dictionary.h"

namespace ht {

namespace {

// The elements of HTML and the common elements of its embedded SVG and
// MathML, "!" (comments, declarations) and the parser's names for items
// that are no element.
constexpr StringView kNames[] = {
    u"!", u"!doctype", u"?xml", u"a", u"abbr", u"acronym", u"address", u"applet", u"area", u"article", u"aside",
    u"audio", u"b", u"base", u"basefont", u"bdi", u"bdo", u"bgsound", u"big", u"blink", u"blockquote", u"body",
    u"br", u"button", u"canvas", u"caption", u"center", u"circle", u"cite", u"clippath", u"code", u"col",
    u"colgroup", u"data", u"datalist", u"dd", u"defs", u"del", u"details", u"dfn", u"dialog", u"dir", u"div",
    u"dl", u"dt", u"ellipse", u"em", u"embed", u"fieldset", u"figcaption", u"figure", u"font", u"footer", u"form",
    u"frame", u"frameset", u"g", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"head", u"header", u"hgroup", u"hr",
    u"html", u"i", u"iframe", u"image", u"img", u"input", u"ins", u"isindex", u"kbd", u"keygen", u"label",
    u"legend", u"li", u"line", u"lineargradient", u"link", u"listing", u"main", u"map", u"mark", u"marquee",
    u"math", u"menu", u"meta", u"meter", u"mi", u"mn", u"mo", u"mrow", u"ms", u"mtext", u"nav", u"nobr",
    u"noembed", u"noframes", u"noscript", u"object", u"ol", u"optgroup", u"option", u"output", u"p", u"param",
    u"path", u"picture", u"plaintext", u"polygon", u"polyline", u"pre", u"progress", u"q", u"rb", u"rect", u"rp",
    u"rt", u"rtc", u"ruby", u"s", u"samp", u"script", u"search", u"section", u"select", u"slot", u"small",
    u"source", u"span", u"stop", u"strike", u"strong", u"style", u"sub", u"summary", u"sup", u"svg", u"symbol",
    u"table", u"tbody", u"td", u"template", u"text", u"textarea", u"tfoot", u"th", u"thead", u"time", u"title",
    u"tr", u"track", u"tspan", u"tt", u"u", u"ul", u"use", u"var", u"video", u"wbr", u"xmp"};

constexpr int32_t kSlots = 512;  // a power of two, well above the names' count
static_assert(std::size(kNames) * 2 < kSlots);

struct TKnownTags {
  std::unique_ptr<String[]> Strings = std::make_unique<String[]>(std::size(kNames));
  const String* Slots[kSlots] = {};
  int32_t Hashes[kSlots] = {};

  TKnownTags() {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      Strings[i] = String(kNames[i]);
      const int32_t hash = HtTagHashOf(kNames[i]);
      int32_t slot = hash & (kSlots - 1);
      while (Slots[slot]) slot = (slot + 1) & (kSlots - 1);
      Slots[slot] = &Strings[i];
      Hashes[slot] = hash;
    }
  }
};

const TKnownTags& knownTags() {
  // Made on first use and never freed: nodes of trees that outlive static
  // destruction may still point here.
  static const TKnownTags* tags = new TKnownTags;
  return *tags;
}

}  // namespace

const String* KnownTagName(StringView Name, int32_t Hash) {
  const TKnownTags& t = knownTags();
  for (int32_t slot = Hash & (kSlots - 1); t.Slots[slot]; slot = (slot + 1) & (kSlots - 1))
    if (t.Hashes[slot] == Hash && *t.Slots[slot] == Name) return t.Slots[slot];
  return nullptr;
}

}  // namespace ht
