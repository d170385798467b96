// The auxiliary service of the layered market: a session that names its
// interface gets it, the deposit withdrawals refuse with 10051 while a deal of
// the deposit is active (the order naming the deal in "ON", the deal only in
// its text), FORCE withdraws the blocking deal, and the names the principal
// interface shares answer the auxiliary session only.
#include "handlers/registry.h"
#include "library/session.h"
#include "market/transactions.h"
#include "wire/param_string.h"

#include <gtest/gtest.h>

namespace {

using namespace sim;

class AuxDeposit : public ::testing::Test {
protected:
  AuxDeposit() : fState(std::make_unique<MarketState>(LoadLayeredMarket(ZYNSRL_MARKET_FILE), fClock)) {
    fAux = fState->M.ChooseInterface("IFCAuxKV5,IFCAuxKV4");
  }

  Outcome Run(size_t Iface, const char* Name, std::vector<std::pair<std::string, std::string>> Values,
              const char* User = "SIMTRADER01") {
    std::lock_guard lock(fState->M.Mutex());
    UserDef* u = fState->M.FindUser(User);
    const InterfaceDef& iface = fState->M.Iface(Iface);
    const MessageDef* def = iface.FindTransaction(Name);
    EXPECT_NE(def, nullptr) << Name;
    TransContext ctx{fState->M, fState->Engine, *u, nullptr, &iface};
    return ExecuteTransaction(ctx, Name, BuildParamString(def->Input, Values, 2));
  }
  Outcome Aux(const char* Name, std::vector<std::pair<std::string, std::string>> Values, const char* User = "SIMTRADER01") {
    return Run(fAux, Name, std::move(Values), User);
  }
  std::string Text(size_t Iface, const char* Table, const char* KeyField, const std::string& Key, const char* Field) {
    std::lock_guard lock(fState->M.Mutex());
    const LiveTable& t = *fState->M.FindTable(Iface, Table);
    for (size_t i = 0; i < t.Rows.size(); ++i)
      if (RowText(t, i, KeyField) == Key) return RowText(t, i, Field);
    return "<none>";
  }
  static std::vector<std::pair<std::string, std::string>> Withdrawal(const char* Deposit, const char* Value,
                                                                     const char* Force = "") {
    return {{"BUYSELL", "B"}, {"SECBOARD", "GCW1"}, {"SECCODE", "SIMGC"}, {"TRDACCID", "SIMTA0001001"},
            {"TRDACCFIRMID", "MC0001000000"}, {"QUANTITY", "100"}, {"VALUE", Value}, {"REPORATE", "7.3"},
            {"DEPOSITNO", Deposit}, {"SETTLECODE", "Y0"}, {"CPFIRMID", "MC0002000000"}, {"FORCE", Force}};
  }

  MarketClock fClock;
  std::unique_ptr<MarketState> fState;
  size_t fAux = 0;
};

TEST_F(AuxDeposit, TheServiceIsAThirdInterfaceOverThePrincipalUsers) {
  ASSERT_NE(fAux, 0u);
  EXPECT_EQ(fState->M.InterfaceId(fAux), "IFCAuxKV5");
  EXPECT_EQ(fState->M.ChooseInterface("IFC_Trade56"), 0u);
  for (const char* table : {"DEPOSIT", "DEPOSIT_BOARD", "DEPOSIT_DETL", "DEPOSIT_ORDERBOOK", "DEPOSIT_SEC", "DEPOSIT_TRADE",
                            "CPLIST", "CPLIST_FIRM", "QUOTE", "QUOTEBOOK", "QUOTE_FIRM", "QUOTE_SEC", "NEGDEALQUOTELINK",
                            "SYSTIME", "USERS", "FIRMS", "TRADETIME"})
    EXPECT_NE(fState->M.FindTable(fAux, table), nullptr) << table;
  // The service's codes look up the principal securities by board and code.
  EXPECT_EQ(Text(fAux, "DEPOSIT", "DEPOSITNO", "5001", "SECBOARD"), "GCM1");
  EXPECT_EQ(Text(0, "BOARDS", "BOARDID", "GCW2", "BOARDNAME"), "GC deposit 2 weeks");
}

TEST_F(AuxDeposit, AWithdrawalIsRefusedWhileADealOfTheDepositIsActive) {
  struct Case {
    const char* Transaction;
    const char* Deposit;
    const char* Value;
    const char* Code;
    const char* OnParam;  // the reply's "ON", empty when it carries none
  };
  const Case cases[] = {
      {"DEPOSIT_ORDER", "5001", "100000", "(10051)", "690051"},
      {"DEPOSIT_NEGDEAL", "5001", "100000", "(10051)", ""},
      {"DEPOSIT_ORDER", "5002", "100000", "(2102)", ""},     // floating rate
      {"DEPOSIT_ORDER", "5003", "100000", "(2101)", ""},     // another firm's
      {"DEPOSIT_ORDER", "5001", "2000000", "(2103)", ""},    // more than the deposit holds
      {"DEPOSIT_ORDER", "9999", "100000", "(2101)", ""},
  };
  for (const auto& c : cases) {
    const Outcome out = Aux(c.Transaction, Withdrawal(c.Deposit, c.Value));
    EXPECT_EQ(out.Code, -8) << c.Transaction << " " << c.Deposit;
    EXPECT_EQ(out.Text.rfind(c.Code, 0), 0u) << out.Text;
    std::string on;
    for (const auto& [name, value] : out.Params)
      if (name == "ON") on = value;
    EXPECT_EQ(on, c.OnParam) << c.Transaction << " " << c.Deposit;
  }
  // The text names the deal at its end, for a reply without "ON".
  const Outcome deal = Aux("DEPOSIT_NEGDEAL", Withdrawal("5001", "100000"));
  EXPECT_NE(deal.Text.find("deal 690051."), std::string::npos) << deal.Text;
}

TEST_F(AuxDeposit, WithdrawingTheBlockingDealLetsTheRepeatThrough) {
  ASSERT_EQ(Run(0, "WD_NEGDEAL", {{"DEALNO", "690051"}}).Code, 0);
  const Outcome out = Aux("DEPOSIT_ORDER", Withdrawal("5001", "100000"));
  ASSERT_EQ(out.Code, 0) << out.Text;
  ASSERT_EQ(out.Params.size(), 1u);
  const std::string order = out.Params[0].second;
  EXPECT_EQ(Text(0, "ORDERS", "ORDERNO", order, "SYSTEMREF"), "5001");
  EXPECT_EQ(Text(0, "ORDERS", "ORDERNO", order, "ALGOORDERNO"), order);
  // The service's WD_ORDERS withdraws it; the principal one is not asked.
  EXPECT_EQ(Aux("WD_ORDERS", {{"ALGOORDERNO", order}}).Code, 0);
  EXPECT_EQ(Text(0, "ORDERS", "ORDERNO", order, "STATUS"), "W");
  EXPECT_EQ(Aux("WD_ORDERS", {{"ALGOORDERNO", order}}).Text.rfind("(2104)", 0), 0u);
}

TEST_F(AuxDeposit, ForceWithdrawsTheBlockingDealItself) {
  const Outcome out = Aux("DEPOSIT_NEGDEAL", Withdrawal("5001", "100000", "Y"));
  ASSERT_EQ(out.Code, 0) << out.Text;
  EXPECT_EQ(Text(0, "NEGDEALS", "DEALNO", "690051", "STATUS"), "W");
  // The new deal blocks the next withdrawal in turn.
  const Outcome next = Aux("DEPOSIT_ORDER", Withdrawal("5001", "100000"));
  EXPECT_EQ(next.Text.rfind("(10051)", 0), 0u) << next.Text;
  EXPECT_EQ(next.Params.at(0).second, out.Params.at(0).second);
}

TEST_F(AuxDeposit, SuspensionsAreTheServicesAndTheAdministratorsOnly) {
  EXPECT_EQ(Aux("OPR_FIRM_SUSP", {{"FIRMID", "MC0002000000"}}).Text.rfind("(130)", 0), 0u);
  EXPECT_EQ(Aux("OPR_FIRM_SUSP", {{"FIRMID", "MC0002000000"}}, "SIMADMIN01").Code, 0);
  EXPECT_EQ(Text(fAux, "FIRMS", "FIRMID", "MC0002000000", "STATUS"), "S");
  EXPECT_EQ(Text(0, "FIRMS", "FIRMID", "MC0002000000", "STATUS"), "A");
  EXPECT_EQ(Aux("OPR_USER_SUSP", {{"USERID", "SIMTRADER02"}}, "SIMADMIN01").Code, 0);
  EXPECT_EQ(Aux("OPR_USER_UNSUSP", {{"USERID", "SIMTRADER02"}}, "SIMADMIN01").Code, 0);
  EXPECT_EQ(Text(fAux, "USERS", "USERID", "SIMTRADER02", "STATUS"), "A");
  EXPECT_EQ(Aux("OPR_USER_SUSP", {{"USERID", "NOBODY"}}, "SIMADMIN01").Text.rfind("(131)", 0), 0u);
}

}  // namespace
