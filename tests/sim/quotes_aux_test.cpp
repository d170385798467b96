// Quotes, requests and counterparty lists of the auxiliary service: the quote
// boards in both interfaces, a quote's addressee rules, a withdrawal that
// answers with the quote's fields, an accepted quote making a deal, its trades
// and the link, and the lists with the deny list of the firm.
#include "handlers/registry.h"
#include "library/faults.h"
#include "library/session.h"
#include "market/transactions.h"
#include "wire/param_string.h"

#include <gtest/gtest.h>

namespace {

using namespace sim;
using Values = std::vector<std::pair<std::string, std::string>>;

class QuotesAux : public ::testing::Test {
protected:
  // The index of the auxiliary interface can be chosen only once the market is loaded, hence in
  // the body. The tests address the main interface as 0 and this one as fAux.
  QuotesAux() : fState(std::make_shared<MarketState>(LoadLayeredMarket(ZYNSRL_MARKET_FILE), fClock)) {
    fAux = fState->M.ChooseInterface("IFCAuxKV5,IFCAuxKV4");
  }
  // The list test ends with replies switched to text, so the param form is put back after each
  // test. The members that the scenario reaches are still alive while this body runs.
  ~QuotesAux() override { Scenario("cplist_reply param"); }

  // Encodes the values by the auxiliary interface's own description and hands that same interface
  // to the context, so the fields are written and handled under one layout.
  Outcome Aux(const char* Name, const Values& V, const char* User = "SIMTRADER01") {
    std::lock_guard lock(fState->M.Mutex());
    UserDef* u = fState->M.FindUser(User);
    const InterfaceDef& iface = fState->M.Iface(fAux);
    const MessageDef* def = iface.FindTransaction(Name);
    EXPECT_NE(def, nullptr) << Name;
    TransContext ctx{fState->M, fState->Engine, *u, nullptr, &iface};
    return ExecuteTransaction(ctx, Name, BuildParamString(def->Input, V, 2));
  }
  // The rows of a table whose field holds the value, each as its field texts.
  std::vector<std::string> Column(size_t Iface, const char* Table, const char* KeyField, const std::string& Key,
                                  const char* Field) {
    std::lock_guard lock(fState->M.Mutex());
    const LiveTable& t = *fState->M.FindTable(Iface, Table);
    std::vector<std::string> found;
    // Rows are collected in table order, and the tests that compare whole vectors depend on that
    // order as well as on the values.
    for (size_t i = 0; i < t.Rows.size(); ++i)
      if (RowText(t, i, KeyField) == Key) found.push_back(RowText(t, i, Field));
    return found;
  }
  std::string Text(size_t Iface, const char* Table, const char* KeyField, const std::string& Key, const char* Field) {
    const auto found = Column(Iface, Table, KeyField, Key, Field);
    return found.empty() ? "<none>" : found.front();
  }
  void Scenario(const std::string& Lines) {
    ScenarioContext ctx{fFaults, fClock, [this] { return fState; }};
    ApplyScenario(Lines, ctx);
  }
  static std::string Param(const Outcome& O, const std::string& Name) {
    for (const auto& [name, value] : O.Params)
      if (name == Name) return value;
    return "<none>";
  }

  // The switches and the clock come before the market so that they are built first and outlive the
  // fixture's hold on it.
  Faults fFaults;
  MarketClock fClock;
  std::shared_ptr<MarketState> fState;
  size_t fAux = 0;
};

TEST_F(QuotesAux, TheFourteenQuoteBoardsAreInBothInterfaces) {
  for (const char* board : {"PSEO", "PSEU", "PSOB", "PSYO", "PTOB", "PTOD", "PTOE", "PTOY", "OCBR", "OCBU", "OCBY",
                            "OCAR", "OCAY", "OCAU"}) {
    EXPECT_NE(Text(0, "BOARDS", "BOARDID", board, "ORDERMETHODS"), "<none>") << board;
    EXPECT_FALSE(Column(fAux, "QUOTE_SEC", "SECBOARD", board, "SECCODE").empty()) << board;
    const std::string code = Column(fAux, "QUOTE_SEC", "SECBOARD", board, "SECCODE").front();
    EXPECT_FALSE(Column(0, "SECURITIES", "SECBOARD", board, "SECCODE").empty()) << board << " " << code;
  }
}

TEST_F(QuotesAux, AQuoteNeedsAQuotedSecurityAndOneAddressee) {
  struct Case {
    Values V;
    const char* Code;  // the reply's code
  };
  // A quote passes with no addressee, with a firm alone or with a list alone, but firm and list
  // together give (2). The quotes are entered by SIMTRADER01, so MC0001000000 in the last row is
  // the quoting firm itself, refused with (2112).
  const Case cases[] = {
      {{{"SECCODE", "SIMQ"}, {"BUYSELL", "B"}, {"PRICE", "101"}, {"QUANTITY", "5"}}, "(0)"},
      {{{"SECCODE", "SIMQ"}, {"BUYSELL", "S"}, {"PRICE", "101"}, {"QUANTITY", "5"}, {"CPFIRMID", "MC0002000000"}}, "(0)"},
      {{{"SECCODE", "SIMQ"}, {"BUYSELL", "S"}, {"PRICE", "101"}, {"QUANTITY", "5"}, {"CPLISTID", "5"}}, "(0)"},
      {{{"SECCODE", "SIMA"}, {"BUYSELL", "B"}, {"PRICE", "101"}, {"QUANTITY", "5"}}, "(104)"},  // off the boards
      {{{"SECCODE", "SIMQ"}, {"BUYSELL", "B"}, {"PRICE", "0"}, {"QUANTITY", "5"}}, "(108)"},
      {{{"SECCODE", "SIMQ"}, {"BUYSELL", "B"}, {"PRICE", "101"}, {"QUANTITY", "0"}}, "(107)"},
      {{{"SECCODE", "SIMQ"}, {"BUYSELL", "B"}, {"PRICE", "101"}, {"QUANTITY", "5"}, {"CPLISTID", "5"},
        {"CPFIRMID", "MC0002000000"}},
       "(2)"},
      {{{"SECCODE", "SIMQ"}, {"BUYSELL", "B"}, {"PRICE", "101"}, {"QUANTITY", "5"}, {"CPLISTID", "7"}}, "(2110)"},  // a deny list
      {{{"SECCODE", "SIMQ"}, {"BUYSELL", "B"}, {"PRICE", "101"}, {"QUANTITY", "5"}, {"CPFIRMID", "MC0001000000"}},
       "(2112)"},
  };
  for (const auto& c : cases) {
    const Outcome out = Aux("QUOTE", c.V);
    EXPECT_EQ(out.Text.rfind(c.Code, 0), 0u) << out.Text;
  }
}

TEST_F(QuotesAux, AWithdrawalAnswersWithTheQuotesFields) {
  const Outcome entered = Aux("QUOTE", {{"SECCODE", "SIMQB1"}, {"BUYSELL", "S"}, {"PRICE", "99.75"},
                                        {"QUANTITY", "12"}, {"CPFIRMID", "MC0002000000"}});
  ASSERT_EQ(entered.Code, 0) << entered.Text;
  const std::string number = Param(entered, "QUOTENO");
  // The board was not sent; it is found from the security.
  EXPECT_EQ(Text(fAux, "QUOTE", "QUOTENO", number, "SECBOARD"), "PSOB");
  // 99.75 times 12 is 1197.00.
  EXPECT_EQ(Text(fAux, "QUOTE", "QUOTENO", number, "VALUE"), "1197.00");

  // The request carries only the number, so the fields checked below can come only from the stored
  // quote.
  const Outcome withdrawn = Aux("QUOTE_WD", {{"QUOTENO", number}});
  ASSERT_EQ(withdrawn.Code, 0) << withdrawn.Text;
  EXPECT_EQ(Param(withdrawn, "QUOTETYPE"), "B");
  EXPECT_EQ(Param(withdrawn, "SECCODE"), "SIMQB1");
  EXPECT_EQ(Param(withdrawn, "BUYSELL"), "S");
  EXPECT_EQ(Param(withdrawn, "PRICE"), "99.75");
  EXPECT_EQ(Param(withdrawn, "QUANTITY"), "12");
  EXPECT_EQ(Param(withdrawn, "CPFIRMID"), "MC0002000000");
  EXPECT_EQ(Text(fAux, "QUOTE", "QUOTENO", number, "STATUS"), "W");
  // The quote's row stays with status W, so a second withdrawal is answered with a code of its
  // own, (2121).
  EXPECT_EQ(Aux("QUOTE_WD", {{"QUOTENO", number}}).Text.rfind("(2121)", 0), 0u);
  // Another firm's trader cannot withdraw the first firm's quote; the
  // exchange's administrator can.
  EXPECT_EQ(Aux("QUOTE_WD", {{"QUOTENO", "610001"}}, "SIMTRADER02").Text.rfind("(2120)", 0), 0u);
  // This also shows that the refused attempt left 610001 open; otherwise the administrator would
  // get (2121), like the repeated withdrawal above.
  EXPECT_EQ(Aux("QUOTE_WD", {{"QUOTENO", "610001"}}, "SIMADMIN01").Code, 0);
}

TEST_F(QuotesAux, AnAcceptedQuoteMakesADealItsTradesAndTheLink) {
  // Puts in another firm's offer to sell 20, addressed to the firm of SIMTRADER01, who can then
  // accept it.
  Scenario("aux_quote QUOTENO=620201 FIRMID=MC0002000000 SECBOARD=PSEO SECCODE=SIMQ BUYSELL=S PRICE=101.50 "
           "QUANTITY=20 CPFIRMID=MC0001000000\n");
  EXPECT_EQ(Aux("QUOTE_NEGDEAL", {{"RFQQUOTENO", "620201"}, {"ACCEPTEDQUOTENO", "620201"}, {"BUYSELL", "S"},
                                  {"SECCODE", "SIMQ"}, {"PRICE", "101.5"}, {"QUANTITY", "5"}})
                .Text.rfind("(105)", 0),
            0u);  // the quote's own side
  const Outcome out = Aux("QUOTE_NEGDEAL", {{"RFQQUOTENO", "620201"}, {"ACCEPTEDQUOTENO", "620201"}, {"BUYSELL", "B"},
                                            {"SECCODE", "SIMQ"}, {"CPFIRMID", "MC0002000000"}, {"PRICE", "101.5"},
                                            {"QUANTITY", "5"}, {"TRDACCID", "SIMTA0000001"}});
  ASSERT_EQ(out.Code, 0) << out.Text;
  const std::string deal = Param(out, "DEALNO");
  EXPECT_EQ(Text(0, "NEGDEALS", "DEALNO", deal, "CPFIRMID"), "MC0002000000");
  EXPECT_EQ(Text(0, "NEGDEALS", "DEALNO", deal, "STATUS"), "M");
  // The link's ORDERNO column holds the number of the deal, so it is searched by the DEALNO of the
  // reply.
  EXPECT_EQ(Text(fAux, "NEGDEALQUOTELINK", "ORDERNO", deal, "QUOTENO"), "620201");
  // One deal leaves two TRADES rows, both carrying the deal's number in ORDERNO. Comparing vectors
  // also pins their order: the accepting firm's row comes first, the quoting firm's second.
  EXPECT_EQ(Column(0, "TRADES", "ORDERNO", deal, "MAKERFLAG"), (std::vector<std::string>{"M", "M"}));
  EXPECT_EQ(Column(0, "TRADES", "ORDERNO", deal, "FIRMID"),
            (std::vector<std::string>{"MC0001000000", "MC0002000000"}));
  // 20 offered less 5 accepted leaves 15, so the refused attempt on the quote's own side took
  // nothing, and 16 below is one too many.
  EXPECT_EQ(Text(fAux, "QUOTEBOOK", "QUOTENO", "620201", "QUANTITY"), "15");
  // More than is left, or a withdrawn quote, is refused.
  EXPECT_EQ(Aux("QUOTE_NEGDEAL", {{"ACCEPTEDQUOTENO", "620201"}, {"BUYSELL", "B"}, {"QUANTITY", "16"}})
                .Text.rfind("(107)", 0),
            0u);
  // The next request asks for 1, well within the 15 left, so its refusal comes from the withdrawal
  // and not from the quantity.
  Scenario("aux_quote_wd QUOTENO=620201\n");
  EXPECT_EQ(Aux("QUOTE_NEGDEAL", {{"ACCEPTEDQUOTENO", "620201"}, {"BUYSELL", "B"}, {"QUANTITY", "1"}})
                .Text.rfind("(2131)", 0),
            0u);
}

TEST_F(QuotesAux, ARequestIsEnteredAndAcceptedByRate) {
  const Outcome rfq = Aux("QUOTE_REPO", {{"SECBOARD", "PTOB"}, {"SECCODE", "SIMQB1"}, {"BUYSELL", "B"},
                                         {"PRICE", "7.2"}, {"QUANTITY", "10"}, {"REPOTERM", "7"}, {"SETTLECODE", "Y0"}});
  ASSERT_EQ(rfq.Code, 0) << rfq.Text;
  EXPECT_EQ(Text(fAux, "QUOTE", "QUOTENO", Param(rfq, "QUOTENO"), "QUOTETYPE"), "R");
  // This accepts 620103, which the loaded market already holds, not the request entered above. The
  // terms are given by REPORATE, without a PRICE.
  const Outcome accepted = Aux("QUOTE_REPO_NEGDEAL", {{"RFQQUOTENO", "620103"}, {"ACCEPTEDQUOTENO", "620103"},
                                                       {"BUYSELL", "S"}, {"REPORATE", "7.1"}, {"QUANTITY", "40"}});
  ASSERT_EQ(accepted.Code, 0) << accepted.Text;
  EXPECT_EQ(Text(fAux, "NEGDEALQUOTELINK", "ORDERNO", Param(accepted, "DEALNO"), "QUOTENO"), "620103");
  EXPECT_EQ(Text(fAux, "QUOTEBOOK", "QUOTENO", "620103", "STATUS"), "M");
}

TEST_F(QuotesAux, ListsKeepTheirMembersAndTheDenyList) {
  // Both reply forms go through the whole life of a list. Each pass creates its own list and
  // deletes it at the end, so the second starts with no deny list set for the firm.
  for (const char* reply : {"param", "text"}) {
    Scenario(std::string("cplist_reply ") + reply + "\n");
    // The character 1f separates the values of a repeated field, and the first operation belongs
    // to the first firm, the second to the second. The literal "A\x1f" "A" is split because a hex
    // escape swallows every hex digit after it, and A is one.
    const Outcome made = Aux("CPLIST_CREATE", {{"TYPE", "D"}, {"NAME", "Rivals"},
                                               {"CPFIRMID", "MC0002000000\x1fMC0003000000"},
                                               {"CPFIRMID_OPERATION", "A\x1f" "A"}});
    ASSERT_EQ(made.Code, 0) << made.Text;
    const size_t at = made.Text.find("CL=");
    ASSERT_NE(at, std::string::npos) << made.Text;
    // Takes what stands between "CL=" and the next semicolon: in "CL=12;" the number starts 3
    // after the C and is 5 - 0 - 3 = 2 long. Without a semicolon the count is huge and substr
    // stops at the end of the text.
    const std::string number = made.Text.substr(at + 3, made.Text.find(';', at) - at - 3);
    EXPECT_EQ(Param(made, "CL"), std::string(reply) == "param" ? number : "<none>");
    EXPECT_EQ(Column(fAux, "CPLIST_FIRM", "CPLISTID", number, "STATUS"), (std::vector<std::string>{"A", "A"}));

    ASSERT_EQ(Aux("QUOTE_SET_DENY_CPLIST", {{"OPERATION", "A"}, {"CPLISTID", number}}).Code, 0);
    EXPECT_EQ(Text(fAux, "QUOTE_FIRM", "FIRMID", "MC0001000000", "CPLISTID"), number);
    // One member goes; the list stops being a deny list and so the firm's.
    const Outcome changed = Aux("CPLIST_MODIFY", {{"CPLISTID", number}, {"TYPE", "A"}, {"NAME", "Friends"},
                                                  {"CPFIRMID", "MC0003000000"}, {"CPFIRMID_OPERATION", "D"}});
    ASSERT_EQ(changed.Code, 0) << changed.Text;
    // A removed member keeps its row and its place, marked D, so two statuses still come back.
    EXPECT_EQ(Column(fAux, "CPLIST_FIRM", "CPLISTID", number, "STATUS"), (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(Text(fAux, "CPLIST", "CPLISTID", number, "NAME"), "Friends");
    EXPECT_EQ(Text(fAux, "QUOTE_FIRM", "FIRMID", "MC0001000000", "CPLISTID"), "");
    ASSERT_EQ(Aux("CPLIST_DELETE", {{"CPLISTID", number}, {"NAME", "Friends"}}).Code, 0);
    EXPECT_EQ(Text(fAux, "CPLIST", "CPLISTID", number, "STATUS"), "D");
  }
  struct Case {
    const char* Transaction;
    Values V;
    const char* Code;
  };
  // A name of blanks alone counts as no name, giving (2114), and a firm may not list itself,
  // giving (2113).
  const Case refused[] = {
      {"CPLIST_CREATE", {{"TYPE", "A"}, {"NAME", "  "}}, "(2114)"},
      {"CPLIST_CREATE", {{"TYPE", "X"}, {"NAME", "Odd"}}, "(2)"},
      {"CPLIST_CREATE", {{"TYPE", "A"}, {"NAME", "Own"}, {"CPFIRMID", "MC0001000000"}, {"CPFIRMID_OPERATION", "A"}},
       "(2113)"},
      {"CPLIST_CREATE", {{"TYPE", "A"}, {"NAME", "Nobody"}, {"CPFIRMID", "MC9999000000"}, {"CPFIRMID_OPERATION", "A"}},
       "(2111)"},
      {"CPLIST_MODIFY", {{"CPLISTID", "5"}, {"TYPE", "A"}, {"NAME", "Banks"}}, "(2110)"},  // another firm's list
      {"QUOTE_SET_DENY_CPLIST", {{"OPERATION", "A"}, {"CPLISTID", "5"}}, "(2115)"},           // an addressee list
  };
  for (const auto& c : refused) {
    // List 5 must belong to somebody else for the (2110) row, so that one runs as SIMTRADER02. The
    // other rows run as SIMTRADER01, for whom list 5 is refused as a deny list because of its
    // type.
    const Outcome out = Aux(c.Transaction, c.V, std::string(c.Transaction) == "CPLIST_MODIFY" ? "SIMTRADER02" : "SIMTRADER01");
    EXPECT_EQ(out.Text.rfind(c.Code, 0), 0u) << c.Transaction << ": " << out.Text;
  }
}

}  // namespace
