/*
 * Checks small text helpers: making a caption usable as a file name, trimming and stripping text,
 * moving a time to the next minute, recognising the select-all key, and editing lists of
 * name=value lines. The parameter test runs as one sequence on one list, so each step depends on
 * the lines left by those before it.
 */
#include "foundation/text/text_utils.h"

#include <gtest/gtest.h>

#include "foundation/text/string_list.h"
#include "foundation/text/string_list_params.h"
#include "rtl/format_settings.h"
#include "vyx_test.h"

TEST(ValidFileName, CaptionsBecomeOneSafeEntry) {
  struct Case {
    const char* caption;
    const char* expect;
  };
  // Slashes, tildes and control characters become hyphens. A hyphen at the start becomes an
  // underscore, also when it came from a slash, and a name of dots alone has them replaced.
  const Case cases[] = {
      {"Orders: SBER/TQBR", "Orders: SBER-TQBR"}, {"a~b\tc\x01", "a-b-c-"}, {"..", "__"}, {".", "_"},
      {"../etc/passwd", "..-etc-passwd"},          {"-rf", "_rf"},          {"/x", "_x"},   {"a.b", "a.b"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(foundation::ValidFileName(QString::fromLatin1(c.caption)), QString::fromLatin1(c.expect)) << c.caption;
}

TEST(TextUtils, SmallTexts) {
  EXPECT_EQ(foundation::SpaceAfter(QStringLiteral("Buy")), "Buy ");
  EXPECT_EQ(foundation::SpaceAfter(QString()), "");
  EXPECT_EQ(foundation::TrimLines(QStringLiteral("  a\r\nb\rc\n\n")), "a\nb\nc");
  EXPECT_EQ(foundation::VersionText(0x01020304), "4.3.2.1");
  rtl::TFormatSettings comma = rtl::TFormatSettings::Invariant();
  // With a comma as decimal separator the comma stays and the full stop after RUB goes.
  comma.DecimalSeparator = u',';
  rtl::ScopedFormatSettings scoped(comma);
  EXPECT_EQ(foundation::StripNonNumeric(QStringLiteral("-1 234,5 RUB.")), "-1234,5");
  EXPECT_EQ(foundation::StripNonNumericText(QStringLiteral("+7 (495)")), "+7495");
}

TEST(TextUtils, NextWholeMinuteKeepsOnlyTheTime) {
  struct Case {
    int h, m, s, ms;
    int eh, em;
  };
  // A time already on a whole minute still moves on, 10:15:00 to 10:16, and 23:59:30 goes to 0:00
  // without carrying into a date.
  const Case cases[] = {{23, 59, 30, 0, 0, 0}, {10, 15, 0, 0, 10, 16}, {10, 15, 59, 999, 10, 16}, {9, 59, 1, 0, 10, 0}};
  for (const Case& c : cases) {
    const rtl::TDateTime t = rtl::EncodeDate(2026, 12, 17) + rtl::EncodeTime(c.h, c.m, c.s, c.ms);
    EXPECT_DOUBLE_EQ(foundation::NextWholeMinute(t), rtl::EncodeTime(c.eh, c.em, 0, 0)) << c.h << ":" << c.m;
  }
}

TEST(TextUtils, SelectAllKey) {
  EXPECT_TRUE(foundation::IsSelectAllKey(65, Qt::ControlModifier));
  EXPECT_TRUE(foundation::IsSelectAllKey(65, Qt::ControlModifier | Qt::ShiftModifier));
  EXPECT_FALSE(foundation::IsSelectAllKey(65, Qt::ShiftModifier));
  EXPECT_FALSE(foundation::IsSelectAllKey(66, Qt::ControlModifier));
}

TEST(StringListParams, NameValueLines) {
  foundation::StringList list;
  list.Add(QStringLiteral("Server=alpha"));
  list.Add(QStringLiteral("Port= 6000 "));
  list.Add(QStringLiteral("Logging=4,2"));

  // The old line is found in any case and removed, and the new one takes the caller's spelling.
  foundation::ReplaceParam(list, QStringLiteral("server"), QStringLiteral("beta"), false);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list[2], "server=beta");  // moved to the end
  foundation::ReplaceParam(list, QStringLiteral("Logging"), QString(), false);
  EXPECT_FALSE(foundation::HasParam(list, QStringLiteral("Logging")));
  foundation::ReplaceParam(list, QStringLiteral("Empty"), QString(), true);
  EXPECT_EQ(list[list.Count() - 1], "Empty=");

  // AppendParam leaves an existing name alone, so Port stays 6000 and not 7000; reading it drops
  // the blanks around the value.
  foundation::AppendParam(list, QStringLiteral("Port"), QStringLiteral("7000"), false);
  EXPECT_EQ(foundation::GetParam(list, QStringLiteral("PORT")), "6000");
  foundation::AppendParam(list, QStringLiteral("Timeout"), QString(), false);
  EXPECT_FALSE(foundation::HasParam(list, QStringLiteral("Timeout")));
  foundation::AppendParam(list, QStringLiteral("Timeout"), QStringLiteral("60000"), false);
  EXPECT_EQ(foundation::GetParam(list, QStringLiteral("Timeout")), "60000");
  EXPECT_EQ(foundation::GetParam(list, QStringLiteral("Absent")), "");

  foundation::DeleteParam(list, QStringLiteral("port"));
  EXPECT_FALSE(foundation::HasParam(list, QStringLiteral("Port")));
  // Delete takes the whole line, where DeleteParam takes the name.
  foundation::Delete(list, QStringLiteral("Empty="));
  EXPECT_FALSE(foundation::HasParam(list, QStringLiteral("Empty")));
  EXPECT_EQ(list.Count(), 2);
}
