// Answers that order entry asks of the trading system while the user waits:
// the commission of a prospective order or negotiated deal, the rate points of
// a REPO order whose rate follows a benchmark, and a security's settlement
// calendar. Each is an information request whose reply arrives as rows of a
// table of the main store; the query runs the event loop until the reply has
// been handled or the principal connection is no longer connected.
// While a query waits, user input stays queued (the dialog that asked can be
// neither closed nor changed); timers, refresh packets and job completions
// run, and one of them may start another query. A reply that arrives after its
// query stopped waiting finds no handler (each query has a generation number)
// and changes nothing.
// User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "marketdata/library/facade_calls.h"
#include "risk/trading/session_host.h"
#include "rtl/date_time.h"
#include "rtl/variant.h"
#include "table/table_fwd.h"

namespace marketdata {
class TZarelIface;
}

namespace risk {

struct TBenchmarkPoint {
  rtl::TDateTime Date = 0;
  int Days = 0;
  double Value1 = 0;
  double Value2 = 0;
};
struct TPaymentPoint {
  rtl::TDateTime Date = 0;
  int Days = 0;
  double Value1 = 0;
  double Value2 = 0;
};
using TBenchmarkPoints = std::vector<TBenchmarkPoint>;
using TPaymentPoints = std::vector<TPaymentPoint>;

struct TOpenRepoInfo {
  bool HasOpenRepoInfo = false;
  double OpenRepo2Value = 0;
  double OpenRepo3Income = 0;
  rtl::TDateTime OpenRepo2Date = 0;
  rtl::TDateTime OpenRepo3Date = 0;
};

class TCommissionManager {
public:
  enum TCcpRepoFlag : uint8_t { rfNormal, rfExtRepo, rfCcpRepo, rfBktRepo };

  // The reply table exists in the main store.
  static bool CanQueryCommission(bool Negdeal);
  // Puts REPOFLAG and EXTREF into Params and asks; false when no answer came.
  static bool QueryCommission(TCcpRepoFlag RepoFlag, bool Negdeal, table::TVyxParams* Params, double& Commission);
  // Asks without waiting; OnDone follows. False (nothing sent) without the
  // reply table. Params keeps REPOFLAG and EXTREF.
  static bool SendCommissionRequest(TCcpRepoFlag RepoFlag, bool Negdeal, table::TVyxParams* Params,
                                    marketdata::TZarelJobDoneEvent OnDone, int64_t UserRef);
  // The commission of the reply row of the job's EXTREF; false when there is none.
  static bool HandleCommissionReply(bool Negdeal, marketdata::TZarelParamedJob* aJob, double& Commission);

  // The letter of REPOFLAG: " RCB" by the flag's ordinal.
  static QString RepoFlagText(TCcpRepoFlag RepoFlag);
  // The request number the next request carries, in decimal, at most 12 characters.
  static QString NextExtRef();
  // The EXTREF texts of the requests still awaiting their reply.
  static bool Awaited(const QString& ExtRef);
  // Rows of the reply table at which it is cleared before the next request.
  static constexpr int kClearAtRows = 1000;
};

class TBenchmarkManager {
public:
  static bool CanQueryBenchmark();
  static bool QueryBenchmark(table::TVyxParams* Params, TBenchmarkPoints& BenchmarkPoints,
                             TPaymentPoints& PaymentPoints, TOpenRepoInfo& OpenRepoInfo);
  static void SendBenchmarkRequest(table::TVyxParams* Params, marketdata::TZarelJobDoneEvent OnDone, int64_t UserRef);
  // Raises the table library's "NameNotFound" when RM_DATE, RM_VALUE or REPO2VALUE is missing.
  static bool HandleBenchmarkReply(const rtl::Variant& ExtRef, TBenchmarkPoints& BenchmarkPoints,
                                   TPaymentPoints& PaymentPoints, TOpenRepoInfo& OpenRepoInfo);
};

class TSecCalendarManager {
public:
  static bool CanQueryCalendar();
  static bool QueryCalendar(const rtl::Variant& SecBoard, const rtl::Variant& SecCode, int NumDates,
                            std::vector<rtl::TDateTime>& Calendar);
  static void SendCalendarRequest(const table::TVyxParams* Params, marketdata::TZarelJobDoneEvent OnDone,
                                  int64_t UserRef);
  // Raises "NameNotFound" when the reply table has no DATE.
  static bool HandleCalendarReply(const table::TVyxParams* Params, std::vector<rtl::TDateTime>& Calendar);
  // The NUMDATES a request carries: min(NumDates, 10^w − 1), w the size of
  // the input field in Market (2 without it, at most 15).
  static int64_t RequestedDates(marketdata::TZarelIface* Market, int NumDates);
};

}  // namespace risk
