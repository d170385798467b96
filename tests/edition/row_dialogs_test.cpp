// Dialogs from the current row: the counterparty markers, the order-type
// letters and the update predicates on small rows; then the edition's main
// window logged on to the simulated trading system: an own iceberg order
// edited from the orders window (withdrawn, fetched again, reopened with its
// rest and sent anew), a refused withdrawal, a fetch that fails after the
// withdrawal, the REPO value rule of a fresh order row, a deal from the book
// accepted or copied, a deal hidden from the user, and a transfer order
// found again (a picture of the edit under docs/screenshots when
// VYX_SCREENSHOTS is set).
#include "edition/row_dialogs.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <chrono>
#include <functional>

#include "connection/library/jobs.h"
#include "connection/session/facade.h"
#include "connection/session/session_prompts.h"
#include "controls/edit/number_edit.h"
#include "edition/edition_main.h"
#include "edition/order_dialog.h"
#include "edition/positions_module.h"
#include "edition/recording_dialog.h"
#include "edition/edition_texts.h"
#include "edition/repo_baskets.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "main_window_test_kit.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/code_page.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table_actions/contained_action.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/quantity_frames.h"
#include "transactions/transaction_dialog.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/value_sets_test_kit.h"
#include "windows/base_browse.h"
#include "edition_test_text.h"
#include "kept_job_answers.h"

namespace edition {

// The private routines the tests call.
struct TRowDialogsSeam {
  static bool LoadOneOrder(TfmMain& W, table::TVyxParams* P) { return W.LoadOneOrder(P); }
  static bool LoadOneNegdeal(TfmMain& W, table::TVyxParams* P, bool Accept) { return W.LoadOneNegdeal(P, Accept); }
  static void UseOrderRow(TfmMain& W, table::TVyxParams* P, table::TVyxRecord* Row) { W.UseOrderRow(P, Row); }
  static table::TVyxRecord* FindTransferOrder(TfmMain& W, int64_t No, char16_t Dir, table::TVyxParams* P) {
    return W.FindTransferOrder(No, Dir, P);
  }
  // What the deal edit's handler runs: the withdrawal, its completion reopening the deal.
  static void EditNegdeal(TfmMain& W, table::TVyxParams* P) {
    W.ExecuteNoUI(QStringLiteral("WD_NEGDEAL_BY_NUMBER"), P,
                  connection::TZarelJobDoneEvent(&W, &TfmMain::NegdealEditWithdrawn));
  }
  static bool IsAccruedInterestSec(TfmMain& W, table::TVyxRecord* Row) { return W.IsAccruedInterestSec(Row); }
  static bool IsUnderwriterFirm(TfmMain& W, table::TVyxParams* P) { return W.IsUnderwriterFirm(P); }
  static void ApplyBasketSecurity(TfmMain& W, table::TVyxParams* P) { W.ApplyBasketSecurity(P); }
};

namespace row_dialogs_test {
namespace {

using ::edition::test::S;

// ---- Without a window -------------------------------------------------------------

// The to-all marker replaces an empty counterparty, or any with force; the
// markers travel as their Windows-1251 bytes.
TEST(RowDialogParams, CounterpartyBecomesTheToAllMarker) {
  struct Case {
    const char* Given;  // nullptr: no parameter
    bool Force;
    const char* Expected;
  };
  const Case cases[] = {{nullptr, false, "*Всем"}, {"", false, "*Всем"}, {"MC0002000000", false, "MC0002000000"},
                        {"MC0002000000", true, "*Всем"}};
  for (const Case& c : cases) {
    table::TVyxParams params;
    if (c.Given) params.Put(S("CPFIRMID"), S(c.Given));
    SetCpFirmToAll(&params, S("CPFIRMID"), c.Force);
    EXPECT_EQ(rtl::VarToStr(params.Get(S("CPFIRMID"))), S(c.Expected)) << (c.Given ? c.Given : "-") << c.Force;
  }
  EXPECT_EQ(rtl::UnicodeToAnsi(kCpFirmToAll), QByteArray("*\xC2\xF1\xE5\xEC"));
  EXPECT_EQ(rtl::AnsiToUnicode(rtl::UnicodeToAnsi(kCpFirmToAll)), kCpFirmToAll);
  EXPECT_EQ(rtl::AnsiToUnicode(rtl::UnicodeToAnsi(kCpFirmClearing)), S("*Pql"));
}

TEST(RowDialogParams, RemoveOrNullKeepsOnlyStoredNulls) {
  table::TVyxParams params;
  params.Put(S("STARTDISCOUNT"), 5)->SetOptions({table::poStoreNull});
  params.Put(S("QUANTITY"), 5);
  RemoveOrNullParam(&params, S("STARTDISCOUNT"));
  RemoveOrNullParam(&params, S("QUANTITY"));
  RemoveOrNullParam(&params, S("ABSENT"));
  ASSERT_NE(params.Find(S("STARTDISCOUNT")), nullptr);
  EXPECT_TRUE(params.Get(S("STARTDISCOUNT")).IsNull());
  EXPECT_EQ(params.Find(S("QUANTITY")), nullptr);
}

TEST(RowDialogParams, TrdAccOrderTypeTextShowsTheSetBits) {
  struct Case {
    uint32_t Value;
    const char* Letters;
    const char* Expected;
  };
  const Case cases[] = {{0, "ABC", "___"}, {5, "ABC", "A_C"}, {7, "ABC", "ABC"}, {8, "ABC", "___"}, {1, "", ""}};
  for (const Case& c : cases) EXPECT_EQ(TrdAccOrderTypeText(c.Value, S(c.Letters)), S(c.Expected)) << c.Value;
}

TEST(RowDialogPredicates, OrderMethodsChooseTheBoardKind) {
  struct Case {
    uint32_t Methods;
    bool Plain, CcpRepo, RepoBook;
  };
  const Case cases[] = {{0x1, true, false, false},          {0x2, true, false, false},
                        {0x100003, false, true, false},     {0x100000, false, false, false},
                        {0x40400, false, false, true},      {0x240000, false, false, true},
                        {0x400, false, false, false},       {0x40000, false, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlainOrderBoard(c.Methods), c.Plain) << std::hex << c.Methods;
    EXPECT_EQ(IsCcpRepoOrderBoard(c.Methods), c.CcpRepo) << std::hex << c.Methods;
    EXPECT_EQ(IsRepoNegdealBookBoard(c.Methods), c.RepoBook) << std::hex << c.Methods;
  }
}

// Rows of a small table: only E, O, Q and T can be withdrawn; H and N are not
// offered for an order; a percent period counts on "j" rows only.
TEST(RowDialogPredicates, RowsByTheirStatusAndType) {
  vstest::StorePtr store(new table::TVyxStore(S("HB")));
  table::TVyxTable* rows = vstest::AddTable(store.get(), "ROWS", {"ID", "STATUS", "TYPE", "PERCENTPERIOD"}, "ID");
  table::TVyxTable* bare = vstest::AddTable(store.get(), "BARE", {"ID"}, "ID");
  struct Case {
    const char* Status;  // nullptr: null
    const char* Type;
    const char* Period;
    bool Withdrawable, NotHN, Percent;
  };
  const Case cases[] = {{"O", "j", "7", true, true, true},   {"E", "j", "0", true, true, false},
                        {"Q", "N", "7", true, true, false},  {"T", "j", "", true, true, false},
                        {"H", "j", "1", false, false, true}, {"N", "j", "1", false, false, true},
                        {"M", "j", "1", false, true, true},  {nullptr, "j", "1", false, true, true}};
  int id = 0;
  for (const Case& c : cases) {
    table::VyxPtr<table::TVyxRecord> made(rows->NewRow(true));
    made->SetDataN(S("ID"), QString::number(++id));
    if (c.Status) made->SetDataN(S("STATUS"), S(c.Status));
    made->SetDataN(S("TYPE"), S(c.Type));
    if (*c.Period) made->SetDataN(S("PERCENTPERIOD"), S(c.Period));
    table::TVyxRecord* row = made.get();
    rows->Records()->Add(std::move(made));
    const std::string name = c.Status ? c.Status : "null";
    EXPECT_EQ(IsRowWithdrawable(row), c.Withdrawable) << name;
    EXPECT_EQ(IsRowStatusWithdrawable(row), c.Withdrawable) << name;
    EXPECT_EQ(IsNotHNStatus(row, S("STATUS")), c.NotHN) << name;
    EXPECT_EQ(HasPercentPeriod(row), c.Percent) << name << c.Period;
  }
  table::VyxPtr<table::TVyxRecord> plain(bare->NewRow(true));
  plain->SetDataN(S("ID"), S("1"));
  EXPECT_FALSE(IsRowWithdrawable(plain.get()));
  EXPECT_TRUE(IsNotHNStatus(plain.get(), S("STATUS")));
  EXPECT_FALSE(IsNotHNStatus(nullptr, S("STATUS")));
  EXPECT_FALSE(HasPercentPeriod(plain.get()));
}

// ---- The running program ------------------------------------------------------------

using ::edition::test::KeptJobAnswers;

// The library calls of the log that name one of Names, in their order.
QStringList CallsOf(const QString& Log, const QStringList& Names) {
  QStringList calls;
  for (const QString& line : Log.split(u'\n')) {
    const QStringList fields = line.split(u'\t');
    if (fields.size() < 5) continue;
    const QString name = fields[3].section(u' ', 0, 0);
    if (Names.contains(name)) calls << name;
  }
  return calls;
}

class RowDialogsInTheProgram : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    marketdata::ApplyEditionStoreSettings();
    Positions = std::make_unique<TmdlPositions>();
    Positions->CompleteCreation();
    RegisterOrderDialog();
    for (const char* name : {"TdlgTransRpsNegdealA", "TdlgTransSwapNegdeal"}) RegisterRecordingDialog(S(name));
    ClearRecordedDialogs();
    InitEditionTexts();
    Kit.Markets = {table::mktEquities};
    Kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
    Kit.Start();
    Kit.Sim().Scenario("clock 2026-03-02T10:00:00 frozen\nactivity stop");
    ASSERT_TRUE(Kit.Logon());
    connection::TIvraManager* facade = Kit.Window->IvraManagerObject();
    for (const char* table : {"TRDACC", "SETTLECODES", "POSITIONS", "ORDERS", "SECTRANSFERS", "UNDERWRITERS", "NEGDEALS"})
      facade->LoadTableAndRefresh(S(table), nullptr, true, nullptr);
    ASSERT_TRUE(zyntest::WaitUntil([facade] {
      table::TVyxTable* secs = facade->FindVyxTable(S("SECURITIES"));
      return secs && secs->Records()->Find({S("EDNG"), S("SIMA")}) && facade->FindVyxTable(S("ORDERS"));
    }));
  }
  void TearDown() override {
    Kit.Finish();
    Positions.reset();
    transactions::UnregisterTransactionDialogClass(kOrderDialogClass);
    for (const char* name : {"TdlgTransRpsNegdealA", "TdlgTransSwapNegdeal"})
      transactions::UnregisterTransactionDialogClass(S(name));
    ClearRecordedDialogs();
  }

  TfmMain& Window() { return *static_cast<TfmMain*>(Kit.Window.get()); }
  connection::TIvraManager* Facade() { return Kit.Window->IvraManagerObject(); }

  // An iceberg buy of SIMA resting in the book: Visible lots shown, Hidden more.
  int64_t EnterIceberg(int Visible, int Hidden) {
    table::TVyxParams order;
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}, {"MKTLIMIT", "L"}, {"PRICE", "90.00"},
             {"ACCOUNT", "SIMTA0000001"}})
      order.Put(S(name), S(value));
    order.Put(S("QUANTITY"), Visible);
    order.Put(S("HIDDEN"), Hidden);
    Kit.Window->ExecuteNoUI(S("ORDER"), &order);
    table::TVyxTable* orders = Facade()->FindVyxTable(S("ORDERS"));
    int64_t number = 0;
    zyntest::WaitUntil([&] {
      for (int i = 0; orders && i < orders->Records()->Count(); ++i) {
        table::TVyxRecord* row = orders->Records()->GetRecord(i);
        if (rtl::VarToStr(row->GetDataN(S("PRICE"))).toDouble() == 90.0 &&
            rtl::VarToStr(row->GetDataN(S("STATUS"))) == S("O"))
          number = row->GetDataN(S("ORDERNO")).ToInt64();
      }
      return number != 0;
    });
    return number;
  }

  // The orders window with Number in focus and the edit action enabled on it.
  QAction* FocusOrder(int64_t Number) {
    const foundation::IResourceModule* previous = foundation::MainBplInstance;
    foundation::MainBplInstance = &foundation::FoundationResources();
    Kit.Window->show();
    windows::TfrBaseBrowse* orders = Kit.OpenTableWindow("Orders");
    foundation::MainBplInstance = previous;
    EXPECT_NE(orders, nullptr) << "no orders window";
    if (!orders) return nullptr;
    table::TVyxView* rows = orders->GetGridView() ? orders->GetGridView() : orders->GetDataSet();
    int index = -1;
    zyntest::WaitUntil([&] {
      for (int i = 0; rows && i < rows->Records()->Count() && index < 0; ++i)
        if (rows->Records()->GetItem(i)->GetDataN(S("ORDERNO")).ToInt64() == Number) index = i;
      return index >= 0;
    });
    EXPECT_GE(index, 0) << "order not in the window";
    if (index < 0) return nullptr;
    orders->SetFocused(QPoint(0, index));
    // A click selects the row it focuses.
    if (table::TVyxGridBookmarks* selection = orders->GetSelection()) {
      selection->Clear();
      selection->Append(orders->GetCurrent());
    }
    QAction* edit = Kit.Window->MainAction(S("EditOrder"));
    EXPECT_NE(edit, nullptr) << "no edit action";


    // The program's idle update asks the action's own update handler.
    auto* contained = qobject_cast<table::TContainedAction*>(edit);
    if (!contained || !zyntest::WaitUntil([&] {
          contained->Update();
          return edit->isEnabled();
        }))
      return nullptr;
    return edit;
  }

  std::unique_ptr<TmdlPositions> Positions;
  KeptJobAnswers Prompts;
  connection::TScopedConnectionPrompts InstalledPrompts{&Prompts};
  mwtest::MainWindowKit Kit;
};

// The trader edits a resting iceberg order from the orders window: it is
// withdrawn, its row fetched again and the order dialog reopens in edit mode
// with what is left of it; OK sends the new order.
TEST_F(RowDialogsInTheProgram, EditingAnIcebergOrderReopensItsRestAndSendsIt) {
  const int64_t number = EnterIceberg(10, 20);
  ASSERT_NE(number, 0);
  QAction* edit = FocusOrder(number);
  ASSERT_NE(edit, nullptr);
  // The log lives as long as the process: earlier tests' calls of all three kinds come first.
  const int seqStart = CallsOf(Kit.Sim().CallLog(), {S("WD_ORDER_BY_NUMBER"), S("ONEORDER"), S("ORDER")}).size();
  const int ordersBefore = CallsOf(Kit.Sim().CallLog(), {S("ORDER")}).size();
  bool opened = false;
  ::WhenModal([&](QWidget* Widget) {
    auto* dialog = dynamic_cast<TdlgTransOrderA*>(Widget);
    ASSERT_NE(dialog, nullptr) << Widget->metaObject()->className();
    opened = true;
    EXPECT_EQ(dialog->Mode(), transactions::dmEdit);
    EXPECT_EQ(dialog->frmQty->edQty->text(), S("10"));
    EXPECT_EQ(dialog->frmHidden->edHidden->text(), S("20"));
    SaveScreenshot(dialog, S("order_edit.png"));
    txtest::ModalScript confirm({forms::mrOk});
    confirm.Ignore = [](QDialog* Shown) { return qobject_cast<transactions::TdlgBaseTransaction*>(Shown) != nullptr; };
    QPointer<TdlgTransOrderA> guarded = dialog;
    zyntest::WaitUntil([&] {
      dialog->UpdateActions();
      return dialog->Ok()->isEnabled();
    });
    ASSERT_TRUE(dialog->Ok()->isEnabled());
    dialog->OkClick();
    zyntest::WaitUntil([&] { return CallsOf(Kit.Sim().CallLog(), {S("ORDER")}).size() > ordersBefore; });
    zyntest::WaitUntil([&] { return guarded.isNull() || !guarded->isVisible(); }, std::chrono::seconds(3));
    if (guarded && guarded->isVisible()) guarded->Cancel()->click();
  });
  edit->trigger();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return opened; }))
      << Prompts.Answers.join(u'|').toStdString() << " / "
      << CallsOf(Kit.Sim().CallLog(), {S("WD_ORDER_BY_NUMBER"), S("ONEORDER"), S("ORDER")}).join(u' ').toStdString();
  const QStringList calls =
      CallsOf(Kit.Sim().CallLog(), {S("WD_ORDER_BY_NUMBER"), S("ONEORDER"), S("ORDER")}).mid(seqStart);
  EXPECT_EQ(calls, QStringList({S("WD_ORDER_BY_NUMBER"), S("ONEORDER"), S("ORDER")})) << calls.join(u' ').toStdString();
  // The new order rests with the old one's rest: 10 shown and 20 hidden.
  table::TVyxTable* orders = Facade()->FindVyxTable(S("ORDERS"));
  EXPECT_TRUE(zyntest::WaitUntil([&] {
    for (int i = 0; i < orders->Records()->Count(); ++i) {
      table::TVyxRecord* row = orders->Records()->GetRecord(i);
      if (row->GetDataN(S("ORDERNO")).ToInt64() != number && rtl::VarToStr(row->GetDataN(S("STATUS"))) == S("O") &&
          row->GetDataN(S("BALANCE")).ToInt64() == 10 && row->GetDataN(S("HIDDEN")).ToInt64() == 20)
        return true;
    }
    return false;
  }));
}

// A withdrawal the trading system refuses opens nothing and shows its reply.
TEST_F(RowDialogsInTheProgram, ARefusedWithdrawalOpensNothingAndShowsTheReply) {
  const int64_t number = EnterIceberg(5, 5);
  QAction* edit = FocusOrder(number);
  ASSERT_NE(edit, nullptr);
  Kit.Sim().Scenario("fault entry=* trans=WD_ORDER_BY_NUMBER result=-8 text=\"(110) Order not found\"");
  // Any dialog shown is recorded and closed.
  txtest::ModalScript script;
  Prompts.Answers.clear();
  const qsizetype fetchesBefore = CallsOf(Kit.Sim().CallLog(), {S("ONEORDER")}).size();
  edit->trigger();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return !Prompts.Answers.isEmpty(); }));
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(script.Shown.empty()) << script.Shown.front().ClassName.toStdString();
  EXPECT_TRUE(Prompts.Answers.join(u'|').contains(S("(110) Order not found"))) << Prompts.Answers.join(u'|').toStdString();
  EXPECT_EQ(CallsOf(Kit.Sim().CallLog(), {S("ONEORDER")}).size(), fetchesBefore);
}

// The order is gone once withdrawn: when its fresh row cannot be fetched the
// load's error is shown and the dialog still opens with what the withdrawal
// carried, so nothing is lost unseen.
TEST_F(RowDialogsInTheProgram, AFailedFetchAfterTheWithdrawalStillOpensTheDialog) {
  const int64_t number = EnterIceberg(10, 20);
  QAction* edit = FocusOrder(number);
  ASSERT_NE(edit, nullptr);
  Kit.Sim().Scenario("fault entry=ZynOpenTable table=ONEORDER result=-2 text=\"Table is not available\"");
  bool opened = false;
  QString quantity, hidden;
  ::WhenModal([&](QWidget* Widget) {
    auto* dialog = dynamic_cast<TdlgTransOrderA*>(Widget);
    if (dialog) {
      opened = true;
      quantity = dialog->frmQty->edQty->text();
      hidden = dialog->frmHidden->edHidden->text();
      dialog->Cancel()->click();
    } else if (auto* other = qobject_cast<QDialog*>(Widget)) {
      other->reject();
    }
  });
  Prompts.Answers.clear();
  edit->trigger();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return opened; })) << Prompts.Answers.join(u'|').toStdString();
  EXPECT_FALSE(Prompts.Answers.isEmpty());
  // The rest of the withdrawn row: 10 shown, 20 hidden.
  EXPECT_EQ(quantity, S("10"));
  EXPECT_EQ(hidden, S("20"));
}

// A value-entered REPO order reopens with its rest of value when that differs
// from its value, else with the value; an iceberg rest of 10 shown and 20
// hidden of 100 reopens as 10 and 20; a plain rest of 30 of 100 as 30.
TEST_F(RowDialogsInTheProgram, AFreshOrderRowGivesTheRest) {
  table::TVyxTable* rows = nullptr;
  for (const char* no : {"880001", "880002", "880003"}) {
    table::TVyxParams request;
    request.Put(S("ORDERNO"), S(no));
    Facade()->LoadTable(S("ONEORDER"), &request, true, {}, marketdata::tltInfoRequest, 0);
  }
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    rows = Facade()->FindVyxTable(S("ONEORDER"));
    return rows && rows->Records()->Count() >= 3;
  }));
  struct Case {
    const char* Order;
    const char* OrderValue;  // nullptr: not set
    int64_t Quantity, Hidden;  // -1: absent
  };
  const Case cases[] = {{"880001", "4000", -1, -1}, {"880002", "10000", -1, -1}, {"880003", nullptr, 10, 20}};
  for (const Case& c : cases) {
    table::TVyxRecord* row = nullptr;
    for (int i = 0; i < rows->Records()->Count(); ++i)
      if (rtl::VarToStr(rows->Records()->GetRecord(i)->GetDataN(S("ORDERNO"))) == S(c.Order))
        row = rows->Records()->GetRecord(i);
    ASSERT_NE(row, nullptr) << c.Order;
    table::TVyxParams params;
    params.Put(S("SECBOARD"), row->GetDataN(S("SECBOARD")));
    params.Put(S("SECCODE"), row->GetDataN(S("SECCODE")));
    params.Put(S("REPOVALUE"), S("10000"));
    TRowDialogsSeam::UseOrderRow(Window(), &params, row);
    if (c.OrderValue)
      EXPECT_EQ(rtl::VarToStr(params.Get(S("ORDERVALUE"))).toDouble(), S(c.OrderValue).toDouble()) << c.Order;
    else
      EXPECT_EQ(params.Find(S("ORDERVALUE")), nullptr) << c.Order;
    if (c.Quantity >= 0) EXPECT_EQ(params.Get(S("QUANTITY")).ToInt64(), c.Quantity) << c.Order;
    if (c.Hidden >= 0) EXPECT_EQ(params.Get(S("HIDDEN")).ToInt64(), c.Hidden) << c.Order;
  }
}

// A deal from the book: accepting keeps DEALNO and opens the accept mode,
// copying drops it and opens the entry mode; the clearing-centre marker in
// the account firm is dropped, and so is the to-all one.
TEST_F(RowDialogsInTheProgram, ADealFromTheBookIsAcceptedOrCopied) {
  struct Case {
    const char* Deal;
    bool Accept;
    transactions::TDialogMode Mode;
    bool DealNoKept;
  };
  const Case cases[] = {{"9201", true, transactions::dmAccept, true},
                        {"9201", false, transactions::dmEnter, false},
                        {"690101", true, transactions::dmAccept, true}};
  for (const Case& c : cases) {
    ClearRecordedDialogs();
    table::TVyxParams params;
    params.Put(S("DEALNO"), S(c.Deal));
    ASSERT_TRUE(TRowDialogsSeam::LoadOneNegdeal(Window(), &params, c.Accept));
    ASSERT_TRUE(zyntest::WaitUntil([] { return !RecordedDialogs().empty(); })) << c.Deal << c.Accept;
    const TRecordedDialog& shown = RecordedDialogs().front();
    EXPECT_EQ(shown.ClassName, S("TdlgTransRpsNegdealA")) << c.Deal;
    EXPECT_EQ(shown.Mode, c.Mode) << c.Deal << c.Accept;
    ASSERT_TRUE(shown.Params);
    EXPECT_EQ(shown.Params->Find(S("DEALNO")) != nullptr, c.DealNoKept) << c.Deal << c.Accept;
    if (c.DealNoKept) EXPECT_EQ(rtl::VarToStr(shown.Params->Get(S("DEALNO"))), S(c.Deal));
    EXPECT_EQ(shown.Params->Find(S("TRDACCFIRMID")), nullptr) << c.Deal;
    EXPECT_EQ(rtl::VarToStr(shown.Params->Get(S("CPFIRMID"))), S("MC0002000000")) << c.Deal;
    EXPECT_EQ(shown.Params->Find(S("$ACCEPT")), nullptr) << c.Deal;
  }
  // Without DEALNO nothing is asked.
  table::TVyxParams none;
  EXPECT_FALSE(TRowDialogsSeam::LoadOneNegdeal(Window(), &none, true));
}

// An own deal is withdrawn and reopens in edit mode with its parameters; a
// deal the firm did not send is refused and opens nothing.
TEST_F(RowDialogsInTheProgram, EditingADealWithdrawsItAndReopensIt) {
  struct Case {
    const char* Deal;
    bool Reopened;
  };
  const Case cases[] = {{"690102", true}, {"700001", false}};
  for (const Case& c : cases) {
    ClearRecordedDialogs();
    Prompts.Answers.clear();
    table::TVyxParams params;
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"DEALNO", c.Deal}, {"SECBOARD", "EDNG"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"},
             {"CPFIRMID", "MC0002000000"}, {"PRICE", "99.00"}, {"QUANTITY", "6"}})
      params.Put(S(name), S(value));
    TRowDialogsSeam::EditNegdeal(Window(), &params);
    if (c.Reopened) {
      ASSERT_TRUE(zyntest::WaitUntil([] { return !RecordedDialogs().empty(); })) << Prompts.Answers.join(u'|').toStdString();
      const TRecordedDialog& shown = RecordedDialogs().front();
      EXPECT_EQ(shown.ClassName, S("TdlgTransRpsNegdealA"));
      EXPECT_EQ(shown.Mode, transactions::dmEdit);
      EXPECT_EQ(rtl::VarToStr(shown.Params->Get(S("DEALNO"))), S(c.Deal));
      table::TVyxTable* deals = Facade()->FindVyxTable(S("NEGDEALS"));
      EXPECT_TRUE(zyntest::WaitUntil([&] {
        table::TVyxRecord* row = deals ? deals->Records()->Find({int64_t(690102)}) : nullptr;
        return row && rtl::VarToStr(row->GetDataN(S("STATUS"))) == S("W");
      }));
    } else {
      ASSERT_TRUE(zyntest::WaitUntil([&] { return !Prompts.Answers.isEmpty(); }));
      zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(200));
      EXPECT_TRUE(RecordedDialogs().empty());
      EXPECT_TRUE(Prompts.Answers.join(u'|').contains(S("(132)"))) << Prompts.Answers.join(u'|').toStdString();
    }
  }
}

// The trading system does not return a deal whose partner list leaves the
// user out: its message tells so and nothing opens.
TEST_F(RowDialogsInTheProgram, ADealHiddenFromTheUserGivesItsMessage) {
  txtest::ModalScript script({forms::mrClose});
  table::TVyxParams params;
  params.Put(S("DEALNO"), S("9202"));
  ASSERT_TRUE(TRowDialogsSeam::LoadOneNegdeal(Window(), &params, true));
  ASSERT_TRUE(zyntest::WaitUntil([&] { return !script.Shown.empty(); }));
  EXPECT_EQ(script.Shown.front().Text, S("Can't get info for negdeal #9202"));
  EXPECT_EQ(script.Shown.front().Buttons, QList<int>({forms::mrClose}));
  EXPECT_TRUE(RecordedDialogs().empty());
}

// A copied transfer finds its order by number, direction and six fields; an
// absent VALUE matches a 0 in the row.
TEST_F(RowDialogsInTheProgram, ATransferCopyFindsItsOrder) {
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    table::TVyxTable* transfers = Facade()->FindVyxTable(S("SECTRANSFERS"));
    return transfers && transfers->Records()->Count() > 0;
  }));
  struct Case {
    char16_t Direction;
    const char* Quantity;
    const char* Value;  // nullptr: absent
    bool Found;
  };
  const Case cases[] = {{u'S', "5", nullptr, true}, {u'S', "5", "0", true}, {u'B', "5", nullptr, false},
                        {u'S', "6", nullptr, false}, {u'S', "5", "10", false}};
  for (const Case& c : cases) {
    table::TVyxParams params;
    params.Put(S("USERFIRMID"), S("SIMTRADER01"));
    params.Put(S("CPFIRMID"), S("MC0001000000"));
    params.Put(S("SECBOARD"), S("TRAN"));
    params.Put(S("SECCODE"), S("SIMA"));
    params.Put(S("QUANTITY"), S(c.Quantity));
    if (c.Value) params.Put(S("VALUE"), S(c.Value));
    EXPECT_EQ(TRowDialogsSeam::FindTransferOrder(Window(), 77001, c.Direction, &params) != nullptr, c.Found)
        << char(c.Direction) << c.Quantity << (c.Value ? c.Value : "-");
  }
}

// The agent of a placed security is an underwriter; without FIRMID nobody is.
TEST_F(RowDialogsInTheProgram, UnderwritersOfAPlacedSecurity) {
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    table::TVyxTable* agents = Facade()->FindVyxTable(S("UNDERWRITERS"));
    return agents && agents->Records()->Count() > 0;
  }));
  struct Case {
    const char* Firm;  // nullptr: no FIRMID
    bool Underwriter;
  };
  const Case cases[] = {{"MC0002000000", true}, {"MC0003000000", false}, {"MC0001000000", false}, {nullptr, false}};
  for (const Case& c : cases) {
    table::TVyxParams params;
    params.Put(S("SECBOARD"), S("EDPD"));
    params.Put(S("SECCODE"), S("SIMPD1"));
    if (c.Firm) params.Put(S("FIRMID"), S(c.Firm));
    EXPECT_EQ(TRowDialogsSeam::IsUnderwriterFirm(Window(), &params), c.Underwriter) << (c.Firm ? c.Firm : "-");
  }
}

// A bond quoted in percent of its face value carries accrued interest; a
// share does not, nor a row without a security code.
TEST_F(RowDialogsInTheProgram, AccruedInterestByTheSecurityOfTheRow) {
  table::TVyxTable* secs = Facade()->FindVyxTable(S("SECURITIES"));
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    table::TVyxTable* unique = Facade()->FindVyxTable(S("SECUNIQ"));
    return unique && unique->Records()->Count() > 0;
  }));
  table::TVyxRecord* bond = secs->Records()->Find({S("EDPD"), S("SIMPD1")});
  table::TVyxRecord* share = secs->Records()->Find({S("EDNG"), S("SIMA")});
  ASSERT_TRUE(bond && share);
  EXPECT_TRUE(TRowDialogsSeam::IsAccruedInterestSec(Window(), bond));
  EXPECT_FALSE(TRowDialogsSeam::IsAccruedInterestSec(Window(), share));
  table::TVyxTable* boards = Facade()->FindVyxTable(S("BOARDS"));
  EXPECT_FALSE(TRowDialogsSeam::IsAccruedInterestSec(Window(), boards->Records()->GetRecord(0)));
}

// A security of a basket REPO board is ordered through the board's basket.
TEST_F(RowDialogsInTheProgram, ABasketBoardsSecurityGoesThroughItsBasket) {
  // The session set-up loads the baskets once their pools are in the store.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    TRepoBasketManager::Load(Kit.Window->MainStore());
    table::TVyxRecord* security = Window().FindSecurity(S("EDBK"), S("SIMA"));
    return security && TRepoBasketManager::GetBasketSec(security);
  }));
  ASSERT_TRUE(Kit.Window->DesktopRegular());
  table::TVyxParams params;
  params.Put(S("SECBOARD"), S("EDBK"));
  params.Put(S("SECCODE"), S("SIMA"));
  TRowDialogsSeam::ApplyBasketSecurity(Window(), &params);
  EXPECT_EQ(rtl::VarToStr(params.Get(S("SECCODE"))), S("GCB1"));
  EXPECT_EQ(rtl::VarToStr(params.Get(S("LSECCODE"))), S("SIMA"));
  ASSERT_NE(params.Find(S("LSECCODE")), nullptr);
  EXPECT_TRUE(params.Find(S("LSECCODE"))->Options().IsEmpty());
}

}  // namespace
}  // namespace row_dialogs_test
}  // namespace edition
