/*
 * Starts the main window on a simulated trading system and checks what its hooks do as a session
 * opens, runs and closes. A probe subclass notes the hook calls and opens up protected state, and
 * a test kit owns the window and performs the logon. Tests start the probe first, log on where
 * they need a session, then call the window's methods directly or post messages to it and compare
 * its tables, tool bars, actions and caption. Work that goes through the message queue or the
 * facade finishes later, so such checks wait for a condition.
 */
#include <QAction>
#include <QMenu>
#include <atomic>
#include <gtest/gtest.h>

#include "connection/library/job_runner.h"
#include "connection/session/facade.h"
#include "controls/actions/context_action.h"
#include "foundation/application/posted_messages.h"
#include "forms/toolbar_classes.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/user_documents.h"
#include "foundation/settings/user_profile.h"
#include "marketdata/description/iface.h"
#include "marketdata/valuesets/value_sets.h"
#include "shell/main_window.h"
#include "shell/main_window_test_kit.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table_actions/context.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_link.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "windows/base_browse.h"

namespace hookstest {

using mwtest::MainWindowKit;

// The base window with what the tests look at made reachable and the
// hooks' calls noted in order; every hook still runs the base's behaviour.
class ProbeWindow : public shell::TfmBaseMain {
public:
  // The switches are set in the body, after the base constructor has finished, so the base
  // constructor runs without them.
  ProbeWindow(shell::TMainWindowNeighbours Neighbours, shell::TInterfaceBehaviour Behaviour)
      : TfmBaseMain(std::move(Neighbours)) {
    SetGUIBehaviour(Behaviour);
  }

  // The answer to IsAdministrator, read again at each call. A test can therefore set it after the
  // window is built, but has to do so before the step that asks for it.
  bool Admin = false;
  // The boards chosen at logon are not sent: the session stays unopened.
  bool HoldBoards = false;
  // Each noting override adds its name before it calls the base, so the list gives the order in
  // which hooks were entered. A hook called from inside another one stands after its caller.
  QStringList Calls;
  void SelectBoards(const QStringList& Boards) override {
    if (!HoldBoards) TfmBaseMain::SelectBoards(Boards);
  }
  // The qualified call goes straight to the base's text, without virtual dispatch. The result
  // comes back through the reference, so callers pass in an empty string.
  void DataModeText(QString& Text) { TfmBaseMain::UpdateModeStatus(Text); }

  bool IsAdministrator() override { return Admin; }
  void SetupOptions() override {
    Calls << "SetupOptions";
    TfmBaseMain::SetupOptions();
  }
  void InitializeDataHandlers(connection::TIvraManager* F, table::TVyxStore* S) override {
    Calls << "InitializeDataHandlers";
    TfmBaseMain::InitializeDataHandlers(F, S);
  }
  void SetupSignals(bool A) override {
    Calls << "SetupSignals";
    TfmBaseMain::SetupSignals(A);
  }
  void PrepareDrawing() override {
    Calls << "PrepareDrawing";
    TfmBaseMain::PrepareDrawing();
  }
  void LoadProfileValues() override {
    Calls << "LoadProfileValues";
    TfmBaseMain::LoadProfileValues();
  }
  void ResetDesktop() override {
    Calls << "ResetDesktop";
    TfmBaseMain::ResetDesktop();
  }
  void LoadSignalTables() override {
    Calls << "LoadSignalTables";
    TfmBaseMain::LoadSignalTables();
  }
  void SaveProfileValues() override {
    Calls << "SaveProfileValues";
    TfmBaseMain::SaveProfileValues();
  }
  void SessionClosedState() override {
    Calls << "SessionClosedState";
    TfmBaseMain::SessionClosedState();
  }
  void ResetAppearance() override {
    Calls << "ResetAppearance";
    TfmBaseMain::ResetAppearance();
  }

  table::TVyxAccept* MarketFilter() const { return fMarketFilter; }
  table::TVyxAccept* BoardsFilter() const { return fBoardsFilter; }
  shell::TInitialLoadTables LoadedTables() const { return fLoadedTables; }
  // Clearing the counter along with raising the flag gives the reminder test a known start: ticks
  // that ran during the logon do not count.
  void MakeOutOfDate() {
    fApplicationOutDated = true;
    fUpdateReminderCount = 0;
  }
  int ReminderCount() const { return fUpdateReminderCount; }
  // Hands out the window's own list, not a copy, so a test that clears or appends changes what the
  // firm filter checks next.
  QStringList* LowerLevelFirms() const { return fLowerLevelFirms.get(); }
  // Writes the three state fields directly; no opening or closing step runs. The tests that use it
  // finish by writing the closed state back, so that the window is not torn down with an invented
  // session.
  void SetSession(bool Opened, bool Offline, shell::TInitializationState State) {
    fSessionOpened = Opened;
    fOfflineMode = Offline;
    fInitState = State;
  }
  // Raises the flag without disconnecting anything. The window lowers it itself when the closing
  // ends, and the deferred clearing test waits for that.
  void SetSessionClosing() { fSessionClosing = true; }
  bool SessionClosing() const { return fSessionClosing; }
  void AfterSessionClosed() override {
    Calls << "AfterSessionClosed";
    TfmBaseMain::AfterSessionClosed();
  }
  // Counts the reminders given, apart from ReminderCount, which counts ticks and drops back to 0
  // with each reminder.
  int RemindersSignalled() const { return fUpdateRemindersSignalled; }
};

// Starts a kit whose window is a probe, with the behaviour switches given.
ProbeWindow* StartProbe(MainWindowKit& Kit, shell::TInterfaceBehaviour Behaviour = {}) {
  // The factory has to be in place before Start, which builds the window through it. Behaviour is
  // captured by value because the kit keeps the lambda after this function has returned.
  Kit.MakeWindow = [Behaviour](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
    return forms::CreateForm<ProbeWindow>(std::move(Neighbours), Behaviour);
  };
  Kit.Start();
  // The cast holds because the factory above makes nothing but a ProbeWindow. The kit keeps
  // ownership, so the pointer is good only while the kit and its window live.
  return static_cast<ProbeWindow*>(Kit.Window.get());
}

// Looks the table up by name in the window's main store. Callers check the result for null before
// they use it.
table::TVyxTable* StoreTableOf(shell::TfmBaseMain* W, const char* Name) {
  return W->MainStore()->Tables()->FindTable(QString::fromLatin1(Name));
}

TEST(MainWindowHooks, SessionOpenedRunsItsStepsInOrder) {
  MainWindowKit kit;
  ProbeWindow* w = StartProbe(kit);
  // With the boards held back the logon stops short of opening the session, so the test can call
  // SessionOpened itself and see the steps of that one call.
  w->HoldBoards = true;
  ASSERT_TRUE(kit.Logon("SIMTRADER01", false));
  // Both records are emptied after the logon, since whatever the start and the logon noted would
  // otherwise stand in front of the expected lists.
  kit.Steps.clear();
  w->Calls.clear();
  // isVisibleTo asks whether the tool bar would show if the window did, so the check does not
  // depend on the window being on the screen.
  EXPECT_FALSE(w->StandardToolbar->isVisibleTo(w)) << "the top tool bars wait for the session";
  w->SessionOpened();
  QStringList opened;
  // The kit's steps may hold other entries too, so only those with the opening prefix are kept.
  // The prefix is 16 characters long, which is what mid(16) cuts off: "session opened: caption"
  // becomes "caption".
  for (const QString& step : kit.Steps)
    if (step.startsWith(QStringLiteral("session opened: "))) opened << step.mid(16);
  EXPECT_EQ(opened, (QStringList{"SetupOptions", "row filters", "signal batch", "firm filter", "firm lookup", "schedule",
                                 "caption", "data handlers", "broadcast messages", "profile values", "validation",
                                 "signals tool bar", "update reminder", "clearing notice", "signal tables"}));
  // This list has only the overridden hooks, while the one above has the steps the window reports.
  // Together they fix the order from both sides, so moving a step in SessionOpened means changing
  // one or both.
  EXPECT_EQ(w->Calls, (QStringList{"SetupOptions", "InitializeDataHandlers", "SetupSignals", "PrepareDrawing",
                                   "LoadProfileValues", "ResetDesktop", "ResetAppearance", "LoadSignalTables"}));
  EXPECT_TRUE(w->BoardsFilter()->Enabled());
  EXPECT_TRUE(w->SheetsToolbar->isVisibleTo(w));
  EXPECT_TRUE(w->SignalsToolbar->isVisibleTo(w));
  EXPECT_TRUE(w->StandardToolbar->isVisibleTo(w)) << "the registered tool bars come back with the desktop";
  EXPECT_FALSE(w->FirmFilterToolbar->isVisibleTo(w)) << "not for a trader";
  // The profile's desktop is the default one: a sheet on each board.
  EXPECT_GT(w->MDIManager()->Count(), 0);

  // Emptied again so that the closing is compared without the hooks of the opening.
  w->Calls.clear();
  w->SessionClosed(false);
  // Clearing the desktop of the closing session ends it at once (no modal
  // form waits), before the closed state.
  EXPECT_EQ(w->Calls, (QStringList{"SaveProfileValues", "AfterSessionClosed", "SessionClosedState", "ResetAppearance"}));
  EXPECT_FALSE(w->SheetsToolbar->isVisibleTo(w));
  EXPECT_FALSE(w->SignalsToolbar->isVisibleTo(w));
  EXPECT_FALSE(w->FirmFilterToolbar->isVisibleTo(w));
}

TEST(MainWindowHooks, ANewStoreCountsUsersAsLoggedOffUntilTold) {
  MainWindowKit kit;
  ProbeWindow* w = StartProbe(kit);
  ASSERT_TRUE(kit.Logon());
  table::TVyxTable* users = StoreTableOf(w, "USERS");
  ASSERT_NE(users, nullptr);
  table::TVyxColumn* loggedOn = users->Columns()->Find(QStringLiteral("LOGGEDON"));
  ASSERT_NE(loggedOn, nullptr);
  // The default is what a row gets when no value has arrived for the column, so a user the server
  // has said nothing about reads as "0".
  EXPECT_EQ(loggedOn->DefaultValue().ToString(), QStringLiteral("0"));
}

TEST(MainWindowHooks, FirmFilterToolWindowIsForAdministratorsOnly) {
  struct Case {
    bool admin;
    bool clearingFirmFilter;
    bool visible, enabled;
  };
  // Visibility follows the administrator flag alone, while enabling takes either flag. In the
  // second case the tool bar is therefore enabled though it stays hidden.
  const Case cases[] = {
      {false, false, false, false},
      {false, true, false, true},
      {true, false, true, true},
  };
  for (const Case& c : cases) {
    // A new kit for each case, because the behaviour switches are handed to the window when it is
    // built.
    MainWindowKit kit;
    shell::TInterfaceBehaviour behaviour;
    if (c.clearingFirmFilter) behaviour.Include(foundation::ibClearingFirmFilter);
    ProbeWindow* w = StartProbe(kit, behaviour);
    // Set before the logon, so the opening of the session already gets the case's answer from
    // IsAdministrator.
    w->Admin = c.admin;
    ASSERT_TRUE(kit.Logon());
    w->SessionOpened();
    EXPECT_EQ(w->FirmFilterToolbar->isVisibleTo(w), c.visible) << c.admin << c.clearingFirmFilter;
    EXPECT_EQ(w->FirmFilterToolbar->isEnabled(), c.enabled) << c.admin << c.clearingFirmFilter;
    // The lower-level item depends on the clearing switch only, whoever the user is.
    EXPECT_EQ(w->FirmLowerLevelItem->isVisible(), c.clearingFirmFilter);
  }
}

TEST(MainWindowHooks, WithoutMarketsTheMarketsTableHoldsOneRowAndHasNoFilter) {
  MainWindowKit kit;
  shell::TInterfaceBehaviour behaviour;
  behaviour.Include(foundation::ibNoMarkets);
  ProbeWindow* w = StartProbe(kit, behaviour);
  EXPECT_EQ(w->MarketFilter(), nullptr);
  w->HoldBoards = true;
  ASSERT_TRUE(kit.Logon("SIMTRADER01", false));
  table::TVyxTable* markets = StoreTableOf(w, "MARKETS");
  ASSERT_NE(markets, nullptr);
  // Emptied so that the single row found below can only come from the new request, not from the
  // logon.
  markets->Clear();
  // The boards loaded again are offered again.
  txtest::ModalScript boardsAgain{forms::mrOk};
  w->RequestInitialTables();
  EXPECT_TRUE(w->LoadedTables().Contains(shell::iltMarkets));
  // The window supplies this placeholder row itself when markets are switched off, and still marks
  // the markets table as loaded.
  ASSERT_EQ(markets->Records()->Count(), 1);
  table::TVyxRecord* row = markets->Records()->GetRecord(0);
  EXPECT_EQ(row->GetDataN(QStringLiteral("MARKETID")).ToString(), QStringLiteral("NONE"));
  EXPECT_EQ(row->GetDataN(QStringLiteral("MARKETNAME")).ToString(), QStringLiteral("-"));
  EXPECT_EQ(row->GetDataN(QStringLiteral("STATUS")).ToString(), QStringLiteral("A"));

  kit.Finish();
  MainWindowKit withMarkets;
  // The counterpart without the switch: the market filter exists as soon as the window has
  // started, before any logon.
  EXPECT_NE(StartProbe(withMarkets)->MarketFilter(), nullptr);
}

TEST(MainWindowHooks, ANewUsersLogonDoesNotFilterByValueSets) {
  MainWindowKit kit;
  ProbeWindow* w = StartProbe(kit);
  ASSERT_TRUE(kit.Logon());
  foundation::THBProfile* profile = foundation::HBSettings()->Profile();
  ASSERT_NE(profile, nullptr);
  struct Case {
    bool readOnlyStorage;
    bool useValueSets;
  };
  // No desktop was restored from the user's last session, so the sets stay
  // off unless an administrator's read-only sets are imposed.
  const Case cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    // Starts from the opposite of the expected value, so a request that left the setting untouched
    // would fail. In the first case it goes from true to false, in the second from false to true.
    profile->UseValueSets = !c.useValueSets;
    w->ValueSets()->SetStorageReadOnly(c.readOnlyStorage);
    w->RequestInitialTables();
    EXPECT_EQ(profile->UseValueSets, c.useValueSets) << c.readOnlyStorage;
  }
  w->ValueSets()->SetStorageReadOnly(false);
}

// With the profile's value sets on and no set chosen yet, the securities
// window shows every security: the session's store marks its rows by the
// window's value sets.
TEST(MainWindowHooks, TheSecuritiesWindowOfANewUserShowsEverySecurity) {
  // The program's built-in documents, as its start-up sets them.
  const foundation::IResourceModule* previousResources = foundation::MainBplInstance;
  foundation::MainBplInstance = &foundation::FoundationResources();
  // Declared before the kit and so destroyed after it: the built-in documents stay in place until
  // the window is gone, even when an assertion leaves the test early.
  rtl::ScopeGuard restoreResources([previousResources] { foundation::MainBplInstance = previousResources; });
  MainWindowKit kit;
  ProbeWindow* w = StartProbe(kit);
  ASSERT_TRUE(kit.Logon());
  foundation::THBProfile* profile = foundation::HBSettings()->Profile();
  ASSERT_NE(profile, nullptr);
  // Switched on after the logon, because the logon of a new user turns value sets off, as the test
  // above shows.
  profile->UseValueSets = true;
  windows::TfrBaseBrowse* browse = kit.OpenTableWindow("Secs");
  ASSERT_NE(browse, nullptr);
  table::TVyxTable* table = StoreTableOf(w, "SECURITIES");
  ASSERT_NE(table, nullptr);
  // The rows arrive after the window has opened, hence the wait. Asking for more than 0 rows keeps
  // an empty view over a still empty table from passing as equal.
  EXPECT_TRUE(zyntest::WaitUntil([&] {
    return table->Records()->Count() > 0 && browse->GetGridView()->Records()->Count() == table->Records()->Count();
  })) << browse->GetGridView()->Records()->Count() << " of " << table->Records()->Count();
}

// Logging off and on again in one window: the new session's description
// replaces the old one in every neighbour that held it.
TEST(MainWindowHooks, ASecondLogonInTheSameWindowOpensItsSession) {
  MainWindowKit kit;
  ProbeWindow* w = StartProbe(kit);
  ASSERT_TRUE(kit.Logon());
  connection::TIvraManager* facade = w->IvraManagerObject();
  facade->Disconnect();
  // Two waits, because the facade and the window reach their end states separately. Logging on
  // before the window is back at isNone would start the new session while the old one is still
  // being closed.
  ASSERT_TRUE(zyntest::WaitUntil([facade] { return facade->Principal()->State() == marketdata::mcsDisconnected; }));
  ASSERT_TRUE(zyntest::WaitUntil([w] { return w->InitState() == shell::isNone; }));
  EXPECT_TRUE(kit.Logon());
  EXPECT_TRUE(w->SessionOpenedFlag());
}

TEST(MainWindowHooks, SecuritiesValueTodayAddsToItsBoardTotal) {
  MainWindowKit kit;
  ProbeWindow* w = StartProbe(kit);
  ASSERT_TRUE(kit.Logon());
  table::TVyxTable* boards = StoreTableOf(w, "BOARDS");
  table::TVyxTable* secs = StoreTableOf(w, "SECURITIES");
  ASSERT_NE(boards, nullptr);
  ASSERT_NE(secs, nullptr);
  // Without the simulated rows, the one board below is the only one a security's value can be
  // added to.
  boards->Clear();
  secs->Clear();
  table::VyxPtr<table::TVyxRecord> board(boards->NewRow(true));
  board->SetDataN(QStringLiteral("BOARDID"), QStringLiteral("TQBR"));
  board->SetDataN(QStringLiteral("VALTODAY"), 1000.0);
  // The record list takes the record over, so from here on the returned pointer is used and the
  // moved-from one is not.
  table::TVyxRecord* boardRow = boards->Records()->Add(std::move(board));
  w->PrepareDrawing();

  struct Case {
    const char* what;
    double before;  // < 0: a new row
    double after;
    double crossRate;
    double added;
  };
  // What is added is the rise in value times the cross rate: 100 to 150 at rate 2 gives 50 * 2 =
  // 100. A new row counts from nothing, so 40 adds 40. A fall from 150 to 120 adds 0 and does not
  // lower the total.
  const Case cases[] = {
      {"insert with nothing traded", -1, 0, 1, 0},
      {"insert", -1, 40, 1, 40},
      {"update 100 to 150 at cross rate 2", 100, 150, 2, 100},
      {"update that falls", 150, 120, 1, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Read afresh for each case because the total keeps growing: the board stands at 1000, 1000,
    // 1040 and 1140 as the four cases begin. Only the difference is compared.
    const double total = boardRow->GetDataN(QStringLiteral("VALTODAY")).ToDouble();
    table::VyxPtr<table::TVyxRecord> fresh(secs->NewRow(true));
    fresh->SetDataN(QStringLiteral("SECBOARD"), QStringLiteral("TQBR"));
    // The running number gives each case a security of its own, S1 to S4, so no case meets the row
    // of an earlier one.
    fresh->SetDataN(QStringLiteral("SECCODE"), QStringLiteral("S%1").arg(++n));
    fresh->SetDataN(QStringLiteral("CROSSRATE"), c.crossRate);
    fresh->SetDataN(QStringLiteral("VALTODAY"), c.before < 0 ? c.after : c.before);
    table::TVyxRecord* row = secs->Records()->Add(std::move(fresh));
    if (c.before < 0) {
      // An insert is reported once the row is in the table, and its whole value counts as new.
      w->SecuritiesRecordChanged(nullptr, row, marketdata::urInsert, marketdata::umAfter, 0);
    } else {
      // An update is reported between Edit and Post, while the change is still pending. The rise
      // can only be worked out as long as the old value is there beside the new one, so the report
      // has to come before Post.
      row->Edit();
      row->SetDataN(QStringLiteral("VALTODAY"), c.after);
      w->SecuritiesRecordChanged(nullptr, row, marketdata::urUpdate, marketdata::umBefore, 4);
      row->Post();
    }
    EXPECT_DOUBLE_EQ(boardRow->GetDataN(QStringLiteral("VALTODAY")).ToDouble() - total, c.added) << c.what;
  }
}

// Has the window register into a local collection and returns the ids in index order, so a test
// can check both which sets there are and which come first.
QList<marketdata::TValueSetType> RegisteredSets(shell::TfmBaseMain* W) {
  marketdata::TValueSets sets;
  W->RegisterValueSets(&sets);
  QList<marketdata::TValueSetType> ids;
  for (int i = 0; i < sets.Count(); ++i) ids << sets.GetByIndex(i)->Id();
  return ids;
}

TEST(MainWindowHooks, ACurrencySessionWithoutClientCodesRegistersOnlySecuritiesAndCounterparties) {
  MainWindowKit kit;
  // The market is added to the kit before the window starts, so the simulated session already
  // offers currency at the logon.
  kit.Markets.Include(table::mktCurrency);
  ProbeWindow* w = StartProbe(kit);
  ASSERT_TRUE(kit.Logon());
  foundation::AccessManager().OverrideUserRole(QStringLiteral("Trader"));
  connection::TIvraManager* facade = w->IvraManagerObject();
  ASSERT_NE(StoreTableOf(w, "TRDACC"), nullptr) << "the market offers accounts";
  // The market types and options belong to the shared facade, so they are kept here and put back
  // at the end.
  const table::TVyxMarketTypes markets = facade->MarketType();
  const marketdata::TZarelMarketOptions options = facade->Market()->Options();
  struct Case {
    table::TVyxMarketType market;
    bool clientCodes;
    bool onlyTwo;
  };
  // Both conditions are needed for the short list: a currency session with client codes gets more
  // than two sets, and so does an equities session without them.
  const Case cases[] = {
      {table::mktCurrency, false, true},
      {table::mktCurrency, true, false},
      {table::mktEquities, false, false},
  };
  // The session's market set only narrows; emptied first, it takes any set.
  auto setMarkets = [facade](table::TVyxMarketTypes Value) {
    facade->SetMarketType({});
    facade->SetMarketType(Value);
  };
  for (const Case& c : cases) {
    setMarkets({c.market});
    // Each case starts from the saved options, so the client code flag set by one case does not
    // leak into the next.
    marketdata::TZarelMarketOptions o = options;
    if (c.clientCodes)
      o.Include(marketdata::mmoClientCode);
    else
      o.Exclude(marketdata::mmoClientCode);
    facade->Market()->SetOptions(o);
    const QList<marketdata::TValueSetType> ids = RegisteredSets(w);
    ASSERT_GE(ids.size(), 2) << int(c.market) << c.clientCodes;
    EXPECT_EQ(ids.mid(0, 2), (QList<marketdata::TValueSetType>{marketdata::vstSecs, marketdata::vstFirms}));
    EXPECT_EQ(ids.size() == 2, c.onlyTwo) << int(c.market) << c.clientCodes;
    EXPECT_EQ(ids.contains(marketdata::vstTrdAccs), !c.onlyTwo) << int(c.market) << c.clientCodes;
  }
  setMarkets(markets);
  facade->Market()->SetOptions(options);
}

TEST(MainWindowHooks, TheUpdateReminderComesRoundOnThe1201stConnectedTick) {
  MainWindowKit kit;
  ProbeWindow* w = StartProbe(kit);
  ASSERT_TRUE(kit.Logon());
  w->MakeOutOfDate();
  for (int tick = 1; tick <= 1200; ++tick) w->SessionTimer(tick);
  EXPECT_EQ(w->RemindersSignalled(), 0);
  EXPECT_EQ(w->ReminderCount(), 1200);
  // The first 1200 ticks only raise the counter. This one finds it at 1200, gives the reminder and
  // sets the counter back to 0, so the next round is as long as the first.
  w->SessionTimer(1201);
  EXPECT_EQ(w->RemindersSignalled(), 1);
  EXPECT_EQ(w->ReminderCount(), 0);
}

TEST(MainWindowHooks, TheIdleStepEnablesActionsByTheSessionsState) {
  MainWindowKit kit;
  ProbeWindow* w = StartProbe(kit);
  ASSERT_TRUE(kit.Logon());
  auto* plain = new controls::TVyxContextAction(w);
  plain->setObjectName(QStringLiteral("ProbePlain"));
  auto* offline = new controls::TVyxContextAction(w);
  offline->setObjectName(QStringLiteral("ProbeOffline"));
  auto* hidden = new controls::TVyxContextAction(w);
  hidden->setVisible(false);
  auto* own = new controls::TVyxContextAction(w);
  // The handler does nothing; having one is enough for the idle step to leave the action alone. It
  // is disabled by hand here and has to stay so even in the online case.
  own->OnUpdate = [](table::TContainedAction*) {};
  own->setEnabled(false);
  // The casts give the braced list one element type, which the loop needs to deduce it.
  for (QAction* a : {static_cast<QAction*>(plain), static_cast<QAction*>(offline), static_cast<QAction*>(hidden),
                     static_cast<QAction*>(own)})
    w->Actions()->Add(a);
  // Being in this list keeps an action usable in an offline session. It does not free it from the
  // other rule: before initialisation is complete it is disabled online like the plain one.
  w->OfflineActions()->append(offline);

  struct Case {
    const char* what;
    bool offlineMode;
    shell::TInitializationState state;
    bool plain, offline, own;
  };
  const Case cases[] = {
      {"connected, not yet initialised", false, shell::isInitializingStep2, false, false, false},
      {"online", false, shell::isInitialized, true, true, false},
      {"offline session", true, shell::isNone, false, true, false},
  };
  for (const Case& c : cases) {
    // The session counts as opened in all three cases; only the offline flag and the
    // initialisation state make the difference.
    w->SetSession(true, c.offlineMode, c.state);
    w->UpdateActions();
    EXPECT_EQ(plain->isEnabled(), c.plain) << c.what;
    EXPECT_EQ(offline->isEnabled(), c.offline) << c.what;
    EXPECT_FALSE(hidden->isEnabled()) << c.what;
    // An action with an update handler of its own keeps the state it set.
    EXPECT_EQ(own->isEnabled(), c.own) << c.what;
  }
  w->SetSession(false, false, shell::isNone);
}

TEST(MainWindowHooks, TheCaptionEndsWithTheDataModeText) {
  MainWindowKit kit;
  ProbeWindow* w = StartProbe(kit);
  const QString title = kit.Settings().ApplicationTitle();
  struct Case {
    bool opened, offline, testData;
    const char* mode;
  };
  // A closed window that is not offline shows no mode, even with the test data flag up. Otherwise
  // the data kind comes first and the offline mark after it.
  const Case cases[] = {
      {false, false, true, ""},
      {true, false, false, " [production]"},
      {true, false, true, " [test data]"},
      {true, true, false, " [production] [offline mode]"},
      // The windows kept after a lost server: the session flag is down.
      {false, true, false, " [production] [offline mode]"},
  };
  // The flag is shared beyond this window, so its value is saved and put back for the tests that
  // follow.
  std::atomic<bool>& testData = connection::ServerHasTestData();
  const bool before = testData.load();
  for (const Case& c : cases) {
    testData = c.testData;
    w->SetSession(c.opened, c.offline, shell::isNone);
    w->UpdateCaption(false);
    EXPECT_EQ(w->windowTitle(), title + QString::fromLatin1(c.mode)) << c.mode;
  }
  testData = before;
  w->SetSession(false, false, shell::isNone);
}

TEST(MainWindowHooks, TheSessionCaptionLeadsWithTheProfilesVisibleElements) {
  MainWindowKit kit;
  ProbeWindow* w = StartProbe(kit);
  ASSERT_TRUE(kit.Logon());
  foundation::TAppTitleConstants& elements = kit.Settings().GetProfile()->AppTitleConstants();
  ASSERT_GT(elements.Count(), 0);
  QString expected;
  // The expected text is built in the order in which the elements are stored, so the test does not
  // rely on which of the two comes first. The others are hidden and must leave no trace or
  // separator.
  for (int i = 0; i < elements.Count(); ++i) {
    foundation::TAppTitleConstant* element = elements.GetItem(i);
    element->Visible = element->Key() == QLatin1String("UserId") || element->Key() == QLatin1String("ProfileName");
    if (element->Key() == QLatin1String("UserId")) expected += QStringLiteral("SIMTRADER01 - ");
    if (element->Key() == QLatin1String("ProfileName")) expected += QStringLiteral("Sim - ");
  }
  // The open session's data-mode text closes both captions.
  QString mode;
  w->DataModeText(mode);
  ASSERT_FALSE(mode.isEmpty());
  w->UpdateCaption(true);
  EXPECT_EQ(w->windowTitle(), expected + kit.Settings().ApplicationTitle() + mode);
  w->UpdateCaption(false);
  EXPECT_EQ(w->windowTitle(), kit.Settings().ApplicationTitle() + mode);
}

TEST(MainWindowHooks, ATableAtItsLimitIsReportedOncePerMessage) {
  MainWindowKit kit;
  ProbeWindow* w = StartProbe(kit);
  ASSERT_TRUE(kit.Logon());
  marketdata::TZarelMessage* secs = w->IvraManagerObject()->FindTable(QStringLiteral("SECURITIES"));
  ASSERT_NE(secs, nullptr);
  struct Case {
    uint64_t overflow;
    const char* text;
  };
  const Case cases[] = {{0, "Number of records in the \"SECURITIES\" table reached the limit"},
                        {1, "'SECURITIES' table overflow"}};
  // One answer for each case. The script has to exist before the first message is posted, since
  // the form opens while the message is being handled.
  txtest::ModalScript script{forms::mrOk, forms::mrOk};
  for (const Case& c : cases) {
    const size_t shown = script.Shown.size();
    // The number picks the text: 0 reports the limit reached, 1 the overflow. The table's message
    // travels as an integer and is turned back by the receiver, so it has to live until the
    // message is handled.
    foundation::PostMessage(w, shell::kMsgTableOverflow, c.overflow, reinterpret_cast<intptr_t>(secs));
    // Posting returns at once, so the test waits for exactly one form more than were shown before.
    ASSERT_TRUE(zyntest::WaitUntil([&] { return script.Shown.size() == shown + 1; })) << c.text;
    EXPECT_EQ(script.Shown.back().Text, QString::fromUtf8(c.text));
    EXPECT_EQ(script.Shown.back().Buttons, QList<int>{forms::mrOk});
  }
  EXPECT_EQ(script.Unexpected, 0);
}

TEST(MainWindowHooks, TheDeferredDesktopClearingEndsAClosingSession) {
  MainWindowKit kit;
  ProbeWindow* w = StartProbe(kit);
  w->MDIManager()->Empty();
  // The manager must hold windows after Empty, or the comparison of counts at the end would prove
  // nothing.
  ASSERT_GT(w->MDIManager()->Count(), 0);
  const int boards = w->MDIManager()->Count();
  // Posted by someone else than the facade: the desktop stays.
  foundation::PostMessage(w, shell::kMsgClearDesktop, 0, 0);
  // The condition never comes true, so this is a plain pause of 30 ms that gives the posted
  // message time to be handled.
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(30));
  EXPECT_TRUE(w->Calls.indexOf("AfterSessionClosed") < 0);
  w->SetSessionClosing();
  // This time the session is closing and the message carries the facade as its sender, so the
  // clearing goes through and ends the session.
  foundation::PostMessage(w, shell::kMsgClearDesktop, 0, reinterpret_cast<intptr_t>(w->IvraManagerObject()));
  ASSERT_TRUE(zyntest::WaitUntil([w] { return !w->SessionClosing(); }));
  EXPECT_EQ(w->Calls.count("AfterSessionClosed"), 1);
  EXPECT_EQ(w->MDIManager()->Count(), boards) << "clearing keeps the boards";
}

// A context of no known kind.
class PlainContext : public rtl::RefCounted, public table::IVyxContext {
public:
  QString GetCaption() override { return {}; }
  table::TVyxMarketType GetMarket() override { return table::mktEquities; }
  // Points into the context itself, so the parameters last only as long as a reference to the
  // context is held.
  table::TVyxParams* GetParams() override { return &fParams; }
  QString GetCode() override { return QStringLiteral("Plain"); }
  int32_t GetHelpContext() override { return 0; }

private:
  table::TVyxParams fParams;
};

TEST(MainWindowHooks, AContextOfNoKnownKindIsRefused) {
  MainWindowKit kit;
  ProbeWindow* w = StartProbe(kit);
  rtl::Ref<table::IVyxContext> context(new PlainContext);
  try {
    w->ExecuteContext(context);
    // Reached only if the call returns normally. An exception of another type is not caught here
    // and fails the test as well.
    FAIL() << "no exception";
  } catch (const rtl::Exception& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Context type unknown! It`s time to implement"));
  }
}

TEST(MainWindowHooks, TheFirmFilterTakesLowerLevelFirmsOrAnyForAnAdministrator) {
  MainWindowKit kit;
  ProbeWindow* w = StartProbe(kit);
  ASSERT_TRUE(kit.Logon());
  table::TVyxTable* firms = StoreTableOf(w, "FIRMS");
  ASSERT_NE(firms, nullptr);
  // The row is never added to the table; the check needs only its FIRMID, and the smart pointer
  // keeps the row for the whole test.
  table::VyxPtr<table::TVyxRecord> row(firms->NewRow(true));
  row->SetDataN(QStringLiteral("FIRMID"), QStringLiteral("MC0001"));
  struct Case {
    bool admin;
    bool lowerLevel;
    bool accepted;
  };
  const Case cases[] = {{false, false, false}, {false, true, true}, {true, false, true}};
  for (const Case& c : cases) {
    w->Admin = c.admin;
    w->LowerLevelFirms()->clear();
    if (c.lowerLevel) w->LowerLevelFirms()->append(QStringLiteral("MC0001"));
    EXPECT_EQ(w->FirmAcceptedForFilter(row.get()), c.accepted) << c.admin << c.lowerLevel;
  }
  // Admin is still true from the last case, so this shows that a missing row is refused even for
  // an administrator.
  EXPECT_FALSE(w->FirmAcceptedForFilter(nullptr));
}

TEST(MainWindowHooks, SensitiveActionsShowOnlyOnlineAndForTheirRoles) {
  MainWindowKit kit;
  ProbeWindow* w = StartProbe(kit);
  ASSERT_TRUE(kit.Logon());
  // Only ProbeTrade is named in the rights, and only for Trader. TechAdmin is a known role without
  // that action, and ProbePlain is not mentioned at all.
  zyntest::LoadRoles(R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="TechAdmin"/></Roles>
    <Groups><Group Id="Traders"><Role Id="Trader"/></Group></Groups>
    <Actions><Action Id="ProbeTrade"><Role Id="Trader"/></Action></Actions></RolePerms>)");
  auto* trade = new QAction(w);
  trade->setObjectName(QStringLiteral("ProbeTrade"));
  auto* plain = new QAction(w);
  plain->setObjectName(QStringLiteral("ProbePlain"));
  w->Actions()->Add(trade);
  w->Actions()->Add(plain);
  struct Case {
    const char* what;
    shell::TInitializationState state;
    const char* role;  // none: no user yet
    bool visible;
  };
  const Case cases[] = {
      {"before the session", shell::isNone, nullptr, false},
      {"online, the action's role", shell::isInitialized, "Trader", true},
      {"online, another role", shell::isInitialized, "TechAdmin", false},
      {"not yet initialised", shell::isInitializingStep2, "Trader", false},
  };
  for (const Case& c : cases) {
    // Shown again before each case, so that a hidden action is the work of this call and not left
    // over from the case before.
    trade->setVisible(true);
    // The opened flag stays down even in the online cases: visibility goes by the initialisation
    // state, not by that flag.
    w->SetSession(false, false, c.state);
    const QString role = QString::fromLatin1(c.role ? c.role : "");
    // A null role stands for no user yet, which is different from a user whose role lacks the
    // action, though both hide it.
    w->ApplyActionPermissions(c.role ? &role : nullptr, {table::mktEquities}, 0);
    EXPECT_EQ(trade->isVisible(), c.visible) << c.what;
    EXPECT_TRUE(plain->isVisible()) << c.what << ": an action the rights do not name stays";
  }
  w->SetSession(false, false, shell::isNone);
}

}  // namespace hookstest
