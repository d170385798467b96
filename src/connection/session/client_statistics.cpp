/*
 * Tracks a client's problem flags, connection times and refresh progress, and turns them into
 * status line text. A state change stamps the time and resets the rest, refresh packets set the
 * large-refresh message, and UpdateLongProcessing picks what to show. The last text shown is
 * remembered so that repeated updates do not write it again.
 */
#include "connection/session/client_statistics.h"

#include "connection/session/status_line.h"
#include "connection/library/jobs.h"
#include "connection/library/library_consts.h"
#include "rtl/format.h"
#include "table/table.h"

namespace connection {

namespace {
constexpr double kMicroPerDay = 86400.0 * 1000000.0;
}  // namespace

TZynClientStatistics::TZynClientStatistics(IStatusLine* aIndicator, TWallClock WallClock)
    : fIndicator(aIndicator),
      fRefreshingTable(ZynConst(QStringLiteral("RefreshingTable"))),
      fExecutionStalled(ZynConst(QStringLiteral("ExecutionStalled"))),
      fWallClock(WallClock ? std::move(WallClock) : TWallClock([] { return CurrentTimeval(); })) {}

void TZynClientStatistics::SetFlag(bool& Flag, bool Value) {
  if (Flag == Value) return;
  Flag = Value;
  // Runs after the flag has changed, so the handler sees the new value. Forgetting the last text
  // afterwards lets the same long-processing message appear again once the problem is over.
  if (fOnProblems) fOnProblems();
  fLastLongProcessingMsg.clear();
}

void TZynClientStatistics::SetStalled(bool Value) { SetFlag(fStalled, Value); }

void TZynClientStatistics::SetReconnecting(bool Value) { SetFlag(fReconnecting, Value); }

rtl::TDateTime TZynClientStatistics::ConnectionDuration() const {
  if (fConnectTime == timeval{}) return 0;
  // A disconnect time older than the connect time belongs to an earlier session, so the duration
  // runs to now. Connected at 100 s and disconnected at 43300 s gives 43200 s, or 0.5 day.
  const timeval end = fDisconnectTime < fConnectTime ? fWallClock() : fDisconnectTime;
  return double(TimevalDiffMicro(end, fConnectTime)) / kMicroPerDay;
}

void TZynClientStatistics::OnStateChange(marketdata::TZarelClientState State) {
  if (State == marketdata::mcsConnected)
    fConnectTime = fWallClock();
  else if (State == marketdata::mcsDisconnected)
    fDisconnectTime = fWallClock();
  // Reached for every state, not just the two stamped above.
  SetStalled(false);
  SetReconnecting(false);
  fLargeRefresh = false;
  fLargeRefreshMessage.clear();
  fRefreshCount = 0;
}

void TZynClientStatistics::ShowStatusText(const QString& Text) {
  if (fIndicator) fIndicator->SetStatusText(Text);
  if (Text != fLastLongProcessingMsg) fLastLongProcessingMsg.clear();
}

void TZynClientStatistics::UpdateLongProcessing(bool Slow, const TZarelJob* RunningJob) {
  // The client shows the stalled and reconnecting texts itself.
  if (fStalled || fReconnecting) return;
  QString text;
  if (Slow)
    text = RunningJob ? RunningJob->JobDetails(true) : fExecutionStalled;
  else if (fLargeRefresh)
    text = fLargeRefreshMessage;
  if (text == fLastLongProcessingMsg) return;
  // Must be set before ShowStatusText, which clears the memory when it differs from the text
  // shown.
  fLastLongProcessingMsg = text;
  ShowStatusText(text);
}

void TZynClientStatistics::RecordRefreshPacket(bool AllDataGot, const table::TVyxTable* LargestTable) {
  // Without a table there is no caption to show, so the refresh does not count as large.
  fLargeRefresh = !AllDataGot && LargestTable;
  if (fLargeRefresh) fLargeRefreshMessage = rtl::Format(fRefreshingTable, LargestTable->Caption());
  ++fRefreshCount;
}

}  // namespace connection
