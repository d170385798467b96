// Change, ValueOf and market-identifier columns, the request-identifier
// column, renderers found by name, and the creation order of tables that
// look each other up.
#include <gtest/gtest.h>

#include "marketdata/store/calculated_columns.h"
#include "marketdata/description/cell_renderers.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/lookups.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "marketdata/render/renderers.h"
#include "marketdata/store/store_builder.h"
#include "rtl/exceptions.h"
#include "rtl/xml_document.h"
#include "support/description_builder.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace calculated_columns_test {

using namespace marketdata;
using sim::FieldType;
using table::TVyxColumn;

namespace {

// Pairs the described message TRADES with a table whose columns are added by hand, so that single
// steps of the store builder can be called without the full table creation. Names that exist on
// one side only let the tests tell field lookups from column lookups.
struct Fixture {
  std::unique_ptr<TZarelIface> iface;
  table::VyxPtr<table::TVyxStore> store;
  TZarelMessage* trades = nullptr;
  table::TVyxTable* table = nullptr;

  Fixture() {
    static int stores = 0;
    sim::InterfaceDef d;
    d.Name = "EQ";
    d.Tables.push_back(mdtest::Table("TRADES", {mdtest::Field("SECBOARD", FieldType::Char, 4),
                                                mdtest::Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode),
                                                mdtest::Field("PRICE", FieldType::Fixed, 9, 0, 2),
                                                mdtest::Field("QUANTITY", FieldType::Integer, 10),
                                                mdtest::Field("QTY", FieldType::Integer, 10)}));
    iface = mdtest::Load(d, 3);
    store.reset(new table::TVyxStore(QStringLiteral("CalcColumns%1").arg(++stores)));
    trades = iface->Tables()->GetMessage(0);
    table = store->Tables()->Add(QStringLiteral("TRADES"));
    // Binds the description to its table; steps that receive only the message reach the columns
    // through this link.
    trades->SetVyxTable(table);
    for (const char* name : {"SECBOARD", "SECCODE"}) table->Columns()->Add(QString::fromLatin1(name), table::dtChar);
    for (const char* name : {"PRICE", "QUANTITY", "QTY", "DELTA"})
      table->Columns()->Add(QString::fromLatin1(name), table::dtCurrency);
    // The registry is global and outlives the fixture, and each fixture registers a new object
    // under the same name. Tests therefore compare with what FindRenderer returns, not with a
    // pointer kept here.
    RegisterRenderer(QStringLiteral("PlusMinus"), rtl::Ref<rtl::IInterface>(new TPlusMinusRenderer));
  }
  // Adds a column on each call and does not look for an existing one, so a test passes a fresh
  // name every time.
  TVyxColumn* Column(const char* Name, table::TVyxDataType Type = table::dtCurrency) {
    return table->Columns()->Add(QString::fromLatin1(Name), Type);
  }
};

// Runs Call and returns the message of the exception of type E it raises. Exceptions of other
// types pass through and fail the test, and a call that succeeds gives "no error", so a missing
// exception shows up as a readable mismatch.
template <class E>
QString ErrorOf(const std::function<void()>& Call, QString* Source = nullptr) {
  try {
    Call();
  } catch (const E& e) {
    // Decided at compile time, so that e.Source() is compiled only for EZynError and the helper
    // also works with exception types lacking that method.
    if constexpr (std::is_same_v<E, EZynError>)
      if (Source) *Source = e.Source();
    return e.Message();
  }
  return QStringLiteral("no error");
}

TEST(CalculatedColumns, ExpressionForms) {
  Fixture f;
  TVyxColumn* change = f.Column("PRICECHANGE");
  // The lower-case word and the blanks inside the brackets are deliberate: the form is recognised
  // regardless of both.
  EXPECT_TRUE(marketdata::TStoreBuilder::CreateVyxExpressions(*f.trades, change, QStringLiteral("change( PRICE )")));
  TZarelField* price = f.trades->Output()->FindField(QStringLiteral("PRICE"));
  // The link is kept on the source field PRICE and points to the column that shows its change, not
  // the other way round.
  EXPECT_EQ(price->ChangeColumn(), change);
  EXPECT_TRUE(change->Attributes().Contains(table::caShowSign));
  EXPECT_EQ(change->Renderer(), FindRenderer(QStringLiteral("PlusMinus")));

  TVyxColumn* first = f.Column("FIRSTCODE", table::dtChar);
  EXPECT_TRUE(marketdata::TStoreBuilder::CreateVyxExpressions(*f.trades, first, QStringLiteral("ValueOf(SECCODE)")));
  // ValueOf fills the same ChangeColumn slot as Change but leaves the column without sign
  // attribute and renderer, since it shows a plain value and no difference.
  EXPECT_EQ(f.trades->Output()->FindField(QStringLiteral("SECCODE"))->ChangeColumn(), first);
  EXPECT_FALSE(first->Attributes().Contains(table::caShowSign));
  EXPECT_EQ(first->Renderer(), nullptr);

  TVyxColumn* market = f.Column("MKT", table::dtChar);
  EXPECT_TRUE(marketdata::TStoreBuilder::CreateVyxExpressions(*f.trades, market, QStringLiteral("marketid")));
  EXPECT_EQ(f.trades->Output()->MarketID(), market);

  // Texts that are no form of ours go to the table library.
  for (const char* text : {"PRICE*2", "Max(PRICE)", "Change PRICE", "Change(PRICE"})
    EXPECT_FALSE(marketdata::TStoreBuilder::CreateVyxExpressions(*f.trades, f.Column(text), QString::fromLatin1(text))) << text;

  QString source;
  // A well-formed expression naming an unknown field is an error, unlike the texts above, which
  // only return false. VOLUME is no field of TRADES, so Change(VOLUME) raises, while the unclosed
  // "Change(PRICE" is merely not recognised.
  TVyxColumn* bad = f.Column("BAD");
  EXPECT_EQ(ErrorOf<EZynError>([&] { marketdata::TStoreBuilder::CreateVyxExpressions(*f.trades, bad, QStringLiteral("Change(VOLUME)")); }, &source),
            QStringLiteral("Invalid expression for TRADES.BAD field: Change(VOLUME)"));
  EXPECT_EQ(source, QStringLiteral("TZarelMessage.CreateVyxExpressions"));
}

TEST(CalculatedColumns, OneInt64RequestIdColumnPerTable) {
  Fixture f;
  // While a table is being built its key is a list in which each name is followed by a comma; the
  // accepted column is appended in the same way.
  QString key = QStringLiteral("TRADENO,");
  // The refused 32-bit column must leave no trace, or the Int64 column added next would be turned
  // away as a second one.
  EXPECT_EQ(ErrorOf<rtl::Exception>([&] { marketdata::TStoreBuilder::SetRequestIDColumn(*f.trades, f.Column("REQ32", table::dtInteger), key); }),
            QStringLiteral("RequestID column in TRADES table should be of type Integer"));
  TVyxColumn* request = f.Column("REQUESTID", table::dtInt64);
  marketdata::TStoreBuilder::SetRequestIDColumn(*f.trades, request, key);
  EXPECT_EQ(f.trades->RequestIdColumn(), request);
  EXPECT_EQ(key, QStringLiteral("TRADENO,REQUESTID,"));
  // The check for an existing column comes before the key is extended, so the key is the same
  // after the refusal.
  EXPECT_EQ(ErrorOf<rtl::Exception>([&] { marketdata::TStoreBuilder::SetRequestIDColumn(*f.trades, f.Column("REQ2", table::dtInt64), key); }),
            QStringLiteral("RequestID column already exists in TRADES table"));
  EXPECT_EQ(key, QStringLiteral("TRADENO,REQUESTID,"));
}

TEST(CalculatedColumns, RenderersByName) {
  Fixture f;
  TVyxColumn* target = f.Column("BALANCE");
  // Blanks around the name and its letter case do not matter. Balance renderers are also entered
  // in the interface's NotAdminRenderers list.
  auto balance = GetRendererByName(f.trades, target, QStringLiteral(" Balance "));
  EXPECT_NE(dynamic_cast<TBalanceRenderer*>(balance.get()), nullptr);
  // Arguments are separated by a semicolon; the first names the field QTY in place of the default.
  auto balanceQty = GetRendererByName(f.trades, target, QStringLiteral("balance(QTY; true)"));
  EXPECT_NE(dynamic_cast<TBalanceRenderer*>(balanceQty.get()), nullptr);
  EXPECT_EQ(f.iface->NotAdminRenderers().size(), 2u);
  target->SetRenderer(balance);
  // Takes the listed renderers off their columns and empties the list. The column had to be given
  // its renderer first, or the null check below would prove nothing.
  marketdata::TStoreBuilder::HideNotAdminRenderers(*f.iface);
  EXPECT_EQ(target->Renderer(), nullptr);
  EXPECT_TRUE(f.iface->NotAdminRenderers().empty());

  EXPECT_THROW(GetRendererByName(f.trades, target, QStringLiteral("Balance(NOSUCH)")), rtl::Exception);
  // DELTA exists as a table column but not as a described field, so this form has to accept a
  // plain column.
  EXPECT_NE(dynamic_cast<TPriceUpDownRenderer*>(
                GetRendererByName(f.trades, target, QStringLiteral("PriceUpDown(DELTA)")).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<TSecCodeRenderer*>(GetRendererByName(f.trades, target, QStringLiteral("seccode")).get()),
            nullptr);
  // A name without a form of its own is looked up in the registry, again regardless of case, and
  // the shared object is returned, not a new one.
  EXPECT_EQ(GetRendererByName(f.trades, target, QStringLiteral("plusminus")), FindRenderer(QStringLiteral("PlusMinus")));

  QString source;
  // SecCode is accepted without arguments only. The message quotes the text exactly as given,
  // which is why the blank before Sparkle survives in the case below.
  EXPECT_EQ(ErrorOf<EZynError>([&] { GetRendererByName(f.trades, target, QStringLiteral("SecCode(X)")); }, &source),
            QStringLiteral("VyxRenderer 'SecCode(X)' not found"));
  EXPECT_EQ(source, QStringLiteral("GetRendererByName"));
  EXPECT_EQ(ErrorOf<EZynError>([&] { GetRendererByName(f.trades, target, QStringLiteral(" Sparkle")); }),
            QStringLiteral("VyxRenderer ' Sparkle' not found"));
}

// Tables in creation order: those without lookups first, then each after the
// tables it looks up; a cycle is refused by name instead of never ending.
TEST(TableOrder, LookupsBeforeTheirUsersAndCyclesRefused) {
  sim::InterfaceDef d;
  d.Name = "EQ";
  for (const char* name : {"A", "B", "C", "D"})
    d.Tables.push_back(mdtest::Table(name, {mdtest::Field("ID", FieldType::Char, 4, sim::kFieldKey)}));
  // Makes Table look up On by adding a Dependency element to its lookups, so On has to be created
  // first.
  auto dependOn = [](TZarelIface& Iface, const char* Table, const char* On) {
    rtl::XmlDocument doc;
    doc.LoadFromText(QStringLiteral("<Dependency Name=\"%1\" LookupTable=\"%1\"/>").arg(QString::fromLatin1(On)));
    TZarelMessage* message = Iface.Tables()->FindMessage(QString::fromLatin1(Table));
    message->Lookups()->Add(doc.DocumentElement(), rtl::XmlNode(), true);
  };
  auto names = [](const std::vector<TZarelMessage*>& Order) {
    QStringList result;
    for (const TZarelMessage* m : Order) result << m->Name();
    return result.join(QLatin1Char(' '));
  };

  auto iface = mdtest::Load(d, 3);
  dependOn(*iface, "A", "C");
  dependOn(*iface, "C", "D");
  dependOn(*iface, "B", "A");
  // B needs A, A needs C and C needs D, so only one order is possible: D, C, A, B. It differs from
  // the order of description, which shows that the tables were really sorted.
  EXPECT_EQ(names(iface->OrderTablesByLookups()), QStringLiteral("D C A B"));

  auto cyclic = mdtest::Load(d, 3);
  dependOn(*cyclic, "A", "B");
  dependOn(*cyclic, "B", "A");
  // A table that looks itself up counts as a cycle too. D has no lookups and can be placed, so the
  // message leaves it out and names just A, B and C.
  dependOn(*cyclic, "C", "C");
  QString source;
  EXPECT_EQ(ErrorOf<EZynError>([&] { cyclic->OrderTablesByLookups(); }, &source),
            QStringLiteral("Tables A, B, C look each other up and cannot be created"));
  EXPECT_EQ(source, QStringLiteral("TZarelIface.OrderTablesByLookups"));
}

}  // namespace

}  // namespace calculated_columns_test
