// The select element: its option lists, its combo or list box, the value
// read from the control and written back into the options.
#include "elements/select_element.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "canvas/canvas.h"
#include "canvas/font.h"
#include "css/style_maps.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "document/element_registry.h"
#include "elements/form_support.h"
#include "layout/layout_style.h"
#include "markup/attributes.h"
#include "platform/gdi/gdi_canvas.h"
#include "platform/rtl/sys_colors.h"
#include "platform/ui/scroll_bar.h"

namespace ht {

// Keeps a select's rows as three parallel lists (display text, value, heading flag), rebuilt from
// the child nodes by AfterParse, and mirrors them into a native combo box or list box. The style
// pass measures the texts, layout creates the control once and takes its height, and
// UpdateScrollBars later moves, shows or hides it. One row index serves the lists, the control and
// FSelectedIndex alike, so a heading has to occupy a row in each of them. The user's choice
// arrives through ControlChange, which writes it back to the options; paged output prints the
// stored text instead of the control.
const THtNodeClass TSelectElement::ClassType{"TSelectElement", &TBaseInputElement::ClassType,
                                             CreateInstance<TSelectElement, THtNode>};

namespace {

bool isOption(THtNode* N) { return N && SameTextAscii(N->Tag(), u"option"); }
bool isGroup(THtNode* N) { return N && SameTextAscii(N->Tag(), u"optgroup"); }

// The rows a select shows, in document order: each option, and each group
// as a heading before the options in it. Fn(node, heading).
template <class F>
void forEachRow(THtNode* Select, F Fn) {
  // Two levels are walked: the direct children and the children of a group. An option wrapped in
  // some other element, or a group inside a group, gives no row. Option A followed by a group G
  // holding B and C calls Fn with A, G, B, C, which are rows 0 to 3.
  for (int i = 0; i < Select->Count(); ++i) {
    THtNode* n = Select->GetNode(i);
    if (isOption(n)) {
      Fn(n, false);
    } else if (isGroup(n)) {
      // The heading takes its row even when the group holds no options, so callers that count the
      // calls arrive at the same row numbers.
      Fn(n, true);
      for (int k = 0; k < n->Count(); ++k)
        if (THtNode* o = n->GetNode(k); isOption(o)) Fn(o, false);
    }
  }
}

// The markup a list box lays out for its item: an option's own markup; a
// group's label as written, bold.
String itemMarkup(const ui::TListBox& ListBox, int Index) {
  // The index is not checked here; MeasureItem and DrawItem both reject one outside the list
  // first.
  const String& item = ListBox.Items()[size_t(Index)];
  if (!ListBox.IsHeading(Index)) return item;
  String out = u"<b>";
  // A label is plain text, so a less-than sign in it would otherwise open a tag in the temporary
  // document. An option's text is inner HTML already and must not be escaped again.
  for (char16_t c : item) {
    if (c == u'<') out += u"&lt;";
    else if (c == u'&') out += u"&amp;";
    else out.push_back(c);
  }
  return out + u"</b>";
}

// The ARGB of a platform RGB colour.
uint32_t toARGB(uint32_t RGB) { return 0xFF000000u | ToPlatformColor(RGB); }

}  // namespace

// --- TInternalListBox -------------------------------------------------------------------

TInternalListBox::TInternalListBox(ui::TListBox& AListBox, float ASurfaceScale)
    : ListBox(AListBox), SurfaceScale(ASurfaceScale) {
  // Both handlers capture this, so the object has to stay at one address, and the handlers have to
  // be removed before it is destroyed, as the select's destructor does.
  ListBox.OnMeasureItem = [this](int Index, int& Height) { MeasureItem(Index, Height); };
  ListBox.OnDrawItem = [this](int Index, gdi::TCanvas& Canvas, const TRect& Rect, ui::TOwnerDrawState State) {
    DrawItem(Index, Canvas, Rect, State);
  };
}

void TInternalListBox::MeasureItem(int Index, int& Height) const {
  if (Index < 0 || Index >= ListBox.Count()) return;
  try {
    THtDocument doc(nullptr, false);
    doc.FDefaultFontName = ListBox.FontName();
    doc.DefaultFontSize = float(ListBox.FontHeight());
    doc.Parse(itemMarkup(ListBox, Index));
    // The height passed in is a mere 1 because the height is the result, read from DocumentHeight.
    // A list box 200 wide lays its item out at 184; the lower bound of 1 keeps the width positive
    // in a very narrow one.
    doc.CalcSize(TRect{0, 0, std::max(ListBox.Width() - 16, 1), 1});
    // Assigned after parsing and layout have succeeded, so an exception leaves the caller's value.
    // At a scale of 1.5 a document 20 high gives 20 + 9 = 29.
    Height = doc.DocumentHeight + int(std::lround(6 * SurfaceScale));
  } catch (const std::exception&) {
    // The item keeps the list box's height.
  }
}

void TInternalListBox::DrawItem(int Index, gdi::TCanvas& Canvas, const TRect& Rect, ui::TOwnerDrawState State) const {
  if (Index < 0 || Index >= ListBox.Count()) return;
  try {
    THtDocument doc(nullptr, false);
    doc.FDefaultFontName = ListBox.FontName();
    doc.DefaultFontSize = float(ListBox.FontHeight());
    // Background and text colour switch together, so a selected row gets the system's matching
    // highlight pair rather than one system colour mixed with one of the list's own.
    if (State.Selected) {
      doc.DefaultBackgroundColor = toARGB(GetSysColor(COLOR_HIGHLIGHT));
      doc.FDefaultTextColor = toARGB(GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      doc.DefaultBackgroundColor = ListBox.HasColor() ? toARGB(ListBox.Color()) : 0xFFFFFFFFu;
      doc.FDefaultTextColor = toARGB(ListBox.FontColor());
    }
    doc.Parse(itemMarkup(ListBox, Index));
    doc.Draw(&Canvas, Rect, Rect, 0, 0, 0);
  } catch (const std::exception&) {
    // The item stays blank.
  }
}

// --- TSelectElement ---------------------------------------------------------------------

TSelectElement::~TSelectElement() {
  // The callbacks capture this element. They are cut before the control is destroyed, so an event
  // raised during its teardown cannot reach a half-destroyed select.
  if (Control) {
    Control->OnChange = nullptr;
    Control->OnClick = nullptr;
  }
  if (FListBox) {
    FListBox->OnMeasureItem = nullptr;
    FListBox->OnDrawItem = nullptr;
  }
  // The drawing helper refers to the list box that Control owns, so it has to go first. FComboBox
  // and FListBox point into Control as well and must not be used after the reset below.
  FListDrawing.reset();
  Control.reset();
}

void TSelectElement::AfterParse() {
  TBaseInputElement::AfterParse();
  // Everything starts from nothing because SetInnerHTML runs this method again after replacing the
  // children; rows left from before would shift the indexes.
  FSelectedIndex = -1;
  FValues.clear();
  FItems.clear();
  FItemsMeasured = false;
  // The kind stays the one the control was made with.
  if (!Control) FIsCombo = GetAttribute(u"size").empty();
  FHeadings.clear();
  // Options inside groups count as options of the select; each group heads
  // its options with its label.
  forEachRow(this, [&](THtNode* n, bool heading) {
    FHeadings.push_back(heading);
    if (heading) {
      // The empty value keeps FValues in step with FItems and FHeadings, which are read with the
      // same index.
      FValues.emplace_back();
      FItems.push_back(n->GetAttribute(u"label"));
      return;
    }
    FValues.push_back(n->GetAttribute(u"value"));
    auto* html = dynamic_cast<THtmlNode*>(n);
    FItems.push_back(html ? html->GetInnerHTML() : String());
    // The row has just been appended, so its index is the size less one, headings counted. A later
    // selected option overwrites an earlier one: in A, heading G, B with A and B both marked, the
    // result is 2.
    if (n->HasAttribute(u"selected")) FSelectedIndex = int(FItems.size()) - 1;
  });
  // A drop-down always shows a choice: without a selected option, its first.
  if (FIsCombo && FSelectedIndex == -1)
    for (size_t i = 0; i < FHeadings.size() && FSelectedIndex == -1; ++i)
      if (!FHeadings[i]) FSelectedIndex = int(i);
}

bool TSelectElement::IsHeading(int Index) const {
  // An index out of range, the -1 of "no choice" included, counts as no heading, so a control's
  // ItemIndex can be passed in as it is.
  return Index >= 0 && Index < int(FHeadings.size()) && FHeadings[size_t(Index)];
}

void TSelectElement::AddString(StringView AName, StringView AKey) {
  // The stored lists take the row whether or not a control exists. One made later gets it through
  // FillControl; an existing one is updated below.
  FItems.emplace_back(AName);
  FItemsMeasured = false;
  FValues.emplace_back(AKey.empty() ? AName : AKey);
  FHeadings.push_back(false);
  if (FComboBox) {
    FComboBox->AddItem(AName);
    // The flags are sent as a whole list once the item is in, so that both have the same length in
    // the control.
    FComboBox->SetHeadings(FHeadings);
  }
  if (FListBox) {
    FListBox->AddItem(AName);
    FListBox->SetHeadings(FHeadings);
  }
  // The tree gets a matching option at its end, so a later walk by forEachRow meets the same rows
  // in the same order.
  auto* option = dynamic_cast<TElement*>(AddChild(ElementClassFor(u"option")));
  if (!option) return;
  option->SetTag(u"option");
  option->SetAttribute(u"value", AKey);
  option->SetInnerText(AName);
}

void TSelectElement::SetInnerHTML(StringView S) {
  TBaseInputElement::SetInnerHTML(S);
  AfterParse();
  if (Control) {
    // AdjustControlWidth reads FMaxItemWidth, so the new texts are measured before it runs.
    // Without a control the work waits for the next style pass and CreateControl.
    MeasureItems();
    AdjustControlWidth();
    FillControl();
  }
}

bool TSelectElement::CalcStyle(TCSSStyleSheet* Styles) {
  bool result = TBaseInputElement::CalcStyle(Styles);
  const TElementStyle* st = ElementStyleOf(this);
  // A printed page shows no native frame, so a select without a border of its own gets a gray one
  // there, unless its border attribute is 0. The style is then calculated again to take the added
  // rule in.
  if (Document && Document->Paged && st && GetAttribute(u"border") != u"0" && !st->BorderPresent()) {
    AddCSS(u"border: solid gray 1px", false, InlineStyleWeight);
    result = TBaseInputElement::CalcStyle(Styles) || result;
    st = ElementStyleOf(this);
  }
  const THtCanvasClass* cc = Document ? CanvasClassOrDefault(Document->CanvasClass) : nullptr;
  // Changed items, another font or another canvas class each make the width stale. The test
  // follows the base's CalcStyle because the font comes from the style just computed.
  if (!FItemsMeasured || StyleFontOf(this) != FMeasuredFont || cc != FMeasuredClass) MeasureItems();
  ApplyControlBorder();
  return result;
}

void TSelectElement::ApplyControlBorder() {
  const TElementStyle* st = ElementStyleOf(this);
  // The style pass may come before there is a control; CreateControl calls this again once it has
  // made one.
  if (!Control || !st) return;
  // The engine draws the page's border around a control without a frame of
  // its own; a combo whose border the page takes away shows none either.
  bool frameless = st->BorderPresent() || GetAttribute(u"border") == u"0";
  // A border property can be set and still draw nothing, as with "border: none". BorderPresent is
  // false then, while IsSet shows that the page did decide about the border.
  if (FComboBox && (st->IsSet(cspBorder) || st->IsSet(cspBorderStyle) || st->IsSet(cspBorderTopStyle)))
    frameless = true;
  const ui::TBorderStyle b = frameless ? ui::bsNone : ui::bsSingle;
  if (Control->BorderStyle() != b) Control->SetBorderStyle(b);
}

void TSelectElement::MeasureItems() {
  FMaxItemWidth = 0;
  THtFont* font = StyleFontOf(this);
  const THtCanvasClass* cc = Document ? CanvasClassOrDefault(Document->CanvasClass) : nullptr;
  // The keys are noted before the early return too. Without a font or canvas class the width stays
  // 0 and is not tried again until one of them changes.
  FItemsMeasured = true;
  FMeasuredFont = font;
  FMeasuredClass = cc;
  if (!font || !cc) return;
  for (const String& item : FItems) {
    if (item.empty()) continue;
    const float w = cc->MeasureString(item, font, THtTextStyle::Default(), 1.0f, 1, int(item.size()));
    // Rounding up keeps the longest text from being cut: 57.2 gives 58. Non-finite widths are
    // dropped and huge ones capped at 1e9, which stays within the range of int.
    if (std::isfinite(w)) FMaxItemWidth = std::max(FMaxItemWidth, int(std::ceil(std::fmin(w, 1e9f))));
  }
}

void TSelectElement::CalcBoxes(TFlow* Flow) {
  // A style this element does not own is left alone, since the change would reach its owner too.
  if (OwnsStyle() && DisplayOf(this) == dsInline) setStyleDisplay(dsInlineBlock);
  // Has to precede the base's layout, because it sets the ContentWidth and ContentHeight of the
  // box.
  CreateControl();
  TBaseInputElement::CalcBoxes(Flow);
  // Puts the baseline at 70% of the height without 2 pixels at the top and bottom: a run 24 high
  // gives 20 * 0.7 + 2 = 16.
  if (THtLineBlock* run = FirstRun()) run->Ascent = (run->LogicalHeight - 4) * 0.7f + 2;
}

bool TSelectElement::TextBaseline(float& Ascent) const { return FIsCombo && CentredTextBaseline(*this, Ascent); }

void TSelectElement::CreateControl() {
  if (!Control) FIsCombo = GetAttribute(u"size").empty();
  float w = 0;
  // A set width is cut to whole pixels, 120.7 to 120; an absent or non-finite one gives way to the
  // widest text found by MeasureItems.
  ContentWidth = SetWidthOf(this, w) && std::isfinite(w) ? float(int(w)) : float(FMaxItemWidth);
  THtDocument* doc = Document;
  const int f = FontSizeInPixels(this);
  const auto fontPoints = [&] {
    return ScaleToDevice(doc, float(f) * 72.0f / float(ui::TFormControl::PixelsPerInch));
  };
  // Creation happens once. Later layouts skip this block and just refresh the font size and height
  // at the end.
  if (!Control && doc && doc->Control) {
    if (doc->Control->DesignMode()) return;
    const float scale = SceneScaleOf(doc);
    if (FIsCombo) {
      Control = doc->Control->CreateFormControl(ui::fkComboBox);
      FComboBox = dynamic_cast<ui::TComboBox*>(Control.get());
      // A control of another kind than asked for is dropped, so Control and the typed pointer are
      // either both set or both null.
      if (!FComboBox) {
        Control.reset();
        return;
      }
      // A combo box stays hidden until UpdateScrollBars has placed it and found the element
      // visible.
      Control->SetVisible(false);
      Control->OnChange = [this] { ControlChange(); };
    } else {
      Control = doc->Control->CreateFormControl(ui::fkListBox);
      FListBox = dynamic_cast<ui::TListBox*>(Control.get());
      if (!FListBox) {
        Control.reset();
        return;
      }
      FListDrawing = std::make_unique<TInternalListBox>(*FListBox, scale);
      Control->SetVisible(true);
      Control->OnClick = [this] { ControlChange(); };
      // Has to come before FillControl, which asks MultiSelect how to mark the selected rows.
      if (HasAttribute(u"multiple")) FListBox->SetMultiSelect(true);
    }
    NoteHostedControl(this);  // placed before each paint
    ui::TFormControl& c = *Control;
    if (const TElementStyle* st = ElementStyleOf(this)) c.SetFontName(st->FontFamily());
    c.SetFontSize(fontPoints());
    const TRectF inner = InnerRect();
    const int l = int(std::lround(SurfaceLeft() + inner.Left));
    const float t = SurfaceTop() + inner.Top;
    const int width = int(std::lround(std::fmin(ContentWidth, float(ui::MaxControlExtent))));
    // Both kinds sit a quarter of the font size below the top of the inner box. The combo box
    // keeps the platform's height; a list box may take one from its size attribute.
    if (FComboBox) c.SetBounds(l, int(std::lround(t)) + f / 4, width, c.Height());
    // A size that is not a whole positive number leaves the platform's height.
    int size = 0;
    if (!TryStrToInt(GetAttribute(u"size"), size) || size <= 0) size = 0;
    if (!FComboBox) {
      const int height = size > 0 ? ScaleToDevice(doc, float(f) * float(size)) : c.Height();
      c.SetBounds(l, int(std::lround(t + float(f) / 4)), width, height);
    }
    ApplyControlBorder();
    FillControl();
    if (FListBox && FListDrawing && size > 0) {
      // The list shows that many rows as its items are drawn, each as tall
      // as its own HTML; a row without an item takes a line of the font.
      const int line = ScaleToDevice(doc, float(f));
      const int shown = std::min(size, FListBox->Count());
      // The sum is 64-bit because size comes from the page and may be huge. With size 5, three
      // items 22 high and a line of 16 it is 2 * 16 + 3 * 22 = 98.
      int64_t total = int64_t(size - shown) * line;
      for (int i = 0; i < shown; ++i) {
        int h = line;
        FListDrawing->MeasureItem(i, h);
        total += h;
      }
      // The current height is the lower bound, so measuring the items can make the list taller but
      // not shorter.
      total = std::clamp<int64_t>(total, c.Height(), ui::MaxControlExtent);
      if (total != c.Height()) c.SetHeight(int(total));
    }
    // The hook receives a filled and sized control; a height it changes is still picked up below.
    if (doc->AfterControlCreated) doc->AfterControlCreated(this, Control.get());
  }
  if (Control) {
    if (Control->FontSize() != fontPoints()) Control->SetFontSize(fontPoints());
    FLaidOutHeight = Control->Height();
    // Converts device pixels back to the document's: 36 at a scale of 1.5 gives 24. FLaidOutHeight
    // keeps the device value, which UpdateScrollBars compares with the control.
    ContentHeight = float(std::lround(float(Control->Height()) / SceneScaleOf(doc)));
  }
}

void TSelectElement::FillControl() {
  if (FComboBox) {
    FComboBox->SetDropDownCount(20);
    // The items go in before the headings and the index, since both refer to rows that have to
    // exist.
    FComboBox->SetItems(FItems);
    FComboBox->SetHeadings(FHeadings);
    if (FSelectedIndex != -1) FComboBox->SetItemIndex(FSelectedIndex);
  } else if (FListBox) {
    FListBox->SetItems(FItems);
    FListBox->SetHeadings(FHeadings);
    if (FListBox->MultiSelect()) {
      // FSelectedIndex holds a single choice, so a multiple list reads the attribute of each
      // option instead. The counter advances for headings too, to stay on the control's rows.
      int index = 0;
      forEachRow(this, [&](THtNode* n, bool heading) {
        if (!heading && n->HasAttribute(u"selected") && index < FListBox->Count()) FListBox->SetSelected(index, true);
        ++index;
      });
    } else if (FSelectedIndex != -1) {
      FListBox->SetItemIndex(FSelectedIndex);
    }
  }
}

void TSelectElement::AdjustControlWidth() {
  float w = 0;
  if (!Control || SetWidthOf(this, w)) return;
  // The drop-down's own arrow, frame and padding may take more than the
  // room left beside the longest item: it would show cut short ("A..."
  // for "Amy").
  int width = std::max(ScaleToDevice(Document, float(FMaxItemWidth + 24)), Control->NaturalWidth());
  float maxW = 0;
  const TElementStyle* st = ElementStyleOf(this);
  const bool percent = st && st->MaxWidth().FMUnit == muPercent;
  // A percentage maximum counts only against a definite container width; otherwise that width
  // might itself depend on this control.
  if (SetMaxWidthOf(this, maxW) && (!percent || (Container && (Container->SizeFlags & sfWidthDefinite))) &&
      std::isfinite(maxW))
    width = std::min(width, ScaleToDevice(Document, maxW));
  if (width != Control->Width()) Control->SetWidth(width);
}

bool TSelectElement::GetIntrinsicSize(float& W, float& H, bool& KeepAspect) {
  KeepAspect = false;
  if (Control) {
    AdjustControlWidth();
    const float scale = SceneScaleOf(Document);
    W = float(std::lround(float(Control->Width()) / scale));
    H = float(std::lround(float(Control->Height()) / scale)) + 2;
  } else {
    W = Container ? float(std::lround(Container->InnerWidth)) : 0.0f;
    H = FListBox ? float(20 * FListBox->Count()) : 0.0f;
  }
  return true;
}

void TSelectElement::UpdateScrollBars() {
  if (LineBlocks.Count() == 0 || !Control) return;
  ui::TFormControl& c = *Control;
  const int x = GetClientLeft(), y = GetClientTop();
  const int points = ScaleToDevice(Document, float(FontSizeInPixels(this)) * 72.0f / float(ui::TFormControl::PixelsPerInch));
  if (c.FontSize() != points) c.SetFontSize(points);
  if (FListBox) FListBox->SetItemHeight(c.FontHeight());
  // A difference of one pixel is tolerated, so that rounding does not keep moving the control.
  if (std::abs(x - c.Left()) > 1 || std::abs(y - c.Top()) > 1)
    c.SetBounds(x, y, ScaleToDevice(Document, InnerWidth), c.Height());
  const bool shown = Visible() && !UpdateControlCovered(*this, TRect(x, y, x + c.Width(), y + c.Height()));
  if (shown && !c.Visible()) c.SetVisible(true);
  else if (!shown && c.Visible()) c.SetVisible(false);
  // Shown in its window, the control may take another height than the
  // one layout gave its box: the page is laid out again for it.
  if (FLaidOutHeight != 0 && c.Height() != FLaidOutHeight && Document) {
    // Noting the new height first makes one difference ask for one new layout, not for another at
    // each pass.
    FLaidOutHeight = c.Height();
    Document->NeedRecalc = true;
  }
}

void TSelectElement::HideControls() {
  // Under display none the control hides as the input's editor does.
  TBaseInputElement::HideControls();
  if (Control && Control->Visible()) Control->SetVisible(false);
}

void TSelectElement::ControlChange() {
  // A group's heading is no choice: the list goes back to the one it had.
  if (FListBox && !FListBox->MultiSelect() && IsHeading(FListBox->ItemIndex())) {
    // Returning before the event means the page hears of no change when a heading is clicked.
    FListBox->SetItemIndex(FSelectedIndex);
    return;
  }
  RunImmediateEvent(u"change");
  StyleChanged(true);
  // Read after the change event, so a value set by the page's handler is the one written back.
  const String v = GetValue();
  forEachRow(this, [&](THtNode* n, bool heading) {
    if (heading) return;
    if (THtAttributes* a = n->Attributes(); a && a->Indexof(u"selected") >= 0) {
      if (auto* e = dynamic_cast<TElement*>(n)) {
        a->ClearAttr(u"selected");
        e->StyleChanged(false);
      }
    }
    if (n->GetAttribute(u"value") == v) n->SetAttribute(u"selected", u"true");
  });
  if (Document) Document->Repaint();
}

String TSelectElement::GetValue() {
  if (FComboBox) {
    const int i = FComboBox->ItemIndex();
    if (i < 0 || IsHeading(i)) return String();
    const String v = i < int(FValues.size()) ? FValues[size_t(i)] : String();
    return v.empty() ? FComboBox->Text() : v;
  }
  if (FListBox) {
    if (FListBox->MultiSelect()) {
      String out;
      bool first = true;
      for (int i = 0; i < FListBox->Count() && i < int(FValues.size()); ++i) {
        // Chosen rows are joined with commas in row order: values red and blue give "red,blue".
        if (!FListBox->Selected(i) || IsHeading(i)) continue;
        if (!first) out += u',';
        out += FValues[size_t(i)];
        first = false;
      }
      return out;
    }
    const int i = FListBox->ItemIndex();
    if (i < 0 || IsHeading(i)) return String();
    const String v = i < int(FValues.size()) ? FValues[size_t(i)] : String();
    return v.empty() && i < FListBox->Count() ? FListBox->Items()[size_t(i)] : v;
  }
  return String();
}

void TSelectElement::SetValue(StringView Value) {
  // Reset first, so that a value no option has leaves -1. Among options with equal values the
  // first wins.
  FSelectedIndex = -1;
  for (size_t i = 0; i < FValues.size(); ++i)
    if (!IsHeading(int(i)) && SameTextAscii(FValues[i], Value)) {
      FSelectedIndex = int(i);
      break;
    }
  if (FComboBox) FComboBox->SetItemIndex(FSelectedIndex);
}

bool TSelectElement::GetDisabled() { return Control && !Control->Enabled(); }

void TSelectElement::SetDisabled(bool Value) {
  if (Control) Control->SetEnabled(!Value);
}

String TSelectElement::GetDisplayValue() {
  return FSelectedIndex >= 0 && FSelectedIndex < int(FItems.size()) ? FItems[size_t(FSelectedIndex)] : String();
}

void TSelectElement::ScrolltoBottom() {
  if (FListBox) FListBox->SetItemIndex(FListBox->Count() - 1);
}

void TSelectElement::DoMouseDown(int X, int Y, bool Down, bool& Ignore, TShiftState Shift) {
  TBaseInputElement::DoMouseDown(X, Y, Down, Ignore, Shift);
  // The drop-down opens on release, when Down is false. A set FComboBox implies a set Control, so
  // the latter needs no test of its own.
  if (Down || !FComboBox || !Control->Enabled() || !Control->Visible()) return;
  Control->SetFocus();
  FComboBox->SetDroppedDown(true);
}

void TSelectElement::Focus() {
  TBaseInputElement::Focus();
  if (Control) Control->SetFocus();
}

void TSelectElement::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  (void)Flow;
  if (!Document || !Document->Surface) return;
  TElementStyle* st = ElementStyleOf(this);
  if (Control) FillFramelessGround(*this, DI, Control->BorderStyle() == ui::bsNone);
  if (Control && FControlCovered && !Document->Paged) {
    // The widget is hidden under what covers it: its picture stands in.
    if (st && DI.ZIndex == st->ZIndex)
      DrawControlPicture(*this, DI, FComboBox ? GetDisplayValue() : String(),
                         st->BackgroundPresent() ? 0u : 0xFFFFFFFFu, Control->BorderStyle() == ui::bsSingle);
    return;
  }
  // On screen the native control paints its own text; what follows is for printed pages.
  if (!Document->Paged) return;
  THtFont* font = st ? st->GetFont() : nullptr;
  const String text = GetDisplayValue();
  if (!font || text.empty()) return;
  TRectF r = PrintedValueRect(*this, DI);
  THtTextStyle ts;
  ts.RTL = st->Direction() == cdRTL;
  ts.Color = st->TextColor();
  Document->Surface->DrawString(text, r, font, ts, 1, int(text.size()));
}

}  // namespace ht
