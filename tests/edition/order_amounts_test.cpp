// What-if orders' amounts and leg values over the simulated market: random
// orders of every REPO kind against exact decimals (written by
// scripts/make_order_amounts.py), which of the second-leg sources wins, the
// floor of a negative benchmark rate on a "U" security, the basket REPO run on
// its pool security, the benchmark helpers and the open-date REPO dates.
#include <QFile>
#include <QTextStream>
#include <cmath>

#include "../risk/trading/query_host_fixture.h"
#include "edition/ccp_repo_params.h"
#include "edition/order_amounts.h"
#include "edition/repo_baskets.h"
#include "risk/numeric_functions.h"
#include "risk/risk_consts.h"
#include "risk/trading/sync_queries.h"
#include "rtl/exceptions.h"
#include "table/params.h"
#include "whatif_session.h"

namespace edition::whatif_test {
namespace {

using risk::TCommissionManager;
using risk::TRMOrder;

// Fixture for the tests that value an order through the positions module of the simulated session;
// securities, prices and orders come from the helpers of the base class.
class OrderAmounts : public WhatIfSession {
protected:
  struct Result {
    double amount = 0, value1 = 0, value2 = 0;
  };
  // The module works on the caller's order itself, not on a copy, so a test can look afterwards at
  // what the calculation left there, such as OriginAmount or Discount. The three results start at
  // zero, so a figure the module leaves alone reads as 0.
  Result Values(TRMOrder& Order) {
    Result r;
    module->GetAmountAndValue(&Order, r.amount, r.value1, r.value2);
    return r;
  }
};

TEST_F(OrderAmounts, MatchExactDecimalsForEveryRepoKind) {
  QFile file(QStringLiteral(VYX_EDITION_TEST_DATA "/order_amounts_expected.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream in(&file);
  const QString header = in.readLine();
  // The expected figures hold for one session date, so the test stops at once when the simulated
  // market's today is not 2 March 2026. The file's first line serves just as the failure text.
  ASSERT_EQ(rtl::DateToStr(Today()), rtl::DateToStr(rtl::EncodeDate(2026, 3, 2))) << header.toStdString();
  int rows = 0;
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (line.startsWith(QLatin1Char('#')) || line.isEmpty()) continue;
    const QStringList f = line.split(QLatin1Char(' '));
    // Fields by index: 0 kind, 1 lot size, 2 decimals, 3 price step, 4 price, 5 quantity, 6 value,
    // 7 discount, 8 REPO rate, 9 days to the second leg, 10 round lots up, 11 keep the value, 12
    // to 14 the expected amount, first-leg value and second-leg value. A change of layout in the
    // script must be made here too.
    ASSERT_EQ(f.size(), 15) << line.toStdString();
    const QChar kind = f[0][0];
    const int64_t lot = f[1].toLongLong();
    const int decimals = f[2].toInt();
    const double price = f[4].toDouble();
    // Every row gets a security of its own, so no lot size or price carries over from the row
    // before: row 7 uses OA0007.
    const QByteArray code = QStringLiteral("OA%1").arg(rows, 4, 10, QLatin1Char('0')).toLatin1();
    Fields extra{{"LOTSIZE", lot}, {"MINSTEP", f[3].toDouble()}};
    // Where the price must be put depends on the kind: E and B read it from the security's
    // MARKETPRICE, C from the central price set below, and N from the order's own Price.
    if (kind == u'E' || kind == u'B') extra.push_back({"MARKETPRICE", price});
    table::TVyxRecord* sec = Security(code.constData(), decimals, extra);
    if (kind == u'C') CentralPrice(code.constData(), price);

    const TCommissionManager::TCcpRepoFlag flag = kind == u'E'   ? TCommissionManager::rfExtRepo
                                                  : kind == u'C' ? TCommissionManager::rfCcpRepo
                                                  : kind == u'B' ? TCommissionManager::rfBktRepo
                                                                 : TCommissionManager::rfNormal;
    std::unique_ptr<TRMOrder> order = RepoOrder(sec, flag, f[9].toInt(), lot);
    // RepoOrder gives the order a second settlement date. Setting it to 0 takes the second leg
    // away, which makes this an ordinary order.
    if (kind == u'N') {
      order->SetSettleDate2(0);
      order->Price = price;
    }
    order->Qty = f[5].toLongLong();
    order->Value = f[6].toDouble();
    order->Discount = f[7].toDouble();
    order->RepoRate = f[8].toDouble();
    if (f[10] == S("1")) order->Options.Include(TRMOrder::rmoRoundUpQty);
    if (f[11] == S("1")) order->Options.Include(TRMOrder::rmoNoModifyValue);
    const Result r = Values(*order);
    // The ASSERT forms end the test at the first row that differs and print that row, which is
    // enough to replay the case by hand.
    ASSERT_NEAR(r.amount, f[12].toDouble(), 1e-6) << line.toStdString();
    ASSERT_NEAR(r.value1, f[13].toDouble(), 1e-6) << line.toStdString();
    ASSERT_NEAR(r.value2, f[14].toDouble(), 1e-6) << line.toStdString();
    // This loop sets no pool security, so the amount first counted and the final one must be the
    // same number. ABasketRepoIsValuedOnItsPoolSecurity shows the case where they differ.
    EXPECT_EQ(order->OriginAmount(), r.amount) << line.toStdString();
    ++rows;
  }
  // The exact count catches a cut or empty data file, which would otherwise pass with few rows or
  // none compared. Raise it together with the number of rows the script writes.
  EXPECT_EQ(rows, 640);
}

TEST_F(OrderAmounts, TheSecondLegComesFromTheFirstSourceThatHasIt) {
  table::TVyxRecord* sec = Security("OASRC", 2, {{"MARKETPRICE", 100.0}});
  // The last two numbers differ on purpose: 1111 and 2222 are the second-leg values expected
  // below, so a result of 11 or 22 would mean that the wrong field was read.
  const risk::TBenchmarkPoint point{Today() + 5, 5, 11, 1111};
  const risk::TPaymentPoint payment{Today() + 3, 3, 22, 2222};
  // 100 units at 100, 10 % a year over 30 days of a 365-day year.
  const double formula = risk::MultiplyRounded(2, 10000, 0.1 * 30 / 365 + 1);
  // The first case offers all the sources at once, and the later ones take the winner away step by
  // step, so each expected number names its source: 777 the open-date value, 1111 the benchmark
  // point, 2222 the payment point. The formula gives 10000 * (1 + 0.1 * 30 / 365) = 10082.19.
  const struct {
    const char* name;
    bool openDate, benchmark, overnight, points, percentPeriod, payments;
    double expected;
  } cases[] = {
      {"open-date value first", true, true, false, true, true, true, 777},
      {"then a term benchmark's first point", false, true, false, true, true, true, 1111},
      {"an overnight benchmark has no points to give", false, true, true, true, true, true, 2222},
      {"a benchmark without points", false, true, false, false, true, true, 2222},
      {"payment points only with a percent period", false, false, false, false, false, true, formula},
      {"else the REPO rate", false, false, false, false, false, false, formula},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TRMOrder> order = RepoOrder(sec, TCommissionManager::rfExtRepo, 30);
    order->Qty = 100;
    order->RepoRate = 10;
    // Set in every case, but it counts only with rmoOpenDateRepo: the second case still carries
    // 777 and must give 1111.
    order->OpenRepo2Value = 777;
    if (c.openDate) order->Options.Include(TRMOrder::rmoOpenDateRepo);
    // No benchmark of this code is added here, so it makes the order a benchmark order without
    // changing its rate, and the formula cases stay comparable.
    if (c.benchmark) order->Benchmark = S("NONE");
    order->BenchmarkOvernight = c.overnight;
    if (c.points) order->BenchmarkPoints.push_back(point);
    if (c.percentPeriod) order->PercentPeriod = 1;
    if (c.payments) order->PaymentPoints.push_back(payment);
    EXPECT_EQ(Values(*order).value2, c.expected) << c.name;
  }
}

TEST_F(OrderAmounts, ANegativeBenchmarkRateOnAUSecurityIsOneHundredthOfAPercent) {
  // The last argument says whether the benchmark is an overnight one, as the IsOvernightBenchmark
  // checks at the end confirm.
  AddBenchmark("BMNG", -5, true);
  AddBenchmark("BMPS", 2, false);
  const struct {
    const char *name, *secType, *benchmark;
    double rate;
  } cases[] = {
      {"a U security below zero", "U", "BMNG", 0.01},
      {"another security keeps the negative sum", "B", "BMNG", -4},
      {"a U security above zero keeps the sum", "U", "BMPS", 3},
      {"an unknown benchmark adds nothing", "B", "NONE", 1},
  };
  // The order's own rate is 1, so the sums are 1 - 5 = -4 and 1 + 2 = 3. Only the U security with
  // the negative sum is lifted, to 0.01.
  int n = 0;
  for (const auto& c : cases) {
    const QByteArray code = QStringLiteral("OAU%1").arg(n++).toLatin1();
    table::TVyxRecord* sec = Security(code.constData(), 2, {{"MARKETPRICE", 100.0}, {"SECTYPE", S(c.secType)}});
    std::unique_ptr<TRMOrder> order = RepoOrder(sec, TCommissionManager::rfExtRepo, 73);
    order->Qty = 1000;
    order->RepoRate = 1;
    order->Benchmark = S(c.benchmark);
    // Marked by hand because PrepareBenchmark is not run here. BMPS is marked too, although the
    // module itself reports it as not overnight: the valuation goes by the order's flag.
    order->BenchmarkOvernight = true;
    // The base is 1000 * 100 = 100000 and 73 / 365 is 0.2 of a year, so the rates 0.01, -4, 3 and
    // 1 give 100002, 99200, 100600 and 100200.
    EXPECT_EQ(Values(*order).value2, risk::MultiplyRounded(2, 100000, c.rate / 100 * 73 / 365 + 1)) << c.name;
  }
  EXPECT_EQ(module->GetBenchmarkValue(TCommissionManager::rfExtRepo, S("BMPS"), Today()).ToDouble(), 2.0);
  // Without a CRATE column in RM_INDICATIVE a CCP REPO has no benchmark rate.
  EXPECT_EQ(module->GetBenchmarkValue(TCommissionManager::rfCcpRepo, S("BMPS"), Today()).ToDouble(), 0.0);
  EXPECT_EQ(module->GetBenchmarkValue(TCommissionManager::rfNormal, S("BMPS"), Today()).ToDouble(), 0.0);
  EXPECT_TRUE(module->IsOvernightBenchmark(S("BMNG")));
  EXPECT_FALSE(module->IsOvernightBenchmark(S("BMPS")));
}

TEST_F(OrderAmounts, ValueEntryRoundsLotsUpForExternalRepoAndTruncatesOtherwise) {
  table::TVyxRecord* sec = Security("OALOT", 2, {{"MARKETPRICE", 30.0}, {"LOTSIZE", 10}});
  // The amounts are in securities, not lots: 3.33 lots become 4 lots, or 40, when rounded up, and
  // 3 lots, or 30, when cut.
  const struct {
    const char* name;
    TCommissionManager::TCcpRepoFlag flag;
    bool roundUp;
    double amount;
  } cases[] = {
      {"external REPO", TCommissionManager::rfExtRepo, false, 40},
      {"basket REPO", TCommissionManager::rfBktRepo, false, 40},
      {"ordinary order", TCommissionManager::rfNormal, false, 30},
      {"ordinary order asked to round up", TCommissionManager::rfNormal, true, 40},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TRMOrder> order = RepoOrder(sec, c.flag, 7, 10);
    if (c.flag == TCommissionManager::rfNormal) {
      order->SetSettleDate2(0);
      order->Price = 30;
    }
    if (c.roundUp) order->Options.Include(TRMOrder::rmoRoundUpQty);
    order->Value = 1000;  // 3.33 lots of 300
    EXPECT_EQ(Values(*order).amount, c.amount) << c.name;
  }
  // An ordinary order without a price has nothing to count lots by.
  std::unique_ptr<TRMOrder> unpriced = RepoOrder(sec, TCommissionManager::rfNormal, 7, 10);
  // The security does have a MARKETPRICE of 30, but an ordinary order does not fall back on it:
  // without a price of its own it gives zeros and no exception.
  unpriced->SetSettleDate2(0);
  unpriced->Value = 1000;
  const Result r = Values(*unpriced);
  EXPECT_EQ(r.amount, 0);
  EXPECT_EQ(r.value1, 0);
}

// The CCP REPO figures of the deposit dialogs are the positions module's own,
// with no provider set by anyone.
TEST_F(OrderAmounts, CcpRepoFiguresComeFromThePositionsModuleByDefault) {
  // The provider is set through a free function and so outlasts a single test. Passing an empty
  // one makes sure that the default path is what runs here.
  edition::SetAmountAndValueProvider({});
  table::TVyxRecord* sec = Security("OACCP", 2, {{"LOTSIZE", 10}});
  CentralPrice("OACCP", 30.0);
  std::unique_ptr<TRMOrder> order = RepoOrder(sec, TCommissionManager::rfCcpRepo, 7, 10);
  order->Qty = 3;
  const Result expected = Values(*order);
  // Without this check the comparisons below would also pass if both ways gave nothing but zeros.
  ASSERT_GT(expected.amount, 0);
  double amount = 0, value1 = 0, value2 = 0;
  bool failed = false;
  // The same order is valued a second time here, so the results can be equal only if the first
  // calculation left its inputs as they were.
  ASSERT_TRUE(edition::CalculateCcpRepoBenchmark(order.get(), amount, value1, value2, nullptr, failed));
  EXPECT_EQ(amount, expected.amount);
  EXPECT_EQ(value1, expected.value1);
  EXPECT_EQ(value2, expected.value2);
}

TEST_F(OrderAmounts, ABasketRepoIsValuedOnItsPoolSecurity) {
  table::TVyxRecord* basket = Security("OABSK", 2, {{"MARKETPRICE", 100.0}, {"SECTYPE", S("O")}});
  table::TVyxRecord* pool = Security("OAPOOL", 2, {{"MARKETPRICE", 30.0}});
  // Load reads the store, so it has to come after the basket's row has been added; the next line
  // stops the test if that row was not taken as a basket.
  TRepoBasketManager::Load(kit.Window->MainStore());
  ASSERT_TRUE(TRepoBasketManager::IsBasketSec(basket));
  std::unique_ptr<TRMOrder> order = RepoOrder(basket, TCommissionManager::rfBktRepo, 30);
  order->PoolSecRow = pool;
  order->Value = 10050;
  order->Discount = 10;
  order->RepoRate = 0;
  const Result r = Values(*order);
  // The basket at no discount: 100.5 lots of 100, rounded up.
  EXPECT_EQ(order->OriginAmount(), 101);
  // The pool security at 27 (30 less 10 %): 372.2 lots, rounded up; the value kept.
  EXPECT_EQ(r.amount, 373);
  // The entered value stands even though 373 units at 27 would come to 10071. With a REPO rate of
  // 0 the second leg equals the first.
  EXPECT_EQ(r.value1, 10050);
  EXPECT_EQ(r.value2, 10050);
  // The basket step counts without a discount although the order says 10. The order must still
  // hold 10 afterwards, or the next calculation would price the pool at 30 instead of 27.
  EXPECT_EQ(order->Discount, 10);

  // Without the pool the basket security is valued by itself.
  order->PoolSecRow = nullptr;
  EXPECT_EQ(Values(*order).amount, 112);  // 10050 / 90, rounded up
  // With the pool back in place, and its price still 30, the exception below can come only from
  // the basket's own missing price.
  order->PoolSecRow = pool;

  // The basket's price missing: the discount comes back all the same.
  Change(basket, {{"MARKETPRICE", rtl::Variant::Null()}});
  EXPECT_THROW(Values(*order), risk::ELackOfData);
  EXPECT_EQ(order->Discount, 10);
  // The basket list is reached without an instance, so what Load put there would stay for later
  // tests if it were not cleared.
  TRepoBasketManager::Clear();
}

TEST_F(OrderAmounts, AnOpenDateRepoWithoutACalendarSettlesAfterTheEvergreenTerm) {
  table::TVyxRecord* sec = Security("OAOPEN", 2, {{"MARKETPRICE", 100.0}});
  std::unique_ptr<TRMOrder> order = RepoOrder(sec, TCommissionManager::rfExtRepo, 1);
  order->Options.Include(TRMOrder::rmoOpenDateRepo);
  order->Qty = 1000;
  order->RepoRate = 10;
  order->OpenRepoEverGreenTerm = 7;
  // The first leg settles after the trade date: the term counts from it.
  order->SetSettleDate1(Today() + 2);
  // The first pass writes new settlement dates into the order. The second must arrive at the same
  // figures, which it does only if the term is still counted from the first leg and not from the
  // dates just written.
  for (int pass = 0; pass < 2; ++pass) {
    // The log keeps growing, so its length is noted first and only the text added after it is
    // searched.
    const qsizetype logged = kit.Sim().CallLog().size();
    module->PrepareOpenDateRepo(order.get());
    EXPECT_TRUE(kit.Sim().CallLog().mid(logged).contains(S("SEC_CALENDAR"))) << pass;
    EXPECT_EQ(order->SettleDate2(), Today() + 9) << pass;
    EXPECT_EQ(order->SettleDate3(), Today() + 10) << pass;
    // 100000 over 7 and over 8 days from the first leg, at 10 % a year.
    EXPECT_EQ(order->OpenRepo2Value, 100191.78) << pass;
    // The extra day's income is the difference of the two interest sums: 100000 * 0.1 * 8 / 365 =
    // 219.18, less 191.78 for 7 days, leaves 27.40.
    EXPECT_EQ(order->OpenRepo3Income, 27.40) << pass;
  }
  // The trading system's own answer wins.
  order->OpenRepoInfo = {true, 500, 5, Today() + 20, Today() + 21};
  const qsizetype logged = kit.Sim().CallLog().size();
  module->PrepareOpenDateRepo(order.get());
  // With the answer already in OpenRepoInfo the dates and sums are taken from it, and the calendar
  // is not requested.
  EXPECT_FALSE(kit.Sim().CallLog().mid(logged).contains(S("SEC_CALENDAR")));
  EXPECT_EQ(order->SettleDate2(), Today() + 20);
  EXPECT_EQ(order->SettleDate3(), Today() + 21);
  // These days count from today, not from the first leg, which settles two days later and would
  // give 19.
  EXPECT_EQ(order->SettleDays3(), 21);
  EXPECT_EQ(order->OpenRepo2Value, 500);
  EXPECT_EQ(order->OpenRepo3Income, 5);
  // Only for an open-date REPO.
  std::unique_ptr<TRMOrder> plain = RepoOrder(sec, TCommissionManager::rfExtRepo, 1);
  plain->OpenRepoEverGreenTerm = 7;
  // The term alone changes nothing: without rmoOpenDateRepo the order keeps the second date
  // RepoOrder gave it, one day from today, and gets no open-date value.
  module->PrepareOpenDateRepo(plain.get());
  EXPECT_EQ(plain->SettleDate2(), Today() + 1);
  EXPECT_EQ(plain->OpenRepo2Value, 0);
}

// The second-leg date is the first calendar date on or after the target, or the target itself if
// there is none. The third is the calendar's next date after that, or one day later when the
// calendar ends: from {95, 107} and target 100 come 107 and 108.
TEST(OpenRepoDates, TheFirstCalendarDateFromTheTargetAndTheNext) {
  const struct {
    const char* name;
    std::vector<rtl::TDateTime> calendar;
    rtl::TDateTime target, date2, date3;
  } cases[] = {
      {"no calendar", {}, 100, 100, 101},
      {"every date before the target", {90, 95, 99}, 100, 100, 101},
      {"on the target, with a date after it", {98, 100, 104, 110}, 100, 100, 104},
      {"after the target", {98, 102, 103}, 100, 102, 103},
      {"the last date", {95, 107}, 100, 107, 108},
  };
  for (const auto& c : cases) {
    // Neither output may be left untouched: -1 matches no expected date.
    rtl::TDateTime d2 = -1, d3 = -1;
    OpenRepoDates(c.calendar, c.target, d2, d3);
    EXPECT_EQ(d2, c.date2) << c.name;
    EXPECT_EQ(d3, c.date3) << c.name;
  }
}

TEST_F(OrderAmounts, PrepareBenchmarkAsksForPointsOfATermBenchmarkOrAPercentPeriod) {
  AddBenchmark("BMON", 1, true);
  AddBenchmark("BMTM", 1, false);
  table::TVyxRecord* sec = Security("OABM", 2, {{"MARKETPRICE", 100.0}});
  // Points are requested for a term benchmark or a non-zero percent period. An overnight benchmark
  // asks for none, in line with the valuation, which ignores points on such an order.
  const struct {
    const char* name;
    const char* benchmark;
    int percentPeriod;
    bool overnight, asks;
  } cases[] = {
      {"an overnight benchmark", "BMON", 0, true, false},
      {"a term benchmark", "BMTM", 0, false, true},
      {"a percent period without a benchmark", "", 2, false, true},
      {"neither", "", 0, false, false},
  };
  for (const auto& c : cases) {
    // A new order for each case, because PrepareBenchmark writes the overnight flag into the order
    // it is given.
    std::unique_ptr<TRMOrder> order = RepoOrder(sec, TCommissionManager::rfExtRepo, 30);
    order->Qty = 10;
    order->Benchmark = S(c.benchmark);
    order->PercentPeriod = c.percentPeriod;
    const qsizetype logged = kit.Sim().CallLog().size();
    module->PrepareBenchmark(order.get());
    EXPECT_EQ(order->BenchmarkOvernight, c.overnight) << c.name;
    EXPECT_EQ(kit.Sim().CallLog().mid(logged).contains(S("REPOORDER_PARAMS")), c.asks) << c.name;
  }
}

// The request's parameters, from a trading system in memory.
class BenchmarkRequest : public ::testing::Test {
protected:
  // Only the securities table is made here. The reply table is left to AddReply, so that a test
  // can also run without one.
  void SetUp() override {
    securities = host.store->Tables()->Add(S("SECURITIES"));
    securities->Columns()->Add(S("SECBOARD"), table::dtAnsiString)->SetLength(4);
    securities->Columns()->Add(S("SECCODE"), table::dtAnsiString)->SetLength(12);
    securities->SetPrimaryKey(S("SECBOARD,SECCODE"));
    securities->Insert({S("AMTB"), S("OAREQ")});
    sec = securities->Records()->GetRecord(0);
  }
  // The reply table, which answers every request with one point.
  void AddReply() {
    // The key starts with EXTREF, and the row inserted below copies that reference from the
    // request, so the module can find the points that belong to its own question. The row goes in
    // before Complete, since the load must not be reported done while its data is still absent.
    table::TVyxTable* reply = host.store->Tables()->Add(S("REPOORDER_PARAMS"));
    reply->Columns()->Add(S("EXTREF"), table::dtAnsiString)->SetLength(12);
    reply->Columns()->Add(S("NUM"), table::dtInteger);
    reply->Columns()->Add(S("RM_DATE"), table::dtDate);
    reply->Columns()->Add(S("RM_VALUE"), table::dtDouble)->SetAllowNull(true);
    reply->Columns()->Add(S("REPO2VALUE"), table::dtDouble)->SetAllowNull(true);
    reply->SetPrimaryKey(S("EXTREF,NUM"));
    host.facade.OnLoad = [reply](risktest::SentLoad& Load) {
      reply->Insert({Load.params->Get(S("EXTREF")), 0, rtl::Variant::FromDate(46010), 7.5, 1234.5});
      risktest::Complete(Load);
    };
  }
  // Name=value of each parameter sent, in order.
  QStringList Sent() {
    QStringList sent;
    // Taking back() of an empty list is undefined, so a test in which nothing was sent gets an
    // empty list instead.
    if (host.facade.loads.empty()) return sent;
    table::TVyxParams* params = host.facade.loads.back()->params.get();
    for (int i = 0; i < params->Count(); ++i)
      sent << params->GetItem(i)->Name() + "=" + rtl::VarToStr(params->GetItem(i)->Value());
    return sent;
  }

  // Members are destroyed in reverse order, so the module goes first and the host last. The table
  // and record pointers below point into the host's store and own nothing.
  risktest::FakeHost host;
  table::TVyxTable* securities = nullptr;
  table::TVyxRecord* sec = nullptr;
  TmdlPositions module;
};

TEST_F(BenchmarkRequest, SendsTheOrdersTermsInOrderAndOnlyThoseGiven) {
  AddReply();
  TRMOrder order(false, sec, table::FixedFromInt64(1));
  order.SetSettleCode(S("Y0"));
  order.SetSettleDate1(46000);
  order.SetSettleDate2(46014);
  order.RepoRate = 7.25;
  order.Qty = 15;
  order.Benchmark = S("BMTERM");
  ASSERT_TRUE(module.GetBenchmarkPoints(&order));
  QStringList sent = Sent();
  ASSERT_FALSE(sent.isEmpty());
  // The reference is not a value this test sets, so it is left out of the comparison; the order of
  // the remaining parameters is compared as well.
  sent.removeIf([](const QString& P) { return P.startsWith(S("EXTREF=")); });
  EXPECT_EQ(sent, QStringList({"SECBOARD=AMTB", "SECCODE=OAREQ", "REPORATE=7.25", "QUANTITY=15", "SETTLECODE=Y0",
                               "REPOTERM=14", "BENCHMARK=BMTERM"}));
  ASSERT_EQ(order.BenchmarkPoints.size(), 1u);
  EXPECT_EQ(order.BenchmarkPoints[0].Value2, 1234.5);

  // With no quantity, VALUE goes out in the place of QUANTITY. The term stays 46014 - 46000 = 14
  // days even though the order is now an open-date one, whose evergreen term is sent as a
  // parameter of its own.
  order.Qty = 0;
  order.Value = 2500.5;
  order.Discount = 12.5;
  order.Options.Include(TRMOrder::rmoOpenDateRepo);
  order.OpenRepoEverGreenTerm = 5;
  order.PercentPeriod = 3;
  ASSERT_TRUE(module.GetBenchmarkPoints(&order));
  sent = Sent();
  sent.removeIf([](const QString& P) { return P.startsWith(S("EXTREF=")); });
  EXPECT_EQ(sent, QStringList({"SECBOARD=AMTB", "SECCODE=OAREQ", "REPORATE=7.25", "VALUE=2500.5", "SETTLECODE=Y0",
                               "REPOTERM=14", "DISCOUNT=12.5", "BENCHMARK=BMTERM", "ISOPENREPO=Y",
                               "OPENREPOEVERGREENTERM=5", "PERCENTPERIOD=3"}));
}

TEST_F(BenchmarkRequest, WithoutTheReplyTableNothingIsAskedAndTheOrderStays) {
  TRMOrder order(false, sec, table::FixedFromInt64(1));
  order.SetSettleCode(S("Y0"));
  order.Benchmark = S("BMTERM");
  // A point from an earlier answer: a request that cannot be made must leave it in place and not
  // empty the list.
  order.BenchmarkPoints.push_back({46001, 1, 1, 1});
  EXPECT_FALSE(module.GetBenchmarkPoints(&order));
  EXPECT_TRUE(host.facade.loads.empty());
  EXPECT_EQ(order.BenchmarkPoints.size(), 1u);
}

}  // namespace
}  // namespace edition::whatif_test
