// The RPS complex negotiated deal over the simulated market: without the
// firm chooser only the selling tab is left and the own firm goes as an
// unlisted CPFIRMID; with it the chosen firm goes and the target account
// follows the chooser. Then the family's captions by direction and the firm
// chain the deal dialogs share.
#include <QGroupBox>
#include <QTabBar>

#include "controls/edit/lookup_combo.h"
#include "edition/complex_negdeal.h"
#include "elements/client_code_frame.h"
#include "elements/firm_frames.h"
#include "elements/member_frames.h"
#include "table/params.h"
#include "transaction_table.h"

namespace edition::txtable {
namespace {

class ComplexNegdealTable : public TransactionTable {
protected:
  void SetUp() override { RegisterRpsNegdealComplexDialogs(); }
  void TearDown() override {
    transactions::UnregisterTransactionDialogClass(kRpsNegdealComplexClass);
    transactions::UnregisterTransactionDialogClass(kRpsNegdealComplexCPClass);
  }
};

TdlgTransRpsNegdealComplexA* Complex(transactions::TdlgBaseHB* Dialog) {
  return dynamic_cast<TdlgTransRpsNegdealComplexA*>(Dialog);
}

// The CPFIRMID the dialog gathers, and whether the confirmation lists it.
std::pair<QString, bool> GatheredCpFirm(transactions::TdlgBaseHB* Dialog) {
  table::TVyxParams gathered;
  Dialog->GatherParams(&gathered);
  const table::TVyxParam* firm = gathered.Find(S("CPFIRMID"));
  return firm ? std::pair{firm->Value().ToString(), firm->Visible()} : std::pair{S("<none>"), false};
}

// COMPLEX_NEGDEAL's parameter string: SECBOARD, SECCODE, SETTLECODE, BUYSELL,
// ACCOUNT, CLIENTCODE, BROKERREF, CPFIRMID, CPACCOUNT, CPCLIENTCODE,
// CPBROKERREF, PRICE (implied decimals), QUANTITY, MATCHREF.
TEST_F(ComplexNegdealTable, Deals) {
  const TTransactionRow rows[] = {
      {.Name = "between two own accounts, from the selling side",
       .DialogClass = "TdlgTransRpsNegdealComplexA",
       .Boards = {"SMNG"},
       .Opening = {{"SECBOARD", "SMNG"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}},
       .Steps = {"Source.lcTrdAcc=SIMTA0000001", "frmSettleCode.lcSettleCode=T0", "Target.lcTrdAcc=SIMTA0001001", "frmPrice.edPrice=100.00",
                 "frmQty.edQty=4", "ok"},
       .Sent = {"COMPLEX_NEGDEAL SMNG" "SIMA        " "T0          " "S" "SIMTA0000001" "            "
                "                    " "MC0001000000" "SIMTA0001001" "            " "                    "
                "000010000" "0000000004" "          "},
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             TdlgTransRpsNegdealComplexA* deal = Complex(Dialog);
             EXPECT_EQ(deal->CpFirmChooser(), nullptr);
             ASSERT_EQ(deal->BuySellTabs->count(), 1);
             EXPECT_EQ(deal->GetDirection(), u'S');
             EXPECT_EQ(GatheredCpFirm(Dialog), std::pair(S("MC0001000000"), false));
             EXPECT_EQ(deal->Source->TrdAccBox->title(), S(" Source account "));
             EXPECT_EQ(deal->Target->TrdAccBox->title(), S(" Target account "));
           }},
      {.Name = "with the counterparty chosen in the dialog",
       .DialogClass = "TdlgTransRpsNegdealComplexCP",
       .Boards = {"SMNG"},
       .Opening = {{"SECBOARD", "SMNG"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}},
       .Steps = {"Source.lcTrdAcc=SIMTA0000001", "frmSettleCode.lcSettleCode=T0", "frmTrdAccFirm.lcFirm=MC0001000000", "Target.lcTrdAcc=SIMTA0001002",
                 "frmPrice.edPrice=100.00", "frmQty.edQty=1", "ok"},
       .Sent = {"COMPLEX_NEGDEAL SMNG" "SIMA        " "T0          " "B" "SIMTA0000001" "            "
                "                    " "MC0001000000" "SIMTA0001002" "            " "                    "
                "000010000" "0000000001" "          "},
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             TdlgTransRpsNegdealComplexA* deal = Complex(Dialog);
             ASSERT_NE(deal->CpFirmChooser(), nullptr);
             EXPECT_EQ(deal->CpFirmChooser(), deal->frmTrdAccFirm);
             EXPECT_EQ(deal->BuySellTabs->count(), 2);
             EXPECT_EQ(deal->Target->FirmID(), S("MC0001000000"));
             // The chooser's firm; the own firm chosen is not listed either.
             EXPECT_EQ(GatheredCpFirm(Dialog), std::pair(S("MC0001000000"), false));
             // On the buy tab the boxes swap their captions.
             EXPECT_EQ(deal->Source->TrdAccBox->title(), S(" Target account "));
             EXPECT_EQ(deal->Target->TrdAccBox->title(), S(" Source account "));
           }},
      {.Name = "a treasury trader with the chooser sells only",
       .DialogClass = "TdlgTransRpsNegdealComplexCP",
       .User = "SIMKAZNA01",
       .Boards = {"SMNG"},
       .Opening = {{"SECBOARD", "SMNG"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}},
       .Steps = {},
       .Sent = {},
       .After = arNothingSent,
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             ASSERT_EQ(Complex(Dialog)->BuySellTabs->count(), 1);
             EXPECT_EQ(Complex(Dialog)->GetDirection(), u'S');
           }},
  };
  for (const TTransactionRow& row : rows) Run(row);
}

// The member's firm sets the firm of the trading account and the account's
// list; a change elsewhere moves nothing.
TEST(FirmChain, FollowsTheMemberDownToTheAccount) {
  EnsureFormsApplication();
  elements::TfrmTransElemMember member;
  elements::TfrmTransElemFirm firm;
  elements::TfrmTransElemTrdAcc account;
  const TFirmChain chain{&member, &firm, &account};
  SetupTrdAccFirm(&firm, S("MC0001000000"));
  EXPECT_EQ(firm.FirmIDName(), S("TRDACCFIRMID"));
  EXPECT_EQ(firm.ClearingFirmID(), S("MC0001000000"));
  // No member firm chosen: the user's firm.
  EXPECT_EQ(FollowFirmChain(chain, member.lcFirm, S("MC0001000000")), fccMemberFirm);
  EXPECT_EQ(firm.ClearingFirmID(), S("MC0001000000"));
  EXPECT_EQ(FollowFirmChain(chain, firm.lcFirm, S("MC0001000000")), fccTrdAccFirm);
  EXPECT_EQ(account.FirmID(), firm.FirmID());
  EXPECT_EQ(FollowFirmChain(chain, account.lcTrdAcc, S("MC0001000000")), fccNone);
  EXPECT_EQ(FollowFirmChain(chain, nullptr, S("MC0001000000")), fccNone);
  // A dialog without a member frame still follows its firm frame.
  EXPECT_EQ(FollowFirmChain({nullptr, &firm, nullptr}, firm.lcFirm, S("MC0001000000")), fccTrdAccFirm);
}

}  // namespace
}  // namespace edition::txtable
