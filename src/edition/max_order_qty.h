// The arithmetic of the largest order quantity that the positions module's
// CalculateMaxOrderQty rests on: money and units turned into whole lots, the
// value of lots, and the clamp of a quantity to the full-covered limits of
// the order's accounts. The module's own operations live in
// positions_module.h; these are pure and callable from any thread.
#pragma once

#include <QChar>
#include <cstdint>

#include "edition/positions_module.h"
#include "table/fixed/fixed.h"

namespace edition {

// Money / UnitValue truncated toward zero to the lot size's decimals, in
// whole lots. A zero or non-finite quotient's divisor raises rtl::EZeroDivide,
// a quotient outside the 64-bit range rtl::EIntOverflow.
int64_t LotsOfMoney(double Money, double UnitValue, table::TFixed LotSize);
// Whole lots of Units (fixed point, integer division).
int64_t LotsOfUnits(double Units, table::TFixed LotSize);
// LotSize × UnitValue in fixed point.
double LotValue(table::TFixed LotSize, double UnitValue);
// Qty × LotValue to 2 decimals, halves away from zero.
double ValueOfLots(int64_t Qty, double LotValue);

// What the full-covered clamp reads of an order.
struct TFullCoveredOrder {
  bool TwoLeg = false;
  bool FirstLegKnown = false;
  QChar BuySell;
  double UnitValue = 0;
  // RepoRate / 100 × the year fraction of the legs; 0 for one leg.
  double RepoFactor = 0;
  table::TFixed LotSize = table::TFixed::Create(int64_t(1));
};

// MaxQty clamped to what the limits and the free amounts before the order's
// dates allow (never below 0); MaxQty itself where no limit applies. Params
// are gathered for the first and second legs' dates of a two-leg order, for
// the first leg's date and no end of a one-leg order.
int64_t ClampToFullCovered(int64_t MaxQty, const TFullCoveredOrder& Order,
                           const TmdlPositions::TFullCoveredLimits& Limits,
                           const TmdlPositions::TFullCoveredParams& Params);

}  // namespace edition
