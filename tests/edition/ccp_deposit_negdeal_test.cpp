// The CCP deposit negotiated deal on the simulated market, logged on through
// the edition's main window with the positions module: what each way of
// entering a deposit deal sends (the call log's parameter string, field by
// field), the tabs, boards, settle codes and accounts offered, the value and
// lots converting both ways, the residual deposit limit, the request-for-
// quotes answer, and a dialog closed before its terms arrived. The what-if
// engine's figures are a stand-in: a lot is worth 1000 roubles.
#include "edition/ccp_deposit_negdeal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <map>
#include <memory>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/ccp_deposit_limits.h"
#include "edition/ccp_repo_params.h"
#include "edition/cp_firm_frame.h"
#include "edition/edition_settings.h"
#include "edition/edition_texts.h"
#include "edition/order_frames.h"
#include "edition/repo2_frames.h"
#include "elements/chooser_frames.h"
#include "elements/client_code_frame.h"
#include "elements/instrument_frames.h"
#include "forms/base_form.h"
#include "foundation/settings/settings_manager.h"
#include "reference_tables.h"
#include "risk/risk_consts.h"
#include "table/params.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/quantity_frames.h"
#include "transactions/security_frame.h"
#include "transactions/settle_code_frame.h"
#include "transactions/transactions_test_kit.h"
#include "call_log_fields.h"
#include "whatif_session_kit.h"

namespace edition {
namespace {

using test::S;
using whatiftest::WhatIfSession;

using TLayout = test::TFieldLayout;
using Values = std::vector<std::pair<const char*, const char*>>;

// CCP_REPO_NEGDEAL as the market describes it.
const TLayout& DealLayout() { return test::CcpRepoNegdealLayout(); }

// The provider in SetUp and the expected caps of the limit test share this figure. The literal
// expectations, such as 250000 giving 250 lots, assume 1000 as well and must change with it.
constexpr double kLotValue = 1000;

// Each test gets its own session, and the tests work on real dialogs: Create or Open makes one,
// Enter types into it, and Send presses OK and returns what the call log gained. Calls and
// LackOfData let a test watch and disturb the conversion between lots and value.
class CcpDepositNegdeal : public WhatIfSession {
protected:
  void SetUp() override {
    WhatIfSession::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the code below would run on a session that was not set up.
    if (HasFatalFailure()) return;
    InitEditionTexts();
    RegisterCcpDepositNegdealDialogs();
    fSettings = std::make_unique<TKVSettingsManager>(false);
    fSettings->SetFolder(fFolder.path());
    // The old hook is kept for TearDown, because the new one returns a raw pointer into fSettings,
    // which dies with the fixture.
    fPrevious = foundation::OnGetSettings;
    TKVSettingsManager* settings = fSettings.get();
    foundation::OnGetSettings = [settings] { return static_cast<foundation::TZarelSettingsManager*>(settings); };
    fSettings->TypedProfile()->ConfirmTransactions = false;
    fSettings->TypedProfile()->AsyncTransactions = false;
    // The engine's stand-in: the lots of a value, the value of lots, the
    // return a little more; missing data while LackOfData is set.
    SetAmountAndValueProvider([this](risk::TRMOrder& Order, double& Amount, double& Value1, double& Value2) {
      // Counted before the throw, so Calls is the number of attempts, failed ones included. The
      // tests that compare it prove that nothing was asked at all.
      ++Calls;
      if (LackOfData) throw risk::ELackOfData(S("The table RM_INDICATIVE is missing"));
      // Positive lots win over a value. Otherwise the value is divided into whole lots and kept as
      // typed: 3500 gives 3 lots, while Value1 stays 3500 and is not cut to 3000.
      if (Order.Qty > 0) {
        Amount = double(Order.Qty);
        Value1 = Amount * kLotValue;
      } else {
        Amount = std::floor(Order.Value / kLotValue);
        Value1 = Order.Value;
      }
      // The return is a fixed 100 more, whatever the rate or term: 12000 returns 12100 and 250000
      // returns 250100.
      Value2 = Value1 + 100;
    });
    // The dialogs open on this security, and the test of an answered deal names deal 698502, so
    // both rows must be in before a test starts.
    ASSERT_TRUE(zyntest::WaitUntil(
        [this] { return Row("SECURITIES", {"DPY0", "SIMDP"}) && Row("NEGDEALS", {"698502"}); }));
    // The boards a dialog offers are those the user chose to trade on: the
    // deposit boards beside boards of CCP REPO deals on another market.
    const QStringList chosen{S("DPY0"), S("DPY1"), S("CCRN"), S("GCW1")};
    Manager()->SelectBoards(chosen);
    // The choice shows up in each board's SYS_USERSTATUS. A row not there yet, or a status that is
    // null, empty or false, keeps the wait going; null and empty are ruled out before the
    // conversion to a boolean.
    ASSERT_TRUE(zyntest::WaitUntil([this, &chosen] {
      for (const QString& board : chosen) {
        table::TVyxRecord* row = Row("BOARDS", {qPrintable(board)});
        const rtl::Variant status = row ? row->GetDataN(S("SYS_USERSTATUS")) : rtl::Variant();
        if (status.IsNull() || status.IsEmpty() || !status.ToBoolean()) return false;
      }
      return true;
    }));
  }
  // The dialogs go first, while the manager and the settings they were made with still exist. Next
  // goes the provider, which captures this fixture, then the settings hook, and the session comes
  // last. An empty fPrevious is skipped, as when SetUp stopped before saving one.
  void TearDown() override {
    for (QPointer<QWidget>& dialog : fDialogs) delete dialog.data();
    fDialogs.clear();
    SetAmountAndValueProvider({});
    if (fPrevious) foundation::OnGetSettings = fPrevious;
    WhatIfSession::TearDown();
  }

  // The dialog is made from its class name, so the registration in SetUp must come first. The cast
  // is unchecked: it holds as long as kClassName is registered for TDialog itself. The dialog is
  // also noted in fDialogs for TearDown to free.
  template <class TDialog = TdlgTransCcpDepositNegdeal>
  TDialog* Create(transactions::TDialogMode Mode = transactions::dmEnter) {
    auto* dialog = static_cast<TDialog*>(transactions::CreateHBDialog(
        S(TDialog::kClassName), nullptr, Manager(), Manager()->MainStore(), nullptr, Mode));
    fDialogs.emplace_back(dialog);
    return dialog;
  }

  // A dialog on the deposit security with the second firm as counterparty,
  // shown, the first firm's deposit account chosen and the terms loaded.
  template <class TDialog = TdlgTransCcpDepositNegdeal>
  TDialog* Open(transactions::TDialogMode Mode = transactions::dmEnter, const Values& Extra = {}) {
    TDialog* dialog = Create<TDialog>(Mode);
    table::TVyxParams params;
    params.Put(S("SECBOARD"), S("DPY0"));
    params.Put(S("SECCODE"), S("SIMDP"));
    params.Put(S("SETTLECODE"), S("Y0"));
    params.Put(S("CPFIRMID"), S("MC0002000000"));
    for (const auto& [name, value] : Extra) params.Put(S(name), S(value));
    dialog->RestoreParams(&params);
    dialog->show();
    // The account is chosen once the security is restored and the dialog is shown; the wait that
    // follows is for the settle codes, which come later and not with the call.
    dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0001001"));
    // An EXPECT, since a gtest ASSERT cannot be used in a function that returns a value. After a
    // timeout the test still gets its dialog, with the failure recorded.
    EXPECT_TRUE(zyntest::WaitUntil([dialog] { return dialog->frmRepo2->SettleCodesLoaded(); }));
    QApplication::processEvents();
    return dialog;
  }
  // The edit's handlers are called here by hand, tracking before change, and one that is not set
  // is passed over.
  static void Type(controls::TZarelNumberEdit* Edit, const char* Text) {
    Edit->setText(S(Text));
    if (Edit->OnChangeTracking) Edit->OnChangeTracking(Edit);
    if (Edit->OnChange) Edit->OnChange(Edit);
  }
  // The user's input by short names: qty, value, rate, term; "enter" presses
  // Enter in the value edit.
  static void Enter(TdlgTransCcpDepositNegdeal* Dialog, const std::vector<std::pair<std::string, const char*>>& Input) {
    // The pairs are applied in the order given, so "enter" must follow the "value" it confirms.
    // The text beside "enter" is ignored, and a name that is none of term, enter, qty or value is
    // typed into the rate.
    for (const auto& [name, text] : Input) {
      if (name == "term") {
        Dialog->frmRepo2->lcTerm->SetKeyValue(S(text));
        // A term missing from the list would leave the lookup without a current row, and later
        // figures would then fail for a less obvious reason.
        EXPECT_TRUE(Dialog->frmRepo2->lcTerm->CurrentRow()) << text;
      } else if (name == "enter") {
        QTest::keyClick(Dialog->edValue, Qt::Key_Return);
      } else {
        Type(name == "qty" ? Dialog->frmQty->edQty : name == "value" ? Dialog->edValue : Dialog->frmRepo2->edRate,
             text);
      }
    }
    Dialog->UpdateActions();
  }

  // The dialogs so far freed: the next one is a new dialog, not an open copy.
  void Dispose() {
    for (QPointer<QWidget>& dialog : fDialogs) delete dialog.data();
    fDialogs.clear();
    QApplication::processEvents();
  }
  QStringList Sent() { return test::SentFields(kit.Sim().CallLog(), "CCP_REPO_NEGDEAL", DealLayout()); }
  // OK pressed; the deals sent since.
  QStringList Send(transactions::TdlgBaseHB* Dialog) {
    // The call log covers the whole session, so the count before OK marks where this dialog's
    // deals begin.
    const int before = int(Sent().size());
    // The dialog may be destroyed once it has sent. The guarded pointer turns null then, so the
    // wait below does not touch a freed dialog.
    QPointer<transactions::TdlgBaseHB> sending = Dialog;
    Dialog->UpdateActions();
    EXPECT_TRUE(Dialog->Ok()->isEnabled());
    EXPECT_NO_THROW(Dialog->OkClick());
    // A timeout is not reported here. It shows in the callers, which check how many deals were
    // sent.
    zyntest::WaitUntil([&] { return !sending || !sending->isVisible(); });
    return Sent().mid(before);
  }
  // A lookup without a list source gives an empty list. A check that a key is absent would pass on
  // that, so the tests pair it with a key that must be present.
  static QStringList Keys(controls::TVyxLookupCombo* Lookup, const char* Column) {
    QStringList keys;
    table::TVyxView* view = Lookup->ListSource();
    for (int i = 0; view && i < view->Records()->Count(); ++i)
      keys << view->Records()->GetItem(i)->GetDataN(S(Column)).ToString();
    return keys;
  }

  int Calls = 0;
  bool LackOfData = false;
  // Guarded pointers, because a dialog can be gone before TearDown; deleting the null that remains
  // does nothing.
  std::vector<QPointer<QWidget>> fDialogs;
  // Declared before fSettings so that it outlives it: members are destroyed in reverse order, and
  // the settings manager works in this folder.
  QTemporaryDir fFolder;
  std::unique_ptr<TKVSettingsManager> fSettings;
  std::function<foundation::TZarelSettingsManager*()> fPrevious;
};

// The fields every deal below shares.
QString Deal(const char* Side, const char* Rest) {
  // The text must follow the field order of the sent string. The common part ends with a blank, so
  // Rest begins straight with its first field.
  return S("SECBOARD=DPY0 SECCODE=SIMDP ACCOUNT=SIMTA0001001 BUYSELL=") + S(Side) + S(" CPFIRMID=MC0002000000 ") +
         S(Rest);
}

// Each way of entering a deal, in a session of its own.
TEST_F(CcpDepositNegdeal, APlacementByValueWithACounterpartySendsTheLotsEnterWorkedOut) {
  {
    SCOPED_TRACE("a placement by value with a counterparty: Enter works the lots out");
    TdlgTransCcpDepositNegdeal* dialog = Open();
    EXPECT_EQ(dialog->TransactionName(), S("CCP_REPO_NEGDEAL"));
    // At 1000 a lot, 250000 and Enter give 250 lots, and the return is 250000 + 100.
    Enter(dialog, {{"term", "7"}, {"rate", "7.5"}, {"value", "250000"}, {"enter", ""}});
    EXPECT_EQ(dialog->frmQty->edQty->text(), S("250"));
    EXPECT_EQ(dialog->ReturnValue->text(), S("Return value: 250100.00 Rouble"));
    // The picture is written only when the variable is set and not empty, so an ordinary run
    // leaves the docs folder alone.
    if (!qEnvironmentVariableIsEmpty("VYX_SCREENSHOTS")) {
      const QString pictures = QStringLiteral(VYX_EDITION_TEST_DATA "/../../../docs/screenshots");
      QDir().mkpath(pictures);
      dialog->grab().save(pictures + S("/ccp_deposit_negdeal.png"));
    }
    const QStringList sent = Send(dialog);
    ASSERT_EQ(sent.size(), 1);
    // Though the deal was entered by value, it goes out by lots: QUANTITY is padded to 12 digits
    // and there is no REPOORDERVALUE.
    EXPECT_EQ(sent[0].toStdString(),
              Deal("S", "QUANTITY=000000000250 SETTLECODE=Y0 REPOTERM=00007 REPORATE=00000007.5").toStdString());
  }
}

TEST_F(CcpDepositNegdeal, AnAnsweredDealSendsBackItsValueDiscountAndReference) {
  {
    SCOPED_TRACE("a received deal answered: its value, discount and reference go back as they came");
    TdlgTransCcpDepositNegdeal* dialog =
        Open(transactions::dmAccept, {{"DEALNO", "698502"},
                                      {"BUYSELL", "S"},
                                      {"REPOTERM", "7"},
                                      {"REPORATE", "7.5"},
                                      {"REPOORDERVALUE", "250000"},
                                      {"STARTDISCOUNT", "2.5"},
                                      {"MATCHREF", "DEP502"}});
    EXPECT_EQ(dialog->PreservedParams()->Count(), 3);
    // The received terms hold no QUANTITY, so the lots are typed before OK.
    Enter(dialog, {{"qty", "250"}});
    const QStringList sent = Send(dialog);
    ASSERT_EQ(sent.size(), 1);
    // Here value and lots both go out. Money and discount lose their decimal point, so 250000
    // becomes 25000000 and 2.5 becomes 250, while the rate keeps its point. DEALNO returns as
    // ACCEPTEDORDERNO.
    EXPECT_EQ(sent[0].toStdString(),
              (S("ACCEPTEDORDERNO=000000698502 ") +
               Deal("S", "REPOORDERVALUE=0000000025000000 QUANTITY=000000000250 STARTDISCOUNT=00000250 "
                         "MATCHREF=DEP502 SETTLECODE=Y0 REPOTERM=00007 REPORATE=00000007.5"))
                  .toStdString());
  }
}

TEST_F(CcpDepositNegdeal, ARequestForQuotesIsAnsweredByValue) {
  {
    SCOPED_TRACE("a request for quotes answered by value, opened by its class name");
    auto* dialog = Open<TdlgTransRfqAcceptCcpDeposit>(
        transactions::dmEnter,
        {{"QUOTENO", "610001"}, {"REPOTERM", "7"}, {"REPORATE", "7.5"}, {"REPOORDERVALUE", "120000"}, {"DISCOUNT", "3"}});
    // The lots for the requested value may not be there when Open returns, so the test handles
    // events until the dialog reports the value calculated.
    ASSERT_TRUE(zyntest::WaitUntil([dialog] {
      QApplication::processEvents();
      return dialog->ValueCalculated();
    }));
    EXPECT_EQ(dialog->edValue->AsFloat(), 120000);
    EXPECT_EQ(dialog->frmQty->edQty->text(), S("120"));
    const QStringList sent = Send(dialog);
    ASSERT_EQ(sent.size(), 1);
    // The 120 lots are shown but not sent: the answer carries the value, 120000 as 12000000, and
    // no QUANTITY. QUOTENO goes out as ACCEPTEDQUOTENO, and the request's DISCOUNT of 3 is left
    // out.
    EXPECT_EQ(sent[0].toStdString(), Deal("S", "REPOORDERVALUE=0000000012000000 SETTLECODE=Y0 REPOTERM=00007 "
                                               "REPORATE=00000007.5 ACCEPTEDQUOTENO=000000610001")
                                         .toStdString());
  }
}

TEST_F(CcpDepositNegdeal, WhatTheDialogOffers) {
  {
    SCOPED_TRACE("a new deal places only; answering a deal or editing it may withdraw");
    struct Case {
      transactions::TDialogMode mode;
      int tabs;
    };
    for (const Case& c : {Case{transactions::dmEnter, 1}, Case{transactions::dmPacket, 1},
                          Case{transactions::dmAccept, 2}, Case{transactions::dmCpEdit, 2}}) {
      TdlgTransCcpDepositNegdeal* dialog = Create(c.mode);
      // Fatal, because the tabs are read by index below and a missing one must not be touched.
      ASSERT_EQ(dialog->BuySellTabs->count(), c.tabs) << c.mode;
      EXPECT_EQ(dialog->BuySellTabs->tabText(0), S("Place"));
      EXPECT_EQ(dialog->GetBuySellTab(0)->BuySellCode(), u'S');
      if (c.tabs == 2) {
        EXPECT_EQ(dialog->BuySellTabs->tabText(1), S("Withdraw"));
        EXPECT_EQ(dialog->GetBuySellTab(1)->BuySellCode(), u'B');
      }
    }
  }
  TdlgTransCcpDepositNegdeal* dialog = Open();
  EXPECT_TRUE(dialog->windowTitle().endsWith(S("Negdeal ")));
  // The children are found by object name, so renaming one in the dialog fails here even if it
  // still works.
  for (const char* name : {"frmCpFirm", "frmRepo2", "frmCcpRepoInfo", "edValue", "ValueToQty"})
    EXPECT_TRUE(dialog->findChild<QWidget*>(S(name))) << name;
  // This tells something only because Open has shown the dialog: the children of a hidden dialog
  // are not visible either.
  EXPECT_FALSE(dialog->RiskParams->isVisible());
  // The value is typed, never stepped.
  EXPECT_FALSE(dialog->edValue->SpinVisible());
  {
    SCOPED_TRACE("the deposit boards of CCP REPO deals only");
    // SetUp chose CCRN and GCW1 along with the deposit boards, so their absence comes from the
    // dialog's own filter and not from the user's choice.
    const QStringList boards = Keys(dialog->frmSec->lcBoard, "BOARDID");
    EXPECT_TRUE(boards.contains(S("DPY0"))) << boards.join(u' ').toStdString();
    // CCP REPO deals of another market, deposits without deals.
    EXPECT_FALSE(boards.contains(S("CCRN"))) << boards.join(u' ').toStdString();
    EXPECT_FALSE(boards.contains(S("GCW1"))) << boards.join(u' ').toStdString();
  }
  {
    SCOPED_TRACE("no same-day code");
    // A deposit the exchange also lists with a same-day term.
    dialog->frmSec->lcSec->SetKeyValue(S("SIMDPT"));
    zyntest::WaitUntil([dialog] { return Keys(dialog->frmSettleCode->lcSettleCode, "SETTLECODE").contains(S("Y0")); });
    const QStringList codes = Keys(dialog->frmSettleCode->lcSettleCode, "SETTLECODE");
    EXPECT_TRUE(codes.contains(S("Y0"))) << codes.join(u' ').toStdString();
    EXPECT_FALSE(codes.contains(S("T0"))) << codes.join(u' ').toStdString();
  }
  {
    SCOPED_TRACE("deposit accounts only");
    const QStringList accounts = Keys(dialog->frmTrdAcc->lcTrdAcc, "TRDACCID");
    EXPECT_TRUE(accounts.contains(S("SIMTA0001001"))) << accounts.join(u' ').toStdString();
    EXPECT_FALSE(accounts.contains(S("SIMTA0000001"))) << accounts.join(u' ').toStdString();
  }
}

TEST_F(CcpDepositNegdeal, ValueAndLotsConvertBothWays) {
  TdlgTransCcpDepositNegdeal* dialog = Open();
  struct Step {
    const char* name;
    std::vector<std::pair<std::string, const char*>> input;
    const char* qty;
    const char* value;
    const char* returnValue;
  };
  // The steps build on one another in a single dialog: the term of the first and the rate of the
  // second stay in force to the end. In the third, 3500 gives 3 lots and is kept as 3500.00; in
  // the fourth, 4 lots replace it with 4000.00.
  const Step steps[] = {
      {"lots give the value, no rate no return", {{"term", "7"}, {"qty", "12"}}, "12", "12000.00", "Return value:"},
      {"with a rate the return follows", {{"rate", "7.5"}}, "12", "12000.00", "Return value: 12100.00 Rouble"},
      {"a value and Enter give the lots", {{"value", "3500"}, {"enter", ""}}, "3", "3500.00",
       "Return value: 3600.00 Rouble"},
      {"new lots give the value again", {{"qty", "4"}}, "4", "4000.00", "Return value: 4100.00 Rouble"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    Enter(dialog, s.input);
    EXPECT_EQ(dialog->frmQty->edQty->text(), S(s.qty));
    // An edit without a valid value compares as an empty string, so a cleared value cannot pass
    // for a number.
    EXPECT_EQ(dialog->edValue->Valid() ? QString::number(dialog->edValue->AsFloat(), 'f', 2) : QString(), S(s.value));
    EXPECT_EQ(dialog->ReturnValue->text(), S(s.returnValue));
  }
  EXPECT_EQ(dialog->Currency->text(), S("Currency: Rouble"));
  {
    SCOPED_TRACE("missing data clears the value and retries on the timer");
    LackOfData = true;
    Enter(dialog, {{"qty", "6"}});
    EXPECT_FALSE(dialog->edValue->Valid());
    EXPECT_TRUE(dialog->CalculationFailed());
    EXPECT_TRUE(dialog->DepositValueTimer->isActive());
    // Taken after the first failure. Typing 7 lots must leave it unchanged, as the failed state
    // blocks calculation until the timer's turn.
    const int calls = Calls;
    Enter(dialog, {{"qty", "7"}});
    EXPECT_EQ(Calls, calls) << "no calculation until the retry";
    LackOfData = false;
    // The handler is called directly so the test need not wait out the interval. The retry uses
    // the lots now in the edit, 7 and not the 6 that failed, hence 7000.
    dialog->DepositValueTimerTimer();
    EXPECT_FALSE(dialog->DepositValueTimer->isActive());
    EXPECT_EQ(dialog->edValue->AsFloat(), 7000);
  }
}

TEST_F(CcpDepositNegdeal, APlacementStopsAtTheFirmsResidualDepositLimit) {
  TdlgTransCcpDepositNegdeal* dialog = Open();
  {
    SCOPED_TRACE("without a term the residual is the deposit limits' no limit, not the largest quantity");
    dialog->frmRepo2->lcTerm->SetKeyValue(rtl::Variant());
    ASSERT_FALSE(dialog->frmRepo2->lcTerm->CurrentRow());
    // With no term there is no order to build: the result is null, and code that calls CreateOrder
    // must be ready for that.
    EXPECT_FALSE(dialog->CreateOrder(true));
    EXPECT_EQ(dialog->MaxOrderValue(), TCcpDepositValidator::kNoLimit);
    EXPECT_NE(dialog->MaxOrderValue(), table::FixedFromInt64(risk::MAX_QTY));
  }
  table::TVyxTable* limits = Manager()->MainStore()->Tables()->FindTable(S("SYS_CCP_DEPOSIT_LIMITS"));
  ASSERT_NE(limits, nullptr);
  // The row is put straight into the store's table, under the settle code and currency of the deal
  // being entered.
  mdtest::AddRow(limits, {{"SETTLECODE", S("Y0")},
                          {"CURRCODE", S("SUR")},
                          {"ORDERLIMIT", rtl::Variant(table::FixedFromInt64(5000))}});
  Enter(dialog, {{"term", "7"}, {"rate", "7.5"}, {"qty", "4"}});
  // The residual is read back and not assumed to equal the 5000 of the row. The cases below need
  // it to be at least 4000, for the 4 lots that must pass, and below 900000.
  const table::TFixed residual = dialog->MaxOrderValue();
  ASSERT_LT(residual, TCcpDepositValidator::kNoLimit);
  {
    SCOPED_TRACE("the maximum of a placement stops at the residual");
    const double limit = residual.ToDouble();
    struct Cap {
      const char* name;
      int64_t qty;
      double value;
      int64_t cappedQty;
      double cappedValue;
    };
    // Lots and value are capped each on its own. With a residual of 5000, 900 lots worth 900000
    // become 5 lots and 5000, but 2 lots with that same value stay 2 and only the value drops. The
    // cast cuts the lots to whole ones.
    const Cap caps[] = {
        {"unlimited", risk::MAX_QTY, risk::MAX_VALUE * 2, int64_t(limit / kLotValue), limit},
        {"above the residual", 900, 900 * kLotValue, int64_t(limit / kLotValue), limit},
        {"above the residual, fewer lots", 2, 900 * kLotValue, 2, limit},
        {"below the residual", 3, 3 * kLotValue, 3, 3 * kLotValue},
    };
    for (const Cap& c : caps) {
      SCOPED_TRACE(c.name);
      std::unique_ptr<risk::TRMOrder> order = dialog->CreateOrder(true);
      ASSERT_TRUE(order);
      int64_t qty = c.qty;
      double value = c.value;
      // Both figures are changed in place. The order stays owned by the test and is built anew for
      // each case.
      dialog->CapByDepositLimit(order.get(), qty, value);
      EXPECT_EQ(qty, c.cappedQty);
      EXPECT_EQ(value, c.cappedValue);
    }
  }
  {
    SCOPED_TRACE("a value above the residual is refused with the breach message and nothing is sent");
    Enter(dialog, {{"value", "9000000"}});
    const int before = int(Sent().size());
    // In place before Validate, because the breach message is modal and needs an answer for the
    // call to return.
    txtest::ModalScript script{forms::mrClose};
    // Starts as true, so the false checked below can only have come from Validate.
    bool ok = true;
    table::TVyxParams params;
    dialog->GatherParams(&params);
    dialog->Validate(&params, ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(script.Shown.size(), 1u);
    EXPECT_TRUE(script.Shown[0].Text.contains(S("limit on the amount of funds placed was exceeded")))
        << script.Shown[0].Text.toStdString();
    EXPECT_EQ(int(Sent().size()), before);
  }
  {
    SCOPED_TRACE("within the residual it goes");
    // Typing 4 lots replaces the refused 9000000 with 4000, which brings the same dialog back
    // under the residual.
    Enter(dialog, {{"qty", "4"}});
    bool ok = true;
    table::TVyxParams params;
    dialog->GatherParams(&params);
    dialog->Validate(&params, ok);
    EXPECT_TRUE(ok);
  }
}

TEST_F(CcpDepositNegdeal, TheRequestedValueLeadsOnceThenTheLotsAreTheUsers) {
  auto* dialog = Open<TdlgTransRfqAcceptCcpDeposit>(
      transactions::dmEnter, {{"REPOTERM", "7"}, {"REPORATE", "7.5"}, {"REPOORDERVALUE", "120000"}, {"DISCOUNT", "3"}});
  ASSERT_TRUE(zyntest::WaitUntil([dialog] {
    QApplication::processEvents();
    return dialog->ValueCalculated();
  }));
  EXPECT_EQ(dialog->frmQty->edQty->text(), S("120"));
  // Typing lots drops the requested 120000 for good: the stored request is emptied and the value
  // follows the user's lots, 50 at 1000 each.
  Enter(dialog, {{"qty", "50"}});
  EXPECT_TRUE(dialog->RepoOrderValue().IsNull() || dialog->RepoOrderValue().IsEmpty());
  EXPECT_EQ(dialog->edValue->AsFloat(), 50000);
  // Another frame's change no longer brings the request back.
  Enter(dialog, {{"rate", "8"}});
  EXPECT_EQ(dialog->edValue->AsFloat(), 50000);
  EXPECT_EQ(dialog->frmQty->edQty->text(), S("50"));
  table::TVyxParams gathered;
  dialog->GatherParams(&gathered);
  // Even with lots typed by the user, the answer is gathered by value: REPOORDERVALUE is there and
  // visible, while QUANTITY is absent.
  EXPECT_FALSE(gathered.Find(S("QUANTITY")));
  ASSERT_TRUE(gathered.Find(S("REPOORDERVALUE")));
  EXPECT_TRUE(gathered.Find(S("REPOORDERVALUE"))->Visible());
  EXPECT_FALSE(gathered.Find(S("DISCOUNT")));
}

TEST_F(CcpDepositNegdeal, ADialogClosedBeforeItsTermsArriveCallsNothing) {
  // Create and not Open, because Open waits for the very terms that must still be on their way
  // here.
  QPointer<TdlgTransCcpDepositNegdeal> dialog = Create();
  table::TVyxParams params;
  params.Put(S("SECBOARD"), S("DPY0"));
  params.Put(S("SECCODE"), S("SIMDP"));
  params.Put(S("SETTLECODE"), S("Y0"));
  params.Put(S("REPOTERM"), S("7"));
  params.Put(S("REPORATE"), S("7.5"));
  // With lots, rate and term all given, the dialog has figures to calculate with as soon as its
  // terms arrive, so a late answer that still reached it could show in Calls.
  params.Put(S("QUANTITY"), S("5"));
  dialog->RestoreParams(&params);
  dialog->show();
  dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0001001"));
  // The test rests on this: had the terms already come, closing the dialog would prove nothing
  // about a late answer.
  ASSERT_FALSE(dialog->frmRepo2->SettleCodesLoaded()) << "the terms came at once";
  // Taken after the account is chosen, so calculations made while opening do not count.
  const int calls = Calls;
  dialog->close();
  // Closing need not free the dialog. If it did, the pointer is already null and the delete does
  // nothing.
  delete dialog.data();
  // The terms' answer and any retry arrive with nobody to take them.
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(dialog.isNull());
  EXPECT_EQ(Calls, calls);
}


}  // namespace
}  // namespace edition
