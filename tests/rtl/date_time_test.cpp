/*
 * Tests dates and times kept as one floating-point number: whole days from 1899-12-30 plus a
 * fraction for the time of day. Dates are encoded and decoded, formatted by patterns, parsed from
 * text and converted to and from QDateTime. Format settings supply separators, field order and the
 * clock. Some tests pass them as an argument, others pin them process-wide for the length of the
 * test, so that results do not depend on the machine. The two settings builders give a day-first
 * and a month-first layout.
 */
#include "rtl/date_time.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>

#include "rtl/exceptions.h"
#include "rtl/format_settings.h"
#include "vyx_test.h"

using namespace rtl;

namespace {

// Day-month-year with "." and 24-hour time, as on a Russian desk.
TFormatSettings DottedSettings() {
  TFormatSettings s = TFormatSettings::Invariant();
  s.DateSeparator = u'.';
  s.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
  s.LongTimeFormat = QStringLiteral("hh:nn:ss");
  s.ShortTimeFormat = QStringLiteral("hh:nn");
  // This sign also stands between seconds and milliseconds in parsed text, as in "10:30:15,250"
  // below.
  s.DecimalSeparator = u',';
  return s;
}

// Month-day-year with "/" and a twelve-hour clock.
TFormatSettings UsSettings() {
  TFormatSettings s = TFormatSettings::Invariant();
  s.ShortDateFormat = QStringLiteral("m/d/yyyy");
  s.LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
  s.LongTimeFormat = QStringLiteral("h:nn:ss AMPM");
  s.ShortTimeFormat = QStringLiteral("h:nn AMPM");
  return s;
}

}  // namespace

TEST(DateTime, EncodeAndDecodeRoundTripOverTheCalendar) {
  struct Case { int y, m, d; double serial; int dayOfWeek; };
  // Day 0 is 1899-12-30 and the day before it is -1. The weekday runs from 1 for Sunday to 7 for
  // Saturday: 2024-02-01 is a Thursday and gives 5.
  const Case cases[] = {
      {1899, 12, 30, 0, 7},     {1899, 12, 29, -1, 6},  {2024, 2, 1, 45323, 5}, {2000, 2, 29, 36585, 3},
      {1, 1, 1, -693593, 2},    {9999, 12, 31, 2958465, 6}, {2024, 12, 31, 45657, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    DecodeDate(c.serial, y, m, d);
    // Packs the three parts into one number so that one comparison covers them: 2024-02-01 becomes
    // 20240201.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.serial;
    EXPECT_EQ(DayOfWeek(c.serial), c.dayOfWeek) << c.serial;
  }
}

TEST(DateTime, EncodeRefusesDatesAndTimesOffTheCalendar) {
  struct DateCase { int y, m, d; };
  // The year limits are 1 and 9999, so 0 and 10000 sit just outside. The other rows break the
  // month or the day, among them 29 February in a common year.
  const DateCase dates[] = {{2024, 4, 31}, {2023, 2, 29}, {0, 1, 1}, {10000, 1, 1}, {2024, 13, 1}, {2024, 0, 1}, {2024, 1, 0}};
  for (const auto& c : dates) {
    TDateTime v;
    // The Try form reports a bad date by returning false; EncodeDate raises for the same input.
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, v));
    try {
      EncodeDate(c.y, c.m, c.d);
      ADD_FAILURE() << c.y << "-" << c.m << "-" << c.d;
    } catch (const rtl::EConvertError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Invalid argument to date encode"));
    }
  }
  struct TimeCase { int h, n, s, ms; };
  const TimeCase times[] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
  for (const auto& c : times) {
    try {
      EncodeTime(c.h, c.n, c.s, c.ms);
      ADD_FAILURE() << c.h << ":" << c.n << ":" << c.s << "." << c.ms;
    } catch (const rtl::EConvertError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Invalid argument to time encode"));
    }
  }
}

TEST(DateTime, DecodeTimeRoundsToTheMillisecondAndReadsNegativeDates) {
  int h, n, s, ms;
  // A millisecond is not an exact fraction of a day in binary, so cutting off the remainder could
  // give 998 here; rounding gives 999 back.
  DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
  EXPECT_EQ((QList<int>{h, n, s, ms}), (QList<int>{23, 59, 59, 999}));
  // The day before the epoch at 06:00 is written -1.25: the fraction's magnitude is the time.
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ((QList<int>{h, n, s, ms}), (QList<int>{6, 0, 0, 0}));
  int y, m, d;
  // The day part is cut towards zero: -1.25 belongs to day -1, which is 29 December. Rounding down
  // would give -2, the 28th.
  DecodeDate(-1.25, y, m, d);
  EXPECT_EQ((QList<int>{y, m, d}), (QList<int>{1899, 12, 29}));
  // A fraction a hair below the next day rounds into it.
  DecodeDate(45323.9999999999, y, m, d);
  // The gap to midnight is 1e-10 of a day, about 0.009 ms. That is under half a millisecond, so
  // the time rounds up to 24:00 and the date must move to 2 February with it.
  EXPECT_EQ(d, 2);
  // Values off the calendar decode to zeros rather than to garbage.
  DecodeDate(std::nan(""), y, m, d);
  EXPECT_EQ((QList<int>{y, m, d}), (QList<int>{0, 0, 0}));
  // This value fits no integer type, so the range has to be checked before the conversion, whose
  // result would be undefined.
  DecodeDate(1e300, y, m, d);
  EXPECT_EQ(y, 0);
}

TEST(DateTime, FormatDateTimePatterns) {
  ScopedFormatSettings pin(UsSettings());
  const TDateTime morning = EncodeDate(2024, 2, 1) + EncodeTime(9, 5, 7, 45);
  const TDateTime evening = EncodeDate(2024, 2, 1) + EncodeTime(21, 30, 0, 0);
  const TDateTime midnight = EncodeDate(2024, 2, 1);
  struct Case { const char* pattern; TDateTime value; const char* expect; };
  // "c" joins the short date and the long time but drops the time at midnight, and an empty
  // pattern acts like "c". An am/pm marker after the hour switches it to the twelve-hour clock: 21
  // becomes 9, and midnight becomes 12. Quoted text is copied as it stands, and an unclosed quote
  // runs to the end of the pattern.
  const Case cases[] = {
      {"d dd ddd dddd", morning, "1 01 Thu Thursday"},
      {"m mm mmm mmmm", morning, "2 02 Feb February"},
      {"yy yyyy", morning, "24 2024"},
      {"y", morning, "24"},
      {"h hh n nn s ss z zzz", morning, "9 09 5 05 7 07 45 045"},
      {"hh:mm", morning, "09:05"},  // m after h is minutes
      {"h:mm", evening, "21:30"},
      {"mm", morning, "02"},
      {"h am/pm", evening, "9 pm"},
      {"h AM/PM", morning, "9 AM"},
      {"h a/p", evening, "9 p"},
      {"h A/P", midnight, "12 A"},
      {"h ampm", evening, "9 PM"},
      {"hh", evening, "21"},  // no marker after the hour: the 24-hour clock
      {"c", morning, "2/1/2024 9:05:07 AM"},
      {"c", midnight, "2/1/2024"},  // no time of day: the date alone
      {"", evening, "2/1/2024 9:30:00 PM"},
      {"ddddd", morning, "2/1/2024"},
      {"dddddd", morning, "Thursday, February 1, 2024"},
      {"t", evening, "9:30 PM"},
      {"tt", evening, "9:30:00 PM"},
      {"yyyy/mm/dd", morning, "2024/02/01"},
      {"\"d\" d 'at' hh", morning, "d 1 at 09"},
      {"\"unclosed d", morning, "unclosed d"},
      {"dd-mm", morning, "01-02"},
      {"x", morning, "x"},
      {"a", morning, "a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), c.value), QString::fromUtf8(c.expect)) << c.pattern;
}

TEST(DateTime, SeparatorsComeFromTheSettings) {
  const TDateTime v = EncodeDate(2024, 2, 1) + EncodeTime(10, 30, 0, 0);
  TFormatSettings s = DottedSettings();
  // In a pattern "/" and ":" stand for the separators of the settings, so the output shows "." and
  // "-" instead.
  s.TimeSeparator = u'-';
  EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), v, s), QStringLiteral("01.02.2024 10-30"));
  EXPECT_EQ(DateTimeToStr(v, DottedSettings()), QStringLiteral("01.02.2024 10:30:00"));
}

TEST(DateTime, SettingsPatternThatNamesItselfStops) {
  TFormatSettings s = UsSettings();
  // "c" expands to the short date pattern, which is "c" again, and the time patterns lead back to
  // it through "t". The expansion has to stop by itself, or it would recurse until the stack runs
  // out.
  s.ShortDateFormat = QStringLiteral("c");
  s.LongTimeFormat = QStringLiteral("t");
  s.ShortTimeFormat = QStringLiteral("c");
  EXPECT_EQ(FormatDateTime(QStringLiteral("c"), EncodeDate(2024, 2, 1), s), QString());
}

TEST(DateTime, DateAndTimeToStrUseTheProcessSettings) {
  ScopedFormatSettings pin(DottedSettings());
  const TDateTime v = EncodeDate(2024, 2, 1) + EncodeTime(10, 30, 5, 0);
  EXPECT_EQ(DateTimeToStr(v), QStringLiteral("01.02.2024 10:30:05"));
  EXPECT_EQ(DateToStr(v), QStringLiteral("01.02.2024"));
  EXPECT_EQ(TimeToStr(v), QStringLiteral("10:30:05"));
}

TEST(DateTime, TextToDateTimeUnderTheSettings) {
  // Text without a year, such as "01.02", takes the current one, so the expected date is built
  // from today's year.
  const int year = QDate::currentDate().year();
  struct Case { const char* text; bool us; bool ok; TDateTime expect; };
  // The settings decide which number is the month: "01.02.2024" and "2/1/2024" are both 1
  // February. The am/pm marker may stand before the time, but an hour of 13 does not go with one,
  // and "12:00 am" is the start of the day, 0.
  const Case cases[] = {
      {"01.02.2024", false, true, EncodeDate(2024, 2, 1)},
      {" 01.02.2024 ", false, true, EncodeDate(2024, 2, 1)},
      {"01.02.2024 10:30", false, true, EncodeDate(2024, 2, 1) + EncodeTime(10, 30, 0, 0)},
      {"01.02.2024 10:30:15,250", false, true, EncodeDate(2024, 2, 1) + EncodeTime(10, 30, 15, 250)},
      {"01.02.202410:30", false, false, 0},  // date glued to a time
      {"10:30", false, true, EncodeTime(10, 30, 0, 0)},
      {"01.02", false, true, EncodeDate(year, 2, 1)},
      {"31.04.2024", false, false, 0},
      {"01.02.24", false, true, EncodeDate(2024, 2, 1)},
      {"01.02.2024 xyz", false, false, 0},
      {"01.02.2024 25:00", false, false, 0},
      {"", false, false, 0},
      {"abc", false, false, 0},
      {"2/1/2024", true, true, EncodeDate(2024, 2, 1)},
      {"2/1/2024 9:30 PM", true, true, EncodeDate(2024, 2, 1) + EncodeTime(21, 30, 0, 0)},
      {"12:00 am", true, true, 0},
      {"PM 1:15", true, true, EncodeTime(13, 15, 0, 0)},
      {"13:00 PM", true, false, 0},
      {"00005/1/2024", true, false, 0},
  };
  for (const auto& c : cases) {
    // No row expects this value, so a parse that reports success without storing a result fails
    // the comparison.
    TDateTime v = -12345;
    const bool ok = TryStrToDateTime(QString::fromUtf8(c.text), v, c.us ? UsSettings() : DottedSettings());
    EXPECT_EQ(ok, c.ok) << c.text;
    if (ok && c.ok) {
      EXPECT_DOUBLE_EQ(v, c.expect) << c.text;
    }
  }
}

TEST(DateTime, TwoDigitYearsFollowTheCenturyWindow) {
  const int year = QDate::currentDate().year();
  TFormatSettings s = DottedSettings();
  s.TwoDigitYearCenturyWindow = 50;
  // The window covers 100 years from here. If the current year were 2024 it would run from 1974 to
  // 2073, so 75 would mean 1975 and 50 would mean 2050.
  const int base = year - 50;
  // A two-digit year never lands before the window's start, nor 100 years after it.
  for (int yy : {0, 24, 49, 50, 75, 99}) {
    TDateTime v;
    // Pads the year to two digits, so 0 is tested as "01.01.00".
    ASSERT_TRUE(TryStrToDate(QStringLiteral("01.01.%1").arg(yy, 2, 10, QChar(u'0')), v, s)) << yy;
    int y, m, d;
    DecodeDate(v, y, m, d);
    EXPECT_EQ(y % 100, yy);
    EXPECT_GE(y, base);
    EXPECT_LT(y, base + 100);
  }
}

TEST(DateTime, DateOnlyAndTimeOnlyRefuseTheOther) {
  const TFormatSettings s = DottedSettings();
  TDateTime v;
  EXPECT_TRUE(TryStrToDate(QStringLiteral("01.02.2024"), v, s));
  EXPECT_FALSE(TryStrToDate(QStringLiteral("01.02.2024 10:30"), v, s));
  EXPECT_TRUE(TryStrToTime(QStringLiteral("10:30:00"), v, s));
  EXPECT_FALSE(TryStrToTime(QStringLiteral("01.02.2024"), v, s));
}

TEST(DateTime, StrToRaisesWithTheText) {
  ScopedFormatSettings pin(DottedSettings());
  struct Case { TDateTime (*fn)(const QString&); const char* text; const char* message; };
  // Each function has its own wording. The "%s%d" row shows that the text is inserted as data:
  // read as a pattern, it would ask for arguments of its own.
  const Case cases[] = {
      {&StrToDateTime, "32.01.2024", "'32.01.2024' is not a valid date and time"},
      {&StrToDate, "10:30", "'10:30' is not a valid date"},
      {&StrToTime, "%s%d", "'%s%d' is not a valid time"},
  };
  for (const auto& c : cases) {
    try {
      c.fn(QString::fromUtf8(c.text));
      ADD_FAILURE() << c.text;
    } catch (const rtl::EConvertError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
    }
  }
  EXPECT_EQ(StrToDateTime(QStringLiteral("01.02.2024 10:30")), EncodeDate(2024, 2, 1) + EncodeTime(10, 30, 0, 0));
}

TEST(DateTime, QDateTimeBothWaysToTheMillisecond) {
  const QDateTime q(QDate(2024, 2, 1), QTime(10, 30, 15, 250));
  const TDateTime v = FromQDateTime(q);
  EXPECT_DOUBLE_EQ(v, EncodeDate(2024, 2, 1) + EncodeTime(10, 30, 15, 250));
  EXPECT_EQ(ToQDateTime(v), q);
  // Before day 0 the time is subtracted from the day, not added. Day -1 at 06:00 must come back as
  // -1.25; plain addition would give -0.75.
  EXPECT_EQ(FromQDateTime(ToQDateTime(-1.25)), -1.25);
  // An invalid QDateTime turns into 0, and in the other direction a value that is not a number
  // turns into an invalid QDateTime.
  EXPECT_EQ(FromQDateTime(QDateTime()), 0);
  EXPECT_FALSE(ToQDateTime(std::nan("")).isValid());
}

TEST(DateTime, NowIsDatePlusTime) {
  const TDateTime date = Date();
  const TDateTime now = Now();
  EXPECT_EQ(date, std::floor(date));
  EXPECT_GE(now, date);
  // The date is read first, so midnight may pass before Now is called; the extra 0.001 of a day
  // allows about 86 seconds for that.
  EXPECT_LT(now, date + 1.001);
  const TDateTime time = Time();
  EXPECT_GE(time, 0);
  EXPECT_LT(time, 1);
}
