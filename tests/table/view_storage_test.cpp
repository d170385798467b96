/*
 * Runs the four view storages, skip, list, tree and lite, through the same work and requires the
 * same rows, positions and search answers of them. TableOf gives a table a factory for one kind,
 * so the views selected from it use that storage, and Counter, installed as a view's compare
 * handler, shows how much work a search did. The short tests pin down caching, the search hint and
 * sorting. The two long ones run random scripts from fixed seeds and hold the storages against
 * each other, one after each step and one at the end.
 */
#include "table/view_storage.h"

#include "table/containers/skip_list.h"
#include "view_test_helpers.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using namespace table;

namespace {

using namespace viewtest;

// The position here is also the position in each group of views of the random script, whose first
// member, the skip storage, is the reference for the others.
constexpr StorageKind kKinds[] = {StorageKind::Skip, StorageKind::List, StorageKind::Tree, StorageKind::Lite};

TablePtr TableOf(StorageKind Kind) {
  TablePtr table = MakeTable();
  table->SetStorageFactory(rtl::Ref<IVyxStorageFactory>(new KindFactory(Kind)));
  return table;
}

// Counts the comparisons a view makes; 0 leaves the decision to the columns.
struct Counter {
  int calls = 0;
  bool cacheSeen = false;
  int Compare(TVyxRecord*, TVyxRecord*) {
    ++calls;
    cacheSeen = CacheSkipListIndexes;
    return 0;
  }
};

TEST(ViewStorage, DefaultFactoryMakesTheSkipStorage) {
  TablePtr table = MakeTable();
  ViewPtr view(table->Select(QStringLiteral("Price"), QString()));
  EXPECT_NE(dynamic_cast<TVyxViewStorageSkip*>(view->Storage()), nullptr);
  EXPECT_EQ(view->Storage()->Owner(), view.get());
}

TEST(ViewStorage, EveryStorageSortsRowsThatArriveOutOfOrder) {
  for (StorageKind kind : kKinds) {
    TablePtr table = TableOf(kind);
    for (int i = 1; i <= 6; ++i) Add(table.get(), i, 100.0 - 10 * i);
    ViewPtr view(table->Select(QStringLiteral("Price"), QString()));
    EXPECT_EQ(Ids(view.get()), (std::vector<int>{6, 5, 4, 3, 2, 1})) << KindName(kind);
  }
}

TEST(ViewStorage, IndexOfAgreesWithThePositionsAfterEachChange) {
  for (StorageKind kind : kKinds) {
    TablePtr table = TableOf(kind);
    for (int i = 1; i <= 5; ++i) Add(table.get(), i, 10.0 * i);
    ViewPtr view(table->Select(QStringLiteral("Price"), QString()));
    // ASSERT_EQ returns from the lambda alone, so the checks after a failed one still run.
    auto check = [&](const char* what) {
      const std::vector<TVyxRecord*> rows = Rows(view.get());
      for (int i = 0; i < int(rows.size()); ++i)
        ASSERT_EQ(view->IndexOf(rows[i]), i) << KindName(kind) << " " << what;
    };
    check("built");
    Add(table.get(), 6, 1.0);  // at position 0: every other position moves
    check("insert at 0");
    // Record 1 is the row with ID 2; a price of 35 takes it from position 2 past ID 3 to position
    // 3.
    Set(table->Records()->GetRecord(1), "Price", 35.0);
    check("move");
    table->Records()->GetRecord(2)->Delete();
    check("delete");
    Add(table.get(), 7, 99.0);
    check("append");
  }
}

// Counts comparisons to tell a lookup by key from an answer kept from before. Skip and lite
// compare on the first call, list and tree do not, and none of the four compares on the second.
TEST(ViewStorage, FindAnswersTheSameRecordAgainFromItsCache) {
  struct Case {
    StorageKind kind;
    bool searchesByKey;
  };
  const Case cases[] = {{StorageKind::Skip, true},
                        {StorageKind::Lite, true},
                        {StorageKind::List, false},
                        {StorageKind::Tree, false}};
  for (const Case& c : cases) {
    TablePtr table = TableOf(c.kind);
    for (int i = 1; i <= 20; ++i) Add(table.get(), i, 1.0 * i);
    ViewPtr view(table->Select(QStringLiteral("Price"), QString()));
    Counter counter;
    view->SetOnCompare(TVyxComparer(&counter, &Counter::Compare));
    TVyxRecord* row = table->Records()->GetRecord(7);
    // Setting the handler and adding a row can make the view compare, so the count is cleared just
    // before each measured call.
    counter.calls = 0;
    EXPECT_EQ(view->IndexOf(row), 7) << KindName(c.kind);
    EXPECT_EQ(counter.calls > 0, c.searchesByKey) << KindName(c.kind);
    counter.calls = 0;
    EXPECT_EQ(view->IndexOf(row), 7) << KindName(c.kind);
    EXPECT_EQ(counter.calls, 0) << KindName(c.kind);
    // The price of 0.5 puts the new row first and moves the watched one from 7 to 8; an answer
    // kept from before would now be wrong.
    Add(table.get(), 0, 0.5);
    counter.calls = 0;
    EXPECT_EQ(view->IndexOf(row), 8) << KindName(c.kind);
    EXPECT_EQ(counter.calls > 0, c.searchesByKey) << KindName(c.kind);
  }
}

TEST(ViewStorage, SearchProbesTheNeighbourOfThePreviousSearchFirst) {
  for (StorageKind kind : kKinds) {
    TablePtr table = TableOf(kind);
    for (int i = 0; i < 100; ++i) Add(table.get(), i, 1.0 * i);
    ViewPtr view(table->Select(QStringLiteral("Price"), QString()));
    Counter counter;
    view->SetOnCompare(TVyxComparer(&counter, &Counter::Compare));
    // Leaves the hint at 50. The next key is one place on, and finding it may cost two
    // comparisons, where a plain bisection of 100 rows takes about seven.
    ASSERT_EQ(view->Find(TVyxRowValues{50.0}), 50);
    counter.calls = 0;
    EXPECT_EQ(view->Find(TVyxRowValues{51.0}), 51) << KindName(kind);
    EXPECT_EQ(counter.calls, 2) << KindName(kind);
    EXPECT_EQ(view->Storage()->SearchHint(), 51) << KindName(kind);
  }
}

TEST(ViewStorage, SearchSteppingOverTheOnlyRowReportsTheHintAfterIt) {
  for (StorageKind kind : kKinds) {
    TablePtr table = TableOf(kind);
    TVyxRecord* row = Add(table.get(), 1, 1.0);
    ViewPtr view(table->Select(QStringLiteral("Price"), QString()));
    // Start values that the checks below reject, so a search that leaves an output untouched is
    // caught.
    int index = -5;
    bool found = true;
    // loNoKeyRow steps over the one row because it is the key itself. The nearest place is then 1,
    // after the row, and the hint must say the same; without loNearest the result is -1.
    view->SortedSearch(row, nullptr, -1, {loNoKeyRow, loNearest}, index, found);
    EXPECT_FALSE(found) << KindName(kind);
    EXPECT_EQ(index, 1) << KindName(kind);
    EXPECT_EQ(view->Storage()->SearchHint(), 1) << KindName(kind);
    index = -5;
    view->SortedSearch(row, nullptr, -1, {loNoKeyRow}, index, found);
    EXPECT_EQ(index, -1) << KindName(kind);
  }
}

TEST(ViewStorage, SkipSortStaysOnOneThreadOverDelayedColumns) {
  TablePtr table = MakeTable();
  TVyxColumn* twice = table->Columns()->Add(QStringLiteral("Twice"), dtDouble);
  twice->SetExpression(QStringLiteral("Price * 2"));
  twice->SetDelayedCalc(true);
  for (int i = 1; i <= 5; ++i) Add(table.get(), i, 10.0 - i);
  struct Case {
    const char* order;
    bool cacheDuringSort;
  };
  const Case cases[] = {{"Twice", true}, {"Price", false}};
  for (const Case& c : cases) {
    ViewPtr view(table->Select(QString::fromLatin1(c.order), QString()));
    Counter counter;
    // Setting the handler sorts the view again, and the handler notes the global flag while that
    // sort runs. The flag is off during the sort by Price and stays on for Twice, the delayed
    // column; afterwards it must be on in both cases.
    view->SetOnCompare(TVyxComparer(&counter, &Counter::Compare));
    ASSERT_GT(counter.calls, 0) << c.order;
    EXPECT_EQ(counter.cacheSeen, c.cacheDuringSort) << c.order;
    EXPECT_TRUE(CacheSkipListIndexes) << c.order;
  }
}

// One random script over one table whose views are kept in all four storages:
// every order the views are given stays the same in each storage.
TEST(ViewStorage, OneRandomScriptGivesTheSameOrderInEveryStorage) {
  TablePtr table = MakeTable();
  // The table holds the factory through the Ref; the plain pointer is kept to change Next before
  // each Select.
  auto* factory = new KindFactory(StorageKind::Skip);
  table->SetStorageFactory(rtl::Ref<IVyxStorageFactory>(factory));
  table->SetPrimaryKey(QStringLiteral("Code,ID"));

  struct Shape {
    const char* order;
    const char* filter;
  };
  // Built from the default view reversed, from it with fewer columns (a sort
  // of rows placed by position), by a plain sort, and in record order.
  const Shape shapes[] = {
      {"Code desc,ID desc", ""}, {"Code", ""}, {"Price desc,Code", "Price > 5"}, {"", "ID > 20000"}};
  // views[s][k] has shape s and storage kKinds[k].
  std::vector<std::vector<ViewPtr>> views(std::size(shapes));
  for (size_t s = 0; s < std::size(shapes); ++s)
    for (StorageKind kind : kKinds) {
      factory->Next = kind;
      views[s].emplace_back(
          table->Select(QString::fromLatin1(shapes[s].order), QString::fromLatin1(shapes[s].filter), {}, true));
    }

  std::mt19937 random(7);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const char* const codes[] = {"A", "B", "C", "D"};
  const char* const orders[] = {"Price", "Price desc,ID", "Code,Price desc", "ID desc", ""};
  const char* const filters[] = {"", "Price < 12", "ID > 30000"};
  // Keys unrelated to the insertion order, so that key order and RowID order differ.
  int inserted = 0;
  // 65521 is prime, so the products stay distinct for the first 65520 rows, far more than 1500
  // steps can add; the key over Code and ID relies on that. The first IDs are 48271, 31021 and
  // 13771.
  auto nextId = [&] { return int((int64_t(++inserted) * 48271) % 65521); };
  for (int step = 0; step < 1500; ++step) {
    const int count = table->Records()->Count();
    // An empty table can only take an insert: pick(0) would ask for a range from 0 to -1.
    const int op = count == 0 ? 0 : pick(100);
    if (op < 40) {
      const rtl::Variant price = pick(8) == 0 ? Null() : rtl::Variant(double(pick(20)));
      table->Insert({nextId(), price, QByteArray(codes[pick(4)])});
    } else if (op < 70) {
      TVyxRecord* row = table->Records()->GetRecord(pick(count));
      Set(row, "Price", pick(8) == 0 ? Null() : rtl::Variant(double(pick(20))));
    } else if (op < 90) {
      table->Records()->GetRecord(pick(count))->Delete();
    } else if (op < 93) {
      // Built again: the first two shapes from the default view's rows.
      for (ViewPtr& v : views[pick(int(views.size()))]) v->Refresh();
    } else if (op < 96) {
      // Shapes 2 and 3 alone are given new orders and filters; the first two keep theirs for the
      // check against plain sorts at the end.
      const size_t s = 2 + pick(2);
      const QString order = QString::fromLatin1(orders[pick(5)]);
      for (ViewPtr& v : views[s]) v->SetOrderBy(order);
    } else {
      const size_t s = 2 + pick(2);
      const QString filter = QString::fromLatin1(filters[pick(3)]);
      for (ViewPtr& v : views[s]) v->SetFilter(filter);
    }
    for (size_t s = 0; s < views.size(); ++s) {
      const std::vector<TVyxRecord*> expect = Rows(views[s][0].get());
      for (size_t k = 1; k < views[s].size(); ++k)
        ASSERT_EQ(Rows(views[s][k].get()), expect)
            << "step " << step << " view " << views[s][0]->OrderBy().toStdString() << " " << KindName(kKinds[k]);
    }
    if (step % 100 == 99) {
      for (auto& group : views)
        for (size_t k = 0; k < group.size(); ++k) {
          const std::vector<TVyxRecord*> rows = Rows(group[k].get());
          for (int i = 0; i < int(rows.size()); ++i)
            ASSERT_EQ(group[k]->IndexOf(rows[i]), i) << "step " << step << " " << KindName(kKinds[k]);
        }
    }
  }
  // The first two shapes against the sorts they stand for.
  std::vector<TVyxRecord*> records;
  for (int i = 0; i < table->Records()->Count(); ++i) records.push_back(table->Records()->GetRecord(i));
  auto code = [](TVyxRecord* r) { return r->GetDataN(QStringLiteral("Code")).ToAnsiString(); };
  // The records were collected in record order, so a stable sort by code leaves equal codes as the
  // view must have them.
  std::stable_sort(records.begin(), records.end(), [&](TVyxRecord* a, TVyxRecord* b) { return code(a) < code(b); });
  EXPECT_EQ(Rows(views[1][0].get()), records);
  // No two rows share both code and ID, so this order has no ties and needs no stable sort.
  std::sort(records.begin(), records.end(), [&](TVyxRecord* a, TVyxRecord* b) {
    return code(a) != code(b) ? code(a) > code(b) : IdOf(a) > IdOf(b);
  });
  EXPECT_EQ(Rows(views[0][0].get()), records);
}

}  // namespace

// A skip storage spanning several buckets finishes long searches by descent;
// its events, order and searches must match the list storage, which only
// bisects, whatever rows move, repeat their keys or leave.
TEST(ViewStorage, SkipStorageOverManyBucketsAnswersAsTheListStorage) {
  // Both tables get the same rows and changes, as each random number is drawn once, outside the
  // loop over the tables.
  TablePtr tables[2] = {TableOf(StorageKind::Skip), TableOf(StorageKind::List)};
  std::vector<ViewPtr> views;
  std::vector<std::unique_ptr<EventLog>> logs;
  for (TablePtr& table : tables) {
    table->SetPrimaryKey(QStringLiteral("ID"));
    views.emplace_back(table->Select(QStringLiteral("Price"), QString()));
    logs.push_back(std::make_unique<EventLog>(views.back().get()));
  }
  std::mt19937 random(7);
  constexpr int kRows = 4000;
  for (int id = 0; id < kRows; ++id) {
    const double price = double(random() % 500);  // many equal prices
    for (TablePtr& table : tables) Add(table.get(), id, price);
  }
  for (int step = 0; step < 1500; ++step) {
    const int id = int(random() % kRows);
    const double price = double(random() % 500);
    const bool erase = random() % 8 == 0;
    for (TablePtr& table : tables) {
      TVyxView* primary = table->PrimaryView();
      // Erased IDs are not added again, so later draws of them find nothing and are skipped.
      const int at = primary->Find(TVyxRowValues{id});
      if (at < 0) continue;
      TVyxRecord* row = primary->Records()->GetItem(at);
      if (erase) row->Delete();
      else Set(row, "Price", price);
    }
  }
  ASSERT_EQ(logs[0]->Take(), logs[1]->Take());
  ASSERT_EQ(Ids(views[0].get()), Ids(views[1].get()));
  // Keys in random order, so that the hint seldom answers and searches descend.
  std::vector<double> prices;
  // Gives 1003 keys: whole numbers that may match, halves that match no row, and -1 and 500
  // outside the stored 0 to 499. Steps of 0.5 are exact in binary, so the whole numbers are hit.
  for (double price = -1; price <= 500; price += 0.5) prices.push_back(price);
  std::shuffle(prices.begin(), prices.end(), random);
  for (const TVyxLocateOptions options : {TVyxLocateOptions{loNearest}, TVyxLocateOptions{loNearest, loLastRow}}) {
    for (const double price : prices) {
      EXPECT_EQ(views[0]->Find(TVyxRowValues{price}, options), views[1]->Find(TVyxRowValues{price}, options))
          << price << " " << int(options.ToBits());
      // The hints have to agree too, though one storage descends and the other bisects, since the
      // hint decides where the next search probes first.
      EXPECT_EQ(views[0]->Storage()->SearchHint(), views[1]->Storage()->SearchHint()) << price;
    }
  }
  // Runs one ID past each end; these two and the erased ones are the misses.
  for (int id = -1; id <= kRows; ++id)
    EXPECT_EQ(tables[0]->PrimaryView()->Find(TVyxRowValues{id}), tables[1]->PrimaryView()->Find(TVyxRowValues{id}))
        << id;
}
