// The limit and full-coverage dialogs on the simulated market's rows: the
// firm of the internal limit, the user of the cash limit, the firm of the
// limits by money in and outside packet mode, the assets each chooser lists,
// the limit a bank account's row and a holding show, and the 64-bit sell limit.
#include "admin/holdings_manager.h"
#include "admin/limit_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "admin/admin_dialog_kit.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "elements/chooser_frames.h"
#include "elements/firm_account_frames.h"
#include "elements/firm_frames.h"
#include "elements/reference_frames.h"
#include "elements/time_frames.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "transactions/value_sets_test_kit.h"

namespace limit_dialogs_test {

namespace {

using namespace admin;

using admintest::kAccount;
using admintest::kFirm;
using admintest::S;

// Opens dialogs on the simulated market's rows and mostly checks them through the parameters they
// gather, without sending a transaction. Tests that open several dialogs delete each one before
// the next, because the base class tracks only the latest and deletes just that one at the end.
class LimitDialogs : public admintest::AdminDialogSession {
protected:
  void SetUp() override {
    LogOn({"FIRMS", "TRDACC", "BANKACC", "ASSETS", "POSITIONS", "ACCOUNT_BALANCE", "BANKACC_FULLCOVERED_LIMITS"});
    // Open creates dialogs by class name, so the classes must be registered before a test body
    // runs.
    RegisterLimitDialogs();
  }
};

// No FIRMID is passed, so the firm shown and gathered must come from the logged-on user.
TEST_F(LimitDialogs, TheInternalLimitWithoutAFirmIsTheUsersOwnFirms) {
  auto* d = Open<TdlgTransSetFirmLimitInternal>({{"BANKACCID", "SIMBANK101"}, {"CURRCODE", "RUB"}, {"TAG", "EQTV"}});
  EXPECT_EQ(d->FirmId(), S(kFirm));
  EXPECT_TRUE(d->edFirm->font().bold());
  EXPECT_EQ(d->Limit->SetLimitName(), S("LIMIT2SET"));
  // The simulated market is an equities market: money in fixed point, two decimals.
  EXPECT_EQ(d->Limit->edLimit->Format(), controls::nefFixed);
  EXPECT_EQ(d->Limit->edLimit->Precision(), 2);
  d->Limit->edLimit->setText(S("1500.25"));
  const auto p = Gathered(d);
  EXPECT_EQ(Value(p, "FIRMID"), S(kFirm));
  EXPECT_DOUBLE_EQ(p->GetValue(S("LIMIT2")).ToDouble(), 1500.25);
  EXPECT_EQ(d->DefaultTransName(), S("SET_LIMIT2"));
}

// Gathers twice from one dialog: with the user left empty the parameter is missing altogether, not
// sent as an empty text.
TEST_F(LimitDialogs, TheCashLimitSendsAUserOnlyWhenOneIsTyped) {
  auto* d = Open<TdlgTransSetUserLimit>({{"BANKACCID", "SIMBANK101"}, {"CURRCODE", "RUB"}, {"TAG", "EQTV"}});
  EXPECT_EQ(d->TransactionName(), S("USERCASHLIMIT"));
  d->frmLimit->edLimit->setText(S("2500"));
  d->frmLimit->Check->setChecked(true);
  auto p = Gathered(d);
  EXPECT_EQ(Value(p, "USERID"), S("<absent>"));
  EXPECT_EQ(Value(p, "CASHLIMIT"), S("2500"));
  EXPECT_EQ(Value(p, "CHECKLIMIT"), S("Y"));
  d->edUser->setText(S("SIMTRADER01"));
  p = Gathered(d);
  EXPECT_EQ(Value(p, "USERID"), S("SIMTRADER01"));
}

// The firm has two sources: the FIRMID the dialog was opened with, or, in packet mode, the firm
// frame, which is hidden otherwise.
TEST_F(LimitDialogs, LimitsByMoneyTakeTheFirmFromTheFrameOnlyInAPacket) {
  auto* entered = Open<TdlgTransOprLoadPosn>({{"FIRMID", kFirm},
                                              {"LIMIT1", "100"},
                                              {"UPPERLIMIT", "-20"},
                                              {"LIMIT1SET", "Y"},
                                              {"UPPERLIMITSET", "N"},
                                              {"ALLOWBREACH", "Y"}});
  EXPECT_TRUE(entered->frmFirm->isHidden());
  EXPECT_TRUE(entered->CheckExtLimit->isChecked());
  EXPECT_FALSE(entered->CheckUpperLimit->isChecked());
  // A negative upper limit of -20 is accepted; below, an empty one is not.
  EXPECT_TRUE(entered->InputAccepted());
  auto p = Gathered(entered);
  EXPECT_EQ(Value(p, "FIRMID"), S(kFirm));
  EXPECT_DOUBLE_EQ(p->GetValue(S("UPPERLIMIT")).ToDouble(), -20.0);
  EXPECT_EQ(Value(p, "UPPERLIMITSET"), S("N"));
  EXPECT_FALSE(entered->CloseOnSuccess());
  entered->edUpperLimit->setText(QString());
  EXPECT_FALSE(entered->InputAccepted());
  delete entered;

  auto* packet = Open<TdlgTransOprLoadPosn>({{"LIMIT1", "100"}, {"UPPERLIMIT", "200"}}, transactions::dmPacket);
  EXPECT_TRUE(packet->edFirm->isHidden());
  packet->frmFirm->SetFirmID(S("MC0001000000"));
  p = Gathered(packet);
  // The only FIRMID is the frame's.
  EXPECT_EQ(Value(p, "FIRMID"), S(kFirm));
  packet->frmFirm->SetFirmID(QString());
  p = Gathered(packet);
  // An empty choice in the frame is still gathered, as empty text; a parameter left out would read
  // "<absent>".
  EXPECT_EQ(Value(p, "FIRMID"), S(""));
}

// The money chooser must offer currencies and money assets but no securities, and the holdings
// chooser the reverse. SIMSPRK belongs in neither.
TEST_F(LimitDialogs, EachAssetChooserListsItsOwnTypes) {
  auto* bank = Open<TdlgTransSetBankaccFCLimit1>({});
  const QString money = vstest::Column(bank->frmAsset->lcAsset->ListSource(), "ASSET");
  // The column comes as one text and is searched by substring, so a longer code containing the one
  // sought would match as well.
  EXPECT_TRUE(money.contains(S("RUB")) && money.contains(S("SIMMONEYP"))) << money.toStdString();
  EXPECT_FALSE(money.contains(S("SIMA")) || money.contains(S("SIMSPRK"))) << money.toStdString();
  delete bank;
  auto* holding = Open<TdlgTransSetHoldLimits>({});
  const QString securities = vstest::Column(holding->frmAsset->lcAsset->ListSource(), "ASSET");
  EXPECT_TRUE(securities.contains(S("SIMA"))) << securities.toStdString();
  for (const char* excluded : {"RUB", "SIMMONEYP", "SIMSPRK"})
    EXPECT_FALSE(securities.contains(S(excluded))) << excluded << " in " << securities.toStdString();
}

// The same account and asset have two limits, 500 for the external and 300 for the internal
// dialog, so a dialog reading the wrong field shows the other number.
TEST_F(LimitDialogs, ABankAccountsLimitRowShowsInTheLimitFrame) {
  struct Case {
    bool External;
    double Shown;
  };
  for (const Case& c : {Case{true, 500}, Case{false, 300}}) {
    // The two dialogs are different classes, so one branch is cast to a common base to give the
    // conditional a single type.
    transactions::TdlgBaseHB* d = c.External
                                      ? static_cast<transactions::TdlgBaseHB*>(Open<TdlgTransSetBankaccFCLimit1>({}))
                                      : Open<TdlgTransSetBankaccFCLimit2>({});
    // Both classes share this base, which has the frames used below; the unchecked cast relies on
    // that.
    auto* limit = static_cast<TdlgTransSetBankaccFCLimit*>(d);
    limit->frmBankAcc->lcBankAcc->SetKeyValue(S("SIMBANK101"));
    limit->frmAsset->lcAsset->SetKeyValue(S("RUB"));
    // Read after both the account and the asset are chosen, since the two together name the row.
    EXPECT_DOUBLE_EQ(limit->Limit->ActiveEdit()->AsDouble(), c.Shown) << c.External;
    EXPECT_TRUE(limit->Limit->Check->isChecked());
    EXPECT_EQ(limit->Limit->SetLimitName(), c.External ? S("LIMIT1SET") : S("LIMIT2SET"));
    // The external limit's dialog stays open after a success, the internal one closes.
    EXPECT_EQ(limit->CloseOnSuccess(), !c.External);
    delete d;
  }
}

// Tells a limit of zero from no limit: a held security shows 0 with the box ticked, one not held
// shows an empty editor with the box cleared.
TEST_F(LimitDialogs, ASecurityWithoutAHoldingEmptiesTheSellLimit) {
  // No security is given, so the 25 comes from the parameters and not from a holding.
  auto* d = Open<TdlgTransSetHoldLimits>({{"FIRMID", kFirm}, {"TRDACCID", kAccount}, {"QTYLIMITSELL", "25"}});
  EXPECT_EQ(d->edLimit->AsInteger(), 25);
  EXPECT_TRUE(d->Check->isChecked());
  // SIMA is held with a sell limit of 0; SIMB is not held at all.
  d->frmAsset->lcAsset->SetKeyValue(S("SIMA"));
  EXPECT_TRUE(d->edLimit->Valid());
  EXPECT_EQ(d->edLimit->AsInteger(), 0);
  EXPECT_TRUE(d->Check->isChecked());
  d->frmAsset->lcAsset->SetKeyValue(S("SIMB"));
  EXPECT_TRUE(d->edLimit->text().isEmpty());
  EXPECT_FALSE(d->Check->isChecked());
  auto p = Gathered(d);
  EXPECT_EQ(Value(p, "LIMITSELLSET"), S("N"));
  // An empty limit is left out of the parameters, while the flag is still sent, as N.
  EXPECT_EQ(Value(p, "QTYLIMITSELL"), S("<absent>"));
  EXPECT_EQ(Value(p, "SECCODE"), S("SIMB"));
  // A quantity past 32 bits reaches the transaction whole.
  d->edLimit->setText(S("-5000000000"));
  p = Gathered(d);
  EXPECT_EQ(p->GetValue(S("QTYLIMITSELL")).ToInt64(), -5000000000LL);
}

// First makes sure that the market holds SIMA and not SIMB for this account, which the rest of the
// test and the one before depend on.
TEST_F(LimitDialogs, AHoldingsShortSellingLimitShowsInTheLimitFrame) {
  EXPECT_NE(THoldingsManager::FindHolding(S(kFirm), S(kAccount), S("SIMA"), fManager.get()), nullptr);
  EXPECT_EQ(THoldingsManager::FindHolding(S(kFirm), S(kAccount), S("SIMB"), fManager.get()), nullptr);
  auto* d = Open<TdlgTransSetHoldFCLimit2>({{"FIRMID", kFirm}, {"TRDACCID", kAccount}});
  EXPECT_EQ(d->frmLimit->Limit->text(), S("User's uncovered sell limit:"));
  // Typed before the asset is chosen, so that the 0 expected below cannot be merely an editor's
  // starting value.
  d->frmLimit->edLimit->setText(S("77"));
  d->frmAsset->lcAsset->SetKeyValue(S("SIMA"));
  // The holding's own internal limit (0) replaces what was typed.
  EXPECT_EQ(d->frmLimit->edLimit->AsInteger(), 0);
  EXPECT_EQ(Value(Gathered(d), "SECCODE"), S("SIMA"));
}

TEST_F(LimitDialogs, TheFlagDialogsShowAndSendTheirFlags) {
  auto* trdAcc = Open<TdlgTrdAccFullCovered>({{"FIRMID", kFirm}, {"TRDACCID", kAccount}, {"FULLCOVEREDSELL", "Y"}});
  EXPECT_TRUE(trdAcc->FullCoveredSell->isChecked());
  EXPECT_FALSE(trdAcc->frmTrdAcc->lcFirm->isHidden());
  auto p = Gathered(trdAcc);
  EXPECT_EQ(Value(p, "FULLCOVEREDSELL"), S("Y"));
  EXPECT_EQ(Value(p, "FIRMID"), S(kFirm));
  delete trdAcc;

  auto* bank = Open<TdlgBankAccFullCovered>({});
  // The flag cannot be set until there is a bank account for it to apply to.
  EXPECT_FALSE(bank->FullCoveredBuy->isEnabled());
  bank->frmBankAcc->lcBankAcc->SetKeyValue(S("SIMBANK101"));
  EXPECT_TRUE(bank->FullCoveredBuy->isEnabled());
  // An unticked box is gathered as N, not left out.
  EXPECT_EQ(Value(Gathered(bank), "FULLCOVEREDBUY"), S("N"));
}

}  // namespace

}  // namespace limit_dialogs_test

namespace limit_dialogs_test {
namespace {

using admintest::kAccount;
using admintest::kFirm;
using admintest::S;

// Sends a real transaction to the simulated market and reads the result back, where the tests
// above stop at the gathered parameters. It loads only the tables this one dialog needs.
class SellLimitOnSimulator : public admintest::AdminDialogSession {
protected:
  void SetUp() override {
    LogOn({"FIRMS", "TRDACC", "BANKACC", "ASSETS", "ACCOUNT_BALANCE"});
    admin::RegisterLimitDialogs();
  }
};

TEST_F(SellLimitOnSimulator, ASellLimitPast32BitsReachesTheHolding) {
  auto* d = Open<admin::TdlgTransSetHoldLimits>({{"FIRMID", kFirm}, {"TRDACCID", kAccount}});
  d->frmAsset->lcAsset->SetKeyValue(S("SIMA"));
  // Below the 32-bit minimum of -2147483648, so any narrowing on the way to the market and back
  // would change the number.
  d->edLimit->setText(S("-5000000000"));
  d->Check->setChecked(true);
  ASSERT_TRUE(d->InputAccepted());
  // LogOn switches asynchronous transactions off; here they are on, so OkClick may return before
  // the answer and the test has to wait.
  foundation::HBSettings()->Profile()->AsyncTransactions = true;
  d->OkClick();
  // The dialog may be deleted once it succeeds, so the tracking pointer is tested first and d is
  // used only while it exists.
  ASSERT_TRUE(zyntest::WaitUntil([&] { return Dialog.isNull() || !d->Executing(); }));
  // Read again by firm: a load of its own, so the rows are the market's now.
  bool loaded = false;
  table::TVyxParams byFirm;
  byFirm.Put(S("FIRMID"), S(kFirm));
  // The callback writes to a local by reference, so the test waits for it before going on to read
  // the table.
  fManager->LoadTable(
      S("ACCOUNT_BALANCE"), &byFirm, true, [&](void*, marketdata::TZarelParamedJob*) { loaded = true; },
      marketdata::tltLoad, 0);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return loaded; }));
  // The key's order is firm, security, account.
  table::TVyxRecord* row =
      fStore->Tables()->FindTable(S("ACCOUNT_BALANCE"))->Records()->Find({S(kFirm), S("SIMA"), S(kAccount)});
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(table::AsInt64(row, S("LIMITSELL")), -5000000000LL) << fSim->CallLog().toStdString();
}

}  // namespace
}  // namespace limit_dialogs_test
