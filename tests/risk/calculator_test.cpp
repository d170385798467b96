// The calculator around the scenario engine: operations and transactions,
// extra effects, the answer of Calculate (provision, the clearing member's
// provided collateral, the half-up rounding) and loading a wealth.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "foundation/text/sorted_string_list.h"
#include "risk/wealth.h"
#include "vyx_test.h"

namespace risk {
namespace {

using namespace engine_test;

// AddCollateral and AlterPosition take no payment, money or options, so those fields must come out
// as RUB, 0 and centrally cleared. RegisterOrder passes on what it is given, and its empty option
// set leaves the order uncleared. A dated alteration is a trade to the calculator, hence
// cmRegisterTrade with shift 3 and the signed units -7.
TEST(RiskOperations, BuildersFillEveryField) {
  struct Case {
    TRMOperation op;
    TRMCommand command;
    bool cleared;
    const char* payment;
    int shift;
    QChar posType;
    double units, money;
  };
  TRMOperation collateral, dated, order;
  collateral.AddCollateral("A1", "SEC", 5);
  dated.AlterPosition("A1", "SEC", 3, u'P', -7);
  order.RegisterOrder("A1", {}, "SEC", "USD", 2, u'T', 10, -900);
  const Case cases[] = {
      {collateral, cmAddCollateral, true, "RUB", 0, u'D', 5, 0},
      {dated, cmRegisterTrade, true, "RUB", 3, u'P', -7, 0},
      {order, cmRegisterOrder, false, "USD", 2, u'T', 10, -900},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.op.Command, c.command);
    EXPECT_EQ(c.op.Options.Contains(opCentralClearing), c.cleared);
    EXPECT_EQ(c.op.Account, "A1");
    EXPECT_EQ(c.op.Subject, "SEC");
    EXPECT_EQ(c.op.Payment, c.payment);
    EXPECT_EQ(c.op.Shift, c.shift);
    EXPECT_EQ(c.op.PosType, c.posType);
    EXPECT_EQ(c.op.Units, c.units);
    EXPECT_EQ(c.op.Money, c.money);
  }
  // The ordinals are what operations are stored and compared by.
  EXPECT_EQ((std::vector<int>{cmAddCollateral, cmRegisterOrder, cmWithdrawOrder, cmRegisterTrade, cmWithdrawTrade}),
            (std::vector<int>{0, 1, 2, 3, 4}));
}

// Add returns the index of the stored operation. Changing op after the first Add and still finding
// D at index 0 shows that the transaction holds its own copy, so one operation can serve as a
// template for several.
TEST(RiskOperations, TransactionStoresANullPositionTypeAsD) {
  TRMTransaction t;
  TRMOperation op = Order("A1", {}, "SEC", "RUB", 1, 1, -100, QChar());
  EXPECT_EQ(t.Add(op), 0);
  op.PosType = u'G';
  EXPECT_EQ(t.Add(op), 1);
  EXPECT_EQ(t[0].PosType, u'D');
  EXPECT_EQ(t[1].PosType, u'G');
  EXPECT_TRUE(op.PosType == u'G');
}

// Effects are keyed by name and repeated names add up: the two X entries become one of 20, which
// with 5 for A makes 25. A zero effect must not leave an entry, otherwise the list would have
// three items.
TEST(RiskCalculator, ExtraEffectsInNameOrderJoinTheTotal) {
  TRMDomain domain;
  TRMCalculator calc(&domain, "F1", "B1");
  EXPECT_EQ(calc.Calculate(), 0);  // a fresh calculator
  calc.AddExtraEffect("X", 10);
  calc.AddExtraEffect("X", 10);
  calc.AddExtraEffect("A", 5);
  calc.AddExtraEffect("M", 0);  // nothing for 0
  ASSERT_EQ(calc.ExtraEffects().size(), 2u);
  EXPECT_EQ(calc.ExtraEffects()[0].Name, "A");
  EXPECT_EQ(calc.ExtraEffects()[0].Value, 5);
  EXPECT_EQ(calc.ExtraEffects()[1].Name, "X");
  EXPECT_EQ(calc.ExtraEffects()[1].Value, 20);
  EXPECT_EQ(calc.ComputedUTSL(), 25);
  EXPECT_EQ(calc.Calculate(), 25);
}

// A negative total is covered by the smaller of its amount rounded up and the provided collateral
// cut to whole units. For -1234.4 that is min(1235, 1000), giving -234.4. In provision mode the
// encumbrance goes in first: -1000 + 300 = -700, then 200 of the 200.5 gives -500.
TEST(RiskCalculator, CalculateAddsProvisionAndCoverThenRoundsHalfUp) {
  struct Case {
    double total, gcpr;
    TRMCalculationMode mode;
    double encumbrance, expect;
  };
  // The 1.005 row needs care with doubles: 1.005 * 100 falls just under 100.5, so adding a half
  // and taking the floor would give 1.00 instead of 1.01.
  const Case cases[] = {
      {-1234.4, 1000.9, rcmNormal, 0, -234.4},  // covers min(1235, 1000)
      {-500.2, 1000.9, rcmNormal, 0, 0.8},      // covers min(501, 1000)
      {-100, 0, rcmNormal, 0, -100},            // nothing provided
      {250, 1000, rcmNormal, 0, 250},           // nothing to cover
      {-1000, 0, rcmNormal, 300, -1000},        // the encumbrance only counts for provision
      {-1000, 0, rcmProvision, 300, -700},
      {-1000, 200.5, rcmProvision, 300, -500},  // cover taken after the encumbrance
      {1.005, 0, rcmNormal, 0, 1.01},
      {-1.005, 0, rcmNormal, 0, -1.0},          // halves go toward plus infinity
      {-0.004, 0, rcmNormal, 0, 0},
  };
  for (const Case& c : cases) {
    TRMDomain domain;
    TRMCalculator calc(&domain, "F1", "B1");
    // The total is set directly, with no accounts or positions, so the answer depends on the
    // closing arithmetic alone.
    calc.UpdateComputedUL(c.total);
    calc.ProvidedGCPR = c.gcpr;
    calc.CalculationMode = c.mode;
    EXPECT_EQ(calc.AddEncumbrance(c.encumbrance), c.encumbrance);
    // Exact comparison works because the result is rounded to two decimals. Before that, -500.2 +
    // 501 is not the double nearest to 0.8.
    EXPECT_EQ(calc.Calculate(true), c.expect) << c.total << " " << c.gcpr;
    // Everything is as it was.
    EXPECT_EQ(calc.ComputedUTSL(), c.total);
    EXPECT_EQ(calc.Encumbrance(), c.encumbrance);
    EXPECT_EQ(calc.Calculate(), c.expect);
  }
}

// The first order is valid and the second names an asset the domain lacks. The exception must
// reach the caller, yet the closing work of the transaction has to run as well, or its running
// figures would leak into the next transaction.
TEST(RiskCalculator, ARaisingOperationStillFinishesTheTransaction) {
  TRMDomain domain;
  AddBasicAssets(domain);
  TRMCalculator calc(&domain, "F1", "B1");
  TRMTransaction t;
  t.Add(Order("A1", {opCentralClearing}, "SEC", "RUB", 1, 10, -1000));
  t.Add(Order("A1", {opCentralClearing}, "NOPE", "RUB", 1, 10, -1000));
  EXPECT_THROW(calc.HandleTransaction(t), ELackOfData);
  EXPECT_EQ(calc.InvolvedCount(), 0);
  EXPECT_EQ(calc.Estimation().RunningAmount, 0);
  EXPECT_EQ(calc.Estimation().RunningEffect, 0);
  // The operation before the failing one stays applied.
  const TRMPosition* sec = PositionOf(calc, "A1", "SEC");
  EXPECT_EQ(sec->State(sbsBuy).TotalUnits.Positive, 10);
  EXPECT_EQ(sec->RunningNetto(), 0);
  // Duplicates are accepted in this list, so the count of 2 also proves that no account is
  // reported twice. DEFAULT appears although both orders name only A1.
  foundation::TSortedStringList accounts(rtl::dupAccept);
  calc.ListAccounts(accounts);
  ASSERT_EQ(accounts.Count(), 2);
  EXPECT_EQ(accounts[0], "A1");
  EXPECT_EQ(accounts[1], "DEFAULT");
}

// Two entries of 50 units, one for today and one two days ahead, let the sums show which of them
// was taken and in what role.
TEST(RiskPopulate, TodaysEntriesAndDatesFollowTheParameters) {
  TRMDomain domain;
  AddBasicAssets(domain);
  TRMWealth wealth(nullptr, "F1", "B1");
  wealth.AlterCurrent("A1", "SEC", 0, 50, u'D');
  wealth.AlterCurrent("A1", "SEC", 2, 50, u'D');
  struct Case {
    TRMHandlingParams params;
    double collateral, units;
  };
  // The last row fixes the precedence: the date limit is applied before the conversion, so today's
  // 50 units are dropped and do not turn up as collateral.
  const Case cases[] = {
      {{}, 0, 100},                                       // both dated trades
      {{.MakeT0Collateral = true}, 50, 50},               // today's as collateral
      {{.DealsSinceDate = 1}, 0, 50},                     // today's skipped
      {{.MakeT0Collateral = true, .DealsSinceDate = 1}, 0, 50},
  };
  for (const Case& c : cases) {
    TRMCalculator calc(&domain, "F1", "B1");
    calc.Populate(&wealth, &c.params);
    EXPECT_EQ(calc.Wealth(), &wealth);
    EXPECT_EQ(calc.Params().MakeT0Collateral, c.params.MakeT0Collateral);
    const TRMPosition* sec = PositionOf(calc, "A1", "SEC");
    ASSERT_NE(sec, nullptr);
    EXPECT_EQ(sec->GetCollateral(), c.collateral) << c.params.MakeT0Collateral << c.params.DealsSinceDate;
    EXPECT_EQ(sec->State(0).TotalUnits.Total(), c.units) << c.params.MakeT0Collateral << c.params.DealsSinceDate;
    // Units of type D count in both scenario states, so the second state must show the same total
    // as the first.
    EXPECT_EQ(sec->State(1).TotalUnits.Total(), c.units);
  }
}

TEST(RiskPopulate, CollateralOfTheTypesTakenEvenWhenZero) {
  TRMDomain domain;
  AddBasicAssets(domain);
  TRMWealth wealth(nullptr, "F1", "B1");
  // The amounts double from one type to the next, so every combination has its own sum. Of 150 in
  // all, skipping the transfer leaves 130, skipping income 110 and skipping the profile 70.
  wealth.AddDeposit("A1", "USD", 10, 0, TRMWealth::wctRegular);
  wealth.AddDeposit("A1", "USD", 20, 0, TRMWealth::wctTransfer);
  wealth.AddDeposit("A1", "USD", 40, 0, TRMWealth::wctIncome);
  wealth.AddDeposit("A1", "USD", 80, 0, TRMWealth::wctProfile);
  wealth.AddDeposit("A2", "SEC", 0, 5, TRMWealth::wctRegular);  // planned only: 0 deposited
  struct Case {
    TRMHandlingParams params;
    double usd;
  };
  const Case cases[] = {
      {{}, 150},
      {{.SkipRiskTransfer = true}, 130},
      {{.SkipIncomeTransfer = true}, 110},
      {{.SkipProfileTransfer = true}, 70},
      {{.SkipRiskTransfer = true, .SkipIncomeTransfer = true, .SkipProfileTransfer = true}, 10},
  };
  for (const Case& c : cases) {
    TRMCalculator calc(&domain, "F1", "B1");
    calc.Populate(&wealth, &c.params);
    // The money was deposited for A1 but is looked up under DEFAULT, whereas the security below
    // stays with its own account A2.
    EXPECT_EQ(PositionOf(calc, "DEFAULT", "USD")->GetCollateral(), c.usd);
    EXPECT_NE(PositionOf(calc, "A2", "SEC"), nullptr);  // made for a zero amount too
  }
  TRMCalculator ignoring(&domain, "F1", "B1");
  const TRMHandlingParams ignore{.IgnoreCollateral = true};
  ignoring.Populate(&wealth, &ignore);
  // Ignoring collateral means that no position is made at all, which differs from a position
  // holding zero.
  EXPECT_EQ(PositionOf(ignoring, "DEFAULT", "USD"), nullptr);
  // No parameters: the defaults.
  TRMCalculator defaults(&domain, "F1", "B1");
  defaults.Populate(&wealth, nullptr);
  EXPECT_EQ(PositionOf(defaults, "DEFAULT", "USD")->GetCollateral(), 150);
}

// The load is not rolled back on an error: what was added before the unknown code stays in the
// calculator. A caller that catches the exception therefore holds a partly loaded calculator.
TEST(RiskPopulate, AnUnknownAssetStopsTheLoadEvenForZero) {
  TRMDomain domain;
  AddBasicAssets(domain);
  TRMWealth wealth(nullptr, "F1", "B1");
  wealth.AddDeposit("A1", "EUR", 10, 0, TRMWealth::wctRegular);
  wealth.AddDeposit("A1", "NOPE", 0, 1, TRMWealth::wctRegular);
  wealth.AddDeposit("A1", "USD", 10, 0, TRMWealth::wctRegular);
  TRMCalculator calc(&domain, "F1", "B1");
  // The exception is caught by hand because its message is checked too, as it must name the
  // missing asset.
  try {
    calc.Populate(&wealth, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const ELackOfData& e) {
    EXPECT_EQ(e.Message(), "Asset NOPE is not defined");
  }
  // Code order: EUR went in, USD did not.
  EXPECT_EQ(PositionOf(calc, "DEFAULT", "EUR")->GetCollateral(), 10);
  EXPECT_EQ(PositionOf(calc, "DEFAULT", "USD"), nullptr);
  EXPECT_EQ(calc.InvolvedCount(), 0);
}

}  // namespace
}  // namespace risk
