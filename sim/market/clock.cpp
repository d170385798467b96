/*
 * Keeps a settable time as microseconds of local time, counted as if local time were UTC. Now
 * picks among the computer's clock, a frozen time and one that runs on by steady time; the text
 * methods then break the count down without applying a zone again.
 */
#include "market/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace sim {
namespace {

int64_t SteadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t LocalWallMicros() {
  const auto now = std::chrono::system_clock::now();
  const int64_t utc = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  return utc + int64_t(local.tm_gmtoff) * 1000000;
}

std::tm Broken(int64_t Micros) {
  // Rounds down for negative times, where plain division would round towards zero: -1 microsecond
  // gives second -1, which is 23:59:59 of the day before.
  std::time_t seconds = std::time_t(Micros >= 0 ? Micros / 1000000 : (Micros - 999999) / 1000000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  return tm;
}

}  // namespace

int64_t MarketClock::Now() const {
  const int64_t at = fSetAt.load();
  if (at < 0) return LocalWallMicros();
  return fRunning.load() ? at + (SteadyMicros() - fSetReal.load()) : at;
}

void MarketClock::Set(int64_t UnixMicros, bool Running) {
  fSetReal.store(SteadyMicros());
  fRunning.store(Running);
  // Stored last because Now reads it first: a reader that sees the new time also sees the steady
  // time and mode stored above.
  fSetAt.store(UnixMicros < 0 ? -1 : UnixMicros);
}

std::string MarketClock::DateText(int64_t Micros) {
  const std::tm tm = Broken(Micros);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

std::string MarketClock::TimeText(int64_t Micros) {
  const std::tm tm = Broken(Micros);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace sim
