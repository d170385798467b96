// A client's clock put to work against the simulated library without a screen:
// SYSTIME rows loaded from the simulator (its clock and gateway lag set by the
// test) feed the trading-system clock through the description's decoding; the
// companions a composer lends stop calling back with their binder. Tick count
// and wall clock are the test's.
#include "connection/clock_test_support.h"
#include "connection/session/client_clock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "connection/session/client.h"
#include "connection/library/library_consts.h"
#include "connection/library/job_runner.h"
#include "connection/client_hooks_helpers.h"
#include "connection/core_application_helpers.h"
#include "connection/session_prompts_helpers.h"
#include "connection/sim_library_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/decoding/reply_decoding.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/store/store_builder.h"
#include "rtl/format.h"
#include "table/table.h"
#include "table/view.h"

namespace {

using namespace connection;
using namespace std::chrono_literals;
using marketdata::TZarelClientState;
using zyntest::WaitUntil;

class OwnHost : public rtl::RefCounted, public marketdata::IZarelIfaceHost {
public:
  marketdata::TZarelIface* Own = nullptr;
  marketdata::TZarelMessage* FindTable(const QString& Name) override {
    return Own ? Own->Tables()->FindMessage(Name) : nullptr;
  }
};

using clocktest::kStart;
using clocktest::kToday;

// "clock 2026-12-17T10:00:SS.uuuuuu frozen" for Micros after kStart.
std::string SimClock(int64_t Micros) {
  const int64_t s = Micros / 1000000, us = Micros % 1000000;
  return rtl::Format("clock 2026-12-17T%.2d:%.2d:%.2d.%.6d frozen", int(10 + s / 3600), int(s / 60 % 60),
                     int(s % 60), int(us))
      .toStdString();
}

using clocktest::kSlack;

// The principal session of the simulator: its worker, its description with
// the SYSTIME table in a store, and a client (without a worker of its own)
// whose clock and statistics are bound by TZynClientClock.
class SysTimeSession : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureCoreApplication();
    fSim = std::make_unique<zyntest::SimLibrary>(zyntest::TestFolder());
    fThread = TZynThread::Create(rtl::Ref<foundation::IPostMessageListener>(fSink), true, "Trading System",
                                 foundation::wgMale, std::make_unique<TZynJobRunner>([] { return false; }),
                                 std::make_unique<zyntest::TestEnvironment>(zyntest::TestFolder()));
    fSink->Worker = fThread;
    auto* connect = Run(std::make_unique<TZarelConnectJob>(fSim->ConnectParams(), 0, QByteArray(),
                                                           foundation::dllLocal, 0, true));
    ASSERT_TRUE(connect->Success()) << connect->ErrorMsg().toStdString();

    fIface = std::make_unique<marketdata::TZarelIface>(rtl::Ref<marketdata::IZarelIfaceHost>(fHost.get()), nullptr,
                                                       nullptr, QStringList{QStringLiteral("HB")});
    fHost->Own = fIface.get();
    const TZynMsg* description = connect->ZarelData();
    fIface->LoadStructureBlock(description, 4 + int64_t(description->DataLen), connect->fVersion);
    fMessage = fIface->Tables()->FindMessage(QStringLiteral("HBSYSTIME"));
    ASSERT_NE(fMessage, nullptr);
    marketdata::TStoreBuilder::CreateVyxTable(*fMessage, QStringLiteral("HBSYSTIME"), fMessage->Output(), fStore.get());
    fOpened = fTables->Add(QStringLiteral("HBSYSTIME"), QString(), QString(), fMessage);
    // Where the client keeps its SYSTIME load.
    fMessage->VyxTable()->DefaultView()->SetInfo(reinterpret_cast<intptr_t>(fOpened));

    fClock = std::make_unique<TZynClientClock>(
        nullptr, fAfterRow, [this] { return fTicks; }, [this] { return fWall; },
        [this](const TPreciseDateTime& T) {
          fSetterCalls.push_back(T);
          if (!fSetterSucceeds) errno = EPERM;
          return fSetterSucceeds;
        });
    fClock->SetGlobals(&fGlobals);
    fGlobals.SyncHBTime = true;
    fPrompts.OnTimeSyncFailed = [this](const QString& Text) {
      fDialogTexts << Text;
      return true;  // left ticked: synchronisation turned off
    };
    zyntest::ClientSlots services;
    services.Clock = fClock.get();
    fHooks = std::make_unique<zyntest::ClientHooks>(std::move(services));
    fClient = std::make_unique<TZynClient>(
        "HB", "Trading System", foundation::wgMale, nullptr, [](auto) { return nullptr; },
        [](TZynThread*) { return std::make_unique<zyntest::WorkerQueue>(nullptr); }, fHooks->Neighbours(), 0);
    fClock->Attach(fClient.get());
    fClock->BindIface(fIface.get());
    fClient->OnProblems = [this](TZynClient*) { ++fProblems; };
  }

  void TearDown() override {
    if (fSim) {
      fSim->Scenario("gateway lag=0\nclock system");
      fSim->ClearFaults();
    }
    fClient.reset();
    fClock.reset();
    fTables.reset();
    fIface.reset();
    if (fThread) {
      fThread->Stop(10s);
      WaitUntil([this] { return fThread->Finished(); });
    }
    WaitUntil([] { return false; }, 50ms);
  }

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

  // Moves the test's ticks and wall clock to Micros after kStart, sets the
  // simulator's clock Offset further on with the gateway Lag seconds behind,
  // and loads and decodes one SYSTIME row.
  void Row(int64_t Micros, int64_t Offset, int Lag = 0) {
    fTicks = 1000 + uint32_t(Micros / 1000);
    fWall = TimevalAddMicro(kStart, Micros);
    fSim->Scenario((SimClock(Micros + Offset) + "\ngateway lag=" + std::to_string(Lag)).c_str());
    auto* load = Run(std::make_unique<TZarelLoadTableJob>(fMessage, nullptr, true, marketdata::tltReload));
    ASSERT_TRUE(load->Success()) << load->ErrorMsg().toStdString();
    const TZynMsg* reply = load->ZarelData();
    ASSERT_NE(reply, nullptr);
    marketdata::DecodeTableReply(fOpened, load->ErrorCode(), reinterpret_cast<const char*>(reply),
                                 4 + int64_t(reply->DataLen), 0);
  }

  // The trading-system time now, microseconds after kStart.
  int64_t Mapped() const { return TimevalDiffMicro(fClock->SystemDateTime().PreciseTimer().Now(), kStart); }

  rtl::Ref<zyntest::MessageSink> fSink{new zyntest::MessageSink};
  std::unique_ptr<zyntest::SimLibrary> fSim;
  std::shared_ptr<TZynThread> fThread;
  rtl::Ref<OwnHost> fHost{new OwnHost};
  std::unique_ptr<marketdata::TZarelIface> fIface;
  table::VyxPtr<table::TVyxStore> fStore{new table::TVyxStore(QStringLiteral("HB"))};
  marketdata::TZarelMessage* fMessage = nullptr;
  std::unique_ptr<marketdata::TTableList> fTables = std::make_unique<marketdata::TTableList>();
  marketdata::TOpenedTable* fOpened = nullptr;
  foundation::THBDefaultGlobals fGlobals;
  // What follows the clock: the client it ran for and the trading-system time by then.
  struct AfterRow : IAfterSysTimeRow {
    explicit AfterRow(SysTimeSession& S) : s(S) {}
    void AfterSysTimeRow(TZynClient& Client) override {
      clients.push_back(&Client);
      times.push_back(s.fClock->SystemDateTime().SystemDateTime());
    }
    SysTimeSession& s;
    std::vector<TZynClient*> clients;
    std::vector<rtl::TDateTime> times;
  } fAfterRow{*this};
  std::unique_ptr<TZynClientClock> fClock;
  std::unique_ptr<zyntest::ClientHooks> fHooks;
  std::unique_ptr<TZynClient> fClient;
  uint32_t fTicks = 1000;
  connection::timeval fWall = kStart;
  std::vector<TPreciseDateTime> fSetterCalls;
  bool fSetterSucceeds = true;
  QStringList fDialogTexts;
  connectiontest::ScopedPrompts fPrompts;
  int fProblems = 0;
};

TEST_F(SysTimeSession, RowsSynchroniseOncePerMinuteAndSetTheComputerClockUntilItFails) {
  struct Step {
    int64_t at;          // µs after kStart, on the ticks and the wall clock
    int64_t offset;      // the simulator's clock ahead of the wall clock, µs
    bool setterFails;
    int64_t mapped;      // the trading-system time after the row, µs after kStart
    size_t setterCalls;  // system-clock settings so far
  };
  const Step steps[] = {
      {0, 300000, false, 300000, 1},             // first row: the clock takes the engine's time
      {30000000, 2000000, false, 30300000, 1},   // 30 s later: not due, nothing moves
      {60000000, 2000000, true, 62000000, 2},    // due: 1.7 s off steps it; the setter fails
      {120000000, 2300000, false, 122150000, 2}, // 0.3 s ahead: half-way; the option is off now
      {180000000, 2200000, false, 182150000, 2}, // 0.05 s ahead: within the tolerance, kept
  };
  for (const Step& s : steps) {
    fSetterSucceeds = !s.setterFails;
    Row(s.at, s.offset);
    EXPECT_NEAR(Mapped(), s.mapped, kSlack) << s.at;
    EXPECT_EQ(fSetterCalls.size(), s.setterCalls) << s.at;
    // The dates follow every row.
    EXPECT_EQ(fClock->SystemDateTime().RateDate(), kToday) << s.at;
    EXPECT_EQ(fClock->SystemDateTime().TradeSessionDate(), kToday) << s.at;
    EXPECT_EQ(fClock->SystemDateTime().TomorrowDate(), kToday + 1) << s.at;
    // The rate date is today's: the SYSTIME table is refreshed every 5 s.
    EXPECT_EQ(fOpened->RefreshInterval(), 5000u) << s.at;
  }
  // The computer's clock was asked for the engine's time.
  ASSERT_GE(fSetterCalls.size(), 2u);
  EXPECT_EQ(fSetterCalls[0].Hour, 10);
  EXPECT_EQ(fSetterCalls[0].Second, 0);
  EXPECT_EQ(fSetterCalls[0].Milliseconds, 300);
  EXPECT_EQ(fSetterCalls[1].Minute, 1);
  EXPECT_EQ(fSetterCalls[1].Second, 2);
  // One failure: one message 2028, one dialog with the system's text, the option off.
  WaitUntil([] { return false; }, 50ms);
  ASSERT_EQ(fDialogTexts.size(), 1);
  EXPECT_EQ(fDialogTexts[0], QString::fromLocal8Bit(std::strerror(EPERM)));
  EXPECT_FALSE(fGlobals.SyncHBTime);
}

TEST_F(SysTimeSession, WhatFollowsTheClockRunsOncePerRowAfterTheClockTookIt) {
  Row(0, 300000);
  ASSERT_EQ(fAfterRow.times.size(), 1u);
  EXPECT_EQ(fAfterRow.clients[0], fClient.get());
  EXPECT_NE(fAfterRow.times[0], 0.0);  // the row's time was taken before
  Row(70000000, 300000);
  EXPECT_EQ(fAfterRow.times.size(), 2u);
  EXPECT_GT(fAfterRow.times[1], fAfterRow.times[0]);
}

TEST_F(SysTimeSession, TheDialogLeftUntickedKeepsTheSynchronisation) {
  fPrompts.OnTimeSyncFailed = [](const QString&) { return false; };
  fSetterSucceeds = false;
  Row(0, 0);
  WaitUntil([] { return false; }, 50ms);
  EXPECT_EQ(fSetterCalls.size(), 1u);
  EXPECT_TRUE(fGlobals.SyncHBTime);
}

TEST_F(SysTimeSession, GatewayLagBeyondTheThresholdMarksASlowdownOnce) {
  fClock->SystemDateTime().SetCheckGWSlowdown(true);
  ASSERT_TRUE(fClock->SystemDateTime().CheckGWSlowdown());
  struct Step {
    int64_t at;  // seconds after kStart
    int lag;     // seconds the gateway trails
    bool slowdown;
    uint32_t value;
    int problems;
  };
  // The client's refresh interval is 1 s: the threshold is 15 s.
  const Step steps[] = {
      {0, 0, false, 0, 0},   {5, 20, true, 20, 1},  {10, 20, true, 20, 1},
      {14, 15, false, 15, 2}, {18, 16, true, 16, 3}, {22, 0, false, 0, 4},
  };
  for (const Step& s : steps) {
    Row(s.at * 1000000, 0, s.lag);
    EXPECT_EQ(fClock->SystemDateTime().GWSlowdown(), s.slowdown) << s.at;
    EXPECT_EQ(fClock->SystemDateTime().GWSlowdownValue(), s.value) << s.at;
    EXPECT_EQ(fProblems, s.problems) << s.at;
  }
  // A lost connection clears the mark, announced.
  Row(26 * 1000000, 0, 30);
  ASSERT_TRUE(fClock->SystemDateTime().GWSlowdown());
  const int before = fProblems;
  foundation::TMessage m{kZynMsgStateChanged, marketdata::mcsConnected, 0, -1};
  fClient->WndProc(m);
  TZarelJob lost(mjtRefresh, true);
  lost.Failed(kZynNotConnected, QStringLiteral("Cls"), QStringLiteral("lost"), QStringLiteral("ZynRefresh"));
  m = foundation::TMessage{kZynMsgStateChanged, marketdata::mcsDisconnected, int64_t(&lost), -1};
  fClient->WndProc(m);
  EXPECT_FALSE(fClock->SystemDateTime().GWSlowdown());
  EXPECT_EQ(fProblems, before + 1);
  // The session ended: unsynchronised, no dates, no gateway watch.
  EXPECT_EQ(fClock->SystemDateTime().SystemDateTime(), 0);
  EXPECT_EQ(fClock->SystemDateTime().RateDate(), 0);
  EXPECT_FALSE(fClock->SystemDateTime().CanGWSlowdown());
}

// Companions lent by whoever composes the client: the binder announces their
// flag changes to the client while it lives, and nothing after it is gone.
TEST(ClientClock, LentCompanionsStopCallingBackWhenTheBinderGoes) {
  EnsureCoreApplication();
  TZynSystemDateTime systemDateTime([] { return 1000u; }, [] { return kStart; });
  TZynClientStatistics statistics(nullptr, [] { return kStart; });
  TNoAfterSysTimeRow afterRow;
  auto binder = std::make_unique<TZynClientClock>(systemDateTime, statistics, afterRow);
  EXPECT_EQ(&binder->SystemDateTime(), &systemDateTime);
  EXPECT_EQ(&binder->Statistics(), &statistics);
  zyntest::ClientSlots services;
  services.Clock = binder.get();
  zyntest::ClientHooks hooks(std::move(services));
  TZynClient client("HB", "Trading System", foundation::wgMale, nullptr, [](auto) { return nullptr; },
                    [](TZynThread*) { return std::make_unique<zyntest::WorkerQueue>(nullptr); }, hooks.Neighbours(), 0);
  binder->Attach(&client);
  int problems = 0;
  client.OnProblems = [&](TZynClient*) { ++problems; };
  statistics.SetStalled(true);
  EXPECT_EQ(problems, 1);
  binder.reset();
  statistics.SetStalled(false);
  systemDateTime.SetGWSlowdown(true);
  EXPECT_EQ(problems, 1);
}

}  // namespace
