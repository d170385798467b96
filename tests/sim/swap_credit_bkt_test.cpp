// Credit and basket REPO deals and over-the-counter trades on the test market
// with every layer: what rests in NEGDEALS and EXT_TRADES, a basket deal
// answered for part of its REPO value and then for the rest, and the
// refusals that keep a bad deal or trade out.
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

// GoogleTest builds a new fixture for each TEST_F, so every test starts from a freshly parsed
// market and sees no deals or trades of another test.
class SwapCreditBasket : public ::testing::Test {
protected:
  // Book lines are dropped from the base text only; the layer texts go to the parser as they stand
  // in their files.
  SwapCreditBasket() {
    MarketFile file = ParseMarketFile(simtest::TestMarketText(simtest::RandomPassword(), false));
    const std::string base = ZYNSRL_MARKET_FILE;
    std::vector<std::string> layers;
    for (const auto& entry : std::filesystem::directory_iterator(base.substr(0, base.rfind('/')) + "/markets"))
      if (entry.path().extension() == ".txt") layers.push_back(entry.path().filename().string());
    // The directory listing has no set order, and layers are applied one after another to the same
    // MarketFile, so they are sorted by name first.
    std::sort(layers.begin(), layers.end());
    for (const std::string& layer : layers) ParseMarketLayer(file, simtest::LayerText(layer), layer);
    fState = std::make_unique<MarketState>(std::move(file), fClock);
  }

  // User must name a user of the market, because u is dereferenced directly. A transaction missing
  // from the interface gives code -9, and its name in the text shows up in a failed assertion.
  Outcome Exec(const char* User, const char* Trans, const Values& V) {
    UserDef* u = fState->M.FindUser(User);
    const MessageDef* def = fState->M.Iface().FindTransaction(Trans);
    if (!def) return {-9, std::string("no transaction ") + Trans, {}};
    TransContext ctx{fState->M, fState->Engine, *u, nullptr};
    return ExecuteTransaction(ctx, Trans, BuildParamString(def->Input, V, 2));
  }
  std::string Field(const char* Table, const char* KeyField, const std::string& Key, const char* Name) {
    LiveTable& t = *fState->M.FindTable(Table);
    for (size_t i = 0; i < t.Rows.size(); ++i)
      if (RowText(t, i, KeyField) == Key) return RowText(t, i, Name);
    return "<none>";
  }
  std::string Reply(const Outcome& O, const char* Name) {
    for (const auto& [name, value] : O.Params)
      if (name == Name) return value;
    return {};
  }
  // The fields of a basket deal that the tests vary. The order matters: the refusal cases replace
  // entries by position, 0 for the board, 1 for the security and 6 for the collateral. The default
  // side is a sale, which is what answers the resting buy 690301.
  Values Basket(const char* Value, const char* Side = "S") {
    return {{"SECBOARD", "SBKT"},       {"SECCODE", "SIMBKT1"},  {"BUYSELL", Side},
            {"ACCOUNT", "SIMTA0000001"}, {"CPFIRMID", "MC0002000000"}, {"REPOORDERVALUE", Value},
            {"LSECCODE", "SIMBKTC1"},    {"SETTLECODE", "R1"},     {"REPORATE", "7.25"},
            {"REPOTERM", "7"}};
  }

  // Declared before fState, so it is destroyed after the market state that was constructed with
  // it.
  MarketClock fClock;
  std::unique_ptr<MarketState> fState;
};

// The deal number is known only from the reply, so it is read there first and then used as the key
// into NEGDEALS.
TEST_F(SwapCreditBasket, ACreditDealRestsWithItsValueRateAndTerm) {
  const Outcome o = Exec("SIMTRADER01", "CREDIT_NEGDEAL",
                         {{"SECBOARD", "CRDT"}, {"SECCODE", "SIMCRED1"}, {"BUYSELL", "S"}, {"ACCOUNT", "SIMTA0000001"},
                          {"CPFIRMID", "MC0002000000"}, {"REPOORDERVALUE", "1500000"}, {"SETTLECODE", "R1"},
                          {"REPOTERM", "7"}, {"REPORATE", "7.5"}, {"BLOCKSECURITIES", "N"}});
  ASSERT_EQ(o.Code, 0) << o.Text;
  const std::string deal = Reply(o, "DEALNO");
  EXPECT_EQ(Field("NEGDEALS", "DEALNO", deal, "STATUS"), "O");
  // The value was sent as 1500000 and reads back with two decimals.
  EXPECT_EQ(Field("NEGDEALS", "DEALNO", deal, "REPOVALUE"), "1500000.00");
  EXPECT_EQ(Field("NEGDEALS", "DEALNO", deal, "REPOTERM"), "7");
  EXPECT_EQ(Field("NEGDEALS", "DEALNO", deal, "BUYSELL"), "S");
}

// Follows one resting deal through three answers. Of 1 000 000.00 the first takes 400 000.00 and
// leaves 600 000.00, the second asks for 600 000.01 and is refused, and the third takes exactly
// 600 000.00 and turns the status from O to M.
TEST_F(SwapCreditBasket, ABasketDealAnsweredInPartsStaysActiveUntilItsValueIsTaken) {
  // 690301: the second firm's buy of 1 000 000.00, addressed to the first firm.
  Values answer = Basket("400000.00");
  answer.push_back({"ACCEPTEDORDERNO", "690301"});
  const Outcome part = Exec("SIMTRADER01", "BKT_REPO_NEGDEAL", answer);
  ASSERT_EQ(part.Code, 0) << part.Text;
  EXPECT_EQ(Field("NEGDEALS", "DEALNO", "690301", "STATUS"), "O");
  EXPECT_EQ(Field("NEGDEALS", "DEALNO", "690301", "REPOBALANCE"), "600000.00");
  // The answer has a row of its own in NEGDEALS, found by the number in its reply and carrying the
  // counterparty firm it was sent with.
  EXPECT_EQ(Field("NEGDEALS", "DEALNO", Reply(part, "DEALNO"), "CPFIRMID"), "MC0002000000");

  // A hundredth above the remaining 600 000.00, the smallest excess that two decimals can express.
  answer = Basket("600000.01");
  answer.push_back({"ACCEPTEDORDERNO", "690301"});
  EXPECT_NE(Exec("SIMTRADER01", "BKT_REPO_NEGDEAL", answer).Code, 0) << "more than is left";
  // The refused answer must not have taken anything from the balance.
  EXPECT_EQ(Field("NEGDEALS", "DEALNO", "690301", "REPOBALANCE"), "600000.00");

  answer = Basket("600000.00");
  answer.push_back({"ACCEPTEDORDERNO", "690301"});
  const Outcome rest = Exec("SIMTRADER01", "BKT_REPO_NEGDEAL", answer);
  ASSERT_EQ(rest.Code, 0) << rest.Text;
  EXPECT_EQ(Field("NEGDEALS", "DEALNO", "690301", "STATUS"), "M");
  // The same answer is sent once more; with the deal now matched there is nothing left to accept.
  EXPECT_NE(Exec("SIMTRADER01", "BKT_REPO_NEGDEAL", answer).Code, 0) << "a matched deal";
}

// Each case starts from a field set used for accepted deals or trades, or close to it, and spoils
// it in one respect. A case passes when the code is not zero and neither table has grown.
TEST_F(SwapCreditBasket, BadDealsAndTradesAreRefusedAndLeaveNothing) {
  struct Case {
    const char* Name;
    const char* User;
    const char* Trans;
    Values V;
  };
  Values onPlainBoard = Basket("1000.00");
  // Board and security are changed together, so that the security belongs to the board and the
  // deal is refused for its kind.
  onPlainBoard[0].second = "SMST";
  onPlainBoard[1].second = "SIMA";
  Values noValue = Basket("0");
  Values foreignCollateral = Basket("1000.00");
  // Entry 6 of Basket is LSECCODE, the collateral.
  foreignCollateral[6].second = "SIMA";
  Values creditOffMarket = Basket("1000.00");  // the basket board is not a credit board
  // LARGETRADE is left out here because each case adds its own value, Y or N, to a copy.
  const Values otc = {{"SECBOARD", "SOTC"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}, {"LPRICE", "101.5"},
                      {"LQTY", "10"},       {"SETTLECODE", "UPTO5"}, {"FORACCOUNT", "O"}};
  Values dateNotLarge = otc;
  dateNotLarge.push_back({"LARGETRADE", "N"});
  dateNotLarge.push_back({"SETTLEDATE", "20990101"});
  Values largeNoDate = otc;
  largeNoDate.push_back({"LARGETRADE", "Y"});
  Values unknownAccount = otc;
  // Entry 6 of this list is FORACCOUNT.
  unknownAccount[6].second = "X";
  unknownAccount.push_back({"LARGETRADE", "N"});
  const Case cases[] = {
      {"basket on a board without basket deals", "SIMTRADER01", "BKT_REPO_NEGDEAL", onPlainBoard},
      {"basket without a REPO value", "SIMTRADER01", "BKT_REPO_NEGDEAL", noValue},
      {"collateral of another board", "SIMTRADER01", "BKT_REPO_NEGDEAL", foreignCollateral},
      {"credit off the credit market", "SIMTRADER01", "CREDIT_NEGDEAL", creditOffMarket},
      {"a trader's administrator form", "SIMTRADER01", "OPR_BKT_REPO_NEGDEAL", Basket("1000.00")},
      {"a settlement date of an ordinary trade", "SIMTRADER01", "EXT_TRADE", dateNotLarge},
      {"a large trade without its date", "SIMTRADER01", "EXT_TRADE", largeNoDate},
      {"an unknown kind of account", "SIMTRADER01", "EXT_TRADE", unknownAccount},
  };
  LiveTable& deals = *fState->M.FindTable("NEGDEALS");
  LiveTable& trades = *fState->M.FindTable("EXT_TRADES");
  // Counted once before the loop, so a row left behind by one case also fails the comparisons of
  // the cases after it.
  const size_t dealRows = deals.Rows.size(), tradeRows = trades.Rows.size();
  for (const Case& c : cases) {
    EXPECT_NE(Exec(c.User, c.Trans, c.V).Code, 0) << c.Name;
    EXPECT_EQ(deals.Rows.size(), dealRows) << c.Name;
    EXPECT_EQ(trades.Rows.size(), tradeRows) << c.Name;
  }
}

// The ordinary trade is accepted without SETTLEDATE; the large one differs from it only in
// LARGETRADE and the added date, which must then appear in its row.
TEST_F(SwapCreditBasket, AnOverTheCounterTradeIsRegisteredWithItsSettlementDateOnlyWhenLarge) {
  Values ordinary = {{"SECBOARD", "SOTC"}, {"SECCODE", "SIMA"},      {"BUYSELL", "B"},      {"LPRICE", "101.5"},
                     {"LQTY", "10"},       {"SETTLECODE", "UPTO5"}, {"FORACCOUNT", "C"}, {"LARGETRADE", "N"}};
  const Outcome o = Exec("SIMTRADER01", "EXT_TRADE", ordinary);
  ASSERT_EQ(o.Code, 0) << o.Text;
  EXPECT_EQ(Field("EXT_TRADES", "TRADENO", Reply(o, "TRADENO"), "FORACCOUNT"), "C");
  Values large = ordinary;
  // LARGETRADE has to stay the last entry of ordinary, since back() is what turns N into Y.
  large.back().second = "Y";
  large.push_back({"SETTLEDATE", "20990105"});
  const Outcome l = Exec("SIMTRADER01", "EXT_TRADE", large);
  ASSERT_EQ(l.Code, 0) << l.Text;
  EXPECT_EQ(Field("EXT_TRADES", "TRADENO", Reply(l, "TRADENO"), "SETTLEDATE"), "20990105");
}

}  // namespace
