/*
 * Tests number patterns made of digit placeholders, separators, quoted text and up to three
 * sections split by ";". The same pattern language is applied to floating-point values and to
 * currency amounts held as scaled integers. Separators come from the settings, either passed in or
 * pinned for the test. Empty patterns, infinities and values that are not numbers skip the pattern
 * and use the general form.
 */
#include "rtl/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rtl/float_text.h"
#include "rtl/format_settings.h"
#include "rtl/variant.h"
#include "vyx_test.h"

using namespace rtl;

TEST(NumberFormat, FloatPatterns) {
  ScopedFormatSettings pin(TFormatSettings::Invariant());
  struct Case { const char* pattern; double value; const char* expect; };
  // "0" fills its place even without a digit, while "#" prints nothing there, so 0 under "#" gives
  // empty text. The sections serve positive, negative and zero values in that order. With a third
  // section, a value that rounds to nothing goes there, as 0.001 does; with two, the sign still
  // decides, so -0.01 gives "(0.0)".
  const Case cases[] = {
      {"#,##0.00", 1234.567, "1,234.57"},
      {"#,##0", 1234567, "1,234,567"},
      {"#,##0", 123, "123"},
      {"000,000", 5, "000,005"},
      {"0.00", 0.5, "0.50"},
      {"#.##", 0.5, ".5"},
      {"0.###", 1.5, "1.5"},
      {"0.##", 1, "1"},  // no fraction digit: no decimal point either
      {"00000", 42, "00042"},
      {"#", 0, ""},
      {"0", 2.5, "3"},  // half away from zero
      {"0", -2.5, "-3"},
      {"0", 123456, "123456"},  // more digits than placeholders
      {"0.00", -0.001, "0.00"},  // rounded to zero carries no sign
      {"0.00E+00", 1234.5, "1.23E+03"},
      {"0.00E-00", 0.00012345, "1.23E-04"},
      {"0.00E-00", 12345, "1.23E04"},
      {"0.0e+0", 0, "0.0e+0"},
      {"0E+0", -5, "-5E+0"},
      {"#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)"},
      {"#,##0.00;(#,##0.00)", 1234.5, "1,234.50"},
      {"0.00;-0.00;\"zero\"", 0, "zero"},
      {"0.00;-0.00;\"zero\"", 0.001, "zero"},  // rounds to nothing: the zero section
      {"0.0;(0.0)", -0.01, "(0.0)"},
      {"0;;", -5, "-5"},  // an empty section falls back to the first
      {"\"$\"#,##0.00", -5, "-$5.00"},
      {"0.00 \"pcs\"", 2, "2.00 pcs"},
      {"'a;b' 0", 1, "a;b 1"},  // a quoted ";" separates nothing
      {"0 \"unclosed", 7, "7 unclosed"},
      {"\"text only\"", 3, "text only"},
      {"0.00", 1e20, "100000000000000000000.00"},
      {"0;1;2;3", 0, "2"},  // a fourth section is never used
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.value), QString::fromUtf8(c.expect)) << c.pattern << " " << c.value;
}

TEST(NumberFormat, SeparatorsComeFromTheSettings) {
  TFormatSettings s = TFormatSettings::Invariant();
  s.DecimalSeparator = u',';
  s.ThousandSeparator = QChar(0xA0);
  EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5, s), QStringLiteral("1\u00A0234,50"));
  ScopedFormatSettings pin(s);
  // 2.25 is exact in binary, a true tie, and goes up to 2,3.
  EXPECT_EQ(FormatFloat(QStringLiteral("0.0"), 2.25), QStringLiteral("2,3"));
}

TEST(NumberFormat, EmptyPatternAndSpecialValuesUseTheGeneralForm) {
  ScopedFormatSettings pin(TFormatSettings::Invariant());
  EXPECT_EQ(FormatFloat(QString(), 1.5), QStringLiteral("1.5"));
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const long double inf = std::numeric_limits<long double>::infinity();
  EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), nan), FloatToStr(nan));
  EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), -inf), FloatToStr(-inf));
}

TEST(NumberFormat, CurrencyPatternsRoundTheExactAmount) {
  ScopedFormatSettings pin(TFormatSettings::Invariant());
  struct Case { const char* pattern; int64_t scaled; const char* expect; };
  // Amounts count ten-thousandths, so 12350 is exactly 1.2350 and a tie is never blurred by binary
  // fractions. The smallest 64-bit value has no positive counterpart of the same type, so its sign
  // cannot be removed by plain negation.
  const Case cases[] = {
      {"0.00", 12345, "1.23"},
      {"0.00", 12350, "1.24"},  // 1.235 exactly: half away from zero
      {"0.00", -12350, "-1.24"},
      {"#,##0.00", 10000000, "1,000.00"},
      {"0.0000", std::numeric_limits<int64_t>::min(), "-922337203685477.5808"},
      {"0", std::numeric_limits<int64_t>::max(), "922337203685478"},
      {"0.00;(0.00);-", 0, "-"},
      {"0.00;(0.00);-", 40, "-"},
      {"0.0E+00", 1234500000, "1.2E+05"},
      {"0.00", 99950, "10.00"},  // the carry runs through every nine
      {"0.00", -40, "0.00"},     // rounded to nothing carries no sign
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatCurr(QString::fromUtf8(c.pattern), Currency::FromScaled(c.scaled)), QString::fromUtf8(c.expect))
        << c.pattern << " " << c.scaled;
}
