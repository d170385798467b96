// The order book as the running program opens it: logged on to the simulated
// market, the user opens Securities from the main window's Table menu,
// focuses a security and opens Order Book, which shows that security's book
// in the order-book window, in Classic mode, and follows the user's own bid;
// a screenshot of the main window.
#include <gtest/gtest.h>

#include <QAction>

#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "rtl/scope_guard.h"
#include "shell/main_window_test_kit.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "windows/base_display.h"
#include "windows/orderbook_window.h"

namespace {

QString S(const char* Text) { return QString::fromLatin1(Text); }

windows::TfrBaseDisplay* OpenWindowOf(const char* Code) {
  std::vector<windows::TfrBaseDisplay*> windows;
  windows::TfrBaseDisplay::EnumerateFrames(S(Code), windows);
  return windows.empty() ? nullptr : windows.back();
}

// Triggers a main-window action once the window enables it.
bool TriggerWhenEnabled(shell::TfmBaseMain* Window, const char* Name) {
  QAction* action = Window->MainAction(S(Name));
  if (!action) return false;
  if (!zyntest::WaitUntil([&] {
        Window->UpdateActions();
        return action->isEnabled();
      }))
    return false;
  action->trigger();
  return true;
}

TEST(OrderbookOpen, OrderBookActionShowsTheFocusedSecuritysBook) {
  // The program's built-in documents, as its start-up sets them.
  const foundation::IResourceModule* previousResources = foundation::MainBplInstance;
  foundation::MainBplInstance = &foundation::FoundationResources();
  rtl::ScopeGuard restoreResources([previousResources] { foundation::MainBplInstance = previousResources; });
  mwtest::MainWindowKit kit;
  kit.Start();
  kit.Window->resize(900, 520);
  kit.Window->show();
  ASSERT_TRUE(kit.Logon());

  ASSERT_TRUE(TriggerWhenEnabled(kit.Window.get(), "Secs"));
  auto* securities = dynamic_cast<windows::TfrBaseBrowse*>(OpenWindowOf("Secs"));
  ASSERT_NE(securities, nullptr);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return securities->Grid()->RowCount() > 0; }));
  table::TVyxColumn* board = securities->Context()->GetTable()->Columns()->GetName(S("SECBOARD"));
  table::TVyxColumn* code = securities->Context()->GetTable()->Columns()->GetName(S("SECCODE"));
  int sima = -1;
  for (int i = 0; i < securities->Grid()->RowCount() && sima < 0; ++i) {
    table::TVyxRecord* row = securities->Grid()->RecordAt(i);
    if (row->GetDataC(board).ToString().trimmed() == S("SMST") && row->GetDataC(code).ToString().trimmed() == S("SIMA"))
      sima = i;
  }
  ASSERT_GE(sima, 0);
  securities->Grid()->MoveFocusTo(controls::TPoint{0, sima}, false, controls::TSelectionModes{});

  ASSERT_TRUE(TriggerWhenEnabled(kit.Window.get(), "Orderbook"));
  auto* book = dynamic_cast<windows::TfrBrowseQuotes*>(OpenWindowOf("Orderbook"));
  ASSERT_NE(book, nullptr) << "the order book opens as an order-book window";
  EXPECT_EQ(book->Context()->GetParams()->Get(S("SECBOARD")).ToString(), S("SMST"));
  EXPECT_EQ(book->Context()->GetParams()->Get(S("SECCODE")).ToString(), S("SIMA"));
  EXPECT_EQ(book->ModeIndex, windows::kModeClassic);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return book->TotalCountB == 5 && book->TotalCountS == 5; }))
      << book->TotalCountB << " " << book->TotalCountS;
  EXPECT_NE(book->fSecurity, nullptr);

  // The user's own bid joins the book as the best one.
  table::TVyxParams order;
  order.Add(S("SECBOARD"), S("SMST"));
  order.Add(S("SECCODE"), S("SIMA"));
  order.Add(S("BUYSELL"), S("B"));
  order.Add(S("MKTLIMIT"), S("L"));
  order.Add(S("PRICE"), 100.0);
  order.Add(S("QUANTITY"), 3);
  order.Add(S("ACCOUNT"), S("SIMTA0000001"));
  kit.Window->IvraManagerObject()->Execute(S("ORDER"), &order, {}, 0, connection::TZarelJobFlags{}, nullptr);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return book->TotalCountB == 6; })) << book->TotalCountB;
  EXPECT_DOUBLE_EQ(book->BestPriceB, 100.0);
  EXPECT_EQ(book->BestChangeB, 1);
  if (book->Frame()) book->Frame()->resize(430, 300);
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(100));
  SaveScreenshot(kit.Window.get(), S("orderbook_main_window.png"));
  EXPECT_TRUE(kit.Reports.isEmpty()) << kit.Reports.join(u'\n').toStdString();
}

}  // namespace
