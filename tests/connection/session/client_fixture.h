// The connection client without a worker, as its tests drive it: messages are
// handed to WndProc as the worker would post them, timer ticks come from a fake
// tick source, and the job queue and the neighbours are stand-ins that record
// what they were asked. Used by the client's tests and by the dialog tests that
// show the client's prompts.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "connection/client_hooks_helpers.h"
#include "connection/core_application_helpers.h"
#include "connection/session/client.h"
#include "connection/sim_library_helpers.h"
#include "foundation/application/posted_messages.h"
#include "table/table.h"

namespace connectiontest {

using namespace connection;
using marketdata::TZarelClientState;

struct QueueEntry {
  TZarelJobType Kind;
  TJobAddMode Mode;
  QString Params;
};

// Records the queue's calls in one log with the neighbours' calls.
class FakeQueue : public IZynJobQueue {
public:
  explicit FakeQueue(QStringList& Log) : fLog(Log) {}
  void Add(std::unique_ptr<TZarelJob> Job, TJobAddMode Mode) override {
    fLog << QStringLiteral("add %1 %2 %3").arg(JobTypeName(Job->JobType())).arg(int(Mode)).arg(Job->ParamString());
    Added.push_back(std::move(Job));
  }
  void ReleaseWaiting() override { fLog << QStringLiteral("release"); }
  void Clear(bool ClearWorker) override { fLog << QStringLiteral("clear %1").arg(ClearWorker); }
  void JobDone(TZarelJob& Job) override { fLog << QStringLiteral("done %1").arg(JobTypeName(Job.JobType())); }
  void SetState(TZarelClientState State) override { fLog << QStringLiteral("state %1").arg(int(State)); }
  void DropListeners() override { fLog << QStringLiteral("drop listeners"); }

  std::vector<std::unique_ptr<TZarelJob>> Added;

private:
  QStringList& fLog;
};

class ZynClientTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureCoreApplication();
    fStore.reset(new table::TVyxStore(QStringLiteral("ZynClientTest")));
  }

  TZynClient& Make(int32_t SystemIndex, zyntest::ClientSlots Services = {}) {
    Services.ApplyPendingPackets = [this](TZynClient&) { fLog << QStringLiteral("apply"); };
    Services.TickCount = [this] { return fNow; };
    Services.JobStartTime = [this] { return fStart; };
    if (!Services.ShowFatalReport)
      Services.ShowFatalReport = [this](const TFatalReport& R) {
        fReports.push_back(R);
        return kFatalCloseResult;
      };
    // The client made before stays with its hooks until the new one replaces it.
    auto hooks = std::make_unique<zyntest::ClientHooks>(std::move(Services));
    fClient = std::make_unique<TZynClient>(
        SystemIndex == 0 ? "HB" : "RE", SystemIndex == 0 ? "Trading System" : "Clearing System", foundation::wgMale,
        nullptr, [](auto) { return nullptr; },
        [this](TZynThread*) {
          auto queue = std::make_unique<FakeQueue>(fLog);
          fQueue = queue.get();
          return queue;
        },
        hooks->Neighbours(), SystemIndex);
    fHooks = std::move(hooks);
    fClient->OnJobDone = [this](TZynClient*, TZarelJob* Job) {
      fLog << QStringLiteral("reported %1 %2").arg(JobTypeName(Job->JobType()), Job->ErrorMsg());
    };
    return *fClient;
  }

  void Send(uint32_t Msg, uint64_t WParam = 0, int64_t LParam = 0) {
    foundation::TMessage m{Msg, WParam, LParam, -1};
    fClient->WndProc(m);
  }
  // A job handed back as the worker does, as the message's payload.
  void Send(uint32_t Msg, std::unique_ptr<TZarelJob> Job) {
    foundation::TMessagePayload payload(std::move(Job));
    foundation::TMessage m{Msg, 0, 0, -1, &payload};
    fClient->WndProc(m);
  }
  void Complete(std::unique_ptr<TZarelJob> Job) { Send(kZynMsgJobDone, std::move(Job)); }
  void SetState(TZarelClientState State) { Send(kZynMsgStateChanged, State, 0); }
  static std::unique_ptr<TZarelJob> Failed(TZarelJobType Kind) {
    auto job = std::make_unique<TZarelJob>(Kind, true);
    job->Failed(kZynNotConnected, QStringLiteral("Cls"), QStringLiteral("lost"), QStringLiteral("Src"));
    return job;
  }
  static std::unique_ptr<TZarelConnectJob> ConnectJob(bool Success, TSnapshotRestoreResult Restored = srrNone) {
    auto job = std::make_unique<TZarelConnectJob>(QStringList(), 0, QByteArray(), foundation::dllLocal, 0, true);
    job->SetResult(Success, Success ? 0 : -5, {}, Success ? QString() : QStringLiteral("no way"), {});
    job->fSnapshotRestored = Restored;
    return job;
  }
  static void Pump() { zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(20)); }

  QStringList fLog;
  FakeQueue* fQueue = nullptr;
  std::vector<TFatalReport> fReports;
  uint32_t fNow = 0;
  uint32_t fStart = 0;
  std::unique_ptr<zyntest::ClientHooks> fHooks;
  std::unique_ptr<TZynClient> fClient;
  table::VyxPtr<table::TVyxStore> fStore;
};

}  // namespace connectiontest
