// The store-creation steps after the configuration: enumeration tables, the
// table of transactions and the broker-reference length.
#include "marketdata/store/config_store_steps.h"

#include <gtest/gtest.h>

#include "marketdata/description/enum_types.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/reference_tables.h"
#include "marketdata/render/renderers.h"
#include "support/description_builder.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "vyx_test.h"

namespace config_store_steps_test {

using namespace marketdata;
using sim::FieldType;

namespace {

// Loads the buffer itself because the system identifiers have to be passed to the interface's
// constructor. The two enumerations differ in what shapes their tables: one has a one-character
// code and only a long text, the other a two-character code with a long and a short text.
std::unique_ptr<TZarelIface> Market(const QStringList& SystemIDs = {}) {
  sim::InterfaceDef d;
  d.Name = "EQ";
  sim::EnumDef plain;
  plain.Name = "TPlain";
  plain.Consts.push_back({"A", "Alpha", ""});
  sim::EnumDef captioned;
  captioned.Name = "TCaptioned";
  captioned.Size = 2;
  captioned.Consts.push_back({"AB", "A long description", "Short"});
  d.Enums = {plain, captioned};
  d.Transactions.push_back(mdtest::Transaction("ORDER", {mdtest::Field("PRICE", FieldType::Fixed, 9, 0, 2)}));
  d.Transactions.push_back(mdtest::Transaction("RISK_ORDER", {mdtest::Field("PRICE", FieldType::Fixed, 9, 0, 2)}));
  d.Transactions.push_back(mdtest::Transaction("FAR_ORDER", {mdtest::Field("PRICE", FieldType::Fixed, 9, 0, 2)}));
  const std::string bytes = mdtest::Encode(d, 3);
  auto iface = std::make_unique<TZarelIface>(nullptr, nullptr, nullptr, SystemIDs);
  TZynBuf buf(bytes.data(), int64_t(bytes.size()));
  iface->LoadFromBuf(buf, 3);
  return iface;
}

// "NAME:type:length:visibility" of every column.
QString Columns(const table::TVyxTable* Table) {
  // Type and visibility are printed as the numbers of their enumerators, so the expected strings
  // in the tests change if those enumerations are renumbered.
  QStringList out;
  for (int i = 0; i < Table->Columns()->Count(); ++i) {
    const auto* c = static_cast<const table::TVyxColumn*>(Table->Columns()->Get(i));
    out << QStringLiteral("%1:%2:%3:%4").arg(c->Name()).arg(int(c->DataType())).arg(c->Length()).arg(int(c->Visibility()));
  }
  return out.join(' ');
}

TEST(ConfigStoreSteps, EnumTablesHoldIdTextDescriptionAndIndex) {
  auto iface = Market();
  auto* plain = static_cast<TZarelEnumType*>(iface->Types()->Find("TPlain"));
  auto* captioned = static_cast<TZarelEnumType*>(iface->Types()->Find("TCaptioned"));
  ASSERT_TRUE(plain && captioned);
  // Caption and index flag are set before the tables are created, since they decide the table's
  // caption and whether it gets an INDEX column.
  captioned->SetCaption("Captioned type");
  captioned->SetIndexed(true);
  // Both types must be marked as used, because unused ones get no table.
  iface->AddUsedEnum(plain);
  iface->AddUsedEnum(captioned);
  const rtl::Ref<rtl::IInterface> renderer(new TBaseRenderer());
  // The renderer is found by the type's name without its leading T: Captioned serves TCaptioned,
  // and TPlain has none.
  RegisterRenderer("Captioned", renderer);

  mdtest::Store store;
  CreateEnumTables(*iface, *store.get());
  struct Case {
    const char* table;
    const char* columns;
    const char* caption;
    bool rendered;
  } cases[] = {
      {"ENUM_PLAIN", "ID:10:1:1 TEXT:10:5:0 DESCRIPTION:16:16:1", "ENUM_PLAIN", false},
      {"ENUM_CAPTIONED", "ID:10:2:1 TEXT:10:5:1 DESCRIPTION:16:18:1 INDEX:4:0:1", "Captioned type", true},
  };
  // The lengths come from the texts. TEXT is 5 long for both "Alpha" and "Short", and "A long
  // description" needs 18, while the plain type's DESCRIPTION keeps 16 although its text is
  // shorter. ID takes the size of the type, 1 or 2.
  for (const Case& c : cases) {
    const table::TVyxTable* t = store->Tables()->FindTable(c.table);
    ASSERT_TRUE(t) << c.table;
    EXPECT_EQ(Columns(t), c.columns) << c.table;
    EXPECT_EQ(t->PrimaryKey(), "ID") << c.table;
    EXPECT_TRUE(t->Options().Contains(table::mtoStaticData)) << c.table;
    EXPECT_EQ(t->Caption(), c.caption) << c.table;
    EXPECT_EQ(t->Columns()->Find("TEXT")->Renderer() == renderer, c.rendered) << c.table;
  }
  EXPECT_EQ(captioned->Renderer(), renderer);
  // The registry is global, so the entry is cleared to keep this renderer out of other tests.
  RegisterRenderer("Captioned", nullptr);
}

TEST(ConfigStoreSteps, EachTransactionIsListedUnderItsSystem) {
  auto iface = Market({"MAIN", "RISK"});
  iface->Transactions()->FindMessage("RISK_ORDER")->SetSystemIndex(1);
  // Only systems 0 and 1 have identifiers. Index 5 lies beyond the list, so the prefix stays empty
  // and the row becomes ":FAR_ORDER" instead of failing.
  iface->Transactions()->FindMessage("FAR_ORDER")->SetSystemIndex(5);
  mdtest::Store store;
  mdtest::AddTable(store.get(), "SYS_TRANSACTIONS",
                   {{"ID", table::dtAnsiString, 45}, {"ALIAS", table::dtAnsiString, 32},
                    {"NAME", table::dtAnsiString, 120}, {"TABLENAME", table::dtAnsiString, 32},
                    {"AFFECTEDTABLES", table::dtAnsiString, 160}},
                   "ID");
  FillTransactionsTable(*iface, *store.get());
  // The repeated call is deliberate: filling the table again must not add rows, so three
  // identifiers are still expected.
  FillTransactionsTable(*iface, *store.get());
  table::TVyxTable* t = store->Tables()->FindTable("SYS_TRANSACTIONS");
  QStringList ids;
  for (int i = 0; i < t->Records()->Count(); ++i) ids << t->Records()->GetRecord(i)->GetDataI(0).ToString().trimmed();
  // Sorted because the order of the records is not part of what is checked.
  ids.sort();
  EXPECT_EQ(ids, (QStringList{":FAR_ORDER", "MAIN:ORDER", "RISK:RISK_ORDER"}));
}

TEST(ConfigStoreSteps, FirstExistingTableTakesTheFirstDescribedName) {
  sim::InterfaceDef d;
  d.Tables.push_back(mdtest::Table("FIRMS", {mdtest::Field("FIRMID", FieldType::Char, 12, sim::kFieldKey)}));
  d.Tables.push_back(mdtest::Table("USERS", {mdtest::Field("USERID", FieldType::Char, 12, sim::kFieldKey)}));
  auto iface = mdtest::Load(d, 3);
  mdtest::Store store;
  table::TVyxTable* firms = mdtest::AddTable(store.get(), "FIRMS", {{"FIRMID", table::dtChar, 12}});
  // Only FIRMS gets its in-memory table; USERS stays described but unbound, which the second
  // search below depends on.
  iface->Tables()->FindMessage("FIRMS")->SetVyxTable(firms);
  // NOSUCH has no description and is passed over, and "firms" then matches regardless of case.
  EXPECT_EQ(FirstExistingTable(*iface, {"NOSUCH", "firms", "USERS"}), firms);
  // A described table without its in-memory table still ends the search.
  EXPECT_EQ(FirstExistingTable(*iface, {"USERS", "FIRMS"}), nullptr);
  EXPECT_EQ(FirstExistingTable(*iface, {"NOSUCH"}), nullptr);
}

TEST(ConfigStoreSteps, TheBrokerReferenceGrowsOnlyWithClientCodes) {
  // REFERENCE is created with length 14. It keeps that without the client-code option and is
  // widened to 20 with it.
  struct Case {
    bool clientCodes;
    int length;
  } cases[] = {{false, 14}, {true, 20}};
  for (const Case& c : cases) {
    auto iface = Market();
    TZarelMarketOptions options;
    if (c.clientCodes) options.Include(mmoClientCode);
    iface->SetOptions(options);
    mdtest::Store store;
    // The table has to be in the store beforehand, since the step adjusts an existing column and
    // creates nothing.
    mdtest::AddTable(store.get(), "SYS_BROKERREFS", {{"SECBOARD", table::dtChar, 4}, {"REFERENCE", table::dtChar, 14}});
    AdjustBrokerRefs(*iface, *store.get());
    EXPECT_EQ(store->Tables()->FindTable("SYS_BROKERREFS")->Columns()->Find("REFERENCE")->Length(), c.length);
  }
  // Without the table nothing happens.
  auto iface = Market();
  mdtest::Store store;
  AdjustBrokerRefs(*iface, *store.get());
}

}  // namespace

}  // namespace config_store_steps_test
