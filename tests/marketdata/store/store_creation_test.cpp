// Creating the principal session's store from the simulated market's
// description with the compiled-in configuration, binding a further session
// to it, and the order-packet tables of transactions.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "market/market_file.h"
#include "marketdata/config/config_documents.h"
#include "marketdata/description/cell_renderers.h"
#include "marketdata/description/enum_types.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/description/message.h"
#include "marketdata/fake_facade.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/library/zyn_error.h"
#include "marketdata/simulated_store.h"
#include "marketdata/store/store_builder.h"
#include "rtl/exceptions.h"
#include "rtl/xml_document.h"
#include "support/description_builder.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "vyx_test.h"

namespace store_creation_test {

using namespace marketdata;
using mdtest::Field;
using mdtest::LoadWithHost;
using mdtest::OwnHost;
using mdtest::PrincipalSession;
using mdtest::SimulatedMarket;
using sim::FieldType;

namespace {

// The simulated market with only the tables named, for a further session.
sim::InterfaceDef Subset(std::initializer_list<const char*> Tables) {
  // The chosen tables are copied into a new description, so a test can alter a field's size or add
  // tables without touching the full market.
  const sim::InterfaceDef& all = SimulatedMarket();
  sim::InterfaceDef d;
  d.Name = all.Name;
  // The result of FindTable is dereferenced without a check, so each name must exist in the
  // simulated market.
  for (const char* name : Tables) d.Tables.push_back(*all.FindTable(name));
  return d;
}

TEST(StoreCreation, TheSimulatedMarketGetsItsWholeStore) {
  // Starts at -1 so that three outcomes can be told apart: -1 means the handler never ran, 0 that
  // it ran before the rows were added, and more than 0 that it ran too late. It is declared before
  // the session and so outlives it, which matters because the handler stored in the interface
  // refers to it.
  int transactionRowsWhenAsked = -1;
  std::unique_ptr<PrincipalSession> session;
  try {
    // The session takes a callback that receives the interface, which lets the test install its
    // handler before the store is filled; setting it after construction would be too late to
    // observe the fill.
    session = std::make_unique<PrincipalSession>([&](TZarelIface& Iface) {
      Iface.SetOnFillTransaction([&](TZarelIface* Sender) {
        // The chain is followed without null checks, so it also relies on SYS_TRANSACTIONS already
        // existing in the main store when the handler is called.
        transactionRowsWhenAsked = Sender->MainStore()->Tables()->FindTable("SYS_TRANSACTIONS")->Records()->Count();
      });
    });
  } catch (const rtl::Exception& e) {
    // FAIL leaves the test at once, so the session is known to exist from here on.
    FAIL() << e.Message().toStdString();
  }
  TZarelIface& iface = *session->iface;
  EXPECT_EQ(transactionRowsWhenAsked, 0);  // asked before the rows go in
  EXPECT_NE(iface.OrderBooks(), nullptr);  // the securities, orders and order-book tables all exist

  // Every described table that is not hidden has its in-memory table.
  for (int i = 0; i < iface.Tables()->Count(); ++i) {
    // Hidden descriptions are passed over because they get no table, so looking for one would
    // report a false failure.
    const TZarelMessage* m = iface.Tables()->GetMessage(i);
    if (!m->Hidden()) {
      EXPECT_NE(session->Table(m->Name()), nullptr) << m->Name().toStdString();
    }
  }
  // The configuration's own tables and the unique securities.
  for (const char* name : {"SYS_TRANSACTIONS", "SYS_TRANSLOG", "SYS_BROKERREFS", "SECUNIQ", "SYS_VALIDATION"})
    EXPECT_NE(session->Table(QString::fromLatin1(name)), nullptr) << name;
  // Both accessors must return the very message that a search by name finds, not a separate copy.
  EXPECT_EQ(iface.SecUniqTable(), iface.Tables()->FindMessage("SECUNIQ"));
  EXPECT_EQ(iface.ValidationTable(), iface.Tables()->FindMessage("SYS_VALIDATION"));

  // Each enumeration table holds one row per constant of its type.
  ASSERT_FALSE(iface.UsedEnums().empty());
  // The check before the loop makes sure there is something to go through; with an empty list the
  // loop would pass without testing anything.
  for (const TZarelEnumType* type : iface.UsedEnums()) {
    const table::TVyxTable* t = session->Table(type->VyxName());
    ASSERT_NE(t, nullptr) << type->Name().toStdString();
    EXPECT_EQ(t->Records()->Count(), type->ConstCount()) << type->Name().toStdString();
  }
  // Fixed numbers back up the loop above, which compares the rows with the type's own count and
  // would not notice constants lost when the description was loaded.
  EXPECT_EQ(session->Table("ENUM_ORDERSTATUS")->Records()->Count(), 6);
  EXPECT_EQ(session->Table("ENUM_ENTRYSTATUS")->Records()->Count(), 4);

  // One row per transaction; the market has client codes, so broker
  // references are 20 characters long.
  EXPECT_EQ(session->Table("SYS_TRANSACTIONS")->Records()->Count(), iface.Transactions()->Count());
  EXPECT_EQ(session->Table("SYS_BROKERREFS")->Columns()->Find("REFERENCE")->Length(), 20);
  // The reference data is reachable.
  EXPECT_NE(iface.Securities(), nullptr);
  EXPECT_NE(iface.UniqueSecs(), nullptr);
  EXPECT_NE(iface.TrdAccTypes(), nullptr);
}

TEST(StoreCreation, AFurtherSessionBindsToThePrincipalTablesOrStopsAtAMismatch) {
  // Declared first and therefore destroyed last. The secondary's messages point at the principal's
  // messages, tables and columns, so the principal has to outlive them.
  PrincipalSession principal;
  table::VyxPtr<table::TVyxStore> further(new table::TVyxStore(QStringLiteral("FURTHER")));

  rtl::Ref<OwnHost> host(new OwnHost);
  sim::InterfaceDef same = Subset({"FIRMS", "USERS"});
  // A table the principal does not have. The binding must accept it and leave it with neither a
  // principal message nor an in-memory table.
  same.Tables.push_back(mdtest::Table("ONLYHERE", {Field("ID", FieldType::Char, 4, sim::kFieldKey)}));
  auto secondary = LoadWithHost(same, host);
  // The further session's own store comes first, then the principal's store and interface, and
  // last the system index.
  marketdata::TStoreBuilder::BindToVyxStore(*secondary, further.get(), principal.store.get(), principal.iface.get(), 0);
  TZarelMessage* firms = secondary->Tables()->FindMessage("FIRMS");
  TZarelMessage* principalFirms = principal.iface->Tables()->FindMessage("FIRMS");
  EXPECT_EQ(firms->PrincipalMsg(), principalFirms);
  // Pointer equality shows that the table itself is shared; the next line asks the same of a
  // single column.
  EXPECT_EQ(firms->VyxTable(), principalFirms->VyxTable());
  EXPECT_EQ(firms->Output()->FindField("FIRMID")->VyxColumn(), principalFirms->Output()->FindField("FIRMID")->VyxColumn());
  EXPECT_EQ(secondary->Tables()->FindMessage("ONLYHERE")->PrincipalMsg(), nullptr);
  EXPECT_EQ(secondary->Tables()->FindMessage("ONLYHERE")->VyxTable(), nullptr);
  ASSERT_NE(secondary->FirmsTable(), nullptr);  // the accessors follow the binding

  sim::InterfaceDef wider = Subset({"FIRMS"});
  // Widens the key field in this copy only, while the principal keeps the market's own size. The
  // index is cast to size_t and used unchecked, so FIRMID must be among the output fields.
  wider.Tables[0].Output[size_t(wider.Tables[0].OutputIndex("FIRMID"))].Size = 13;
  auto mismatched = LoadWithHost(wider, host);
  try {
    // Uses the same principal that already has a secondary bound, so the failure has to come from
    // the changed width and not from a different setup.
    marketdata::TStoreBuilder::BindToVyxStore(*mismatched, further.get(), principal.store.get(), principal.iface.get(), 0);
    ADD_FAILURE() << "bound";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().startsWith("size mismatch (FIRMS.FIRMID)")) << e.Message().toStdString();
  }
}

TEST(StoreCreation, SameMessageComparesNamesIgnoringCase) {
  sim::InterfaceDef d;
  d.Name = "EQ";
  d.Tables.push_back(mdtest::Table("ORDERS", {Field("ORDERNO", FieldType::Integer, 12, sim::kFieldKey)}));
  d.Tables.push_back(mdtest::Table("TRADES", {Field("TRADENO", FieldType::Integer, 12, sim::kFieldKey)}));
  auto a = mdtest::Load(d, 3);
  // The rename comes after the first load, so a holds ORDERS and b holds orders, with nothing else
  // changed.
  d.Tables[0].Name = "orders";
  auto b = mdtest::Load(d, 3);
  TZarelMessage* orders = a->Tables()->FindMessage("ORDERS");
  struct Case {
    // The rows cover null on either side as well: two nulls count as the same message, a null and
    // a real one do not. The table from b is taken by index, so the result does not lean on the
    // case rule of FindMessage.
    const TZarelMessage* left;
    const TZarelMessage* right;
    bool same;
  } cases[] = {
      {nullptr, nullptr, true},
      {orders, nullptr, false},
      {nullptr, orders, false},
      {orders, b->Tables()->GetMessage(0), true},
      {orders, a->Tables()->FindMessage("TRADES"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameMessage(c.left, c.right), c.same);
}

TEST(StoreCreation, OrderPacketTableTakesTheInputFieldsAndTheEntryStatus) {
  sim::InterfaceDef d;
  d.Name = "EQ";
  d.Transactions.push_back(mdtest::Transaction(
      "WD_ORDERS_PKT", {Field("ORDERNO", FieldType::Integer, 12), Field("SECCODE", FieldType::Char, 12)}));
  // Registered before any packet table is built, because the status text column is expected to
  // carry a renderer at the end of each pass.
  RegisterStoreRenderers();
  // Both passes run the same checks; the flag only decides whether SYS_MARKETID appears between
  // the input fields and the entry status.
  for (bool multiMarket : {false, true}) {
    auto iface = mdtest::Load(d, 3);
    // Each pass has a new interface and store, as the same table names, ENUM_ENTRYSTATUS and
    // SYS_PACKET, are added both times.
    table::VyxPtr<table::TVyxStore> store(new table::TVyxStore(QStringLiteral("Packets")));
    iface->SetStores(store.get(), store.get());
    // The description has no enumerations, so the table with the status texts is made by hand
    // before the packet table that shows them. Its key is ID and its text is in TEXT.
    table::TVyxTable* statuses = store->Tables()->Add(QStringLiteral("ENUM_ENTRYSTATUS"));
    statuses->Columns()->Add(QStringLiteral("ID"), table::dtChar);
    statuses->Columns()->Add(QStringLiteral("TEXT"), table::dtChar);
    statuses->SetPrimaryKey(QStringLiteral("ID"));
    TZarelMessage* transaction = iface->Transactions()->FindMessage("WD_ORDERS_PKT");
    marketdata::TStoreBuilder::CreateOrderPacketTable(*iface, transaction, "SYS_PACKET", multiMarket);
    table::TVyxTable* packet = store->Tables()->FindTable("SYS_PACKET");
    ASSERT_NE(packet, nullptr);
    QStringList names;
    for (int i = 0; i < packet->Columns()->Count(); ++i)
      names << static_cast<table::TVyxColumn*>(packet->Columns()->Get(i))->Name();
    // Without the flag the list has five names: the two input fields, SYS_ENTRYSTATUS, its text
    // and COMMISSION. With it there are six. The comparison covers the order as well, so a column
    // added in the wrong place fails too.
    QStringList expected{"ORDERNO", "SECCODE"};
    if (multiMarket) expected << "SYS_MARKETID";
    expected << "SYS_ENTRYSTATUS" << "SYS_ENTRYSTATUS.TEXT" << "COMMISSION";
    EXPECT_EQ(names, expected);
    auto* columns = packet->Columns();
    // The raw status code is kept in the table but not shown; its text column is the one with a
    // label and a description.
    EXPECT_EQ(columns->Find("SYS_ENTRYSTATUS")->Visibility(), table::viNothing);
    // COMMISSION is not a field of the transaction; the builder adds it to every packet table
    // here, as a fixed-point column with two decimals.
    EXPECT_EQ(columns->Find("COMMISSION")->DataType(), table::dtFixed);
    EXPECT_EQ(columns->Find("COMMISSION")->Decimals(), 2);
    table::TVyxColumn* text = columns->Find("SYS_ENTRYSTATUS.TEXT");
    EXPECT_EQ(text->DisplayLabel(), "Status");
    EXPECT_EQ(text->Description(), "Order execution status");
    EXPECT_FALSE(text->VirtualKey());  // the configuration's entry-status type is absent here
    EXPECT_NE(text->Renderer(), nullptr);
  }
}

}  // namespace

}  // namespace store_creation_test
