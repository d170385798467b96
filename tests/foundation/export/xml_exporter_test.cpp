/*
 * Checks the XML export: a fixed head, one record element per row with a child element for each
 * value that is not empty, and a closing tag. Most tests compare the bytes with an expected text
 * in windows-1251, and the last one lets xmllint parse a saved file and read a value back. Column
 * names pass through ElementName, and values are escaped and stripped of characters that XML does
 * not allow.
 */
#include "foundation/export/xml_exporter.h"

#include <QTemporaryDir>

#include "foundation/export_test_helpers.h"
#include "rtl/code_page.h"
#include "rtl/date_time.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

using namespace foundation;
using namespace exporttest;
using rtl::Variant;

namespace {

class XmlExport : public ::testing::Test {
protected:
  rtl::ScopedFormatSettings fSettings{TestSettings()};
};

// The declared encoding must match the bytes that follow, which is why Cyrillic text is expected
// as single windows-1251 bytes.
constexpr char kHead[] = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<records>\n";

TEST_F(XmlExport, WritesOneElementPerNonEmptyValueWithEscapes) {
  TablePtr table = MakeTable({{"ID", table::dtInteger}, {"Name", table::dtAnsiString, 20},
                              {"Price", table::dtDouble, 0, 2}, {"At", table::dtDate}});
  // The date is expected in ISO form, although the fixture's settings would write it as
  // 15.03.2024.
  table->Insert({Variant(1), Variant(QByteArray("a<b & \"c\" >")), Variant(1234.5),
                 Variant::FromDate(rtl::EncodeDate(2024, 3, 15))});
  // An empty text and a null both leave out their element, but the record itself is still written.
  table->Insert({Variant(2), Variant(QByteArray("")), Variant::Null(), Variant::Null()});
  ViewPtr view = AllRows(table.get());
  TVyxXmlExporter exporter(view.get());
  EXPECT_EQ(Export(exporter),
            QByteArray(kHead) +
                "  <record>\n    <ID>1</ID><Name>a&lt;b &amp; &quot;c&quot; &gt;</Name><Price>1234.50</Price>"
                "<At>2024-03-15</At>\n  </record>\n"
                "  <record>\n    <ID>2</ID>\n  </record>\n"
                "</records>\n");
}

TEST_F(XmlExport, EmptyViewGivesHeaderAndFooterOnly) {
  TablePtr table = MakeTable({{"ID", table::dtInteger}});
  ViewPtr view = AllRows(table.get());
  TVyxXmlExporter exporter(view.get());
  const QByteArray bytes = Export(exporter);
  EXPECT_EQ(bytes, QByteArray(kHead) + "</records>\n");
  // 46 bytes of declaration and 10 of the opening tag, line ends included.
  EXPECT_EQ(QByteArray(kHead).size(), 56);
}

TEST_F(XmlExport, NamesBecomeXmlNamesAndForbiddenBytesAreLeftOut) {
  // A name may not start with a digit, so an underscore is put in front, and the blank becomes one
  // too.
  EXPECT_EQ(TVyxXmlExporter::ElementName(QStringLiteral("1st price")), QByteArray("_1st_price"));
  EXPECT_EQ(TVyxXmlExporter::ElementName(QStringLiteral("a<b>")), QByteArray("a_b_"));
  EXPECT_EQ(TVyxXmlExporter::ElementName(QString::fromUtf8("Цена")), rtl::UnicodeToAnsi(QString::fromUtf8("Цена")));
  // An element needs a name, so an empty one turns into a single underscore.
  EXPECT_EQ(TVyxXmlExporter::ElementName(QString()), QByteArray("_"));

  TablePtr table = MakeTable({{"Bid/Ask", table::dtAnsiString, 10}, {"W", table::dtWideString, 10}});
  // The length 8 is needed because of the zero byte inside. Control characters and 0x98, which
  // windows-1251 leaves unassigned, are dropped, while the tab stays.
  table->Insert({Variant(QByteArray("a\x01\x0b\tb\x98\x00z", 8)), Variant(QString::fromUtf8("€x<Ж"))});
  ViewPtr view = AllRows(table.get());
  TVyxXmlExporter exporter(view.get());
  EXPECT_EQ(Export(exporter), QByteArray(kHead) + "  <record>\n    <Bid_Ask>a\tbz</Bid_Ask><W>\x88x&lt;\xc6</W>\n  </record>\n</records>\n");
}

TEST_F(XmlExport, XmllintAcceptsTheDocument) {
  if (!HaveTool(QStringLiteral("xmllint"))) GTEST_SKIP() << "xmllint is not installed";
  TablePtr table = MakeTable({{"ID", table::dtInteger}, {"Name", table::dtAnsiString, 30}, {"1x", table::dtDouble}});
  table->Insert({Variant(1), Variant(rtl::UnicodeToAnsi(QString::fromUtf8("Сбербанк <&> \"ао\""))), Variant(1.5e-5)});
  // Control characters left in the output would make the document ill-formed, and xmllint would
  // then return an error code.
  table->Insert({Variant(2), Variant(QByteArray("ctl\x01\x02", 5)), Variant(1.5e20)});
  ViewPtr view = AllRows(table.get());
  TVyxXmlExporter exporter(view.get());
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.xml"));
  exporter.SaveToFile(path);
  const ToolResult check = RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
  EXPECT_EQ(check.ExitCode, 0) << check.Output.constData();
  const ToolResult values = RunTool(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("string(/records/record[1]/Name)"), path});
  // xmllint prints the value in UTF-8 with a line end, hence the trimming and the UTF-8
  // comparison.
  EXPECT_EQ(values.Output.trimmed(), QString::fromUtf8("Сбербанк <&> \"ао\"").toUtf8());
}

}  // namespace
