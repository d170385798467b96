// A client's connection statistics: the problem flags (execution stalled,
// reconnecting), the connect and disconnect times, the long-processing text
// shown in the status indicator, and the count of refresh packets decoded.
// The client sets the flags and feeds the refreshes; every flag change is
// announced through OnProblems. User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "connection/session/precise_clock.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/date_time.h"
#include "table/table_fwd.h"

namespace marketdata {
class TZarelIface;
}  // namespace marketdata

namespace connection {

class IStatusLine;
class TZarelJob;

class TZynClientStatistics {
public:
  // aIndicator may be null (nothing shown); WallClock defaults to the computer's clock.
  explicit TZynClientStatistics(IStatusLine* aIndicator, TWallClock WallClock = {});
  TZynClientStatistics(const TZynClientStatistics&) = delete;
  TZynClientStatistics& operator=(const TZynClientStatistics&) = delete;

  void SetOnProblems(std::function<void()> Value) { fOnProblems = std::move(Value); }
  IStatusLine* Indicator() const { return fIndicator; }
  marketdata::TZarelIface* Market() const { return fMarket; }
  void SetMarket(marketdata::TZarelIface* Value) { fMarket = Value; }
  const QString& FunctionName() const { return fFunctionName; }
  void SetFunctionName(const QString& Value) { fFunctionName = Value; }

  bool Stalled() const { return fStalled; }
  void SetStalled(bool Value);
  bool Reconnecting() const { return fReconnecting; }
  void SetReconnecting(bool Value);
  // A connect starts: both flags cleared without announcing it.
  void ClearProblemFlags() { fStalled = fReconnecting = false; }

  // Days connected: up to the disconnect, or up to now while connected; 0 when never connected.
  rtl::TDateTime ConnectionDuration() const;
  const timeval& ConnectTime() const { return fConnectTime; }
  const timeval& DisconnectTime() const { return fDisconnectTime; }

  // Stamps the connect or disconnect time and clears the flags and refresh figures.
  void OnStateChange(marketdata::TZarelClientState State);
  // Shows Text in the indicator; a text other than the long-processing one forgets that one.
  void ShowStatusText(const QString& Text);
  // Every tick while connected: shows the running job (or that execution
  // stalls) when Slow, else the large refresh in progress, else nothing.
  void UpdateLongProcessing(bool Slow, const TZarelJob* RunningJob);
  // After each decoded refresh packet. LargestTable is the table that took
  // most of a packet, or null.
  void RecordRefreshPacket(bool AllDataGot, const table::TVyxTable* LargestTable);

  bool LargeRefresh() const { return fLargeRefresh; }
  const QString& LargeRefreshMessage() const { return fLargeRefreshMessage; }
  int32_t RefreshCount() const { return fRefreshCount; }
  const QString& LastLongProcessingMsg() const { return fLastLongProcessingMsg; }

private:
  void SetFlag(bool& Flag, bool Value);

  IStatusLine* fIndicator;
  marketdata::TZarelIface* fMarket = nullptr;
  QString fFunctionName;
  bool fStalled = false;
  bool fReconnecting = false;
  timeval fConnectTime;
  timeval fDisconnectTime;
  QString fRefreshingTable;
  QString fExecutionStalled;
  QString fLastLongProcessingMsg;
  bool fLargeRefresh = false;
  QString fLargeRefreshMessage;
  int32_t fRefreshCount = 0;
  std::function<void()> fOnProblems;
  TWallClock fWallClock;
};

}  // namespace connection
