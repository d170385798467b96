// The firm chain the deal dialogs share: the member's firm sets the firm of
// the trading account, which sets the account list.
#include "controls/edit/lookup_combo.h"
#include "edition/complex_negdeal.h"
#include "elements/account_frames.h"
#include "elements/firm_frames.h"
#include "elements/member_frames.h"
#include "transaction_table.h"

namespace edition::txtable {
namespace {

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
