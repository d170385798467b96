// Shared by the table-bound grid tests: a small orders table with a hidden
// column, a view over it and a shown grid bound to the view, freed in the
// order grid, view, table.
#pragma once

#include "controls/tablegrid/table_grid.h"
#include "rtl/variant.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"

#include <memory>

namespace controls::test_support {

// Gives the tests the protected steps they drive directly.
class TProbeVyxGrid : public TVyxGrid {
public:
  using TCustomVyxGrid::DoClickCell;
  using TCustomVyxGrid::SearchRow;
};

struct TOrdersFixture {
  // ORDERNO Integer, SECCODE AnsiString(12), PRICE Double, QUANTITY Integer,
  // NOTE AnsiString (hidden), NAME AnsiString(40).
  TOrdersFixture();
  ~TOrdersFixture();

  table::TVyxRecord* Add(int OrderNo, const QString& SecCode, double Price, int Quantity,
                         const QString& Name = QString());
  // The ORDERNO of every row of the grid, in row order.
  std::vector<int> OrderNos() const;
  int RowOf(table::TVyxRecord* Row) const { return view->IndexOf(Row); }

  table::VyxPtr<table::TVyxTable> table;
  table::VyxPtr<table::TVyxView> view;
  std::unique_ptr<TProbeVyxGrid> grid;
};

}  // namespace controls::test_support
