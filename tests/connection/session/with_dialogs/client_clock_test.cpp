// A client's clock and statistics on a screen: a call held in the simulated
// library shows as a slow, then stalled job in a real (offscreen) status
// indicator and ends with the release or the lost connection; the time
// synchronisation failure is asked in its task dialog. The clock's SYSTIME rows
// are tested headless. Tick count and wall clock are the test's.
#include "connection/clock_test_support.h"
#include "connection/session/client_clock.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QProgressBar>
#include <QWidget>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "connection/dialogs/status_indicator.h"
#include "connection/session/client.h"
#include "connection/library/library_consts.h"
#include "connection/library/job_runner.h"
#include "connection/client_hooks_helpers.h"
#include "connection/session_prompts_helpers.h"
#include "connection/sim_library_helpers.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/decoding/opened_tables.h"
#include "rtl/format.h"
#include "table/table.h"
#include "table/view.h"

namespace {

using namespace connection;
using namespace std::chrono_literals;
using marketdata::TZarelClientState;
using zyntest::WaitUntil;

using clocktest::kStart;
using clocktest::kToday;

// A client with its worker over the simulated library, its clock and
// statistics bound by TZynClientClock and a status indicator to show them.
// The worker and the client read the test's tick count; timer ticks are sent
// by the test. The regular refresh queues one refresh job when armed (the
// refresh scheduling is not under test).
class ClientProblems : public ::testing::Test {
protected:
  void SetUp() override { EnsureFormsApplication(); }

  void Start(foundation::TZynSrlDllType Kind) {
    const QString folder = zyntest::TestFolder();
    fSim = std::make_unique<zyntest::SimLibrary>(Kind == foundation::dllBridge ? folder + "bridge/" : folder);
    fForm = std::make_unique<QWidget>();
    fLabel = new QLabel(fForm.get());
    fIndicator = std::make_unique<TStatusIndicator>(fForm.get(), fLabel, new QProgressBar(fForm.get()));
    fClock = std::make_unique<TZynClientClock>(fIndicator.get(), fAfterRow, [this] { return fTicks.load(); },
                                               [this] { return fWall; });
    zyntest::ClientSlots services;
    services.Clock = fClock.get();
    services.QueueRefresh = [this](TZynClient& Client, bool) {
      if (!fRefreshArmed) return;
      fRefreshArmed = false;
      auto job = std::make_unique<TZarelRefreshJob>(0, Client.Thread()->LastOpenTableJob().load(), 1);
      job->AddTable(fHandle, 7);
      Client.JobQueue().Add(std::move(job), jamDefault);
    };
    fHooks = std::make_unique<zyntest::ClientHooks>(std::move(services));
    fClient = std::make_unique<TZynClient>(
        "HB", "Trading System", foundation::wgMale, fIndicator.get(),
        [this, folder](rtl::Ref<foundation::IPostMessageListener> Window) {
          fThread = TZynThread::Create(Window, true, "Trading System", foundation::wgMale,
                                       std::make_unique<TZynJobRunner>([] { return false; }),
                                       std::make_unique<zyntest::TestEnvironment>(folder, &fTicks));
          return fThread;
        },
        [](TZynThread* Thread) { return std::make_unique<zyntest::WorkerQueue>(Thread); }, fHooks->Neighbours(), 0);
    fClock->Attach(fClient.get());
    fClient->OnProblems = [this](TZynClient*) { ++fProblems; };
    fClient->OnJobDone = [this](TZynClient*, TZarelJob* Job) {
      fDone << JobTypeName(Job->JobType());
      if (Job->JobType() == mjtLoadTable) fHandle = Job->ErrorCode();
    };
    fIdleText = fIndicator->StatusText();

    fClient->Connect(Kind, "sim", fSim->ConnectParams(), nullptr, nullptr);
    ASSERT_TRUE(WaitUntil([this] { return fClient->ConnectEstablished(); })) << fClient->ErrorMessage().toStdString();
    // An updatable table for the refresh to ask about.
    fTable.Rename("MARKETS");
    fTable.IncludeFlag(marketdata::mmfUpdateable);
    fClient->JobQueue().Add(std::make_unique<TZarelLoadTableJob>(&fTable, nullptr, false, marketdata::tltLoad),
                            jamDefault);
    ASSERT_TRUE(WaitUntil([this] { return fDone.contains("mjtLoadTable"); }));
  }

  void TearDown() override {
    if (fSim) fSim->ClearFaults();
    fClient.reset();
    if (fThread) {
      fThread->Stop(10s);
      WaitUntil([this] { return fThread->Finished(); });
    }
    WaitUntil([] { return false; }, 50ms);
    fClock.reset();
  }

  // One tick of the refresh timer at the test's tick count Ms.
  void Tick(uint32_t Ms) {
    fTicks = Ms;
    foundation::TMessage m{foundation::kTimerMessage, kRefreshTimerId, 0, -1};
    fClient->WndProc(m);
  }

  // Arms the refresh and waits until the library holds its call.
  void HeldRefresh(uint32_t Ms) {
    fRefreshArmed = true;
    Tick(Ms);
    ASSERT_TRUE(WaitUntil([this] { return fSim->HeldCalls() == 1; }));
    ASSERT_TRUE(WaitUntil([this] { return fThread->RunningJob() != nullptr; }));
    fRunningText = fThread->RunningJob()->JobDetails(true);
  }

  std::unique_ptr<zyntest::SimLibrary> fSim;
  std::unique_ptr<QWidget> fForm;
  QLabel* fLabel = nullptr;
  std::unique_ptr<TStatusIndicator> fIndicator;
  TNoAfterSysTimeRow fAfterRow;
  std::unique_ptr<TZynClientClock> fClock;
  std::shared_ptr<TZynThread> fThread;
  std::unique_ptr<zyntest::ClientHooks> fHooks;
  std::unique_ptr<TZynClient> fClient;
  marketdata::TZarelMessage fTable{true};
  std::atomic<uint32_t> fTicks{1000};
  connection::timeval fWall = kStart;
  bool fRefreshArmed = false;
  int32_t fHandle = 0;
  int fProblems = 0;
  QStringList fDone;
  QString fIdleText;
  QString fRunningText;
};

TEST_F(ClientProblems, AHeldCallIsSlowAfterOneSecondStalledAfterFiveAndClearedByItsRelease) {
  Start(foundation::dllLocal);
  fSim->Scenario("fault entry=ZynRefresh hold");
  HeldRefresh(10000);
  ASSERT_FALSE(fRunningText.isEmpty());
  struct Step {
    uint32_t at;
    bool slowText;  // the status shows the running job
    bool stalled;
    int problems;
  };
  const Step steps[] = {
      {11000, false, false, 0}, {11001, true, false, 0}, {15000, true, false, 0},
      {15001, true, true, 1},   {16000, true, true, 1},  {30000, true, true, 1},
  };
  for (const Step& s : steps) {
    Tick(s.at);
    EXPECT_EQ(fIndicator->StatusText() == fRunningText, s.slowText) << s.at;
    EXPECT_EQ(fClock->Statistics().Stalled(), s.stalled) << s.at;
    EXPECT_EQ(fProblems, s.problems) << s.at;
  }
  fSim->Release("ZynRefresh");
  ASSERT_TRUE(WaitUntil([this] { return fDone.contains("mjtRefresh"); }));
  Tick(30100);
  EXPECT_FALSE(fClock->Statistics().Stalled());
  EXPECT_EQ(fProblems, 2);
  EXPECT_EQ(fIndicator->StatusText(), fIdleText);
  EXPECT_TRUE(fClient->Connected());
}

TEST_F(ClientProblems, ALostConnectionClearsTheStallAndStopsTheConnectionDuration) {
  Start(foundation::dllLocal);
  fWall = TimevalAddMicro(kStart, 60000000);
  const rtl::TDateTime minute = 60.0 / 86400.0;
  EXPECT_NEAR(fClock->Statistics().ConnectionDuration(), minute, 1e-9);

  fSim->Scenario("fault entry=ZynRefresh hold\nfault entry=ZynRefresh lost");
  HeldRefresh(10000);
  Tick(15001);
  ASSERT_TRUE(fClock->Statistics().Stalled());
  ASSERT_EQ(fProblems, 1);
  fSim->Release("ZynRefresh");
  ASSERT_TRUE(WaitUntil([this] { return fClient->State() == marketdata::mcsDisconnected; }));
  EXPECT_FALSE(fClock->Statistics().Stalled());
  EXPECT_EQ(fProblems, 2);
  EXPECT_EQ(fIndicator->StatusText(), fIdleText);
  // An hour later the session still lasted one minute.
  fWall = TimevalAddMicro(fWall, 3600000000LL);
  EXPECT_NEAR(fClock->Statistics().ConnectionDuration(), minute, 1e-9);
}

TEST_F(ClientProblems, TheBridgeReconnectingBitShowsReconnecting) {
  Start(foundation::dllBridge);
  fSim->Scenario("set properties=8");
  Tick(2000);
  EXPECT_TRUE(fClock->Statistics().Reconnecting());
  EXPECT_EQ(fIndicator->StatusText(), "Reconnecting to server...");
  EXPECT_EQ(fProblems, 1);
  Tick(2100);
  EXPECT_EQ(fProblems, 1);
  fSim->Scenario("set properties=2");
  Tick(2200);
  EXPECT_FALSE(fClock->Statistics().Reconnecting());
  EXPECT_EQ(fIndicator->StatusText(), fIdleText);
  EXPECT_EQ(fProblems, 2);
}

// Message 2028 without a dialog of the test's own: the failure dialog under
// its caption, with the check box ticked at first; SyncHBTime follows it.
TEST(ClientClock, TheSyncFailureDialogTurnsTheOptionOffWhenLeftTicked) {
  EnsureFormsApplication();
  for (const bool untick : {false, true}) {
    foundation::THBDefaultGlobals globals;
    globals.SyncHBTime = true;
    TNoAfterSysTimeRow afterRow;
    TZynClientClock clock(nullptr, afterRow, [] { return 1000u; }, [] { return kStart; });
    clock.SetGlobals(&globals);
    zyntest::ClientSlots services;
    services.Clock = &clock;
    zyntest::ClientHooks hooks(std::move(services));
    TZynClient client("HB", "Trading System", foundation::wgMale, nullptr, [](auto) { return nullptr; },
                      [](TZynThread*) { return std::make_unique<zyntest::WorkerQueue>(nullptr); }, hooks.Neighbours(), 0);
    clock.Attach(&client);
    QString caption, text, boxText;
    bool ticked = false;
    WhenModal([&](QWidget* w) {
      auto* d = qobject_cast<forms::TTaskDialog*>(w);
      ASSERT_NE(d, nullptr);
      caption = d->windowTitle();
      text = d->ContentText()->toPlainText();
      for (QCheckBox* box : d->findChildren<QCheckBox*>()) {
        if (box == d->CheckBox()) continue;
        boxText = box->text().remove(u'&');
        ticked = box->isChecked();
        if (untick) box->setChecked(false);
      }
      d->Buttons().front()->click();
    });
    foundation::TMessage m{kZynMsgTimeSyncFailed, uint64_t(EPERM), 0, -1};
    client.WndProc(m);
    EXPECT_EQ(caption, "Local time synchronization failed");
    EXPECT_EQ(text, QString::fromLocal8Bit(std::strerror(EPERM)));
    EXPECT_EQ(boxText, "Turn off time synchronization");
    EXPECT_TRUE(ticked);
    EXPECT_EQ(globals.SyncHBTime, untick) << untick;
  }
}

}  // namespace
