// The client's statistics without a screen: the problem flags and their
// announcements, the connection duration on the test's wall clock and the
// refresh figures. Nothing is shown: the statistics have no status line.
#include "connection/session/client_statistics.h"

#include <gtest/gtest.h>

#include "connection/library/jobs.h"
#include "marketdata/reference_tables.h"
#include "table/item.h"
#include "table/table.h"

namespace {

using namespace connection;

constexpr int64_t kHour = 3600LL * 1000000;

struct Statistics {
  Statistics() {
    Stats = std::make_unique<TZynClientStatistics>(nullptr, [this] { return Wall; });
    Stats->SetOnProblems([this] { ++Problems; });
  }

  connection::timeval Wall{1800000000, 0};
  mdtest::Store Tables;
  int Problems = 0;
  std::unique_ptr<TZynClientStatistics> Stats;
};

TEST(ZynClientStatistics, ConnectionDurationRunsFromConnectToDisconnectOrNow) {
  Statistics s;
  EXPECT_EQ(s.Stats->ConnectionDuration(), 0);
  // Each step: hours passed, the state entered (or none), the duration then in hours.
  struct Step {
    int Hours;
    int State;
    double Expect;
  };
  const Step steps[] = {
      {1, -1, 0},                             // never connected
      {0, marketdata::mcsConnected, 0},       // connected now
      {2, -1, 2},                             // grows with the current time
      {1, marketdata::mcsDisconnected, 3},    // stops at the disconnect
      {5, -1, 3},
      {0, marketdata::mcsConnecting, 3},      // other states stamp nothing
      {0, marketdata::mcsConnected, 0},       // a reconnect starts afresh
      {4, -1, 4},
  };
  int i = 0;
  for (const Step& step : steps) {
    s.Wall = TimevalAddMicro(s.Wall, step.Hours * kHour);
    if (step.State >= 0) s.Stats->OnStateChange(marketdata::TZarelClientState(step.State));
    EXPECT_NEAR(s.Stats->ConnectionDuration() * 24, step.Expect, 1e-9) << "step " << i++;
  }
}

TEST(ZynClientStatistics, FlagChangesAreAnnouncedOnceAndStateChangesClearThem) {
  Statistics s;
  s.Stats->SetStalled(true);
  s.Stats->SetStalled(true);
  s.Stats->SetReconnecting(true);
  EXPECT_EQ(s.Problems, 2);
  s.Stats->RecordRefreshPacket(true, nullptr);
  s.Stats->RecordRefreshPacket(true, nullptr);
  EXPECT_EQ(s.Stats->RefreshCount(), 2);

  s.Stats->OnStateChange(marketdata::mcsDisconnected);
  EXPECT_FALSE(s.Stats->Stalled());
  EXPECT_FALSE(s.Stats->Reconnecting());
  EXPECT_EQ(s.Problems, 4);
  EXPECT_EQ(s.Stats->RefreshCount(), 0);
  s.Stats->OnStateChange(marketdata::mcsConnected);
  EXPECT_EQ(s.Problems, 4);
}

TEST(ZynClientStatistics, LargeRefreshNamesTheLargestTable) {
  Statistics s;
  table::TVyxTable* orders = s.Tables->Tables()->Add(QStringLiteral("ORDERS"));
  orders->SetCaption(QStringLiteral("Orders"));
  struct Case {
    bool AllData;
    table::TVyxTable* Largest;
    bool Expect;
  };
  const Case cases[] = {{false, orders, true}, {true, orders, false}, {false, nullptr, false}};
  int count = 0;
  for (const Case& c : cases) {
    s.Stats->RecordRefreshPacket(c.AllData, c.Largest);
    EXPECT_EQ(s.Stats->LargeRefresh(), c.Expect) << c.AllData;
    EXPECT_EQ(s.Stats->RefreshCount(), ++count);
  }
  EXPECT_EQ(s.Stats->LargeRefreshMessage(), QStringLiteral("Loading table \"Orders\"..."));
}

}  // namespace
