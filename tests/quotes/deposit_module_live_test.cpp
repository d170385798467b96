// The deposit module in the running program over the simulated trading
// system: the auxiliary session connects only once the trading session is
// up, with the trading user's logon; a refused logon is tried again after
// the facade's wait; a dropped session comes back with a new store, and the
// deposit dialogs opened before go at the first tick after it; the menus
// merge before their anchors; access follows the configuration.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

#include "connection/dialogs/logon_dialog.h"
#include "connection/dialogs/password_edit.h"
#include "connection/session/client.h"
#include "controls/actions/display_actions.h"
#include "engine_test_dialog.h"
#include "forms/forms_test_helpers.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/connection_profiles.h"
#include "foundation/settings/user_documents.h"
#include "quotes/deposit_dialogs.h"
#include "quotes/deposit_module.h"
#include "quotes/deposit_views.h"
#include "rtl/scope_guard.h"
#include "shell/connect_params.h"
#include "shell/desktop_manager.h"
#include "shell/main_window_test_kit.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"
#include "table_actions/action_group.h"
#include "recording_prompts.h"
#include "transactions_test_kit.h"
#include "transactions/engine_dialog.h"

namespace quotes {
namespace {

QString LineOf(const QStringList& Params, const char* Key) {
  for (const QString& line : Params)
    if (line.section(u'=', 0, 0).compare(QLatin1String(Key), Qt::CaseInsensitive) == 0) return line.section(u'=', 1);
  return QStringLiteral("<none>");
}

class DepositOnTheSimulator : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    // The trading engine's default broadcast list, which the edition installs
    // at start-up and the auxiliary engine's defaults copy.
    foundation::QuvoBroadcastManager().SetDefaultBroadcastProd(QStringLiteral("HB"), QStringLiteral("10.61.0.255"));
    foundation::QuvoBroadcastManager().SetDefaultBroadcastTest(QStringLiteral("HB"), QStringLiteral("10.61.0.255"));
    // Made before the main window, as the plug-in manager makes it, so that the bus registers it.
    fModule = std::make_unique<TmdlDeposit>();
    fModule->CompleteCreation();
    fKit.Start();
    ASSERT_NE(fModule->Client(), nullptr) << "the main window's creation made the connection";
  }
  void TearDown() override {
    fKit.Finish();
    fModule.reset();
    foundation::QuvoBroadcastManager().SetDefaultBroadcastProd(QStringLiteral("HB"), QString());
    foundation::QuvoBroadcastManager().SetDefaultBroadcastTest(QStringLiteral("HB"), QString());
  }

  // What the main window registers at logon from a profile that holds the
  // session as a fresh installation has it: the engine's default servers.
  void RegisterProfileOverrides() {
    foundation::THBConnection profile;
    for (const shell::TClientOverrides& client : shell::BuildClientOverrides(profile, false, QString(), {"AUX"}))
      for (const shell::TConnectParamOverride& p : client.Params)
        fModule->Client()->RegisterConnectParam(p.Name, p.Value, false);
  }
  // Ticks of the main window's session timer, the window's own timer stopped.
  void Tick(int Count = 1) {
    fKit.Window->UpdateTimer->stop();
    for (int i = 0; i < Count; ++i) {
      fKit.Window->SessionTimer(++fTicks);
      QCoreApplication::processEvents();
    }
  }
  // Done is checked before each tick as well as after it: what the workers
  // delivered while the wait pumped events between two ticks is seen before a
  // further tick could act on it.
  bool TickUntil(const std::function<bool()>& Done) {
    return zyntest::WaitUntil([&] {
      if (Done()) return true;
      Tick();
      return Done();
    });
  }
  // The auxiliary session's logons the market received, refused ones included.
  int AuxLogonCalls() {
    int calls = 0;
    for (const QString& line : fKit.Sim().CallLog().split(u'\n')) {
      const QStringList f = line.split(u'\t');
      if (f.size() > 3 && f[1] == QLatin1String("ZynConnectEx") && f[3].contains(QLatin1String("IFCAuxKV"))) ++calls;
    }
    return calls;
  }

  std::unique_ptr<TmdlDeposit> fModule;
  mwtest::MainWindowKit fKit;
  int fTicks = 0;
};

TEST_F(DepositOnTheSimulator, TheAuxiliarySessionConnectsOnlyOnceTheTradingSessionIsUpAndBuildsItsStore) {
  connection::TZynClient* aux = fModule->Client();
  EXPECT_FALSE(aux->IsConnectParamsConfigured()) << "no servers before the logon registers the profile's";
  RegisterProfileOverrides();
  ASSERT_TRUE(aux->IsConnectParamsConfigured());

  // No trading session, no auxiliary one, however many ticks pass.
  Tick(25);
  EXPECT_FALSE(aux->ConnectAttempted());
  EXPECT_EQ(aux->State(), marketdata::mcsDisconnected);
  EXPECT_EQ(fModule->Storage(), nullptr);

  ASSERT_TRUE(fKit.Logon()) << fKit.Reports.join(u'\n').toStdString();
  controls::TVyxContextAction* trades = fModule->Action(QStringLiteral("DepDepositTrades"));
  EXPECT_FALSE(trades->isVisible()) << "no service store, no trades window";
  ASSERT_TRUE(TickUntil([&] { return fModule->Connected(); })) << aux->ErrorMessage().toStdString();
  EXPECT_EQ(aux->State(), marketdata::mcsConnected);
  EXPECT_TRUE(trades->isVisible()) << "the service's store has the trades table";
  ASSERT_NE(fModule->Storage(), nullptr);
  EXPECT_NE(fModule->Store()->Tables()->FindTable(QStringLiteral("DEPOSIT")), nullptr);
  EXPECT_EQ(fModule->Store()->Tables()->FindTable(QStringLiteral("ORDERS")), nullptr) << "not the trading store";
  EXPECT_EQ(fModule->Store()->Name(), QStringLiteral("AUX"));

  // The logon is the trading user's, with the module's interface and the facade's timeout.
  const QStringList& params = aux->ConnectParams();
  const QStringList& principal = fKit.Window->IvraManagerObject()->Principal()->ConnectParams();
  EXPECT_EQ(LineOf(params, "Interface"), QStringLiteral("IFCAuxKV5,IFCAuxKV4"));
  EXPECT_EQ(LineOf(params, "ConnectTimeout"), QStringLiteral("10"));
  EXPECT_EQ(LineOf(params, "UserId"), QStringLiteral("SIMTRADER01"));
  EXPECT_EQ(LineOf(params, "Password"), LineOf(principal, "Password"));
  EXPECT_NE(LineOf(params, "Password"), QString());
  EXPECT_TRUE(fKit.Reports.isEmpty()) << fKit.Reports.join(u'\n').toStdString();
}

TEST_F(DepositOnTheSimulator, ARefusedLogonIsTriedAgainOnlyAfterTwentyTicks) {
  ASSERT_TRUE(fKit.Logon());
  connection::TZynClient* aux = fModule->Client();
  Tick();
  EXPECT_FALSE(aux->ConnectAttempted()) << "not configured yet";
  fKit.Sim().Scenario("fault entry=ZynConnectEx logon=badpassword");
  RegisterProfileOverrides();
  // The worker may make and lose the attempt before the tick returns, so the
  // attempt is read from the market's log, waited for without further ticks.
  // The market's log outlives a test: earlier tests' logons are counted out.
  const int earlier = AuxLogonCalls();
  Tick();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return AuxLogonCalls() == earlier + 1; }))
      << "no attempt on the tick after the configuration";
  ASSERT_TRUE(zyntest::WaitUntil([&] { return !aux->ConnectAttempted() && aux->State() == marketdata::mcsDisconnected; }));
  EXPECT_FALSE(fModule->Connected());
  EXPECT_EQ(fModule->Storage(), nullptr);

  // The facade waits twenty ticks after its attempt, then tries once more.
  for (int i = 1; i <= 20; ++i) {
    Tick();
    ASSERT_FALSE(aux->ConnectAttempted()) << "retried on tick " << i;
  }
  Tick();
  EXPECT_TRUE(aux->ConnectAttempted());
  // The market hears the retry after any earlier one, so a count of two once
  // it has arrived shows none came before the twenty-first tick.
  ASSERT_TRUE(zyntest::WaitUntil([&] { return AuxLogonCalls() >= earlier + 2; }));
  EXPECT_EQ(AuxLogonCalls(), earlier + 2);
  EXPECT_TRUE(TickUntil([&] { return fModule->Connected(); })) << fKit.Reports.join(u'\n').toStdString();
}

TEST_F(DepositOnTheSimulator, ADroppedSessionComesBackWithANewStoreAndItsDialogsGoAtTheNextTick) {
  const transactions::TTransactionDialogClass* dialogClass =
      transactions::RegisterHBDialog<txtest::EngineTestDialog>(kDepositOrderDialog);
  rtl::ScopeGuard unregister([] { transactions::UnregisterTransactionDialogClass(kDepositOrderDialog); });
  ASSERT_NE(dialogClass, nullptr);
  transactions::RegisterHBDialog<txtest::EngineTestDialog>(QStringLiteral("TdlgDepositTestOther"));
  rtl::ScopeGuard unregisterOther([] { transactions::UnregisterTransactionDialogClass(QStringLiteral("TdlgDepositTestOther")); });
  RegisterProfileOverrides();
  ASSERT_TRUE(fKit.Logon());
  ASSERT_TRUE(TickUntil([&] { return fModule->Connected(); })) << fKit.Reports.join(u'\n').toStdString();
  const IDepositStorage* first = fModule->Storage();
  ASSERT_NE(first, nullptr);

  // A deposit dialog and one of another kind, both open without a modal loop.
  const auto open = [&](const QString& Class) {
    transactions::TdlgBaseHB* made = transactions::CreateHBDialog(
        Class, fKit.Window.get(), fKit.Window->IvraManagerObject(), fKit.Window->MainStore(),
        nullptr, transactions::dmEnter);
    made->show();
    return QPointer<QWidget>(made);
  };
  QPointer<QWidget> dialog = open(kDepositOrderDialog);
  QPointer<QWidget> other = open(QStringLiteral("TdlgDepositTestOther"));
  ASSERT_TRUE(dialog && other);
  // The session's connection is lost on its next call; the main window reports the failed load.
  txtest::ModalScript answers{forms::mrOk, forms::mrOk, forms::mrOk};
  fKit.Sim().Scenario("fault entry=ZynOpenTable table=TRADETIME lost");
  fModule->LoadTable(QStringLiteral("TRADETIME"), nullptr, false, {}, marketdata::tltLoad);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return !fModule->Connected(); }));
  connection::TZynClient* trading = fKit.Window->IvraManagerObject()->Principal();
  Tick();
  EXPECT_TRUE(trading->Connected() && trading->ConnectAttempted()) << "the trading session goes on";
  EXPECT_FALSE(dialog.isNull()) << "nothing closes while the session is down";

  ASSERT_TRUE(TickUntil([&] { return fModule->Connected(); })) << fKit.Reports.join(u'\n').toStdString();
  EXPECT_NE(fModule->Storage(), nullptr);
  EXPECT_TRUE(dialog && dialog->isVisible()) << "the store came back between two ticks";
  Tick();
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialog.isNull() || !dialog->isVisible()) << "closed at the first tick after the new store";
  EXPECT_TRUE(other && other->isVisible()) << "a dialog of another kind stays";
  if (other) other->close();
}

TEST_F(DepositOnTheSimulator, ADialogWhileTheSessionIsDownTellsTheUserAndOpensNothing) {
  transactions::RegisterHBDialog<txtest::EngineTestDialog>(kDepositNegdealDialog);
  rtl::ScopeGuard unregister([] { transactions::UnregisterTransactionDialogClass(kDepositNegdealDialog); });
  txtest::ModalScript answers{forms::mrClose};
  table::TVyxParams params;
  EXPECT_EQ(fModule->ShowDialog(fKit.Window.get(), kDepositNegdealDialog, &params,
                                transactions::dmEnter),
            forms::mrCancel);
  ASSERT_EQ(answers.Shown.size(), 1u);
  EXPECT_EQ(answers.Shown.front().Text, QStringLiteral("Auxiliary connection is temporarily unavailable"));
  EXPECT_EQ(answers.Shown.front().Buttons, QList<int>{forms::mrClose});
}

TEST_F(DepositOnTheSimulator, AccessFollowsTheConfigurationAndIsDecidedAgainAfterADesktopLoad) {
  controls::TVyxContextAction* deposits = fModule->Action(QStringLiteral("DepDeposits"));
  controls::TVyxContextAction* suspend = fModule->Action(QStringLiteral("DepFirmSusp"));
  struct Case {
    bool configured;
    const char* role;
    controls::TVyxContextAction* action;
    bool allowed;
  };
  RegisterProfileOverrides();
  const Case configured[] = {
      {true, "Trader", deposits, true},
      {true, "Trader", suspend, false},  // an exchange action
      {true, "TechAdmin", suspend, true},
      {true, "SomethingElse", deposits, false},
  };
  for (const Case& c : configured)
    EXPECT_EQ(fModule->ActionAllowed(c.action, QString::fromLatin1(c.role)), c.allowed) << c.role << " " << c.action->Code().toStdString();

  // Not configured: nothing, except while a desktop loads; once it has
  // loaded, what was allowed for the load only is taken back.
  fModule->Client()->RegisterConnectParam(QStringLiteral("Server"), QString(), false);
  EXPECT_FALSE(fModule->ActionAllowed(deposits, QStringLiteral("Trader")));
  shell::TMDIManager* desktop = fKit.Window->MDIManager();
  ASSERT_NE(desktop, nullptr);
  desktop->BeginCurtain(shell::mdiLoading);
  EXPECT_TRUE(fModule->ActionAllowed(deposits, QStringLiteral("Trader")));
  foundation::AccessManager().UpdateAccessible(deposits, true);
  desktop->EndCurtain();
  Tick();
  EXPECT_EQ(deposits->Market(), table::mktNone) << "hidden once the load is over";
}

TEST_F(DepositOnTheSimulator, TheMenuItemsMoveBeforeTheirAnchorsAndTheAcceptEntryJoinsTheReceivedDeals) {
  auto* tables = new QMenu(fKit.Window.get());  // owned by the window
  QAction* before = tables->addAction(QStringLiteral("Securities"));
  tables->addSeparator()->setObjectName(QStringLiteral("miTablesSeparator20"));
  QAction* classic = tables->addSeparator();
  classic->setObjectName(QStringLiteral("miClassisTablesSeparator50"));
  auto* group = new table::TVyxActionGroup(fKit.Window.get());  // owned by the window
  group->setObjectName(QStringLiteral("ctxRecvNegdeals"));
  group->Items()->Add();
  group->Items()->Add();
  fModule->MergeMenus(fKit.Window.get());

  QStringList names;
  for (QAction* a : tables->actions()) names << a->objectName();
  const QStringList expected{QString(),
                             QStringLiteral("miDepositsSeparator"),
                             QStringLiteral("miDeposits"),
                             QStringLiteral("miDepositDetl"),
                             QStringLiteral("miDepositTrades"),
                             QStringLiteral("miDepOrderbookMenu"),
                             QStringLiteral("miTablesSeparator20"),
                             QStringLiteral("miClassicDepositsSeparator"),
                             QStringLiteral("miClassicDeposits"),
                             QStringLiteral("miClassicDepositDetl"),
                             QStringLiteral("miClassicDepositTrades"),
                             QStringLiteral("miClassicDepOrderbookMenu"),
                             QStringLiteral("miClassisTablesSeparator50")};
  EXPECT_EQ(names, expected) << names.join(u',').toStdString();
  EXPECT_EQ(tables->actions().first(), before);
  QStringList left;
  for (QAction* a : fModule->MainMenu()->actions()) left << a->objectName();
  EXPECT_FALSE(left.contains(QStringLiteral("miDeposits"))) << "moved, not copied";
  EXPECT_TRUE(left.contains(QStringLiteral("miDepOrderEnter"))) << "its anchor is missing here";

  ASSERT_EQ(group->Items()->Count(), 3);
  EXPECT_EQ(group->Items()->GetItem(1)->Action(), fModule->Action(QStringLiteral("DepNegdealAccept")));
  EXPECT_TRUE(group->Items()->GetItem(1)->Options().Contains(table::aoNoImage));
}

}  // namespace
}  // namespace quotes

namespace quotes {
namespace {

TEST_F(DepositOnTheSimulator, SuitableBoardsTakeCcpRepoOrdersAndHaveATermInTermOrder) {
  RegisterProfileOverrides();
  ASSERT_TRUE(fKit.Logon());
  ASSERT_TRUE(TickUntil([&] { return fModule->Connected(); })) << fKit.Reports.join(u'\n').toStdString();
  table::TVyxTable* secs = fModule->Store()->Tables()->FindTable(QStringLiteral("DEPOSIT_SEC"));
  ASSERT_NE(secs, nullptr);
  struct Row {
    const char* board;
    const char* currency;
    int term;  // 0: none read from the board's name
    const char* termName;
    double offer;  // 0: no offer
  };
  // The terms are what the store's helpers read from the board names.
  const Row rows[] = {
      {"GCW2", "SUR", 14, "2 weeks", 7.4},
      {"GDPO", "SUR", 7, "1 week", 0},     // orders (bit 0) and CCP REPO orders (bit 20)
      {"GCW1", "SUR", 21, "3 weeks", 0},
      {"RPEQ", "SUR", 21, "3 weeks", 0},   // a floating rate: the board has a benchmark
      {"SMST", "SUR", 1, "1 day", 0},      // no CCP REPO orders
      {"GDPN", "SUR", 2, "2 days", 0},     // CCP REPO negotiated deals only
      {"GCM1", "SUR", 0, "", 0},           // the store's helper reads "1 month" from the board's name
  };
  for (const Row& r : rows) {
    table::VyxPtr<table::TVyxRecord> row(secs->NewRow(true));
    row->SetDataN(QStringLiteral("SECBOARD"), QString::fromLatin1(r.board));
    row->SetDataN(QStringLiteral("SECCODE"), QStringLiteral("TESTDEP"));
    row->SetDataN(QStringLiteral("CURRENCYID"), QString::fromLatin1(r.currency));
    if (r.term) {
      row->SetDataN(QStringLiteral("REPOTERM"), rtl::Variant(int32_t(r.term)));
      row->SetDataN(QStringLiteral("REPOTERMNAME"), QString::fromLatin1(r.termName));
    }
    if (r.offer != 0) {
      row->SetDataN(QStringLiteral("OFFER"), rtl::Variant(r.offer));
      row->SetDataN(QStringLiteral("OFFERDEPTH"), rtl::Variant(int32_t(5)));
      row->SetDataN(QStringLiteral("LOTSIZE"), rtl::Variant(int32_t(1000)));
    }
    secs->Records()->Add(std::move(row));
  }

  std::unique_ptr<table::TParamsFilter> filter;
  table::VyxPtr<table::TVyxView> boards(
      fModule->GetSuitableBoards(rtl::Variant(QStringLiteral("TESTDEP")), QStringLiteral("SUR"), filter));
  ASSERT_NE(boards, nullptr);
  ASSERT_NE(filter, nullptr);
  QStringList got;
  for (int i = 0; i < boards->Records()->Count(); ++i)
    got << boards->Records()->GetItem(i)->GetDataN(QStringLiteral("SECBOARD")).ToString();
  EXPECT_EQ(got, (QStringList{"GDPO", "GCW2", "GCW1", "GCM1"}));
  std::unique_ptr<table::TParamsFilter> dollars;
  table::VyxPtr<table::TVyxView> inDollars(
      fModule->GetSuitableBoards(rtl::Variant(QStringLiteral("TESTDEP")), QStringLiteral("USD"), dollars));
  EXPECT_EQ(inDollars->Records()->Count(), 0) << "the currency must match";

  // The boards submenu of a deposit of that security: the term, then the best offer when there is one.
  QMenu menu;
  menu.addAction(QStringLiteral("left from before"));
  table::TVyxRecord* deposit = boards->Records()->GetItem(1);
  fModule->UpdateBoardsMenu(deposit, &menu);
  ASSERT_EQ(menu.actions().size(), 4);
  EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("1 week"));
  EXPECT_TRUE(menu.actions()[1]->text().startsWith(QStringLiteral("2 weeks\t")));
  EXPECT_TRUE(menu.actions()[1]->text().endsWith(QStringLiteral("%"))) << menu.actions()[1]->text().toStdString();
  fModule->UpdateBoardsMenu(nullptr, &menu);
  EXPECT_TRUE(menu.actions().isEmpty());

  // A security without a row of a term gives an empty submenu.
  std::unique_ptr<table::TParamsFilter> none;
  table::VyxPtr<table::TVyxView> nothing(
      fModule->GetSuitableBoards(rtl::Variant(QStringLiteral("NOSUCH")), QStringLiteral("SUR"), none));
  ASSERT_NE(nothing, nullptr);
  EXPECT_EQ(nothing->Records()->Count(), 0);
}

}  // namespace
}  // namespace quotes

namespace quotes {
namespace {

// The transactions' outcomes as the completion handler hears them.
class JobRecorder {
public:
  void Done(QObject*, connection::TZarelJob* Job) {
    auto* execute = dynamic_cast<connection::TZarelExecuteJob*>(Job);
    Replies << (execute && execute->HasReply() ? execute->Reply()->MsgText() : Job->ErrorMsg());
    Flags << execute->Flags().Contains(connection::mjfEmergentRefresh);
  }
  QStringList Replies;
  QList<bool> Flags;
};

TEST_F(DepositOnTheSimulator, TransactionsOfTheServiceReachItWithOrWithoutTheSessionPrefix) {
  RegisterProfileOverrides();
  ASSERT_TRUE(fKit.Logon());
  ASSERT_TRUE(TickUntil([&] { return fModule->Connected(); })) << fKit.Reports.join(u'\n').toStdString();
  JobRecorder recorder;
  table::TVyxParams params;
  params.Put(QStringLiteral("USER"), QStringLiteral("SIMTRADER01"));
  // Known to the service's description: straight to its executor; prefixed:
  // through the facade's routing. Both are the service's withdrawal.
  for (const char* name : {"WD_ORDERS", "aux:WD_ORDERS"})
    fModule->Execute(QString::fromLatin1(name), &params, rtl::MakeDelegate(&recorder, &JobRecorder::Done));
  ASSERT_TRUE(zyntest::WaitUntil([&] { return recorder.Replies.size() == 2; }));
  for (const QString& reply : recorder.Replies)
    EXPECT_TRUE(reply.contains(QStringLiteral("deposit order(s) withdrawn"))) << reply.toStdString();
  EXPECT_EQ(recorder.Flags, (QList<bool>{true, true})) << "a completion handler asks for an emergent refresh";
  EXPECT_TRUE(fKit.Reports.isEmpty()) << fKit.Reports.join(u'\n').toStdString();
}

// The refusals a dialog shows, kept in order; fault reports go on to the
// prompts installed before (the kit's, which records them).
class RefusalPrompts : public txtest::RecordingPrompts {
public:
  explicit RefusalPrompts(connection::IConnectionPrompts& Before) : fBefore(Before) {}
  int FatalReport(const connection::TZynClient& Client, const connection::TFatalReport& Report) override {
    return fBefore.FatalReport(Client, Report);
  }

private:
  connection::IConnectionPrompts& fBefore;
};

// A deposit dialog's own transaction goes out on the auxiliary connection
// without its prefix, the withdrawal of the blocking deal on the trading one.
TEST_F(DepositOnTheSimulator, ADepositDialogSendsItsTransactionOnTheAuxiliaryConnectionAndTheDealWithdrawalOnTrading) {
  RegisterDepositDialogs();
  rtl::ScopeGuard unregister([] {
    transactions::UnregisterTransactionDialogClass(kDepositOrderDialog);
    transactions::UnregisterTransactionDialogClass(kDepositNegdealDialog);
  });
  RegisterProfileOverrides();
  ASSERT_TRUE(fKit.Logon());
  ASSERT_TRUE(TickUntil([&] { return fModule->Connected(); })) << fKit.Reports.join(u'\n').toStdString();
  std::unique_ptr<transactions::TdlgBaseHB> dialog(transactions::CreateHBDialog(
      kDepositOrderDialog, fKit.Window.get(), fKit.Window->IvraManagerObject(), fKit.Window->MainStore(), nullptr,
      transactions::dmEnter));
  ASSERT_NE(dialog, nullptr);
  const int logStart = int(fKit.Sim().CallLog().split(u'\n').size()) - 1;
  // Which connection index each transaction reached the market on, by name.
  const auto sentOn = [&](const char* Name) {
    for (const QString& line : fKit.Sim().CallLog().split(u'\n').mid(logStart)) {
      const QStringList f = line.split(u'\t');
      if (f.size() > 3 && f[1].startsWith(QLatin1String("ZynExecTrans")) &&
          f[3].section(u' ', 0, 0) == QLatin1String(Name))
        return f[2];
    }
    return QString();
  };
  // Each submission inside a transaction of the dialog, as its own execution
  // makes it: the completion ends that transaction and shows the refusal,
  // which is kept here; a session's fault report still reaches the kit.
  RefusalPrompts refusals(connection::ConnectionPrompts());
  connection::TScopedConnectionPrompts keepRefusals(&refusals);
  table::TVyxParams order;
  order.Put(QStringLiteral("DEPOSITNO"), QStringLiteral("0"));
  dialog->BeginTransaction();
  dialog->SubmitTransaction(dialog->TransactionName().isEmpty() ? QStringLiteral("aux:CCP_REPO_DEPOSIT_ORDER")
                                                                : dialog->TransactionName(),
                            &order, false);
  table::TVyxParams deal;
  deal.Put(QStringLiteral("DEALNO"), QStringLiteral("1"));
  dialog->BeginTransaction();
  dialog->SubmitTransaction(QStringLiteral("WD_NEGDEAL"), &deal, false);
  QString onAux, onTrading;
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    onAux = sentOn("DEPOSIT_ORDER").isEmpty() ? sentOn("CCP_REPO_DEPOSIT_ORDER") : sentOn("DEPOSIT_ORDER");
    onTrading = sentOn("WD_NEGDEAL");
    return !onAux.isEmpty() && !onTrading.isEmpty();
  })) << "auxiliary state " << int(fModule->Client()->State()) << ", attempted " << fModule->Client()->ConnectAttempted()
       << ", established " << fModule->Client()->ConnectEstablished() << ", reports: "
       << fKit.Reports.join(u'|').toStdString() << "\n" << fKit.Sim().CallLog().toStdString();
  EXPECT_NE(onAux, onTrading);
  EXPECT_FALSE(fKit.Sim().CallLog().contains(QStringLiteral("aux:"))) << "the prefix never reaches the market";
  // Both refusals are the dialog's; neither session meets a fault of its own.
  EXPECT_TRUE(zyntest::WaitUntil([&] { return refusals.Shown.size() == 2; })) << refusals.Shown.join(u'\n').toStdString();
  EXPECT_TRUE(fKit.Reports.isEmpty()) << fKit.Reports.join(u'\n').toStdString();
  EXPECT_TRUE(fModule->Connected());
}

}  // namespace
}  // namespace quotes

namespace quotes {
namespace {

// The logon of the running program: the main window registers the servers of
// the profile's auxiliary session, here the defaults of a profile that never
// configured one, as a fresh installation's has.
TEST_F(DepositOnTheSimulator, TheMainWindowsLogonConnectsTheAuxiliarySessionOfADefaultProfile) {
  connection::RegisterHBLogonDialog();
  connection::ResetLogonCommandLineCount();
  const auto dropDialog = [] {
    connection::TdlgHBLogon* dialog = connection::HBLogonDialog(false);
    if (dialog && !dialog->parent()) delete dialog;
  };
  dropDialog();
  rtl::ScopeGuard drop(dropDialog);
  // The program's trading interface, as the edition names it.
  shell::InterfaceID = QStringLiteral("IFC_TradeXX");
  shell::InterfaceVersion = 56;
  rtl::ScopeGuard names([] {
    shell::InterfaceID.clear();
    shell::InterfaceVersion = -1;
  });
  auto* globals = fKit.Settings().TypedGlobals();
  foundation::THBConnection* profile = globals->TypedConnections()->Add();
  profile->SetName(QStringLiteral("Sim"));
  profile->SetKind(foundation::dllLocal);
  globals->Connections()->InitCurrent(profile);
  ASSERT_EQ(profile->Sessions().Count(), 0);
  QString password;
  for (const QString& line : fKit.Sim().ConnectParams())
    if (line.startsWith(QStringLiteral("Password="))) password = line.mid(9);
  connection::TdlgHBLogon* dialog = connection::HBLogonDialog(true);
  dialog->cbUser()->setEditText(QStringLiteral("SIMTRADER01"));
  dialog->edPassword()->SetSecretText(QString(password.constData(), password.size()));
  dialog->setResult(forms::mrOk);
  txtest::ModalScript boards{forms::mrOk};
  fKit.Window->ConnectExecute();

  connection::TZynClient* aux = fModule->Client();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return fKit.Window->InitState() == shell::isInitialized; }));
  ASSERT_TRUE(TickUntil([&] { return fModule->Connected(); }))
      << aux->ErrorMessage().toStdString() << fKit.Reports.join(u'\n').toStdString();
  EXPECT_EQ(LineOf(aux->ConnectParams(), "Interface"), QStringLiteral("IFCAuxKV5,IFCAuxKV4"));
  EXPECT_EQ(LineOf(aux->ConnectParams(), "LogPrefix"), QStringLiteral("AUX_"));
  EXPECT_EQ(LineOf(aux->ConnectParams(), "UserId"), QStringLiteral("SIMTRADER01"));
  EXPECT_NE(fModule->Store()->Tables()->FindTable(QStringLiteral("DEPOSIT_SEC")), nullptr) << "the service's own store";
  EXPECT_TRUE(fKit.Window->IvraManagerObject()->Principal()->Connected());
}

}  // namespace
}  // namespace quotes

namespace quotes {
namespace {

TEST_F(DepositOnTheSimulator, ADepositOrderIsABuyWithASystemReferenceOnADepositAccount) {
  ASSERT_TRUE(fKit.Logon());
  // Accounts of the trading store: SIMTA0001001 is of type D, SIMTA0112345 a client account (C).
  bool loaded = false;
  fKit.Window->IvraManagerObject()->LoadTable(QStringLiteral("TRDACC"), nullptr, true,
                                             [&loaded](void*, marketdata::TZarelParamedJob*) { loaded = true; },
                                             marketdata::tltLoad, 0);
  ASSERT_TRUE(zyntest::WaitUntil([&loaded] { return loaded; }));
  struct Case {
    const char* buySell;
    const char* systemRef;  // nullptr: absent
    const char* account;
    const char* firm;
    bool deposit;
  };
  const Case cases[] = {
      {"B", "DEP1001", "SIMTA0001001", "MC0001000000", true},
      {"Buy", "DEP1001", "SIMTA0001001", "MC0001000000", true},  // the direction's first letter counts
      {"S", "DEP1001", "SIMTA0001001", "MC0001000000", false},
      {"B", nullptr, "SIMTA0001001", "MC0001000000", false},
      {"B", "DEP1001", "SIMTA0112345", "MC0001000000", false},  // not a deposit account
      {"B", "DEP1001", "SIMTA0001001", "MC0002000000", false},  // no such account of that firm
  };
  for (const Case& c : cases) {
    table::TVyxParams params;
    params.Put(QStringLiteral("BUYSELL"), QString::fromLatin1(c.buySell));
    if (c.systemRef) params.Put(QStringLiteral("SYSTEMREF"), QString::fromLatin1(c.systemRef));
    params.Put(QStringLiteral("ACCOUNT"), QString::fromLatin1(c.account));
    params.Put(QStringLiteral("TRDACCFIRMID"), QString::fromLatin1(c.firm));
    EXPECT_EQ(fModule->IsDepositOrder(&params), c.deposit) << c.buySell << " " << (c.systemRef ? c.systemRef : "-")
                                                           << " " << c.account << " " << c.firm;
  }
  EXPECT_FALSE(fModule->IsDepositOrder(static_cast<table::TVyxParams*>(nullptr)));
  EXPECT_FALSE(fModule->IsDepositOrder(static_cast<table::TVyxRecord*>(nullptr)));

  // A deposit order is not saved into an order packet; others are left to the main window.
  table::TVyxTable* orders = fKit.Window->MainStore()->Tables()->FindTable(QStringLiteral("ORDERS"));
  ASSERT_NE(orders, nullptr);
  table::VyxPtr<table::TVyxRecord> order(orders->NewRow(true));
  order->SetDataN(QStringLiteral("BUYSELL"), QStringLiteral("B"));
  order->SetDataN(QStringLiteral("SYSTEMREF"), QStringLiteral("DEP1001"));
  order->SetDataN(QStringLiteral("ACCOUNT"), QStringLiteral("SIMTA0001001"));
  order->SetDataN(QStringLiteral("FIRMID"), QStringLiteral("MC0001000000"));
  EXPECT_TRUE(fModule->IsDepositOrder(order.get()));
  foundation::TExecuteActionBroadcast save(QStringLiteral("SavePacket"), nullptr, order.get());
  fModule->HandleBroadcast(&save);
  EXPECT_TRUE(save.Handled);
  order->SetDataN(QStringLiteral("BUYSELL"), QStringLiteral("S"));
  foundation::TExecuteActionBroadcast other(QStringLiteral("SavePacket"), nullptr, order.get());
  fModule->HandleBroadcast(&other);
  EXPECT_FALSE(other.Handled);
}

TEST_F(DepositOnTheSimulator, AnUnfilledMacroOfTheSourceRowShowsNoDepositRatherThanAll) {
  controls::TVyxContextAction* history = fModule->Action(QStringLiteral("DepDepositDetl"));
  struct Case {
    const char* value;
    bool replaced;
  };
  const Case cases[] = {{"%DEPOSITNO", true}, {"1001", false}, {"%OTHER", false}};
  for (const Case& c : cases) {
    rtl::Ref<table::IVyxContext> context = history->CreateContext();
    ASSERT_TRUE(context);
    table::TVyxParams* params = context->GetParams();
    params->Clear();
    params->Put(QStringLiteral("FIRMID"), QStringLiteral("MC0001000000"));
    params->Put(QStringLiteral("DEPOSITNO"), QString::fromLatin1(c.value));
    fModule->DepDepositDetlPrepare(history, context);
    if (c.replaced) {
      ASSERT_EQ(params->Count(), 1) << c.value;
      EXPECT_EQ(params->GetItem(0)->Name(), QStringLiteral("DEPOSITNO"));
      EXPECT_EQ(params->GetItem(0)->Value().ToInt64(), -1);
      EXPECT_TRUE(params->GetItem(0)->Options().Contains(table::poNoCompare));
    } else {
      EXPECT_EQ(params->Count(), 2) << c.value;
    }
  }
}


// The deposits window from the Table menu: the menu item's action is the
// module's, on the auxiliary store; the window shows that store's deposits.
TEST_F(DepositOnTheSimulator, TheDepositsItemOfTheTableMenuOpensTheDepositsWindowOverTheAuxiliaryStore) {
  // The window's display templates come from the program's resources.
  const foundation::IResourceModule* previousResources = foundation::MainBplInstance;
  foundation::MainBplInstance = &foundation::FoundationResources();
  rtl::ScopeGuard restoreResources([previousResources] { foundation::MainBplInstance = previousResources; });
  RegisterProfileOverrides();
  ASSERT_TRUE(fKit.Logon()) << fKit.Reports.join(u'\n').toStdString();
  ASSERT_TRUE(TickUntil([&] { return fModule->Connected(); })) << fModule->Client()->ErrorMessage().toStdString();
  // This window has no Table menu to take the item: it stays in the module's menu.
  QAction* item = nullptr;
  for (QAction* a : fModule->MainMenu()->actions())
    if (a->objectName() == QLatin1String("miDeposits")) item = a;
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    fKit.Window->UpdateActions();
    return item->isEnabled() && item->isVisible();
  }));
  item->trigger();
  QCoreApplication::processEvents();

  const QList<TfrDepositsBrowse*> opened = fKit.Window->findChildren<TfrDepositsBrowse*>();
  ASSERT_EQ(opened.size(), 1) << fKit.Reports.join(u'\n').toStdString();
  TfrDepositsBrowse* window = opened.first();
  ASSERT_TRUE(window->Context());
  table::TVyxTable* shown = window->Context()->GetTable();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Name(), QStringLiteral("DEPOSIT"));
  EXPECT_EQ(shown->Store(), fModule->Store()) << "the auxiliary store's table, not the trading one";
  ASSERT_TRUE(zyntest::WaitUntil([&] { return window->Grid()->RowCount() > 0; }))
      << "the window shows the deposits the service sent";
}

}  // namespace
}  // namespace quotes
