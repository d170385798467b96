// The day and the moment the clock tests start from, shared by the session's
// clocks' tests in both test binaries.
#pragma once

#include <cstdint>

#include "connection/session/precise_clock.h"
#include "rtl/date_time.h"

namespace clocktest {

// 10:00:00 on 17 December 2026, as the computer's clock and the simulator's.
inline const rtl::TDateTime kToday = rtl::EncodeDate(2026, 12, 17);
inline const connection::timeval kStart = connection::LocalDateTimeToTimeval(kToday + rtl::EncodeTime(10, 0, 0, 0));

// Dates and times pass through day fractions, exact to about a microsecond.
inline constexpr int64_t kSlack = 2;

}  // namespace clocktest
