// A whole trading session over the simulated library: the facade composed
// from the real clients, executor, job queues, refresh, store after logon,
// clock and table cache, as the program composes it. SetUp makes the core
// application; a test that shows a widget makes its own first.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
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
#include "marketdata/description/cell_renderers.h"
#include "marketdata/config/config_documents.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/market_types.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/xml_document.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/view.h"

namespace {

using namespace connection;
using zyntest::WaitUntil;

class SessionRoadFixture : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    zyntest::RegisterTerminalConfiguration();
  }

  void SetUp() override {
    EnsureCoreApplication();
    zyntest::LoadRoles();
    fSettings.SetFolder(fSettingsFolder.path());
    foundation::OnGetSettings = [this] { return &fSettings; };
    // The edition's markets, as the program's start-up sets them.
    marketdata::SupportedMarketTypes = {table::mktEquities, table::mktClearing, table::mktFO, table::mktAuction};
    fSim = std::make_unique<zyntest::SimLibrary>(zyntest::TestFolder());
    fStore.reset(new table::TVyxStore(QStringLiteral("HB")));
    const QString folder = zyntest::TestFolder();
    auto factory = std::make_unique<TIvraClientFactory>(
        [this, folder](rtl::Ref<foundation::IPostMessageListener> Window) -> std::shared_ptr<TZynThread> {
          auto thread = TZynThread::Create(Window, fThreads.empty(), "System", foundation::wgMale,
                                           std::make_unique<TZynJobRunner>([] { return false; }),
                                           std::make_unique<zyntest::TestEnvironment>(folder));
          fThreads.push_back(thread);
          return thread;
        });
    // No report dialog may stop the road; the reports are kept instead.
    fPrompts.OnFatalReport = [this](const TZynClient& Client, const TFatalReport& Report) {
      fReports << Client.ID() + ": " + Report.MainText + " | " + Report.DetailText + " | " + Report.AdditionalText;
      return kFatalCloseResult;
    };
    fManager = ComposeIvraManager(nullptr, fStore.get(), std::move(factory), nullptr, fRights);
  }

  void TearDown() override {
    if (fManager && fManager->Principal()->Connected()) {
      fManager->Disconnect();
      WaitUntil([this] { return fManager->Principal()->State() == marketdata::mcsDisconnected; },
                std::chrono::seconds(5));
    }
    fManager.reset();
    for (auto& thread : fThreads) thread->Stop(std::chrono::seconds(10));
    WaitUntil([] { return false; }, std::chrono::milliseconds(20));
    foundation::OnGetSettings = nullptr;
    marketdata::SupportedMarketTypes = {};
    zyntest::LoadRoles("<RolePerms><Roles/><Groups/><Actions/></RolePerms>");
  }

  int Rows(const char* Table) const {
    table::TVyxTable* table = fManager->FindVyxTable(QString::fromLatin1(Table));
    return table ? table->Records()->Count() : -1;
  }

  QTemporaryDir fSettingsFolder;
  foundation::THBDefaultSettingsManager fSettings{false};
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

  std::unique_ptr<zyntest::SimLibrary> fSim;
  table::VyxPtr<table::TVyxStore> fStore;
  std::vector<std::shared_ptr<TZynThread>> fThreads;
  QStringList fReports;
  connectiontest::ScopedPrompts fPrompts;
  // The road's user has a role from the start.
  struct KnownRole : IFacadeRights {
    bool RoleKnown() override { return true; }
  } fRights;
  std::unique_ptr<TIvraManager> fManager;
};

}  // namespace
