// The edition's order handler over the simulated market's accounts: a
// calculator that records what it is asked pins the operations of orders
// (plain, CCP REPO, open-date REPO, overnight and term benchmarks, payment
// points) and the position changes of trades with every case that changes
// nothing; on the real calculator random orders and trades appended and then
// rewound leave every position and the limit as they were.
#include <QStringList>
#include <cmath>
#include <functional>
#include <map>
#include <random>

#include "edition/utl_order_handler.h"
#include "risk/assets.h"
#include "risk/calculator.h"
#include "risk/domain.h"
#include "risk/positions.h"
#include "risk/risk_consts.h"
#include "risk/trading/model_provider.h"
#include "risk/trading/stand_in_model.h"
#include "rtl/exceptions.h"
#include "whatif_session.h"

namespace edition::whatif_test {
namespace {

using risk::TCommissionManager;
using risk::TRMOrder;

// Adding 0.0 turns a negative zero into a plain one, so an amount negated from nothing prints as
// "0" and not "-0" and matches the expected text. Twelve significant digits drop the last-bit
// noise of doubles.
QString Figure(double X) { return QString::number(X + 0.0, 'g', 12); }

// Writes down every change it is asked for and changes nothing.
class RecordingCalculator : public risk::TRMCalculator {
public:
  using TRMCalculator::TRMCalculator;
  // One line per operation or direct call, in order of arrival. The tests compare the whole list,
  // so a changed order or an extra call fails just as a wrong amount does.
  QStringList calls;

  // Turns an operation into one line: command, C for central clearing or a dash, account,
  // subject/payment, day shift, position type, units, money. The closing "end" marks where the
  // transaction stops, so legs split over two transactions would show a second "end". The base
  // method is not called, which is why no position moves.
  void HandleTransaction(const risk::TRMTransaction& aTransaction) override {
    for (const risk::TRMOperation& op : aTransaction) {
      // A command other than register or withdraw is written as "?", so it shows up as a mismatch
      // instead of passing for one of the two.
      const char* command = op.Command == risk::cmRegisterOrder   ? "R"
                            : op.Command == risk::cmWithdrawOrder ? "W"
                                                                  : "?";
      // The arg overload that takes several strings fills its places in one pass and accepts at
      // most nine, which is exactly what is used here. Another field would need a second arg call,
      // and a number has to be made a string first.
      calls << QStringLiteral("%1 %2 %3 %4/%5 %6 %7 %8 %9")
                   .arg(QString::fromLatin1(command), op.Options.Contains(risk::opCentralClearing) ? "C" : "-",
                        op.Account, op.Subject, op.Payment, QString::number(op.Shift), QString(op.PosType),
                        Figure(op.Units), Figure(op.Money));
    }
    calls << QStringLiteral("end");
  }
  // Commission reaches the calculator through this call: an appended order with a commission of 5
  // is recorded as "UL -5", a rewound one as "UL 5".
  void UpdateComputedUL(double aDelta) override { calls << QStringLiteral("UL ") + Figure(aDelta); }
  void AddCollateral(const QString& aAccount, const QString& aAsset, double aUnits) override {
    calls << QStringLiteral("collateral %1 %2 %3").arg(aAccount, aAsset, Figure(aUnits));
  }
  void AlterPosition(const QString& aAccount, const QString& aAsset, int aDays, double aUnits,
                     QChar aPosType) override {
    calls << QStringLiteral("position %1 %2 %3 %4 %5")
                 .arg(aAccount, aAsset, QString::number(aDays), QString(aPosType), Figure(aUnits));
  }
};

// The handler under test is built from the session's module, while the domain with its assets and
// benchmarks belongs to the fixture and reaches the handler through the calculator that Alter
// builds on it. Entries a case relies on must therefore be added to this domain, not only to the
// market's tables.
class OrderHandler : public WhatIfSession {
public:
  void SetUp() override {
    WhatIfSession::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the lines below would go on with a session that is only half built.
    if (HasFatalFailure()) return;
    // A REPO security worth 100 a unit, and its asset's central rate.
    sec = Security("OHSEC", 2, {{"MARKETPRICE", 100.0}});
    ccp = Security("OHCCP", 2);
    unknown = Security("OHUNK", 2, {{"MARKETPRICE", 100.0}});
    CentralPrice("OHCCP", 100);
    // The 95.5 is the rate behind the central units of an open-date REPO: 10 units of OHSEC give
    // 955 in the expected operations. OHUNK has no such entry, and its case gives 0.
    domain.Assets()->Add(S("OHSEC"), u'S', 2, 1, 95.5, false, 100, 100, 0, u'N', u'Y', false);
    // A benchmark is entered with an asset of its own, and it is the asset, BMONA or BMTMA, that
    // appears as the subject of the expected operations, not the benchmark's code.
    domain.Benchmarks()->Add(S("BMON"), S("BMONA"), 0);
    domain.Benchmarks()->Add(S("BMTM"), S("BMTMA"), 0);
    handler = std::make_unique<TUTLOrderHandler>(module.get());
  }

  // A 10-lot order on the trading account, settled today (and Term days
  // later when Term >= 0), with a commission of 5.
  std::unique_ptr<TRMOrder> Order(char Side, TCommissionManager::TCcpRepoFlag Flag, int Term,
                                  const char* SettleCode = "Y0", const char* Account = kTrading,
                                  table::TVyxRecord* SecRow = nullptr) {
    // Without a given row the flag picks the security: a CCP REPO takes the one that has just a
    // central price, the others the one with a market price.
    if (!SecRow) SecRow = Flag == TCommissionManager::rfCcpRepo ? ccp : sec;
    std::unique_ptr<TRMOrder> order = RepoOrder(SecRow, Flag, std::max(Term, 0));
    // RepoOrder is given at least 0 days, so a negative Term has its second date cleared
    // afterwards. Term 0 is a different case: it keeps a second leg that settles on the same day
    // as the first.
    if (Term < 0) order->SetSettleDate2(0);
    order->SetSettleCode(S(SettleCode));
    order->Account = S(Account);
    order->FirmID = S(kFirm);
    order->BuySell = QChar(Side);
    order->Qty = 10;
    order->Price = 100;
    // At 10 percent a year the second leg of 1000 comes to 1000 + 1000 * 0.10 * 7 / 365 = 1001.92
    // after a week and to 1000.27 after one day, the figures found in the expected lists.
    order->RepoRate = 10;
    order->Commission = 5;
    return order;
  }
  // An external open-date REPO of one day, its third date a day later, with an income of 12.3.
  std::unique_ptr<TRMOrder> OpenDateOrder(char Side, table::TVyxRecord* SecRow) {
    std::unique_ptr<TRMOrder> order = Order(Side, TCommissionManager::rfExtRepo, 1, "Y0", kTrading, SecRow);
    order->Options.Include(TRMOrder::rmoOpenDateRepo);
    order->SetSettleDate3(Today() + 2);
    // The fraction makes the rounding visible: in the sale case 12.3 is booked as -13, a whole
    // number away from zero, and in the purchase case as 0.
    order->OpenRepo3Income = 12.3;
    return order;
  }
  // An external REPO of a week with a percent period and one payment of 50 in 30 days.
  std::unique_ptr<TRMOrder> PercentPeriodOrder(char Side) {
    std::unique_ptr<TRMOrder> order = Order(Side, TCommissionManager::rfExtRepo, 7);
    order->PercentPeriod = 1;
    // The third value, 50, is what the expected operation carries as its units on day 30. The
    // fourth, 1050, does not appear in any expected line.
    order->PaymentPoints = {{Today() + 30, 30, 50, 1050}};
    return order;
  }
  // Makes a new recorder for the call, so the returned list holds the effects of this one order
  // and nothing from an earlier call. Trade picks AlterTrade over AlterOrder, and an exception
  // from the handler passes through to the test.
  QStringList Alter(TRMOrder& Order, risk::TUTLAlterMode Mode = risk::uamAppend, bool Trade = false) {
    RecordingCalculator calc(&domain, S(kFirm), S("SIMBANK105"));
    if (Trade)
      handler->AlterTrade(&calc, Mode, &Order);
    else
      handler->AlterOrder(&calc, Mode, &Order);
    return calc.calls;
  }

  table::TVyxRecord* sec = nullptr;
  table::TVyxRecord* ccp = nullptr;
  table::TVyxRecord* unknown = nullptr;  // an asset the domain does not hold
  risk::TRMDomain domain;
  std::unique_ptr<TUTLOrderHandler> handler;
};

// The cases are functions that build their order when the loop reaches them, from the fixture
// passed in. In the expected lines the legs stand before a single "end" and the commission follows
// it; a case with an empty list demands that not even the commission is recorded.
TEST_F(OrderHandler, AnOrderIsOneTransactionOfItsLegsThenItsCommission) {
  const auto rf = TCommissionManager::rfExtRepo;
  const struct {
    const char* name;
    std::function<std::unique_ptr<TRMOrder>(OrderHandler&)> make;
    QStringList expected;
  } cases[] = {
      {"plain purchase: pays money, receives the security on the collateral partner",
       [](OrderHandler& T) { return T.Order('B', TCommissionManager::rfNormal, -1); },
       {"R C SIMTA0005C01 OHSEC/SUR 0 D 10 -1000", "end", "UL -5"}},
      {"CCP REPO purchase: the sides turned over, the second leg undoes the first",
       [](OrderHandler& T) { return T.Order('B', TCommissionManager::rfCcpRepo, 7); },
       {"R C SIMTA0005C01 OHCCP/SUR 0 D -10 1000", "R C SIMTA0005C01 OHCCP/SUR 7 D 10 -1001.92", "end", "UL -5"}},
      {"open-date REPO sale: the third date in central units, no income owed by the seller",
       [](OrderHandler& T) { return T.OpenDateOrder('S', T.sec); },
       {"R C SIMTA0005C01 OHSEC/SUR 0 D -10 1000", "R C SIMTA0005C01 OHSEC/SUR 1 D 10 -1000.27",
        "R C SIMTA0005C01 REPO_opensec/SUR 2 D 955 -13", "end", "UL -5"}},
      {"open-date REPO purchase: a positive income is not booked",
       [](OrderHandler& T) { return T.OpenDateOrder('B', T.sec); },
       {"R C SIMTA0005C01 OHSEC/SUR 0 D 10 -1000", "R C SIMTA0005C01 OHSEC/SUR 1 D -10 1000.27",
        "R C SIMTA0005C01 REPO_opensec/SUR 2 D 955 0", "end", "UL -5"}},
      {"open-date REPO of an asset the domain lacks: no central units",
       [](OrderHandler& T) { return T.OpenDateOrder('S', T.unknown); },
       {"R C SIMTA0005C01 OHUNK/SUR 0 D -10 1000", "R C SIMTA0005C01 OHUNK/SUR 1 D 10 -1000.27",
        "R C SIMTA0005C01 REPO_opensec/SUR 2 D 0 -13", "end", "UL -5"}},
      {"overnight benchmark: the benchmark's asset for the first leg's value",
       [rf](OrderHandler& T) {
         // The benchmark operation has the size of the first leg's value, -1000, on the day of the
         // second leg, and the second leg itself still follows the REPO rate at 1001.92. Both
         // carry position type P instead of D.
         auto o = T.Order('B', rf, 7);
         o->Benchmark = S("BMON");
         o->BenchmarkOvernight = true;
         return o;
       },
       {"R C SIMTA0005C01 OHSEC/SUR 0 D 10 -1000", "R C SIMTA0005C01 OHSEC/SUR 7 P -10 1001.92",
        "R C SIMTA0005C01 BMONA/SUR 7 P -1000 0", "end", "UL -5"}},
      {"term benchmark sale: one operation a point, negated, the second leg from the first point",
       [rf](OrderHandler& T) {
         auto o = T.Order('S', rf, 7);
         o->Benchmark = S("BMTM");
         // A point holds its date, its day shift, the units to book and a money amount. The second
         // leg takes 1010 from the first point, not 1020 from the last and not the 1001.92 the
         // rate would give. The units 4.5 and 5.5 are booked on days 3 and 7 with a minus, because
         // this is a sale.
         o->BenchmarkPoints = {{T.Today() + 3, 3, 4.5, 1010}, {T.Today() + 7, 7, 5.5, 1020}};
         return o;
       },
       {"R C SIMTA0005C01 OHSEC/SUR 0 D -10 1000", "R C SIMTA0005C01 OHSEC/SUR 7 P 10 -1010",
        "R C SIMTA0005C01 BMTMA/SUR 3 P -4.5 0", "R C SIMTA0005C01 BMTMA/SUR 7 P -5.5 0", "end", "UL -5"}},
      {"term benchmark with its second leg skipped still books its points",
       [rf](OrderHandler& T) {
         auto o = T.Order('B', rf, 7, "T0", kCollateral);
         // With T0 as the second code as well, the leg on day 7 is left out, yet the point on day
         // 3 is still booked. It then has position type D, where the term benchmark sale with a
         // second leg has P.
         o->SettleCode2 = S("T0");
         o->Benchmark = S("BMTM");
         o->BenchmarkPoints = {{T.Today() + 3, 3, 4.5, 1010}};
         return o;
       },
       {"R - SIMTA0005C01 OHSEC/SUR 0 D 10 -1000", "R - SIMTA0005C01 BMTMA/SUR 3 D 4.5 0", "end", "UL -5"}},
      {"T0 with a same-day second leg and no second code: the second leg is central",
       [rf](OrderHandler& T) { return T.Order('B', rf, 0, "T0", kCollateral); },
       {"R - SIMTA0005C01 OHSEC/SUR 0 D 10 -1000", "R C SIMTA0005C01 OHSEC/SUR 0 D -10 1000", "end", "UL -5"}},
      {"a second code cleared centrally brings the second leg of a bilateral first",
       [rf](OrderHandler& T) {
         auto o = T.Order('B', rf, 7, "T0", kCollateral);
         // The central mark is decided leg by leg: the first leg under T0 is recorded with a dash,
         // the second under Y0 with C, and unlike a second code of T0 it is not skipped.
         o->SettleCode2 = S("Y0");
         return o;
       },
       {"R - SIMTA0005C01 OHSEC/SUR 0 D 10 -1000", "R C SIMTA0005C01 OHSEC/SUR 7 D -10 1001.92", "end", "UL -5"}},
      {"percent period: the second leg at the first leg's value, then the payments",
       [](OrderHandler& T) { return T.PercentPeriodOrder('B'); },
       {"R C SIMTA0005C01 OHSEC/SUR 0 D 10 -1000", "R C SIMTA0005C01 OHSEC/SUR 7 D -10 1000",
        "R C SIMTA0005C01 SUR/SUR 30 D 50 0", "end", "UL -5"}},
      {"percent period sale: a payment is negated when the second leg pays",
       [](OrderHandler& T) { return T.PercentPeriodOrder('S'); },
       {"R C SIMTA0005C01 OHSEC/SUR 0 D -10 1000", "R C SIMTA0005C01 OHSEC/SUR 7 D 10 -1000",
        "R C SIMTA0005C01 SUR/SUR 30 D -50 0", "end", "UL -5"}},
      {"a clearing account that is not a collateral account: nothing, commission included",
       [](OrderHandler& T) { return T.Order('B', TCommissionManager::rfNormal, -1, "Y0", kUnpaired); }, {}},
      {"a deferred settlement code: nothing",
       [](OrderHandler& T) { return T.Order('B', TCommissionManager::rfNormal, -1, "N5"); }, {}},
      {"settle days not known: nothing",
       [](OrderHandler& T) {
         auto o = T.Order('B', TCommissionManager::rfNormal, -1);
         // A zero first date leaves the day shift of the first leg undetermined. The handler then
         // records nothing at all, with no exception and no commission.
         o->SetSettleDate1(0);
         return o;
       },
       {}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TRMOrder> order = c.make(*this);
    // Joining the lists makes one comparison cover the number, order and content of the calls, and
    // a failure prints both sequences in full.
    EXPECT_EQ(Alter(*order).join(u'|').toStdString(), c.expected.join(u'|').toStdString()) << c.name;
  }
}

// A rewound order keeps the signs of its units and money and changes the command from R to W. The
// commission has no command to carry the direction, so there the sign itself turns over, from -5
// to 5.
TEST_F(OrderHandler, RewindingAnOrderWithdrawsTheSameOperationsAndGivesTheCommissionBack) {
  std::unique_ptr<TRMOrder> order = Order('B', TCommissionManager::rfCcpRepo, 7);
  const QStringList expected{"W C SIMTA0005C01 OHCCP/SUR 0 D -10 1000", "W C SIMTA0005C01 OHCCP/SUR 7 D 10 -1001.92",
                             "end", "UL 5"};
  EXPECT_EQ(Alter(*order, risk::uamRewind).join(u'|').toStdString(), expected.join(u'|').toStdString());
}

// A trade goes straight to positions and collateral instead of a transaction, so the mode shows in
// the sign of the amounts. A central leg appended as a trade moves the opposite way to the same
// leg of an order: the purchase that an order books as 10 and -1000 is here -10 and 1000.
// Bilateral first legs go to collateral instead.
TEST_F(OrderHandler, ATradeMovesThePositionsByTheModeFactor) {
  const auto rf = TCommissionManager::rfExtRepo;
  const struct {
    const char* name;
    // The orders are built along with the table and owned by it. The table is const, but a const
    // unique_ptr still gives a changeable order, which Alter needs for its reference.
    std::unique_ptr<TRMOrder> order;
    risk::TUTLAlterMode mode;
    QStringList expected;
  } cases[] = {
      {"central REPO purchase appended", Order('B', rf, 7), risk::uamAppend,
       {"position SIMTA0005C01 OHSEC 0 D -10", "position SIMTA0005C01 SUR 0 D 1000",
        "position SIMTA0005C01 OHSEC 7 D 10", "position SIMTA0005C01 SUR 7 D -1001.92", "UL -5"}},
      {"the same rewound", Order('B', rf, 7), risk::uamRewind,
       {"position SIMTA0005C01 OHSEC 0 D 10", "position SIMTA0005C01 SUR 0 D -1000",
        "position SIMTA0005C01 OHSEC 7 D -10", "position SIMTA0005C01 SUR 7 D 1001.92", "UL 5"}},
      {"bilateral: collateral today, no second leg", Order('S', rf, 7, "B30", kCollateral), risk::uamAppend,
       {"collateral SIMTA0005C01 OHSEC 10", "collateral SIMTA0005C01 SUR -1000", "UL -5"}},
      {"T0 keeps its second leg", Order('S', rf, 0, "T0", kCollateral), risk::uamAppend,
       {"collateral SIMTA0005C01 OHSEC 10", "collateral SIMTA0005C01 SUR -1000",
        "position SIMTA0005C01 OHSEC 0 D -10", "position SIMTA0005C01 SUR 0 D 1000", "UL -5"}},
      {"a deferred code is applied to a trade", Order('B', TCommissionManager::rfNormal, -1, "N5"),
       risk::uamAppend, {"position SIMTA0005C01 OHSEC 0 D -10", "position SIMTA0005C01 SUR 0 D 1000", "UL -5"}},
      {"not a collateral account: nothing", Order('B', rf, 7, "Y0", kUnpaired), risk::uamAppend, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Alter(*c.order, c.mode, true).join(u'|').toStdString(), c.expected.join(u'|').toStdString()) << c.name;
}

// Both entry points have to refuse an order that lacks its account, settlement code or side, or
// has a side other than B and S. The refusal is an assertion failure and not an empty result,
// which would look like the valid cases that change nothing.
TEST_F(OrderHandler, AnOrderWithoutItsFieldsIsTheCallersMistake) {
  const struct {
    const char* name;
    std::function<void(TRMOrder&)> spoil;
  } cases[] = {
      {"null account", [](TRMOrder& O) { O.Account = rtl::Variant::Null(); }},
      {"unassigned account", [](TRMOrder& O) { O.Account = rtl::Variant(); }},
      {"no settlement code", [](TRMOrder& O) { O.SetSettleCode(QString()); }},
      {"no side", [](TRMOrder& O) { O.BuySell = QChar(); }},
      {"another side", [](TRMOrder& O) { O.BuySell = u'X'; }},
  };
  for (const auto& c : cases)
    for (bool trade : {false, true}) {
      // The order is made anew for each run because spoil changes it in place, and so each failure
      // comes from a single bad field.
      std::unique_ptr<TRMOrder> order = Order('B', TCommissionManager::rfNormal, -1);
      c.spoil(*order);
      try {
        Alter(*order, risk::uamAppend, trade);
        ADD_FAILURE() << c.name << " passed";
      } catch (const rtl::EAssertionFailed& E) {
        // The text is checked too, since an assertion raised elsewhere for another reason would
        // have the same type.
        EXPECT_TRUE(E.Message().contains(S(kOrderFieldsMissing))) << c.name << ": " << E.Message().toStdString();
      }
    }
  // This order has its account, code and side but no security row, so the exception must come from
  // the missing row.
  TRMOrder orphan(false, nullptr, table::FixedFromInt64(1));
  orphan.Account = S(kTrading);
  orphan.SetSettleCode(S("Y0"));
  orphan.BuySell = u'B';
  EXPECT_THROW(Alter(orphan), rtl::EAssertionFailed);
}

TEST_F(OrderHandler, MissingPricesReachTheCallerUnchanged) {
  // The price is cleared before the order is built, leaving the handler nothing to value the
  // external REPO with. ELackOfData has to come out under its own type from both orders and
  // trades, so that a caller can tell missing market data from a badly filled order.
  Change(sec, {{"MARKETPRICE", rtl::Variant::Null()}});
  std::unique_ptr<TRMOrder> order = Order('B', TCommissionManager::rfExtRepo, 7);
  EXPECT_THROW(Alter(*order), risk::ELackOfData);
  EXPECT_THROW(Alter(*order, risk::uamAppend, true), risk::ELackOfData);
}

// Every figure of the calculator's positions and its computed limit.
std::map<QString, std::vector<double>> Figures(risk::TRMCalculator& Calc) {
  // Keys are account/compound/asset, plus "limit" for the two limit figures. A braced list is
  // evaluated left to right, so Calculate runs before ComputedUTSL is read and before the
  // positions are walked.
  std::map<QString, std::vector<double>> figures;
  figures[S("limit")] = {Calc.Calculate(), Calc.ComputedUTSL()};
  for (const auto& account : Calc.Accounts())
    for (const auto& compound : account->UniqueRef())
      for (const auto& position : compound->Positions()) {
        const QString key = account->Account() + "/" + compound->Title() + "/" + position->Basis()->Asset();
        std::vector<double>& f = figures[key];
        f = {position->GetCollateral(), position->EstimNetto(), position->EstimNetT0(), position->Estimation()};
        // Dated units are stored as pairs of shift and amount after the four totals. The length of
        // the vector thus depends on how many dates a position holds, and a date left behind by a
        // rewind shows even when the totals agree.
        for (int i = 0; i < position->Count(); ++i)
          for (const auto& [shift, units] : position->State(i).DatedUnits) {
            f.push_back(shift);
            f.push_back(units);
          }
      }
  return figures;
}

TEST_F(OrderHandler, RandomOrdersAndTradesAppendedThenRewoundLeaveTheCalculatorAsItWas) {
  // Securities of the domain's SIMA: REPO by market price and by central price.
  table::TVyxRecord* shares = Security("OHPROP", 2, {{"ASSET", S("SIMA")}, {"MARKETPRICE", 100.0}});
  // These three days are the same span from which the first settlement date is drawn below.
  for (int day = 0; day <= 2; ++day)
    AddRow(Table("RM_INDICATIVE"),
           {{"ASSET", S("SIMA")}, {"DATE", rtl::Variant::FromDate(Today() + day)}, {"NUM", 1}, {"RCRUB", 100.0}});
  // The calculator as the builders make it from the market's tables: the
  // edition's provider would first ask for the bank account's unified-limit
  // positions, which this account has none of.
  std::unique_ptr<risk::TRMProvider> provider(
      new risk::StandInProvider(kit.Window->IvraManagerObject(), risk::stStock, nullptr));
  std::unique_ptr<risk::TRMCalculator> calc(provider->NewCalculator(S(kFirm), S("SIMBANK105"), nullptr));
  ASSERT_TRUE(calc);
  // The fixed seed repeats the same orders on every run with a given standard library, so the
  // round number in a failure message is enough to find the case again.
  std::mt19937 random(107);
  const auto pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(random); };
  const TCommissionManager::TCcpRepoFlag flags[] = {TCommissionManager::rfNormal, TCommissionManager::rfExtRepo,
                                                    TCommissionManager::rfCcpRepo, TCommissionManager::rfBktRepo};
  // Y0 stands twice so that two draws in five settle under it. N5 and the unpaired account are
  // kept in the draw on purpose: orders that change nothing must rewind to nothing too.
  const char* codes[] = {"Y0", "Y0", "T0", "B30", "N5"};
  const char* accounts[] = {kTrading, kCollateral, kUnpaired};
  for (int round = 0; round < 40; ++round) {
    const auto before = Figures(*calc);
    std::vector<std::pair<std::unique_ptr<TRMOrder>, bool>> applied;
    const int n = pick(1, 6);
    for (int i = 0; i < n; ++i) {
      const auto flag = flags[pick(0, 3)];
      auto order = std::make_unique<TRMOrder>(false, shares, table::FixedFromInt64(10));
      order->RepoFlag = flag;
      order->SetSettleCode(S(codes[pick(0, 4)]));
      order->SetSettleDate1(Today() + pick(0, 2));
      // Drawn from 3 to 40 days, the second date falls after the first, which is at most 2 days
      // away. A plain order gets no second date.
      if (flag != TCommissionManager::rfNormal) order->SetSettleDate2(Today() + pick(3, 40));
      order->Account = S(accounts[pick(0, 2)]);
      order->BuySell = pick(0, 1) ? u'B' : u'S';
      order->Qty = pick(1, 500);
      order->Price = pick(50, 150);
      order->Discount = pick(0, 30);
      order->RepoRate = pick(0, 20);
      order->Commission = pick(0, 30);
      const bool trade = pick(0, 2) == 0;
      if (trade)
        handler->AlterTrade(calc.get(), risk::uamAppend, order.get());
      else
        handler->AlterOrder(calc.get(), risk::uamAppend, order.get());
      // The order is kept together with the path it took, because the rewind must use the same
      // object and the same method. Undoing a trade through AlterOrder would withdraw operations
      // that were never registered.
      applied.emplace_back(std::move(order), trade);
    }
    // The changes are undone from the last to the first, so each rewind starts from the state its
    // own append had left.
    for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
      if (it->second)
        handler->AlterTrade(calc.get(), risk::uamRewind, it->first.get());
      else
        handler->AlterOrder(calc.get(), risk::uamRewind, it->first.get());
    }
    const auto after = Figures(*calc);
    for (const auto& [name, values] : after) {
      const auto was = before.find(name);
      // An append may create a position that did not exist before and that stays after the rewind.
      // Such a position is accepted if its figures are all zero, so it is compared with a zero
      // vector of its own length.
      const std::vector<double> zero(values.size(), 0.0);
      const std::vector<double>& expected = was != before.end() ? was->second : zero;
      // Equal lengths are required before the loop indexes both vectors, and the check also
      // catches a dated entry that the rewind left in a position known before.
      ASSERT_EQ(values.size(), expected.size()) << name.toStdString() << " round " << round;
      // Adding and subtracting doubles need not cancel exactly, so the tolerance grows with the
      // figure: 0.05 for an expected 50000, and never less than 0.000001 for figures below one.
      for (size_t i = 0; i < values.size(); ++i)
        ASSERT_NEAR(values[i], expected[i], 1e-6 * std::max(1.0, std::abs(expected[i])))
            << name.toStdString() << " figure " << i << " round " << round;
    }
  }
}

}  // namespace
}  // namespace edition::whatif_test
