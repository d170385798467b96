// What the table-bound grid repaints when its table releases a frozen batch:
// the rows on screen whose records changed or moved, never the rest, and
// nothing while the grid is hidden.
#include "grid_test_helpers.h"
#include "tablegrid_test_helpers.h"

#include "table/view_storage.h"

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace controls::test_support {
namespace {

using table::TVyxRecord;

// Gathers the region every paint of the viewport covers.
class PaintRegion : public QObject {
public:
  int Paints = 0;
  QRegion Painted;
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) {
      ++Paints;
      Painted += static_cast<QPaintEvent*>(Event)->region();
    }
    return false;
  }
};

class GridRepaint : public ::testing::Test, public TOrdersFixture {
protected:
  static constexpr int kRows = 100;

  void SetUp() override {
    for (int i = 0; i < kRows; ++i) Add(10 * (i + 1), QStringLiteral("SBER"), 100 + i, 1);
    // A first release leaves the grid knowing what its rows show.
    Release([&] { SetQuantity(kRows - 1, 2); });
    ASSERT_GT(Shown(), 5);
  }

  // The data rows on screen.
  int Shown() {
    int count = 0;
    while (count < grid->RowCount() && grid->GetActualRowBounds(count).Bottom <= grid->viewport()->height()) ++count;
    return count;
  }

  // Runs Change inside a table freeze, releases it and processes the
  // events; gives the data rows the repaint covered.
  std::set<int> Release(const std::function<void()>& Change) {
    QApplication::processEvents();
    PaintRegion region;
    grid->viewport()->installEventFilter(&region);
    table->FreezeControls();
    Change();
    table->UnlockControls();
    QApplication::processEvents();
    grid->viewport()->removeEventFilter(&region);
    std::set<int> rows;
    for (int r = 0; r < Shown(); ++r) {
      const TRect b = grid->GetActualRowBounds(r);
      if (region.Painted.intersects(QRect(b.Left + 1, b.Top + 1, 10, b.Bottom - b.Top - 2))) rows.insert(r);
    }
    return rows;
  }

  void SetQuantity(int Row, int Value) {
    TVyxRecord* row = view->Records()->GetItem(Row);
    row->Edit();
    row->SetDataN(QStringLiteral("QUANTITY"), rtl::Variant(Value));
    row->Post();
  }
  void SetOrderNo(int Row, int Value) {
    TVyxRecord* row = view->Records()->GetItem(Row);
    row->Edit();
    row->SetDataN(QStringLiteral("ORDERNO"), rtl::Variant(Value));
    row->Post();
  }
  std::set<int> From(int First) {
    std::set<int> rows;
    for (int r = First; r < Shown(); ++r) rows.insert(r);
    return rows;
  }
};

TEST_F(GridRepaint, AReleaseRepaintsOnlyTheRowsOnScreenItChanged) {
  struct Case {
    const char* name;
    std::function<void()> change;
    std::function<std::set<int>()> expect;
  };
  const Case cases[] = {
      {"in place on screen", [&] { SetQuantity(3, 7); }, [] { return std::set<int>{3}; }},
      {"two rows in place", [&] { SetQuantity(1, 7), SetQuantity(4, 7); }, [] { return std::set<int>{1, 4}; }},
      {"off screen only", [&] { SetQuantity(90, 7), SetQuantity(95, 7); }, [] { return std::set<int>{}; }},
      {"a move down on screen", [&] { SetOrderNo(2, 65); }, [] { return std::set<int>{2, 3, 4, 5}; }},
      {"a move off screen", [&] { SetOrderNo(1, 5000); }, [&] { return From(1); }},
      {"a delete on screen", [&] { view->Records()->GetItem(4)->Delete(); }, [&] { return From(4); }},
      {"an insert above the screen's rows", [&] { Add(1, QStringLiteral("GAZP"), 1, 1); }, [&] { return From(0); }},
      {"an insert off screen", [&] { Add(5005, QStringLiteral("GAZP"), 1, 1); }, [] { return std::set<int>{}; }},
  };
  for (const Case& c : cases) EXPECT_EQ(Release(c.change), c.expect()) << c.name;
}

TEST_F(GridRepaint, TheFocusedRecordMovingRepaintsItsOldAndNewRow) {
  ASSERT_TRUE(grid->MoveFocusTo(TPoint{0, 6}, false, {}));
  TVyxRecord* focused = view->Records()->GetItem(6);
  // Rows 6..9 shift; the focus follows its record to row 9.
  const std::set<int> painted = Release([&] { SetOrderNo(6, 105); });
  EXPECT_EQ(painted, (std::set<int>{6, 7, 8, 9}));
  EXPECT_EQ(grid->FocusedRow(), focused);
  EXPECT_EQ(grid->Current().Y, 9);
}

TEST_F(GridRepaint, AHiddenGridPaintsNothingUntilShownAndThenShowsTheCurrentRows) {
  grid->hide();
  PaintRegion region;
  grid->viewport()->installEventFilter(&region);
  table->FreezeControls();
  SetQuantity(0, 77);
  Add(1, QStringLiteral("GAZP"), 1, 1);
  table->UnlockControls();
  QApplication::processEvents();
  EXPECT_EQ(region.Paints, 0);
  EXPECT_EQ(grid->RowCount(), kRows + 1);
  grid->show();
  QApplication::processEvents();
  EXPECT_GT(region.Paints, 0);
  EXPECT_EQ(grid->GetCellText(TPoint{grid->CellByColumn(grid->Columns()->Find(QStringLiteral("ORDERNO"))), 0}),
            QStringLiteral("1"));
  // Shown again, the next release repaints only what it changed.
  grid->viewport()->removeEventFilter(&region);
  Release([&] { SetQuantity(kRows, 2); });
  EXPECT_EQ(Release([&] { SetQuantity(2, 5); }), (std::set<int>{2}));
}


// A value looked up in another table changes without its own row changing:
// a grid showing one repaints every row on screen at its table's release.
TEST(GridRepaintOfLookups, AGridShowingALookedUpValueRepaintsEveryRowOnScreen) {
  EnsureGridApplication();
  table::VyxPtr<table::TVyxStore> store(new table::TVyxStore(QStringLiteral("GridRepaintOfLookups")));
  table::TVyxTable* master = store->Tables()->Add(QStringLiteral("M"));
  master->Columns()->Add(QStringLiteral("ID"), table::dtInteger);
  master->Columns()->Add(QStringLiteral("Name"), table::dtAnsiString)->SetLength(10);
  master->SetPrimaryKey(QStringLiteral("ID"));
  table::TVyxTable* detail = store->Tables()->Add(QStringLiteral("D"));
  detail->Columns()->Add(QStringLiteral("ID"), table::dtInteger);
  detail->Columns()->Add(QStringLiteral("MID"), table::dtInteger);
  detail->Columns()->Add(QStringLiteral("MName"), QStringLiteral("M"), QStringLiteral("MID"), QStringLiteral("ID"),
                         QStringLiteral("Name"));
  master->Insert({rtl::Variant(1), rtl::Variant(QStringLiteral("one"))});
  for (int i = 0; i < 40; ++i) detail->Insert({rtl::Variant(i), rtl::Variant(1)});
  table::VyxPtr<table::TVyxView> view(detail->Select(QStringLiteral("ID"), QString()));
  TProbeVyxGrid grid;
  grid.resize(500, 300);
  grid.show();
  grid.SetView(view.get());
  const auto release = [&](int Row) {
    QApplication::processEvents();
    PaintRegion region;
    grid.viewport()->installEventFilter(&region);
    detail->FreezeControls();
    TVyxRecord* row = view->Records()->GetItem(Row);
    row->Edit();
    row->SetDataN(QStringLiteral("MID"), rtl::Variant(1));
    row->Post();
    detail->UnlockControls();
    QApplication::processEvents();
    grid.viewport()->removeEventFilter(&region);
    int painted = 0;
    for (int r = 0; r < 5; ++r) {
      const TRect b = grid.GetActualRowBounds(r);
      if (region.Painted.intersects(QRect(b.Left + 1, b.Top + 1, 10, b.Bottom - b.Top - 2))) ++painted;
    }
    return painted;
  };
  release(0);  // the first release paints the screen whole in any grid
  EXPECT_EQ(release(2), 5);
  grid.SetView(nullptr);
}

}  // namespace
}  // namespace controls::test_support
