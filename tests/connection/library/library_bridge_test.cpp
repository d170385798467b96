// The binding over the simulated client library and its variants: which
// library file a job loads, the capability set, the fallbacks between library
// versions, the connection-alive rule, the time counted inside the library and
// the texts of a failed load.
#include "connection/library/library_bridge.h"

#include <gtest/gtest.h>

#include "connection/library/jobs.h"
#include "connection/core_application_helpers.h"
#include "marketdata/description/message.h"
#include "connection/sim_library_helpers.h"

namespace {

using namespace connection;
using zyntest::SimLibrary;

// The default kind selects the library in the folder itself. The caller owns the job.
std::unique_ptr<TZarelConnectJob> ConnectJob(const QStringList& Params,
                                             foundation::TZynSrlDllType Kind = foundation::dllLocal) {
  return std::make_unique<TZarelConnectJob>(Params, 0, QByteArray(), Kind, 0, true);
}

// A bridge over the library of Folder, logged on; wall-clock reads advance by 7 µs.
struct Connected {
  // The clock moves 7 µs at each reading, and a library call is timed by one reading before it and
  // one after, so ExecTime grows by exactly 7 per call. Tests count library calls by this: 14
  // means two calls.
  explicit Connected(const QString& Folder) : sim(Folder), bridge(Folder, [this] { return fNow += 7; }) {
    job = ConnectJob(sim.ConnectParams());
    loaded = bridge.LoadZynApi(job.get());
    // After a failed load the handle stays -1, so a test must check loaded or the handle before it
    // uses the connection.
    if (!loaded) return;
    QString text;
    const TZynExecTransResult* reply = nullptr;
    handle = bridge.Connect(job->ConnectParams().join("\r\n"), text, reply);
  }
  // A test may have disconnected already, so the handle is checked first. The body runs before the
  // members are destroyed, while the bridge and the simulator still exist.
  ~Connected() {
    QString text;
    if (bridge.Handle() >= 0) bridge.Disconnect(text);
  }
  // Declared ahead of the bridge so that it is initialised before the bridge's clock can read it.
  int64_t fNow = 0;
  SimLibrary sim;
  TIvraBridge bridge;
  std::unique_ptr<TZarelConnectJob> job;
  bool loaded = false;
  TZynResult handle = -1;
};

class IvraBridgeTest : public ::testing::Test {
protected:
  void SetUp() override { EnsureCoreApplication(); }
};

// Each variant folder holds a library without some optional functions. The load and the logon must
// still succeed, the capability set must lack just the matching bits, and calls that have a
// fallback must use it.
TEST_F(IvraBridgeTest, EachLibraryVariantOffersItsCapabilitiesAndFallsBack) {
  // Bits 0 to 17 set, one for each of the 18 capabilities.
  const TZynSrlAddOns all = TZynSrlAddOns::FromBits((1u << 18) - 1);
  auto without = [&](std::initializer_list<TZynSrlAddOn> Missing) {
    TZynSrlAddOns set = all;
    for (TZynSrlAddOn m : Missing) set.Exclude(m);
    return set;
  };
  struct Case {
    QString folder;
    TZynSrlAddOns addOns;
    int32_t structureVersion;
  };
  const Case cases[] = {
      {zyntest::TestFolder(), all, 3},
      {zyntest::VariantFolder("no-connect-ex"), without({msaConnectEx}), 3},
      {zyntest::VariantFolder("no-structure-ex"), without({msaStructureEx}), 1},
      {zyntest::VariantFolder("no-connection-status"), without({msaConnStatus}), 3},
      {zyntest::VariantFolder("no-select-boards"), without({msaSelectBoards}), 3},
      {zyntest::VariantFolder("no-ext-data"), without({msaGetExtData, msaGetExtDataRange}), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.toStdString());
    // Created inside the loop so that one variant is disconnected before the next one is loaded.
    Connected con(c.folder);
    ASSERT_TRUE(con.loaded) << con.job->ErrorMsg().toStdString();
    ASSERT_GE(con.handle, 0);
    EXPECT_EQ(con.bridge.ZynApi()->GetZynSrlAddons().Bits(), c.addOns.Bits());
    EXPECT_EQ(con.bridge.HasAddOn(msaSelectBoards), c.addOns.Contains(msaSelectBoards));
    // A number beyond the known capabilities must answer false, not wrap round to some existing
    // bit.
    EXPECT_FALSE(con.bridge.HasAddOn(32));

    int32_t version = 0;
    TZynMsg* msg = nullptr;
    EXPECT_EQ(con.bridge.Structure(version, msg), 0);
    EXPECT_EQ(version, c.structureVersion);
    ASSERT_NE(msg, nullptr);
    EXPECT_GT(msg->DataLen, 0u);

    // Without the board selection the boards are taken as chosen.
    QString text = "stale";
    // The text starts as "stale" so that the check for an empty text shows the bridge cleared it,
    // and not that it was empty anyway.
    const TZynResult boards = con.bridge.SelectBoards("TQBR", text);
    if (!c.addOns.Contains(msaSelectBoards)) {
      EXPECT_EQ(boards, 0);
      EXPECT_TRUE(text.isEmpty());
    }
  }
}

TEST_F(IvraBridgeTest, StructureFallsBackToVersionOneWhenTheExtendedCallAnswersNotSupported) {
  Connected con(zyntest::TestFolder());
  ASSERT_GE(con.handle, 0);
  // The function is present in this library but answers -34, so the fallback must follow the
  // answer and not only the capability set.
  con.sim.Scenario("fault entry=ZynStructureEx result=-34");
  // Read after the logon, so the difference covers only the Structure call.
  const int64_t before = con.bridge.ExecTime();
  int32_t version = 0;
  TZynMsg* msg = nullptr;
  // The caller sees the result of the second call. The -34 of the first one is swallowed.
  EXPECT_EQ(con.bridge.Structure(version, msg), 0);
  EXPECT_EQ(version, 1);
  ASSERT_NE(msg, nullptr);
  // Both calls count towards the time spent in the library.
  EXPECT_EQ(con.bridge.ExecTime() - before, 14);
}

// Without a status function the last code decides: -18 and above count as alive, -19 and -20 do
// not. An ordinary refusal such as -8 therefore doesn't end the connection.
TEST_F(IvraBridgeTest, ConnectionCountsAsAliveByTheLibraryOrElseByTheLastCode) {
  struct Case {
    TZynResult code;
    bool aliveWithoutStatus;
  };
  const Case cases[] = {{0, true}, {5, true}, {-8, true}, {-18, true}, {-19, false}, {-20, false}};
  Connected without(zyntest::VariantFolder("no-connection-status"));
  Connected with(zyntest::TestFolder());
  ASSERT_GE(without.handle, 0);
  ASSERT_GE(with.handle, 0);
  for (const Case& c : cases) {
    EXPECT_EQ(without.bridge.ConnectionStatus(c.code), c.aliveWithoutStatus) << c.code;
    // The library knows better: its connection is up whatever the last code was.
    EXPECT_TRUE(with.bridge.ConnectionStatus(c.code)) << c.code;
  }
  QString text;
  without.bridge.Disconnect(text);
  // Once disconnected, even the code 0 no longer counts as alive.
  EXPECT_FALSE(without.bridge.ConnectionStatus(0));
}

// The load can fail in two ways: the file is there but lacks ZynFreeBuffer, which unlike the
// optional functions is required, or the file can't be opened at all. Both give the job the code
// -34 and the full path in the error class, and only the message tells them apart.
TEST_F(IvraBridgeTest, LibraryThatCannotBeLoadedFailsTheJobWithItsPath) {
  struct Case {
    QString folder;
    QString message;
  };
  // The trailing slash is needed because the file name is appended to the folder as it stands.
  const QString missing = zyntest::TestFolder() + "no-such-folder/";
  const Case cases[] = {
      {zyntest::VariantFolder("no-free-buffer"), "ZynFreeBuffer function is not supported by ZYNSRL.DLL library"},
      {missing, missing + "libzynsrl.so: cannot open shared object file: No such file or directory"},
  };
  for (const Case& c : cases) {
    TIvraBridge bridge(c.folder);
    // One parameter is enough, because the load fails before any logon.
    auto job = ConnectJob({"UserId=SIMTRADER01"});
    EXPECT_FALSE(bridge.LoadZynApi(job.get()));
    EXPECT_FALSE(bridge.Loaded());
    EXPECT_FALSE(job->Success());
    EXPECT_EQ(job->ErrorCode(), -34);
    EXPECT_EQ(job->ErrorClass(), "Error loading module \"" + c.folder + "libzynsrl.so\"");
    EXPECT_EQ(job->ErrorMsg(), c.message);
    EXPECT_EQ(job->ErrorSource(), "LoadZynApi");
  }
}

// The steps share one bridge, so their order matters: a job that is not a connect job expects
// whatever library the row before it left loaded. In the first row nothing is loaded yet, and such
// a job gets the library of the folder itself.
TEST_F(IvraBridgeTest, ConnectJobChoosesTheLibraryByKindAndOtherJobsKeepIt) {
  const QString folder = zyntest::TestFolder();
  SimLibrary sim(folder);
  TIvraBridge bridge(folder);
  struct Step {
    // A factory and not a job, because the table entries are copied and a unique_ptr can't be.
    std::function<std::unique_ptr<TZarelJob>()> job;
    QString file;
    bool offline;
  };
  auto connect = [&](foundation::TZynSrlDllType Kind, const QString& OfflinePath) {
    // Kind and OfflinePath are captured by value, since both are gone when the factory runs. The
    // simulator outlives the steps and is captured by reference.
    return [=, &sim] {
      QStringList params = sim.ConnectParams();
      // The OfflinePath parameter alone switches to the offline library. The kind stays dllLocal.
      if (!OfflinePath.isEmpty()) params << "OfflinePath=" + OfflinePath;
      return std::unique_ptr<TZarelJob>(ConnectJob(params, Kind));
    };
  };
  auto other = [] { return std::make_unique<TZarelSelectBoardsJob>("TQBR"); };
  const Step steps[] = {
      {other, folder + "libzynsrl.so", false},
      {connect(foundation::dllBridge, {}), folder + "bridge/libzynsrl.so", false},
      {other, folder + "bridge/libzynsrl.so", false},
      {connect(foundation::dllLocal, {}), folder + "libzynsrl.so", false},
      // Offline and live sessions of one kind still use their own libraries.
      {connect(foundation::dllLocal, "/tmp/saved"), folder + "offline/libzynsrl.so", true},
      {other, folder + "offline/libzynsrl.so", true},
      {connect(foundation::dllLocal, {}), folder + "libzynsrl.so", false},
  };
  for (const Step& s : steps) {
    auto job = s.job();
    ASSERT_TRUE(bridge.LoadZynApi(job.get())) << job->ErrorMsg().toStdString();
    EXPECT_EQ(bridge.ZynApi()->FileName(), s.file);
    EXPECT_EQ(bridge.OfflineMode(), s.offline);
  }
  // A saved session is replayed by the offline library; a disconnect unloads it.
  TIvraBridge offline(folder);
  // The second pair of parentheses runs the factory at once.
  auto job = connect(foundation::dllLocal, "/tmp/saved")();
  ASSERT_TRUE(offline.LoadZynApi(job.get()));
  EXPECT_EQ(offline.ZynApi()->FileName(), folder + "offline/libzynsrl.so");
  EXPECT_TRUE(offline.OfflineMode());
  QString text;
  // No logon took place on this bridge, yet Disconnect still unloads the library and leaves the
  // handle negative.
  offline.Disconnect(text);
  EXPECT_FALSE(offline.Loaded());
  EXPECT_LT(offline.Handle(), 0);
}

TEST_F(IvraBridgeTest, StatisticsAfterDisconnectReportNotConnected) {
  Connected con(zyntest::TestFolder());
  ASSERT_GE(con.handle, 0);
  TZynConnStats stats{};
  QString text;
  EXPECT_EQ(con.bridge.ConnectionStatsText(stats, text), 0);
  EXPECT_EQ(int(stats.Size), 116);
  EXPECT_EQ(std::string(stats.ServerName), "SIMULATOR");

  EXPECT_EQ(con.bridge.Disconnect(text), 0);
  // The figures read just before the disconnect are kept.
  EXPECT_EQ(int(con.bridge.DeathStats().Size), 116);
  EXPECT_EQ(std::string(con.bridge.DeathStats().ServerName), "SIMULATOR");
  // A nonzero value is planted so that the check for 0 below shows that the failing call cleared
  // the structure and did not leave old figures in it.
  stats.SentPackets = 99;
  // After the disconnect the bridge answers -5 with its own text. The last figures remain
  // available through DeathStats only.
  EXPECT_EQ(con.bridge.ConnectionStatsText(stats, text), -5);
  EXPECT_EQ(text, "Not connected to Trading System");
  EXPECT_EQ(stats.SentPackets, 0u);
}

// The added count covers the accepted tables only. Here the first pair succeeds, the second
// carries an unknown handle and is refused, and the loop ends there with added at 1.
TEST_F(IvraBridgeTest, AddTablesStopsAtTheFirstRefusal) {
  Connected con(zyntest::TestFolder());
  ASSERT_GE(con.handle, 0);
  TZynMsg* msg = nullptr;
  const TZynResult handle = con.bridge.OpenTable("MARKETS", "", true, msg);
  ASSERT_GE(handle, 0);
  int added = -1;
  const int64_t before = con.bridge.ExecTime();
  EXPECT_NE(con.bridge.AddTables({{handle, 1}, {handle + 100, 2}, {handle, 3}}, added), 0);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(con.bridge.ExecTime() - before, 14);  // the third pair was never sent
  // The count starts afresh for each call: it is 1 again, not 2.
  EXPECT_EQ(con.bridge.AddTables({{handle, 1}}, added), 0);
  EXPECT_EQ(added, 1);
}

// A table answered -13 is not added, and the tables after it still are.
TEST_F(IvraBridgeTest, AddTablesGoesOnPastATableAnsweredMinus13) {
  Connected con(zyntest::TestFolder());
  ASSERT_GE(con.handle, 0);
  TZynMsg* msg = nullptr;
  const TZynResult handle = con.bridge.OpenTable("MARKETS", "", true, msg);
  ASSERT_GE(handle, 0);
  // With times=1 only the first of the three calls is answered -13, and the other two reach the
  // simulator normally.
  con.sim.Scenario("fault entry=ZynAddTable result=-13 times=1");
  int added = -1;
  const int64_t before = con.bridge.ExecTime();
  // The code of the skipped table is returned even though later tables succeeded, so a nonzero
  // result here doesn't mean that nothing was added.
  EXPECT_EQ(con.bridge.AddTables({{handle, 1}, {handle, 2}, {handle, 3}}, added), kZynNoFirmId);
  EXPECT_EQ(added, 2);
  EXPECT_EQ(con.bridge.ExecTime() - before, 21);  // all three were sent
}

TEST_F(IvraBridgeTest, TransactionGoesWithRepliesOnlyForADescribedMultiReplyTransaction) {
  Connected con(zyntest::TestFolder());
  ASSERT_GE(con.handle, 0);
  // Both library functions are set to fail, each with its own text, so the text that comes back
  // shows which of them was called.
  con.sim.Scenario(
      "fault entry=ZynExecTransEx result=-8 text=\"Отказ: (123) лимит\"\n"
      "fault entry=ZynExecTrans result=-8 text=\"Отказ без ответов\"");
  marketdata::TZarelMessage transaction(false);
  transaction.Rename("NO_SUCH_TRANSACTION");
  // The path with replies depends on this type, so it is checked before the calls that rely on it.
  ASSERT_NE(transaction.TransactionType(), marketdata::mtrSingleReply);

  std::unique_ptr<TZarelExecuteReplies> replies;
  QString text;
  EXPECT_EQ(con.bridge.ExecTrans("NO_SUCH_TRANSACTION", "", &transaction, text, replies), -8);
  // A refused transaction still gives a reply list. It holds one entry built from the error.
  ASSERT_TRUE(replies);
  ASSERT_EQ(replies->size(), 1u);
  EXPECT_EQ(text, QString::fromUtf8("Отказ: (123) лимит"));
  EXPECT_EQ((*replies)[0]->MsgText(), text);
  EXPECT_EQ((*replies)[0]->ErrCode(), -8);
  // The number in parentheses inside the text is not taken as the message code, which stays 0.
  EXPECT_EQ((*replies)[0]->MsgCode(), 0);

  std::unique_ptr<TZarelExecuteReplies> none;
  // With no description of the transaction the bridge uses the plain call, and the reply list
  // stays null.
  EXPECT_EQ(con.bridge.ExecTrans("NO_SUCH_TRANSACTION", "", nullptr, text, none), -8);
  EXPECT_FALSE(none);
  EXPECT_EQ(text, QString::fromUtf8("Отказ без ответов"));
}

// One folder has the extended logon call and the other lacks it. The caller must get the same
// logon text from both, and only the reply pointer differs.
TEST_F(IvraBridgeTest, LogonTextComesFromTheReplyOrFromTheBuffer) {
  for (const QString& folder : {zyntest::TestFolder(), zyntest::VariantFolder("no-connect-ex")}) {
    SimLibrary sim(folder);
    TIvraBridge bridge(folder);
    auto job = ConnectJob(sim.ConnectParams());
    ASSERT_TRUE(bridge.LoadZynApi(job.get()));
    QString text;
    const TZynExecTransResult* reply = nullptr;
    const TZynResult handle = bridge.Connect(job->ConnectParams().join("\r\n"), text, reply);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(bridge.Handle(), handle);
    // The reply pointer is set only by the extended call, so callers have to allow for null.
    EXPECT_EQ(reply != nullptr, bridge.HasAddOn(msaConnectEx)) << folder.toStdString();
    EXPECT_TRUE(text.startsWith("(206) Connected to ")) << text.toStdString();
    EXPECT_TRUE(text.contains("firm: MC0001000000")) << text.toStdString();
    bridge.Disconnect(text);
  }
}

}  // namespace
