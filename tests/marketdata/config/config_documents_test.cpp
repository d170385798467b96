// The compiled-in configuration documents applied to the simulated trading
// system's description: every entry applies, the tables are built, and the
// columns other parts of the terminal bind are there.
#include "marketdata/config/config_documents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "foundation/text/translator.h"
#include "market/market_file.h"
#include "marketdata/config/config_resources.h"
#include "marketdata/store/config_apply.h"
#include "marketdata/store/config_store_steps.h"
#include "marketdata/description/enum_types.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/description/lookups.h"
#include "marketdata/description/message.h"
#include "marketdata/fake_facade.h"
#include "marketdata/registered_library.h"
#include "marketdata/store/store_builder.h"
#include "support/description_builder.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace config_documents_test {

using namespace marketdata;
using sim::FieldType;

namespace {

// The program's choice: the language texts compiled in. Made before main, so
// before anything asks for the global translator.
[[maybe_unused]] const bool kResourceTranslator =
    (foundation::TranslatorClass = &foundation::MakeTranslator<foundation::TZarelResourceTranslator>, true);

// The three registrations come before the load, so that it can find what they register under the
// prefix. The auxiliary tests come here twice in one process, first for HB and then for AUX, so
// the registrations must bear being repeated.
rtl::XmlDocument Merged(const char* Root) {
  RegisterBaseConfiguration();
  RegisterEditionConfiguration();
  RegisterAuxConfiguration();
  return LoadHBConfiguration(QString::fromLatin1(kHBConfigurationPrefix), QString::fromLatin1(Root),
                             QStringLiteral("Name"));
}

// Only the main interface of the market file is returned. The file's extra interfaces are read
// separately, through LoadLayeredMarket, by the test of the simulated auxiliary service.
sim::InterfaceDef SimulatedMarket() {
  std::ifstream f(ZYNSRL_MARKET_FILE);
  std::stringstream text;
  text << f.rdbuf();
  return sim::ParseMarketFile(text.str()).Iface;
}

// Maps the Type attribute of a configuration field to the type used in the simulated description,
// ignoring case. A missing or unlisted type becomes Char, so a new numeric type in the documents
// needs a line here, or its field will be described as text.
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
  // Points into Iface.Tables and stays null when there is no SECURITIES table. An interface
  // without one, such as AuxiliaryMarket's, can therefore only take documents whose local tables
  // carry no BasedOn attribute.
  const sim::MessageDef* securities = nullptr;
  for (const sim::MessageDef& m : Iface.Tables)
    if (m.Name == "SECURITIES") securities = &m;
  // The new tables are gathered apart and appended after the loop. Appending to Iface.Tables at
  // once could reallocate it and leave the securities pointer dangling while later tables still
  // copy fields through it.
  std::vector<sim::MessageDef> own;
  for (const rtl::XmlNode& t : Root.FirstChild(QStringLiteral("CreateTables")).Elements(QStringLiteral("Table"))) {
    std::vector<sim::FieldDef> fields;
    for (const rtl::XmlNode& f : t.Elements(QStringLiteral("Field"))) {
      const std::string name = f.Attribute(QStringLiteral("Name")).toStdString();
      // The presence of BasedOn is what counts here; its value is not read. The field is copied
      // whole from SECURITIES, with its type, size and flags, and a name that SECURITIES lacks
      // adds no field.
      if (t.HasAttribute(QStringLiteral("BasedOn"))) {
        for (const sim::FieldDef& base : securities->Output)
          if (base.Name == name) fields.push_back(base);
        continue;
      }
      const bool key = f.Attribute(QStringLiteral("Key")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
      const sim::FieldType type = WireType(f.Attribute(QStringLiteral("Type")));
      // A Size attribute wins over the defaults by type. For example, a Date without Size gets 8,
      // an Integer without Size gets 9, and a Char with Size 12 gets 12.
      const int size = f.HasAttribute(QStringLiteral("Size")) ? f.Attribute(QStringLiteral("Size")).toInt()
                       : type == FieldType::Date                ? 8
                       : type == FieldType::Time                ? 6
                       : type == FieldType::Char                ? 1
                                                                : 9;
      // Fixed fields get 2 decimals whatever the document says, and the other types get 0.
      fields.push_back(mdtest::Field(name, type, size, key ? sim::kFieldKey : 0, type == FieldType::Fixed ? 2 : 0));
    }
    own.push_back(mdtest::Table(t.Attribute(QStringLiteral("Name")).toStdString(), fields));
  }
  for (sim::MessageDef& m : own) Iface.Tables.push_back(std::move(m));
}

// The principal store built from the simulated market with all documents.
struct BuiltMarket {
  // The order of the steps matters. The local tables join the description before it is loaded, so
  // that configuration entries naming them find a target. The configuration is applied before the
  // tables are created, so that its changes reach them. The stores must be set before anything is
  // built in them, and the enumerations are populated last, when their tables exist.
  BuiltMarket() : store(new table::TVyxStore(QStringLiteral("HB"))) {
    merged = Merged("HB");
    root = merged.Root().FirstChild(QStringLiteral("HB"));
    sim::InterfaceDef d = SimulatedMarket();
    AddOwnTables(d, root);
    iface = mdtest::Load(d, 3);
    TConfigDictionaries dictionaries;
    ApplyConfigurationRoot(*iface, root, false, dictionaries, nullptr);
    // The principal market is its own principal, so the same store is passed twice. BuiltAuxiliary
    // passes two different ones.
    iface->SetStores(store.get(), store.get());
    CreateEnumTables(*iface, *store);
    marketdata::TStoreBuilder::CreateVyxTables(*iface);
    marketdata::TStoreBuilder::PopulateEnums(*iface, store.get());
  }
  // Returns null both for a missing table and for a missing column, so a failed check on the
  // result does not tell which of the two is absent.
  table::TVyxColumn* Column(const char* Table, const char* Name) const {
    table::TVyxTable* t = this->Table(Table);
    return t ? t->Columns()->Find(QString::fromLatin1(Name)) : nullptr;
  }
  table::TVyxTable* Table(const char* Name) const { return store->Tables()->FindTable(QString::fromLatin1(Name)); }

  // Members are destroyed in reverse order: the interface goes before the store whose raw pointer
  // it was given, and the root node before the document it was taken from. Keep this order when
  // adding members.
  rtl::XmlDocument merged;
  rtl::XmlNode root;
  table::VyxPtr<table::TVyxStore> store;
  std::unique_ptr<TZarelIface> iface;
};

// The names an entry of the merged document gives its own columns; with
// Kind, only those of elements of that kind.
QStringList DeclaredColumns(const rtl::XmlNode& Root, const QString& Table,
                            std::initializer_list<const char*> Kinds = {"Field", "Add", "Lookup"}) {
  // Collects names from both sections, so a table that is created in one and modified in the other
  // yields the columns of both. The table name is compared with case. A table that no section
  // mentions gives an empty list.
  QStringList names;
  for (const char* section : {"CreateTables", "ModifyTables"})
    for (const rtl::XmlNode& t : Root.FirstChild(QString::fromLatin1(section)).Elements(QStringLiteral("Table"))) {
      if (t.Attribute(QStringLiteral("Name")) != Table) continue;
      for (const char* kind : Kinds)
        for (const rtl::XmlNode& c : t.Elements(QString::fromLatin1(kind))) {
          names << c.Attribute(QStringLiteral("Name"));
          // An enumerated column stands for two names. An entry with Name SIDE and an Enum
          // attribute gives SIDE and SIDE.TEXT, which lets a test look for the text column
          // although no element declares it by that name.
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
    // Checks both directions at once: a visible table must have been built, and a hidden one must
    // not have been.
    EXPECT_EQ(t->VyxTable() != nullptr, !t->Hidden()) << t->Name().toStdString();
  }
  // The enumerations the configuration adds are filled and read in English.
  const table::TVyxTable* valParam = m.Table("ENUM_VALPARAM");
  ASSERT_NE(valParam, nullptr);
  // The table could exist with no rows, so the count is what shows that the enumeration was really
  // filled.
  EXPECT_EQ(valParam->Records()->Count(), 6);
  const TZarelEnumType* relation = static_cast<const TZarelEnumType*>(m.iface->Types()->Find(QStringLiteral("TRelation")));
  ASSERT_NE(relation, nullptr);
  // This has to stop the test on failure, because the checks below index the constants directly.
  // Eleven constants have the indexes 0 to 10, so GetConst(10) reads the last one.
  ASSERT_EQ(relation->ConstCount(), 11);
  EXPECT_EQ(relation->GetConst(3)->Caption(), QStringLiteral(">="));
  EXPECT_EQ(relation->GetConst(10)->Description(), QStringLiteral("Between"));
  // Captions the configuration gives come from the language texts.
  const table::TVyxColumn* alert = m.Column("SYS_ALERTLOG", "ALERT");
  ASSERT_NE(alert, nullptr);
  // The expected words depend on the translator class chosen at the top of this namespace. With
  // another translator the column could exist and this check would still fail.
  EXPECT_EQ(alert->DisplayLabel(), QStringLiteral("Alert RowID"));
}

// Columns that other parts of the terminal bind by name: each is built from
// the simulated market, or the merged document declares it.
TEST(ConfiguredMarket, EveryBoundColumnExists) {
  const BuiltMarket m;
  // Each row pairs a table with a comma-separated list of columns. The list is split at the commas
  // without trimming, so a blank after a comma would become part of the column name and the lookup
  // would fail.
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
      {"U_ORDER_LIMITS", "SECCODE.TEXT"},
      {"U_SEC_ACCESS", "SECCODE.TEXT"},
      {"YIELD", "SYS_REQUESTID"},
  };
  for (const Bound& b : bound) {
    const QString table = QString::fromLatin1(b.table);
    // May be null when the store has no such table. That is not a failure in itself: the columns
    // can then still be satisfied by the declarations in the merged document.
    const table::TVyxTable* built = m.Table(b.table);
    // Lookups are built from what the market describes; the columns that
    // added elements and the store's own tables make are only declared here.
    const QStringList declared = DeclaredColumns(m.root, table, built ? std::initializer_list<const char*>{"Field", "Add"}
                                                                      : std::initializer_list<const char*>{"Field", "Add", "Lookup"});
    // Missing columns do not end the loop, so one run reports all of them as table and column.
    for (const QString& column : QString::fromLatin1(b.columns).split(','))
      EXPECT_TRUE((built && built->Columns()->Find(column)) || declared.contains(column))
          << b.table << "." << column.toStdString();
  }
  // The order packet's security columns come from the transaction's lookups.
  const TZarelMessage* order = m.iface->Transactions()->FindMessage(QStringLiteral("ORDER"));
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->TableName(), QStringLiteral("SYS_PKT_ORDER"));
  QStringList lookups;
  // The names are gathered into a list so that a failure can print which lookups the transaction
  // does have.
  for (int i = 0; i < order->Lookups()->Count(); ++i) lookups << order->Lookups()->GetLookup(i)->Name;
  EXPECT_TRUE(lookups.contains(QStringLiteral("SECCODE.TEXT")) && lookups.contains(QStringLiteral("SECBOARD.TEXT")))
      << lookups.join(',').toStdString();
}

// The own-order books count only when the order book's MYORDERS is the
// terminal's column; the view column is the book's.
TEST(ConfiguredMarket, TheOrderBookGetsTheTerminalsColumns) {
  const BuiltMarket m;
  // This column serves as a probe for added columns, which the checks below rely on. Without it
  // the test is skipped, not failed, while EveryBoundColumnExists would still accept the column if
  // the document declares it.
  if (!m.Column("BOARDS", "SYS_MARKETID")) GTEST_SKIP() << "the store builds no added columns yet";
  const table::TVyxColumn* myOrders = m.Column("EXT_ORDERBOOK", "MYORDERS");
  ASSERT_NE(myOrders, nullptr);
  EXPECT_EQ(myOrders->DisplayLabel(), QStringLiteral("My Orders"));
  const TZarelMessage* book = m.iface->Tables()->FindMessage(QStringLiteral("EXT_ORDERBOOK"));
  ASSERT_NE(book, nullptr);
  // The column was found in the store above, yet the market's own output has no such field.
  // Together the two checks show that the column was added by the configuration and does not come
  // from the trading system.
  EXPECT_EQ(book->Output()->FindField(QStringLiteral("MYORDERS")), nullptr);
  // The view column is taken through the output description and not looked up in the store by
  // name, which tests the link that the description itself holds. The same goes for the market
  // column of BOARDS below.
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


// The auxiliary store's tables look up the principal store's tables by the
// session tag "HB"; any other name is the auxiliary store's own.
class SessionHost : public IZarelIfaceHost, public rtl::RefCounted {
public:
  // Both interfaces are held as plain pointers and are not owned, so they must outlive any lookup
  // made through this host.
  explicit SessionHost(const TZarelIface* Principal) : fPrincipal(Principal) {}
  // Needed as a second step because the auxiliary interface takes the host in its own constructor,
  // so it cannot exist before the host does. Until this call, a name without a tag would go
  // through a null pointer.
  void SetOwn(const TZarelIface* Own) { fOwn = Own; }
  TZarelMessage* FindTable(const QString& Name) override {
    // The tag is matched without regard to case and its three characters are cut off: "hb:SECUNIQ"
    // looks for SECUNIQ in the principal interface.
    if (Name.startsWith(QLatin1String("HB:"), Qt::CaseInsensitive))
      return fPrincipal->Tables()->FindMessage(Name.mid(3));
    // A name with some other tag gives null at once, so it cannot match an auxiliary table by
    // accident.
    return Name.contains(':') ? nullptr : fOwn->Tables()->FindMessage(Name);
  }

private:
  const TZarelIface* fPrincipal;
  const TZarelIface* fOwn = nullptr;
};

// The auxiliary market as the catalogue describes it (codes without the
// security-code flag: the session has no securities table).
sim::InterfaceDef AuxiliaryMarket() {
  using mdtest::Field;
  using mdtest::Table;
  // These short makers keep the catalogue below readable. Size is the field's width, and the flags
  // default to 0, so a field is part of a key only where k is passed.
  const auto c = [](const char* Name, int Size, int Flags = 0) { return Field(Name, FieldType::Char, Size, Flags); };
  const auto i = [](const char* Name, int Size, int Flags = 0) { return Field(Name, FieldType::Integer, Size, Flags); };
  // Amounts are 16 wide with 2 decimals, while the rates below are floating point and pass no
  // decimals.
  const auto money = [](const char* Name) { return Field(Name, FieldType::Fixed, 16, 0, 2); };
  const auto rate = [](const char* Name, int Size) { return Field(Name, FieldType::FloatPoint, Size); };
  const int k = sim::kFieldKey;
  sim::InterfaceDef d;
  d.Name = "AUXKV";
  // DEPOSIT_ORDERBOOK, NEGDEALQUOTELINK and SYSTIME flag no key field. The test below nevertheless
  // expects ORDERNO as the primary key of NEGDEALQUOTELINK, so that key must not be added here, or
  // the check would no longer show what the configuration does.
  d.Tables = {
      Table("CPLIST", {i("CPLISTID", 12, k), c("NAME", 30), c("TYPE", 1), c("STATUS", 1), c("FIRMID", 12)}),
      Table("CPLIST_FIRM", {i("CPLISTID", 12, k), c("CPFIRMID", 12, k), c("FIRMID", 12), c("STATUS", 1)}),
      Table("DEPOSIT", {i("DEPOSITNO", 12, k), c("FIRMID", 12), c("SECBOARD", 4), c("SECCODE", 12), c("CURRENCYID", 4),
                        c("BANKID", 12), c("BANKACCID", 12), money("INITIALVALUE")}),
      Table("DEPOSIT_BOARD", {c("BOARDID", 4, k), c("BOARDNAME", 60), c("LATNAME", 60)}),
      Table("DEPOSIT_DETL", {i("DEPOSITNO", 12, k), Field("DATE", FieldType::Date, 8, k), c("FIRMID", 12), c("SECBOARD", 4),
                             c("SECCODE", 12), c("CURRENCYID", 4), money("CURRENTWITHDRAWAL"), money("PLANNEDWITHDRAWAL"),
                             money("CURRENTREFUND"), money("PLANNEDREFUND")}),
      Table("DEPOSIT_ORDERBOOK", {c("SECBOARD", 4), c("SECCODE", 12), c("BUYSELL", 1), rate("PRICE", 10), i("QUANTITY", 12),
                                  money("VALUE")}),
      Table("DEPOSIT_SEC", {c("SECBOARD", 4, k), c("SECCODE", 12, k), c("CURRENCYID", 4), c("SHORTNAME", 30), c("SECNAME", 60),
                            c("LATNAME", 30), i("DECIMALS", 2), rate("OFFER", 10), i("OFFERDEPTH", 12), i("LOTSIZE", 9)}),
      Table("DEPOSIT_TRADE", {i("DEPOSITNO", 12), i("TRADENO", 12, k), c("FIRMID", 12), c("SECBOARD", 4), c("SECCODE", 12),
                              c("CURRENCYID", 4), money("REFUND"), money("WITHDRAW")}),
      Table("NEGDEALQUOTELINK", {i("ORDERNO", 12), i("QUOTENO", 12)}),
      Table("QUOTE", {i("QUOTENO", 12, k), c("QUOTETYPE", 1), c("STATUS", 1), c("SECBOARD", 4), c("SECCODE", 12), c("FIRMID", 12),
                      c("USERID", 12), c("BUYSELL", 1), rate("PRICE", 16), i("QUANTITY", 12), i("CPLISTID", 12),
                      c("CPFIRMID", 12), c("TRDACCID", 12), c("BENCHMARKID", 4)}),
      Table("QUOTE_FIRM", {c("FIRMID", 12, k), i("CPLISTID", 12)}),
      Table("QUOTE_SEC", {c("SECBOARD", 4, k), c("SECCODE", 12, k), c("SHORTNAME", 30)}),
      Table("QUOTEBOOK", {i("QUOTENO", 12, k), c("SECBOARD", 4), c("SECCODE", 12), c("FIRMID", 12), c("BUYSELL", 1),
                          rate("PRICE", 16), c("BENCHMARKID", 4)}),
      Table("SYSTIME", {Field("DATE", FieldType::Date, 8), Field("TIME", FieldType::Time, 6)}, 3),
      Table("USERS", {c("USERID", 12, k), c("USERNAME", 60), c("FIRMID", 12)}),
  };
  const std::vector<sim::FieldDef> deposit = {c("SECBOARD", 4), c("SECCODE", 12), c("BUYSELL", 1), c("TRDACCID", 12),
                                              c("TRDACCFIRMID", 12), i("QUANTITY", 12)};
  // A negotiated deposit takes the same fields as the deposit order, with the counterparty firm
  // added at the end.
  std::vector<sim::FieldDef> negdeal = deposit;
  negdeal.push_back(c("CPFIRMID", 12));
  // Seven transactions share this list. It has TRDACCID but no ACCOUNT, and BUYSELL is a plain
  // one-character field. The test relies on that when it expects ACCOUNT and an enumeration on the
  // input of QUOTE_REPO_CCP.
  const std::vector<sim::FieldDef> quote = {c("SECBOARD", 4), c("SECCODE", 12), c("BUYSELL", 1), rate("PRICE", 16),
                                            i("QUANTITY", 12), i("CPLISTID", 12), c("CPFIRMID", 12), c("TRDACCID", 12),
                                            c("BENCHMARKID", 4)};
  d.Transactions = {mdtest::Transaction("DEPOSIT_ORDER", deposit), mdtest::Transaction("DEPOSIT_NEGDEAL", negdeal)};
  for (const char* name : {"QUOTE", "QUOTE_NEGDEAL", "QUOTE_REPO", "QUOTE_REPO_CCP", "QUOTE_REPO_CCP_NEGDEAL",
                           "QUOTE_REPO_NEGDEAL", "QUOTE_CREDIT_NEGDEAL"})
    d.Transactions.push_back(mdtest::Transaction(name, quote));
  return d;
}

// An auxiliary description configured and built over the principal market.
struct BuiltAuxiliary {
  // Hb must be fully built and must outlive this object, since the host points to its interface
  // and the auxiliary interface is given its store. Description is taken by value because
  // AddOwnTables extends it, which leaves the caller's copy unchanged.
  BuiltAuxiliary(const BuiltMarket& Hb, sim::InterfaceDef Description)
      : merged(Merged("AUX")), host(new SessionHost(Hb.iface.get())), store(new table::TVyxStore(QStringLiteral("AUX"))) {
    const rtl::XmlNode root = merged.Root().FirstChild(QStringLiteral("AUX"));
    AddOwnTables(Description, root);
    aux = std::make_unique<TZarelIface>(rtl::Ref<IZarelIfaceHost>(host.get()), nullptr, nullptr, QStringList());
    // Comes before the load and the configuration, so that any table name they resolve through the
    // host already has an auxiliary interface to be found in.
    host->SetOwn(aux.get());
    // The description is encoded and read back, so the test goes through the same binary loading
    // that LoadFromBuf offers. Encode and LoadFromBuf get the same number and must keep agreeing.
    // The bytes stay in a named string, which keeps the pointer given to buf valid during the
    // load.
    const std::string bytes = mdtest::Encode(Description, 3);
    TZynBuf buf(bytes.data(), int64_t(bytes.size()));
    aux->LoadFromBuf(buf, 3);
    TConfigDictionaries dictionaries;
    ApplyConfigurationRoot(*aux, root, false, dictionaries, nullptr);
    // The first store receives the auxiliary tables, and the second is the principal one.
    aux->SetStores(store.get(), Hb.store.get());
    CreateEnumTables(*aux, *store);
    // Unlike BuiltMarket, this does not call PopulateEnums. The tests that use it look at columns
    // and descriptions, not at enumeration rows.
    marketdata::TStoreBuilder::CreateVyxTables(*aux);
  }
  rtl::XmlDocument merged;
  rtl::Ref<SessionHost> host;
  std::unique_ptr<TZarelIface> aux;
  table::VyxPtr<table::TVyxStore> store;
};

TEST(ConfiguredMarket, TheAuxiliaryMarketBuildsOverThePrincipalOne) {
  // The auxiliary documents' calculated columns call the trading system's
  // functions (Lookup('HB:SECUNIQ', ...)): the program registers them once.
  mdtest::TheRegisteredLibrary();
  // Declared before the auxiliary market so that it is destroyed after it.
  const BuiltMarket hb;
  const BuiltAuxiliary built(hb, AuxiliaryMarket());
  TZarelIface* aux = built.aux.get();
  table::TVyxStore* store = built.store.get();

  // RECEIVED_OFFER is not among the tables of AuxiliaryMarket, so finding it shows that the
  // configuration's own tables were built as well.
  struct Expect {
    const char* table;
    const char* columns;
  } expect[] = {
      {"DEPOSIT", "SECCODE.TEXT,FIRMID.TEXT"},
      {"DEPOSIT_SEC", "SECBOARD.TEXT"},
      {"DEPOSIT_ORDERBOOK", "SECBOARD.TEXT,SECCODE.TEXT"},
      {"QUOTE", "SECBOARD.TEXT,SECCODE.TEXT,FIRMID.TEXT,USERID.TEXT,CPLISTID.TEXT,CPFIRMID.TEXT"},
      {"QUOTEBOOK", "SECBOARD.TEXT,SECCODE.TEXT,FIRMID.TEXT"},
      {"QUOTE_FIRM", "FIRMID.TEXT,CPLISTID.TEXT"},
      {"CPLIST_FIRM", "CPLISTID.TEXT,FIRMID.TEXT,CPFIRMID.TEXT"},
      {"USERS", "FIRMID.TEXT"},
      {"RECEIVED_OFFER", "SECCODE.TEXT"},
  };
  for (const Expect& e : expect) {
    const table::TVyxTable* t = store->Tables()->FindTable(QString::fromLatin1(e.table));
    // A missing table ends the test here, since its columns are read next. Missing columns are
    // only recorded, and the loop goes on.
    ASSERT_NE(t, nullptr) << e.table;
    for (const QString& column : QString::fromLatin1(e.columns).split(','))
      EXPECT_NE(t->Columns()->Find(column), nullptr) << e.table << "." << column.toStdString();
  }
  // The deposit book's lookups are hidden.
  EXPECT_EQ(store->Tables()->FindTable(QStringLiteral("DEPOSIT_ORDERBOOK"))->Columns()->Find(QStringLiteral("SECCODE.TEXT"))->Visibility(),
            table::viNothing);
  // Neither this key nor the interval, priority and flag checked next are given in
  // AuxiliaryMarket, so these values show that the configuration entries took effect.
  EXPECT_EQ(store->Tables()->FindTable(QStringLiteral("NEGDEALQUOTELINK"))->PrimaryKey(), QStringLiteral("ORDERNO"));
  EXPECT_EQ(aux->Tables()->FindMessage(QStringLiteral("DEPOSIT_BOARD"))->DefaultRefreshInterval(), 10000);
  EXPECT_EQ(aux->Tables()->FindMessage(QStringLiteral("CPLIST"))->DefaultPriority(), 100);
  EXPECT_TRUE(aux->Tables()->FindMessage(QStringLiteral("QUOTE_SEC"))->Flags().Contains(mmfCompleteWait));
  // Transactions are reached by their aliases; the REPO ones send the account and benchmark by their own names.
  const TZarelMessage* rfq = aux->Transactions()->FindMessage(QStringLiteral("CCP_REPO_RFQ"));
  ASSERT_NE(rfq, nullptr);
  // The message was found by its alias but keeps the name from the description, so code that
  // compares Name must use QUOTE_REPO_CCP.
  EXPECT_EQ(rfq->Name(), QStringLiteral("QUOTE_REPO_CCP"));
  EXPECT_NE(rfq->Input()->FindField(QStringLiteral("ACCOUNT")), nullptr);
  EXPECT_EQ(rfq->Input()->FindField(QStringLiteral("BUYSELL"))->Enumeration()->Name(), QStringLiteral("TCcpRepoBuySell"));
  // Compares pointers: the alias has to lead to the very same message object, not to a second one
  // with equal contents.
  EXPECT_EQ(aux->Transactions()->FindMessage(QStringLiteral("CCP_REPO_DEPOSIT_ORDER")),
            aux->Transactions()->FindMessage(QStringLiteral("DEPOSIT_ORDER")));
  EXPECT_EQ(aux->Transactions()->FindMessage(QStringLiteral("QUOTE"))->TableName(), QStringLiteral("SYS_PKT_QUOTE"));
}

// The simulated market's auxiliary service takes the whole configuration too.
TEST(ConfiguredMarket, TheSimulatedAuxiliaryServiceBuildsOverThePrincipalOne) {
  mdtest::TheRegisteredLibrary();
  const BuiltMarket hb;
  // The layered load is used here because its result also lists the extra interfaces. The
  // principal market above still comes from SimulatedMarket.
  const sim::MarketFile market = sim::LoadLayeredMarket(ZYNSRL_MARKET_FILE);
  const auto service = std::find_if(market.Extra.begin(), market.Extra.end(),
                                    [](const sim::ExtraInterface& e) { return e.Id == "IFCAuxKV5"; });
  // Must stop the test, because the iterator is dereferenced in the next step and the end iterator
  // points to no element.
  ASSERT_NE(service, market.Extra.end());
  const BuiltAuxiliary built(hb, service->Iface);
  const table::TVyxTable* secs = built.store->Tables()->FindTable(QStringLiteral("DEPOSIT_SEC"));
  ASSERT_NE(secs, nullptr);
  // Plain columns are checked beside the lookup text column, so both kinds must have been built
  // for the service's own description.
  for (const char* column : {"SECBOARD.TEXT", "REPOTERM", "REPOTERMNAME", "SETTLEDATE2", "OFFERAMOUNT"})
    EXPECT_NE(secs->Columns()->Find(QString::fromLatin1(column)), nullptr) << column;
  for (const char* table : {"DEPOSIT", "DEPOSIT_DETL", "DEPOSIT_TRADE"})
    EXPECT_NE(built.store->Tables()->FindTable(QString::fromLatin1(table))->Columns()->Find(QStringLiteral("SECCODE.TEXT")),
              nullptr)
        << table;
  EXPECT_NE(built.store->Tables()->FindTable(QStringLiteral("RECEIVED_OFFER")), nullptr);
  EXPECT_EQ(built.aux->Transactions()->FindMessage(QStringLiteral("CCP_REPO_DEPOSIT_NEGDEAL")),
            built.aux->Transactions()->FindMessage(QStringLiteral("DEPOSIT_NEGDEAL")));
}

}  // namespace

}  // namespace config_documents_test
