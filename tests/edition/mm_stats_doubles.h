// The edition's main window as the market-maker statistics module asks it:
// the two signal items of the profile and its market-maker option.
#pragma once

#include "edition/mm_stats.h"
#include "foundation/settings/user_profile.h"

namespace edition {

class MMSettings : public IMarketMakerSettings {
public:
  foundation::TSignalItemSettings* SignalMMStats() override { return &fClassic; }
  foundation::TSignalItemSettings* SignalMMStatsExt() override { return &fExtended; }
  bool MarketMakerFlag() override { return false; }

  foundation::TSignalItemSettings fClassic{QStringLiteral("SignalMMStats"), QString(), QString()};
  foundation::TSignalItemSettings fExtended{QStringLiteral("SignalMMStatsExt"), QString(), QString()};
};

}  // namespace edition
