/*
 * Checks the conversion between Windows-1251 bytes and Unicode, by single characters and by whole
 * strings, along with UTF-8 decoding and case mapping on the bytes. Characters without a byte in
 * the code page turn into '?'.
 */
#include "rtl/code_page.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

TEST(CodePage, EveryByteRoundTripsExceptTheUnassignedOne) {
  for (int b = 0; b < 256; ++b) {
    // Byte 0x98 has no character, so it cannot come back: it decodes to U+FFFD, which encodes as
    // '?'.
    if (b == 0x98) continue;
    EXPECT_EQ(rtl::UnicodeCharToAnsi(rtl::AnsiCharToUnicode(uint8_t(b))), b) << b;
  }
  EXPECT_EQ(rtl::AnsiCharToUnicode(0x98), u'\uFFFD');
  EXPECT_EQ(rtl::UnicodeCharToAnsi(u'\uFFFD'), '?');
}

TEST(CodePage, KnownCharacters) {
  struct Case { uint8_t byte; char16_t ch; };
  const Case cases[] = {{0xC0, u'А'}, {0xFF, u'я'}, {0xA8, u'Ё'}, {0xB8, u'ё'}, {0xB9, u'№'},
                        {0x88, u'€'}, {0x96, u'–'}, {0xA5, u'Ґ'}, {0xB3, u'і'}, {0x41, u'A'}};
  for (const auto& c : cases) EXPECT_EQ(rtl::AnsiCharToUnicode(c.byte), c.ch) << int(c.byte);
  EXPECT_EQ(rtl::UnicodeToAnsi(QStringLiteral("Цена 5€")), QByteArray("\xD6\xE5\xED\xE0 5\x88"));
  EXPECT_EQ(rtl::AnsiToUnicode(QByteArray("\xD6\xE5\xED\xE0")), QStringLiteral("Цена"));
  EXPECT_EQ(rtl::UnicodeToAnsi(QStringLiteral("日")), QByteArray("?"));
}

TEST(CodePage, Utf8ValuesKeepALeadingByteOrderMark) {
  struct Case { QByteArray bytes; QString text; };
  const QChar bom(0xFEFF);
  // Two leading marks must both survive, which catches a decoder that drops just the first.
  const Case cases[] = {{"", ""},
                        {"\xEF\xBB\xBF", QString(bom)},
                        {"\xEF\xBB\xBF\xEF\xBB\xBFz", QString(bom) + bom + "z"},
                        {"a\xEF\xBB\xBF", QString("a") + bom},
                        {"\xD0\xA6", QStringLiteral("Ц")}};
  for (const auto& c : cases) EXPECT_EQ(rtl::Utf8ToUnicode(c.bytes), c.text) << c.bytes.toHex().constData();
  EXPECT_EQ(rtl::Utf8ToUnicode("\xEF\xBB\xBFq"), QString(bom) + "q");
}

TEST(CodePage, CaseMapsLatinAndCyrillic) {
  EXPECT_EQ(rtl::AnsiUpper('a'), 'A');
  EXPECT_EQ(rtl::AnsiUpper(0xE0), 0xC0);  // а -> А
  // This pair lies 0x10 apart, not 0x20 like the one above, so a single offset for all letters
  // would fail.
  EXPECT_EQ(rtl::AnsiUpper(0xB8), 0xA8);  // ё -> Ё
  EXPECT_EQ(rtl::AnsiLower(0xC0), 0xE0);
  EXPECT_EQ(rtl::AnsiUpper('1'), '1');
  EXPECT_EQ(rtl::AnsiUpper(0xB9), 0xB9);  // № has no case
}
