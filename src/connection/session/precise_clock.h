// The trading system's time to the microsecond between two readings of it: a
// piecewise-linear mapping (at most three segments) of the local wall clock onto
// the target clock, kept, slewed or stepped when a new reading arrives; and the
// small time-value helpers of the connection layers.
//
// Threads: one writer at a time (Setup, Synchronize); Now may be called from any
// thread meanwhile and always maps through one complete mapping. A writer builds
// the pending block and swaps it in; before it reuses a block it waits until no
// reader is still copying that block (a reader's copy takes well under a
// microsecond), so readers never wait and never see a half-written mapping.
#pragma once

#include <atomic>
#include <compare>
#include <cstdint>
#include <functional>

#include "rtl/date_time.h"

namespace connection {

// Wall-clock time as the time-of-day call gives it; tv_usec lies in 0..999999.
struct timeval {
  int64_t tv_sec = 0;
  int64_t tv_usec = 0;

  friend bool operator==(const timeval&, const timeval&) = default;
  friend std::strong_ordering operator<=>(const timeval&, const timeval&) = default;
};

// A broken-down local date and time, to the millisecond.
struct TPreciseDateTime {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Milliseconds = 0;
};

enum TPreciseTimeSyncResult : uint8_t { tsAlreadySync, tsSynchronized, tsChanged };
enum TPreciseDateTimeFormat : uint8_t { dtDateTimeMicroseconds, dtDateTime, dtDate, dtTimeMicroseconds, dtTime };
enum TPreciseTimeStatus : uint8_t { ptsEnabled, ptsRegDisabled, ptsBadValues, ptsUnstable, ptsBadSpeed };

// One segment of the mapping: from Local on, target time is Mapped plus the
// elapsed local time times Speed. Reference is the target time actually observed
// at Local (equal to Mapped for a reset segment).
struct TMappingEntry {
  timeval Local;
  timeval Mapped;
  timeval Reference;
  double Speed = 1.0;
};

struct TMappingParams {
  int32_t MapCount = 1;
  TMappingEntry Mappings[3];
};

using TWallClock = std::function<timeval()>;
// Sets the computer's clock; true on success.
using TSystemClockSetter = std::function<bool(const TPreciseDateTime&)>;

// --- Time values -----------------------------------------------------------

// The wall clock of this computer.
timeval CurrentTimeval();
// Time plus Micro microseconds (negative borrows from the seconds).
timeval TimevalAddMicro(const timeval& Time, int64_t Micro);
// A - B in microseconds.
int64_t TimevalDiffMicro(const timeval& A, const timeval& B);
// -1, 0 or 1.
int TimevalCompare(const timeval& A, const timeval& B);
inline int64_t TimevalToMicro(const timeval& Time) { return Time.tv_sec * 1000000 + Time.tv_usec; }
inline timeval MicroToTimeval(int64_t Micro) { return TimevalAddMicro(timeval{}, Micro); }

// Local broken-down time of a time value (milliseconds = microseconds div 1000).
TPreciseDateTime TimevalToLocal(const timeval& Time);
// A local date-time stamp as a time value (the local UTC offset subtracted).
timeval LocalDateTimeToTimeval(rtl::TDateTime Local);
// Seconds the local time zone is ahead of UTC, now.
int32_t LocalUtcOffset();
// A broken-down date and time as a date-time value; false when it is no valid date or time.
bool PreciseDateTimeToDateTime(const TPreciseDateTime& Time, rtl::TDateTime& Result);

// Sets the computer's clock to a local date and time. Refused (false, the
// setter not called) for years outside 1970..2038; otherwise the setter's
// answer. The default setter asks the operating system, which refuses a
// process without the privilege to set the clock.
bool SetSystemClock(const TPreciseDateTime& Time, const TSystemClockSetter& Setter = {});

// --- The clock -------------------------------------------------------------

class TPreciseClock {
public:
  // The identity mapping from now on.
  explicit TPreciseClock(TWallClock WallClock = {});
  // Now maps to CurrentTime.
  TPreciseClock(const timeval& CurrentTime, TWallClock WallClock = {});
  TPreciseClock(const TPreciseClock&) = delete;
  TPreciseClock& operator=(const TPreciseClock&) = delete;

  // A new segment from now on that maps now to TargetTime (the oldest of three dropped).
  void Setup(const timeval& TargetTime);
  // Takes over the mapping in force of another clock.
  void Setup(const TPreciseClock& AnotherTimer);
  // Keeps, slews or steps the mapping towards a new reading of the target time.
  TPreciseTimeSyncResult Synchronize(const timeval& TargetTime);

  // The target time now.
  timeval Now() const;
  // The target time at a wall-clock time.
  timeval Map(const timeval& Local) const;
  // A copy of the mapping in force.
  TMappingParams Params() const;

private:
  timeval Wall() const;
  // Copies the mapping in force without ever seeing a block half-written.
  TMappingParams Read() const;
  // Waits until no reader copies the pending block; it may then be rewritten.
  void AcquirePending();
  void Publish();

  TWallClock fWallClock;
  TMappingParams fBlocks[2];
  mutable std::atomic<int32_t> fReaders[2] = {0, 0};
  std::atomic<TMappingParams*> fCurrentParams;
  TMappingParams* fPendingParams;
};

// The mapped time of Local through a mapping.
timeval MapThrough(const TMappingParams& Params, const timeval& Local);

}  // namespace connection
