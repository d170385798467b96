// The positions module's amounts of a what-if order: the amount in units of
// the security and the values of both legs, from whichever of quantity and
// value the trader entered; the benchmark's rate and rate points and the
// dates and values of an open-date REPO, which the trading system answers
// through its synchronous requests.
#include "edition/order_amounts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "connection/session/facade.h"
#include "edition/positions_module.h"
#include "edition/repo_baskets.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/accessors.h"
#include "risk/numeric_functions.h"
#include "risk/risk_consts.h"
#include "risk/trading/order_handler.h"
#include "risk/trading/sync_queries.h"
#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace edition {

// ---- the arithmetic ----

double ImpliedDiscount(double Value, double CollateralValue, int Precision) {
  // The share keeps Precision + 2 places because the later × 100 shifts two of them, leaving the
  // percentage with Precision places. With Value 2, CollateralValue 3 and Precision 2, the share
  // is 0.6667 and the discount 33.33.
  const double share = risk::DivideRounded(Precision + 2, table::drHalfDown, Value, CollateralValue);
  return (1 - share) * 100;
}

double LotsForValue(double Value, double LotValue, bool RoundUp) {
  // A zero LotValue is let through on purpose: floating-point division then gives infinity or NaN,
  // and the finiteness check below turns either into 0 lots.
  const double lots = Value / LotValue;
  // No price to size the lots by: no lots rather than an infinite amount.
  if (!std::isfinite(lots)) return 0;
  // Value 1050 at 100 a lot is 10.5 lots, giving 11 when rounding up and 10 otherwise.
  return risk::RoundDecimal(0, RoundUp ? table::drRndUp : table::drRndDown, lots);
}

double LegValue(double Amount, double UnitValue) { return risk::MultiplyRounded(2, Amount, UnitValue); }

double RepoSecondLegValue(double Value1, double Rate, double YearFraction) {
  // The growth factor stays unrounded and the product alone is rounded, so no cents are lost on
  // large values: 1,000,000 at 10 percent over 0.1 of a year is 1,000,000 × 1.01 = 1,010,000.00.
  return risk::MultiplyRounded(2, Value1, Rate / 100 * YearFraction + 1);
}

double WholeAwayFromZero(double X) { return risk::RoundDecimal(0, table::drRndUp, X); }

namespace {

using risk::TCommissionManager;
using risk::TRMOrder;
using table::TVyxColumn;
using table::TVyxRecord;

// Null stands for a null row, a row outside any table or a column that is not found, so callers
// can probe for optional columns; SecText turns that null into an empty string.
TVyxColumn* SecColumn(TVyxRecord* Row, const char* Name) {
  return Row && Row->Table() ? Row->Table()->Columns()->Find(QString::fromLatin1(Name)) : nullptr;
}

QString SecText(TVyxRecord* Row, const char* Name) {
  TVyxColumn* column = SecColumn(Row, Name);
  return column ? table::AsString(Row, column) : QString();
}

// For these two kinds of REPO the trader's value is binding: the amount sized from it is rounded
// up to cover it, and Value1 repeats it unchanged.
bool RepoValueIsEntered(TCommissionManager::TCcpRepoFlag Flag) {
  return Flag == TCommissionManager::rfExtRepo || Flag == TCommissionManager::rfBktRepo;
}

}  // namespace

// ---- GetAmountAndValue ----

void TmdlPositions::ComputeAmountAndValue(TRMOrder* Order, double& Amount, double& Value1, double& Value2) {
  VYX_ASSERT(Order && Order->SecRow(), "An order without its security has no amounts");
  TVyxRecord* secRow = Order->SecRow();
  // A negative SettleDays2 marks an order with one leg; 0 already counts as a second leg.
  const bool twoLeg = Order->SettleDays2() >= 0;
  const bool noAmount = Order->Options.Contains(TRMOrder::rmoNoAmount);
  const int days1 = Order->SettleDays1();

  // 1. Unit value P and discount D.
  double P = 0, D = 0;
  // With rmoNoAmount P stays 0, which does no harm because steps 2 and 3 then take the order's own
  // amount and value without using it.
  if (twoLeg && !noAmount) {
    if (Order->Value != 0 && Order->Qty != 0) {
      // With both quantity and value entered, the discount is a result and Order->Discount is
      // ignored. X is the collateral at zero discount: if X is 1,000,000 and the value 900,000, D
      // becomes 10.
      const double X = Order->Amount() * GetRepoUnitValue(Order->RepoFlag, secRow, days1, 0, Order->Amount());
      D = ImpliedDiscount(Order->Value, X, Order->Precision());
      if (Order->RepoFlag == TCommissionManager::rfCcpRepo && fSecurities)
        D = fSecurities->RoundToMinStep(secRow, D, true, marketdata::TSecuritiesTable::roundNearest);
    } else {
      D = Order->Discount;
    }
    // When the quantity is still to be found, this unit value is provisional: it sizes the lots in
    // step 2 and is then taken again for the resulting amount.
    P = GetRepoUnitValue(Order->RepoFlag, secRow, days1, D, Order->Amount());
  }

  // 2. Amount.
  if (Order->Qty != 0 || noAmount) {
    Amount = Order->Amount();
  } else {
    // A one-leg order needs P just to size its lots; its value in step 3 comes from the session's
    // security arithmetic instead.
    if (!twoLeg) P = GetUnitValue(secRow, days1, Order->Price, 0, Order->Amount());
    const double lotSize = Order->LotSize().ToDouble();
    const bool roundUp = RepoValueIsEntered(Order->RepoFlag) || Order->Options.Contains(TRMOrder::rmoRoundUpQty);
    // The amount is a whole number of lots. A value of 10,500 at P 10 and lots of 100 is 10.5
    // lots, so the amount is 1,000, or 1,100 when rounding up. A zero P or lot size gives an
    // amount of 0.
    Amount = LotsForValue(Order->Value, P * lotSize, roundUp) * lotSize;
    // The unit value is asked for with the amount as an argument, so it is taken again now that
    // the amount is known; D stays as it was.
    if (twoLeg) P = GetRepoUnitValue(Order->RepoFlag, secRow, days1, D, Amount);
  }

  // 3. Value1.
  if (noAmount || (Order->Value != 0 && (RepoValueIsEntered(Order->RepoFlag) ||
                                         Order->Options.Contains(TRMOrder::rmoNoModifyValue)))) {
    // The entered value stands even where whole lots do not match it exactly; in the other
    // branches Value1 is recomputed from the amount and may differ from what was typed.
    Value1 = Order->Value;
  } else if (!twoLeg) {
    marketdata::TZarelIface* market = IvraManager() ? IvraManager()->Market() : nullptr;
    VYX_ASSERT(market && market->SecurityArithmetic(), "The positions module has no session");
    const double lotSize = Order->LotSize().ToDouble();
    // Rounding to the nearest integer undoes the multiplication by the lot size without losing a
    // lot to a binary fraction such as 9.9999999. A zero lot size counts as 0 lots.
    const auto lots = static_cast<int64_t>(std::llround(lotSize != 0 ? Amount / lotSize : 0.0));
    Value1 = market->SecurityArithmetic()->QuantityToValue(secRow, lots, Order->Price, Order->SettleCode(),
                                                           marketdata::vcrIncludePrice, 0);
  } else {
    Value1 = LegValue(Amount, P);
  }

  // 4. Value2.
  if (!twoLeg) {
    Value2 = 0;
    return;
  }
  const bool hasBenchmark = !Order->Benchmark.isEmpty();
  double R = Order->RepoRate;
  if (hasBenchmark) {
    // With a benchmark RepoRate acts as a spread: 0.5 over a benchmark value of 7.25 gives 7.75.
    // GetBenchmarkValue answers zero when it has no rate, which leaves the spread alone.
    R = Order->RepoRate + GetBenchmarkValue(Order->RepoFlag, Order->Benchmark, Order->SettleDate2()).ToDouble();
    // The floor of 0.01 keeps the growth factor above 1 for these securities over a positive term,
    // so the second leg does not fall to or below the first.
    if (R <= 0 && SecColumn(secRow, "SECTYPE") && SecText(secRow, "SECTYPE") == QStringLiteral("U")) R = 0.01;
  }
  // The sources go by precedence: a prepared open-date value, then the benchmark's first point,
  // then the first payment point, and the formula last. R matters to the formula alone.
  if (Order->Options.Contains(TRMOrder::rmoOpenDateRepo) && Order->OpenRepo2Value != 0) {
    Value2 = Order->OpenRepo2Value;
  } else if (hasBenchmark && !Order->BenchmarkOvernight && !Order->BenchmarkPoints.empty()) {
    Value2 = Order->BenchmarkPoints.front().Value2;
  } else if (Order->PercentPeriod >= 1 && !Order->PaymentPoints.empty()) {
    Value2 = Order->PaymentPoints.front().Value2;
  } else {
    connection::TIvraManager* manager = IvraManager();
    VYX_ASSERT(manager, "The positions module has no session");
    const rtl::TDateTime T = manager->TradeSessionDate();
    // Both day counts run from the trade session's date and are held at 0 or more, so neither leg
    // starts before the session. Days 2 and 9 accrue from T + 2 to T + 9.
    Value2 = RepoSecondLegValue(
        Value1, R, YearFraction(T + std::max(Order->SettleDays1(), 0), T + std::max(Order->SettleDays2(), 0)));
  }
}

// For a basket the outputs describe the pool security, while the order's origin amount keeps the
// basket security's own amount; for other orders the two are the same.
void TmdlPositions::GetAmountAndValue(TRMOrder* Order, double& Amount, double& Value1, double& Value2) {
  VYX_ASSERT(Order, "No order to value");
  const bool basket = Order->SettleDays2() >= 0 && !Order->Options.Contains(TRMOrder::rmoNoAmount) &&
                      Order->PoolSecRow && TRepoBasketManager::IsBasketSec(Order->SecRow());
  if (!basket) {
    ComputeAmountAndValue(Order, Amount, Value1, Value2);
    Order->SetOriginAmount(Amount);
    return;
  }
  // The basket security's amount at no discount; the pool security then
  // carries that value with the order's own terms.
  const double discount = Order->Discount;
  double basketAmount = 0, basketValue1 = 0, basketValue2 = 0;
  Order->Discount = 0;
  try {
    ComputeAmountAndValue(Order, basketAmount, basketValue1, basketValue2);
  } catch (...) {
    // The caller's order is changed for the duration of the first pass, so the discount has to be
    // put back on failure too, or later calculations would run at zero discount.
    Order->Discount = discount;
    throw;
  }
  Order->Discount = discount;
  Order->SetOriginAmount(basketAmount);

  // The pool order gets a value and no quantity, so its amount is derived from the value.
  TRMOrder pool(Order->IsNegdeal(), Order->PoolSecRow);
  pool.Value = basketValue1;
  pool.RepoFlag = Order->RepoFlag;
  pool.SetSettleCode(Order->SettleCode());
  pool.SetSettleDate1(Order->SettleDate1());
  pool.SetSettleDate2(Order->SettleDate2());
  pool.Price = Order->Price;
  pool.RepoRate = Order->RepoRate;
  pool.Discount = Order->Discount;
  pool.Benchmark = Order->Benchmark;
  pool.BenchmarkOvernight = Order->BenchmarkOvernight;
  pool.BenchmarkPoints = Order->BenchmarkPoints;
  // Rounding up makes the pool cover the basket's value, and rmoNoModifyValue keeps that value as
  // the first leg: 1,000,000 at 30,000 a lot takes 34 lots, yet Value1 stays 1,000,000. Without
  // rmoOpenDateRepo among the options, the second leg comes from the points or the formula.
  pool.Options = TRMOrder::TRMOrderOptions{TRMOrder::rmoRoundUpQty, TRMOrder::rmoNoModifyValue};
  ComputeAmountAndValue(&pool, Amount, Value1, Value2);
}

// ---- benchmarks ----

table::TFixed TmdlPositions::GetBenchmarkValue(TCcpRepoFlag RepoFlag, const QString& BenchmarkID,
                                               rtl::TDateTime SettleDate) {
  risk::TBenchmarksTable* benchmarks = fDomainBuilder ? fDomainBuilder->Benchmarks() : nullptr;
  TVyxRecord* row = benchmarks && benchmarks->Table() ? benchmarks->Find(rtl::Variant(BenchmarkID)) : nullptr;
  // The flag chooses the source: rfExtRepo reads the value stored in the benchmark's row,
  // rfCcpRepo looks up the indicative rate of the benchmark's asset for SettleDate, and the other
  // flags have no benchmark rate.
  switch (RepoFlag) {
    case TCommissionManager::rfExtRepo:
      return row ? table::AsFixed(row, benchmarks->cValue) : table::TFixed::Zero();
    case TCommissionManager::rfCcpRepo: {
      risk::TPercentRiskTable* indicative = fDomainBuilder ? fDomainBuilder->PercentRisk() : nullptr;
      if (!row || !indicative || !indicative->Table() || !indicative->cCRate) return table::TFixed::Zero();
      try {
        return table::DoubleToFixed(indicative->GetValue(benchmarks->Asset(row), SettleDate, indicative->cCRate, false));
      } catch (const risk::ELackOfData&) {
        // No rate of the benchmark's asset for that date: the REPO rate alone.
        return table::TFixed::Zero();
      }
    }
    case TCommissionManager::rfNormal:
    case TCommissionManager::rfBktRepo:
      break;
  }
  return table::TFixed::Zero();
}

bool TmdlPositions::IsOvernightBenchmark(const QString& BenchmarkID) {
  risk::TBenchmarksTable* benchmarks = fDomainBuilder ? fDomainBuilder->Benchmarks() : nullptr;
  VYX_ASSERT(benchmarks, "The positions module has no benchmarks");
  return benchmarks->Overnight(benchmarks->Table() ? benchmarks->Find(rtl::Variant(BenchmarkID)) : nullptr);
}

// False means the request could not be made and the order's points are as before; true means it
// was made, not that any points came back, so readers still test the lists for being empty.
bool TmdlPositions::GetBenchmarkPoints(TRMOrder* Order) {
  if (!risk::TBenchmarkManager::CanQueryBenchmark()) return false;
  TVyxRecord* secRow = Order->SecRow();
  table::TVyxParams params;
  params.Add(QStringLiteral("SECBOARD"), rtl::Variant(SecText(secRow, "SECBOARD")));
  params.Add(QStringLiteral("SECCODE"), rtl::Variant(SecText(secRow, "SECCODE")));
  params.Add(QStringLiteral("REPORATE"), rtl::Variant(Order->RepoRate));
  // Quantity, value and discount are sent when nonzero, so that a blank entry is not passed on as
  // a zero the trader chose.
  if (Order->Qty != 0) params.Add(QStringLiteral("QUANTITY"), rtl::Variant(Order->Qty));
  if (Order->Value != 0) params.Add(QStringLiteral("VALUE"), rtl::Variant(Order->Value));
  params.Add(QStringLiteral("SETTLECODE"), rtl::Variant(Order->SettleCode()));
  params.Add(QStringLiteral("REPOTERM"), rtl::Variant(Order->RepoTerm()));
  if (Order->Discount != 0) params.Add(QStringLiteral("DISCOUNT"), rtl::Variant(Order->Discount));
  params.Add(QStringLiteral("BENCHMARK"), rtl::Variant(Order->Benchmark));
  if (Order->Options.Contains(TRMOrder::rmoOpenDateRepo)) {
    params.Add(QStringLiteral("ISOPENREPO"), rtl::Variant(QStringLiteral("Y")));
    params.Add(QStringLiteral("OPENREPOEVERGREENTERM"), rtl::Variant(Order->OpenRepoEverGreenTerm));
  }
  if (Order->PercentPeriod > 0) params.Add(QStringLiteral("PERCENTPERIOD"), rtl::Variant(Order->PercentPeriod));
  risk::TBenchmarkManager::QueryBenchmark(&params, Order->BenchmarkPoints, Order->PaymentPoints,
                                          Order->OpenRepoInfo);
  return true;
}

void TmdlPositions::PrepareBenchmark(TRMOrder* Order) {
  // The flag must be set before the next test, which skips the request for an overnight benchmark,
  // and step 4 of ComputeAmountAndValue reads it again. A positive PercentPeriod asks for points
  // in either case.
  if (!Order->Benchmark.isEmpty()) Order->BenchmarkOvernight = IsOvernightBenchmark(Order->Benchmark);
  if ((!Order->Benchmark.isEmpty() && !Order->BenchmarkOvernight) || Order->PercentPeriod > 0)
    GetBenchmarkPoints(Order);
}

// ---- open-date REPO ----

void TmdlPositions::PrepareOpenDateRepo(TRMOrder* Order) {
  if (!Order->Options.Contains(TRMOrder::rmoOpenDateRepo)) return;
  if (Order->OpenRepoInfo.HasOpenRepoInfo) {
    Order->SetSettleDate2(Order->OpenRepoInfo.OpenRepo2Date);
    Order->SetSettleDate3(Order->OpenRepoInfo.OpenRepo3Date);
    Order->OpenRepo2Value = Order->OpenRepoInfo.OpenRepo2Value;
    Order->OpenRepo3Income = Order->OpenRepoInfo.OpenRepo3Income;
    return;
  }
  std::vector<rtl::TDateTime> calendar;
  if (risk::TSecCalendarManager::CanQueryCalendar()) {
    TVyxRecord* secRow = Order->SecRow();
    risk::TSecCalendarManager::QueryCalendar(rtl::Variant(SecText(secRow, "SECBOARD")),
                                             rtl::Variant(SecText(secRow, "SECCODE")),
                                             Order->OpenRepoEverGreenTerm + 4, calendar);
  }
  connection::TIvraManager* manager = IvraManager();
  VYX_ASSERT(manager, "The positions module has no session");
  // The term counts from the later of the first leg's date and the session's date: first leg on
  // day 10, session on day 8 and a term of 5 give day 15.
  const rtl::TDateTime target =
      std::max(Order->SettleDate1(), manager->TradeSessionDate()) + Order->OpenRepoEverGreenTerm;
  rtl::TDateTime d1 = 0, d2 = 0;
  // The calendar must be in ascending order for this to find the nearest date. With target 15 and
  // dates 14, 17, 18, d1 is 17 and d2 is 18. An empty calendar falls back to the target itself and
  // the day after.
  const auto first = std::find_if(calendar.begin(), calendar.end(), [&](rtl::TDateTime D) { return D >= target; });
  if (first == calendar.end()) {
    d1 = target;
  } else {
    d1 = *first;
    if (first + 1 != calendar.end()) d2 = *(first + 1);
  }
  if (d2 == 0) d2 = d1 + 1;

  // Both second-leg values come from the formula: a value kept from an
  // earlier preparation would answer for either date.
  Order->OpenRepo2Value = 0;
  double amount = 0, value1 = 0, value2a = 0, value2b = 0;
  Order->SetSettleDate2(d1);
  // The same order is valued twice, differing in the second-leg date alone, so the gap between the
  // two values is what the extra term from d1 to d2 earns. The date goes back to d1 afterwards.
  GetAmountAndValue(Order, amount, value1, value2a);
  Order->SetSettleDate2(d2);
  GetAmountAndValue(Order, amount, value1, value2b);
  Order->SetSettleDate2(d1);
  Order->SetSettleDate3(d2);
  Order->OpenRepo2Value = value2a;
  // Rounding the difference removes the binary residue of subtracting two values that each have 2
  // places.
  Order->OpenRepo3Income = risk::RoundDecimal(2, table::drHalfUp, value2b - value2a);
}

}  // namespace edition
