/*
 * Checks decimal rounding of binary floating-point numbers and currency amounts, at places on
 * either side of the decimal point. Tables of value, place count and control run through the
 * rounding functions, and the results are compared for exact equality, with no tolerance. Refused
 * arguments go through a helper that turns the raised assertion into its message, so one
 * expression checks both that the call failed and why.
 */
#include "table/fixed/decimal_round.h"

#include "rtl/exceptions.h"
#include "rtl/variant.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace table;

namespace {

// Indexed by the control's ordinal in failure messages, so the order here must follow the numbers
// that the first test pins.
const char* const kCtrlNames[] = {"drNone",    "drHalfEven", "drHalfPos", "drHalfNeg", "drHalfDown",
                                  "drHalfUp",  "drRndNeg",   "drRndPos",  "drRndDown", "drRndUp"};

// Exceptions of other classes pass through and fail the test. A normal return yields a text that
// matches none of the expected prefixes.
template <class F>
QString AssertionOf(F f) {
  try {
    f();
  } catch (const rtl::EAssertionFailed& e) {
    return e.Message();
  }
  return QStringLiteral("no assertion");
}

}  // namespace

// The literals make a reordering of the enum fail here; a number already stored would otherwise
// select another control.
TEST(DecimalRound, ControlOrdinalsAreTheStoredValues) {
  EXPECT_EQ(drNone, 0);
  EXPECT_EQ(drHalfEven, 1);
  EXPECT_EQ(drHalfPos, 2);
  EXPECT_EQ(drHalfNeg, 3);
  EXPECT_EQ(drHalfDown, 4);
  EXPECT_EQ(drHalfUp, 5);
  EXPECT_EQ(drRndNeg, 6);
  EXPECT_EQ(drRndPos, 7);
  EXPECT_EQ(drRndDown, 8);
  EXPECT_EQ(drRndUp, 9);
}

// Values stored just below or above a decimal tie or boundary count as lying on it.
TEST(DecimalRound, RoundsBinaryNeighboursOfDecimalsAsTheDecimals) {
  struct Case { double value; int ndfd; tDecimalRoundingCtrl ctrl; double expect; };
  // 2.675 is held slightly below the tie, yet drHalfUp gives 2.68 and drHalfDown 2.67, so it is
  // treated as the tie itself. Likewise 0.29 times 100 comes to 28.999999999999996 in double, and
  // plain truncation would give 0.28. A negative ndfd rounds left of the point: 1250 at -2 lies
  // midway between 1200 and 1300, and drHalfEven picks 1200.
  const Case cases[] = {
      {2.675, 2, drHalfUp, 2.68},    {2.675, 2, drHalfEven, 2.68},  {2.675, 2, drHalfDown, 2.67},
      {2.675, 2, drHalfPos, 2.68},   {2.675, 2, drHalfNeg, 2.67},
      {-2.675, 2, drHalfUp, -2.68},  {-2.675, 2, drHalfDown, -2.67}, {-2.675, 2, drHalfPos, -2.67},
      {-2.675, 2, drHalfNeg, -2.68}, {-2.675, 2, drHalfEven, -2.68},
      {2.665, 2, drHalfEven, 2.66},  {2.5, 0, drHalfEven, 2},        {3.5, 0, drHalfEven, 4},
      {2.67, 2, drRndPos, 2.67},     {2.671, 2, drRndPos, 2.68},     {2.671, 2, drRndNeg, 2.67},
      {-2.671, 2, drRndNeg, -2.68},  {-2.671, 2, drRndDown, -2.67},  {-2.671, 2, drRndUp, -2.68},
      {2.679, 2, drRndDown, 2.67},   {2.671, 2, drRndUp, 2.68},      {0.29, 2, drRndDown, 0.29},
      {1250, -2, drHalfEven, 1200},  {1250, -2, drHalfUp, 1300},     {1350, -2, drHalfEven, 1400},
      {1249, -2, drHalfUp, 1200},    {1201, -2, drRndPos, 1300},     {-1250, -2, drHalfDown, -1200},
      {7.4, 0, drHalfUp, 7},         {7.6, 0, drHalfDown, 8},
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<double>(DecimalRoundDouble(c.value, c.ndfd, c.ctrl)), c.expect)
        << c.value << " to " << c.ndfd << " with " << kCtrlNames[c.ctrl];
}

TEST(DecimalRound, ReturnsTheValueUnchangedWhereItCannotRound) {
  const long double inf = std::numeric_limits<long double>::infinity();
  struct Case { long double value; int ndfd; tDecimalRoundingCtrl ctrl; };
  // Besides drNone these are place counts of 19 either way, infinities, and magnitudes of 1e20,
  // which lie beyond the 64-bit integer range of about 9.22e18.
  const Case cases[] = {
      {2.675L, 2, drNone}, {2.675L, 19, drHalfUp}, {2.675L, -19, drHalfUp}, {inf, 2, drHalfUp},
      {-inf, 2, drRndUp},  {1e20L, 2, drHalfUp},   {-1e20L, 2, drRndNeg},
  };
  for (const auto& c : cases) EXPECT_EQ(DecimalRoundExtended(c.value, c.ndfd, c.ctrl), c.value) << kCtrlNames[c.ctrl];
  // NaN compares unequal to itself, so it cannot join the table above.
  EXPECT_TRUE(std::isnan(DecimalRoundExtended(std::numeric_limits<long double>::quiet_NaN(), 2, drHalfUp)));
}

TEST(DecimalRound, TensNearTheTopDoNotWrap) {
  // The nearest ten is 9223372036854775810, three more than a signed 64-bit integer holds. A
  // wrapped result would come out negative and fail the first check.
  const long double r = DecimalRoundExtended(9223372036854775807.0L, -1, drHalfUp);
  EXPECT_GT(r, 9223372036854775807.0L);
  EXPECT_EQ(std::fmod(r, 10.0L), 0.0L);
}

TEST(DecimalRound, CurrencyAmounts) {
  // Currency counts ten-thousandths, so 123456 is 12.3456.
  EXPECT_EQ(static_cast<double>(DecimalRoundCur(rtl::Currency::FromScaled(123456), 2, drHalfUp)), 12.35);
  EXPECT_EQ(static_cast<double>(DecimalRoundCur(rtl::Currency::FromScaled(-123456), 0, drRndDown)), -12.0);
  EXPECT_TRUE(AssertionOf([] { DecimalRoundCur(rtl::Currency::FromScaled(1), 5, drHalfUp); })
                  .startsWith("NDFD param in call to DecimalRoundCur() must be less or equal than four."));
}

TEST(DecimalRound, RefusesANonPositiveErrorAllowance) {
  // Zero is tested beside a negative value because the lower bound is exclusive.
  for (double err : {0.0, -1e-16})
    EXPECT_TRUE(AssertionOf([&] { DecimalRound(1.5L, 2, err, drHalfUp); })
                    .startsWith("MaxRelErr param in call to DecimalRound() must be greater than zero."));
}
