// The market with its security-frames layer: each minute of the clock stamps
// every security settlement code anew (the base market's rows come without a
// stamp), and the control word "repoboard" ties a board to a benchmark rate
// and gives it the rate-limit order method.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "handlers/registry.h"
#include "library/faults.h"
#include "library/session.h"
#include "market/market_file.h"
#include "sim_market.h"

namespace sim {
namespace {

class SecurityFramesMarket : public ::testing::Test {
protected:
  SecurityFramesMarket() {
    MarketFile file = ParseMarketFile(simtest::TestMarketText(simtest::RandomPassword(), false));
    ParseMarketLayer(file, simtest::LayerText("40_security_frames.txt"), "40_security_frames.txt");
    fClock.Set(int64_t(1'800'000'000) * 1'000'000, false);
    fState = std::make_shared<MarketState>(std::move(file), fClock);
  }
  std::string Board(const char* Id, const char* Field) {
    LiveTable& t = *fState->M.FindTable("BOARDS");
    for (size_t i = 0; i < t.Rows.size(); ++i)
      if (RowText(t, i, "BOARDID") == Id) return RowText(t, i, Field);
    return "<none>";
  }
  std::string Scenario(const std::string& Lines) {
    ScenarioContext ctx{fFaults, fClock, [this] { return fState; }};
    try {
      ApplyScenario(Lines, ctx);
      return {};
    } catch (const std::runtime_error& e) {
      return e.what();
    }
  }

  Faults fFaults;
  MarketClock fClock;
  std::shared_ptr<MarketState> fState;
};

TEST_F(SecurityFramesMarket, EveryMinuteStampsEverySecuritySettlementCode) {
  LiveTable& codes = *fState->M.FindTable("SEC_SETTLECODE");
  ASSERT_GT(codes.Rows.size(), 6u);
  EXPECT_EQ(RowText(codes, 0, "UPDATETIME"), "");  // as the base market gives it
  fClock.Set(int64_t(1'800'000'000 + 95) * 1'000'000, false);
  std::lock_guard lock(fState->M.Mutex());
  NotifyMinute(fState->M, 1);
  const std::string now = MarketClock::TimeText(fClock.Now());
  for (size_t i = 0; i < codes.Rows.size(); ++i)
    EXPECT_EQ(RowText(codes, i, "UPDATETIME"), now) << RowText(codes, i, "SECCODE") << ' ' << i;
}

TEST_F(SecurityFramesMarket, RepoBoardTiesABoardToABenchmarkAndTheRateLimitMethod) {
  // SMBD's methods 0x223A3 take the rate-limit method 0x400; SMNG's 0x40004
  // lose it again.
  EXPECT_EQ(Scenario("repoboard board=SMBD benchmark=SIMR ratelimit=Y"), "");
  EXPECT_EQ(Board("SMBD", "BENCHMARK"), "SIMR");
  EXPECT_EQ(Board("SMBD", "ORDERMETHODS"), std::to_string(0x223A3 | 0x400));
  EXPECT_EQ(Scenario("repoboard board=SMBD benchmark="), "");
  EXPECT_EQ(Board("SMBD", "BENCHMARK"), "");
  EXPECT_EQ(Board("SMBD", "ORDERMETHODS"), std::to_string(0x223A3 | 0x400));
  EXPECT_EQ(Scenario("repoboard board=SMNG ratelimit=Y\nrepoboard board=SMNG ratelimit=N"), "");
  EXPECT_EQ(Board("SMNG", "ORDERMETHODS"), std::to_string(0x40004));

  struct Case {
    const char* Line;
    const char* Error;
  };
  const Case refused[] = {
      {"repoboard board=SMXX benchmark=SIMR", "scenario line 1: repoboard: no board SMXX"},
      {"repoboard board=SMBD benchmark=NONE", "scenario line 1: repoboard: no benchmark NONE"},
      {"repoboard benchmark=SIMR", "scenario line 1: repoboard needs board="},
      {"repoboard board=SMBD ratelimit=maybe", "scenario line 1: repoboard takes board=, benchmark= and ratelimit=Y|N"},
  };
  for (const Case& c : refused) EXPECT_EQ(Scenario(c.Line), c.Error) << c.Line;
}

}  // namespace
}  // namespace sim
