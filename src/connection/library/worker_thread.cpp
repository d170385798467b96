/*
 * Runs jobs for one trading system on a worker thread of its own and sends the results to a window
 * as posted messages. AddJob queues a job and wakes Execute, which calls HandleJobQueue until
 * nothing is left; each pass picks one job, runs it through the bridge and the runner, and posts
 * it back. The queue, the tables awaiting completion and the last snapshot each have their own
 * lock, while simple flags and times are atomic. A job belongs to the queue, then to the worker,
 * then to the message that returns it. Terminate asks the worker to end, and Stop also waits for
 * it within a bound.
 */
#include "connection/library/worker_thread.h"

#include <QElapsedTimer>
#include <chrono>
#include <pthread.h>

#include "connection/library/library_consts.h"
#include "foundation/settings/settings_manager.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"

#if defined(__SANITIZE_THREAD__)
// These mark the handover of a job between threads for the thread sanitizer: Post releases,
// ReceiveJob acquires. Other builds leave them out.
extern "C" void __tsan_acquire(void* Address);
extern "C" void __tsan_release(void* Address);
#endif

namespace connection {

namespace {

// Milliseconds of the steady clock, so changes of the system time do not disturb intervals. The
// 32-bit value wraps after about 49.7 days, so compare times by unsigned difference only.
uint32_t SystemTickCount() {
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

bool WaitsBehindTransactions(TZarelJobType Type) {
  return Type == mjtLoadTable || Type == mjtRefresh || Type == mjtDelayedLoadTable;
}

}  // namespace

TProgramZynEnvironment::TProgramZynEnvironment(const QString& aProgramFolder)
    : fProgramFolder(aProgramFolder.isEmpty() ? foundation::ProgramFolder() : aProgramFolder) {}

uint32_t TProgramZynEnvironment::TickCount() { return SystemTickCount(); }

int64_t TProgramZynEnvironment::WallMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The signal stays set until a wait takes it, so a Set before the wait is not lost; several in a
// row count as one.
void TAutoResetEvent::Set() {
  {
    std::lock_guard lock(fMutex);
    fSignalled = true;
  }
  fCondition.notify_all();
}

// Returns true when signalled and false on timeout. The signal is used up in the same locked step.
bool TAutoResetEvent::WaitFor(std::chrono::milliseconds Timeout) {
  std::unique_lock lock(fMutex);
  const bool set = fCondition.wait_for(lock, Timeout, [this] { return fSignalled; });
  fSignalled = false;
  return set;
}

// Stop is looked at only when the condition is woken, so whoever raises it must also call Set, as
// Terminate does.
void TAutoResetEvent::WaitOrStop(const std::atomic<bool>& Stop) {
  std::unique_lock lock(fMutex);
  fCondition.wait(lock, [&] { return fSignalled || Stop.load(); });
  fSignalled = false;
}

// The only start of the thread here: it begins once the object is fully built. A system name and
// an environment are required; a null runner is accepted, but then RunJob raises for the jobs that
// need one.
std::shared_ptr<TZynThread> TZynThread::Create(rtl::Ref<foundation::IPostMessageListener> aWindow,
                                               bool aTurnOffAutoUpdate, const QString& aSystemName,
                                               foundation::TWordGender aSystemNameGender,
                                               std::unique_ptr<IZynJobRunner> aRunner,
                                               std::unique_ptr<IZynEnvironment> aEnvironment) {
  if (aSystemName.isEmpty()) rtl::RaiseAssertion("Core\\rkZynThread", 1525, rtl::AssertText("aSystemName <> ''"));
  VYX_ASSERT(aEnvironment != nullptr, "The worker has no environment");
  std::shared_ptr<TZynThread> thread(new TZynThread(std::move(aWindow), aTurnOffAutoUpdate, aSystemName,
                                                    aSystemNameGender, std::move(aRunner), std::move(aEnvironment)));
  // The worker holds its own reference, so a worker left running (held in a
  // library call at shutdown) never outlives its object.
  thread->fThread = std::thread([self = thread] { self->Execute(); });
  return thread;
}

TZynThread::TZynThread(rtl::Ref<foundation::IPostMessageListener> aWindow, bool aTurnOffAutoUpdate,
                       const QString& aSystemName, foundation::TWordGender aSystemNameGender,
                       std::unique_ptr<IZynJobRunner> aRunner, std::unique_ptr<IZynEnvironment> aEnvironment)
    : fWindow(std::move(aWindow)),
      fEnvironment(std::move(aEnvironment)),
      fRunner(std::move(aRunner)),
      fSystemName(aSystemName),
      fSystemNameGender(aSystemNameGender),
      fTurnOffAutoUpdate(aTurnOffAutoUpdate) {
  // The bridge's clock callback holds this plain pointer, so the environment must live as long as
  // the bridge uses the callback.
  IZynEnvironment* environment = fEnvironment.get();
  fIvraBridge =
      std::make_unique<TIvraBridge>(environment->ProgramFolder(), [environment] { return environment->WallMicros(); });
}

TZynThread::~TZynThread() {
  // A std::thread still joinable when destroyed ends the program, so it must be joined or detached
  // here. The worker cannot join itself.
  if (!fThread.joinable()) return;
  // The last reference is dropped either by the worker itself as it ends, or
  // by an owner after the worker ended.
  if (fThread.get_id() == std::this_thread::get_id())
    fThread.detach();
  else
    fThread.join();
}

// Only asks and does not wait. The flag goes up first, so that AddJob refuses new jobs and the
// waits released below find it set. Queued jobs go back as cancelled, except refreshes.
void TZynThread::Terminate() {
  fTerminated.store(true);
  ClearJobQueue(true);
  fWakeupEvent.Set();
  // Releases a worker that holds back a finished refresh until parsing is done.
  NotifyParsingData(false);
  // A worker waiting in the disconnect handshake must not keep a quitting program waiting.
  fDisconnectingEvent.Set();
}

// True means the worker has ended. False after the bound means it was still running; it is then
// detached and its own reference keeps the object alive.
bool TZynThread::Stop(std::chrono::milliseconds Bound) {
  Terminate();
  {
    std::unique_lock lock(fFinishLock);
    fFinishedCondition.wait_for(lock, Bound, [this] { return fFinished.load(); });
  }
  if (!fThread.joinable() || fThread.get_id() == std::this_thread::get_id()) return fFinished.load();
  if (fFinished.load()) {
    fThread.join();
    return true;
  }
  // Held inside a library call: it ends by itself once the call returns.
  fThread.detach();
  return false;
}

void TZynThread::NotifyParsingData(bool ParsingInProgress) {
  {
    // Changed under the lock, so the worker cannot miss the notification between testing the flag
    // and going to sleep.
    std::lock_guard lock(fParsingLock);
    fParsingInProgress.store(ParsingInProgress);
  }
  if (!ParsingInProgress) fParsingDone.notify_all();
}

// To be called by the receiver of a posted job before it reads the job; it does nothing outside
// sanitizer builds.
void TZynThread::ReceiveJob(const TZarelJob* Job) {
#if defined(__SANITIZE_THREAD__)
  if (Job) __tsan_acquire(const_cast<TZarelJob*>(Job));
#endif
}

// Lends the job: the message carries a bare pointer and the worker stays the owner, so the
// receiver must not free it.
void TZynThread::Post(uint32_t Msg, uint64_t WParam, TZarelJob* Job) {
#if defined(__SANITIZE_THREAD__)
  if (Job) __tsan_release(Job);
#endif
  foundation::PostMessage(fWindow, Msg, WParam, reinterpret_cast<int64_t>(Job));
}

// Gives the job away: ownership travels in the message payload.
void TZynThread::Post(uint32_t Msg, std::unique_ptr<TZarelJob> Job) {
#if defined(__SANITIZE_THREAD__)
  if (Job) __tsan_release(Job.get());
#endif
  foundation::PostMessage(fWindow, Msg, 0, 0, foundation::TMessagePayload(std::move(Job)));
}

// True means queued. A null or already executed job, or one that comes after Terminate, is refused
// without a message and freed.
bool TZynThread::AddJob(std::unique_ptr<TZarelJob> aJob) {
  if (fTerminated.load() || !aJob || aJob->JobState() == mjsExecuted) return false;
  // A negative handle means no connection, and then only a connect job may wait. A refresh is
  // dropped silently; another job is failed and posted as done, so its sender still gets an
  // answer.
  if (fIvraBridge->Handle() < 0 && aJob->JobType() != mjtConnect) {
    if (aJob->JobType() == mjtRefresh) return false;
    aJob->Failed(kZynNotConnected, fIvraBridge->ErrorText(kZynNotConnected), FormatError(kZynNotConnected),
                 QStringLiteral("AddJob"));
    Post(kZynMsgJobDone, std::move(aJob));
    return false;
  }
  // Read now, because aJob is empty once it has moved into the queue.
  const TZarelJobType type = aJob->JobType();
  {
    std::lock_guard lock(fQueueLock);
    switch (type) {
      case mjtRefresh: {
        const int32_t system = aJob->SystemIndex();
        // One waiting refresh per system is enough: the new one replaces those not yet started,
        // while refreshes of other systems stay.
        std::erase_if(fJobQueue, [system](const std::unique_ptr<TZarelJob>& Waiting) {
          return Waiting->JobType() == mjtRefresh && Waiting->SystemIndex() == system;
        });
        fJobQueue.push_back(std::move(aJob));
        break;
      }
      case mjtExecute: {
        // Transactions overtake waiting table loads and refreshes.
        auto place = fJobQueue.end();
        while (place != fJobQueue.begin() && WaitsBehindTransactions((*std::prev(place))->JobType())) --place;
        // With Execute A, LoadTable, Refresh waiting, a new Execute B steps back over the last two
        // and lands directly after A. Transactions thus keep their own order.
        fJobQueue.insert(place, std::move(aJob));
        break;
      }
      default:
        fJobQueue.push_back(std::move(aJob));
        break;
    }
  }
  // A delayed load waits for the next pass of the loop.
  if (type != mjtDelayedLoadTable) fWakeupEvent.Set();
  return true;
}

// Takes matching jobs from the newest backwards, and just the newest one unless aRevokeAll is set.
// A null aOnDone matches any handler. Revoked jobs are freed without a message; the count is
// returned.
int TZynThread::RevokeJob(TZarelJobType aJobType, const TZarelJobDoneEvent* aOnDone, bool aRevokeAll) {
  // Declared outside the lock, so the jobs are destroyed after the queue is free again.
  std::vector<std::unique_ptr<TZarelJob>> revoked;
  {
    std::lock_guard lock(fQueueLock);
    for (auto it = fJobQueue.end(); it != fJobQueue.begin();) {
      --it;
      TZarelJob& job = **it;
      if (!job.CanCancel() || job.JobType() != aJobType || (aOnDone && !(job.OnDone() == *aOnDone))) continue;
      revoked.push_back(std::move(*it));
      // Erase gives the position after the removed job, and the decrement at the top of the loop
      // then reaches the one before it.
      it = fJobQueue.erase(it);
      if (!aRevokeAll) break;
    }
  }
  return int(revoked.size());
}

// With ClearAllJobs false, jobs that cannot be cancelled stay in the queue. Refreshes are removed
// without a message.
void TZynThread::ClearJobQueue(bool ClearAllJobs) {
  // Jobs are gathered first and posted after the lock is released, so no message is sent while the
  // queue is held.
  std::vector<std::unique_ptr<TZarelJob>> removed;
  {
    std::lock_guard lock(fQueueLock);
    for (auto it = fJobQueue.begin(); it != fJobQueue.end();) {
      if (ClearAllJobs || (*it)->CanCancel()) {
        removed.push_back(std::move(*it));
        it = fJobQueue.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Back to the client in queue order, so that jobs queued again keep their order.
  for (std::unique_ptr<TZarelJob>& job : removed)
    if (job->JobType() != mjtRefresh) Post(kZynMsgJobCancelled, std::move(job));
  fLastOpenTableJob.store(0);
}

// Counts waiting jobs only; the running one has already left the queue.
int TZynThread::JobCount() const {
  std::lock_guard lock(fQueueLock);
  return int(fJobQueue.size());
}

// Tables are completed one at a time in the order they are added here.
void TZynThread::AppendCompleteWait(int32_t Handle, int32_t Ref) {
  std::lock_guard lock(fCompleteWaitGuard);
  fCompleteWaitTables.push_back({Handle, Ref});
}

// A table leaves the list when its data is complete or its refresh failed. A success with data
// still to come keeps it in front, so the next pass asks for more.
void TZynThread::FinishCompleteWait(const TZarelRefreshJob& Job) {
  if (Job.Success() && !Job.AllDataGot()) return;
  if (Job.Packet().size() != 1) return;
  std::lock_guard lock(fCompleteWaitGuard);
  // Compared with the front again, because the list may have been cleared while the job ran.
  if (!fCompleteWaitTables.empty() && fCompleteWaitTables.front() == Job.Packet().front())
    fCompleteWaitTables.erase(fCompleteWaitTables.begin());
}

void TZynThread::ClearCompleteWait() {
  std::lock_guard lock(fCompleteWaitGuard);
  fCompleteWaitTables.clear();
}

bool TZynThread::HasSnapshot() const {
  std::lock_guard lock(fSnapshotLock);
  return !fLastSnapshot.isEmpty();
}

QByteArray TZynThread::LastSnapshot() const {
  std::lock_guard lock(fSnapshotLock);
  return fLastSnapshot;
}

void TZynThread::SetLastSnapshot(const QByteArray& Value) {
  std::lock_guard lock(fSnapshotLock);
  fLastSnapshot = Value;
}

TZynResult TZynThread::GetConnectionStats(TZynConnStats& Stats, QString& ErrMsg) {
  return fIvraBridge->ConnectionStatsText(Stats, ErrMsg);
}

void TZynThread::SetHeartbeatNeeded(bool Value) {
  // Only a real change resets the start flag; the next heartbeat is then timed from the session
  // start again. Setting the same value twice has no effect.
  if (fHeartbeatNeeded.exchange(Value) != Value) fHeartbeatingStarted.store(false);
}

void TZynThread::NoteLogon() {
  // One reading for both times, so the session and its last transaction start out equal.
  const uint32_t now = TickCount();
  fSessionStartTime.store(now);
  fLastTransactionTime.store(now);
}

void TZynThread::SetConnection(int32_t SystemIndex, bool IsMaster) {
  fSystemIndex.store(SystemIndex);
  fIsMaster.store(IsMaster);
}

// Disconnected is a handshake: the window is told first, and the state change is posted only after
// fDisconnectingEvent is set or the worker is terminated. The job is merely lent, so it must stay
// alive throughout.
void TZynThread::ChangeState(marketdata::TZarelClientState aState, TZarelJob* aJob) {
  if (aState == marketdata::mcsDisconnected) {
    Post(kZynMsgDisconnecting, 0, aJob);
    fDisconnectingEvent.WaitOrStop(fTerminated);
  }
  Post(kZynMsgStateChanged, aState, aJob);
}

void TZynThread::PostUpdateList(std::unique_ptr<rtl::XmlDocument> Document) {
  foundation::PostMessage(fWindow, kZynMsgUpdateList, 1, 0, foundation::TMessagePayload(std::move(Document)));
}

// The master with system index 0 gets the plain error text. Elsewhere kZynNotConnected and
// kZynNoMoreData give the "not connected" sentence with the system's name in its gender. Other
// codes give the error text, preceded by the system name unless this is the master.
QString TZynThread::FormatError(TZynResult Code) {
  const bool master = fIsMaster.load();
  if ((master && fSystemIndex.load() == 0) || (Code != kZynNotConnected && Code != kZynNoMoreData)) {
    const QString text = fIvraBridge->ErrorText(Code);
    return master ? text : fSystemName + QStringLiteral(": ") + text;
  }
  return rtl::Format(foundation::Genderize(ZynConst(QStringLiteral("ClearingNotConnected")), fSystemNameGender),
                     fSystemName);
}

std::unique_ptr<TZarelJob> TZynThread::HeartbeatJob() {
  if (!fHeartbeatNeeded.load() || fIvraBridge->Handle() < 0) return nullptr;
  // The first heartbeat is due 1000 ms after the session start, later ones 4900 ms after the last
  // transaction. With a last time of 4294967290 and now at 4894 the unsigned difference is 6 +
  // 4894 = 4900, so it is due despite the wrap.
  const uint32_t now = TickCount();
  // Wrapping differences, as the tick count wraps.
  const bool due = fHeartbeatingStarted.load() ? now - fLastTransactionTime.load() > 4899
                                               : now - fSessionStartTime.load() > 999;
  if (!due) return nullptr;
  fHeartbeatingStarted.store(true);
  return std::make_unique<TZarelHeartbeatJob>();
}

// Asks for the front table only and leaves it in the list; FinishCompleteWait takes it out.
std::unique_ptr<TZarelJob> TZynThread::CompleteWaitJob() {
  if (fIvraBridge->Handle() < 0) return nullptr;
  std::lock_guard lock(fCompleteWaitGuard);
  if (fCompleteWaitTables.empty()) return nullptr;
  auto job = std::make_unique<TZarelRefreshJob>(fSystemIndex.load(), fLastOpenTableJob.load(), 1);
  job->AddTable(fCompleteWaitTables.front().Handle, fCompleteWaitTables.front().Ref);
  return job;
}

void TZynThread::Execute() {
  // Linux allows 15 characters for a thread name; a longer one would be refused.
  pthread_setname_np(pthread_self(), "zynsrl-worker");
  while (!fTerminated.load()) {
    // The timeout matters as much as the signal: once a second the queue is looked at anyway,
    // which is how heartbeats fall due and delayed loads start on an idle connection.
    fWakeupEvent.WaitFor(std::chrono::milliseconds(1000));
    try {
      while (!fTerminated.load() && HandleJobQueue()) {
      }
    } catch (...) {
      // Nothing outside a job may stop the worker: the connection ends instead.
      try {
        ChangeState(marketdata::mcsDisconnected, nullptr);
      } catch (...) {
        // Posting failed as well; the queue is still emptied below.
      }
      ClearJobQueue(true);
    }
  }
  {
    // Set under the lock that Stop waits with, so the end cannot slip in between its test and its
    // sleep.
    std::lock_guard lock(fFinishLock);
    fFinished.store(true);
  }
  fFinishedCondition.notify_all();
}

// Job types the worker settles itself are handled here; the rest go to the runner, whose result
// says whether the job is reported.
void TZynThread::RunJob(std::unique_ptr<TZarelJob>& Job, bool& Report) {
  switch (Job->JobType()) {
    case mjtDelayedLoadTable: {
      const auto* load = static_cast<TZarelLoadTableJob*>(Job.get());
      // The pause holds up the whole worker, so other jobs wait these 500 ms too. No table is read
      // here; the job just comes back as successful.
      if (load->fWaitForExternalLookup) std::this_thread::sleep_for(std::chrono::milliseconds(500));
      Job->SetResult(true, 0, QString(), QString(), QString());
      break;
    }
    case mjtClearJobQueue:
      // A clear job that cannot be cancelled empties the queue completely; one that can spares the
      // jobs that cannot.
      ClearJobQueue(!Job->CanCancel());
      Job->SetResult(true, 0, QString(), QString(), QString());
      break;
    default:
      // HandleJobQueue catches this like any other exception: the job comes back failed and the
      // connection is ended.
      if (!fRunner) throw rtl::Exception(rtl::Format("No runner for %s", JobTypeName(Job->JobType())));
      Report = fRunner->RunJob(*this, *Job);
      break;
  }
}

// Handles at most one job and returns false when there was none, which sends Execute back to
// waiting. A due heartbeat comes first, then a table awaiting completion, then the queue.
bool TZynThread::HandleJobQueue() {
  std::unique_ptr<TZarelJob> job = HeartbeatJob();
  if (!job) job = CompleteWaitJob();
  bool cancelled = false;
  {
    std::lock_guard lock(fQueueLock);
    // A disconnect at the front of the queue goes ahead of a heartbeat or completion job, which is
    // then freed unused.
    if (!fJobQueue.empty() && (!job || fJobQueue.front()->JobType() == mjtDisconnect)) {
      job = std::move(fJobQueue.front());
      fJobQueue.pop_front();
    }
    // From here on Cancel refuses the job.
    if (job) cancelled = !job->TakeForRun();
  }
  if (!job) return false;

  const int64_t execTimeBefore = fIvraBridge->ExecTime();
  // While it runs, the job can be seen by other threads through fRunningJob and fJobStartTime;
  // connect and external data jobs are left out.
  const bool publish = job->JobType() != mjtConnect && job->JobType() != mjtExtData;
  if (publish) {
    fJobStartTime.exchange(TickCount());
    fRunningJob.exchange(job.get());
  }
  bool report = true;
  bool unexpected = false;
  try {
    // A cancelled job is not run but still passes through the rest, so its sender gets it back.
    if (fIvraBridge->LoadZynApi(job.get()) && !cancelled) RunJob(job, report);
  } catch (const std::exception& e) {
    report = true;
    unexpected = true;
    job->Failed(kZynUnexpectedError, QStringLiteral("Unknown Error"), QString::fromUtf8(e.what()),
                QStringLiteral("HandleJobQueue"));
  } catch (...) {
    report = true;
    unexpected = true;
    job->Failed(kZynUnexpectedError, QStringLiteral("Unknown Error"), QString(), QStringLiteral("HandleJobQueue"));
  }
  // After an unexpected exception the connection is ended in order: announce, disconnect, unload
  // the library, then report the final state. The job is lent to both state messages and therefore
  // posted only afterwards.
  if (unexpected) {
    // The job still comes back even when ending the connection fails too.
    try {
      ChangeState(marketdata::mcsDisconnecting, job.get());
      QString text;
      if (fIvraBridge->Loaded()) fIvraBridge->Disconnect(text);
      fIvraBridge->UnloadApi();
      ChangeState(marketdata::mcsDisconnected, job.get());
    } catch (...) {
      // Ending the connection failed as well; the job is reported below all the same.
    }
  }
  // Must come before the job is freed or posted, or fRunningJob would point to a job the worker no
  // longer owns.
  if (publish) {
    fJobStartTime.exchange(0);
    fRunningJob.exchange(nullptr);
  }
  if (!report) return true;  // a stale refresh, freed unreported

  job->SetQuvoExecTime(fIvraBridge->ExecTime() - execTimeBefore);
  // Marks the job as used up; AddJob refuses a job in this state.
  job->SetJobState(mjsExecuted);
  if (job->JobType() == mjtRefresh) {
    // A refresh packet never overtakes the decoding of the previous one.
    std::unique_lock lock(fParsingLock);
    fParsingDone.wait(lock, [this] { return !fParsingInProgress.load(); });
  }
  // The receiver owns the job from here on and may free it at once, so nothing below may touch it.
  Post(kZynMsgJobDone, std::move(job));
  return true;
}

}  // namespace connection
