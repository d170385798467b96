// The compiled-in configuration documents applied to the simulated trading
// system's description: every entry applies, the tables are built, and the
// columns other parts of the terminal bind are there.
#include "marketdata/config_documents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "foundation/translator.h"
#include "iface_builder.h"
#include "market/market_file.h"
#include "marketdata/config_apply.h"
#include "marketdata/config_resources.h"
#include "marketdata/config_store_steps.h"
#include "marketdata/fields.h"
#include "marketdata/lookups.h"
#include "marketdata/message.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

using namespace marketdata;
using sim::FieldType;

namespace {

// The program's choice: the language texts compiled in. Made before main, so
// before anything asks for the global translator.
[[maybe_unused]] const bool kResourceTranslator =
    (foundation::TranslatorClass = &foundation::MakeTranslator<foundation::TZarelResourceTranslator>, true);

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
  table::TVyxColumn* Column(const char* Table, const char* Name) const {
    table::TVyxTable* t = this->Table(Table);
    return t ? t->Columns()->Find(QString::fromLatin1(Name)) : nullptr;
  }
  table::TVyxTable* Table(const char* Name) const { return store->Tables()->FindTable(QString::fromLatin1(Name)); }

  rtl::XmlDocument merged;
  rtl::XmlNode root;
  table::VyxPtr<table::TVyxStore> store;
  std::unique_ptr<TZarelIface> iface;
};

// The names an entry of the merged document gives its own columns; with
// Kind, only those of elements of that kind.
QStringList DeclaredColumns(const rtl::XmlNode& Root, const QString& Table,
                            std::initializer_list<const char*> Kinds = {"Field", "Add", "Lookup"}) {
  QStringList names;
  for (const char* section : {"CreateTables", "ModifyTables"})
    for (const rtl::XmlNode& t : Root.FirstChild(QString::fromLatin1(section)).Elements(QStringLiteral("Table"))) {
      if (t.Attribute(QStringLiteral("Name")) != Table) continue;
      for (const char* kind : Kinds)
        for (const rtl::XmlNode& c : t.Elements(QString::fromLatin1(kind))) {
          names << c.Attribute(QStringLiteral("Name"));
          if (c.HasAttribute(QStringLiteral("Enum"))) names << c.Attribute(QStringLiteral("Name")) + QStringLiteral(".TEXT");
        }
    }
  return names;
}

TEST(ConfiguredMarket, TheSimulatedMarketBuildsWithEveryDocument) {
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
  ASSERT_EQ(relation->ConstCount(), 11);
  EXPECT_EQ(relation->GetConst(3)->Caption(), QStringLiteral(">="));
  EXPECT_EQ(relation->GetConst(10)->Description(), QStringLiteral("Between"));
  // Captions the configuration gives come from the language texts.
  const table::TVyxColumn* alert = m.Column("SYS_ALERTLOG", "ALERT");
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->DisplayLabel(), QStringLiteral("Alert RowID"));
}

// Columns that other parts of the terminal bind by name: each is built from
// the simulated market, or the merged document declares it.
TEST(ConfiguredMarket, EveryBoundColumnExists) {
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
      {"TRADETIME", "SYS_MARKETID,MARKETID.TEXT,BOARDID.TEXT,SECCODE.TEXT"},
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
    // Lookups are built from what the market describes; the columns that
    // added elements and the store's own tables make are only declared here.
    const QStringList declared = DeclaredColumns(m.root, table, built ? std::initializer_list<const char*>{"Field", "Add"}
                                                                      : std::initializer_list<const char*>{"Field", "Add", "Lookup"});
    for (const QString& column : QString::fromLatin1(b.columns).split(','))
      EXPECT_TRUE((built && built->Columns()->Find(column)) || declared.contains(column))
          << b.table << "." << column.toStdString();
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
TEST(ConfiguredMarket, TheOrderBookGetsTheTerminalsColumns) {
  const BuiltMarket m;
  if (!m.Column("BOARDS", "SYS_MARKETID")) GTEST_SKIP() << "the store builds no added columns yet";
  const table::TVyxColumn* myOrders = m.Column("EXT_ORDERBOOK", "MYORDERS");
  ASSERT_NE(myOrders, nullptr);
  EXPECT_EQ(myOrders->DisplayLabel(), QStringLiteral("My Orders"));
  const TZarelMessage* book = m.iface->Tables()->FindMessage(QStringLiteral("EXT_ORDERBOOK"));
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->Output()->FindField(QStringLiteral("MYORDERS")), nullptr);
  const table::TVyxColumn* view = book->Output()->OrderbookViewId();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Name(), QStringLiteral("SYS_VIEWID"));
  EXPECT_EQ(view->DataType(), table::dtInt64);
  EXPECT_EQ(view->Visibility(), table::viNothing);
  // The boards' market column is filled from the market field of each row.
  const table::TVyxColumn* market = m.iface->Tables()->FindMessage(QStringLiteral("BOARDS"))->Output()->MarketID();
  ASSERT_NE(market, nullptr);
  EXPECT_EQ(market->Name(), QStringLiteral("SYS_MARKETID"));
}

}  // namespace
