// The risk-parameter dialogs on the simulated market's risk rows: the row of
// the bank-account level before the account's own, the set box and the
// half of the confirmation text each transaction takes, the formats of the
// edits, the accounts and assets each chooser lists, the coefficient an
// administrator and a firm manager see and send, the concentration limits
// read from the next range's row, and a rate set on the simulator.
#include "admin/risk_param_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "admin/admin_dialog_kit.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "elements/firm_account_frames.h"
#include "elements/reference_frames.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/view.h"
#include "transactions/value_sets_test_kit.h"

namespace risk_param_dialogs_test {

namespace {

using namespace admin;

using admintest::kAccount;
using admintest::kFirm;
using admintest::S;

class AsFirmManager : public admintest::AdminDialogSession {
protected:
  void SetUp() override {
    LogOn({"FIRMS", "TRDACC", "BANKACC", "ASSETS", "RM_TRDACC", "RM_PRICERANGE_FIRM", "RM_TRDACC_PRICERANGE"});
    RegisterRiskParamDialogs();
  }
  template <class T>
  T* OpenOn(const char* Asset, const QString& Confirmation = {}) {
    return Open<T>({{"FIRMID", kFirm}, {"TRDACCID", kAccount}, {"ASSET", Asset}}, transactions::dmEnter, Confirmation);
  }
};

// Collateral rows: SIMA at both levels (the bank account's "Y" wins over the
// account's "N"), SIMB at the account level only, SIMC with a blank flag.
TEST_F(AsFirmManager, CollateralShowsTheRowOfTheBankAccountLevelFirst) {
  struct Case {
    const char* Asset;
    bool Set;
    bool No;
    bool Yes;
  };
  const Case cases[] = {{"SIMA", true, false, true}, {"SIMB", true, true, false}, {"SIMC", false, false, false}};
  for (const Case& c : cases) {
    auto* d = OpenOn<TdlgTransSetRmCollateral>(c.Asset);
    EXPECT_EQ(d->edBankAcc->text(), S("SIMBANK101")) << c.Asset;
    EXPECT_EQ(d->CollateralSet->isChecked(), c.Set) << c.Asset;
    EXPECT_EQ(d->CollateralNo->isChecked(), c.No) << c.Asset;
    EXPECT_EQ(d->CollateralYes->isChecked(), c.Yes) << c.Asset;
    EXPECT_EQ(d->CollateralYes->isEnabled(), c.Set) << c.Asset;
    delete d;
  }
}

TEST_F(AsFirmManager, ABlankCollateralFlagWaitsForTheSetBox) {
  auto* d = OpenOn<TdlgTransSetRmCollateral>("SIMC", S("clear collateral flag|set collateral flag"));
  EXPECT_TRUE(d->CollateralSet->isEnabled());
  EXPECT_FALSE(d->CollateralNo->isEnabled());
  // The interface knows the clearing transaction: unchecked is a valid choice.
  EXPECT_TRUE(d->InputAccepted());
  d->CollateralSet->click();
  EXPECT_TRUE(d->CollateralSet->isChecked());
  EXPECT_TRUE(d->CollateralNo->isEnabled());
  EXPECT_FALSE(d->CollateralNo->isChecked() || d->CollateralYes->isChecked());
  EXPECT_FALSE(d->InputAccepted());
  d->CollateralNo->setChecked(true);
  EXPECT_TRUE(d->InputAccepted());
  auto p = Gathered(d);
  EXPECT_EQ(d->TransactionName(), S("SET_RM_COLLATERAL"));
  EXPECT_EQ(d->ConfirmMessage(), S("set collateral flag"));
  EXPECT_EQ(p->GetValue(S("COLLATERAL")).ToString(), S("N"));
  EXPECT_EQ(p->GetValue(S("ASSET")).ToString(), S("SIMC"));
  d->CollateralSet->click();
  EXPECT_FALSE(d->CollateralNo->isChecked() || d->CollateralNo->isEnabled());
  p = Gathered(d);
  EXPECT_EQ(d->TransactionName(), S("CLEAR_RM_COLLATERAL"));
  EXPECT_EQ(d->ConfirmMessage(), S("clear collateral flag"));
  EXPECT_EQ(p->Find(S("COLLATERAL")), nullptr);
}

TEST_F(AsFirmManager, PartialCollateralRateTakesTheHalfOfItsTransaction) {
  auto* d =
      OpenOn<TdlgTransSetRmCollateralPercent>("SIMA", S("clear partial collateral rate|set partial collateral rate"));
  EXPECT_EQ(d->neCollateralPercent->Format(), controls::nefFixed);
  EXPECT_EQ(d->neCollateralPercent->Precision(), 3);
  EXPECT_EQ(d->neCollateralPercent->MaxLength(), 6);
  EXPECT_TRUE(d->CollateralPercentSet->isChecked());
  EXPECT_DOUBLE_EQ(d->neCollateralPercent->AsDouble(), 75.5);

  d->CollateralPercentSet->click();
  EXPECT_TRUE(d->neCollateralPercent->text().isEmpty());
  auto p = Gathered(d);
  EXPECT_EQ(d->TransactionName(), S("CLEAR_RM_COLLATERALPERCENT"));
  EXPECT_EQ(d->ConfirmMessage(), S("clear partial collateral rate"));
  EXPECT_EQ(p->Find(S("COLLATERALPERCENT")), nullptr);

  // Checked again: the row's rate comes back, and a new one is sent on the simulator.
  d->CollateralPercentSet->click();
  EXPECT_DOUBLE_EQ(d->neCollateralPercent->AsDouble(), 75.5);
  d->neCollateralPercent->setText(S("33.125"));
  ASSERT_TRUE(d->InputAccepted());
  p = Gathered(d);
  EXPECT_EQ(d->TransactionName(), S("SET_RM_COLLATERALPERCENT"));
  EXPECT_EQ(d->ConfirmMessage(), S("set partial collateral rate"));
  EXPECT_DOUBLE_EQ(p->GetValue(S("COLLATERALPERCENT")).ToDouble(), 33.125);
}

TEST_F(AsFirmManager, ARateSetReachesTheAccountsRowOnTheSimulator) {
  auto* d = OpenOn<TdlgTransSetRmCollateralPercent>("SIMB", S("clear|set"));
  EXPECT_FALSE(d->CollateralPercentSet->isChecked());
  d->CollateralPercentSet->click();
  d->neCollateralPercent->setText(S("12.5"));
  ASSERT_TRUE(d->InputAccepted());
  foundation::HBSettings()->Profile()->AsyncTransactions = true;
  d->OkClick();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return !d->Executing(); }));
  // Read again by firm: a load of its own, so the rows are the market's now.
  bool loaded = false;
  table::TVyxParams byFirm;
  byFirm.Put(S("FIRMID"), S(kFirm));
  fManager->LoadTable(
      S("RM_TRDACC"), &byFirm, true, [&](void*, marketdata::TZarelParamedJob*) { loaded = true; }, marketdata::tltLoad,
      0);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return loaded; }));
  table::TVyxRecord* row =
      fStore->Tables()->FindTable(S("RM_TRDACC"))->Records()->Find({S(kFirm), S(kAccount), S("SIMBANK101"), S("SIMB")});
  ASSERT_NE(row, nullptr);
  EXPECT_DOUBLE_EQ(table::AsDouble(row, S("COLLATERALPERCENT_TOM")), 12.5) << fSim->CallLog().toStdString();
  // The dialog stays open for the next parameter.
  EXPECT_FALSE(Dialog.isNull());
}

TEST_F(AsFirmManager, ChoosersListAccountsWithABankAccountAndTheirOwnAssets) {
  auto* collateral = OpenOn<TdlgTransSetRmCollateral>("SIMA");
  const QString accounts = vstest::Column(collateral->frmTrdAcc->lcTrdAcc->ListSource(), "TRDACCID");
  EXPECT_TRUE(accounts.contains(S(kAccount))) << accounts.toStdString();
  EXPECT_FALSE(accounts.contains(S("SIMTA0001NBA"))) << accounts.toStdString();
  const QString collateralAssets = vstest::Column(collateral->lcAsset->ListSource(), "ASSET");
  EXPECT_TRUE(collateralAssets.contains(S("SIMA")));
  EXPECT_FALSE(collateralAssets.contains(S("SIMSPRK"))) << collateralAssets.toStdString();
  EXPECT_GE(collateral->lcAsset->DropDownCount(), 8);
  delete collateral;

  auto* spread = OpenOn<TdlgTransSetRmProductSpread>("SIMSPRK");
  EXPECT_EQ(vstest::Column(spread->lcAsset->ListSource(), "ASSET"), S("SIMSPRK"));
  EXPECT_TRUE(spread->DiscountSet->isChecked());
  EXPECT_DOUBLE_EQ(spread->neDiscount->AsDouble(), 12.5);
}

TEST_F(AsFirmManager, AnAdministratorSeesAndSendsTheExchangeCoefficient) {
  auto* d = OpenOn<TdlgTransSetRmPriceRange>("SIMB");
  // The same dialog in an administrator's hands.
  d->AdminMode = true;
  d->lcAsset->SetKeyValue(S("SIMA"));
  EXPECT_TRUE(d->neKTOD->isReadOnly());
  EXPECT_DOUBLE_EQ(d->neKTOD->AsDouble(), 1.5);
  EXPECT_DOUBLE_EQ(d->neKTOM->AsDouble(), 1.6);
  d->neKTOM->setText(S("1.75"));
  const auto p = Gathered(d);
  EXPECT_DOUBLE_EQ(p->GetValue(S("K_EXCH")).ToDouble(), 1.75);
  EXPECT_EQ(p->Find(S("K_USER")), nullptr);
}

TEST_F(AsFirmManager, AFirmManagerSeesAndSendsTheUserCoefficient) {
  auto* d = OpenOn<TdlgTransSetRmPriceRange>("SIMB");
  EXPECT_DOUBLE_EQ(d->neKTOD->AsDouble(), 2.1);
  EXPECT_DOUBLE_EQ(d->neKTOM->AsDouble(), 2.3);
  const auto p = Gathered(d);
  EXPECT_DOUBLE_EQ(p->GetValue(S("K_USER")).ToDouble(), 2.3);
  EXPECT_EQ(p->Find(S("K_EXCH")), nullptr);
  // No row for the asset: both edits empty, nothing to send.
  d->lcAsset->SetKeyValue(S("SIMC"));
  EXPECT_TRUE(d->neKTOD->text().isEmpty());
  EXPECT_FALSE(d->InputAccepted());
}

TEST_F(AsFirmManager, ConcentrationLimitsComeFromTheNextRangesRow) {
  auto* full = OpenOn<TdlgTransSetRmTrdAccPriceRange>("SIMA");
  EXPECT_TRUE(full->ParamsSet->isChecked());
  EXPECT_EQ(full->neL1Limit->AsInteger(), 1000);
  EXPECT_EQ(full->neL2Limit->AsInteger(), 5000);
  EXPECT_DOUBLE_EQ(full->neL3DiscountUp->AsDouble(), 31.0);
  EXPECT_FALSE(full->neL3Limit->isEnabled());
  const auto p = Gathered(full);
  EXPECT_EQ(full->TransactionName(), S("SET_RM_TRDACC_PRICERANGE"));
  EXPECT_EQ(p->GetValue(S("LIMIT2")).ToString(), S("5000"));
  EXPECT_DOUBLE_EQ(p->GetValue(S("DISCOUNT_L2")).ToDouble(), 20.0);
  delete full;

  // Rows 1 and 3 only: range 1's limit stays empty, range 2's is row 3's begin.
  auto* partial = OpenOn<TdlgTransSetRmTrdAccPriceRange>("SIMB");
  EXPECT_TRUE(partial->neL1Limit->text().isEmpty());
  EXPECT_EQ(partial->neL2Limit->AsInteger(), 700);
  EXPECT_TRUE(partial->neL2DiscountDown->text().isEmpty());
  EXPECT_FALSE(partial->InputAccepted());
}

TEST_F(AsFirmManager, PercentRisksFollowTheChosenBankAccount) {
  auto* d = Open<TdlgTransSetRmCalcPercent>({});
  EXPECT_FALSE(d->CalcPercent->isEnabled());
  d->frmBankAcc->lcBankAcc->SetKeyValue(S("SIMBANKADM"));
  EXPECT_TRUE(d->CalcPercent->isEnabled());
  EXPECT_TRUE(d->CalcPercent->isChecked());
  d->frmBankAcc->lcBankAcc->SetKeyValue(S("SIMBANK101"));
  EXPECT_FALSE(d->CalcPercent->isChecked());
  EXPECT_EQ(Gathered(d)->GetValue(S("CALC_PERCENT")).ToString(), S("N"));
  EXPECT_FALSE(d->CloseOnSuccess());
}

}  // namespace

}  // namespace risk_param_dialogs_test
