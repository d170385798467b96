// The risk-table helpers and the queries over a session logged on to the
// simulated market with its layers: the helpers' bindings, a firm's loads and
// their futures, readiness after refreshes, the indicative values, the
// computed MAXLIMIT, and the commission requests as the trading system sees
// them (the call log), held, dropped and counted per probe.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <cmath>
#include <ctime>

#include "connection/session/simulated_session.h"
#include "engine_fixture.h"
#include "forms/forms_test_helpers.h"
#include "foundation/text/string_list.h"
#include "risk/trading/risk_tables.h"
#include "risk/trading/sync_queries.h"
#include "stand_in_handler.h"
#include "table/error.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace risk {
namespace {

// Runs a session against the simulated market around each test. SetUp logs on and notes how long
// the call log already is, Opens reads the log from that mark on, and TearDown ends the session.
class RiskOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(LogonToLayeredMarket()) << fReports.join(u'\n').toStdString();
    // The library lives on between tests, and so does its call log.
    fLogStart = int(fSim->CallLog().split(u'\n').size()) - 1;
  }
  void TearDown() override { Stop(); }

  table::TVyxTable* Table(const char* Name) const { return fManager->FindVyxTable(QString::fromLatin1(Name)); }

  // The call-log lines of opens of a table.
  QStringList Opens(const char* TableName) {
    QStringList lines;
    const QStringList log = fSim->CallLog().split(u'\n');
    // Matches the name anywhere in the line, so a table whose name contains TableName would be
    // counted as well.
    for (const QString& line : log.mid(fLogStart))
      if (line.contains(QStringLiteral("ZynOpenTable")) && line.contains(QString::fromLatin1(TableName))) lines << line;
    return lines;
  }

  // Number of log lines left by earlier tests. The text after the last line break is a piece of
  // its own in the split, which is why SetUp takes one off: a log of two ended lines splits into
  // three pieces and the mark becomes 2.
  int fLogStart = 0;

  static bool WaitReady(ITableFuture* Future) { return zyntest::WaitUntil([&] { return Future->Ready(); }); }
};

TEST_F(RiskOnSimulator, HelpersBindTheirTablesAndAlternatives) {
  struct Case {
    const char* what;
    table::TVyxTable* table;
    bool expect;
  };
  // Declared ahead of the helpers that receive its address, so that it is destroyed after them.
  TBankUseTable bankUse(fManager.get());
  bankUse.Bind();
  auto positions = table::CreateHelper<TPositionsTable>(fManager.get(), nullptr, &bankUse);
  auto assets = table::CreateHelper<TAssetsTable>(fManager.get());
  auto hold = table::CreateHelper<TRmHoldTable>(fManager.get());
  auto posn = table::CreateHelper<TRmPosnTable>(fManager.get());
  auto ranges = table::CreateHelper<TFullCoveredRangeTable>(fManager.get());
  const Case cases[] = {
      {"POSITIONS", positions->Table(), true},
      {"ASSETS, the second alternative", assets->Table(), true},
      {"RM_HOLD", hold->Table(), true},
      {"RM_FULLCOVERED_RANGE, optional", ranges->Table(), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.table != nullptr, c.expect) << c.what;
  EXPECT_EQ(assets->cFaceValue, nullptr);  // optional column, absent
  EXPECT_NE(assets->cIsCurr, nullptr);
  // RM_HOLD's net amount is VALUE and its account is part of its key.
  EXPECT_EQ(hold->cNetto()->Name(), QStringLiteral("VALUE"));
  EXPECT_TRUE(hold->AccountIsKey());
  // RM_POSN has the first of the planned-covered alternatives.
  EXPECT_EQ(posn->cPlannedCovered()->Name(), QStringLiteral("PLANNEDCOVEREDSELLLIMIT"));
  EXPECT_FALSE(posn->AccountIsKey());
  EXPECT_FALSE(ranges->Contains(QStringLiteral("SIMA"), 46000));
  // A required table the market lacks is the binding's error.
  EXPECT_THROW(table::CreateHelper<TMarketRiskTable>(fManager.get(), Table("BANKUSE")), table::EVyxError);
}

TEST_F(RiskOnSimulator, OwnFirmLoadsAsAnEmptyFirmAndASecondLoadReusesTheFuture) {
  TBankUseTable bankUse(fManager.get());
  bankUse.Bind();
  auto positions = table::CreateHelper<TPositionsTable>(fManager.get(), nullptr, &bankUse);
  // Firm and flag are the same in both calls, and the second gets the future of the first although
  // nothing has waited for the load yet. The single logged open of POSITIONS confirms that one
  // request went out.
  rtl::Ref<ITableFuture> first = positions->Load(QStringLiteral("MC0001000000"), true);
  rtl::Ref<ITableFuture> second = positions->Load(QStringLiteral("MC0001000000"), true);
  EXPECT_EQ(first.get(), second.get());
  ASSERT_TRUE(WaitReady(first.get()));
  EXPECT_EQ(Opens("POSITIONS").size(), 1);
  // The user's firm's rows only.
  table::TVyxTable* loaded = Table("POSITIONS");
  ASSERT_GT(loaded->Records()->Count(), 0);
  for (int i = 0; i < loaded->Records()->Count(); ++i)
    EXPECT_EQ(table::AsString(loaded->Records()->GetRecord(i), loaded->Columns()->Find(QStringLiteral("FIRMID"))),
              QStringLiteral("MC0001000000"));

  // The list does not keep a future alive: once the last reference goes, a
  // load of the same filter starts anew.
  ITableFuture* old = first.get();
  (void)old;
  // Both references have to go, since either would keep the future alive and the third call could
  // be handed the finished one.
  first.reset();
  second.reset();
  rtl::Ref<ITableFuture> third = positions->Load(QStringLiteral("MC0001000000"), false);
  auto* fresh = dynamic_cast<TTableFuture*>(third.get());
  ASSERT_NE(fresh, nullptr);
  // A fresh load is still running at this point. A reused future would already be done, as the
  // first was waited for.
  EXPECT_FALSE(fresh->Future()->fDone);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return fresh->Future()->fDone; }));

  // MAXLIMIT is the larger set limit; the effective limits follow the flags.
  table::TVyxRecord* rub = positions->Find(QStringLiteral("MC0001000000"), QStringLiteral("SIMBANK101"),
                                           QStringLiteral("EQTV"), QStringLiteral("RUB"));
  ASSERT_NE(rub, nullptr);
  EXPECT_EQ(table::AsDouble(rub, positions->cMaxLimit), 150);
  EXPECT_EQ(table::AsDouble(rub, positions->cEffLimit1), 100);
  EXPECT_EQ(table::AsDouble(rub, positions->cEffLimit2), 150);
  EXPECT_TRUE(rub->GetIsNullC(positions->cEffUpperLimit));
  table::TVyxRecord* usd = positions->Find(QStringLiteral("MC0001000000"), QStringLiteral("SIMBANK101"),
                                           QStringLiteral("EQTV"), QStringLiteral("USD"));
  ASSERT_NE(usd, nullptr);
  // Null has to pass through the computation: a 0 here would read as a limit of zero and not as no
  // limit.
  EXPECT_TRUE(usd->GetIsNullC(positions->cMaxLimit));
  EXPECT_TRUE(usd->GetIsNullC(positions->cEffLimit1));
  EXPECT_TRUE(usd->GetIsNullC(positions->cEffUserLimit));
  // A second read finds everything up to date and writes nothing.
  const int version = Table("POSITIONS")->Version();
  (void)table::AsDouble(rub, positions->cMaxLimit);
  EXPECT_EQ(Table("POSITIONS")->Version(), version);
}

TEST_F(RiskOnSimulator, AFirmCodeWithSeparatorsIsOneFirmValue) {
  auto holdings = table::CreateHelper<THoldingsTable>(fManager.get());
  // Holds an equals sign, a line break, a space and a semicolon, characters that can split a
  // parameter list when it is written out as text.
  const QString firm = QStringLiteral("MC=01\nX Y;Z");
  rtl::Ref<ITableFuture> future = holdings->Load(firm, false);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return !Opens("ACCOUNT_BALANCE").isEmpty(); }));
  const QString line = Opens("ACCOUNT_BALANCE").front();
  // The whole code stands in FIRMID's place; nothing of it became another parameter.
  EXPECT_TRUE(line.contains(QStringLiteral("MC=01")) && line.contains(QStringLiteral("X Y;Z")))
      << line.toStdString();
}

// The session's counters as the test sets them, over the real facade.
struct ScriptedState : TFacadeSessionHost {
  // Registers itself as the session host, and the destructor leaves none registered. Declared
  // first in the test, it outlives the loader, the helpers and the futures, whose readiness
  // depends on its counters.
  ScriptedState() { SetRMSessionHost(this); }
  ~ScriptedState() override { SetRMSessionHost(nullptr); }
  int32_t RefreshCount(int32_t) override { return refreshes; }
  bool LargeRefresh(int32_t) override { return large; }
  bool OfflineMode() override { return offline; }
  QString FirmID() override { return QStringLiteral("MC0001000000"); }
  bool IsAdministrator() override { return false; }
  int32_t refreshes = 5;
  bool large = false;
  bool offline = false;
};

// A completed load is not yet enough: the refresh count has to move on from its value at the load,
// and a large refresh must not be under way. Offline, the completed load suffices without a new
// refresh.
TEST_F(RiskOnSimulator, AFutureIsReadyAfterTheNextOrdinaryRefresh) {
  ScriptedState state;
  TPositionLoader loader;
  EXPECT_EQ(TPositionLoader::Instance(), &loader);
  EXPECT_THROW(TPositionLoader(), rtl::EAssertionFailed);
  TBankUseTable bankUse(fManager.get());
  bankUse.Bind();
  auto positions = table::CreateHelper<TPositionsTable>(fManager.get(), nullptr, &bankUse);
  auto hold = table::CreateHelper<TRmHoldTable>(fManager.get());
  // With neither table attached the loader still returns a future, which can be asked like the
  // others but does not count as ready.
  EXPECT_FALSE(loader.LoadPositions(QStringLiteral("MC0001000000"), true)->Ready());  // nothing to load
  loader.Positions = positions.get();
  loader.RmHold = hold.get();
  rtl::Ref<IPositionFutures> futures = loader.LoadPositions(QStringLiteral("MC0001000000"), true);
  rtl::Ref<ITableFuture> one = positions->Load(QStringLiteral("MC0001000000"), true);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return Opens("POSITIONS").size() == 1 && Opens("RM_HOLD").size() == 1; }));
  // The condition cannot come true, so this is a plain pause of 300 ms in which the replies can
  // arrive; an open in the log does not yet mean that its rows are in.
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
  struct Step {
    const char* what;
    int32_t refreshes;
    bool large, offline, expect;
  };
  // The steps run in order on the same futures, with the refresh count at 5 when the load ended: 6
  // comes with a large refresh and does not count, 7 does. The last step returns to 5, so the
  // offline flag is the one thing left in favour of readiness.
  const Step steps[] = {
      {"right after the load finished", 5, false, false, false},
      {"during a large refresh", 6, true, false, false},
      {"after an ordinary refresh", 7, false, false, true},
      {"offline, no refresh since", 5, false, true, true},
  };
  for (const Step& s : steps) {
    state.refreshes = s.refreshes;
    state.large = s.large;
    state.offline = s.offline;
    EXPECT_EQ(one->Ready(), s.expect) << s.what;
    EXPECT_EQ(futures->Ready(), s.expect) << s.what;
  }
  // A future outliving its helper is never ready.
  positions.reset();
  EXPECT_FALSE(one->Ready());
  // The pair is not ready either, although the helper of RM_HOLD is still there: one lost table is
  // enough.
  EXPECT_FALSE(futures->Ready());
}

TEST_F(RiskOnSimulator, IndicativeValuesBetweenBasePoints) {
  auto assets = table::CreateHelper<TAssetsTable>(fManager.get());
  auto rates = table::CreateHelper<TPercentRiskTable>(fManager.get(), nullptr, assets.get());
  EXPECT_FALSE(rates->BasePointsOnly());  // the market's default "N"
  table::TVyxTable* t = rates->Table();
  const double d10 = 46010, d20 = 46020;
  // Adds a base point straight to the client's table. CRATE_RUB is the one rate filled in, so
  // LRATE_RUB stays null in these rows, which the null-cell check below uses.
  auto add = [&](double Date, const char* Value) {
    table::TVyxRecord* row = t->NewRow(true);
    row->SetDataN(QStringLiteral("ASSET"), QStringLiteral("SIMB"));
    row->SetDataN(QStringLiteral("DATE"), rtl::Variant::FromDate(Date));
    row->SetDataN(QStringLiteral("NUM"), 1);
    row->SetDataN(QStringLiteral("CRATE_RUB"), table::TFixed(rtl::Variant(QString::fromLatin1(Value))));
    t->Records()->Add(table::VyxPtr<table::TVyxRecord>(row));
  };
  add(d10, "1.00");
  add(d20, "2.00");
  rates->SetBasePointsOnly(true);
  EXPECT_TRUE(rates->BasePointsOnly());
  struct Case {
    double date;
    bool exact;
    double expect;
  };
  // Between the points the value runs in a straight line: 46016 is 6 of 10 days on, so 1.00 + 0.6
  // × 1.00 = 1.60. Before the first point and after the last the nearest one counts. The 0.7 in
  // the last case is a time of day and is dropped, so even an exact search finds the row.
  const Case cases[] = {{46015, false, 1.50}, {46016, false, 1.60}, {46001, false, 1.00},
                        {46030, false, 2.00}, {d10, false, 1.00},   {d20 + 0.7, true, 2.00}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(rates->GetValue(QStringLiteral("SIMB"), c.date, rates->cCRateRub, c.exact), c.expect) << c.date;
  // The same date gave 1.50 above; asked for exactly, a date without its own row is an error and
  // is not interpolated.
  EXPECT_THROW(rates->GetValue(QStringLiteral("SIMB"), 46015, rates->cCRateRub, true), ELackOfData);
  EXPECT_THROW(rates->GetValue(QStringLiteral("NONE"), 46015, rates->cCRateRub, false), ELackOfData);
  EXPECT_THROW(rates->GetValue(QStringLiteral("SIMB"), d10, rates->cLRateRub, false), ELackOfData);  // null cell
  rates->SetBasePointsOnly(false);
  EXPECT_FALSE(rates->BasePointsOnly());
}

TEST_F(RiskOnSimulator, RcRubFallsBackToTheAssetsTodayOnly) {
  ASSERT_TRUE(Load("ASSETS"));
  auto assets = table::CreateHelper<TAssetsTable>(fManager.get());
  auto rates = table::CreateHelper<TPercentRiskTable>(fManager.get(), nullptr, assets.get());
  const double today = std::floor(fManager->TradeSessionDate());
  // The price in ASSETS stands for today. Passing it off as tomorrow's would hide that no rate is
  // known, so the next day throws.
  EXPECT_EQ(rates->GetRcRub(QStringLiteral("USD"), today), 90);
  EXPECT_THROW(rates->GetRcRub(QStringLiteral("USD"), today + 1), ELackOfData);
}

TEST_F(RiskOnSimulator, CommissionRequestsAnsweredHeldAndDropped) {
  fSim->Scenario("commission from=1 count=3000 value=12.5");
  EXPECT_TRUE(TCommissionManager::CanQueryCommission(false));
  table::TVyxParams params;
  params.Put(QStringLiteral("SECBOARD"), QStringLiteral("SMST"));
  params.Put(QStringLiteral("SECCODE"), QStringLiteral("SIMA"));
  double commission = 0;
  ASSERT_TRUE(TCommissionManager::QueryCommission(TCommissionManager::rfCcpRepo, false, &params, commission));
  EXPECT_EQ(commission, 12.5);
  EXPECT_EQ(Opens("COMMISSION_ORDER").size(), 1);

  // A reply held two seconds costs the wait almost nothing.
  fSim->Scenario("fault entry=ZynOpenTable table=COMMISSION_ORDER delay=2000");
  // clock() counts processor time, the elapsed timer real time. A wait that sleeps uses little of
  // the first: for two seconds the bound is 0.05 × 2 = 0.1 s, which a loop that keeps polling
  // would exceed.
  const std::clock_t cpu = std::clock();
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(TCommissionManager::QueryCommission(TCommissionManager::rfNormal, false, &params, commission));
  const double wall = double(clock.elapsed()) / 1000, used = double(std::clock() - cpu) / CLOCKS_PER_SEC;
  EXPECT_GE(wall, 1.9);
  EXPECT_LT(used, 0.05 * wall) << used << " s of CPU in " << wall << " s";

  // A connection lost while the request waits ends the wait at once.
  fSim->Scenario("fault entry=ZynOpenTable table=COMMISSION_ORDER lost");
  clock.restart();
  // The loss shows in the false result and in a commission of 0, so no earlier figure is left in
  // the caller's variable.
  EXPECT_FALSE(TCommissionManager::QueryCommission(TCommissionManager::rfNormal, false, &params, commission));
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_EQ(commission, 0);
}

// The search of the in-memory tests, now with requests that go through the simulated session. 99
// lots cost 99 × 10 + 5 = 995 of the 1000, and the 100th would bring it to 1005.
TEST_F(RiskOnSimulator, ASearchCountingCommissionAsksOncePerPositiveProbe) {
  fSim->Scenario("commission from=1 count=3000 value=5");
  TRMDomain domain;
  engine_test::AddBasicAssets(domain);
  TRMCalculator calc(&domain, "F1", "B1");
  calc.AddCollateral(kDefaultAccount, BASE_CURR, 1000);
  calc.UTSLMaxLimitSet = true;
  risktest::StandInHandler handler;
  handler.commission = true;
  ASSERT_TRUE(Load("SECURITIES"));
  table::TVyxRecord* sima = Table("SECURITIES")->Records()->Find({QStringLiteral("SMST"), QStringLiteral("SIMA")});
  ASSERT_NE(sima, nullptr);
  TRMOrder order(false, sima, table::TFixed::Create(int64_t(99999999999)));
  order.BuySell = u'B';
  EXPECT_EQ(handler.CalculateMaxQty(&calc, &order, 1, -1), 99);
  int positive = 0;
  for (int64_t probe : handler.orderProbes) positive += probe > 0;
  EXPECT_EQ(Opens("COMMISSION_ORDER").size(), positive);
  EXPECT_FALSE(order.CommissionMissed);
}

TEST_F(RiskOnSimulator, FullCoveredRangesOfOneAsset) {
  // The ranges of this test in place of the market's own.
  if (table::TVyxTable* market = fStore->Tables()->FindTable(QStringLiteral("RM_FULLCOVERED_RANGE")))
    fStore->Tables()->Delete(fStore->Tables()->IndexOf(market));
  // Takes over the name of the deleted table before the helper is created, because CreateHelper is
  // given no table here and has to find one itself.
  table::TVyxTable* t = fStore->Tables()->Add(QStringLiteral("RM_FULLCOVERED_RANGE"));
  t->Columns()->Add(QStringLiteral("ASSET"), table::dtAnsiString)->SetLength(12);
  t->Columns()->Add(QStringLiteral("STARTDATE"), table::dtDate)->SetAllowNull(true);
  t->Columns()->Add(QStringLiteral("ENDDATE"), table::dtDate)->SetAllowNull(true);
  t->Columns()->Add(QStringLiteral("N"), table::dtInteger);
  t->SetPrimaryKey(QStringLiteral("N"));
  const rtl::Variant none = rtl::Variant::Null();
  // Null stands for an open end. SIMA's rows are kept apart by one of SIMB, so a lookup may not
  // assume that an asset's ranges were inserted together.
  t->Insert({QStringLiteral("SIMA"), rtl::Variant::FromDate(46010), rtl::Variant::FromDate(46020), 1});
  t->Insert({QStringLiteral("SIMB"), none, none, 2});
  t->Insert({QStringLiteral("SIMA"), rtl::Variant::FromDate(46030), none, 3});
  t->Insert({QStringLiteral("SIMC"), rtl::Variant::FromDate(46000), rtl::Variant::FromDate(46100), 4});
  auto ranges = table::CreateHelper<TFullCoveredRangeTable>(fManager.get());
  struct Case {
    const char* asset;
    double date;
    bool expect;
  };
  // 46015 lies in SIMA's first range and 46500 in its second, which starts at 46030 and has no
  // end. SIMB has neither bound, so even the dates 1 and 99999 are inside; SIMD has no row at all.
  const Case cases[] = {
      {"SIMA", 46015, true}, {"SIMA", 46025, false},  // between SIMA's ranges: SIMC's range after them never counts
      {"SIMA", 46500, true}, {"SIMA", 46005, false}, {"SIMB", 1, true}, {"SIMB", 99999, true}, {"SIMD", 46015, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ranges->Contains(QString::fromLatin1(c.asset), c.date), c.expect) << c.asset << " " << c.date;
  EXPECT_TRUE(ranges->Contains(QStringLiteral("SIMC")));
  EXPECT_FALSE(ranges->Contains(QStringLiteral("SIMD")));
}

TEST_F(RiskOnSimulator, TheCalendarAsksForAsManyDatesAsTheFieldHolds) {
  EXPECT_TRUE(TSecCalendarManager::CanQueryCalendar());
  // NUMDATES is two digits wide in this market.
  EXPECT_EQ(TSecCalendarManager::RequestedDates(fManager->Market(), 500), 99);
  EXPECT_EQ(TSecCalendarManager::RequestedDates(fManager->Market(), 5), 5);
  std::vector<rtl::TDateTime> calendar;
  ASSERT_TRUE(TSecCalendarManager::QueryCalendar(QStringLiteral("SMST"), QStringLiteral("SIMA"), 500, calendar));
  // The market's one date of SIMA, today, as a whole day.
  ASSERT_EQ(calendar.size(), 1u);
  EXPECT_GT(calendar[0], 45000);
  EXPECT_EQ(calendar[0], std::floor(calendar[0]));
}

TEST_F(RiskOnSimulator, TradingAccountsListAndReachTheirBankAccounts) {
  TBankUseTable bankUse(fManager.get());
  bankUse.Bind();
  // Made before BANKACC is loaded, unlike the second helper below, so both orders of binding and
  // loading are covered.
  auto first = table::CreateHelper<TBankAccTable>(fManager.get(), Table("BANKACC"), &bankUse);
  ASSERT_TRUE(Load("BANKUSE"));
  ASSERT_TRUE(Load("BANKACC"));
  ASSERT_TRUE(Load("TRDACC"));
  // A helper made once the table has its rows binds too; the description
  // stays computed after the first helper has gone.
  auto bankAccs = table::CreateHelper<TBankAccTable>(fManager.get(), Table("BANKACC"), &bankUse);
  first.reset();
  auto trdAccs = table::CreateHelper<TTrdAccTable>(fManager.get(), Table("TRDACC"), bankAccs.get());
  foundation::StringList list;
  // An entry from an earlier use of the list; the count of 2 below shows that GetAccountList
  // clears it.
  list.Add(QStringLiteral("stale"));
  trdAccs->GetAccountList(list, QStringLiteral("MC0001000000"), QStringLiteral("SIMBANK101"));
  EXPECT_TRUE(list.Sorted());
  // SIMTA0001002 belongs to the same firm but to SIMBANK102, so it is not in the list.
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0], QStringLiteral("SIMTA0001001"));
  EXPECT_EQ(list[1], QStringLiteral("SIMTA0112345"));
  table::TVyxRecord* account = trdAccs->Find(QStringLiteral("MC0001000000"), QStringLiteral("SIMTA0001002"));
  ASSERT_NE(account, nullptr);
  table::TVyxRecord* bank = trdAccs->BankAccRow(account);
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(table::AsString(bank, bankAccs->cBankAcc), QStringLiteral("SIMBANK102"));
  // No account gives no bank account, which is a normal answer, whereas the missing bank-account
  // table at the end of the test is an error.
  EXPECT_EQ(trdAccs->BankAccRow(nullptr), nullptr);
  // DESCRIPTION is the clearing bank's text where BANKUSE has one, else none.
  EXPECT_EQ(table::AsString(bankAccs->Find(QStringLiteral("SIMBANK101")), bankAccs->cDescription),
            QStringLiteral("Roubles at the clearing bank"));
  EXPECT_TRUE(bankAccs->Find(QStringLiteral("SIMBANK102"))->GetIsNullC(bankAccs->cDescription));
  // Without a bank-account table a trading account cannot be resolved.
  TTrdAccTable alone(fManager.get(), Table("TRDACC"), nullptr);
  // Built without CreateHelper, so Bind has to be called by hand before use.
  alone.Bind();
  EXPECT_THROW(alone.BankAccRow(account), ELackOfData);
}

}  // namespace
}  // namespace risk
