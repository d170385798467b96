// The worker thread of one trading-system connection: the only thread that
// calls the client library. Jobs wait in its queue (transactions overtake
// waiting table loads, a new refresh replaces a waiting one of the same
// system), run one at a time, and come back to the client as posted messages:
// 2024 (job done; the job is the message's payload), 2025 (connection
// state), 2027 (update list, a document as the payload), 2030 (about to announce the disconnected state; the worker
// waits until the client answers with AllowToDisconnect) and 2031 (a waiting
// job removed unrun, as the payload). A job its receiver does not take is
// freed with its message. Every job handed to AddJob
// comes back exactly once, or is a refresh dropped on purpose.
// Threading: AddJob, RevokeJob, ClearJobQueue, JobCount, Cancel of a waiting
// job, AllowToDisconnect, NotifyParsingData, AppendCompleteWait and the reads
// of the running job are for the user-interface thread; the runner's
// operations below are for the worker. The queue lock covers queue operations
// only, never a library call.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "connection/library/job_worker.h"
#include "connection/library/library_bridge.h"
#include "connection/library/jobs.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/application/posted_messages.h"
#include "marketdata/decoding/packet_framing.h"
#include "rtl/xml_document.h"

namespace connection {

class TZynThread;

// Messages the worker posts to its client.
inline constexpr uint32_t kZynMsgJobDone = 2024;
inline constexpr uint32_t kZynMsgStateChanged = 2025;
inline constexpr uint32_t kZynMsgUpdateList = 2027;
inline constexpr uint32_t kZynMsgDisconnecting = 2030;
inline constexpr uint32_t kZynMsgJobCancelled = 2031;

// What the worker needs of the world, replaceable so that tests control time.
// The worker owns it; it is called from the worker and the user-interface
// thread alike.
class IZynEnvironment {
public:
  virtual ~IZynEnvironment() = default;
  // Milliseconds, wrapping.
  virtual uint32_t TickCount() = 0;
  // Wall clock, microseconds.
  virtual int64_t WallMicros() = 0;
  // Where the client library is loaded from, with a trailing "/".
  virtual QString ProgramFolder() = 0;
};

// The program's: the steady clock, the system clock, and the given folder
// (the program's own when empty).
class TProgramZynEnvironment : public IZynEnvironment {
public:
  explicit TProgramZynEnvironment(const QString& aProgramFolder = QString());
  uint32_t TickCount() override;
  int64_t WallMicros() override;
  QString ProgramFolder() override { return fProgramFolder; }

private:
  QString fProgramFolder;
};

// Runs one job by kind against the library (connect, disconnect, select
// boards, load table, refresh, execute, close table, external data,
// certificate information, go offline). Returns false when the job turned out
// stale (an outdated refresh): the worker then frees it without a report.
class IZynJobRunner {
public:
  virtual ~IZynJobRunner() = default;
  virtual bool RunJob(TZynThread& Thread, TZarelJob& Job) = 0;
};

// An event that wakes one waiter and resets itself.
class TAutoResetEvent {
public:
  void Set();
  // Waits until set, or at most Timeout; true when it was set.
  bool WaitFor(std::chrono::milliseconds Timeout);
  // Waits until set or until Stop is true (checked whenever the event is set).
  void WaitOrStop(const std::atomic<bool>& Stop);

private:
  std::mutex fMutex;
  std::condition_variable fCondition;
  bool fSignalled = false;
};

class TZynThread : public std::enable_shared_from_this<TZynThread>,
                   public marketdata::IParsingObserver,
                   public IZynJobWorker {
public:
  // Starts the worker at once. An empty system name or a missing environment
  // is an assertion failure.
  // The worker keeps the object alive while it runs; dropping the last other
  // reference leaves it running until Stop.
  static std::shared_ptr<TZynThread> Create(rtl::Ref<foundation::IPostMessageListener> aWindow,
                                            bool aTurnOffAutoUpdate, const QString& aSystemName,
                                            foundation::TWordGender aSystemNameGender,
                                            std::unique_ptr<IZynJobRunner> aRunner,
                                            std::unique_ptr<IZynEnvironment> aEnvironment);
  ~TZynThread();
  TZynThread(const TZynThread&) = delete;
  TZynThread& operator=(const TZynThread&) = delete;

  // Marks the worker terminated, returns every waiting job with 2031 (refresh
  // jobs are freed), wakes the loop and releases a disconnect handshake.
  void Terminate();
  // Terminate, then wait at most Bound for the loop to end. A worker held
  // inside a library call is left to finish on its own (detached); false then.
  bool Stop(std::chrono::milliseconds Bound);
  bool Finished() const { return fFinished.load(); }

  // Queues a job; false when it was refused (freed, or reported with 2024).
  bool AddJob(std::unique_ptr<TZarelJob> aJob) override;
  // Frees waiting jobs that may be cancelled, of the kind and, when given, of
  // that handler, from the end of the queue; only the last one unless aRevokeAll.
  int RevokeJob(TZarelJobType aJobType, const TZarelJobDoneEvent* aOnDone, bool aRevokeAll) override;
  // Removes every waiting job (ClearAllJobs) or every one that may be
  // cancelled: refresh jobs are freed, the others come back with 2031 in their
  // queue order.
  void ClearJobQueue(bool ClearAllJobs) override;
  int JobCount() const override;

  // The job being run (never a connect or external-data job) and the tick
  // count when it started; none and 0 between jobs.
  TZarelJob* RunningJob() const { return fRunningJob.load(); }
  uint32_t JobStartTime() const { return fJobStartTime.load(); }

  void NotifyParsingData(bool ParsingInProgress) override;
  void AppendCompleteWait(int32_t Handle, int32_t Ref);
  void AllowToDisconnect() { fDisconnectingEvent.Set(); }
  bool HasSnapshot() const;
  TZynResult GetConnectionStats(TZynConnStats& Stats, QString& ErrMsg);
  void ResetStats() { fIvraBridge->ResetStats(); }
  void SetHeartbeatNeeded(bool Value);

  // A receiver of 2024 and 2031 calls it before it reads the job. The thread
  // sanitizer cannot see the handoff through the event queue of the
  // uninstrumented toolkit; this tells it. Does nothing in other builds.
  static void ReceiveJob(const TZarelJob* Job);

  // For the job runner, on the worker thread.
  TIvraBridge& IvraBridge() { return *fIvraBridge; }
  // Posts 2025; for marketdata::mcsDisconnected first 2030 and the wait for AllowToDisconnect.
  void ChangeState(marketdata::TZarelClientState aState, TZarelJob* aJob);
  // The text of a result code for this connection.
  QString FormatError(TZynResult Code);
  void PostUpdateList(std::unique_ptr<rtl::XmlDocument> Document);
  uint32_t TickCount() const { return fEnvironment->TickCount(); }
  // Logon: the session's heartbeat clock starts.
  void NoteLogon();
  // A transaction, board selection or logon went out: the heartbeat waits again.
  void NoteTransaction() { fLastTransactionTime.store(TickCount()); }
  // After a refresh ran: a failed or complete refresh of the first
  // complete-wait table ends its wait.
  void FinishCompleteWait(const TZarelRefreshJob& Job);
  void ClearCompleteWait();
  std::atomic<uint32_t>& LastOpenTableJob() { return fLastOpenTableJob; }
  std::vector<int32_t>& CloseOnExitTables() { return fCloseOnExitTables; }
  QByteArray LastSnapshot() const;
  void SetLastSnapshot(const QByteArray& Value);
  void SetConnection(int32_t SystemIndex, bool IsMaster);
  int32_t SystemIndex() const { return fSystemIndex.load(); }
  bool IsMaster() const { return fIsMaster.load(); }
  int32_t SessionId() const { return fSessionId.load(); }
  void SetSessionId(int32_t Value) { fSessionId.store(Value); }
  char SystemId() const { return fSystemId.load(); }
  void SetSystemId(char Value) { fSystemId.store(Value); }
  const QString& InterfaceID() const { return fInterfaceID; }
  void SetInterfaceID(const QString& Value) { fInterfaceID = Value; }
  bool TurnOffAutoUpdate() const { return fTurnOffAutoUpdate; }
  bool Terminated() const { return fTerminated.load(); }
  const QString& SystemName() const { return fSystemName; }

private:
  TZynThread(rtl::Ref<foundation::IPostMessageListener> aWindow, bool aTurnOffAutoUpdate, const QString& aSystemName,
             foundation::TWordGender aSystemNameGender, std::unique_ptr<IZynJobRunner> aRunner,
             std::unique_ptr<IZynEnvironment> aEnvironment);

  void Execute();
  bool HandleJobQueue();
  void RunJob(std::unique_ptr<TZarelJob>& Job, bool& Report);
  std::unique_ptr<TZarelJob> HeartbeatJob();
  std::unique_ptr<TZarelJob> CompleteWaitJob();
  // Job is borrowed (2025, 2030), or handed back with the message (2024, 2031).
  void Post(uint32_t Msg, uint64_t WParam, TZarelJob* Job);
  void Post(uint32_t Msg, std::unique_ptr<TZarelJob> Job);

  rtl::Ref<foundation::IPostMessageListener> fWindow;
  std::unique_ptr<IZynEnvironment> fEnvironment;
  std::unique_ptr<IZynJobRunner> fRunner;
  mutable std::mutex fQueueLock;
  std::deque<std::unique_ptr<TZarelJob>> fJobQueue;
  TAutoResetEvent fWakeupEvent;
  TAutoResetEvent fDisconnectingEvent;
  QString fSystemName;
  foundation::TWordGender fSystemNameGender;
  std::unique_ptr<TIvraBridge> fIvraBridge;
  std::atomic<int32_t> fSessionId{0};
  std::atomic<char> fSystemId{0};
  mutable std::mutex fSnapshotLock;
  QByteArray fLastSnapshot;
  std::atomic<uint32_t> fJobStartTime{0};
  std::atomic<TZarelJob*> fRunningJob{nullptr};
  QString fInterfaceID;
  bool fTurnOffAutoUpdate;
  std::vector<int32_t> fCloseOnExitTables;
  std::atomic<bool> fParsingInProgress{false};
  // The end of the parsing wakes a worker holding back a refresh at once.
  std::mutex fParsingLock;
  std::condition_variable fParsingDone;
  std::atomic<uint32_t> fSessionStartTime{0};
  std::atomic<uint32_t> fLastTransactionTime{0};
  std::atomic<bool> fHeartbeatNeeded{false};
  std::atomic<bool> fHeartbeatingStarted{false};
  std::atomic<int32_t> fSystemIndex{0};
  std::atomic<bool> fIsMaster{false};
  std::atomic<uint32_t> fLastOpenTableJob{0};
  mutable std::mutex fCompleteWaitGuard;
  std::vector<TRefreshInfo> fCompleteWaitTables;
  std::atomic<bool> fTerminated{false};
  std::atomic<bool> fFinished{false};
  std::mutex fFinishLock;
  std::condition_variable fFinishedCondition;
  std::thread fThread;
};

}  // namespace connection
