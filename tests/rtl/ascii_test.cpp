/*
 * Checks case mapping confined to the 26 Latin letters, for single bytes and for a prefix
 * comparison of UTF-16 text. Other characters must match exactly, Cyrillic included.
 */
#include "rtl/ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(Ascii, EightBitFoldTouchesOnlyLatinLetters) {
  struct Case { char byte, upper, lower; };
  // The signs '@', '[', '`' and '{' sit just outside the two letter ranges and reveal a bound that
  // is off by one.
  const Case cases[] = {
      {'a', 'A', 'a'}, {'z', 'Z', 'z'}, {'A', 'A', 'a'}, {'Z', 'Z', 'z'},
      {'@', '@', '@'}, {'[', '[', '['}, {'`', '`', '`'}, {'{', '{', '{'}, {'5', '5', '5'},
      // Windows-1251 capitals and small letters keep their case.
      {char(0xC0), char(0xC0), char(0xC0)}, {char(0xE0), char(0xE0), char(0xE0)}, {char(0xB8), char(0xB8), char(0xB8)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rtl::AsciiUpper(c.byte), c.upper) << int(uint8_t(c.byte));
    EXPECT_EQ(rtl::AsciiLower(c.byte), c.lower) << int(uint8_t(c.byte));
  }
}

TEST(Ascii, StartsWithAsciiNoCase) {
  struct Case { const char16_t* text; const char16_t* prefix; bool expect; };
  // '@' and '`' differ by 0x20, as a capital and its small letter do, yet must not match.
  const Case cases[] = {
      {u"%TODAY%-1", u"%today%", true}, {u"Today", u"tod", true}, {u"abc", u"", true},
      {u"ab", u"abc", false},           {u"@bc", u"`bc", false},  {u"Привет", u"пРИ", false},
      {u"Привет", u"При", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rtl::StartsWithAsciiNoCase(c.text, c.prefix), c.expect)
        << QString::fromUtf16(c.text).toStdString() << " / " << QString::fromUtf16(c.prefix).toStdString();
}

}  // namespace
