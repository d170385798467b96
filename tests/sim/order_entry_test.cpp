// Order entry on the layered market: a layer's further input fields of a
// transaction, the liquidity and activation types ORDER takes and where, and
// the administrators' OPR_ORDER entered as the user it names.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "handlers/registry.h"
#include "library/session.h"
#include "market/market_file.h"
#include "market/transactions.h"
#include "sim_market.h"
#include "wire/param_string.h"

namespace {

using namespace sim;
using Values = std::vector<std::pair<std::string, std::string>>;

TEST(OrderEntryLayer, ATransactionTakesFurtherFieldsOnlyWhereItExists) {
  MarketFile file = ParseMarketFile(simtest::TestMarketText(simtest::RandomPassword(), false));
  ParseMarketLayer(file, "extend transaction ORDER\nin EXTRAFLAG C1\n", "layer");
  const MessageDef* order = file.Iface.FindTransaction("ORDER");
  ASSERT_TRUE(order);
  // Checking the last input pins that a layer's field is appended after the fields the base
  // description gave, so their positions in the parameter string stay as they were.
  EXPECT_EQ(order->Input.back().Name, "EXTRAFLAG");
  try {
    ParseMarketLayer(file, "extend transaction NOSUCH\nin EXTRAFLAG C1\n", "second");
    ADD_FAILURE() << "an extension of nothing loaded";
  } catch (const std::exception& e) {
    // Only this part of the message is required, so the parser may put other text, such as a
    // place, around it.
    EXPECT_NE(std::string(e.what()).find("no transaction NOSUCH to extend"), std::string::npos) << e.what();
  }
}

class OrderEntry : public ::testing::Test {
protected:
  OrderEntry() : fState(std::make_unique<MarketState>(LoadLayeredMarket(ZYNSRL_MARKET_FILE), fClock)) {}

  // Holds the market's mutex from the lookup of the user until the transaction has run, so call it
  // without the lock. An unknown user or transaction is recorded as a failure and answered with
  // code -9, which lets the remaining cases run without a null being dereferenced.
  Outcome Exec(const char* Name, const Values& V, const char* User) {
    std::lock_guard lock(fState->M.Mutex());
    UserDef* u = fState->M.FindUser(User);
    EXPECT_TRUE(u) << User;
    const MessageDef* def = fState->M.Iface().FindTransaction(Name);
    EXPECT_TRUE(def) << Name;
    if (!u || !def) return {-9, "undescribed", {}};
    TransContext ctx{fState->M, fState->Engine, *u, nullptr};
    return ExecuteTransaction(ctx, Name, BuildParamString(def->Input, V, 2));
  }
  std::string OrderField(const Outcome& Out, const char* Field) {
    std::lock_guard lock(fState->M.Mutex());
    for (const auto& [name, value] : Out.Params)
      if (name == "ORDERNO")
        if (const auto row = fState->Engine.OrderRow(std::stoll(value)))
          return RowText(*fState->M.FindTable("ORDERS"), *row, Field);
    return "<none>";
  }

  // Must stay above fState: members are built in this order and destroyed in reverse, and the
  // market is given the clock.
  MarketClock fClock;
  std::unique_ptr<MarketState> fState;
};

// A buy of one lot at 100.00 by default. More is appended and replaces nothing, so pass only names
// that are not among the seven below.
Values Order(const char* Board, const char* Account, Values More = {}) {
  Values v{{"SECBOARD", Board}, {"SECCODE", "SIMA"},     {"BUYSELL", "B"},     {"MKTLIMIT", "L"},
           {"PRICE", "100.00"}, {"QUANTITY", "1"},        {"ACCOUNT", Account}};
  v.insert(v.end(), More.begin(), More.end());
  return v;
}

TEST_F(OrderEntry, TheTypesAndTheOnBehalfOrderAreCheckedAndStamped) {
  // Rows for a refusal leave out field and value, which are then null, so the loop has to move on
  // before it reads them.
  struct Case {
    const char* name;
    const char* trans;
    Values values;
    const char* user;
    const char* refusal;  // the start of the refusal; "" for an order entered
    const char* field;    // of the entered order's row
    const char* value;
  };
  const Case cases[] = {
      {"internal liquidity on its board", "ORDER", Order("SMIL", "SIMTA0000001", {{"LIQUIDITYTYPE", "I"}}),
       "SIMTRADER01", "", "LIQUIDITYTYPE", "I"},
      {"internal liquidity elsewhere", "ORDER", Order("SMST", "SIMTA0000001", {{"LIQUIDITYTYPE", "I"}}), "SIMTRADER01",
       "(109) Internal liquidity orders are not allowed on board SMST"},
      {"an unknown liquidity type", "ORDER", Order("SMIL", "SIMTA0000001", {{"LIQUIDITYTYPE", "X"}}), "SIMTRADER01",
       "(109) Liquidity type X"},
      {"to the closing auction", "ORDER", Order("SMST", "SIMTA0000001", {{"ACTIVATIONTYPE", "C"}}), "SIMTRADER01", "",
       "ACTIVATIONTYPE", "C"},
      {"an unknown activation type", "ORDER", Order("SMST", "SIMTA0000001", {{"ACTIVATIONTYPE", "Z"}}),
       "SIMTRADER01", "(109) Activation type Z"},
      {"on behalf, by an administrator", "OPR_ORDER",
       Order("SMST", "SIMTAX000001", {{"USERFIRMID", "SIMXDESK01"}}), "SIMADMIN01", "", "USERID", "SIMXDESK01"},
      {"on behalf, by a trader", "OPR_ORDER", Order("SMST", "SIMTA0000001", {{"USERFIRMID", "SIMTRADER01"}}),
       "SIMTRADER01", "(130)"},
      {"on behalf of nobody", "OPR_ORDER", Order("SMST", "SIMTAX000001", {{"USERFIRMID", "NOSUCHUSER"}}),
       "SIMADMIN01", "(141) Unknown user NOSUCHUSER"},
      // The account must be one of the named user's firm.
      {"on behalf, another firm's account", "OPR_ORDER",
       Order("SMST", "SIMTA0000001", {{"USERFIRMID", "SIMXDESK01"}}), "SIMADMIN01", "(102) Unknown account"},
  };
  for (const Case& c : cases) {
    const Outcome out = Exec(c.trans, c.values, c.user);
    if (*c.refusal) {
      EXPECT_NE(out.Code, 0) << c.name;
      // A search from the end limited to position 0 finds the text only at the very start, so this
      // is a prefix test: "(130)" accepts whatever wording follows the code.
      EXPECT_EQ(out.Text.rfind(c.refusal, 0), 0u) << c.name << ": " << out.Text;
      continue;
    }
    EXPECT_EQ(out.Code, 0) << c.name << ": " << out.Text;
    EXPECT_EQ(OrderField(out, c.field), c.value) << c.name;
  }
}

}  // namespace
