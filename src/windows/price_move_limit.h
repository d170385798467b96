// The price-move limits of a security (TPriceMoveLimit): asks the trading
// system on demand for the lower and upper price limits (table
// PRICEMOVELIMIT, as an information request) and reads the answer back from
// the store. A query identical to the last one within a second is not sent
// again. The price-limit element frames and the price-limit dialog use it.
// User-interface thread only; the answer arrives through the completion the
// caller passes, on that thread.
#pragma once

#include <cstdint>
#include <functional>

#include "marketdata/library/facade_calls.h"
#include "rtl/variant.h"
#include "table/table_fwd.h"

namespace windows {

// Milliseconds of a clock that never goes back and does not wrap within the
// life of the program.
using TMonotonicClock = std::function<int64_t()>;
// The steady clock of the system.
int64_t SteadyClockMilliseconds();

class TPriceMoveLimit {
public:
  // Facade: where the query goes; Store: where its answer lands.
  TPriceMoveLimit(marketdata::IIvraFacade* Facade, table::TVyxStore* Store,
                  TMonotonicClock Clock = &SteadyClockMilliseconds);

  void Query(const rtl::Variant& aSecBoard, const rtl::Variant& aSecCode, const rtl::Variant& aSettleCode,
             const rtl::Variant& aDiscount, const rtl::Variant& aRepoTerm, const rtl::Variant& aOpenRepo,
             const rtl::Variant& aBenchmark, marketdata::TZarelJobDoneEvent aOnDone, int64_t aUserRef);
  // From the completion of Query: Lower and Upper of the answer's row, both
  // Null when the job failed, lacks parameters or has no row. Raises
  // "NameNotFound" when the store has no PRICEMOVELIMIT.
  void Get(marketdata::TZarelParamedJob* aJob);

  rtl::Variant Upper;
  rtl::Variant Lower;

private:
  marketdata::IIvraFacade* fFacade;
  table::TVyxStore* fStore;
  TMonotonicClock fClock;
  rtl::Variant fSecBoard;
  rtl::Variant fSecCode;
  rtl::Variant fSettleCode;
  rtl::Variant fDiscount;
  rtl::Variant fRepoTerm;
  rtl::Variant fOpenRepo;
  rtl::Variant fBenchmark;
  // 64-bit: a 32-bit tick count wraps after 49.7 days and then made a due
  // query look recent.
  int64_t fLastQueryTime = 0;
  bool fQueried = false;
};

}  // namespace windows
