// Order keys against the order the views themselves give: a key must never put
// a row after one the view puts after it, nulls take the largest key, and only
// plain columns of the keyed types get keys at all.
#include "table/order_key.h"

#include "view_test_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace table;

namespace {

using namespace viewtest;

// One column type with sample values that sit at its limits and around zero, where a mapping to
// unsigned keys is most likely to break the order.
struct KeyedCase {
  const char* name;
  TVyxDataType type;
  std::vector<rtl::Variant> values;
  bool exact;  // different values always get different keys
};

std::vector<KeyedCase> KeyedCases() {
  // The samples include both infinities, both zeros and two neighbouring doubles near 0.1. The
  // text samples mix upper and lower case and have bytes above 127, which a signed comparison
  // would place wrongly.
  const double inf = std::numeric_limits<double>::infinity();
  return {
      {"Short", dtShort, {int8_t(-128), int8_t(-1), int8_t(0), int8_t(1), int8_t(127)}, true},
      {"Small", dtSmall, {int16_t(-32768), int16_t(-2), int16_t(0), int16_t(5), int16_t(32767)}, true},
      {"Integer", dtInteger, {INT32_MIN, -7, -1, 0, 1, 3, INT32_MAX - 1, INT32_MAX}, true},
      {"Byte", dtByte, {uint8_t(0), uint8_t(1), uint8_t(128), uint8_t(255)}, true},
      {"Word", dtWord, {uint16_t(0), uint16_t(1), uint16_t(40000), uint16_t(65535)}, true},
      {"Cardinal", dtCardinal, {uint32_t(0), uint32_t(1), uint32_t(0x80000000u), uint32_t(0xFFFFFFFFu)}, true},
      {"Int64", dtInt64, {INT64_MIN, int64_t(-1) << 40, int64_t(-1), int64_t(0), int64_t(1) << 40, INT64_MAX}, false},
      {"Currency", dtCurrency, {-1e9, -0.0001, 0.0, 0.0001, 1.5, 1e9}, false},
      {"Double", dtDouble, {-inf, -1e300, -2.5, -1e-300, 0.0, -0.0, 1e-300, 0.1, 0.10000000000000002, 7.0, 1e300, inf},
       false},
      {"Text", dtAnsiString,
       {QByteArray(""), QByteArray("A"), QByteArray("a"), QByteArray("AB"), QByteArray("Ab"), QByteArray("ab"),
        QByteArray("SEC000011"), QByteArray("SEC000012"), QByteArray("SEC00002"), QByteArray("z"),
        QByteArray("\xC0\xE1"), QByteArray("\xE0\xC1"), QByteArray(" "), QByteArray("0")},
       false},
      {"Char", dtChar,
       {QByteArray(""), QByteArray("A"), QByteArray("a"), QByteArray("AB"), QByteArray("Ab"), QByteArray("ab"),
        QByteArray("SEC000011"), QByteArray("SEC000012"), QByteArray("SEC00002"), QByteArray("z"),
        QByteArray("\xC0\xE1"), QByteArray("\xE0\xC1"), QByteArray(" "), QByteArray("0")},
       false},
  };
}

// Every pair of rows in view order: the first key never says "after".
void ExpectKeysFollow(TVyxView* View, bool Exact) {
  // Computes the keys of a view's rows and checks them against the order the view already has.
  // Equal keys are accepted, since a key may leave the decision to the full comparison; what may
  // not happen is an earlier row with a larger key.
  table::TOrderKeyPlan plan;
  ASSERT_TRUE(table::OrderKeyPlanOf(View, plan)) << View->OrderBy().toStdString();
  TVyxViewRecords* rows = View->Records();
  std::vector<uint64_t> keys;
  for (int i = 0; i < rows->Count(); ++i) {
    keys.push_back(table::OrderKeyOf(plan, rows->GetItem(i), true));
    // The flag matters only for a row being edited, and none is here, so both forms must give the
    // same key.
    EXPECT_EQ(keys.back(), table::OrderKeyOf(plan, rows->GetItem(i), false)) << "row " << i;
  }
  View->GetComparer({});
  for (int i = 0; i < rows->Count(); ++i)
    for (int j = i + 1; j < rows->Count(); ++j) {
      EXPECT_LE(table::CompareOrderKeys(keys[i], keys[j]), 0)
          << View->OrderBy().toStdString() << ": rows " << i << " and " << j;
      // For exact types, rows that compare as different must also have different keys. Rows with
      // the largest key are left out because that one belongs to nulls.
      if (Exact && keys[i] != UINT64_MAX && View->CompareRecords(rows->GetItem(i), rows->GetItem(j)) != 0)
        EXPECT_NE(keys[i], keys[j]) << View->OrderBy().toStdString() << ": rows " << i << " and " << j;
    }
}

TEST(OrderKeys, FollowTheViewOrderOfEveryKeyedType) {
  for (const KeyedCase& c : KeyedCases()) {
    SCOPED_TRACE(c.name);
    TablePtr table(new TVyxTable(QStringLiteral("K")));
    TVyxColumn* column = table->Columns()->Add(QStringLiteral("V"), c.type);
    const bool text = c.type == dtAnsiString || c.type == dtChar;
    // Twelve characters hold the longest sample, the nine of "SEC000011", without cutting it.
    if (text) column->SetLength(12);
    for (const rtl::Variant& v : c.values) table->Insert({v});
    // Two null rows, so that null is compared with null as well as with values.
    table->Insert({Null()});
    table->Insert({Null()});
    std::vector<const char*> orders = {"V", "V desc"};
    if (text) orders.insert(orders.end(), {"V nocase", "V nocase desc"});
    for (const char* order : orders) {
      ViewPtr view(table->Select(QString::fromLatin1(order), QString()));
      ExpectKeysFollow(view.get(), c.exact);
      // Nulls come last either way, with the largest key.
      table::TOrderKeyPlan plan;
      table::OrderKeyPlanOf(view.get(), plan);
      // The last row is a null one even under desc, so reversing the direction must not reverse
      // the key of a null.
      EXPECT_EQ(table::OrderKeyOf(plan, view->Records()->GetItem(view->Records()->Count() - 1), true), UINT64_MAX);
    }
  }
}

TEST(OrderKeys, ANaNOrARowBeingEditedTellsNothing) {
  TablePtr table = MakeTable();
  TVyxRecord* nan = Add(table.get(), 1, std::nan(""));
  TVyxRecord* edited = Add(table.get(), 2, 4.0);
  ViewPtr view(table->Select(QStringLiteral("Price"), QString()));
  table::TOrderKeyPlan plan;
  ASSERT_TRUE(table::OrderKeyPlanOf(view.get(), plan));
  // NaN has no place in the order of numbers, so its key is 0 with either flag and the comparison
  // has to be settled by other means.
  EXPECT_EQ(table::OrderKeyOf(plan, nan, true), 0u);
  EXPECT_EQ(table::OrderKeyOf(plan, nan, false), 0u);
  // Taken before the edit begins, as the key of the committed 4.0, to compare with the key of the
  // uncommitted 5.0 later.
  const uint64_t before = table::OrderKeyOf(plan, edited, true);
  edited->Edit();
  edited->SetDataN(QStringLiteral("Price"), 5.0);
  // A list keeps the key of the committed values; a search reads the row as the comparer does.
  EXPECT_EQ(table::OrderKeyOf(plan, edited, true), 0u);
  EXPECT_GT(table::OrderKeyOf(plan, edited, false), before);
  // Ends the edit and discards the 5.0 before the view and the table go.
  edited->Cancel();
}

TEST(OrderKeys, OnlyAPlainFirstColumnOfAKeyedTypeHasKeys) {
  TablePtr table = MakeTable();
  table->Columns()->Add(QStringLiteral("Wide"), dtWideString)->SetLength(4);
  table->Columns()->Add(QStringLiteral("Flag"), dtBoolean);
  TVyxColumn* twice = table->Columns()->Add(QStringLiteral("Twice"), dtDouble);
  // A calculated column whose values are not stored. Its type, Double, would have keys otherwise,
  // as the Price case shows, so it is the missing storage that rules it out.
  twice->SetExpression(QStringLiteral("Price * 2"));
  TVyxAttributes notStored = twice->Attributes();
  notStored.Include(caDontStore);
  twice->SetAttributes(notStored);
  Add(table.get(), 1, 2.0, "X");
  // Only the first column decides whether a plan exists: "Code desc,ID" has one, a wide string or
  // a Boolean has none, and neither has a view without any order.
  struct {
    const char* order;
    bool keyed;
  } const cases[] = {{"Price", true}, {"Code desc,ID", true}, {"ID", true}, {"Wide", false},
                     {"Flag", false}, {"Twice", false},       {"", false}};
  for (const auto& c : cases) {
    ViewPtr view(table->Select(QString::fromLatin1(c.order), QString()));
    table::TOrderKeyPlan plan;
    EXPECT_EQ(table::OrderKeyPlanOf(view.get(), plan), c.keyed) << c.order;
  }
  struct Same {
    int Compare(TVyxRecord*, TVyxRecord*) { return 0; }
  } same;
  ViewPtr handled(table->Select(QStringLiteral("Price"), QString()));
  // A handler may order rows in ways the columns do not show, so a key made from Price would mean
  // nothing and no plan is given, although the same order without a handler has one. The handler
  // object is declared before the view and so outlives it.
  handled->SetOnCompare(TVyxComparer(&same, &Same::Compare));
  table::TOrderKeyPlan plan;
  EXPECT_FALSE(table::OrderKeyPlanOf(handled.get(), plan));
}

// A row whose new value still leaves it between the same neighbours keeps its
// place; the key kept beside it must follow, or rows placed later by key go
// to the wrong side of it.
TEST(OrderKeys, ARowThatKeepsItsPlaceTakesItsNewKey) {
  TablePtr table = MakeTable();
  Add(table.get(), 1, 10.0);
  TVyxRecord* moved = Add(table.get(), 2, 20.0);
  Add(table.get(), 3, 30.0);
  ViewPtr view(table->Select(QStringLiteral("Price"), QString()));
  // 25 still lies between 10 and 30, so the row stays where it is. If its key remained that of 20,
  // the new row with 22 would be placed after it instead of before.
  Set(moved, "Price", 25.0);
  Add(table.get(), 4, 22.0);
  EXPECT_EQ(Ids(view.get()), (std::vector<int>{1, 4, 2, 3}));
  // Now the row does move, in front of 22, and the next insertion of 21.5 must land between the
  // two. A stale key of 25 would put it on the wrong side again.
  Set(moved, "Price", 21.0);
  Add(table.get(), 5, 21.5);
  EXPECT_EQ(Ids(view.get()), (std::vector<int>{1, 2, 5, 4, 3}));
  EXPECT_EQ(view->IndexOf(moved), 1);
}


// A first column short enough to be told exactly lets the key carry the
// second column too: the key must still follow the view for every direction,
// case and null, and a search by key must answer as the plain search of a
// storage without keys does.
TEST(OrderKeys, TwoColumnKeysFollowTheViewAndSearchAsThePlainSearch) {
  // "A\0" is given its length because a plain literal would end at the zero byte. It differs from
  // "A" by that byte alone, so a key that merely filled short texts up with zeros would make the
  // two tie.
  const std::vector<rtl::Variant> boards = {QByteArray(""),  QByteArray("A"),    QByteArray("A\0", 2),
                                            QByteArray("AB"), QByteArray("Ab"),  QByteArray("ab"),
                                            QByteArray("ABCD"), QByteArray("\xC0"), Null()};
  const std::vector<rtl::Variant> numbers = {INT32_MIN, -5, 0, 7, INT32_MAX};
  struct Second {
    const char* name;
    TVyxDataType type;
    std::vector<rtl::Variant> values;
  };
  // "SEC000011" and "SEC000012" differ only in their ninth character, which may not fit beside the
  // first column; equal keys are allowed there as long as the order is not reversed.
  const Second seconds[] = {
      {"Text", dtAnsiString,
       {QByteArray(""), QByteArray("S1"), QByteArray("S10"), QByteArray("S2"), QByteArray("s1"),
        QByteArray("SEC000011"), QByteArray("SEC000012"), Null()}},
      {"Char", dtChar,
       {QByteArray(""), QByteArray("S1"), QByteArray("S10"), QByteArray("S2"), QByteArray("s1"),
        QByteArray("SEC000011"), QByteArray("SEC000012"), Null()}},
      {"Integer", dtInteger, {-7, 0, 1, 1 << 20, INT32_MAX, Null()}},
      {"Double", dtDouble, {-1e300, -1.5, 0.0, 2.5, 1e300, Null()}},
      {"Int64", dtInt64, {INT64_MIN, int64_t(-1), int64_t(0), int64_t(1) << 40, INT64_MAX, Null()}},
  };
  const char* const orders[] = {"B,V", "B desc,V", "B,V desc", "B desc,V desc", "B nocase,V nocase desc",
                                "N,V", "N desc,V desc"};
  for (const TVyxDataType boardType : {dtAnsiString, dtChar})
  for (const Second& second : seconds) {
    for (const char* order : orders) {
      const QString orderText = QString::fromLatin1(order);
      const bool textSecond = second.type == dtAnsiString || second.type == dtChar;
      // The nocase orders make sense only for text, so they are skipped when the second column is
      // a number.
      if (orderText.contains(QStringLiteral("V nocase")) && !textSecond) continue;
      SCOPED_TRACE(std::string(boardType == dtChar ? "Char board, " : "text board, ") + second.name + ": " + order);
      TablePtr table(new TVyxTable(QStringLiteral("K")));
      // Four characters keep the column short enough to be told exactly, which is the condition
      // for the second column to join the key.
      table->Columns()->Add(QStringLiteral("B"), boardType)->SetLength(4);
      table->Columns()->Add(QStringLiteral("N"), dtInteger);
      TVyxColumn* v = table->Columns()->Add(QStringLiteral("V"), second.type);
      if (textSecond) v->SetLength(10);
      // Runs over all rows and spreads the five numbers evenly, so that column N has many ties for
      // column V to break.
      int n = 0;
      for (const rtl::Variant& b : boards)
        for (const rtl::Variant& value : second.values)
          table->Insert({b, rtl::Variant(numbers[size_t(n++) % numbers.size()]), value});
      rtl::Ref<KindFactory> factory(new KindFactory(StorageKind::Skip));
      table->SetStorageFactory(factory);
      ViewPtr keyed(table->Select(orderText, QString()));
      // Changed only after the first view exists, so one table carries two views with the same
      // order and different storages. The plain one serves as the reference for rows and searches.
      factory->Next = StorageKind::List;
      ViewPtr plain(table->Select(orderText, QString()));
      table::TOrderKeyPlan plan;
      ASSERT_TRUE(table::OrderKeyPlanOf(keyed.get(), plan));
      EXPECT_NE(plan.Then, nullptr);
      // Exactness is not asked for here, since the part of the key left for the second column may
      // be too small to tell all its values apart.
      ExpectKeysFollow(keyed.get(), false);
      ASSERT_EQ(Rows(keyed.get()), Rows(plain.get()));
      // The first column is told exactly: rows it sets apart never tie on their keys.
      TVyxViewRecords* rows = keyed->Records();
      for (int i = 0; i < rows->Count(); ++i)
        for (int j = i + 1; j < rows->Count(); ++j) {
          TVyxRecord* a = rows->GetItem(i);
          TVyxRecord* b = rows->GetItem(j);
          // Compares the first column alone. Rows that agree in it may tie, so only the pairs it
          // separates must have strictly ordered keys.
          if (keyed->CompareColumns(a, keyed->Columns(), 1, b, {}) == 0) continue;
          EXPECT_LT(table::CompareOrderKeys(table::OrderKeyOf(plan, a, true), table::OrderKeyOf(plan, b, true)), 0)
              << "rows " << i << " and " << j;
        }
      // Every row's values and a few that no row holds, with and without loNearest.
      const QStringList names = orderText.split(QLatin1Char(','));
      // Cuts the direction and case words off, so "B desc" becomes "B" and selects the matching
      // sample values.
      const QString first = names[0].section(QLatin1Char(' '), 0, 0);
      std::vector<rtl::Variant> firsts = first == QLatin1String("B") ? boards : numbers;
      // Neither value is in a row, but both fall between existing ones: "AA" between "A" and "AB",
      // 3 between 0 and 7. They test where a search by key ends up when nothing matches.
      firsts.push_back(first == QLatin1String("B") ? rtl::Variant(QByteArray("AA")) : rtl::Variant(3));
      std::vector<rtl::Variant> thens = second.values;
      thens.push_back(textSecond ? rtl::Variant(QByteArray("S15")) : rtl::Variant(3));
      for (const rtl::Variant& a : firsts)
        for (const rtl::Variant& b : thens)
          for (TVyxLocateOptions options : {TVyxLocateOptions{}, TVyxLocateOptions{loNearest}}) {
            const TVyxRowValues values{a, b};
            // The two views must give the same answer whether or not a row is found, so no
            // expected position is written out.
            EXPECT_EQ(keyed->Find(values, options), plain->Find(values, options))
                << a.ToString().toStdString() << " / " << b.ToString().toStdString();
          }
      // Moves by either column keep both storages alike.
      TVyxTableRecordList* records = table->Records();
      // One change to the second column, one to the first and one to null. Neither view is
      // selected again, so both storages have to move the rows themselves, and the keys are
      // checked once more on the result.
      Set(records->GetRecord(3), "V", second.values[0]);
      Set(records->GetRecord(5), "B", QByteArray("AB"));
      Set(records->GetRecord(7), "V", Null());
      EXPECT_EQ(Rows(keyed.get()), Rows(plain.get()));
      ExpectKeysFollow(keyed.get(), false);
    }
  }
}

// Only a text of a few characters or a number of up to 32 bits is told
// exactly; a search that compares fewer columns than the key holds still
// finds its rows.
TEST(OrderKeys, TheSecondColumnJoinsOnlyAfterAnExactFirstOne) {
  TablePtr table = MakeTable();
  table->Columns()->Add(QStringLiteral("Board"), dtAnsiString)->SetLength(4);
  table->Columns()->Add(QStringLiteral("Long"), dtAnsiString)->SetLength(7);
  table->Columns()->Add(QStringLiteral("Big"), dtInt64);
  // Odd rows are on SMST and even ones on SMBD, 20 each, and the codes run from C0 to C39.
  for (int i = 0; i < 40; ++i)
    table->Insert({rtl::Variant(i), rtl::Variant(double(i % 7)), rtl::Variant(QByteArray("C") + QByteArray::number(i)),
                   rtl::Variant(QByteArray(i % 2 ? "SMST" : "SMBD")), rtl::Variant(QByteArray("L")),
                   rtl::Variant(int64_t(i))});
  // Long with seven characters, the 64-bit Big and the Double price are not told exactly, so ID
  // cannot join them. Board on its own has no second column to take in.
  struct {
    const char* order;
    bool two;
  } const cases[] = {{"Board,Code", true}, {"ID,Code", true},    {"Code,ID", false},
                     {"Long,ID", false},   {"Big,ID", false},    {"Price,ID", false},
                     {"Board", false},     {"Board,Code desc,ID", true}};
  for (const auto& c : cases) {
    ViewPtr view(table->Select(QString::fromLatin1(c.order), QString()));
    table::TOrderKeyPlan plan;
    ASSERT_TRUE(table::OrderKeyPlanOf(view.get(), plan)) << c.order;
    EXPECT_EQ(plan.Then != nullptr, c.two) << c.order;
  }
  ViewPtr view(table->Select(QStringLiteral("Board,Code"), QString()));
  // Only the board is searched for although the key holds the code as well. The 20 SMBD rows fill
  // positions 0 to 19, so the first SMST row must be found at 20.
  const int first = view->Find(TVyxRowValues{rtl::Variant(QByteArray("SMST"))}, TVyxLocateOptions{loNearest});
  EXPECT_EQ(first, 20);
  // With both values given, the search must hit one particular row. Record 17 is odd and therefore
  // on SMST, with code C17.
  EXPECT_EQ(view->Find(TVyxRowValues{rtl::Variant(QByteArray("SMST")), rtl::Variant(QByteArray("C17"))}),
            view->IndexOf(table->Records()->GetRecord(17)));
}

}  // namespace
