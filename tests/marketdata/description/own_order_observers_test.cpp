// The observers that keep the own-order books current follow inserts once
// stored or restored and updates before they are posted, and hold back the
// order book's notifications while orders change.
#include "marketdata/description/own_order_observers.h"

#include <gtest/gtest.h>

#include "marketdata/description/iface.h"
#include "marketdata/store/store_builder.h"
#include "support/description_builder.h"
#include "table/table.h"
#include "vyx_test.h"

using namespace marketdata;
using mdtest::Field;
using sim::FieldType;

namespace {

// Runs every pairing of two update reasons and three moments through both observers and checks
// which ones reach the callbacks. A small description with an orders and an order-book table
// supplies the interface, whose tables must be created before the book's pointer can be compared.
// Each followed order change must call back once and put the book table on the interface's frozen
// list, which is emptied before the next case.
TEST(OwnOrderObservers, FollowInsertsWhenStoredAndUpdatesBeforePosting) {
  sim::InterfaceDef d;
  d.Name = "EQ";
  d.Tables.push_back(mdtest::Table("ORDERS", {Field("ORDERNO", FieldType::Integer, 12, sim::kFieldKey)}));
  d.Tables.push_back(mdtest::Table("EXT_ORDERBOOK", {Field("PRICE", FieldType::Float, 9)}, 1 | 4));
  auto iface = mdtest::Load(d, 3);
  table::VyxPtr<table::TVyxStore> store(new table::TVyxStore(QStringLiteral("OwnOrders")));
  iface->SetStores(store.get(), store.get());
  marketdata::TStoreBuilder::CreateVyxTables(*iface);
  table::TVyxTable* book = iface->OrderBookTable()->VyxTable();
  ASSERT_NE(book, nullptr);

  struct Case {
    TUpdateReason reason;
    TUpdateMoment moment;
    bool followed;
  } cases[] = {
      {urInsert, umBefore, false}, {urInsert, umAfter, true},  {urInsert, umCache, true},
      {urUpdate, umBefore, true},  {urUpdate, umAfter, false}, {urUpdate, umCache, false},
  };
  // The address is never dereferenced; being non-null, it differs from the initial value of seen,
  // so a match proves the callback received this row.
  auto* row = reinterpret_cast<table::TVyxRecord*>(uintptr_t(0x10));  // only passed through
  for (const Case& c : cases) {
    int updates = 0, fills = 0;
    bool newOrder = false;
    table::TVyxRecord* seen = nullptr;
    auto orders = OrdersObserver(*iface, [&](bool NewOrder, table::TVyxRecord* Row) {
      ++updates;
      newOrder = NewOrder;
      seen = Row;
    });
    auto books = OrderBookObserver([&](table::TVyxRecord* Row) {
      ++fills;
      seen = Row;
    });
    orders->Updated(nullptr, row, c.reason, c.moment, 0);
    EXPECT_EQ(updates, c.followed ? 1 : 0) << int(c.reason) << int(c.moment);
    // Ignored moments must freeze nothing: urInsert with umBefore leaves 0 tables, with umAfter
    // exactly 1.
    EXPECT_EQ(iface->FreezedTables().size(), c.followed ? 1u : 0u) << int(c.reason) << int(c.moment);
    if (c.followed) {
      EXPECT_EQ(iface->FreezedTables().front(), book);
      EXPECT_EQ(newOrder, c.reason == urInsert);
      EXPECT_EQ(seen, row);
    }
    // Without this the frozen table would carry over, and a later ignored case would find 1
    // instead of 0.
    iface->UnlockTables();
    books->Updated(nullptr, row, c.reason, c.moment, 0);
    EXPECT_EQ(fills, c.followed ? 1 : 0) << int(c.reason) << int(c.moment);
    // Starts as true so that only the observer's own write can make the check pass.
    bool required = true;
    books->RefreshRequired(nullptr, 0, required);
    EXPECT_FALSE(required);  // the books never ask for a refresh
  }
}

}  // namespace
