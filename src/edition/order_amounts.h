// The arithmetic of an order's amount and leg values that needs no table:
// the discount implied by an entered quantity and value, whole lots for a
// value, the first-leg value and the second (repurchase) leg grown at the
// REPO rate. The positions module's GetAmountAndValue (order_amounts.cpp)
// feeds these steps the unit values of the session's tables; they are kept
// apart so that each rounding rule can be checked against exact decimals.
// Pure functions, callable from any thread.
#pragma once

namespace edition {

// The discount, in percent, that makes Value the collateral's value when
// CollateralValue is its undiscounted value: Value / CollateralValue to
// Precision + 2 places, halves toward zero, taken off 1, times 100.
double ImpliedDiscount(double Value, double CollateralValue, int Precision);

// The whole lots Value buys at LotValue a lot: rounded away from zero when
// RoundUp, else truncated toward zero.
double LotsForValue(double Value, double LotValue, bool RoundUp);

// Amount × UnitValue to 2 places, halves away from zero.
double LegValue(double Amount, double UnitValue);

// Value1 × (Rate / 100 × YearFraction + 1) to 2 places, halves away from zero.
double RepoSecondLegValue(double Value1, double Rate, double YearFraction);

// X rounded to a whole number away from zero (1.2 is 2, -1.2 is -2).
double WholeAwayFromZero(double X);

}  // namespace edition
