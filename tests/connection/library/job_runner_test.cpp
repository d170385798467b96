// The job kinds against the simulated library, through a real worker: the
// library calls each kind makes in their order (read from the library's call
// log), the states announced, the result written into the job, the logon
// readers, and what a failed or lost call leaves behind.
#include "connection/library/job_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <dlfcn.h>
#include <zlib.h>

#include "connection/library/library_consts.h"
#include "connection/sim_library_helpers.h"
#include "connection/core_application_helpers.h"
#include "marketdata/description/message.h"
#include "rtl/xml_document.h"
#include "rtl/zlib_stream.h"

namespace {

using namespace connection;
using namespace std::chrono_literals;
using zyntest::WaitUntil;

// The entry points a job makes, in order, from the library's call log; the
// texts of result codes and the statistics the worker reads are left out.
struct CallLog {
  // The library has to be loaded before this runs: RTLD_NOLOAD only finds a copy that is already
  // in the process, so the log read here is the one the worker's calls go to. The closing Mark
  // leaves out whatever was logged earlier.
  explicit CallLog(const QString& Folder) {
    const QByteArray path = (Folder + QStringLiteral("libzynsrl.so")).toLocal8Bit();
    fHandle = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
    fRead = reinterpret_cast<const char* (*)(int64_t)>(dlsym(fHandle, "SimControlCallLog"));
    Mark();
  }
  // A successful dlopen takes a reference on the library even with RTLD_NOLOAD, so it is given
  // back here. Without this the library could not be unloaded between tests.
  ~CallLog() {
    if (fHandle) dlclose(fHandle);
  }
  // Forgets the calls so far.
  void Mark() {
    // The first tab-separated field of a log line is its running number. The number of the last
    // line becomes the new mark; with no new lines the old mark stays.
    const auto lines = Lines();
    if (!lines.isEmpty()) fAfter = lines.last().section(u'\t', 0, 0).toLongLong();
  }
  QStringList Lines() const { return QString::fromUtf8(fRead(fAfter)).split(u'\n', Qt::SkipEmptyParts); }
  // "Entry" or "Entry(arguments)=result" for each call since the mark.
  QStringList Calls(bool WithDetails = false) const {
    QStringList out;
    // Of the tab-separated fields, 1 is the entry point, 3 its arguments and 4 its result. value()
    // gives an empty string for a field that is not there, so a short line does no harm.
    for (const QString& line : Lines()) {
      const QStringList f = line.split(u'\t');
      const QString& entry = f.value(1);
      // The tests compare whole call lists, so an entry point the worker calls at moments of its
      // own choosing has to be skipped here. The prefix test covers each entry whose name begins
      // with ZynErrorMsg.
      if (entry.startsWith(QStringLiteral("ZynErrorMsg")) || entry == QStringLiteral("ZynConnectionStats") ||
          entry == QStringLiteral("ZynGetVersion") || entry == QStringLiteral("ZynFreeBuffer") ||
          entry == QStringLiteral("ZynConnectionStatus"))
        continue;
      // With details a line reads, for example, "ZynGetExtDataRange(IFC_Trade56 BULLETIN 0
      // 10240)=0".
      out << (WithDetails ? entry + u'(' + f.value(3) + QStringLiteral(")=") + f.value(4) : entry);
    }
    return out;
  }
  void* fHandle = nullptr;
  const char* (*fRead)(int64_t) = nullptr;
  int64_t fAfter = 0;
};

// Runs jobs on a real worker. Start builds the library, the call log and the worker; Run hands
// over a job and waits until the sink has its "done" message; States and the log then tell what
// happened since the last Clear.
class ZynJobRunnerTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureCoreApplication();
    // These flags live outside the fixture, so a value left by an earlier test would still be in
    // force here.
    ServerIsTest().store(false);
    ServerHasTestData().store(false);
  }

  // Also called directly by the table-driven connect test, so it has to cope with members that are
  // not set yet and with being run again. Faults are cleared first, so that none is in force while
  // the worker shuts down.
  void TearDown() override {
    if (fSim) fSim->ClearFaults();
    if (fThread) {
      // The worker must have finished before the library, the log and the table it uses go away,
      // so the stop request is followed by a wait for the thread itself.
      fThread->Stop(10s);
      WaitUntil([this] { return fThread->Finished(); });
    }
    // The condition never holds, so this spends the full 50 ms, leaving time for late messages
    // before the members are replaced or destroyed.
    WaitUntil([] { return false; }, 50ms);
  }

  // The order matters: CallLog finds only a library that SimLibrary has already loaded, and the
  // worker comes last because it runs against both the library and the sink. TestBuild is captured
  // by value because the runner keeps the function after Start has returned.
  void Start(const QString& Folder = zyntest::TestFolder(), bool TestBuild = false) {
    fSim = std::make_unique<zyntest::SimLibrary>(Folder);
    fLog = std::make_unique<CallLog>(Folder);
    fThread = TZynThread::Create(rtl::Ref<foundation::IPostMessageListener>(fSink), false, "Trading System",
                                 foundation::wgMale,
                                 std::make_unique<TZynJobRunner>([TestBuild] { return TestBuild; }),
                                 std::make_unique<zyntest::TestEnvironment>(Folder));
    // The sink is needed to create the worker, so it can learn of the worker only afterwards.
    fSink->Worker = fThread;
  }

  // Ownership goes to the worker; the raw pointer is kept to recognise the job among the finished
  // ones and to read its result. The checks are EXPECT because the fatal ASSERT macros need a void
  // function, so after a time-out the pointer is still returned and the caller has to check the
  // job.
  template <class J>
  J* Run(std::unique_ptr<J> Job) {
    J* raw = Job.get();
    EXPECT_TRUE(fThread->AddJob(std::move(Job)));
    EXPECT_TRUE(WaitUntil([&] {
      for (TZarelJob* j : fSink->Jobs(kZynMsgJobDone))
        if (j == raw) return true;
      return false;
    }));
    return raw;
  }

  // An empty parameter list stands for the simulator's own parameters. Session 0 with an empty
  // snapshot is a plain connect; the restore tests pass both.
  TZarelConnectJob* Connect(QStringList Params = {}, int32_t SessionId = 0, const QByteArray& Snapshot = {}) {
    if (Params.isEmpty()) Params = fSim->ConnectParams();
    return Run(std::make_unique<TZarelConnectJob>(Params, SessionId, Snapshot, foundation::dllLocal, 0, true));
  }

  // State codes in the order they were announced since the last Clear, repeats included, so a test
  // can compare the whole path and not just the final state.
  std::vector<uint64_t> States() const {
    std::vector<uint64_t> states;
    for (const auto& e : fSink->Entries)
      if (e.Msg == kZynMsgStateChanged) states.push_back(e.WParam);
    return states;
  }

  // Sink and call log are reset together so that both cover the same span of the test. Tests copy
  // a table handle out of its load job before calling this.
  void Clear() {
    fSink->UpdateLists.clear();
    fSink->Entries.clear();
    fLog->Mark();
  }

  // Members are destroyed in reverse order, so the worker reference goes before the log and the
  // library, and the sink goes last.
  rtl::Ref<zyntest::MessageSink> fSink{new zyntest::MessageSink};
  std::unique_ptr<zyntest::SimLibrary> fSim;
  std::unique_ptr<CallLog> fLog;
  std::shared_ptr<TZynThread> fThread;
  // Load jobs get the address of this table. It is destroyed before the other members, which works
  // because TearDown has already waited for the worker to finish.
  marketdata::TZarelMessage fTable{true};
};

TEST_F(ZynJobRunnerTest, ConnectMakesItsCallsInOrderAndReadsTheLogon) {
  // The simulated server is a test server: a test build fetches the update list.
  Start(zyntest::TestFolder(), true);
  // Boards are chosen after logon when the library can select them.
  TZarelConnectJob* job = Connect(fSim->ConnectParams() << QStringLiteral("Boards=TQBR"));
  ASSERT_TRUE(job->Success()) << job->ErrorMsg().toStdString();
  EXPECT_EQ(job->ErrorSource(), "ZynConnect");
  EXPECT_EQ(fLog->Calls(), QStringList({"ZynConnectEx", "ZynGetServInfo", "ZynConnectionCerts", "ZynGetExtData",
                                         "ZynStructureEx"}));
  EXPECT_EQ(States(), (std::vector<uint64_t>{marketdata::mcsConnecting, marketdata::mcsLoadingMetadata,
                                             marketdata::mcsConnected}));
  EXPECT_EQ(job->fFirmID, "MC0001000000");
  EXPECT_EQ(job->fLanguage, u'E');
  EXPECT_EQ(job->fUserType, 1);
  EXPECT_EQ(job->fUserRole, "Trader");
  EXPECT_EQ(job->fIfaceID, "IFC_Trade56");
  EXPECT_EQ(job->fPwdExpIn, -1);
  EXPECT_EQ(job->fVersion, 3);
  EXPECT_EQ(job->fChannelStatus, mchSecure);
  EXPECT_NE(job->ZarelData(), nullptr);
  // The Boards entry added above is missing here: the job takes it out of the parameter text it
  // logs on with.
  EXPECT_EQ(job->ParamString(), fSim->ConnectParams().join("\r\n"));
  EXPECT_TRUE(job->fReason.startsWith(QStringLiteral("Snapshot: 0x0000000000000000, session ID: 0 -> ")))
      << job->fReason.toStdString();
  // The update list came along, parsed.
  ASSERT_EQ(fSink->Count(kZynMsgUpdateList), 1);
  ASSERT_EQ(fSink->UpdateLists.size(), 1u);
  EXPECT_EQ(fSink->UpdateLists[0]->DocumentElement().Name(), "Update");

  // Already connected: -14, the connection stays.
  Clear();
  // A second connect on the same worker is answered without a library call. The states go straight
  // from connecting back to connected, since the open session is kept.
  TZarelConnectJob* again = Connect();
  EXPECT_EQ(again->ErrorCode(), kZynAlreadyConnected);
  EXPECT_TRUE(fLog->Calls().isEmpty());
  EXPECT_EQ(States(), (std::vector<uint64_t>{marketdata::mcsConnecting, marketdata::mcsConnected}));
}

TEST_F(ZynJobRunnerTest, ConnectVariantsAndEdgeCases) {
  struct Case {
    const char* what;
    const char* variant;  // library variant folder, or none
    const char* scenario;
    bool testBuild;
    int32_t sessionId;
    // 0 stands for success and -1 for a refused logon, where the exact code is not compared. Other
    // values must match the job's error code.
    TZynResult code;
    const char* source;
    QStringList calls;
  };
  // The lists show when the update list is fetched: ZynGetExtData appears only where build and
  // server are of the same kind, a test build with connected=2 or a production build with
  // connected=1. The default server is a test server, so the production builds in the other rows
  // do not ask for it.
  const Case cases[] = {
      {"no ZynConnectEx: firm from the logon text", "no-connect-ex", "", false, 0, 0, "ZynConnect",
       {"ZynConnect", "ZynGetServInfo", "ZynConnectionCerts", "ZynStructureEx"}},
      {"no ZynStructureEx", "no-structure-ex", "", false, 0, 0, "ZynConnect",
       {"ZynConnectEx", "ZynGetServInfo", "ZynConnectionCerts", "ZynStructure"}},
      {"not secure: no certificate read", nullptr, "set properties=0", false, 0, 0, "ZynConnect",
       {"ZynConnectEx", "ZynGetServInfo", "ZynStructureEx"}},
      {"test build on production (0)", nullptr, "set connected=0", true, 0, kZynTestToProduction, "ZynGetServInfo",
       {"ZynConnectEx", "ZynGetServInfo", "ZynDisconnect"}},
      {"test build on production (1)", nullptr, "set connected=1", true, 0, kZynTestToProduction, "ZynGetServInfo",
       {"ZynConnectEx", "ZynGetServInfo", "ZynDisconnect"}},
      {"test build on a test server", nullptr, "set connected=2", true, 0, 0, "ZynConnect",
       {"ZynConnectEx", "ZynGetServInfo", "ZynConnectionCerts", "ZynGetExtData", "ZynStructureEx"}},
      {"no firm anywhere", nullptr, "fault entry=ZynConnectEx logon=noreplies", false, 0, kZynNoFirmId,
       "GetFirmIdFromLogon", {"ZynConnectEx", "ZynDisconnect"}},
      {"structure fails", nullptr, "fault entry=ZynStructureEx result=-8 text=\"no description\"", false, 0, -8,
       "ZynStructure", {"ZynConnectEx", "ZynGetServInfo", "ZynConnectionCerts", "ZynStructureEx", "ZynDisconnect"}},
      {"production build on a production server fetches the update list", nullptr, "set connected=1", false, 0, 0,
       "ZynConnect", {"ZynConnectEx", "ZynGetServInfo", "ZynConnectionCerts", "ZynGetExtData", "ZynStructureEx"}},
      {"logon refused", nullptr, "fault entry=ZynConnectEx logon=badpassword", false, 0, -1, "ZynConnect",
       {"ZynConnectEx"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole table, so each case takes down the previous worker itself and
    // starts with a fresh sink; otherwise States and the job list would mix two cases.
    TearDown();
    fSink = rtl::Ref<zyntest::MessageSink>(new zyntest::MessageSink);
    ServerIsTest().store(false);
    Start(c.variant ? zyntest::VariantFolder(c.variant) : zyntest::TestFolder(), c.testBuild);
    if (*c.scenario) fSim->Scenario(c.scenario);
    TZarelConnectJob* job = Connect();
    EXPECT_EQ(job->ErrorSource(), c.source);
    // With the logon refused there is no session to end: the state still finishes as disconnected,
    // but the call list holds no ZynDisconnect.
    if (c.code == -1) {
      EXPECT_FALSE(job->Success());
      EXPECT_EQ(States().back(), uint64_t(marketdata::mcsDisconnected));
    } else {
      EXPECT_EQ(job->Success(), c.code == 0) << job->ErrorMsg().toStdString();
      // A successful connect may return a code above 0, so everything from 0 up is folded to 0
      // before comparing. A result of 3 would count as 0, while -8 has to match as it is.
      EXPECT_EQ(job->ErrorCode() >= 0 ? 0 : job->ErrorCode(), c.code);
    }
    EXPECT_EQ(fLog->Calls(), c.calls);
    if (c.code == 0) {
      EXPECT_EQ(job->fFirmID, "MC0001000000");
      EXPECT_EQ(job->fLanguage, u'E');
    } else if (c.code != -1) {
      // A connect failing after logon disconnects again.
      const auto states = States();
      // At least the connecting state comes before the closing pair, so three entries are needed
      // before the last two are indexed.
      ASSERT_GE(states.size(), 3u);
      EXPECT_EQ(states[states.size() - 2], uint64_t(marketdata::mcsDisconnecting));
      EXPECT_EQ(states.back(), uint64_t(marketdata::mcsDisconnected));
      // A negative handle means that the worker holds no connection.
      EXPECT_LT(fThread->IvraBridge().Handle(), 0);
    }
    if (c.code == kZynTestToProduction) {
      EXPECT_EQ(job->ErrorClass(), ZynConst("TestToWarError"));
      EXPECT_EQ(job->ErrorMsg(), ZynConst("TestToWarText"));
    }
    if (c.code == kZynNoFirmId) {
      EXPECT_EQ(job->ErrorClass(), "Unable to find out firm identifier");
      EXPECT_TRUE(job->ErrorMsg().startsWith("Trading System reply for logon was: \"")) << job->ErrorMsg().toStdString();
    }
  }
}

TEST_F(ZynJobRunnerTest, ConnectHeldInTheLibraryIsNotPublishedAndOpensOnceReleased) {
  Start();
  fSim->Scenario("fault entry=ZynConnectEx hold");
  auto job = std::make_unique<TZarelConnectJob>(fSim->ConnectParams(), 0, QByteArray(), foundation::dllLocal, 0, true);
  TZarelConnectJob* raw = job.get();
  ASSERT_TRUE(fThread->AddJob(std::move(job)));
  // One held call means that the worker is inside ZynConnectEx right now, so the two checks below
  // look at a connect in progress and not at one that has yet to start.
  ASSERT_TRUE(WaitUntil([&] { return fSim->HeldCalls() == 1; }));
  EXPECT_EQ(fThread->RunningJob(), nullptr);
  EXPECT_EQ(fSink->Count(kZynMsgJobDone), 0);
  fSim->Release("ZynConnectEx");
  ASSERT_TRUE(WaitUntil([&] { return fSink->Count(kZynMsgJobDone) == 1; }));
  EXPECT_TRUE(raw->Success()) << raw->ErrorMsg().toStdString();
  // A single call shows that the release let the held call go on, and that it was not given up and
  // repeated.
  EXPECT_EQ(fLog->Calls().count("ZynConnectEx"), 1);
  EXPECT_GE(fThread->IvraBridge().Handle(), 0);
}

TEST_F(ZynJobRunnerTest, SnapshotIsRestoredOnlyForTheSameSession) {
  Start();
  // Fixes the session number the server reports. A snapshot is restored only if the number passed
  // to the connect equals it: 5 and 5 restore below, 5 and 6 do not.
  fSim->Scenario("set session=5");
  ASSERT_TRUE(Connect()->Success());
  // An updatable table stays open across the disconnect and is part of the snapshot.
  fTable.Rename("MARKETS");
  fTable.IncludeFlag(marketdata::mmfUpdateable);
  auto* load = Run(std::make_unique<TZarelLoadTableJob>(&fTable, nullptr, false, marketdata::tltLoad));
  ASSERT_TRUE(load->Success()) << load->ErrorMsg().toStdString();
  // For a table that stays open, the code of a successful load is its handle. It is kept to show
  // that the handle is still valid after the restore.
  const int32_t handle = load->ErrorCode();
  TZarelJob* done = Run(std::make_unique<TZarelJob>(mjtDisconnect, false));
  EXPECT_TRUE(done->Success()) << done->ErrorMsg().toStdString();
  const QByteArray snapshot = fThread->LastSnapshot();
  ASSERT_FALSE(snapshot.isEmpty());

  Clear();
  TZarelConnectJob* same = Connect({}, 5, snapshot);
  ASSERT_TRUE(same->Success()) << same->ErrorMsg().toStdString();
  EXPECT_EQ(same->fSnapshotRestored, srrSuccess);
  // The log gives the snapshot argument as a byte count, so the size is what can be compared here.
  EXPECT_TRUE(fLog->Calls(true).contains(QStringLiteral("ZynSetSnapshot(%1 bytes)=0").arg(snapshot.size())))
      << fLog->Calls(true).join(" ").toStdString();
  EXPECT_EQ(States(), (std::vector<uint64_t>{marketdata::mcsConnecting, marketdata::mcsLoadingMetadata,
                                             marketdata::mcsRestoringSeqNums, marketdata::mcsConnected}));
  // The reason is filled in when a connect starts without the old session's state, so it stays
  // empty after a restore.
  EXPECT_TRUE(same->fReason.isEmpty()) << same->fReason.toStdString();
  // The restored session holds the table under its old handle.
  auto* close = Run(std::make_unique<TZarelCloseTableJob>(handle, 0, false));
  EXPECT_TRUE(close->Success()) << close->ErrorMsg().toStdString();
  Run(std::make_unique<TZarelJob>(mjtDisconnect, false));

  // Any other result of the restore fails the connect, which disconnects again.
  Clear();
  fSim->Scenario("fault entry=ZynSetSnapshot result=-3 text=\"broken cache\"");
  TZarelConnectJob* broken = Connect({}, 5, snapshot);
  EXPECT_FALSE(broken->Success());
  EXPECT_EQ(broken->ErrorSource(), "ZynSetSnapshot");
  EXPECT_EQ(broken->ErrorMsg(), "broken cache");
  EXPECT_EQ(broken->fSnapshotRestored, srrFailed);
  EXPECT_EQ(broken->ZarelData(), nullptr);
  EXPECT_EQ(fLog->Calls().last(), "ZynDisconnect");
  EXPECT_EQ(States().back(), uint64_t(marketdata::mcsDisconnected));

  // The failed restore has already disconnected, so the next connect can follow at once. A
  // different session number is no error: the connect succeeds without ZynSetSnapshot, and the
  // reason names both numbers.
  Clear();
  fSim->Scenario("set session=6");
  TZarelConnectJob* other = Connect({}, 5, snapshot);
  ASSERT_TRUE(other->Success());
  EXPECT_EQ(other->fSnapshotRestored, srrNone);
  EXPECT_FALSE(fLog->Calls().contains("ZynSetSnapshot"));
  EXPECT_TRUE(other->fReason.contains(QStringLiteral(", session ID: 5 -> 6"))) << other->fReason.toStdString();
  // The snapshot is named by a value of exactly 16 upper-case hex digits.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Snapshot: 0x[0-9A-F]{16}, ")).match(other->fReason).hasMatch());
}

TEST_F(ZynJobRunnerTest, ConnectParameterWithLineBreakIsRefused) {
  Start();
  // Parameters are joined with CR LF, so a line break inside a value would turn one entry into
  // two: the first text would be read as a Password and a separate UserId. A lone LF and a zero
  // character are refused as well.
  const QString injected[] = {QStringLiteral("Password=x\r\nUserId=SIMTRADER02"), QStringLiteral("Logging=0,0\nBoards=X"),
                              QStringLiteral("Interface=A") + QChar(0) + QStringLiteral("B")};
  for (const QString& bad : injected) {
    QStringList params = fSim->ConnectParams();
    params.append(bad);
    Clear();
    TZarelConnectJob* job = Connect(params);
    EXPECT_FALSE(job->Success());
    EXPECT_EQ(job->ErrorClass(), "Invalid connection parameter");
    // The message is a single line, although the refused parameter may contain a line break.
    EXPECT_FALSE(job->ErrorMsg().contains(u'\n'));
    // The check comes before the first library call, so the log stays empty and no handle is
    // opened.
    EXPECT_TRUE(fLog->Calls().isEmpty()) << fLog->Calls().join(",").toStdString();
    EXPECT_LT(fThread->IvraBridge().Handle(), 0);
  }
}

TEST_F(ZynJobRunnerTest, NonUpdatableTableIsClosedAtOnceWithItsHandle) {
  Start();
  ASSERT_TRUE(Connect()->Success());
  fTable.Rename("MARKETS");
  Clear();
  auto* load = Run(std::make_unique<TZarelLoadTableJob>(&fTable, nullptr, true, marketdata::tltLoad));
  ASSERT_TRUE(load->Success()) << load->ErrorMsg().toStdString();
  // The load succeeds and still gives -1: the table is closed again within the same job, so there
  // is no handle left to report. The data itself stays in the job.
  EXPECT_EQ(load->ErrorCode(), -1);
  EXPECT_EQ(load->ErrorSource(), "ZynOpenTable('MARKETS', '')");
  EXPECT_NE(load->ZarelData(), nullptr);
  const QStringList calls = fLog->Calls(true);
  ASSERT_EQ(calls.size(), 2) << calls.join(" ").toStdString();
  // The text after the last '=' is the result of the open call, that is, the table's handle. Were
  // the line to end in ")=12", the close call would have to contain "12".
  const QString handle = calls[0].section(u'=', -1);
  EXPECT_TRUE(calls[0].startsWith("ZynOpenTable(")) << calls[0].toStdString();
  EXPECT_TRUE(calls[1].startsWith("ZynCloseTable(")) << calls[1].toStdString();
  EXPECT_TRUE(calls[1].contains(handle)) << calls[1].toStdString() << " " << handle.toStdString();
}

TEST_F(ZynJobRunnerTest, FailedCallsGiveTheirSourceAndText) {
  Start();
  ASSERT_TRUE(Connect()->Success());
  fTable.Rename("MARKETS");
  // One scenario text sets several faults, one per line. The second text ends in dots and a space,
  // which the job strips: "no such table.. " is reported as "no such table".
  fSim->Scenario("fault entry=ZynExecTrans result=-3 text=\"refused by the test\"\n"
                 "fault entry=ZynOpenTable result=-13 text=\"no such table.. \"");
  Clear();
  auto* execute = Run(std::make_unique<TZarelExecuteJob>(nullptr, "", 0, nullptr, TZarelJobFlags{}));
  EXPECT_FALSE(execute->Success());
  EXPECT_EQ(execute->ErrorCode(), -3);
  EXPECT_EQ(execute->ErrorSource(), "ZynExecTrans()");
  EXPECT_EQ(execute->ErrorMsg(), "refused by the test");
  auto* load = Run(std::make_unique<TZarelLoadTableJob>(&fTable, nullptr, true, marketdata::tltLoad));
  EXPECT_EQ(load->ErrorCode(), -13);
  EXPECT_EQ(load->ErrorSource(), "ZynOpenTable('MARKETS', '')");
  EXPECT_EQ(load->ErrorMsg(), "no such table");
  // The connection is still there.
  EXPECT_GE(fThread->IvraBridge().Handle(), 0);
}

TEST_F(ZynJobRunnerTest, ConnectionLostDuringRefreshEndsTheSessionAndPostsTheQueueBack) {
  Start();
  ASSERT_TRUE(Connect()->Success());
  fTable.Rename("MARKETS");
  fTable.IncludeFlag(marketdata::mmfUpdateable);
  auto* load = Run(std::make_unique<TZarelLoadTableJob>(&fTable, nullptr, false, marketdata::tltLoad));
  ASSERT_TRUE(load->Success()) << load->ErrorMsg().toStdString();
  const int32_t handle = load->ErrorCode();
  Clear();
  // The hold keeps the worker inside ZynRefresh long enough to queue another job behind it. Once
  // released, the refresh ends with the connection lost.
  fSim->Scenario("fault entry=ZynRefresh hold\nfault entry=ZynRefresh lost");
  auto refresh = std::make_unique<TZarelRefreshJob>(0, fThread->LastOpenTableJob().load(), 1);
  refresh->AddTable(handle, 7);
  TZarelRefreshJob* raw = refresh.get();
  ASSERT_TRUE(fThread->AddJob(std::move(refresh)));
  ASSERT_TRUE(WaitUntil([&] { return fSim->HeldCalls() == 1; }));
  // This job never gets to run. Its address is kept because ownership goes to the worker and the
  // test has to recognise the same object when it comes back.
  auto waiting = std::make_unique<TZarelCloseTableJob>(handle, 0, false);
  TZarelJob* queued = waiting.get();
  ASSERT_TRUE(fThread->AddJob(std::move(waiting)));
  fSim->Release("ZynRefresh");
  ASSERT_TRUE(WaitUntil([&] { return fSink->Count(kZynMsgJobDone) > 0; }));
  EXPECT_FALSE(raw->Success());
  EXPECT_EQ(raw->ErrorSource(), "ZynRefresh");
  EXPECT_EQ(States().back(), uint64_t(marketdata::mcsDisconnected));
  // The waiting job is returned as cancelled and not as done, so its sender can tell that it was
  // not carried out.
  ASSERT_EQ(fSink->Jobs(kZynMsgJobCancelled).size(), 1u);
  EXPECT_EQ(fSink->Jobs(kZynMsgJobCancelled)[0], queued);
  EXPECT_LT(fThread->IvraBridge().Handle(), 0);
  // The library is told to disconnect even though the connection is already lost.
  EXPECT_TRUE(fLog->Calls().contains("ZynDisconnect"));
}

TEST_F(ZynJobRunnerTest, ExternalDataArrivesInRangesOfAtMost10240Bytes) {
  Start();
  ASSERT_TRUE(Connect()->Success());
  Clear();
  auto first = std::make_unique<TZarelExtDataJob>("IFC_Trade56", "BULLETIN", 0, 25000);
  // The reference set on the first job has to turn up on the follow-up jobs too, so that the
  // receiver can match the blocks.
  first->SetUserRef(77);
  // Run returns when the first block is done. The other two jobs are added by the worker side, not
  // by the test, so they are waited for separately.
  Run(std::move(first));
  ASSERT_TRUE(WaitUntil([&] { return fSink->Count(kZynMsgJobDone) == 3; }));
  // Leaves time for a fourth job to show up, which the exact count below would then catch.
  WaitUntil([] { return false; }, 50ms);
  const auto jobs = fSink->Jobs(kZynMsgJobDone);
  ASSERT_EQ(jobs.size(), 3u);

  struct Range { uint32_t Offset, Size, Length; };
  // Offset, bytes still wanted and bytes delivered. Each job asks for what is left, capped at
  // 10240: 25000 - 10240 = 14760, then 14760 - 10240 = 4520, which fits into one block.
  const Range expect[] = {{0, 25000, 10240}, {10240, 14760, 10240}, {20480, 4520, 4520}};
  QByteArray whole;
  for (size_t i = 0; i < 3; ++i) {
    auto* job = static_cast<TZarelExtDataJob*>(jobs[i]);
    ASSERT_TRUE(job->Success()) << i << " " << job->ErrorMsg().toStdString();
    EXPECT_EQ(job->ErrorSource(), "ZynGetExtData");
    EXPECT_EQ(job->fOffset, expect[i].Offset) << i;
    EXPECT_EQ(job->fSize, expect[i].Size) << i;
    EXPECT_EQ(job->UserRef(), 77) << i;
    ASSERT_NE(job->ZarelData(), nullptr);
    EXPECT_EQ(job->ZarelData()->DataLen, expect[i].Length) << i;
    whole.append(reinterpret_cast<const char*>(job->ZarelData()->Data), job->ZarelData()->DataLen);
  }
  EXPECT_EQ(fLog->Calls(true), QStringList({"ZynGetExtDataRange(IFC_Trade56 BULLETIN 0 10240)=0",
                                            "ZynGetExtDataRange(IFC_Trade56 BULLETIN 10240 10240)=0",
                                            "ZynGetExtDataRange(IFC_Trade56 BULLETIN 20480 4520)=0"}));
  // The blocks join into the file: its numbered lines follow one another.
  ASSERT_EQ(whole.size(), 25000);
  // Lines begin with a five-digit number counted from 1, "00001 " for the first, so a lost,
  // repeated or swapped block would break the sequence. The last piece is not checked because the
  // range may end in the middle of a line.
  const QList<QByteArray> lines = whole.split('\n');
  for (qsizetype i = 0; i + 1 < lines.size(); ++i)
    ASSERT_TRUE(lines[i].startsWith(QByteArray::number(i + 1).rightJustified(5, '0') + ' ')) << i;
}

TEST_F(ZynJobRunnerTest, ExternalDataFollowsUpAndStopsAtAnEmptyBlock) {
  Start();
  ASSERT_TRUE(Connect()->Success());
  Clear();
  auto* first = Run(std::make_unique<TZarelExtDataJob>("IFC_Trade56", "UPG64", 0, 25000));
  ASSERT_TRUE(first->Success()) << first->ErrorMsg().toStdString();
  // The first block is not empty, so the job asks again from the offset where it ended, for 25000
  // minus this length.
  const uint32_t length = first->ZarelData()->DataLen;
  ASSERT_GT(length, 0u);
  ASSERT_TRUE(WaitUntil([&] { return fSink->Count(kZynMsgJobDone) == 2; }));
  auto* next = static_cast<TZarelExtDataJob*>(fSink->Jobs(kZynMsgJobDone)[1]);
  EXPECT_EQ(next->fOffset, length);
  EXPECT_EQ(next->fSize, 25000 - length);
  // The library has nothing more: asking again would never end.
  EXPECT_FALSE(next->Success());
  EXPECT_EQ(next->ErrorClass(), "Incomplete external data");
  const QStringList calls = fLog->Calls(true);
  // Exactly two calls: the empty second block ends the chain with an error in place of a third
  // request at the same offset.
  ASSERT_EQ(calls.size(), 2);
  EXPECT_TRUE(calls[0].contains(" 0 10240)")) << calls[0].toStdString();
  EXPECT_TRUE(calls[1].contains(QStringLiteral(" %1 10240)").arg(length))) << calls[1].toStdString();
}

TEST(LogonReaders, FirmIdFromLogonText) {
  struct Case {
    const char* text;
    const char* firm;  // none: not found
    char16_t language;
  };
  // The text has to begin with "(206)". The marker may be in English, Russian or Ukrainian and in
  // either case, and its wording gives the language: E, R or U. Blanks and a dash before the
  // identifier are skipped, the first marker counts, and lower-case words are not taken as an
  // identifier.
  const Case cases[] = {
      {"(206) Connected as U1, firm: AB12_3, welcome", "AB12_3", u'E'},
      {"(206) Подключено, фирма: AB12_3.", "AB12_3", u'R'},
      {"(206) Під'єднано, ФІРМА: - XY_9", "XY_9", u'U'},
      {"(206) FIRM:MC01 firm: later", "MC01", u'E'},
      {"Connected, firm: AB12_3", nullptr, 0},
      {"(206) no marker here", nullptr, 0},
      {"(206) firm: lower only", nullptr, u'E'},
  };
  for (const auto& c : cases) {
    QString firm = QStringLiteral("unchanged");
    char16_t language = 0;
    const bool found = FirmIdFromLogonText(QString::fromUtf8(c.text), firm, language);
    EXPECT_EQ(found, c.firm != nullptr) << c.text;
    // A failed search is judged by its return value alone; what it leaves in the firm and the
    // language is not compared.
    if (c.firm) {
      EXPECT_EQ(firm, QString::fromUtf8(c.firm)) << c.text;
      EXPECT_EQ(language, c.language) << c.text;
    }
  }
}

TEST(LogonReaders, ServerInfoFields) {
  // Builds a server info block: the connected value at offset 0 and the session at offset 4, both
  // in the machine's byte order, then after the fixed part the boards with a terminating zero and
  // Tail bytes running 'a', 'b', 'c' and so on.
  auto block = [](int32_t Connected, int32_t Session, const QByteArray& Boards, int Tail) {
    QByteArray b(kZynServInfoFixedSize, 0);
    std::memcpy(b.data(), &Connected, 4);
    std::memcpy(b.data() + 4, &Session, 4);
    b += Boards + '\0';
    for (int i = 0; i < Tail; ++i) b += char('a' + i);
    return b;
  };
  EXPECT_FALSE(ReadServerInfo(QByteArray(66, 1)).Valid);
  const TServerInfoFields full = ReadServerInfo(block(2, 77, "TQBR,EQBR", 14));
  EXPECT_TRUE(full.Valid);
  EXPECT_EQ(full.ConnectedToIvra, 2);
  EXPECT_EQ(full.SessionId, 77);
  // 'a' + 13 is 'n', so the value shows which byte was read. With only 13 bytes in the tail, the
  // next check expects 0 and no read past the end.
  EXPECT_EQ(full.SystemId, 'n');  // the 14th byte after the terminator
  EXPECT_EQ(ReadServerInfo(block(-1, 1, "TQBR", 13)).SystemId, 0);
  // Taking off the terminator and adding text leaves a board list without an end. There is then no
  // point to count the 14 bytes from, so the field has to stay 0.
  QByteArray unended = block(0, 1, "", 0);
  unended.chop(1);
  unended += "TQBR";
  EXPECT_EQ(ReadServerInfo(unended).SystemId, 0);
}

TEST(LogonReaders, DataBufferResultText) {
  // Lays out a result buffer: a four-byte length in the machine's byte order, followed directly by
  // the text.
  auto msg = [](const QByteArray& Text) {
    QByteArray b(4, 0);
    const uint32_t length = uint32_t(Text.size());
    std::memcpy(b.data(), &length, 4);
    return b + Text;
  };
  struct Case {
    TZynResult code;
    QByteArray buffer;
    const char* text;
  };
  // Only certain codes carry a text in the buffer: -13 does, while -3 and 0 give an empty result
  // whatever the buffer holds. Trailing dots, blanks and line ends are cut. A length of 4095 is
  // still accepted and 4096 is not; the null text marks that longest case.
  const Case cases[] = {
      {-13, msg("No such table. \r\n\0"), "No such table"},
      {-8, msg("Busy"), "Busy"},
      {-34, msg("x..."), "x"},
      {-3, msg("ignored"), ""},
      {0, msg("ignored"), ""},
      {-19, msg(""), ""},
      {-18, msg(QByteArray(4096, 'a')), ""},
      {-18, msg(QByteArray(4095, 'a')), nullptr},
  };
  for (const auto& c : cases) {
    const QString text = DataBufferResultText(c.code, reinterpret_cast<const TZynMsg*>(c.buffer.constData()));
    EXPECT_EQ(text, c.text ? QString::fromUtf8(c.text) : QString(4095, u'a')) << c.code;
  }
  EXPECT_EQ(DataBufferResultText(-13, nullptr), "");
}

TEST(LogonReaders, UpdateListIgnoresExternalEntities) {
  const QByteArray xml =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE Update [<!ENTITY secret SYSTEM \"file:///etc/hostname\">]>\n"
      "<Update><Header Version=\"&secret;\"/></Update>\n";
  rtl::TMemoryStream packed;
  {
    // The inner scope ends the gzip stream before the packed bytes are read below; until then the
    // compressed data may be incomplete.
    rtl::TgzStream gz(rtl::clDefault, packed);
    gz.Write(xml.constData(), xml.size());
  }
  QByteArray bytes(static_cast<const char*>(packed.Memory()), int(packed.Size()));
  std::unique_ptr<rtl::XmlDocument> document;
  try {
    document = ReadUpdateList(bytes);
  } catch (const rtl::Exception&) {
    return;  // refusing the document is as safe
  }
  QFile host(QStringLiteral("/etc/hostname"));
  if (host.open(QIODevice::ReadOnly)) {
    const QString secret = QString::fromUtf8(host.readAll()).trimmed();
    // Every string contains the empty string, so an empty host name would fail the check below for
    // no reason.
    if (!secret.isEmpty()) {
      EXPECT_FALSE(document->Text().contains(secret));
    }
  }
  // A plain (not gzipped) list reads as well.
  EXPECT_EQ(ReadUpdateList("<Update/>")->DocumentElement().Name(), "Update");
}

}  // namespace
