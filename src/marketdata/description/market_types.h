// The market types this build works with and those it recognises, both empty
// until the start-up sets them. The store reads them while it builds a
// description; the rights manager and the action catalogues read the second.
#pragma once

#include <QString>

#include "table_actions/market_type.h"

namespace marketdata {

extern table::TVyxMarketTypes SupportedMarketTypes;
extern table::TVyxMarketTypes KnownMarketTypes;

// The number of market types among the ten that SupportedMarketTypes holds.
int SupportedMarketCount();
// The edition's start-up values: {mktClearing} as supported when InterfaceID
// ends with a capital "R", else {mktEquities}; {mktEquities, mktClearing} known.
void SetEditionMarketTypes(const QString& InterfaceID);

}  // namespace marketdata
