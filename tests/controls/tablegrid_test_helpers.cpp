/*
 * Builds the small orders table the table-bound grid tests share and fills it with records. The
 * constructor goes from table to view to grid, because the view is selected from the table and the
 * grid is bound to the view. Records are inserted into the table and reach the rows through the
 * view, whose order OrderNos reads back.
 */
#include "tablegrid_test_helpers.h"

#include "grid_test_helpers.h"
#include "table/view_storage.h"

namespace controls::test_support {

TOrdersFixture::TOrdersFixture() {
  EnsureGridApplication();
  table.reset(new table::TVyxTable(QStringLiteral("ORDERS")));
  table::TVyxTableColumnList* columns = table->Columns();
  columns->Add(QStringLiteral("ORDERNO"), table::dtInteger);
  columns->Add(QStringLiteral("SECCODE"), table::dtAnsiString)->SetLength(12);
  columns->Add(QStringLiteral("PRICE"), table::dtDouble);
  columns->Add(QStringLiteral("QUANTITY"), table::dtInteger);
  table::TVyxColumn* note = columns->Add(QStringLiteral("NOTE"), table::dtAnsiString);
  note->SetLength(8);
  note->SetVisibility(table::viNothing);
  columns->Add(QStringLiteral("NAME"), table::dtAnsiString)->SetLength(40);
  view.reset(table->Select(QStringLiteral("ORDERNO"), QString()));
  grid = std::make_unique<TProbeVyxGrid>();
  grid->resize(500, 300);
  grid->show();
  grid->SetView(view.get());
}

TOrdersFixture::~TOrdersFixture() {
  grid.reset();
  view.reset();
  table.reset();
}

table::TVyxRecord* TOrdersFixture::Add(int OrderNo, const QString& SecCode, double Price, int Quantity,
                                       const QString& Name) {
  // Insert takes the values by position, in the constructor's column order; the fixed "n" fills
  // the hidden NOTE and keeps Name in sixth place.
  return table->Insert({rtl::Variant(OrderNo), rtl::Variant(SecCode), rtl::Variant(Price), rtl::Variant(Quantity),
                        rtl::Variant(QStringLiteral("n")), rtl::Variant(Name)});
}

std::vector<int> TOrdersFixture::OrderNos() const {
  std::vector<int> numbers;
  for (int i = 0; i < view->Records()->Count(); ++i)
    numbers.push_back(view->Records()->GetItem(i)->GetDataN(QStringLiteral("ORDERNO")).ToInteger());
  return numbers;
}

}  // namespace controls::test_support
