// The table windows against the simulated market, as a new user meets them:
// logged on, the Orders and Securities windows open from their browse actions
// on the store "HB", load their tables through the session's executor, keep
// the opened table while their view lives, and follow an order entered
// through the facade, filled by another firm's counter-order and withdrawn:
// row counts in the captions move, filters drop rows that stop passing them,
// and the sort order holds across the refresh packets.
#include "windows/base_browse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "browse_test_world.h"
#include "filter_test_world.h"
#include "live_window_session.h"
#include "connection/session/simulated_session.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "marketdata/decoding/opened_tables.h"
#include "table/params.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "windows/browse_menus.h"
#include "windows/column_filter.h"
#include "windows/filter_builder.h"
#include "windows/filter_editors.h"
#include "windows/named_presets.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QMenu>
#include <QTest>

namespace windows::browse_testing {
namespace {

using zyntest::WaitUntil;

std::string Pad(const std::string& Text, size_t Size) { return Text + std::string(Size - Text.size(), ' '); }
std::string Zeros(const std::string& Digits, size_t Size) { return std::string(Size - Digits.size(), '0') + Digits; }

// ORDER's parameter string as the library takes it from another terminal:
// a limit order on SMST, the price in the security's implied decimals.
std::string OrderParams(const char* Code, char Side, const char* PriceDigits, int Lots, const char* Account) {
  return "SMST" + Pad(Code, 12) + Side + "L" + " " + " " + Zeros(PriceDigits, 9) + Zeros(std::to_string(Lots), 10) +
         std::string(10, ' ') + Pad(Account, 12) + std::string(12 + 20 + 1 + 1 + 6 + 12 + 16, ' ');
}

// The completion of a transaction sent through the facade.
class Completion : public QObject {
public:
  void Done(QObject*, connection::TZarelJob* Job) {
    ++Calls;
    Success = Job && Job->Success();
    Text = Job ? Job->ErrorMsg() : QString();
  }
  int Calls = 0;
  bool Success = false;
  QString Text;
};

class LiveTableWindows : public LiveWindowSession {
protected:
  // The main window's browse action on the session's store.
  controls::TVyxBrowseAction* Browse(const char* Code, const char* Table, const char* Order) {
    controls::TVyxBrowseAction* action = fWorld->Browse(Code, Table, Code);
    action->SetStore(S("HB"));
    action->SetOrder(S(Order));
    return action;
  }
  TfrBaseBrowse* Open(controls::TVyxBrowseAction* Action) { return fWorld->Open(Action); }

  bool TableOpened(TfrBaseBrowse* Window) {
    const auto* opened = reinterpret_cast<const marketdata::TOpenedTable*>(Window->ViewID());
    return opened && opened->Status() == marketdata::tosOpened;
  }

  // Whether the opened-table reference is one of the executor's open tables.
  bool ExecutorHolds(int64_t Reference, const char* Table) {
    marketdata::TTableList& list =
        fManager->ClientFactory().Parts(fManager->Principal())->Group->Executor().OpenedTables();
    for (int i = 0; i < list.Count(); ++i)
      if (reinterpret_cast<int64_t>(list.GetTable(i)) == Reference) return list.GetTable(i)->TableName() == S(Table);
    return false;
  }

  void Execute(const char* Transaction, const table::TVyxParams& Params) {
    Completion completion;
    fManager->Execute(S(Transaction), &Params, rtl::MakeDelegate(&completion, &Completion::Done), 0,
                      connection::TZarelJobFlags{}, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return completion.Calls > 0; })) << Transaction;
    ASSERT_TRUE(completion.Success) << Transaction << ": " << completion.Text.toStdString();
  }
  void EnterOrder(const char* Code, double Price, int Lots) {
    table::TVyxParams params;
    params.Add(S("SECBOARD"), S("SMST"));
    params.Add(S("SECCODE"), S(Code));
    params.Add(S("BUYSELL"), S("B"));
    params.Add(S("MKTLIMIT"), S("L"));
    params.Add(S("PRICE"), Price);
    params.Add(S("QUANTITY"), Lots);
    params.Add(S("ACCOUNT"), S("SIMTA0000001"));
    Execute("ORDER", params);
  }

  // The column's text in every row of the window, in grid order.
  static QStringList Cells(TfrBaseBrowse* Window, const char* Field) {
    QStringList result;
    table::TVyxColumn* column = Window->Context()->GetTable()->Columns()->Find(S(Field));
    for (int i = 0; i < Window->Grid()->RowCount(); ++i) {
      const rtl::Variant value = Window->Grid()->RecordAt(i)->GetDataC(column);
      result << (value.IsNull() || value.IsEmpty() ? QString() : value.ToString());
    }
    return result;
  }
  // The column's text in the window's row whose ORDERNO or SECCODE is Key.
  static QString Cell(TfrBaseBrowse* Window, const char* KeyField, const QString& Key, const char* Field) {
    const QStringList keys = Cells(Window, KeyField);
    const int at = keys.indexOf(Key);
    return at < 0 ? QString() : Cells(Window, Field).value(at);
  }

};

// Numbers as the grid's cells read them, descending.
bool Descending(const QStringList& Cells) {
  return std::is_sorted(Cells.begin(), Cells.end(),
                        [](const QString& a, const QString& b) { return a.toDouble() > b.toDouble(); });
}

TEST_F(LiveTableWindows, OrdersAndSecuritiesFollowAnOrderEnteredFilledAndWithdrawn) {
  // The Securities window, the most traded first.
  TfrBaseBrowse* securities = Open(Browse("Securities", "SECURITIES", "VOLTODAY desc,SECCODE"));
  ASSERT_NE(securities->ViewID(), 0);
  EXPECT_EQ(securities->SourceView()->Info(), securities->ViewID());
  EXPECT_TRUE(ExecutorHolds(securities->ViewID(), "SECURITIES")) << Opened().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return TableOpened(securities) && securities->Grid()->RowCount() > 0; }))
      << Opened().toStdString();
  const int secRows = Rows("SECURITIES");
  EXPECT_EQ(securities->Grid()->RowCount(), secRows);
  EXPECT_EQ(securities->Caption(), QString::number(secRows) + S(" - Securities"));
  EXPECT_TRUE(Descending(Cells(securities, "VOLTODAY")));
  EXPECT_EQ(Cell(securities, "SECCODE", S("SIMA"), "VOLTODAY"), S("0"));

  // Two Orders windows: every order, newest first; and the active ones
  // only, oldest first (new rows land after the current one).
  TfrBaseBrowse* orders = Open(Browse("Orders", "ORDERS", "ORDERNO desc"));
  TfrBaseBrowse* active = Open(Browse("Orders", "ORDERS", "ORDERNO"));
  table::TVyxFilter* filter = active->Context()->GetFilter();
  filter->Params()->Add(S("STATUS"), V("O"));
  filter->SetActive(true);
  for (TfrBaseBrowse* window : {orders, active}) {
    ASSERT_NE(window->ViewID(), 0);
    EXPECT_EQ(window->SourceView()->Info(), window->ViewID());
    EXPECT_TRUE(ExecutorHolds(window->ViewID(), "ORDERS")) << Opened().toStdString();
  }
  ASSERT_TRUE(WaitUntil([&] { return TableOpened(orders) && TableOpened(active); })) << Opened().toStdString();
  // The market's standing own orders (numbers from 9000000, active) come
  // first in the newest-first window and last in the oldest-first one.
  const int standing = Rows("ORDERS");
  const auto count = [&](int Entered) { return QString::number(standing + Entered) + S(" - Orders"); };
  const auto entered = [&](TfrBaseBrowse* Window) {
    QStringList numbers = Cells(Window, "ORDERNO");
    numbers.removeIf([](const QString& Number) { return Number.toLongLong() >= 9000000; });
    return numbers;
  };
  EXPECT_EQ(orders->Caption(), count(0));
  EXPECT_EQ(active->Caption(), S("* ") + count(0));

  // Entered: two buy orders rest in the books, the SIMA one as the best bid
  // (the market's own bids lie below the last price of 100).
  EnterOrder("SIMA", 100.0, 2);
  ASSERT_TRUE(WaitUntil([&] { return orders->Caption() == count(1); })) << orders->Caption().toStdString();
  EnterOrder("SIMB", 49.0, 1);
  ASSERT_TRUE(WaitUntil([&] { return orders->Caption() == count(2) && active->Caption() == S("* ") + count(2); }))
      << orders->Caption().toStdString() << " | " << active->Caption().toStdString();
  const QStringList numbers = entered(orders);
  ASSERT_EQ(numbers.size(), 2);
  EXPECT_GT(numbers[0].toLongLong(), numbers[1].toLongLong());
  const QString simaOrder = Cell(orders, "SECCODE", S("SIMA"), "ORDERNO");
  const QString simbOrder = Cell(orders, "SECCODE", S("SIMB"), "ORDERNO");
  EXPECT_EQ(Cells(orders, "STATUS").mid(standing), QStringList({"O", "O"}));

  // Filled: another firm sells into the SIMA bid. The order leaves the
  // active window, and SIMA, traded now, moves to the top of Securities.
  std::string reply;
  ASSERT_EQ(fSim->ExecAs("SIMTRADER02", "ORDER", OrderParams("SIMA", 'S', "10000", 2, "SIMTA0000002"), &reply), 0)
      << reply;
  ASSERT_TRUE(WaitUntil([&] {
    return Cell(orders, "ORDERNO", simaOrder, "STATUS") == S("M") && active->Caption() == S("* ") + count(1) &&
           Cell(securities, "SECCODE", S("SIMA"), "VOLTODAY") == S("2");
  })) << Cells(orders, "STATUS").join(u',').toStdString() << " | " << active->Caption().toStdString() << " | "
      << Cells(securities, "VOLTODAY").join(u',').toStdString();
  EXPECT_EQ(orders->Caption(), count(2));
  EXPECT_EQ(entered(orders), numbers);
  EXPECT_EQ(Cell(orders, "ORDERNO", simaOrder, "BALANCE"), S("0"));
  EXPECT_EQ(entered(active), QStringList({simbOrder}));
  // The rows beyond the first packet of the securities may have come since.
  EXPECT_EQ(securities->Caption(), QString::number(Rows("SECURITIES")) + S(" - Securities"));
  EXPECT_EQ(Cells(securities, "SECCODE").value(0), S("SIMA"));
  EXPECT_TRUE(Descending(Cells(securities, "VOLTODAY"))) << Cells(securities, "VOLTODAY").join(u',').toStdString();
  orders->Frame()->resize(760, 170);
  SaveScreenshot(orders->Frame(), S("orders_window_live.png"));

  // Withdrawn: the SIMB order leaves the active window too.
  table::TVyxParams withdraw;
  withdraw.Add(S("ORDERNO"), simbOrder.toInt());
  Execute("WD_ORDER_BY_NUMBER", withdraw);
  ASSERT_TRUE(WaitUntil([&] {
    return Cell(orders, "ORDERNO", simbOrder, "STATUS") == S("W") && active->Caption() == S("* ") + count(0);
  })) << Cells(orders, "STATUS").join(u',').toStdString() << " | " << active->Caption().toStdString();
  EXPECT_EQ(orders->Caption(), count(2));
  EXPECT_EQ(entered(orders), numbers);
  EXPECT_EQ(active->Grid()->RowCount(), standing);
  // The views still hold their opened tables.
  for (TfrBaseBrowse* window : {securities, orders, active}) EXPECT_EQ(window->SourceView()->Info(), window->ViewID());
  EXPECT_TRUE(fReports.isEmpty()) << fReports.join(u'\n').toStdString();
}


// A trader on the Orders window: filters by price and lots in the builder,
// saves the filter by name, clears it, loads it back from the Filters menu,
// hides a column from the header menu and moves one into the fixed block; the
// window's layout written and read into a new window keeps all of it.
TEST_F(LiveTableWindows, OrdersFilteredSavedClearedLoadedAndKeptInTheLayout) {
  TfrBaseBrowse* orders = Open(Browse("Orders", "ORDERS", "ORDERNO"));
  ASSERT_TRUE(WaitUntil([&] { return TableOpened(orders); })) << Opened().toStdString();
  const int standing = Rows("ORDERS");  // the market's own standing orders
  EnterOrder("SIMA", 99.0, 1);
  EnterOrder("SIMA", 98.0, 2);
  EnterOrder("SIMB", 49.0, 1);
  ASSERT_TRUE(WaitUntil([&] { return orders->Grid()->RowCount() == standing + 3; }))
      << orders->Caption().toStdString();

  // The builder: price 99 and one lot.
  auto builder = forms::CreateForm<TdlgFilterBuilder>();
  builder->Setup(orders);
  builder->show();
  table::TVyxTable* table = orders->Context()->GetTable();
  auto append = [&](const char* Field, const char* Typed) {
    for (QAction* item : builder->FieldsMenu->actions())
      if (item->data().value<void*>() == table->Columns()->Find(S(Field))) builder->FieldItemSelect(item);
    ASSERT_EQ(builder->Editors().back()->Param()->Name(), S(Field));
    QTest::keyClicks(builder->Editors().back()->findChild<QLineEdit*>(), S(Typed));
  };
  append("PRICE", "99");
  append("QUANTITY", "1");
  builder->OKExecute();
  builder.reset();
  EXPECT_EQ(Cells(orders, "PRICE"), QStringList({"99"}));
  EXPECT_TRUE(orders->Caption().startsWith(S("* 1 - ")));

  // Saved by name: the Filters menu lists it.
  OnNextModal<TdlgBrowseFilters>([](TdlgBrowseFilters* List) {
    List->Preset()->setText(S("Cheap single"));
    List->AppendExecute();
  });
  orders->Menus()->FilterListClick(true);
  QAction* named = nullptr;
  for (QAction* item : orders->Menus()->FiltersMenu->actions())
    if (item->text() == S("Cheap single")) named = item;
  ASSERT_NE(named, nullptr);

  // Cleared in the builder, loaded back from the menu.
  builder = forms::CreateForm<TdlgFilterBuilder>();
  builder->Setup(orders);
  builder->ClearExecute();
  builder->OKExecute();
  builder.reset();
  EXPECT_EQ(orders->Grid()->RowCount(), standing + 3);
  EXPECT_FALSE(orders->Context()->GetFilter()->Active());
  named->trigger();
  EXPECT_EQ(Cells(orders, "PRICE"), QStringList({"99"}));
  EXPECT_TRUE(orders->Context()->GetFilter()->Active());

  // Hidden from the header menu; the first column fixed and the third moved in before it.
  controls::TVyxGrid* grid = orders->Grid();
  controls::TVyxGridColumns* columns = grid->Columns();
  const controls::TRect account = grid->GetActualCellBounds(controls::TPoint{grid->CellByColumn(columns->Find(S("ACCOUNT"))), -1});
  orders->Menus()->HeaderMenuPopup(false, QPoint(account.Left + 2, account.Top + 2));
  orders->Menus()->ColumnRemove->trigger();
  EXPECT_FALSE(columns->Find(S("ACCOUNT"))->Visible());
  controls::TVyxGridColumn* first = grid->ColumnByCell(0);
  controls::TDrunColumnOptions options = first->Options();
  options.Include(controls::dcoFixed);
  first->SetOptions(options);
  const QString moved = grid->ColumnByCell(2)->Mapping();
  columns->Find(moved)->SetIndex(0);
  orders->Menus()->GridColumnMoved(0);
  EXPECT_TRUE(columns->Find(moved)->Options().Contains(controls::dcoFixed));

  // The layout written and read back.
  rtl::XmlDocument layout(S("Window"));
  orders->SaveLayout(layout.DocumentElement(), lmComplete);
  TfrBaseBrowse* again = Open(Browse("Orders", "ORDERS", "ORDERNO"));
  again->LoadLayout(layout.DocumentElement(), lmComplete);
  ASSERT_TRUE(WaitUntil([&] { return TableOpened(again) && again->Grid()->RowCount() == 1; }))
      << again->Caption().toStdString();
  EXPECT_EQ(Cells(again, "PRICE"), QStringList({"99"}));
  EXPECT_EQ(again->Context()->GetFilter()->Params()->Count(), 2);
  controls::TVyxGridColumns* kept = again->Grid()->Columns();
  EXPECT_FALSE(kept->Find(S("ACCOUNT"))->Visible());
  EXPECT_TRUE(kept->Find(moved)->Options().Contains(controls::dcoFixed));
  EXPECT_TRUE(kept->Find(first->Mapping())->Options().Contains(controls::dcoFixed));
  EXPECT_EQ(again->Grid()->ColumnByCell(0)->Mapping(), moved);

  // Pictures: the builder with the loaded criteria and a third one, and the
  // column filter open under the Order header of the window.
  builder = forms::CreateForm<TdlgFilterBuilder>();
  builder->Setup(again);
  builder->show();
  builder->activateWindow();
  QApplication::setActiveWindow(builder.get());
  append("ACCOUNT", "SIMTA");
  builder->Append->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(builder->Editors().size(), 3u);
  SaveScreenshot(builder.get(), S("filter_builder.png"));
  builder.reset();
  again->Frame()->resize(560, 240);
  QApplication::processEvents();
  const int order = again->Grid()->CellByColumn(again->Grid()->Columns()->Find(S("ORDERNO")));
  QPointer<TdlgColumnFilter> column = again->Menus()->ShowFieldFilter(controls::TPoint{order, 0});
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  ASSERT_TRUE(column && column->isVisible());
  QPixmap picture = again->Frame()->grab();
  {
    QPainter painter(&picture);
    painter.drawPixmap(again->Frame()->mapFromGlobal(column->pos()), column->grab());
  }
  QLabel shown;
  shown.setPixmap(picture);
  shown.resize(picture.size());
  SaveScreenshot(&shown, S("column_filter.png"));
  column->Cancel->click();
  EXPECT_TRUE(fReports.isEmpty()) << fReports.join(u'\n').toStdString();
}

}  // namespace
}  // namespace windows::browse_testing
