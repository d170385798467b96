// The order handler the searches' tests use: one collateral change per order
// or trade, so the limit is a straight line in the quantity (the program's
// stand-in, risk::StandInHandler).
#pragma once

#include "risk/trading/stand_in_model.h"

namespace risktest {

using risk::TRMCalculator;
using risk::TRMOrder;
using risk::TUTLAlterMode;
using risk::StandInHandler;

}  // namespace risktest
