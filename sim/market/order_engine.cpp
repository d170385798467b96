/*
 * Matches orders by price and then time, and writes the results into the market's order, trade,
 * security and board tables. Enter and Amend bring the order's row up to date, run Match against
 * the opposite side and rest what is left; Withdraw only takes an order off. A book side maps a
 * place to an order number while fResting holds the order itself, so the two change together.
 * Trades pile up in fUntold until TellTrades passes them on, after rows and quotes are settled.
 * Nothing here takes the market's lock, so the caller must hold it. Prices are whole numbers at
 * the security's decimals.
 */
#include "market/order_engine.h"

#include "handlers/registry.h"

#include <algorithm>
#include <stdexcept>

namespace sim {
namespace {

// Starts with every cell empty and skips names the table does not have, so one list of values
// serves interfaces with fewer fields.
Row MakeRow(const LiveTable& T, std::initializer_list<std::pair<const char*, Cell>> Values) {
  Row row(T.Def->Output.size());
  for (const auto& [name, value] : Values) {
    const int f = T.Def->OutputIndex(name);
    if (f >= 0) row[size_t(f)] = value;
  }
  return row;
}

std::string Field(const LiveTable& T, size_t RowIndex, const char* Name) {
  const int f = T.Def->OutputIndex(Name);
  return f >= 0 ? T.Rows[RowIndex][size_t(f)].value_or(std::string()) : std::string();
}

std::string BookKey(const std::string& Board, const std::string& Code) {
  return Market::Pad(Board, 4) + Market::Pad(Code, 12);
}

// Whether a resting price is good enough for the taker.
bool Acceptable(bool TakerBuys, int64_t TakerPrice, bool AnyPrice, int64_t MakerPrice) {
  // A buyer at 100 takes sells at 100 or 99; a seller at 100 takes buys at 100 or 101. AnyPrice
  // switches the test off.
  return AnyPrice || (TakerBuys ? MakerPrice <= TakerPrice : MakerPrice >= TakerPrice);
}

Cell Lots(int64_t N) { return std::to_string(N); }
// An iceberg shows 0 when its hidden part is used up, while an order without one keeps the cell
// empty. Amend and Match tell icebergs by that difference.
Cell HiddenLots(int64_t N, bool Iceberg) { return Iceberg ? Cell(std::to_string(N)) : Cell(); }

}  // namespace

OrderEngine::OrderEngine(Market& M)
    : fMarket(M),
      fOrders(M.FindTable("ORDERS")),
      fTrades(M.FindTable("TRADES")),
      fAllTrades(M.FindTable("ALL_TRADES")),
      fSecurities(M.FindTable("SECURITIES")) {
  if (!fOrders || !fSecurities) throw std::runtime_error("the market needs ORDERS and SECURITIES tables");
}

std::string OrderEngine::Get(size_t OrderRow, const char* Name) const { return Field(*fOrders, OrderRow, Name); }

std::string OrderEngine::Value(__int128 PriceTimesLots, const SecurityInfo& Sec) const {
  // 128 bits leave room for price times lots times multiplier. A price of 101.50 (10150 at two
  // decimals) for 3 lots with a multiplier of 10 gives 304500 at scale 2, which is 3045.00.
  __int128 v = PriceTimesLots * Sec.Multiplier.Mantissa;
  int scale = Sec.Decimals + Sec.Multiplier.Scale;
  // Money has two decimals, rounded half away from zero.
  if (scale > 2) {
    __int128 f = 1;
    // f is ten to the power of the surplus digits. With scale 4, f is 100: 12350 splits into 123
    // and 50 and rounds to 124, 12349 gives 123, and -12350 becomes -124.
    for (int i = 2; i < scale; ++i) f *= 10;
    const __int128 q = v / f, r = v % f;
    v = (2 * (r < 0 ? -r : r) >= f) ? (v < 0 ? q - 1 : q + 1) : q;
    scale = 2;
  }
  return DecimalText(int64_t(v), scale);
}

std::optional<size_t> OrderEngine::OrderRow(int64_t OrderNo) const {
  if (const auto it = fResting.find(OrderNo); it != fResting.end()) return it->second.RowIndex;
  Row key(fOrders->Def->Output.size());
  key[size_t(std::max(0, fOrders->Def->OutputIndex("ORDERNO")))] = std::to_string(OrderNo);
  return fMarket.Find(*fOrders, key);
}

// Writes the order as if nothing had traded, with status O. Enter corrects BALANCE, HIDDEN and
// STATUS after matching, while SeedBook lets the row stand as written.
size_t OrderEngine::InsertOrderRow(const UserDef& User, const NewOrder& O, int64_t OrderNo, const SecurityInfo& Sec) {
  const int64_t now = fMarket.Clock().Now();
  const std::string time = MarketClock::TimeText(now);
  const std::string date = MarketClock::DateText(now);
  std::string bankAcc, settleCode = "T0";
  if (LiveTable* trdacc = fMarket.FindTable("TRDACC")) {
    const int idField = trdacc->Def->OutputIndex("TRDACCID");
    for (size_t i = 0; idField >= 0 && i < trdacc->Rows.size(); ++i)
      if (trdacc->Rows[i][size_t(idField)].value_or("") == O.Account) bankAcc = Field(*trdacc, i, "BANKACCID");
  }
  const std::string secSettle = Field(*fSecurities, Sec.RowIndex, "SETTLECODE");
  if (!secSettle.empty()) settleCode = secSettle;
  // QUANTITY is the whole order, BALANCE its visible rest and HIDDEN the hidden
  // rest, so that an order nothing of which traded has BALANCE + HIDDEN = QUANTITY.
  const int64_t total = O.Quantity + O.Hidden;
  return fMarket.Insert(
      *fOrders,
      MakeRow(*fOrders, {{"ORDERNO", std::to_string(OrderNo)},
                         {"ORDERTIME", time},
                         {"STATUS", std::string("O")},
                         {"BUYSELL", std::string(O.Buy ? "B" : "S")},
                         {"SECBOARD", O.Board},
                         {"SECCODE", O.Code},
                         {"PRICE", O.Market ? Cell() : Cell(DecimalText(O.Price, Sec.Decimals))},
                         {"QUANTITY", Lots(total)},
                         {"BALANCE", Lots(O.Quantity)},
                         {"HIDDEN", HiddenLots(O.Hidden, O.Hidden > 0)},
                         {"VALUE", O.Market ? Cell() : Cell(Value(__int128(O.Price) * total, Sec))},
                         {"MKTLIMIT", O.MktLimit},
                         {"SPLITFLAG", O.SplitFlag},
                         {"IMMCANCEL", O.ImmCancelFlag},
                         {"ACCOUNT", O.Account},
                         {"CLIENTCODE", O.ClientCode},
                         {"BROKERREF", O.BrokerRef},
                         {"FIRMID", User.Firm},
                         {"USERID", User.Id},
                         {"BANKACCID", bankAcc},
                         {"SETTLECODE", settleCode},
                         {"SETTLEDATE", date},
                         {"UPDATETIME", time}}));
}

Outcome OrderEngine::Enter(const UserDef& User, const NewOrder& O) {
  const SecurityInfo* sec = fMarket.Security(O.Board, O.Code);
  // Checked before a number is drawn, so a refused order uses none up and leaves no row.
  if (!sec) return {-8, "(104) Unknown security " + O.Board + " " + O.Code, {}};
  const int64_t orderNo = fMarket.NextOrderNo();
  Taker t;
  t.OrderNo = orderNo;
  // The row has to exist before Match, because Trade copies the account, firm and settlement
  // fields of both sides from ORDERS.
  t.RowIndex = InsertOrderRow(User, O, orderNo, *sec);
  t.Buy = O.Buy;
  t.AnyPrice = O.Market;
  t.OnePrice = O.Market && O.OnePrice;
  t.Price = O.Price;
  t.Remaining = O.Quantity + O.Hidden;
  Book& book = fBooks[BookKey(O.Board, O.Code)];
  // Both kinds are decided before anything trades, so no trade has to be undone. FillOrKill for 50
  // lots against 40 acceptable ones is killed; BookOrCancel is killed by a single acceptable lot.
  const int64_t crossing = (O.Rest == Remainder::FillOrKill || O.Rest == Remainder::BookOrCancel) ? Crossing(book, t) : 0;
  const bool killed = (O.Rest == Remainder::FillOrKill && crossing < t.Remaining) ||
                      (O.Rest == Remainder::BookOrCancel && crossing > 0);
  if (!killed) Match(book, t, *sec, O.Board, O.Code);

  const std::string now = MarketClock::TimeText(fMarket.Clock().Now());
  // The visible part is filled up first. With 10 visible and 40 hidden, 20 traded leave 30, shown
  // as 10 and 20; 45 traded leave 5, all visible.
  const int64_t visible = std::min(O.Quantity, t.Remaining), hidden = t.Remaining - visible;
  fMarket.Set(*fOrders, t.RowIndex, "BALANCE", Lots(visible));
  fMarket.Set(*fOrders, t.RowIndex, "HIDDEN", HiddenLots(hidden, O.Hidden > 0));
  if (O.Market && t.Turnover != 0) fMarket.Set(*fOrders, t.RowIndex, "VALUE", Value(t.Turnover, *sec));
  if (t.Remaining == 0) {
    fMarket.Set(*fOrders, t.RowIndex, "STATUS", std::string("M"));
  } else if (killed || O.Market || O.Rest == Remainder::Withdraw || O.Rest == Remainder::FillOrKill) {
    // A market order never rests. BALANCE and HIDDEN keep the lots that did not trade, also after
    // the withdrawal.
    fMarket.Set(*fOrders, t.RowIndex, "STATUS", std::string("W"));
    fMarket.Set(*fOrders, t.RowIndex, "WITHDRAWTIME", now);
  } else {
    Resting r;
    r.RowIndex = t.RowIndex;
    r.BookKey = BookKey(O.Board, O.Code);
    r.Buy = O.Buy;
    r.Price = O.Price;
    r.Balance = visible;
    r.Hidden = hidden;
    // The peak stays at the entered visible quantity even when less is showing now, because Match
    // refills the order to this size.
    r.Peak = O.Quantity;
    r.Firm = User.Firm;
    Rest(book, orderNo, std::move(r));
  }
  // Quotes come after Rest so that they include this order, and observers come last so that they
  // meet settled tables.
  UpdateQuotes(O.Board, O.Code);
  TellTrades();
  Outcome out;
  out.Text = "Order " + std::to_string(orderNo) + " entered";
  out.Params.emplace_back("ORDERNO", std::to_string(orderNo));
  return out;
}

// Walks the side as Match would, without changing it, and has to keep the same stopping rules.
// Hidden lots count because Match reaches them by refilling at the same price. The walk ends once
// Remaining is covered, so the result may exceed it and is no measure of the whole side.
int64_t OrderEngine::Crossing(const Book& B, const Taker& T) const {
  const Side& opposite = T.Buy ? B.Asks : B.Bids;
  int64_t lots = 0;
  std::optional<int64_t> first;
  for (const auto& [place, no] : opposite) {
    const Resting& m = fResting.at(no);
    if (!Acceptable(T.Buy, T.Price, T.AnyPrice, m.Price)) break;
    if (T.OnePrice && first && *first != m.Price) break;
    first = m.Price;
    lots += m.Balance + m.Hidden;
    if (lots >= T.Remaining) break;
  }
  return lots;
}

// Takes the best order again in each round, until the taker is filled, the side is empty or the
// next price is not acceptable. An iceberg alone at its price, with peak 10, 10 visible and 25
// hidden, meets a taker of 32 in four trades of 10, 10, 10 and 2, and is left with 3 visible and
// none hidden.
void OrderEngine::Match(Book& B, Taker& T, const SecurityInfo& Sec, const std::string& Board,
                        const std::string& Code) {
  Side& opposite = T.Buy ? B.Asks : B.Bids;
  int64_t& oppositeLots = T.Buy ? B.AskLots : B.BidLots;
  const std::string now = MarketClock::TimeText(fMarket.Clock().Now());
  std::optional<int64_t> firstPrice;
  while (T.Remaining > 0 && !opposite.empty()) {
    const auto best = opposite.begin();
    const int64_t makerNo = best->second;
    Resting& maker = fResting.at(makerNo);
    if (!Acceptable(T.Buy, T.Price, T.AnyPrice, maker.Price)) break;
    if (T.OnePrice && firstPrice && *firstPrice != maker.Price) break;
    firstPrice = maker.Price;
    const int64_t qty = std::min(T.Remaining, maker.Balance);
    Trade(T, makerNo, maker.RowIndex, maker.Price, qty, Sec, Board, Code);
    T.Remaining -= qty;
    T.Turnover += __int128(maker.Price) * qty;
    maker.Balance -= qty;
    oppositeLots -= qty;
    ++B.Version;
    fMarket.Set(*fOrders, maker.RowIndex, "UPDATETIME", now);
    if (maker.Balance > 0) {
      fMarket.Set(*fOrders, maker.RowIndex, "BALANCE", Lots(maker.Balance));
      continue;
    }
    // The order has to leave the side before its place changes, because the place is the key it is
    // stored under.
    opposite.erase(best);
    if (maker.Hidden > 0) {
      // The iceberg shows its next peak at the back of its price level.
      maker.Balance = std::min(maker.Peak, maker.Hidden);
      maker.Hidden -= maker.Balance;
      // Only the sequence number changes; the price part stays, so the order remains in its level
      // but behind the others.
      maker.Place.second = ++fEntrySeq;
      opposite.emplace(maker.Place, makerNo);
      oppositeLots += maker.Balance;
      fMarket.Set(*fOrders, maker.RowIndex, "BALANCE", Lots(maker.Balance));
      fMarket.Set(*fOrders, maker.RowIndex, "HIDDEN", Lots(maker.Hidden));
      continue;
    }
    fMarket.Set(*fOrders, maker.RowIndex, "BALANCE", Lots(0));
    if (!Get(maker.RowIndex, "HIDDEN").empty()) fMarket.Set(*fOrders, maker.RowIndex, "HIDDEN", Lots(0));
    fMarket.Set(*fOrders, maker.RowIndex, "STATUS", std::string("M"));
    fResting.erase(makerNo);
  }
}

// Records one execution in all tables under one trade number, but leaves the balances of the
// orders and the book's depth to Match. Order details are read from the rows of ORDERS, which both
// sides have by now.
void OrderEngine::Trade(const Taker& T, int64_t MakerNo, size_t MakerRow, int64_t Price, int64_t Quantity,
                        const SecurityInfo& Sec, const std::string& Board, const std::string& Code) {
  const int64_t tradeNo = fMarket.NextTradeNo();
  const int64_t now = fMarket.Clock().Now();
  const std::string time = MarketClock::TimeText(now), date = MarketClock::DateText(now);
  const std::string price = DecimalText(Price, Sec.Decimals);
  const std::string value = Value(__int128(Price) * Quantity, Sec);
  const int64_t buyNo = T.Buy ? T.OrderNo : MakerNo, sellNo = T.Buy ? MakerNo : T.OrderNo;
  const size_t buyRow = T.Buy ? T.RowIndex : MakerRow, sellRow = T.Buy ? MakerRow : T.RowIndex;
  if (fTrades) {
    for (const bool buy : {true, false}) {
      const size_t own = buy ? buyRow : sellRow, other = buy ? sellRow : buyRow;
      fMarket.Insert(*fTrades, MakeRow(*fTrades, {{"TRADENO", std::to_string(tradeNo)},
                                                  {"BUYSELL", std::string(buy ? "B" : "S")},
                                                  {"TRADETIME", time},
                                                  {"TRADEDATE", date},
                                                  {"TRADETYPE", std::string("T")},
                                                  {"SECBOARD", Board},
                                                  {"SECCODE", Code},
                                                  {"ORDERNO", std::to_string(buy ? buyNo : sellNo)},
                                                  {"PRICE", price},
                                                  {"QUANTITY", std::to_string(Quantity)},
                                                  {"VALUE", value},
                                                  {"ACCOUNT", Get(own, "ACCOUNT")},
                                                  {"FIRMID", Get(own, "FIRMID")},
                                                  {"USERID", Get(own, "USERID")},
                                                  {"CPFIRMID", Get(other, "FIRMID")},
                                                  {"SETTLECODE", Get(own, "SETTLECODE")},
                                                  {"SETTLEDATE", Get(own, "SETTLEDATE")},
                                                  {"BANKACCID", Get(own, "BANKACCID")},
                                                  {"COMMISSION", std::string("0")}}));
    }
  }
  if (fAllTrades)
    fMarket.Insert(*fAllTrades, MakeRow(*fAllTrades, {{"TRADENO", std::to_string(tradeNo)},
                                                      {"TRADETIME", time},
                                                      {"SECBOARD", Board},
                                                      {"SECCODE", Code},
                                                      {"BUYSELL", std::string(T.Buy ? "B" : "S")},
                                                      {"PRICE", price},
                                                      {"QUANTITY", std::to_string(Quantity)},
                                                      {"VALUE", value},
                                                      {"PERIOD", std::string("N")},
                                                      {"SETTLECODE", Get(buyRow, "SETTLECODE")}}));
  // The security's last price and today's totals.
  LiveTable& s = *fSecurities;
  const size_t r = Sec.RowIndex;
  // LAST has to be read before it is overwritten, since LASTCHANGE is the step from the trade
  // before: from 101.50 to 101.75 it is 0.25. Without an earlier LAST, LASTCHANGE is left alone.
  const auto last = ParseDecimal(Field(s, r, "LAST"));
  if (last) fMarket.Set(s, r, "LASTCHANGE", DecimalText(Price - Rescale(*last, Sec.Decimals), Sec.Decimals));
  fMarket.Set(s, r, "LAST", price);
  if (const auto prev = ParseDecimal(Field(s, r, "PREVPRICE")))
    fMarket.Set(s, r, "CHANGE", DecimalText(Price - Rescale(*prev, Sec.Decimals), Sec.Decimals));
  const auto vol = ParseDecimal(Field(s, r, "VOLTODAY"));
  fMarket.Set(s, r, "VOLTODAY", std::to_string((vol ? vol->Mantissa : 0) + Quantity));
  const auto val = ParseDecimal(Field(s, r, "VALTODAY"));
  const int64_t valCents = (val ? Rescale(*val, 2) : 0) + Rescale(*ParseDecimal(value), 2);
  fMarket.Set(s, r, "VALTODAY", DecimalText(valCents, 2));
  // The board's turnover is the sum of its securities'.
  if (LiveTable* boards = fMarket.FindTable("BOARDS")) {
    const int id = boards->Def->OutputIndex("BOARDID");
    for (size_t b = 0; id >= 0 && b < boards->Rows.size(); ++b)
      if (boards->Rows[b][size_t(id)].value_or("") == Board) {
        const auto boardVal = ParseDecimal(Field(*boards, b, "VALTODAY"));
        const int64_t cents = (boardVal ? Rescale(*boardVal, 2) : 0) + Rescale(*ParseDecimal(value), 2);
        fMarket.Set(*boards, b, "VALTODAY", DecimalText(cents, 2));
      }
  }
  // WAPRICE is the average price weighted by lots. 10 lots at 100.00 and 30 at 102.00 give (100000
  // + 306000) / 40 = 10150, so 101.50; the division drops any fraction of the last decimal.
  auto& turnover = fTurnover[BookKey(Board, Code)];
  turnover.first += __int128(Price) * Quantity;
  turnover.second += Quantity;
  fMarket.Set(s, r, "WAPRICE", DecimalText(int64_t(turnover.first / turnover.second), Sec.Decimals));
  TradeRow told;
  told.TradeNo = tradeNo;
  told.Board = Board;
  told.Code = Code;
  told.TakerBuys = T.Buy;
  told.BuyOrderNo = buyNo;
  told.SellOrderNo = sellNo;
  told.BuyFirm = Get(buyRow, "FIRMID");
  told.SellFirm = Get(sellRow, "FIRMID");
  told.Price = Price;
  told.Decimals = Sec.Decimals;
  told.Quantity = Quantity;
  told.Value = value;
  told.Time = now;
  // Match is still halfway through, with balances not yet reduced, so the trade waits in fUntold
  // for TellTrades.
  fUntold.push_back(std::move(told));
}

void OrderEngine::TellTrades() {
  // Taken first: an observer that throws leaves no trade to be told twice.
  const std::vector<TradeRow> trades = std::move(fUntold);
  // A moved-from vector has no specified content, so it is emptied explicitly. The loop runs over
  // the local list and is not disturbed by trades added meanwhile.
  fUntold.clear();
  for (const TradeRow& t : trades) NotifyTrade(fMarket, t);
}

void OrderEngine::Rest(Book& B, int64_t OrderNo, Resting R, bool KeepPlace) {
  // Places sort ascending, so a buy's price is negated to bring the highest bid to the front: 101
  // becomes -101 and stands before -100. The sequence number puts earlier orders first at one
  // price. With KeepPlace the old place is used as it is.
  if (!KeepPlace) R.Place = {R.Buy ? -R.Price : R.Price, ++fEntrySeq};
  (R.Buy ? B.Bids : B.Asks).emplace(R.Place, OrderNo);
  (R.Buy ? B.BidLots : B.AskLots) += R.Balance;
  ++B.Version;
  fResting.insert_or_assign(OrderNo, std::move(R));
}

// Undoes Rest, and does nothing for an order that is not resting. The stored Place and Balance
// must be those the book was given, otherwise the wrong entry is erased or the depth drifts.
void OrderEngine::Unrest(int64_t OrderNo) {
  const auto it = fResting.find(OrderNo);
  if (it == fResting.end()) return;
  Book& b = fBooks[it->second.BookKey];
  (it->second.Buy ? b.Bids : b.Asks).erase(it->second.Place);
  (it->second.Buy ? b.BidLots : b.AskLots) -= it->second.Balance;
  ++b.Version;
  fResting.erase(it);
}

bool OrderEngine::IsActiveOf(const std::string& Firm, int64_t OrderNo) const {
  const auto it = fResting.find(OrderNo);
  return it != fResting.end() && it->second.Firm == Firm;
}

std::vector<int64_t> OrderEngine::ActiveOrders(const std::string& Firm) const {
  std::vector<int64_t> out;
  for (const auto& [no, r] : fResting)
    if (r.Firm == Firm) out.push_back(no);
  std::sort(out.begin(), out.end());
  return out;
}

Outcome OrderEngine::Amend(const UserDef& User, int64_t OrderNo, int64_t Price, int64_t Visible, int64_t Hidden) {
  const auto row = OrderRow(OrderNo);
  if (!row || Get(*row, "FIRMID") != User.Firm) return {-8, "(110) Order not found", {}};
  const auto it = fResting.find(OrderNo);
  if (it == fResting.end()) return {-8, "(111) Order is not active", {}};
  const std::string board = Get(*row, "SECBOARD"), code = Get(*row, "SECCODE");
  const SecurityInfo* sec = fMarket.Security(board, code);
  Resting r = it->second;
  // Time priority survives only an unchanged price with no more lots in total. From 10 visible and
  // 40 hidden, going to 10 and 20 keeps the place; 10 and 50, or another price, goes to the back.
  const bool keepPlace = Price == r.Price && Visible + Hidden <= r.Balance + r.Hidden;
  const auto quantity = ParseDecimal(Get(*row, "QUANTITY"));
  // What has traded so far is worked out from the row: QUANTITY 50 with 10 visible and 20 hidden
  // left means 20 traded. Amending to 10 and 5 then makes QUANTITY 35.
  const int64_t traded = (quantity ? quantity->Mantissa : 0) - r.Balance - r.Hidden;
  const bool iceberg = Hidden > 0 || !Get(*row, "HIDDEN").empty();
  // Off the book first, while its stored place and balance still match the book; the new values go
  // in through Rest.
  Unrest(OrderNo);

  const std::string now = MarketClock::TimeText(fMarket.Clock().Now());
  fMarket.Set(*fOrders, *row, "PRICE", DecimalText(Price, sec->Decimals));
  fMarket.Set(*fOrders, *row, "QUANTITY", Lots(traded + Visible + Hidden));
  fMarket.Set(*fOrders, *row, "VALUE", Value(__int128(Price) * (traded + Visible + Hidden), *sec));
  fMarket.Set(*fOrders, *row, "UPDATETIME", now);
  r.Price = Price;
  r.Peak = Visible;
  Book& book = fBooks[r.BookKey];
  if (keepPlace) {
    r.Balance = Visible;
    r.Hidden = Hidden;
  } else {
    Taker t;
    t.OrderNo = OrderNo;
    t.RowIndex = *row;
    t.Buy = r.Buy;
    t.Price = Price;
    t.Remaining = Visible + Hidden;
    Match(book, t, *sec, board, code);
    r.Balance = std::min(Visible, t.Remaining);
    r.Hidden = t.Remaining - r.Balance;
  }
  fMarket.Set(*fOrders, *row, "BALANCE", Lots(r.Balance));
  fMarket.Set(*fOrders, *row, "HIDDEN", HiddenLots(r.Hidden, iceberg));
  if (r.Balance + r.Hidden == 0) fMarket.Set(*fOrders, *row, "STATUS", std::string("M"));
  else Rest(book, OrderNo, std::move(r), keepPlace);
  UpdateQuotes(board, code);
  TellTrades();
  Outcome out;
  out.Text = "Order " + std::to_string(OrderNo) + " amended";
  out.Params.emplace_back("ORDERNO", std::to_string(OrderNo));
  return out;
}

Outcome OrderEngine::Withdraw(const UserDef& User, int64_t OrderNo) {
  const auto row = OrderRow(OrderNo);
  if (!row || Get(*row, "FIRMID") != User.Firm) return {-8, "(110) Order not found", {}};
  if (!fResting.count(OrderNo)) return {-8, "(111) Order is not active", {}};
  const std::string board = Get(*row, "SECBOARD"), code = Get(*row, "SECCODE");
  Unrest(OrderNo);
  const std::string now = MarketClock::TimeText(fMarket.Clock().Now());
  fMarket.Set(*fOrders, *row, "STATUS", std::string("W"));
  fMarket.Set(*fOrders, *row, "WITHDRAWTIME", now);
  fMarket.Set(*fOrders, *row, "UPDATETIME", now);
  UpdateQuotes(board, code);
  Outcome out;
  out.Text = "Order " + std::to_string(OrderNo) + " withdrawn";
  // The reply is read from the row after the change; BALANCE and HIDDEN still hold the lots taken
  // off the book.
  for (const char* name : {"ORDERNO", "SECBOARD", "SECCODE", "BUYSELL", "PRICE", "QUANTITY", "BALANCE", "HIDDEN",
                           "ACCOUNT", "CLIENTCODE", "BROKERREF", "MKTLIMIT", "SPLITFLAG", "IMMCANCEL"})
    out.Params.emplace_back(name, Get(*row, name));
  return out;
}

void OrderEngine::UpdateQuotes(const std::string& Board, const std::string& Code) {
  const SecurityInfo* sec = fMarket.Security(Board, Code);
  if (!sec) return;
  const Book& b = fBooks[BookKey(Board, Code)];
  LiveTable& s = *fSecurities;
  const size_t r = sec->RowIndex;
  // Undoes the negation that Rest applied to bids. A side without orders empties its quote instead
  // of showing 0.
  fMarket.Set(s, r, "BID", b.Bids.empty() ? Cell() : Cell(DecimalText(-b.Bids.begin()->first.first, sec->Decimals)));
  fMarket.Set(s, r, "OFFER", b.Asks.empty() ? Cell() : Cell(DecimalText(b.Asks.begin()->first.first, sec->Decimals)));
  fMarket.Set(s, r, "NUMBIDS", std::to_string(b.Bids.size()));
  fMarket.Set(s, r, "NUMOFFERS", std::to_string(b.Asks.size()));
  fMarket.Set(s, r, "BIDDEPTHT", std::to_string(b.BidLots));
  fMarket.Set(s, r, "OFFERDEPTHT", std::to_string(b.AskLots));
}

uint64_t OrderEngine::BookVersion(const std::string& Board, const std::string& Code) const {
  const auto it = fBooks.find(BookKey(Board, Code));
  // 0 stands for a book not yet made. Match, Rest and Unrest raise the number, so an unchanged one
  // means that BookRows would give the same rows for the same arguments.
  return it == fBooks.end() ? 0 : it->second.Version;
}

// Sums the visible lots of each price and lists the sells from the highest down to the best, then
// the buys from the best down.
std::vector<Row> OrderEngine::BookRows(const LiveTable& BookTable, const std::string& Board, const std::string& Code,
                                       int Depth) const {
  std::vector<Row> rows;
  const auto it = fBooks.find(BookKey(Board, Code));
  const SecurityInfo* sec = fMarket.Security(Board, Code);
  if (it == fBooks.end() || !sec) return rows;
  auto levels = [&](const Side& S, bool Buy) {
    std::vector<std::pair<int64_t, int64_t>> out;  // price, lots
    for (const auto& [place, no] : S) {
      const int64_t price = Buy ? -place.first : place.first;
      const int64_t lots = fResting.at(no).Balance;
      // Orders at one price are neighbours, so comparing with the last level is enough. It is
      // tested before Depth so that the last level is summed in full: with Depth 2, sells of 5 and
      // 3 at 100, 4 at 101 and 9 at 102 give 8 at 100 and 4 at 101.
      if (!out.empty() && out.back().first == price) out.back().second += lots;
      else if (int(out.size()) == Depth) break;
      else out.emplace_back(price, lots);
    }
    return out;
  };
  auto add = [&](int64_t Price, int64_t Lots, bool Buy) {
    rows.push_back(MakeRow(BookTable, {{"SECBOARD", Board},
                                       {"SECCODE", Code},
                                       {"BUYSELL", std::string(Buy ? "B" : "S")},
                                       {"PRICE", DecimalText(Price, sec->Decimals)},
                                       {"QUANTITY", std::to_string(Lots)}}));
  };
  const auto sells = levels(it->second.Asks, false);
  for (auto l = sells.rbegin(); l != sells.rend(); ++l) add(l->first, l->second, false);
  for (const auto& l : levels(it->second.Bids, true)) add(l.first, l.second, true);
  return rows;
}

void OrderEngine::SeedBook(const UserDef& User, const std::string& Account, const std::string& Board,
                           const std::string& Code, int64_t Last, int Levels, int64_t Quantity, int Count) {
  const SecurityInfo* sec = fMarket.Security(Board, Code);
  if (!sec) throw std::runtime_error("no security " + Board + " " + Code + " to seed");
  // At least 1, otherwise all levels would fall on Last.
  const int64_t step = std::max<int64_t>(1, Rescale(sec->MinStep, sec->Decimals));
  Book& book = fBooks[BookKey(Board, Code)];
  for (int i = 0; i < Count; ++i) {
    const bool buy = i % 2 == 1;
    // Sells and buys alternate, one pair a level, and start over at level 1 after the last. With
    // Last 10000, a step of 5 and two levels the prices run 10005, 9995, 10010, 9990, then 10005
    // again.
    const int level = 1 + (i / 2) % std::max(1, Levels);
    NewOrder o;
    o.Board = Board;
    o.Code = Code;
    o.Buy = buy;
    o.Price = buy ? Last - level * step : Last + level * step;
    // Skipped before a number is drawn, so a low Last leaves fewer than Count orders but no gap in
    // the numbers.
    if (o.Price <= 0) continue;
    o.Quantity = Quantity;
    o.Account = Account;
    o.MktLimit = "L";
    const int64_t orderNo = fMarket.NextOrderNo();
    Resting r;
    r.RowIndex = InsertOrderRow(User, o, orderNo, *sec);
    r.BookKey = BookKey(Board, Code);
    r.Buy = buy;
    r.Price = o.Price;
    r.Balance = Quantity;
    r.Peak = Quantity;
    r.Firm = User.Firm;
    // Rested directly without Match, so seeding makes no trades.
    Rest(book, orderNo, std::move(r));
  }
  UpdateQuotes(Board, Code);
}

}  // namespace sim
