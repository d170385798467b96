// What a configuration element sets on a table or transaction description,
// its refusals, and the Requires of its Add elements.
#include <gtest/gtest.h>

#include "foundation/text/translator.h"
#include "marketdata/config/config_attributes.h"
#include "marketdata/description/config_conditions.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/exceptions.h"
#include "rtl/xml_document.h"
#include "support/description_builder.h"

namespace message_config_test {

using namespace marketdata;
using sim::FieldType;

namespace {

// Two tables and one transaction, read with GetMessage(0) and GetMessage(1), so the order of the
// push_back calls is part of the fixture. The transaction ORDER has a PRICE field of its own,
// apart from the one in ORDERS.
std::unique_ptr<TZarelIface> Market() {
  sim::InterfaceDef d;
  d.Name = "EQ";
  d.Tables.push_back(mdtest::Table("ORDERS", {mdtest::Field("ORDERNO", FieldType::Integer, 10, sim::kFieldKey),
                                              mdtest::Field("PRICE", FieldType::Fixed, 9, 0, 2)}));
  d.Tables.push_back(mdtest::Table("TRADES", {mdtest::Field("TRADENO", FieldType::Integer, 10, sim::kFieldKey)}));
  d.Transactions.push_back(mdtest::Transaction("ORDER", {mdtest::Field("PRICE", FieldType::Fixed, 9, 0, 2)}));
  return mdtest::Load(d, 3);
}

// The document is returned by value. Where DocumentElement() is called on the temporary, the
// document lives until the end of that full expression, so it outlasts the Configure call.
rtl::XmlDocument Element(const char* Xml) {
  rtl::XmlDocument doc;
  doc.LoadFromText(QString::fromUtf8(Xml));
  return doc;
}

TEST(MessageConfigure, TableAttributesAndTheirDefaults) {
  auto iface = Market();
  TZarelMessage* orders = iface->Tables()->GetMessage(0);
  // The key is registered without the dollar sign that the Caption attribute puts in front of it.
  foundation::Translator().Replace(QStringLiteral("config.xml"), QStringLiteral("OrdersOfTheDay"),
                                   QStringLiteral("Orders of the day"));
  // The attributes mix "True", "true" and "TRUE" on purpose, because the case of a truth value
  // must not matter. In OptionalFields the quotes keep the blank inside one item, so the list has
  // two entries, A and "B C".
  orders->Configure(Element(R"(<Table Name="ORDERS" RefreshTime="5000" Priority="7" OptionalFields='A, "B C"'
      InfoRequest="True" ClearOnUpdate="true" Complete="TRUE" CompleteLoad="True" CompleteWait="true"
      SecSensitive="True" StaticData="True" VirtualKeys="False" Visible="false" Storable="Local" SystemIndex="1"
      IfaceName="ORDERS2" Caption="$OrdersOfTheDay" Alias="ORD"/>)").DocumentElement());
  EXPECT_EQ(orders->DefaultRefreshInterval(), 5000);
  EXPECT_EQ(orders->DefaultPriority(), 7);
  EXPECT_EQ(orders->OptionalFields(), QStringList({QStringLiteral("A"), QStringLiteral("B C")}));
  for (TZarelMessageFlag f : {mmfInfoRequest, mmfClearOnUpdate, mmfCompleteOpen, mmfCompleteLoad, mmfCompleteWait,
                              mmfSecSensitive, mmfStaticData})
    EXPECT_TRUE(orders->Flags().Contains(f)) << int(f);
  EXPECT_FALSE(orders->VirtualKeys());
  EXPECT_TRUE(orders->Hidden());
  EXPECT_EQ(orders->Storable(), sttLocal);
  EXPECT_EQ(orders->SystemIndex(), 1);
  // Taking system index 1 leaves the interface with two systems, 0 and 1. On a fresh market 1 is
  // also the highest index accepted, as the range in RefusesBadValues shows.
  EXPECT_EQ(iface->SystemCount(), 2);
  EXPECT_EQ(orders->IfaceName(), QStringLiteral("ORDERS2"));
  EXPECT_EQ(orders->Caption(), QStringLiteral("Orders of the day"));
  // The alias was written "ORD", so this lookup covers both the alias and the folding of case.
  EXPECT_EQ(iface->Tables()->FindMessage(QStringLiteral("ord")), orders);

  // An element without attributes: the defaults, the flags as they are
  // (static data is never taken away), the alias gone.
  orders->Configure(Element(R"(<Table Name="ORDERS" Caption="$NoSuchKey" InfoRequest="maybe"/>)").DocumentElement());
  // Interval and priority do not keep their earlier 5000 and 7: a missing attribute puts them back
  // to 0 and 1.
  EXPECT_EQ(orders->DefaultRefreshInterval(), 0);
  EXPECT_EQ(orders->DefaultPriority(), 1);
  EXPECT_TRUE(orders->OptionalFields().isEmpty());
  // "maybe" is no truth value, so the flag set by the first element stays.
  EXPECT_TRUE(orders->Flags().Contains(mmfInfoRequest));
  EXPECT_TRUE(orders->Flags().Contains(mmfStaticData));
  EXPECT_TRUE(orders->VirtualKeys());
  EXPECT_FALSE(orders->Hidden());
  // Storable and the system index behave unlike the interval: without their attribute they keep
  // the last configured value.
  EXPECT_EQ(orders->Storable(), sttLocal);
  EXPECT_EQ(orders->SystemIndex(), 1);
  // A caption key with no translation leaves the earlier caption in place instead of showing the
  // key.
  EXPECT_EQ(orders->Caption(), QStringLiteral("Orders of the day"));
  EXPECT_TRUE(orders->Alias().isEmpty());
  // An explicit false does clear a flag, whereas a missing attribute does not. The element has no
  // Name, which Configure accepts.
  orders->Configure(Element(R"(<Table Updateable="False" Complete="false"/>)").DocumentElement());
  EXPECT_FALSE(orders->Flags().Contains(mmfUpdateable));
  EXPECT_FALSE(orders->Flags().Contains(mmfCompleteOpen));
  // No element changes nothing.
  orders->Configure(rtl::XmlNode());
  EXPECT_EQ(orders->Storable(), sttLocal);
}

TEST(MessageConfigure, TransactionsAffectTablesTheInterfaceDescribes) {
  auto iface = Market();
  TZarelMessage* order = iface->Transactions()->GetMessage(0);
  order->Configure(Element(R"(<Transaction Name="ORDER" TableName="ORDERPACKET" Type="singlereply"
      AffectedTables="trades, NOSUCH, ORDERS, TRADES"/>)").DocumentElement());
  EXPECT_EQ(order->TableName(), QStringLiteral("ORDERPACKET"));
  EXPECT_EQ(order->TransactionType(), mtrSingleReply);
  EXPECT_TRUE(order->AffectsTables());
  // The list is rebuilt from the tables found: "trades" takes the described spelling, NOSUCH is
  // dropped, and the second TRADES adds nothing. What remains keeps the order of first mention.
  EXPECT_EQ(order->AffectedTables(), QStringLiteral("TRADES, ORDERS"));
  EXPECT_TRUE(order->AffectsTable(iface->Tables()->GetMessage(0)));
  order->Configure(Element(R"(<Transaction Name="ORDER"/>)").DocumentElement());
  // Without the attribute the affected tables are emptied, while the transaction type below keeps
  // its configured value.
  EXPECT_FALSE(order->AffectsTables());
  EXPECT_EQ(order->AffectedTables(), QString());
  EXPECT_EQ(order->TransactionType(), mtrSingleReply);
  // A table has no affected tables.
  EXPECT_FALSE(iface->Tables()->GetMessage(0)->AffectsTables());

  // Loads that fail are counted until one succeeds.
  TZarelMessage* trades = iface->Tables()->GetMessage(1);
  EXPECT_FALSE(trades->FailedToLoad());
  trades->LoadFailed();
  trades->LoadFailed();
  EXPECT_TRUE(trades->FailedToLoad());
  // One success wipes out both failures. A counter that merely went down by one would still report
  // a failed load here.
  trades->LoadSuccess();
  EXPECT_FALSE(trades->FailedToLoad());
}

TEST(MessageConfigure, RefusesBadValues) {
  struct Case {
    bool table;
    const char* xml;
    const char* message;  // nullptr: nothing raised
  } cases[] = {
      {false, R"(<Transaction Type="Bulk"/>)", R"(Invalid transaction type "Bulk" specified for ORDER transaction)"},
      {true, R"(<Table SystemIndex="2"/>)", "Invalid HB system index specified for ORDERS table: 2. Valid range is 0..1"},
      {true, R"(<Table SystemIndex="-1"/>)", "Invalid HB system index specified for ORDERS table: -1. Valid range is 0..1"},
      {true, R"(<Table Storable="disk"/>)", R"(Invalid value "disk" specified for ORDERS.Storable attribute)"},
      {true, R"(<Table Priority="high"/>)", "'high' is not a valid integer value"},
      {true, R"(<Table Rename="True"/>)", R"(Rename requires "Alias" attribute for EQ.ORDERS)"},
      {true, R"(<Table Rename="True" Alias="trades"/>)", "Cannot rename object EQ.ORDERS to trades: duplicate name"},
      {true, R"(<Table Rename="True" Alias="TRADES" Use="Optional"/>)", nullptr},
  };
  // Each case gets a market of its own, since Configure changes the description and an earlier
  // case could otherwise decide a later one.
  for (const Case& c : cases) {
    auto iface = Market();
    TZarelMessage* m = c.table ? iface->Tables()->GetMessage(0) : iface->Transactions()->GetMessage(0);
    QString raised;
    try {
      m->Configure(Element(c.xml).DocumentElement());
    } catch (const rtl::Exception& e) {
      raised = e.Message();
    }
    // A null message in the case means that raised must still be empty, so accepted elements go
    // through the same comparison as refused ones.
    EXPECT_EQ(raised, c.message ? QString::fromUtf8(c.message) : QString()) << c.xml;
    // The name and the alias stay untouched for accepted cases too. With Use="Optional" the rename
    // to the taken name TRADES is skipped silently, and the alias is not kept either.
    EXPECT_EQ(m->Name(), c.table ? QStringLiteral("ORDERS") : QStringLiteral("ORDER")) << c.xml;
    EXPECT_TRUE(m->Alias().isEmpty()) << c.xml;
  }
}

TEST(MessageConfigure, RenameKeepsTheNameTheTradingSystemKnows) {
  auto iface = Market();
  TZarelMessage* orders = iface->Tables()->GetMessage(0);
  // Renaming uses the alias up: it becomes the name and the alias is emptied, while IfaceName
  // keeps ORDERS. The old name no longer finds the table in the list.
  orders->Configure(Element(R"(<Table Rename="true" Alias="MYORDERS"/>)").DocumentElement());
  EXPECT_EQ(orders->Name(), QStringLiteral("MYORDERS"));
  EXPECT_TRUE(orders->Alias().isEmpty());
  EXPECT_EQ(orders->IfaceName(), QStringLiteral("ORDERS"));
  EXPECT_EQ(iface->Tables()->FindMessage(QStringLiteral("orders")), nullptr);
}

TEST(AddedFields, RequirementsFollowTablesFieldsAndOtherAddElements) {
  auto iface = Market();
  TZarelMessage* orders = iface->Tables()->GetMessage(0);
  TZarelMessage* trades = iface->Tables()->GetMessage(1);
  {
    // The elements outlive the document they came from.
    rtl::XmlDocument doc = Element(R"(<Table Name="ORDERS">
        <Add Name="VALUE" Requires="PRICE"/>
        <Add Name="PLAIN"/>
        <Add Name="ONTRADES" Requires="TRADES."/>
        <Add Name="NOTABLE" Requires="NOSUCH."/>
        <Add Name="NOFIELD" Requires="TRADES.PRICE"/>
        <Add Name="CHAINED" Requires="orders.value, TRADES.TRADENO"/>
        <Add Name="BROKEN" Requires="VALUE,NOFIELD"/>
        <Add Name="LOOP1" Requires="LOOP2"/>
        <Add Name="LOOP2" Requires="ORDERS.LOOP1"/>
        <Add Name="SELF" Requires="SELF"/>
        <Add Name="value" Requires="NOSUCH."/>
      </Table>)");
    orders->Configure(doc.DocumentElement());
  }
  // The count includes both VALUE and "value": a repeated name is stored, not merged or refused.
  EXPECT_EQ(orders->AddedFields().size(), 11);
  struct Case {
    const char* name;
    bool met;
  } cases[] = {{"value", true},     {"PLAIN", true},    {"ONTRADES", true}, {"NOTABLE", false},
               {"NOFIELD", false},  {"CHAINED", true},  {"BROKEN", false},  {"LOOP1", false},
               {"LOOP2", false},    {"SELF", false},    {"MISSING", false}};
  // "value" is met because the first element of that name, ignoring case, decides, and it needs
  // only PRICE. CHAINED follows ORDERS.VALUE to PRICE and also finds TRADES.TRADENO. BROKEN fails
  // because one unmet item is enough. LOOP1, LOOP2 and SELF come back to themselves, which must
  // end as unmet and not as endless recursion.
  for (const Case& c : cases) EXPECT_EQ(orders->RequireAddedField(QString::fromLatin1(c.name)), c.met) << c.name;
  // Another table's requirement may name an Add element of ORDERS.
  trades->Configure(Element(R"(<Table><Add Name="X" Requires="ORDERS.CHAINED"/></Table>)").DocumentElement());
  EXPECT_TRUE(trades->RequireAddedField(QStringLiteral("X")));
  // A null element counts as unmet, the same answer that the unknown name MISSING gets above.
  EXPECT_FALSE(RequiresMet(trades, rtl::XmlNode()));
  // A later element replaces the Add elements.
  orders->Configure(Element(R"(<Table Name="ORDERS"/>)").DocumentElement());
  EXPECT_TRUE(orders->AddedFields().isEmpty());
  // X was met a moment ago through ORDERS.CHAINED. It fails now because requirements are worked
  // out on each request against the current Add elements, not remembered.
  EXPECT_FALSE(trades->RequireAddedField(QStringLiteral("X")));
}

}  // namespace

}  // namespace message_config_test
