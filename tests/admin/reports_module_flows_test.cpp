// The flows of the reports module over the program double: withdrawals and
// their packets, accepting one report and a packet, the custodian packets,
// urgent and cancellation reports, editing, the settlement dialogs and the
// trade identity they are opened with, the viewer's answers, the questions
// and the received-reports signal.
#include <algorithm>

#include "foundation/application/signal_manager.h"
#include "marketdata/engine/engine_broadcasts.h"
#include "windows/relations.h"
#include "reports_module_fixture.h"
#include "table/record_helpers.h"
#include "table/table_column_list.h"

namespace admin {
namespace reportstest {
namespace {

using ReportsFlows = ReportsFixture;

// Reads a parameter as a list whichever form it has: an absent one gives an empty list, one
// without items gives its single value, one with items gives them in their order. A result of one
// entry therefore does not tell a plain value from a list of one.
QStringList Values(const table::TVyxParams* Params, const char* Name) {
  QStringList values;
  const table::TVyxParam* param = Params->Find(S(Name));
  if (!param) return values;
  if (param->Items()->Count() == 0) return {rtl::VarToStr(param->Value())};
  for (int i = 0; i < param->Items()->Count(); ++i) values << rtl::VarToStr(param->Items()->GetItem(i)->Value());
  return values;
}

// Looks only at the names on the top level, and a leading dollar sign is enough, so $TRANSID$ and
// $ROWPTR$ both count.
bool AnyDollarParameter(const table::TVyxParams* Params) {
  for (int i = 0; i < Params->Count(); ++i)
    if (Params->GetItem(i)->Name().startsWith(u'$')) return true;
  return false;
}

// ---- Withdrawals ----

TEST_F(ReportsFlows, WithdrawingFromTheTradesWindowFallsBackToTheEarlySettlementReport) {
  // Zero and null in REPORTNO both mean that the trade has no ordinary report, and the withdrawal
  // then takes 77 from EARLYSETTLEREPORTNO. With 12 in REPORTNO the 77 is ignored.
  const struct {
    rtl::Variant reportNo;
    const char* expect;
  } cases[] = {{N(0), "77"}, {rtl::Variant::Null(), "77"}, {N(12), "12"}};
  int64_t trade = 1;
  for (const auto& c : cases) {
    table::TVyxRecord* row = Trade(trade++, "B", {{"STATUS", V("P")}, {"EARLYSETTLEREPORTNO", N(77)}});
    // The null case does not write the column at all, so it stays as it is in a new row.
    if (!c.reportNo.IsNull()) mdtest::SetValue(row, "REPORTNO", c.reportNo);
    Show("USTrades", row);
    fProgram.Calls.clear();
    Run("ReportWd", row);
    ASSERT_EQ(fProgram.Calls.size(), 1u);
    EXPECT_EQ(fProgram.Calls[0].Transaction, S("WD_REPORT"));
    EXPECT_EQ(fProgram.Calls[0].Params->Get(S("REPORTNO")).ToString(), S(c.expect));
    // The double records a confirmation as its text, a bar and the transaction name, here
    // "withdraw report #77|WD_REPORT".
    EXPECT_EQ(fProgram.Confirmations.last(), S("withdraw report #") + S(c.expect) + S("|WD_REPORT"));
  }
  // An empty text counts as no number too.
  rtl::Ref<svctest::CodeContext> context(new svctest::CodeContext(S("ReportWd")));
  // The context is filled by hand because the table's REPORTNO is a number column and the case
  // needs a text. No window or row takes part, and the handler is called without its action.
  context->GetParams()->Put(S("REPORTNO"), V(""));
  context->GetParams()->Put(S("EARLYSETTLEREPORTNO"), N(5));
  fModule->ReportWdExecute(context.get());
  EXPECT_EQ(fProgram.Calls.back().Params->Get(S("REPORTNO")).ToString(), S("5"));
}

TEST_F(ReportsFlows, WithdrawAllAsksAMemberOfTheWithdrawAllGroupEvenWithConfirmationsOff) {
  // The handler works without a context. It runs once before the user joins the group and once
  // after, so membership has to be looked up at each call and not remembered from the first.
  fModule->ReportWdAllExecute(nullptr);
  fProgram.Groups << S("WdAllHbOrders");
  fModule->ReportWdAllExecute(nullptr);
  // Membership widens the question from the user's firm to the whole market, and that wider
  // question carries the forced mark.
  EXPECT_EQ(fProgram.Confirmations, QStringList({S("WITHDRAW REPORTS OF ALL USERS OF THE FIRM|WD_REPORT"),
                                                 S("WITHDRAW ALL REPORTS ON THE MARKET|WD_REPORT|forced")}));
  ASSERT_EQ(fProgram.Calls.size(), 2u);
  // The scope is told to the user only: even the market-wide withdrawal is sent with an empty
  // parameter set.
  EXPECT_EQ(fProgram.Calls[1].Params->Count(), 0);
}

// Supplies a selection of 33 reports, one more than the 32 that the limited withdrawal takes, so a
// single row decides between the two outcomes.
class WithdrawPacket : public ReportsFixture {
protected:
  // 33 active reports in the window, numbered so that text order differs
  // from number order, and the selection of them all.
  void Select33() {
    std::vector<table::TVyxRecord*> rows;
    // The numbers run from 330 for n = 33 down to 11 for n = 1 and are marked in that order.
    // Sorted as text, 101 (n = 10) would come before 11, so neither the selection's order nor a
    // text sort gives the order expected below.
    for (int64_t n = 33; n >= 1; --n)
      rows.push_back(Report(n * 10 + (n % 3), "O", "S", {{"CPFIRMID", V("FIRM_B")}}));
    Show("SentReports", rows.front());
    for (table::TVyxRecord* row : rows) fWindow->Marked.Append(row);
  }
  // at(0) throws when no packet was recorded, so a test asserts the number of packets before it
  // calls this.
  QStringList SentNumbers() const {
    QStringList numbers;
    for (const auto& set : fProgram.Packets.at(0).Sets) numbers << set->Get(S("REPORTNO")).ToString();
    return numbers;
  }
};

TEST_F(WithdrawPacket, AnExchangeAdministratorIsAskedAndSendsTheLowest32) {
  fHost.fAdministrator = true;
  fProgram.Groups << S("WdAllHbOrders");
  Select33();
  fProgram.Answers = {forms::mrYes};
  Run("ReportWdPkt", nullptr);
  ASSERT_EQ(fProgram.Questions.size(), 1u);
  EXPECT_EQ(fProgram.Questions[0].Message, S("Not more than 32 reports can be withdrawn at once"));
  EXPECT_EQ(fProgram.Questions[0].Details, S("You've selected 33 reports. Whould you like to withdraw first 32 ones"));
  ASSERT_EQ(fProgram.Packets.size(), 1u);
  EXPECT_EQ(fProgram.Packets[0].Transaction, S("WD_REPORT"));
  // Runs from 11 (n = 1) to 322 (n = 32). The highest number, 330, is the one left out.
  QStringList expected;
  for (int64_t n = 1; n <= 32; ++n) expected << QString::number(n * 10 + (n % 3));
  EXPECT_EQ(SentNumbers(), expected);
  EXPECT_EQ(fProgram.Confirmations, QStringList({S("withdraw 32 reports|WD_REPORT")}));
  // The first set is report 11 and its label begins with that number. The label travels in the set
  // as a parameter but is marked invisible.
  EXPECT_TRUE(rtl::VarToStr(fProgram.Packets[0].Sets[0]->Get(S("$TRANSID$"))).startsWith(S("#11 (")));
  EXPECT_FALSE(fProgram.Packets[0].Sets[0]->Find(S("$TRANSID$"))->Visible());

  // Only the packets are cleared. Questions and confirmations of the first run remain, so the
  // second run is judged by its packets alone.
  fProgram.Packets.clear();
  fProgram.Answers = {forms::mrNo};
  Run("ReportWdPkt", nullptr);
  EXPECT_TRUE(fProgram.Packets.empty()) << "No sends nothing";
}

// The same 33 rows without the administrator flag and the group go out whole, which shows that 32
// is not a limit of the packet itself.
TEST_F(WithdrawPacket, AFirmUserSendsAll33WithoutAQuestion) {
  Select33();
  Run("ReportWdPkt", nullptr);
  EXPECT_TRUE(fProgram.Questions.empty());
  ASSERT_EQ(fProgram.Packets.size(), 1u);
  EXPECT_EQ(fProgram.Packets[0].Sets.size(), 33u);
}

// Status W and status M both count as inactive. With nothing left to withdraw the user gets a
// notice that can only be closed, not a choice.
TEST_F(WithdrawPacket, OnlyInactiveReportsShowTheWarningAndSendNothing) {
  table::TVyxRecord* a = Report(1, "W", "S");
  table::TVyxRecord* b = Report(2, "M", "S");
  Show("SentReports", a, {a, b});
  Run("ReportWdPkt", nullptr);
  ASSERT_EQ(fProgram.Questions.size(), 1u);
  EXPECT_EQ(fProgram.Questions[0].Message, S("No active reports in the selection to withdraw"));
  EXPECT_EQ(fProgram.Questions[0].Buttons, QList<int>({forms::mrClose}));
  EXPECT_TRUE(fProgram.Packets.empty());
}

// ---- Accepting a packet ----

TEST_F(ReportsFlows, AMixedAcceptPacketSendsNothing) {
  // Rows are examined in the selection's order, whose first row decides the
  // type; any active row of another type makes the packet mixed.
  table::TVyxRecord* inactive = Report(1, "W", "S");
  // Active reports 2 and 3 are of types C and S, so they differ from each other, and report 2 also
  // differs from the first row's S.
  table::TVyxRecord* a = Report(2, "O", "C");
  table::TVyxRecord* b = Report(3, "O", "S");
  Show("ReceivedReports", inactive, {inactive, a, b});
  Run("ReportAcceptPkt", nullptr);
  ASSERT_EQ(fProgram.Questions.size(), 1u);
  EXPECT_EQ(fProgram.Questions[0].Message, S("Select reports of the same type please"));
  EXPECT_TRUE(fProgram.Packets.empty());
  // The types are compared before the user is asked to confirm, so a refused packet leaves no
  // confirmation behind.
  EXPECT_TRUE(fProgram.Confirmations.isEmpty());
}

TEST_F(ReportsFlows, AReportOfTwoTradesIsAcceptedWithListsOrderedByTradeNumber) {
  // Trade 502 is added before 501, so the table's order is the reverse of the expected one. Trade
  // 700 answers report 99, which is not selected, and must not turn up in any set.
  Trade(502, "S", {{"CPREPORTNO", N(40)}});
  Trade(501, "B", {{"CPREPORTNO", N(40)}});
  Trade(600, "S", {{"CPREPORTNO", N(41)}});
  Trade(700, "B", {{"CPREPORTNO", N(99)}});
  table::TVyxRecord* two = Report(40, "O", "S", {{"REPORTKIND", V("S")}, {"FIRMID", V("FIRM_A")}});
  table::TVyxRecord* one = Report(41, "O", "S", {{"FIRMID", V("FIRM_A")}});
  // The rows are marked as 41, then 40, yet the sets below come as 40, then 41: they follow the
  // report number and not the selection.
  Show("ReceivedReports", one, {one, two});
  Run("ReportAcceptPkt", nullptr);
  ASSERT_EQ(fProgram.Packets.size(), 1u);
  const auto& sets = fProgram.Packets[0].Sets;
  EXPECT_EQ(fProgram.Packets[0].Transaction, S("REPORT"));
  EXPECT_EQ(fProgram.Confirmations, QStringList({S("accept 2 execution reports|REPORT")}));
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(Values(sets[0].get(), "TRADENO"), QStringList({S("501"), S("502")}));
  // The sides run parallel to the trade numbers, 501 with B and 502 with S. Sorting one list
  // without the other would report a trade on the wrong side.
  EXPECT_EQ(Values(sets[0].get(), "BUYSELL"), QStringList({S("B"), S("S")}));
  EXPECT_EQ(Values(sets[0].get(), "CLEARINGTYPE"), QStringList({S("S")})) << "an urgent report of type S";
  EXPECT_EQ(Values(sets[1].get(), "TRADENO"), QStringList({S("600")}));
  EXPECT_EQ(Values(sets[1].get(), "BUYSELL"), QStringList({S("S")}));
  // Report 41 has no REPORTKIND, so its set gets no CLEARINGTYPE; report 40 has kind S and does.
  EXPECT_EQ(sets[1]->Find(S("CLEARINGTYPE")), nullptr);
  // The count stays in the set as a hidden null parameter, so the test looks at its value and its
  // visibility rather than for its absence.
  EXPECT_TRUE(sets[1]->Get(S("NUMTRADES")).IsNull());
  EXPECT_FALSE(sets[1]->Find(S("NUMTRADES"))->Visible());
}

// The plain name with "OPR_" put before it would be OPR_CANCEL_TRADE, which
// cancels the trade itself: each accepted kind has its administrator form.
TEST_F(ReportsFlows, AnAdministratorsAcceptPacketSendsTheAdministratorFormOfEachReport) {
  // Each row pairs a report type with the trade column that holds the received report's number.
  // Type E is looked up through EARLYSETTLECPREPORTNO, the other two through CPREPORTNO.
  const struct {
    const char* type;
    const char* column;
    const char* user;
    const char* admin;
    const char* confirmation;
  } cases[] = {{"C", "CPREPORTNO", "CANCEL_TRADE", "OPR_CANCEL_USTRADE", "accept 2 cancellation reports"},
               {"E", "EARLYSETTLECPREPORTNO", "EARLY_SETTLE", "OPR_EARLY_SETTLE", "accept 2 early settlement reports"},
               {"S", "CPREPORTNO", "REPORT", "OPR_REPORT", "accept 2 execution reports"}};
  // One number serves as report number and trade number. Each of the six rounds takes two fresh
  // ones, 10 and 11 up to 20 and 21, so rows left by earlier rounds cannot match.
  int64_t number = 10;
  for (const auto& c : cases) {
    for (const bool admin : {false, true}) {
      fHost.fAdministrator = admin;
      table::TVyxRecord* a = Report(number, "O", c.type, {{"CPFIRMID", V("FIRM_B")}});
      table::TVyxRecord* b = Report(number + 1, "O", c.type);
      Trade(number, "B", {{c.column, N(number)}});
      Trade(number + 1, "S", {{c.column, N(number + 1)}});
      number += 2;
      Show("ReceivedReports", a, {a, b});
      fProgram.Packets.clear();
      fProgram.Confirmations.clear();
      Run("ReportAcceptPkt", nullptr);
      ASSERT_EQ(fProgram.Packets.size(), 1u) << c.type;
      EXPECT_EQ(fProgram.Packets[0].Transaction, S(admin ? c.admin : c.user)) << c.type;
      EXPECT_NE(fProgram.Packets[0].Transaction, S("OPR_CANCEL_TRADE"));
      EXPECT_EQ(fProgram.Confirmations.value(0).section(u'|', 0, 0), S(c.confirmation));
      // The number has already moved on by two: in the first round it is 12 here, and the first
      // set must hold trade 10.
      EXPECT_EQ(Values(fProgram.Packets[0].Sets[0].get(), "TRADENO"), QStringList({QString::number(number - 2)}))
          << "the trades of an early-settlement report by its early-settlement number";
      if (admin) {
        // The administrator acts in the name of the report's CPFIRMID, the firm the report is
        // addressed to. Only the first report has that field filled, so only its set is checked.
        EXPECT_EQ(fProgram.Packets[0].Sets[0]->Get(S("USERFIRMID")).ToString(), S("ADMIN@FIRM_B"));
      }
    }
  }
  EXPECT_EQ(AdminTransaction(S("CANCEL_TRADE")), S("OPR_CANCEL_USTRADE"));
}

TEST_F(ReportsFlows, AnAcceptPacketWithoutTheTradesTableDoesNothing) {
  mdtest::Store empty;
  fHost.fStore = empty.get();
  // Sending the broadcast again with a store that has no tables takes the trades table away from
  // the module. The assertion after it makes sure of that, or the test would prove nothing.
  marketdata::TInitializeDataHandlersBroadcast init(nullptr, empty.get());
  fModule->HandleBroadcast(&init);
  ASSERT_EQ(fModule->UsTradesTable(), nullptr);
  table::TVyxRecord* a = Report(1, "O", "S");
  table::TVyxRecord* b = Report(2, "O", "S");
  Show("ReceivedReports", a, {a, b});
  Run("ReportAcceptPkt", nullptr);
  EXPECT_TRUE(fProgram.Packets.empty());
  // Unlike a mixed packet, this case ends silently, with no warning to the user.
  EXPECT_TRUE(fProgram.Questions.empty());
}

// ---- Custodian packets ----

TEST_F(ReportsFlows, CustodianPacketsGoByTradeSellingSideFirstWithoutALimit) {
  // The user is put into the group that limits report withdrawals, to show that the limit does not
  // reach custodian packets: all 80 trades go in one.
  fProgram.Groups << S("WdAllHbOrders");
  std::vector<table::TVyxRecord*> rows;
  // Rows are added from trade 40 down and B before S, the reverse of the expected order in both
  // respects.
  for (int64_t n = 40; n >= 1; --n) {
    rows.push_back(Trade(n, "B", {{"CUSTODIANCONFIRM", V("W")}}));
    rows.push_back(Trade(n, "S", {{"CUSTODIANCONFIRM", V("W")}}));
  }
  // A blank CUSTODIANCONFIRM marks a trade that awaits no answer: 81 rows are marked and 80 are
  // sent.
  rows.push_back(Trade(100, "B", {{"CUSTODIANCONFIRM", V(" ")}}));
  Show("USTrades", rows.front());
  for (table::TVyxRecord* row : rows) fWindow->Marked.Append(row);
  Run("CustodianDeclinePkt", nullptr);
  EXPECT_TRUE(fProgram.Questions.empty());
  ASSERT_EQ(fProgram.Packets.size(), 1u);
  const auto& sets = fProgram.Packets[0].Sets;
  ASSERT_EQ(sets.size(), 80u);
  EXPECT_EQ(fProgram.Packets[0].Transaction, S("CONFIRM_TRADE"));
  // Trade n takes places 2(n - 1) for S and 2(n - 1) + 1 for B, so place 79 is the B side of trade
  // 40.
  EXPECT_EQ(sets[0]->Get(S("$TRANSID$")).ToString(), S("#1 (S)"));
  EXPECT_EQ(sets[1]->Get(S("$TRANSID$")).ToString(), S("#1 (B)"));
  EXPECT_EQ(sets[79]->Get(S("$TRANSID$")).ToString(), S("#40 (B)"));
  EXPECT_EQ(sets[0]->Get(S("ACCEPTDECLINE")).ToString(), S("D"));
  EXPECT_EQ(fProgram.Confirmations, QStringList({S("decline 80 trades|CONFIRM_TRADE")}));

  table::TVyxRecord* blank = rows.back();
  // Neither marked entry has W in CUSTODIANCONFIRM, so the packet would be empty and the user gets
  // a notice instead.
  Show("USTrades", blank, {blank, blank});
  fProgram.Packets.clear();
  Run("CustodianConfirmPkt", nullptr);
  EXPECT_TRUE(fProgram.Packets.empty());
  EXPECT_EQ(fProgram.Questions.back().Message, S("No trades in the selection to confirm/decline"));
}

// ---- Accepting one report ----

TEST_F(ReportsFlows, ClassifyReportByTypeKindAndTrade) {
  // For type C the trade decides: D makes it a margin call, N an ordinary trade. For type S the
  // report's kind decides, and a missing kind counts as several trades, just as M does.
  const struct {
    const char* reportType;
    const char* reportKind;  // nullptr: null
    const char* tradeType;
    TReportType expect;
  } cases[] = {{"C", "1", "N", rtCancelUsTrade}, {"C", "1", "D", rtCancelMarginCall}, {"E", nullptr, "j", rtEarlySettle},
               {"O", nullptr, "r", rtOpenRepo},  {"S", "1", "N", rtSingleTrade},      {"S", "S", "N", rtSimple},
               {"S", nullptr, "N", rtMultiTrade}, {"S", "M", "N", rtMultiTrade}};
  // The number is report number, trade number and CPREPORTNO at once, so each report finds exactly
  // the trade made for it.
  int64_t number = 1;
  for (const auto& c : cases) {
    table::TVyxRecord* report = Report(number, "O", c.reportType);
    if (c.reportKind) mdtest::SetValue(report, "REPORTKIND", V(c.reportKind));
    Trade(number, "B", {{"TYPE", V(c.tradeType)}, {"CPREPORTNO", N(number)}});
    Show("ReceivedReports", report);
    rtl::Ref<svctest::CodeContext> context = ContextOf("ReportAccept", report);
    table::TVyxRecord* trade = nullptr;
    table::TVyxRecord* found = nullptr;
    // False means that the parameters come from a report row. The trade and the report are handed
    // back through the last two arguments.
    EXPECT_EQ(fModule->ClassifyReport(false, context->GetParams(), trade, found), c.expect) << c.reportType << c.tradeType;
    ++number;
  }
  // From the trades window the report is found by the counterparty's number.
  table::TVyxRecord* trade = Trade(900, "S", {{"STATUS", V("U")}, {"CPREPORTNO", N(3)}});
  Show("USTrades", trade);
  rtl::Ref<svctest::CodeContext> context = ContextOf("UsTradesAccept", trade);
  table::TVyxRecord *t = nullptr, *r = nullptr;
  // Trade 900 names report 3, the type E report of the third case above. The trade handed back is
  // the focused one and not trade 3, although both carry that report number.
  EXPECT_EQ(fModule->ClassifyReport(true, context->GetParams(), t, r), rtEarlySettle);
  EXPECT_EQ(t, trade);
  EXPECT_EQ(table::AsInt64(r, S("REPORTNO")), 3);
}

TEST_F(ReportsFlows, AReportNotDownloadedYetSendsNothing) {
  // The report exists but no trade names it in CPREPORTNO. The module takes that for tables still
  // loading, and asks the user to retry instead of sending a report without trades.
  table::TVyxRecord* report = Report(5, "O", "S", {{"REPORTKIND", V("1")}});
  Show("ReceivedReports", report);
  Run("ReportAccept", report);
  ASSERT_EQ(fProgram.Questions.size(), 1u);
  EXPECT_EQ(fProgram.Questions[0].Message,
            S("\"Unsettled Trades\" and \"Reports\" tables are not completly downloaded yet"));
  EXPECT_EQ(fProgram.Questions[0].Details, S("Try again later."));
  EXPECT_TRUE(fProgram.Calls.empty());
  EXPECT_TRUE(fProgram.Dialogs.empty());
}

TEST_F(ReportsFlows, ASingleTradeReportIsAcceptedDirectlyExceptByClearingAndTechnicalAdministrators) {
  // Kind 1 makes this a single-trade report, the kind that can be accepted without opening a
  // dialog.
  table::TVyxRecord* report = Report(5, "O", "S", {{"REPORTKIND", V("1")}, {"FIRMID", V("FIRM_A")}});
  Trade(321, "S", {{"CPREPORTNO", N(5)}, {"URGENCYFLAG", V("Y")}});
  Show("ReceivedReports", report);
  Run("ReportAccept", report);
  ASSERT_EQ(fProgram.Calls.size(), 1u);
  EXPECT_EQ(fProgram.Calls[0].Transaction, S("REPORT"));
  const table::TVyxParams* sent = fProgram.Calls[0].Params.get();
  // Exactly three parameters are sent. The context was loaded from the whole report row, and none
  // of its other fields may come along.
  EXPECT_EQ(sent->Count(), 3);
  EXPECT_EQ(sent->Get(S("NUMTRADES")).ToInt64(), 1);
  EXPECT_EQ(sent->Get(S("TRADENO")).ToInt64(), 321);
  EXPECT_EQ(sent->Get(S("BUYSELL")).ToString(), S("S"));
  EXPECT_EQ(fProgram.Confirmations, QStringList({S("accept report for trade #321|REPORT")}));
  EXPECT_TRUE(fProgram.Questions.empty()) << "an urgent trade is not questioned";

  // The same report is accepted again under each role. Both are led to the report dialog in accept
  // mode, and nothing is sent before they use it.
  for (const char* role : {"ClearAdmin", "TechAdmin"}) {
    fProgram.Role = S(role);
    fProgram.Calls.clear();
    fProgram.Dialogs.clear();
    Run("ReportAccept", report);
    EXPECT_TRUE(fProgram.Calls.empty()) << role;
    ASSERT_EQ(fProgram.Dialogs.size(), 1u) << role;
    EXPECT_EQ(fProgram.Dialogs[0].ClassName, S("TdlgTransReport"));
    EXPECT_EQ(fProgram.Dialogs[0].Mode, transactions::dmAccept);
  }
}

TEST_F(ReportsFlows, ACancellationReportOfAMarginCallIsAcceptedDirectlyOfOtherTradesInTheRejectionDialog) {
  table::TVyxRecord* marginCall = Report(5, "O", "C");
  // Type D sends the acceptance of report 5 straight away, while type N on trade 12 leads report 6
  // to the dialog.
  Trade(11, "B", {{"TYPE", V("D")}, {"CPREPORTNO", N(5)}});
  table::TVyxRecord* rejection = Report(6, "O", "C", {{"COMPBS", V("B")}, {"COMPVAL", rtl::Variant(12.5)}});
  Trade(12, "S", {{"TYPE", V("N")}, {"CPREPORTNO", N(6)}});

  Show("ReceivedReports", marginCall);
  Run("ReportAccept", marginCall);
  ASSERT_EQ(fProgram.Calls.size(), 1u);
  EXPECT_EQ(fProgram.Calls[0].Transaction, S("CANCEL_TRADE"));
  EXPECT_EQ(fProgram.Confirmations.last(), S("accept report for margin call #11 cancellation|CANCEL_TRADE"));

  Show("ReceivedReports", rejection);
  Run("ReportAccept", rejection);
  // Still the one call made for the margin call: opening the dialog sends nothing by itself.
  EXPECT_EQ(fProgram.Calls.size(), 1u);
  ASSERT_EQ(fProgram.Dialogs.size(), 1u);
  const auto& opened = fProgram.Dialogs[0];
  EXPECT_EQ(opened.ClassName, S("TdlgTransCancelUsTrade"));
  EXPECT_EQ(opened.Mode, transactions::dmAccept);
  // The compensation side and value come from the report's row, so the dialog opens with the terms
  // the counterparty entered.
  EXPECT_EQ(opened.Params->Get(S("COMPBS")).ToString(), S("B"));
  EXPECT_DOUBLE_EQ(opened.Params->Get(S("COMPVAL")).ToDouble(), 12.5);
  // The trade is named by number and side, "12/S", and the dialog looks up its row from that text.
  EXPECT_EQ(opened.Params->Get(S("$ROWPTR$")).ToString(), S("12/S"));
  EXPECT_TRUE(fProgram.Questions.empty()) << "accepting asks nothing about the counterparty's report";
}

TEST_F(ReportsFlows, AMultiTradeReportOpensTheEntryDialogAndRetryCreatesAnOwnReport) {
  table::TVyxRecord* report = Report(8, "O", "S", {{"FIRMID", V("FIRM_A")}});
  // The report has no REPORTKIND and two trades name it, so it is treated as a report of several
  // trades.
  Trade(30, "B", {{"CPREPORTNO", N(8)}});
  Trade(31, "S", {{"CPREPORTNO", N(8)}});
  Show("ReceivedReports", report);
  // Retry from the accept dialog means that the user wants a report of their own instead, and the
  // module opens a second dialog for it.
  fProgram.DialogResults = {forms::mrRetry};
  Run("ReportAccept", report);
  ASSERT_EQ(fProgram.Dialogs.size(), 2u);
  EXPECT_EQ(fProgram.Dialogs[0].Mode, transactions::dmAccept);
  EXPECT_EQ(fProgram.Dialogs[0].Params->Get(S("CPREPORTNO")).ToInt64(), 8);
  EXPECT_EQ(fProgram.Dialogs[1].ClassName, S("TdlgTransReport"));
  EXPECT_EQ(fProgram.Dialogs[1].Mode, transactions::dmEnter);
  // The counterparty's report number is dropped on retry; if it stayed, the second dialog would
  // still be tied to the report it is meant to replace. The two trades are carried over unchanged.
  EXPECT_EQ(fProgram.Dialogs[1].Params->Find(S("CPREPORTNO")), nullptr);
  EXPECT_EQ(fProgram.Dialogs[1].Trades, QStringList({S("30/B"), S("31/S")}));
}

// ---- Urgent and cancellation reports ----

TEST_F(ReportsFlows, TheUrgentReportAsksThenSendsThePlainReportAlsoForAnAdministrator) {
  fHost.fAdministrator = true;
  // CPREPORTNO 9 calls for the first question and URGENCYFLAG N for the second, so this one trade
  // meets both checks in turn.
  table::TVyxRecord* row = Trade(44, "B", {{"STATUS", V("U")}, {"TYPE", V("N")}, {"CPREPORTNO", N(9)}, {"URGENCYFLAG", V("N")}});
  Show("USTrades", row);
  fProgram.Answers = {forms::mrYes, forms::mrYes};
  Run("SimpleReport", row);
  ASSERT_EQ(fProgram.Questions.size(), 2u);
  EXPECT_EQ(fProgram.Questions[0].Message, S("You have received counterparty report #9 for chosen trade already."));
  EXPECT_EQ(fProgram.Questions[0].Details, S("Your report can prevent trade settlement. Continue operation?"));
  EXPECT_EQ(fProgram.Questions[1].Message, S("Not urgent trades are included in report."));
  ASSERT_EQ(fProgram.Calls.size(), 1u);
  // The plain name goes out even for an administrator here, unlike the accept packets, which
  // switch to the OPR_ names.
  EXPECT_EQ(fProgram.Calls[0].Transaction, S("REPORT"));
  EXPECT_EQ(fProgram.Calls[0].Params->Get(S("CLEARINGTYPE")).ToString(), S("S"));

  // A refusal of either question sends nothing.
  fProgram.Calls.clear();
  // The first question is passed and the second refused, so a Yes given earlier must not be enough
  // to send.
  fProgram.Answers = {forms::mrYes, forms::mrCancel};
  Run("SimpleReport", row);
  EXPECT_TRUE(fProgram.Calls.empty());
}

TEST_F(ReportsFlows, QuestionsAreAskedOnlyWhenTheyApply) {
  // Zero, null and text that is not a number all mean that there is no counterparty report. The
  // check passes without bothering the user.
  EXPECT_TRUE(fModule->CheckCpReport(nullptr, N(0), 1));
  EXPECT_TRUE(fModule->CheckCpReport(nullptr, rtl::Variant::Null(), 1));
  EXPECT_TRUE(fModule->CheckCpReport(nullptr, V("abc"), 1));
  EXPECT_TRUE(fModule->CheckNotUrgentTrades(nullptr, V("Y")));
  // With this setting off even a trade marked N passes unasked; with it on, the Y above passed on
  // its own merit.
  fModule->CheckDates = false;
  EXPECT_TRUE(fModule->CheckNotUrgentTrades(nullptr, V("N")));
  EXPECT_TRUE(fProgram.Questions.empty());
  // Answers are used up in the order of the questions: Cancel stops the first check and Yes lets
  // the second pass.
  fProgram.Answers = {forms::mrCancel, forms::mrYes};
  EXPECT_FALSE(fModule->CheckMultiCp(nullptr, 3));
  EXPECT_TRUE(fModule->CheckMultiReport(nullptr, 1));
  ASSERT_EQ(fProgram.Questions.size(), 2u);
  EXPECT_EQ(fProgram.Questions[0].Message, S("Trades with 3 counterparties are included in report."));
  EXPECT_EQ(fProgram.Questions[1].Message,
            S("In the \"ordinary report\" mode 1 report will be entered, one report per each trade."));
  EXPECT_EQ(fProgram.Questions[1].Buttons, QList<int>({forms::mrYes, forms::mrCancel}));
}

TEST_F(ReportsFlows, AnAdministratorsMarginCallCancellationActsForTheFirm) {
  table::TVyxRecord* row = Trade(55, "B", {{"STATUS", V("U")}, {"TYPE", V("D")}, {"FIRMID", V("FIRM_A")}});
  for (const bool admin : {false, true}) {
    fHost.fAdministrator = admin;
    Show("MarginCalls", row);
    fProgram.Calls.clear();
    Run("CancelMarginCall", row);
    ASSERT_EQ(fProgram.Calls.size(), 1u);
    // The administrator's form has its own name and also needs the firm it acts for, taken from
    // the row's FIRMID as ADMIN@FIRM_A. FIRMID itself is removed for both roles.
    EXPECT_EQ(fProgram.Calls[0].Transaction, S(admin ? "OPR_CANCEL_USTRADE" : "CANCEL_TRADE"));
    EXPECT_EQ(fProgram.Calls[0].Params->Find(S("FIRMID")), nullptr);
    // A null and an empty QString compare equal, so for a user this accepts a missing USERFIRMID
    // and an empty one alike.
    EXPECT_EQ(rtl::VarToStr(fProgram.Calls[0].Params->Get(S("USERFIRMID"))), admin ? S("ADMIN@FIRM_A") : QString());
  }
}

// ---- Editing ----

TEST_F(ReportsFlows, EditingWithdrawsThenOpensTheEntryDialogWithTheReportsTrades) {
  table::TVyxRecord* report = Report(70, "O", "S", {{"REPORTKIND", V("M")}});
  // The report is the user's own, so its trades are found through REPORTNO and not CPREPORTNO.
  // Trade 3 belongs to report 71 and must stay out.
  Trade(2, "S", {{"REPORTNO", N(70)}});
  Trade(1, "B", {{"REPORTNO", N(70)}});
  Trade(3, "B", {{"REPORTNO", N(71)}});
  Show("SentReports", report);
  Run("ReportEdit", report);
  ASSERT_EQ(fProgram.Calls.size(), 1u);
  EXPECT_EQ(fProgram.Calls[0].Transaction, S("WD_REPORT"));
  // FIRMID may remain in the set provided it is disabled; both outcomes satisfy this check.
  EXPECT_FALSE(fProgram.Calls[0].Params->Find(S("FIRMID")) && fProgram.Calls[0].Params->Find(S("FIRMID"))->Enabled());
  ASSERT_EQ(fProgram.Dialogs.size(), 1u);
  EXPECT_EQ(fProgram.Dialogs[0].Mode, transactions::dmEdit);
  EXPECT_EQ(fProgram.Dialogs[0].Params->Get(S("REPORTKIND")).ToString(), S("M"));
  // Trade 2 was added first and stays first. Lists for an accept packet are sorted by trade
  // number, the dialog's trades are not.
  EXPECT_EQ(fProgram.Dialogs[0].Trades, QStringList({S("2/S"), S("1/B")})) << "in table order";

  fProgram.Dialogs.clear();
  // When the withdrawal fails the old report still stands, so the entry dialog must not open: a
  // report entered there would come on top of the old one. The user sees the error instead.
  fProgram.JobSucceeds = false;
  Run("ReportEdit", report);
  EXPECT_TRUE(fProgram.Dialogs.empty());
  EXPECT_EQ(fProgram.JobErrors, QStringList({S("Unable to edit report.|(1) refused")}));
}

// ---- Settlement dialogs and the trade identity ----

TEST_F(ReportsFlows, SettlementDialogsOpenOnTheTradesIdentityAfterTheCounterpartyQuestion) {
  table::TVyxRecord* row = Trade(81, "B", {{"STATUS", V("U")}, {"TYPE", V("J")}, {"CPREPORTNO", N(4)}});
  Show("USTrades", row);
  // CPREPORTNO 4 brings up the question about the counterparty's report, and refusing it ends the
  // action before any dialog.
  fProgram.Answers = {forms::mrCancel};
  Run("CancelUsTrade", row);
  EXPECT_TRUE(fProgram.Dialogs.empty()) << "refused";
  fProgram.Answers = {forms::mrYes};
  Run("CancelUsTrade", row);
  ASSERT_EQ(fProgram.Dialogs.size(), 1u);
  EXPECT_EQ(fProgram.Dialogs[0].ClassName, S("TdlgTransCancelUsTrade"));
  EXPECT_EQ(fProgram.Dialogs[0].Mode, transactions::dmEnter);
  const QString identity = fProgram.Dialogs[0].Params->Get(S("$ROWPTR$")).ToString();
  EXPECT_EQ(identity, S("81/B"));
  // The text leads back to the very same row, so the identity works in both directions.
  EXPECT_EQ(FindUsTrade(fStore.get(), identity), row);

  // The other settlement dialogs have to name the trade in the same form, since the same lookup
  // reads it.
  for (const char* action : {"EarlySettleUsTrade", "OpenRepoSettleUsTrade", "TransferSettleUsTrade"}) {
    Run(action, row);
    EXPECT_EQ(fProgram.Dialogs.back().Params->Get(S("$ROWPTR$")).ToString(), S("81/B")) << action;
  }
  EXPECT_EQ(fProgram.Dialogs.back().ClassName, S("TdlgTransTransferSettleUsTrade"));
}

// A parameter set remembered from an earlier dialog is replayed after a
// refresh dropped the row: it names the trade, so it finds that trade or none.
TEST_F(ReportsFlows, ARowDroppedByARefreshOrAReplayedParameterSetNeverGivesAWrongRow) {
  // The S side of trade 90 is added next and outlives this row. A lookup by number alone would
  // find it and hand the dialog the wrong side.
  table::TVyxRecord* row = Trade(90, "B", {{"STATUS", V("U")}, {"TYPE", V("N")}});
  Trade(90, "S", {{"STATUS", V("U")}});
  Show("USTrades", row);
  fProgram.Answers = {forms::mrYes};
  Run("CancelUsTrade", row);
  ASSERT_EQ(fProgram.Dialogs.size(), 1u);
  // The copy outlives the dialog's own parameters, like a set remembered for later use.
  const auto remembered = Copy(fProgram.Dialogs[0].Params.get());

  // The refresh deletes the row under the open dialog.
  fWindow->Current = nullptr;
  // The window's focus was cleared just before, so the double does not keep a pointer to a deleted
  // row.
  row->Delete();
  // No row is found although 90/S is still in the table: the side is part of the identity.
  EXPECT_EQ(UsTradeOfParams(fStore.get(), remembered.get()), nullptr);
  // Another trade takes the place; the same trade comes back as a new row.
  Trade(91, "B");
  EXPECT_EQ(UsTradeOfParams(fStore.get(), remembered.get()), nullptr);
  // The trade returns as a different row object, and the remembered text finds it because it never
  // held a pointer.
  table::TVyxRecord* again = Trade(90, "B", {{"STATUS", V("U")}});
  EXPECT_EQ(UsTradeOfParams(fStore.get(), remembered.get()), again);

  // Text that is not an identity names no row, never an address.
  for (const char* text : {"", "0", "140737488355328", "0x7ffd1234", "90", "/B", "abc/B"}) {
    // A valid identity needs a number, a slash and a side: "90" lacks the side, "/B" the number,
    // and "abc/B" has no number before the slash.
    table::TVyxParams params;
    params.Put(S("$ROWPTR$"), V(text));
    EXPECT_EQ(UsTradeOfParams(fStore.get(), &params), nullptr) << text;
  }
  EXPECT_EQ(UsTradeOfParams(fStore.get(), nullptr), nullptr);
}

TEST_F(ReportsFlows, TheReportEntryFromTheTradesWindowCarriesTheIdentityAndNoFirmForAUser) {
  table::TVyxRecord* row = Trade(95, "S", {{"STATUS", V("G")}, {"TYPE", V("N")}, {"FIRMID", V("FIRM_A")}});
  // This gives the window a filter of its own, TYPE not equal to C, which has to be told apart
  // below from the row's TYPE, N.
  fModule->UsTrades()->Params()->Put(S("TYPE"), V("C"))->SetRelation(table::prNE);
  Show("USTrades", row);
  Run("ReportComplex", row);
  ASSERT_EQ(fProgram.Dialogs.size(), 1u);
  const table::TVyxParams* shown = fProgram.Dialogs[0].Params.get();
  EXPECT_EQ(fProgram.Dialogs[0].ClassName, S("TdlgTransReport"));
  EXPECT_EQ(shown->Get(S("$ROWPTR$")).ToString(), S("95/S"));
  EXPECT_TRUE(shown->Get(S("$COMPLEX$")).ToBoolean());
  // The row carries FIRM_A, but for an ordinary user the firm is taken out before the dialog
  // opens.
  EXPECT_EQ(shown->Find(S("FIRMID")), nullptr);
  ASSERT_NE(shown->Find(S("TYPE")), nullptr) << "the window's own parameters";
  // The relation shows that the window's parameter won: a TYPE loaded from the row would not carry
  // "not equal".
  EXPECT_EQ(shown->Find(S("TYPE"))->Relation(), table::prNE);

  Show("MarginCalls", row);
  Run("Report", row);
  // The same row reported from the margin-calls window is marked as type D, although its TYPE is
  // N: the window decides and not the trade.
  EXPECT_EQ(fProgram.Dialogs.back().Params->Get(S("$TYPE$")).ToString(), S("D"));
}

// ---- The viewer ----

TEST_F(ReportsFlows, TheViewersAnswersEditWithdrawOrAccept) {
  table::TVyxRecord* report = Report(60, "O", "E", {{"FIRMID", V("FIRM_B")}});
  Show("SentReports", report);
  // The viewer's result picks the action that follows. No on a sent report withdraws it, and the
  // firm is again left out of the parameters.
  fProgram.ViewerResult = forms::mrNo;
  Run("ReportViewSent", report);
  // The first figure tells a sent report (1) from a received one (0), and the last part is the
  // report's type.
  ASSERT_EQ(fProgram.Viewers, QStringList({S("1 1 E")}));
  ASSERT_EQ(fProgram.Calls.size(), 1u);
  EXPECT_EQ(fProgram.Calls[0].Transaction, S("WD_REPORT"));
  EXPECT_EQ(fProgram.Calls[0].Params->Find(S("FIRMID")), nullptr);

  Show("ReceivedReports", report);
  // Yes on a received report starts the acceptance. No trade names report 60, so it stops at the
  // notice about tables not downloaded, which is enough to show which path was taken.
  fProgram.ViewerResult = forms::mrYes;
  Run("ReportViewRecv", report);
  EXPECT_EQ(fProgram.Viewers.last(), S("0 1 E"));
  EXPECT_EQ(fProgram.Questions.back().Message.left(20), S("\"Unsettled Trades\" a")) << "accepting a report not downloaded";

  // Retry on a sent report starts editing, and editing begins with a withdrawal.
  fProgram.ViewerResult = forms::mrRetry;
  Show("SentReports", report);
  Run("ReportViewSent", report);
  EXPECT_EQ(fProgram.Calls.back().Transaction, S("WD_REPORT"));
}

// ---- Nothing steering reaches a transaction ----

TEST_F(ReportsFlows, NoAcceptPathSendsOprCancelTrade) {
  fHost.fAdministrator = true;
  // Both trades below are of type D, so the single acceptance sends a transaction at once instead
  // of opening a dialog that would leave no call to inspect.
  table::TVyxRecord* marginCall = Report(5, "O", "C");
  Trade(11, "B", {{"TYPE", V("D")}, {"CPREPORTNO", N(5)}});
  table::TVyxRecord* second = Report(6, "O", "C");
  Trade(12, "B", {{"TYPE", V("D")}, {"CPREPORTNO", N(6)}});
  Show("ReceivedReports", marginCall);
  Run("ReportAccept", marginCall);
  Show("ReceivedReports", marginCall, {marginCall, second});
  Run("ReportAcceptPkt", nullptr);
  QStringList sent;
  for (const auto& call : fProgram.Calls) sent << call.Transaction;
  for (const auto& packet : fProgram.Packets) sent << packet.Transaction;
  // Single calls are collected before packets, hence the order. The single acceptance keeps the
  // plain name even for an administrator, while the packet uses the administrator form.
  EXPECT_EQ(sent, QStringList({S("CANCEL_TRADE"), S("OPR_CANCEL_USTRADE")}));
}

// ---- Window preparation, relations, bank accounts, signal ----

TEST_F(ReportsFlows, ReportWindowsLoadTheTradesAndShowEveryFirmToAnAdministrator) {
  for (const bool admin : {false, true}) {
    fHost.fAdministrator = admin;
    rtl::Ref<svctest::CodeContext> context = ContextOf("ReceivedReports", nullptr);
    fModule->ReceivedReportsPrepare(context.get());
    // A user keeps the filter on CPFIRMID and sees the reports addressed to one firm; for an
    // administrator the parameter is removed altogether.
    EXPECT_EQ(context->GetParams()->Find(S("CPFIRMID")) == nullptr, admin);
  }
  // One entry for each of the two preparations: the trades are requested whatever the role,
  // because accepting a report looks up its trades.
  EXPECT_EQ(fProgram.Pending, QStringList({S("USTRADES"), S("USTRADES")}));
}

TEST_F(ReportsFlows, BankAccountModeHidesTheReportsAccountsAndValue) {
  for (const bool bankAccounts : {false, true}) {
    mdtest::Store store;
    // The mode is recognised by the table's structure: a BANKACCID column in USTRADES is enough,
    // even with no rows.
    if (bankAccounts)
      mdtest::AddTable(store.get(), "USTRADES", {{"TRADENO", table::dtInt64}, {"BANKACCID", table::dtAnsiString, 12}});
    else
      mdtest::AddTable(store.get(), "USTRADES", {{"TRADENO", table::dtInt64}});
    table::TVyxTable* reports = mdtest::AddTable(
        store.get(), "REPORTS",
        {{"REPORTNO", table::dtInt64}, {"TRDACCID", table::dtAnsiString, 12}, {"VALUE", table::dtDouble}});
    fHost.fStore = store.get();
    // This broadcast carries no store, so the module has to get it from the host, which is why the
    // host is pointed at the local one first.
    foundation::TBroadcast created(foundation::irZarelStoreCreated);
    fModule->HandleBroadcast(&created);
    const table::TVyxVisibility expect = bankAccounts ? table::viNothing : table::viRegular;
    EXPECT_EQ(reports->Columns()->Find(S("TRDACCID"))->Visibility(), expect) << bankAccounts;
    EXPECT_EQ(reports->Columns()->Find(S("VALUE"))->Visibility(), expect) << bankAccounts;
    // Only the account and the value are hidden; other columns of the table keep their visibility
    // in both modes.
    EXPECT_EQ(reports->Columns()->Find(S("REPORTNO"))->Visibility(), table::viRegular);
    // The local store ends with this round, so the host gets the fixture's store back before then.
    fHost.fStore = fStore.get();
  }
}

// Keeps a readable log of signals raised and removed, as action name, word and report number. The
// other calls do nothing, so only those two kinds can be checked.
class SignalsDouble : public foundation::ISignalManager {
public:
  bool AppendEvent(controls::TVyxBrowseAction*, foundation::TCaptionStyle, foundation::TSignalItemSettings*, int,
                   foundation::TSignalSeparator, bool) override {
    return true;
  }
  void DeleteEvent(controls::TVyxBrowseAction*) override {}
  void SignalEvent(controls::TVyxBrowseAction* Action, table::TVyxRecord* Row, bool Silent) override {
    Log << Action->objectName() + (Silent ? S(" silent ") : S(" raise ")) + QString::number(table::AsInt64(Row, S("REPORTNO")));
  }
  void RemoveEvent(controls::TVyxBrowseAction* Action, table::TVyxRecord* Row, bool) override {
    Log << Action->objectName() + S(" remove ") + QString::number(table::AsInt64(Row, S("REPORTNO")));
  }
  void ClearEvents(controls::TVyxBrowseAction*) override {}
  void ClearEvents() override {}
  QStringList Log;
};

TEST_F(ReportsFlows, ReceivedReportsOfTheUsersFirmAreSignalled) {
  SignalsDouble signalMenu;
  fHost.Signals = &signalMenu;
  table::TVyxRecord* active = Report(1, "O", "S", {{"CPFIRMID", V("FIRM_B")}});
  table::TVyxRecord* withdrawn = Report(2, "W", "S", {{"CPFIRMID", V("FIRM_B")}});
  table::TVyxRecord* others = Report(3, "O", "S", {{"CPFIRMID", V("FIRM_C")}});
  // Only the moment after a change raises a signal; the same insert reported at the moment before
  // it leaves no entry, so one change is not signalled twice.
  fModule->OnReportsRowChanged(nullptr, active, marketdata::urInsert, marketdata::umAfter, 0);
  fModule->OnReportsRowChanged(nullptr, active, marketdata::urInsert, marketdata::umBefore, 0);
  // Rows from the cache are entered silently, since they are not news to the user. With Replay
  // set, the same call further down raises the signal aloud.
  fModule->OnReportsRowChanged(nullptr, active, marketdata::urInsert, marketdata::umCache, 0);
  // A report that is no longer active takes its signal away instead of raising one.
  fModule->OnReportsRowChanged(nullptr, withdrawn, marketdata::urUpdate, marketdata::umAfter, 0);
  fModule->OnReportsRowChanged(nullptr, others, marketdata::urInsert, marketdata::umAfter, 0);
  fProgram.Replay = true;
  fModule->OnReportsRowChanged(nullptr, active, marketdata::urInsert, marketdata::umCache, 0);
  fModule->SignalOn = false;
  fModule->OnReportsRowChanged(nullptr, active, marketdata::urInsert, marketdata::umAfter, 0);
  // Seven calls leave four entries. Report 3 is addressed to another firm and leaves none, and
  // neither does the last call, made with the signal switched off.
  EXPECT_EQ(signalMenu.Log, QStringList({S("ReceivedReports raise 1"), S("ReceivedReports silent 1"),
                                      S("ReceivedReports remove 2"), S("ReceivedReports raise 1")}));
  bool required = true;
  // The flag is overwritten in both directions: it goes in as true and comes out false while the
  // signal is off and no window needs the table, then turns true again once one does.
  fModule->OnReportsRefresh(nullptr, 0, required);
  EXPECT_FALSE(required);
  fProgram.InUse = true;
  fModule->OnReportsRefresh(nullptr, 0, required);
  EXPECT_TRUE(required) << "a window on the unsettled trades keeps the reports refreshed";
}

TEST_F(ReportsFlows, TheReceivedReportsAreLoadedForTheSignalOnlyWhenItIsOnAndTheWindowAccessible) {
  QAction* received = fModule->FindReportsAction(S("ReceivedReports"));
  // Both conditions are needed. An accessible window with the signal off, or a signal for a window
  // the user may not open, loads nothing.
  const struct {
    bool accessible, on, loads;
  } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const auto& c : cases) {
    fHost.fAccessible.clear();
    // The host grants access by the action object itself, so the set must hold the very action the
    // module looks up.
    if (c.accessible) fHost.fAccessible.insert(received);
    fModule->SignalOn = c.on;
    fProgram.Loaded.clear();
    foundation::TBroadcast load(foundation::irLoadSignalTables);
    fModule->HandleBroadcast(&load);
    EXPECT_EQ(fProgram.Loaded, c.loads ? QStringList({S("REPORTS")}) : QStringList()) << c.accessible << c.on;
  }
}

TEST_F(ReportsFlows, ReportWindowsFollowTheFirmMasterAndAnAdministratorSeesNoReceivedReportsUntilAFirmIsChosen) {
  for (const bool admin : {false, true}) {
    fHost.fAdministrator = admin;
    controls::TVyxBrowseAction firms;
    firms.setObjectName(S("Firms"));
    windows::TMasterPeer master(&firms, S("FIRMID"));
    // The broadcast carries the administrator flag itself, and the test keeps it equal to the
    // host's so that the two cannot disagree.
    windows::TRegisterRelationsBroadcast relations(nullptr, admin, &master);
    fModule->HandleBroadcast(&relations);
    ASSERT_EQ(master.Count(), 3);
    windows::TDetailPeer* received = master.Find(S("ReceivedReports"));
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->Relation(), table::prEQ);
    EXPECT_TRUE(received->Options().Contains(table::poFirmId));
    // Until a firm is chosen, this parameter asks for report number -1, which matches no report,
    // so the administrator's window starts empty. It is kept invisible and out of what is stored,
    // because it is not a filter of the user's.
    table::TVyxParam* faker = received->Fakers()->Find(S("REPORTNO"));
    EXPECT_EQ(faker != nullptr, admin);
    if (faker) {
      EXPECT_EQ(faker->Value().ToInt64(), -1);
      EXPECT_FALSE(faker->Visible());
      EXPECT_FALSE(faker->Options().Contains(table::poStorable));
    }
    EXPECT_EQ(master.Find(S("SentReports"))->Fakers()->Count(), 0);
  }
}

TEST_F(ReportsFlows, ParametersThatSteerTheProgramAreNeverSentByTheProgramsHost) {
  // The program's host strips them; the double records what the module hands over.
  table::TVyxRecord* row = Trade(96, "B", {{"STATUS", V("U")}, {"TYPE", V("D")}});
  Show("MarginCalls", row);
  Run("CancelMarginCall", row);
  ASSERT_EQ(fProgram.Calls.size(), 1u);
  // This action hands over no dollar parameter at all. Packets differ: their sets still carry
  // $TRANSID$ when the double records them.
  EXPECT_FALSE(AnyDollarParameter(fProgram.Calls[0].Params.get()));
}

}  // namespace
}  // namespace reportstest
}  // namespace admin
