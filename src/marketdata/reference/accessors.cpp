/*
 * Describes the market tables' columns and answers questions about their rows, such as lot size,
 * price rounding, currency rate, event time left and account kind. Each Class() builds one static
 * description that ties column names to members, and the methods read rows through those members.
 * An optional column may be unbound, so the methods test it and fall back to another column or a
 * neutral value. Finds by key share one helper that accepts an absent table, which lets a missing
 * row flow through as null. The schedule helper also keeps a filtered view, made while binding and
 * needed later by its refresh.
 */
#include "marketdata/reference/accessors.h"

#include <cmath>
#include <vector>

#include "marketdata/library/facade_calls.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "table/canonical_text.h"
#include "table/column.h"
#include "table/error.h"
#include "table/fixed/decimal_round.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace marketdata {

using table::TFixed;
using table::TVyxColumn;
using table::TVyxRecord;
using table::VyxColumnAttribute;

namespace {

constexpr table::TVyxColumnAttributeOptions kOptional{table::caOptional};

// A column declared through Opt may leave its member null, so code has to test that member before
// reading; Req passes no such option.
VyxColumnAttribute Opt(const char* Name) { return VyxColumnAttribute(QString::fromLatin1(Name), kOptional); }
VyxColumnAttribute Req(const char* Name) { return VyxColumnAttribute(QString::fromLatin1(Name)); }

bool IsNull(TVyxRecord* Row, TVyxColumn* Column) { return Row->GetIsNullC(Column); }

// A bound flag column holding "Y".
bool IsYes(TVyxRecord* Row, TVyxColumn* Column) {
  // The whole text must equal "Y", so "y" or "Yes" is false. A null row or an unbound column is
  // false too, which lets callers pass a failed find or an optional column straight in.
  return Row && Column && table::AsString(Row, Column) == QStringLiteral("Y");
}

// The record of a table with the given primary-key values; nullptr without a table.
TVyxRecord* FindByKey(table::TVyxTable* Table, std::vector<rtl::Variant> Key) {
  // The values must follow the order of the table's primary key, for instance board before
  // security code.
  return Table ? Table->Records()->Find(Key) : nullptr;
}

// The lot from an integer lot and a divider: a divider above 1 divides; the
// result loses its trailing zeros with no lower limit on the scale.
TFixed LotOf(int64_t Lot, int64_t Divider) {
  // A divider of 1, 0 or below leaves the lot as it is, so no division by zero can happen. Lot 5
  // with divider 10 gives 0.5.
  const TFixed lot = Divider > 1 ? TFixed(Lot).DivideByInt(Divider) : TFixed(Lot);
  return lot.Normalize(-32768);
}

int64_t IntOrOne(TVyxRecord* Row, TVyxColumn* Column) {
  // An unbound column or a null counts as 1, which is neutral both as a lot and as a divider. A
  // stored 0 is returned as 0. The column is tested first because IsNull needs one.
  return !Column || IsNull(Row, Column) ? 1 : table::AsInt64(Row, Column);
}

// roundNearest leaves the switch and gets the half-up mode, as would a value outside the enum.
table::tDecimalRoundingCtrl RoundingOf(TSecuritiesTable::TRoundDirection Dir) {
  switch (Dir) {
    case TSecuritiesTable::roundDown: return table::drRndDown;
    case TSecuritiesTable::roundUp: return table::drRndUp;
    case TSecuritiesTable::roundNearest: break;
  }
  return table::drHalfUp;
}

// The first character of a master row's column, #0 when the market has no
// master table for the key (an interface without instruments or assets), the
// master table has no such column or the key refers to no row.
char16_t MasterChar(TVyxRecord* Row, TVyxColumn* Key, const QString& MasterColumn) {
  if (!Key->MasterTable()) return 0;
  // The column belongs to the master table, not to the row's own, so it is searched by name on
  // each call instead of being bound in Class().
  TVyxColumn* target = Key->MasterTable()->Columns()->Find(MasterColumn);
  if (!target) return 0;
  TVyxRecord* master = Row->GetAsRowC(Key);
  return master ? table::AsChar(master, target) : char16_t(0);
}

}  // namespace

// ---- Securities

const table::TVyxHelperClass& TSecuritiesTable::Class() {
  using S = TSecuritiesTable;
  // Built on the first call and shared by all instances afterwards. The three settlement dates go
  // into f-members because cSettleDate1() and cSettleDate2() choose among them; the other columns
  // are read directly.
  static const table::TVyxHelperClass c =
      table::TVyxHelperClass("TSecuritiesTable", &TNamedTableHelper::Class())
          .Table(QStringLiteral("SECURITIES,SECS"))
          .Column(&S::fSettleDate, {Opt("SETTLEDATE")})
          .Column(&S::fSettleDate1, {Opt("SETTLEDATE1")})
          .Column(&S::fSettleDate2, {Opt("SETTLEDATE2")})
          .Column(&S::cSecBoard, {Req("SECBOARD")})
          .Column(&S::cSecCode, {Req("SECCODE")})
          .Column(&S::cShortName, {Req("SHORTNAME")})
          .Column(&S::cFaceValue, {Req("FACEVALUE")})
          .Column(&S::cAccruedInt, {Opt("ACCRUEDINT")})
          .Column(&S::cFaceUnit, {Req("FACEUNIT")})
          .Column(&S::cCurrencyID, {Req("CURRENCYID")})
          .Column(&S::cSettleCode, {Req("SETTLECODE")})
          .Column(&S::cSecType, {Opt("SECTYPE")})
          .Column(&S::cLotSize, {Req("LOTSIZE")})
          .Column(&S::cLotSize_Int, {Opt("LOTSIZE_INT")})
          .Column(&S::cLotDivider, {Opt("LOTDIVIDER")})
          .Column(&S::cQuoteBasis, {Req("QUOTEBASIS")})
          .Column(&S::cFullCovered, {Opt("FULLCOVEREDFLAG")})
          .Column(&S::cAsset, {Req("ASSET")})
          .Column(&S::cDecimals, {Req("DECIMALS")})
          .Column(&S::cMinStep, {Req("MINSTEP")})
          .Column(&S::cPriceMinStep, {Opt("PRICEMINSTEP")})
          .Column(&S::cInstrType, {Opt("INSTRTYPE")})
          .Column(&S::cInstrFwd, {Opt("INSTRFWD")})
          .Column(&S::cBasePrice, {Opt("BASEPRICE")})
          .Column(&S::cInstrID, {Opt("INSTRID")})
          .Column(&S::cDpValIndicatorBuy, {Opt("DPVALINDICATORBUY")})
          .Column(&S::cDpValIndicatorSell, {Opt("DPVALINDICATORSELL")})
          .Column(&S::cCounterPrice, {Opt("COUNTERPRICE")})
          .Column(&S::cInValueSet, {Opt("SYS_INVALUESET")})
          .Column(&S::cExternalSec, {Opt("SYS_EXTERNALSECURITY")})
          .Column(&S::cSecName, {Opt("SECNAME")});
  return c;
}

// The key is the board, then the code; the same code may stand on several boards, so both are
// needed.
TVyxRecord* TSecuritiesTable::Find(const QString& aSecBoard, const QString& aSecCode) const {
  return FindByKey(fTable, {aSecBoard, aSecCode});
}

// Without a row the lot is 1, so multiplying by it changes nothing.
TFixed TSecuritiesTable::LotSize(TVyxRecord* aSecRow) const {
  if (!aSecRow) return TFixed(1, 0);
  // With LOTSIZE_INT bound, LOTSIZE holds the finished lot that UpdateLotSize writes, so it must
  // not be divided again. Otherwise LOTSIZE is the integer lot and the divider is applied here: 10
  // with divider 100 gives 0.1.
  if (cLotSize_Int) return table::AsFixed(aSecRow, cLotSize);
  return LotOf(IntOrOne(aSecRow, cLotSize), cLotDivider ? IntOrOne(aSecRow, cLotDivider) : 1);
}

// An unknown security ends up as a null row and therefore has a lot of 1.
TFixed TSecuritiesTable::LotSize(const QString& aSecBoard, const QString& aSecCode) const {
  return LotSize(Find(aSecBoard, aSecCode));
}

// Stores the calculated lot in LOTSIZE for LotSize to read. Without LOTSIZE_INT there is nothing
// to store, since LotSize then calculates the value itself.
void TSecuritiesTable::UpdateLotSize(TVyxRecord* aSecRow) const {
  if (!aSecRow || !cLotSize_Int) return;
  const TFixed lot = LotOf(IntOrOne(aSecRow, cLotSize_Int), cLotDivider ? IntOrOne(aSecRow, cLotDivider) : 1);
  // A stored row that is not being edited is written through its own edit.
  if (aSecRow->State() != table::rsRegular) {
    // The row is already in an edit or insert begun elsewhere, so the value joins it and the
    // posting is left to whoever began it.
    aSecRow->SetDataC(cLotSize, rtl::Variant(lot));
    return;
  }
  aSecRow->Edit();
  // If SetDataC throws, the guard abandons the edit opened above, so the row is not left in
  // editing state.
  rtl::ScopeGuard cancel([aSecRow] { aSecRow->Cancel(); });
  aSecRow->SetDataC(cLotSize, rtl::Variant(lot));
  // Disarms the guard, not the edit; otherwise the row's Cancel would also run after the
  // successful Post.
  cancel.Cancel();
  aSecRow->Post();
}

int TSecuritiesTable::Decimals(TVyxRecord* aSecRow) const {
  return aSecRow ? table::AsInteger(aSecRow, cDecimals) : 0;
}

// The official step is MINSTEP. PRICEMINSTEP serves only unofficial requests, and only where the
// table has it.
TVyxColumn* TSecuritiesTable::StepColumn(bool Official) const {
  return Official || !cPriceMinStep ? cMinStep : cPriceMinStep;
}

// A null step becomes one unit of the last decimal: 2 decimals give 0.01. A null PRICEMINSTEP goes
// straight to that value and does not try MINSTEP. Without a row the step is 1.
double TSecuritiesTable::MinStep(TVyxRecord* aSecRow, bool Official) const {
  if (!aSecRow) return 1.0;
  TVyxColumn* column = StepColumn(Official);
  if (IsNull(aSecRow, column)) return std::pow(10.0, -Decimals(aSecRow));
  return table::AsDouble(aSecRow, column);
}

int TSecuritiesTable::MinStepDecimals(TVyxRecord* aSecRow, bool Official) const {
  if (!aSecRow) return 0;
  // Trailing zeros are dropped, but the scale stops at 0: a step of 0.0500 gives 2 decimals, a
  // step of 10 gives 0.
  return table::AsFixed(aSecRow, StepColumn(Official)).Normalize(0).Scale;
}

// Rounds to the security's decimals first, then to a multiple of the step, working on whole counts
// of the last decimal so that the remainder is exact. With 2 decimals and step 0.05, the value
// 10.13 becomes 1013 against 5, remainder 3; nearest gives 1015, which is 10.15, and down gives
// 10.10. Without a row the decimals are 0 and the step is 1, so the result is a whole number.
double TSecuritiesTable::RoundToMinStep(TVyxRecord* aSecRow, double Value, bool Official,
                                        TRoundDirection RoundDir) const {
  const int d = Decimals(aSecRow);
  const long double rounded = table::DecimalRoundDouble(Value, d, RoundingOf(RoundDir));
  // Outside 0 to 15 decimals the step is not applied and the result is the decimal rounding alone.
  if (d < 0 || d > 15) return double(rounded);
  const long double p = static_cast<long double>(table::FixedPowerOfTen(d));
  // 2^126: beyond it the scaled value leaves the 128-bit range.
  constexpr long double kLimit = 8.5070591730234615866e37L;
  // The product can miss a whole number by a binary fraction; rounding it keeps the cast below
  // from cutting 1013 down to 1012.
  const long double scaled = std::roundl(rounded * p);
  // Written as a negation so that NaN, for which every comparison is false, also leaves here
  // before the integer cast.
  if (!(std::fabs(scaled) < kLimit)) return double(rounded);
  __int128 n = static_cast<__int128>(scaled);
  const long double step = std::roundl(static_cast<long double>(MinStep(aSecRow, Official)) * p);
  if (!(std::fabs(step) < kLimit)) return double(rounded);
  const __int128 s = static_cast<__int128>(step);
  // The step is 0 when the column holds 0 or when it is finer than the decimals: 0.001 at 2
  // decimals scales to 0.1 and rounds to 0. The remainder below needs a divisor other than zero.
  if (s == 0) throw rtl::EDivByZero(QString::fromLatin1(rtl::kDivByZero));
  // The remainder takes the sign of the value: -1013 against 5 leaves -3.
  const __int128 r = n % s;
  if (r != 0) {
    // Moves the count to the multiple nearer zero, 1013 to 1010 and -1013 to -1010. roundDown
    // stops here, so it rounds toward zero for negative values as well.
    n -= r;
    const __int128 absR = r < 0 ? -r : r;
    // The distances are compared without sign, and a remainder of exactly half a step moves away
    // from zero: 5 against a step of 10 goes up to 10.
    const __int128 absS = s < 0 ? -s : s;
    // Away from zero by the sign of the value itself: a value that lies below
    // one step (n now 0) keeps its sign.
    if ((RoundDir == roundNearest && 2 * absR >= absS) || RoundDir == roundUp) n += r > 0 ? absS : -absS;
  }
  return double(static_cast<long double>(n) / p);
}

// The type is read from the asset row that ASSET refers to; 0 means it could not be determined.
char16_t TSecuritiesTable::AssetType(TVyxRecord* aSecRow) const {
  if (!aSecRow || !cAsset) return 0;
  return MasterChar(aSecRow, cAsset, QStringLiteral("ASSETTYPE"));
}

// Reads INSTRTYPE from the row that INSTRID refers to, not from the security's own INSTRTYPE
// column, which is bound as cInstrType.
char16_t TSecuritiesTable::InstrType(TVyxRecord* aSecRow) const {
  if (!aSecRow || !cInstrID) return 0;
  return MasterChar(aSecRow, cInstrID, QStringLiteral("INSTRTYPE"));
}

// The ID and name are emptied before any test, so a false result leaves them empty. BenchmarkValue
// is written only on success and has meaning only after true.
bool TSecuritiesTable::IsFloatingRateBoard(TVyxRecord* aBoardRow, TFloatingRate& FloatingRate) const {
  FloatingRate.BenchmarkID.clear();
  FloatingRate.BenchmarkName.clear();
  if (!aBoardRow) return false;
  table::TVyxTableColumnList* columns = aBoardRow->Table()->Columns();
  TVyxColumn* key = columns->Find(QStringLiteral("BENCHMARK"));
  // BENCHMARKID is tried only if the board table has no BENCHMARK. Whichever is found must be a
  // lookup key, because the values come from the row it points to.
  if (!key) key = columns->Find(QStringLiteral("BENCHMARKID"));
  if (!key || !key->IsLookupKey() || IsNull(aBoardRow, key)) return false;
  TVyxRecord* benchmark = aBoardRow->GetAsRowC(key);
  // A key that is not null can still refer to a row that is not there.
  if (!benchmark) return false;
  // This BENCHMARK is a column of the looked-up table, not the board's key of the same name.
  FloatingRate.BenchmarkID = table::AsString(benchmark, QStringLiteral("BENCHMARK"));
  FloatingRate.BenchmarkName = table::AsString(benchmark, QStringLiteral("DESCRIPTION"));
  FloatingRate.BenchmarkValue = table::AsFixed(benchmark, QStringLiteral("VALUE"));
  return true;
}

bool TSecuritiesTable::IsFloatingRateBoard(const rtl::Variant& aBoardID, TFloatingRate& FloatingRate) const {
  // The boards table is reached through the master table of SECBOARD. Without one the find yields
  // null, and the call below still empties the texts and returns false.
  table::TVyxTable* boards = cSecBoard ? cSecBoard->MasterTable() : nullptr;
  return IsFloatingRateBoard(FindByKey(boards, {aBoardID}), FloatingRate);
}

bool TSecuritiesTable::IsFloatingRateSecurity(TVyxRecord* aSecRow, TFloatingRate& FloatingRate) const {
  // A missing board is passed on as null instead of returning early, so FloatingRate is reset in
  // that case too.
  TVyxRecord* board = aSecRow && cSecBoard->IsLookupKey() ? aSecRow->GetAsRowC(cSecBoard) : nullptr;
  return IsFloatingRateBoard(board, FloatingRate);
}

// Returns true with the price, or false with zero; the flag separates a stored zero price from an
// absent one.
bool TSecuritiesTable::HasCounterPrice(TVyxRecord* aSecRow, TFixed& CounterPrice) const {
  if (aSecRow && cCounterPrice && !IsNull(aSecRow, cCounterPrice)) {
    CounterPrice = table::AsFixed(aSecRow, cCounterPrice);
    return true;
  }
  CounterPrice = TFixed::Zero();
  return false;
}

// Falls back from SETTLEDATE1 to SETTLEDATE. Both are optional at binding, so a table with neither
// raises its error here, at first use.
TVyxColumn* TSecuritiesTable::cSettleDate1() const {
  if (TVyxColumn* c = fSettleDate1 ? fSettleDate1 : fSettleDate) return c;
  table::RaiseVyxErrorFmt(QStringLiteral("NameNotFound"), QStringLiteral("SECURITIES.SETTLEDATE1"));
}

// The same fallback for the second date: a table that has only SETTLEDATE returns that one column
// from both methods.
TVyxColumn* TSecuritiesTable::cSettleDate2() const {
  if (TVyxColumn* c = fSettleDate2 ? fSettleDate2 : fSettleDate) return c;
  table::RaiseVyxErrorFmt(QStringLiteral("NameNotFound"), QStringLiteral("SECURITIES.SETTLEDATE2"));
}

// ---- Accrued interest

const table::TVyxHelperClass& TSecAccIntTable::Class() {
  using S = TSecAccIntTable;
  // The table itself is optional, while all the columns listed for it are required.
  static const table::TVyxHelperClass c =
      table::TVyxHelperClass("TSecAccIntTable", &TNamedTableHelper::Class())
          .Table(QStringLiteral("SECACCINT"), {table::taOptional})
          .Column(&S::cAccruendInt, {Req("ACCINT")})
          .Column(&S::cDayNo, {Req("DAYNO")})
          .Column(&S::cFaceValue, {Req("FACEVALUE")})
          .Column(&S::cSecCode, {Req("SECCODE")})
          .Column(&S::cStartDate, {Req("STARTDATE")});
  return c;
}

// The day is the trade session date supplied by the facade, not the computer's clock.
rtl::TDateTime TSecAccIntTable::Today() const { return FacadeTradeSessionDate(); }

// ---- Currencies

const table::TVyxHelperClass& TCurrencyTable::Class() {
  using S = TCurrencyTable;
  static const table::TVyxHelperClass c = table::TVyxHelperClass("TCurrencyTable", &TNamedTableHelper::Class())
                                              .Table(QStringLiteral("CURRENCY"))
                                              .Column(&S::cCrossRate, {Opt("CROSSRATE")})
                                              .Column(&S::cQuantity, {Opt("QUANTITY")})
                                              .Column(&S::cAsset, {Opt("ASSET")});
  return c;
}

TVyxRecord* TCurrencyTable::Find(const rtl::Variant& CurrID) const { return FindByKey(fTable, {CurrID}); }

// Gives the rate for one unit: CROSSRATE 65 for QUANTITY 100 gives 0.65. A missing row, column or
// value gives 1, so a result of 1 does not prove that a rate is known.
double TCurrencyTable::GetRate(TVyxRecord* R) const {
  if (!R || !cCrossRate || IsNull(R, cCrossRate)) return 1.0;
  const double x = table::AsDouble(R, cCrossRate);
  // The negated test rejects NaN along with zero and negative rates.
  if (!(x > 0)) return 1.0;
  if (cQuantity && !IsNull(R, cQuantity)) {
    const int64_t q = table::AsInt64(R, cQuantity);
    // A quantity of zero or less is ignored and the rate is returned undivided, which also avoids
    // dividing by zero.
    if (q > 0) return x / double(q);
  }
  return x;
}

// An unknown currency reaches the row version as null and gets the rate 1.
double TCurrencyTable::GetRate(const rtl::Variant& CurrID) const { return GetRate(Find(CurrID)); }

// ---- System time

const table::TVyxHelperClass& TSysTimeTable::Class() {
  using S = TSysTimeTable;
  static const table::TVyxHelperClass c = table::TVyxHelperClass("TSysTimeTable", &TNamedTableHelper::Class())
                                              .Table(QStringLiteral("HBSYSTIME,SYSTIME,RESYSTIME"))
                                              .Column(&S::cHBDate, {Req("DATE")})
                                              .Column(&S::cHBTime, {Req("TIME")})
                                              .Column(&S::cHBMSec, {Opt("MICROSECONDS")})
                                              .Column(&S::cGWTime, {Opt("LASTTRTIME")})
                                              .Column(&S::cGWMSec, {Opt("LASTTRMSEC")})
                                              .Column(&S::cTomorrowDate, {Opt("TOMORROWDATE")})
                                              .Column(&S::cRateDate, {Opt("RATEDATE")})
                                              .Column(&S::cTradeSessionDate, {Opt("TRADESESSIONDATE")});
  return c;
}

// The caller picks the pair of columns. A null fraction leaves the time as read, and without a row
// or time column the result is 0.
rtl::TDateTime TSysTimeTable::GetTime(TVyxRecord* Row, TVyxColumn* TimeColumn, TVyxColumn* MSecColumn) const {
  if (!Row || !TimeColumn) return 0;
  rtl::TDateTime result = table::AsTime(Row, TimeColumn);
  // The fraction is taken as microseconds: 1000 make a millisecond and 86400000 milliseconds make
  // a day, the unit of TDateTime. So 500000 adds half a second.
  if (MSecColumn && !IsNull(Row, MSecColumn))
    result += double(table::AsInt64(Row, MSecColumn)) / 1000.0 / 86400000.0;
  return result;
}

// ---- Firms

const table::TVyxHelperClass& TFirmsTable::Class() {
  using S = TFirmsTable;
  // Only the firm type is optional here.
  static const table::TVyxHelperClass c = table::TVyxHelperClass("TFirmsTable", &TNamedTableHelper::Class())
                                              .Table(QStringLiteral("FIRMS"))
                                              .Column(&S::cFirmID, {Req("FIRMID")})
                                              .Column(&S::cFirmName, {Req("FIRMNAME")})
                                              .Column(&S::cStatus, {Req("STATUS")})
                                              .Column(&S::cFirmType, {Opt("TYPE")});
  return c;
}

// ---- Users

const table::TVyxHelperClass& TUsersTable::Class() {
  using S = TUsersTable;
  // Identity, name, firm and status are required; the remaining columns are optional, so the
  // methods below test them first.
  static const table::TVyxHelperClass c = table::TVyxHelperClass("TUsersTable", &TNamedTableHelper::Class())
                                              .Table(QStringLiteral("USERS"))
                                              .Column(&S::cUserID, {Req("USERID")})
                                              .Column(&S::cUserName, {Req("USERNAME")})
                                              .Column(&S::cFirmID, {Req("FIRMID")})
                                              .Column(&S::cStatus, {Req("STATUS")})
                                              .Column(&S::cUserType, {Opt("USERTYPE")})
                                              .Column(&S::cUserType32, {Opt("TYPE32")})
                                              .Column(&S::cFirmType, {Opt("FIRMTYPE")})
                                              .Column(&S::cUserRole, {Opt("ROLE")})
                                              .Column(&S::cCODModeSubscr, {Opt("CODMODESUBSCR")})
                                              .Column(&S::cCODMode, {Opt("CODMODE")})
                                              .Column(&S::cMasterUserFlag, {Opt("MASTERUSERFLAG")})
                                              .Column(&S::cMasterUser1, {Opt("MASTERUSER1")})
                                              .Column(&S::cMasterUser2, {Opt("MASTERUSER2")})
                                              .Column(&S::cSessionUID, {Opt("SESSION_UID")})
                                              .Column(&S::cUserGroup, {Opt("USERGROUP")});
  return c;
}

TVyxRecord* TUsersTable::FindUser(const QString& UserID) const { return FindByKey(fTable, {UserID}); }

bool TUsersTable::IsSMAUser(TVyxRecord* Row) const {
  if (!Row) return false;
  // One filled master-user column is enough, and an unbound column counts as not filled.
  return (cMasterUser1 && !IsNull(Row, cMasterUser1)) || (cMasterUser2 && !IsNull(Row, cMasterUser2));
}

bool TUsersTable::IsSMAUser(const QString& UserID) const { return IsSMAUser(FindUser(UserID)); }

// Judged by the table's columns alone, without a row: either the subscription and mode columns
// together, or the master-user flag by itself.
bool TUsersTable::CodMonitorSupported() const { return (cCODModeSubscr && cCODMode) || cMasterUserFlag; }

// The first positive sign decides: mode "Y", then the master-user flag, then the subscription
// letter.
bool TUsersTable::CodMonitorActivated(TVyxRecord* Row) const {
  if (!Row) return false;
  if (cCODMode && table::AsChar(Row, cCODMode) == u'Y') return true;
  if (IsYes(Row, cMasterUserFlag)) return true;
  if (!cCODModeSubscr) return false;
  const char16_t c = table::AsChar(Row, cCODModeSubscr);
  // A character of 0 counts as activated just like C and W, whereas a table without the column was
  // already answered with false above.
  return c == u'C' || c == u'W' || c == 0;
}

// ---- Trading schedule

const table::TVyxHelperClass& TTradeTimeTable::Class() {
  using S = TTradeTimeTable;
  static const table::TVyxHelperClass c = table::TVyxHelperClass("TTradeTimeTable", &TNamedTableHelper::Class())
                                              .Table(QStringLiteral("TRADETIME"))
                                              .Column(&S::cTime, {Req("TIME")})
                                              .Column(&S::cMarket, {Req("MARKETID")})
                                              .Column(&S::cInstr, {Req("INSTRID")})
                                              .Column(&S::cBoard, {Req("BOARDID")})
                                              .Column(&S::cSecCode, {Req("SECCODE")})
                                              .Column(&S::cType, {Req("TYPE,EVENTTYPE")})
                                              .Column(&S::cStatus, {Req("STATUS")})
                                              .Column(&S::cGroupType, {Opt("GROUPTYPE")})
                                              .Column(&S::cConfirmation, {Opt("CONFIRMATION")});
  return c;
}

TTradeTimeTable::TTradeTimeTable(table::TVyxStore* aStore, table::TVyxTable* aTable, bool aOptional)
    : TNamedTableHelper(aStore, aTable, aOptional) {}

// Defined here, where table/view.h is included, because destroying the held view needs its
// complete type.
TTradeTimeTable::~TTradeTimeTable() = default;

void TTradeTimeTable::Bind() {
  // The base binding goes first, since the table and the column members are tested right after it.
  TNamedTableHelper::Bind();
  // Without a CONFIRMATION column no view is made, and UpdateLifeTime then does nothing.
  if (!fTable || !cConfirmation) return;
  // The filter selects by status "U", not by the CONFIRMATION value. It captures this helper, so
  // the view must not outlive it.
  fUnconfirmedView.reset(fTable->SelectA(
      QStringLiteral("TIME"), QString(),
      [this](table::TVyxView*, TVyxRecord* Row, bool& Accept) { Accept = IsEventUnconfirmed(Row); }, false));
}

bool TTradeTimeTable::EventMustBeConfirmed(TVyxRecord* R) const { return IsYes(R, cConfirmation); }

bool TTradeTimeTable::IsEventWithoutTime(TVyxRecord* R) const {
  // The first test also rejects a null row, so the time is read only from a row that exists.
  return EventMustBeConfirmed(R) && table::AsTime(R, cTime) == 0;
}

bool TTradeTimeTable::IsEventUnconfirmed(TVyxRecord* R) const {
  return R && table::AsString(R, cStatus) == QStringLiteral("U");
}

// Changes the parameters in place: TIME 0 with CONFIRMATION "Y" becomes TIME "U", while any other
// time stays as given.
void TTradeTimeTable::PrepareEventTime(table::TVyxParams* Params) const {
  if (!Params) return;
  const rtl::Variant time = Params->Get(QStringLiteral("TIME"));
  if (!table::SafeVarSameValue(time, rtl::Variant(0))) return;
  // Only the first character counts, so a longer text that begins with Y also passes, unlike the
  // exact match in IsYes.
  if (!Params->Get(QStringLiteral("CONFIRMATION")).ToString().startsWith(QLatin1Char('Y'))) return;
  Params->Put(QStringLiteral("TIME"), rtl::Variant(QStringLiteral("U")));
}

// Sends each unconfirmed row through an edit and a post without changing a value in between.
void TTradeTimeTable::UpdateLifeTime() {
  if (!fTable || !fUnconfirmedView) return;
  table::TVyxViewRecords* records = fUnconfirmedView->Records();
  if (records->Count() == 0) return;
  std::vector<TVyxRecord*> rows;
  // The rows are copied out first, because posting can alter the view's records while they are
  // being walked.
  for (int i = 0; i < records->Count(); ++i) rows.push_back(records->GetItem(i));
  fTable->FreezeControls();
  // The guard pairs with the freeze above, so the controls are released even if a row fails to
  // edit or post.
  rtl::ScopeGuard unlock([this] { fTable->UnlockControls(); });
  for (TVyxRecord* row : rows) {
    row->Edit();
    row->Post();
  }
}

// Returns the time left as a fraction of a day, never below 0. At 10:00:00.700 an event at
// 10:00:30 has 30 seconds left, because milliseconds are dropped. Only times of day are compared,
// so at 23:50 an event at 00:10 counts as past.
rtl::TDateTime TTradeTimeTable::GetEventLifeTime(rtl::TDateTime Current, TVyxRecord* R) const {
  if (!R) return 0;
  int h = 0, m = 0, s = 0, ms = 0;
  rtl::DecodeTime(Current, h, m, s, ms);
  const rtl::TDateTime now = rtl::EncodeTime(h, m, s, 0);
  const rtl::TDateTime left = table::AsTime(R, cTime) - now;
  return left > 0 ? left : 0;
}

// Walks the default view and returns the first row in its order that matches both; later matches
// are not seen. The characters become one-letter strings, so a longer stored text does not match.
TVyxRecord* TTradeTimeTable::FindEvent(char16_t EventType, char16_t EventStatus) const {
  if (!fTable) return nullptr;
  const QString type(QChar{EventType});
  const QString status(QChar{EventStatus});
  table::TVyxViewRecords* records = fTable->DefaultView()->Records();
  for (int i = 0; i < records->Count(); ++i) {
    TVyxRecord* row = records->GetItem(i);
    if (table::AsString(row, cType) == type && table::AsString(row, cStatus) == status) return row;
  }
  return nullptr;
}

// ---- Unique securities

const table::TVyxHelperClass& TUniqueSecsTable::Class() {
  using S = TUniqueSecsTable;
  static const table::TVyxHelperClass c = table::TVyxHelperClass("TUniqueSecsTable", &TNamedTableHelper::Class())
                                              .Table(QStringLiteral("SECUNIQ"))
                                              .Column(&S::cSecCode, {Req("SECCODE")})
                                              .Column(&S::cAsset, {Opt("ASSET")});
  return c;
}

// The code itself stands in for the asset when the column or the row is missing; a row that is
// found gives its value as it is.
QString TUniqueSecsTable::GetAsset(const QString& SecCode) const {
  if (!cAsset) return SecCode;
  TVyxRecord* row = FindByKey(fTable, {SecCode});
  return row ? table::AsString(row, cAsset) : SecCode;
}

// ---- Trade-account types

const table::TVyxHelperClass& TTrdAccTypesTable::Class() {
  using S = TTrdAccTypesTable;
  static const table::TVyxHelperClass c =
      table::TVyxHelperClass("TTrdAccTypesTable", &TNamedTableHelper::Class())
          .Table(QStringLiteral("TRDACCTYPES"), {table::taOptional})
          .Column(&S::cType, {Req("TRDACCTYPE")})
          .Column(&S::cName, {Req("NAME")})
          .Column(&S::cDescription, {Req("DESCRIPTION")})
          .Column(&S::cOwn, {Opt("OWN")})
          .Column(&S::cClient, {Opt("CLIENT")})
          .Column(&S::cTrust, {Opt("TRUST")})
          .Column(&S::cIssuing, {Opt("ISSUING")})
          .Column(&S::cTreasury, {Opt("TREASURY")})
          .Column(&S::cDeposit, {Opt("DEPOSIT")});
  return c;
}

// The row may belong to another table, with TrdAccType as its account-type column.
bool TTrdAccTypesTable::IsDepositAccount(TVyxRecord* TrdAccRow, TVyxColumn* TrdAccType) const {
  if (!TrdAccRow || !TrdAccType) return false;
  // The DEPOSIT flag is used only if that column looks up this very table; any other column is
  // judged by its letter below.
  if (cDeposit && TrdAccType->IsLookupKey() && TrdAccType->MasterTable() == fTable) {
    TVyxRecord* type = TrdAccRow->GetAsRowC(TrdAccType);
    // A key without a row means false here; the letters are not tried.
    return type && IsYes(type, cDeposit);
  }
  const char16_t c = table::AsChar(TrdAccRow, TrdAccType);
  return c == u'D' || c == u'Q' || c == u'U';
}

// ---- Settlement codes

const table::TVyxHelperClass& TSettleCodesTable::Class() {
  using S = TSettleCodesTable;
  // The table is optional; when it is absent Find gives null, and the questions below answer 0 or
  // false.
  static const table::TVyxHelperClass c =
      table::TVyxHelperClass("TSettleCodesTable", &TNamedTableHelper::Class())
          .Table(QStringLiteral("SETTLECODES"), {table::taOptional})
          .Column(&S::cSettleCode, {Req("SETTLECODE")})
          .Column(&S::cSettleDate, {Req("SETTLEDATE")})
          .Column(&S::cSettleDate2, {Opt("SETTLEDATE2")})
          .Column(&S::cClearingType, {Opt("CLEARINGTYPE")})
          .Column(&S::cFixingDate, {Opt("FIXINGDATE")})
          .Column(&S::cDeferred, {Opt("DEFERRED")})
          .Column(&S::cIsOpenRepo, {Opt("ISOPENREPO")})
          .Column(&S::cNoSettle, {Opt("NOSETTLE")});
  return c;
}

TVyxRecord* TSettleCodesTable::Find(const QString& aSettleCode) const { return FindByKey(fTable, {aSettleCode}); }

char16_t TSettleCodesTable::GetClearingType(const QString& aSettleCode) const {
  TVyxRecord* row = Find(aSettleCode);
  // The result is 0 for an unknown code as well as for a table without CLEARINGTYPE.
  return row && cClearingType ? table::AsChar(row, cClearingType) : char16_t(0);
}

// IsYes absorbs a null row and an unbound column, so here and in the next two methods an unknown
// code is simply false.
bool TSettleCodesTable::IsDeferred(const QString& aSettleCode) const { return IsYes(Find(aSettleCode), cDeferred); }
bool TSettleCodesTable::IsNoSettle(const QString& aSettleCode) const { return IsYes(Find(aSettleCode), cNoSettle); }
bool TSettleCodesTable::IsOpenRepo(const QString& aSettleCode) const { return IsYes(Find(aSettleCode), cIsOpenRepo); }

}  // namespace marketdata
