// The CCP REPO figures: which orders are computed at all, what a lack of data
// and other errors do to the caller's retry timer and flag, and the lots a
// value buys.
#include "edition/ccp_repo_params.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <cmath>
#include <limits>

#include "forms/forms_test_helpers.h"
#include "reference_tables.h"
#include "risk/risk_consts.h"
#include "risk/trading/order_handler.h"
#include "rtl/exceptions.h"

namespace edition {
namespace {

// The engine double: records its calls and answers fixed figures, or raises.
struct EngineDouble {
  // Tests compare this counter to tell a refusal made before the engine was asked from one made
  // after it.
  int Calls = 0;
  // The order's quantity at the moment of the call. It starts at -1 so that a seen 0 can't be
  // confused with an engine that was not asked.
  int64_t QtySeen = -1;
  // Both raising choices throw before any figure is written, so the caller's variables keep their
  // starting values unless the calculation itself changes them.
  enum { None, LackOfData, Other } Raise = None;
  double Amount = 5000, Value1 = 5100, Value2 = 5200;
};

class CcpRepoParams : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();  // the retry timer needs the event loop's thread
    fSecs = mdtest::AddTable(fStore.get(), "SECURITIES", {{"SECCODE", table::dtChar, 12}});
    fSecRow = mdtest::AddRow(fSecs, {{"SECCODE", rtl::Variant(QStringLiteral("RU000A0"))}});
    // The provider outlives this call and captures the fixture by pointer, which is why TearDown
    // has to replace it.
    SetAmountAndValueProvider([this](risk::TRMOrder& Order, double& Amount, double& Value1, double& Value2) {
      ++fEngine.Calls;
      fEngine.QtySeen = Order.Qty;
      if (fEngine.Raise == EngineDouble::LackOfData) throw risk::ELackOfData(QStringLiteral("no SECURITIES row"));
      if (fEngine.Raise == EngineDouble::Other) throw rtl::Exception(QStringLiteral("engine broken"));
      Amount = fEngine.Amount;
      Value1 = fEngine.Value1;
      Value2 = fEngine.Value2;
    });
    // Setting the interval leaves the timer stopped, so a test that later finds it active knows
    // the calculation started it. A minute is long enough that it does not fire during a test.
    fTimer.setInterval(60000);
  }
  void TearDown() override { SetAmountAndValueProvider({}); }

  // An order of 10 lots of 1000 with both legs dated.
  risk::TRMOrder Order(table::TFixed LotSize = table::FixedFromInt64(1000)) {
    risk::TRMOrder order(false, fSecRow, LotSize);
    order.SetSettleDate1(46000);
    order.SetSettleDate2(46007);
    // Value keeps its default, so the order carries a quantity alone. A test that wants an order
    // by value must also set Qty to 0, because an order with both is refused.
    order.Qty = 10;
    return order;
  }

  mdtest::Store fStore;
  table::TVyxTable* fSecs = nullptr;
  table::TVyxRecord* fSecRow = nullptr;
  EngineDouble fEngine;
  QTimer fTimer;
};

TEST_F(CcpRepoParams, AnOrderThatFailsAPreconditionComputesNothingAndTouchesNothing) {
  const int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    const char* what;
    int64_t lotValue;
    int16_t lotScale;
    bool secRow;
    double date1, date2;
    int64_t qty;
    double value;
  };
  // Each row spoils one condition of an otherwise computable order. NaN is unequal to zero yet not
  // greater than it, so a check written as Value > 0 would miss it. In the last row kMax / 999
  // times 1000 is about 9.2326e18, above the 64-bit limit of about 9.2234e18.
  const Case cases[] = {
      {"no lot size", 0, 0, true, 46000, 46007, 10, 0},
      {"negative lot size", -1, 0, true, 46000, 46007, 10, 0},
      {"no security row", 1000, 0, false, 46000, 46007, 10, 0},
      {"first leg undated", 1000, 0, true, 0, 46007, 10, 0},
      {"second leg not yet known", 1000, 0, true, 46000, 0, 10, 0},
      {"neither quantity nor value", 1000, 0, true, 46000, 46007, 0, 0},
      {"both quantity and value", 1000, 0, true, 46000, 46007, 10, 5000},
      {"a value that is not a number beside a quantity", 1000, 0, true, 46000, 46007, 10, std::nan("")},
      {"quantity x lot size beyond 64 bits", 1000, 0, true, 46000, 46007, kMax / 999, 0},
  };
  for (const Case& c : cases) {
    risk::TRMOrder order(false, c.secRow ? fSecRow : nullptr, table::MakeFixed(c.lotValue, c.lotScale));
    order.SetSettleDate1(c.date1);
    order.SetSettleDate2(c.date2);
    order.Qty = c.qty;
    order.Value = c.value;
    // The -1 values are marks: an output that still holds -1 afterwards was not written.
    double amount = -1, value1 = -1, value2 = -1;
    bool failed = false;
    // Started beforehand, so the check below shows that a refusal leaves a pending retry running
    // instead of stopping it.
    fTimer.start();
    EXPECT_FALSE(CalculateCcpRepoBenchmark(&order, amount, value1, value2, &fTimer, failed)) << c.what;
    EXPECT_EQ(fEngine.Calls, 0) << c.what;
    EXPECT_EQ(amount, -1) << c.what;
    EXPECT_EQ(value2, -1) << c.what;
    EXPECT_FALSE(failed) << c.what;
    EXPECT_TRUE(fTimer.isActive()) << c.what;
  }
  double amount = 0, value1 = 0, value2 = 0;
  bool failed = false;
  EXPECT_FALSE(CalculateCcpRepoBenchmark(nullptr, amount, value1, value2, &fTimer, failed));
}

TEST_F(CcpRepoParams, AQuantityOrAValueAloneGivesTheEngineFiguresAndStopsTheRetries) {
  // The first pass keeps the quantity of 10, the second swaps it for a value of 7000. Both must
  // give the engine's figures unchanged.
  for (bool byValue : {false, true}) {
    risk::TRMOrder order = Order();
    if (byValue) {
      order.Qty = 0;
      order.Value = 7000;
    }
    double amount = 0, value1 = 0, value2 = 0;
    bool failed = false;
    fTimer.start();
    EXPECT_TRUE(CalculateCcpRepoBenchmark(&order, amount, value1, value2, &fTimer, failed));
    EXPECT_EQ(amount, 5000);
    EXPECT_EQ(value1, 5100);
    EXPECT_EQ(value2, 5200);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(fTimer.isActive());
  }
  // The largest quantity whose amount still fits is computed.
  risk::TRMOrder edge = Order();
  // This is 9223372036854775 lots, or 9223372036854775000 units, just under the limit of
  // 9223372036854775807. One more lot would pass it.
  edge.Qty = std::numeric_limits<int64_t>::max() / 1000;
  double amount = 0, value1 = 0, value2 = 0;
  bool failed = false;
  EXPECT_TRUE(CalculateCcpRepoBenchmark(&edge, amount, value1, value2, &fTimer, failed));
}

TEST_F(CcpRepoParams, ALackOfDataArmsTheRetryTimerAndBlocksEveryLaterCalculation) {
  risk::TRMOrder order = Order();
  double amount = -1, value1 = -1, value2 = -1;
  bool failed = false;
  fEngine.Raise = EngineDouble::LackOfData;
  // The timer has not been started here, so finding it active proves that the failure armed it.
  EXPECT_FALSE(CalculateCcpRepoBenchmark(&order, amount, value1, value2, &fTimer, failed));
  EXPECT_TRUE(failed);
  EXPECT_TRUE(fTimer.isActive());

  // The data arrives, but nothing is computed until the caller clears the flag.
  fEngine.Raise = EngineDouble::None;
  // The set flag is checked before the engine is called: the count stays at 1 although the engine
  // would now answer.
  EXPECT_FALSE(CalculateCcpRepoBenchmark(&order, amount, value1, value2, &fTimer, failed));
  EXPECT_EQ(fEngine.Calls, 1);
  EXPECT_TRUE(fTimer.isActive());
  // The flag belongs to the caller. Resetting it is what lets the next call reach the engine, and
  // that success then stops the timer.
  failed = false;
  EXPECT_TRUE(CalculateCcpRepoBenchmark(&order, amount, value1, value2, &fTimer, failed));
  EXPECT_FALSE(fTimer.isActive());
  EXPECT_EQ(amount, 5000);
}

TEST_F(CcpRepoParams, AnyOtherErrorStopsTheRetriesAndPassesOn) {
  risk::TRMOrder order = Order();
  double amount = 0, value1 = 0, value2 = 0;
  bool failed = false;
  fTimer.start();
  fEngine.Raise = EngineDouble::Other;
  EXPECT_THROW(CalculateCcpRepoBenchmark(&order, amount, value1, value2, &fTimer, failed), rtl::Exception);
  // The flag is set on this path too, so the caller must clear it before another calculation even
  // though the exception has already reached it.
  EXPECT_TRUE(failed);
  EXPECT_FALSE(fTimer.isActive());
}

TEST_F(CcpRepoParams, TheLotsAValueBuysComeFromTheEngineAmountWithTheQuantityCleared) {
  struct Case {
    double amount;
    table::TFixed lot;
    int64_t lots;
  };
  // The result is the engine's amount divided by the lot size and rounded down: 5999.99 / 1000
  // gives 5, 10 / 2.5 gives 4, and 999 / 1000 gives 0.
  const Case cases[] = {
      {5000, table::FixedFromInt64(1000), 5},
      {5999.99, table::FixedFromInt64(1000), 5},  // whole lots only
      {10, table::MakeFixed(25, 1), 4},           // a lot of 2.5
      {999, table::FixedFromInt64(1000), 0},
  };
  for (const Case& c : cases) {
    risk::TRMOrder order = Order(c.lot);
    // 123 would buy no lot of 1000, so a result of 5 can only come from the engine's amount.
    order.Value = 123;
    fEngine.Amount = c.amount;
    EXPECT_EQ(CcpRepoBenchmarkValue(&order), c.lots) << c.amount;
    // The quantity is cleared before the engine is asked, so the engine sees an order by value.
    // The next check shows that the caller's own order stays changed.
    EXPECT_EQ(fEngine.QtySeen, 0);
    EXPECT_EQ(order.Qty, 0);
  }
  // Without a lot size: 0, the quantity left as it was, the engine not asked.
  risk::TRMOrder noLot = Order(table::FixedFromInt64(0));
  // The loop above has already called the engine, so the count is compared with this snapshot and
  // not with zero.
  const int calls = fEngine.Calls;
  EXPECT_EQ(CcpRepoBenchmarkValue(&noLot), 0);
  EXPECT_EQ(noLot.Qty, 10);
  EXPECT_EQ(fEngine.Calls, calls);
  EXPECT_EQ(CcpRepoBenchmarkValue(nullptr), 0);
  // Its errors reach the caller.
  fEngine.Raise = EngineDouble::LackOfData;
  // This function takes no timer or flag, so a lack of data is thrown to the caller instead of
  // being turned into a retry.
  risk::TRMOrder order = Order();
  EXPECT_THROW(CcpRepoBenchmarkValue(&order), risk::ELackOfData);
}

TEST(CcpRepoEngine, WithoutAPositionsModuleTheFiguresLackDataAndTheRetryTimerRuns) {
  // The provider is shared by the whole process, and this test has no fixture to reset it, so it
  // is cleared here first. An otherwise computable order then ends as a lack of data: the flag is
  // set, the timer runs and the amount stays at its mark.
  SetAmountAndValueProvider({});
  mdtest::Store store;
  table::TVyxTable* secs = mdtest::AddTable(store.get(), "SECURITIES", {{"SECCODE", table::dtChar, 12}});
  risk::TRMOrder order(false, mdtest::AddRow(secs, {}), table::FixedFromInt64(1000));
  order.SetSettleDate1(46000);
  order.SetSettleDate2(46007);
  order.Qty = 3;
  double amount = -1, value1 = -1, value2 = -1;
  bool failed = false;
  QTimer retry;
  retry.setInterval(1000);
  EXPECT_FALSE(CalculateCcpRepoBenchmark(&order, amount, value1, value2, &retry, failed));
  EXPECT_TRUE(failed);
  EXPECT_TRUE(retry.isActive());
  EXPECT_EQ(amount, -1);
}

}  // namespace
}  // namespace edition
