// Geometry after layout: the document position of an element's coordinate
// origin, the rectangles of an inline element's line fragments, a table
// cell's content offset and the content corner in canvas pixels.
#include <algorithm>
#include <cmath>
#include <vector>

#include "canvas/canvas.h"
#include "document/document.h"
#include "document/element.h"
#include "layout/flow.h"
#include "layout/layout_internal.h"
#include "layout/layout_style.h"
#include "layout/line_blocks.h"

namespace ht {

namespace {

bool blockAncestorDisplay(TDisplayStyle d) {
  switch (d) {
    case dsBlock:
    case dsInlineBlock:
    case dsTable:
    case dsTableRow:
    case dsTableRowGroup:
    case dsTableCell:
    case dsListItem:
    case dsFlex:
    case dsInlineFlex:
    case dsInlineTable:
      return true;
    default:
      return false;
  }
}

// The nearest ancestor that is not text and has a block-like display.
const TElement* blockAncestor(const TElement* E) {
  for (const TElement* p = E->Parent(); p; p = p->Parent())
    if (!p->IsText() && blockAncestorDisplay(DisplayOf(p))) return p;
  return nullptr;
}

bool isCell(const TStyledHTMLNode* N) { return N->HasFlag(efTableCell) || DisplayOf(N) == dsTableCell; }

float scrollOf(const TElement* E, bool Vertical) {
  if (!E->FOverflowData) return 0;
  return float(Vertical ? E->FOverflowData->VOffset : E->FOverflowData->HOffset);
}

bool bothAuto(const TElement* E, int SideA, int SideB) {
  float v = 0;
  return !SetInsetOf(E, SideA, v) && !SetInsetOf(E, SideB, v);
}

// Container chains can be far deeper than any stack frame budget: the
// static positions are summed along the chain without recursion.
float staticLeft(const TElement* E);
float staticTop(const TElement* E);

}  // namespace

float TElement::GetRealLeft() const {
  const auto* c = static_cast<const TElement*>(Container);
  if (!c || c == this) return 0;
  const TElementPosition pos = Style() ? Style()->Position() : epStatic;
  if (pos == epFixed) return Document ? -Document->FDocOffsetX : 0.0f;
  if (pos == epRunning) return 0;
  if (pos == epAbsolute) {
    // At its static position the box's run lies in the content box of the
    // block it was laid out in; an inset counts from the padding box.
    if (bothAuto(this, 3, 1)) {
      if (const TElement* a = blockAncestor(this)) return a->RealLeft() + a->InnerRect().Left;
    } else {
      const TElement* o = AbsoluteContainer(this);
      return o->RealLeft() + o->OuterRect.Left + o->MarginLeft + o->BorderLeft;
    }
  }
  return staticLeft(this);
}

float TElement::GetRealTop() const {
  const auto* c = static_cast<const TElement*>(Container);
  if (!c || c == this) return 0;
  const TElementPosition pos = Style() ? Style()->Position() : epStatic;
  if (pos == epFixed) return Document ? -Document->FDocOffsetY : 0.0f;
  if (pos == epRunning) return Document ? -Document->FDocOffsetY : 0.0f;
  if (pos == epAbsolute) {
    if (bothAuto(this, 0, 2)) {
      if (const TElement* a = blockAncestor(this)) return a->RealTop() + a->InnerRect().Top + a->VDelta;
    } else {
      const TElement* o = AbsoluteContainer(this);
      return o->RealTop() + o->OuterRect.Top + o->MarginTop + o->BorderTop;
    }
  }
  return staticTop(this);
}

const TElement* AbsoluteContainer(const TElement* E) {
  const auto* c = static_cast<const TElement*>(E->Container);
  for (int guard = 0; c && guard < 1000000; ++guard) {
    if (c->IsAbsoluteContainer()) return c;
    if (c->Container == c) break;
    c = static_cast<const TElement*>(c->Container);
  }
  return c;
}

float StaticLeftInContainingBlock(const TElement* E) {
  const TElement* a = blockAncestor(E);
  const TElement* o = AbsoluteContainer(E);
  if (!a || !o || o == E || (a->Style() && a->Style()->CalculatedDirection() == cdRTL)) return 0;
  const float x = a->RealLeft() + a->InnerRect().Left - (o->RealLeft() + o->OuterRect.Left + o->MarginLeft + o->BorderLeft);
  return std::isfinite(x) && x > 0 ? x : 0;
}

const TElement* StaticBlockOf(const TElement* E) { return blockAncestor(E); }

TPointF StaticOrigin(const TElement* E) {
  const TElement* a = blockAncestor(E);
  if (!a) return {0, 0};
  const float x = a->RealLeft() + a->InnerRect().Left, y = a->RealTop() + a->InnerRect().Top + a->VDelta;
  return {std::isfinite(x) ? x : 0.0f, std::isfinite(y) ? y : 0.0f};
}

namespace {

float staticLeft(const TElement* E) {
  float x = 0;
  const TElement* e = E;
  for (int guard = 0; guard < 1000000; ++guard) {
    const auto* c = static_cast<const TElement*>(e->Container);
    if (!c || c == e) break;
    x += c->OuterRect.Left + c->LeftDelta() - scrollOf(c, false);
    const TElementPosition cp = c->Style() ? c->Style()->Position() : epStatic;
    if (cp == epAbsolute || cp == epFixed || cp == epRunning) return x + c->RealLeft();
    e = c;
  }
  return x;
}

float staticTop(const TElement* E) {
  float y = 0;
  const TElement* e = E;
  for (int guard = 0; guard < 1000000; ++guard) {
    const auto* c = static_cast<const TElement*>(e->Container);
    if (!c || c == e) break;
    y += c->OuterRect.Top + c->TopDelta() - scrollOf(c, true);
    if (!(IsFloated(e) && !isCell(c))) y += c->VDelta;
    const TElementPosition cp = c->Style() ? c->Style()->Position() : epStatic;
    if (cp == epAbsolute || cp == epFixed || cp == epRunning) return y + c->RealTop();
    e = c;
  }
  return y;
}

}  // namespace

TRectF TElement::Rects(int Line) const {
  if (DisplayOf(this) != dsInline || LineBlocks.Count() < 2 || IsText()) return BorderRect();
  const auto* c = static_cast<const TElement*>(Container);
  const THtLineBlock* first = LineBlocks.First();
  const THtLineBlock* last = LineBlocks.Last();
  TFlow* flow = c ? c->SelfFlow.get() : nullptr;
  const int start = StartLine();
  if (!flow || start < 0 || start >= flow->LineCount()) {
    if (HasFlag(efVertical)) return TRectF(first->Top, first->Left, first->Left + first->LogicalHeight, first->Top + first->LogicalWidth);
    return first->R();
  }
  const int line = start + Line;
  // The line of a block inside the inline holds no piece of it.
  if (line < flow->LineCount() && flow->FLines[size_t(line)].IsBlock) return TRectF{};
  TRectF r;
  if (Line == 0) {
    r = first->R();
  } else {
    if (line >= flow->LineCount()) return first->R();
    const THtLineInfo& sl = flow->FLines[size_t(start)];
    const THtLineInfo& ll = flow->FLines[size_t(line)];
    r.Top = ll.Y + ll.Ascent - (sl.Y + std::max(sl.Ascent, first->Ascent) - first->Top);
    r.Bottom = r.Top + InnerHeight;
  }
  // Runs may stand left of 0 (a negative text-indent): the right edge is
  // the farthest run's, however far left that is.
  float left = 2147483648.0f, right = -2147483648.0f;
  const THtLineBlock* lastOnLine = nullptr;
  for (const THtLineBlock* b = first; b; b = b->NextBlock()) {
    if (b->Line == line && b->InFlow()) {
      left = std::min(left, b->X());
      right = std::max(right, b->X() + b->XSize());
      lastOnLine = b;
    }
    if (b == last) break;
  }
  if (!lastOnLine) right = 0;
  if (lastOnLine && lastOnLine->Has(trfSpace) && line != EndLine() && lastOnLine->XSize() > 0)
    right -= lastOnLine->XSize();
  if (Line == 0) left += MarginLeft;
  if (line == EndLine()) right -= MarginRight;
  r.Left = left;
  r.Right = right;
  // Paddings and borders lie outside the line's content area, above and
  // below it, as they do in every browser; the border is drawn inside this
  // rectangle. The first run already stands a top border above the content.
  r.Top -= PaddingTop;
  r.Bottom += PaddingBottom + BorderTop + BorderBottom;
  return r;
}

bool TElement::BlockSplitsLine(int Line) const {
  if (DisplayOf(this) != dsInline || LineBlocks.Count() < 2 || IsText()) return false;
  const auto* c = static_cast<const TElement*>(Container);
  const TFlow* flow = c ? c->SelfFlow.get() : nullptr;
  const int line = StartLine() + Line;
  return flow && line >= 0 && line < flow->LineCount() && flow->FLines[size_t(line)].IsBlock;
}

std::vector<TRectF> TElement::AllRects() const {
  const int count = std::max(0, EndLine() - StartLine()) + 1;
  if (DisplayOf(this) != dsInline || LineBlocks.Count() < 2 || IsText())
    return std::vector<TRectF>(size_t(count), BorderRect());
  const auto* c = static_cast<const TElement*>(Container);
  const THtLineBlock* first = LineBlocks.First();
  const THtLineBlock* last = LineBlocks.Last();
  TFlow* flow = c ? c->SelfFlow.get() : nullptr;
  const int start = StartLine();
  if (!flow || start < 0 || start >= flow->LineCount()) return std::vector<TRectF>(size_t(count), Rects(0));
  // Each line's horizontal extent, gathered in one pass over the runs.
  struct TExtent {
    float Left = 2147483648.0f, Right = -2147483648.0f;  // as in Rects
    const THtLineBlock* LastOnLine = nullptr;
  };
  std::vector<TExtent> extents(static_cast<size_t>(count));
  for (const THtLineBlock* b = first; b; b = b->NextBlock()) {
    const int i = b->Line - start;
    if (i >= 0 && i < count && b->InFlow()) {
      TExtent& x = extents[size_t(i)];
      x.Left = std::min(x.Left, b->X());
      x.Right = std::max(x.Right, b->X() + b->XSize());
      x.LastOnLine = b;
    }
    if (b == last) break;
  }
  const int endLine = EndLine();
  const THtLineInfo& sl = flow->FLines[size_t(start)];
  std::vector<TRectF> out(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int line = start + i;
    TRectF r;
    // A block inside the inline splits it: the block's line carries no piece
    // of the inline's background or border, only the parts before and after.
    if (line < flow->LineCount() && flow->FLines[size_t(line)].IsBlock) {
      out[size_t(i)] = TRectF{};
      continue;
    }
    if (i == 0) {
      r = first->R();
    } else {
      if (line >= flow->LineCount()) {
        out[size_t(i)] = first->R();
        continue;
      }
      const THtLineInfo& ll = flow->FLines[size_t(line)];
      r.Top = ll.Y + ll.Ascent - (sl.Y + std::max(sl.Ascent, first->Ascent) - first->Top);
      r.Bottom = r.Top + InnerHeight;
    }
    const TExtent& x = extents[size_t(i)];
    float right = x.LastOnLine ? x.Right : 0.0f;
    if (x.LastOnLine && x.LastOnLine->Has(trfSpace) && line != endLine && x.LastOnLine->XSize() > 0)
      right -= x.LastOnLine->XSize();
    r.Left = x.Left;
    if (i == 0) r.Left += MarginLeft;
    if (line == endLine) right -= MarginRight;
    r.Right = right;
    r.Top -= PaddingTop;
    r.Bottom += PaddingBottom + BorderTop + BorderBottom;
    out[size_t(i)] = r;
  }
  return out;
}

int TElement::EndLine() const {
  // The last run that shows: hidden runs at the end (a trailing collapsed
  // space) do not start a line of their own.
  const int n = LineBlocks.Count();
  if (n == 0) return StartLine();
  for (int i = n - 1; i > 0; --i)
    if (!LineBlocks.Get(i)->Hidden()) return LineBlocks.Get(i)->Line;
  return LineBlocks.Get(0)->Line;
}

namespace {

void printedBottoms(const TFlow& Flow, std::vector<float>& Out, int Depth);

// Where a box ends on the surface, and the boxes it holds: the lower of its
// own bottom and its lines', which may run on below a box of fixed height.
// A table's row groups and rows lay out no runs of their own: their cells
// stand in their flows' stead.
void boxBottoms(const TElement& E, std::vector<float>& Out, int Depth) {
  if (Depth >= 64 || !E.Style() || !E.SelfFlow) return;
  const float top = E.SurfaceTop();
  Out.push_back(std::max(top + E.OuterRect.Bottom - E.MarginBottom, top + E.InnerRect().Top + E.SelfFlow->FHeight));
  if (const TDisplayStyle d = DisplayOf(&E); d != dsTableRowGroup && d != dsTableRow) {
    printedBottoms(*E.SelfFlow, Out, Depth + 1);
    return;
  }
  const THtNodeList* l = E.ChildNodeList();
  for (int i = 0; l && i < l->Count(); ++i)
    if (const TElement* c = AsElement(static_cast<THtNode*>(l->List()[i]))) boxBottoms(*c, Out, Depth + 1);
}

// Where the boxes among the runs a flow prints on this page, and the boxes
// those hold, end on the surface.
void printedBottoms(const TFlow& Flow, std::vector<float>& Out, int Depth) {
  for (const THtLineBlock* x = Flow.FirstBlocktoPrint; x && x != Flow.LastBlocktoPrint; x = x->NextBlock()) {
    const TElement* e = x->E;
    if (!e || x->IsText() || x->Has(trfInlineStart) || x->Has(trfInlineEnd) || !e->Style() || !e->SelfFlow ||
        e->SelfFlow.get() == &Flow || (x->Has(trfOutofFlow) && !x->Has(trfProcessed)))
      continue;
    boxBottoms(*e, Out, Depth);
  }
}

// On paper a cell's content was laid out, and its lines cut at the page
// end, at the cell's top: the alignment shift moves it down afterwards.
// A cell that goes on past the page end, or from an earlier page, keeps
// its content at the top of each part, as a browser's does. Any other
// takes the shift only as far as what moves with it stays above the page
// end: a box of fixed height may hold lines below its own bottom, and
// moved past the page end they were printed on no page.
float shiftOnPage(TElement& Cell, float Shift) {
  THtDocument& doc = *Cell.Document;
  if (!Cell.HasFlag(efCompletelyDrawn) || (Cell.StartPage != -1 && Cell.StartPage < doc.Page)) return 0;
  if (!Cell.SelfFlow || Cell.InFixedContainer()) return Shift;
  const float pageEnd = doc.PageBottom();
  std::vector<float> still, shifted;
  Cell.VDelta = 0;
  printedBottoms(*Cell.SelfFlow, still, 0);
  float room = std::min(Shift, pageEnd - (Cell.SurfaceTop() + Cell.InnerRect().Top + Cell.SelfFlow->FHeight));
  Cell.VDelta = Shift;
  printedBottoms(*Cell.SelfFlow, shifted, 0);
  // Boxes placed against a box outside the cell stay where they are.
  for (size_t i = 0; i < still.size() && i < shifted.size(); ++i)
    if (shifted[i] > still[i] + 0.01f) room = std::min(room, pageEnd - still[i]);
  return std::isfinite(room) ? std::max(0.0f, room) : 0.0f;
}

}  // namespace

void TElement::UpdateVAlign() {
  CalcRects();
  VDelta = 0;
  const THtLineBlock* run = LineBlocks.First();
  if (!run) return;
  switch (run->VAlign) {
    case vaBaseLine:
    case vaMiddle:
      VDelta = (InnerHeight - ContentHeight) / 2;
      break;
    case vaBottom:
      VDelta = InnerHeight - ContentHeight;
      break;
    default:
      break;
  }
  // A cell cut at the page end may show less of its height than its
  // content takes (a box taller than the page inside it): aligned on that
  // part, the content stood above the cell's top, off the paper. It starts
  // at the top, where the page cut it from.
  if (VDelta < 0 && Document && Document->Paged) VDelta = 0;
  if (!std::isfinite(VDelta)) VDelta = 0;
  if (VDelta > 0 && Document && Document->Paged) VDelta = shiftOnPage(*this, VDelta);
}

int TElement::GetClientLeft() {
  const THtDocument* d = Document;
  const float scale = d && d->Surface ? d->Surface->ScaleFactor() : 1.0f;
  const float viewLeft = d && d->Surface ? float(d->Surface->Scene.ViewPort.Left) : 0.0f;
  const float offset = d ? d->FDocOffsetX : 0.0f;
  float x = RealLeft() + InnerRect().Left;
  const TDisplayStyle disp = DisplayOf(this);
  if (disp == dsInline || IsInlineBlockLike(disp)) {
    // The content's x on the first line: the left edge of the first
    // fragment, past the left padding and border.
    x = RealLeft() + Rects(0).Left + BorderLeft + PaddingLeft();
    if (disp != dsInline) x = RealLeft() + InnerRect().Left;
  }
  return int(std::lround(viewLeft + (offset + x) * scale));
}

int TElement::GetClientTop() {
  const THtDocument* d = Document;
  const float scale = d && d->Surface ? d->Surface->ScaleFactor() : 1.0f;
  const float viewTop = d && d->Surface ? float(d->Surface->Scene.ViewPort.Top) : 0.0f;
  const float offset = d ? d->FDocOffsetY : 0.0f;
  return int(std::lround(viewTop + (offset + RealTop() + InnerRect().Top) * scale));
}

}  // namespace ht
