#pragma once
// What the form-control elements share: reading attributes as integers,
// style values read through the
// computed style, and the scene scale of a document's surface.
#include <cstdint>

#include "css/css_selector.h"
#include "platform/rtl/date_text.h"
#include "platform/rtl/geometry.h"
#include "platform/rtl/string.h"

namespace ht {

class TElement;
class TBaseInputElement;
class THtDocument;
class TElementStyle;
struct THtDrawInfo;

// A whole decimal number (blanks around it, an optional sign, digits
// only) that fits an int; false for anything else.
bool TryStrToInt(StringView Text, int& Value);

// The surface's scene scale, 1 when there is none or it is unusable.
float SceneScaleOf(const THtDocument* Doc);
// Round(X x scene scale), halves to even, kept within the controls' range.
int ScaleToDevice(const THtDocument* Doc, float X);
// The computed font size in whole pixels.
int FontSizeInPixels(const TElement* E);
// Whether the element's pseudo-class set holds PClass.
bool HasPseudoClass(const TElement* E, TCSSPseudoClass PClass);
// Where a control's value is printed: its content box at the origin DI
// draws it at, one pixel in from the frame.
TRectF PrintedValueRect(TElement& E, const THtDrawInfo& DI);
// The baseline of a line of the control's font centred in its content box,
// as a field or a drop-down shows its text: its distance below the border
// box's top. False when the element has no font.
bool CentredTextBaseline(const TElement& E, float& Ascent);
// The platform's RGB colour (red in the low byte) of an ARGB colour.
uint32_t ToPlatformColor(uint32_t ARGB);

// Whether a box the page paints after E (a fixed backdrop, a modal, a
// drop-down) lies over part of R, E's control in viewport pixels: what
// the hit test finds topmost at points across R, above E, that paints
// something there. Points outside the view are not asked.
bool CoveredByLaterBoxes(TElement& E, const TRect& R);
// CoveredByLaterBoxes into E's FControlCovered; a change repaints R in the
// frame being painted, where the picture comes or goes.
bool UpdateControlCovered(TBaseInputElement& E, const TRect& R);
// The ground of a field whose frame is the page's border (its widget drawn
// without one): the widget's white fills the padding box too, as the
// field's ground does in a browser, rather than the page showing in a
// ring between the border and the widget. Nothing when the page sets a
// background (the box's own background is painted then).
void FillFramelessGround(TElement& E, const THtDrawInfo& DI, bool Frameless);
// A covered control's picture in the page, where its hidden widget stood:
// the widget's ground and frame over the content box, and Text in it.
void DrawControlPicture(TElement& E, const THtDrawInfo& DI, const String& Text, uint32_t Ground, bool Frame);

// Lists E, which just made its hosted control, for the placing pass before
// each paint, and tells the tables around it that the pass must go into
// them: a table laid out in part (one cell) would not look for it.
void NoteHostedControl(TElement* E);

}  // namespace ht
