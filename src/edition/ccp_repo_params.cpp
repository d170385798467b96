#include "edition/ccp_repo_params.h"

#include <QTimer>
#include <limits>

#include "edition/positions_module.h"
#include "risk/risk_consts.h"
#include "risk/trading/order_handler.h"
#include "rtl/scope_guard.h"
#include "table/fixed/fixed.h"

namespace edition {

namespace {

// The what-if engine of the positions module that exists; without one the
// figures lack their data, so the caller's retry timer tries again later.
TGetAmountAndValue EngineProvider() {
  return [](risk::TRMOrder& Order, double& Amount, double& Value1, double& Value2) {
    TmdlPositions* positions = TmdlPositions::Instance();
    if (!positions) throw risk::ELackOfData(QStringLiteral("The positions module is not loaded"));
    positions->GetAmountAndValue(&Order, Amount, Value1, Value2);
  };
}

TGetAmountAndValue& Provider() {
  static TGetAmountAndValue provider = EngineProvider();
  return provider;
}

void SetTimerEnabled(QTimer* Timer, bool Enabled) {
  if (!Timer) return;
  if (Enabled)
    Timer->start();
  else
    Timer->stop();
}

// Qty x LotSize must fit in 64 bits.
bool AmountFits(int64_t Qty, table::TFixed LotSize) {
  if (Qty <= 0) return true;
  return !(table::FixedFromInt64(std::numeric_limits<int64_t>::max() / Qty) < LotSize);
}

}  // namespace

void SetAmountAndValueProvider(TGetAmountAndValue Value) {
  Provider() = Value ? std::move(Value) : EngineProvider();
}

const TGetAmountAndValue& AmountAndValueProvider() { return Provider(); }

bool CalculateCcpRepoBenchmark(risk::TRMOrder* Order, double& Amount, double& Value1, double& Value2,
                               QTimer* RetryTimer, bool& CalculationFailed) {
  if (CalculationFailed || !Order) return false;
  if (!(Order->LotSize() > table::FixedFromInt64(0)) || !Order->SecRow()) return false;
  if (Order->SettleDate1() == 0 || Order->SettleDate2() == 0) return false;
  // Exactly one of the two is the input; a value that is not a number counts as given.
  const bool qtyGiven = Order->Qty != 0;
  const bool valueGiven = Order->Value != 0;
  if (qtyGiven == valueGiven) return false;
  if (!AmountFits(Order->Qty, Order->LotSize())) return false;
  // Any error but a lack of data stops the retries and passes on.
  rtl::ScopeGuard failed([&] {
    CalculationFailed = true;
    SetTimerEnabled(RetryTimer, false);
  });
  try {
    Provider()(*Order, Amount, Value1, Value2);
  } catch (const risk::ELackOfData&) {
    // A row the engine needs has not arrived yet: the caller's timer tries again.
    failed.Cancel();
    CalculationFailed = true;
    SetTimerEnabled(RetryTimer, true);
    return false;
  }
  failed.Cancel();
  SetTimerEnabled(RetryTimer, false);
  return true;
}

int64_t CcpRepoBenchmarkValue(risk::TRMOrder* Order) {
  if (!Order || !(Order->LotSize() > table::FixedFromInt64(0))) return 0;
  Order->Qty = 0;
  double amount = 0, value1 = 0, value2 = 0;
  Provider()(*Order, amount, value1, value2);
  return table::DoubleToFixed(amount) / Order->LotSize();
}

}  // namespace edition
