// The main window's session over the simulated trading system: each test
// logs on through the logon dialog as a user would, and the simulator's
// fault switches make the session fail where the test wants it to.
#include "shell/main_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextEdit>
#include <dlfcn.h>
#include <fstream>

#include "connection/dialogs/logon_dialog.h"
#include "connection/dialogs/password_edit.h"
#include "connection/session/client.h"
#include "connection/session/facade.h"
#include "controls/actions/display_actions.h"
#include "forms/task_dialog.h"
#include "foundation/application/action_lists.h"
#include "shell/connect_params.h"
#include "shell/main_window_test_kit.h"
#include "windows/signals.h"

namespace shell {
namespace session_lifecycle_test {

using zyntest::WaitUntil;

// The base window, recording the hooks the lifecycle calls. The initial
// tables are loaded so that a failed load reaches the window with its job.
class SessionWindow : public mwtest::KitWindow {
public:
  explicit SessionWindow(TMainWindowNeighbours Neighbours) : KitWindow(std::move(Neighbours), {}) {}

  void RequestInitialTables() override {
    fLoadedTables = {};
    LoadInitialTable(QStringLiteral("MARKETS"));
    LoadInitialTable(QStringLiteral("BOARDS"));
  }
  void SelectBoards(const QStringList& BoardList) override {
    Hooks << QStringLiteral("SelectBoards ") + BoardList.join(u',');
    KitWindow::SelectBoards(BoardList);
  }
  void SessionOpened() override {
    Hooks << QStringLiteral("SessionOpened");
    KitWindow::SessionOpened();
  }
  void SessionClosed(bool Abnormal) override {
    Hooks << (Abnormal ? QStringLiteral("SessionClosed abnormal") : QStringLiteral("SessionClosed"));
    KitWindow::SessionClosed(Abnormal);
  }

  QStringList Hooks;
  int Closed = 0;

protected:
  void closeEvent(QCloseEvent* Event) override {
    KitWindow::closeEvent(Event);
    if (Event->isAccepted()) ++Closed;
  }
};

// The simulated library's control entry points this test needs beyond the kit's.
const char* SimCallLog() {
  void* handle = dlopen((zyntest::TestFolder() + QStringLiteral("libzynsrl.so")).toUtf8().constData(),
                        RTLD_LAZY | RTLD_NOLOAD);
  auto log = handle ? reinterpret_cast<const char* (*)(int64_t)>(dlsym(handle, "SimControlCallLog")) : nullptr;
  const char* text = log ? log(0) : "";
  if (handle) dlclose(handle);
  return text;
}

// Loads the default market with every user's password set to Password and
// without the lines that begin with Dropped (none: the whole market), and
// with From replaced by To in the users' lines.
void LoadMarket(const QString& Password, const std::string& Dropped, const QString& Path,
                const std::string& From = {}, const std::string& To = {}) {
  std::ifstream in(ZYNSRL_MARKET_FILE);
  const QByteArray hash =
      QCryptographicHash::hash(QByteArray("testsalt") + Password.toUtf8(), QCryptographicHash::Sha256);
  const std::string verifier = "sha256:testsalt:" + hash.toHex().toStdString();
  std::string line, text;
  while (std::getline(in, line)) {
    if (!Dropped.empty() && line.rfind(Dropped, 0) == 0) continue;
    if (line.rfind("user ", 0) == 0) {
      const size_t p = line.find("password=");
      line = line.substr(0, p) + "password=" + verifier + line.substr(line.find(' ', p));
      if (const size_t at = From.empty() ? std::string::npos : line.find(From); at != std::string::npos)
        line.replace(at, From.size(), To);
    }
    text += line + "\n";
  }
  std::ofstream(Path.toStdString()) << text;
  void* handle = dlopen((zyntest::TestFolder() + QStringLiteral("libzynsrl.so")).toUtf8().constData(),
                        RTLD_LAZY | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  auto load = reinterpret_cast<int32_t (*)(const char*)>(dlsym(handle, "SimControlLoadMarket"));
  ASSERT_EQ(load(Path.toUtf8().constData()), 0);
  dlclose(handle);
}

// A trader and an administrator, and the group of the classic table menu the
// session's opening asks about.
constexpr const char* kRoles =
    R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="TechAdmin"/></Roles>
  <Groups><Group Id="Admins"><Role Id="TechAdmin"/></Group><Group Id="Traders"><Role Id="Trader"/></Group>
  <Group Id="ClassicTableMenu"><Role Id="TechAdmin"/></Group></Groups><Actions/></RolePerms>)";

class SessionLifecycle : public ::testing::Test {
protected:
  void SetUp() override { StartWindow(); }

  // A fresh window over a fresh market. Each logon of a case gets its own
  // window: a second logon in one window meets the connection layer's use of
  // the previous session's interface description after it was freed.
  void StartWindow() {
    kit.MakeWindow = [](TMainWindowNeighbours Neighbours) -> std::unique_ptr<TfmBaseMain> {
      return forms::CreateForm<SessionWindow>(std::move(Neighbours));
    };
    connection::RegisterHBLogonDialog();
    kit.Start();
    zyntest::LoadRoles(kRoles);
    connection::ResetLogonCommandLineCount();
    DropLogonDialog();
    auto* globals = kit.Settings().TypedGlobals();
    foundation::THBConnection* profile = globals->TypedConnections()->Add();
    profile->SetName(QStringLiteral("Sim"));
    profile->SetKind(foundation::dllLocal);
    profile->SetUser(QStringLiteral("SIMTRADER01"));
    globals->Connections()->InitCurrent(profile);
    // The boards the user chose last time: the board dialog offers them.
    kit.Settings().TypedProfile()->SelectedBoards().Clear();
    for (const char* board : {"SMBD", "SMNG", "SMST"}) kit.Settings().TypedProfile()->SelectedBoards().Add(board);
    for (const QString& line : kit.Sim().ConnectParams())
      if (line.startsWith(QStringLiteral("Password="))) fPassword = line.mid(9);
  }

  void RestartWindow() {
    DropLogonDialog();
    kit.Finish();
    StartWindow();
  }

  void TearDown() override {
    DropLogonDialog();
    kit.Finish();
    InterfaceID.clear();
    InterfaceVersion = -1;
  }

  // The shared logon dialog of an earlier test lists that test's profiles.
  static void DropLogonDialog() {
    connection::TdlgHBLogon* dialog = connection::HBLogonDialog(false);
    if (dialog && !dialog->parent()) delete dialog;
  }

  SessionWindow& Window() { return static_cast<SessionWindow&>(*kit.Window); }
  connection::TIvraManager& Facade() { return *kit.Window->IvraManagerObject(); }

  // Fills the logon dialog as the user would and leaves it accepted, so that
  // the next Connect logs on without showing it.
  connection::TdlgHBLogon* FillLogon(bool Logging = false) {
    connection::TdlgHBLogon* dialog = connection::HBLogonDialog(true);
    dialog->cbUser()->setEditText(QStringLiteral("SIMTRADER01"));
    // A copy of its own: the window overwrites the field's characters after Connect.
    dialog->edPassword()->SetSecretText(QString(fPassword.constData(), fPassword.size()));
    dialog->TurnOnLogging()->setHidden(false);
    dialog->TurnOnLogging()->setChecked(Logging);
    dialog->setResult(forms::mrOk);
    return dialog;
  }

  // Logs on through the dialog and waits for the open session.
  bool OpenSession(bool Logging = false) {
    txtest::ModalScript boards{forms::mrOk};
    FillLogon(Logging);
    Window().ConnectExecute();
    return Opened() && boards.Unexpected == 0;
  }

  bool Opened() {
    return WaitUntil([this] { return Window().InitState() == isInitialized && Window().SessionOpenedFlag(); });
  }
  static void Settle(int Ms = 200) { WaitUntil([] { return false; }, std::chrono::milliseconds(Ms)); }
  int Count(const std::vector<txtest::ShownDialog>& Shown, const char* ClassName) {
    int n = 0;
    for (const txtest::ShownDialog& d : Shown) n += d.ClassName == QLatin1String(ClassName);
    return n;
  }

  mwtest::MainWindowKit kit;
  QString fPassword;
};

// The session opens on the second of its two reports, whichever comes first.
// The worker loads USERS (whose arrival tells the user type) only after the
// board selection, so for the user type to come first the test raises the
// client's user-type event while the selection is held.
TEST_F(SessionLifecycle, EitherReportFirstOpensTheSessionOnce) {
  struct Case {
    const char* name;
    const char* held;  // the call whose report comes second
    bool userTypeFirst;
  };
  const Case cases[] = {
      {"the user type first", "fault entry=ZynSelectBoards hold times=every", true},
      {"the board selection first", "fault entry=ZynOpenTable table=USERS hold times=every", false},
  };
  for (const Case& c : cases) {
    if (&c != cases) RestartWindow();
    SCOPED_TRACE(c.name);
    txtest::ModalScript script{forms::mrOk};  // the board dialog
    kit.Sim().Scenario(c.held);
    FillLogon();
    Window().ConnectExecute();
    ASSERT_TRUE(WaitUntil([this] { return Window().Hooks.size() == 1 && kit.Sim().HeldCalls() == 1; }));
    connection::TZynClient* hb = Facade().Principal();
    if (c.userTypeFirst) hb->OnUserTypeKnown(hb);
    ASSERT_TRUE(WaitUntil([this] { return Window().InitState() == isInitializingStep2; }));
    Settle();
    EXPECT_FALSE(Window().SessionOpenedFlag());
    kit.Sim().ClearFaults();
    ASSERT_TRUE(Opened()) << kit.Reports.join(u'|').toStdString();
    Settle();
    // The users table's own report came third in the first case: it changes nothing.
    EXPECT_EQ(Window().InitState(), isInitialized);
    EXPECT_EQ(Window().Hooks, (QStringList{"SelectBoards SMBD,SMNG,SMST", "SessionOpened"}));
    EXPECT_EQ(Count(script.Shown, "connection::TdlgSelectBoards"), 1);
    EXPECT_EQ(script.Unexpected, 0);
    Facade().Disconnect();
    ASSERT_TRUE(WaitUntil([this] { return Facade().State() == marketdata::mcsDisconnected; }));
    Settle();
    Window().Hooks.clear();
  }
}

// A failed connect shows its error and brings the logon dialog back, except
// for the codes after which no automatic logon follows.
TEST_F(SessionLifecycle, FailedConnectShowsItsErrorAndLogsOnAgainUnlessTold) {
  struct Case {
    const char* scenario;
    const char* text;  // what the error's content begins with
    bool logonAgain;
  };
  const Case cases[] = {
      {"fault entry=ZynConnectEx logon=badpassword", "(12) Invalid password", true},
      {"fault entry=ZynConnectEx result=-34", "", false},
      {"fault entry=ZynConnectEx result=-16", "", false},
  };
  for (const Case& c : cases) {
    if (&c != cases) RestartWindow();
    SCOPED_TRACE(c.scenario);
    txtest::ModalScript script{forms::mrClose, forms::mrCancel};
    QStringList contents;
    script.Inspect = [&contents](QDialog* Dialog) {
      if (auto* task = qobject_cast<forms::TTaskDialog*>(Dialog)) contents << task->ContentText()->toPlainText();
    };
    kit.Sim().Scenario(c.scenario);
    FillLogon();
    Window().ConnectExecute();
    ASSERT_TRUE(WaitUntil([&] { return !script.Shown.empty(); }));
    Settle(500);
    ASSERT_EQ(script.Shown.size(), c.logonAgain ? 2u : 1u);
    EXPECT_EQ(script.Shown[0].ClassName, QStringLiteral("forms::TTaskDialog"));
    EXPECT_TRUE(contents.value(0).startsWith(QString::fromLatin1(c.text))) << contents.value(0).toStdString();
    if (c.logonAgain) {
      EXPECT_EQ(script.Shown[1].ClassName, QStringLiteral("connection::TdlgHBLogon"));
    }
    EXPECT_EQ(Facade().State(), marketdata::mcsDisconnected);
    EXPECT_FALSE(Window().SessionOpenedFlag());
    kit.Sim().ClearFaults();
  }
}

// A user whom the program cannot serve is disconnected with the reason and
// may log on again.
TEST_F(SessionLifecycle, EmptyBoardsOrAnUnknownRoleDisconnectWithTheirTexts) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    std::string droppedMarketLines;
    const char* roles;
    const char* instruction;
  };
  const Case cases[] = {
      {"no boards", "row BOARDID=", kRoles, "You are not permitted to connect"},
      {"unknown role", "", R"(<RolePerms><Roles><Role Id="TechAdmin"/></Roles><Groups/><Actions/></RolePerms>)",
       "Unable to recognize user role"},
  };
  for (const Case& c : cases) {
    if (&c != cases) RestartWindow();
    SCOPED_TRACE(c.name);
    LoadMarket(fPassword, c.droppedMarketLines, dir.filePath(QStringLiteral("market.txt")));
    zyntest::LoadRoles(c.roles);
    txtest::ModalScript script{forms::mrClose, forms::mrCancel};
    FillLogon();
    Window().ConnectExecute();
    ASSERT_TRUE(WaitUntil([&] { return script.Shown.size() == 2; }));
    EXPECT_EQ(script.Shown[0].Text, QString::fromLatin1(c.instruction));
    EXPECT_EQ(script.Shown[1].ClassName, QStringLiteral("connection::TdlgHBLogon"));
    ASSERT_TRUE(WaitUntil([this] { return Facade().State() == marketdata::mcsDisconnected; }));
    Settle();
    EXPECT_EQ(script.Shown.size(), 2u);
    EXPECT_TRUE(Window().Hooks.isEmpty()) << Window().Hooks.join(u'|').toStdString();
  }
}

// A lost server asks whether to keep the windows; with the box left ticked
// the session goes on offline, its desktop untouched.
TEST_F(SessionLifecycle, LostServerWithTheBoxTickedKeepsTheWindowsOffline) {
  ASSERT_TRUE(OpenSession());
  txtest::ModalScript script{forms::mrClose, forms::mrClose};
  // The next call finds the server gone: here a table a window asks for.
  kit.Sim().Scenario("fault entry=ZynOpenTable lost");
  Facade().LoadTable(QStringLiteral("SECURITIES"), nullptr, false, {}, marketdata::tltReload, 0);
  ASSERT_TRUE(WaitUntil([this] { return Facade().State() == marketdata::mcsDisconnected; }));
  Settle();
  bool asked = false;
  for (const txtest::ShownDialog& d : script.Shown) asked = asked || d.Text.startsWith(QStringLiteral("Server unavailable at "));
  EXPECT_TRUE(asked);
  EXPECT_TRUE(Window().OfflineMode());
  EXPECT_FALSE(Window().Hooks.contains(QStringLiteral("SessionClosed abnormal"))) << Window().Hooks.join(u'|').toStdString();
  EXPECT_TRUE(Window().windowTitle().endsWith(QStringLiteral(" [offline mode]"))) << Window().windowTitle().toStdString();
}

// Refresh errors show at most once a minute, counted from the moment the
// last one was closed, and never while one is on screen. The kit's workers
// keep their clock still, so refreshes never fall due by themselves: the
// test hands the window failed refresh jobs as the principal client reports
// them.
TEST_F(SessionLifecycle, RefreshErrorsAreThrottledFromTheEndOfTheDisplay) {
  ASSERT_TRUE(OpenSession());
  connection::TZynClient* hb = Facade().Principal();
  const auto failRefresh = [this, hb] {
    connection::TZarelJob job(connection::mjtRefresh, false);
    job.Failed(-3, QStringLiteral("Refresh error"), QStringLiteral("(5) Busy"), QStringLiteral("ZynRefresh"));
    Window().ConnectionStatusChanged(hb, &job);
  };
  txtest::ModalScript script{forms::mrClose, forms::mrClose, forms::mrClose};
  // The user reads the first error for 30 s; another failure meanwhile shows nothing.
  script.Inspect = [&](QDialog*) {
    if (script.Shown.empty()) {
      kit.TickMs += 30000;
      failRefresh();
    }
  };
  const uint32_t closed = kit.TickMs + 30000;
  failRefresh();
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, QStringLiteral("Refresh error"));
  struct Step {
    uint32_t after;
    size_t shown;
  };
  // Ticks after the first error was closed. At 59000 the first is 89 s old:
  // counted from its start it would show again. The second closes at once.
  const Step steps[] = {{59000, 1}, {60000, 1}, {60001, 2}, {120001, 2}, {120002, 3}};
  for (const Step& step : steps) {
    kit.TickMs = closed + step.after;
    failRefresh();
    EXPECT_EQ(script.Shown.size(), step.shown) << step.after;
  }
  EXPECT_TRUE(Window().SessionOpenedFlag()) << "a refresh error ends no open session";
  EXPECT_EQ(script.Unexpected, 0);
}

// Quitting while connected asks once, disconnects, and closes the window
// only when the disconnect has ended.
TEST_F(SessionLifecycle, QuitAsksOnceAndClosesAfterTheDisconnect) {
  ASSERT_TRUE(OpenSession());
  txtest::ModalScript script{forms::mrYes};
  marketdata::TZarelClientState stateAtClose = marketdata::mcsConnected;
  EXPECT_FALSE(Window().close());
  EXPECT_EQ(Window().Closed, 0);
  ASSERT_TRUE(WaitUntil([&] {
    if (Window().Closed == 0) return false;
    stateAtClose = Facade().State();
    return true;
  }));
  EXPECT_EQ(stateAtClose, marketdata::mcsDisconnected);
  Settle();
  EXPECT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Unexpected, 0);
  EXPECT_EQ(Window().Closed, 1);
  EXPECT_TRUE(Window().Hooks.contains(QStringLiteral("SessionClosed")));
}

// The library receives the whole list, in order; the password reaches it and
// nothing else: no log, no file, and the dialog forgets it.
TEST_F(SessionLifecycle, TheLibraryGetsTheWholeListAndNoLogThePassword) {
  InterfaceID = QStringLiteral("IFC_TradeXX");
  InterfaceVersion = 56;
  ASSERT_TRUE(OpenSession(true));
  const QString base = kit.Settings().BasePath();
  QStringList args;
  for (const QString& line : QString::fromUtf8(SimCallLog()).split(u'\n'))
    if (line.section(u'\t', 1, 1) == QLatin1String("ZynConnectEx")) args = line.section(u'\t', 3, 3).split(u';', Qt::SkipEmptyParts);
  for (QString& a : args) a = a.trimmed();
  // No clearing interface is set: no clearing connection, so no log prefix.
  const QStringList expected{"Accept=NewStructure,AutoUpdate,CompactTraffic", "PacketSize=60000", "Transport=Pellor",
                             "JumboSize=2", "Interface=IFC_Trade56", "Logging=4,2", "LogFolder=" + base, "Server=",
                             "Service=", "CacheFolder=" + base + "IfaceCache", "LogLevel=30", "UserId=SIMTRADER01",
                             "Password=****", "Feedback=  x64", "Language=en"};
  EXPECT_EQ(args.join(u'|').toStdString(), expected.join(u'|').toStdString());
  EXPECT_TRUE(connection::HBLogonDialog(false)->edPassword()->text().isEmpty());
  const QByteArray secret = fPassword.toUtf8();
  EXPECT_FALSE(QByteArray(SimCallLog()).contains(secret));
  int logs = 0;
  QDirIterator files(base, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    logs += file.fileName().endsWith(QLatin1String(".log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(secret)) << file.fileName().toStdString();
  }
  EXPECT_GT(logs, 0) << "the library wrote its log where the list told it";
}

// While the clearing connection stays down each report signals its event;
// the event's earlier signals are forgotten only once 600000 ms have passed
// since it was appended or last renewed.
TEST_F(SessionLifecycle, ClearingEventIsRenewedAfterTenMinutes) {
  for (const char* name : {"SecondaryFailure", "SecondaryUnavail"}) {
    auto* action = new controls::TVyxBrowseAction(kit.Window.get());
    action->setObjectName(QString::fromLatin1(name));
    kit.Window->Actions()->Add(action);
  }
  ASSERT_TRUE(OpenSession());
  txtest::ModalScript script{forms::mrClose};
  auto* unavailable = dynamic_cast<controls::TVyxBrowseAction*>(Window().MainAction(QStringLiteral("SecondaryUnavail")));
  windows::TSignalManager* signalManager = Window().SignalManagerObject();
  ASSERT_NE(signalManager, nullptr);
  const uint32_t t0 = kit.TickMs;
  struct Step {
    uint32_t after;
    bool lit;
  };
  // The user looks at the signal after every report (it goes dark).
  const Step steps[] = {{0, true}, {300000, false}, {600000, false}, {600001, true}, {900001, false}, {1200002, true}};
  for (const Step& step : steps) {
    kit.TickMs = t0 + step.after;
    Window().ClearingStateChanged(Facade().Secondary(), marketdata::mcsDisconnected, nullptr);
    windows::TSignalItem* item = signalManager->FindItem(unavailable);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Active(), step.lit) << step.after;
    item->Reset();
  }
  Settle();
  EXPECT_EQ(script.Shown.size(), 1u) << "the clearing notice shows once a session";
  EXPECT_EQ(script.Shown.at(0).Text.toStdString(),
            (Facade().Secondary()->Name() + QStringLiteral(" is temporarily unavailable")).toStdString());
  Window().ClearingStateChanged(Facade().Secondary(), marketdata::mcsConnected, nullptr);
  EXPECT_EQ(signalManager->FindItem(unavailable), nullptr);
}

// A password about to expire is announced with the choice to change it now
// or later; an expired one must be changed. The password dialog is not part
// of this release, so changing it means logging on again.
TEST_F(SessionLifecycle, PasswordExpiryAsksAndAnExpiredPasswordLogsOnAgain) {
  QTemporaryDir dir;
  struct Case {
    const char* expiresIn;
    int answer;
    int kind;
    QList<int> buttons;
    bool opens;
  };
  const Case cases[] = {
      {"exp=3", forms::mrNo, forms::mtInformation, {forms::mrYes, forms::mrNo}, true},
      {"exp=3", forms::mrYes, forms::mtInformation, {forms::mrYes, forms::mrNo}, false},
      {"exp=0", forms::mrYes, forms::mtWarning, {forms::mrYes}, false},
  };
  for (const Case& c : cases) {
    if (&c != cases) RestartWindow();
    SCOPED_TRACE(std::string(c.expiresIn) + " answer " + std::to_string(c.answer));
    LoadMarket(fPassword, "", dir.filePath(QStringLiteral("market.txt")), "exp=-1", c.expiresIn);
    // Then the board dialog of an open session, or the logon dialog again.
    txtest::ModalScript script{c.answer, c.opens ? forms::mrOk : forms::mrCancel};
    FillLogon();
    Window().ConnectExecute();
    ASSERT_TRUE(WaitUntil([&] { return script.Shown.size() == 2; }));
    EXPECT_EQ(script.Shown[0].Kind, c.kind);
    EXPECT_EQ(script.Shown[0].Buttons, c.buttons);
    EXPECT_EQ(script.Shown[1].ClassName,
              c.opens ? QStringLiteral("connection::TdlgSelectBoards") : QStringLiteral("connection::TdlgHBLogon"));
    if (c.opens) {
      EXPECT_TRUE(Opened());
    }
    Facade().Disconnect();
    ASSERT_TRUE(WaitUntil([this] { return Facade().State() == marketdata::mcsDisconnected; }));
    Settle();
    EXPECT_EQ(script.Unexpected, 0);
  }
}

}  // namespace session_lifecycle_test
}  // namespace shell
