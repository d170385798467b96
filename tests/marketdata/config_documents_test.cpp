// The compiled-in configuration documents applied to the simulated trading
// system's description: every entry applies, the tables are built, and the
// columns other parts of the terminal bind are there.
#include "marketdata/config_documents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "iface_builder.h"
#include "market/market_file.h"
#include "marketdata/config_apply.h"
#include "marketdata/config_resources.h"
#include "marketdata/config_store_steps.h"
#include "marketdata/fields.h"
#include "marketdata/lookups.h"
#include "marketdata/message.h"
#include "table/store.h"
#include "table/table.h"

using namespace marketdata;
using sim::FieldType;

namespace {

rtl::XmlDocument Merged(const char* Root) {
  RegisterBaseConfiguration();
  RegisterEditionConfiguration();
  RegisterAuxConfiguration();
  return LoadHBConfiguration(QString::fromLatin1(kHBConfigurationPrefix), QString::fromLatin1(Root),
                             QStringLiteral("Name"));
}

sim::InterfaceDef SimulatedMarket() {
  std::ifstream f(ZYNSRL_MARKET_FILE);
  std::stringstream text;
  text << f.rdbuf();
  return sim::ParseMarketFile(text.str()).Iface;
}

sim::FieldType WireType(const QString& Type) {
  if (Type.compare(QLatin1String("Integer"), Qt::CaseInsensitive) == 0) return FieldType::Integer;
  if (Type.compare(QLatin1String("Fixed"), Qt::CaseInsensitive) == 0) return FieldType::Fixed;
  if (Type.compare(QLatin1String("FloatPoint"), Qt::CaseInsensitive) == 0) return FieldType::FloatPoint;
  if (Type.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) return FieldType::Date;
  if (Type.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0) return FieldType::Time;
  return FieldType::Char;
}

// The store's own tables stand in as described tables here, so that the
// entries and lookups that name them apply: each local table with its
// fields, the unique securities with the securities' fields they name.
void AddOwnTables(sim::InterfaceDef& Iface, const rtl::XmlNode& Root) {
  const sim::MessageDef* securities = nullptr;
  for (const sim::MessageDef& m : Iface.Tables)
    if (m.Name == "SECURITIES") securities = &m;
  std::vector<sim::MessageDef> own;
  for (const rtl::XmlNode& t : Root.FirstChild(QStringLiteral("CreateTables")).Elements(QStringLiteral("Table"))) {
    std::vector<sim::FieldDef> fields;
    for (const rtl::XmlNode& f : t.Elements(QStringLiteral("Field"))) {
      const std::string name = f.Attribute(QStringLiteral("Name")).toStdString();
      if (t.HasAttribute(QStringLiteral("BasedOn"))) {
        for (const sim::FieldDef& base : securities->Output)
          if (base.Name == name) fields.push_back(base);
        continue;
      }
      const bool key = f.Attribute(QStringLiteral("Key")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
      const sim::FieldType type = WireType(f.Attribute(QStringLiteral("Type")));
      const int size = f.HasAttribute(QStringLiteral("Size")) ? f.Attribute(QStringLiteral("Size")).toInt()
                       : type == FieldType::Date                ? 8
                       : type == FieldType::Time                ? 6
                       : type == FieldType::Char                ? 1
                                                                : 9;
      fields.push_back(mdtest::Field(name, type, size, key ? sim::kFieldKey : 0, type == FieldType::Fixed ? 2 : 0));
    }
    own.push_back(mdtest::Table(t.Attribute(QStringLiteral("Name")).toStdString(), fields));
  }
  for (sim::MessageDef& m : own) Iface.Tables.push_back(std::move(m));
}

// The principal store built from the simulated market with all documents.
struct BuiltMarket {
  BuiltMarket() : store(new table::TVyxStore(QStringLiteral("HB"))) {
    merged = Merged("HB");
    root = merged.Root().FirstChild(QStringLiteral("HB"));
    sim::InterfaceDef d = SimulatedMarket();
    AddOwnTables(d, root);
    iface = mdtest::Load(d, 3);
    TConfigDictionaries dictionaries;
    ApplyConfigurationRoot(*iface, root, false, dictionaries, nullptr);
    iface->SetStores(store.get(), store.get());
    CreateEnumTables(*iface, *store);
    iface->CreateVyxTables();
    iface->PopulateEnums(store.get());
  }
  table::TVyxTable* Table(const char* Name) const { return store->Tables()->Find(QString::fromLatin1(Name)); }

  rtl::XmlDocument merged;
  rtl::XmlNode root;
  table::VyxPtr<table::TVyxStore> store;
  std::unique_ptr<TZarelIface> iface;
};

// The names an entry of the merged document gives its own columns.
QStringList DeclaredColumns(const rtl::XmlNode& Root, const QString& Table) {
  QStringList names;
  for (const char* section : {"CreateTables", "ModifyTables"})
    for (const rtl::XmlNode& t : Root.FirstChild(QString::fromLatin1(section)).Elements(QStringLiteral("Table"))) {
      if (t.Attribute(QStringLiteral("Name")) != Table) continue;
      for (const char* kind : {"Field", "Add", "Lookup"})
        for (const rtl::XmlNode& c : t.Elements(QString::fromLatin1(kind))) names << c.Attribute(QStringLiteral("Name"));
    }
  return names;
}

TEST(ConfigDocuments, TheSimulatedMarketBuildsWithEveryDocument) {
  const BuiltMarket m;
  // Every table of the market and every local table is in the store.
  for (int i = 0; i < m.iface->Tables()->Count(); ++i) {
    const TZarelMessage* t = m.iface->Tables()->GetMessage(i);
    EXPECT_EQ(t->VyxTable() != nullptr, !t->Hidden()) << t->Name().toStdString();
  }
  // The enumerations the configuration adds are filled and read in English.
  const table::TVyxTable* valParam = m.Table("ENUM_VALPARAM");
  ASSERT_NE(valParam, nullptr);
  EXPECT_EQ(valParam->Records()->Count(), 6);
  const TZarelEnumType* relation = static_cast<const TZarelEnumType*>(m.iface->Types()->Find(QStringLiteral("TRelation")));
  ASSERT_NE(relation, nullptr);
  EXPECT_EQ(relation->GetConst(3)->Caption(), QStringLiteral(">="));
  EXPECT_EQ(relation->GetConst(10)->Description(), QStringLiteral("Between"));
  // Captions of the columns the configuration adds come from the language texts.
  EXPECT_EQ(m.Table("EXT_ORDERBOOK")->Columns()->Find(QStringLiteral("MYORDERS"))->DisplayLabel(), QStringLiteral("My Orders"));
  EXPECT_EQ(m.Table("SYS_ALERTLOG")->Columns()->Find(QStringLiteral("ALERT"))->DisplayLabel(), QStringLiteral("Alert RowID"));
}

// Columns that other parts of the terminal bind by name. A table the
// simulated market describes must have each in the store; for any other the
// merged document must declare it.
TEST(ConfigDocuments, EveryBoundColumnExists) {
  const BuiltMarket m;
  struct Bound {
    const char* table;
    const char* columns;
  } bound[] = {
      {"EXT_ORDERBOOK", "MYORDERS,VOLUME,VALUE,SYS_VIEWID,BUYSELL.TEXT"},
      {"BOARDS", "SYS_USERSTATUS,SYS_MARKETID"},
      {"MARKETS", "SYS_USERSTATUS"},
      {"SECURITIES", "SYS_INVALUESET,SYS_VALIDATION,SYS_CHECKMARK,SYS_CHECKMARK.TEXT,SECBOARD.TEXT"},
      {"ORDERS", "SECCODE.TEXT,SECBOARD.TEXT,USERID.TEXT,FIRMID.TEXT"},
      {"TRADES", "SECCODE.TEXT,SECBOARD.TEXT,USERID.TEXT,CPFIRMID.TEXT,CORPINTENT"},
      {"ALL_TRADES", "SECCODE.TEXT,SECBOARD.TEXT"},
      {"USERS", "FIRMID.TEXT"},
      {"TRDACC", "FIRMID.TEXT"},
      {"TRADETIME", "SYS_MARKETID"},
      {"SYS_VALIDATION", "SECBOARD.TEXT,SECCODE.TEXT,PROHIBITBREACH,SYS_MARKETID,SYS_USERSTATUS,PARAMETER.TEXT,VALIDATION.TEXT"},
      {"SYS_ALERTS", "SECBOARD.TEXT,SECCODE.TEXT,FIELD.TEXT"},
      {"SYS_ALERTLOG", "SECBOARD.TEXT,SECCODE.TEXT"},
      {"SYS_SEARCHRESULTS", "SECBOARD.TEXT,SECCODE.TEXT"},
      {"SECUNIQ", "SHORTNAME,SECCODE,ISIN"},
      {"NEGDEALS", "FROMFIRMID,FIRMID.TEXT,CPFIRMID.TEXT,SECCODE.TEXT"},
      {"RM_POSN", "BALANCE,FIRMID.TEXT,ASSET.TEXT"},
      {"BANKACC_FULLCOVERED_LIMITS", "EFFLIMIT1,EFFLIMIT2,MAXLIMIT,FIRMID.TEXT,ASSET.TEXT"},
      {"BANKACC", "FIRMID.TEXT"},
      {"POSITIONS", "FIRMID.TEXT"},
      {"REPORTS", "FIRMID.TEXT,CPFIRMID.TEXT"},
      {"USTRADES", "SECBOARD.TEXT,SECCODE.TEXT,FIRMID.TEXT,CLEARINGFIRMID.TEXT"},
      {"STOPLIST", "FIRMID.TEXT"},
      {"RM_PRICERANGE_FIRM", "FIRMID.TEXT,ASSET.TEXT"},
      {"RM_TRDACC", "FIRMID.TEXT,ASSET.TEXT"},
      {"RM_TRDACC_PRICERANGE", "FIRMID.TEXT,ASSET.TEXT"},
      {"EXT_MMSTATS", "FIRMID.TEXT"},
      {"TRADINGSTATUS", "SECCODE.TEXT,SECBOARD.TEXT"},
      {"GCPOOLASSET", "ASSET.TEXT"},
      {"LISTORDER_SECS", "LSECCODE.TEXT,LSECBOARD.TEXT"},
      {"YIELD", "SYS_REQUESTID"},
  };
  for (const Bound& b : bound) {
    const QString table = QString::fromLatin1(b.table);
    const table::TVyxTable* built = m.Table(b.table);
    const QStringList declared = DeclaredColumns(m.root, table);
    for (const QString& column : QString::fromLatin1(b.columns).split(',')) {
      if (built) {
        EXPECT_NE(built->Columns()->Find(column), nullptr) << b.table << "." << column.toStdString();
      } else {
        EXPECT_TRUE(declared.contains(column)) << b.table << "." << column.toStdString() << " is not declared";
      }
    }
  }
  // The order packet's security columns come from the transaction's lookups.
  const TZarelMessage* order = m.iface->Transactions()->FindMessage(QStringLiteral("ORDER"));
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->TableName(), QStringLiteral("SYS_PKT_ORDER"));
  QStringList lookups;
  for (int i = 0; i < order->Lookups()->Count(); ++i) lookups << order->Lookups()->GetLookup(i)->Name;
  EXPECT_TRUE(lookups.contains(QStringLiteral("SECCODE.TEXT")) && lookups.contains(QStringLiteral("SECBOARD.TEXT")))
      << lookups.join(',').toStdString();
}

// The own-order books count only when the order book's MYORDERS is the
// terminal's column; the view column is the book's.
TEST(ConfigDocuments, TheOrderBookGetsTheTerminalsColumns) {
  const BuiltMarket m;
  const TZarelMessage* book = m.iface->Tables()->FindMessage(QStringLiteral("EXT_ORDERBOOK"));
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->Output()->FindField(QStringLiteral("MYORDERS")), nullptr);
  const table::TVyxColumn* view = book->Output()->OrderbookViewId();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Name(), QStringLiteral("SYS_VIEWID"));
  EXPECT_EQ(view->DataType(), table::dtInt64);
  EXPECT_EQ(view->Visibility(), table::viNothing);
  // The boards' market column is filled from the market field of each row.
  EXPECT_EQ(m.iface->Tables()->FindMessage(QStringLiteral("BOARDS"))->Output()->MarketID()->Name(),
            QStringLiteral("SYS_MARKETID"));
}

}  // namespace
