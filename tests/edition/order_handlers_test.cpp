// The order and quote entries of the edition's main window, logged on to the
// simulated trading system: which entries the orders, quotes and securities
// windows enable for their current row; what the withdrawals ask and send
// (the confirmation text, whether it must be ticked twice, the transaction
// that reaches the trading system); and the copy and the edit of an order or
// quote reopening the dialog; the withdraw key that does nothing in a
// securities window, where the menu asks.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeySequence>
#include <QShortcutEvent>
#include <QTextEdit>
#include <chrono>

#include "connection/session/facade.h"
#include "connection/session/session_prompts.h"
#include "controls/actions/context_action.h"
#include "edition/edition_main.h"
#include "edition/edition_texts.h"
#include "edition/recording_dialog.h"
#include "edition/repo_baskets.h"
#include "edition/wd_packets.h"
#include "edition_test_text.h"
#include "edition_program_kit.h"
#include "kept_job_answers.h"
#include "edition_window_kit.h"
#include "foundation/rights/access_manager.h"
#include "connection/logon_test_setup.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table_actions/contained_action.h"
#include "transactions/confirmation_dialog.h"
#include "transactions/transaction_dialog.h"
#include "transactions/transactions_test_kit.h"

namespace edition::order_handlers_test {
namespace {

using ::edition::test::S;

// The parameter strings of the transactions the library's log holds after
// the first Since of them, "NAME params" each, in order.
QStringList SentSince(const QString& Log, qsizetype Since) {
  QStringList sent;
  for (const QString& line : Log.split(u'\n')) {
    const QStringList fields = line.split(u'\t');
    if (fields.size() >= 5 && fields[1].startsWith(S("ZynExecTrans"))) sent << fields[3].trimmed();
  }
  return sent.mid(Since);
}

// A confirmation as the user saw it.
struct Confirmation {
  QString Subject;
  bool TickedTwice = false;  // the double check had to be ticked before Yes
};

class OrderHandlers : public ::testing::Test {
protected:
  void SetUp() override {
    InitEditionTexts();
    for (const char* name : {"TdlgTransOrderA", "TdlgTransRpsQuoteA"}) RegisterRecordingDialog(S(name));
    ClearRecordedDialogs();
    EnsureFormsApplication();
    marketdata::ApplyEditionStoreSettings();
    fPositions = std::make_unique<TmdlPositions>();
    fPositions->CompleteCreation();
    ASSERT_TRUE(program_kit::StartEditionProgram(fKit)) << fKit.Reports.join(u'\n').toStdString();
    // The table windows take their layouts from the program's resources.
    fPreviousResources = foundation::MainBplInstance;
    foundation::MainBplInstance = &foundation::FoundationResources();
    fKit.Window->resize(1000, 560);
    fKit.Window->show();
    connection::TIvraManager* facade = fKit.Window->IvraManagerObject();
    facade->SelectBoards({S("SMST"), S("EDQT"), S("EDBK")});
    ASSERT_TRUE(ChooseEveryBoard(fKit.Window.get()));
    for (const char* table : {"TRDACC", "SETTLECODES", "POSITIONS", "ORDERS", "QUOTES"}) facade->LoadTableAndRefresh(S(table), nullptr, true, nullptr);
    ASSERT_TRUE(zyntest::WaitUntil([facade] {
      table::TVyxTable* secs = facade->FindVyxTable(S("SECURITIES"));
      return secs && secs->Records()->Find({S("EDNG"), S("SIMA")}) && facade->FindVyxTable(S("QUOTES")) &&
             facade->FindVyxTable(S("ORDERS"));
    }));
  }
  void TearDown() override {
    fKit.Finish();
    fPositions.reset();
    foundation::MainBplInstance = fPreviousResources;
    for (const char* name : {"TdlgTransOrderA", "TdlgTransRpsQuoteA"})
      transactions::UnregisterTransactionDialogClass(S(name));
    ClearRecordedDialogs();
  }

  TfmMain& Main() { return *static_cast<TfmMain*>(fKit.Window.get()); }
  qsizetype LogLines() { return SentSince(fKit.Sim().CallLog(), 0).size(); }

  // A limit buy of SIMA at Price resting in the book; its number.
  int64_t EnterOrder(const char* Price) {
    table::TVyxParams order;
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}, {"MKTLIMIT", "L"}, {"PRICE", Price},
             {"ACCOUNT", "SIMTA0000001"}})
      order.Put(S(name), S(value));
    order.Put(S("QUANTITY"), 3);
    fKit.Window->ExecuteNoUI(S("ORDER"), &order);
    table::TVyxTable* orders = fKit.Window->IvraManagerObject()->FindVyxTable(S("ORDERS"));
    int64_t number = 0;
    zyntest::WaitUntil([&] {
      for (int i = 0; orders && i < orders->Records()->Count(); ++i) {
        table::TVyxRecord* row = orders->Records()->GetRecord(i);
        if (rtl::VarToStr(row->GetDataN(S("PRICE"))).toDouble() == S(Price).toDouble() &&
            rtl::VarToStr(row->GetDataN(S("STATUS"))) == S("O"))
          number = row->GetDataN(S("ORDERNO")).ToInt64();
      }
      return number != 0;
    });
    return number;
  }

  // The table window of Code, opened when it is not open yet.
  windows::TfrBaseBrowse* Open(const char* Code) {
    windows::TfrBaseBrowse* window = OpenWindowOf<windows::TfrBaseBrowse>(S(Code));
    if (window) return window;
    // The kit names the window only while it is the one open.
    fKit.OpenTableWindow(Code);
    QApplication::processEvents();
    return OpenWindowOf<windows::TfrBaseBrowse>(S(Code));
  }

  // The window of Code open and active with the row whose Column is Value
  // current and alone selected (as a click leaves it); false when the row
  // does not arrive with Status (any status when none).
  bool Focus(const char* Code, const char* Column, int64_t Value, const char* Status) {
    windows::TfrBaseBrowse* window = Open(Code);
    if (!window) return false;
    if (controls::TMDIFrame* frame = window->Frame())
      if (controls::TMDILayer* layer = frame->Layer()) layer->SetActiveFrame(frame);
    table::TVyxView* rows = window->GetGridView() ? window->GetGridView() : window->GetDataSet();
    int index = -1;
    zyntest::WaitUntil([&] {
      index = -1;
      for (int i = 0; rows && i < rows->Records()->Count() && index < 0; ++i) {
        table::TVyxRecord* row = rows->Records()->GetItem(i);
        if (row->GetDataN(S(Column)).ToInt64() == Value &&
            (!Status || rtl::VarToStr(row->GetDataN(S("STATUS"))).trimmed() == S(Status)))
          index = i;
      }
      return index >= 0;
    });
    if (index < 0) return false;
    window->SetFocused(QPoint(0, index));
    if (window->Grid()) window->Grid()->setFocus();
    QApplication::processEvents();
    window->GetSelection()->Clear();
    window->GetSelection()->Append(window->GetCurrent());
    return true;
  }

  // The entries of Names whose update handler enables them now, in the order given.
  QString Enabled(const QStringList& Names) {
    static const std::pair<const char*, void (TfmMain::*)(QObject*)> kUpdates[] = {
        {"EditOrder", &TfmMain::EditOrderUpdate},     {"CopyOrder", &TfmMain::CopyOrderUpdate},
        {"WdOrders", &TfmMain::WdOrdersUpdate},       {"WdOrdersOwn", &TfmMain::WdOrdersAllUpdate},
        {"WdOrdersAll", &TfmMain::WdOrdersAllUpdate}, {"EditQuote", &TfmMain::EditQuoteUpdate},
        {"WdQuote", &TfmMain::EditQuoteUpdate},       {"WdOwnQuotes", &TfmMain::WdAllQuotesUpdate},
        {"WdAllQuotes", &TfmMain::WdAllQuotesUpdate}, {"SettleCodes", &TfmMain::SettleCodesUpdate},
        {"OrderFromToolbar", &TfmMain::OrderFromToolbarUpdate}, {"SecOrders", &TfmMain::SecOrdersUpdate},
        {"SecTrades", &TfmMain::SecTradesUpdate},     {"OrderBuy", &TfmMain::OrderBuyUpdate},
        {"SecAccountPos", &TfmMain::SecAccountPosUpdate}};
    QStringList on;
    for (const QString& name : Names) {
      // The entry's stand-in: the handlers tell the entries by name, and the
      // user's role may hide the catalogue's own.
      QAction action;
      action.setObjectName(name);
      for (const auto& [entry, handler] : kUpdates)
        if (name == QLatin1String(entry)) (Main().*handler)(&action);
      if (action.isEnabled()) on << name;
    }
    return on.join(u' ');
  }

  // Runs the entry Name's handler on its prepared context, as its trigger
  // does, with Answer to every confirmation; what was asked.
  std::vector<Confirmation> Run(const char* Name, int Answer) {
    static const std::pair<const char*, void (TfmMain::*)(QObject*, const rtl::Ref<table::IVyxContext>&)> kExecutes[] = {
        {"WdOrders", &TfmMain::WdOrdersExecute},       {"WdOrdersOwn", &TfmMain::WdOrdersOwnExecute},
        {"WdOrdersAll", &TfmMain::WdOrdersAllExecute}, {"WdQuote", &TfmMain::WdQuoteExecute},
        {"WdOwnQuotes", &TfmMain::WdOwnQuotesExecute}, {"WdAllQuotes", &TfmMain::WdAllQuotesExecute},
        {"CopyOrder", &TfmMain::CopyOrderExecute},     {"EditQuote", &TfmMain::EditQuoteExecute},
        {"OrderFromMenu", &TfmMain::OrderExecute}};
    auto* action = dynamic_cast<controls::TVyxContextAction*>(fKit.Window->MainAction(S(Name)));
    EXPECT_NE(action, nullptr) << Name;
    std::vector<Confirmation> asked;
    if (!action) return asked;
    txtest::ModalScript script;
    for (int i = 0; i < 3; ++i) script.Add(Answer);
    script.Inspect = [&asked](QDialog* Shown) {
      if (auto* c = qobject_cast<transactions::TdlgTransConfirmation*>(Shown))
        asked.push_back({c->reSubject()->toPlainText().trimmed(), !c->DoubleCheck()->isHidden()});
    };
    const rtl::Ref<table::IVyxContext> context = action->Prepare();
    for (const auto& [entry, handler] : kExecutes)
      if (S(Name) == QLatin1String(entry)) (Main().*handler)(action, context);
    // The answer comes back through the session.
    zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
    return asked;
  }

  std::unique_ptr<TmdlPositions> fPositions;
  // The session's questions and job answers kept, never shown.
  edition::test::KeptJobAnswers fPrompts;
  connection::TScopedConnectionPrompts fInstalledPrompts{&fPrompts};
  mwtest::MainWindowKit fKit;
  const foundation::IResourceModule* fPreviousResources = nullptr;
};

// Which entries each window enables for its current row: an active order, a
// withdrawn one, an offered quote, a withdrawn one.
TEST_F(OrderHandlers, EntriesFollowTheWindowAndItsCurrentRow) {
  const QStringList entries = {S("EditOrder"),   S("CopyOrder"),  S("WdOrders"),    S("WdOrdersOwn"),
                               S("WdOrdersAll"), S("EditQuote"),  S("WdQuote"),     S("WdOwnQuotes"),
                               S("WdAllQuotes"), S("SettleCodes"), S("OrderFromToolbar")};
  const int64_t active = EnterOrder("91.00");
  const int64_t withdrawn = EnterOrder("92.00");
  ASSERT_NE(active, 0);
  ASSERT_NE(withdrawn, 0);
  std::string reply;
  std::string number = std::to_string(withdrawn);
  number.resize(12, ' ');
  ASSERT_EQ(fKit.Sim().ExecAs("SIMTRADER01", "WD_ORDER_BY_NUMBER", number, &reply), 0) << reply;
  ASSERT_EQ(fKit.Sim().ExecAs("SIMTRADER01", "WD_QUOTE", std::string(4 + 12 + 1 + 12 + 12 + 12, ' ') + "810002      ",
                              &reply),
            0)
      << reply;
  struct Case {
    const char* Code;
    const char* Column;
    int64_t Value;
    const char* Status;
    const char* On;
  } cases[] = {
      {"Orders", "ORDERNO", active, "O", "EditOrder CopyOrder WdOrders WdOrdersOwn WdOrdersAll"},
      // A withdrawn order is copied, never edited or withdrawn again.
      {"Orders", "ORDERNO", withdrawn, "W", "CopyOrder WdOrdersOwn WdOrdersAll"},
      {"SentQuotes", "QUOTENO", 810001, "O", "EditQuote WdQuote WdOwnQuotes WdAllQuotes"},
      {"SentQuotes", "QUOTENO", 810002, "W", "WdOwnQuotes WdAllQuotes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Code) + " " + std::to_string(c.Value));
    ASSERT_TRUE(Focus(c.Code, c.Column, c.Value, c.Status));
    EXPECT_EQ(Enabled(entries).toStdString(), c.On);
  }
}

// A securities window's row: the settlement codes, the order from the tool
// bar and the withdrawal of the security's orders; no order's own entries.
TEST_F(OrderHandlers, ASecurityRowEnablesItsOwnEntries) {
  windows::TfrBaseBrowse* secs = Open("Secs");
  ASSERT_NE(secs, nullptr);
  ASSERT_TRUE(FocusSecurity(*secs, S("SMST"), S("SIMA")));
  EXPECT_EQ(Enabled({S("EditOrder"), S("CopyOrder"), S("WdOrders"), S("WdOrdersAll"), S("EditQuote"),
                     S("SettleCodes"), S("OrderFromToolbar"), S("SecOrders"), S("SecTrades"), S("OrderBuy"),
                     S("SecAccountPos")})
                .toStdString(),
            "WdOrders SettleCodes OrderFromToolbar SecOrders SecTrades");
}

// Each withdrawal asks with its own text, the withdraw-all group's and the
// firm's all-orders ones ticked twice whatever the settings; only a Yes sends.
TEST_F(OrderHandlers, WithdrawalsAskThenSend) {
  const int64_t order = EnterOrder("93.00");
  ASSERT_NE(order, 0);
  const QString orderNo = QString::number(order);
  // Both windows open before the roles change (the group's roles hide the windows' entries).
  ASSERT_TRUE(Focus("SentQuotes", "QUOTENO", 810001, "O"));
  struct Case {
    const char* Code;
    const char* Column;
    int64_t Value;
    const char* Entry;
    bool Member;  // of the withdraw-all group
    QString Subject;
    bool TickedTwice;
    QString Sent;  // the start of the transaction's parameter string
  } cases[] = {
      {"Orders", "ORDERNO", order, "WdOrders", false, S("withdraw order #") + orderNo, false,
       S("WD_ORDER_BY_NUMBER ") + orderNo.rightJustified(12, u'0')},
      // A trader's user type keeps no trader to name: his own are the trading system's to tell.
      {"Orders", "ORDERNO", order, "WdOrdersOwn", false, S("withdraw all own order"), false, S("WD_ORDERS")},
      {"Orders", "ORDERNO", order, "WdOrdersAll", false, S("WITHDRAW ORDERS OF ALL USERS OF THE FIRM ON ALL BOARDS"),
       true, S("WD_ORDERS")},
      {"SentQuotes", "QUOTENO", 810001, "WdQuote", false, S("withdraw quote #810001 (legacy)"), false,
       S("WD_QUOTE_BY_NUMBER 000000810001")},
      {"SentQuotes", "QUOTENO", 810001, "WdOwnQuotes", false, S("withdraw all own quotes (legacy)"), false,
       S("WD_QUOTE")},
      {"SentQuotes", "QUOTENO", 810001, "WdAllQuotes", false, S("WITHDRAW QUOTES (LEGACY) OF ALL USERS OF THE FIRM"),
       false, S("WD_QUOTE")},
      // The withdraw-all group's (its roles last: they hide the windows' entries).
      {"Orders", "ORDERNO", order, "WdOrdersAll", true, S("WITHDRAW ALL ORDERS ON THE MARKET"), true, S("WD_ORDERS")},
      {"SentQuotes", "QUOTENO", 810001, "WdAllQuotes", true, S("WITHDRAW ALL QUOTES (LEGACY) ON THE MARKET"), true,
       S("WD_QUOTE")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Entry) + (c.Member ? " member" : ""));
    ASSERT_TRUE(Focus(c.Code, c.Column, c.Value, nullptr));
    if (c.Member) {
      // The idle pass runs the entries' handlers, which ask for the administrators' group.
      zyntest::LoadRoles(R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="TechAdmin"/></Roles>
        <Groups><Group Id="Admins"><Role Id="TechAdmin"/></Group>
        <Group Id="WdAllHbOrders"><Role Id="Trader"/></Group></Groups><Actions/></RolePerms>)");
      foundation::AccessManager().SetupUserRole(1, 1, S("Trader"));
    }
    // Refused: nothing goes out.
    qsizetype before = LogLines();
    std::vector<Confirmation> asked = Run(c.Entry, forms::mrNo);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].Subject.contains(c.Subject)) << asked[0].Subject.toStdString();
    EXPECT_EQ(asked[0].TickedTwice, c.TickedTwice);
    EXPECT_TRUE(SentSince(fKit.Sim().CallLog(), before).isEmpty());
    // Agreed: the transaction is sent once (the withdrawals by number have
    // a test of their own).
    if (S(c.Entry) == S("WdOrders") || S(c.Entry) == S("WdQuote")) continue;
    before = LogLines();
    asked = Run(c.Entry, forms::mrYes);
    ASSERT_EQ(asked.size(), 1u);
    const QStringList sent = SentSince(fKit.Sim().CallLog(), before);
    ASSERT_EQ(sent.size(), 1) << sent.join(u'|').toStdString();
    EXPECT_TRUE(sent[0].startsWith(c.Sent)) << sent[0].toStdString();
    // Withdrawing all sends no parameter at all.
    if (S(c.Entry).contains(S("All"))) {
      EXPECT_EQ(sent[0], c.Sent);
    }
  }
  zyntest::LoadRoles();
  foundation::AccessManager().SetupUserRole(1, 1, S("Trader"));
}

// One order by number, with Yes: the order goes.
TEST_F(OrderHandlers, AnOrderAndAQuoteAreWithdrawnByNumber) {
  const int64_t order = EnterOrder("94.00");
  ASSERT_TRUE(Focus("Orders", "ORDERNO", order, "O"));
  qsizetype before = LogLines();
  Run("WdOrders", forms::mrYes);
  QStringList sent = SentSince(fKit.Sim().CallLog(), before);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_TRUE(sent[0].startsWith(S("WD_ORDER_BY_NUMBER ") + QString::number(order).rightJustified(12, u'0')))
      << sent[0].toStdString();
  EXPECT_TRUE(Focus("Orders", "ORDERNO", order, "W"));
  ASSERT_TRUE(Focus("SentQuotes", "QUOTENO", 810001, "O"));
  before = LogLines();
  Run("WdQuote", forms::mrYes);
  sent = SentSince(fKit.Sim().CallLog(), before);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_TRUE(sent[0].startsWith(S("WD_QUOTE_BY_NUMBER 000000810001"))) << sent[0].toStdString();
  EXPECT_TRUE(Focus("SentQuotes", "QUOTENO", 810001, "W"));
}

// The key that withdraws the focused order would take every order of the
// security in a securities window: there it does nothing, while the menu
// entry asks and withdraws the security's orders; in the orders window key
// and menu ask alike for the focused order.
TEST_F(OrderHandlers, TheWithdrawKeyDoesNothingInASecuritiesWindowWhileTheMenuAsks) {
  const int64_t order = EnterOrder("95.00");
  ASSERT_NE(order, 0);
  struct Case {
    const char* Window;
    bool Key;
    const char* Asked;  // nullptr: nothing is asked
    int Answer;
    const char* Sent;  // the start of what goes out
  };
  const QString number = QString::number(order);
  const Case cases[] = {
      {"Orders", true, "withdraw order #", forms::mrNo, nullptr},
      {"Orders", false, "withdraw order #", forms::mrNo, nullptr},
      // Last: it withdraws the order.
      {"Secs", true, nullptr, forms::mrYes, nullptr},
      {"Secs", false, "withdraw orders by security", forms::mrYes, "WD_ORDERS SMSTSIMA"},
  };
  // The user's role may hide the catalogue's entry: a stand-in runs its
  // handler on its prepared context, reached by the key through the
  // window's filter as the entry would be.
  auto* catalogue = dynamic_cast<controls::TVyxContextAction*>(fKit.Window->MainAction(S("WdOrders")));
  ASSERT_NE(catalogue, nullptr);
  QAction standIn;
  standIn.setObjectName(S("WdOrders"));
  QObject::connect(&standIn, &QAction::triggered, [&] { Main().WdOrdersExecute(catalogue, catalogue->Prepare()); });
  QAction* entry = &standIn;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Window) + (c.Key ? " key" : " menu"));
    if (QLatin1String(c.Window) == QLatin1String("Secs")) {
      windows::TfrBaseBrowse* secs = Open("Secs");
      ASSERT_NE(secs, nullptr);
      ASSERT_TRUE(FocusSecurity(*secs, S("SMST"), S("SIMA")));
    } else {
      ASSERT_TRUE(Focus("Orders", "ORDERNO", order, "O"));
    }
    const qsizetype before = LogLines();
    std::vector<Confirmation> asked;
    txtest::ModalScript script{c.Answer, forms::mrClose};
    script.Inspect = [&asked](QDialog* Shown) {
      if (auto* d = qobject_cast<transactions::TdlgTransConfirmation*>(Shown))
        asked.push_back({d->reSubject()->toPlainText().trimmed(), false});
    };
    if (c.Key) {
      // The key's event, as Qt's shortcut map delivers it to the action.
      QShortcutEvent key(QKeySequence(Qt::Key_Delete), 0);
      QCoreApplication::sendEvent(entry, &key);
    } else {
      entry->trigger();
    }
    zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
    const QStringList sent = SentSince(fKit.Sim().CallLog(), before);
    if (!c.Asked) {
      EXPECT_TRUE(asked.empty());
      EXPECT_TRUE(sent.isEmpty());
      continue;
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].Subject.contains(S(c.Asked))) << asked[0].Subject.toStdString();
    if (!c.Sent) {
      EXPECT_TRUE(sent.isEmpty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].startsWith(S(c.Sent))) << sent[0].toStdString();
  }
}

// A copied order opens the order dialog for a new order; an edited quote is
// withdrawn and its dialog reopens with the quote's own values.
TEST_F(OrderHandlers, CopyAndEditReopenTheirDialogs) {
  const int64_t order = EnterOrder("96.00");
  ASSERT_TRUE(Focus("Orders", "ORDERNO", order, "O"));
  ClearRecordedDialogs();
  Run("CopyOrder", forms::mrNo);
  ASSERT_EQ(RecordedDialogs().size(), 1u);
  EXPECT_EQ(RecordedDialogs()[0].ClassName, S("TdlgTransOrderA"));
  EXPECT_EQ(RecordedDialogs()[0].Mode, transactions::dmEnter);
  ASSERT_TRUE(RecordedDialogs()[0].Params);
  EXPECT_EQ(rtl::VarToStr(RecordedDialogs()[0].Params->Get(S("SECCODE"))).trimmed(), S("SIMA"));
  EXPECT_EQ(RecordedDialogs()[0].Params->Get(S("PRICE")).ToDouble(), 96.0);
  // Still resting: a copy withdraws nothing.
  EXPECT_TRUE(Focus("Orders", "ORDERNO", order, "O"));

  ASSERT_TRUE(Focus("SentQuotes", "QUOTENO", 810001, "O"));
  ClearRecordedDialogs();
  Run("EditQuote", forms::mrNo);
  ASSERT_TRUE(zyntest::WaitUntil([] { return !RecordedDialogs().empty(); }));
  const TRecordedDialog& shown = RecordedDialogs().front();
  EXPECT_EQ(shown.ClassName, S("TdlgTransRpsQuoteA"));
  EXPECT_EQ(shown.Mode, transactions::dmEdit);
  ASSERT_TRUE(shown.Params);
  EXPECT_EQ(rtl::VarToStr(shown.Params->Get(S("SECBOARD"))).trimmed(), S("EDQT"));
  EXPECT_EQ(rtl::VarToStr(shown.Params->Get(S("BUYSELL"))).trimmed(), S("B"));
  EXPECT_EQ(shown.Params->Get(S("QUANTITY")).ToInt64(), 3);
  EXPECT_TRUE(Focus("SentQuotes", "QUOTENO", 810001, "W"));
}

// The packet of orders and the quotes one by one take the same rows: an
// active row of a table with STATUS and the number. Anything else is never
// sent, and either path reports the selection empty.
TEST_F(OrderHandlers, BothWithdrawalPathsSkipRowsTheyCannotTellOrName) {
  table::TVyxStore* store = fKit.Window->MainStore();
  struct Case {
    const char* Name;
    const char* Number;  // ORDERNO or QUOTENO
    bool WithStatus;
    const char* Status;
  };
  const Case cases[] = {
      {"withdrawn orders", "ORDERNO", true, "W"}, {"orders without STATUS", "ORDERNO", false, nullptr},
      {"orders without ORDERNO", nullptr, true, "O"}, {"withdrawn quotes", "QUOTENO", true, "W"},
      {"quotes without STATUS", "QUOTENO", false, nullptr}, {"quotes without QUOTENO", nullptr, true, "O"},
  };
  const qsizetype before = LogLines();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool orders = QLatin1String(c.Name).contains(QLatin1String("orders"));
    table::TVyxTable* t = store->Tables()->Add(S("SYS_WDROWS_CASE") + QString::number(++n));
    if (c.Number) t->Columns()->Add(S(c.Number), table::dtInt64);
    if (c.WithStatus) t->Columns()->Add(S("STATUS"), table::dtAnsiString);
    table::TVyxGridBookmarks selection(nullptr);
    for (int64_t number : {900001, 900002}) {
      table::VyxPtr<table::TVyxRecord> r(t->NewRow(true));
      if (c.Number) r->SetDataN(S(c.Number), number);
      if (c.Status) r->SetDataN(S("STATUS"), S(c.Status));
      table::TVyxRecord* kept = r.get();
      t->Records()->Add(std::move(r));
      selection.Append(kept);
    }
    txtest::ModalScript script{forms::mrClose};
    if (orders) {
      table::TVyxParams params;
      WithdrawOrdersAsPacket(Main(), &params, &selection);
    } else {
      WithdrawQuotesOneByOne(Main(), fKit.Window->MainAction(S("WdQuotePkt")), nullptr, &selection);
    }
    ASSERT_EQ(script.Shown.size(), 1u);
    EXPECT_EQ(script.Shown[0].Text, S("No active orders in the selection to withdraw"));
  }
  EXPECT_TRUE(SentSince(fKit.Sim().CallLog(), before).isEmpty());
}

// The order entry takes the row of a securities window, a basket board's
// security ordered through the board's basket; an orders window's row is no
// security: the dialog opens empty.
TEST_F(OrderHandlers, TheOrderEntryTakesOnlyASecurityRow) {
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    TRepoBasketManager::Load(fKit.Window->MainStore());
    table::TVyxRecord* security = Main().FindSecurity(S("EDBK"), S("SIMA"));
    return security && TRepoBasketManager::GetBasketSec(security);
  }));
  const int64_t order = EnterOrder("97.00");
  ASSERT_TRUE(Focus("Orders", "ORDERNO", order, "O"));
  ClearRecordedDialogs();
  Run("OrderFromMenu", forms::mrNo);
  ASSERT_EQ(RecordedDialogs().size(), 1u);
  EXPECT_EQ(RecordedDialogs()[0].ClassName, S("TdlgTransOrderA"));
  EXPECT_TRUE(!RecordedDialogs()[0].Params || !RecordedDialogs()[0].Params->Find(S("SECCODE")));
  windows::TfrBaseBrowse* secs = Open("Secs");
  ASSERT_NE(secs, nullptr);
  struct Case {
    const char* Board;
    const char* Security;
    const char* SecCode;   // sent as SECCODE
    const char* LSecCode;  // nullptr: none
  } cases[] = {{"EDBK", "SIMA", "GCB1", "SIMA"}, {"SMST", "SIMA", "SIMA", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Board);
    ASSERT_TRUE(FocusSecurity(*secs, S(c.Board), S(c.Security)));
    ClearRecordedDialogs();
    Run("OrderFromMenu", forms::mrNo);
    ASSERT_EQ(RecordedDialogs().size(), 1u);
    const std::shared_ptr<table::TVyxParams>& params = RecordedDialogs()[0].Params;
    ASSERT_TRUE(params);
    EXPECT_EQ(rtl::VarToStr(params->Get(S("SECBOARD"))).trimmed(), S(c.Board));
    EXPECT_EQ(rtl::VarToStr(params->Get(S("SECCODE"))).trimmed(), S(c.SecCode));
    EXPECT_EQ(params->Find(S("LSECCODE")) ? rtl::VarToStr(params->Get(S("LSECCODE"))).trimmed() : QString(),
              c.LSecCode ? S(c.LSecCode) : QString());
    EXPECT_EQ(params->Find(S("ORDERVALUE")), nullptr);
  }
}

}  // namespace
}  // namespace edition::order_handlers_test
