// Applying the configuration's dictionaries, enumeration types and table and
// transaction entries to an interface description.
#include "marketdata/store/config_apply.h"

#include <gtest/gtest.h>

#include "marketdata/config/config_documents.h"
#include "marketdata/config/config_resources.h"
#include "marketdata/description/enum_types.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/exceptions.h"
#include "support/description_builder.h"
#include "vyx_test.h"

namespace config_apply_test {

using namespace marketdata;
using sim::FieldType;

namespace {

// A new interface on each call, so tests may change it freely. It already has the type
// TSecTransferBuySell, which configured types can collide with, and it has no securities table,
// which the main store would need.
std::unique_ptr<TZarelIface> Market() {
  sim::InterfaceDef d;
  d.Name = "EQ";
  sim::EnumDef buySell;
  buySell.Name = "TSecTransferBuySell";
  buySell.Consts.push_back({"B", "Buy", ""});
  d.Enums.push_back(buySell);
  d.Tables.push_back(mdtest::Table("ORDERS", {mdtest::Field("ORDERNO", FieldType::Integer, 10, sim::kFieldKey)}));
  d.Tables.push_back(mdtest::Table("TRADES", {mdtest::Field("TRADENO", FieldType::Integer, 10, sim::kFieldKey)}));
  d.Transactions.push_back(mdtest::Transaction("ORDER", {mdtest::Field("PRICE", FieldType::Fixed, 9, 0, 2)}));
  return mdtest::Load(d, 3);
}

// Returns the document by value; callers keep it in a variable for as long as they work with its
// elements.
rtl::XmlDocument Doc(const char* Xml) {
  rtl::XmlDocument doc;
  doc.LoadFromText(QString::fromUtf8(Xml));
  return doc;
}

// "Id/Caption/Description/Index" of each constant.
QString Consts(const TZarelEnumType* Type) {
  QStringList out;
  for (int i = 0; i < Type->ConstCount(); ++i) {
    const TZarelEnumConst* c = Type->GetConst(i);
    out << c->Id() + '/' + c->Caption() + '/' + c->Description() + '/' + QString::number(c->Index());
  }
  return out.join(' ');
}

TEST(ConfigEnumTypes, ElementsBecomeIndexedTypesOfTheInterface) {
  // Size falls back to 1 when the attribute is missing. HasCaptions is true only where some
  // constant has a ShortName; a LongName alone, as in the second case, does not set it.
  struct Case {
    const char* xml;
    int size;
    bool hasCaptions;
    // Without the length attributes both are measured from the longest text: "Long A" gives 6 and
    // 6. CaptionLength="20" and DescriptionLength="30" take the place of the measured values.
    int captionLength, descriptionLength;
    const char* consts;
  } cases[] = {
      {R"(<EnumType Name="TNew" Size="2"><Enum Const="A"/><Enum Const="B" Index="3"/></EnumType>)", 2, false, 0, 0,
       "A///0 B///3"},
      {R"(<EnumType Name="TNew"><Enum Const="A" LongName="Long A"/><!-- c --><Enum Const="" Index="9"/></EnumType>)", 1,
       false, 6, 6, "A/Long A/Long A/0 ///9"},
      {R"(<EnumType Name="TNew" CaptionLength="20" DescriptionLength="30">
            <Enum Const="A" ShortName="$NoSuchKey.Short" LongName="Long A"/>
            <Enum Const="B" ShortName="Bee"/></EnumType>)",
       1, true, 20, 30, "A/A/Long A/0 B/Bee/Bee/0"},
  };
  // The expected constants show the fallbacks. A missing Index is 0, not the position, so A and B
  // in the last case both have 0. A lone LongName or ShortName serves as caption and description
  // alike. The unknown key $NoSuchKey.Short gives way to the Id, hence A/A/Long A/0. An empty
  // Const is a valid constant, and XML comments are skipped.
  for (const Case& c : cases) {
    auto iface = Market();
    const rtl::XmlDocument doc = Doc(c.xml);
    CreateConfiguredEnumType(*iface, doc.DocumentElement());
    auto* type = static_cast<TZarelEnumType*>(iface->Types()->Find("TNew"));
    ASSERT_TRUE(type) << c.xml;
    EXPECT_EQ(type->Size(), c.size) << c.xml;
    EXPECT_TRUE(type->Indexed()) << c.xml;
    EXPECT_EQ(type->HasCaptions(), c.hasCaptions) << c.xml;
    EXPECT_EQ(type->MaxCaptionLength(), c.captionLength) << c.xml;
    EXPECT_EQ(type->MaxDescriptionLength(), c.descriptionLength) << c.xml;
    EXPECT_EQ(Consts(type), c.consts) << c.xml;
    // A configured type is marked as used at once; enumeration tables are created for used types
    // only.
    ASSERT_EQ(iface->UsedEnums().size(), 1u);
    EXPECT_EQ(iface->UsedEnums().front(), type);
  }
}

TEST(ConfigEnumTypes, AnExistingTypeIsKeptOnlyWhenTheElementIsOptional) {
  auto iface = Market();
  const int before = iface->Types()->Count();
  // Both the type name and the value of Use are matched regardless of case. The existing type
  // stays as it is and is not even marked as used.
  const rtl::XmlDocument optional = Doc(R"(<EnumType Name="tsectransferbuysell" Use="OPTIONAL"><Enum Const="X"/></EnumType>)");
  CreateConfiguredEnumType(*iface, optional.DocumentElement());
  EXPECT_EQ(iface->Types()->Count(), before);
  EXPECT_TRUE(iface->UsedEnums().empty());

  const rtl::XmlDocument required = Doc(R"(<EnumType Name="TSecTransferBuySell"><Enum Const="X"/></EnumType>)");
  try {
    // There is no separate check for a required type: the error comes from the type list, which
    // refuses a second object of the same name.
    CreateConfiguredEnumType(*iface, required.DocumentElement());
    FAIL() << "no error";
  } catch (const EZynError& e) {
    EXPECT_EQ(e.Source(), "TZarelList.Add");
    EXPECT_TRUE(e.Message().startsWith("Attempt to add duplicate object named 'TSecTransferBuySell'")) << e.Message().toStdString();
  }
  // The type is marked as used only after it has been added, so the refusal leaves the list empty.
  EXPECT_TRUE(iface->UsedEnums().empty());
}

TEST(ConfigEnumTypes, AConstantWithoutConstEndsTheCreation) {
  auto iface = Market();
  const rtl::XmlDocument doc = Doc(R"(<EnumType Name="TNew"><Enum Const="A"/><Enum ShortName="B"/></EnumType>)");
  EXPECT_THROW(CreateConfiguredEnumType(*iface, doc.DocumentElement()), rtl::EXmlError);
  // The first constant was fine, yet no half-filled type remains: TNew joins the list only once
  // all its constants have been read.
  EXPECT_FALSE(iface->Types()->Find("TNew"));
}

TEST(ConfigDictionaries, NamesMapToTheirTextsAndATwiceGivenNameRaises) {
  const rtl::XmlDocument doc = Doc(R"(<HB><Dictionaries><Dictionary Name="Firm" Value="Firm:2003"/>
      <Dictionary Name="MatchRef"/><Dictionary Value="v"/></Dictionaries></HB>)");
  // Missing attributes are not errors here. Without Value the name maps to an empty text, and
  // without Name the value is stored under the empty name.
  const TConfigDictionaries dictionaries = LoadConfigDictionaries(doc.DocumentElement());
  EXPECT_EQ(dictionaries, (TConfigDictionaries{{"Firm", "Firm:2003"}, {"MatchRef", ""}, {"", "v"}}));

  const rtl::XmlDocument twice = Doc(R"(<HB><Dictionaries><Dictionary Name="A" Value="1"/>
      <Dictionary Name="A" Value="2"/></Dictionaries></HB>)");
  EXPECT_THROW(LoadConfigDictionaries(twice.DocumentElement()), rtl::EListError);
}

TEST(ConfigApply, WithoutTheStoresRootNothingChanges) {
  auto iface = Market();
  TConfigDictionaries dictionaries{{"Kept", "1"}};
  int created = 0;
  // A null root ends the call before anything else happens. The main-store flag is true and this
  // market has no securities table, yet no error is raised, and the dictionaries keep their old
  // entry.
  ApplyConfigurationRoot(*iface, rtl::XmlNode(), true, dictionaries, [&](const rtl::XmlNode&) { ++created; });
  EXPECT_EQ(dictionaries, (TConfigDictionaries{{"Kept", "1"}}));
  EXPECT_EQ(created, 0);
}

TEST(ConfigApply, EntriesGoToTheDescriptionOfExactlyTheirName) {
  auto iface = Market();
  // Names must match exactly and the first match wins. The entry "orders" with 100 is passed over
  // because of its case, 200 is taken, the later 300 is ignored, and NOSUCH, which has no
  // description, is skipped without an error.
  const rtl::XmlDocument doc = Doc(R"(<HB><ModifyTables>
      <Table Name="orders" RefreshTime="100"/><Table Name="ORDERS" RefreshTime="200"/>
      <Table Name="ORDERS" RefreshTime="300"/><Table Name="NOSUCH" RefreshTime="400"/></ModifyTables>
      <ModifyTransactions><Transaction Name="ORDER" TableName="ORDERPACKET"/></ModifyTransactions></HB>)");
  TConfigDictionaries dictionaries{{"Old", "1"}};
  ApplyConfigurationRoot(*iface, doc.DocumentElement(), false, dictionaries, nullptr);
  // With a root present the dictionaries are replaced, not merged. This document defines none, so
  // the old entry disappears.
  EXPECT_TRUE(dictionaries.isEmpty());
  EXPECT_EQ(iface->Tables()->FindMessage("ORDERS")->DefaultRefreshInterval(), 200);
  EXPECT_EQ(iface->Tables()->FindMessage("TRADES")->DefaultRefreshInterval(), 0);
  EXPECT_EQ(iface->Transactions()->FindMessage("ORDER")->TableName(), "ORDERPACKET");
}

TEST(ConfigApply, TheMainStoreNeedsSecuritiesBoardsAndUniqueSecurities) {
  auto iface = Market();
  const rtl::XmlDocument doc = Doc("<HB/>");
  TConfigDictionaries dictionaries;
  try {
    // The only difference from the calls that pass is the main-store flag, which makes the
    // required tables mandatory.
    ApplyConfigurationRoot(*iface, doc.DocumentElement(), true, dictionaries, nullptr);
    FAIL() << "no error";
  } catch (const EZynError& e) {
    EXPECT_EQ(e.Message(), "Securities table not found");
    EXPECT_EQ(e.Source(), "TZarelIface.CreateVyxStore");
  }
}

TEST(ConfigApply, TheCompiledInDocumentsAddTheirTypesAndOfferTheirTablesInOrder) {
  RegisterBaseConfiguration();
  RegisterEditionConfiguration();
  THBConfigurationRegistry registry;
  // Registered out of their numeric order, so that the table order checked below cannot simply
  // come from the order of these calls.
  for (const char* name : {"HBConfiguration10", "HBConfiguration00", "HBConfiguration05"})
    registry.Register(kConfigResourceFolder, name);
  const rtl::XmlDocument merged = registry.Load(kHBConfigurationPrefix, "HB", "Name");
  auto iface = Market();
  TConfigDictionaries dictionaries;
  QStringList created;
  // The callback receives each table element to be created; collecting the names checks which
  // tables are offered, and in what order, without a store.
  ApplyConfigurationRoot(*iface, merged.Root().FirstChild("HB"), false, dictionaries,
                         [&](const rtl::XmlNode& Table) { created << Table.Attribute("Name"); });
  // This and the other counts in the test follow the content of the compiled-in documents and have
  // to be updated whenever an entry is added or removed there.
  EXPECT_EQ(dictionaries.size(), 13);
  EXPECT_EQ(dictionaries.value("ClientCode"), "ClientCode:100003");
  // TSecTransferBuySell is the trading system's own here.
  EXPECT_EQ(iface->UsedEnums().size(), 16u);
  auto* userType = static_cast<TZarelEnumType*>(iface->Types()->Find("TUserType"));
  ASSERT_TRUE(userType);
  // A type may have no constants at all. Its size of 12 and caption length of 64 cannot be
  // measured from texts then, so they have to come from the element's attributes.
  EXPECT_EQ(userType->ConstCount(), 0);
  EXPECT_EQ(userType->Size(), 12);
  EXPECT_TRUE(userType->Indexed());
  EXPECT_EQ(userType->MaxCaptionLength(), 64);
  auto* firmType = static_cast<TZarelEnumType*>(iface->Types()->Find("TFirmType"));
  ASSERT_TRUE(firmType);
  EXPECT_EQ(firmType->ConstCount(), 7);
  EXPECT_EQ(created.size(), 23);
  EXPECT_EQ(created.first(), "SYS_WOBKSOURCES");
  // Looks at the 17th and 18th names as well, so that a change of order in the middle is noticed
  // and not just one at the ends.
  EXPECT_EQ(created.mid(16, 2), (QStringList{"SYS_SECHIST", "SYS_BROKERREFS"}));
  EXPECT_EQ(created.last(), "SYS_CCP_DEPOSIT_LIMITS");
}

}  // namespace

namespace {

TEST(ConfigApply, TheCompiledInEntriesConfigureTheDescriptionsTheyName) {
  RegisterBaseConfiguration();
  RegisterEditionConfiguration();
  THBConfigurationRegistry registry;
  for (const char* name : {"HBConfiguration00", "HBConfiguration05", "HBConfiguration10"})
    registry.Register(kConfigResourceFolder, name);
  const rtl::XmlDocument merged = registry.Load(kHBConfigurationPrefix, "HB", "Name");

  sim::InterfaceDef d;
  d.Name = "EQ";
  // Only tables that the compiled-in entries configure, or that such an entry refers to, are
  // described; entries for other names find no description and are skipped.
  for (const char* name : {"YIELD", "RISK_FIRMS", "FIRMS"})
    d.Tables.push_back(mdtest::Table(name, {mdtest::Field("FIRMID", FieldType::Char, 12, sim::kFieldKey)}));
  auto iface = mdtest::Load(d, 3);
  TConfigDictionaries dictionaries;
  // The callback may be null even though these documents offer tables to create; the entries are
  // still applied to the descriptions.
  ApplyConfigurationRoot(*iface, merged.Root().FirstChild("HB"), false, dictionaries, nullptr);

  const TZarelMessage* yield = iface->Tables()->FindMessage("YIELD");
  EXPECT_TRUE(yield->Flags().Contains(mmfInfoRequest));
  EXPECT_TRUE(yield->Flags().Contains(mmfCompleteOpen));
  const TZarelMessage* riskFirms = iface->Tables()->FindMessage("RISK_FIRMS");
  EXPECT_EQ(riskFirms->SystemIndex(), 1);
  // RISK_FIRMS and FIRMS share the interface name FIRMS, and only the system index, 1 against 0,
  // tells the two apart.
  EXPECT_EQ(riskFirms->IfaceName(), "FIRMS");
  EXPECT_EQ(iface->Tables()->FindMessage("FIRMS")->SystemIndex(), 0);
  // The count follows from the indexes in use: 0 and 1 make two systems.
  EXPECT_EQ(iface->SystemCount(), 2);
}

}  // namespace

}  // namespace config_apply_test
