// The trading-system facade: routing of "ID:name" to sessions, the clearing
// session kept connected on the session timer (against the simulated library,
// with a trading session "HB" and a clearing session "RE") and disconnecting
// every session while one is held. The logging folder's dialog is tested with
// the widgets.
#include "connection/session/facade.h"

#include <gtest/gtest.h>

#include "connection/session/facade_fixture.h"

namespace {

using IvraManagerTest = IvraManagerFixture;

TEST_F(IvraManagerTest, IsBuiltWithTheClearingClientAndBothSessionsInOrder) {
  Make(false);
  EXPECT_EQ(TIvraManager::Instance(), fManager.get());
  EXPECT_EQ(marketdata::IvraFacade(), fManager.get());
  TZynClient* re = fManager->Secondary();
  EXPECT_EQ(re->ID(), "RE");
  EXPECT_EQ(re->Name(), "Clearing System");
  EXPECT_EQ(re->NameGender(), foundation::wgFemale);
  EXPECT_EQ(re->Indicator(), nullptr);
  // The clearing client comes second in the list, after the principal. Comparing the whole vector
  // pins both the order and that no further session exists before an auxiliary one is added.
  EXPECT_EQ(fManager->Sessions(), (std::vector<TZynClient*>{fManager->Principal(), re}));
  EXPECT_EQ(fManager->Coordinator().Master(), fManager->Principal());
  EXPECT_FALSE(fManager->HasAuxiliaryConnects());
  EXPECT_EQ(fManager->FindStore(fStore.get()), nullptr);  // nothing connected yet
  // Expressions reach the trading system's functions over the main store.
  bool registered = false;
  // The expression library list may hold libraries of other kinds, so the cast filters them out.
  // The `registered ||` keeps an earlier hit when a later library works over another store.
  for (int i = 0; i < table::ExpressionLibraryCount(); ++i)
    if (auto* library = dynamic_cast<marketdata::TZynLibrary*>(table::ExpressionLibrary(i).get()))
      registered = registered || library->Store() == fStore.get();
  EXPECT_TRUE(registered);
  // Destroying the facade must clear both global ways to it, the class's own instance and the one
  // marketdata holds. Otherwise later callers would get a pointer to a freed object.
  fManager.reset();
  EXPECT_EQ(TIvraManager::Instance(), nullptr);
  EXPECT_EQ(marketdata::IvraFacade(), nullptr);
}

TEST_F(IvraManagerTest, NamesGoToTheSessionTheyName) {
  Make(false);
  // Both stores get a table called POSITIONS, so only the session prefix can decide which one a
  // lookup returns. The checks below compare pointers for that reason.
  table::VyxPtr<table::TVyxStore> auxStore(new table::TVyxStore(QStringLiteral("Aux")));
  auxStore->Tables()->Add(QStringLiteral("POSITIONS"));
  fStore->Tables()->Add(QStringLiteral("POSITIONS"));
  fAuxiliary = fManager->ClientFactory().Make("AU", "Auxiliary", foundation::wgMale, nullptr, 2);
  // The facade gets plain pointers here. The client stays owned by the fixture and the store by
  // this test, which is why the end of the test has to take them down in order.
  fManager->AddAuxiliaryConnect(fAuxiliary.get(), auxStore.get(), fManager->Principal());
  EXPECT_TRUE(fManager->HasAuxiliaryConnects());
  fHBIface.Tables()->Add(std::make_unique<marketdata::TZarelMessage>(true))->Rename("SECURITIES");
  auto* clearingSecs = fREIface.Tables()->Add(std::make_unique<marketdata::TZarelMessage>(true));
  clearingSecs->Rename("SECURITIES");
  fREIface.Tables()->Add(std::make_unique<marketdata::TZarelMessage>(true))->Rename("HOLDINGS");

  // A clearing name goes to the trading session's executor with its prefix kept, so
  // "RE:SECURITIES" arrives at HB whole. An auxiliary name goes to its own session with the prefix
  // cut off, and the prefix matches in either case: "au:POSITIONS" arrives at AU as "POSITIONS". A
  // name without a prefix goes to HB.
  fManager->LoadTable("RE:SECURITIES", nullptr, true, {}, marketdata::tltLoad, 7);
  fManager->LoadTable("SECURITIES", nullptr, false, {}, marketdata::tltLoad, 0);
  fManager->LoadTable("au:POSITIONS", nullptr, false, {}, marketdata::tltReload, 0);
  fManager->Execute("RE:CLEAR_TRADE", nullptr, {}, 0, {}, nullptr);
  fManager->Execute("AU:ORDER", nullptr, {}, 0, {}, nullptr);
  // The log writes the load type as its number: tltLoad shows as 0 and tltReload as 2. The order
  // of entries is the order of the calls, since each one is forwarded at once.
  EXPECT_EQ(fLog, (QStringList{"HB load RE:SECURITIES complete=1 type=0 ref=7",
                               "HB load SECURITIES complete=0 type=0 ref=0",
                               "AU load POSITIONS complete=0 type=2 ref=0", "HB execute RE:CLEAR_TRADE",
                               "AU execute ORDER"}));

  // Descriptions and in-memory tables are looked up in the named session only.
  EXPECT_EQ(fManager->FindTable("RE:SECURITIES"), clearingSecs);
  // Both sessions describe a SECURITIES table. The name without a prefix must give the trading
  // session's description, not the clearing one.
  EXPECT_NE(fManager->FindTable("SECURITIES"), clearingSecs);
  // HOLDINGS is described only in the clearing session. Without the prefix it is not found,
  // because a lookup never falls back to another session.
  EXPECT_EQ(fManager->FindTable("HOLDINGS"), nullptr);
  EXPECT_EQ(fManager->FindTable("AU:SECURITIES"), nullptr);  // no description loaded there
  EXPECT_EQ(fManager->FindVyxTable("AU:POSITIONS"), auxStore->Tables()->FindTable("POSITIONS"));
  EXPECT_EQ(fManager->FindVyxTable("POSITIONS"), fStore->Tables()->FindTable("POSITIONS"));
  EXPECT_EQ(fManager->FindVyxTable("ORDERS"), nullptr);
  // For the same missing table the Find variant returns null and the Need variant throws, so
  // callers of the second may use the result without a check.
  EXPECT_THROW(fManager->NeedVyxTable("ORDERS"), rtl::Exception);

  // An unknown session raises the coordinator's error and reaches no executor.
  fLog.clear();
  // The exception is caught by hand instead of with EXPECT_THROW because its message is checked
  // too. FAIL leaves the test at once if nothing is thrown.
  try {
    fManager->LoadTable("XX:SECURITIES", nullptr, false, {}, marketdata::tltLoad, 0);
    FAIL() << "an unknown session was accepted";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), "IvraSessionCoordinator: session XX is not found");
  }
  EXPECT_TRUE(fLog.isEmpty());
  // The auxiliary client and the facade are fixture members and would outlive auxStore, a local of
  // this test. Both are released here, while the store they point to still exists.
  fAuxiliary.reset();
  fManager.reset();
}

TEST_F(IvraManagerTest, TheSettleCodeStatisticsAreLoadedWhenTheSessionOpens) {
  Make(false);
  foundation::TBroadcast opened(foundation::irZarelSessionOpened);
  fManager->Connect(foundation::dllLocal, "Sim", {}, fStore.get(), false);
  fManager->HandleBroadcast(&opened);
  EXPECT_TRUE(fLog.isEmpty());  // the store has no such table

  // The same broadcast is sent a second time with only the table added, so the load that follows
  // can be due to nothing but the table's presence in the store.
  table::TVyxTable* stats = fStore->Tables()->Add(QString::fromLatin1(kSettleCodeStatsTable));
  fManager->HandleBroadcast(&opened);
  EXPECT_EQ(fLog, QStringList{"HB load SEC_SETTLECODE_STATS complete=1 type=0 ref=0"});
  // Besides asking for the load, handling the broadcast leaves 101 in the Info of the table's
  // default view. The load itself is only logged here, so the value does not come from received
  // data.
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
    // Properties are stored under board and code together. SBER is known on SMST only, which the
    // last price case relies on.
    const marketdata::TZarelSecurity key = marketdata::MakeSecurityKey(s.board, s.code);
    fSecurities.Add(&key, props);
  }
  // With 2 decimals 1234567.891 becomes "1,234,567.89", with 0 it is rounded up to "1,234,568",
  // and with 4 the price 99.5 is padded to "99.5000". The last two securities are unknown, LKOH
  // altogether and SBER on board SMBD, so their prices come out as plain numbers without
  // separators or fixed decimals.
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
    // The second overload takes board and code from the SECBOARD and SECCODE parameters and must
    // give the same text as the first, including for unknown securities.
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
  // The row's DATE and TIME are taken from the computer's clock, so the system date the facade
  // reports can be compared with today's date below.
  const QDateTime now = QDateTime::currentDateTime();
  const rtl::TDateTime today = rtl::EncodeDate(now.date().year(), now.date().month(), now.date().day());
  const rtl::TDateTime time = rtl::EncodeTime(now.time().hour(), now.time().minute(), now.time().second(), 0);
  const struct {
    // The answer depends only on whether the two dates differ, not on the day of the week. A trade
    // date of yesterday, three days ago or tomorrow counts as a weekend, and only today's does
    // not, so the test gives the same result on whatever day it runs.
    rtl::TDateTime tradeDate;
    bool weekend;
  } cases[] = {{today, false}, {today - 1, true}, {today - 3, true}, {today + 1, true}};
  for (const auto& c : cases) {
    table::TVyxRecord* row = mdtest::AddRow(sysTime, {{"DATE", rtl::Variant::FromDate(today)},
                                                      {"TIME", rtl::Variant::FromDate(time)},
                                                      {"MICROSECONDS", rtl::Variant(int32_t(0))},
                                                      {"TRADESESSIONDATE", rtl::Variant::FromDate(c.tradeDate)}});
    // Each case adds a new row and feeds it straight to the clock, so the next case replaces the
    // trade date without a new facade.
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
  // Each store gets a POSITIONS table with one row. Afterwards the record counts show which of the
  // two was emptied.
  table::TVyxTable* mainTable = mdtest::AddTable(fStore.get(), "POSITIONS", {{"ACCOUNT", table::dtInteger}});
  mdtest::AddRow(mainTable, {{"ACCOUNT", rtl::Variant(int32_t(2))}});
  fAuxiliary = fManager->ClientFactory().Make("AU", "Auxiliary", foundation::wgMale, nullptr, 2);
  fManager->AddAuxiliaryConnect(fAuxiliary.get(), auxStore.get(), nullptr);
  QStringList resets;
  // Every session gets the callback, not just the auxiliary one. A reset reported by the trading
  // or clearing session would add a second entry to the list and fail the test.
  for (TZynClient* client : fManager->Sessions())
    client->OnStoreReset = [&](TZynClient* Sender, table::TVyxStore* Store) {
      resets << Sender->ID() + " " + Store->Name();
    };

  foundation::TBroadcast destroyed(foundation::irZarelStoreDestroyed);
  // The broadcast concerns the main store, so the facade leaves that one alone and empties the
  // stores that other sessions use. Only the records go: the table object in the auxiliary store
  // stays the same one.
  fManager->HandleBroadcast(&destroyed);
  EXPECT_EQ(resets, QStringList{"AU Aux"});
  EXPECT_EQ(auxTable->Records()->Count(), 0);
  EXPECT_EQ(auxStore->Tables()->FindTable("POSITIONS"), auxTable);  // the structure stays
  EXPECT_EQ(mainTable->Records()->Count(), 1);
  // The client's reset callback refers to the local list, and the client to the local store.
  // Client and facade therefore go before the test's locals do.
  fAuxiliary.reset();
  fManager.reset();
}

// A session the facade's factory made may outlive the facade (a module lets
// go of it later): from then on it ticks no more, so nothing reaches the
// clock and the refresh that went with the facade.
TEST_F(IvraManagerTest, AClientOutlivingTheFacadeTicksNoMore) {
  Make(false);
  fAuxiliary = fManager->ClientFactory().Make("AU", "Auxiliary", foundation::wgMale, nullptr, 2);
  // The client must be seen ticking first. Without this, equal counters at the end would also fit
  // a timer that never ran.
  ASSERT_TRUE(WaitUntil([&] { return fAuxiliary->RefreshTimerCounter() > 0; }));
  fManager.reset();
  // The counter is read after the facade is gone, so ticks that came before its destruction do not
  // disturb the comparison.
  const uint32_t ticks = fAuxiliary->RefreshTimerCounter();
  // The condition is never true, so this simply waits out the 350 ms and gives a timer that is
  // still running time to tick.
  WaitUntil([] { return false; }, std::chrono::milliseconds(350));
  EXPECT_EQ(fAuxiliary->RefreshTimerCounter(), ticks);
}

// Records what the facade forwards and answers "skip".
class RecordingValidator : public IIvraValidator {
public:
  // The validator keeps a reference to the fixture's log, so the list must live as long as the
  // validator, which the facade comes to own.
  explicit RecordingValidator(QStringList& Log) : fLog(Log) {}
  void SetMarket(marketdata::TZarelIface* Market) override { fLog << QStringLiteral("market %1").arg(Market != nullptr); }
  int ValidateTransaction(QWidget*, const QString& Name, table::TVyxParams*, int Mode, bool AllowAbort) override {
    fLog << QStringLiteral("transaction %1 %2 %3").arg(Name).arg(Mode).arg(AllowAbort);
    // The 7 is handed back unchanged by the facade, so the test can tell this answer from the
    // facade's own kValidationGoOn.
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
  // With no validation registered, both questions are answered with kValidationGoOn and the
  // transaction is not held up.
  EXPECT_EQ(fManager->ValidateTransaction(nullptr, "ORDER", nullptr, 0, false), kValidationGoOn);
  EXPECT_EQ(fManager->ValidateParameter(nullptr, nullptr, "PRICE", {}, "B", nullptr, nullptr, false, nullptr),
            kValidationGoOn);
  fManager.reset();

  table::TVyxStore* madeOver = nullptr;
  // The maker has to be registered before the facade is built, because construction is when it is
  // called, with the main store.
  RegisterValidationManagerClass([&](table::TVyxStore* Store) {
    madeOver = Store;
    return std::make_unique<RecordingValidator>(fLog);
  });
  Make(false);
  // The registration is global and the maker refers to a local of this test. It is taken back as
  // soon as the facade has its validator, so that no later test calls it.
  RegisterValidationManagerClass({});
  EXPECT_EQ(madeOver, fStore.get());
  foundation::TBroadcast created(foundation::irZarelStoreCreated);
  // The store-created broadcast is what makes the facade hand the market to the validator, logged
  // as "market 1" because the pointer is not null.
  fManager->HandleBroadcast(&created);
  EXPECT_EQ(fManager->ValidateTransaction(nullptr, "ORDER", nullptr, 1, true), 7);
  EXPECT_EQ(fManager->ValidateParameter(nullptr, nullptr, "PRICE", {}, "S", nullptr, nullptr, false, nullptr), 7);
  fManager->UpdateSecsValidationFlag(nullptr, nullptr, true);
  EXPECT_EQ(fLog, (QStringList{"market 1", "transaction ORDER 1 1", "parameter PRICE S", "flag 1"}));
}

TEST_F(IvraManagerTest, ARefusedClearingLogonIsRetriedOnThe21stTickAndNotBefore) {
  zyntest::SimLibrary sim(zyntest::TestFolder());
  Make(true);
  ConnectPrincipal(sim);
  TZynClient* re = fManager->Secondary();
  WorkerQueue* reQueue = QueueOf(1);

  // Offline ticks and ticks without a known role connect nothing.
  Tick(false);
  // The right to connect is switched off for one online tick and then restored, so each of the two
  // conditions is tried on its own while the other holds.
  fRights.Known = false;
  Tick();
  fRights.Known = true;
  EXPECT_EQ(reQueue->Connects, 0);

  // The fault serves one call only: the first connect is refused with this text, and the later
  // attempt goes through without further scripting.
  sim.Scenario("fault entry=ZynConnectEx result=-3 text=\"refused by the test\"");
  Tick();
  ASSERT_EQ(reQueue->Connects, 1);
  // The counter rises when the job is handed over, but the refusal arrives later. The session also
  // read as disconnected before the attempt, so only the error message shows that the attempt has
  // ended.
  ASSERT_TRUE(WaitUntil([&] { return !re->ConnectEstablished() && re->State() == marketdata::mcsDisconnected &&
                                     !re->ErrorMessage().isEmpty(); }));
  EXPECT_TRUE(re->ErrorMessage().contains("refused by the test")) << re->ErrorMessage().toStdString();
  // The clearing session gets its settings from the trading session's connection: the profile name
  // "Sim" with its own ID added, and the same main store.
  EXPECT_EQ(re->ProfileName(), "Sim (RE)");
  EXPECT_TRUE(re->ConnectParams().contains("ConnectTimeout=10")) << re->ConnectParams().join(';').toStdString();
  EXPECT_EQ(re->Store(), fStore.get());

  // Tick 1 made the refused attempt. Ticks 2 to 21 are the 20 that must pass without a connect,
  // and the assertion names the first tick that breaks this.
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
  // 25 ticks are more than the retry interval of 21, so a countdown still running after success
  // would show as a third connect.
  EXPECT_EQ(reQueue->Connects, 2);
  EXPECT_EQ(fManager->Clearing(), re);
  EXPECT_FALSE(re->FatalError());
  EXPECT_TRUE(fReports.isEmpty()) << fReports.join('\n').toStdString();

  // A fatal error of the connected session ends it for good.
  re->ReportFatal(rtl::Exception("broken packet"), "test");
  // Unlike a refused logon, which is retried and reports nothing, a fatal error is reported once
  // and stops the retries. The 25 ticks that follow leave the counter at 2.
  ASSERT_TRUE(WaitUntil([&] { return re->State() == marketdata::mcsDisconnected; }));
  for (int tick = 0; tick < 25; ++tick) Tick();
  EXPECT_EQ(reQueue->Connects, 2);
  EXPECT_EQ(fReports.size(), 1);

  fManager->Disconnect();
  // Both sessions must be down before the test returns, because the simulated library is a local
  // and is destroyed before the fixture's members.
  ASSERT_TRUE(WaitUntil([&] {
    return fManager->Principal()->State() == marketdata::mcsDisconnected && re->State() == marketdata::mcsDisconnected;
  }));
}

TEST_F(IvraManagerTest, AnAttemptNotYetTakenUpByItsWorkerIsNotCountedDownIntoASecondConnect) {
  zyntest::SimLibrary sim(zyntest::TestFolder());
  Make(true);
  ConnectPrincipal(sim);
  TZynClient* re = fManager->Secondary();
  WorkerQueue* reQueue = QueueOf(1);
  Tick();
  ASSERT_EQ(reQueue->Connects, 1);
  // No events are pumped: the worker's news of the attempt has not arrived,
  // so the session still reads as disconnected through all these ticks.
  for (int tick = 2; tick <= 25; ++tick) {
    // 25 ticks would be enough for a retry if the countdown ran. It must not run while an attempt
    // is under way, even though the state does not show the attempt yet.
    Tick();
    ASSERT_EQ(reQueue->Connects, 1) << "tick " << tick;
  }
  // Waiting lets the worker's news arrive at last. The session connects from the first attempt,
  // and the counter below is still 1.
  ASSERT_TRUE(WaitUntil([&] { return re->Connected() && re->ConnectEstablished(); }))
      << re->ErrorMessage().toStdString();
  EXPECT_EQ(reQueue->Connects, 1);
  EXPECT_TRUE(fReports.isEmpty()) << fReports.join('\n').toStdString();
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

  // The handle is read while the session is connected. It ties the scripted hold to the clearing
  // session, so the trading session's disconnect passes freely.
  const int reHandle = re->Thread()->IvraBridge().Handle();
  sim.Scenario(("fault entry=ZynDisconnect index=" + std::to_string(reHandle) + " hold").c_str());
  const auto start = std::chrono::steady_clock::now();
  // Disconnecting only asks the workers to end their sessions and must not wait for them. With one
  // call held in the library, a waiting version would run past the 500 ms.
  fManager->Disconnect();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  // The trading session ends within the bound although the clearing one is held.
  ASSERT_TRUE(WaitUntil([&] { return hb->State() == marketdata::mcsDisconnected; }, std::chrono::seconds(5)));
  EXPECT_FALSE(hb->ConnectAttempted());
  // The attempt flag is cleared for both sessions at once, before the held one has really ended.
  // This is what keeps the ticks below from connecting again.
  EXPECT_FALSE(re->ConnectAttempted());
  // Waiting for the held call proves that the clearing session is stuck inside the library, and
  // not merely late, when its state is checked.
  ASSERT_TRUE(WaitUntil([&] { return sim.HeldCalls() == 1; }));
  EXPECT_NE(re->State(), marketdata::mcsDisconnected);

  // Further ticks do not connect a session the user disconnected.
  for (int tick = 0; tick < 25; ++tick) Tick();
  // The single connect is the one from the first tick of this test.
  EXPECT_EQ(QueueOf(1)->Connects, 1);

  // Exactly one call was held and is let go. The session must then reach the disconnected state
  // before the local simulation is destroyed.
  EXPECT_EQ(sim.Release("ZynDisconnect"), 1);
  ASSERT_TRUE(WaitUntil([&] { return re->State() == marketdata::mcsDisconnected; }));
  EXPECT_TRUE(fReports.isEmpty()) << fReports.join('\n').toStdString();
}

}  // namespace
