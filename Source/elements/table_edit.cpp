// Data grid editing: rows and columns inserted and deleted with their spans
// and col elements, cells merged and split, the column and row counts,
// tab-separated export and the table's presentational attributes.
#include <algorithm>
#include <vector>

#include "css/style_sheet.h"
#include "document/document.h"
#include "elements/table_element.h"
#include "elements/table_util.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

namespace ht {

using namespace table_util;

namespace {

constexpr StringView kNoBreakSpace = u"\u00A0";

// The child goes in through the parent's AddChild; callers that need it at a given place move it
// afterwards with InsertBefore or InsertAfter.
TElement* makeChild(TElement* Parent, const THtNodeClass* Class, StringView Tag) {
  auto* e = static_cast<TElement*>(Parent->AddChild(Class));
  e->SetTag(Tag);
  e->TagType = htIdent;
  return e;
}

TTableCell* newCell(TElement* Row, StringView Tag) {
  return static_cast<TTableCell*>(makeChild(Row, &TTableCell::ClassType, Tag));
}

// The last cell child of Row starting before column Col (null: none), after
// which a cell of column Col belongs.
TTableCell* cellBefore(TElement* Row, int Col) {
  // The scan goes by the Col of the cells, so a cell made during an edit needs its Col set before
  // the next lookup. With cells starting at columns 0 and 3, column 2 finds the cell at 0, and
  // column 0 finds none, which places the new cell first.
  TTableCell* found = nullptr;
  for (int k = 0; k < Row->Count(); ++k)
    if (auto* c = childAs<TTableCell>(Row->ChildNodes(k)); c && c->Col < Col) found = c;
  return found;
}

// Places Cell (a child of Row) right after After, or first without one.
void placeAfter(TElement* Row, TTableCell* After, TTableCell* Cell) { Row->InsertAfter(After, Cell); }

void setSpanAttribute(TElement* Cell, StringView Name, int Value) {
  // A span of 1 is the default, so the attribute is removed instead of written as "1".
  if (Value == 1) {
    if (THtAttributes* a = Cell->Attributes()) a->ClearAttr(Name);
  } else {
    Cell->SetAttribute(Name, Format(u"%d", Value));
  }
}

void copyStyleText(TElement* From, TElement* To) {
  const String style = From->GetAttribute(u"style");
  if (!style.empty()) To->SetAttribute(u"style", style);
}

// Appends a line break and then the children of From to To.
void absorbChildren(TElement* To, TElement* From) {
  // The break goes in even if From has no children; setRowSpan checks for that before it calls.
  // The loop relies on Add taking the child out of From, since it always reads child 0. Nodes that
  // are not elements are dropped.
  makeChild(To, From->GetElementClass(u"br", nullptr), u"br");
  while (From->Count() > 0) {
    TElement* c = AsElement(From->ChildNodes(0));
    if (!c) {
      From->DeleteChild(From->ChildNodes(0));
      continue;
    }
    To->Add(c);
  }
}

}  // namespace

// --- Editing scope --------------------------------------------------------------

void TTableElement::finishEdit() {
  // The document pointer is copied first because the table may be freed further down, and the
  // document still has to be marked as changed after that.
  THtDocument* doc = Document;
  const bool layout = fEditLayout;
  fEditLayout = false;
  // deleteRow sets this flag when the last row goes. Removal waits until here so that code still
  // running in the edit keeps a live table. A table without a parent stays and is rebuilt like any
  // other.
  if (fRemovePending) {
    fRemovePending = false;
    if (TElement* p = Parent()) {
      p->DeleteChild(this);  // frees the table: nothing of it is read below
      if (doc) {
        doc->RecalcStylesForWholeLayout();
        doc->Changed = true;
        doc->NeedRecalc = true;
      }
      return;
    }
  }
  BuildGrid();
  if (!doc) return;
  doc->RecalcIndexes();
  doc->RecalcStylesForWholeLayout();
  doc->Changed = true;
  doc->NeedRecalc = true;
  doc->NeedRepaint = true;
  // A document never laid out is laid out by its next paint.
  if (layout && doc->FLaidOut) doc->Recalc();
}

// A row's Row is its index over header and body rows together. Rows before From keep their
// numbers, so callers pass the index where the change took place.
void TTableElement::renumberRows(int From) {
  for (int i = std::max(0, From); i < RowCount; ++i)
    if (TTableRow* r = Row(i)) r->Row = i;
}

// --- Rows ---------------------------------------------------------------------------

void TTableElement::InsertRow(int NewRowIndex, StringView CellContent) {
  editing(true, [&] {
    if (!Body) Prepare();
    // An index equal to RowCount is allowed and appends the row; a negative one counts as 0.
    if (NewRowIndex > RowCount) throw ERangeError(u"Table row index out of range");
    NewRowIndex = std::max(0, NewRowIndex);
    const int h = HeaderCount();
    // What each column gets: a cell spanning across the new row grows by
    // one row, every other column gets a new cell. A cell spanning several
    // columns is met once.
    std::vector<std::pair<TTableCell*, int>> widen;
    std::vector<int> newCols;
    for (int col = 0; col < ColCount;) {
      TTableCell* above = nullptr;
      // Walks up to the nearest row with a cell in this column, since a column covered from
      // further up has none in the rows between. The loop steps j once more after the find, which
      // the increment below it takes back, so j is the row the cell starts in.
      int j = NewRowIndex - 1;
      for (; j >= 0 && !above; --j)
        if (TTableRow* r = Row(j)) above = r->Cells(col);
      ++j;
      const int span = above ? above->GetRowSpan() : 1;
      // A cell from row 1 with span 3 covers rows 1 to 3: for a new row 3, 1 + 3 > 3 holds and its
      // span becomes 4. With span 2 it ends at row 2, 1 + 2 > 3 fails, and the new row gets its
      // own cell there.
      if (above && span > 1 && j + span > NewRowIndex) {
        widen.emplace_back(above, span);
        col = std::max(col + 1, above->Col + above->ColSpan);
        continue;
      }
      // Advances by one column even below a cell with a column span, so a cell two columns wide
      // that ends above the new row gets two single cells beneath it.
      newCols.push_back(col++);
    }
    // The new row's place in the tree: before the row it displaces, or
    // after the row before it; a row after the last header row opens the
    // body.
    auto rowAt = [&](int i) { return static_cast<TElement*>(i < h ? Header->Get(i) : Body->Get(i - h)); };
    TElement* parent = this;
    TElement* before = nullptr;
    TElement* after = nullptr;
    // Index h goes before the first body row and so joins that row's group, not the header. Other
    // positions inside the table follow the previous row, so a row inserted between two body
    // groups joins the earlier one.
    if (NewRowIndex < RowCount && (NewRowIndex == 0 || NewRowIndex == h)) {
      before = rowAt(NewRowIndex);
      parent = before->Parent();
    } else if (NewRowIndex == h && h > 0 && TBodies && TBodies->Count() > 0) {
      parent = static_cast<TElement*>(TBodies->Get(TBodies->Count() - 1));
    } else if (NewRowIndex > 0) {
      after = rowAt(NewRowIndex - 1);
      parent = after->Parent();
    }
    if (!parent) parent = this;
    auto* row = static_cast<TTableRow*>(makeChild(parent, &TTableRow::ClassType, u"tr"));
    if (before) parent->InsertBefore(before, row);
    else if (after) parent->InsertAfter(after, row);
    row->Table = this;
    // h is still the header count from before the insertion, and it decides both the list and the
    // offset within it.
    if (NewRowIndex < h) Header->Insert(NewRowIndex, row);
    else Body->Insert(NewRowIndex - h, row);
    // The count must rise before renumbering, which runs up to RowCount and would otherwise miss
    // the last row.
    ++RowCount;
    renumberRows(NewRowIndex);
    for (auto [cell, span] : widen) cell->SetAttribute(u"rowspan", Format(u"%d", span + 1));
    for (int col : newCols) {
      TTableCell* c = newCell(row, u"td");
      c->SetInnerText(CellContent);
      // Col is set by hand so that column lookups such as cellBefore work before the grid is built
      // again.
      c->Col = uint16_t(col);
    }
    // deleteRow looks for spans to shorten only while this flag is set.
    if (!widen.empty()) IncludeTableFlag(tfHasRowspans);
    NotifyParent(this, 5, NewRowIndex);
  });
}

// Opens no editing scope of its own: DeleteRow, SetRowCount and setRowSpan call it from within
// theirs.
void TTableElement::deleteRow(int Index) {
  if (!Body) Prepare();
  if (Index < 0 || Index >= RowCount) throw ERangeError(u"Table row index out of range");
  const int h = HeaderCount();
  auto* r = static_cast<TElement*>(Index < h ? Header->Get(Index) : Body->Get(Index - h));
  bool split = false;
  // Cells reaching below this row are cut to one row while it still has its place in the grid,
  // because setRowSpan finds rows by index. It puts replacement cells into the rows below, which
  // would otherwise lose those columns, and leaves this row's child list as it is.
  for (int k = 0; k < r->Count(); ++k)
    if (auto* c = childAs<TTableCell>(r->ChildNodes(k)); c && c->GetRowSpan() > 1) {
      c->setRowSpan(1);
      split = true;
    }
  if (Index < h) Header->Delete(Index);
  else Body->Delete(Index - h);
  --RowCount;
  freeRow(r);
  if (RowCount == 0) {
    NotifyParent(this, 6, Index);
    // A table without rows is not kept: finishEdit takes it out of its parent.
    fRemovePending = true;
    return;
  }
  if (HasTableFlag(tfHasRowspans))
    for (int j = Index - 1; j >= 0; --j) {
      TTableRow* above = Row(j);
      if (!above) continue;
      for (int k = 0; k < above->Count(); ++k) {
        auto* c = childAs<TTableCell>(above->ChildNodes(k));
        if (!c) continue;
        const String& attr = c->GetAttribute(u"rowspan");
        if (attr.empty()) continue;
        const long long v = leadingInteger(attr);
        // Shortens spans from above that reach the deleted row. For row 1 and Index 3 the limit is
        // 3: a span of 3 covers rows 1 to 3 and becomes 2, while a span of 2 ends at row 2 and
        // stays.
        if (v >= Index - j + 1) c->SetAttribute(u"rowspan", Format(u"%d", int(v - 1)));
      }
    }
  renumberRows(Index);
  if (split) BuildGrid();
  NotifyParent(this, 6, Index);
}

void TTableElement::DeleteRow(int Index) {
  editing(false, [&] { deleteRow(Index); });
}

// Appends a row without cells to the last body group. Unlike InsertRow it makes no cells, widens
// no spans and does not build the grid.
TTableRow* TTableElement::AddRow() {
  if (!TBodies || TBodies->Count() == 0) Prepare();
  auto* section = static_cast<TElement*>(TBodies->Get(TBodies->Count() - 1));
  auto* row = static_cast<TTableRow*>(makeChild(section, &TTableRow::ClassType, u"tr"));
  row->Table = this;
  // Taken before the count rises, so it is the index of the new last row.
  row->Row = RowCount;
  Body->Add(row);
  ++RowCount;
  StyleChanged(true);
  return row;
}

void TTableElement::SetRowCount(int Value) {
  editing(true, [&] {
    if (!Body) Prepare();
    Value = std::max(0, Value);
    while (RowCount < Value) InsertRow(RowCount, kNoBreakSpace);
    while (RowCount > Value) deleteRow(RowCount - 1);
  });
}

// --- Columns ------------------------------------------------------------------------

TElement* TTableElement::InsertCol(int NewColIndex, StringView CellContent, StringView AWidth) {
  TElement* result = nullptr;
  editing(true, [&] {
    if (!Body) Prepare();
    if (NewColIndex > ColCount) throw ERangeError(u"Table column index out of range");
    // Raised before anything is made, so that the grid stays whole.
    if (ColCount + 1 >= kMaxTableColumns) throw Exception(u"Too many table columns");
    NewColIndex = std::max(0, NewColIndex);
    // The cell covering the column before the new one in each row, also
    // from a row above; each spanning cell grows once.
    std::vector<TTableCell*> covering(size_t(RowCount), nullptr);
    if (NewColIndex > 0)
      for (int r = 0; r < RowCount; ++r) {
        TTableRow* row = Row(r);
        if (!row) continue;
        // The cell is entered for its own row and the rows its row span covers, where Cells finds
        // nothing. A cell in row 0 with row span 2 fills entries 0 and 1; the bound on RowCount
        // stops spans that run past the table's end.
        if (TTableCell* a = row->Cells(NewColIndex - 1)) {
          for (int k = 0; k < a->GetRowSpan() && r + k < RowCount; ++k) covering[size_t(r + k)] = a;
        }
      }
    std::vector<TTableCell*> widened;
    for (int r = 0; r < RowCount; ++r) {
      TTableRow* row = Row(r);
      if (!row) continue;
      // No span can cross the left edge, so every row gets its own cell, with tag and style taken
      // from the row's first cell. A row whose first column is covered from above has none to copy
      // and gets a plain td.
      if (NewColIndex == 0) {
        TTableCell* first = row->Cells(0);
        TTableCell* c = newCell(row, first ? StringView(first->Tag()) : StringView(u"td"));
        row->InsertAfter(nullptr, c);
        if (first) copyStyleText(first, c);
        c->SetInnerText(CellContent);
        continue;
      }
      TTableCell* a = covering[size_t(r)];
      if (!a) continue;
      const bool own = a->Parent() == row;
      // For new column 2, a cell at column 0 with span 2 ends there (0 + 2 == 2) and gets a
      // neighbour. With span 3 it reaches across, so it grows to 4 instead, handled just in the
      // row that owns it.
      if (a->Col + a->ColSpan == NewColIndex) {
        // The span ends before the new column: a cell of its own, also in
        // the rows a row span covers.
        TTableCell* anchor = own ? a : cellBefore(row, NewColIndex);
        TTableCell* c = newCell(row, a->Tag());
        placeAfter(row, anchor, c);
        copyStyleText(a, c);
        c->SetInnerText(CellContent);
        c->Col = uint16_t(NewColIndex);
      } else if (own && std::find(widened.begin(), widened.end(), a) == widened.end()) {
        widened.push_back(a);
        const int span = std::min(1024, a->ColSpan + 1);
        a->SetAttribute(u"colspan", Format(u"%d", span));
        a->ColSpan = uint16_t(span);
      }
    }
    setGridColCount(ColCount + 1);
    // A col element already stands at this index, so the new one goes in before it and the later
    // ones move up by one.
    if (NewColIndex < ColDescCount && size_t(NewColIndex) < ColDesc.size()) {
      TElement* at = ColDesc[size_t(NewColIndex)];
      TElement* parent = at->Parent() ? at->Parent() : this;
      TElement* col = makeChild(parent, GetElementClass(u"col", nullptr), u"col");
      if (at->Parent()) parent->InsertBefore(at, col);
      if (!AWidth.empty()) col->SetAttribute(u"width", AWidth);
      ColDesc.insert(ColDesc.begin() + NewColIndex, col);
      ++ColDescCount;
      result = col;
    } else {
      // Size and count are made equal first, so that each col pushed below lands at index
      // ColDescCount. With one col and new column 3, cols 1, 2 and 3 are made and the last one
      // gets the width.
      ColDesc.resize(size_t(ColDescCount));
      TElement* previous = nullptr;
      while (ColDescCount <= NewColIndex) {
        TElement* col = makeChild(this, GetElementClass(u"col", nullptr), u"col");
        if (previous) InsertAfter(previous, col);
        previous = col;
        ColDesc.push_back(col);
        ++ColDescCount;
      }
      result = ColDesc[size_t(NewColIndex)];
      if (!AWidth.empty()) result->SetAttribute(u"width", AWidth);
    }
    BuildGrid();
    NotifyParent(this, 3, NewColIndex);
  });
  return result;
}

void TTableElement::DeleteCol(int ColIndex) {
  editing(false, [&] {
    if (!Body) Prepare();
    if (ColIndex < 0 || ColIndex >= ColCount) throw ERangeError(u"Table column index out of range");
    for (int r = 0; r < RowCount; ++r) {
      TTableRow* row = Row(r);
      if (!row) continue;
      TTableCell* at = row->Cells(ColIndex);
      // Cells also returns a cell that starts further left and reaches over this column. Such a
      // cell is narrowed by the loop below, not deleted.
      if (at && at->Col != ColIndex) at = nullptr;
      for (int k = 0; k < row->Count(); ++k) {
        auto* c = childAs<TTableCell>(row->ChildNodes(k));
        // For column 2, a cell at column 1 with span 3 covers 1 to 3 and drops to span 2. A cell
        // that starts in the deleted column fails the first test and is left to the step after the
        // loop.
        if (c && c->Col < ColIndex && ColIndex < c->Col + c->ColSpan) {
          c->ColSpan = uint16_t(c->ColSpan - 1);
          setSpanAttribute(c, u"colspan", c->ColSpan);
        }
      }
      if (at) {
        // Narrowing first puts blank cells into the other columns the cell covered, in its own row
        // and in those its row span reaches. Deleting the wide cell outright would leave these
        // columns without cells.
        if (at->ColSpan > 1) at->setColSpan(1);
        row->DeleteChild(at);
      }
    }
    if (ColIndex < ColDescCount && size_t(ColIndex) < ColDesc.size()) {
      TElement* col = ColDesc[size_t(ColIndex)];
      // The entry goes first: a col element freed below is not looked for.
      ColDesc.erase(ColDesc.begin() + ColIndex);
      --ColDescCount;
      const String span = col->GetAttribute(u"span");
      // A col with a span describes several columns, so it loses one instead of being deleted: "3"
      // becomes "2", and "2" clears the attribute since one column is the default.
      if (span == u"2") {
        col->Attributes()->ClearAttr(u"span");
      } else if (!span.empty()) {
        col->SetAttribute(u"span", Format(u"%d", int(leadingInteger(span) - 1)));
      } else if (TElement* p = col->Parent()) {
        p->DeleteChild(col);
      }
    }
    BuildGrid();
    NotifyParent(this, 4, ColIndex);
  });
}

void TTableElement::SetColCount(int Value) {
  editing(true, [&] {
    if (!Body) Prepare();
    Value = std::max(0, Value);
    while (ColCount < Value) InsertCol(ColCount, kNoBreakSpace, u"100");
    while (ColCount > Value) DeleteCol(ColCount - 1);
  });
}

// --- Export, attributes, cell styles -------------------------------------------------

String TTableElement::AsCSV() {
  String s;
  for (int r = 0; r < RowCount; ++r) {
    if (r > 0) s += u"\r\n";
    TTableRow* row = Row(r);
    TTableCell* last = nullptr;
    String text;
    for (int c = 0; c < ColCount; ++c) {
      if (c > 0) s += u'\t';
      TTableCell* cell = row ? row->Cells(c) : nullptr;
      // A column without a cell, such as one covered by a row span from above, gives an empty
      // field; its tab is already written, so the columns stay aligned.
      if (!cell) continue;
      // A cell spanning columns repeats its text in each of them; the quoted text is built once
      // and reused while the same cell comes back.
      if (cell != last) {
        last = cell;
        const String raw = cell->GetInnerText();
        StringView t = raw;
        while (!t.empty() && IsBlankChar(t.back())) t.remove_suffix(1);
        text.assign(1, u'"');
        for (char16_t ch : t) {
          // Quotes inside the text are doubled: say "hi" is written as "say ""hi""".
          if (ch == u'"') text += u'"';
          text += ch;
        }
        text += u'"';
      }
      s += text;
    }
  }
  return s;
}

void TTableElement::ParseAttribute(StringView Param, StringView Value) {
  TElement::ParseAttribute(Param, Value);
  long long v = 0;
  if (SameTextAscii(Param, u"cellspacing")) {
    AddVirtualCSS2(u"border-spacing", String(TrimBlanks(Value)) + u"px");
  } else if (SameTextAscii(Param, u"cellpadding")) {
    // A value that is not an integer leaves the padding unchanged. The clamp comes before the cast
    // so that a huge number fits an int.
    if (readInteger(Value, v)) CellPadding = int(std::clamp<long long>(v, -100000, 100000));
  } else if (SameTextAscii(Param, u"border")) {
    // Zero adds no declarations and leaves CellBorderWidth alone, whereas 3 sets it to 3 and gives
    // a solid 3px border.
    if (Value == u"0") return;
    // A bare "border" reaches here with its own name as the value, as do
    // other words: all mean the plain one-pixel border.
    if (Value.empty() || !readInteger(Value, v)) v = 1;
    const int w = int(std::clamp<long long>(v, -100000, 100000));
    CellBorderWidth = w;
    AddVirtualCSS2(u"border-width", Format(u"%dpx", w));
    AddVirtualCSS2(u"border-style", u"solid");
  } else if (SameTextAscii(Param, u"bordercolor")) {
    AddVirtualCSS2(u"border-color", Value);
  } else if (SameTextAscii(Param, u"bgcolor")) {
    AddVirtualCSS2(u"background-color", Value);
  }
}

void TTableElement::ClearCellWidths() {
  for (int r = 0; r < RowCount; ++r) {
    TElement* row = Row(r);
    if (!row) continue;
    for (int k = 0; k < row->Count(); ++k) {
      TElement* c = AsElement(row->ChildNodes(k));
      if (!c) continue;
      // A width can come from the attribute or from CSS, so both are cleared; clearing just one
      // would leave the other in force.
      if (childAs<TTableCell>(c) && c->Attributes()) c->Attributes()->ClearAttr(u"width");
      c->ClearCSS(u"width", true);
    }
  }
}

void TTableElement::SetColumnStyle(int ColumnIndex, StringView AStyle) {
  for (int i = 0; i < BodyCount(); ++i) {
    auto* row = childAs<TTableRow>(Body->Get(i));
    // Header rows are not visited, and body rows of class total or group keep their own style.
    if (!row || row->HasClass(u"total") || row->HasClass(u"group")) continue;
    TTableCell* c = row->Cells(ColumnIndex);
    if (!c) continue;
    c->SetAttr(u"style", AStyle);
    // The sheet parsed from the old style is dropped and its processed flag cleared, so that the
    // new attribute text is read in its place.
    c->ClearSelfStyleSheet();
    c->ExcludeFlag(efSelfStyleProcessed);
    c->StyleChanged(true);
  }
  SetStyleCalculated(false);
  if (Document) {
    Document->Changed = true;
    Document->NeedRecalc = true;
    Document->NeedRepaint = true;
  }
}

// --- Cells: merging and splitting ---------------------------------------------------

void TTableCell::CopyInlineDeclarations(TTableCell* Target, std::initializer_list<StringView> Names) {
  TCSSStyleSheet* sheet = SelfStyleSheet();
  if (!Target || !sheet || sheet->Sections().empty()) return;
  String css;
  // Declarations keep the order they have in the sheet's first section, so a later one still
  // overrides an earlier one in the target.
  for (const TCSSValue& v : sheet->Sections().front()->Values)
    for (StringView name : Names)
      if (SameTextAscii(v.Name, name)) {
        String d = v.AsString();
        // Priority is added back if the text lacks it: the closing semicolon comes off first, so
        // "border-right: 1px;" becomes "border-right: 1px !important;".
        if (v.Important && d.find(u"important") == String::npos) {
          if (!d.empty() && d.back() == u';') d.pop_back();
          d += u" !important;";
        }
        css += d;
      }
  if (!css.empty()) Target->AddCSS(css, false, 1);
}

void TTableCell::setColSpan(int Value) {
  TTableElement* t = Table();
  // The span may not pass the table's right edge: at column 3 of 5 it is at most 2.
  const int v = t ? std::min(Value, int(t->ColCount) - int(Col)) : std::min(Value, 1024);
  if (v <= 0 || v == ColSpan) return;
  const int row0 = GetRow();
  const int rows = t ? GetRowSpan() : 1;
  if (v > ColSpan && t) {
    for (int r = row0; r < row0 + rows && r < t->RowCount; ++r) {
      TTableRow* row = t->Row(r);
      // The neighbour is looked up with the old ColSpan, which must stay unchanged until all
      // covered rows are done; it is written at the end.
      TTableCell* x = row ? row->Cells(Col + ColSpan) : nullptr;
      if (!x || x == this) continue;
      if (x->SelfStyleSheet())
        x->CopyInlineDeclarations(this, {u"border-right", u"border-right-width", u"border-right-color", u"border-right-style"});
      int k = v - ColSpan;
      int pos = x->NodeIndex();
      while (pos < row->Count() && k > 0) {
        auto* c = childAs<TTableCell>(row->ChildNodes(pos));
        if (!c || c == this) {
          ++pos;
          continue;
        }
        // The neighbour is wider than the columns still wanted, so it gives up k of them and keeps
        // its content: with k = 2 and span 3 it stays with span 1.
        if (c->ColSpan > k) {
          c->ColSpan = uint16_t(c->ColSpan - k);
          setSpanAttribute(c, u"colspan", c->ColSpan);
          break;
        }
        if (THtNode* last = Last(); last != this)
          if (auto* text = AsElement(last); text && text->IsText()) text->SetContent(text->Content() + u" ");
        absorbChildren(this, c);
        // The width is read before the cell is deleted. pos does not advance, because the next
        // sibling moves into its place.
        k -= c->ColSpan;
        row->DeleteChild(c);
      }
    }
  } else if (v < ColSpan && t) {
    for (int r = row0; r < row0 + rows && r < t->RowCount; ++r) {
      TTableRow* row = t->Row(r);
      if (!row) continue;
      // In the rows below, this cell is not a child, so the new cells follow the last one that
      // starts left of it.
      TTableCell* anchor = r == row0 ? this : cellBefore(row, Col);
      for (int n = 0; n < ColSpan - v; ++n) {
        TTableCell* c = newCell(row, Tag());
        placeAfter(row, anchor, c);
        if (SelfStyleSheet()) copyStyleText(this, c);
        c->SetInnerText(kNoBreakSpace);
        // Narrowing from 3 to 1 at column 2 gives new cells at columns 3 and 4, each placed after
        // the one before.
        c->Col = uint16_t(Col + v + n);
        anchor = c;
      }
    }
  }
  ColSpan = uint16_t(v);
  setSpanAttribute(this, u"colspan", v);
}

void TTableCell::setRowSpan(int Value) {
  TTableElement* t = Table();
  TTableRow* own = childAs<TTableRow>(Parent());
  // Outside a table's grid there are no neighbours to merge or refill, so just the attribute
  // changes.
  if (!t || !own || own->Table != t) {
    if (Value >= 1) setSpanAttribute(this, u"rowspan", std::min(Value, 65535));
    return;
  }
  const int row0 = GetRow(), span = GetRowSpan();
  int v = std::min(Value, t->RowCount - row0);
  if (v <= 0 || v == span) return;
  int d = v - span;
  if (d < 0) {
    // Gives the rows at the lower end of the span their own cells again: from row 1, going from
    // span 4 to 2 fills rows 4 and 3. They keep the column span but start without content.
    for (int r = row0 + span - 1, n = 0; n < -d && r > row0; --r, ++n) {
      TTableRow* row = t->Row(r);
      if (!row) continue;
      TTableCell* anchor = cellBefore(row, Col);
      TTableCell* c = newCell(row, u"td");
      placeAfter(row, anchor, c);
      if (SelfStyleSheet()) copyStyleText(this, c);
      if (ColSpan > 1) {
        c->ColSpan = ColSpan;
        c->SetAttribute(u"colspan", Format(u"%d", int(ColSpan)));
      }
      c->Col = Col;
    }
  } else {
    // Every cell to absorb must start in this cell's column with its span.
    for (int r = row0 + span; r < row0 + v; ++r) {
      // Checked before anything changes, so a refused merge leaves the table as it was.
      TTableRow* row = t->Row(r);
      TTableCell* y = row ? row->Cells(Col) : nullptr;
      if (y && (y->ColSpan != ColSpan || y->Col != Col)) return;
    }
    if (TTableRow* last = t->Row(row0 + v - 1))
      if (TTableCell* y = last->Cells(Col); y && y->SelfStyleSheet())
        y->CopyInlineDeclarations(this, {u"border-bottom", u"border-bottom-width", u"border-bottom-color",
                                         u"border-bottom-style"});
    for (int r = row0 + span; r < row0 + v && d > 0;) {
      TTableRow* row = t->Row(r);
      TTableCell* y = row ? row->Cells(Col) : nullptr;
      if (!y) {
        ++r;
        continue;
      }
      // Read before y is deleted, as both the remaining count and the step to the next row need
      // it.
      const int u = y->GetRowSpan();
      if (d < u) {
        // The rest of y's span stays below this cell's new end: y moves
        // down to the first row it still covers alone.
        TTableRow* target = t->Row(r + d);
        // Growing from row 0 to span 3 over a cell in row 1 with span 3: d = 2, so y moves to row
        // 3 with span 1 and its content is not absorbed.
        if (target && target != row) {
          target->InsertAfter(cellBefore(target, Col), y);
          y->Col = Col;
        }
        setSpanAttribute(y, u"rowspan", u - d);
        break;
      }
      d -= u;
      if (y->Count() > 0) absorbChildren(this, y);
      row->DeleteChild(y);
      r += u;
    }
    // A cell as wide as the table leaves no cells of their own in the rows it absorbed. These rows
    // are deleted and the cell ends with span 1.
    if (Col == 0 && ColSpan == t->ColCount) {
      while (v > 1 && row0 + 1 < t->RowCount) {
        t->deleteRow(row0 + 1);
        --v;
      }
      v = 1;
    }
  }
  setSpanAttribute(this, u"rowspan", v);
}

void TTableCell::SetColSpan(int Value) {
  TTableElement* t = Table();
  if (!t) return setColSpan(Value);
  t->editing(true, [&] {
    // setColSpan changes cells but does not build the grid, so that DeleteCol can call it inside
    // its own edit and build once at the end; here the build has to follow.
    setColSpan(Value);
    t->BuildGrid();
  });
}

void TTableCell::SetRowSpan(int Value) {
  TTableElement* t = Table();
  if (!t) return setRowSpan(Value);
  t->editing(true, [&] {
    setRowSpan(Value);
    t->BuildGrid();
  });
}

}  // namespace ht
