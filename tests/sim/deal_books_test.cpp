// The price-move limits of the market with its deal-book layer: after a
// trade the security's row holds LAST less and plus 10 % on the price step,
// and the market's minute sets every security's limits.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "handlers/registry.h"
#include "library/session.h"
#include "market/market_file.h"
#include "sim_market.h"

namespace sim {
namespace {

class DealBookLimits : public ::testing::Test {
protected:
  DealBookLimits() {
    MarketFile file = ParseMarketFile(simtest::TestMarketText(simtest::RandomPassword(), false));
    ParseMarketLayer(file, simtest::LayerText("25_deal_books.txt"), "25_deal_books.txt");
    fState = std::make_unique<MarketState>(std::move(file), fClock);
  }
  std::string Limit(const char* Code, const char* Field) {
    LiveTable& t = *fState->M.FindTable("PRICEMOVELIMIT");
    Row key(t.Def->Output.size());
    key[size_t(t.Def->OutputIndex("SECBOARD"))] = "SMST";
    key[size_t(t.Def->OutputIndex("SECCODE"))] = Code;
    const std::optional<size_t> row = fState->M.Find(t, key);
    return row ? t.Rows[*row][size_t(t.Def->OutputIndex(Field))].value_or("") : "<none>";
  }
  void SetLast(const char* Code, const char* Last) {
    Market& m = fState->M;
    m.Set(*m.FindTable("SECURITIES"), m.Security("SMST", Code)->RowIndex, "LAST", std::string(Last));
  }

  MarketClock fClock;
  std::unique_ptr<MarketState> fState;
};

TEST_F(DealBookLimits, TradesAndMinutesPutLastLessAndPlusTenPercentOnTheStep) {
  struct Case {
    const char* Last;
    const char* Lower;
    const char* Upper;
  };
  // SIMA trades in steps of 0.01: 10 % of 100.05 is 10.005, kept inside the band.
  const Case cases[] = {{"100.00", "90.00", "110.00"}, {"100.05", "90.05", "110.05"}, {"0.05", "0.05", "0.05"}};
  for (const Case& c : cases) {
    std::lock_guard lock(fState->M.Mutex());
    SetLast("SIMA", c.Last);
    TradeRow trade;
    trade.Board = "SMST";
    trade.Code = "SIMA";
    NotifyTrade(fState->M, trade);
    EXPECT_EQ(Limit("SIMA", "LOWERLIMIT"), c.Lower) << c.Last;
    EXPECT_EQ(Limit("SIMA", "UPPERLIMIT"), c.Upper) << c.Last;
  }
  std::lock_guard lock(fState->M.Mutex());
  SetLast("SIMB", "60.00");
  NotifyMinute(fState->M, 1);
  EXPECT_EQ(Limit("SIMB", "LOWERLIMIT"), "54.00");
  EXPECT_EQ(Limit("SIMB", "UPPERLIMIT"), "66.00");
}

}  // namespace
}  // namespace sim
