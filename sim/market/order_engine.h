// Price-time matching of limit orders: each security's book of resting orders,
// the ORDERS, TRADES and ALL_TRADES rows that entering, filling and
// withdrawing write, the SECURITIES quotes and totals they move, and the
// aggregated order book a client sees. Runs under the market's lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "market/market.h"

namespace sim {

struct Outcome {
  int32_t Code = 0;
  std::string Text;
  std::vector<std::pair<std::string, std::string>> Params;
};

struct NewOrder {
  std::string Board, Code;
  bool Buy = true;
  bool Market = false;    // takes any price; the rest is withdrawn
  bool ImmCancel = false; // the unfilled rest is withdrawn at once
  int64_t Price = 0;      // in units of the security's last decimal
  int64_t Quantity = 0;   // lots
  int64_t Hidden = 0;
  std::string Account, ClientCode, BrokerRef, MktLimit, SplitFlag, ImmCancelFlag;
};

class OrderEngine {
public:
  explicit OrderEngine(Market& M);

  Outcome Enter(const UserDef& User, const NewOrder& Order);
  // Withdraws an active order of the user's firm (the balance stays as it was).
  Outcome Withdraw(const UserDef& User, int64_t OrderNo);
  // Whether the order is an active order of that firm.
  bool IsActiveOf(const std::string& Firm, int64_t OrderNo) const;
  // Active orders of the firm, in entry order.
  std::vector<int64_t> ActiveOrders(const std::string& Firm) const;

  // Changes whenever the security's book changes.
  uint64_t BookVersion(const std::string& Board, const std::string& Code) const;
  // The aggregated book, sell levels from the highest price down, then buy levels
  // from the highest down; at most Depth levels a side. Rows are in the order-book
  // table's output field order.
  std::vector<Row> BookRows(const LiveTable& BookTable, const std::string& Board, const std::string& Code,
                            int Depth) const;

  // Rests Count orders of the user on both sides around Last (in units), Quantity lots each.
  void SeedBook(const UserDef& User, const std::string& Account, const std::string& Board,
                const std::string& Code, int64_t Last, int Levels, int64_t Quantity, int Count);

private:
  struct Resting {
    size_t RowIndex = 0;
    std::string BookKey;
    std::pair<int64_t, int64_t> Place;  // (price, or minus price for bids; entry sequence)
    bool Buy = true;
    int64_t Price = 0;
    int64_t Balance = 0;
    std::string Firm;
  };
  struct Book {
    std::map<std::pair<int64_t, int64_t>, int64_t> Bids;  // (-price, seq) -> order number
    std::map<std::pair<int64_t, int64_t>, int64_t> Asks;  // (price, seq) -> order number
    int64_t BidLots = 0, AskLots = 0;
    uint64_t Version = 0;
  };

  size_t InsertOrderRow(const UserDef& User, const NewOrder& Order, int64_t OrderNo, const SecurityInfo& Sec);
  void Fill(Book& B, Resting& Taker, int64_t TakerNo, const SecurityInfo& Sec, const NewOrder& Order);
  void Trade(int64_t BuyNo, int64_t SellNo, bool BuyerTook, int64_t Price, int64_t Quantity, const SecurityInfo& Sec,
             const std::string& Board, const std::string& Code);
  void Rest(Book& B, int64_t OrderNo, Resting R);
  void Unrest(int64_t OrderNo);
  void UpdateQuotes(const std::string& Board, const std::string& Code);
  std::string Value(int64_t Price, int64_t Quantity, const SecurityInfo& Sec) const;

  Market& fMarket;
  LiveTable* fOrders;
  LiveTable* fTrades;
  LiveTable* fAllTrades;
  LiveTable* fSecurities;
  std::map<std::string, Book> fBooks;
  std::unordered_map<int64_t, Resting> fResting;
  int64_t fEntrySeq = 0;
  std::map<std::string, std::pair<__int128, int64_t>> fTurnover;  // price x lots, lots per security
};

}  // namespace sim
