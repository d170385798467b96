/*
 * Checks the binary Excel output as a stream of records, each made of a kind, a payload size and
 * the payload. Small helpers build the expected records, and the tests compare whole files with
 * them or walk the records one by one. Data runs from a table through a view into the exporter,
 * while the fixture collects the warnings raised on the way. One test hands the file to
 * LibreOffice, to show that another program can read it.
 */
#include "foundation/export/excel_exporter.h"

#include <QTemporaryDir>
#include <cstring>

#include "foundation/export_test_helpers.h"
#include "rtl/code_page.h"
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

class ExcelExport : public ::testing::Test {
protected:
  void SetUp() override {
    OnExportWarning = [this](const QString& Message) { fWarnings.append(Message); };
  }
  // The lambda holds a pointer to this fixture, so it must be removed before the fixture is
  // destroyed.
  void TearDown() override { OnExportWarning = nullptr; }
  rtl::ScopedFormatSettings fSettings{TestSettings()};
  QStringList fWarnings;
};

// Writes the low byte first whatever the host, as the file format requires.
QByteArray Words(std::initializer_list<uint16_t> Values) {
  QByteArray bytes;
  for (uint16_t v : Values) {
    bytes.append(char(v & 0xFF));
    bytes.append(char(v >> 8));
  }
  return bytes;
}

QByteArray Bof() { return Words({0x0809, 8, 0, 0x0010, 0, 0}); }
QByteArray Eof() { return Words({0x000A, 0}); }
// The size counts the bytes after the first two words: four words, which make 8, plus the text.
QByteArray Text(uint16_t Row, uint16_t Col, const QByteArray& T) {
  return Words({0x0204, uint16_t(8 + T.size()), Row, Col, 0, uint16_t(T.size())}) + T;
}
QByteArray Number(uint16_t Row, uint16_t Col, double V) {
  QByteArray d(8, '\0');
  std::memcpy(d.data(), &V, 8);
  return Words({0x0203, 14, Row, Col, 0}) + d;
}
// An integer cell packs the value into 32 bits: it is shifted left by two, and the low bits 2 mark
// an integer. So -4 is stored as -16 + 2 = -14. Only about 30 bits are left for the value, hence
// the limits tested below.
QByteArray Integer(uint16_t Row, uint16_t Col, int32_t V) {
  const uint32_t rk = uint32_t(V * 4 + 2);
  QByteArray d(4, '\0');
  std::memcpy(d.data(), &rk, 4);
  return Words({0x027E, 10, Row, Col, 0}) + d;
}

TEST_F(ExcelExport, GoldenCellsForIntegersNumbersAndTexts) {
  TablePtr table = MakeTable({{"N", table::dtInt64}, {"Px", table::dtCurrency}, {"Name", table::dtAnsiString, 300},
                              {"Z", table::dtInteger}});
  Column(table.get(), "Z")->SetAttributes(table::TVyxAttributes{table::caAllowNull, table::caZeroEmpty});
  const QByteArray longName(300, 'x');
  // 536870911 is 2^29 - 1, the largest value written as an integer cell; the next row goes one
  // higher and becomes a floating point cell. The zero in Z leaves no cell, because the column
  // treats zero as empty.
  table->Insert({Variant(int64_t(536870911)), Variant(rtl::Currency::FromScaled(125000)), Variant(QByteArray("a\r\nb;c")), Variant(0)});
  table->Insert({Variant(int64_t(536870912)), Variant::Null(), Variant(longName), Variant(-4)});
  // -536870912 is written as a floating point cell and -536870911 as an integer, so the range is
  // symmetric. A currency zero keeps its cell, while the empty text gets none.
  table->Insert({Variant(int64_t(-536870912)), Variant(rtl::Currency::FromScaled(0)), Variant(QByteArray()), Variant(1)});
  table->Insert({Variant(int64_t(-536870911)), Variant::Null(), Variant::Null(), Variant::Null()});
  ViewPtr view = AllRows(table.get());
  TVyxExcelExporter exporter(view.get());
  // Row 0 holds the column names and data starts at row 1. Nulls are simply absent, and the text
  // of 300 characters is cut to 255.
  const QByteArray expect = Bof() + Text(0, 0, "N") + Text(0, 1, "Px") + Text(0, 2, "Name") + Text(0, 3, "Z") +
                            Integer(1, 0, 536870911) + Number(1, 1, 12.5) + Text(1, 2, "a\nb;c") +
                            Number(2, 0, 536870912.0) + Text(2, 2, QByteArray(255, 'x')) + Integer(2, 3, -4) +
                            Number(3, 0, -536870912.0) + Number(3, 1, 0.0) + Integer(3, 3, 1) +
                            Integer(4, 0, -536870911) + Eof();
  EXPECT_EQ(Export(exporter), expect);
  EXPECT_TRUE(fWarnings.isEmpty());
}

TEST_F(ExcelExport, RowsBeyondTheSheetAreDroppedWithOneWarning) {
  TablePtr table = MakeTable({{"ID", table::dtInteger}, {"X", table::dtInteger}});
  // The header row uses one of the 65536 rows, so 65535 records fit and the last 4465 are dropped.
  for (int i = 0; i < 70000; ++i) table->Insert({Variant(i), Variant(1)});
  ViewPtr view = AllRows(table.get());
  TVyxExcelExporter exporter(view.get());
  const QByteArray bytes = Export(exporter);
  // Stops the test here if there is no warning, since the next check reads the first one.
  ASSERT_EQ(fWarnings.size(), 1);
  EXPECT_EQ(fWarnings[0],
            QStringLiteral("Excel document cannot contain more than 65536 rows.\rThe rest of the document will be truncated."));
  // Walk the records: header row 0 and data rows 1..65535, nothing after.
  int cells = 0, maxRow = -1;
  // Skips the opening record: 4 bytes of kind and size plus 8 of payload.
  int pos = 12;
  while (pos + 4 <= bytes.size()) {
    uint16_t kind, size, row;
    std::memcpy(&kind, bytes.constData() + pos, 2);
    std::memcpy(&size, bytes.constData() + pos + 2, 2);
    // The end record has no payload, so the loop must leave before reading a row number from it.
    if (kind == 0x000A) break;
    std::memcpy(&row, bytes.constData() + pos + 4, 2);
    maxRow = std::max<int>(maxRow, row);
    ++cells;
    pos += 4 + size;
  }
  EXPECT_EQ(maxRow, 65535);
  // Two columns in each of the 65536 rows, header included: 131072 cells.
  EXPECT_EQ(cells, 2 * 65536);
  // The end record is still written after the rows have been cut off.
  EXPECT_EQ(bytes.right(4), Eof());
}

}  // namespace

namespace {

TEST_F(ExcelExport, LibreOfficeOpensTheFile) {
  if (!HaveTool(QStringLiteral("soffice"))) GTEST_SKIP() << "LibreOffice is not installed: the spreadsheet is not opened in it";
  TablePtr table = MakeTable({{"ID", table::dtInteger}, {"Px", table::dtDouble}, {"Name", table::dtAnsiString, 10}});
  table->Insert({Variant(1), Variant(12.5), Variant(QByteArray("x"))});
  ViewPtr view = AllRows(table.get());
  TVyxExcelExporter exporter(view.get());
  QTemporaryDir dir;
  exporter.SaveToFile(dir.filePath(QStringLiteral("t.xls")));
  const ToolResult r = RunTool(QStringLiteral("soffice"), {QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                                           QStringLiteral("csv"), QStringLiteral("--outdir"), dir.path(),
                                                           dir.filePath(QStringLiteral("t.xls"))});
  ASSERT_EQ(r.ExitCode, 0);
  // One line covers all three cell kinds: integer, floating point and text.
  EXPECT_TRUE(ReadFile(dir.filePath(QStringLiteral("t.csv"))).contains("1,12.5,x"));
}

TEST_F(ExcelExport, CustomAndFormatterColumnsBecomeTextCells) {
  // Offers both a text and a value; the expected cell shows that the text is the one exported.
  struct Exportable : table::IVyxExportable, rtl::RefCounted {
    QString ExportText() override { return QStringLiteral("5 lots"); }
    Variant ExportValue() override { return Variant(5); }
  };
  // Returns a fixed text whatever the value, so "Buy" in the output can only come from the
  // formatter and not from the stored "B".
  struct Side : table::IVyxFormat, rtl::RefCounted {
    QString Format(table::TVyxColumn*, table::TVyxRecord*, const Variant&) override { return QStringLiteral("Buy"); }
  };
  TablePtr table = MakeTable({{"V", table::dtCustomData}, {"S", table::dtChar, 1}});
  Column(table.get(), "S")->SetFormatter(rtl::Ref<table::IVyxFormat>(new Side));
  table->Insert({Variant(rtl::Ref<table::IVyxExportable>(new Exportable)), Variant(QByteArray("B"))});
  ViewPtr view = AllRows(table.get());
  TVyxExcelExporter exporter(view.get());
  exporter.SetOptions({});
  // Without options the names are not written, yet data still starts at row 1.
  EXPECT_EQ(Export(exporter), Bof() + Text(1, 0, "5 lots") + Text(1, 1, "Buy") + Eof());
}

}  // namespace
