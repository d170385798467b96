/*
 * Keeps a fixed table of message keys with English texts and registers it in a catalogue that is
 * built once, on the first lookup, so callers need no set-up step. ZynConst is the way in for a
 * lookup by key. The market-type functions sit on top of it: a type is turned into a key through a
 * parallel array, and the key into the current text. Sets of market types are walked by
 * enumeration value, which fixes the order of joined names and decides which type counts as first.
 */
#include "connection/library/library_consts.h"

#include "foundation/text/built_in_texts.h"
#include "marketdata/description/market_types.h"
#include "rtl/exceptions.h"

namespace connection {

namespace {

// Both pointers refer to string literals, which live as long as the program, so a row owns nothing
// and needs no release.
struct BuiltInText {
  const char16_t* key;
  const char16_t* text;
};

// Texts with %s or %d are format patterns: GatewaySlowdown takes a string and then a whole number.
// A changed text has to keep the number, kind and order of its placeholders, and a changed key no
// longer matches the callers that ask for it by name.
const BuiltInText kTexts[] = {
    {u"LoadingCachedTable", u"Loading \"%s\" table from cache..."},
    {u"CachingTable", u"Saving \"%s\" table to cache..."},
    {u"CheckingAppUpdate", u"Checking for application update..."},
    {u"CreatingStore", u"Creating data store..."},
    {u"BadIfaceDef", u"Trading system interface does not support some functionality required by the application."},
    {u"ErrorClass", u"Error class: %s in %s"},
    {u"ErrorSource", u"Error source: %s"},
    {u"BadMarketTypeM", u"Unsupported market type"},
    {u"BadMarketTypeT", u"Supported markets: %s\r\n\r\nYou're connecting to: %s."},
    {u"RefreshingTable", u"Loading table \"%s\"..."},
    {u"ExecutionStalled", u"Execution stalled..."},
    {u"Reconnecting", u"Reconnecting to server..."},
    {u"GatewaySlowdown", u"Gateway %s slowdown detected (%d sec)"},
    {u"SyncTimeOff", u"Turn off time synchronization"},
    {u"SyncTimeError", u"Local time synchronization failed"},
    {u"TransactionCancelled", u"Transaction cancelled"},
    {u"NoTransInDemoMode", u"No transactions allowed in DEMO-mode (%s)"},
    {u"ClearingFailedClass", u"Unable to reconnect to clearing system"},
    {u"ClearingFailedError",
     u"Clearing System's session ID has changed. Please, close current session and logon again."},
    {u"ClearingNotConnected", u"%s is temporarily unavailable"},
    {u"ClearingNotSupported", u"Connection to Clearing System is not supported in this version of the application"},
    {u"ClearingNotConfigured", u"Connection to Clearing System is not configured"},
    {u"TradingEngineName", u"Trading System"},
    {u"ClearingEngineName", u"Clearing System"},
    {u"ZarelJobInfo",
     u"Event:\t\t%s\r\nError Class:\t%s\r\nError Code:\t%d\r\nError Text:\t%s\r\nError Source:\t%s"},
    {u"NotConnected", u"Not connected to Trading System"},
    {u"TestToWarError", u"Test terminal is not allowed to connect to production trading system"},
    {u"TestToWarText",
     u"Install production terminal version. Latest version can be obtained via Drun soft support team."},
    {u"DllLoadError", u"Error loading module \"%s\""},
    {u"CantGetFirmId", u"Unable to find out firm identifier\r\nTrading System reply for logon was: \"%s\"."},
    {u"JobConnect", u"Connecting"},
    {u"JobDisconnect", u"Disconnecting"},
    {u"JobSelectBoards", u"Selecting boards"},
    {u"JobLoadTable", u"Loading table"},
    {u"JobRefresh", u"Refreshing tables"},
    {u"JobExecute", u"Executing transaction"},
    {u"JobCloseTable", u"Closing table"},
    {u"JobExtData", u"Loading file"},
    {u"JobCertInfo", u"Getting certificates info"},
    {u"MarketEquities", u"Equities"},
    {u"MarketCurrency", u"Currency"},
    {u"MarketFO", u"FO"},
    {u"MarketCommodity", u"Commodity"},
    {u"MarketGko", u"GKO"},
    {u"MarketDeposits", u"Deposits"},
    {u"MarketAuction", u"Auction"},
    {u"ClearingMarket", u"Clearing"},
    {u"ValidationExternal", u"Ext: "},
    {u"ValidationInternal", u"Own: "},
    {u"ValidationError",
     u"Parameter '%s' (%s) of the order breaks allowed range (%s).\r\rAre you sure to enter order?"},
    {u"ValidationFailure", u"Value valid range violation"},
    {u"ValidationRange", u"from %s to %s"},
    {u"ValidationBadRange", u"no reference value"},
    {u"ValidationMin", u"minimum %s"},
    {u"ValidationMax", u"maximum %s"},
    {u"ValidationWA", u"from WA"},
    {u"ValidationPrevWA", u"from prev.WA"},
    {u"ValidationLast", u"from last"},
    {u"ValidationMarket", u"from market"},
    {u"ValidationValue", u"from %s"},
    {u"ValidationBidOffer", u"from current bid/offer"},
    {u"ValidationNoCheck", u"no check"},
    {u"ValidationRules", u"The order with this price breaks exchange rules"},
};

// The key of each market type from mktEquities on, in enumeration order.
const char16_t* const kMarketKeys[] = {u"MarketEquities", u"MarketCurrency", u"MarketFO",      u"MarketCommodity",
                                       u"MarketGko",      u"MarketDeposits", u"MarketAuction", u"ClearingMarket"};
// Stops the build when a market type is added without a key, which would otherwise let
// MarketTypeName read past the array. It compares the counts alone, so the order of the keys has
// to be kept by hand.
static_assert(std::size(kMarketKeys) == table::kMarketTypeCount - table::mktEquities);

}  // namespace

// The texts are registered inside the constructor, so Instance cannot hand out a catalogue that
// lacks them.
TZynConsts::TZynConsts() : foundation::TConsts(QStringLiteral("ZynConsts")) {
  foundation::RegisterBuiltInTexts(*this, kTexts);
}

TZynConsts& TZynConsts::Instance() {
  // A local static is constructed by one thread while others that arrive meanwhile wait, so the
  // first use may come from several threads at once.
  static TZynConsts consts;
  return consts;
}

// Looks the text up anew on each call instead of keeping it, so a caller gets what the catalogue
// holds at that moment.
QString ZynConst(const QString& Key) { return TZynConsts::Instance().GetValue(Key); }

// The array starts at mktEquities, so the index is the distance from it: mktEquities gives 0 and
// "MarketEquities", the type three places later gives 3 and "MarketCommodity". The range test
// comes first because a value outside it would index beyond the array.
QString MarketTypeName(table::TVyxMarketType Market) {
  if (Market < table::mktEquities || Market >= table::kMarketTypeCount) return QString();
  return ZynConst(QString::fromUtf16(kMarketKeys[Market - table::mktEquities]));
}

QString MarketNames(table::TVyxMarketTypes Markets) {
  QString names;
  // Starts at mktEquities because lower types have no text and would add empty names with stray
  // separators.
  for (int m = table::mktEquities; m < table::kMarketTypeCount; ++m) {
    const auto market = static_cast<table::TVyxMarketType>(m);
    if (!Markets.Contains(market)) continue;
    // The separator goes in front of a name once something is there already, so a set of equities
    // and FO gives "Equities, FO" with the default texts, and an empty set an empty string.
    if (!names.isEmpty()) names += QStringLiteral(", ");
    names += connection::MarketTypeName(market);
  }
  return names;
}

// Begins at 0, unlike MarketNames, so a type below mktEquities that is in the set can be the
// result even though it has no catalogue text.
table::TVyxMarketType GetFirstMarket(table::TVyxMarketTypes Markets) {
  for (int m = 0; m < table::kMarketTypeCount; ++m) {
    const auto market = static_cast<table::TVyxMarketType>(m);
    if (Markets.Contains(market)) return market;
  }
  throw rtl::Exception(QStringLiteral("Empty market set in call to GetFirstMarket()"));
}

// Reads the global set at the time of the call; a caller that runs before start-up has filled it
// gets its initial content.
table::TVyxMarketTypes GetSupportedMarketTypes() { return marketdata::SupportedMarketTypes; }

}  // namespace connection
