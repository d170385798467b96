/*
 * Completes rows of the session's tables just before they are stored, and hides or shows incoming
 * deals as securities change trading state. A broadcast makes TKvStorage build the accessors; each
 * observing one binds its table, registers itself there, and gets new and edited rows through
 * DataChanged, which passes them to its PrepareRow. Accessors reach one another through the
 * storage, mostly to look up a row's security. Securities record their state changes in a shared
 * hash, which the session timer drains into the deals accessor. Marking deals is thus put off
 * until the tick, outside the change that caused it.
 */
#include "edition/kv_storage.h"

#include <array>
#include <cmath>
#include <cstring>

#include "edition/kv_formatters.h"
#include "edition/positions_services.h"
#include "foundation/application/broadcasts.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/fixed/fixed.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"

namespace edition {

using table::TVyxColumn;
using table::TVyxHelperClass;
using table::TVyxRecord;
// Fields bound with this option may stay null, so the row code tests them before it uses them.
// Keep that test when a new column is declared optional.
const table::TVyxColumnAttributeOptions kOptionalColumn{table::caOptional};
const table::TVyxTableAttributeOptions kOptionalTable{table::taOptional};

namespace {

// The board whose deals can be hidden. The securities accessor and both deal filters compare
// against this one constant, so they cannot drift apart.
const QString kGarantBoard = QStringLiteral("RAGK");

// Borrowed pointer behind TKvStorage::Instance. The constructor sets it and the destructor clears
// it; nothing is owned through it.
TKvStorage* gStorage = nullptr;

// A null column counts as "not T", so a table without the column behaves like one whose securities
// are in some other state.
bool StartsWithT(TVyxRecord* Row, TVyxColumn* Column) {
  return Column && table::AsString(Row, Column).startsWith(QLatin1Char('T'));
}

bool IsNull(TVyxRecord* Row, TVyxColumn* Column) { return Row->GetIsNullC(Column); }

// The decimal form of a benchmark value. The conversion is exact but costs
// more than the rest of a row's completion, and the positions module answers
// the same few values row after row, so the last ones are remembered (by the
// double's bits, which the conversion depends on alone).
table::TFixed BenchmarkFixed(double Value) {
  // One slot of a small direct-mapped cache: a value that falls on an occupied slot replaces what
  // was there, so the cache stays at eight entries and needs no clearing.
  struct TEntry {
    uint64_t Bits = 0;
    // Tells an empty slot from a cached 0.0. The bits of 0.0 are all zero, the same as the default
    // Bits, so without this flag the first 0.0 would return an unset Fixed.
    bool Used = false;
    table::TFixed Fixed;
  };
  thread_local std::array<TEntry, 8> known;
  uint64_t bits;
  // Copying the bytes reads the double's representation without breaking the aliasing rules.
  // Comparing bits also lets a NaN match itself and keeps 0.0 apart from -0.0.
  std::memcpy(&bits, &Value, sizeof bits);
  // Short binary values have zeros in their low bits, so higher bits are folded in before the slot
  // is taken. For 16.0, 16.5 and 17.0 the shift by 47 gives slots 0, 1 and 2; the low three bits
  // alone would send them all to slot 0.
  TEntry& entry = known[size_t((bits ^ (bits >> 29) ^ (bits >> 47)) & 7)];
  if (entry.Used && entry.Bits == bits) return entry.Fixed;
  const table::TFixed fixed = table::DoubleToFixed(Value);
  entry = TEntry{bits, true, fixed};
  return fixed;
}

// The positions module's benchmark value of an external REPO at the trade
// session date, as a fixed-point value. Without the module, or without a
// facade, the value stays null: rows keep arriving either way.
void FillBenchmarkValue(TKvStorage* Storage, TVyxRecord* Row, TVyxColumn* Benchmark, TVyxColumn* Value) {
  // Each of these is tested before the services are asked, as the session date comes from the
  // storage's manager. On return here the row is left untouched.
  if (!PositionsServicesInstalled() || !Storage || !Storage->Manager()) return;
  const double value = PositionsServices().GetBenchmarkValue(true, table::AsString(Row, Benchmark),
                                                             Storage->Manager()->TradeSessionDate());
  Row->SetDataC(Value, rtl::Variant(BenchmarkFixed(value)));
}

// TRADETYPE G, H, I, J or R: the trade types of REPO trades with a benchmark.
// Read in place when the column keeps its text there: it runs for every trade.
bool IsBenchmarkTradeType(TVyxRecord* Row, TVyxColumn* TradeType) {
  // The text kinds take the quick path, which looks at one character and builds no string; any
  // other kind falls through to the string comparison below.
  const table::TVyxDataType kind = TradeType->DataType();
  if (kind == table::dtChar || kind == table::dtAnsiString || kind == table::dtWideString) {
    const void* data;
    int size;
    // No data, or a length other than one, cannot be one of the five codes. The test also ensures
    // that there is a character for AsChar to read.
    if (!Row->GetDataP(TradeType, data, size) || size != 1) return false;
    const char16_t type = table::AsChar(Row, TradeType);
    return type == u'G' || type == u'H' || type == u'I' || type == u'J' || type == u'R';
  }
  static const QStringList kRepoTypes = {"G", "H", "I", "J", "R"};
  return kRepoTypes.contains(table::AsString(Row, TradeType));
}

// Column declarations of the shared column sets, for each accessor class.
template <class H>
TVyxHelperClass& SecurityColumns(TVyxHelperClass& C) {
  return C.Column<H>(&H::cSecBoard, QStringLiteral("SECBOARD"))
      .template Column<H>(&H::cSecCode, QStringLiteral("SECCODE"));
}

// H supplies the member pointers, so each accessor class fills its own fields from one list of
// names. A class used here must have every field named below. The word "template" before Column is
// needed because the type of the chained call depends on H.
template <class H>
TVyxHelperClass& SecurityAttributes(TVyxHelperClass& C) {
  return C.Column<H>(&H::cSecName, QStringLiteral("SECNAME"), kOptionalColumn)
      .template Column<H>(&H::cMarketCode, QStringLiteral("MARKETCODE"))
      .template Column<H>(&H::cIsin, QStringLiteral("ISIN"))
      .template Column<H>(&H::cLatName, QStringLiteral("LATNAME"), kOptionalColumn)
      .template Column<H>(&H::cRegNumber, QStringLiteral("REGNUMBER"))
      .template Column<H>(&H::cFaceUnit, QStringLiteral("FACEUNIT"))
      .template Column<H>(&H::cCurrencyId, QStringLiteral("CURRENCYID"))
      .template Column<H>(&H::cInstrId, QStringLiteral("INSTRID"))
      .template Column<H>(&H::cSecType, QStringLiteral("SECTYPE"))
      .template Column<H>(&H::cQuoteBasis, QStringLiteral("QUOTEBASIS"))
      .template Column<H>(&H::cListLevel, QStringLiteral("LISTLEVEL"))
      .template Column<H>(&H::cPrevWaPrice, QStringLiteral("PREVWAPRICE"));
}

// All three are optional: a table may lack the benchmark columns, and the PrepareRow methods then
// skip the benchmark work.
template <class H>
TVyxHelperClass& BenchmarkColumns(TVyxHelperClass& C) {
  return C.Column<H>(&H::cBenchmark, QStringLiteral("BENCHMARK"), kOptionalColumn)
      .template Column<H>(&H::cFloatingRate, QStringLiteral("FLOATINGRATE"), kOptionalColumn)
      .template Column<H>(&H::cBenchmarkValue, QStringLiteral("BENCHMARKVALUE"), kOptionalColumn);
}

// The common start of the orders, deals and trades declarations; the benchmark columns are added
// separately by each class.
template <class H>
TVyxHelperClass& DealColumns(TVyxHelperClass& C) {
  return SecurityColumns<H>(C).template Column<H>(&H::cSettleDate, QStringLiteral("SETTLEDATE"));
}

}  // namespace

// Prev must not be zero, which the caller checks. The difference is multiplied by 100 before the
// division, so rounding happens once, at the end: Last 801 and Prev 800 give 1 x 100 / 800 =
// 0.125, stored as 0.13.
table::TFixed LastToPrevWaPrice(double Last, double Prev) {
  const table::TFixed prev = table::DoubleToFixed(Prev);
  const table::TFixed diff = table::DoubleToFixed(Last) - prev;
  return table::FixedDivide(diff * table::TFixed(100), prev, 2, table::rmHalfUp);
}

// ---- TKvVyxTableHelper ----

TKvVyxTableHelper::TKvVyxTableHelper(TKvStorage* aStorage)
    : connection::TIvraTableHelper(aStorage->Manager(), nullptr, false), fStorage(aStorage) {}

// The description is built on the first call and shared afterwards. Asking for the parent's
// Class() while building it ensures that the parent's description exists first, and the classes
// below follow the same pattern.
const TVyxHelperClass& TKvVyxTableHelper::Class() {
  static const TVyxHelperClass c("TKvVyxTableHelper", &connection::TIvraTableHelper::Class());
  return c;
}

// ---- TKvObservableTableHelper ----

const TVyxHelperClass& TKvObservableTableHelper::Class() {
  static const TVyxHelperClass c("TKvObservableTableHelper", &TKvVyxTableHelper::Class());
  return c;
}

// AddRef and Release do nothing in this class, so the references held by the table do not keep the
// accessor alive. It has to take itself off both lists here, or the table would go on calling a
// destroyed object. A null fTable means that there was no table or that it has already gone.
TKvObservableTableHelper::~TKvObservableTableHelper() {
  if (!fTable) return;
  fTable->RemoveObserver(rtl::Ref<table::IVyxObserver>(this));
  fTable->RemoveSexton(rtl::Ref<table::IVyxSexton>(this));
}

// The base binding must run first because it sets fTable and the column fields. It can leave
// fTable null, for instance for an optional table that is absent, and then there is nothing to
// observe.
void TKvObservableTableHelper::Bind() {
  TKvVyxTableHelper::Bind();
  if (!fTable) return;
  fTable->AppendObserver(rtl::Ref<table::IVyxObserver>(this));
  fTable->AppendSexton(rtl::Ref<table::IVyxSexton>(this));
}

// Acts in the prepare phase, so values PrepareRow writes go into the row before it is stored. The
// sender and owner tests confine this to rows of the table's own record list, and the casts to
// TVyxRecord rely on them.
void TKvObservableTableHelper::DataChanged(table::TNotification& N) {
  // A new row is the target of its record list's insert; an edited row is
  // itself the sender of its update.
  if (N.Action == table::acPrepareInsert) {
    if (N.Sender == fTable->Records() && N.Target) PrepareRow(static_cast<TVyxRecord*>(N.Target), opInsert);
  } else if (N.Action == table::acPrepareUpdate) {
    if (N.Target == nullptr && N.Sender->Owner() == fTable->Records())
      PrepareRow(static_cast<TVyxRecord*>(N.Sender), opUpdate);
  }
}

// After this the fTable tests in the destructors and methods turn their work into no-ops, so no
// call is made on the destroyed table.
void TKvObservableTableHelper::SubjectDestroyed(void* Sender) {
  if (Sender == fTable) fTable = nullptr;
}

// ---- TKvSecStats ----

const TVyxHelperClass& TKvSecStats::Class() {
  static const TVyxHelperClass c = [] {
    TVyxHelperClass k("TKvSecStats", &TKvObservableTableHelper::Class());
    k.Table(QStringLiteral("SEC_STATS"), kOptionalTable);
    SecurityColumns<TKvSecStats>(k)
        .Column<TKvSecStats>(&TKvSecStats::cTradingSession, QStringLiteral("TRADINGSESSION"))
        .Column<TKvSecStats>(&TKvSecStats::cLast, QStringLiteral("LAST"));
    SecurityAttributes<TKvSecStats>(k).Column<TKvSecStats>(&TKvSecStats::cLastToPrevWaPrice,
                                                           QStringLiteral("LASTTOPREVWAPRICE"));
    return k;
  }();
  return c;
}

// Attributes are copied once, on insert. A row whose security is not found is stored as it came.
void TKvSecStats::PrepareRow(TVyxRecord* Row, TOperation Operation) {
  if (Operation != opInsert) return;
  TKvSecurities* secs = fStorage->Securities();
  TVyxRecord* sec = secs ? secs->Find(Row, cSecBoard, cSecCode) : nullptr;
  if (!sec) return;
  const std::pair<TVyxColumn*, TVyxColumn*> copied[] = {
      {cSecName, secs->cSecName},       {cMarketCode, secs->cMarketCode}, {cIsin, secs->cIsin},
      {cLatName, secs->cLatName},       {cRegNumber, secs->cRegNumber},   {cFaceUnit, secs->cFaceUnit},
      {cCurrencyId, secs->cCurrencyId}, {cInstrId, secs->cInstrId},       {cSecType, secs->cSecType},
      {cQuoteBasis, secs->cQuoteBasis}, {cListLevel, secs->cListLevel},   {cPrevWaPrice, secs->cPrevWaPrice}};
  // Either side may be null, since some of the attributes are optional in both tables; such a pair
  // is skipped and the others are still copied.
  for (const auto& [target, source] : copied)
    if (target && source) Row->CopyValueC(target, sec, source);
  const double prev = table::AsDouble(sec, secs->cPrevWaPrice);
  // The previous price is the divisor, so zero leaves the percentage unwritten, as does a row
  // without a last price.
  if (prev != 0 && !IsNull(Row, cLast))
    Row->SetDataC(cLastToPrevWaPrice, rtl::Variant(LastToPrevWaPrice(table::AsDouble(Row, cLast), prev)));
}

// ---- TKvSecurities ----

const TVyxHelperClass& TKvSecurities::Class() {
  static const TVyxHelperClass c = [] {
    TVyxHelperClass k("TKvSecurities", &TKvObservableTableHelper::Class());
    k.Table(QStringLiteral("SECURITIES"));
    SecurityColumns<TKvSecurities>(k);
    SecurityAttributes<TKvSecurities>(k)
        .Column<TKvSecurities>(&TKvSecurities::cSettleCode, QStringLiteral("SETTLECODE"))
        .Column<TKvSecurities>(&TKvSecurities::cSettleDate1, QStringLiteral("SETTLEDATE1"))
        .Column<TKvSecurities>(&TKvSecurities::cSettleDate2, QStringLiteral("SETTLEDATE2"))
        .Column<TKvSecurities>(&TKvSecurities::cTradingStatus, QStringLiteral("TRADINGSTATUS"));
    return k;
  }();
  return c;
}

QHash<QString, bool>& TKvSecurities::GarantOrders() {
  if (!fGarantOrders) fGarantOrders = std::make_unique<QHash<QString, bool>>();
  return *fGarantOrders;
}

// Records a change instead of marking deals at once. It does so just when the deals table can hide
// rows and the security is on the guaranteed-orders board; otherwise nobody would use the entry.
void TKvSecurities::PrepareRow(TVyxRecord* Row, TOperation Operation) {
  TKvNegdeals* deals = fStorage->Negdeals();
  if (!deals || !deals->cSysVisible) return;
  if (table::AsString(Row, cSecBoard) != kGarantBoard) return;
  // An insert has no earlier state and counts as "not T". So a new security in T is recorded as
  // true, while a new one in another state records nothing.
  const bool wasT =
      Operation == opUpdate && rtl::VarToStr(Row->GetOldC(cTradingStatus)).startsWith(QLatin1Char('T'));
  const bool isT = StartsWithT(Row, cTradingStatus);
  // Only a crossing of the T boundary is recorded, so edits to other columns cost no deal scan. If
  // a security enters T and leaves it between two ticks, false replaces true and the deals get a
  // single pass that shows them.
  if (wasT != isT) GarantOrders().insert(table::AsString(Row, cSecCode), isT);
}

// The two values must be given in the order board, code, matching the leading columns of the
// primary view. The result is borrowed from the table; nullptr means no table, no view or no such
// security.
TVyxRecord* TKvSecurities::Find(const rtl::Variant& SecBoard, const rtl::Variant& SecCode) const {
  if (!fTable || !fTable->PrimaryView()) return nullptr;
  table::TVyxView* primary = fTable->PrimaryView();
  const int index = primary->Find(table::TVyxRowValues{SecBoard, SecCode});
  return index < 0 ? nullptr : primary->Records()->GetItem(index);
}

TVyxRecord* TKvSecurities::Find(TVyxRecord* Row, TVyxColumn* SecBoard, TVyxColumn* SecCode) const {
  if (!Row || !SecBoard || !SecCode) return nullptr;
  return Find(Row->GetDataC(SecBoard), Row->GetDataC(SecCode));
}

// ---- TKvOrders ----

const TVyxHelperClass& TKvOrders::Class() {
  static const TVyxHelperClass c = [] {
    TVyxHelperClass k("TKvOrders", &TKvObservableTableHelper::Class());
    k.Table(QStringLiteral("ORDERS"));
    BenchmarkColumns<TKvOrders>(DealColumns<TKvOrders>(k));
    return k;
  }();
  return c;
}

// Values already present in the row win: the flag and the benchmark value are filled in just where
// they are null. An order with a benchmark gets "Y" and a looked-up value; one without gets "N"
// and no lookup.
void TKvOrders::PrepareRow(TVyxRecord* Row, TOperation Operation) {
  if (Operation != opInsert || !cBenchmark) return;
  const bool hasBenchmark = !IsNull(Row, cBenchmark);
  if (cFloatingRate && IsNull(Row, cFloatingRate))
    Row->SetDataC(cFloatingRate, rtl::Variant(hasBenchmark ? QStringLiteral("Y") : QStringLiteral("N")));
  if (hasBenchmark && cBenchmarkValue && IsNull(Row, cBenchmarkValue))
    FillBenchmarkValue(fStorage, Row, cBenchmark, cBenchmarkValue);
}

// ---- TKvNegdeals ----

TKvNegdeals::TKvNegdeals(TKvStorage* aStorage) : TKvObservableTableHelper(aStorage) {}
// Defaulted here and not in the header, where TParamsFilter is only declared: destroying the
// unique_ptr members needs the complete type.
TKvNegdeals::~TKvNegdeals() = default;

const TVyxHelperClass& TKvNegdeals::Class() {
  static const TVyxHelperClass c = [] {
    TVyxHelperClass k("TKvNegdeals", &TKvObservableTableHelper::Class());
    k.Table(QStringLiteral("NEGDEALS"));
    BenchmarkColumns<TKvNegdeals>(DealColumns<TKvNegdeals>(k))
        .Column<TKvNegdeals>(&TKvNegdeals::cSysVisible, QStringLiteral("SYS_VISIBLE"), kOptionalColumn);
    return k;
  }();
  return c;
}

// Both filters pick deals on the guaranteed-orders board that another firm addressed to this one.
// They are built only when the table has SYS_VISIBLE, so a null fHideFilter tells the other
// methods that hiding is off.
void TKvNegdeals::Bind() {
  TKvObservableTableHelper::Bind();
  if (!fTable || !cSysVisible) return;
  const QString firm = Manager() ? Manager()->FirmID() : QString();
  table::TVyxParams params;
  params.Put(QStringLiteral("SECBOARD"), kGarantBoard);
  params.Put(QStringLiteral("FIRMID"), firm)->SetRelation(table::prNE);
  params.Put(QStringLiteral("CPFIRMID"), firm);
  fShowFilter = std::make_unique<table::TParamsFilter>(fTable);
  fShowFilter->Setup(&params);
  // STATUS is added after the show filter has been set up, so it narrows the hide filter alone.
  // Moving this line up would change what is shown again.
  params.Put(QStringLiteral("STATUS"), QStringLiteral("O"));
  fHideFilter = std::make_unique<table::TParamsFilter>(fTable);
  fHideFilter->Setup(&params);
}

// Works both for a row still being inserted, which is written in place, and for a stored one,
// which must be opened for editing and posted.
void TKvNegdeals::SetSysVisible(TVyxRecord* Row, bool Hide) {
  const bool stored = Row->State() == table::rsRegular;
  // The state is read before Edit, so the guard posts exactly the rows that this call opened.
  if (stored) Row->Edit();
  // A stored row is posted again whatever the write did.
  rtl::ScopeGuard post([Row, stored] {
    if (stored) Row->Post();
  });
  // Hiding writes false; showing clears the column to null and does not write true, so readers of
  // SYS_VISIBLE have to treat null as visible.
  if (Hide) Row->SetDataC(cSysVisible, rtl::Variant(false));
  else Row->SetNullC(cSysVisible);
}

void TKvNegdeals::PrepareRow(TVyxRecord* Row, TOperation Operation) {
  if (Operation != opInsert) return;
  // Done before the visibility checks, because those return early for most kinds of deal and would
  // otherwise skip the benchmark.
  if (cBenchmark && cBenchmarkValue && !IsNull(Row, cBenchmark) && IsNull(Row, cBenchmarkValue))
    FillBenchmarkValue(fStorage, Row, cBenchmark, cBenchmarkValue);
  // The timer path reacts to changes of state only. A deal that arrives while its security is
  // already in T would be missed by it, so the current state is applied here on insert.
  if (!cSysVisible || !fHideFilter || !fHideFilter->Match(Row)) return;
  TKvSecurities* secs = fStorage->Securities();
  if (TVyxRecord* sec = secs ? secs->Find(Row, cSecBoard, cSecCode) : nullptr)
    SetSysVisible(Row, StartsWithT(sec, secs->cTradingStatus));
}

// Hiding touches deals with status "O", while showing takes deals of any status. A deal hidden at
// "O" that has since moved to another status is therefore still shown again.
void TKvNegdeals::UpdateGarantOrders(const QString& SecCode, bool DoHide) {
  if (!fTable || !cSysVisible || !fHideFilter) return;
  table::TParamsFilter* filter = DoHide ? fHideFilter.get() : fShowFilter.get();
  TVyxColumn* secCode = cSecCode;
  // The lambda holds SecCode by reference and a bare filter pointer. Both outlive the view, which
  // is freed before this method returns.
  table::TVyxView* view = fTable->SelectA(QString(), QString(), [filter, secCode, &SecCode](
                                                                    table::TVyxView*, TVyxRecord* Row, bool& Accept) {
    Accept = filter->Match(Row) && table::AsString(Row, secCode) == SecCode;
  });
  // Guards run in reverse order of declaration: the controls are unlocked first, then the view is
  // freed. Both also happen when marking a row raises.
  rtl::ScopeGuard freeView([view] { table::TVyxItem::Free(view); });
  fTable->FreezeControls();
  rtl::ScopeGuard unlock([this] { fTable->UnlockControls(); });
  // The rows are marked from a copy: marking may move a row out of the view.
  std::vector<TVyxRecord*> rows;
  for (int i = 0; i < view->Records()->Count(); ++i) rows.push_back(view->Records()->GetItem(i));
  for (TVyxRecord* row : rows) SetSysVisible(row, DoHide);
}

// ---- TKvTrades, TKvAllTrades ----

const TVyxHelperClass& TKvTrades::Class() {
  static const TVyxHelperClass c = [] {
    TVyxHelperClass k("TKvTrades", &TKvObservableTableHelper::Class());
    k.Table(QStringLiteral("TRADES"));
    DealColumns<TKvTrades>(k).Column<TKvTrades>(&TKvTrades::cTradeType, QStringLiteral("TRADETYPE"));
    BenchmarkColumns<TKvTrades>(k);
    return k;
  }();
  return c;
}

// The null checks come first and the trade type last, so a trade without a benchmark costs no
// reading of its type. Unlike orders and deals, a trade must also have one of the REPO types to
// get a value.
void TKvTrades::PrepareRow(TVyxRecord* Row, TOperation Operation) {
  if (Operation != opInsert || !cBenchmark || !cBenchmarkValue) return;
  if (IsNull(Row, cBenchmark) || !IsNull(Row, cBenchmarkValue)) return;
  if (IsBenchmarkTradeType(Row, cTradeType)) FillBenchmarkValue(fStorage, Row, cBenchmark, cBenchmarkValue);
}

const TVyxHelperClass& TKvAllTrades::Class() {
  static const TVyxHelperClass c = [] {
    TVyxHelperClass k("TKvAllTrades", &TKvObservableTableHelper::Class());
    k.Table(QStringLiteral("ALL_TRADES"));
    BenchmarkColumns<TKvAllTrades>(DealColumns<TKvAllTrades>(k));
    return k;
  }();
  return c;
}

// This table declares no trade type, so the presence of a benchmark alone decides.
void TKvAllTrades::PrepareRow(TVyxRecord* Row, TOperation Operation) {
  if (Operation != opInsert || !cBenchmark || !cBenchmarkValue) return;
  if (!IsNull(Row, cBenchmark) && IsNull(Row, cBenchmarkValue))
    FillBenchmarkValue(fStorage, Row, cBenchmark, cBenchmarkValue);
}

// ---- TKvAuctStats ----

TKvAuctStats::TKvAuctStats(TKvStorage* aStorage) : TKvObservableTableHelper(aStorage) {}

// This runs before the base destructor, so fTable still tells whether the table exists. Once
// SubjectDestroyed has cleared it, the view pointer is not touched.
TKvAuctStats::~TKvAuctStats() {
  if (fMMAuctionsView && fTable) table::TVyxItem::Free(fMMAuctionsView);
}

const TVyxHelperClass& TKvAuctStats::Class() {
  static const TVyxHelperClass c = [] {
    using H = TKvAuctStats;
    TVyxHelperClass k("TKvAuctStats", &TKvObservableTableHelper::Class());
    k.Table(QStringLiteral("AUCTSTATS"), kOptionalTable);
    k.Column<H>(&H::cSecBoard, QStringLiteral("SECBOARD"))
        .Column<H>(&H::cSecCode, QStringLiteral("SECCODE"))
        .Column<H>(&H::cPeriod, QStringLiteral("PERIOD"))
        .Column<H>(&H::cStatus, QStringLiteral("STATUS"))
        .Column<H>(&H::cNumTrades, QStringLiteral("NUMTRADES"))
        .Column<H>(&H::cHasTrades, QStringLiteral("HASTRADES"))
        .Column<H>(&H::cQuoteBasis, QStringLiteral("QUOTEBASIS"))
        .Column<H>(&H::cDpBondAuction, QStringLiteral("DPBONDAUCTION"))
        .Column<H>(&H::cCurrencyId, QStringLiteral("CURRENCYID"))
        .Column<H>(&H::cSettleDate, QStringLiteral("SETTLEDATE"))
        .Column<H>(&H::cSettleCode, QStringLiteral("SETTLECODE"))
        .Column<H>(&H::cRepoTerm, QStringLiteral("REPOTERM"));
    return k;
  }();
  return c;
}

// Finds the column that refers to another table through STATUS and gives it the edition's
// formatter. The first match ends the search; without one the table keeps its formatting.
void TKvAuctStats::Bind() {
  TKvObservableTableHelper::Bind();
  if (!fTable) return;
  table::TVyxTableColumnList* columns = fTable->Columns();
  for (int i = 0; i < columns->Count(); ++i) {
    TVyxColumn* column = columns->GetItem(i);
    if (column->IsReference() && column->SourceField() == cStatus) {
      column->SetFormatter(rtl::Ref<table::IVyxFormat>(new TAuctStatsStatusFormatter()));
      break;
    }
  }
}

void TKvAuctStats::PrepareRow(TVyxRecord* Row, TOperation Operation) {
  Calculate(Row, Operation == opUpdate, false);
}

// Has three uses: an insert computes the flags and copies from the security, an ordinary update
// computes the flags alone, and a forced call copies from the security alone.
void TKvAuctStats::Calculate(TVyxRecord* Row, bool IsUpdate, bool Force) {
  if (!Force) {
    Row->SetDataC(cHasTrades, rtl::Variant(table::AsInt64(Row, cNumTrades) > 0 ? QStringLiteral("Y")
                                                                               : QStringLiteral("N")));
    Row->SetDataC(cDpBondAuction, rtl::Variant(table::AsString(Row, cQuoteBasis) == QLatin1String("F") &&
                                               table::AsString(Row, cPeriod) == QLatin1String("D")));
  }
  // Also keeps a forced recalculation from repeating itself: posting the row comes back as an
  // ordinary update, which stops here.
  if (IsUpdate && !Force) return;
  TKvSecurities* secs = fStorage->Securities();
  TVyxRecord* sec = secs ? secs->Find(Row, cSecBoard, cSecCode) : nullptr;
  if (!sec) return;
  Row->CopyValueC(cQuoteBasis, sec, secs->cQuoteBasis);
  Row->CopyValueC(cCurrencyId, sec, secs->cCurrencyId);
  Row->CopyValueC(cSettleCode, sec, secs->cSettleCode);
  // The auction row's single settlement date is the security's second one; the first serves just
  // to work out the term below.
  Row->CopyValueC(cSettleDate, sec, secs->cSettleDate2);
  const rtl::TDateTime date1 = table::AsDate(sec, secs->cSettleDate1);
  const rtl::TDateTime date2 = table::AsDate(sec, secs->cSettleDate2);
  // The term is the whole number of days between the two dates in either order: 45000 and 45007
  // give 7. If either date is missing (zero or below), the term is cleared so that an earlier one
  // does not linger.
  if (date1 > 0 && date2 > 0) Row->SetDataC(cRepoTerm, rtl::Variant(int32_t(std::fabs(date2 - date1))));
  else Row->SetNullC(cRepoTerm);
}

// The view of rows with PERIOD "K" is made on the first call and kept for later ones.
void TKvAuctStats::SettleDatesModified() {
  if (!fTable) return;
  if (!fMMAuctionsView) {
    TVyxColumn* period = cPeriod;
    fMMAuctionsView = fTable->SelectA(QString(), QString(), [period](table::TVyxView*, TVyxRecord* Row, bool& Accept) {
      Accept = table::AsString(Row, period) == QLatin1String("K");
    });
  }
  // Each call restarts the countdown, so a burst of changes leads to one recalculation after it
  // has settled. With no rows in the view the counter is left as it was.
  if (fMMAuctionsView->Records()->Count() > 0) fRecalculateCounter = 4;
}

void TKvAuctStats::SyncSettleDates() {
  if (fRecalculateCounter < 1) return;
  // A counter of 4 goes to 3, 2 and 1 on the first three ticks, and the fourth brings it to 0 and
  // recalculates. At 0 the test above ends later ticks at once.
  if (--fRecalculateCounter > 0 || !fMMAuctionsView) return;
  std::vector<TVyxRecord*> rows;
  for (int i = 0; i < fMMAuctionsView->Records()->Count(); ++i) rows.push_back(fMMAuctionsView->Records()->GetItem(i));
  // Works from a copy, as posting may change the view during the loop. The guard belongs to a
  // single pass, so each row is posted before the next is opened, even if its calculation raises.
  for (TVyxRecord* row : rows) {
    const bool stored = row->State() == table::rsRegular;
    if (stored) row->Edit();
    rtl::ScopeGuard post([row, stored] {
      if (stored) row->Post();
    });
    Calculate(row, true, true);
  }
}

// ---- TKvRepoDiscount ----

const TVyxHelperClass& TKvRepoDiscount::Class() {
  static const TVyxHelperClass c = [] {
    using H = TKvRepoDiscount;
    TVyxHelperClass k("TKvRepoDiscount", &TKvVyxTableHelper::Class());
    k.Table(QStringLiteral("REPO_DISCOUNT"), kOptionalTable);
    k.Column<H>(&H::cSecBoard, QStringLiteral("SECBOARD"))
        .Column<H>(&H::cSecCode, QStringLiteral("SECCODE"))
        .Column<H>(&H::cMinRepoTerm, QStringLiteral("MINREPOTERM"))
        .Column<H>(&H::cMaxRepoTerm, QStringLiteral("MAXREPOTERM"))
        .Column<H>(&H::cDiscount, QStringLiteral("DISCOUNT"))
        .Column<H>(&H::cLowerDiscount, QStringLiteral("LOWERDISCOUNT"))
        .Column<H>(&H::cUpperDiscount, QStringLiteral("UPPERDISCOUNT"));
    return k;
  }();
  return c;
}

// With MINREPOTERM 1, 8 and 31, a term of 10 passes over 31 and returns the row of 8; a term of 0
// matches none and returns the row of 1.
TVyxRecord* TKvRepoDiscount::Find(const rtl::Variant& SecBoard, const rtl::Variant& SecCode, int RepoTerm) const {
  if (!fTable || !fTable->PrimaryView()) return nullptr;
  table::TVyxView* primary = fTable->PrimaryView();
  // The key given is partial, as the term is left out, and loLastRow makes the search land on the
  // last of the matching rows.
  const int last = primary->Find(table::TVyxRowValues{SecBoard, SecCode}, table::TVyxLocateOptions{table::loLastRow});
  if (last < 0) return nullptr;
  // From the security's last row back to its first: the rows lie in key order.
  const QString board = rtl::VarToStr(SecBoard), code = rtl::VarToStr(SecCode);
  TVyxRecord* first = nullptr;
  for (int i = last; i >= 0; --i) {
    TVyxRecord* row = primary->Records()->GetItem(i);
    // Reaching another security's row ends the walk; "first" then holds the row with the lowest
    // term that was seen.
    if (table::AsString(row, cSecBoard) != board || table::AsString(row, cSecCode) != code) break;
    if (table::AsInt64(row, cMinRepoTerm) <= RepoTerm) return row;
    first = row;
  }
  return first;
}

// The request names the board BOARDID, although the table's own column is called SECBOARD.
std::unique_ptr<table::TVyxParams> TKvRepoDiscount::RequestParams(const QString& SecBoard,
                                                                  const QString& SecCode) const {
  auto params = std::make_unique<table::TVyxParams>();
  params->Put(QStringLiteral("BOARDID"), SecBoard);
  params->Put(QStringLiteral("SECCODE"), SecCode);
  return params;
}

// ---- TKvStorage ----

TKvStorage::TKvStorage(QObject* Owner) : windows::TmdlHBBaseActions(Owner) {
  setObjectName(QStringLiteral("KvStorage"));
  gStorage = this;
}

TKvStorage::~TKvStorage() {
  FreeAccessors();
  // Cleared only if it still points here, so destroying an older storage does not drop a newer one
  // that has replaced it.
  if (gStorage == this) gStorage = nullptr;
}

TKvStorage* TKvStorage::Instance() { return gStorage; }

// The base class handles the broadcast first. Without a manager at store creation no accessors are
// made, and the getters keep returning nullptr.
void TKvStorage::HandleBroadcast(foundation::TBroadcast* Broadcast) {
  windows::TmdlHBBaseActions::HandleBroadcast(Broadcast);
  switch (Broadcast->Reason()) {
    case foundation::irZarelStoreCreated:
      if (connection::TIvraManager* manager = IvraManager()) CreateAccessors(manager);
      break;
    case foundation::irZarelStoreDestroyed:
      FreeAccessors();
      break;
    case foundation::irZarelSessionTimer:
      ApplyGarantOrders();
      break;
    default:
      break;
  }
}

void TKvStorage::CreateAccessors(connection::TIvraManager* Manager) {
  FreeAccessors();
  // Must precede the accessors, whose constructor takes the manager from this storage.
  fManager = Manager;
  // Runs on every exit until it is cancelled after the last accessor, so the storage ends up with
  // all eight or none.
  rtl::ScopeGuard failed([this] { FreeAccessors(); });
  fSecStats = table::CreateHelper<TKvSecStats>(this);
  fSecurities = table::CreateHelper<TKvSecurities>(this);
  fOrders = table::CreateHelper<TKvOrders>(this);
  fNegdeals = table::CreateHelper<TKvNegdeals>(this);
  fTrades = table::CreateHelper<TKvTrades>(this);
  fAllTrades = table::CreateHelper<TKvAllTrades>(this);
  fAuctStats = table::CreateHelper<TKvAuctStats>(this);
  fRepoDiscount = table::CreateHelper<TKvRepoDiscount>(this);
  failed.Cancel();
}

// Reverse order of creation. A freed accessor's getter returns nullptr, which is why accessors
// test what they get from the storage before using it.
void TKvStorage::FreeAccessors() {
  fRepoDiscount.reset();
  fAuctStats.reset();
  fAllTrades.reset();
  fTrades.reset();
  fNegdeals.reset();
  fOrders.reset();
  fSecurities.reset();
  fSecStats.reset();
}

// The record is swapped out before any deal is marked, so a change recorded meanwhile goes into a
// fresh hash for the next tick and cannot disturb this loop. Without a deals accessor the entries
// are dropped.
void TKvStorage::ApplyGarantOrders() {
  if (!fSecurities || !fSecurities->HasGarantOrders()) return;
  QHash<QString, bool> pending;
  pending.swap(fSecurities->GarantOrders());
  if (!fNegdeals) return;
  for (auto it = pending.cbegin(); it != pending.cend(); ++it) fNegdeals->UpdateGarantOrders(it.key(), it.value());
}

}  // namespace edition
