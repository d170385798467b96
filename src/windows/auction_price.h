// The indicative price of a running auction for one security, with the
// market-order volumes of each side, for the order books and the order entry:
// read from the trading-system table AUCTSTATS (opened once through the
// facade and filtered locally to the bound security) or, in the closing
// auction, from the security's CLOSING_AUCTION_PRICE. The owner is told
// (IQuoteBrowser::QuotesChanged) when what it last asked for may have moved.
// No widgets. User-interface thread only; the lock flag only keeps the
// provider's own filter set-up and view refresh from calling the owner back.
#pragma once

#include <memory>

#include "rtl/enum_set.h"
#include "table/fixed/fixed.h"
#include "table/table_fwd.h"
#include "table/view.h"

namespace marketdata {
class IIvraFacade;
}  // namespace marketdata
namespace table {
class TParamsFilter;
class TVyxViewHandler;
}  // namespace table

namespace windows {

// The owner of a provider: asked to rebuild its quote lines.
class IQuoteBrowser {
public:
  virtual ~IQuoteBrowser() = default;
  virtual void QuotesChanged() = 0;
};

enum TAuctionPriceOption : uint8_t { apUseAuctTable, apUseSecsTable };
using TAuctionPriceOptions = rtl::EnumSet<TAuctionPriceOption, uint8_t>;

class TAuctionPriceProvider {
public:
  // SECURITIES is the principal session's (the facade's interface
  // description; the main store's while the facade has none), AUCTSTATS the
  // main store's. Without SECURITIES, or without its TRADINGSTATUS, the
  // provider never reports a price. A SECURITIES without SECBOARD or
  // SECCODE, or an AUCTSTATS without one of its required columns, raises
  // "NameNotFound".
  TAuctionPriceProvider(IQuoteBrowser* aQuotes, marketdata::IIvraFacade* aManager, table::TVyxStore* aMainStore);
  ~TAuctionPriceProvider();
  TAuctionPriceProvider(const TAuctionPriceProvider&) = delete;
  TAuctionPriceProvider& operator=(const TAuctionPriceProvider&) = delete;

  // Binds the provider to a SECURITIES row; a null row, the row already
  // bound or an inert provider change nothing. ForceQuotesRebuild tells the
  // owner once bound.
  void SetSecRow(table::TVyxRecord* Value, bool ForceQuotesRebuild);
  // True when an indicative auction price applies now; the volumes are in
  // securities, 0 when the source gives none. Remembers the status and the
  // closing price it saw, the reference of the change notifications.
  bool GetAuctionPrice(double& Price, table::TFixed& MktVolBuy, table::TFixed& MktVolSell);

  TAuctionPriceOptions Options() const { return fOptions; }
  table::TVyxRecord* SecRow() const { return fSecRow; }
  table::TVyxView* AuctView() const { return fAuctView.get(); }

private:
  void SecsChanged(table::TVyxView* Sender, table::PVyxEvent Event);
  void AuctChanged(table::TVyxView* Sender, table::PVyxEvent Event);
  void AuctAccept(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  double ClosingPrice() const;

  marketdata::IIvraFacade* fManager;
  IQuoteBrowser* fQuotes;
  table::TVyxRecord* fSecRow = nullptr;
  bool fLocked = false;
  table::TVyxColumn* cSecsSecBoard = nullptr;
  table::TVyxColumn* cSecsSecCode = nullptr;
  table::TVyxColumn* cSecsTradingStatus = nullptr;
  table::TVyxColumn* cSecsClosingPrice = nullptr;
  table::TVyxColumn* cAuctPeriod = nullptr;
  table::TVyxColumn* cAuctSecBoard = nullptr;
  table::TVyxColumn* cAuctSecCode = nullptr;
  table::TVyxColumn* cAuctStartTime = nullptr;
  table::TVyxColumn* cAuctStopTime = nullptr;
  table::TVyxColumn* cAuctPrice = nullptr;
  table::TVyxColumn* cAuctMktVolBuy = nullptr;
  table::TVyxColumn* cAuctMktVolSell = nullptr;
  TAuctionPriceOptions fOptions;
  table::TVyxTable* fSecsTable = nullptr;
  table::TVyxTable* fAuctTable = nullptr;
  std::unique_ptr<table::TParamsFilter> fAuctFilter;
  table::VyxPtr<table::TVyxView> fAuctView;
  std::unique_ptr<table::TVyxViewHandler> fSecsHandle;
  std::unique_ptr<table::TVyxViewHandler> fAuctHandle;
  char16_t fSavedState = 0;
  double fSavedPrice = 0;
  char16_t fAuctPeriod = 0;
};

}  // namespace windows
