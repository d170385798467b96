/*
 * Runs one trading-system session on the user-interface thread: calls such as Connect and
 * Disconnect become jobs for the queue, and what the worker posts back arrives through the sink in
 * WndProc. A finished job passes to JobCompleted, where its kind picks the neighbour that handles
 * it, and is then queued again or reported to its caller. Connection states take their own path
 * through StateChanged, and both paths can close the session in SessionEnd. fConnectAttempted (a
 * connect was queued and not yet undone) decides whether a disconnect is queued;
 * fConnectEstablished (the connect job succeeded and the session has not ended) lets the timer
 * ticks refresh.
 */
#include "connection/session/client.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>

#include "connection/session/session_prompts.h"
#include "connection/library/library_consts.h"
#include "connection/library/job_runner.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/string_list_params.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "rtl/command_line.h"
#include "rtl/format.h"
#include "rtl/xml_document.h"

namespace connection {

using marketdata::TZarelClientState;

// Forwards the worker's messages to the client while it lives; the worker may
// hold the sink longer than the client exists.
class TZynClient::Sink : public rtl::RefCounted, public foundation::IPostMessageListener {
public:
  // The owner is a plain pointer that does not keep the client alive, so the client must call
  // Detach before it goes.
  explicit Sink(TZynClient* Owner) : fOwner(Owner) {}
  void WndProc(foundation::TMessage& Message) override {
    if (fOwner) {
      fOwner->WndProc(Message);
      return;
    }
    // The client is gone: what the worker hands back is freed with its
    // message, unreported; a job is taken first for the thread sanitizer.
    if (Message.Msg == kZynMsgJobDone || Message.Msg == kZynMsgJobCancelled)
      TZynThread::ReceiveJob(Message.TakePayload<TZarelJob>().get());
  }
  // Messages still waiting for the sink find no owner from here on and take the freeing path of
  // WndProc.
  void Detach() { fOwner = nullptr; }

private:
  TZynClient* fOwner;
};

namespace {

// The job kinds a further (not principal) session carries over a lost connection: Requeueable
// retries them after a failure, JobCancelled puts them back when they return unrun.
bool IsRequeueKind(TZarelJobType Kind) {
  return Kind == mjtLoadTable || Kind == mjtCloseTable || Kind == mjtDelayedLoadTable;
}

}  // namespace

// Writes the choice into every board row and then marks the market of each chosen board. Market
// rows are only set to true here, so the market of an unchosen board keeps the value it had. A
// null Markets table leaves just the boards to be marked.
void MarkSelectedBoards(table::TVyxTable* Boards, table::TVyxTable* Markets, const QString& BoardList) {
  if (Boards == nullptr) return;
  QStringList selected = BoardList.split(u',', Qt::SkipEmptyParts);
  for (QString& board : selected) board = board.trimmed();
  // binary_search below needs sorted names: "B, A" becomes "A", "B" after trimming and sorting.
  selected.sort();
  table::TVyxColumn* boardId = Boards->Columns()->Find(QStringLiteral("BOARDID"));
  table::TVyxColumn* status = Boards->Columns()->Find(QStringLiteral("SYS_USERSTATUS"));
  table::TVyxColumn* valToday = Boards->Columns()->Find(QStringLiteral("VALTODAY"));
  table::TVyxColumn* marketId = Boards->Columns()->Find(QStringLiteral("MARKETID"));
  table::TVyxColumn* marketStatus = Markets ? Markets->Columns()->Find(QStringLiteral("SYS_USERSTATUS")) : nullptr;
  table::TVyxView* marketKey = Markets ? Markets->PrimaryView() : nullptr;
  // These two columns are required; without VALTODAY or the market columns just their own steps
  // are skipped.
  if (boardId == nullptr || status == nullptr) return;
  table::TVyxTableRecordList* rows = Boards->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    table::TVyxRecord* row = rows->GetRecord(i);
    const bool chosen = std::binary_search(selected.cbegin(), selected.cend(), table::AsString(row, boardId));
    row->Edit();
    // If setting or posting a value raises, the guard cancels the edit so that the row does not
    // stay in editing; it is disarmed once Post has succeeded.
    rtl::ScopeGuard refused([row] { row->Cancel(); });
    row->SetDataC(status, chosen);
    if (valToday) row->SetDataC(valToday, 0);
    row->Post();
    refused.Cancel();
    if (!chosen || marketId == nullptr || marketStatus == nullptr || marketKey == nullptr) continue;
    // The MARKETID value is passed as the whole key, so this relies on the primary view of Markets
    // being keyed by that one column. A negative index means no such market.
    const int index = marketKey->Find(table::TVyxRowValues{row->GetDataC(marketId)});
    if (index < 0) continue;
    table::TVyxRecord* market = marketKey->Records()->GetItem(index);
    market->Edit();
    rtl::ScopeGuard marketRefused([market] { market->Cancel(); });
    market->SetDataC(marketStatus, true);
    market->Post();
    marketRefused.Cancel();
  }
}

// With nothing to finish before the disconnect, the answer is given at once; the worker waits in
// its handshake until it comes.
void TNullClientExecutor::Disconnecting(TZynClient& Client) {
  if (Client.Thread()) Client.Thread()->AllowToDisconnect();
}

table::TVyxMarketTypes TNullClientHost::SupportedMarkets() { return GetSupportedMarketTypes(); }

// Code -13 with the message "Refused" gives "(-13) Refused".
QString JobErrorText(const TZarelJob& Job) { return rtl::Format("(%d) %s", Job.ErrorCode(), Job.ErrorMsg()); }

// Cuts the message into the report's parts. "A\nB\n\nC" gives the detail "C", the additional text
// "B" followed by the help text, and a main text of the time and "A" on two lines. The help text
// is attached to the second part, so a message of a single line has no additional text.
TFatalReport BuildFatalReport(const QString& ClassName, const QString& Source, const QString& ErrorSource,
                              const QString& Message, const QString& Now, const QString& HelpText) {
  TFatalReport report;
  report.ClassLines = rtl::Format(ZynConst("ErrorClass"), ClassName, Source);
  // Null and empty differ here: an empty source that is not null still gets its line.
  if (!ErrorSource.isNull()) report.ClassLines += u'\n' + rtl::Format(ZynConst("ErrorSource"), ErrorSource);
  QString proper = Message;
  // The blank line is cut off first; a search for the first single line break would otherwise take
  // the detail into the additional text.
  if (const qsizetype blank = proper.indexOf(u"\n\n"); blank >= 0) {
    report.DetailText = proper.mid(blank + 2);
    proper.truncate(blank);
  }
  if (const qsizetype lineBreak = proper.indexOf(u'\n'); lineBreak >= 0) {
    report.AdditionalText = proper.mid(lineBreak + 1) + HelpText;
    proper.truncate(lineBreak);
  }
  report.MainText = rtl::Format("%s\n%s", Now, proper);
  return report;
}

// The sink is made in the initializer list because the timers and the worker below are handed it
// through Window(). An empty MakeThread selects the program's own worker, but MakeQueue has no
// such default and must be set. The worker is created before the queue, which receives a pointer
// to it.
TZynClient::TZynClient(const QString& aID, const QString& aName, foundation::TWordGender aNameGender,
                       IStatusLine* aIndicator, const TThreadFactory& MakeThread, const TQueueFactory& MakeQueue,
                       const TZynClientNeighbours& aNeighbours, int32_t aSystemIndex)
    : fExecutionStalled(ZynConst("ExecutionStalled")),
      fReconnectInProgress(ZynConst("Reconnecting")),
      fID(aID),
      fName(aName),
      fNameGender(aNameGender),
      fSystemIndex(aSystemIndex),
      fIndicator(aIndicator),
      fNeighbours(aNeighbours),
      fSink(new Sink(this)) {
  fRefreshTimer = std::make_unique<foundation::TListenTimer>(Window(), nullptr, kRefreshTimerId);
  fRefreshTimer->SetInterval(kClientTimerInterval);
  fRefreshTimer->SetEnabled(true);
  fEmergentRefreshTimer = std::make_unique<foundation::TListenTimer>(Window(), nullptr, kEmergentRefreshTimerId);
  // Not switched on here: EnableEmergentRefresh does that for each request, and TimerTick switches
  // it off at the tick.
  fEmergentRefreshTimer->SetInterval(kClientTimerInterval);
  fThread = MakeThread ? MakeThread(Window())
                       : TZynThread::Create(Window(), rtl::FindCmdLineSwitch(QStringLiteral("nocheckupdate")), fName,
                                            fNameGender, std::make_unique<TZynJobRunner>(),
                                            std::make_unique<TProgramZynEnvironment>());
  fJobQueue = MakeQueue(fThread.get());
  fConnectParamOverride = std::make_unique<foundation::StringList>();
}

// The timers go first so that no tick reaches a half-destroyed client. The queue must outlast the
// Disconnect call, which adds a job to it, and the sink is detached so that whatever the worker
// still posts is freed there.
TZynClient::~TZynClient() {
  fConnectParamOverride.reset();
  fRefreshTimer.reset();
  fEmergentRefreshTimer.reset();
  if (Connected()) {
    // Destruction never raises; the worker ends the session on its own.
    try {
      Disconnect(true);
    } catch (...) {
    }
  }
  fSink->Detach();
  fJobQueue.reset();
}

// Timers and worker both reach the client through the sink, so after this call neither can lead it
// back into its neighbours, even while the client itself lives on.
void TZynClient::ReleaseNeighbours() {
  fRefreshTimer->SetEnabled(false);
  fEmergentRefreshTimer->SetEnabled(false);
  fSink->Detach();
}

// Each call hands out a counted reference, which lets its holder keep the sink after the client is
// gone.
rtl::Ref<foundation::IPostMessageListener> TZynClient::Window() const {
  return rtl::Ref<foundation::IPostMessageListener>(fSink.get());
}

bool TZynClient::EmergentRefreshEnabled() const { return fEmergentRefreshTimer->Enabled(); }
void TZynClient::EnableEmergentRefresh() { fEmergentRefreshTimer->SetEnabled(true); }

// Resets what belongs to the previous session, asks the cache for a session identifier and
// snapshot, and queues the connect job. The outcome is known later, in ConnectDone; returning from
// here says nothing about success.
void TZynClient::Connect(foundation::TZynSrlDllType aDllKind, const QString& aProfileName, const QStringList& aParams,
                         table::TVyxStore* aStore, table::TVyxStore* aMainStore, bool AUseCachedData) {
  fStore = aStore;
  fMainStore = aMainStore;
  fDllKind = aDllKind;
  // SetMarketType refuses to widen a set that is not empty, so the set is emptied here to let the
  // new session choose its markets freely.
  fMarketType = {};
  fNeighbours.Refresh.FreePendingPackets(*this);
  fConnectParams = aParams;
  fProfileName = aProfileName;
  fNeighbours.Executor.ResetClients(*this);
  fNeighbours.Clock.ClearProblemFlags();
  int32_t sessionId = 0;
  QByteArray snapshot;
  QString reason;
  // fConnectCount counts successful connects, so after the first one cached data is requested even
  // when AUseCachedData is false.
  fNeighbours.Cache.PrepareSession(*this, aParams, AUseCachedData || fConnectCount > 0, sessionId, snapshot, reason);
  auto job = std::make_unique<TZarelConnectJob>(aParams, sessionId, snapshot, aDllKind, fSystemIndex, IsMainStore());
  job->fReason = reason;
  // Set as soon as the connect is requested, not when it succeeds, so that Disconnect also works
  // on a connect still waiting or running.
  fConnectAttempted = true;
  fJobQueue->Add(std::move(job), jamDefault);
}

// Does nothing without an earlier Connect, and a second call in a row queues no second job because
// the flag is already cleared.
void TZynClient::Disconnect(bool ClearPendingJobs) {
  if (!fConnectAttempted) return;
  fConnectAttempted = false;
  if (ClearPendingJobs) fJobQueue->Clear(true);
  // Added after the clearing, which would otherwise remove this job with the rest.
  fJobQueue->Add(std::make_unique<TZarelJob>(mjtDisconnect, true), jamDefault);
}

// The result tells whether the cache is in offline mode, not whether a job was queued: a second
// call still returns true but adds nothing. The cleared flag also makes a later Disconnect do
// nothing.
bool TZynClient::GoOffline() {
  const bool offline = fNeighbours.Cache.OfflineMode();
  if (offline && fConnectAttempted) {
    fConnectAttempted = false;
    fJobQueue->Add(std::make_unique<TZarelJob>(mjtGoOffline, true), jamDefault);
  }
  return offline;
}

// Handling events can complete jobs or end the session inside this call, so the connection is
// tested again afterwards, and a caller must stop its work when false comes back.
bool TZynClient::ProcessMessages(uint32_t Timeout, QEventLoop::ProcessEventsFlags Flags) {
  (void)Timeout;
  if (!Connected()) return false;
  QCoreApplication::processEvents(Flags);
  return Connected();
}

TZynResult TZynClient::GetConnectionStats(TZynConnStats& Stats, bool RaiseErrors) {
  // Ties the build to a structure of 116 bytes, the size that is passed on in Size below.
  static_assert(sizeof(TZynConnStats) == 116);
  Stats = TZynConnStats{};
  Stats.Size = int32_t(sizeof(TZynConnStats));
  QString text;
  // Without a worker the result is kZynNotConnected, which counts as an error below.
  const TZynResult result = fThread ? fThread->GetConnectionStats(Stats, text) : kZynNotConnected;
  // 0, -2 and kZynNoMoreData do not raise; when RaiseErrors is false the returned code is the
  // caller's one sign of a failure.
  if (RaiseErrors && result != 0 && result != -2 && result != kZynNoMoreData)
    throw marketdata::EZynError(text, QStringLiteral("ZynConnectionStats"));
  return result;
}

// Chooses one status text: reconnecting goes before a stall, and a gateway slowdown or no problem
// at all passes an empty text.
void TZynClient::Problems(bool GatewaySlowdown, bool Stalled, bool Reconnecting) {
  QString text;
  // A gateway slowdown carries its own notice beside the status text.
  if (!GatewaySlowdown) {
    if (Reconnecting) {
      text = fReconnectInProgress;
    } else if (Stalled) {
      TZarelJob* running = RunningJob();
      // The worker shows no running job between jobs or during a connect or external-data job, so
      // a stall can be reported without one; the general text serves then.
      text = running ? running->JobDetails(true) : fExecutionStalled;
    }
  }
  fNeighbours.Clock.ShowProblemText(text);
  if (OnProblems) OnProblems(this);
}

// Requests a reload of the SYSTIME table. With no description bound yet, or no such table in it,
// the call ends silently unless ReportErrors is set.
void TZynClient::SynchronizeTime(bool ReportErrors) {
  VYX_ASSERT(IsPrincipal(), "Only the principal session synchronizes the time");
  marketdata::TZarelIface* market = fNeighbours.Store.Market(*this);
  marketdata::TZarelMessage* sysTime =
      market ? market->Tables()->FindByType(marketdata::mttSysTime, fSystemIndex) : nullptr;
  if (!sysTime) {
    if (ReportErrors)
      throw marketdata::EZynError(QStringLiteral("SYSTIME table is not found in HB"), QStringLiteral("SynchronizeTime"));
    return;
  }
  const int64_t ref = fNeighbours.Executor.LoadTable(*this, sysTime->Name(), marketdata::tltReload);
  if (table::TVyxTable* t = sysTime->VyxTable()) t->DefaultView()->SetInfo(ref);
}

// Names are kept in upper case because PrepareConnectParams and IsConnectParamsConfigured look
// them up that way.
void TZynClient::RegisterConnectParam(const QString& Name, const QString& Value, bool AllowNulls) {
  foundation::ReplaceParam(*fConnectParamOverride, Name.toUpper(), Value, AllowNulls);
}

// Copies Source into Target with upper-case names, an override taking the place of the source's
// value: "server=a" with SERVER overridden by "b" gives SERVER=b. An override whose name Source
// lacks is not copied, apart from the one case after the loop.
void TZynClient::PrepareConnectParams(foundation::TZynSrlDllType aDllKind, const foundation::StringList& Source,
                                      foundation::StringList& Target) const {
  for (int i = 0; i < Source.Count(); ++i) {
    const QString& line = Source.Get(i);
    // The first "=" divides the line, so "A=b=c" gives the name A and the value "b=c"; a line
    // without one has an empty value.
    const qsizetype eq = line.indexOf(u'=');
    const QString name = (eq >= 0 ? line.left(eq) : line).toUpper();
    const QString value = foundation::HasParam(*fConnectParamOverride, name)
                              ? foundation::GetParam(*fConnectParamOverride, name)
                              : (eq >= 0 ? line.mid(eq + 1) : QString());
    foundation::ReplaceParam(Target, name, value, true);
  }
  // For the local library this one override is added even though Source does not name it.
  if (aDllKind == foundation::dllLocal && foundation::HasParam(*fConnectParamOverride, QStringLiteral("PREFBROADCAST")) &&
      !foundation::HasParam(Source, QStringLiteral("PREFBROADCAST")))
    foundation::ReplaceParam(Target, QStringLiteral("PREFBROADCAST"),
                             foundation::GetParam(*fConnectParamOverride, QStringLiteral("PREFBROADCAST")), true);
}

// Looks at the overrides alone, not at the parameters of the last Connect. BROADCAST without
// SERVICE is not enough unless HOST is there.
bool TZynClient::IsConnectParamsConfigured() const {
  const auto has = [this](const char* Key) { return foundation::HasParam(*fConnectParamOverride, QString::fromLatin1(Key)); };
  return fConnectParamOverride->Count() > 0 && has("INTERFACE") && has("SERVER") &&
         ((has("BROADCAST") && has("SERVICE")) || has("HOST"));
}

// Connect empties the set, so this raises from then until SetMarketType has been called with the
// session's markets.
table::TVyxMarketTypes TZynClient::MarketType() const {
  if (fMarketType.IsEmpty()) throw marketdata::EZynError(QStringLiteral("unknown market type!"), QStringLiteral("GetMarketType"));
  return fMarketType;
}

// Within a session the set may shrink or be emptied, but not gain a member: {A, B} to {A} is
// accepted, while {A} to {A, B} and {A} to {B} both raise, since B would be new.
void TZynClient::SetMarketType(table::TVyxMarketTypes Value) {
  const table::TVyxMarketTypes supported = fNeighbours.Host.SupportedMarkets();
  const table::TVyxMarketTypes defaults = fNeighbours.Host.DefaultMarkets();
  VYX_ASSERT(!supported.IsEmpty() && !defaults.IsEmpty(), "Market sets are not set");
  if (Value == fMarketType) return;
  table::TVyxMarketTypes added = Value;
  added.Exclude(fMarketType);
  if (!fMarketType.IsEmpty() && !Value.IsEmpty() && !added.IsEmpty())
    throw marketdata::EZynError(QStringLiteral("Cannot expand MarketType"), QStringLiteral("SetMarketType"));
  fMarketType = Value;
  // The access markets are those in both sets: bits 011 with defaults 110 leave 010. A further
  // session or a store other than the main one does not touch them.
  if (IsPrincipal() && IsMainStore())
    fNeighbours.Host.SetAccessMarkets(table::TVyxMarketTypes::FromBits(Value.Bits() & defaults.Bits()));
}

// Keeps the interval between the lowest value and 60: 0.1 becomes 0.2 on the principal session and
// 1.0 on another, and 90 becomes 60.
void TZynClient::SetRefreshInterval(double Value) {
  const double lowest = IsPrincipal() ? 0.2 : 1.0;
  fRefreshInterval = Value < lowest ? lowest : Value > 60 ? 60 : Value;
}

// Runs Body and turns an exception into a fatal report under the name Source, so that it does not
// travel on into the event loop.
template <class F>
void TZynClient::Guarded(const QString& Source, F&& Body) {
  try {
    Body();
  } catch (const std::exception& e) {
    ReportFatal(e, Source);
  }
}

// Dispatches timer ticks and the worker's messages. Job messages carry their job as a payload that
// is taken over here; the state message merely lends one.
void TZynClient::WndProc(foundation::TMessage& Message) {
  switch (Message.Msg) {
    case foundation::kTimerMessage:
      Guarded(QStringLiteral("TZynClient.WndProc(WM_TIMER)"), [&] { TimerTick(Message.WParam); });
      Message.Result = 0;
      break;
    case kZynMsgJobDone: {
      // Taking the payload makes this block the owner: whatever JobCompleted leaves in the pointer
      // is freed at the end of the case.
      std::unique_ptr<TZarelJob> job = Message.TakePayload<TZarelJob>();
      TZynThread::ReceiveJob(job.get());
      try {
        JobCompleted(job);
      } catch (const std::exception& e) {
        // fFunctionName is read after the failure, when JobCompleted has already set it to name
        // this job; Guarded would have needed the text beforehand.
        ReportFatal(e, fFunctionName);
      }
      break;
    }
    case kZynMsgStateChanged:
      // The job in LParam is borrowed from the worker, so StateChanged must neither free nor keep
      // it.
      StateChanged(TZarelClientState(Message.WParam), reinterpret_cast<TZarelJob*>(Message.LParam));
      break;
    case kZynMsgUserTypeKnown:
      Guarded(QStringLiteral("TZynClient.WndProc(WM_USERTYPEGOT)"), [&] {
        if (OnUserTypeKnown) OnUserTypeKnown(this);
      });
      break;
    case kZynMsgUpdateList:
      // The update list is not used by this edition: the worker's document
      // is freed with the message.
      break;
    case kZynMsgTimeSyncFailed:
      fNeighbours.Clock.TimeSyncFailed(*this, Message.WParam);
      break;
    case kZynMsgConnected:
      Established();
      break;
    case kZynMsgDisconnecting:
      // Cleared before the worker announces the disconnected state, so that a Disconnect call from
      // now on queues no further job. The executor must then see to it that AllowToDisconnect is
      // called, as the worker is waiting for it.
      fConnectAttempted = false;
      fNeighbours.Executor.Disconnecting(*this);
      break;
    case kZynMsgJobCancelled: {
      std::unique_ptr<TZarelJob> job = Message.TakePayload<TZarelJob>();
      TZynThread::ReceiveJob(job.get());
      try {
        JobCancelled(job);
      } catch (const std::exception& e) {
        ReportFatal(e, fFunctionName);
      }
      break;
    }
    case kZynMsgSessionUID:
      Guarded(QStringLiteral("TZynClient.WndProc(WM_SESSIONUID)"), [&] {
        if (OnSessionUIDChange) OnSessionUIDChange(this);
      });
      break;
    default:
      break;
  }
}

// Both timers first update the problem flags, then each does its own refresh work. Times come from
// the Watch neighbour when there is one, else from the worker.
void TZynClient::TimerTick(uint64_t TimerId) {
  const uint32_t now = fNeighbours.Watch ? fNeighbours.Watch->TickCount() : fThread ? fThread->TickCount() : 0;
  // A start of 0 means that no job is being timed, and rules out both the stalled and the slow
  // state below.
  const uint32_t start =
      fNeighbours.Watch ? fNeighbours.Watch->JobStartTime() : fThread ? fThread->JobStartTime() : 0;
  TZarelJob* running = RunningJob();
  bool reconnecting = false;
  if (fDllKind == foundation::dllBridge) {
    uint32_t properties = 0;
    bool read = false;
    if (fNeighbours.Watch) {
      read = fNeighbours.Watch->BridgeProperties(properties);
    } else {
      TZynConnStats stats;
      read = GetConnectionStats(stats, false) == 0;
      properties = stats.Properties;
    }
    // A failed read counts as not reconnecting.
    reconnecting = read && (properties & kBridgeReconnecting) != 0;
  }
  // Unsigned differences stay right when the tick count wraps.
  const bool stalled = start != 0 && uint32_t(now - start) > kStalledAfterMs;
  // Across a wrap, a start of 4294967290 and a now of 10 give 16 milliseconds.
  fNeighbours.Clock.SetProblemFlags(stalled, reconnecting);
  if (Connected())
    fNeighbours.Clock.UpdateLongProcessing(start != 0 && uint32_t(now - start) > kSlowAfterMs, running);
  if (TimerId == kRefreshTimerId) {
    ++fRefreshTimerCounter;
    // After a fatal error neither the regular refresh nor the packets go on
    // (until the next connect), so a report on the screen is never followed
    // by another from the next tick.
    if (fConnectEstablished && !fFatalError) {
      fNeighbours.Refresh.QueueRefresh(*this, false);
      // Waiting packets go on at every tenth regular tick, that is when the counter reaches 10, 20
      // and so on.
      if (fRefreshTimerCounter % 10 == 0) fNeighbours.Refresh.ContinuePendingPackets(*this);
    }
  } else if (TimerId == kEmergentRefreshTimerId) {
    // Switched off before the refresh is queued, so that a request made during that call can
    // switch it on again.
    fEmergentRefreshTimer->SetEnabled(false);
    if (fConnectEstablished && !fFatalError) fNeighbours.Refresh.QueueRefresh(*this, true);
  }
}

// Handles a job by its kind and then retries or reports it. The job is passed by reference because
// a neighbour may take it over, which leaves the pointer empty.
void TZynClient::JobCompleted(std::unique_ptr<TZarelJob>& Job) {
  fFunctionName = rtl::Format("TZynClient.WndProc(WM_JOBDONE(%s))", Job->JobDetails(false));
  // Packets that arrived before this job are applied before its result is handled, which keeps the
  // data in order. A refresh joins the waiting packets instead.
  if (Job->JobType() != mjtRefresh) fNeighbours.Refresh.ApplyPendingPackets(*this);
  switch (Job->JobType()) {
    case mjtConnect:
      ConnectDone(static_cast<TZarelConnectJob&>(*Job));
      break;
    case mjtDisconnect:
      // The session ends here whether or not the disconnect succeeded; a failed one is made silent
      // before it is reported.
      if (!Job->Success()) Job->SetSilent(true);
      SessionEnd(false);
      break;
    case mjtSelectBoards:
      if (Job->Success()) {
        // Kept beyond this session: Established selects the same boards again after a reconnect.
        fSelectedBoards = Job->ParamString();
        if (IsPrincipal() && fStore)
          MarkSelectedBoards(fStore->Tables()->FindTable(QStringLiteral("BOARDS")),
                             fStore->Tables()->FindTable(QStringLiteral("MARKETS")), fSelectedBoards);
      }
      break;
    case mjtLoadTable:
      fNeighbours.Executor.LoadTableDone(*this, Job);
      break;
    case mjtRefresh:
      if (Job->Success()) fNeighbours.Refresh.QueueRefreshPacket(*this, Job);
      break;
    case mjtExecute:
      fNeighbours.Executor.ExecuteDone(*this, Job);
      break;
    case mjtCloseTable:
      if (Job->Success() && !static_cast<TZarelCloseTableJob&>(*Job).fPreservePosition)
        fNeighbours.Executor.RemoveOpenedTable(*this, Job->UserRef());
      break;
    case mjtDelayedLoadTable:
      fNeighbours.Executor.DelayedLoadDone(*this, Job);
      break;
    default:
      break;
  }
  // A neighbour that took the job over (a queued packet, a delayed load turned real) leaves none.
  if (!Job) return;
  if (!Job->Success() && Requeueable(*Job)) {
    // A retried job goes to the front of the queue and is not reported yet; its caller hears of it
    // when a later run is final.
    Job->TryAgain();
    fJobQueue->Add(std::move(Job), jamFirst);
    return;
  }
  ReportJob(Job);
}

TZarelJob* TZynClient::RunningJob() const {
  return fNeighbours.Watch ? fNeighbours.Watch->RunningJob() : fThread ? fThread->RunningJob() : nullptr;
}

// On a further session, a table job that failed while the connection is gone is worth another run;
// on the principal session the caller gets the failure.
bool TZynClient::Requeueable(const TZarelJob& Job) const {
  return !IsPrincipal() && fState == marketdata::mcsDisconnected && IsRequeueKind(Job.JobType());
}

// Completes a connect: builds the store, restores the snapshot, then settles whether the session
// stands. Each step may turn the job into a failed one, so its success is asked again after them.
void TZynClient::ConnectDone(TZarelConnectJob& Job) {
  // A connect the library refused because a session is open changes nothing
  // of that session: the job's caller hears the refusal.
  if (!Job.Success() && Job.ErrorCode() == kZynAlreadyConnected) return;
  if (Job.Success()) {
    fNeighbours.Store.CreateVyxStore(*this, Job);
    // Building the store may have failed the job; such a connect is not counted and its snapshot
    // is left alone.
    if (Job.Success()) {
      ++fConnectCount;
      if (fNeighbours.Cache.HasTableCache()) {
        fNeighbours.Cache.SnapshotRestored(*this, Job);
        // The handles of a clearing or auxiliary session would not match a new trading session.
        if (Job.fSnapshotRestored != srrSuccess && !IsPrincipal() && fConnectCount > 1) {
          QString message = ZynConst("ClearingFailedError");
          if (fNeighbours.Host.TestBuild()) message += rtl::Format("\n[%s]", Job.fReason);
          Job.Failed(kZynNoFirmId, ZynConst("ClearingFailedClass"), message, QStringLiteral("SnapshotRestored"));
        }
      }
    }
  }
  // Read after the last step that can fail the job, so the refresh does not start on a store that
  // was not completed.
  fConnectEstablished = Job.Success();
  if (fConnectEstablished) fDllVersion = Job.fDllVersion;
  if (fConnectEstablished) {
    // Posted rather than called, so that Established runs from a later message and not inside the
    // handling of this job.
    foundation::PostMessage(Window(), kZynMsgConnected, 0, 0);
  } else if (!IsPrincipal()) {
    // A further session that fails to connect is taken down at once, with its waiting jobs; on the
    // principal session that is left to whoever receives the job.
    fFatalError = true;
    Disconnect(true);
  }
  if (!Job.Success()) fErrorMessage = JobErrorText(Job);
}

// Settles a job that came back unrun: table jobs of a further session are queued again,
// transactions are completed as cancelled, and the rest are freed by WndProc without a report.
void TZynClient::JobCancelled(std::unique_ptr<TZarelJob>& Job) {
  fFunctionName = rtl::Format("TZynClient.WndProc(WM_JOBDONE(%s))", Job->JobDetails(false));
  if (!IsPrincipal() && IsRequeueKind(Job->JobType())) {
    // Cancelled jobs come back in their queue order, so adding each at the end keeps that order.
    fJobQueue->Add(std::move(Job), jamLast);
    return;
  }
  // A transaction always ends reported, on the principal session too, so that
  // its caller's completion runs.
  if (Job->JobType() == mjtExecute) {
    // The caller's completion still runs: the job ends as a refused transaction.
    // Failed, not Cancel: the worker may return a job that could not be cancelled
    // by the caller, and it must still end as cancelled; the silent flag stays.
    Job->Failed(kZynJobCancelled, ZynConst("TransactionCancelled"),
                rtl::Format(foundation::Genderize(ZynConst("ClearingNotConnected"), fNameGender), fName),
                QStringLiteral("TZarelJob.Cancel"));
    Job->SetJobState(mjsCancelled);
    fNeighbours.Executor.ExecuteDone(*this, Job);
    // ExecuteDone may have taken the job over, and then there is nothing left to report.
    if (Job) ReportJob(Job);
    return;
  }
}

// Tells the queue first, then exactly one receiver at most: the job's own callback if it has one,
// else OnJobDone. A callback whose owner is gone is skipped and not replaced by OnJobDone.
void TZynClient::ReportJob(std::unique_ptr<TZarelJob>& Job) {
  if (Job->JobType() == mjtDelayedLoadTable) return;
  fJobQueue->JobDone(*Job);
  if (!Job->OnDone()) {
    if (OnJobDone) OnJobDone(this, Job.get());
  } else if (!Job->OnDoneDead()) {
    Job->OnDone()(this, Job.get());
  }
}

// Passes a new connection state to the neighbours in turn; a repeated state is ignored. Job may be
// null and belongs to the worker, so what is needed of it is copied.
void TZynClient::StateChanged(TZarelClientState NewState, TZarelJob* Job) {
  if (NewState == fState) return;
  // Set before the calls below, so that code they reach, such as Requeueable, already sees the new
  // state.
  fState = NewState;
  try {
    fNeighbours.Clock.RecordState(NewState);
    fJobQueue->SetState(NewState);
    if (NewState == marketdata::mcsConnected && Job && Job->JobType() == mjtConnect) {
      auto& connect = static_cast<TZarelConnectJob&>(*Job);
      fUserId = connect.fUserID;
      fFirmId = connect.fFirmID;
      fHBLanguage = connect.fLanguage;
      fMessageSet = connect.fMsgSetNo;
      fInterfaceID = connect.fIfaceID;
      fChannelStatus = connect.fChannelStatus;
      if (IsPrincipal() && IsMainStore()) fNeighbours.Host.LoadRolePermissions(*this);
    }
    if (NewState == marketdata::mcsDisconnected) {
      if (Job && !Job->Success()) fErrorMessage = JobErrorText(*Job);
      fNeighbours.Refresh.ApplyPendingPackets(*this);
      // A disconnect job ends its session in JobCompleted. When another job met the loss of the
      // connection, the session ends here.
      if (Job && Job->JobType() != mjtDisconnect) {
        // Logged before SessionEnd, which resets the executor's bookkeeping.
        if (Job->JobType() == mjtExecute) fNeighbours.Executor.WriteTransLog(*this, *Job);
        SessionEnd(!IsPrincipal());
      }
    }
    if (OnStateChanged) OnStateChanged(this, fState, Job);
  } catch (const std::exception& e) {
    if (Job) {
      // The failure is written into the worker's job: the first line becomes the message and the
      // rest the detail, so "A\nB" gives "A" and "B".
      const QString text = rtl::ExceptionMessage(e);
      const qsizetype lineBreak = text.indexOf(u'\n');
      Job->Failed(kZynNoFirmId, lineBreak >= 0 ? text.left(lineBreak) : text,
                  lineBreak >= 0 ? text.mid(lineBreak + 1) : QString(), QString());
    }
    if (fConnectAttempted && Connected()) Disconnect(true);
  }
}

// Can run more than once for a session. Clearing fConnectEstablished first keeps the cache from
// saving twice, while the resets below are repeated.
void TZynClient::SessionEnd(bool Snapshot) {
  if (fConnectEstablished) {
    fConnectEstablished = false;
    // Only a session whose worker holds a snapshot has anything to cache.
    if (fNeighbours.Cache.HasTableCache() && fThread && fThread->HasSnapshot())
      fNeighbours.Cache.SaveSession(*this, Snapshot);
  }
  // The executor's bookkeeping ends first, then the scheduler's, then the clock's.
  fNeighbours.Executor.ResetSession(*this);
  fNeighbours.Refresh.ResetSession(*this);
  fNeighbours.Clock.ResetSession(*this);
  fJobQueue->DropListeners();
}

void TZynClient::Established() {
  // A count of 2 or more means a reconnect: the earlier board selection is queued before the
  // waiting jobs are released.
  if (fConnectCount >= 2) fJobQueue->Add(std::make_unique<TZarelSelectBoardsJob>(fSelectedBoards), jamDefault);
  fJobQueue->ReleaseWaiting();
}

// Shows an exception to the user and then ends the session. The two steps have separate try
// blocks, so a failure in the first does not prevent the second.
void TZynClient::ReportFatal(const std::exception& E, const QString& Source) {
  try {
    const auto* zyn = dynamic_cast<const marketdata::EZynError*>(&E);
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss.zzz"));
    // A null source means "no source line"; an EZynError always has one, if empty.
    const QString errorSource = !zyn ? QString() : zyn->Source().isNull() ? QStringLiteral("") : zyn->Source();
    TFatalReport report = BuildFatalReport(rtl::ExceptionClassName(E), Source, errorSource,
                                           rtl::ExceptionMessage(E), now, SupportInfo.HelpText);
    report.HelpCtx = SupportInfo.HelpCtx;
    report.ShowLogButton = fNeighbours.Host.LoggingTurnedOn();
    fErrorMessage = report.MainText;
    // Set before the prompt opens, so that ticks handled while it is on the screen queue no
    // refresh.
    fFatalError = true;
    const int choice = fNeighbours.Prompts.FatalReport(*this, report);
    if (choice == kFatalShowLogResult) fNeighbours.Host.OpenLoggingFolder();
  } catch (...) {
    // A failing report must not hide the disconnect below.
  }
  try {
    if (fConnectAttempted && Connected()) Disconnect(true);
  } catch (...) {
    // Nothing more can be reported from here.
  }
}

}  // namespace connection
