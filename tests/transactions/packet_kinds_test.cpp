/*
 * Checks the packet code without a market session: the ordered list of packet kinds, saving and
 * loading packets as text, the checks on imported rows, storing an edited row, and the dialog that
 * holds the pages. The fixture builds a store with an order table and a message table; a test adds
 * rows, lays a page over a table and then works through the page. Saved and Write put files into a
 * temporary folder, and the reload tests read back the very file that Saved wrote. A row's
 * SYS_ENTRYSTATUS decides whether it reaches a file: rows marked C are left out.
 */
#include "transactions/packet_kinds.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include "marketdata/import/trading_system_import.h"
#include "rtl/format_settings.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "controls/tablegrid/table_grid.h"
#include "transactions/packet_page.h"
#include "forms/forms_test_helpers.h"
#include "transactions_test_host.h"
#include "transactions_test_kit.h"

namespace {

using transactions::TOrderPacket;
using transactions::TOrderPacketManager;
using transactions::TfrmBaseOrderPacket;

// The transaction name is passed twice, which is why the dialog test finds it again as the tab's
// text. The column text is split at its comma into two names.
std::unique_ptr<TOrderPacket> Kind(const QString& TransName, const QString& TableName) {
  return std::make_unique<TOrderPacket>(TransName, TransName, TableName, nullptr, transactions::TIvraImporterClass(),
                                        nullptr, nullptr, nullptr, nullptr, QStringLiteral("SECCODE, QUANTITY"));
}

// A store holding the packet tables of the fixtures: an order packet and a
// message packet, each with the entry status the packet code relies on.
class PacketStore : public ::testing::Test {
protected:
  // Builds the tables by hand, so the tests need no market description. The store owns both
  // tables; fOrders and fMessages are plain pointers into it.
  PacketStore() : fStore(new table::TVyxStore(QStringLiteral("HB"))) {
    EnsureFormsApplication();
    fOrders = fStore->Tables()->Add(QStringLiteral("SYS_PKT_ORDER"));
    auto* c = fOrders->Columns();
    c->Add(QStringLiteral("SECBOARD"), table::dtAnsiString)->SetLength(4);
    c->Add(QStringLiteral("SECCODE"), table::dtAnsiString)->SetLength(12);
    // SECCODE is the one column given a label. The import test relies on that: a missing security
    // is reported as 'Security', a missing direction by its column name 'BUYSELL'.
    c->GetName(QStringLiteral("SECCODE"))->SetDisplayLabel(QStringLiteral("Security"));
    c->Add(QStringLiteral("BUYSELL"), table::dtAnsiString)->SetLength(1);
    c->Add(QStringLiteral("QUANTITY"), table::dtInteger);
    c->Add(QStringLiteral("SYS_ENTRYSTATUS"), table::dtChar)->SetLength(1);
    fMessages = fStore->Tables()->Add(QStringLiteral("SYS_PKT_MESSAGE"));
    fMessages->Columns()->Add(QStringLiteral("USERID"), table::dtAnsiString)->SetLength(12);
    fMessages->Columns()->Add(QStringLiteral("MESSAGE"), table::dtAnsiString)->SetLength(200);
    fMessages->Columns()->Add(QStringLiteral("SYS_ENTRYSTATUS"), table::dtChar)->SetLength(1);
  }

  // The values stand in the order in which the constructor added the columns, so a new column
  // there needs a value here. An empty Status becomes null, not an empty text.
  void AddOrder(const char* Code, const char* Side, int Quantity, const char* Status) {
    std::vector<rtl::Variant> values{QStringLiteral("TQBR"), QString::fromLatin1(Code), QString::fromLatin1(Side),
                                     Quantity,
                                     *Status ? rtl::Variant(QString::fromLatin1(Status)) : rtl::Variant::Null()};
    fOrders->Insert(values);
  }

  // SetupGrid comes first: it gives the page its table, from which SetupColumns then picks the
  // named columns.
  std::unique_ptr<TfrmBaseOrderPacket> Page(table::TVyxTable* Table, const QStringList& Columns) {
    auto page = std::make_unique<TfrmBaseOrderPacket>(nullptr, nullptr, QStringLiteral("ORDER"),
                                                      transactions::TIvraImporterClass());
    page->SetupGrid(Table);
    page->SetupColumns(Columns);
    return page;
  }

  // Writes to the same packet.txt each time, replacing the former one; tests reload it by that
  // name. The file is opened without text mode, so line ends come back exactly as written and LF
  // can be told from CRLF.
  QByteArray Saved(TfrmBaseOrderPacket& Page, int Filter) {
    const QString name = fDir.filePath(QStringLiteral("packet.txt"));
    Page.SavePacket(name, Filter);
    QFile file(name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }

  // The file is closed when the function returns, so its bytes are complete before a page reads
  // them. The bytes go out unchanged, line ends included.
  QString Write(const QByteArray& Bytes) {
    const QString name = fDir.filePath(QStringLiteral("in.txt"));
    QFile file(name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
    return name;
  }

  // Declared first, so the temporary settings are in place before the host and the store are built
  // and go after them.
  txtest::TemporarySettings fSettings;
  TransactionsHostDouble fHost;
  table::VyxPtr<table::TVyxStore> fStore;
  table::TVyxTable* fOrders;
  table::TVyxTable* fMessages;
  QTemporaryDir fDir;
  const QStringList fOrderColumns{"SECBOARD", "SECCODE", "BUYSELL", "QUANTITY"};
};

// Kinds are added out of order on purpose: FIRST at 100 must move ahead of the two at 200, which
// keep the order they were added in.
TEST_F(PacketStore, KindsFollowTheirPositionsEqualOnesInAddingOrderAndAKindWithoutItsTableIsDropped) {
  TOrderPacketManager manager(fStore.get());
  manager.Add(200, Kind(QStringLiteral("ORDER"), QStringLiteral("SYS_PKT_ORDER")));
  manager.Add(200, Kind(QStringLiteral("MESSAGE"), QStringLiteral("SYS_PKT_MESSAGE")));
  manager.Add(100, Kind(QStringLiteral("FIRST"), QStringLiteral("SYS_PKT_ORDER")));
  manager.Add(50, Kind(QStringLiteral("GONE"), QStringLiteral("SYS_PKT_NONE")));
  manager.Add(300, Kind(QStringLiteral("LAST"), QStringLiteral("SYS_PKT_MESSAGE")));
  // Five were added, but the store has no SYS_PKT_NONE. GONE had the lowest position, so the
  // indices checked below also show that dropping it leaves no gap at the front.
  ASSERT_EQ(manager.Count(), 4);
  const char* expected[] = {"FIRST", "ORDER", "MESSAGE", "LAST"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(manager.GetPacket(i)->TransName(), QLatin1String(expected[i]));
    EXPECT_EQ(manager.GetPacket(i)->Index(), i);
    EXPECT_EQ(manager.GetPacket(i)->Owner(), &manager);
  }
  EXPECT_EQ(manager.GetPacket(1)->Position(), 200);
  EXPECT_EQ(manager.GetPacket(1)->Columns(), QStringList({"SECCODE", "QUANTITY"}));
  // The search ignores case. A dropped kind is not found, and the answer is then null.
  EXPECT_EQ(manager.Find(QStringLiteral("order")), manager.GetPacket(1));
  EXPECT_EQ(manager.Find(QStringLiteral("GONE")), nullptr);
  manager.Clear();
  EXPECT_EQ(manager.Count(), 0);
}

TEST_F(PacketStore, TabFileHoldsTheNamesLineWithLfAndEveryRowButTheCalculationOnesWithCrLf) {
  AddOrder("SBER", "B", 10, "");
  AddOrder("GAZP", "S", 5, "C");
  AddOrder("LKOH", "B", 7, "Y");
  auto page = Page(fOrders, fOrderColumns);
  // The GAZP row is missing because it is marked C, while LKOH, already entered and marked Y, is
  // still saved. The names line ends with a bare LF and the rows with CRLF, so the comparison has
  // to be byte by byte.
  EXPECT_EQ(Saved(*page, transactions::pffTab),
            QByteArray("SECBOARD\tSECCODE\tBUYSELL\tQUANTITY\n"
                       "TQBR\tSBER\tB\t10\r\n"
                       "TQBR\tLKOH\tB\t7\r\n"));
  // Nothing written for a filter the save dialog does not offer.
  const QString other = fDir.filePath(QStringLiteral("other.txt"));
  page->SavePacket(other, transactions::pffQel);
  EXPECT_FALSE(QFile::exists(other));
}

TEST_F(PacketStore, APacketOfCalculationRowsOnlyGivesTheNamesLineAlone) {
  AddOrder("SBER", "B", 10, "C");
  AddOrder("GAZP", "S", 5, "C");
  auto page = Page(fOrders, fOrderColumns);
  // With both rows left out the file is still written, not skipped or left empty.
  EXPECT_EQ(Saved(*page, transactions::pffTab), QByteArray("SECBOARD\tSECCODE\tBUYSELL\tQUANTITY\n"));
}

TEST_F(PacketStore, BothFiltersReadBackAsEqualRowsAppendedToThePacket) {
  rtl::TFormatSettings settings = rtl::FormatSettings();
  // The CSV filter separates values by the list separator in force. Fixing it to a semicolon keeps
  // the expected names line independent of the machine's regional settings; the scoped object ends
  // the change with the test.
  settings.ListSeparator = u';';
  rtl::ScopedFormatSettings scoped(settings);
  struct Case {
    int Filter;
    const char* Names;
  };
  for (const Case& c : {Case{transactions::pffCsv, "SECBOARD;SECCODE;BUYSELL;QUANTITY\n"},
                        Case{transactions::pffTab, "SECBOARD\tSECCODE\tBUYSELL\tQUANTITY\n"}}) {
    // Rows loaded for the previous filter must go first, or the count and the row numbers below
    // would be off.
    fOrders->Records()->Clear();
    AddOrder("SBER", "B", 10, "");
    AddOrder("GAZP", "S", 5, "C");
    AddOrder("LKOH", "S", 7, "N");
    auto page = Page(fOrders, fOrderColumns);
    const QByteArray bytes = Saved(*page, c.Filter);
    EXPECT_TRUE(bytes.startsWith(c.Names)) << bytes.constData();
    EXPECT_EQ(page->LoadPacket(fDir.filePath(QStringLiteral("packet.txt")), c.Filter, nullptr),
              marketdata::irSuccess);
    // Three rows were there, and two of them were saved, the C row being left out. Loading
    // appends, so 3 + 2 = 5.
    ASSERT_EQ(fOrders->Records()->Count(), 5) << c.Filter;
    for (int i : {0, 2}) {
      table::TVyxRecord* original = fOrders->Records()->GetRecord(i);
      // The first row comes back as row 3 and the third as row 4; the row between them was not in
      // the file.
      table::TVyxRecord* loaded = fOrders->Records()->GetRecord(i == 0 ? 3 : 4);
      for (const char* name : {"SECBOARD", "SECCODE", "BUYSELL", "QUANTITY"})
        EXPECT_EQ(loaded->GetDataN(QLatin1String(name)).ToString(), original->GetDataN(QLatin1String(name)).ToString())
            << name << " filter " << c.Filter;
    }
  }
}

// Notes what the importer tells and answers Yes to going on.
struct NotedDialogs : marketdata::IImportDialogs {
  // Answering Yes lets the import go on to the rows after a bad one, so the good row behind a
  // blank security still loads.
  bool AskContinue(const QString& Title, const QString& Text, bool& DontAskAgain) override {
    Texts.append(Text);
    return true;
  }
  void ShowError(const QString& Title, const QString& Text) override { Texts.append(Text); }
  // Plain information is dropped, so Texts holds just questions and errors.
  void ShowInformation(const QString& Title, const QString& Text) override {}
  QStringList Texts;
};

// A page that reads files naming columns its table lacks, as the firm-limit
// page does.
class TolerantPage : public TfrmBaseOrderPacket {
public:
  using TfrmBaseOrderPacket::TfrmBaseOrderPacket;
  // Adds one flag to those of the base page instead of replacing them, so the two pages differ in
  // nothing but their treatment of unknown columns.
  marketdata::TVyxImportOptions ImportFlags() override {
    marketdata::TVyxImportOptions flags = TfrmBaseOrderPacket::ImportFlags();
    flags.Include(marketdata::ioIgnoreWrongColumns);
    return flags;
  }
};

// A host whose modules know ORDER only on the board TQBR.
struct OrderTypesHost : TransactionsHostDouble {
  // The name is given in lower case on TQBR, so the page has to compare without regard to case.
  // ORDER_WD is listed for each board and must not be taken for ORDER, or the row on another board
  // would pass.
  void EnumOrderTypes(QStringList* List, table::TVyxRecord* Row, QObject*) override {
    List->append(QStringLiteral("ORDER_WD"));
    if (Row->GetDataN(QStringLiteral("SECBOARD")).ToString() == QLatin1String("TQBR")) List->append("order");
  }
};

TEST_F(PacketStore, RowsOfAFileAreCheckedForTheirColumnsValuesAndOrderType) {
  // An empty Told means that the texts are not looked at and the number of rows alone decides.
  struct Case {
    const char* Name;
    const char* File;
    bool Tolerant;
    int Loaded;
    const char* Told;
  };
  // A security of two blanks counts as missing and costs just its own row. A column the table
  // lacks costs the whole file, unless the page ignores wrong columns.
  const Case cases[] = {
      {"complete rows", "SECBOARD\tSECCODE\tBUYSELL\nTQBR\tSBER\tB\r\nTQBR\tGAZP\tS\r\n", false, 2, ""},
      {"blank security", "SECBOARD\tSECCODE\tBUYSELL\nTQBR\t  \tB\r\nTQBR\tGAZP\tS\r\n", false, 1,
       "'Security' column value missing"},
      {"no direction column", "SECBOARD\tSECCODE\nTQBR\tSBER\r\n", false, 0, "'BUYSELL' column value missing"},
      {"unknown column", "SECBOARD\tSECCODE\tBUYSELL\tWHAT\nTQBR\tSBER\tB\tx\r\n", false, 0, "WHAT"},
      {"unknown column skipped", "SECBOARD\tSECCODE\tBUYSELL\tWHAT\nTQBR\tSBER\tB\tx\r\n", true, 1, ""},
  };
  // The host is not handed to the pages, so it has to stay alive through the loop and the security
  // checks after it.
  OrderTypesHost host;
  for (const Case& c : cases) {
    fOrders->Records()->Clear();
    std::unique_ptr<TfrmBaseOrderPacket> page =
        c.Tolerant ? std::make_unique<TolerantPage>(nullptr, nullptr, QStringLiteral("ORDER"),
                                                    transactions::TIvraImporterClass())
                   : std::make_unique<TfrmBaseOrderPacket>(nullptr, nullptr, QStringLiteral("ORDER"),
                                                           transactions::TIvraImporterClass());
    page->SetupGrid(fOrders);
    page->SetupColumns(fOrderColumns);
    NotedDialogs dialogs;
    page->LoadPacket(Write(QByteArray(c.File)), transactions::pffTab, &dialogs);
    EXPECT_EQ(fOrders->Records()->Count(), c.Loaded) << c.Name;
    if (*c.Told) {
      EXPECT_TRUE(dialogs.Texts.join(u'|').contains(QLatin1String(c.Told))) << c.Name << ": "
                                                                            << dialogs.Texts.join(u'|').toStdString();
    }
  }
  // The security check of the trading-system importer asks the page whether
  // the row's board and security allow the page's transaction.
  fOrders->Records()->Clear();
  // AddOrder puts the row on TQBR, where the host lists the order type, so the first check passes;
  // moving the row to EQNE makes the second one fail.
  AddOrder("SBER", "B", 1, "");
  table::TVyxRecord* row = fOrders->Records()->GetRecord(0);
  auto page = Page(fOrders, fOrderColumns);
  EXPECT_NO_THROW(page->CheckImportSecurity(row));
  row->Edit();
  row->SetDataN(QStringLiteral("SECBOARD"), QStringLiteral("EQNE"));
  row->Post();
  // Caught by hand because the message matters as well as the type of the exception.
  try {
    page->CheckImportSecurity(row);
    ADD_FAILURE() << "a row of another order type passed";
  } catch (const marketdata::EImportLineError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("data does not match order type"));
  }
}

TEST_F(PacketStore, MessagesWithTheDelimiterQuotesAndLineBreaksReloadEqual) {
  // Each text holds something that a plain split at delimiters or line ends would break. CRLF,
  // bare LF and lone CR must come back as they were, not turned into one form. The last text has
  // both a semicolon and a comma, the usual list separators, as this test leaves the separator as
  // it finds it.
  const QString texts[] = {QStringLiteral("plain"), QStringLiteral("tab\there"), QStringLiteral("say \"yes\""),
                           QStringLiteral("two\r\nlines"), QStringLiteral("bare\nfeed"), QStringLiteral("lone\rreturn"),
                           QStringLiteral("semi;colon, comma")};
  for (int filter : {transactions::pffTab, transactions::pffCsv}) {
    fMessages->Records()->Clear();
    for (const QString& text : texts) fMessages->Insert({QStringLiteral("U1"), text, rtl::Variant::Null()});
    auto page = Page(fMessages, {"USERID", "MESSAGE"});
    Saved(*page, filter);
    // Emptied after saving, so the rows compared below can only have come from the file, in the
    // order of texts.
    fMessages->Records()->Clear();
    page->LoadPacket(fDir.filePath(QStringLiteral("packet.txt")), filter, nullptr);
    ASSERT_EQ(fMessages->Records()->Count(), int(std::size(texts))) << filter;
    for (int i = 0; i < int(std::size(texts)); ++i)
      EXPECT_EQ(fMessages->Records()->GetRecord(i)->GetDataN(QStringLiteral("MESSAGE")).ToString(), texts[i])
          << "filter " << filter;
  }
}

}  // namespace

namespace {

// StoreRow writes to the row it is given, or adds a new one when that is null; both ways are tried
// with the same bad values.
TEST_F(PacketStore, ARowWhoseValuesDoNotFitIsNeitherAddedNorHalfWritten) {
  AddOrder("SBER", "B", 10, "Y");
  auto page = Page(fOrders, fOrderColumns);
  table::TVyxRecord* row = fOrders->Records()->GetRecord(0);
  table::TVyxParams bad;
  bad.Add(QStringLiteral("SECCODE"), QStringLiteral("GAZP"));
  // SECCODE would fit and QUANTITY would not. Values written one after another would leave GAZP in
  // the row when the second one failed, so SBER below shows that nothing was kept.
  bad.Add(QStringLiteral("QUANTITY"), QStringLiteral("many"));
  EXPECT_ANY_THROW(page->StoreRow(&bad, row, nullptr));
  EXPECT_EQ(row->GetDataN(QStringLiteral("SECCODE")).ToString(), QStringLiteral("SBER"));
  EXPECT_EQ(row->GetDataN(QStringLiteral("QUANTITY")).ToString(), QStringLiteral("10"));
  EXPECT_ANY_THROW(page->StoreRow(&bad, nullptr, nullptr));
  EXPECT_EQ(fOrders->Records()->Count(), 1);

  table::TVyxParams good;
  // Takes the values of the existing row and changes the quantity alone, so the new row must show
  // 12 beside the old SBER.
  page->RecordToParams(&good, row);
  good.Put(QStringLiteral("QUANTITY"), 12);
  EXPECT_TRUE(page->StoreRow(&good, nullptr, nullptr));
  ASSERT_EQ(fOrders->Records()->Count(), 2);
  EXPECT_EQ(fOrders->Records()->GetRecord(1)->GetDataN(QStringLiteral("QUANTITY")).ToString(), QStringLiteral("12"));
  EXPECT_EQ(fOrders->Records()->GetRecord(1)->GetDataN(QStringLiteral("SECCODE")).ToString(), QStringLiteral("SBER"));
}

}  // namespace

#include <QPushButton>
#include <QTabWidget>

#include "transactions/packet_dialog.h"

namespace {

TEST_F(PacketStore, TheDialogOpensOncePerSessionOnThePageShownLastAndEntersNothingOffline) {
  AddOrder("SBER", "B", 10, "");
  // Adding MESSAGE at 100 and ORDER at 200 makes ORDER the second page, number 1, in all the
  // checks below.
  TOrderPacketManager kinds(fStore.get());
  kinds.Add(100, Kind(QStringLiteral("MESSAGE"), QStringLiteral("SYS_PKT_MESSAGE")));
  kinds.Add(200, Kind(QStringLiteral("ORDER"), QStringLiteral("SYS_PKT_ORDER")));
  // This is shared by the whole program, so it is reset here; otherwise a page remembered from
  // elsewhere could decide where the dialog opens.
  transactions::LastPacketPage = 0;
  // A guarded pointer, which turns null by itself when the dialog is deleted.
  QPointer<transactions::TdlgOrderPacket> first =
      transactions::OpenOrderPacketDialog(kinds, nullptr, nullptr, fStore.get(), table::mktAnything);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->windowTitle(), QStringLiteral("Enter Packet"));
  ASSERT_EQ(first->PageCount(), 2);
  EXPECT_EQ(first->Packets->tabText(1), QStringLiteral("ORDER"));
  first->DisplayPage(1);
  first->UpdateActions();
  EXPECT_EQ(first->CurrentFrame()->RowCount(), 1);
  // The page has a row to enter, so it is the missing session, passed as null, that disables both
  // buttons. Loading and saving files need no session and stay enabled.
  EXPECT_FALSE(first->ExecuteAll->isEnabled());
  EXPECT_FALSE(first->ExecuteSel->isEnabled());
  EXPECT_TRUE(first->CurrentFrame()->Load->isEnabled());
  EXPECT_TRUE(first->CurrentFrame()->Save->isEnabled());
  EXPECT_FALSE(first->Ok()->isVisible());

  if (std::getenv("VYX_SCREENSHOTS")) {
    first->Packets->setCurrentIndex(1);
    first->CurrentFrame()->Grid()->setFocus();
    const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(first->grab().save(folder + QStringLiteral("/packet_dialog.png")));
  }

  // Opening again finds the open dialog and adds no pages.
  transactions::TdlgOrderPacket* again =
      transactions::OpenOrderPacketDialog(kinds, nullptr, nullptr, fStore.get(), table::mktAnything);
  EXPECT_EQ(again, first.data());
  // Filling the dialog a second time would have given four pages.
  EXPECT_EQ(again->PageCount(), 2);

  // Closed and opened anew, it shows the page shown last.
  first->DisplayPage(1);
  // Hiding is the moment at which the current page is remembered, as the next check shows before
  // the dialog is deleted.
  first->hide();
  EXPECT_EQ(transactions::LastPacketPage, 1);
  // The hidden dialog has to be really gone, so that the next call builds a new one whose page can
  // only come from LastPacketPage.
  delete first.data();
  transactions::TdlgOrderPacket* next =
      transactions::OpenOrderPacketDialog(kinds, nullptr, nullptr, fStore.get(), table::mktAnything);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->Packets->currentIndex(), 1);
  // Deleted by hand while kinds and the store it was opened with still exist.
  delete next;
  // Opening, showing and closing the dialog left the packet's row alone.
  EXPECT_EQ(fOrders->Records()->Count(), 1);
}

}  // namespace
