/*
 * Tests the parsing of an order text such as "Price desc,Code" into columns with direction and
 * case flags, and the comparison of two such lists. Setup resolves the names against a table's
 * columns and replaces what the list held. Match then says whether one order serves another
 * directly, in reverse or not at all, optionally looking at the leading columns only.
 */
#include "table/order_column_list.h"

#include "table/error.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "view_test_helpers.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <vector>

using namespace table;

namespace {

using viewtest::TablePtr;

// ID Integer, Price Double, Code AnsiString, Name AnsiString without case, Wide WideString.
TablePtr OrderTable() {
  TablePtr table = viewtest::MakeTable();
  // This column ignores case by itself, so an order on it must come out caseless without the word
  // nocase.
  table->Columns()->Add(QStringLiteral("Name"), dtAnsiString)->SetCaseSensitive(false);
  table->Columns()->Add(QStringLiteral("Wide"), dtWideString);
  return table;
}

TEST(OrderColumnList, SetupReadsColumnsDirectionAndCase) {
  struct Case {
    const char* spec;
    std::vector<const char*> names;
    std::vector<bool> caseless;
    std::vector<bool> descends;
  };
  // The words after a column name are read without regard to case and nocase may stand before
  // desc. The word nolook is accepted and changes neither flag.
  const Case cases[] = {
      {"Price desc,Code", {"Price", "Code"}, {false, false}, {true, false}},
      {"Code nocase", {"Code"}, {true}, {false}},
      {"Wide NOCASE desc", {"Wide"}, {true}, {true}},
      // A Double column never compares without case.
      {"Price nocase", {"Price"}, {false}, {false}},
      // A column that ignores case does so without the word.
      {"Name", {"Name"}, {true}, {false}},
      {"ID nolook DESC", {"ID"}, {false}, {true}},
      {"", {}, {}, {}},
  };
  TablePtr table = OrderTable();
  // One list serves all the cases, so each Setup must also clear the columns and flags of the one
  // before; the empty text ends with a count of 0.
  VyxPtr<TVyxOrderColumnList> list(new TVyxOrderColumnList);
  for (const Case& c : cases) {
    list->Setup(table->Columns(), QString::fromLatin1(c.spec));
    ASSERT_EQ(list->Count(), static_cast<int>(c.names.size())) << c.spec;
    for (int i = 0; i < list->Count(); ++i) {
      EXPECT_EQ(list->GetItem(i), table->Columns()->Find(QString::fromLatin1(c.names[i]))) << c.spec << " " << i;
      EXPECT_EQ(list->Caseless(i), c.caseless[i]) << c.spec << " " << i;
      EXPECT_EQ(list->Descends(i), c.descends[i]) << c.spec << " " << i;
    }
  }
}

TEST(OrderColumnList, UnknownColumnKeepsTheColumnsBeforeIt) {
  TablePtr table = OrderTable();
  VyxPtr<TVyxOrderColumnList> list(new TVyxOrderColumnList);
  // Gives the list an earlier content, so the checks after the error can show that ID was dropped
  // and not kept beside Price.
  list->Setup(table->Columns(), QStringLiteral("ID"));
  try {
    list->Setup(table->Columns(), QStringLiteral("Price desc,Nope,Code"));
    FAIL() << "no error";
  } catch (const EVyxError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Nope"))) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Item named"))) << e.Message().toStdString();
  }
  // Price was taken with its direction before Nope failed, and Code after it was never reached.
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->GetItem(0)->Name(), QStringLiteral("Price"));
  EXPECT_TRUE(list->Descends(0));
}

TEST(OrderColumnList, MatchComparesColumnsCaseAndDirection) {
  struct Case {
    const char* self;
    const char* other;  // nullptr: no list
    // With -1 the whole of the other list has to match: "ID,Price" covers "ID", but "ID" does not
    // cover "ID,Price". A positive count limits the comparison to that many leading columns, and 0
    // matches nothing.
    int count;
    TVyxIndexMatch expect;
  };
  // A reverse match needs the direction flipped in each compared column; a single column that
  // agrees while another differs gives imNothing.
  const Case cases[] = {
      {"ID desc,Price", "ID,Price desc", -1, imReverse},
      // The second flag agrees while the first differs.
      {"ID desc,Price", "ID,Price", -1, imNothing},
      {"ID,Price", "ID,Code", 1, imDirect},
      {"ID,Price", "ID,Code", -1, imNothing},
      {"ID,Price", "ID", -1, imDirect},
      {"ID", "ID,Price", -1, imNothing},
      {"ID desc", "ID", -1, imReverse},
      {"ID,Price desc", "ID desc,Price", 1, imReverse},
      {"Code nocase", "Code", -1, imNothing},
      {"ID", "ID", 0, imNothing},
      {"ID", nullptr, -1, imNothing},
      {"", "ID", -1, imNothing},
  };
  TablePtr table = OrderTable();
  VyxPtr<TVyxOrderColumnList> self(new TVyxOrderColumnList);
  VyxPtr<TVyxOrderColumnList> other(new TVyxOrderColumnList);
  for (const Case& c : cases) {
    self->Setup(table->Columns(), QString::fromLatin1(c.self));
    if (c.other) other->Setup(table->Columns(), QString::fromLatin1(c.other));
    EXPECT_EQ(self->Match(c.other ? other.get() : nullptr, c.count), c.expect)
        << c.self << " / " << (c.other ? c.other : "nil") << " / " << c.count;
  }
}

}  // namespace
