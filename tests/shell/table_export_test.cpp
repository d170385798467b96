// The export of a table window: the formats the save dialog offers with and
// without a legacy layout, the file name proposed, the columns taken from the
// window by the reference-key mode, and a save to every format with each file
// read back; the order book's legacy export outside its classic mode and a
// cancelled dialog write nothing.
#include "shell/table_export.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "foundation/export/legacy_export.h"
#include "rtl/code_page.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"

namespace shell {
namespace table_export_test {

QString S(const char* Text) { return QString::fromUtf8(Text); }
rtl::Variant V(const char* Text) { return rtl::Variant(S(Text)); }

// Orders with a firm code and the firm's name looked up from FIRMS.
struct OrdersTable {
  // FIRMS is built and filled first because the lookup column of ORDERS names it. Each inserted
  // row lists its values in the order the columns were added.
  OrdersTable() {
    firms = store->Tables()->Add(S("FIRMS"));
    firms->Columns()->Add(S("FIRMID"), table::dtAnsiString)->SetLength(12);
    firms->Columns()->Add(S("FIRMNAME"), table::dtAnsiString)->SetLength(20);
    firms->SetPrimaryKey(S("FIRMID"));
    firms->Insert({V("MC01"), V("Alpha")});
    firms->Insert({V("MC02"), V("Beta")});
    orders = store->Tables()->Add(S("ORDERS"));
    orderNo = orders->Columns()->Add(S("ORDERNO"), table::dtInteger);
    firmId = orders->Columns()->Add(S("FIRMID"), table::dtAnsiString);
    firmId->SetLength(12);
    price = orders->Columns()->Add(S("PRICE"), table::dtInteger);
    // This column is looked up: the order's FIRMID is matched with FIRMS, so order 1 with MC01
    // shows Alpha. The inserts below therefore give three values for four columns.
    firmName = orders->Columns()->Add(S("FIRMID.Text"), S("FIRMS"), S("FIRMID"), S("FIRMID"), S("FIRMNAME"));
    orders->SetPrimaryKey(S("ORDERNO"));
    orders->Insert({rtl::Variant(1), V("MC01"), rtl::Variant(250)});
    orders->Insert({rtl::Variant(2), V("MC02"), rtl::Variant(300)});
    view = orders->DefaultView();
  }
  // The member initializer creates the store before the constructor body runs, and the body needs
  // it from its first line.
  table::VyxPtr<table::TVyxStore> store{new table::TVyxStore(S("ExportTest"))};
  table::TVyxTable *firms, *orders;
  table::TVyxColumn *orderNo, *firmId, *price, *firmName;
  table::TVyxView* view;
};

// The save dialog answered by the test: the filters it was given, the name
// it proposed, and the file and format chosen.
struct FakeHost : ITableExportHost {
  QStringList Filters;
  QString Proposed;
  QString Chosen;
  int Index = 1;
  bool Cancel = false;
  QStringList Messages;
  // FileName comes in holding the proposal and leaves holding the choice. The filters and the
  // proposal are recorded before Cancel is looked at, so a test can cancel and still check what
  // was offered.
  bool ExecuteExportDialog(const QStringList& aFilters, QString& FileName, int& FilterIndex) override {
    Filters = aFilters;
    Proposed = FileName;
    if (Cancel) return false;
    FileName = Chosen;
    FilterIndex = Index;
    return true;
  }
  void ShowExportMessage(const QString& Text) override { Messages << Text; }
  table::IProgressIndicator* ExportIndicator() override { return nullptr; }
};

// A file that cannot be opened reads as empty, so a missing export shows up in the caller's checks
// of size or content.
QByteArray ReadAll(const QString& Path) {
  QFile file(Path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The window shows the firm's name and not its code, so an export by code has to find FIRMID
// through the lookup column. The source keeps pointers into T, which must outlive it. ClassicMode
// stays at its default.
TExportSource SourceOf(OrdersTable& T, const char* Title = "Orders") {
  TExportSource source;
  source.View = T.view;
  source.ActionCode = S("Orders");
  source.Title = S(Title);
  source.GridColumns = {T.orderNo, T.firmName, T.price};
  return source;
}

TEST(TableExport, TheDialogOffersTheLegacyFormatsOnlyWithALayout) {
  EXPECT_EQ(ExportFilters(true),
            (QStringList{S("CSV (comma-separated) (*.csv)"), S("Text files (tab-separated) (*.txt)"),
                         S("XML files (*.xml)"), S("DBF (dBASE III) (*.dbf)"), S("Microsoft Excel workbook (*.xls)"),
                         S("Qel-compatible text files (*.txt)"), S("Qel-compatible DBF (*.dbf)")}));
  // The legacy formats stand last, so the first five keep their positions whether or not there is
  // a layout.
  EXPECT_EQ(ExportFilters(false), ExportFilters(true).mid(0, 5));
}

TEST(TableExport, TheProposedNameHasNoCharacterAFileNameMayNotHold) {
  // Each forbidden character becomes one dash and spaces stay, so the length does not change:
  // "<1>" turns into "-1-", and the five characters after it into five more dashes.
  EXPECT_EQ(ExportFileName(S("Orders: SBER/TQBR <1>?*|\"\\")), S("Orders- SBER-TQBR -1------"));
  EXPECT_EQ(ExportFileName(S("All Trades")), S("All Trades"));
}

TEST(TableExport, FieldsFromTheWindowFollowTheReferenceKeyMode) {
  OrdersTable t;
  const TExportSource source = SourceOf(t);
  struct Case {
    bool FromWindow;
    foundation::TRefKeyMode Mode;
    TExportFormat Format;
    QStringList Expected;
  };
  // The grid holds ORDERNO, FIRMID.Text and PRICE. By name the lookup column stays, by code its
  // key column FIRMID takes its place, and with both the key comes just before the text. When the
  // fields are not taken from the window the list is empty, whatever the mode.
  const Case cases[] = {
      {false, foundation::kmBoth, efCsv, {}},
      {true, foundation::kmName, efCsv, {S("ORDERNO"), S("FIRMID.Text"), S("PRICE")}},
      {true, foundation::kmCode, efXml, {S("ORDERNO"), S("FIRMID"), S("PRICE")}},
      {true, foundation::kmBoth, efExcel, {S("ORDERNO"), S("FIRMID"), S("FIRMID.Text"), S("PRICE")}},
      // dBase always by code.
      {true, foundation::kmBoth, efDBase, {S("ORDERNO"), S("FIRMID"), S("PRICE")}},
      {true, foundation::kmName, efDBase, {S("ORDERNO"), S("FIRMID"), S("PRICE")}},
  };
  for (const Case& c : cases) {
    TExportSettings settings;
    settings.FieldsFromWindow = c.FromWindow;
    settings.ReferenceKeyMode = c.Mode;
    EXPECT_EQ(ExportFieldNames(source, settings, c.Format), c.Expected) << int(c.Mode) << " " << int(c.Format);
  }
  // A column shown twice is exported once.
  TExportSource twice = source;
  // With both, FIRMID.Text already brings FIRMID along, so the added column is a repeat. The first
  // position wins and four names result, not five.
  twice.GridColumns.push_back(t.firmId);
  TExportSettings both;
  both.FieldsFromWindow = true;
  both.ReferenceKeyMode = foundation::kmBoth;
  EXPECT_EQ(ExportFieldNames(twice, both, efCsv), (QStringList{S("ORDERNO"), S("FIRMID"), S("FIRMID.Text"), S("PRICE")}));
}

TEST(TableExport, EveryFormatIsWrittenAndReadsBack) {
  OrdersTable t;
  QTemporaryDir folder;
  TExportSettings settings;
  settings.FieldsFromWindow = true;
  settings.ReferenceKeyMode = foundation::kmCode;
  // The expected headings below are the field names themselves, such as ORDERNO.
  settings.PrettyColumnNames = false;
  rtl::TFormatSettings locale = rtl::FormatSettings();
  const rtl::TFormatSettings saved = locale;
  // The format settings are shared by the whole program. The guard puts them back even when a
  // failed ASSERT leaves the test early.
  const rtl::ScopeGuard restore([saved] { rtl::SetFormatSettings(saved); });
  // A fixed separator keeps the expected CSV text independent of the machine's locale.
  locale.ListSeparator = u';';
  rtl::SetFormatSettings(locale);

  // Writes one format through a fresh host and returns the file's bytes. The format's enum value
  // serves directly as the filter index. The checks are EXPECT because a fatal ASSERT cannot be
  // used in a lambda that returns a value.
  const auto save = [&](TExportFormat Format, const char* Name) {
    FakeHost host;
    host.Chosen = folder.filePath(S(Name));
    host.Index = Format;
    EXPECT_TRUE(ExportActiveTable(SourceOf(t, "Orders: all"), settings, host));
    EXPECT_EQ(host.Proposed, S("Orders- all"));
    EXPECT_TRUE(host.Messages.isEmpty());
    return ReadAll(host.Chosen);
  };

  // The locale's list separator, then a tab.
  EXPECT_EQ(save(efCsv, "orders.csv"), QByteArray("ORDERNO;FIRMID;PRICE\n1;MC01;250\r\n2;MC02;300\r\n"));
  // The bytes are compared exactly: the heading ends in a line feed alone, each row in a carriage
  // return and a line feed.
  EXPECT_EQ(save(efTabText, "orders.txt"), QByteArray("ORDERNO\tFIRMID\tPRICE\n1\tMC01\t250\r\n2\tMC02\t300\r\n"));

  QXmlStreamReader xml(save(efXml, "orders.xml"));
  QStringList values;
  int records = 0;
  // Only field elements are read as text. The containers records and record are passed over, since
  // readElementText reports an error when it meets a child element. It also consumes the field's
  // end tag, so the loop goes on with the next field.
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("record"))
      ++records;
    else if (xml.name() != QLatin1String("records"))
      values << xml.name().toString() + u'=' + xml.readElementText();
  }
  // Malformed XML ends the loop as well, so the error has to be checked apart from the values.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(records, 2);
  EXPECT_EQ(values, (QStringList{S("ORDERNO=1"), S("FIRMID=MC01"), S("PRICE=250"), S("ORDERNO=2"), S("FIRMID=MC02"),
                                 S("PRICE=300")}));

  const QByteArray dbf = save(efDBase, "orders.dbf");
  // A dBase header takes 32 bytes, then 32 for each of the three fields, then a terminator: 129 in
  // all. ASSERT stops the test here, before the fixed offsets below are read.
  ASSERT_GE(dbf.size(), 32 + 3 * 32 + 1);
  // Puts a little-endian number together from four bytes, so 02 00 00 00 gives 2. The cast to
  // uint8_t keeps a byte of 0x80 or more from being sign-extended.
  const auto u32 = [&dbf](int At) {
    return uint32_t(uint8_t(dbf[At])) | uint32_t(uint8_t(dbf[At + 1])) << 8 | uint32_t(uint8_t(dbf[At + 2])) << 16 |
           uint32_t(uint8_t(dbf[At + 3])) << 24;
  };
  EXPECT_EQ(u32(4), 2u);  // records
  // The field descriptors follow the header at 32, 64 and 96, each beginning with the field's
  // name.
  EXPECT_EQ(dbf.mid(32, 7), QByteArray("ORDERNO"));
  EXPECT_EQ(dbf.mid(64, 6), QByteArray("FIRMID"));
  EXPECT_EQ(dbf.mid(96, 5), QByteArray("PRICE"));
  EXPECT_TRUE(dbf.contains("MC01")) << dbf.toHex().toStdString();
  EXPECT_TRUE(dbf.contains("MC02"));

  const QByteArray xls = save(efExcel, "orders.xls");
  ASSERT_GE(xls.size(), 16);
  EXPECT_EQ(xls.left(2), QByteArray("\x09\x08", 2));  // start of file
  // The length is passed explicitly because the literal holds zero bytes, at which a plain C
  // string would end.
  EXPECT_EQ(xls.right(4), QByteArray("\x0a\x00\x00\x00", 4));  // end of file
  EXPECT_TRUE(xls.contains("FIRMID"));
  EXPECT_TRUE(xls.contains("MC02"));
}

// Both tables share one field list, whose expressions name columns of ORDERS. The entry orderbook
// also serves the action code OrderBook, so case does not matter in the match. AllTrades has no
// entry, which the tests use as the table without a layout.
constexpr char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Compatibility>
  <Tables>
    <Table Name="Orders" Version="3.20" Count="2" Fields="OrderFields"/>
    <Table Name="orderbook" Version="3.20" Count="2" Fields="OrderFields"/>
  </Tables>
  <Fields Name="OrderFields">
    <Field Name="NUM" Type="N" Length="6" Decimals="0" Expression="ORDERNO"/>
    <Field Name="FIRM" Type="C" Length="12" Expression="FIRMID"/>
  </Fields>
</Compatibility>
)";

struct LegacyLayout {
  LegacyLayout() {
    QFile file(folder.filePath(S("compatibility.xml")));
    file.open(QIODevice::WriteOnly);
    file.write(kLayout);
    file.close();
    // The previous name is kept before it is replaced, as the setting outlives this object.
    previous = foundation::QelLayoutFileName();
    foundation::SetQelLayoutFileName(file.fileName());
  }
  // The destructor body runs before the members are destroyed, so the setting stops pointing into
  // the folder before the folder is removed.
  ~LegacyLayout() { foundation::SetQelLayoutFileName(previous); }
  QTemporaryDir folder;
  QString previous;
};

TEST(TableExport, ALegacyLayoutAddsTheLegacyFormatsForThatTableOnly) {
  LegacyLayout layout;
  OrdersTable t;
  TExportSettings settings;
  // This equals the Version of the tables in kLayout.
  settings.QelCompatibility = S("3.20");

  FakeHost legacy;
  legacy.Chosen = layout.folder.filePath(S("legacy.txt"));
  legacy.Index = efLegacyText;
  ASSERT_TRUE(ExportActiveTable(SourceOf(t), settings, legacy));
  EXPECT_EQ(legacy.Filters.size(), 7);
  const QByteArray text = ReadAll(legacy.Chosen);
  EXPECT_TRUE(text.contains("MC01")) << text.toStdString();
  EXPECT_TRUE(text.contains("MC02"));

  FakeHost dbase;
  dbase.Chosen = layout.folder.filePath(S("legacy.dbf"));
  dbase.Index = efLegacyDBase;
  ASSERT_TRUE(ExportActiveTable(SourceOf(t), settings, dbase));
  const QByteArray dbf = ReadAll(dbase.Chosen);
  // The header and two descriptors make 96 bytes, enough for both names read below. They are the
  // layout's NUM and FIRM, not the table's ORDERNO and FIRMID.
  ASSERT_GE(dbf.size(), 96);
  EXPECT_EQ(dbf.mid(32, 3), QByteArray("NUM"));
  EXPECT_EQ(dbf.mid(64, 4), QByteArray("FIRM"));

  // A table without a layout offers five formats; the next export with a layout offers seven again.
  TExportSource other = SourceOf(t);
  // Only the action code changes while the view stays the same, so it is the code that decides
  // whether a layout is found.
  other.ActionCode = S("AllTrades");
  FakeHost five;
  five.Cancel = true;
  EXPECT_FALSE(ExportActiveTable(other, settings, five));
  EXPECT_EQ(five.Filters.size(), 5);
  FakeHost seven;
  seven.Cancel = true;
  EXPECT_FALSE(ExportActiveTable(SourceOf(t), settings, seven));
  EXPECT_EQ(seven.Filters.size(), 7);
}

TEST(TableExport, RefusedLegacyExportsWriteNothing) {
  LegacyLayout layout;
  OrdersTable t;
  TExportSettings settings;
  settings.QelCompatibility = S("3.20");
  struct Case {
    const char* Name;
    const char* Code;
    bool Classic;
    int Index;
    const char* Message;
  };
  // The fake host answers with a legacy format even where the dialog did not offer one, so the
  // export itself has to refuse. The second message quotes the window's title, Orders, and not the
  // action code.
  const Case cases[] = {
      {"the order book outside its classic mode", "OrderBook", false, efLegacyText,
       "To save orderbook in Qel-compatible format switch table to \"classic\" display mode."},
      {"a table without a layout", "AllTrades", true, efLegacyDBase,
       "No Qel-compatible export definition found for \"Orders\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TExportSource source = SourceOf(t);
    source.ActionCode = S(c.Code);
    source.ClassicMode = c.Classic;
    FakeHost host;
    host.Chosen = layout.folder.filePath(S("refused.txt"));
    host.Index = c.Index;
    EXPECT_FALSE(ExportActiveTable(source, settings, host));
    EXPECT_EQ(host.Messages, QStringList{S(c.Message)});
    EXPECT_FALSE(QFile::exists(host.Chosen));
  }
  // In its classic mode the order book is written in its layout.
  TExportSource book = SourceOf(t);
  // ClassicMode is not set here: the case relies on the default of TExportSource being classic.
  book.ActionCode = S("OrderBook");
  FakeHost host;
  host.Chosen = layout.folder.filePath(S("book.txt"));
  host.Index = efLegacyText;
  EXPECT_TRUE(ExportActiveTable(book, settings, host));
  EXPECT_TRUE(QFile::exists(host.Chosen));
}

TEST(TableExport, ACancelledDialogWritesNothing) {
  OrdersTable t;
  QTemporaryDir folder;
  FakeHost host;
  // On a cancel the fake returns false before it hands Chosen over, so the return value alone
  // tells the export to stop.
  host.Cancel = true;
  host.Chosen = folder.filePath(S("never.csv"));
  EXPECT_FALSE(ExportActiveTable(SourceOf(t), TExportSettings{}, host));
  EXPECT_FALSE(QFile::exists(host.Chosen));
}

}  // namespace table_export_test
}  // namespace shell
