// The client's job queue: which jobs go to the worker by kind and state, where
// kept jobs wait, the count of jobs a caller waits for with the busy cursor,
// interrupting waiting jobs and telling listeners.
#include "connection/session/job_queue.h"

#include <gtest/gtest.h>

#include <QObject>
#include <stdexcept>

#include "marketdata/description/iface.h"

namespace {

using namespace connection;
using marketdata::TZarelClientState;

// Keeps the jobs handed to the worker; revokes and clears do nothing.
class KeepingWorker : public TNullZynJobWorker {
public:
  // The jobs go into a vector owned by the test, so they can be looked at after the queue has
  // handed them over and even after the worker is gone.
  explicit KeepingWorker(std::vector<std::unique_ptr<TZarelJob>>& Jobs) : fJobs(Jobs) {}
  bool AddJob(std::unique_ptr<TZarelJob> Job) override {
    fJobs.push_back(std::move(Job));
    return true;
  }

protected:
  std::vector<std::unique_ptr<TZarelJob>>& fJobs;
};

// Also records what the queue asks of the worker: each revoke (which frees
// two jobs), each clear, and the jobs it holds.
class RecordingWorker : public KeepingWorker {
public:
  RecordingWorker(std::vector<std::unique_ptr<TZarelJob>>& Jobs, int& Revokes, std::vector<bool>& Cleared)
      : KeepingWorker(Jobs), fRevokes(Revokes), fCleared(Cleared) {}
  int RevokeJob(TZarelJobType, const TZarelJobDoneEvent*, bool) override {
    ++fRevokes;
    // The fixed 2 lets a test tell the worker's share of an interrupt count from the queue's own.
    return 2;
  }
  void ClearJobQueue(bool ClearAll) override { fCleared.push_back(ClearAll); }
  int JobCount() const override { return int(fJobs.size()); }

private:
  int& fRevokes;
  std::vector<bool>& fCleared;
};

class JobQueueTest : public ::testing::Test {
protected:
  JobQueueTest() {
    fQueue.ShowBusyCursor = [this](bool Busy) { fCursor << (Busy ? "busy" : "normal"); };
  }

  // A table job needs both a connected state and a market description before it may go to the
  // worker. Tests that leave this out have their table jobs kept waiting.
  void Ready() {
    fQueue.SetState(marketdata::mcsConnected);
    fQueue.SetMarket(&fIface);
  }
  static std::unique_ptr<TZarelJob> Job(TZarelJobType Kind) { return std::make_unique<TZarelJob>(Kind, true); }

  marketdata::TZarelIface fIface{nullptr, nullptr, nullptr, {}};
  std::vector<std::unique_ptr<TZarelJob>> fWorker;
  int fRevokes = 0;
  std::vector<bool> fCleared;
  QStringList fCursor;
  RecordingWorker fRecording{fWorker, fRevokes, fCleared};
  // The queue holds a reference to the worker, and the worker to the members above it. Being
  // declared last, the queue is built last and destroyed first.
  TZynJobQueue fQueue{fRecording};
};

TEST_F(JobQueueTest, EachKindGoesToTheWorkerOnlyInItsState) {
  // The order of the setups matters: the loop compares them with >=, so each later one includes
  // the market of kReady.
  enum Setup { kDisconnected, kConnectedNoMarket, kReady, kReadyWithWaiting };
  // A dropped job is neither given to the worker nor kept, so both counts stay unchanged. In the
  // table this happens only to mjtRefresh, whenever the queue is not ready or other jobs wait.
  enum Outcome { kWorker, kKept, kDropped };
  const struct {
    TZarelJobType kind;
    Outcome outcome[4];
  } cases[] = {
      {mjtConnect, {kWorker, kWorker, kWorker, kWorker}},
      {mjtExecute, {kWorker, kWorker, kWorker, kWorker}},
      {mjtSelectBoards, {kKept, kWorker, kWorker, kWorker}},
      {mjtExtData, {kKept, kWorker, kWorker, kWorker}},
      {mjtClearJobQueue, {kKept, kWorker, kWorker, kWorker}},
      {mjtCertInfo, {kKept, kWorker, kWorker, kWorker}},
      {mjtDisconnect, {kKept, kWorker, kWorker, kKept}},
      {mjtGoOffline, {kKept, kWorker, kWorker, kKept}},
      {mjtLoadTable, {kKept, kKept, kWorker, kKept}},
      {mjtCloseTable, {kKept, kKept, kWorker, kKept}},
      {mjtDelayedLoadTable, {kKept, kKept, kWorker, kKept}},
      {mjtRefresh, {kDropped, kDropped, kWorker, kDropped}},
  };
  for (const auto& c : cases) {
    for (int setup = kDisconnected; setup <= kReadyWithWaiting; ++setup) {
      // Each combination gets its own queue, so a job kept in one cannot influence the next. Only
      // the job vector is shared, and it is cleared before the append.
      KeepingWorker keeping(fWorker);
      TZynJobQueue queue(keeping);
      if (setup != kDisconnected) queue.SetState(marketdata::mcsConnected);
      if (setup >= kReady) queue.SetMarket(&fIface);
      // A load appended while disconnected is kept, and connecting again does not release it. That
      // gives a connected queue with one job waiting, behind which a disconnect or a table job has
      // to queue up.
      if (setup == kReadyWithWaiting) {
        queue.SetState(marketdata::mcsDisconnected);
        queue.Append(Job(mjtLoadTable));
        queue.SetState(marketdata::mcsConnected);
      }
      // The last setup starts with one job waiting, so the difference is checked and not the
      // total.
      const int waitingBefore = queue.WaitingCount();
      fWorker.clear();
      const bool toWorker = queue.Append(Job(c.kind));
      const std::string name = JobTypeName(c.kind).toStdString() + " setup " + std::to_string(setup);
      EXPECT_EQ(toWorker, c.outcome[setup] == kWorker) << name;
      EXPECT_EQ(int(fWorker.size()), c.outcome[setup] == kWorker ? 1 : 0) << name;
      EXPECT_EQ(queue.WaitingCount() - waitingBefore, c.outcome[setup] == kKept ? 1 : 0) << name;
    }
  }
}

TEST_F(JobQueueTest, KeptJobsWaitInOrderAndAFailedOneGoesInFront) {
  fQueue.Append(Job(mjtLoadTable));
  fQueue.Append(Job(mjtCloseTable));
  // Appended jobs wait as load, close. jamFirst puts the delayed load before them and jamLast the
  // board selection after them, which gives the order expected below.
  fQueue.Add(Job(mjtDelayedLoadTable), jamFirst);
  fQueue.Add(Job(mjtSelectBoards), jamLast);
  Ready();
  // A disconnect asked for while jobs wait stays behind them.
  fQueue.Append(Job(mjtDisconnect));
  // Becoming ready sends nothing by itself. The kept jobs go to the worker only with this call,
  // from the front to the back.
  fQueue.ReleaseWaiting();
  std::vector<TZarelJobType> kinds;
  for (const auto& j : fWorker) kinds.push_back(j->JobType());
  EXPECT_EQ(kinds, (std::vector<TZarelJobType>{mjtDelayedLoadTable, mjtLoadTable, mjtCloseTable, mjtSelectBoards,
                                               mjtDisconnect}));
  EXPECT_EQ(fQueue.WaitingCount(), 0);
}

TEST_F(JobQueueTest, WaitableTransactionsShowTheBusyCursorUntilTheLastIsDone) {
  QObject owner;
  struct Handler {
    void Done(QObject*, TZarelJob*) {}
  } handler;
  const TZarelJobDoneEvent onDone = rtl::MakeDelegate(&handler, &Handler::Done);
  auto execute = [&](TZarelJobFlags Flags, bool WithCallback) {
    auto job = TZarelExecuteJob::CreateFailed(nullptr, nullptr, Flags);
    if (WithCallback) job->SetOnDone(onDone);
    return job;
  };
  fQueue.Append(execute({}, true));
  fQueue.Append(execute({mjfNotWaitable}, true));
  fQueue.Append(execute({}, false));
  fQueue.Append(execute({}, true));
  // Only a transaction with a callback and without mjfNotWaitable is counted, which leaves the
  // first and the last of the four. The cursor changes on the step from 0 to 1, so the second one
  // adds no further "busy".
  EXPECT_EQ(fQueue.WaitableCount(), 2);
  EXPECT_TRUE(fQueue.Waiting());
  EXPECT_EQ(fCursor, QStringList{"busy"});

  // A negative count is ignored and the 2 stays.
  fQueue.SetWaitableCount(-1);
  EXPECT_EQ(fQueue.WaitableCount(), 2);
  // All four jobs are reported done, but the two that were never counted must not lower the count.
  // It goes from 2 to 0, and the cursor returns to normal once.
  for (const auto& j : fWorker) fQueue.NotifyJobDone(*j);
  EXPECT_EQ(fQueue.WaitableCount(), 0);
  EXPECT_EQ(fCursor, (QStringList{"busy", "normal"}));

  // A state change forgets the count.
  fQueue.Append(execute({}, true));
  fQueue.SetState(marketdata::mcsDisconnected);
  EXPECT_EQ(fQueue.WaitableCount(), 0);
  EXPECT_EQ(fCursor, (QStringList{"busy", "normal", "busy", "normal"}));
  (void)owner;
}

TEST_F(JobQueueTest, InterruptRemovesTheNewestMatchingJobAndAsksTheWorkerOnlyForAll) {
  struct Handler {
    void A(QObject*, TZarelJob*) {}
    void B(QObject*, TZarelJob*) {}
  } h;
  auto load = [&](auto Method) {
    auto job = Job(mjtLoadTable);
    job->SetOnDone(rtl::MakeDelegate(&h, Method));
    // The reference is the number of jobs already waiting, so the three loads carry 0, 1 and 2,
    // their places in the queue.
    job->SetUserRef(fQueue.WaitingCount());
    return job;
  };
  fQueue.Append(load(&Handler::A));
  fQueue.Append(load(&Handler::B));
  fQueue.Append(load(&Handler::A));
  fQueue.Append(std::make_unique<TZarelJob>(mjtLoadTable, false));  // may not be cancelled

  // Without the All flag one job is removed, searching from the back, and the worker is not asked.
  EXPECT_EQ(fQueue.InterruptJob(mjtLoadTable, rtl::MakeDelegate(&h, &Handler::A), false), 1);
  EXPECT_EQ(fRevokes, 0);
  ASSERT_EQ(fQueue.WaitingCount(), 3);
  // The jobs were A0, B1, A2 and the one that may not be cancelled. With A2 gone, place 1 still
  // holds B1. Had the older A0 gone, place 1 would hold A2.
  EXPECT_EQ(fQueue.WaitingJob(1)->UserRef(), 1);  // the newest A went, the older stays

  EXPECT_EQ(fQueue.InterruptJob(mjtCloseTable, {}, false), 0);
  // An empty callback matches jobs with any handler. A0 and B1 go, while the job that may not be
  // cancelled stays as the one left waiting.
  EXPECT_EQ(fQueue.InterruptJob(mjtLoadTable, {}, true), 2 + 2);  // two waiting, two from the worker
  EXPECT_EQ(fRevokes, 1);
  EXPECT_EQ(fQueue.WaitingCount(), 1);
}

TEST_F(JobQueueTest, AFailingListenerDoesNotKeepTheOthersOrTheJob) {
  struct Listener : TZynJobQueue::IJobListener {
    explicit Listener(QStringList& L, const char* N, bool T) : log(L), name(N), raise(T) {}
    void JobAppended(TZarelJob& Job) override {
      log << QStringLiteral("%1 appended %2").arg(name, JobTypeName(Job.JobType()));
      // The entry is logged before the throw, so the log shows that the listener was reached even
      // though it failed.
      if (raise) throw std::runtime_error("listener failed");
    }
    void JobDone(TZarelJob&) override {
      log << QStringLiteral("%1 done").arg(name);
      if (raise) throw std::runtime_error("listener failed");
    }
    QStringList& log;
    QString name;
    bool raise;
  };
  QStringList log;
  Listener first(log, "first", true), second(log, "second", false);
  // The failing listener is registered first. The second is told only if the queue catches the
  // exception and carries on with the list.
  fQueue.AppendJobListener(&first);
  fQueue.AppendJobListener(&second);
  Ready();
  // The result is still true: the job reached the worker although a listener threw.
  EXPECT_TRUE(fQueue.Append(Job(mjtSelectBoards)));
  fQueue.NotifyJobDone(*fWorker.back());
  EXPECT_EQ(log, (QStringList{"first appended mjtSelectBoards", "second appended mjtSelectBoards", "first done",
                              "second done"}));
  // Re-queued jobs do not tell the listeners again.
  log.clear();
  fQueue.Add(Job(mjtLoadTable), jamFirst);
  EXPECT_TRUE(log.isEmpty());
  // Resetting also forgets the market, so the queue must be given it again before table jobs can
  // pass. The listeners are locals of this test and the queue is not, so they must not stay
  // registered.
  fQueue.ResetListeners();
  EXPECT_EQ(fQueue.Market(), nullptr);
  fQueue.Append(Job(mjtSelectBoards));
  EXPECT_TRUE(log.isEmpty());
}

TEST_F(JobQueueTest, ClearDropsTheWaitingJobsAndTheWorkersOnRequest) {
  fQueue.Append(Job(mjtLoadTable));
  fQueue.Append(Job(mjtCloseTable));
  EXPECT_EQ(fQueue.PendingCount(), 2);
  // With false only the queue's own waiting jobs go, and the worker is not asked at all.
  fQueue.Clear(false);
  EXPECT_EQ(fQueue.WaitingCount(), 0);
  EXPECT_TRUE(fCleared.empty());
  fQueue.Clear(true);
  // The worker is asked once, and with ClearAll false: the true given to the queue decides whether
  // the worker is asked and is not passed on.
  EXPECT_EQ(fCleared, std::vector<bool>{false});
}

}  // namespace
