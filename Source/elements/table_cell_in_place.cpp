// A cell laid out alone after its text changed. A table lays out every row
// again whenever anything inside it asks for layout, which makes one
// cell's edit cost the whole table. The cell is laid out again where it
// stands instead when what the table took from it stays: its shares of its
// column's min- and max-content widths leave the column as it was (another
// cell still reaches the column's widths where this one no longer does),
// and the height it needs in its row is the one it needed before. The
// columns, the row and the table then stand as they did; the cell takes
// its old box back and its content is aligned in it again. Anything else
// gives the cell back to the usual pass, which lays the table out again.
#include <algorithm>

#include "document/document.h"
#include "elements/table_element.h"
#include "css/element_style.h"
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
  bool ok = !doc->FIncrementalFailed && column.SharesStay(span, oldMin, oldMax, newMin, newMax, false);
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
    OuterRect = oldRect;
    SetFlag(efNeedRecalc, true, false, true);
    doc->FIncrementalFailed = false;
    return false;
  }
  column.SharesStay(span, oldMin, oldMax, newMin, newMax, true);
  for (TStyledHTMLNode* a = StyledParent(); a; a = a->StyledParent()) {
    if (TElement* e = AsElement(a)) e->ClearLayoutMark();
    else a->ExcludeFlag(efNeedRecalc);
  }
  ForgetReachAround();
  return true;
}

}  // namespace ht
