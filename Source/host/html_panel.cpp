/*
 * Hosts one HTML document in a scrollable GTK panel. A change of the markup, styles or script
 * reaches HTMLChanged, which drops the old document, builds a new one, parses the text and lays it
 * out. Paint draws that document at the current offsets, Scroll moves the offsets, and
 * UpdateScrollBars mirrors them in the bars. A bar that comes or goes changes the client width, so
 * DocumentSizeChanged and AdjustSize check the width again after each bar update. FDoc stays null
 * until the panel has a parent, which is why so many methods test it first.
 */
#include "host/html_panel.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <climits>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

#include "canvas/canvas.h"
#include "canvas/colors.h"
#include "document/global.h"
#include "document/script_adapter.h"
#include "host/float_window.h"
#include "host/panel_web.h"
#include "host/virtual_sources.h"
#include "platform/d2d/d2d.h"
#include "platform/gdi/gdi_canvas.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/numeric.h"
#include "platform/ui/application.h"
#include "platform/ui/element_scroll_bar.h"
#include "platform/ui/find_dialogs.h"
#include "platform/ui/gtk_form_controls.h"

namespace ht {

namespace {

// Windows' MulDiv: the product divided with halves rounded away from zero.
int mulDiv(int A, int B, int C) {
  // The sign is taken out before flooring so that halves move away from zero: -14 * 72 / 96 is
  // -10.5 and gives -11, where floor(v + 0.5) alone would give -10.
  const double v = double(A) * B / C;
  return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

int lowWord(intptr_t W) { return int(W & 0xFFFF); }

// Document pixels truncated to an int; sizes past the int range (at an
// extreme zoom) saturate.
int pixels(double V) {
  // Only NaN differs from itself. It becomes 0 here because clamp would let it through and
  // converting it to int is undefined.
  if (!(V == V)) return 0;
  return int(std::clamp(std::trunc(V), double(INT_MIN), double(INT_MAX)));
}

int64_t nowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool startsWith(StringView S, StringView Prefix) { return S.substr(0, Prefix.size()) == Prefix; }

// The panel whose Paint is drawing its document. A Direct2D scene on the
// panel's window presents its frame during that call; the frame becomes
// the panel's picture, as a GDI+ scene's drawing on the panel's canvas does.
thread_local THtPanel* paintingPanel = nullptr;

// The sink is shared by all panels and installed once. It finds its target through paintingPanel,
// so a frame presented outside a Paint on the same thread is ignored.
void installPresentSink() {
  static std::once_flag once;
  std::call_once(once, [] {
    d2d::SetPresentSink([](d2d::HWND Window, const core::TCoreSurface& Front) {
      THtPanel* p = paintingPanel;
      if (!p || Window != reinterpret_cast<uintptr_t>(p->Handle()) || !p->Canvas()) return;
      gdi::HDC dc = p->Canvas()->Handle();
      if (!dc || !dc->Bitmap) return;
      core::TCoreSurface& to = dc->Bitmap->Surface;
      auto& from = const_cast<core::TCoreSurface&>(Front);
      // Both surfaces are flushed before their scan lines are accessed directly, and the target is
      // marked dirty afterwards because memcpy bypasses its drawing calls.
      from.Flush();
      to.Flush();
      // Only the area common to both is copied, at four bytes a pixel, so surfaces of different
      // sizes are not overrun.
      const int w = std::min(to.Width(), from.Width()), h = std::min(to.Height(), from.Height());
      for (int y = 0; y < h; ++y) std::memcpy(to.ScanLine(y), from.ScanLine(y), size_t(w) * 4);
      to.MarkDirty();
    });
  });
}

}  // namespace

// ---------------------------------------------------------------- style hook

void THtScrollingStyleHook::DrawVertScroll(gdi::HDC DC) {
  auto* panel = dynamic_cast<THtPanel*>(&Control());
  if (panel && panel->fVScrollBarPaint) panel->fVScrollBarPaint(this, DC);
}

// ---------------------------------------------------------------- creation

THtPanel::THtPanel(bool AOwnerLoading) : FLoading(AOwnerLoading) {
  fActive = true;
  ShowHint = true;
  fAllowFocus = true;
  fWebLoading = true;
  fCleartype = true;
  FAllowScaling = true;
  FontHeight = 16;
  FontName = u"Tahoma";
  // A high-DPI screen doubles the pixels of a point: the zoom's 100 %
  // follows it.
  CurrentDPI = 96 * std::max(1, ScaleFactor());
  // HTMLChanged builds each document through this factory, so a host that replaces it can supply a
  // subclass.
  DocumentClass = [](const THtCanvasClass* C, bool Threaded) { return std::make_unique<THtDocument>(C, Threaded); };
  FStyles = std::make_unique<TStringList>();
  FScript = std::make_unique<TStringList>();
  fHTML = std::make_unique<TStringList>();
  // No touch digitizer is ever reported here, so dragging scrolls.
  fTouchScroll = true;
  CreateWnd();
  // While the owner is still loading, the lists have no change handlers, so filling them does not
  // rebuild the document; Loaded connects them later. The lists must exist before this call.
  if (!AOwnerLoading) Loaded();
  CurrentDPI = 96;
  FScaleMin = 10.0f;
  FScaleMax = 1000.0f;
  AttachStyleHook("THtPanel");
}

THtPanel::~THtPanel() {
  // Set first, so that Paint and DoRepaint return at once while the members go. The document is
  // freed before the click list, so a DoElementDeleted call during its destruction still finds
  // that list.
  FDestroying = true;
  unsubscribe();
  FLiveness.Kill();
  FDoc.reset();
  fHTML.reset();
  FStyles.reset();
  FScript.reset();
  fInetClient.reset();
  fUrlClickList.clear();
  HtFloatHint.reset();
}

void THtPanel::Loaded() {
  FLoading = false;
  connectLists();
}

// Setting a parent rebuilds the document even when it is the same parent, since connectLists ends
// in HTMLChanged. A null parent keeps the current document until the next change, which then drops
// it.
void THtPanel::SetParent(ui::TForm* AParent) {
  if (AParent && AParent != FParent) AParent->InsertControl(*this);
  FParent = AParent;
  if (!FLoading && AParent) connectLists();
}

void THtPanel::connectLists() {
  for (TStringList* l : {fHTML.get(), FStyles.get(), FScript.get()}) l->OnChange = [this] { HTMLChanged(); };
  // Picks up text that was put into the lists before their handlers were connected.
  HTMLChanged();
}

void THtPanel::CreateWnd() {
  VBarVisible = FVScrollBar != hsbNone;
  HBarVisible = FHScrollBar != hsbNone;
  SetScrollBars(VBarVisible, HBarVisible);
  // Forgetting the last size makes the next AdjustSize lay out again although the client size may
  // be the same.
  FLastAdjustWidth = 0;
  FLastAdjustHeight = 0;
  UpdateScrollBars();
}

void THtPanel::RecreateWnd() {
  ui::UiTrace().Add("RecreateWnd");
  CreateWnd();
}

// ---------------------------------------------------------------- rebuild

String THtPanel::GetHTMLText() { return !FDirectHTML.empty() ? FDirectHTML : fHTML->Text(); }

// Rebuilds the document from scratch. The old document's zoom factor and default background colour
// are saved first and put into the new one; styles and script go in before the markup is parsed.
void THtPanel::HTMLChanged() {
  // Without an old document the scale follows the DPI: 96 gives 1.0 and 144 gives 1.5.
  float oldScale = float(CurrentDPI) / 96.0f;
  uint32_t oldColor = 0;
  if (FDoc) {
    oldScale = scale();
    oldColor = FDoc->DefaultBackgroundColor;
  }
  // The event is running inside the very document that would be freed here, so the rebuild is only
  // noted and EndDocEvent carries it out.
  if (FInDocEvent) {
    FHTMLChanged = true;
    return;
  }
  FInSmoothScroll = false;
  FInSmoothZoom = false;
  unsubscribe();
  FHTMLChanged = false;
  // The click list, the hint element and the menu origin hold pointers into the old document, so
  // they are cleared before it is freed.
  fUrlClickList.clear();
  FHintStr = Hint;
  HintElement = nullptr;
  fPopupMenuOrigin = nullptr;
  FDoc.reset();
  // Without a parent the panel stays empty; SetParent comes back here once there is one.
  if (!FParent) return;
  CreateDocument();
  // A saved colour of 0 leaves the one CreateDocument took from PanelColor.
  if (oldColor != 0) FDoc->DefaultBackgroundColor = oldColor;
  if (FDoc->Surface) FDoc->Surface->SetScaleFactor(oldScale);
  FDoc->Styles->Parse(FStyles->Text(), -1, false);
  if (FScript->Count() > 0)
    if (THtScriptAdapter* adapter = FDoc->ScriptAdapter()) adapter->AddScript(FScript->Text(), u"passcript");
  FDoc->Control = this;
  THtmlEncoding encoding = fForcedEncoding;
  // A UTF-8 or UTF-16 encoding reported by the list outranks the forced one.
  if (fHTML->Encoding() == TStringList::teUTF8) encoding = heUTF8;
  else if (fHTML->Encoding() == TStringList::teUTF16LE) encoding = heUTF16;
  // Copied before the list may be cleared below.
  const String text = GetHTMLText();
  if (FClearHTMLAfterLoad) {
    // The handler is taken off while the list is emptied; otherwise the clearing could start
    // another HTMLChanged in the middle of this one.
    auto change = std::move(fHTML->OnChange);
    fHTML->OnChange = nullptr;
    fHTML->Clear();
    fHTML->OnChange = std::move(change);
  }
  FDoc->Parse(text, encoding, fForcedCodePage);
  {
    // Drawing is not locked here: GTK draws only from the main loop, which
    // does not run during the rebuild.
    struct TFinally {
      THtPanel* P;
      // Runs on leaving the block, also when the layout or the range check throws, so the panel is
      // repainted either way.
      ~TFinally() {
        if (P->HasChildControls()) ui::UiTrace().Add("InvalidateChildren");
        P->Repaint();
      }
    } finally{this};
    TRect viewport = ClientRect();
    viewport.Bottom = viewport.Top + ViewportHeight();
    FDoc->CalcSize(viewport);
    if (fAutoHeight) {
      // The content height is in 96 dpi pixels: 500 at a DPI of 144 requests 750.
      const double h = std::nearbyint(double(FDoc->ContentHeight) * CurrentDPI / 96);
      // The negated comparison also catches NaN, for which a plain "greater than" would be false.
      if (!(std::fabs(h) <= 2147483647.0)) throw ERangeError(u"Range check error");
      gtk_widget_set_size_request(Handle(), -1, int(h));
    }
    if (!FPreservePositionOnHTMLChange) {
      OffsetX = 0;
      OffsetY = 0;
    }
  }
  UpdateScrollBars();
  // Connected only after the first layout and bar update, so CalcSize above does not call
  // DocumentSizeChanged.
  FDoc->OnSizeChanged = [this](THtObject*) { DocumentSizeChanged(); };
  // A menu that already has an OnPopup handler keeps it.
  if (PopupMenu && !PopupMenu->OnPopup) {
    fPopupMenuSave = PopupMenu->OnPopup;
    PopupMenu->OnPopup = [this](ui::TPopupMenu& Menu) { PopupMenuPopup(Menu); };
  }
}

// Builds a document and copies the panel's settings into it. The lambdas test the host's handlers
// when they are called, so a handler assigned later works without a rebuild. Settings changed
// later need their setters, which pass the value on to the running document.
void THtPanel::CreateDocument() {
  FDoc = DocumentClass(FCanvasClass, true);
  THtDocument& d = *FDoc;
  d.CurrentFile = fCurrentFile;
  d.OnRepaint = [this](THtObject*) { DoRepaint(); };
  d.OnClick = [this](THtObject* Sender) { DoClick(Sender); };
  d.OnURLEnter = [this](TElement* E) {
    if (fOnUrlEnter) fOnUrlEnter(E);
  };
  d.OnURLExit = [this](TElement* E) {
    if (fOnUrlExit) fOnUrlExit(E);
  };
  d.OnElementEnter = [this](TElement* E) { DoElementEnter(E); };
  d.OnElementExit = [this](TElement* E) { DoElementExit(E); };
  d.OnElementResizeEnd = [this](TElement* E) {
    if (fOnElementResizeEnd) fOnElementResizeEnd(E);
  };
  d.OnGetUrl = [this](THtDocument* Sender, const String& Url, TElement* E) { return DoGetURL(Sender, Url, E); };
  d.OnGetImage = [this](THtDocument* Sender, const String& Url, TElement* E) { return DoGetImage(Sender, Url, E); };
  d.OnGetImageObject = [this](THtDocument* Sender, const String& Url, TElement* E) {
    return DoGetImageObject(Sender, Url, E);
  };
  d.LazyImageLoading = fLazyImageLoading;
  d.BackgroundImageLoading = fBackgroundImageLoading;
  d.TouchEnabled = false;
  d.SetDPI(CurrentDPI);
  d.SelectHandleStyle = fSelectHandleStyle;
  d.OnAnimationEnd = [this](THtDocument* Sender, TAbstractAnimation* A) {
    if (fOnAnimationEnd) fOnAnimationEnd(Sender, A);
  };
  d.TagObject = TagObject;
  d.EditorMode = fEditorMode;
  d.EnableSelection = fEnableSelection;
  // Without a primary monitor the first one is used; with no display or monitor the device width
  // stays 0.
  GdkRectangle screen{0, 0, 0, 0};
  if (GdkDisplay* display = gdk_display_get_default())
    if (GdkMonitor* m = gdk_display_get_primary_monitor(display) ? gdk_display_get_primary_monitor(display)
                                                                 : gdk_display_get_monitor(display, 0))
      gdk_monitor_get_geometry(m, &screen);
  d.DeviceWidth = screen.width;
  d.OnElementDeleted = [this](TElement* E) { DoElementDeleted(E); };
  d.Transparent = fTransparent;
  d.Active = fActive;
  d.SetQuirksModeSelector(FQuirksModeSelector);
  d.HighlightTextColor = fHighlightTextColor;
  d.AdaptiveZoom = FAdaptiveZoom;
  {
    // The panel's font name is handed on only if the font found for it is TrueType; otherwise the
    // document keeps its own default name.
    gdi::TCanvas probe;
    probe.Font.SetName(FontName);
    probe.Font.SetHeight(FontHeight);
    gdi::TEXTMETRICW tm;
    if (probe.GetTextMetrics(tm) && (tm.tmPitchAndFamily & 0x0F & gdi::TMPF_TRUETYPE)) d.FDefaultFontName = FontName;
  }
  d.DefaultFontSize = defaultFontSize();
  d.DefaultBackgroundColor = TColorToARGB(PanelColor);
  d.FDefaultTextColor = TColorToARGB(FontColor);
}

float THtPanel::defaultFontSize() const {
  // Points from the pixel height, as the platform font reports them.
  const int points = std::abs(mulDiv(FontHeight, 72, FontPixelsPerInch));
  double size = points * 1.3333333333333333;
  if (FontPixelsPerInch != CurrentDPI) size *= double(FontPixelsPerInch) / CurrentDPI;
  return float(size);
}

void THtPanel::SetFont(StringView Name, int Height) {
  FontName = String(Name);
  FontHeight = Height;
  if (!FDoc) return;
  FDoc->DefaultFontSize = defaultFontSize();
  FDoc->FDefaultFontName = FontName;
  // Styles come before the layout, because sizes derived from the default font must be known when
  // the boxes are measured.
  FDoc->RecalcStylesForWholeLayout();
  FDoc->Recalc();
  Repaint();
}

void THtPanel::SetPanelColor(TColor Value) {
  PanelColor = Value;
  Color = TColorToARGB(Value) & 0xFFFFFF;
  if (!FDoc) return;
  FDoc->DefaultBackgroundColor = TColorToARGB(Value);
  FDoc->RecalcStylesForWholeLayout();
  Repaint();
}

void THtPanel::VisibleChanging(bool Value) {
  if (FDoc) FDoc->FVisible = Value;
}

void THtPanel::WMUser1() {
  if (!FDoc) return;
  // Pending style changes are worked off before the layout, which depends on them.
  if (FDoc->Changed) {
    FDoc->CalcStyle(FDoc->Styles.get());
    FDoc->Changed = false;
  }
  if (FDoc->NeedRecalc) FDoc->Recalc();
  Repaint();
}

void THtPanel::LoadFromFile(const String& FileName) {
  if (startsWith(FileName, u"http:") || startsWith(FileName, u"https:")) {
    LoadFromURL(FileName);
    return;
  }
  // Set before the list is filled, because the change rebuilds the document and CreateDocument
  // copies the name into it.
  fCurrentFile = FileName;
  fHTML->LoadFromFile(FileName);
}

void THtPanel::LoadFromURL(const String& URL) {
  THtPanelWeb& client = InetClient();
  fCurrentFile = URL;
  fHTML->SetText(client.Get(URL));
}

// The text bypasses fHTML: it lies in FDirectHTML for one HTMLChanged and is then cleared together
// with the forced encoding and code page, also after an exception. Later rebuilds read the list
// again. An empty S makes GetHTMLText fall back to the list at once.
void THtPanel::LoadFromString(const String& S, THtmlEncoding AEncoding, int ACodePage) {
  fForcedEncoding = AEncoding;
  fForcedCodePage = ACodePage;
  FDirectHTML = S;
  struct TFinally {
    THtPanel* P;
    ~TFinally() {
      P->FDirectHTML.clear();
      P->fForcedEncoding = heDefault;
      P->fForcedCodePage = 0;
    }
  } finally{this};
  HTMLChanged();
}

void THtPanel::LoadfromResource(const String& AResourceName, THtmlEncoding AEncoding) {
  THtBytes bytes;
  THtVirtualImageRes resources;
  if (!resources.GetImage(AResourceName + u":23", bytes, 0))
    throw EResNotFound(u"Resource %s not found", AResourceName);
  String text;
  if (AEncoding == heUTF8 || AEncoding == heANSI) {
    text = AnsiToString(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } else {
    // Two bytes make one UTF-16 unit, low byte first: 0x41 0x00 gives "A". An odd last byte is
    // dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) text.push_back(char16_t(bytes[i] | bytes[i + 1] << 8));
  }
  LoadFromString(text, AEncoding, 0);
}

std::unique_ptr<ui::TScrollBar> THtPanel::CreateScrollBar() {
  return std::make_unique<ui::TElementScrollBar>(*this);
}

std::unique_ptr<ui::TFormControl> THtPanel::CreateFormControl(ui::TFormControlKind Kind) {
  return ui::CreateGtkFormControl(*this, Kind);
}

void THtPanel::NotifyDocumentChanged() {
  // These three hold raw element pointers, which may dangle once the document's content has
  // changed.
  fUrlClickList.clear();
  HintElement = nullptr;
  fPopupMenuOrigin = nullptr;
}

void THtPanel::EndDocEvent() {
  // The flag must fall before the rebuild, or HTMLChanged would only postpone itself again.
  FInDocEvent = false;
  if (FHTMLChanged) HTMLChanged();
}

// ---------------------------------------------------------------- callbacks

void THtPanel::DoRepaint() {
  if (FDestroying || !Visible()) return;
  // A hover that changed only colours asks for its boxes alone.
  if (FDoc && FDoc->FDamageOnly && !FDoc->FWholeRepaintPending && !FDoc->DamageRects.empty()) {
    // Reached only when nothing asked for a whole repaint; without boxes the full panel is
    // invalidated below.
    for (const TRect& r : FDoc->DamageRects) InvalidateRect(r);
    return;
  }
  Invalidate();
}

void THtPanel::DoElementDeleted(TElement* E) {
  if (fPopupMenuOrigin == E) fPopupMenuOrigin = nullptr;
  if (HintElement == E) HintElement = nullptr;
  // Counting down keeps the indexes still to be visited valid after an erase. The loop runs on
  // after a hit because an element may be listed more than once.
  for (size_t i = fUrlClickList.size(); i-- > 0;)
    if (fUrlClickList[i] == E) fUrlClickList.erase(fUrlClickList.begin() + ptrdiff_t(i));
}

void THtPanel::DocumentSizeChanged() {
  const int width = ClientWidth();
  UpdateScrollBars();
  // A bar that appeared or vanished has changed the client width. The viewport follows at once,
  // while the new layout is left to whoever next acts on NeedRecalc, such as WMUser1.
  if (ClientWidth() != width && FDoc) {
    FDoc->FViewPort.Right = FDoc->FViewPort.Left + float(ClientWidth());
    FDoc->NeedRecalc = true;
  }
  if (fAutoHeight && !FLoading && Visible() && FDoc)
    gtk_widget_set_size_request(Handle(), -1, int(std::nearbyint(double(FDoc->ContentHeight) * CurrentDPI / 96)));
}

// ---------------------------------------------------------------- setters

void THtPanel::SetVerticalScrollBar(THtScrollbar Value) {
  if (Value == FVScrollBar) return;
  FVScrollBar = Value;
  RecreateWnd();
}

void THtPanel::SetHorizontalScrollBar(THtScrollbar Value) {
  if (Value == FHScrollBar) return;
  FHScrollBar = Value;
  RecreateWnd();
}

void THtPanel::SetAutoHeight(bool Value) {
  fAutoHeight = Value;
  AdjustSize();
}

void THtPanel::SetTransparent(bool Value) {
  fTransparent = Value;
  if (FDoc) {
    FDoc->NeedRepaint = true;
    Repaint();
  }
}

void THtPanel::SetHighlightTextColor(uint32_t Value) {
  fHighlightTextColor = Value;
  if (FDoc) FDoc->HighlightTextColor = Value;
}

void THtPanel::SetEnableSelection(bool Value) {
  fEnableSelection = Value;
  if (FDoc) FDoc->EnableSelection = Value;
  // Dragging can either select or scroll, so enabling selection ends touch scrolling; disabling it
  // does not bring touch scrolling back.
  if (Value) fTouchScroll = false;
}

void THtPanel::SetQuirksModeSelector(THtQuirksMode Value) {
  FQuirksModeSelector = Value;
  if (FDoc) FDoc->SetQuirksModeSelector(Value);
}

void THtPanel::SetAdaptiveZoom(bool Value) {
  FAdaptiveZoom = Value;
  if (FDoc) FDoc->AdaptiveZoom = Value;
}

void THtPanel::SetCanvasClass(const THtCanvasClass* Value) {
  // Null is accepted: snap, Paint and Scroll test the document's class before reading its flags.
  FCanvasClass = Value;
  if (FDoc) FDoc->CanvasClass = Value;
  RecreateWnd();
  if (FDoc) FDoc->Refresh();
}


// ---------------------------------------------------------------- painting

float THtPanel::scale() const { return FDoc && FDoc->Surface ? FDoc->Surface->ScaleFactor() : 1.0f; }

float THtPanel::snap(float X) const {
  const THtCanvasClass* c = FDoc ? FDoc->CanvasClass : nullptr;
  if (!c || !c->GetFlags().Contains(hcfIntCoordinates)) return X;
  const float s = scale();
  // Moves X to a multiple of the scale, so that the offset is a whole number of document pixels:
  // 100 at scale 1.5 becomes 67 * 1.5 = 100.5, which Scroll then rounds to 100.
  return float(RoundHalfEven(X / s)) * s;
}

void THtPanel::Repaint() {
  if (FDoc) FDoc->ResetCache();
  Invalidate();
}

void THtPanel::Paint() {
  if (FDestroying || FLoading || !Visible()) return;
  if (!FDoc) {
    ui::TCustomPanel::Paint();
    return;
  }
  // A nested call while the document draws would enter Draw again, so it is dropped.
  if (FDoc->Painting) return;
  const TRect r = ClientRect();
  const TRect c = CanvasClipRect();
  const bool meets = r.Left < c.Right && c.Left < r.Right && r.Top < c.Bottom && c.Top < r.Bottom;
  // A clip rectangle without any extent does not count as a miss; only one that has some and lies
  // outside the client area ends the paint.
  if (!meets && (c.Right > c.Left || c.Bottom > c.Top)) return;
  if (FDoc->Surface) {
    FDoc->Surface->Scene.ScrollX = float(FScrollDX);
    FDoc->Surface->Scene.ScrollY = float(FScrollDY);
  }
  // The scene now holds the distance scrolled since the last frame, so counting starts again for
  // the next one.
  FScrollDX = 0;
  FScrollDY = 0;
  const int64_t start = nowMicros();
  const float s = scale();
  installPresentSink();
  {
    paintingPanel = this;
    // The panel's paint buffer keeps the frame painted into it, unless it
    // is new or a zoom step drew a scaled picture over it. The promise holds
    // for this paint only.
    FDoc->TargetKeepsFrame = Canvas() && Canvas() == FLastPaintTarget && !FInSmoothZoom;
    FLastPaintTarget = Canvas();
    struct TDone {
      THtPanel& Panel;
      // Runs even if Draw throws; a paintingPanel left set would let the present sink copy frames
      // into a panel that is no longer painting.
      ~TDone() {
        paintingPanel = nullptr;
        if (Panel.FDoc) Panel.FDoc->TargetKeepsFrame = false;
      }
    } done{*this};
    // The offsets are in screen pixels but Draw takes document pixels: an offset of 300 at scale
    // 1.5 is passed as -200.
    FDoc->Draw(Canvas(), r, c, -float(OffsetX) / s, -float(OffsetY) / s,
               fTransparent ? 0 : reinterpret_cast<uintptr_t>(Handle()));
  }
  if (FDoc->Surface) {
    FDoc->Surface->Scene.ViewPort.Bottom = r.Top + ViewportHeight();
    FDoc->Surface->Scene.ScrollX = 0;
    FDoc->Surface->Scene.ScrollY = 0;
  }
  // Adding 500 rounds microseconds to the nearest millisecond: 9499 gives 9 and 9500 gives 10.
  LastPaintTime = (nowMicros() - start + 500) / 1000;
  FLastFullPaintTime = tickCount();
  const THtCanvasClass* cc = FDoc->CanvasClass;
  if (LastPaintTime < 10 && !(cc && cc->GetFlags().Contains(hcfHasVSync))) DwmFlush();
  if (FDoc->NeedRepaint) Invalidate();
  if (fAfterPaint) fAfterPaint(this);
}

// ---------------------------------------------------------------- scrolling

int THtPanel::DocumentPixelWidth() {
  if (!FDoc) return 0;
  const float s = scale();
  // The extent in screen pixels that Scroll clamps against. With adaptive zoom DocumentWidth is
  // taken unscaled; otherwise the wider of outer box and content is scaled, so 800 at scale 1.5
  // gives 1200.
  if (FDoc->AdaptiveZoom) return std::max(FDoc->DocumentWidth, pixels(double(FDoc->ContentWidth) * s));
  return pixels(double(std::max(FDoc->OuterRect.Right - FDoc->OuterRect.Left, FDoc->ContentWidth)) * s);
}

int THtPanel::DocumentPixelHeight() {
  if (!FDoc) return 0;
  const float s = scale();
  if (FDoc->AdaptiveZoom) return std::max(FDoc->DocumentHeight, pixels(double(FDoc->ContentHeight) * s));
  return pixels(double(std::max(FDoc->OuterRect.Bottom - FDoc->OuterRect.Top, FDoc->ContentHeight)) * s);
}

int THtPanel::ViewportHeight() { return ClientHeight(); }

TPoint THtPanel::Screen2Doc(int X, int Y) {
  if (!FDoc) return TPoint{0, 0};
  int wx = 0, wy = 0;
  // A widget that is not yet realized has no GDK window and counts as lying at 0, 0. The
  // allocation is added because the widget may sit at an offset inside that window.
  if (GdkWindow* w = gtk_widget_get_window(Handle())) {
    int ox = 0, oy = 0;
    gdk_window_get_origin(w, &ox, &oy);
    GtkAllocation a;
    gtk_widget_get_allocation(Handle(), &a);
    wx = ox + a.x;
    wy = oy + a.y;
  }
  const float s = scale();
  // The panel's position is taken off, the scroll offset added and the sum unscaled: X 500, panel
  // at 200, offset 300 and scale 1.5 give 400.
  return TPoint{RoundHalfEven((X - wx + OffsetX) / s), RoundHalfEven((Y - wy + OffsetY) / s)};
}

void THtPanel::Scroll(float DX, float DY, bool AUpdateScrollBars) {
  const int h = DocumentPixelHeight(), w = DocumentPixelWidth();
  const int cw = ClientWidth(), ch = ClientHeight();
  if (!FScaleFromCenter) {
    // Content that fits needs no offset, so whatever was asked for becomes a move back to 0.
    if (ch >= h) DY = -float(OffsetY);
    if (cw >= w) DX = -float(OffsetX);
  }
  if (DX == 0 && DY == 0) return;
  int nx = RoundHalfEven(snap(float(OffsetX) + DX));
  int ny = RoundHalfEven(snap(float(OffsetY) + DY));
  if (!FScaleFromCenter) {
    // The far edge is clamped before 0. With a height of 1000 and a client of 400, offset 500 plus
    // 200 gives 700 and is cut to 600. Content smaller than the client gets a negative value here,
    // which the max below lifts to 0, so the order matters.
    if (int64_t(w) - nx < cw) nx = w - cw;
    if (int64_t(h) - ny < ch) ny = h - ch;
    nx = std::max(nx, 0);
    ny = std::max(ny, 0);
  }
  // Offsets far apart (FScaleFromCenter leaves them unclamped) differ by
  // more than an int holds.
  const int dx = int(std::clamp<int64_t>(int64_t(nx) - OffsetX, INT_MIN + 1, INT_MAX));
  // The lower bound is INT_MIN + 1 because std::abs and the negation below would overflow on
  // INT_MIN.
  const int dy = int(std::clamp<int64_t>(int64_t(ny) - OffsetY, INT_MIN + 1, INT_MAX));
  OffsetX = nx;
  OffsetY = ny;
  if (FDoc) FDoc->ResetCache();
  const THtCanvasClass* cc = FDoc ? FDoc->CanvasClass : nullptr;
  const bool fullCanvas = cc && cc->GetFlags().Contains(hcfFullRepaint);
  const bool fullDoc = FDoc && FDoc->NeedFullRepaint();
  // A move by a whole client size leaves nothing on the screen to reuse, and a document waiting
  // for layout or repaint must be drawn anew, so the whole panel is invalidated. A smaller move
  // goes through ScrollWindowEx alone.
  if (std::abs(dy) >= ch || std::abs(dx) >= cw || fullDoc || (FDoc && (FDoc->NeedRecalc || FDoc->NeedRepaint)) ||
      fullCanvas) {
    if (!fullDoc && !fullCanvas) ScrollWindowEx(-dx, -dy);
    FScrollDX = int(std::clamp<int64_t>(int64_t(FScrollDX) + dx, INT_MIN, INT_MAX));
    FScrollDY = int(std::clamp<int64_t>(int64_t(FScrollDY) + dy, INT_MIN, INT_MAX));
    Invalidate();
  } else if (dx != 0 || dy != 0) {
    // Several scrolls may come between two paints, so the distances add up until Paint takes them.
    FScrollDX = int(std::clamp<int64_t>(int64_t(FScrollDX) + dx, INT_MIN, INT_MAX));
    FScrollDY = int(std::clamp<int64_t>(int64_t(FScrollDY) + dy, INT_MIN, INT_MAX));
    ScrollWindowEx(-dx, -dy);
  }
  // UpdateScrollBars calls Scroll with false to bring stray offsets back, which keeps the two from
  // calling each other without end.
  if (AUpdateScrollBars) UpdateScrollBars();
  // Handlers run last and so see the new offsets. FDoc is tested again afterwards, since a handler
  // may have replaced the document.
  if (FOnScroll) FOnScroll(this);
  if (FDoc) FDoc->RunImmediateEvent(u"scroll");
}

void THtPanel::PageUp() { Scroll(0, -float(Height()), true); }

void THtPanel::PageDown() { Scroll(0, float(Height()), true); }


void THtPanel::UpdateScrollBars() {
  if (!FDoc || (!VBarVisible && !HBarVisible)) return;
  const int cw = ClientWidth(), ch = ClientHeight();
  int h = DocumentPixelHeight();
  if (ch > h && OffsetY != 0 && !FScaleFromCenter) Scroll(0, -float(OffsetY), false);
  if (VBarVisible) {
    ui::SCROLLINFO si;
    si.fMask = 23;
    GetScrollInfo(ui::SB_VERT, si);
    // In 64 bits: offsets left unclamped (FScaleFromCenter) may lie far out.
    int64_t range = h;
    // An offset past the end widens the range so that the thumb still fits: height 1000, client
    // 400 and offset 700 give 1100. A negative offset is added in front: -50 gives 1050.
    if (OffsetY > 0) range = std::max<int64_t>(h, int64_t(ch) + OffsetY);
    else if (range - OffsetY > ch) range -= OffsetY;
    h = int(std::min<int64_t>(range, INT_MAX));
    // Content as high as the client, or one pixel higher, ends at ch - 1, a range that one page
    // fills: with a client of 400, both 400 and 401 give 399.
    si.nMax = h == ch ? h - 1 : h == ch + 1 ? h - 2 : h;
    si.nMin = 0;
    si.nPage = unsigned(std::max(ch, 0));
    // A tracking position that differs from the bar's position is kept, so an update during a drag
    // does not pull the thumb back to the offset.
    si.nPos = si.nTrackPos != si.nPos && si.nTrackPos != 0 ? si.nTrackPos : OffsetY;
    SetScrollInfo(ui::SB_VERT, si, true);
  }
  if (HBarVisible) {
    const float s = scale();
    int w = pixels(double(std::max(float(FDoc->DocumentWidth), FDoc->ContentWidth + FDoc->OuterDeltaX() + FDoc->InnerDeltaX())) * s);
    if (cw >= w && OffsetX != 0 && !FScaleFromCenter) Scroll(-float(OffsetX), 0, false);
    ui::SCROLLINFO si;
    si.fMask = 23;
    GetScrollInfo(ui::SB_HORZ, si);
    // As for the vertical bar, one excess pixel does not count as scrollable: a client of 400 and
    // a width of 401 give 399.
    if (int64_t(w) <= int64_t(cw) + 1) w = int(std::max<int64_t>(int64_t(w) - 2, INT_MIN));
    if (si.nPos != OffsetX || si.nMax != w) {
      si.nMin = 0;
      si.nMax = w;
      si.nPage = unsigned(std::max(cw, 0));
      si.nPos = OffsetX;
      SetScrollInfo(ui::SB_HORZ, si, true);
    }
  }
}

void THtPanel::Dispatch(ui::TMessage& Message) {
  switch (Message.Msg) {
    case ui::WM_VSCROLL:
      WMVScroll(Message);
      break;
    case ui::WM_HSCROLL:
      WMHScroll(Message);
      break;
    case ui::WM_USER + 1:
      WMUser1();
      break;
    case ui::WM_USER + 3:
      WMUser3(int(Message.LParam));
      break;
    case ui::WM_USER + 4:
      WMUser4(int(Message.LParam));
      break;
    case ui::WM_MOUSEHWHEEL:
      WMMouseHWheel(Message);
      break;
    case ui::CM_MOUSELEAVE:
      CMMouseLeave();
      break;
    case ui::CM_HINTSHOW:
      CMHintShow(Message);
      break;
    case ui::WM_GETDLGCODE:
      // Arrow keys, tabs and characters.
      Message.Result = 131;
      break;
    default:
      ui::TCustomPanel::Dispatch(Message);
  }
}

void THtPanel::WMVScroll(ui::TMessage& Message) {
  if (!VBarVisible) return;
  ui::SCROLLINFO si;
  si.fMask = 23;
  GetScrollInfo(ui::SB_VERT, si);
  const int page = int(si.nPage);
  auto writePos = [&](int Pos) {
    ui::SCROLLINFO p;
    // Only the position is written; range and page stay as they are.
    p.fMask = ui::SIF_POS;
    p.nPos = Pos;
    SetScrollInfo(ui::SB_VERT, p, true);
  };
  // Line steps scroll 5 pixels at once and write the thumb position themselves, while page steps
  // and drags hand a target to SetTargetPosition.
  switch (lowWord(Message.WParam)) {
    case ui::SB_LINEUP:
      ScrollY(-5);
      writePos(std::max(si.nPos - 5, 0));
      break;
    case ui::SB_LINEDOWN:
      ScrollY(5);
      writePos(std::min(si.nPos + 5, si.nMax));
      break;
    case ui::SB_PAGEUP:
      SetTargetPosition(OffsetX, std::max(OffsetY - page, 0));
      break;
    case ui::SB_PAGEDOWN: {
      int step = page;
      // The last step is shortened to end at the maximum: nMax 1000, page 400 and offset 300 give
      // 300 instead of 400. At the end the step is 0 and nothing moves.
      if (page + OffsetY > si.nMax - page) step = si.nMax - page - OffsetY;
      if (step > 0) SetTargetPosition(OffsetX, OffsetY + step);
      break;
    }
    case ui::SB_BOTTOM:
      // Relies on Scroll to cut the distance at the document's end.
      ScrollY(1000000);
      break;
    case ui::SB_ENDSCROLL:
      break;
    default:
      // Thumb drags land here; a track position equal to the offset needs no move.
      if (si.nTrackPos != OffsetY) SetTargetPosition(OffsetX, si.nTrackPos);
  }
}

void THtPanel::WMHScroll(ui::TMessage& Message) {
  if (!HBarVisible) return;
  ui::SCROLLINFO si;
  si.fMask = 23;
  GetScrollInfo(ui::SB_HORZ, si);
  const int page = int(si.nPage);
  auto writePos = [&](int Pos) {
    ui::SCROLLINFO p;
    p.fMask = ui::SIF_POS;
    p.nPos = Pos;
    SetScrollInfo(ui::SB_HORZ, p, true);
  };
  switch (lowWord(Message.WParam)) {
    case ui::SB_LINELEFT:
      ScrollX(-5);
      writePos(std::max(si.nPos - 5, 0));
      break;
    case ui::SB_LINERIGHT:
      ScrollX(5);
      writePos(std::min(si.nPos + 5, si.nMax));
      break;
    case ui::SB_PAGELEFT:
      // Paging sideways scrolls at once, unlike vertical paging, and therefore writes the thumb
      // position too. The minimum stops the move at the left edge.
      ScrollX(-std::min(OffsetX, page));
      writePos(std::max(si.nPos - page, 0));
      break;
    case ui::SB_PAGERIGHT: {
      int step = page;
      if (page + OffsetX > si.nMax - page) step = si.nMax - page - OffsetX;
      if (step > 0) ScrollX(step);
      writePos(std::min(si.nPos + step, si.nMax));
      break;
    }
    case ui::SB_ENDSCROLL:
      break;
    default:
      if (si.nTrackPos != OffsetX) SetTargetPosition(si.nTrackPos, OffsetY);
  }
}

// ---------------------------------------------------------------- layout after resizing

void THtPanel::Resize() { AdjustSize(); }

void THtPanel::AdjustSize() {
  // While the document is painting or calculating, a new layout would change the boxes under it,
  // so the call is dropped. A client size already handled needs no work either.
  if (FInAdjust || FLoading || !Visible() || !FDoc || FDoc->Painting || FDoc->Calculating) return;
  if (ClientWidth() == FLastAdjustWidth && ClientHeight() == FLastAdjustHeight) return;
  // Layout and bar updates can change the client size and lead back here through Resize; the flag
  // stops that, and the destructor below clears it even after an exception.
  FInAdjust = true;
  struct TEnd {
    THtPanel* P;
    ~TEnd() { P->FInAdjust = false; }
  } end{this};
  if (fAutoHeight) {
    FDoc->CalcSize(TRect{0, 0, ClientWidth(), 0});
    gtk_widget_set_size_request(Handle(), -1, int(std::nearbyint(double(FDoc->ContentHeight) * CurrentDPI / 96)));
  } else {
    // The handler is taken off because DocumentSizeChanged would update the bars in the middle of
    // the layout. TRestore puts it back on leaving this branch, also when something throws.
    TNotifyEvent saved = std::move(FDoc->OnSizeChanged);
    FDoc->OnSizeChanged = nullptr;
    struct TRestore {
      THtDocument* D;
      TNotifyEvent& E;
      ~TRestore() { D->OnSizeChanged = std::move(E); }
    } restore{FDoc.get(), saved};
    auto layout = [this] {
      TRect viewport = ClientRect();
      viewport.Bottom = viewport.Top + ViewportHeight();
      FDoc->CalcSize(viewport);
    };
    layout();
    const int width = ClientWidth();
    UpdateScrollBars();
    // A bar that came or went has changed the width the text was laid out for, so one more pass
    // follows. There is no third, so content that makes a bar flip back and forth cannot loop.
    if (ClientWidth() != width) {
      layout();
      UpdateScrollBars();
    }
  }
  // Read after the bars have settled, so the test at the top compares with the size the last
  // layout ended on.
  FLastAdjustWidth = ClientWidth();
  FLastAdjustHeight = ClientHeight();
}

// ---------------------------------------------------------------- unit

namespace {
int hostInitCount = 0;
}

void HtHostInitialize() {
  // Calls are counted, and only the one that finds the count at 0 goes on.
  if (hostInitCount++ > 0) return;
  RegisterHostImageSources();
  // Outlives the count: after a finalize, a new initialize registers the image sources again but
  // not the hook. It is set before the attempt, so a failed one is not repeated.
  static bool registered = false;
  if (!registered) {
    registered = true;
    try {
      ui::TStyleEngine::RegisterStyleHook("THtPanel", [](ui::TCustomPanel& Control) {
        return std::unique_ptr<ui::TStyleHook>(new THtScrollingStyleHook(Control));
      });
    } catch (...) {
      // A hook someone registered first stays.
    }
  }
}

// The style hook stays registered.
void HtHostFinalize() {
  // A surplus finalize leaves the count at 0; below that, the next two initializes would both do
  // the work.
  if (hostInitCount > 0) --hostInitCount;
}

}  // namespace ht
