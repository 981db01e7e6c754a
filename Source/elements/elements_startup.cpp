#include "elements/elements_startup.h"

#include "document/element_registry.h"
#include "document/pointer_services.h"
#include "document/table_hooks.h"
#include "elements/form_elements.h"
#include "elements/svg_elements.h"
#include "elements/table_element.h"
#include "paint/paint_cycle.h"
#include "paint/paint_startup.h"

namespace ht {

namespace {

int startCount = 0;

template <class T>
const T* as(const TElement& E) {
  return E.ClassRefOf()->InheritsFrom(&T::ClassType) ? static_cast<const T*>(&E) : nullptr;
}

bool isRow(const TElement& E) { return as<TTableRow>(E) != nullptr; }
bool isCell(const TElement& E) { return as<TTableCell>(E) != nullptr; }

// The table a cell being sized belongs to, so its resize hint can show
// the cell's share of the table.
TElement* cellTableOf(const TElement& E) {
  const auto* c = as<TTableCell>(E);
  return c ? c->Table() : nullptr;
}

TElement* tableOf(const TElement& E) {
  if (const auto* r = as<TTableRow>(E)) return r->Table;
  if (const auto* c = as<TTableCell>(E)) return c->Table();
  return nullptr;
}

int rowOf(const TElement& E) {
  if (const auto* r = as<TTableRow>(E)) return r->Table ? r->Row : -1;
  if (const auto* c = as<TTableCell>(E)) {
    const auto* r = c->Parent() ? as<TTableRow>(*c->Parent()) : nullptr;
    return r && r->Table ? r->Row : -1;
  }
  return -1;
}

int colOf(const TElement& E) {
  const auto* c = as<TTableCell>(E);
  return c ? c->Col : 0;
}

int colSpanOf(const TElement& E) {
  const auto* c = as<TTableCell>(E);
  return c ? c->ColSpan : 1;
}

int rowSpanOf(const TElement& E) {
  const auto* c = as<TTableCell>(E);
  return c ? c->GetRowSpan() : 1;
}

TElement* nextCellOf(const TElement& E) {
  const auto* c = as<TTableCell>(E);
  return c ? c->GetNextCell() : nullptr;
}

TElement* previousCellOf(const TElement& E) {
  const auto* c = as<TTableCell>(E);
  return c ? c->GetPreviousCell() : nullptr;
}

int rowCountOf(const TElement& E) {
  const auto* t = as<TTableElement>(E);
  return t ? t->RowCount : 0;
}

int colCountOf(const TElement& E) {
  const auto* t = as<TTableElement>(E);
  return t ? t->ColCount : 0;
}

TElement* lastCellOf(const TElement& E) {
  const auto* t = as<TTableElement>(E);
  return t ? t->LastCell() : nullptr;
}

int selectedColumnOf(const TElement& E) {
  const auto* t = as<TTableElement>(E);
  return t ? t->SelectedColumn : -1;
}

// An element about to be freed leaves the bookkeeping of the table it lies
// in (rows forget themselves: see ~TTableRow).
void forgetInTable(TElement& E) {
  for (TElement* p = E.Parent(); p; p = p->Parent())
    if (auto* t = dynamic_cast<TTableElement*>(p)) {
      t->ForgetPart(&E);
      return;
    }
}

// An element moved out of the table it lies in leaves its bookkeeping
// there, and so does one moved into a cell's content: a col element there
// describes no column. Rows and cells moved among the table's sections and
// rows, col elements among its children and colgroups (the table's own
// edits) keep their places in it.
void leaveTable(TElement& E, TElement& Receiver) {
  for (TElement* p = E.Parent(); p; p = p->Parent())
    if (auto* t = dynamic_cast<TTableElement*>(p)) {
      int depth = 0;
      const TElement* r = &Receiver;
      // A table nested in this one is another table's grid, however
      // shallow: a row moved into it is no row of this table any more.
      for (; r && r != t && !dynamic_cast<const TTableElement*>(r); r = r->Parent()) ++depth;
      const bool gridPart = dynamic_cast<TTableRow*>(&E) || dynamic_cast<TTableCell*>(&E);
      if (r != t || depth > (gridPart ? 2 : 1)) t->ForgetPart(&E, true);
      return;
    }
}

// An element placed in a table, in one of its sections or colgroups, or in
// one of its rows by other code than the table's own edits: the table reads
// its rows, columns and cells again, in the tree's order, at its next style
// pass, as a fresh parse of the markup does (a row moved in from another
// table, or after a section, is a row of this one there).
void placedInTable(TElement& E) {
  TElement* p = E.Parent();
  if (!p || E.IsText()) return;
  auto* t = dynamic_cast<TTableElement*>(p);
  if (!t && p->Parent()) t = dynamic_cast<TTableElement*>(p->Parent());
  if (!t && dynamic_cast<TTableRow*>(p) && p->Parent()) {
    t = dynamic_cast<TTableElement*>(p->Parent());
    if (!t && p->Parent()->Parent()) t = dynamic_cast<TTableElement*>(p->Parent()->Parent());
  }
  if (!t || t->Editing() || t->HasFlag(efDestroying)) return;
  t->IncludeTableFlag(tfNeedPrepare);
  t->StyleChanged(true);
}

// An element of a table rewritten by outer markup: what the table kept of
// it went with its old markup, and the new markup may make a part (a div
// made a col element, a col element a b).
void rewrittenInTable(TElement& E) {
  // Rows and cells stay rows and cells (another kind of element takes
  // their place instead), and the table's own edits rewrite them.
  if (dynamic_cast<TTableRow*>(&E) || dynamic_cast<TTableCell*>(&E)) return;
  // The parts a table reads lie in it or in its children (sections,
  // colgroups); an element deeper down is cell content.
  TElement* p = E.Parent();
  auto* t = dynamic_cast<TTableElement*>(p);
  if (!t && p) t = dynamic_cast<TTableElement*>(p->Parent());
  if (!t) return;
  t->ForgetPart(&E, true);
  t->IncludeTableFlag(tfNeedPrepare);
  t->StyleChanged(true);
}

// A group tag dropped on a header cell of the table.
void ungroupTable(TElement& Table, StringView Field, int Col) {
  if (auto* t = dynamic_cast<TTableElement*>(&Table)) t->Ungroup(Field, Col);
}

// Drawings test their shapes' geometry, in their own coordinates.
bool (*paintHitWithinBoxes)(const TElement&) = nullptr;
bool hitWithinBoxes(const TElement& E) {
  if (dynamic_cast<const TSVGElement*>(&E) || dynamic_cast<const TSVGBaseElement*>(&E)) return false;
  return paintHitWithinBoxes(E);
}

}  // namespace

void HtElementsInitialize() {
  if (startCount++ > 0) return;
  HtPaintInitialize();
  // The SVG properties join the registry before any document sheet is parsed.
  HtSVGInitialize();
  RegisterElementClass(u"table", &TTableElement::ClassType);
  RegisterElementClass(u"tr", &TTableRow::ClassType);
  RegisterElementClass(u"td", &TTableCell::ClassType);
  RegisterElementClass(u"th", &TTableCell::ClassType);
  RegisterFormElementClasses();
  THtTableHooks& hooks = HtTableHooks();
  hooks.IsTableRow = isRow;
  hooks.IsTableCell = isCell;
  hooks.Table = tableOf;
  hooks.Row = rowOf;
  hooks.Col = colOf;
  hooks.ColSpan = colSpanOf;
  hooks.RowSpan = rowSpanOf;
  hooks.NextCell = nextCellOf;
  hooks.PreviousCell = previousCellOf;
  hooks.RowCount = rowCountOf;
  hooks.ColCount = colCountOf;
  hooks.LastCell = lastCellOf;
  hooks.SelectedColumn = selectedColumnOf;
  hooks.ElementDeleted = forgetInTable;
  hooks.ElementLeaves = leaveTable;
  hooks.ElementRewritten = rewrittenInTable;
  hooks.ElementPlaced = placedInTable;
  HtPointerServices().Ungroup = ungroupTable;
  CellTableHook() = cellTableOf;
  paintHitWithinBoxes = HtPointerServices().HitWithinBoxes;
  HtPointerServices().HitWithinBoxes = hitWithinBoxes;
}

void HtElementsFinalize() {
  if (startCount == 0 || --startCount > 0) return;
  HtTableHooks() = HtDefaultTableHooks();
  HtPointerServices().Ungroup = NeutralPointerServices().Ungroup;
  CellTableHook() = nullptr;
  HtPointerServices().HitWithinBoxes = paintHitWithinBoxes;
  HtSVGFinalize();
  UnregisterFormElementClasses();
  for (const char16_t* tag : {u"table", u"tr", u"td", u"th"}) RegisterElementClass(tag, &TElement::ClassType);
  HtPaintFinalize();
}

}  // namespace ht
