// The connection layers' catalogue: texts as the users see them, market names
// in enumeration order, and the first market of a set.
#include "connection/library/library_consts.h"

#include <gtest/gtest.h>

#include "connection/core_application_helpers.h"

namespace {

using namespace connection;
using table::TVyxMarketTypes;

// The texts are returned unformatted: %s and %d are still in place, and tabs and line breaks must
// arrive as real characters. A lost or reordered placeholder would break the callers that fill
// them in.
TEST(ZynConsts, TextsWithControlCharactersAndPlaceholders) {
  EnsureCoreApplication();
  struct Case {
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      {"ZarelJobInfo",
       "Event:\t\t%s\r\nError Class:\t%s\r\nError Code:\t%d\r\nError Text:\t%s\r\nError Source:\t%s"},
      {"BadMarketTypeT", "Supported markets: %s\r\n\r\nYou're connecting to: %s."},
      {"CantGetFirmId", "Unable to find out firm identifier\r\nTrading System reply for logon was: \"%s\"."},
      {"ValidationError", "Parameter '%s' (%s) of the order breaks allowed range (%s).\r\rAre you sure to enter order?"},
      {"DllLoadError", "Error loading module \"%s\""},
      {"NotConnected", "Not connected to Trading System"},
      {"ClearingNotConnected", "%s is temporarily unavailable"},
      {"ValidationExternal", "Ext: "},
      {"JobCertInfo", "Getting certificates info"},
      {"ClearingMarket", "Clearing"},
  };
  for (const Case& c : cases) EXPECT_EQ(ZynConst(c.key), QString::fromUtf8(c.text)) << c.key;
  EXPECT_EQ(TZynConsts::Instance().Section(), "ZynConsts");
}

// The order in which a set is written doesn't matter: {FO, Equities} gives "Equities, FO".
// mktAnything adds no name and no comma, so with mktAuction the result is just "Auction". An empty
// set gives an empty text.
TEST(ZynConsts, MarketNamesFollowTheEnumerationOrder) {
  EnsureCoreApplication();
  struct Case {
    TVyxMarketTypes set;
    const char* names;
  };
  const Case cases[] = {
      {{table::mktFO, table::mktEquities}, "Equities, FO"},
      {{table::mktClearing, table::mktGko, table::mktCurrency}, "Currency, GKO, Clearing"},
      {{table::mktAnything, table::mktAuction}, "Auction"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MarketNames(c.set), c.names) << c.names;
  EXPECT_EQ(connection::MarketTypeName(table::mktNone), "");
  EXPECT_EQ(connection::MarketTypeName(table::mktDeposits), "Deposits");
}

// First means lowest in the enumeration, so mktCurrency comes before mktFO however the set is
// written. mktNone counts as a member here, although its name is empty.
TEST(ZynConsts, FirstMarketOfASetAndOfNone) {
  EXPECT_EQ(GetFirstMarket({table::mktFO, table::mktCurrency}), table::mktCurrency);
  EXPECT_EQ(GetFirstMarket({table::mktClearing, table::mktNone}), table::mktNone);
  try {
    // An empty set raises and doesn't return mktNone, because mktNone is a possible answer for a
    // set that contains it.
    GetFirstMarket({});
    FAIL() << "an empty set has no first market";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), "Empty market set in call to GetFirstMarket()");
  }
}

}  // namespace
