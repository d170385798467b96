// What an order dialog that can compute its order's effect offers the element
// frames: which calculations it can make for its current input, a description
// of that input as a prospective order, the largest quantity, and the single
// limit now and after the order. The dialog owns the calculator behind it.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "risk/trading/order_handler.h"

namespace risk {

class IRMOrderCalculator {
public:
  virtual ~IRMOrderCalculator() = default;
  virtual bool CanCalculate(TRMCalculationType Kind) = 0;
  // A new description of the dialog's current input, owned by the caller.
  virtual std::unique_ptr<TRMOrder> CreateOrder(bool Flag) = 0;
  virtual bool CalculateMaxQty(TRMOrder* Order, int64_t& MaxQty, double& MaxValue) = 0;
  // CommissionAffects: the commission is still to be subtracted from Planned.
  virtual bool CalculateSingleLimit(TRMOrder* Order, double& Current, double& Planned, bool& CommissionAffects) = 0;
};

}  // namespace risk
