// Settlement reports on the layered market: a report marks both sides of its
// trades, the counterparty's matching report settles them (they leave their
// firms' USTRADES), each kind keeps its own number columns, withdrawal undoes
// a report, refusals carry their codes, the older USTRADES layouts work the
// same way on their own tables, and the scenario word adds trades.
#include "handlers/registry.h"
#include "library/faults.h"
#include "library/session.h"
#include "market/transactions.h"
#include "wire/param_string.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace sim;

using Values = std::vector<std::pair<std::string, std::string>>;

// The firm of SIMREPORT01, which holds the buying side of trade 8100001; kBank below is the firm
// of SIMREPORT02, on the selling side.
constexpr char kBroker[] = "MC0001000000";
constexpr char kBank[] = "MC0002000000";

class ReportsSettlement : public ::testing::Test {
protected:
  ReportsSettlement() : fState(std::make_shared<MarketState>(LoadLayeredMarket(ZYNSRL_MARKET_FILE), fClock)) {}

  // Interface picks the description that the values are encoded by and the one the context works
  // under. An unknown user or transaction throws, so a mistyped name ends the test instead of
  // looking like one of the refusals.
  Outcome Exec(const char* User, const char* Name, const Values& V, size_t Interface = 0) {
    std::lock_guard lock(fState->M.Mutex());
    UserDef* u = fState->M.FindUser(User);
    const InterfaceDef& iface = fState->M.Iface(Interface);
    const MessageDef* def = iface.FindTransaction(Name);
    if (!u || !def) throw std::logic_error(std::string("no user or transaction ") + User + " " + Name);
    TransContext ctx{fState->M, fState->Engine, *u, nullptr, &iface};
    return ExecuteTransaction(ctx, Name, BuildParamString(def->Input, V, 2));
  }
  // A field of the trade's row on one side ("" when the row left its firm).
  std::string Trade(const char* TradeNo, const char* Side, const char* Field, size_t Interface = 0) {
    std::lock_guard lock(fState->M.Mutex());
    const LiveTable& t = *fState->M.FindTable(Interface, "USTRADES");
    // A trade has one row for each side, so the number alone is not enough and BUYSELL completes
    // the key.
    for (size_t i = 0; i < t.Rows.size(); ++i)
      if (RowText(t, i, "TRADENO") == TradeNo && RowText(t, i, "BUYSELL") == Side) return RowText(t, i, Field);
    // No row at all. A settled trade keeps its rows with FIRMID emptied, so "?" and "" must stay
    // distinct.
    return "?";
  }
  // Reads REPORTS through the default interface only, unlike Trade, which can look at another
  // layout's table.
  std::string Report(const std::string& ReportNo, const char* Field) {
    std::lock_guard lock(fState->M.Mutex());
    const LiveTable& t = *fState->M.FindTable("REPORTS");
    for (size_t i = 0; i < t.Rows.size(); ++i)
      if (RowText(t, i, "REPORTNO") == ReportNo) return RowText(t, i, Field);
    return "?";
  }
  // The report number a successful reply ends with.
  static std::string NumberOf(const Outcome& O) {
    std::smatch m;
    // Takes the digits that end the text. A reply that ends otherwise, such as "(0) 2 report(s)
    // withdrawn", gives an empty string, which is why the first test checks the number before
    // using it.
    return std::regex_search(O.Text, m, std::regex("(\\d+)$")) ? m[1].str() : std::string();
  }

  // Declared before the market, which is given the clock when it is built and so needs it first.
  MarketClock fClock;
  std::shared_ptr<MarketState> fState;
};

TEST_F(ReportsSettlement, MatchingReportsOfBothSidesSettleTheTrade) {
  const Outcome first = Exec("SIMREPORT01", "REPORT", {{"NUMTRADES", "1"}, {"TRADENO", "8100001"}, {"BUYSELL", "B"}});
  ASSERT_EQ(first.Code, 0) << first.Text;
  const std::string number = NumberOf(first);
  ASSERT_FALSE(number.empty()) << first.Text;
  EXPECT_EQ(Report(number, "STATUS"), "O");
  EXPECT_EQ(Report(number, "CPFIRMID"), kBank);
  EXPECT_EQ(Report(number, "REPORTKIND"), "1");
  // One report marks both rows of the trade: the reporting side gets the number in REPORTNO with
  // status P, the other side in CPREPORTNO with status U, meaning its own report is still to come.
  EXPECT_EQ(Trade("8100001", "B", "REPORTNO"), number);
  EXPECT_EQ(Trade("8100001", "B", "STATUS"), "P");
  EXPECT_EQ(Trade("8100001", "S", "CPREPORTNO"), number);
  EXPECT_EQ(Trade("8100001", "S", "STATUS"), "U");
  // The reply carries the report's fields.
  const Values expectFields = {{"REPORTNO", number}, {"FIRMID", kBroker}, {"CPFIRMID", kBank}};
  // Looks for name and value as one pair, so a right value under another name does not count.
  for (const auto& [name, value] : expectFields)
    EXPECT_NE(std::find(first.Params.begin(), first.Params.end(), std::make_pair(name, value)), first.Params.end())
        << name;

  const Outcome answer = Exec("SIMREPORT02", "REPORT", {{"NUMTRADES", "1"}, {"TRADENO", "8100001"}, {"BUYSELL", "S"}});
  ASSERT_EQ(answer.Code, 0) << answer.Text;
  EXPECT_EQ(Report(number, "STATUS"), "M");
  EXPECT_EQ(Report(NumberOf(answer), "STATUS"), "M");
  // Numbers are handed out one after another, so this holds only while no other report is entered
  // between the two.
  EXPECT_EQ(NumberOf(answer), std::to_string(std::stoll(number) + 1));
  for (const char* side : {"B", "S"}) EXPECT_EQ(Trade("8100001", side, "FIRMID"), "") << side;
}

TEST_F(ReportsSettlement, AReportOnFewerTradesThanTheCounterpartysDoesNotMatch) {
  // The literals are split before 8 and B because both are hex digits and would otherwise be read
  // into the \x1f escape.
  ASSERT_EQ(Exec("SIMREPORT01", "REPORT",
                 {{"NUMTRADES", "2"}, {"TRADENO", "8100001\x1f" "8100010"}, {"BUYSELL", "B\x1f" "B"}})
                .Code,
            0);
  const Outcome part = Exec("SIMREPORT02", "REPORT", {{"NUMTRADES", "1"}, {"TRADENO", "8100001"}, {"BUYSELL", "S"}});
  ASSERT_EQ(part.Code, 0) << part.Text;
  // The bank names one of the two trades in the broker's report, so its own report is accepted but
  // stays open, and the trade remains with its firm.
  EXPECT_EQ(Report(NumberOf(part), "STATUS"), "O");
  EXPECT_EQ(Trade("8100001", "B", "FIRMID"), kBroker);
}

TEST_F(ReportsSettlement, EachKindAcceptsTheSeededReportThroughItsOwnColumns) {
  struct Case {
    const char* trans;
    const char* tradeNo;
    const char* seeded;  // the bank's report the broker answers
    Values extra;
  };
  const Case cases[] = {
      {"REPORT", "8100002", "600001", {}},
      {"CANCEL_TRADE", "8100004", "600002", {{"COMPBS", "S"}, {"COMPVAL", "150.00"}}},
      {"EARLY_SETTLE", "8100005", "600003", {}},
  };
  for (const Case& c : cases) {
    // The seeded trades do not all have to put the broker on the same side, so the side is read
    // from the table. This must happen before the report is sent, since settling empties FIRMID.
    const char* side = Trade(c.tradeNo, "B", "FIRMID") == kBroker ? "B" : "S";
    Values v = {{"NUMTRADES", "1"}, {"TRADENO", c.tradeNo}, {"BUYSELL", side}};
    v.insert(v.end(), c.extra.begin(), c.extra.end());
    const Outcome o = Exec("SIMREPORT01", c.trans, v);
    ASSERT_EQ(o.Code, 0) << c.trans << ": " << o.Text;
    EXPECT_EQ(Report(c.seeded, "STATUS"), "M") << c.trans;
    EXPECT_EQ(Trade(c.tradeNo, side, "FIRMID"), "") << c.trans;
  }
  // The two compensation sides mirror each other: the bank's report holds B and the broker
  // answered with S, both for 150.00.
  EXPECT_EQ(Report("600002", "COMPBS"), "B");
  EXPECT_EQ(Report("600002", "COMPVAL"), "150.00");
}

TEST_F(ReportsSettlement, OpenRepoAndCancellationReportsKeepTheirOwnNumbers) {
  const Outcome repo = Exec("SIMREPORT01", "OPENREPO_SETTLE", {{"NUMTRADES", "1"}, {"TRADENO", "8100006"}, {"BUYSELL", "B"}});
  ASSERT_EQ(repo.Code, 0) << repo.Text;
  EXPECT_EQ(Report(NumberOf(repo), "REPORTTYPE"), "O");
  // Open REPO reports use a pair of number columns of their own, so the ordinary REPORTNO checked
  // below stays empty.
  EXPECT_EQ(Trade("8100006", "B", "OPENREPOREPORTNO"), NumberOf(repo));
  EXPECT_EQ(Trade("8100006", "S", "OPENREPOCPREPORTNO"), NumberOf(repo));
  EXPECT_EQ(Trade("8100006", "B", "REPORTNO"), "");

  const Outcome cancel = Exec("SIMREPORT01", "CANCEL_TRADE", {{"NUMTRADES", "1"}, {"TRADENO", "8100008"}, {"BUYSELL", "B"}});
  ASSERT_EQ(cancel.Code, 0) << cancel.Text;
  EXPECT_EQ(Report(NumberOf(cancel), "REPORTTYPE"), "C");
  // A cancellation, unlike an open REPO report, shares the CPREPORTNO column with ordinary
  // reports; REPORTTYPE tells them apart.
  EXPECT_EQ(Trade("8100008", "S", "CPREPORTNO"), NumberOf(cancel));
}

TEST_F(ReportsSettlement, WithdrawalTakesTheReportOffBothSides) {
  const std::string number =
      NumberOf(Exec("SIMREPORT01", "REPORT", {{"NUMTRADES", "1"}, {"TRADENO", "8100001"}, {"BUYSELL", "B"}}));
  const Outcome wd = Exec("SIMREPORT01", "WD_REPORT", {{"REPORTNO", number}});
  ASSERT_EQ(wd.Code, 0) << wd.Text;
  EXPECT_NE(std::find(wd.Params.begin(), wd.Params.end(), std::make_pair(std::string("CPFIRMID"), std::string(kBank))),
            wd.Params.end());
  EXPECT_EQ(Report(number, "STATUS"), "W");
  EXPECT_EQ(Trade("8100001", "B", "REPORTNO"), "");
  EXPECT_EQ(Trade("8100001", "B", "STATUS"), "N");
  EXPECT_EQ(Trade("8100001", "S", "CPREPORTNO"), "");
  // The trade may be reported again.
  EXPECT_EQ(Exec("SIMREPORT01", "REPORT", {{"NUMTRADES", "1"}, {"TRADENO", "8100001"}, {"BUYSELL", "B"}}).Code, 0);
}

TEST_F(ReportsSettlement, AWithdrawalOfAllReachesTheFirmsOwnOrTheTradersReports) {
  for (const char* trade : {"8100001", "8100010"})
    ASSERT_EQ(Exec("SIMREPORT01", "REPORT", {{"NUMTRADES", "1"}, {"TRADENO", trade}, {"BUYSELL", "B"}}).Code, 0);
  // A filter that finds nothing is a success with a count of zero, not a refusal. It has to run
  // before the withdrawal of all, while the two reports are still open, or the zero would prove
  // nothing.
  EXPECT_EQ(Exec("SIMREPORT01", "WD_REPORT", {{"TRADERID", "SIMREPCLR01"}}).Text, "(0) 0 report(s) withdrawn");
  EXPECT_EQ(Exec("SIMREPORT01", "WD_REPORT", {}).Text, "(0) 2 report(s) withdrawn");
  // The bank's seeded reports are not the broker's to withdraw.
  EXPECT_EQ(Report("600001", "STATUS"), "O");
  // All three of the bank's seeded reports are still there to withdraw, so the broker's request
  // for all touched none of them.
  EXPECT_EQ(Exec("SIMRORED01", "OPR_WD_REPORT", {{"FIRMID", kBank}}).Text, "(0) 3 report(s) withdrawn");
}

TEST_F(ReportsSettlement, AnAdministratorActsForTheFirmItNames) {
  const Outcome o = Exec("SIMADMIN01", "OPR_REPORT",
                         {{"USERFIRMID", "SIMREPORT01"}, {"FIRMID", kBroker}, {"TRADENO", "8100001"}, {"BUYSELL", "B"}});
  ASSERT_EQ(o.Code, 0) << o.Text;
  EXPECT_EQ(Report(NumberOf(o), "FIRMID"), kBroker);
  // Without FIRMID the firm is the acting user's.
  const Outcome byUser =
      Exec("SIMADMIN01", "OPR_CANCEL_USTRADE", {{"USERFIRMID", "SIMREPORT02"}, {"TRADENO", "8100003"}, {"BUYSELL", "S"}});
  ASSERT_EQ(byUser.Code, 0) << byUser.Text;
  // The request named only the user, and the report was booked to that user's firm, the bank.
  EXPECT_EQ(Report(NumberOf(byUser), "FIRMID"), kBank);
}

TEST_F(ReportsSettlement, RefusalsCarryTheirCodesAndChangeNothing) {
  struct Case {
    const char* user;
    const char* trans;
    Values values;
    const char* code;
  };
  // The rows run one after another on the same market and several use trade 8100001, so each
  // relies on the refusals before it having changed nothing.
  const Case cases[] = {
      {"SIMREPORT01", "REPORT", {{"TRADENO", "8199999"}, {"BUYSELL", "B"}}, "(144)"},
      {"SIMREPORT01", "REPORT", {{"TRADENO", "8100001"}, {"BUYSELL", "S"}}, "(144)"},  // the bank's side
      {"SIMREPORT01", "REPORT", {{"TRADENO", "8100009"}, {"BUYSELL", "B"}}, "(143)"},  // TYPE H
      {"SIMREPORT01", "REPORT", {{"TRADENO", "8100001\x1f" "8100012"}, {"BUYSELL", "B\x1f" "B"}}, "(146)"},
      {"SIMREPORT02", "REPORT", {{"TRADENO", "8100002"}, {"BUYSELL", "B"}}, "(145)"},  // in 600001 already
      {"SIMREPORT01", "REPORT", {}, "(2)"},
      {"SIMREPORT01", "CANCEL_TRADE", {{"TRADENO", "8100001"}, {"BUYSELL", "B"}}, "(143)"},  // not awaiting
      {"SIMREPORT01", "EARLY_SETTLE", {{"TRADENO", "8100003"}, {"BUYSELL", "B"}}, "(143)"},  // not TYPE j
      {"SIMREPORT01", "OPR_REPORT", {{"FIRMID", kBroker}, {"TRADENO", "8100001"}, {"BUYSELL", "B"}}, "(150)"},
      {"SIMADMIN01", "OPR_REPORT", {{"TRADENO", "8100001"}, {"BUYSELL", "B"}}, "(151)"},
      {"SIMREPORT01", "WD_REPORT", {{"REPORTNO", "699999"}}, "(140)"},
      {"SIMREPORT01", "WD_REPORT", {{"REPORTNO", "600001"}}, "(142)"},
      {"SIMREPORT01", "CONFIRM_TRADE", {{"TRADENO", "8100011"}, {"BUYSELL", "B"}, {"ACCEPTDECLINE", "X"}}, "(147)"},
      {"SIMREPORT01", "CONFIRM_TRADE", {{"TRADENO", "8100001"}, {"BUYSELL", "B"}, {"ACCEPTDECLINE", "A"}}, "(148)"},
  };
  // The sequence number is compared around the whole loop, so a change left behind by any refused
  // request would show. The withdrawals that do change the market come after the comparison.
  const int64_t before = fState->M.LastSeq();
  for (const Case& c : cases) {
    const Outcome o = Exec(c.user, c.trans, c.values);
    EXPECT_NE(o.Code, 0) << c.trans << " " << c.code;
    EXPECT_EQ(o.Text.rfind(c.code, 0), 0u) << c.trans << ": " << o.Text;
  }
  EXPECT_EQ(fState->M.LastSeq(), before);
  // The broker got (142) for this same report because it is the bank's; its owner can withdraw it
  // once, and the repeat gives (141).
  EXPECT_EQ(Exec("SIMREPORT02", "WD_REPORT", {{"REPORTNO", "600001"}}).Code, 0);
  EXPECT_EQ(Exec("SIMREPORT02", "WD_REPORT", {{"REPORTNO", "600001"}}).Text.rfind("(141)", 0), 0u);
}

TEST_F(ReportsSettlement, ACustodianConfirmsOrDeclines) {
  ASSERT_EQ(Exec("SIMREPORT01", "CONFIRM_TRADE", {{"TRADENO", "8100011"}, {"BUYSELL", "B"}, {"ACCEPTDECLINE", "A"}}).Code,
            0);
  // Accepting empties the confirmation mark but does not settle the trade, which stays with its
  // firm.
  EXPECT_EQ(Trade("8100011", "B", "CUSTODIANCONFIRM"), "");
  EXPECT_EQ(Trade("8100011", "B", "FIRMID"), kBroker);
}

TEST_F(ReportsSettlement, OlderLayoutsLackTheirColumnAndReportOnTheirOwnTables) {
  const struct {
    const char* id;
    const char* missing;
  } variants[] = {{"IFC_Trade56NB", "BANKACCID"},
                  {"IFC_Trade56NP", "PRECISEBALANCE"},
                  {"IFC_Trade56NT", "TRANTYPE"},
                  {"IFC_Trade56ND", "DEPOSITINTENT"}};
  for (const auto& v : variants) {
    const size_t iface = fState->M.ChooseInterface(v.id);
    // 0 is the interface the helpers use by default, so a layout resolved to it would leave the
    // wrong tables under test.
    ASSERT_NE(iface, 0u) << v.id;
    const MessageDef* trades = fState->M.Iface(iface).FindTable("USTRADES");
    ASSERT_NE(trades, nullptr) << v.id;
    // Each layout lacks exactly its own column of the four: for IFC_Trade56NB the index of
    // BANKACCID is negative and the other three are found.
    for (const char* field : {"BANKACCID", "PRECISEBALANCE", "TRANTYPE", "DEPOSITINTENT"})
      EXPECT_EQ(trades->OutputIndex(field) < 0, std::string(field) == v.missing) << v.id << " " << field;
    // The same trade is reported again for each layout, and this works only because each has its
    // own USTRADES rows; on a shared table the second pass would meet a trade that is already in a
    // report.
    const Outcome o = Exec("SIMREPORT01", "REPORT", {{"NUMTRADES", "1"}, {"TRADENO", "8100001"}, {"BUYSELL", "B"}}, iface);
    ASSERT_EQ(o.Code, 0) << v.id << ": " << o.Text;
    EXPECT_EQ(Trade("8100001", "B", "REPORTNO", iface), NumberOf(o)) << v.id;
  }
  // After all those reports the default interface's row is still unmarked.
  EXPECT_EQ(Trade("8100001", "B", "REPORTNO"), "");
}

TEST_F(ReportsSettlement, TheScenarioWordAddsTradesOfBothSides) {
  Faults switches;
  ScenarioContext ctx{switches, fClock, [this] { return fState; }};
  // Adds trades 8200001 to 8200033, each with a buying row for the broker and a selling row for
  // the bank. The number after the last gives "?", so exactly the requested count is added.
  ApplyScenario("ustrades n=33", ctx);
  EXPECT_EQ(Trade("8200001", "B", "FIRMID"), kBroker);
  EXPECT_EQ(Trade("8200033", "S", "FIRMID"), kBank);
  EXPECT_EQ(Trade("8200034", "B", "FIRMID"), "?");
  EXPECT_EQ(Exec("SIMREPORT01", "REPORT", {{"TRADENO", "8200033"}, {"BUYSELL", "B"}}).Code, 0);
  // A count of zero is rejected with an exception rather than taken as nothing to add.
  EXPECT_THROW(ApplyScenario("ustrades n=0", ctx), std::runtime_error);
}

}  // namespace
