// Class changes on pages styled the way today's sites are (a theme chosen
// by a class on html or body, custom properties redeclared on nested boxes,
// shorthands built from var() and calc(), generated content switched by a
// class): after each change the document lays out as the same markup
// loaded fresh.
#include <gtest/gtest.h>

#include <random>

#include "edit_fixture.h"

namespace ht::testing {
namespace {

template <size_t N>
const char16_t* Pick(std::mt19937& Rng, const char16_t* const (&Options)[N]) {
  return Options[Rng() % N];
}

const char16_t* const kThemeSelectors[] = {u"html.t", u".t", u":root.t", u"body.t", u"html:not(.t)", u"[data-theme=t]"};
const char16_t* const kLengths[] = {u"4px", u"var(--gap)", u"calc(var(--gap) * 2)", u"var(--none, 6px)", u"1em",
                                    u"calc(var(--pad) / 2 + 1px)", u"0"};
const char16_t* const kWidths[] = {u"auto", u"50%", u"var(--w)", u"var(--w, 120px)", u"calc(100% - var(--gap) * 2)",
                                   u"var(--bad, 30px)", u"var(--twice)", u"var(--init, 25px)"};
const char16_t* const kVarsOnCard[] = {u"", u"--w: 80px", u"--gap: inherit", u"--pad: initial", u"--w: var(--gap)",
                                       u"--init: initial"};
const char16_t* const kFlex[] = {u"1 1 auto", u"0 1 calc((100% - 30px) / 3)", u"0 0 120px", u"1 0 var(--w, 100px)",
                                 u"none", u"auto"};
const char16_t* const kContent[] = {u"'XX'", u"none", u"''", u"normal", u"attr(data-x)", u"'x '"};
const char16_t* const kDisplay[] = {u"block", u"inline", u"inline-block"};
const char16_t* const kClasses[] = {u"", u"t", u"on", u"t on", u"card", u"u"};

// The style sheet (Css) and body markup (Body) of one page.
void RandomThemePage(std::mt19937& Rng, String& Css, String& Body) {
  String css = u":root{--gap:4px;--pad:6px;--w:150px;--bad:red;--twice:calc(var(--w, 100px) * 2)} ";
  for (int i = 0; i < 2; ++i) {
    const String sel = Pick(Rng, kThemeSelectors);
    css += sel + u"{--gap:" + Pick(Rng, kLengths) + u";--w:" + Pick(Rng, kWidths) + u"} ";
    css += sel + u" .card{padding:" + Pick(Rng, kLengths) + u";border-width:" + Pick(Rng, kLengths) + u"} ";
  }
  css += String(u".card{border:2px solid;margin:") + Pick(Rng, kLengths) + u" " + Pick(Rng, kLengths) +
         u";width:" + Pick(Rng, kWidths) + u";" + Pick(Rng, kVarsOnCard) + u"} ";
  css += String(u".row{display:flex;flex-wrap:wrap;gap:") + Pick(Rng, kLengths) + u"} .row>*{flex:" +
         Pick(Rng, kFlex) + u";padding:" + Pick(Rng, kLengths) + u"} ";
  css += String(u".u{font:bold 20px/1.5 Ahem} .on{margin:") + Pick(Rng, kLengths) + u" 0} ";
  css += String(u".n::before{content:") + Pick(Rng, kContent) + u";display:" + Pick(Rng, kDisplay) +
         u";padding:var(--pad)} .n.on::before{content:" + Pick(Rng, kContent) + u"} .t .n::after{content:" +
         Pick(Rng, kContent) + u";display:" + Pick(Rng, kDisplay) + u"} ";
  String body;
  for (int i = 0, n = 2 + Rng() % 4; i < n; ++i) {
    const String id = u"e" + String(1, char16_t(u'0' + i));
    switch (Rng() % 4) {
      case 0:
        body += u"<div id=" + id + u" class=card><p class=n data-x=X>xx xxx</p>x</div>";
        break;
      case 1:
        body += u"<div id=" + id + u" class=row><div>xx</div><div class=n>x xx</div><div>xxx x</div></div>";
        break;
      case 2:
        body += u"<p id=" + id + u" class=n>xx <span class=card>x</span></p>";
        break;
      default:
        body += u"<div id=" + id + u" class='card n'>xxx<div class=card>x</div></div>";
    }
  }
  Css = css;
  Body = body;
}

}  // namespace

// Every class change picked by the seed: on html, on body, or on one of the
// page's elements, each followed by a layout compared with a fresh parse.
TEST_F(DocumentEditsTest, ThemeAndClassChangesLayOutAsAFreshParse) {
  for (uint32_t seed = 1; seed <= 120; ++seed) {
    std::mt19937 rng(seed);
    String css, body;
    RandomThemePage(rng, css, body);
    Load(css, body);
    std::string steps;
    for (int step = 0; step < 5; ++step) {
      const char16_t* cls = Pick(rng, kClasses);
      const uint32_t where = rng() % 8;
      TElement* target = where == 0 ? Doc.get() : where == 1 ? Doc->Body() : nullptr;
      if (!target) {
        const String id = u"e" + String(1, char16_t(u'0' + (where - 2)));
        target = ElementById(*Doc, id);
        if (!target) continue;
      }
      if (where == 0 && rng() % 2)
        target->SetAttribute(u"data-theme", *cls ? u"t" : u"");
      else
        target->SetAttribute(u"class", cls);
      steps += " " + std::to_string(where) + ":" + StringToUtf8(cls);
      const std::string laid = Laid();
      if (laid != Fresh()) {
        ADD_FAILURE() << "seed " << seed << ", changes" << steps << "\n" << StringToUtf8(css + u"</style><body>" + body) << "\n"
                      << laid << "\nfresh:\n" << Fresh();
        break;
      }
    }
  }
}

}  // namespace ht::testing
