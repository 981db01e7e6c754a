// The document's passes: the style pass, the layout pass for a viewport,
// repaint requests and the paint entry. Changes elsewhere only set the flags
// Changed (styles), NeedRecalc (layout) and NeedRepaint (picture); these
// entries turn the flags into passes.
#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "canvas/font.h"
#include "document/animation.h"
#include "document/animation_thread.h"
#include "document/document.h"
#include "document/paint_services.h"
#include "document/script_adapter.h"
#include "markup/node_list.h"

namespace ht {

namespace {

// Clears Flag while alive and sets it back to false on every exit.
struct TFlagScope {
  bool& Flag;
  explicit TFlagScope(bool& F) : Flag(F) { Flag = true; }
  ~TFlagScope() { Flag = false; }
};

int effectiveDPI(int DPI) { return DPI > 0 ? DPI : 96; }

// Before the layout of an append (D.FAppended, to be laid out alone): the
// one block another edit marked is laid out in place, where it stands, as
// if laid out before the append; true when it was. Only while the append
// is the only change to any child list since the last layout, and it lies
// neither inside that block nor around it.
bool layOutInPlaceBesideAppend(THtDocument& D) {
  if (D.FRelayoutRoots != 1 || !D.FRelayoutRoot || !D.FAppendListsKept || !D.EnableIncrementalLayout ||
      !D.FLaidOut || D.Paged || D.OnLayoutPass || D.FLaidOutWidth != D.ClientWidth ||
      D.FLaidOutHeight != D.ClientHeight || D.NeedRecalc.Full() || D.FFullRecalcRequest)
    return false;
  for (const THtNode* n = D.FAppendTo; n; n = n->Parent())
    if (n == D.FRelayoutRoot) return false;
  // No list changed but by the append: the lists as laid out are the
  // lists of now, to the block laid out in place.
  const uint64_t laidOutLists = D.FLaidOutChildLists;
  std::lock_guard<std::recursive_mutex> guard(D.FLayoutLock);
  ++D.FLayoutRuns;
  D.FIncrementalLayout = true;
  D.FIncrementalFailed = false;
  D.FLaidOutChildLists = ChildListChangeStamp();
  const bool done = D.LayoutInPlace();
  D.FIncrementalLayout = false;
  D.FLaidOutChildLists = laidOutLists;
  if (!done) return false;
  D.FRelayoutRoot = nullptr;
  D.FRelayoutRoots = 0;
  return true;
}

TRectF scaledViewPort(const TRect& R, int DPI) {
  const float k = 96.0f / float(effectiveDPI(DPI));
  TRectF f{float(R.Left), float(R.Top), float(R.Right), float(R.Bottom)};
  f.Right = f.Left + (f.Right - f.Left) * k;
  f.Bottom = f.Top + (f.Bottom - f.Top) * k;
  return f;
}

}  // namespace

void THtDocument::CalcSize(const TRect& AViewPort) {
  if (Calculating) return;
  TFlagScope calculating(Calculating);
  // A whole layout asked for while a paging runs (by its page handler, or
  // by the application between the pages it asks for) lays out again what
  // earlier pages printed: the next page goes on after that as after an
  // edit. Taken for the paging's own, the pages printed already were
  // printed again.
  struct TPagingResumes {
    THtDocument& D;
    const bool Asked = D.FPaging && (D.FInNewPageHandler || !D.FPaging->Working);
    ~TPagingResumes() {
      if (Asked && D.FPaging) D.Changed = true;
    }
  } pagingResumes{*this};
  struct TStyleFlag {
    THtDocument* D;
    ~TStyleFlag() { D->FCalculatingStyle = false; }
  } styleFlag{this};
  FCalculatingStyle = true;
  const float oldWidth = ContentWidth, oldHeight = ContentHeight;
  if (Surface) Surface->Scene.ViewPort = AViewPort;
  FViewPort = scaledViewPort(AViewPort, DPI());
  ClientWidth = int(std::lround(FViewPort.Right - FViewPort.Left));
  ClientHeight = int(std::lround(FViewPort.Bottom - FViewPort.Top));
  InnerHeight = float(ClientHeight);
  ScaledClientWidth = ClientWidth;
  ScaledClientHeight = ClientHeight;
  if (Styles && (Styles->TestMediaSets(Media, ClientWidth, DeviceWidth) || DependOnViewport)) {
    // Lengths in viewport units and media queries are worked out again;
    // at the viewport of the last layout they come out as they were, and
    // only what else changed marks boxes for layout.
    FCalculatingStyle = false;
    RecalcStyles();
    FCalculatingStyle = true;
  } else if (Changed) {
    FCalculatingStyle = false;
    CalcStyle(Styles.get());
    FCalculatingStyle = true;
  }
  if (FAppended) {
    // The block a fresh element was appended to is laid out again with
    // what contains it, the rest keeping their layout; or everything is.
    if (!FFullRecalcRequest && AppendLaysOutAlone()) {
      // Only the fresh element asked for layout: its block's flow may go
      // on from where it ended rather than pass its other children again.
      bool inside = FRelayoutRoots == 0;
      if (FRelayoutRoots == 1)
        for (const THtNode* n = FRelayoutRoot; n && !inside; n = n->Parent()) inside = n == FAppended;
      // One other block asked for layout (its text changed): it is laid
      // out in place first, as a layout of its own, and the block's flow
      // then goes on as after the append alone.
      if (!inside) inside = layOutInPlaceBesideAppend(*this);
      for (TStyledHTMLNode* a = FAppendTo; a; a = a->StyledParent()) a->IncludeFlag(efNeedRecalc);
      if (inside) {
        FAppendResume = FAppendTo;
        FAppendResumeChild = FAppended;
      }
    } else {
      NeedRecalc = true;
      FFullRecalcRequest = true;
    }
    FAppended = FAppendTo = nullptr;
    FAppendNoted = false;
  }
  const bool sameViewport =
      EnableIncrementalLayout && FLaidOut && !Paged && FLaidOutWidth == ClientWidth && FLaidOutHeight == ClientHeight;
  // A restyle that asked for no layout (a class no rule names, a colour)
  // leaves every box as it is; so does a call with nothing changed since
  // the last layout (an application laying out after each edit, one of
  // which set a text to what it held).
  const bool unmarked = sameViewport && !NeedRecalc && !FFullRecalcRequest && !FAttributeEdited;
  // An application that lays the page out itself (OnLayoutPass) is called
  // at every layout, as it may read what no mark here records; the boxes
  // it has the layout unit lay out keep their layout as here.
  const bool keepLayout = unmarked && !OnLayoutPass;
  // Only the boxes a restyle marked are laid out again when nothing else
  // asked for layout and the viewport is the one of the last layout.
  FIncrementalLayout =
      sameViewport && (NeedRecalc || unmarked) && !NeedRecalc.Full() && !FFullRecalcRequest && !keepLayout;
  if (!FIncrementalLayout) FAppendResume = FAppendResumeChild = nullptr;
  if (!FIncrementalLayout && !keepLayout) MarkAllForLayout();
  FIncrementalFailed = false;
  NeedRecalc = false;
  FFullRecalcRequest = false;
  FAttributeEdited = false;
  NeedRepaint = true;
  if (!keepLayout) {
    std::lock_guard<std::recursive_mutex> guard(FLayoutLock);
    ++FLayoutRuns;
    if (!Paged) {
      PageWidthPixels = float(ClientWidth);
      PageHeightPixels = float(ClientHeight);
    }
    auto pass = [this] {
      ++FLayoutPassNumber;
      // A pass may show boxes that were hidden, with bars or controls
      // inside: the scroll bar pass must not keep passing over them.
      NoteTreeChange();
      ContentWidth = 0;
      ContentHeight = 0;
      InnerWidth = float(ClientWidth) - OuterDeltaX() - InnerDeltaX();
      OuterRect = TRectF{0, 0, float(ClientWidth), float(ClientHeight)};
      Container = this;
      // Boxes are built and placed by the layout unit.
      if (OnLayoutPass) {
        OnLayoutPass(*this);
        DocumentWidth = std::max(int(std::lround(CalcWidth())), int(std::lround(ContentWidth)));
        DocumentHeight = int(std::lround(CalcHeight()));
      } else {
        LayoutPass();
      }
    };
    if (!FIncrementalLayout || OnLayoutPass || !LayoutInPlace()) {
      pass();
      if (FIncrementalLayout && FIncrementalFailed) {
        // A kept box's inputs changed: everything is laid out again.
        FIncrementalLayout = false;
        FAppendResume = FAppendResumeChild = nullptr;
        MarkAllForLayout();
        pass();
      }
    }
    FIncrementalLayout = false;
    FAppendResume = FAppendResumeChild = nullptr;
    FRelayoutRoot = nullptr;
    FRelayoutRoots = 0;
    FLaidOutChildLists = ChildListChangeStamp();
    FLaidOut = true;
    FLaidOutWidth = ClientWidth;
    FLaidOutHeight = ClientHeight;
  }
  FAppendResume = FAppendResumeChild = nullptr;
  ResetCache();
  const bool sizeChanged = std::fabs(ContentHeight - oldHeight) > 1.0f || std::fabs(ContentWidth - oldWidth) > 1.0f;
  if (sizeChanged && !Painting && OnSizeChanged) OnSizeChanged(this);
  if (FScriptAdapter && !FScriptLoaded) {
    FScriptLoaded = true;
    FScriptAdapter->OnLoad(this);
  }
}

void THtDocument::Recalc() {
  CalcSize(Surface ? Surface->Scene.ViewPort : TRect{});
  fCacheReady = false;
}

void THtDocument::RecalcLayout() {
  // Styles stay as they are; the layout request decides how much is laid
  // out again.
  Recalc();
}

void THtDocument::Refresh() {
  RecalcIndexes();
  RecalcStylesForWholeLayout();
  Recalc();
  if (NeedRecalc) Recalc();
  Repaint();
}

void THtDocument::Repaint() {
  if (!FDamageOnly) {
    FWholeRepaintPending = true;
    DamageRects.clear();
  }
  if (Painting) {
    NeedRepaint = true;
    return;
  }
  if (OnRepaint) {
    OnRepaint(this);
  } else if (auto paint = HtPaintServices().InternalPaint) {
    TFlagScope painting(Painting);
    paint(*this);
  }
  NeedRepaint = false;
}

void THtDocument::Draw(THtObject* Canvas, const TRect& AViewPort, const TRect& AClipRect, float ADocOffsetX,
                       float ADocOffsetY, uintptr_t AWindowHandle) {
  if (Painting) {
    NeedRepaint = true;
    return;
  }
  // A paint that comes before the animation hand-off takes it over.
  ApplyAnimatedStyles();
  if (Changed) CalcStyle(Styles.get());
  TFlagScope painting(Painting);
  if (Surface && Surface->Paged()) DoubleBuffered = false;
  if (Surface) {
    THtCanvasScene& scene = Surface->Scene;
    scene.Canvas = Canvas;
    scene.ViewPort = AViewPort;
    scene.ClipRect = AClipRect;
    scene.Window = AWindowHandle;
    scene.OffsetX = ADocOffsetX;
    scene.OffsetY = ADocOffsetY;
    if (CanvasClass->GetFlags().Contains(hcfFullRepaint) && !Paged) scene.ClipRect = AViewPort;
  }
  FDocOffsetX = ADocOffsetX;
  FDocOffsetY = ADocOffsetY;
  FViewPort = scaledViewPort(AViewPort, DPI());
  ClientWidth = int(std::lround(FViewPort.Right - FViewPort.Left));
  if (NeedRecalc) Recalc();
  // Only the damaged rectangles are painted when nothing else asked for a
  // whole repaint; a scroll in between repaints everything.
  bool damageOnly = Surface && !FWholeRepaintPending && !DamageRects.empty() && !Paged && !Transparent &&
                    !Surface->Cached() &&
                    !NeedFullRepaint();
  if (damageOnly && (Surface->Scene.ScrollX != 0 || Surface->Scene.ScrollY != 0)) {
    Surface->Scene.ScrollX = 0;
    Surface->Scene.ScrollY = 0;
    damageOnly = false;
  }
  if (damageOnly) Surface->Scene.UpdateRects = DamageRects;
  FWholeRepaintPending = false;
  DamageRects.clear();
  if (Surface) Surface->Scene.Canvas = Canvas;
  if (auto paint = HtPaintServices().InternalPaint) paint(*this);
  if (damageOnly && Surface) Surface->Scene.UpdateRects.clear();
}

void THtDocument::Draw(THtObject* Canvas, const TRect& DrawRect) {
  TRect clip = DrawRect;
  clip.Left = std::max(clip.Left, 0);
  clip.Top = std::max(clip.Top, 0);
  Draw(Canvas, DrawRect, clip, 0, 0, 0);
}

void THtDocument::ResetCache() { fCacheReady = false; }

void THtDocument::InternalPaint() { HtPaintServices().InternalPaint(*this); }
float THtDocument::PageBottom() { return HtPaintServices().PageBottom(*this); }

void THtDocument::RawPaint(THtCanvas& ASurface, const THtCanvasScene& AScene) {
  HtPaintServices().RawPaint(*this, ASurface, AScene);
}

int THtDocument::DocOffsetX() const { return RoundHalfEven(FDocOffsetX); }
int THtDocument::DocOffsetY() const { return RoundHalfEven(FDocOffsetY); }

THtFont* THtDocument::StyleFont(const String& Family, float Size, THtFontStyles Style, float Scale) {
  if (!FFontCollection) return nullptr;
  THtFont* font = FFontCollection->GetFont(Family, Size, Style);
  if (font) font->SetScale(Scale);
  return font;
}

THtBrush* THtDocument::ColorBrush(uint32_t Color) { return Surface ? Surface->GetBrush(Color) : nullptr; }

bool THtDocument::CanvasHasFont(String& Family) const {
  if (!CanvasClass) return true;
  CanvasClass->DecodeFontFamily(Family);
  return CanvasClass->HasFont(Family);
}

// --- Animation list ------------------------------------------------------------------------

void THtDocument::AddAnimation(TAbstractAnimation* Item) {
  std::lock_guard<std::recursive_mutex> guard(FAnimationLock);
  FAnimations.emplace_back(Item);
  // Under the lock the thread decides to drop an idle document under.
  SubscribetoAnimation();
}

void THtDocument::DeleteAnimation(TAbstractAnimation* Item) {
  std::lock_guard<std::recursive_mutex> guard(FAnimationLock);
  auto it = std::find_if(FAnimations.begin(), FAnimations.end(), [&](const auto& p) { return p.get() == Item; });
  if (it != FAnimations.end()) FAnimations.erase(it);
}

void THtDocument::DeleteElementAnimations(TElement* E, THtObject* Par) {
  std::lock_guard<std::recursive_mutex> guard(FAnimationLock);
  if (!Par) std::erase(FAnimatedStyleElements, E);
  std::erase_if(FAnimations, [&](const std::unique_ptr<TAbstractAnimation>& a) {
    if (a->Element != E || (Par && a.get() != Par)) return false;
    if (a->Transition) {
      a->Transition->Active = false;
      a->Transition->Animation = nullptr;
    }
    return true;
  });
}

size_t THtDocument::AnimationCount() {
  std::lock_guard<std::recursive_mutex> guard(FAnimationLock);
  return FAnimations.size();
}

}  // namespace ht
