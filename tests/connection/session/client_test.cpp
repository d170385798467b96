// The connection client without a worker: messages are handed to WndProc as
// the worker would post them, timer ticks come from a fake tick source, and
// the job queue and the neighbours are stand-ins that record what they were asked.

#include "connection/session/client.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "connection/client_hooks_helpers.h"
#include "connection/core_application_helpers.h"
#include "connection/library/job_runner.h"
#include "connection/session/client_fixture.h"
#include "connection/sim_library_helpers.h"
#include "marketdata/library/zyn_error.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace {

using namespace connection;
using marketdata::TZarelClientState;
using connectiontest::FakeQueue;
using connectiontest::ZynClientTest;

// A fresh client takes one successful job per row, and the order is read from the shared log,
// where the packet hook writes "apply". For mjtLoadTable the log must open with "apply" and close
// with the report; for mjtRefresh it must open with some other entry.
TEST_F(ZynClientTest, PendingPacketsAreAppliedBeforeEveryCompletionButARefresh) {
  const struct {
    TZarelJobType kind;
    bool applied;
  } cases[] = {{mjtLoadTable, true}, {mjtExecute, true}, {mjtCloseTable, true}, {mjtSelectBoards, true},
               {mjtRefresh, false}};
  for (const auto& c : cases) {
    Make(0);
    Complete(std::make_unique<TZarelJob>(c.kind, true));
    // Stops the test here if nothing was logged, since first() and last() below need a non-empty
    // list.
    ASSERT_FALSE(fLog.isEmpty()) << JobTypeName(c.kind).toStdString();
    EXPECT_EQ(fLog.first() == "apply", c.applied) << JobTypeName(c.kind).toStdString();
    // The report comes after the packets.
    EXPECT_EQ(fLog.last(), QStringLiteral("reported %1 ").arg(JobTypeName(c.kind)));
    // The log belongs to the fixture and outlives the client. Left uncleared, first() in the next
    // round would read an entry of the previous job.
    fLog.clear();
  }
}

// Three conditions must hold together for a failed job to be queued again: a system index other
// than 0, the disconnected state, and one of the load, delayed load or close kinds. The last three
// rows each break exactly one of them, and the failure is then reported instead. A transaction is
// in that group, so it is not sent a second time on its own.
TEST_F(ZynClientTest, FailedJobsAreQueuedAgainOnlyOnADisconnectedSecondarySession) {
  const struct {
    int32_t systemIndex;
    TZarelClientState state;
    TZarelJobType kind;
    bool requeued;
  } cases[] = {
      {1, marketdata::mcsDisconnected, mjtLoadTable, true},
      {1, marketdata::mcsDisconnected, mjtCloseTable, true},
      {1, marketdata::mcsDisconnected, mjtDelayedLoadTable, true},
      {0, marketdata::mcsDisconnected, mjtLoadTable, false},
      {1, marketdata::mcsConnected, mjtLoadTable, false},
      {1, marketdata::mcsDisconnected, mjtExecute, false},
  };
  for (const auto& c : cases) {
    const std::string name = JobTypeName(c.kind).toStdString() + " system " + std::to_string(c.systemIndex) +
                             " state " + std::to_string(c.state);
    Make(c.systemIndex);
    // A new client already counts as disconnected and ignores a change to the state it is in, so
    // only a different state needs a message.
    if (c.state != marketdata::mcsDisconnected) SetState(c.state);
    // Drops what the state change logged, so that the checks see the completion alone.
    fLog.clear();
    Complete(Failed(c.kind));
    if (c.requeued) {
      ASSERT_EQ(fQueue->Added.size(), 1u) << name;
      // The job that failed comes back as mjsNew, with its failed state replaced, and at the front
      // of the queue (jamFirst). The pattern below ends in a space because a plain job has an
      // empty parameter string.
      EXPECT_EQ(fQueue->Added[0]->JobState(), mjsNew) << name;
      EXPECT_TRUE(fLog.contains(QStringLiteral("add %1 %2 ").arg(JobTypeName(c.kind)).arg(int(jamFirst)))) << name;
      EXPECT_FALSE(fLog.filter("reported").size()) << name;
    } else {
      EXPECT_TRUE(fQueue->Added.empty()) << name;
      // "lost" is the message Failed() puts into the job, so the report carries the job's own
      // error text.
      EXPECT_TRUE(fLog.contains(QStringLiteral("reported %1 lost").arg(JobTypeName(c.kind)))) << name;
    }
  }
}

// A cancelled job has three possible ends. A secondary session puts loads and closes back at the
// end of the queue; a transaction is completed as failed on either session, with or without a main
// store; whatever else is tried here disappears without a trace.
TEST_F(ZynClientTest, CancelledJobsGoToTheEndOrCompleteAsCancelledTransactions) {
  enum Outcome { kLast, kCancelledReport, kFreed };
  const struct {
    int32_t systemIndex;
    bool mainStore;
    TZarelJobType kind;
    Outcome outcome;
  } cases[] = {
      {1, false, mjtLoadTable, kLast},       {1, false, mjtCloseTable, kLast},   {1, false, mjtDelayedLoadTable, kLast},
      {1, false, mjtExecute, kCancelledReport}, {0, false, mjtExecute, kCancelledReport},
      {0, true, mjtExecute, kCancelledReport},         {0, true, mjtLoadTable, kFreed},    {1, false, mjtSelectBoards, kFreed},
  };
  for (const auto& c : cases) {
    const std::string name = JobTypeName(c.kind).toStdString() + " system " + std::to_string(c.systemIndex);
    Make(c.systemIndex);
    // The last argument is the main store, null for the rows with mainStore false. Connect itself
    // puts a job into the queue, so both the queue's list and the log are emptied before the
    // cancellation is sent.
    fClient->Connect(foundation::dllLocal, {}, {}, fStore.get(), c.mainStore ? fStore.get() : nullptr);
    fQueue->Added.clear();
    fLog.clear();
    Send(kZynMsgJobCancelled, std::make_unique<TZarelJob>(c.kind, true));
    switch (c.outcome) {
      case kLast:
        ASSERT_EQ(fQueue->Added.size(), 1u) << name;
        // The whole log is compared, so this also shows that a job put back is neither marked done
        // nor reported. Compare jamLast here with jamFirst for a job that failed.
        EXPECT_EQ(fLog, QStringList{QStringLiteral("add %1 %2 ").arg(JobTypeName(c.kind)).arg(int(jamLast))}) << name;
        break;
      case kCancelledReport:
        // The queue hears that the transaction is done before OnJobDone reports it, and the text
        // is made from the client's name, for example "Trading System is temporarily unavailable".
        EXPECT_EQ(fLog, (QStringList{"done mjtExecute",
                                     "reported mjtExecute " + fClient->Name() + " is temporarily unavailable"}))
            << name;
        break;
      case kFreed:
        // An empty log means the job was not queued, not passed to JobDone and not reported.
        EXPECT_TRUE(fLog.isEmpty()) << name;
        break;
    }
  }
}

// The transaction's own callback receives the client and the cancellation texts.
TEST_F(ZynClientTest, CancelledTransactionOnTheClearingSessionReachesItsCallback) {
  // Ownership of the job goes away with the message, so the callback copies the values to be
  // checked instead of keeping the pointer.
  struct Owner : QObject {
    void Done(QObject* Sender, TZarelJob* Job) {
      sender = Sender;
      cls = Job->ErrorClass();
      msg = Job->ErrorMsg();
      code = Job->ErrorCode();
      silent = Job->Silent();
      cancelled = Job->Cancelled();
    }
    QObject* sender = nullptr;
    QString cls, msg;
    int code = 0;
    bool silent = false, cancelled = false;
  } owner;
  Make(1);
  auto job = std::make_unique<TZarelJob>(mjtExecute, true);
  // Set before the cancellation to show that the error texts and code are filled in without losing
  // the flag; it is checked again in the callback's copy.
  job->SetSilent(true);
  job->SetOnDone(rtl::MakeDelegate(&owner, &Owner::Done), &owner);
  Send(kZynMsgJobCancelled, std::move(job));
  EXPECT_EQ(owner.sender, fClient.get());
  EXPECT_EQ(owner.cls, "Transaction cancelled");
  EXPECT_EQ(owner.msg, "Clearing System is temporarily unavailable");
  EXPECT_EQ(owner.code, kZynJobCancelled);
  EXPECT_TRUE(owner.silent);
  EXPECT_TRUE(owner.cancelled);
}

// The board selection belongs to the session on the server side of a reconnect, so order matters:
// the selection must be in the queue before the waiting jobs are released behind it. The first
// connect has no selection to send, the second one has.
TEST_F(ZynClientTest, AReconnectSendsTheLastBoardSelectionBeforeReleasingWaitingJobs) {
  Make(0);
  fClient->Connect(foundation::dllLocal, {}, {}, fStore.get(), fStore.get());
  Complete(ConnectJob(true));
  Pump();  // the client's own 2029
  EXPECT_EQ(fClient->ConnectCount(), 1);
  EXPECT_TRUE(fClient->ConnectEstablished());
  // Nothing has been selected yet, so the first connect goes straight to releasing the waiting
  // jobs.
  EXPECT_EQ(fLog.filter("SelectBoards").size(), 0);
  EXPECT_EQ(fLog.last(), "release");

  auto boards = std::make_unique<TZarelSelectBoardsJob>(QStringLiteral("TQBR,EQBR"));
  // The client takes its SelectedBoards from a selection job that came back successful, not from
  // the request, which is why the job gets a good result before it is handed in.
  boards->SetResult(true, 0, {}, {}, {});
  Complete(std::move(boards));
  EXPECT_EQ(fClient->SelectedBoards(), "TQBR,EQBR");

  fClient->Connect(foundation::dllLocal, {}, {}, fStore.get(), fStore.get());
  fLog.clear();
  Complete(ConnectJob(true));
  Pump();
  EXPECT_EQ(fClient->ConnectCount(), 2);
  // Compares just the last two entries, because the completion logs other steps before them. The 0
  // in the expected text is the add mode, followed by the job's parameter string.
  const QStringList tail = fLog.mid(fLog.size() - 2);
  EXPECT_EQ(tail, (QStringList{QStringLiteral("add mjtSelectBoards 0 TQBR,EQBR"), "release"}));
}

// The three cases run in order on one store, so each starts from the flags the previous one left.
// Boards follow the latest selection of the primary session, while market flags add up: EQ and CUR
// from the first case, then FO as well from the second.
TEST_F(ZynClientTest, ABoardSelectionMarksTheChosenBoardsAndTheirMarkets) {
  using table::dtAnsiString;
  table::TVyxTable* boards = fStore->Tables()->Add(QStringLiteral("BOARDS"));
  for (const char* name : {"BOARDID", "MARKETID"}) boards->Columns()->Add(name, dtAnsiString)->SetLength(8);
  boards->Columns()->Add("SYS_USERSTATUS", table::dtBoolean);
  boards->Columns()->Add("VALTODAY", table::dtDouble);
  // MARKETID in BOARDS is what ties a chosen board to its row in MARKETS, whose primary key it
  // matches: choosing TQBR marks EQ.
  boards->SetPrimaryKey("BOARDID");
  table::TVyxTable* markets = fStore->Tables()->Add(QStringLiteral("MARKETS"));
  markets->Columns()->Add("MARKETID", dtAnsiString)->SetLength(8);
  markets->Columns()->Add("SYS_USERSTATUS", table::dtBoolean);
  markets->SetPrimaryKey("MARKETID");
  const struct {
    const char* board;
    const char* market;
  } rows[] = {{"TQBR", "EQ"}, {"EQBR", "EQ"}, {"CETS", "CUR"}, {"FUT", "FO"}};
  for (const auto& r : rows) {
    // 12.5 is a non-zero start value for VALTODAY, so that the reset to 0 made by a primary
    // selection can be seen.
    boards->Insert({rtl::Variant(QString(r.board)), rtl::Variant(QString(r.market)), rtl::Variant(false),
                    rtl::Variant(12.5)});
  }
  for (const char* m : {"EQ", "CUR", "FO"}) markets->Insert({rtl::Variant(QString(m)), rtl::Variant(false)});

  const struct {
    int32_t systemIndex;
    const char* list;
    std::vector<const char*> chosenBoards, chosenMarkets;
  } cases[] = {
      {0, "TQBR,CETS", {"TQBR", "CETS"}, {"EQ", "CUR"}},
      {0, "FUT", {"FUT"}, {"EQ", "CUR", "FO"}},  // markets are only ever marked, never cleared
      {1, "EQBR", {"FUT"}, {"EQ", "CUR", "FO"}},  // a secondary session leaves the flags alone
  };
  for (const auto& c : cases) {
    Make(c.systemIndex);
    fClient->Connect(foundation::dllLocal, {}, {}, fStore.get(), fStore.get());
    auto job = std::make_unique<TZarelSelectBoardsJob>(c.list);
    job->SetResult(true, 0, {}, {}, {});
    Complete(std::move(job));
    // Holds for the secondary session too: it remembers its list even though it leaves the store's
    // flags as they are.
    EXPECT_EQ(fClient->SelectedBoards(), c.list);
    for (int i = 0; i < boards->Records()->Count(); ++i) {
      table::TVyxRecord* row = boards->Records()->GetRecord(i);
      const QString id = table::AsString(row, QStringLiteral("BOARDID"));
      const bool expected = std::count(c.chosenBoards.begin(), c.chosenBoards.end(), id) > 0;
      EXPECT_EQ(table::AsBoolean(row, QStringLiteral("SYS_USERSTATUS")), expected) << c.list << " " << id.toStdString();
      // Index 3 is VALTODAY, the fourth column added. The value is cleared on every row, whether
      // or not its board was chosen.
      if (c.systemIndex == 0) EXPECT_EQ(row->GetDataI(3).ToDouble(), 0.0) << c.list;
    }
    for (int i = 0; i < markets->Records()->Count(); ++i) {
      table::TVyxRecord* row = markets->Records()->GetRecord(i);
      const QString id = table::AsString(row, QStringLiteral("MARKETID"));
      // The expected list holds what has been marked up to this case, not just the markets of this
      // selection. In the second case only FUT is chosen, yet EQ and CUR are still expected.
      const bool expected = std::count(c.chosenMarkets.begin(), c.chosenMarkets.end(), id) > 0;
      EXPECT_EQ(table::AsBoolean(row, QStringLiteral("SYS_USERSTATUS")), expected) << c.list << " " << id.toStdString();
    }
  }
}

// Decides when a finished connect ends the session. A primary session survives a failed connect
// and a failed snapshot restore; for a secondary one both are fatal. The restore matters on a
// reconnect with a table cache: row four comes back successful but with srrFailed, and so ends
// unestablished with error -13. Row six has no cache, and the same reconnect passes.
TEST_F(ZynClientTest, ConnectCompletion) {
  const struct {
    int32_t systemIndex;
    bool success;
    bool hasCache;
    TSnapshotRestoreResult restored;
    int connects;  // connects that came back before this one
    bool established;
    bool fatal;
    const char* error;
  } cases[] = {
      {0, false, false, srrNone, 0, false, false, "(-5) no way"},
      {1, false, false, srrNone, 0, false, true, "(-5) no way"},
      {1, true, true, srrNone, 0, true, false, ""},
      {1, true, true, srrFailed, 1, false, true,
       "(-13) Clearing System's session ID has changed. Please, close current session and logon again."},
      {1, true, true, srrSuccess, 1, true, false, ""},
      {1, true, false, srrNone, 1, true, false, ""},
      {0, true, true, srrFailed, 1, true, false, ""},
  };
  for (const auto& c : cases) {
    zyntest::ClientSlots services;
    services.HasTableCache = [&c] { return c.hasCache; };
    Make(c.systemIndex, services);
    // Brings the client to the wanted number of earlier connects. These succeed with srrNone,
    // which on a first connect is no error even for a secondary session with a cache, as the third
    // row shows.
    for (int i = 0; i < c.connects; ++i) {
      fClient->Connect(foundation::dllLocal, {}, {}, fStore.get(), nullptr);
      Complete(ConnectJob(true));
    }
    fClient->Connect(foundation::dllLocal, {}, {}, fStore.get(), nullptr);
    fLog.clear();
    // The result under test. On failure ConnectJob gives code -5 and "no way", which the client
    // shows as "(-5) no way".
    Complete(ConnectJob(c.success, c.restored));
    const std::string name = std::to_string(&c - cases);
    EXPECT_EQ(fClient->ConnectEstablished(), c.established) << name;
    EXPECT_EQ(fClient->FatalError(), c.fatal) << name;
    EXPECT_EQ(fClient->ErrorMessage(), c.error) << name;
    // A failed secondary session ends at once, its waiting jobs dropped.
    EXPECT_EQ(fLog.contains("clear 1") && fLog.contains("add mjtDisconnect 0 "), c.fatal) << name;
    // Lets messages the client posted to itself arrive while it still exists, before the next
    // round replaces it.
    Pump();
  }
}

// The library refuses a second connect while its session is open (-14): the
// open session stays established, and a secondary one is not ended for it.
TEST_F(ZynClientTest, ARefusedSecondConnectLeavesTheEstablishedSessionAsItWas) {
  // Index 1 is the telling case: an ordinary failed connect, such as -5, is fatal there, so this
  // error code must be told apart from the others.
  for (int32_t systemIndex : {0, 1}) {
    SCOPED_TRACE(systemIndex);
    Make(systemIndex);
    fClient->Connect(foundation::dllLocal, {}, {}, fStore.get(), nullptr);
    Complete(ConnectJob(true));
    ASSERT_TRUE(fClient->ConnectEstablished());
    fClient->Connect(foundation::dllLocal, {}, {}, fStore.get(), nullptr);
    fLog.clear();
    auto refused = ConnectJob(false);
    // Overwrites the -5 that ConnectJob(false) set with the code the client has to recognise.
    refused->SetResult(false, kZynAlreadyConnected, {}, QStringLiteral("already connected"), {});
    Complete(std::move(refused));
    EXPECT_TRUE(fClient->ConnectEstablished());
    EXPECT_FALSE(fClient->FatalError());
    EXPECT_EQ(fClient->ErrorMessage(), "");
    EXPECT_FALSE(fLog.contains("clear 1"));
    // The refusal still reaches OnJobDone with its own text, although the client's ErrorMessage
    // stays empty.
    EXPECT_TRUE(fLog.contains("reported mjtConnect already connected")) << fLog.join("|").toStdString();
    Pump();
  }
}

// The cache's session goes into the connect job; a test build shows why the snapshot was not restored.
TEST_F(ZynClientTest, AReconnectOfTheClearingSessionUsesTheCacheAndNamesTheReasonInATestBuild) {
  // Collects the UseCached argument of each Connect. The hook fills in session id, snapshot and
  // reason through its reference parameters, and the loop then looks for them in the connect job
  // that was queued.
  std::vector<bool> useCached;
  zyntest::ClientSlots services;
  services.HasTableCache = [] { return true; };
  services.TestBuild = [] { return true; };
  services.PrepareSession = [&](TZynClient&, const QStringList&, bool UseCached, int32_t& SessionId,
                                QByteArray& Snapshot, QString& Reason) {
    useCached.push_back(UseCached);
    SessionId = 42;
    Snapshot = "snap";
    Reason = "session changed";
  };
  Make(1, services);
  for (int i = 0; i < 2; ++i) {
    fClient->Connect(foundation::dllLocal, {}, {}, fStore.get(), nullptr);
    // Connect has just appended its job, so the last entry is the connect job and the cast holds.
    // The queue keeps ownership; the pointer is only read.
    auto* sent = static_cast<TZarelConnectJob*>(fQueue->Added.back().get());
    EXPECT_EQ(sent->fSessionID, 42);
    EXPECT_EQ(sent->Snapshot(), "snap");
    auto back = ConnectJob(true, i == 0 ? srrSuccess : srrFailed);
    // The answer is a new job object, so the reason has to be carried over from the job that was
    // sent, or the client would have no text to show in brackets.
    back->fReason = sent->fReason;
    Complete(std::move(back));
  }
  // The first connect has no earlier session to build on and asks for no cached one; the second,
  // after a successful first, does.
  EXPECT_EQ(useCached, (std::vector<bool>{false, true}));
  EXPECT_EQ(fClient->ErrorMessage(),
            "(-13) Clearing System's session ID has changed. Please, close current session and logon again.\n"
            "[session changed]");
  EXPECT_TRUE(fClient->FatalError());
  Pump();
}

// Follows three state messages: one that repeats the current state, one that brings logon data,
// and one that reports a loss. OnStateChanged must run for the last two alone.
TEST_F(ZynClientTest, StateChangeTakesTheLogonDataAndIgnoresTheSameState) {
  Make(0);
  int events = 0;
  fClient->OnStateChanged = [&](TZynClient*, TZarelClientState, TZarelJob*) { ++events; };
  SetState(marketdata::mcsDisconnected);
  EXPECT_EQ(events, 0);
  EXPECT_TRUE(fLog.isEmpty());

  auto connect = ConnectJob(true);
  connect->fUserID = "MU0001";
  connect->fFirmID = "MC0001";
  connect->fMsgSetNo = 3;
  connect->fIfaceID = "IFCBROKER";
  // The job travels as a bare pointer in LParam, unlike a finished job, which is a payload. The
  // client does not take ownership here, so the test's unique_ptr has to live through the call.
  Send(kZynMsgStateChanged, marketdata::mcsConnected, int64_t(connect.get()));
  EXPECT_EQ(events, 1);
  EXPECT_EQ(fClient->UserId(), "MU0001");
  // No separate name was given in the job, and the user name reads the same as the user id.
  EXPECT_EQ(fClient->UserName(), "MU0001");
  EXPECT_EQ(fClient->FirmId(), "MC0001");
  EXPECT_EQ(fClient->MessageSet(), 3);
  EXPECT_EQ(fClient->InterfaceID(), "IFCBROKER");

  // A lost session: the failure is kept, pending packets applied, the session ended.
  fLog.clear();
  auto load = Failed(mjtLoadTable);
  Send(kZynMsgStateChanged, marketdata::mcsDisconnected, int64_t(load.get()));
  EXPECT_EQ(fClient->ErrorMessage(), "(-5) lost");
  // The order is part of the rule: the queue learns the new state first, then packets already
  // received are applied, and the listeners are dropped last.
  EXPECT_EQ(fLog, (QStringList{"state 0", "apply", "drop listeners"}));
  EXPECT_EQ(events, 2);
}

// What a change to disconnected does depends on the job that comes with it. Without a job, or with
// a disconnect job, the session is not ended by this message and stays marked as established. With
// another job the loss ends it, and if that job was a transaction it is also written to the
// transaction log.
TEST_F(ZynClientTest, ALostSessionEndsOnceAndLogsTheTransactionItWasRunning) {
  const struct {
    int kind;  // -1: no job
    bool sessionEnd, transLog;
  } cases[] = {{-1, false, false}, {mjtDisconnect, false, false}, {mjtExecute, true, true}, {mjtLoadTable, true, false}};
  for (const auto& c : cases) {
    zyntest::ClientSlots services;
    services.WriteTransLog = [this](TZynClient&, TZarelJob&) { fLog << "translog"; };
    services.ResetSession = [this](TZynClient&) { fLog << "reset session"; };
    Make(1, services);
    fClient->Connect(foundation::dllLocal, {}, {}, fStore.get(), nullptr);
    // Two messages are needed to get a running session: the completed connect marks it as
    // established, the state change marks it as connected.
    Complete(ConnectJob(true));
    SetState(marketdata::mcsConnected);
    fLog.clear();
    std::unique_ptr<TZarelJob> job = c.kind < 0 ? nullptr : Failed(TZarelJobType(c.kind));
    Send(kZynMsgStateChanged, marketdata::mcsDisconnected, int64_t(job.get()));
    EXPECT_EQ(fLog.contains("translog"), c.transLog) << c.kind;
    EXPECT_EQ(fLog.contains("reset session"), c.sessionEnd) << c.kind;
    EXPECT_EQ(fClient->ConnectEstablished(), !c.sessionEnd) << c.kind;
    // The text is taken from the failed job in each case that has one, including the disconnect
    // job that does not end the session.
    if (job) EXPECT_EQ(fClient->ErrorMessage(), "(-5) lost");
    Pump();
  }
}

// Elapsed time is fNow minus fStart in unsigned 32-bit arithmetic. Above 5000 ms the job counts as
// stalled, above 1000 ms as slow, and both limits are exclusive: 6000 - 1000 = 5000 is slow but
// not stalled, 6002 - 1000 = 5002 is both. A start of 0 means that no job runs, so 9000 ms after
// it nothing is flagged.
TEST_F(ZynClientTest, TimerTicksWatchTheRunningJob) {
  const struct {
    foundation::TZynSrlDllType kind;
    uint32_t properties;
    uint32_t start, now;
    bool stalled, reconnecting, slow;
  } cases[] = {
      {foundation::dllLocal, 8, 0, 9000, false, false, false},       // no job runs
      {foundation::dllLocal, 8, 1000, 6000, false, false, true},      // exactly 5000 ms is not stalled
      {foundation::dllLocal, 0, 1000, 6002, true, false, true},
      {foundation::dllLocal, 0, 1000, 2000, false, false, false},     // exactly 1000 ms is not slow
      {foundation::dllLocal, 0, 0xFFFFFF00u, 5000, true, false, true},  // the tick count wrapped
      {foundation::dllBridge, 8, 0, 0, false, true, false},
      {foundation::dllBridge, 7, 0, 0, false, false, false},
  };
  for (const auto& c : cases) {
    bool stalled = false, reconnecting = false, slow = false;
    zyntest::ClientSlots services;
    services.BridgeProperties = [&](uint32_t& Properties) {
      Properties = c.properties;
      return true;
    };
    // Both hooks write into locals of this round, so the values checked below come from the one
    // tick sent for this row.
    services.SetProblemFlags = [&](bool S, bool R) { stalled = S, reconnecting = R; };
    services.UpdateLongProcessing = [&](bool Slow, TZarelJob*) { slow = Slow; };
    Make(0, services);
    // The kind of library decides whether the bridge properties count: value 8 means reconnecting
    // for dllBridge but changes nothing for dllLocal, and 7, which lacks that bit, does not set
    // the flag.
    fClient->Connect(c.kind, {}, {}, fStore.get(), fStore.get());
    SetState(marketdata::mcsConnected);
    // The clock hooks read these two members when called, so setting them after the client was
    // made is enough.
    fStart = c.start;
    fNow = c.now;
    Send(foundation::kTimerMessage, kRefreshTimerId);
    const std::string name = std::to_string(&c - cases);
    EXPECT_EQ(stalled, c.stalled) << name;
    EXPECT_EQ(reconnecting, c.reconnecting) << name;
    EXPECT_EQ(slow, c.slow) << name;
  }
}

TEST_F(ZynClientTest, RefreshTimerAppliesPacketsOnEveryTenthTickAndEmergentTimerFiresOnce) {
  zyntest::ClientSlots services;
  services.QueueRefresh = [this](TZynClient&, bool Emergent) { fLog << (Emergent ? "emergent" : "regular"); };
  Make(0, services);
  // Before the session is established, ticks count but refresh nothing.
  for (int i = 0; i < 10; ++i) Send(foundation::kTimerMessage, kRefreshTimerId);
  // The tenth of these ticks would be due to apply packets, but without an established session
  // even that one leaves the log empty.
  EXPECT_TRUE(fLog.isEmpty());
  fClient->Connect(foundation::dllLocal, {}, {}, fStore.get(), fStore.get());
  Complete(ConnectJob(true));
  // Completing the connect writes to the same log, and its entries would upset the counts that
  // follow.
  fLog.clear();
  for (int i = 0; i < 20; ++i) Send(foundation::kTimerMessage, kRefreshTimerId);
  EXPECT_EQ(fLog.count("regular"), 20);
  // The counter runs on from the 10 earlier ticks, so these are ticks 11 to 30 and packets are
  // applied at 20 and 30. Each of the twenty also queues a regular refresh.
  EXPECT_EQ(fLog.count("apply"), 2);
  EXPECT_EQ(fClient->RefreshTimerCounter(), 30u);

  fLog.clear();
  fClient->EnableEmergentRefresh();
  Send(foundation::kTimerMessage, kEmergentRefreshTimerId);
  // The first tick switches the emergent refresh off again, so one call to EnableEmergentRefresh
  // gives one refresh.
  EXPECT_FALSE(fClient->EmergentRefreshEnabled());
  EXPECT_EQ(fLog, QStringList{"emergent"});
  Pump();
}

// A worker finishing after its client was freed hands its jobs to nobody:
// they are freed, not leaked (sanitizer builds report a leak otherwise).
TEST_F(ZynClientTest, JobsHandedBackAfterTheClientIsGoneAreFreed) {
  // Counts its own destruction in the test's variable, which makes the freeing of a job visible
  // without a leak checker.
  struct CountedJob : TZarelJob {
    explicit CountedJob(int& Freed) : TZarelJob(mjtDisconnect, true), fFreed(Freed) {}
    ~CountedJob() override { ++fFreed; }
    int& fFreed;
  };
  int freed = 0;
  Make(0);
  // The test's own reference keeps the window alive past the client, as a worker's reference
  // would. Without it there would be nothing left to post to.
  const rtl::Ref<foundation::IPostMessageListener> window = fClient->Window();
  fClient.reset();
  foundation::PostMessage(window, kZynMsgJobDone, 0, 0,
                          foundation::TMessagePayload(std::unique_ptr<TZarelJob>(std::make_unique<CountedJob>(freed))));
  foundation::PostMessage(window, kZynMsgJobCancelled, 0, 0,
                          foundation::TMessagePayload(std::unique_ptr<TZarelJob>(std::make_unique<CountedJob>(freed))));
  // Posting only queues the messages, so they must be delivered before the count is read. Both
  // kinds of hand-back are covered: the done job and the cancelled one.
  Pump();
  EXPECT_EQ(freed, 2);
}

TEST_F(ZynClientTest, RefreshIntervalBounds) {
  const struct {
    int32_t systemIndex;
    double value, expect;
  } cases[] = {{0, 0.1, 0.2}, {1, 0.1, 1.0}, {0, 75, 60}, {1, 75, 60}, {0, 0.5, 0.5}, {1, 0.5, 1.0}, {2, 60, 60}};
  for (const auto& c : cases) {
    Make(c.systemIndex);
    fClient->SetRefreshInterval(c.value);
    EXPECT_DOUBLE_EQ(fClient->RefreshInterval(), c.expect) << c.systemIndex << " " << c.value;
  }
}

// Walks one client through the allowed and refused changes in order, each step relying on the set
// left by the one before. An empty set counts as not chosen: reading it raises an error, and any
// supported set may follow it.
TEST_F(ZynClientTest, MarketTypeMayShrinkButNeverExpand) {
  using table::TVyxMarketTypes;
  table::TVyxMarketTypes access;
  zyntest::ClientSlots services;
  services.SupportedMarkets = [] { return TVyxMarketTypes{table::mktEquities, table::mktCurrency}; };
  services.DefaultMarkets = [] { return TVyxMarketTypes{table::mktEquities}; };
  services.SetAccessMarkets = [&](TVyxMarketTypes M) { access = M; };
  Make(0, services);
  fClient->Connect(foundation::dllLocal, {}, {}, fStore.get(), fStore.get());
  EXPECT_THROW(fClient->MarketType(), marketdata::EZynError);
  fClient->SetMarketType({table::mktEquities, table::mktCurrency});
  // Both markets were asked for, but access is opened just for equities, the one market in the
  // default set.
  EXPECT_EQ(access, TVyxMarketTypes{table::mktEquities});
  fClient->SetMarketType({table::mktEquities});
  EXPECT_EQ(fClient->MarketType(), TVyxMarketTypes{table::mktEquities});
  try {
    fClient->SetMarketType({table::mktEquities, table::mktCurrency});
    // Reached only if the call did not throw; without it a missing refusal would pass unnoticed.
    ADD_FAILURE() << "expanded";
  } catch (const marketdata::EZynError& e) {
    EXPECT_EQ(e.Message(), "Cannot expand MarketType");
    EXPECT_EQ(e.Source(), "SetMarketType");
  }
  fClient->SetMarketType({});
  EXPECT_THROW(fClient->MarketType(), marketdata::EZynError);
  fClient->SetMarketType({table::mktCurrency});  // from the empty set anything goes
  EXPECT_EQ(fClient->MarketType(), TVyxMarketTypes{table::mktCurrency});
}

// The rule is interface and server, plus either a host or both broadcast and service. Broadcast or
// service alone is not an address, and a host does not make up for a missing interface.
TEST_F(ZynClientTest, ConnectParamsConfiguredNeedsInterfaceServerAndAnAddress) {
  const struct {
    std::vector<const char*> keys;
    bool configured;
  } cases[] = {
      {{}, false},
      {{"interface", "server", "broadcast"}, false},
      {{"interface", "server", "service"}, false},
      {{"interface", "server", "host"}, true},
      {{"interface", "server", "broadcast", "service"}, true},
      {{"server", "host"}, false},
  };
  for (const auto& c : cases) {
    // A new client for each row, because registered parameters stay with the client and would add
    // up over the rows.
    Make(0);
    for (const char* key : c.keys) fClient->RegisterConnectParam(key, "x", false);
    EXPECT_EQ(fClient->IsConnectParamsConfigured(), c.configured) << c.keys.size();
  }
}

// Keys are matched without regard to case and written in upper case; a registered value replaces
// the one in the source. Server=a thus becomes SERVER=b, while Host, which has no override, keeps
// its value. The last row shows that a registered Server is not added when the source has none.
TEST_F(ZynClientTest, PrepareConnectParamsWritesUpperCaseKeysAndTheOverridesWin) {
  const struct {
    foundation::TZynSrlDllType kind;
    std::vector<const char*> source;
    QStringList expect;
  } cases[] = {
      {foundation::dllLocal, {"Server=a", "Host=h:1"}, {"SERVER=b", "HOST=h:1", "PREFBROADCAST=1"}},
      {foundation::dllBridge, {"Server=a", "Host=h:1"}, {"SERVER=b", "HOST=h:1"}},
      {foundation::dllLocal, {"PrefBroadcast=0"}, {"PREFBROADCAST=1"}},
  };
  for (const auto& c : cases) {
    Make(0);
    fClient->RegisterConnectParam("Server", "b", false);
    // PREFBROADCAST is the exception: for dllLocal it is added even if the source lacks it, while
    // the dllBridge row comes out without it.
    fClient->RegisterConnectParam("prefbroadcast", "1", false);
    foundation::StringList source, target;
    for (const char* line : c.source) source.Add(line);
    fClient->PrepareConnectParams(c.kind, source, target);
    QStringList got;
    for (int i = 0; i < target.Count(); ++i) got << target.Get(i);
    EXPECT_EQ(got, c.expect) << c.source.front();
  }
}

// The message splits in two steps: what follows the blank line is the detail, and the part before
// it is cut at its first line break into main and additional text. "Bad\nmore\n\nat 7\nand 8"
// gives "Bad", "more" and "at 7\nand 8". The title goes before the main text, and the help suffix
// is added only where there is additional text to carry it.
TEST(ZynClientFatalReport, SplitsTheMessageAtTheBlankLineAndTheFirstLineBreak) {
  const struct {
    const char* message;
    const char* main;
    const char* additional;
    const char* detail;
  } cases[] = {
      {"Bad packet", "T\nBad packet", "", ""},
      {"Bad packet\nRef 5", "T\nBad packet", "Ref 5 help", ""},
      {"Bad packet\n\nat offset 7", "T\nBad packet", "", "at offset 7"},
      {"Bad\nmore\n\nat 7\nand 8", "T\nBad", "more help", "at 7\nand 8"},
  };
  for (const auto& c : cases) {
    const TFatalReport r = BuildFatalReport("EZynError", "Src", QString(), c.message, "T", " help");
    EXPECT_EQ(r.MainText, c.main) << c.message;
    EXPECT_EQ(r.AdditionalText, c.additional) << c.message;
    EXPECT_EQ(r.DetailText, c.detail) << c.message;
    EXPECT_EQ(r.ClassLines, "Error class: EZynError in Src") << c.message;
  }
  // A non-empty third argument adds a second line with the error source; the rows above pass an
  // empty one and get a single line.
  EXPECT_EQ(BuildFatalReport("EZynError", "Src", "Decode", "x", "T", "").ClassLines,
            "Error class: EZynError in Src\nError source: Decode");
}

// An exception thrown by a callback must not leave WndProc. It becomes a report that names the
// handled message and the exception's own source, and the client then clears its queue and
// disconnects.
TEST_F(ZynClientTest, AnExceptionInAGuardedMessageEndsInTheFatalReportAndADisconnect) {
  const struct {
    uint32_t msg;
    const char* source;
  } cases[] = {{kZynMsgUserTypeKnown, "TZynClient.WndProc(WM_USERTYPEGOT)"},
               {kZynMsgSessionUID, "TZynClient.WndProc(WM_SESSIONUID)"}};
  for (const auto& c : cases) {
    int shown = 0;
    int opened = 0;
    zyntest::ClientSlots services;
    services.LoggingTurnedOn = [] { return true; };
    services.OpenLoggingFolder = [&] { ++opened; };
    services.ShowFatalReport = [&](const TFatalReport& R) {
      ++shown;
      EXPECT_EQ(R.ClassLines, QStringLiteral("Error class: EZynError in %1\nError source: Store").arg(c.source));
      EXPECT_TRUE(R.ShowLogButton);
      // The title is a time stamp, so the text is matched by pattern. Only "Broken", the first
      // line of the exception's message, follows it.
      EXPECT_TRUE(QRegularExpression(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3}\nBroken$)").match(R.MainText).hasMatch())
          << R.MainText.toStdString();
      // The hook's result drives the next step: this value makes the client open the logging
      // folder, which the counter checks.
      return kFatalShowLogResult;
    };
    Make(0, services);
    // Set on both callbacks, so each row's message finds one that throws, and the expected source
    // shows which message was being handled.
    const auto raise = [](TZynClient*) { throw marketdata::EZynError("Broken\nsee log", "Store"); };
    fClient->OnUserTypeKnown = raise;
    fClient->OnSessionUIDChange = raise;
    // The client must be connected for the expected mjtDisconnect to be queued at the end; without
    // a connection there is nothing to disconnect.
    fClient->Connect(foundation::dllLocal, {}, {}, fStore.get(), fStore.get());
    SetState(marketdata::mcsConnected);
    fLog.clear();
    Send(c.msg);
    EXPECT_EQ(shown, 1) << c.source;
    EXPECT_EQ(opened, 1) << c.source;
    EXPECT_TRUE(fClient->FatalError()) << c.source;
    EXPECT_TRUE(fClient->ErrorMessage().endsWith("\nBroken")) << c.source;
    EXPECT_EQ(fLog, (QStringList{"clear 1", "add mjtDisconnect 0 "})) << c.source;
  }
}

// next ticks neither refresh nor report again.
TEST_F(ZynClientTest, AfterAFatalErrorTheTimerNeitherRefreshesNorReportsAgain) {
  int refreshes = 0;
  zyntest::ClientSlots services;
  services.QueueRefresh = [&](TZynClient&, bool) {
    ++refreshes;
    throw marketdata::EZynError("Refresh refused", "Refresh");
  };
  Make(0, services);
  fClient->Connect(foundation::dllLocal, {}, {}, fStore.get(), fStore.get());
  Complete(ConnectJob(true));
  for (int tick = 0; tick < 3; ++tick) Send(foundation::kTimerMessage, kRefreshTimerId);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(fReports.size(), 1u);
  EXPECT_TRUE(fClient->FatalError());
}

// The exception comes from the hook that takes over a loaded table, while the completion is being
// handled. The check compares only the start of the source, up to the opening bracket, since job
// details follow.
TEST_F(ZynClientTest, AFailingJobCompletionIsReportedWithTheJobAsItsSource) {
  zyntest::ClientSlots services;
  services.LoadTableDone = [](TZynClient&, std::unique_ptr<TZarelJob>&) {
    throw marketdata::EZynError("Unknown table", "LoadTableDone");
  };
  Make(0, services);
  Complete(std::make_unique<TZarelJob>(mjtLoadTable, true));
  ASSERT_EQ(fReports.size(), 1u);
  EXPECT_TRUE(fReports[0].ClassLines.startsWith("Error class: EZynError in TZynClient.WndProc(WM_JOBDONE("))
      << fReports[0].ClassLines.toStdString();
  EXPECT_TRUE(fClient->FatalError());
  // Not connected: nothing to disconnect.
  EXPECT_TRUE(fLog.filter("mjtDisconnect").isEmpty());
}

// The first matching rule gives the text. A gateway slowdown blanks it even with the other flags
// set, reconnecting wins over stalled, and a stall names the running job if there is one and uses
// a general text if not. A running job without a flag shows nothing.
TEST_F(ZynClientTest, TheProblemTextFollowsTheFlagsInOrder) {
  TZarelJob running(mjtLoadTable, true);
  const struct {
    bool slowdown, stalled, reconnecting;
    TZarelJob* job;
    QString text;
  } cases[] = {
      {true, true, true, &running, ""},
      {false, true, true, &running, "Reconnecting to server..."},
      {false, true, false, &running, running.JobDetails(true)},
      {false, true, false, nullptr, "Execution stalled..."},
      {false, false, false, &running, ""},
  };
  for (const auto& c : cases) {
    // A start value that the client does not produce, so that an empty text from the hook can be
    // told from a hook that was not called.
    QString shown = "unset";
    int told = 0;
    zyntest::ClientSlots services;
    services.RunningJob = [&] { return c.job; };
    services.ShowProblemText = [&](const QString& Text) { shown = Text; };
    Make(0, services);
    fClient->OnProblems = [&](TZynClient*) { ++told; };
    fClient->Problems(c.slowdown, c.stalled, c.reconnecting);
    EXPECT_EQ(shown, c.text) << c.slowdown << c.stalled << c.reconnecting;
    EXPECT_EQ(told, 1);
  }
}

// The return value tells only whether offline mode is on; the job is queued only if a connect was
// attempted too. In the second row the call returns true and queues nothing.
TEST_F(ZynClientTest, GoOfflineOnlyInOfflineModeAfterAConnect) {
  const struct {
    bool offline, attempted, queued;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const auto& c : cases) {
    zyntest::ClientSlots services;
    services.OfflineMode = [&] { return c.offline; };
    Make(0, services);
    if (c.attempted) fClient->Connect(foundation::dllLocal, {}, {}, fStore.get(), fStore.get());
    fLog.clear();
    EXPECT_EQ(fClient->GoOffline(), c.offline);
    EXPECT_EQ(fLog.contains("add mjtGoOffline 0 "), c.queued) << c.offline << c.attempted;
    // Queueing the offline job also withdraws the connect attempt, so the flag stays set only in
    // the third row, where offline mode is off.
    EXPECT_EQ(fClient->ConnectAttempted(), c.attempted && !c.queued);
  }
}

// If the program cannot take up a new session, the successful connect is turned into a failed one.
// The exception's first line becomes the job's error class and the rest its message, and the
// session is closed again.
TEST_F(ZynClientTest, AFailureWhileTheStateChangesFailsTheJobAndDisconnects) {
  Make(0);
  fClient->Connect(foundation::dllLocal, {}, {}, fStore.get(), fStore.get());
  int calls = 0;
  fClient->OnStateChanged = [&](TZynClient*, TZarelClientState, TZarelJob*) {
    // Only the first call throws, so that later state changes in the same test pass normally.
    if (++calls == 1) throw marketdata::EZynError("Store refused\nno room", "CreateStore");
  };
  auto job = ConnectJob(true);
  fLog.clear();
  Send(kZynMsgStateChanged, marketdata::mcsConnected, int64_t(job.get()));
  // The job went in as a pointer in LParam and is still the test's, so its changed result can be
  // read after the call.
  EXPECT_FALSE(job->Success());
  EXPECT_EQ(job->ErrorCode(), kZynNoFirmId);
  EXPECT_EQ(job->ErrorClass(), "Store refused");
  EXPECT_EQ(job->ErrorMsg(), "no room");
  EXPECT_EQ(fLog.mid(fLog.size() - 2), (QStringList{"clear 1", "add mjtDisconnect 0 "}));
}

// Both calls fail for lack of a worker; the flag chooses between a returned code and an exception.
TEST_F(ZynClientTest, ConnectionStatsWithoutAWorkerRaiseOnlyOnRequest) {
  Make(0);
  TZynConnStats stats;
  // A leftover value that the call must wipe: even on failure the structure comes back with its
  // size set and its properties at 0.
  stats.Properties = 77;
  EXPECT_EQ(fClient->GetConnectionStats(stats, false), kZynNotConnected);
  EXPECT_EQ(stats.Size, 116);
  EXPECT_EQ(stats.Properties, 0u);
  try {
    fClient->GetConnectionStats(stats, true);
    ADD_FAILURE() << "no error";
  } catch (const marketdata::EZynError& e) {
    EXPECT_EQ(e.Source(), "ZynConnectionStats");
  }
}

// The window may outlive its client while others hold a reference. It is reached both ways, by a
// direct call and by a posted message, and the test passes if neither touches the client that is
// gone.
TEST_F(ZynClientTest, MessagesToADestroyedClientAreDropped) {
  Make(0);
  rtl::Ref<foundation::IPostMessageListener> window = fClient->Window();
  fClient.reset();
  foundation::TMessage m{kZynMsgUserTypeKnown, 0, 0, 0};
  window->WndProc(m);  // no client behind it any more
  foundation::PostMessage(window, kZynMsgSessionUID, 0, 0);
  Pump();
}

}  // namespace

namespace {

// A session against the simulated library: logon, board selection and the end of the session.
TEST(ZynClientWorker, ASessionConnectsSelectsBoardsAndDisconnectsThroughTheWorker) {
  using zyntest::WaitUntil;
  EnsureCoreApplication();
  const QString folder = zyntest::TestFolder();
  zyntest::SimLibrary sim(folder);
  // Filled by the factories and callbacks below, which capture them by reference. They are
  // declared before the client, so they are still there while it lives.
  std::shared_ptr<TZynThread> thread;
  zyntest::WorkerQueue* queue = nullptr;
  std::vector<int> states;
  QStringList done;
  auto client = std::make_unique<TZynClient>(
      "HB", "Trading System", foundation::wgMale, nullptr,
      [&](rtl::Ref<foundation::IPostMessageListener> Window) {
        thread = TZynThread::Create(Window, true, "Trading System", foundation::wgMale,
                                    std::make_unique<TZynJobRunner>([] { return false; }),
                                    std::make_unique<zyntest::TestEnvironment>(folder));
        return thread;
      },
      [&](TZynThread* Thread) {
        auto q = std::make_unique<zyntest::WorkerQueue>(Thread);
        // The client owns the queue; this plain pointer serves to add jobs and read the release
        // count, and is valid until client.reset().
        queue = q.get();
        return q;
      },
      zyntest::NoNeighbours(), 0);
  client->OnStateChanged = [&](TZynClient*, TZarelClientState State, TZarelJob*) { states.push_back(State); };
  client->OnJobDone = [&](TZynClient*, TZarelJob* Job) {
    // A failed job is recorded with its error text, so the waits below end on failure too, and the
    // printed list then shows the reason.
    done << JobTypeName(Job->JobType()) + (Job->Success() ? QString() : " " + JobErrorText(*Job));
  };

  client->Connect(foundation::dllLocal, "sim", sim.ConnectParams(), nullptr, nullptr);
  // Releasing the waiting jobs is the last step of a connect, so once it has happened, the user
  // id, the state and the counters below are set. The wait also lets the worker's messages reach
  // the client.
  ASSERT_TRUE(WaitUntil([&] { return queue->Released == 1; })) << client->ErrorMessage().toStdString();
  EXPECT_TRUE(client->ConnectEstablished());
  EXPECT_EQ(client->ConnectCount(), 1);
  EXPECT_EQ(client->State(), marketdata::mcsConnected);
  EXPECT_EQ(client->UserId(), "SIMTRADER01");
  EXPECT_EQ(states.back(), marketdata::mcsConnected);

  TZynConnStats stats;
  // With a live worker the same call returns 0, where a client without one gives kZynNotConnected.
  EXPECT_EQ(client->GetConnectionStats(stats, true), 0);
  EXPECT_EQ(stats.Size, 116);

  // Goes through the real queue and worker to the simulator. Both stores passed to Connect were
  // null, so the result shows in SelectedBoards alone.
  queue->Add(std::make_unique<TZarelSelectBoardsJob>(QStringLiteral("SMST,SMBD")), jamDefault);
  ASSERT_TRUE(WaitUntil([&] { return !done.filter("mjtSelectBoards").isEmpty(); }));
  EXPECT_EQ(client->SelectedBoards(), "SMST,SMBD") << done.join(";").toStdString();

  client->Disconnect(false);
  ASSERT_TRUE(WaitUntil([&] { return client->State() == marketdata::mcsDisconnected; }));
  // The state change and the finished disconnect job are separate messages. Both must have arrived
  // before the flags are checked.
  ASSERT_TRUE(WaitUntil([&] { return !done.filter("mjtDisconnect").isEmpty(); }));
  EXPECT_FALSE(client->ConnectAttempted());
  EXPECT_FALSE(client->ConnectEstablished());
  EXPECT_EQ(states.back(), marketdata::mcsDisconnected);

  // The client goes first and the worker is stopped after it, with a limit of 10 seconds. The
  // short wait at the end delivers what was still posted to the client's window.
  client.reset();
  thread->Stop(std::chrono::seconds(10));
  WaitUntil([] { return false; }, std::chrono::milliseconds(50));
}

}  // namespace
