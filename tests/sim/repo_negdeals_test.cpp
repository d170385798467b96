// CCP and external REPO negotiated deals on the test market with every layer:
// the row each kind leaves in NEGDEALS, a received CCP deal accepted, and the
// refusals both kinds share, each on its own board.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "market/transactions.h"
#include "sim_market.h"

namespace {

using namespace sim;
using simtest::ReplyOf;
using simtest::Values;

class RepoNegdeals : public ::testing::Test {
protected:
  RepoNegdeals() : fState(std::make_unique<MarketState>(simtest::TestMarketWithLayers(), fClock)) {}

  Outcome Exec(const char* User, const std::string& Trans, const Values& V) {
    return simtest::Execute(*fState, User, Trans, V);
  }
  std::string Deal(const std::string& Number, const char* Name) {
    return simtest::FieldOf(*fState, "NEGDEALS", "DEALNO", Number, Name);
  }

  MarketClock fClock;
  std::unique_ptr<MarketState> fState;
};

struct Kind {
  const char* Trans;
  const char* Board;
  const char* Security;
  const char* Settle;
};
const Kind kCcp{"CCP_REPO_NEGDEAL", "CCRN", "SIMCR", "T0"};
const Kind kExt{"EXT_REPO_NEGDEAL", "EREP", "SIMA", "T0"};

Values DealOf(const Kind& K, std::initializer_list<std::pair<std::string, std::string>> Changes = {}) {
  Values v{{"SECBOARD", K.Board},  {"SECCODE", K.Security},      {"BUYSELL", "S"},       {"ACCOUNT", "SIMTA0000001"},
           {"CPFIRMID", "MC0002000000"}, {"SETTLECODE", K.Settle}, {"REPORATE", "7.25"}, {"REPOTERM", "7"}};
  for (const auto& [name, value] : Changes) {
    bool replaced = false;
    for (auto& field : v)
      if (field.first == name) {
        field.second = value;
        replaced = true;
      }
    if (!replaced) v.emplace_back(name, value);
  }
  return v;
}

// Given by its REPO value, a deal of either kind holds the value as the
// description reads it (not the wire's implied decimals), the rate as its
// price, and no lots; given in lots, they rest as its balance.
TEST_F(RepoNegdeals, EachKindRestsWithItsValueRateAndTerm) {
  for (const Kind& k : {kCcp, kExt}) {
    const Outcome o = Exec("SIMTRADER01", k.Trans, DealOf(k, {{"REPOORDERVALUE", "1500000"}}));
    ASSERT_EQ(o.Code, 0) << k.Trans << ": " << o.Text;
    const std::string deal = ReplyOf(o, "DEALNO");
    EXPECT_EQ(Deal(deal, "STATUS"), "O") << k.Trans;
    EXPECT_EQ(Deal(deal, "FIRMID"), "MC0001000000") << k.Trans;
    EXPECT_EQ(Deal(deal, "REPOVALUE"), "1500000.00") << k.Trans;
    EXPECT_EQ(Deal(deal, "PRICE"), Deal(deal, "REPORATE")) << k.Trans;
    // Whole numbers may keep the wire's zero padding.
    EXPECT_EQ(std::stoll(Deal(deal, "REPOTERM")), 7) << k.Trans;
    EXPECT_EQ(std::stoll(Deal(deal, "QUANTITY")), 0) << k.Trans;
    EXPECT_EQ(std::stoll(Deal(deal, "BALANCE")), 0) << k.Trans;
  }
  const Outcome lots = Exec("SIMTRADER01", kExt.Trans, DealOf(kExt, {{"QUANTITY", "30"}}));
  ASSERT_EQ(lots.Code, 0) << lots.Text;
  EXPECT_EQ(std::stoll(Deal(ReplyOf(lots, "DEALNO"), "BALANCE")), 30);
}

TEST_F(RepoNegdeals, AnAcceptedCcpDealClosesTheDealItAnswers) {
  const Outcome sent = Exec("SIMTRADER02", kCcp.Trans, DealOf(kCcp, {{"CPFIRMID", "MC0001000000"}, {"QUANTITY", "20"},
                                                                      {"ACCOUNT", "SIMTA0000002"}}));
  ASSERT_EQ(sent.Code, 0) << sent.Text;
  const std::string received = ReplyOf(sent, "DEALNO");
  const Outcome answer =
      Exec("SIMTRADER01", kCcp.Trans, DealOf(kCcp, {{"QUANTITY", "20"}, {"ACCEPTEDORDERNO", received}}));
  ASSERT_EQ(answer.Code, 0) << answer.Text;
  EXPECT_EQ(Deal(received, "STATUS"), "M");
  EXPECT_EQ(std::stoll(Deal(received, "BALANCE")), 0);
  EXPECT_EQ(Deal(ReplyOf(answer, "DEALNO"), "STATUS"), "M");
}

TEST_F(RepoNegdeals, BothKindsRefuseABadDealAlike) {
  struct Case {
    std::initializer_list<std::pair<std::string, std::string>> Changes;
    const char* Refusal;  // the start of the text
  };
  const Case cases[] = {
      {{{"SECCODE", "NOSUCH"}, {"REPOORDERVALUE", "1000"}}, "(104)"},
      {{{"BUYSELL", "X"}, {"REPOORDERVALUE", "1000"}}, "(105)"},
      {{{"CPFIRMID", "MC9999999999"}, {"REPOORDERVALUE", "1000"}}, "(130)"},
      {{{"REPORATE", ""}, {"REPOORDERVALUE", "1000"}}, "(140)"},
      {{}, "(107)"},
      {{{"REPOTERM", ""}, {"REPOORDERVALUE", "1000"}}, "(141)"},
  };
  for (const Kind& k : {kCcp, kExt})
    for (const Case& c : cases) {
      const Outcome o = Exec("SIMTRADER01", k.Trans, DealOf(k, c.Changes));
      EXPECT_NE(o.Code, 0) << k.Trans << " " << c.Refusal;
      EXPECT_EQ(o.Text.rfind(c.Refusal, 0), 0u) << k.Trans << ": " << o.Text;
    }
  // Each kind keeps to boards of its own deals.
  const Outcome ccpOnExt = Exec("SIMTRADER01", kCcp.Trans, DealOf(kExt, {{"REPOORDERVALUE", "1000"}}));
  EXPECT_EQ(ccpOnExt.Text, "(109) CCP REPO deals are not allowed on board EREP");
  const Outcome extOnCcp = Exec("SIMTRADER01", kExt.Trans, DealOf(kCcp, {{"REPOORDERVALUE", "1000"}}));
  EXPECT_EQ(extOnCcp.Text, "(109) External REPO deals are not allowed on board CCRN");
}

}  // namespace
