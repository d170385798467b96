// In-memory tables built from configured descriptions: column lengths, the
// case rule, enumeration-text and lookup columns, flag columns, optional
// columns last and foreign keys that cannot be made.
#include <gtest/gtest.h>

#include "marketdata/description/enum_types.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/description/message.h"
#include "marketdata/store/store_builder.h"
#include "rtl/xml_document.h"
#include "support/description_builder.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace table_building_test {

using namespace marketdata;
using sim::FieldType;
using mdtest::Field;
using table::TVyxColumn;

namespace {

// Builds in-memory tables from a small market description plus configuration XML and checks the
// resulting columns, their order and their links. Built does the whole sequence in its
// constructor: encode and load the description, configure SECURITIES under a Latin interface,
// prepare the enumeration's table, create the tables, and apply foreign keys last. The host
// answers table lookups from the same interface it serves. The last test does without Built and
// drives the builder's store-wide calls, CreateVyxTables and PopulateEnums, directly.
class OwnHost : public rtl::RefCounted, public IZarelIfaceHost {
public:
  // A plain pointer back to the interface, which itself is given a counted reference to the host;
  // a counted one here would tie the two in a cycle. It has to be set before FindTable is called,
  // as it is used unchecked.
  TZarelIface* Own = nullptr;
  TZarelMessage* FindTable(const QString& Name) override { return Own->Tables()->FindMessage(Name); }
};

// Members are destroyed in reverse order: the store goes first, then the interface, and the host
// last, after the interface that was given a reference to it.
struct Built {
  rtl::Ref<OwnHost> host{new OwnHost};
  std::unique_ptr<TZarelIface> iface;
  table::VyxPtr<table::TVyxStore> store;

  // SECURITIES configured with Config's children; FIRMS, BOARDS and the
  // enumeration's table exist first.
  explicit Built(const char* Config, const char* Attributes = "") {
    // Counts the fixtures built in the process, so each store gets its own name: Building1,
    // Building2 and so on.
    static int stores = 0;
    sim::InterfaceDef d;
    d.Name = "EQ";
    sim::EnumDef status;
    status.Name = "SecStatus";
    status.Consts = {{"A", "Active", ""}};
    d.Enums.push_back(status);
    d.Tables.push_back(mdtest::Table("FIRMS", {Field("FIRMID", FieldType::Char, 12, sim::kFieldKey)}));
    d.Tables.push_back(mdtest::Table("BOARDS", {Field("BOARDID", FieldType::Char, 4, sim::kFieldKey)}));
    // SECURITIES has a field for each rule under test: FP with size 16 and FP0 with size 0 for
    // lengths, STATUS and OLDSTATUS for enumeration text, FIRM for lookups, A and B for foreign
    // keys, and NOTE for a field not shown in Latin.
    d.Tables.push_back(mdtest::Table(
        "SECURITIES",
        {Field("SECCODE", FieldType::Char, 12, sim::kFieldKey | sim::kFieldSecCode), Field("NAME", FieldType::Char, 20),
         Field("LATNAME", FieldType::Char, 30), Field("FP", FieldType::FloatPoint, 16),
         Field("FP0", FieldType::FloatPoint, 0), Field("STATUS", FieldType::Char, 1, 0, 0, "SecStatus"),
         Field("OLDSTATUS", FieldType::Char, 1, 0, 0, "SecStatus"), Field("FIRM", FieldType::Char, 12),
         Field("A", FieldType::Char, 4), Field("B", FieldType::Char, 4), Field("NOTE", FieldType::Char, 4)}));
    const std::string bytes = mdtest::Encode(d, 3);
    iface = std::make_unique<TZarelIface>(rtl::Ref<IZarelIfaceHost>(host.get()), nullptr, nullptr, QStringList());
    // The interface needs the host in its constructor and the host needs the interface, so the
    // pointer back can only be filled in now, and it is done before anything is loaded.
    host->Own = iface.get();
    // The buffer is given the address and length of the encoded string, which stays in scope until
    // loading is over.
    TZynBuf buf(bytes.data(), int64_t(bytes.size()));
    iface->LoadFromBuf(buf, 3);
    // Latin is on only while Configure runs, as that is where LatName and Visible="russian" are
    // read; it is cleared before the tables are built.
    OnInterfaceIsLatin = [] { return true; };
    rtl::XmlDocument doc;
    doc.LoadFromText(QStringLiteral("<Table Name=\"SECURITIES\" %1>%2</Table>")
                         .arg(QString::fromUtf8(Attributes), QString::fromUtf8(Config)));
    Secs()->Configure(doc.DocumentElement());
    OnInterfaceIsLatin = nullptr;

    store.reset(new table::TVyxStore(QStringLiteral("Building%1").arg(++stores)));
    table::TVyxTable* enumTable = store->Tables()->Add(iface->Types()->FindType(QStringLiteral("SecStatus"))->VyxName());
    enumTable->Columns()->Add(QStringLiteral("ID"), table::dtChar);
    enumTable->Columns()->Add(QStringLiteral("TEXT"), table::dtAnsiString);
    enumTable->SetPrimaryKey(QStringLiteral("ID"));
    // FIRMS and BOARDS come before SECURITIES, so the table a configured lookup reads from already
    // exists when the lookup's column is made.
    for (const char* name : {"FIRMS", "BOARDS", "SECURITIES"}) {
      TZarelMessage* m = iface->Tables()->FindMessage(QString::fromLatin1(name));
      marketdata::TStoreBuilder::CreateVyxTable(*m, m->Name(), m->Output(), store.get());
    }
    // A separate pass after all tables exist, so a foreign key finds its master whatever the order
    // of the tables in the list.
    for (int i = 0; i < iface->Tables()->Count(); ++i)
      marketdata::TStoreBuilder::ApplyForeignKeys(*iface->Tables()->GetMessage(i), iface->Tables()->GetMessage(i)->Output());
  }
  TZarelMessage* Secs() const { return iface->Tables()->FindMessage(QStringLiteral("SECURITIES")); }
  // Gives null for a column that does not exist, which the tests use to prove that a column was
  // left out.
  TVyxColumn* Column(const char* Name) const { return Secs()->VyxTable()->Columns()->Find(QString::fromLatin1(Name)); }
  QStringList Order() const {
    QStringList names;
    auto* columns = Secs()->VyxTable()->Columns();
    std::vector<TVyxColumn*> sorted;
    for (int i = 0; i < columns->Count(); ++i) sorted.push_back(static_cast<TVyxColumn*>(columns->Get(i)));
    // Sorts by the column's own Index rather than its place in the list, since the two may differ;
    // the stable sort keeps list order among equal indexes.
    std::stable_sort(sorted.begin(), sorted.end(), [](TVyxColumn* a, TVyxColumn* b) { return a->Index() < b->Index(); });
    for (TVyxColumn* c : sorted) names << c->Name();
    return names;
  }
};

TEST(TableBuilding, ColumnsFromFields) {
  // SECCODE and NAME both ask for NoCase, but only NAME is not a key, so the pair shows that being
  // a key overrides the setting. OLDSTATUS and NOTE show two ways of hiding a field.
  Built b(R"(<Field Name="SECCODE" NoCase="True"/><Field Name="NAME" NoCase="True" LatName="LATNAME"/>
             <Field Name="OLDSTATUS" Visible="false"/><Field Name="NOTE" Visible="russian"/>)");
  // A floating-point field of size 16 gives length 16-1=15.
  EXPECT_EQ(b.Column("FP")->Length(), 15);  // the decimal point has no place of its own
  // With size 0 nothing is taken off, so the length stays 0 instead of becoming -1.
  EXPECT_EQ(b.Column("FP0")->Length(), 0);
  EXPECT_TRUE(b.Column("SECCODE")->CaseSensitive());  // a key keeps its case
  EXPECT_FALSE(b.Column("NAME")->CaseSensitive());
  // The Latin twin shows in the field's column, as wide as the wider.
  EXPECT_EQ(b.Column("LATNAME"), nullptr);
  // NAME is 20 wide and LATNAME 30, so the shared column takes 30; with 20 the Latin text would
  // not fit.
  EXPECT_EQ(b.Column("NAME")->Length(), 30);
  EXPECT_EQ(b.Secs()->Output()->FindField(QStringLiteral("LATNAME"))->VyxColumn(), b.Column("NAME"));
  // Under Latin, "russian" leaves the field with no column at all, unlike "false" on OLDSTATUS,
  // which keeps a hidden one.
  EXPECT_EQ(b.Column("NOTE"), nullptr);
  // A visible enumerated field: a hidden code and its text; a hidden one only the code.
  EXPECT_EQ(b.Column("STATUS")->Visibility(), table::viNothing);
  ASSERT_NE(b.Column("STATUS.TEXT"), nullptr);
  EXPECT_EQ(b.Column("STATUS.TEXT")->Visibility(), table::viRegular);
  EXPECT_EQ(b.Column("OLDSTATUS")->Visibility(), table::viNothing);
  EXPECT_EQ(b.Column("OLDSTATUS.TEXT"), nullptr);
  // Flag columns by kind.
  ASSERT_NE(b.Column("SYS_INVALUESET"), nullptr);
  EXPECT_EQ(b.Column("SYS_INVALUESET")->DataType(), table::dtBoolean);
  EXPECT_EQ(b.Column("SYS_INVALUESET")->Visibility(), table::viNothing);
  // The message keeps a direct pointer to its flag column, and it must be the same object that a
  // search by name returns.
  EXPECT_EQ(b.Secs()->ValueSetFlagColumn(), b.Column("SYS_INVALUESET"));
  TVyxColumn* userStatus =
      b.iface->Tables()->FindMessage(QStringLiteral("BOARDS"))->VyxTable()->Columns()->Find(QStringLiteral("SYS_USERSTATUS"));
  ASSERT_NE(userStatus, nullptr);
  EXPECT_EQ(userStatus->Visibility(), table::viNothing);
  // This configuration has no OptionalFields attribute, so the option stays off; the next test
  // sets the attribute and expects it on.
  EXPECT_FALSE(b.Secs()->VyxTable()->Options().Contains(table::mtoStripNulls));
}

TEST(TableBuilding, OptionalColumnsLastEachWithItsLookup) {
  // NOSUCH appears twice, as a master table and as an optional field, and neither may stop the
  // build. The optional list names FIRM and STATUS, although A, B and NOTE come after them in the
  // description.
  Built b(R"(<Field Name="B" MasterTable="NOSUCH" MasterField="ID"/><Field Name="A" MasterTable="FIRMS" MasterField="FIRMID"/>
             <Lookup Name="FIRMREF" SourceField="FIRM" LookupTable="FIRMS" LookupField="FIRMID" ResultField="FIRMID"/>)",
          R"(OptionalFields="FIRM,NOSUCH,STATUS")");
  EXPECT_TRUE(b.Secs()->VyxTable()->Options().Contains(table::mtoStripNulls));
  // FIRM and STATUS move to the end in the order of the attribute, each directly followed by the
  // column derived from it: FIRMREF for the lookup and STATUS.TEXT for the enumeration.
  const QStringList order = b.Order();
  // Fatal, because with fewer than four columns the start position used below would be negative.
  ASSERT_GE(order.size(), 4);
  EXPECT_EQ(order.mid(order.size() - 4),
            QStringList({"FIRM", "FIRMREF", "STATUS", "STATUS.TEXT"}));
  // A master the host cannot find is no foreign key and no error; one it finds is.
  EXPECT_FALSE(b.Column("B")->IsForeignKey());
  EXPECT_TRUE(b.Column("A")->IsForeignKey());
  // The lookup's result is shown in place of its source column, which is hidden.
  EXPECT_EQ(b.Secs()->VyxTable()->Columns()->Find(QStringLiteral("FIRMREF"))->Visibility(), table::viRegular);
  EXPECT_EQ(b.Column("FIRM")->Visibility(), table::viNothing);  // ShowSource defaults to false
}

// Every visible description gets its table, lookups first; the used
// enumerations fill their tables.
TEST(TableBuilding, StoreTablesAndEnumerations) {
  sim::InterfaceDef d;
  d.Name = "EQ";
  sim::EnumDef status;
  status.Name = "SecStatus";
  status.Consts = {{"A", "Active", "Trading"}, {"S", "Stopped", "No trading"}};
  d.Enums.push_back(status);
  // SECURITIES is listed ahead of FIRMS, which its lookup reads, so building strictly in list
  // order would reach FIRMS too late.
  d.Tables.push_back(mdtest::Table("SECURITIES", {Field("SECCODE", FieldType::Char, 12, sim::kFieldKey),
                                                  Field("FIRM", FieldType::Char, 12),
                                                  Field("STATUS", FieldType::Char, 1, 0, 0, "SecStatus")}));
  d.Tables.push_back(mdtest::Table("FIRMS", {Field("FIRMID", FieldType::Char, 12, sim::kFieldKey)}));
  d.Tables.push_back(mdtest::Table("SECRET", {Field("ID", FieldType::Char, 4)}));
  auto iface = mdtest::Load(d, 3);
  rtl::XmlDocument doc;
  doc.LoadFromText(QStringLiteral(
      R"(<Table><Lookup Name="FIRMREF" SourceField="FIRM" LookupTable="FIRMS" LookupField="FIRMID" ResultField="FIRMID"/></Table>)"));
  // The element needs no Name here, as Configure is called on a message already found. It must run
  // before the same document is loaded with the next text.
  iface->Tables()->FindMessage(QStringLiteral("SECURITIES"))->Configure(doc.DocumentElement());
  doc.LoadFromText(QStringLiteral(R"(<Table Visible="false"/>)"));
  iface->Tables()->FindMessage(QStringLiteral("SECRET"))->Configure(doc.DocumentElement());

  table::VyxPtr<table::TVyxStore> store(new table::TVyxStore(QStringLiteral("BuildingStore")));
  // Made by hand before the build: the STATUS field refers to this enumeration, and PopulateEnums
  // fills the table later.
  table::TVyxTable* enumTable = store->Tables()->Add(QStringLiteral("ENUM_SECSTATUS"));
  for (const char* name : {"ID", "TEXT", "DESCRIPTION"})
    enumTable->Columns()->Add(QString::fromLatin1(name), table::dtAnsiString);
  // The key on ID is what makes the second fill at the end fail; without it the same rows could be
  // added twice.
  enumTable->SetPrimaryKey(QStringLiteral("ID"));
  // CreateVyxTables receives only the interface, so the store must be set on it beforehand.
  iface->SetStores(store.get(), store.get());
  marketdata::TStoreBuilder::CreateVyxTables(*iface);
  EXPECT_NE(store->Tables()->Find(QStringLiteral("SECURITIES")), nullptr);
  EXPECT_NE(store->Tables()->Find(QStringLiteral("FIRMS")), nullptr);
  // SECRET was configured with Visible="false", so its description remains in the interface but no
  // table is made for it.
  EXPECT_EQ(store->Tables()->Find(QStringLiteral("SECRET")), nullptr);
  EXPECT_NE(iface->Tables()->FindMessage(QStringLiteral("SECURITIES"))->VyxTable()->Columns()->Find(QStringLiteral("FIRMREF")),
            nullptr);

  marketdata::TStoreBuilder::PopulateEnums(*iface, store.get());
  // One row for each constant, A and S. The check is fatal, so the repeated fill below starts from
  // a table known to hold both.
  ASSERT_EQ(enumTable->Records()->Count(), 2);
  // A second fill repeats the identifiers, which the key refuses.
  EXPECT_THROW(marketdata::TStoreBuilder::PopulateEnums(*iface, store.get()), rtl::Exception);
}

}  // namespace

}  // namespace table_building_test
