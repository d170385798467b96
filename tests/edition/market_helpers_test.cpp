#include "edition/market_helpers.h"

#include <gtest/gtest.h>

#include <QSet>

#include "positions_double.h"
#include "reference_tables.h"
#include "table/record.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "rtl/scope_guard.h"

namespace edition {
namespace {

using mdtest::AddRow;
using mdtest::AddTable;
using mdtest::Col;

// A market that answers from two public fields, so a test can change the firm or store after
// registration and the next helper call sees it. It does not own the store.
class Market : public IEditionMarket {
public:
  QString UserFirmID() override { return Firm; }
  table::TVyxStore* MainStore() override { return Store; }
  QString Firm;
  // Stays null unless a test sets it; the tests of the trades and offers filters do, because those
  // helpers choose their conditions by the columns of TRADES.
  table::TVyxStore* Store = nullptr;
};


class MarketHelpers : public ::testing::Test {
protected:
  MarketHelpers() { SetEditionMarket(&fMarket); }
  // Unregisters before the members are destroyed, since a destructor's body runs first; otherwise
  // the global market would still point at a dead fMarket.
  ~MarketHelpers() override { SetEditionMarket(nullptr); }

  // Keeps the order of the items, so comparing the result with a list checks the order as well as
  // the contents.
  QStringList Values(table::TVyxParam* Param) {
    QStringList values;
    for (int i = 0; i < Param->Items()->Count(); ++i) values << Param->Items()->GetItem(i)->Value().ToString();
    return values;
  }

  Market fMarket;
  mdtest::Store fStore;
};

TEST_F(MarketHelpers, OtcBoardsAndRowsAreRecognisedExactly) {
  EXPECT_TRUE(IsOtcBoard("OCBR"));
  EXPECT_FALSE(IsOtcBoard("ocbr"));
  EXPECT_FALSE(IsOtcBoard("TQBR"));
  table::TVyxTable* byBoardId = AddTable(fStore.get(), "A", {{"BOARDID", table::dtAnsiString, 4}});
  table::TVyxTable* both = AddTable(fStore.get(), "B", {{"BOARDID", table::dtAnsiString, 4}, {"SECBOARD", table::dtAnsiString, 4}});
  table::TVyxTable* neither = AddTable(fStore.get(), "C", {{"SECCODE", table::dtAnsiString, 12}});
  EXPECT_TRUE(IsOtcRow(AddRow(byBoardId, {{"BOARDID", "OCBU"}})));
  // With both columns present SECBOARD decides: TQBR there outweighs OCBU in BOARDID.
  EXPECT_FALSE(IsOtcRow(AddRow(both, {{"BOARDID", "OCBU"}, {"SECBOARD", "TQBR"}})));
  // The code has to stand in a board column; the same text in SECCODE does not count.
  EXPECT_FALSE(IsOtcRow(AddRow(neither, {{"SECCODE", "OCBU"}})));
  EXPECT_FALSE(IsOtcRow(nullptr));
}

TEST_F(MarketHelpers, OtcCounterpartyFilterByTheTablesColumns) {
  table::TVyxTable* withCp = AddTable(fStore.get(), "A", {{"DEFAULTCPFIRMID", table::dtAnsiString, 12}});
  table::TVyxParams params;
  // A table with DEFAULTCPFIRMID is filtered by that column alone: no board condition is made, the
  // result is null, and the relation is prEN although prEQ was passed.
  EXPECT_EQ(AddOtcCpFirmFilter(withCp, &params, table::prEQ), nullptr);
  EXPECT_EQ(params.Find("DEFAULTCPFIRMID")->Relation(), table::prEN);
  EXPECT_EQ(params.Find("BOARDID"), nullptr);

  // A board already in the condition must survive: the four OTC boards are appended after TQBR.
  // Here there is no table, so the filter falls back to BOARDID, returns that condition and uses
  // the relation passed in.
  params.Need("BOARDID")->Items()->Add()->SetValue(rtl::Variant(QString("TQBR")));
  table::TVyxParam* boards = AddOtcCpFirmFilter(nullptr, &params, table::prNE);
  ASSERT_NE(boards, nullptr);
  EXPECT_EQ(boards->Relation(), table::prNE);
  EXPECT_EQ(Values(boards), QStringList({"TQBR", "OCBR", "OCBU", "OCBE", "OCBY"}));
}

TEST_F(MarketHelpers, SpecialFirmsAreComparedExactly) {
  struct Case {
    QString firm;
    bool ros, spb, len, auction;
  };
  const TSpecialFirmCodes& codes = SpecialFirmCodes();
  // The lower-cased code and the empty firm must match nothing, so neither case folding nor an
  // unset firm may pass as a special one.
  const Case cases[] = {
      {codes.RosKazna[0], true, false, false, false},  {codes.RosKazna[1], true, false, false, false},
      {codes.SpbKazna, false, true, false, false},     {codes.LenRgnKazna, false, false, true, false},
      {codes.RepoAuctionFirm, false, false, false, true}, {codes.SpbKazna.toLower(), false, false, false, false},
      {"MC0000999999", false, false, false, false},    {"", false, false, false, false},
  };
  for (const Case& c : cases) {
    fMarket.Firm = c.firm;
    EXPECT_EQ(IsRosKazna(), c.ros) << c.firm.toStdString();
    EXPECT_EQ(IsSpbKazna(), c.spb) << c.firm.toStdString();
    EXPECT_EQ(IsLenRgnKazna(), c.len) << c.firm.toStdString();
    EXPECT_EQ(IsRepoAuctionFirm(), c.auction) << c.firm.toStdString();
    // The general check is the union of the three treasury checks; the repo auction firm is
    // outside it.
    EXPECT_EQ(IsKazna(), c.ros || c.spb || c.len) << c.firm.toStdString();
  }
}

TEST_F(MarketHelpers, UnsettledTradesByTypeLetterBoardAndIntent) {
  table::TVyxTable* us = AddTable(fStore.get(), "USTRADES",
                                  {{"TRADENO", table::dtInteger}, {"SECBOARD", table::dtAnsiString, 4},
                                   {"TYPE", table::dtChar, 1}, {"DEPOSITINTENT", table::dtChar, 1}}, "TRADENO");
  struct Case {
    const char* type;
    const char* board;
    const char* intent;
    bool fk, other;
  };
  // The last two columns are the results for the flag true and false. T and N pass only with true.
  // Case matters: H on TQBR passes with an empty intent and fails with R, while h on TQBR does the
  // reverse. The board matters too: h passes on FRRP without an intent, and j passes on NDEP where
  // J fails on TDEP.
  const Case cases[] = {
      {"T", "TQBR", "", true, false},  {"N", "TQBR", "", true, false},  {"H", "TQBR", "", true, true},
      {"J", "TDEP", "", false, false}, {"H", "TQBR", "R", false, false}, {"R", "CRER", "", true, true},
      {"r", "TQBR", "", false, false}, {"h", "FRRP", "", true, true},   {"j", "NDEP", "", true, true},
      {"h", "TQBR", "", false, false}, {"h", "TQBR", "R", true, true},  {"X", "TDEP", "", false, false},
  };
  TUSTradesFilter fk(us, true), other(us, false);
  int no = 0;
  for (const Case& c : cases) {
    table::TVyxRecord* row = AddRow(us, {{"TRADENO", ++no}, {"SECBOARD", c.board}, {"TYPE", c.type},
                                         {"DEPOSITINTENT", c.intent}});
    EXPECT_EQ(fk.Accept(nullptr, row), c.fk) << c.type << " " << c.board << " " << c.intent;
    EXPECT_EQ(other.Accept(nullptr, row), c.other) << c.type << " " << c.board << " " << c.intent;
  }

  // Without the intent column the 'R' tests are skipped.
  table::TVyxTable* plain = AddTable(fStore.get(), "US2", {{"SECBOARD", table::dtAnsiString, 4}, {"TYPE", table::dtChar, 1}});
  // Both results equal those of the cases above with an empty intent, so a missing column acts
  // like an empty value.
  TUSTradesFilter plainFilter(plain, false);
  EXPECT_TRUE(plainFilter.Accept(nullptr, AddRow(plain, {{"SECBOARD", "TQBR"}, {"TYPE", "H"}})));
  EXPECT_FALSE(plainFilter.Accept(nullptr, AddRow(plain, {{"SECBOARD", "TQBR"}, {"TYPE", "h"}})));

  table::TVyxTable* noType = AddTable(fStore.get(), "US3", {{"SECBOARD", table::dtAnsiString, 4}});
  // The type column is required: its absence raises in the constructor, before any row is judged.
  EXPECT_ANY_THROW(TUSTradesFilter(noType, true));
}

TEST_F(MarketHelpers, HoldingsOfTypeUOnlyForTheTreasuryOffDepositAccounts) {
  table::TVyxTable* holdings = AddTable(fStore.get(), "HOLDINGS",
                                        {{"SECCODE", table::dtAnsiString, 12}, {"SECTYPE", table::dtChar, 1},
                                         {"FIRMID", table::dtAnsiString, 12}, {"ACCOUNT", table::dtAnsiString, 12}});
  edition_test::PositionsDouble accounts;
  // The key is firm and account joined by a slash, so it matches rows with FIRMID MC1 and ACCOUNT
  // D1.
  accounts.DepositAccounts.insert("MC1/D1");
  // Attached to the table itself, unlike the filters built below, which are only asked directly.
  // Of the three rows added next, the default view shows two: the share and the U holding on T1.
  AppendHoldingsFilter(holdings, true, accounts);
  // A null table must be tolerated.
  AppendHoldingsFilter(nullptr, true, accounts);
  // Lies on the deposit account yet passes, because the account is looked at only for type U.
  table::TVyxRecord* share = AddRow(holdings, {{"SECCODE", "A"}, {"SECTYPE", "1"}, {"FIRMID", "MC1"}, {"ACCOUNT", "D1"}});
  table::TVyxRecord* onTrading = AddRow(holdings, {{"SECCODE", "B"}, {"SECTYPE", "U"}, {"FIRMID", "MC1"}, {"ACCOUNT", "T1"}});
  table::TVyxRecord* onDeposit = AddRow(holdings, {{"SECCODE", "C"}, {"SECTYPE", "U"}, {"FIRMID", "MC1"}, {"ACCOUNT", "D1"}});
  THoldingsFilter fk(holdings, true, accounts), other(holdings, false, accounts);
  EXPECT_TRUE(fk.Accept(nullptr, share));
  EXPECT_TRUE(fk.Accept(nullptr, onTrading));
  EXPECT_FALSE(fk.Accept(nullptr, onDeposit));
  EXPECT_TRUE(other.Accept(nullptr, share));
  EXPECT_FALSE(other.Accept(nullptr, onTrading));
  // The table's views apply the appended filter.
  EXPECT_EQ(holdings->DefaultView()->Records()->Count(), 2);

  // ASSETTYPE serves as the type where SECTYPE is absent. U is refused here even with the flag
  // true, as the table has no firm or account columns to place the holding.
  table::TVyxTable* byAsset = AddTable(fStore.get(), "H2", {{"ASSETTYPE", table::dtChar, 1}});
  EXPECT_FALSE(THoldingsFilter(byAsset, true, accounts).Accept(nullptr, AddRow(byAsset, {{"ASSETTYPE", "U"}})));
  // With no type column nothing is filtered out, even with the flag false.
  table::TVyxTable* untyped = AddTable(fStore.get(), "H3", {{"SECCODE", table::dtAnsiString, 12}});
  EXPECT_TRUE(THoldingsFilter(untyped, false, accounts).Accept(nullptr, AddRow(untyped, {{"SECCODE", "X"}})));
}

TEST_F(MarketHelpers, TradesFilterForCorporateFirms) {
  fMarket.Store = fStore.get();
  // TRADES has no DEPOSITINTENT here, which makes the filter work by lists of boards and trade
  // types.
  AddTable(fStore.get(), "TRADES", {{"TRADENO", table::dtInteger}, {"SECBOARD", table::dtAnsiString, 4}});
  fMarket.Firm = SpecialFirmCodes().RosKazna[0];
  table::TVyxParams params;
  AddTradesFilter(&params, false, true);
  table::TVyxParam* boards = params.Find("SECBOARD");
  ASSERT_NE(boards, nullptr);
  EXPECT_EQ(boards->Items()->Count(), 25);
  EXPECT_EQ(Values(boards).last(), QString("TADM"));
  EXPECT_FALSE(boards->Visible());
  EXPECT_FALSE(boards->Options().Contains(table::poStorable));
  EXPECT_EQ(Values(params.Find("TRADETYPE")), QStringList({"G", "I", "R", "r", "T", "N"}));

  fMarket.Firm = "MC0000999999";
  table::TVyxParams plain;
  // Differs from the first call in both the firm and the last argument: one board fewer, 24
  // against 25, and no T or N among the trade types.
  AddTradesFilter(&plain, false, false);
  EXPECT_EQ(plain.Find("SECBOARD")->Items()->Count(), 24);
  EXPECT_EQ(Values(plain.Find("TRADETYPE")), QStringList({"G", "I", "R", "r"}));

  table::TVyxParams notCorporate;
  // The second argument set to true leaves the parameters empty.
  AddTradesFilter(&notCorporate, true, false);
  EXPECT_EQ(notCorporate.Count(), 0);
}

TEST_F(MarketHelpers, OffersAndIntentFiltersByTheTradesColumns) {
  fMarket.Store = fStore.get();
  // The store has no TRADES table yet, so the offers are filtered by excluding 25 boards.
  table::TVyxParams none;
  AddOffersFilter(&none, true);
  ASSERT_NE(none.Find("SECBOARD"), nullptr);
  EXPECT_EQ(none.Find("SECBOARD")->Relation(), table::prNE);
  EXPECT_EQ(none.Find("SECBOARD")->Items()->Count(), 25);

  // Added between calls to the same store: the filters must look the columns up on each call, as a
  // remembered answer would keep the board list.
  AddTable(fStore.get(), "TRADES", {{"DEPOSITINTENT", table::dtChar, 1}, {"CORPINTENT", table::dtBoolean}});
  // Each call gets its own set, because the filters add to whatever conditions are already there.
  table::TVyxParams bank, corporate, trades;
  AddOffersFilter(&bank, true);
  EXPECT_EQ(Values(bank.Find("DEPOSITINTENT")), QStringList({"I", "R"}));
  EXPECT_EQ(bank.Find("DEPOSITINTENT")->Relation(), table::prEQ);
  AddOffersFilter(&corporate, false);
  EXPECT_EQ(corporate.Find("CORPINTENT")->Value().ToBoolean(), true);
  EXPECT_FALSE(corporate.Find("CORPINTENT")->Visible());
  AddTradesFilter(&trades, false, false);
  // The trades filter uses the same column with the opposite relation, and it then replaces the
  // board list.
  EXPECT_EQ(trades.Find("DEPOSITINTENT")->Relation(), table::prNE);
  EXPECT_EQ(trades.Find("SECBOARD"), nullptr);

  table::TVyxParams sectype;
  AddSecTypeFilter(&sectype);
  EXPECT_EQ(sectype.Find("SECTYPE")->Value().ToString(), QString("U"));
  EXPECT_EQ(sectype.Find("SECTYPE")->Relation(), table::prNE);
}

}  // namespace
}  // namespace edition
