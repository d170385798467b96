/*
 * Sends load requests through the session's facade and reads the replies out of store tables:
 * commissions, REPO order parameters and security calendars. A Query method registers a handler
 * that lives on its stack, sends, runs the event loop in Await() until the reply is handled, and
 * hands its result over only on success. The Send and Handle methods do the two halves and are
 * what the Query methods are built from. Two process-wide registries, of waiting queries and of
 * awaited EXTREFs, tie replies to requests; they have no lock, so everything here must stay on one
 * thread.
 */
#include "risk/trading/sync_queries.h"

#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <unordered_map>

#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace risk {

namespace {

const QString kCommissionOrder = QStringLiteral("COMMISSION_ORDER");
const QString kCommissionNegdeal = QStringLiteral("COMMISSION_NEGDEAL");
const QString kRepoOrderParams = QStringLiteral("REPOORDER_PARAMS");
const QString kSecCalendar = QStringLiteral("SEC_CALENDAR");
const QString kExtRef = QStringLiteral("EXTREF");


// Looks the table up anew at each call; null when there is no main store, which the callers treat
// as "cannot query".
table::TVyxTable* StoreTable(const QString& Name) {
  table::TVyxStore* store = RMSessionHost().MainStore();
  return store ? store->Tables()->FindTable(Name) : nullptr;
}

const QString& CommissionTable(bool Negdeal) { return Negdeal ? kCommissionNegdeal : kCommissionOrder; }

// The state of one waiting query. A reply reaches it only through its
// generation number, so a reply that comes after the query has stopped
// waiting (and freed this) finds nothing and is dropped.
struct TQueryHandler {
  // Set by any reply, failed ones included, so that the wait ends; fSuccess tells whether the
  // reply also held usable data.
  bool fLoaded = false;
  bool fSuccess = false;
};

// Maps a generation number to a handler on the stack of a waiting Query method. The pointers are
// not owned, and an entry must go before its handler does.
std::unordered_map<uint64_t, TQueryHandler*>& AwaitedQueries() {
  static std::unordered_map<uint64_t, TQueryHandler*> queries;
  return queries;
}

// The EXTREF of every commission request whose reply has not come yet.
std::set<QString>& AwaitedExtRefs() {
  static std::set<QString> refs;
  return refs;
}

// Registers a handler for one query and takes it out again when the query ends.
class TQueryRegistration {
public:
  // Generations start at 1 and are not reused, so a late reply cannot hit a newer query. The
  // handler must outlive the registration: declare it, and whatever the reply writes to, first.
  explicit TQueryRegistration(TQueryHandler& Handler) : fGeneration(++sLastGeneration) {
    AwaitedQueries()[fGeneration] = &Handler;
  }
  ~TQueryRegistration() { AwaitedQueries().erase(fGeneration); }
  // A copy's destructor would erase the entry while the original query still waits.
  TQueryRegistration(const TQueryRegistration&) = delete;
  TQueryRegistration& operator=(const TQueryRegistration&) = delete;

  // The job-done event: HandleReply decides fSuccess of a successful job,
  // when the query still waits.
  template <class F>
  marketdata::TZarelJobDoneEvent OnDone(F HandleReply) const {
    // The event captures the number, not this object, because the facade may hold the event longer
    // than the registration lives.
    const uint64_t generation = fGeneration;
    return [generation, HandleReply](void*, marketdata::TZarelParamedJob* Job) {
      auto found = AwaitedQueries().find(generation);
      if (found == AwaitedQueries().end()) return;
      TQueryHandler* handler = found->second;
      handler->fLoaded = true;
      // HandleReply runs only for a successful job and only while the query is registered, so it
      // may capture the query's locals by reference.
      if (Job && Job->Success()) handler->fSuccess = HandleReply(Job);
    };
  }

private:
  static inline uint64_t sLastGeneration = 0;
  uint64_t fGeneration;
};

// Runs the event loop until the reply has been handled or the principal
// client is no longer connected; there is no other time-out.
void Await(const TQueryHandler& Handler) {
  // fLoaded is tested first, so a reply delivered during the send needs no wait. Queries can nest,
  // as handled events may start another one: the inner loop can take the outer query's reply, but
  // the outer query resumes only after the inner one returns.
  while (!Handler.fLoaded)
    if (!RMSessionHost().ProcessMessages(1000)) break;
}

void SendLoad(const QString& Table, const table::TVyxParams* Params, marketdata::TZarelJobDoneEvent OnDone,
              int64_t UserRef) {
  marketdata::IIvraFacade* facade = RMSessionHost().Facade();
  // Without a facade nothing is sent and OnDone is not called; the caller gets no sign of it here.
  if (!facade) return;
  // UserRef travels as a pointer-sized integer, so it keeps all 64 bits only where intptr_t has
  // them.
  facade->LoadTable(Table, Params, true, std::move(OnDone), marketdata::tltInfoRequest, intptr_t(UserRef));
}

// Clears a full commission table, keeping the rows of requests whose replies
// are still awaited (their queries would otherwise find nothing).
void TrimCommissionTable(table::TVyxTable* Table) {
  table::TVyxColumn* extRef = Table->Columns()->Find(kExtRef);
  // With no EXTREF column the awaited rows cannot be told apart, and with none awaited there is
  // nothing to keep; both cases clear everything.
  if (!extRef || AwaitedExtRefs().empty()) {
    Table->Clear();
    return;
  }
  table::TVyxTableRecordList* records = Table->Records();
  // Runs from the end so that deleting a row does not shift the ones still to be visited.
  for (int i = records->Count() - 1; i >= 0; --i) {
    table::TVyxRecord* row = records->GetRecord(i);
    if (!AwaitedExtRefs().count(table::AsString(row, extRef))) row->Delete();
  }
}

// The rows of a table whose primary key begins with Prefix, in key order.
std::vector<table::TVyxRecord*> RowsWithKeyPrefix(table::TVyxTable* Table, const std::vector<rtl::Variant>& Prefix) {
  // Compares key columns with the prefix as text. With a key "SECBOARD;SECCODE;DATE" and two
  // prefix values, the first two columns must match and the dates vary. A prefix longer than the
  // key, or a key name with no column, gives no rows.
  std::vector<table::TVyxRecord*> rows;
  const QStringList keyNames = Table->PrimaryKey().split(QRegularExpression(QStringLiteral("[,;]")),
                                                         Qt::SkipEmptyParts);
  if (keyNames.size() < int(Prefix.size())) return rows;
  std::vector<table::TVyxColumn*> keys;
  for (size_t i = 0; i < Prefix.size(); ++i) keys.push_back(Table->Columns()->Find(keyNames[int(i)].trimmed()));
  table::TVyxView* view = Table->PrimaryView() ? Table->PrimaryView() : Table->DefaultView();
  table::TVyxViewRecords* records = view->Records();
  for (int i = 0; i < records->Count(); ++i) {
    table::TVyxRecord* row = records->GetItem(i);
    bool match = true;
    for (size_t k = 0; k < keys.size() && match; ++k)
      match = keys[k] && table::AsString(row, keys[k]) == Prefix[k].ToString();
    if (match) rows.push_back(row);
    else if (!rows.empty()) break;  // key order: the rows of one prefix are together
  }
  return rows;
}

// A missing column and a null field both count as 0, so callers cannot tell them from a real zero.
double DoubleOrZero(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  return !Column || Row->GetIsNullC(Column) ? 0.0 : table::AsDouble(Row, Column);
}

// Drops the time of day: 45000.75 becomes 45000.
rtl::TDateTime DatePart(rtl::TDateTime Value) { return std::floor(Value); }

}  // namespace


// ---- commission ----

bool TCommissionManager::CanQueryCommission(bool Negdeal) { return StoreTable(CommissionTable(Negdeal)) != nullptr; }

// The enum's value is the index into the letters: 0 gives a space, 1 "R", 2 "C", 3 "B". Reordering
// the enum would change what is sent.
QString TCommissionManager::RepoFlagText(TCcpRepoFlag RepoFlag) {
  static const QString kLetters = QStringLiteral(" RCB");
  return kLetters.mid(int(RepoFlag), 1);
}

// Gives "1", "2", "3" and so on, unique within the process; the cut to twelve characters leaves
// numbers up to 999999999999 whole.
QString TCommissionManager::NextExtRef() {
  static std::atomic<uint64_t> counter{0};
  return QString::number(counter.fetch_add(1, std::memory_order_relaxed) + 1).left(12);
}

bool TCommissionManager::Awaited(const QString& ExtRef) { return AwaitedExtRefs().count(ExtRef) > 0; }

// Writes REPOFLAG and EXTREF into the caller's Params, and QueryCommission() reads the EXTREF back
// from there. False means that the reply table is missing and nothing was sent.
bool TCommissionManager::SendCommissionRequest(TCcpRepoFlag RepoFlag, bool Negdeal, table::TVyxParams* Params,
                                               marketdata::TZarelJobDoneEvent OnDone, int64_t UserRef) {
  table::TVyxTable* reply = StoreTable(CommissionTable(Negdeal));
  if (!reply) return false;
  // Trimming comes before the send, so the new reply's row cannot be caught by it.
  if (reply->Records()->Count() >= kClearAtRows) TrimCommissionTable(reply);
  Params->Put(QStringLiteral("REPOFLAG"), RepoFlagText(RepoFlag));
  const QString extRef = NextExtRef();
  Params->Put(kExtRef, extRef);
  // Entered before the load, so that a reply arriving within SendLoad() finds its entry to erase.
  AwaitedExtRefs().insert(extRef);
  // A request the facade refuses is not awaited.
  rtl::ScopeGuard refused([&extRef] { AwaitedExtRefs().erase(extRef); });
  SendLoad(CommissionTable(Negdeal), Params,
           [extRef, OnDone = std::move(OnDone)](void* Sender, marketdata::TZarelParamedJob* Job) {
             // Erased before OnDone runs, so Awaited() already answers false inside the callback.
             // It happens for failed jobs too.
             AwaitedExtRefs().erase(extRef);
             if (OnDone) OnDone(Sender, Job);
           },
           UserRef);
  // Reached only if SendLoad() did not throw; from here the reply, or the guard in
  // QueryCommission(), removes the entry.
  refused.Cancel();
  return true;
}

bool TCommissionManager::HandleCommissionReply(bool Negdeal, marketdata::TZarelParamedJob* aJob,
                                               double& Commission) {
  Commission = 0;
  if (!aJob || !aJob->Success() || !aJob->Params()) return false;
  table::TVyxTable* reply = StoreTable(CommissionTable(Negdeal));
  if (!reply || reply->PrimaryKey().isEmpty()) return false;
  // Finds the row by primary key, taking the EXTREF from the job's own parameters, so replies may
  // come in any order. A row with a null COMMISSION is still a success, with 0.
  table::TVyxRecord* row = reply->Records()->Find({aJob->Params()->Get(kExtRef)});
  table::TVyxColumn* commission = reply->Columns()->Find(QStringLiteral("COMMISSION"));
  if (!row || !commission) return false;
  Commission = DoubleOrZero(row, commission);
  return true;
}

bool TCommissionManager::QueryCommission(TCcpRepoFlag RepoFlag, bool Negdeal, table::TVyxParams* Params,
                                         double& Commission) {
  Commission = 0;
  TQueryHandler handler;
  double result = 0;
  // Declared after handler and result, so it is destroyed before them and the registry never
  // points at a dead handler.
  TQueryRegistration registration(handler);
  auto onDone = registration.OnDone([Negdeal, &result](marketdata::TZarelParamedJob* Job) {
    return HandleCommissionReply(Negdeal, Job, result);
  });
  if (!SendCommissionRequest(RepoFlag, Negdeal, Params, std::move(onDone), 0)) return false;
  // A request that ends without its reply is no longer awaited.
  const QString extRef = Params->Get(kExtRef).ToString();
  // Covers a wait cut short by a lost connection: otherwise TrimCommissionTable() would keep
  // sparing this EXTREF. After a normal reply the entry is gone already and the erase does
  // nothing.
  rtl::ScopeGuard forget([&extRef] { AwaitedExtRefs().erase(extRef); });
  Await(handler);
  if (!(handler.fLoaded && handler.fSuccess)) return false;
  Commission = result;
  return true;
}

// ---- REPO order parameters ----

bool TBenchmarkManager::CanQueryBenchmark() { return StoreTable(kRepoOrderParams) != nullptr; }

void TBenchmarkManager::SendBenchmarkRequest(table::TVyxParams* Params, marketdata::TZarelJobDoneEvent OnDone,
                                             int64_t UserRef) {
  // Rows of earlier replies are lost here, so their points must have been copied out before the
  // next request.
  if (table::TVyxTable* reply = StoreTable(kRepoOrderParams)) reply->Clear();
  const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // Milliseconds cut to 32 bits, at most ten digits; the number wraps after about 49.7 days.
  Params->Put(kExtRef, QString::number(uint32_t(ticks.count())));
  SendLoad(kRepoOrderParams, Params, std::move(OnDone), UserRef);
}

// Empties the outputs first, so a false return leaves nothing stale. True means only that rows
// with this EXTREF exist; both point lists can still be empty.
bool TBenchmarkManager::HandleBenchmarkReply(const rtl::Variant& ExtRef, TBenchmarkPoints& BenchmarkPoints,
                                             TPaymentPoints& PaymentPoints, TOpenRepoInfo& OpenRepoInfo) {
  BenchmarkPoints.clear();
  PaymentPoints.clear();
  OpenRepoInfo = TOpenRepoInfo{};
  marketdata::IIvraFacade* facade = RMSessionHost().Facade();
  // With no facade today is 0, and the day counts below become the plain day numbers of the dates.
  const rtl::TDateTime today = facade ? DatePart(facade->TradeSessionDate()) : 0;
  table::TVyxTable* reply = StoreTable(kRepoOrderParams);
  if (!reply || reply->PrimaryKey().isEmpty()) return false;
  const std::vector<table::TVyxRecord*> rows = RowsWithKeyPrefix(reply, {ExtRef});
  if (rows.empty()) return false;
  table::TVyxTableColumnList* columns = reply->Columns();
  auto need = [columns](const char* Name) {
    return static_cast<table::TVyxColumn*>(columns->ItemByName(QString::fromLatin1(Name)));
  };
  auto find = [columns](const char* Name) { return columns->Find(QString::fromLatin1(Name)); };
  table::TVyxColumn* date = need("RM_DATE");
  table::TVyxColumn* value = need("RM_VALUE");
  table::TVyxColumn* repo2Value = need("REPO2VALUE");
  table::TVyxColumn* open2Value = find("OPENREPO2VALUE");
  table::TVyxColumn* open3Income = find("OPENREPO3INCOME");
  table::TVyxColumn* open2Date = find("OPENREPO2DATE");
  table::TVyxColumn* open3Date = find("OPENREPO3DATE");
  table::TVyxColumn* interim = find("INTERIMPOSITIONTYPE");
  for (table::TVyxRecord* row : rows) {
    // Taken from the first row alone, and only when all four columns exist.
    if (!OpenRepoInfo.HasOpenRepoInfo && open2Value && open3Income && open2Date && open3Date) {
      OpenRepoInfo.HasOpenRepoInfo = true;
      OpenRepoInfo.OpenRepo2Value = DoubleOrZero(row, open2Value);
      OpenRepoInfo.OpenRepo3Income = DoubleOrZero(row, open3Income);
      OpenRepoInfo.OpenRepo2Date = DatePart(table::AsDate(row, open2Date));
      OpenRepoInfo.OpenRepo3Date = DatePart(table::AsDate(row, open3Date));
    }
    const rtl::TDateTime pointDate = DatePart(table::AsDate(row, date));
    // Distance without sign: with today at 45000, points at 45010 and 44990 both give 10.
    const int days = int(std::abs(pointDate - today));
    const double v1 = DoubleOrZero(row, value), v2 = DoubleOrZero(row, repo2Value);
    const QString kind = interim ? table::AsString(row, interim) : QString();
    // Without the INTERIMPOSITIONTYPE column each row is a benchmark point. With it, "B" goes to
    // the benchmarks, "I" to the payments, and a row of another kind is dropped.
    if (!interim || kind == QStringLiteral("B")) BenchmarkPoints.push_back({pointDate, days, v1, v2});
    else if (kind == QStringLiteral("I")) PaymentPoints.push_back({pointDate, days, v1, v2});
  }
  return true;
}

bool TBenchmarkManager::QueryBenchmark(table::TVyxParams* Params, TBenchmarkPoints& BenchmarkPoints,
                                       TPaymentPoints& PaymentPoints, TOpenRepoInfo& OpenRepoInfo) {
  TBenchmarkPoints benchmarks;
  TPaymentPoints payments;
  TOpenRepoInfo open;
  TQueryHandler handler;
  TQueryRegistration registration(handler);
  SendBenchmarkRequest(Params, registration.OnDone([&](marketdata::TZarelParamedJob* Job) {
    return HandleBenchmarkReply(Job->Params() ? Job->Params()->Get(kExtRef) : rtl::Variant(), benchmarks, payments,
                                open);
  }), 0);
  Await(handler);
  const bool success = handler.fLoaded && handler.fSuccess;
  // On failure the caller's previous contents are replaced by empty values, not kept.
  BenchmarkPoints = success ? benchmarks : TBenchmarkPoints{};
  PaymentPoints = success ? payments : TPaymentPoints{};
  OpenRepoInfo = success ? open : TOpenRepoInfo{};
  return success;
}

// ---- security calendar ----

bool TSecCalendarManager::CanQueryCalendar() { return StoreTable(kSecCalendar) != nullptr; }

// Caps the count at the largest number that fits the NUMDATES field: two digits, the default, turn
// 250 into 99, while a three-digit field lets 250 through.
int64_t TSecCalendarManager::RequestedDates(marketdata::TZarelIface* Market, int NumDates) {
  int width = 2;
  if (marketdata::TZarelMessage* description = Market ? Market->Tables()->FindMessage(kSecCalendar) : nullptr)
    if (marketdata::TZarelField* field = description->Input()->FindField(QStringLiteral("NUMDATES")))
      width = std::clamp(int(field->Size()), 0, 15);
  int64_t limit = 1;
  for (int i = 0; i < width; ++i) limit *= 10;
  return std::min<int64_t>(NumDates, limit - 1);
}

void TSecCalendarManager::SendCalendarRequest(const table::TVyxParams* Params, marketdata::TZarelJobDoneEvent OnDone,
                                              int64_t UserRef) {
  SendLoad(kSecCalendar, Params, std::move(OnDone), UserRef);
}

// Matches rows by board and code, not by a request number, so it returns all the dates the table
// holds for that pair, in key order and without time of day.
bool TSecCalendarManager::HandleCalendarReply(const table::TVyxParams* Params, std::vector<rtl::TDateTime>& Calendar) {
  Calendar.clear();
  table::TVyxTable* reply = StoreTable(kSecCalendar);
  if (!reply || reply->PrimaryKey().isEmpty() || !Params) return false;
  const std::vector<table::TVyxRecord*> rows =
      RowsWithKeyPrefix(reply, {Params->Get(QStringLiteral("SECBOARD")), Params->Get(QStringLiteral("SECCODE"))});
  if (rows.empty()) return false;
  auto* date = static_cast<table::TVyxColumn*>(reply->Columns()->ItemByName(QStringLiteral("DATE")));
  for (table::TVyxRecord* row : rows) Calendar.push_back(DatePart(table::AsDate(row, date)));
  return true;
}

bool TSecCalendarManager::QueryCalendar(const rtl::Variant& SecBoard, const rtl::Variant& SecCode, int NumDates,
                                        std::vector<rtl::TDateTime>& Calendar) {
  Calendar.clear();
  marketdata::IIvraFacade* facade = RMSessionHost().Facade();
  table::TVyxParams params;
  params.Put(QStringLiteral("SECBOARD"), SecBoard);
  params.Put(QStringLiteral("SECCODE"), SecCode);
  // Without a facade there is no field description, and the two-digit default applies.
  params.Put(QStringLiteral("NUMDATES"), RequestedDates(facade ? facade->Market() : nullptr, NumDates));
  std::vector<rtl::TDateTime> dates;
  TQueryHandler handler;
  TQueryRegistration registration(handler);
  SendCalendarRequest(&params, registration.OnDone([&dates](marketdata::TZarelParamedJob* Job) {
    return HandleCalendarReply(Job->Params(), dates);
  }), 0);
  Await(handler);
  // A missing SEC_CALENDAR table is not checked before the send; it shows up here, as
  // HandleCalendarReply() then reports false.
  if (!(handler.fLoaded && handler.fSuccess)) return false;
  Calendar = std::move(dates);
  return true;
}

}  // namespace risk
