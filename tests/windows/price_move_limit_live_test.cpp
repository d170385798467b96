// The price-move limits against the simulated market: the answer is the
// security's LAST less and plus 10 % on the price step, also after a trade
// moved LAST; an identical query within a second is not sent again.
#include "windows/price_move_limit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "live_window_session.h"

namespace windows::limit_live_testing {
namespace {

using zyntest::WaitUntil;

QString S(const char* Text) { return QString::fromLatin1(Text); }

class LiveLimits : public browse_testing::LiveWindowSession {
protected:
  void SetUp() override {
    LiveWindowSession::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Load("SECURITIES"));
  }
  int LimitQueries() const { return int(fSim->CallLog().count(QStringLiteral("PRICEMOVELIMIT"))); }
  // Queries SMST SIMA and waits for the answer.
  bool Ask(TPriceMoveLimit& Limit) {
    bool done = false;
    Limit.Query(rtl::Variant(S("SMST")), rtl::Variant(S("SIMA")), rtl::Variant(S("T0")), rtl::Variant(),
                rtl::Variant::Null(), rtl::Variant(S("N")), rtl::Variant(),
                [&](void*, marketdata::TZarelParamedJob* Job) {
                  Limit.Get(Job);
                  done = true;
                },
                1);
    return WaitUntil([&] { return done; });
  }
};

TEST_F(LiveLimits, LimitsAreLastLessAndPlusTenPercentOnTheStep) {
  int64_t now = 1000;
  TPriceMoveLimit limit(fManager.get(), fStore.get(), [&now] { return now; });
  const int before = LimitQueries();
  ASSERT_TRUE(Ask(limit));
  EXPECT_EQ(LimitQueries(), before + 1);
  EXPECT_DOUBLE_EQ(limit.Lower.ToDouble(), 90.0);
  EXPECT_DOUBLE_EQ(limit.Upper.ToDouble(), 110.0);

  // A trade moves LAST; the market follows it with the limits.
  std::string reply;
  auto order = [](char Side, const char* Account) {
    return "SMSTSIMA        " + std::string(1, Side) + "L  000010437" + std::string(9, '0') + "5" +
           std::string(10, ' ') + Account + std::string(12 + 20 + 1 + 1 + 6 + 12 + 16, ' ');
  };
  ASSERT_EQ(fSim->ExecAs("SIMTRADER02", "ORDER", order('B', "SIMTA0000002"), &reply), 0) << reply;
  ASSERT_EQ(fSim->ExecAs("SIMTRADER03", "ORDER", order('S', "SIMTA0000003"), &reply), 0) << reply;
  // Asked again each 1.5 s of the query clock until the answer follows the trade.
  ASSERT_TRUE(WaitUntil([&] {
    now += 1500;
    return Ask(limit) && limit.Upper.ToDouble() != 110.0;
  })) << reply;
  // In hundredths: the limits lie 10 % of LAST (integer hundredths) either side of it.
  const int64_t lower = std::llround(limit.Lower.ToDouble() * 100), upper = std::llround(limit.Upper.ToDouble() * 100);
  const int64_t cents = (lower + upper) / 2;
  EXPECT_EQ(upper - cents, cents / 10) << lower << " " << upper;
  EXPECT_EQ(cents - lower, cents / 10) << lower << " " << upper;
  EXPECT_GT(cents, 10000) << "a buy at 104.37 trades above the old LAST";
  EXPECT_LE(cents, 10437);
  const int queries = LimitQueries();

  // The same query half a second later is not sent.
  now += 500;
  limit.Query(rtl::Variant(S("SMST")), rtl::Variant(S("SIMA")), rtl::Variant(S("T0")), rtl::Variant(),
              rtl::Variant::Null(), rtl::Variant(S("N")), rtl::Variant(), {}, 1);
  EXPECT_EQ(LimitQueries(), queries);
}

}  // namespace
}  // namespace windows::limit_live_testing
