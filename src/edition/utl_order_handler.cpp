// How the edition's orders and trades move a unified-limit calculator.
// Signs: a purchase pays money and receives the security, a sale the
// reverse, and a CCP REPO order turns the sides over; the repurchase leg
// undoes the first. The mode factor M is -1 for appending and +1 for
// rewinding, so that a rewind restores what the append changed.
#include "edition/utl_order_handler.h"

#include <cmath>

#include "edition/order_amounts.h"
#include "edition/positions_module.h"
#include "risk/calculator.h"
#include "risk/domain.h"
#include "risk/assets.h"
#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace edition {
namespace {

using risk::TCommissionManager;
using risk::TRMOperation;
using risk::TRMOrder;

// A null row, a row without a table and an unknown column all give an empty string, so callers can
// pass a target security that may be absent.
QString TargetText(table::TVyxRecord* Row, const char* Name) {
  table::TVyxColumn* column = Row && Row->Table() ? Row->Table()->Columns()->Find(QString::fromLatin1(Name)) : nullptr;
  return column ? table::AsString(Row, column) : QString();
}

// A commission of 12 becomes -12 when appended and +12 when rewound, so the two cancel out.
double ModeFactor(risk::TUTLAlterMode Mode) { return Mode == risk::uamAppend ? -1.0 : 1.0; }

// What both alterations find before they change anything: the signed
// amounts, the clearing account and the assets. False: the order changes
// nothing.
struct TOrderEffect {
  // Signed as the first leg moves them: Amount in securities, Value1 and Value2 in money for the
  // first and the second leg. Both alterations negate Amount and Value2 themselves when they book
  // the second leg.
  double Amount = 0, Value1 = 0, Value2 = 0;
  QString Clr, Asset, Currency;
};

bool GatherEffect(TmdlPositions& Owner, risk::TRMCalculator* Target, TRMOrder* Order, bool ForOrder,
                  TOrderEffect& Effect) {
  // Checked before anything is computed or booked, so a failed assertion leaves the calculator
  // untouched.
  VYX_ASSERT(Order->SecRow() && !Order->Account.IsNull() && !Order->Account.IsEmpty() &&
                 !Order->SettleCode().isEmpty() && (Order->BuySell == u'B' || Order->BuySell == u'S'),
             kOrderFieldsMissing);
  // A deferred code stops orders alone: DoAlterTrade passes ForOrder as false and goes on.
  if (ForOrder && Owner.IsDeferred(Order->SettleCode())) return false;
  if (!Order->SettleDaysDefined()) return false;
  Owner.GetAmountAndValue(Order, Effect.Amount, Effect.Value1, Effect.Value2);
  // The payment points of a percent period are booked separately by DoAlterOrder, so the second
  // leg returns just the sum of the first; otherwise the period's payments would be counted twice.
  if (ForOrder && Order->PercentPeriod > 0 && !Order->PaymentPoints.empty()) Effect.Value2 = Effect.Value1;
  // A plain purchase of 100 for 5000 gives Amount 100 and Value1 -5000. A CCP REPO order with side
  // B falls into the other branch and gives Amount -100 and Value1 5000.
  if ((Order->BuySell == u'B') != (Order->RepoFlag == TCommissionManager::rfCcpRepo)) {
    Effect.Value1 = -Effect.Value1;
    Effect.Value2 = -Effect.Value2;
  } else {
    Effect.Amount = -Effect.Amount;
  }
  const rtl::Variant firm(Target->FirmID());
  Effect.Clr = Owner.GetClearingAccount(firm, Order->Account, Order->SettleCode()).ToString();
  if (!Owner.IsCollateralAccount(firm, rtl::Variant(Effect.Clr))) return false;
  table::TVyxRecord* target = Order->TargetSecRow();
  Effect.Asset = TargetText(target, "ASSET");
  Effect.Currency = TargetText(target, "CURRENCYID");
  return true;
}

}  // namespace

TUTLOrderHandler::TUTLOrderHandler(TmdlPositions* aOwner) : fOwner(aOwner) {
  VYX_ASSERT(aOwner, "An order handler needs its positions module");
}

bool TUTLOrderHandler::CommissionAffects(TRMOrder* Order) { return fOwner->AffectsTPlusCommission(*Order); }

// Collects the legs into one transaction and hands it over at the end. The direction of the mode
// lies in the command, register or withdraw, so the units and money below carry no mode factor;
// the commission, booked outside the transaction, does.
void TUTLOrderHandler::DoAlterOrder(risk::TRMCalculator* Target, risk::TUTLAlterMode Mode, TRMOrder* Order) {
  TOrderEffect e;
  if (!GatherEffect(*fOwner, Target, Order, true, e)) return;
  const bool hasBenchmark = !Order->Benchmark.isEmpty();
  risk::TRMDomain* domain = Target->Domain();
  auto benchmarkAsset = [&]() -> QString {
    risk::TRMBenchmark* benchmark = domain ? domain->Benchmarks()->Find(Order->Benchmark) : nullptr;
    return benchmark ? benchmark->Asset : QString();
  };

  // One operation record goes from step to step: each step sets the fields
  // it names and keeps the others from the step before.
  risk::TRMTransaction transaction;
  TRMOperation op;
  op.Command = Mode == risk::uamAppend ? risk::cmRegisterOrder : risk::cmWithdrawOrder;
  op.Account = e.Clr;
  op.Subject = e.Asset;
  op.Payment = e.Currency;
  op.PosType = u'D';
  if (!fOwner->NotCentral(Order->SettleCode())) op.Options = risk::TRMOptions{risk::opCentralClearing};

  if (Order->SettleDays1() >= 0) {
    op.Shift = Order->SettleDays1();
    op.Units = e.Amount;
    op.Money = e.Value1;
    transaction.Add(op);
  }

  // A second settlement code decides by itself whether the repurchase is centrally cleared.
  // Without one, T0 is the code that makes the second leg central although the first may not be.
  const bool secondLegCentral = !Order->SettleCode2.isEmpty() ? !fOwner->NotCentral(Order->SettleCode2)
                                                              : Order->SettleCode() == QStringLiteral("T0");
  if (Order->SettleDays2() >= 0 && (op.Options.Contains(risk::opCentralClearing) || secondLegCentral)) {
    // Set anew because the first leg may have had no such option; the operations added after this
    // point inherit it.
    op.Options = risk::TRMOptions{risk::opCentralClearing};
    op.Shift = Order->SettleDays2();
    op.Units = -e.Amount;
    op.Money = -e.Value2;
    // The benchmark marks the repurchase leg P when it lies in the future; a second leg due today
    // stays D.
    op.PosType = hasBenchmark && Order->SettleDays2() > 0 ? u'P' : u'D';
    transaction.Add(op);

    if (Order->Options.Contains(TRMOrder::rmoOpenDateRepo) && Order->SettleDays3() > 0) {
      risk::TRMAsset* asset = domain ? domain->Assets()->Find(e.Asset) : nullptr;
      const double income = WholeAwayFromZero(Order->OpenRepo3Income);
      // The side that receives the securities first earns the income, the other side owes it. With
      // an income of 250 and a negative Amount, S is -250 and is booked as money; with a positive
      // Amount min() gives 0, so income still to be earned adds nothing.
      const double S = e.Amount > 0 ? income : -income;
      op.Shift = Order->SettleDays3();
      op.Subject = QStringLiteral("REPO_opensec");
      op.Units = asset ? WholeAwayFromZero(std::abs(e.Amount) * asset->CentralRate) : 0;
      op.Money = std::min(S, 0.0);
      op.PosType = u'D';
      transaction.Add(op);
    }
    if (hasBenchmark && Order->BenchmarkOvernight) {
      op.Subject = benchmarkAsset();
      op.Shift = Order->SettleDays2();
      op.Units = WholeAwayFromZero(e.Value1);
      op.Money = 0;
      transaction.Add(op);
    }
  }

  if (hasBenchmark && !Order->BenchmarkOvernight) {
    op.Subject = benchmarkAsset();
    for (const risk::TBenchmarkPoint& point : Order->BenchmarkPoints) {
      op.Shift = point.Days;
      // For a CCP REPO this sign agrees with that of Value1, which the overnight branch uses: B
      // counts as positive, S as negative.
      op.Units = Order->BuySell == u'S' ? -point.Value1 : point.Value1;
      op.Money = 0;
      transaction.Add(op);
    }
  }

  op.Subject = e.Currency;
  op.Payment = e.Currency;
  op.PosType = u'D';
  for (const risk::TPaymentPoint& point : Order->PaymentPoints) {
    op.Shift = point.Days;
    // A positive Value2 means that money came in on the first leg, so the payments on it go out
    // and are negative.
    op.Units = e.Value2 > 0 ? -point.Value1 : point.Value1;
    op.Money = 0;
    transaction.Add(op);
  }

  Target->HandleTransaction(transaction);
  Target->UpdateComputedUL(Order->Commission * ModeFactor(Mode));
}

void TUTLOrderHandler::DoAlterTrade(risk::TRMCalculator* Target, risk::TUTLAlterMode Mode, TRMOrder* Order) {
  TOrderEffect e;
  if (!GatherEffect(*fOwner, Target, Order, false, e)) return;
  const double M = ModeFactor(Mode);
  const bool notCentral = fOwner->NotCentral(Order->SettleCode());
  if (Order->SettleDays1() >= 0) {
    // Without central clearing the move goes to the collateral, which takes no settlement day;
    // otherwise it is a dated position.
    if (notCentral) {
      Target->AddCollateral(e.Clr, e.Asset, M * e.Amount);
      Target->AddCollateral(e.Clr, e.Currency, M * e.Value1);
    } else {
      Target->AlterPosition(e.Clr, e.Asset, Order->SettleDays1(), M * e.Amount, u'D');
      Target->AlterPosition(e.Clr, e.Currency, Order->SettleDays1(), M * e.Value1, u'D');
    }
  }
  // Reverses the first leg on the second date, with Value2 in place of Value1. A code outside
  // central clearing gets this leg just for T0.
  if (Order->SettleDays2() >= 0 && (!notCentral || Order->SettleCode() == QStringLiteral("T0"))) {
    Target->AlterPosition(e.Clr, e.Asset, Order->SettleDays2(), -M * e.Amount, u'D');
    Target->AlterPosition(e.Clr, e.Currency, Order->SettleDays2(), -M * e.Value2, u'D');
  }
  Target->UpdateComputedUL(Order->Commission * M);
}

}  // namespace edition
