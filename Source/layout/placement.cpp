// Box placement: a sized box gets its final position. In-flow boxes sit at
// their run, floats at the first place in their container's float map where
// they fit, relative boxes move by their offsets, and absolute, fixed and
// running boxes are placed in their containing block after the whole tree
// is laid out.
#include <algorithm>
#include <cmath>
#include <optional>

#include "css/element_style.h"
#include "css/float_bands.h"
#include "css/styled_element_link.h"
#include "document/document.h"
#include "document/element.h"
#include "layout/flow.h"
#include "layout/layout_internal.h"
#include "layout/layout_style.h"
#include "layout/line_blocks.h"
#include "document/paging_run.h"

namespace ht {

namespace {

bool placeable(const TElement* E) {
  if (E->IsText() || E->LineBlocks.Count() == 0) return false;
  if (E->IsReplacedElement()) return true;
  switch (DisplayOf(E)) {
    case dsBlock:
    case dsInlineBlock:
    case dsTable:
    case dsListItem:
    case dsFlex:
    case dsInlineFlex:
    case dsInlineTable:
      return true;
    default:
      return false;
  }
}

// An inset in pixels; percentages of Base.
bool insetPx(const TElement* E, int Side, const float* Base, float& Px) {
  const TBaseElementStyle* s = BaseStyleOf(E);
  if (!s) return false;
  TMeasure m = Side == 0 ? s->Top() : Side == 1 ? s->Right() : Side == 2 ? s->Bottom() : s->Left();
  if (m.GetAuto()) return false;
  // A percentage inside calc() is a share of the same base.
  if (m.FMUnit == muPercent || m.Calc) m.Parent = Base;
  Px = m.ToPixels();
  if (!std::isfinite(Px)) Px = 0;
  return true;
}

// How far auto margins move an absolute box held between two insets whose
// size is set too: they share the room the box leaves there, the start
// margin taking it all when only it is auto. Across the line, room short
// of the box goes to the end side: a left-to-right container keeps its
// start margin at zero.
float autoMarginShift(const TElement* E, bool Across, float Room) {
  const TBaseElementStyle* s = BaseStyleOf(E);
  if (!s || !std::isfinite(Room)) return 0;
  const bool start = (Across ? s->MarginLeft() : s->MarginTop()).GetAuto();
  const bool end = (Across ? s->MarginRight() : s->MarginBottom()).GetAuto();
  if (!start) return 0;
  if (!end) return Room;
  if (Across && Room < 0) {
    const TElement* c = static_cast<const TElement*>(E->Container);
    const bool rtl = c && c->Style() && c->Style()->CalculatedDirection() == cdRTL;
    return rtl ? Room : 0;
  }
  return Room / 2;
}

bool isPositioned(TElementPosition p) { return p == epAbsolute || p == epFixed || p == epRunning; }

TRectF grown(const TRectF& R, double By) {
  if (!(By > 0) || !std::isfinite(By) || By > 1e6) return R;
  const float g = float(By);
  return TRectF(R.Left - g, R.Top - g, R.Right + g, R.Bottom + g);
}

// A box's own painting past its border box: the soft edge of an outer
// shadow (three times the blur, past the offset) and its outline.
TRectF paintedBox(const TElement* E, TRectF R) {
  const TBaseElementStyle* s = BaseStyleOf(E);
  if (!s) return R;
  if (s->IsSet(cspBoxShadow)) {
    const TElementShadow sh = s->BoxShadow();
    if (!sh.IsEmpty() && !sh.Inset)
      R = grown(R, 3.0 * std::fabs(double(sh.Blur.ToPixels())) +
                       std::max(std::fabs(double(sh.X.ToPixels())), std::fabs(double(sh.Y.ToPixels()))) + 1);
  }
  if (s->IsSet(cspOutline) || s->IsSet(cspOutlineStyle)) {
    double offset = 0;
    if (PCSSValue v = s->FindOwnProp(cspOutlineOffset); v && !v->Tokens.empty()) offset = v->Tokens[0].AsFloat;
    R = grown(R, double(s->OutlineWidthPx()) + std::fabs(offset) + 1);
  }
  return R;
}

void unite(TRectF& R, const TRectF& A) {
  if (!(A.Left < A.Right && A.Top < A.Bottom)) return;
  R = TRectF(std::min(R.Left, A.Left), std::min(R.Top, A.Top), std::max(R.Right, A.Right), std::max(R.Bottom, A.Bottom));
}

// Everything a fixed box paints, in the view's coordinates: its own box
// with its shadow, and every box inside it with its content, wherever
// they reach (a menu hanging below a bar, a flyout beside a sidebar). A
// scroll moves the kept pixels under all of it, not just under the box.
TRectF fixedPaintExtent(TElement* F) {
  THtDocument* doc = F->Document;
  TRectF R = paintedBox(F, F->OuterRect);
  if (!doc) return R;
  const float vx = doc->FDocOffsetX, vy = doc->FDocOffsetY;
  std::vector<TElement*> todo;
  auto pushChildren = [&](TElement* E) {
    for (int i = E->Count() - 1; i >= 0; --i)
      if (TElement* c = AsElement(E->GetNodes()->Get(i)); c && !c->IsText()) todo.push_back(c);
  };
  pushChildren(F);
  while (!todo.empty()) {
    TElement* e = todo.back();
    todo.pop_back();
    const TDisplayStyle d = DisplayOf(e);
    if (d == dsNone || !e->Style()) continue;
    pushChildren(e);
    if (d == dsInline && !e->IsReplacedElement()) continue;  // within its container's lines
    TRectF r = e->BorderRect();
    if (e->SelfFlow) {
      const TRectF& c = e->SelfFlow->ContentRect;
      unite(r, TRectF(c.Left + e->OuterRect.Left, c.Top + e->OuterRect.Top, c.Right + e->OuterRect.Left,
                      c.Bottom + e->OuterRect.Top));
    }
    r = paintedBox(e, r);
    const float x = e->RealLeft() + vx, y = e->RealTop() + vy;
    THtMatrixData m;
    if (e->TransformMatrix(e->RealLeft(), e->RealTop(), m) && m.Flags != mfIdentity) {
      r = m.TransformRect(TRectF(r.Left + e->RealLeft(), r.Top + e->RealTop(), r.Right + e->RealLeft(),
                                 r.Bottom + e->RealTop()));
      r = TRectF(r.Left + vx, r.Top + vy, r.Right + vx, r.Bottom + vy);
    } else {
      r = TRectF(r.Left + x, r.Top + y, r.Right + x, r.Bottom + y);
    }
    if (std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right) && std::isfinite(r.Bottom)) unite(R, r);
  }
  return R;
}

}  // namespace

void TElement::PlaceBox(TFlow* Flow) {
  if (!placeable(this)) return;
  THtLineBlock* run = LineBlocks.First();
  const TDisplayStyle d = DisplayOf(this);
  if (Flow && run) {
    float top = run->Y();
    if (IsInlineBlockLike(d)) top -= MarginTop;
    MoveRectsTo(run->X(), top);
  }
  // A flex item that floats stands where its flex line puts it: placing it
  // as a float would move it off its slot and leave it in the container's
  // float map, where it narrows the other items' lines.
  if (IsFloated(this) && (Style()->Float() == fLeft || Style()->Float() == fRight) &&
      !(Flow && Flow->LaysOutFlexLines()))
    PlaceFloat(Flow);
  const TElementPosition pos = Style() ? Style()->Position() : epStatic;
  if (pos == epRelative) {
    float dx = 0, dy = 0;
    if (Container && Container != this) {
      insetPx(this, 3, &Container->InnerWidth, dx);
      insetPx(this, 0, &Container->InnerHeight, dy);
    }
    OffsetRects(dx, dy);
  } else if (isPositioned(pos)) {
    PlaceAbsoluteBox();
  }
  OuterRect.Right = OuterRect.Left + InnerWidth + InnerDeltaX() + OuterDeltaX();
  OuterRect.Bottom = OuterRect.Top + InnerHeight + InnerDeltaY() + OuterDeltaY();
  CalcRects();
  if (HasFlag(efVisible)) ExtendScrollArea();
  if (Document) {
    // Areas a scroll cannot move with the kept pixels: a fixed box where
    // the view shows it, a filtered one where the document holds it.
    const TBaseElementStyle* s = BaseStyleOf(this);
    THtScrollRepaintEntry entry;
    bool listed = true;
    if (pos == epFixed) {
      // With the soft edge of its shadow, which the kept pixels would
      // otherwise bring along from where the scroll moved them. What the
      // boxes inside reach is added once they are placed too.
      entry = {true, paintedBox(this, OuterRect)};
    } else if (s && s->Filter()) {
      const float x = RealLeft(), y = RealTop();
      entry = {false, TRectF(OuterRect.Left + x, OuterRect.Top + y, OuterRect.Right + x, OuterRect.Bottom + y)};
    } else {
      listed = false;
    }
    // A box placed again in the same pass is listed once.
    auto same = [&](const THtScrollRepaintEntry& e) {
      return e.IsFixed == entry.IsFixed && e.R.Left == entry.R.Left && e.R.Top == entry.R.Top &&
             e.R.Right == entry.R.Right && e.R.Bottom == entry.R.Bottom;
    };
    auto& list = Document->ScrollRepaintList;
    if (listed && std::none_of(list.begin(), list.end(), same)) list.push_back(entry);
    if (listed) Document->FLayoutReach.Listed = true;
  }
  if (run) {
    run->SetX(OuterRect.Left);
    run->SetY(OuterRect.Top);
  }
}

void TElement::PlaceFloat(TFlow* Flow) {
  TElement* c = static_cast<TElement*>(Container);
  if (!c || c == this) return;
  TBlockFloats* map = c->FloatMap();
  const float w = CalcWidth(), h = CalcHeight();
  const TBaseElementStyle* s = BaseStyleOf(this);
  const bool clearLeft = s && (s->Clear & 1), clearRight = s && (s->Clear & 2);
  const bool left = Style()->Float() == fLeft;
  float li = 0, ri = 0;
  // A float stands no higher than one placed before it, of either side: one
  // that went below a float of the other side holds the next down with it.
  const float top = std::max({OuterRect.Top, map->Left->LastTop, map->Right->LastTop});
  float y = map->FindLinePosition(w, top, h, this, li, ri, clearLeft, clearRight);
  // A float never slips beside or above a lower float of its side that it
  // would overlap; each round moves strictly down.
  for (int guard = 0; guard < 10000; ++guard) {
    const TBlockSide& side = left ? *map->Left : *map->Right;
    if (side.Bands.empty()) break;
    const float bottom = side.LowestBottom(), edge = side.Bands.back().Edge;
    const bool push = left ? (bottom > y && edge > li) : (bottom > y && edge > ri && bottom < y + h);
    if (!push) break;
    y = map->FindLinePosition(w, bottom, h, this, li, ri, clearLeft, clearRight);
  }
  // The search lets a line's last pixel row meet a float; a float meets
  // none: while the floats its height reaches leave it too little room, it
  // goes down to the next of their bottoms.
  auto reach = [&](const TBlockSide& Side, float Y) {
    constexpr float eps = 0.01f;
    float edge = 0;
    for (const TBlockSideRec& r : Side.Bands)
      if (r.Element != this && r.Top < Y + h - eps && r.Bottom > Y + eps) edge = std::max(edge, r.Edge);
    return edge;
  };
  for (int guard = 0; guard < 10000 && w <= c->InnerWidth; ++guard) {
    if (reach(*map->Left, y) + reach(*map->Right, y) + w <= c->InnerWidth + 0.01f) break;
    const float next = std::min(map->Left->NextBottom(y), map->Right->NextBottom(y));
    if (!std::isfinite(next) || !(next > y)) break;
    y = map->FindLinePosition(w, next, h, this, li, ri, clearLeft, clearRight);
  }
  if (!left && Flow && Flow->FCurX > c->InnerWidth - ri - w) {
    // The line starts where the pen stands: its entry keeps the place the
    // last layout gave it until the line is finished.
    const THtLineInfo* l = Flow->CurrentLine();
    y = std::max(y, Flow->FCurY + l->Height);
  }
  float x = left ? li : c->InnerWidth - ri - w;
  if (THtDocument* doc = Document; doc && doc->FPaging && doc->Page >= 0) {
    // The rest of a float the page before drew going on stands where it
    // stood there, when the floats this page placed leave it room.
    THtDocument::TFloatPlace& place = doc->FPaging->FloatPlaces[this];
    if (place.GoingOnPage == doc->Page - 1 && place.GoingOnX >= li - 0.01f &&
        place.GoingOnX + w <= c->InnerWidth - ri + 0.01f)
      x = place.GoingOnX;
    place.Page = doc->Page;
    place.X = x;
  }
  if (x != OuterRect.Left || y != OuterRect.Top) MoveRectsTo(x, y);
  map->AddFloat(this, Document && Document->Paged);
  if (THtLineBlock* run = LineBlocks.First()) run->SetY(y);
}

void AbsoluteContainingSize(const TElement* E, float& W, float& H, bool ClientForBody) {
  W = H = 0;
  const THtDocument* doc = E->Document;
  const TElementPosition pos = E->Style() ? E->Style()->Position() : epStatic;
  const TElement* c = E->Container && E->Container != E ? AbsoluteContainer(E) : nullptr;
  if (pos == epFixed || pos == epRunning || !c || c == E) {
    if (doc) {
      W = doc->FViewPort.Right - doc->FViewPort.Left;
      H = doc->FViewPort.Bottom - doc->FViewPort.Top;
    }
  } else {
    const TElementPosition cp = c->Style() ? c->Style()->Position() : epStatic;
    const bool rootLike = !c->Parent() && cp == epStatic && !IsFloated(c) && !(c->Style() && c->Style()->HasTransform());
    if (rootLike && doc) {
      W = doc->FViewPort.Right - doc->FViewPort.Left - c->MarginLeft;
      H = doc->FViewPort.Bottom - doc->FViewPort.Top - c->MarginTop;
    } else {
      // The padding box from the content size, which is settled before
      // the box's own rectangle is.
      W = c->InnerWidth + c->PaddingLeft() + c->PaddingRight();
      H = c->InnerHeight + c->PaddingTop + c->PaddingBottom;
    }
    if (ClientForBody && doc && doc->BodyElement == c) {
      W = float(doc->ScaledClientWidth);
      H = float(doc->ScaledClientHeight);
    }
  }
  if (!std::isfinite(W)) W = 0;
  if (!std::isfinite(H)) H = 0;
}

bool AbsoluteContainingWidthDefinite(const TElement* E) {
  const TElementPosition pos = E->Style() ? E->Style()->Position() : epStatic;
  if (pos != epAbsolute) return true;
  const TElement* c = E->Container && E->Container != E ? AbsoluteContainer(E) : nullptr;
  return !c || c == E || !c->Container || c->Container == c || (c->SizeFlags & sfWidthDefinite);
}

bool PagedInsetTop(TElement& E, float Height, float& Top, bool Laying) {
  THtDocument* doc = E.Document;
  const TElementPosition pos = E.Style() ? E.Style()->Position() : epStatic;
  if (!doc || !doc->FPaging || doc->Page < 0 || pos != epAbsolute || !E.Container || E.Container == &E ||
      E.InFixedContainer())
    return false;
  float v = 0;
  const bool fromTop = insetPx(&E, 0, nullptr, v);
  if (!fromTop && !insetPx(&E, 2, nullptr, v)) return false;
  THtDocument::TInsetPlace& place = doc->FPaging->InsetPlaces[&E];
  if (!Laying && place.LaidOutPage == doc->Page && place.Known) {
    Top = place.LaidOutTop;
    return true;
  }
  if (Laying && !place.Known && !fromTop) {
    place.StaticPage = doc->Page;
    return false;
  }
  float cbw = 0, cbh = 0, pw = 0, ph = 0;
  AbsoluteContainingSize(&E, cbw, cbh, true);
  AbsoluteContainingSize(&E, pw, ph);
  const TElement* cb = AbsoluteContainer(&E);
  const float above = cb ? doc->ShownAbove(cb) : 0.0f;
  if (!place.Known) {
    // A box of a set height cut at page ends has its whole height for a
    // base, and the rest of it for a bottom: the part this page shows
    // ends at the page end.
    if (auto slice = cb && cb != doc ? doc->FPaging->PageSlices.find(cb) : doc->FPaging->PageSlices.end();
        slice != doc->FPaging->PageSlices.end()) {
      const float edges = cb->PaddingTop + cb->PaddingBottom;
      ph = slice->second.Full + edges;
      cbh = doc->SlicedRest(cb, cb->InnerHeight) + edges;
    }
    insetPx(&E, fromTop ? 0 : 2, &ph, v);
    place.Start = (fromTop ? v : cbh - std::round(v) - Height + above);
    place.Known = std::isfinite(place.Start);
    if (!place.Known) place.Start = 0;
  }
  // It counts from where the containing block began, on the page that
  // showed its top.
  Top = place.Start - above;
  // A place above this page's top (one earlier pages passed, where its
  // first lines were printed or before its run was met, or one above the
  // paper) is printed on no page: it stands at this page's top.
  const float surface = E.SurfaceTop();
  if (std::isfinite(surface)) Top = place.AtTop ? -surface : std::max(Top, -surface);
  if (!std::isfinite(Top)) Top = 0;
  if (!place.AtTop && surface + Top >= doc->PageBottom()) place.PutOffPage = doc->Page;
  if (Laying) place.LaidOutPage = doc->Page, place.LaidOutTop = Top;
  return true;
}

void TElement::PlaceAbsoluteBox() {
  TElement* c = static_cast<TElement*>(Container);
  const TElementPosition pos = Style()->Position();
  if (pos == epRunning)
    if (THtLineBlock* run = LineBlocks.First()) run->SetY(0);
  float cbw = 0, cbh = 0, pw = 0, ph = 0;
  AbsoluteContainingSize(this, cbw, cbh, true);
  AbsoluteContainingSize(this, pw, ph);
  const float cbBottom = cbh;

  // A table took its size from its columns when it was laid out; sizing it
  // again as a box would stretch it over all the width its container offers.
  const TDisplayStyle display = DisplayOf(this);
  if (display != dsTable && display != dsInlineTable)
    CalcBoxSize(InnerDeltaX() + OuterDeltaX(), InnerDeltaY() + OuterDeltaY(), MinWidth(), MaxWidth());
  const float* wBase = c && c != this ? &pw : nullptr;
  const float* hBase = c && c != this ? &ph : nullptr;
  float v = 0;
  float left = OuterRect.Left, top = OuterRect.Top;
  const float ow = CalcWidth(), oh = CalcHeight();
  float far = 0, size = 0;
  // A fixed box counts its static place from the view, its run from the
  // block that holds it: that block's place in the document comes in
  // between. Found once, when a static place is used.
  std::optional<TPointF> staticOrigin;
  auto fixedOrigin = [&]() -> TPointF {
    if (pos != epFixed) return {0, 0};
    if (!staticOrigin) staticOrigin = StaticOrigin(this);
    return *staticOrigin;
  };
  if (insetPx(this, 3, wBase, v)) {
    left = v;
    if (insetPx(this, 1, wBase, far) && (SetWidthOf(this, size) || IsReplacedElement()))
      left += autoMarginShift(this, true, cbw - v - far - ow);
  } else if (insetPx(this, 1, wBase, v)) {
    left = cbw - v - ow;
    float sw = 0;
    if (left < 0 && !SetWidthOf(this, sw) && IsReplacedElement()) {
      const float right = cbw - v;
      OuterRect.Right = right;
      OuterRect.Left = std::min(right - MinWidth(), 0.0f);
      CalcRects();
      left = OuterRect.Left;
    }
  } else if (THtLineBlock* run = LineBlocks.First()) {
    left = run->X() + fixedOrigin().X;
    // Right to left, a box that was block-level before it was taken out of
    // the flow stands against the right edge of the block it was met in,
    // and so does an inline one met where no line was (before a block):
    // there the line would have started.
    const TElement* a = StaticBlockOf(this);
    const bool blockLevel = !Style()->BlockifiedInline() &&
                            (display == dsBlock || display == dsListItem || display == dsFlex || display == dsTable);
    if (a && a->Style() && a->Style()->CalculatedDirection() == cdRTL && (blockLevel || run->X() <= 0))
      left = a->InnerWidth - ow + fixedOrigin().X;
  }
  if (PagedInsetTop(*this, oh, v, false)) {
    top = v;
    // Laid out at its static place for its height, it is laid out again
    // where it stands, its lines cut at the page end there.
    if (THtDocument::TInsetPlace& place = Document->FPaging->InsetPlaces[this];
        place.StaticPage == Document->Page && place.LaidOutPage != Document->Page && LayoutDepthLeft()) {
      TLayoutDepth depth;
      SetFlag(efCompletelyDrawn, true, false, true);
      CalcLayout();
      CalcBoxSize(InnerDeltaX() + OuterDeltaX(), InnerDeltaY() + OuterDeltaY(), MinWidth(), MaxWidth());
      if (place.LaidOutPage == Document->Page) top = place.LaidOutTop;
      if (!HasFlag(efCompletelyDrawn)) Document->FPaging->LayOutPageAgain = true;
    }
  } else if (insetPx(this, 0, hBase, v)) {
    top = v;
    if (insetPx(this, 2, hBase, far) && (SetHeightOf(this, size) || IsReplacedElement()))
      top += autoMarginShift(this, false, (pos == epFixed ? cbBottom : cbh) - v - far - oh);
  } else if (insetPx(this, 2, hBase, v)) {
    top = (pos == epFixed ? cbBottom : cbh) - std::round(v) - oh;
  } else if (THtLineBlock* run = LineBlocks.First(); run && (pos == epAbsolute || pos == epFixed)) {
    // The static position is where line alignment put the run: the top of
    // its line, which takes no room from the box.
    top = run->Y() + fixedOrigin().Y;
  }
  MoveRectsTo(left, top);
}

namespace {

bool isFootnote(const TElement* E) { return E->Style() && E->Style()->Float() == fFootNote; }

// Whether every out-of-flow box the walk below would reach inside E is a
// footnote (false when E's generated boxes hold any, or the tree is too
// deep to tell), kept for the paging.
bool onlyNotesBelow(TPagingRun& Run, TElement* E, int Depth) {
  if (const auto it = Run.OnlyNotesBelow.find(E); it != Run.OnlyNotesBelow.end()) return it->second;
  bool only = Depth < 200 && !E->Before && !E->After;
  for (int i = 0; only && i < E->Count(); ++i) {
    TElement* c = AsElement(E->GetNodes()->Get(i));
    if (!c || c->IsText() || DisplayOf(c) == dsNone) continue;
    const bool direct = c->Style() && (isPositioned(c->Style()->Position()) || IsFloated(c));
    if (direct) only = isFootnote(c);
    else if (c->HasFlag(efHasOutOfFlowElements)) only = onlyNotesBelow(Run, c, Depth + 1);
  }
  Run.OnlyNotesBelow[E] = only;
  return only;
}

// The elements holding a note the page registered, found again when the
// page's notes change.
const std::unordered_set<const TElement*>& pageNoteHolders(THtDocument& Doc) {
  TPagingRun& run = *Doc.FPaging;
  const TElement* first = Doc.FFootNotes.empty() ? nullptr : Doc.FFootNotes.front();
  if (run.HoldersPage != Doc.Page || run.NotesOnPage != Doc.FFootNotes.size() || run.NotesFirst != first) {
    run.PageNoteHolders.clear();
    for (const TElement* n : Doc.FFootNotes)
      for (const TElement* e = n; e && run.PageNoteHolders.insert(e).second; e = e->Parent()) {
      }
    run.HoldersPage = Doc.Page;
    run.NotesOnPage = Doc.FFootNotes.size();
    run.NotesFirst = first;
  }
  return run.PageNoteHolders;
}

}  // namespace

uint64_t& OutOfFlowVisitCount() {
  static thread_local uint64_t count = 0;
  return count;
}

void TElement::PlaceOutOfFlowElements() {
  if (!LayoutDepthLeft()) return;
  ++OutOfFlowVisitCount();
  // On paper a footnote stands in the footnote area of the page that prints
  // its call, which places it there: one this page does not hold needs no
  // place. Placed on every page, every note of the document cost time on
  // each page, growing with the square of the notes.
  if (Document && Document->Paged && Document->Page >= 0 && Style() && Style()->Float() == fFootNote &&
      std::find(Document->FFootNotes.begin(), Document->FFootNotes.end(), this) == Document->FFootNotes.end())
    return;
  TLayoutDepth depth;
  if (!IsText() && Style() && isPositioned(Style()->Position()) && Container && Container != this) {
    // The out-of-flow boxes inside grew the content rectangle after this
    // box was placed last time. A box its container's pass did not lay out
    // again (its line was kept) would hand that growth on to its container,
    // which a full pass places it before: its layout's rectangle goes back.
    if (const TLayoutMemo& m = LayoutMemoRead(); SelfFlow && m.FlowTaken) SelfFlow->ContentRect = m.FlowRect;
    PlaceBox(nullptr);
  }
  if (TElement* b = AsElement(Before)) b->PlaceOutOfFlowElements();
  if (HasFlag(efHasOutOfFlowElements)) {
    // On paper, a part of the document whose out-of-flow boxes are all
    // notes of other pages has nothing to place on this one.
    TPagingRun* run = Document && Document->Paged && Document->Page >= 0 ? Document->FPaging.get() : nullptr;
    for (int i = 0; i < Count(); ++i) {
      TElement* c = AsElement(GetNodes()->Get(i));
      if (!c || c->IsText() || DisplayOf(c) == dsNone) continue;
      const bool direct = c->Style() && (isPositioned(c->Style()->Position()) || IsFloated(c));
      // A running header or footer is laid out where each page draws it,
      // at the page's edge: placed on every page among the content, every
      // running element of the document cost time on each page.
      if (direct && run && c->Style()->Position() == epRunning && c->Style()->Float() != fFootNote) continue;
      if (!direct && run && c->HasFlag(efHasOutOfFlowElements) && onlyNotesBelow(*run, c, 0) &&
          !pageNoteHolders(*Document).count(c))
        continue;
      if (c->HasFlag(efHasOutOfFlowElements) || direct) c->PlaceOutOfFlowElements();
    }
  }
  if (TElement* a = AsElement(After)) a->PlaceOutOfFlowElements();
  if (Document && !Document->Paged && !IsText() && Style() && Style()->Position() == epFixed &&
      Container && Container != this && HasFlag(efVisible)) {
    // Every box inside now stands where it paints.
    const THtScrollRepaintEntry entry{true, fixedPaintExtent(this)};
    auto& list = Document->ScrollRepaintList;
    auto same = [&](const THtScrollRepaintEntry& e) {
      return e.IsFixed && e.R.Left <= entry.R.Left && e.R.Top <= entry.R.Top && e.R.Right >= entry.R.Right &&
             e.R.Bottom >= entry.R.Bottom;
    };
    if (std::none_of(list.begin(), list.end(), same)) list.push_back(entry);
    Document->FLayoutReach.Listed = true;
  }
}

}  // namespace ht
