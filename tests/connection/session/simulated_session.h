// A whole trading session over the simulated library: the facade composed
// from the real clients, executor, job queues, refresh, store after logon,
// clock and table cache, as the program composes it, with the user's settings
// in a temporary folder. The session road's tests and the layers above that
// need a logged-on facade (the transaction dialogs) share it. Start makes
// the core application unless an application exists already; a test that
// shows a widget makes its own first.
#pragma once

#include <dlfcn.h>

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "connection/session/client_factory.h"
#include "connection/session/facade.h"
#include "connection/session/session_parts.h"
#include "connection/core_application_helpers.h"
#include "connection/session_prompts_helpers.h"
#include "connection/session/client.h"
#include "connection/session/job_queue.h"
#include "connection/library/job_runner.h"
#include "connection/logon_test_setup.h"
#include "connection/sim_library_helpers.h"
#include "connection/library/worker_thread.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "marketdata/description/market_types.h"
#include "marketdata/decoding/opened_tables.h"
#include "table/record.h"
#include "table/table.h"

namespace zyntest {

class SimulatedSession {
public:
  // Composes the facade over a fresh simulated market; nobody is logged on yet.
  void Start() {
    RegisterTerminalConfiguration();
    EnsureCoreApplication();
    LoadRoles();
    fSettings.SetFolder(fSettingsFolder.path());
    fPreviousSettings = foundation::OnGetSettings;
    foundation::OnGetSettings = [this] { return &fSettings; };
    // The edition's markets, as the program's start-up sets them.
    marketdata::SupportedMarketTypes = {table::mktEquities, table::mktClearing, table::mktFO, table::mktAuction};
    fSim = std::make_unique<SimLibrary>(TestFolder());
    fStore.reset(new table::TVyxStore(QStringLiteral("HB")));
    const QString folder = TestFolder();
    auto factory = std::make_unique<connection::TIvraClientFactory>(
        [this, folder](rtl::Ref<foundation::IPostMessageListener> Window) -> std::shared_ptr<connection::TZynThread> {
          auto thread = connection::TZynThread::Create(Window, fThreads.empty(), "System", foundation::wgMale,
                                                       std::make_unique<connection::TZynJobRunner>([] { return false; }),
                                                       std::make_unique<TestEnvironment>(folder));
          fThreads.push_back(thread);
          return thread;
        });
    // No report dialog may stop the road; the reports are kept instead.
    fPrompts.OnFatalReport = [this](const connection::TZynClient& Client, const connection::TFatalReport& Report) {
      fReports << Client.ID() + ": " + Report.MainText + " | " + Report.DetailText + " | " + Report.AdditionalText;
      return connection::kFatalCloseResult;
    };
    fManager = connection::ComposeIvraManager(nullptr, fStore.get(), std::move(factory), nullptr, fRights);
  }

  // Logs User on to the market and waits until the session is established;
  // false when it is not within the wait.
  bool Logon(const char* User = "SIMTRADER01") {
    connection::TZynClient* hb = fManager->Principal();
    fManager->Connect(foundation::dllLocal, "Sim", fSim->ConnectParams(User), fStore.get(), false);
    return WaitUntil([&] { return hb->Connected() && hb->ConnectEstablished(); });
  }

  // Logs User on to the whole market, the base file with every layer (the
  // kit's own market is the base file alone), with the base file's password;
  // false when the market does not load or the session is not established.
#ifdef ZYNSRL_MARKET_FILE
  bool LogonToLayeredMarket(const char* User = "SIMTRADER01") {
    void* library = dlopen((TestFolder() + "libzynsrl.so").toStdString().c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return false;
    auto loadMarket = reinterpret_cast<int32_t (*)(const char*)>(dlsym(library, "SimControlLoadMarket"));
    const bool loaded = loadMarket && loadMarket(ZYNSRL_MARKET_FILE) == 0;
    dlclose(library);
    if (!loaded) return false;
    QStringList params = fSim->ConnectParams(User);
    for (QString& param : params)
      if (param.startsWith(QStringLiteral("Password="))) param = QStringLiteral("Password=simtrade");
    connection::TZynClient* hb = fManager->Principal();
    fManager->Connect(foundation::dllLocal, "Sim", params, fStore.get(), false);
    return WaitUntil([&] { return hb->Connected() && hb->ConnectEstablished(); });
  }
#endif

  // Loads a table through the facade and waits for its completion; true when it succeeded.
  bool Load(const char* Table) {
    bool loaded = false, success = false;
    fManager->LoadTable(QString::fromLatin1(Table), nullptr, true,
                        [&](void*, marketdata::TZarelParamedJob* Job) {
                          loaded = true;
                          success = Job->Success();
                        },
                        marketdata::tltLoad, 0);
    return WaitUntil([&] { return loaded; }) && success;
  }

  // Logs off, stops the workers and puts the program's settings back.
  void Stop() {
    if (fManager && fManager->Principal()->Connected()) {
      fManager->Disconnect();
      WaitUntil([this] { return fManager->Principal()->State() == marketdata::mcsDisconnected; },
                std::chrono::seconds(5));
    }
    fManager.reset();
    for (auto& thread : fThreads) thread->Stop(std::chrono::seconds(10));
    fThreads.clear();
    WaitUntil([] { return false; }, std::chrono::milliseconds(20));
    fSim.reset();
    foundation::OnGetSettings = fPreviousSettings;
    marketdata::SupportedMarketTypes = {};
    LoadRoles("<RolePerms><Roles/><Groups/><Actions/></RolePerms>");
  }

  int Rows(const char* Table) const {
    table::TVyxTable* table = fManager->FindVyxTable(QString::fromLatin1(Table));
    return table ? table->Records()->Count() : -1;
  }

  // The opened tables as "name status handle".
  QString Opened() const {
    QString text = QStringLiteral(" opened");
    marketdata::TTableList& list =
        fManager->ClientFactory().Parts(fManager->Principal())->Group->Executor().OpenedTables();
    for (int i = 0; i < list.Count(); ++i) {
      const marketdata::TOpenedTable* t = list.GetTable(i);
      text += QStringLiteral(" %1 %2 %3").arg(t->TableName()).arg(int(t->Status())).arg(t->Handle());
    }
    return text;
  }

  QTemporaryDir fSettingsFolder;
  foundation::THBDefaultSettingsManager fSettings{false};
  std::function<foundation::TZarelSettingsManager*()> fPreviousSettings;
  std::unique_ptr<SimLibrary> fSim;
  table::VyxPtr<table::TVyxStore> fStore;
  std::vector<std::shared_ptr<connection::TZynThread>> fThreads;
  QStringList fReports;
  connectiontest::ScopedPrompts fPrompts;
  // The road's user has a role from the start.
  struct KnownRole : connection::IFacadeRights {
    bool RoleKnown() override { return true; }
  } fRights;
  std::unique_ptr<connection::TIvraManager> fManager;
};

}  // namespace zyntest
