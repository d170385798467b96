// The largest order quantity and the single-order limit of the positions
// module: the full-covered clamp and the lots of money and units on plain
// figures; then over the simulated market's what-if accounts the invalid
// orders and the lack-of-data dialog with its memo, the T0 cap, the margin
// call's three outcomes, the full-covered account, an arithmetic error told as
// an overflow, the busy cursor restored, and which information requests a
// calculation makes.
#include <QGuiApplication>
#include <QPushButton>
#include <QTextEdit>
#include <memory>

#include "edition/max_order_qty.h"
#include "forms/task_dialog.h"
#include "marketdata/library/facade_calls.h"
#include "risk/calculator.h"
#include "risk/numeric_functions.h"
#include "risk/trading/order_handler.h"
#include "risk/trading/session_host.h"
#include "table/record_helpers.h"
#include "whatif_session_kit.h"

namespace edition {
namespace max_order_qty_test {

using namespace whatiftest;
using Limits = TmdlPositions::TFullCoveredLimits;
using Params = TmdlPositions::TFullCoveredParams;
using risk::MAX_QTY;
using risk::TRMOrder;
using table::TFixed;

TEST(FullCoveredClamp, EachLimitByItsSideAndLegs) {
  // Lots of 10 units at 100 a unit; the calculator allowed 100 lots.
  struct Case {
    const char* name;
    bool twoLeg, known;
    char side;
    double factor;
    bool limit2Set, limit3Set, p2Set1, p3Set1, p3Set2;
    double p2Date1, p3Date1, p3Date2;
    int64_t expect;
  };
  const Case cases[] = {
      {"repo buy: units of the first date", true, true, 'B', 0.01, true, false, true, false, false, 55, 0, 0, 5},
      {"repo buy: money of the second date per factor", true, true, 'B', 0.01, false, true, false, false, true, 0, 0,
       30, 3},
      {"repo buy: no factor, no money limit", true, true, 'B', 0, false, true, false, false, true, 0, 0, 30, 100},
      {"repo buy: no limit set", true, true, 'B', 0.01, false, false, true, true, true, 1, 1, 1, 100},
      {"repo sell: the smaller of both dates", true, true, 'S', -0.01, false, true, false, true, true, 0, 2500, 10,
       1},
      {"repo sell: a positive factor leaves the first date", true, true, 'S', 0.01, false, true, false, true, true, 0,
       2500, 10, 2},
      {"repo sell: without the money limit", true, true, 'S', -0.01, true, false, true, true, true, 1, 1, 1, 100},
      {"buy: negative money gives 0", false, true, 'B', 0, false, true, false, true, false, 0, -500, 0, 0},
      {"buy: money of the first date", false, true, 'B', 0, false, true, false, true, false, 0, 4200, 0, 4},
      {"buy: money not found", false, true, 'B', 0, false, true, false, false, false, 0, 4200, 0, 100},
      {"sell: units of the first date", false, true, 'S', 0, true, false, true, false, false, 75, 0, 0, 7},
      {"sell: units not found", false, true, 'S', 0, true, false, false, false, false, 75, 0, 0, 100},
      {"an unknown first leg is not clamped", false, false, 'B', 0, true, true, true, true, true, 1, 1, 1, 100},
  };
  for (const Case& c : cases) {
    TFullCoveredOrder order{c.twoLeg, c.known, QChar(c.side), 100, c.factor, TFixed::Create(int64_t(10))};
    Limits limits;
    limits.Limit2Set = c.limit2Set;
    limits.Limit3Set = c.limit3Set;
    Params params;
    params.Param2Set1 = c.p2Set1;
    params.Param2Date1 = c.p2Date1;
    params.Param3Set1 = c.p3Set1;
    params.Param3Date1 = c.p3Date1;
    params.Param3Set2 = c.p3Set2;
    params.Param3Date2 = c.p3Date2;
    EXPECT_EQ(ClampToFullCovered(100, order, limits, params), c.expect) << c.name;
  }
}

TEST(LotsOfMoney, TruncatedToTheLotsDecimalsAndArithmeticErrorsRaise) {
  EXPECT_EQ(LotsOfMoney(999.99, 10, TFixed::Create(int64_t(10))), 9);
  EXPECT_EQ(LotsOfMoney(-999.99, 10, TFixed::Create(int64_t(10))), -9);
  // A lot of 0.5 units keeps one decimal of the units: 10.9 units are 21 lots.
  EXPECT_EQ(LotsOfMoney(109.99, 10, TFixed::Create(5, 1)), 21);
  EXPECT_EQ(LotsOfUnits(75, TFixed::Create(int64_t(10))), 7);
  EXPECT_THROW(LotsOfMoney(100, 0, TFixed::Create(int64_t(1))), rtl::EZeroDivide);
  EXPECT_THROW(LotsOfMoney(1e30, 1, TFixed::Create(int64_t(1))), rtl::EIntError);
  EXPECT_EQ(ValueOfLots(3, LotValue(TFixed::Create(int64_t(10)), 100.005)), 3000.15);
}

// What one task dialog showed: its texts and its memo.
struct Shown {
  int count = 0;
  QString message, explanation, memo;
  bool memoReadOnly = false;
};

// Answers the next dialog with Close and keeps its texts; with a file name
// the dialog's picture is kept under that name when screenshots are asked for.
class DialogWatch {
public:
  explicit DialogWatch(const char* Screenshot = nullptr) {
    WhenModal([shown = shown, Screenshot](QWidget* Dialog) {
      if (Screenshot) SaveScreenshot(Dialog, QString::fromLatin1(Screenshot));
      ++shown->count;
      if (auto* d = qobject_cast<forms::TTaskDialog*>(Dialog)) {
        shown->message = d->MainInstruction()->toPlainText();
        shown->explanation = d->ContentText()->toPlainText();
        for (QTextEdit* edit : d->findChildren<QTextEdit*>())
          if (edit != d->MainInstruction() && edit != d->ContentText()) {
            shown->memo = edit->toPlainText();
            shown->memoReadOnly = edit->isReadOnly();
          }
      }
      Dialog->close();
    });
  }
  std::shared_ptr<Shown> shown = std::make_shared<Shown>();
};

class MaxOrderQty : public WhatIfSession {
protected:
  // An order of SIMA on the main board for the first firm's account.
  std::unique_ptr<TRMOrder> Order(const char* BankAcc, const char* Account, char Side, const char* SettleCode,
                                  double Price = 100) {
    auto order = std::make_unique<TRMOrder>(false, Row("SECURITIES", {"SMST", "SIMA"}));
    order->FirmID = S(kFirm);
    order->BankAccID = S(BankAcc);
    order->Account = S(Account);
    order->BuySell = QChar(Side);
    order->SetSettleCode(S(SettleCode));
    order->SetSettleDate1(Today());
    order->Price = Price;
    order->Qty = 3;
    return order;
  }
  bool MaxQty(TRMOrder* Order, int64_t& Qty, double& Value) {
    Qty = -1;
    Value = -1;
    const bool result = module->CalculateMaxOrderQty(nullptr, Order, Qty, Value);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor is restored";
    return result;
  }
};

TEST_F(MaxOrderQty, AnInvalidOrderShowsTheLackOfDataWithItsReason) {
  const struct {
    const char* name;
    const char *account, *code;
    char side;
    bool security;
  } cases[] = {
      {"no trading account", "", "T0", 'B', true},
      {"no security", "SIMTAWI30001", "T0", 'B', false},
      {"side X", "SIMTAWI30001", "T0", 'X', true},
      {"no settlement code", "SIMTAWI30001", "", 'S', true},
  };
  bool first = true;
  for (const auto& c : cases) {
    auto order = c.security ? Order(kPool, c.account, c.side, c.code)
                            : std::make_unique<TRMOrder>(false, nullptr, TFixed::Create(int64_t(1)));
    if (!c.security) {
      order->Account = S(c.account);
      order->BuySell = QChar(c.side);
      order->SetSettleCode(S(c.code));
    }
    DialogWatch watch(first ? "max_qty_lack_of_data.png" : nullptr);
    first = false;
    int64_t qty;
    double value;
    EXPECT_FALSE(MaxQty(order.get(), qty, value)) << c.name;
    EXPECT_EQ(qty, 0) << c.name;
    EXPECT_EQ(value, 0) << c.name;
    EXPECT_EQ(watch.shown->count, 1) << c.name;
    EXPECT_EQ(watch.shown->message, S("Could not perform calculations")) << c.name;
    EXPECT_EQ(watch.shown->explanation,
              S("Data needed to perform the requested calculations not loaded from the trading system yet. Try "
                "again later."))
        << c.name;
    EXPECT_EQ(watch.shown->memo, S("TrdAccRow=nil or SecRow=nil or invalid BuySell/SettleCode")) << c.name;
    EXPECT_TRUE(watch.shown->memoReadOnly);
  }
}

TEST_F(MaxOrderQty, TheT0CapByMoneyOrByTheHolding) {
  // Money: planned 90000 less the limit 1000, or the settled 95000 where
  // larger, at 100 a unit: 950 units, 95 lots of 10. Holding: planned 200
  // less 20 for sale, 18 lots.
  const struct {
    const char* account;
    bool controlMoney;
    double price;
    int64_t expect;
  } cases[] = {
      {"SIMTAWI30001", true, 100, 95},
      {"SIMTAWI30001", true, 99.99, 95},
      {"SIMTAWI3000U", false, 100, 18},
      {"SIMTAWI30001", false, 100, 0},
  };
  for (const auto& c : cases) {
    auto order = Order(kPool, c.account, 'B', "T0");
    EXPECT_EQ(module->GetQtyLimitT0(order.get(), c.price, c.controlMoney), c.expect) << c.account << c.controlMoney;
  }
  TRMOrder none(false, nullptr, TFixed::Create(int64_t(1)));
  EXPECT_EQ(module->GetQtyLimitT0(&none, 100, true), 0);
  auto noMoney = Order("SIMBANK001", "SIMTA0000001", 'B', "T0");
  EXPECT_EQ(LackOfData([&] { module->GetQtyLimitT0(noMoney.get(), 100, true); }),
            S("Position not found (firm=MC0001000000, bankacc=SIMBANK001, tag=MSUR, curr=SUR)"));
}

TEST_F(MaxOrderQty, ACentralCodeWithAKnownFirstLegIsNotCapped) {
  int64_t central = 0, capped = 0;
  double value = 0;
  auto y0 = Order(kPool, "SIMTAWI30001", 'B', "Y0");
  ASSERT_TRUE(MaxQty(y0.get(), central, value));
  auto t0 = Order(kPool, "SIMTAWI30001", 'B', "T0");
  ASSERT_TRUE(MaxQty(t0.get(), capped, value));
  EXPECT_GT(central, 95);
  EXPECT_EQ(capped, 95);
  EXPECT_EQ(value, 95 * 1000.0);
}

TEST_F(MaxOrderQty, AMarginCallThatThisOrderCannotCloseFindsNoQuantity) {
  // Active orders keep the planned limit apart from the current one: the
  // probe never runs. The other account is short of SIMA: one more lot sold
  // lowers its limit, and the probe's one lot stays on the order.
  const struct {
    const char *name, *bankAcc, *account, *explanation;
    int64_t qtyAfter;
  } cases[] = {
      {"active orders", kMarginCallActive, "SIMTAWI20001", "All of your active orders should be withdrawn.", 3},
      {"wrong direction", kMarginCall, "SIMTAWI10001",
       "A close position order should have an opposite direction. If you see this message for both buy and sell "
       "orders choose another security which has open position.",
       1},
  };
  for (const auto& c : cases) {
    auto order = Order(c.bankAcc, c.account, 'S', "Y0");
    DialogWatch watch;
    int64_t qty;
    double value;
    EXPECT_FALSE(MaxQty(order.get(), qty, value)) << c.name;
    EXPECT_EQ(qty, 0) << c.name;
    EXPECT_EQ(value, 0) << c.name;
    EXPECT_EQ(watch.shown->message, S("You have a margin call pending")) << c.name;
    EXPECT_EQ(watch.shown->explanation, S(c.explanation)) << c.name;
    EXPECT_EQ(order->Qty, c.qtyAfter) << c.name;
  }
}

TEST_F(MaxOrderQty, AMarginCallCloseOrderTellsItsQuantityValueAndLimit) {
  // The account's calculator stands at -1000 and no purchase raises it: the
  // close position is 0 lots at that limit. Against a threshold above it the
  // order cannot close the call (limit, lots, value); with the planned limit
  // below a threshold under -1000 it closes it (lots, value, limit).
  const struct {
    double planned, threshold;
    const char* explanation;
  } cases[] = {
      {-1000, 0,
       "A close position order at the specified price increases the Unified limit to -1,000.00 %1 with 0 lots "
       "(REPO value 0.00 %1). To fully close a margin call try increase the price for sell order or decrease the "
       "price for buy order."},
      {-2000, -1500,
       "A close position order at the specified price fully closes a margin call at 0 lots (REPO value 0.00 %1). "
       "The Unified limit value will be -1,000.00 %1"},
  };
  table::TVyxRecord* utsl = Row("POSITIONS", {kFirm, "SUR", "UTSL", kMarginCall});
  ASSERT_NE(utsl, nullptr);
  for (const auto& c : cases) {
    utsl->Edit();
    utsl->SetDataN(S("LIMIT1"), c.threshold);
    utsl->SetDataN(S("CURRENTPOS"), c.planned);
    utsl->SetDataN(S("PLANNEDPOS"), c.planned);
    utsl->Post();
    auto order = Order(kMarginCall, "SIMTAWI10001", 'B', "Y0");
    DialogWatch watch(c.threshold == 0 ? "max_qty_margin_call.png" : nullptr);
    int64_t qty;
    double value;
    ASSERT_TRUE(MaxQty(order.get(), qty, value)) << c.threshold;
    EXPECT_EQ(qty, 0) << c.threshold;
    EXPECT_EQ(value, 0) << c.threshold;
    EXPECT_EQ(watch.shown->message, S("You have a margin call pending"));
    const QString currency = watch.shown->explanation.contains(S("rub.")) ? S("rub.") : S("${curr_sname}");
    EXPECT_EQ(watch.shown->explanation.toStdString(), S(c.explanation).arg(currency).toStdString());
  }
}

TEST_F(MaxOrderQty, AFullCoveredBuyWithoutMoneyIsZero) {
  auto order = Order(kFullCovered, "SIMTAWI40001", 'B', "Y0");
  int64_t qty;
  double value;
  EXPECT_TRUE(MaxQty(order.get(), qty, value));
  EXPECT_EQ(qty, 0);
  EXPECT_EQ(value, 0);
}

TEST_F(MaxOrderQty, AnArithmeticErrorIsToldAsAnOverflowNotAsNoLimit) {
  // At price 0 the T0 cap divides the account's money by a unit value of 0.
  auto order = Order(kPool, "SIMTAWI30001", 'B', "T0", 0);
  DialogWatch watch;
  int64_t qty;
  double value;
  EXPECT_FALSE(MaxQty(order.get(), qty, value));
  EXPECT_EQ(qty, 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(watch.shown->count, 1);
  EXPECT_EQ(watch.shown->message, S("overflow"));
}

TEST_F(MaxOrderQty, TheSingleLimitBeforeAndAfterTheOrder) {
  auto order = Order(kPool, "SIMTAWI30001", 'B', "Y0");
  double current = 0, planned = 0;
  bool commission = true;
  ASSERT_TRUE(module->CalculateOrderSingleLimit(nullptr, order.get(), current, planned, commission));
  EXPECT_LT(planned, current) << "a purchase costs the risk of its security";
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  auto unknown = Order("SIMNOBANK", "SIMTAWI30001", 'B', "Y0");
  DialogWatch watch;
  EXPECT_FALSE(module->CalculateOrderSingleLimit(nullptr, unknown.get(), current, planned, commission));
  EXPECT_EQ(watch.shown->memo, S("BankAccId SIMNOBANK not found"));
}

// Every table load of the calculation, by name, through the facade the
// unified-limit queries use.
class LoggingFacade : public marketdata::IIvraFacade {
public:
  explicit LoggingFacade(marketdata::IIvraFacade* aInner) : inner(aInner) {}
  intptr_t LoadTable(const QString& TableName, const table::TVyxParams* Params, bool CompleteLoad,
                     marketdata::TZarelJobDoneEvent Done, marketdata::TTableLoadType LoadType,
                     intptr_t UserRef) override {
    asked << TableName;
    return inner->LoadTable(TableName, Params, CompleteLoad, std::move(Done), LoadType, UserRef);
  }
  bool LoadTableFromCache(table::TVyxTable* Table) override { return inner->LoadTableFromCache(Table); }
  void ClearTableForParams(table::TVyxTable* Table, const table::TVyxParams* Params) override {
    inner->ClearTableForParams(Table, Params);
  }
  marketdata::TZarelClientState State() const override { return inner->State(); }
  rtl::TDateTime SystemDateTime() const override { return inner->SystemDateTime(); }
  rtl::TDateTime TradeSessionDate() const override { return inner->TradeSessionDate(); }
  void ShowBusyCursor(bool Busy) override { inner->ShowBusyCursor(Busy); }
  marketdata::TZarelIface* Market() const override { return inner->Market(); }

  marketdata::IIvraFacade* inner;
  QStringList asked;
};

class LoggingHost : public risk::TFacadeSessionHost {
public:
  explicit LoggingHost(LoggingFacade* aFacade) : facade(aFacade) { risk::SetRMSessionHost(this); }
  ~LoggingHost() override { risk::SetRMSessionHost(nullptr); }
  marketdata::IIvraFacade* Facade() override { return facade; }
  LoggingFacade* facade;
};

TEST_F(MaxOrderQty, RepoParametersAreAskedOnlyForATermBenchmarkAndTheCalendarNever) {
  LoggingFacade facade(marketdata::IvraFacade());
  LoggingHost host(&facade);
  AddActiveOrder(970101, 1);
  AddActiveOrder(970102, 1, "SIMR");  // overnight
  int64_t qty;
  double value;
  auto order = Order(kPool, "SIMTAWI30001", 'B', "Y0");
  ASSERT_TRUE(MaxQty(order.get(), qty, value));
  EXPECT_FALSE(facade.asked.contains(S("REPOORDER_PARAMS"))) << facade.asked.join(u',').toStdString();
  EXPECT_FALSE(facade.asked.contains(S("SEC_CALENDAR")));

  AddActiveOrder(970103, 1, "SIMF");  // fixed at points of the term
  facade.asked.clear();
  ASSERT_TRUE(MaxQty(order.get(), qty, value));
  EXPECT_EQ(facade.asked.count(S("REPOORDER_PARAMS")), 1) << facade.asked.join(u',').toStdString();
  EXPECT_FALSE(facade.asked.contains(S("SEC_CALENDAR")));
}

}  // namespace max_order_qty_test
}  // namespace edition
