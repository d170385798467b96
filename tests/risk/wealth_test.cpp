// The wealth of a settlement account: nothing made for zero amounts, entry
// keys and their order, the totals, today's position under the handling
// parameters, and the netto per asset.
#include <gtest/gtest.h>

#include "foundation/text/string_list.h"
#include "risk/domain.h"
#include "risk/wealth.h"
#include "vyx_test.h"

namespace risk {
namespace {

using W = TRMWealth;

// A deposit whose amount and planned change are both zero, or a zero change of the current
// position, must not leave an empty account behind. A planned amount alone does create the account
// and asset, but no entry, since entries come from current positions.
TEST(RiskWealth, ZeroAmountsCreateNothing) {
  TRMWealth wealth(nullptr, "MC0001", "BANK01");
  EXPECT_EQ(wealth.FirmID(), "MC0001");
  EXPECT_EQ(wealth.Number(), "BANK01");
  wealth.AddDeposit("ACC", "SU26", 0, 0, W::wctRegular);
  wealth.AlterCurrent("ACC", "SU26", 2, 0, u'D');
  EXPECT_EQ(wealth.Accounts().Count(), 0);

  wealth.AddDeposit("ACC", "SU26", 0, 5, W::wctIncome);  // planned only
  ASSERT_EQ(wealth.Accounts().Count(), 1);
  const W::TAsset* asset = wealth.AccountAt(0)->AssetAt(0);
  EXPECT_EQ(asset->Planned(W::wctIncome), 5);
  EXPECT_EQ(asset->Deposit(W::wctIncome), 0);
  EXPECT_EQ(asset->Entries().Count(), 0);
}

TEST(RiskWealth, EntriesAreKeyedByDayAndPositionType) {
  TRMWealth wealth(nullptr, "F", "N");
  // Both changes fall on the same day and type, so they add up in a single entry: 5 - 3 = 2.
  wealth.AlterCurrent("ACC", "SU26", 2, 5, u'D');
  wealth.AlterCurrent("ACC", "SU26", 2, -3, u'D');
  W::TAsset* asset = wealth.GetAccount("ACC")->GetAsset("SU26");
  ASSERT_EQ(asset->Entries().Count(), 1);
  // The key is the day padded with zeros to five digits, followed by the position type letter.
  EXPECT_EQ(asset->Entries()[0], "00002D");
  EXPECT_EQ(asset->EntryAt(0)->Current(), 2);
  EXPECT_EQ(asset->EntryAt(0)->Shift(), 2);
  EXPECT_EQ(asset->EntryAt(0)->PosType(), u'D');

  wealth.AlterCurrent("ACC", "SU26", 12345, 1, u'G');
  wealth.AlterCurrent("ACC", "SU26", 0, 1, u'P');
  wealth.AlterCurrent("ACC", "SU26", 2, 1, u'C');
  wealth.AlterCurrent("ACC", "SU26", 10, 1, u'D');
  // Keys sort as text, and the padding keeps the days in numeric order. Without it "10D" would
  // come before "2C". Within day 2 the letter decides, so C precedes D.
  const char* keys[] = {"00000P", "00002C", "00002D", "00010D", "12345G"};
  ASSERT_EQ(asset->Entries().Count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(asset->Entries()[i], keys[i]);
  EXPECT_EQ(asset->GetEntry(2, u'C'), asset->EntryAt(1));
  // GetEntry creates an entry that is not there, so even this lookup raises the count from 5 to 6.
  EXPECT_EQ(asset->GetEntry(7, u'D')->Current(), 0);  // created
  EXPECT_EQ(asset->Entries().Count(), 6);

  // Account and asset codes are case-sensitive keys.
  wealth.AlterCurrent("acc", "su26", 0, 1, u'D');
  EXPECT_EQ(wealth.Accounts().Count(), 2);
  // Capitals sort before small letters, hence "ACC" comes first.
  EXPECT_EQ(wealth.Accounts()[0], "ACC");
  EXPECT_EQ(wealth.Accounts()[1], "acc");
}

TEST(RiskWealth, Totals) {
  TRMWealth wealth(nullptr, "F", "N");
  wealth.AlterCurrent("A", "X", 0, 10, u'D');
  wealth.AlterCurrent("A", "X", 1, 5, u'D');
  wealth.AlterCurrent("A", "X", 2, 7, u'G');
  wealth.AddDeposit("A", "X", 100, 1, W::wctRegular);
  wealth.AddDeposit("A", "X", 20, 2, W::wctTransfer);
  wealth.AddDeposit("A", "X", 3, 4, W::wctIncome);
  wealth.AddDeposit("A", "X", 0.5, 8, W::wctProfile);
  // Deposits of one type accumulate: the regular one becomes 200 and its planned amount stays 1.
  wealth.AddDeposit("A", "X", 100, 0, W::wctRegular);
  const W::TAsset* x = wealth.GetAccount("A")->GetAsset("X");
  struct Current {
    int since;
    bool forUtl;
    double want;
  };
  // The first number is the earliest day counted, that day included. With the flag set, the 'G'
  // entry of day 2 drops out: from day 0 the sum is 10 + 5 = 15 instead of 22, and from day 2 it
  // is 0.
  const Current currents[] = {{1, true, 5}, {0, false, 22}, {0, true, 15}, {2, false, 7}, {2, true, 0}, {3, false, 0}};
  for (const Current& c : currents) EXPECT_EQ(x->TotalCurrent(c.since, c.forUtl), c.want) << c.since << c.forUtl;
  // 200 + 20 + 3 + 0.5 over the four types; the next line takes only 200 + 0.5.
  EXPECT_EQ(x->TotalDeposit(W::kAllCollateralTypes), 223.5);
  EXPECT_EQ(x->TotalDeposit({W::wctRegular, W::wctProfile}), 200.5);
  EXPECT_EQ(x->TotalDeposit({}), 0);
  EXPECT_EQ(x->Planned(W::wctRegular), 1);
}

TEST(RiskWealth, TodaysPosition) {
  TRMDomain domain;
  // The two assets differ only in the last argument, which marks EXT as settled outside.
  domain.Assets()->Add("EXT", u'B', 2, 1, 1, true, 100, 100, 0, u'N', u'N', true);
  domain.Assets()->Add("IN", u'B', 2, 1, 1, true, 100, 100, 0, u'N', u'N', false);
  auto fill = [](TRMWealth& Wealth, const QString& Asset) {
    // The planned amounts 1, 2, 4 and 8 give a different sum for every combination, so a wrong
    // total shows which type was added or left out.
    Wealth.AddDeposit("A", Asset, 1000, 1, W::wctRegular);  // deposits do not count here
    Wealth.AddDeposit("A", Asset, 0, 2, W::wctTransfer);
    Wealth.AddDeposit("A", Asset, 0, 4, W::wctIncome);
    Wealth.AddDeposit("A", Asset, 0, 8, W::wctProfile);
    Wealth.AlterCurrent("A", Asset, 0, 100, u'D');
    Wealth.AlterCurrent("A", Asset, 0, 1000, u'G');  // only (0, 'D') is today's balance
    Wealth.AlterCurrent("A", Asset, 1, 1000, u'D');
  };
  TRMHandlingParams ignore, risk, income, profile, t0, all;
  ignore.IgnoreCollateral = true;
  risk.SkipRiskTransfer = true;
  income.SkipIncomeTransfer = true;
  profile.SkipProfileTransfer = true;
  t0.MakeT0Collateral = true;
  all.IgnoreCollateral = all.MakeT0Collateral = true;
  struct Case {
    const char* what;
    const char* asset;
    PRMHandlingParams params;
    double settle, planned;
  };
  // By default the planned part is 1 + 2 + 4 + 8 = 15 and the settled part adds today's 100,
  // giving 115. Skipping the risk transfer removes 2, the income transfer 4 and the profile
  // transfer 8. Taking today's balance as collateral adds the 100 to the planned part too. For an
  // asset settled outside the 100 is left out of both.
  const Case cases[] = {
      {"default", "IN", nullptr, 115, 15},
      {"explicit defaults", "IN", &DefaultHandlingParams, 115, 15},
      {"no collateral", "IN", &ignore, 100, 0},
      {"no risk transfer", "IN", &risk, 113, 13},
      {"no income transfer", "IN", &income, 111, 11},
      {"no profile transfer", "IN", &profile, 107, 7},
      {"today as collateral", "IN", &t0, 115, 115},
      {"today as the only collateral", "IN", &all, 100, 100},
      {"settled outside", "EXT", nullptr, 15, 15},
      {"settled outside, as collateral", "EXT", &t0, 15, 15},
      {"unknown to the domain", "NEW", nullptr, 115, 15},
  };
  for (const Case& c : cases) {
    TRMWealth wealth(nullptr, "F", "N");
    fill(wealth, c.asset);
    // Neither -1 is an expected result, so both outputs have to be written by the call.
    double settle = -1, planned = -1;
    wealth.GetT0Position("A", c.asset, c.params, settle, planned, &domain);
    EXPECT_EQ(settle, c.settle) << c.what;
    EXPECT_EQ(planned, c.planned) << c.what;
  }

  // Without a domain nothing is settled outside.
  TRMWealth wealth(nullptr, "F", "N");
  // EXT gives 115 here and not 15, because the mark for outside settlement is held by the domain.
  fill(wealth, "EXT");
  double settle = -1, planned = -1;
  wealth.GetT0Position("A", "EXT", nullptr, settle, planned, nullptr);
  EXPECT_EQ(settle, 115);

  // An account never filled: zeros, and an empty account, asset and entry left behind.
  wealth.GetT0Position("NEW", "SU26", nullptr, settle, planned, &domain);
  EXPECT_EQ(settle, 0);
  EXPECT_EQ(planned, 0);
  ASSERT_EQ(wealth.Accounts().Count(), 2);
  // Asking for a position is not a pure read: it creates what it looks up. Callers that count
  // accounts afterwards will see the new one.
  const W::TAsset* made = wealth.GetAccount("NEW")->AssetAt(0);
  EXPECT_EQ(made->Asset(), "SU26");
  ASSERT_EQ(made->Entries().Count(), 1);
  EXPECT_EQ(made->Entries()[0], "00000D");
  EXPECT_EQ(made->EntryAt(0)->Current(), 0);
}

TEST(RiskWealth, NettoPerAssetOverAccounts) {
  TRMWealth wealth(nullptr, "F", "N");
  wealth.AddDeposit("A", "X", 10, 99, W::wctRegular);  // planned does not count
  wealth.AddDeposit("B", "X", 2.5, 0, W::wctProfile);
  wealth.AlterCurrent("A", "X", 0, -4, u'D');
  wealth.AlterCurrent("B", "X", 3, 7, u'G');  // every day and type counts
  wealth.AlterCurrent("B", "Y", 1, -1.25, u'P');
  // Merely asking for the asset creates it, and it then appears in the netto with 0.
  wealth.GetAccount("C")->GetAsset("Z");
  const std::map<QString, double> netto = wealth.CollectNetto();
  // X is 10 + 2.5 in deposits and -4 + 7 in current positions, 15.5 over both accounts.
  const std::map<QString, double> want = {{"X", 15.5}, {"Y", -1.25}, {"Z", 0}};
  EXPECT_EQ(netto, want);
}

TEST(RiskWealth, ListAssetsAppendsInOneUpdate) {
  TRMWealth wealth(nullptr, "F", "N");
  for (const char* code : {"SU27", "EUR", "SU26"}) wealth.AlterCurrent("A", code, 0, 1, u'D');
  foundation::StringList list;
  list.Add("first");
  int changes = 0;
  // The handler is set after "first" was added, so it counts only what ListAssets causes: one
  // notification for three codes. They are appended in sorted order behind the existing line.
  list.OnChange = [&](foundation::StringList&) { ++changes; };
  wealth.GetAccount("A")->ListAssets(list);
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list[1], "EUR");
  EXPECT_EQ(list[2], "SU26");
  EXPECT_EQ(list[3], "SU27");
}

TEST(RiskWealth, DefaultHandlingParamsAreAllOff) {
  // GetT0Position treats a null parameter pointer like these defaults, so a flag turned on here
  // would change the result for callers that pass none.
  const TRMHandlingParams& p = DefaultHandlingParams;
  EXPECT_FALSE(p.IgnoreCollateral || p.SkipRiskTransfer || p.SkipIncomeTransfer || p.SkipProfileTransfer ||
               p.MakeT0Collateral || p.IgnoreOrders);
  EXPECT_EQ(p.DealsSinceDate, 0);
}

}  // namespace
}  // namespace risk
