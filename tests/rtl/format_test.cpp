/*
 * Tests the text side of numbers: a printf-like formatter with checked arguments, the conversion
 * of floating-point values to and from text, and the message of a failed assertion. The formatter
 * takes a pattern and typed arguments, and raises a conversion error when the two do not fit
 * together. The number functions are given their settings or separator directly, while the
 * formatter's test pins the process-wide ones.
 */
#include "rtl/exceptions.h"
#include "rtl/float_text.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

using rtl::Format;

TEST(Format, FillsEachConversionFromItsArgument) {
  rtl::ScopedFormatSettings pin(rtl::TFormatSettings::Invariant());
  EXPECT_EQ(Format("%d is not a valid fixed scale", 19), "19 is not a valid fixed scale");
  EXPECT_EQ(Format("%s(%s): %s", QString("a"), "b", QString("c")), "a(b): c");
  EXPECT_EQ(Format("%.4d-%.2d-%.2d", 2024, 2, 9), "2024-02-09");
  EXPECT_EQ(Format("$0%x", 255), "$0FF");
  EXPECT_EQ(Format("%x", -1), "FFFFFFFF");
  EXPECT_EQ(Format("%5s|%-5s|", QString("ab"), QString("cd")), "   ab|cd   |");
  EXPECT_EQ(Format("%g", 0.1), "0.1");
  EXPECT_EQ(Format("%g", 1e20), "1E20");
  // 2.625 is exact in binary, so this is a true tie and shows rounding away from zero; rounding to
  // even would give 2.62.
  EXPECT_EQ(Format("%.2f", 2.625), "2.63");
  EXPECT_EQ(Format("%n", 1234567.891), "1,234,567.89");
  // The number before the colon picks the argument, counted from 0, so the order of the output can
  // differ from that of the arguments.
  EXPECT_EQ(Format("%1:s %0:s", QString("x"), QString("y")), "y x");
  EXPECT_EQ(Format("100%%"), "100%");
}

TEST(Format, OutsideTextIsNeverReadAsAPattern) {
  const QString hostile = QStringLiteral("%s%d%n%x");
  EXPECT_EQ(Format("'%s' is not a valid fixed value", hostile), "'%s%d%n%x' is not a valid fixed value");
}

TEST(Format, MismatchedArgumentsRaiseInsteadOfReadingPastThem) {
  // The cases in turn: no argument, text for a number, a number for text, an unknown conversion,
  // and a pattern that ends right after "%".
  EXPECT_THROW(Format("%d"), rtl::EConvertError);
  EXPECT_THROW(Format("%d", QString("x")), rtl::EConvertError);
  EXPECT_THROW(Format("%s", 5), rtl::EConvertError);
  EXPECT_THROW(Format("%q", 5), rtl::EConvertError);
  EXPECT_THROW(Format("trailing %"), rtl::EConvertError);
}

TEST(FloatText, FormsFollowTheirRules) {
  const auto fs = rtl::TFormatSettings::Invariant();
  struct Case { long double v; rtl::TFloatFormat f; int prec, digits; const char* expect; };
  // The general form changes to an exponent below 0.0001 and when the whole part needs more digits
  // than the precision: 1e15 has 16 digits against 15. For the exponent form the last number is
  // the count of exponent digits, here two in "E+03". A value that rounds to zero loses its minus
  // sign.
  const Case cases[] = {
      {0.1L, rtl::ffGeneral, 15, 0, "0.1"},       {0.0001L, rtl::ffGeneral, 15, 0, "0.0001"},
      {0.00001L, rtl::ffGeneral, 15, 0, "1E-5"},  {1e15L, rtl::ffGeneral, 15, 0, "1E15"},
      {123.456L, rtl::ffGeneral, 4, 0, "123.5"},  {-2.5L, rtl::ffGeneral, 15, 0, "-2.5"},
      {0.125L, rtl::ffFixed, 15, 2, "0.13"},      {-0.001L, rtl::ffFixed, 15, 2, "0.00"},
      {1234.5L, rtl::ffNumber, 15, 1, "1,234.5"}, {1234.5L, rtl::ffExponent, 4, 2, "1.235E+03"},
      {999.99L, rtl::ffFixed, 15, 1, "1000.0"},   {0.0L, rtl::ffGeneral, 15, 0, "0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rtl::FloatToStrF(c.v, c.f, c.prec, c.digits, fs), QString(c.expect)) << c.expect;
}

TEST(FloatText, ParsesWithTheGivenSeparatorOnly) {
  struct Case { const char* text; QChar sep; bool ok; long double expect; };
  // Outer blanks, a leading sign and a missing digit on one side of the separator are accepted; an
  // exponent mark without digits or a second separator is not.
  const Case cases[] = {
      {"12.5", u'.', true, 12.5L}, {" -0.5 ", u'.', true, -0.5L}, {"1E5", u'.', true, 1e5L},
      {"12,5", u',', true, 12.5L}, {"12,5", u'.', false, 0},     {".5", u'.', true, 0.5L},
      {"5.", u'.', true, 5.0L},    {"", u'.', false, 0},         {"1.2.3", u'.', false, 0},
      {"1e", u'.', false, 0},      {"+7", u'.', true, 7.0L},     {"abc", u'.', false, 0},
  };
  for (const auto& c : cases) {
    long double v = 0;
    EXPECT_EQ(rtl::TextToFloat(QString(c.text), v, c.sep), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.expect) << c.text;
    }
  }
}

TEST(Assert, NamesFileAndLine) {
  try {
    VYX_ASSERT(1 == 2, "List index out of bounds (5)");
    FAIL();
  } catch (const rtl::EAssertionFailed& e) {
    // Compares just the start, so the test does not depend on the line number where the assertion
    // stands.
    EXPECT_TRUE(e.Message().startsWith("List index out of bounds (5) (format_test.cpp, line ")) << e.Message().toStdString();
  }
}
