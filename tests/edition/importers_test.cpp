/*
 * Checks how legacy QEL text lines are rearranged into the column order of a packet table, first
 * through the conversion functions alone and then through whole imports. The conversion tests
 * build both the input and the expected line from templates, so one set of cases runs under
 * several separator pairs. The import tests write bytes to a temporary file, load it through a
 * probe that records questions and errors, and read the resulting rows back as text. Separators
 * come from the format settings, which a test must install before it loads.
 */
#include "edition/importers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "reference_tables.h"
#include "rtl/format_settings.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace edition {
namespace {

// The pair a conversion is tried with: List stands in for the template's "|" and Time for its ":".
struct Separators {
  QChar List;
  QChar Time;
};

// The legacy text with "|" for the delimiter and the converted one with "|"
// and ":" for the delimiter and the time separator.
QString Legacy(const char* Text, QChar Delimiter) { return QString::fromLatin1(Text).replace(u'|', Delimiter); }
// The delimiter is replaced first, so List must not be a colon: the second replacement would turn
// those delimiters into Time as well.
QString Converted(const char* Text, Separators S) {
  return QString::fromLatin1(Text).replace(u'|', S.List).replace(u':', S.Time);
}

const Separators kSeparators[] = {{u';', u':'}, {u',', u':'}, {u';', u'.'}, {u',', u'.'}};

// With all five flags the value 10 lands in the tenth column. The flags "LS" yield "L|S||10",
// which puts it in the eighth, while "LSNP" yields one empty column and keeps it in the tenth. A
// line that ends after an empty field 10 gets no trailing delimiter, and an empty line stays
// empty.
TEST(QelImporters, OrdersLinesTakeTheCurrentArrangement) {
  struct Case {
    const char* legacy;
    const char* converted;
  };
  const Case cases[] = {
      // Flags split, fields 7 and 8 dropped, the references joined, the time separated.
      {"S|B|A|B|LSNPX|10|5|x|y|R1|R2|093000", "S|B|A|B|L|S|N|P|X|10|5|R1/R2|09:30:00"},
      // An empty field 10 leaves the activation time in its own column.
      {"S|B|A|B|LSNPX|10|5|x|y|R1||093000", "S|B|A|B|L|S|N|P|X|10|5|R1|09:30:00"},
      {"S|B|A|B|LSNPX|10|5|x|y|R1|", "S|B|A|B|L|S|N|P|X|10|5|R1"},
      // A short flags field gets fewer delimiters: the columns after it move forward.
      {"S|B|A|B|LS|10|5|x|y|R1|R2|093000", "S|B|A|B|L|S||10|5|R1/R2|09:30:00"},
      {"S|B|A|B|LSNP|10|5|x|y|R1|R2|093000", "S|B|A|B|L|S|N|P||10|5|R1/R2|09:30:00"},
      {"", ""},
  };
  for (const Separators& s : kSeparators)
    for (const Case& c : cases)
      EXPECT_EQ(ConvertQelOrdersLine(Legacy(c.legacy, s.List), s.List, s.Time), Converted(c.converted, s))
          << c.legacy << " list " << s.List.toLatin1() << " time " << s.Time.toLatin1();
}

// The converted line gains a "B" that the legacy line lacks. Of the flags only the first and
// fourth characters survive, so "LXYP" becomes "L|P" and a lone "L" becomes "L|" with an empty
// second column. Field 7, the "z", is dropped.
TEST(QelImporters, PrimaryDistributionLinesBecomeBuys) {
  struct Case {
    const char* legacy;
    const char* converted;
  };
  const Case cases[] = {
      {"S|B|A|LXYP|10|5|50|z|R1|R2", "S|B|A|B|L|P|10|5|50|R1/R2"},
      // Field 9 empty: the reference alone and a trailing empty field.
      {"S|B|A|LXYP|10|5|50|z|R1|", "S|B|A|B|L|P|10|5|50|R1|"},
      {"S|B|A|L|10|5|50|z|R1|R2", "S|B|A|B|L||10|5|50|R1/R2"},
  };
  for (const Separators& s : kSeparators)
    for (const Case& c : cases)
      EXPECT_EQ(ConvertQelPrimaryDistLine(Legacy(c.legacy, s.List), s.List), Converted(c.converted, s)) << c.legacy;
}

TEST(QelImporters, HeaderUsesTheRegionalListSeparator) {
  for (QChar separator : {QChar(u';'), QChar(u',')}) {
    rtl::TFormatSettings settings = rtl::FormatSettings();
    settings.ListSeparator = separator;
    rtl::ScopedFormatSettings scoped(settings);
    // A single arg() call fills both places, because it replaces every occurrence of the
    // lowest-numbered marker.
    EXPECT_EQ(QelHeader("SECCODE.TEXT;SECBOARD.TEXT;ACCOUNT"),
              QStringLiteral("SECCODE.TEXT%1SECBOARD.TEXT%1ACCOUNT").arg(separator));
  }
}

// A packet table with every column the importers name, as text.
class QelImport : public ::testing::Test {
protected:
  // The length of 2100 leaves room for the longest broker reference loaded below, which is
  // compared at its full size.
  QelImport() {
    fPacket = fStore->Tables()->Add(QStringLiteral("SYS_PKT_ORDER"));
    for (const char* name : {"SECCODE.TEXT", "SECBOARD.TEXT", "ACCOUNT", "BUYSELL", "MKTLIMIT", "SPLITFLAG",
                             "IMMCANCEL", "PRICEYIELDENTERTYPE", "MMORDER", "PRICE", "QUANTITY", "BROKERREF",
                             "ACTIVATIONTIME", "CPFIRMID", "MATCHREF", "SETTLECODE", "REFUNDRATE", "ACCEPTEDORDERNO"})
      fPacket->Columns()->Add(QString::fromLatin1(name), table::dtAnsiString)->SetLength(2100);
  }

  // The file is closed when the function returns, so the importer reads complete contents. Each
  // call overwrites the same path.
  QString Write(const QByteArray& Bytes) {
    const QString path = fDir.filePath(QStringLiteral("packet.txt"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Bytes);
    return path;
  }
  // The row must exist, which is why the tests assert the record count before they read cells.
  QString At(int Row, const char* Column) {
    return fPacket->Records()->GetRecord(Row)->GetDataN(QLatin1String(Column)).ToString();
  }

  // Keeps what the import asks and tells.
  template <class Importer>
  class Probe : public Importer {
  public:
    using Importer::Importer;
    QStringList Questions;
    QStringList Errors;

  protected:
    // Answering yes lets the import go on past a bad row, so the rows that did convert can still
    // be checked.
    marketdata::TImportAnswer ConfirmContinue(const QString& Message) override {
      Questions << Message;
      return marketdata::iaYes;
    }
    void ShowError(const QString& Message) override { Errors << Message; }
  };

  template <class Importer>
  marketdata::TVyxImportResult Load(Probe<Importer>& I, const QByteArray& Bytes) {
    return I.LoadFromFile(Write(Bytes), QStringLiteral("Packet"), marketdata::imNormal, {}, nullptr);
  }

  mdtest::Store fStore;
  // Obtained from fStore's tables and usable only while that store lives.
  table::TVyxTable* fPacket;
  QTemporaryDir fDir;
};

TEST_F(QelImport, FirstLineIsDataAndOrdersFillTheirColumns) {
  rtl::TFormatSettings settings = rtl::FormatSettings();
  // A comma and a dot differ from the semicolon and colon of the templates, so a separator fixed
  // in the conversion would show up in the cells.
  settings.ListSeparator = u',';
  settings.TimeSeparator = u'.';
  rtl::ScopedFormatSettings scoped(settings);
  Probe<TVyxQelOrdersImporter> importer(fPacket, nullptr, nullptr);
  // Both lines must become records, the first not being taken for a header. The second has an
  // empty field 10, so its reference is "R3" without a slash and its time still reaches
  // ACTIVATIONTIME.
  EXPECT_EQ(Load(importer, "S,B,A,B,LSNPX,10,5,x,y,R1,R2,093000\r\nS2,B,A,S,MSNPX,11,6,x,y,R3,,101500\r\n"),
            marketdata::irSuccess);
  ASSERT_EQ(fPacket->Records()->Count(), 2);
  // Runs parallel to the two value lists below: index i names the column that holds first[i] and
  // second[i].
  const char* columns[] = {"SECCODE.TEXT", "SECBOARD.TEXT", "ACCOUNT", "BUYSELL", "MKTLIMIT", "SPLITFLAG", "IMMCANCEL",
                           "PRICEYIELDENTERTYPE", "MMORDER", "PRICE", "QUANTITY", "BROKERREF", "ACTIVATIONTIME"};
  const QStringList first = {"S", "B", "A", "B", "L", "S", "N", "P", "X", "10", "5", "R1/R2", "09.30.00"};
  const QStringList second = {"S2", "B", "A", "S", "M", "S", "N", "P", "X", "11", "6", "R3", "10.15.00"};
  for (int i = 0; i < int(std::size(columns)); ++i) {
    EXPECT_EQ(At(0, columns[i]), first[i]) << columns[i];
    EXPECT_EQ(At(1, columns[i]), second[i]) << columns[i];
  }
}

TEST_F(QelImport, OverlongLegacyLineFailsItsRowByLine) {
  rtl::TFormatSettings settings = rtl::FormatSettings();
  settings.ListSeparator = u';';
  rtl::ScopedFormatSettings scoped(settings);
  // The broker reference pads the line to the length wanted.
  auto line = [](qsizetype Length) {
    // The fixed parts take 23 and 10 characters, so the padding is Length minus 33 and Length must
    // not be smaller than that.
    QByteArray text = "S;B;A;B;LSNPX;10;5;x;y;";
    const QByteArray tail = ";R2;093000";
    return text + QByteArray(Length - text.size() - tail.size(), 'r') + tail;
  };
  Probe<TVyxQelOrdersImporter> importer(fPacket, nullptr, nullptr);
  // The two lines differ only in length: one is exactly at the limit and converts, the other is
  // one character over and loses its row, which makes the result partial.
  EXPECT_EQ(Load(importer, line(kMaxQelLineLength) + "\r\n" + line(kMaxQelLineLength + 1) + "\r\n"),
            marketdata::irPartial);
  ASSERT_EQ(fPacket->Records()->Count(), 1);
  EXPECT_EQ(At(0, "ACTIVATIONTIME"), QStringLiteral("09:30:00"));
  EXPECT_TRUE(At(0, "BROKERREF").endsWith(QStringLiteral("r/R2")));
  ASSERT_EQ(importer.Questions.size(), 1);
  // The failing line is the second in the file, yet it is reported as #1.
  EXPECT_TRUE(importer.Questions[0].startsWith(QStringLiteral("Error in line #1"))) << qPrintable(importer.Questions[0]);
  EXPECT_TRUE(importer.Questions[0].contains(QStringLiteral("2042"))) << qPrintable(importer.Questions[0]);

  // The importers that keep the file's arrangement pass any line on as it is.
  fPacket->Clear();
  Probe<TVyxQelNegdealsImporter> negdeals(fPacket, nullptr, nullptr);
  // The line is 16 + 2100 = 2116 characters long, and its reference exactly fills the column.
  EXPECT_EQ(Load(negdeals, "S;B;A;B;F1;10;5;" + QByteArray(2100, 'r') + "\r\n"), marketdata::irSuccess);
  ASSERT_EQ(fPacket->Records()->Count(), 1);
  EXPECT_EQ(At(0, "BROKERREF").size(), 2100);
}

// Although the first line counts as data, a file without any line still fails with the
// missing-header error, told once.
TEST_F(QelImport, EmptyFileHasNoHeader) {
  Probe<TVyxQelSecTransfersImporter> importer(fPacket, nullptr, nullptr);
  EXPECT_EQ(Load(importer, ""), marketdata::irFailed);
  ASSERT_EQ(importer.Errors.size(), 1);
  EXPECT_EQ(importer.Errors[0], marketdata::TVyxTextImporter::ImportStr(marketdata::TVyxTextImporter::iidNoHeader));
}

}  // namespace
}  // namespace edition
