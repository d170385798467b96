// What the entry of a packet's rows decides row by row: which refusals of the
// trading system stop a run whatever the options say, and how often the
// counters of a run are repainted. User-interface thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "table_actions/market_type.h"

namespace connection {
class TZarelJob;
}

namespace transactions {

// Whether the trading system's error code Code ends a packet run on a
// connection to Markets: the futures and commodity markets have their own list.
bool IsFatalErrorCode(int32_t Code, table::TVyxMarketTypes Markets);
// False for a successful job; else whether the code of its error text is fatal.
bool IsFatalResult(const connection::TZarelJob* Job, table::TVyxMarketTypes Markets);

// Lets a refresh through at most once per interval on a monotonic clock; a
// refresh held back stays pending until the next one that passes.
class TProgressThrottle {
public:
  using TClock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{200};

  // True when the refresh may run now (and is then counted as done).
  bool Pass(TClock::time_point Now = TClock::now());
  bool Pending() const { return fPending; }

private:
  // 64-bit ticks, so the interval never wraps in a long session.
  std::optional<TClock::time_point> fLast;
  bool fPending = false;
};

}  // namespace transactions
