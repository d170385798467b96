/*
 * Takes the market types from 0 to kMarketTypeCount - 1 to their names and back, so a type without
 * a name of its own fails, and checks that an unknown name is refused.
 */
#include "table_actions/market_type.h"

#include <gtest/gtest.h>

#include "vyx_test.h"

TEST(MarketTypeName, NamesAndLooksUpEveryType) {
  for (int i = 0; i < table::kMarketTypeCount; ++i) {
    const auto market = static_cast<table::TVyxMarketType>(i);
    table::TVyxMarketType found = table::mktNone;
    ASSERT_TRUE(table::MarketTypeFromName(table::MarketTypeName(market), found)) << i;
    EXPECT_EQ(found, market);
  }
  EXPECT_EQ(table::MarketTypeName(table::mktFO), QStringLiteral("mktFO"));
  table::TVyxMarketType found = table::mktNone;
  EXPECT_FALSE(table::MarketTypeFromName(QStringLiteral("mktBonds"), found));
}
