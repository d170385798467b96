// The main window's services on the window itself, most of them against the
// simulated trading system: execute contexts (the dialog class chosen, an
// unsupported class, the confirmation with its parameters filled in, a
// refusal sending nothing), transactions sent without a dialog, tables opened
// through contexts, the messages handler, the defaults of a context on a
// government-bond sheet and the firm-type tests.
#include <QTextEdit>
#include <gtest/gtest.h>

#include "connection/session/firm_type_mask.h"
#include "foundation/settings/user_documents.h"
#include "rtl/scope_guard.h"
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
#include "windows/signals.h"

namespace shell {
namespace services_live_test {

QString S(const char* Text) { return QString::fromUtf8(Text); }
rtl::Variant V(const char* Text) { return rtl::Variant(S(Text)); }

// The window with the fields the tests set and the jobs its error report got.
class ServicesWindow : public TfmBaseMain {
public:
  using TfmBaseMain::TfmBaseMain;
  void ReportJobError(connection::TZarelJob* Job) override {
    Reported << (Job ? Job->ErrorMsg() : QString());
    ReportedSuccess << (Job && Job->Success());
  }
  int FilterBCMessage(const QString&, const QString&) override { return Filter; }
  table::TVyxParam* Firm() const { return fFirmFilter; }
  windows::TSignalManager* Signals() const { return fSignalManager.get(); }
  // What showing the messages empties.
  void MessagesShown() {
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
  table::TVyxParams* GetParams() override { return &Params; }
  QString GetCode() override { return fTransaction; }
  int32_t GetHelpContext() override { return 0; }
  table::TVyxStore* GetStore() override { return nullptr; }
  QString GetTransaction() override { return fTransaction; }
  QString GetConfirmation() override { return fConfirmation; }
  table::TVyxExecuteOptions GetOptions() override { return fOptions; }
  table::TExecuteDoneEvent GetOnExecuted() override { return OnExecuted; }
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

class MainWindowServices : public ::testing::Test {
protected:
  void SetUp() override {
    Kit.Markets = {table::mktEquities, table::mktGko};
    Kit.MakeWindow = [](TMainWindowNeighbours Neighbours) -> std::unique_ptr<TfmBaseMain> {
      return forms::CreateForm<ServicesWindow>(std::move(Neighbours));
    };
    Kit.Start();
    Window = static_cast<ServicesWindow*>(Kit.Window.get());
  }
  void TearDown() override {
    for (const char* name : {"TdlgSvcOrder", "TdlgSvcOrderGKO", "TdlgSvcForeign"})
      transactions::UnregisterTransactionDialogClass(S(name));
    connection::DefaultCpFirmTypeNotMask = fMask;
  }

  void LogOn() {
    ASSERT_TRUE(Kit.Logon()) << Kit.Reports.join(u'\n').toStdString();
    foundation::THBProfile* profile = foundation::HBSettings()->Profile();
    profile->ConfirmTransactions = true;
    profile->AsyncTransactions = true;
  }

  // The sheet of Market active, as when the user switches to that market's board.
  void ShowMarket(table::TVyxMarketType Market) {
    Window->MDIManager()->OnGetBoardVisible = [](table::TVyxMarketType, bool& Visible) { Visible = true; };
    Window->SwitchToMarket(Market);
  }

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
  uint32_t fMask = connection::DefaultCpFirmTypeNotMask;
};

TEST_F(MainWindowServices, ADialogContextTakesTheClassOfTheCurrentMarketFirst) {
  transactions::RegisterHBDialog<PlainEngineDialog>(S("TdlgSvcOrder"));
  transactions::RegisterHBDialog<PlainEngineDialog>(S("TdlgSvcOrderGKO"));
  ShowMarket(table::mktGko);
  ASSERT_EQ(Window->CurrentMarket(), table::mktGko);
  QStringList shown;
  txtest::ModalScript script{forms::mrCancel, forms::mrCancel};
  script.Inspect = [&shown](QDialog* Dialog) {
    if (auto* dialog = qobject_cast<transactions::TdlgBaseTransaction*>(Dialog))
      shown << dialog->DialogClass().ClassName() + u':' + dialog->ConfirmMessage();
  };
  rtl::Ref<ExecuteContext> context(new ExecuteContext(S("TdlgSvcOrder"), {table::eoDialog}, S("enter the order")));
  Window->ExecuteTransactionContext(context.get());
  // Without a class of its own the market takes the plain one.
  transactions::UnregisterTransactionDialogClass(S("TdlgSvcOrderGKO"));
  Window->ExecuteTransactionContext(context.get());
  EXPECT_EQ(shown, QStringList({S("TdlgSvcOrderGKO:enter the order"), S("TdlgSvcOrder:enter the order")}));
}

TEST_F(MainWindowServices, ADialogContextOfAnUnknownOrUnsupportedClassFails) {
  transactions::RegisterTransactionDialogClass(std::make_unique<ForeignDialogClass>(
      S("TdlgSvcForeign"), [](const transactions::TTransactionDialogArgs& Args) {
        return std::make_unique<PlainEngineDialog>(Args);
      }));
  rtl::Ref<ExecuteContext> foreign(new ExecuteContext(S("TdlgSvcForeign"), {table::eoDialog}));
  try {
    Window->ExecuteTransactionContext(foreign.get());
    ADD_FAILURE() << "an unsupported class must fail";
  } catch (const rtl::Exception& E) {
    EXPECT_EQ(E.Message(), S("Transaction dialog class is not supported (TdlgSvcForeign)"));
  }
  rtl::Ref<ExecuteContext> unknown(new ExecuteContext(S("TdlgSvcNowhere"), {table::eoDialog}));
  EXPECT_THROW(Window->ExecuteTransactionContext(unknown.get()), rtl::Exception);
}

TEST_F(MainWindowServices, TheConfirmationNamesTheParametersAndARefusalSendsNothing) {
  LogOn();
  const int before = Orders();
  ASSERT_GE(before, 0);
  rtl::Ref<ExecuteContext> context(new ExecuteContext(
      S("ORDER"), {table::eoForceConfirm, table::eoDoubleConfirm}, S("buy <QUANTITY> <seccode> (<SECCODE>)")));
  FillOrder(context->Params, "3");
  QStringList subjects;
  const auto inspect = [&subjects](QDialog* Dialog) {
    if (auto* confirmation = qobject_cast<transactions::TdlgTransConfirmation*>(Dialog))
      subjects << confirmation->reSubject()->toPlainText();
  };
  {
    txtest::ModalScript refuse{forms::mrNo};
    refuse.Inspect = inspect;
    Window->ExecuteTransactionContext(context.get());
    EXPECT_EQ(refuse.Unexpected, 0);
  }
  ASSERT_EQ(subjects.size(), 1);
  EXPECT_TRUE(subjects[0].contains(S("buy 3 SIMA (SIMA)"))) << subjects[0].toStdString();
  EXPECT_EQ(Orders(), before);
  {
    // Asked twice: both must agree.
    txtest::ModalScript agree{forms::mrYes, forms::mrYes};
    agree.Inspect = inspect;
    Window->ExecuteTransactionContext(context.get());
    EXPECT_EQ(agree.Unexpected, 0);
  }
  EXPECT_EQ(subjects.size(), 3);
  EXPECT_TRUE(zyntest::WaitUntil([&] { return Orders() == before + 1; }));
}

TEST_F(MainWindowServices, AnOrderSentWithoutADialogLandsAndAFailureReachesTheErrorReport) {
  LogOn();
  const int before = Orders();
  ASSERT_GE(before, 0);
  table::TVyxParams order;
  FillOrder(order);
  Window->ExecuteNoUI(S("ORDER"), &order);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return Window->Reported.size() == 1; }));
  EXPECT_TRUE(Window->ReportedSuccess[0]);
  EXPECT_TRUE(zyntest::WaitUntil([&] { return Orders() == before + 1; }));

  Kit.Sim().Scenario("fault entry=* trans=ORDER result=-8 text=\"(101) Invalid price step\"");
  Window->ExecuteNoUI(S("ORDER"), &order);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return Window->Reported.size() == 2; }));
  EXPECT_FALSE(Window->ReportedSuccess[1]);
  EXPECT_TRUE(Window->Reported[1].contains(S("Invalid price step"))) << Window->Reported[1].toStdString();
}

TEST_F(MainWindowServices, TheSecuritiesAndBoardsWindowsOpenedThroughContextsShowTheirTables) {
  // The program's built-in documents, as its start-up sets them.
  const foundation::IResourceModule* previousResources = foundation::MainBplInstance;
  foundation::MainBplInstance = &foundation::FoundationResources();
  rtl::ScopeGuard restoreResources([previousResources] { foundation::MainBplInstance = previousResources; });
  LogOn();
  for (const char* name : {"Secs", "Boards"}) {
    windows::TfrBaseBrowse* window = Kit.OpenTableWindow(name);
    ASSERT_NE(window, nullptr) << name;
    EXPECT_TRUE(zyntest::WaitUntil([&] { return window->GetGridView()->Records()->Count() > 0; })) << name;
    delete (window->Frame() ? static_cast<QObject*>(window->Frame()) : static_cast<QObject*>(window));
  }
}

TEST_F(MainWindowServices, MarketIdDefaultOnAGovernmentBondSheetIsGko) {
  ShowMarket(table::mktGko);
  rtl::Ref<ExecuteContext> context(new ExecuteContext(S("ORDER"), {}));
  context->Params.Add(S("SYS_MARKETID"), V("%%MARKETID"));
  context->Params.Add(S("FIRMID"), V("%FIRMID"));
  Window->MergeContext(context.get());
  EXPECT_EQ(Window->GlobalParams()->Get(S("MARKETID")).ToString(), S("GKO"));
  EXPECT_EQ(context->Params.Get(S("SYS_MARKETID")).ToString(), S("GKO"));
  // The firm filter is off and no desktop loads: the firm default goes.
  EXPECT_EQ(context->Params.Find(S("FIRMID")), nullptr);
}

// ---- Messages ----

struct MessageCase {
  int kind;
  bool received;
  bool urgent;
  bool seenBefore;  // the seen flag already set (a replayed row seen earlier)
  int filter;
  bool replay;
  bool counted;
  bool highlighted;
  bool pending;      // becomes the pending urgent message
  bool notUrgent;    // joins the waiting non-urgent messages
};

TEST_F(MainWindowServices, TheMessagesHandlerCountsHighlightsAndKeepsTheUrgentOne) {
  LogOn();
  connection::TIvraManager* facade = Window->IvraManagerObject();
  table::TVyxTable* messages = facade->FindVyxTable(S("BCMESSAGES"));
  ASSERT_NE(messages, nullptr);
  ASSERT_EQ(messages->Records()->Count(), 0);
  // The calculated columns the configuration gives the table.
  messages->Columns()->Add(S("SENTRECV"), table::dtAnsiString)->SetLength(1);
  messages->Columns()->Add(S("TOALL"), table::dtAnsiString)->SetLength(1);
  Window->InitializeDataHandlers(facade, Window->MainStore());
  foundation::THBProfile* profile = foundation::HBSettings()->Profile();
  profile->ShowUrgentMessages = true;
  foundation::TSignalSettings& signalSettings = profile->SignalSettings();
  ASSERT_NE(signalSettings.SignalBCMsgs, nullptr);
  signalSettings.SignalBCMsgs->Enabled = true;
  auto* action = qobject_cast<controls::TVyxBrowseAction*>(Window->MainAction(S("BCMessages")));
  ASSERT_NE(action, nullptr);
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
  int number = 0;
  for (const MessageCase& c : cases) {
    ++number;
    signalSettings.Replay = c.replay;
    Window->Filter = c.filter;
    Window->SetupSignals(false);
    Window->Signals()->ClearEvents();
    // The earlier case's messages are shown by now.
    Window->MessagesShown();
    table::TVyxTableColumnList* columns = messages->Columns();
    table::TVyxRecord* row = messages->NewRow(false);
    row->SetDataN(S("FROMUSER"), c.received ? V("SIMTRADER02") : V("SIMTRADER01"));
    row->SetDataN(S("MSGTEXT"), V("text"));
    if (columns->Find(S("URGENCY"))) row->SetDataN(S("URGENCY"), c.urgent ? V("U") : V("N"));
    row->SetDataN(S("MSGNO"), rtl::Variant(900000 + number));
    Window->BCMessagesRowHandler(row, false, 0);
    row->Post();
    if (c.seenBefore) row->SetRowFlags({table::rfHighlight});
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
    EXPECT_EQ(row->RowFlags().Contains(table::rfHighlight), c.received && (c.kind == 1 || c.seenBefore)) << number;
    EXPECT_EQ(table::AsString(row, S("TOALL")), S("Y")) << number;
    // An update changes nothing.
    Window->BCMessagesRowHandler(row, true, c.kind);
    EXPECT_EQ(Window->NotUrgentBCMessages().size() - waiting, c.notUrgent ? 1 : 0) << number;
  }
  // Addressed to a user or a firm: not to all.
  for (const char* column : {"TOUSER", "TOFIRM"}) {
    table::TVyxRecord* row = messages->NewRow(false);
    row->SetDataN(S("MSGNO"), rtl::Variant(800000 + number++));
    row->SetDataN(S("FROMUSER"), V("SIMTRADER01"));
    row->SetDataN(S(column), V("MC0002000000"));
    Window->BCMessagesRowHandler(row, false, 0);
    row->Post();
    EXPECT_EQ(table::AsString(row, S("TOALL")), S("N")) << column;
    EXPECT_EQ(table::AsString(row, S("SENTRECV")), S("S")) << column;
  }
}

// ---- Firm-type tests ----

TEST_F(MainWindowServices, FirmTypeTestsFollowTheExcludedTypesMask) {
  table::TVyxTable* firms = Window->MainStore()->Tables()->Add(S("FIRMS"));
  firms->Columns()->Add(S("FIRMID"), table::dtAnsiString)->SetLength(12);
  firms->Columns()->Add(S("TYPE"), table::dtInteger);
  firms->SetPrimaryKey(S("FIRMID"));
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
  for (const Case& c : cases) {
    connection::DefaultCpFirmTypeNotMask = c.mask;
    firmsWindow.Current = c.current;
    filter->SetValue(table::AsString(c.current, S("FIRMID")));
    filter->SetEnabled(c.filterOn);
    EXPECT_EQ(Window->IsCounterpartyFirmRow(&firmsWindow), c.row) << std::hex << c.mask;
    EXPECT_FALSE(Window->IsCounterpartyFirmSelected(&firmsWindow));
    EXPECT_EQ(Window->IsCounterpartyFirmSelected(&ordersWindow), c.selected) << std::hex << c.mask;
  }
  // A further selected row makes the firms window's row no single choice.
  connection::DefaultCpFirmTypeNotMask = 0x6000;
  firmsWindow.Current = exchange;
  firmsWindow.Selection.Append(member);
  EXPECT_FALSE(Window->IsCounterpartyFirmRow(&firmsWindow));
}

}  // namespace services_live_test
}  // namespace shell
