// The message catalogue of the trading-system layers ("ZynConsts"): every text
// the connection, the executor, the client and the client-side validation show
// or put into a job, in the current language with the English text as default;
// and the names of market types with a few operations on sets of them.
// Any thread may read the catalogue; registering texts happens once, on first use.
#pragma once

#include <QString>

#include "foundation/text/message_catalogue.h"
#include "table_actions/market_type.h"

namespace connection {

class TZynConsts : public foundation::TConsts {
public:
  // The one catalogue, made with its English texts on first use.
  static TZynConsts& Instance();

private:
  TZynConsts();
};

// The current text of a key of the catalogue.
QString ZynConst(const QString& Key);

// How a value or quantity conversion of the store treats the price.
enum TValueCalculationRule : uint8_t { vcrIncludePrice, vcrExcludePrice };

// The catalogue text of a market type; empty for mktAnything and mktNone.
// (The table layer's table::MarketTypeName gives the identifier "mktFO" instead.)
QString MarketTypeName(table::TVyxMarketType Market);
// The names of the market types in the set, in enumeration order, joined by ", ".
QString MarketNames(table::TVyxMarketTypes Markets);
// The first market type of the set in enumeration order; raises rtl::Exception
// "Empty market set in call to GetFirstMarket()" for an empty set.
table::TVyxMarketType GetFirstMarket(table::TVyxMarketTypes Markets);
// The market types this edition supports, as the start-up set them.
table::TVyxMarketTypes GetSupportedMarketTypes();

}  // namespace connection
