/*
 * Checks the text form in which variants are stored: VarToCanonicalText writes it,
 * CanonicalTextToVar reads it, and SafeVarSameValue compares values across kinds. Tests of writing
 * and reading run under comma settings, so that a locale separator slipping into the text shows
 * up. The rule behind the reading tests is that a text becomes a number only when that number
 * would be written as the very same text; otherwise it stays text. The last two tests check this
 * in both directions, from values and from random texts.
 */
#include "table/canonical_text.h"

#include "rtl/date_time.h"
#include "rtl/format_settings.h"
#include "table/fixed/fixed_variant.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <random>

using rtl::Variant;
using namespace table;

namespace {

// Used for failure messages only. A variant that has no text form shows as "?", so that building
// the message does not itself end the test with an exception.
std::string Describe(const Variant& v) {
  QString text;
  try {
    text = rtl::VarToStr(v);
  } catch (const rtl::Exception&) {
    text = QStringLiteral("?");
  }
  return (rtl::VarTypeAsText(v.Type()) + QStringLiteral(":") + text).toStdString();
}

::testing::AssertionResult Identical(const Variant& actual, const Variant& expected) {
  // The kind is compared as well as the value, since equal values of different kinds, such as the
  // integer 12 and the double 12.0, would otherwise pass for each other.
  if (actual.Type() == expected.Type() && rtl::VarSameValue(actual, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << Describe(actual) << ", expected " << Describe(expected);
}

Variant DateTime(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
  return Variant::FromDate(rtl::EncodeDate(y, m, d) + rtl::EncodeTime(h, n, s, ms));
}

Variant TimeOfDay(int h, int n, int s, int ms = 0) { return Variant::FromDate(rtl::EncodeTime(h, n, s, ms)); }

Variant VarFromFixed(TFixed value) { return Variant::FromCustom(VarFixedType(), value); }

// Canonical text must not depend on the user's locale: pin settings that
// differ from it in every separator.
rtl::TFormatSettings CommaSettings() {
  rtl::TFormatSettings fs = rtl::TFormatSettings::FromLocale(QStringLiteral("ru_RU"));
  fs.DecimalSeparator = u',';
  fs.ThousandSeparator = u' ';
  fs.DateSeparator = u'.';
  fs.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
  return fs;
}

}  // namespace

TEST(SafeVarSameValue, ConvertsTheSecondToTheKindOfTheFirst) {
  struct Case { Variant a; Variant b; bool same; const char* what; };
  const Variant array = rtl::VarArrayOf({1});
  // Currency counts ten-thousandths, so 125000 is 12.5. A TFixed is a whole number and its count
  // of decimals: {15, 1} is 1.5 and {150, 2} is 1.50, which are equal. The order of the operands
  // matters, because only the second is converted, and a conversion that fails means different,
  // not an exception.
  const Case cases[] = {
      {5, "5", true, "the text converts to the same integer"},
      {"5", 5, true, "the integer converts to the same text"},
      {5, "abc", false, "a failed conversion counts as different"},
      {"abc", 5, false, "different text"},
      {Variant::Null(), Variant::Null(), true, "null equals null"},
      {Variant(), Variant(), true, "empty equals empty"},
      {Variant(), Variant::Null(), false, "empty is not null"},
      {Variant::Null(), Variant(), false, "null is not empty"},
      {0, Variant(), false, "a value never equals empty"},
      {Variant(), 0, false, "empty never equals a value"},
      {"", Variant::Null(), false, "the empty text is a value"},
      {5, 5.0, true, "integer and double"},
      {1.5, "1.5", true, "double and text"},
      {Variant(rtl::Currency{125000}), "12.5", true, "currency and text"},
      {true, 1, true, "a non-zero integer is true"},
      {true, "abc", false, "letters are no Boolean"},
      {"abc", "ABC", false, "text compares with case"},
      {array, array, false, "arrays have no equality"},
      {VarFromFixed(TFixed{15, 1}), "1.5", true, "fixed-point and text"},
      {VarFromFixed(TFixed{15, 1}), VarFromFixed(TFixed{150, 2}), true, "fixed-point across scales"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeVarSameValue(c.a, c.b), c.same) << c.what;
}

TEST(VarHasValue, NeitherEmptyNorNull) {
  EXPECT_FALSE(VarHasValue(Variant()));
  EXPECT_FALSE(VarHasValue(Variant::Null()));
  EXPECT_TRUE(VarHasValue(""));
  EXPECT_TRUE(VarHasValue(0));
}

TEST(VarToCanonicalText, WritesEveryKindWithoutTheLocale) {
  // The settings hold only while this object lives, so it needs a name and must stay in scope
  // until the last check.
  rtl::ScopedFormatSettings pin(CommaSettings());
  struct Case { Variant v; const char* text; };
  // Milliseconds are cut off, not rounded: 10:30:05.999 is written as 10:30:05. A midnight time is
  // dropped from a date, while a value on day zero is written as a time alone. For -1.25 the
  // fraction counts as time of day without its sign, a quarter of a day, hence 06:00:00.
  const Case cases[] = {
      {Variant(), ""},
      {Variant::Null(), ""},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1.0 / 3, "0.3333333333333333"},
      {12345678901.0, "12345678901"},
      {0.1f, "0.1"},
      {Variant(rtl::Currency{125000}), "12.5"},
      {Variant(rtl::Currency{-1}), "-0.0001"},
      {true, "1"},
      {false, "0"},
      {12, "12"},
      {int64_t(-12345678901LL), "-12345678901"},
      {uint8_t(200), "200"},
      {"abc", "abc"},
      {QByteArray("abc"), "abc"},
      {DateTime(2024, 3, 15, 10, 30, 5), "2024-03-15T10:30:05"},
      {DateTime(2024, 3, 15, 10, 30, 5, 999), "2024-03-15T10:30:05"},
      {DateTime(2024, 3, 15), "2024-03-15"},
      {TimeOfDay(10, 30, 5), "10:30:05"},
      {TimeOfDay(0, 0, 0, 700), "00:00:00"},
      {Variant::FromDate(-1.25), "06:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(VarToCanonicalText(c.v), QString::fromUtf8(c.text)) << Describe(c.v);
}

TEST(VarToCanonicalText, WritesFixedPointWithAPointWhateverTheLocale) {
  // Written under a comma locale, the value must still read back as a number.
  rtl::ScopedFormatSettings pin(CommaSettings());
  EXPECT_EQ(VarToCanonicalText(VarFromFixed(TFixed{125, 2})), QStringLiteral("1.25"));
  EXPECT_EQ(VarToCanonicalText(VarFromFixed(TFixed{-1234567, 3})), QStringLiteral("-1234.567"));
  EXPECT_EQ(CanonicalTextToVar(VarToCanonicalText(VarFromFixed(TFixed{125, 2}))).ToDouble(), 1.25);
}

TEST(FormatCanonicalFloat, UsesThePrecisionAndAPoint) {
  rtl::ScopedFormatSettings pin(CommaSettings());
  // The precision counts significant digits, not decimals: eight digits of 1234567.891 leave one
  // after the point.
  EXPECT_EQ(FormatCanonicalFloat(8, 1234567.891L), QStringLiteral("1234567.9"));
  EXPECT_EQ(FormatCanonicalFloat(16, 1234567.891L), QStringLiteral("1234567.891"));
  EXPECT_EQ(FormatCanonicalFloat(18, 0.5L), QStringLiteral("0.5"));
}

TEST(CanonicalTextToVar, ReadsEachPatternOrKeepsTheText) {
  rtl::ScopedFormatSettings pin(CommaSettings());
  const Variant today = Variant::FromDate(rtl::Date());
  struct Case { const char16_t* text; Variant expect; };
  // "1.0", "007", "+5", "-0" and "1E5" stay text because their numbers would be written
  // differently. 2147483648 is one above the 32-bit range and becomes a double. Dates are looser,
  // taking points or dashes, but an impossible day or hour, trailing characters or digits outside
  // ASCII leave the whole text as it was.
  const Case cases[] = {
      {u"", Variant::Null()},
      {u"12", 12},
      {u"-7", -7},
      {u"-2147483648", INT32_MIN},
      {u"2147483648", 2147483648.0},
      {u"12345678901", 12345678901.0},
      {u"12.5", 12.5},
      {u"0.1", 0.1},
      {u"1.0", u"1.0"},
      {u"007", u"007"},
      {u"+5", u"+5"},
      {u"-0", u"-0"},
      {u"1E5", u"1E5"},
      {u"1.", u"1."},
      {u".5", u".5"},
      {u" 12", u" 12"},
      {u"12 ", u"12 "},
      {u"12\n", u"12\n"},
      {u"1e99999", u"1e99999"},
      {u"0x10", u"0x10"},
      {u"12,5", u"12,5"},
      {u"-", u"-"},
      {u"abc", u"abc"},
      {u"\u0661\u0662", u"\u0661\u0662"},
      {u"2024-03-15", DateTime(2024, 3, 15)},
      {u"2024.03.15", DateTime(2024, 3, 15)},
      {u"2024.03-15", DateTime(2024, 3, 15)},
      {u"2024-02-30", u"2024-02-30"},
      {u"2024-03-15T10:30:05", DateTime(2024, 3, 15, 10, 30, 5)},
      {u"2024-03-15 10:30:05", DateTime(2024, 3, 15, 10, 30, 5)},
      {u"2024-03-15T25:00:00", u"2024-03-15T25:00:00"},
      {u"2024-03-15X", u"2024-03-15X"},
      {u"2024-03-15T10:30", u"2024-03-15T10:30"},
      {u"2024-03-15T10:30:05Z", u"2024-03-15T10:30:05Z"},
      {u"2024-03-1\uFF15", u"2024-03-1\uFF15"},
      {u"10:30:05", TimeOfDay(10, 30, 5)},
      {u"10:30:05x", u"10:30:05x"},
      {u"24:00:00", u"24:00:00"},
      {u"%today%", today},
      {u"%TODAY%", today},
      {u"%Today% 10:00:00", Variant::FromDate(today.RawDouble() + rtl::EncodeTime(10, 0, 0, 0))},
      {u"%today%x", u"%today%x"},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    EXPECT_TRUE(Identical(CanonicalTextToVar(text), c.expect)) << text.toStdString();
  }
}

TEST(CanonicalTextToVar, ValuesReadBackAsWritten) {
  // Each value must come back with its kind too: a date without a time stays a date, and a whole
  // double beyond the 32-bit range stays a double.
  const Variant values[] = {
      12, -7, 0.1, -2.5, 1e-5, 123456.789, 12345678901.0, DateTime(2024, 3, 15, 10, 30, 5), DateTime(2024, 3, 15),
      TimeOfDay(23, 59, 59), "text", Variant::Null(),
  };
  for (const Variant& v : values) {
    const Variant back = CanonicalTextToVar(VarToCanonicalText(v));
    EXPECT_TRUE(Identical(back, v)) << Describe(v);
  }
  // Empty written as text reads back as null.
  EXPECT_TRUE(CanonicalTextToVar(VarToCanonicalText(Variant())).IsNull());
}

TEST(CanonicalTextToVar, AnyTextGivesAValueThatWritesBackTheSameText) {
  // Short texts over the characters the patterns look at, and some they do not.
  const QString alphabet = QStringLiteral("0123456789.-+:T eE%todayx\u0416\t");
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(12345);
  for (int n = 0; n < 20000; ++n) {
    QString text;
    // Lengths run from 0 to 21, enough for a full date and time of 19 characters with something
    // left over.
    const int length = static_cast<int>(random() % 22);
    for (int i = 0; i < length; ++i) text += alphabet[static_cast<qsizetype>(random() % alphabet.size())];
    Variant v;
    ASSERT_NO_THROW(v = CanonicalTextToVar(text)) << text.toStdString();
    if (text.isEmpty()) {
      EXPECT_TRUE(v.IsNull());
    } else if (v.Type() != rtl::varDate) {
      // Dates are left out because several spellings give the same one: "2024.03.15" is written
      // back as "2024-03-15".
      EXPECT_EQ(VarToCanonicalText(v), text) << text.toStdString();
    }
  }
}
