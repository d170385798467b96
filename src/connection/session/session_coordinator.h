// The registry of the terminal's trading-system sessions (trading "HB",
// clearing "RE", auxiliary ones): each ties a client, its store and its
// executor together. The first session registered is the master, whose store
// holds the transaction log. Also ShowJobError, the one dialog every form
// uses for the outcome of a failed or answered job.
// User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "connection/library/jobs.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/exceptions.h"
#include "rtl/variant.h"
#include "table/table_fwd.h"

class QWidget;

namespace connection {

class TZynClient;

// What the facade forwards to a session's executor. The executor of the job
// queue implements it; tests put a recorder in its place.
class IIvraExecutor {
public:
  virtual ~IIvraExecutor() = default;
  // The opened-table reference that windows keep, or 0.
  virtual int64_t LoadTable(const QString& TableName, const table::TVyxParams* Params, bool Complete,
                            marketdata::TZarelJobDoneEvent OnDone, marketdata::TTableLoadType LoadType,
                            int64_t UserRef) = 0;
  virtual int64_t ReloadTable(int64_t ViewInfo, const table::TVyxParams* Params, bool CloseIfUnused) = 0;
  virtual int64_t ReloadQuotesWithParams(const QString& TableName, const QString& FieldName,
                                         const table::TVyxParams* Params) = 0;
  virtual void Execute(const QString& TransName, const table::TVyxParams* Params, const TZarelJobDoneEvent& OnDone,
                       int64_t UserRef, TZarelJobFlags Flags, TZynClient* Client) = 0;
  virtual void ClearTableForParams(table::TVyxTable* Table, const table::TVyxParams* Params) = 0;
  virtual rtl::Variant GetOpenedTableParam(int64_t ViewId, const QString& ParamName) = 0;
  virtual void SelectBoards(const QStringList& BoardList) = 0;
  virtual void ClearBoardSensitiveData(const QStringList& ExcludedBoards) = 0;
  virtual void UpdateValueSetFlags() = 0;
  virtual bool SaveSessionMetadata(const QString& Path) = 0;
  virtual bool SaveSessionStore(const QString& SessionPath, const QString& LocalPath, const QString& GlobalPath,
                                bool OfflineMode) = 0;
};

class TIvraSessionCoordinator {
public:
  class TIvraSession {
  public:
    // An executor handed over is owned and freed with the session; one
    // borrowed (the facade's, shared by the trading and clearing sessions)
    // outlives it.
    TIvraSession(TZynClient* aClient, table::TVyxStore* aStore, std::unique_ptr<IIvraExecutor> aExecutor);
    TIvraSession(TZynClient* aClient, table::TVyxStore* aStore, IIvraExecutor* aExecutor);
    TIvraSession(const TIvraSession&) = delete;
    TIvraSession& operator=(const TIvraSession&) = delete;

    TZynClient* Client() const { return fClient; }
    table::TVyxStore* Store() const { return fStore; }
    IIvraExecutor* Executor() const { return fExecutor; }
    // Session-timer ticks until the next connect attempt.
    int32_t Delay() const { return fDelay; }
    void SetDelay(int32_t Value) { fDelay = Value; }
    // The client's connect count when the facade last started its connect;
    // -1 before the first. Tells a refused connect from a later failure.
    int32_t AttemptConnectCount() const { return fAttemptConnectCount; }
    void SetAttemptConnectCount(int32_t Value) { fAttemptConnectCount = Value; }

  private:
    TZynClient* fClient;
    table::TVyxStore* fStore;
    std::unique_ptr<IIvraExecutor> fOwnedExecutor;
    IIvraExecutor* fExecutor;
    int32_t fDelay = 0;
    int32_t fAttemptConnectCount = -1;
  };

  TIvraSessionCoordinator() = default;
  TIvraSessionCoordinator(const TIvraSessionCoordinator&) = delete;
  TIvraSessionCoordinator& operator=(const TIvraSessionCoordinator&) = delete;

  void Add(std::unique_ptr<TIvraSession> aSession);
  // Frees the session of that client; nothing when there is none.
  void Remove(const TZynClient* aClient);
  const std::vector<std::unique_ptr<TIvraSession>>& Sessions() const { return fSessions; }
  // The client of the first session whose ID equals aID ignoring case; nullptr when none.
  TZynClient* Find(const QString& aID) const;
  // Find, raising "IvraSessionCoordinator: session %s is not found" when none.
  TZynClient* Get(const QString& aID) const;
  std::vector<TZynClient*> Clients() const;
  // The first session's client; an empty registry raises the list's index error.
  TZynClient* Master() const;

private:
  std::vector<std::unique_ptr<TIvraSession>> fSessions;
};

// Shows the outcome of a job owned by Owner (may be null). An answered job
// (codes 0, -8, -18) gets a message dialog, a silent cancelled one nothing,
// any other failure the error dialog with the job's details. Only an answered
// multi-reply-with-summary transaction is changed: its message keeps its first line.
void ShowJobError(QWidget* Owner, TZarelJob& Job, const QString& Caption);

}  // namespace connection
