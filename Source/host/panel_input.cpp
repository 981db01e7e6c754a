// THtPanel: pointer, wheel and key input. Presses, moves and releases go
// to the document; the elements it reports clicked during a release are
// collected and raised as the panel's click events; "#" links scroll to
// their anchor; the wheel scrolls smoothly or, with Ctrl, zooms; keys
// scroll and zoom at once.
#include <algorithm>
#include <climits>
#include <cmath>

#include "document/element.h"
#include "document/script_adapter.h"
#include "host/float_window.h"
#include "host/html_panel.h"
#include "layout/text_element.h"

namespace ht {

namespace {

// Callers add in 64 bits and clamp here, because signed int overflow is undefined behaviour:
// INT_MAX plus 10 stays INT_MAX.
int clampInt(int64_t V) { return int(std::clamp<int64_t>(V, INT_MIN, INT_MAX)); }

}  // namespace

// ---------------------------------------------------------------- the document's entry points

void THtPanel::docMouseDown(int X, int Y, bool Down, TShiftState Shift) {
  if (FDoc) FDoc->OnMouseDown(X, Y, Down, Shift);
}

void THtPanel::docMouseMove(int X, int Y, TShiftState Shift) {
  if (FDoc) FDoc->OnMouseMove(X, Y, Shift);
}

void THtPanel::docMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (FDoc) FDoc->OnMouseWheel(Shift, WheelDelta, MousePos);
}

// ---------------------------------------------------------------- cursor

namespace {

const char* toolkitCursorName(TCursor C) {
  switch (C) {
    case crArrow: return "default";
    case crCross: return "crosshair";
    case crIBeam: return "text";
    case crSizeNESW: return "nesw-resize";
    case crSizeNS: return "ns-resize";
    case crSizeNWSE: return "nwse-resize";
    case crSizeWE: return "ew-resize";
    case crHSplit: return "col-resize";
    case crVSplit: return "row-resize";
    case crHelp: return "help";
    case crHandPoint: return "pointer";
    default: return "";
  }
}

}  // namespace

void THtPanel::SetCursor(TCursor Value) {
  FCursor = Value;
  SetCursorName(toolkitCursorName(Value));
}

TElement* THtPanel::docElementAt(int X, int Y) { return FDoc ? FDoc->GetElementAt(X, Y) : nullptr; }

// ---------------------------------------------------------------- popup menu

void THtPanel::PopupMenuPopup(ui::TPopupMenu& Menu) {
  while (!Menu.Items.empty() && Menu.Items.back()->Tag == kPopupItemTag) Menu.Items.pop_back();
  if (!FDoc) return;
  const TPoint p = ScreenToClient(Menu.PopupPoint());
  // Remembered past this call: PopupMenuItemClick runs the chosen item's script with this element
  // as its origin.
  fPopupMenuOrigin = docElementAt(p.X, p.Y);
  THtNode* markup = nullptr;
  // Climbs from the element under the pointer, so the nearest popup-menu markup wins over one
  // further out; the climb ends at a parent that is no element.
  for (TElement* e = fPopupMenuOrigin; e && !markup; e = dynamic_cast<TElement*>(e->Parent()))
    markup = e->NodebyName(u"popup-menu");
  if (!markup) return;
  // Items added at the end by an earlier opening are already gone here, so whatever remains gets a
  // separator before the markup's items.
  if (!Menu.Items.empty()) {
    ui::TMenuItem& sep = Menu.Add();
    sep.Caption.assign(1, u'-');  // GCC 12 at -O2 wrongly warns (-Wrestrict) on assigning the literal
    sep.Tag = kPopupItemTag;
  }
  for (int i = 0; i < markup->Count(); ++i) {
    THtNode* n = markup->ChildNodes(i);
    if (n->Tag().empty()) continue;
    ui::TMenuItem& item = Menu.Add();
    item.Tag = kPopupItemTag;
    item.Caption = n->GetAttribute(u"caption");
    item.OnClick = [this](ui::TMenuItem& I) { PopupMenuItemClick(I); };
    item.SetName(n->GetAttribute(u"name"));
    // Hint carries the script text to PopupMenuItemClick; an item without onclick does nothing
    // there when chosen.
    item.Hint = n->GetAttribute(u"onclick");
    const String index = n->GetAttribute(u"imageindex");
    if (!index.empty()) item.ImageIndex = n->GetAttrI(u"imageindex");
  }
}

void THtPanel::PopupMenuItemClick(ui::TMenuItem& Item) {
  if (!FDoc || Item.Hint.empty()) return;
  if (THtScriptAdapter* adapter = FDoc->ScriptAdapter()) adapter->Run(fPopupMenuOrigin, u"click", Item.Hint);
}

// ---------------------------------------------------------------- clicks

void THtPanel::DoClick(THtObject* Sender) {
  // Only queues the element; MouseUp raises the events once the document has finished handling the
  // release.
  if (auto* e = dynamic_cast<TElement*>(Sender)) fUrlClickList.push_back(e);
}

void THtPanel::FollowAnchor(TElement* Link) {
  if (!FDoc) return;
  const String href = Link->GetAttribute(u"href");
  if (href.empty() || href[0] != u'#') return;
  if (TElement* target = FDoc->GetElementbyId(StringView(href).substr(1))) ScrollIntoTop(target);
}

// ---------------------------------------------------------------- pointer

void THtPanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  fTouchScrolled = false;
  ui::TCustomPanel::MouseDown(Button, Shift, X, Y);
  FPressedButton = Button;
  fIsDoubleClick = (Shift & ssDouble) != 0;
  fIsTouchClick = (Shift & ssTouch) != 0;
  if (FDoc) FDoc->TouchEnabled = FTouchEnabled && fIsTouchClick;
  MouseDownPos = TPoint{X, Y};
  FHintStr.clear();
  if (fAllowFocus) SetFocus();
  if (!FDoc) return;
  // A rebuild asked for while the document handles the press is left in FHTMLChanged and run after
  // this flag is cleared. The flag is cleared on a raise too, or the panel would stay marked as
  // inside an event.
  FInDocEvent = true;
  try {
    docMouseDown(X, Y, true, Shift);
  } catch (...) {
    FInDocEvent = false;
    throw;
  }
  FInDocEvent = false;
  if (FHTMLChanged) HTMLChanged();
}

void THtPanel::MouseMove(TShiftState Shift, int X, int Y) {
  ui::TCustomPanel::MouseMove(Shift, X, Y);
  // The toolkit has already dropped the moves queued behind this one.
  if (FDoc) {
    if (fIsTouchClick) Shift |= ssTouch;
    FDoc->TouchEnabled = FTouchEnabled && fIsTouchClick;
    if (!(FTouchEnabled && fIsTouchClick)) {
      const bool left = (Shift & ssLeft) != 0;
      // With touch scrolling on, a left drag belongs to the panel, and the document sees the move
      // only while it is dragging or sizing an element itself.
      if (!left || !fTouchScroll || FDoc->DragElement || FDoc->SizingElement) docMouseMove(X, Y, Shift);
    }
  }
  if (!FDoc) return;
  // Dragging with the left button scrolls, unless Shift or Ctrl is held.
  if (fTouchScroll && !FDoc->DragElement && !FDoc->SizingElement && (Shift & ssLeft) && !(Shift & (ssShift | ssCtrl))) {
    // Old minus new position: a drag from Y 100 up to 90 scrolls by +10, so the content follows
    // the pointer.
    if (X != MouseDownPos.X || Y != MouseDownPos.Y)
      Scroll(float(int64_t(MouseDownPos.X) - X), float(int64_t(MouseDownPos.Y) - Y), true);
    // The next move is measured from here; keeping the press position would count the same
    // distance again.
    MouseDownPos = TPoint{X, Y};
  }
  // Selecting past the window's edge scrolls it.
  if (FDoc && FDoc->EnableSelection && (Shift & ssLeft)) {
    if (Y > Height()) Scroll(0, 10, true);
    else if (Y < 0) Scroll(0, -10, true);
  }
  if (!HintElement && HtFloatHint && HtFloatHint->Showing()) HideFloatHint();
}

void THtPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  ui::TCustomPanel::MouseUp(Button, Shift, X, Y);
  fIsTouchClick = false;
  if (fIsDoubleClick) Shift |= ssDouble;
  Shift |= Button == mbLeft ? ssLeft : Button == mbRight ? ssRight : ssMiddle;
  FHintStr = Hint;
  FInDocEvent = true;
  // Whatever happens, the list empties and a rebuild a handler asked for
  // runs once at the end, also when a handler raised.
  struct TEnd {
    THtPanel* P;
    // Set on the normal path, where the cleanup runs in the open and a raise from HTMLChanged
    // reaches the caller; during unwinding, an exception leaving this destructor would terminate
    // the program.
    bool Done = false;
    ~TEnd() {
      if (Done) return;
      P->fUrlClickList.clear();
      P->FInDocEvent = false;
      if (P->FHTMLChanged) {
        try {
          P->HTMLChanged();
        } catch (...) {
          // The handler's exception is the one that reaches the caller.
        }
      }
    }
  } end{this};
  if (FDoc) {
    if (fTouchScrolled) {
      // A press that turned into scrolling is no click: the document is not told of the release,
      // only the active state is taken back.
      FDoc->SetPseudoClass(pcActive, false, true);
    } else {
      docMouseDown(X, Y, false, Shift);
    }
  }
  if (fTouchScrolled) fUrlClickList.clear();
  while (!fUrlClickList.empty()) {
    // A handler may empty the list, so each later step checks it again and reads the front anew
    // instead of using e.
    TElement* e = fUrlClickList.front();
    if (e->Tag() == u"a") {
      // A URL handler replaces the built-in jump to an anchor; without one, a plain click in
      // editor mode leaves the link alone and Ctrl is needed to follow it.
      if (fOnUrlClick && Button == mbLeft)
        fOnUrlClick(e);
      else if (Button == mbLeft && (!fEditorMode || (Shift & ssCtrl)))
        FollowAnchor(e);
    }
    if (!fUrlClickList.empty() && fOnElementClick && Button == mbLeft) fOnElementClick(fUrlClickList.front());
    if (!fUrlClickList.empty() && fOnElementClickEx) fOnElementClickEx(fUrlClickList.front(), Button, Shift);
    if (!fUrlClickList.empty()) fUrlClickList.erase(fUrlClickList.begin());
  }
  if (Button == mbLeft && FDoc) {
    auto* start = dynamic_cast<TTextElement*>(FDoc->Selection.StartElement());
    // The double click's release stores its time further down; a left release that follows within
    // the system's double-click time selects the paragraph.
    if (tickCount() - DoubleClickTime < ui::TCustomPanel::SystemDoubleClickTime()) {
      // A third press soon after a double click: the paragraph.
      if (start) {
        start->SelectPara();
        Repaint();
      }
    } else if (Shift & ssDouble) {
      DoubleClickTime = tickCount();
    }
    if ((Shift & ssDouble) && start) {
      start->SelectWordAt(FDoc->Selection.StartPos);
      Repaint();
    }
  }
  end.Done = true;
  fUrlClickList.clear();
  FInDocEvent = false;
  if (FHTMLChanged) HTMLChanged();
}

void THtPanel::CMMouseLeave() {
  if (FDoc) docMouseMove(-1000, -1000, 0);
  HideFloatHint();
  HintElement = nullptr;
}

// ---------------------------------------------------------------- wheel

bool THtPanel::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (!FDoc) return false;
  // The steps still queued go with this one, each with its own sign: a
  // notch down and one back up that came together scroll nowhere.
  int64_t queued = 0;
  RemoveQueuedWheelMessages(&queued);
  const int delta = clampInt(int64_t(WheelDelta) + queued);
  // Larger wheel steps mark the current press as scrolled, so MouseUp raises no clicks for it; the
  // next MouseDown clears the mark.
  if (std::abs(int64_t(WheelDelta)) > 3) fTouchScrolled = true;
  if (fOnMouseWheel) {
    bool handled = false;
    fOnMouseWheel(this, Shift, delta, MousePos, handled);
    if (handled) return true;
  }
  const TPoint p = ScreenToClient(MousePos);
  if ((Shift & ssCtrl) && FAllowScaling) {
    // During a running zoom the target is the base, so quick notches add up instead of restarting
    // from the half-way scale.
    const int64_t base = FInSmoothZoom ? FTargetScale : Scale();
    const int sign = delta > 0 ? 1 : delta < 0 ? -1 : 0;
    // From a scale of 100, a delta of 120 gives 100 + 12 + 1 = 113 and -120 gives 87. The extra
    // step keeps small changes from being rounded away: 20 with a delta of 10 would stay 20, but
    // becomes 21.
    const double s = std::round(double(base) + double(base) * delta / 1000.0 + sign);
    FLastZoomCenter = FScaleFromCenter ? p : TPoint{0, p.Y};
    // Clamped before the cast, since converting a double outside the int range is undefined; 20 is
    // the lowest scale the wheel sets.
    SetTargetScale(std::max(20, int(std::clamp(s, double(INT_MIN), double(INT_MAX)))));
    return true;
  }
  // Likewise counted from the target of a scroll still running. A positive delta lowers the
  // offset: 300 with 120 becomes 180.
  const int64_t base = FSubscribedtoAnimation && FInSmoothScroll ? FTargetYOffset : OffsetY;
  SetTargetPosition(OffsetX, clampInt(base - delta));
  const float s = scale();
  docMouseWheel(Shift, delta,
                TPoint{clampInt(int64_t(p.X) + std::lround(OffsetX / s)), clampInt(int64_t(p.Y) + std::lround(OffsetY / s))});
  return !HasChildControls();
}

// ---------------------------------------------------------------- keys

void THtPanel::KeyDown(uint16_t& Key, TShiftState Shift) {
  ui::TCustomPanel::KeyDown(Key, Shift);
  // The base class has seen the key by now; the setting turns off only the panel's own handling.
  if (fDisableKeyboard) return;
  const bool ctrl = (Shift & ssCtrl) != 0;
  switch (Key) {
    case ui::VK_PRIOR: PageUp(); break;
    case ui::VK_NEXT: PageDown(); break;
    case ui::VK_END:
      if (ctrl) ScrollY(0x3FFFFFFF);
      break;
    case ui::VK_HOME:
      // Scrolling by the negated offset leads back to the top: at 450 it moves by -450.
      if (ctrl) ScrollY(-OffsetY);
      break;
    case ui::VK_UP: ScrollY(-16); break;
    case ui::VK_DOWN: ScrollY(16); break;
    case ui::VK_INSERT:
      if (ctrl) CopySelectiontoClipboard();
      break;
    case '0':
      if (ctrl) SetScale(100);
      break;
    case 'C':
      if (ctrl && !(Shift & ssAlt)) CopySelectiontoClipboard();
      break;
    case ui::VK_ADD:
      if (ctrl) SetScale(clampInt(int64_t(Scale()) + 10));
      break;
    case ui::VK_SUBTRACT:
      // Stops at 10: from 15 it sets 10, not 5.
      if (ctrl) SetScale(std::max(Scale() - 10, 10));
      break;
    default: break;
  }
  // ScrollY leaves the bars alone: the thumb follows the keys that scroll.
  if (Key == ui::VK_UP || Key == ui::VK_DOWN || (ctrl && (Key == ui::VK_END || Key == ui::VK_HOME))) UpdateScrollBars();
}

}  // namespace ht
