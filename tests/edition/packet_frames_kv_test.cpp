// The edition's packet pages on the simulated market's store without a
// connection: the defaults and refusals of rows loaded from a file (the CCP
// REPO linked security, the firm's special user for administrators, the
// user a trader's file may not choose), execution held back by a row
// without its user, and the confirmation-report page's prompt and hidden
// trade count.
#include "edition/packet_frames_kv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "controls/tablegrid/table_grid.h"
#include "edition/edition_texts.h"
#include "elements/member_frames.h"
#include "elements/order_entry_kit.h"
#include "marketdata/import/text_import.h"
#include "marketdata/import/trading_system_import.h"
#include "noted_import_dialogs.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace edition {
namespace packet_frames_kv_test {
namespace {

// Decodes the literal as UTF-8, so the texts compared and stored here don't depend on the
// platform's local encoding.
QString S(const char* Text) { return QString::fromUtf8(Text); }

using NotedDialogs = mdtest::NotedImportDialogs;

// The market and the page's surroundings (Session, Host) come from the order-entry base. A test
// calls Page to get a packet page over a store table, fills that table from a file or directly,
// and then examines the table through Packet, which follows the latest Page call.
class OrderPacketKVTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
  void SetUp() override {
    // The refusals' texts are the edition's.
    InitEditionTexts();
    // SMCR is the board on which the linked-security rule is tried; SMST carries the ordinary
    // orders.
    AddBoard("SMST", 0x3);
    AddBoard("SMCR", 0x100000);
    table::TVyxTable* securities = Session.Table(S("SECURITIES"));
    // OFZ1, of type O, plays the bond and SHR1, of type E, the share; the linked-security cases
    // tell the two apart by this.
    for (auto [board, code, type] : {std::tuple{"SMCR", "OFZ1", "O"}, {"SMCR", "SHR1", "E"}, {"SMST", "SIMA", "E"}})
      elementstest::AddStoreRow(securities, {{"SECBOARD", S(board)}, {"SECCODE", S(code)}, {"SECTYPE", S(type)}});
    for (const char* firm : {"MC0001000000", "MC0002000000"})
      elementstest::AddStoreRow(Session.Table(S("FIRMS")), {{"FIRMID", S(firm)}, {"FIRMNAME", S(firm)}});
    // U1 and U2 share a firm and a user type and differ in status, so U1 can pass as that firm's
    // special user while U2 is refused. U3 is the only user of the second firm, which lets a test
    // see which firm a user was taken from.
    for (auto [id, firm, status] : {std::tuple{"U1", "MC0001000000", "A"}, {"U2", "MC0001000000", "B"},
                                    {"U3", "MC0002000000", "A"}})
      elementstest::AddStoreRow(Session.Table(S("USERS")), {{"USERID", S(id)},
                                                            {"USERNAME", S(id)},
                                                            {"FIRMID", S(firm)},
                                                            {"STATUS", S(status)},
                                                            {"USERTYPE", int64_t(4)}});
    // Connected last, when the firm and user rows are already in the store.
    Junction.SetStore(Session.store.get());
  }

  // A packet table of the named columns (text but QUANTITY) and its page.
  std::unique_ptr<TfrmOrderPacketKV> Page(const char* TransName, std::initializer_list<const char*> Columns) {
    const QString name = S("SYS_PKT_") + S(TransName);
    // A test that loops over cases asks for the same transaction repeatedly. The table then stays
    // in the store and only its rows are dropped, so the columns are those of the first call and
    // later calls in the test must pass the same list.
    if (table::TVyxTable* old = Session.store->Tables()->FindTable(name)) old->Records()->Clear();
    else {
      table::TVyxTable* packet = Session.store->Tables()->Add(name);
      // Twelve characters is exactly the length of the firm codes used here, such as MC0001000000;
      // a longer code would need a wider column.
      for (const char* column : Columns) {
        if (S(column) == u"QUANTITY") packet->Columns()->Add(S(column), table::dtInt64);
        else packet->Columns()->Add(S(column), table::dtAnsiString)->SetLength(12);
      }
      // The refusals quote the display label, hence 'Linked' in the expected texts. USERFIRMID
      // gets no label and is quoted by its own name.
      if (table::TVyxColumn* linked = packet->Columns()->Find(S("LSECCODE"))) linked->SetDisplayLabel(S("Linked"));
      // Belongs to the table but not to Columns, so it is not among the fields given to
      // SetupColumns below.
      packet->Columns()->Add(S("SYS_ENTRYSTATUS"), table::dtChar)->SetLength(1);
    }
    // Both branches end here with the same lookup. A second Page call with another transaction
    // redirects Packet, and with it Cell, to the new table.
    Packet = Session.store->Tables()->FindTable(name);
    auto page = std::make_unique<TfrmOrderPacketKV>(nullptr, nullptr, S(TransName), transactions::TIvraImporterClass());
    page->SetupGrid(Packet);
    QStringList fields;
    for (const char* column : Columns) fields << S(column);
    page->SetupColumns(fields);
    return page;
  }

  // Every call overwrites the same in.txt, so a file must be loaded before the next one is
  // written. The QFile closes when the function returns, which flushes the text before the caller
  // opens the path.
  QString Write(const QString& Text) {
    const QString name = fDir.filePath(S("in.txt"));
    QFile file(name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Text.toUtf8());
    return name;
  }

  // Reads the current Packet table, not a page. The row must exist, which is why callers assert
  // the record count first.
  QString Cell(int Row, const char* Column) const {
    return rtl::VarToStr(Packet->Records()->GetRecord(Row)->GetDataN(S(Column)));
  }

  QTemporaryDir fDir;
  elements::TUserFirmJunction Junction;
  // Not owned: the table lives in the session's store, and Page sets this pointer.
  table::TVyxTable* Packet = nullptr;
};

TEST_F(OrderPacketKVTest, LoadedRowsTakeTheirDefaultsOrAreRefusedByTheLinkedSecurityRule) {
  struct Case {
    const char* Name;
    const char* Row;  // SECBOARD SECCODE BUYSELL LSECCODE, tab-separated
    const char* Told;  // nullptr: loaded
  };
  // The linked security is required for a buy of a bond on SMCR and must be absent for a share or
  // a sale there. Each refused row has an accepted neighbour differing only in LSECCODE, so the
  // refusal can come from nothing else.
  const Case cases[] = {
      {"an order row without the flags", "SMST\tSIMA\tB\t", nullptr},
      {"a CCP REPO buy of a bond without the linked security", "SMCR\tOFZ1\tB\t", "Column 'Linked' value can't be empty"},
      {"a CCP REPO buy of a bond with it", "SMCR\tOFZ1\tB\tSHR1", nullptr},
      {"a CCP REPO buy of a share with it", "SMCR\tSHR1\tB\tOFZ1", "Column 'Linked' value must be empty"},
      {"a CCP REPO buy of a share without it", "SMCR\tSHR1\tB\t", nullptr},
      {"a CCP REPO sale with it", "SMCR\tOFZ1\tS\tSHR1", "Column 'Linked' value must be empty"},
      {"a CCP REPO sale without it", "SMCR\tOFZ1\tS\t", nullptr},
  };
  // WITHDRAWFLAG, LIQUIDITYTYPE and TRANSFERTYPE are columns of the page but not of the file, so
  // any value found in them was supplied while loading.
  for (const Case& c : cases) {
    auto page = Page("CCP_REPO_ORDER", {"SECBOARD", "SECCODE", "BUYSELL", "LSECCODE", "TRDACCFIRMID", "WITHDRAWFLAG",
                                        "LIQUIDITYTYPE", "TRANSFERTYPE", "QUANTITY"});
    NotedDialogs told;
    // Row ends with the LSECCODE field, empty or not, and the quantity is appended.
    // "SMST\tSIMA\tB\t" plus "\t5" gives five fields, the fourth empty and the last 5.
    page->LoadPacket(Write(S("SECBOARD\tSECCODE\tBUYSELL\tLSECCODE\tQUANTITY\r\n") + S(c.Row) + S("\t5\r\n")),
                     transactions::pffTab, &told);
    if (c.Told) {
      EXPECT_EQ(Packet->Records()->Count(), 0) << c.Name;
      EXPECT_TRUE(told.Texts.join(u'|').contains(S(c.Told))) << c.Name << ": " << told.Texts.join(u'|').toStdString();
      continue;
    }
    // Asserted rather than expected, because Cell(0, ...) below needs the record.
    ASSERT_EQ(Packet->Records()->Count(), 1) << c.Name << ": " << told.Texts.join(u'|').toStdString();
    EXPECT_EQ(Cell(0, "WITHDRAWFLAG"), S("N")) << c.Name;
    // The default is a single space, which is not the same as an empty value.
    EXPECT_EQ(Cell(0, "LIQUIDITYTYPE"), S(" ")) << c.Name;
    EXPECT_EQ(Cell(0, "TRANSFERTYPE"), S(" ")) << c.Name;
  }
}

// An administrator's file names the user of each row; it must be its firm's
// special user, and the row's firm follows it.
TEST_F(OrderPacketKVTest, AnAdministratorsRowsNeedTheirFirmsSpecialUser) {
  struct Case {
    const char* User;
    const char* Told;  // nullptr: loaded
    const char* Firm;
  };
  // U2 exists but has the other status, NOBODY is not in the store and the last name is empty; all
  // three get the same refusal.
  const Case cases[] = {
      {"U1", nullptr, "MC0001000000"},
      {"U3", nullptr, "MC0002000000"},
      {"U2", "Order entered by a user different from special firm user", nullptr},
      {"NOBODY", "Order entered by a user different from special firm user", nullptr},
      {"", "Order entered by a user different from special firm user", nullptr},
  };
  Host.fAdministrator = true;
  for (const Case& c : cases) {
    auto page = Page("OPR_ORDER", {"USERFIRMID", "SECBOARD", "SECCODE", "BUYSELL", "TRDACCFIRMID", "QUANTITY"});
    NotedDialogs told;
    // Despite its name, the USERFIRMID column carries a user's code. The file has no TRDACCFIRMID.
    page->LoadPacket(Write(S("USERFIRMID\tSECBOARD\tSECCODE\tBUYSELL\tQUANTITY\r\n") + S(c.User) +
                           S("\tSMST\tSIMA\tB\t5\r\n")),
                     transactions::pffTab, &told);
    if (c.Told) {
      EXPECT_EQ(Packet->Records()->Count(), 0) << c.User;
      EXPECT_TRUE(told.Texts.join(u'|').contains(S(c.Told))) << c.User << ": " << told.Texts.join(u'|').toStdString();
      continue;
    }
    ASSERT_EQ(Packet->Records()->Count(), 1) << c.User << ": " << told.Texts.join(u'|').toStdString();
    EXPECT_EQ(Cell(0, "USERFIRMID"), S(c.User));
    // The firm is derived from the user: U1 gives MC0001000000 and U3 gives MC0002000000.
    EXPECT_EQ(Cell(0, "TRDACCFIRMID"), S(c.Firm));
  }
}

// A trader's file cannot choose the user a row goes under: the row gets the
// firm filter's special user, or none and then it is refused.
TEST_F(OrderPacketKVTest, ATradersFileDoesNotChooseTheRowsUser) {
  table::TVyxParams filter;
  table::TVyxParam* firm = filter.Put(S("FIRMID"), S("MC0002000000"));
  struct Case {
    bool Filter;
    const char* Sent;  // nullptr: refused for want of the user
  };
  // The file names U1 both times. With the filter on the second firm the row must come out under
  // U3, so U1 was replaced; without a filter U1 is not kept as a fallback and the row is refused.
  for (const Case& c : {Case{true, "U3"}, Case{false, nullptr}}) {
    firm->SetEnabled(c.Filter);
    Host.fFirmFilter = c.Filter ? firm : nullptr;
    auto page = Page("NEGDEAL", {"USERFIRMID", "SECBOARD", "SECCODE", "BUYSELL", "QUANTITY"});
    NotedDialogs told;
    page->LoadPacket(Write(S("USERFIRMID\tSECBOARD\tSECCODE\tBUYSELL\tQUANTITY\r\nU1\tSMST\tSIMA\tB\t5\r\n")),
                     transactions::pffTab, &told);
    if (!c.Sent) {
      EXPECT_EQ(Packet->Records()->Count(), 0);
      EXPECT_TRUE(told.Texts.join(u'|').contains(S("'USERFIRMID' column value missing")))
          << told.Texts.join(u'|').toStdString();
      continue;
    }
    ASSERT_EQ(Packet->Records()->Count(), 1) << told.Texts.join(u'|').toStdString();
    EXPECT_EQ(Cell(0, "USERFIRMID"), S(c.Sent));
  }
  // The parameter belongs to the local filter and dies with it, so the host must not keep the
  // pointer beyond this test.
  Host.fFirmFilter = nullptr;
}

// The rows are put straight into the store, because loading a file would refuse the one without a
// user before CanExecute could meet it.
TEST_F(OrderPacketKVTest, ARowWithoutItsUserHoldsBackTheExecutionItTakesPartIn) {
  auto page = Page("OPR_NEGDEAL", {"USERFIRMID", "SECBOARD", "SECCODE", "BUYSELL", "QUANTITY"});
  table::TVyxRecord* with = elementstest::AddStoreRow(Packet, {{"USERFIRMID", S("U1")}, {"SECCODE", S("SIMA")}});
  table::TVyxRecord* without = elementstest::AddStoreRow(Packet, {{"SECCODE", S("SIMA")}});
  // This is a copy, so the added option takes effect only through SetOptions. Multiple selection
  // is switched on before the grid is asked for its selection.
  controls::TDrunGridOptions options = page->Grid()->Options();
  options.Include(controls::dgoMultiSelect);
  page->Grid()->SetOptions(options);
  table::TVyxGridBookmarks* selection = page->Grid()->Selection();
  ASSERT_NE(selection, nullptr);
  struct Case {
    table::TVyxRecord* Selected;
    bool OnlySelected;
    bool Executes;
  };
  // The third case selects the good row but executes the whole page, so the unselected row without
  // a user still blocks it. With OnlySelected, only the selected row counts.
  for (const Case& c : {Case{with, true, true}, Case{without, true, false}, Case{with, false, false}}) {
    selection->Clear();
    selection->Append(c.Selected);
    EXPECT_EQ(page->CanExecute(c.OnlySelected), c.Executes) << (c.Selected == with) << c.OnlySelected;
  }
  // A table without the column leaves execution to the framework.
  auto plain = Page("TEST_ORDER", {"SECBOARD", "SECCODE", "BUYSELL", "QUANTITY"});
  // Packet now points to the TEST_ORDER table; its row has no user either, yet execution is
  // allowed.
  elementstest::AddStoreRow(Packet, {{"SECCODE", S("SIMA")}});
  EXPECT_TRUE(plain->CanExecute(false));
}

TEST_F(OrderPacketKVTest, OptionalColumnsMayStayEmptyAndTheLinkedSecurityOnlyForItsKinds) {
  struct Case {
    const char* TransName;
    bool LinkedOptional;
  };
  // LSECCODE may stay empty for the first two transactions but not for TEST_ORDER, although the
  // columns are identical: the transaction's name decides.
  for (const Case& c : {Case{"CCP_REPO_ORDER", true}, Case{"OPR_BKT_REPO_NEGDEAL", true}, Case{"TEST_ORDER", false}}) {
    auto page = Page(c.TransName, {"SECCODE", "TRDACCFIRMID", "WITHDRAWFLAG", "BENCHMARK", "CCPTRADETYPE", "LSECCODE"});
    table::TVyxTableColumnList* columns = Packet->Columns();
    for (const char* name : {"TRDACCFIRMID", "WITHDRAWFLAG", "BENCHMARK", "CCPTRADETYPE"})
      EXPECT_TRUE(page->AllowNullReference(columns->Find(S(name)))) << c.TransName << " " << name;
    EXPECT_EQ(page->AllowNullReference(columns->Find(S("LSECCODE"))), c.LinkedOptional) << c.TransName;
    // The counter-check: an ordinary column stays mandatory, so the method does not simply allow
    // everything.
    EXPECT_FALSE(page->AllowNullReference(columns->Find(S("SECCODE")))) << c.TransName;
  }
}

// Runs without the fixture and its store, so it sets up the application itself before creating the
// page.
TEST(ConfirmReportPacket, EachRowConfirmsOneTradeWithoutShowingTheCount) {
  EnsureFormsApplication();
  TfrmConfirmReportPacket page(nullptr, nullptr, S("CONFIRM_REPORT"), transactions::TIvraImporterClass());
  EXPECT_EQ(page.ConfirmPrompt(), S("confirm an OTC trade"));
  table::TVyxParams params;
  params.Put(S("TRADENO"), int64_t(42));
  // Starts at 7 so that the 1 expected afterwards proves BeforeExecute overwrote the value.
  params.Put(S("NUMTRADES"), int64_t(7));
  page.BeforeExecute(&params);
  ASSERT_NE(params.Find(S("NUMTRADES")), nullptr);
  EXPECT_EQ(params.Get(S("NUMTRADES")).ToInt64(), 1);
  EXPECT_FALSE(params.Find(S("NUMTRADES"))->Visible());
  // Hiding is limited to the count; the trade number remains visible.
  EXPECT_TRUE(params.Find(S("TRADENO"))->Visible());
}

}  // namespace
}  // namespace packet_frames_kv_test
}  // namespace edition
