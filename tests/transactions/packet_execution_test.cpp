#include "transactions/packet_execution.h"

#include <gtest/gtest.h>

namespace {

using table::TVyxMarketTypes;

TEST(PacketExecutionFatalCodes, EachMarketHasItsOwnListOfRefusalsThatStopARun) {
  const TVyxMarketTypes derivatives{table::mktFO};
  const TVyxMarketTypes commodity{table::mktCommodity};
  const TVyxMarketTypes equities{table::mktEquities};
  const TVyxMarketTypes mixed{table::mktEquities, table::mktFO};
  struct Case {
    int32_t Code;
    bool Derivatives;
    bool Others;
  };
  const Case cases[] = {{128, true, true},  {148, true, true},   {186, true, true},   {280, true, true},
                        {316, true, true},  {317, true, true},   {403, true, false},  {453, true, false},
                        {454, true, false}, {474, true, false},  {455, false, true},  {479, false, true},
                        {526, false, true}, {527, false, true},  {657, false, true},  {659, false, true},
                        {0, false, false},  {127, false, false}, {658, false, false}, {999, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(transactions::IsFatalErrorCode(c.Code, derivatives), c.Derivatives) << c.Code;
    EXPECT_EQ(transactions::IsFatalErrorCode(c.Code, commodity), c.Derivatives) << c.Code;
    EXPECT_EQ(transactions::IsFatalErrorCode(c.Code, mixed), c.Derivatives) << c.Code;
    EXPECT_EQ(transactions::IsFatalErrorCode(c.Code, equities), c.Others) << c.Code;
  }
  EXPECT_FALSE(transactions::IsFatalResult(nullptr, equities));
}

TEST(PacketExecutionProgress, RefreshesAtMostEveryTwoHundredMillisecondsAndKeepsTheSkippedOnePending) {
  using namespace std::chrono_literals;
  transactions::TProgressThrottle throttle;
  const auto start = transactions::TProgressThrottle::TClock::time_point{} + 1000h;
  EXPECT_TRUE(throttle.Pass(start));
  EXPECT_FALSE(throttle.Pending());
  EXPECT_FALSE(throttle.Pass(start + 199ms));
  EXPECT_TRUE(throttle.Pending());
  EXPECT_TRUE(throttle.Pass(start + 200ms));
  EXPECT_FALSE(throttle.Pending());
  EXPECT_FALSE(throttle.Pass(start + 201ms));
  EXPECT_TRUE(throttle.Pass(start + 24h * 60));
}

}  // namespace
