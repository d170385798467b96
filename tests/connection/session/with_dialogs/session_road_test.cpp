// A whole trading session over the simulated library, headless: the facade
// composed from the real clients, executor, job queues, refresh, store after
// logon, clock and table cache. Logon builds the store, the boards are
// selected, the reference tables and ORDERS load, the clients' timers
// refresh them, and orders entered elsewhere and through the facade arrive.
#include <gtest/gtest.h>

#include <QObject>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "connection/session/client_factory.h"
#include "connection/session/facade.h"
#include "connection/session/session_parts.h"
#include "connection/session/with_dialogs/session_prompts_helpers.h"
#include "connection/session/client.h"
#include "connection/session/job_queue.h"
#include "connection/library/job_runner.h"
#include "connection/logon_test_setup.h"
#include "connection/sim_library_helpers.h"
#include "connection/library/worker_thread.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/forms_test_helpers.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "marketdata/description/cell_renderers.h"
#include "marketdata/config/config_documents.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/market_types.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/xml_document.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/view.h"

namespace {

using namespace connection;
using zyntest::WaitUntil;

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

class SessionRoad : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    zyntest::RegisterTerminalConfiguration();
  }

  void SetUp() override {
    EnsureFormsApplication();
    zyntest::LoadRoles();
    fSettings.SetFolder(fSettingsFolder.path());
    foundation::OnGetSettings = [this] { return &fSettings; };
    // The edition's markets, as the program's start-up sets them.
    marketdata::SupportedMarketTypes = {table::mktEquities, table::mktClearing, table::mktFO, table::mktAuction};
    fSim = std::make_unique<zyntest::SimLibrary>(zyntest::TestFolder());
    fStore.reset(new table::TVyxStore(QStringLiteral("HB")));
    const QString folder = zyntest::TestFolder();
    auto factory = std::make_unique<TIvraClientFactory>(
        [this, folder](rtl::Ref<foundation::IPostMessageListener> Window) -> std::shared_ptr<TZynThread> {
          auto thread = TZynThread::Create(Window, fThreads.empty(), "System", foundation::wgMale,
                                           std::make_unique<TZynJobRunner>([] { return false; }),
                                           std::make_unique<zyntest::TestEnvironment>(folder));
          fThreads.push_back(thread);
          return thread;
        });
    // No report dialog may stop the road; the reports are kept instead.
    fPrompts.OnFatalReport = [this](const TZynClient& Client, const TFatalReport& Report) {
      fReports << Client.ID() + ": " + Report.MainText + " | " + Report.DetailText + " | " + Report.AdditionalText;
      return kFatalCloseResult;
    };
    fManager = ComposeIvraManager(nullptr, fStore.get(), std::move(factory), nullptr, fRights);
  }

  void TearDown() override {
    if (fManager && fManager->Principal()->Connected()) {
      fManager->Disconnect();
      WaitUntil([this] { return fManager->Principal()->State() == marketdata::mcsDisconnected; },
                std::chrono::seconds(5));
    }
    fManager.reset();
    for (auto& thread : fThreads) thread->Stop(std::chrono::seconds(10));
    WaitUntil([] { return false; }, std::chrono::milliseconds(20));
    foundation::OnGetSettings = nullptr;
    marketdata::SupportedMarketTypes = {};
    zyntest::LoadRoles("<RolePerms><Roles/><Groups/><Actions/></RolePerms>");
  }

  int Rows(const char* Table) const {
    table::TVyxTable* table = fManager->FindVyxTable(QString::fromLatin1(Table));
    return table ? table->Records()->Count() : -1;
  }

  QTemporaryDir fSettingsFolder;
  foundation::THBDefaultSettingsManager fSettings{false};
  // The opened tables as "name status handle".
  QString Opened() const {
    QString text = QStringLiteral(" opened");
    marketdata::TTableList& list =
        fManager->ClientFactory().Parts(fManager->Principal())->Group->Executor().OpenedTables();
    for (int i = 0; i < list.Count(); ++i) {
      const marketdata::TOpenedTable* t = list.GetTable(i);
      text += QStringLiteral(" %1 %2 %3").arg(t->TableName()).arg(int(t->Status())).arg(t->Handle());
    }
    return text;
  }

  std::unique_ptr<zyntest::SimLibrary> fSim;
  table::VyxPtr<table::TVyxStore> fStore;
  std::vector<std::shared_ptr<TZynThread>> fThreads;
  QStringList fReports;
  connectiontest::ScopedPrompts fPrompts;
  // The road's user has a role from the start.
  struct KnownRole : IFacadeRights {
    bool RoleKnown() override { return true; }
  } fRights;
  std::unique_ptr<TIvraManager> fManager;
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
  EXPECT_EQ(Rows("BOARDS"), 3);
  EXPECT_GT(Rows("SECURITIES"), 0);
  EXPECT_EQ(Rows("ORDERS"), 0);

  // The board selection a dialog would make: every board of the market.
  fManager->SelectBoards({QStringLiteral("SMST"), QStringLiteral("SMBD"), QStringLiteral("SMNG")});
  EXPECT_TRUE(WaitUntil([&] { return hb->SelectedBoards() == "SMST,SMBD,SMNG"; })) << hb->SelectedBoards().toStdString();

  // A grid bound to ORDERS, as a window shows it.
  controls::TVyxGrid grid;
  grid.resize(760, 140);
  grid.show();
  grid.SetView(fManager->NeedVyxTable("ORDERS")->DefaultView());
  EXPECT_EQ(grid.RowCount(), 0);

  // An order entered at another terminal shows at the next regular refresh.
  std::string reply;
  ASSERT_EQ(fSim->ExecAs("SIMTRADER01", "ORDER", OrderParams("SIMA", "9950", 3), &reply), 0) << reply;
  EXPECT_TRUE(WaitUntil([&] { return Rows("ORDERS") == 1; }, std::chrono::seconds(5)))
      << Rows("ORDERS") << Opened().toStdString() << fReports.join(u'\n').toStdString();
  EXPECT_TRUE(WaitUntil([&] { return grid.RowCount() == 1; })) << grid.RowCount();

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
  EXPECT_TRUE(WaitUntil([&] { return Rows("ORDERS") == 2; }, std::chrono::seconds(5))) << Rows("ORDERS");
  EXPECT_TRUE(WaitUntil([&] { return grid.RowCount() == 2; })) << grid.RowCount();
  SaveScreenshot(&grid, QStringLiteral("session_orders_grid.png"));
  EXPECT_TRUE(fReports.isEmpty()) << fReports.join(u'\n').toStdString();
}

// The market's own activity reaches a live session: the regular refreshes
// bring other firms' trades into SECURITIES, and the store's last prices move.
TEST_F(SessionRoad, TheMarketsOwnActivityMovesLastPricesInTheStore) {
  TZynClient* hb = fManager->Principal();
  fManager->Connect(foundation::dllLocal, "Sim", fSim->ConnectParams(), fStore.get(), false);
  ASSERT_TRUE(WaitUntil([&] { return hb->Connected() && hb->ConnectEstablished(); }))
      << hb->ErrorMessage().toStdString() << fReports.join(u'\n').toStdString();
  bool loaded = false, success = false;
  const intptr_t ref = fManager->LoadTable(QStringLiteral("SECURITIES"), nullptr, true,
                                           [&](void*, marketdata::TZarelParamedJob* Job) {
                                             loaded = true;
                                             success = Job->Success();
                                           },
                                           marketdata::tltLoad, 0);
  ASSERT_TRUE(WaitUntil([&] { return loaded; })) << Opened().toStdString();
  ASSERT_TRUE(success);
  table::TVyxTable* secs = fManager->NeedVyxTable("SECURITIES");
  secs->DefaultView()->SetInfo(ref);
  auto lastPrices = [&] {
    QStringList all;
    for (int i = 0; i < secs->Records()->Count(); ++i)
      all << table::AsString(secs->Records()->GetRecord(i), QStringLiteral("SECCODE")) + u'=' +
                 table::AsString(secs->Records()->GetRecord(i), QStringLiteral("LAST"));
    return all.join(u' ');
  };
  const QString before = lastPrices();
  ASSERT_FALSE(before.isEmpty());

  fSim->Scenario("activity pace=300 seed=2");
  EXPECT_TRUE(WaitUntil([&] { return lastPrices() != before; }, std::chrono::seconds(10)))
      << before.toStdString() << Opened().toStdString();
  fSim->Scenario("activity stop");
  EXPECT_TRUE(fReports.isEmpty()) << fReports.join(u'\n').toStdString();
}

}  // namespace

namespace {

// Before logon there is no description, so no SYSTIME table: only a caller
// that asks for errors hears of it.
TEST_F(SessionRoad, TimeSynchronisationWithoutSysTimeRaisesOnlyWhenAsked) {
  TZynClient* hb = fManager->Principal();
  EXPECT_NO_THROW(hb->SynchronizeTime(false));
  try {
    hb->SynchronizeTime(true);
    FAIL() << "no error raised";
  } catch (const marketdata::EZynError& e) {
    EXPECT_EQ(e.Message(), "SYSTIME table is not found in HB");
    EXPECT_EQ(e.Source(), "SynchronizeTime");
  }
}

}  // namespace
