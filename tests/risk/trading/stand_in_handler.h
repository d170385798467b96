// The order handler the searches' tests use: one collateral change per order
// or trade, so the limit is a straight line in the quantity.
#pragma once

#include <vector>

#include "risk/accounts.h"
#include "risk/calculator.h"
#include "risk/risk_consts.h"
#include "risk/trading/order_handler.h"

namespace risktest {

using risk::TRMCalculator;
using risk::TRMOrder;
using risk::TUTLAlterMode;

// An order of Qty lots costs PerLot of base currency per lot (plus its
// commission) in the account "DEFAULT"; a trade of Qty lots brings TradeGain
// per lot. Each is one collateral change, taken back exactly by its rewind.
class StandInHandler : public risk::TRMOrderHandler {
public:
  bool commission = false;
  double perLot = 10;
  double tradeGain = 10;
  std::vector<int64_t> orderProbes;

  bool CommissionAffects(TRMOrder*) override { return commission; }
  void DoAlterOrder(TRMCalculator* Target, TUTLAlterMode Mode, TRMOrder* Order) override {
    if (Mode == risk::uamAppend) orderProbes.push_back(Order->Qty);
    const double cost = perLot * double(Order->Qty) + Order->Commission;
    Target->AddCollateral(risk::kDefaultAccount, risk::BASE_CURR, Mode == risk::uamAppend ? -cost : cost);
  }
  void DoAlterTrade(TRMCalculator* Target, TUTLAlterMode Mode, TRMOrder* Order) override {
    const double gain = tradeGain * double(Order->Qty);
    Target->AddCollateral(risk::kDefaultAccount, risk::BASE_CURR, Mode == risk::uamAppend ? gain : -gain);
  }
};

}  // namespace risktest
