/*
 * Checks how numbers become grouped decimal text, for doubles, for a row's own decimals and for
 * scaled currency amounts. The functions take their separators from the current format settings,
 * so each test first installs a scoped set and expects exact strings. A short table covers the
 * known edges, and a data file of 100000 cases covers the rounding in bulk.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>
#include <memory>

#include "marketdata/render/number_text.h"
#include "rtl/format_settings.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "vyx_test.h"

using namespace marketdata;

namespace {

// Both separators are set by hand so that the expected texts do not depend on the machine's
// locale.
rtl::TFormatSettings EnUs() {
  rtl::TFormatSettings s = rtl::TFormatSettings::Invariant();
  s.DecimalSeparator = u'.';
  s.ThousandSeparator = u',';
  return s;
}

}  // namespace

TEST(FormatDecimals, RoundsHalvesAwayFromZeroAndGroupsThousands) {
  rtl::ScopedFormatSettings settings(EnUs());
  struct Case { int decimals; double value; const char* expect; };
  // 2.675 is stored in binary slightly below that value and must still give 2.68, so halves are
  // judged on the decimal digits. A result that rounds to zero loses its minus sign (-0.001 gives
  // 0.00), and -1 decimals act as 0. In 12345678901234.567 only sixteen digits count, hence .5700.
  const Case cases[] = {
      {2, 1234.565, "1,234.57"},        {0, -2.5, "-3"},          {0, 2.5, "3"},
      {2, 2.675, "2.68"},               {2, -0.001, "0.00"},      {2, 0.0, "0.00"},
      {3, 1234567.0, "1,234,567.000"},  {0, 999.5, "1,000"},      {1, -999999.95, "-1,000,000.0"},
      {4, 0.00005, "0.0001"},           {-1, 12.5, "13"},         {2, 123.0, "123.00"},
      {4, 12345678901234.567, "12,345,678,901,234.5700"},        {0, 9.99e15, "9,990,000,000,000,000"},
      {5, 98798.537809, "98,798.53781"},  {18, 0.5, "0.500000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDecimals(c.decimals, c.value), QString::fromLatin1(c.expect)) << c.value;
}

TEST(FormatDecimals, ScientificAboveSixteenDigitsBeforeThePoint) {
  rtl::ScopedFormatSettings settings(EnUs());
  EXPECT_EQ(FormatDecimals(2, 1e20), QStringLiteral("1.00000000000E+20"));
  // 1e16 is the first power of ten with seventeen digits before the point; 9.99e15 in the test
  // above has sixteen and is still grouped. The scientific form ignores the requested decimals and
  // shows eleven digits after the point.
  EXPECT_EQ(FormatDecimals(0, 1e16), QStringLiteral("1.00000000000E+16"));
  EXPECT_EQ(FormatDecimals(0, -1.2345678901234567e17), QStringLiteral("-1.23456789012E+17"));
  EXPECT_EQ(FormatDecimals(2, 1e300), QStringLiteral("1.00000000000E+300"));
  EXPECT_EQ(FormatDecimals(2, std::numeric_limits<double>::infinity()), QStringLiteral("INF"));
  rtl::TFormatSettings comma = EnUs();
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u' ';
  // Nested inside the en-US scope and in force to the end of the test; the scopes end in reverse
  // order.
  rtl::ScopedFormatSettings russian(comma);
  EXPECT_EQ(FormatDecimals(2, 1e20), QStringLiteral("1,00000000000E+20"));
  EXPECT_EQ(FormatDecimals(2, 1234.5), QStringLiteral("1 234,50"));
}

TEST(FormatDecimals, MatchesDecimalRoundHalfUpOfTheShortestText) {
  rtl::ScopedFormatSettings settings(EnUs());
  QFile file(QStringLiteral(VYX_TEST_DATA "/format_decimals_cases.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream in(&file);
  int count = 0, failures = 0;
  while (!in.atEnd()) {
    // A line holds the decimals, the value and the expected text, separated by tabs.
    const QStringList parts = in.readLine().split(QLatin1Char('\t'));
    ASSERT_EQ(parts.size(), 3);
    ++count;
    const QString got = FormatDecimals(parts[0].toInt(), parts[1].toDouble());
    // Failures are counted to the end, but only the first ten are reported, so a broad mistake
    // does not flood the log.
    if (got != parts[2] && ++failures <= 10)
      ADD_FAILURE() << parts[0].toStdString() << " " << parts[1].toStdString() << ": " << got.toStdString()
                    << " instead of " << parts[2].toStdString();
  }
  // Catches a shortened data file, which would otherwise pass with fewer cases.
  EXPECT_EQ(count, 100000);
  EXPECT_EQ(failures, 0);
}

TEST(FormatColumnDecimals, TakesTheRowsDecimals) {
  rtl::ScopedFormatSettings settings(EnUs());
  table::VyxPtr<table::TVyxTable> t(new table::TVyxTable(QStringLiteral("T")));
  t->Columns()->Add(QStringLiteral("A"), table::dtInteger);
  // The row is never added to the table, so the pointer has to free it; declared after the table,
  // it goes first.
  std::unique_ptr<table::TVyxRecord, table::VyxFree> row(t->NewRow(false));
  row->SetDecimals(0);
  EXPECT_EQ(FormatColumnDecimals(row.get(), 1234.5), QStringLiteral("1,235"));
  row->SetDecimals(3);
  EXPECT_EQ(FormatColumnDecimals(row.get(), 1234.5), QStringLiteral("1,234.500"));
}

TEST(FormatCurrencyDecimals, RoundsTheExactAmount) {
  rtl::ScopedFormatSettings settings(EnUs());
  struct Case { int64_t scaled; int decimals; const char* expect; };
  // Amounts are scaled by 10000: 12345650 is 1234.5650 and rounds to 1,234.57, while -4999 is
  // -0.4999 and gives 0 without a sign. The largest amount has nineteen digits, of which eighteen
  // are kept, so its .5807 shows as .5810.
  const Case cases[] = {
      {12345650, 2, "1,234.57"},     {-25000, 0, "-3"},   {-4999, 0, "0"},         {-5000, 0, "-1"},
      {12345, 4, "1.2345"},          {12345, 6, "1.234500"}, {1, 3, "0.000"},     {5, 3, "0.001"},
      {INT64_MAX, 0, "922,337,203,685,478"}, {INT64_MIN, 2, "-922,337,203,685,477.58"},
      {INT64_MAX, 4, "922,337,203,685,477.5810"}, {123456789012345678, 4, "12,345,678,901,234.5678"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatCurrencyDecimals(rtl::Currency::FromScaled(c.scaled), c.decimals), QString::fromLatin1(c.expect))
        << c.scaled << " " << c.decimals;
}
