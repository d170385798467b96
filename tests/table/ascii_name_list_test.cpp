/*
 * Checks that a list of object names ignores ASCII case, keeps its names sorted that way (boards,
 * ORDERS, Trades) and refuses a name with a non-ASCII letter, leaving the list unchanged and
 * quoting the character.
 */
#include "table/ascii_name_list.h"
#include "table/error.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

using namespace table;

TEST(VyxStringList, FoldsOnlyAsciiLettersAndRefusesOtherNames) {
  TVyxStringList list(false);
  EXPECT_EQ(list.CompareStrings("Abc", "ABC"), 0);
  EXPECT_LT(list.CompareStrings("ABC", "abd"), 0);
  list.Add("ORDERS");
  list.Add("boards");
  list.Add("Trades");
  EXPECT_EQ(list.Strings(0), "boards");
  EXPECT_EQ(list.IndexOf("TRADES"), 2);
  EXPECT_EQ(list.IndexOf("securities"), -1);
  try {
    list.Add(QStringLiteral("Цена"));
    FAIL();
  } catch (const EVyxError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Object name cannot contain 'Ц' character"));
  }
  EXPECT_EQ(list.Count(), 3);
}
