// The market clock: the computer's local time unless a test set it, either
// frozen or running on from the time it was set. Thread-safe.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace sim {

class MarketClock {
public:
  // Microseconds since 1970-01-01 of the market's local time.
  int64_t Now() const;
  // A negative time returns to the computer's clock.
  void Set(int64_t UnixMicros, bool Running);
  // How far the gateway's time trails the engine's, in microseconds (0: in step).
  int64_t GatewayLag() const { return fGatewayLag.load(); }
  void SetGatewayLag(int64_t Micros) { fGatewayLag.store(Micros); }

  static std::string DateText(int64_t Micros);  // YYYYMMDD
  static std::string TimeText(int64_t Micros);  // HHMMSS
  static int32_t MicrosOfSecond(int64_t Micros) { return int32_t(((Micros % 1000000) + 1000000) % 1000000); }

private:
  std::atomic<int64_t> fSetAt{-1};     // market time when set; -1: the computer's clock
  std::atomic<int64_t> fSetReal{0};    // the computer's steady time then
  std::atomic<bool> fRunning{false};
  std::atomic<int64_t> fGatewayLag{0};
};

}  // namespace sim
