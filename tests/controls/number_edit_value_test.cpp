// The number edit's exact decimals: reading, writing, rescaling, comparing and
// the conversion of doubles, and a randomized check of reading, clamping and
// formatting against a decimal reference kept in 128-bit integers.
#include "controls/edit/number_edit.h"
#include "controls/edit/number_edit_value.h"
#include "grid_test_helpers.h"
#include "rtl/format_settings.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <random>

namespace controls::test_support {
namespace {

// Checks decimals kept as a whole Value and a count of Decimals, so 1.50 is {150, 2}. Tables of
// cases drive parsing, writing, rescaling, comparing and converting from double. Two seeded random
// runs follow: one sends decimal text through a double and back, the other sets values on a number
// edit and compares its text with a reference worked out in 128-bit integers. This operator
// compares the representation, so {15, 1} and {150, 2} differ here, while CompareNumberEditValues
// finds them equal.
bool operator==(const TNumberEditValue& A, const TNumberEditValue& B) {
  return A.Value == B.Value && A.Decimals == B.Decimals;
}

// Decimals counts the digits after the separator, so "1." has none and ".5" has one. The separator
// is the one passed in, which is why "1,5" fails, and a leading space is not skipped. Both ends of
// int64 are read, and one past the upper end is refused.
TEST(NumberEditValue, ParsesTextWithTheFirstSeparatorOnly) {
  struct Case { const char* text; bool ok; TNumberEditValue expect; };
  const Case cases[] = {
      {"12", true, {12, 0}},        {"-0.05", true, {-5, 2}},       {"+1.50", true, {150, 2}},
      {"1.", true, {1, 0}},         {".5", true, {5, 1}},           {"", false, {}},
      {"-", false, {}},             {"1.2.3", false, {}},           {"1,5", false, {}},
      {"9223372036854775807", true, {INT64_MAX, 0}},                {"9223372036854775808", false, {}},
      {"-9223372036854775808", true, {INT64_MIN, 0}},               {" 1", false, {}},
  };
  for (const auto& c : cases) {
    TNumberEditValue v;
    EXPECT_EQ(ParseNumberEditValue(QString::fromUtf8(c.text), u'.', v), c.ok) << c.text;
    // A refused text has no expected value, so what v holds after a failure is left open.
    if (c.ok) {
      EXPECT_TRUE(v == c.expect) << c.text << " gave " << v.Value << "/" << v.Decimals;
    }
  }
}

// The digits are padded with zeros to Decimals + 1, which puts one before the separator: {5, 2}
// becomes 005 and then 0.05. INT64_MIN is listed because its magnitude does not fit a positive
// int64.
TEST(NumberEditValue, WritesAtLeastDecimalsPlusOneDigits) {
  struct Case { TNumberEditValue v; const char* expect; };
  const Case cases[] = {{{5, 2}, "0.05"}, {{-5, 2}, "-0.05"}, {{12000, 0}, "12000"}, {{150, 2}, "1.50"},
                        {{INT64_MIN, 0}, "-9223372036854775808"}, {{0, 3}, "0.000"}};
  for (const auto& c : cases) EXPECT_EQ(WriteNumberEditValue(c.v, u'.'), QString::fromUtf8(c.expect));
}

// Dropping decimals rounds even with multiply off: 1.25 to one decimal gives 13, -1.25 gives -13.
// Adding decimals needs multiply, otherwise {5, 0} stays as it is. Two cases leave the int64
// range: {5, 20} would need a division by 10^20 and comes back unchanged, and INT64_MAX padded by
// two decimals stays at INT64_MAX.
TEST(NumberEditValue, RescalesHalfAwayFromZeroAndPadsOnlyWhenAllowed) {
  struct Case { TNumberEditValue v; int decimals; bool multiply; TNumberEditValue expect; };
  const Case cases[] = {
      {{125, 2}, 1, false, {13, 1}},   {{-125, 2}, 1, false, {-13, 1}}, {{124, 2}, 1, false, {12, 1}},
      {{5, 0}, 2, true, {500, 2}},     {{5, 0}, 2, false, {5, 0}},       {{5, 20}, 0, false, {5, 20}},
      {{INT64_MAX, 0}, 2, true, {INT64_MAX, 2}},
  };
  for (const auto& c : cases) {
    const TNumberEditValue r = RescaleNumberEditValue(c.v, c.decimals, c.multiply);
    EXPECT_TRUE(r == c.expect) << c.v.Value << "/" << c.v.Decimals << " -> " << r.Value << "/" << r.Decimals;
  }
}

// {1, 19} against {1, 0} cannot be settled by scaling in int64, since 10^19 is above INT64_MAX.
TEST(NumberEditValue, ComparesAcrossDecimals) {
  struct Case { TNumberEditValue a, b; int expect; };
  const Case cases[] = {
      {{150, 2}, {15, 1}, 0},   {{151, 2}, {15, 1}, 1},  {{-151, 2}, {-15, 1}, -1}, {{0, 5}, {-1, 0}, 1},
      {{1, 0}, {0, 3}, 1},      {{149, 2}, {15, 1}, -1}, {{1, 19}, {0, 0}, 1},      {{1, 19}, {1, 0}, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareNumberEditValues(c.a, c.b), c.expect) << c.a.Value << "/" << c.a.Decimals;
    // The swapped call must give the opposite sign, so each row covers both orders of the scales.
    EXPECT_EQ(CompareNumberEditValues(c.b, c.a), -c.expect) << c.a.Value << "/" << c.a.Decimals;
  }
}

// The decimals asked for are an upper limit: zeros at the end of the fraction go, so 0.01 at 15
// gives {1, 2} and 9.999 at 2 rounds to 10.00 and gives {10, 0}. Expecting 29 for 0.285 rules out
// a plain product, because 0.285 * 100 is slightly below 28.5 in a double. Saturating brings 1e20
// to the nearest end of int64 but does not make NaN acceptable.
TEST(NumberEditValue, ConvertsDoublesAtTheWantedDecimals) {
  struct Case { double d; int decimals; bool saturate; bool ok; TNumberEditValue expect; };
  const Case cases[] = {
      {0.285, 2, false, true, {29, 2}},   {0.01, 15, false, true, {1, 2}},   {1e20, 0, false, false, {}},
      {-1e20, 0, true, true, {INT64_MIN, 0}}, {1e20, 0, true, true, {INT64_MAX, 0}},
      {std::nan(""), 2, true, false, {}}, {0.0, 15, false, true, {0, 0}},    {0.006, 2, false, true, {1, 2}},
      {9.999, 2, false, true, {10, 0}}, {123456789012345.0, 15, false, true, {123456789012345, 0}},
  };
  for (const auto& c : cases) {
    TNumberEditValue v;
    EXPECT_EQ(DoubleToNumberEditValue(c.d, c.decimals, c.saturate, v), c.ok) << c.d;
    if (c.ok) {
      EXPECT_TRUE(v == c.expect) << c.d << " gave " << v.Value << "/" << v.Decimals;
    }
  }
}

TEST(NumberEditValue, DecimalTextSurvivesTheTripThroughADouble) {
  std::mt19937_64 random(20261217);
  for (int i = 0; i < 5000; ++i) {
    const int decimals = int(random() % 7);
    // At most fifteen significant digits: what a double holds exactly as decimal text.
    const int64_t value = (random() % 2 ? -1 : 1) * int64_t(random() % uint64_t(PowerOfTen(15)));
    const QString text = WriteNumberEditValue(TNumberEditValue(value, decimals), u'.');
    TNumberEditValue back;
    ASSERT_TRUE(DoubleToNumberEditValue(text.toDouble(), decimals, false, back)) << text.toStdString();
    // Compared by value and not with ==, because the conversion drops trailing zeros: {1500, 3}
    // comes back as {15, 1}.
    EXPECT_EQ(CompareNumberEditValues(back, TNumberEditValue(value, decimals)), 0) << text.toStdString();
  }
}

// ---- randomized: reading, clamping and formatting of the edit ------------------

// The reference: a decimal as a 128-bit integer of 10^-20 units.
using Wide = __int128;
// The largest product built from these powers is below 10^38, 18 digits times 10^20, which still
// fits a signed 128-bit integer.
Wide Pow10(int N) {
  Wide r = 1;
  while (N-- > 0) r *= 10;
  return r;
}

QString ReferenceText(Wide Units, int Precision) {
  // Half away from zero at Precision decimals, then written digit by digit.
  const Wide step = Pow10(20 - Precision);
  const bool negative = Units < 0;
  Wide magnitude = negative ? -Units : Units;
  Wide q = magnitude / step;
  // Doubling the remainder tests for a half without fractions: 1.25 at one decimal leaves 5 *
  // 10^18 of a step of 10^19, so 12 becomes 13.
  if ((magnitude % step) * 2 >= step) ++q;
  QString digits;
  // The body runs once even for zero, which gives the digit 0.
  do {
    digits.prepend(QChar(u'0' + int(q % 10)));
    q /= 10;
  } while (q > 0);
  while (digits.size() < Precision + 1) digits.prepend(u'0');
  if (Precision > 0) digits.insert(digits.size() - Precision, u'.');
  // True when the text is zeros and a separator alone, so -0.004 at two decimals is written 0.00
  // without a sign.
  const bool zero = digits.count(u'0') + (Precision > 0 ? 1 : 0) == digits.size();
  return (negative && !zero ? QStringLiteral("-") : QString()) + digits;
}

TEST(NumberEditRandomized, ReadsClampsAndFormatsLikeAnExactDecimal) {
  EnsureGridApplication();
  rtl::ScopedFormatSettings settings(rtl::TFormatSettings::Invariant());
  std::mt19937_64 random(39);
  TZarelNumberEdit edit;
  for (int i = 0; i < 4000; ++i) {
    const int precision = int(random() % 7);
    const int maxLength = precision + 1 + int(random() % (18 - precision));
    const bool negatives = random() % 2;
    edit.SetFormat(precision == 0 ? nefInteger : nefFixed);
    edit.SetOptions(negatives ? TNumberEditOptions{neoNegativeAllowed} : TNumberEditOptions{});
    // The length is opened to 18 before the precision is set, so a short length from the round
    // before cannot limit it. Setting the final length afterwards may cut the precision: 6
    // decimals in length 7 with negatives allowed leave 7 - 1 - 1 = 5.
    edit.SetMaxLength(18);
    edit.SetPrecision(precision);
    edit.SetMaxLength(maxLength);
    ASSERT_EQ(edit.Precision(), std::min(precision, edit.MaxLength() - 1 - (negatives ? 1 : 0)));
    const int effective = edit.Precision();

    const int decimals = int(random() % 8);
    const int64_t value = (random() % 2 ? -1 : 1) * int64_t(random() % 1000000000000000LL);
    edit.SetAsValue(TNumberEditValue(value, decimals));

    Wide units = Wide(value) * Pow10(20 - decimals);
    if (units < 0 && !negatives) units = 0;
    // The length counts digits without the separator: length 4 at two decimals allows up to 99.99.
    // The lower limit has one digit less, as the sign takes a place, so it is -9.99.
    const Wide highest = (Pow10(edit.MaxLength()) - 1) * Pow10(20 - effective);
    const Wide lowest = -(Pow10(edit.MaxLength() - 1) - 1) * Pow10(20 - effective);
    // Clamping comes before rounding, so 99.996 under a limit of 99.99 does not round up to
    // 100.00.
    units = std::clamp(units, lowest, highest);
    const QString expect = ReferenceText(units, effective);
    ASSERT_EQ(edit.text(), expect) << value << "/" << decimals << " precision " << effective << " max "
                                   << edit.MaxLength();
    ASSERT_TRUE(edit.Valid());
    const TNumberEditValue read = edit.AsValue();
    // Comparing the written text checks the decimals too: 1.50 has to be read as {150, 2}, as {15,
    // 1} would be written 1.5.
    ASSERT_EQ(WriteNumberEditValue(read, u'.'), expect);
  }
}

}  // namespace
}  // namespace controls::test_support
