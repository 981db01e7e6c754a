#pragma once
// Tables: the table element builds a grid from its markup (rows in header
// then body order, each cell placed at a starting column with its column
// and row spans) that column widths, row layout, paging and drawing read.
// The grid is derived from the element tree and rebuilt from it whenever
// the table's content or a row's display changes; the tree stays the
// content.
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

#include "document/element.h"
#include "elements/table_columns.h"
#include "layout/flow.h"

namespace ht {

class THtCanvasClass;
class TTableRow;
class TTableCell;

enum TTableFlag : uint8_t {
  tfHasColspans,     // a placed cell spans more than one column
  tfHasRowspans,     // a placed cell spans more than one row
  tfHasAutoColumns,  // declared for the column set; nothing sets it
  tfNeedPrepare,     // a row's display changed: the next restyle prepares again
};
using TTableFlags = uint8_t;

// Columns are counted in 16 bits with a carry counter each; the grid stays
// below this many.
constexpr int kMaxTableColumns = 2048;

class TTableElement : public TElement {
  friend class TTableCell;
  friend class TTableRow;

 public:
  static const THtNodeClass ClassType;
  const THtNodeClass* ClassRefOf() const override { return &ClassType; }

  TTableElement();
  ~TTableElement() override;

  int SortColumn = -1;
  uint16_t ColCount = 0;
  bool fBorderCollapse = false;
  bool fLastRowComplete = false, fHeaderComplete = false;
  int fFirstBodyRow = 0, fLastBodyRow = 0, fPrevLastBodyRow = 0;
  int fFirstHeaderRow = 0, fLastHeaderRow = 0, fPrevLastHeaderRow = 0;
  int RowCount = 0;
  float fWidthBase = 0;
  // Non-owning row lists, null until the first Prepare.
  std::unique_ptr<TElementList> Header, Body, TBodies;
  TTableFlags TableFlags = 0;
  std::vector<TElement*> ColDesc;  // the col element of each described column
  int CellBorderWidth = 0;
  int ColDescCount = 0;
  int HCellSpacing = 2, VCellSpacing = 2;
  int CellPadding = 1;
  int BorderHeight = 0, BorderWidth = 0;
  int SelectedColumn = -1;
  TElement* THead = nullptr;
  TElement* TFoot = nullptr;
  TElement* Caption = nullptr;
  int AddRowMark = -1, AddColMark = -1;
  bool HeaderFit = false, HeaderRepeat = false;
  // Paged: the head's height on the page the table began on, rows and
  // spacing. A head leaving a later page no room for the next body row is
  // not repeated there, nor after: repeated, a head as tall as the page kept
  // every body row off the paper.
  float fHeadHeight = 0;
  // Paged: the head row fFirstHeaderRow was cut at the end of the last page
  // (a head taller than the page) and goes on at the top of this one, as a
  // cut body row does; the head rows before it printed already.
  bool fHeadGoesOn = false;
  std::unique_ptr<TTableColumns> Columns;
  int fMaxRowSpan = 1;  // the longest row span the last layout met
  bool fScrollingDescendants = false;  // scroll bars or hosted controls stand inside the table

  bool HasTableFlag(TTableFlag f) const { return TableFlags & (1u << f); }
  void IncludeTableFlag(TTableFlag f) { TableFlags |= uint8_t(1u << f); }
  void ExcludeTableFlag(TTableFlag f) { TableFlags &= uint8_t(~(1u << f)); }

  // Rebuilds the row lists, sections, caption and column descriptions from
  // the children, adds an implicit tbody when there is none, then builds
  // the grid. The grid holds at most 2047 columns: cells starting past them
  // are hidden and col descriptions past them are dropped, the rest of the
  // table and the page stay.
  void Prepare();
  // Places every cell of the rows and numbers the rows.
  void BuildGrid();
  // Header rows first, then body rows; no range check.
  TTableRow* Row(int Index) const;
  // Raises ERangeError "Table row index out of range" when ARow >= RowCount;
  // else the cell of that row covering Col, or null.
  TTableCell* GetCells(int Col, int ARow) const;
  TTableCell* Cells(int Col, int ARow) const { return GetCells(Col, ARow); }
  // The cell of the last row covering the last column; null when empty.
  TTableCell* GetLastCell() const;
  TTableCell* LastCell() const { return GetLastCell(); }
  // The header cell of Col: with several header rows, only a cell starting
  // exactly at Col, searched from the last header row up.
  TTableCell* HeaderCell(int Col) const;
  // The first body cell covering Index from the last body row up.
  TTableCell* BodyCell(int Index) const;
  // Merges columns that every cell starting there spans alike.
  void RemoveUnecessaryColspans();
  void SetInnerHTML(StringView s) override;
  void SetOuterHTML(StringView s) override;
  // The element's cascade, then the grid again, the sections' display and
  // a pending Prepare.
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  bool RestyledEveryPass() const override { return true; }
  // The index in Body of the nearest row at or above RowElement whose class
  // is exactly "group" (0 when none).
  int GroupRowIndex(TElement* RowElement) const;
  // Resets the paging state.
  void ResetPaging();
  // E, or an element holding E, is being freed: the row lists, sections,
  // caption and col elements let go of what lies in it, and the next
  // restyle prepares the table again.
  // E leaves the table's bookkeeping; with Subtree (E moved out of the
  // table whole) so do the parts inside E: the col elements of a moved
  // colgroup, a caption inside a moved section.
  void ForgetPart(TElement* E, bool Subtree = false);
  // Whether one of the table's own edits (grid, sorting) is running.
  bool Editing() const { return fEditDepth > 0; }

  // --- Column widths (table_widths.cpp) -------------------------------------
  // Spacing, columns measured from the cells, the table's min- and
  // max-content widths.
  void UpdateMinMaxWidth(float AMinWidth, float AMaxWidth) override;
  // Distributes the width the table may use over its columns.
  void CalcTableColumns() override;
  void CalcBoxes(TFlow* Flow) override;
  bool CalcChildStyles(TCSSStyleSheet* Styles) override;
  float ColWidth(int Col, int Span) const { return Columns ? Columns->ColSpanWidth(Col, Span) : 0.0f; }
  // The CSS width as a content width; 0 without one.
  float StyleInnerWidth() const;
  void PrepareColumns();
  void MeasureRowCells(TElement* R);
  // What a cell adds to its column's min- and max-content widths: its
  // content's widths with its padding and borders, rounded up.
  void CellShares(const TTableCell* Cell, float& Min, float& Max) const;
  void DistributeColumns(float W);
  // The width the last distribution was offered (NaN before one): a cell's
  // edit distributes it again to see whether the columns keep their widths.
  float fDistributedFrom = std::numeric_limits<float>::quiet_NaN();
  bool FixedLayout() const;

  // --- Rows and layout (table_layout.cpp) -----------------------------------
  bool BeforeOwnLayout() override;
  bool CalcLayout() override;
  // Rows First .. First+Count-1 with the spacing between them.
  float RowsHeight(int First, int Count) const;
  int HeaderHeight() const;
  // Grows the rows a row-spanning cell of row Index covers to its height.
  void DistributeSpanHeights(int Index);
  void GrowRows(int First, int Last, float X);
  void ShrinkRows(int First, int Last, float X);
  // In paged output: the row (a grid index) moves to the next page whole
  // rather than being cut.
  bool KeepRowTogether(int Index) const;
  // The table's own border box only (none for a static table outside a
  // clipping ancestor); its content is hit through its rows.
  bool InternalHitTest(float X, float Y, float Left, float Top, bool SelfOnly, bool Outside) override;
  // The run nearest to the page point inside the grid row at its height,
  // else the table's own.
  THtLineBlock* GetNearestLineBlockAt(float X, float Y) override;
  int HeaderCount() const { return Header ? Header->Count() : 0; }
  int BodyCount() const { return Body ? Body->Count() : 0; }

  // --- Data grid: editing (table_edit.cpp) -----------------------------------
  // Every operation keeps the row lists, RowCount and the grid in step with
  // the tree, then restyles and lays the document out again once, after the
  // outermost operation. Indexes outside the grid raise ERangeError ("Table
  // row index out of range", "Table column index out of range").
  //
  // Writers of ColCount and RowCount: columns or rows added at the end hold
  // a no-break space; shrinking deletes from the end. Deleting the last row
  // removes the table from its parent when the operation is done: the
  // caller must not use the table afterwards.
  void SetColCount(int Value);
  void SetRowCount(int Value);
  // A new row at grid index NewRowIndex (0..RowCount): under a header row
  // at 0 it is a header row. A column covered by a cell spanning across
  // the new row widens that cell's row span instead of getting a cell.
  void InsertRow(int NewRowIndex, StringView CellContent);
  // A new column at NewColIndex (0..ColCount): a cell next to the column
  // before it, or one more column of a cell spanning across it; a col
  // element when the table describes its columns. Answers the col element
  // of the new column, or null. Raises "Too many table columns" at 2048
  // (cells made before stay).
  TElement* InsertCol(int NewColIndex, StringView CellContent, StringView AWidth);
  // Cells starting in the row are split back to one row first; spans from
  // above lose the row.
  void DeleteRow(int Index);
  // Spans across the column lose it; a cell starting there is split and
  // deleted; its col element loses one column.
  void DeleteCol(int ColIndex);
  // An empty row appended to the last body section (the sections are
  // prepared first when there is none).
  TTableRow* AddRow();
  // Tab-separated rows (CR LF between them) of quoted cell texts; a cell
  // spanning columns is written once per column.
  String AsCSV();
  // "cellspacing", "cellpadding", "border", "bordercolor" and "bgcolor".
  void ParseAttribute(StringView Param, StringView Value) override;
  // Drops the width attributes and inline widths of every cell.
  void ClearCellWidths();
  // The inline style of every body cell of the column, except in group and
  // total rows.
  void SetColumnStyle(int ColumnIndex, StringView AStyle);

  // --- Data grid: sorting, grouping, column moves (table_sort.cpp) ------------
  // Sorts the body by Col: ascending, or reversed when Col already is the
  // sort column (Asc is not read). Group rows stay, total rows end their
  // group, rows with equal keys keep their order.
  void Sort(int Col, bool Asc);
  void SetSortColumn(int Value) { Sort(Value, true); }
  bool SortAscending() const { return FSortAscending; }
  // Whether a sort has reordered the body rows.
  bool Sorted() const { return FSorted; }
  // Group rows before every run of equal texts in Col (sorted by it first);
  // the column is hidden.
  void Group(int Col);
  // After a sort the body rows move into the first body section in their
  // sorted order before the table is written.
  void FastInnerHTML(TFastString& FS) override;
  // Ends grouping by the column whose header cell's "field" is ColName and
  // moves it to NewIndex; without such a header cell nothing changes.
  void Ungroup(StringView ColName, int NewIndex);
  // Moves a column's cells (and its col element) to NewIndex.
  void MoveColumn(int Index, int NewIndex);

  // --- Interactive resizing (table_col_tags.cpp) ------------------------------
  // Freezes the widths into col elements and gives the last column what the
  // user's new table width leaves.
  void ApplyUserSize() override;

  // --- Pointer (table_pointer.cpp) -------------------------------------------
  // With the document's DesignerGrid and no button held, a pointer near a
  // row's bottom edge left of the content (hoAddRowMarks) or near a column's
  // left edge above it (hoAddColMarks) sets AddRowMark or AddColMark; the
  // table then is the document's ActiveTable and the event's target.
  bool MouseMove(int X, int Y, TShiftState State, bool Outside, const THtDrawInfo& DI) override;
  // The designer grid's frames follow the table's hover: a repaint. Leaving
  // clears the insertion marks.
  void MouseEnter(int X, int Y, TShiftState State) override;
  void MouseLeave(int X, int Y, TShiftState State) override;

  // --- Drawing (table_draw.cpp) ----------------------------------------------
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  void DrawTable(TFlow* Flow, const THtDrawInfo& DI) override;
  void DrawBlock(TFlow* Flow, const THtDrawInfo& DI) override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  void FillBackground(const THtDrawInfo& DI) override;
  // Only a table holding scrolling boxes or hosted controls walks its rows:
  // a window's paint does not grow with the table.
  void UpdateScrollBars() override;
  bool ScrollPassEntersChildren() const override { return fScrollingDescendants; }
  // Cell backgrounds of the grid rows First .. Last, before any row's
  // content.
  void DrawRowBackgrounds(int First, int Last, const THtDrawInfo& DI);

 private:
  // The paged row loop; false when the whole table moves to the next page.
  // PlacedBefore: the page held content before the table's own caption.
  bool pagedRows(float Caption, bool PlacedBefore);
  float firstRowEdge() const;
  bool sliceRow(TTableRow* R, float Room);
  // Paged output: row Last grows by what the cells spanning from rows
  // First..Last-1 down to it need beyond those rows' heights.
  void growForSpansEndingAt(int Last, int First);
  void drawLevel(int32_t Z, const THtDrawInfo& DI2, const THtDrawInfo& DI);
  void drawPage(const THtDrawInfo& DI2, const THtDrawInfo& DI);
  void drawSpannedCell(int Col, const THtDrawInfo& DI2);
  // The background of row Index over its box, where no cell of a row above
  // reaches down; DR is prepared for the row, DI is the rows' draw info.
  void fillRowBesideSpans(int Index, const THtDrawInfo& DR, const THtDrawInfo& DI);
  void drawRow(TElement* R, const THtDrawInfo& DI2);
  void drawGroupBorder(TElement* Group, const THtDrawInfo& DI2, bool PageOnly);
  // The designer's row or column insertion mark, when one is offered.
  void drawInsertionMarks(const THtDrawInfo& DI2);
  // InnerWidth, then the percentage base from it.
  void setInnerWidth(float W, float Spacing);
  void syncColumns();

  // Editing scopes nest; the outermost one restyles and lays out once and
  // removes the table when its last row went.
  template <class F>
  void editing(bool Layout, F&& Work);
  void finishEdit();
  int fEditDepth = 0;
  bool fEditLayout = false;
  bool fRemovePending = false;
  bool FSortAscending = true, FSorted = false;
  void deleteRow(int Index);
  void renumberRows(int From);
  void insertGroupRow(int I, StringView Text);
  void sortBody();
  // What the last sorts read from the body rows (table_sort.cpp): each
  // row's place and sort cell and the keys of the columns sorted by, kept
  // while no write inside a body row, no grid change and no layout could
  // make a sort read them otherwise.
  struct TSortKeys;
  struct TSortPass;  // one run of sortBody
  std::shared_ptr<TSortKeys> fSortKeys;
  void dropSortKeys();
  // The content watcher while any table keeps keys: a write inside a body
  // row drops its table's keys.
  static void bodyContentWritten(THtNode* Written);

  // Raises Exception "Too many table columns" at 2048 and above.
  void setGridColCount(int Value);
  // Takes a cell that would start past the last grid column out of view.
  void hideBeyondGrid(TTableCell* Cell);
  void registerRow(TElement* R, TElementList& List);
  // Frees a row the table already took out of its lists.
  void freeRow(TElement* R);
  bool fPlainRows = false;  // a listed row is not of the row class

  // What the last measure of the cells found, kept for a box building
  // after which every cell it measured answers as it did then: no style
  // or child list changed since, and each cell took back its content and
  // its box (see TTableCell::CalcBoxes), which leaves its widths, edges
  // and spans as measured.
  struct TKeptMeasure {
    bool Valid = false;
    uint64_t Style = 0, Lists = 0;
    const TTableColumns* Columns = nullptr;
    bool FixedWithWidth = false;
    int Cells = 0;  // the cells measured: every displayed cell of every row
    struct TColumn {
      bool Auto = true;
      TColumnWidth Width;
    };
    std::vector<TColumn> Cols;  // what the cells' widths made of each column
  } fKeptMeasure;
  bool fBuildingBoxes = false;  // inside the table's own box building
  int fCellsAsBuilt = 0;        // cells of this build that count for the kept measure
  int fMeasured = 0;            // cells the running measure visited
  bool fMeasureTouchedRows = false;  // the running measure raised a row's height
  bool keptMeasure(bool FixedWithWidth);
  void addColDesc(TElement* Col);
};

class TTableRow : public TElement {
 public:
  static const THtNodeClass ClassType;
  const THtNodeClass* ClassRefOf() const override { return &ClassType; }

  TTableRow();
  ~TTableRow() override;

  // Entry k: the height the cells of row span k+2 starting here need.
  std::vector<float> fSpanHeights;
  bool fFixedHeight = false, fPercentHeight = false;
  int Row = 0;
  float MaxTopBorder = 0, MaxBottomBorder = 0;
  TTableElement* Table = nullptr;  // not owned
  // Paged output: the page being laid out ends inside the row (its box is
  // cut at the page end, or a cell's content goes on).
  bool fCutByPage = false;

  // The first cell child whose columns contain Index, or null.
  TTableCell* Cells(int Index) const;
  // Appends a "td" whose content is CellHTML.
  TTableCell* AddCell(StringView CellHTML);
  int MaxRowSpan() const { return int(fSpanHeights.size()) + 1; }
  float MaxSpanHeight() const;
  float SpanHeight(int ARowSpan) const;
  void SetSpanHeight(int ARowSpan, float Value);
  // Moves the cell covering column Index to the place of the cell covering
  // NewIndex; nothing when either is missing.
  void MoveCell(int Index, int NewIndex);
  // Places and lays out the cells; the row's height from its single-row
  // cells.
  bool CalcLayout() override;
  // The row's final height, and its cells' heights down their row spans.
  void UpdateHeight(float NewHeight);
  // Lays a cell of the row out between Left and Right (its border box,
  // F and H its left and right borders) at Top: the height it needs in
  // the row, kept as the cell's fNeededHeight. Result turns true when the
  // cell's layout answers true.
  float LayOutCell(TTableCell* Cell, float Left, float Right, float Top, float F, float H, bool& Result);
  // The border box, down to the last row the row's cells span.
  TRectF SpanRect() const;
  // The row-resize zone: false only within 5 pixels of the row's bottom
  // (Top + its bottom) over a cell spanning rows. (Left, Top) is the
  // row's position on the page.
  bool CanResizeAt(float X, float Y, float Left, float Top) const;
  bool IsVisibleInView(float X, float Y) const override;
  // Over the bottom edge of a cell spanning rows the row offers no resize
  // edge, and sizing does not begin there. Just below the bottom edge of
  // the row above (same section), where this row holds the pointer, this
  // row offers that row's edge.
  bool MouseMove(int X, int Y, TShiftState State, bool Outside, const THtDrawInfo& DI) override;
  void BeginSizing(bool Horizontal, bool Vertical, int X, int Y) override;
  // A row is never hit by itself, only through its cells, over its box
  // extended down the rows its cells span; a row being sized is hit
  // everywhere.
  bool InternalHitTest(float X, float Y, float Left, float Top, bool SelfOnly, bool Outside) override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  // Binds the row to its table and keeps its display a table row's; a
  // change of display makes the table prepare its grid again.
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  bool CalcChildStyles(TCSSStyleSheet* Styles) override;
  // A row lays out its cells alone: shown as a row, it hides its other
  // children, which nothing lays out.
  void HideAllButCells();
  bool RestyledEveryPass() const override { return true; }
};

class TTableCell : public TElement {
 public:
  static const THtNodeClass ClassType;
  const THtNodeClass* ClassRefOf() const override { return &ClassType; }

  TTableCell();
  ~TTableCell() override;

  uint16_t Col = 0;
  uint16_t ColSpan = 1;

  // The table of the parent row when bound, else the nearest "table" above.
  TTableElement* Table() const;
  // The parent row's Row, 0 without a row.
  int GetRow() const;
  // The "rowspan" attribute's leading integer, at least 1, and at most the
  // rows left in the table when bound.
  int GetRowSpan() const;
  TTableCell* GetNextRowCell() const;
  TTableCell* GetPreviousRowCell() const;
  // Walks on into the next (previous) grid row at the row's end (start).
  TTableCell* GetNextCell() const;
  TTableCell* GetPreviousCell() const;
  // Merging (Value above the span) absorbs the cells the span grows over,
  // their content following a line break; splitting leaves cells holding a
  // no-break space. A vertical merge needs cells of this cell's column
  // span below; rows without a cell in the column are passed over. A cell
  // as wide as the table deletes the rows it would span.
  void SetColSpan(int Value);
  void SetRowSpan(int Value);
  // Writes the named declarations of this cell's inline style into
  // Target's inline style.
  void CopyInlineDeclarations(TTableCell* Target, std::initializer_list<StringView> Names);
  // The new width of the cell's column (and of the same column in other
  // tables with this table's id): frozen into col elements.
  void SetUserWidth(int Value) override;
  void ResizeColumnTo(int Value);
  // Ends an interactive resize: the last column lets the table's width go.
  void ApplyUserSize() override;
  // A header cell dropped on Target: on another header cell of the table
  // the column moves there; on an empty "table-group-box" the table is
  // grouped by the column and the box gets a tag for it. False when Target
  // takes no drop.
  bool HeaderDropped(TElement* Target);
  // The end of a drag that moved a header cell: dropped on another header
  // cell of the table or on a "table-group-box" (HeaderDropped).
  void EndDrag(int X, int Y) override;
  // "colspan" read as an integer, clamped to 1..1024; other text leaves it.
  void ParseAttribute(StringView Param, StringView Value) override;
  // Cells have no margins and do not float; the table's markup padding and
  // border width fill the sides CSS leaves; a row's background shows
  // through a cell without one.
  void PrepareStacking() override;
  void FillBackground(const THtDrawInfo& DI) override;
  THAlign DefaultTextAlign() const override;
  uint32_t DefaultBorderColor() const override;
  int AbsolutePositionDelta() override { return 1; }
  // A cell of plain text laid out again at another width keeps the runs
  // its last box building made: what that building read is the same, and
  // its one line left the runs as built (see TakeBackBuiltContent).
  bool TakeBackBuiltContent() override;
  void ContentBuilt(float AMinWidth, float AMaxWidth) override;
  // A cell whose content is taken back builds its own box as the last
  // build did when what that build read is the same (see TBuiltBox).
  void CalcBoxes(TFlow* Flow) override;
  bool CalcLayout() override;
  // A cell the page cuts, or that goes on from an earlier page, keeps its
  // content at the top of each part (see fPageCut).
  void UpdateVAlign() override;
  // A cell of plain text whose text changed is laid out alone while its
  // column's widths and the height it needs in its row stay: the rest of
  // the table keeps its layout.
  bool LayOutInPlaceAlone() override;

 private:
  friend class TTableElement;
  friend class TTableRow;
  // The height the cell needed in its row at its row's last layout (its
  // border box, borders halved where they collapse); -1 before one.
  float fNeededHeight = -1;
  // Set by the row once the table has placed it: the page ends inside a
  // row the cell spans, or the cell's span runs on past the page.
  bool fPageCut = false;
  // What the last box building of the content read and left; null for a
  // cell that holds anything but text.
  struct TBuiltContent {
    HT_NODE_POOL_OPERATORS  // one per cell of a long table: no heap call each
    TFlow::TBuiltState Flow;
    uint64_t Style = 0, Lists = 0;  // the style and child list stamps
    const THtCanvasClass* Canvas = nullptr;
    float Scale = 0, MinWidth = 0, MaxWidth = 0;
    bool Reusable = false;  // the last line pass left the runs as built
    // Box building has just built or taken back the content: only the line
    // pass that follows it may find the runs as built (a pass laying the
    // content out in place, without box building, may have rebuilt it).
    bool JustBuilt = false;
    // The runs were taken back rather than built: a first layout, building
    // every cell, keeps no record of its line pass (a relayout does).
    bool TakenBack = false;
    // What the last line pass over the runs as built was given and left,
    // when it left nothing outside the cell (Valid): a pass giving the
    // taken-back runs the same keeps its lines.
    struct TLaidOut {
      bool Valid = false;
      TLayoutInputs Inputs;  // the row's width, facts and height, the margins
      float InnerWidth = 0, InnerHeight = 0, Width = 0, Height = 0, DeltaX = 0, DeltaY = 0;
      uint32_t SizeFlags = 0;
      // What it left.
      bool Result = true;
      uint32_t FlagsAfter = 0;
      float HeightAfter = 0, InnerHeightAfter = 0, ContentWidth = 0, ContentHeight = 0, VDelta = 0;
      float RunWidth = 0, RunHeight = 0, Ascent = 0;
      // The flow's lines (the runs stand on one) and where its pass ended;
      // the next pass's preparation clears them.
      THtLineInfo Lines[2];
      int LineCount = 0;
      TFlow::TPassEnd End;
      THtLineBlock* FirstToPrint = nullptr;
      THtLineBlock* LastToPrint = nullptr;
      THtLineBlock* FirstNonPrinted = nullptr;
    } LaidOut;
    // What the last box building of the cell itself read and left, when
    // that is all it read (Valid): the row's size facts and height, its
    // own edges, limits and content widths. The width the row offered
    // does not count when the cell's shrink-to-fit width did not depend
    // on it: its content's min- and max-content widths are one, or the
    // room exceeded both then and does now.
    struct TBuiltBox {
      bool Valid = false;
      bool Saturated = false;  // the room offered then did not decide the width
      const TStyledHTMLNode* Container = nullptr;
      uint32_t ContainerFlags = 0;
      float ContainerHeight = 0;
      float DeltaX = 0, DeltaY = 0, PaddingsX = 0, PaddingsY = 0, MinContent = 0, MaxContent = 0, MinHeight = 0, MaxHeight = 0;
      // What it left.
      uint32_t SizeFlags = 0;
      float InnerWidth = 0, InnerHeight = 0;
      float RunWidth = 0, RunHeight = 0;
      TVAlign VAlign{};
    } Box;
  };
  std::unique_ptr<TBuiltContent> fBuilt;
  bool plainTextContent() const;
  bool laidOutAsBuilt() const;
  // The inputs of a line pass as the row hands the cell over.
  void takeLayoutInputs(TBuiltContent::TLaidOut& L) const;
  // Leaves the lines of the last pass when its inputs are those now.
  bool keepLaidOutLines();
  // The room the row offers the cell's shrink-to-fit width, less its edges.
  float offeredWidth() const;
  // Whether the box just built may be built again as it was; false also
  // for a cell whose width or height its own style sets.
  bool recordBuiltBox();
  bool rebuildBoxAsBuilt(TFlow* Flow);
  TTableRow* parentRow() const;
  // GetRowSpan of a cell that has the attribute.
  int rowSpanOfAttribute() const;
  // The work of SetColSpan and SetRowSpan without the grid rebuild and
  // refresh, for operations that run several of them.
  void setColSpan(int Value);
  void setRowSpan(int Value);
};

}  // namespace ht
