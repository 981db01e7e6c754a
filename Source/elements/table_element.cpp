#include "elements/table_element.h"

#include <algorithm>
#include <array>

#include "css/element_style.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "elements/table_util.h"
#include "layout/layout_style.h"
#include "platform/rtl/string.h"

namespace ht {

const THtNodeClass TTableElement::ClassType{"TTableElement", &TElement::ClassType,
                                            CreateInstance<TTableElement, THtNode>};
const THtNodeClass TTableRow::ClassType{"TTableRow", &TElement::ClassType, CreateInstance<TTableRow, THtNode>};
const THtNodeClass TTableCell::ClassType{"TTableCell", &TElement::ClassType, CreateInstance<TTableCell, THtNode>};

namespace {

using table_util::childAs;
using table_util::leadingInteger;
using table_util::tagIs;

TElement* asElement(THtNode* N) { return dynamic_cast<TElement*>(N); }

}  // namespace

// --- TTableElement --------------------------------------------------------------

TTableElement::TTableElement() { setStyleDisplay(dsTable); }
TTableElement::~TTableElement() {
  dropSortKeys();
  // Rows bound to the table, inside it or moved out of it, must not point
  // at it once it is gone. When the children went first (a tree freed from
  // above) each row already let go of the table.
  if (Count() == 0) return;
  auto unbind = [this](THtNode* N) {
    if (auto* r = childAs<TTableRow>(N); r && r->Table == this) r->Table = nullptr;
  };
  for (TElementList* list : {Header.get(), Body.get()})
    if (list)
      for (int i = 0; i < list->Count(); ++i) unbind(list->Get(i));
  auto inside = [this](THtNode* N) {
    for (THtNode* p = N->Parent(); p; p = p->Parent())
      if (p == this) return true;
    return false;
  };
  for (THtNode* n = NextNode(); n && inside(n); n = n->NextNode()) unbind(n);
}

void TTableElement::ForgetPart(TElement* E, bool Subtree) {
  if (!E || E == this) return;
  // A row freed may be followed by another at its address.
  dropSortKeys();
  // Every element freed is told so on its own, before its children and
  // while it and its ancestors are whole (a row also tells its table from
  // its destructor), so each entry leaves when it goes itself: E is only
  // compared, and an element that cannot be an entry costs no list walk.
  bool changed = false;
  auto drop = [&](TElementList* L, int Hint) {
    if (!L) return false;
    int at = Hint >= 0 && Hint < L->Count() && L->Get(Hint) == E ? Hint : -1;
    for (int i = L->Count() - 1; at < 0 && i >= 0; --i)
      if (L->Get(i) == E) at = i;
    if (at < 0) return false;
    L->Delete(at);
    changed = true;
    return true;
  };
  // Listed rows of the row class are bound to this table; a row the table
  // took out of its lists itself was unbound first.
  auto* row = childAs<TTableRow>(E);
  if (row ? row->Table == this : fPlainRows) {
    const int hint = row ? row->Row : -1;
    if (!drop(Header.get(), hint)) drop(Body.get(), hint - HeaderCount());
    // A row that lives on out of the tree (replaced by outer markup) no
    // longer points at a table that may be freed before it.
    if (row) row->Table = nullptr;
  }
  drop(TBodies.get(), -1);
  Subtree = Subtree && E->Count() > 0;
  auto part = [&](const TElement* X) { return X && (X == E || (Subtree && X->HasAsParent(E))); };
  // The rows of a section moved out with it: they would not tell a table
  // in another document when freed with that document.
  if (Subtree) {
    for (TElementList* list : {Header.get(), Body.get()})
      for (int i = list ? list->Count() - 1 : -1; i >= 0; --i)
        if (auto* r = static_cast<TElement*>(list->Get(i)); part(r)) {
          if (auto* tr = childAs<TTableRow>(r); tr && tr->Table == this) tr->Table = nullptr;
          list->Delete(i);
          changed = true;
        }
    // A row can be bound without being listed (its style pass found the
    // table before the table read its rows again): it must let go as well,
    // or it would outlive the table still pointing at it.
    for (THtNode* n = E->NextNode(); n && n->HasAsParent(E); n = n->NextNode())
      if (auto* tr = childAs<TTableRow>(n); tr && tr->Table == this) tr->Table = nullptr;
  }
  for (TElement** p : {&THead, &TFoot, &Caption})
    if (part(*p)) {
      *p = nullptr;
      changed = true;
    }
  // The laid-out columns keep their col elements too, for a resize that
  // comes before the next layout: a col element gone is written to no more.
  if (Columns && (Subtree || tagIs(E, u"col") || tagIs(E, u"colgroup")))
    for (TTableColumn& c : Columns->Cols)
      if (part(c.ColDesc)) c.ColDesc = nullptr;
  if (std::any_of(ColDesc.begin(), ColDesc.end(), part)) {
    int described = 0;
    std::vector<TElement*> kept;
    for (size_t i = 0; i < ColDesc.size(); ++i) {
      if (part(ColDesc[i])) continue;
      kept.push_back(ColDesc[i]);
      if (int(i) < ColDescCount) ++described;
    }
    ColDesc = std::move(kept);
    ColDescCount = described;
    changed = true;
  }
  if (!changed) return;
  RowCount = HeaderCount() + BodyCount();
  IncludeTableFlag(tfNeedPrepare);
}

void TTableElement::freeRow(TElement* R) {
  if (auto* r = childAs<TTableRow>(R); r && r->Table == this) r->Table = nullptr;
  if (TElement* p = R->Parent()) p->DeleteChild(R);
}

void TTableElement::setGridColCount(int Value) {
  if (Value >= kMaxTableColumns) throw Exception(u"Too many table columns");
  ColCount = uint16_t(Value);
}

void TTableElement::registerRow(TElement* R, TElementList& List) {
  if (auto* row = childAs<TTableRow>(R)) {
    row->Row = RowCount;
    row->Table = this;
  } else {
    fPlainRows = true;
  }
  List.Add(R);
  ++RowCount;
}

void TTableElement::addColDesc(TElement* Col) {
  const String& span = Col->GetAttribute(u"span");
  long long n = 1;
  if (!span.empty()) {
    bool digits = false;
    const long long v = leadingInteger(span, &digits);
    if (digits) n = v;
  }
  // Descriptions past the widest grid describe nothing.
  n = std::min<long long>(n, kMaxTableColumns - 1 - ColDescCount);
  if (n <= 0) return;
  if (int(ColDesc.size()) < ColDescCount + n) ColDesc.resize(size_t(ColDescCount + n), nullptr);
  for (long long i = 0; i < n; ++i) ColDesc[size_t(ColDescCount + i)] = Col;
  ColDescCount += int(n);
}

void TTableElement::Prepare() {
  dropSortKeys();
  Caption = nullptr;
  for (int i = 0; i < Count(); ++i)
    if (tagIs(ChildNodes(i), u"caption")) {
      Caption = asElement(ChildNodes(i));
      break;
    }
  if (!Header) Header = std::make_unique<TElementList>(false);
  if (!Body) Body = std::make_unique<TElementList>(false);
  if (!TBodies) TBodies = std::make_unique<TElementList>(false);
  // Rows that left the table since the last Prepare are bound again only
  // when still in it.
  for (TElementList* list : {Header.get(), Body.get()})
    for (int i = 0; i < list->Count(); ++i)
      if (auto* r = childAs<TTableRow>(list->Get(i)); r && r->Table == this) r->Table = nullptr;
  Header->Clear();
  Body->Clear();
  TBodies->Clear();
  THead = TFoot = nullptr;
  TableFlags = 0;
  fPlainRows = false;
  RowCount = 0;
  ColDescCount = 0;
  ColDesc.clear();
  auto registerRows = [this](TElement* Section, TElementList& List) {
    for (int j = 0; j < Section->Count(); ++j) {
      TElement* r = asElement(Section->ChildNodes(j));
      if (r && DisplayOf(r) == dsTableRow) registerRow(r, List);
    }
  };
  for (int i = 0; i < Count(); ++i) {
    TElement* c = asElement(ChildNodes(i));
    if (!c || c->IsText()) continue;
    if (DisplayOf(c) == dsTableRow) registerRow(c, *Body);
    else if (tagIs(c, u"thead")) {
      THead = c;
      registerRows(c, *Header);
    } else if (tagIs(c, u"tbody")) {
      TBodies->Add(c);
      registerRows(c, *Body);
    } else if (tagIs(c, u"tfoot")) {
      TFoot = c;
      registerRows(c, *Body);
    } else if (tagIs(c, u"col"))
      addColDesc(c);
    else if (tagIs(c, u"colgroup"))
      for (int j = 0; j < c->Count(); ++j)
        if (tagIs(c->ChildNodes(j), u"col"))
          if (TElement* col = asElement(c->ChildNodes(j))) addColDesc(col);
  }
  auto firstCaption = [](TElement* Section) -> TElement* {
    for (int j = 0; j < Section->Count(); ++j)
      if (tagIs(Section->ChildNodes(j), u"caption")) return asElement(Section->ChildNodes(j));
    return nullptr;
  };
  if (!Caption && THead) Caption = firstCaption(THead);
  if (!Caption && TBodies->Count() > 0) Caption = firstCaption(static_cast<TElement*>(TBodies->Get(0)));
  if (TBodies->Count() == 0) {
    auto* tb = static_cast<TElement*>(AddChild(&TElement::ClassType));
    tb->SetTag(u"tbody");
    tb->TagType = htIdent;
    TBodies->Add(tb);
    // Rows written straight into the table move into the section; rows of
    // a tfoot stay in their own section.
    for (int i = 0; i < Body->Count(); ++i) {
      auto* r = static_cast<TElement*>(Body->Get(i));
      if (r->Parent() == this) tb->Add(r);
    }
    // Styled only now, the section styles the rows again below it: they
    // took their styles under the table, whose own values (a
    // vertical-align, say) a section stops, as it does for rows parsed
    // inside one.
    if (Document && Document->Styles) tb->CalcStyle(Document->Styles.get());
    // A table displayed inline shows none of its content. Made at the
    // style pass, the section missed the hiding of CalcChildStyles, which
    // ran before it existed: shown, it took a box of its own until some
    // later restyle hid it.
    if (TElementStyle* st = DisplayOf(this) == dsInline ? ElementStyleOf(tb) : nullptr) st->SetDisplay(dsNone);
    if (HasFlag(efHasOutOfFlowElements)) tb->IncludeFlag(efHasOutOfFlowElements);
    if (HasFlag(efHasFloatElements)) tb->IncludeFlag(efHasFloatElements);
  }
  BuildGrid();
}

void TTableElement::hideBeyondGrid(TTableCell* Cell) {
  // The cell stays in the document (saved and edited as before); it only
  // takes no place in the grid, and restyling the table shows it again when
  // the grid has room by then. Its column lies past every grid column, so
  // no column look-up finds it.
  if (TElementStyle* st = ElementStyleOf(Cell)) st->SetDisplay(dsNone);
  Cell->ExcludeFlag(efVisible);
  Cell->Col = uint16_t(kMaxTableColumns - 1);
  dropSortKeys();
}

void TTableElement::BuildGrid() {
  ColCount = 0;
  // For each column, how many further rows a row-spanning cell still covers,
  // and the last row that consumed or set it.
  std::array<uint16_t, kMaxTableColumns> carry{};
  std::array<int, kMaxTableColumns> touched;
  touched.fill(-1);
  int spanEnd = 0;  // one past the last column a counter was set in
  auto visit = [&](TElement* R, int Index) {
    auto* row = childAs<TTableRow>(R);
    if (row) row->Row = Index;
    int c = -1;
    for (int k = 0; k < R->Count(); ++k) {
      TTableCell* cell = childAs<TTableCell>(R->ChildNodes(k));
      if (!cell || DisplayOf(cell) == dsNone) continue;
      ++c;
      while (c < ColCount && carry[size_t(c)] > 0) {
        --carry[size_t(c)];
        touched[size_t(c)] = Index;
        ++c;
      }
      if (c >= kMaxTableColumns - 1) {
        hideBeyondGrid(cell);
        continue;
      }
      if (c == ColCount) setGridColCount(c + 1);
      // A cell that changes column changes what sorting reads.
      if (cell->Col != c) {
        cell->Col = uint16_t(c);
        dropSortKeys();
      }
      const int rowSpan = cell->GetRowSpan();
      const int last = std::min(c + int(cell->ColSpan) - 1, kMaxTableColumns - 1);
      for (int j = c; j <= last; ++j) {
        carry[size_t(j)] = uint16_t(std::min(rowSpan - 1, 65535));
        touched[size_t(j)] = Index;
      }
      spanEnd = std::max(spanEnd, last + 1);
      if (c + 1 >= ColCount) setGridColCount(c + 1);
      c += cell->ColSpan - 1;
      if (c >= ColCount && c < int(ColDesc.size())) setGridColCount(c + 1);
      if (cell->ColSpan > 1) IncludeTableFlag(tfHasColspans);
      if (rowSpan > 1) IncludeTableFlag(tfHasRowspans);
    }
    if (ColCount < ColDesc.size()) setGridColCount(int(ColDesc.size()));
    // Every column still covered from above that this row's cells did not
    // pass over counts this row too.
    for (int j = 0; j < spanEnd; ++j)
      if (carry[size_t(j)] > 0 && touched[size_t(j)] != Index) --carry[size_t(j)];
  };
  int index = 0;
  if (Header)
    for (int i = 0; i < Header->Count(); ++i) visit(static_cast<TElement*>(Header->Get(i)), index++);
  if (Body)
    for (int i = 0; i < Body->Count(); ++i) visit(static_cast<TElement*>(Body->Get(i)), index++);
}

TTableRow* TTableElement::Row(int Index) const {
  const int h = Header ? Header->Count() : 0;
  THtNode* n = Index < h ? Header->Get(Index) : Body->Get(Index - h);
  return childAs<TTableRow>(n);
}

TTableCell* TTableElement::GetCells(int Col, int ARow) const {
  if (ARow >= RowCount) throw ERangeError(u"Table row index out of range");
  TTableRow* r = Row(ARow);
  return r ? r->Cells(Col) : nullptr;
}

TTableCell* TTableElement::GetLastCell() const {
  if (RowCount == 0 || ColCount == 0) return nullptr;
  return GetCells(ColCount - 1, RowCount - 1);
}

TTableCell* TTableElement::HeaderCell(int Col) const {
  if (!Header || Header->Count() == 0) return nullptr;
  if (Header->Count() == 1) {
    TTableRow* r = childAs<TTableRow>(Header->Get(0));
    return r ? r->Cells(Col) : nullptr;
  }
  for (int i = Header->Count() - 1; i >= 0; --i) {
    THtNode* r = Header->Get(i);
    for (int k = 0; k < r->Count(); ++k) {
      TTableCell* c = childAs<TTableCell>(r->ChildNodes(k));
      if (c && DisplayOf(c) == dsTableCell && c->Col == Col) return c;
    }
  }
  return nullptr;
}

TTableCell* TTableElement::BodyCell(int Index) const {
  if (!Body || Body->Count() == 0) return nullptr;
  for (int i = Body->Count() - 1; i >= 0; --i)
    if (TTableRow* r = childAs<TTableRow>(Body->Get(i)))
      if (TTableCell* c = r->Cells(Index)) return c;
  return nullptr;
}

void TTableElement::RemoveUnecessaryColspans() {
  bool reduced = false;
  for (int c = 0; c < ColCount; ++c) {
    int a = 9999, b = 1;
    std::vector<TTableCell*> starting;
    for (int r = 0; r < RowCount; ++r) {
      TTableRow* row = Row(r);
      TTableCell* cell = row ? row->Cells(c) : nullptr;
      if (!cell || cell->Col != c) continue;
      starting.push_back(cell);
      a = std::min<int>(a, cell->ColSpan);
      b = std::max<int>(b, cell->ColSpan);
    }
    if (a == b && a > 1) {
      for (TTableCell* cell : starting)
        if (cell->Attributes()) {
          cell->Attributes()->ClearAttr(u"colspan");
          cell->ColSpan = 1;
        }
      ColCount = uint16_t(ColCount - (b - 1));
      reduced = true;
    }
  }
  if (reduced) BuildGrid();
}

void TTableElement::SetInnerHTML(StringView s) {
  Header.reset();
  Body.reset();
  TBodies.reset();
  THead = TFoot = nullptr;
  TableFlags = 0;
  RowCount = 0;
  ColDescCount = 0;
  TElement::SetInnerHTML(s);
  Prepare();
}

void TTableElement::SetOuterHTML(StringView s) {
  // Markup of another element puts one in this table's place: this one is
  // left empty, with nothing to prepare.
  if (ReplacedByOuterHTML(s)) return;
  TElement::SetOuterHTML(s);
  Prepare();
}

void TTableElement::ResetPaging() {
  fLastRowComplete = fHeaderComplete = false;
  fFirstBodyRow = fLastBodyRow = fPrevLastBodyRow = 0;
  fFirstHeaderRow = fLastHeaderRow = fPrevLastHeaderRow = 0;
}

bool TTableElement::CalcStyle(TCSSStyleSheet* Styles) {
  const bool result = TElement::CalcStyle(Styles);
  if (RowCount > 0) BuildGrid();
  const TDisplayStyle d = DisplayOf(this);
  if (d != dsTable && d != dsInlineTable) IncludeFlag(efHasBackground);
  if (!fBorderCollapse && CellBorderWidth > 0) BorderWidth = CellBorderWidth;
  ResetPaging();
  // A parsed table builds its sections and grid at its first style pass,
  // before its boxes are built, and before its sections are made row
  // groups: those of a fresh parse are row groups too, whatever display
  // their own style asks for.
  if (HasTableFlag(tfNeedPrepare) || !Body) {
    ExcludeTableFlag(tfNeedPrepare);
    Prepare();
  }
  // A table displayed inline shows none of its content (CalcChildStyles).
  const bool shown = d != dsInline;
  auto asGroup = [shown](TElement* E) {
    if (TElementStyle* st = E && shown ? ElementStyleOf(E) : nullptr) st->SetDisplay(dsTableRowGroup);
  };
  asGroup(THead);
  if (TBodies)
    for (int i = 0; i < TBodies->Count(); ++i) asGroup(static_cast<TElement*>(TBodies->Get(i)));
  asGroup(TFoot);
  return result;
}

int TTableElement::GroupRowIndex(TElement* RowElement) const {
  int i = Body ? Body->IndexOf(RowElement) : -1;
  if (i < 0) return 0;
  while (i > 0 && static_cast<TElement*>(Body->Get(i))->GetAttribute(u"class") != u"group") --i;
  return i;
}

// --- TTableRow ----------------------------------------------------------------

TTableRow::TTableRow() { setStyleDisplay(dsTableRow); }

TTableRow::~TTableRow() {
  // A document being freed whole keeps no table bookkeeping up to date.
  if (Table && !(Document && Document->Destroying)) Table->ForgetPart(this);
}

TTableCell* TTableRow::Cells(int Index) const {
  for (int k = 0; k < Count(); ++k) {
    TTableCell* c = childAs<TTableCell>(ChildNodes(k));
    if (c && Index >= c->Col && Index < c->Col + c->ColSpan) return c;
  }
  return nullptr;
}

TTableCell* TTableRow::AddCell(StringView CellHTML) {
  auto* cell = static_cast<TTableCell*>(AddChild(&TTableCell::ClassType));
  cell->SetTag(u"td");
  cell->TagType = htIdent;
  cell->SetInnerHTML(CellHTML);
  StyleChanged(true);
  return cell;
}

float TTableRow::MaxSpanHeight() const {
  float m = ContentHeight;
  for (float h : fSpanHeights) m = std::max(m, h);
  return m;
}

bool TTableRow::CalcStyle(TCSSStyleSheet* Styles) {
  const TDisplayStyle before = Style() ? DisplayOf(this) : dsTableRow;
  const bool result = TElement::CalcStyle(Styles);
  // A row belongs to the table it lies in, straight or through a section.
  // Its containing blocks are no guide: they are those of its last layout,
  // and a row moved out of a table since then would bind to a table it no
  // longer lies in, which may be freed before it.
  if (!Table) {
    TElement* p = Parent();
    if (auto* t = childAs<TTableElement>(p)) Table = t;
    else if (p && p->Parent()) Table = childAs<TTableElement>(p->Parent());
  }
  TElementStyle* st = ElementStyleOf(this);
  if (!st) return result;
  if (!Table) {
    st->SetDisplay(dsBlock);
    return result;
  }
  if (st->Display() != dsNone) st->SetDisplay(dsTableRow);
  if (st->Display() != before) Table->IncludeTableFlag(tfNeedPrepare);
  return result;
}

// --- TTableCell ---------------------------------------------------------------

TTableCell::TTableCell() { setStyleDisplay(dsBlock); }

TTableRow* TTableCell::parentRow() const { return childAs<TTableRow>(Parent()); }

TTableElement* TTableCell::Table() const {
  if (TTableRow* r = parentRow(); r && DisplayOf(r) == dsTableRow && r->Table) return r->Table;
  for (THtNode* p = Parent(); p; p = p->Parent())
    if (tagIs(p, u"table")) return childAs<TTableElement>(p);
  return nullptr;
}

int TTableCell::GetRow() const {
  TTableRow* r = parentRow();
  return r ? r->Row : 0;
}

int TTableCell::GetRowSpan() const {
  // Asked for each cell several times per layout pass, and most cells have
  // no rowspan: the name's length is known here, not counted per call.
  static constexpr StringView kRowSpan = u"rowspan";
  if (!HasAttribute(kRowSpan)) return 1;
  return rowSpanOfAttribute();
}

int TTableCell::rowSpanOfAttribute() const {
  long long v = leadingInteger(GetAttribute(u"rowspan"));
  if (v <= 0) v = 1;
  TTableRow* r = parentRow();
  if (r && r->Table) v = std::min<long long>(v, std::max(1, r->Table->RowCount - r->Row));
  v = std::min<long long>(v, 65535);
  // A group row spans the whole table: a cell's rows end above it.
  if (v > 1 && r && r->Table) {
    const TTableElement& t = *r->Table;
    const int rows = t.HeaderCount() + t.BodyCount();
    for (int i = 1; i < v && r->Row + i < rows; ++i) {
      const TTableRow* next = t.Row(r->Row + i);
      if (next && next->GetAttribute(u"class") == u"group") {
        v = i;
        break;
      }
    }
  }
  return int(v);
}

TTableCell* TTableCell::GetNextRowCell() const {
  for (THtNode* n = NextSibling(); n; n = n->NextSibling())
    if (auto* c = childAs<TTableCell>(n)) return c;
  return nullptr;
}

TTableCell* TTableCell::GetPreviousRowCell() const {
  for (THtNode* n = PreviousSibling(); n; n = n->PreviousSibling())
    if (auto* c = childAs<TTableCell>(n)) return c;
  return nullptr;
}

TTableCell* TTableCell::GetNextCell() const {
  if (TTableCell* c = GetNextRowCell()) return c;
  TTableElement* t = Table();
  if (t && GetRow() < t->RowCount - 1) return t->GetCells(0, GetRow() + 1);
  return nullptr;
}

TTableCell* TTableCell::GetPreviousCell() const {
  if (TTableCell* c = GetPreviousRowCell()) return c;
  TTableElement* t = Table();
  if (t && GetRow() > 0 && t->ColCount > 0) return t->GetCells(t->ColCount - 1, GetRow() - 1);
  return nullptr;
}

void TTableCell::ParseAttribute(StringView Param, StringView Value) {
  TElement::ParseAttribute(Param, Value);
  if (!SameTextAscii(Param, u"colspan")) return;
  bool digits = false;
  const long long v = leadingInteger(Value, &digits);
  if (digits) ColSpan = uint16_t(std::clamp<long long>(v, 1, 1024));
}

void TTableCell::PrepareStacking() {
  TElement::PrepareStacking();
  TElementStyle* st = ElementStyleOf(this);
  if (!st) return;
  TCSSproperties margins;
  for (TCSSProperty p : {cspMarginLeft, cspMarginTop, cspMarginRight, cspMarginBottom}) margins.set(p);
  st->DeleteProps(margins);
  MarginLeft = MarginTop = MarginRight = MarginBottom = 0;
  TTableElement* t = Table();
  if (t && t->CellPadding != 0) {
    const auto pad = float(t->CellPadding);
    if (!st->IsSet(cspPaddingTop)) PaddingTop = pad;
    if (!st->IsSet(cspPaddingLeft)) FPaddingLeft = pad;
    if (!st->IsSet(cspPaddingRight)) FPaddingRight = pad;
    if (!st->IsSet(cspPaddingBottom)) PaddingBottom = pad;
    st->GeneralProps |= GeneralBit(cgPadding);
  }
  if (TElement* p = Parent(); p && st->fDisplay == dsTableCell && !HasFlag(efHasBackground)) {
    TElementStyle* ps = ElementStyleOf(p);
    if (ps && ps->BackgroundPresent()) st->Background().Assign(ps->Background());
  }
  if (!t) {
    if (st->fDisplay != dsNone) st->SetDisplay(dsBlock);
    return;
  }
  st->PropertySet.reset(cspFloat);
  // A cell of a column the table is grouped by stays hidden.
  if (tagIs(this, u"desc")) st->SetDisplay(dsNone);
  if (st->fDisplay != dsNone) st->SetDisplay(dsTableCell);
  if (t->CellBorderWidth != 0) {
    const auto w = float(t->CellBorderWidth);
    if (!st->IsSet(cspBorderTopStyle) && !st->IsSet(cspBorderTop)) BorderTop = w;
    if (!st->IsSet(cspBorderLeftStyle) && !st->IsSet(cspBorderLeft)) BorderLeft = w;
    if (!st->IsSet(cspBorderRightStyle) && !st->IsSet(cspBorderRight)) BorderRight = w;
    if (!st->IsSet(cspBorderBottomStyle) && !st->IsSet(cspBorderBottom)) BorderBottom = w;
    st->GeneralProps |= GeneralBit(cgBorder);
  }
}

THAlign TTableCell::DefaultTextAlign() const {
  if (tagIs(this, u"th")) return thCenter;
  return TElement::DefaultTextAlign();
}

uint32_t TTableCell::DefaultBorderColor() const {
  if (TTableElement* t = Table())
    if (TElementStyle* ts = ElementStyleOf(t)) {
      uint32_t c = 0;
      if (ts->IsSet(cspBorderTopColor) && ts->GetColorProp(cspBorderTopColor, c, false, true)) return c;
    }
  return TElement::DefaultBorderColor();
}

}  // namespace ht
