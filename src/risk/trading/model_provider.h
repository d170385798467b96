// The provider of the unified-limit model: one domain and one wealth per bank
// account, built on first use and kept until the provider or the object is
// freed (the provider then forgets it); calculators made for a firm and bank
// account; and orders of an orders or negotiated-deals table fed into a
// calculator as active orders or trades. What a market decides (how the
// domain and wealth are filled, what a calculator gets besides its wealth,
// the order handler) is left to a subclass, which the edition supplies.
// User-interface thread only.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "risk/wealth.h"
#include "rtl/date_time.h"
#include "table/table_fwd.h"

namespace marketdata {
class TSecuritiesTable;
}

namespace risk {

class TRMCalculator;
class TRMDomain;
class TRMOrder;
class TRMOrderHandler;
struct TRMOrdersColumns;

// Fills an order's settlement code and the dates of its legs from its row;
// passed through to LoadOrder, which invokes it.
using TRMOrderSettleDateProc =
    std::function<void(TRMOrder* Order, table::TVyxRecord* Row, const TRMOrdersColumns& Columns)>;

class TRMProvider : public QObject {
public:
  explicit TRMProvider(QObject* aOwner = nullptr);
  ~TRMProvider() override;

  // Built on first use; an error frees the new domain and passes on.
  TRMDomain* GetDomain();
  // Keyed by the bank account alone: a bank account names one account, so a
  // second firm asking for it gets the wealth built for the first.
  TRMWealth* GetWealth(const QString& aFirmID, const QString& aNumber);
  // The caller frees the calculator; an error frees it and passes on.
  TRMCalculator* NewCalculator(const QString& aFirmID, const QString& aNumber, PRMHandlingParams aParams);
  // False when the row's security is unknown.
  bool FeedOrder(TRMCalculator* Target, table::TVyxRecord* OrderRow, const TRMOrdersColumns& Columns,
                 bool TreatAsTrade, bool FromTradingSystem, const TRMOrderSettleDateProc& GetSettleDate);
  TRMOrderHandler* Handler() { return GetHandler(); }

  // The FeedOrder calls made while it lives share one securities helper, as
  // FeedActiveOrders's own do: making one per order costs more than the order.
  class TFeedBatch {
  public:
    explicit TFeedBatch(TRMProvider* aProvider);
    ~TFeedBatch();
    TFeedBatch(const TFeedBatch&) = delete;
    TFeedBatch& operator=(const TFeedBatch&) = delete;

  private:
    TRMProvider* fProvider;
    bool fOwn = false;
  };

  // The number of cached wealths.
  int WealthCount() const { return int(fWealthList.size()); }

protected:
  virtual void BuildDomain(TRMDomain* aDomain) = 0;
  virtual void BuildWealth(TRMWealth* aWealth) = 0;
  virtual void PopulateCalculator(TRMCalculator* aCalculator, PRMHandlingParams aParams) = 0;
  // The base fills the firm, the accounts and the letters; an override calls
  // it first.
  virtual void LoadOrder(TRMCalculator* Target, TRMOrder* Order, table::TVyxRecord* Row,
                         const TRMOrdersColumns& Columns, bool FromTradingSystem,
                         const TRMOrderSettleDateProc& GetSettleDate);
  virtual TRMOrderHandler* GetHandler() = 0;

private:
  friend int FeedActiveOrders(TRMProvider* Provider, TRMCalculator* Target, table::TVyxTable* Table,
                              const TRMOrdersColumns& Columns, const TRMOrderSettleDateProc& GetSettleDate);

  TRMDomain* fDomain = nullptr;
  // The main store's securities while FeedActiveOrders runs: one helper for
  // all its orders, since making one per order cost more than the order.
  std::unique_ptr<marketdata::TSecuritiesTable> fFeedSecurities;
  // Bank account number to wealth; the wealths are the provider's children.
  std::map<QString, TRMWealth*> fWealthList;
};

// Feeds the account's active orders of Table (STATUS "O", the calculator's
// bank account, BALANCE not null) in record order; how many were fed.
int FeedActiveOrders(TRMProvider* Provider, TRMCalculator* Target, table::TVyxTable* Table,
                     const TRMOrdersColumns& Columns, const TRMOrderSettleDateProc& GetSettleDate);

// Offered by a data module that makes the program's provider.
class IRMProviderFactory {
public:
  virtual ~IRMProviderFactory() = default;
  // The caller owns the provider.
  virtual TRMProvider* NewProvider(QObject* aOwner) = 0;
};

}  // namespace risk
