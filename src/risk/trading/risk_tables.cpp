/*
 * Binds the risk tables of a trading session to typed helpers, loads their rows on request and
 * answers keyed lookups and risk figures from them. Each helper class describes its table and
 * columns once, Bind resolves them, and the Find methods turn named arguments into the table's
 * key. A load goes through LoadParams, which shares one future per filter; the job callback marks
 * the future done, and its Ready then compares the session's refresh count with the one noted at
 * that moment. TPositionFutures starts the loads a position needs and joins their readiness.
 * MAXLIMIT and two bank account columns are computed on read by a singleton that outlives the
 * helpers.
 */
#include "risk/trading/risk_tables.h"

#include <algorithm>
#include <cmath>

#include "foundation/tables/param_refs.h"
#include "foundation/text/string_list.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "risk/risk_consts.h"
#include "rtl/delegate.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/fixed/decimal_round.h"
#include "table/fixed/fixed.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace risk {

using table::caOptional;
using table::TVyxColumn;
using table::TVyxHelperClass;
using table::TVyxRecord;
using table::taOptional;
using rtl::Variant;

namespace {


// Shared by the Find methods below. The values must come in the order of the table's key fields,
// which often differs from the order of the caller's parameters. A helper without a table, as an
// optional one may be, finds nothing instead of failing.
TVyxRecord* FindKey(table::TVyxTable* Table, const std::vector<Variant>& Key) {
  return Table ? Table->Records()->Find(Key) : nullptr;
}

// A column the table does not have counts as "not set", so optional flag columns need no check by
// the caller.
bool IsYes(TVyxRecord* Row, TVyxColumn* Column) {
  return Column && table::AsString(Row, Column) == QStringLiteral("Y");
}

// Writes a computed cell only when its value changes, so reading (and
// painting) a row that is up to date changes nothing.
void WriteIfChanged(TVyxRecord* Row, TVyxColumn* Column, const Variant& Value) {
  if (!Column) return;
  const Variant current = Row->GetDataC(Column);
  // Null and zero are different here: null over null is skipped, but null over 0, or 0 over null,
  // falls through to the write. TFixed is built only when both sides hold a value.
  if (current.IsNull() && Value.IsNull()) return;
  if (!current.IsNull() && !Value.IsNull() && table::TFixed(current) == table::TFixed(Value)) return;
  // The cell is changed between Edit and Post, so a caller that is itself inside a read must come
  // here only for a real change; the two tests above see to that.
  Row->Edit();
  Row->SetDataC(Column, Value);
  Row->Post();
}

// The computed columns' values, read from the row's own table and store by
// name, so that a column keeps its computation after the helper that bound
// it has gone (helpers come and go with dialogs; the store's tables stay).
class TComputedColumns {
public:
  // The event delegates bound by ComputeOnRead point at this object, so it has to live as long as
  // the columns do; a function static is built on first use and stays until the program ends.
  static TComputedColumns& Instance() {
    static TComputedColumns columns;
    return columns;
  }

  // MAXLIMIT: the effective limits refreshed from their flags, then the
  // larger of the set limits.
  void GetMaxLimit(TVyxColumn*, TVyxRecord* Row, Variant& Value) {
    table::TVyxTableColumnList* c = Row->Table()->Columns();
    auto col = [c](const char* Name) { return c->Find(QString::fromLatin1(Name)); };
    struct Triple {
      TVyxColumn *set, *limit, *effective;
    };
    // The order matters: entries 0 and 1 are picked by index below for the returned maximum, while
    // the upper and user limits only get their effective columns refreshed. A new limit belongs at
    // the end.
    const Triple triples[] = {{col("LIMIT1SET"), col("LIMIT1"), col("EFFLIMIT1")},
                              {col("LIMIT2SET"), col("LIMIT2"), col("EFFLIMIT2")},
                              {col("UPPERLIMITSET"), col("UPPERLIMIT"), col("EFFUPPERLIMIT")},
                              {col("USERLIMITSET"), col("USERLIMIT"), col("EFFUSERLIMIT")}};
    // Reading MAXLIMIT therefore has a side effect on the row: each effective limit becomes the
    // limit while its flag is "Y" and null otherwise. With LIMIT1SET "N" and LIMIT1 300, EFFLIMIT1
    // becomes null, not 300 or 0.
    for (const Triple& t : triples)
      WriteIfChanged(Row, t.effective, IsYes(Row, t.set) && t.limit ? Row->GetDataC(t.limit) : Variant::Null());
    const bool set1 = IsYes(Row, triples[0].set), set2 = IsYes(Row, triples[1].set);
    // Used only where two limits are compared, since a null cannot take part in a maximum; there
    // an empty limit counts as zero.
    auto limitOf = [Row](TVyxColumn* Column) {
      return Row->GetIsNullC(Column) ? table::TFixed::Zero() : table::AsFixed(Row, Column);
    };
    // With both flags "Y", limits 300 and 500 give 500, and an empty LIMIT1 against 500 also gives
    // 500. With one flag set, that limit is passed on unchanged, even when it is null or the
    // smaller one. With neither set the value is null, which tells "no limit" from a limit of
    // zero.
    if (set1 && set2) Value = Variant(std::max(limitOf(triples[0].limit), limitOf(triples[1].limit)));
    else if (set1) Value = Row->GetDataC(triples[0].limit);
    else if (set2) Value = Row->GetDataC(triples[1].limit);
    else Value = Variant::Null();
  }

  // POSITIONS.PQLREALACCOUNT: that of the row's BANKUSE row of its own currency.
  void GetPqlRealAccount(TVyxColumn*, TVyxRecord* Row, Variant& Value) {
    // The currency is part of the BANKUSE key, so two positions of one bank account in different
    // currencies can show different real accounts.
    Value = BankUseValue(Row, Row->GetDataN(QStringLiteral("CURRCODE")), QStringLiteral("PQLREALACCOUNT"));
  }

  // BANKACC.DESCRIPTION: that of the account's BANKUSE row of the base currency.
  void GetDescription(TVyxColumn*, TVyxRecord* Row, Variant& Value) {
    Value = BankUseValue(Row, BASE_CURR, QStringLiteral("DESCRIPTION"));
  }

private:
  // Gives null when the store, the BANKUSE table, the field or the matching row is missing, so a
  // computed cell shows as empty instead of raising while a grid is drawn. Row must have a
  // BANKACCID, as both POSITIONS and BANKACC do.
  static Variant BankUseValue(TVyxRecord* Row, const Variant& Currency, const QString& Field) {
    table::TVyxStore* store = Row->Table()->Store();
    table::TVyxTable* bankUse = store ? store->Tables()->FindTable(QStringLiteral("BANKUSE")) : nullptr;
    TVyxColumn* column = bankUse ? bankUse->Columns()->Find(Field) : nullptr;
    if (!column) return Variant::Null();
    // The key order is bank account, bank, currency, the same as in TBankUseTable::Find; the two
    // have to change together.
    TVyxRecord* use = FindKey(bankUse, {Row->GetDataN(QStringLiteral("BANKACCID")), BANKID_Tp, Currency});
    return use ? use->GetDataC(column) : Variant::Null();
  }
};

// Makes a bound column computed on every read by Event. The table library
// changes a table's layout only while it holds no rows, so a column becomes
// computed when its first helper is bound before the rows come (the
// positions module binds at session start); a column already computed stays
// so, and a stored column of a table that already holds rows keeps reading
// the trading system's own value.
void ComputeOnRead(TVyxColumn* Column, const table::TVyxGetValueEvent& Event) {
  // caDontStore doubles as the mark of a column already made computed: a second helper bound to
  // the same table stops here and leaves the first event in place. It is tested before the row
  // count, so rebinding over loaded rows is harmless.
  if (Column->Attributes().Contains(table::caDontStore)) return;
  if (Column->Table()->Records()->Count() > 0) return;
  // The set is taken as a copy, extended and put back, which keeps the attributes the column
  // already had.
  table::TVyxAttributes attributes = Column->Attributes();
  attributes.Include(table::caCalculated);
  attributes.Include(table::caDontStore);
  Column->SetAttributes(attributes);
  Column->SetOnGetValue(Event);
}

// The position of the first row of an asset in a view ordered by ASSET; -1 when none.
int FirstRowOfAsset(table::TVyxView* View, TVyxColumn* Asset, const Variant& Code) {
  // Needs a view ordered by ASSET first: only then do the rows of one asset stand next to each
  // other. If they take positions 4 to 7 and Find gives 6, the loop steps back over 5 to 4 and
  // stops because row 3 has another code. A negative result skips the loop and is returned as it
  // is.
  int i = View->Find({Code}, QStringLiteral("ASSET"));
  // Find gives some row of the asset: back to its first one.
  table::TVyxViewRecords* rows = View->Records();
  const QString code = Code.ToString();
  while (i > 0 && table::AsString(rows->GetItem(i - 1), Asset) == code) --i;
  return i;
}

}  // namespace


// ---- futures ----

TTableFuture::TTableFuture(THBTableHelper* aOwner, marketdata::TZarelMessage* aMessage, bool aRefreshable,
                           marketdata::TZarelJobDoneEvent aOnDone)
    : fOwner(aOwner), fMessage(aMessage), fFuture(std::make_shared<TFuture>()) {
  // The name is kept apart from the message pointer because the destructor may run when that
  // message no longer exists and needs something to look it up by.
  fTableName = aMessage->Name();
  fFuture->fRefreshable = aRefreshable;
  fFuture->fSystemIndex = aMessage->SystemIndex();
  fFuture->fOnDone = std::move(aOnDone);
  // Only a refreshable load asks for updates; for the others fObserver stays empty, which the
  // destructor uses to know that there is nothing to remove.
  if (aRefreshable) {
    // The observer is held by the message and may be called after this object has gone. A weak
    // pointer to the shared state lets it notice that, where a captured this would dangle.
    std::weak_ptr<TFuture> weak = fFuture;
    fObserver = rtl::Ref<rtl::IInterface>(new marketdata::TMessageObserver(
        marketdata::TUpdateEvent{}, [weak](marketdata::TZarelMessage*, intptr_t ViewID, bool& Required) {
          // Required is only ever raised, never cleared, so one observer cannot cancel what
          // another one asked for. The view number is compared because one message can serve
          // several loaded views; ViewID is filled in by LoadParams once LoadTable returns.
          if (auto future = weak.lock())
            if (future->fRefreshable && ViewID == future->ViewID) Required = true;
        }));
    fMessage->AppendObserver(fObserver.As<marketdata::IMessageObserver>());
  }
}

// Runs when the last caller drops its reference. It undoes the two registrations made at the start
// of the load: the observer on the message and the entry in the owner's list.
TTableFuture::~TTableFuture() {
  if (fObserver) {
    // The description is asked for again: after the session has gone it
    // may be another one, which never knew this observer.
    marketdata::IIvraFacade* facade = RMSessionHost().Facade();
    marketdata::TZarelIface* market = facade ? facade->Market() : nullptr;
    // fMessage is compared before it is used: the message found now under the same name must be
    // the very one the observer was added to. Without a session, or when the pointers differ, the
    // old pointer is not touched at all.
    if (fOwner && market && market->Tables()->FindMessage(fTableName) == fMessage)
      fMessage->RemoveObserver(fObserver.As<marketdata::IMessageObserver>());
  }
  // The owner's list holds plain pointers, so an entry left behind would hand a destroyed future
  // to the next load with this filter. A helper that dies first has set fOwner to null, and then
  // there is no list to clean.
  if (fOwner) fOwner->fList.erase(fFilter);
}

// The callback is bound to the weak shared state, not to the future object, so a load that
// finishes late neither keeps a dropped future alive nor writes into freed memory.
marketdata::TZarelJobDoneEvent TTableFuture::JobDone(const std::weak_ptr<TFuture>& Future) {
  return [Future](void* Sender, marketdata::TZarelParamedJob* Job) {
    std::shared_ptr<TFuture> future = Future.lock();
    if (!future) return;  // the future has gone: nobody waits for this load
    // fDone and the refresh count are recorded before the caller's own handler runs, so a handler
    // that looks at the future sees the load as finished.
    future->fDone = true;
    future->fRefreshCount = RMSessionHost().RefreshCount(future->fSystemIndex);
    if (future->fOnDone) future->fOnDone(Sender, Job);
  };
}

// Loaded rows alone are not enough online: a whole refresh must have followed them. If the count
// stood at 7 when the load finished, the future is not ready at 7 and becomes ready at 8, provided
// no large refresh is running then. It can turn false again during a later large refresh, so
// callers should ask each time and not store the answer.
bool TTableFuture::Ready() {
  // fOwner is null once the helper has been destroyed; such a future never becomes ready.
  if (!fOwner || !fFuture->fDone) return false;
  IRMSessionHost& state = RMSessionHost();
  // An offline session takes no refreshes: the loaded rows are all it will have.
  if (state.OfflineMode()) return true;
  return state.RefreshCount(fFuture->fSystemIndex) > fFuture->fRefreshCount &&
         !state.LargeRefresh(fFuture->fSystemIndex);
}

// ---- THBTableHelper ----

THBTableHelper::THBTableHelper(connection::TIvraManager* aManager, table::TVyxTable* aTable, bool aOptional)
    : TIvraTableHelper(aManager, aTable, aOptional) {}

THBTableHelper::~THBTableHelper() {
  // Futures are owned by their callers and can outlive the helper. Clearing their back pointer
  // makes them report not ready and keeps their destructors from erasing in a list that no longer
  // exists.
  for (auto& [filter, future] : fList) future->fOwner = nullptr;
}

// Loads the rows of one firm. The firm is used twice: as the bound parameter that goes to the
// load, and inside the text under which the future is shared.
rtl::Ref<ITableFuture> THBTableHelper::Load(const QString& aFirm, bool aRefreshable) {
  IRMSessionHost& state = RMSessionHost();
  QString firm = aFirm;
  // An ordinary user who names the own firm gets the same load as one who names none: for a
  // session of firm AB, "AB" and an empty code both become the key "FIRMID=" and share one future.
  // An administrator's code is kept, since it selects one firm out of many.
  if (!state.IsAdministrator() && firm == state.FirmID()) firm.clear();
  // The firm is bound as the parameter's value: a code holding "=", ";", a
  // blank or a line break stays one FIRMID and adds no parameter.
  table::TVyxParams params;
  params.Put(QStringLiteral("FIRMID"), firm);
  return LoadParams(QStringLiteral("FIRMID=") + firm, &params, aRefreshable, {});
}

// The filter text itself is the sharing key, so two filters that mean the same but are written
// differently, for example with their parameters in another order, start two loads.
rtl::Ref<ITableFuture> THBTableHelper::LoadFiltered(const QString& aFilter, bool aRefreshable,
                                                    marketdata::TZarelJobDoneEvent aOnDone) {
  rtl::Ref<foundation::IVyxParamsWrapper> params = foundation::ParamsWrapper(aFilter);
  return LoadParams(aFilter, params->GetParams(), aRefreshable, std::move(aOnDone));
}

// The single place where a load is started; Load and LoadFiltered differ only in how they make Key
// and Params. Key must identify the parameters fully, because a load already listed under it is
// returned without looking at Params.
rtl::Ref<ITableFuture> THBTableHelper::LoadParams(const QString& Key, const table::TVyxParams* Params,
                                                  bool aRefreshable, marketdata::TZarelJobDoneEvent aOnDone) {
  auto found = fList.find(Key);
  // The running or finished future is handed back as it is: aRefreshable and aOnDone of this call
  // are not applied to it. A caller that needs its own handler has to be the first to ask for that
  // key.
  if (found != fList.end()) return rtl::Ref<ITableFuture>(found->second);
  Need();
  marketdata::IIvraFacade* facade = RMSessionHost().Facade();
  marketdata::TZarelIface* market = facade ? facade->Market() : nullptr;
  marketdata::TZarelMessage* description = market ? market->Tables()->FindMessage(fTable->Name()) : nullptr;
  VYX_ASSERT(description, "Assertion failure");
  rtl::Ref<TTableFuture> future(new TTableFuture(this, description, aRefreshable, std::move(aOnDone)));
  // The key is stored in the future before the future is listed, because its destructor erases by
  // fFilter. Both steps precede LoadTable, so if that throws, the future removes its own entry on
  // the way out.
  future->fFilter = Key;
  // The list does not own the future: it keeps a plain pointer that stays valid only until the
  // future's destructor erases it. The load therefore lives as long as some caller holds the
  // returned reference, and a later request starts anew.
  fList[Key] = future.get();
  // The returned view number is what the observer compares with, so updates for this view are
  // asked for only from here on.
  future->Future()->ViewID = facade->LoadTable(fTable->Name(), Params, false, TTableFuture::JobDone(future->Future()),
                                               marketdata::tltLoad, 0);
  return rtl::Ref<ITableFuture>(future.get());
}

// ---- class descriptions ----

const TVyxHelperClass& TPositionsTable::Class() {
  // Built once, on the first call, and shared by all helpers of the class. A column marked
  // caOptional may be missing from the table, and its member is then null: code using such a
  // member must test it first, as Bind does with cPqlRealAccount. The others are expected to be
  // there.
  static const TVyxHelperClass c =
      TVyxHelperClass("TPositionsTable", &TNamedTableHelper::Class())
          .Table(QStringLiteral("POSITIONS"))
          .Column(&TPositionsTable::cFirmID, QStringLiteral("FIRMID"))
          .Column(&TPositionsTable::cCurrency, QStringLiteral("CURRCODE"))
          .Column(&TPositionsTable::cTag, QStringLiteral("TAG"))
          .Column(&TPositionsTable::cBankAccID, QStringLiteral("BANKACCID"))
          .Column(&TPositionsTable::cPosnGroup, QStringLiteral("POSNGROUP"))
          .Column(&TPositionsTable::cOpenBal, QStringLiteral("OPENBAL"))
          .Column(&TPositionsTable::cCurrent, QStringLiteral("CURRENTPOS"))
          .Column(&TPositionsTable::cPlanned, QStringLiteral("PLANNEDPOS"))
          .Column(&TPositionsTable::cDescr, QStringLiteral("DESCRIPTION"))
          .Column(&TPositionsTable::cRealAccount, QStringLiteral("REALACCOUNT"), {caOptional})
          .Column(&TPositionsTable::cPqlRealAccount, QStringLiteral("PQLREALACCOUNT"), {caOptional})
          .Column(&TPositionsTable::cLimit1Set, QStringLiteral("LIMIT1SET"))
          .Column(&TPositionsTable::cLimit1, QStringLiteral("LIMIT1"))
          .Column(&TPositionsTable::cEffLimit1, QStringLiteral("EFFLIMIT1"))
          .Column(&TPositionsTable::cLimit2Set, QStringLiteral("LIMIT2SET"))
          .Column(&TPositionsTable::cLimit2, QStringLiteral("LIMIT2"))
          .Column(&TPositionsTable::cEffLimit2, QStringLiteral("EFFLIMIT2"))
          .Column(&TPositionsTable::cUpperLimitSet, QStringLiteral("UPPERLIMITSET"))
          .Column(&TPositionsTable::cUpperLimit, QStringLiteral("UPPERLIMIT"))
          .Column(&TPositionsTable::cEffUpperLimit, QStringLiteral("EFFUPPERLIMIT"))
          .Column(&TPositionsTable::cUserLimitSet, QStringLiteral("USERLIMITSET"))
          .Column(&TPositionsTable::cUserLimit, QStringLiteral("USERLIMIT"))
          .Column(&TPositionsTable::cEffUserLimit, QStringLiteral("EFFUSERLIMIT"))
          .Column(&TPositionsTable::cMaxLimit, QStringLiteral("MAXLIMIT"))
          .Column(&TPositionsTable::cBalance, QStringLiteral("BALANCE"), {caOptional})
          .Column(&TPositionsTable::cSettleBal, QStringLiteral("SETTLEBAL"), {caOptional});
  return c;
}

// Holds what RM_HOLD and RM_POSN have in common and names no table itself; the derived classes do
// that. The bank account and position type are optional here, which is why Find tests both before
// it builds a key. A comma in a column name lists alternatives, as for the planned covered amount.
const TVyxHelperClass& TRmBaseTable::Class() {
  static const TVyxHelperClass c =
      TVyxHelperClass("TRmBaseTable", &TNamedTableHelper::Class())
          .Property(&TRmBaseTable::cFirmID, &TRmBaseTable::SetFirmID, {{QStringLiteral("FIRMID")}})
          .Property(&TRmBaseTable::cBankAccID, &TRmBaseTable::SetBankAccID, {{QStringLiteral("BANKACCID"), {caOptional}}})
          .Property(&TRmBaseTable::cAsset, &TRmBaseTable::SetAsset, {{QStringLiteral("ASSET")}})
          .Property(&TRmBaseTable::cDate, &TRmBaseTable::SetDate, {{QStringLiteral("DATE")}})
          .Property(&TRmBaseTable::cPosType, &TRmBaseTable::SetPosType, {{QStringLiteral("RMPOSTYPE"), {caOptional}}})
          .Property(&TRmBaseTable::cBalance, &TRmBaseTable::SetBalance, {{QStringLiteral("BALANCE"), {caOptional}}})
          .Property(&TRmBaseTable::cNetto, &TRmBaseTable::SetNetto, {{QStringLiteral("NETTO")}})
          .Property(&TRmBaseTable::cPlannedCovered, &TRmBaseTable::SetPlannedCovered,
                    {{QStringLiteral("PLANNEDCOVEREDSELLLIMIT,PLANNEDCOVERED")}});
  return c;
}

// ACCOUNT is optional, and even when present it may or may not belong to the table's key; Bind
// settles that from the table itself.
const TVyxHelperClass& TRmHoldTable::Class() {
  // BANKACCID is required here and the net amount is VALUE; the redeclared
  // properties bind before the base's.
  static const TVyxHelperClass c =
      TVyxHelperClass("TRmHoldTable", &TRmBaseTable::Class())
          .Table(QStringLiteral("RM_HOLD"), {taOptional})
          .Property(&TRmBaseTable::cBankAccID, &TRmBaseTable::SetBankAccID, {{QStringLiteral("BANKACCID")}})
          .Property(&TRmBaseTable::cNetto, &TRmBaseTable::SetNetto, {{QStringLiteral("VALUE")}})
          .Column(&TRmHoldTable::cAccount, QStringLiteral("ACCOUNT"), {caOptional})
          .Column(&TRmHoldTable::cDepAccID, QStringLiteral("DEPACCID"))
          .Column(&TRmHoldTable::cFirmUse, QStringLiteral("FIRMUSE"))
          .Column(&TRmHoldTable::cDebit, QStringLiteral("DEBIT"))
          .Column(&TRmHoldTable::cCredit, QStringLiteral("CREDIT"))
          .Column(&TRmHoldTable::cValueBuy, QStringLiteral("VALUEBUY"))
          .Column(&TRmHoldTable::cValueSell, QStringLiteral("VALUESELL"));
  return c;
}

// Takes the shared columns as the base declares them, unlike TRmHoldTable, so the net amount is
// NETTO here and the bank account may be missing.
const TVyxHelperClass& TRmPosnTable::Class() {
  static const TVyxHelperClass c = TVyxHelperClass("TRmPosnTable", &TRmBaseTable::Class())
                                       .Table(QStringLiteral("RM_POSN"), {taOptional})
                                       .Column(&TRmPosnTable::cCredit, QStringLiteral("VALUECREDIT"))
                                       .Column(&TRmPosnTable::cDebit, QStringLiteral("VALUEDEBIT"))
                                       .Column(&TRmPosnTable::cValueBuy, QStringLiteral("VALUEBUY"))
                                       .Column(&TRmPosnTable::cValueSell, QStringLiteral("VALUESELL"));
  return c;
}

// Whether ACCOUNT exists decides how rows are found: with it the trading account is part of the
// key, without it Find goes through the depository account and its FIRMUSE section.
const TVyxHelperClass& THoldingsTable::Class() {
  static const TVyxHelperClass c =
      TVyxHelperClass("THoldingsTable", &TNamedTableHelper::Class())
          .Table(QStringLiteral("ACCOUNT_BALANCE"))
          .Column(&THoldingsTable::cFirmID, QStringLiteral("FIRMID"))
          .Column(&THoldingsTable::cSecCode, QStringLiteral("SECCODE"))
          .Column(&THoldingsTable::cAccount, QStringLiteral("ACCOUNT"), {caOptional})
          .Column(&THoldingsTable::cBankAccID, QStringLiteral("BANKACCID"), {caOptional})
          .Column(&THoldingsTable::cDepAccID, QStringLiteral("DEPACCID"))
          .Column(&THoldingsTable::cFirmUse, QStringLiteral("FIRMUSE"))
          .Column(&THoldingsTable::cPlanned, QStringLiteral("PLANNED"))
          .Column(&THoldingsTable::cCurrent, QStringLiteral("CURRENTPOS"))
          .Column(&THoldingsTable::cLimitSell, QStringLiteral("LIMITSELL"))
          .Column(&THoldingsTable::cLimit2, QStringLiteral("LIMIT2"))
          .Column(&THoldingsTable::cLimit2Set, QStringLiteral("LIMIT2SET"))
          .Column(&THoldingsTable::cSettleBal, QStringLiteral("SETTLEBAL"))
          .Column(&THoldingsTable::cMaxLimit, QStringLiteral("MAXLIMIT"));
  return c;
}

// The table is not marked optional, and Find addresses a row by asset and NUM, so one asset can
// have a row for each limit level.
const TVyxHelperClass& TMarketRiskTable::Class() {
  static const TVyxHelperClass c = TVyxHelperClass("TMarketRiskTable", &TNamedTableHelper::Class())
                                       .Table(QStringLiteral("RM_PRICERANGE"))
                                       .Column(&TMarketRiskTable::cAsset, QStringLiteral("ASSET"))
                                       .Column(&TMarketRiskTable::cLevel, QStringLiteral("NUM"))
                                       .Column(&TMarketRiskTable::cLimitBegin, QStringLiteral("LIMITBEGIN"))
                                       .Column(&TMarketRiskTable::cLimitEnd, QStringLiteral("LIMITEND"))
                                       .Column(&TMarketRiskTable::cRTL, QStringLiteral("RTL_RUB"))
                                       .Column(&TMarketRiskTable::cRTH, QStringLiteral("RTH_RUB"))
                                       .Column(&TMarketRiskTable::cRcRub, QStringLiteral("RCRUB"));
  return c;
}

// The lower bound may be called LIMITBEGIN or LIMIT. In a table that has no LIMITEND, cLimitEnd
// stays null and has to be tested before use.
const TVyxHelperClass& TCustomMarketRiskTable::Class() {
  static const TVyxHelperClass c =
      TVyxHelperClass("TCustomMarketRiskTable", &TNamedTableHelper::Class())
          .Table(QStringLiteral("RM_TRDACC_PRICERANGE"), {taOptional})
          .Column(&TCustomMarketRiskTable::cFirm, QStringLiteral("FIRMID"))
          .Column(&TCustomMarketRiskTable::cAccount, QStringLiteral("ACCOUNT"))
          .Column(&TCustomMarketRiskTable::cBankAcc, QStringLiteral("BANKACCID"))
          .Column(&TCustomMarketRiskTable::cAsset, QStringLiteral("ASSET"))
          .Column(&TCustomMarketRiskTable::cLevel, QStringLiteral("NUM"))
          .Column(&TCustomMarketRiskTable::cLimitBegin, QStringLiteral("LIMITBEGIN,LIMIT"))
          .Column(&TCustomMarketRiskTable::cLimitEnd, QStringLiteral("LIMITEND"), {caOptional})
          .Column(&TCustomMarketRiskTable::cRTL, QStringLiteral("RTL_RUB"))
          .Column(&TCustomMarketRiskTable::cRTH, QStringLiteral("RTH_RUB"))
          .Column(&TCustomMarketRiskTable::cStatus, QStringLiteral("STATUS"));
  return c;
}

// One asset has a row per date and NUM; the price methods below read level 1 only. RCRUB is
// optional, and GetRcRub refuses to work without it. The BASEPOINT column is not what
// BasePointsOnly reads: that is an input field of the message with the same name.
const TVyxHelperClass& TPercentRiskTable::Class() {
  static const TVyxHelperClass c =
      TVyxHelperClass("TPercentRiskTable", &TNamedTableHelper::Class())
          .Table(QStringLiteral("RM_INDICATIVE"))
          .Column(&TPercentRiskTable::cAsset, QStringLiteral("ASSET"))
          .Column(&TPercentRiskTable::cDate, QStringLiteral("DATE"))
          .Column(&TPercentRiskTable::cLevel, QStringLiteral("NUM"))
          .Column(&TPercentRiskTable::cLimitBegin, QStringLiteral("LIMITBEGIN"))
          .Column(&TPercentRiskTable::cLimitEnd, QStringLiteral("LIMITEND"))
          .Column(&TPercentRiskTable::cLRateRub, QStringLiteral("LRATE_RUB"))
          .Column(&TPercentRiskTable::cCRateRub, QStringLiteral("CRATE_RUB"))
          .Column(&TPercentRiskTable::cHRateRub, QStringLiteral("HRATE_RUB"))
          .Column(&TPercentRiskTable::cLRate, QStringLiteral("LRATE"), {caOptional})
          .Column(&TPercentRiskTable::cCRate, QStringLiteral("CRATE"), {caOptional})
          .Column(&TPercentRiskTable::cHRate, QStringLiteral("HRATE"), {caOptional})
          .Column(&TPercentRiskTable::cPurePrice, QStringLiteral("RCRUB"), {caOptional})
          .Column(&TPercentRiskTable::cBasePoint, QStringLiteral("BASEPOINT"), {caOptional})
          .Column(&TPercentRiskTable::cDiscountL, QStringLiteral("DISCOUNT_L"), {caOptional})
          .Column(&TPercentRiskTable::cDiscountH, QStringLiteral("DISCOUNT_H"), {caOptional});
  return c;
}

// The table may go by either of two names. Only the asset code, DECIMALS, the two RC rates and
// COLLATERAL are required; every other member can be null. FACEVALUE and UNIT act as a pair:
// FaceValue takes the second when the table lacks the first.
const TVyxHelperClass& TAssetsTable::Class() {
  static const TVyxHelperClass c =
      TVyxHelperClass("TAssetsTable", &TNamedTableHelper::Class())
          .Table(QStringLiteral("RISK_ASSETS,ASSETS"))
          .Column(&TAssetsTable::cAsset, QStringLiteral("ASSET"))
          .Column(&TAssetsTable::cShortName, QStringLiteral("SHORTNAME"), {caOptional})
          .Column(&TAssetsTable::cName, QStringLiteral("NAME"), {caOptional})
          .Column(&TAssetsTable::cDecimals, QStringLiteral("DECIMALS"))
          .Column(&TAssetsTable::cCentralRate, QStringLiteral("RCRUB"))
          .Column(&TAssetsTable::cRC, QStringLiteral("RC"))
          .Column(&TAssetsTable::cCollateral, QStringLiteral("COLLATERAL"))
          .Column(&TAssetsTable::cFullCovered, QStringLiteral("FULLCOVEREDFLAG"), {caOptional})
          .Column(&TAssetsTable::cCBRate, QStringLiteral("CBRATE"), {caOptional})
          .Column(&TAssetsTable::cDiscount, QStringLiteral("REPODISCOUNT"), {caOptional})
          .Column(&TAssetsTable::cGFUse, QStringLiteral("GFUSE"), {caOptional})
          .Column(&TAssetsTable::cSFUse, QStringLiteral("SFUSE"), {caOptional})
          .Column(&TAssetsTable::cIsCurr, QStringLiteral("ISCURR"), {caOptional})
          .Column(&TAssetsTable::cGroupAsset, QStringLiteral("GROUPASSET"), {caOptional})
          .Column(&TAssetsTable::cType, QStringLiteral("ASSETTYPE"), {caOptional})
          .Column(&TAssetsTable::cFaceValue, QStringLiteral("FACEVALUE"), {caOptional})
          .Column(&TAssetsTable::cUnit, QStringLiteral("UNIT"), {caOptional})
          .Column(&TAssetsTable::cCollateralPercent, QStringLiteral("COLLATERALPERCENT"), {caOptional})
          .Column(&TAssetsTable::cSpecialSettleMode, QStringLiteral("SPECSETTLEMODE"), {caOptional})
          .Column(&TAssetsTable::cCoveredSales, QStringLiteral("COVEREDSELL"), {caOptional})
          .Column(&TAssetsTable::cFullCoveredLimit, QStringLiteral("FULLCOVEREDLIMIT"), {caOptional})
          .Column(&TAssetsTable::cExternalSettlement, QStringLiteral("EXTERNALSETTLEMENT"), {caOptional})
          .Column(&TAssetsTable::cPoolCollateralPercent, QStringLiteral("GCPOOLCOLLATERALPERCENT"), {caOptional})
          .Column(&TAssetsTable::cFloatingRstePercent, QStringLiteral("FLOATINGRATEPCTRISKFACTOR"), {caOptional});
  return c;
}

// Two of the optional columns have a fallback in the methods: without ASSET the benchmark code
// itself serves as the asset, and without OVERNIGHT every benchmark counts as overnight.
const TVyxHelperClass& TBenchmarksTable::Class() {
  static const TVyxHelperClass c = TVyxHelperClass("TBenchmarksTable", &TNamedTableHelper::Class())
                                       .Table(QStringLiteral("BENCHMARKS"), {taOptional})
                                       .Column(&TBenchmarksTable::cBenchmark, QStringLiteral("BENCHMARK"))
                                       .Column(&TBenchmarksTable::cAsset, QStringLiteral("ASSET"), {caOptional})
                                       .Column(&TBenchmarksTable::cValue, QStringLiteral("VALUE"))
                                       .Column(&TBenchmarksTable::cName, QStringLiteral("DESCRIPTION"))
                                       .Column(&TBenchmarksTable::cCurrency, QStringLiteral("CURRENCYID"), {caOptional})
                                       .Column(&TBenchmarksTable::cOvernight, QStringLiteral("OVERNIGHT"), {caOptional});
  return c;
}

const TVyxHelperClass& TPoolsTable::Class() {
  static const TVyxHelperClass c = TVyxHelperClass("TPoolsTable", &TNamedTableHelper::Class())
                                       .Table(QStringLiteral("GCPOOL"), {taOptional})
                                       .Column(&TPoolsTable::cPoolID, QStringLiteral("GCPOOLID"))
                                       .Column(&TPoolsTable::cCollateralForce, QStringLiteral("COLLATERALFORCE"), {caOptional})
                                       .Column(&TPoolsTable::cSecCode, QStringLiteral("SECCODE"), {caOptional});
  return c;
}

// A pure link table: Find gives a row exactly when the asset belongs to the pool, so a non-null
// result is the answer.
const TVyxHelperClass& TPoolAssetsTable::Class() {
  static const TVyxHelperClass c = TVyxHelperClass("TPoolAssetsTable", &TNamedTableHelper::Class())
                                       .Table(QStringLiteral("GCPOOLASSET"), {taOptional})
                                       .Column(&TPoolAssetsTable::cPoolID, QStringLiteral("GCPOOLID"))
                                       .Column(&TPoolAssetsTable::cAsset, QStringLiteral("ASSET"));
  return c;
}

const TVyxHelperClass& TSecAccIntTable::Class() {
  static const TVyxHelperClass c = TVyxHelperClass("TSecAccIntTable", &TNamedTableHelper::Class())
                                       .Table(QStringLiteral("SECACCINT"), {taOptional})
                                       .Column(&TSecAccIntTable::cSecCode, QStringLiteral("SECCODE"))
                                       .Column(&TSecAccIntTable::cCurrency, QStringLiteral("CURRCODE"))
                                       .Column(&TSecAccIntTable::cStartDate, QStringLiteral("STARTDATE"))
                                       .Column(&TSecAccIntTable::cDayNo, QStringLiteral("DAYNO"))
                                       .Column(&TSecAccIntTable::cAccrued, QStringLiteral("ACCINT"))
                                       .Column(&TSecAccIntTable::cFaceValue, QStringLiteral("FACEVALUE"));
  return c;
}

// Known under two table names. The key used by Find starts with the firm although no firm column
// is bound here, so a caller has to supply it.
const TVyxHelperClass& TBankaccFCLimitsTable::Class() {
  static const TVyxHelperClass c =
      TVyxHelperClass("TBankaccFCLimitsTable", &TNamedTableHelper::Class())
          .Table(QStringLiteral("FULLCOVERED_LIMITS,BANKACC_FULLCOVERED_LIMITS"), {taOptional})
          .Column(&TBankaccFCLimitsTable::cBankAccID, QStringLiteral("BANKACCID"))
          .Column(&TBankaccFCLimitsTable::cAsset, QStringLiteral("ASSET"))
          .Column(&TBankaccFCLimitsTable::cLimit1Set, QStringLiteral("LIMIT1SET"))
          .Column(&TBankaccFCLimitsTable::cLimit1, QStringLiteral("LIMIT1"))
          .Column(&TBankaccFCLimitsTable::cLimit2Set, QStringLiteral("LIMIT2SET"))
          .Column(&TBankaccFCLimitsTable::cLimit2, QStringLiteral("LIMIT2"))
          .Column(&TBankaccFCLimitsTable::cMaxLimit, QStringLiteral("MAXLIMIT"));
  return c;
}

// An asset may have several ranges, and either end of a range may be empty;
// TFullCoveredRangeTable::Contains gives an empty end its meaning.
const TVyxHelperClass& TFullCoveredRangeTable::Class() {
  static const TVyxHelperClass c = TVyxHelperClass("TFullCoveredRangeTable", &TNamedTableHelper::Class())
                                       .Table(QStringLiteral("RM_FULLCOVERED_RANGE"), {taOptional})
                                       .Column(&TFullCoveredRangeTable::cAsset, QStringLiteral("ASSET"))
                                       .Column(&TFullCoveredRangeTable::cStartDate, QStringLiteral("STARTDATE"))
                                       .Column(&TFullCoveredRangeTable::cEndDate, QStringLiteral("ENDDATE"));
  return c;
}

const TVyxHelperClass& TProductSpreadTable::Class() {
  static const TVyxHelperClass c = TVyxHelperClass("TProductSpreadTable", &TNamedTableHelper::Class())
                                       .Table(QStringLiteral("RM_PRODUCT_SPREAD"), {taOptional})
                                       .Column(&TProductSpreadTable::cAsset1, QStringLiteral("ASSET"))
                                       .Column(&TProductSpreadTable::cAsset2, QStringLiteral("ASSET2"))
                                       .Column(&TProductSpreadTable::cDiscount, QStringLiteral("COEF"));
  return c;
}

namespace {
// Describes one set of columns for two tables. The members all belong to TIndividualTable, so a
// class using this must be that class or derive from it. The result is returned by value and each
// Class method keeps its own static copy.
TVyxHelperClass IndividualColumns(const char* Name, const char* Table) {
  return TVyxHelperClass(Name, &table::TNamedTableHelper::Class())
      .Table(QString::fromLatin1(Table), {taOptional})
      .Column(&TIndividualTable::cFirm, QStringLiteral("FIRMID"))
      .Column(&TIndividualTable::cAccount, QStringLiteral("ACCOUNT"))
      .Column(&TIndividualTable::cBankAcc, QStringLiteral("BANKACCID"))
      .Column(&TIndividualTable::cAsset, QStringLiteral("ASSET"))
      .Column(&TIndividualTable::cKExch, QStringLiteral("K_EXCH"), {caOptional})
      .Column(&TIndividualTable::cKUser, QStringLiteral("K_USER"), {caOptional})
      .Column(&TIndividualTable::cCollateral, QStringLiteral("COLLATERAL"), {caOptional})
      .Column(&TIndividualTable::cZeroRtL, QStringLiteral("ZERO_RTL"), {caOptional})
      .Column(&TIndividualTable::cSpread, QStringLiteral("SPREAD"), {caOptional})
      .Column(&TIndividualTable::cSpreadStatus, QStringLiteral("SPREAD_STATUS"), {caOptional})
      .Column(&TIndividualTable::cCollateralPercent, QStringLiteral("COLLATERALPERCENT"), {caOptional});
}
}  // namespace

const TVyxHelperClass& TIndividualTable::Class() {
  static const TVyxHelperClass c = IndividualColumns("TIndividualTable", "RM_PRICERANGE_FIRM");
  return c;
}

// The same columns over another table: a class of its own, since the table
// declaration is not inherited.
const TVyxHelperClass& TIndividualTable2::Class() {
  static const TVyxHelperClass c = IndividualColumns("TIndividualTable2", "RM_TRDACC");
  return c;
}

// Both value columns are optional, and their presence is what decides whether TPositionsTable and
// TBankAccTable compute their columns from this table or leave the stored ones.
const TVyxHelperClass& TBankUseTable::Class() {
  static const TVyxHelperClass c =
      TVyxHelperClass("TBankUseTable", &TNamedTableHelper::Class())
          .Table(QStringLiteral("BANKUSE"), {taOptional})
          .Column(&TBankUseTable::cFirm, QStringLiteral("FIRMID"))
          .Column(&TBankUseTable::cPqlRealAccount, QStringLiteral("PQLREALACCOUNT"), {caOptional})
          .Column(&TBankUseTable::cDescription, QStringLiteral("DESCRIPTION"), {caOptional});
  return c;
}

// No table name is declared: the helper works on the table given to its constructor. DESCRIPTION
// may be replaced by a computed column in Bind when BANKUSE can supply it.
const TVyxHelperClass& TBankAccTable::Class() {
  static const TVyxHelperClass c =
      TVyxHelperClass("TBankAccTable", &TNamedTableHelper::Class())
          .Column(&TBankAccTable::cBankAcc, QStringLiteral("BANKACCID"))
          .Column(&TBankAccTable::cFirm, QStringLiteral("FIRMID"))
          .Column(&TBankAccTable::cFullCovered, QStringLiteral("FULLCOVEREDBUY"), {caOptional})
          .Column(&TBankAccTable::cClearingBankAcc, QStringLiteral("CLEARINGBANKACCID"), {caOptional})
          .Column(&TBankAccTable::cCommissionBankAcc, QStringLiteral("COMMBANKACCID"), {caOptional})
          .Column(&TBankAccTable::cDescription, QStringLiteral("DESCRIPTION"), {caOptional})
          .Column(&TBankAccTable::cCalcPercent, QStringLiteral("CALC_PERCENT"), {caOptional})
          .Column(&TBankAccTable::cType, QStringLiteral("BANKACCTYPE"), {caOptional})
          .Column(&TBankAccTable::cPoolID, QStringLiteral("GCPOOLID"), {caOptional});
  return c;
}

// The bank account column is required because BankAccRow and GetAccountList read it without a
// test; the depository account and FIRMUSE are optional.
const TVyxHelperClass& TTrdAccTable::Class() {
  static const TVyxHelperClass c =
      TVyxHelperClass("TTrdAccTable", &TNamedTableHelper::Class())
          .Column(&TTrdAccTable::cFirm, QStringLiteral("FIRMID"))
          .Column(&TTrdAccTable::cTrdAcc, QStringLiteral("TRDACCID"))
          .Column(&TTrdAccTable::cBankAcc, QStringLiteral("BANKACCID"))
          .Column(&TTrdAccTable::cDepAcc, QStringLiteral("DEPACCID"), {caOptional})
          .Column(&TTrdAccTable::cFirmUse, QStringLiteral("FIRMUSE"), {caOptional})
          .Column(&TTrdAccTable::cMainAccount, QStringLiteral("MAINTRDACCID"), {caOptional})
          .Column(&TTrdAccTable::cCcpTrdAcc, QStringLiteral("CCPTRDACCID"), {caOptional})
          .Column(&TTrdAccTable::cFullCovered, QStringLiteral("FULLCOVEREDSELL"), {caOptional})
          .Column(&TTrdAccTable::cTrdAccType, QStringLiteral("TRDACCTYPE"), {caOptional});
  return c;
}

// ---- positions ----

TPositionsTable::TPositionsTable(connection::TIvraManager* aManager, table::TVyxTable* aTable, TBankUseTable* aBankUse)
    : THBTableHelper(aManager, aTable), fBankUse(aBankUse) {}

// The base Bind has to come first, since it fills the column members used here. It should run
// before the rows arrive: ComputeOnRead leaves a table that already holds rows as it is.
void TPositionsTable::Bind() {
  THBTableHelper::Bind();
  if (!fTable) return;
  ComputeOnRead(cMaxLimit, rtl::MakeDelegate(&TComputedColumns::Instance(), &TComputedColumns::GetMaxLimit));
  // Computed only if both tables have the column; otherwise the stored value of POSITIONS stays
  // visible instead of being replaced by null.
  if (cPqlRealAccount && fBankUse && fBankUse->cPqlRealAccount)
    ComputeOnRead(cPqlRealAccount,
                  rtl::MakeDelegate(&TComputedColumns::Instance(), &TComputedColumns::GetPqlRealAccount));
}

// The key order is firm, currency, tag, bank account, not the order of the parameters.
TVyxRecord* TPositionsTable::Find(const Variant& aFirm, const Variant& aBankAcc, const QString& aTag,
                                  const QString& aCurr) const {
  return FindKey(fTable, {aFirm, aCurr, aTag, aBankAcc});
}

// Builds the key to fit the table at hand, since RM_HOLD and RM_POSN differ in it. The full order
// is firm, account, bank account, asset, date, position type; the account goes in only when
// fAccountIsKey is set and the type only when its column exists. So a key has between four and six
// parts, and aAccount or aPosType is ignored where the table has no use for it.
TVyxRecord* TRmBaseTable::Find(const Variant& aFirm, const Variant& aAccount, const Variant& aBankAcc,
                               const Variant& aAsset, const Variant& aDate, const Variant& aPosType) const {
  if (!fTable || !fBankAccID) return nullptr;
  std::vector<Variant> key{aFirm};
  if (fAccountIsKey) key.push_back(aAccount);
  key.insert(key.end(), {aBankAcc, aAsset, aDate});
  if (fPosType) key.push_back(aPosType);
  return FindKey(fTable, key);
}

// Finds out whether ACCOUNT is part of the primary key, which Find must know before the first
// lookup. A key with a part too many or too few would match no row.
void TRmHoldTable::Bind() {
  TRmBaseTable::Bind();
  if (!fTable || !cAccount) return;
  // The key text may separate its names by commas or semicolons and have blanks around them:
  // "FIRMID, Account;ASSET" splits into three names, and the second one matches ACCOUNT after
  // trimming and ignoring case.
  const QStringList key = fTable->PrimaryKey().split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts);
  for (const QString& name : key)
    if (name.trimmed().compare(cAccount->Name(), Qt::CaseInsensitive) == 0) fAccountIsKey = true;
}

// Besides its own columns this helper needs two of TRDACC to translate a trading account into a
// depository account. If TRDACC or a column is missing, the pointers stay null and FindDepoAccount
// gives null.
void THoldingsTable::Bind() {
  THBTableHelper::Bind();
  fTrdAccs = fStore->Tables()->FindTable(QStringLiteral("TRDACC"));
  if (!fTrdAccs) return;
  cTrdAccDepAccID = fTrdAccs->Columns()->Find(QStringLiteral("DEPACCID"));
  cTrdAccFirmUse = fTrdAccs->Columns()->Find(QStringLiteral("FIRMUSE"));
  cTrdAccFirmUseRef = fTrdAccs->Columns()->Find(QStringLiteral("FIRMUSEFLAG.TEXT"));
}

TVyxRecord* THoldingsTable::FindDepoAccount(const Variant& aFirm, const Variant& aAccount) const {
  if (!fTrdAccs || !cTrdAccDepAccID || !cTrdAccFirmUse) return nullptr;
  return FindKey(fTrdAccs, {aAccount, aFirm});
}

// Looks a holding up in aTable, which may be a table other than the helper's own as long as it has
// the same key. DepoAccount is set only on the indirect way; it is null both when ACCOUNT is in
// the table and when the trading account is unknown, so on its own it does not tell whether a row
// was found.
TVyxRecord* THoldingsTable::Find(table::TVyxTable* aTable, const Variant& aFirm, const Variant& aSecCode,
                                 const Variant& aAccount, TVyxRecord*& DepoAccount) const {
  DepoAccount = nullptr;
  if (cAccount) return FindKey(aTable, {aFirm, aSecCode, aAccount});
  DepoAccount = FindDepoAccount(aFirm, aAccount);
  if (!DepoAccount) return nullptr;
  // Two trading accounts that share a depository account and FIRMUSE section lead to the same
  // holding here.
  return FindKey(aTable, {aFirm, DepoAccount->GetDataC(cTrdAccDepAccID), aSecCode,
                          DepoAccount->GetDataC(cTrdAccFirmUse)});
}

TVyxRecord* THoldingsTable::Find(const Variant& aFirm, const Variant& aSecCode, const Variant& aAccount) const {
  TVyxRecord* depo = nullptr;
  return Find(fTable, aFirm, aSecCode, aAccount, depo);
}

TVyxRecord* TMarketRiskTable::Find(const Variant& aAsset, const Variant& aLevel) const {
  return FindKey(fTable, {aAsset, aLevel});
}

// ---- indicative values ----

TPercentRiskTable::TPercentRiskTable(connection::TIvraManager* aManager, table::TVyxTable* aTable,
                                     TAssetsTable* aAssets)
    : THBTableHelper(aManager, aTable), fAssets(aAssets) {}

TPercentRiskTable::~TPercentRiskTable() = default;

TVyxRecord* TPercentRiskTable::Find(const Variant& aAsset, const Variant& aDate, const Variant& aLevel) const {
  return FindKey(fTable, {aAsset, aDate, aLevel});
}

rtl::Ref<ITableFuture> TPercentRiskTable::Load(bool aRefreshable) { return LoadFiltered(QString(), aRefreshable, {}); }

// Looked up afresh on each call, because the session behind the facade may change. Null when there
// is no session, no market or no table, and callers have to expect that.
marketdata::TZarelMessage* TPercentRiskTable::Description() const {
  marketdata::IIvraFacade* facade = RMSessionHost().Facade();
  marketdata::TZarelIface* market = facade ? facade->Market() : nullptr;
  return market && fTable ? market->Tables()->FindMessage(fTable->Name()) : nullptr;
}

// The setting lives in the message's input field as its default value, not in this helper, so it
// is shared by all helpers over that message. Without the field the answer is no.
bool TPercentRiskTable::BasePointsOnly() const {
  marketdata::TZarelMessage* description = Description();
  marketdata::TZarelField* field =
      description ? description->Input()->FindField(QStringLiteral("BASEPOINT")) : nullptr;
  return field && field->DefaultValue().ToString() == QStringLiteral("Y");
}

// Sets the flag for requests and builds the view that GetValue needs for interpolation. That view
// is made even when the message has no BASEPOINT field, so BasePointsOnly can be false while
// GetValue interpolates.
void TPercentRiskTable::SetBasePointsOnly(bool Value) {
  // The old view is dropped in either case: with Value false, GetValue then goes back to asking
  // for the exact date.
  fBasePointView.reset();
  if (marketdata::TZarelMessage* description = Description())
    if (marketdata::TZarelField* field = description->Input()->FindField(QStringLiteral("BASEPOINT")))
      field->SetDefaultValue(Value ? QStringLiteral("Y") : QStringLiteral("N"));
  if (Value && fTable)
    fBasePointView.reset(fTable->SelectA(QStringLiteral("ASSET,DATE"), QString(),
                                     [this](table::TVyxView*, TVyxRecord* Row, bool& Accept) {
                                       // Keeping NUM 1 only leaves one row per asset and date, so
                                       // neighbours in the view always differ in date; the
                                       // interpolation divides by that difference. The filter uses
                                       // this helper's columns, so the view must not outlive it.
                                       Accept = table::AsInteger(Row, cLevel) == 1;
                                     }));
}

// An empty cell raises ELackOfData instead of counting as zero, so a missing rate cannot slip into
// a risk figure. GetRcRub relies on that exception for its fallback.
double TPercentRiskTable::ValueOf(TVyxRecord* Row, TVyxColumn* aParam, const Variant& aAsset,
                                  rtl::TDateTime aDate) const {
  if (Row->GetIsNullC(aParam))
    throw ELackOfData(rtl::Format("%s is not specified in RM_INDICATIVE for asset=%s, date=%s", aParam->Name(),
                                  aAsset.ToString(), rtl::DateToStr(aDate)));
  return table::AsFixed(Row, aParam).ToDouble();
}

// Gives the level 1 value of aParam for a day. Without the base point view, or with
// DoNotInterpolate, the row of that very day must exist. With the view, a missing day is
// interpolated between its neighbours, and a day outside the known dates takes the nearest end
// value. Raises ELackOfData when there is no row to use or a needed cell is empty.
double TPercentRiskTable::GetValue(const Variant& aAsset, rtl::TDateTime aDate, TVyxColumn* aParam,
                                   bool DoNotInterpolate) const {
  if (DoNotInterpolate || !fBasePointView) {
    // floor drops the time of day, because the rows are keyed by whole days.
    TVyxRecord* row = Find(aAsset, Variant::FromDate(std::floor(aDate)), Variant(int32_t(1)));
    if (!row)
      throw ELackOfData(rtl::Format("RM_INDICATIVE is not found for asset=%s, date=%s", aAsset.ToString(),
                                    rtl::DateToStr(aDate)));
    return ValueOf(row, aParam, aAsset, aDate);
  }
  table::TVyxViewRecords* rows = fBasePointView->Records();
  const QString asset = aAsset.ToString();
  int i = FirstRowOfAsset(fBasePointView.get(), cAsset, aAsset);
  if (i < 0) throw ELackOfData(rtl::Format("RM_INDICATIVE is not found for asset=%s", asset));
  const double day = std::floor(aDate);
  int direction = 0;  // -1 backward, 1 forward
  TVyxRecord* previous = nullptr;
  // A straight line between the two rows around the day. With 10.00 on day 100 and 20.00 on day
  // 110, day 103 gives 10 + (20 - 10) / 10 * 3 = 13.00. The arguments must come in date order, as
  // the result is counted from the earlier row.
  auto interpolate = [&](TVyxRecord* Earlier, TVyxRecord* Later) {
    const double dA = std::floor(table::AsDate(Earlier, cDate)), dB = std::floor(table::AsDate(Later, cDate));
    // Read only for its scale: the result is rounded to as many decimals as the earlier value
    // carries, so 13.337 becomes 13.34 at scale 2.
    const table::TFixed vA = table::AsFixed(Earlier, aParam);
    const double a = ValueOf(Earlier, aParam, aAsset, aDate), b = ValueOf(Later, aParam, aAsset, aDate);
    // D is never zero: one row lies strictly before the day and the other strictly after it, since
    // an equal date has returned already.
    const double D = std::abs(dB - dA), h = std::abs(day - dA);
    const table::TFixed sum = table::TFixed(a + (b - a) / D * h);
    return double(table::DecimalRoundDouble(sum.ToDouble(), vA.Scale, table::drHalfPos));
  };
  // Walks from the asset's first row towards the day. With rows on days 100, 110 and 120, day 113
  // passes 100 and 110 going forward, then meets 120 and interpolates between the last two. Day
  // 110 returns its own value at once.
  for (;;) {
    TVyxRecord* row = rows->GetItem(i);
    const double rowDay = std::floor(table::AsDate(row, cDate));
    if (day == rowDay) return ValueOf(row, aParam, aAsset, aDate);
    if (day < rowDay) {
      if (direction > 0) return interpolate(previous, row);
      direction = -1;
    } else {
      if (direction < 0) return interpolate(row, previous);
      direction = 1;
    }
    previous = row;
    const int next = i + direction;
    // The view holds other assets too, so the walk ends at a change of asset as well as at either
    // end. In the example above, day 95 gives the value of day 100 and day 130 that of day 120.
    if (next < 0 || next >= rows->Count() || table::AsString(rows->GetItem(next), cAsset) != asset)
      return ValueOf(previous, aParam, aAsset, aDate);  // no extrapolation
    i = next;
  }
}

// The price for a day, taken from the indicative table and, for the current session day only, from
// the asset's own RCRUB when that table cannot give it.
double TPercentRiskTable::GetRcRub(const Variant& aAsset, rtl::TDateTime aDate) const {
  if (!cPurePrice) throw ELackOfData(QStringLiteral("RCRUB column is not defined in RM_INDICATIVE"));
  try {
    return GetValue(aAsset, aDate, cPurePrice, false);
  } catch (const ELackOfData&) {
    marketdata::IIvraFacade* facade = RMSessionHost().Facade();
    // The asset row holds just one rate, which is no answer for another day, so other dates keep
    // the error.
    const bool today = facade && std::floor(aDate) == std::floor(facade->TradeSessionDate());
    TVyxRecord* asset = fAssets && fAssets->cCentralRate && today ? fAssets->Find(aAsset) : nullptr;
    // Rethrows the caught exception itself, so the caller still reads which asset and date were
    // missing in RM_INDICATIVE.
    if (!asset) throw;
    // An asset row that exists but has an empty rate gives 0.0 and no exception; a caller that
    // divides by the price has to allow for that.
    return asset->GetIsNullC(fAssets->cCentralRate) ? 0.0 : table::AsDouble(asset, fAssets->cCentralRate);
  }
}

// ---- assets and the smaller tables ----

TVyxRecord* TAssetsTable::Find(const Variant& aAsset) const { return FindKey(fTable, {aAsset}); }

// The column is chosen per table and not per row: where FACEVALUE exists but is empty in this row,
// the result is Default and UNIT is not consulted.
double TAssetsTable::FaceValue(TVyxRecord* Row, double Default) const {
  TVyxColumn* column = cFaceValue ? cFaceValue : cUnit;
  if (!Row || !column || Row->GetIsNullC(column)) return Default;
  return table::AsDouble(Row, column);
}

bool TAssetsTable::IsCurrency(const QString& aAsset) const {
  if (!cIsCurr) return false;
  TVyxRecord* row = Find(aAsset);
  return row && IsYes(row, cIsCurr);
}

// The price of one unit: an RCRUB of 250 for a face value of 100 gives 2.5. An empty rate and a
// missing face value each count as 1; Default is returned only when there is no row at all.
double TAssetsTable::CrossRate(TVyxRecord* Row, double Default) const {
  if (!Row) return Default;
  const double r = Row->GetIsNullC(cCentralRate) ? 1.0 : table::AsDouble(Row, cCentralRate);
  return r / FaceValue(Row, 1);
}

TVyxRecord* TBenchmarksTable::Find(const Variant& aBenchmark) const { return FindKey(fTable, {aBenchmark}); }

Variant TBenchmarksTable::Asset(TVyxRecord* Row) const { return Row->GetDataC(cAsset ? cAsset : cBenchmark); }

// Yes unless the row says otherwise: a null row or a table without the OVERNIGHT column also
// counts as overnight. Only an existing flag other than "Y" makes it false.
bool TBenchmarksTable::Overnight(TVyxRecord* Row) const { return !(Row && cOvernight && !IsYes(Row, cOvernight)); }

TVyxRecord* TPoolsTable::Find(const Variant& aPoolID) const { return FindKey(fTable, {aPoolID}); }

TVyxRecord* TPoolAssetsTable::Find(const Variant& aPoolID, const Variant& aAsset) const {
  return FindKey(fTable, {aPoolID, aAsset});
}

TVyxRecord* TSecAccIntTable::Find(const Variant& aSecCode, const Variant& aDayNo) const {
  return FindKey(fTable, {aSecCode, aDayNo});
}

// Restricts the accrued interest to the base currency, so lookups by security and day number see
// rows of that currency only.
rtl::Ref<ITableFuture> TSecAccIntTable::Load(rtl::TDateTime, bool aRefreshable) {
  return LoadFiltered(rtl::Format("CURRCODE=%s", BASE_CURR), aRefreshable, {});
}

// The day of the trading session, which need not be the date on this computer's clock.
rtl::TDateTime TSecAccIntTable::Today() const { return Manager()->TradeSessionDate(); }

TVyxRecord* TBankaccFCLimitsTable::Find(const Variant& aFirmID, const Variant& aBankaccID,
                                        const Variant& aAsset) const {
  return FindKey(fTable, {aFirmID, aBankaccID, aAsset});
}

TFullCoveredRangeTable::~TFullCoveredRangeTable() = default;

// Created on first use and then kept. While there is no table the result is null and the next call
// tries again, so callers test it every time.
table::TVyxView* TFullCoveredRangeTable::View() {
  if (!fView && fTable) fView.reset(fTable->Select(QStringLiteral("ASSET"), QString()));
  return fView.get();
}

// Asks only whether the asset has some range, whatever its dates; the overload with a date checks
// the ranges themselves.
bool TFullCoveredRangeTable::Contains(const Variant& aAsset) {
  table::TVyxView* view = View();
  return view && view->Find({aAsset}, QStringLiteral("ASSET")) >= 0;
}

// True when at least one range of the asset covers the day. Ranges may overlap or leave gaps, so a
// range that does not fit only moves the search to the next row.
bool TFullCoveredRangeTable::Contains(const Variant& aAsset, rtl::TDateTime aDate) {
  table::TVyxView* view = View();
  if (!view) return false;
  int i = FirstRowOfAsset(view, cAsset, aAsset);
  if (i < 0) return false;
  const QString asset = aAsset.ToString();
  table::TVyxViewRecords* rows = view->Records();
  for (; i < rows->Count(); ++i) {
    TVyxRecord* row = rows->GetItem(i);
    if (table::AsString(row, cAsset) != asset) break;  // another asset's ranges never count
    // Both ends belong to the range and an empty one is open: from day 10 to day 20 covers 10 and
    // 20 but not 21, and with no end date it covers 21 too. aDate is compared as given, with no
    // rounding down to the day.
    const bool started = row->GetIsNullC(cStartDate) || table::AsDate(row, cStartDate) <= aDate;
    const bool notEnded = row->GetIsNullC(cEndDate) || table::AsDate(row, cEndDate) >= aDate;
    if (started && notEnded) return true;
  }
  return false;
}

TVyxRecord* TBankUseTable::Find(const Variant& aBankAcc, const Variant& aBank, const Variant& Curr) const {
  return FindKey(fTable, {aBankAcc, aBank, Curr});
}

TBankAccTable::TBankAccTable(connection::TIvraManager* aManager, table::TVyxTable* aTable, TBankUseTable* aBankUse)
    : TIvraTableHelper(aManager, aTable), fBankUse(aBankUse) {}

// DESCRIPTION is computed only when both tables have it, so without BANKUSE the account keeps its
// stored text.
void TBankAccTable::Bind() {
  TIvraTableHelper::Bind();
  if (fTable && cDescription && fBankUse && fBankUse->cDescription)
    ComputeOnRead(cDescription, rtl::MakeDelegate(&TComputedColumns::Instance(), &TComputedColumns::GetDescription));
}

TVyxRecord* TBankAccTable::Find(const Variant& aBankAcc) const { return FindKey(fTable, {aBankAcc}); }

// The TRDACC key starts with the account and then the firm, the reverse of the parameters;
// THoldingsTable::FindDepoAccount builds the same key.
TVyxRecord* TTrdAccTable::Find(const Variant& aFirm, const Variant& aAccount) const {
  return FindKey(fTable, {aAccount, aFirm});
}

// Goes from a trading account to its bank account. A null row gives null, so the result of Find
// can be passed in directly; a code with no match in BANKACC also gives null on the keyed way,
// while having no bank account table at all is an error.
TVyxRecord* TTrdAccTable::BankAccRow(TVyxRecord* aTrdAccRow) const {
  if (!aTrdAccRow) return nullptr;
  table::TVyxTable* bankAccs = fBankAccs ? fBankAccs->Table() : nullptr;
  // The ready link is followed only if it leads into the same table the bank account helper works
  // on. Otherwise the row would belong to another table, and that helper's columns could not be
  // used on it.
  if (cBankAcc->IsLookupKey() && bankAccs && cBankAcc->MasterTable() == bankAccs)
    return aTrdAccRow->GetAsRowC(cBankAcc);
  if (bankAccs) return FindKey(bankAccs, {aTrdAccRow->GetDataC(cBankAcc)});
  throw ELackOfData(QStringLiteral("Can't resolve TRDACC to BANKACC: not lookup nor foreign key specified"));
}

// Replaces the contents of List with the trading accounts of one firm and bank account, in sorted
// order. It scans every row, as the pair is no key of the table, and leaves the list empty when
// there is no table.
void TTrdAccTable::GetAccountList(foundation::StringList& List, const QString& FirmID, const QString& BankAccID) const {
  List.Clear();
  List.SetSorted(true);
  if (!fTable) return;
  table::TVyxTableRecordList* records = fTable->Records();
  for (int i = 0; i < records->Count(); ++i) {
    TVyxRecord* row = records->GetRecord(i);
    if (table::AsString(row, cFirm) == FirmID && table::AsString(row, cBankAcc) == BankAccID)
      List.Add(table::AsString(row, cTrdAcc));
  }
}

// ---- the position loader ----

namespace {
// Does not own the loader: it is set by the constructor and cleared by the destructor, so whoever
// creates the loader decides how long Instance gives a result.
TPositionLoader* gLoader = nullptr;
}

TPositionLoader::TPositionLoader() {
  // Checked before the pointer is set, so a second loader is reported while the first is still the
  // registered one.
  VYX_ASSERT(!gLoader, "TPositionLoader class instance should be singleton");
  gLoader = this;
}

TPositionLoader::~TPositionLoader() {
  // Clears the pointer only if it is this object's own, so that destroying some other instance
  // would not unregister the current loader.
  if (gLoader == this) gLoader = nullptr;
}

TPositionLoader* TPositionLoader::Instance() { return gLoader; }

// Each call makes a new set, but the loads beneath are shared: a second set for the same firm gets
// the futures still alive in the helpers' lists and starts no further request.
rtl::Ref<IPositionFutures> TPositionLoader::LoadPositions(const QString& aFirm, bool aRefreshable) {
  return rtl::Ref<IPositionFutures>(new TPositionFutures(this, aFirm, aRefreshable));
}

// Starts every load at once and waits for none; Ready is polled afterwards. The loader is kept as
// a plain pointer and has to outlive this object. The indicative values and accrued interest do
// not depend on the firm, while the other four are asked for by aFirm.
TPositionFutures::TPositionFutures(TPositionLoader* aTables, const QString& aFirm, bool aRefreshable)
    : fTables(aTables), fRefreshable(aRefreshable) {
  auto start = [this](rtl::Ref<ITableFuture>& Slot, auto* Helper, auto&& Load) {
    // A helper may be missing for a system without that table. Its slot stays empty and it is not
    // counted, so Ready can tell "nothing to load" from "all loaded".
    if (!Helper) return;
    Slot = Load(Helper);
    ++fTableCount;
  };
  start(fPercentRisk, aTables->PercentRisk, [&](TPercentRiskTable* h) { return h->Load(aRefreshable); });
  start(fSecAccInt, aTables->SecAccInt, [&](TSecAccIntTable* h) { return h->Load(h->Today() + 182, aRefreshable); });
  start(fPositions, aTables->Positions, [&](TPositionsTable* h) { return h->Load(aFirm, aRefreshable); });
  start(fRmHold, aTables->RmHold, [&](TRmHoldTable* h) { return h->Load(aFirm, aRefreshable); });
  start(fRmPosn, aTables->RmPosn, [&](TRmPosnTable* h) { return h->Load(aFirm, aRefreshable); });
  start(fHoldings, aTables->Holdings, [&](THoldingsTable* h) { return h->Load(aFirm, aRefreshable); });
}

// True only when every table that has a helper is ready. It looks at the present state and never
// blocks.
bool TPositionFutures::Ready() {
  // Without this test a loader with no helpers would be ready at once, with no positions behind
  // it.
  if (fTableCount == 0) return false;
  auto ready = [](const void* Helper, const rtl::Ref<ITableFuture>& Future) {
    // A missing helper holds nothing up. A helper that has no future, for instance one set in the
    // loader after this object was built, keeps the answer false, since its rows were never asked
    // for here.
    return !Helper || (Future && Future->Ready());
  };
  return ready(fTables->PercentRisk, fPercentRisk) && ready(fTables->SecAccInt, fSecAccInt) &&
         ready(fTables->Positions, fPositions) && ready(fTables->RmHold, fRmHold) &&
         ready(fTables->RmPosn, fRmPosn) && ready(fTables->Holdings, fHoldings);
}

}  // namespace risk
