// The CCP REPO negotiated deal on the simulated market, logged on through
// the edition's main window with the positions module: what each way of
// entering a deal sends (the call log's parameter string, field by field),
// the direction codes of the tabs, the accounts offered, the first leg that
// a received deal names one way, the maximum clicks, the return value, the
// discount rule, and the complex deal with and without the firm chooser.
#include "edition/ccp_repo_negdeal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <memory>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/ccp_repo_info.h"
#include "edition/cp_firm_frame.h"
#include "edition/edition_settings.h"
#include "edition/edition_texts.h"
#include "edition/order_frames.h"
#include "edition/repo2_frames.h"
#include "elements/chooser_frames.h"
#include "elements/client_code_frame.h"
#include "elements/commission_frames.h"
#include "elements/firm_frames.h"
#include "elements/instrument_frames.h"
#include "forms/toolbar_classes.h"
#include "foundation/settings/settings_manager.h"
#include "table/params.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/quantity_frames.h"
#include "transactions/security_frame.h"
#include "transactions/settle_code_frame.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/value_frames.h"
#include "call_log_fields.h"
#include "transaction_table.h"
#include "whatif_session_kit.h"

namespace edition {
namespace {

using test::S;
using whatiftest::WhatIfSession;

using TLayout = test::TFieldLayout;
using Values = std::vector<std::pair<const char*, const char*>>;

// The layouts of the deals' parameter strings, as the market describes them.
const TLayout& DealLayout() {
  // Order and widths follow the parameter string, which is cut by position, so a changed width
  // shifts what is read for the fields behind it. The 22 fields take 198 characters, and a deal
  // number such as 698401 fills its twelve places as 000000698401.
  static const TLayout layout = {
      {"ACCEPTEDORDERNO", 12}, {"SECBOARD", 4},    {"SECCODE", 12},   {"TRDACCFIRMID", 12}, {"ACCOUNT", 12},
      {"BUYSELL", 1},          {"CPFIRMID", 12},   {"REPOORDERVALUE", 16}, {"QUANTITY", 12}, {"STARTDISCOUNT", 8},
      {"CLIENTCODE", 12},      {"BROKERREF", 20},  {"MATCHREF", 10},  {"SETTLECODE", 12},   {"REPOTERM", 5},
      {"ISOPENREPO", 1},       {"OPENREPOEVERGREENTERM", 5}, {"REPORATE", 10}, {"BENCHMARK", 4},
      {"PERCENTPERIOD", 5},    {"CCPTRADETYPE", 1}, {"ACCEPTEDQUOTENO", 12}};
  return layout;
}

const TLayout& ComplexLayout() {
  // Beside the own account, client code and broker reference, this string carries the same three
  // for the counterparty. It has neither STARTDISCOUNT nor ACCEPTEDORDERNO, so a string of one
  // deal cannot be read with the layout of the other.
  static const TLayout layout = {
      {"SECBOARD", 4},     {"SECCODE", 12},      {"TRDACCFIRMID", 12}, {"ACCOUNT", 12},       {"CLIENTCODE", 12},
      {"BROKERREF", 20},   {"BUYSELL", 1},       {"CPFIRMID", 12},     {"CPACCOUNT", 12},     {"CPCLIENTCODE", 12},
      {"CPBROKERREF", 20}, {"REPOORDERVALUE", 16}, {"QUANTITY", 12},   {"MATCHREF", 10},      {"SETTLECODE", 12},
      {"REPOTERM", 5},     {"ISOPENREPO", 1},    {"OPENREPOEVERGREENTERM", 5}, {"REPORATE", 10}, {"BENCHMARK", 4},
      {"PERCENTPERIOD", 5}};
  return layout;
}

// Shared ground of the deal tests: a logged-on session, settings in a temporary folder and the
// dialogs opened so far. Dialogs are held by guarded pointers because a deal that was sent may
// take its window with it.
class CcpRepoNegdeal : public WhatIfSession {
protected:
  void SetUp() override {
    WhatIfSession::SetUp();
    // A fatal assertion in the base leaves just the base's SetUp, so it has to be asked for here
    // before anything uses the session.
    if (HasFatalFailure()) return;
    InitEditionTexts();
    RegisterCcpRepoNegdealDialogs();
    fSettings = std::make_unique<TKVSettingsManager>(false);
    fSettings->SetFolder(fFolder.path());
    // The hook is global to the program: it is kept for TearDown, and the replacement captures a
    // bare pointer to settings that this fixture owns, so it must not stay in place after them.
    fPrevious = foundation::OnGetSettings;
    TKVSettingsManager* settings = fSettings.get();
    foundation::OnGetSettings = [settings] { return static_cast<foundation::TZarelSettingsManager*>(settings); };
    // Send presses OK with nobody there to answer a question, so confirmation is off. Asynchronous
    // sending is off as well, for the tests read the call log soon after OK.
    fSettings->TypedProfile()->ConfirmTransactions = false;
    fSettings->TypedProfile()->AsyncTransactions = false;
    for (const char* name : {"BENCHMARKS", "RM_INDICATIVE"})
      Manager()->LoadTableAndRefresh(S(name), nullptr, true, nullptr);
    // The tables fill while events run. The tests need the SIMCR row for the dialog's security,
    // deal 698401 for the answer and the benchmarks for the lookup, so none starts before these
    // are there.
    ASSERT_TRUE(zyntest::WaitUntil(
        [this] { return Row("SECURITIES", {"CCRN", "SIMCR"}) && Row("NEGDEALS", {"698401"}) && Table("BENCHMARKS"); }));
  }
  void TearDown() override {
    // The dialogs go first, while the manager, its tables and the settings they were built on
    // still exist. A window already destroyed has left a null pointer, and deleting null does
    // nothing.
    for (QPointer<QWidget>& dialog : fDialogs) delete dialog.data();
    fDialogs.clear();
    if (fPrevious) foundation::OnGetSettings = fPrevious;
    WhatIfSession::TearDown();
  }

  // Builds a dialog through the registry of class names and leaves it hidden and without
  // parameters. The downcast is unchecked, so TDialog::kClassName has to be registered for TDialog
  // itself or a class derived from it.
  template <class TDialog = TdlgTransCcpRepoNegdeal>
  TDialog* Create(transactions::TDialogMode Mode = transactions::dmEnter) {
    auto* dialog = static_cast<TDialog*>(transactions::CreateHBDialog(
        S(TDialog::kClassName), nullptr, Manager(), Manager()->MainStore(), nullptr, Mode));
    // From here on TearDown deletes the dialog, and the pointer handed back is a plain one that
    // the caller must not delete.
    fDialogs.emplace_back(dialog);
    return dialog;
  }

  // A dialog on the board's security, shown, with the first firm's own
  // account and the second firm as counterparty; the terms loaded.
  TdlgTransCcpRepoNegdeal* Open(const char* Board = "CCRN", const char* Security = "SIMCR",
                                const char* SettleCode = "T0",
                                transactions::TDialogMode Mode = transactions::dmEnter,
                                const Values& Extra = {}) {
    // The parameters are restored before the dialog is shown, as when a table row opens it. The
    // account is chosen afterwards, and the wait for the settlement codes comes last because Enter
    // expects a list row for the term it sets.
    TdlgTransCcpRepoNegdeal* dialog = Create(Mode);
    table::TVyxParams params;
    params.Put(S("SECBOARD"), S(Board));
    params.Put(S("SECCODE"), S(Security));
    params.Put(S("SETTLECODE"), S(SettleCode));
    params.Put(S("CPFIRMID"), S("MC0002000000"));
    for (const auto& [name, value] : Extra) params.Put(S(name), S(value));
    dialog->RestoreParams(&params);
    dialog->show();
    // Deal() has this account and its firm written into the expected string, so another account
    // here would change what most send tests must expect.
    dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0000001"));
    EXPECT_TRUE(zyntest::WaitUntil([dialog] { return dialog->frmRepo2->SettleCodesLoaded(); }));
    return dialog;
  }
  // Puts in the text and then calls the edit's two handlers by hand, tracking first, so that the
  // dialog reacts as it does to a user. Either handler may be unset.
  static void Type(controls::TZarelNumberEdit* Edit, const char* Text) {
    Edit->setText(S(Text));
    if (Edit->OnChangeTracking) Edit->OnChangeTracking(Edit);
    if (Edit->OnChange) Edit->OnChange(Edit);
  }
  // The user's input by short names: qty, value, rate, percent, term, benchmark.
  template <class TDialog>
  static void Enter(TDialog* Dialog, const std::map<std::string, const char*>& Input) {
    // A map runs in the order of its keys, not as the test wrote them: benchmark, percent, qty,
    // rate, term, value. With lots and value in one call the value is typed last, so a test that
    // depends on the order needs two calls.
    for (const auto& [name, text] : Input) {
      if (name == "benchmark" || name == "term") {
        controls::TVyxLookupCombo* lookup = name == "term" ? Dialog->frmRepo2->lcTerm : Dialog->frmRepo2->lcBenchmark;
        lookup->SetKeyValue(S(text));
        // A key that the list does not hold leaves no current row, so a missing term or benchmark
        // is reported here by name and not later as a field absent from the string.
        EXPECT_TRUE(lookup->CurrentRow()) << name << " " << text;
        continue;
      }
      // The rate is the fallback: a name that matches none of the others is typed into the rate
      // edit without complaint.
      controls::TZarelNumberEdit* edit = name == "qty"       ? Dialog->frmQty->edQty
                                         : name == "value"   ? Dialog->frmRepoValue->edOrderValue
                                         : name == "percent" ? Dialog->frmRepo2->edPercentPeriod
                                                             : Dialog->frmRepo2->edRate;
      Type(edit, text);
    }
    // One idle step, so that the dialog's state follows the new input before the test goes on.
    Dialog->UpdateActions();
  }

  // The fields of the deals of Transaction the call log shows, "NAME=value".
  QStringList Sent(const char* Transaction, const TLayout& Layout) {
    // Reads the whole log of the session, so callers count the entries beforehand and cut them
    // off.
    return test::SentFields(kit.Sim().CallLog(), Transaction, Layout);
  }
  // OK pressed; what went out under Transaction since Before.
  QStringList Send(transactions::TdlgBaseHB* Dialog, const char* Transaction, const TLayout& Layout, int Before) {
    // Guarded because the dialog may be destroyed once its deal is answered; the wait below
    // accepts both a destroyed and a hidden window.
    QPointer<transactions::TdlgBaseHB> sending = Dialog;
    Dialog->UpdateActions();
    EXPECT_TRUE(Dialog->Ok()->isEnabled());
    EXPECT_NO_THROW(Dialog->OkClick());
    // The outcome of the wait is not checked here. A deal that did not go out shows as an empty
    // list, which the callers catch by asserting one entry.
    zyntest::WaitUntil([&] { return !sending || !sending->isVisible(); });
    return Sent(Transaction, Layout).mid(Before);
  }
  // Each round makes an idle step, since the pending hints are worked out there, and then asks for
  // both conditions: no hint outstanding and no recalculation timer running. Without it a test
  // could read a label from before the last input.
  bool Settled(TdlgTransCcpRepoNegdeal* Dialog) {
    return zyntest::WaitUntil([Dialog] {
      Dialog->UpdateActions();
      return !Dialog->HintsPending() && !Dialog->OrderValueTimer->isActive();
    });
  }
  // The identifiers in the order of the list behind the lookup. A lookup without a list gives an
  // empty result, so a test for an absent account should also look for one that must be present.
  static QStringList Offered(controls::TVyxLookupCombo* Lookup) {
    QStringList keys;
    table::TVyxView* view = Lookup->ListSource();
    for (int i = 0; view && i < view->Records()->Count(); ++i)
      keys << view->Records()->GetItem(i)->GetDataN(S("TRDACCID")).ToString();
    return keys;
  }

  std::vector<QPointer<QWidget>> fDialogs;
  // Declared before the settings and so destroyed after them: the folder outlives the object that
  // was pointed at it.
  QTemporaryDir fFolder;
  std::unique_ptr<TKVSettingsManager> fSettings;
  std::function<foundation::TZarelSettingsManager*()> fPrevious;
};

// The common part of every deal below.
QString Deal(const char* Board, const char* Security, const char* Side, const char* Rest) {
  // The fields stand in the order of DealLayout, and blank ones do not appear. Rest has to
  // continue in that order after CPFIRMID, while ACCEPTEDORDERNO, which comes before the board, is
  // put in front by the test that needs it.
  return S("SECBOARD=") + S(Board) + S(" SECCODE=") + S(Security) +
         S(" TRDACCFIRMID=MC0001000000 ACCOUNT=SIMTA0000001 BUYSELL=") + S(Side) + S(" CPFIRMID=MC0002000000 ") +
         S(Rest);
}

// One row of the send test. Tab and side have to agree, since the side is what the string must
// show for the tab chosen: 0 goes with S and 1 with B.
struct SendCase {
  const char* name;
  std::map<std::string, const char*> input;
  // Just the part behind CPFIRMID; Deal() supplies what comes before it.
  const char* sent;
  int tab = 0;
  const char* board = "CCRN";
  const char* security = "SIMCR";
  const char* settleCode = "T0";
  const char* side = "S";
};
// Money travels without a point, its last two digits being decimals: 100000 becomes
// 0000000010000000. A rate keeps its point and is filled with zeros to ten places, so 7.5 becomes
// 00000007.5 and 8 becomes 0000000008.
const SendCase kSendCases[] = {
    {"by quantity, lending from the first tab", {{"qty", "5"}, {"term", "7"}, {"rate", "7.5"}},
     "QUANTITY=000000000005 SETTLECODE=T0 REPOTERM=00007 REPORATE=00000007.5"},
    {"by REPO value, borrowing from the second tab", {{"value", "100000"}, {"term", "30"}, {"rate", "8"}},
     "REPOORDERVALUE=0000000010000000 SETTLECODE=T0 REPOTERM=00030 REPORATE=0000000008", 1, "CCRN", "SIMCR", "T0",
     "B"},
    {"with a percent period and a benchmark",
     {{"qty", "2"}, {"term", "14"}, {"rate", "1.5"}, {"benchmark", "SIMU"}, {"percent", "5"}},
     "QUANTITY=000000000002 SETTLECODE=R1 REPOTERM=00014 REPORATE=00000001.5 BENCHMARK=SIMU PERCENTPERIOD=00005", 0,
     "R2CC", "SIMRF", "R1"},
};

// The parameter is an index into kSendCases, so a new row there is a new test without further
// changes.
class CcpRepoNegdealSends : public CcpRepoNegdeal, public ::testing::WithParamInterface<size_t> {};

TEST_P(CcpRepoNegdealSends, TheDealGoesOutWithItsOwnFields) {
  const SendCase& c = kSendCases[GetParam()];
  SCOPED_TRACE(c.name);
  TdlgTransCcpRepoNegdeal* dialog = Open(c.board, c.security, c.settleCode);
  dialog->BuySellTabs->setCurrentIndex(c.tab);
  Enter(dialog, c.input);
  // Counted right before OK, so that entries already in the log are not taken for this deal.
  const int before = int(Sent("CCP_REPO_NEGDEAL", DealLayout()).size());
  const QStringList sent = Send(dialog, "CCP_REPO_NEGDEAL", DealLayout(), before);
  // Fatal, because the next line reads the first entry. It also catches a deal sent twice.
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].toStdString(), Deal(c.board, c.security, c.side, c.sent).toStdString());
}

// The range leaves out its upper end, so the indexes run from 0 to the last row.
INSTANTIATE_TEST_SUITE_P(Cases, CcpRepoNegdealSends, ::testing::Range(size_t(0), std::size(kSendCases)));

TEST_F(CcpRepoNegdeal, TheFirstTabLendsAndTheSecondBorrows) {
  TdlgTransCcpRepoNegdeal* dialog = Open();
  EXPECT_EQ(dialog->TransactionName(), S("CCP_REPO_NEGDEAL"));
  EXPECT_TRUE(dialog->windowTitle().endsWith(u' '));
  ASSERT_EQ(dialog->BuySellTabs->count(), 2);
  EXPECT_EQ(dialog->GetBuySellTab(0)->BuySellCode(), u'S');
  EXPECT_EQ(dialog->GetBuySellTab(1)->BuySellCode(), u'B');
  // Open was given no BUYSELL here, so this is the direction a new deal starts with, that of the
  // first tab.
  EXPECT_EQ(dialog->GetDirection(), u'S');
  for (const char* name : {"frmCpFirm", "frmRepo2", "frmCcpRepoInfo"})
    EXPECT_TRUE(dialog->findChild<QWidget*>(S(name))) << name;
  // A child of a hidden window counts as invisible too. The check says something about the buttons
  // because Open has already shown the dialog.
  for (forms::TTBXButton* button : {dialog->frmQty->QtyButton, dialog->frmQty->QtyButton6})
    EXPECT_FALSE(button->isVisible());
}

TEST_F(CcpRepoNegdeal, AReceivedDealIsAcceptedByItsNumberAndItsFirstLegNamedOneWay) {
  // The received deal as its window opens it: its number, its terms, the
  // answering side.
  TdlgTransCcpRepoNegdeal* dialog =
      Open("CCRN", "SIMCR", "T0", transactions::dmAccept,
           {{"DEALNO", "698401"}, {"BUYSELL", "S"}, {"REPOTERM", "7"}, {"REPORATE", "7.5"}, {"QUANTITY", "5"}});
  // The number arrives as the DEALNO parameter and leaves as ACCEPTEDORDERNO, which is what makes
  // the deal an answer and not a new one.
  EXPECT_EQ(dialog->OrdinalNumber().ToInt64(), 698401);
  // Where the market lets the answer change its first leg, typing the lots
  // empties the value and typing the value empties the lots.
  dialog->frmQty->setEnabled(true);
  dialog->frmRepoValue->setEnabled(true);
  // Two calls fix the order: the value first, which clears the lots the deal came with, then the
  // lots, which clear the value. The deal therefore goes out with QUANTITY and no REPOORDERVALUE.
  Enter(dialog, {{"value", "4000"}});
  EXPECT_TRUE(dialog->frmQty->edQty->text().isEmpty());
  Enter(dialog, {{"qty", "5"}});
  EXPECT_TRUE(dialog->frmRepoValue->edOrderValue->text().isEmpty());
  const int before = int(Sent("CCP_REPO_NEGDEAL", DealLayout()).size());
  QPointer<TdlgTransCcpRepoNegdeal> sending = dialog;
  ASSERT_NO_THROW(dialog->OkClick());
  zyntest::WaitUntil([&] { return !sending || !sending->isVisible(); });
  const QStringList sent = Sent("CCP_REPO_NEGDEAL", DealLayout()).mid(before);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].toStdString(),
            (S("ACCEPTEDORDERNO=000000698401 ") +
             Deal("CCRN", "SIMCR", "S", "QUANTITY=000000000005 SETTLECODE=T0 REPOTERM=00007 REPORATE=00000007.5"))
                .toStdString());
  // The market matched the deal answered: the same answer again is refused.
  QString again;
  // The fourth tab-separated column holds the name and its parameters. The loop keeps the last
  // match, the answer just sent, and cuts the 17 characters of the name and its space, so the
  // fixed-width string is repeated unchanged.
  for (const QString& line : kit.Sim().CallLog().split(u'\n'))
    if (line.section(u'\t', 3, 3).startsWith(S("CCP_REPO_NEGDEAL "))) again = line.section(u'\t', 3, 3).mid(17);
  std::string reply;
  EXPECT_NE(kit.Sim().ExecAs("SIMTRADER01", "CCP_REPO_NEGDEAL", again.toStdString(), &reply), 0);
  EXPECT_NE(reply.find("is not active"), std::string::npos) << reply;
}

TEST_F(CcpRepoNegdeal, EnteringADealBothFiguresStay) {
  TdlgTransCcpRepoNegdeal* dialog = Open();
  // The lots are typed first and the value second, whatever the order written here. In a received
  // deal the value would have emptied the lots; in a new one both remain.
  Enter(dialog, {{"value", "4000"}, {"qty", "5"}});
  EXPECT_EQ(dialog->frmRepoValue->edOrderValue->text(), S("4000"));
  EXPECT_EQ(dialog->frmQty->edQty->text(), S("5"));
}

TEST_F(CcpRepoNegdeal, AMaximumClickFillsItsEditAndEmptiesTheOther) {
  TdlgTransCcpRepoNegdeal* dialog = Open();
  Enter(dialog, {{"value", "4000"}, {"qty", "5"}});
  // The maxima as the calculation shows them, clickable.
  const_cast<TMaxLine&>(dialog->frmRepoValue->Line()).ShowFigure(S("12,345.60"));
  const_cast<TMaxLine&>(dialog->frmQty->Line()).ShowFigure(S("120"));
  // The click copies the figure without its thousands separator, 12,345.60 becoming 12345.60, and
  // clears the lots, although typing leaves both figures in a new deal. The second click does the
  // same the other way round.
  dialog->frmRepoValueMaxValueClick();
  EXPECT_EQ(dialog->frmRepoValue->edOrderValue->text(), S("12345.60"));
  EXPECT_TRUE(dialog->frmQty->edQty->text().isEmpty());
  dialog->frmQtyMaxQtyClick();
  EXPECT_EQ(dialog->frmQty->edQty->text(), S("120"));
  EXPECT_TRUE(dialog->frmRepoValue->edOrderValue->text().isEmpty());
}

TEST_F(CcpRepoNegdeal, DepositAccountsAreOfferedOnlyWhereTheyMayBeUsed) {
  // The first firm's broker account is of a deposit type.
  struct Case {
    const char* name;
    transactions::TDialogMode mode;
    bool offered;
  };
  // SIMTA0001001 is the deposit account. The mode alone differs between the rows, so the
  // difference in the list comes from it.
  const Case cases[] = {
      {"a new deal", transactions::dmEnter, false},
      {"accepting a received deal", transactions::dmAccept, true},
      {"a packet line", transactions::dmPacket, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TdlgTransCcpRepoNegdeal* dialog = Open("CCRN", "SIMCR", "T0", c.mode);
    const QStringList offered = Offered(dialog->frmTrdAcc->lcTrdAcc);
    // An ordinary account has to be offered in each mode; otherwise an empty list would pass as
    // one that leaves the deposit account out.
    EXPECT_TRUE(offered.contains(S("SIMTA0000001"))) << offered.join(u' ').toStdString();
    EXPECT_EQ(offered.contains(S("SIMTA0001001")), c.offered) << offered.join(u' ').toStdString();
  }
}

TEST_F(CcpRepoNegdeal, TheReturnValueNeedsARateAndAFirstLeg) {
  TdlgTransCcpRepoNegdeal* dialog = Open();
  Enter(dialog, {{"term", "7"}, {"qty", "5"}});
  ASSERT_TRUE(Settled(dialog));
  // With lots but no rate the label is its bare caption, without the space and amount that follow
  // the colon once the rate is known.
  EXPECT_EQ(dialog->ReturnValue->text(), S("Return value:"));
  Enter(dialog, {{"rate", "7.5"}});
  ASSERT_TRUE(Settled(dialog));
  const QString shown = dialog->ReturnValue->text();
  EXPECT_TRUE(shown.startsWith(S("Return value: "))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(S(" Rouble"))) << shown.toStdString();
  // The value of the second leg with two decimals, in the currency as its
  // lookup shows it.
  EXPECT_TRUE(QRegularExpression(S("^Return value: [0-9,]+\\.[0-9]{2} Rouble$")).match(shown).hasMatch())
      << shown.toStdString();
  // The picture is written just when VYX_SCREENSHOTS is set; the test's result does not depend on
  // it.
  if (!qEnvironmentVariableIsEmpty("VYX_SCREENSHOTS")) {
    const QString pictures = QStringLiteral(VYX_EDITION_TEST_DATA "/../../../docs/screenshots");
    QDir().mkpath(pictures);
    dialog->grab().save(pictures + S("/ccp_repo_negdeal.png"));
  }
}

TEST_F(CcpRepoNegdeal, TheMarketsDiscountFieldDecidesWhetherAFigureMayStayEmpty) {
  // The deal carries STARTDISCOUNT; the complex deal of this market does not.
  TdlgTransCcpRepoNegdeal* deal = Open();
  EXPECT_EQ(deal->frmQty->RequireValue(), transactions::rvAny);
  EXPECT_EQ(deal->frmRepoValue->RequireValue(), transactions::rvAny);
  EXPECT_TRUE(deal->frmCcpRepoInfo->DiscountEditable());
  EXPECT_EQ(deal->frmRepoValue->ParamName(), S("REPOORDERVALUE"));
  EXPECT_EQ(deal->frmRepoValue->ValidationName(), S("REPOVALUE"));
  EXPECT_TRUE(deal->frmRepoValue->CompatibleWithQty());
  // Neither given parameters nor shown: the rules checked below already hold for a dialog that has
  // just been created.
  auto* complex = Create<TdlgTransCcpRepoNegdealComplex>();
  EXPECT_NE(complex->frmQty->RequireValue(), transactions::rvAny);
  EXPECT_NE(complex->frmRepoValue->RequireValue(), transactions::rvAny);
  EXPECT_FALSE(complex->frmCcpRepoInfo->DiscountEditable());
  EXPECT_FALSE(complex->frmRepoValue->CompatibleWithQty());
}

TEST_F(CcpRepoNegdeal, ARequestForQuoteOpensWithTheSecurityListWhenNoneIsPreset) {
  QPointer<TdlgTransRfqAcceptCcpRepo> dialog = Create<TdlgTransRfqAcceptCcpRepo>();
  table::TVyxParams params;
  dialog->RestoreParams(&params);
  dialog->show();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return dialog->frmSec->lcSec->IsDropped(); }));
  EXPECT_EQ(dialog->TransactionName(), S("CCP_REPO_NEGDEAL"));
  // The list opened by the first dialog is closed before the second one is tried.
  dialog->frmSec->lcSec->CloseUp(false);
  // With a preset security the list stays closed.
  QPointer<TdlgTransRfqAcceptCcpRepo> preset = Create<TdlgTransRfqAcceptCcpRepo>();
  params.Put(S("SECBOARD"), S("CCRN"));
  params.Put(S("SECCODE"), S("SIMCR"));
  preset->RestoreParams(&params);
  preset->show();
  // The condition stays false, so this is a plain wait of 100 ms. A list that is going to open
  // gets time to do so before its absence is checked.
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_FALSE(preset->frmSec->lcSec->IsDropped());
}

// The complex deal, with the own firm as counterparty or a chosen one.
struct ComplexCase {
  const char* name;
  // Selects the dialog class and, with it, whether a firm is chosen before the second account.
  bool chooser;
  int tabs;
  const char* sent;
};
// Both rows end at the same counterparty firm and differ in CPACCOUNT: the same account on both
// sides in the first, another one in the second. TRDACCFIRMID is in the layout but stays blank in
// both strings.
const ComplexCase kComplexCases[] = {
    {"with the own firm, lending only", false, 1,
     "SECBOARD=CCRN SECCODE=SIMCR ACCOUNT=SIMTA0000001 BUYSELL=S CPFIRMID=MC0001000000 CPACCOUNT=SIMTA0000001 "
     "QUANTITY=000000000005 SETTLECODE=T0 REPOTERM=00007 REPORATE=00000007.5"},
    {"with a chosen firm", true, 2,
     "SECBOARD=CCRN SECCODE=SIMCR ACCOUNT=SIMTA0000001 BUYSELL=S CPFIRMID=MC0001000000 CPACCOUNT=SIMTA0001002 "
     "QUANTITY=000000000005 SETTLECODE=T0 REPOTERM=00007 REPORATE=00000007.5"},
};

// Each case runs in a session of its own.
class CcpRepoNegdealComplexSends : public CcpRepoNegdeal, public ::testing::WithParamInterface<size_t> {};

TEST_P(CcpRepoNegdealComplexSends, AComplexDealGoesOutBetweenItsTwoAccounts) {
  {
    const ComplexCase& c = kComplexCases[GetParam()];
    SCOPED_TRACE(c.name);
    // The conditional yields the base type, so the rest of the test works with either dialog
    // through one pointer.
    TdlgTransCcpRepoNegdealComplex* dialog = c.chooser ? Create<TdlgTransCcpRepoNegdealComplexCP>()
                                                        : Create<TdlgTransCcpRepoNegdealComplex>();
    table::TVyxParams params;
    params.Put(S("SECBOARD"), S("CCRN"));
    params.Put(S("SECCODE"), S("SIMCR"));
    params.Put(S("SETTLECODE"), S("T0"));
    dialog->RestoreParams(&params);
    dialog->show();
    EXPECT_TRUE(dialog->windowTitle().contains(S("Complex Negdeal")));
    ASSERT_EQ(dialog->BuySellTabs->count(), c.tabs);
    EXPECT_EQ(dialog->GetBuySellTab(0)->BuySellCode(), u'S');
    if (c.tabs == 2) {
      EXPECT_EQ(dialog->GetBuySellTab(1)->BuySellCode(), u'B');
    }
    // The captions stand crosswise to the member names. For the S deal sent below, the account set
    // in Source goes out as ACCOUNT and the one in Target as CPACCOUNT; keep this in mind when
    // editing either.
    EXPECT_EQ(dialog->Source->TrdAccBox->title(), S(" Target account "));
    EXPECT_EQ(dialog->Target->TrdAccBox->title(), S(" Source account "));
    // Deposit accounts are never a source.
    const QStringList sources = Offered(dialog->Source->lcTrdAcc);
    EXPECT_TRUE(sources.contains(S("SIMTA0000001")));
    EXPECT_FALSE(sources.contains(S("SIMTA0001001"))) << sources.join(u' ').toStdString();
    dialog->Source->lcTrdAcc->SetKeyValue(S("SIMTA0000001"));
    if (c.chooser) {
      dialog->frmTrdAccFirm->lcFirm->SetKeyValue(S("MC0001000000"));
      // Runs the events that the choice of a firm has queued before an account is set in the frame
      // that depends on it.
      QApplication::processEvents();
      dialog->Target->lcTrdAcc->SetKeyValue(S("SIMTA0001002"));
    } else {
      dialog->Target->lcTrdAcc->SetKeyValue(S("SIMTA0000001"));
    }
    ASSERT_TRUE(zyntest::WaitUntil([&] { return dialog->frmRepo2->SettleCodesLoaded(); }));
    Enter(dialog, {{"qty", "5"}, {"term", "7"}, {"rate", "7.5"}});
    const int before = int(Sent("CCP_REPO_COMPLEX_NEGDEAL", ComplexLayout()).size());
    const QStringList sent = Send(dialog, "CCP_REPO_COMPLEX_NEGDEAL", ComplexLayout(), before);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].toStdString(), std::string(c.sent));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CcpRepoNegdealComplexSends, ::testing::Range(size_t(0), std::size(kComplexCases)));

}  // namespace
}  // namespace edition

namespace edition::txtable {
namespace {

// These tests are driven by rows: a row names the dialog class, the opening parameters and the
// expected outcome, and an inspector looks at the dialog while it is open.
class CcpRepoNegdealTable : public TransactionTable {
protected:
  void SetUp() override {
    InitEditionTexts();
    // The rows give the dialog as a string, which can be resolved after the class has been
    // registered.
    RegisterCcpRepoNegdealDialogs();
  }
};

TEST_F(CcpRepoNegdealTable, AnAdministratorEntersTheOprFormAndARequestForQuoteKeepsItsName) {
  TTransactionRow row{.Name = "administrator", .DialogClass = "TdlgTransCcpRepoNegdeal", .Administrator = true};
  row.Boards = {"CCRN"};
  row.Opening = {{"SECBOARD", "CCRN"}, {"SECCODE", "SIMCR"}};
  // The row looks at an open dialog and expects that no transaction leaves it.
  row.After = arNothingSent;
  row.Inspect = [](transactions::TdlgBaseHB* Dialog) {
    // The dialog class is the same as for a trader; the administrator's logon alone changes the
    // transaction name to the OPR_ form.
    EXPECT_EQ(Dialog->TransactionName(), S("OPR_CCP_REPO_NEGDEAL"));
    // An administrator sees deposit accounts in a new deal too.
    auto* deal = static_cast<TdlgTransCcpRepoNegdeal*>(Dialog);
    table::TVyxView* view = deal->frmTrdAcc->lcTrdAcc->ListSource();
    QStringList offered;
    for (int i = 0; view && i < view->Records()->Count(); ++i)
      offered << view->Records()->GetItem(i)->GetDataN(S("TRDACCID")).ToString();
    EXPECT_TRUE(offered.contains(S("SIMTA0001001"))) << offered.join(u' ').toStdString();
  };
  Run(row);
  // Assigning a whole new row replaces every field, so neither the administrator flag nor the
  // first inspector carries over.
  row = {.Name = "request for quote", .DialogClass = "TdlgTransRfqAcceptCcpRepo"};
  row.Boards = {"CCRN"};
  row.Opening = {{"SECBOARD", "CCRN"}, {"SECCODE", "SIMCR"}};
  row.After = arNothingSent;
  row.BeforeDialog = [] {};
  row.Inspect = [](transactions::TdlgBaseHB* Dialog) {
    // The request for quote shares its transaction name with the ordinary deal, so the name cannot
    // tell them apart; the cast proves that the right class was opened.
    EXPECT_TRUE(dynamic_cast<TdlgTransRfqAcceptCcpRepo*>(Dialog));
    EXPECT_EQ(Dialog->TransactionName(), S("CCP_REPO_NEGDEAL"));
  };
  Run(row);
}

}  // namespace
}  // namespace edition::txtable
