// One-click orders on the test market: the VWAP order filled in full within
// its average price or killed, its refusals, and the swap order and deal
// carried out as the ordinary ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "library/session.h"
#include "market/market_file.h"
#include "market/transactions.h"
#include "sim_market.h"
#include "wire/param_string.h"

namespace {

using namespace sim;
using Values = std::vector<std::pair<std::string, std::string>>;

class TurboOrders : public ::testing::Test {
protected:
  // The test market with every layer, in name order as the library reads
  // them, and no seeded books: the offers are the test's own.
  TurboOrders() {
    MarketFile file = ParseMarketFile(simtest::TestMarketText(simtest::RandomPassword(), false));
    const std::string base = ZYNSRL_MARKET_FILE;
    std::vector<std::string> layers;
    for (const auto& entry : std::filesystem::directory_iterator(base.substr(0, base.rfind('/')) + "/markets"))
      if (entry.path().extension() == ".txt") layers.push_back(entry.path().filename().string());
    std::sort(layers.begin(), layers.end());
    for (const std::string& layer : layers) {
      std::istringstream in(simtest::LayerText(layer));
      std::string line, text;
      while (std::getline(in, line))
        if (line.rfind("book ", 0) != 0) text += line + "\n";
      ParseMarketLayer(file, text, layer);
    }
    fState = std::make_unique<MarketState>(std::move(file), fClock);
  }

  Outcome Exec(const char* User, const char* Trans, const Values& V) {
    UserDef* u = fState->M.FindUser(User);
    const MessageDef* def = fState->M.Iface().FindTransaction(Trans);
    if (!def) return {-9, std::string("no transaction ") + Trans, {}};
    TransContext ctx{fState->M, fState->Engine, *u, nullptr};
    return ExecuteTransaction(ctx, Trans, BuildParamString(def->Input, V, 2));
  }
  // SIMTRADER02's offers of SIMA on SMST: 100.00 x 5 and 100.10 x 10.
  void Offers() {
    for (const auto& [price, lots] : {std::pair{"100.00", "5"}, std::pair{"100.10", "10"}})
      ASSERT_EQ(Exec("SIMTRADER02", "ORDER",
                     {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", "S"}, {"MKTLIMIT", "L"},
                      {"PRICE", price}, {"QUANTITY", lots}, {"ACCOUNT", "SIMTA0000002"}})
                    .Code,
                0);
  }
  Outcome Vwap(const char* Board, const char* Price, const char* ImmCancel, const char* Lots = "8") {
    return Exec("SIMTRADER01", "ORDER",
                {{"SECBOARD", Board}, {"SECCODE", Board == std::string("SMBD") ? "SIMBOND1" : "SIMA"},
                 {"BUYSELL", "B"}, {"MKTLIMIT", "W"}, {"IMMCANCEL", ImmCancel}, {"SPLITFLAG", "S"},
                 {"PRICE", Price}, {"QUANTITY", Lots}, {"ACCOUNT", "SIMTA0000001"}});
  }
  // "price x lots" of the buyer's trades.
  std::vector<std::string> Bought() {
    LiveTable& t = *fState->M.FindTable("TRADES");
    std::vector<std::string> out;
    for (const auto& r : t.Rows)
      if (r[size_t(t.Def->OutputIndex("BUYSELL"))] == "B")
        out.push_back(*r[size_t(t.Def->OutputIndex("PRICE"))] + "x" + *r[size_t(t.Def->OutputIndex("QUANTITY"))]);
    return out;
  }

  MarketClock fClock;
  std::unique_ptr<MarketState> fState;
};

TEST_F(TurboOrders, VwapOrderFillsInFullWithinItsAveragePrice) {
  Offers();
  // 5 x 100.00 + 3 x 100.10 = 100.0375 a lot.
  const Outcome o = Vwap("SMST", "100.04", "N");
  EXPECT_EQ(o.Code, 0) << o.Text;
  EXPECT_EQ(Bought(), (std::vector<std::string>{"100.00x5", "100.10x3"}));
}

TEST_F(TurboOrders, VwapOrderAboveItsAveragePriceIsKilledWhole) {
  Offers();
  Vwap("SMST", "100.03", "N");
  EXPECT_TRUE(Bought().empty());
  // More than the book holds: nothing trades either.
  Vwap("SMST", "101.00", "N", "16");
  EXPECT_TRUE(Bought().empty());
}

TEST_F(TurboOrders, VwapOrderRefusals) {
  struct Case {
    const char* Board;
    const char* ImmCancel;
    const char* Text;
  } cases[] = {
      {"SMBD", "N", "(109) VWAP orders are not allowed on board SMBD"},
      {"SMST", " ", "(109) A VWAP order is filled in full or not at all"},
  };
  for (const Case& c : cases) EXPECT_EQ(Vwap(c.Board, "100.00", c.ImmCancel).Text, c.Text) << c.Board;
}

TEST_F(TurboOrders, SwapOrderAndDealAreTheOrdinaryOnes) {
  Offers();
  // Its limit holds: 6 lots at 100.05 take the 5 at 100.00 and leave the offer at 100.10.
  const Outcome order = Exec("SIMTRADER01", "ORDER_SWAP",
                             {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}, {"MKTLIMIT", "L"},
                              {"PRICE", "100.05"}, {"QUANTITY", "6"}, {"ACCOUNT", "SIMTA0000001"}});
  EXPECT_EQ(order.Code, 0) << order.Text;
  ASSERT_EQ(order.Params.size(), 1u);
  EXPECT_EQ(order.Params[0].first, "ORDERNO");
  EXPECT_EQ(Bought(), (std::vector<std::string>{"100.00x5"}));
  const Outcome deal = Exec("SIMTRADER01", "NEGDEAL_SWAP",
                            {{"SECBOARD", "SMNG"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}, {"ACCOUNT", "SIMTA0000001"},
                             {"CPFIRMID", "MC0002000000"}, {"PRICE", "100.00"}, {"QUANTITY", "3"}});
  EXPECT_EQ(deal.Code, 0) << deal.Text;
  ASSERT_EQ(deal.Params.size(), 1u);
  EXPECT_EQ(deal.Params[0].first, "DEALNO");
}

}  // namespace
