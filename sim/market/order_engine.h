// Price-time matching: each security's book of resting orders, the ORDERS,
// TRADES and ALL_TRADES rows that entering, filling, amending and withdrawing
// write, the SECURITIES quotes and totals they move, and the aggregated order
// book a client sees. Limit and market orders; the remainder queued, withdrawn,
// filled or killed whole, or booked only when nothing crosses; iceberg orders
// show their peak and refill it from the hidden part at the back of their price
// level. The trades a call makes are told to the trade observers
// (handlers/registry.h) once its rows, books and quotes are written. Runs under
// the market's lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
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

// One executed trade as the trade observers see it (handlers/registry.h).
struct TradeRow {
  int64_t TradeNo = 0;
  std::string Board, Code;
  bool TakerBuys = true;  // the incoming order was the buyer
  int64_t BuyOrderNo = 0, SellOrderNo = 0;
  std::string BuyFirm, SellFirm;
  int64_t Price = 0;  // in units of the security's last decimal
  int Decimals = 0;
  int64_t Quantity = 0;  // lots
  std::string Value;     // money, two decimals, as TRADES and ALL_TRADES carry it
  int64_t Time = 0;      // market clock, microseconds since 1970-01-01
};

// What happens to the part of an incoming order that does not trade at once.
enum class Remainder {
  Queue,         // rests in the book
  Withdraw,      // withdrawn after the immediate fills
  FillOrKill,    // trades whole at once or not at all
  BookOrCancel,  // withdrawn whole when it would trade at once
};

struct NewOrder {
  std::string Board, Code;
  bool Buy = true;
  bool Market = false;    // takes any price; what does not trade at once is withdrawn
  bool OnePrice = false;  // a market order trades at the best opposite price only
  Remainder Rest = Remainder::Queue;
  int64_t Price = 0;      // in units of the security's last decimal
  int64_t Quantity = 0;   // visible lots (the iceberg's peak)
  int64_t Hidden = 0;     // hidden lots of an iceberg order
  std::string Account, ClientCode, BrokerRef, MktLimit, SplitFlag, ImmCancelFlag;
};

class OrderEngine {
public:
  explicit OrderEngine(Market& M);

  Outcome Enter(const UserDef& User, const NewOrder& Order);
  // Gives an active order of the user's firm a new price, visible and hidden
  // remainder. It keeps its place in the queue only when the price stays and
  // the remainder does not grow; at a crossing price it trades at once.
  Outcome Amend(const UserDef& User, int64_t OrderNo, int64_t Price, int64_t Visible, int64_t Hidden);
  // Withdraws an active order of the user's firm (the balance stays as it was).
  Outcome Withdraw(const UserDef& User, int64_t OrderNo);
  // Whether the order is an active order of that firm.
  bool IsActiveOf(const std::string& Firm, int64_t OrderNo) const;
  // Active orders of the firm, in entry order.
  std::vector<int64_t> ActiveOrders(const std::string& Firm) const;
  // The row of an order in ORDERS, none for an unknown number.
  std::optional<size_t> OrderRow(int64_t OrderNo) const;

  // Changes whenever the security's book changes.
  uint64_t BookVersion(const std::string& Board, const std::string& Code) const;
  // The aggregated book of visible lots, sell levels from the highest price
  // down, then buy levels from the highest down; at most Depth levels a side.
  // Rows are in the order-book table's output field order.
  std::vector<Row> BookRows(const LiveTable& BookTable, const std::string& Board, const std::string& Code,
                            int Depth) const;

  // Rests Count orders of the user on both sides around Last (in units), Quantity lots each.
  void SeedBook(const UserDef& User, const std::string& Account, const std::string& Board,
                const std::string& Code, int64_t Last, int Levels, int64_t Quantity, int Count);

private:
  using Side = std::map<std::pair<int64_t, int64_t>, int64_t>;  // (price or minus price, seq) -> order number
  struct Resting {
    size_t RowIndex = 0;
    std::string BookKey;
    std::pair<int64_t, int64_t> Place;  // key in its side of the book
    bool Buy = true;
    int64_t Price = 0;
    int64_t Balance = 0;  // visible lots
    int64_t Hidden = 0;
    int64_t Peak = 0;     // visible lots after a refill
    std::string Firm;
  };
  struct Book {
    Side Bids;  // best (highest) first
    Side Asks;  // best (lowest) first
    int64_t BidLots = 0, AskLots = 0;
    uint64_t Version = 0;
  };
  // How an incoming order meets the book.
  struct Taker {
    int64_t OrderNo = 0;
    size_t RowIndex = 0;
    bool Buy = true;
    bool AnyPrice = false;
    bool OnePrice = false;
    int64_t Price = 0;
    int64_t Remaining = 0;  // visible and hidden lots still to trade
    __int128 Turnover = 0;  // price x lots traded
  };

  size_t InsertOrderRow(const UserDef& User, const NewOrder& Order, int64_t OrderNo, const SecurityInfo& Sec);
  // Lots (visible and hidden) the taker could trade at once.
  int64_t Crossing(const Book& B, const Taker& T) const;
  void Match(Book& B, Taker& T, const SecurityInfo& Sec, const std::string& Board, const std::string& Code);
  void Trade(const Taker& T, int64_t MakerNo, size_t MakerRow, int64_t Price, int64_t Quantity,
             const SecurityInfo& Sec, const std::string& Board, const std::string& Code);
  // Puts the order into its side of the book: at the back of its price level,
  // or at the place it had when KeepPlace.
  void Rest(Book& B, int64_t OrderNo, Resting R, bool KeepPlace = false);
  void Unrest(int64_t OrderNo);
  void UpdateQuotes(const std::string& Board, const std::string& Code);
  // Money of price x lots, two decimals.
  std::string Value(__int128 PriceTimesLots, const SecurityInfo& Sec) const;
  std::string Get(size_t OrderRow, const char* Field) const;
  // Tells the trade observers of the trades the call made.
  void TellTrades();

  Market& fMarket;
  LiveTable* fOrders;
  LiveTable* fTrades;
  LiveTable* fAllTrades;
  LiveTable* fSecurities;
  std::map<std::string, Book> fBooks;
  std::unordered_map<int64_t, Resting> fResting;
  int64_t fEntrySeq = 0;
  std::map<std::string, std::pair<__int128, int64_t>> fTurnover;  // price x lots, lots per security
  // Trades of the call under way, told to the trade observers once its bookkeeping is done.
  std::vector<TradeRow> fUntold;
};

}  // namespace sim
