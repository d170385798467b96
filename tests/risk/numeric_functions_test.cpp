/*
 * Checks the numeric helpers against tables of arguments and expected results. Results that are
 * doubles mostly go through SameDouble, which compares bits, so a wrong sign of zero or a
 * neighbouring double fails. RoundHalfUp also runs through a data file of exactly evaluated cases.
 * Formatting depends on program-wide settings, which its test installs first, and the cell readers
 * get a small table built in memory. The tested header is included first, so it must compile
 * without help from the others.
 */
#include "risk/numeric_functions.h"

#include <gtest/gtest.h>

#include "vyx_test.h"

#include <QFile>
#include <bit>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <limits>
#include <string>

#include "rtl/exceptions.h"
#include "rtl/format_settings.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

using namespace risk;
using table::tDecimalRoundingCtrl;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// SameDouble accepts this value only with the same bits, so a function that passes NaN through
// must return the very one it was given.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Equal bit for bit, so that -0.0 differs from 0.0 and NaN equals NaN.
::testing::AssertionResult SameDouble(double Actual, double Expect) {
  if (std::bit_cast<uint64_t>(Actual) == std::bit_cast<uint64_t>(Expect)) return ::testing::AssertionSuccess();
  // The hexadecimal form shows the exact bits; 17 significant digits are enough to tell any two
  // doubles apart in decimal.
  return ::testing::AssertionFailure() << std::hexfloat << Actual << " (" << std::defaultfloat
                                       << std::setprecision(17) << Actual << "), expected " << Expect;
}

// Results behave as if a half and a small nudge were added to the scaled value and the floor
// taken. For -1.5 at 0 places that is just above -1, so -1; 2.675 gives 2.68 but -2.675 gives
// -2.67, since halves go up and not away from zero.
TEST(RoundHalfUp, RoundsTheNudgedValueWithHalvesTowardPlusInfinity) {
  struct Case { int decimals; double x; double expect; };
  const Case cases[] = {
      {2, 1.005, 1.01},  // 1.00499999999999989... is lifted over the half by the nudge
      {2, -1.005, -1.0},
      {2, 2.675, 2.68},
      {2, -2.675, -2.67},
      {0, 0.5, 1.0},
      {0, -0.5, 0.0},  // a positive zero: floor(c) is 0
      {0, -1.5, -1.0},
      {0, -0.4, 0.0},
      {0, 0.4999999999991, 1.0},  // within the nudge of the half
      {0, 0.4999999999989, 0.0},
      {2, -1234.4, -1234.4},
      {3, 123.4565, 123.457},
      {6, 0.0, 0.0},
      {6, -0.0, 0.0},
      {0, 4503599627370495.5, 4503599627370496.0},  // 2^52 - 1/2
      {2, 92233720368547.75, 92233720368547.75},    // units 9223372036854775, below 2^63 - 2
      // The double nearest the rounded decimal, where an extended-precision
      // quotient rounded again to double lands on the neighbour.
      {6, -20616.475503500013, -20616.475504},
      {6, 1606.9515484999999, 1606.951549},
      {6, 96340.042641499953, 96340.042641},
      // Twelve places and more: the nudge shrinks to a hundredth of the last place.
      {12, 0.0, 0.0},
      {15, 1e-15, 1e-15},
      {18, 1.5, 1.5},
      {11, 3.4e-11, 3e-11},
      {12, 2.5e-12, 3e-12},
      {10, 3.489e-10, 3e-10},  // up to ten places the nudge is 1e-12
      {10, 3.491e-10, 4e-10},
  };
  for (const auto& c : cases) EXPECT_TRUE(SameDouble(RoundHalfUp(c.decimals, c.x), c.expect)) << c.decimals << " " << c.x;
}

// The argument comes back untouched for -1 and 19 places, for infinities and NaN, and when the
// scaled value leaves the 64-bit range: 1e17 at 2 places would be 1e19, and 9.3 at 18 places
// 9.3e18, both above 2^63, about 9.22e18.
TEST(RoundHalfUp, ReturnsTheArgumentWhenItCannotRound) {
  struct Case { int decimals; double x; };
  const Case cases[] = {
      {-1, 123.456},  {19, 1.25},        {0, 9.3e18},   {0, -9.3e18}, {2, 1e17},
      {0, kInf},      {3, -kInf},        {0, kNaN},     {18, 9.3},    {0, 1e300},
      {0, 9223372036854775808.0},  // 2^63
      {0, -9223372036854775808.0},
  };
  for (const auto& c : cases) EXPECT_TRUE(SameDouble(RoundHalfUp(c.decimals, c.x), c.x)) << c.decimals << " " << c.x;
  // The largest doubles below 2^63 still round.
  EXPECT_TRUE(SameDouble(RoundHalfUp(0, 9223372036854774784.0), 9223372036854774784.0));
  // Doubles of this size lie 1024 apart, so the next one down is -2^63, which the table above
  // expects back unchanged.
  EXPECT_TRUE(SameDouble(RoundHalfUp(0, -9223372036854774784.0), -9223372036854774784.0));
}

double ParseDouble(const QByteArray& Text) {
  double value = 0;
  // from_chars ignores the locale and gives the nearest double. The end pointer is checked too,
  // because it stops without an error at trailing characters.
  const auto [end, error] = std::from_chars(Text.constData(), Text.constData() + Text.size(), value);
  EXPECT_TRUE(error == std::errc() && end == Text.constData() + Text.size()) << Text.constData();
  return value;
}

// Expected values evaluated exactly with a decimal library, written once by
// tests/tools/gen_round_half_up_cases.py.
TEST(RoundHalfUp, MatchesTheExactDecimalEvaluation) {
  // The macro must expand to a string literal, as it is joined with the file name at compile time.
  QFile file(QStringLiteral(VYX_TEST_DATA "/round_half_up_cases.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  int checked = 0;
  int failed = 0;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine().trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    // A line holds the argument, the decimals and the expected value, separated by single spaces;
    // a doubled space yields an empty fourth part and fails the size check.
    const QList<QByteArray> parts = line.split(' ');
    ASSERT_EQ(parts.size(), 3) << line.constData();
    const double x = ParseDouble(parts[0]);
    const int decimals = parts[1].toInt();
    // "=" means that the argument itself is expected, bit for bit.
    const double expect = parts[2] == "=" ? x : ParseDouble(parts[2]);
    if (!SameDouble(RoundHalfUp(decimals, x), expect)) {
      ADD_FAILURE() << line.constData() << ": " << SameDouble(RoundHalfUp(decimals, x), expect).message();
      // Twenty mismatches end the run, to keep the log short. The break skips the counter, so the
      // total below fails as well.
      if (++failed == 20) break;
    }
    ++checked;
  }
  // Without this check an empty or shortened data file would pass.
  EXPECT_EQ(checked, 100000);
}

// Negative places return the plain product. From 0 on, ties leave zero on both sides: 0.5 * -5 =
// -2.5 gives -3, and -0.125 gives -0.13, where RoundHalfUp would give -0.12.
TEST(MultiplyRounded, RoundsHalfAwayFromZeroOnlyForPlacesFromZeroOn) {
  struct Case { int decimals; double a; double b; double expect; };
  const Case cases[] = {
      {-1, 0.1, 3, 0.30000000000000004},  // the plain product
      {-5, 1.0 / 3, 3, 1.0},
      {2, 0.1, 3, 0.3},
      {2, 0.125, 1, 0.13},
      {2, -0.125, 1, -0.13},
      {2, 1.005, 1, 1.01},  // within the rounding's error allowance of the tie
      {0, 2.5, 1, 3.0},
      {0, 0.5, -5, -3.0},
      {4, 12.34567, 100, 1234.567},
      {2, 1e30, 1, 1e30},  // past the 64-bit range: unchanged
  };
  for (const auto& c : cases)
    EXPECT_TRUE(SameDouble(MultiplyRounded(c.decimals, c.a, c.b), c.expect)) << c.decimals << " " << c.a << " " << c.b;
}

// Ties are judged on the decimal value: 2.675 is stored slightly below the tie, yet half-even
// gives 2.68. Negative places work here, unlike in RoundHalfUp: -2 rounds to hundreds, 1250
// becoming 1300.
TEST(RoundDecimal, RoundsInTheGivenMode) {
  struct Case { int decimals; tDecimalRoundingCtrl mode; double x; double expect; };
  const Case cases[] = {
      {0, table::drRndPos, 1234.4, 1235.0}, {0, table::drRndNeg, 1000.9, 1000.0},
      {2, table::drHalfEven, 2.665, 2.66}, {2, table::drHalfEven, 2.675, 2.68},
      {0, table::drHalfPos, -2.5, -2.0},   {0, table::drHalfNeg, 2.5, 2.0},
      {0, table::drHalfDown, -2.5, -2.0},  {0, table::drRndUp, -2.1, -3.0},
      {0, table::drRndDown, -2.9, -2.0},   {1, table::drNone, 1.77, 1.77},
      {-2, table::drHalfUp, 1250, 1300.0}, {2, table::drHalfUp, kNaN, kNaN},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(SameDouble(RoundDecimal(c.decimals, c.mode, c.x), c.expect)) << c.decimals << " " << c.mode << " " << c.x;
}

// -7 / 2 = -3.5 tells the directed modes apart: toward zero gives -3, toward minus infinity -4. A
// zero divisor raises nothing and gives an infinity with the sign of the dividend.
TEST(DivideRounded, RoundsTheQuotient) {
  struct Case { int decimals; tDecimalRoundingCtrl mode; double a; double b; double expect; };
  const Case cases[] = {
      {2, table::drHalfUp, 1, 3, 0.33},    {2, table::drHalfUp, 2, 3, 0.67},
      {0, table::drRndDown, -7, 2, -3.0},  {0, table::drRndNeg, -7, 2, -4.0},
      {2, table::drHalfUp, 1, 0, kInf},    {2, table::drHalfUp, -1, 0, -kInf},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(SameDouble(DivideRounded(c.decimals, c.mode, c.a, c.b), c.expect)) << c.a << " / " << c.b;
  // Tested with isnan because the sign bit of the NaN from 0 / 0 depends on the platform, so a
  // comparison of bits could fail.
  EXPECT_TRUE(std::isnan(DivideRounded(2, table::drHalfUp, 0, 0)));
}

// The amount is scaled by 100 and then rounded in the given mode: 12.345 becomes 1234.5 and then
// 1235. Half-up moves ties away from zero here, so -0.125 gives -13.
TEST(ToHundredths, RoundsTheAmountInCents) {
  struct Case { tDecimalRoundingCtrl mode; double x; int64_t expect; };
  const Case cases[] = {
      {table::drHalfUp, 12.345, 1235},     {table::drHalfEven, 0.125, 12},  {table::drHalfUp, -0.125, -13},
      {table::drRndDown, -0.019, -1},      {table::drRndPos, 0.001, 1},     {table::drNone, 0.5, 50},
      {table::drHalfUp, 922337203685.47, 92233720368547},
      {table::drHalfUp, -92233720368547758.0, std::numeric_limits<int64_t>::min()},  // -2^63 fits
  };
  for (const auto& c : cases) EXPECT_EQ(ToHundredths(c.mode, c.x), c.expect) << c.mode << " " << c.x;
}

TEST(ToHundredths, RaisesWhenTheCentsDoNotFit64Bits) {
  // The first amount scales to 2^63, one more than the largest 64-bit integer, although the same
  // magnitude with a minus sign still fits.
  const double cases[] = {92233720368547758.08, -1e17, 1e300, kInf, -kInf, kNaN};
  for (double x : cases) EXPECT_THROW(ToHundredths(table::drHalfUp, x), rtl::EInvalidOp) << x;
}

TEST(FormatAmount, WritesFixedDecimalsWithOrWithoutThousandsInTheProgramSettings) {
  rtl::TFormatSettings settings = rtl::TFormatSettings::Invariant();
  settings.DecimalSeparator = u',';
  settings.ThousandSeparator = u' ';
  // FormatAmount takes no settings argument, so it has to find the separators installed here. The
  // object needs a name: a temporary would be gone at the end of this statement.
  const rtl::ScopedFormatSettings scoped(settings);
  struct Case { bool thousands; int decimals; double x; const char* expect; };
  // The digit limit shows in 1234567.891234567: it is cut to 15 digits, 1234567,89123457, and
  // zeros fill the ten places.
  const Case cases[] = {
      {false, 2, 1234567.891, "1234567,89"},
      {true, 2, 1234567.891, "1 234 567,89"},
      {true, 0, -1234.5, "-1 235"},
      {false, 2, 0.125, "0,13"},
      {false, 3, 0, "0,000"},
      // 15 significant digits at most
      {true, 2, 99999999999999.98, "100 000 000 000 000,00"},
      {false, 10, 1234567.891234567, "1234567,8912345700"},
      {false, 2, 1e19, "1E19"},  // more whole digits than 15: the general form
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatAmount(c.thousands, c.decimals, c.x), QString::fromUtf8(c.expect)) << c.x;
}

TEST(ValueOrDefault, ReadsTheCellOrTheDefaultForNull) {
  // The store must outlive the plain pointers to its table, columns and records used below.
  table::VyxPtr<table::TVyxStore> store(new table::TVyxStore(QStringLiteral("Numbers")));
  table::TVyxTable* t = store->Tables()->Add(QStringLiteral("LIMITS"));
  table::TVyxColumn* amount = t->Columns()->Add(QStringLiteral("AMOUNT"), table::dtDouble);
  table::TVyxColumn* count = t->Columns()->Add(QStringLiteral("COUNT"), table::dtInteger);
  // Values are given in the order in which the columns were added.
  table::TVyxRecord* filled = t->Insert({rtl::Variant(-12.5), rtl::Variant(7)});
  table::TVyxRecord* empty = t->Insert({rtl::Variant::Null(), rtl::Variant::Null()});

  // The default 99 differs from every stored value, so the result shows which source was used. An
  // integer cell is returned as a double.
  EXPECT_EQ(ValueOrDefault(filled, amount, 99), -12.5);
  EXPECT_EQ(ValueOrDefault(filled, count, 99), 7.0);
  EXPECT_EQ(ValueOrDefault(empty, amount, 99), 99.0);
  EXPECT_EQ(ValueOrZero(filled, amount), -12.5);
  EXPECT_EQ(ValueOrZero(empty, count), 0.0);
}

}  // namespace
