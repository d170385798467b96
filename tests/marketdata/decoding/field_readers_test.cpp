/*
 * Checks the text field readers on hand-picked edge cases, then on a stored list of texts with
 * expected results. The readers take a pointer and an explicit length, so the calls pass strlen or
 * a shorter count. Malformed integers and times come back as 0, while a malformed date is reported
 * through a false result.
 */
#include "marketdata/decoding/field_readers.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <cstdint>
#include <cstring>

namespace {

TEST(IncomingText, IntegersBooleansAndZeros) {
  struct {
    const char* text;
    // A sign and leading zeros are accepted, but a stray letter or blank turns the whole text into
    // 0, as does a value one past either end of int64. Overflow goes by value, not by digit count:
    // the long run of zeros before 42 still reads as 42.
    int64_t value;
  } ints[] = {
      {"-000123", -123}, {"+42", 42}, {"12a", 0}, {"", 0}, {"-", 0}, {" 12", 0}, {"12 ", 0}, {"0000", 0},
      {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN}, {"9223372036854775808", 0},
      {"-9223372036854775809", 0}, {"99999999999999999999", 0}, {"000000000000000000000000042", 42},
  };
  for (const auto& c : ints) EXPECT_EQ(marketdata::ParseIntText(c.text, int(std::strlen(c.text))), c.value) << c.text;
  // Only the given length counts.
  EXPECT_EQ(marketdata::ParseIntText("123xyz", 3), 123);
  for (const char* t : {"Y", "T", "1", "Yes"}) EXPECT_TRUE(marketdata::ParseBoolText(t, int(std::strlen(t)))) << t;
  for (const char* t : {"N", "F", "0", "y", ""}) EXPECT_FALSE(marketdata::ParseBoolText(t, int(std::strlen(t)))) << t;
  EXPECT_TRUE(marketdata::IsZeroDigits("", 0));
  EXPECT_TRUE(marketdata::IsZeroDigits("+-00", 4));
  EXPECT_FALSE(marketdata::IsZeroDigits("00 0", 4));
}

TEST(IncomingText, DatesAndTimesOfThePartExamples) {
  int day = -1;
  EXPECT_TRUE(marketdata::ParseDateText("20240101", 8, day));
  // Day 1 is 1 January of year 1: 2023 * 365 = 738395, plus 490 leap days, plus 1.
  EXPECT_EQ(day, 738886);
  for (const char* t : {"00000000", "20240230", "2024010", "202401011", "2024-1-1", "2024 101"})
    EXPECT_FALSE(marketdata::ParseDateText(t, int(std::strlen(t)), day)) << t;
  EXPECT_EQ(marketdata::ParseTimeText("235959", 6), 86399000);
  EXPECT_EQ(marketdata::ParseTimeText("240000", 6), 0);
  EXPECT_EQ(marketdata::ParseTimeText("000000", 6), 0);
  // Midnight and a malformed time give the same 0, so a caller cannot tell them apart.
  EXPECT_EQ(marketdata::ParseTimeText("12:000", 6), 0);
}

// Random texts against an independent calendar, stored with the tests.
TEST(IncomingText, DatesAndTimesMatchAnIndependentCalendar) {
  QFile file(QStringLiteral(VYX_TEST_DATA "/date_time_texts.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  int count = 0;
  while (!file.atEnd()) {
    QByteArray line = file.readLine();
    if (line.endsWith('\n')) line.chop(1);
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QList<QByteArray> parts = line.split('\t');
    ASSERT_EQ(parts.size(), 3) << line.constData();
    const QByteArray& text = parts[1];
    if (parts[0] == "D") {
      int day = 0;
      const bool read = marketdata::ParseDateText(text.constData(), int(text.size()), day);
      // A dash in the third column stands for a refused date.
      EXPECT_EQ(read ? QByteArray::number(day) : QByteArray("-"), parts[2]) << text.constData();
    } else {
      EXPECT_EQ(QByteArray::number(marketdata::ParseTimeText(text.constData(), int(text.size()))), parts[2])
          << text.constData();
    }
    ++count;
  }
  // Keeps an emptied or cut-down data file from passing unnoticed.
  EXPECT_GT(count, 900);
}

}  // namespace
