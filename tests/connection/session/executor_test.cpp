// The executor over two clients without workers (a principal and a second
// session): their job queues are real, the worker side records what it is
// handed, and messages come to the clients as the worker would post them.
// A last test runs a session against the simulated library with real workers.
#include "connection/session/executor.h"

#include <gtest/gtest.h>

#include "connection/client_hooks_helpers.h"
#include "connection/session/job_queue.h"
#include "connection/library/job_runner.h"
#include "connection/sim_library_helpers.h"
#include "connection/core_application_helpers.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/lookups.h"
#include "marketdata/description/message.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/xml_document.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace {

using namespace connection;
using marketdata::TZarelMessage;
using marketdata::tltLoad;

// The worker side of a client without a worker thread: keeps the jobs it is
// handed for the test to answer.
class JobsHandedOver : public TNullZynJobWorker {
public:
  // The vector is bound by reference, so a test reads and removes jobs in fWorker directly, and
  // the vector must outlive this object.
  explicit JobsHandedOver(std::vector<std::unique_ptr<TZarelJob>>& Jobs) : fJobs(Jobs) {}
  // Takes ownership and appends, so the front of the vector is the oldest job and the order shows
  // what was asked for first. Returning true tells the queue that the worker accepted the job;
  // nothing runs until a test sends the job back with a result.
  bool AddJob(std::unique_ptr<TZarelJob> Job) override {
    fJobs.push_back(std::move(Job));
    return true;
  }

private:
  std::vector<std::unique_ptr<TZarelJob>>& fJobs;
};

// A completion handler that records the jobs it is given.
struct Recorder : QObject {
  // Each job adds one entry to both lists, so log[i] and messages[i] belong to the same job. A
  // success reads "mjtLoadTable ok"; a failure puts the error class in place of "ok", as in
  // "mjtLoadTable Lost", and its text goes to messages.
  void Done(QObject*, TZarelJob* Job) {
    log << QStringLiteral("%1 %2").arg(JobTypeName(Job->JobType()), Job->Success() ? "ok" : Job->ErrorClass());
    messages << Job->ErrorMsg();
  }
  // The delegate is bound to this object's address, so a recorder must stay alive and in place
  // while a job that carries its event can still complete.
  TZarelJobDoneEvent Event() { return rtl::MakeDelegate(this, &Recorder::Done); }
  QStringList log, messages;
};

// The executor's neighbours as the tests give them: one slot per call the
// tests answer; an empty slot does what the null bases and the program's
// loop do.
struct ExecutorSlots {
  std::function<marketdata::TZarelIface*(TZynClient&)> Market;
  std::function<void(TZynClient&, TZarelLoadTableJob&)> HandleLoadedTable;
  std::function<bool(TZynClient&, TZarelExecuteJob&)> EmergentRefreshWanted;
  std::function<bool()> DemoMode;
  std::function<void(const QString& Name, const QString& Value)> RegisterConnectParam;
  std::function<void(std::function<void()>)> ForceQueue;
  std::function<uint32_t()> TickCount;
  std::function<void(TZynClient&)> AllowToDisconnect;
};

// The slots and the overridden methods share names, so the method hides the slot and the bodies
// have to write ExecutorSlots::Market and the like to reach it. Without the qualifier a call such
// as Market(C) would call the method itself again without end. ForceQueue has no method of its
// name and needs no qualifier.
class ExecutorHooks : public ExecutorSlots,
                      public TNullExecutorSessionParts,
                      public TNullExecutorGroup,
                      public TProgramExecutorLoop {
public:
  explicit ExecutorHooks(ExecutorSlots Slots = {}) : ExecutorSlots(std::move(Slots)) {}
  // One object stands for the three neighbours, and the executor is given its address. It
  // therefore has to outlive the executor; the fixture declares fExecHooks before fExec and resets
  // fExec first in TearDown.
  TZynExecutorNeighbours Neighbours() { return {*this, *this, this}; }

  marketdata::TZarelIface* Market(TZynClient& C) override { return ExecutorSlots::Market ? ExecutorSlots::Market(C) : nullptr; }
  void HandleLoadedTable(TZynClient& C, TZarelLoadTableJob& Job) override {
    if (ExecutorSlots::HandleLoadedTable) ExecutorSlots::HandleLoadedTable(C, Job);
  }
  // An empty slot answers false, so a test that doesn't care about the refresh gets none.
  bool EmergentRefreshWanted(TZynClient& C, TZarelExecuteJob& Job) override {
    return ExecutorSlots::EmergentRefreshWanted && ExecutorSlots::EmergentRefreshWanted(C, Job);
  }
  bool DemoMode() override { return ExecutorSlots::DemoMode ? ExecutorSlots::DemoMode() : TNullExecutorGroup::DemoMode(); }
  void RegisterConnectParam(const QString& Name, const QString& Value) override {
    if (ExecutorSlots::RegisterConnectParam) ExecutorSlots::RegisterConnectParam(Name, Value);
  }
  // With ForceQueue set, the call is stored rather than handed to the program's loop. The
  // disconnect tests depend on this: they run the stored calls by hand, round by round, and look
  // at the state in between.
  void Later(std::function<void()> Call) override {
    if (ForceQueue)
      ForceQueue(std::move(Call));
    else
      TProgramExecutorLoop::Later(std::move(Call));
  }
  uint32_t TickCount() override {
    return ExecutorSlots::TickCount ? ExecutorSlots::TickCount() : TProgramExecutorLoop::TickCount();
  }
  void AllowToDisconnect(TZynClient& C) override {
    if (ExecutorSlots::AllowToDisconnect)
      ExecutorSlots::AllowToDisconnect(C);
    else
      TProgramExecutorLoop::AllowToDisconnect(C);
  }
};

// Jobs leave through the clients' queues into fWorker and come back through Send or Finish, which
// call the client's window procedure directly. A test thus decides when each result arrives and
// can inspect the state between request and answer. Session 0 is the principal "HB", session 1 is
// "RE".
class ExecutorTest : public ::testing::Test {
protected:
  // The market descriptions come first, then the clients, then the executor that points to the
  // clients, and last the links that lead from the clients back to the executor.
  void SetUp() override {
    EnsureCoreApplication();
    fStore.reset(new table::TVyxStore(QStringLiteral("ExecutorTest")));
    fIface = std::make_unique<marketdata::TZarelIface>(nullptr, nullptr, nullptr, QStringList());
    fIface->Rename(QStringLiteral("IFC_Test"));
    for (const char* name : {"MARKETS", "BOARDS", "SECURITIES", "ORDERS", "ORDERS_VIEW", "LOCALT", "HOLDINGS",
                             "SYS_TRANSLOG"})
      Table(name);
    // Opening ORDERS_VIEW must lead to the record of ORDERS.
    Table("ORDERS_VIEW")->SetBaseTable(Table("ORDERS"));
    // These two are local tables: a load of one completes without a job for the worker.
    Table("LOCALT")->SetNotHBTable(true);
    Table("SYS_TRANSLOG")->SetNotHBTable(true);
    // HOLDINGS and, below, SET_HOLDING carry system index 1 and so belong to the second session;
    // the tables and transactions without an index stay with the principal.
    Table("HOLDINGS")->SetSystemIndex(1);
    // BOARDS refers to MARKETS, which gives the tests a load that has to wait for another one.
    AddDependency("BOARDS", "MARKETS");
    for (const char* name : {"ORDER", "CHANGE_PASSWORD", "SET_LIMIT2"}) Transaction(name);
    Transaction("SET_HOLDING")->SetSystemIndex(1);

    for (int i = 0; i < 2; ++i) {
      zyntest::ClientSlots services;
      // The client gets the link and not the executor, because the executor needs finished clients
      // for its constructor. The link is empty until the end of SetUp.
      services.Executor = &fLinks[i];
      fHooks[i] = std::make_unique<zyntest::ClientHooks>(std::move(services));
      fClients[i] = std::make_unique<TZynClient>(
          i == 0 ? "HB" : "RE", i == 0 ? "Trading System" : "Clearing System", foundation::wgMale, nullptr,
          [](auto) { return nullptr; },
          [this, i](TZynThread*) {
            // The client owns the queue; fQueues keeps a plain pointer so that tests can read the
            // waiting and waitable counts. That pointer is valid only as long as the client lives.
            auto queue = std::make_unique<TZynJobQueue>(fWorkerSide[i]);
            // The busy cursor is replaced by a call that does nothing, so the tests don't touch
            // the application's cursor.
            queue->ShowBusyCursor = [](bool) {};
            fQueues[i] = queue.get();
            return queue;
          },
          fHooks[i]->Neighbours(), i);
      // Records jobs reported by the client itself, as "HB mjtLoadTable", separately from the
      // callbacks in a Recorder. Comparing the two shows whether a job without a callback was
      // reported or dropped quietly.
      fClients[i]->OnJobDone = [this](TZynClient* Sender, TZarelJob* Job) {
        fReported << QStringLiteral("%1 %2").arg(Sender->ID(), JobTypeName(Job->JobType()));
      };
    }
    ExecutorSlots services;
    // The second session describes its own transactions.
    fIface1 = std::make_unique<marketdata::TZarelIface>(nullptr, nullptr, nullptr, QStringList());
    auto password = std::make_unique<TZarelMessage>(false);
    password->Rename("CHANGE_PASSWORD");
    password->SetSystemIndex(1);
    fIface1->Transactions()->Add(std::move(password));
    // A client whose connect count is 0 has no market, as before its first logon or after the
    // principal's connect has reset it. Otherwise the principal gets fIface and the second session
    // fIface1, where only CHANGE_PASSWORD is described.
    services.Market = [this](TZynClient& C) {
      return C.ConnectCount() == 0 ? nullptr : C.IsPrincipal() ? fIface.get() : fIface1.get();
    };
    services.DemoMode = [this] { return fDemo; };
    services.RegisterConnectParam = [this](const QString& N, const QString& V) { fLog << N + "=" + V; };
    services.ForceQueue = [this](std::function<void()> Call) { fLater.push_back(std::move(Call)); };
    services.TickCount = [this] { return fNow; };
    services.AllowToDisconnect = [this](TZynClient& C) { fLog << "allow " + C.ID(); };
    services.EmergentRefreshWanted = [this](TZynClient&, TZarelExecuteJob&) { return fEmergent; };
    services.HandleLoadedTable = [this](TZynClient&, TZarelLoadTableJob& Job) {
      // The job's view id is the address of the opened-table record, the same number LoadTable
      // returns. On success the error code is the library's handle, so Finish(0, 7) leaves the
      // record open with handle 7.
      auto* record = reinterpret_cast<marketdata::TOpenedTable*>(Job.fViewId);
      record->SetHandle(Job.ErrorCode());
      record->SetStatus(marketdata::tosOpened);
    };
    fExecHooks = std::make_unique<ExecutorHooks>(std::move(services));
    // The principal is passed apart from the others and takes system index 0; the list follows
    // from index 1.
    fExec = std::make_unique<TZynExecutor>(fClients[0].get(), std::vector<TZynClient*>{fClients[1].get()}, nullptr,
                                           fExecHooks->Neighbours());
    for (auto& link : fLinks) link.SetExecutor(fExec.get());
  }

  // The executor goes first because it holds plain pointers to the clients. The links are then
  // emptied before the clients are destroyed, so that nothing a client does while it ends can
  // reach an executor that is gone.
  void TearDown() override {
    fExec.reset();
    for (auto& link : fLinks) link.SetExecutor(nullptr);
    for (auto& c : fClients) c.reset();
  }
  // A fresh executor and sessions, for a table of cases.
  void Restart() {
    // Jobs, stored calls and logs are emptied after the teardown, so entries made while the old
    // objects end don't leak into the next case. fDemo, fEmergent and fNow keep their values.
    // Tables a test added itself are lost with the old description and must be made again.
    TearDown();
    for (auto& w : fWorker) w.clear();
    fLater.clear();
    fLog.clear();
    fReported.clear();
    fStore.reset();
    SetUp();
  }

  TZarelMessage* Table(const char* Name) {
    // Finds the table or makes it, so the same call serves to set a table up and to reach it
    // later. The description owns the message; the returned pointer ends with fIface.
    if (TZarelMessage* m = fIface->Tables()->FindMessage(Name)) return m;
    auto m = std::make_unique<TZarelMessage>(true);
    m->Rename(Name);
    m->IncludeFlag(marketdata::mmfUpdateable);
    return fIface->Tables()->Add(std::move(m));
  }
  TZarelMessage* Transaction(const char* Name) {
    auto m = std::make_unique<TZarelMessage>(false);
    m->Rename(Name);
    return fIface->Transactions()->Add(std::move(m));
  }
  void AddDependency(const char* Table_, const char* Lookup) {
    rtl::XmlDocument doc(QStringLiteral("Table"));
    // Both attributes get the same name, since arg replaces each %1: for BOARDS this gives a
    // dependency named MARKETS on the lookup table MARKETS. The lookup is read from XML because
    // Lookups takes a document element.
    doc.LoadFromText(QStringLiteral("<Dependency Name=\"%1\" LookupTable=\"%1\"/>").arg(Lookup));
    Table(Table_)->Lookups()->Add(doc.DocumentElement(), rtl::XmlNode(), true);
  }

  // Calls the window procedure directly instead of posting, so the client has handled the message
  // by the time Send returns.
  void Send(int Client, uint32_t Msg, uint64_t WParam, int64_t LParam) {
    foundation::TMessage m{Msg, WParam, LParam, -1};
    fClients[Client]->WndProc(m);
  }
  // A job handed back as the worker does, as the message's payload.
  void Send(int Client, uint32_t Msg, std::unique_ptr<TZarelJob> Job) {
    // The payload owns the job and lives on this stack frame, so the client has to take the job
    // out while it handles the message.
    foundation::TMessagePayload payload(std::move(Job));
    foundation::TMessage m{Msg, 0, 0, -1, &payload};
    fClients[Client]->WndProc(m);
  }
  // Logon of a session as the worker reports it: the connect job, the state, the client's 2029.
  void Connect(int Client) {
    fClients[Client]->Connect(foundation::dllLocal, {}, {}, fStore.get(), Client == 0 ? fStore.get() : nullptr);
    // Drops what Connect handed to the worker, because the test answers with a connect job of its
    // own. It must happen before the messages are sent: jobs released by the logon arrive during
    // Send and have to stay in fWorker, as the reconnect test expects.
    fWorker[Client].clear();
    // The state change is sent before the finished connect job, so the client is already connected
    // when the logon result is handled.
    auto job = std::make_unique<TZarelConnectJob>(QStringList(), 0, QByteArray(), foundation::dllLocal, Client, true);
    job->SetResult(true, 0, {}, {}, {});
    Send(Client, kZynMsgStateChanged, marketdata::mcsConnected, 0);
    Send(Client, kZynMsgJobDone, std::move(job));
    fQueues[Client]->SetMarket(fIface.get());
    Pump();
  }
  // The principal has to come first. Its connect starts the other sessions again and sets their
  // connect count to 0, so a second session connected earlier would lose its logon.
  void Ready() {
    Connect(0);
    Connect(1);
  }
  // Hands back the worker's oldest job of a session as done (Success with the handle as its code).
  void Finish(int Client, int32_t Handle = 7, bool Success = true) {
    ASSERT_FALSE(fWorker[Client].empty());
    std::unique_ptr<TZarelJob> job = std::move(fWorker[Client].front());
    // The job leaves the vector before its result is sent, because handling the result can add new
    // jobs to the same vector. A finished delayed load does so: BOARDS is asked for again during
    // the Send below.
    fWorker[Client].erase(fWorker[Client].begin());
    // Success carries the handle as its code with empty texts. Failure ignores Handle and carries
    // -5, the class "Lost" and the message "gone"; tests look for "Lost" to tell the worker's
    // error from one the executor made.
    job->SetResult(Success, Success ? Handle : -5, Success ? QString() : QStringLiteral("Lost"),
                   Success ? QString() : QStringLiteral("gone"), {});
    if (Success) {
      TZynMsg empty{0};
      job->SetZarelData(&empty);
    }
    Send(Client, kZynMsgJobDone, std::move(job));
  }
  // The condition never holds, so this waits the full 20 ms and gives posted completions time to
  // arrive. It is needed before checking that something was not reported.
  static void Pump() { zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(20)); }
  QStringList WorkerKinds(int Client) const {
    QStringList out;
    for (const auto& j : fWorker[Client]) {
      // Only parametered jobs with a message get a name after their kind, so a load reads
      // "mjtLoadTable ORDERS" while a close reads just "mjtCloseTable".
      const auto* p = dynamic_cast<const TZarelParamedJob*>(j.get());
      out << JobTypeName(j->JobType()) + (p && p->ZarelMsg() ? " " + p->ZarelMsg()->Name() : QString());
    }
    return out;
  }
  // A reference from LoadTable is the record's address. Once the record has been freed the result
  // may be compared or searched for, but not read.
  marketdata::TOpenedTable* Record(int64_t Ref) { return reinterpret_cast<marketdata::TOpenedTable*>(Ref); }

  table::VyxPtr<table::TVyxStore> fStore;
  std::unique_ptr<marketdata::TZarelIface> fIface, fIface1;
  TClientExecutorLink fLinks[2];
  std::unique_ptr<zyntest::ClientHooks> fHooks[2];
  std::vector<std::unique_ptr<TZarelJob>> fWorker[2];
  // Bound to the two vectors above, so fWorker has to stay declared before it: members are
  // destroyed in reverse order, and the worker sides then go before the vectors they refer to.
  JobsHandedOver fWorkerSide[2]{JobsHandedOver(fWorker[0]), JobsHandedOver(fWorker[1])};
  std::unique_ptr<TZynClient> fClients[2];
  TZynJobQueue* fQueues[2] = {};
  std::unique_ptr<ExecutorHooks> fExecHooks;
  std::unique_ptr<TZynExecutor> fExec;
  // Calls the executor wanted to run later. They wait here until a test runs them, and a call that
  // runs may add itself again.
  std::vector<std::function<void()>> fLater;
  QStringList fLog, fReported;
  bool fDemo = false;
  bool fEmergent = false;
  // The executor's clock. It moves only when a test adds to it, so time limits are checked without
  // waiting.
  uint32_t fNow = 1000;
};

TEST_F(ExecutorTest, SessionsAreFoundByIndexAndByClient) {
  EXPECT_EQ(fExec->GetClient(0), fClients[0].get());
  EXPECT_EQ(fExec->GetSystemIndex(fClients[1].get()), 1);
  // Two sessions have indexes 0 and 1, so -1 and 2 are the nearest invalid values on either side.
  // The message names the index asked for, as in "Invalid system index 2".
  for (int bad : {-1, 2}) {
    try {
      fExec->GetClient(bad);
      ADD_FAILURE() << bad;
    } catch (const marketdata::EZynError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Invalid system index %1").arg(bad));
      EXPECT_EQ(e.Source(), "TZynExecutor.GetClient");
    }
  }
  // A client that is not among the executor's sessions is refused, although it has a system index
  // of its own.
  TZynClient stranger("X", "X", foundation::wgMale, nullptr, [](auto) { return nullptr; }, ZynJobQueueFactory(),
                     zyntest::NoNeighbours(), 2);
  EXPECT_THROW(fExec->GetSystemIndex(&stranger), marketdata::EZynError);
}

TEST_F(ExecutorTest, LoadsWaitForThePrincipalAndNameAnUnknownTable) {
  // Before the logon a load is neither an error nor remembered: it returns 0 and leaves no record.
  // After the logon, a name the market doesn't describe raises an error.
  EXPECT_EQ(fExec->LoadTable("ORDERS", nullptr, false, {}, tltLoad, 0), 0);
  EXPECT_EQ(fExec->OpenedTables().Count(), 0);
  Ready();
  try {
    fExec->LoadTable("NOSUCH", nullptr, false, {}, tltLoad, 0);
    ADD_FAILURE();
  } catch (const marketdata::EZynError& e) {
    EXPECT_EQ(e.Message(), "Table \"NOSUCH\" is not found on market \"IFC_Test\"");
    EXPECT_EQ(e.Source(), "TZynExecutor.LoadTable");
  }
}

TEST_F(ExecutorTest, ATableOpensOnceAndARepeatedOpenWithoutCallbackCompletesAtOnce) {
  Ready();
  Recorder r;
  // The record exists from the request on, with status tosOpening, and the handle arrives with the
  // result. The reference stays the same for later requests with the same table and parameters.
  const int64_t ref = fExec->LoadTable("ORDERS", nullptr, false, r.Event(), tltLoad, 0);
  ASSERT_NE(ref, 0);
  EXPECT_EQ(WorkerKinds(0), QStringList{"mjtLoadTable ORDERS"});
  EXPECT_EQ(Record(ref)->Status(), marketdata::tosOpening);
  Finish(0, 7);
  EXPECT_EQ(r.log, QStringList{"mjtLoadTable ok"});
  EXPECT_EQ(Record(ref)->Handle(), 7);

  // The same request without a callback: no job for the worker, the same record.
  EXPECT_EQ(fExec->LoadTable("ORDERS", nullptr, false, {}, tltLoad, 0), ref);
  EXPECT_TRUE(fWorker[0].empty());
  Pump();
  // Still one report after two requests: the repeated open without a callback made no job at all,
  // not even one that was completed at once.
  EXPECT_EQ(fReported.filter("mjtLoadTable").size(), 1);
  // With a callback the open is completed at once too, and reaches the callback.
  EXPECT_EQ(fExec->LoadTable("ORDERS", nullptr, false, r.Event(), tltLoad, 0), ref);
  Pump();
  EXPECT_EQ(r.log, (QStringList{"mjtLoadTable ok", "mjtLoadTable ok"}));
  EXPECT_EQ(fExec->OpenedTables().Count(), 1);
  // A table with a base table opens the base table.
  EXPECT_EQ(fExec->LoadTable("ORDERS_VIEW", nullptr, false, {}, tltLoad, 0), ref);
}

TEST_F(ExecutorTest, ALocalTableCompletesWithoutTheWorker) {
  Ready();
  Recorder r;
  // Local tables get no record, so both calls return 0. Of the two, only the one with a callback
  // produces a completed job, which is why fReported holds a single entry afterwards.
  EXPECT_EQ(fExec->LoadTable("LOCALT", nullptr, false, r.Event(), tltLoad, 0), 0);
  EXPECT_EQ(fExec->LoadTable("LOCALT", nullptr, false, {}, tltLoad, 0), 0);
  Pump();
  EXPECT_TRUE(fWorker[0].empty());
  EXPECT_EQ(r.log, QStringList{"mjtLoadTable ok"});
  EXPECT_EQ(fReported.filter("mjtLoadTable"), QStringList{"HB mjtLoadTable"});
  EXPECT_EQ(fExec->OpenedTables().Count(), 0);
}

TEST_F(ExecutorTest, ALoadWaitsForItsLookupTableAndRunsAgainWhenDelayed) {
  Ready();
  // BOARDS looks into MARKETS: MARKETS is asked for first, in the same queue.
  fExec->LoadTable("BOARDS", nullptr, false, {}, tltLoad, 0);
  EXPECT_EQ(WorkerKinds(0), (QStringList{"mjtLoadTable MARKETS", "mjtLoadTable BOARDS"}));
  // Starts the second half from nothing: the unanswered jobs are dropped and the reset removes
  // their records, so MARKETS is new again.
  fWorker[0].clear();
  fExec->ResetSession(*fClients[0]);

  // MARKETS is still opening when BOARDS is asked for: BOARDS waits as a delayed load.
  const int64_t markets = fExec->LoadTable("MARKETS", nullptr, false, {}, tltLoad, 0);
  Recorder r;
  const int64_t boards = fExec->LoadTable("BOARDS", nullptr, false, r.Event(), tltLoad, 0);
  EXPECT_EQ(WorkerKinds(0), (QStringList{"mjtLoadTable MARKETS", "mjtDelayedLoadTable BOARDS"}));
  // The delayed job only holds BOARDS' place in the queue. Its record stays tosNew because the
  // library has not been asked for the table yet.
  EXPECT_EQ(Record(boards)->Status(), marketdata::tosNew);
  Finish(0, 3);  // MARKETS
  EXPECT_EQ(Record(markets)->Status(), marketdata::tosOpened);
  Finish(0);  // the delay is over: BOARDS is asked for again, now for real
  // The end of the delay is internal: the callback stays silent and travels on with the real load,
  // and the delayed job is not reported by the client either.
  EXPECT_TRUE(r.log.isEmpty());
  EXPECT_EQ(WorkerKinds(0), QStringList{"mjtLoadTable BOARDS"});
  Finish(0, 4);
  EXPECT_EQ(r.log, QStringList{"mjtLoadTable ok"});
  EXPECT_EQ(fReported.filter("Delayed").size(), 0);
}

TEST_F(ExecutorTest, AFailedLookupTableFailsTheTablesThatReferToIt) {
  Ready();
  Recorder r;
  fExec->LoadTable("BOARDS", nullptr, false, r.Event(), tltLoad, 0);
  Finish(0, 0, false);  // MARKETS fails
  // The library delivers BOARDS with handle 4, yet the callback gets a failure, since the table
  // can't be used without MARKETS. The error class names the table that was asked for and the
  // message names the lookup table that caused it.
  Finish(0, 4);         // BOARDS came, but its lookup table did not
  ASSERT_EQ(r.log.size(), 1);
  EXPECT_EQ(r.log[0], "mjtLoadTable Failed to load 'BOARDS' table");
  EXPECT_EQ(r.messages[0], "Error occured while loading reference table 'MARKETS'");
  EXPECT_TRUE(Table("MARKETS")->FailedToLoad());
  // The failed table's record is removed, so a later request for MARKETS starts afresh.
  EXPECT_EQ(fExec->OpenedTables().Find("MARKETS", ""), nullptr);
}

TEST_F(ExecutorTest, ClosingFreesARecordWithoutHandleAtOnceAndOtherwiseAfterItsJob) {
  Ready();
  // The worker's answer is thrown away, so this record never gets a handle. There is nothing to
  // close in the library, and CloseTable frees the record without a job.
  const int64_t never = fExec->LoadTable("SECURITIES", nullptr, false, {}, tltLoad, 0);
  fWorker[0].clear();
  fExec->CloseTable(never, false);
  EXPECT_EQ(fExec->OpenedTables().Count(), 0);
  EXPECT_TRUE(fWorker[0].empty());

  const int64_t orders = fExec->LoadTable("ORDERS", nullptr, false, {}, tltLoad, 0);
  Finish(0, 9);
  // Reloading without CloseIfUnused keeps the record.
  EXPECT_EQ(fExec->ReloadTable(orders, nullptr, false), orders);
  EXPECT_EQ(fExec->OpenedTables().Count(), 1);
  fExec->CloseTable(orders, false);
  ASSERT_EQ(fWorker[0].size(), 1u);
  // With a handle the library has to be told, so a close job with handle 9 goes out and the record
  // stays until that job returns: the count is 1 before Finish and 0 after. Closing the same
  // reference once more throws.
  EXPECT_EQ(static_cast<TZarelCloseTableJob&>(*fWorker[0][0]).fTableHandle, 9);
  EXPECT_EQ(fExec->OpenedTables().Count(), 1);
  Finish(0);
  EXPECT_EQ(fExec->OpenedTables().Count(), 0);
  EXPECT_THROW(fExec->CloseTable(orders, false), rtl::Exception);
}

TEST_F(ExecutorTest, ReloadWithCloseIfUnusedClosesTheOldRequest) {
  Ready();
  const int64_t orders = fExec->LoadTable("ORDERS", nullptr, false, {}, tltLoad, 0);
  Finish(0, 9);
  const int64_t again = fExec->ReloadTable(orders, nullptr, true);
  EXPECT_NE(again, 0);
  // The close goes to the worker before the new load, so the old request ends before the table is
  // opened again. A reference of 0 names no table, and reloading it gives 0.
  EXPECT_EQ(WorkerKinds(0), (QStringList{"mjtCloseTable", "mjtLoadTable ORDERS"}));
  EXPECT_EQ(fExec->ReloadTable(0, nullptr, true), 0);
}

// The transaction log: a local table of the master session.
class TransLogTest : public ExecutorTest {
protected:
  // The sessions are connected here, so tests on this fixture start ready to execute.
  void SetUp() override {
    ExecutorTest::SetUp();
    Ready();
    fLogTable = fStore->Tables()->Add(QStringLiteral("SYS_TRANSLOG"));
    fLogTable->Columns()->Add("TRANSNO", table::dtInteger);
    fLogTable->Columns()->Add("TIME", table::dtDateTime);
    for (const char* name : {"TRANSACTION", "PARAMS", "STATUS", "MESSAGE"})
      fLogTable->Columns()->Add(name, table::dtWideString)->SetLength(name == std::string("PARAMS") ? 1000 : 40);
    fLogTable->Columns()->Add("EXECTIME", table::dtInt64);
    fLogTable->SetOptions({table::mtoOnceLoaded});
    // Ties the store's table to the description of the same name; without it the executor's log
    // and fLogTable would not be the same table.
    Table("SYS_TRANSLOG")->SetVyxTable(fLogTable);
  }
  QString Cell(int Row, const char* Column) {
    return fLogTable->Records()->GetRecord(Row)->GetDataN(Column).ToString();
  }
  table::TVyxTable* fLogTable = nullptr;
};

TEST_F(TransLogTest, TransactionsAreLoggedWithEveryPasswordMasked) {
  table::TVyxParams params;
  params.Add("CURRENTPW", rtl::Variant(QStringLiteral("old-secret")));
  params.Add("NEWPW", rtl::Variant(QStringLiteral("new-secret")));
  params.Add("OPERATORPASSWORD", rtl::Variant(QStringLiteral("op-secret")));
  params.Add("USERID", rtl::Variant(QStringLiteral("TRADER1")));
  // The item makes this a parameter with array values, so masking has to reach the items as well
  // as plain values.
  params.Add("KEYPW", rtl::Variant(QStringLiteral("key-secret")))->Items()->Add()->SetValue(QStringLiteral("leg-secret"));
  for (const char* name : {"CHANGE_PASSWORD", "ORDER"}) fExec->Execute(name, &params, {}, 0, {}, nullptr);
  // This third call is not logged but still goes to the worker, hence two rows and three jobs in
  // the checks below.
  fExec->Execute("ORDER", &params, {}, 0, {mjfDoNotLog}, nullptr);
  ASSERT_EQ(fLogTable->Records()->Count(), 2);
  for (int row = 0; row < 2; ++row) {
    const QString xml = Cell(row, "PARAMS");
    // Each secret value contains "secret", so one search covers them. USERID is no password and
    // must stay readable.
    EXPECT_FALSE(xml.contains("secret")) << xml.toStdString();
    // Three values and the one array value (a parameter with array values keeps only those).
    EXPECT_EQ(xml.count("****"), 4) << xml.toStdString();
    EXPECT_TRUE(xml.contains("TRADER1")) << xml.toStdString();
    EXPECT_EQ(Cell(row, "TRANSNO"), QString::number(row + 1));
  }
  EXPECT_EQ(Cell(0, "TRANSACTION"), "HB:CHANGE_PASSWORD");
  EXPECT_EQ(WorkerKinds(0), (QStringList{"mjtExecute CHANGE_PASSWORD", "mjtExecute ORDER", "mjtExecute ORDER"}));

  // The result completes the row.
  std::unique_ptr<TZarelJob> job = std::move(fWorker[0][1]);
  job->SetResult(false, -3, "Refused", "No money", {});
  Send(0, kZynMsgJobDone, std::move(job));
  EXPECT_EQ(Cell(1, "STATUS"), "N");
  EXPECT_EQ(Cell(1, "MESSAGE"), "No money");
}

// A refresh deletes the log row of a running transaction, or clears the whole
// log: the result writes to no row that is gone (the sanitizer build watches),
// nor to a later transaction's row of the same number.
TEST_F(TransLogTest, AResultWhoseLogRowARefreshDeletedWritesNothing) {
  // Answers the job at a fixed position and leaves an empty pointer there, so 0, 1 and 2 keep
  // meaning the first, second and third transaction throughout the test.
  const auto complete = [this](size_t Index) {
    std::unique_ptr<TZarelJob> job = std::move(fWorker[0][Index]);
    job->SetResult(false, -3, "Refused", "No money", {});
    Send(0, kZynMsgJobDone, std::move(job));
  };
  fExec->Execute("ORDER", nullptr, {}, 0, {}, nullptr);
  fExec->Execute("ORDER", nullptr, {}, 0, {}, nullptr);
  ASSERT_EQ(fLogTable->Records()->Count(), 2);
  // The first transaction's row is gone and the second one's has moved to position 0. The first
  // result must not land there, so STATUS stays null.
  fLogTable->Records()->GetRecord(0)->Delete();
  complete(0);
  ASSERT_EQ(fLogTable->Records()->Count(), 1);
  EXPECT_TRUE(fLogTable->Records()->GetRecord(0)->GetIsNullN("STATUS"));

  fLogTable->Clear();
  // Numbering starts again at 1 after the clear, so neither the row's position nor its number
  // tells which transaction it belongs to. The second transaction's late result must leave this
  // row alone; the third one's result fills it.
  fExec->Execute("ORDER", nullptr, {}, 0, {}, nullptr);
  ASSERT_EQ(fLogTable->Records()->Count(), 1);
  ASSERT_EQ(Cell(0, "TRANSNO"), "1");
  complete(1);  // the second transaction's row went with the clear
  EXPECT_TRUE(fLogTable->Records()->GetRecord(0)->GetIsNullN("STATUS"));
  complete(2);
  EXPECT_EQ(Cell(0, "STATUS"), "N");
}

TEST_F(TransLogTest, DemoModeRefusesOtherTransactionsBeforeAnythingIsMade) {
  fDemo = true;
  const struct {
    const char* name;
    // Whether demo mode lets the transaction through. The name is compared without regard to case,
    // and NOSUCH gets the demo error and not "is not found", which shows that the mode is checked
    // before the name is looked up.
    bool allowed;
  } cases[] = {{"SET_LIMIT2", true}, {"set_limit2", true}, {"ORDER", false}, {"NOSUCH", false}};
  for (const auto& c : cases) {
    fWorker[0].clear();
    // Counted anew for each case because the allowed transactions before it have added rows. A
    // refused one must leave neither a row nor a job.
    const int rows = fLogTable->Records()->Count();
    try {
      fExec->Execute(c.name, nullptr, {}, 0, {}, nullptr);
      EXPECT_TRUE(c.allowed) << c.name;
      EXPECT_EQ(fWorker[0].size(), 1u) << c.name;
    } catch (const marketdata::EZynError& e) {
      EXPECT_FALSE(c.allowed) << c.name;
      EXPECT_EQ(e.Message(), QStringLiteral("No transactions allowed in DEMO-mode (%1)").arg(c.name));
      EXPECT_EQ(e.Source(), "TZynExecutor.Execute");
      EXPECT_TRUE(fWorker[0].empty()) << c.name;
      EXPECT_EQ(fLogTable->Records()->Count(), rows) << c.name;
    }
  }
}

TEST_F(TransLogTest, TransactionsGoToTheSessionThatOwnsThemOrNameWhatIsMissing) {
  fExec->Execute("SET_HOLDING", nullptr, {}, 0, {}, nullptr);
  EXPECT_TRUE(fWorker[0].empty());
  EXPECT_EQ(WorkerKinds(1), QStringList{"mjtExecute SET_HOLDING"});
  // The log is shared by the sessions, so the name is prefixed with the ID of the session that ran
  // the transaction: "RE:" here, "HB:" for the principal.
  EXPECT_EQ(Cell(0, "TRANSACTION"), "RE:SET_HOLDING");
  try {
    fExec->Execute("NOSUCH", nullptr, {}, 0, {}, nullptr);
    ADD_FAILURE();
  } catch (const marketdata::EZynError& e) {
    EXPECT_EQ(e.Message(), "Transaction \"NOSUCH\" is not found on market \"IFC_Test\"");
  }
}

TEST_F(TransLogTest, ANewPasswordIsPassedToTheOtherSessions) {
  fClients[1]->RegisterConnectParam("interface", "x", false);
  fClients[1]->RegisterConnectParam("server", "x", false);
  fClients[1]->RegisterConnectParam("host", "x", false);
  table::TVyxParams params;
  params.Add("CURRENTPW", rtl::Variant(QStringLiteral("a")));
  params.Add("NEWPW", rtl::Variant(QStringLiteral("b")));
  fExec->Execute("CHANGE_PASSWORD", &params, {}, 0, {}, nullptr);
  // The other session is contacted only after the principal's change has succeeded. The new value
  // is first registered as the connect parameter "Password", here b.
  Finish(0);
  EXPECT_EQ(fLog, QStringList{"Password=b"});
  ASSERT_EQ(WorkerKinds(1), QStringList{"mjtExecute CHANGE_PASSWORD"});
  auto& sent = static_cast<TZarelExecuteJob&>(*fWorker[1][0]);
  EXPECT_EQ(sent.Flags(), (TZarelJobFlags{mjfNotWaitable, mjfSilent, mjfDoNotLog}));
  // The job for the second session carries the new password in both fields, so CURRENTPW is b and
  // not the a that was typed in. It runs silently and outside the log, which keeps the log at one
  // row.
  EXPECT_EQ(sent.Params()->Get("CURRENTPW").ToString(), "b");
  EXPECT_EQ(sent.Params()->Get("NEWPW").ToString(), "b");
  EXPECT_EQ(fLogTable->Records()->Count(), 1);
}

TEST_F(ExecutorTest, ACancelledTransactionOnThePrincipalReachesItsCallback) {
  Ready();
  Recorder r;
  fExec->Execute("ORDER", nullptr, r.Event(), 0, {mjfDoNotLog}, nullptr);
  ASSERT_EQ(fWorker[0].size(), 1u);
  Send(0, kZynMsgJobCancelled, std::move(fWorker[0][0]));
  fWorker[0].clear();
  EXPECT_EQ(r.log, QStringList{"mjtExecute Transaction cancelled"});
  // A cancelled job has to leave the count of waitable jobs too, or the queue would go on counting
  // a job that no longer exists.
  EXPECT_EQ(fQueues[0]->WaitableCount(), 0);
}

TEST_F(ExecutorTest, ThePrincipalEndsLastOrAfterTheBound) {
  Ready();
  fExec->Disconnecting(*fClients[1]);
  EXPECT_EQ(fLog, QStringList{"allow RE"});
  fLog.clear();

  fExec->Disconnecting(*fClients[0]);
  EXPECT_TRUE(fLog.isEmpty());
  // The stored calls are moved out before they run, because a call that still has to wait adds
  // itself to fLater again. The clear puts the moved-from vector into a known, empty state.
  auto runLater = [this] {
    auto calls = std::move(fLater);
    fLater.clear();
    for (auto& call : calls) call();
  };
  runLater();
  // The second session is still connected: it is asked to end, the principal waits.
  EXPECT_TRUE(fLog.isEmpty());
  EXPECT_EQ(WorkerKinds(1).last(), "mjtDisconnect");
  EXPECT_EQ(fLater.size(), 1u);
  // The clock goes from 1000 to 6000, and after 5000 ticks the principal still waits. At 11000,
  // 10000 ticks after the start, it is let go. The bound therefore lies above 5000 and no higher
  // than 10000.
  fNow += 5000;
  runLater();
  EXPECT_TRUE(fLog.isEmpty());
  // A session that never ends does not keep the principal.
  fNow += 5000;
  runLater();
  EXPECT_EQ(fLog, QStringList{"allow HB"});
  EXPECT_TRUE(fLater.empty());
}

TEST_F(ExecutorTest, ThePrincipalEndsAsSoonAsTheOthersAreDown) {
  Ready();
  fExec->Disconnecting(*fClients[0]);
  fClients[1]->Disconnect(false);
  // The second session is down before the first stored call runs, so a single round releases the
  // principal without moving the clock.
  Send(1, kZynMsgStateChanged, marketdata::mcsDisconnected, 0);
  auto calls = std::move(fLater);
  for (auto& call : calls) call();
  EXPECT_EQ(fLog, QStringList{"allow HB"});
}

TEST_F(ExecutorTest, ThePrincipalsSessionEndClearsTheOpenedTablesAndEveryQueue) {
  Ready();
  fExec->LoadTable("ORDERS", nullptr, false, {}, tltLoad, 0);
  Send(1, kZynMsgStateChanged, marketdata::mcsDisconnected, 0);
  // HOLDINGS belongs to the second session, which is down, so the load has a record but stays in
  // that session's queue instead of reaching the worker.
  fExec->LoadTable("HOLDINGS", nullptr, false, {}, tltLoad, 0);
  EXPECT_EQ(fQueues[1]->WaitingCount(), 1);
  fExec->ResetSession(*fClients[1]);
  // Ending the second session leaves both records, ORDERS and HOLDINGS. Ending the principal's
  // removes them and also empties the other session's queue.
  EXPECT_EQ(fExec->OpenedTables().Count(), 2);
  fExec->ResetSession(*fClients[0]);
  EXPECT_EQ(fExec->OpenedTables().Count(), 0);
  EXPECT_EQ(fQueues[1]->WaitingCount(), 0);
}

}  // namespace

namespace {

// A lost connection: a second session keeps its failed load and runs it after
// the reconnect, behind the board selection sent again; the principal reports it.
TEST_F(ExecutorTest, AFailedLoadIsQueuedAgainOnlyOnADisconnectedSecondSession) {
  const struct {
    int client;
    const char* table;
    bool requeued;
  } cases[] = {{1, "HOLDINGS", true}, {0, "ORDERS", false}};
  for (const auto& c : cases) {
    Restart();
    // Made after Restart, which has replaced the market description, and given index 1 so that it
    // waits in the same queue as HOLDINGS.
    Table("POSITIONS")->SetSystemIndex(1);
    Ready();
    fExec->SelectBoards({"SMST", "SMBD"});
    // Board selection sends one job to each session. Both are answered here, so that the next
    // Finish meets the load.
    Finish(0);
    Finish(1);
    Recorder r;
    const int64_t ref = fExec->LoadTable(c.table, nullptr, false, r.Event(), tltLoad, 0);
    // The state changes before the load's failure arrives. That order decides the outcome: the
    // failure has to find the session already disconnected to be queued again.
    Send(c.client, kZynMsgStateChanged, marketdata::mcsDisconnected, 0);
    // Asked for while the session is down: it waits.
    if (c.client == 1) fExec->LoadTable("POSITIONS", nullptr, false, {}, tltLoad, 0);
    Finish(c.client, 0, false);
    if (!c.requeued) {
      EXPECT_EQ(r.log, QStringList{"mjtLoadTable Lost"}) << c.table;
      EXPECT_TRUE(Table(c.table)->FailedToLoad()) << c.table;
      // The record has been freed by now, so its address is only searched for in the list and not
      // read.
      EXPECT_EQ(fExec->OpenedTables().IndexOf(Record(ref)), -1) << c.table;
      continue;
    }
    EXPECT_TRUE(r.log.isEmpty());
    ASSERT_EQ(fQueues[1]->WaitingCount(), 2);
    // The failed load goes back in front of POSITIONS, which was asked for later, so the original
    // order survives the lost connection.
    EXPECT_EQ(static_cast<const TZarelParamedJob*>(fQueues[1]->WaitingJob(0))->ZarelMsg()->Name(), "HOLDINGS");
    EXPECT_FALSE(Table(c.table)->FailedToLoad());

    Connect(1);
    EXPECT_EQ(WorkerKinds(1), (QStringList{"mjtSelectBoards", "mjtLoadTable HOLDINGS", "mjtLoadTable POSITIONS"}));
    EXPECT_EQ(fWorker[1][0]->ParamString(), "SMST,SMBD");
    // The first answer is for the board selection, the second for HOLDINGS with handle 5. The
    // callback hears of the load once, as a success, and nothing of the failure before it.
    Finish(1);
    Finish(1, 5);
    EXPECT_EQ(r.log, QStringList{"mjtLoadTable ok"});
    EXPECT_EQ(Record(ref)->Status(), marketdata::tosOpened);
  }
}

}  // namespace

namespace {

// A session against the simulated library, with its real worker and job queue:
// it loads its tables, completes an order, and loses its connection with jobs
// waiting behind a held call.
TEST(ExecutorSession, LoadsTablesCompletesAnOrderAndCancelsWhatWaitsWhenTheConnectionIsLost) {
  using zyntest::WaitUntil;
  EnsureCoreApplication();
  const QString folder = zyntest::TestFolder();
  zyntest::SimLibrary sim(folder);
  table::VyxPtr<table::TVyxStore> store(new table::TVyxStore(QStringLiteral("ExecutorSession")));
  std::shared_ptr<TZynThread> thread;
  std::unique_ptr<marketdata::TZarelIface> iface;
  std::unique_ptr<TZynExecutor> exec;

  TClientExecutorLink link;
  zyntest::ClientSlots services;
  services.Executor = &link;
  // Stand-in for the store creation: the interface description the logon brought.
  services.CreateVyxStore = [&](TZynClient& C, TZarelConnectJob& Job) {
    // The description doesn't exist until the logon brings it, so Market answers null up to this
    // point. The queue is given the plain pointer, so iface is declared before the client and
    // outlives it.
    iface = std::make_unique<marketdata::TZarelIface>(nullptr, nullptr, nullptr, QStringList());
    const TZynMsg* block = Job.ZarelData();
    ASSERT_NE(block, nullptr);
    iface->LoadStructureBlock(block, int64_t(block->DataLen) + 4, Job.fVersion);
    dynamic_cast<TZynJobQueue&>(C.JobQueue()).SetMarket(iface.get());
  };
  zyntest::ClientHooks hooks(services);
  auto client = std::make_unique<TZynClient>(
      "HB", "Trading System", foundation::wgMale, nullptr,
      [&](rtl::Ref<foundation::IPostMessageListener> Window) {
        // The test keeps its own share of the thread, so it can still stop the worker after the
        // client is gone.
        thread = TZynThread::Create(Window, true, "Trading System", foundation::wgMale,
                                    std::make_unique<TZynJobRunner>([] { return false; }),
                                    std::make_unique<zyntest::TestEnvironment>(folder));
        return thread;
      },
      ZynJobQueueFactory(), hooks.Neighbours(), 0);

  ExecutorSlots executorServices;
  executorServices.Market = [&](TZynClient&) { return iface.get(); };
  QStringList decoded;
  // Stand-in for the decoding: the record is opened with the library's handle.
  executorServices.HandleLoadedTable = [&](TZynClient&, TZarelLoadTableJob& Job) {
    auto* record = reinterpret_cast<marketdata::TOpenedTable*>(Job.fViewId);
    record->SetHandle(Job.ErrorCode());
    record->SetStatus(marketdata::tosOpened);
    // Keeps the order in which the loads were handled, to be compared with the order in which they
    // were asked for.
    decoded << Job.ZarelMsg()->Name();
  };
  ExecutorHooks executorHooks(std::move(executorServices));
  exec = std::make_unique<TZynExecutor>(client.get(), std::vector<TZynClient*>{}, nullptr, executorHooks.Neighbours());
  link.SetExecutor(exec.get());

  client->Connect(foundation::dllLocal, "sim", sim.ConnectParams(), store.get(), store.get());
  // Logon runs on the real worker thread, so the test has to wait for it. Loads made earlier would
  // return 0.
  ASSERT_TRUE(WaitUntil([&] { return client->ConnectEstablished() && client->Connected(); }))
      << client->ErrorMessage().toStdString();

  Recorder r;
  for (const char* name : {"MARKETS", "BOARDS", "SECURITIES", "ORDERS"})
    EXPECT_NE(exec->LoadTable(name, nullptr, false, r.Event(), tltLoad, 0), 0) << name;
  ASSERT_TRUE(WaitUntil([&] { return r.log.size() == 4; })) << r.log.join(";").toStdString();
  EXPECT_EQ(r.log, QStringList(4, "mjtLoadTable ok")) << r.messages.join(";").toStdString();
  EXPECT_EQ(decoded, (QStringList{"MARKETS", "BOARDS", "SECURITIES", "ORDERS"}));

  table::TVyxParams order;
  order.Add("SECBOARD", rtl::Variant(QStringLiteral("SMST")));
  order.Add("SECCODE", rtl::Variant(QStringLiteral("SIMA")));
  order.Add("BUYSELL", rtl::Variant(QStringLiteral("B")));
  // A market order: a price would need the security's decimals, which the decoding (not here) provides.
  order.Add("MKTLIMIT", rtl::Variant(QStringLiteral("M")));
  order.Add("QUANTITY", rtl::Variant(int32_t(1)));
  order.Add("ACCOUNT", rtl::Variant(QStringLiteral("SIMTA0000001")));
  exec->Execute("ORDER", &order, r.Event(), 0, {}, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return r.log.size() == 5; }));
  EXPECT_EQ(r.log.last(), "mjtExecute ok") << r.messages.last().toStdString();

  // The connection is lost inside a held load; an order and another load wait behind it.
  sim.Scenario("fault entry=ZynOpenTable hold\nfault entry=ZynOpenTable lost");
  Recorder lost;
  exec->LoadTable("TRADES", nullptr, false, lost.Event(), tltLoad, 0);
  // Waits until the worker is really inside the held call. Only then is it certain that the order
  // and the second load below queue up behind it instead of running first.
  ASSERT_TRUE(WaitUntil([&] { return sim.HeldCalls() == 1; }));
  exec->Execute("ORDER", &order, lost.Event(), 0, {}, nullptr);
  exec->LoadTable("ALL_TRADES", nullptr, false, {}, tltLoad, 0);
  sim.Release("ZynOpenTable");
  // Two callbacks are expected, for TRADES and for the order; ALL_TRADES was asked for without
  // one. The state is part of the condition because it may change at another moment than the
  // callbacks arrive.
  ASSERT_TRUE(WaitUntil([&] { return lost.log.size() == 2 && client->State() == marketdata::mcsDisconnected; }))
      << lost.log.join(";").toStdString();
  // Gives a late or repeated callback 100 ms to show up, so the count checked next proves that
  // each job was answered once.
  WaitUntil([] { return false; }, std::chrono::milliseconds(100));
  ASSERT_EQ(lost.log.size(), 2) << lost.log.join(";").toStdString();
  EXPECT_TRUE(lost.log.contains("mjtExecute Transaction cancelled")) << lost.log.join(";").toStdString();
  EXPECT_EQ(lost.log.filter("mjtLoadTable").size(), 1);
  EXPECT_EQ(exec->OpenedTables().Count(), 0);
  EXPECT_EQ(dynamic_cast<TZynJobQueue&>(client->JobQueue()).WaitableCount(), 0);

  // The faults are removed before the shutdown so that none of them holds up the worker. The order
  // is written out because leaving the scope would destroy the client and the hooks before the
  // executor that points to them. The thread is stopped last, with a limit of 10 seconds.
  sim.ClearFaults();
  exec.reset();
  link.SetExecutor(nullptr);
  client.reset();
  thread->Stop(std::chrono::seconds(10));
  WaitUntil([] { return false; }, std::chrono::milliseconds(50));
}

}  // namespace

namespace {

TEST_F(ExecutorTest, ThePrincipalsConnectStartsEverySessionAgain) {
  Ready();
  fClients[1]->SetFatalError(true);
  EXPECT_EQ(fClients[1]->ConnectCount(), 1);
  fClients[1]->Connect(foundation::dllLocal, {}, {}, fStore.get(), nullptr);
  EXPECT_EQ(fClients[1]->ConnectCount(), 1);  // only the principal's connect resets
  EXPECT_TRUE(fClients[1]->FatalError());
  // Resets the second session as well: its connect count goes from 1 to 0 and its fatal error is
  // cleared, so an old failure doesn't keep it from connecting with the principal.
  fClients[0]->Connect(foundation::dllLocal, {}, {}, fStore.get(), fStore.get());
  EXPECT_EQ(fClients[1]->ConnectCount(), 0);
  EXPECT_FALSE(fClients[1]->FatalError());
  EXPECT_TRUE(fClients[1]->ErrorMessage().isEmpty());
}

TEST_F(ExecutorTest, ATransactionEnablesTheEmergentRefreshWhenTheBookkeepingWantsIt) {
  Ready();
  // False comes first, because a refresh switched on by the true case could still be on afterwards
  // and hide a wrong result.
  for (bool wanted : {false, true}) {
    fEmergent = wanted;
    fExec->Execute("ORDER", nullptr, {}, 0, {mjfDoNotLog}, nullptr);
    Finish(0);
    EXPECT_EQ(fClients[0]->EmergentRefreshEnabled(), wanted);
  }
}

TEST_F(ExecutorTest, ClearingForParametersDeletesOnlyTheMatchingRows) {
  table::TVyxTable* t = fStore->Tables()->Add(QStringLiteral("QUOTES"));
  t->Columns()->Add("SECCODE", table::dtAnsiString)->SetLength(12);
  t->Columns()->Add("PRICE", table::dtDouble);
  // Two of the three rows match SIMA, one before and one after SIMB, so the deletion has to go on
  // correctly past a row it keeps.
  for (const char* code : {"SIMA", "SIMB", "SIMA"}) t->Insert({rtl::Variant(QString(code)), rtl::Variant(1.0)});
  table::TVyxParams params;
  params.Add("SECCODE", rtl::Variant(QStringLiteral("SIMA")));
  params.SetEnabled(true);
  fExec->ClearTableForParams(t, &params);
  ASSERT_EQ(t->Records()->Count(), 1);
  EXPECT_EQ(t->Records()->GetRecord(0)->GetDataN("SECCODE").ToString(), "SIMB");
}

TEST_F(ExecutorTest, OpenedTableParametersAndSessionLists) {
  Ready();
  // Reference 0 stands for no table and gives an empty value instead of an error.
  EXPECT_TRUE(fExec->GetOpenedTableParam(0, "SECCODE").IsEmpty());
  // The principal comes first, so a client's position in the list equals its system index.
  EXPECT_EQ(fExec->Clients(), (std::vector<TZynClient*>{fClients[0].get(), fClients[1].get()}));
  EXPECT_EQ(fExec->SessionIDs(), (std::vector<int32_t>{0, 0}));
  EXPECT_NE(fExec->SecurityAttributes(), nullptr);
}

}  // namespace

namespace {

// An order book is known by its security: a reload with other trailing
// parameters closes the request of the same security and opens it again.
TEST_F(ExecutorTest, QuotesAreReloadedByTheParametersBeforeTheNamedField) {
  TZarelMessage* quotes = Table("QUOTES");
  quotes->IncludeFlag(marketdata::mmfOrderBook);
  // Lays the fields out one after the other: SECBOARD at 0, SECCODE at 4 and DEPTH at 16, which
  // makes an input of 20 characters in total.
  int offset = 0;
  for (const auto& [name, size] : {std::pair{"SECBOARD", 4}, {"SECCODE", 12}, {"DEPTH", 4}}) {
    auto field = std::make_unique<marketdata::TZarelField>(true);
    field->Rename(name);
    field->SetSize(size);
    field->SetOffset(offset);
    offset += size;
    quotes->Input()->Add(std::move(field));
  }
  quotes->Input()->SetLength(offset);
  Ready();
  auto params = [](const char* Depth) {
    auto p = std::make_unique<table::TVyxParams>();
    p->Add("SECBOARD", rtl::Variant(QStringLiteral("SMST")));
    p->Add("SECCODE", rtl::Variant(QStringLiteral("SIMA")));
    // DEPTH is marked not visible. The record's parameters then consist of the 16 characters
    // before it, SMST followed by SIMA padded to 12, which identify the security whatever the
    // depth is.
    p->Add("DEPTH", rtl::Variant(QString(Depth)))->SetVisible(false);
    p->SetEnabled(true);
    return p;
  };
  const int64_t first = fExec->LoadTable("QUOTES", params("10").get(), false, {}, tltLoad, 0);
  ASSERT_NE(first, 0);
  Finish(0, 11);
  EXPECT_EQ(Record(first)->Params(), QStringLiteral("SMSTSIMA        "));

  // NOSUCH is not a field of the input, so there is no prefix to compare by: the result is 0 and
  // no job is made.
  EXPECT_EQ(fExec->ReloadQuotesWithParams("QUOTES", "NOSUCH", params("20").get()), 0);
  // The prefix before DEPTH is the same for depth 10 and 20, so the open request is found by it,
  // closed and opened again with the new depth.
  const int64_t again = fExec->ReloadQuotesWithParams("QUOTES", "DEPTH", params("20").get());
  EXPECT_NE(again, 0);
  EXPECT_EQ(WorkerKinds(0), (QStringList{"mjtCloseTable", "mjtLoadTable QUOTES"}));
  EXPECT_EQ(fExec->ReloadQuotesWithParams("ORDERS", "DEPTH", params("20").get()), 0);
}

}  // namespace
