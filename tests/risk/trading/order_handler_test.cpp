// The order handler's searches over a calculator, with a stand-in handler of
// one transaction per order: the maximum quantity's secant search, the
// close-position quantity's ternary search, the provision's binary search,
// the commission each positive probe asks for, and the order description.
#include <gtest/gtest.h>

#include <QTest>
#include <QTextEdit>
#include <QWidget>
#include <cmath>
#include <random>

#include "engine_fixture.h"
#include "query_host_fixture.h"
#include "stand_in_handler.h"
#include "risk/trading/order_handler.h"
#include "forms/task_dialog.h"
#include "risk/wealth.h"

namespace risk {
namespace {

using namespace engine_test;
using risktest::StandInHandler;

// The calculator is constructed with the address of domain. Declaring domain first means it is
// built before calc and destroyed after it; an Account therefore has to stay where it was created.
struct Account {
  // Collateral of the base currency in "DEFAULT"; LimitSet: the maximum limit is set.
  explicit Account(double Collateral = 0, bool LimitSet = false) {
    AddBasicAssets(domain);
    calc = std::make_unique<TRMCalculator>(&domain, "F1", "B1");
    if (Collateral != 0) calc->AddCollateral(kDefaultAccount, BASE_CURR, Collateral);
    calc->UTSLMaxLimitSet = LimitSet;
  }
  TRMDomain domain;
  std::unique_ptr<TRMCalculator> calc;
};

// A lot of 99999999999 units at a unit price of 1: MAX_VALUE buys 1000 lots.
TRMOrder ThousandLotOrder() { return TRMOrder(false, nullptr, table::TFixed::Create(int64_t(99999999999))); }

TEST(RMOrderHandler, MaxQtyForAmountCapsTheAmount) {
  StandInHandler handler;
  TRMOrder order(false, nullptr, table::TFixed::Create(int64_t(1)));
  struct Case {
    double price;
    int64_t expect;
  };
  // The sign of the price is dropped and the quotient is cut to a whole number afterwards: -0.5
  // gives twice the 99999999999999 of price 1, plus one. Prices at or very near 0 end at MAX_QTY.
  const Case cases[] = {{0, MAX_QTY}, {-0.5, 199999999999999}, {-1e-20, MAX_QTY}, {100, 999999999999},
                        {1, 99999999999999}, {0.001, MAX_QTY}};
  for (const Case& c : cases) EXPECT_EQ(handler.MaxQtyForAmount(&order, c.price), c.expect) << c.price;
}

// With 1000 of collateral and 10 lost per lot the limit is 1000 - 10 × qty: -9000 at 1000 lots and
// -5660 at 666. The line through these two points crosses zero at 100, where the limit is exactly
// 0 and still allowed, so the third probe is the answer.
TEST(RMOrderHandler, SecantSearchFindsTheLastLotBeforeTheLimitTurnsNegative) {
  Account a(1000, true);
  StandInHandler handler;
  TRMOrder order = ThousandLotOrder();
  EXPECT_EQ(handler.CalculateMaxQty(a.calc.get(), &order, 1, -1), 100);
  EXPECT_EQ(handler.orderProbes, (std::vector<int64_t>{1000, 666, 100}));
  EXPECT_EQ(a.calc->Calculate(), 1000);
}

TEST(RMOrderHandler, MaxQtyWithoutTheLimitOrWithoutABindingLimit) {
  struct Case {
    bool limitSet;
    double collateral;
    int64_t upper;
    int64_t expect;
  };
  // An upper of -1 means no cap from the caller, while 0 is a real cap and gives 0. At 50 lots the
  // limit is 1000 - 500, still positive, so that cap wins; with a cap of 500 the limit reaches 0
  // at 100 lots first.
  const Case cases[] = {
      {false, 0, -1, MAX_QTY},   // no limit: the amount cap alone
      {false, 0, 20, 20},        // the caller's cap below it
      {true, 20000, -1, MAX_QTY}, // the largest quantity still leaves the limit >= 0
      {true, 20000, 0, 0},
      {true, 1000, 50, 50},      // the cap below the search's answer
      {true, 1000, 500, 100},
  };
  for (const Case& c : cases) {
    Account a;
    a.calc->AddCollateral(kDefaultAccount, BASE_CURR, c.collateral);
    a.calc->UTSLMaxLimitSet = c.limitSet;
    StandInHandler handler;
    TRMOrder order = ThousandLotOrder();
    EXPECT_EQ(handler.CalculateMaxQty(a.calc.get(), &order, 1, c.upper), c.expect)
        << c.limitSet << " " << c.collateral << " " << c.upper;
  }
}

// The limit at q lots is -500 + 10 × q, held at 0 from 50 lots on. Larger quantities tie with 50,
// and the search has to return the smallest of them. A cap of 30 stops at -500 + 300 = -200, the
// best that can be reached within it.
TEST(RMOrderHandler, ClosePositionQtyIsTheFirstQuantityAtTheCappedBest) {
  struct Case {
    int64_t upper;
    int64_t expectQty;
    double expectLimit;
  };
  // -500 of limit; each lot traded brings 10; the limit counts up to the cap 0.
  const Case cases[] = {{-1, 50, 0}, {30, 30, -200}, {0, 0, -500}};
  for (const Case& c : cases) {
    Account a;
    a.calc->AddCollateral(kDefaultAccount, BASE_CURR, -500);
    StandInHandler handler;
    TRMOrder order = ThousandLotOrder();
    double limit = 1;
    EXPECT_EQ(handler.CalculateClosePositionQty(a.calc.get(), &order, 1, limit, c.upper), c.expectQty) << c.upper;
    EXPECT_EQ(limit, c.expectLimit) << c.upper;
    EXPECT_EQ(a.calc->Calculate(), -500);
  }
}

// The sign tells the direction: a positive provision is money to pay in, a negative one is money
// that may be taken out. No case expects the starting value of 1, so an unwritten result would
// fail.
TEST(RMOrderHandler, ProvisionInTheBaseCurrency) {
  struct Case {
    double balance;
    double expect;
  };
  // A margin call of 500 needs 500.00; 300 above the threshold can all be withdrawn.
  const Case cases[] = {{-500, 500.00}, {300, -300.00}, {0, 0}};
  for (const Case& c : cases) {
    Account a;
    TRMWealth wealth(nullptr, "F1", "B1");
    wealth.AlterCurrent(kDefaultAccount, BASE_CURR, 0, c.balance, u'D');
    a.calc->Populate(&wealth, nullptr);
    StandInHandler handler;
    double provision = 1;
    EXPECT_TRUE(handler.CalculateProvision(nullptr, a.calc.get(), "B1", BASE_CURR, provision)) << c.balance;
    EXPECT_DOUBLE_EQ(provision, c.expect) << c.balance;
    EXPECT_EQ(a.calc->CalculationMode, rcmNormal);
  }
}

TEST(RMOrderHandler, ProvisionInAnotherAssetIsSizedByItsLowerPrice) {
  Account a;
  a.calc->AddCollateral(kDefaultAccount, BASE_CURR, -900);
  StandInHandler handler;
  double provision = 0;
  // USD counts at its lower price 80 as collateral: 900 / 80 = 11.25.
  EXPECT_TRUE(handler.CalculateProvision(nullptr, a.calc.get(), "B1", "USD", provision));
  EXPECT_GT(provision, 0);
  // Checks the size from both sides: with the provision added the limit is not negative, and with
  // 0.01 less it is. The answer is thus the smallest sufficient amount to within a cent.
  a.calc->AddCollateral(kDefaultAccount, "USD", provision);
  EXPECT_GE(a.calc->Calculate(), 0);
  a.calc->AddCollateral(kDefaultAccount, "USD", -0.01);
  EXPECT_LT(a.calc->Calculate(), 0);
  // Adds up to zero with the two steps before it (provision, then -0.01), which brings the USD
  // collateral back to none.
  a.calc->AddCollateral(kDefaultAccount, "USD", 0.01 - provision);

  // An asset the calculation has no data for ends the call by an exception. The next line checks
  // that the mode is normal on this way out too.
  EXPECT_THROW(handler.CalculateProvision(nullptr, a.calc.get(), "B1", "XXX", provision), ELackOfData);
  EXPECT_EQ(a.calc->CalculationMode, rcmNormal);
}

TEST(RMOrderHandler, ProvisionUnderAMarginCallTellsTheUserAndGivesNothing) {
  EnsureFormsApplication();
  Account a;
  a.calc->ProvidedUTSF = -1;
  StandInHandler handler;
  QString shown;
  // Has to be arranged before the call, because CalculateProvision does not return while its
  // message is open. The text is copied out inside the callback, while the dialog still exists,
  // and Escape then closes it so that the call can go on.
  WhenModal([&](QWidget* Dialog) {
    auto* task = qobject_cast<forms::TTaskDialog*>(Dialog);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->Kind(), forms::mtInformation);
    shown = task->MainInstruction()->toPlainText();
    QTest::keyClick(task, Qt::Key_Escape);
  });
  double provision = 7;
  EXPECT_FALSE(handler.CalculateProvision(nullptr, a.calc.get(), "B1", BASE_CURR, provision));
  EXPECT_EQ(provision, 0);
  EXPECT_TRUE(shown.contains(QStringLiteral("You have a margin call pending"))) << shown.toStdString();
}

TEST(RMOrderHandler, CountedCommissionIsOneRequestPerPositiveProbe) {
  risktest::FakeHost host;
  table::TVyxTable* reply = host.AddCommissionTable("COMMISSION_ORDER");
  // The reply comes from a zero-delay timer, so it arrives while the handler waits in the host's
  // ProcessMessages and not inside LoadTable.
  host.AnswerCommissions(reply, 5);
  Account a(1000, true);
  StandInHandler handler;
  handler.commission = true;
  TRMOrder order = ThousandLotOrder();
  const int64_t qty = handler.CalculateMaxQty(a.calc.get(), &order, 1, -1);
  // Each lot costs 10 and every order 5 more: 99 lots leave 5.
  EXPECT_EQ(qty, 99);
  int positive = 0;
  for (int64_t probe : handler.orderProbes) positive += probe > 0;
  EXPECT_EQ(int(host.facade.loads.size()), positive);
  EXPECT_FALSE(order.CommissionMissed);
  EXPECT_EQ(a.calc->Calculate(), 1000);
}

TEST(RMOrderHandler, AMissingCommissionCountsAsZeroAndIsReported) {
  risktest::FakeHost host;
  host.AddCommissionTable("COMMISSION_ORDER");
  // The connection drops before any reply.
  host.facade.OnLoad = [&](risktest::SentLoad&) { host.connected = false; };
  Account a(1000, true);
  StandInHandler handler;
  handler.commission = true;
  TRMOrder order = ThousandLotOrder();
  // With connected false, ProcessMessages returns false and the wait gives up. The answer is then
  // that of a search without commission, and CommissionMissed is what tells the caller that the
  // figure is incomplete.
  EXPECT_EQ(handler.CalculateMaxQty(a.calc.get(), &order, 1, -1), 100);
  EXPECT_TRUE(order.CommissionMissed);
}

TEST(RMOrderHandler, CommissionParamsFollowTheOrder) {
  StandInHandler handler;
  TRMOrder order(false, nullptr, table::TFixed::Create(int64_t(1)));
  order.FirmID = QStringLiteral("MC0001000000");
  order.Account = QStringLiteral("T01");
  order.BuySell = u'B';
  order.Price = 101.5;
  order.RepoRate = 7.25;
  order.Qty = 3;
  // Without a repo flag PRICE carries the order's price, although RepoRate is set too. Fields that
  // do not apply are left out, not sent empty.
  auto plain = handler.GetCommissionParams(&order);
  EXPECT_EQ(plain->Get(QStringLiteral("PRICE")).ToDouble(), 101.5);
  EXPECT_EQ(plain->Find(QStringLiteral("REPOTERM")), nullptr);
  EXPECT_EQ(plain->Find(QStringLiteral("REPOFLAG")), nullptr);
  EXPECT_EQ(plain->Find(QStringLiteral("MKTLIMIT")), nullptr);
  EXPECT_EQ(plain->Find(QStringLiteral("VALUE")), nullptr);
  EXPECT_EQ(plain->Get(QStringLiteral("QUANTITY")).ToInt64(), 3);
  EXPECT_EQ(plain->Get(QStringLiteral("BUYSELL")).ToString(), QStringLiteral("B"));
  order.BuySell = QChar();  // not given: an empty text, never a null character
  EXPECT_EQ(handler.GetCommissionParams(&order)->Get(QStringLiteral("BUYSELL")).ToString(), QString());
  order.BuySell = u'S';

  risktest::FakeHost host;  // the trade-session date 46000
  // With the repo flag PRICE takes the rate 7.25 in place of 101.5, and the term is 46008 - 46001
  // = 7 days.
  order.RepoFlag = TCommissionManager::rfCcpRepo;
  order.SetSettleDate1(46001);
  order.SetSettleDate2(46008);
  auto repo = handler.GetCommissionParams(&order);
  EXPECT_EQ(repo->Get(QStringLiteral("PRICE")).ToDouble(), 7.25);
  EXPECT_EQ(repo->Get(QStringLiteral("REPOTERM")).ToInt64(), 7);
  EXPECT_EQ(repo->Get(QStringLiteral("REPOFLAG")).ToString(), QStringLiteral("Y"));
  QStringList names;
  for (int i = 0; i < repo->Count(); ++i) names << repo->GetItem(i)->Name();
  EXPECT_EQ(names.join(u','), QStringLiteral("FIRMID,ACCOUNT,BUYSELL,REPOFLAG,PRICE,QUANTITY,REPOTERM"));
}

TEST(RMOrder, DayCountsFollowTheDatesAndTheSettleCode) {
  risktest::FakeHost host;
  TRMOrder order(false, nullptr, table::TFixed{15, 1});
  EXPECT_EQ(order.SettleDays1(), -1);
  EXPECT_FALSE(order.SettleDaysDefined());
  order.SetSettleDate1(46002.75);
  EXPECT_EQ(order.SettleDays1(), 2);
  EXPECT_TRUE(order.SettleDaysDefined());
  order.SetSettleDate2(45999);
  EXPECT_EQ(order.RepoTerm(), 0);  // never below 0
  // The session date moves back ten days, but the same settle date is set again, so the count
  // stays at 2 where a recount would give 12.
  host.facade.today = 45990;
  order.SetSettleDate1(46002.75);  // unchanged: no recount
  EXPECT_EQ(order.SettleDays1(), 2);
  order.SetSettleCode(QStringLiteral("Y2"));  // a new code recounts all three legs
  // 46002 - 45990 = 12 and 45999 - 45990 = 9; the third leg has no date and shows -1, the value
  // for an undefined count.
  EXPECT_EQ(order.SettleDays1(), 12);
  EXPECT_EQ(order.SettleDays2(), 9);
  EXPECT_EQ(order.SettleDays3(), -1);
  order.SetSettleDate1(0);
  EXPECT_EQ(order.SettleDays1(), -1);
  order.Qty = 7;
  EXPECT_DOUBLE_EQ(order.Amount(), 10.5);  // 7 × 1.5 in fixed point
  EXPECT_DOUBLE_EQ(order.OriginAmount(), 10.5);
}

// Random calculators and random searches: each search leaves the calculator
// as it found it (the limit and every running figure), apart from the
// maximum-quantity search's correction of its computed total.
TEST(RMOrderHandlerProperty, SearchesLeaveTheCalculatorAsFound) {
  std::mt19937 rng(94);
  auto real = [&](double Lo, double Hi) { return std::uniform_real_distribution<double>(Lo, Hi)(rng); };
  for (int round = 0; round < 40; ++round) {
    Account a;
    for (const char* asset : {"EUR", "USD", "SEC"})
      a.calc->AddCollateral(QStringLiteral("A%1").arg(round % 3), QString::fromLatin1(asset),
                            std::round(real(-50, 50)));
    a.calc->AddCollateral(kDefaultAccount, BASE_CURR, std::round(real(-2000, 2000)));
    a.calc->UTSLMaxLimitSet = rng() % 2;
    a.calc->UTSLMaxLimit = std::round(real(-100, 100));
    // A handler whose orders buy SEC: market risk makes the limit non-linear.
    struct SecHandler : StandInHandler {
      void DoAlterOrder(TRMCalculator* Target, TUTLAlterMode Mode, TRMOrder* Order) override {
        TRMTransaction t;
        t.Add(engine_test::Order("A1", {}, "SEC", "RUB", 1, double(Order->Qty), -100.0 * double(Order->Qty)));
        // Anything but an append applies the reversed transaction, so an append and a withdrawal
        // of the same quantity cancel out.
        Target->HandleTransaction(Mode == uamAppend ? t : Withdrawal(t));
      }
    } handler;
    TRMOrder order(false, nullptr, table::TFixed::Create(int64_t(1)));
    const double before = a.calc->Calculate();
    const double computed = a.calc->ComputedUTSL();
    // Prices this high keep the amount cap between 99 and 99999 lots, so the quantities tried stay
    // moderate.
    const double price = real(1e9, 1e12);
    handler.CalculateMaxQty(a.calc.get(), &order, price, -1);
    EXPECT_NEAR(a.calc->Calculate(), before, 0.011) << round;
    double limit = 0;
    handler.CalculateClosePositionQty(a.calc.get(), &order, price, limit, -1);
    double provision = 0;
    // With a negative ProvidedUTSF the call would open its message and wait for a user, and
    // nothing here would close it.
    if (a.calc->ProvidedUTSF >= 0) handler.CalculateProvision(nullptr, a.calc.get(), "B1", BASE_CURR, provision);
    EXPECT_NEAR(a.calc->Calculate(), before, 0.011) << round;
    EXPECT_NEAR(a.calc->ComputedUTSL(), computed, 1e-6 + std::fabs(computed) * 1e-12) << round;
    EXPECT_EQ(a.calc->CalculationMode, rcmNormal);
  }
}

}  // namespace
}  // namespace risk
