/*
 * Joins a system clock and connection statistics to one client and keeps them fed. A row from the
 * bound interface's SYSTIME update goes through a matching column accessor into the clock, and
 * then to the after-row handler. In the other direction, problem callbacks from either companion
 * reach the client as one combined report. Until a client is attached, rows and problem reports
 * are dropped.
 */
#include "connection/session/client_clock.h"

#include <cstring>

#include "connection/session/session_prompts.h"
#include "connection/session/client.h"
#include "connection/library/library_consts.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/application/posted_messages.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/decoding/opened_tables.h"
#include "table/table.h"
#include "table/table_helpers.h"
#include "table/view.h"

namespace connection {

TZynClientClock::TZynClientClock(IStatusLine* aIndicator, IAfterSysTimeRow& aAfterRow,
                                 TZynSystemDateTime::TTickCount TickCount, TWallClock WallClock,
                                 TSystemClockSetter Setter)
    : fOwnClock(std::make_unique<TZynSystemDateTime>(std::move(TickCount), WallClock, std::move(Setter))),
      fOwnStatistics(std::make_unique<TZynClientStatistics>(aIndicator, WallClock)),
      fClock(fOwnClock.get()),
      fStatistics(fOwnStatistics.get()),
      fAfterSysTimeRow(aAfterRow) {
  WireProblems();
}

// Borrows both companions and leaves the owning pointers empty, so the caller must keep the clock
// and the statistics alive longer than this object.
TZynClientClock::TZynClientClock(TZynSystemDateTime& aClock, TZynClientStatistics& aStatistics,
                                 IAfterSysTimeRow& aAfterRow)
    : fClock(&aClock), fStatistics(&aStatistics), fAfterSysTimeRow(aAfterRow) {
  WireProblems();
}

TZynClientClock::~TZynClientClock() {
  // Lent companions may live on; they must not call back into this object.
  fClock->SetOnProblems({});
  fClock->SetOwner(nullptr);
  fStatistics->SetOnProblems({});
}

void TZynClientClock::WireProblems() {
  fClock->SetOwner(this);
  fClock->SetOnProblems([this] { Problems(); });
  fStatistics->SetOnProblems([this] { Problems(); });
}

// Either companion's callback passes on all three flags as they stand now, so a change in one does
// not wipe out what the other reported.
void TZynClientClock::Problems() {
  if (fClient) fClient->Problems(fClock->GWSlowdown(), fStatistics->Stalled(), fStatistics->Reconnecting());
}

void TZynClientClock::Attach(TZynClient* aClient) { fClient = aClient; }

// Null makes Globals() fall back to the engine settings, but the clock is handed the null itself,
// not that fallback.
void TZynClientClock::SetGlobals(foundation::THBGlobals* Value) {
  fGlobals = Value;
  fClock->SetGlobals(Value);
}

foundation::THBGlobals* TZynClientClock::Globals() const {
  return fGlobals ? fGlobals : foundation::HBSettings()->Globals();
}

void TZynClientClock::SetProblemFlags(bool Stalled, bool Reconnecting) {
  fStatistics->SetReconnecting(Reconnecting);
  fStatistics->SetStalled(Stalled);
}

void TZynClientClock::UpdateLongProcessing(bool Slow, TZarelJob* Running) {
  fStatistics->UpdateLongProcessing(Slow, Running);
}

void TZynClientClock::RecordState(marketdata::TZarelClientState State) {
  fStatistics->OnStateChange(State);
  fClock->OnStateChange(State);
}

void TZynClientClock::ClearProblemFlags() {
  fStatistics->ClearProblemFlags();
  fClock->ResetOnConnect();
}

void TZynClientClock::ShowProblemText(const QString& Text) { fStatistics->ShowStatusText(Text); }

void TZynClientClock::ResetSession(TZynClient&) {
  fClock->ResetOnSessionEnd();
  fStatistics->SetMarket(nullptr);
}

void TZynClientClock::BindIface(marketdata::TZarelIface* Iface) {
  // The previous interface must lose its handler, or its rows would still arrive here. Rebinding
  // the same one skips this, as its handler is replaced below.
  if (fIface && fIface != Iface) fIface->SetOnSysTimeUpdate({});
  fIface = Iface;
  // Dropped before the search below, which may fill it again through SysTimeOf; fIface is already
  // the new interface by then, so SysTimeOf compares against the right accessor.
  fOtherSysTime.reset();
  fStatistics->SetMarket(Iface);
  marketdata::TSysTimeTable* sysTime = Iface ? Iface->SysTimeTable() : nullptr;
  if ((sysTime == nullptr || !sysTime->Exists()) && Iface) {
    // No accessor bound (a description without reference data): its own SYSTIME table.
    for (int i = 0; i < Iface->Tables()->Count() && sysTime == nullptr; ++i) {
      marketdata::TZarelMessage* message = Iface->Tables()->GetMessage(i);
      if (message->TableType() == marketdata::mttSysTime && message->VyxTable()) sysTime = SysTimeOf(message);
    }
  }
  fClock->AfterBind(sysTime);
  if (Iface)
    Iface->SetOnSysTimeUpdate(
        [this](marketdata::TZarelMessage* Sender, table::TVyxRecord* Row) { SysTimeRow(Sender, Row); });
}

// Prefers the interface's accessor when it covers the sender's table, and otherwise keeps one
// helper, rebuilt when a different table turns up. The result is borrowed; a helper lasts only
// until that rebuild or the next BindIface.
marketdata::TSysTimeTable* TZynClientClock::SysTimeOf(marketdata::TZarelMessage* Sender) {
  table::TVyxTable* table = Sender ? Sender->VyxTable() : nullptr;
  if (table == nullptr) return nullptr;
  marketdata::TSysTimeTable* bound = fIface ? fIface->SysTimeTable() : nullptr;
  if (bound && bound->Table() == table) return bound;
  // The row's own table: columns of another table would read the wrong row layout.
  if (!fOtherSysTime || fOtherSysTime->Table() != table)
    fOtherSysTime = table::CreateHelper<marketdata::TSysTimeTable>(table->Store(), table, true);
  return fOtherSysTime.get();
}

void TZynClientClock::SysTimeRow(marketdata::TZarelMessage* Sender, table::TVyxRecord* Row) {
  if (fClient == nullptr || Row == nullptr) return;
  marketdata::TSysTimeTable* sysTime = SysTimeOf(Sender);
  if (sysTime == nullptr) return;
  // The cast drops the fraction of the interval: 1.0 gives 1, 2.7 gives 2 and 0.5 gives 0.
  fClock->UpdateFromRow(sysTime, Row, uint32_t(fClient->RefreshInterval()), fClient->IsPrincipal(),
                        fClient->IsMainStore());
  // Runs after the clock has taken the row, so the handler works with the updated clock.
  fAfterSysTimeRow.AfterSysTimeRow(*fClient);
}

void TZynClientClock::PostSyncTimeFailed(int ErrorCode) {
  // Going through uint32_t avoids sign extension: -1 travels as 4294967295, and the int cast in
  // TimeSyncFailed turns it back into -1.
  if (fClient) foundation::PostMessage(fClient->Window(), kZynMsgTimeSyncFailed, uint64_t(uint32_t(ErrorCode)), 0);
}

void TZynClientClock::SetSysTimeRefreshInterval(table::TVyxTable* SysTime, uint32_t Interval) {
  table::TVyxView* view = SysTime ? SysTime->GetDefaultView(0) : nullptr;
  // Zero means no opened table has been stored yet. Any other value is cast unchecked, so this
  // view's Info must hold nothing but a TOpenedTable pointer.
  if (view == nullptr || view->Info() == 0) return;
  // The client keeps the opened table of its SYSTIME load there.
  reinterpret_cast<marketdata::TOpenedTable*>(view->Info())->SetRefreshInterval(Interval);
}

void TZynClientClock::TimeSyncFailed(TZynClient& Client, uint64_t ErrorCode) {
  const QString text = QString::fromLocal8Bit(std::strerror(int(ErrorCode)));
  const bool turnOff = Client.Prompts().TimeSyncFailed(text);
  // A true answer from the prompt means turning synchronization off, hence the negation; a false
  // one writes true.
  Globals()->SyncHBTime = !turnOff;
}

}  // namespace connection
