#pragma once
// Layout's view of a node's computed style, as plain values. The computed
// style's header and the drawing surface's headers each declare their own
// font-style set, so layout code that measures text reads style only here.
#include "css/css_keywords.h"
#include "css/styled_node.h"

namespace ht {
class TBaseElementStyle;
class TElement;
class THtFont;
struct TMeasure;
}

namespace ht {

// The node's computed style as layout reads it; null for a node without
// one (a text, or an element not yet styled).
const TBaseElementStyle* BaseStyleOf(const TStyledHTMLNode* N);

inline TDisplayStyle DisplayOf(const TStyledHTMLNode* N) {
  return N && N->Style() ? N->Style()->Display() : dsInline;
}

inline bool IsInlineLevelDisplay(TDisplayStyle d) {
  return d == dsInline || d == dsInlineBlock || d == dsInlineFlex || d == dsInlineTable;
}

inline bool IsBlockLevelDisplay(TDisplayStyle d) {
  return d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsListItem || d == dsFlex;
}

// The node's own float is set and not none (footnotes included).
inline bool IsFloated(const TStyledHTMLNode* N) { return N && N->Style() && N->Style()->Float() != fNone; }

// Computed values; the defaults of a node without a computed style.
TWhiteSpace WhiteSpaceOf(const TStyledHTMLNode* N);         // wsNormal
TCSSWordBreak WordBreakOf(const TStyledHTMLNode* N);        // wbNormal
TCSSFlexDirection FlexDirectionOf(const TStyledHTMLNode* N);  // fdRow
TCSSFlexWrap FlexWrapOf(const TStyledHTMLNode* N);            // fwNowrap
float FlexGrowOf(const TStyledHTMLNode* N);                   // 0
float FlexShrinkOf(const TStyledHTMLNode* N);                 // 1
TMeasure FlexBasisOf(const TStyledHTMLNode* N);               // auto
// Whether a box of this display lays its children out as flex items:
// flex, and inline-flex, the same container standing on a line.
inline bool IsFlexContainerDisplay(TDisplayStyle d) { return d == dsFlex || d == dsInlineFlex; }
// text-indent in whole pixels, plus room for a marker drawn inside the
// first line of a list item. Percent tells a percentage, a share of the
// box's own content width: only right once that width is settled.
int TextIndentOf(const TStyledHTMLNode* N, bool* Percent = nullptr);
// The width when set (not auto), in pixels; Percent tells a percentage.
// A percentage is a share of Base when given, else of the container's width.
bool SetWidthOf(const TStyledHTMLNode* N, float& Px, bool* Percent = nullptr, const float* Base = nullptr);
// The line height in whole pixels when set (neither auto nor initial).
bool SetLineHeightOf(const TStyledHTMLNode* N, int& Px);
int TabIntervalOf(const TStyledHTMLNode* N);
// The max-width in pixels when set and neither auto nor a percentage.
bool FixedMaxWidthOf(const TStyledHTMLNode* N, float& Px);
// The min-width in pixels when set and not a percentage.
bool FixedMinWidthOf(const TStyledHTMLNode* N, float& Px);
// box-sizing; content-box without a style.
TBoxSizing BoxSizingOf(const TStyledHTMLNode* N);
// What box-sizing counts in a height beyond the content box: paddings and
// borders under border-box, paddings under padding-box, else 0. Heights and
// their min and max limits hold that box.
float SizingEdgesY(const TStyledHTMLNode* N);
// The height when set (not auto), in pixels; Percent tells a percentage
// (of Base when given).
bool SetHeightOf(const TStyledHTMLNode* N, float& Px, bool* Percent = nullptr, const float* Base = nullptr);
// An inset (0 top, 1 right, 2 bottom, 3 left) in pixels when set; a
// percentage of Base when given.
bool SetInsetOf(const TStyledHTMLNode* N, int Side, float& Px, const float* Base = nullptr);
bool HasTabStops(const TStyledHTMLNode* N);
// max-width / max-height in pixels when set (not auto), whatever the unit.
bool SetMaxWidthOf(const TStyledHTMLNode* N, float& Px);
bool SetMaxHeightOf(const TStyledHTMLNode* N, float& Px);
// The style's zoom; 1 without a style.
float ZoomOf(const TStyledHTMLNode* N);

// What a text element reads of its (shared) style to measure runs. Each
// of these walks the inherited properties up the tree, so it is read once
// per style pass, and nothing else is read with it.
struct TTextValues {
  float WordSpacing = 0, LetterSpacing = 0;
  bool RTL = false;
  TCSSTextOverflow Overflow = toClip;
  TCSSWritingMode WritingMode = wmHorizontalTB;
  TCSSTextDecorationStyle DecorationStyle = tsSolid;
};
// False for a node without a computed style (V keeps its defaults).
bool TextValuesOf(const TStyledHTMLNode* N, TTextValues& V);
// Single values, for the passes that need one of them.
TVAlign VAlignOf(const TStyledHTMLNode* N);         // vaBaseLine
TCSSTextTransform TextTransformOf(const TStyledHTMLNode* N);  // cttNone
float FontSizePxOf(const TStyledHTMLNode* N);       // finite, never negative
bool RelativeFontOf(const TStyledHTMLNode* N);
// The font of the node's style from the document's collection; null
// without a style, a document or a usable size.
THtFont* StyleFontOf(const TStyledHTMLNode* N);
// The same for the passes over every box: kept on the element until its
// next style pass, except for a relative font size (asked again each time,
// as a text does).
THtFont* LayoutFontOf(TElement* E);
// The used line height of text: auto, inherit and initial give the font's
// line height, a number multiplies it, a length is rounded to pixels; never
// below the font's line height.
float TextLineHeightOf(const TStyledHTMLNode* N, float FontLineHeight);
float TextLineHeightOf(const TElement* E, float FontLineHeight);
// The line-height of the element's style as the style gives it (unresolved);
// false without a style. Read again only once a style, a child list, the
// element's display or the quirks mode changed.
bool LayoutLineHeightOf(const TElement* E, TMeasure& M);
// The text-align of the element's style (start without one). Read again
// only once a style, a child list, the element's default alignment or its
// direction changed.
THAlign LayoutTextAlignOf(const TElement* E);

}  // namespace ht
