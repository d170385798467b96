// A client's view of the trading system's clock, fed by the rows of the
// SYSTIME table: a precise local clock kept on the trading-engine time, the
// rate, tomorrow and trade-session dates, the SYSTIME table's refresh interval
// and the gateway-slowdown watch; optionally the computer's clock set from
// the trading-engine time.
// User-interface thread only; the precise clock may be read from any thread.
// A row that cannot be evaluated leaves the clock unsynchronised and the dates
// cleared; nothing raised inside reaches the caller.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "connection/session/precise_clock.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/date_time.h"
#include "table/table_fwd.h"

namespace marketdata {
class TSysTimeTable;
}  // namespace marketdata

namespace foundation {
class THBGlobals;
}  // namespace foundation

namespace connection {

// What the clock asks of the connection client that owns it.
class IZynSystemDateTimeOwner {
public:
  // Posts message 2028 (time synchronisation failed, WParam ErrorCode) to the client.
  virtual void PostSyncTimeFailed(int ErrorCode) = 0;
  // Gives the opened-table record that the default view of SysTime carries in
  // its Info this refresh interval (ms); nothing when the view carries none.
  virtual void SetSysTimeRefreshInterval(table::TVyxTable* SysTime, uint32_t Interval) = 0;

protected:
  ~IZynSystemDateTimeOwner() = default;
};

class TZynSystemDateTime {
public:
  // Milliseconds of a monotonic clock, wrapping at 32 bits.
  using TTickCount = std::function<uint32_t()>;

  // Rows closer together than this do not resynchronise the clock.
  static constexpr uint32_t kSyncInterval = 59001;
  // The computer's clock is only set when it is less than this far off.
  static constexpr int64_t kSystemClockReach = 53999999999;

  // TickCount and WallClock default to the program's tick count and the
  // computer's clock; Setter to the operating system's clock setting.
  explicit TZynSystemDateTime(TTickCount TickCount = {}, TWallClock WallClock = {}, TSystemClockSetter Setter = {});
  TZynSystemDateTime(const TZynSystemDateTime&) = delete;
  TZynSystemDateTime& operator=(const TZynSystemDateTime&) = delete;

  // The client; may stay null (nothing posted, no interval set).
  void SetOwner(IZynSystemDateTimeOwner* Value) { fOwner = Value; }
  // The settings holding SyncHBTime; when null the application's settings are used.
  void SetGlobals(foundation::THBGlobals* Value) { fGlobals = Value; }
  // Called when the gateway-slowdown flag changes.
  void SetOnProblems(std::function<void()> Value) { fOnProblems = std::move(Value); }

  // One SYSTIME row; IntervalSeconds is the client's refresh interval in whole seconds.
  void UpdateFromRow(marketdata::TSysTimeTable* Table, table::TVyxRecord* Row, uint32_t IntervalSeconds,
                     bool IsPrincipal, bool IsMainStore);
  void GWCheck(marketdata::TSysTimeTable* Table, table::TVyxRecord* Row, uint32_t IntervalSeconds);

  // 0 before the first synchronisation, else the trading-system time now.
  rtl::TDateTime SystemDateTime() const;
  const TPreciseClock& PreciseTimer() const { return fPreciseTimer; }

  rtl::TDateTime RateDate() const { return fRateDate; }
  rtl::TDateTime TomorrowDate() const { return fTomorrowDate; }
  rtl::TDateTime TradeSessionDate() const { return fTradeSessionDate; }

  bool CanGWSlowdown() const { return fCanGWSlowdown; }
  bool CheckGWSlowdown() const { return fCheckGWSlowdown; }
  // Stays false while the interface has no gateway time; false also clears GWSlowdown.
  void SetCheckGWSlowdown(bool Value);
  bool GWSlowdown() const { return fGWSlowdown; }
  void SetGWSlowdown(bool Value);
  uint32_t GWSlowdownValue() const { return fGWSlowdownValue; }
  const QString& GWSlowdownMsg() const { return fGWSlowdownMsg; }

  // A connect starts: the previous times and both slowdown flags cleared, unannounced.
  void ResetOnConnect();
  // The interface is bound: the gateway can be watched when SysTime has its gateway-time column.
  void AfterBind(const marketdata::TSysTimeTable* SysTime);
  // The session ended: unsynchronised, no dates, no gateway time.
  void ResetOnSessionEnd();
  // On the disconnected state the slowdown flag is cleared, announced.
  void OnStateChange(marketdata::TZarelClientState State);

private:
  void Synchronize(marketdata::TSysTimeTable* Table, table::TVyxRecord* Row, bool SetComputerClock);
  void SetComputerClock(const timeval& Time);
  void ClearSynchronisation();
  foundation::THBGlobals* Globals() const;

  TPreciseClock fPreciseTimer;
  uint32_t fSystemDateTimeGotTime = 0;
  rtl::TDateTime fRateDate = 0;
  rtl::TDateTime fTomorrowDate = 0;
  rtl::TDateTime fTradeSessionDate = 0;
  rtl::TDateTime fPrevHBTime = 0;
  rtl::TDateTime fPrevGWTime = 0;
  bool fCanGWSlowdown = false;
  bool fCheckGWSlowdown = false;
  bool fGWSlowdown = false;
  uint32_t fGWSlowdownValue = 0;
  QString fGWSlowdownMsg;
  std::function<void()> fOnProblems;

  TTickCount fTickCount;
  TWallClock fWallClock;
  TSystemClockSetter fSetter;
  IZynSystemDateTimeOwner* fOwner = nullptr;
  foundation::THBGlobals* fGlobals = nullptr;
};

}  // namespace connection
