// Market types: the kind of market a context, a window or an action is for,
// and the value names ("mktFO") under which settings files and identifiers
// keep them. The windows and actions that read a market type give it meaning.
#pragma once

#include <QString>
#include <cstdint>

#include "table/data_types.h"

namespace table {

enum TVyxMarketType : uint8_t {
  mktAnything,
  mktNone,
  mktEquities,
  mktCurrency,
  mktFO,
  mktCommodity,
  mktGko,
  mktDeposits,
  mktAuction,
  mktClearing,
};
inline constexpr int kMarketTypeCount = mktClearing + 1;
using TVyxMarketTypes = TEnumSet<TVyxMarketType, uint16_t>;

// The value name of a market type ("mktFO"), and the type of a value name in
// any letter case, as identifiers are; false when no type has that name.
QString MarketTypeName(TVyxMarketType Market);
bool MarketTypeFromName(const QString& Name, TVyxMarketType& Market);

}  // namespace table
