// The main window's negotiated-deal handlers over the simulated trading
// system: which deal entries each window enables, the single withdrawal and
// reject with their confirmations, the withdraw key that does nothing in a
// securities window while the menu asks, withdrawing all deals with and
// without the withdraw-all group, a copied deal's dialog, a deal the user may
// not see, the withdrawal prepares, and the quote marker of a sent deal.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QKeySequence>
#include <QShortcutEvent>
#include <QTextEdit>
#include <chrono>

#include "connection/logon_test_setup.h"
#include "controls/actions/context_action.h"
#include "controls/actions/contexts.h"
#include "controls/tablegrid/table_grid.h"
#include "edition/edition_texts.h"
#include "edition/recording_dialog.h"
#include "edition_test_text.h"
#include "edition_window_kit.h"
#include "forms/task_dialog.h"
#include "foundation/rights/access_manager.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/view.h"
#include "table_actions/contained_action.h"
#include "transactions/confirmation_dialog.h"
#include "transactions/transaction_dialog.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/value_sets_test_kit.h"

namespace edition {

namespace negdeal_handlers_test {
namespace {

using ::edition::test::S;

// The parameter string of every call of Transaction in the library's log,
// in order, blank-padded.
QStringList CallsOf(zyntest::SimLibrary& Sim, const char* Transaction) {
  QStringList calls;
  const QString prefix = S(Transaction) + u' ';
  for (const QString& line : Sim.CallLog().split(u'\n')) {
    const QString args = line.section(u'\t', 3, 3);
    // Trailing blanks of the parameter string may be cut in the log.
    if (args.startsWith(prefix) || args == prefix.trimmed()) calls << args.mid(prefix.size()).leftJustified(80);
  }
  return calls;
}

const char* kWdAllMemberRoles = R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="TechAdmin"/></Roles>
        <Groups><Group Id="Admins"><Role Id="TechAdmin"/></Group><Group Id="Traders"><Role Id="Trader"/></Group>
        <Group Id="WdAllHbOrders"><Role Id="Trader"/></Group></Groups><Actions/></RolePerms>)";

class NegdealHandlers : public EditionWindowTest {
protected:
  void SetUp() override {
    InitEditionTexts();
    RegisterRecordingDialog(S("TdlgTransRpsNegdealA"));
    ClearRecordedDialogs();
    EditionWindowTest::SetUp();
  }
  void TearDown() override {
    EditionWindowTest::TearDown();
    transactions::UnregisterTransactionDialogClass(S("TdlgTransRpsNegdealA"));
    ClearRecordedDialogs();
    zyntest::LoadRoles();
    foundation::AccessManager().SetupUserRole(1, 1, S("Trader"));
  }

  TfmMain& Main() { return *static_cast<TfmMain*>(fKit.Window.get()); }

  // The window of Code active with the deal Number in focus and alone
  // selected; with 0 the first row. Null when the deal does not arrive.
  windows::TfrBaseBrowse* FocusDeal(const char* Code, int64_t Number) {
    windows::TfrBaseBrowse* window = OpenAlone(Code);
    if (!window) return nullptr;
    table::TVyxView* rows = window->GetGridView() ? window->GetGridView() : window->GetDataSet();
    int index = -1;
    zyntest::WaitUntil([&] {
      for (int i = 0; rows && i < rows->Records()->Count() && index < 0; ++i)
        if (Number == 0 || rows->Records()->GetItem(i)->GetDataN(S("DEALNO")).ToInt64() == Number) index = i;
      return index >= 0;
    });
    if (index < 0) return nullptr;
    window->SetFocused(QPoint(0, index));
    if (controls::TMDIFrame* frame = window->Frame())
      if (controls::TMDILayer* layer = frame->Layer()) layer->SetActiveFrame(frame);
    if (table::TVyxGridBookmarks* selection = window->GetSelection()) {
      selection->Clear();
      selection->Append(window->GetCurrent());
    }
    return window;
  }

  // The table window of Code: the one open, else one its action opens.
  windows::TfrBaseBrowse* OpenAlone(const char* Code) {
    if (auto* open = OpenWindowOf<windows::TfrBaseBrowse>(S(Code))) return open;
    QAction* action = fKit.Window->MainAction(S(Code));
    if (!action || !zyntest::WaitUntil([&] {
          fKit.Window->UpdateActions();
          return action->isEnabled();
        }))
      return nullptr;
    action->trigger();
    return OpenWindowOf<windows::TfrBaseBrowse>(S(Code));
  }

  // The securities window with Board's Security in focus.
  bool FocusSecurityRow(const char* Board, const char* Security) {
    windows::TfrBaseBrowse* secs = OpenAlone("Secs");
    return secs && FocusSecurity(*secs, S(Board), S(Security));
  }

  QAction* Entry(const char* Name) {
    QAction* action = fKit.Window->MainAction(S(Name));
    EXPECT_NE(action, nullptr) << Name;
    return action;
  }

  // The entry's own update handler's answer, as the idle pass asks it.
  bool Enabled(const char* Name) {
    QAction* action = Entry(Name);
    auto* contained = qobject_cast<table::TContainedAction*>(action);
    if (!contained) return false;
    contained->Update();
    return action->isEnabled();
  }

  // Runs the entry as the menu does; the subjects of the confirmations
  // shown go to fConfirmed, whether their double check showed to fDoubleCheck.
  void NoteConfirmations(txtest::ModalScript& Script) {
    Script.Inspect = [this](QDialog* Shown) {
      if (auto* c = qobject_cast<transactions::TdlgTransConfirmation*>(Shown)) {
        fConfirmed << c->reSubject()->toPlainText().trimmed();
        fDoubleCheck << !c->DoubleCheck()->isHidden();
        // The user ticks the double check before answering Yes.
        if (!c->DoubleCheck()->isHidden() && !c->DoubleCheck()->isChecked()) c->DoubleCheck()->click();
      }
    };
  }
  void Run(const char* Name, txtest::ModalScript& Script) {
    NoteConfirmations(Script);
    // Offered first, as the menu shows it after the idle update.
    EXPECT_TRUE(Enabled(Name)) << Name;
    if (QAction* action = Entry(Name)) action->trigger();
    // The transaction's answer comes back through the session.
    zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(600));
  }

  QStringList fConfirmed;
  QList<bool> fDoubleCheck;
};

// Each window enables the entries of its own deals only: the sent deals'
// withdrawals, the received deals' rejects, a security's new deal.
TEST_F(NegdealHandlers, EachWindowEnablesItsOwnEntries) {
  struct Case {
    const char* Entry;
    bool Sent, Received, Securities;
  };
  const Case cases[] = {
      {"NegdealWdOwn", true, false, false},      {"NegdealWdCondition", true, false, false},
      {"NegdealWdSent", true, false, false},     {"NegdealWdRecv", false, true, false},
      {"NegdealRejectCondition", false, true, false},
      {"NegdealCopy", true, false, false},       {"NegdealEdit", true, false, false},
      {"NegdealAccept", false, true, false},     {"NegdealWd", true, false, true},
      {"NegdealFromToolbar", false, false, true}, {"SwapNegdealFromToolbar", false, false, false},
      {"NegdealBuy", false, false, false},
  };
  ASSERT_NE(FocusDeal("SentNegdeals", 690102), nullptr);
  for (const Case& c : cases) EXPECT_EQ(Enabled(c.Entry), c.Sent) << "sent deals: " << c.Entry;
  ASSERT_NE(FocusDeal("ReceivedNegdeals", 700001), nullptr);
  // The idle pass itself runs the entries' own handlers (a pass while a job
  // waits disables every entry, hence the wait for a free queue).
  QAction* accept = Entry("NegdealAccept");
  accept->setEnabled(false);
  EXPECT_TRUE(zyntest::WaitUntil([&] {
    fKit.Window->UpdateActions();
    return accept->isEnabled();
  }));
  for (const Case& c : cases) EXPECT_EQ(Enabled(c.Entry), c.Received) << "received deals: " << c.Entry;
  ASSERT_TRUE(FocusSecurityRow("SMNG", "SIMA"));
  for (const Case& c : cases) EXPECT_EQ(Enabled(c.Entry), c.Securities) << "securities: " << c.Entry;
}

// One deal withdrawn or rejected by its number after a question naming it,
// in the window of Code with Deal in focus; a No sends nothing.
class OneDealByNumber : public NegdealHandlers {
protected:
  void Check(const char* Code, int64_t Deal, const char* Entry, const char* Asked) {
    ASSERT_NE(FocusDeal(Code, Deal), nullptr) << Code;
    for (int answer : {int(forms::mrNo), int(forms::mrYes)}) {
      fConfirmed.clear();
      const int before = int(CallsOf(fKit.Sim(), "WD_NEGDEAL_BY_NUMBER").size());
      txtest::ModalScript script{answer};
      Run(Entry, script);
      ASSERT_EQ(fConfirmed.size(), 1) << Entry << answer;
      EXPECT_TRUE(fConfirmed[0].contains(S(Asked))) << fConfirmed[0].toStdString();
      const QStringList sent = CallsOf(fKit.Sim(), "WD_NEGDEAL_BY_NUMBER").mid(before);
      if (answer == forms::mrNo) {
        EXPECT_TRUE(sent.isEmpty()) << Entry;
        continue;
      }
      ASSERT_EQ(sent.size(), 1) << Entry;
      EXPECT_EQ(sent[0].left(12).trimmed().toLongLong(), Deal);
    }
  }
};

TEST_F(OneDealByNumber, AnOwnDealIsWithdrawn) {
  Check("SentNegdeals", 690102, "NegdealWd", "withdraw negdeal #690102");
}

TEST_F(OneDealByNumber, AReceivedDealIsRejected) {
  Check("ReceivedNegdeals", 700001, "NegdealReject", "reject negdeal #700001");
}

// The withdraw key of one deal: in a securities window it would take every
// deal of the security, so there the key does nothing and only the menu
// asks; in the deals' own window key and menu ask alike for the focused deal.
// (The orders' key follows the same rule: order_handlers_test.cpp.)
TEST_F(NegdealHandlers, TheWithdrawKeyDoesNothingInASecuritiesWindowWhileTheMenuAsks) {
  struct Case {
    const char* Window;  // "Secs": Board's security in focus; else the deal Number
    const char* Board;
    int64_t Number;
    const char* Entry;
    bool Key;
    const char* Asked;  // nullptr: nothing is asked
    const char* Sent;   // answered Yes: the start of what goes out; nullptr: answered No
  };
  const Case cases[] = {
      {"SentNegdeals", nullptr, 690102, "NegdealWd", true, "withdraw negdeal #690102", nullptr},
      {"SentNegdeals", nullptr, 690102, "NegdealWd", false, "withdraw negdeal #690102", nullptr},
      {"Secs", "SMNG", 0, "NegdealWd", true, nullptr, nullptr},
      // Last: all of the security's own sent deals go.
      {"Secs", "SMNG", 0, "NegdealWd", false, "withdraw negdeals by security", "SMNGSIMA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Window) + " " + c.Entry + (c.Key ? " key" : " menu"));
    if (QLatin1String(c.Window) == QLatin1String("Secs")) {
      ASSERT_TRUE(FocusSecurityRow(c.Board, "SIMA"));
    } else {
      ASSERT_NE(FocusDeal(c.Window, c.Number), nullptr);
    }
    fConfirmed.clear();
    const char* transaction = QLatin1String(c.Entry) == QLatin1String("WdOrders") ? "WD_ORDERS" : "WD_NEGDEAL";
    const int before = int(CallsOf(fKit.Sim(), transaction).size());
    const int beforeOne = int(CallsOf(fKit.Sim(), "WD_ORDER_BY_NUMBER").size() +
                              CallsOf(fKit.Sim(), "WD_NEGDEAL_BY_NUMBER").size());
    txtest::ModalScript script{c.Sent ? forms::mrYes : forms::mrNo, forms::mrClose};
    NoteConfirmations(script);
    ASSERT_TRUE(Enabled(c.Entry));
    if (c.Key) {
      // The key's event, as Qt's shortcut map delivers it to the action.
      QShortcutEvent key(QKeySequence(Qt::Key_Delete), 0);
      QCoreApplication::sendEvent(Entry(c.Entry), &key);
    } else {
      Entry(c.Entry)->trigger();
    }
    // The transaction's answer comes back through the session.
    if (c.Sent) zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(600));
    const QStringList sent = CallsOf(fKit.Sim(), transaction).mid(before);
    EXPECT_EQ(int(CallsOf(fKit.Sim(), "WD_ORDER_BY_NUMBER").size() + CallsOf(fKit.Sim(), "WD_NEGDEAL_BY_NUMBER").size()),
              beforeOne);
    if (!c.Asked) {
      EXPECT_TRUE(script.Shown.empty());
      EXPECT_TRUE(fConfirmed.isEmpty());
      EXPECT_TRUE(sent.isEmpty());
      continue;
    }
    ASSERT_EQ(fConfirmed.size(), 1);
    EXPECT_TRUE(fConfirmed[0].contains(S(c.Asked))) << fConfirmed[0].toStdString();
    if (!c.Sent) {
      EXPECT_TRUE(sent.isEmpty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].startsWith(S(c.Sent))) << sent[0].toStdString();
  }
}

// "Withdraw All..." of a member of the withdraw-all group takes the whole
// market: always asked with the double check, and no side restriction sent.
// The entry runs as its action does: prepared, then executed.
TEST_F(NegdealHandlers, WithdrawingAllAsksTheGroupTwiceAndSendsNoSide) {
  struct Case {
    const char* Roles;
    const char* Entry;
    int Answer;
    const char* Asked;
    bool DoubleCheck;
    const char* Side;  // nullptr: nothing sent
  };
  // The market answers one withdrawal at a time: only the last is sent.
  const Case cases[] = {
      {kWdAllMemberRoles, "NegdealWdRecv", forms::mrNo, "WITHDRAW ALL NEGDEALS ON THE MARKET", true, nullptr},
      {zyntest::kTraderAndAdminRoles, "NegdealWdRecv", forms::mrNo, "reject all received negdeals", false, nullptr},
      {zyntest::kTraderAndAdminRoles, "NegdealWdSent", forms::mrNo, "WITHDRAW NEGDEALS OF ALL USERS OF THE FIRM", false,
       nullptr},
      {kWdAllMemberRoles, "NegdealWdSent", forms::mrYes, "WITHDRAW ALL NEGDEALS ON THE MARKET", true, " "},
  };
  for (const Case& c : cases) {
    auto* entry = qobject_cast<controls::TVyxContextAction*>(Entry(c.Entry));
    ASSERT_NE(entry, nullptr);
    zyntest::LoadRoles(c.Roles);
    foundation::AccessManager().SetupUserRole(1, 1, S("Trader"));
    fConfirmed.clear();
    fDoubleCheck.clear();
    const int before = int(CallsOf(fKit.Sim(), "WD_NEGDEAL").size());
    // Yes to the question, and Close to the market's answer, should it refuse.
    txtest::ModalScript script{c.Answer, forms::mrClose};
    NoteConfirmations(script);
    rtl::Ref<table::IVyxContext> context(new controls::TVyxContext(entry));
    if (QLatin1String(c.Entry) == QLatin1String("NegdealWdSent")) Main().NegdealWdPrepare(entry, context);
    Main().NegdealWdSentExecute(entry, context);
    if (c.Side) zyntest::WaitUntil([&] { return CallsOf(fKit.Sim(), "WD_NEGDEAL").size() > before; });
    zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
    ASSERT_EQ(fConfirmed.size(), 1) << c.Entry << " " << c.Asked;
    EXPECT_TRUE(fConfirmed[0].contains(S(c.Asked))) << fConfirmed[0].toStdString();
    EXPECT_EQ(fDoubleCheck[0], c.DoubleCheck) << c.Asked;
    const QStringList sent = CallsOf(fKit.Sim(), "WD_NEGDEAL").mid(before);
    if (!c.Side) {
      EXPECT_TRUE(sent.isEmpty()) << c.Entry;
      continue;
    }
    ASSERT_EQ(sent.size(), 1) << c.Asked;
    EXPECT_EQ(sent[0].mid(57, 1), S(c.Side)) << c.Entry << " " << c.Asked;
  }
}

// The withdraw-all group answers deals of either side: its prepares drop
// the side, and the condition drops the own user instead of the firm.
TEST_F(NegdealHandlers, ThePreparesDropWhatTheGroupMayNotRestrict) {
  struct Case {
    const char* Roles;
    void (TfmMain::*Prepare)(QObject*, const rtl::Ref<table::IVyxContext>&);
    const char* Kept;
  };
  const Case cases[] = {
      {zyntest::kTraderAndAdminRoles, &TfmMain::NegdealWdPrepare, "FIRMID,SENTRECV,USERID"},
      {kWdAllMemberRoles, &TfmMain::NegdealWdPrepare, "FIRMID,USERID"},
      {kWdAllMemberRoles, &TfmMain::NegdealRejectPrepare, "FIRMID,USERID"},
      {zyntest::kTraderAndAdminRoles, &TfmMain::NegdealWdConditionPrepare, "SENTRECV"},
      {kWdAllMemberRoles, &TfmMain::NegdealWdConditionPrepare, "FIRMID"},
  };
  auto* entry = qobject_cast<controls::TVyxContextAction*>(Entry("NegdealWdSent"));
  ASSERT_NE(entry, nullptr);
  for (const Case& c : cases) {
    zyntest::LoadRoles(c.Roles);
    foundation::AccessManager().SetupUserRole(1, 1, S("Trader"));
    rtl::Ref<table::IVyxContext> context(new controls::TVyxContext(entry));
    table::TVyxParams* params = context->GetParams();
    params->Clear();
    for (const char* name : {"FIRMID", "SENTRECV", "USERID"}) params->Put(S(name), S("X"));
    (Main().*c.Prepare)(nullptr, context);
    QStringList kept;
    for (const char* name : {"FIRMID", "SENTRECV", "USERID"})
      if (params->Find(S(name))) kept << S(name);
    EXPECT_EQ(kept.join(u','), S(c.Kept)) << c.Roles << " " << c.Kept;
  }
}

// An administrator's deal lists show every firm: the own-firm filters go;
// a trader's stay.
TEST_F(NegdealHandlers, AnAdministratorsDealListsShowEveryFirm) {
  struct Case {
    const char* Role;
    const char* List;
    void (TfmMain::*Prepare)(QObject*, const rtl::Ref<table::IVyxContext>&);
    const char* Filter;
    bool Kept;
  };
  const Case cases[] = {{"Trader", "ReceivedNegdeals", &TfmMain::ReceivedNegdealsPrepare, "CPFIRMID", true},
                        {"TechAdmin", "ReceivedNegdeals", &TfmMain::ReceivedNegdealsPrepare, "CPFIRMID", false},
                        {"Trader", "SentNegdeals", &TfmMain::SentNegdealsPrepare, "FROMFIRMID;FIRMID", true},
                        {"TechAdmin", "SentNegdeals", &TfmMain::SentNegdealsPrepare, "FROMFIRMID;FIRMID", false}};
  for (const Case& c : cases) {
    auto* list = qobject_cast<controls::TVyxContextAction*>(Entry(c.List));
    ASSERT_NE(list, nullptr);
    zyntest::LoadRoles();
    foundation::AccessManager().SetupUserRole(1, 1, S(c.Role));
    rtl::Ref<table::IVyxContext> context(new controls::TVyxContext(list));
    ASSERT_NE(context->GetParams()->Find(S(c.Filter)), nullptr) << c.List;
    (Main().*c.Prepare)(list, context);
    EXPECT_EQ(context->GetParams()->Find(S(c.Filter)) != nullptr, c.Kept) << c.Role << " " << c.List;
  }
}

// A copied own deal opens the deal dialog of its board, new, for the same
// counterparty.
TEST_F(NegdealHandlers, ACopiedDealOpensItsBoardsDialog) {
  ASSERT_NE(FocusDeal("SentNegdeals", 690102), nullptr);
  txtest::ModalScript script;
  Run("NegdealCopy", script);
  ASSERT_TRUE(zyntest::WaitUntil([] { return !RecordedDialogs().empty(); }));
  const TRecordedDialog& shown = RecordedDialogs().front();
  EXPECT_EQ(shown.ClassName, S("TdlgTransRpsNegdealA"));
  EXPECT_EQ(shown.Mode, transactions::dmEnter);
  ASSERT_TRUE(shown.Params);
  EXPECT_EQ(rtl::VarToStr(shown.Params->Get(S("CPFIRMID"))).trimmed(), S("MC0002000000"));
  EXPECT_EQ(rtl::VarToStr(shown.Params->Get(S("SECCODE"))).trimmed(), S("SIMA"));
}

// The book's accept of a deal whose partner list leaves the user out: the
// trading system returns no row, the message names the deal, nothing opens.
TEST_F(NegdealHandlers, AnInvisibleDealGivesItsMessage) {
  auto* entry = qobject_cast<controls::TVyxContextAction*>(Entry("NegdealbookAccept"));
  ASSERT_NE(entry, nullptr);
  rtl::Ref<table::IVyxContext> context(new controls::TVyxContext(entry));
  context->GetParams()->Clear();
  context->GetParams()->Put(S("DEALNO"), S("9202"));
  txtest::ModalScript script{forms::mrClose};
  Main().NegdealbookAcceptExecute(entry, context);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return !script.Shown.empty(); }));
  EXPECT_EQ(script.Shown.front().Text, S("Can't get info for negdeal #9202"));
  EXPECT_EQ(script.Shown.front().Kind, int(forms::mtError));
  EXPECT_TRUE(RecordedDialogs().empty());
}

// A sent deal entered against a quote shows "*" after its status, while it
// is still active.
TEST_F(NegdealHandlers, ADealAgainstAQuoteIsMarked) {
  vstest::StorePtr store(new table::TVyxStore(S("MARKS")));
  table::TVyxTable* deals = vstest::AddTable(store.get(), "DEALS", {"DEALNO", "STATUS", "QUOTENO"}, "DEALNO");
  table::TVyxTable* bare = vstest::AddTable(store.get(), "BARE", {"DEALNO", "STATUS"}, "DEALNO");
  struct Case {
    const char* Status;
    const char* Quote;  // nullptr: null
    const char* Column;
    bool Bare;
    const char* Shown;
  };
  const Case cases[] = {{"O", "5", "STATUS", false, "O*"}, {"E", "5", "STATUS", false, "E*"},
                        {"T", "5", "STATUS", false, "T*"}, {"W", "5", "STATUS", false, "W"},
                        {"Q", "5", "STATUS", false, "Q"},  {"O", "0", "STATUS", false, "O"},
                        {"O", nullptr, "STATUS", false, "O"}, {"O", "5", "DEALNO", false, "O"},
                        {"O", nullptr, "STATUS", true, "O"}};
  int number = 0;
  for (const Case& c : cases) {
    table::TVyxTable* table = c.Bare ? bare : deals;
    table::VyxPtr<table::TVyxRecord> made(table->NewRow(true));
    made->SetDataN(S("DEALNO"), QString::number(++number));
    made->SetDataN(S("STATUS"), S(c.Status));
    if (c.Quote) made->SetDataN(S("QUOTENO"), S(c.Quote));
    controls::TVyxGridColumn column;
    column.SetMapping(S(c.Column));
    QString text = S(c.Status);
    Main().SentNegdealsGetText(nullptr, &column, made.get(), text);
    EXPECT_EQ(text, S(c.Shown)) << c.Status << " " << (c.Quote ? c.Quote : "null") << " " << c.Column;
  }
}

}  // namespace
}  // namespace negdeal_handlers_test
}  // namespace edition
