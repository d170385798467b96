// The message and firm-limit packet pages on plain packet tables: TOALL
// derived from the addressees and kept out of files, the firm-limit flags an
// imported row lacks, the firm-limit row refused without its limit, the sort
// order a closed page leaves to the next; and the firm-limit dialog in packet
// mode and outside it on the simulated market's store without a connection.
#include "elements/packet_frames.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <tuple>

#include "controls/actions/context_action.h"
#include "controls/edit/file_dialogs.h"
#include "controls/edit/number_edit.h"
#include "controls/tablegrid/table_grid.h"
#include "elements/accept_packet_kit.h"
#include "elements/firm_frames.h"
#include "elements/order_entry_kit.h"
#include "elements/time_frames.h"
#include "forms/task_dialog.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/import/trading_system_import.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "rtl/exceptions.h"
#include "transactions/packet_kinds.h"
#include "transactions/transactions_test_kit.h"

namespace packet_frames_test {

using namespace elements;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// Lets an import run without a user: every question is answered with "continue", and questions and
// errors land in one list, so a test can search it for the reason a row was refused.
struct NotedDialogs : marketdata::IImportDialogs {
  bool AskContinue(const QString&, const QString& Text, bool&) override {
    Texts.append(Text);
    return true;
  }
  void ShowError(const QString&, const QString& Text) override { Texts.append(Text); }
  void ShowInformation(const QString&, const QString&) override {}
  QStringList Texts;
};

// Holds two hand-made packet tables in a bare store, with just the columns the pages need. The
// sort order of the limit page is static and outlives a page, so it is forgotten before and after
// each test; otherwise one test's order would leak into the next.
class PacketFramesTest : public ::testing::Test {
protected:
  PacketFramesTest() : fStore(new table::TVyxStore(S("HB"))) {
    EnsureFormsApplication();
    fMessages = fStore->Tables()->Add(S("SYS_PKT_MESSAGE_SEND"));
    // MESSAGE is the one name starting with M and gets 200 characters; the addressee columns and
    // TOALL get 12.
    for (const char* name : {"USERIDTO", "FIRMIDTO", "EXCHANGE", "TOALL", "MESSAGE"})
      fMessages->Columns()->Add(S(name), table::dtAnsiString)->SetLength(name[0] == 'M' ? 200 : 12);
    fMessages->Columns()->Add(S("SYS_ENTRYSTATUS"), table::dtChar)->SetLength(1);
    // The column order matters: the sort test inserts rows by position, with both flags before
    // LIMIT1 and the entry status last.
    fLimits = fStore->Tables()->Add(S("SYS_PKT_SET_LIMIT1"));
    for (const char* name : {"FIRMID", "CURRCODE", "TAG", "BANKACCID", "LIMIT1SET", "ALLOWBREACH"})
      fLimits->Columns()->Add(S(name), table::dtAnsiString)->SetLength(12);
    fLimits->Columns()->Add(S("LIMIT1"), table::dtInt64);
    fLimits->Columns()->Add(S("SYS_ENTRYSTATUS"), table::dtChar)->SetLength(1);
    TfrmSetLimit1Packet::ForgetSortOrder();
  }
  ~PacketFramesTest() override { TfrmSetLimit1Packet::ForgetSortOrder(); }

  template <class T>
  std::unique_ptr<T> Page(table::TVyxTable* Table) {
    // The page gets its table first and its columns second; the empty column list leaves the
    // choice to the page.
    auto page = std::make_unique<T>(nullptr, nullptr, S("X"), transactions::TIvraImporterClass());
    page->SetupGrid(Table);
    page->SetupColumns({});
    return page;
  }

  // Each call overwrites the same in.txt, so a file must be loaded before the next one is written.
  // The QFile closes on return, which flushes the bytes before the page reads them.
  QString Write(const char* Bytes) {
    const QString name = fDir.filePath(S("in.txt"));
    QFile file(name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
    return name;
  }

  txtest::TemporarySettings fSettings;
  QTemporaryDir fDir;
  std::unique_ptr<table::TVyxStore> fStore;
  // Both tables belong to fStore; these are plain pointers that are valid as long as the store is.
  table::TVyxTable* fMessages;
  table::TVyxTable* fLimits;
};

TEST_F(PacketFramesTest, MessageRowsAreForEverybodyOnlyWithoutAnAddressee) {
  struct Case {
    const char* Column;
    const char* Value;
    const char* ToAll;
  };
  // An empty column name means that no addressee is put at all. The last case puts three blanks
  // into FIRMIDTO, which must count as no addressee and still give Y.
  const Case cases[] = {
      {"", "", "Y"},          {"FIRMIDTO", "MC0001", "N"}, {"USERIDTO", "U1", "N"},
      {"EXCHANGE", "MMVB", "N"}, {"FIRMIDTO", "   ", "Y"},
  };
  auto page = Page<TfrmSendMessagePacket>(fMessages);
  for (const Case& c : cases) {
    table::TVyxParams params;
    params.Put(S("MESSAGE"), S("hello"));
    if (*c.Column) params.Put(S(c.Column), S(c.Value));
    table::VyxPtr<table::TVyxRecord> row(fMessages->NewRow(true));
    page->ParamsToRecord(&params, row.get());
    EXPECT_EQ(row->GetDataN(S("TOALL")).ToString(), S(c.ToAll)) << c.Column << "=" << c.Value;
  }
  // A file row with only a text is for everybody as well.
  NotedDialogs dialogs;
  // The header has no TOALL, so the flag can come only from the page. The first row starts with a
  // tab, which leaves FIRMIDTO empty and gives Y; the second names MC0002 and gives N.
  page->LoadPacket(Write("FIRMIDTO\tMESSAGE\r\n\thi all\r\nMC0002\thi you\r\n"), transactions::pffTab, &dialogs);
  ASSERT_EQ(fMessages->Records()->Count(), 2) << dialogs.Texts.join(u'|').toStdString();
  EXPECT_EQ(fMessages->Records()->GetRecord(0)->GetDataN(S("TOALL")).ToString(), S("Y"));
  EXPECT_EQ(fMessages->Records()->GetRecord(1)->GetDataN(S("TOALL")).ToString(), S("N"));
}

TEST_F(PacketFramesTest, MessageFilesNeverCarryTheBroadcastFlag) {
  auto page = std::make_unique<TfrmSendMessagePacket>(nullptr, nullptr, S("MESSAGE_SEND"),
                                                      transactions::TIvraImporterClass());
  page->SetupGrid(fMessages);
  // Both the flag and its text column are shown in the grid, so their absence from the export list
  // is the page's doing and not a result of the chosen columns.
  page->SetupColumns({S("FIRMIDTO"), S("TOALL"), S("TOALL.TEXT"), S("MESSAGE")});
  QStringList exported;
  page->GetExportColumns(exported);
  EXPECT_EQ(exported, QStringList({S("FIRMIDTO"), S("MESSAGE")}));
}

TEST_F(PacketFramesTest, ImportedLimitRowsTakeTheFlagsTheyLackAndNeedTheirLimit) {
  struct Case {
    const char* Name;
    const char* File;
    const char* Limit1Set;
    const char* AllowBreach;
    const char* Told;
  };
  // A null Limit1Set marks a row that must be refused, with Told as the message. Missing flags
  // become Y, given ones stay N, and the unknown column WHAT does not cost the row. The firm in
  // the last case is a single blank, which counts as missing.
  const Case cases[] = {
      {"no flags", "FIRMID\tCURRCODE\tTAG\tBANKACCID\tLIMIT1\r\nMC1\tSUR\tEQTV\tB1\t500\r\n", "Y", "Y", ""},
      {"flags given",
       "FIRMID\tCURRCODE\tTAG\tBANKACCID\tLIMIT1\tLIMIT1SET\tALLOWBREACH\r\nMC1\tSUR\tEQTV\tB1\t500\tN\tN\r\n", "N",
       "N", ""},
      {"a column of another kind", "FIRMID\tCURRCODE\tTAG\tBANKACCID\tLIMIT1\tWHAT\r\nMC1\tSUR\tEQTV\tB1\t5\tx\r\n", "Y",
       "Y", ""},
      {"no limit", "FIRMID\tCURRCODE\tTAG\tBANKACCID\r\nMC1\tSUR\tEQTV\tB1\r\n", nullptr, nullptr,
       "'LIMIT1' column value missing"},
      {"blank firm", "FIRMID\tCURRCODE\tTAG\tBANKACCID\tLIMIT1\r\n \tSUR\tEQTV\tB1\t5\r\n", nullptr, nullptr,
       "'FIRMID' column value missing"},
  };
  for (const Case& c : cases) {
    // All cases share one table, so it is emptied first; the row counts below hold for a single
    // file.
    fLimits->Records()->Clear();
    auto page = Page<TfrmSetLimit1Packet>(fLimits);
    NotedDialogs dialogs;
    page->LoadPacket(Write(c.File), transactions::pffTab, &dialogs);
    // A refused row must leave nothing behind and must also be explained; the count alone would
    // pass for a file that was silently skipped.
    if (!c.Limit1Set) {
      EXPECT_EQ(fLimits->Records()->Count(), 0) << c.Name;
      EXPECT_TRUE(dialogs.Texts.join(u'|').contains(S(c.Told))) << c.Name << ": "
                                                                 << dialogs.Texts.join(u'|').toStdString();
      continue;
    }
    ASSERT_EQ(fLimits->Records()->Count(), 1) << c.Name << ": " << dialogs.Texts.join(u'|').toStdString();
    table::TVyxRecord* row = fLimits->Records()->GetRecord(0);
    EXPECT_EQ(row->GetDataN(S("LIMIT1SET")).ToString(), S(c.Limit1Set)) << c.Name;
    EXPECT_EQ(row->GetDataN(S("ALLOWBREACH")).ToString(), S(c.AllowBreach)) << c.Name;
  }
}

TEST_F(PacketFramesTest, LimitPagesSortByLimitDescendingUntilAPageIsClosedSortedOtherwise) {
  // Inserted as 10, 30, 20, so neither the ascending nor the descending order matches the order of
  // insertion.
  for (int limit : {10, 30, 20})
    fLimits->Insert({S("MC1"), S("SUR"), S("EQTV"), S("B1"), S("Y"), S("Y"), int64_t(limit), rtl::Variant::Null()});
  {
    auto page = Page<TfrmSetLimit1Packet>(fLimits);
    EXPECT_EQ(page->GetSortOrder(), S("LIMIT1 desc"));
    table::TVyxView* view = page->Grid()->View();
    EXPECT_EQ(view->Records()->GetItem(0)->GetDataN(S("LIMIT1")).ToInt64(), 30);
    // The order is changed on the grid's view, as a sort by the user would do, and the end of this
    // block destroys the page, which must leave that order behind.
    view->SetOrderBy(S("FIRMID,LIMIT1"));
  }
  EXPECT_EQ(TfrmSetLimit1Packet::RememberedSortOrder(), S("FIRMID,LIMIT1"));
  auto next = Page<TfrmSetLimit1Packet>(fLimits);
  // All rows have the firm MC1, so FIRMID,LIMIT1 is decided by the limit, ascending: 10 comes
  // first, where the default order gave 30.
  EXPECT_EQ(next->Grid()->View()->Records()->GetItem(0)->GetDataN(S("LIMIT1")).ToInt64(), 10);
}

class SetFirmLimitDialogTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
  // The dialog is created by its class name, so the class has to be registered before Open is
  // called.
  void SetUp() override { RegisterSetFirmLimitDialog(); }
  std::unique_ptr<TdlgTransSetFirmLimitExternal> Open(transactions::TDialogMode Mode, table::TVyxParams* Shown) {
    std::unique_ptr<TdlgTransSetFirmLimitExternal> dialog(static_cast<TdlgTransSetFirmLimitExternal*>(
        transactions::CreateHBDialog(S(TdlgTransSetFirmLimitExternal::kClassName), nullptr, nullptr,
                                     Session.store.get(), nullptr, Mode)));
    // The shown position is restored before the dialog is handed out, so tests see the fields
    // already filled.
    dialog->RestoreParams(Shown);
    return dialog;
  }
};

TEST_F(SetFirmLimitDialogTest, ChoosesTheFirmOnlyInPacketModeAndSendsTheShownFirmOtherwise) {
  foundation::HBSettings()->Profile()->NamesInsteadOfIds = false;
  table::TVyxParams shown;
  shown.Put(S("FIRMID"), S("MC0001"));
  shown.Put(S("TAG"), S("EQTV"));
  shown.Put(S("CURRCODE"), S("SUR"));
  shown.Put(S("BANKACCID"), S("B1"));
  shown.Put(S("LIMIT1"), int64_t(700));

  auto entered = Open(transactions::dmEnter, &shown);
  // isHidden reports an explicit hide, even though the dialog itself was never shown; isVisible
  // would be false for every child here and prove nothing.
  EXPECT_TRUE(entered->frmFirm->isHidden());
  EXPECT_FALSE(entered->edFirm->isHidden());
  EXPECT_TRUE(entered->edFirm->isReadOnly());
  EXPECT_EQ(entered->edFirm->text(), S("MC0001"));
  EXPECT_TRUE(entered->edFirm->font().bold());
  EXPECT_TRUE(entered->Limit->ExternalLimit());
  EXPECT_EQ(entered->Limit->SetLimitName(), S("LIMIT1SET"));
  EXPECT_EQ(entered->Limit->Limit->text(), S("Internal limit:"));
  EXPECT_EQ(entered->DefaultTransName(), S("SET_LIMIT1"));
  EXPECT_EQ(entered->ConfirmPrompt(), S("change firm external limit by money"));
  EXPECT_TRUE(entered->ConfirmAction(transactions::dmEnter).isEmpty());
  // The hidden firm frame neither holds OK back nor sends a firm of its own.
  EXPECT_TRUE(entered->InputAccepted());
  // Gathering must return the firm, tag and limit put in above, with 700 passed through the limit
  // edit. LIMIT1SET was not among the shown values, so its presence shows that the dialog adds it;
  // its value is left open.
  table::TVyxParams gathered;
  entered->GatherParams(&gathered);
  EXPECT_EQ(gathered.Get(S("FIRMID")).ToString(), S("MC0001"));
  EXPECT_EQ(gathered.Get(S("LIMIT1")).ToString(), S("700"));
  EXPECT_EQ(gathered.Get(S("TAG")).ToString(), S("EQTV"));
  ASSERT_NE(gathered.Find(S("LIMIT1SET")), nullptr);

  // The same values in packet mode swap the two: the frame for choosing a firm appears, and the
  // fixed firm edit and its label are hidden.
  auto packet = Open(transactions::dmPacket, &shown);
  EXPECT_FALSE(packet->frmFirm->isHidden());
  EXPECT_TRUE(packet->edFirm->isHidden());
  EXPECT_TRUE(packet->Firm->isHidden());
}


// Stands in for the user choosing a file and a filter in the save dialog.
class ChosenFile : public controls::TZarelSaveDialog {
public:
  ChosenFile(QString Name, int FilterIndex) : fName(std::move(Name)), fFilterIndex(FilterIndex) {}
  // Starts as a non-empty text on purpose: a test that finds it empty knows both that Run was
  // called and that the dialog offered no name.
  QString OfferedName = S("unset");
  QString OfferedFilter;

protected:
  // Notes what the caller offered before overwriting it with the chosen name. The filter index
  // held here counts from one and the setter counts from zero, so 2 is passed on as 1.
  bool Run(QWidget*) override {
    OfferedName = FileName;
    OfferedFilter = Filter;
    FileName = fName;
    SetZeroBasedFilterIndex(fFilterIndex - 1);
    return true;
  }

private:
  QString fName;
  int fFilterIndex;
};

// The accept dialog over a fixture ORDERS table of the simulated market's
// store: one order of each status, a zero quantity, and an identifier that
// finds no row.
class AcceptPacketTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
  void SetUp() override {
    RegisterAcceptPacketDialog();
    // The board the orders name: its lookup needs the row.
    AddBoard("SMST", 0x20000);
    // ORDERS already exists in the session's store and is only looked up; the assertion stops
    // SetUp before AddOrder could use a null table.
    Orders = Session.Table(S("ORDERS"));
    ASSERT_NE(Orders, nullptr);
    // A packet of its own, with the column an accepted order's number goes to.
    Packet = Session.store->Tables()->Add(S("SYS_PKT_ACCEPT_TEST"));
    for (const char* name : {"SECBOARD", "SECCODE", "BUYSELL", "ACCOUNT"})
      Packet->Columns()->Add(S(name), table::dtAnsiString)->SetLength(12);
    Packet->Columns()->Add(S("PRICE"), table::dtDouble);
    for (const char* name : {"QUANTITY", "ACCEPTEDORDERNO"}) Packet->Columns()->Add(S(name), table::dtInt64);
    Packet->Columns()->Add(S("SYS_ENTRYSTATUS"), table::dtChar)->SetLength(1);
    // Each field is given a percent sign and its own name as its value, for instance %SECCODE for
    // SECCODE. ACCEPTEDORDERNO is not among them, though the packet's column list below names it.
    table::TVyxParams fields;
    for (const char* name : {"SECBOARD", "SECCODE", "BUYSELL", "PRICE", "QUANTITY", "ACCOUNT"})
      fields.Put(S(name), S("%") + S(name));
    Action.setObjectName(S("OrderAccept"));
    Action.SetParams(&fields);
    Kind = std::make_unique<transactions::TOrderPacket>(
        S("Orders"), S("ORDER"), S("SYS_PKT_ACCEPT_TEST"), nullptr, transactions::TIvraImporterClass(), &Action, &Action,
        nullptr, nullptr, S("SECBOARD,SECCODE,BUYSELL,PRICE,QUANTITY,ACCOUNT,ACCEPTEDORDERNO"));
  }

  // ORDERNO, STATUS and QUANTITY; the rest the same for every order.
  uint32_t AddOrder(int64_t No, const char* Status, int64_t Quantity) {
    // Returns the row's identifier, not the order number: the dialog is opened on row identifiers,
    // while its texts and ACCEPTEDORDERNO show order numbers.
    return elementstest::AddStoreRow(Orders, {{"ORDERNO", No},
                                              {"STATUS", S(Status)},
                                              {"SECBOARD", S("SMST")},
                                              {"SECCODE", S("SIMA")},
                                              {"BUYSELL", S("S")},
                                              {"PRICE", 101.5},
                                              {"QUANTITY", Quantity},
                                              {"ACCOUNT", S("SIMTA0000002")}})
        ->RowID();
  }
  // E, O, T, W, M, a zero quantity and a missing row, in that order.
  TDealArray Fixture() {
    TDealArray deals;
    for (auto [no, status, quantity] : {std::tuple<int64_t, const char*, int64_t>{1, "E", 5}, {2, "O", 6},
                                        {3, "T", 7}, {4, "W", 8}, {5, "M", 9}, {6, "O", 0}})
      deals.push_back(AddOrder(no, status, quantity));
    // Stands for a row that is gone. With no order to read a number from, the question about it
    // shows this identifier itself.
    deals.push_back(999999);
    return deals;
  }

  std::unique_ptr<TdlgBaseAcceptPacket> Open(TDealArray Deals, bool SingleSecurity = true) {
    return elementstest::OpenAcceptDialog<TdlgBaseAcceptPacket>(nullptr, Session.store.get(), Kind.get(),
                                                                 std::move(Deals), SingleSecurity);
  }

  // The content text of every task dialog the script answered, in order.
  void NoteContents(txtest::ModalScript& Script) {
    // Must be set before the click that opens the dialogs. A dialog of another type adds an empty
    // text, so Contents stays in step with Script.Shown. The check box is ticked only if the case
    // asks for it and the dialog has one.
    Script.Inspect = [this](QDialog* Dialog) {
      auto* task = qobject_cast<forms::TTaskDialog*>(Dialog);
      Contents << (task ? task->ContentText()->toPlainText() : QString());
      if (task && TickBox && task->CheckBox()) task->CheckBox()->setChecked(true);
    };
  }
  QStringList Texts(const txtest::ModalScript& Script) const {
    QStringList texts;
    for (const txtest::ShownDialog& shown : Script.Shown) texts << shown.Text;
    return texts;
  }
  QStringList PacketOrderNumbers() const {
    QStringList numbers;
    for (int i = 0; i < Packet->Records()->Count(); ++i)
      numbers << Packet->Records()->GetRecord(i)->GetDataN(S("ACCEPTEDORDERNO")).ToString();
    return numbers;
  }

  table::TVyxTable* Orders = nullptr;
  table::TVyxTable* Packet = nullptr;
  // Kind keeps the address of Action, so Action is declared first and is destroyed after it.
  controls::TVyxSimpleAction Action;
  std::unique_ptr<transactions::TOrderPacket> Kind;
  QStringList Contents;
  bool TickBox = false;
};

TEST_F(AcceptPacketTest, AnEmptySelectionSaysSoAndAddsNothing) {
  std::unique_ptr<TdlgBaseAcceptPacket> dialog(static_cast<TdlgBaseAcceptPacket*>(transactions::CreateHBDialog(
      S(TdlgBaseAcceptPacket::kClassName), nullptr, nullptr, Session.store.get(), nullptr, transactions::dmEnter)));
  // Opened by hand, without the helper, to restore parameters that name no orders; the packet kind
  // is set before that, since the hint is checked right after.
  dialog->SetOrderPacket(Kind.get());
  table::TVyxParams none;
  dialog->RestoreParams(&none);
  EXPECT_EQ(dialog->HintMessage->text(), S("No orders has been selected yet."));
  // No answers are scripted: the click must end without opening a single dialog.
  txtest::ModalScript script;
  dialog->OkClick();
  EXPECT_TRUE(script.Shown.empty());
  EXPECT_EQ(Packet->Records()->Count(), 0);
}

TEST_F(AcceptPacketTest, TheHintCountsTheSelectionWithThousandSeparators) {
  TDealArray deals;
  // 1200 rows are the smallest round number past a thousand that needs the separator, giving
  // "1,200"; the second dialog takes one row and checks the singular.
  for (int i = 0; i < 1200; ++i) deals.push_back(AddOrder(100 + i, "O", 1));
  auto many = Open(deals, false);
  EXPECT_EQ(many->HintMessage->text(),
            S("1,200 orders in \"Orders\" table has been selected to create accept order packet."));
  EXPECT_EQ(many->BoardId(), S("SMST"));
  auto one = Open({deals.back()}, false);
  EXPECT_EQ(one->HintMessage->text(), S("1 order in \"Orders\" table has been selected to create accept order packet."));
}

TEST_F(AcceptPacketTest, TheSelectionCheckAsksOfEveryInactiveOrMissingRowAndOfTheBadQuantities) {
  struct Case {
    const char* Name;
    std::vector<int> Answers;
    bool TickBox;
    QStringList Asked;
    QStringList Added;
  };
  const QString inactive = S("Incoming order #%1 is not active");
  // Of the seven fixture rows, 1, 2 and 3 are taken, 4, 5 and the missing one each raise a
  // question, and 6 fails on its zero quantity. Three ignores, Yes to saving the rest and Close on
  // the done text add three orders. In the last case the tick silences the questions about 5 and
  // 999999, so the quantity question comes second.
  const Case cases[] = {
      {"ignore all, save the rest",
       {forms::mrIgnore, forms::mrIgnore, forms::mrIgnore, forms::mrYes, forms::mrClose},
       false,
       {inactive.arg(4), inactive.arg(5), inactive.arg(999999), S("Save not all selected orders?"),
        S("3 orders added to packet")},
       {S("1"), S("2"), S("3")}},
      {"cancel the first question", {forms::mrCancel}, false, {inactive.arg(4)}, {}},
      {"ignore and do not ask again, then cancel the bad quantity",
       {forms::mrIgnore, forms::mrCancel},
       true,
       {inactive.arg(4), S("Save not all selected orders?")},
       {}},
  };
  // Built once for all cases: another call would add the same orders again as new rows.
  const TDealArray deals = Fixture();
  for (const Case& c : cases) {
    Packet->Records()->Clear();
    Contents.clear();
    TickBox = c.TickBox;
    auto dialog = Open(deals);
    txtest::ModalScript script;
    for (int answer : c.Answers) script.Add(answer);
    NoteContents(script);
    dialog->OkClick();
    EXPECT_EQ(Texts(script), c.Asked) << c.Name;
    // Unexpected counts dialogs that had no scripted answer, so a question too many fails the
    // case.
    EXPECT_EQ(script.Unexpected, 0) << c.Name;
    EXPECT_EQ(PacketOrderNumbers(), c.Added) << c.Name;
    // A cancelled check leaves the result at mrNone, so the dialog stays open for another try;
    // added orders close it with mrOk.
    EXPECT_EQ(dialog->ModalResult(), c.Added.isEmpty() ? forms::mrNone : forms::mrOk) << c.Name;
    // Only the first case gets this far: its first text explains an inactive order, and its fourth
    // counts the single zero quantity.
    if (c.Asked.size() >= 4) {
      EXPECT_EQ(Contents.value(0), S("Perhaps, it was withdrawn by counterparty.")) << c.Name;
      EXPECT_EQ(Contents.value(3), S("Can't accept 1 order, cos calculated quantity is less then 1.")) << c.Name;
    }
  }
}

TEST_F(AcceptPacketTest, OnlyBadQuantitiesLeaveNothingToSaveAndTheTextCountsThem) {
  const TDealArray deals = {AddOrder(1, "O", 0), AddOrder(2, "O", 0)};
  auto dialog = Open(deals);
  // Both orders are active, so no question precedes the refusal, and one Close is enough. The
  // count of two also checks the plural of the text.
  txtest::ModalScript script{forms::mrClose};
  NoteContents(script);
  dialog->OkClick();
  EXPECT_EQ(Texts(script), QStringList{S("There are no orders that can be saved")});
  EXPECT_EQ(Contents.value(0), S("Can't accept 2 orders, cos calculated quantity is less then 1."));
  EXPECT_EQ(Packet->Records()->Count(), 0);
}

TEST_F(AcceptPacketTest, AFilledPacketIsClearedKeptOrLeftAsItWasOnTheAnswer) {
  struct Case {
    int Answer;
    QStringList Rows;
  };
  // Order 1 is added to a packet that holds 77: Yes leaves only 1, No leaves both, and Cancel
  // leaves only 77.
  const Case cases[] = {{forms::mrYes, {S("1")}}, {forms::mrNo, {S("77"), S("1")}}, {forms::mrCancel, {S("77")}}};
  const TDealArray deals = {AddOrder(1, "O", 5)};
  for (const Case& c : cases) {
    Packet->Records()->Clear();
    elementstest::AddStoreRow(Packet, {{"ACCEPTEDORDERNO", int64_t(77)}});
    auto dialog = Open(deals);
    // After Cancel no second dialog is due, so Close may go unused; that is why at least one shown
    // dialog is required and not exactly two.
    txtest::ModalScript script{c.Answer, forms::mrClose};
    NoteContents(script);
    dialog->OkClick();
    ASSERT_GE(script.Shown.size(), 1u) << c.Answer;
    EXPECT_EQ(script.Shown[0].Text, S("Clear packet before adding accept orders?")) << c.Answer;
    EXPECT_EQ(Contents.value(0), S("Order packet already contains 1 order.")) << c.Answer;
    QStringList rows = PacketOrderNumbers();
    // Both lists are sorted because the place of the new row beside the kept one is not part of
    // the check.
    rows.sort();
    QStringList expected = c.Rows;
    expected.sort();
    EXPECT_EQ(rows, expected) << c.Answer;
  }
}

TEST_F(AcceptPacketTest, AFileTakesExactlyTheNewRowsAndThePacketKeepsItsOwn) {
  QTemporaryDir folder;
  // The packet's own rows carry KEPT as their security code, so a line that strayed into the file
  // is recognised by its text.
  elementstest::AddStoreRow(Packet, {{"ACCEPTEDORDERNO", int64_t(77)}, {"SECCODE", S("KEPT")}});
  elementstest::AddStoreRow(Packet, {{"ACCEPTEDORDERNO", int64_t(78)}, {"SECCODE", S("KEPT")}});
  const TDealArray deals = {AddOrder(1, "E", 5), AddOrder(2, "O", 6), AddOrder(3, "T", 7)};
  for (int filter : {transactions::pffCsv, transactions::pffTab}) {
    const QString name = folder.filePath(QString::number(filter) + S(".txt"));
    auto dialog = Open(deals);
    // The dialog's SaveDialog takes ownership; the plain pointer stays usable until the dialog
    // goes at the end of the pass.
    auto* chosen = new ChosenFile(name, filter);
    dialog->SaveDialog.reset(chosen);
    // A name left from an earlier save must be cleared before the user is asked, which OfferedName
    // shows below.
    dialog->SaveDialog->FileName = S("an earlier file.txt");
    txtest::ModalScript script{forms::mrClose};
    dialog->SaveToFileClick();
    EXPECT_TRUE(chosen->OfferedName.isEmpty()) << chosen->OfferedName.toStdString();
    EXPECT_EQ(chosen->OfferedFilter, S(TdlgBaseAcceptPacket::kSaveFilter));
    EXPECT_EQ(Texts(script), QStringList{S("3 orders saved to file \"%1\"").arg(name)});
    EXPECT_EQ(dialog->ModalResult(), forms::mrClose);
    // Checked in every pass, so the second format also starts from exactly the two kept rows.
    EXPECT_EQ(PacketOrderNumbers(), QStringList({S("77"), S("78")})) << filter;
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    const char separator = filter == transactions::pffTab ? '\t' : ',';
    // A header and three orders make at least four lines; a line break at the end adds an empty
    // one, which the count below skips.
    ASSERT_GE(lines.size(), 4) << filter;
    EXPECT_TRUE(lines[0].startsWith(QByteArray("SECBOARD") + separator + "SECCODE")) << lines[0].toStdString();
    int written = 0;
    for (const QByteArray& line : lines.mid(1))
      if (!line.trimmed().isEmpty()) {
        ++written;
        EXPECT_FALSE(line.contains("KEPT")) << line.toStdString();
        EXPECT_TRUE(line.startsWith("SMST")) << line.toStdString();
      }
    EXPECT_EQ(written, 3) << filter;
  }
}

TEST_F(AcceptPacketTest, AFailedWriteLeavesThePacketAsItWas) {
  QTemporaryDir folder;
  const QString readOnly = folder.filePath(S("read-only"));
  ASSERT_TRUE(QDir().mkpath(readOnly));
  // Without write permission on the folder, a new file cannot be created in it.
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // An administrator writes into a read-only folder all the same; a folder
  // that does not exist fails for everybody.
  QStringList targets{folder.filePath(S("missing/out.txt"))};
  // The probe tries the write itself instead of reading permissions, and the read-only target
  // joins the list only if the probe was refused.
  if (QFile probe(readOnly + S("/probe")); !probe.open(QIODevice::WriteOnly)) targets << readOnly + S("/out.txt");
  elementstest::AddStoreRow(Packet, {{"ACCEPTEDORDERNO", int64_t(77)}});
  const TDealArray deals = {AddOrder(1, "O", 5), AddOrder(2, "O", 6)};
  for (const QString& target : targets) {
    auto dialog = Open(deals);
    txtest::ModalScript script;
    // Calls the writing step directly, without the save dialog. The exception must reach the
    // caller with no dialog shown, and row 77 must be all that remains, so the new rows may not
    // stay behind after the failure.
    EXPECT_THROW(dialog->SaveRowsToFile(target, transactions::pffCsv), rtl::Exception) << target.toStdString();
    EXPECT_TRUE(script.Shown.empty()) << "no done text for a file not written";
    EXPECT_EQ(PacketOrderNumbers(), QStringList{S("77")}) << target.toStdString();
  }
  // Write permission is given back so that the temporary folder can be removed with all it holds.
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
}  // namespace packet_frames_test
