// The main window's session over the simulated trading system: each test
// logs on through the logon dialog as a user would, and the simulator's
// fault switches make the session fail where the test wants it to.
#include "shell/main_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <iostream>

#include "connection/dialogs/logon_dialog.h"
#include "connection/dialogs/password_edit.h"
#include "connection/session/client.h"
#include "connection/session/facade.h"
#include "controls/actions/display_actions.h"
#include "foundation/application/action_lists.h"
#include "shell/connect_params.h"
#include "shell/main_window_test_kit.h"
#include "windows/signals.h"

namespace shell {
namespace session_lifecycle_test {

using zyntest::WaitUntil;

// The base window, recording the hooks the lifecycle calls. The initial
// tables and the board choice are sent as the base hooks send them.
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
    fInitState = isInitializing;
    IvraManager()->SelectBoards(BoardList);
  }
  void SessionOpened() override { Hooks << QStringLiteral("SessionOpened"); }
  void SessionClosed(bool Abnormal) override {
    Hooks << (Abnormal ? QStringLiteral("SessionClosed abnormal") : QStringLiteral("SessionClosed"));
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

class SessionLifecycle : public ::testing::Test {
protected:
  void SetUp() override {
    kit.MakeWindow = [](TMainWindowNeighbours Neighbours) -> std::unique_ptr<TfmBaseMain> {
      return forms::CreateForm<SessionWindow>(std::move(Neighbours));
    };
    kit.Start();
    connection::RegisterHBLogonDialog();
    connection::ResetLogonCommandLineCount();
    auto* globals = kit.Settings().TypedGlobals();
    foundation::THBConnection* profile = globals->TypedConnections()->Add();
    profile->SetName(QStringLiteral("Sim"));
    profile->SetKind(foundation::dllLocal);
    profile->SetUser(QStringLiteral("SIMTRADER01"));
    globals->Connections()->InitCurrent(profile);
    // The boards the user chose last time: the board dialog offers them.
    for (const char* board : {"SMBD", "SMNG", "SMST"}) kit.Settings().TypedProfile()->SelectedBoards().Add(board);
    for (const QString& line : kit.Sim().ConnectParams())
      if (line.startsWith(QStringLiteral("Password="))) fPassword = line.mid(9);
  }

  void TearDown() override {
    kit.Finish();
    InterfaceID.clear();
    InterfaceVersion = -1;
  }

  SessionWindow& Window() { return static_cast<SessionWindow&>(*kit.Window); }
  connection::TIvraManager& Facade() { return *kit.Window->IvraManagerObject(); }

  // Fills the logon dialog as the user would and leaves it accepted, so that
  // the next Connect logs on without showing it.
  connection::TdlgHBLogon* FillLogon(bool Logging = false) {
    connection::TdlgHBLogon* dialog = connection::HBLogonDialog(true);
    dialog->cbUser()->setEditText(QStringLiteral("SIMTRADER01"));
    dialog->edPassword()->SetSecretText(fPassword);
    dialog->TurnOnLogging()->setHidden(false);
    dialog->TurnOnLogging()->setChecked(Logging);
    dialog->setResult(forms::mrOk);
    return dialog;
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
    ASSERT_TRUE(Opened());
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

}  // namespace session_lifecycle_test
}  // namespace shell
