// A main window made offscreen over the simulated trading system, as the
// program makes it: the real client factory, workers and facade, the user's
// settings in a temporary folder, a clock the test moves (TickMs), the names
// of the creation and destruction steps (Steps) and a script that answers the
// task dialogs the window shows (txtest::ModalScript, made by the test).
// Start makes the window, Finish logs off, destroys it and stops the workers;
// the destructor finishes a test that did not. Unless LogonOnFirstShow is
// set, showing the window does not lead to the logon.
#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "connection/core_application_helpers.h"
#include "connection/library/job_runner.h"
#include "connection/library/worker_thread.h"
#include "connection/logon_test_setup.h"
#include "connection/session/client.h"
#include "connection/session/client_factory.h"
#include "connection/session/facade.h"
#include "connection/session_prompts_helpers.h"
#include "connection/sim_library_helpers.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "marketdata/description/market_types.h"
#include "shell/main_window.h"
#include "transactions/transactions_test_kit.h"
#include "windows/base_browse.h"

namespace mwtest {

// The base window with the edition's behaviour switches set, as an edition's
// constructor sets them before the window's creation runs.
class KitWindow : public shell::TfmBaseMain {
public:
  KitWindow(shell::TMainWindowNeighbours Neighbours, shell::TInterfaceBehaviour Behaviour)
      : TfmBaseMain(std::move(Neighbours)) {
    SetGUIBehaviour(Behaviour);
  }
};

class MainWindowKit {
public:
  MainWindowKit() = default;
  ~MainWindowKit() { Finish(); }
  MainWindowKit(const MainWindowKit&) = delete;
  MainWindowKit& operator=(const MainWindowKit&) = delete;

  // What the test may set before Start. MakeWindow makes a window of the
  // test's own class (forms::CreateForm with the neighbours given).
  shell::TInterfaceBehaviour Behaviour;
  std::function<std::unique_ptr<shell::TfmBaseMain>(shell::TMainWindowNeighbours)> MakeWindow;
  QList<QIcon> StandardSheetIcons;
  QList<QIcon> AdditionalSheetIcons;
  std::function<void(const QString&)> AssertionReport;
  // Whether showing the window for the first time leads to the logon.
  bool LogonOnFirstShow = false;
  // The edition's markets, as the program's start-up sets them.
  table::TVyxMarketTypes Markets{table::mktEquities, table::mktClearing, table::mktFO, table::mktAuction};
  std::function<rtl::TDateTime()> Now;

  // Makes the main window (not shown).
  void Start() {
    EnsureFormsApplication();
    zyntest::RegisterTerminalConfiguration();
    zyntest::LoadRoles();
    fSettings.SetFolder(fSettingsFolder.path());
    fPreviousSettings = foundation::OnGetSettings;
    foundation::OnGetSettings = [this] { return &fSettings; };
    fSettings.GetGlobals()->SetConfirmQuit(true);
    marketdata::SupportedMarketTypes = Markets;
    fSim = std::make_unique<zyntest::SimLibrary>(zyntest::TestFolder());
    fPrompts.OnFatalReport = [this](const connection::TZynClient& Client, const connection::TFatalReport& Report) {
      Reports << Client.ID() + ": " + Report.MainText;
      return connection::kFatalCloseResult;
    };
    shell::TMainWindowNeighbours neighbours;
    neighbours.Rights = &fRights;
    neighbours.MakeClientFactory = [this] {
      const QString folder = zyntest::TestFolder();
      return std::make_unique<connection::TIvraClientFactory>(
          [this, folder](rtl::Ref<foundation::IPostMessageListener> Window) {
            auto thread = connection::TZynThread::Create(
                Window, fThreads.empty(), "System", foundation::wgMale,
                std::make_unique<connection::TZynJobRunner>([] { return false; }),
                std::make_unique<zyntest::TestEnvironment>(folder));
            fThreads.push_back(thread);
            return thread;
          });
    };
    neighbours.TickCount = [this] { return TickMs.load(); };
    neighbours.Trace = [this](const QString& Step) { Steps << Step; };
    neighbours.StandardSheetIcons = StandardSheetIcons;
    neighbours.AdditionalSheetIcons = AdditionalSheetIcons;
    neighbours.AssertionReport = AssertionReport;
    neighbours.Now = Now;
    neighbours.LogonOnFirstShow = LogonOnFirstShow;
    if (MakeWindow)
      Window = MakeWindow(std::move(neighbours));
    else
      Window = forms::CreateForm<KitWindow>(std::move(neighbours), Behaviour);
  }

  // Logs the window's facade on as User and waits for the session; false
  // when it is not established within the wait.
  // The board dialog of the logon keeps the boards offered; the wait ends
  // when the session is open.
  // UntilOpen false: the wait ends once the boards are chosen (a window that
  // holds the choice back keeps the session from opening).
  bool Logon(const char* User = "SIMTRADER01", bool UntilOpen = true) {
    connection::TIvraManager* facade = Window->IvraManagerObject();
    txtest::ModalScript boards{forms::mrOk};
    facade->Connect(foundation::dllLocal, "Sim", fSim->ConnectParams(User), Window->MainStore(), false);
    shell::TfmBaseMain* window = Window.get();
    return zyntest::WaitUntil([facade, window, UntilOpen, &boards] {
      return facade->Principal()->Connected() && facade->Principal()->ConnectEstablished() &&
             (UntilOpen ? window->InitState() == shell::isInitialized : !boards.Shown.empty());
    });
  }

  // Logs off, destroys the window, stops the workers and puts the settings back.
  void Finish() {
    if (!fSim) return;
    if (Window) {
      connection::TIvraManager* facade = Window->IvraManagerObject();
      if (facade && facade->Principal()->Connected()) {
        facade->Disconnect();
        zyntest::WaitUntil([facade] { return facade->Principal()->State() == marketdata::mcsDisconnected; },
                           std::chrono::seconds(5));
      }
      Window.reset();
    }
    for (auto& thread : fThreads) thread->Stop(std::chrono::seconds(10));
    fThreads.clear();
    zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(20));
    fSim.reset();
    foundation::OnGetSettings = fPreviousSettings;
    marketdata::SupportedMarketTypes = {};
    zyntest::LoadRoles("<RolePerms><Roles/><Groups/><Actions/></RolePerms>");
  }

  // Runs the main action Name once it is enabled and answers the one table
  // window then open; nullptr when the action never enables or not exactly
  // one table window opens.
  windows::TfrBaseBrowse* OpenTableWindow(const char* Name) {
    QAction* action = Window->MainAction(QString::fromLatin1(Name));
    if (!action || !zyntest::WaitUntil([&] {
          Window->UpdateActions();
          return action->isEnabled();
        }))
      return nullptr;
    action->trigger();
    const QList<windows::TfrBaseBrowse*> windows = Window->findChildren<windows::TfrBaseBrowse*>();
    return windows.size() == 1 ? windows.first() : nullptr;
  }

  zyntest::SimLibrary& Sim() { return *fSim; }
  foundation::THBDefaultSettingsManager& Settings() { return fSettings; }

  std::unique_ptr<shell::TfmBaseMain> Window;
  std::atomic<uint32_t> TickMs{100000};
  QStringList Steps;
  QStringList Reports;

private:
  QTemporaryDir fSettingsFolder;
  foundation::THBDefaultSettingsManager fSettings{false};
  std::function<foundation::TZarelSettingsManager*()> fPreviousSettings;
  std::unique_ptr<zyntest::SimLibrary> fSim;
  std::vector<std::shared_ptr<connection::TZynThread>> fThreads;
  connectiontest::ScopedPrompts fPrompts;
  struct KnownRole : connection::IFacadeRights {
    bool RoleKnown() override { return true; }
  } fRights;
};

}  // namespace mwtest
