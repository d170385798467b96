/*
 * Compares exported dBase files with expected bytes put together by small helpers. A typical test
 * fills a table, takes a view of all its rows, builds an exporter on that view and checks the
 * returned bytes or the exporter's header and field definitions. Column settings are changed
 * before the exporter is built, because the definitions derive from them. The fixture pins the
 * export date and the format settings, which makes the output repeatable.
 */
#include "foundation/export/dbase_exporter.h"

#include <QDate>
#include <QTemporaryDir>

#include "foundation/export_test_helpers.h"
#include "rtl/oem_code_page.h"
#include "rtl/code_page.h"
#include "rtl/date_time.h"
#include "table/column.h"
#include "table/error.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "vyx_test.h"

#include <gtest/gtest.h>
#include <cstring>

using namespace foundation;
using namespace exporttest;
using rtl::Variant;

namespace {

class DBaseExport : public ::testing::Test {
protected:
  void SetUp() override { OnExportDate = [] { return QDate(2024, 3, 15); }; }
  // The hook outlives the fixture, so it is cleared to keep the fixed date out of other tests.
  void TearDown() override { OnExportDate = nullptr; }
  rtl::ScopedFormatSettings fSettings{TestSettings()};
};

// Goes from UTF-8 to the ANSI code page and then to OEM. The second step replaces byte for byte,
// so the length stays the same.
QByteArray Oem(const char* Utf8) {
  QByteArray bytes = rtl::UnicodeToAnsi(QString::fromUtf8(Utf8));
  rtl::AnsiToOemInPlace(bytes.data(), size_t(bytes.size()));
  return bytes;
}

// A descriptor takes 32 bytes: name from 0, type at 11, length at 16, decimals at 17. The zero
// fill also ends the name, and length has a single byte, so 255 is the largest value it can hold.
QByteArray Descriptor(const char* Name, char Type, int Length, int Decimals) {
  QByteArray d(32, '\0');
  std::memcpy(d.data(), Name, std::strlen(Name));
  d[11] = Type;
  d[16] = char(Length);
  d[17] = char(Decimals);
  return d;
}

QByteArray Header(uint32_t Records, uint16_t HeadLen, uint16_t RecLen) {
  QByteArray h(32, '\0');
  h[0] = 3;
  // The year is stored as an offset from 1900: 2024 - 1900 = 124. Month and day follow, matching
  // the date set by the fixture.
  h[1] = char(124);
  h[2] = 3;
  h[3] = 15;
  // Numbers are copied in the byte order of the host, which matches the file's low-byte-first
  // order on little-endian machines.
  std::memcpy(h.data() + 4, &Records, 4);
  std::memcpy(h.data() + 8, &HeadLen, 2);
  std::memcpy(h.data() + 10, &RecLen, 2);
  h[29] = char(0x26);
  return h;
}

TEST(OemCodePage, ReencodesCyrillicAndMarksWhatItLacks) {
  EXPECT_EQ(rtl::AnsiToOemByte(0xC0), 0x80);  // А
  EXPECT_EQ(rtl::AnsiToOemByte(0xFF), 0xEF);  // я
  EXPECT_EQ(rtl::AnsiToOemByte(0xA8), 0xF0);  // Ё
  EXPECT_EQ(rtl::AnsiToOemByte(0xB9), 0xFC);  // №
  EXPECT_EQ(rtl::AnsiToOemByte(0x88), '?');   // €
  EXPECT_EQ(rtl::AnsiToOemByte('A'), 'A');
  // Each upper ANSI byte that has an OEM counterpart must decode to the same Unicode character.
  // Bytes that became a question mark have lost their identity and are left out.
  for (int b = 0x80; b < 0x100; ++b)
    if (rtl::AnsiToOemByte(uint8_t(b)) != '?') {
      EXPECT_EQ(rtl::OemCharToUnicode(rtl::AnsiToOemByte(uint8_t(b))), rtl::AnsiCharToUnicode(uint8_t(b))) << b;
    }
}

TEST_F(DBaseExport, GoldenBytesOfHeaderDescriptorsAndBlankFilledRecords) {
  TablePtr table = MakeTable({{"ID", table::dtInteger}, {"Name", table::dtAnsiString, 8},
                              {"Price", table::dtDouble, 0, 2}, {"Day", table::dtDate}, {"Ok", table::dtBoolean},
                              {"At", table::dtDateTime}});
  const double day = rtl::EncodeDate(2024, 3, 15);
  // The carriage return is dropped and the line feed kept, so six letters, the line feed and one
  // space fill the eight bytes.
  table->Insert({Variant(7), Variant(rtl::UnicodeToAnsi(QString::fromUtf8("Привет\r\n"))), Variant(12.5),
                 Variant::FromDate(day), Variant(true), Variant::FromDate(day + rtl::EncodeTime(13, 5, 0, 0))});
  // Covers the blank and edge values: nulls become spaces over the full field width, -0.004 rounds
  // to 0.00 without a minus, and a date-time at midnight is written as the date alone.
  table->Insert({Variant(-3), Variant::Null(), Variant(-0.004), Variant::Null(), Variant(false), Variant::FromDate(day)});
  ViewPtr view = AllRows(table.get());
  TVyxDBaseExporter exporter(view.get());
  // The header length is 32 + 6 * 32 + 1 = 225, the last byte being the carriage return after the
  // descriptors. A record is 65 bytes: one leading space plus the field widths. Numbers are
  // aligned right and texts left, and one 0x1A byte closes the file.
  const QByteArray expect =
      Header(2, 32 + 6 * 32 + 1, 1 + 11 + 8 + 17 + 8 + 1 + 19) + Descriptor("ID", 'N', 11, 0) +
      Descriptor("Name", 'C', 8, 0) + Descriptor("Price", 'N', 17, 2) + Descriptor("Day", 'D', 8, 0) +
      Descriptor("Ok", 'L', 1, 0) + Descriptor("At", 'C', 19, 0) + "\r" +
      " " + "          7" + Oem("Привет\n ") + "            12.50" + "20240315" + "Y" + "2024.03.15 13:05:00" +
      " " + "         -3" + "        " + "             0.00" + "        " + "N" + "2024.03.15         " +
      "\x1a";
  EXPECT_EQ(Export(exporter), expect);
}

TEST_F(DBaseExport, EmptyViewCountsNoRecords) {
  TablePtr table = MakeTable({{"ID", table::dtSmall}});
  ViewPtr view = AllRows(table.get());
  TVyxDBaseExporter exporter(view.get());
  // With no rows the file is still complete: 32 + 32 + 1 = 65 header bytes and the closing byte.
  // The record length stays 1 + 6 = 7.
  EXPECT_EQ(Export(exporter), Header(0, 65, 7) + Descriptor("ID", 'N', 6, 0) + "\r\x1a");
  // Without the column announcements the header still carries its descriptors.
  TVyxDBaseExporter bare(view.get());
  bare.SetOptions({});
  EXPECT_EQ(Export(bare), Header(0, 65, 7) + Descriptor("ID", 'N', 6, 0) + "\r\x1a");
}

TEST_F(DBaseExport, LongNamesGetCountersAndLengthsStayValid) {
  TablePtr table = MakeTable({{"ABCDEFGHIJK1", table::dtSmall}, {"ABCDEFGHIJK2", table::dtSmall},
                              {"ABCDEFGHIJK3", table::dtSmall}, {"SHORT", table::dtAnsiString, 400},
                              {"Tiny", table::dtDouble, 0, 9}});
  Column(table.get(), "Tiny")->SetLength(1);
  Column(table.get(), "Tiny")->SetPrecision(1);
  ViewPtr view = AllRows(table.get());
  TVyxDBaseExporter exporter(view.get());
  const auto& defs = exporter.FieldDefs();
  ASSERT_EQ(defs.size(), 5u);
  // Names are cut to ten characters. The first keeps its cut form; the next ones would collide, so
  // a counter replaces their last character.
  EXPECT_STREQ(defs[0].name, "ABCDEFGHIJ");
  EXPECT_STREQ(defs[1].name, "ABCDEFGHI2");
  EXPECT_STREQ(defs[2].name, "ABCDEFGHI3");
  // A length of 400 does not fit the descriptor's single length byte and is capped.
  EXPECT_EQ(defs[3].len, 255);
  // The length of 1 grows to 3: one digit, the point and one decimal.
  EXPECT_EQ(defs[4].len, 3);
  EXPECT_EQ(defs[4].places, 1);  // below the length, room for the point
  EXPECT_EQ(exporter.Header().headLen, 32 + 5 * 32 + 1);
  // Three small integers of 6 bytes, the capped text and the widened number, after the leading
  // byte: 277 in total.
  EXPECT_EQ(exporter.Header().recLen, 1 + 6 * 3 + 255 + 3);
}

TEST_F(DBaseExport, NumberTooLongForItsFieldIsStarsNotItsLastDigits) {
  TablePtr table = MakeTable({{"Qty", table::dtInteger}, {"Px", table::dtDouble, 0, 2}});
  Column(table.get(), "Qty")->SetLength(4);
  // 123456 needs six places where the field has four, so the whole field becomes stars. A cut
  // number would look like a valid but different one.
  table->Insert({Variant(123456), Variant(99.5)});
  // -999 fills its four places exactly. 1e30 is too long for fixed form in 17 places, so it is
  // written in scientific form.
  table->Insert({Variant(-999), Variant(1e30)});
  ViewPtr view = AllRows(table.get());
  TVyxDBaseExporter exporter(view.get());
  const QByteArray bytes = Export(exporter);
  const int head = exporter.Header().headLen;
  const int rec = exporter.Header().recLen;
  ASSERT_EQ(exporter.FieldDefs()[0].len, 4);
  EXPECT_EQ(bytes.mid(head, rec), QByteArray(" ****") + QByteArray(12, ' ') + "99.50");
  EXPECT_EQ(bytes.mid(head + rec, rec), QByteArray(" -999") + QByteArray(13, ' ') + "1E30");
}

// Refuses every other row.
class OddRowsExporter : public TVyxDBaseExporter {
public:
  using TVyxDBaseExporter::TVyxDBaseExporter;

protected:
  bool AcceptRecord(int Row) override { return Row % 2 == 1; }
};

TEST_F(DBaseExport, RecordCountIsTheRecordsWrittenForRangesAndRefusedRows) {
  TablePtr table = MakeTable({{"ID", table::dtByte}});
  for (int i = 0; i < 7; ++i) table->Insert({Variant(i)});
  ViewPtr view = AllRows(table.get());
  struct Case { int from, to; uint32_t records; };
  // Rows count from 0 and both ends are included; -1 as the end means the last row. Of rows 0 to 6
  // only 1, 3 and 5 are accepted, so 2..4 yields one record and 6..6 yields none.
  const Case cases[] = {{0, -1, 3}, {2, 4, 1}, {5, 5, 1}, {6, 6, 0}};
  for (const Case& c : cases) {
    OddRowsExporter exporter(view.get());
    const QByteArray bytes = Export(exporter, c.from, c.to);
    uint32_t records;
    std::memcpy(&records, bytes.constData() + 4, 4);
    EXPECT_EQ(records, c.records) << c.from << ".." << c.to;
    // The size proves that the count in the header agrees with the records really present; the
    // extra 1 is the closing byte.
    EXPECT_EQ(bytes.size(), exporter.Header().headLen + int(c.records) * exporter.Header().recLen + 1);
  }
  TVyxDBaseExporter plain(view.get());
  const QByteArray part = Export(plain, 1, 2);
  uint32_t records;
  std::memcpy(&records, part.constData() + 4, 4);
  EXPECT_EQ(records, 2u);
}

TEST_F(DBaseExport, ZeroEmptyIsBlankUnlessZeroesAreShownAndRowDecimalsSetTheScale) {
  TablePtr table = MakeTable({{"Qty", table::dtInteger}, {"Px", table::dtDouble}});
  Column(table.get(), "Qty")->SetAttributes(table::TVyxAttributes{table::caAllowNull, table::caZeroEmpty});
  Column(table.get(), "Px")->SetAttributes(table::TVyxAttributes{table::caAllowNull, table::caRowDecimals});
  // The decimals belong to the record, not the column. The exporter picks up the 3 for the field's
  // scale, so 1.25 comes out as 1.250.
  table->Insert({Variant(0), Variant(1.25)})->SetDecimals(3);
  ViewPtr view = AllRows(table.get());
  TVyxDBaseExporter exporter(view.get());
  EXPECT_EQ(exporter.Decimals(), 3);
  EXPECT_EQ(exporter.FieldDefs()[1].places, 3);
  const int head = exporter.Header().headLen;
  QByteArray bytes = Export(exporter);
  // Offset 1 skips the record's leading byte; Qty takes 11 bytes, so Px starts at offset 12.
  EXPECT_EQ(bytes.mid(head + 1, 11), QByteArray(11, ' '));
  EXPECT_EQ(bytes.mid(head + 12, 17), QByteArray("            1.250"));
  TVyxDBaseExporter zeroes(view.get());
  // The same zero now appears, so this setting overrides the column's zero-is-empty attribute. The
  // column layout is unchanged, which is why head can be reused.
  zeroes.SetShowZeroes(true);
  bytes = Export(zeroes);
  EXPECT_EQ(bytes.mid(head + 1, 11), QByteArray("          0"));
}

TEST_F(DBaseExport, UnsupportedColumnTypeRaisesAtCreation) {
  TablePtr table = MakeTable({{"X", table::dtExtended}});
  ViewPtr view = AllRows(table.get());
  // The error comes from the constructor, before any output is asked for.
  EXPECT_THROW(TVyxDBaseExporter{view.get()}, table::EVyxError);
}

TEST_F(DBaseExport, LibreOfficeOpensTheFile) {
  if (!HaveTool(QStringLiteral("soffice"))) GTEST_SKIP() << "LibreOffice is not installed: the dBase file is not opened in it";
  TablePtr table = MakeTable({{"ID", table::dtInteger}, {"Name", table::dtAnsiString, 10}});
  table->Insert({Variant(1), Variant(QByteArray("x"))});
  ViewPtr view = AllRows(table.get());
  TVyxDBaseExporter exporter(view.get());
  // The directory and everything written to it are removed when this object goes out of scope.
  QTemporaryDir dir;
  exporter.SaveToFile(dir.filePath(QStringLiteral("t.dbf")));
  const ToolResult r = RunTool(QStringLiteral("soffice"), {QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                                           QStringLiteral("csv"), QStringLiteral("--outdir"), dir.path(),
                                                           dir.filePath(QStringLiteral("t.dbf"))});
  ASSERT_EQ(r.ExitCode, 0);
  EXPECT_TRUE(ReadFile(dir.filePath(QStringLiteral("t.csv"))).contains("1,x"));
}

}  // namespace
