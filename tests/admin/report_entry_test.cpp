// The report entry dialog on the simulated market, logged on as the broker's
// report manager: which trades it offers, the totals and OK captions, the
// report gathered within the layout's limit, the checks in their order, the
// packets per counterparty and per trade, the margin-calls start, the
// locked ticks of an answered report and the report number of the reply.
#include "admin/report_entry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>

#include "admin/settlement_kit.h"
#include "admin_market_kit.h"
#include "admin/report_previews.h"
#include "connection/session/facade.h"
#include "connection/session/simulated_session.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "reports_doubles.h"
#include "rtl/scope_guard.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "transactions/mass_execution.h"
#include "transactions/transactions_test_host.h"

namespace report_entry_test {

using namespace admin;
using admin::reportstest::S;

namespace {

// The broker is the firm this logon acts for: the last checks of the previews test read it back as
// the dialog's own firm. The bank and the dealer are its counterparties, and trades such as
// 8130005 have the broker itself on the other side.
constexpr const char* kBroker = "MC0001000000";
constexpr const char* kBank = "MC0002000000";
constexpr const char* kDealer = "MC0003000000";

// The values of a parameter's list, or its value, joined by ",".
QString ValuesOf(const table::TVyxParams* Params, const char* Name) {
  // A parameter that was never put gives "<absent>", so an expectation can tell it from one that
  // is there with an empty value.
  const table::TVyxParam* param = Params->Find(S(Name));
  if (!param) return S("<absent>");
  QStringList values;
  for (int i = 0; i < param->Items()->Count(); ++i)
    values << rtl::VarToStr(param->Items()->GetItem(i)->Value()).trimmed();
  // A list wins over the single value, so the same helper reads "8130001,8130002" from a report of
  // two trades and "M" from a plain parameter. Both are trimmed, so padding never decides a
  // comparison.
  return param->Items()->Count() ? values.join(u',') : rtl::VarToStr(param->Value()).trimmed();
}

// Each test gets its own logon, reports module and hosts; the dialog is opened by the test itself
// through Open or OpenFor. Tests that change the market set fReloadMarket, and TearDown then loads
// the original one.
class ReportEntry : public ::testing::Test, protected admintest::AdminMarketSession {
protected:
  void SetUp() override {
    // The application must exist before any widget is made, and the logon must succeed before the
    // table can be loaded.
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(Logon("SIMREPORT01")) << fReports.join(u'\n').toStdString();
    fManager->LoadTableAndRefresh(S("USTRADES"), nullptr, true, nullptr);
    // The trades arrive after the load call returns. Waiting for one known trade keeps the tests
    // from looking up rows that are not there yet.
    ASSERT_TRUE(zyntest::WaitUntil([this] { return Trade("8100001", "B") != nullptr; }));
    RegisterReportsTexts();
    // The host gets the store before the broadcast below hands that host to the module.
    fHost.fStore = fStore.get();
    fModule = std::make_unique<reportstest::TestReports>();
    fModule->SetReportsHost(&fProgram);
    foundation::TFormCreateBroadcast created(&fHost);
    fModule->HandleBroadcast(&created);
    // Both settings are put back for every test, because
    // AnEnteredReportKeepsItsNumberAndItsTradesForEditing turns the asynchronous mode on and
    // nothing else turns it off.
    foundation::HBSettings()->Profile()->ConfirmTransactions = false;
    foundation::HBSettings()->Profile()->AsyncTransactions = false;
  }
  void TearDown() override {
    // The dialog goes before the module and the session it works on. The QPointer is null when the
    // dialog is already gone, and deleting null does nothing.
    delete fDialog.data();
    fModule.reset();
    // The next tests meet the market as it was loaded, without this test's trades.
    if (fReloadMarket) {
      fManager->Disconnect();
      LogonToMarket(ZYNSRL_MARKET_FILE, "SIMREPORT01");
    }
    Stop();
  }

  // The whole market again, or one whose unsettled trades are of the older
  // layout without bank accounts (the field renamed), logged on anew.
  void LogonToLayout(bool BankAccounts) {
    // The dialog shows records of the session that is about to close, so it is deleted before the
    // disconnect.
    delete fDialog.data();
    fManager->Disconnect();
    // The disconnect completes later than the call, so the new logon waits for the state to
    // change.
    ASSERT_TRUE(zyntest::WaitUntil([this] { return fManager->Principal()->State() == marketdata::mcsDisconnected; }));
    // The variant replaces text in the market file. The field is renamed in the declaration and in
    // the rows of all three bank accounts together, so that each value still finds its declared
    // field. Without BANKACCID the dialog takes the ordinary layout.
    const std::string market =
        BankAccounts ? std::string(ZYNSRL_MARKET_FILE)
                     : MarketVariant({{"out BANKACCID C12 caption=\"Bank account\"\nout CPFIRMID",
                                       "out BANKACCNO C12 caption=\"Bank account\"\nout CPFIRMID"},
                                      {" BANKACCID=SIMBANK001 CPFIRMID=", " BANKACCNO=SIMBANK001 CPFIRMID="},
                                      {" BANKACCID=SIMBANK002 CPFIRMID=", " BANKACCNO=SIMBANK002 CPFIRMID="},
                                      {" BANKACCID=SIMBANK003 CPFIRMID=", " BANKACCNO=SIMBANK003 CPFIRMID="}});
    ASSERT_TRUE(LogonToMarket(market, "SIMREPORT01")) << fReports.join(u'\n').toStdString();
    // The market now differs from the one the other tests expect, so TearDown has to log on to the
    // original file.
    fReloadMarket = true;
  }

  table::TVyxRecord* Trade(const char* TradeNo, const char* Side) {
    // The side belongs to the key, because the two sides of one trade share the number: 8130005/B
    // and 8130005/S are two records.
    return FindUsTrade(fStore.get(), S(TradeNo) + u'/' + S(Side));
  }

  // The dialog on the parameters, in the mode, with the report's trades.
  TdlgTransReport* Open(std::initializer_list<std::pair<const char*, const char*>> Values,
                        transactions::TDialogMode Mode = transactions::dmEnter, const QStringList& Trades = {}) {
    // Only one dialog lives at a time. A pointer returned by an earlier Open is invalid after the
    // next one, so tests that open several must take the new result.
    delete fDialog.data();
    // The factory finds the class by name and returns the base type; the cast is right only
    // because the name passed is this class's own.
    auto* dialog = static_cast<TdlgTransReport*>(transactions::CreateHBDialog(
        S(TdlgTransReport::kClassName), nullptr, fManager.get(), fStore.get(), nullptr, Mode));
    fDialog = dialog;
    // The report's trades are named before RestoreParams, so the dialog already knows them when
    // the parameters decide which trades are shown and ticked.
    if (!Trades.isEmpty()) dialog->SetOriginalTradeList(Trades);
    table::TVyxParams params;
    for (const auto& [name, value] : Values) params.Put(S(name), S(value));
    dialog->RestoreParams(&params);
    return dialog;
  }
  TdlgTransReport* OpenFor(const char* Counterparty, transactions::TDialogMode Mode = transactions::dmEnter) {
    return Open({{"CPFIRMID", Counterparty}}, Mode);
  }

  // The view's rows as "TRADENO/BUYSELL", in view order.
  static QStringList Shown(TdlgTransReport* Dialog) {
    // The rows are read from the view at the time of the call, so a second call after a filter
    // change gives the new selection.
    QStringList rows;
    table::TVyxViewRecords* records = Dialog->TradesView()->Records();
    for (int i = 0; i < records->Count(); ++i) rows << UsTradeIdentity(records->GetItem(i));
    return rows;
  }
  // Ticks the rows, as a click on each tick would; each row must be shown.
  void Tick(TdlgTransReport* Dialog, std::initializer_list<const char*> Identities) {
    // A failed ASSERT here leaves only this helper, not the test that called it; the test goes on
    // with the rows ticked so far and without the notification below.
    for (const char* identity : Identities) {
      table::TVyxRecord* row = FindUsTrade(fStore.get(), S(identity));
      ASSERT_NE(row, nullptr) << identity;
      // The record is looked up in the whole store, so it may exist and still be filtered out of
      // the view. This check stops a test from ticking a trade the user could not see.
      ASSERT_GE(Dialog->TradesView()->IndexOf(row), 0) << identity << " is not offered";
      Dialog->gridUsTrades->CheckList()->Append(row);
    }
    // Appending to the list directly does not go through the grid's click, so the dialog is told
    // here, once for all the rows. The previews test counts on this: two calls of Tick make two
    // updates.
    Dialog->gridUsTradesChecksChanged();
  }
  // Every call gathers into a new set, so nothing from an earlier gathering can be mistaken for a
  // result of this one.
  static std::unique_ptr<table::TVyxParams> Gathered(TdlgTransReport* Dialog) {
    auto params = std::make_unique<table::TVyxParams>();
    Dialog->GatherParams(params.get());
    return params;
  }
  // Gathers and validates in the order OK needs them. The flag starts as true, so a false result
  // means the dialog itself refused. It is also false when the dialog plans a packet of several
  // reports, since the single report is then not sent.
  static bool Validated(TdlgTransReport* Dialog) {
    auto params = Gathered(Dialog);
    bool accept = true;
    Dialog->Validate(params.get(), accept);
    return accept;
  }
  // Only the messages, in the order asked; details and buttons are read from fProgram directly
  // where a test needs them.
  QStringList Questions() const {
    QStringList texts;
    for (const auto& question : fProgram.Questions) texts << question.Message;
    return texts;
  }

  // The module and the dialog use these hosts by pointer, which is why TearDown removes both
  // before the fixture's members are destroyed.
  reportstest::WindowHost fHost;
  reportstest::ReportsHost fProgram;
  std::unique_ptr<reportstest::TestReports> fModule;
  TransactionsHostDouble fTransactionsHost;
  // A QPointer turns null when the dialog is deleted, so every place that closes the session can
  // delete it without asking whether one was opened.
  QPointer<TdlgTransReport> fDialog;
  bool fReloadMarket = false;
};

TEST_F(ReportEntry, OffersTheReportableTradesOfTheCounterpartyAndOfAllCounterpartiesOnRequest) {
  TdlgTransReport* dialog = OpenFor(kBank);
  EXPECT_TRUE(dialog->EnhancedMode());
  // Own side of the bank's trades only, in number order; a trade already in a
  // report (status P) and the held trade are not offered, nor the dealer's.
  const QStringList shown = Shown(dialog);
  // Both sides can be offered to the same firm: here it bought 8130001 from the bank and sold it
  // 8130002.
  EXPECT_TRUE(shown.contains(S("8130001/B")));
  EXPECT_TRUE(shown.contains(S("8130002/S")));
  EXPECT_FALSE(shown.contains(S("8130003/B"))) << "another counterparty's trade";
  EXPECT_FALSE(shown.contains(S("8100009/B"))) << "a held trade";
  EXPECT_FALSE(shown.contains(S("8100010/B"))) << "status G";
  for (const QString& row : shown) EXPECT_NE(FindUsTrade(fStore.get(), row), nullptr);

  // The box drops the counterparty condition, so the dealer's trade appears and so does the
  // broker's trade with itself.
  dialog->AllCpFirms->SetState(controls::cbChecked);
  EXPECT_TRUE(Shown(dialog).contains(S("8130003/B")));
  EXPECT_TRUE(Shown(dialog).contains(S("8130005/S")));
  // The extended layout: previews instead of the header, selection buttons.
  EXPECT_TRUE(dialog->pnHeader->isHidden());
  // The extended layout replaces the check-all button with those that work on the selected rows.
  EXPECT_TRUE(dialog->CheckAll->isHidden());
  EXPECT_FALSE(dialog->CheckSelected->isHidden());
  // The total counts the rows shown now, after the box widened the view, and not those the dialog
  // opened with.
  EXPECT_EQ(dialog->lblTotalValue->text(), QString::number(Shown(dialog).size()));
}

TEST_F(ReportEntry, OkCaptionFollowsTheTicksAndTheFlags) {
  struct Case {
    std::initializer_list<const char*> ticks;
    bool ordinary;
    const char* caption;
  };
  // The caption is "Special" only when more than one trade is ticked and the ordinary flag is off.
  // No trade or one trade stays "Ordinary" whatever the flag says, and two trades with the flag on
  // are ordinary reports again.
  const Case cases[] = {
      {{}, false, "Enter Ordinary Report"},
      {{"8130001/B"}, true, "Enter Ordinary Report"},
      {{"8130001/B"}, false, "Enter Ordinary Report"},
      {{"8130001/B", "8130002/S"}, false, "Enter Special Report"},
      {{"8130001/B", "8130002/S"}, true, "Enter Ordinary Report"},
  };
  for (const Case& c : cases) {
    // A new dialog for each case, so that no ticks are carried over and the selected count equals
    // the ticks of this case.
    TdlgTransReport* dialog = OpenFor(kBank);
    dialog->OrdinaryReportFlag->SetState(c.ordinary ? controls::cbChecked : controls::cbUnchecked);
    Tick(dialog, c.ticks);
    EXPECT_EQ(dialog->Ok()->text(), S(c.caption)) << c.ticks.size() << " " << c.ordinary;
    EXPECT_EQ(dialog->lblSelectedValue->text(), QString::number(c.ticks.size()));
  }
}

TEST_F(ReportEntry, GathersTheTickedTradesOfTheCounterpartyInViewOrder) {
  TdlgTransReport* dialog = OpenFor(kBank);
  // Ticked in reverse on purpose: the expected order below can then only come from the view, which
  // sorts by number.
  Tick(dialog, {"8130002/S", "8130001/B"});
  auto params = Gathered(dialog);
  EXPECT_EQ(dialog->TransactionName(), S("REPORT"));
  EXPECT_EQ(ValuesOf(params.get(), "TRADENO"), S("8130001,8130002"));
  // The two lists run in parallel: the side at a position belongs to the trade number at the same
  // position, so 8130001 is B and 8130002 is S.
  EXPECT_EQ(ValuesOf(params.get(), "BUYSELL"), S("B,S"));
  EXPECT_EQ(ValuesOf(params.get(), "CLEARINGTYPE"), S("M"));
  // The extended layout does not count the trades for the trading system.
  ASSERT_NE(params->Find(S("NUMTRADES")), nullptr);
  // The parameter is there but null and hidden, which is different from being absent, as the
  // firm's parameter is here.
  EXPECT_TRUE(params->Get(S("NUMTRADES")).IsNull());
  EXPECT_FALSE(params->Find(S("NUMTRADES"))->Visible());
  EXPECT_EQ(params->Find(S("USERFIRMID")), nullptr);
  EXPECT_EQ(dialog->ConfirmMessage(), S("enter report"));
}

// The administrator's form and the firm it acts for go together: the role
// decides both, never the withdraw-all group alone.
TEST_F(ReportEntry, OnlyAnAdministratorSendsTheAdministratorsFormWithTheFirm) {
  struct Case {
    bool administrator;
    bool withdrawAll;
    const char* transaction;
    bool userFirm;
  };
  // All four combinations of role and group. The transaction and the firm change with the first
  // column only; the second makes no difference in either half.
  const Case cases[] = {{false, false, "REPORT", false},
                        {false, true, "REPORT", false},
                        {true, false, "OPR_REPORT", true},
                        {true, true, "OPR_REPORT", true}};
  for (const Case& c : cases) {
    // The role and the groups are set before the dialog is opened, so it meets them from its
    // start.
    fHost.fAdministrator = c.administrator;
    fProgram.Groups = c.withdrawAll ? QStringList{S("WdAllHbOrders")} : QStringList{};
    TdlgTransReport* dialog = OpenFor(kBank);
    Tick(dialog, {"8130001/B"});
    auto params = Gathered(dialog);
    EXPECT_EQ(dialog->TransactionName(), S(c.transaction)) << c.administrator << c.withdrawAll;
    EXPECT_EQ(params->Find(S("USERFIRMID")) != nullptr, c.userFirm) << c.administrator << c.withdrawAll;
  }
}

TEST_F(ReportEntry, BothSidesOfOneTradeAreRefusedBeforeAnyQuestion) {
  // With the broker as its own counterparty both sides of 8130005 are own trades, so the two can
  // be ticked together.
  TdlgTransReport* dialog = OpenFor(kBroker);
  Tick(dialog, {"8130005/B", "8130005/S"});
  EXPECT_FALSE(Validated(dialog));
  // One message with only a Close button: it informs and leaves no choice, so no prepared answer
  // is needed and no later check is reached.
  ASSERT_EQ(fProgram.Questions.size(), 1u);
  EXPECT_EQ(fProgram.Questions[0].Message, S("Report can't be entered"));
  EXPECT_EQ(fProgram.Questions[0].Details,
            S("Both sides of the trade #8130005 included into the report. You won't be able to settle this trade."));
  EXPECT_EQ(fProgram.Questions[0].Buttons, QList<int>{forms::mrClose});
  // The refusal comes before the dialog decides on several reports, so no mode of that kind is
  // left for a later OK.
  EXPECT_TRUE(dialog->SpecialModes().IsEmpty());
}

// The checks run in order and stop at the first answer no; each names its subject.
TEST_F(ReportEntry, ChecksRunInTheirOrderAndTheFirstNoStops) {
  // The answers are given to the questions in turn, and asked holds the beginnings of the messages
  // expected. Each case ends with the first no, so the number of questions shows how far the
  // checks ran.
  struct Case {
    std::initializer_list<const char*> ticks;
    bool allCounterparties, ordinary;
    std::initializer_list<int> answers;
    bool accepted;
    std::initializer_list<const char*> asked;
  };
  const int yes = forms::mrYes, no = forms::mrCancel;
  // The first three cases use the same trades and differ by one more yes, so each reaches one
  // check further. Those trades are with the bank and the dealer, hence "2 counterparties". The
  // fourth has neither a counterparty report nor a non-urgent trade and starts at the third check;
  // the ordinary mode then adds its own.
  const Case cases[] = {
      // A counterparty report, then the not-urgent trade, then several counterparties.
      {{"8100002/S", "8100001/B", "8130003/B"}, true, false, {no}, false, {"You have received counterparty report"}},
      {{"8100002/S", "8100001/B", "8130003/B"},
       true,
       false,
       {yes, no},
       false,
       {"You have received counterparty report", "Not urgent trades"}},
      {{"8100002/S", "8100001/B", "8130003/B"},
       true,
       false,
       {yes, yes, no},
       false,
       {"You have received counterparty report", "Not urgent trades", "Trades with 2 counterparties"}},
      {{"8130001/B", "8130003/B"},
       true,
       true,
       {yes, no},
       false,
       {"Trades with 2 counterparties", "In the \"ordinary report\" mode 2 reports"}},
      // One counterparty, one trade: nothing to ask.
      {{"8130001/B"}, false, false, {}, true, {}},
  };
  for (const Case& c : cases) {
    fProgram.Questions.clear();
    fProgram.Answers.assign(c.answers.begin(), c.answers.end());
    TdlgTransReport* dialog = OpenFor(kBank);
    dialog->AllCpFirms->SetState(c.allCounterparties ? controls::cbChecked : controls::cbUnchecked);
    // With the urgency filter on, the non-urgent trade 8100001/B would not be offered, and Tick
    // would fail before any question is asked.
    dialog->OnlyUrgent->SetState(controls::cbUnchecked);
    dialog->OrdinaryReportFlag->SetState(c.ordinary ? controls::cbChecked : controls::cbUnchecked);
    Tick(dialog, c.ticks);
    EXPECT_EQ(Validated(dialog), c.accepted) << c.ticks.size();
    const QStringList asked = Questions();
    // This must stop the test on a mismatch, because the loop below indexes the questions by the
    // number expected.
    ASSERT_EQ(asked.size(), qsizetype(c.asked.size())) << asked.join(u'|').toStdString();
    int i = 0;
    for (const char* text : c.asked) EXPECT_TRUE(asked[i++].startsWith(S(text))) << asked.join(u'|').toStdString();
    EXPECT_TRUE(dialog->SpecialModes().IsEmpty()) << "a refusal leaves no packet";
  }
}

TEST_F(ReportEntry, ThreeCounterpartiesAnsweredYesMakeOneReportEachNamedByTheCounterparty) {
  // Only the question about several counterparties comes up for these trades, so one yes is
  // enough.
  fProgram.Answers = {forms::mrYes};
  TdlgTransReport* dialog = OpenFor(kBank);
  dialog->AllCpFirms->SetState(controls::cbChecked);
  Tick(dialog, {"8130001/B", "8130002/S", "8130003/B", "8130004/B", "8130005/B"});
  // A yes to several counterparties still refuses the single report. The mode set below tells that
  // the packet was agreed to, which a plain refusal does not leave.
  EXPECT_FALSE(Validated(dialog)) << "the packet is sent by OK itself";
  EXPECT_TRUE(dialog->SpecialModes().Contains(TdlgTransReport::srmMultipleCps));
  // In view order: the trades are shown by number.
  EXPECT_EQ(dialog->MultipleCpList(), (QStringList{S(kBank), S(kDealer), S(kBroker)}));
  const auto sets = dialog->BuildReportPacket();
  // Five trades fall into three reports by counterparty: two with the bank, two with the dealer
  // and one with the broker itself.
  ASSERT_EQ(sets.size(), 3u);
  const char* trades[] = {"8130001,8130002", "8130003,8130004", "8130005"};
  const char* names[] = {"Sim Bank", "Sim Dealer", "Sim Broker"};
  for (size_t i = 0; i < sets.size(); ++i) {
    EXPECT_EQ(ValuesOf(sets[i].get(), "TRADENO"), S(trades[i]));
    // The name identifies each report in the list of a multiple execution. It is hidden, since it
    // is not a field of the report for the user to see.
    const table::TVyxParam* name = sets[i]->Find(transactions::TdlgMultipleExecute::kTransIdParam);
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->Visible());
    EXPECT_EQ(rtl::VarToStr(name->Value()), S(names[i]));
  }
  // Building goes through the counterparties one after another, and the dialog must be back at its
  // own afterwards.
  EXPECT_EQ(dialog->CpFirmID().ToString().trimmed(), S(kBank)) << "the counterparty shown stays";
}

TEST_F(ReportEntry, OrdinaryModeWithFiveTradesSendsOneReportPerTradeOverTheCounterpartyPacket) {
  // Two questions come in this mode, first the several counterparties and then the several
  // ordinary reports, and both need a yes.
  fProgram.Answers = {forms::mrYes, forms::mrYes};
  TdlgTransReport* dialog = OpenFor(kBank);
  dialog->AllCpFirms->SetState(controls::cbChecked);
  dialog->OrdinaryReportFlag->SetState(controls::cbChecked);
  Tick(dialog, {"8130001/B", "8130002/S", "8130003/B", "8130004/B", "8130005/B"});
  // Several trades in the ordinary mode are gathered one by one when sent.
  EXPECT_EQ(Gathered(dialog)->Count(), 0);
  EXPECT_FALSE(Validated(dialog));
  // Both modes are set together. The split by trade is the finer one and decides the packet: five
  // sets instead of the three by counterparty.
  EXPECT_TRUE(dialog->SpecialModes().Contains(TdlgTransReport::srmMultipleCps));
  EXPECT_TRUE(dialog->SpecialModes().Contains(TdlgTransReport::srmOrdinaryReports));
  const auto sets = dialog->BuildReportPacket();
  ASSERT_EQ(sets.size(), 5u);
  const char* names[] = {"8130001 (B)", "8130002 (S)", "8130003 (B)", "8130004 (B)", "8130005 (B)"};
  for (size_t i = 0; i < sets.size(); ++i) {
    EXPECT_EQ(rtl::VarToStr(sets[i]->Get(transactions::TdlgMultipleExecute::kTransIdParam)), S(names[i]));
    // The first seven characters of the name are the trade number, so "8130001 (B)" must belong to
    // the set that holds 8130001 alone.
    EXPECT_EQ(ValuesOf(sets[i].get(), "TRADENO"), S(names[i]).left(7));
  }
}

TEST_F(ReportEntry, FromTheMarginCallsAComplexReportWithoutUrgencyOrItsQuestion) {
  fModule->CheckDates = true;
  // The type letter D in $TYPE$ is what marks the start from the margin calls; the caller checked
  // below follows from it.
  TdlgTransReport* dialog = Open({{"$TYPE$", "D"}, {"CPFIRMID", kBank}});
  EXPECT_EQ(dialog->Caller(), ctMarginCalls);
  EXPECT_TRUE(dialog->OnlyUrgent->isHidden());
  EXPECT_TRUE(dialog->UrgentFlag->isHidden());
  EXPECT_EQ(Shown(dialog), QStringList{S("8100008/B")}) << "only the margin call may be reported so";
  Tick(dialog, {"8100008/B"});
  EXPECT_TRUE(Validated(dialog));
  EXPECT_TRUE(fProgram.Questions.empty()) << "no not-urgent question for a margin call";
  Gathered(dialog);
  // The same gathering gives REPORT when the dialog is opened without the margin-call type.
  EXPECT_EQ(dialog->TransactionName(), S("COMPLEX_REPORT"));
}

TEST_F(ReportEntry, AnExcludedTypeListLosesOnlyTheMarginCallLetter) {
  // Opened by hand, because Open can put only plain values and this test needs a list with a
  // relation.
  auto* dialog = static_cast<TdlgTransReport*>(transactions::CreateHBDialog(
      S(TdlgTransReport::kClassName), nullptr, fManager.get(), fStore.get(), nullptr, transactions::dmEnter));
  fDialog = dialog;
  table::TVyxParams params;
  params.Put(S("CPFIRMID"), S(kBank));
  table::TVyxParam* type = params.Put(S("TYPE"), rtl::Variant());
  // With "not equal" the list names the types to leave out, not those to show.
  type->SetRelation(table::prNE);
  // D stands twice to show that a single letter is taken away and not every D: of D, R, D the
  // first two remain.
  for (const char* letter : {"D", "R", "D"}) type->Items()->Add()->SetValue(S(letter));
  table::TVyxParams shown;
  // DisplayParams changes the set it is given, and the check below reads that change, so it works
  // on a copy.
  shown.Assign(&params);
  dialog->DisplayParams(&shown);
  EXPECT_EQ(ValuesOf(&shown, "TYPE"), S("D,R")) << "the last D goes";
  EXPECT_FALSE(Shown(dialog).contains(S("8100004/S"))) << "a REPO trade is excluded";
}

// The ordinary layout takes 99 trades into one report and refuses the 100th;
// the extended one takes those 100 (its limit is 2000: the simulated
// session does not deliver that many of one firm's trades).
TEST_F(ReportEntry, TheLayoutsLimitTheTradesOfOneReport) {
  struct Case {
    bool bankAccounts;
    int ticked;
    int limit;  // 0: not reached
  };
  // In the ordinary layout 99 trades pass and one more must fail. In the extended layout 100
  // trades must pass, and the limit of 0 skips the attempt to go beyond.
  const Case cases[] = {{false, 99, 99}, {true, 100, 0}};
  for (const Case& c : cases) {
    LogonToLayout(c.bankAccounts);
    // The scenario belongs to the session just logged on, so it has to run after LogonToLayout and
    // before the table is loaded.
    fSim->Scenario("ustrades n=110");
    ASSERT_TRUE(Load("USTRADES"));
    TdlgTransReport* dialog = OpenFor(kBank);
    // The scenario's trades come on top of the seeded ones; they are not to be settled today.
    dialog->OnlyUrgent->SetState(controls::cbUnchecked);
    // Strictly more rows than ticks are needed, because the row at index c.ticked is the one added
    // later to break the limit.
    ASSERT_GT(dialog->TradesView()->Records()->Count(), c.ticked);
    EXPECT_EQ(dialog->EnhancedMode(), c.bankAccounts);
    table::TVyxViewRecords* records = dialog->TradesView()->Records();
    table::TVyxGridBookmarks* ticks = dialog->gridUsTrades->CheckList();
    // The rows go into the tick list without the notification Tick sends; gathering reads the list
    // itself. For 99 ticks these are the indexes 0 to 98.
    for (int i = 0; i < c.ticked; ++i) ticks->Append(records->GetItem(i));
    auto params = Gathered(dialog);
    EXPECT_EQ(params->Find(S("TRADENO"))->Items()->Count(), c.ticked);
    // Only the ordinary layout counts the trades for the trading system.
    EXPECT_EQ(params->Get(S("NUMTRADES")).IsNull(), c.bankAccounts);
    if (!c.bankAccounts) EXPECT_EQ(params->Get(S("NUMTRADES")).ToInt64(), c.ticked);
    if (!c.limit) continue;
    // Index 99 is the 100th trade, the first one too many for the ordinary layout.
    ticks->Append(records->GetItem(c.ticked));
    // The exception is caught here and not by a macro, because its text must name the limit as
    // well.
    try {
      Gathered(dialog);
      ADD_FAILURE() << c.limit << ": one more trade than the limit was gathered";
    } catch (const rtl::Exception& E) {
      EXPECT_EQ(E.Message(),
                QString::fromLatin1("Maximum number of trades allowed to include in one report is %1").arg(c.limit));
    }
  }
}

TEST_F(ReportEntry, AnAnsweredReportShowsItsTradesTickedAndLocked) {
  TdlgTransReport* dialog = OpenFor(kBank, transactions::dmAccept);
  ASSERT_GT(dialog->TradesView()->Records()->Count(), 0);
  // Nothing was ticked by the test: in the accept mode every trade shown belongs to the report and
  // comes ticked.
  EXPECT_EQ(dialog->TickedCount(), dialog->TradesView()->Records()->Count());
  // Starts as allowed, so the refusal must come from the handler. A row's tick can then not be
  // taken off.
  bool allow = true;
  dialog->gridUsTradesRowChecking(0, allow);
  EXPECT_FALSE(allow);
  EXPECT_FALSE(dialog->CreateOwnReport->isHidden());
  EXPECT_TRUE(dialog->OrdinaryReportFlag->isHidden());
  EXPECT_TRUE(dialog->pnFilters->isHidden());
  EXPECT_TRUE(dialog->CheckSelected->isHidden());
  // The dialog is not run modally here; the button only sets the result, which tells the caller to
  // open the dialog again for an own report.
  dialog->CreateOwnReport->click();
  EXPECT_EQ(dialog->ModalResult(), forms::mrRetry);
}

TEST_F(ReportEntry, AFilterBoxAlternatesBetweenClearedAndGrayedWhileTheReportsTradesAreShown) {
  // The third argument names 8100001/B as a trade of the report, which is why it is ticked without
  // a call of Tick.
  TdlgTransReport* dialog = Open({{"CPFIRMID", kBank}}, transactions::dmEnter, {S("8100001/B")});
  // The report's non-urgent trade stays ticked and shown whatever the filter says.
  dialog->OnlyUrgent->SetState(controls::cbUnchecked);
  // Checking the box gives the grayed state instead of the checked one: the filter works, but the
  // report's own trades are exempt from it.
  dialog->OnlyUrgent->SetState(controls::cbChecked);
  EXPECT_EQ(dialog->OnlyUrgent->State(), controls::cbGrayed);
  EXPECT_TRUE(Shown(dialog).contains(S("8100001/B")));
  EXPECT_FALSE(Shown(dialog).contains(S("8100011/B"))) << "a non-urgent trade of no report is filtered";
  // From grayed the same request clears the box, so it moves between two states and the plain
  // checked state never stays while the report's trades are shown.
  dialog->OnlyUrgent->SetState(controls::cbChecked);
  EXPECT_EQ(dialog->OnlyUrgent->State(), controls::cbUnchecked);
  EXPECT_TRUE(Shown(dialog).contains(S("8100011/B")));
  EXPECT_EQ(dialog->TickedCount(), 1);
}

TEST_F(ReportEntry, TheSelectedRowsAreTickedAndUntickedTogether) {
  TdlgTransReport* dialog = OpenFor(kBank);
  dialog->AllCpFirms->SetState(controls::cbChecked);
  // The focused row may be ticked along with the selected ones, so the first comparison leaves it
  // out.
  table::TVyxRecord* focused = dialog->gridUsTrades->FocusedRow();
  for (const char* trade : {"8130002/S", "8130004/B"})
    dialog->gridUsTrades->Selection()->Append(FindUsTrade(fStore.get(), S(trade)));
  dialog->CheckSelectedClick();
  QStringList ticked;
  for (table::TVyxRecord* row : dialog->TickedRows())
    if (row != focused) ticked << UsTradeIdentity(row);
  EXPECT_EQ(ticked, (QStringList{S("8130002/S"), S("8130004/B")}));
  EXPECT_EQ(dialog->lblSelectedValue->text(), QString::number(dialog->TickedCount()));
  // Taking one row out of the selection does not untick it. Clearing then works on the rows still
  // selected, so 8130004/B alone keeps its tick. This time the focused row is not left out and
  // must be unticked too.
  dialog->gridUsTrades->Selection()->Remove(FindUsTrade(fStore.get(), S("8130004/B")));
  dialog->ClearSelectedClick();
  ticked.clear();
  for (table::TVyxRecord* row : dialog->TickedRows()) ticked << UsTradeIdentity(row);
  EXPECT_EQ(ticked, QStringList{S("8130004/B")});
}

TEST_F(ReportEntry, TheTradesShowTheirSignsAndTheTotalsSumThem) {
  TdlgTransReport* dialog = OpenFor(kBank);
  struct Case {
    const char* trade;
    const char* column;
    const char* shown;
  };
  // A purchase adds securities and costs money, so the quantity is positive and the amount
  // negative; a sale is the reverse.
  const Case cases[] = {{"8130001/B", "PRECISEBALANCE", "40"},
                        {"8130001/B", "AMOUNT", "-4000.00"},
                        {"8130002/S", "PRECISEBALANCE", "-70"},
                        {"8130002/S", "AMOUNT", "7000.00"}};
  for (const Case& c : cases) {
    // The handler receives the text without a sign and has to add it: "4000.00" goes in for the
    // purchase and "-4000.00" must come out, while its quantity "40" stays as it is.
    QString text = S(c.shown).remove(u'-');
    dialog->gridUsTradesGetText(dialog->gridUsTrades->Columns()->Find(S(c.column)),
                                FindUsTrade(fStore.get(), S(c.trade)), text);
    EXPECT_EQ(text, S(c.shown)) << c.trade << " " << c.column;
  }
  Tick(dialog, {"8130001/B", "8130002/S"});
  EXPECT_EQ(dialog->SignedQuantity(FindUsTrade(fStore.get(), S("8130002/S"))), table::FixedFromInt64(-70));
  EXPECT_DOUBLE_EQ(dialog->SignedAmount(FindUsTrade(fStore.get(), S("8130001/B"))), -4000.0);
}

TEST_F(ReportEntry, OrdinaryLayoutShowsTheAccountsAndTheNetTotals) {
  LogonToLayout(false);
  ASSERT_TRUE(Load("USTRADES"));
  // The two trading accounts are given because this layout shows them in its header, which the
  // extended one hides.
  TdlgTransReport* dialog = Open({{"CPFIRMID", kBank}, {"TRDACCID", "SIMTA0000001"}, {"CPTRDACCID", "SIMTA0000002"}});
  EXPECT_FALSE(dialog->EnhancedMode());
  Tick(dialog, {"8130001/B", "8130002/S"});
  EXPECT_FALSE(dialog->pnHeader->isHidden());
  EXPECT_EQ(dialog->lblTrdAccValue->text(), S("SIMTA0000001"));
  EXPECT_EQ(dialog->lblCpTrdAccValue->text(), S("SIMTA0000002"));
  EXPECT_TRUE(dialog->pnAddons->isHidden());
  // 40 bought and 70 sold; 4000 paid and 7000 received.
  EXPECT_EQ(dialog->lblNetQtyValue->text(), S("-30"));
  EXPECT_EQ(dialog->lblNetSumValue->text(), S("3,000.00"));
  EXPECT_FALSE(dialog->lblNetSumValue->isHidden());
  // The checks are complete here. The picture is made only when the variable is set, so an
  // ordinary run writes no file.
  if (!std::getenv("VYX_SCREENSHOTS")) return;
  dialog->show();
  // The pending events are handled first, so that the window is laid out and painted before it is
  // grabbed.
  QApplication::processEvents();
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(dialog->grab().save(folder + S("/report_entry.png")));
  dialog->hide();
}

// A report entered from the dialog: its number comes from the reply, its
// trade stays in sight; edited later, the report's trades are shown through
// its number although they are in a report now.
TEST_F(ReportEntry, AnEnteredReportKeepsItsNumberAndItsTradesForEditing) {
  // Set before anything is entered, so that the market is loaded again even when a later assertion
  // ends the test early.
  fReloadMarket = true;
  // No answer of the trading system to show: the session has no prompts.
  foundation::HBSettings()->Profile()->AsyncTransactions = true;
  TdlgTransReport* dialog = OpenFor(kBank);
  Tick(dialog, {"8130001/B"});
  dialog->UpdateActions();
  dialog->OkClick();
  // OK returns before the reply in the asynchronous mode; the number is there only once the reply
  // has been read.
  ASSERT_TRUE(zyntest::WaitUntil([&] { return !dialog->ReportNo().IsEmpty(); }));
  EXPECT_GT(dialog->ReportNo().ToInt64(), 600003) << "a number the trading system gave";
  EXPECT_TRUE(dialog->ReportEntered());

  // Another report of the bank's trades, edited: its trade is shown through
  // its number although it is in a report now; the first report's is not.
  table::TVyxParams p;
  p.Put(S("NUMTRADES"), S("1"));
  p.Put(S("TRADENO"), S("8130002"));
  p.Put(S("BUYSELL"), S("S"));
  // Starts as failed, so a call that never sets it cannot pass for a success.
  bool failed = true;
  const QString reply = settlementtest::Execute(fManager.get(), S("REPORT"), &p, &failed);
  ASSERT_FALSE(failed) << reply.toStdString() << fReports.join(u'\n').toStdString();
  const QString number = TdlgTransReport::ReportNumberOf(reply).ToString();
  // The reply and the changed trade arrive separately. The dialog selects by the number on the
  // trade, so it may be opened only when the record carries it.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    table::TVyxRecord* row = Trade("8130002", "S");
    return row && rtl::VarToStr(row->GetDataN(S("REPORTNO"))).trimmed() == number;
  })) << reply.toStdString();
  // The parameter list holds plain character pointers, so the bytes need a named variable that
  // lives until Open has copied them into strings.
  const QByteArray text = number.toLatin1();
  // The edit mode with REPORTNO widens the selection to the trades of that one report. 8130001/B
  // is in a report too, but under another number, so it stays out.
  dialog = Open({{"CPFIRMID", kBank}, {"REPORTNO", text.constData()}, {"SECBOARD", "SMNG"}}, transactions::dmEdit,
                {S("8130002/S")});
  EXPECT_EQ(dialog->ReportNo().ToString().trimmed(), number);
  EXPECT_TRUE(Shown(dialog).contains(S("8130002/S")));
  EXPECT_FALSE(Shown(dialog).contains(S("8130001/B"))) << "in the first report";
  EXPECT_EQ(dialog->TickedCount(), 1);
  EXPECT_FALSE(dialog->Again->isHidden()) << "Restore";
}

// Trades that settle through a clearing firm: a member of the withdraw-all
// group sees that firm in the caption, and an administrator's firm filters
// the trades by their clearing firm.
TEST_F(ReportEntry, AClearingFirmNamesTheCaptionAndFiltersTheTrades) {
  delete fDialog.data();
  fManager->Disconnect();
  ASSERT_TRUE(zyntest::WaitUntil([this] { return fManager->Principal()->State() == marketdata::mcsDisconnected; }));
  // The broker clears its trades with the bank through the dealer.
  const std::string market = MarketVariant(
      {{"out BANKACCID C12 caption=\"Bank account\"\nout CPFIRMID",
        "out BANKACCID C12 caption=\"Bank account\"\nout CLEARINGFIRMID C12 caption=\"Clearing firm\"\nout CPFIRMID"},
       {"BANKACCID=SIMBANK001 CPFIRMID=MC0002000000",
        "BANKACCID=SIMBANK001 CLEARINGFIRMID=MC0003000000 CPFIRMID=MC0002000000"}});
  ASSERT_TRUE(LogonToMarket(market, "SIMREPORT01")) << fReports.join(u'\n').toStdString();
  fReloadMarket = true;
  ASSERT_TRUE(Load("USTRADES"));
  // Only the caption depends on the group. The trades are shown in both rounds, because the firm
  // passed is their clearing firm.
  for (const bool member : {false, true}) {
    fProgram.Groups = member ? QStringList{S("WdAllHbOrders")} : QStringList{};
    TdlgTransReport* dialog = Open({{"CPFIRMID", kBank}, {"FIRMID", kDealer}});
    const QString counterparty = dialog->lblCpFirmValue->text();
    EXPECT_EQ(dialog->windowTitle(), member ? S("Enter Report - Clearing firm: ") + dialog->lblFirmIdValue->text() +
                                                  S(", Counterparty: ") + counterparty
                                            : S("Enter Report - Counterparty: ") + counterparty);
    EXPECT_TRUE(Shown(dialog).contains(S("8130001/B")));
  }
  // The broker is not the clearing firm of its trades with the bank.
  TdlgTransReport* dialog = Open({{"CPFIRMID", kBank}, {"FIRMID", kBroker}});
  EXPECT_FALSE(Shown(dialog).contains(S("8130001/B")));
}

// The previews panel as the dialog drives it: what it was asked, in order.
class RecordingPanel : public IReportPreviewPanel {
public:
  explicit RecordingPanel(QStringList& Calls) : fCalls(Calls) {}
  void Build() override {
    // The flag is what Built reports, and through it the dialog can refresh a panel on the second
    // set of parameters instead of building it again.
    fBuilt = true;
    fCalls << S("Build");
  }
  void Refresh() override { fCalls << S("Refresh"); }
  bool Built() const override { return fBuilt; }
  void UpdatePreviews() override { fCalls << S("UpdatePreviews"); }
  void RefreshSumViews() override { fCalls << S("RefreshSumViews"); }
  void AdjustPanelWidths() override { fCalls << S("AdjustPanelWidths"); }
  void SetCaptions(const QString& Positions, const QString& Holdings) override {
    fCalls << S("SetCaptions ") + Positions + u' ' + Holdings;
  }
  void FormatAddonsText(int Limit) override { fCalls << S("FormatAddonsText ") + QString::number(Limit); }

private:
  // A reference to the test's list, so the records do not go away with a panel that is deleted
  // together with its dialog.
  QStringList& fCalls;
  bool fBuilt = false;
};

TEST_F(ReportEntry, ThePreviewsAreBuiltOnceAndFollowEveryTick) {
  QStringList calls;
  // The factory is shared by the whole program, so the one found is kept for putting back.
  const TReportPreviewPanelFactory installed = ReportPreviewPanelFactory();
  ReportPreviewPanelFactory() = [&calls](IReportPreviewHost&, QWidget*) {
    return std::make_unique<RecordingPanel>(calls);
  };
  // The guard runs however the test ends, also when a failed ASSERT returns early, so later tests
  // do not get a panel that writes into a list already gone.
  const rtl::ScopeGuard uninstall([installed] { ReportPreviewPanelFactory() = installed; });
  // The dialog takes the captions from these texts and adds a colon, which gives "Positions:" and
  // "Holdings:" below.
  fModule->Positions()->setText(S("Positions"));
  fModule->SecAccountPos()->setText(S("Holdings"));
  // Trades that name no settlement bank or code give the previews nothing to sum by.
  delete fDialog.data();
  fManager->Disconnect();
  ASSERT_TRUE(zyntest::WaitUntil([this] { return fManager->Principal()->State() == marketdata::mcsDisconnected; }));
  // An empty replacement removes the declaration, so the table is loaded without these two
  // columns.
  ASSERT_TRUE(LogonToMarket(MarketVariant({{"out BANKID C12 default=VRG caption=\"Settlement bank\"\n", ""},
                                           {"out SETTLECODE C12 default=T0 caption=\"Settle code\"\n", ""}}),
                            "SIMREPORT01"))
      << fReports.join(u'\n').toStdString();
  fReloadMarket = true;
  ASSERT_TRUE(Load("USTRADES"));
  ASSERT_EQ(fStore->Tables()->GetTable(S("USTRADES"))->Columns()->Find(S("SETTLECODE")), nullptr);
  // Without the columns the dialog makes no panel at all; the empty list shows that nothing was
  // called on one either.
  EXPECT_EQ(OpenFor(kBank)->Previews(), nullptr);
  EXPECT_TRUE(calls.isEmpty());
  delete fDialog.data();
  fManager->Disconnect();
  ASSERT_TRUE(zyntest::WaitUntil([this] { return fManager->Principal()->State() == marketdata::mcsDisconnected; }));
  ASSERT_TRUE(LogonToMarket(ZYNSRL_MARKET_FILE, "SIMREPORT01")) << fReports.join(u'\n').toStdString();
  ASSERT_TRUE(Load("USTRADES"));
  TdlgTransReport* dialog = OpenFor(kBank);
  ASSERT_NE(dialog->Previews(), nullptr);
  ASSERT_GE(calls.size(), 3);
  // The captions and the limit are set before the build. Only the first three calls are compared,
  // since others may follow while the dialog opens.
  EXPECT_EQ(calls.mid(0, 3),
            (QStringList{S("SetCaptions Positions: Holdings:"), S("FormatAddonsText 100000"), S("Build")}));
  calls.clear();
  Tick(dialog, {"8130001/B"});
  Tick(dialog, {"8130002/S"});
  EXPECT_EQ(calls.count(S("UpdatePreviews")), 2) << calls.join(u',').toStdString();
  calls.clear();
  dialog->AllCpFirms->SetState(controls::cbChecked);
  EXPECT_TRUE(calls.contains(S("RefreshSumViews"))) << calls.join(u',').toStdString();
  calls.clear();
  table::TVyxParams again;
  again.Put(S("CPFIRMID"), S(kBank));
  // A second set of parameters on the same dialog: the panel exists by now, so it is refreshed and
  // not built once more.
  dialog->RestoreParams(&again);
  EXPECT_TRUE(calls.contains(S("Refresh")));
  EXPECT_FALSE(calls.contains(S("Build")));
  calls.clear();
  dialog->show();
  EXPECT_TRUE(calls.contains(S("AdjustPanelWidths")));
  dialog->hide();
  // The host's answers the previews read.
  IReportPreviewHost& host = *dialog;
  EXPECT_EQ(host.PositionsTableName(), S("POSITIONS"));
  EXPECT_EQ(host.HoldingsTableName(), S("ACCOUNT_BALANCE"));
  // The own firm, although the dialog was opened on the bank as the counterparty.
  EXPECT_EQ(rtl::VarToStr(host.FirmID()).trimmed(), S(kBroker));
  EXPECT_FALSE(host.ReportEntered());
  EXPECT_EQ(host.TradeColumns().CurrID, fStore->Tables()->FindTable(S("USTRADES"))->Columns()->Find(S("CURRENCYID")));
}

// The function is static and works on the text alone, so this test needs neither the fixture nor a
// logon.
TEST(ReportEntryReply, TheReportNumberIsTheLastRunOfDigits) {
  struct Case {
    const char* reply;
    int64_t number;  // 0: none
  };
  // The second reply holds three runs of digits, 600001, 2 and 12345, and the last is taken. A
  // reply without digits, or an empty one, gives an empty variant and not the number 0.
  const Case cases[] = {{"(0) Report 12345 entered", 12345},
                        {"Report 600001 of 2 trades 12345 accepted", 12345},
                        {"12345", 12345},
                        {"Report entered", 0},
                        {"", 0}};
  for (const Case& c : cases) {
    const rtl::Variant number = TdlgTransReport::ReportNumberOf(S(c.reply));
    if (c.number == 0) {
      EXPECT_TRUE(number.IsEmpty()) << c.reply;
    } else {
      EXPECT_EQ(number.ToInt64(), c.number) << c.reply;
    }
  }
}

}  // namespace
}  // namespace report_entry_test
