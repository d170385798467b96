// What the binding and worker tests share: the simulated client library steered
// through its control entry points (a market whose password only this run
// knows, fault switches, held calls), a message sink that records what a
// worker posts, and a job runner that makes each kind's library call.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "connection/session/client.h"
#include "connection/library/worker_thread.h"
#include "foundation/application/posted_messages.h"
#include "rtl/ref.h"

namespace zyntest {

// The folder of the test program, with a trailing "/": the full library lies there.
QString TestFolder();
// The folder of a variant of the library ("no-structure-ex"), with a trailing "/".
QString VariantFolder(const char* Variant);

// How many calls of the transaction TransName a library's CallLog holds.
int TransactionCalls(const QString& Log, const char* TransName);

// The simulated library in a folder, opened for its control entry points (the
// binding loads the very same object). Loads a market with a fresh password.
class SimLibrary {
public:
  explicit SimLibrary(const QString& Folder);
  ~SimLibrary();

  void Scenario(const char* Lines);
  int Release(const char* EntryPoint);
  int HeldCalls();
  // The library's log of entry-point calls, one line each.
  QString CallLog();
  void ClearFaults();
  // Runs a transaction for a user straight in the market (as another
  // terminal would): the result code, and the reply text in Reply.
  int ExecAs(const char* User, const char* TransName, const std::string& Params, std::string* Reply = nullptr);
  // Connect parameters of a user of the market.
  QStringList ConnectParams(const char* User = "SIMTRADER01") const;

private:
  void* fHandle = nullptr;
  std::string fPassword;
  std::string fMarketPath;
};

// How long a wait lasts unless it says: in the sanitizers' build, several
// times longer. A wait that names its time (a test letting timers run for a
// while) keeps it.
#ifdef VYX_TEST_WAIT_SCALE
inline constexpr std::chrono::milliseconds kDefaultWait = std::chrono::seconds(10 * VYX_TEST_WAIT_SCALE);
#else
inline constexpr std::chrono::milliseconds kDefaultWait = std::chrono::seconds(10);
#endif

// Pumps the user-interface thread's events until Done or the timeout; Done's last answer.
bool WaitUntil(const std::function<bool()>& Done, std::chrono::milliseconds Timeout = kDefaultWait);

// Records the worker's posts in arrival order and owns the jobs that come back.
class MessageSink : public rtl::RefCounted, public foundation::IPostMessageListener {
public:
  struct Entry {
    uint32_t Msg;
    uint64_t WParam;
    connection::TZarelJob* Job;  // owned through Owned for 2024 and 2031, else borrowed
  };
  void WndProc(foundation::TMessage& Message) override;

  std::vector<Entry> Entries;
  std::vector<std::unique_ptr<connection::TZarelJob>> Owned;
  // The update lists that came with 2027, in arrival order.
  std::vector<std::unique_ptr<rtl::XmlDocument>> UpdateLists;
  // Answers 2030 at once through this worker, unless cleared.
  std::weak_ptr<connection::TZynThread> Worker;
  bool AnswerDisconnect = true;

  // The jobs that came back with Msg, in arrival order.
  std::vector<connection::TZarelJob*> Jobs(uint32_t Msg) const;
  int Count(uint32_t Msg) const;
};

// Makes each kind's library call as the job execution will, in its simplest
// form; Before runs first and may throw.
class TestRunner : public connection::IZynJobRunner {
public:
  bool RunJob(connection::TZynThread& Thread, connection::TZarelJob& Job) override;
  std::function<void(connection::TZarelJob&)> Before;
};

// The worker's environment in tests: the library in Folder, the tick count
// Tick holds (1000 when none), the system's wall clock. Tick must outlive the worker.
class TestEnvironment : public connection::TProgramZynEnvironment {
public:
  explicit TestEnvironment(const QString& Folder, const std::atomic<uint32_t>* Tick = nullptr)
      : TProgramZynEnvironment(Folder), fTick(Tick) {}
  uint32_t TickCount() override { return fTick ? fTick->load() : 1000u; }

private:
  const std::atomic<uint32_t>* fTick;
};

// A client's job queue with no waiting: every job goes straight to the worker,
// or is kept when there is none. Counts the releases the client asks for.
class WorkerQueue : public connection::IZynJobQueue {
public:
  explicit WorkerQueue(connection::TZynThread* Thread = nullptr) : fThread(Thread) {}
  void Add(std::unique_ptr<connection::TZarelJob> Job, connection::TJobAddMode) override {
    if (fThread)
      fThread->AddJob(std::move(Job));
    else
      Kept.push_back(std::move(Job));
  }
  void ReleaseWaiting() override { ++Released; }
  void Clear(bool) override {
    if (fThread) fThread->ClearJobQueue(true);
  }
  void JobDone(connection::TZarelJob&) override {}
  void SetState(marketdata::TZarelClientState) override {}
  void DropListeners() override {}

  int Released = 0;
  std::vector<std::unique_ptr<connection::TZarelJob>> Kept;

private:
  connection::TZynThread* fThread;
};

}  // namespace zyntest
