/*
 * Exercises the static TRepoBasketManager against small hand-filled reference tables. The fixture
 * builds empty SECURITIES, GCPOOLASSET and ASSETS tables; a test adds rows, calls Load, then
 * queries the manager by record or pool id. Load has to follow each change of the rows, because
 * the tests expect new answers only after loading again. What Load gathers is static and outlives
 * a test, so the fixture clears it on the way out. Discounts and risk rates come from the
 * positions double, with ASSETS as the second source of the rate.
 */
#include "edition/repo_baskets.h"

#include <gtest/gtest.h>

#include "positions_double.h"
#include "reference_tables.h"
#include "table/record.h"

namespace edition {
namespace {

using mdtest::AddRow;
using mdtest::AddTable;

class RepoBaskets : public ::testing::Test {
protected:
  RepoBaskets() {
    fSecs = AddTable(fStore.get(), "SECURITIES",
                     {{"SECBOARD", table::dtAnsiString, 4}, {"SECCODE", table::dtAnsiString, 12},
                      {"SECTYPE", table::dtChar, 1}, {"ASSET", table::dtAnsiString, 12},
                      {"GCPOOLID", table::dtAnsiString, 12}, {"DECIMALS", table::dtInteger}},
                     "SECBOARD,SECCODE");
    fPools = AddTable(fStore.get(), "GCPOOLASSET",
                      {{"GCPOOLID", table::dtAnsiString, 12}, {"ASSET", table::dtAnsiString, 12}}, "GCPOOLID,ASSET");
    fAssets = AddTable(fStore.get(), "ASSETS",
                       {{"ASSET", table::dtAnsiString, 12}, {"RCRUB", table::dtDouble}, {"REPODISCOUNT", table::dtDouble}},
                       "ASSET");
  }
  // The destructor body runs before the members are destroyed, so the manager lets go of the
  // tables while fStore still exists.
  ~RepoBaskets() override { TRepoBasketManager::Clear(); }

  // Board and Code form the table's key, so each call in a test needs a new pair. The returned row
  // is what the manager's queries take.
  table::TVyxRecord* Sec(const char* Board, const char* Code, const char* Type, const char* Asset,
                         const char* Pool = "", int Decimals = 2) {
    return AddRow(fSecs, {{"SECBOARD", Board}, {"SECCODE", Code}, {"SECTYPE", Type}, {"ASSET", Asset},
                          {"GCPOOLID", Pool}, {"DECIMALS", Decimals}});
  }
  void Pool(const char* Id, const char* Asset) { AddRow(fPools, {{"GCPOOLID", Id}, {"ASSET", Asset}}); }

  mdtest::Store fStore;
  edition_test::PositionsDouble fPositions;
  table::TVyxTable* fSecs;
  table::TVyxTable* fPools;
  table::TVyxTable* fAssets;
};

// A basket is a row of type O, and its pool links it to the shares it covers. SHR2 has an empty
// type and is still covered, through POOLB alone.
TEST_F(RepoBaskets, BasketsBoardsAndCoveringBasket) {
  table::TVyxRecord* share = Sec("GCRP", "SHR1", "1", "SHR1");
  table::TVyxRecord* untyped = Sec("GCRP", "SHR2", "", "SHR2");
  // Two baskets whose pools both hold the share: the lower SECCODE wins.
  table::TVyxRecord* basketB = Sec("GCRP", "GCB", "O", "GCB", "POOLB");
  // Added after basketB on purpose: picking the first row added would give GCB, not GCA.
  table::TVyxRecord* basketA = Sec("GCRP", "GCA", "O", "GCA", "POOLA");
  // The same asset as the pooled share, but TQBR has no basket row, so neither the board nor the
  // covering basket is found.
  table::TVyxRecord* elsewhere = Sec("TQBR", "SHR1", "1", "SHR1");
  Pool("POOLA", "SHR1");
  Pool("POOLB", "SHR1");
  Pool("POOLB", "SHR2");
  TRepoBasketManager::Load(fStore.get());

  EXPECT_TRUE(TRepoBasketManager::IsBasketSec(basketA));
  EXPECT_FALSE(TRepoBasketManager::IsBasketSec(share));
  EXPECT_FALSE(TRepoBasketManager::IsBasketSec(untyped));
  EXPECT_FALSE(TRepoBasketManager::IsBasketSec(nullptr));
  EXPECT_TRUE(TRepoBasketManager::IsBasketBoard(share));
  EXPECT_FALSE(TRepoBasketManager::IsBasketBoard(elsewhere));
  EXPECT_EQ(TRepoBasketManager::GetBasketSec(share), basketA);
  EXPECT_EQ(TRepoBasketManager::GetBasketSec(untyped), basketB);
  EXPECT_EQ(TRepoBasketManager::GetBasketSec(elsewhere), nullptr);
  EXPECT_EQ(TRepoBasketManager::GetBasketSec(nullptr), nullptr);
  // IsBasket takes a pool id, not a security: SHR1 is an asset inside the pools and is refused.
  EXPECT_TRUE(TRepoBasketManager::IsBasket(rtl::Variant(QString("POOLB"))));
  EXPECT_FALSE(TRepoBasketManager::IsBasket(rtl::Variant(QString("SHR1"))));
}

// The value is the rate less its discount in percent, rounded to the DECIMALS of the basket's row:
// 105.5 less 20% is 84.4, and 99.99 less 10% is 89.991, kept whole by three decimals.
TEST_F(RepoBaskets, HighestCollateralValueRoundedHalfUpToTheBasketsDecimals) {
  struct Case {
    double discount, rate;
    int decimals;
    double expect;
  };
  // 10.125 and 0.5 are exact in binary, so these two rows are true ties and not products of
  // representation error.
  const Case cases[] = {
      {20, 105.5, 2, 84.4},
      {0, 10.125, 2, 10.13},   // a tie goes up
      {0, 10.124, 2, 10.12},
      {50, 0.5, 0, 0},         // 0.25 is below the half
      {50, 1.0, 0, 1},         // 0.5 goes up
      {10, 99.99, 3, 89.991},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Rows of earlier cases stay in the tables, so each case gets its own board, pool and asset;
    // otherwise an older, dearer asset could win.
    const QByteArray board = QByteArray("B") + QByteArray::number(++n);
    const QByteArray asset = "A" + QByteArray::number(n);
    table::TVyxRecord* basket = Sec(board, "GC", "O", "GC", "P" + QByteArray::number(n), c.decimals);
    Sec(board, asset, "1", asset);
    Pool("P" + QByteArray::number(n), asset);
    fPositions.Discounts.insert(asset, c.discount);
    fPositions.RcRub.insert(asset, c.rate);
    TRepoBasketManager::Load(fStore.get());
    EXPECT_DOUBLE_EQ(TRepoBasketManager::MostExpensiveBasketSec(basket, 0), c.expect)
        << c.discount << " " << c.rate << " " << c.decimals;
  }
}

TEST_F(RepoBaskets, MissingRiskRateFallsBackToTheAssetsRowThenZero) {
  table::TVyxRecord* basket = Sec("GCRP", "GC", "O", "GC", "POOL");
  Sec("GCRP", "S1", "1", "S1");
  Sec("GCRP", "S2", "1", "S2");
  Sec("GCRP", "S3", "1", "S3");  // not in the pool: never counts
  Pool("POOL", "S1");
  Pool("POOL", "S2");
  AddRow(fAssets, {{"ASSET", "S1"}, {"RCRUB", 50.0}});
  AddRow(fAssets, {{"ASSET", "S3"}, {"RCRUB", 999.0}});
  // S1 has no rate in the double and takes 50 from ASSETS, while S2 has 40 here. The dearer one,
  // 50, is the answer.
  fPositions.RcRub.insert("S2", 40.0);
  TRepoBasketManager::Load(fStore.get());
  EXPECT_DOUBLE_EQ(TRepoBasketManager::MostExpensiveBasketSec(basket, 0), 50.0);
  // With its ASSETS row gone S1 counts as zero, which leaves S2's 40 as the highest.
  fAssets->Clear();
  TRepoBasketManager::Load(fStore.get());
  EXPECT_DOUBLE_EQ(TRepoBasketManager::MostExpensiveBasketSec(basket, 0), 40.0);
  EXPECT_EQ(TRepoBasketManager::MostExpensiveBasketSec(nullptr, 0), 0.0);
}

// Uses its own store because the fixture's SECURITIES has a GCPOOLID column. Without that column
// the basket's ASSET, here GCP, serves as its pool id.
TEST_F(RepoBaskets, PoolsByAssetWithoutPoolIdsAndNothingWithoutPoolAssets) {
  mdtest::Store store;
  table::TVyxTable* secs = AddTable(store.get(), "SECURITIES",
                                    {{"SECBOARD", table::dtAnsiString, 4}, {"SECCODE", table::dtAnsiString, 12},
                                     {"SECTYPE", table::dtChar, 1}, {"ASSET", table::dtAnsiString, 12}},
                                    "SECBOARD,SECCODE");
  table::TVyxRecord* basket = AddRow(secs, {{"SECBOARD", "GCRP"}, {"SECCODE", "GC"}, {"SECTYPE", "O"}, {"ASSET", "GCP"}});
  table::TVyxRecord* share = AddRow(secs, {{"SECBOARD", "GCRP"}, {"SECCODE", "S"}, {"SECTYPE", "1"}, {"ASSET", "S"}});
  TRepoBasketManager::Load(store.get());
  EXPECT_TRUE(TRepoBasketManager::IsBasket(rtl::Variant(QString("GCP"))));
  EXPECT_TRUE(TRepoBasketManager::IsBasketBoard(share));
  // The board still counts as a basket board, but with no GCPOOLASSET table nothing ties the share
  // to a basket and there is no collateral to value.
  EXPECT_EQ(TRepoBasketManager::GetBasketSec(share), nullptr);
  EXPECT_EQ(TRepoBasketManager::MostExpensiveBasketSec(basket, 0), 0.0);

  table::TVyxTable* pools = AddTable(store.get(), "GCPOOLASSET",
                                     {{"GCPOOLID", table::dtAnsiString, 12}, {"ASSET", table::dtAnsiString, 12}},
                                     "GCPOOLID,ASSET");
  AddRow(pools, {{"GCPOOLID", "GCP"}, {"ASSET", "S"}});
  TRepoBasketManager::Load(store.get());
  EXPECT_EQ(TRepoBasketManager::GetBasketSec(share), basket);
}

// SECTYPE and ASSET are absent here, and Load throws; GCPOOLID and DECIMALS may be absent, as the
// test before this one shows. A store with no SECURITIES at all throws too.
TEST_F(RepoBaskets, LoadNeedsTheSecuritiesColumnsAndForgetsTheTableWhenItGoes) {
  mdtest::Store store;
  AddTable(store.get(), "SECURITIES", {{"SECBOARD", table::dtAnsiString, 4}, {"SECCODE", table::dtAnsiString, 12}});
  EXPECT_ANY_THROW(TRepoBasketManager::Load(store.get()));
  mdtest::Store empty;
  EXPECT_ANY_THROW(TRepoBasketManager::Load(empty.get()));

  table::TVyxRecord* basket = Sec("GCRP", "GC", "O", "GC", "POOL");
  // Loading succeeds straight after two failed attempts, so a failure doesn't block later use.
  TRepoBasketManager::Load(fStore.get());
  EXPECT_TRUE(TRepoBasketManager::IsBasketBoard(basket));
  // No Load or Clear follows: freeing the table is enough for the pool to be forgotten. The basket
  // row belonged to this table, so it isn't used again.
  table::TVyxItem::Free(fSecs);
  EXPECT_FALSE(TRepoBasketManager::IsBasket(rtl::Variant(QString("POOL"))));
  EXPECT_FALSE(TRepoBasketManager::IsBasketSec(nullptr));
}

}  // namespace
}  // namespace edition
