/*
 * Checks the two text forms of a colour and the one reader that accepts both. Alpha colours hold
 * red in the third byte, classic ones in the lowest, and the reader turns classic names into
 * opaque alpha colours. Unreadable text gives 0 instead of an error.
 */
#include "foundation/style/color_text.h"

#include <gtest/gtest.h>

#include "vyx_test.h"

using foundation::AlphaColorToText;
using foundation::ClassicColorToText;
using foundation::ColorFromText;
using foundation::TAlphaColor;

// The same number is written both ways, so its meaning depends on the form: 0x000000FF is a
// transparent blue as alpha text but "clRed" as classic text.
TEST(ColorText, WritesBothForms) {
  struct Case {
    TAlphaColor color;
    const char* alpha;
    const char* classic;
  };
  const Case cases[] = {
      {0xFFFF0000, "Red", "$ffff0000"},
      {0xFF123456, "#FF123456", "$ff123456"},
      {0xFF00FFFF, "Aqua", "$ff00ffff"},  // shared with Cyan: the first name is written
      {0x80FF0000, "#80FF0000", "$80ff0000"},
      {0x000000FF, "#000000FF", "clRed"},  // a classic value keeps red in the lowest byte
      {0x00FFFFFF, "#00FFFFFF", "clWhite"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlphaColorToText(c.color), QString::fromLatin1(c.alpha)) << std::hex << c.color;
    EXPECT_EQ(ClassicColorToText(c.color), QString::fromLatin1(c.classic)) << std::hex << c.color;
  }
}

TEST(ColorText, ReadsEveryForm) {
  struct Case {
    const char* text;
    TAlphaColor color;
  };
  // The decimal 4294901760 is 0xFFFF0000, and -1 wraps to 0xFFFFFFFF. 4294967296 is one more than
  // 32 bits can hold and so is unreadable, as are nine hex digits. "#abc" doubles each digit and
  // becomes opaque.
  const Case cases[] = {
      {"Red", 0xFFFF0000},       {"red", 0xFFFF0000},        {"claRed", 0xFFFF0000},
      {"#FF123456", 0xFF123456}, {"#80FF0000", 0x80FF0000},  {"$ff123456", 0xFF123456},
      {"$FFFFFFFF", 0xFFFFFFFF}, {"4294901760", 0xFFFF0000}, {"-1", 0xFFFFFFFF},
      // classic identifiers become opaque, red moving to its alpha place
      {"clRed", 0xFFFF0000},     {"CLBLUE", 0xFF0000FF},     {"clBlack", 0xFF000000},
      {"#123456", 0xFF123456},   {"#abc", 0xFFAABBCC},
      // unreadable: no colour
      {"", 0},                   {"Bonds", 0},               {"#GG0000", 0},
      {"$123456789", 0},         {"#", 0},                   {"4294967296", 0},
      {" Red", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorFromText(QString::fromLatin1(c.text)), c.color) << c.text;
}

TEST(ColorText, ColoursComeBackFromTheirText) {
  // Holds no value with a classic name, since those do not survive: 0x000000FF is written as
  // "clRed" and read as 0xFFFF0000.
  const TAlphaColor colors[] = {0xFFFF0000, 0xFF123456, 0xFF808080, 0x80FF0000, 0x00000001, 0xFFFFFFFF};
  for (TAlphaColor color : colors) {
    EXPECT_EQ(ColorFromText(AlphaColorToText(color)), color) << std::hex << color;
    EXPECT_EQ(ColorFromText(ClassicColorToText(color)), color) << std::hex << color;
  }
}
