#pragma once
// A row or column edit of a table's data grid, for edit sequences in suites
// and fuzz targets that link the table elements (see GridEdit in
// edit_script.h): indexes in and out of range, the grid's own exception
// taken as an answer.
#include <cstdint>

#include "elements/table_element.h"
#include "platform/rtl/exception.h"

namespace ht::testing {

inline void GridEditStep(TElement& E, uint32_t Op, uint32_t Arg) {
  auto* t = dynamic_cast<TTableElement*>(&E);
  if (!t) return;
  const int i = int(Arg % 4);
  try {
    switch (Op % 4) {
      case 0: t->InsertRow(i, u"r"); break;
      case 1: t->InsertCol(i, u"c", Arg & 4 ? u"20" : u""); break;
      case 2:
        if (t->RowCount > 1) t->DeleteRow(i);
        break;
      case 3:
        if (t->ColCount > 1) t->DeleteCol(i);
        break;
    }
  } catch (const Exception&) {
  }
}

}  // namespace ht::testing
