// A connection client's clock and statistics put to work: the client's
// IClientClock (problem flags, long-processing text, state records,
// the problem text, the resets of a connect and of a session end, the
// time-synchronisation failure dialog) bound to a TZynSystemDateTime and a
// TZynClientStatistics, the description's SYSTIME rows routed to the clock,
// and the clock's requests (message 2028, the SYSTIME refresh interval)
// answered for the client. The two companions are owned here or lent by
// whoever composes the client, and must outlive it.
// Use: give it to the client as its clock when the client is made, Attach
// once the client exists, BindIface once its description is bound.
// User-interface thread only; the computer's clock is set only through the
// setter handed to the clock, whose default asks the system and fails cleanly
// (message 2028, the option switched off) for a program without the privilege.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "connection/session/client_neighbours.h"
#include "connection/session/client_statistics.h"
#include "connection/session/system_datetime.h"
#include "table/table_fwd.h"

namespace marketdata {
class TSysTimeTable;
class TZarelIface;
class TZarelMessage;
}  // namespace marketdata

namespace foundation {
class THBGlobals;
}  // namespace foundation

namespace connection {

class IStatusLine;
class TZynClient;

// What follows the clock: runs after each SYSTIME row has been processed.
class IAfterSysTimeRow {
public:
  virtual ~IAfterSysTimeRow() = default;
  virtual void AfterSysTimeRow(TZynClient& Client) = 0;
};

// Nothing follows the clock yet: the seam is kept for a part that is to
// follow the trading-system time, and every composition gives this no-op
// until then (the store follows the language through its own SYSTIME observer).
class TNoAfterSysTimeRow : public IAfterSysTimeRow {
public:
  void AfterSysTimeRow(TZynClient&) override {}
};

class TZynClientClock : public IZynSystemDateTimeOwner, public IClientClock {
public:
  // Owns a clock and statistics made over the given sources (each defaults to
  // the program's own: tick count, wall clock, the system's clock setting).
  // AfterRow must outlive the clock.
  TZynClientClock(IStatusLine* aIndicator, IAfterSysTimeRow& aAfterRow, TZynSystemDateTime::TTickCount TickCount = {},
                  TWallClock WallClock = {}, TSystemClockSetter Setter = {});
  // Borrows both.
  TZynClientClock(TZynSystemDateTime& aClock, TZynClientStatistics& aStatistics, IAfterSysTimeRow& aAfterRow);
  ~TZynClientClock();
  TZynClientClock(const TZynClientClock&) = delete;
  TZynClientClock& operator=(const TZynClientClock&) = delete;

  TZynSystemDateTime& SystemDateTime() const { return *fClock; }
  TZynClientStatistics& Statistics() const { return *fStatistics; }

  // The client the companions serve: their problem events go to its problem
  // handler, and the clock's requests to it. Null detaches.
  void Attach(TZynClient* aClient);
  // The description is bound: SYSTIME rows go to the clock, the gateway can
  // be watched when SYSTIME has its gateway time, the statistics take it.
  // Null forgets the description.
  void BindIface(marketdata::TZarelIface* Iface);
  // One SYSTIME row of the client's description, as its decoding reports it.
  void SysTimeRow(marketdata::TZarelMessage* Sender, table::TVyxRecord* Row);

  // The settings holding SyncHBTime; the application's when null.
  void SetGlobals(foundation::THBGlobals* Value);
  // IZynSystemDateTimeOwner
  void PostSyncTimeFailed(int ErrorCode) override;
  void SetSysTimeRefreshInterval(table::TVyxTable* SysTime, uint32_t Interval) override;

  // IClientClock. TimeSyncFailed (message 2028): the client's prompts show the
  // system's error text and ask whether to turn the synchronisation off;
  // SyncHBTime := not turned off. ResetSession: the clock and statistics
  // forget the session (the executor's and scheduler's resets come first).
  void SetProblemFlags(bool Stalled, bool Reconnecting) override;
  void UpdateLongProcessing(bool Slow, TZarelJob* Running) override;
  void RecordState(marketdata::TZarelClientState State) override;
  void ClearProblemFlags() override;
  void ShowProblemText(const QString& Text) override;
  void TimeSyncFailed(TZynClient& Client, uint64_t ErrorCode) override;
  void ResetSession(TZynClient& Client) override;

private:
  void WireProblems();
  void Problems();
  marketdata::TSysTimeTable* SysTimeOf(marketdata::TZarelMessage* Sender);
  foundation::THBGlobals* Globals() const;

  std::unique_ptr<TZynSystemDateTime> fOwnClock;
  std::unique_ptr<TZynClientStatistics> fOwnStatistics;
  TZynSystemDateTime* fClock;
  TZynClientStatistics* fStatistics;
  TZynClient* fClient = nullptr;
  marketdata::TZarelIface* fIface = nullptr;
  // A SYSTIME table other than the one the description's accessor is bound to.
  std::unique_ptr<marketdata::TSysTimeTable> fOtherSysTime;
  foundation::THBGlobals* fGlobals = nullptr;
  IAfterSysTimeRow& fAfterSysTimeRow;
};

}  // namespace connection
