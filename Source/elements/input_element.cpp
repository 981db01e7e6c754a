// The input element's model: its kind from the "type" attribute, its own
// drawing of check boxes, radios and buttons, the checked state with radio
// groups, pointer handling, the value accessors and the change event.
#include "elements/input_element.h"

#include <cmath>

#include "canvas/canvas.h"
#include "canvas/font.h"
#include "css/style_maps.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "elements/form_support.h"
#include "layout/layout_style.h"
#include "markup/attributes.h"
#include "platform/rtl/numeric.h"

namespace ht {

// Sorts an input into one of four kinds and lets that kind decide how styling, layout, painting
// and pointer releases work. ParseAttribute sets the kind, CalcStyle and CalcBoxes then create and
// update the native editor of a text field, and DrawInnerElements paints whatever the editor does
// not show itself. Edits and checked-state changes meet in ControlChange, which raises the event,
// restyles and repaints. Once a text field has an editor, the editor holds the live value; the
// value attribute is the source before that and is written back after each edit.
const THtNodeClass TInputElement::ClassType{"TInputElement", &TBaseInputElement::ClassType,
                                            CreateInstance<TInputElement, THtNode>};

namespace {

// The kinds painted from element state on the surface; itText is left out because its native
// editor paints itself.
bool isOwnDrawn(TInputType T) { return T == itCheck || T == itRadio || T == itButton; }

}  // namespace

TInputElement::~TInputElement() {
  // The editor's notifications must not reach a half-destroyed element.
  if (FControl) {
    // The handlers set in CreateControl capture this, so they are cleared before the control goes:
    // a notification raised while it is destroyed, such as a loss of focus, would otherwise call
    // into this element.
    FControl->OnChange = nullptr;
    FControl->OnEnter = nullptr;
    FControl->OnExit = nullptr;
    FControl->OnMouseMove = nullptr;
  }
  FControl.reset();
}

// The kind is worked out from the type attribute on each call, whichever attribute is being
// parsed, and only then does the parsed attribute itself take effect. The checked branch relies on
// that order, since it looks at the kind just set.
void TInputElement::ParseAttribute(StringView Param, StringView Value) {
  TBaseInputElement::ParseAttribute(Param, Value);
  const String type = AsciiLowerCase(GetAttribute(u"type"));
  if (type == u"check" || type == u"checkbox") {
    InputType = itCheck;
  } else if (type == u"radio") {
    InputType = itRadio;
  } else if (type == u"button" || type == u"submit" || type == u"reset" || type == u"color") {
    InputType = itButton;
    // The caption is rebuilt at each parse, so it follows the value attribute. Without a value,
    // submit and reset get a default word, while button and color stay without a caption.
    String caption = GetAttribute(u"value");
    if (caption.empty() && type == u"submit") caption = u"Submit";
    if (caption.empty() && type == u"reset") caption = u"Reset";
    SetContent(caption);
  } else {
    InputType = itText;
  }
  if (Param == u"checked") {
    // A checked attribute turns anything but a radio into a check box, so an input with checked
    // and no type is drawn as one.
    if (InputType != itRadio) InputType = itCheck;
    IncludeFlag(efChecked);
    SetPseudoClass(pcChecked, true, false);
  } else if (Param == u"disabled") {
    FDisabled = true;
  } else if (Param == u"size") {
    // Only a whole positive number: anything else would be raw CSS.
    int n = 0;
    // The size becomes a width in em: size="20" gives 20em, while "0", "-3" and "20px" add no
    // rule.
    if (TryStrToInt(Value, n) && n > 0) AddVirtualCSS2(u"width", Format(u"%dem", n));
  } else if (Param == u"value") {
    SetValue(Value);
  }
}

void TInputElement::StyleChanged(bool ForceRecalc) {
  TBaseInputElement::StyleChanged(ForceRecalc);
  if (isOwnDrawn(InputType) && Document) Document->NeedRepaint = true;
}

// The validity pseudo-classes are set before the cascade runs, so that :valid and :invalid rules
// match in this same pass. The editor is restyled after it, because ApplyControlStyle reads the
// computed style.
bool TInputElement::CalcStyle(TCSSStyleSheet* Styles) {
  if (InputType == itText) {
    // Only a required field with an empty value is invalid; the text itself is not checked in any
    // other way.
    const bool valid = !HasAttribute(u"required") || !GetValue().empty();
    SetPseudoClass(pcValid, valid, false);
    SetPseudoClass(pcInvalid, !valid, false);
  }
  bool result = TBaseInputElement::CalcStyle(Styles);
  if (FControl) ApplyControlStyle();
  // Printed text fields keep a frame.
  const TElementStyle* st = ElementStyleOf(this);
  if (Document && Document->Paged && InputType == itText && st && GetAttribute(u"border") != u"0" &&
      !st->BorderPresent()) {
    // The frame is added as inline style, so the cascade has to run a second time to take it in.
    // The two results are joined so that a change found by either run is reported.
    AddCSS(u"border: solid gray 1px", false, InlineStyleWeight);
    result = TBaseInputElement::CalcStyle(Styles) || result;
  }
  return result;
}

void TInputElement::CalcBoxes(TFlow* Flow) {
  // A replaced element laid out inline is an inline block.
  if (OwnsStyle() && DisplayOf(this) == dsInline) setStyleDisplay(dsInlineBlock);
  // The editor first: its height is the box's height from the first
  // layout on, so the line does not change under it at the next one.
  CreateControl();
  // The base layout comes after CreateControl because GetIntrinsicSize takes the editor's height
  // when there is one. CreateControl returns at once if the editor already exists, so calling it
  // at each layout is harmless.
  TBaseInputElement::CalcBoxes(Flow);
  THtLineBlock* run = FirstRun();
  if (!run) return;
  if (InputType == itText) {
    TElementStyle* st = ElementStyleOf(this);
    THtFont* font = StyleFontOf(this);
    // With a font ascent of 12, a top border of 1 and a top padding of 2, the run's ascent is 12 +
    // 4 - 1 + 2 = 17.
    if (st && font) run->Ascent = font->Ascent + 4 - st->BorderTopWidthPx() + PaddingTop;
  } else if (InputType == itCheck) {
    // A check box rests slightly below the baseline: a run 20 high gets an ascent of 18. Radios
    // keep the ascent the base layout gave them.
    run->Ascent = run->LogicalHeight * 0.9f;
  }
}

bool TInputElement::TextBaseline(float& Ascent) const {
  return (InputType == itText || InputType == itButton) && CentredTextBaseline(*this, Ascent);
}

bool TInputElement::GetIntrinsicSize(float& W, float& H, bool& KeepAspect) {
  if (InputType == itCheck || InputType == itRadio) {
    // A square of 14 pixels, scaled by the zoom and rounded: at zoom 1.5 it is 21 by 21.
    W = H = float(std::lround(14 * ZoomOf(this)));
    KeepAspect = true;
    return true;
  }
  KeepAspect = false;
  W = 150;
  if (InputType == itButton) {
    THtFont* font = StyleFontOf(this);
    const THtCanvasClass* cc = Document ? CanvasClassOrDefault(Document->CanvasClass) : nullptr;
    const String& caption = Content();
    const float text = font && cc && !caption.empty()
                           ? cc->MeasureString(caption, font, THtTextStyle::Default(), 1.0f, 1, int(caption.size()))
                           : 0.0f;
    // The caption's width plus 16 pixels of room, so 40.4 becomes 56. Without a font, canvas class
    // or caption, the button is 16 wide.
    W = float(std::lround(text + 16));
  }
  if (FControl) {
    const TElementStyle* st = ElementStyleOf(this);
    // UpdateScrollBars compares this with the editor's real height and asks for a new layout when
    // they differ, so it must be recorded whenever that height is used here.
    FLaidOutHeight = FControl->Height();
    // The editor measures in device pixels and layout does not: a height of 30 at scale 1.5 gives
    // 20, or 24 when the style has a border.
    H = float(std::lround(float(FControl->Height()) / SceneScaleOf(Document))) + (st && st->BorderPresent() ? 4 : 0);
  } else {
    H = float(FontSizeInPixels(this) + 4);
  }
  return true;
}

namespace {

// A radio or a check box whose style sets another appearance (a page's
// "appearance: none" to draw its own box) is drawn like any element: its
// background, its border and its content, never the platform's glyph.
bool drawnAsElement(TInputType Type, const TElementStyle* St) {
  // The appearance counts only when the style sets it; otherwise the platform's glyph is used.
  if (!St || !St->IsSet(cspAppearance)) return false;
  if (Type == itRadio) return St->Appearance() != caRadio;
  return Type == itCheck && St->Appearance() != caCheckbox;
}

}  // namespace

void TInputElement::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  TElementStyle* st = ElementStyleOf(this);
  if (drawnAsElement(InputType, st)) {
    TBaseInputElement::DrawInnerElements(Flow, DI);
    return;
  }
  // Painting runs once per z-index layer, and the element draws its content only in its own layer.
  if (!st || !Document || !Document->Surface || DI.ZIndex != st->ZIndex) return;
  THtCanvas& g = *Document->Surface;
  THtTextStyle ts;
  ts.Reset();
  ts.RTL = st->Direction() == cdRTL;
  ts.Color = st->TextColor();
  TRectF r = Rects(0);
  r.Left += DI.CX;
  r.Right += DI.CX;
  r.Top += DI.CY + 1;
  r.Bottom += DI.CY + 1;
  const bool shown = st->Opacity() != 0;
  const bool active = HasPseudoClass(this, pcActive), hover = HasPseudoClass(this, pcHover);
  switch (InputType) {
    case itCheck:
      if (shown) DrawCheck(r);
      break;
    case itRadio:
      if (shown) DrawRadio(r);
      break;
    case itButton: {
      if (!shown) break;
      // A border or background from the page replaces the platform's button face; the caption is
      // drawn in both cases.
      if (!st->BorderPresent() && !st->BackgroundPresent())
        g.DrawButton(r, Document->DPI(), Checked(), active, hover, GetDisabled());
      THtFont* font = st->GetFont();
      const String caption = Content();
      if (!font || caption.empty()) break;
      const float w = float(std::lround(g.ClassRefOf()->MeasureString(caption, font, ts, g.ScaleFactor(), 1,
                                                                     int(caption.size()))));
      // Half the spare width goes to the left: a caption of 40 in a box of 100 starts 30 in. A
      // caption wider than the box gives a negative shift and sticks out equally on both sides.
      r.Left += (r.Right - r.Left - w) / 2;
      r.Top += float(std::lround((r.Bottom - r.Top - font->LineHeight) / 2));
      g.DrawString(caption, r, font, ts, 1, int(caption.size()));
      break;
    }
    case itText:
      if (FControl && shown) FillFramelessGround(*this, DI, FControl->BorderStyle() == ui::bsNone);
      if (FControl && FControlCovered) {
        if (!shown) break;
        // The editor is hidden under what covers it: its picture stands in.
        String value = GetValue();
        // The picture must not show what the editor masks, so each element of the value is
        // replaced by the mask character: "abc" is drawn as "***" when that is an asterisk.
        if (auto* edit = dynamic_cast<ui::TEdit*>(FControl.get()); edit && edit->PasswordChar())
          value.assign(value.size(), edit->PasswordChar());
        // The picture gets an opaque white ground unless the page supplies a background or the
        // editor is transparent; then the ground passed is 0.
        DrawControlPicture(*this, DI, value, st->BackgroundPresent() || FControl->Transparent() ? 0u : 0xFFFFFFFFu,
                           FControl->BorderStyle() == ui::bsSingle);
      } else if (FControl) {
        // An uncovered editor that was hidden, for example by HideControls, is shown again when
        // the element is painted.
        if (!FControl->Visible()) FControl->SetVisible(true);
      } else if (Document->Paged) {
        THtFont* font = st->GetFont();
        const String value = GetValue();
        if (!font || value.empty()) break;
        // Moves the text down by 3/16 of the font size: 3 pixels at a size of 16.
        r.Top += float(FontSizeInPixels(this)) / 16 * 3;
        g.DrawString(value, r, font, ts, 1, int(value.size()));
      }
      break;
  }
}

// A check box or radio drawn with the platform's glyph gets no ground behind it, and a text field
// gets one only if its style has a background.
void TInputElement::FillBackground(const THtDrawInfo& DI) {
  const TElementStyle* st = ElementStyleOf(this);
  bool fill = false;
  switch (InputType) {
    case itButton:
      fill = true;
      break;
    case itRadio:
    case itCheck:
      fill = drawnAsElement(InputType, st);
      break;
    case itText:
      fill = st && st->BackgroundPresent();
      break;
  }
  if (fill) TBaseInputElement::FillBackground(DI);
}

void TInputElement::DrawCheck(const TRectF& R) {
  if (!Document || !Document->Surface) return;
  Document->Surface->DrawCheck(R, Document->DPI(), Checked(), HasPseudoClass(this, pcActive),
                               HasPseudoClass(this, pcHover), GetDisabled());
}

void TInputElement::DrawRadio(const TRectF& R) {
  if (!Document || !Document->Surface) return;
  Document->Surface->DrawRadio(R, Document->DPI(), Checked(), HasPseudoClass(this, pcActive),
                               HasPseudoClass(this, pcHover), GetDisabled());
}

void TInputElement::DoMouseDown(int X, int Y, bool Down, bool& Ignore, TShiftState Shift) {
  TBaseInputElement::DoMouseDown(X, Y, Down, Ignore, Shift);
  // The input acts on the release; a press goes no further than the base class.
  if (Down) return;
  // A read-only check box or radio keeps its state; a read-only edit box
  // still takes the focus, on its frame as on its text, so its value can be
  // selected and copied.
  if (InputType == itCheck || InputType == itRadio) {
    if (HasAttribute(u"readonly") || GetDisabled()) return;
    // A click toggles a check box but can only check a radio, which is unchecked through another
    // member of its group.
    SetChecked(InputType == itCheck ? !Checked() : true);
    if (Document) {
      Document->Changed = true;
      Document->NeedRepaint = true;
    }
  } else if (FControl) {
    FControl->SetFocus();
  }
}

// Keeps the efChecked flag, the checked attribute and the :checked pseudo-class in step, so a
// change to one belongs here with the others.
void TInputElement::SetChecked(bool Value) {
  if (Value) {
    IncludeFlag(efChecked);
    SetAttribute(u"checked", u"true");
  } else {
    ExcludeFlag(efChecked);
    if (THtAttributes* a = Attributes(); a && a->Indexof(u"checked") >= 0) {
      a->ClearAttr(u"checked");
      StyleChanged(false);
    }
  }
  SetPseudoClass(pcChecked, Value, false);
  // The other radios of the group: same non-empty name, radios only.
  const String name = GetAttribute(u"name");
  // Unchecking calls SetChecked with false, which skips this search, so the recursion is one level
  // deep. The radios being unchecked raise their change events before this one does.
  if (Value && InputType == itRadio && !name.empty() && Document) {
    for (THtNode* n = Document->NextNode(); n; n = n->NextNode()) {
      auto* other = dynamic_cast<TInputElement*>(n);
      if (other && other != this && other->InputType == itRadio && other->Checked() &&
          other->GetAttribute(u"name") == name)
        other->SetChecked(false);
    }
  }
  ControlChange();
}

// The event runs before the value attribute is written: after typing "abc" over "ab", a handler
// gets "abc" from GetValue while the attribute still says "ab".
void TInputElement::ControlChange() {
  RunImmediateEvent(u"change");
  StyleChanged(true);
  if (InputType == itText) SetAttribute(u"value", GetValue());
  if (Document) Document->Repaint();
}

String TInputElement::GetValue() {
  // A cast of a null editor gives null, so an input without an editor falls through to the checked
  // state or the attribute.
  if (auto* picker = dynamic_cast<ui::TDateTimePicker*>(FControl.get()))
    return GetAttribute(u"type") == u"date" ? DateToStr(picker->DateTime()) : TimeToStr(picker->DateTime());
  if (auto* edit = dynamic_cast<ui::TEdit*>(FControl.get())) return edit->Text();
  if (InputType == itCheck || InputType == itRadio) return Checked() ? u"true" : u"false";
  return GetAttribute(u"value");
}

void TInputElement::SetValue(StringView Value) {
  if (auto* picker = dynamic_cast<ui::TDateTimePicker*>(FControl.get())) {
    const double old = picker->DateTime();
    // The whole part of a date-time is the day and the fraction is the time, and only one of them
    // is replaced. From 45000.25, setting 18:00 gives 45000.75, and setting day 45010 gives
    // 45010.25.
    if (GetAttribute(u"type") == u"time") picker->SetDateTime(std::trunc(old) + StrToTime(Value));
    else picker->SetDateTime(StrToDate(Value) + (old - std::trunc(old)));
  } else if (auto* edit = dynamic_cast<ui::TEdit*>(FControl.get())) {
    if (edit->Text() != Value) edit->SetText(Value);
  }
  SetAttribute(u"value", Value);
}

bool TInputElement::GetDisabled() {
  // A disabled text input's editor is read-only but enabled: the attribute
  // still counts.
  if (InputType == itText && FControl) return FDisabled || !FControl->Enabled();
  return FDisabled;
}

void TInputElement::SetDisabled(bool Value) {
  FDisabled = Value;
  if (InputType == itText && FControl) FControl->SetEnabled(!Value);
  if (Document) Document->Repaint();
}

}  // namespace ht
