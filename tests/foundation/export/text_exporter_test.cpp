/*
 * Checks the delimited text export byte by byte: quoting, number and date forms, the choice of
 * columns and rows, progress reports and failed saves. A test builds a table in memory, takes a
 * view of its rows and gives it to an exporter, whose output comes back through the Export helper,
 * a stream or a file. Column lists are passed to the constructor, while options, delimiter and
 * indicator are set before the export starts. The expected texts depend on the format settings
 * that the fixture holds for the length of a test.
 */
#include "foundation/export/text_exporter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "foundation/export_test_helpers.h"
#include "foundation/export/dbase_exporter.h"
#include "rtl/code_page.h"
#include "rtl/exceptions.h"
#include "rtl/streams.h"
#include "table/column.h"
#include "table/fixed/fixed.h"
#include "rtl/date_time.h"
#include "table/error.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "vyx_test.h"

#include <gtest/gtest.h>
#include <cerrno>

using namespace foundation;
using namespace exporttest;
using rtl::Variant;

namespace {

class TextExport : public ::testing::Test {
protected:
  rtl::ScopedFormatSettings fSettings{TestSettings()};
};

// Exported bytes are in the ANSI code page while the literals here are UTF-8, so expected Cyrillic
// text has to be converted before it is compared.
QByteArray Ansi(const char* Utf8) { return rtl::UnicodeToAnsi(QString::fromUtf8(Utf8)); }

// ID Integer, Name AnsiString(20), Price Double with 2 decimals, Qty Int64.
TablePtr Trades() {
  return MakeTable({{"ID", table::dtInteger}, {"Name", table::dtAnsiString, 20},
                    {"Price", table::dtDouble, 0, 2}, {"Qty", table::dtInt64}});
}

TEST_F(TextExport, WritesTheNamesLineWithLfAndEachRecordWithCrLf) {
  TablePtr table = Trades();
  table->Insert({Variant(1), Variant(QByteArray("plain")), Variant(12.5), Variant(int64_t(100))});
  // The name holds both the delimiter and quotes, so it is enclosed and its quotes are doubled.
  // -0.125 lies halfway between two values with 2 decimals and is rounded away from zero to -0.13.
  table->Insert({Variant(2), Variant(QByteArray("a;\"b\"")), Variant(-0.125), Variant(int64_t(-7))});
  // A CR LF inside a value is written as a single LF. 1e20 turns to exponent form despite the
  // column's two decimals.
  table->Insert({Variant(3), Variant(QByteArray("two\r\nlines")), Variant(1e20), Variant(int64_t(0))});
  table->Insert({Variant(4), Variant(QByteArray("\n")), Variant::Null(), Variant::Null()});
  ViewPtr view = AllRows(table.get());
  TVyxTextExporter exporter(view.get());
  // The names line ends in LF alone, unlike the records. A null leaves nothing between its
  // delimiters, but the delimiters themselves remain.
  EXPECT_EQ(Export(exporter), QByteArray("ID;Name;Price;Qty\n"
                                         "1;plain;12.50;100\r\n"
                                         "2;\"a;\"\"b\"\"\";-0.13;-7\r\n"
                                         "3;\"two\nlines\";1E20;0\r\n"
                                         "4;\"\n\";;\r\n"));
}

TEST_F(TextExport, EmptyViewGivesTheNamesLineOnly) {
  TablePtr table = Trades();
  ViewPtr view = AllRows(table.get());
  TVyxTextExporter exporter(view.get());
  EXPECT_EQ(Export(exporter), QByteArray("ID;Name;Price;Qty\n"));
}

TEST_F(TextExport, DelimiterZeroRunsValuesTogetherAndQuotesOnlyForTheQuoteAndLineBreaks) {
  TablePtr table = Trades();
  table->Insert({Variant(1), Variant(QByteArray("a;b")), Variant(1.0), Variant(int64_t(2))});
  table->Insert({Variant(3), Variant(QByteArray("x\"y")), Variant(0.5), Variant(int64_t(4))});
  ViewPtr view = AllRows(table.get());
  TVyxTextExporter exporter(view.get());
  // A zero character means that nothing is written between values. The semicolon in "a;b" then has
  // no special meaning and needs no quotes, while the quote in the second row still does.
  exporter.SetDelimiter(QChar(0));
  EXPECT_EQ(Export(exporter), QByteArray("IDNamePriceQty\n1a;b1.002\r\n3\"x\"\"y\"0.504\r\n"));
}

TEST_F(TextExport, RowRangeIsClampedToTheView) {
  TablePtr table = MakeTable({{"ID", table::dtInteger}});
  for (int i = 0; i < 4; ++i) table->Insert({Variant(i)});
  ViewPtr view = AllRows(table.get());
  struct Case { int from, to; const char* expect; };
  // A last row of -1 means the end of the view. A start of 9 is pulled back to the last row, 3,
  // and -5 is raised to 0, but a start behind the end, as in 3 to 1, gives no rows and no error.
  const Case cases[] = {{0, -1, "0\r\n1\r\n2\r\n3\r\n"}, {1, 2, "1\r\n2\r\n"}, {9, -1, "3\r\n"},
                        {-5, 1, "0\r\n1\r\n"}, {2, 99, "2\r\n3\r\n"}, {3, 1, ""}};
  for (const Case& c : cases) {
    TVyxTextExporter exporter(view.get());
    // An empty option set drops the names line, so the output consists of rows alone.
    exporter.SetOptions({});
    EXPECT_EQ(Export(exporter, c.from, c.to), QByteArray(c.expect)) << c.from << ".." << c.to;
  }
}

TEST_F(TextExport, ChoosesListedColumnsTrimmedOnceAndSkipsCommentsAndUnknownNames) {
  TablePtr table = Trades();
  table->Insert({Variant(1), Variant(QByteArray("n")), Variant(2.0), Variant(int64_t(3))});
  ViewPtr view = AllRows(table.get());
  // Blanks around a name are trimmed, a leading semicolon marks a comment, and empty or unknown
  // names are passed over. "qty" repeats "Qty" in another case and is not written twice. The
  // columns follow this list, not the table.
  const QStringList fields{QStringLiteral(" Qty "), QStringLiteral(";ID"), QString(), QStringLiteral("Nope"),
                           QStringLiteral("qty"), QStringLiteral("Name")};
  TVyxTextExporter exporter(view.get(), &fields);
  EXPECT_EQ(Export(exporter), QByteArray("Qty;Name\n3;n\r\n"));
}

TEST_F(TextExport, WithoutAListTakesVisibleColumnsInBuildOrderLessTheHiddenOnes) {
  TablePtr table = Trades();
  Column(table.get(), "Price")->SetIndex(0);  // moved, but exported where it was built
  Column(table.get(), "Name")->SetVisibility(table::viNothing);
  // The values are set by name because the moved column makes the positions differ from the order
  // in which the columns were built.
  table::TVyxRecord* row = table->NewRow(false);
  row->SetDataN(QStringLiteral("ID"), Variant(1));
  row->SetDataN(QStringLiteral("Name"), Variant(QByteArray("n")));
  row->SetDataN(QStringLiteral("Price"), Variant(2.0));
  row->SetDataN(QStringLiteral("Qty"), Variant(int64_t(3)));
  table->Records()->Add(row);
  ViewPtr view = AllRows(table.get());
  // Hidden names are matched without regard to case, so QTY removes Qty.
  const QStringList hidden{QStringLiteral("QTY")};
  TVyxTextExporter exporter(view.get(), nullptr, &hidden);
  EXPECT_EQ(Export(exporter), QByteArray("ID;Price\n1;2.00\r\n"));
}

TEST_F(TextExport, PrettyNamesUseTheNamingListThenTheLabelAndQuoteWhatWouldBreakTheLine) {
  TablePtr table = Trades();
  Column(table.get(), "Price")->SetDisplayLabel(QString::fromUtf8("Цена; руб"));
  Column(table.get(), "Qty")->SetDisplayLabel(QStringLiteral("Qty \"lots\""));
  ViewPtr view = AllRows(table.get());
  // The naming list comes first and is matched without case, so ID becomes "Number". Price and Qty
  // take their display labels, and Name, which has neither, keeps its own name.
  const QStringList naming{QStringLiteral("id=Number")};
  TVyxTextExporter exporter(view.get(), nullptr, nullptr, &naming);
  // Without this the names line would show the plain column names, as in the other tests.
  exporter.SetPrettyNames(true);
  EXPECT_EQ(Export(exporter), QByteArray("Number;Name;") + Ansi("\"Цена; руб\"") + QByteArray(";\"Qty \"\"lots\"\"\"\n"));
}

TEST_F(TextExport, ZeroEmptyNullAndFormatterColumns) {
  TablePtr table = MakeTable({{"Qty", table::dtInteger}, {"Side", table::dtChar, 1}, {"Fee", table::dtCurrency}});
  Column(table.get(), "Qty")->SetAttributes(table::TVyxAttributes{table::caAllowNull, table::caZeroEmpty});
  Column(table.get(), "Fee")->SetAttributes(table::TVyxAttributes{table::caAllowNull, table::caZeroEmpty});
  // One result contains the delimiter, to show that a formatter's text is quoted like any other
  // value. A null would also give "Sell;x" here, so the empty last row proves that nulls do not
  // reach the formatter.
  struct BuySell : table::IVyxFormat, rtl::RefCounted {
    QString Format(table::TVyxColumn*, table::TVyxRecord*, const Variant& Value) override {
      return Value.ToString() == QLatin1String("B") ? QString::fromUtf8("Купля") : QStringLiteral("Sell;x");
    }
  };
  Column(table.get(), "Side")->SetFormatter(rtl::Ref<table::IVyxFormat>(new BuySell));
  table->Insert({Variant(0), Variant(QByteArray("B")), Variant(rtl::Currency::FromScaled(0))});
  // Currency counts in ten-thousandths: -12345 is -1.2345 and is written as -1.23.
  table->Insert({Variant(5), Variant(QByteArray("S")), Variant(rtl::Currency::FromScaled(-12345))});
  table->Insert({Variant::Null(), Variant::Null(), Variant::Null()});
  ViewPtr view = AllRows(table.get());
  TVyxTextExporter exporter(view.get());
  exporter.SetOptions({});
  // Zeroes in the first row are empty because of caZeroEmpty. The null row looks the same there,
  // so the reader of the text cannot tell the two apart.
  EXPECT_EQ(Export(exporter), Ansi(";Купля;\r\n5;\"Sell;x\";-1.23\r\n;;\r\n"));
}

TEST_F(TextExport, RowDecimalsFormatEachRowWithItsOwnDecimals) {
  TablePtr table = MakeTable({{"Price", table::dtDouble}});
  Column(table.get(), "Price")->SetAttributes(table::TVyxAttributes{table::caAllowNull, table::caRowDecimals});
  const int decimals[] = {0, 1, 4, -1};
  // The decimals belong to the row, not the column, so 2.5 is written as 3, 2.5 and 2.5000. A
  // value of -1 sets no fixed number of places and leaves 2.5 as it is.
  for (int d : decimals) table->Insert({Variant(2.5)})->SetDecimals(d);
  ViewPtr view = AllRows(table.get());
  TVyxTextExporter exporter(view.get());
  exporter.SetOptions({});
  EXPECT_EQ(Export(exporter), QByteArray("3\r\n2.5\r\n2.5000\r\n2.5\r\n"));
}

TEST_F(TextExport, DatesTimesAndFixedValuesFollowTheSettings) {
  TablePtr table = MakeTable({{"At", table::dtDateTime}, {"Day", table::dtDate}, {"Time", table::dtTime},
                              {"Px", table::dtFixed}, {"Ok", table::dtBoolean}});
  const double day = rtl::EncodeDate(2024, 3, 15);
  const double time = rtl::EncodeTime(13, 5, 0, 0);
  // A date-time is the sum of whole days and a fraction of a day, which is why date and time can
  // simply be added. The fixed value holds 145 with three places, that is 0.145.
  table->Insert({Variant::FromDate(day + time), Variant::FromDate(day), Variant::FromDate(time),
                 Variant(table::TFixed(145, 3)), Variant(true)});
  // Midnight is the edge case: the date-time column leaves out a zero time, but the time column
  // still writes 00:00:00.
  table->Insert({Variant::FromDate(day), Variant::FromDate(day), Variant::FromDate(0.0),
                 Variant(table::TFixed(-5, 0)), Variant(false)});
  ViewPtr view = AllRows(table.get());
  TVyxTextExporter exporter(view.get());
  exporter.SetOptions({});
  EXPECT_EQ(Export(exporter), QByteArray("15.03.2024 13:05:00;15.03.2024;13:05:00;0.145;Y\r\n"
                                         "15.03.2024;15.03.2024;00:00:00;-5;N\r\n"));
}

TEST_F(TextExport, UnsupportedTypeRaisesAtTheFirstValue) {
  TablePtr table = MakeTable({{"W", table::dtWideString, 10}});
  // The value must not be null. A null in a wide string column is exported as an empty value,
  // which the progress test relies on.
  table->Insert({Variant(QStringLiteral("x"))});
  ViewPtr view = AllRows(table.get());
  TVyxTextExporter exporter(view.get());
  EXPECT_THROW(Export(exporter), table::EVyxError);
}

// The indicator hears one Start, a step per row (refused rows too) and one
// Stop, also when the save fails.
struct Indicator : table::IProgressIndicator {
  QString text;
  // The count starts at -1 so that a missing Start can be told from a Start with zero rows.
  int count = -1, steps = 0, stops = 0;
  table::TIndicatorCounterStyle style = table::icsNone;
  void Start(const QString& Status, int Count, table::TIndicatorCounterStyle Style) override {
    text = Status;
    count = Count;
    style = Style;
  }
  void Range(int) override {}
  // The steps are added up, so the total is right whether rows are reported singly or in groups.
  void Step(int Delta) override { steps += Delta; }
  void Stop() override { ++stops; }
};

TEST_F(TextExport, ProgressNamesTheTableAndStopsAlsoOnFailure) {
  TablePtr table = MakeTable({{"ID", table::dtInteger}, {"W", table::dtWideString, 4}});
  table->SetCaption(QStringLiteral("Trades"));
  for (int i = 0; i < 3; ++i) table->Insert({Variant(i), Variant::Null()});
  ViewPtr view = AllRows(table.get());
  Indicator indicator;
  TVyxTextExporter exporter(view.get());
  exporter.SetIndicator(&indicator);
  // Rows 1 to the end are two of the three, and the announced count is that of the range, not of
  // the table.
  Export(exporter, 1, -1);
  EXPECT_EQ(indicator.text, QStringLiteral("Saving \"Trades\" table..."));
  EXPECT_EQ(indicator.count, 2);
  EXPECT_EQ(indicator.style, table::icsPercent);
  EXPECT_EQ(indicator.steps, 2);
  EXPECT_EQ(indicator.stops, 1);

  // The view was taken before this row was added and still shows it. Its wide string value is the
  // first one that is not null, so the export fails on the last row, after the indicator has
  // started.
  table->Insert({Variant(9), Variant(QStringLiteral("w"))});
  // A fresh indicator is used so that the single Stop of the first export is not counted here.
  Indicator failing;
  TVyxTextExporter again(view.get());
  again.SetIndicator(&failing);
  EXPECT_THROW(Export(again), table::EVyxError);
  EXPECT_EQ(failing.stops, 1);
}

// A stream that takes a few bytes at a time, says "try again" now and then,
// and can fail for good.
class StubbornStream : public rtl::TMemoryStream {
public:
  int againEvery = 0;  // every n-th call stores nothing, errno EAGAIN
  // When set, each call fails with -1 and EIO, before the retry rule is looked at.
  bool broken = false;
  // Calls that store nothing count too, otherwise the same call number would come round again and
  // the stream would never move on.
  int calls = 0;
  // The result tells the writer what to do: a positive number is what was taken, at most 3 bytes,
  // zero with EAGAIN asks for another try, and -1 is final.
  int64_t Write(const void* Buffer, int64_t Count) override {
    ++calls;
    if (broken) {
      errno = EIO;
      return -1;
    }
    if (againEvery && calls % againEvery == 0) {
      errno = EAGAIN;
      return 0;
    }
    return rtl::TMemoryStream::Write(Buffer, std::min<int64_t>(Count, 3));
  }
};

TEST_F(TextExport, ShortWritesContinueWithTheRestAndFailuresRaiseStreamWriteError) {
  TablePtr table = Trades();
  table->Insert({Variant(1), Variant(QByteArray("plain")), Variant(12.5), Variant(int64_t(100))});
  ViewPtr view = AllRows(table.get());
  StubbornStream partial;
  // The expected 37 bytes need at least 13 storing calls at 3 bytes each, so the refused fifth
  // call is certain to happen in the middle of the output.
  partial.againEvery = 5;
  TVyxTextExporter exporter(view.get());
  exporter.SaveToStream(&partial);
  // A rest sent from the wrong position, or sent twice after a refusal, would show up in this
  // comparison.
  EXPECT_EQ(QByteArray(static_cast<const char*>(partial.Memory()), qsizetype(partial.Size())),
            QByteArray("ID;Name;Price;Qty\n1;plain;12.50;100\r\n"));

  StubbornStream broken;
  broken.broken = true;
  TVyxTextExporter failing(view.get());
  // The exception is caught by hand because its message is checked as well as its type.
  try {
    failing.SaveToStream(&broken);
    FAIL() << "no error";
  } catch (const rtl::EWriteError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Stream write error"));
  }
}

TEST_F(TextExport, FileIsReplacedOnlyBySuccessfulSaves) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("trades.csv"));
  {
    // The inner block closes the file, and so writes its content, before the export touches the
    // same path.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous");
  }
  TablePtr table = MakeTable({{"ID", table::dtInteger}, {"W", table::dtWideString, 4}});
  table->Insert({Variant(1), Variant::Null()});
  // The unsupported value stands in the second row, so the save breaks after the first row has
  // been handled and not before any output exists.
  table->Insert({Variant(2), Variant(QStringLiteral("w"))});
  ViewPtr view = AllRows(table.get());
  TVyxTextExporter failing(view.get());
  EXPECT_THROW(failing.SaveToFile(path), table::EVyxError);
  EXPECT_EQ(ReadFile(path), QByteArray("previous"));
  // The listing must contain the target alone: a failed save leaves no second file beside it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("trades.csv")});

  // Choosing ID leaves out the column that cannot be exported, so the same view now saves and the
  // old content is replaced.
  const QStringList fields{QStringLiteral("ID")};
  TVyxTextExporter exporter(view.get(), &fields);
  exporter.SaveToFile(path);
  EXPECT_EQ(ReadFile(path), QByteArray("ID\n1\r\n2\r\n"));
}

TEST_F(TextExport, PythonCsvReadsBackEveryValue) {
  if (!HaveTool(QStringLiteral("python3"))) GTEST_SKIP() << "python3 is not installed";
  TablePtr table = Trades();
  // The names cover what a reader could misread: delimiter, quotes at the start or end, line
  // breaks, a lone delimiter and an empty text.
  const char* names[] = {"plain", "a;\"b\"", "two\r\nlines", "\n", "\"lead", "trail\"", ";", ""};
  int id = 0;
  for (const char* name : names) table->Insert({Variant(++id), Variant(QByteArray(name)), Variant(id * 1.25), Variant(int64_t(id))});
  ViewPtr view = AllRows(table.get());
  TVyxTextExporter exporter(view.get());
  // On the Python side the line ends are kept when the text is split, since the csv reader needs
  // them to join a quoted value that runs over two lines.
  const QByteArray bytes = Export(exporter);
  // The reader gets the rows back and prints them with repr, one per line.
  const ToolResult result = RunTool(QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import csv,sys\n"
                      "rows=list(csv.reader(sys.stdin.buffer.read().decode('cp1251').splitlines(True), delimiter=';'))\n"
                      "print(len(rows))\n"
                      "[print(repr(r)) for r in rows]\n")},
      bytes);
  ASSERT_EQ(result.ExitCode, 0) << result.Output.constData();
  const QList<QByteArray> lines = result.Output.trimmed().split('\n');
  // Ten lines in total: the row count, the names line and the eight records. The check comes
  // before the indexing below.
  ASSERT_EQ(lines.size(), 2 + int(std::size(names)));
  EXPECT_EQ(lines[0], QByteArray::number(1 + int(std::size(names))));
  EXPECT_EQ(lines[1], QByteArray("['ID', 'Name', 'Price', 'Qty']"));
  EXPECT_EQ(lines[2], QByteArray("['1', 'plain', '1.25', '1']"));
  EXPECT_EQ(lines[3], QByteArray("['2', 'a;\"b\"', '2.50', '2']"));
  // Python's repr shows the line break as \n. The CR is gone because the exporter writes a CR LF
  // inside a value as LF.
  EXPECT_EQ(lines[4], QByteArray("['3', 'two\\nlines', '3.75', '3']"));
  EXPECT_EQ(lines[5], QByteArray("['4', '\\n', '5.00', '4']"));
  EXPECT_EQ(lines[6], QByteArray("['5', '\"lead', '6.25', '5']"));
  EXPECT_EQ(lines[7], QByteArray("['6', 'trail\"', '7.50', '6']"));
  EXPECT_EQ(lines[8], QByteArray("['7', ';', '8.75', '7']"));
  EXPECT_EQ(lines[9], QByteArray("['8', '', '10.00', '8']"));
}

}  // namespace

namespace {

// A detail table whose firm name is looked up through its firm code.
struct Lookup {
  // The store owns both tables, and the two raw pointers are valid for as long as it lives. A view
  // of either table should therefore not outlive this object.
  table::VyxPtr<table::TVyxStore> store{new table::TVyxStore(QStringLiteral("ExportLookup"))};
  table::TVyxTable* master;
  table::TVyxTable* detail;
  Lookup() {
    master = store->Tables()->Add(QStringLiteral("Firms"));
    master->Columns()->Add(QStringLiteral("ID"), table::dtInteger);
    master->Columns()->Add(QStringLiteral("Name"), table::dtAnsiString)->SetLength(10);
    master->SetPrimaryKey(QStringLiteral("ID"));
    detail = store->Tables()->Add(QStringLiteral("Orders"));
    detail->Columns()->Add(QStringLiteral("No"), table::dtInteger);
    detail->Columns()->Add(QStringLiteral("FirmID"), table::dtInteger);
    // The arguments are the new column, the master table, the key column here, the key column
    // there and the column to show. FirmID 7 thus leads to "Alpha".
    detail->Columns()->Add(QStringLiteral("Firm"), QStringLiteral("Firms"), QStringLiteral("FirmID"), QStringLiteral("ID"),
                           QStringLiteral("Name"));
    master->Insert({Variant(7), Variant(QByteArray("Alpha"))});
    detail->Insert({Variant(1), Variant(7)});
  }
};

TEST_F(TextExport, ReferenceColumnsAreExportedThroughTheirKeyColumn) {
  struct Case { bool keyVisible; const char* hidden; const char* expect; };
  // Without a field list, Firm is replaced by its key FirmID, which appears once even if it is
  // visible itself, and also when it is not. Hiding FirmID by name removes it for good, while
  // hiding Firm leaves a visible FirmID in place.
  const Case cases[] = {
      {true, "", "No;FirmID\n1;7\r\n"},
      {false, "", "No;FirmID\n1;7\r\n"},
      {false, "FirmID", "No\n1\r\n"},
      {true, "Firm", "No;FirmID\n1;7\r\n"},
  };
  for (const Case& c : cases) {
    // The tables are built anew for each case because the visibility set below is stored in the
    // column.
    Lookup l;
    Column(l.detail, "FirmID")->SetVisibility(c.keyVisible ? table::viRegular : table::viNothing);
    ViewPtr view = AllRows(l.detail);
    // For the cases without a hidden name this is a list with one empty entry, which matches no
    // column.
    const QStringList hidden{QString::fromLatin1(c.hidden)};
    TVyxTextExporter exporter(view.get(), nullptr, &hidden);
    EXPECT_EQ(Export(exporter), QByteArray(c.expect)) << c.keyVisible << " " << c.hidden;
  }
  // Listed by name, a reference column is taken as it is.
  Lookup l;
  ViewPtr view = AllRows(l.detail);
  const QStringList fields{QStringLiteral("Firm")};
  TVyxTextExporter exporter(view.get(), &fields);
  EXPECT_EQ(Export(exporter), QByteArray("Firm\nAlpha\r\n"));
}

}  // namespace

namespace {

// Reference counted, because the variant in the table holds it through an rtl::Ref and nothing
// here deletes it.
struct Exportable : table::IVyxExportable, rtl::RefCounted {
  explicit Exportable(QString T) : text(std::move(T)) {}
  QString ExportText() override { return text; }
  Variant ExportValue() override { return Variant(text); }
  QString text;
};
// Has no export interface, so the exporter finds no text for it and writes an empty value, not an
// error.
struct Opaque : rtl::RefCounted {};

TEST_F(TextExport, CustomValuesWriteTheirExportTextQuotedForTheDelimiterOrQuote) {
  TablePtr table = MakeTable({{"ID", table::dtInteger}, {"V", table::dtCustomData}});
  table->Insert({Variant(1), Variant(rtl::Ref<table::IVyxExportable>(new Exportable(QStringLiteral("10 @ 5"))))});
  // The text contains both the delimiter and quotes, so it gets the same treatment as a string
  // column: enclosed, with the inner quotes doubled.
  table->Insert({Variant(2), Variant(rtl::Ref<table::IVyxExportable>(new Exportable(QStringLiteral("a;b \"c\""))))});
  table->Insert({Variant(3), Variant(rtl::Ref<rtl::IInterface>(new Opaque))});
  ViewPtr view = AllRows(table.get());
  TVyxTextExporter exporter(view.get());
  exporter.SetOptions({});
  EXPECT_EQ(Export(exporter), QByteArray("1;10 @ 5\r\n2;\"a;b \"\"c\"\"\"\r\n3;\r\n"));
}

}  // namespace

namespace {

TEST_F(TextExport, UnclampedRangeOutsideTheViewIsRefused) {
  TablePtr table = MakeTable({{"ID", table::dtInteger}});
  table->Insert({Variant(1)});
  ViewPtr view = AllRows(table.get());
  TVyxTextExporter exporter(view.get());
  // With the check off, the range is taken literally. The view has one row, so 0 to 0 is valid,
  // and 1 as the last row raises an assertion where it would otherwise be reduced to 0.
  exporter.SetCheckRowRange(false);
  EXPECT_EQ(Export(exporter, 0, 0), QByteArray("ID\n1\r\n"));
  EXPECT_THROW(Export(exporter, 0, 1), rtl::EAssertionFailed);
}

}  // namespace

namespace {

TEST_F(TextExport, LookupKeyCaptionsCarryTheSuffixWhenAsked) {
  Lookup l;
  ViewPtr view = AllRows(l.detail);
  const QStringList fields{QStringLiteral("No"), QStringLiteral("FirmID")};
  TVyxTextExporter exporter(view.get(), &fields);
  // The suffix is added to the caption of the lookup key FirmID. "No" is an ordinary column and
  // stays as it is.
  exporter.SetOptions({eoColumnNames, eoPrettyNames, eoLookupSuffix});
  EXPECT_EQ(Export(exporter), QByteArray("No;FirmID (ID)\n1;7\r\n"));
  // SetOptions replaces the whole set, so leaving out the suffix option switches it off again for
  // a second export with the same exporter.
  exporter.SetOptions({eoColumnNames, eoPrettyNames});
  EXPECT_EQ(Export(exporter), QByteArray("No;FirmID\n1;7\r\n"));
}

}  // namespace
