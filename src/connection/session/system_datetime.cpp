#include "connection/session/system_datetime.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "connection/library/library_consts.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/decoding/opened_tables.h"
#include "table/record.h"
#include "table/record_helpers.h"

namespace connection {

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
// Without microseconds the engine's time lies anywhere in its second: take the
// middle and tolerate the half second either way.
constexpr int64_t kMissingMicro = 500000;
constexpr int64_t kToleranceMicro = 100000;
constexpr int64_t kToleranceWithoutMicro = 600000;
// Larger differences step the clock; smaller ones move it half-way.
constexpr int64_t kStepMicro = 999999;
constexpr uint32_t kMinGWThreshold = 15;

// Whole seconds of a difference of date-time values, rounded to the
// microsecond first so that 15 s stored as a fraction of a day stays 15.
int64_t WholeSeconds(rtl::TDateTime Days) {
  return std::llround(std::fabs(Days) * 86400.0 * double(kMicrosPerSecond)) / kMicrosPerSecond;
}

// Whole seconds between two times of day the shorter way round the clock: the
// engine and the gateway may pass midnight in different rows, and one day
// added to only one of them is no lag.
int64_t LagSeconds(rtl::TDateTime Days) {
  constexpr int64_t kMicroPerDay = 86400 * kMicrosPerSecond;
  int64_t micro = std::llround(std::fabs(Days) * double(kMicroPerDay)) % kMicroPerDay;
  if (micro > kMicroPerDay / 2) micro = kMicroPerDay - micro;
  return micro / kMicrosPerSecond;
}

bool HasValue(table::TVyxRecord* Row, table::TVyxColumn* Column) { return Column && !Row->GetIsNullC(Column); }

// 0 when the table has no such column.
rtl::TDateTime DateOf(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  return Column ? table::AsDate(Row, Column) : 0;
}

}  // namespace

TZynSystemDateTime::TZynSystemDateTime(TTickCount TickCount, TWallClock WallClock, TSystemClockSetter Setter)
    : fPreciseTimer(WallClock),
      fGWSlowdownMsg(ZynConst(QStringLiteral("GatewaySlowdown"))),
      fTickCount(TickCount ? std::move(TickCount) : TTickCount([] { return marketdata::TickCount(); })),
      fWallClock(WallClock ? std::move(WallClock) : TWallClock([] { return CurrentTimeval(); })),
      fSetter(std::move(Setter)) {}

rtl::TDateTime TZynSystemDateTime::SystemDateTime() const {
  if (fSystemDateTimeGotTime == 0) return 0;
  rtl::TDateTime result = 0;
  return PreciseDateTimeToDateTime(TimevalToLocal(fPreciseTimer.Now()), result) ? result : 0;
}

void TZynSystemDateTime::SetCheckGWSlowdown(bool Value) {
  fCheckGWSlowdown = fCanGWSlowdown && Value;
  if (!Value) SetGWSlowdown(false);
}

void TZynSystemDateTime::SetGWSlowdown(bool Value) {
  if (fGWSlowdown == Value) return;
  fGWSlowdown = Value;
  if (fOnProblems) fOnProblems();
}

void TZynSystemDateTime::ResetOnConnect() {
  fPrevHBTime = 0;
  fPrevGWTime = 0;
  fCanGWSlowdown = false;
  fGWSlowdown = false;
}

void TZynSystemDateTime::AfterBind(const marketdata::TSysTimeTable* SysTime) {
  fCanGWSlowdown = SysTime && SysTime->Exists() && SysTime->cGWTime;
}

void TZynSystemDateTime::ResetOnSessionEnd() {
  ClearSynchronisation();
  fCanGWSlowdown = false;
}

void TZynSystemDateTime::OnStateChange(marketdata::TZarelClientState State) {
  if (State == marketdata::mcsDisconnected) SetGWSlowdown(false);
}

void TZynSystemDateTime::ClearSynchronisation() {
  fSystemDateTimeGotTime = 0;
  fRateDate = 0;
  fTomorrowDate = 0;
  fTradeSessionDate = 0;
}

foundation::THBGlobals* TZynSystemDateTime::Globals() const {
  return fGlobals ? fGlobals : foundation::HBSettings()->Globals();
}

void TZynSystemDateTime::UpdateFromRow(marketdata::TSysTimeTable* Table, table::TVyxRecord* Row,
                                       uint32_t IntervalSeconds, bool IsPrincipal, bool IsMainStore) {
  if (!Row || !Table) return;
  try {
    const uint32_t now = fTickCount();
    // A clock never synchronised is due at once, however recently the tick count started.
    if (fSystemDateTimeGotTime == 0 || now - fSystemDateTimeGotTime >= kSyncInterval)
      Synchronize(Table, Row, IsPrincipal && IsMainStore);

    fRateDate = DateOf(Row, Table->cRateDate);
    fTomorrowDate = DateOf(Row, Table->cTomorrowDate);
    const rtl::TDateTime today = std::trunc(SystemDateTime());
    if (fTomorrowDate == 0) fTomorrowDate = today + 1;
    fTradeSessionDate = DateOf(Row, Table->cTradeSessionDate);
    if (fTradeSessionDate == 0) fTradeSessionDate = today;

    GWCheck(Table, Row, IntervalSeconds);

    if (IsPrincipal && fRateDate != 0 && fOwner && Table->Table())
      // Before the day is rolled over the new rate date is awaited every second.
      fOwner->SetSysTimeRefreshInterval(Table->Table(), fRateDate < today ? 1000 : 5000);
  } catch (const std::exception&) {
    // A row that cannot be read must not break the refresh that delivered it;
    // the next row synchronises afresh.
    ClearSynchronisation();
  }
}

void TZynSystemDateTime::Synchronize(marketdata::TSysTimeTable* Table, table::TVyxRecord* Row, bool SetComputerClock) {
  const rtl::TDateTime local = table::AsDate(Row, Table->cHBDate) + table::AsTime(Row, Table->cHBTime);
  timeval target = LocalDateTimeToTimeval(local);
  int64_t tolerance = kToleranceMicro;
  if (HasValue(Row, Table->cHBMSec)) {
    target = TimevalAddMicro(target, table::AsInt64(Row, Table->cHBMSec));
  } else {
    target = TimevalAddMicro(target, kMissingMicro);
    tolerance = kToleranceWithoutMicro;
  }

  if (fSystemDateTimeGotTime != 0) {
    const timeval current = fPreciseTimer.Now();
    const int64_t d = TimevalDiffMicro(target, current);
    if (std::llabs(d) > tolerance) {
      if (d > kStepMicro)
        fPreciseTimer.Synchronize(target);
      else
        fPreciseTimer.Synchronize(TimevalAddMicro(current, d / 2));
    }
  } else {
    fPreciseTimer.Synchronize(target);
  }
  // 0 means never synchronised: a tick count of exactly 0 is stored as 1.
  const uint32_t now = fTickCount();
  fSystemDateTimeGotTime = now ? now : 1;

  if (SetComputerClock && Globals()->SyncHBTime &&
      std::llabs(TimevalDiffMicro(target, fWallClock())) <= kSystemClockReach)
    this->SetComputerClock(target);
}

void TZynSystemDateTime::SetComputerClock(const timeval& Time) {
  errno = 0;
  if (SetSystemClock(TimevalToLocal(Time), fSetter)) return;
  // A date the system clock cannot hold is refused before the system is asked.
  const int error = errno ? errno : EINVAL;
  Globals()->SyncHBTime = false;
  if (fOwner) fOwner->PostSyncTimeFailed(error);
}

void TZynSystemDateTime::GWCheck(marketdata::TSysTimeTable* Table, table::TVyxRecord* Row, uint32_t IntervalSeconds) {
  if (!fCanGWSlowdown || !fCheckGWSlowdown || !Table || !Row) return;
  const rtl::TDateTime engine = Table->GetTime(Row, Table->cHBTime, Table->cHBMSec);
  const rtl::TDateTime gateway = Table->GetTime(Row, Table->cGWTime, Table->cGWMSec);
  // Times of day only: a time earlier than the previous one has passed midnight.
  const rtl::TDateTime engineAfter = fPrevHBTime > engine ? engine + 1 : engine;
  const rtl::TDateTime gatewayAfter = fPrevGWTime > gateway ? gateway + 1 : gateway;
  if (fPrevGWTime != gatewayAfter) {
    if (fPrevGWTime != 0) {
      const int64_t threshold = IntervalSeconds < kMinGWThreshold ? kMinGWThreshold : IntervalSeconds;
      // A long pause between rows says nothing of the gateway's lag.
      if (WholeSeconds(engineAfter - fPrevHBTime) < threshold) {
        const int64_t lag = LagSeconds(engineAfter - gatewayAfter);
        fGWSlowdownValue = uint32_t(lag);
        SetGWSlowdown(lag > threshold);
      }
    }
    fPrevGWTime = gateway;
  }
  fPrevHBTime = engine;
}

}  // namespace connection
