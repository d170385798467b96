// The user-interface side of one trading-system connection: it owns the
// session's worker, receives every message the worker posts (job results,
// connection states, notices) and turns them into store updates, job
// completions, re-queued jobs and events. Its two 100 ms timers watch the
// running job and drive the regular and emergent refreshes.
// The executor, the refresh packets, the table cache, the clock and
// statistics, the store after logon, the program around it and the prompts
// are its neighbours (client_neighbours.h), given whole when it is made; the
// job queue is IZynJobQueue.
// Threading: every operation is for the user-interface thread; the worker
// reaches the client only through messages posted to Window().
// Exceptions raised while a guarded message is handled end in the fatal
// report, which marks the client failed and disconnects it.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "connection/session/client_neighbours.h"
#include "connection/library/jobs.h"
#include "connection/library/worker_thread.h"
#include "foundation/application/posted_messages.h"
#include "foundation/text/string_list.h"
#include "marketdata/library/facade_calls.h"
#include "table/table_fwd.h"
#include "table_actions/market_type.h"

namespace marketdata {
class TZarelIface;
}  // namespace marketdata

namespace connection {

class IStatusLine;
class TZynClient;

// Messages the client posts to itself.
inline constexpr uint32_t kZynMsgUserTypeKnown = 2026;
inline constexpr uint32_t kZynMsgTimeSyncFailed = 2028;
inline constexpr uint32_t kZynMsgConnected = 2029;
inline constexpr uint32_t kZynMsgSessionUID = 2032;

inline constexpr uint64_t kRefreshTimerId = 1;
inline constexpr uint64_t kEmergentRefreshTimerId = 2;
inline constexpr uint32_t kClientTimerInterval = 100;
// A running job counts as stalled after this long, and as slow after the second.
inline constexpr uint32_t kStalledAfterMs = 5000;
inline constexpr uint32_t kSlowAfterMs = 1000;
// Bit 3 of the bridge's connection properties: the bridge is reconnecting.
inline constexpr uint32_t kBridgeReconnecting = 8;

// Where a job handed back to the queue goes among the waiting ones.
enum TJobAddMode : uint8_t { jamDefault, jamFirst, jamLast };

// The jobs that wait for the worker.
class IZynJobQueue {
public:
  virtual ~IZynJobQueue() = default;
  virtual void Add(std::unique_ptr<TZarelJob> Job, TJobAddMode Mode) = 0;
  // Hands every waiting job to the worker, oldest first.
  virtual void ReleaseWaiting() = 0;
  // Drops the waiting jobs; with ClearWorker the worker's queue is cleared too.
  virtual void Clear(bool ClearWorker) = 0;
  // Tells the listeners that the job is done.
  virtual void JobDone(TZarelJob& Job) = 0;
  virtual void SetState(marketdata::TZarelClientState State) = 0;
  virtual void DropListeners() = 0;
};

// The parts of a fatal-error report as the dialog shows them.
struct TFatalReport {
  QString MainText;        // time, line break, the message proper
  QString DetailText;      // after the message's first blank line
  QString AdditionalText;  // after its first line break, then the help text
  QString ClassLines;      // "Error class: ..." and, for EZynError, "Error source: ..."
  int HelpCtx = 0;
  bool ShowLogButton = false;
};
inline constexpr int kFatalCloseResult = 8;
inline constexpr int kFatalShowLogResult = 1;

// Splits an exception's text and builds the report. Now is the time as
// "dd/mm/yyyy hh:nn:ss.zzz"; a null ErrorSource adds no "Error source" line.
TFatalReport BuildFatalReport(const QString& ClassName, const QString& Source, const QString& ErrorSource,
                              const QString& Message, const QString& Now, const QString& HelpText);

// After a board selection: every row of Boards gets SYS_USERSTATUS (its
// BOARDID is in the comma list) and VALTODAY 0; the Markets row keyed by a
// selected board's MARKETID gets SYS_USERSTATUS True. Either table may be absent.
void MarkSelectedBoards(table::TVyxTable* Boards, table::TVyxTable* Markets, const QString& BoardList);

// "(code) message" of a failed job.
QString JobErrorText(const TZarelJob& Job);

struct TSupportInfo {
  int HelpCtx = 0;
  QString HelpText;
};

// A QObject so that it can be the sender of a job's completion callback.
class TZynClient : public QObject {
public:
  using TStateChangeEvent = std::function<void(TZynClient* Sender, marketdata::TZarelClientState State, TZarelJob* Job)>;
  using TClientEvent = std::function<void(TZynClient* Sender)>;
  using TJobDoneEvent = std::function<void(TZynClient* Sender, TZarelJob* Job)>;

  // Makes the worker over the client's message sink; may give none (a client
  // without a worker). Unassigned: the worker over the client library.
  using TThreadFactory = std::function<std::shared_ptr<TZynThread>(rtl::Ref<foundation::IPostMessageListener> Window)>;
  // Makes the job queue over the worker (which may be none).
  using TQueueFactory = std::function<std::unique_ptr<IZynJobQueue>(TZynThread* Thread)>;

  TZynClient(const QString& aID, const QString& aName, foundation::TWordGender aNameGender,
             IStatusLine* aIndicator, const TThreadFactory& MakeThread, const TQueueFactory& MakeQueue,
             const TZynClientNeighbours& aNeighbours, int32_t aSystemIndex);
  ~TZynClient();
  TZynClient(const TZynClient&) = delete;
  TZynClient& operator=(const TZynClient&) = delete;

  // The message sink handed to the worker; messages to a destroyed client are dropped.
  rtl::Ref<foundation::IPostMessageListener> Window() const;
  void WndProc(foundation::TMessage& Message);
  // The neighbours the client was composed with are going (a factory's parts
  // freed before the client): its timers stop and its worker's messages are
  // dropped, so nothing calls into them any more. Only destruction follows.
  void ReleaseNeighbours();

  void Connect(foundation::TZynSrlDllType aDllKind, const QString& aProfileName, const QStringList& aParams,
               table::TVyxStore* aStore, table::TVyxStore* aMainStore, bool AUseCachedData = false);
  void Disconnect(bool ClearPendingJobs);
  // Ends an offline session; returns whether the cache is in offline mode.
  bool GoOffline();
  // The session shows the table cache's tables and takes no refreshes.
  bool OfflineMode() const { return fNeighbours.Cache.OfflineMode(); }
  // While connected, lets the user-interface thread handle its pending events
  // once; whether the client is connected. The timeout is not used. A waiter
  // that must not spin passes QEventLoop::WaitForMoreEvents, and one that
  // must keep the user's input for later ExcludeUserInputEvents.
  bool ProcessMessages(uint32_t Timeout, QEventLoop::ProcessEventsFlags Flags = QEventLoop::AllEvents);
  // Zeroes the record, sets its Size and asks the worker. With RaiseErrors a
  // result other than 0, -2 and -19 raises EZynError with the worker's text.
  TZynResult GetConnectionStats(TZynConnStats& Stats, bool RaiseErrors);
  // The problem handler: the clock and the statistics call it when a problem
  // flag changes. Chooses the status text and tells OnProblems.
  void Problems(bool GatewaySlowdown, bool Stalled, bool Reconnecting);
  // The worker's session id and system letter; 0 without a worker.
  int32_t SessionID() const { return fThread ? fThread->SessionId() : 0; }
  char SystemID() const { return fThread ? fThread->SystemId() : 0; }

  // The principal only: reloads the session's SYSTIME table through the
  // executor and keeps its opened-table reference in the default view's Info,
  // where the clock finds it. Without such a table, ReportErrors raises
  // EZynError "SYSTIME table is not found in HB".
  void SynchronizeTime(bool ReportErrors);
  void RegisterConnectParam(const QString& Name, const QString& Value, bool AllowNulls);
  void PrepareConnectParams(foundation::TZynSrlDllType aDllKind, const foundation::StringList& Source,
                            foundation::StringList& Target) const;
  bool IsConnectParamsConfigured() const;

  table::TVyxMarketTypes MarketType() const;
  void SetMarketType(table::TVyxMarketTypes Value);
  double RefreshInterval() const { return fRefreshInterval; }
  void SetRefreshInterval(double Value);

  bool IsPrincipal() const { return fSystemIndex == 0; }
  bool IsMainStore() const { return fStore == fMainStore; }
  table::TVyxStore* Store() const { return fStore; }
  table::TVyxStore* MainStore() const { return fMainStore; }
  bool ConnectAttempted() const { return fConnectAttempted; }
  bool ConnectEstablished() const { return fConnectEstablished; }
  int ConnectCount() const { return fConnectCount; }
  marketdata::TZarelClientState State() const { return fState; }
  bool Connected() const { return fState == marketdata::mcsConnected; }
  bool FatalError() const { return fFatalError; }
  void SetFatalError(bool Value) { fFatalError = Value; }
  // The principal's connect starts the group again: connect count, fatal error and message.
  void ResetConnectBookkeeping() {
    fConnectCount = 0;
    fFatalError = false;
    fErrorMessage.clear();
  }
  const QString& ErrorMessage() const { return fErrorMessage; }
  const QString& FirmId() const { return fFirmId; }
  const QString& UserId() const { return fUserId; }
  const QString& SessionUID() const { return fSessionUID; }
  QString UserName() const { return fUserName.isEmpty() ? fUserId : fUserName; }
  int32_t MessageSet() const { return fMessageSet; }
  const QString& InterfaceID() const { return fInterfaceID; }
  TZarelChannelStatus ChannelStatus() const { return fChannelStatus; }
  const QString& ProfileName() const { return fProfileName; }
  foundation::TZynSrlDllType DllKind() const { return fDllKind; }
  const QStringList& ConnectParams() const { return fConnectParams; }
  uint32_t LastOpenTableJob() const { return fLastOpenTableJob; }
  void SetLastOpenTableJob(uint32_t Value) { fLastOpenTableJob = Value; }
  const QString& DllVersion() const { return fDllVersion; }
  char16_t HBLanguage() const { return fHBLanguage; }
  void SetHBLanguage(char16_t Value) { fHBLanguage = Value; }
  // Logon data found in the users table after the store is built.
  void SetUserName(const QString& Value) { fUserName = Value; }
  void SetSessionUID(const QString& Value) { fSessionUID = Value; }
  const QString& ID() const { return fID; }
  const QString& Name() const { return fName; }
  foundation::TWordGender NameGender() const { return fNameGender; }
  int32_t SystemIndex() const { return fSystemIndex; }
  const QString& SelectedBoards() const { return fSelectedBoards; }
  uint32_t RefreshTimerCounter() const { return fRefreshTimerCounter; }
  IZynJobQueue& JobQueue() { return *fJobQueue; }
  IStatusLine* Indicator() const { return fIndicator; }
  void SetIndicator(IStatusLine* Value) { fIndicator = Value; }
  TZynThread* Thread() const { return fThread.get(); }
  // The worker for one who may outlive the client.
  std::weak_ptr<TZynThread> WeakThread() const { return fThread; }
  bool EmergentRefreshEnabled() const;
  void EnableEmergentRefresh();
  // The statistics' current function text, the source of a guarded job message.
  const QString& FunctionName() const { return fFunctionName; }
  IConnectionPrompts& Prompts() const { return fNeighbours.Prompts; }
  bool UpToDate() const { return true; }
  bool UpdateReminderOff() const { return true; }
  void RemindAboutUpdate(bool) {}

  TSupportInfo SupportInfo;
  // Asked before the store is built after logon (Allow starts true); told
  // before the store is rebuilt and after it is bound to the interface.
  std::function<void(TZynClient* Sender, bool& Allow)> OnCanConnect;
  std::function<void(TZynClient* Sender, table::TVyxStore* Store)> OnStoreReset;
  std::function<void(TZynClient* Sender, table::TVyxStore* Store)> OnStoreCreate;
  TStateChangeEvent OnStateChanged;
  TClientEvent OnUserTypeKnown;
  TClientEvent OnSessionUIDChange;
  TClientEvent OnProblems;
  TJobDoneEvent OnJobDone;

  // Shows the fatal report for an exception caught with the given source text.
  void ReportFatal(const std::exception& E, const QString& Source);

private:
  class Sink;

  void TimerTick(uint64_t TimerId);
  void JobCompleted(std::unique_ptr<TZarelJob>& Job);
  void ConnectDone(TZarelConnectJob& Job);
  void JobCancelled(std::unique_ptr<TZarelJob>& Job);
  void ReportJob(std::unique_ptr<TZarelJob>& Job);
  void StateChanged(marketdata::TZarelClientState NewState, TZarelJob* Job);
  void SessionEnd(bool Snapshot);
  void Established();
  bool Requeueable(const TZarelJob& Job) const;
  TZarelJob* RunningJob() const;
  template <class F>
  void Guarded(const QString& Source, F&& Body);

  bool fConnectAttempted = false;
  bool fConnectEstablished = false;
  int fConnectCount = 0;
  marketdata::TZarelClientState fState = marketdata::mcsDisconnected;
  bool fFatalError = false;
  QString fErrorMessage;
  QString fFirmId, fUserId, fSessionUID, fUserName;
  char16_t fHBLanguage = 0;
  int32_t fMessageSet = 0;
  QString fInterfaceID;
  TZarelChannelStatus fChannelStatus = mchUnknown;
  table::TVyxMarketTypes fMarketType;
  QString fProfileName;
  foundation::TZynSrlDllType fDllKind = foundation::dllLocal;
  QString fDllVersion;
  QString fExecutionStalled, fReconnectInProgress;
  QStringList fConnectParams;
  double fRefreshInterval = 1.0;
  uint32_t fRefreshTimerCounter = 0;
  QString fSelectedBoards;
  uint32_t fLastOpenTableJob = 0;
  QString fID;
  QString fName;
  foundation::TWordGender fNameGender;
  int32_t fSystemIndex;
  table::TVyxStore* fStore = nullptr;
  table::TVyxStore* fMainStore = nullptr;
  IStatusLine* fIndicator;
  QString fFunctionName;
  TZynClientNeighbours fNeighbours;
  rtl::Ref<Sink> fSink;
  std::unique_ptr<foundation::TListenTimer> fRefreshTimer;
  std::unique_ptr<foundation::TListenTimer> fEmergentRefreshTimer;
  std::shared_ptr<TZynThread> fThread;
  std::unique_ptr<IZynJobQueue> fJobQueue;
  std::unique_ptr<foundation::StringList> fConnectParamOverride;
};

}  // namespace connection
