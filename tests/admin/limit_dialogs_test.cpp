// The limit and full-coverage dialogs on the simulated market's rows, and the
// values of the full-covered limits' added columns: the effective limits and
// MAXLIMIT per pair of flags, each read from the row alone; the firm of the
// internal limit, the user of the cash limit, the firm of the limits by money
// in and outside packet mode, the assets each chooser lists, the limit a
// bank account's row and a holding show, and the 64-bit sell limit.
#include "admin/fullcovered_limits.h"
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

// The table as the interface configuration leaves it: the limits and flags
// of the trading system, then the three added columns.
table::VyxPtr<table::TVyxTable> LimitsTable() {
  table::VyxPtr<table::TVyxTable> t(new table::TVyxTable(S("BANKACC_FULLCOVERED_LIMITS")));
  t->Columns()->Add(S("N"), table::dtInteger);
  t->Columns()->Add(S("LIMIT1SET"), table::dtAnsiString)->SetLength(1);
  t->Columns()->Add(S("LIMIT1"), table::dtDouble)->SetAllowNull(true);
  t->Columns()->Add(S("LIMIT2SET"), table::dtAnsiString)->SetLength(1);
  t->Columns()->Add(S("LIMIT2"), table::dtDouble)->SetAllowNull(true);
  for (const char* added : {"EFFLIMIT1", "EFFLIMIT2", "MAXLIMIT"})
    t->Columns()->Add(S(added), table::dtDouble)->SetAllowNull(true);
  t->SetPrimaryKey(S("N"));
  return t;
}

QString Shown(table::TVyxRecord* Row, const char* Column) {
  const rtl::Variant v = Row->GetDataN(S(Column));
  return v.IsNull() ? S("null") : QString::number(v.ToDouble());
}

TEST(FullCoveredLimits, EachAddedColumnFollowsItsOwnFlags) {
  table::VyxPtr<table::TVyxTable> t = LimitsTable();
  ASSERT_TRUE(SupplyFullCoveredLimitValues(t.get()));
  struct Case {
    const char* Set1;
    double Limit1;
    const char* Set2;
    double Limit2;
    const char* Eff1;
    const char* Eff2;
    const char* Max;
  };
  const Case cases[] = {
      {"Y", 500, "Y", 300, "500", "300", "500"},
      {"Y", 200, "Y", 300, "200", "300", "300"},
      {"Y", 500, "N", 300, "500", "null", "500"},
      {"N", 500, "Y", 300, "null", "300", "300"},
      {"N", 500, "N", 300, "null", "null", "null"},
      {" ", 500, "", 300, "null", "null", "null"},
  };
  int n = 0;
  for (const Case& c : cases)
    t->Insert({++n, S(c.Set1), c.Limit1, S(c.Set2), c.Limit2, rtl::Variant::Null(), rtl::Variant::Null(),
               rtl::Variant::Null()});
  n = 0;
  for (const Case& c : cases) {
    table::TVyxRecord* row = t->Records()->Find({++n});
    ASSERT_NE(row, nullptr);
    // The effective limits read first: none of them waits for MAXLIMIT to be read.
    EXPECT_EQ(Shown(row, "EFFLIMIT1"), S(c.Eff1)) << n;
    EXPECT_EQ(Shown(row, "EFFLIMIT2"), S(c.Eff2)) << n;
    EXPECT_EQ(Shown(row, "MAXLIMIT"), S(c.Max)) << n;
  }
  // A flag cleared later changes every added column at once, MAXLIMIT unread.
  table::TVyxRecord* first = t->Records()->Find({1});
  first->Edit();
  first->SetDataN(S("LIMIT1SET"), S("N"));
  first->Post();
  EXPECT_EQ(Shown(first, "EFFLIMIT1"), S("null"));
  EXPECT_EQ(Shown(first, "MAXLIMIT"), S("300"));
}

TEST(FullCoveredLimits, ATableThatHoldsRowsKeepsItsColumns) {
  table::VyxPtr<table::TVyxTable> t = LimitsTable();
  t->Insert({1, S("Y"), 5.0, S("N"), 0.0, 7.0, rtl::Variant::Null(), 9.0});
  EXPECT_FALSE(SupplyFullCoveredLimitValues(t.get()));
  EXPECT_EQ(Shown(t->Records()->Find({1}), "MAXLIMIT"), S("9"));
}

TEST(FullCoveredLimits, TheCollateralCheckPromptHasNoFormattingCodes) {
  const QString text = S(kCheckSingleLimitConfirmation);
  EXPECT_FALSE(text.contains(u'\\'));
  EXPECT_TRUE(text.startsWith(S("check the collateral sufficiency for the ${bankacc} account? In case")));
}

class LimitDialogs : public admintest::AdminDialogSession {
protected:
  void SetUp() override {
    LogOn({});
    // Before the rows come: the added columns are computed only on an empty table.
    if (table::TVyxTable* limits = fStore->Tables()->FindTable(S("BANKACC_FULLCOVERED_LIMITS")))
      SupplyFullCoveredLimitValues(limits);
    for (const char* table : {"FIRMS", "TRDACC", "BANKACC", "ASSETS", "POSITIONS", "ACCOUNT_BALANCE",
                              "BANKACC_FULLCOVERED_LIMITS"})
      ASSERT_TRUE(Load(table)) << table;
    RegisterLimitDialogs();
  }
};

TEST_F(LimitDialogs, TheBankAccountsLimitsReadFromTheSimulatorFollowTheirFlags) {
  table::TVyxTable* limits = fStore->Tables()->FindTable(S("BANKACC_FULLCOVERED_LIMITS"));
  ASSERT_NE(limits, nullptr);
  struct Case {
    const char* Asset;
    const char* Max;
  };
  // RUB: both limits set (500, 300); USD: only the internal one (40).
  for (const Case& c : {Case{"RUB", "500"}, Case{"USD", "40"}}) {
    table::TVyxRecord* row = limits->Records()->Find({S(kFirm), S("SIMBANK101"), S(c.Asset)});
    ASSERT_NE(row, nullptr) << c.Asset;
    EXPECT_EQ(Shown(row, "MAXLIMIT"), S(c.Max)) << c.Asset;
  }
}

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

TEST_F(LimitDialogs, LimitsByMoneyTakeTheFirmFromTheFrameOnlyInAPacket) {
  auto* entered = Open<TdlgTransOprLoadPosn>({{"FIRMID", kFirm}, {"LIMIT1", "100"}, {"UPPERLIMIT", "-20"},
                                              {"LIMIT1SET", "Y"}, {"UPPERLIMITSET", "N"}, {"ALLOWBREACH", "Y"}});
  EXPECT_TRUE(entered->frmFirm->isHidden());
  EXPECT_TRUE(entered->CheckExtLimit->isChecked());
  EXPECT_FALSE(entered->CheckUpperLimit->isChecked());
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
  EXPECT_EQ(Value(p, "FIRMID"), S(""));
}

TEST_F(LimitDialogs, EachAssetChooserListsItsOwnTypes) {
  auto* bank = Open<TdlgTransSetBankaccFCLimit1>({});
  const QString money = vstest::Column(bank->frmAsset->lcAsset->ListSource(), "ASSET");
  EXPECT_TRUE(money.contains(S("RUB")) && money.contains(S("SIMMONEYP"))) << money.toStdString();
  EXPECT_FALSE(money.contains(S("SIMA")) || money.contains(S("SIMSPRK"))) << money.toStdString();
  delete bank;
  auto* holding = Open<TdlgTransSetHoldLimits>({});
  const QString securities = vstest::Column(holding->frmAsset->lcAsset->ListSource(), "ASSET");
  EXPECT_TRUE(securities.contains(S("SIMA"))) << securities.toStdString();
  for (const char* excluded : {"RUB", "SIMMONEYP", "SIMSPRK"})
    EXPECT_FALSE(securities.contains(S(excluded))) << excluded << " in " << securities.toStdString();
}

TEST_F(LimitDialogs, ABankAccountsLimitRowShowsInTheLimitFrame) {
  struct Case {
    bool External;
    double Shown;
  };
  for (const Case& c : {Case{true, 500}, Case{false, 300}}) {
    transactions::TdlgBaseHB* d = c.External ? static_cast<transactions::TdlgBaseHB*>(Open<TdlgTransSetBankaccFCLimit1>({}))
                                             : Open<TdlgTransSetBankaccFCLimit2>({});
    auto* limit = static_cast<TdlgTransSetBankaccFCLimit*>(d);
    limit->frmBankAcc->lcBankAcc->SetKeyValue(S("SIMBANK101"));
    limit->frmAsset->lcAsset->SetKeyValue(S("RUB"));
    EXPECT_DOUBLE_EQ(limit->Limit->ActiveEdit()->AsDouble(), c.Shown) << c.External;
    EXPECT_TRUE(limit->Limit->Check->isChecked());
    EXPECT_EQ(limit->Limit->SetLimitName(), c.External ? S("LIMIT1SET") : S("LIMIT2SET"));
    EXPECT_EQ(limit->CloseOnSuccess(), !c.External);
    delete d;
  }
}

TEST_F(LimitDialogs, ASecurityWithoutAHoldingEmptiesTheSellLimit) {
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
  EXPECT_EQ(Value(p, "QTYLIMITSELL"), S("<absent>"));
  EXPECT_EQ(Value(p, "SECCODE"), S("SIMB"));
  // A quantity past 32 bits reaches the transaction whole.
  d->edLimit->setText(S("-5000000000"));
  p = Gathered(d);
  EXPECT_EQ(p->GetValue(S("QTYLIMITSELL")).ToInt64(), -5000000000LL);
}

TEST_F(LimitDialogs, AHoldingsShortSellingLimitShowsInTheLimitFrame) {
  EXPECT_NE(THoldingsManager::FindHolding(S(kFirm), S(kAccount), S("SIMA"), fManager.get()), nullptr);
  EXPECT_EQ(THoldingsManager::FindHolding(S(kFirm), S(kAccount), S("SIMB"), fManager.get()), nullptr);
  auto* d = Open<TdlgTransSetHoldFCLimit2>({{"FIRMID", kFirm}, {"TRDACCID", kAccount}});
  EXPECT_EQ(d->frmLimit->Limit->text(), S("User's uncovered sell limit:"));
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
  EXPECT_FALSE(bank->FullCoveredBuy->isEnabled());
  bank->frmBankAcc->lcBankAcc->SetKeyValue(S("SIMBANK101"));
  EXPECT_TRUE(bank->FullCoveredBuy->isEnabled());
  EXPECT_EQ(Value(Gathered(bank), "FULLCOVEREDBUY"), S("N"));
}

}  // namespace

}  // namespace limit_dialogs_test

namespace limit_dialogs_test {
namespace {

using admintest::kAccount;
using admintest::kFirm;
using admintest::S;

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
  d->edLimit->setText(S("-5000000000"));
  d->Check->setChecked(true);
  ASSERT_TRUE(d->InputAccepted());
  foundation::HBSettings()->Profile()->AsyncTransactions = true;
  d->OkClick();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return Dialog.isNull() || !d->Executing(); }));
  // Read again by firm: a load of its own, so the rows are the market's now.
  bool loaded = false;
  table::TVyxParams byFirm;
  byFirm.Put(S("FIRMID"), S(kFirm));
  fManager->LoadTable(S("ACCOUNT_BALANCE"), &byFirm, true,
                      [&](void*, marketdata::TZarelParamedJob*) { loaded = true; }, marketdata::tltLoad, 0);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return loaded; }));
  table::TVyxRecord* row =
      fStore->Tables()->FindTable(S("ACCOUNT_BALANCE"))->Records()->Find({S(kFirm), S("SIMA"), S(kAccount)});
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(table::AsInt64(row, S("LIMITSELL")), -5000000000LL) << fSim->CallLog().toStdString();
}

}  // namespace
}  // namespace limit_dialogs_test
