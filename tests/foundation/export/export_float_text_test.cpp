/*
 * Checks how numbers are turned into text for export, from doubles, from currency values and from
 * integers with a decimal scale. Three wrappers give the functions a buffer of the maximum size
 * and return the result as a string, so each test is a list of values and expected texts.
 * Hand-picked cases cover rounding, the choice of notation and extreme arguments, and a data file
 * adds thousands more.
 */
#include "foundation/export/export_float_text.h"

#include <QFile>
#include <QTextStream>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

std::string DoubleText(double Value, int Precision, int Decimals, char Separator = '.') {
  char out[kMaxExportFloatText];
  // The call fills the buffer and returns the length, and both happen before the string copies
  // from it. No terminating zero is needed.
  return std::string(out, size_t(ExportDoubleText(out, Value, Precision, Decimals, Separator)));
}

// Scaled is the amount times 10000, so 125000 stands for 12.5.
std::string CurrencyText(int64_t Scaled, int Precision, int Decimals) {
  char out[kMaxExportFloatText];
  return std::string(out, size_t(ExportCurrencyText(out, Scaled, Precision, Decimals, '.')));
}

// The number is Value divided by ten to the power of Scale: 145 with scale 3 is 0.145, and 1 with
// scale -2 is 100.
std::string FixedText(int64_t Value, int Scale, int Precision, int Decimals) {
  char out[kMaxExportFloatText];
  return std::string(out, size_t(ExportFixedText(out, Value, Scale, Precision, Decimals, '.')));
}

TEST(ExportFloatText, GeneralFormSwitchesToScientificOutsideThePositionalRange) {
  struct Case { double value; int precision; const char* expect; };
  // A number with more integer digits than the precision turns scientific: 123456789 fits in 9
  // digits, 1234567890 does not. On the small side 0.00015 stays positional and 0.000015 does not.
  // Precision above 17 acts as 17, and negative zero loses its sign.
  const Case cases[] = {
      {1.5e20, 15, "1.5E20"}, {1.5e-5, 15, "1.5E-5"}, {0.00123, 15, "0.00123"},
      {0.00015, 15, "0.00015"}, {-1.5e-5, 15, "-1.5E-5"}, {123456789.0, 9, "123456789"},
      {1234567890.0, 9, "1.23456789E9"}, {100.0, 15, "100"}, {0.0, 15, "0"}, {-0.0, 15, "0"},
      {2.5, 1, "2.5"},  // Precision below 2 counts as 2
      {0.1 + 0.2, 17, "0.30000000000000004"}, {0.1 + 0.2, 30, "0.30000000000000004"},
      {1e100, 15, "1E100"},
  };
  // Decimals of -1 select the general form, with no fixed number of decimals.
  for (const Case& c : cases) EXPECT_EQ(DoubleText(c.value, c.precision, -1), c.expect) << c.value;
}

TEST(ExportFloatText, FixedFormRoundsHalfAwayFromZeroAndFallsBackWhenTheIntegerPartIsTooLong) {
  struct Case { double value; int precision; int decimals; const char* expect; };
  // 123456 has six integer digits but a precision of 4, so it is rounded to four digits as
  // 1.235E5. In 99.995 the carry runs through every digit and lengthens the integer part. A result
  // that rounds to zero has no minus.
  const Case cases[] = {
      {12.5, 15, 2, "12.50"}, {0.125, 15, 2, "0.13"}, {-0.125, 15, 2, "-0.13"}, {2.5, 15, 0, "3"},
      {-0.004, 15, 2, "0.00"}, {0.006, 15, 2, "0.01"}, {123456.0, 4, 2, "1.235E5"},
      {1234.5678, 15, 0, "1235"}, {99.995, 15, 2, "100.00"}, {1.005, 15, 2, "1.00"},  // 1.005 is 1.00499999... in binary
      {123456789012.5, 15, 1, "123456789012.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(DoubleText(c.value, c.precision, c.decimals), c.expect) << c.value;
  EXPECT_EQ(DoubleText(12.5, 15, 2, ','), "12,50");
}

TEST(ExportFloatText, CurrencyAndFixedKeepEveryDigitTheyHold) {
  // 922337203685477.5807 needs 19 digits; a double has 17.
  EXPECT_EQ(CurrencyText(INT64_MAX, 19, 4), "922337203685477.5807");
  // The magnitude of the smallest value does not fit in a signed 64-bit integer, so plain negation
  // would overflow.
  EXPECT_EQ(CurrencyText(INT64_MIN, 19, 4), "-922337203685477.5808");
  EXPECT_EQ(CurrencyText(125000, 18, 2), "12.50");
  EXPECT_EQ(CurrencyText(5, 18, 2), "0.00");
  // 50 is 0.0050, exactly half a cent, and rounds up; 5 is only 0.0005 and gives zero.
  EXPECT_EQ(CurrencyText(50, 18, 2), "0.01");
  // A fixed price of 0.145 rounds up exactly; through a double it would give 0.14.
  EXPECT_EQ(FixedText(145, 3, 17, 2), "0.15");
  // This odd integer lies above 2^53, so a double could not hold its last digit.
  EXPECT_EQ(FixedText(12345678901234567, 2, 17, -1), "123456789012345.67");
  EXPECT_EQ(FixedText(1, -2, 17, -1), "100");
  EXPECT_EQ(FixedText(-5, 1, 17, 0), "-1");
}

TEST(ExportFloatText, NonFiniteValuesHaveTexts) {
  EXPECT_EQ(DoubleText(std::numeric_limits<double>::infinity(), 15, 2), "INF");
  EXPECT_EQ(DoubleText(-std::numeric_limits<double>::infinity(), 15, -1), "-INF");
  EXPECT_EQ(DoubleText(std::numeric_limits<double>::quiet_NaN(), 15, 2), "NAN");
}

// Cases made once by tests/tools/gen_export_float_cases.py, a reference of
// the rule written with Python's exact decimals.
TEST(ExportFloatText, AgreesWithTheReferenceOnThousandsOfValues) {
  QFile file(QStringLiteral(VYX_TEST_DATA "/export_float_cases.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  int checked = 0;
  while (!file.atEnd()) {
    const QList<QByteArray> parts = file.readLine().trimmed().split(' ');
    // A line holds the kind, the value, precision, decimals and the expected text, separated by
    // single spaces. Even a blank line fails here.
    ASSERT_EQ(parts.size(), 5);
    const int precision = parts[2].toInt();
    const int decimals = parts[3].toInt();
    const std::string expect = parts[4].toStdString();
    if (parts[0] == "D") {
      const double value = std::strtod(parts[1].constData(), nullptr);
      ASSERT_EQ(DoubleText(value, precision, decimals), expect) << parts[1].constData() << " P" << precision << " D" << decimals;
    } else {
      // Any kind other than D is read as a scaled currency integer.
      const int64_t scaled = parts[1].toLongLong();
      ASSERT_EQ(CurrencyText(scaled, precision, decimals), expect) << scaled << " P" << precision << " D" << decimals;
    }
    ++checked;
  }
  // Keeps an empty or shortened data file from passing unnoticed.
  EXPECT_GT(checked, 3000);
}

}  // namespace

namespace {

TEST(ExportFloatText, ExtremeScalesAndDecimalsStayInsideTheirRoom) {
  // The exponent is 18 + 32768 = 32786, and the 19 digits are rounded to 17. The fixed form asked
  // for by 0 decimals gives way to the scientific one.
  EXPECT_EQ(FixedText(INT64_MAX, -32768, 17, 0), "9.2233720368547758E32786");
  EXPECT_EQ(FixedText(1, 32767, 17, -1).size(), 42u);  // 0. and 40 decimals: the most it writes
  // The 127 decimals are capped at 40: a minus, a zero, the point and 40 digits make 43.
  EXPECT_EQ(DoubleText(-1.0 / 3, 17, 127).size(), 43u);
  // A minus, 15 integer digits, the point and 40 decimals make 57.
  EXPECT_EQ(CurrencyText(INT64_MIN, 19, 127).size(), 57u);
}

}  // namespace
