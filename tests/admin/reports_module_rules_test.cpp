// The reportability rule, the enabling of every action by the active window
// and its current row, the presence of the actions in a session, the
// catalogue and the texts of the reports module.
#include <QKeySequence>

#include "controls/actions/multi_action.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/engine/engine_broadcasts.h"
#include "reports_module_fixture.h"
#include "table/table_column_list.h"
#include "table_actions/action_group.h"

namespace admin {
namespace reportstest {
namespace {

using ReportsRules = ReportsFixture;

// Table-driven check of CanReportTrade. Role and instrument are set on the fixture's host and
// program, while the row, the urgency and the mode are arguments, so a case spans all three
// sources. Rows run from ordinary mode through special mode to an administrator in special mode.
TEST_F(ReportsRules, CanReportTradeByTypeSideInstrumentTransferTypeAndMode) {
  struct Case {
    const char* type;
    const char* side;
    const char* tranType;  // nullptr: the table has no TRANTYPE
    // Copied into the program state before each call; 0 stands for no instrument. It decides only
    // the 'r' buys in special mode: u'Z' admits the trade, u'C' refuses it.
    char16_t instrument;
    bool special;
    bool admin;
    bool expect;
  };
  // The 'F' rows show how the transfer type and side combine. With "344" a buy is refused and a
  // sell passes; a table with no TRANTYPE column gives the same two answers; with "100" the buy
  // passes too, so the side matters only for the first two situations.
  const Case cases[] = {
      // Ordinary mode: every letter but 'H' and 'h'; 'F' transfers only on the selling side.
      {"N", "B", "", 0, false, false, true},
      {"D", "S", "", 0, false, false, true},
      {"H", "B", "", 0, false, false, false},
      {"h", "S", "", 0, false, false, false},
      {"F", "B", "344", 0, false, false, false},
      {"F", "S", "344", 0, false, false, true},
      {"F", "B", nullptr, 0, false, false, false},
      {"F", "S", nullptr, 0, false, false, true},
      {"F", "B", "100", 0, false, false, true},
      // Special mode of a user: margin calls, and buys of deposits on 'r' trades.
      {"D", "B", "", 0, true, false, true},
      {"r", "B", "", u'Z', true, false, true},
      {"r", "S", "", u'Z', true, false, false},
      {"r", "B", "", u'C', true, false, false},
      {"N", "B", "", 0, true, false, false},
      {"F", "S", "344", 0, true, false, false},
      // An administrator falls back to the ordinary rules.
      {"N", "B", "", 0, true, true, true},
      {"h", "B", "", 0, true, true, false},
  };
  // A second store is needed because the fixture's trades table has a TRANTYPE column. An absent
  // column and an empty value are different inputs: 'F' is tested here against a layout that
  // cannot hold the field at all.
  mdtest::Store bare;
  table::TVyxTable* noTranType = mdtest::AddTable(
      bare.get(), "USTRADES", {{"TRADENO", table::dtInt64}, {"BUYSELL", table::dtChar, 1}, {"TYPE", table::dtChar, 1}});
  int64_t number = 1;
  for (const Case& c : cases) {
    // Both values must be in place before CanReportTrade runs, since it receives neither as an
    // argument. They stay set after the loop, so each case has to write them anew.
    fHost.fAdministrator = c.admin;
    fProgram.Instrument = c.instrument;
    table::TVyxRecord* row = c.tranType
                                 ? Trade(number, c.side, {{"TYPE", V(c.type)}, {"TRANTYPE", V(c.tranType)}})
                                 : mdtest::AddRow(noTranType, {{"TRADENO", N(number)}, {"BUYSELL", V(c.side)}, {"TYPE", V(c.type)}});
    ++number;
    // The expected value has no urgency part: each case must give the same answer with the flag
    // off and on, so a rule that began to depend on urgency would fail here.
    for (const bool urgent : {false, true})
      EXPECT_EQ(fModule->CanReportTrade(row, urgent, c.special), c.expect)
          << c.type << c.side << (c.tranType ? c.tranType : "(none)") << " special " << c.special << " admin " << c.admin
          << " urgent " << urgent;
  }
  // No current row means not reportable. The call must return false instead of reading fields
  // through the null pointer.
  EXPECT_FALSE(fModule->CanReportTrade(nullptr, false, false));
}

TEST_F(ReportsRules, IsReportableWhenAnyModeAdmitsTheRow) {
  // Meets the instrument condition of the special mode, so the refusals below cannot come from a
  // missing instrument. 'N' passes through the ordinary mode alone, while 'h' and the buying "344"
  // transfer are turned down by both modes.
  fProgram.Instrument = u'Z';
  EXPECT_TRUE(fModule->IsReportable(Trade(1, "B", {{"TYPE", V("N")}})));
  EXPECT_FALSE(fModule->IsReportable(Trade(2, "B", {{"TYPE", V("h")}})));
  EXPECT_FALSE(fModule->IsReportable(Trade(3, "B", {{"TYPE", V("F")}, {"TRANTYPE", V("344")}})));
  EXPECT_TRUE(fModule->IsReportable(Trade(4, "S", {{"TYPE", V("F")}, {"TRANTYPE", V("344")}})));
}

// Each rule reads only the window's code, whether one or several rows are
// selected, and the current row.
TEST_F(ReportsRules, EveryUpdateRuleOverFakeWindows) {
  using Values = std::initializer_list<std::pair<const char*, rtl::Variant>>;
  // One action judged in one window over one current row. The listed values overwrite those the
  // row helper supplies; a field that is not listed keeps the helper's value.
  struct Case {
    const char* action;
    const char* window;
    bool report;  // a REPORTS row, else a USTRADES row
    Values values;
    // Adds a second row of the same table to the selection while the current row stays the first.
    // Single actions must go off and packet actions on: ReportAccept and ReportAcceptPkt swap
    // answers over the same "O" row.
    bool several;
    bool expect;
  };
  // Many cases come in pairs that differ in one input, which pins the input a rule depends on.
  // UsTradesAccept, for instance, is on with CPREPORTNO 7 or with EARLYSETTLECPREPORTNO 7 alone,
  // but off with CPREPORTNO 0, so zero counts as no number. When adding a rule, add both the
  // enabling and the refusing neighbour.
  const Case cases[] = {
      {"Report", "USTrades", false, {{"STATUS", V("G")}, {"TYPE", V("N")}}, false, true},
      {"Report", "USTrades", false, {{"STATUS", V("P")}, {"TYPE", V("N")}}, false, false},
      {"Report", "USTrades", false, {{"STATUS", V("U")}, {"TYPE", V("F")}, {"TRANTYPE", V("100")}}, false, false},
      {"Report", "USTrades", false, {{"STATUS", V("N")}, {"TYPE", V("N")}}, true, false},
      {"Report", "SentReports", false, {{"STATUS", V("N")}, {"TYPE", V("N")}}, false, false},
      // The margin-calls window and the complex report use the special mode.
      {"Report", "MarginCalls", false, {{"STATUS", V("G")}, {"TYPE", V("D")}}, false, true},
      {"Report", "MarginCalls", false, {{"STATUS", V("G")}, {"TYPE", V("N")}}, false, false},
      {"ReportComplex", "USTrades", false, {{"STATUS", V("G")}, {"TYPE", V("N")}}, false, false},
      {"ReportComplex", "USTrades", false, {{"STATUS", V("U")}, {"TYPE", V("D")}}, false, true},
      {"SimpleReport", "USTrades", false, {{"STATUS", V("U")}, {"TYPE", V("N")}}, false, true},
      {"SimpleReport", "USTrades", false, {{"STATUS", V("N")}, {"TYPE", V("N")}}, false, false},
      {"SimpleReportIntermidiate", "MarginCalls", false, {{"STATUS", V("G")}, {"TYPE", V("D")}}, false, false},
      {"ReportWd", "USTrades", false, {{"STATUS", V("P")}}, false, true},
      {"ReportWd", "MarginCalls", false, {{"STATUS", V("U")}, {"EARLYSETTLESTATUS", V("P")}}, false, true},
      {"ReportWd", "USTrades", false, {{"STATUS", V("U")}}, false, false},
      {"ReportWd", "SentReports", true, {{"STATUS", V("O")}}, false, true},
      {"ReportWd", "Reports", true, {{"STATUS", V("M")}}, false, false},
      {"ReportWd", "ReceivedReports", true, {{"STATUS", V("O")}}, false, false},
      {"ReportWdPkt", "SentReports", true, {{"STATUS", V("O")}}, true, true},
      {"ReportWdPkt", "SentReports", true, {{"STATUS", V("O")}}, false, false},
      {"ReportEdit", "USTrades", false, {{"STATUS", V("P")}}, false, true},
      {"ReportEdit", "SentReports", true, {{"STATUS", V("O")}, {"REPORTTYPE", V("S")}}, false, true},
      {"ReportEdit", "SentReports", true, {{"STATUS", V("O")}, {"REPORTTYPE", V("C")}}, false, false},
      {"ReportEdit", "MarginCalls", false, {{"STATUS", V("P")}}, false, false},
      {"ReportAccept", "ReceivedReports", true, {{"STATUS", V("O")}}, false, true},
      {"ReportAccept", "ReceivedReports", true, {{"STATUS", V("O")}}, true, false},
      {"ReportAcceptPkt", "ReceivedReports", true, {{"STATUS", V("O")}}, true, true},
      {"ReportAcceptPkt", "ReceivedReports", true, {{"STATUS", V("O")}}, false, false},
      {"UsTradesAccept", "USTrades", false, {{"STATUS", V("U")}, {"CPREPORTNO", N(7)}}, false, true},
      {"UsTradesAccept", "USTrades", false, {{"STATUS", V("U")}, {"EARLYSETTLECPREPORTNO", N(7)}}, false, true},
      {"UsTradesAccept", "USTrades", false, {{"STATUS", V("U")}, {"CPREPORTNO", N(0)}}, false, false},
      {"ReportView", "Reports", true, {{"STATUS", V("M")}}, false, true},
      {"ReportView", "Reports", true, {{"STATUS", V("W")}}, false, false},
      {"ReportViewSent", "SentReports", true, {{"STATUS", V("O")}}, false, true},
      {"ReportViewRecv", "ReceivedReports", true, {{"STATUS", V("W")}}, false, true},
      {"ReportViewRecv", "SentReports", true, {{"STATUS", V("O")}}, false, false},
      {"CancelMarginCall", "MarginCalls", false, {{"STATUS", V("U")}}, false, true},
      {"CancelMarginCall", "USTrades", false, {{"STATUS", V("U")}}, false, false},
      {"CancelUsTrade", "USTrades", false, {{"STATUS", V("U")}, {"TYPE", V("J")}}, false, true},
      {"CancelUsTrade", "USTrades", false, {{"STATUS", V("U")}, {"TYPE", V("D")}}, false, false},
      {"EarlySettleUsTrade", "USTrades", false, {{"STATUS", V("U")}, {"TYPE", V("j")}}, false, true},
      {"EarlySettleUsTrade", "USTrades", false, {{"STATUS", V("U")}, {"TYPE", V("j")}, {"URGENCYFLAG", V("Y")}}, false, false},
      {"OpenRepoSettleUsTrade", "USTrades", false, {{"STATUS", V("U")}, {"TYPE", V("r")}, {"OPENREPOSTATUS", V("Y")}}, false, true},
      {"OpenRepoSettleUsTrade", "USTrades", false, {{"STATUS", V("U")}, {"TYPE", V("r")}}, false, false},
      {"TransferSettleUsTrade", "USTrades", false, {{"STATUS", V("U")}, {"TYPE", V("F")}, {"TRANTYPE", V("344")}}, false, false},
      {"CustodianConfirm", "USTrades", false, {{"CUSTODIANCONFIRM", V("W")}}, false, true},
      {"CustodianDecline", "USTrades", false, {{"CUSTODIANCONFIRM", V(" ")}}, false, false},
      {"CustodianConfirmPkt", "USTrades", false, {{"CUSTODIANCONFIRM", V("W")}}, true, true},
      {"CustodianDeclinePkt", "MarginCalls", false, {{"CUSTODIANCONFIRM", V("W")}}, true, false},
  };
  // The accept packet needs the bank-account layout, which the fixture's USTRADES has.
  int64_t number = 100;
  for (const Case& c : cases) {
    // Trades are created as buys and no case overrides the side. That is why TransferSettleUsTrade
    // is expected off in the table even with type 'F' and "344"; its enabled form needs a selling
    // row and is checked after the loop.
    table::TVyxRecord* row = c.report ? Report(number, "O", "S") : Trade(number, "B");
    for (const auto& [name, value] : c.values) mdtest::SetValue(row, name, value);
    // Keeps the helper's own values, because the case values go to the current row only. A packet
    // rule is therefore judged by the current row, not by what the other selected row holds.
    // Numbers advance by two, 100 and 101, then 102 and 103, so rows never share one.
    table::TVyxRecord* other = c.report ? Report(number + 1, "O", "S") : Trade(number + 1, "B");
    number += 2;
    if (c.several)
      Show(c.window, row, {row, other});
    else
      Show(c.window, row);
    QAction* action = fModule->FindReportsAction(S(c.action));
    // Stops the whole test on an unknown name, since the pointer is used straight away in the next
    // statements.
    ASSERT_NE(action, nullptr) << c.action;
    // Starts from the opposite of the expected state. Without this an update handler that did
    // nothing would still pass every case whose expectation matched the action's earlier state.
    action->setEnabled(!c.expect);
    // Runs the handler attached to the action, so the link from action to rule is tested as well
    // as the rule itself. The RuleEnabled calls further down reach a rule by its name and skip
    // that link.
    static_cast<table::TContainedAction*>(action)->OnUpdate(static_cast<table::TContainedAction*>(action));
    // The counter has already moved on by two, hence the subtraction to print the number of the
    // row that was judged.
    EXPECT_EQ(action->isEnabled(), c.expect) << c.action << " in " << c.window << " row " << number - 2;
  }
  // The transfer settlement: a selling transfer trade.
  table::TVyxRecord* selling = Trade(1, "S", {{"STATUS", V("U")}, {"TYPE", V("F")}, {"TRANTYPE", V("344")}});
  // Same status, type and transfer type as the refused table case; only the side differs, "S"
  // instead of "B", and the answer turns to true.
  Show("USTrades", selling);
  EXPECT_TRUE(fModule->RuleEnabled(S("TransferSettleUsTradeUpdate"), nullptr));
  // Withdraw-all reads the active data window, whatever its row.
  fProgram.DisplayCode = S("SentReports");
  // Only DisplayCode changes between this check and the next, with no new window shown, and the
  // answer flips from true to false.
  EXPECT_TRUE(fModule->RuleEnabled(S("ReportWdAllUpdate"), nullptr));
  fProgram.DisplayCode = S("ReceivedReports");
  EXPECT_FALSE(fModule->RuleEnabled(S("ReportWdAllUpdate"), nullptr));
  // Without a window nothing is enabled.
  fHost.Window = nullptr;
  // The rule has to test for a missing window before asking it for its code or current row.
  EXPECT_FALSE(fModule->RuleEnabled(S("ReportAcceptUpdate"), nullptr));
}

// Both checks use the same window and the same two selected rows; only the host's store is
// exchanged in between. The differing answers therefore come from the table layout alone.
TEST_F(ReportsRules, TheAcceptPacketNeedsBankAccounts) {
  mdtest::Store plain;
  // A USTRADES table must exist here, so that the refusal is caused by its missing columns and not
  // by a missing table.
  mdtest::AddTable(plain.get(), "USTRADES", {{"TRADENO", table::dtInt64}, {"BUYSELL", table::dtChar, 1}});
  table::TVyxRecord* a = Report(1, "O", "S");
  table::TVyxRecord* b = Report(2, "O", "S");
  Show("ReceivedReports", a, {a, b});
  EXPECT_TRUE(fModule->RuleEnabled(S("ReportAcceptPktUpdate"), nullptr));
  // The rule has to consult the host's current store at each call. If it remembered the layout
  // from the first call, the second check would still be true.
  fHost.fStore = plain.get();
  EXPECT_FALSE(fModule->RuleEnabled(S("ReportAcceptPktUpdate"), nullptr));
}

// The sets are compared for equality, so an extra member fails just as a missing one does.
// Extending the windows in which an action is refreshed means changing the expectation here too.
TEST_F(ReportsRules, ActionSetsAreFilledWhenTheMainWindowIsCreated) {
  EXPECT_EQ(fModule->ReportEditUpdateSet(), TActionSet({fModule->UsTrades()}));
  EXPECT_EQ(fModule->ReportUpdateSet(), TActionSet({fModule->UsTrades(), fModule->MarginCalls()}));
  EXPECT_EQ(fModule->ReportWdAllUpdateSet(),
            TActionSet({fModule->ContextAction("SentReports"), fModule->ContextAction("Reports")}));
  EXPECT_EQ(fModule->ReceivedReportsSet(), TActionSet({fModule->ContextAction("ReceivedReports")}));
}

// ---- Presence ----

struct PresenceCase {
  // The cases are built by position, as in {false, false, true, 0, {}}. Three booleans stand side
  // by side, so reordering these fields would still compile and silently change what each test
  // asks.
  bool admin;
  bool separate;
  bool trading;
  // A bit mask, not a plain number: the custodian actions look at the bit of value 4.
  uint32_t firmType;
  QStringList transactions;
};

// Turns a described session into the presence map that the module produces when data handlers are
// initialised, so each test can compare sessions by role, flags and transactions.
class ReportsPresence : public ReportsFixture {
protected:
  // All inputs are written before the broadcast, because the module decides presence while
  // handling it; a later change would not show in the returned map. The map is returned by value,
  // so a test may call this again without disturbing an earlier result.
  std::map<QString, bool> Presence(const PresenceCase& C) {
    fHost.fAdministrator = C.admin;
    fModule->Separate = C.separate;
    fProgram.Trading = C.trading;
    fProgram.FirmTypeMask = C.firmType;
    fProgram.Transactions = C.transactions;
    // Drops the answers of the previous session, since several tests call this more than once on
    // the same fixture. Callers read the result with operator[], which yields false for a name
    // that was not recorded.
    fProgram.Presence.clear();
    marketdata::TInitializeDataHandlersBroadcast init(nullptr, fStore.get());
    fModule->HandleBroadcast(&init);
    return fProgram.Presence;
  }
};

TEST_F(ReportsPresence, ReportWindowsByRoleAndSeparateReports) {
  const struct {
    // Only an administrator without separate reports gets the single "Reports" window; the other
    // three combinations get the sent and received pair. The two forms exclude each other, which
    // is why "Reports" is checked against the negated flag.
    bool admin, separate, sentAndReceived;
  } cases[] = {{false, false, true}, {false, true, true}, {true, false, false}, {true, true, true}};
  for (const auto& c : cases) {
    auto presence = Presence({c.admin, c.separate, true, 0, {}});
    EXPECT_EQ(presence[S("SentReports")], c.sentAndReceived) << c.admin << c.separate;
    EXPECT_EQ(presence[S("ReceivedReports")], c.sentAndReceived) << c.admin << c.separate;
    EXPECT_EQ(presence[S("Reports")], !c.sentAndReceived) << c.admin << c.separate;
    EXPECT_TRUE(presence[S("AdminWdFirmReports")]);
  }
}

TEST_F(ReportsPresence, ActionsOfAClearingOnlySessionAreAbsent) {
  auto presence = Presence({false, false, false, 0, {}});
  for (const char* name : {"Report", "ReportWdPkt", "ReportAcceptPkt", "SimpleReport", "ReportViewRecv"})
    EXPECT_FALSE(presence[S(name)]) << name;
  // The same session with only the trading flag turned on. It shows that the absences above come
  // from that flag and not from the role or the empty transaction list.
  presence = Presence({false, false, true, 0, {}});
  EXPECT_TRUE(presence[S("Report")]);
}

TEST_F(ReportsPresence, SettlementReportsNeedTheirTransactionInTheUsersForm) {
  // Both transactions are granted, yet a user gets only the early settlement. The administrator
  // below holds the same two and gets the open-repo settlement instead, so role and transaction
  // must match together; the transfer settlement appears once "OPR_COMPLEX_REPORT" is added.
  auto presence = Presence({false, false, true, 0, {S("EARLY_SETTLE"), S("OPR_OPENREPO_SETTLE")}});
  EXPECT_TRUE(presence[S("EarlySettleUsTrade")]);
  EXPECT_FALSE(presence[S("OpenRepoSettleUsTrade")]);
  EXPECT_FALSE(presence[S("TransferSettleUsTrade")]);
  presence = Presence({true, false, true, 0, {S("EARLY_SETTLE"), S("OPR_OPENREPO_SETTLE"), S("OPR_COMPLEX_REPORT")}});
  EXPECT_FALSE(presence[S("EarlySettleUsTrade")]);
  EXPECT_TRUE(presence[S("OpenRepoSettleUsTrade")]);
  EXPECT_TRUE(presence[S("TransferSettleUsTrade")]);
}

TEST_F(ReportsPresence, CustodianActionsByTheFirmTypeBitAndMultiSelectWithThem) {
  const struct {
    bool admin;
    uint32_t firmType;
    bool custodian;
  } cases[] = {{false, 0, false}, {false, 3, false}, {false, 4, true}, {false, 0x0C, true}, {true, 0, true}};
  for (const auto& c : cases) {
    auto presence = Presence({c.admin, false, true, c.firmType, {}});
    for (const char* name : {"CustodianConfirm", "CustodianDecline", "CustodianConfirmPkt", "CustodianDeclinePkt"})
      EXPECT_EQ(presence[S(name)], c.custodian) << name << " type " << c.firmType << " admin " << c.admin;
    // This option lives on the action object and not in the presence map, so it is read from the
    // module after the broadcast. It must follow the custodian actions, whose packet forms work on
    // several selected rows.
    EXPECT_EQ(fModule->UsTrades()->Options().Contains(table::boMultiSelect), c.custodian) << c.firmType;
  }
}

// ---- Catalogue and texts ----

TEST_F(ReportsRules, TheCatalogueHoldsEveryActionWithItsKindAndData) {
  // The cast yields null both for a missing name and for an action of another class, so each check
  // covers existence and kind at once.
  const char* const simple[] = {"Report",        "ReportComplex",  "ReportWd",       "ReportWdOwn",
                                "ReportWdAll",   "ReportView",     "ReportViewSent", "SimpleReport",
                                "CancelMarginCall", "CancelUsTrade", "ReportEdit",    "ReportAccept",
                                "UsTradesAccept", "ReportViewRecv", "SimpleReportIntermidiate", "ReportWdPkt",
                                "ReportAcceptPkt", "EarlySettleUsTrade", "CustodianConfirmPkt", "CustodianDeclinePkt",
                                "OpenRepoSettleUsTrade", "TransferSettleUsTrade"};
  for (const char* name : simple)
    EXPECT_NE(qobject_cast<controls::TVyxSimpleAction*>(fModule->FindReportsAction(S(name))), nullptr) << name;
  for (const char* name : {"SentReports", "ReceivedReports", "Reports"})
    EXPECT_NE(qobject_cast<controls::TVyxBrowseAction*>(fModule->FindReportsAction(S(name))), nullptr) << name;
  for (const char* name : {"AdminWdFirmReports", "CustodianConfirm", "CustodianDecline"})
    EXPECT_NE(qobject_cast<controls::TVyxExecuteAction*>(fModule->FindReportsAction(S(name))), nullptr) << name;
  for (const char* name : {"CancelTradeGroup", "ReportAcceptGroup", "ReportViewGroup", "ReportWdGroup",
                           "CustodianConfirmGroup", "CustodianDeclineGroup"})
    EXPECT_NE(qobject_cast<controls::TVyxMultiAction*>(fModule->FindReportsAction(S(name))), nullptr) << name;
  // Browse, simple, execute and multi actions in that order, 34 in total. The name loops cannot
  // notice an additional action; this count can, so a new one needs both a name above and a new
  // sum.
  EXPECT_EQ(fModule->ActionList().size(), 3 + 22 + 3 + 6);

  auto* sent = qobject_cast<controls::TVyxBrowseAction*>(fModule->FindReportsAction(S("SentReports")));
  EXPECT_EQ(sent->text(), S("Sent &Reports"));
  EXPECT_EQ(sent->Table(), S("REPORTS"));
  EXPECT_EQ(sent->ImageIndex(), 154);
  EXPECT_EQ(sent->OrderMethods(), 2098180u);
  EXPECT_TRUE(sent->Options().Contains(table::boMultiSelect));
  ASSERT_NE(sent->Colors()->Find(S("OwnOrders")), nullptr);
  EXPECT_EQ(sent->Params()->Find(S("FIRMUSE"))->Relation(), table::prNE);
  EXPECT_EQ(fModule->ContextAction("OpenRepoSettleUsTrade")->OrderMethods(), 2098176u);
  EXPECT_EQ(fModule->ContextAction("TransferSettleUsTrade")->OrderMethods(), 8u);
  EXPECT_EQ(fModule->FindReportsAction(S("ReportWd"))->shortcut(), QKeySequence(Qt::Key_Delete));
  auto* wdFirm = qobject_cast<controls::TVyxExecuteAction*>(fModule->FindReportsAction(S("AdminWdFirmReports")));
  EXPECT_EQ(wdFirm->Transaction(), S("WD_REPORT"));
  // Fatal, because the next check reads the first item.
  ASSERT_EQ(wdFirm->Browsers()->Count(), 2);
  EXPECT_TRUE(wdFirm->Browsers()->GetItem(0)->Options().Contains(table::aoRequireRecord));
  auto* accept = qobject_cast<controls::TVyxMultiAction*>(fModule->FindReportsAction(S("ReportAcceptGroup")));
  EXPECT_TRUE(accept->Options().Contains(controls::maCaption));
  // The lookup goes by Qt object name among the module's descendants, so the menu group needs both
  // that name and the module as a direct or indirect parent.
  auto* menu = fModule->findChild<table::TVyxActionGroup*>(S("ctxRecvReports"));
  ASSERT_NE(menu, nullptr);
  // Compares pointers: the menu must refer to the very action held in the catalogue, not to a
  // second one with the same name.
  EXPECT_EQ(menu->Items()->GetItem(0)->Action(), accept);
  EXPECT_EQ(fModule->objectName(), S("mdlReports"));
  EXPECT_TRUE(transactions::IsNonModalDialog(S("TdlgTransReport")));
}

// Uses no fixture, so the texts have to be registered explicitly before anything is looked up.
TEST(ReportsTexts, TheCatalogueTextsAreRegisteredAsWritten) {
  RegisterReportsTexts();
  EXPECT_EQ(ReportsTexts().size(), 35u);
  // The text is compared character for character and comes back with its %d and %[report;reports]
  // placeholders still unfilled. Any edit to the wording has to be repeated here.
  EXPECT_EQ(foundation::ConstText(S("TooManyWdReportPktT")),
            S("You've selected %d %[report;reports]. Whould you like to withdraw first %d ones"));
  EXPECT_EQ(foundation::ConstText(S("NoUsTradesAndReports")),
            S("\"Unsettled Trades\" and \"Reports\" tables are not completly downloaded yet"));
  // Walks the module's own list but reads through the shared catalogue, so each key is checked to
  // resolve to a text that is not empty.
  for (const auto& [key, text] : ReportsTexts()) EXPECT_FALSE(foundation::ConstText(S(key)).isEmpty()) << key;
}

}  // namespace
}  // namespace reportstest
}  // namespace admin
