// The user's trading-account value set the account frames' tests share: one
// set of kind vstTrdAccs over TRDACC keyed by TRDACCID, with a silent change
// announcement a test may replace to count announcements.
#pragma once

#include <memory>

#include "marketdata/valuesets/value_sets.h"

namespace elementstest {

inline std::unique_ptr<marketdata::TValueSets> TrdAccValueSets() {
  auto sets = std::make_unique<marketdata::TValueSets>();
  sets->Add(std::make_unique<marketdata::TValueSet>(
      marketdata::vstTrdAccs, QStringLiteral("Account"), QStringLiteral("TRDACC"), QStringLiteral("TRDACCID"),
      QStringLiteral("TRDACCID"), QStringLiteral("TRDACCID,DESCRIPTION"), QString(), true));
  sets->SetOnChange([](marketdata::TValueSets*) {});
  return sets;
}

}  // namespace elementstest
