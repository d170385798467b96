/*
 * Pins the behaviour of the decimal type that pairs a 64-bit integer with a power-of-ten scale, so
 * that {125, 2} is 1.25 and {1, -2} is 100. Tables of cases go through comparison, arithmetic,
 * rounding and conversion, and results are mostly compared by representation, so a numerically
 * equal answer at another scale fails. Error cases check the exception class together with its
 * exact message, which often shows which step of a calculation gave up first.
 */
#include "table/fixed/fixed.h"

#include "rtl/exceptions.h"
#include "rtl/variant.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace table;

namespace {

// The two ends are not symmetric: kMin has no positive counterpart in 64 bits, and several
// overflow cases below depend on that.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Equal representation, not just equal value: the scale a result carries is
// part of its contract.
testing::AssertionResult Same(const char* actualText, const char*, TFixed actual, TFixed expected) {
  if (actual.Value == expected.Value && actual.Scale == expected.Scale) return testing::AssertionSuccess();
  return testing::AssertionFailure() << actualText << " is {" << actual.Value << ", " << actual.Scale
                                     << "}, expected {" << expected.Value << ", " << expected.Scale << "}";
}
// The macro hands the predicate the source text of both arguments as well as their values, hence
// the two leading string parameters of Same. A failure is not fatal, so the remaining cases of a
// table still run.
#define EXPECT_FIXED(actual, expected) EXPECT_PRED_FORMAT2(Same, actual, expected)

// The message of the exception of class E that f raises, or a note that it raised none.
template <class E>
QString ErrorOf(const std::function<void()>& f) {
  // The handler for E has to come before the one for the base class, which would otherwise take
  // the exception first. The prefix added by the second handler makes a right message in a wrong
  // class fail the comparison.
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  } catch (const rtl::Exception& e) {
    return QStringLiteral("wrong class: ") + e.Message();
  }
  return QStringLiteral("no error");
}

// Indexed by the mode's ordinal, so a new or moved mode needs the same change here.
const char* const kModeNames[] = {"rmNone",   "rmCeiling",  "rmDown",     "rmFloor",
                                  "rmUp",     "rmHalfDown", "rmHalfEven", "rmHalfUp"};

}  // namespace

// Written as plain numbers so that inserting a mode in the middle of the enum is caught, not
// silently followed.
TEST(Fixed, RoundingModeOrdinalsAreTheStoredValues) {
  EXPECT_EQ(rmNone, 0);
  EXPECT_EQ(rmCeiling, 1);
  EXPECT_EQ(rmDown, 2);
  EXPECT_EQ(rmFloor, 3);
  EXPECT_EQ(rmUp, 4);
  EXPECT_EQ(rmHalfDown, 5);
  EXPECT_EQ(rmHalfEven, 6);
  EXPECT_EQ(rmHalfUp, 7);
}

TEST(Fixed, PowerTablesAcceptZeroToEighteenOnly) {
  EXPECT_EQ(FixedPowerOfTen(0), 1);
  EXPECT_EQ(FixedPowerOfTen(18), 1000000000000000000LL);
  // The limit is the largest mantissa that can still be multiplied by that power of ten: kMax / 10
  // is 922337203685477580.7, cut to 922337203685477580, and at 18 only 9 is left.
  EXPECT_EQ(FixedMantissaLimit(0), kMax);
  EXPECT_EQ(FixedMantissaLimit(1), 922337203685477580LL);
  EXPECT_EQ(FixedMantissaLimit(2), 92233720368547758LL);
  EXPECT_EQ(FixedMantissaLimit(18), 9);
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { FixedPowerOfTen(19); }), "19 is not a valid fixed scale");
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { FixedMantissaLimit(-1); }), "-1 is not a valid fixed scale");
}

TEST(Fixed, CompareIsExactAcrossScales) {
  struct Case { TFixed left, right; int expect; };
  // Scales are aligned before values are compared: 1.5 equals 1.50, and {1, -2} equals 100. The
  // pair with scale 30 can be ordered by sign alone, with no power of ten, and must not raise.
  // {kMax, 18} is 9.22..., so it has to come out above 9 although the whole parts agree.
  const Case cases[] = {
      {{15, 1}, {150, 2}, 0},     {{15, 1}, {151, 2}, -1},      {{-15, 1}, {-151, 2}, 1},
      {{0, 5}, {0, 0}, 0},        {{1, -2}, {100, 0}, 0},       {{101, 0}, {1, -2}, 1},
      {{-1, -2}, {-99, 0}, -1},   {{12345, 3}, {12, 0}, 1},     {{-12345, 3}, {-12, 0}, -1},
      {{12, 0}, {12001, 3}, -1},  {{0, 0}, {-5, 30}, 1},        {{kMin, 0}, {kMax, 1}, -1},
      {{kMax, 18}, {9, 0}, 1},    {{kMin, 18}, {-9, 0}, -1},    {{-7, 0}, {-7, 0}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TFixed::Compare(c.left, c.right), c.expect) << c.left.Value << "," << c.left.Scale;
    // Swapping the operands must flip the sign, which also tests the alignment with the finer
    // scale on the other side.
    EXPECT_EQ(TFixed::Compare(c.right, c.left), -c.expect) << c.left.Value << "," << c.left.Scale;
    EXPECT_EQ(c.left == c.right, c.expect == 0);
    EXPECT_EQ(c.left != c.right, c.expect != 0);
    EXPECT_EQ(c.left < c.right, c.expect < 0);
    EXPECT_EQ(c.left <= c.right, c.expect <= 0);
    EXPECT_EQ(c.left > c.right, c.expect > 0);
    EXPECT_EQ(c.left >= c.right, c.expect >= 0);
  }
  // With equal signs the scale difference of 19 does matter, and it is beyond the power table.
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { TFixed::Compare({1, 19}, {1, 0}); }), "19 is not a valid fixed scale");
}

TEST(Fixed, AdditionKeepsTheLargerScaleOnlyWhereNeeded) {
  struct Case { TFixed left, right, expect; };
  // The finer operand loses trailing zeros before the scales are matched. 1.5 + 2.505 needs three
  // places and gives {4005, 3}, while 2.500 shrinks to 2.5 and the sum is {40, 1}. The zero of
  // that sum stays, since it lies within the scale still needed.
  const Case cases[] = {
      {{15, 1}, {2505, 3}, {4005, 3}},
      {{15, 1}, {2500, 3}, {40, 1}},
      {{2500, 3}, {15, 1}, {40, 1}},
      {{0, 5}, {15, 1}, {15, 1}},
      {{1, 2}, {2, 2}, {3, 2}},
      {{1, -2}, {5, 0}, {105, 0}},
      {{-25, 1}, {5, 0}, {25, 1}},
  };
  for (const auto& c : cases) EXPECT_FIXED(c.left + c.right, c.expect);
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { (void)(TFixed{1, 19} + TFixed{1, 0}); }), "19 is not a valid fixed scale");
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { (void)(TFixed{kMax, 0} + TFixed{1, 0}); }), "Integer overflow");
  // Here the widening matters: 1 becomes 10 at scale 1, and kMax + 10 does not fit. In the next
  // line kMax itself would have to be multiplied by ten.
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { (void)(TFixed{kMax, 1} + TFixed{1, 0}); }), "Integer overflow");
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { (void)(TFixed{1, 1} + TFixed{kMax, 0}); }), "Integer overflow");
}

TEST(Fixed, SubtractionNegationAndSteps) {
  EXPECT_FIXED(TFixed(25, 1) - TFixed(5, 1), TFixed(20, 1));
  // 5 is widened to 50 at scale 1, and 50 - 25 leaves {25, 1}.
  EXPECT_FIXED(TFixed(5, 0) - TFixed(25, 1), TFixed(25, 1));
  EXPECT_FIXED(-TFixed(25, 1), TFixed(-25, 1));
  EXPECT_FIXED(+TFixed(25, 1), TFixed(25, 1));
  EXPECT_FIXED(FixedAbs({-5, 1}), TFixed(5, 1));
  EXPECT_FIXED(FixedAbs({5, 1}), TFixed(5, 1));

  TFixed v{15, 1};
  // The postfix form returns the value from before the step, so the result and the variable are
  // checked separately.
  EXPECT_FIXED(v++, TFixed(15, 1));
  EXPECT_FIXED(v, TFixed(25, 1));
  EXPECT_FIXED(--v, TFixed(15, 1));
  TFixed ten{10, 1};
  EXPECT_FIXED(++ten, TFixed(2, 0));  // the trailing zero goes first

  // The magnitude of kMin is one more than kMax, so negating it has to raise instead of returning
  // kMin again.
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { (void)-TFixed(kMin, 0); }), "Integer overflow");
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { (void)FixedAbs({kMin, 3}); }), "Integer overflow");
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { (void)(TFixed(1, 0) - TFixed(kMin, 0)); }), "Integer overflow");
}

TEST(Fixed, PlainProductAddsTheScales) {
  // Mantissas multiply and scales add, with no rounding: 15 x 15 is 225 at scale 1 + 1, that is
  // 2.25.
  EXPECT_FIXED(TFixed(15, 1) * TFixed(15, 1), TFixed(225, 2));
  EXPECT_FIXED(TFixed(15, 1) * 3, TFixed(45, 1));
  EXPECT_FIXED(3 * TFixed(15, 1), TFixed(45, 1));
  // Scales of opposite sign also just add: -2000 x 0.00003 is -0.06, at scale -3 + 5 = 2.
  EXPECT_FIXED(TFixed(-2, -3) * TFixed(3, 5), TFixed(-6, 2));
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { (void)(TFixed(kMax, 0) * TFixed(2, 0)); }), "Integer overflow");
  // A scale beyond 16 bits would wrap to a different number.
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { (void)(TFixed(1, 20000) * TFixed(1, 20000)); }), "Integer overflow");
}

TEST(Fixed, RescaleRoundsInEveryMode) {
  struct Case { TFixed from; TFixedRoundingMode mode; TFixed expect; };
  // Rounding 1.25 to one place is a tie between 12 and 13. rmDown and rmUp go by magnitude, so
  // -1.25 gives -12 and -13, whereas rmFloor and rmCeiling go by direction and give -13 and -12.
  // The 135 rows show half-even moving to 14, because 13 is odd. rmNone accepts 1.20 since the
  // dropped digit is zero.
  const Case cases[] = {
      {{125, 2}, rmHalfEven, {12, 1}}, {{125, 2}, rmHalfUp, {13, 1}},   {{125, 2}, rmHalfDown, {12, 1}},
      {{125, 2}, rmUp, {13, 1}},       {{125, 2}, rmDown, {12, 1}},     {{125, 2}, rmCeiling, {13, 1}},
      {{125, 2}, rmFloor, {12, 1}},    {{120, 2}, rmNone, {12, 1}},
      {{-125, 2}, rmFloor, {-13, 1}},  {{-125, 2}, rmCeiling, {-12, 1}}, {{-125, 2}, rmUp, {-13, 1}},
      {{-125, 2}, rmDown, {-12, 1}},   {{-125, 2}, rmHalfUp, {-13, 1}},  {{-125, 2}, rmHalfEven, {-12, 1}},
      {{-125, 2}, rmHalfDown, {-12, 1}},
      {{135, 2}, rmHalfEven, {14, 1}}, {{-135, 2}, rmHalfEven, {-14, 1}},
      {{126, 2}, rmHalfDown, {13, 1}}, {{124, 2}, rmHalfUp, {12, 1}},
      {{121, 2}, rmCeiling, {13, 1}},  {{-121, 2}, rmFloor, {-13, 1}},
      {{kMin, 0}, rmHalfUp, {kMin, 0}}, {{kMin, 1}, rmHalfUp, {-922337203685477581, 0}},
  };
  // The scale of the expected value doubles as the target scale of the call.
  for (const auto& c : cases)
    EXPECT_FIXED(c.from.Rescale(c.expect.Scale, c.mode), c.expect) << c.from.Value << " " << kModeNames[c.mode];
  // Going to a larger scale only appends zeros, so rmNone is enough.
  EXPECT_FIXED(TFixed(125, 2).Rescale(4, rmNone), TFixed(12500, 4));
  EXPECT_FIXED(TFixed(125, -2).Rescale(0, rmNone), TFixed(12500, 0));
  EXPECT_EQ(ErrorOf<rtl::EMathError>([] { TFixed(125, 2).Rescale(1, rmNone); }), "Rounding is necessary");
  // The message names the size of the step, 25 - 2 = 23, and not the requested scale.
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { TFixed(125, 2).Rescale(25, rmNone); }), "23 is not a valid fixed scale");
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { TFixed(125, 21).Rescale(0, rmDown); }), "21 is not a valid fixed scale");
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { TFixed(kMax, 0).Rescale(1, rmDown); }), "Integer overflow");
}

TEST(Fixed, NormalizeRemovesTrailingZerosDownToTheMinimum) {
  struct Case { TFixed from; int32_t minScale; TFixed expect; };
  // Zeros are removed only while the scale stays at or above the minimum, and none are added:
  // {1000, 3} with minimum 5 is unchanged. The scale may go below zero, as 1000 becomes {1, -3}.
  // Zero has no last significant digit to stop at, so it settles at scale 0, or at the minimum if
  // that is higher.
  const Case cases[] = {
      {{1000, 3}, 0, {1, 0}},       {{1000, 3}, 2, {100, 2}},      {{0, 5}, 2, {0, 2}},
      {{0, 5}, -32768, {0, 0}},     {{1000, 0}, -32768, {1, -3}},  {{1230, 2}, -32768, {123, 1}},
      {{-500, 1}, 0, {-50, 0}},     {{7, 3}, 0, {7, 3}},            {{1000, 3}, 5, {1000, 3}},
  };
  for (const auto& c : cases) EXPECT_FIXED(c.from.Normalize(c.minScale), c.expect) << c.from.Value;
}

TEST(Fixed, FixedMultiplyRoundsToTheTargetScale) {
  struct Case { TFixed left, right; int scale; TFixedRoundingMode mode; bool force; TFixed expect; };
  // 1.23 x 4.56 is 5.6088, so two places give 561 or 560 depending on the mode. The flag decides
  // what happens when the product has fewer places than asked: 0.5 x 3 stays {15, 1} without it
  // and is padded to {150, 2} with it.
  const Case cases[] = {
      {{123, 2}, {456, 2}, 2, rmHalfUp, false, {561, 2}},
      {{123, 2}, {456, 2}, 2, rmDown, false, {560, 2}},
      {{-123, 2}, {456, 2}, 2, rmFloor, false, {-561, 2}},
      {{5, 1}, {3, 0}, 2, rmHalfUp, false, {15, 1}},
      {{5, 1}, {3, 0}, 2, rmNone, false, {15, 1}},
      {{5, 1}, {3, 0}, 2, rmDown, true, {150, 2}},
      {{0, 7}, {3, 0}, 2, rmDown, false, {0, 2}},
      // Digits of the left operand are given up instead of overflowing.
      {{123456789012345678, 9}, {1000, 0}, 2, rmHalfUp, false, {12345678901235, 2}},
      // ... and still take part in the rounding: 92233720368547758.46 rounds down,
      // where rounding in two steps would have gone through .5 and up.
      {{4611686018427387923, 2}, {2, 0}, 0, rmHalfUp, false, {92233720368547758, 0}},
      {{4611686018427387923, 2}, {2, 0}, 1, rmHalfUp, false, {922337203685477585, 1}},
      // Fewer places than asked: the product keeps the places it has left.
      {{4611686018427387923, 2}, {2, 0}, 5, rmHalfUp, false, {922337203685477585, 1}},
      // The right operand gives up its 19th digit.
      {{2, 0}, {1000000000000000001, 18}, 2, rmDown, false, {200, 2}},
      {{kMin, 0}, {1, 0}, 0, rmNone, false, {kMin, 0}},
  };
  for (const auto& c : cases)
    EXPECT_FIXED(FixedMultiply(c.left, c.right, c.scale, c.mode, c.force), c.expect)
        << c.left.Value << " x " << c.right.Value << " " << kModeNames[c.mode];
  EXPECT_EQ(ErrorOf<rtl::EMathError>([] { FixedMultiply({123, 2}, {456, 2}, 2, rmNone, false); }), "Rounding is necessary");
  // kMin times -1 is one more than kMax.
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { FixedMultiply({kMin, 0}, {-1, 0}, 0, rmDown, false); }), "Integer overflow");
  // The product has scale 1, and padding it to 30 would be a step of 29.
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { FixedMultiply({5, 1}, {3, 0}, 30, rmDown, true); }),
            "29 is not a valid fixed scale");
  // The product is about 8.5e37 and fits 64 bits only after 19 digits are given up, which leaves
  // it at scale -19. From there to scale 0 is a step of 19.
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { FixedMultiply({kMax, 0}, {kMax, 0}, 0, rmDown, true); }),
            "19 is not a valid fixed scale");
  // The step from -19 to -18 is valid, but multiplying about 8.5e18 by ten overflows.
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { FixedMultiply({kMax, 0}, {kMax, 0}, -18, rmDown, true); }), "Integer overflow");
  // Where an input fails two ways, the product at the operands' scale (here a
  // dropped digit that needs rounding) fails before the target scale is checked.
  EXPECT_EQ(ErrorOf<rtl::EMathError>([] { FixedMultiply({kMax, 0}, {3, 0}, -20, rmNone, false); }), "Rounding is necessary");
  // rmDown lets the dropped digit pass, leaving the product at scale -1, so the step to -20 is 19
  // and is refused.
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { FixedMultiply({kMax, 0}, {3, 0}, -20, rmDown, false); }),
            "19 is not a valid fixed scale");
}

// Products whose left digits are given up, where the product at the operands'
// own scale does not fit but the result at the target scale does.
TEST(Fixed, FixedMultiplyGivesAProductThatFitsAtTheTargetScale) {
  struct Case { TFixed left, right; int scale; TFixedRoundingMode mode; TFixed expect; };
  // The number 1 with 18 decimals: it leaves the value alone but adds 18 to the scale of the
  // product.
  const TFixed one18{1000000000000000000, 18};
  // In the first row 9275385.02147 times 1 would have scale 23 and a mantissa near 9.3e29, while
  // at scale 6 the result is just 9275385021470. rmNone succeeds there because only zeros are
  // dropped.
  const Case cases[] = {
      {{927538502147, 5}, one18, 6, rmNone, {9275385021470, 6}},
      {{927538502147, 5}, one18, 2, rmHalfUp, {927538502, 2}},
      {{-927538502147, 5}, one18, 6, rmDown, {-9275385021470, 6}},
      {{7499999999, 4}, {123456789012345678, 18}, 2, rmHalfEven, {9259259, 2}},
  };
  for (const auto& c : cases)
    EXPECT_FIXED(FixedMultiply(c.left, c.right, c.scale, c.mode, false), c.expect)
        << c.left.Value << " x " << c.right.Value << " to " << c.scale;
}

TEST(Fixed, FixedDivideRoundsTheExactQuotient) {
  struct Case { TFixed left, right; int scale; TFixedRoundingMode mode; TFixed expect; };
  // The quotient is rounded once, from its exact value: 2 / 3 at four places is 0.6667 half up and
  // 0.6666 down, and 1 / 4 at one place is a true tie that goes to 0.2. An exact quotient is still
  // given at the requested scale, as in the row where zero becomes {0, 3}.
  const Case cases[] = {
      {{2, 0}, {3, 0}, 4, rmHalfUp, {6667, 4}},
      {{2, 0}, {3, 0}, 4, rmDown, {6666, 4}},
      {{2, 0}, {-3, 0}, 4, rmHalfUp, {-6667, 4}},
      {{1, 0}, {4, 0}, 1, rmHalfEven, {2, 1}},
      {{12399, 4}, {1, 0}, 2, rmHalfUp, {124, 2}},
      {{12399, 4}, {1, 0}, 2, rmDown, {123, 2}},
      // A tie goes to the even neighbour of the quotient itself.
      {{3, 0}, {4, 0}, 1, rmHalfEven, {8, 1}},
      {{7, 0}, {2, 0}, 0, rmHalfEven, {4, 0}},
      {{5, 0}, {2, 0}, 0, rmHalfEven, {2, 0}},
      {{-7, 0}, {2, 0}, 0, rmHalfEven, {-4, 0}},
      {{135, 3}, {1, 0}, 2, rmHalfEven, {14, 2}},
      {{125, 3}, {1, 0}, 2, rmHalfEven, {12, 2}},
      {{-1, 0}, {3, 0}, 2, rmFloor, {-34, 2}},
      {{-1, 0}, {3, 0}, 2, rmCeiling, {-33, 2}},
      {{1, 0}, {3, 0}, 2, rmUp, {34, 2}},
      // More places than one widening gives.
      {{1, 0}, {100000000000000000, 0}, 30, rmNone, {10000000000000, 30}},
      {{0, 0}, {7, 0}, 3, rmNone, {0, 3}},
      {{kMin, 0}, {1, 0}, 0, rmNone, {kMin, 0}},
  };
  for (const auto& c : cases)
    EXPECT_FIXED(FixedDivide(c.left, c.right, c.scale, c.mode), c.expect)
        << c.left.Value << " / " << c.right.Value << " " << kModeNames[c.mode];
  // A zero divisor is refused whatever its scale.
  EXPECT_EQ(ErrorOf<rtl::EZeroDivide>([] { FixedDivide({1, 0}, {0, 3}, 2, rmHalfUp); }), "Divide by zero");
  EXPECT_EQ(ErrorOf<rtl::EMathError>([] { FixedDivide({12399, 4}, {1, 0}, 2, rmNone); }), "Rounding is necessary");
  // Dividing the smallest 64-bit integer by -1 is undefined in C++, so the case must be caught
  // before the machine division. Its message differs from that of the other overflows.
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { FixedDivide({kMin, 0}, {-1, 0}, 0, rmDown); }), "Integer overflow (range)");
  // Dividing by 0.1 multiplies by ten, which kMax cannot take.
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { FixedDivide({kMax, 0}, {1, 1}, 0, rmDown); }), "Integer overflow");
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { FixedDivide({1, 40}, {1, 0}, 0, rmDown); }), "40 is not a valid fixed scale");
  // The whole part overflowing at the target scale is met before the rounding of the rest.
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { FixedDivide({kMax, 0}, {3, 0}, 18, rmNone); }), "Integer overflow");
}

// The operator gives a plain integer cut toward zero, so -3.5 becomes -3 and not -4.
TEST(Fixed, IntegerDivisionTruncates) {
  EXPECT_EQ(TFixed(7, 0) / TFixed(2, 0), 3);
  EXPECT_EQ(TFixed(-7, 0) / TFixed(2, 0), -3);
  // Operands of different scales are brought together first: 7.50 / 0.25 is 750 / 25.
  EXPECT_EQ(FixedDivideToInteger({75, 1}, {25, 2}), 30);
  EXPECT_EQ(ErrorOf<rtl::EZeroDivide>([] { (void)(TFixed(7, 0) / TFixed(0, 0)); }), "Divide by zero");
}

TEST(Fixed, DivideByIntRaisesTheScaleForPowersOfTen) {
  // For a power of ten the mantissa stays as it is and the scale grows by the number of zeros, so
  // no digit is lost.
  EXPECT_FIXED(TFixed(5, 0).DivideByInt(100), TFixed(5, 2));
  EXPECT_FIXED(TFixed(5, 1).DivideByInt(1), TFixed(5, 1));
  // Other divisors may give an endless quotient, and this one is cut to fifteen digits. An exact
  // one comes out short: 0.01 / -4 is -0.0025, or {-25, 4}.
  EXPECT_FIXED(TFixed(1, 0).DivideByInt(3), TFixed(333333333333333, 15));
  EXPECT_FIXED(TFixed(1, 2).DivideByInt(-4), TFixed(-25, 4));
  EXPECT_EQ(ErrorOf<rtl::EZeroDivide>([] { TFixed(1, 0).DivideByInt(0); }), "Divide by zero");
}

TEST(Fixed, FixedMinPrefersTheSecondOfEqualValues) {
  // The values are equal, so only the scale of the result shows which argument was returned.
  EXPECT_FIXED(FixedMin({15, 1}, {150, 2}), TFixed(150, 2));
  EXPECT_FIXED(FixedMin({1, 0}, {2, 0}), TFixed(1, 0));
  EXPECT_FIXED(FixedMin({2, 0}, {1, 0}), TFixed(1, 0));
}

TEST(Fixed, DoubleToFixedTakesFifteenSignificantDigits) {
  struct Case { double from; TFixed expect; };
  // Fifteen digits are what a double reliably carries, so 2.675 gives {2675, 3} and not the digits
  // of its binary neighbour. Trailing zeros go even left of the point, which makes 100 {1, -2}.
  // 123456789012345678 is rounded to 123456789012346 thousands, and negative zero loses its sign.
  const Case cases[] = {
      {0.1, {1, 1}},       {1.5, {15, 1}},        {0.05, {5, 2}},        {100, {1, -2}},
      {0, {0, 0}},         {-0.0, {0, 0}},        {123456.789, {123456789, 3}}, {1e-20, {1, 20}},
      {-2.5, {-25, 1}},    {1.0 / 3, {333333333333333, 15}}, {2.675, {2675, 3}},
      {123456789012345678.0, {123456789012346, -3}},
  };
  for (const auto& c : cases) {
    EXPECT_FIXED(DoubleToFixed(c.from), c.expect) << c.from;
    // The converting constructor has to agree with the function in value and scale.
    EXPECT_FIXED(TFixed(c.from), c.expect) << c.from;
  }
  // The negative scale from the table must expand again to the full integer.
  EXPECT_EQ(DoubleToFixed(100).Trunc(), 100);
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ErrorOf<rtl::EConvertError>([&] { DoubleToFixed(inf); }), "INF is not a valid double value");
  EXPECT_EQ(ErrorOf<rtl::EConvertError>([&] { DoubleToFixed(-inf); }), "-INF is not a valid double value");
  EXPECT_EQ(ErrorOf<rtl::EConvertError>([] { DoubleToFixed(std::nan("")); }), "NAN is not a valid double value");
}

TEST(Fixed, DoubleToFixedScaleRoundsHalfToEven) {
  // 0.125 and 0.375 are exact in binary, so 12.5 and 37.5 are real ties and go to the even 12 and
  // 38.
  EXPECT_FIXED(DoubleToFixedScale(2, 0.125), TFixed(12, 2));
  EXPECT_FIXED(DoubleToFixedScale(2, 0.375), TFixed(38, 2));
  EXPECT_FIXED(DoubleToFixedScale(0, -2.5), TFixed(-2, 0));
  EXPECT_FIXED(DoubleToFixedScale(3, 1.2345), TFixed(1234, 3));  // 1.2344999... in binary
  EXPECT_TRUE(ErrorOf<rtl::EAssertionFailed>([] { DoubleToFixedScale(-1, 1.0); }).startsWith("Invalid precision"));
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { DoubleToFixedScale(19, 1.0); }), "19 is not a valid fixed scale");
  // At two places 1e18 needs the mantissa 1e20, which is beyond 64 bits.
  EXPECT_EQ(ErrorOf<rtl::EInvalidOp>([] { DoubleToFixedScale(2, 1e18); }), "Invalid floating point operation");
}

TEST(Fixed, IntegerConversions) {
  // Round takes ties to the even neighbour, 2.5 to 2 and 3.5 to 4, while Trunc and the integer
  // casts cut toward zero.
  EXPECT_EQ(TFixed(25, 1).Round(), 2);
  EXPECT_EQ(TFixed(35, 1).Round(), 4);
  EXPECT_EQ(TFixed(-25, 1).Round(), -2);
  EXPECT_EQ(TFixed(26, 1).Round(), 3);
  EXPECT_EQ(TFixed(-25, 1).Trunc(), -2);
  EXPECT_EQ(TFixed(1, -2).Trunc(), 100);
  EXPECT_EQ(static_cast<int64_t>(TFixed(-99, 1)), -9);
  EXPECT_EQ(static_cast<int32_t>(TFixed(-25, 1)), -2);
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { TFixed(1, 19).Trunc(); }), "19 is not a valid fixed scale");
  // The message gives the magnitude of the scale, without its sign. Round refuses the same number
  // with a different exception class.
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { TFixed(1, -19).Trunc(); }), "19 is not a valid fixed scale");
  EXPECT_EQ(ErrorOf<rtl::EInvalidOp>([] { TFixed(1, -19).Round(); }), "Invalid floating point operation");
  // Five thousand million does not fit 32 bits; its low bits would be another number.
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { (void)static_cast<int32_t>(TFixed(5000000000LL, 0)); }), "Integer overflow");
}

TEST(Fixed, CurrencyAndDoubleConversions) {
  EXPECT_EQ(FixedToCurrency({125, 3}).Value, 1250);
  // Currency keeps four decimals and the fifth is cut, not rounded: 1.23456 gives 12345, and the
  // negative amount gives -12345.
  EXPECT_EQ(FixedToCurrency({123456, 5}).Value, 12345);
  EXPECT_EQ(FixedToCurrency({-123456, 5}).Value, -12345);
  EXPECT_EQ(static_cast<rtl::Currency>(TFixed(1, -2)).Value, 1000000);
  // The way back takes scale 4 as it is and keeps the trailing zero.
  EXPECT_FIXED(FixedFromCurrency(rtl::Currency::FromScaled(123450)), TFixed(123450, 4));
  EXPECT_FIXED(TFixed(rtl::Currency::FromScaled(-5)), TFixed(-5, 4));
  // Widening to four decimals multiplies the mantissa by 10000.
  EXPECT_EQ(ErrorOf<rtl::EIntOverflow>([] { FixedToCurrency({kMax, 0}); }), "Integer overflow");

  EXPECT_EQ(TFixed(15, 1).ToDouble(), 1.5);
  EXPECT_EQ(TFixed(1, -2).ToDouble(), 100.0);
  // Scale 21 is beyond the power table, yet the conversion to double must still work.
  EXPECT_EQ(TFixed(-1, 21).ToDouble(), -1e-21);
  EXPECT_EQ(static_cast<double>(TFixed(2675, 3)), 2.675);
}
