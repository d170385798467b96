/*
 * Asks the trading system for a security's price limits and picks the answer out of the store.
 * Query remembers its arguments and the time of sending, and drops an equal request that follows
 * too soon; otherwise it loads the limits table through the facade with the caller's completion.
 * Get is meant for that completion: it takes board and code from the job's parameters, finds the
 * matching row and leaves the result in Lower and Upper.
 */
#include "windows/price_move_limit.h"

#include <chrono>

#include "rtl/exceptions.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace windows {

namespace {

// In milliseconds. The bound itself still counts as a repeat: an equal query 1000 ms after the
// last is dropped, one after 1001 ms is sent.
constexpr int64_t kRepeatInterval = 1000;

QString LimitText(const char* Text) { return QString::fromLatin1(Text); }

// Empty and Null equal only themselves; anything else compares after taking
// the remembered value's type, and a value that cannot take it differs.
bool SameQueryValue(const rtl::Variant& Remembered, const rtl::Variant& Value) {
  if (Remembered.IsEmpty() || Value.IsEmpty()) return Remembered.IsEmpty() && Value.IsEmpty();
  if (Remembered.IsNull() || Value.IsNull()) return Remembered.IsNull() && Value.IsNull();
  // Converting the new value to the remembered type lets a number 10 match a remembered text "10".
  try {
    return rtl::VarAsType(Value, Remembered.Type()) == Remembered;
  } catch (const rtl::Exception&) {
    // Not convertible: a different query.
    return false;
  }
}

}  // namespace

int64_t SteadyClockMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TPriceMoveLimit::TPriceMoveLimit(marketdata::IIvraFacade* Facade, table::TVyxStore* Store, TMonotonicClock Clock)
    : Upper(rtl::Variant::Null()), Lower(rtl::Variant::Null()), fFacade(Facade), fStore(Store),
      fClock(std::move(Clock)) {}

void TPriceMoveLimit::Query(const rtl::Variant& aSecBoard, const rtl::Variant& aSecCode,
                            const rtl::Variant& aSettleCode, const rtl::Variant& aDiscount,
                            const rtl::Variant& aRepoTerm, const rtl::Variant& aOpenRepo,
                            const rtl::Variant& aBenchmark, marketdata::TZarelJobDoneEvent aOnDone, int64_t aUserRef) {
  const int64_t now = fClock();
  // A dropped repeat returns before aOnDone is passed on, so it brings no completion of its own.
  // fQueried keeps the very first query from being compared with fields that were never set.
  if (fQueried && SameQueryValue(fSecBoard, aSecBoard) && SameQueryValue(fSecCode, aSecCode) &&
      SameQueryValue(fSettleCode, aSettleCode) && SameQueryValue(fDiscount, aDiscount) &&
      SameQueryValue(fRepoTerm, aRepoTerm) && SameQueryValue(fOpenRepo, aOpenRepo) &&
      SameQueryValue(fBenchmark, aBenchmark) && now - fLastQueryTime <= kRepeatInterval)
    return;
  fSecBoard = aSecBoard;
  fSecCode = aSecCode;
  fSettleCode = aSettleCode;
  fDiscount = aDiscount;
  fRepoTerm = aRepoTerm;
  fOpenRepo = aOpenRepo;
  fBenchmark = aBenchmark;
  table::TVyxParams params;
  params.Add(LimitText("SECBOARD"), aSecBoard);
  params.Add(LimitText("SECCODE"), aSecCode);
  params.Add(LimitText("SETTLECODE"), aSettleCode);
  params.Add(LimitText("DISCOUNT"), aDiscount);
  params.Add(LimitText("REPOTERM"), aRepoTerm);
  // Empty and Null are ruled out before the text is read. "y" and "Y" both give "Y"; anything else
  // is sent as a single space, not as an empty text.
  const bool openRepo = !aOpenRepo.IsEmpty() && !aOpenRepo.IsNull() &&
                        aOpenRepo.ToString().toUpper() == LimitText("Y");
  params.Add(LimitText("ISOPENREPO"), rtl::Variant(openRepo ? LimitText("Y") : LimitText(" ")));
  params.Add(LimitText("BENCHMARK"), aBenchmark);
  if (fFacade)
    fFacade->LoadTable(LimitText("PRICEMOVELIMIT"), &params, true, std::move(aOnDone), marketdata::tltInfoRequest,
                       intptr_t(aUserRef));
  // Stamped after LoadTable has returned: if the first load raises, fQueried stays false and the
  // next attempt is sent.
  fLastQueryTime = now;
  fQueried = true;
}

void TPriceMoveLimit::Get(marketdata::TZarelParamedJob* aJob) {
  // Reset before the checks, so an early return never leaves the limits of an earlier answer
  // behind.
  Lower = rtl::Variant::Null();
  Upper = rtl::Variant::Null();
  table::TVyxTable* limits = fStore ? fStore->Tables()->GetTable(LimitText("PRICEMOVELIMIT")) : nullptr;
  if (!limits || !aJob || !aJob->Success() || !aJob->Params() || aJob->Params()->Count() == 0) return;
  const rtl::Variant board = aJob->Params()->GetValue(LimitText("SECBOARD"));
  const rtl::Variant code = aJob->Params()->GetValue(LimitText("SECCODE"));
  table::TVyxColumn* cBoard = limits->Columns()->GetName(LimitText("SECBOARD"));
  table::TVyxColumn* cCode = limits->Columns()->GetName(LimitText("SECCODE"));
  table::TVyxViewRecords* rows = limits->DefaultView()->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    table::TVyxRecord* row = rows->GetItem(i);
    // The row's values are converted to the type of the job's parameters, and the first row that
    // matches both is taken.
    if (SameQueryValue(board, row->GetDataC(cBoard)) && SameQueryValue(code, row->GetDataC(cCode))) {
      Lower = row->GetDataN(LimitText("LOWERLIMIT"));
      Upper = row->GetDataN(LimitText("UPPERLIMIT"));
      return;
    }
  }
}

}  // namespace windows
