/*
 * Translates market types into their value names and back through one table.
 */
#include "table_actions/market_type.h"

namespace table {

namespace {

// In the order of TVyxMarketType, since the value is the index: mktFO is 4 and finds "mktFO".
constexpr const char* kMarketTypeNames[kMarketTypeCount] = {
    "mktAnything", "mktNone", "mktEquities", "mktCurrency", "mktFO",
    "mktCommodity", "mktGko", "mktDeposits", "mktAuction", "mktClearing",
};

}  // namespace

// A value past the table gives a null string.
QString MarketTypeName(TVyxMarketType Market) {
  const int index = static_cast<int>(Market);
  return index < kMarketTypeCount ? QString::fromLatin1(kMarketTypeNames[index]) : QString();
}

bool MarketTypeFromName(const QString& Name, TVyxMarketType& Market) {
  for (int i = 0; i < kMarketTypeCount; ++i) {
    if (Name.compare(QLatin1String(kMarketTypeNames[i]), Qt::CaseInsensitive) == 0) {
      Market = static_cast<TVyxMarketType>(i);
      return true;
    }
  }
  // Market keeps its former value when no name matches.
  return false;
}

}  // namespace table
