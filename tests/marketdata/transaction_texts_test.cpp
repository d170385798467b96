/*
 * Checks which message texts count as a slice of a longer message: a bracketed number pair at the
 * very start whose total is above one. Rows come from short-lived stores, so the predicate reads
 * real records.
 */
#include <gtest/gtest.h>

#include "marketdata/transaction_texts.h"
#include "reference_tables.h"

using namespace marketdata;
using namespace mdtest;

TEST(TransactionTexts, SlicedMessagesOpenWithASliceOfSeveral) {
  Store s;
  table::TVyxTable* t = AddTable(s.get(), "MESSAGES", {{"MSGTEXT", table::dtAnsiString, 40}});
  struct Case {
    const char* Text;
    bool Sliced;
  };
  const Case cases[] = {{"[1/3]Trading halts", true}, {"[3/3] at noon", true},   {"[1/1]Whole", false},
                        {"[1/0]", false},              {" [1/3]Late", false},     {"[1/3 Open", false},
                        {"[/3]No number", false},       {"[a/3]Letter", false},    {"Plain text", false},
                        {"[12/15]", true}};
  for (const Case& c : cases) EXPECT_EQ(IsSlicedMessage(AddRow(t, {{"MSGTEXT", c.Text}})), c.Sliced) << c.Text;
  // Null text and a null record both answer false.
  EXPECT_FALSE(IsSlicedMessage(AddRow(t, {})));
  EXPECT_FALSE(IsSlicedMessage(nullptr));
  Store other;
  // Without a MSGTEXT column the answer is false, even if another column opens with a pair.
  EXPECT_FALSE(IsSlicedMessage(AddRow(AddTable(other.get(), "T", {{"TEXT", table::dtAnsiString, 8}}), {{"TEXT", "[1/3]"}})));
}
