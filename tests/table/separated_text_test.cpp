/*
 * Checks how text is split at a separator and joined again; joining skips empty pieces, so the two
 * do not always undo each other.
 */
#include "table/separated_text.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

using namespace table;

TEST(SeparatedText, SplitKeepsInnerEmptyPiecesAndJoinSkipsThem) {
  struct Case { const char* text; QStringList pieces; };
  // A separator at the end opens no further piece, so "," gives one empty piece and not two.
  const Case cases[] = {
      {"a,,b,", {"a", "", "b"}}, {",a", {"", "a"}}, {"", {}}, {"abc", {"abc"}}, {",", {""}},
  };
  for (const auto& c : cases) {
    // The old entry must vanish: SplitText replaces the list.
    QStringList list{"stale"};
    SplitText(c.text, list, ",");
    EXPECT_EQ(list, c.pieces) << c.text;
  }
  EXPECT_EQ(JoinText({"a", "", "b"}, ","), "a,b");
  EXPECT_EQ(JoinText({"", ""}, ","), "");
}
