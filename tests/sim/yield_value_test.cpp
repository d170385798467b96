// The market with its yield layer: a YIELD request makes one answer row by
// the one-year discount formula whichever way it converts, and never the same
// row twice; orders by yield, at the weighted-average price and by value are
// entered as the plain orders they amount to, or refused when they cannot be.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "handlers/registry.h"
#include "library/session.h"
#include "market/market_file.h"
#include "market/transactions.h"
#include "sim_market.h"
#include "wire/param_string.h"

namespace sim {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

class YieldLayer : public ::testing::Test {
protected:
  YieldLayer() {
    MarketFile file = ParseMarketFile(simtest::TestMarketText(simtest::RandomPassword(), true));
    ParseMarketLayer(file, simtest::LayerText("57_yield_value.txt"), "57_yield_value.txt");
    fState = std::make_unique<MarketState>(std::move(file), fClock);
  }
  // Asks for YIELD with the values and answers the rows the table then holds:
  // "CALCTYPE PRICE YIELD" each.
  std::vector<std::string> Ask(const Values& Given) {
    std::lock_guard lock(fState->M.Mutex());
    LiveTable& t = *fState->M.FindTable("YIELD");
    const TableRequestHandler* answer = FindTableRequest("yield");
    EXPECT_NE(answer, nullptr);
    if (answer) (*answer)(fState->M, t, BuildParamString(t.Def->Input, Given, 0));
    std::vector<std::string> rows;
    for (size_t i = 0; i < t.Rows.size(); ++i)
      rows.push_back(RowText(t, i, "CALCTYPE") + " " + RowText(t, i, "PRICE") + " " + RowText(t, i, "YIELD"));
    return rows;
  }
  Outcome Order(Values Given) {
    Given.insert(Given.end(), {{"BUYSELL", "B"}, {"ACCOUNT", "SIMTA0000001"}});
    std::lock_guard lock(fState->M.Mutex());
    const MessageDef* def = fState->M.Iface().FindTransaction("ORDER");
    TransContext ctx{fState->M, fState->Engine, *fState->M.FindUser("SIMTRADER01"), nullptr};
    return ExecuteTransaction(ctx, "ORDER", BuildParamString(def->Input, Given, 2));
  }
  // The last order of the firm: "price x lots".
  std::string LastOrder() {
    const LiveTable& orders = *fState->M.FindTable("ORDERS");
    const size_t last = orders.Rows.size() - 1;
    return RowText(orders, last, "PRICE") + " x " + RowText(orders, last, "QUANTITY");
  }

  MarketClock fClock;
  std::unique_ptr<MarketState> fState;
};

TEST_F(YieldLayer, ARequestMakesOneAnswerRowEitherWay) {
  const Values bond{{"SECBOARD", "SMBD"}, {"SECCODE", "SIMBOND1"}, {"TRADEDATE", "20261219"}};
  Values byYield = bond;
  byYield.push_back({"YIELD", "7.50"});
  EXPECT_EQ(Ask(byYield), std::vector<std::string>{"Y 93.02 7.50"});
  // Asked again: the row is there already.
  EXPECT_EQ(Ask(byYield).size(), 1u);
  Values byPrice = bond;
  byPrice.insert(byPrice.end(), {{"CALCTYPE", "P"}, {"PRICE", "93.02"}});
  EXPECT_EQ(Ask(byPrice), (std::vector<std::string>{"Y 93.02 7.50", "P 93.02 7.50"}));
  // Nothing for a security the market does not list, nor for a yield of
  // -100 % or less, nor without a value to convert.
  for (const Values& none : {Values{{"SECBOARD", "SMBD"}, {"SECCODE", "NOSUCH"}, {"YIELD", "7.50"}},
                             Values{{"SECBOARD", "SMBD"}, {"SECCODE", "SIMBOND1"}, {"YIELD", "-100.00"}}, bond})
    EXPECT_EQ(Ask(none).size(), 2u);
}

TEST_F(YieldLayer, OrdersByYieldAtTheAverageAndByValue) {
  const Values bond{{"SECBOARD", "SMBD"}, {"SECCODE", "SIMBOND1"}, {"MKTLIMIT", "L"}};
  Values byYield = bond;
  byYield.insert(byYield.end(), {{"PRICEYIELDENTERTYPE", "Y"}, {"PRICE", "7.50"}, {"QUANTITY", "2"}});
  const Outcome entered = Order(byYield);
  ASSERT_EQ(entered.Code, 0) << entered.Text;
  EXPECT_EQ(LastOrder(), "93.02 x 2");

  // No trade yet: there is no weighted-average price to order at.
  const Values share{{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}};
  Values atAverage = share;
  atAverage.insert(atAverage.end(), {{"MKTLIMIT", "L"}, {"PRICEYIELDENTERTYPE", "W"}, {"QUANTITY", "1"}});
  EXPECT_EQ(Order(atAverage).Text.substr(0, 5), "(108)");
  Values market = share;
  market.insert(market.end(), {{"MKTLIMIT", "M"}, {"QUANTITY", "1"}});
  ASSERT_EQ(Order(market).Code, 0);
  const std::string average = RowText(*fState->M.FindTable("SECURITIES"), fState->M.Security("SMST", "SIMA")->RowIndex,
                                      "WAPRICE");
  ASSERT_FALSE(average.empty());
  const Outcome atAverageEntered = Order(atAverage);
  ASSERT_EQ(atAverageEntered.Code, 0) << atAverageEntered.Text;
  EXPECT_EQ(LastOrder(), average + " x 1");

  // 995 at 99 a share in lots of 10 pays for one lot; 989 for none.
  Values byValue = share;
  byValue.insert(byValue.end(), {{"MKTLIMIT", "L"}, {"PRICE", "99.00"}, {"ORDERVALUE", "995.00"}});
  const Outcome byValueEntered = Order(byValue);
  ASSERT_EQ(byValueEntered.Code, 0) << byValueEntered.Text;
  EXPECT_EQ(LastOrder(), "99.00 x 1");
  byValue.back().second = "989.00";
  EXPECT_EQ(Order(byValue).Text, "(107) The value buys no lot");
}

}  // namespace
}  // namespace sim
