// What the store asks of the trading-system facade: loading a table with a
// completion called later, filling a table from the session's local cache,
// dropping the rows of one request, the connection state, the trading
// system's clock and the busy cursor. The connection layer installs its
// facade here at start-up; until then (and in tests) another object may
// stand in. User-interface thread only; the completion of a load is called on
// that thread too, after LoadTable has returned.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "rtl/date_time.h"
#include "table/table_fwd.h"

namespace marketdata {

class TZarelIface;

enum TZarelClientState : uint8_t {
  mcsDisconnected,
  mcsConnecting,
  mcsLoadingMetadata,
  mcsRestoringSeqNums,
  mcsConnected,
  mcsDisconnecting,
};

enum TTableLoadType : uint8_t { tltLoad, tltInfoRequest, tltReload };

// A finished load: the parameters it was queued with and whether it succeeded.
class TZarelParamedJob {
public:
  TZarelParamedJob();
  ~TZarelParamedJob();
  table::TVyxParams* Params() const { return fParams.get(); }
  bool Success() const { return fSuccess; }
  void SetSuccess(bool Value) { fSuccess = Value; }
  // The trading system's text of a failed job; empty when it gave none.
  const QString& ErrorMsg() const { return fErrorMsg; }
  void SetErrorMsg(const QString& Value) { fErrorMsg = Value; }

private:
  std::unique_ptr<table::TVyxParams> fParams;
  bool fSuccess = false;
  QString fErrorMsg;
};

// Called once when a queued load has finished, successfully or not.
using TZarelJobDoneEvent = std::function<void(void* Sender, TZarelParamedJob* Job)>;

class IIvraFacade {
public:
  virtual ~IIvraFacade() = default;
  // Queues the load of a table on the principal session with a copy of
  // Params and returns the job's handle; Done follows later.
  virtual intptr_t LoadTable(const QString& TableName, const table::TVyxParams* Params, bool CompleteLoad,
                             TZarelJobDoneEvent Done, TTableLoadType LoadType, intptr_t UserRef) = 0;
  // Fills the table from the local table cache; true when it did.
  virtual bool LoadTableFromCache(table::TVyxTable* Table) = 0;
  // Removes the rows that were loaded into the table with those parameters.
  virtual void ClearTableForParams(table::TVyxTable* Table, const table::TVyxParams* Params) = 0;
  virtual TZarelClientState State() const = 0;
  virtual rtl::TDateTime SystemDateTime() const = 0;
  virtual rtl::TDateTime TradeSessionDate() const = 0;
  virtual void ShowBusyCursor(bool Busy) = 0;
  // The interface description of the principal session's store; nullptr
  // while there is none.
  virtual TZarelIface* Market() const { return nullptr; }
};

// The facade of the running program; nullptr until one is installed.
IIvraFacade* IvraFacade();
// Installs the facade (nullptr removes it); the caller keeps ownership.
void SetIvraFacade(IIvraFacade* Facade);

// The trade-session date of the installed facade; 0 without one.
rtl::TDateTime FacadeTradeSessionDate();
// Shows the busy cursor through the installed facade, if any.
void FacadeShowBusyCursor(bool Busy);

}  // namespace marketdata
