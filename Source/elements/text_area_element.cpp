// The text area: its memo made, sized from "cols" and "rows", placed over
// the content box before every paint, and its edits raised as "change".
#include "elements/text_area_element.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "canvas/canvas.h"
#include "canvas/font.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "elements/form_support.h"
#include "layout/layout_style.h"
#include "platform/ui/scroll_bar.h"

namespace ht {

const THtNodeClass TTextAreaElement::ClassType{"TTextAreaElement", &TBaseInputElement::ClassType,
                                               CreateInstance<TTextAreaElement, THtNode>};

namespace {

// The text children: the memo's first text.
String childText(THtNode& E) {
  String text;
  for (int i = 0; i < E.Count(); ++i)
    if (auto* n = dynamic_cast<TStyledHTMLNode*>(E.GetNode(i)); n && n->IsText()) text += n->Content();
  return text;
}

// A row of text in a text area: the line height of a font of F pixels.
double rowHeight(int F) { return std::round(double(F) * 1.2); }

// A positive whole number from an attribute, or Default.
int attributeCount(const TElement& E, StringView Name, int Default) {
  int v = 0;
  const String& a = E.GetAttribute(Name);
  return !a.empty() && TryStrToInt(a, v) && v > 0 ? std::min(v, 100000) : Default;
}

int memoFontPoints(const TElement* E) {
  return ScaleToDevice(E->Document, float(FontSizeInPixels(E)) * 72.0f / float(ui::TFormControl::PixelsPerInch));
}

}  // namespace

TTextAreaElement::~TTextAreaElement() {
  if (Control) Control->OnChange = nullptr;
  Control.reset();
}

void TTextAreaElement::CalcBoxes(TFlow* Flow) {
  if (OwnsStyle() && DisplayOf(this) == dsInline) setStyleDisplay(dsInlineBlock);
  CreateControl();
  // The text children are the memo's first text, not laid out.
  struct THidden {
    std::unique_ptr<THtNodeList>& Slot;
    std::unique_ptr<THtNodeList> Saved;
    ~THidden() { Slot = std::move(Saved); }
  } hidden{FNodes, std::move(FNodes)};
  TBaseInputElement::CalcBoxes(Flow);
}

void TTextAreaElement::CreateControl() {
  THtDocument* doc = Document;
  if (Control || !doc || !doc->Control || doc->Control->DesignMode()) return;
  std::unique_ptr<ui::TFormControl> made = doc->Control->CreateFormControl(ui::fkMemo);
  auto* memo = dynamic_cast<ui::TMemo*>(made.get());
  if (!memo) return;
  made.release();
  Control.reset(memo);
  NoteHostedControl(this);  // placed before each paint
  memo->OnChange = [this] { ControlChange(); };
  memo->SetVisible(true);
  const TRectF inner = InnerRect();
  memo->SetBounds(int(std::lround(SurfaceLeft() + inner.Left)), int(std::lround(SurfaceTop() + inner.Top)),
                  int(std::lround(std::fmin(ContentWidth, float(ui::MaxControlExtent)))), memo->Height());
  const TElementStyle* st = ElementStyleOf(this);
  if (st) memo->SetFontName(st->FontFamily());
  const int f = FontSizeInPixels(this);
  memo->SetFontSize(memoFontPoints(this));
  memo->SetScrollBars(st && st->OverflowY() == eoHidden ? ui::ssNone : ui::ssVertical);
  if (GetAttribute(u"border") == u"0") memo->SetBorderStyle(ui::bsNone);
  // Sizes are bounded by the control's range (SetBounds clamps them).
  if (const String& cols = GetAttribute(u"cols"); !cols.empty()) {
    FCols = TryStrToInt(cols, FCols) ? FCols : 0;
    if (FCols > 0) memo->SetWidth(int(std::lround(std::fmin(double(f) * FCols * 0.5, ui::MaxControlExtent))));
  }
  // Without columns of its own the memo is as wide as the 20 a browser
  // gives a text area: the width layout had for the box before the memo
  // existed is none, and the memo stood a few pixels wide, unseen.
  if (attributeCount(*this, u"cols", 0) == 0)
    memo->SetWidth(int(std::lround(std::fmin(double(f) * 20 * 0.5, ui::MaxControlExtent))));
  // Rows of the font's usual line height, 2 of them without "rows", as a
  // browser sizes a text area: the memo's own default height stood three
  // times as tall as a browser's box.
  if (const String& rows = GetAttribute(u"rows"); !rows.empty()) FRows = TryStrToInt(rows, FRows) ? FRows : 0;
  memo->SetHeight(int(std::fmin(rowHeight(f) * (FRows > 0 ? FRows : 2), ui::MaxControlExtent)));
  memo->SetText(childText(*this));
  if (const String& hint = GetAttribute(u"placeholder"); !hint.empty()) memo->SetTextHint(hint);
  if (doc->AfterControlCreated) doc->AfterControlCreated(this, memo);
}

bool TTextAreaElement::GetIntrinsicSize(float& W, float& H, bool& KeepAspect) {
  KeepAspect = false;
  if (!Control) {
    // Printed without a host the text still needs its box: as large as the
    // memo would be, with the usual 20 columns and 2 rows by default.
    W = H = 0;
    if (Document && Document->Paged) {
      const float f = float(FontSizeInPixels(this));
      W = std::round(f * float(attributeCount(*this, u"cols", 20)) * 0.5f);
      H = float(std::lround(rowHeight(int(f)) * attributeCount(*this, u"rows", 2))) + 2;
    }
    return true;
  }
  AdjustControlWidth();
  const float scale = SceneScaleOf(Document);
  W = float(std::lround(float(Control->Width()) / scale));
  H = float(std::lround(float(Control->Height()) / scale)) + 2;
  return true;
}

void TTextAreaElement::UpdateScrollBars() {
  if (!Control) return;
  ui::TMemo& c = *Control;
  if (const int points = memoFontPoints(this); c.FontSize() != points) c.SetFontSize(points);
  const int x = GetClientLeft(), y = GetClientTop();
  // The memo takes the box layout gave it: a page that sizes the text area
  // (width:100%, height:70px) resizes the memo, not only a move. Its own
  // size is the layout's when the page sets none (the box is the memo and
  // 2 pixels), so nothing changes then.
  const int w = ScaleToDevice(Document, InnerWidth), h = ScaleToDevice(Document, std::max(0.0f, InnerHeight - 2));
  if (std::abs(x - c.Left()) > 1 || std::abs(y - c.Top()) > 1 || std::abs(w - c.Width()) > 1 ||
      std::abs(h - c.Height()) > 1)
    c.SetBounds(x, y, w, h);
  const TElementStyle* st = ElementStyleOf(this);
  // A page's border stands around a memo without a frame of its own (two
  // frames showed, the box's padding between them); a border the page
  // takes away is drawn by neither.
  if (st) {
    const bool frameless = st->BorderPresent() || st->IsSet(cspBorder) || st->IsSet(cspBorderStyle) ||
                           st->IsSet(cspBorderTopStyle) || GetAttribute(u"border") == u"0";
    if (const ui::TBorderStyle b = frameless ? ui::bsNone : ui::bsSingle; c.BorderStyle() != b) c.SetBorderStyle(b);
  }
  const bool shown =
      Visible() && (!st || st->Opacity() != 0) && !UpdateControlCovered(*this, TRect(x, y, x + c.Width(), y + c.Height()));
  if (shown && !c.Visible()) c.SetVisible(true);
  else if (!shown && c.Visible()) c.SetVisible(false);
}

void TTextAreaElement::HideControls() {
  // Under display none the memo hides as the input's editor does.
  TBaseInputElement::HideControls();
  if (Control && Control->Visible()) Control->SetVisible(false);
}

void TTextAreaElement::ControlChange() { RunImmediateEvent(u"change"); }

void TTextAreaElement::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  (void)Flow;
  if (!Document || !Document->Surface) return;
  TElementStyle* st = ElementStyleOf(this);
  // A memo hidden under what covers it has its picture drawn instead.
  if (Control) FillFramelessGround(*this, DI, Control->BorderStyle() == ui::bsNone);
  const bool covered = Control && FControlCovered && !Document->Paged;
  if (!Document->Paged && !covered) return;
  if (covered) {
    if (!st || DI.ZIndex != st->ZIndex) return;
    DrawControlPicture(*this, DI, String(), st->BackgroundPresent() ? 0u : 0xFFFFFFFFu,
                       Control->BorderStyle() == ui::bsSingle);
  }
  THtFont* font = st ? st->GetFont() : nullptr;
  const String text = Control ? Control->Text() : childText(*this);
  if (!font || text.empty() || !st || st->Opacity() == 0) return;
  THtCanvas& g = *Document->Surface;
  TRectF r = PrintedValueRect(*this, DI);
  THtTextStyle ts;
  ts.Reset();
  ts.RTL = st->Direction() == cdRTL;
  ts.Color = st->TextColor();
  const float lineHeight = font->LineHeight > 0 ? font->LineHeight : float(FontSizeInPixels(this));
  auto width = [&](StringView s) {
    return s.empty() ? 0.0f : g.ClassRefOf()->MeasureString(s, font, ts, 1.0f, 1, int(s.size()));
  };
  // The lines as the memo wraps them: at line breaks, and between words
  // where a line would pass the box; what passes the box's bottom is cut.
  g.SaveState();
  g.IntersectClip(r);
  float y = r.Top;
  auto drawLine = [&](StringView line) {
    if (!line.empty()) g.DrawString(String(line), TRectF(r.Left, y, r.Right, y + lineHeight), font, ts, 1, int(line.size()));
    y += lineHeight;
  };
  size_t start = 0;
  while (start <= text.size() && y < r.Bottom) {
    size_t end = text.find(u'\n', start);
    if (end == String::npos) end = text.size();
    StringView para = StringView(text).substr(start, end - start);
    if (!para.empty() && para.back() == u'\r') para.remove_suffix(1);
    const float room = r.Right - r.Left, space = width(u" ");
    while (y < r.Bottom) {
      // Words are taken while they fit, each measured once.
      size_t cut = String::npos, pos = 0;
      float used = 0;
      while (pos <= para.size()) {
        size_t sp = para.find(u' ', pos);
        if (sp == String::npos) sp = para.size();
        const float w = width(para.substr(pos, sp - pos)) + (pos > 0 ? space : 0.0f);
        if (cut != String::npos && used + w > room) break;
        used += w;
        cut = sp;
        pos = sp + 1;
      }
      drawLine(para.substr(0, cut));
      if (cut >= para.size()) break;
      para = para.substr(cut + 1);
    }
    start = end + 1;
  }
  g.RestoreState();
}

String TTextAreaElement::GetValue() { return Control ? Control->Text() : String(); }

void TTextAreaElement::SetValue(StringView Value) {
  if (Control && Control->Text() != Value) Control->SetText(Value);
}

bool TTextAreaElement::GetDisabled() { return Control && !Control->Enabled(); }

void TTextAreaElement::SetDisabled(bool Value) {
  if (Control) Control->SetEnabled(!Value);
}

void TTextAreaElement::DoMouseDown(int X, int Y, bool Down, bool& Ignore, TShiftState Shift) {
  TBaseInputElement::DoMouseDown(X, Y, Down, Ignore, Shift);
  if (Down || !Control || !Control->Enabled() || !Control->Visible()) return;
  Control->SetFocus();
}

void TTextAreaElement::Focus() {
  TBaseInputElement::Focus();
  if (Control) Control->SetFocus();
}

}  // namespace ht
