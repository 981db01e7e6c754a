/*
 * Turns the weighted declarations of one element into the style that is read from it. LoadProps
 * keeps the declarations in FProps, applies the winners to plain fields and has UpdateGeneralProps
 * sum them up in group bits. Readers look a property up here or along the parent styles, led by
 * the PropertySet bits, and where asked take a running transition's value before the declared one.
 * SaveLastProps records the values, and StyleChanged compares a later load with them to tell a
 * layout from a repaint, so the record has to be made before LoadProps replaces FProps.
 */
#include "css/element_style.h"

#include <algorithm>
#include <cmath>

#include "css/value_parsing.h"
#include "platform/rtl/numeric.h"
#include "platform/rtl/string.h"

namespace ht {

namespace {

// Rounds to the nearest integer, halves to even.

bool isLength(const TCSSPropRec* p) { return p && p->Kind == cptLength; }

bool isMargin(TCSSProperty id) {
  return id == cspMarginLeft || id == cspMarginTop || id == cspMarginRight || id == cspMarginBottom || id == cspMargin;
}

// A null token, which is the end of a sequence, counts as no function.
bool isFunction(const TCSSToken* t, StringView name) {
  return t && t->CType == ctFunction && SameTextAscii(t->Name, name);
}

// A time token in milliseconds: seconds times 1000, rounded.
int32_t timeMs(const TCSSToken& t) { return RoundHalfEven(t.MUnit == muS ? double(t.AsFloat) * 1000.0 : double(t.AsFloat)); }

// The integer of a counter-reset or counter-increment, read from its text
// (a float would round 2147483646 up) and held to 32 bits, as a browser
// holds a value past the range at its end.
int32_t counterNumber(const TCSSToken& t) {
  StringView s = t.Name;
  bool negative = false;
  if (!s.empty() && (s[0] == u'+' || s[0] == u'-')) {
    negative = s[0] == u'-';
    s.remove_prefix(1);
  }
  int64_t v = 0;
  for (char16_t c : s) {
    // Text with anything but digits, such as "1.5" or "1e3", takes the float instead. It is
    // clamped before rounding, so the conversion to 32 bits cannot overflow.
    if (c < u'0' || c > u'9') return RoundHalfEven(std::clamp(double(t.AsFloat), double(INT32_MIN), double(INT32_MAX)));
    // The cap is one above INT32_MAX, so a long run of digits cannot overflow v and the lowest
    // value stays reachable: "-2147483648" gives v = 2147483648 and ends as INT32_MIN, while
    // "2147483648" is held to 2147483647 below.
    v = std::min<int64_t>(v * 10 + (c - u'0'), int64_t(INT32_MAX) + 1);
  }
  return int32_t(std::clamp<int64_t>(negative ? -v : v, INT32_MIN, INT32_MAX));
}

// Besides reading the timing, this tells timing words from names: the transition and animation
// readers take an identifier as a name only when it fails here.
bool timingKeyword(const TCSSToken& t, TCSSTiming& out) {
  return t.CType == ctIdent && EnumFromKeyword(t.Name, u"tm", out);
}


uint32_t tokensChecksum(const TCSSValue& v) { return v.Checksum(); }

}  // namespace

TBaseElementStyle::TBaseElementStyle() = default;

TBaseElementStyle::~TBaseElementStyle() = default;

// Null without an element, at the top of the tree and when the parent has no style; the walks over
// the parents end there.
const TBaseElementStyle* TBaseElementStyle::parentStyle() const {
  IStyledElement* parent = FElement ? FElement->StyleParent() : nullptr;
  return parent ? parent->ElementStyle() : nullptr;
}

// A quick no that spares the walk over the parents: true only when neither the document's set nor
// this style has the property. Without a document set, or for an id outside it, the answer is
// false and the caller has to search.
bool TBaseElementStyle::noStyleSets(TCSSProperty Id) const {
  const TCSSproperties* used = FElement ? FElement->DocumentProperties() : nullptr;
  return used && size_t(Id) < used->size() && !used->test(size_t(Id)) && !PropertySet.test(size_t(Id));
}

// ---- storage and reads ----

PCSSValue TBaseElementStyle::FindOwnProp(TCSSProperty PropID) const {
  // A clear bit proves that FProps has no such declaration. A set bit proves nothing, since
  // DeleteProps leaves it standing, so the search below decides. The first match is the heaviest,
  // because LoadProps stores heaviest first and puts appended declarations in front.
  if (size_t(PropID) < FOwnPropSet.size() && !FOwnPropSet.test(size_t(PropID))) return nullptr;
  for (PCSSValue v : FProps)
    if (v->PropRec && v->PropRec->Id == PropID) return v;
  return nullptr;
}

// The nearest style with the PropertySet bit answers, even if its own search then finds nothing.
// An auto length other than a margin has its bit cleared by LoadProps, so it is passed over here.
PCSSValue TBaseElementStyle::FindProp(TCSSProperty PropID, bool AInherited) const {
  if (AInherited && noStyleSets(PropID)) return nullptr;
  for (const TBaseElementStyle* s = this; s; s = AInherited ? s->parentStyle() : nullptr)
    if (s->PropertySet.test(PropID)) return s->FindOwnProp(PropID);
  return nullptr;
}

void TBaseElementStyle::GetMeasure(TCSSProperty PropID, TMeasure& M, const float* Parent, bool AInherited,
                                   bool ATransitions) const {
  // M starts as 0px marked mfInitial, so a caller gets a usable measure on each early return.
  // Parent, the base of percentages, is set only once a value may follow.
  M.Init(this);
  M.FValue = 0;
  M.FMUnit = muPX;
  M.Flags = MeasureFlags(mfInitial);
  M.Calc = nullptr;
  if (!AInherited && !PropertySet.test(PropID)) return;
  M.Parent = Parent;
  if (ATransitions && Transitions && GetTransitionMeasure(PropID, M)) return;
  PCSSValue v = AInherited ? FindProp(PropID, true) : FindOwnProp(PropID);
  if (!v) return;
  // Only the value, unit, flags and calc are taken over; the Parent set above stays, also for a
  // declaration found on a parent style.
  M.FValue = v->Measure.FValue;
  M.FMUnit = v->Measure.FMUnit;
  M.Flags = v->Measure.Flags;
  M.Calc = v->Measure.Calc;
}

// Value must have at least one token; GetColorProp checks this before it calls.
uint32_t TBaseElementStyle::readColor(PCSSValue Value) const {
  const TCSSToken& t = Value->Tokens.front();
  // A plain colour is already in the token. Only currentColor, a system colour or a function
  // depends on the element or the moment and has to be read anew.
  if (!(t.Flags & (ctfCurrentColor | ctfSystemColor)) && t.CType != ctFunction) return t.Color;
  TCSSTokenSequence seq;
  seq.Init(Value->Tokens);
  // currentColor of "color" itself is the parent's colour.
  const TBaseElementStyle* colorSource = this;
  if (Value->PropRec && Value->PropRec->Id == cspColor) colorSource = parentStyle();
  // At the top of the tree "color" has no parent style to ask, so the element's default text
  // colour stands in, and opaque black when there is no element either.
  seq.CurrentColor = colorSource ? colorSource->TextColor() : (FElement ? FElement->DefaultTextColor() : 0xFF000000);
  if (isFunction(seq.T, u"var")) const_cast<TBaseElementStyle*>(this)->ResolveVariables(seq);
  uint32_t color = t.Color;
  // ReadColor may have written to color before it failed, so the token's own colour is put back.
  if (!seq.ReadColor(color)) color = t.Color;
  return color;
}

// Walks up until a style gives a colour. Res is written only when the result is true, so a caller
// may preset its own default.
bool TBaseElementStyle::GetColorProp(TCSSProperty PropID, uint32_t& Res, bool AInherit, bool ATransitions) const {
  if (!AInherit && !PropertySet.test(PropID)) return false;
  for (const TBaseElementStyle* s = this; s; s = s->parentStyle()) {
    if (ATransitions && s->GetTransitionColor(PropID, Res)) return true;
    if (s->PropertySet.test(PropID)) {
      PCSSValue v = s->FindOwnProp(PropID);
      if (v && v->Inherit) {
        // "inherit" sends the walk on to the parent style even for a property the caller did not
        // ask to inherit; without this the test at the end of the loop would stop it.
        AInherit = true;
        continue;
      }
      if (v && !v->Tokens.empty()) {
        Res = s->readColor(v);
        return true;
      }
    }
    if (!AInherit) return false;
  }
  // Reached when the walk has left the topmost style without a colour, also through an "inherit"
  // declared there. Only the text colour has a default to fall back on.
  if (PropID == cspColor && FElement) {
    Res = FElement->DefaultTextColor();
    return true;
  }
  return false;
}

bool TBaseElementStyle::GetNumberProp(TCSSProperty PropID, float& Res, bool AInherit, bool ATransitions) const {
  if (!AInherit && !PropertySet.test(PropID)) return false;
  // The shortcut is left out when transitions count: a parent's running transition can supply a
  // value for a property that no style declares.
  if (!ATransitions && noStyleSets(PropID)) return false;
  for (const TBaseElementStyle* s = this; s; s = s->parentStyle()) {
    if (ATransitions && s->GetTransitionValue(PropID, Res)) return true;
    if (s->PropertySet.test(PropID)) {
      PCSSValue v = s->FindOwnProp(PropID);
      if (v && !v->Tokens.empty()) {
        Res = v->Tokens.front().AsFloat;
        return true;
      }
    }
    if (!AInherit) return false;
  }
  return false;
}

// Gives the base a percentage of this property refers to, as a pointer to the size and not a copy.
// Null means that there is no base: an unlisted PercentBase, no element or no container.
const float* TBaseElementStyle::GetPropParent(const TCSSPropRec& Prop) const {
  switch (Prop.PercentBase) {
    case 0: return ownW();
    case 1: return ownH();
    case 2: return &IntFontSize;
    case 3: return contW();
    case 4: return contH();
    default: return nullptr;
  }
}

const float* TBaseElementStyle::ownW() const { return FElement ? FElement->InnerWidthRef() : nullptr; }
const float* TBaseElementStyle::ownH() const { return FElement ? FElement->InnerHeightRef() : nullptr; }
const float* TBaseElementStyle::contW() const {
  IStyledElement* c = FElement ? FElement->StyleContainer() : nullptr;
  return c ? c->InnerWidthRef() : nullptr;
}
const float* TBaseElementStyle::contH() const {
  IStyledElement* c = FElement ? FElement->StyleContainer() : nullptr;
  return c ? c->InnerHeightRef() : nullptr;
}

// Reads the values recorded by SaveLastProps, not the current declarations, so after a new
// LoadProps it still gives the earlier colour. The result 0 means that nothing was recorded, but
// it is also what a recorded fully transparent black gives.
uint32_t TBaseElementStyle::GetLastColorProp(TCSSProperty PropID, bool AInherit) const {
  for (const TBaseElementStyle* s = this; s; s = AInherit ? s->parentStyle() : nullptr)
    for (const TCSSPropValueRec& r : s->FLastProps)
      if (r.PropRec && r.PropRec->Id == PropID) return r.Number.AsCardinal;
  if (AInherit && PropID == cspColor && FElement) return FElement->DefaultTextColor();
  return 0;
}

// For a length this is the pixel value worked out when it was saved, with 0 for auto, and not the
// number that was declared.
bool TBaseElementStyle::GetLastNumberProp(TCSSProperty PropID, float& Res, bool AInherit) const {
  for (const TBaseElementStyle* s = this; s; s = AInherit ? s->parentStyle() : nullptr)
    for (const TCSSPropValueRec& r : s->FLastProps)
      if (r.PropRec && r.PropRec->Id == PropID) {
        Res = r.Number.AsFloat;
        return true;
      }
  return false;
}

TElementBackground& TBaseElementStyle::Background() {
  if (!FBackground) {
    FBackground = std::make_unique<TElementBackground>(this);
    // Percentages of size and position refer to the element's own inner size. The pointers are set
    // once here, so they are in place before any Decode.
    FBackground->SizeX.Parent = FBackground->PositionX.Parent = ownW();
    FBackground->SizeY.Parent = FBackground->PositionY.Parent = ownH();
  }
  return *FBackground;
}

// ---- cascade ----

void TBaseElementStyle::LoadProps(const TCSSWeightList& List, bool Append) {
  // Without Append the list replaces the whole style; with it the declarations go in front of the
  // loaded ones, whose bits stay. FProps gets one slot for each list item, the most that can be
  // needed, and the unused slots are removed after the loop.
  const int32_t count = List.Count();
  size_t written = 0;
  if (!Append) {
    if (FSubstituted) {
      // The set of the load before this one moves to Before, which drops what Before held; Now
      // starts empty for the values of this load.
      FSubstituted->Before = std::move(FSubstituted->Now);
      FSubstituted->Now.clear();
      FSubstituted->Custom.clear();
    }
    FProps.assign(size_t(count), nullptr);
    PropertySet.reset();
    FOwnPropSet.reset();
    // An empty list still has to rebuild the group bits, or those of the earlier declarations
    // would stay.
    if (count == 0) {
      UpdateGeneralProps();
      return;
    }
  } else {
    FProps.insert(FProps.begin(), size_t(count), nullptr);
  }
  // Heaviest first; the last item of each property in the list is its
  // winner. A winner that leaves its property undeclared ("unset") still
  // keeps the lighter declarations out.
  std::vector<PCSSValue> winners(size_t(count), nullptr);
  // Kept apart from PropertySet, which in an append already holds the bits of earlier loads and so
  // cannot tell who wins within this list.
  TCSSproperties seen;
  // Custom properties first: the winners below read them through var().
  // Heaviest first, so the first of each name wins.
  TCustomScopeLoad scopes(*this);
  if (!Append) loadCustomProperties(List);
  for (int32_t i = count - 1; i >= 0; --i) {
    PCSSValue v = List.ValueAt(i);
    if (IsCustomProperty(*v)) continue;
    // Declarations without a property record share cspUnknown, so they compete with each other as
    // if they were one property.
    const TCSSProperty id = v->PropRec ? v->PropRec->Id : cspUnknown;
    const bool winner = !seen.test(id);
    seen.set(id);
    if (winner) v = winners[size_t(i)] = cascadedValue(v);
    // A plain load stores the winner alone: from "color: red; width: 5px; color: blue", in rising
    // weight, blue goes to slot 0, the width to slot 1, and red is skipped. An append also stores
    // the lighter ones, behind their winner.
    if (!v || (!Append && (PropertySet.test(id) || !winner))) continue;
    FProps[written++] = v;
    PropertySet.set(id);
    FOwnPropSet.set(id);
  }
  if (!Append) {
    FProps.resize(written);
  } else {
    // Only the first count slots can still be null; what lies after them comes from earlier loads
    // and is left alone.
    FProps.erase(std::remove(FProps.begin(), FProps.begin() + count, nullptr), FProps.begin() + count);
  }
  // Only winners are applied: a lighter declaration of the same property
  // must leave no trace (a counter it would count, an animation it would
  // start). A counter is reset before it is counted, whichever of the two
  // declarations came first, so an element that resets and increments a
  // counter shows the reset value plus one.
  PCSSValue increment = nullptr;
  // Winners are applied from light to heavy. Where two properties write the same field, as
  // text-decoration and text-decoration-line do, the heavier one comes last and prevails.
  for (int32_t i = 0; i < count; ++i) {
    PCSSValue v = winners[size_t(i)];
    if (!v) continue;
    const TCSSProperty id = v->PropRec ? v->PropRec->Id : cspUnknown;
    // An auto length reads as if it were not declared, so its bit goes, though the declaration
    // stays in FProps for StyleChanged to compare. A margin keeps its bit, because an auto margin
    // is not the same as an absent one.
    if (isLength(v->PropRec) && !isMargin(id) && !v->Measure.Has(mfNotAuto))
      PropertySet.reset(id);
    else
      PropertySet.set(id);
    // The apply methods read the first token without a test, so a value with no tokens must not
    // get past this line.
    if (v->Tokens.empty()) continue;
    if (v->ApplyProc == capNone) continue;
    TCSSTokenSequence seq;
    if (id == cspCounterIncrement && v->ApplyProc == capCallApplyProp) {
      // One pointer is enough, since a property has a single winner in the list.
      increment = v;
      continue;
    }
    seq.Init(v->Tokens);
    switch (v->ApplyProc) {
      case capCallApplyProp: ApplyProp(v, seq); break;
      case capApplyBackground: applyBackground(v, seq); break;
      case capApplyDisplay: applyDisplay(v); break;
      case capApplyFontWeight: applyFontWeight(v, seq); break;
      case capApplyWhiteSpace: applyWhiteSpace(v); break;
      default: break;
    }
  }
  if (increment) {
    TCSSTokenSequence seq;
    seq.Init(increment->Tokens);
    ApplyProp(increment, seq);
  }
  // The shortcut in noStyleSets relies on the document's set holding the properties of the loaded
  // styles; a bit that is missing there would hide an inherited value.
  if (FElement) FElement->NoteProperties(PropertySet);
  UpdateGeneralProps();
}

void TBaseElementStyle::applyBackground(PCSSValue Value, TCSSTokenSequence& Seq) {
  TElementBackground& b = Background();
  // A relative image address is resolved against the sheet that declares it. A value with no
  // section leaves the base as it was.
  if (Value->Section) b.BaseURL = Value->Section->URL;
  b.Parse(Seq);
}

void TBaseElementStyle::applyDisplay(PCSSValue Value) {
  if (Value->Inherit) {
    const TBaseElementStyle* p = parentStyle();
    fDisplay = p ? p->fDisplay : dsInline;
  } else {
    // The prepared token keeps the keyword's ordinal in its Color slot, so the order of
    // TDisplayStyle has to match those ordinals. WhiteSpace is read in the same way.
    fDisplay = TDisplayStyle(Value->Tokens.front().Color);
  }
}

void TBaseElementStyle::applyWhiteSpace(PCSSValue Value) {
  if (Value->Inherit) {
    const TBaseElementStyle* p = parentStyle();
    WhiteSpace = p ? p->WhiteSpace : wsNormal;
  } else {
    WhiteSpace = TWhiteSpace(Value->Tokens.front().Color);
  }
}

// Maps a weight to one of four faces: "700" gives bold, "500" regular, "300" light and "100" ultra
// light. Inheriting takes only the parent's weight bits, so this element's italic and line bits
// stay.
void TBaseElementStyle::applyFontWeight(PCSSValue Value, TCSSTokenSequence& Seq) {
  constexpr THtFontStyles weightBits{hfsBold, hfsLight, hfsUltraLight};
  // Every weight replaces the weight bits as a whole, so a lighter weight
  // set once does not stick to later, heavier ones.
  auto setWeight = [&](THtFontStyles bits) {
    CalculatedTextStyle = (CalculatedTextStyle - weightBits) + bits;
  };
  if (Value->Inherit) {
    const TBaseElementStyle* p = parentStyle();
    setWeight(p ? p->CalculatedTextStyle * weightBits : THtFontStyles());
    return;
  }
  const TCSSToken& t = *Seq.T;
  if (t.CType == ctIdent) {
    const uint32_t ordinal = t.Color;
    if (ordinal == fwBold || ordinal == fwBolder)
      setWeight({hfsBold});
    else if (ordinal == fwLighter)
      setWeight({hfsLight});
    else
      setWeight({});
  } else if (t.CType == ctNumber) {
    // The weight is read from the text: value preparation keeps the
    // keyword ordinal in the token's value slot.
    int w = 0;
    bool digits = !t.Name.empty();
    for (char16_t ch : t.Name) {
      // The bound is tested before each digit is added, so w never exceeds 1000009 and cannot
      // overflow. A sign or a decimal point ends the reading as well, and the weight then stays as
      // it was.
      if (ch < u'0' || ch > u'9' || w > 100000) {
        digits = false;
        break;
      }
      w = w * 10 + (ch - u'0');
    }
    if (!digits) return;  // not an integer: no change
    // A semi-bold 600 takes the bold face, as in browsers, which give a
    // weight above 500 the nearest heavier face: the bits know no semi-bold,
    // and a page's 600 headings were drawn regular.
    if (w >= 600)
      setWeight({hfsBold});
    else if (w >= 400)
      setWeight({});
    else if (w >= 300)
      setWeight({hfsLight});
    else
      setWeight({hfsUltraLight});
  } else {
    // Any other kind of token counts as regular weight.
    setWeight({});
  }
}

// Writes one winning declaration into the plain fields. With "inherit" most fields copy the
// parent's, or take their initial value at the top of the tree. A case that does not know the word
// leaves its field alone.
void TBaseElementStyle::ApplyProp(PCSSValue Value, TCSSTokenSequence& Seq) {
  if (isFunction(Seq.T, u"var")) ResolveVariables(Seq);
  // Nothing may be left once a var() has been resolved; the field then keeps its value.
  if (!Seq.T) return;
  const TCSSToken& t = *Seq.T;
  const TCSSProperty id = Value->PropRec ? Value->PropRec->Id : cspUnknown;
  const TBaseElementStyle* parent = parentStyle();
  const bool inherit = Value->Inherit;
  // Meaningful only for keyword properties, whose ordinal is kept in the Color slot; the others
  // read the name, the number or the sequence.
  const uint32_t ordinal = t.Color;
  switch (id) {
    case cspPosition: fPosition = inherit ? (parent ? parent->fPosition : epStatic) : TElementPosition(ordinal); break;
    case cspTransition: ApplyTransition(Seq); break;
    case cspTextDecorationLine:
      if (inherit) {
        if (parent)
          CalculatedTextStyle = (CalculatedTextStyle - THtFontStyles{hfsUnderline}) +
                                parent->CalculatedTextStyle * THtFontStyles{hfsUnderline};
      } else {
        // Read by keyword: value preparation may keep either the ordinal or
        // the line bits in the token, and a list such as "underline
        // line-through" names both lines.
        for (const TCSSToken& k : Value->Tokens) {
          if (k.CType != ctIdent) continue;
          if (SameTextAscii(k.Name, u"none"))
            CalculatedTextStyle = CalculatedTextStyle - THtFontStyles{hfsUnderline, hfsStrikeOut};
          else if (SameTextAscii(k.Name, u"underline"))
            CalculatedTextStyle.Include(hfsUnderline);
          else if (SameTextAscii(k.Name, u"line-through"))
            CalculatedTextStyle.Include(hfsStrikeOut);
        }
      }
      break;
    case cspTextDecoration:
      // The value replaces the lines inherited so far. The mask below keeps its other bits from
      // touching bold or italic.
      CalculatedTextStyle = CalculatedTextStyle - THtFontStyles{hfsUnderline, hfsStrikeOut};
      if (inherit) {
        if (parent) CalculatedTextStyle = parent->CalculatedTextStyle;
      } else {
        // The prepared value keeps the line bits in the token.
        CalculatedTextStyle =
            CalculatedTextStyle + THtFontStyles::FromBits(uint8_t(ordinal)) * THtFontStyles{hfsUnderline, hfsStrikeOut};
      }
      break;
    case cspFontStyle:
      // "inherit" takes the parent's italic rather than comparing keywords.
      if (inherit ? (parent && parent->CalculatedTextStyle.Contains(hfsItalic)) : SameTextAscii(t.Name, u"italic"))
        CalculatedTextStyle.Include(hfsItalic);
      else
        CalculatedTextStyle.Exclude(hfsItalic);
      break;
    case cspBackgroundColor:
      // A colour alone needs no background object: most styles that set
      // one (a user agent rule) have no image or gradient to drop.
      if (FBackground) FBackground->Gradient.Stops.clear();
      break;
    case cspBackgroundImage: {
      TElementBackground& b = Background();
      b.Parse(Seq);
      if (Value->Section) b.BaseURL = Value->Section->URL;
      break;
    }
    case cspBackgroundPositionX: Background().PositionX.Decode(Seq); break;
    case cspbackgroundPositionY: Background().PositionY.Decode(Seq); break;
    case cspBackgroundPosition: {
      TElementBackground& b = Background();
      // A leading vertical word swaps the axes: "top left" puts the first token in PositionY and
      // the second in PositionX, while "10px 20px" fills X and then Y.
      const bool vertical = t.CType == ctIdent && (SameTextAscii(t.Name, u"top") || SameTextAscii(t.Name, u"bottom"));
      (vertical ? b.PositionY : b.PositionX).Decode(Seq);
      if (Seq.Next()) (vertical ? b.PositionX : b.PositionY).Decode(Seq);
      break;
    }
    case cspBackgroundAttachment: {
      TBackgroundAttachment a;
      // Background() is called only after the keyword has matched, so an unknown word creates no
      // background object.
      if (EnumFromKeyword(t.Name, u"ba", a)) Background().Attachment = a;
      break;
    }
    case cspBackgroundSize: {
      TElementBackground& b = Background();
      // Each value replaces the whole size: "auto" after "cover" is auto,
      // and a width alone leaves the height auto.
      b.Size = bsAuto;
      b.SizeX.SetAuto(true);
      b.SizeY.SetAuto(true);
      if (SameTextAscii(t.Name, u"cover"))
        b.Size = bsCover;
      else if (SameTextAscii(t.Name, u"contain"))
        b.Size = bsContain;
      else
        b.SizeX.Decode(Seq);
      // The height follows a calc() width's closing parenthesis.
      if (t.CType == ctFunction) SkipFunctionArguments(Seq);
      // Skipping a calc() may have reached the end, hence the test of T first. For "50%" Next
      // finds no token and the height stays auto.
      if (Seq.T && Seq.Next()) b.SizeY.Decode(Seq);
      break;
    }
    case cspVisibility: Visibility = inherit ? (parent ? parent->Visibility : cvVisible) : TCSSVisibility(ordinal); break;
    case cspZIndex:
      // Bounded both ways so the conversion to an integer cannot overflow.
      if (!inherit) ZIndex = RoundHalfEven(std::clamp(double(t.AsFloat), -1e8, 1e8));
      break;
    case cspDirection: CalculatedDirection = inherit ? (parent ? parent->CalculatedDirection : cdLTR) : TCSSDirection(ordinal); break;
    // word-wrap, word-break and hyphens share CalculatedWordBreak. Here and for hyphens only the
    // one ordinal that turns a mode on acts, so their other words do not undo what word-break has
    // set.
    case cspWordWrap:
      if (!inherit && ordinal == 1) CalculatedWordBreak = wbBreakWord;
      break;
    case cspWordBreak:
      CalculatedWordBreak = inherit ? (parent ? parent->CalculatedWordBreak : wbNormal) : TCSSWordBreak(ordinal);
      break;
    case cspZoom:
      // A percentage is turned into a factor: 150% becomes 1.5.
      if (!inherit) Zoom = t.CType == ctPercentage ? t.AsFloat / 100.0f : t.AsFloat;
      break;
    case cspHyphens:
      if (!inherit && ordinal == 2) CalculatedWordBreak = wbHyphens;
      break;
    case cspAnimation: ApplyAnimation(Seq); break;
    // The animation longhands can come in any order: whichever is first creates the object and the
    // others fill it in.
    case cspAnimationName: EnsureAnimation().Name = t.Name; break;
    case cspAnimationDuration: EnsureAnimation().Duration = std::min(timeMs(t), MaxAnimationDuration); break;
    case cspAnimationTimingFunction: {
      TCSSTiming timing;
      if (EnumFromKeyword(t.Name, u"tm", timing)) EnsureAnimation().Timing = timing;
      break;
    }
    // 0, the value set by Reset, means no clearing; a word not listed here leaves the field as it
    // is.
    case cspClear:
      if (SameTextAscii(t.Name, u"left"))
        Clear = 1;
      else if (SameTextAscii(t.Name, u"right"))
        Clear = 2;
      else if (SameTextAscii(t.Name, u"both"))
        Clear = 3;
      break;
    case cspCounterReset:
    case cspCounterIncrement:
      // Every name of the list, each with its own number (0 for a reset and
      // 1 for an increment when none follows); "none" names no counter.
      if (!FElement || inherit) break;
      // Walks all the tokens of the value, not just the first. In "a 3 b" under counter-increment,
      // a goes up by 3, the inner ++i uses up the number, and b goes up by 1.
      for (size_t i = 0; i < Value->Tokens.size(); ++i) {
        const TCSSToken& name = Value->Tokens[i];
        if (name.CType != ctIdent || SameTextAscii(name.Name, u"none")) continue;
        int32_t by = id == cspCounterReset ? 0 : 1;
        if (i + 1 < Value->Tokens.size() && Value->Tokens[i + 1].CType == ctNumber)
          by = counterNumber(Value->Tokens[++i]);
        if (id == cspCounterReset)
          FElement->SetCounter(name.Name, by);
        else
          FElement->IncrementCounter(name.Name, by);
      }
      break;
    case cspTransitionDuration:
      if (Transitions)
        for (auto& entry : *Transitions) entry.second->Duration = timeMs(t);
      break;
    default: break;
  }
}

// Both masks are built anew from FProps, so a group whose last declaration is gone loses its bit.
// RelativeProps marks the groups holding a percentage, whose pixels follow the size of their base.
void TBaseElementStyle::UpdateGeneralProps() {
  GeneralProps = 0;
  RelativeProps = 0;
  for (PCSSValue v : FProps) {
    const TCSSProperty id = v->PropRec ? v->PropRec->Id : cspUnknown;
    switch (id) {
      case cspMarginLeft:
      case cspMarginTop:
      case cspMarginRight:
      case cspMarginBottom:
        // A calc() counts even when FValue is 0, since its result is not known from that number. A
        // left margin of 0 sets no bit; one of 5% sets the bit in both masks.
        if (v->Measure.FValue != 0 || v->Measure.Calc) {
          GeneralProps |= GeneralBit(cgMargin);
          if (v->Measure.FMUnit == muPercent) RelativeProps |= GeneralBit(cgMargin);
        }
        break;
      case cspPaddingLeft:
      case cspPaddingTop:
      case cspPaddingRight:
      case cspPaddingBottom:
        if (v->Measure.Has(mfNotAuto) && (v->Measure.FValue != 0 || v->Measure.Calc)) {
          GeneralProps |= GeneralBit(cgPadding);
          if (v->Measure.FMUnit == muPercent) RelativeProps |= GeneralBit(cgPadding);
        }
        break;
      case cspBorderStyle:
      case cspBorderTopStyle:
      case cspBorderRightStyle:
      case cspBorderBottomStyle:
      case cspBorderLeftStyle:
        if (!v->Tokens.empty() && v->Tokens.front().Color != lsNone) GeneralProps |= GeneralBit(cgBorder);
        break;
      case cspBorderRadius: GeneralProps |= GeneralBit(cgBorder); break;
      case cspBackgroundImage: GeneralProps |= GeneralBit(cgBackground); break;
      case cspBackgroundColor:
        if (!v->Inherit) {
          GeneralProps |= GeneralBit(cgBackground);
        } else if (const TBaseElementStyle* p = parentStyle()) {
          // The parent's bit is read as it stands, so the parent's style has to be loaded before
          // that of its children.
          if (p->GeneralProps & GeneralBit(cgBackground)) GeneralProps |= GeneralBit(cgBackground);
        }
        break;
      default: break;
    }
  }
  // The border shorthands have no case above. They are looked at only when no longhand has set the
  // bit, and the first side with a width settles it.
  if (!(GeneralProps & GeneralBit(cgBorder)) &&
      (IsSet(cspBorder) || IsSet(cspBorderTop) || IsSet(cspBorderRight) || IsSet(cspBorderBottom) || IsSet(cspBorderLeft)))
    for (int side = 0; side < 4; ++side)
      if (BorderSideWidth(side).FValue != 0) {
        GeneralProps |= GeneralBit(cgBorder);
        break;
      }
}

// FOwnPropSet keeps its bits, which costs FindOwnProp a search that finds nothing but gives no
// wrong answer.
void TBaseElementStyle::DeleteProps(const TCSSproperties& Props) {
  std::erase_if(FProps, [&](PCSSValue v) { return Props.test(v->PropRec ? v->PropRec->Id : cspUnknown); });
  PropertySet &= ~Props;
}

bool TBaseElementStyle::ApplyPseudoClass(TCSSPseudoClass PClass, bool Add) {
  // CurrentPC has 32 bits, and a shift by 32 or more is undefined. A class beyond them is not
  // remembered, so adding it goes through as a change each time and removing it does nothing.
  const bool member = PClass < 32 && (CurrentPC & (1u << PClass));
  // No change of state means no notification, which spares a restyle when the same state is set
  // again.
  if (member == Add) return false;
  if (PClass < 32) {
    if (Add)
      CurrentPC |= 1u << PClass;
    else
      CurrentPC &= ~(1u << PClass);
  }
  if (FElement) {
    if (IStyledElement* parent = FElement->StyleParent()) parent->StyleChanged(false);
    FElement->StyleChanged(false);
  }
  return true;
}

// ---- change detection ----

void TBaseElementStyle::SaveLastProps() {
  // One record per declaration, in the order of FProps, so the first record of a property is that
  // of its winner.
  FLastProps.assign(FProps.size(), TCSSPropValueRec());
  for (size_t i = 0; i < FProps.size(); ++i) {
    PCSSValue v = FProps[i];
    TCSSPropValueRec& r = FLastProps[i];
    r.Value = v;
    r.PropRec = v->PropRec;
    if (!v->PropRec || v->PropRec->Id == cspUnknown) continue;
    switch (v->PropRec->Kind) {
      case cptLength:
        if (!v->Tokens.empty()) {
          // Worked out on a copy: the declaration's own measure must not be bound to this
          // element's style and sizes.
          TMeasure m = v->Measure;
          m.Style = this;
          m.Parent = GetPropParent(*v->PropRec);
          // A length is saved twice. Number has the pixels for GetLastNumberProp, while Length,
          // Unit and Auto keep what was declared for StyleChanged: 50% of a base of 200 is saved,
          // at zoom 1, as 100 and as 50 with muPercent.
          r.Number.AsFloat = m.GetAuto() ? 0 : m.ToPixels();
          r.Length = v->Measure.FValue;
          r.Unit = v->Measure.FMUnit;
          r.Auto = v->Measure.GetAuto();
          if (v->Measure.Calc) r.Checksum = tokensChecksum(*v);
        }
        break;
      case cptNumber:
        if (!v->Tokens.empty()) r.Number.AsFloat = v->Tokens.front().AsFloat;
        break;
      case cptColor:
      case cptEnum:
        if (!v->Tokens.empty()) r.Number.AsCardinal = v->Tokens.front().Color;
        break;
      // A complex value has its checksum in Number, a string in Checksum. StyleChanged reads each
      // from the same place, so the two methods have to be changed together.
      case cptComplex: r.Number.AsCardinal = tokensChecksum(*v); break;
      case cptString: r.Checksum = tokensChecksum(*v); break;
    }
  }
}

namespace {

// Properties an animation changes without a layout, and so without the
// layout flag, that a layout still reads: what is visible counts toward
// the scroll extent, a filtered box is listed for the scroll's repaint, a
// transformed root no longer sizes absolute boxes by the view, and font
// features change the widths of words. A restyle that changes one lays
// the box out again.
bool readByLayout(const TCSSPropRec* P) {
  switch (P->Id) {
    case cspVisibility:
    case cspFilter:
    case cspTransform:
    case cspFontFeatureSettings:
      return true;
    default:
      return false;
  }
}

bool asksForLayout(const TCSSPropRec* P) { return P->AffectsLayout || readByLayout(P); }

}  // namespace

// The two flags are only raised here, never lowered, so the caller has to start them at false. The
// search ends as soon as a layout is needed, as no later difference can ask for more.
bool TBaseElementStyle::StyleChanged(bool& NeedRecalc, bool& NeedRepaint) const {
  if (FProps.empty()) {
    if (FLastProps.empty()) return false;
    NeedRepaint = true;
    for (const TCSSPropValueRec& r : FLastProps)
      if (r.PropRec && asksForLayout(r.PropRec)) {
        NeedRecalc = true;
        return true;
      }
    return false;
  }
  bool result = false;
  // Returns true when the caller can stop, which is once NeedRecalc is set.
  auto changed = [&](const TCSSPropRec* p) {
    NeedRepaint = true;
    result = true;
    if (asksForLayout(p)) {
      NeedRecalc = true;
      return true;
    }
    return false;
  };
  TCSSproperties met;
  for (PCSSValue v : FProps) {
    const TCSSPropRec* p = v->PropRec;
    // An append leaves lighter declarations of a property behind the winner; met makes sure that
    // only the first, the one in force, is compared.
    if (!p || p->Id == cspUnknown || met.test(p->Id)) continue;
    met.set(p->Id);
    const TCSSPropValueRec* saved = nullptr;
    for (const TCSSPropValueRec& r : FLastProps)
      if (r.PropRec == p) {
        saved = &r;
        break;
      }
    // Stays true when nothing was saved: a property declared for the first time is a change.
    bool differs = true;
    if (saved) {
      const float first = v->Tokens.empty() ? 0 : v->Tokens.front().AsFloat;
      const uint32_t firstBits = v->Tokens.empty() ? 0 : v->Tokens.front().Color;
      switch (p->Kind) {
        case cptLength:
          // A calc() value is compared by its text: its pixels depend on
          // the layout being redone.
          // Otherwise by value, unit and auto: the same number in another
          // unit (2px, 2%, 2em) is another length.
          differs = v->Measure.Calc ? tokensChecksum(*v) != saved->Checksum
                                    : !SameSingle(v->Measure.FValue, saved->Length) ||
                                          v->Measure.FMUnit != saved->Unit || v->Measure.GetAuto() != saved->Auto;
          break;
        case cptNumber: differs = !SameSingle(first, saved->Number.AsFloat); break;
        case cptColor:
        case cptEnum: differs = firstBits != saved->Number.AsCardinal; break;
        // The same pointer is the same declaration, so the checksum is worked out only when the
        // pointers differ.
        case cptComplex: differs = saved->Value != v && tokensChecksum(*v) != saved->Number.AsCardinal; break;
        case cptString: differs = saved->Value != v && tokensChecksum(*v) != saved->Checksum; break;
      }
    }
    if (differs && changed(p)) return true;
  }
  // What was saved but met no declaration above has been removed from the style, which is a change
  // too.
  for (const TCSSPropValueRec& r : FLastProps) {
    if (!r.PropRec || r.PropRec->Id == cspUnknown || met.test(r.PropRec->Id)) continue;
    if (changed(r.PropRec)) return true;
  }
  return result;
}

// Overwrites the recorded value of a property, so later comparisons and the GetLast readers start
// from AValue. A name that is no known property is ignored.
void TBaseElementStyle::SetLastPropValue(StringView PropName, double AValue) {
  TCSSPropRec* p = FindCSSProp(PropName);
  if (!p) return;
  auto store = [&](TCSSPropValueRec& r) {
    if (p->Kind == cptLength) {
      // Both forms of the length are written, as pixels, so that GetLastNumberProp and
      // StyleChanged see the same value.
      r.Number.AsFloat = float(AValue);
      r.Length = float(AValue);
      r.Unit = muPX;
      r.Auto = false;
    } else {
      // Rounded in 64 bits first: an opaque colour such as 0xFF000000 is 4278190080, too large for
      // a signed 32-bit integer.
      r.Number.AsCardinal = uint32_t(int64_t(std::llround(AValue)));
    }
  };
  for (TCSSPropValueRec& r : FLastProps)
    if (r.PropRec == p) {
      store(r);
      return;
    }
  // Without a record, one is added only if this style declares the property, since a record needs
  // its value.
  if (PCSSValue v = FindOwnProp(p->Id)) {
    TCSSPropValueRec r;
    r.Value = v;
    r.PropRec = p;
    store(r);
    FLastProps.push_back(r);
  }
}

// ---- inheritance and lifecycle ----

void TBaseElementStyle::Inherit(const TBaseElementStyle& s) {
  if (s.Zoom != 1) Zoom = s.Zoom;
  // In quirks mode a table does not take over the text settings around it; the direction is
  // inherited all the same.
  const bool quirksTable = FElement && FElement->IsQuirksMode() && FElement->StyleTag() == u"table";
  if (!quirksTable) {
    WhiteSpace = s.WhiteSpace;
    CalculatedWordBreak = s.CalculatedWordBreak;
    CalculatedTextStyle = s.CalculatedTextStyle;
  }
  CalculatedDirection = s.CalculatedDirection;
}

// Puts the plain fields back to their initial values; declarations that leave a field alone would
// otherwise let the old value show through. FProps and FLastProps are not touched, so StyleChanged
// can still compare them.
void TBaseElementStyle::Reset() {
  if (FBackground) FBackground->Clear();
  fDisplay = dsInline;
  fPosition = epStatic;
  ZIndex = 0;
  Clear = 0;
  TableAsBlock = false;
  CalculatedTextStyle = THtFontStyles();
  Zoom = 1;
  WhiteSpace = wsNormal;
  CalculatedWordBreak = wbNormal;
  CalculatedDirection = cdLTR;
  CalculatedOpacity = 0;
  Visibility = cvVisible;
  // The object is kept and only switched off; ApplyAnimation or EnsureAnimation switches it on
  // again if the animation is still declared.
  if (Animation) Animation->Active = false;
}

bool TBaseElementStyle::IsSameStyle(TBaseElementStyle& Other, bool Force) {
  if (Force) return true;
  if (FProps.size() != FLastProps.size()) return false;
  // Tested before the calls below, which create a background object in each style that lacks one.
  if (!FBackground && !Other.FBackground) return true;
  TElementBackground& a = Background();
  TElementBackground& b = Other.Background();
  const bool aStops = !a.Gradient.Stops.empty(), bStops = !b.Gradient.Stops.empty();
  if (aStops != bStops) return false;
  if (aStops && &a.Gradient.Stops != &b.Gradient.Stops) return false;
  return a.Image == b.Image;
}

// Leaves the sequence as it is, so here a var() stays the current token after the call.
void TBaseElementStyle::ResolveVariables(TCSSTokenSequence&) {}

// Finds the nearest font-family that really names a font: an empty value and "inherit", whether
// flagged or still a plain word, pass the search on to the parent. Null means that the default
// font applies.
PCSSValue TBaseElementStyle::fontFamilyDeclaration() const {
  if (noStyleSets(cspFontFamily)) return nullptr;
  for (const TBaseElementStyle* s = this; s; s = s->parentStyle()) {
    if (!s->PropertySet.test(cspFontFamily)) continue;
    PCSSValue v = s->FindOwnProp(cspFontFamily);
    if (v && !v->Tokens.empty() && !v->Inherit && !SameTextAscii(v->Tokens.front().Name, u"inherit")) return v;
  }
  return nullptr;
}

String TBaseElementStyle::FontFamily() const {
  PCSSValue v = fontFamilyDeclaration();
  if (!v) return FElement ? FElement->DefaultFontName() : String();
  String result;
  // Takes the first family of the list and joins its words with single spaces: "Times New Roman,
  // serif" gives "Times New Roman".
  for (const TCSSToken& t : v->Tokens) {
    if (t.CType == ctComma) break;
    if (!result.empty()) result += u' ';
    result += t.Name;
  }
  while (!result.empty() && (result.back() == u' ' || result.back() == u'\t')) result.pop_back();
  return result;
}

// ---- measure context ----

int TBaseElementStyle::MeasureFontSize() const { return RoundHalfEven(IntFontSize); }

bool TBaseElementStyle::MeasureRootFontSize(int& Px) const {
  // The topmost element gets false: it has no root above it to measure by.
  if (!FElement || !FElement->StyleParent()) return false;
  // A fragment or a tree without "html" has its topmost element as root.
  const TBaseElementStyle* top = nullptr;
  for (IStyledElement* e = FElement; e; e = e->StyleParent()) {
    if (!e->ElementStyle()) continue;
    // Overwritten on the way up, so it ends as the style of "html" or, failing that, of the
    // topmost element that has a style.
    top = e->ElementStyle();
    if (e->StyleTag() == u"html") break;
  }
  if (!top) return false;
  Px = top->MeasureFontSize();
  return true;
}

bool TBaseElementStyle::MeasureViewport(float& Width, float& Height, float& DeviceScale) const {
  return FElement && FElement->Viewport(Width, Height, DeviceScale);
}

// ---- transitions and animations ----

void TBaseElementStyle::ApplyTransition(TCSSTokenSequence& Seq) {
  // Each pass reads one item of the list: words up to the first time, the duration, then a timing
  // and a delay if present. "opacity 2s linear 500ms, color 1s" gives opacity 2000 ms with a delay
  // of 500, and color 1000 ms with tmEase and a delay of -1.
  while (Seq.T) {
    String name = u"all";
    while (Seq.T && Seq.T->CType != ctDimension) {
      TCSSTiming timing;
      if (Seq.T->CType == ctIdent && !timingKeyword(*Seq.T, timing)) name = Seq.T->Name;
      Seq.Next();
    }
    // An item without a time ends the reading; the items before it are already stored.
    if (!Seq.T) return;
    const int32_t duration = std::min(timeMs(*Seq.T), MaxAnimationDuration);
    Seq.Next();
    TCSSTiming timing = tmEase;
    if (Seq.T && timingKeyword(*Seq.T, timing)) Seq.Next();
    // -1 marks that no delay was given, which a declared 0s would not show.
    int32_t delay = -1;
    if (Seq.T && Seq.T->CType == ctDimension) {
      delay = timeMs(*Seq.T);
      Seq.Next();
    }
    if (!Transitions) Transitions = std::make_unique<std::map<String, std::unique_ptr<TCSSTransition>>>();
    auto add = [&](const String& key, TCSSPropRec* prop) {
      // An entry already there keeps its running state: the document's
      // animation of that property writes into it until it ends.
      std::unique_ptr<TCSSTransition>& tr = (*Transitions)[key];
      if (!tr) tr = std::make_unique<TCSSTransition>();
      tr->Duration = duration;
      tr->Delay = delay;
      tr->Timing = timing;
      tr->Prop = prop;
    };
    // A name that already has an entry is left as it is. "background" is not stored under its own
    // name, so its two longhands are updated on each call.
    if (!Transitions->count(name)) {
      if (name == u"background") {
        add(u"background-color", FindCSSProp(u"background-color"));
        add(u"background-image", FindCSSProp(u"background-image"));
      } else {
        // The entry for "all" has no property record, so findTransition does not return it for any
        // single property.
        add(name, name == u"all" ? nullptr : FindCSSProp(AsciiLowerCase(name)));
      }
    }
    if (!Seq.T || Seq.T->CType != ctComma) return;
    Seq.Next();
  }
}

void TBaseElementStyle::ApplyAnimation(TCSSTokenSequence& Seq) {
  String name;
  // The last word before the first time that is no timing becomes the name. "spin 2s linear
  // infinite" gives the name spin, 2000 ms, linear and -1 iterations, the mark for endless.
  while (Seq.T && Seq.T->CType != ctDimension) {
    TCSSTiming timing;
    if (Seq.T->CType == ctIdent && !timingKeyword(*Seq.T, timing)) name = Seq.T->Name;
    Seq.Next();
  }
  if (!Seq.T) return;
  const int32_t duration = timeMs(*Seq.T);
  Seq.Next();
  TCSSTiming timing = tmEase;
  if (Seq.T && timingKeyword(*Seq.T, timing)) Seq.Next();
  int32_t iterations = 1, delay = 0;
  if (Seq.T && SameTextAscii(Seq.T->Name, u"infinite")) iterations = -1;
  if (Seq.T && Seq.T->CType == ctDimension) delay = timeMs(*Seq.T);
  // An animation that exists keeps its settings and is only made active again, so a restyle does
  // not disturb one that is running.
  if (!Animation) {
    Animation = std::make_unique<TCSSAnimation>();
    Animation->Name = name;
    Animation->Duration = std::min(duration, MaxAnimationDuration);
    Animation->Delay = delay;
    Animation->Timing = timing;
    Animation->Iterations = iterations;
  }
  Animation->Active = true;
}

// Serves the longhands, which may come without the shorthand: it supplies the object with one
// iteration and marks it active, so naming any one part switches the animation on.
TCSSAnimation& TBaseElementStyle::EnsureAnimation() {
  if (!Animation) {
    Animation = std::make_unique<TCSSAnimation>();
    Animation->Iterations = 1;
  }
  Animation->Active = true;
  return *Animation;
}

const TCSSTransition* TBaseElementStyle::findTransition(TCSSProperty PropID) const {
  if (!Transitions) return nullptr;
  // The map is keyed by name, so an id has to be searched for. Entries without a property record
  // are passed over.
  for (const auto& entry : *Transitions)
    if (entry.second->Prop && entry.second->Prop->Id == PropID) return entry.second.get();
  return nullptr;
}

bool TBaseElementStyle::GetTransitionColor(TCSSProperty PropID, uint32_t& Res) const {
  const TCSSTransition* t = findTransition(PropID);
  // An entry exists from the declaration on, but its current value counts only while it is active.
  // Res is left alone otherwise, which the callers rely on when they go on to the declared value.
  if (!t || !t->Active) return false;
  Res = t->CurrentColor;
  return true;
}

bool TBaseElementStyle::GetTransitionValue(TCSSProperty PropID, float& Res) const {
  const TCSSTransition* t = findTransition(PropID);
  if (!t || !t->Active) return false;
  Res = t->CurrentValue;
  return true;
}

bool TBaseElementStyle::GetTransitionMeasure(TCSSProperty PropID, TMeasure& M) const {
  const TCSSTransition* t = findTransition(PropID);
  if (!t || !t->Active) return false;
  // The zoom is taken out of the running value: at a zoom of 2, a CurrentValue of 100 is set as 50
  // pixels, which the zoom brings back to 100. A zoom of 0 is not divided by.
  M.SetPixels(Zoom ? float(t->CurrentValue) / Zoom : float(t->CurrentValue));
  return true;
}

}  // namespace ht
