/*
 * Checks the exports that follow a compatibility layout in XML instead of the table's own columns.
 * The fixture writes the layouts to a temporary file and points the global layout file name at it;
 * a test looks up a mapping by table name and version, hands it with a view to the text or dBase
 * exporter, and compares the resulting bytes. Some tests pass their own layout bytes to the lookup
 * instead. The layout file name and the export date hook are global state, so they are set before
 * a test and reset after it.
 */
#include "foundation/export/legacy_export.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "foundation/export_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "rtl/oem_code_page.h"
#include "rtl/code_page.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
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

// The entries are chosen for their edge cases. "Orders" 3.20 counts five of six fields, so EXTRA
// stays out; version 5.0 occurs under Tables but not under Types; "Blank" has an empty version,
// and "Again" repeats 4.00 to show that a version is listed once.
constexpr char kLayouts[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Compatibility>
  <Types>
    <Type Version="3.20" Name="N" Length="0" Decimals="5"/>
    <Type Version=" 3.20 " Name="Num" Length="12" Decimals="2"/>
    <Type Version="4.00" Name="C" Length="20"/>
  </Types>
  <Tables>
    <Table Name="Orders" Version="3.20" Count="5" Fields="OrderFields"/>
    <Table Name="orders" Version="4.00" Count="2" Fields="OrderFields"/>
    <Table Name="Trades" Version="3.20" Count="7" Fields="orderfields"/>
    <Table Name="Bad" Version="5.0" Count="1" Fields="NoLength"/>
    <Table Name="Zero" Version="3.20" Count="0" Fields="OrderFields"/>
    <Table Name="Sums" Version="3.20" Count="4" Fields="SumFields"/>
    <Table Name="Blank" Version="" Count="1" Fields="SumFields"/>
    <Table Name="Again" Version="4.00" Count="1" Fields="SumFields"/>
  </Tables>
  <Fields Name="OrderFields">
    <Field Name="ORDERNO" Type="N" Length="10" Decimals="0" Expression=" OrderNo "/>
    <Field Name="PRICE" Type="N" Expression="Price"/>
    <Field Name="AMOUNT" Type="N" Length="4" Decimals="0" Expression="Price * Qty"/>
    <Field Name="NOTE" Type="C" Length="10" Expression="'x' +"/>
    <Field Name="DAY" Type="D" Length="8" Expression="Settle"/>
    <Field Name="EXTRA" Type="C" Length="3" Expression="OrderNo"/>
  </Fields>
  <Fields Name="NoLength">
    <Field Name="A" Type="Q" Expression="OrderNo"/>
  </Fields>
  <Fields Name="SumFields">
    <Field Name="AMT" Type="N" Length="8" Decimals="2" Expression="Amount"/>
    <Field Name="BIG" Type="N" Length="4" Expression="123456"/>
    <Field Name="WHEN" Type="D" Length="8" Expression="Settle + 1"/>
    <Field Name="TXT" Type="C" Length="4" Expression="'ABCDEFG'"/>
  </Fields>
</Compatibility>
)";

class LegacyExport : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(fDir.isValid());
    fPath = fDir.filePath(QStringLiteral("compatibility.xml"));
    QFile file(fPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kLayouts);
    file.close();
    // The file has to be closed by now, so that its content is on disk when a lookup opens it by
    // name.
    SetQelLayoutFileName(fPath);
    OnExportDate = [] { return QDate(2024, 3, 15); };
  }
  void TearDown() override {
    // Both settings are global and outlive the fixture. Left in place, the name would point into a
    // temporary directory that is deleted with fDir.
    SetQelLayoutFileName(QString());
    OnExportDate = nullptr;
  }

  // OrderNo Int64, Price Double (2 decimals), Qty Integer, Amount Currency, Settle Date.
  TablePtr Orders() {
    TablePtr table = MakeTable({{"OrderNo", table::dtInt64}, {"Price", table::dtDouble, 0, 2},
                                {"Qty", table::dtInteger}, {"Amount", table::dtCurrency}, {"Settle", table::dtDate}});
    // With caZeroEmpty a zero amount normally counts as empty. The first row's amount is zero so
    // that the dBase tests can tell whether it is still written.
    Column(table.get(), "Amount")->SetAttributes(table::TVyxAttributes{table::caAllowNull, table::caZeroEmpty});
    const double day = rtl::EncodeDate(2024, 3, 15);
    table->Insert({Variant(int64_t(1001)), Variant(12.5), Variant(3), Variant(rtl::Currency::FromScaled(0)),
                   Variant::FromDate(day)});
    // 0.1 * 3 is not exactly 0.3 in a double, which reveals whether a formula result is rounded.
    // The scaled currency 15000 stands for 1.50, four decimal places being implied.
    table->Insert({Variant(int64_t(1002)), Variant(0.1), Variant(3), Variant(rtl::Currency::FromScaled(15000)),
                   Variant::FromDate(day)});
    return table;
  }

  rtl::ScopedFormatSettings fSettings{TestSettings()};
  QTemporaryDir fDir;
  QString fPath;
};

TEST_F(LegacyExport, ListsVersionsOnceInFileOrderAndChecksAgainstThem) {
  // The stale entry must be gone afterwards: the call replaces the list and does not append to it.
  QStringList versions{QStringLiteral("stale")};
  ListQelLayoutVersions(versions);
  EXPECT_EQ(versions, (QStringList{QStringLiteral("3.20"), QStringLiteral("4.00"), QStringLiteral("5.0")}));
  EXPECT_EQ(CheckQelLayoutVersion(QStringLiteral("4.00")), QStringLiteral("4.00"));
  // An unlisted version falls back to the last one in the list, here 5.0. With an empty list, as
  // below, the requested version comes back unchanged.
  EXPECT_EQ(CheckQelLayoutVersion(QStringLiteral("9.9")), QStringLiteral("5.0"));

  RegisterQelLayoutVersions();
  EXPECT_EQ(OnGetQelCompatibilityVersions(), versions);
  // TearDown does not reset this hook, so the test has to do it.
  OnGetQelCompatibilityVersions = nullptr;

  // The same call now gives an empty list, so the versions are read from the file again and not
  // remembered from the first call.
  QFile::remove(fPath);
  ListQelLayoutVersions(versions);
  EXPECT_TRUE(versions.isEmpty());
  EXPECT_EQ(CheckQelLayoutVersion(QStringLiteral("9.9")), QStringLiteral("9.9"));
  QFile empty(fPath);
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  EXPECT_EQ(CheckQelLayoutVersion(QStringLiteral("9.9")), QStringLiteral("9.9"));
}

TEST_F(LegacyExport, FindsCompleteLayoutsWithoutCaseAndFillsLengthsFromTheTypeOfTheSameVersion) {
  PQelTableMapping mapping = FindQelTableMapping(QStringLiteral("ORDERS"), QStringLiteral("3.20"));
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(mapping->ActionName, QStringLiteral("Orders"));
  // Count limits the mapping to the first five fields, although the field list holds six.
  EXPECT_EQ(mapping->FieldCount, 5);
  ASSERT_EQ(mapping->FieldMap.size(), 5u);
  EXPECT_EQ(mapping->FieldMap[0].Expression, QStringLiteral("OrderNo"));
  EXPECT_EQ(mapping->FieldMap[1].FieldType, QChar(u'N'));
  EXPECT_EQ(mapping->FieldMap[1].FieldLen, 12);  // the first N type with a length in 3.20
  // Length and decimals come from the same type entry. The earlier N entry with Length 0 is passed
  // over as a whole, otherwise this would be 5.
  EXPECT_EQ(mapping->FieldMap[1].Decimals, 2);
  EXPECT_EQ(QelTypeDefaults().size(), 3u);

  struct Case { const char* code; const char* version; };
  const Case missing[] = {
      {"Orders", "4.00"},  // PRICE has no length and 4.00 has no N type
      {"Trades", "3.20"},  // Count beyond the field list
      {"Bad", "5.0"},      // a field without length
      {"Zero", "3.20"},    // Count 0
      {"Orders", "9.9"}, {"Nope", "3.20"}, {"", "3.20"}, {"Orders", ""},
  };
  for (const Case& c : missing)
    EXPECT_EQ(FindQelTableMapping(QString::fromLatin1(c.code), QString::fromLatin1(c.version)), nullptr)
        << c.code << " " << c.version;

  // Broken XML gives a null mapping, not an exception, just as a missing file does below.
  EXPECT_EQ(FindQelTableMappingIn(QByteArray("<a><Tables><Table"), QStringLiteral("Orders"), QStringLiteral("3.20")), nullptr);
  QFile::remove(fPath);
  EXPECT_EQ(FindQelTableMapping(QStringLiteral("Orders"), QStringLiteral("3.20")), nullptr);
}

TEST_F(LegacyExport, TextHasNoNamesLineCopiesColumnsAndEvaluatesFormulas) {
  TablePtr table = Orders();
  ViewPtr view = AllRows(table.get());
  PQelTableMapping mapping = FindQelTableMapping(QStringLiteral("Orders"), QStringLiteral("3.20"));
  ASSERT_NE(mapping, nullptr);
  TQelTextExporter exporter(view.get(), mapping);
  // The layout in use can be replaced: the exporter keeps its own copy.
  EXPECT_EQ(FindQelTableMapping(QStringLiteral("Sums"), QStringLiteral("3.20"))->FieldCount, 4);
  EXPECT_EQ(exporter.FormatKind(), 1);
  // Plain columns keep their format (0.1 becomes 0.10), while formulas are written in full: 12.5 *
  // 3 gives 37.5, and 0.1 * 3 shows all its digits although the field length is 4. The unfinished
  // formula of NOTE leaves an empty value, and its delimiter stays.
  EXPECT_EQ(Export(exporter), QByteArray("1001;12.50;37.5;;15.03.2024\r\n"
                                         "1002;0.10;0.30000000000000004;;15.03.2024\r\n"));
}

// The formula is a comparison, and the text exporter has no form for its boolean result. It raises
// an error here, unlike a formula that cannot be parsed, which gives an empty value.
TEST_F(LegacyExport, TextStopsAtAResultOfAnUnknownType) {
  const QByteArray layout = R"(<r><Tables><Table Name="T" Version="1" Count="1" Fields="F"/></Tables>
    <Fields Name="F"><Field Name="A" Type="C" Length="5" Expression="Qty &gt; 1"/></Fields></r>)";
  TablePtr table = Orders();
  ViewPtr view = AllRows(table.get());
  PQelTableMapping mapping = FindQelTableMappingIn(layout, QStringLiteral("T"), QStringLiteral("1"));
  ASSERT_NE(mapping, nullptr);
  TQelTextExporter exporter(view.get(), mapping);
  try {
    Export(exporter);
    FAIL() << "no error";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("TQelTextExporter.WriteValue() unknown argument type: 11")))
        << e.Message().toStdString();
  }
}

TEST_F(LegacyExport, DBaseWritesZeroesAndKeepsNumbersWholeOrNotAtAll) {
  TablePtr table = Orders();
  ViewPtr view = AllRows(table.get());
  PQelTableMapping mapping = FindQelTableMapping(QStringLiteral("Sums"), QStringLiteral("3.20"));
  ASSERT_NE(mapping, nullptr);
  TQelDBaseExporter exporter(view.get(), mapping);
  EXPECT_EQ(exporter.FormatKind(), 4);
  EXPECT_TRUE(exporter.ShowZeroes());
  const QByteArray bytes = Export(exporter);
  const int head = exporter.Header().headLen;
  // A 32-byte header, 32 bytes for each of the four field descriptors and one closing byte, 161 in
  // total. The record length starts with one byte for the deletion flag.
  ASSERT_EQ(head, 32 + 4 * 32 + 1);
  ASSERT_EQ(exporter.Header().recLen, 1 + 8 + 4 + 8 + 4);
  // The length is given explicitly because the name is padded with zero bytes to 11, and a plain
  // literal would end at the first of them.
  EXPECT_EQ(bytes.mid(32, 11), QByteArray("AMT\0\0\0\0\0\0\0\0", 11));
  // The flag is a blank, then come 0.00 right-aligned in 8, four stars because 123456 does not fit
  // in 4, the day after Settle, and the text cut to 4 characters.
  EXPECT_EQ(bytes.mid(head, 25), QByteArray("     0.00****20240316ABCD"));
  EXPECT_EQ(bytes.mid(head + 25, 25), QByteArray("     1.50****20240316ABCD"));
  EXPECT_EQ(bytes.right(1), QByteArray("\x1a"));
}

TEST_F(LegacyExport, DBaseTakesItsDescriptorsFromTheLayout) {
  TablePtr table = Orders();
  ViewPtr view = AllRows(table.get());
  PQelTableMapping mapping = FindQelTableMapping(QStringLiteral("Orders"), QStringLiteral("3.20"));
  ASSERT_NE(mapping, nullptr);
  TQelDBaseExporter exporter(view.get(), mapping);
  const auto& defs = exporter.FieldDefs();
  ASSERT_EQ(defs.size(), 5u);
  EXPECT_STREQ(defs[1].name, "PRICE");
  EXPECT_EQ(defs[1].what, 'N');
  EXPECT_EQ(defs[1].len, 12);
  EXPECT_EQ(defs[1].places, 2);
  const QByteArray bytes = Export(exporter);
  const int head = exporter.Header().headLen;
  // ORDERNO N10, PRICE N12.2, AMOUNT N4 = formula 37.5, NOTE C10 empty, DAY D8.
  EXPECT_EQ(bytes.mid(head, 1 + 10 + 12 + 4 + 10 + 8),
            QByteArray(" ") + "      1001" + "       12.50" + "37.5" + "          " + "20240315");
}

}  // namespace

namespace {

TEST_F(LegacyExport, DBaseFormulaDatesUseTheUsersSeparatorsAndAmountsTheCurrencyForm) {
  // AT adds half a day to the date and so falls on noon. DAY is the bare column, which takes a
  // different path from a formula even though both yield a date.
  const QByteArray layout = R"(<r><Tables><Table Name="T" Version="1" Count="4" Fields="F"/></Tables>
    <Fields Name="F">
      <Field Name="AT" Type="C" Length="19" Expression="Settle + 0.5"/>
      <Field Name="DAY" Type="C" Length="10" Expression="Settle"/>
      <Field Name="SUM" Type="N" Length="10" Decimals="1" Expression="Amount * 2"/>
      <Field Name="Q" Type="N" Length="6" Expression="Qty * 2"/>
    </Fields></r>)";
  rtl::TFormatSettings user = TestSettings();
  user.DateSeparator = u'/';
  user.TimeSeparator = u'-';
  // These settings replace the fixture's until the end of the test, so they must be in place
  // before the export runs.
  rtl::ScopedFormatSettings scoped(user);
  TablePtr table = Orders();
  ViewPtr view = AllRows(table.get());
  PQelTableMapping mapping = FindQelTableMappingIn(layout, QStringLiteral("T"), QStringLiteral("1"));
  ASSERT_NE(mapping, nullptr);
  TQelDBaseExporter exporter(view.get(), mapping);
  const QByteArray bytes = Export(exporter);
  const int head = exporter.Header().headLen;
  // The column "Settle" is copied with the export's own date form; the
  // formula's date uses the user's separators.
  QByteArray sum = rtl::UnicodeToAnsi(QString::fromUtf8("0.0р."));
  // Text in the dBase file is in the OEM code page, so the expected currency sign is converted as
  // well.
  rtl::AnsiToOemInPlace(sum.data(), size_t(sum.size()));
  // Offsets skip the flag byte and then add up the widths 19, 10, 10 and 6, giving 1, 20, 30 and
  // 40.
  EXPECT_EQ(bytes.mid(head + 1, 19), QByteArray("15/03/2024 12-00-00"));
  EXPECT_EQ(bytes.mid(head + 20, 10), QByteArray("15.03.2024"));
  EXPECT_EQ(bytes.mid(head + 30, 10), QByteArray(10 - sum.size(), ' ') + sum);
  EXPECT_EQ(bytes.mid(head + 40, 6), QByteArray("     6"));
}

}  // namespace
