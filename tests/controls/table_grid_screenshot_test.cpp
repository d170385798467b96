// A picture of a bound orders table for the documentation, taken on the
// offscreen platform when VYX_SCREENSHOTS is set: a renderer's colours on
// the buy/sell column, prices too wide for their column shown as asterisks,
// two numbered sort marks and an active combo button.
#include "grid_test_helpers.h"

#include "controls/tablegrid/table_grid.h"
#include "foundation/style/cell_render.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"

#include <QDir>
#include <QPainter>
#include <cstdlib>
#include <gtest/gtest.h>

namespace controls::test_support {
namespace {

// Buys on green, sells on red, the text drawn by the grid.
class TBuySellRenderer : public foundation::IVyxRender, public rtl::RefCounted {
public:
  void AdjustWidth(int&) override {}
  bool StyleCell(QPainter* Canvas, table::TVyxColumn* Column, table::TVyxRecord* Row, QRect&) override {
    const bool buy = Row->Format(Column) == QLatin1String("B");
    Canvas->setBrush(QColor::fromRgba(buy ? 0xFFC8F0C8 : 0xFFF5C8C8));
    Canvas->setPen(QColor::fromRgba(buy ? 0xFF006400 : 0xFF8B0000));
    return true;
  }
  bool DrawCell(QPainter*, table::TVyxColumn*, table::TVyxRecord*, QRect&) override { return false; }
};

TEST(TableGridScreenshot, OrdersWithRendererAsterisksSortMarksAndCombo) {
  EnsureGridApplication();
  table::VyxPtr<table::TVyxTable> orders(new table::TVyxTable(QStringLiteral("ORDERS")));
  table::TVyxTableColumnList* columns = orders->Columns();
  columns->Add(QStringLiteral("ORDERNO"), table::dtInteger);
  columns->Add(QStringLiteral("SECCODE"), table::dtAnsiString)->SetLength(8);
  table::TVyxColumn* side = columns->Add(QStringLiteral("BUYSELL"), table::dtChar);
  side->SetLength(1);
  side->SetRenderer(rtl::Ref<rtl::IInterface>(new TBuySellRenderer));
  columns->Add(QStringLiteral("PRICE"), table::dtDouble);
  columns->Add(QStringLiteral("QUANTITY"), table::dtInteger);
  const char* codes[] = {"SBER", "GAZP", "LKOH", "SBER", "GAZP", "YNDX", "SBER", "LKOH"};
  for (int i = 0; i < 8; ++i)
    orders->Insert({rtl::Variant(1001 + i), rtl::Variant(QString::fromLatin1(codes[i])),
                    rtl::Variant(QString::fromLatin1(i % 3 == 0 ? "S" : "B")),
                    rtl::Variant(i == 2 ? 7123456.75 : 250.5 + i * 3.25), rtl::Variant((i + 1) * 10)});
  table::VyxPtr<table::TVyxView> view(orders->Select(QStringLiteral("SECCODE,PRICE desc"), QString()));

  TVyxGrid grid;
  grid.Header()->SetOptions(TDrunHeaderOptions{dhoVisible, dhoCombobox});
  grid.OnColComboActive = [](TCustomDrunGrid*, int Index, bool& Allow) { Allow = Index == 4; };
  grid.resize(420, 220);
  grid.show();
  grid.SetView(view.get());
  grid.Columns()->Find(QStringLiteral("PRICE"))->SetWidth(62);
  grid.MoveFocusTo(TPoint{1, 3}, false, {});
  grid.setFocus();
  EXPECT_EQ(grid.SortedColumnCount(), 2);
  EXPECT_EQ(grid.GetCellText(TPoint{3, 2}), QStringLiteral("7123456.75"));
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) return;
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(grid.grab().save(folder + QStringLiteral("/table_grid_orders.png")));
}

}  // namespace
}  // namespace controls::test_support
