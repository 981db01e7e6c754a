// The typed accessors of TBaseElementStyle: one per property or group,
// each answering in the type its consumer needs, with its default when
// nothing is set.
#include <algorithm>
#include <cmath>

#include "css/element_style.h"
#include "platform/rtl/string.h"

namespace ht {

namespace {

// The four tables share one side index, 0 top, 1 right, 2 bottom, 3 left, the one the Side
// parameters carry. Entries must keep the same order in all four, since a method reads several of
// them with a single Side. The index is not range checked.
constexpr TCSSProperty sideShorthand[4] = {cspBorderTop, cspBorderRight, cspBorderBottom, cspBorderLeft};
constexpr TCSSProperty sideColor[4] = {cspBorderTopColor, cspBorderRightColor, cspBorderBottomColor, cspBorderLeftColor};
constexpr TCSSProperty sideStyle[4] = {cspBorderTopStyle, cspBorderRightStyle, cspBorderBottomStyle, cspBorderLeftStyle};
constexpr TCSSProperty sideWidth[4] = {cspBorderTopWidth, cspBorderRightWidth, cspBorderBottomWidth, cspBorderLeftWidth};

// A value without a PropRec answers cspUnknown, so the scans over FProps pass it as no match
// instead of reading through a null pointer.
TCSSProperty idOf(PCSSValue v) { return v->PropRec ? v->PropRec->Id : cspUnknown; }

// Callers pass an uninitialised out, so it may be read only after a true answer.
bool lineStyleKeyword(const TCSSToken& t, TLineStyle& out) {
  return t.CType == ctIdent && EnumFromKeyword(t.Name, u"ls", out);
}

// The pixels of a line width keyword: thin 1, medium 3, thick 5 (wider
// than the same words as general lengths, which are 1, 2 and 3).
bool lineWidthKeyword(const TCSSToken& t, int& px) {
  // Zero stands for "not a width word": another identifier sets px to 0 and answers false, while a
  // token of another kind leaves px untouched. Callers must therefore test the result before they
  // read px.
  if (t.CType != ctIdent) return false;
  px = SameTextAscii(t.Name, u"thin")     ? 1
       : SameTextAscii(t.Name, u"medium") ? 3
       : SameTextAscii(t.Name, u"thick")  ? 5
                                          : 0;
  return px != 0;
}

// A bare number counts too, so a unitless 0 is taken as a length. Identifiers and functions do not
// count.
bool isDimensional(const TCSSToken& t) {
  return t.CType == ctNumber || t.CType == ctPercentage || t.CType == ctDimension;
}

// Decodes token Index of Value into M (keeping M's style and base).
void decodeAt(PCSSValue Value, size_t Index, TMeasure& M) {
  // An index past the end leaves M as the caller prepared it, so the initial value set beforehand
  // is the answer for a shorthand with too few tokens.
  if (Index >= Value->Tokens.size()) return;
  TCSSTokenSequence seq;
  seq.Init(Value->Tokens);
  seq.Next(int(Index));
  M.Decode(seq);
}

// Copies a compiled measure into M, keeping M's style and percentage base.
void copyMeasure(const TMeasure& From, TMeasure& M) {
  // The fields are copied one by one because the compiled measure belongs to the declaration,
  // which its sheet owns. Assigning the whole measure would also replace the Style and Parent that
  // tie M to the element being asked.
  M.FValue = From.FValue;
  M.FMUnit = From.FMUnit;
  M.Flags = From.Flags;
  M.Calc = From.Calc;
}

// Gives zero pixels, with the flags telling the caller what kind of zero it is. Without mfNotAuto
// it reads as "no length given": GetBorderWidth starts from flags 0, and BorderSideWidth then
// turns a width still in that state into 3 pixels.
TMeasure initialMeasure(const TMeasureContext* style, TMeasureFlags flags) {
  TMeasure m;
  m.Init(style);
  m.FValue = 0;
  m.FMUnit = muPX;
  m.Flags = flags;
  return m;
}

using TCornerAccessor = void (TBaseElementStyle::*)(TMeasure&, TMeasure&) const;
// The list runs clockwise from the top left, as the Corner4 numbers of cornerRadius do. The loops
// that use it compare or take a maximum over all four corners, so they do not depend on the order.
constexpr TCornerAccessor cornerAccessors[4] = {
    &TBaseElementStyle::BorderTopLeftRadius, &TBaseElementStyle::BorderTopRightRadius,
    &TBaseElementStyle::BorderBottomRightRadius, &TBaseElementStyle::BorderBottomLeftRadius};

// Converts the units that need nothing but a font size: 12pt is 12 * 96 / 72 = 16 pixels, 2em at a
// font size of 16 is 32. A plain number counts as pixels.
float fixedPixels(const TMeasure& m, float fontSize) {
  switch (m.FMUnit) {
    case muPX:
    case muNone: return m.FValue;
    case muIN: return m.FValue * 96.0f;
    case muMM: return m.FValue * 96.0f / 25.4f;
    case muPt: return m.FValue * 96.0f / 72.0f;
    case muCM: return m.FValue * 96.0f / 2.54f;
    case muPC: return m.FValue * 96.0f / 6.0f;
    case muEM: return m.FValue * fontSize;
    case muEX: return m.FValue * 11.0f;
    // NaN marks a unit that needs more context, such as a percentage. It cannot be mistaken for a
    // length, and pixelShortcut tests for it and goes on to the full conversion.
    default: return NAN;
  }
}

}  // namespace

// ---- keyword shapes ----

// "inherit" is compiled to InheritMarker: it takes the parent's value,
// which for a property that is not inherited is the parent's own value or
// Default.
int TBaseElementStyle::ownOrdinal(TCSSProperty Id, int Default) const {
  // The compiled ordinal of a keyword lies in the Color field of its first token. The loop climbs
  // only while it meets "inherit". With "inherit" here and the value declared on the parent, the
  // parent's ordinal is the answer; with nothing on the parent, it is Default.
  for (const TBaseElementStyle* s = this; s; s = s->parentStyle()) {
    // The bit test comes first because it is cheap, while FindOwnProp has to look for the
    // declaration. For a property that is not inherited, an undeclared value ends the search here.
    if (!s->PropertySet.test(Id)) return Default;
    PCSSValue v = s->FindOwnProp(Id);
    if (!v || v->Tokens.empty()) return Default;
    if (v->Tokens.front().Color != InheritMarker) return int(v->Tokens.front().Color);
  }
  return Default;
}

int TBaseElementStyle::inheritedOrdinal(TCSSProperty Id, int Default) const {
  // When no style of the document sets the property, the walk to the root could only end in
  // Default. Skipping it matters in deep trees, where most elements declare none of these
  // properties.
  if (noStyleSets(Id)) return Default;
  for (const TBaseElementStyle* s = this; s; s = s->parentStyle()) {
    // This is the difference from ownOrdinal: a style that does not declare the property is passed
    // over and the walk goes on to its parent, instead of ending with Default.
    if (!s->PropertySet.test(Id)) continue;
    PCSSValue v = s->FindOwnProp(Id);
    if (!v || v->Tokens.empty()) return Default;
    if (v->Tokens.front().Color != InheritMarker) return int(v->Tokens.front().Color);
  }
  return Default;
}

// The stored ordinal is cast without a check, so the Id given must be a property whose keywords
// were compiled to the values of Type. A wrong pairing compiles without complaint and answers a
// wrong keyword.
#define HT_OWN_KEYWORD(Name, Type, Id, Default) \
  Type TBaseElementStyle::Name() const { return Type(ownOrdinal(Id, Default)); }
#define HT_INHERITED_KEYWORD(Name, Type, Id, Default) \
  Type TBaseElementStyle::Name() const { return Type(inheritedOrdinal(Id, Default)); }

// A positioned box does not float: its insets place it, and as a float it
// would also take room in its container's float map.
TFloat TBaseElementStyle::Float() const {
  if (fPosition == epAbsolute || fPosition == epFixed) return fNone;
  return TFloat(ownOrdinal(cspFloat, fNone));
}
// The choice of macro decides what an undeclared property gives: HT_OWN_KEYWORD answers the
// default at once, HT_INHERITED_KEYWORD asks the ancestors first. PageBreakBefore and
// PageBreakAfter are of the first kind, PageBreakInside of the second. A property moved between
// the macros changes its inheritance.
HT_OWN_KEYWORD(JustifyContent, TCSSJustifyContent, cspJustifyContent, jcFlexStart)
HT_OWN_KEYWORD(Appearance, TCSSAppearance, cspAppearance, caNone)
HT_OWN_KEYWORD(Resize, TElementResize, cspResize, erNone)
HT_OWN_KEYWORD(TableLayout, TCSSTableLayout, cspTableLayout, tlAuto)
HT_OWN_KEYWORD(TextDecorationStyle, TCSSTextDecorationStyle, cspTextDecorationStyle, tsSolid)
HT_OWN_KEYWORD(TextOverflow, TCSSTextOverflow, cspTextOverflow, toClip)
HT_OWN_KEYWORD(BackgroundAttachment, TBackgroundAttachment, cspBackgroundAttachment, baScroll)
HT_OWN_KEYWORD(BackgroundOrigin, TBackgroundOrigin, cspBackgroundOrigin, boPaddingBox)
HT_OWN_KEYWORD(BackgroundRepeat, TBackgroundRepeat, cspBackgroundRepeat, brRepeat)
HT_OWN_KEYWORD(FlexDirection, TCSSFlexDirection, cspFlexDirection, fdRow)
HT_OWN_KEYWORD(FlexWrap, TCSSFlexWrap, cspFlexWrap, fwNowrap)
HT_OWN_KEYWORD(PageBreakBefore, TCSSPageBreak, cspPageBreakBefore, pbAuto)
HT_OWN_KEYWORD(PageBreakAfter, TCSSPageBreak, cspPageBreakAfter, pbAuto)
HT_OWN_KEYWORD(Draggable, TCSSDraggable, cspDraggable, dgFalse)
HT_OWN_KEYWORD(AlignItems, TCSSAlignItems, cspAlignItems, aiNormal)
HT_OWN_KEYWORD(AlignSelf, TCSSAlignItems, cspAlignSelf, aiInherit)
HT_OWN_KEYWORD(BreakAfter, TCSSBreakAfter, cspBreakAfter, cbaAuto)
HT_OWN_KEYWORD(PointerEvents, TCSSPointerEvents, cspPointerEvents, peAuto)
HT_INHERITED_KEYWORD(WordBreak, TCSSWordBreak, cspWordBreak, wbNormal)
HT_INHERITED_KEYWORD(WordWrap, TCSSWordWrap, cspWordWrap, wwNormal)
HT_INHERITED_KEYWORD(WritingMode, TCSSWritingMode, cspWritingMode, wmHorizontalTB)
HT_INHERITED_KEYWORD(Hyphens, TCSSHyphens, cspHyphens, chNone)
HT_INHERITED_KEYWORD(BorderCollapse, TBorderCollapse, cspBorderCollapse, bcSeparate)
HT_INHERITED_KEYWORD(Direction, TCSSDirection, cspDirection, cdLTR)
HT_INHERITED_KEYWORD(Cursor, TCSSCursor, cspCursor, 0)
HT_INHERITED_KEYWORD(ListStyleType, TListStyleType, cspListStyleType, lstDisk)
HT_INHERITED_KEYWORD(ListStylePosition, TCSSListStylePosition, cspListStylePosition, lspOutside)
HT_INHERITED_KEYWORD(TextTransform, TCSSTextTransform, cspTextTransform, cttNone)
HT_INHERITED_KEYWORD(PageBreakInside, TCSSPageBreak, cspPageBreakInside, pbAuto)

TCSSTextDecorationLine TBaseElementStyle::TextDecorationLine() const {
  const int ordinal = ownOrdinal(cspTextDecorationLine, tlNone);
  if (uint32_t(ordinal) != InheritMarker) return TCSSTextDecorationLine(ordinal);
  const TBaseElementStyle* p = parentStyle();
  return p ? p->TextDecorationLine() : tlNone;
}

TBoxSizing TBaseElementStyle::BoxSizing() const {
  const int ordinal = ownOrdinal(cspBoxSizing, bsContentbox);
  if (uint32_t(ordinal) != InheritMarker) return TBoxSizing(ordinal);
  const TBaseElementStyle* p = parentStyle();
  return p ? p->BoxSizing() : bsContentbox;
}

TVAlign TBaseElementStyle::VerticalAlign() const {
  if (PropertySet.test(cspVerticalAlign)) {
    for (const TBaseElementStyle* s = this; s && s->PropertySet.test(cspVerticalAlign); s = s->parentStyle()) {
      const int ordinal = s->ownOrdinal(cspVerticalAlign, vaBaseLine);
      if (uint32_t(ordinal) != InheritMarker) return TVAlign(ordinal);
    }
    return vaBaseLine;
  }
  // Without a declaration here, an inline box still takes sub or super from the inline boxes
  // around it, so an undeclared inline inside a superscript stays raised. The climb ends at the
  // first ancestor that is not inline, before that one's own declaration is read.
  for (const TBaseElementStyle* s = parentStyle(); s && s->fDisplay == dsInline; s = s->parentStyle())
    if (s->PropertySet.test(cspVerticalAlign)) {
      // The nearest inline ancestor with a declaration decides alone. If it says anything but sub
      // or super the answer is the baseline, even when a box further up is a superscript.
      const int ordinal = s->ownOrdinal(cspVerticalAlign, vaBaseLine);
      return ordinal == vaSub || ordinal == vaSuper ? TVAlign(ordinal) : vaBaseLine;
    }
  return vaBaseLine;
}

// Finds the nearest declared alignment, then turns thStart and thEnd into a side with this
// element's own direction, not with that of the ancestor that declared them. The same inherited
// thStart can so give different sides in different descendants.
THAlign TBaseElementStyle::TextAlign() const {
  const THAlign fallback = FElement ? FElement->DefaultTextAlign() : thLeft;
  THAlign align = fallback;
  bool passedTable = false;
  // Starting from null skips the walk when no style of the document sets text-align, and leaves
  // the node's default in align.
  for (const TBaseElementStyle* s = noStyleSets(cspTextAlign) ? nullptr : this; s; s = s->parentStyle()) {
    // Set before the ancestor's own declaration is read, so a thXCenter on the table itself is
    // passed over as well as one outside it. The style asked for does not count: a table still
    // gets its own thXCenter.
    if (s != this && s->fDisplay == dsTable) passedTable = true;
    if (!s->PropertySet.test(cspTextAlign)) continue;
    PCSSValue v = s->FindOwnProp(cspTextAlign);
    const uint32_t ordinal = v && !v->Tokens.empty() ? v->Tokens.front().Color : uint32_t(fallback);
    if (ordinal == InheritMarker) continue;
    const THAlign found = THAlign(ordinal);
    // The search goes on after a rejected thXCenter, so a different alignment declared further up
    // can still be found. If there is none, the node's default stands.
    if (passedTable && found == thXCenter) continue;
    align = found;
    break;
  }
  // The node's default takes the place of the starting side in left-to-right text and of the
  // ending side otherwise; the opposite side is thRight for thEnd and for thStart respectively.
  if (CalculatedDirection == cdLTR) {
    if (align == thStart) align = fallback;
    else if (align == thEnd) align = thRight;
  } else {
    if (align == thStart) align = thRight;
    else if (align == thEnd) align = fallback;
  }
  // The node's default may itself be thStart or thEnd, and the mapping above can put it back.
  // These two lines make sure that neither leaves this method.
  if (align == thStart) align = thLeft;
  if (align == thEnd) align = thRight;
  return align;
}

// Only the word "false" as the first token gives false. When no declaration is found the answer is
// true, so a caller that needs to know whether the property was declared must ask that separately.
bool TBaseElementStyle::ContentEditable() const {
  PCSSValue v = FindProp(cspContentEditable, true);
  return !(v && !v->Tokens.empty() && SameTextAscii(v->Tokens.front().Name, u"false"));
}

TElementOverflow TBaseElementStyle::OverflowX() const {
  if (!IsSet(cspOverflowX) && !IsSet(cspOverflow)) return eoVisible;
  // FProps is sorted heaviest first, so the first of the two names met is the one that won. An
  // "overflow-x: hidden" heavier than "overflow: auto" gives hidden; with the weights turned round
  // it gives auto. Sorting FProps in another way would break every scan of this form.
  for (PCSSValue v : FProps)
    if ((idOf(v) == cspOverflowX || idOf(v) == cspOverflow) && !v->Tokens.empty())
      return TElementOverflow(v->Tokens.front().Color);
  return eoVisible;
}

TElementOverflow TBaseElementStyle::OverflowY() const {
  if (!IsSet(cspOverflowY) && !IsSet(cspOverflow)) return eoVisible;
  for (PCSSValue v : FProps)
    if ((idOf(v) == cspOverflowY || idOf(v) == cspOverflow) && !v->Tokens.empty())
      return TElementOverflow(v->Tokens.front().Color);
  return eoVisible;
}

THtFontStyles TBaseElementStyle::FontStyle() const {
  return CalculatedTextStyle - THtFontStyles{hfsUnderline, hfsStrikeOut};
}

// ---- colours and numbers ----

uint32_t TBaseElementStyle::TextColor() const {
  // The result of GetColorProp is ignored because c already holds the default. This relies on
  // GetColorProp leaving c alone when it finds no colour.
  uint32_t c = FElement ? FElement->DefaultTextColor() : 0xFF000000;
  GetColorProp(cspColor, c, true, true);
  return c;
}

uint32_t TBaseElementStyle::TextDecorationColor() const {
  uint32_t c;
  return GetColorProp(cspTextDecorationColor, c, false, true) ? c : TextColor();
}

uint32_t TBaseElementStyle::TextDecorationColor(uint32_t Text) const {
  uint32_t c;
  return GetColorProp(cspTextDecorationColor, c, false, true) ? c : Text;
}

uint32_t TBaseElementStyle::BackgroundColor() const {
  // The group bit spares the look-up for elements without any background property. GeneralProps
  // must therefore be brought up to date whenever the declarations change, or a new colour stays
  // unseen here.
  if (!(GeneralProps & GeneralBit(cgBackground))) return 0;
  uint32_t c = 0;
  return GetColorProp(cspBackgroundColor, c, false, true) ? c : 0;
}

bool TBaseElementStyle::BackgroundPresent() const {
  // A background that has no colour, for instance only an image, counts as present:
  // BackgroundColor answers 0 for it, which differs from the value tested.
  return (GeneralProps & GeneralBit(cgBackground)) && BackgroundColor() != 0x1FFFFFFF;
}

float TBaseElementStyle::Opacity() const {
  float r = 1;
  return GetNumberProp(cspOpacity, r, false, true) ? r : 1.0f;
}

float TBaseElementStyle::FlexGrow() const {
  float r = 0;
  return GetNumberProp(cspFlexGrow, r, false, false) ? r : 0.0f;
}

float TBaseElementStyle::FlexShrink() const {
  float r = 1;
  return GetNumberProp(cspFlexShrink, r, false, false) ? r : 1.0f;
}

int32_t TBaseElementStyle::ColumnCount() const {
  float r = 1;
  // nearbyint rounds halves to the even neighbour in the default rounding mode, so 2.5 gives 2
  // columns and 3.5 gives 4.
  return GetNumberProp(cspColumnCount, r, false, false) ? int32_t(std::nearbyint(r)) : 1;
}

int32_t TBaseElementStyle::TransitionDelay() const {
  if (!IsSet(cspTransitionDelay)) return 0;
  PCSSValue v = FindOwnProp(cspTransitionDelay);
  if (!v || v->Tokens.empty()) return 0;
  const TCSSToken& t = v->Tokens.front();
  // The result is in milliseconds: 0.25s gives 250, and so does 250ms. A number in a unit other
  // than seconds is taken as milliseconds unchanged. Only the first delay of a list is read.
  return int32_t(std::nearbyint(t.MUnit == muS ? double(t.AsFloat) * 1000.0 : double(t.AsFloat)));
}

bool TBaseElementStyle::NoShadow() const {
  // The tests run from cheap to dear: BoxShadow parses the declaration's tokens on each call, so
  // it is reached only when a shadow is declared and the element is not fully transparent.
  return !IsSet(cspBoxShadow) || Opacity() == 0 || BoxShadow().IsEmpty();
}

// text-shadow is looked up with inheritance, so a test of this style's own property set would not
// do. Unlike NoShadow this asks only whether a declaration exists and does not parse it.
bool TBaseElementStyle::NoTextShadow() const { return Opacity() == 0 || !FindProp(cspTextShadow, true); }

// ---- lengths ----

TMeasure TBaseElementStyle::length(TCSSProperty Id, const float* Base, bool Inherited) const {
  // Base is handed on as an address, not as a number: the size it points at may be filled by
  // layout after this call. It must therefore outlive the measure. Null means there is nothing a
  // percentage could refer to.
  TMeasure m;
  GetMeasure(Id, m, Base, Inherited, true);
  return m;
}

TMeasure TBaseElementStyle::Left() const { return length(cspLeft, contW(), false); }
TMeasure TBaseElementStyle::Right() const { return length(cspRight, contW(), false); }
TMeasure TBaseElementStyle::Top() const { return length(cspTop, contH(), false); }
TMeasure TBaseElementStyle::Bottom() const { return length(cspBottom, contH(), false); }

// A size the style does not declare has its initial value whatever it would
// be a share of: its base, found through the container links, is looked for
// only when declared (most boxes declare none of the sizes, and each is read
// several times per box per layout pass). The same holds for the min- and
// max- sizes below.
TMeasure TBaseElementStyle::Width() const {
  if (!PropertySet.test(cspWidth)) return length(cspWidth, nullptr, false);
  // The root has no parent to size it, so its percentage width refers to the separate root size
  // that the node supplies.
  const bool root = FElement && !FElement->StyleParent();
  return length(cspWidth, root ? FElement->RootWidthRef() : contW(), false);
}

TMeasure TBaseElementStyle::Height() const {
  if (!PropertySet.test(cspHeight)) return length(cspHeight, nullptr, false);
  const float* base = contH();
  if (FElement && !FElement->StyleParent()) {
    base = FElement->RootHeightRef();
  } else if (fDisplay == dsTableCell && FElement) {
    // A cell's percentages refer to its table: the container's container
    // when that is the table, else one more up. Any link may be missing in
    // a tree under construction.
    IStyledElement* row = FElement->StyleContainer();
    // With a row directly in the table, the row's container is the table and is kept. With a row
    // group between them it is the group, and the step below goes one further up.
    IStyledElement* table = row ? row->StyleContainer() : nullptr;
    if (table && !(table->ElementStyle() && table->ElementStyle()->fDisplay == dsTable))
      table = table->StyleContainer();
    // Without a table the percentage gets no base at all, rather than that of the row, which would
    // give the cell a height of the wrong box.
    base = table ? table->InnerHeightRef() : nullptr;
  }
  return length(cspHeight, base, false);
}

void TBaseElementStyle::initValueSequence(TCSSTokenSequence& Seq, TCSSValue& V) const {
  Seq.Init(V.Tokens);
  // TextColor may walk up the ancestors, so this set-up is kept for values that can hold a colour.
  // Code that reads only widths or a transform calls Init on the sequence directly.
  Seq.CurrentColor = TextColor();
}

// A running element (a page header or footer) takes its width limits from
// the root's inner width; everything else from its container's.
const float* TBaseElementStyle::widthLimitBase() const {
  if (fPosition != epRunning || !FElement) return contW();
  IStyledElement* root = FElement;
  while (root->StyleParent()) root = root->StyleParent();
  return root->InnerWidthRef();
}

TMeasure TBaseElementStyle::MinWidth() const {
  if (!PropertySet.test(cspMinWidth)) return length(cspMinWidth, nullptr, false);
  return length(cspMinWidth, widthLimitBase(), false);
}

TMeasure TBaseElementStyle::MaxWidth() const {
  if (!PropertySet.test(cspMaxWidth)) return length(cspMaxWidth, nullptr, false);
  return length(cspMaxWidth, widthLimitBase(), false);
}

TMeasure TBaseElementStyle::MinHeight() const {
  if (!PropertySet.test(cspMinHeight)) return length(cspMinHeight, nullptr, false);
  return length(cspMinHeight, contH(), false);
}

TMeasure TBaseElementStyle::MaxHeight() const {
  if (!PropertySet.test(cspMaxHeight)) return length(cspMaxHeight, nullptr, false);
  const float* base = nullptr;
  // The climb ends at the first container with either of the two size flags. base keeps the height
  // of the last container visited, so when none has a flag the outermost one is used, and without
  // any container it stays null.
  for (IStyledElement* c = FElement ? FElement->StyleContainer() : nullptr; c; c = c->StyleContainer()) {
    base = c->InnerHeightRef();
    if (c->SizeFlags() & ((1u << 8) | (1u << 9))) break;
  }
  return length(cspMaxHeight, base, false);
}

TMeasure TBaseElementStyle::FlexBasis() const { return length(cspFlexBasis, contW(), false); }
// The base handed over is this element's own inner width, also when the declaration comes from an
// ancestor.
TMeasure TBaseElementStyle::TextIndent() const { return length(cspTextIndent, ownW(), true); }
TMeasure TBaseElementStyle::TabInterval() const { return length(cspTabInterval, ownW(), false); }
TMeasure TBaseElementStyle::ColumnWidth() const { return length(cspColumnWidth, ownW(), false); }

TMeasure TBaseElementStyle::ColumnGap() const {
  TMeasure m = length(cspColumnGap, ownW(), false);
  // Both tests are needed: the first catches a gap that has no length, the second "normal", which
  // is compiled as an initial value. With a font size of 16 either one becomes a gap of 16 pixels.
  if (!m.Has(mfNotAuto) || m.Has(mfInitial)) {
    // "normal" (compiled as an initial value) or nothing is one em.
    m.FValue = 1;
    m.FMUnit = muEM;
    m.Flags = MeasureFlags(mfNotAuto);
    m.Calc = nullptr;
  }
  return m;
}

TMeasure TBaseElementStyle::FlexGap(bool Row) const {
  // A percentage gap between lines refers to the inner height, one between the items of a row to
  // the inner width.
  TMeasure m = Row ? length(cspRowGap, ownH(), false) : length(cspColumnGap, ownW(), false);
  if (!m.Has(mfNotAuto) || m.Has(mfInitial)) m.SetPixels(0);
  return m;
}

// The base is the address of a member of this style, so a percentage is of the element's own font
// size even when the declaration is inherited. The measure must not outlive the style.
TMeasure TBaseElementStyle::LetterSpacing() const { return length(cspLetterSpacing, &IntFontSize, true); }
TMeasure TBaseElementStyle::WordSpacing() const { return length(cspWordSpacing, &IntFontSize, true); }
TMeasure TBaseElementStyle::BackgroundPositionX() const { return length(cspBackgroundPositionX, ownW(), false); }
TMeasure TBaseElementStyle::BackgroundPositionY() const { return length(cspbackgroundPositionY, ownH(), false); }

TMeasure TBaseElementStyle::BorderSpacingX() const { return length(cspBorderSpacing, ownH(), false); }

TMeasure TBaseElementStyle::BorderSpacingY() const {
  TMeasure m = initialMeasure(this, MeasureFlags(mfInitial));
  if (!IsSet(cspBorderSpacing)) return m;
  m.Parent = ownH();
  PCSSValue v = FindProp(cspBorderSpacing, true);
  if (!v) return m;
  // The compiled second length exists only when a second token follows.
  const bool second = v->Tokens.size() >= 2 && isDimensional(v->Tokens[1]);
  // "2px 6px" gives 6 pixels here and "2px" alone gives 2, so that one value serves both
  // directions.
  copyMeasure(second ? v->Measure2 : v->Measure, m);
  return m;
}

// Zero changes only the flags of the answer for an undeclared side, adding mfZero to them. A
// declared value overwrites those flags through copyMeasure.
TMeasure TBaseElementStyle::marginOrPadding(TCSSProperty Id, bool Zero) const {
  TMeasure m = initialMeasure(this, Zero ? MeasureFlags(mfNotAuto, mfInitial, mfZero) : MeasureFlags(mfNotAuto, mfInitial));
  if (!IsSet(Id)) return m;
  // CSS refers percentage margins and paddings to the container's width on all four sides, top and
  // bottom included. With a container 200 wide, a "margin-top: 10%" is 20, whatever the
  // container's height. The base is set before the transition is asked, so both ways out carry it.
  m.Parent = contW();
  if (GetTransitionMeasure(Id, m)) return m;
  if (PCSSValue v = FindOwnProp(Id)) copyMeasure(v->Measure, m);
  return m;
}

TMeasure TBaseElementStyle::MarginTop() const { return marginOrPadding(cspMarginTop, false); }
TMeasure TBaseElementStyle::MarginBottom() const { return marginOrPadding(cspMarginBottom, false); }
TMeasure TBaseElementStyle::MarginLeft() const { return marginOrPadding(cspMarginLeft, true); }
TMeasure TBaseElementStyle::MarginRight() const { return marginOrPadding(cspMarginRight, true); }
TMeasure TBaseElementStyle::PaddingTop() const { return marginOrPadding(cspPaddingTop, false); }

// Side 1 right, 2 bottom, 3 left; "padding" itself lends the token of the side.
TMeasure TBaseElementStyle::paddingSide(TCSSProperty Id, int Side) const {
  TMeasure m = initialMeasure(this, Side == 2 ? MeasureFlags(mfNotAuto, mfInitial) : MeasureFlags(mfNotAuto, mfInitial, mfZero));
  if (!IsSet(Id) && !IsSet(cspPadding)) return m;
  m.Parent = contW();
  if (GetTransitionMeasure(Id, m)) return m;
  // The side's own property and "padding" compete by weight alone: whichever stands first in
  // FProps settles the side and ends the scan, so a heavier "padding" hides a lighter
  // "padding-left".
  for (PCSSValue v : FProps) {
    if (idOf(v) == Id) {
      copyMeasure(v->Measure, m);
      return m;
    }
    if (idOf(v) != cspPadding) continue;
    const size_t n = v->Tokens.size();
    size_t index = 0;
    if (Side == 1 && n >= 2) index = 1;
    if (Side == 2 && n == 4) index = 2;
    if (Side == 3 && n == 2) index = 1;
    if (Side == 3 && n == 4) index = 3;
    // The side's token of the shorthand is decoded anew on each call, while the branch above can
    // copy the compiled measure of a declaration that is for this side alone.
    decodeAt(v, index, m);
    return m;
  }
  return m;
}

TMeasure TBaseElementStyle::PaddingRight() const { return paddingSide(cspPaddingRight, 1); }
TMeasure TBaseElementStyle::PaddingBottom() const { return paddingSide(cspPaddingBottom, 2); }
TMeasure TBaseElementStyle::PaddingLeft() const { return paddingSide(cspPaddingLeft, 3); }

// A quick way to pixels for layout, which asks for these sides often: it avoids building a measure
// where the unit allows it. A running transition comes first, then the fixed units, then a plain
// zero, and only what remains goes through ToPixels.
float TBaseElementStyle::pixelShortcut(TCSSProperty Id, TCSSGeneralProperty Group) const {
  if (!(GeneralProps & GeneralBit(Group)) || !IsSet(Id)) return 0;
  float value;
  if (GetTransitionValue(Id, value)) return value;
  PCSSValue v = FindOwnProp(Id);
  if (!v) return 0;
  const TMeasure& own = v->Measure;
  // A calc() length cannot be told from FValue and its unit, so it skips the quick conversion and
  // goes straight to ToPixels.
  if (!own.Calc) {
    const float px = fixedPixels(own, IntFontSize);
    if (!std::isnan(px)) return px;
    // Reached for units that fixedPixels cannot convert, such as a percentage. Zero is zero in any
    // of them, so 0% needs no base.
    if (own.FValue == 0) return 0;
  }
  // The declaration's measure is copied before style and base are set, because the declaration is
  // not this element's alone. Writing into it would give other elements this one's base.
  TMeasure m = own;
  m.Style = this;
  m.Parent = contW();
  return m.ToPixels();
}

float TBaseElementStyle::MarginTopPx() const { return pixelShortcut(cspMarginTop, cgMargin); }
float TBaseElementStyle::MarginRightPx() const { return pixelShortcut(cspMarginRight, cgMargin); }
float TBaseElementStyle::MarginBottomPx() const { return pixelShortcut(cspMarginBottom, cgMargin); }
float TBaseElementStyle::MarginLeftPx() const { return pixelShortcut(cspMarginLeft, cgMargin); }
float TBaseElementStyle::PaddingTopPx() const { return pixelShortcut(cspPaddingTop, cgPadding); }
float TBaseElementStyle::PaddingRightPx() const { return pixelShortcut(cspPaddingRight, cgPadding); }
float TBaseElementStyle::PaddingBottomPx() const { return pixelShortcut(cspPaddingBottom, cgPadding); }
float TBaseElementStyle::PaddingLeftPx() const { return pixelShortcut(cspPaddingLeft, cgPadding); }

// ---- border sides ----

uint32_t TBaseElementStyle::GetBorderColor(int Side) const {
  const TCSSProperty ids[] = {cspBorderColor, sideShorthand[Side], sideColor[Side], sideStyle[Side]};
  const bool any = std::any_of(std::begin(ids), std::end(ids), [&](TCSSProperty id) { return IsSet(id); });
  // A table cell goes on even when none of these is declared: table layout can give its node a
  // border (see NodeBorderWidth), which then takes the node's default colour.
  if (!any && fDisplay != dsTableCell) return 0;
  uint32_t c;
  // A transition of the colour of all sides goes before one of this side alone, and both before
  // the declarations.
  if (GetTransitionColor(cspBorderColor, c) || GetTransitionColor(sideColor[Side], c)) return c;
  uint32_t result = FElement ? FElement->DefaultBorderColor() : 0;
  for (PCSSValue v : FProps) {
    const TCSSProperty id = idOf(v);
    if (v->Tokens.empty()) continue;
    // "inherit" takes the parent's colour for the same side through the same method, so a chain of
    // them climbs until a style with a colour of its own. At the root the node's default colour is
    // used.
    if (v->Inherit && (id == cspBorderColor || id == sideColor[Side] || id == sideShorthand[Side] || id == cspBorder)) {
      const TBaseElementStyle* parent = parentStyle();
      return parent ? parent->GetBorderColor(Side) : result;
    }
    if (id == cspBorderColor || id == sideColor[Side]) return readColor(v);
    if (id != sideShorthand[Side] && id != cspBorder) continue;
    TCSSTokenSequence seq;
    initValueSequence(seq, *v);
    // In "1px solid #f00" the length matches neither branch, "solid" is recognised as a line style
    // and passed, and the hash is read as the colour. An identifier that gives no colour, such as
    // "thin", is passed over too.
    for (; seq.T; seq.Next()) {
      const TCSSToken& t = *seq.T;
      TLineStyle ls;
      if (t.CType == ctIdent && !lineStyleKeyword(t, ls)) {
        uint32_t color = 0;
        if (seq.ReadColor(color) && color != 0) return color;
      } else if (t.CType == ctHash || t.CType == ctFunction) {
        uint32_t color = result;
        if (seq.ReadColor(color)) return color;
        return result;
      }
    }
    // A shorthand that names no colour resets it to the default, so the scan must end here. Going
    // on would let a lighter declaration show through.
    return result;
  }
  return result;
}

TLineStyle TBaseElementStyle::GetBorderStyle(int Side) const {
  const TCSSProperty ids[] = {cspBorder, cspBorderStyle, sideStyle[Side], sideShorthand[Side]};
  const bool any = std::any_of(std::begin(ids), std::end(ids), [&](TCSSProperty id) { return IsSet(id); });
  // A cell without a declared style still has a solid border when table layout gave its node a
  // width on this side. Any other box without one has no border.
  if (!any) return fDisplay == dsTableCell && FElement && FElement->NodeBorderWidth(Side) != 0 ? lsSolid : lsNone;
  for (PCSSValue v : FProps) {
    const TCSSProperty id = idOf(v);
    if (v->Tokens.empty()) continue;
    if (v->Inherit && (id == sideStyle[Side] || id == cspBorderStyle || id == sideShorthand[Side] || id == cspBorder)) {
      const TBaseElementStyle* parent = parentStyle();
      return parent ? parent->GetBorderStyle(Side) : lsNone;
    }
    if (id == sideStyle[Side]) return TLineStyle(v->Tokens.front().Color);
    if (id == cspBorderStyle) {
      const TCSSToken& t = v->Tokens[size_t(Side) % v->Tokens.size()];
      TLineStyle ls;
      return lineStyleKeyword(t, ls) ? ls : lsNone;
    }
    if (id == sideShorthand[Side] || id == cspBorder) {
      for (const TCSSToken& t : v->Tokens) {
        TLineStyle ls;
        if (lineStyleKeyword(t, ls)) return ls;
      }
      // A shorthand without a style word means no border: "border: 1px red" draws nothing, and
      // lighter declarations are not consulted.
      return lsNone;
    }
  }
  return lsNone;
}

TMeasure TBaseElementStyle::GetBorderWidth(int Side) const {
  // Flags of 0 mean that no width has been given. Callers see it by the missing mfNotAuto and put
  // in the 3 pixels of "medium", so every path that finds no length must leave the flags as they
  // are.
  TMeasure m = initialMeasure(this, 0);
  const TCSSProperty ids[] = {cspBorder, cspBorderWidth, sideWidth[Side], sideShorthand[Side]};
  // A width declared "inherit" is no length of its own, so it is not in the
  // set of properties; it is one of the element's own declarations still.
  if (!std::any_of(std::begin(ids), std::end(ids), [&](TCSSProperty id) { return IsSet(id) || FOwnPropSet.test(id); }))
    return m;
  if (GetTransitionMeasure(cspBorderWidth, m) || GetTransitionMeasure(sideWidth[Side], m)) return m;
  for (PCSSValue v : FProps) {
    const TCSSProperty id = idOf(v);
    if (v->Inherit && (id == cspBorderWidth || id == sideWidth[Side] || id == sideShorthand[Side] || id == cspBorder)) {
      const TBaseElementStyle* parent = parentStyle();
      return parent ? parent->GetBorderWidth(Side) : m;
    }
    if (id == cspBorderWidth || id == sideWidth[Side]) {
      int px;
      // The width words are tested before the compiled measure is used, because as general lengths
      // they have other values: "thick" is 5 pixels here and not 3.
      if (!v->Tokens.empty() && lineWidthKeyword(v->Tokens.front(), px))
        m.SetPixels(float(px));
      else
        copyMeasure(v->Measure, m);
      return m;
    }
    if (id != sideShorthand[Side] && id != cspBorder) continue;
    TCSSTokenSequence seq;
    seq.Init(v->Tokens);
    for (; seq.T; seq.Next()) {
      const TCSSToken& t = *seq.T;
      int px;
      if (t.CType == ctIdent) {
        // The width stays ungiven after "none". That does no harm in BorderSideWidth, since
        // GetBorderStyle finds the same word and the width becomes 0.
        if (SameTextAscii(t.Name, u"none")) return m;
        if (lineWidthKeyword(t, px)) {
          m.SetPixels(float(px));
          return m;
        }
      } else if (t.CType == ctNumber || t.CType == ctDimension) {
        m.Decode(seq);
        return m;
      }
    }
    return m;
  }
  return m;
}

TMeasure TBaseElementStyle::BorderSideWidth(int Side) const {
  TMeasure m = GetBorderWidth(Side);
  const TLineStyle ls = GetBorderStyle(Side);
  // A side without a visible style has no width whatever was declared, so "5px none" gives 0. A
  // visible style without a length gets 3 pixels, so "border: solid" gives 3.
  if (ls == lsNone || ls == lsHidden)
    m.SetPixels(0);
  else if (!m.Has(mfNotAuto))
    m.SetPixels(3);
  return m;
}

float TBaseElementStyle::BorderSideWidthPx(int Side) const {
  if (!(GeneralProps & GeneralBit(cgBorder))) return 0;
  // With no property declared that could give the side a style, the answer is 0 before any scan.
  // The border that table layout alone gives a cell is therefore not reported here.
  if (!IsSet(cspBorder) && !IsSet(cspBorderStyle) && !IsSet(sideStyle[Side]) && !IsSet(sideShorthand[Side])) return 0;
  const TLineStyle ls = GetBorderStyle(Side);
  if (ls == lsNone || ls == lsHidden) return 0;
  TMeasure m = GetBorderWidth(Side);
  return m.Has(mfNotAuto) ? m.ToPixels() : 3.0f;
}

bool TBaseElementStyle::BorderOneStyle() const {
  if (!(GeneralProps & GeneralBit(cgBorder))) return true;
  const TLineStyle style = GetBorderStyle(0);
  const float width = BorderSideWidthPx(0);
  for (int side = 1; side < 4; ++side)
    if (GetBorderStyle(side) != style || BorderSideWidthPx(side) != width) return false;
  // Compared even when no colour property is set: side shorthands such as
  // "border-top" carry their own colours.
  const uint32_t color = GetBorderColor(0);
  for (int side = 1; side < 4; ++side)
    if (GetBorderColor(side) != color) return false;
  return true;
}

bool TBaseElementStyle::BorderPresent() const {
  if (!(GeneralProps & GeneralBit(cgBorder))) return false;
  // A corner radius alone counts as a border, even when no side has a style.
  if (IsSet(cspBorderRadius)) return true;
  for (int side = 0; side < 4; ++side)
    if (GetBorderStyle(side) != lsNone) return true;
  return false;
}

uint32_t TBaseElementStyle::OutlineColor() const {
  if (!IsSet(cspOutline) && !IsSet(cspOutlineColor)) return 0;
  uint32_t c;
  if (GetTransitionColor(cspOutlineColor, c)) return c;
  uint32_t result = FElement ? FElement->DefaultBorderColor() : 0;
  for (PCSSValue v : FProps) {
    if (v->Tokens.empty()) continue;
    if (idOf(v) == cspOutlineColor) return readColor(v);
    if (idOf(v) != cspOutline) continue;
    TCSSTokenSequence seq;
    initValueSequence(seq, *v);
    for (; seq.T; seq.Next()) {
      TLineStyle ls;
      if ((seq.T->CType == ctIdent && !lineStyleKeyword(*seq.T, ls)) || seq.T->CType == ctHash ||
          seq.T->CType == ctFunction) {
        uint32_t color = 0;
        // A token that gives no colour, or the value 0, does not end the scan: a later token of
        // the shorthand may still hold the colour. If none does, the node's default is the answer.
        if (seq.ReadColor(color) && color != 0) return color;
      }
    }
    return result;
  }
  return result;
}

TLineStyle TBaseElementStyle::OutlineStyle() const {
  if (!IsSet(cspOutline) && !IsSet(cspOutlineStyle)) return lsNone;
  for (PCSSValue v : FProps) {
    if (v->Tokens.empty()) continue;
    if (idOf(v) == cspOutlineStyle) return TLineStyle(v->Tokens.front().Color);
    if (idOf(v) != cspOutline) continue;
    for (const TCSSToken& t : v->Tokens) {
      TLineStyle ls;
      if (lineStyleKeyword(t, ls)) return ls;
    }
    return lsNone;
  }
  return lsNone;
}

float TBaseElementStyle::OutlineWidthPx() const {
  if (!IsSet(cspOutline) && !IsSet(cspOutlineWidth)) return 0;
  float value;
  if (GetTransitionValue(cspOutlineWidth, value)) return value;
  for (PCSSValue v : FProps) {
    if (idOf(v) == cspOutlineWidth) {
      int px;
      if (!v->Tokens.empty() && lineWidthKeyword(v->Tokens.front(), px)) return float(px);
      // Copied so that the style can be set without touching the declaration. No base is set,
      // since an outline width is not a percentage.
      TMeasure m = v->Measure;
      m.Style = this;
      return m.ToPixels();
    }
    if (idOf(v) != cspOutline) continue;
    TCSSTokenSequence seq;
    seq.Init(v->Tokens);
    for (; seq.T; seq.Next()) {
      const TCSSToken& t = *seq.T;
      int px;
      if (t.CType == ctIdent) {
        if (SameTextAscii(t.Name, u"none")) return 0;
        if (lineWidthKeyword(t, px)) return float(px);
      } else if (t.CType == ctNumber || t.CType == ctDimension) {
        TMeasure m;
        m.Init(this);
        m.Decode(seq);
        return m.ToPixels();
      }
    }
    return 0;
  }
  return 0;
}

// ---- corner radii ----

// A percentage radius is a share of the border box, not of the content box:
// border-radius 50% on a padded square is a circle. M (its base the inner
// width or height, Vertical choosing which) becomes that share in pixels.
void TBaseElementStyle::radiusOfBorderBox(TMeasure& M, bool Vertical) const {
  if (M.FMUnit != muPercent || M.Calc || !M.Parent || !FElement) return;
  // With an inner width of 100 and 10 of padding on each side, the edges add 20 and the base is
  // 120, so 50% gives 60 pixels. At a zoom of 2 the result is divided and becomes 30. A zoom of 0
  // or less counts as 1, which keeps the division defined.
  const float base = *M.Parent + FElement->BorderBoxEdges(Vertical);
  const float zoom = MeasureZoom() > 0 ? MeasureZoom() : 1.0f;
  const float px = M.FValue / 100 * base / zoom;
  // An infinite or NaN base leaves M as the percentage it was, so that such a size does not become
  // a fixed pixel radius.
  if (std::isfinite(px)) M.SetPixels(px);
}

void TBaseElementStyle::cornerRadius(TCSSProperty Corner, int Corner4, TMeasure& RX, TMeasure& RY) const {
  RX = initialMeasure(this, MeasureFlags(mfNotAuto, mfInitial));
  RY = RX;
  if (!IsSet(Corner) && !IsSet(cspBorderRadius)) return;
  RX.Parent = ownW();
  RY.Parent = ownH();
  if (GetTransitionMeasure(cspBorderRadius, RX) || GetTransitionMeasure(Corner, RX)) {
    // The percentage is settled before the copy, so RY receives the same pixel length as RX and
    // not a percentage that would be taken of another side.
    radiusOfBorderBox(RX, false);
    RY.Assign(RX);
    return;
  }
  for (PCSSValue v : FProps) {
    if (idOf(v) == Corner) {
      decodeAt(v, 0, RX);
      radiusOfBorderBox(RX, false);
      RY.Assign(RX);
      return;
    }
    if (idOf(v) != cspBorderRadius) continue;
    const size_t n = v->Tokens.size();
    // In "10px / 20px" the second token is the slash, not the radius of another corner, so the
    // value before the slash serves all four corners.
    const bool secondUsable = n >= 2 && v->Tokens[1].CType != ctSlash;
    size_t index = 0;
    switch (Corner4) {
      case 1: index = secondUsable ? 1 : 0; break;                 // top right
      case 3: index = n >= 4 ? 3 : secondUsable ? 1 : 0; break;    // bottom left
      case 2: index = n >= 4 ? 2 : 0; break;                       // bottom right
      default: break;
    }
    decodeAt(v, index, RX);
    radiusOfBorderBox(RX, false);
    RY.Assign(RX);
    return;
  }
}

void TBaseElementStyle::BorderTopLeftRadius(TMeasure& RX, TMeasure& RY) const {
  cornerRadius(cspBorderTopLeftradius, 0, RX, RY);
}
void TBaseElementStyle::BorderTopRightRadius(TMeasure& RX, TMeasure& RY) const {
  cornerRadius(cspBorderTopRightRadius, 1, RX, RY);
}
void TBaseElementStyle::BorderBottomRightRadius(TMeasure& RX, TMeasure& RY) const {
  cornerRadius(cspBorderBottomRightRadius, 2, RX, RY);
}
void TBaseElementStyle::BorderBottomLeftRadius(TMeasure& RX, TMeasure& RY) const {
  cornerRadius(cspBorderBottomLeftRadius, 3, RX, RY);
}

void TBaseElementStyle::BorderRadius(TMeasure& RX, TMeasure& RY) const {
  RX = initialMeasure(this, MeasureFlags(mfNotAuto, mfInitial));
  RY = RX;
  if (!IsSet(cspBorderRadius) && !IsSet(cspBorderTopLeftradius)) return;
  const float* w = ownW();
  const float* h = ownH();
  // Percentages take the larger side of the border box.
  const bool wider = !w || !h || *w + (FElement ? FElement->BorderBoxEdges(false) : 0.0f) >=
                                     *h + (FElement ? FElement->BorderBoxEdges(true) : 0.0f);
  // With both sizes known the longer side of the border box is the base, with one known that one.
  // A border box of 200 by 100 and a radius of 10% give 20 pixels both across and down.
  const bool vertical = w && h ? !wider : !w;
  RX.Parent = RY.Parent = vertical ? h : w;
  if (GetTransitionMeasure(cspBorderRadius, RX) || GetTransitionMeasure(cspBorderTopLeftradius, RX)) {
    radiusOfBorderBox(RX, vertical);
    RY.Assign(RX);
    return;
  }
  for (PCSSValue v : FProps) {
    if (idOf(v) != cspBorderRadius && idOf(v) != cspBorderTopLeftradius) continue;
    decodeAt(v, 0, RX);
    radiusOfBorderBox(RX, vertical);
    // "10px / 20px" has the slash as its second token, so RX is 10 and RY is 20. In any other
    // form, and for the property of the corner itself, one radius serves both directions.
    if (idOf(v) == cspBorderRadius && v->Tokens.size() >= 3 && v->Tokens[1].CType == ctSlash) {
      decodeAt(v, 2, RY);
      radiusOfBorderBox(RY, vertical);
    } else {
      RY.Assign(RX);
    }
    return;
  }
}

bool TBaseElementStyle::anyRadiusSet() const {
  return IsSet(cspBorderRadius) || IsSet(cspBorderTopLeftradius) || IsSet(cspBorderTopRightRadius) ||
         IsSet(cspBorderBottomLeftRadius) || IsSet(cspBorderBottomRightRadius);
}

bool TBaseElementStyle::BorderOneRadius(int32_t RX, int32_t RY) const {
  // Without any radius declared every corner is square, so only a question for 0 and 0 is answered
  // with true, and no corner has to be worked out.
  if (!anyRadiusSet()) return RX == 0 && RY == 0;
  TMeasure x, y;
  for (auto corner : cornerAccessors) {
    (this->*corner)(x, y);
    // The radii are compared after rounding, so a corner of 3.6 pixels matches a question for 4.
    if (std::lround(x.ToPixels()) != RX || std::lround(y.ToPixels()) != RY) return false;
  }
  return true;
}

void TBaseElementStyle::MaxBorderRadiusXY(float& RX, float& RY) const {
  RX = RY = 0;
  if (!anyRadiusSet()) return;
  TMeasure x, y;
  // The two maxima are taken apart from each other, so RX and RY may come from different corners.
  for (auto corner : cornerAccessors) {
    (this->*corner)(x, y);
    RX = std::max(RX, x.ToPixels());
    RY = std::max(RY, y.ToPixels());
  }
}

int32_t TBaseElementStyle::MaxBorderRadius() const {
  float rx, ry;
  MaxBorderRadiusXY(rx, ry);
  // A half rounds to the even neighbour here in the default mode, but away from zero in
  // BorderOneRadius: 2.5 gives 2 here and 3 there.
  return int32_t(std::nearbyint(std::max(rx, ry)));
}

// ---- records ----

TElementShadow TBaseElementStyle::BoxShadow() const {
  TElementShadow s;
  // The measures are bound to the style before the early return, so that an undeclared shadow too
  // can be asked for its lengths.
  s.X.Init(this);
  s.Y.Init(this);
  s.Blur.Init(this);
  if (!IsSet(cspBoxShadow)) return s;
  s.X.Parent = s.Y.Parent = ownW();
  if (PCSSValue v = FindOwnProp(cspBoxShadow)) {
    TCSSTokenSequence seq;
    initValueSequence(seq, *v);
    s.ParseBoxShadow(seq);
  }
  return s;
}

TElementShadow TBaseElementStyle::TextShadow() const {
  TElementShadow s;
  s.X.Init(this);
  s.Y.Init(this);
  s.Blur.Init(this);
  // The declaration may be an ancestor's, but it is parsed anew for this style: currentColor is
  // this element's text colour, and its lengths are bound to this style.
  if (PCSSValue v = FindProp(cspTextShadow, true)) {
    s.X.Parent = s.Y.Parent = ownW();
    TCSSTokenSequence seq;
    initValueSequence(seq, *v);
    s.ParseTextShadow(seq);
  }
  return s;
}

TCSSColumnRule TBaseElementStyle::ColumnRule() const {
  TCSSColumnRule r;
  r.Width = initialMeasure(this, MeasureFlags(mfInitial));
  PCSSValue v = IsSet(cspColumnRule) ? FindOwnProp(cspColumnRule) : nullptr;
  if (!v) return r;
  r.Width.Parent = ownW();
  TCSSTokenSequence seq;
  initValueSequence(seq, *v);
  // The parts may stand in any order, as each token is assigned by its kind: "1px solid #f00" sets
  // the width, then the style, then the colour. A later token of the same kind replaces an earlier
  // one.
  for (; seq.T; seq.Next()) {
    const TCSSToken& t = *seq.T;
    TLineStyle ls;
    // Only the first entry of a comma-separated list is used.
    if (t.CType == ctComma) break;
    if (t.CType == ctIdent) {
      if (lineStyleKeyword(t, ls))
        r.Style = ls;
      else if (SameTextAscii(t.Name, u"thin") || SameTextAscii(t.Name, u"thick"))
        r.Width.Decode(seq);
      else
        seq.ReadColor(r.Color);
    } else if (t.CType == ctHash || t.CType == ctFunction) {
      seq.ReadColor(r.Color);
    } else if (isDimensional(t)) {
      r.Width.Decode(seq);
    }
  }
  return r;
}

PCSSValue TBaseElementStyle::BoxReflect() const { return IsSet(cspBoxReflect) ? FindOwnProp(cspBoxReflect) : nullptr; }
PCSSValue TBaseElementStyle::Filter() const { return FindOwnProp(cspFilter); }
PCSSValue TBaseElementStyle::TabStops() const { return IsSet(cspTabStops) ? FindOwnProp(cspTabStops) : nullptr; }

// ---- font ----

TMeasure TBaseElementStyle::FontSize() const {
  const TBaseElementStyle* parent = parentStyle();
  // A relative font size refers to the parent's font, not to the one being worked out. With a
  // parent at 20 pixels, both "1.5em" and "150%" give 30. The parent's IntFontSize must be set
  // before this is called, as its node does after each load.
  const TBaseElementStyle* owner = parent ? parent : this;
  TMeasure m = initialMeasure(this, MeasureFlags(mfInitial));
  if (IsSet(cspFontSize) || IsSet(cspFont)) {
    m.Style = owner;
    m.Parent = parent ? &owner->IntFontSize : &RootBaseFontSize;
    // rem is the root's size whoever declared it, and an em at the root is
    // of the base size, not of the size it sets.
    auto settle = [&] {
      if (m.FMUnit == muREM && parent) m.Style = this;
      // At the root owner is this style itself, so an em left as it is would be taken of the size
      // it defines. With a base of 16, "2em" becomes 32 pixels at once and stays so in later
      // passes.
      if (m.FMUnit == muEM && !parent && !m.Calc) {
        m.FValue *= RootBaseFontSize;
        m.FMUnit = muPX;
      }
    };
    for (PCSSValue v : FProps) {
      if (idOf(v) == cspFontSize) {
        // Asks the parent for its font size in place of copying a measure that holds no length. At
        // the root there is no one to ask, and the compiled measure is used.
        if (v->Inherit && parent) return parent->FontSize();
        copyMeasure(v->Measure, m);
        settle();
        return m;
      }
      if (idOf(v) != cspFont) continue;
      for (size_t i = 0; i < v->Tokens.size(); ++i) {
        const TCSSToken& t = v->Tokens[i];
        // What follows the slash is the line height, which must not be taken for the size. A
        // "font" without a length before it is passed over and the scan goes on to lighter
        // declarations.
        if (t.CType == ctSlash) break;
        if (isDimensional(t)) {
          decodeAt(v, i, m);
          settle();
          return m;
        }
      }
    }
    // No declaration gave a length, so the style and base set above are dropped again and the
    // undeclared case below starts afresh.
    m = initialMeasure(this, MeasureFlags(mfInitial));
  }
  m.Flags = MeasureFlags(mfNotAuto);
  // An undeclared size is the parent's size, handed down as finished pixels, so a relative size
  // further up is not applied a second time.
  m.FValue = owner->IntFontSize;
  m.FMUnit = muPX;
  return m;
}

TMeasure TBaseElementStyle::LineHeight() const {
  const bool quirks = FElement && FElement->IsQuirksMode();
  TMeasure m = initialMeasure(this, MeasureFlags(mfInitial));
  m.Parent = &IntFontSize;
  auto floorUnitless = [&](TMeasure& x, bool onlyInline) {
    // Outside quirks mode a unitless factor below 1.2 is raised to it. From "line-height" that
    // holds for inline elements only, so a factor of 1 stays 1 on a block; from the "font"
    // shorthand it holds for any display.
    if (!quirks && x.FMUnit == muNone && x.FValue < 1.2f && (!onlyInline || fDisplay == dsInline)) x.FValue = 1.2f;
  };
  // A percentage or an em length is a length from the element that
  // declares it: descendants inherit that length, not the factor.
  auto fromDeclarer = [&](TMeasure& x, const TBaseElementStyle* declarer) {
    // A declarer with a font of 20 pixels and "150%" gives 30, and a descendant with a font of 10
    // gets 30 as well. A unitless 1.5 is left alone and gives that descendant 15.
    if (declarer == this) return;
    if (x.FMUnit == muPercent) x.Parent = &declarer->IntFontSize;
    else if (x.FMUnit == muEM) x.Style = declarer;
  };
  bool leftInline = false;
  for (const TBaseElementStyle* s = this; s; s = s->parentStyle()) {
    if (s->IsSet(cspLineHeight) || s->IsSet(cspFont)) {
      for (PCSSValue v : s->FProps) {
        if (idOf(v) == cspLineHeight) {
          if (v->Measure.Has(mfInherit)) continue;
          copyMeasure(v->Measure, m);
          // Exactly these two flags mark "normal", which is compiled without a usable factor and
          // stands for 1.2.
          if (m.Flags == MeasureFlags(mfNotAuto, mfInitial)) m.FValue = 1.2f;
          floorUnitless(m, true);
          fromDeclarer(m, s);
          return m;
        }
        if (idOf(v) != cspFont) continue;
        size_t slash = 0;
        while (slash < v->Tokens.size() && v->Tokens[slash].CType != ctSlash) ++slash;
        // Without a slash the index equals the number of tokens, so one test catches both a
        // missing slash and a slash with nothing behind it.
        if (slash + 1 >= v->Tokens.size()) continue;
        const TCSSToken& t = v->Tokens[slash + 1];
        decodeAt(v, slash + 1, m);
        // In "12px/1.5" the number behind the slash is a factor of the font size. Decoded as a
        // general length it could carry another unit, so the unit is cleared.
        if (t.CType != ctPercentage && t.CType != ctDimension && !m.Has(mfInherit)) m.FMUnit = muNone;
        if (m.Has(mfInherit) && !s->parentStyle()) m.Include(mfInitial);
        floorUnitless(m, false);
        fromDeclarer(m, s);
        return m;
      }
    }
    // In quirks mode an inline element looks only a little way up. The nearest ancestor that is
    // not inline sets leftInline after its declarations were read, and the break comes one style
    // later, again after the reading. For a span in a p in a div in a body, the body's line height
    // is not reached.
    if (quirks && fDisplay == dsInline) {
      if (leftInline) break;
      if (s != this && s->fDisplay != dsInline) leftInline = true;
    }
  }
  m = initialMeasure(this, MeasureFlags(mfInitial));
  m.Parent = &IntFontSize;
  m.FValue = 1.2f;
  m.FMUnit = muNone;
  return m;
}

// ---- paging and misc ----

int32_t TBaseElementStyle::Page() const {
  PCSSValue v = IsSet(cspPage) ? FindOwnProp(cspPage) : nullptr;
  if (!v || v->Tokens.empty()) return 0;
  const TCSSToken& t = v->Tokens.front();
  // Named pages are answered as fixed codes that consumers compare with, and 0 means that no page
  // was given or that the value is unusable.
  if (SameTextAscii(t.Name, u"first")) return 1;
  if (SameTextAscii(t.Name, u"last")) return -9991;
  if (SameTextAscii(t.Name, u"last-")) return -9994;
  if (SameTextAscii(t.Name, u"odd")) return -9992;
  if (SameTextAscii(t.Name, u"even")) return -9993;
  // The bound keeps the cast defined, as an int32_t ends a little above 2.1e9. Fractions are
  // refused, and so is NaN, which compares unequal to its own floor.
  if (t.CType != ctNumber || t.AsFloat != std::floor(t.AsFloat) || std::fabs(t.AsFloat) > 2e9f) return 0;
  const int32_t n = int32_t(t.AsFloat);
  // A number that stands alone is returned as it is; with any token behind it the sign is turned,
  // so 3 becomes -3.
  return v->Tokens.size() == 1 ? n : -n;
}

String TBaseElementStyle::PageSize() const {
  String result;
  if (PCSSValue v = IsSet(cspSize) ? FindOwnProp(cspSize) : nullptr)
    for (const TCSSToken& t : v->Tokens) {
      if (!result.empty()) result += u' ';
      result += t.Name;
    }
  return result;
}

String TBaseElementStyle::RunningBlock() const {
  PCSSValue v = IsSet(cspPosition) ? FindOwnProp(cspPosition) : nullptr;
  // The name is the third token of the declaration. A plain keyword such as "fixed" has fewer
  // tokens and gives an empty string.
  return v && v->Tokens.size() > 2 ? v->Tokens[2].Name : String();
}

void TBaseElementStyle::GetTransform(TTransform& T, bool UseTransitions) const {
  T.Style = this;
  // The caller may hand in a transform used before, so it is emptied first, and the origin is set
  // to the centre, which is its initial value in CSS.
  T.Clear();
  T.OriginX.Flags = T.OriginY.Flags = MeasureFlags(mfNotAuto, mfCenter);
  if (!IsSet(cspTransform) && !(UseTransitions && Transitions)) return;
  if (PCSSValue v = IsSet(cspTransform) ? FindOwnProp(cspTransform) : nullptr) {
    TCSSTokenSequence seq;
    seq.Init(v->Tokens);
    T.Parse(seq);
  }
  if (PCSSValue v = IsSet(cspTransformOrigin) ? FindOwnProp(cspTransformOrigin) : nullptr) {
    TCSSTokenSequence seq;
    seq.Init(v->Tokens);
    T.ParseOrigin(seq);
  }
  if (!UseTransitions || !Transitions) return;
  // This must come after the parsing: a running transition replaces the declared part, and parsing
  // later would undo it. An inactive transition leaves the declared part as it is.
  for (const auto& [name, tr] : *Transitions) {
    if (!tr->Active) continue;
    const float value = tr->CurrentValue;
    TMeasure* part = name == u"transform.x"    ? T.TranslateX(true)
                     : name == u"transform.y"  ? T.TranslateY(true)
                     : name == u"transform.r"  ? T.Rotate(true)
                     : name == u"transform.sx" ? T.ScaleX(true)
                     : name == u"transform.sy" ? T.ScaleY(true)
                     : name == u"transform.rx" ? T.RotateX(true)
                                               : nullptr;
    // The map holds the transitions of other properties as well; those name no part of a
    // transform.
    if (!part) continue;
    // The two translations are lengths and run in pixels. The rotations and scales are plain
    // numbers, which must not be marked as pixels.
    if (name == u"transform.x" || name == u"transform.y")
      part->SetPixels(value);
    else
      part->SetValue(value);
  }
}

bool TBaseElementStyle::HasTransform() const {
  if (IsSet(cspTransform)) return true;
  // An active transition is enough without any declared transform, as GetTransform with
  // UseTransitions can build one from it alone.
  if (Transitions)
    for (const auto& [name, tr] : *Transitions)
      if (name.starts_with(u"transform") && tr->Active) return true;
  return false;
}

TRect TBaseElementStyle::ScaleRect(const TRect& R) const {
  const double scale = FElement ? FElement->DeviceScale() : 1.0;
  // Each edge is scaled and rounded by itself, not the width and height, so that rectangles which
  // touch still touch afterwards. At a scale of 1.25 an edge at 10 becomes 13 for the box on
  // either side of it.
  auto s = [&](int x) { return int(std::lround(x * scale)); };
  return TRect(s(R.Left), s(R.Top), s(R.Right), s(R.Bottom));
}

}  // namespace ht
