// The data grid's sorting, grouping and column moves. Sorting reorders the
// body row list only (the tree keeps the markup's order); each run of rows
// between group rows is sorted on its own, over keys made once per row and
// kept for the next sorts while nothing they were read from changes.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "document/computed_style.h"
#include "document/document.h"
#include "elements/table_cell_text.h"
#include "elements/table_element.h"
#include "elements/table_util.h"
#include "markup/content_watch.h"
#include "markup/date_utils.h"
#include "markup/html_writer.h"
#include "markup/str_utils.h"
#include "layout/layout_style.h"
#include "markup/xml_node.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/format.h"

namespace ht {

using namespace table_util;

namespace {

bool isGroupRow(const THtNode* R) { return R->GetAttribute(u"class") == u"group"; }
bool isTotalRow(const THtNode* R) { return R->GetAttribute(u"class") == u"total"; }

TElement* childTagged(TElement* E, StringView Tag) {
  for (int i = 0; E && i < E->Count(); ++i)
    if (tagIs(E->ChildNodes(i), Tag)) return AsElement(E->ChildNodes(i));
  return nullptr;
}

bool classHas(const THtNode* Cell, StringView Word) {
  return Cell->GetAttribute(u"class").find(Word) != String::npos;
}

enum class TKeyKind : uint8_t { Text, Float, Date };

enum class TRowPlace : uint8_t { Run, Group, Total };

// The comparison a column's first cell asks for: numbers for "float",
// dates for "date" (while every cell reads as one), else texts.
TKeyKind askedKind(const TTableCell* First) {
  if (First && classHas(First, u"float")) return TKeyKind::Float;
  if (First && classHas(First, u"date")) return TKeyKind::Date;
  return TKeyKind::Text;
}

// Hides a cell of the grouped column: the "desc" tag keeps it hidden
// through restyles.
void hideCell(TElement* Cell) {
  Cell->SetTag(u"desc");
  if (TElementStyle* st = ElementStyleOf(Cell)) st->SetDisplay(dsNone);
}

}  // namespace

// --- Sorting ------------------------------------------------------------------------

// The rows as the keys were read: slot k is a body row, Order lists the
// slots in the body's order as the last sort left it. A column's keys are
// per slot.
struct TTableElement::TSortKeys {
  struct TColumn {
    int Col = -1;
    TKeyKind Asked = TKeyKind::Text, Kind = TKeyKind::Text;
    std::vector<TTableCell*> Cells;  // per slot; null: no cell (or a group row)
    std::vector<double> Numbers;
    std::vector<std::string> Texts;
  };
  std::vector<TTableRow*> Rows;
  std::vector<TRowPlace> Places;
  std::vector<int32_t> Order;
  // The slots in the order of their rows in memory: numbering the rows in
  // that order walks memory forward, however the sort shuffled them.
  std::vector<int32_t> ByAddress;
  std::vector<TColumn> Columns;

  TColumn* column(int Col) {
    for (TColumn& c : Columns)
      if (c.Col == Col) return &c;
    return nullptr;
  }
};

void TTableElement::dropSortKeys() {
  if (!fSortKeys) return;
  fSortKeys.reset();
  RemoveContentWatch();
}

void TTableElement::bodyContentWritten(THtNode* Written) {
  // Every table on the way up: a table inside a cell is content of the
  // outer table's row as well.
  for (THtNode* n = Written; n; n = n->Parent()) {
    auto* row = childAs<TTableRow>(n);
    if (!row || !row->Table || !row->Table->fSortKeys) continue;
    TTableElement* t = row->Table;
    bool header = false;
    for (int i = 0; !header && i < t->HeaderCount(); ++i) header = t->Header->Get(i) == row;
    // The header's sort marks and the like are no part of the keys.
    if (!header) t->dropSortKeys();
  }
}

// One sort of the body, step by step: the steps run in the order
// sortBody lists them and hand on what they find as fields.
struct TTableElement::TSortPass {
  TTableElement& Table;
  const int N;                    // the body's rows
  THtObject* const* const Body;   // the body's rows in their present order
  TSortKeys* Kept = nullptr;      // the table's kept keys, while they hold for the body
  std::vector<TRowPlace> Places;  // without kept keys: each row's place, by position
  std::vector<int32_t> Current;   // the slots in the body's present order
  TSortKeys::TColumn Fresh;       // the column's keys, when this pass reads them
  TSortKeys::TColumn* Keys = nullptr;  // the column's keys, per slot
  // Every text was read as it stands for good and every row is bound to
  // this table: the keys read may be kept.
  bool Settled = true;
  std::vector<TTableRow*> Typed;  // the rows read, by position (null: no table row)
  std::vector<int32_t> Order;     // the slots in the sorted order
  // A run is sorted as its keys side by side with their slots; rows
  // without a cell go apart. Buffers, reused from run to run.
  std::vector<int32_t> Missing;
  std::vector<std::pair<double, int32_t>> Numbered;
  std::vector<std::pair<std::string_view, int32_t>> Texted;

  explicit TSortPass(TTableElement& T) : Table(T), N(T.BodyCount()), Body(T.Body->List()) {}

  void findKeptKeys();
  void readCells();
  void readValues();
  void slotIntoKept();
  void keepFresh();
  template <class P, class K>
  void sortRun(const TSortKeys::TColumn& Key, std::vector<P>& Pairs, K KeyOf, std::vector<int32_t>::iterator From,
               std::vector<int32_t>::iterator To);
  void sortRuns();
  void permuteBody();
};

void TTableElement::sortBody() {
  TSortPass pass(*this);
  pass.findKeptKeys();
  if (!pass.Keys) {
    pass.readCells();
    pass.readValues();
    if (pass.Kept) pass.slotIntoKept();
    else pass.keepFresh();
  }
  pass.sortRuns();
  pass.permuteBody();
}

// Kept keys hold for the body as it stands only when it lists the rows
// they were read from in the order the last sort left; the column's keys
// hold while its first cell asks for the comparison they were read for.
void TTableElement::TSortPass::findKeptKeys() {
  TSortKeys* kept = Table.fSortKeys.get();
  if (kept && kept->Rows.size() == size_t(N)) {
    for (int i = 0; i < N && kept; ++i)
      if (Body[i] != kept->Rows[size_t(kept->Order[size_t(i)])]) kept = nullptr;
  } else {
    kept = nullptr;
  }
  Kept = kept;
  if (!Kept) {
    Table.dropSortKeys();
    return;
  }
  Keys = Kept->column(Table.SortColumn);
  Current = Kept->Order;
  if (!Keys) return;
  // What the column asks for comes from its first cell in the body's
  // order, which the last sort may have changed.
  TTableCell* first = nullptr;
  for (int32_t k : Current)
    if (Kept->Places[size_t(k)] == TRowPlace::Run && Keys->Cells[size_t(k)]) {
      first = Keys->Cells[size_t(k)];
      break;
    }
  if (askedKind(first) != Keys->Asked) {
    Kept->Columns.erase(Kept->Columns.begin() + (Keys - Kept->Columns.data()));
    Keys = nullptr;
  }
}

// Each row's place and its cell in the column, in the body's order. Without
// kept keys the slots are the body's positions.
void TTableElement::TSortPass::readCells() {
  Typed.assign(size_t(N), nullptr);
  if (!Kept) Places.assign(size_t(N), TRowPlace::Run);
  Fresh.Col = Table.SortColumn;
  Fresh.Cells.assign(size_t(N), nullptr);
  TTableCell* first = nullptr;
  for (int i = 0; i < N; ++i) {
    auto* r = static_cast<TElement*>(Body[i]);
    TRowPlace place;
    if (Kept) {
      place = Kept->Places[size_t(Kept->Order[size_t(i)])];
    } else {
      // What each row is, read once: its class is asked for nothing else.
      const String& cls = r->GetAttribute(u"class");
      place = cls == u"group" ? TRowPlace::Group : cls == u"total" ? TRowPlace::Total : TRowPlace::Run;
      Places[size_t(i)] = place;
    }
    auto* row = childAs<TTableRow>(r);
    Typed[size_t(i)] = row;
    // Only rows bound here hear of writes inside them.
    if (!row || row->Table != &Table) Settled = false;
    if (!row || place == TRowPlace::Group) continue;
    TTableCell* c = row->Cells(Table.SortColumn);
    Fresh.Cells[size_t(i)] = c;
    if (c && !first && place != TRowPlace::Total) first = c;
  }
  Fresh.Asked = askedKind(first);
}

// The cells' keys: dates while every cell reads as one, numbers, or
// collation keys of the texts.
void TTableElement::TSortPass::readValues() {
  TKeyKind kind = Fresh.Asked;
  // Each cell's text goes through one buffer: no string is made per row
  // but the collation keys themselves.
  String text;
  auto textOf = [&](int i) -> String& {
    text.clear();
    if (!AppendSettledCellText(Fresh.Cells[size_t(i)], text, kind != TKeyKind::Float)) Settled = false;
    return text;
  };
  std::vector<double> numbers;
  if (kind == TKeyKind::Date) {
    numbers.assign(size_t(N), 0.0);
    for (int i = 0; i < N; ++i) {
      if (!Fresh.Cells[size_t(i)]) continue;
      try {
        // The empty mask is chosen from each text's shape.
        numbers[size_t(i)] = ParseDateTimeMask(textOf(i), u"");
      } catch (const Exception&) {
        kind = TKeyKind::Text;
        break;
      }
    }
  }
  Fresh.Kind = kind;
  if (kind == TKeyKind::Float) {
    numbers.assign(size_t(N), 0.0);
    for (int i = 0; i < N; ++i) {
      if (!Fresh.Cells[size_t(i)]) continue;
      String& t = textOf(i);
      t.erase(std::remove(t.begin(), t.end(), u' '), t.end());
      numbers[size_t(i)] = FastStrToFloat(t);
    }
  } else if (kind == TKeyKind::Text) {
    Fresh.Texts.resize(size_t(N));
    for (int i = 0; i < N; ++i)
      if (Fresh.Cells[size_t(i)]) Fresh.Texts[size_t(i)] = CollationKey(textOf(i));
  }
  if (kind != TKeyKind::Text) Fresh.Numbers = std::move(numbers);
}

// The keys read by position move into the kept slots; settled, they are
// kept with the others.
void TTableElement::TSortPass::slotIntoKept() {
  TSortKeys::TColumn slotted;
  slotted.Col = Fresh.Col;
  slotted.Asked = Fresh.Asked;
  slotted.Kind = Fresh.Kind;
  slotted.Cells.resize(size_t(N));
  if (!Fresh.Numbers.empty()) slotted.Numbers.resize(size_t(N));
  if (!Fresh.Texts.empty()) slotted.Texts.resize(size_t(N));
  for (int i = 0; i < N; ++i) {
    const size_t k = size_t(Current[size_t(i)]);
    slotted.Cells[k] = Fresh.Cells[size_t(i)];
    if (!Fresh.Numbers.empty()) slotted.Numbers[k] = Fresh.Numbers[size_t(i)];
    if (!Fresh.Texts.empty()) slotted.Texts[k] = std::move(Fresh.Texts[size_t(i)]);
  }
  Fresh = std::move(slotted);
  if (Settled) {
    Kept->Columns.push_back(std::move(Fresh));
    Keys = &Kept->Columns.back();
  } else {
    Keys = &Fresh;
  }
}

// Without kept keys the slots are the positions; settled keys are kept,
// with the rows they belong to.
void TTableElement::TSortPass::keepFresh() {
  Keys = &Fresh;
  Current.resize(size_t(N));
  for (int i = 0; i < N; ++i) Current[size_t(i)] = i;
  if (!Settled) return;
  auto next = std::make_shared<TSortKeys>();
  next->Rows = std::move(Typed);
  next->Places = Places;
  next->Order = Current;
  next->ByAddress = Current;
  const std::vector<TTableRow*>& rows = next->Rows;
  std::sort(next->ByAddress.begin(), next->ByAddress.end(),
            [&rows](int32_t a, int32_t b) { return std::less<TTableRow*>()(rows[size_t(a)], rows[size_t(b)]); });
  next->Columns.push_back(std::move(Fresh));
  SetContentWatcher(&TTableElement::bodyContentWritten);
  AddContentWatch();
  Table.fSortKeys = std::move(next);
  Kept = Table.fSortKeys.get();
  Keys = &Kept->Columns.back();
}

// Sorts one run of slots in place, as a plain array sorts: rows without a
// cell stay together in their order, first ascending and last descending.
template <class P, class K>
void TTableElement::TSortPass::sortRun(const TSortKeys::TColumn& Key, std::vector<P>& Pairs, K KeyOf,
                                       std::vector<int32_t>::iterator From, std::vector<int32_t>::iterator To) {
  const bool asc = Table.FSortAscending;
  Pairs.clear();
  Missing.clear();
  for (auto it = From; it != To; ++it) {
    if (Key.Cells[size_t(*it)]) Pairs.emplace_back(KeyOf(*it), *it);
    else Missing.push_back(*it);
  }
  if (asc) std::stable_sort(Pairs.begin(), Pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  else std::stable_sort(Pairs.begin(), Pairs.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
  auto out = From;
  if (asc) out = std::copy(Missing.begin(), Missing.end(), out);
  for (const auto& p : Pairs) *out++ = p.second;
  if (!asc) std::copy(Missing.begin(), Missing.end(), out);
}

// Runs between group rows are sorted each on its own; total rows end
// their run in their order.
void TTableElement::TSortPass::sortRuns() {
  const std::vector<TRowPlace>& place = Kept ? Kept->Places : Places;
  const TSortKeys::TColumn& key = *Keys;
  Order.reserve(size_t(N));
  std::vector<int32_t> totals;
  size_t runStart = 0;
  auto flush = [&] {
    const auto from = Order.begin() + std::ptrdiff_t(runStart);
    if (key.Kind == TKeyKind::Text)
      sortRun(key, Texted, [&](int32_t k) { return std::string_view(key.Texts[size_t(k)]); }, from, Order.end());
    else
      sortRun(key, Numbered, [&](int32_t k) { return key.Numbers[size_t(k)]; }, from, Order.end());
    Order.insert(Order.end(), totals.begin(), totals.end());
    totals.clear();
  };
  for (int32_t k : Current) {
    switch (place[size_t(k)]) {
      case TRowPlace::Group:
        flush();
        Order.push_back(k);
        runStart = Order.size();
        break;
      case TRowPlace::Total:
        totals.push_back(k);
        break;
      case TRowPlace::Run:
        Order.push_back(k);
        break;
    }
  }
  flush();
}

// The body takes the new order: slot k sat at the position where Current
// holds it.
void TTableElement::TSortPass::permuteBody() {
  std::vector<int32_t> from(static_cast<size_t>(N));
  if (Kept) {
    std::vector<int32_t> at(static_cast<size_t>(N));
    for (int i = 0; i < N; ++i) at[size_t(Current[size_t(i)])] = i;
    for (int i = 0; i < N; ++i) from[size_t(i)] = at[size_t(Order[size_t(i)])];
    Kept->Order = Order;
  } else {
    from = Order;
  }
  Table.Body->Permute(from.data());
}

void TTableElement::Sort(int Col, bool Asc) {
  (void)Asc;
  if (!Body) Prepare();
  const bool asc = Col != SortColumn ? true : !FSortAscending;
  if (HeaderCount() > 0) {
    if (SortColumn >= 0)
      if (TElement* a = childTagged(HeaderCell(SortColumn), u"a")) {
        a->RemoveClass(u"sort-up");
        a->RemoveClass(u"sort-down");
      }
    if (Col >= 0)
      if (TElement* a = childTagged(HeaderCell(Col), u"a")) a->AddClass(asc ? u"sort-up" : u"sort-down");
  }
  SortColumn = Col;
  FSortAscending = asc;
  if (Col >= 0) sortBody();
  // The tree keeps its order: only numbers a tree edit left stale change.
  if (Document && Document->FIndexesDirty) Document->RecalcIndexes();
  // Without row spans each row keeps its cells' columns.
  const int h = HeaderCount();
  if (HasTableFlag(tfHasRowspans)) {
    BuildGrid();
  } else if (const TSortKeys* k = fSortKeys.get(); k && Col >= 0 && RowCount == h + BodyCount()) {
    for (int i = 0; i < h; ++i)
      if (TTableRow* r = Row(i)) r->Row = i;
    // Slot k's row now stands where the order holds k.
    std::vector<int32_t> at(k->Order.size());
    for (size_t i = 0; i < k->Order.size(); ++i) at[size_t(k->Order[i])] = int32_t(i);
    // In memory order, each row fetched a little ahead: the rows are far
    // apart, and a layout since the last sort has left none of them near.
    const std::vector<int32_t>& by = k->ByAddress;
    const size_t m = by.size();
    for (size_t j = 0; j < m; ++j) {
      if (j + 16 < m) __builtin_prefetch(&k->Rows[size_t(by[j + 16])]->Row, 1);
      k->Rows[size_t(by[j])]->Row = h + at[size_t(by[j])];
    }
  } else {
    renumberRows(0);
  }
  FSorted = true;
  if (Document) {
    Document->Changed = true;
    Document->NeedRecalc = true;
  }
}

void TTableElement::FastInnerHTML(TFastString& FS) {
  // Sorted rows are written in their order: they move into the first body
  // section first, so the tree holds that order too.
  if (FSorted && TBodies && TBodies->Count() > 0 && Body) {
    auto* first = static_cast<TElement*>(TBodies->Get(0));
    for (int i = 0; i < BodyCount(); ++i) first->Add(static_cast<TElement*>(Body->Get(i)));
  }
  TElement::FastInnerHTML(FS);
}

// --- Grouping -----------------------------------------------------------------------

void TTableElement::insertGroupRow(int I, StringView Text) {
  auto* at = static_cast<TElement*>(Body->Get(I));
  TElement* parent = at->Parent() ? at->Parent() : this;
  auto* row = static_cast<TTableRow*>(parent->AddChild(&TTableRow::ClassType));
  row->SetTag(u"tr");
  row->TagType = htIdent;
  if (at->Parent()) parent->InsertBefore(at, row);
  Body->Insert(I, row);
  row->Table = this;
  const String shown = IsBlankString(Text) ? String(u"-") : EscapeHtmlText(Text);
  row->SetOuterHTML(u"<tr class=\"group\"><td colspan=\"" + Format(u"%d", int(ColCount)) + u"\">" + shown +
                    u"</td></tr>");
  // Still a row of the table: its restyle must not prepare the grid again,
  // which would bring back the tree's order of the rows.
  if (TElementStyle* st = ElementStyleOf(row)) st->SetDisplay(dsTableRow);
}

void TTableElement::Group(int Col) {
  if (!Body) Prepare();
  if (BodyCount() == 0) return;
  editing(true, [&] {
    for (int i = 0; i < HeaderCount(); ++i)
      if (TTableRow* r = childAs<TTableRow>(Header->Get(i)))
        if (TTableCell* c = r->Cells(Col)) {
          hideCell(c);
          if (c->Attributes()) c->Attributes()->ClearAttr(u"class");
        }
    if (Col != SortColumn) SetSortColumn(Col);
    auto textOf = [&](int i) {
      TTableRow* r = childAs<TTableRow>(Body->Get(i));
      TTableCell* c = r ? r->Cells(Col) : nullptr;
      return c ? c->GetRawInnerText() : String();
    };
    String value = textOf(0);
    if (TTableRow* r = childAs<TTableRow>(Body->Get(0)))
      if (TTableCell* c = r->Cells(Col)) hideCell(c);
    insertGroupRow(0, value);
    for (int i = 1; i < BodyCount(); ++i) {
      auto* r = static_cast<TElement*>(Body->Get(i));
      if (!isTotalRow(r)) {
        const String text = textOf(i);
        if (text != value) {
          value = text;
          insertGroupRow(i, value);
          ++i;
        }
      }
      if (TTableRow* row = childAs<TTableRow>(Body->Get(i)))
        if (TTableCell* c = row->Cells(Col)) hideCell(c);
    }
    RowCount = HeaderCount() + BodyCount();
    renumberRows(0);
  });
}

void TTableElement::Ungroup(StringView ColName, int NewIndex) {
  if (!Body) Prepare();
  // The header cell shown at NewIndex: hidden cells of a grouped column
  // keep the column they had.
  TTableCell* target = HeaderCell(NewIndex);
  if (target && DisplayOf(target) == dsNone) {
    target = nullptr;
    for (int i = HeaderCount() - 1; i >= 0 && !target; --i) {
      auto* r = static_cast<TElement*>(Header->Get(i));
      for (int k = 0; k < r->Count() && !target; ++k)
        if (auto* c = childAs<TTableCell>(r->ChildNodes(k));
            c && DisplayOf(c) != dsNone && NewIndex >= c->Col && NewIndex < c->Col + c->ColSpan)
          target = c;
    }
  }
  TTableCell* matching = nullptr;
  for (int i = 0; i < HeaderCount(); ++i) {
    TElement* r = static_cast<TElement*>(Header->Get(i));
    for (int k = 0; k < r->Count(); ++k)
      if (auto* c = childAs<TTableCell>(r->ChildNodes(k)); c && c->GetAttribute(u"field") == ColName) {
        c->SetTag(u"th");
        matching = c;
        break;
      }
  }
  // Without the column's header cell nothing is grouped by it.
  if (!matching) return;
  editing(true, [&] {
    for (int i = BodyCount() - 1; i >= 0; --i) {
      auto* r = static_cast<TElement*>(Body->Get(i));
      if (!isGroupRow(r)) continue;
      Body->Delete(i);
      freeRow(r);
    }
    for (int i = 0; i < BodyCount(); ++i) {
      auto* r = static_cast<TElement*>(Body->Get(i));
      for (int k = 0; k < r->Count(); ++k)
        if (auto* c = childAs<TTableCell>(r->ChildNodes(k)); c && c->GetAttribute(u"field") == ColName) c->SetTag(u"td");
    }
    RowCount = HeaderCount() + BodyCount();
    renumberRows(0);
  });
  // The restored column's place comes from the grid rebuilt with it.
  if (Document) Document->RecalcStylesForWholeLayout();
  BuildGrid();
  if (target && target != matching) MoveColumn(matching->Col, target->Col);
}

// --- Column moves -------------------------------------------------------------------

void TTableRow::MoveCell(int Index, int NewIndex) {
  TTableCell* a = Cells(Index);
  TTableCell* b = Cells(NewIndex);
  if (!a || !b || a == b) return;
  if (Table) Table->dropSortKeys();
  const int ia = a->NodeIndex(), ib = b->NodeIndex();
  const uint16_t bCol = b->Col;
  if (ib < ia) {
    for (int k = ib; k < ia; ++k)
      if (auto* c = table_util::childAs<TTableCell>(ChildNodes(k))) c->Col = uint16_t(c->Col + 1);
    a->Col = bCol;
    InsertBefore(b, a);
  } else {
    for (int k = ia + 1; k <= ib; ++k)
      if (auto* c = table_util::childAs<TTableCell>(ChildNodes(k)); c && c->Col > 0) c->Col = uint16_t(c->Col - 1);
    a->Col = bCol;
    InsertAfter(b, a);
  }
}

void TTableElement::MoveColumn(int Index, int NewIndex) {
  if (Index == NewIndex) {
    if (Document) Document->NeedRepaint = true;
    return;
  }
  if (!Body) Prepare();
  TTableCell* sortCell = SortColumn >= 0 ? HeaderCell(SortColumn) : nullptr;
  for (int i = 0; i < HeaderCount(); ++i)
    if (TTableRow* r = childAs<TTableRow>(Header->Get(i))) r->MoveCell(Index, NewIndex);
  if (sortCell) SortColumn = sortCell->Col;
  for (int i = 0; i < BodyCount(); ++i)
    if (TTableRow* r = childAs<TTableRow>(Body->Get(i)); r && !r->HasClass(u"group")) r->MoveCell(Index, NewIndex);
  if (Index >= 0 && NewIndex >= 0 && ColDescCount - 1 >= std::max(Index, NewIndex) &&
      int(ColDesc.size()) >= ColDescCount) {
    TElement* moving = ColDesc[size_t(Index)];
    TElement* to = ColDesc[size_t(NewIndex)];
    if (moving != to && to->Parent()) {
      if (Index < NewIndex) to->Parent()->InsertAfter(to, moving);
      else to->Parent()->InsertBefore(to, moving);
      ColDesc.erase(ColDesc.begin() + Index);
      ColDesc.insert(ColDesc.begin() + NewIndex, moving);
    }
  }
  BuildGrid();
  PrepareColumns();
  if (Document) {
    if (Document->AfterTableColumnMoved) Document->AfterTableColumnMoved(this, Index, NewIndex);
    Document->Changed = true;
    Document->NeedRecalc = true;
    Document->NeedRepaint = true;
  }
}

// --- Header drops -------------------------------------------------------------------

bool TTableCell::HeaderDropped(TElement* Target) {
  if (!tagIs(this, u"th") || !Target) return false;
  TTableElement* t = Table();
  if (!t) return false;
  if (auto* other = childAs<TTableCell>(Target); other && tagIs(other, u"th") && other->Table() == t) {
    t->MoveColumn(Col, other->Col);
    return true;
  }
  if (!Target->HasClass(u"table-group-box") || Target->Count() > 1) return false;
  // The tag is the header cell as a div; a cell whose markup is not XML
  // gives a tag with its field and text only.
  String markup;
  try {
    THtXMLNode tag;
    tag.ParseXML(GetOuterHTML());
    tag.SetTag(u"div");
    for (int i = 0; i < tag.GetCount(); ++i)
      if (THtXMLNode* a = tag.GetNode(i); a->Tag() == u"a" && a->HasAttribute(u"onclick")) a->SetAttr(u"onclick", u"");
    tag.SetAttr(u"class", u"group-tag");
    markup = tag.XML();
  } catch (const Exception&) {
    markup = u"<div class=\"group-tag\" field=\"" + EscapeAttrValue(GetAttribute(u"field")) + u"\">" +
             EscapeHtmlText(GetRawInnerText()) + u"</div>";
  }
  auto* box = static_cast<TElement*>(Target->AddChild(Target->GetElementClass(u"div", nullptr)));
  box->SetOuterHTML(markup);
  t->Group(Col);
  if (Document) {
    Document->Changed = true;
    Document->NeedRecalc = true;
  }
  return true;
}

}  // namespace ht
