/*
 * Exercises the list of opened tables and its entries: refresh order, lookup by key and by ID, the
 * test of whether an entry is due, and reading values out of the parameter string. Most tests load
 * a small description through a fixture, add entries for its message and then change status,
 * interval or handle through the entry itself. The list has to follow those changes on its own,
 * since no test asks it to sort or index again.
 */
#include "marketdata/decoding/opened_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/exceptions.h"
#include "support/description_builder.h"

namespace opened_tables_test {

using marketdata::TOpenedTable;
using marketdata::TTableList;
using sim::FieldType;

namespace {

// Owns the loaded description whose messages the entries refer to. Tests declare it before their
// list, so the list is destroyed first.
struct Fixture {
  Fixture() {
    sim::InterfaceDef d;
    d.Tables.push_back(mdtest::Table("ORDERS", {mdtest::Field("ORDERNO", FieldType::Integer, 10, 1)}));
    d.Transactions.push_back(mdtest::Transaction("NEW_ORDER", {mdtest::Field("A", FieldType::Char, 1)}));
    iface = mdtest::Load(d, 3);
  }
  marketdata::TZarelMessage* Orders() const { return iface->Tables()->GetMessage(0); }
  marketdata::TZarelMessage* NewOrder() const { return iface->Transactions()->GetMessage(0); }
  std::unique_ptr<marketdata::TZarelIface> iface;
};

TEST(TableList, RefreshOrderIsIntervalThenPriorityWithNewcomersFirst) {
  Fixture f;
  TTableList list;
  struct {
    const char* params;
    uint32_t interval, priority;
  } adds[] = {{"a", 1000, 1}, {"b", 5000, 1}, {"c", 1000, 1}, {"d", 1000, 3}, {"e", 0, 9}};
  for (const auto& a : adds) {
    // An entry takes its interval and priority from the message's defaults at the time of Add;
    // later changes of the defaults leave earlier entries where they are.
    f.Orders()->SetDefaultRefreshInterval(int32_t(a.interval));
    f.Orders()->SetDefaultPriority(int32_t(a.priority));
    list.Add(QStringLiteral("ORDERS"), QString::fromUtf8(a.params), {}, f.Orders());
  }
  QString order;
  for (int i = 0; i < list.Count(); ++i) order += list.GetTable(i)->Params();
  // b leads with 5000. Of the three at 1000, d wins by priority 3, and c precedes a because it was
  // added later. e comes last with interval 0, although its priority 9 is the highest.
  EXPECT_EQ(order, QStringLiteral("bdcae"));
  // A new interval moves the table to its place.
  list.Find(QStringLiteral("ORDERS"), QStringLiteral("e"))->SetRefreshInterval(9000);
  EXPECT_EQ(list.GetTable(0)->Params(), QStringLiteral("e"));
  EXPECT_THROW(list.GetTable(5), rtl::EArgumentError);
  // The key is still held by a live entry, so the add is refused and the count stays at 5.
  EXPECT_THROW(list.Add(QStringLiteral("ORDERS"), QStringLiteral("a"), {}, f.Orders()), rtl::EAssertionFailed);
  EXPECT_EQ(list.Count(), 5);
}

TEST(TableList, FindsByKeyAndIdAndForgetsClosedTables) {
  Fixture f;
  TTableList list;
  TOpenedTable* t = list.Add(QStringLiteral("ORDERS"), QStringLiteral("P1"), {}, f.Orders());
  EXPECT_EQ(t->HashKey(), QStringLiteral("ORDERS:P1"));
  // -2 is the handle of an entry that has not been opened.
  EXPECT_EQ(t->Handle(), -2);
  EXPECT_EQ(t->Status(), marketdata::tosNew);
  EXPECT_EQ(list.Find(QStringLiteral("ORDERS"), QStringLiteral("P1")), t);
  EXPECT_EQ(list.Find(QStringLiteral("orders"), QStringLiteral("P1")), nullptr);
  EXPECT_EQ(list.FindByID(t->ID()), t);
  // Closing takes the entry out of key lookup at once, but it stays in the list until it is
  // removed.
  t->SetStatus(marketdata::tosClosed);
  EXPECT_EQ(list.Find(QStringLiteral("ORDERS"), QStringLiteral("P1")), nullptr);
  EXPECT_EQ(list.IndexOf(t), 0);
  // A new request of the same key may open while the closed one is still listed.
  TOpenedTable* again = list.Add(QStringLiteral("ORDERS"), QStringLiteral("P1"), {}, f.Orders());
  // Removing the closed entry must not drop the key, which by now belongs to the newer one.
  list.RemoveThenFree(t);
  EXPECT_EQ(list.Find(QStringLiteral("ORDERS"), QStringLiteral("P1")), again);
  // Read before Close, which removes the entry and leaves the pointer unusable.
  const int32_t againId = again->ID();
  list.Close(QStringLiteral("ORDERS"), QStringLiteral("P1"));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.FindByID(againId), nullptr);
}

TEST(TableList, ANewIntervalMovesAClosedTableWithoutFindingItAgain) {
  Fixture f;
  TTableList list;
  f.Orders()->SetDefaultRefreshInterval(1000);
  TOpenedTable* closed = list.Add(QStringLiteral("ORDERS"), QStringLiteral("P"), {}, f.Orders());
  closed->SetStatus(marketdata::tosClosed);
  TOpenedTable* reopened = list.Add(QStringLiteral("ORDERS"), QStringLiteral("P"), {}, f.Orders());
  // Changing the interval moves the entry within the list, and that must not register its key
  // again, or the lookup would return the closed entry instead of the reopened one.
  closed->SetRefreshInterval(5000);
  EXPECT_EQ(list.GetTable(0), closed);
  EXPECT_EQ(list.Find(QStringLiteral("ORDERS"), QStringLiteral("P")), reopened);
  reopened->SetStatus(marketdata::tosClosed);
  // 500 is below the other entry's 1000, so the closed table drops to index 1. With both closed
  // the key finds nothing, yet the ID still does.
  closed->SetRefreshInterval(500);
  EXPECT_EQ(list.GetTable(1), closed);
  EXPECT_EQ(list.Find(QStringLiteral("ORDERS"), QStringLiteral("P")), nullptr);
  EXPECT_EQ(list.FindByID(closed->ID()), closed);
}

class Needy : public rtl::RefCounted, public marketdata::IMessageObserver {
public:
  void Updated(marketdata::TZarelMessage*, table::TVyxRecord*, marketdata::TUpdateReason, marketdata::TUpdateMoment,
               uint32_t) override {}
  // Asks for a refresh of a single opened table, the one whose address is stored in wanted;
  // requests for others are answered with false.
  void RefreshRequired(marketdata::TZarelMessage*, intptr_t ViewID, bool& Required) override {
    Required = ViewID == wanted;
  }
  intptr_t wanted = 0;
};

TEST(OpenedTable, IsDueAtNinetyFivePercentOfItsIntervalWhenSomeoneNeedsIt) {
  Fixture f;
  TTableList list;
  f.Orders()->SetDefaultRefreshInterval(5000);
  TOpenedTable* t = list.Add(QStringLiteral("ORDERS"), {}, {}, f.Orders());
  t->SetTimeStamp(0xFFFFF000u);  // the tick count wraps in between
  // The stamp lies 4096 ticks before the 32-bit wrap, so this sum is 654. Unsigned subtraction
  // still yields 4750 elapsed ticks, exactly 95% of 5000, and one tick less is not due.
  const uint32_t at4750 = 0xFFFFF000u + 4750;
  // Not opened yet.
  EXPECT_FALSE(t->IsActive(at4750, nullptr, 0));
  t->SetStatus(marketdata::tosOpened);
  t->SetHandle(0);
  // Due by time, but no observer and no view needs it.
  EXPECT_FALSE(t->IsActive(at4750, nullptr, 0));
  rtl::Ref<Needy> needy(new Needy);
  f.Orders()->AppendObserver(rtl::Ref<marketdata::IMessageObserver>(needy.get()));
  EXPECT_FALSE(t->IsActive(at4750, nullptr, 0));  // it needs another opened table
  needy->wanted = reinterpret_cast<intptr_t>(t);
  EXPECT_TRUE(t->IsActive(at4750, nullptr, 0));
  EXPECT_FALSE(t->IsActive(at4750 - 1, nullptr, 0));
  // The last argument is matched against the entry's handle, which was set to 0 above.
  EXPECT_FALSE(t->IsActive(at4750, nullptr, 1));  // another session
  // An emergent refresh follows the transaction's affected tables instead of time.
  EXPECT_FALSE(t->IsActive(0xFFFFF000u, f.NewOrder(), 0));
  // No time has passed since the stamp here, so the link from the transaction to the table is what
  // makes the entry due.
  f.NewOrder()->AffectTable(f.Orders());
  EXPECT_TRUE(t->IsActive(0xFFFFF000u, f.NewOrder(), 0));
  // A complete load in progress is due at every tick.
  marketdata::TZarelMessageFlags flags = f.Orders()->Flags();
  flags.Include(marketdata::mmfCompleteLoad);
  f.Orders()->SetFlags(flags);
  t->SetLoadingInProgress(true);
  EXPECT_TRUE(t->IsActive(0xFFFFF000u, nullptr, 0));
}

TEST(OpenedTable, IdsAreUniqueAcrossThreads) {
  Fixture f;
  constexpr int kPerThread = 500;
  std::vector<std::vector<int32_t>> ids(4);
  std::vector<std::thread> threads;
  for (auto& out : ids)
    threads.emplace_back([&f, &out] {
      for (int i = 0; i < kPerThread; ++i) {
        // Built without a list and destroyed at the end of each pass, so the test also shows that
        // the ID of a destroyed entry is not handed out again.
        TOpenedTable t(nullptr, QStringLiteral("ORDERS"), QString::number(i), {}, f.Orders());
        out.push_back(t.ID());
      }
    });
  for (auto& t : threads) t.join();
  std::set<int32_t> all;
  for (const auto& out : ids) all.insert(out.begin(), out.end());
  EXPECT_EQ(all.size(), size_t(4 * kPerThread));
  EXPECT_GE(*all.begin(), 124);
}

TEST(TableList, OfflineTablesOpenOrGoAway) {
  Fixture f;
  TTableList list;
  TOpenedTable* a = list.Add(QStringLiteral("ORDERS"), QStringLiteral("1"), {}, f.Orders());
  TOpenedTable* b = list.Add(QStringLiteral("ORDERS"), QStringLiteral("2"), {}, f.Orders());
  list.Add(QStringLiteral("ORDERS"), QStringLiteral("3"), {}, f.Orders());
  a->SetStatus(marketdata::tosOffline);
  b->SetStatus(marketdata::tosOffline);
  // A handle other than -2, so that the check below proves it was reset.
  b->SetHandle(5);
  // With false, the offline entry passed in is kept and becomes new again, while the other offline
  // one, a, is removed. The third entry was never offline and stays, which leaves two.
  list.HandleSimilarOfflineTables(QStringLiteral("ORDERS"), false, b, {});
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(b->Status(), marketdata::tosNew);
  EXPECT_EQ(b->Handle(), -2);
  b->SetStatus(marketdata::tosOffline);
  int called = 0;
  // With true, the offline entry becomes opened and is handed to the callback. The third entry is
  // still new, so the callback runs once.
  list.HandleSimilarOfflineTables(QStringLiteral("ORDERS"), true, nullptr, [&](TOpenedTable*) { ++called; });
  EXPECT_EQ(called, 1);
  EXPECT_EQ(b->Status(), marketdata::tosOpened);
}

}  // namespace

namespace {

TEST(OpenedTable, ReadsParameterValuesBackFromTheString) {
  sim::InterfaceDef d;
  d.Tables.push_back(mdtest::Table("BOOK", {mdtest::Field("X", FieldType::Char, 1)}, 1,
                                   {mdtest::Field("PRICE", FieldType::Fixed, 8, 0, 2),
                                    mdtest::Field("QTY", FieldType::Integer, 5), mdtest::Field("BIG", FieldType::Integer, 12),
                                    mdtest::Field("CODE", FieldType::Char, 4)}));
  auto iface = mdtest::Load(d, 3);
  TTableList list;
  // Values are cut by field width, 8 + 5 + 12 + 4 = 29 characters: 00012345 with two decimals is
  // 123.45, -0007 is -7, 000000000042 is 42, and the blanks around AB are trimmed. The 5-digit
  // integer comes back as varInteger, the 12-digit one as varInt64.
  TOpenedTable* t = list.Add(QStringLiteral("BOOK"), QStringLiteral("00012345-0007000000000042 AB "), {},
                             iface->Tables()->GetMessage(0));
  EXPECT_DOUBLE_EQ(t->GetParamValue(QStringLiteral("PRICE")).ToDouble(), 123.45);
  EXPECT_EQ(t->GetParamValue(QStringLiteral("QTY")).ToInt64(), -7);
  EXPECT_EQ(t->GetParamValue(QStringLiteral("QTY")).Type(), rtl::varInteger);
  EXPECT_EQ(t->GetParamValue(QStringLiteral("BIG")).Type(), rtl::varInt64);
  EXPECT_EQ(t->GetParamValue(QStringLiteral("CODE")).ToString(), QStringLiteral("AB"));
  EXPECT_TRUE(t->GetParamValue(QStringLiteral("NONE")).IsEmpty());
  // 29 blanks fill the whole layout, and a blank number reads as null, not as 0.
  TOpenedTable* blank = list.Add(QStringLiteral("BOOK"), QString(29, QLatin1Char(' ')), {}, iface->Tables()->GetMessage(0));
  EXPECT_TRUE(blank->GetParamValue(QStringLiteral("PRICE")).IsNull());
  TOpenedTable* bad = list.Add(QStringLiteral("BOOK"), QStringLiteral("12x"), {}, iface->Tables()->GetMessage(0));
  EXPECT_TRUE(bad->GetParamValue(QStringLiteral("PRICE")).IsNull());
  EXPECT_TRUE(bad->GetParamValue(QStringLiteral("CODE")).IsNull());  // past the end of a short string
}

}  // namespace

}  // namespace opened_tables_test
