// A whole trading session over the simulated library, shown: the facade
// composed from the real clients, executor, job queues, refresh, store after
// logon, clock and table cache. Logon builds the store, the boards are
// selected, the reference tables and ORDERS load, the clients' timers
// refresh them, and orders entered elsewhere and through the facade arrive in
// the store and in a grid bound to ORDERS.
#include <gtest/gtest.h>

#include <string>

#include "connection/session/session_road_fixture.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/forms_test_helpers.h"
#include "table/params.h"

namespace {

std::string Pad(const std::string& Text, size_t Size) { return Text + std::string(Size - Text.size(), ' '); }
std::string Zeros(const std::string& Digits, size_t Size) { return std::string(Size - Digits.size(), '0') + Digits; }

// ORDER's parameter string as the library takes it: price in the security's implied decimals.
std::string OrderParams(const char* Code, const char* PriceDigits, int Lots) {
  return "SMST" + Pad(Code, 12) + "B" + "L" + " " + " " + Zeros(PriceDigits, 9) + Zeros(std::to_string(Lots), 10) +
         std::string(10, ' ') + Pad("SIMTA0000001", 12) + std::string(12 + 20 + 1 + 1 + 6 + 12 + 16, ' ');
}

// The completion of a transaction sent through the facade.
class Completion : public QObject {
public:
  void Done(QObject*, TZarelJob* Job) {
    ++Calls;
    Success = Job && Job->Success();
    Text = Job ? Job->ErrorMsg() : QString();
  }
  int Calls = 0;
  bool Success = false;
  QString Text;
};

class SessionRoad : public SessionRoadFixture {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    SessionRoadFixture::SetUp();
  }
};

TEST_F(SessionRoad, LogsOnLoadsRefreshesAndTakesOrders) {
  TZynClient* hb = fManager->Principal();
  fManager->Connect(foundation::dllLocal, "Sim", fSim->ConnectParams(), fStore.get(), false);
  ASSERT_TRUE(WaitUntil([&] { return hb->Connected() && hb->ConnectEstablished(); }))
      << hb->ErrorMessage().toStdString() << fReports.join(u'\n').toStdString();

  // Logon built the store from the session's description.
  ASSERT_NE(fManager->Market(), nullptr);
  ASSERT_NE(fManager->FindVyxTable("ORDERS"), nullptr);
  EXPECT_EQ(hb->Store(), fStore.get());

  // The time: SYSTIME reloads through the executor, its view keeps the opened
  // table, and the clock takes the trading-system time from its rows.
  hb->SynchronizeTime(true);
  table::TVyxTable* sysTime = fManager->FindVyxTable("HBSYSTIME");
  ASSERT_NE(sysTime, nullptr);
  EXPECT_NE(sysTime->DefaultView()->Info(), 0);
  EXPECT_TRUE(WaitUntil([&] { return fManager->SystemDateTime() != 0; })) << Opened().toStdString();

  // Every load completes through the facade's callback.
  QStringList done;
  int failed = 0;
  intptr_t ordersRef = 0;
  for (const char* name : {"MARKETS", "BOARDS", "SECURITIES", "ORDERS"})
    ordersRef = fManager->LoadTable(QString::fromLatin1(name), nullptr, true,
                        [&, name](void*, marketdata::TZarelParamedJob* Job) {
                          done << QString::fromLatin1(name);
                          if (!Job->Success()) ++failed;
                        },
                        marketdata::tltLoad, 0);
  ASSERT_TRUE(WaitUntil([&] { return done.size() == 4; }))
      << done.join(u',').toStdString() << Opened().toStdString() << fReports.join(u'\n').toStdString();
  EXPECT_EQ(failed, 0);
  // A window on ORDERS keeps the opened table in its view, so the refresh includes it.
  ASSERT_NE(ordersRef, 0);
  fManager->NeedVyxTable("ORDERS")->DefaultView()->SetInfo(ordersRef);
  EXPECT_GT(Rows("MARKETS"), 0);
  // The base market's three boards; its layers may add more.
  EXPECT_GE(Rows("BOARDS"), 3);
  EXPECT_GT(Rows("SECURITIES"), 0);
  // The market's standing own orders are there from the start.
  const int standing = Rows("ORDERS");

  // The board selection a dialog would make: every board of the market.
  fManager->SelectBoards({QStringLiteral("SMST"), QStringLiteral("SMBD"), QStringLiteral("SMNG")});
  EXPECT_TRUE(WaitUntil([&] { return hb->SelectedBoards() == "SMST,SMBD,SMNG"; })) << hb->SelectedBoards().toStdString();

  // A grid bound to ORDERS, as a window shows it.
  controls::TVyxGrid grid;
  grid.resize(760, 140);
  grid.show();
  grid.SetView(fManager->NeedVyxTable("ORDERS")->DefaultView());
  EXPECT_EQ(grid.RowCount(), standing);

  // An order entered at another terminal shows at the next regular refresh.
  std::string reply;
  ASSERT_EQ(fSim->ExecAs("SIMTRADER01", "ORDER", OrderParams("SIMA", "9950", 3), &reply), 0) << reply;
  EXPECT_TRUE(WaitUntil([&] { return Rows("ORDERS") == standing + 1; }, std::chrono::seconds(5)))
      << Rows("ORDERS") << Opened().toStdString() << fReports.join(u'\n').toStdString();
  EXPECT_TRUE(WaitUntil([&] { return grid.RowCount() == standing + 1; })) << grid.RowCount();

  // An order sent through the facade completes by its callback and arrives too.
  table::TVyxParams params;
  params.Add(QStringLiteral("SECBOARD"), QStringLiteral("SMST"));
  params.Add(QStringLiteral("SECCODE"), QStringLiteral("SIMB"));
  params.Add(QStringLiteral("BUYSELL"), QStringLiteral("B"));
  params.Add(QStringLiteral("MKTLIMIT"), QStringLiteral("L"));
  params.Add(QStringLiteral("PRICE"), 99.5);
  params.Add(QStringLiteral("QUANTITY"), 2);
  params.Add(QStringLiteral("ACCOUNT"), QStringLiteral("SIMTA0000001"));
  Completion completion;
  fManager->Execute(QStringLiteral("ORDER"), &params, rtl::MakeDelegate(&completion, &Completion::Done), 0,
                    TZarelJobFlags{}, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return completion.Calls > 0; })) << fReports.join(u'\n').toStdString();
  EXPECT_EQ(completion.Calls, 1);
  EXPECT_TRUE(completion.Success) << completion.Text.toStdString();
  EXPECT_TRUE(WaitUntil([&] { return Rows("ORDERS") == standing + 2; }, std::chrono::seconds(5))) << Rows("ORDERS");
  EXPECT_TRUE(WaitUntil([&] { return grid.RowCount() == standing + 2; })) << grid.RowCount();
  SaveScreenshot(&grid, QStringLiteral("session_orders_grid.png"));
  EXPECT_TRUE(fReports.isEmpty()) << fReports.join(u'\n').toStdString();
}

}  // namespace
