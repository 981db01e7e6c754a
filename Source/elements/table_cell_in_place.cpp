// A cell laid out alone after its text changed. A table lays out every row
// again whenever anything inside it asks for layout, which makes one
// cell's edit cost the whole table. The cell is laid out again where it
// stands instead when the table's columns keep their widths and the height
// the cell needs in its row is the one it needed before. Most often its
// shares of its column's min- and max-content widths leave the column as
// it was (another cell still reaches the column's widths where this one no
// longer does). Otherwise the column takes the new shares, the table's
// width is distributed again as its last layout distributed it, and the
// widths must come out the same; the table's min- and max-content widths
// then change, and so do those of the blocks around it, which take them as
// a full pass would or send the cell to it. The columns, the row and the
// table then stand as they did; the cell takes its old box back and its
// content is aligned in it again. Anything else gives the cell back to the
// usual pass, which lays the table out again.
#include <algorithm>
#include <cmath>
#include <vector>

#include "document/computed_style.h"
#include "document/document.h"
#include "elements/table_element.h"
#include "css/element_style.h"
#include "layout/flow.h"
#include "layout/layout_internal.h"
#include "layout/layout_style.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "markup/node_list.h"

namespace ht {

namespace {

// Whether E is Cell or lies in it.
bool inCell(const TElement* E, const TElement* Cell) {
  for (const THtNode* n = E; n; n = n->Parent())
    if (n == Cell) return true;
  return false;
}

// E holds text alone (no line break), which lays out within E's box.
bool onlyText(const TElement& E) {
  const THtNodeList* l = E.ChildNodeList();
  if (!l || l->Count() == 0) return false;
  for (int i = 0; i < l->Count(); ++i) {
    const THtNode* n = static_cast<const THtNode*>(l->List()[i]);
    if (n->ClassRefOf() != &TTextElement::ClassType) return false;
    const auto* t = static_cast<const TTextElement*>(n);
    if (t->HasFlag(efLineBreak) || t->HasFlag(efDestroying)) return false;
  }
  return true;
}

// The document's extent and what the running pass gathered of it.
struct TDocExtent {
  float Width = 0, Height = 0;
  TElement::TScrollReach Reach;
  TElement* ReachBox = nullptr;
  TElement *Widest = nullptr, *Lowest = nullptr;
  float WidestAt = 0, LowestAt = 0;

  void Take(const THtDocument& D) {
    Width = D.ContentWidth;
    Height = D.ContentHeight;
    Reach = D.FLayoutReach;
    ReachBox = D.FReachBox;
    Widest = D.FWidestBox;
    Lowest = D.FLowestBox;
    WidestAt = D.FWidestAt;
    LowestAt = D.FLowestAt;
  }
  void Put(THtDocument& D) const {
    D.ContentWidth = Width;
    D.ContentHeight = Height;
    D.FLayoutReach = Reach;
    D.FReachBox = ReachBox;
    D.FWidestBox = Widest;
    D.FLowestBox = Lowest;
    D.FWidestAt = WidestAt;
    D.FLowestAt = LowestAt;
  }
};

// A block whose own width its content's min- and max-content widths do not
// decide, and whose flow takes them from its children's shares alone: an
// in-flow block of auto width and no limits, no flex item, of the plain
// element class (or the document, the root of the chain).
bool plainBlock(const TElement* E) {
  const TElementStyle* st = ElementStyleOf(E);
  if (!st || !E->Style() || !E->SelfFlow || E->HasFlag(efVertical) || DisplayOf(E) != dsBlock ||
      E->Style()->Position() != epStatic || IsFloated(E) || E->IsFlexItem() || E->GetUserWidth() != 0 ||
      st->IsSet(cspWidth) || st->IsSet(cspMinWidth) || st->IsSet(cspMaxWidth))
    return false;
  return E->ClassRefOf() == &TElement::ClassType || E == E->Document;
}

// The widest shares of F's runs other than Run, when they are known from
// the runs alone: the others are blocks of the plain element class in the
// flow, or hidden (collapsed white space), or positioned out of it. Lines
// of inline content, floats and boxes of other kinds give their widths as
// the flow is built, which is not redone here.
bool othersWidest(const TFlow& F, const THtLineBlock* Run, float& Min, float& Max) {
  constexpr int kMostRuns = 256;  // a longer chain is left to the usual pass
  bool found = false;
  int n = 0;
  Min = Max = 0;
  for (const THtLineBlock* r = F.FirstBlock; r; r = r->NextBlock()) {
    if (++n > kMostRuns) return false;
    if (r == Run) {
      found = true;
    } else if (!r->Has(trfHidden) && !(r->Has(trfOutofFlow) && r->E && !IsFloated(r->E))) {
      if (!r->Has(trfBlock) || r->Has(trfOutofFlow) || !r->E || r->E->ClassRefOf() != &TElement::ClassType ||
          DisplayOf(r->E) != dsBlock)
        return false;
      float m = 0, M = 0;
      TFlow::BlockWidths(r, m, M);
      Min = std::max(Min, m);
      Max = std::max(Max, M);
    }
    if (r == F.LastBlock) break;
  }
  return found;
}

// A cell's new shares taken into its column when the table keeps its
// column widths: the column's entries and widths, the table's min- and
// max-content widths and those of the blocks around it, each flow's as
// a full pass would take them from its children's shares. Whatever it
// changed is given back (Undo) when the cell goes to the usual pass.
class TNewShares {
 public:
  explicit TNewShares(TTableElement& T) : t(T) {}

  bool Take(int Col, int Span, float OldMin, float OldMax, float NewMin, float NewMax) {
    if (!t.Columns || !t.SelfFlow || t.ColCount < 2 || DisplayOf(&t) != dsTable || !std::isfinite(t.fDistributedFrom) ||
        t.GetUserWidth() != 0)
      return false;
    TTableColumns& cols = *t.Columns;
    // Columns of set widths and tables of a width or limits of their own
    // take their widths from more than the cells' shares.
    for (const TTableColumn& c : cols.Cols)
      if (!c.Auto) return false;
    const TElementStyle* st = ElementStyleOf(&t);
    auto fixedLimit = [](const TMeasure& M) { return !M.GetAuto() && M.FMUnit != muPercent; };
    float w = 0;
    if (!st || SetWidthOf(&t, w) || fixedLimit(st->MinWidth()) || fixedLimit(st->MaxWidth())) return false;
    THtLineBlock* run = t.LineBlocks.First();
    if (!run || run->E != &t || !run->Has(trfBlock) || run->Has(trfOutofFlow)) return false;
    // The table's widths as its box building left them: the flow's
    // minimum, given to the container with the spacing, keeps the columns'
    // alone after.
    const float S = float(t.ColCount + 1) * float(t.HCellSpacing);
    const float oldTotalMin = cols.TotalMinWidth(), oldTotalMax = cols.TotalMaxWidth();
    TFlow& tf = *t.SelfFlow;
    if (tf.MinWidth != oldTotalMin || tf.MaxContentWidth != oldTotalMax + S) return false;
    float shareMin = 0, shareMax = 0;
    tf.MinWidth = oldTotalMin + S;
    TFlow::BlockWidths(run, shareMin, shareMax);
    tf.MinWidth = oldTotalMin;
    const TElement::TLayoutMemo& memo = t.LayoutMemoRead();
    if (memo.FlowMin != shareMin || memo.FlowMax != shareMax) return false;

    saved = true;
    oldCols = cols.Cols;
    percentCount = cols.fPercentCount;
    autoCount = cols.fAutoCount;
    percentSum = cols.fPercentSum;
    innerWidth = t.InnerWidth;
    widthBase = t.fWidthBase;
    tableMin = tf.MinWidth;
    tableMax = tf.MaxContentWidth;
    if (!cols.Cols[size_t(Col)].TakeShares(Span, OldMin, OldMax, NewMin, NewMax)) return false;
    TTableColumn& c = cols.Cols[size_t(Col)];
    c.MinWidth = c.SpanMinWidth(1);
    c.MaxContentWidth = std::max(c.MinWidth, c.SpanMaxWidth(1));
    c.Width = TColumnWidth{true, false, c.MaxContentWidth};
    c.Asked = c.Width;
    cols.UpdateFlags();
    t.DistributeColumns(t.fDistributedFrom);
    if (t.InnerWidth != innerWidth || t.fWidthBase != widthBase) return false;
    for (size_t i = 0; i < cols.Cols.size(); ++i) {
      const TTableColumn &now = cols.Cols[i], &was = oldCols[i];
      if (now.UsedWidth(t.fWidthBase) != was.UsedWidth(widthBase) || now.Width.Value != was.Width.Value ||
          now.Width.Percent != was.Width.Percent || now.Width.Set != was.Width.Set)
        return false;
    }
    // The columns stand as they did; the table's widths follow its columns'.
    const float newTotalMin = cols.TotalMinWidth();
    tf.MinWidth = newTotalMin + S;
    tf.MaxContentWidth = cols.TotalMaxWidth() + S;
    float newShareMin = 0, newShareMax = 0;
    TFlow::BlockWidths(run, newShareMin, newShareMax);
    tf.MinWidth = newTotalMin;
    return carry(&t, run, shareMin, shareMax, newShareMin, newShareMax);
  }

  void Undo() {
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
      TElement::TLayoutMemo& m = it->E->LayoutMemo();
      m.FlowMin = it->FlowMin;
      m.FlowMax = it->FlowMax;
      if (it->P) {
        TFlow& f = *it->P->SelfFlow;
        f.MinWidth = it->Min;
        f.MaxContentWidth = it->Max;
        f.ContentMinWidth = it->ContentMin;
      }
    }
    levels.clear();
    if (!saved) return;
    saved = false;
    TTableColumns& cols = *t.Columns;
    cols.Cols = oldCols;
    cols.fPercentCount = percentCount;
    cols.fAutoCount = autoCount;
    cols.fPercentSum = percentSum;
    t.InnerWidth = innerWidth;
    t.fWidthBase = widthBase;
    cols.WidthBase = widthBase;
    t.SelfFlow->MinWidth = tableMin;
    t.SelfFlow->MaxContentWidth = tableMax;
  }

 private:
  // E's share of its container's widths goes from Old to New: the flows
  // around it take it as a full pass would, or the change is refused.
  bool carry(TElement* E, THtLineBlock* Run, float OldMin, float OldMax, float NewMin, float NewMax) {
    for (int depth = 0; depth < kMaxLayoutDepth; ++depth) {
      levels.push_back(TLevel{E, nullptr, E->LayoutMemoRead().FlowMin, E->LayoutMemoRead().FlowMax});
      E->LayoutMemo().FlowMin = NewMin;
      E->LayoutMemo().FlowMax = NewMax;
      // The root's own share goes to a flow of its own, which no pass reads.
      if ((OldMin == NewMin && OldMax == NewMax) || E == E->Document) return true;
      auto* p = dynamic_cast<TElement*>(E->Parent());
      if (!p || E->Container != p || !p->SelfFlow) return false;
      TFlow& f = *p->SelfFlow;
      if (f.ContentMinWidth != f.MinWidth) return false;
      // A flow's widths are the widest of its children's shares (and its
      // lines'): a share that held one and narrows leaves it to the next
      // widest, known when the other runs tell their shares.
      const bool heldMin = NewMin < OldMin && OldMin >= f.MinWidth;
      const bool heldMax = NewMax < OldMax && OldMax >= f.MaxContentWidth;
      const bool clamped = !(p->SizeFlags & sfWidthFixed);  // the maximum is at least the minimum
      float mn = 0, mx = 0;
      if (heldMin || heldMax) {
        if (!othersWidest(f, Run, mn, mx)) return false;
        mn = std::max(mn, NewMin);
        mx = std::max(mx, NewMax);
      } else {
        mn = std::max(f.MinWidth, NewMin);
        mx = std::max(f.MaxContentWidth, NewMax);
      }
      if (clamped) mx = std::max(mx, mn);
      if (mn == f.MinWidth && mx == f.MaxContentWidth) return true;
      if (!plainBlock(p)) return false;
      THtLineBlock* pRun = p->LineBlocks.First();
      float pOldMin = 0, pOldMax = 0;
      if (!pRun || pRun->E != p || !pRun->Has(trfBlock) || pRun->Has(trfOutofFlow)) return false;
      TFlow::BlockWidths(pRun, pOldMin, pOldMax);
      if (p->LayoutMemoRead().FlowMin != pOldMin || p->LayoutMemoRead().FlowMax != pOldMax) return false;
      levels.back().P = p;
      levels.back().Min = f.MinWidth;
      levels.back().Max = f.MaxContentWidth;
      levels.back().ContentMin = f.ContentMinWidth;
      f.MinWidth = f.ContentMinWidth = mn;
      f.MaxContentWidth = mx;
      float pNewMin = 0, pNewMax = 0;
      TFlow::BlockWidths(pRun, pNewMin, pNewMax);
      E = p;
      Run = pRun;
      OldMin = pOldMin;
      OldMax = pOldMax;
      NewMin = pNewMin;
      NewMax = pNewMax;
    }
    return false;
  }

  // E's share as its container's flow took it, and that flow's widths
  // (P null: the flow was left as it was).
  struct TLevel {
    TElement* E;
    TElement* P;
    float FlowMin, FlowMax;
    float Min = 0, Max = 0, ContentMin = 0;
  };
  TTableElement& t;
  bool saved = false;
  std::vector<TTableColumn> oldCols;
  int percentCount = 0, autoCount = 0;
  float percentSum = 0, innerWidth = 0, widthBase = 0, tableMin = 0, tableMax = 0;
  std::vector<TLevel> levels;
};

}  // namespace

bool TTableCell::LayOutInPlaceAlone() {
  THtDocument* doc = Document;
  TTableRow* row = parentRow();
  // Only after a change of its text: a restyle may change what the table
  // reads of the cell besides its content's widths and height.
  if (!doc || doc->FRelayoutRoot != this || !doc->FRelayoutRootByText || !doc->FIncrementalLayout || doc->Paged || HasFlag(efDestroying) || fNeededHeight < 0 ||
      !onlyText(*this) || Before || After || !SelfFlow || LineBlocks.Count() == 0 || !row || !row->Table || !HasFlag(efVisible))
    return false;
  TTableElement& t = *row->Table;
  if (t.Document != doc || DisplayOf(&t) == dsNone || !t.Body || !t.Columns ||
      t.FixedLayout() || t.Columns->Count() != t.ColCount || Col >= t.ColCount || row->Row < 0 ||
      row->Row >= t.RowCount || t.Row(row->Row) != row || !row->Visible() || GetRowSpan() != 1)
    return false;
  // The boxes that set the document's extent lie outside the cell, and
  // the extent is the one they set.
  if (doc->FWidestAt > doc->ContentWidth || (doc->FWidestBox && inCell(doc->FWidestBox, this)) ||
      doc->FLowestAt > doc->FRawContentHeight || (doc->FLowestBox && inCell(doc->FLowestBox, this)))
    return false;
  int parents = 0;
  for (THtNode* n = Parent(); n; n = n->Parent())
    if (++parents > kMaxLayoutDepth / 2) return false;

  const TRectF oldRect = OuterRect;
  const float oldNeeded = fNeededHeight;
  float oldMin = 0, oldMax = 0;
  t.CellShares(this, oldMin, oldMax);
  TDocExtent extent;
  extent.Take(*doc);
  const int span = std::max(1, std::min<int>(ColSpan, t.ColCount - Col));
  TTableColumn& column = t.Columns->Cols[Col];

  ++doc->FLayoutPassNumber;
  NoteTreeChange();
  doc->FIncrementalFailed = false;
  // The content is new: nothing of the last build is taken back.
  if (fBuilt) {
    fBuilt->Box.Valid = false;
    fBuilt->Reusable = false;
  }
  LayoutDepth() = parents;
  CalcBoxes(nullptr);
  LayoutDepth() = parents;
  BeforeCalcLayout();
  float newMin = 0, newMax = 0;
  t.CellShares(this, newMin, newMax);
  // Shares that leave the column's entries keep everything outside the
  // row; others do too while the columns keep their widths.
  const bool sharesStay = column.SharesStay(span, oldMin, oldMax, newMin, newMax, false);
  TNewShares taken(t);
  bool ok = !doc->FIncrementalFailed && (sharesStay || taken.Take(Col, span, oldMin, oldMax, newMin, newMax));
  if (ok) {
    // The row's placing of the cell: its columns are the same, and so is
    // its left edge.
    const bool collapse = t.fBorderCollapse;
    const bool borders = Style() && Style()->HasGroupInline(IElementStyleFacts::TEdgeGroup::Border);
    const float f = borders ? BorderLeft : 0.0f, h = borders ? BorderRight : 0.0f;
    float tb = collapse && t.Style() && t.Style()->HasGroupInline(IElementStyleFacts::TEdgeGroup::Border)
                   ? t.BorderTop
                   : 0.0f;
    if (row->Row != 0) tb = 0;
    const float top = collapse ? -(BorderTop + tb) / 2 : 0.0f;
    doc->ContentHeight = doc->FRawContentHeight;
    bool result = false;
    const float needed = row->LayOutCell(this, oldRect.Left, oldRect.Right, top, f, h, result);
    ok = needed == oldNeeded && !doc->FIncrementalFailed;
  }
  if (ok) {
    // The row stands as it did: the cell takes its box back, as the
    // table's placing of the row left it, and aligns its content there.
    MoveRectsTo(oldRect.Left, oldRect.Top);
    OuterRect.Bottom = oldRect.Bottom;
    UpdateVAlign();
    SelfFlow->ContentRect = TRectF(0, 0, CalcWidth(), CalcHeight());
    if (THtLineBlock* run = LineBlocks.First()) {
      run->Left = OuterRect.Left;
      run->Top = OuterRect.Top;
      run->LogicalWidth = CalcWidth();
      run->LogicalHeight = CalcHeight();
    }
    ok = OuterRect.Left == oldRect.Left && OuterRect.Right == oldRect.Right && OuterRect.Top == oldRect.Top &&
         OuterRect.Bottom == oldRect.Bottom;
  }
  if (ok) {
    // What the content reaches adds nothing to the document's extent.
    doc->ContentWidth = extent.Width;
    doc->ContentHeight = doc->FRawContentHeight;
    ReachAgain(VDelta);
    ExtendScrollArea();
    ok = doc->ContentWidth == extent.Width && doc->ContentHeight == doc->FRawContentHeight &&
         doc->ScrollRepaintList.empty();
  }
  extent.Put(*doc);
  LayoutDepth() = 0;
  if (!ok) {
    // The usual pass lays the table out again, measuring every cell.
    taken.Undo();
    OuterRect = oldRect;
    SetFlag(efNeedRecalc, true, false, true);
    doc->FIncrementalFailed = false;
    return false;
  }
  if (sharesStay) column.SharesStay(span, oldMin, oldMax, newMin, newMax, true);
  for (TStyledHTMLNode* a = StyledParent(); a; a = a->StyledParent()) {
    if (TElement* e = AsElement(a)) e->ClearLayoutMark();
    else a->ExcludeFlag(efNeedRecalc);
  }
  ForgetReachAround();
  return true;
}

}  // namespace ht
