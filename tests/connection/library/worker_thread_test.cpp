// The worker thread against the simulated library, its posts received by the
// event loop: the queue discipline, the heartbeat, a stalled library call, an
// exception inside a job, a lost connection, the disconnect handshake, and
// that no job is ever lost, reordered or reported twice.
#include "connection/library/worker_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "connection/core_application_helpers.h"
#include "marketdata/description/message.h"
#include "rtl/exceptions.h"
#include "connection/sim_library_helpers.h"

namespace {

using namespace connection;
using namespace std::chrono_literals;
using zyntest::MessageSink;
using zyntest::WaitUntil;

// Tests that hold the worker number their other jobs from 1 to 5, so the label "100" in a result
// can stand for the held load alone.
constexpr int64_t kHolder = 100;  // the load held inside the library

// Runs a real worker thread against the simulated library and collects its posts in a sink on the
// test's side. Jobs carry a user reference, and the tests compare the order in which the
// references come back. Time is the fTick counter, moved by hand. Most queue tests first hold the
// worker inside a library call, fill the queue, then release the call.
class ZynThreadTest : public ::testing::Test {
public:  // the table of queue cases drives the fixture
  void SetUp() override {
    EnsureCoreApplication();
    fTable.Rename("MARKETS");
  }

  // The order matters: a held call has to be let go first, or Stop would wait for a worker stuck
  // in the library. Tests that loop over several setups also call this by hand and then reset
  // fThread and fSim, which is why both are checked for null here.
  void TearDown() override {
    if (fSim) fSim->ClearFaults();  // releases held calls
    if (fThread) {
      fThread->Stop(10s);
      WaitUntil([this] { return fThread->Finished(); });
    }
    // Deliver what is still on its way, so that every job is owned and freed.
    WaitUntil([] { return false; }, 50ms);
  }

  // Before is handed to the test runner as a hook that gets the job; a test can throw from it to
  // imitate a failure inside a job. No connection is made here, so a test that stops at Start sees
  // the unconnected worker.
  void Start(const QString& Folder, std::function<void(TZarelJob&)> Before) {
    fSim = std::make_unique<zyntest::SimLibrary>(Folder);
    auto runner = std::make_unique<zyntest::TestRunner>();
    runner->Before = std::move(Before);
    // The name "Trading System" turns up again in the error texts of jobs refused without a
    // connection. The environment gets the address of fTick, so the worker's clock stands still
    // until a test moves it.
    fThread = TZynThread::Create(rtl::Ref<foundation::IPostMessageListener>(fSink), true, "Trading System",
                                 foundation::wgMale, std::move(runner),
                                 std::make_unique<zyntest::TestEnvironment>(Folder, &fTick));
    fSink->Worker = fThread;
  }

  void StartConnected(const QString& Folder = zyntest::TestFolder(),
                      std::function<void(TZarelJob&)> Before = {}) {
    Start(Folder, std::move(Before));
    // The worker connects through an ordinary queued job. Ownership goes to the worker with the
    // move, so the raw pointer is taken first, to recognise the job when it is reported.
    auto job = std::make_unique<TZarelConnectJob>(fSim->ConnectParams(), 0, QByteArray(), foundation::dllLocal, 0, true);
    TZarelJob* raw = job.get();
    ASSERT_TRUE(fThread->AddJob(std::move(job)));
    ASSERT_TRUE(WaitUntil([&] { return Reported(raw); }));
    ASSERT_TRUE(raw->Success()) << raw->ErrorMsg().toStdString();
    // Dropping the connect job's report and its state messages lets each test count from zero. The
    // success check has to come before this, while the entry is still there.
    fSink->Entries.clear();
  }

  // Compares addresses without touching the job, and looks at done messages alone: a job that came
  // back as cancelled does not count as reported.
  bool Reported(const TZarelJob* Job) const {
    for (TZarelJob* j : fSink->Jobs(kZynMsgJobDone))
      if (j == Job) return true;
    return false;
  }

  // All loads share fTable by address, so the worker has to be stopped before the fixture's
  // members are destroyed; TearDown sees to that.
  std::unique_ptr<TZarelJob> Load(int64_t Ref) {
    auto job = std::make_unique<TZarelLoadTableJob>(&fTable, nullptr, true, marketdata::tltLoad);
    job->SetUserRef(Ref);
    return job;
  }
  std::unique_ptr<TZarelJob> Execute(int64_t Ref) {
    auto job = std::make_unique<TZarelExecuteJob>(nullptr, "", 0, nullptr, TZarelJobFlags{});
    job->SetUserRef(Ref);
    return job;
  }
  // System decides which waiting refresh a new one replaces: two refreshes of system 0 collapse
  // into one, while one of system 1 is left alone.
  std::unique_ptr<TZarelJob> Refresh(int64_t Ref, int32_t System) {
    auto job = std::make_unique<TZarelRefreshJob>(System, 0, 0);
    job->SetUserRef(Ref);
    return job;
  }
  // The reference goes in through the constructor here, not through SetUserRef, and the tests read
  // it back as UserRef all the same.
  std::unique_ptr<TZarelJob> CloseTable(int64_t Ref) {
    return std::make_unique<TZarelCloseTableJob>(int32_t(Ref), Ref, false);
  }
  // A bare job of the given type, for rules that depend on the type and on CanCancel alone. With
  // CanCancel false, RevokeJob passes the job over.
  std::unique_ptr<TZarelJob> Plain(int64_t Ref, TZarelJobType Type, bool CanCancel = true) {
    auto job = std::make_unique<TZarelJob>(Type, CanCancel);
    job->SetUserRef(Ref);
    return job;
  }

  // Holds the worker inside ZynOpenTable with the load kHolder.
  TZarelJob* HoldWorker() {
    // The fault has to be set before the load is queued, or the worker could be through
    // ZynOpenTable already. Once one held call is counted, the worker takes nothing more from the
    // queue, and jobs added afterwards pile up in a known order.
    fSim->Scenario("fault entry=ZynOpenTable hold");
    auto job = Load(kHolder);
    TZarelJob* raw = job.get();
    EXPECT_TRUE(fThread->AddJob(std::move(job)));
    EXPECT_TRUE(WaitUntil([&] { return fSim->HeldCalls() == 1; }));
    return raw;
  }

  // The jobs that came back with Msg, by their reference ("hb" for the worker's heartbeat).
  std::vector<std::string> Labels(uint32_t Msg) const {
    std::vector<std::string> labels;
    for (TZarelJob* j : fSink->Jobs(Msg)) {
      // Heartbeats are made by the worker itself and carry no reference of the test's, so they are
      // told apart by their message name. The tests' own transactions are built without a message
      // and get their number.
      auto* execute = dynamic_cast<TZarelExecuteJob*>(j);
      labels.push_back(execute && execute->MessageName() == "USER_HEARTBEAT" ? "hb" : std::to_string(j->UserRef()));
    }
    return labels;
  }

  std::vector<marketdata::TZarelClientState> States() const {
    std::vector<marketdata::TZarelClientState> states;
    for (const auto& e : fSink->Entries)
      if (e.Msg == kZynMsgStateChanged) states.push_back(marketdata::TZarelClientState(e.WParam));
    return states;
  }

  // Gives fHandler something to point at. The delegate serves as an identity that RevokeJob can
  // match, so the body may stay empty.
  struct HandlerOwner {
    void Done(QObject*, TZarelJob*) {}
  } fHandlerOwner;
  TZarelJobDoneEvent fHandler = rtl::MakeDelegate(&fHandlerOwner, &HandlerOwner::Done);
  // Atomic because the test writes it while the worker thread reads it.
  std::atomic<uint32_t> fTick{100000};
  // The reference keeps the sink alive and fSink is a plain shortcut to it, so whoever replaces
  // one has to set the other as well.
  rtl::Ref<MessageSink> fSinkRef = rtl::MakeRef<MessageSink>();
  MessageSink* fSink = fSinkRef.get();
  std::unique_ptr<zyntest::SimLibrary> fSim;
  // Declared after fSim and fTick, so it is destroyed before them: the worker uses both.
  std::shared_ptr<TZynThread> fThread;
  marketdata::TZarelMessage fTable{true};
};

TEST_F(ZynThreadTest, QueueRules) {
  struct Case {
    const char* name;
    // Called on the test's thread while the worker is stuck in the held load, so every job is
    // queued before the worker can choose among them.
    std::function<void(ZynThreadTest&)> whileHeld;
    std::vector<std::string> done;       // 2024 in order, after the held load
    std::vector<std::string> cancelled;  // 2031 in order
  };
  const Case cases[] = {
      {"a transaction overtakes three waiting loads",
       [](ZynThreadTest& t) {
         // Load 1 is not yet running, since the worker sits in the held load, so transaction 4 can
         // pass all three.
         for (int i = 1; i <= 3; ++i) t.fThread->AddJob(t.Load(i));
         t.fThread->AddJob(t.Execute(4));
       },
       {"4", "1", "2", "3"},
       {}},
      {"transactions keep their order behind other transactions",
       [](ZynThreadTest& t) {
         // Transaction 5 passes load 4 but stops behind close-table job 3. Load 2, ahead of that
         // job, therefore keeps its place too, which gives 1, 2, 3, 5, 4.
         t.fThread->AddJob(t.Execute(1));
         t.fThread->AddJob(t.Load(2));
         t.fThread->AddJob(t.CloseTable(3));
         t.fThread->AddJob(t.Load(4));
         t.fThread->AddJob(t.Execute(5));
       },
       {"1", "2", "3", "5", "4"},
       {}},
      {"a refresh replaces a waiting one of the same system",
       [](ZynThreadTest& t) {
         // Refresh 4 takes the place of refresh 1, both of system 0, but joins at the end of the
         // queue. Refresh 1 vanishes without a done or cancelled message; refresh 3 belongs to
         // system 1 and stays.
         t.fThread->AddJob(t.Refresh(1, 0));
         t.fThread->AddJob(t.Load(2));
         t.fThread->AddJob(t.Refresh(3, 1));
         t.fThread->AddJob(t.Refresh(4, 0));
       },
       {"2", "3", "4"},
       {}},
      {"a waiting disconnect runs before a due heartbeat",
       [](ZynThreadTest& t) {
         // The 5000 ticks since the logon make a heartbeat due, yet no "hb" is expected at all:
         // the disconnect goes first and none is sent after it.
         t.fThread->SetHeartbeatNeeded(true);
         t.fTick += 5000;
         t.fThread->AddJob(t.Plain(1, mjtDisconnect));
         t.fThread->AddJob(t.Load(2));
       },
       {"1", "2"},
       {}},
      {"a due heartbeat runs before a waiting load",
       [](ZynThreadTest& t) {
         // The same 5000 ticks as in the case before, but with just a load waiting the heartbeat
         // goes first.
         t.fThread->SetHeartbeatNeeded(true);
         t.fTick += 5000;
         t.fThread->AddJob(t.Load(1));
       },
       {"hb", "1"},
       {}},
      {"revoking removes the last waiting job of the kind and handler",
       [](ZynThreadTest& t) {
         // The first call matches the handler and takes job 2. The second takes one close-table
         // job from the back, which is 3 and not 1. Revoked jobs show up in neither list, so 1 and
         // 4 remain.
         auto handled = t.CloseTable(2);
         handled->SetOnDone(t.fHandler);
         t.fThread->AddJob(t.CloseTable(1));
         t.fThread->AddJob(std::move(handled));
         t.fThread->AddJob(t.CloseTable(3));
         t.fThread->AddJob(t.Load(4));
         EXPECT_EQ(t.fThread->RevokeJob(mjtCloseTable, &t.fHandler, true), 1);
         EXPECT_EQ(t.fThread->RevokeJob(mjtCloseTable, nullptr, false), 1);  // the last one only
       },
       {"1", "4"},
       {}},
      {"revoking all leaves the jobs that may not be cancelled",
       [](ZynThreadTest& t) {
         // Both close-table jobs go, hence 2. Of the two offline jobs, number 2 was made with
         // CanCancel false and survives, hence 1.
         t.fThread->AddJob(t.CloseTable(1));
         t.fThread->AddJob(t.Plain(2, mjtGoOffline, false));
         t.fThread->AddJob(t.Plain(3, mjtGoOffline));
         t.fThread->AddJob(t.CloseTable(4));
         EXPECT_EQ(t.fThread->RevokeJob(mjtCloseTable, nullptr, true), 2);
         EXPECT_EQ(t.fThread->RevokeJob(mjtGoOffline, nullptr, true), 1);
       },
       {"2"},
       {}},
      {"clearing the queue returns all but refreshes, in queue order",
       [](ZynThreadTest& t) {
         // Loads and transactions come back as cancelled, refresh 2 disappears silently, and job 3
         // stays queued because it may not be cancelled. That leaves a job count of 1. The number
         // of the last open-table job, set to 7 by hand, is back at 0.
         t.fThread->AddJob(t.Load(1));
         t.fThread->AddJob(t.Refresh(2, 0));
         t.fThread->AddJob(t.Plain(3, mjtGoOffline, false));
         t.fThread->AddJob(t.Execute(4));
         t.fThread->LastOpenTableJob() = 7;
         t.fThread->ClearJobQueue(false);
         EXPECT_EQ(t.fThread->LastOpenTableJob().load(), 0u);
         EXPECT_EQ(t.fThread->JobCount(), 1);
       },
       {"3"},
       {"1", "4"}},
      {"a clear-queue job returns the jobs behind it",
       [](ZynThreadTest& t) {
         // Run as a job, the clearing also sends back job 3, although it may not be cancelled; the
         // direct call ClearJobQueue(false) in the case before leaves such a job queued.
         t.fThread->AddJob(t.Plain(1, mjtClearJobQueue, false));
         t.fThread->AddJob(t.Load(2));
         t.fThread->AddJob(t.Plain(3, mjtGoOffline, false));
       },
       {"1"},
       {"2", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartConnected();
    TZarelJob* holder = HoldWorker();
    c.whileHeld(*this);
    EXPECT_EQ(fSim->Release("ZynOpenTable"), 1);
    // One more than the case lists, for the held load: the first case waits for 1 + 4 = 5 done
    // messages.
    const size_t expected = 1 + c.done.size();
    ASSERT_TRUE(WaitUntil([&] {
      return fSink->Count(kZynMsgJobDone) == int(expected) && fSink->Count(kZynMsgJobCancelled) == int(c.cancelled.size());
    })) << fSink->Count(kZynMsgJobDone) << " " << fSink->Count(kZynMsgJobCancelled);
    WaitUntil([] { return false; }, 30ms);  // nothing more arrives
    std::vector<std::string> done = Labels(kZynMsgJobDone);
    // The held load was running before the others were queued, so it has to be reported first. It
    // is then taken out, so that the lists in the table need not mention it.
    ASSERT_EQ(done.front(), std::to_string(kHolder));
    EXPECT_TRUE(holder->Success());
    done.erase(done.begin());
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(Labels(kZynMsgJobCancelled), c.cancelled);
    // Every case gets a worker, library and sink of its own. The worker is stopped while the old
    // sink can still receive its last jobs, and is dropped before the library it calls. fTick is
    // not set back, which does no harm: each case logs on at the current tick and adds to it.
    TearDown();
    fThread.reset();
    fSim.reset();
    fSinkRef = rtl::MakeRef<MessageSink>();
    fSink = fSinkRef.get();
  }
}

TEST_F(ZynThreadTest, WithoutConnectionRefreshIsDroppedAndLoadFailsAtOnce) {
  // No connect job is sent. The refresh is refused without a trace; the load is refused too, but
  // comes back as a done message with an error, so its sender still gets an answer.
  Start(zyntest::TestFolder(), {});
  EXPECT_FALSE(fThread->AddJob(Refresh(1, 0)));
  EXPECT_FALSE(fThread->AddJob(Load(2)));
  ASSERT_TRUE(WaitUntil([&] { return fSink->Count(kZynMsgJobDone) == 1; }));
  WaitUntil([] { return false; }, 30ms);
  ASSERT_EQ(Labels(kZynMsgJobDone), std::vector<std::string>{"2"});
  const TZarelJob* job = fSink->Jobs(kZynMsgJobDone)[0];
  EXPECT_FALSE(job->Success());
  EXPECT_EQ(job->ErrorCode(), -5);
  EXPECT_EQ(job->ErrorSource(), "AddJob");
  EXPECT_EQ(job->ErrorClass(), "Not connected to Trading System");
  EXPECT_EQ(job->ErrorMsg(), "Trading System is temporarily unavailable");
  // The failed load is the sole message of any kind: nothing came for the refresh, and no state
  // change was announced.
  EXPECT_EQ(fSink->Entries.size(), 1u);
}

TEST_F(ZynThreadTest, DelayedLoadWaitsForTheNextPassOfTheLoop) {
  StartConnected();
  // The worker has just reported a job and starts to wait for at most a second.
  fThread->AddJob(Plain(1, mjtGoOffline));
  ASSERT_TRUE(WaitUntil([&] { return fSink->Count(kZynMsgJobDone) == 1; }));
  // Taken when the test sees the report, slightly after the worker began its wait. The 800 ms
  // limit below leaves about 200 ms of the worker's second for that gap.
  const auto reported = std::chrono::steady_clock::now();
  auto delayed = std::make_unique<TZarelLoadTableJob>(&fTable, nullptr, true, marketdata::tltLoad);
  // Turns the load into type mjtDelayedLoadTable, as the last check shows. Such a job does not
  // wake the worker, so it sits in the queue until the wait of up to a second runs out; the 3 s
  // limit below covers that.
  delayed->DelayLoad(false);
  delayed->SetUserRef(2);
  ASSERT_TRUE(fThread->AddJob(std::move(delayed)));
  WaitUntil([] { return false; }, 300ms);
  // Still queued, unless a loaded machine let the worker's second of waiting
  // pass before the look.
  if (std::chrono::steady_clock::now() - reported < 800ms) EXPECT_EQ(fThread->JobCount(), 1);
  ASSERT_TRUE(WaitUntil([&] { return fSink->Count(kZynMsgJobDone) == 2; }, 3s));
  EXPECT_TRUE(fSink->Jobs(kZynMsgJobDone)[1]->Success());
  EXPECT_EQ(fSink->Jobs(kZynMsgJobDone)[1]->JobType(), mjtDelayedLoadTable);
}

TEST_F(ZynThreadTest, HeartbeatAfterOneSecondThenAfterFiveQuietSeconds) {
  StartConnected();  // logged on at tick 100000
  fThread->SetHeartbeatNeeded(true);
  struct Step {
    uint32_t tick;
    bool transaction;  // else a close-table job wakes the worker
    std::vector<std::string> done;
  };
  // The limits are met to the millisecond: 100999 is 999 ms after the logon and brings nothing,
  // 101000 does. Later 4899 ms of quiet are too few and 4900 are enough, counted from the
  // transaction at 103000: 107900 - 103000 = 4900.
  const Step steps[] = {
      {100999, false, {"1"}},
      {101000, false, {"hb", "2"}},  // the first heartbeat: more than 999 ms after the logon
      {103000, true, {"3"}},
      {105900, false, {"4"}},        // 4900 ms after the heartbeat, but the transaction postponed it
      {107899, false, {"5"}},        // 4899 ms after the transaction: not yet
      {107900, false, {"hb", "6"}},
  
  };
  int ref = 0;
  size_t seen = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.tick);
    // The clock has to move before the job is added, because the job wakes the worker, which then
    // reads the new tick.
    fTick = s.tick;
    ++ref;
    fThread->AddJob(s.transaction ? Execute(ref) : CloseTable(ref));
    ASSERT_TRUE(WaitUntil([&] { return fSink->Count(kZynMsgJobDone) == int(seen + s.done.size()); }));
    const std::vector<std::string> all = Labels(kZynMsgJobDone);
    // Looks just at what this step added. In the second step seen is 1, so the test waits for
    // three reports and compares the last two with "hb" and "2".
    EXPECT_EQ(std::vector<std::string>(all.begin() + long(seen), all.end()), s.done);
    seen = all.size();
  }
}

TEST_F(ZynThreadTest, StalledCallShowsTheRunningJobAndLaterJobsFollowInOrder) {
  StartConnected();
  // Set before the worker is held, so that the load starts at this tick and JobStartTime can be
  // checked against it.
  fTick = 123456;
  TZarelJob* holder = HoldWorker();
  EXPECT_EQ(fThread->RunningJob(), holder);
  EXPECT_EQ(fThread->JobStartTime(), 123456u);
  try {
    holder->Cancel("c", "", false);
    ADD_FAILURE() << "a running job was cancelled";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), "Can't cancel job");
  }
  TZarelJob* waiting = nullptr;
  for (int i = 1; i <= 5; ++i) {
    // Odd numbers are loads and even ones close-table jobs. With no transaction among them nothing
    // may overtake, so they have to come back as 1 to 5.
    std::unique_ptr<TZarelJob> job = i % 2 ? Load(i) : CloseTable(i);
    if (i == 2) waiting = job.get();
    fThread->AddJob(std::move(job));
  }
  EXPECT_EQ(fThread->JobCount(), 5);
  // A waiting job may still be cancelled: it comes back in its turn, unrun.
  waiting->Cancel("Cancelled", "", true);
  fSim->Release("ZynOpenTable");
  ASSERT_TRUE(WaitUntil([&] { return fSink->Count(kZynMsgJobDone) == 6; }));
  EXPECT_EQ(Labels(kZynMsgJobDone), (std::vector<std::string>{"100", "1", "2", "3", "4", "5"}));
  // Cancelling a waiting job marks it with an error but leaves it in the queue. It therefore comes
  // back as done and in second place, not among the cancelled messages.
  EXPECT_EQ(waiting->ErrorCode(), -102);
  EXPECT_EQ(waiting->ErrorSource(), "TZarelJob.Cancel");
  EXPECT_EQ(fThread->RunningJob(), nullptr);
  EXPECT_EQ(fThread->JobStartTime(), 0u);
  EXPECT_GT(holder->QuvoExecTime(), 0);
}

TEST_F(ZynThreadTest, StopReturnsWithinItsBoundWhileACallIsHeld) {
  StartConnected();
  TZarelJob* holder = HoldWorker();
  fThread->AddJob(Load(1));
  const auto start = std::chrono::steady_clock::now();
  // False means that the worker had not finished within the 200 ms. The 2 s checked next are slack
  // for a slow machine, not a second limit of Stop.
  EXPECT_FALSE(fThread->Stop(200ms));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // The waiting job came back unrun; the held one still comes back once released.
  ASSERT_TRUE(WaitUntil([&] { return fSink->Count(kZynMsgJobCancelled) == 1; }));
  fSim->Release("ZynOpenTable");
  ASSERT_TRUE(WaitUntil([&] { return fThread->Finished() && Reported(holder); }));
  // The return value is the sign of refusal, as it is for a worker without a connection.
  EXPECT_FALSE(fThread->AddJob(Load(2)));  // a stopped worker takes nothing
}

TEST_F(ZynThreadTest, DisconnectHandshakeWaitsForTheClientAndStopReleasesIt) {
  StartConnected();
  // Keeps the sink from answering the disconnecting message, so the worker stays in the middle of
  // the handshake. It has to be set before the disconnect job is queued.
  fSink->AnswerDisconnect = false;
  fThread->AddJob(Plain(1, mjtDisconnect));
  ASSERT_TRUE(WaitUntil([&] { return fSink->Count(kZynMsgDisconnecting) == 1; }));
  WaitUntil([] { return false; }, 100ms);
  // The disconnected state is not announced before the client allows it.
  EXPECT_EQ(States(), std::vector<marketdata::TZarelClientState>{marketdata::mcsDisconnecting});
  const auto start = std::chrono::steady_clock::now();
  // Stop takes the place of the missing answer: the worker leaves its wait, announces the
  // disconnected state and ends, so the result is true.
  EXPECT_TRUE(fThread->Stop(5s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  ASSERT_TRUE(WaitUntil([&] { return fSink->Count(kZynMsgJobDone) == 1; }));
  EXPECT_EQ(States(), (std::vector<marketdata::TZarelClientState>{marketdata::mcsDisconnecting, marketdata::mcsDisconnected}));
  // 2030 comes just before the disconnected state, with the job.
  std::vector<uint32_t> order;
  for (const auto& e : fSink->Entries) order.push_back(e.Msg);
  // In turn: state disconnecting, the request to the client, state disconnected, and the
  // disconnect job itself as done.
  EXPECT_EQ(order, (std::vector<uint32_t>{2025, 2030, 2025, 2024}));
}

TEST_F(ZynThreadTest, ExceptionInsideAJobFailsItDisconnectsAndStillReportsIt) {
  // The hook sees the connect job as well, so it throws for reference 1 alone and lets the
  // connection come up first.
  StartConnected(zyntest::TestFolder(), [](TZarelJob& Job) {
    if (Job.UserRef() == 1) throw rtl::EConvertError("broken row");
  });
  fThread->AddJob(Load(1));
  ASSERT_TRUE(WaitUntil([&] { return fSink->Count(kZynMsgJobDone) == 1; }));
  const TZarelJob* job = fSink->Jobs(kZynMsgJobDone)[0];
  EXPECT_EQ(job->ErrorCode(), -16);
  EXPECT_EQ(job->ErrorClass(), "Unknown Error");
  EXPECT_EQ(job->ErrorMsg(), "broken row");
  // The exception is caught in the worker's queue handling, not in the job. Its text is kept as
  // the error message, and the job is still delivered.
  EXPECT_EQ(job->ErrorSource(), "HandleJobQueue");
  EXPECT_EQ(States(), (std::vector<marketdata::TZarelClientState>{marketdata::mcsDisconnecting, marketdata::mcsDisconnected}));
  EXPECT_FALSE(fThread->IvraBridge().Loaded());
  // The connection is gone: the next load fails at once.
  EXPECT_FALSE(fThread->AddJob(Load(2)));
  ASSERT_TRUE(WaitUntil([&] { return fSink->Count(kZynMsgJobDone) == 2; }));
  EXPECT_EQ(fSink->Jobs(kZynMsgJobDone)[1]->ErrorCode(), -5);
}

TEST_F(ZynThreadTest, LostConnectionIsSeenWithAndWithoutTheStatusCall) {
  // The second folder holds a variant of the library without the status call; the worker has to
  // come to the same result with either.
  for (const QString& folder : {zyntest::TestFolder(), zyntest::VariantFolder("no-connection-status")}) {
    SCOPED_TRACE(folder.toStdString());
    StartConnected(folder);
    HoldWorker();
    // The connection drops while the call is held.
    fSim->Scenario("fault entry=ZynOpenTable lost");
    fThread->AddJob(Load(1));
    fThread->AddJob(Load(2));
    fSim->Release("ZynOpenTable");
    // The held load fails; the waiting ones come back unrun.
    ASSERT_TRUE(WaitUntil([&] {
      return fSink->Count(kZynMsgJobDone) == 1 && fSink->Count(kZynMsgJobCancelled) == 2;
    })) << fSink->Count(kZynMsgJobDone) << " " << fSink->Count(kZynMsgJobCancelled);
    const TZarelJob* failed = fSink->Jobs(kZynMsgJobDone)[0];
    EXPECT_EQ(failed->UserRef(), kHolder);
    EXPECT_FALSE(failed->Success());
    EXPECT_EQ(failed->ErrorCode(), -20);
    EXPECT_EQ(Labels(kZynMsgJobCancelled), (std::vector<std::string>{"1", "2"}));
    // A lost connection is announced as disconnected straight away. The disconnecting state
    // belongs to an orderly disconnect, where the client is asked first.
    EXPECT_EQ(States(), std::vector<marketdata::TZarelClientState>{marketdata::mcsDisconnected});
    EXPECT_LT(fThread->IvraBridge().Handle(), 0);
    TearDown();
    fThread.reset();
    fSim.reset();
    fSinkRef = rtl::MakeRef<MessageSink>();
    fSink = fSinkRef.get();
  }
}

TEST_F(ZynThreadTest, WorkerIsNamedAndConnectJobsAreNotPublished) {
  EXPECT_THROW(TZynThread::Create(fSinkRef, false, "", foundation::wgMale, nullptr,
                                 std::make_unique<TProgramZynEnvironment>()), rtl::EAssertionFailed);
  Start(zyntest::TestFolder(), {});
  // Linux lists the threads of the process under /proc/self/task, each with its name in comm. The
  // kernel keeps at most 15 characters, and this name has 13. The search is repeated because the
  // thread may not have its name yet when Create returns.
  auto named = [] {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      std::getline(comm, name);
      if (name == "zynsrl-worker") return true;
    }
    return false;
  };
  EXPECT_TRUE(WaitUntil(named, 2s));

  fSim->Scenario("fault entry=ZynConnectEx hold");
  auto job = std::make_unique<TZarelConnectJob>(fSim->ConnectParams(), 0, QByteArray(), foundation::dllLocal, 0, true);
  TZarelJob* connect = job.get();
  fThread->AddJob(std::move(job));
  ASSERT_TRUE(WaitUntil([&] { return fSim->HeldCalls() == 1; }));
  // The held call proves that the worker is inside the connect job, yet neither the job nor its
  // start time is shown to callers, unlike the held load in the stalled-call test.
  EXPECT_EQ(fThread->RunningJob(), nullptr);
  EXPECT_EQ(fThread->JobStartTime(), 0u);
  fSim->Release("ZynConnectEx");
  ASSERT_TRUE(WaitUntil([&] { return Reported(connect); }));
  EXPECT_TRUE(connect->Success());
}

TEST_F(ZynThreadTest, RefreshResultWaitsWhileThePreviousDataIsDecoded) {
  StartConnected();
  // Tells the worker that the client is still decoding earlier data. The refresh runs, but its
  // report is kept back until the flag is cleared.
  fThread->NotifyParsingData(true);
  fThread->AddJob(Refresh(1, 0));
  WaitUntil([] { return false; }, 150ms);
  EXPECT_EQ(fSink->Count(kZynMsgJobDone), 0);
  EXPECT_EQ(fThread->RunningJob(), nullptr);  // run and unpublished, only its report waits
  fThread->NotifyParsingData(false);
  ASSERT_TRUE(WaitUntil([&] { return fSink->Count(kZynMsgJobDone) == 1; }));
}

TEST_F(ZynThreadTest, CompleteWaitTableIsRefreshedByTheWorkerUntilItsDataIsComplete) {
  StartConnected();
  auto load = std::make_unique<TZarelLoadTableJob>(&fTable, nullptr, false, marketdata::tltLoad);
  TZarelJob* raw = load.get();
  fThread->AddJob(std::move(load));
  ASSERT_TRUE(WaitUntil([&] { return Reported(raw); }));
  // For a load that succeeded, ErrorCode holds the handle of the opened table, so a value of zero
  // or more is no error here.
  const int32_t handle = raw->ErrorCode();
  ASSERT_GE(handle, 0);
  fThread->AppendCompleteWait(handle, 7);
  fThread->AddJob(CloseTable(99));  // wakes the worker
  ASSERT_TRUE(WaitUntil([&] { return fSink->Count(kZynMsgJobDone) == 3; }));
  // Gives a second refresh of the worker's own time to arrive, which would make the count four.
  WaitUntil([] { return false; }, 50ms);
  const std::vector<TZarelJob*> done = fSink->Jobs(kZynMsgJobDone);
  ASSERT_EQ(done.size(), 3u);  // the table's data is complete at once: one refresh of its own
  auto* refresh = dynamic_cast<TZarelRefreshJob*>(done[1]);
  ASSERT_NE(refresh, nullptr);
  // The worker built this refresh from the pair given to AppendCompleteWait and ran it ahead of
  // job 99, which merely woke it.
  EXPECT_EQ(refresh->Packet(), (std::vector<TRefreshInfo>{{handle, 7}}));
  EXPECT_EQ(done[2]->UserRef(), 99);
}

TEST_F(ZynThreadTest, NoJobIsLostReorderedOrReportedTwice) {
  StartConnected();
  std::atomic<bool> watching{true};
  // The user-interface side reads the running job and the statistics while
  // the worker runs, connects and disconnects.
  std::thread watcher([&] {
    TZynConnStats stats{};
    QString text;
    while (watching.load()) {
      (void)fThread->RunningJob();
      (void)fThread->JobStartTime();
      (void)fThread->JobCount();
      (void)fThread->GetConnectionStats(stats, text);
    }
  });
  std::map<int64_t, TZarelJobType> added;
  int64_t ref = 0;
  auto add = [&](std::unique_ptr<TZarelJob> Job) {
    // Noted before the move, since afterwards the job belongs to the worker and may not be read
    // here.
    added[Job->UserRef()] = Job->JobType();
    fThread->AddJob(std::move(Job));
  };
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 6; ++i) {
      ++ref;
      const int kind = int(ref % 4);
      add(kind == 0 ? Load(ref) : kind == 1 ? Execute(ref) : kind == 2 ? Refresh(ref, 0) : CloseTable(ref));
    }
    // Clears the queue in rounds 9, 19, 29 and 39, revokes in 3, 10, 17, 24, 31 and 38,
    // disconnects in 5, 18 and 31, and connects again one round after each disconnect. Jobs added
    // in between may meet a worker without a connection.
    if (round % 10 == 9) fThread->ClearJobQueue(false);
    if (round % 7 == 3) fThread->RevokeJob(mjtCloseTable, nullptr, false);
    if (round % 13 == 5) add(Plain(++ref, mjtDisconnect));
    if (round % 13 == 6) {
      auto connect =
          std::make_unique<TZarelConnectJob>(fSim->ConnectParams(), 0, QByteArray(), foundation::dllLocal, 0, true);
      connect->SetUserRef(++ref);
      add(std::move(connect));
    }
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(WaitUntil([&] { return fThread->JobCount() == 0 && fThread->RunningJob() == nullptr; }));
  // An empty queue and no running job do not mean that the last report has arrived, as it may
  // still be on its way through the event loop.
  WaitUntil([] { return false; }, 200ms);
  watching = false;
  watcher.join();

  std::map<int64_t, int> reports;
  std::map<TZarelJobType, int64_t> lastRun;
  for (const auto& e : fSink->Entries) {
    if (e.Msg != kZynMsgJobDone && e.Msg != kZynMsgJobCancelled) continue;
    ++reports[e.Job->UserRef()];
    // Jobs refused in AddJob never went through the queue and can come back ahead of earlier ones,
    // so they are left out of the order check. Across kinds no order is checked either, because
    // transactions overtake loads.
    if (e.Msg == kZynMsgJobDone && e.Job->ErrorSource() != "AddJob") {
      // Jobs of one kind run in the order they were added.
      int64_t& last = lastRun[e.Job->JobType()];
      // A kind not seen before starts at 0 in the map, and references start at 1, so the first job
      // of each kind passes.
      EXPECT_GT(e.Job->UserRef(), last) << JobTypeName(e.Job->JobType()).toStdString();
      last = e.Job->UserRef();
    }
  }
  int revoked = 0;
  for (const auto& [r, type] : added) {
    if (type == mjtRefresh) {
      EXPECT_LE(reports[r], 1) << r;  // a refresh may be replaced by a newer one, or dropped unconnected
    } else if (type == mjtCloseTable && reports[r] == 0) {
      ++revoked;  // revoked on purpose
    } else {
      EXPECT_EQ(reports[r], 1) << r;
    }
  }
  // Revoking happens in six rounds and takes at most one job each time, so more than six
  // unreported close-table jobs would mean that some were lost.
  EXPECT_LE(revoked, 6);
}

}  // namespace
