// CCP deposits on the test market with every layer: placing and taking back
// a deposit on a GCDP board, the deposit deal and its acceptance, and the
// refusals that keep an ordinary account or settle code off the deposit
// boards while other CCP REPO boards stay as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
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

// Each test gets a market of its own, parsed from the base text with every layer over it, and
// transactions go straight to ExecuteTransaction without loading the client library. A test sends
// named values with Exec, takes a number out of the answer with Reply and looks up the row it left
// behind with Field.
class CcpDeposits : public ::testing::Test {
protected:
  CcpDeposits() {
    MarketFile file = ParseMarketFile(simtest::TestMarketText(simtest::RandomPassword(), false));
    const std::string base = ZYNSRL_MARKET_FILE;
    std::vector<std::string> layers;
    for (const auto& entry : std::filesystem::directory_iterator(base.substr(0, base.rfind('/')) + "/markets"))
      if (entry.path().extension() == ".txt") layers.push_back(entry.path().filename().string());
    // A directory listing comes in no set order. Sorting the names fixes the order in which the
    // layers are parsed into the one file, so that each run builds the same market.
    std::sort(layers.begin(), layers.end());
    for (const std::string& layer : layers) ParseMarketLayer(file, simtest::LayerText(layer), layer);
    fState = std::make_unique<MarketState>(std::move(file), fClock);
  }

  // User must be a user of the market, since the pointer found is dereferenced as it comes. An
  // unknown transaction comes back as code -9 with its name in the text, so the test's own
  // expectation fails readably. The values are laid out by the transaction's input description, so
  // their order in V need not follow the wire.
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
  // A parameter the answer lacks gives an empty string, not a failure.
  static std::string Reply(const Outcome& O, const char* Name) {
    for (const auto& [name, value] : O.Params)
      if (name == Name) return value;
    return {};
  }

  // Declared before fState, so it is constructed before the constructor passes it to MarketState
  // and destroyed after the market is gone.
  MarketClock fClock;
  std::unique_ptr<MarketState> fState;
};

TEST_F(CcpDeposits, OrdersOnDepositBoardsTakeOnlyDepositAccounts) {
  struct Case {
    const char* user;
    const char* board;
    const char* account;
    const char* side;
    bool entered;
  };
  const Case cases[] = {
      {"SIMTREAS01", "DPY0", "SIMTA0008002", "S", true},   // a corporate placement
      {"SIMTREAS01", "DPY1", "SIMTA0008002", "B", true},   // and its withdrawal
      {"SIMTREAS01", "DPY0", "SIMTA0008003", "S", false},  // an ordinary account
      {"SIMKAZNA01", "FKDP", "SIMTA0001K02", "B", true},   // the treasury's own board
      {"SIMKAZNA01", "DPY0", "SIMTA0001K01", "S", false},
      {"SIMTRADER01", "CRPO", "SIMTA0000001", "S", true},  // other CCP REPO boards as before
  };
  for (const Case& c : cases) {
    // The security follows the board: SIMCR on CRPO, SIMDP on the deposit boards.
    const Outcome o = Exec(c.user, "CCP_REPO_ORDER",
                           {{"SECBOARD", c.board}, {"SECCODE", c.board == std::string("CRPO") ? "SIMCR" : "SIMDP"},
                            {"ACCOUNT", c.account}, {"BUYSELL", c.side}, {"QUANTITY", "25"}, {"PRICE", "7.5"}});
    EXPECT_EQ(o.Code == 0, c.entered) << c.user << " " << c.board << " " << c.account << ": " << o.Text;
    if (!c.entered) {
      // A refusal counts only with this reason; a wrong price or an unknown security would also
      // give a nonzero code.
      EXPECT_NE(o.Text.find("is not a deposit account"), std::string::npos) << o.Text;
    }
  }
}

TEST_F(CcpDeposits, ADepositOrderRestsWithTheValueOfItsLots) {
  const Outcome o = Exec("SIMTREAS01", "CCP_REPO_ORDER",
                         {{"SECBOARD", "DPY0"}, {"SECCODE", "SIMDP"}, {"ACCOUNT", "SIMTA0008002"},
                          {"BUYSELL", "S"}, {"QUANTITY", "250"}, {"PRICE", "7.25"}});
  ASSERT_EQ(o.Code, 0) << o.Text;
  const std::string order = Reply(o, "ORDERNO");
  // The value comes to 1000 a lot: 250 lots give 250000.00, and the price of 7.25 does not enter
  // into it.
  EXPECT_EQ(Field("ORDERS", "ORDERNO", order, "REPOVALUE"), "250000.00");
  EXPECT_EQ(Field("ORDERS", "ORDERNO", order, "BUYSELL"), "S");
}

TEST_F(CcpDeposits, DepositDealsTakeOnlyDepositSettleCodes) {
  // Only the settle code differs between the two calls, so the refusal of the second can come from
  // nothing else in the values.
  const auto deal = [&](const char* Code) {
    return Exec("SIMTREAS01", "CCP_REPO_NEGDEAL",
                {{"SECBOARD", "DPY0"}, {"SECCODE", "SIMDP"}, {"ACCOUNT", "SIMTA0008002"}, {"BUYSELL", "S"},
                 {"CPFIRMID", "MC0002000000"}, {"REPOORDERVALUE", "500000"}, {"SETTLECODE", Code},
                 {"REPOTERM", "7"}, {"REPORATE", "7.1"}});
  };
  const Outcome placed = deal("Y2");
  ASSERT_EQ(placed.Code, 0) << placed.Text;
  EXPECT_EQ(Field("NEGDEALS", "DEALNO", Reply(placed, "DEALNO"), "STATUS"), "O");
  EXPECT_EQ(Field("NEGDEALS", "DEALNO", Reply(placed, "DEALNO"), "SETTLECODE"), "Y2");
  // The deal holds its value as the table reads it, not the padded wire text.
  EXPECT_EQ(Field("NEGDEALS", "DEALNO", Reply(placed, "DEALNO"), "REPOVALUE"), "500000.00");
  const Outcome refused = deal("T0");
  EXPECT_NE(refused.Code, 0);
  EXPECT_NE(refused.Text.find("is not a deposit settle code"), std::string::npos) << refused.Text;
}

TEST_F(CcpDeposits, AcceptingTheReceivedDepositDealClosesIt) {
  // The deal being accepted, 698501, is not placed by this test, so the loaded market has to hold
  // it in NEGDEALS. Changing that row in a layer means changing the values here.
  const Outcome o = Exec("SIMTREAS01", "CCP_REPO_NEGDEAL",
                         {{"ACCEPTEDORDERNO", "698501"}, {"SECBOARD", "DPY0"}, {"SECCODE", "SIMDP"},
                          {"ACCOUNT", "SIMTA0008002"}, {"BUYSELL", "B"}, {"CPFIRMID", "MC0002000000"},
                          {"REPOORDERVALUE", "100000"}, {"STARTDISCOUNT", "0"}, {"MATCHREF", "DEP8501"},
                          {"SETTLECODE", "Y0"}, {"REPOTERM", "7"}, {"REPORATE", "7.25"}});
  ASSERT_EQ(o.Code, 0) << o.Text;
  EXPECT_EQ(Field("NEGDEALS", "DEALNO", "698501", "STATUS"), "M");
  EXPECT_EQ(Field("NEGDEALS", "DEALNO", Reply(o, "DEALNO"), "MATCHREF"), "DEP8501");
}

}  // namespace
