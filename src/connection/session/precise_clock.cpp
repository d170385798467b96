#include "connection/session/precise_clock.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace connection {
namespace {

constexpr int64_t kMicroPerSec = 1000000;
// A reading within this many microseconds of the mapped time changes nothing.
constexpr int64_t kAlreadySyncMicro = 2000;
// Larger deviations step the mapping; smaller ones are slewed.
constexpr int64_t kMaxSlewMicro = 86400000;
// A deviation is absorbed over this many times its own length.
constexpr int64_t kSlewFactor = 1000;
// Days from 1899-12-30 to 1970-01-01.
constexpr double kUnixEpochDays = 25569.0;

int64_t Round(double Value) { return std::llround(Value); }

// The entry in force at Local: the last one that does not start after it, the
// first one for a time before the whole mapping.
const TMappingEntry& EntryAt(const TMappingParams& Params, const timeval& Local) {
  int i = Params.MapCount - 1;
  while (i > 0 && Local < Params.Mappings[i].Local) --i;
  return Params.Mappings[i];
}

bool SetSystemClockByOs(const TPreciseDateTime& Time) {
  std::tm tm{};
  tm.tm_year = Time.Year - 1900;
  tm.tm_mon = Time.Month - 1;
  tm.tm_mday = Time.Day;
  tm.tm_hour = Time.Hour;
  tm.tm_min = Time.Minute;
  tm.tm_sec = Time.Second;
  tm.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&tm);
  if (seconds == std::time_t(-1)) return false;
  const timespec ts{seconds, long(Time.Milliseconds) * 1000000L};
  // Fails with EPERM for a process without the privilege; nothing here asks for it.
  return clock_settime(CLOCK_REALTIME, &ts) == 0;
}

}  // namespace

timeval CurrentTimeval() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return timeval{int64_t(ts.tv_sec), int64_t(ts.tv_nsec / 1000)};
}

timeval TimevalAddMicro(const timeval& Time, int64_t Micro) {
  const int64_t usec = Time.tv_usec + Micro % kMicroPerSec;
  int64_t sec = Time.tv_sec + Micro / kMicroPerSec + usec / kMicroPerSec;
  int64_t rest = usec % kMicroPerSec;
  if (rest < 0) {
    rest += kMicroPerSec;
    --sec;
  }
  return timeval{sec, rest};
}

int64_t TimevalDiffMicro(const timeval& A, const timeval& B) {
  return (A.tv_sec - B.tv_sec) * kMicroPerSec + (A.tv_usec - B.tv_usec);
}

int TimevalCompare(const timeval& A, const timeval& B) {
  const auto order = A <=> B;
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

TPreciseDateTime TimevalToLocal(const timeval& Time) {
  const std::time_t seconds = std::time_t(Time.tv_sec);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  return TPreciseDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                          tm.tm_min,         tm.tm_sec,     int(Time.tv_usec / 1000)};
}

int32_t LocalUtcOffset() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return int32_t(tm.tm_gmtoff);
}

timeval LocalDateTimeToTimeval(rtl::TDateTime Local) {
  const int64_t micro = Round((Local - kUnixEpochDays) * 86400.0 * double(kMicroPerSec));
  return MicroToTimeval(micro - int64_t(LocalUtcOffset()) * kMicroPerSec);
}

bool PreciseDateTimeToDateTime(const TPreciseDateTime& Time, rtl::TDateTime& Result) {
  rtl::TDateTime date = 0, time = 0;
  if (!rtl::TryEncodeDate(Time.Year, Time.Month, Time.Day, date) ||
      !rtl::TryEncodeTime(Time.Hour, Time.Minute, Time.Second, Time.Milliseconds, time))
    return false;
  // Before 1899-12-30 the day counts down while the time of day still counts up.
  Result = date < 0 ? date - time : date + time;
  return true;
}

bool SetSystemClock(const TPreciseDateTime& Time, const TSystemClockSetter& Setter) {
  if (Time.Year < 1970 || Time.Year > 2038) return false;
  return Setter ? Setter(Time) : SetSystemClockByOs(Time);
}

timeval MapThrough(const TMappingParams& Params, const timeval& Local) {
  const TMappingEntry& e = EntryAt(Params, Local);
  return TimevalAddMicro(e.Mapped, Round(double(TimevalDiffMicro(Local, e.Local)) * e.Speed));
}

TPreciseClock::TPreciseClock(TWallClock WallClock)
    : fWallClock(std::move(WallClock)), fCurrentParams(&fBlocks[0]), fPendingParams(&fBlocks[1]) {
  const timeval now = Wall();
  fBlocks[0].Mappings[0] = TMappingEntry{now, now, now, 1.0};
}

TPreciseClock::TPreciseClock(const timeval& CurrentTime, TWallClock WallClock)
    : fWallClock(std::move(WallClock)), fCurrentParams(&fBlocks[0]), fPendingParams(&fBlocks[1]) {
  fBlocks[0].Mappings[0] = TMappingEntry{Wall(), CurrentTime, CurrentTime, 1.0};
}

timeval TPreciseClock::Wall() const { return fWallClock ? fWallClock() : CurrentTimeval(); }

TMappingParams TPreciseClock::Read() const {
  for (;;) {
    TMappingParams* block = fCurrentParams.load();
    std::atomic<int32_t>& readers = fReaders[block - fBlocks];
    readers.fetch_add(1);
    // Still in force after announcing the read: a writer that swaps it out from
    // here on sees the count and waits before it writes this block again.
    if (fCurrentParams.load() == block) {
      const TMappingParams copy = *block;
      readers.fetch_sub(1, std::memory_order_release);
      return copy;
    }
    readers.fetch_sub(1, std::memory_order_release);
  }
}

void TPreciseClock::AcquirePending() {
  std::atomic<int32_t>& readers = fReaders[fPendingParams - fBlocks];
  while (readers.load() != 0) std::this_thread::yield();
}

void TPreciseClock::Publish() { fPendingParams = fCurrentParams.exchange(fPendingParams); }

TMappingParams TPreciseClock::Params() const { return Read(); }

timeval TPreciseClock::Map(const timeval& Local) const { return MapThrough(Read(), Local); }

timeval TPreciseClock::Now() const { return Map(Wall()); }

void TPreciseClock::Setup(const timeval& TargetTime) {
  const timeval now = Wall();
  AcquirePending();
  // Only the writer changes blocks, so the block in force reads without care here.
  TMappingParams& next = *fPendingParams;
  next = *fCurrentParams.load();
  if (next.MapCount == 3) {
    next.Mappings[0] = next.Mappings[1];
    next.Mappings[1] = next.Mappings[2];
  } else {
    ++next.MapCount;
  }
  next.Mappings[next.MapCount - 1] = TMappingEntry{now, TargetTime, TargetTime, 1.0};
  Publish();
}

void TPreciseClock::Setup(const TPreciseClock& AnotherTimer) {
  const TMappingParams params = AnotherTimer.Read();
  AcquirePending();
  *fPendingParams = params;
  Publish();
}

TPreciseTimeSyncResult TPreciseClock::Synchronize(const timeval& TargetTime) {
  const timeval now = Wall();
  const TMappingParams& params = *fCurrentParams.load();
  const timeval current = MapThrough(params, now);
  const int64_t deviation = std::llabs(TimevalDiffMicro(TargetTime, current));
  if (deviation <= kAlreadySyncMicro) return tsAlreadySync;

  if (deviation <= kMaxSlewMicro) {
    const int64_t slewPeriod = kSlewFactor * deviation;
    const TMappingEntry e = EntryAt(params, now);
    const int64_t age = TimevalDiffMicro(now, e.Local);
    if (age >= slewPeriod) {
      // The rate observed since the segment's own reading, which also takes out
      // the local clock's drift; the middle segment bends onto it.
      const double speed = double(TimevalDiffMicro(TargetTime, e.Reference)) / double(age);
      TMappingEntry last;
      last.Local = TimevalAddMicro(now, slewPeriod);
      last.Mapped = TimevalAddMicro(e.Reference, Round(double(TimevalDiffMicro(last.Local, e.Local)) * speed));
      last.Reference = last.Mapped;
      last.Speed = speed;
      TMappingEntry middle{now, current, TargetTime, double(TimevalDiffMicro(last.Mapped, current)) / double(slewPeriod)};

      AcquirePending();
      TMappingParams& next = *fPendingParams;
      next.MapCount = 3;
      next.Mappings[0] = e;
      next.Mappings[1] = middle;
      next.Mappings[2] = last;
      Publish();
      return tsSynchronized;
    }
  }
  Setup(TargetTime);
  return tsChanged;
}

}  // namespace connection
