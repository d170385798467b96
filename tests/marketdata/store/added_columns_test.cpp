// Columns the configuration adds to a table with Add elements: their types
// and widths, visibility, enumeration texts, request identifiers, foreign
// keys, optional columns, and the elements refused or skipped.
#include <gtest/gtest.h>

#include <algorithm>

#include "marketdata/store/config_store_steps.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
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

namespace added_columns_test {

using namespace marketdata;
using mdtest::Field;
using sim::FieldType;
using table::TVyxColumn;

namespace {

// Runs the whole path in its constructor: load the market, hand BOOK one Table element, create the
// tables. A refused element therefore shows up as an exception from the constructor. The store is
// declared after the interface and so is destroyed before it.
struct Built {
  std::unique_ptr<TZarelIface> iface;
  table::VyxPtr<table::TVyxStore> store;

  // BOOK (an order book) configured with the children Adds; FIRMS and the
  // enumeration's table exist first.
  explicit Built(const char* Adds, bool BigPrice = false, const char* Attributes = "") {
    // Numbers the stores Added1, Added2 and so on, because one test keeps two of them alive at the
    // same time.
    static int stores = 0;
    sim::InterfaceDef d;
    d.Name = "EQ";
    sim::EnumDef status;
    status.Name = "TStatus";
    status.Consts = {{"A", "Active", ""}};
    d.Enums.push_back(status);
    d.Tables.push_back(mdtest::Table("FIRMS", {Field("FIRMID", FieldType::Char, 12, sim::kFieldKey)}));
    d.Tables.push_back(mdtest::Table("BOOK",
                                     {Field("SECCODE", FieldType::Char, 12, sim::kFieldKey | sim::kFieldSecCode),
                                      Field("PRICE", FieldType::Float, 9, 0, 2)},
                                     1 | 4));
    iface = mdtest::Load(d, 3);
    // Must precede the table creation, since it decides what Type="Price" becomes: a double of
    // length 9 without the option, a fixed-point column of length 16 with it.
    if (BigPrice) iface->SetOptions(TZarelMarketOptions{mmoBigPrice});
    // The status type has a table only when something uses it.
    iface->AddUsedEnum(iface->Types()->FindType("TStatus"));
    // Gives the name Accounts a meaning before BOOK is configured. Dictionary="Accounts" then ends
    // up as Account:20011 on the column, while a text with no entry here, such as Literal:5, is
    // kept as written.
    iface->Dictionaries()["Accounts"] = "Account:20011";
    rtl::XmlDocument doc;
    doc.LoadFromText(QStringLiteral("<Table Name=\"BOOK\" %1>%2</Table>")
                         .arg(QString::fromUtf8(Attributes), QString::fromUtf8(Adds)));
    Book()->Configure(doc.DocumentElement());
    store.reset(new table::TVyxStore(QStringLiteral("Added%1").arg(++stores)));
    // The stores are attached first because the table creation takes only the interface as its
    // argument and finds its target through it.
    iface->SetStores(store.get(), store.get());
    CreateEnumTables(*iface, *store);
    marketdata::TStoreBuilder::CreateVyxTables(*iface);
  }
  TZarelMessage* Book() const { return iface->Tables()->FindMessage(QStringLiteral("BOOK")); }
  // Gives null when the element produced no column, which the tests use to recognise skipped
  // elements.
  TVyxColumn* Column(const char* Name) const { return Book()->VyxTable()->Columns()->Find(QString::fromLatin1(Name)); }
};

TEST(AddedColumns, TypesWidthsAndVisibility) {
  // The hook is global, so it is set only while b is being built and cleared right after, which
  // keeps it from reaching other tests. With it reporting Latin, the column marked
  // Visible="russian" is expected to be left out.
  OnInterfaceIsLatin = [] { return true; };
  const char* adds = R"(
      <Add Name="P" Type="Price"/>
      <Add Name="H" Type="IntPtr" Size="4"/>
      <Add Name="C"/>
      <Add Name="N" Type="Integer" Size="12" Visible="admin"/>
      <Add Name="F" Type="Fixed"/>
      <Add Name="M" Dictionary="Accounts" NoCase="True"/>
      <Add Name="W" Dictionary="Literal:5"/>
      <Add Name="HID" Type="Boolean" Visible="False"/>
      <Add Name="RU" Visible="russian"/>
      <Add Name="R" Requires="NOPE"/>
      <Add Name="PRICE" Type="Integer" Use="optional"/>
      <Add Name="S" Enum="TStatus" Caption="State"/>
      <Add Name="SYS_VIEWID" Type="Integer" Size="10"/>)";
  Built b(adds);
  OnInterfaceIsLatin = nullptr;
  Built big(R"(<Add Name="P" Type="Price"/>)", true);

  // Each row names a column and what became of its element. H shows that Size="4" does not shorten
  // an IntPtr, which keeps length 18, while Size="12" makes the Integer N an Int64 of length 12. C
  // has neither type nor size and becomes a single character.
  struct Case {
    const Built* built;
    const char* column;
    table::TVyxDataType type;
    int length;
    table::TVyxVisibility visibility;
  } cases[] = {
      {&b, "P", table::dtDouble, 9, table::viRegular},
      {&big, "P", table::dtFixed, 16, table::viRegular},
      {&b, "H", table::dtInt64, 18, table::viRegular},
      {&b, "C", table::dtChar, 1, table::viRegular},
      {&b, "N", table::dtInt64, 12, table::viSpecial},
      {&b, "F", table::dtCurrency, 9, table::viRegular},
      {&b, "M", table::dtMemoString, 1, table::viRegular},
      {&b, "HID", table::dtBoolean, 1, table::viNothing},
      {&b, "PRICE", table::dtDouble, 9, table::viRegular},  // the field's own column stays
      {&b, "S", table::dtChar, 1, table::viNothing},
      {&b, "S.TEXT", table::dtUnknown, 0, table::viRegular},
  };
  for (const Case& c : cases) {
    TVyxColumn* column = c.built->Column(c.column);
    ASSERT_NE(column, nullptr) << c.column;
    // dtUnknown and length 0 mean "not checked". Only S.TEXT uses them, because there just its
    // existence and visibility matter.
    if (c.type != table::dtUnknown) {
      EXPECT_EQ(column->DataType(), c.type) << c.column;
    }
    if (c.length) {
      EXPECT_EQ(column->Length(), c.length) << c.column;
    }
    EXPECT_EQ(column->Visibility(), c.visibility) << c.column;
  }
  EXPECT_EQ(b.Column("F")->Decimals(), 2);
  EXPECT_TRUE(b.Column("P")->Attributes().Contains(table::caRowDecimals));  // a Float without precision
  EXPECT_EQ(b.Column("M")->Dictionary(), "Account:20011");
  EXPECT_EQ(b.Column("W")->Dictionary(), "Literal:5");
  EXPECT_FALSE(b.Column("M")->CaseSensitive());
  EXPECT_TRUE(b.Column("C")->CaseSensitive());
  // An Enum element yields two columns: S holds the code and is hidden, S.TEXT is the one users
  // see, so the caption belongs to the latter.
  EXPECT_EQ(b.Column("S.TEXT")->DisplayLabel(), "State");
  EXPECT_EQ(b.Column("RU"), nullptr);
  // R requires NOPE, which nothing in this market defines, so the element is dropped without an
  // error.
  EXPECT_EQ(b.Column("R"), nullptr);
  // No attribute asks for this; the column name SYS_VIEWID alone makes it the view identifier of
  // the order book.
  EXPECT_EQ(b.Book()->Output()->OrderbookViewId(), b.Column("SYS_VIEWID"));
}

TEST(AddedColumns, RequestIdKeysForeignKeysAndOptionalColumnsLast) {
  Built b(R"(<Add Name="REQ" Type="IntPtr" RequestId="True"/>
             <Add Name="OWNER" Size="12" MasterTable="FIRMS" MasterField="FIRMID"/>
             <Add Name="LOST" Size="12" MasterTable="NOSUCH" MasterField="ID"/>
             <Add Name="OPT" Type="Integer"/>
             <Add Name="LAST" Size="2"/>)",
          false, R"(OptionalFields="OPT")");
  table::TVyxTable* book = b.Book()->VyxTable();
  // The request identifier is appended behind the key field SECCODE. The finished key carries no
  // trailing comma, otherwise the last part of the split would be empty.
  EXPECT_EQ(book->PrimaryKey().split(',').last(), "REQ");
  EXPECT_EQ(b.Book()->RequestIdColumn(), b.Column("REQ"));
  EXPECT_TRUE(b.Column("OWNER")->IsForeignKey());
  EXPECT_FALSE(b.Column("LOST")->IsForeignKey());  // a master that is not there is no error
  EXPECT_TRUE(book->Options().Contains(table::mtoStripNulls));
  // Looks for the largest Index instead of the last list entry, because the position in the list
  // and the column's own index are separate things. OPT is declared before LAST, yet being listed
  // in OptionalFields must give it the highest index.
  int highest = -1;
  for (int i = 0; i < book->Columns()->Count(); ++i)
    highest = std::max(highest, static_cast<TVyxColumn*>(book->Columns()->Get(i))->Index());
  EXPECT_EQ(b.Column("OPT")->Index(), highest);
}

TEST(AddedColumns, RefusedElements) {
  struct Case {
    const char* add;
    // Null when only the refusal counts; the message is then not compared.
    const char* error;
  } cases[] = {
      {R"(<Add Name="T" Type="Money"/>)", "Invalid type Money specified for BOOK.T field"},
      {R"(<Add Name="D" Type="Integer" Dictionary="Accounts"/>)", "Not allowed field type modifier Dictionary for EQ.BOOK"},
      {R"(<Add Name="V" Visible="maybe"/>)", "Invalid value \"maybe\" for field BOOK.V.Visible"},
      {R"(<Add Name="E" Enum="TNone"/>)", "Error loading market \"EQ\" structure: enum \"TNone\" for BOOK.E not defined."},
      {R"(<Add Name="PRICE"/>)", nullptr},  // a repeated name without Use="optional"
      {R"(<Add Name="R1" Type="IntPtr" RequestId="True"/><Add Name="R2" Type="IntPtr" RequestId="True"/>)",
       "RequestID column already exists in BOOK table"},
      {R"(<Add Name="R" Type="Integer" RequestId="True"/>)", "RequestID column in BOOK table should be of type Integer"},
      {R"(<Add/>)", nullptr},
  };
  for (const Case& c : cases) {
    try {
      // The construction itself is the call under test, so the next line is reached only if the
      // element was wrongly accepted. An exception that does not derive from rtl::Exception is not
      // caught here and fails the test.
      Built b(c.add);
      ADD_FAILURE() << "accepted " << c.add;
    } catch (const rtl::Exception& e) {
      if (c.error) {
        EXPECT_EQ(e.Message(), QString::fromUtf8(c.error)) << c.add;
      }
    }
  }
  // Decimals belong to fields, never to added columns.
  EXPECT_THROW(Built(R"(<Add Name="X" Type="Fixed" Decimals="2"/>)"), rtl::EAssertionFailed);
}

}  // namespace

}  // namespace added_columns_test
