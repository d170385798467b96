// The main window's services on the window itself, most of them against the
// simulated trading system: execute contexts (the dialog class chosen, an
// unsupported class, the confirmation with its parameters filled in, a
// refusal sending nothing), transactions sent without a dialog, tables opened
// through contexts, the messages handler, the defaults of a context on a
// government-bond sheet and the firm-type tests.
#include <QApplication>
#include <QListWidget>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "connection/session/firm_type_mask.h"
#include "foundation/settings/user_documents.h"
#include "rtl/scope_guard.h"
#include "rtl/xml_document.h"
#include "foundation/settings/settings_manager.h"
#include <QTemporaryDir>
#include "browser_double.h"
#include "main_window_test_kit.h"
#include "marketdata/description/market_types.h"
#include "rtl/exceptions.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/confirmation_dialog.h"
#include "transactions/engine_dialog.h"
#include "transactions/message_dialog.h"
#include "foundation/application/broadcasts.h"
#include "foundation/settings/global_settings.h"
#include "foundation/settings/user_profile.h"
#include "foundation/text/translator.h"
#include "controls/actions/display_actions.h"
#include "windows/signals.h"

namespace shell {
namespace services_live_test {

// Runs a real TfmBaseMain, subclassed as ServicesWindow, and reads the outcome from records,
// scripted modal dialogs and captured job reports. The fixture's kit builds the window before each
// test; tests that need a session call LogOn first, while others work offline on tables or
// documents of their own. ExecuteContext plays the part of an action, and its Params are the input
// as well as the place where merged values appear. A ModalScript must be alive while the call that
// opens a dialog runs. Jobs and table loads finish later, so tests wait for a condition before
// they read results.
QString S(const char* Text) { return QString::fromUtf8(Text); }
rtl::Variant V(const char* Text) { return rtl::Variant(S(Text)); }

// The window with the fields the tests set and the jobs its error report got.
class ServicesWindow : public TfmBaseMain {
public:
  using TfmBaseMain::TfmBaseMain;
  // Captures the report instead of showing it. Both lists grow together, so index n in each
  // belongs to the same job; a null job is logged as an empty text and no success.
  void ReportJobError(connection::TZarelJob* Job) override {
    Reported << (Job ? Job->ErrorMsg() : QString());
    ReportedSuccess << (Job && Job->Success());
  }
  // Ignores its arguments and returns the Filter field, so that a test chooses the filter's
  // verdict directly.
  int FilterBCMessage(const QString&, const QString&) override { return Filter; }
  table::TVyxParam* Firm() const { return fFirmFilter; }
  windows::TSignalManager* Signals() const { return fSignalManager.get(); }
  // What showing the messages empties.
  void MessagesShown() {
    // Both places are emptied together; otherwise a message from an earlier case would still be
    // pending or waiting when the next one is checked.
    fPendingUrgentMessage = nullptr;
    fNotUrgentBCMessages->clear();
  }

  QStringList Reported;
  QList<bool> ReportedSuccess;
  int Filter = 0;
};

// An execute context as an execute action builds it.
class ExecuteContext : public table::IVyxExecuteContext, public rtl::RefCounted {
public:
  ExecuteContext(QString Transaction, table::TVyxExecuteOptions Options, QString Confirmation = QString())
      : fTransaction(std::move(Transaction)), fOptions(Options), fConfirmation(std::move(Confirmation)) {}
  QString GetCaption() override { return fTransaction; }
  table::TVyxMarketType GetMarket() override { return table::mktAnything; }
  // Hands out the address of the context's own member, so whatever the window changes in the
  // parameters can be read from Params afterwards. The pointer is valid as long as the context is.
  table::TVyxParams* GetParams() override { return &Params; }
  QString GetCode() override { return fTransaction; }
  int32_t GetHelpContext() override { return 0; }
  // No store of its own is offered; the contexts here carry a transaction or a dialog class name,
  // not a table.
  table::TVyxStore* GetStore() override { return nullptr; }
  QString GetTransaction() override { return fTransaction; }
  QString GetConfirmation() override { return fConfirmation; }
  table::TVyxExecuteOptions GetOptions() override { return fOptions; }
  table::TExecuteDoneEvent GetOnExecuted() override { return OnExecuted; }
  // The interface declares its own counting methods; forwarding them keeps a single count, whether
  // the context is held through the interface or through rtl::Ref.
  void AddRef() const noexcept override { rtl::RefCounted::AddRef(); }
  void Release() const noexcept override { rtl::RefCounted::Release(); }

  table::TVyxParams Params;
  table::TExecuteDoneEvent OnExecuted;

private:
  QString fTransaction;
  table::TVyxExecuteOptions fOptions;
  QString fConfirmation;
};

// A trading-engine dialog that only shows itself.
class PlainEngineDialog : public transactions::TdlgBaseHB {
public:
  using TdlgBaseHB::TdlgBaseHB;
};

// A descriptor of a kind of its own: the window cannot make its dialogs.
class ForeignDialogClass : public transactions::TTransactionDialogClass {
public:
  using TTransactionDialogClass::TTransactionDialogClass;
};

// Gives each test a fresh window and puts back the global state that tests change: the registered
// dialog classes and the firm-type mask.
class MainWindowServices : public ::testing::Test {
protected:
  void SetUp() override {
    Kit.Markets = {table::mktEquities, table::mktGko};
    // The factory must be set before Start, because the window that Start leaves in the kit has to
    // be a ServicesWindow for the cast below.
    Kit.MakeWindow = [](TMainWindowNeighbours Neighbours) -> std::unique_ptr<TfmBaseMain> {
      return forms::CreateForm<ServicesWindow>(std::move(Neighbours));
    };
    Kit.Start();
    // The unchecked cast rests on the factory above, which makes nothing but ServicesWindow. The
    // kit keeps ownership; Window is a plain pointer into it.
    Window = static_cast<ServicesWindow*>(Kit.Window.get());
  }
  void TearDown() override {
    // The class registry outlives the fixture, so the names are withdrawn after each test, whether
    // or not that test registered them.
    for (const char* name : {"TdlgSvcOrder", "TdlgSvcOrderGKO", "TdlgSvcForeign"})
      transactions::UnregisterTransactionDialogClass(S(name));
    // Restores the process-wide mask, which the firm-type test overwrites for each of its cases.
    connection::DefaultCpFirmTypeNotMask = fMask;
  }

  void LogOn() {
    // A failed ASSERT returns from LogOn alone, so the calling test goes on to its next statement.
    ASSERT_TRUE(Kit.Logon()) << Kit.Reports.join(u'\n').toStdString();
    foundation::THBProfile* profile = foundation::HBSettings()->Profile();
    // Confirmation and asynchronous sending are set explicitly, so the tests do not depend on the
    // defaults of the profile; with the second, callers must wait for a job's result.
    profile->ConfirmTransactions = true;
    profile->AsyncTransactions = true;
  }

  // The sheet of Market active, as when the user switches to that market's board.
  void ShowMarket(table::TVyxMarketType Market) {
    // Reports the board of whatever market is asked for as visible, and must be in place before
    // the switch, which may ask.
    Window->MDIManager()->OnGetBoardVisible = [](table::TVyxMarketType, bool& Visible) { Visible = true; };
    Window->SwitchToMarket(Market);
  }

  // Fills a complete buy order for SIMA on SMST at 100.0. Quantity is text that toInt converts, so
  // it must be a whole number: anything else becomes 0.
  static void FillOrder(table::TVyxParams& Params, const char* Quantity = "1") {
    Params.Put(S("SECBOARD"), V("SMST"));
    Params.Put(S("SECCODE"), V("SIMA"));
    Params.Put(S("BUYSELL"), V("B"));
    Params.Put(S("PRICE"), rtl::Variant(100.0));
    Params.Put(S("QUANTITY"), rtl::Variant(QString::fromLatin1(Quantity).toInt()));
    Params.Put(S("ACCOUNT"), V("SIMTA0000001"));
  }

  // The user's own orders in ORDERS, once the table has been loaded.
  int Orders() {
    // Forces a reload and waits for its callback, because the count held locally may be older than
    // the last order. A timeout and a missing table both give -1, which is why callers check that
    // their first count is not negative.
    connection::TIvraManager* facade = Window->IvraManagerObject();
    bool loaded = false;
    facade->LoadTable(S("ORDERS"), nullptr, true, [&loaded](void*, marketdata::TZarelParamedJob*) { loaded = true; },
                      marketdata::tltReload, 0);
    if (!zyntest::WaitUntil([&] { return loaded; })) return -1;
    table::TVyxTable* orders = facade->FindVyxTable(S("ORDERS"));
    return orders ? orders->Records()->Count() : -1;
  }

  mwtest::MainWindowKit Kit;
  ServicesWindow* Window = nullptr;
  // Initialised when the fixture object is constructed, once per test and before the body can
  // change the mask, so it holds the value to put back.
  uint32_t fMask = connection::DefaultCpFirmTypeNotMask;
};

TEST_F(MainWindowServices, ADialogContextTakesTheClassOfTheCurrentMarketFirst) {
  // Both the plain name and the name with the market's suffix are registered, so the first call
  // has a real choice to make.
  transactions::RegisterHBDialog<PlainEngineDialog>(S("TdlgSvcOrder"));
  transactions::RegisterHBDialog<PlainEngineDialog>(S("TdlgSvcOrderGKO"));
  ShowMarket(table::mktGko);
  ASSERT_EQ(Window->CurrentMarket(), table::mktGko);
  QStringList shown;
  // One Cancel for each of the two calls; the dialogs need no more than to be seen.
  txtest::ModalScript script{forms::mrCancel, forms::mrCancel};
  script.Inspect = [&shown](QDialog* Dialog) {
    if (auto* dialog = qobject_cast<transactions::TdlgBaseTransaction*>(Dialog))
      shown << dialog->DialogClass().ClassName() + u':' + dialog->ConfirmMessage();
  };
  rtl::Ref<ExecuteContext> context(new ExecuteContext(S("TdlgSvcOrder"), {table::eoDialog}, S("enter the order")));
  // On the GKO sheet the requested name TdlgSvcOrder is tried as TdlgSvcOrderGKO first, and that
  // class exists at this point.
  Window->ExecuteTransactionContext(context.get());
  // Without a class of its own the market takes the plain one.
  transactions::UnregisterTransactionDialogClass(S("TdlgSvcOrderGKO"));
  // The same context now finds no GKO variant and falls back to TdlgSvcOrder; its confirmation
  // text reaches either dialog unchanged.
  Window->ExecuteTransactionContext(context.get());
  EXPECT_EQ(shown, QStringList({S("TdlgSvcOrderGKO:enter the order"), S("TdlgSvcOrder:enter the order")}));
}

TEST_F(MainWindowServices, ADialogContextOfAnUnknownOrUnsupportedClassFails) {
  // The factory inside would produce a usable dialog, so the failure expected below comes from the
  // kind of the descriptor and not from a missing or broken factory.
  transactions::RegisterTransactionDialogClass(std::make_unique<ForeignDialogClass>(
      S("TdlgSvcForeign"), [](const transactions::TTransactionDialogArgs& Args) {
        return std::make_unique<PlainEngineDialog>(Args);
      }));
  rtl::Ref<ExecuteContext> foreign(new ExecuteContext(S("TdlgSvcForeign"), {table::eoDialog}));
  try {
    Window->ExecuteTransactionContext(foreign.get());
    ADD_FAILURE() << "an unsupported class must fail";
  } catch (const rtl::Exception& E) {
    // The message carries the class name in brackets, which tells this failure apart from others
    // of the same exception type.
    EXPECT_EQ(E.Message(), S("Transaction dialog class is not supported (TdlgSvcForeign)"));
  }
  // No class is registered under this name, with or without a suffix; the test asks for an
  // exception but leaves its text open.
  rtl::Ref<ExecuteContext> unknown(new ExecuteContext(S("TdlgSvcNowhere"), {table::eoDialog}));
  EXPECT_THROW(Window->ExecuteTransactionContext(unknown.get()), rtl::Exception);
}

TEST_F(MainWindowServices, TheConfirmationNamesTheParametersAndARefusalSendsNothing) {
  LogOn();
  const int before = Orders();
  ASSERT_GE(before, 0);
  // Both spellings of the placeholder, <seccode> and <SECCODE>, are expected to yield SIMA, and
  // <QUANTITY> yields 3, so the subject must contain "buy 3 SIMA (SIMA)".
  rtl::Ref<ExecuteContext> context(new ExecuteContext(
      S("ORDER"), {table::eoForceConfirm, table::eoDoubleConfirm}, S("buy <QUANTITY> <seccode> (<SECCODE>)")));
  FillOrder(context->Params, "3");
  // The reference and the client code are separate parameters here but listed as one detail:
  // CLIENT01/REF-7 has 14 characters and is padded with 6 blanks to 20.
  context->Params.Put(S("BROKERREF"), V("REF-7"));
  context->Params.Put(S("CLIENTCODE"), V("CLIENT01"));
  QStringList subjects, details;
  const auto inspect = [&subjects, &details](QDialog* Dialog) {
    auto* confirmation = qobject_cast<transactions::TdlgTransConfirmation*>(Dialog);
    // Any other dialog is left out of the lists, so subjects counts confirmations alone.
    if (!confirmation) return;
    subjects << confirmation->reSubject()->toPlainText();
    for (int i = 0; i < confirmation->ParamList()->count(); ++i)
      details << confirmation->ParamList()->item(i)->data(transactions::TdlgTransConfirmation::kDetailRole).toString();
  };
  {
    // One answer is enough although the context asks for a double confirmation: the first No must
    // end the matter without a second question.
    txtest::ModalScript refuse{forms::mrNo};
    refuse.Inspect = inspect;
    Window->ExecuteTransactionContext(context.get());
    EXPECT_EQ(refuse.Unexpected, 0);
  }
  ASSERT_EQ(subjects.size(), 1);
  EXPECT_TRUE(subjects[0].contains(S("buy 3 SIMA (SIMA)"))) << subjects[0].toStdString();
  // The broker reference is listed joined with its client code.
  EXPECT_TRUE(details.contains(S("CLIENT01/REF-7      "))) << details.join(u'|').toStdString();
  // The count comes from a fresh load, so an unchanged number shows that the refusal left no order
  // in the trading system.
  EXPECT_EQ(Orders(), before);
  {
    // Asked twice: both must agree.
    txtest::ModalScript agree{forms::mrYes, forms::mrYes};
    agree.Inspect = inspect;
    Window->ExecuteTransactionContext(context.get());
    EXPECT_EQ(agree.Unexpected, 0);
  }
  // One question from the refused run and two from the agreed one make three.
  EXPECT_EQ(subjects.size(), 3);
  // The order arrives some time after the call returns. Each poll reloads the table, so the
  // condition sees the system's current state.
  EXPECT_TRUE(zyntest::WaitUntil([&] { return Orders() == before + 1; }));
}

TEST_F(MainWindowServices, AnOrderSentWithoutADialogLandsAndAFailureReachesTheErrorReport) {
  LogOn();
  const int before = Orders();
  ASSERT_GE(before, 0);
  table::TVyxParams order;
  FillOrder(order);
  Window->ExecuteNoUI(S("ORDER"), &order);
  // The report is called for a finished job whether it succeeded or not, so its size tells that a
  // result has come and ReportedSuccess tells which.
  ASSERT_TRUE(zyntest::WaitUntil([&] { return Window->Reported.size() == 1; }));
  EXPECT_TRUE(Window->ReportedSuccess[0]);
  EXPECT_TRUE(zyntest::WaitUntil([&] { return Orders() == before + 1; }));

  // Makes the simulator answer ORDER with result -8 and this text; the same parameters that worked
  // a moment ago must now fail, and the text must reach the report.
  Kit.Sim().Scenario("fault entry=* trans=ORDER result=-8 text=\"(101) Invalid price step\"");
  Window->ExecuteNoUI(S("ORDER"), &order);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return Window->Reported.size() == 2; }));
  EXPECT_FALSE(Window->ReportedSuccess[1]);
  EXPECT_TRUE(Window->Reported[1].contains(S("Invalid price step"))) << Window->Reported[1].toStdString();
}

// A table is refreshed only while a window or an observer needs it: the
// order lands in an open ORDERS window with the emergent refresh (no handler
// of the caller's) or with the next regular one (a handler of its own).
TEST_F(MainWindowServices, AnOrderSentWithoutADialogShowsInAnOpenOrdersWindowWithTheNextRefresh) {
  // The resource module is a global, so its old value is kept and a guard puts it back even when
  // an ASSERT leaves the test early.
  const foundation::IResourceModule* previousResources = foundation::MainBplInstance;
  foundation::MainBplInstance = &foundation::FoundationResources();
  rtl::ScopeGuard restoreResources([previousResources] { foundation::MainBplInstance = previousResources; });
  LogOn();
  auto* action = new controls::TVyxBrowseAction(Window);  // owned by the window
  action->setObjectName(S("SvcOrders"));
  action->SetStore(S("HB"));
  action->SetTable(S("ORDERS"));
  ASSERT_TRUE(action->Execute());
  const QList<windows::TfrBaseBrowse*> windows = Window->findChildren<windows::TfrBaseBrowse*>();
  // Exactly one table window must exist, or first() below could pick a window other than the one
  // just opened.
  ASSERT_EQ(windows.size(), 1);
  table::TVyxView* view = windows.first()->GetGridView();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return Window->IvraManagerObject()->FindVyxTable(S("ORDERS")) != nullptr; }));
  // The condition can never hold, so this is a plain pause of 300 ms that keeps events running and
  // lets rows of the first load arrive before they are counted.
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
  const int before = view->Records()->Count();
  table::TVyxParams order;
  FillOrder(order);
  // No handler is given, so completion shows up in Reported; the new row must then reach the view
  // with no load requested by the test.
  Window->ExecuteNoUI(S("ORDER"), &order);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return Window->Reported.size() == 1; }));
  ASSERT_TRUE(Window->ReportedSuccess[0]);
  EXPECT_TRUE(zyntest::WaitUntil([&] { return view->Records()->Count() == before + 1; }, std::chrono::seconds(5)))
      << "before " << before << ", now " << view->Records()->Count();
  // With a handler of its own the job has no flags: the regular refresh brings it.
  struct Done {
    // The delegate keeps the address of done, which therefore has to live until the job has
    // finished. The flag is what the test waits for here, in place of Reported.
    void Finished(QObject*, connection::TZarelJob*) { finished = true; }
    bool finished = false;
  } done;
  Window->ExecuteNoUI(S("ORDER"), &order, rtl::MakeDelegate(&done, &Done::Finished));
  ASSERT_TRUE(zyntest::WaitUntil([&] { return done.finished; }));
  // The first order already added one row, so the second brings the count to before + 2. This wait
  // is longer, 8 seconds against 5, because the row comes with the regular refresh.
  EXPECT_TRUE(zyntest::WaitUntil([&] { return view->Records()->Count() == before + 2; }, std::chrono::seconds(8)))
      << "now " << view->Records()->Count();
}

TEST_F(MainWindowServices, TheSecuritiesAndBoardsWindowsOpenedThroughContextsShowTheirTables) {
  // The program's built-in documents, as its start-up sets them.
  const foundation::IResourceModule* previousResources = foundation::MainBplInstance;
  // Set before the windows are opened, and put back by the guard below, since other tests share
  // the global.
  foundation::MainBplInstance = &foundation::FoundationResources();
  rtl::ScopeGuard restoreResources([previousResources] { foundation::MainBplInstance = previousResources; });
  LogOn();
  for (const char* name : {"Secs", "Boards"}) {
    windows::TfrBaseBrowse* window = Kit.OpenTableWindow(name);
    ASSERT_NE(window, nullptr) << name;
    // The window opens before its data has come, so the test waits for a first row instead of
    // reading the count at once.
    EXPECT_TRUE(zyntest::WaitUntil([&] { return window->GetGridView()->Records()->Count() > 0; })) << name;
    // A window hosted in a frame is removed through that frame. The casts give both branches of
    // the conditional the common type QObject, whose virtual destructor does the rest.
    delete (window->Frame() ? static_cast<QObject*>(window->Frame()) : static_cast<QObject*>(window));
  }
}

TEST_F(MainWindowServices, MarketIdDefaultOnAGovernmentBondSheetIsGko) {
  ShowMarket(table::mktGko);
  rtl::Ref<ExecuteContext> context(new ExecuteContext(S("ORDER"), {}));
  // The doubled percent sign refers to the window's global parameter: on a GKO sheet MARKETID is
  // GKO, and that value replaces the placeholder in SYS_MARKETID.
  context->Params.Add(S("SYS_MARKETID"), V("%%MARKETID"));
  context->Params.Add(S("FIRMID"), V("%FIRMID"));
  // Works on the context's own parameters in place: placeholders are replaced by values, and one
  // without a value can be removed altogether.
  Window->MergeContext(context.get());
  EXPECT_EQ(Window->GlobalParams()->Get(S("MARKETID")).ToString(), S("GKO"));
  EXPECT_EQ(context->Params.Get(S("SYS_MARKETID")).ToString(), S("GKO"));
  // The firm filter is off and no desktop loads: the firm default goes.
  EXPECT_EQ(context->Params.Find(S("FIRMID")), nullptr);
}

// ---- Messages ----

struct MessageCase {
  // The third argument of the row handler: the cases use 1 for a message that arrives live and 2
  // for one that is replayed.
  int kind;
  bool received;
  bool urgent;
  bool seenBefore;  // the seen flag already set (a replayed row seen earlier)
  // What the window's filter answers: 0 leaves the decision to the other fields, 1 keeps the
  // message from being highlighted and 2 asks for it to be highlighted.
  int filter;
  bool replay;
  // The signal item keeps two lists: a counted row is in EverSignalled, a highlighted one in
  // CurrentActive. A row can be in the first without the second.
  bool counted;
  bool highlighted;
  bool pending;      // becomes the pending urgent message
  bool notUrgent;    // joins the waiting non-urgent messages
};

TEST_F(MainWindowServices, TheMessagesHandlerCountsHighlightsAndKeepsTheUrgentOne) {
  LogOn();
  connection::TIvraManager* facade = Window->IvraManagerObject();
  table::TVyxTable* messages = facade->FindVyxTable(S("BCMESSAGES"));
  // The table must exist and be empty after the logon, so that every row in it comes from this
  // test.
  ASSERT_NE(messages, nullptr);
  ASSERT_EQ(messages->Records()->Count(), 0);
  // The calculated columns the configuration gives the table.
  messages->Columns()->Add(S("SENTRECV"), table::dtAnsiString)->SetLength(1);
  messages->Columns()->Add(S("TOALL"), table::dtAnsiString)->SetLength(1);
  // Called once both columns exist, so that the row handler can work with them; the checks below
  // read SENTRECV and TOALL.
  Window->InitializeDataHandlers(facade, Window->MainStore());
  foundation::THBProfile* profile = foundation::HBSettings()->Profile();
  profile->ShowUrgentMessages = true;
  foundation::TSignalSettings& signalSettings = profile->SignalSettings();
  ASSERT_NE(signalSettings.SignalBCMsgs, nullptr);
  // The signal is switched on here, but the item the cases inspect is set up again by SetupSignals
  // in the loop.
  signalSettings.SignalBCMsgs->Enabled = true;
  auto* action = qobject_cast<controls::TVyxBrowseAction*>(Window->MainAction(S("BCMessages")));
  ASSERT_NE(action, nullptr);
  // Two examples: a live message with filter 1 is counted and waits, but is not highlighted. A
  // replayed urgent one without Replay is counted and nothing more while unseen, yet is
  // highlighted and becomes pending when its seen flag was set. A message the user sent has no
  // effect in any of the four results.
  const MessageCase cases[] = {
      // kind, received, urgent, seen, filter, replay -> counted, highlighted, pending, notUrgent
      {1, true, false, false, 0, false, true, true, false, true},
      {1, true, true, false, 0, false, true, true, true, false},
      {1, true, false, false, 1, false, true, false, false, true},
      {1, false, true, false, 0, false, false, false, false, false},
      // Replayed and not urgent: quiet without Replay, highlighted with it.
      {2, true, false, true, 0, false, true, false, false, true},
      {2, true, false, true, 0, true, true, true, false, true},
      // Replayed urgent: quiet while unseen and Replay is off.
      {2, true, true, false, 0, false, true, false, false, false},
      {2, true, true, true, 0, false, true, true, true, false},
      // The filter's "always" holds except for an unseen replayed row without Replay.
      {2, true, false, true, 2, false, true, true, false, true},
      {2, true, true, false, 2, false, true, false, false, false},
      {2, true, true, false, 2, true, true, true, true, false},
  };
  // Names the case in failure messages and makes its message number unique: 900001 for the first
  // case, 900011 for the last.
  int number = 0;
  for (const MessageCase& c : cases) {
    ++number;
    signalSettings.Replay = c.replay;
    Window->Filter = c.filter;
    // The settings of the case come first, then the signals are set up from them, and then the
    // events of earlier cases are cleared so that the lists speak for this row alone.
    Window->SetupSignals(false);
    Window->Signals()->ClearEvents();
    // The earlier case's messages are shown by now.
    Window->MessagesShown();
    table::TVyxTableColumnList* columns = messages->Columns();
    table::TVyxRecord* row = messages->NewRow(false);
    // The session's own user is SIMTRADER01, so a message from that name counts as sent and one
    // from SIMTRADER02 as received.
    row->SetDataN(S("FROMUSER"), c.received ? V("SIMTRADER02") : V("SIMTRADER01"));
    row->SetDataN(S("MSGTEXT"), V("text"));
    if (columns->Find(S("URGENCY"))) row->SetDataN(S("URGENCY"), c.urgent ? V("U") : V("N"));
    row->SetDataN(S("MSGNO"), rtl::Variant(900000 + number));
    // The first call, with kind 0 and before the row joins the table, fills the calculated
    // columns; the second call below does the signalling.
    Window->BCMessagesRowHandler(row, false, 0);
    messages->Records()->Add(row);
    // The flag goes on between the two calls, so the second finds the row as if it had been seen
    // earlier.
    if (c.seenBefore) row->SetRowFlags({table::rfHighlight});
    // Taken after the first call, so the difference checked below belongs to the second one.
    const int waiting = Window->NotUrgentBCMessages().size();
    Window->BCMessagesRowHandler(row, false, c.kind);
    windows::TSignalItem* item = Window->Signals()->FindItem(action);
    ASSERT_NE(item, nullptr) << number;
    const uint32_t id = row->RowID();
    EXPECT_EQ(table::AsString(row, S("SENTRECV")), c.received ? S("R") : S("S")) << number;
    EXPECT_EQ(item->EverSignalled.IndexOf(id) >= 0, c.counted) << number;
    EXPECT_EQ(item->CurrentActive.IndexOf(id) >= 0, c.highlighted) << number;
    EXPECT_EQ(Window->PendingUrgentMessage() == row, c.pending) << number;
    EXPECT_EQ(Window->NotUrgentBCMessages().size() - waiting, c.notUrgent ? 1 : 0) << number;
    // The row's own flag follows other rules than the signal lists: a received live message gets
    // it even when the filter keeps it from being highlighted, a replayed one has it if it was set
    // before, and a sent one does not get it.
    EXPECT_EQ(row->RowFlags().Contains(table::rfHighlight), c.received && (c.kind == 1 || c.seenBefore)) << number;
    EXPECT_EQ(table::AsString(row, S("TOALL")), S("Y")) << number;
    // An update changes nothing.
    Window->BCMessagesRowHandler(row, true, c.kind);
    // With the second argument true the call is an update, which must not put the message on the
    // waiting list again.
    EXPECT_EQ(Window->NotUrgentBCMessages().size() - waiting, c.notUrgent ? 1 : 0) << number;
  }
  // Addressed to a user or a firm: not to all.
  for (const char* column : {"TOUSER", "TOFIRM"}) {
    table::TVyxRecord* row = messages->NewRow(false);
    // number continues from 11, giving 800011 and 800012, which cannot collide with the 900000
    // range used above.
    row->SetDataN(S("MSGNO"), rtl::Variant(800000 + number++));
    row->SetDataN(S("FROMUSER"), V("SIMTRADER01"));
    row->SetDataN(S(column), V("MC0002000000"));
    // The call with kind 0 is enough here, since it fills SENTRECV and TOALL; an address in either
    // column turns TOALL to N.
    Window->BCMessagesRowHandler(row, false, 0);
    messages->Records()->Add(row);
    EXPECT_EQ(table::AsString(row, S("TOALL")), S("N")) << column;
    EXPECT_EQ(table::AsString(row, S("SENTRECV")), S("S")) << column;
  }
}

// ---- Firm-type tests ----

TEST_F(MainWindowServices, FirmTypeTestsFollowTheExcludedTypesMask) {
  // No session is needed: the FIRMS table is made by hand in the main store, where the window
  // looks up a firm's type.
  table::TVyxTable* firms = Window->MainStore()->Tables()->Add(S("FIRMS"));
  firms->Columns()->Add(S("FIRMID"), table::dtAnsiString)->SetLength(12);
  firms->Columns()->Add(S("TYPE"), table::dtInteger);
  firms->SetPrimaryKey(S("FIRMID"));
  // The exchange's type 0x2000 lies within the mask 0x6000, while the member's type 0x0001 has no
  // bit in common with it.
  table::TVyxRecord* exchange = firms->Insert({V("MC0009000000"), rtl::Variant(0x2000)});
  table::TVyxRecord* member = firms->Insert({V("MC0001000000"), rtl::Variant(0x0001)});

  svctest::BrowserDouble firmsWindow("Firms");
  svctest::BrowserDouble ordersWindow("Orders");
  table::TVyxParam* filter = Window->Firm();
  ASSERT_NE(filter, nullptr);
  struct Case {
    uint32_t mask;
    table::TVyxRecord* current;
    bool filterOn;
    bool row;
    bool selected;
  } cases[] = {
      {0x6000, exchange, true, true, true},  {0x6000, member, true, false, false},
      {0x6000, exchange, false, true, false}, {0, exchange, true, false, false},
  };
  // A row matches when its type shares a bit with the mask: 0x2000 and 0x6000 do, 0x0001 and
  // 0x6000 do not, and a mask of 0 matches nothing. In the third case the filter is off, so the
  // row still matches but the selection does not.
  for (const Case& c : cases) {
    connection::DefaultCpFirmTypeNotMask = c.mask;
    firmsWindow.Current = c.current;
    // The filter carries just the firm's id, so for the orders window the type has to be found
    // through the FIRMS row of that id.
    filter->SetValue(table::AsString(c.current, S("FIRMID")));
    filter->SetEnabled(c.filterOn);
    EXPECT_EQ(Window->IsCounterpartyFirmRow(&firmsWindow), c.row) << std::hex << c.mask;
    // For the firms window itself the answer stays false, even when its current row and the filter
    // both name a matching firm.
    EXPECT_FALSE(Window->IsCounterpartyFirmSelected(&firmsWindow));
    EXPECT_EQ(Window->IsCounterpartyFirmSelected(&ordersWindow), c.selected) << std::hex << c.mask;
  }
  // A further selected row makes the firms window's row no single choice.
  connection::DefaultCpFirmTypeNotMask = 0x6000;
  firmsWindow.Current = exchange;
  // The current row is still the exchange, which matched with this mask above, so the false result
  // comes from the extra selected row alone.
  firmsWindow.Selection.Append(member);
  EXPECT_FALSE(Window->IsCounterpartyFirmRow(&firmsWindow));
}

TEST_F(MainWindowServices, WithoutADialogClassNoBoardSuitsAndTheAnswerIsCancel) {
  // The message box is answered with OK, yet the call must return mrCancel: the result reports
  // that no transaction was made, not which button was pressed.
  txtest::ModalScript script{forms::mrOk};
  table::TVyxParams params;
  EXPECT_EQ(Window->ExecuteTransactionDialog(nullptr, &params, transactions::dmEnter), forms::mrCancel);
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, S("There are no boards suitable for this operation"));
}

TEST_F(MainWindowServices, ActionsArePresentWhenTheSessionHasTheirTableColumnsOrTransaction) {
  LogOn();
  transactions::RegisterHBDialog<PlainEngineDialog>(S("TdlgSvcOrder"));
  // Owns the actions until the test ends, as the cases keep raw pointers. Growth of the vector
  // moves the smart pointers but leaves the actions where they are.
  std::vector<std::unique_ptr<QAction>> owned;
  int number = 0;
  const auto browse = [&](const char* Table) {
    auto action = std::make_unique<controls::TVyxBrowseAction>();
    // The running number gives each action its own name, even where two cases use the same table,
    // so that a failure can be traced to its case.
    action->setObjectName(S("SvcBrowse") + QString::number(++number));
    action->SetStore(S("HB"));
    action->SetTable(S(Table));
    action->SetMarket(table::mktEquities);
    owned.push_back(std::move(action));
    // The vector stores plain QAction pointers, so the pointer is cast back to the type just
    // created.
    return static_cast<controls::TVyxBrowseAction*>(owned.back().get());
  };
  const auto execute = [&](const char* Transaction, table::TVyxExecuteOptions Options) {
    auto action = std::make_unique<controls::TVyxExecuteAction>();
    action->setObjectName(S("SvcExecute") + QString::number(++number));
    action->SetTransaction(S(Transaction));
    action->SetOptions(Options);
    action->SetMarket(table::mktEquities);
    owned.push_back(std::move(action));
    return static_cast<controls::TVyxExecuteAction*>(owned.back().get());
  };
  // An action that is not present is recognised by its access market being mktNone.
  const auto present = [](controls::TVyxContextAction* Action) { return Action->AccessMarket() != table::mktNone; };
  struct Case {
    controls::TVyxContextAction* action;
    bool enable;
    bool expect;
  } cases[] = {
      {browse("SECURITIES"), true, true},      {browse("NOSUCHTABLE"), true, false},
      {browse("SECURITIES"), false, false},    {execute("ORDER", {}), true, true},
      {execute("NOSUCHTRANS", {}), true, false}, {execute("", {}), true, true},
      // A dialog class that names no transaction of its own is present.
      {execute("TdlgSvcOrder", {table::eoDialog}), true, true},
      {execute("TdlgSvcNowhere", {table::eoDialog}), true, true},
  };
  // SECURITIES is present when enabled and absent when enable is false, so the flag overrides the
  // table. An empty transaction has nothing to be missing and passes, and an unregistered dialog
  // class passes as well, while an unknown transaction does not.
  for (const Case& c : cases) {
    Window->CheckActionPresence(c.action, c.enable);
    EXPECT_EQ(present(c.action), c.expect) << c.action->objectName().toStdString();
  }
  // One action goes through all three calls, so each must set the presence anew: a single unknown
  // column takes it away, the two known columns bring it back, and an empty list demands nothing.
  controls::TVyxBrowseAction* secs = browse("SECURITIES");
  Window->CheckActionPresence(secs, QStringList{S("SECCODE"), S("NOSUCHCOLUMN")});
  EXPECT_FALSE(present(secs));
  Window->CheckActionPresence(secs, QStringList{S("SECCODE"), S("SECBOARD")});
  EXPECT_TRUE(present(secs));
  Window->CheckActionPresence(secs, QStringList{});
  EXPECT_TRUE(present(secs));
}

TEST_F(MainWindowServices, ASignalReplaysTheRowsAlreadyThereOnlyWhenAskedTo) {
  LogOn();
  connection::TIvraManager* facade = Window->IvraManagerObject();
  table::TVyxTable* messages = facade->FindVyxTable(S("BCMESSAGES"));
  ASSERT_NE(messages, nullptr);
  // Three rows from two senders, placed before any signal is bound, so that a replay filtered by
  // SIMTRADER02 has two rows to find and one to leave out.
  for (const char* from : {"SIMTRADER02", "SIMTRADER03", "SIMTRADER02"}) {
    table::TVyxRecord* row = messages->NewRow(false);
    // The row count serves as the running part of the number, which works because each row is
    // added before the next is made.
    row->SetDataN(S("MSGNO"), rtl::Variant(700000 + messages->Records()->Count()));
    row->SetDataN(S("FROMUSER"), V(from));
    messages->Records()->Add(row);
  }
  auto* action = qobject_cast<controls::TVyxBrowseAction*>(Window->MainAction(S("BCMessages")));
  ASSERT_NE(action, nullptr);
  foundation::TSignalItemSettings settings(S("SvcSignal"), S("Signal"), S("Hint"));
  std::vector<std::pair<table::TVyxRecord*, int>> replayed;
  // Keeps inserts together with their moment and ignores other reasons, so the list shows which
  // rows were replayed and how they were labelled.
  const marketdata::TUpdateEvent onUpdate = [&replayed](marketdata::TZarelMessage*, table::TVyxRecord* Row,
                                                        marketdata::TUpdateReason Reason,
                                                        marketdata::TUpdateMoment Moment, uint32_t) {
    if (Reason == marketdata::urInsert) replayed.emplace_back(Row, int(Moment));
  };
  // Turns the signal on or off and binds it again in one step. Params filters the rows, and
  // AllowResignal decides whether rows already in the table are reported.
  const auto setup = [&](bool Enabled, table::TVyxParams* Params, bool AllowResignal) {
    settings.Enabled = Enabled;
    Window->SetupSignal(action, &settings, Params, onUpdate, AllowResignal, 10, foundation::spNone);
  };
  // Setting up a disabled signal leaves no item, which also makes it the way to unbind between the
  // steps below.
  setup(false, nullptr, true);
  EXPECT_EQ(Window->Signals()->FindItem(action), nullptr);
  // Binding without AllowResignal creates the item but stays silent about the three rows already
  // there.
  setup(true, nullptr, false);
  EXPECT_NE(Window->Signals()->FindItem(action), nullptr);
  EXPECT_TRUE(replayed.empty());
  // Bound again after it went: the rows already there count, as the parameters filter them.
  setup(false, nullptr, true);
  // Declared outside the setup call because the parameters are passed by address.
  table::TVyxParams fromOne;
  fromOne.Put(S("FROMUSER"), V("SIMTRADER02"));
  setup(true, &fromOne, true);
  ASSERT_EQ(replayed.size(), 2u);
  for (const auto& [row, kind] : replayed) {
    EXPECT_EQ(table::AsString(row, S("FROMUSER")), S("SIMTRADER02"));
    // The moment umCache marks these rows as coming from what was already loaded and not as fresh
    // arrivals.
    EXPECT_EQ(kind, int(marketdata::umCache));
  }
  // Already bound: nothing is replayed twice.
  setup(true, nullptr, true);
  EXPECT_EQ(replayed.size(), 2u);
}

TEST_F(MainWindowServices, BrokerReferencesCarryClientCodesOnlyWithTheSlashOption) {
  LogOn();
  foundation::THBProfile* profile = foundation::HBSettings()->Profile();
  for (bool slash : {true, false}) {
    profile->SlashInBrokerRef = slash;
    table::TVyxParams params;
    // With the option on, CLIENT01/REF-7 is split into client code CLIENT01 and reference REF-7,
    // and //THEIRS comes down to THEIRS. With it off both texts stay whole, CLIENTCODE reads as
    // empty and CPCLIENTCODE is not there.
    params.Put(S("BROKERREF"), V("CLIENT01/REF-7"));
    params.Put(S("CPBROKERREF"), V("//THEIRS"));
    Window->SetupClientCodeParams(&params);
    EXPECT_EQ(rtl::VarToStr(params.Get(S("BROKERREF"))), slash ? S("REF-7") : S("CLIENT01/REF-7")) << slash;
    EXPECT_EQ(rtl::VarToStr(params.Get(S("CLIENTCODE"))), slash ? S("CLIENT01") : S("")) << slash;
    EXPECT_EQ(rtl::VarToStr(params.Get(S("CPBROKERREF"))), slash ? S("THEIRS") : S("//THEIRS")) << slash;
    EXPECT_EQ(params.Find(S("CPCLIENTCODE")) != nullptr, slash) << slash;
  }
  // Shown joined again, in the size of the transaction's field.
  profile->SlashInBrokerRef = true;
  table::TVyxParams shown;
  shown.Put(S("BROKERREF"), V("REF-7"));
  shown.Put(S("CLIENTCODE"), V("CLIENT01"));
  QString text;
  // The reverse of the split: the 14 characters of CLIENT01/REF-7 are padded to the field's 20.
  // The client code gets no text of its own, since it is already part of this one.
  ASSERT_TRUE(Window->FormatParamValue(S("ORDER"), &shown, S("BROKERREF"), text));
  EXPECT_EQ(text, S("CLIENT01/REF-7      "));
  EXPECT_FALSE(Window->FormatParamValue(S("ORDER"), &shown, S("CLIENTCODE"), text));
  // With both parts empty the method still answers, with 20 blanks and no lone slash.
  shown.Put(S("BROKERREF"), V(""));
  shown.Put(S("CLIENTCODE"), V(""));
  ASSERT_TRUE(Window->FormatParamValue(S("ORDER"), &shown, S("BROKERREF"), text));
  EXPECT_EQ(text, QString(20, u' '));
  // Without the option no special text is made, and false tells the caller so.
  profile->SlashInBrokerRef = false;
  EXPECT_FALSE(Window->FormatParamValue(S("ORDER"), &shown, S("BROKERREF"), text));
}

TEST_F(MainWindowServices, ALanguageChangeAsksForARestartOnce) {
  foundation::TZarelGlobals* globals = Kit.Settings().GetGlobals();
  // The setting equals the language in use, so the first prompt has nothing to ask. The empty
  // script would record a dialog if one appeared.
  globals->SetLanguage(foundation::Translator().Language());
  {
    txtest::ModalScript none;
    EXPECT_FALSE(Window->PromptLanguageRestart());
    EXPECT_TRUE(none.Shown.empty());
  }
  // Any code other than the current language will do here. The prompt must appear once, with Close
  // as its one button, and return true.
  globals->SetLanguage(S("zz"));
  txtest::ModalScript script{forms::mrClose};
  EXPECT_TRUE(Window->PromptLanguageRestart());
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Caption, S("Restart \"") + Kit.Settings().ApplicationTitle() + S("\""));
  EXPECT_EQ(script.Shown[0].Buttons, QList<int>({forms::mrClose}));
}

TEST_F(MainWindowServices, EntryColoursAreTheSchemesBuyAndSellItems) {
  foundation::TZarelColors* buy = Window->GetEntryColors(u'B');
  foundation::TZarelColors* sell = Window->GetEntryColors(u'S');
  ASSERT_NE(buy, nullptr);
  ASSERT_NE(sell, nullptr);
  EXPECT_NE(buy, sell);
  EXPECT_EQ(Window->GetEntryColors(u'X'), nullptr);
  // The second argument is the fallback. It is 0 for B and S, so a scheme item that was not found
  // could not pass for a colour; a blank has no item and returns the fallback unchanged.
  EXPECT_EQ(Window->GetEntryColor(u'B', 0), 0xFFD3F1D3u);
  EXPECT_EQ(Window->GetEntryColor(u'S', 0), 0xFFF9CCCCu);
  EXPECT_EQ(Window->GetEntryColor(u' ', 0x12345678), 0x12345678u);
  EXPECT_NE(Window->RenderImages(), nullptr);
}

// A module that answers the commands "AcceptPacket" (run) and "SavePacket" (enabled).
class PacketModule : public QObject, public foundation::IBroadcastListener {
public:
  // The module lives on the test's stack, so counting does nothing and a listener list that
  // releases it cannot destroy it.
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}
  QString ListenerName() override { return S("PacketModule"); }
  void HandleBroadcast(foundation::TBroadcast* Broadcast) override {
    // Each run is logged, handled or not, with the kind of argument it brought: params first, then
    // row, then none. Setting Handled is what makes the host report success.
    if (auto* run = dynamic_cast<foundation::TExecuteActionBroadcast*>(Broadcast)) {
      Runs << run->Command() + u':' + (run->Params() ? S("params") : run->Row() ? S("row") : S("none"));
      if (run->Command() == QLatin1String("AcceptPacket")) run->Handled = true;
    } else if (auto* enabled = dynamic_cast<foundation::TActionEnabledBroadcast*>(Broadcast)) {
      if (enabled->Command() == QLatin1String("SavePacket")) enabled->Handled = true;
    }
  }
  QStringList Runs;
};

TEST_F(MainWindowServices, HostCommandsAreAnsweredByTheModuleThatOwnsThem) {
  PacketModule module;
  Window->BrdMgr()->RegisterListener(&module);
  table::TVyxParams params;
  EXPECT_TRUE(Window->ExecuteHostAction(S("AcceptPacket"), &params));
  // The cast selects the overload that takes a record, which a bare nullptr could not do clearly.
  // The module sees and logs this command but does not handle it, so the result is false.
  EXPECT_FALSE(Window->ExecuteHostAction(S("SavePacket"), static_cast<table::TVyxRecord*>(nullptr)));
  EXPECT_TRUE(Window->HostActionEnabled(S("SavePacket")));
  EXPECT_FALSE(Window->HostActionEnabled(S("AcceptPacket")));
  EXPECT_EQ(module.Runs, QStringList({S("AcceptPacket:params"), S("SavePacket:none")}));
  // Withdrawn while module still exists, as nothing else keeps it alive. The same command then
  // finds no one to handle it and returns false.
  Window->BrdMgr()->WithdrawListener(&module);
  EXPECT_FALSE(Window->ExecuteHostAction(S("AcceptPacket"), &params));
}

// The task dialog sets its text typographically (it may put a blank after a
// full stop); the words are what count here.
QString Unspaced(QString Text) { return Text.remove(u' '); }

TEST_F(MainWindowServices, TheActionsListCommandWritesBesideTheProgramAndSaysHowItWent) {
  const QString previous = foundation::ProgramFolder();
  // The program folder is shared by the whole process, so the guard restores it even if an ASSERT
  // leaves the test early.
  rtl::ScopeGuard restore([&previous] { foundation::SetProgramFolder(previous); });
  QTemporaryDir folder;
  foundation::SetProgramFolder(folder.path());
  {
    txtest::ModalScript script{forms::mrOk};
    Window->MakeActionsListExecute();
    ASSERT_EQ(script.Shown.size(), 1u);
    // Both sides lose their blanks before the comparison, so the dialog's typographic spacing
    // cannot make the check fail.
    EXPECT_EQ(Unspaced(script.Shown[0].Text), Unspaced(S("Список успешно сохранён.")));
  }
  rtl::XmlDocument written;
  written.LoadFromFile(folder.path() + S("/Actions.xml"));
  // The main window's own context actions are listed, by their codes.
  EXPECT_FALSE(written.DocumentElement().FindChild(S("Action"), S("Code"), S("Secs")).IsNull());
  // This subfolder was never created, so the file cannot be written there and the command has to
  // report the failure.
  foundation::SetProgramFolder(folder.path() + S("/missing"));
  txtest::ModalScript script{forms::mrOk};
  Window->MakeActionsListExecute();
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(Unspaced(script.Shown[0].Text), Unspaced(S("Не удалось сохранить файл Actions.xml.")));
}

TEST_F(MainWindowServices, TheCaptionIsTheApplicationsTitleAndTheWindowAnswersToItsName) {
  const QString previous = QApplication::applicationDisplayName();
  // Setting the caption also changes the application's display name, which would otherwise carry
  // over into later tests.
  rtl::ScopeGuard restore([&previous] { QApplication::setApplicationDisplayName(previous); });
  Window->SetMainCaption(S("Терминал - SIMTRADER01"));
  EXPECT_EQ(Window->windowTitle(), S("Терминал - SIMTRADER01"));
  EXPECT_EQ(QApplication::applicationDisplayName(), S("Терминал - SIMTRADER01"));
  EXPECT_EQ(Window->FindMainFormByName(S("fmBaseMain")), Window);
  EXPECT_EQ(Window->FindMainFormByName(S("fmOther")), nullptr);
}

TEST_F(MainWindowServices, SecurityMarksGoFromTheProfileNodeBackToANode) {
  rtl::XmlDocument profile(S("profile"));
  rtl::XmlNode securities = profile.DocumentElement().AppendElement(S("Securities"));
  // SMST;SIMA with B meets both conditions. SMST;SIMB fails because Z lies beyond I, and NOCODE
  // fails because it has no board, although its mark A is valid.
  for (const auto& [code, mark] : {std::pair{"SMST;SIMA", "B"}, std::pair{"SMST;SIMB", "Z"}, std::pair{"NOCODE", "A"}}) {
    rtl::XmlNode element = securities.AppendElement(S("Security"));
    element.SetAttribute(S("Code"), S(code));
    element.SetAttribute(S("Mark"), S(mark));
  }
  Window->LoadSecurityMarks(profile.DocumentElement());
  // Saving into a second, empty document means the result can come only from what the window kept,
  // not from the nodes that were loaded.
  rtl::XmlDocument saved(S("profile"));
  Window->SaveSecurityMarks(saved.DocumentElement());
  QStringList marks;
  for (const rtl::XmlNode& element : saved.DocumentElement().FirstChild(S("Securities")).Elements(S("Security")))
    marks << element.Attribute(S("Code")) + u'=' + element.Attribute(S("Mark"));
  // Only a code with its board and a mark "A" to "I" is kept.
  EXPECT_EQ(marks, QStringList({S("SMST;SIMA=B")}));
}

TEST_F(MainWindowServices, ASecurityIsHiddenFromAndShownAgainInItsBoardsList) {
  LogOn();
  marketdata::TValueSet* secs = Window->ValueSets()->GetSet(marketdata::vstSecs);
  ASSERT_NE(secs, nullptr);
  table::TVyxTable* table = Window->MainStore()->Tables()->Add(S("SVC_SECS"));
  table->Columns()->Add(S("SECBOARD"), table::dtAnsiString)->SetLength(4);
  table->Columns()->Add(S("SECCODE"), table::dtAnsiString)->SetLength(12);
  // The key joins board and code, since the same code may be listed on several boards.
  table->SetPrimaryKey(S("SECBOARD,SECCODE"));
  table::TVyxRecord* sima = table->Insert({V("SMST"), V("SIMA")});
  table->Insert({V("SMST"), V("SIMB")});
  // Both boards start with no list of values. Excluding SIMA must give SMST a list that lacks SIMA
  // but still has SIMB.
  secs->SetList(S("SMST"), nullptr);
  secs->SetList(S("OTHR"), nullptr);
  Window->ExcludeSecurity(sima);
  marketdata::TValueList* list = secs->GetList(S("SMST"));
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->Contains(S("SIMA")));
  EXPECT_TRUE(list->Contains(S("SIMB")));
  // The list pointer fetched earlier is read again after this call, so the security has to return
  // to that same list.
  Window->IncludeSecurity(sima);
  EXPECT_TRUE(list->Contains(S("SIMA")));
  // Shown on a board without a list: nothing of that board is hidden.
  table::TVyxRecord* other = table->Insert({V("OTHR"), V("SIMC")});
  Window->IncludeSecurity(other);
  ASSERT_NE(secs->GetList(S("OTHR")), nullptr);
  // A code that no row contains is accepted too: without exclusions the board's list does not
  // restrict anything.
  EXPECT_TRUE(secs->GetList(S("OTHR"))->Contains(S("ANYTHING")));
}

TEST_F(MainWindowServices, TradeAccountsWithoutClearingColumnsKeepWhatTheSystemSends) {
  LogOn();
  connection::TIvraManager* facade = Window->IvraManagerObject();
  table::TVyxTable* accounts = facade->FindVyxTable(S("TRDACC"));
  ASSERT_NE(accounts, nullptr);
  // This row is not added to the table, so the test frees it itself once the checks are done.
  table::TVyxRecord* row = accounts->NewRow(false);
  row->SetDataN(S("TRDACCID"), V("SIMTA0009009"));
  row->SetDataN(S("FIRMID"), V("MC0001000000"));
  row->SetDataN(S("BANKACCID"), V("SIMBANK102"));
  row->SetDataN(S("FIRSTLEVEL"), V("N"));
  // The table has none of the clearing columns at this point, so the handler has nothing to derive
  // from and must leave the N that was set.
  Window->TrdAccRowHandler(row, false, 0);
  EXPECT_EQ(table::AsString(row, S("FIRSTLEVEL")), S("N"));
  table::TVyxItem::Free(row);

  // With the clearing firm and account the window derives both columns.
  ASSERT_EQ(accounts->Records()->Count(), 0);
  // The three columns are added while the table is empty, so no row exists without them.
  for (const char* column : {"CLEARINGFIRMID", "CLEARINGTRDACCID", "CLEARINGBANKACCID"})
    accounts->Columns()->Add(S(column), table::dtAnsiString)->SetLength(12);
  // The handlers are set up again because the columns appeared after the logon; the derivation
  // below relies on them.
  Window->InitializeDataHandlers(facade, Window->MainStore());
  const struct {
    const char* trdAcc;
    const char* clearFirm;
    const char* clearTrdAcc;
    const char* firstLevel;
    const char* clearBankAcc;
  } cases[] = {{"SIMTA0001001", "MC0001000000", "SIMTA0001001", "Y", "SIMBANK102"},
               {"SIMTA0001002", "MC0002000000", "SIMTA0002001", "N", ""}};
  // In the first case the account clears through itself at its own firm, so FIRSTLEVEL becomes Y
  // and the bank account SIMBANK102 is taken over. In the second, firm and account both differ,
  // giving N and an empty clearing bank account.
  for (const auto& c : cases) {
    table::TVyxRecord* account = accounts->NewRow(false);
    account->SetDataN(S("TRDACCID"), V(c.trdAcc));
    account->SetDataN(S("FIRMID"), V("MC0001000000"));
    account->SetDataN(S("BANKACCID"), V("SIMBANK102"));
    account->SetDataN(S("CLEARINGFIRMID"), V(c.clearFirm));
    account->SetDataN(S("CLEARINGTRDACCID"), V(c.clearTrdAcc));
    Window->TrdAccRowHandler(account, false, 0);
    EXPECT_EQ(table::AsString(account, S("FIRSTLEVEL")), S(c.firstLevel)) << c.trdAcc;
    EXPECT_EQ(table::AsString(account, S("CLEARINGBANKACCID")), S(c.clearBankAcc)) << c.trdAcc;
    // An update is not derived again.
    account->SetDataN(S("FIRSTLEVEL"), V("?"));
    Window->TrdAccRowHandler(account, true, 0);
    EXPECT_EQ(table::AsString(account, S("FIRSTLEVEL")), S("?")) << c.trdAcc;
    table::TVyxItem::Free(account);
  }
}

TEST_F(MainWindowServices, TheSendMessageDialogOpensWithTheGivenParameters) {
  // The dialog class must be registered before SendBCMessage can open it.
  transactions::RegisterSendMessageDialog();
  LogOn();
  table::TVyxParams params;
  params.Put(S("TOUSER"), V("SIMTRADER02"));
  // Shown modally or beside the tables, as the profile says: the script
  // looks at it in either case.
  foundation::HBSettings()->Profile()->ModalDialogs = true;
  QStringList shown;
  txtest::ModalScript script{forms::mrCancel};
  // Notes the dialog's mode and whether it was given an ordinal number, before the scripted Cancel
  // closes it. Dialogs of another class leave no entry.
  script.Inspect = [&shown](QDialog* Dialog) {
    if (auto* dialog = qobject_cast<transactions::TdlgSendMessage*>(Dialog))
      shown << QString::number(dialog->Mode()) + u':' + (dialog->OrdinalNumberAssigned() ? S("shown") : S("empty"));
  };
  Window->SendBCMessage(&params);
  // A single entry shows that the dialog came up once, in mode 0 and with its number assigned.
  EXPECT_EQ(shown, QStringList({S("0:shown")}));
  // The closed dialog goes while the session's store it lists from still lives.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace services_live_test
}  // namespace shell
