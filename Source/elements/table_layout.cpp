// Table layout once the columns are known: each row places its cells on
// the columns and takes the height of its tallest single-row cell; cells
// spanning rows pass their heights to the rows they span; the table stacks
// its caption and rows, shares a CSS height over the rows and fits its
// sections around their rows.
#include <algorithm>
#include <cmath>
#include <optional>

#include "canvas/canvas.h"
#include "css/float_bands.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "elements/table_element.h"
#include "layout/layout_internal.h"
#include "layout/layout_style.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "markup/node_list.h"
#include "platform/rtl/numeric.h"

namespace ht {

namespace {

bool exactCell(const THtNode* N) { return N && N->ClassRefOf() == &TTableCell::ClassType; }

bool hasBorders(const TStyledHTMLNode* E) {
  return E->Style() && E->Style()->HasGroupInline(IElementStyleFacts::TEdgeGroup::Border);
}

float rowHeight(const TElement* R) { return R->OuterRect.Bottom - R->OuterRect.Top; }

void moveTo(TElement* E, float X, float Y) { E->MoveRectsTo(X, Y); }

// How far below E's content top its first line ends, as its last layout
// placed it: through the first block of each flow down to a line of
// content. 0 when it holds no line.
float firstLineBottom(const TElement& E, int Depth = 0) {
  const TFlow* f = E.SelfFlow.get();
  if (!f || f->FLines.empty()) return 0;
  const THtLineInfo& l = f->FLines.front();
  if (l.IsBlock && l.FirstBox && l.FirstBox->E && Depth < 16) {
    const TElement& b = *l.FirstBox->E;
    if (const float inner = firstLineBottom(b, Depth + 1); inner > 0)
      return l.Y + b.BorderTop + b.PaddingTop + inner;
  }
  return l.Y + l.Height;
}

void syncRun(TElement* E) {
  if (THtLineBlock* run = E->LineBlocks.First()) {
    run->Left = E->OuterRect.Left;
    run->Top = E->OuterRect.Top;
    run->LogicalWidth = E->CalcWidth();
    run->LogicalHeight = E->CalcHeight();
  }
}

// A section's box is its rows' box; with a flow of its own, the flow keeps
// that rectangle and the section itself sits at the table's content origin
// with no size, so that its rows stay in the table's coordinates.
void fitToRows(TElement* Section) {
  if (!Section) return;
  TElement* first = nullptr;
  TElement* last = nullptr;
  for (int i = 0; i < Section->Count(); ++i) {
    auto* c = AsElement(Section->GetNode(i));
    if (!c || c->IsText() || c->Tag() != u"tr") continue;
    if (!first) first = c;
    last = c;
  }
  if (!first) {
    // A section without rows has no extent: a width left from the rows it
    // held, or from a box it was built as, would outlive them.
    TRectF& o = Section->OuterRect;
    o = TRectF(o.Left, o.Top, o.Left, o.Top);
    syncRun(Section);
    return;
  }
  TRectF r = first->OuterRect;
  r.Bottom = last->OuterRect.Bottom;
  Section->OuterRect = r;
  if (Section->SelfFlow) {
    Section->SelfFlow->ContentRect = r;
    Section->OuterRect = TRectF();
  }
  syncRun(Section);
}

}  // namespace

// --- TTableRow -------------------------------------------------------------------

float TTableRow::SpanHeight(int ARowSpan) const {
  const int i = ARowSpan - 2;
  return i >= 0 && i < int(fSpanHeights.size()) ? fSpanHeights[size_t(i)] : 0.0f;
}

void TTableRow::SetSpanHeight(int ARowSpan, float Value) {
  if (ARowSpan < 2) return;
  if (int(fSpanHeights.size()) < ARowSpan - 1) fSpanHeights.resize(size_t(ARowSpan - 1), 0.0f);
  fSpanHeights[size_t(ARowSpan - 2)] = Value;
}

bool TTableRow::CalcLayout() {
  fSpanHeights.clear();
  fCutByPage = false;
  bool result = true;
  if (DisplayOf(this) == dsNone) {
    InnerHeight = 0;
    return result;
  }
  if (!Table) return TElement::CalcLayout();
  if (!LayoutDepthLeft()) return result;
  TLayoutDepth depth;
  TTableElement& t = *Table;
  TTableColumns* cols = t.Columns.get();
  CalcSizeFlags(false);
  float cssHeight = 0;
  bool percent = false;
  const bool heightSet = SetHeightOf(this, cssHeight, &percent);
  cssHeight = FiniteOr0(cssHeight);
  ContentHeight = heightSet ? cssHeight : 0.0f;
  MaxTopBorder = MaxBottomBorder = 0;
  fPercentHeight = RelativeHeight();
  fFixedHeight = heightSet && !percent;
  const bool collapse = t.fBorderCollapse;
  float d = 0, tb = 0;
  if (collapse && hasBorders(&t)) {
    d = t.BorderRight;
    tb = t.BorderTop;
  }
  if (Row != 0) tb = 0;
  bool first = true;
  std::optional<TTableColumns::TLefts> lefts;
  if (cols) lefts.emplace(*cols);
  for (int k = 0; k < Count(); ++k) {
    THtNode* n = GetNode(k);
    if (!exactCell(n)) continue;
    auto* cell = static_cast<TTableCell*>(n);
    if (DisplayOf(cell) == dsNone) continue;
    float f = 0, g = 0, h = 0;
    if (hasBorders(cell)) {
      f = cell->BorderLeft;
      h = cell->BorderRight;
      if (first && collapse) g = hasBorders(&t) ? t.BorderLeft : 0.0f;
    }
    if (first) result = false;
    first = false;
    // The row stands inside the table's outer cell spacing, as a
    // browser's does; the column positions count from the table's edge.
    float left = (lefts ? lefts->Left(cell->Col, cell->ColSpan) : 0.0f) - float(t.HCellSpacing);
    float right = left + (cols ? cols->ColSpanWidth(cell->Col, cell->ColSpan) : 0.0f);
    if (collapse) {
      left -= (f + g) / 2;
      if (cell->Col + cell->ColSpan < t.ColCount) right += h / 2;
      else right += std::min(d, h);
    }
    const float top = collapse ? -(cell->BorderTop + tb) / 2 : 0.0f;
    MaxTopBorder = std::max(MaxTopBorder, cell->BorderTop);
    const float v = LayOutCell(cell, left, right, top, f, h, result);
    const int span = cell->GetRowSpan();
    if (span >= 2) {
      SetSpanHeight(span, std::max(SpanHeight(span), v));
    } else {
      ContentHeight = std::max(ContentHeight, v);
      MaxBottomBorder = std::max(MaxBottomBorder, cell->BorderBottom);
      if (cell->SizeFlags & (sfHeightFixed | sfHeightDefinite)) {
        float ch = 0;
        if (SetHeightOf(cell, ch)) {
          fFixedHeight = true;
          fPercentHeight = !(cell->SizeFlags & sfHeightFixed);
        }
      }
    }
    // The white space that follows a cell takes no room in the row.
    if (THtLineBlock* run = cell->LineBlocks.First())
      for (THtLineBlock* b = run->NextBlock(); b && b->Has(trfSpace); b = b->NextBlock()) b->Flags.Include(trfHidden);
  }
  float h = heightSet ? std::max(cssHeight, ContentHeight) : ContentHeight;
  h = std::max(MinHeight(), std::min(h, std::max(ContentHeight, MaxHeight())));
  if (GetUserHeight() != 0) h = std::max(h, float(GetUserHeight()));
  InnerHeight = FiniteOr0(h);
  InnerWidth = std::max(0.0f, t.InnerWidth - 2 * float(t.HCellSpacing));
  OuterRect.Right = OuterRect.Left + InnerWidth;
  OuterRect.Bottom = OuterRect.Top + InnerHeight;
  CalcRects();
  if (SelfFlow) {
    // The row's cells stand side by side, placed by the table: no line
    // of the flow holds text.
    if (SelfFlow->FLines.empty()) SelfFlow->FLines.resize(1);
    SelfFlow->FLines[0].IsBlock = true;
    SelfFlow->FirstBlocktoPrint = SelfFlow->FirstBlock;
  }
  return result;
}

float TTableRow::LayOutCell(TTableCell* Cell, float Left, float Right, float Top, float F, float H, bool& Result) {
  moveTo(Cell, Left, Top);
  Cell->OuterRect.Right = std::max(Left, Right);
  Cell->InnerWidth = std::max(0.0f, Right - Left - Cell->InnerDeltaX() - F - H);
  Cell->SizeFlags |= sfWidthDefinite;
  Cell->InnerHeight = 0;
  Cell->OuterRect.Bottom = Cell->OuterRect.Top + Cell->InnerDeltaY() + Cell->OuterDeltaY();
  syncRun(Cell);
  if (Cell->CalcLayout()) Result = true;
  syncRun(Cell);
  float bt = Cell->BorderTop, bb = Cell->BorderBottom;
  if (Table && Table->fBorderCollapse) {
    bt /= 2;
    bb /= 2;
  }
  Cell->fNeededHeight = FiniteOr0(Cell->InnerHeight + Cell->InnerDeltaY() + bt + bb);
  return Cell->fNeededHeight;
}

void TTableRow::UpdateHeight(float NewHeight) {
  OuterRect.Bottom = OuterRect.Top + NewHeight;
  CalcRects();
  syncRun(this);
  if (!SelfFlow || !Table) return;
  TTableElement& t = *Table;
  const bool collapse = t.fBorderCollapse;
  float bb = 0, a = 0;
  if (collapse && hasBorders(&t)) {
    bb = t.BorderBottom;
    a = t.BorderTop + MaxTopBorder;
  }
  if (Row != 0) a = 0;
  const bool paged = Document && Document->Paged;
  const int lastLaid = paged ? t.fLastBodyRow : t.RowCount - 1;
  float tallest = 0;
  for (int k = 0; k < Count(); ++k) {
    THtNode* node = GetNode(k);
    if (!exactCell(node)) continue;
    auto* c = static_cast<TTableCell*>(node);
    if (DisplayOf(c) != dsTableCell) continue;
    const int n = c->GetRowSpan();
    int count = n;
    if (paged) count = std::max(1, std::min(n, lastLaid - Row + 1));
    c->fPageCut = paged && count < n;
    for (int i = Row; paged && i < Row + count && i < t.RowCount; ++i)
      if (const TTableRow* r = t.Row(i); r && r->fCutByPage) c->fPageCut = true;
    float bottom = t.RowsHeight(Row, count);
    float top = 0;
    if (collapse) {
      top = -(c->BorderTop + a) / 2;
      if (Row + n >= t.RowCount) bottom += (c->BorderBottom + bb) / 2;
      else if (paged && Row == lastLaid) bottom += std::min(bb, c->BorderBottom) / 2;
      else bottom += c->BorderBottom / 2;
    }
    moveTo(c, c->OuterRect.Left, top);
    c->OuterRect.Bottom = std::max(top, bottom);
    c->UpdateVAlign();  // works the inner box out from the new outer one first
    if (c->SelfFlow) c->SelfFlow->ContentRect = TRectF(0, 0, c->CalcWidth(), c->CalcHeight());
    syncRun(c);
    if (n > 1) tallest = std::max(tallest, c->OuterRect.Bottom);
  }
  SelfFlow->ContentRect = TRectF(0, 0, CalcWidth(), std::max(CalcHeight(), tallest));
}

TRectF TTableRow::SpanRect() const {
  TRectF r = BorderRect();
  if (Table && MaxRowSpan() > 1) {
    const int last = std::min(Table->RowCount, Row + MaxRowSpan()) - 1;
    if (TTableRow* l = last >= 0 && last < Table->RowCount ? Table->Row(last) : nullptr)
      r.Bottom = std::max(r.Bottom, l->BorderRect().Bottom);
  }
  return r;
}

bool TTableRow::CanResizeAt(float X, float Y, float Left, float Top) const {
  if (std::fabs(Y - (Top + OuterRect.Bottom)) >= 5) return true;
  const float x = X - Left;
  const TRectF box = BorderRect();
  if (x < box.Left || x > box.Right) return true;
  for (int k = 0; k < Count(); ++k) {
    auto* c = dynamic_cast<TTableCell*>(GetNode(k));
    if (!c) continue;
    const TRectF cb = c->BorderRect();
    if (x >= cb.Left && x <= cb.Right) return c->GetRowSpan() < 2;
  }
  return true;
}

bool TTableRow::InternalHitTest(float X, float Y, float Left, float Top, bool SelfOnly, bool Outside) {
  (void)Outside;
  if (HasFlag(efHSizeTracking) || HasFlag(efVSizeTracking)) return true;
  if (DisplayOf(this) == dsNone) return false;
  TRectF r = OuterRect;
  if (Table && MaxRowSpan() > 1) {
    const int last = std::min(Table->RowCount, Row + MaxRowSpan()) - 1;
    if (TTableRow* l = last >= 0 && last < Table->RowCount ? Table->Row(last) : nullptr)
      r.Bottom = std::max(r.Bottom, l->OuterRect.Bottom);
  }
  const float x = X - Left, y = Y - Top;
  if (SelfOnly || !(x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)) return false;
  for (int k = 0; k < Count(); ++k) {
    TElement* c = AsElement(GetNode(k));
    if (c && !c->IsText() && c->HitTest(X, Y, false, false)) return true;
  }
  return false;
}

// --- TTableCell: content kept between layouts ------------------------------------------

// A window resized lays every cell out at a new width, and a cell's text
// runs do not depend on it: they are built again only when something that
// building reads has changed (any style or child list in the document, the
// text, the canvas and its scale, the cell's width limits) or when the line
// pass left them otherwise than built (a line broken, a run split, spaces
// stretched, a tab stop or a soft hyphen placed).

TTableCell::~TTableCell() = default;

namespace {

float surfaceScaleOf(const THtDocument* D) { return D && D->Surface ? D->Surface->CurrentScale() : 1.0f; }

}  // namespace

bool TTableCell::plainTextContent() const {
  // Only a cell its row places: any other is laid out as a block, at a
  // width its content's widths decide.
  const TTableRow* row = parentRow();
  if (ClassRefOf() != &TTableCell::ClassType || DisplayOf(this) != dsTableCell || !row || !row->Table ||
      DisplayOf(row) != dsTableRow || Before || After || !Document || Document->Paged)
    return false;
  const THtNodeList* l = ChildNodeList();
  if (!l || l->Count() == 0) return false;
  for (int i = 0; i < l->Count(); ++i) {
    const THtNode* n = static_cast<const THtNode*>(l->List()[i]);
    if (n->ClassRefOf() != &TTextElement::ClassType) return false;
    const auto* t = static_cast<const TTextElement*>(n);
    if (t->HasFlag(efLineBreak) || t->HasFlag(efDestroying) || !t->HasTextFlag(tfTextPrepared) ||
        t->HasTextFlag(tfRelativeFont) || t->HasTextFlag(tfFontChanged))
      return false;
  }
  return true;
}

void TTableCell::ContentBuilt(float AMinWidth, float AMaxWidth) {
  if (!SelfFlow || !plainTextContent()) {
    fBuilt.reset();
    return;
  }
  if (!fBuilt) fBuilt = std::make_unique<TBuiltContent>();
  TBuiltContent& b = *fBuilt;
  b.Flow = SelfFlow->BuiltState();
  b.Style = StyleChangeStamp();
  b.Lists = ChildListChangeStamp();
  b.Canvas = Document->CanvasClass;
  b.Scale = surfaceScaleOf(Document);
  b.MinWidth = AMinWidth;
  b.MaxWidth = AMaxWidth;
  b.Reusable = false;
  b.JustBuilt = true;
  b.LaidOut.Valid = false;  // fresh runs: no line pass has laid them out
  b.TakenBack = false;
}

bool TTableCell::TakeBackBuiltContent() {
  if (!fBuilt || !fBuilt->Reusable) return false;
  TBuiltContent& b = *fBuilt;
  b.Reusable = false;  // until the line pass over the kept runs shows them so again
  if (b.Style != StyleChangeStamp() || b.Lists != ChildListChangeStamp() || !plainTextContent() ||
      b.Canvas != Document->CanvasClass || b.Scale != surfaceScaleOf(Document) || b.MinWidth != MinWidth() ||
      b.MaxWidth != MaxWidth())
    return false;
  b.JustBuilt = b.TakenBack = SelfFlow->ResetToBuilt(b.Flow);
  return b.JustBuilt;
}

float TTableCell::offeredWidth() const {
  // As the shrink-to-fit width of a cell without a width of its own takes
  // it: its row's width, less the floats' room and its own edges.
  return Container->InnerWidth - FloatRoomCut(this) - (InnerDeltaX() + OuterDeltaX());
}

bool TTableCell::recordBuiltBox() {
  if (!fBuilt) return false;
  TBuiltContent::TBuiltBox& r = fBuilt->Box;
  r.Valid = false;
  if (!fBuilt->JustBuilt || !fBuilt->TakenBack) return false;
  // Only a build that took the content back, so that the sizes worked out
  // before the content was there saw its widths, as the next one will; and
  // only a box built as a placed cell, whose width and height its own
  // limits, edges and content and its row's size facts and height decide:
  // no width, position, float, writing mode or scroll bars of its own, no
  // edge taken as a share of another box.
  const IElementStyleFacts* st = Style();
  const TElementStyle* es = ElementStyleOf(this);
  const TStyledHTMLNode* c = Container;
  if (!st || !es || !c || c == this || !SelfFlow || KeepsLayout() || Before || After ||
      LineBlocks.Count() == 0 || DisplayOf(this) != dsTableCell || HasFlag(efVertical) || IsFloated(this) ||
      IsFlexItem() || GetUserWidth() != 0 || GetUserHeight() != 0 || es->IsSet(cspWidth) ||
      (st->Position() != epStatic && st->Position() != epRelative) || st->OverflowX() != eoVisible ||
      st->OverflowY() != eoVisible || st->RelativeGroupInline(IElementStyleFacts::TEdgeGroup::Padding) ||
      st->RelativeGroupInline(IElementStyleFacts::TEdgeGroup::Border) ||
      st->RelativeGroupInline(IElementStyleFacts::TEdgeGroup::Margin) || es->IsSet(cspHeight) ||
      es->IsSet(cspMinHeight))
    return false;
  r.Container = c;
  r.ContainerFlags = c->SizeFlags;
  r.ContainerHeight = c->InnerHeight;
  r.DeltaX = InnerDeltaX() + OuterDeltaX();
  r.DeltaY = InnerDeltaY() + OuterDeltaY();
  r.PaddingsX = FPaddingLeft + FPaddingRight;
  r.PaddingsY = PaddingTop + PaddingBottom;
  r.MinContent = MinContentWidth();
  r.MaxContent = MaxContentWidth();
  r.MinHeight = MinHeight();
  r.MaxHeight = MaxHeight();
  r.Saturated = r.MinContent == r.MaxContent || offeredWidth() >= std::max(r.MinContent, r.MaxContent);
  r.SizeFlags = SizeFlags;
  r.InnerWidth = InnerWidth;
  r.InnerHeight = InnerHeight;
  const THtLineBlock* run = LineBlocks.First();
  r.RunWidth = run->LogicalWidth;
  r.RunHeight = run->LogicalHeight;
  r.VAlign = run->VAlign;
  r.Valid = r.Saturated;
  return true;
}

bool TTableCell::rebuildBoxAsBuilt(TFlow* Flow) {
  if (!fBuilt || !fBuilt->Box.Valid || HasFlag(efDestroying) || !Document) return false;
  TBuiltContent::TBuiltBox& r = fBuilt->Box;
  r.Valid = false;  // recorded again after a build that does not come here
  const TStyledHTMLNode* c = Container;
  if (c != r.Container || c->SizeFlags != r.ContainerFlags || c->InnerHeight != r.ContainerHeight ||
      DisplayOf(this) != dsTableCell || GetUserWidth() != 0 || GetUserHeight() != 0 || !LayoutDepthLeft())
    return false;
  // A cell takes no margins; a build takes them (none) before it reads
  // its edges.
  TakeStyleMargins();
  const float idx = InnerDeltaX(), odx = OuterDeltaX(), idy = InnerDeltaY(), ody = OuterDeltaY();
  const float hd = idx + odx, vd = idy + ody;
  if (hd != r.DeltaX || vd != r.DeltaY || FPaddingLeft + FPaddingRight != r.PaddingsX ||
      PaddingTop + PaddingBottom != r.PaddingsY || MinHeight() != r.MinHeight || MaxHeight() != r.MaxHeight ||
      (r.MinContent != r.MaxContent && offeredWidth() < std::max(r.MinContent, r.MaxContent)))
    return false;
  // Cells never keep their layout whole; the decision is made as a build
  // makes it.
  DecideKeepLayout();
  if (KeepsLayout() || !TakeBackBuiltContent()) return false;
  // The content taken back answers the widths it answered then (else the
  // build that follows builds it afresh).
  if (MinContentWidth() != r.MinContent || MaxContentWidth() != r.MaxContent) return false;
  // What box building leaves, step by step, with the sizes it worked out
  // from the same inputs.
  SizeFlags = r.SizeFlags;
  ContentWidth = 0;
  ContentHeight = 0;
  TLayoutDepth depth;
  if (TBlockFloats* floats = FloatMapIfAny()) floats->Reset();
  InnerWidth = r.InnerWidth;
  InnerHeight = r.InnerHeight;
  OuterRect.Bottom = OuterRect.Top + InnerHeight + vd;
  NoteChildrenPrepared(ChildNodeList(), true);
  OuterRect.Right = OuterRect.Left + InnerWidth + hd;
  THtLineBlock* run = SetUpBlockRun(*this, dsTableCell, r.VAlign);
  if (LayoutMemoRead().Built) LayoutMemo().Built = false;
  if (Flow) Flow->AddBlock(run);
  ExcludeFlag(efSpellChecked);
  // The room offered now exceeds the content's widths as it did then.
  r.Valid = true;
  return true;
}

void TTableCell::CalcBoxes(TFlow* Flow) {
  // A cell built afresh (every cell of a first layout) records nothing.
  bool asBuilt = fBuilt && fBuilt->Box.Valid && rebuildBoxAsBuilt(Flow);
  if (!asBuilt) {
    TElement::CalcBoxes(Flow);
    asBuilt = fBuilt && recordBuiltBox();
  }
  // The table keeps its measure of the cells while each answers as then;
  // only cells of its listed rows count, as only they are measured.
  if (asBuilt)
    if (TTableRow* row = parentRow(); row && row->Table && row->Table->fBuildingBoxes && row->Table->Body &&
                                      row->Row >= 0 && row->Row < row->Table->HeaderCount() + row->Table->BodyCount() &&
                                      row->Table->Row(row->Row) == row)
      ++row->Table->fCellsAsBuilt;
}

bool TTableCell::laidOutAsBuilt() const {
  const TFlow* f = SelfFlow.get();
  if (!f || f->IndentIsPercent || f->FOwnerAlign == thJustify || !Document || Document->Paged) return false;
  for (const THtLineBlock* r = f->FirstBlock; r; r = r->NextBlock()) {
    if (r->Line != 0 || r->Has(trfTab) || r->Has(trfLineBreak) || r->Has(trfHyphen) || !r->E || !r->E->IsText() ||
        r->E->Parent() != this)
      return false;
    const String& text = static_cast<const TTextElement*>(r->E)->DisplayText;
    if (r->Start >= 1 && size_t(r->Start) <= text.size() && text[size_t(r->Start - 1)] == 0xAD) return false;
    if (r == f->LastBlock) break;
  }
  return true;
}

void TTableCell::takeLayoutInputs(TBuiltContent::TLaidOut& L) const {
  L.Inputs = layoutInputs();
  // A cell's container is the table's: its width is no input of the
  // cell's lines, which the cell's own width, edges and limits are.
  L.Inputs.ContainerWidth = 0;
  L.InnerWidth = InnerWidth;
  L.InnerHeight = InnerHeight;
  L.Width = OuterRect.Right - OuterRect.Left;
  L.Height = OuterRect.Bottom - OuterRect.Top;
  L.DeltaX = InnerDeltaX();
  L.DeltaY = InnerDeltaY();
  L.SizeFlags = SizeFlags;
}

bool TTableCell::keepLaidOutLines() {
  TBuiltContent& b = *fBuilt;
  const TBuiltContent::TLaidOut& was = b.LaidOut;
  if (!was.Valid) return false;
  // What takeLayoutInputs records, compared where it stands: a record made
  // for the comparison would clear its lines and pass end for every cell.
  TLayoutInputs in = layoutInputs();
  in.ContainerWidth = 0;
  if (!(in == was.Inputs) || InnerWidth != was.InnerWidth || InnerHeight != was.InnerHeight ||
      OuterRect.Right - OuterRect.Left != was.Width || OuterRect.Bottom - OuterRect.Top != was.Height ||
      InnerDeltaX() != was.DeltaX || InnerDeltaY() != was.DeltaY || SizeFlags != was.SizeFlags)
    return false;
  // The runs stand where that pass put them (taking them back left them
  // untouched); the cell and its flow take back what it left.
  ExcludeFlag(efVMProcessed);
  SizeFlags = was.FlagsAfter;
  InnerHeight = was.InnerHeightAfter;
  ContentWidth = was.ContentWidth;
  ContentHeight = was.ContentHeight;
  OuterRect.Bottom = OuterRect.Top + was.HeightAfter;
  CalcRects();
  VDelta = was.VDelta;
  TFlow& f = *SelfFlow;
  f.FLines.assign(was.Lines, was.Lines + was.LineCount);
  f.PutPassEnd(was.End);
  f.FirstBlocktoPrint = was.FirstToPrint;
  f.LastBlocktoPrint = was.LastToPrint;
  f.FirstNonPrintedBlock = was.FirstNonPrinted;
  if (THtLineBlock* run = LineBlocks.First()) {
    run->LogicalWidth = was.RunWidth;
    run->LogicalHeight = was.RunHeight;
    run->Ascent = was.Ascent;
  }
  // The layout memo still holds what the content reached, which the table
  // adds again where the cell stands once its rows are placed.
  ClearLayoutMark();
  return true;
}

void TTableCell::UpdateVAlign() {
  TElement::UpdateVAlign();
  if (fPageCut) VDelta = 0;
}

bool TTableCell::CalcLayout() {
  // Until the table places the row, only the cell's own content tells
  // whether the page cuts it.
  fPageCut = false;
  // Taken back this pass, unchanged since a pass that left the runs as
  // built, and given what that pass was given: a relayout of a table at a
  // new width whose columns keep their widths.
  if (fBuilt && fBuilt->JustBuilt && fBuilt->LaidOut.Valid && keepLaidOutLines()) {
    fBuilt->JustBuilt = false;
    fBuilt->Reusable = true;
    return fBuilt->LaidOut.Result;
  }
  const bool record = fBuilt && fBuilt->JustBuilt && fBuilt->TakenBack;
  TBuiltContent::TLaidOut in;
  if (record) takeLayoutInputs(in);
  const bool result = TElement::CalcLayout();
  if (fBuilt) {
    fBuilt->Reusable = fBuilt->JustBuilt && laidOutAsBuilt();
    fBuilt->JustBuilt = false;
    TBuiltContent::TLaidOut& l = fBuilt->LaidOut;
    l.Valid = false;
    if (!record) return result;
    l = in;
    const TElementStyle* st = ElementStyleOf(this);
    // Only a pass that left nothing outside the cell: no scroll bars, no
    // content below its box, which the pass would list.
    l.Valid = fBuilt->Reusable && SelfFlow && st && st->OverflowX() == eoVisible && st->OverflowY() == eoVisible &&
              VDelta >= 0 && SelfFlow->ContentRect.Bottom <= CalcHeight();
    l.Result = result;
    l.FlagsAfter = SizeFlags;
    l.HeightAfter = OuterRect.Bottom - OuterRect.Top;
    l.InnerHeightAfter = InnerHeight;
    l.ContentWidth = ContentWidth;
    l.ContentHeight = ContentHeight;
    l.VDelta = VDelta;
    if (const THtLineBlock* run = LineBlocks.First()) {
      l.RunWidth = run->LogicalWidth;
      l.RunHeight = run->LogicalHeight;
      l.Ascent = run->Ascent;
    }
    if (const TFlow* f = SelfFlow.get()) {
      // The next pass's preparation drops hidden runs from the chain's end,
      // which the lines kept may name: only a chain ending in a shown run.
      if (f->FLines.size() > std::size(l.Lines) || (f->LastBlock && f->LastBlock->Hidden())) l.Valid = false;
      l.LineCount = int(std::min(f->FLines.size(), std::size(l.Lines)));
      std::copy(f->FLines.begin(), f->FLines.begin() + l.LineCount, l.Lines);
      l.End = f->TakePassEnd();
      l.FirstToPrint = f->FirstBlocktoPrint;
      l.LastToPrint = f->LastBlocktoPrint;
      l.FirstNonPrinted = f->FirstNonPrintedBlock;
    }
  }
  return result;
}

// --- TTableElement ----------------------------------------------------------------

bool TTableElement::InternalHitTest(float X, float Y, float Left, float Top, bool SelfOnly, bool Outside) {
  (void)SelfOnly;
  const TElementStyle* st = ElementStyleOf(this);
  if (!st || st->fDisplay == dsNone) return false;
  const TElementPosition pos = st->fPosition;
  if (Outside && pos != epAbsolute && pos != epFixed && pos != epRunning) return false;
  const TRectF b = BorderRect();
  const float x = X - Left, y = Y - Top;
  return x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom;
}

THtLineBlock* TTableElement::GetNearestLineBlockAt(float X, float Y) {
  const float y = Y - RealTop() - OuterRect.Top - TopDelta();
  for (int i = 0; i < RowCount; ++i)
    if (TTableRow* r = Row(i); r && r->OuterRect.Top <= y && y <= r->OuterRect.Bottom)
      return r->GetNearestLineBlockAt(X, Y);
  return TElement::GetNearestLineBlockAt(X, Y);
}

bool TTableElement::BeforeOwnLayout() {
  const bool children = TElement::BeforeOwnLayout();
  fFirstBodyRow = 0;
  fPrevLastBodyRow = -1;
  fFirstHeaderRow = 0;
  fPrevLastHeaderRow = -1;
  fLastHeaderRow = 0;
  HeaderRepeat = true;
  fHeadGoesOn = false;
  return children;
}

float TTableElement::RowsHeight(int First, int Count) const {
  const int end = std::min(RowCount, First + Count);
  if (end <= First) return 0;
  float s = 0;
  for (int i = std::max(0, First); i < end; ++i)
    if (TTableRow* r = Row(i)) s += rowHeight(r) + float(VCellSpacing);
  return s - float(VCellSpacing);
}

int TTableElement::HeaderHeight() const {
  if (HeaderCount() == 0) return 0;
  auto* f = static_cast<TElement*>(Header->Get(0));
  auto* l = static_cast<TElement*>(Header->Get(HeaderCount() - 1));
  const int h = int(std::nearbyint(l->OuterRect.Bottom - f->OuterRect.Top));
  return fBorderCollapse ? h - 1 : h;
}

void TTableElement::DistributeSpanHeights(int Index) {
  TTableRow* r0 = Index >= 0 && Index < RowCount ? Row(Index) : nullptr;
  if (!r0 || r0->MaxRowSpan() < 2 || r0->MaxSpanHeight() <= rowHeight(r0)) return;
  const bool paged = Document && Document->Paged;
  for (size_t k = 0; k < r0->fSpanHeights.size(); ++k) {
    const float need = r0->fSpanHeights[k];
    if (need == 0) continue;
    const int last = std::min(RowCount - 1, Index + int(k) + 1);
    float S = 0;
    for (int i = Index; i <= last; ++i)
      if (TTableRow* r = Row(i)) S += rowHeight(r) + float(VCellSpacing);
    float extra = need - S;
    if (extra <= 0) continue;
    // On paper the rows took what spans ending on the page need as they
    // were laid out (growForSpansEndingAt); a span running on past the
    // page is cut there, and growing the rows above moved them down past
    // where their lines were cut.
    if (paged) continue;
    const float share = std::nearbyint(extra / float(last - Index + 1));
    for (int i = Index; i <= last && extra > 0; ++i) {
      TTableRow* r = Row(i);
      if (!r) continue;
      const float grow = std::nearbyint(std::min(extra, share));
      extra -= share;
      r->OuterRect.Bottom += grow;
      r->InnerHeight += grow;
    }
  }
}

// On paper a row is laid out where it stands, and its cells' lines cut at
// the page end there: the height a cell spanning rows needs beyond theirs
// goes to the row it ends in as soon as that row is laid out, so that no
// row already laid out moves down afterwards (shared out over the rows
// once the page's rows were laid out, it moved the rows below the first
// one down, their lines past the page end).
void TTableElement::growForSpansEndingAt(int Last, int First) {
  TTableRow* last = Last >= 0 && Last < RowCount ? Row(Last) : nullptr;
  if (!last) return;
  for (int i = Last - 1; i >= First; --i) {
    const TTableRow* r = Row(i);
    if (!r || r->MaxRowSpan() < Last - i + 1) continue;
    const float need = r->SpanHeight(Last - i + 1);
    if (need == 0) continue;
    float S = 0;
    for (int j = i; j <= Last; ++j)
      if (const TTableRow* q = Row(j)) S += rowHeight(q) + float(VCellSpacing);
    const float grow = std::ceil(need - S);
    if (!(grow > 0)) continue;
    last->OuterRect.Bottom += grow;
    last->InnerHeight += grow;
  }
}

void TTableElement::GrowRows(int First, int Last, float X) {
  int free = 0;
  for (int i = First; i <= Last; ++i)
    if (TTableRow* r = Row(i); r && !r->fFixedHeight) ++free;
  const bool all = free == 0;
  const int n = all ? Last - First + 1 : free;
  if (n <= 0) return;
  const float each = X / float(n);
  float rest = X;
  for (int i = First; i <= Last && rest >= 0; ++i) {
    TTableRow* r = Row(i);
    if (!r || (!all && r->fFixedHeight)) continue;
    const float g = std::min(rest, each);
    r->OuterRect.Bottom += g;
    r->InnerHeight += g;
    rest -= each;
  }
}

void TTableElement::ShrinkRows(int First, int Last, float X) {
  float H = 0;
  bool any = false;
  for (int i = First; i <= Last; ++i)
    if (TTableRow* r = Row(i); r && r->fFixedHeight && r->fPercentHeight) {
      H += rowHeight(r);
      any = true;
    }
  if (!any) return;
  for (int i = First; i <= Last; ++i)
    if (TTableRow* r = Row(i); r && r->fFixedHeight && r->fPercentHeight) {
      const float h = rowHeight(r) * (H - std::min(X, H)) / std::max(H, 1.0f);
      r->OuterRect.Bottom = r->OuterRect.Top + h;
      r->InnerHeight = h;
    }
}

bool TTableElement::KeepRowTogether(int Index) const {
  TTableRow* r = Index >= 0 && Index < RowCount ? Row(Index) : nullptr;
  if (!r || !Document) return false;
  const float h = rowHeight(r);
  if (h > Document->PageBottom()) return false;
  const TElementStyle* st = ElementStyleOf(r);
  return (st && st->PageBreakInside() == pbAvoid) || h < Document->PageHeightPixels / 10;
}

// A row cut at the page end by Room continues on the next page, as paper
// cuts it: its cells taller than the room show the rest of their height
// there, and the table is not done. Without it the rest of a row taller
// than the page, and all that followed the table, was never printed. The
// cells the room holds whole have shown all their height (Room may be the
// row's whole height, for a row whose content goes on).
bool TTableElement::sliceRow(TTableRow* R, float Room) {
  THtDocument* doc = Document;
  if (!doc || !(Room >= 1)) return false;
  bool cut = false;
  for (int k = 0; k < R->Count(); ++k) {
    THtNode* n = R->GetNode(k);
    if (!exactCell(n)) continue;
    auto* cell = static_cast<TTableCell*>(n);
    if (DisplayOf(cell) == dsNone) continue;
    const float top = cell->OuterRect.Top - R->OuterRect.Top + cell->BorderTop + cell->PaddingTop;
    const float shown = Room - top;
    if (!(shown >= 1)) continue;
    if (cell->InnerHeight <= shown + 0.5f) {
      // Shown whole: if the row goes on, the cell's rest holds only what
      // its content has left. Its set height, taken again on every page
      // the row went on to, made each as tall, and a last page for the
      // table's bottom spacing printed nothing.
      doc->SetSliced(cell, cell->InnerHeight, cell->InnerHeight);
      continue;
    }
    doc->SetSliced(cell, shown, cell->InnerHeight);
    cell->SetFlag(efCompletelyDrawn, false, true, false);
    doc->NoteGoesOn(cell, true);
    cut = true;
  }
  // The cut row is what this page shows: the page holds content, so paging
  // goes on to the rest.
  if (cut) doc->FPagingBreak = true;
  return cut;
}

// The first cell spacing (half the first row's top border when borders
// collapse) above the rows. A table going on from an earlier page without
// its head leaves it there, as any box going on leaves its top edges (a
// browser prints it so): taken again on every page, the spacings of tables
// nested in each other's cells added up past a short page's end, and the
// innermost line was never printed. A head repeated there stands below it.
float TTableElement::firstRowEdge() const {
  if (Document && Document->Paged && Document->FPaging && StartPage != -1 && StartPage != Document->Page &&
      !(HeaderRepeat && HeaderCount() > 0))
    return 0;
  return !fBorderCollapse ? float(VCellSpacing) : RowCount > 0 && Row(0) ? Row(0)->MaxTopBorder / 2 : 0.0f;
}

bool TTableElement::pagedRows(float Caption, bool PlacedBefore) {
  THtDocument& doc = *Document;
  const float pageBottom = doc.PageBottom();
  const float pageH = doc.PageHeightPixels;
  const bool F = InFixedContainer();
  const bool placed = doc.FPagingBreak;
  const float bb = hasBorders(this) ? BorderBottom : 0.0f;
  const float L = SurfaceTop() + InnerRect().Top;
  const int h = HeaderCount(), nb = BodyCount();
  auto incomplete = [&] { return !HasFlag(efCompletelyDrawn); };
  auto avoids = [](const TElement* E) {
    const TElementStyle* st = ElementStyleOf(E);
    return st && st->PageBreakInside() == pbAvoid;
  };
  const bool begins = StartPage == -1 || StartPage == doc.Page;
  // The room the next body row needs below the head: its whole height
  // when it is kept whole, else its first line (cut above that, it shows
  // nothing, and its first line stands past the page end). A row last laid
  // out past a page end may hold none of its content there: its cells'
  // content height, and a line of their font, tell more.
  auto nextRowNeed = [&] {
    TTableRow* next = Row(h + fFirstBodyRow);
    if (!next) return 1.0f;
    float whole = rowHeight(next), line = 0, fontLine = 0;
    for (int k = 0; k < next->Count(); ++k)
      if (exactCell(next->GetNode(k))) {
        auto* cell = static_cast<TTableCell*>(next->GetNode(k));
        if (DisplayOf(cell) == dsNone) continue;
        whole = std::max(whole, cell->InnerHeight + cell->InnerDeltaY() + cell->OuterDeltaY());
        const float top = cell->OuterRect.Top + cell->BorderTop + cell->PaddingTop;  // from the row's top
        if (const float b = firstLineBottom(*cell); b > 0) line = std::max(line, top + b);
        fontLine = std::max(fontLine, top + FontSizePxOf(cell) * 1.15f + cell->PaddingBottom + cell->BorderBottom);
      }
    if (KeepRowTogether(h + fFirstBodyRow)) return std::max(whole, fontLine);
    return std::max({1.0f, fontLine, line > 0 ? std::min(whole, line) : 0.0f});
  };
  // Repeated where the table goes on, the head must leave room for the
  // next body row: else that row, and every one after it, would never
  // reach the paper.
  if (HeaderRepeat && h > 0 && !begins && fFirstHeaderRow == 0 && !fHeadGoesOn && !F && fFirstBodyRow < nb &&
      L + Caption + firstRowEdge() + fHeadHeight + nextRowNeed() + bb > pageBottom)
    HeaderRepeat = false;
  // Rows are laid out where the placement after puts them: below the
  // caption and the first cell spacing (half the first row's top border
  // when borders collapse), each below the one before and its spacing.
  // Laid out higher, a cell's lines were cut at the page end for a place
  // above where they are drawn, and stood past it.
  const float firstEdge = firstRowEdge();
  const float top = Caption + firstEdge;
  float y = top;
  auto below = [&](int Rows) {
    float at = top;
    for (int i = 0; i < Rows && i < RowCount; ++i)
      if (TTableRow* r = Row(i)) at += rowHeight(r) + float(VCellSpacing);
    return at;
  };
  // A row passing the page end ends there; true when a cell goes on.
  auto cutAtPageEnd = [&](TTableRow* r) {
    r->fCutByPage = true;
    r->OuterRect.Bottom = std::min(r->OuterRect.Bottom, pageBottom - L);
    if (!fBorderCollapse) r->OuterRect.Bottom -= bb;
    r->OuterRect.Bottom = std::max(r->OuterRect.Bottom, r->OuterRect.Top);
    return sliceRow(r, r->OuterRect.Bottom - r->OuterRect.Top);
  };
  HeaderFit = true;
  fLastRowComplete = true;
  fLastBodyRow = std::max(fFirstBodyRow, 0);
  fHeaderComplete = true;
  fLastHeaderRow = std::max(fLastHeaderRow, 0);
  // A head row cut at the page end: the head shows what fits of it, and
  // the body rows wait for the rest (see fHeadGoesOn).
  bool headCut = false;
  if (HeaderRepeat && h > 0) {
    // A head row going on stands at the top, the rows before it printed.
    if (fHeadGoesOn) fLastHeaderRow = fFirstHeaderRow;
    y = fHeadGoesOn ? top : below(fLastHeaderRow);
    const int firstHeader = fLastHeaderRow;
    for (int k = fLastHeaderRow; k < h; ++k) {
      TTableRow* r = Row(k);
      if (!r) continue;
      // Made ready afresh to repeat, but not the rest of a cut row.
      if (fFirstHeaderRow == 0 && !(fHeadGoesOn && k == firstHeader)) r->BeforeCalcLayout();
      moveTo(r, float(HCellSpacing), y);
      // Every row counts as laid out: a cut of its content at the page end
      // shows as the table's loss of efCompletelyDrawn.
      r->CalcLayout();
      growForSpansEndingAt(k, firstHeader);
      const bool answer = true;
      const float rh = rowHeight(r);
      if (answer && incomplete() && !F) {
        r->fCutByPage = true;
        if (KeepRowTogether(k) && placed && (pageBottom - pageH / 6 <= L + y || avoids(r))) {
          --fLastHeaderRow;
        } else if (!placed || rh > pageBottom) {
          // No page holds the row whole below what stands before it (the
          // page holds nothing else, or the row is taller than a page):
          // it shows what fits and goes on on the next page, as a body row
          // does. Put off, it was put off from every page, and nothing of
          // the table, nor what follows it, was ever printed.
          cutAtPageEnd(r);
          fLastHeaderRow = k;
          fHeaderComplete = false;
          headCut = true;
        } else {
          if (fLastHeaderRow < h - 1) ++fLastHeaderRow;
          fHeaderComplete = false;
        }
        break;
      }
      if (!answer && incomplete() && !F) {
        fHeaderComplete = false;
        break;
      }
      if (!answer && fLastHeaderRow == fFirstHeaderRow) ++fFirstHeaderRow;
      if (!F) {
        if (KeepRowTogether(k) && L + y + rh + bb > pageBottom) break;
        if (L + y + rh + bb > pageBottom) {
          r->OuterRect.Bottom = std::min(r->OuterRect.Bottom, pageBottom - L - bb);
          r->fCutByPage = true;
          if (fLastHeaderRow < h - 1) ++fLastHeaderRow;
          break;
        }
      }
      fLastHeaderRow = k;
      y += rh + float(VCellSpacing);
    }
    // The head's whole height, where the table begins: a row the page end
    // cut there is as tall as its cells' content.
    if (begins) {
      fHeadHeight = 0;
      for (int k = 0; k < h; ++k) {
        TTableRow* r = Row(k);
        if (!r) continue;
        float rh = rowHeight(r);
        for (int i = 0; i < r->Count(); ++i)
          if (exactCell(r->GetNode(i))) {
            auto* cell = static_cast<TTableCell*>(r->GetNode(i));
            if (DisplayOf(cell) != dsNone) rh = std::max(rh, cell->InnerHeight + cell->InnerDeltaY() + cell->OuterDeltaY());
          }
        fHeadHeight += rh + float(VCellSpacing);
      }
    }
    // A head that had to be cut can stand whole on no page: it leaves no
    // room for a row below it where it would repeat.
    if (headCut) fHeadHeight = std::max(fHeadHeight, pageBottom);
    for (int i = fFirstHeaderRow; i <= std::min(h - 1, fLastHeaderRow); ++i) DistributeSpanHeights(i);
  }
  // A repeated head is no content the body rows' lines must fit after: on
  // a page holding only the head, the first line of the rows is placed
  // whatever room it finds, as at the top of a page without the head.
  // Taken for content, a line (or a picture, or a block's bottom margin)
  // that no room below the head held was moved on from every page, each
  // holding the head alone, and paging ended with the rows unprinted.
  const bool headRepeated = !begins && HeaderRepeat && h > 0 && !F;
  const bool headPlaced = headRepeated && doc.FPagingBreak && !placed;
  if (headPlaced) doc.FPagingBreak = false;
  // Placement stands every header row it repeats above the body rows.
  y = HeaderRepeat ? (fHeadGoesOn ? top + below(h) - below(fFirstHeaderRow) : below(h)) : top;
  HeaderFit = (fLastHeaderRow >= h - 1 && fHeaderComplete) || headCut;
  if (HeaderFit && !headCut) {
    while (fLastBodyRow < nb) {
      const int b = fLastBodyRow;
      TTableRow* r = Row(h + b);
      if (!r) {
        ++fLastBodyRow;
        continue;
      }
      moveTo(r, float(HCellSpacing), y);
      r->CalcLayout();
      growForSpansEndingAt(h + b, h + fFirstBodyRow);
      const bool answer = true;
      const float rh = rowHeight(r);
      if (answer && incomplete() && !F) {
        if (KeepRowTogether(h + b) && (placed || b > fFirstBodyRow) && (pageBottom - pageH / 6 <= L + y || avoids(r)))
          break;
        // A row whose content goes on is cut at the page end as any row
        // passing it is: left at its whole height, a cell of a set height
        // taller than the page centred what it shows here on that height,
        // below the page end, and its lines were taken for printed.
        if (L + y + rh + bb > pageBottom) cutAtPageEnd(r);
        else sliceRow(r, rh);
        r->fCutByPage = true;
        ++fLastBodyRow;
        fLastRowComplete = false;
        break;
      }
      if (!answer) {
        if (incomplete() && !F) break;
        if (fLastBodyRow == fFirstBodyRow) ++fFirstBodyRow;
      }
      if (!F) {
        if (KeepRowTogether(h + b) && L + y + rh + bb > pageBottom) break;
        if (L + y + rh + bb > pageBottom) {
          if (cutAtPageEnd(r)) fLastRowComplete = false;
          ++fLastBodyRow;
          break;
        }
      }
      ++fLastBodyRow;
      y += rh + float(VCellSpacing);
    }
  }
  if (headPlaced) doc.FPagingBreak = true;
  --fLastBodyRow;
  // Kept whole, the table moves to the next page, but only from a page
  // holding something before it: on a page of its own it is laid out
  // where it stands and goes on over pages as any table does. Moved on
  // from every page, neither it nor anything after it was printed.
  // Its own caption, laid out before the rows, is no content before it.
  if (avoids(this) && PlacedBefore && fFirstBodyRow == 0 && fLastBodyRow < nb - 1 && !F) {
    fLastBodyRow = -1;
    SetFlag(efCompletelyDrawn, false, true, true);
    doc.NoteGoesOn(this, true);
    fFirstBodyRow = 0;
    return false;
  }
  if (fFirstBodyRow < fLastBodyRow && fLastBodyRow < nb - 1) {
    auto* lastRow = static_cast<TElement*>(Body->Get(fLastBodyRow));
    TElement* g = lastRow->Parent();
    if (g && g != this && avoids(g)) {
      int j = fLastBodyRow;
      while (j > 0 && static_cast<TElement*>(Body->Get(j - 1))->Parent() == g) --j;
      if (j > fFirstBodyRow) {
        float groupH = 0;
        for (int i = j; i <= fLastBodyRow; ++i) groupH += rowHeight(static_cast<TElement*>(Body->Get(i)));
        if (groupH < pageH * 0.8f) fLastBodyRow = j - 1;
      }
    }
  }
  // A page always takes at least one row.
  if (fLastBodyRow < fFirstBodyRow && !placed && h == 0 && nb > 0) fLastBodyRow = std::min(nb - 1, fFirstBodyRow);
  if (fLastBodyRow < nb - 1) {
    SetFlag(efCompletelyDrawn, false, true, false);
    doc.NoteGoesOn(this, true);
  }
  // The rows this page took are content of the page whether they hold
  // text or not (a cell of a set height and nothing in it): a page holding
  // only such rows, the next one passing the page end, goes on to the rows
  // left, else paging ended there and what followed was never printed.
  if (fLastBodyRow >= fFirstBodyRow && fLastBodyRow < nb - 1) doc.FPagingBreak = true;
  // A page that took no body row after the header rows stops repeating
  // them, or a header as tall as the page would repeat on every page. But
  // only once they all stood on it: a head cut short (the table beside the
  // rest of a float going on from the page before) stopped repeating
  // unprinted, and with no head that fit no body row followed, on any page
  // after: paging ended with the table and all after it unprinted.
  if (fLastBodyRow < fFirstBodyRow && !begins && HeaderFit && !headCut) HeaderRepeat = false;
  if (begins && fLastBodyRow < 0 && Caption) {
    if (this->Caption) this->Caption->BeforeCalcLayout();
  }
  fLastBodyRow += h;
  for (int i = h + fFirstBodyRow; i <= fLastBodyRow; ++i) DistributeSpanHeights(i);
  return true;
}

bool TTableElement::CalcLayout() {
  fFirstBodyRow = std::max(fFirstBodyRow, 0);
  const bool paged = Document && Document->Paged;
  if (paged) {
    fFirstBodyRow = fPrevLastBodyRow + 1;
    fFirstHeaderRow = fPrevLastHeaderRow + 1;
  }
  if (DisplayOf(this) == dsNone || !Style()) return true;
  if (!LayoutDepthLeft()) return true;
  TLayoutDepth depth;
  if (!Body) Prepare();
  if (!Columns) PrepareColumns();
  CalcSizeFlags(false);
  const float hd = InnerDeltaX() + OuterDeltaX(), vd = InnerDeltaY() + OuterDeltaY();
  ResolveWidth(hd, MinWidth(), MaxWidth());
  CalcTableColumns();
  OuterRect.Right = OuterRect.Left + InnerWidth + hd;
  OuterRect.Bottom = OuterRect.Top + InnerHeight + vd;
  // What the rows reach is taken back from the document's extent after.
  const float docW = Document ? Document->ContentWidth : 0.0f, docH = Document ? Document->ContentHeight : 0.0f;
  const TScrollReach docReach = Document ? Document->FLayoutReach : TScrollReach{};

  const bool placedBefore = Document && Document->FPagingBreak;
  float cap = 0;
  if (Caption && DisplayOf(Caption) != dsNone) {
    moveTo(Caption, 0, 0);
    Caption->CalcLayout();
    Caption->PlaceBox(nullptr);
    syncRun(Caption);
    cap = Caption->CalcHeight();
  }

  const int h = HeaderCount();
  int last = RowCount - 1;
  bool result = true;
  if (paged) {
    if (!pagedRows(cap, placedBefore)) {
      if (Document) {
        Document->ContentWidth = docW;
        Document->ContentHeight = docH;
        Document->FLayoutReach.SetBack(docReach, true);
      }
      return false;
    }
    last = fLastBodyRow;
  } else {
    fLastBodyRow = last;
    // Each row is laid out at the origin, as a fresh table's rows are, and
    // placed after: a row's height is its bottom less its top, and laid out
    // where the last layout placed it (at 27.98, say) that difference came
    // out a little under the height, so a spanning cell's need was shared
    // out over the rows otherwise than in a fresh layout.
    auto layOut = [&](int i) {
      TTableRow* r = Row(i);
      if (!r) return;
      moveTo(r, 0, 0);
      if (r->CalcLayout()) result = true;
    };
    for (int i = 0; i < h; ++i) layOut(i);
    for (int i = h + fFirstBodyRow; i < RowCount; ++i) layOut(i);
    for (int i = 0; i < RowCount; ++i) DistributeSpanHeights(i);
  }
  fMaxRowSpan = 1;
  for (int i = 0; i < RowCount; ++i)
    if (TTableRow* r = Row(i)) fMaxRowSpan = std::max(fMaxRowSpan, r->MaxRowSpan());

  float cssH = 0;
  const TElementStyle* st = ElementStyleOf(this);
  if ((SizeFlags & (sfHeightFixed | sfHeightDefinite)) && st && st->OverflowY() == eoVisible && SetHeightOf(this, cssH)) {
    float rows = RowsHeight(0, last + 1);
    if (!fBorderCollapse) rows += 2 * float(VCellSpacing);
    ResolveHeight();
    if (InnerHeight > rows) GrowRows(0, last, InnerHeight - rows);
    else ShrinkRows(0, last, rows - InnerHeight);
  }

  // Placement.
  float y = cap + firstRowEdge();
  // Placing the rows changes nothing of the document's extent, so what the
  // rows' layout reached is taken back from it first; each row's cells
  // then add what their content reached, where the row now stands and as
  // vertical alignment moved it, while the row's cells are at hand (a
  // second walk over a long table's cells waits on memory for each).
  if (Document) {
    Document->ContentWidth = docW;
    Document->ContentHeight = docH;
    Document->FLayoutReach.SetBack(docReach, true);
  }
  auto reachCells = [](TTableRow* r) {
    if (!r || DisplayOf(r) == dsNone) return;
    for (int k = 0; k < r->Count(); ++k) {
      THtNode* n = r->GetNode(k);
      if (!exactCell(n)) continue;
      auto* cell = static_cast<TTableCell*>(n);
      if (DisplayOf(cell) == dsNone || !cell->HasFlag(efVisible)) continue;
      cell->ReachAgain(cell->VDelta);
      cell->ExtendScrollArea();
    }
  };
  auto place = [&](int i) {
    TTableRow* r = Row(i);
    if (!r) return;
    const float rh = rowHeight(r);
    moveTo(r, float(HCellSpacing), y);
    r->CalcRects();
    r->UpdateHeight(rh);
    y += rh + float(VCellSpacing);
    if (Document) reachCells(r);
  };
  // A head paging no longer repeats takes no room on the page, nor do the
  // rows of a cut head that printed before the one going on.
  if (!paged || HeaderRepeat)
    for (int i = paged && fHeadGoesOn ? fFirstHeaderRow : 0; i < h && i < RowCount; ++i) place(i);
  for (int i = h + fFirstBodyRow; i <= last && i < RowCount; ++i) place(i);

  InnerHeight = y;
  ContentWidth = InnerWidth;
  ContentHeight = y;
  if (st && st->OverflowY() != eoVisible && SetHeightOf(this, cssH) && DisplayOf(this) == dsBlock) {
    const float saved = InnerHeight;
    ResolveHeight();
    InnerHeight = std::min(InnerHeight, saved);
  }
  OuterRect.Bottom = OuterRect.Top + InnerHeight + vd;
  if (THtLineBlock* run = LineBlocks.First()) {
    run->LogicalWidth = CalcWidth();
    run->LogicalHeight = CalcHeight();
    run->Ascent = run->LogicalHeight;
  }
  CalcRects();
  if (last < RowCount - 1) {
    SetFlag(efCompletelyDrawn, false, true, false);
    if (Document) Document->NoteGoesOn(this, true);
  }
  if (fBorderCollapse && hasBorders(this)) OuterRect.Right -= BorderRight / 2;
  fitToRows(THead);
  if (TBodies)
    for (int i = 0; i < TBodies->Count(); ++i) fitToRows(static_cast<TElement*>(TBodies->Get(i)));
  fitToRows(TFoot);
  if (SelfFlow) {
    SelfFlow->FirstBlocktoPrint = SelfFlow->FirstBlock;
    SelfFlow->LastBlocktoPrint = SelfFlow->LastBlock ? SelfFlow->LastBlock->NextBlock() : nullptr;
    // The designer's insertion marks stand up to 10 px outside the table:
    // its content reaches that far so that painting and culling count them.
    const float room = Document && (Document->HasOption(hoAddColMarks) || Document->HasOption(hoAddRowMarks)) ? 10.0f : 0.0f;
    SelfFlow->ContentRect = TRectF(-room, -room, CalcWidth() + room, CalcHeight() + room);
  }
  if (paged) fLastBodyRow -= h;
  // Whether painting must move scroll bars or hosted controls inside the
  // table. An element with scroll bars marks its ancestors; a hosted
  // control (a field, a drop-down, a memo) marks none, but is listed with
  // the document: a table in a page with neither has none inside, and its
  // subtree is not walked.
  fScrollingDescendants = false;
  if (HasFlag(efHasOverflow) || (Document && !Document->FScrollSubjects.empty())) {
    const THtNode* after = Last()->NextNode();  // the first node past the table's subtree
    for (THtNode* n = NextNode(); n && n != after; n = n->NextNode())
      if (auto* e = AsElement(n); e && (e->FOverflowData || e->FScrollSubject)) {
        fScrollingDescendants = true;
        break;
      }
  }
  return result;
}

}  // namespace ht
