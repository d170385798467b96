// The facade's test bed, for the headless tests and the one that answers a
// dialog: a trading session "HB" and a clearing session "RE" made by the
// client factory, with or without workers over the simulated library. The
// executor and the job queue are stand-ins: one records what the facade
// forwards, the other hands every job to the worker at once. SetUp makes the
// core application; a test with widgets makes its own first.
#pragma once

#include "connection/session/facade.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>

#include <QDateTime>

#include "connection/library/library_bridge.h"
#include "connection/session/system_datetime.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/reference_tables.h"
#include "marketdata/engine/zyn_library.h"
#include "rtl/date_time.h"
#include "table/expression/expression_library.h"
#include "marketdata/reference/security_attributes.h"
#include "table/params.h"
#include "table/record.h"
#include "connection/session/client_factory.h"
#include "connection/core_application_helpers.h"
#include "connection/session_prompts_helpers.h"
#include "connection/session/client.h"
#include "connection/library/job_runner.h"
#include "connection/sim_library_helpers.h"
#include "connection/library/worker_thread.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "table/table.h"
#include "table/view.h"

namespace {

using namespace connection;
using marketdata::TZarelClientState;
using zyntest::WaitUntil;

// Records the calls it gets, each led by its own name.
class RecordingExecutor : public IIvraExecutor {
public:
  // Log is held by reference, so the list must outlive the executor. Executors given the same list
  // write into one sequence, and the leading name tells their entries apart.
  RecordingExecutor(QString Name, QStringList& Log) : fName(std::move(Name)), fLog(Log) {}
  // The parameters and the done event are dropped, so no completion is ever signalled from here.
  // Flags are logged as digits: for an executor named HB, a complete load of table T with type 0
  // and user reference 5 gives "HB load T complete=1 type=0 ref=5".
  int64_t LoadTable(const QString& TableName, const table::TVyxParams*, bool Complete, marketdata::TZarelJobDoneEvent,
                    marketdata::TTableLoadType LoadType, int64_t UserRef) override {
    fLog << QStringLiteral("%1 load %2 complete=%3 type=%4 ref=%5")
                .arg(fName, TableName)
                .arg(Complete)
                .arg(int(LoadType))
                .arg(UserRef);
    // Incremented before it is returned, so the first load yields 101, the second 102, and no two
    // loads of one executor share a reference.
    return ++fLastRef;
  }
  // Hands the caller's own reference back, so a reload keeps the reference it started with and
  // leaves fLastRef alone.
  int64_t ReloadTable(int64_t ViewInfo, const table::TVyxParams*, bool CloseIfUnused) override {
    fLog << QStringLiteral("%1 reload %2 close=%3").arg(fName).arg(ViewInfo).arg(CloseIfUnused);
    return ViewInfo;
  }
  int64_t ReloadQuotesWithParams(const QString& TableName, const QString& FieldName,
                                 const table::TVyxParams*) override {
    fLog << QStringLiteral("%1 quotes %2 %3").arg(fName, TableName, FieldName);
    return 0;
  }
  // Only the transaction name is kept. The done event is not called, so a test that needs a
  // completion must raise it itself.
  void Execute(const QString& TransName, const table::TVyxParams*, const TZarelJobDoneEvent&, int64_t,
               TZarelJobFlags, TZynClient*) override {
    fLog << QStringLiteral("%1 execute %2").arg(fName, TransName);
  }
  void ClearTableForParams(table::TVyxTable*, const table::TVyxParams*) override {}
  rtl::Variant GetOpenedTableParam(int64_t, const QString&) override { return {}; }
  void SelectBoards(const QStringList& BoardList) override {
    fLog << QStringLiteral("%1 boards %2").arg(fName, BoardList.join(u','));
  }
  void ClearBoardSensitiveData(const QStringList&) override {}
  void UpdateValueSetFlags() override {}
  // Reports success without writing anything and leaves no log entry.
  bool SaveSessionMetadata(const QString&) override { return true; }
  bool SaveSessionStore(const QString&, const QString&, const QString&, bool) override { return true; }

private:
  QString fName;
  QStringList& fLog;
  int64_t fLastRef = 100;
};

// Hands every job to the worker at once and counts the connect jobs.
class WorkerQueue : public IZynJobQueue {
public:
  // Thread may be null; Add then stores the jobs instead of passing them on.
  explicit WorkerQueue(TZynThread* Thread) : fThread(Thread) {}
  void Add(std::unique_ptr<TZarelJob> Job, TJobAddMode) override {
    // The type has to be read before the move below, which leaves Job empty. Connect jobs are
    // counted with or without a worker.
    if (Job->JobType() == mjtConnect) ++Connects;
    if (fThread)
      fThread->AddJob(std::move(Job));
    else
      Kept.push_back(std::move(Job));
  }
  void ReleaseWaiting() override {}
  // Clears only the worker's queue. Jobs in Kept stay there for a test to inspect, and the
  // argument is ignored.
  void Clear(bool) override {
    if (fThread) fThread->ClearJobQueue(true);
  }
  void JobDone(TZarelJob&) override {}
  void SetState(TZarelClientState) override {}
  void DropListeners() override {}
  int Connects = 0;
  std::vector<std::unique_ptr<TZarelJob>> Kept;

private:
  // Not owned. The fixture's fThreads shares ownership of the worker and keeps it alive after the
  // clients are gone.
  TZynThread* fThread;
};

class IvraManagerFixture : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureCoreApplication();
    // Must exist before Make, which passes the raw pointer to the manager.
    fStore.reset(new table::TVyxStore(QStringLiteral("Main")));
  }

  // The order matters: the clients go first, while their workers still exist, and only then are
  // the workers stopped through the fixture's own references. The last wait has a condition that
  // never holds, so it runs until its 20 ms limit.
  void TearDown() override {
    fAuxiliary.reset();
    fManager.reset();
    for (auto& thread : fThreads) thread->Stop(std::chrono::seconds(10));
    WaitUntil([] { return false; }, std::chrono::milliseconds(20));
  }

  // WithWorkers: the clients' workers call the simulated library in Folder.
  void Make(bool WithWorkers) {
    const QString folder = zyntest::TestFolder();
    TZynClient::TThreadFactory threads = [this, WithWorkers, folder](rtl::Ref<foundation::IPostMessageListener> Window)
        -> std::shared_ptr<TZynThread> {
      if (!WithWorkers) return nullptr;
      auto thread = TZynThread::Create(Window, true, "System", foundation::wgMale,
                                       std::make_unique<TZynJobRunner>([] { return false; }),
                                       std::make_unique<zyntest::TestEnvironment>(folder));
      fThreads.push_back(thread);
      return thread;
    };
    auto factory = std::make_unique<TIvraClientFactory>(threads, [this](TZynThread* Thread) {
      auto queue = std::make_unique<WorkerQueue>(Thread);
      // The raw pointer is noted before ownership leaves with the return, so QueueOf counts queues
      // in the order they were made, from 0.
      fQueues.push_back(queue.get());
      return queue;
    });
    // No report dialog may stop a test; the reports are kept instead.
    fPrompts.OnFatalReport = [this](const TZynClient& Client, const TFatalReport& Report) {
      // A report from the trading session is stored as "HB: " followed by its main text.
      fReports << Client.ID() + ": " + Report.MainText;
      return kFatalCloseResult;
    };
    // Made before the factory is moved into the manager below; afterwards this pointer is empty.
    auto principal = factory->Make("HB", "Trading System", foundation::wgMale, nullptr, 0);
    fManager = std::make_unique<TIvraManager>(
        nullptr, fStore.get(), std::move(factory), std::move(principal),
        [this](TIvraSessionCoordinator&, TZynClient* Principal, const std::vector<TZynClient*>&, TZynClient*) {
          // Named after the principal's ID, so that ID leads each entry in fLog.
          return std::make_unique<RecordingExecutor>(Principal->ID(), fLog);
        },
        TIvraManagerNeighbours{fSessionParts, fRights});
    fHBIface.SetSystemCount(2);
  }

  void Tick(bool Online = true) {
    TZarelSessionTimerBroadcast tick(Online);
    fManager->HandleBroadcast(&tick);
  }

  // The trading session logs on to the simulator; the clearing client is
  // configured to follow it.
  void ConnectPrincipal(zyntest::SimLibrary& Sim) {
    // Needs Make to have run first, with workers, since the wait below depends on the connect job
    // being carried out.
    fManager->RegisterConnectParam("INTERFACE", "IFC_Trade56", false)
        .RegisterConnectParam("SERVER", "sim", false)
        .RegisterConnectParam("HOST", "localhost", false);
    fManager->Connect(foundation::dllLocal, "Sim", Sim.ConnectParams(), fStore.get(), false);
    TZynClient* hb = fManager->Principal();
    // The logon completes on the worker, so Connect returning proves nothing yet; both flags must
    // be up. A failed assertion here leaves only this helper, so the calling test goes on unless
    // it checks for a fatal failure.
    ASSERT_TRUE(WaitUntil([&] { return hb->Connected() && hb->ConnectEstablished(); }))
        << hb->ErrorMessage().toStdString();
    ASSERT_TRUE(fManager->MultiConnected());
  }

  // Made is a zero-based index. An index with no queue, negative ones included, throws instead of
  // reading past the end.
  WorkerQueue* QueueOf(int Made) { return fQueues.at(size_t(Made)); }

  // The trading and clearing sessions' descriptions are the test's own.
  class SessionParts : public TNullFacadeSessionParts {
  public:
    explicit SessionParts(IvraManagerFixture& T) : t(T) {}
    // Clients are matched by address, not by ID, and looked up at each call, so fManager must
    // already be set. Any other client, fAuxiliary for instance, gets null.
    marketdata::TZarelIface* Market(const TZynClient& Client) override {
      if (&Client == t.fManager->Principal()) return &t.fHBIface;
      if (&Client == t.fManager->Secondary()) return &t.fREIface;
      return nullptr;
    }

  private:
    IvraManagerFixture& t;
  };
  struct Rights : IFacadeRights {
    // Read at each call, so a test can change it midway.
    bool Known = true;
    bool RoleKnown() override { return Known; }
  };

  QStringList fLog;
  QStringList fReports;
  SessionParts fSessionParts{*this};
  Rights fRights;
  connectiontest::ScopedPrompts fPrompts;
  // Non-owning: an entry is valid only as long as the queue it points to.
  std::vector<WorkerQueue*> fQueues;
  std::vector<std::shared_ptr<TZynThread>> fThreads;
  // Declared before fHBIface, which takes its address, and so destroyed after it.
  marketdata::TSecurityAttributeList fSecurities;
  marketdata::TZarelIface fHBIface{rtl::Ref<marketdata::IZarelIfaceHost>(), nullptr, &fSecurities, {}};
  marketdata::TZarelIface fREIface{rtl::Ref<marketdata::IZarelIfaceHost>(), nullptr, nullptr, {}};
  table::VyxPtr<table::TVyxStore> fStore;
  // Left empty by the fixture; a test may put a further client here, and TearDown releases it
  // before the manager.
  std::unique_ptr<TZynClient> fAuxiliary;
  // Declared last so that it is destroyed first, ahead of the store, descriptions and session
  // parts it works with.
  std::unique_ptr<TIvraManager> fManager;
};

}  // namespace
