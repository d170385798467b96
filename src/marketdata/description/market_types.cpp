#include "marketdata/description/market_types.h"

#include <bit>

#include "foundation/rights/access_manager.h"

namespace marketdata {

table::TVyxMarketTypes SupportedMarketTypes;
table::TVyxMarketTypes KnownMarketTypes;

namespace {
// The rights manager sits below this layer and reads the known market types
// through the source registered here.
[[maybe_unused]] const bool kKnownTypesRegistered = [] {
  foundation::AccessManager().SetKnownMarketTypesSource([] { return KnownMarketTypes; });
  return true;
}();
}  // namespace

int SupportedMarketCount() {
  constexpr uint16_t kAll = (1u << table::kMarketTypeCount) - 1;
  return std::popcount(static_cast<uint16_t>(SupportedMarketTypes.ToBits() & kAll));
}

void SetEditionMarketTypes(const QString& InterfaceID) {
  SupportedMarketTypes = InterfaceID.endsWith(QLatin1Char('R')) ? table::TVyxMarketTypes{table::mktClearing}
                                                                 : table::TVyxMarketTypes{table::mktEquities};
  KnownMarketTypes = {table::mktEquities, table::mktClearing};
}

}  // namespace marketdata
