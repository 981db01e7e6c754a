// Column widths of a table: the width pass measures every cell into its
// starting column (per span length) and answers the table's min- and
// max-content widths; the column pass distributes the width the table may
// use over the columns.
#include <algorithm>
#include <cmath>

#include "document/computed_style.h"
#include "document/document.h"
#include "elements/table_element.h"
#include "elements/table_util.h"
#include "layout/layout_internal.h"
#include "layout/layout_style.h"

namespace ht {

namespace {

// Exactly a table cell: subclasses (form cells and the like) lay out on
// their own.
bool exactCell(const THtNode* N) { return N && N->ClassRefOf() == &TTableCell::ClassType; }

bool containsPercent(const String& s) { return s.find(u'%') != String::npos; }

// The CSS width of E as a column width: a percentage as such, else pixels.
bool styleColumnWidth(const TElement* E, TColumnWidth& W, float& Px) {
  const TElementStyle* st = ElementStyleOf(E);
  // A width the style does not declare is auto: most cells declare none,
  // and each is asked on every pass.
  if (!st || !st->IsSet(cspWidth)) return false;
  const TMeasure m = st->Width();
  if (m.GetAuto()) return false;
  bool percent = false;
  if (!SetWidthOf(E, Px, &percent)) return false;
  if (!std::isfinite(Px)) Px = 0;
  W.Set = true;
  W.Percent = m.FMUnit == muPercent;
  W.Value = W.Percent ? m.FValue : Px;
  if (!std::isfinite(W.Value)) W.Value = 0;
  return true;
}

bool fixedMeasure(const TMeasure& M) { return !M.GetAuto() && M.FMUnit != muPercent; }

}  // namespace

bool TTableElement::FixedLayout() const {
  const TElementStyle* st = ElementStyleOf(this);
  return st && st->TableLayout() == tlFixed;
}

float TTableElement::StyleInnerWidth() const {
  float w = 0;
  if (!SetWidthOf(this, w) || !std::isfinite(w)) return 0;
  if (BoxSizingOf(this) == bsBorderbox) w -= BorderLeft + BorderRight + FPaddingLeft + FPaddingRight;
  return std::max(0.0f, w);
}

void TTableElement::syncColumns() {
  if (!Columns) return;
  const TElementStyle* st = ElementStyleOf(this);
  Columns->WidthBase = fWidthBase;
  Columns->HSpacing = float(HCellSpacing);
  Columns->FixedLayout = FixedLayout();
  Columns->BorderCollapse = fBorderCollapse;
  Columns->RightToLeft = st && st->CalculatedDirection == cdRTL;
  Columns->TableRightBorder = Style() && Style()->HasGroupInline(IElementStyleFacts::TEdgeGroup::Border) ? BorderRight : 0;
}

void TTableElement::setInnerWidth(float W, float Spacing) {
  InnerWidth = std::max(0.0f, std::isfinite(W) ? W : 0.0f);
  fWidthBase = InnerWidth - Spacing;
  if (Columns) Columns->WidthBase = fWidthBase;
}

namespace {

using table_util::childAs;
using table_util::tagIs;

// Whether the grid takes C, a child of the table or of one of its
// sections, as one of its parts: rows, sections, captions, columns.
bool tablePart(TElement* C, bool InSection) {
  if (DisplayOf(C) == dsTableRow || tagIs(C, u"caption")) return true;
  return !InSection && (tagIs(C, u"thead") || tagIs(C, u"tbody") || tagIs(C, u"tfoot") || tagIs(C, u"col") ||
                        tagIs(C, u"colgroup"));
}

void hide(TElement* E) {
  if (E->IsText() || !E->OwnsStyle()) return;
  if (TElementStyle* st = ElementStyleOf(E); st && st->Display() != dsNone) st->SetDisplay(dsNone);
}

}  // namespace

void TTableRow::HideAllButCells() {
  if (DisplayOf(this) != dsTableRow) return;
  for (int k = 0; k < Count(); ++k)
    if (TElement* e = AsElement(GetNode(k)); e && !childAs<TTableCell>(e)) hide(e);
}

// The table hides them too, but a child added to a row of a table whose
// style is kept is styled through the row alone: shown, it was built into
// the table's flow, and its width widened the table in that layout and not
// in the next, once a restyle of the table had hidden it.
bool TTableRow::CalcChildStyles(TCSSStyleSheet* Styles) {
  const bool result = TElement::CalcChildStyles(Styles);
  HideAllButCells();
  return result;
}

bool TTableElement::CalcChildStyles(TCSSStyleSheet* Styles) {
  const bool result = TElement::CalcChildStyles(Styles);
  // Elements the grid does not take (a div placed straight in the table or
  // in a section) are laid out by nothing: they are not displayed, rather
  // than showing geometry left from wherever they stood before. Displayed
  // inline, the table lays out nothing of its own: its rows are no rows (a
  // fresh parse never binds them) and none of its content is displayed.
  const bool inlineTable = DisplayOf(this) == dsInline;
  auto rowContent = [](TElement* R) {
    if (auto* row = childAs<TTableRow>(R)) row->HideAllButCells();
  };
  for (int i = 0; i < Count(); ++i) {
    TElement* c = AsElement(GetNode(i));
    if (!c || c->IsText()) continue;
    if (inlineTable || !tablePart(c, false)) {
      hide(c);
      continue;
    }
    rowContent(c);
    if (!tagIs(c, u"thead") && !tagIs(c, u"tbody") && !tagIs(c, u"tfoot")) continue;
    for (int j = 0; j < c->Count(); ++j)
      if (TElement* s = AsElement(c->GetNode(j)); s && !s->IsText()) {
        if (!tablePart(s, true)) hide(s);
        else rowContent(s);
      }
  }
  return result;
}

void TTableElement::CalcBoxes(TFlow* Flow) {
  fCellsAsBuilt = 0;
  fBuildingBoxes = true;
  try {
    TElement::CalcBoxes(Flow);
  } catch (...) {
    fBuildingBoxes = false;
    throw;
  }
  fBuildingBoxes = false;
  // Column elements give the grid widths; no pass places a floated one.
  // Their boxes start where a new one does, not where an earlier style (an
  // absolute place, say) left them. So do sections: one without rows keeps
  // the place it starts at, not one left from an earlier table or rows.
  auto fromOrigin = [](THtNode* N) {
    if (TElement* c = AsElement(N); c && (tagIs(c, u"col") || tagIs(c, u"colgroup") || tagIs(c, u"thead") ||
                                          tagIs(c, u"tbody") || tagIs(c, u"tfoot")))
      c->OffsetRects(-c->OuterRect.Left, -c->OuterRect.Top);
  };
  for (int i = 0; i < Count(); ++i) {
    fromOrigin(GetNode(i));
    if (tagIs(GetNode(i), u"colgroup"))
      for (int j = 0; j < GetNode(i)->Count(); ++j) fromOrigin(GetNode(i)->GetNode(j));
  }
  if (SelfFlow && Columns && DisplayOf(this) != dsNone) SelfFlow->MinWidth = Columns->TotalMinWidth();
}

void TTableElement::UpdateMinMaxWidth(float AMinWidth, float AMaxWidth) {
  const TElementStyle* st = ElementStyleOf(this);
  if (!st) return;
  fBorderCollapse = st->BorderCollapse() == bcCollapse;
  if (fBorderCollapse) {
    HCellSpacing = VCellSpacing = 0;
  } else {
    HCellSpacing = VCellSpacing = 2;
    if (st->IsSet(cspBorderSpacing)) {
      const float x = st->BorderSpacingX().ToPixels(), y = st->BorderSpacingY().ToPixels();
      HCellSpacing = std::isfinite(x) ? std::clamp(int(std::lround(x)), 0, 100000) : 0;
      VCellSpacing = std::isfinite(y) ? std::clamp(int(std::lround(y)), 0, 100000) : HCellSpacing;
    }
  }
  PrepareColumns();
  const bool fixed = FixedLayout();
  const float S = float(ColCount + 1) * float(HCellSpacing);
  float m = MinContentWidth();
  if (!IsInFixedLayer() && SelfFlow) {
    SelfFlow->MinWidth = Columns->TotalMinWidth();
    m = std::max(m, MinContentWidth());
  }
  if (!SelfFlow) return;
  TFlow& f = *SelfFlow;
  float cssWidth = 0;
  const bool widthSet = SetWidthOf(this, cssWidth);
  const float cssInner = StyleInnerWidth();
  const bool widthDefinite = SizeFlags & sfWidthDefinite;
  f.MinWidth = fixed && widthDefinite && widthSet ? cssInner : Columns->TotalMinWidth() + S;
  if (fixedMeasure(st->MinWidth())) f.MinWidth = std::max(m, AMinWidth);
  const bool fixedNonRelative = fixed && widthSet && !RelativeWidth();
  if (!fixedNonRelative) f.MaxContentWidth = Columns->TotalMaxWidth();
  f.MaxContentWidth += S;
  if ((SizeFlags & sfWidthFixed) && widthSet) {
    if (!RelativeWidth()) {
      f.MinWidth = fixed ? cssInner : std::max(m, cssInner);
      f.MaxContentWidth = std::max(f.MaxContentWidth, std::max(cssInner, m));
    }
    InnerWidth = m;
  }
  if (fixedMeasure(st->MaxWidth())) f.MaxContentWidth = std::min(f.MaxContentWidth, AMaxWidth);
  // The walk over the cells widens those of a single column and marks
  // those in a column of a set width: a table of auto columns, as most
  // long ones are, has nothing to do there.
  const bool anySetColumn =
      std::any_of(Columns->Cols.begin(), Columns->Cols.end(), [](const TTableColumn& c) { return !c.Auto; });
  if (ColCount != 1 && !anySetColumn) return;
  for (int r = 0; r < RowCount; ++r) {
    TTableRow* row = Row(r);
    if (!row) continue;
    for (int k = 0; k < row->Count(); ++k) {
      THtNode* n = row->ChildNodes(k);
      if (!exactCell(n)) continue;
      auto* cell = static_cast<TTableCell*>(n);
      if (DisplayOf(cell) == dsNone) continue;
      if (ColCount == 1) cell->InnerWidth = std::max(cell->InnerWidth, m);
      if (cell->Col < Columns->Count() && !Columns->Cols[cell->Col].Auto) cell->SizeFlags |= sfWidthDefinite;
    }
  }
}

void TTableElement::PrepareColumns() {
  if (!Body) Prepare();
  if (!Columns || Columns->Count() != ColCount) Columns = std::make_unique<TTableColumns>(this, ColCount);
  syncColumns();
  for (int i = 0; i < Columns->Count(); ++i) {
    TTableColumn& c = Columns->Cols[size_t(i)];
    c.Auto = true;
    c.Width = TColumnWidth{};
    c.ColDesc = i < ColDescCount && size_t(i) < ColDesc.size() ? ColDesc[size_t(i)] : nullptr;
    TColumnWidth w;
    float px = 0;
    if (c.ColDesc && c.ColDesc->GetAttribute(u"width") != u"*" && styleColumnWidth(c.ColDesc, w, px)) {
      c.Width = w;
      c.Auto = false;
    }
  }
  if (Columns->Count() > 0) {
    const bool fixed = FixedLayout();
    const bool fixedWithWidth = fixed && StyleInnerWidth() > 0;
    if (keptMeasure(fixedWithWidth)) {
      for (int i = 0; i < Columns->Count(); ++i) {
        TTableColumn& c = Columns->Cols[size_t(i)];
        c.Auto = fKeptMeasure.Cols[size_t(i)].Auto;
        c.Width = fKeptMeasure.Cols[size_t(i)].Width;
      }
    } else {
      for (TTableColumn& c : Columns->Cols) c.ClearSpans();
      fMeasured = 0;
      fMeasureTouchedRows = false;
      bool whole = true;  // every displayed cell of every row measured
      for (int i = 0; i < HeaderCount(); ++i) {
        auto* r = static_cast<TElement*>(Header->Get(i));
        if (r->Visible()) MeasureRowCells(r);
        else whole = false;
      }
      if (!(fixed && HeaderCount() > 0)) {
        for (int i = 0; i < BodyCount(); ++i) {
          auto* r = static_cast<TElement*>(Body->Get(i));
          if (!r->Visible()) {
            whole = false;
            continue;
          }
          MeasureRowCells(r);
          if (fixed && Columns->AllWidthsSet()) {
            whole = whole && i + 1 == BodyCount();
            break;
          }
        }
      } else if (BodyCount() > 0) {
        whole = false;
      }
      TKeptMeasure& k = fKeptMeasure;
      k.Valid = whole && !fMeasureTouchedRows && Document;
      k.Style = StyleChangeStamp();
      k.Lists = ChildListChangeStamp();
      k.Columns = Columns.get();
      k.FixedWithWidth = fixedWithWidth;
      k.Cells = fMeasured;
      k.Cols.resize(size_t(Columns->Count()));
      for (int i = 0; i < Columns->Count(); ++i) {
        k.Cols[size_t(i)].Auto = Columns->Cols[size_t(i)].Auto;
        k.Cols[size_t(i)].Width = Columns->Cols[size_t(i)].Width;
      }
    }
  }
  Columns->fPercentCount = 0;
  Columns->fPercentSum = 0;
  Columns->fAutoCount = 0;
  for (TTableColumn& c : Columns->Cols) {
    c.MinWidth = c.SpanMinWidth(1);
    c.MaxContentWidth = std::max(c.MinWidth, c.SpanMaxWidth(1));
    if (!c.Auto) {
      if (!c.Width.Percent) {
        if (std::round(c.Width.Value) < std::round(c.MinWidth)) c.Width.Value = c.MinWidth;
      } else {
        ++Columns->fPercentCount;
        Columns->fPercentSum += c.Width.Value;
      }
    } else {
      c.Width = TColumnWidth{true, false, c.MaxContentWidth};
      ++Columns->fAutoCount;
    }
    c.Asked = c.Width;
  }
  Columns->UpdateFlags();
}

bool TTableElement::keptMeasure(bool FixedWithWidth) {
  // Only right after the cells' own box building, which counted those
  // that answer as they did when measured.
  const TKeptMeasure& k = fKeptMeasure;
  return fBuildingBoxes && k.Valid && k.Columns == Columns.get() && k.Style == StyleChangeStamp() &&
         k.Lists == ChildListChangeStamp() && k.FixedWithWidth == FixedWithWidth &&
         k.Cols.size() == size_t(Columns->Count()) && k.Cells == fCellsAsBuilt;
}

void TTableElement::CellShares(const TTableCell* Cell, float& Min, float& Max) const {
  const bool borders = Cell->Style() && Cell->Style()->HasGroupInline(IElementStyleFacts::TEdgeGroup::Border);
  float b = borders ? Cell->BorderLeft + Cell->BorderRight : 0.0f;
  if (fBorderCollapse) b /= 2;
  const float dx = Cell->InnerDeltaX();
  auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
  Min = std::ceil(finite(Cell->MinContentWidth()) + dx + b);
  Max = std::ceil(finite(Cell->MaxContentWidth()) + dx + b);
}

void TTableElement::MeasureRowCells(TElement* R) {
  auto* row = dynamic_cast<TTableRow*>(R);
  const bool fixedWithWidth = FixedLayout() && StyleInnerWidth() > 0;
  for (int k = 0; k < R->Count(); ++k) {
    THtNode* n = R->ChildNodes(k);
    if (!exactCell(n)) continue;
    auto* cell = static_cast<TTableCell*>(n);
    if (DisplayOf(cell) == dsNone || cell->Col >= Columns->Count()) continue;
    ++fMeasured;
    const bool borders = cell->Style() && cell->Style()->HasGroupInline(IElementStyleFacts::TEdgeGroup::Border);
    float b = borders ? cell->BorderLeft + cell->BorderRight : 0.0f;
    if (fBorderCollapse) b /= 2;
    const float dx = cell->InnerDeltaX();
    const int s = std::max(1, std::min<int>(cell->ColSpan, ColCount - cell->Col));
    TTableColumn& c = Columns->Cols[cell->Col];
    auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    float minShare = 0, maxShare = 0;
    CellShares(cell, minShare, maxShare);
    if (!fixedWithWidth) c.AddSpanMinWidth(s, minShare);
    c.AddSpanContentWidth(s, maxShare);
    TColumnWidth w;
    float px = 0;
    if (styleColumnWidth(cell, w, px)) {
      // Under border-box (the usual reset) the width holds the cell's
      // padding and borders: a cell of width 120 takes 120, not 130.
      const float outer = BoxSizingOf(cell) == bsBorderbox ? px : px + dx + b;
      if (cell->ColSpan == 1 && c.Auto) {
        c.Auto = false;
        c.Width = w.Percent ? w : TColumnWidth{true, false, outer};
      } else if (cell->ColSpan > 1 && c.SpanWidth(s) == 0) {
        c.AddSpanWidth(s, outer);
      }
    }
    if (row && cell->GetRowSpan() < 2) {
      const float was = row->ContentHeight;
      row->ContentHeight = std::max(row->ContentHeight, finite(cell->MinHeight()));
      float h = 0;
      if ((cell->SizeFlags & sfHeightFixed) && SetHeightOf(cell, h))
        row->ContentHeight = std::nearbyint(std::max(row->ContentHeight, finite(h)));
      if (row->ContentHeight != was) fMeasureTouchedRows = true;
    }
  }
}

void TTableElement::CalcTableColumns() {
  if (!Columns) PrepareColumns();
  float w = InnerWidth;
  if (!((SizeFlags & sfWidthDefinite) || GetUserWidth() != 0)) {
    const auto* c = static_cast<const TElement*>(Container);
    // Beside floats, the room they leave.
    w = (c && c != this ? c->InnerWidth - FloatRoomCut(this) : InnerWidth) - OuterDeltaX() - InnerDeltaX();
  }
  DistributeColumns(w);
}

void TTableElement::DistributeColumns(float W) {
  if (!Columns) return;
  TTableColumns& cols = *Columns;
  syncColumns();
  fDistributedFrom = W;
  if (!std::isfinite(W)) W = 0;
  for (TTableColumn& c : cols.Cols) c.Width = c.Asked;
  cols.UpdateFlags();
  const float h = float(HCellSpacing);
  const float S = float(ColCount + 1) * h;
  const float inside = float(ColCount) * h;  // spacing the percentage base leaves out
  if (RowCount == 1 && (SizeFlags & sfHeightDefinite))
    if (TTableRow* r = Row(0)) r->SizeFlags |= sfHeightDefinite;
  // Percentages refer to the width offered from the start: widths measured
  // against an older base would pass for pixels in the span rules, and a
  // base left by the last layout would make a relayout differ from a first.
  setInnerWidth(W - S, inside);
  for (TTableColumn& c : cols.Cols) {
    // A column of no set width has no width to go back to, whatever it
    // had when a cell (since gone or changed) set one.
    if (c.Auto) {
      c.DefaultPixels = 0;
      c.DefaultPercent = false;
      continue;
    }
    c.DefaultPixels = c.Pixels(fWidthBase);
    if (c.ColDesc) c.DefaultPercent = containsPercent(c.ColDesc->GetAttribute(u"width"));
    else c.DefaultPercent = c.Width.Percent;
  }
  cols.SetToMaxWidths(cfAuto);
  const bool fixed = FixedLayout();
  const TElementStyle* st = ElementStyleOf(this);
  float maxW = 0;
  const bool maxFixed = st && fixedMeasure(st->MaxWidth()) && FixedMaxWidthOf(this, maxW);
  auto freeSpace = [&] { return InnerWidth - cols.TotalPixels(); };
  // Percentages become pixels before the table takes its final width, so
  // the columns keep the widths the distribution gave them.
  auto freezePercents = [&] {
    for (TTableColumn& c : cols.Cols)
      if (c.Width.Set && c.Width.Percent) c.Width = TColumnWidth{true, false, c.Pixels(cols.WidthBase)};
  };
  if ((SizeFlags & sfWidthDefinite) || GetUserWidth() != 0 || fixed) {
    if (!fixed) {
      W = std::max(W, cols.TotalMinWidth() + S);
    } else {
      float F = 0;
      for (const TTableColumn& c : cols.Cols)
        if (!c.Auto && !c.Width.Percent) F += c.Pixels(fWidthBase);
      if (cols.AutoCount() > 0 || cols.fPercentCount > 0) W = std::max(W, F);
      else W = F;
    }
    if (maxFixed) W = std::min(W, maxW);
    setInnerWidth(W - S, inside);
    float free = freeSpace();
    if (free > 0.5f) {
      if (cols.AutoCount() > 0 && fixed) {
        const float each = (free + cols.AutoPixels()) / float(cols.AutoCount());
        for (TTableColumn& c : cols.Cols)
          if (c.Auto) c.Width = TColumnWidth{true, false, each};
      } else {
        const bool percents = cols.FlagCount(cfPercent) > 0;
        if (cols.AutoCount() > 0 && (free = freeSpace()) > 0.5f) cols.GrowColumns(free, cfAuto, true);
        if (percents && (free = freeSpace()) > 0.5f) cols.GrowColumns(free, cfPercent, true);
        if ((free = freeSpace()) > 0.5f) cols.GrowColumns(free, kAllColumns, true);
        if ((free = freeSpace()) > 0.5f)
          cols.GrowColumns(free, cols.AutoCount() > 0 ? TColumnFlags(cfAuto) : percents ? TColumnFlags(cfPercent) : kAllColumns,
                           false);
      }
    } else if (free < -0.5f) {
      if (cols.AutoCount() > 0 && (free = freeSpace()) < -0.5f) cols.ShrinkColumns(-free, cfAuto);
      if (cols.FlagCount(cfPercent) > 0 && (free = freeSpace()) < -0.5f) cols.ShrinkColumns(-free, cfPercent);
      if ((free = freeSpace()) < -0.5f) cols.ShrinkColumns(-free, cfEmpty);
      if ((free = freeSpace()) < -0.5f) cols.ShrinkColumns(-free, kAllColumns);
    }
    freezePercents();
    setInnerWidth(cols.TotalPixels() + S, inside);
    return;
  }
  const float m = cols.TotalMinWidth();
  if (maxFixed) W = std::min(W, maxW);
  const float p = cols.MaxPixelsInPercent();
  cols.Set100Percent();
  const float avail = W - S;
  setInnerWidth(avail, inside);
  float chosen = avail;  // the columns' width the table settles on below
  if (std::max(m, 100 * p) >= avail) {
    chosen = std::max(m, avail);
    setInnerWidth(std::max(m, avail), inside);
    if (avail >= cols.TotalMaxWidth()) cols.SetToMaxWidths(cfAuto);
    else cols.SetToMinWidths(cfAuto);
    if (cols.TotalPixels() > avail) {
      cols.ShrinkColumns(cols.TotalPixels() - avail, cfAuto);
      if (cols.TotalPixels() > avail) cols.ShrinkColumns(cols.TotalPixels() - avail, kAllColumns);
    } else {
      cols.GrowColumns(InnerWidth - cols.TotalPixels(), cfAuto, false);
    }
  } else {
    const float n = std::max(cols.TotalMaxWidth(), 100 * p);
    if (avail >= n) {
      chosen = n;
      setInnerWidth(n, inside);
      cols.SetToMaxWidths(cfAuto);
      cols.GrowColumns(n - cols.TotalPixels(), cfAuto, false);
    } else {
      setInnerWidth(avail, inside);
      cols.SetToMaxWidths(cfAuto);
      cols.ShrinkAutoColumns(n - avail);
      if (cols.TotalPixels() > InnerWidth) cols.ShrinkColumns(cols.TotalPixels() - InnerWidth, kAllColumns);
    }
  }
  // Without a column of no set width nothing above takes the rest of the
  // width chosen, and the table would end as narrow as its set widths, a
  // percentage column then holding far more than its share of it. The
  // columns of pixel widths take the rest, so percentages stay the shares
  // they ask for; percentage columns take it only when every column is one.
  if (cols.AutoCount() == 0) {
    const float extra = chosen - cols.TotalPixels();
    if (extra > 0.5f) cols.GrowColumns(extra, cols.FlagCount(cfFixed) > 0 ? TColumnFlags(cfFixed) : TColumnFlags(cfPercent), false);
  }
  freezePercents();
  setInnerWidth(cols.TotalPixels() + S, S);
}

}  // namespace ht
