/*
 * Checks the conversion between fixed-point numbers and text in both directions, with the
 * separators taken from format settings. Parsing derives the scale from the digits after the
 * decimal separator, and formatting writes that many digits unless another count is given. The
 * cases cover both ends of the 64-bit mantissa, scales beyond the power table and the longest text
 * that is produced, and a last test feeds formatted text back to the parser.
 */
#include "table/fixed/fixed_text.h"

#include "rtl/exceptions.h"
#include "rtl/format_settings.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

using namespace table;

namespace {

// Starts from the invariant settings so that the locale of the machine has no influence on the
// expected texts.
rtl::TFormatSettings Separators(char16_t decimal, char16_t thousand) {
  rtl::TFormatSettings s = rtl::TFormatSettings::Invariant();
  s.DecimalSeparator = QChar(decimal);
  s.ThousandSeparator = QChar(thousand);
  return s;
}

const rtl::TFormatSettings kDot = Separators(u'.', u',');

}  // namespace

TEST(FixedText, ParsesDigitsSignsAndSeparators) {
  struct Case { const char* text; int64_t value; int16_t scale; };
  // Trailing zeros count towards the scale, so "1.50" is {150, 2}. Thousand separators are skipped
  // wherever they stand before the decimal separator, without checking group sizes: "1,2,3" is
  // 123. A lone sign or separator reads as zero.
  const Case cases[] = {
      {"1.25", 125, 2},          {"1.50", 150, 2},      {"-0.05", -5, 2},     {"+7", 7, 0},
      {"007", 7, 0},             {"1,2,3", 123, 0},     {"1,2.5", 125, 1},    {"1.", 1, 0},
      {".5", 5, 1},              {"-", 0, 0},           {",", 0, 0},          {"0.000000000000000000001", 1, 21},
      {"9223372036854775807", INT64_MAX, 0},            {"-9223372036854775808", INT64_MIN, 0},
      {"-922337203685477580.8", INT64_MIN, 1},          {"1,234,567.89", 123456789, 2},
  };
  for (const auto& c : cases) {
    // Starts from a value that no case expects, so a call that returns true without storing a
    // result is noticed.
    TFixed v{-1, -1};
    ASSERT_TRUE(TryStrToFixed(QString::fromUtf8(c.text), v, kDot)) << c.text;
    EXPECT_EQ(v.Value, c.value) << c.text;
    EXPECT_EQ(v.Scale, c.scale) << c.text;
  }
}

TEST(FixedText, RefusesAnythingElse) {
  // A thousand separator after the decimal one is refused, as in "1.2,5", and so are blanks,
  // exponents and digits outside ASCII. The numbers in the last row lie beyond the 64-bit range,
  // the first two by just one.
  const char* const cases[] = {
      "",  " 1", "1 ", "1e5", "1.2.3", "1.2,5", "--1", "+-1", "1-", "abc", "0x10", "١",
      "9223372036854775808", "-9223372036854775809", "92233720368547758070", "99999999999999999999999",
  };
  for (const char* text : cases) {
    TFixed v;
    EXPECT_FALSE(TryStrToFixed(QString::fromUtf8(text), v, kDot)) << text;
  }
  // A fraction longer than the 16-bit scale would read as another number.
  TFixed v;
  EXPECT_FALSE(TryStrToFixed(QStringLiteral("0.") + QString(40000, u'0') + u'1', v, kDot));
  // 32766 zeros and the final 1 make 32767 decimals, the largest scale 16 bits can hold.
  EXPECT_TRUE(TryStrToFixed(QStringLiteral("0.") + QString(32766, u'0') + u'1', v, kDot));
  EXPECT_EQ(v.Scale, 32767);
}

TEST(FixedText, FollowsTheSeparatorsOfTheSettings) {
  const rtl::TFormatSettings comma = Separators(u',', u'.');
  // The same text is refused with the point as decimal separator; here the point only groups
  // digits, and the value is 12.5.
  const TFixed v = StrToFixed(QStringLiteral("1.2,5"), comma);
  EXPECT_EQ(v.Value, 125);
  EXPECT_EQ(v.Scale, 1);
  EXPECT_EQ(FixedToStrThousands({123456789, 2}, comma, true), "1.234.567,89");

  // From here on the calls without explicit settings follow the comma settings.
  rtl::ScopedFormatSettings scoped(comma);
  TFixed parsed;
  parsed.Parse(QStringLiteral("-3,75"));
  EXPECT_EQ(parsed.Value, -375);
  EXPECT_EQ(parsed.ToString(), "-3,75");
  // The point is a thousand separator now, so this parses as 375 and the default is not used.
  EXPECT_EQ(StrToFixedDef(QStringLiteral("3.75"), TFixed{9, 0}).Value, 375);
  EXPECT_EQ(StrToFixedDef(QStringLiteral("x"), TFixed{9, 0}).Value, 9);
}

TEST(FixedText, ErrorNamesTheWholeText) {
  const auto messageOf = [](const QString& text) {
    try {
      StrToFixed(text, kDot);
    } catch (const rtl::EConvertError& e) {
      return e.Message();
    }
    return QStringLiteral("no error");
  };
  EXPECT_EQ(messageOf(QStringLiteral("abc")), "'abc' is not a valid fixed value");
  EXPECT_EQ(messageOf(QStringLiteral(" 1.5")), "' 1.5' is not a valid fixed value");
  // Percent signs in the input must reach the message unchanged and not act as format
  // placeholders.
  EXPECT_EQ(messageOf(QStringLiteral("%s%d")), "'%s%d' is not a valid fixed value");
  TFixed v;
  EXPECT_THROW(v.Parse(QString(), kDot), rtl::EConvertError);
}

TEST(FixedText, FormatsAsManyDecimalsAsTheScale) {
  struct Case { TFixed value; bool thousands; const char* expect; };
  // A small mantissa is padded with zeros after the point, so {5, 3} is "0.005", and a negative
  // scale appends zeros to the whole part, except for zero itself. Grouping counts digits without
  // the sign, so -123 gets no separator.
  const Case cases[] = {
      {{125, 2}, false, "1.25"},         {{150, 2}, false, "1.50"},       {{5, 3}, false, "0.005"},
      {{-5, 3}, false, "-0.005"},        {{0, 2}, false, "0.00"},         {{0, 0}, false, "0"},
      {{1, -2}, false, "100"},           {{0, -3}, false, "0"},           {{123456789, 2}, true, "1,234,567.89"},
      {{123456789, 2}, false, "1234567.89"}, {{-1234, 0}, true, "-1,234"}, {{-123, 0}, true, "-123"},
      {{123456, 0}, true, "123,456"},    {{1, -6}, true, "1,000,000"},    {{INT64_MIN, 0}, true, "-9,223,372,036,854,775,808"},
      {{INT64_MAX, 19}, false, "0.9223372036854775807"}, {{1, 21}, false, "0.000000000000000000001"},
  };
  for (const auto& c : cases) EXPECT_EQ(FixedToStrThousands(c.value, kDot, c.thousands), c.expect) << c.expect;
  // A null character as thousand separator turns grouping off even when it is requested.
  EXPECT_EQ(FixedToStrThousands({-1234, 0}, Separators(u'.', u'\0'), true), "-1234");
  EXPECT_EQ(FixedToStrFS({125, 2}, Separators(u',', u' ')), "1,25");
}

TEST(FixedText, RoundsHalfAwayFromZeroToFixedDecimals) {
  struct Case { TFixed value; int decimals; const char* expect; };
  // Ties move away from zero on both sides: 1.25 gives "1.3" and -1.25 gives "-1.3". The sign
  // survives rounding to zero, as in "-0.00", and missing places are padded. A count of -1 keeps
  // the number's own scale.
  const Case cases[] = {
      {{125, 2}, 1, "1.3"},    {{-125, 2}, 1, "-1.3"},  {{125, 2}, 4, "1.2500"}, {{15, 1}, 0, "2"},
      {{14, 1}, 0, "1"},       {{999, 2}, 1, "10.0"},   {{-999, 2}, 0, "-10"},   {{4, 3}, 2, "0.00"},
      {{5, 3}, 2, "0.01"},     {{-4, 3}, 2, "-0.00"},   {{1, -2}, 2, "100.00"},  {{0, 5}, 2, "0.00"},
      {{12345, 4}, -1, "1.2345"},
      // Rounding that would carry past the mantissa, and scales no power of ten covers.
      {{INT64_MAX, 2}, 1, "92233720368547758.1"},     {{INT64_MIN, 1}, 0, "-922337203685477581"},
      {{5, 25}, 0, "0"},       {{5, 25}, 24, "0.000000000000000000000001"},
  };
  for (const auto& c : cases) EXPECT_EQ(FixedToStrF(c.value, kDot, false, c.decimals), c.expect) << c.expect;
  EXPECT_EQ(FixedToStrF({1234567, 1}, kDot, true, 2), "123,456.70");
}

TEST(FixedText, LongerThanTheLimitGivesEmptyText) {
  // 1 then 389 zeros, then ".0": 392 characters.
  EXPECT_EQ(FixedToStrF({1, -389}, kDot, false, 1), "");
  EXPECT_EQ(FixedToStrF({1, -389}, kDot, false, 0).size(), 390);
  // One digit, the point and 389 decimals make 391 characters, which is still produced; one more
  // decimal gives the empty text.
  EXPECT_EQ(FixedToStrF({1, 0}, kDot, false, 389).size(), 391);
  EXPECT_EQ(FixedToStrF({1, 0}, kDot, false, 390), "");
  EXPECT_EQ(FixedToStr({1, -32768}), "");
}

TEST(FixedText, FormattedTextParsesBackToTheSameNumber) {
  // No negative scale is listed, because it would not survive the trip: {1, -2} is written as
  // "100" and reads back as {100, 0}.
  const TFixed values[] = {{125, 2}, {-5, 3}, {0, 4}, {INT64_MIN, 0}, {INT64_MAX, 7}, {123456789, 2}};
  for (const TFixed v : values) {
    const TFixed back = StrToFixed(FixedToStrThousands(v, kDot, true), kDot);
    EXPECT_EQ(back.Value, v.Value);
    EXPECT_EQ(back.Scale, v.Scale);
  }
}
