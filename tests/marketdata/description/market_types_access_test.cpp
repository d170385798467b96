#include "marketdata/description/market_types.h"

#include <gtest/gtest.h>

#include "foundation/rights/access_manager.h"

// The rights manager decides roles and firm kinds by the known market types,
// which it reads from this layer.
TEST(MarketTypes, RightsManagerReadsTheKnownMarketTypes) {
  const table::TVyxMarketTypes saved = marketdata::KnownMarketTypes;
  marketdata::KnownMarketTypes = {table::mktDeposits};
  EXPECT_EQ(foundation::AccessManager().KnownMarketTypes(), table::TVyxMarketTypes{table::mktDeposits});
  // A central-bank firm with depositaries known is the auction owner.
  EXPECT_EQ(foundation::AccessManager().FirmKind(0x80), foundation::fkAuctionOwner);
  marketdata::KnownMarketTypes = saved;
}
