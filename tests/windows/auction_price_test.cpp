// The auction price provider over a store's SECURITIES and AUCTSTATS rows and
// the facade's clock: which row applies when, the closing auction from
// SECURITIES, who is told of changes, and when the provider stays inert.
#include "windows/auction_price.h"

#include <gtest/gtest.h>

#include <optional>

#include "quote_book_doubles.h"
#include "table/error.h"
#include "vyx_test.h"

namespace windows::quote_testing {
namespace {

// Counts the notifications, so a test can tell a missing call from a repeated one.
struct TCountingBrowser final : IQuoteBrowser {
  void QuotesChanged() override { ++Calls; }
  int Calls = 0;
};

struct AuctionWorld {
  // The flags leave out the trading status, the AUCTSTATS table or the closing price, so a test
  // can see which sources the provider still uses.
  explicit AuctionWorld(bool WithStatus = true, bool WithAuctStats = true, bool WithClosing = true)
      : store("AuctionTest", WithStatus, WithAuctStats, WithClosing), provider(&owner, &facade, store.store.get()) {}
  // The price reported now, or none.
  std::optional<double> Price() {
    // The volumes are copied only after a successful query, so volB and volS keep their earlier
    // values when there is no price.
    double price = -1;
    table::TFixed buy, sell;
    if (!provider.GetAuctionPrice(price, buy, sell)) return std::nullopt;
    volB = buy;
    volS = sell;
    return price;
  }
  // Members are created in this order, and the provider takes pointers to the three before it. It
  // must stay after them, which also makes it the first of the four to be destroyed.
  TBookStore store;
  TFacadeDouble facade;
  TCountingBrowser owner;
  TAuctionPriceProvider provider;
  table::TFixed volB, volS;
};

// The facade's clock decides: a window from 11:00 to 13:00 is open, one from 12:30 has not started
// and one that ended at 11:00 is over. A row with no end stays open, a row with no start does not
// apply.
TEST(AuctionPrice, RowOfTheStatusPeriodAppliesWithinItsTimeWindow) {
  struct Case {
    const char* Status;
    const char* Period;
    double Start, End;  // 0: null
    bool Applies;
  };
  const Case cases[] = {
      {"U", "U", At(11, 0), At(13, 0), true},
      {"P", "U", At(11, 0), At(13, 0), true},  // status P looks for period U
      {"P", "P", At(11, 0), At(13, 0), false},
      {"U", "U", At(12, 30), At(13, 0), false},  // not started
      {"U", "U", At(10, 0), At(11, 0), false},   // over
      {"U", "U", At(11, 0), 0, true},            // no end: open from its start
      {"U", "U", 0, At(13, 0), false},           // no start: never
      {"N", "U", At(11, 0), At(13, 0), false},
  };
  for (const Case& c : cases) {
    AuctionWorld w;
    w.store.SetStatus(c.Status);
    w.store.AddAuction(c.Period, 101.5, c.Start, c.End, 30, 40);
    // With false the row is bound without telling the owner.
    w.provider.SetSecRow(w.store.security, false);
    const std::optional<double> price = w.Price();
    EXPECT_EQ(price.has_value(), c.Applies) << c.Status << " " << c.Period << " " << c.Start << " " << c.End;
    if (price && c.Applies) {
      EXPECT_DOUBLE_EQ(*price, 101.5);
      EXPECT_EQ(w.volB, table::TFixed(30));
      EXPECT_EQ(w.volS, table::TFixed(40));
    }
  }
}

// Both SIMA rows are open, 99 from 11:00 to 13:00 and 98 since 10:00 without an end. The answer is
// 99 because it comes first in the view. The SIMB row is filtered out, which leaves two of the
// three.
TEST(AuctionPrice, FirstMatchingRowInViewOrderWinsAndOtherSecuritiesAreNotSeen) {
  AuctionWorld w;
  w.store.SetStatus("U");
  w.store.AddAuction("U", 90, At(11, 0), At(13, 0), 0, 0, "SIMB");
  w.store.AddAuction("U", 99, At(11, 0), At(13, 0));
  w.store.AddAuction("U", 98, At(10, 0), 0);
  w.provider.SetSecRow(w.store.security, false);
  ASSERT_EQ(w.provider.AuctView()->Records()->Count(), 2);
  EXPECT_EQ(w.Price(), std::optional<double>(99));
  // The provider asked the facade for AUCTSTATS, and asked once.
  EXPECT_EQ(w.facade.Loaded, QStringList{Q("AUCTSTATS")});
}

TEST(AuctionPrice, ClosingAuctionPriceInStatusesEAndL) {
  struct Case {
    const char* Status;
    std::optional<double> Closing;
    std::optional<double> Expect;
  };
  const Case cases[] = {
      {"E", 105.25, 105.25}, {"L", 105.25, 105.25}, {"E", std::nullopt, std::nullopt}, {"N", 105.25, std::nullopt}};
  for (const Case& c : cases) {
    AuctionWorld w;
    w.store.SetStatus(c.Status);
    w.store.SetClosingPrice(c.Closing ? rtl::Variant(*c.Closing) : rtl::Variant::Null());
    // A row of another period does not stand in the way.
    w.store.AddAuction("U", 99, At(11, 0), At(13, 0), 5, 5);
    w.provider.SetSecRow(w.store.security, false);
    // In status E the answer is 105.25 although an open row with 99 exists; in status N the same
    // closing price is ignored.
    EXPECT_EQ(w.Price(), c.Expect) << c.Status;
    // A closing price comes with zero volumes, even though the AUCTSTATS row has 5 on each side.
    if (c.Expect) EXPECT_TRUE(w.volB.IsZero() && w.volS.IsZero()) << c.Status;
  }
}

// The provider compares the bound row with what it saw at the last price query. The calls to Price
// therefore matter here: each one resets what counts as news.
TEST(AuctionPrice, SecuritiesChangesWakeTheOwnerOnlyWhenTheBoundRowMoved) {
  AuctionWorld w;
  w.provider.SetSecRow(w.store.security, true);
  EXPECT_EQ(w.owner.Calls, 1);
  w.Price();  // status N and no closing price seen

  w.store.other->Edit();
  w.store.other->SetDataN(Q("TRADINGSTATUS"), Q("E"));
  w.store.other->Post();
  EXPECT_EQ(w.owner.Calls, 1) << "another security's status";

  w.store.SetStatus("E");
  EXPECT_EQ(w.owner.Calls, 2);
  // Not asked again since: the same status is still news.
  w.store.SetClosingPrice(100.0);
  EXPECT_EQ(w.owner.Calls, 3);
  // Takes note of status E and price 100, so posting 100 again is no change, while 101 brings the
  // fourth call.
  w.Price();
  w.store.SetClosingPrice(100.0);
  EXPECT_EQ(w.owner.Calls, 3) << "nothing moved since the last query";
  w.store.SetClosingPrice(101.0);
  EXPECT_EQ(w.owner.Calls, 4);
}

TEST(AuctionPrice, AuctStatsChangesOfTheBoundSecurityWakeTheOwner) {
  AuctionWorld w;
  w.provider.SetSecRow(w.store.security, false);
  EXPECT_EQ(w.owner.Calls, 0) << "binding itself tells nobody";
  w.store.AddAuction("U", 99, At(11, 0), At(13, 0));
  // A new row of the bound security is reported without a price query in between; the SIMB row
  // after it lies outside the view and is not.
  EXPECT_EQ(w.owner.Calls, 1);
  w.store.AddAuction("U", 90, At(11, 0), At(13, 0), 0, 0, "SIMB");
  EXPECT_EQ(w.owner.Calls, 1);
}

TEST(AuctionPrice, RebindingTheBoundRowDoesNothing) {
  AuctionWorld w;
  w.store.SetStatus("U");
  w.provider.SetSecRow(w.store.security, true);
  ASSERT_EQ(w.owner.Calls, 1);
  // The row is already bound, so the owner is not told again, even with true.
  w.provider.SetSecRow(w.store.security, true);
  // A null row is ignored and the earlier binding stays.
  w.provider.SetSecRow(nullptr, true);
  EXPECT_EQ(w.owner.Calls, 1);
  EXPECT_EQ(w.provider.SecRow(), w.store.security);
}

TEST(AuctionPrice, WithoutTradingStatusTheProviderIsInert) {
  // Without the status no period can be chosen, so the provider takes no source, loads nothing and
  // reports nothing, although the row added below would fit the time.
  AuctionWorld w(/*WithStatus=*/false);
  EXPECT_TRUE(w.provider.Options().IsEmpty());
  EXPECT_TRUE(w.facade.Loaded.isEmpty());
  w.store.AddAuction("U", 99, At(11, 0), At(13, 0));
  w.provider.SetSecRow(w.store.security, true);
  EXPECT_EQ(w.owner.Calls, 0);
  EXPECT_FALSE(w.Price());
}

TEST(AuctionPrice, SourcesInUseFollowTheTables) {
  // The unnamed world lives until the end of the full expression, so the options are read while it
  // still exists.
  EXPECT_EQ(AuctionWorld().provider.Options(), (TAuctionPriceOptions{apUseAuctTable, apUseSecsTable}));
  EXPECT_EQ(AuctionWorld(true, false).provider.Options(), TAuctionPriceOptions{apUseSecsTable});
  EXPECT_EQ(AuctionWorld(true, true, false).provider.Options(), TAuctionPriceOptions{apUseAuctTable});
}

TEST(AuctionPrice, AuctStatsWithoutARequiredColumnFailsTheCreation) {
  TBookStore store("AuctionBroken");
  // Renaming the column makes AUCTPRICE missing from a table that is otherwise complete.
  store.store->Tables()->GetTable(Q("AUCTSTATS"))->Columns()->GetName(Q("AUCTPRICE"))->SetName(Q("PRICE"));
  TFacadeDouble facade;
  TCountingBrowser owner;
  try {
    TAuctionPriceProvider provider(&owner, &facade, store.store.get());
    // Reached only if the constructor did not throw.
    ADD_FAILURE() << "created without AUCTPRICE";
  } catch (const table::EVyxError& E) {
    // The error must name the missing column.
    EXPECT_TRUE(E.Message().contains(Q("AUCTPRICE"))) << E.Message().toStdString();
  }
}

}  // namespace
}  // namespace windows::quote_testing
