/*
 * Answers settlement date questions from rows already in the tables and, when these are missing or
 * stale, queues one load per security that later callers can join. A question finds a row and lets
 * IsActual judge it; a row that fails leads to RequestSettleCodes. A security's key is in
 * fRequestedSSC from the request on and also in fAnsweredSSC once LoadCompleted has run, and the
 * two together decide whether to ask, wait or give up. ForgetRequest, reached through a stale row
 * or a reset, removes an answered key from both and so allows a new load.
 */
#include "marketdata/reference/settle_codes.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

#include "marketdata/library/facade_calls.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "table/canonical_text.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"

namespace marketdata {

using table::TVyxRecord;

namespace {

const QString kSSCTableName = QStringLiteral("SEC_SETTLECODE");
// Rows older than this many whole seconds are stale.
constexpr int64_t kFreshSeconds = 300;

// Key of fRequestedSSC and fAnsweredSSC. LoadCompleted builds it again from the job's parameters,
// so both sides must form it the same way.
QString SecurityKey(const rtl::Variant& SecBoard, const rtl::Variant& SecCode) {
  return SecBoard.ToString() + SecCode.ToString();
}

bool HasValue(const rtl::Variant& V) { return !V.IsNull() && !V.IsEmpty(); }

// Whole seconds between two times of day.
int64_t WholeSecondsBetween(rtl::TDateTime A, rtl::TDateTime B) {
  // The times are fractions of a day, hence 86400000 milliseconds. Rounding to milliseconds before
  // the division keeps a floating-point difference of 999.9999 ms from counting as 0 seconds
  // instead of 1.
  const int64_t ms = std::llround(std::fabs(A - B) * 86400000.0);
  return ms / 1000;
}

// Drops the whole days: 45000.75 becomes 0.75, which is 18:00.
rtl::TDateTime TimeOfDay(rtl::TDateTime Value) { return Value - std::floor(Value); }

}  // namespace

// ---- Waiting observers

void TSettleCodesObservers::Add(ISettleCodesObserver* Observer) {
  // The component is stored now because the observer can no longer be asked for it once it is
  // being destroyed. Using this list as the context of the connection also ends the connection
  // when the list goes first.
  QObject* component = Observer->ObserverComponent();
  fList.push_back({Observer, component});
  if (component)
    connect(component, &QObject::destroyed, this, [this](QObject* Gone) { Notification(Gone); });
}

// Runs from the component's QObject destructor, so the pointer is only compared and never used.
// One component may stand behind several entries; going backwards lets each be erased without
// shifting those still to be visited.
void TSettleCodesObservers::Notification(QObject* Component) {
  for (size_t i = fList.size(); i-- > 0;)
    if (fList[i].Component == Component) fList.erase(fList.begin() + std::ptrdiff_t(i));
}

void TSettleCodesObservers::NotifyAll(bool Success, table::TVyxParams* Params) {
  // Iterates over a copy, since a callback may change fList. Each copied entry is looked up in
  // fList again before its call, which skips observers withdrawn in the meantime.
  const std::vector<TEntry> waiting = fList;
  // An observer that calls ResetSettleCodes for this security erases the map entry that owns this
  // list, as the key already counts as answered. The QPointer then turns null and no member is
  // touched again.
  QPointer<TSettleCodesObservers> self(this);
  for (const TEntry& e : waiting) {
    // An observer may destroy another one (or this list) while it is told.
    if (!self) return;
    const auto still = std::find_if(fList.begin(), fList.end(),
                                    [&](const TEntry& x) { return x.Observer == e.Observer; });
    if (still == fList.end()) continue;
    e.Observer->SettleCodesLoaded(Success, Params);
  }
  if (!self) return;
  // The list object stays in fRequestedSSC after the answer, so its connections would otherwise
  // outlive the wait.
  for (const TEntry& e : fList)
    if (e.Component) disconnect(e.Component, &QObject::destroyed, this, nullptr);
  fList.clear();
}

// ---- Settlement codes

TSecSettleCodes::TSecSettleCodes(IIvraFacade* aManager, table::TVyxTable* aSecTable, table::TVyxTable* aSSCTable)
    : fManager(aManager), fSecTable(aSecTable), fSSCTable(aSSCTable),
      fAlive(std::make_shared<TSecSettleCodes*>(this)) {
  VYX_ASSERT(fManager);
  VYX_ASSERT(fSecTable);
  // Columns are looked up once here and may be null; the methods that depend on optional ones test
  // them before use.
  cSecSettleCode = fSecTable->Columns()->Find(QStringLiteral("SETTLECODE"));
  cSecSettleDate = fSecTable->Columns()->Find(QStringLiteral("SETTLEDATE"));
  if (!fSSCTable) return;
  table::TVyxTableColumnList* c = fSSCTable->Columns();
  fSSCColumns.cSecBoard = c->Find(QStringLiteral("SECBOARD"));
  fSSCColumns.cSecCode = c->Find(QStringLiteral("SECCODE"));
  fSSCColumns.cSettleCode = c->Find(QStringLiteral("SETTLECODE"));
  fSSCColumns.cRepoTerm = c->Find(QStringLiteral("REPOTERM"));
  fSSCColumns.cAccruedInt = c->Find(QStringLiteral("ACCRUEDINT"));
  fSSCColumns.cAccruedInt2 = c->Find(QStringLiteral("ACCRUEDINT2"));
  fSSCColumns.cSettleDate = c->Find(QStringLiteral("SETTLEDATE"));
  fSSCColumns.cSettleDate2 = c->Find(QStringLiteral("SETTLEDATE2"));
  fSSCColumns.cUpdateTime = c->Find(QStringLiteral("UPDATETIME"));
  // The sort order lets NextSettleDate2 step to a neighbouring row to find the next second date of
  // the same code.
  if (fSSCColumns.cSettleDate2)
    fSettleDatesView.reset(fSSCTable->Select(QStringLiteral("SECBOARD,SECCODE,SETTLECODE,SETTLEDATE2"), QString()));
}

// Load callbacks hold only a weak pointer to fAlive. Clearing the value also covers a callback
// that has already locked it.
TSecSettleCodes::~TSecSettleCodes() { *fAlive = nullptr; }

void TSecSettleCodes::LoadFromCache() {
  if (fLoadedFromCache) return;
  // Set before the load, so a nested call returns at once and the cache is read at most once per
  // object.
  fLoadedFromCache = true;
  if (fSSCTable) fManager->LoadTableFromCache(fSSCTable);
}

// Tells whether the security is free to be requested. An answered request is forgotten and gives
// true, a key never requested gives true, and a request still under way is kept and gives false,
// so no second load is started beside it.
bool TSecSettleCodes::ForgetRequest(const QString& Key) {
  if (fAnsweredSSC.erase(Key)) {
    fRequestedSSC.erase(Key);
    return true;
  }
  return fRequestedSSC.find(Key) == fRequestedSSC.end();
}

// Not a pure test: a stale row whose request was already answered makes that request forgotten, so
// the caller can load again. While a request is under way, a stale row still counts as actual and
// is served until the new rows arrive. A missing row is never actual, and without an UPDATETIME
// column every existing row is.
bool TSecSettleCodes::IsActual(TVyxRecord* Row) {
  if (!Row) return false;
  table::TVyxColumn* updated = fSSCColumns.cUpdateTime;
  if (!updated) return true;
  // Only times of day are compared. A row of 10:00:00 is still fresh at 10:05:00, exactly 300
  // seconds later, and stale at 10:05:01.
  const bool stale =
      Row->GetIsNullC(updated) ||
      WholeSecondsBetween(table::AsTime(Row, updated), TimeOfDay(fManager->SystemDateTime())) > kFreshSeconds;
  if (!stale) return true;
  return !ForgetRequest(SecurityKey(Row->GetDataC(fSSCColumns.cSecBoard), Row->GetDataC(fSSCColumns.cSecCode)));
}

// Values may hold fewer items than the primary key has columns, which is how the three Find
// overloads share this search. The table must exist; without a primary view the answer is nullptr.
TVyxRecord* TSecSettleCodes::FindKey(const std::vector<rtl::Variant>& Values) {
  VYX_ASSERT(fSSCTable, "SEC_SETTLECODE is not available");
  table::TVyxView* primary = fSSCTable->PrimaryView();
  if (!primary) return nullptr;
  // The first of the rows with these leading key values.
  const int index = primary->Find(Values, table::TVyxLocateOptions{table::loNearest});
  return index < 0 ? nullptr : primary->Records()->GetItem(index);
}

// Also serves as the probe for whether a security has usable rows at all, in RequestSettleCodes
// and SettleCodesState.
TVyxRecord* TSecSettleCodes::Find(const rtl::Variant& SecBoard, const rtl::Variant& SecCode) {
  return FindKey({SecBoard, SecCode});
}

TVyxRecord* TSecSettleCodes::Find(const rtl::Variant& SecBoard, const rtl::Variant& SecCode,
                                  const rtl::Variant& SettleCode) {
  return FindKey({SecBoard, SecCode, SettleCode});
}

TVyxRecord* TSecSettleCodes::Find(const rtl::Variant& SecBoard, const rtl::Variant& SecCode,
                                  const rtl::Variant& SettleCode, const rtl::Variant& RepoTerm) {
  return FindKey({SecBoard, SecCode, SettleCode, RepoTerm});
}

TSettleCodesResult TSecSettleCodes::GetSettleDate(const rtl::Variant& SecBoard, const rtl::Variant& SecCode,
                                                  const rtl::Variant& SettleCode, const rtl::Variant& RepoTerm,
                                                  rtl::TDateTime& SettleDate, rtl::TDateTime* SettleDate2,
                                                  ISettleCodesObserver* Observer) {
  LoadFromCache();
  // Shortcut without SEC_SETTLECODE: when the code asked for is the security's own, its row in the
  // securities table already holds the date. That row gives no second date here, so a caller who
  // wants one takes the longer way.
  if (!SettleDate2 && cSecSettleCode && cSecSettleDate) {
    TVyxRecord* sec = fSecTable->PrimaryView() ? fSecTable->Records()->Find({SecBoard, SecCode}) : nullptr;
    if (sec && table::SafeVarSameValue(SettleCode, sec->GetDataC(cSecSettleCode)) &&
        !sec->GetIsNullC(cSecSettleDate)) {
      SettleDate = table::AsDate(sec, cSecSettleDate);
      return scFound;
    }
  }
  // Returns with SettleDate and SettleDate2 untouched, unlike the fallback further down, which
  // sets them.
  if (!fSSCTable || !fSSCColumns.cSettleDate) return scNotDefined;
  TVyxRecord* row;
  // The search uses only the leading values that are given. A REPO term without a settlement code
  // would leave a gap in the key, so that combination is refused by the assertion.
  if (!HasValue(RepoTerm)) {
    row = HasValue(SettleCode) ? Find(SecBoard, SecCode, SettleCode) : Find(SecBoard, SecCode);
  } else {
    VYX_ASSERT(HasValue(SettleCode), "GetSettleDate called with invalid arguments: SettleCode = NULL, REPOTERM <> NULL");
    row = Find(SecBoard, SecCode, SettleCode, RepoTerm);
  }
  if (IsActual(row)) {
    SettleDate = table::AsDate(row, fSSCColumns.cSettleDate);
    if (SettleDate2)
      *SettleDate2 = fSSCColumns.cSettleDate2 && !row->GetIsNullC(fSSCColumns.cSettleDate2)
                         ? table::AsDate(row, fSSCColumns.cSettleDate2)
                         : 0.0;
    return scFound;
  }
  // The session date stands in while the rows are loading or when there are none, so the caller
  // must look at the result before treating it as the settlement date.
  SettleDate = fManager->TradeSessionDate();
  if (SettleDate2) *SettleDate2 = 0;
  const TSettleCodesResult result = RequestSettleCodes(SecBoard, SecCode, Observer);
  // RequestSettleCodes checks only the first row of the security. It can report scFound although
  // the code or term asked for has no row, and for this question that means scNotDefined.
  return result == scFound ? scNotDefined : result;
}

TSettleCodesResult TSecSettleCodes::GetSettleDate(TVyxRecord* SecRow, const rtl::Variant& SettleCode,
                                                  const rtl::Variant& RepoTerm, rtl::TDateTime& SettleDate,
                                                  rtl::TDateTime* SettleDate2, ISettleCodesObserver* Observer) {
  if (!SecRow) return scNotDefined;
  return GetSettleDate(SecRow->GetDataN(QStringLiteral("SECBOARD")), SecRow->GetDataN(QStringLiteral("SECCODE")),
                       SettleCode, RepoTerm, SettleDate, SettleDate2, Observer);
}

// Searches in the reverse direction, from a pair of dates to a row. Row is set only together with
// scFound and is nullptr otherwise.
TSettleCodesResult TSecSettleCodes::FindSettleDates(const rtl::Variant& SecBoard, const rtl::Variant& SecCode,
                                                    const rtl::Variant& SettleDate, const rtl::Variant& SettleDate2,
                                                    const rtl::Variant& SettleCode, TVyxRecord*& Row,
                                                    ISettleCodesObserver* Observer) {
  LoadFromCache();
  Row = nullptr;
  if (!fSSCTable || !fSSCColumns.cSettleDate) return scNotDefined;
  TVyxRecord* taken = nullptr;
  {
    table::TVyxParams params;
    params.Add(QStringLiteral("SECBOARD"), SecBoard);
    params.Add(QStringLiteral("SECCODE"), SecCode);
    params.Add(QStringLiteral("SETTLEDATE"), SettleDate);
    params.Add(QStringLiteral("SETTLEDATE2"), SettleDate2);
    table::TParamsFilter filter(fSSCTable);
    filter.Setup(&params);
    table::VyxPtr<table::TVyxView> view(fSSCTable->SelectA(
        QStringLiteral("SETTLEDATE,SETTLEDATE2"), QString(),
        [&filter](table::TVyxView*, TVyxRecord* R, bool& Accept) { Accept = filter.Match(R); }, false));
    table::TVyxViewRecords* rows = view->Records();
    // Goes from the last row to the first and stops at the preferred code. If rows 0 and 2 of
    // three have it, row 2 is taken; if none has it, the loop ends with row 0, so any code with
    // these dates is accepted.
    for (int i = rows->Count(); i-- > 0;) {
      taken = rows->GetItem(i);
      if (fSSCColumns.cSettleCode && table::SafeVarSameValue(SettleCode, taken->GetDataC(fSSCColumns.cSettleCode)))
        break;
    }
  }
  if (IsActual(taken)) {
    Row = taken;
    return scFound;
  }
  const TSettleCodesResult result = RequestSettleCodes(SecBoard, SecCode, Observer);
  // As in GetSettleDate: the security may have fresh rows, but none with these dates.
  return result == scFound ? scNotDefined : result;
}

TSettleCodesResult TSecSettleCodes::RequestSettleCodes(const rtl::Variant& SecBoard, const rtl::Variant& SecCode,
                                                       ISettleCodesObserver* Observer) {
  LoadFromCache();
  // Comes before the state of the connection, so rows already present are found offline as well.
  if (fSSCTable && IsActual(Find(SecBoard, SecCode))) return scFound;
  if (!fSSCTable || fManager->State() != mcsConnected) return scNotDefined;
  const QString key = SecurityKey(SecBoard, SecCode);
  TSettleCodesObservers* observers;
  const auto requested = fRequestedSSC.find(key);
  if (requested != fRequestedSSC.end()) {
    // Asked and answered, yet no actual row: asking again would bring nothing new. This holds
    // until ForgetRequest removes the key.
    if (fAnsweredSSC.count(key)) return scNotDefined;
    // A load for this security is under way, so the observer joins its list instead of starting
    // another.
    observers = requested->second.get();
  } else {
    observers = fRequestedSSC.emplace(key, std::make_unique<TSettleCodesObservers>()).first->second.get();
    // A load that could not be queued leaves the security not asked, so a
    // later question tries again instead of waiting for ever.
    rtl::ScopeGuard forget([&] { fRequestedSSC.erase(key); });
    table::TVyxParams params;
    params.Add(QStringLiteral("SECBOARD"), SecBoard);
    params.Add(QStringLiteral("SECCODE"), SecCode);
    // The load may finish after this object is gone, so the callback must not capture this
    // directly.
    std::weak_ptr<TSecSettleCodes*> alive = fAlive;
    fManager->LoadTable(
        kSSCTableName, &params, true,
        [alive](void*, TZarelParamedJob* Job) {
          if (auto self = alive.lock(); self && *self) (*self)->LoadCompleted(Job);
        },
        tltInfoRequest, 0);
    forget.Cancel();
  }
  // An observer is optional; without one the load still runs and a later call finds the rows.
  // scFound and scNotDefined are returned without registering it, so only scLoading promises a
  // notification.
  if (Observer) observers->Add(Observer);
  return scLoading;
}

TSettleCodesResult TSecSettleCodes::RequestSettleCodes(TVyxRecord* SecRow, ISettleCodesObserver* Observer) {
  if (!SecRow) return scNotDefined;
  return RequestSettleCodes(SecRow->GetDataN(QStringLiteral("SECBOARD")), SecRow->GetDataN(QStringLiteral("SECCODE")),
                            Observer);
}

// Asks without starting a load. scLoading therefore means not answered yet, including for a
// security that was never requested. A stale row makes IsActual forget the earlier answer, so the
// state goes back to scLoading.
TSettleCodesResult TSecSettleCodes::SettleCodesState(const rtl::Variant& SecBoard, const rtl::Variant& SecCode) {
  LoadFromCache();
  if (fSSCTable && IsActual(Find(SecBoard, SecCode))) return scFound;
  if (!fSSCTable || fAnsweredSSC.count(SecurityKey(SecBoard, SecCode))) return scNotDefined;
  return scLoading;
}

TSettleCodesResult TSecSettleCodes::SettleCodesState(TVyxRecord* SecRow) {
  if (!SecRow) return scNotDefined;
  return SettleCodesState(SecRow->GetDataN(QStringLiteral("SECBOARD")), SecRow->GetDataN(QStringLiteral("SECCODE")));
}

void TSecSettleCodes::LoadCompleted(TZarelParamedJob* Job) {
  // An observer may drop the last reference while it is told.
  rtl::Ref<TSecSettleCodes> keep(RefCount() > 0 ? this : nullptr);
  table::TVyxParams* params = Job->Params();
  const QString key =
      SecurityKey(params->Get(QStringLiteral("SECBOARD")), params->Get(QStringLiteral("SECCODE")));
  // Answered before the observers hear it: an observer that asks for the
  // state must learn that a security without rows has none, not that they
  // are still loading.
  fAnsweredSSC.insert(key);
  const auto requested = fRequestedSSC.find(key);
  // The entry is kept after the notification; together with the answered key it stops repeated
  // loads of a security without rows. A failed load is recorded as answered too.
  if (requested != fRequestedSSC.end()) requested->second->NotifyAll(Job->Success(), params);
}

rtl::TDateTime TSecSettleCodes::NextSettleDate2(const rtl::Variant& SecBoard, const rtl::Variant& SecCode,
                                                const rtl::Variant& SettleCode, rtl::TDateTime Date) {
  // Without SETTLEDATE2 there are no rows to step through, so the next calendar day is the answer.
  if (!fSettleDatesView) return Date + 1;
  table::TVyxViewRecords* rows = fSettleDatesView->Records();
  const PSSCColumns c = &fSSCColumns;
  // A neighbour in the view may belong to another security or code, so it is checked before its
  // date is used.
  auto sameCode = [&](TVyxRecord* R) {
    return table::SafeVarSameValue(SecBoard, R->GetDataC(c->cSecBoard)) &&
           table::SafeVarSameValue(SecCode, R->GetDataC(c->cSecCode)) &&
           table::SafeVarSameValue(SettleCode, R->GetDataC(c->cSettleCode));
  };
  // The last row with the date, so that the next one holds a later date.
  const int exact =
      fSettleDatesView->Find(table::TVyxRowValues{SecBoard, SecCode, SettleCode, rtl::Variant::FromDate(Date)},
                             table::TVyxLocateOptions{table::loNearest, table::loLastRow});
  // With second dates 5 and 8 March for one code, Date 5 March finds the first row and returns 8
  // March from the next.
  if (exact >= 0 && exact + 1 < rows->Count() && sameCode(rows->GetItem(exact + 1)))
    return table::AsDate(rows->GetItem(exact + 1), c->cSettleDate2);
  const int first = fSettleDatesView->Find(table::TVyxRowValues{SecBoard, SecCode, SettleCode}, table::TVyxLocateOptions{table::loNearest});
  if (first >= 0 && first + 1 < rows->Count() && sameCode(rows->GetItem(first)))
    return table::AsDate(rows->GetItem(first), c->cSettleDate2);
  return Date + 1;
}

void TSecSettleCodes::ResetSettleCodes(const rtl::Variant& SecBoard, const rtl::Variant& SecCode) {
  if (fSSCTable) {
    table::TVyxParams params;
    params.Add(QStringLiteral("SECBOARD"), SecBoard);
    params.Add(QStringLiteral("SECCODE"), SecCode);
    fManager->ClearTableForParams(fSSCTable, &params);
  }
  // Lets the next question load the rows anew. A request still under way is kept, and its
  // observers are told when it completes.
  ForgetRequest(SecurityKey(SecBoard, SecCode));
}

void TSecSettleCodes::ResetSettleCodes(TVyxRecord* SecRow) {
  if (!SecRow) return;
  ResetSettleCodes(SecRow->GetDataN(QStringLiteral("SECBOARD")), SecRow->GetDataN(QStringLiteral("SECCODE")));
}

// Without SEC_SETTLECODE the object is still usable: GetSettleDate can answer from the securities
// table, and other questions with a result code give scNotDefined.
rtl::Ref<ISecSettleCodes> CreateSecSettleCodes(table::TVyxStore* Store, IIvraFacade* Manager) {
  table::TVyxTable* secs = Store->Tables()->GetTable(QStringLiteral("SECURITIES"));
  return rtl::Ref<ISecSettleCodes>(new TSecSettleCodes(Manager, secs, Store->Tables()->FindTable(kSSCTableName)));
}

rtl::Ref<ISecSettleCodes> CreateSecSettleCodes(table::TVyxStore* Store) {
  return CreateSecSettleCodes(Store, IvraFacade());
}

}  // namespace marketdata
