/*
 * Finds the price of the auction running now for one bound security and notifies the owner when
 * that answer may have changed. The constructor looks up the columns and decides from them which
 * sources can be used; with none it hooks no view and stays inert. SetSecRow aims the local filter
 * at a security and refreshes the AUCTSTATS view, GetAuctionPrice searches that view and then
 * falls back to the closing price of the security row. SecsChanged compares against the values
 * saved by the last GetAuctionPrice, so an owner that does not ask again keeps being notified.
 */
#include "windows/auction_price.h"

#include <cmath>

#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_filter.h"
#include "table/view_link.h"
#include "table/view_storage.h"

namespace windows {

namespace {

QString AuctLatin(const char* Text) { return QString::fromLatin1(Text); }

// The table known to the facade's interface wins; a null at any step of that chain falls through
// to the main store's SECURITIES.
table::TVyxTable* PrincipalSecurities(marketdata::IIvraFacade* Manager, table::TVyxStore* MainStore) {
  if (Manager)
    if (marketdata::TZarelIface* iface = Manager->Market())
      if (marketdata::TZarelMessage* secs = iface->SecTable(); secs && secs->VyxTable()) return secs->VyxTable();
  return MainStore ? MainStore->Tables()->FindTable(AuctLatin("SECURITIES")) : nullptr;
}

// The first character of a text value, 0 for null or empty.
char16_t AuctFirstChar(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  if (!Row || !Column) return 0;
  return table::AsChar(Row, Column);
}

double AuctTimeOf(table::TVyxRecord* Row, table::TVyxColumn* Column) { return Row->GetDataC(Column).ToDouble(); }

}  // namespace

TAuctionPriceProvider::TAuctionPriceProvider(IQuoteBrowser* aQuotes, marketdata::IIvraFacade* aManager,
                                             table::TVyxStore* aMainStore)
    : fManager(aManager), fQuotes(aQuotes) {
  fSecsTable = PrincipalSecurities(aManager, aMainStore);
  fAuctTable = aMainStore ? aMainStore->Tables()->FindTable(AuctLatin("AUCTSTATS")) : nullptr;
  if (!fSecsTable) return;
  table::TVyxTableColumnList* secs = fSecsTable->Columns();
  // GetName raises for a missing column, Find returns null; so the columns read with Find are
  // optional and must be tested before use.
  cSecsSecBoard = secs->GetName(AuctLatin("SECBOARD"));
  cSecsSecCode = secs->GetName(AuctLatin("SECCODE"));
  cSecsTradingStatus = secs->Find(AuctLatin("TRADINGSTATUS"));
  cSecsClosingPrice = secs->Find(AuctLatin("CLOSING_AUCTION_PRICE"));
  // Both sources are judged by the trading status, so without that column neither option is set.
  if (cSecsTradingStatus) {
    if (fAuctTable) {
      table::TVyxTableColumnList* auct = fAuctTable->Columns();
      cAuctPeriod = auct->GetName(AuctLatin("PERIOD"));
      cAuctStartTime = auct->GetName(AuctLatin("STARTTIME"));
      cAuctStopTime = auct->GetName(AuctLatin("ENDTIME"));
      cAuctSecBoard = auct->GetName(AuctLatin("SECBOARD"));
      cAuctSecCode = auct->GetName(AuctLatin("SECCODE"));
      cAuctPrice = auct->GetName(AuctLatin("AUCTPRICE"));
      cAuctMktVolBuy = auct->Find(AuctLatin("MARKETVOLB"));
      cAuctMktVolSell = auct->Find(AuctLatin("MARKETVOLS"));
      fOptions.Include(apUseAuctTable);
    }
    if (cSecsClosingPrice) fOptions.Include(apUseSecsTable);
  }
  if (fOptions.IsEmpty()) return;
  fLocked = true;
  const rtl::ScopeGuard unlock([this] { fLocked = false; });
  fSecsHandle = std::make_unique<table::TVyxViewHandler>();
  fSecsHandle->SetOnHandle(table::TVyxViewEvent(this, &TAuctionPriceProvider::SecsChanged));
  fSecsHandle->SetView(fSecsTable->DefaultView());
  if (fOptions.Contains(apUseAuctTable)) {
    // No filter exists yet, so AuctAccept rejects every row and the view stays empty until
    // SetSecRow binds a security.
    fAuctView.reset(fAuctTable->Select(QString(), QString(),
                                       table::TVyxAcceptRecordEvent(this, &TAuctionPriceProvider::AuctAccept)));
    const intptr_t handle =
        fManager ? fManager->LoadTable(AuctLatin("AUCTSTATS"), nullptr, false, {}, marketdata::tltLoad, 0) : 0;
    fAuctView->SetInfo(handle);
    fAuctHandle = std::make_unique<table::TVyxViewHandler>();
    fAuctHandle->SetOnHandle(table::TVyxViewEvent(this, &TAuctionPriceProvider::AuctChanged));
    fAuctHandle->SetView(fAuctView.get());
  }
}

TAuctionPriceProvider::~TAuctionPriceProvider() {
  // The listeners let their views go first; the view goes while the filter
  // its accept test reads still exists.
  fSecsHandle.reset();
  fAuctHandle.reset();
  fAuctView.reset();
  fAuctFilter.reset();
}

void TAuctionPriceProvider::SetSecRow(table::TVyxRecord* Value, bool ForceQuotesRebuild) {
  if (!Value || Value == fSecRow || fOptions.IsEmpty()) return;
  fSecRow = Value;
  {
    fLocked = true;
    const rtl::ScopeGuard unlock([this] { fLocked = false; });
    // The board and the code together identify the security; their values become the conditions of
    // the filter on AUCTSTATS.
    table::TVyxParams params;
    params.Add(AuctLatin("SECBOARD"), Value->GetDataC(cSecsSecBoard));
    params.Add(AuctLatin("SECCODE"), Value->GetDataC(cSecsSecCode));
    if (fOptions.Contains(apUseAuctTable)) {
      if (!fAuctFilter) fAuctFilter = std::make_unique<table::TParamsFilter>(fAuctTable);
      fAuctFilter->Setup(&params);
    }
    // These are the values a null status and a null closing price read as. A row with a status
    // therefore differs from them, and the next SECURITIES event is reported unless
    // GetAuctionPrice has run in between.
    fSavedState = 0;
    fSavedPrice = 0;
    fAuctPeriod = 0;
    // The refresh must follow the filter's Setup, because it is what puts the rows through
    // AuctAccept again.
    if (fOptions.Contains(apUseAuctTable) && fAuctView) fAuctView->Refresh();
  }
  // Called after the block, so that the lock is already off when the owner reacts.
  if (ForceQuotesRebuild && fQuotes) fQuotes->QuotesChanged();
}

// Needs a bound row and the closing price column; callers make sure of the column by testing
// apUseSecsTable first.
double TAuctionPriceProvider::ClosingPrice() const {
  return fSecRow->GetIsNullC(cSecsClosingPrice) ? 0.0 : fSecRow->GetDataC(cSecsClosingPrice).ToDouble();
}

bool TAuctionPriceProvider::GetAuctionPrice(double& Price, table::TFixed& MktVolBuy, table::TFixed& MktVolSell) {
  Price = 0;
  MktVolBuy = table::TFixed::Zero();
  MktVolSell = table::TFixed::Zero();
  if (fOptions.IsEmpty() || !fSecRow) return false;
  // The reference values are saved before any source is searched, so a call that returns false
  // also resets what SecsChanged compares with.
  fSavedState = AuctFirstChar(fSecRow, cSecsTradingStatus);
  // Status P is looked up as period U; any other status is looked up under its own letter, so E
  // matches period E.
  fAuctPeriod = fSavedState == u'P' ? u'U' : fSavedState;
  if (fOptions.Contains(apUseSecsTable)) fSavedPrice = ClosingPrice();
  if (fOptions.Contains(apUseAuctTable) && fAuctView && fAuctView->Actual()) {
    double whole = 0;
    // Only the fraction of the day is kept, since the start and end columns are compared as times
    // without a date: 45000.75 becomes 0.75.
    const double now = fManager ? std::modf(fManager->SystemDateTime(), &whole) : 0.0;
    table::TVyxViewRecords* rows = fAuctView->Records();
    for (int i = 0; i < rows->Count(); ++i) {
      table::TVyxRecord* row = rows->GetItem(i);
      // The first fitting row in view order wins. At 0.75, a row running from 0.70 to 0.74 is
      // passed over, while one from 0.74 without an end is taken.
      if (AuctFirstChar(row, cAuctPeriod) != fAuctPeriod || row->GetIsNullC(cAuctPrice)) continue;
      // An auction that never started never holds; one without an end holds from its start.
      if (row->GetIsNullC(cAuctStartTime) || AuctTimeOf(row, cAuctStartTime) > now) continue;
      if (!row->GetIsNullC(cAuctStopTime) && now > AuctTimeOf(row, cAuctStopTime)) continue;
      Price = row->GetDataC(cAuctPrice).ToDouble();
      if (cAuctMktVolBuy && !row->GetIsNullC(cAuctMktVolBuy)) MktVolBuy = table::AsFixed(row, cAuctMktVolBuy);
      if (cAuctMktVolSell && !row->GetIsNullC(cAuctMktVolSell)) MktVolSell = table::AsFixed(row, cAuctMktVolSell);
      return true;
    }
  }
  // Here the volumes stay zero. The null test is needed because ClosingPrice reads a null as 0,
  // which would otherwise pass for a price.
  if (fOptions.Contains(apUseSecsTable) && (fSavedState == u'E' || fSavedState == u'L') &&
      !fSecRow->GetIsNullC(cSecsClosingPrice)) {
    Price = fSavedPrice;
    return true;
  }
  return false;
}

// The default view reports changes of any security, so the bound row is compared with the saved
// values before the owner is disturbed.
void TAuctionPriceProvider::SecsChanged(table::TVyxView* Sender, table::PVyxEvent) {
  if (!fSecRow || fLocked || !Sender || !Sender->Actual()) return;
  bool changed = AuctFirstChar(fSecRow, cSecsTradingStatus) != fSavedState;
  if (!changed && fOptions.Contains(apUseSecsTable)) changed = ClosingPrice() != fSavedPrice;
  if (changed && fQuotes) fQuotes->QuotesChanged();
}

void TAuctionPriceProvider::AuctChanged(table::TVyxView* Sender, table::PVyxEvent Event) {
  // The table freed the view with itself: it is no longer ours to free.
  if (Event && Event->Reason == table::evSourceChange && fAuctView && fAuctView->Destroying()) {
    (void)fAuctView.release();
    return;
  }
  // No values are compared here: the view holds only rows of the bound security, so any event on
  // it may matter.
  if (fAuctFilter && !fLocked && Sender && Sender->Actual() && fQuotes) fQuotes->QuotesChanged();
}

void TAuctionPriceProvider::AuctAccept(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  Accept = fAuctFilter && fAuctFilter->Match(Row);
}

}  // namespace windows
