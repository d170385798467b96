// Own-order books: per security, the user's active orders aggregated by side,
// price and activation time, kept up to date from every change of the orders
// table and written into the matching rows of the order-book table (the
// terminal's columns MYORDERS, VOLUME and VALUE). The interface description
// creates the books and feeds them from its table observers.
// User-interface thread only, inside the store's notifications; no locks.
// Order data that contradicts the aggregate never stops the caller: the text
// is reported and the security's levels are computed again from the orders.
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/variant.h"
#include "table/fixed/fixed.h"
#include "table/item.h"
#include "table/table_fwd.h"

namespace marketdata {

class TZarelIface;

enum TOrderDirection : uint8_t { odBuy, odSell };

struct TOrderQueueLevel {
  double Price = 0;
  rtl::TDateTime ActTime = 0;  // 0 for none
  int32_t Num = 0;
  int64_t Qty = 0;             // summed BALANCE, lots
  double Value = 0;            // summed REPOVALUEBALANCE
};
using POrderQueueLevel = TOrderQueueLevel*;

struct TOrderUpdateEvent {
  QString SecBoard;
  QString SecCode;
  TOrderDirection BuySell = odBuy;
  double Price = 0;
  rtl::TDateTime ActTime = 0;
  int32_t NumDelta = 0;
  int64_t QtyDelta = 0;
  double ValueDelta = 0;
  bool NewOrder = false;
  QChar NewStatus;
  QChar OldStatus;

  // "INSERT(O->T) BUY TQBRSBER, price=..., actTime=..." for the consistency messages.
  QString ToString() const;
};

// Order data contradicting a queue's totals; the message is the consistency text.
class EOrderBookMismatch : public rtl::EAssertionFailed {
public:
  using rtl::EAssertionFailed::EAssertionFailed;
};

// The levels of one side of one security, sorted by price and then
// activation time, both descending; (price, activation time) is the key.
class TOrderQueue {
public:
  explicit TOrderQueue(TOrderDirection aDirection) : fBuySell(aDirection) {}

  TOrderDirection BuySell() const { return fBuySell; }
  int Count() const { return int(fList.size()); }
  // Binary search; aIndex is the level's position or where it would go.
  bool FindLevel(const TOrderUpdateEvent& aOrder, int& aIndex) const;
  bool FindLevel(double Price, rtl::TDateTime ActTime, int& aIndex) const;
  POrderQueueLevel GetLevel(int aIndex) const { return fList[size_t(aIndex)].get(); }
  // Adds the event's deltas to its level, creating or dropping the level;
  // the level as it now is, nullptr when it went away. Raises
  // EOrderBookMismatch when the totals contradict the event; the queue may
  // then hold a level that must be rebuilt.
  POrderQueueLevel Apply(const TOrderUpdateEvent& aOrder);
  // Adds without the consistency checks (rebuilding from the orders).
  void Accumulate(const TOrderUpdateEvent& aOrder);
  void Clear() { fList.clear(); }

private:
  TOrderDirection fBuySell;
  std::deque<std::unique_ptr<TOrderQueueLevel>> fList;
};

// The own orders of one security and what is needed to value a level.
class TOrderBook {
public:
  // aSecRow may be nullptr; aClient is the description whose store holds the
  // securities (its arithmetic and securities accessor value the levels).
  TOrderBook(TZarelIface* aClient, const QString& aSecBoard, const QString& aSecCode, table::TVyxRecord* aSecRow);

  const QString& SecBoard() const { return fSecBoard; }
  const QString& SecCode() const { return fSecCode; }
  table::TVyxRecord* SecRow() const { return fSecRow; }
  uint32_t OrderMethods() const { return fOrderMethods; }
  TOrderQueue* BuyOrders() const { return fBuyOrders.get(); }
  TOrderQueue* SellOrders() const { return fSellOrders.get(); }
  TOrderQueue* Queue(TOrderDirection Side) const { return Side == odBuy ? BuyOrders() : SellOrders(); }
  double BasePrice() const { return fBasePrice; }
  double FaceValue() const { return fFaceValue; }
  QChar InstrType() const { return fInstrType; }
  table::TFixed LotSize() const { return fLotSize; }
  QChar QuoteBasis() const { return fQuoteBasis; }

  bool CanCalcValue(POrderQueueLevel aLevel) const;
  // The money value of a level (see the board's order methods and the
  // security's quote basis).
  double LevelValue(POrderQueueLevel aLevel) const;

private:
  TZarelIface* fClient;
  QString fSecBoard;
  QString fSecCode;
  table::TVyxRecord* fSecRow;
  uint32_t fOrderMethods = 0;
  std::unique_ptr<TOrderQueue> fBuyOrders;
  std::unique_ptr<TOrderQueue> fSellOrders;
  double fBasePrice = 0;
  bool fCanCalcValue = false;
  double fFaceValue = 0;
  QChar fInstrType;
  table::TFixed fLotSize = table::TFixed::Zero();
  QChar fQuoteBasis;
};

class TOrderBooks {
public:
  using TInconsistencyEvent = std::function<void(const QString& Message)>;

  // Binds the columns of the orders and book tables (a missing required
  // column raises the table library's NameNotFound) and makes the view that
  // finds a level's book row.
  TOrderBooks(TZarelIface* aClient, table::TVyxTable* aSecsTable, table::TVyxTable* aOrdersTable,
              table::TVyxTable* aBookTable);
  ~TOrderBooks();
  TOrderBooks(const TOrderBooks&) = delete;
  TOrderBooks& operator=(const TOrderBooks&) = delete;

  int Count() const { return int(fBooks.size()); }
  // An inserted orders row after it is stored (aNewOrder true), or an updated
  // one just before it is posted, while its old values can still be read.
  void Update(bool aNewOrder, table::TVyxRecord* aOrdersRow);
  // A book row inserted (after it is stored) or updated (before it is posted):
  // shows the totals of its level when there is one.
  void FillOwnOrders(table::TVyxRecord* aBookRow);
  TOrderBook* GetOrderBook(const QString& aSecBoard, const QString& aSecCode) const;
  TOrderBook* GetByIndex(int aIndex) const { return fBooks[size_t(aIndex)].get(); }

  const QString& UserID() const { return fUserID; }
  // "Cannot change USERID in not empty TOrderBooks" once a book exists.
  void SetUserID(const QString& Value);

  // Told the consistency text when order data contradicts a book (the books
  // are then rebuilt from the orders table); unset, the text goes to the
  // warning log.
  const TInconsistencyEvent& OnInconsistency() const { return fOnInconsistency; }
  void SetOnInconsistency(TInconsistencyEvent Value) { fOnInconsistency = std::move(Value); }

private:
  TOrderBook* BookOf(const QString& aSecBoard, const QString& aSecCode);
  void ApplyEvent(TOrderBook* Book, const TOrderUpdateEvent& Event);
  void WriteBookRow(TOrderBook* Book, table::TVyxRecord* BookRow, POrderQueueLevel Level);
  table::TVyxRecord* FindBookRow(const QString& SecBoard, const QString& SecCode, TOrderDirection Side, double Price,
                                 rtl::TDateTime ActTime);
  void Rebuild(TOrderBook* Book);
  bool CountsUser(table::TVyxRecord* Row) const;

  TZarelIface* fClient;
  std::vector<std::unique_ptr<TOrderBook>> fBooks;
  QHash<QString, TOrderBook*> fList;  // security key (board then code) to its book
  table::TVyxTable* fSecsTable;
  table::TVyxTable* fOrdersTable;
  table::TVyxTable* fBookTable;
  table::VyxPtr<table::TVyxView> fBookView;
  table::TVyxColumn* cOrderUser;
  table::TVyxColumn* cOrderBoard;
  table::TVyxColumn* cOrderSec;
  table::TVyxColumn* cOrderStatus;
  table::TVyxColumn* cOrderBuySell;
  table::TVyxColumn* cOrderPrice;
  table::TVyxColumn* cOrderBalance;
  table::TVyxColumn* cOrderActTime;
  table::TVyxColumn* cOrderRepoBalance;
  table::TVyxColumn* cBookBoard;
  table::TVyxColumn* cBookSec;
  table::TVyxColumn* cBookBuySell;
  table::TVyxColumn* cBookPrice;
  table::TVyxColumn* cBookActTime;
  table::TVyxColumn* cBookMyNum;
  table::TVyxColumn* cBookMyQty;
  table::TVyxColumn* cBookMyVal;
  QString fUserID;
  QString fKeyBuffer;
  std::vector<rtl::Variant> fBookKey;
  TInconsistencyEvent fOnInconsistency;
};

}  // namespace marketdata
