#include "edition/ccp_repo_params.h"

#include <QTimer>
#include <limits>

#include "edition/positions_module.h"
#include "marketdata/reference/accessors.h"
#include "risk/risk_consts.h"
#include "risk/trading/order_handler.h"
#include "rtl/scope_guard.h"
#include "table/fixed/fixed.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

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

bool CcpRepoLotsValue(marketdata::TSecuritiesTable* Securities, table::TVyxRecord* Security, int64_t Lots,
                      double& Value) {
  Value = 0;
  if (!Securities || !Security) return false;
  try {
    risk::TRMOrder order(false, Security);
    order.RepoFlag = risk::TCommissionManager::rfCcpRepo;
    order.SetSettleDate1(Security->GetDataC(Securities->cSettleDate1()).ToDouble());
    order.SetSettleDate2(Security->GetDataC(Securities->cSettleDate2()).ToDouble());
    table::TVyxTable* assets = Security->Table()->Store()->Tables()->FindTable(QStringLiteral("ASSETS"));
    table::TVyxColumn* discount = assets ? assets->Columns()->Find(QStringLiteral("REPODISCOUNT")) : nullptr;
    if (discount && Securities->cAsset) {
      const rtl::Variant asset = Security->GetDataC(Securities->cAsset);
      table::TVyxRecord* assetRow = asset.IsClear() ? nullptr : assets->Records()->Find({asset});
      const rtl::Variant value = assetRow ? assetRow->GetDataC(discount) : rtl::Variant();
      if (!value.IsClear()) order.Discount = value.ToDouble();
    }
    order.Qty = Lots;
    double amount = 0, value2 = 0;
    AmountAndValueProvider()(order, amount, Value, value2);
    return true;
  } catch (...) {
    // A lack of data or any other failure of the what-if engine: the value
    // is unknown.
    Value = 0;
    return false;
  }
}

}  // namespace edition
