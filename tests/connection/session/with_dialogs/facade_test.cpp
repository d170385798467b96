// The trading-system facade: routing of "ID:name" to sessions, the clearing
// session kept connected on the session timer (against the simulated library,
// with a trading session "HB" and a clearing session "RE"), disconnecting
// every session while one is held, and the logging switch.
// The executor and the job queue are stand-ins: one records what the facade
// forwards, the other hands every job to the worker at once.

#include "connection/session/facade.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <chrono>

#include <QDateTime>

#include "connection/library/library_bridge.h"
#include "connection/session/system_datetime.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/reference_tables.h"
#include "marketdata/engine/zyn_library.h"
#include "rtl/date_time.h"
#include "table/expression/expression_library.h"
#include "marketdata/reference/security_attributes.h"
#include "table/params.h"
#include "table/record.h"
#include "connection/session/client_factory.h"
#include "connection/session/with_dialogs/session_prompts_helpers.h"
#include "connection/session/client.h"
#include "connection/library/job_runner.h"
#include "connection/sim_library_helpers.h"
#include "connection/library/worker_thread.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "table/table.h"
#include "table/view.h"

namespace {

using namespace connection;
using marketdata::TZarelClientState;
using zyntest::WaitUntil;

// Records the calls it gets, each led by its own name.
class RecordingExecutor : public IIvraExecutor {
public:
  RecordingExecutor(QString Name, QStringList& Log) : fName(std::move(Name)), fLog(Log) {}
  int64_t LoadTable(const QString& TableName, const table::TVyxParams*, bool Complete, marketdata::TZarelJobDoneEvent,
                    marketdata::TTableLoadType LoadType, int64_t UserRef) override {
    fLog << QStringLiteral("%1 load %2 complete=%3 type=%4 ref=%5")
                .arg(fName, TableName)
                .arg(Complete)
                .arg(int(LoadType))
                .arg(UserRef);
    return ++fLastRef;
  }
  int64_t ReloadTable(int64_t ViewInfo, const table::TVyxParams*, bool CloseIfUnused) override {
    fLog << QStringLiteral("%1 reload %2 close=%3").arg(fName).arg(ViewInfo).arg(CloseIfUnused);
    return ViewInfo;
  }
  int64_t ReloadQuotesWithParams(const QString& TableName, const QString& FieldName,
                                 const table::TVyxParams*) override {
    fLog << QStringLiteral("%1 quotes %2 %3").arg(fName, TableName, FieldName);
    return 0;
  }
  void Execute(const QString& TransName, const table::TVyxParams*, const TZarelJobDoneEvent&, int64_t,
               TZarelJobFlags, TZynClient*) override {
    fLog << QStringLiteral("%1 execute %2").arg(fName, TransName);
  }
  void ClearTableForParams(table::TVyxTable*, const table::TVyxParams*) override {}
  rtl::Variant GetOpenedTableParam(int64_t, const QString&) override { return {}; }
  void SelectBoards(const QStringList& BoardList) override {
    fLog << QStringLiteral("%1 boards %2").arg(fName, BoardList.join(u','));
  }
  void ClearBoardSensitiveData(const QStringList&) override {}
  void UpdateValueSetFlags() override {}
  bool SaveSessionMetadata(const QString&) override { return true; }
  bool SaveSessionStore(const QString&, const QString&, const QString&, bool) override { return true; }

private:
  QString fName;
  QStringList& fLog;
  int64_t fLastRef = 100;
};

// Hands every job to the worker at once and counts the connect jobs.
class WorkerQueue : public IZynJobQueue {
public:
  explicit WorkerQueue(TZynThread* Thread) : fThread(Thread) {}
  void Add(std::unique_ptr<TZarelJob> Job, TJobAddMode) override {
    if (Job->JobType() == mjtConnect) ++Connects;
    if (fThread)
      fThread->AddJob(std::move(Job));
    else
      Kept.push_back(std::move(Job));
  }
  void ReleaseWaiting() override {}
  void Clear(bool) override {
    if (fThread) fThread->ClearJobQueue(true);
  }
  void JobDone(TZarelJob&) override {}
  void SetState(TZarelClientState) override {}
  void DropListeners() override {}
  int Connects = 0;
  std::vector<std::unique_ptr<TZarelJob>> Kept;

private:
  TZynThread* fThread;
};

class IvraManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    fStore.reset(new table::TVyxStore(QStringLiteral("Main")));
  }

  void TearDown() override {
    fAuxiliary.reset();
    fManager.reset();
    for (auto& thread : fThreads) thread->Stop(std::chrono::seconds(10));
    WaitUntil([] { return false; }, std::chrono::milliseconds(20));
  }

  // WithWorkers: the clients' workers call the simulated library in Folder.
  void Make(bool WithWorkers) {
    const QString folder = zyntest::TestFolder();
    TZynClient::TThreadFactory threads = [this, WithWorkers, folder](rtl::Ref<foundation::IPostMessageListener> Window)
        -> std::shared_ptr<TZynThread> {
      if (!WithWorkers) return nullptr;
      auto thread = TZynThread::Create(Window, true, "System", foundation::wgMale,
                                       std::make_unique<TZynJobRunner>([] { return false; }),
                                       std::make_unique<zyntest::TestEnvironment>(folder));
      fThreads.push_back(thread);
      return thread;
    };
    auto factory = std::make_unique<TIvraClientFactory>(threads, [this](TZynThread* Thread) {
      auto queue = std::make_unique<WorkerQueue>(Thread);
      fQueues.push_back(queue.get());
      return queue;
    });
    // No report dialog may stop a test; the reports are kept instead.
    fPrompts.OnFatalReport = [this](const TZynClient& Client, const TFatalReport& Report) {
      fReports << Client.ID() + ": " + Report.MainText;
      return kFatalCloseResult;
    };
    auto principal = factory->Make("HB", "Trading System", foundation::wgMale, nullptr, 0);
    fManager = std::make_unique<TIvraManager>(
        nullptr, fStore.get(), std::move(factory), std::move(principal),
        [this](TIvraSessionCoordinator&, TZynClient* Principal, const std::vector<TZynClient*>&, TZynClient*) {
          return std::make_unique<RecordingExecutor>(Principal->ID(), fLog);
        },
        TIvraManagerNeighbours{fSessionParts, fRights});
    fHBIface.SetSystemCount(2);
  }

  void Tick(bool Online = true) {
    TZarelSessionTimerBroadcast tick(Online);
    fManager->HandleBroadcast(&tick);
  }

  // The trading session logs on to the simulator; the clearing client is
  // configured to follow it.
  void ConnectPrincipal(zyntest::SimLibrary& Sim) {
    fManager->RegisterConnectParam("INTERFACE", "IFC_Trade56", false)
        .RegisterConnectParam("SERVER", "sim", false)
        .RegisterConnectParam("HOST", "localhost", false);
    fManager->Connect(foundation::dllLocal, "Sim", Sim.ConnectParams(), fStore.get(), false);
    TZynClient* hb = fManager->Principal();
    ASSERT_TRUE(WaitUntil([&] { return hb->Connected() && hb->ConnectEstablished(); }))
        << hb->ErrorMessage().toStdString();
    ASSERT_TRUE(fManager->MultiConnected());
  }

  WorkerQueue* QueueOf(int Made) { return fQueues.at(size_t(Made)); }

  // The trading and clearing sessions' descriptions are the test's own.
  class SessionParts : public TNullFacadeSessionParts {
  public:
    explicit SessionParts(IvraManagerTest& T) : t(T) {}
    marketdata::TZarelIface* Market(const TZynClient& Client) override {
      if (&Client == t.fManager->Principal()) return &t.fHBIface;
      if (&Client == t.fManager->Secondary()) return &t.fREIface;
      return nullptr;
    }

  private:
    IvraManagerTest& t;
  };
  struct Rights : IFacadeRights {
    bool Known = true;
    bool RoleKnown() override { return Known; }
  };

  QStringList fLog;
  QStringList fReports;
  SessionParts fSessionParts{*this};
  Rights fRights;
  connectiontest::ScopedPrompts fPrompts;
  std::vector<WorkerQueue*> fQueues;
  std::vector<std::shared_ptr<TZynThread>> fThreads;
  marketdata::TSecurityAttributeList fSecurities;
  marketdata::TZarelIface fHBIface{rtl::Ref<marketdata::IZarelIfaceHost>(), nullptr, &fSecurities, {}};
  marketdata::TZarelIface fREIface{rtl::Ref<marketdata::IZarelIfaceHost>(), nullptr, nullptr, {}};
  table::VyxPtr<table::TVyxStore> fStore;
  std::unique_ptr<TZynClient> fAuxiliary;
  std::unique_ptr<TIvraManager> fManager;
};

TEST_F(IvraManagerTest, IsBuiltWithTheClearingClientAndBothSessionsInOrder) {
  Make(false);
  EXPECT_EQ(TIvraManager::Instance(), fManager.get());
  EXPECT_EQ(marketdata::IvraFacade(), fManager.get());
  TZynClient* re = fManager->Secondary();
  EXPECT_EQ(re->ID(), "RE");
  EXPECT_EQ(re->Name(), "Clearing System");
  EXPECT_EQ(re->NameGender(), foundation::wgFemale);
  EXPECT_EQ(re->Indicator(), nullptr);
  EXPECT_EQ(fManager->Sessions(), (std::vector<TZynClient*>{fManager->Principal(), re}));
  EXPECT_EQ(fManager->Coordinator().Master(), fManager->Principal());
  EXPECT_FALSE(fManager->HasAuxiliaryConnects());
  EXPECT_EQ(fManager->FindStore(fStore.get()), nullptr);  // nothing connected yet
  // Expressions reach the trading system's functions over the main store.
  bool registered = false;
  for (int i = 0; i < table::ExpressionLibraryCount(); ++i)
    if (auto* library = dynamic_cast<marketdata::TZynLibrary*>(table::ExpressionLibrary(i).get()))
      registered = registered || library->Store() == fStore.get();
  EXPECT_TRUE(registered);
  fManager.reset();
  EXPECT_EQ(TIvraManager::Instance(), nullptr);
  EXPECT_EQ(marketdata::IvraFacade(), nullptr);
}

TEST_F(IvraManagerTest, NamesGoToTheSessionTheyName) {
  Make(false);
  table::VyxPtr<table::TVyxStore> auxStore(new table::TVyxStore(QStringLiteral("Aux")));
  auxStore->Tables()->Add(QStringLiteral("POSITIONS"));
  fStore->Tables()->Add(QStringLiteral("POSITIONS"));
  fAuxiliary = fManager->ClientFactory().Make("AU", "Auxiliary", foundation::wgMale, nullptr, 2);
  fManager->AddAuxiliaryConnect(fAuxiliary.get(), auxStore.get(), fManager->Principal());
  EXPECT_TRUE(fManager->HasAuxiliaryConnects());
  fHBIface.Tables()->Add(std::make_unique<marketdata::TZarelMessage>(true))->Rename("SECURITIES");
  auto* clearingSecs = fREIface.Tables()->Add(std::make_unique<marketdata::TZarelMessage>(true));
  clearingSecs->Rename("SECURITIES");
  fREIface.Tables()->Add(std::make_unique<marketdata::TZarelMessage>(true))->Rename("HOLDINGS");

  fManager->LoadTable("RE:SECURITIES", nullptr, true, {}, marketdata::tltLoad, 7);
  fManager->LoadTable("SECURITIES", nullptr, false, {}, marketdata::tltLoad, 0);
  fManager->LoadTable("au:POSITIONS", nullptr, false, {}, marketdata::tltReload, 0);
  fManager->Execute("RE:CLEAR_TRADE", nullptr, {}, 0, {}, nullptr);
  fManager->Execute("AU:ORDER", nullptr, {}, 0, {}, nullptr);
  EXPECT_EQ(fLog, (QStringList{"HB load RE:SECURITIES complete=1 type=0 ref=7",
                               "HB load SECURITIES complete=0 type=0 ref=0",
                               "AU load au:POSITIONS complete=0 type=2 ref=0", "HB execute RE:CLEAR_TRADE",
                               "AU execute AU:ORDER"}));

  // Descriptions and in-memory tables are looked up in the named session only.
  EXPECT_EQ(fManager->FindTable("RE:SECURITIES"), clearingSecs);
  EXPECT_NE(fManager->FindTable("SECURITIES"), clearingSecs);
  EXPECT_EQ(fManager->FindTable("HOLDINGS"), nullptr);
  EXPECT_EQ(fManager->FindTable("AU:SECURITIES"), nullptr);  // no description loaded there
  EXPECT_EQ(fManager->FindVyxTable("AU:POSITIONS"), auxStore->Tables()->FindTable("POSITIONS"));
  EXPECT_EQ(fManager->FindVyxTable("POSITIONS"), fStore->Tables()->FindTable("POSITIONS"));
  EXPECT_EQ(fManager->FindVyxTable("ORDERS"), nullptr);
  EXPECT_THROW(fManager->NeedVyxTable("ORDERS"), rtl::Exception);

  // An unknown session raises the coordinator's error and reaches no executor.
  fLog.clear();
  try {
    fManager->LoadTable("XX:SECURITIES", nullptr, false, {}, marketdata::tltLoad, 0);
    FAIL() << "an unknown session was accepted";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), "IvraSessionCoordinator: session XX is not found");
  }
  EXPECT_TRUE(fLog.isEmpty());
  fAuxiliary.reset();
  fManager.reset();
}

TEST_F(IvraManagerTest, TheSettleCodeStatisticsAreLoadedWhenTheSessionOpens) {
  Make(false);
  foundation::TBroadcast opened(foundation::irZarelSessionOpened);
  fManager->Connect(foundation::dllLocal, "Sim", {}, fStore.get(), false);
  fManager->HandleBroadcast(&opened);
  EXPECT_TRUE(fLog.isEmpty());  // the store has no such table

  table::TVyxTable* stats = fStore->Tables()->Add(QString::fromLatin1(kSettleCodeStatsTable));
  fManager->HandleBroadcast(&opened);
  EXPECT_EQ(fLog, QStringList{"HB load SEC_SETTLECODE_STATS complete=1 type=0 ref=0"});
  EXPECT_EQ(stats->DefaultView()->Info(), 101);
}

TEST_F(IvraManagerTest, PricesShowTheSecurityDecimalsWithThousandSeparators) {
  Make(false);
  const struct {
    const char* board;
    const char* code;
    int decimals;
  } securities[] = {{"SMST", "SBER", 2}, {"SMST", "GAZP", 0}, {"SMBD", "OFZ26", 4}};
  for (const auto& s : securities) {
    marketdata::TZarelSecurityProps props;
    props.Initialize();
    props.Decimals = s.decimals;
    const marketdata::TZarelSecurity key = marketdata::MakeSecurityKey(s.board, s.code);
    fSecurities.Add(&key, props);
  }
  const struct {
    double price;
    const char* board;
    const char* code;
    const char* expect;
  } cases[] = {
      {1234567.891, "SMST", "SBER", "1,234,567.89"}, {1234567.891, "SMST", "GAZP", "1,234,568"},
      {99.5, "SMBD", "OFZ26", "99.5000"},            {1234567.891, "SMST", "LKOH", "1234567.891"},
      {0.25, "SMBD", "SBER", "0.25"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fManager->FormatPrice(c.price, c.board, c.code), c.expect) << c.code;
    table::TVyxParams params;
    params.Add("SECBOARD", rtl::Variant(QString::fromLatin1(c.board)));
    params.Add("SECCODE", rtl::Variant(QString::fromLatin1(c.code)));
    EXPECT_EQ(fManager->FormatPrice(c.price, &params), c.expect) << c.code;
  }
}

TEST_F(IvraManagerTest, ItIsAWeekendExactlyWhenTheSystemDateIsNotTheTradeSessionDate) {
  Make(false);
  mdtest::Store store;
  table::TVyxTable* sysTime = mdtest::AddTable(store.store.get(), "SYSTIME",
                                               {{"DATE", table::dtDate},
                                                {"TIME", table::dtTime},
                                                {"MICROSECONDS", table::dtInteger},
                                                {"TRADESESSIONDATE", table::dtDate}});
  auto helper = table::CreateHelper<marketdata::TSysTimeTable>(store.store.get());
  foundation::THBDefaultGlobals globals;  // never sets the computer's clock
  TZynSystemDateTime* clock = fManager->ClientFactory().Clock(fManager->Principal());
  ASSERT_NE(clock, nullptr);
  clock->SetGlobals(&globals);
  const QDateTime now = QDateTime::currentDateTime();
  const rtl::TDateTime today = rtl::EncodeDate(now.date().year(), now.date().month(), now.date().day());
  const rtl::TDateTime time = rtl::EncodeTime(now.time().hour(), now.time().minute(), now.time().second(), 0);
  const struct {
    rtl::TDateTime tradeDate;
    bool weekend;
  } cases[] = {{today, false}, {today - 1, true}, {today - 3, true}, {today + 1, true}};
  for (const auto& c : cases) {
    table::TVyxRecord* row = mdtest::AddRow(sysTime, {{"DATE", rtl::Variant::FromDate(today)},
                                                      {"TIME", rtl::Variant::FromDate(time)},
                                                      {"MICROSECONDS", rtl::Variant(int32_t(0))},
                                                      {"TRADESESSIONDATE", rtl::Variant::FromDate(c.tradeDate)}});
    clock->UpdateFromRow(helper.get(), row, 1, true, true);
    // A run across midnight cannot judge the case.
    if (int(fManager->SystemDateTime()) != int(today)) GTEST_SKIP() << "midnight passed";
    EXPECT_EQ(fManager->TradeSessionDate(), c.tradeDate);
    EXPECT_EQ(fManager->IsWeekend(), c.weekend) << c.tradeDate - today;
  }
}

TEST_F(IvraManagerTest, ADestroyedStoreResetsTheStoresOfOtherSessionsOnly) {
  Make(false);
  table::VyxPtr<table::TVyxStore> auxStore(new table::TVyxStore(QStringLiteral("Aux")));
  table::TVyxTable* auxTable = mdtest::AddTable(auxStore.get(), "POSITIONS", {{"ACCOUNT", table::dtInteger}});
  mdtest::AddRow(auxTable, {{"ACCOUNT", rtl::Variant(int32_t(1))}});
  table::TVyxTable* mainTable = mdtest::AddTable(fStore.get(), "POSITIONS", {{"ACCOUNT", table::dtInteger}});
  mdtest::AddRow(mainTable, {{"ACCOUNT", rtl::Variant(int32_t(2))}});
  fAuxiliary = fManager->ClientFactory().Make("AU", "Auxiliary", foundation::wgMale, nullptr, 2);
  fManager->AddAuxiliaryConnect(fAuxiliary.get(), auxStore.get(), nullptr);
  QStringList resets;
  for (TZynClient* client : fManager->Sessions())
    client->OnStoreReset = [&](TZynClient* Sender, table::TVyxStore* Store) {
      resets << Sender->ID() + " " + Store->Name();
    };

  foundation::TBroadcast destroyed(foundation::irZarelStoreDestroyed);
  fManager->HandleBroadcast(&destroyed);
  EXPECT_EQ(resets, QStringList{"AU Aux"});
  EXPECT_EQ(auxTable->Records()->Count(), 0);
  EXPECT_EQ(auxStore->Tables()->FindTable("POSITIONS"), auxTable);  // the structure stays
  EXPECT_EQ(mainTable->Records()->Count(), 1);
  fAuxiliary.reset();
  fManager.reset();
}

// Records what the facade forwards and answers "skip".
class RecordingValidator : public IIvraValidator {
public:
  explicit RecordingValidator(QStringList& Log) : fLog(Log) {}
  void SetMarket(marketdata::TZarelIface* Market) override { fLog << QStringLiteral("market %1").arg(Market != nullptr); }
  int ValidateTransaction(QWidget*, const QString& Name, table::TVyxParams*, int Mode, bool AllowAbort) override {
    fLog << QStringLiteral("transaction %1 %2 %3").arg(Name).arg(Mode).arg(AllowAbort);
    return 7;
  }
  int ValidateParameter(QWidget*, marketdata::TZarelMessage*, const QString& Name, const rtl::Variant&,
                        const QString& BuySell, table::TVyxRecord*, table::TVyxRecord*, bool, table::TVyxParams*) override {
    fLog << QStringLiteral("parameter %1 %2").arg(Name, BuySell);
    return 7;
  }
  void UpdateSecsValidationFlag(table::TVyxRecord*, table::TVyxRecord*, bool Deleted) override {
    fLog << QStringLiteral("flag %1").arg(Deleted);
  }

private:
  QStringList& fLog;
};

TEST_F(IvraManagerTest, ValidationGoesToTheRegisteredValidationOrGoesOn) {
  Make(false);
  EXPECT_EQ(fManager->Validator(), nullptr);
  EXPECT_EQ(fManager->ValidateTransaction(nullptr, "ORDER", nullptr, 0, false), kValidationGoOn);
  EXPECT_EQ(fManager->ValidateParameter(nullptr, nullptr, "PRICE", {}, "B", nullptr, nullptr, false, nullptr),
            kValidationGoOn);
  fManager.reset();

  table::TVyxStore* madeOver = nullptr;
  RegisterValidationManagerClass([&](table::TVyxStore* Store) {
    madeOver = Store;
    return std::make_unique<RecordingValidator>(fLog);
  });
  Make(false);
  RegisterValidationManagerClass({});
  EXPECT_EQ(madeOver, fStore.get());
  foundation::TBroadcast created(foundation::irZarelStoreCreated);
  fManager->HandleBroadcast(&created);
  EXPECT_EQ(fManager->ValidateTransaction(nullptr, "ORDER", nullptr, 1, true), 7);
  EXPECT_EQ(fManager->ValidateParameter(nullptr, nullptr, "PRICE", {}, "S", nullptr, nullptr, false, nullptr), 7);
  fManager->UpdateSecsValidationFlag(nullptr, nullptr, true);
  EXPECT_EQ(fLog, (QStringList{"market 1", "transaction ORDER 1 1", "parameter PRICE S", "flag 1"}));
}

TEST_F(IvraManagerTest, LoggingIsOnUnlessTurnedOffAndTheFolderIsShown) {
  Make(false);
  const struct {
    QStringList params;
    bool on;
  } cases[] = {
      {{"UserId=A", "Logging=0,0"}, false},
      {{"UserId=A"}, true},
      {{"UserId=A", "Logging=1,0"}, true},
      {{"UserId=A", "LOGGING=0,0"}, false},
  };
  for (const auto& c : cases) {
    fManager->Connect(foundation::dllLocal, "Sim", c.params, fStore.get(), false);
    EXPECT_EQ(fManager->LoggingTurnedOn(), c.on) << c.params.join(';').toStdString();
  }

  fManager->Connect(foundation::dllLocal, "Sim", {"LogFolder=/var/log/terminal"}, fStore.get(), false);
  EXPECT_EQ(fManager->LoggingFolder(), "/var/log/terminal/");
  QString shown;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<forms::TTaskDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    // The dialog shows typographic quotes.
    shown = dialog->MainInstruction()->toPlainText().replace(QChar(0x201C), u'"').replace(QChar(0x201D), u'"');
    dialog->done(forms::mrOk);
  });
  poll.start();
  fManager->OpenLoggingFolder(nullptr, true);
  EXPECT_EQ(shown, "Log-files can be found at \"/var/log/terminal/\"");
}

TEST_F(IvraManagerTest, ARefusedClearingLogonIsRetriedOnThe21stTickAndNotBefore) {
  zyntest::SimLibrary sim(zyntest::TestFolder());
  Make(true);
  ConnectPrincipal(sim);
  TZynClient* re = fManager->Secondary();
  WorkerQueue* reQueue = QueueOf(1);

  // Offline ticks and ticks without a known role connect nothing.
  Tick(false);
  fRights.Known = false;
  Tick();
  fRights.Known = true;
  EXPECT_EQ(reQueue->Connects, 0);

  sim.Scenario("fault entry=ZynConnectEx result=-3 text=\"refused by the test\"");
  Tick();
  ASSERT_EQ(reQueue->Connects, 1);
  ASSERT_TRUE(WaitUntil([&] { return !re->ConnectEstablished() && re->State() == marketdata::mcsDisconnected &&
                                     !re->ErrorMessage().isEmpty(); }));
  EXPECT_TRUE(re->ErrorMessage().contains("refused by the test")) << re->ErrorMessage().toStdString();
  EXPECT_EQ(re->ProfileName(), "Sim (RE)");
  EXPECT_TRUE(re->ConnectParams().contains("ConnectTimeout=10")) << re->ConnectParams().join(';').toStdString();
  EXPECT_EQ(re->Store(), fStore.get());

  for (int tick = 2; tick <= 21; ++tick) {
    Tick();
    ASSERT_EQ(reQueue->Connects, 1) << "tick " << tick;
  }
  Tick();  // the 22nd tick, 21 after the refused one
  EXPECT_EQ(reQueue->Connects, 2);
  ASSERT_TRUE(WaitUntil([&] { return re->Connected() && re->ConnectEstablished(); }))
      << re->ErrorMessage().toStdString();
  // A connected session is left alone.
  for (int tick = 0; tick < 25; ++tick) Tick();
  EXPECT_EQ(reQueue->Connects, 2);
  EXPECT_EQ(fManager->Clearing(), re);
  EXPECT_FALSE(re->FatalError());
  EXPECT_TRUE(fReports.isEmpty()) << fReports.join('\n').toStdString();

  // A fatal error of the connected session ends it for good.
  re->ReportFatal(rtl::Exception("broken packet"), "test");
  ASSERT_TRUE(WaitUntil([&] { return re->State() == marketdata::mcsDisconnected; }));
  for (int tick = 0; tick < 25; ++tick) Tick();
  EXPECT_EQ(reQueue->Connects, 2);
  EXPECT_EQ(fReports.size(), 1);

  fManager->Disconnect();
  ASSERT_TRUE(WaitUntil([&] {
    return fManager->Principal()->State() == marketdata::mcsDisconnected && re->State() == marketdata::mcsDisconnected;
  }));
}

TEST_F(IvraManagerTest, DisconnectingAllSessionsEndsWhileTheClearingSessionIsHeld) {
  zyntest::SimLibrary sim(zyntest::TestFolder());
  Make(true);
  ConnectPrincipal(sim);
  TZynClient* hb = fManager->Principal();
  TZynClient* re = fManager->Secondary();
  Tick();
  ASSERT_TRUE(WaitUntil([&] { return re->Connected() && re->ConnectEstablished(); }))
      << re->ErrorMessage().toStdString();

  const int reHandle = re->Thread()->IvraBridge().Handle();
  sim.Scenario(("fault entry=ZynDisconnect index=" + std::to_string(reHandle) + " hold").c_str());
  const auto start = std::chrono::steady_clock::now();
  fManager->Disconnect();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  // The trading session ends within the bound although the clearing one is held.
  ASSERT_TRUE(WaitUntil([&] { return hb->State() == marketdata::mcsDisconnected; }, std::chrono::seconds(5)));
  EXPECT_FALSE(hb->ConnectAttempted());
  EXPECT_FALSE(re->ConnectAttempted());
  ASSERT_TRUE(WaitUntil([&] { return sim.HeldCalls() == 1; }));
  EXPECT_NE(re->State(), marketdata::mcsDisconnected);

  // Further ticks do not connect a session the user disconnected.
  for (int tick = 0; tick < 25; ++tick) Tick();
  EXPECT_EQ(QueueOf(1)->Connects, 1);

  EXPECT_EQ(sim.Release("ZynDisconnect"), 1);
  ASSERT_TRUE(WaitUntil([&] { return re->State() == marketdata::mcsDisconnected; }));
  EXPECT_TRUE(fReports.isEmpty()) << fReports.join('\n').toStdString();
}

}  // namespace
