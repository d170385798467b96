// Tables the configuration declares: local tables of the terminal's own and
// tables based on a described one, with their fields, kinds and errors.
#include <gtest/gtest.h>

#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/lookups.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "marketdata/store/store_builder.h"
#include "rtl/exceptions.h"
#include "rtl/xml_document.h"
#include "support/description_builder.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "vyx_test.h"

namespace created_tables_test {

using namespace marketdata;
using mdtest::Field;
using sim::FieldType;

namespace {

// Runs configuration XML through TStoreBuilder::CreateTable and checks the table description that
// comes out, or the error that is thrown instead. Each check starts from a freshly loaded market
// description, parses one Table element, hands it over and reads the result back from the
// interface's table list. Local tables define their own fields, while tables with BasedOn take
// theirs from a described table. The interface language is a global hook, so tests that depend on
// it hold a guard while they run.
std::unique_ptr<TZarelIface> Market() {
  sim::InterfaceDef d;
  d.Name = "EQ";
  d.Tables.push_back(mdtest::Table(
      "SECURITIES", {Field("SECBOARD", FieldType::Char, 4, sim::kFieldKey),
                     Field("SECCODE", FieldType::Char, 12, sim::kFieldKey | sim::kFieldSecCode),
                     Field("SHORTNAME", FieldType::Char, 30), Field("LATNAME", FieldType::Char, 40),
                     Field("MATDATE", FieldType::Date, 8)}));
  d.Tables.push_back(mdtest::Table("BOARDS", {Field("BOARDID", FieldType::Char, 4, sim::kFieldKey)}));
  return mdtest::Load(d, 3);
}

// The document is returned by value and each caller keeps it in a local for as long as it uses the
// root element taken from it.
rtl::XmlDocument Element(const char* Xml) {
  rtl::XmlDocument doc;
  doc.LoadFromText(QString::fromUtf8(Xml));
  return doc;
}

// A Latin-script interface language for the life of the guard.
struct LatinLanguage {
  // The hook is global and the destructor clears it instead of putting back an earlier value, so
  // guards must not be nested: the end of an inner one would switch Latin off for the outer one.
  // As a guard it also resets the hook when an ASSERT leaves the test early.
  LatinLanguage() { OnInterfaceIsLatin = [] { return true; }; }
  ~LatinLanguage() { OnInterfaceIsLatin = nullptr; }
};

TEST(CreatedTables, LocalTableFieldsKindAndColumns) {
  auto iface = Market();
  const auto doc = Element(R"(<Table Name="SYS_TRANSLOG" Caption="Log" Storable="Global" StaticData="True">
      <Field Name="TRANSNO" Type="integer" Key="True"/>
      <Field Name="FLAG"/>
      <Field Name="SHORT" Size="63"/>
      <Field Name="PARAMS" Size="64"/>
      <Field Name="TIME" Type="Time" Visible="false"/>
      <Field Name="AMOUNT" Type="Fixed"/>
    </Table>)");
  // This step adds only the description to the interface. The in-memory table is made further down
  // by CreateVyxTable, and only then are the columns inspected.
  marketdata::TStoreBuilder::CreateTable(*iface, doc.DocumentElement());
  TZarelMessage* log = iface->Tables()->FindMessage("SYS_TRANSLOG");
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->NotHBTable());
  EXPECT_EQ(log->Storable(), sttGlobal);
  EXPECT_EQ(log->Caption(), "Log");
  // The element gives no Type attribute, yet the kind comes out as mttTransLog; the SECUNIQ
  // element in the next test states its kind through Type.
  EXPECT_EQ(log->TableType(), mttTransLog);
  EXPECT_TRUE(log->Flags().Contains(mmfStaticData));

  // Offsets are the running sum of the sizes before them: 0, then 0+9=9, 9+1=10, 10+63=73,
  // 73+64=137 and 137+6=143. Sizes 63 and 64 sit on either side of the point where a character
  // column changes from dtAnsiString to dtMemoString. FLAG has neither Type nor Size and becomes a
  // single character.
  struct Case {
    const char* name;
    THBFieldType type;
    int size, offset;
    table::TVyxDataType column;
  } cases[] = {
      {"TRANSNO", ftInteger, 9, 0, table::dtInteger}, {"FLAG", ftChar, 1, 9, table::dtChar},
      {"SHORT", ftChar, 63, 10, table::dtAnsiString}, {"PARAMS", ftChar, 64, 73, table::dtMemoString},
      {"TIME", ftTime, 6, 137, table::dtTime},        {"AMOUNT", ftFixed, 9, 143, table::dtCurrency},
  };
  table::TVyxStore store(QStringLiteral("Created1"));
  // The loop below reads VyxColumn() of each field, so the columns have to be created before it
  // runs.
  marketdata::TStoreBuilder::CreateVyxTable(*log, log->Name(), log->Output(), &store);
  for (const Case& c : cases) {
    const TZarelField* f = log->Output()->FindField(c.name);
    // A fatal check, because the lines after it dereference f; the name is streamed so that a
    // failure tells which row it was.
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(f->DataType(), c.type) << c.name;
    EXPECT_EQ(f->Size(), c.size) << c.name;
    EXPECT_EQ(f->Offset(), c.offset) << c.name;
    EXPECT_EQ(f->VyxColumn()->DataType(), c.column) << c.name;
  }
  // The last field starts at 143 and takes 9, which gives a record of 152.
  EXPECT_EQ(log->Output()->Length(), 152);
  EXPECT_TRUE(log->Output()->FindField("FLAG")->Options().Contains(mfoSingleChar));
  // AMOUNT states no decimals in the XML, so 2 is the default for a Fixed field.
  EXPECT_EQ(log->Output()->FindField("AMOUNT")->Decimals(), 2);
  // Visible="false" still gives a local field a column, only one that is not shown.
  EXPECT_EQ(log->Output()->FindField("TIME")->VyxColumn()->Visibility(), table::viNothing);
  EXPECT_EQ(log->VyxTable()->PrimaryKey(), "TRANSNO");

  // Without Storable a local table is not kept between sessions.
  const auto plain = Element(R"(<Table Name="SYS_PLAIN"><Field Name="A"/></Table>)");
  marketdata::TStoreBuilder::CreateTable(*iface, plain.DocumentElement());
  EXPECT_EQ(iface->Tables()->FindMessage("SYS_PLAIN")->Storable(), sttNone);
}

TEST(CreatedTables, TableBasedOnADescribedOne) {
  // The guard has to be in place before CreateTable, since the choice between SHORTNAME and its
  // LatName is made while the table is created.
  LatinLanguage latin;
  auto iface = Market();
  // The fields cover the ways to reach a base field: by the same name, through LatName, through
  // BasedOn under a new name, and subject to Requires. SECURITIES has MATDATE but no ISSUESIZE, so
  // the first requirement holds and the second does not.
  const auto doc = Element(R"(<Table Name="SECUNIQ" Type="SecUniq" BasedOn="SECURITIES" StaticData="True">
      <Field Name="SHORTNAME" LatName="LATNAME" NoCase="True"/>
      <Field Name="CODE" BasedOn="SECCODE" Key="True"/>
      <Field Name="MATDATE" Requires="SECURITIES.MATDATE"/>
      <Field Name="ISSUESIZE" Requires="SECURITIES.ISSUESIZE"/>
      <Lookup Name="BOARD.TEXT" SourceField="CODE" LookupTable="BOARDS" LookupField="BOARDID" ResultField="BOARDID"/>
      <Add Name="EXTRA" Size="3"/>
    </Table>)");
  marketdata::TStoreBuilder::CreateTable(*iface, doc.DocumentElement());
  TZarelMessage* uniq = iface->Tables()->FindMessage("SECUNIQ");
  ASSERT_NE(uniq, nullptr);
  // Type="SecUniq" also registers the table as the interface's unique-securities table; the
  // accessor must give the same object as the search by name.
  EXPECT_EQ(iface->SecUniqTable(), uniq);
  EXPECT_EQ(uniq->TableType(), mttSecUniq);
  TZarelMessage* secs = iface->Tables()->FindMessage("SECURITIES");
  EXPECT_EQ(uniq->BaseTable(), secs);
  EXPECT_FALSE(uniq->NotHBTable());

  // The field whose Requires fail is left out; the others copy their base.
  QStringList names;
  // The names are collected in output order, so the comparison also proves that the element's
  // order is kept, that base fields it does not list, such as SECBOARD, are not pulled in, and
  // that EXTRA is not among the output fields.
  for (int i = 0; i < uniq->Output()->Count(); ++i) names << uniq->Output()->GetField(i)->Name();
  EXPECT_EQ(names, QStringList({"SHORTNAME", "CODE", "MATDATE"}));
  const TZarelField* shortName = uniq->Output()->FindField("SHORTNAME");
  EXPECT_EQ(shortName->Size(), 40);  // the Latin twin's width
  EXPECT_EQ(shortName->BaseField(), secs->Output()->FindField("LATNAME"));
  EXPECT_TRUE(shortName->Flags().Contains(mffNoCase));
  // The new name CODE is only the field's own; its base remains SECCODE, which is how a renamed
  // field keeps its link to the described one.
  EXPECT_EQ(uniq->Output()->FindField("CODE")->BaseField(), secs->Output()->FindField("SECCODE"));
  EXPECT_EQ(uniq->Lookups()->Count(), 1);
  // An Add element is kept as XML in AddedFields rather than turned into an output field. The size
  // check is fatal because element 0 is read next.
  ASSERT_EQ(uniq->AddedFields().size(), 1);
  EXPECT_EQ(uniq->AddedFields()[0].Attribute("Name"), "EXTRA");
}

TEST(CreatedTables, RefusedElements) {
  LatinLanguage latin;
  // Each row is one element and its outcome. The lower-case "securities" clashes with SECURITIES,
  // so names are compared without case, while Use="Optional" turns the same clash into a silent
  // skip. NOPE with a Requires that holds is still an error, since only a failed requirement drops
  // a field. Visible="false" is refused for a based field, although a local one accepts it.
  struct Case {
    const char* xml;
    const char* error;   // nullptr: accepted
    const char* source;  // of an EZynError; nullptr for a plain error
  } cases[] = {
      {R"(<Table Name="securities"/>)", "Table securities is already exists", "TZarelIface.CreateTable"},
      {R"(<Table Name="SECURITIES" Use="Optional"/>)", nullptr, nullptr},
      {R"(<Table Name="X" BasedOn="NOSUCH"/>)", "Base table NOSUCH for X not found", "TZarelIface.CreateTable"},
      {R"(<Table Name="X" BasedOn="SECURITIES"><Field Name="NOPE"/></Table>)",
       "Field NOPE is not found in base table SECURITIES for X", "TZarelIface.CreateTable"},
      {R"(<Table Name="X" BasedOn="SECURITIES"><Field Name="NOPE" Requires="BOARDS.BOARDID"/></Table>)",
       "Field NOPE is not found in base table SECURITIES for X", "TZarelIface.CreateTable"},
      {R"(<Table Name="X" BasedOn="SECURITIES"><Field Name="SHORTNAME" LatName="NOLAT"/></Table>)",
       "Field NOLAT is not found in base table SECURITIES for X", "TZarelIface.CreateTable"},
      {R"(<Table Name="X" BasedOn="SECURITIES"><Field Name="SHORTNAME" Visible="false"/></Table>)",
       "Value \"false\" is not allowed for field X.SHORTNAME.Visible", "TZarelIface.CreateTableBasedOn"},
      {R"(<Table Name="L" Storable="forever"/>)", "Invalid value \"forever\" specified for L.Storable attribute",
       nullptr},
      {R"(<Table Name="L"><Field Name="F" Type="Money"/></Table>)", "Invalid type Money specified for L.F field",
       nullptr},
      {R"(<Table Name="L"><Field Name="F" Visible="disabled"/></Table>)",
       "Value \"disabled\" is not allowed for field L.F.Visible", "TZarelIface.CreateTable"},
  };
  for (const Case& c : cases) {
    // Every row gets its own market, so a table that one row created by mistake cannot make a
    // later row fail with a duplicate name.
    auto iface = Market();
    const int before = iface->Tables()->Count();
    const auto doc = Element(c.xml);
    try {
      marketdata::TStoreBuilder::CreateTable(*iface, doc.DocumentElement());
      // Reached only when nothing was thrown, so a row that expects an error fails here. For the
      // optional duplicate the unchanged count shows that no second SECURITIES was added.
      EXPECT_EQ(c.error, nullptr) << c.xml;
      EXPECT_EQ(iface->Tables()->Count(), before) << c.xml;
    } catch (const EZynError& e) {
      // For an accepted row the expected text becomes empty, so an unexpected error fails the
      // comparison and shows its message.
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.error ? c.error : "")) << c.xml;
      EXPECT_EQ(e.Source(), QString::fromUtf8(c.source ? c.source : "")) << c.xml;
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.error ? c.error : "")) << c.xml;
      // This handler is for errors without a source, so a row that names one fails here even when
      // the message matches.
      EXPECT_EQ(c.source, nullptr) << c.xml;
    }
    // A refused table is not described.
    if (c.error) {
      EXPECT_EQ(iface->Tables()->Count(), before) << c.xml;
    }
  }
}

}  // namespace

}  // namespace created_tables_test
