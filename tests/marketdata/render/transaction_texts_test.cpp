/*
 * Checks how a prefix such as "[1/3]" marks a message as one slice of several, first on table rows
 * and then on the parsed slice. Both tests hold the same rule: a prefix that breaks it leaves an
 * ordinary, whole message.
 */
#include <gtest/gtest.h>

#include "marketdata/reference_tables.h"
#include "marketdata/render/transaction_texts.h"

using namespace marketdata;
using namespace mdtest;

TEST(TransactionTexts, SlicedMessagesOpenWithASliceOfSeveral) {
  Store s;
  table::TVyxTable* t = AddTable(s.get(), "MESSAGES", {{"MSGTEXT", table::dtAnsiString, 40}});
  struct Case {
    const char* Text;
    bool Sliced;
  };
  // The prefix must open the text, with a number from 1 to the count and a count above 1 and at
  // most 99. Leading zeros are accepted, and nothing need follow the bracket, as in "[12/15]".
  const Case cases[] = {{"[1/3]Trading halts", true}, {"[3/3] at noon", true}, {"[01/03]Padded", true},
                        {"[12/15]", true},             {"[1/99]Longest", true},  {"[1/1]Whole", false},
                        {"[1/0]", false},              {"[0/3]Zero", false},     {"[4/3]Past", false},
                        {"[1/100]Too many", false},    {" [1/3]Late", false},    {"[1/3 Open", false},
                        {"[/3]No number", false},      {"[a/3]Letter", false},   {"[1/2/3]", false},
                        {"[13]", false},               {"Plain text", false}};
  for (const Case& c : cases) EXPECT_EQ(IsSlicedMessage(AddRow(t, {{"MSGTEXT", c.Text}})), c.Sliced) << c.Text;
  // A null text, a null row and a table without a MSGTEXT column all answer false instead of
  // failing.
  EXPECT_FALSE(IsSlicedMessage(AddRow(t, {})));
  EXPECT_FALSE(IsSlicedMessage(nullptr));
  Store other;
  EXPECT_FALSE(IsSlicedMessage(AddRow(AddTable(other.get(), "T", {{"TEXT", table::dtAnsiString, 8}}), {{"TEXT", "[1/3]"}})));
}

TEST(TransactionTexts, ASliceKeepsItsNumberAndTheTextAfterThePrefix) {
  const TMessageSlice slice = TMessageSlice::Create(QStringLiteral("[02/03]world"));
  // Index counts from 0, so "02" becomes 1.
  EXPECT_EQ(slice.Index, 1);
  EXPECT_EQ(slice.Count, 3);
  EXPECT_EQ(slice.Text, QStringLiteral("world"));
  // Number 4 is past the count of 3, so the result is a single slice that keeps the prefix in its
  // text.
  const TMessageSlice whole = TMessageSlice::Create(QStringLiteral("[4/3]world"));
  EXPECT_EQ(whole.Index, 0);
  EXPECT_EQ(whole.Count, 1);
  EXPECT_EQ(whole.Text, QStringLiteral("[4/3]world"));
}
