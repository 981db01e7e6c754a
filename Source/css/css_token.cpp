/*
 * Converts measure units to CSS text and back, and moves a cursor over a token list that is either
 * borrowed or owned.
 */
#include "css/css_token.h"

#include <iterator>

namespace ht {

StringView MeasureUnitText(TMeasureUnit Unit) {
  // Indexed by the unit's ordinal, so the order must follow TMeasureUnit; the assert below checks
  // only the count.
  static constexpr StringView texts[] = {u"px", u"%",  u"in",  u"mm", u"pt", u"cm",  u"em", u"ex",
                                         u"pc", u"ms", u"s",   u"rem", u"vw", u"vh", u"deg", u"",
                                         u"vmin", u"vmax"};
  static_assert(std::size(texts) == EnumCount<TMeasureUnit>());
  return Unit < std::size(texts) ? texts[Unit] : StringView();
}

bool MeasureUnitOf(StringView Text, TMeasureUnit& Unit) {
  struct TName {
    StringView Text;
    TMeasureUnit Unit;
  };
  static constexpr TName names[] = {
      {u"px", muPX},     {u"%", muPercent},  {u"in", muIN},     {u"mm", muMM},     {u"pt", muPt},
      {u"cm", muCM},     {u"em", muEM},      {u"ex", muEX},     {u"pc", muPC},     {u"ms", muMS},
      {u"s", muS},       {u"rem", muREM},    {u"deg", muDeg},   {u"vw", muVW},     {u"vh", muVH},
      {u"vi", muVW},     {u"vb", muVH},      {u"vmin", muVMin}, {u"vmax", muVMax},
  };
  StringView base = Text;
  // The viewport's small, large and dynamic forms.
  if (base.size() > 2 && (base[0] | 0x20) != u'v' && (base[1] | 0x20) == u'v') {
    const char16_t k = char16_t(base[0] | 0x20);
    if (k != u's' && k != u'l' && k != u'd') return false;
    // "dvh" becomes "vh" here and so reads as muVH; the prefix is not kept.
    base.remove_prefix(1);
  }
  const bool viewportForm = base.size() != Text.size();
  for (const TName& n : names) {
    if (n.Text.size() != base.size()) continue;
    bool same = true;
    // Setting bit 0x20 lowers ASCII letters and leaves "%" (0x25) as it is.
    for (size_t i = 0; i < base.size() && same; ++i) same = char16_t(base[i] < 0x80 ? base[i] | 0x20 : base[i]) == n.Text[i];
    if (!same) continue;
    if (viewportForm && n.Text[0] != u'v') return false;
    Unit = n.Unit;
    return true;
  }
  return false;
}

// Borrows Tokens, which must outlive the sequence and keep its size, since Count and T are taken
// once.
void TCSSTokenSequence::Init(TCSSTokens& Tokens) {
  FOwnTokens.reset();
  FPTokens = &Tokens;
  Index = 0;
  Count = int(Tokens.size());
  Eof = Count <= 0;
  T = Eof ? nullptr : &Tokens[0];
}

void TCSSTokenSequence::InitStore(TCSSTokens Tokens) {
  auto own = std::make_shared<TCSSTokens>(std::move(Tokens));
  Init(*own);
  // Stored after Init, which resets FOwnTokens; the earlier order would free the list just set.
  FOwnTokens = std::move(own);
}

bool TCSSTokenSequence::Next(int N) {
  // Index moves even past the end: with Count 3, Next(1) from 2 gives Eof, and Next(-1) returns to
  // token 2.
  Index += N;
  Eof = Index >= Count || Index < 0;
  T = Eof ? nullptr : &(*FPTokens)[size_t(Index)];
  return !Eof;
}

}  // namespace ht
