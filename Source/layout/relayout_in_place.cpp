// Layout in place: after the restyle of one block, that block alone is
// built and laid out again on its line of its container's flow, and the
// container's lines, widths and extents are left as they are. This holds
// only while what the container took from the block is what it was: the
// line (position, height, margins), the share of the min- and max-content
// widths, of the content width and of the content rectangle, the margin
// the next block collapses with, and the document's scroll extent. Each
// of these is checked against what the block left in its last layout; on
// any difference the block is marked again and the usual pass runs.
//
// When only the block's outer height changed, the later lines of its
// container move down by the difference instead, with their runs and
// boxes, and the container's height, content rectangle and the rectangle
// it adds to its own container follow; so on up to the document, whose
// size is settled again. Every sum taken again is first taken over what
// the last layout left and must give what it left; any box whose place
// depends on more than the line it stands on (floats, out-of-flow or
// relatively positioned boxes, text of positioned inlines, an extent
// not held by the root's children) sends the block to the usual pass.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "css/element_style.h"
#include "css/float_bands.h"
#include "css/styled_element_link.h"
#include "document/children_changes.h"
#include "document/document.h"
#include "document/element.h"
#include "layout/flow.h"
#include "layout/layout_internal.h"
#include "layout/layout_style.h"
#include "layout/line_blocks.h"
#include "markup/node_list.h"

namespace ht {

namespace {

// Deep enough that no box of a chain this deep reaches the layout depth
// limit differently from a full pass.
constexpr int kInPlaceDepth = kMaxLayoutDepth / 2;

bool sameLine(const THtLineInfo& A, const THtLineInfo& B) {
  return A.Y == B.Y && A.Height == B.Height && A.Ascent == B.Ascent && A.TopMargin == B.TopMargin &&
         A.BottomMargin == B.BottomMargin && A.LeftOffset == B.LeftOffset && A.RightOffset == B.RightOffset &&
         A.Align == B.Align && A.FirstBox == B.FirstBox && A.IsBlock == B.IsBlock;
}

bool sameRect(const TRectF& A, const TRectF& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

bool plainBlock(const TElement* E) {
  if (!E || E->IsText() || E->ClassRefOf() != &TElement::ClassType || !E->Style()) return false;
  if (E->HasFlag(efVertical) || IsFloated(E)) return false;
  return E->Style()->Position() == epStatic;
}

// Q's parents up to its container P are static inline boxes, which only
// add their edges' runs around Q's on P's lines.
bool inlinesBetween(const TElement* Q, const TElement* P) {
  for (const TElement* a = Q->Parent(); a != P; a = a->Parent()) {
    if (!a || a->IsText() || a->ClassRefOf() != &TElement::ClassType || !a->Style() || DisplayOf(a) != dsInline ||
        a->Style()->Position() != epStatic || IsFloated(a))
      return false;
  }
  return true;
}

// The margins of a subtree's boxes. Box building reads them as the last
// layout left them, so a block given back to the usual pass takes them
// back first.
struct TSavedMargins {
  TStyledHTMLNode* E;
  float M[4];
};

bool positioned(const TStyledHTMLNode* E) {
  const TElementPosition p = E->Style() ? E->Style()->Position() : epStatic;
  return p != epStatic && p != epRelative;
}

// Collects the margins of E's subtree; false when something in it is
// placed after the line passes (a positioned box) or may grow scroll bars.
bool saveSubtree(TElement* E, std::vector<TSavedMargins>& Saved) {
  std::vector<TElement*> stack{E};
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    if (e->IsText()) continue;
    if (e != E && positioned(e)) return false;
    if (const IElementStyleFacts* st = e->Style();
        st && (st->OverflowX() == eoScroll || st->OverflowX() == eoAuto || st->OverflowY() == eoScroll ||
               st->OverflowY() == eoAuto))
      return false;
    Saved.push_back({e, {e->MarginTop, e->MarginRight, e->MarginBottom, e->MarginLeft}});
    for (TStyledHTMLNode* pe : {e->Before, e->After})
      if (TElement* pse = AsElement(pe)) {
        if (positioned(pse)) return false;
        stack.push_back(pse);
      }
    if (auto* items = e->TextItemsIfAny())
      for (TElement::TTextItemSlot& t : *items) stack.push_back(t.Item.get());
    const THtNodeList* l = e->ChildNodeList();
    for (int i = 0; l && i < l->Count(); ++i)
      if (TElement* c = AsElement(static_cast<THtNode*>(l->List()[i]))) stack.push_back(c);
  }
  return true;
}

// Whether E lies in Q's subtree; a box that reaches no document on the
// way up counts as inside.
bool inside(const TElement* E, const TElement* Q, const THtDocument* Doc) {
  for (const THtNode* n = E; n; n = n->Parent()) {
    if (n == Q) return true;
    if (n == Doc) return false;
  }
  return true;
}

// The contribution of a box to its container's content rectangle leaves
// the container's final rectangle alone when it lies within the box, as
// SettleContentRect places it.
bool withinContainer(const TElement& Q, const TElement& P) {
  if (!Q.LayoutMemoRead().ScrollContributed) return true;
  const TRectF& r = Q.LayoutMemoRead().ScrollRect;
  return std::trunc(r.Left) >= 0 && std::trunc(r.Top) >= 0 && std::ceil(r.Right) + P.LeftDelta() <= P.CalcWidth() &&
         r.Bottom + P.TopDelta() + P.VDelta <= P.CalcHeight();
}

// Two layouts of a box that stands where it stood reached the same part
// of the scroll area, from the same place and through the same boxes:
// what the boxes around it reached stays as it was.
bool sameReach(const TElement::TLayoutMemo& A, const TElement::TLayoutMemo& B) {
  const TElement::TScrollReach &a = A.Reach, &b = B.Reach;
  return A.ReachKnown && B.ReachKnown && a.Right == b.Right && a.Bottom == b.Bottom && a.RightBy == b.RightBy &&
         a.BottomBy == b.BottomBy && a.Pinned == b.Pinned && a.Listed == b.Listed && A.ReachX == B.ReachX &&
         A.ReachY == B.ReachY;
}

// A share in a maximum leaves it alone when the old share was below it (or
// the same as the new) and the new one does not pass it.
template <typename T>
bool shareStays(T Old, T New, T Max) {
  return (Old < Max || Old == New) && New <= Max;
}


bool sameOuterLine(const THtLineInfo& A, const THtLineInfo& B) {
  return A.Y == B.Y && A.TopMargin == B.TopMargin && A.BottomMargin == B.BottomMargin &&
         A.LeftOffset == B.LeftOffset && A.RightOffset == B.RightOffset && A.Align == B.Align &&
         A.FirstBox == B.FirstBox && A.IsBlock == B.IsBlock;
}

TRectF moved(const TRectF& R, float Dy) { return TRectF(R.Left, R.Top + Dy, R.Right, R.Bottom + Dy); }

// A box on a line that moves keeps its layout and moves with it.
bool movesWithLine(const TElement* E) {
  if (!E->Style() || E->Style()->Position() != epStatic) return false;
  return !E->HasFlag(efHasOutOfFlowElements);
}

// Line I of F as the line pass leaves it before its end (the last line
// still reaching down by the margin that then passes through): line L
// reads LineL, the lines after it are Shift lower.
THtLineInfo passLine(const TFlow& F, int I, int L, const THtLineInfo& LineL, float Shift, float Through) {
  THtLineInfo l = I == L ? LineL : F.FLines[size_t(I)];
  if (I > L) l.Y += Shift;
  if (I == F.Line) l.Height += Through;
  return l;
}

bool emptyBlockLine(const THtLineInfo& L) { return L.IsBlock && L.FirstBox && IsEmptyCollapsible(L.FirstBox->E); }

// What a flow's line pass leaves for its content rectangle (before the
// owner's edges) and its height, when box B's line L reads LineL and B
// adds BRect (when it adds any), and every later line is Shift lower.
// Through is the last block's bottom margin that collapsed into the
// owner's. False for content whose part in either depends on more than
// its line (out of flow, positioned inline text, a block among text, an
// empty block on line L, whose margins the lines around it share).
bool sumFlow(const TFlow& F, int L, const THtLineInfo& LineL, const TElement* B, bool BAdds, const TRectF& BRect,
             float Shift, float Through, bool CheckMoving, TRectF& Raw, float& Height) {
  const int last = F.Line;
  if (L >= 0 && L <= last && emptyBlockLine(LineL)) return false;
  Raw = TRectF(400000, 400000, -400000, -400000);
  Raw.Left = std::min(Raw.Left, float(F.TextIndent));
  auto add = [&Raw](const TRectF& R) {
    if (R.Left < Raw.Left) Raw.Left = std::trunc(R.Left);
    if (R.Top < Raw.Top) Raw.Top = std::trunc(R.Top);
    if (R.Right > Raw.Right) Raw.Right = std::ceil(R.Right);
    if (R.Bottom > Raw.Bottom) Raw.Bottom = R.Bottom;
  };
  // The lines that take height.
  std::vector<bool> counted(size_t(std::max(0, last + 1)), false);
  for (const THtLineBlock* r = F.FirstBlock; r; r = r->NextBlock()) {
    if (!r->Hidden()) {
      const int i = r->Line;
      if (r->Has(trfOutofFlow) || i < 0 || i > last || !r->E) return false;
      const bool isBlockLine = F.FLines[size_t(i)].IsBlock;
      const float dy = i > L ? Shift : 0.0f;
      TElement* e = r->E;
      bool counts = false;
      if (isBlockLine) {
        if (r->Has(trfBlock)) {
          if (r != F.FLines[size_t(i)].FirstBox) return false;
          counts = true;
          if (e == B) {
            if (BAdds) add(BRect);
          } else if (e->HasFlag(efVisible) && e->LayoutMemoRead().ScrollContributed) {
            add(moved(e->LayoutMemoRead().ScrollRect, dy));
          }
          if (CheckMoving && i > L && dy != 0 && !movesWithLine(e)) return false;
        } else if (!r->Has(trfInlineStart) && !r->Has(trfInlineEnd) && !(r->IsText() && r->Has(trfBlank))) {
          return false;
        }
      } else {
        if (r->Has(trfBlock)) return false;
        const TElement* inl = e->IsText() ? e->Parent() : e;
        if (inl && inl->Style() && inl->Style()->Position() != epStatic) return false;
        if (!r->IsText() && !r->Has(trfInlineStart) && !r->Has(trfInlineEnd)) {
          const TDisplayStyle d = DisplayOf(e);
          if (d != dsInline && d != dsInlineBlock) return false;
          if (CheckMoving && i > L && dy != 0 && !movesWithLine(e)) return false;
        }
        if (r->IsText() || !IsFloated(e)) add(moved(r->R(), dy));
        if ((!r->Has(trfBlank) && !r->Has(trfInlineEnd)) || r->IsLineBreak()) counts = true;
      }
      if (counts) counted[size_t(i)] = true;
    }
    if (r == F.LastBlock) break;
  }
  // The height as the line pass takes it, line by line: each line reaches
  // down by its bottom margin, but an empty block's bottom margin lies in
  // the margin the next block collapses with, so the content ends no lower
  // than where that block's line starts, plus what that line adds.
  float height = 0, start = float(F.StartY);
  THtLineInfo before{};
  for (int i = 0; i <= last; ++i) {
    const THtLineInfo l = passLine(F, i, L, LineL, Shift, Through);
    const float end = l.Y + l.Height + l.BottomMargin;
    if (l.IsBlock) {
      const bool endsAtLines = height <= start + 0.01f;
      if (i > 0 && emptyBlockLine(before) && height <= before.Y + before.Height + before.BottomMargin + 0.01f)
        height = std::max(before.Y, std::min(height, l.Y));
      if (counted[size_t(i)]) height = endsAtLines && end < height ? std::max(0.0f, end) : std::max(height, end);
    } else if (counted[size_t(i)]) {
      height = std::max(height, end);
    }
    if (i == last) break;
    const float passed = i == L ? 0.0f : EmptyBlockMarginAbove(F, i);
    start = end - passed;
    if (passed > 0 && height <= end + 0.01f) height = std::max(l.Y, std::min(height, start));
    height = std::max(height, start);
    before = l;
  }
  Height = height - Through;
  return true;
}

// The rectangle a static, untransformed, visible block adds to its
// container's content rectangle, with content rectangle C (as placement
// works it out, by way of document pixels).
TRectF addedRect(const TElement& P, const TRectF& C) {
  TRectF R = P.BorderRect();
  const float ox = P.OuterRect.Left, oy = P.OuterRect.Top;
  R.Left = std::min(R.Left, C.Left + ox);
  R.Top = std::min(R.Top, C.Top + oy);
  R.Right = std::max(R.Right, C.Right + ox);
  R.Bottom = std::max(R.Bottom, C.Bottom + oy);
  const float rl = P.RealLeft(), rt = P.RealTop();
  R = TRectF(R.Left + rl, R.Top + rt, R.Right + rl, R.Bottom + rt);
  return TRectF(R.Left - rl, R.Top - rt, R.Right - rl, R.Bottom - rt);
}

// A container the shift passes through: a static visible block whose
// content shows whole (no scrolling, clipping or transform).
bool plainContainer(const TElement* P) {
  if (!plainBlock(P) || P->IsReplacedElement() || !P->SelfFlow || !P->HasFlag(efVisible)) return false;
  const TDisplayStyle d = DisplayOf(P);
  if (d != dsBlock && d != dsListItem) return false;
  const IElementStyleFacts* st = P->Style();
  if (st->OverflowX() != eoVisible || st->OverflowY() != eoVisible || st->HasTransform()) return false;
  if (const TBlockFloats* f = P->FloatMapIfAny(); f && f->HasBands()) return false;
  const TBaseElementStyle* ps = st->AsElementStyleFacts() ? &st->AsElementStyleFacts()->Style() : nullptr;
  return ps && ps->ColumnCount() <= 1;
}

// What a block gives its container's flow: its share of the min- and
// max-content widths and of the content width (TLayoutMemo::FlowMin,
// FlowMax, FlowContentWidth).
struct TWidthShares {
  float Min = 0, Max = 0;
  int Content = 0;
  bool operator==(const TWidthShares&) const = default;
};

TWidthShares sharesOf(const TElement::TLayoutMemo& M) { return {M.FlowMin, M.FlowMax, M.FlowContentWidth}; }

// A box whose own width is no style's: its flow's widths are its
// content's alone, and its content width is its flow's.
bool widthsOfContent(const TElement* P) {
  float w = 0;
  if (SetWidthOf(P, w) || ContentMaxWidthOf(P, w) || P->MinWidth() != 0) return false;
  const TFlow* f = P->SelfFlow.get();
  return f && !f->IndentIsPercent && !f->HoldsPercentMargins && !P->HasFlag(efVertical);
}

// Carrying a block's new shares of its container's widths up: when the
// block held (or now passes) the widest of its siblings, its container's
// min-, max-content and content widths are taken again from the shares
// every child's last layout left, instead of from a line pass over the
// children; the container's own shares in its container follow, and so on
// up while they change. Only flows of blocks alone on their lines, in
// containers whose widths are their content's; every sum is first taken
// over the old shares and must give what the last layout left. Planned
// before anything changes, applied once the block keeps its new layout.
struct TWidthClimb {
  // One flow on the way up: P's flow F, taking the widths worked out here;
  // B, the child whose share changed, takes Shares.
  struct TLevel {
    TElement* P = nullptr;
    TElement* B = nullptr;
    TWidthShares Shares;
    float Min = 0, Max = 0;
    int Content = 0, OldContent = 0;
  };
  THtDocument& D;
  std::vector<TLevel> levels;
  bool rootChanged = false;  // the document's own flow takes new widths

  explicit TWidthClimb(THtDocument& AD) : D(AD) {}

  bool Plan(TElement* B, const TWidthShares& Old, const TWidthShares& New) {
    TElement* b = B;
    TWidthShares oldS = Old, newS = New;
    for (int depth = 0; depth <= kInPlaceDepth; ++depth) {
      auto* p = dynamic_cast<TElement*>(b->Container);
      if (!p || p == b) return false;
      TLevel v;
      v.P = p;
      v.B = b;
      v.Shares = newS;
      if (oldS == newS) {
        levels.push_back(v);
        return true;
      }
      const bool root = p == &D;
      if ((!root && !plainContainer(p)) || !widthsOfContent(p) || !sumLevel(v, oldS)) return false;
      levels.push_back(v);
      if (root) {
        // The document's size reads its flow's content width; its scroll
        // extent is what the boxes reached, beside which the flow's width
        // must stay.
        rootChanged = true;
        return D.FWidestAt == D.ContentWidth && float(v.OldContent) <= D.ContentWidth &&
               float(v.Content) <= D.ContentWidth;
      }
      if (!containerShares(v, oldS, newS)) return false;
      b = p;
    }
    return false;
  }

  // The flow's widths from its children's shares, old and new: the old
  // must be what the flow holds.
  bool sumLevel(TLevel& V, const TWidthShares& OldB) {
    TFlow& f = *V.P->SelfFlow;
    const float indent = float(f.TextIndent);
    float oMin = indent, oMax = indent, nMin = indent, nMax = indent;
    int oCW = f.TextIndent, nCW = f.TextIndent;
    // Lines of inline content give what box building kept of them, and
    // their widths.
    oMin = nMin = std::max(oMin, f.FInlineMin);
    oMax = nMax = std::max(oMax, f.FInlineMax);
    bool metB = false;
    int inlineLine = -1;
    for (const THtLineBlock* r = f.FirstBlock; r; r = r->NextBlock()) {
      if (!r->Hidden()) {
        const int i = r->Line;
        if (r->Has(trfOutofFlow) || !r->E || i < 0 || i > f.Line) return false;
        const THtLineInfo& li = f.FLines[size_t(i)];
        if (!r->Has(trfBlock)) {
          // On a block's line, the edges of inlines around the block and
          // blank text take no room of their own.
          if (li.IsBlock) {
            if (!r->Has(trfInlineStart) && !r->Has(trfInlineEnd) && !(r->IsText() && r->Has(trfBlank))) return false;
          } else if (i != inlineLine) {
            inlineLine = i;
            const int w = i == 0 ? std::max(li.Width, li.Width + f.TextIndent) : li.Width;
            oCW = std::max(oCW, w), nCW = std::max(nCW, w);
          }
          if (r == f.LastBlock) break;
          continue;
        }
        if (!li.IsBlock || li.FirstBox != r) return false;
        const TElement* e = r->E;
        const TElement::TLayoutMemo& m = e->LayoutMemoRead();
        if (e != V.B && (!m.Valid || e->Container != V.P)) return false;
        const TWidthShares o = e == V.B ? OldB : sharesOf(m), n = e == V.B ? V.Shares : o;
        metB = metB || e == V.B;
        oMin = std::max(oMin, o.Min), oMax = std::max(oMax, o.Max), oCW = std::max(oCW, o.Content);
        nMin = std::max(nMin, n.Min), nMax = std::max(nMax, n.Max), nCW = std::max(nCW, n.Content);
      }
      if (r == f.LastBlock) break;
    }
    if (!metB || oMin != f.MinWidth || oMin != f.ContentMinWidth || oMax != f.MaxContentWidth ||
        oCW != f.ContentWidth)
      return false;
    if (V.P != &D && V.P->ContentWidth != float(oCW)) return false;
    V.Min = nMin, V.Max = nMax, V.Content = nCW, V.OldContent = oCW;
    return true;
  }

  // The container's own shares in its container, as box building and the
  // line pass take them, with its flow's old and new widths: the old must
  // be what its last layout left.
  bool containerShares(const TLevel& V, TWidthShares& OldP, TWidthShares& NewP) const {
    TElement& p = *V.P;
    TFlow& f = *p.SelfFlow;
    THtLineBlock* prun = p.LineBlocks.Count() > 0 ? p.LineBlocks.Get(0) : nullptr;
    const auto* pp = dynamic_cast<const TElement*>(p.Container);
    if (!prun || !prun->Has(trfBlock) || prun->Has(trfOutofFlow) || prun->Hidden() || !pp || !pp->SelfFlow)
      return false;
    const TFlow& pf = *pp->SelfFlow;
    if (prun->Line < 0 || prun->Line > pf.Line || pf.FLines[size_t(prun->Line)].FirstBox != prun) return false;
    const THtLineInfo& pl = pf.FLines[size_t(prun->Line)];
    // As the line pass takes it from the box's content width.
    auto contentShare = [&p, &pl](int Content) {
      float cw = float(Content) + p.InnerDeltaX() + p.OuterDeltaX();
      if (p.IsBlockContainer()) cw += float(pl.LeftOffset + pl.RightOffset);
      return CeilPx(cw);
    };
    OldP = sharesOf(p.LayoutMemoRead());
    TWidthShares o, n;
    TFlow::BlockWidths(prun, o.Min, o.Max);
    o.Content = contentShare(V.OldContent);
    if (!p.LayoutMemoRead().Valid || o != OldP) return false;
    const float savedMin = f.MinWidth, savedMax = f.MaxContentWidth;
    f.MinWidth = V.Min, f.MaxContentWidth = V.Max;
    TFlow::BlockWidths(prun, n.Min, n.Max);
    f.MinWidth = savedMin, f.MaxContentWidth = savedMax;
    n.Content = contentShare(V.Content);
    NewP = n;
    return true;
  }

  void Apply() {
    for (const TLevel& v : levels) {
      TElement::TLayoutMemo& bm = v.B->LayoutMemo();
      bm.FlowMin = v.Shares.Min, bm.FlowMax = v.Shares.Max, bm.FlowContentWidth = v.Shares.Content;
      if (&v == &levels.back() && !(v.P == &D && rootChanged)) break;
      TFlow& f = *v.P->SelfFlow;
      f.MinWidth = f.ContentMinWidth = v.Min;
      f.MaxContentWidth = v.Max;
      f.ContentWidth = v.Content;
      // A pass going on after an append takes the content width back
      // from where the last pass ended.
      if (f.FResume && f.FResume->Valid) {
        if (f.FResume->End.ContentWidth == v.OldContent) f.FResume->End.ContentWidth = v.Content;
        else f.FResume->Valid = false;
      }
      if (v.P == &D) break;
      v.P->ContentWidth = float(v.Content);
      v.P->LayoutMemo().ContentWidth = float(v.Content);
    }
    if (rootChanged) {
      D.ContentHeight = D.FRawContentHeight;
      D.SettleDocumentSize();
    }
  }
};

// THtDocument::MoveLaterBoxes, adding to Carried the containers whose
// reach the move carried over.
bool moveLater(THtDocument& D, TElement* Q, int Line, const THtLineInfo& OldLine, bool OldAdds, const TRectF& OldRect,
               float Delta, std::vector<TElement*>* Carried);

// Laying one restyled block out again where it stands: whether it may be,
// what its last layout left, the new layout on its old line, and the
// comparison that keeps it or gives the block back to the usual pass.
struct TInPlace {
  THtDocument& D;
  TElement* const q;                // the restyled block
  TElement* p = nullptr;            // its container
  TFlow* flow = nullptr;            // the container's flow
  THtLineBlock* run = nullptr;      // the block's run, alone on its line
  int line = 0, last = 0;           // the block's line and the flow's last
  TElement* next = nullptr;         // the block on the next line, whose top margin met this one's bottom
  bool extentStays = false;         // the box that set the document's height lies outside the block
  int parents = 0, containers = 0;  // how deep the block lies in the tree and in containers
  std::vector<TSavedMargins> saved; // the margins of the block's subtree
  // A first block's top margin joins its container's, and that one its
  // container's while each is the first: the chain a layout on line 0
  // joins again, as it stood.
  struct TJoinedBox {
    TElement* E;
    float MarginTop;
    TRectF OuterRect;
    bool Joined, PassedOn, NoBlockAbove;
    float Pos, Neg;
  };
  std::vector<TJoinedBox> joinedChain;

  // What the last layout left, and what the line pass may touch.
  THtLineInfo oldLine;
  TElement::TLayoutMemo oldMemo;
  float oldStyleMargins[4] = {0, 0, 0, 0};
  TRectF oldRect, pRect;              // the block's and the container's outer boxes
  float oldMargins[4] = {}, pMargins[4] = {};  // ... and their margins (top, right, bottom, left)
  float fCurX = 0, fCurY = 0, fHeight = 0;     // the flow's pen and height
  int fContentWidth = 0;                       // ... its content width
  TRectF fContentRect;                         // ... and content rectangle
  float docWidth = 0, docHeight = 0;           // the document's content size
  float nextY = 0;                    // the next line's top
  float oldThrough = 0;               // the margin that collapsed through the container's end
  float oldBorderHeight = 0;          // the block's border box height
  float newMin = 0, newMax = 0;       // the block's new shares of the flow's min- and max-content widths
  TWidthShares newShares;             // ... and of its content width, once laid out
  bool sharesStay = false;            // the flow's widths stay whatever the block's shares
  TWidthClimb widths;                 // the new widths up the containers, when the shares change them

  // The outcome.
  bool ok = false;     // the new layout leaves everything around the block as it was
  bool shift = false;  // ... but for the later lines, which move by delta
  float delta = 0;     // what the block's line height changed by

  TInPlace(THtDocument& AD, TElement* Q) : D(AD), q(Q), widths(AD) {}

  bool Run() {
    if (!findContainer() || !findLine() || !findNextBlock() || !marginsPositive() || !extentsAllow() ||
        !depthAllows() || !saveSubtree(q, saved))
      return false;
    remember();
    layOutAgain();
    restoreFlow();
    if ((ok || shift) && !widths.Plan(q, sharesStay ? newShares : sharesOf(oldMemo), newShares)) ok = shift = false;
    const bool inPlaceAlone = ok;  // before any move of the later lines
    // The containers whose reach the move carried over, and whose flows'
    // points to go on from after an append it carried (see TMoveLater).
    std::vector<TElement*> carried;
    if (!ok && shift)
      ok = moveLater(D, q, line, oldLine, oldMemo.ScrollContributed, oldMemo.ScrollRect, delta, &carried);
    else if (ok && flow->FResume && flow->FResume->Valid)
      // Nothing moved; the same sums carry the container's point over, or
      // find it no longer holds.
      moveLater(D, q, line, oldLine, oldMemo.ScrollContributed, oldMemo.ScrollRect, 0, &carried);
    if (!ok) {
      giveBack();
      return false;
    }
    widths.Apply();
    for (TStyledHTMLNode* a = q->StyledParent(); a; a = a->StyledParent()) {
      if (TElement* e = AsElement(a)) e->ClearLayoutMark();
      else a->ExcludeFlag(efNeedRecalc);
    }
    // Laid out where it stood and reaching as far as before, the block
    // leaves what the boxes around it reached as it was: a later pass may
    // still keep them.
    if (!inPlaceAlone || !sameReach(oldMemo, q->LayoutMemoRead())) q->ForgetReachAround();
    for (TElement* c : carried) c->LayoutMemo().ReachKnown = true;
    return true;
  }

  // --- Whether the block may be laid out in place -------------------------------------------

  bool findContainer() {
    if (!plainBlock(q) || q->Document != &D || DisplayOf(q) != dsBlock || q->IsReplacedElement() ||
        !q->LayoutMemoRead().Valid)
      return false;
    p = dynamic_cast<TElement*>(q->Container);
    // A document whose markup named no body tag is its own body: its flow
    // holds the page's blocks as a body's does, and is the root's.
    const bool ownBody = p == &D && IsPlainBlockClass(D) && D.Style() && !D.HasFlag(efVertical);
    if (!p || p == q || (p == &D && !ownBody) || !inlinesBetween(q, p) || (!ownBody && !plainBlock(p)) ||
        p->IsReplacedElement())
      return false;
    const TDisplayStyle pd = DisplayOf(p);
    flow = p->SelfFlow.get();
    if ((pd != dsBlock && pd != dsListItem) || !flow || p->HasFlag(efDestroying)) return false;
    if (const TBlockFloats* f = p->FloatMapIfAny(); f && f->HasBands()) return false;
    const TBaseElementStyle* ps =
        p->Style() && p->Style()->AsElementStyleFacts() ? &p->Style()->AsElementStyleFacts()->Style() : nullptr;
    return ps && ps->ColumnCount() <= 1;
  }

  // The block's run stands alone on its line.
  bool findLine() {
    run = q->LineBlocks.Count() > 0 ? q->LineBlocks.Get(0) : nullptr;
    if (!run || !run->Has(trfBlock) || run->Has(trfOutofFlow) || run->Hidden()) return false;
    line = run->Line;
    last = flow->Line;
    if (line < 0 || line > last || last >= flow->LineCount()) return false;
    oldLine = flow->FLines[size_t(line)];
    if (!oldLine.IsBlock || oldLine.FirstBox != run) return false;
    THtLineBlock* n = run->NextBlock();
    return n ? n->Line == line + 1 : line == last;
  }

  bool findNextBlock() {
    if (line >= last || !flow->FLines[size_t(line + 1)].IsBlock) return true;
    THtLineBlock* nr = flow->FLines[size_t(line + 1)].FirstBox;
    next = nr ? dynamic_cast<TElement*>(nr->E) : nullptr;
    if (!next || !next->LayoutMemoRead().Valid || nr->Has(trfOutofFlow)) return false;
    const TBaseElementStyle* ns =
        next->Style() && next->Style()->AsElementStyleFacts() ? &next->Style()->AsElementStyleFacts()->Style() : nullptr;
    return ns && ns->Clear == 0;
  }

  // A negative margin pulls the lines after it up, and the sums below take
  // every line to reach down by its margins: such a block, its container
  // or the block after it is left to the usual pass.
  bool marginsPositive() const {
    for (const TElement* e : {q, p, next}) {
      if (!e) continue;
      const float* own = e->MemosRead().StyleMargins;
      if (e->MarginTop < 0 || e->MarginBottom < 0 || own[0] < 0 || own[2] < 0) return false;
    }
    return true;
  }

  // The document's extents: the box that set each must lie outside.
  // (Lengthwise only while the block keeps its height: when it moves what
  // follows, the extent is taken again.)
  bool extentsAllow() {
    if (D.FWidestAt > D.ContentWidth) return false;
    if (D.FWidestAt == D.ContentWidth && D.FWidestBox && inside(D.FWidestBox, q, &D)) return false;
    extentStays = D.FLowestAt <= D.FRawContentHeight &&
                  !(D.FLowestAt == D.FRawContentHeight && D.FLowestBox && inside(D.FLowestBox, q, &D));
    // Passes over the flows on the way up lay out again what they never
    // keep; a box laid out in place leaves those flows alone.
    for (TStyledHTMLNode* c = p; c; c = c->Container) {
      if (const TElement* ce = AsElement(c); ce && ce->SelfFlow && ce->SelfFlow->HoldsUnkeptBoxes) return false;
      if (c->Container == c) break;
    }
    return true;
  }

  bool depthAllows() {
    for (THtNode* n = q->Parent(); n; n = n->Parent())
      if (++parents > kInPlaceDepth) return false;
    for (TStyledHTMLNode* c = q->Container; c; c = c->Container) {
      if (++containers > kInPlaceDepth) return false;
      if (c->Container == c) break;
    }
    return true;
  }

  // --- The new layout -----------------------------------------------------------------------

  void remember() {
    oldMemo = q->LayoutMemoRead();
    std::copy(std::begin(q->MemosRead().StyleMargins), std::end(q->MemosRead().StyleMargins), oldStyleMargins);
    oldRect = q->OuterRect;
    takeMargins(*q, oldMargins);
    pRect = p->OuterRect;
    takeMargins(*p, pMargins);
    fCurX = flow->FCurX, fCurY = flow->FCurY, fHeight = flow->FHeight;
    fContentWidth = flow->ContentWidth;
    fContentRect = flow->ContentRect;
    docWidth = D.ContentWidth, docHeight = D.ContentHeight;
    nextY = next ? flow->FLines[size_t(line + 1)].Y : 0.0f;
    oldThrough = std::max(0.0f, flow->LastMarginThrough());
    oldBorderHeight = q->BorderRect().Bottom - q->BorderRect().Top;
  }

  static void takeMargins(const TElement& E, float (&M)[4]) {
    M[0] = E.MarginTop;
    M[1] = E.MarginRight;
    M[2] = E.MarginBottom;
    M[3] = E.MarginLeft;
  }

  // Where line L starts, as the last pass left the line before it.
  float lineStart(int L) const {
    if (L == 0) return float(flow->StartY);
    const THtLineInfo& b = flow->FLines[size_t(L - 1)];
    return b.Y + b.Height + b.BottomMargin - EmptyBlockMarginAbove(*flow, L - 1);
  }

  // The block's boxes are built and sized again; while its margins and
  // its shares of the flow's widths stay, it is laid out on its line.
  void layOutAgain() {
    struct TRestore {
      TFlow& F;
      int Line;
      ~TRestore() { F.Line = Line; }
    } restoreLine{*flow, last};
    ++D.FLayoutPassNumber;
    NoteTreeChange();
    D.FIncrementalFailed = false;
    LayoutDepth() = parents;
    q->CalcBoxes(nullptr);
    TFlow::BlockWidths(run, newMin, newMax);
    LayoutDepth() = parents;
    q->BeforeCalcLayout();
    const bool marginsStay = std::equal(std::begin(oldStyleMargins), std::end(oldStyleMargins),
                                        std::begin(q->MemosRead().StyleMargins));
    // A first block's top margin joins its container's: with its margins
    // as they were and content before and after (no margin collapsing
    // through it), it joins them as before, which the boxes up the chain
    // must show.
    const bool joins = line == 0 && q->MarginTop > 0;
    if (marginsStay && !D.FIncrementalFailed && (!joins || oldBorderHeight > 0)) {
      if (joins) saveJoinedChain();
      layOutOnLine();
      if (joins && !joinedChainStays()) ok = shift = false;
    }
    LayoutDepth() = 0;
  }

  void saveJoinedChain() {
    for (TStyledHTMLNode* c = p; c; c = c->Container) {
      auto* e = dynamic_cast<TElement*>(c);
      if (!e) break;
      const TElement::TLayoutMemo& m = e->LayoutMemoRead();
      const TFlow* f = e->SelfFlow.get();
      joinedChain.push_back({e, e->MarginTop, e->OuterRect, f && f->FJoinedFirst, m.MarginPassedOn,
                             m.JoinedWithNoBlockAbove, f ? f->FJoinedPos : 0.0f, f ? f->FJoinedNeg : 0.0f});
      if (c == &D || c->Container == c) break;
    }
  }

  bool joinedChainStays() const {
    return std::all_of(joinedChain.begin(), joinedChain.end(), [](const TJoinedBox& j) {
      return j.E->MarginTop == j.MarginTop && sameRect(j.E->OuterRect, j.OuterRect);
    });
  }

  void restoreJoinedChain() {
    for (const TJoinedBox& j : joinedChain) {
      TElement& e = *j.E;
      const bool moved = e.MarginTop != j.MarginTop || !sameRect(e.OuterRect, j.OuterRect);
      e.MarginTop = j.MarginTop;
      e.OuterRect = j.OuterRect;
      if (moved) e.CalcRects();
      if (TFlow* f = e.SelfFlow.get()) f->FJoinedFirst = j.Joined, f->FJoinedPos = j.Pos, f->FJoinedNeg = j.Neg;
      if (j.PassedOn != e.LayoutMemoRead().MarginPassedOn || j.NoBlockAbove != e.LayoutMemoRead().JoinedWithNoBlockAbove) {
        e.LayoutMemo().MarginPassedOn = j.PassedOn;
        e.LayoutMemo().JoinedWithNoBlockAbove = j.NoBlockAbove;
      }
    }
  }

  void layOutOnLine() {
    const bool within = withinContainer(*q, *p);
    // The line as line breaking opens it.
    flow->Line = line;
    flow->FLeadCount = 0;
    flow->FCurY = lineStart(line);
    THtLineInfo& l = flow->FLines[size_t(line)];
    const THAlign openAlign = line > 0 ? flow->FLines[size_t(line - 1)].Align : THtLineInfo{}.Align;
    l = THtLineInfo{};
    l.Y = flow->FCurY;
    l.Align = openAlign;
    D.ContentHeight = D.FRawContentHeight;
    THtLineSize size;
    const float lineSpace = std::max(0.0f, std::round(std::isfinite(p->InnerWidth) ? p->InnerWidth : 0.0f));
    LayoutDepth() = containers - 1;
    flow->CalcCurrentLine(run, run, size, lineSpace, 0, true, false);
    LayoutDepth() = 0;
    compareLine(within);
  }

  // Whether the new line leaves everything as it was, or only the later
  // lines to move by what its height changed.
  void compareLine(bool Within) {
    THtLineInfo& nl = flow->FLines[size_t(line)];
    const bool marginsSame = q->MarginTop == oldMargins[0] && q->MarginRight == oldMargins[1] &&
                             q->MarginBottom == oldMargins[2] && q->MarginLeft == oldMargins[3];
    if (marginsSame && line == last) {
      if (const float c = flow->LastMarginThrough(); c > 0) nl.Height -= c;
    }
    // What stays whether or not the block's height does.
    const bool placeStays =
        marginsSame && !D.FIncrementalFailed && sameOuterLine(nl, oldLine) && q->OuterRect.Left == oldRect.Left &&
        q->OuterRect.Top == oldRect.Top &&
        sameRect(p->OuterRect, pRect) && p->MarginTop == pMargins[0] &&
        p->MarginRight == pMargins[1] && p->MarginBottom == pMargins[2] && p->MarginLeft == pMargins[3] &&
        D.ContentWidth == docWidth && D.ScrollRepaintList.empty();
    ok = placeStays && Within && extentStays && sameLine(nl, oldLine) &&
         q->CalcHeight() == oldRect.Bottom - oldRect.Top && withinContainer(*q, *p) &&
         D.ContentHeight == D.FRawContentHeight;
    // Otherwise the later lines may move by what the line's height
    // changed, while the block keeps some height (an empty block lets
    // margins collapse through it) and its margin collapsing into the
    // container's stays.
    const float newBorderHeight = q->BorderRect().Bottom - q->BorderRect().Top;
    flow->Line = last;
    shift = !ok && placeStays && oldBorderHeight > 0 && newBorderHeight > 0 &&
            std::max(0.0f, flow->LastMarginThrough()) == oldThrough;
    delta = nl.Height - oldLine.Height;
    if ((ok || shift) && next) compareNextMargin();
    if (ok || shift) flow->FLines[size_t(line)].Width = nl.Width;
    // The block's shares of the flow's widths: while each stays below the
    // flow's widest (or the same), the flow's widths stay; else they are
    // taken again from the siblings' shares, up the containers.
    newShares = {newMin, newMax, q->LayoutMemoRead().FlowContentWidth};
    sharesStay = shareStays(oldMemo.FlowMin, newMin, flow->MinWidth) &&
                 shareStays(oldMemo.FlowMax, newMax, flow->MaxContentWidth) &&
                 shareStays(oldMemo.FlowContentWidth, newShares.Content, fContentWidth) &&
                 flow->ContentWidth == fContentWidth;
  }

  // The next block collapsed its top margin, as it took it from its style,
  // with this one's bottom margin: it must collapse the same.
  void compareNextMargin() {
    flow->Line = last;
    const float savedTop = next->MarginTop;
    next->MarginTop = next->MemosRead().StyleMargins[0];
    float y = lineStart(line + 1);
    if (next->MarginTop != 0 || IsEmptyCollapsible(q))
      y -= float(next->CollapseTopMargin(flow, int(std::lround(next->MarginTop))));
    next->MarginTop = savedTop;
    ok = ok && y == nextY;
    shift = shift && y == nextY + delta;
  }

  // --- Keeping it or giving it back ---------------------------------------------------------

  void restoreFlow() {
    flow->FCurX = fCurX;
    flow->FCurY = fCurY;
    flow->FHeight = fHeight;
    flow->ContentWidth = fContentWidth;
    flow->ContentRect = fContentRect;
    D.ContentWidth = docWidth;
    D.ContentHeight = docHeight;
  }

  // The usual pass lays the block out again with its container.
  void giveBack() {
    flow->FLines[size_t(line)] = oldLine;
    for (const TSavedMargins& m : saved) {
      m.E->MarginTop = m.M[0];
      m.E->MarginRight = m.M[1];
      m.E->MarginBottom = m.M[2];
      m.E->MarginLeft = m.M[3];
    }
    q->OuterRect = oldRect;
    restoreJoinedChain();
    q->SetFlag(efNeedRecalc, true, false, true);
    D.FIncrementalFailed = false;
  }
};

// Carrying a block's new height up to the document: one level for each
// container on the way up, each checked against what the last layout left
// before any of them takes its new state.
struct TMoveLater {
  // One container on the way up: B's line L of P's flow F gets NewLine,
  // the lines after it move by Shift, and P takes the heights, content
  // rectangle and added rectangle worked out here.
  struct TLevel {
    TElement *B = nullptr, *P = nullptr;
    TFlow* F = nullptr;
    int L = 0;
    THtLineInfo NewLine;
    float Shift = 0;
    float FHeight = 0, Content = 0, Inner = 0;
    TRectF ContentRect, Added;
    // The flow's content rectangle and height as its line pass left them
    // before and after (Through: the margin collapsed through its end).
    TRectF OldRaw, NewRaw;
    float OldHeight = 0, Through = 0;
  };
  // How a level ends the climb.
  enum class TClimb { Fail, Done, Up };

  THtDocument& D;
  TElement* const Q;            // the block laid out in place
  // The containers whose reach this move carried over (see carryReach).
  std::vector<TElement*>* const Carried;
  std::vector<float> uncovered; // the new lowest content of each box listed as reaching below its content rectangle
  std::vector<TLevel> levels;   // the containers worked out so far, innermost first

  // The level being worked out: box b on line l of p's flow f.
  TElement* b;
  TElement* p;
  TFlow* f = nullptr;
  int l;
  THtLineInfo oldLine, newLine;  // b's line before and after
  bool oldAdds, newAdds;         // b adds to p's content rectangle, before and after
  TRectF oldAdded, newAdded;     // ... these rectangles
  float shift;                   // how far the lines after b's move
  TRectF oldRaw, newRaw;         // f's content rectangle before p's edges, before and after
  float oldHeight = 0, newHeight = 0;  // f's height before and after
  float through = 0;                   // the margin collapsing through f's end

  // The document's scroll extent.
  float newExtent = 0;
  TElement* lowest = nullptr;  // the box whose content sets it, if one does

  TMoveLater(THtDocument& AD, TElement* AQ, int Line, const THtLineInfo& OldLine, bool OldAdds, const TRectF& OldRect,
             float Delta, std::vector<TElement*>* ACarried)
      : D(AD),
        Q(AQ),
        Carried(ACarried),
        uncovered(AD.FUncoveredBoxes.size()),
        b(AQ),
        p(static_cast<TElement*>(AQ->Container)),
        l(Line),
        oldLine(OldLine),
        newLine(p->SelfFlow->FLines[size_t(Line)]),
        oldAdds(OldAdds),
        newAdds(AQ->HasFlag(efVisible) && AQ->LayoutMemoRead().ScrollContributed),
        oldAdded(OldRect),
        newAdded(AQ->LayoutMemoRead().ScrollRect),
        shift(Delta) {}

  bool Run() {
    for (;;) {
      if (levels.size() > size_t(kInPlaceDepth) || !sumLevel()) return false;
      TLevel v{};
      v.B = b;
      v.P = p;
      v.F = f;
      v.L = l;
      v.NewLine = newLine;
      v.Shift = shift;
      v.FHeight = newHeight;
      v.OldRaw = oldRaw;
      v.NewRaw = newRaw;
      v.OldHeight = oldHeight;
      v.Through = through;
      if (p == &D) {
        if (!rootLevel(v)) return false;
        break;
      }
      const TClimb c = containerLevel(v);
      if (c == TClimb::Fail) return false;
      if (c == TClimb::Done) break;
    }
    // Nothing was found against it: every level takes its new state.
    for (size_t k = 0; k < levels.size(); ++k)
      if (!apply(levels[k], k > 0)) break;
    return true;
  }

  THtDocument::TUncoveredExtent* listed(const TElement* E) {
    for (THtDocument::TUncoveredExtent& u : D.FUncoveredBoxes)
      if (u.Box == E) return &u;
    return nullptr;
  }

  // The flow's content rectangle and height as the last layout left them
  // must sum up from its lines; then they are summed again with b's new
  // line and the later lines moved.
  bool sumLevel() {
    f = p->SelfFlow.get();
    if (!f || (p != &D && !plainContainer(p))) return false;
    through = std::max(0.0f, f->LastMarginThrough());
    return sumFlow(*f, l, oldLine, b, oldAdds, oldAdded, 0, through, false, oldRaw, oldHeight) &&
           oldHeight == f->FHeight &&
           sumFlow(*f, l, newLine, b, newAdds, newAdded, shift, through, true, newRaw, newHeight);
  }

  // --- The root -----------------------------------------------------------------------------

  bool rootLevel(TLevel& v) {
    const TRectF& before = D.FRootRectBeforeSize;
    const float w = before.Right - before.Left, h = before.Bottom - before.Top;
    if (!sameRect(SettleContentRect(oldRaw, D, w, h), f->ContentRect)) return false;
    v.ContentRect = SettleContentRect(newRaw, D, w, h);
    if (v.ContentRect.Left != f->ContentRect.Left || v.ContentRect.Right != f->ContentRect.Right) return false;
    levels.push_back(v);
    return scrollExtent();
  }

  // The scroll extent: the lowest of the root's children, the flow and
  // the listed boxes' content, every other box lying within one of those
  // children.
  bool scrollExtent() {
    float oldExtent = std::max(0.0f, oldHeight);
    newExtent = std::max(0.0f, newHeight);
    TElement* uncoveredLowest = nullptr;
    float uncoveredAt = 0;
    if (listed(&D)) return false;
    for (size_t k = 0; k < D.FUncoveredBoxes.size(); ++k) {
      const THtDocument::TUncoveredExtent& u = D.FUncoveredBoxes[k];
      if (std::none_of(levels.begin(), levels.end(), [&u](const TLevel& lv) { return lv.P == u.Box; }) &&
          !moveListedBox(u, uncovered[k]))
        return false;
      oldExtent = std::max(oldExtent, u.Bottom);
      if (!uncoveredLowest || uncovered[k] > uncoveredAt) uncoveredLowest = u.Box, uncoveredAt = uncovered[k];
    }
    if (uncoveredLowest) newExtent = std::max(newExtent, uncoveredAt);
    float lowestAt = 0;
    for (int i = 0; i <= f->Line; ++i) {
      const THtLineInfo& li = f->FLines[size_t(i)];
      TElement* e = li.IsBlock && li.FirstBox ? li.FirstBox->E : nullptr;
      if (!e || !e->HasFlag(efVisible) || !(e == b ? newAdds : e->LayoutMemoRead().ScrollContributed)) continue;
      const float rt = e->RealTop(), dy = i > l ? shift : 0.0f;
      const float before = (e == b ? oldAdded.Bottom : e->LayoutMemoRead().ScrollRect.Bottom) + rt - D.TopDelta();
      const float after = (e == b ? newAdded.Bottom : e->LayoutMemoRead().ScrollRect.Bottom + dy) + rt - D.TopDelta();
      oldExtent = std::max(oldExtent, before);
      if (after > newExtent) newExtent = after, lowest = e, lowestAt = after;
    }
    if (oldExtent != D.FRawContentHeight) return false;
    // Below every root child, the box whose content reaches lowest sets it.
    if (uncoveredLowest && uncoveredAt == newExtent) lowest = uncoveredLowest, lowestAt = newExtent;
    if (lowest && lowestAt != newExtent) lowest = nullptr;
    return true;
  }

  // A listed box off the way up moves with the box it lies in, on a line
  // before or after the one that changed; false when it lies in the block
  // or where no level knows.
  bool moveListedBox(const THtDocument::TUncoveredExtent& U, float& Bottom) {
    for (const TStyledHTMLNode* child = U.Box; child;) {
      const TStyledHTMLNode* c = child->Container;
      if (child == Q || !c || c == child) return false;
      for (const TLevel& lv : levels) {
        if (lv.P != c) continue;
        const TElement* ce = AsElement(const_cast<TStyledHTMLNode*>(child));
        const THtLineBlock* run = ce && ce->LineBlocks.Count() > 0 ? ce->LineBlocks.Get(0) : nullptr;
        if (!run || child == lv.B) return false;
        Bottom = U.Bottom + (run->Line > lv.L ? lv.Shift : 0.0f);
        return true;
      }
      child = c;
    }
    return true;
  }

  // --- A container on the way up ------------------------------------------------------------

  TClimb containerLevel(TLevel& v) {
    const float w = p->CalcWidth(), oldOuter = p->CalcHeight();
    const float edges = p->InnerDeltaY() + p->OuterDeltaY();
    if (!sameRect(SettleContentRect(oldRaw, *p, w, oldOuter), f->ContentRect)) return TClimb::Fail;
    bool badHeight = false;
    const float oldContent = std::max(0.0f, oldHeight);
    v.Content = std::max(0.0f, newHeight);
    v.Inner = innerFor(v.Content, edges, badHeight);
    if (badHeight || p->ContentHeight != oldContent || innerFor(oldContent, edges, badHeight) != p->InnerHeight ||
        oldOuter != p->InnerHeight + edges || p->InnerHeight <= 0 || v.Inner <= 0)
      return TClimb::Fail;
    const float newOuter = v.Inner + edges;
    v.ContentRect = SettleContentRect(newRaw, *p, w, newOuter);
    if (THtDocument::TUncoveredExtent* u = listed(p)) {
      const float top = p->RealTop() + p->OuterRect.Top + p->TopDelta() + p->VDelta - D.TopDelta();
      if (top + oldRaw.Bottom != u->Bottom) return TClimb::Fail;
      uncovered[size_t(u - D.FUncoveredBoxes.data())] = top + newRaw.Bottom;
    } else if (newRaw.Bottom + p->TopDelta() > v.ContentRect.Bottom) {
      return TClimb::Fail;
    }
    if (v.ContentRect.Left != f->ContentRect.Left || v.ContentRect.Right != f->ContentRect.Right) return TClimb::Fail;
    // What the container adds to its own container, now and then.
    const TRectF pAdded = addedRect(*p, f->ContentRect);
    if (!p->LayoutMemoRead().ScrollContributed || !sameRect(pAdded, p->LayoutMemoRead().ScrollRect))
      return TClimb::Fail;
    const float savedBottom = p->OuterRect.Bottom;
    p->OuterRect.Bottom = p->OuterRect.Top + newOuter;
    v.Added = addedRect(*p, v.ContentRect);
    p->OuterRect.Bottom = savedBottom;
    if (v.Added.Left != pAdded.Left || v.Added.Right != pAdded.Right) return TClimb::Fail;
    levels.push_back(v);
    const float pShift = newOuter - oldOuter;
    if (pShift == 0 && sameRect(v.Added, pAdded) && D.FUncoveredBoxes.empty()) return TClimb::Done;
    return climbTo(pAdded, v.Added, pShift) ? TClimb::Up : TClimb::Fail;
  }

  // The container's inner height for a content height, as the content
  // layout settles it; the body fills its parent's height as that parent
  // had it.
  float innerFor(float Content, float Edges, bool& BadHeight) const {
    const bool definite =
        (p->SizeFlags & (sfHeightFixed | sfHeightDefinite)) || p->GetUserHeight() != 0 || !p->Container;
    float h = p->InnerHeight;
    if (!definite) {
      h = Content;
      if (D.BodyElement == p && p->StyledParent()) {
        float sh = 0;
        bool percent = false;
        if (SetHeightOf(p, sh, &percent) && percent) BadHeight = true;
        h = std::max(h, p->StyledParent()->InnerHeight - Edges);
      }
    }
    const float edges = SizingEdgesY(p);
    h = std::max(std::min(h + edges, p->MaxHeight()), p->MinHeight()) - edges;
    return std::max(0.0f, std::isfinite(h) ? h : 0.0f);
  }

  // The next level: the container's own line in its container's flow,
  // which must be the container's margin box as a block's line is.
  bool climbTo(const TRectF& OldAdded, const TRectF& NewAdded, float PShift) {
    THtLineBlock* prun = p->LineBlocks.Count() > 0 ? p->LineBlocks.Get(0) : nullptr;
    auto* pp = dynamic_cast<TElement*>(p->Container);
    if (!prun || !prun->Has(trfBlock) || prun->Has(trfOutofFlow) || prun->Hidden() || !pp || pp == p ||
        p->Parent() != pp || !pp->SelfFlow)
      return false;
    TFlow* pf = pp->SelfFlow.get();
    const int pl = prun->Line, plast = pf->Line;
    if (pl < 0 || pl > plast || plast >= pf->LineCount()) return false;
    const THtLineInfo& pline = pf->FLines[size_t(pl)];
    if (!pline.IsBlock || pline.FirstBox != prun) return false;
    // A block's line is its margin box, less the margin that collapsed
    // through the container's end.
    const TRectF br = p->BorderRect();
    float expected = br.Bottom - br.Top + std::max(0.0f, p->MarginTop) + std::max(0.0f, p->MarginBottom);
    if (pl == plast) expected -= std::max(0.0f, pf->LastMarginThrough());
    if (pline.Height != expected || pline.Ascent != 0 || pline.TopMargin != 0 || pline.BottomMargin != 0)
      return false;
    oldLine = pline;
    newLine = pline;
    newLine.Height += PShift;
    b = p;
    oldAdds = newAdds = true;
    oldAdded = OldAdded;
    newAdded = NewAdded;
    shift = PShift;
    l = pl;
    p = pp;
    return true;
  }

  // --- What a pass after an append reads -------------------------------------------------

  // What the last line pass over the level's flow left for a pass going
  // on after an append (TFlow::TResumePoint), carried over the move: the
  // last line, the pen and the content's extent move with the lines. Only
  // while that line lies below the moved one and the point holds what the
  // flow's sums found before the move; else the next append passes the
  // flow's lines again. The point then counts as left by this layout run.
  void carryResumePoint(const TLevel& V) const {
    TFlow& fl = *V.F;
    if (!fl.FResume || !fl.FResume->Valid) return;
    TFlow::TResumePoint& r = *fl.FResume;
    r.Valid = false;
    if (r.Run + 1 != D.FLayoutRuns || r.End.Line != fl.Line || V.L >= r.End.Line ||
        !sameRect(r.End.ContentRect, V.OldRaw) || r.End.Height != V.OldHeight + V.Through)
      return;
    r.End.ContentRect = V.NewRaw;
    r.End.Height = V.FHeight + V.Through;
    r.End.Entry.Y += V.Shift;
    r.End.CurY += V.Shift;
    r.Run = D.FLayoutRuns;
    r.Valid = true;
  }

  // The reach of the level's container (TLayoutMemo::Reach: what the
  // boxes its layout placed add to the scroll area, which a pass going on
  // after an append adds again) carried over the move, once the lines
  // moved. With every box's extent held by the root's children, each
  // child block's part is the rectangle it adds to the container's content
  // rectangle, as the memos now hold it. The boxes that reached furthest
  // right and down stay the ones that did while the child holding each is
  // not the one laid out again and still reaches furthest, beyond the
  // children before it. False, leaving the reach to be found again,
  // otherwise.
  bool carryReach(const TLevel& V) const {
    TElement& P = *V.P;
    const TElement::TLayoutMemo& m = P.LayoutMemoRead();
    const TElement::TScrollReach& r = m.Reach;
    if (!m.Valid || !m.ReachKnown || r.Listed || !r.RightBy || !r.BottomBy || D.FExtentUncovered ||
        !D.FUncoveredBoxes.empty() || !P.SelfFlow)
      return false;
    auto childHolding = [&P](TElement* X) -> TElement* {
      for (THtNode* n = X; n; n = n->Parent())
        if (n->Parent() == &P) return AsElement(n);
      return nullptr;
    };
    TElement* right = childHolding(r.RightBy);
    TElement* low = childHolding(r.BottomBy);
    if (!right || !low || right == V.B || low == V.B) return false;
    const TElement::TLayoutMemo& rm = right->LayoutMemoRead();
    const TElement::TLayoutMemo& lm = low->LayoutMemoRead();
    if (!rm.ScrollContributed || !lm.ScrollContributed) return false;
    const TFlow& fl = *P.SelfFlow;
    bool beforeRight = true, beforeLow = true;
    int lowLine = -1;
    for (int i = 0; i <= fl.Line; ++i) {
      const THtLineInfo& l = fl.FLines[size_t(i)];
      const THtLineBlock* run = l.FirstBox;
      if (!l.IsBlock || !run || !run->Has(trfBlock) || run->Has(trfOutofFlow) || !run->E || run->E->Parent() != &P)
        return false;
      const TElement* e = run->E;
      const TElement::TLayoutMemo& em = e->LayoutMemoRead();
      if (!em.ScrollContributed) return false;
      if (e == right) beforeRight = false;
      else if (beforeRight ? em.ScrollRect.Right >= rm.ScrollRect.Right : em.ScrollRect.Right > rm.ScrollRect.Right)
        return false;
      if (e == low) beforeLow = false, lowLine = i;
      else if (beforeLow ? em.ScrollRect.Bottom >= lm.ScrollRect.Bottom : em.ScrollRect.Bottom > lm.ScrollRect.Bottom)
        return false;
    }
    if (beforeRight || beforeLow) return false;
    // The child's part gave the reach before the move: then it gives it now.
    const float dy = lowLine > V.L ? V.Shift : 0.0f;
    const float bottom = lm.ScrollRect.Bottom + low->RealTop() - D.TopDelta();
    if (rm.ScrollRect.Right + right->RealLeft() - D.LeftDelta() != r.Right || bottom - dy != r.Bottom) return false;
    P.LayoutMemo().Reach.Bottom = bottom;
    return true;
  }

  // --- Taking the new state -----------------------------------------------------------------

  // False once the root took its state (the last level).
  bool apply(TLevel& v, bool NewLine) {
    TFlow& fl = *v.F;
    if (NewLine) {
      fl.FLines[size_t(v.L)] = v.NewLine;
      if (THtLineBlock* run = v.B->LineBlocks.Get(0)) {
        run->SetYSize(v.B->CalcHeight());
        run->Ascent = run->LogicalHeight;
        v.B->LayoutMemo().RunHeight = run->LogicalHeight;
        v.B->LayoutMemo().Ascent = run->Ascent;
      }
    }
    if (v.Shift != 0) moveLaterLines(v);
    fl.FHeight = v.FHeight;
    fl.ContentRect = v.ContentRect;
    fl.ClearBands(true);
    if (v.P == &D) {
      D.ContentHeight = newExtent;
      D.FLowestBox = lowest;
      D.FLowestAt = lowest ? newExtent : 0.0f;
      for (size_t u = 0; u < uncovered.size(); ++u) D.FUncoveredBoxes[u].Bottom = uncovered[u];
      D.SettleDocumentSize();
      return false;
    }
    carryResumePoint(v);
    if (Carried && carryReach(v)) Carried->push_back(v.P);
    TElement& pe = *v.P;
    pe.ContentHeight = v.Content;
    pe.InnerHeight = v.Inner;
    pe.OuterRect.Bottom = pe.OuterRect.Top + v.Inner + pe.InnerDeltaY() + pe.OuterDeltaY();
    pe.CalcRects();
    pe.LayoutMemo().Height = pe.CalcHeight();
    pe.LayoutMemo().InnerHeight = pe.InnerHeight;
    pe.LayoutMemo().ContentHeight = pe.ContentHeight;
    pe.LayoutMemo().ScrollRect = v.Added;
    pe.LayoutMemo().FlowTaken = false;
    return true;
  }

  static void moveLaterLines(const TLevel& v) {
    TFlow& fl = *v.F;
    for (int i = v.L + 1; i <= fl.Line; ++i) fl.FLines[size_t(i)].Y += v.Shift;
    // Every run after the block's (a block's line may start with the edges
    // of inlines around it), and the boxes of those that are boxes.
    THtLineBlock* first = v.B->LineBlocks.Get(0);
    for (THtLineBlock* r = first; r && r != fl.LastBlock;) {
      r = r->NextBlock();
      if (!r || r->Line <= v.L) continue;
      r->Top += v.Shift;
      if (!r->IsText() && !r->Has(trfInlineStart) && !r->Has(trfInlineEnd) && r->E) {
        r->E->OffsetRects(0, v.Shift);
        if (r->Has(trfBlock)) r->E->LayoutMemo().ScrollRect = moved(r->E->LayoutMemoRead().ScrollRect, v.Shift);
      }
    }
    if (v.L < fl.Line) fl.FCurY += v.Shift;
  }
};

bool moveLater(THtDocument& D, TElement* Q, int Line, const THtLineInfo& OldLine, bool OldAdds, const TRectF& OldRect,
               float Delta, std::vector<TElement*>* Carried) {
  if (D.FExtentUncovered || !D.SelfFlow) return false;
  TMoveLater pass(D, Q, Line, OldLine, OldAdds, OldRect, Delta, Carried);
  return pass.Run();
}

}  // namespace

bool THtDocument::LayoutInPlace() {
  if (FRelayoutRoots != 1 || !FRelayoutRoot || FLaidOutChildLists != ChildListChangeStamp() ||
      !ScrollRepaintList.empty() || Paged)
    return false;
  if (FRelayoutRoot->LayOutInPlaceAlone()) return true;
  TInPlace pass(*this, FRelayoutRoot);
  return pass.Run();
}

bool THtDocument::MoveLaterBoxes(TElement* Q, int Line, const THtLineInfo& OldLine, bool OldAdds,
                                 const TRectF& OldRect, float Delta) {
  return moveLater(*this, Q, Line, OldLine, OldAdds, OldRect, Delta, nullptr);
}

}  // namespace ht
