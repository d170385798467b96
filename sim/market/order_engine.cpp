#include "market/order_engine.h"

#include <algorithm>
#include <stdexcept>

namespace sim {
namespace {

Row MakeRow(const LiveTable& T, std::initializer_list<std::pair<const char*, Cell>> Values) {
  Row row(T.Def->Output.size());
  for (const auto& [name, value] : Values) {
    const int f = T.Def->OutputIndex(name);
    if (f >= 0) row[size_t(f)] = value;
  }
  return row;
}

std::string Get(const LiveTable& T, size_t RowIndex, const char* Field) {
  const int f = T.Def->OutputIndex(Field);
  return f >= 0 ? T.Rows[RowIndex][size_t(f)].value_or(std::string()) : std::string();
}

std::string BookKey(const std::string& Board, const std::string& Code) {
  return Market::Pad(Board, 4) + Market::Pad(Code, 12);
}

}  // namespace

OrderEngine::OrderEngine(Market& M)
    : fMarket(M),
      fOrders(M.FindTable("ORDERS")),
      fTrades(M.FindTable("TRADES")),
      fAllTrades(M.FindTable("ALL_TRADES")),
      fSecurities(M.FindTable("SECURITIES")) {
  if (!fOrders || !fSecurities) throw std::runtime_error("the market needs ORDERS and SECURITIES tables");
}

std::string OrderEngine::Value(int64_t Price, int64_t Quantity, const SecurityInfo& Sec) const {
  const __int128 m = __int128(Price) * Quantity * Sec.Multiplier.Mantissa;
  int scale = Sec.Decimals + Sec.Multiplier.Scale;
  __int128 v = m;
  // Money has two decimals, rounded half away from zero.
  if (scale > 2) {
    __int128 f = 1;
    for (int i = 2; i < scale; ++i) f *= 10;
    const __int128 q = v / f, r = v % f;
    v = (2 * (r < 0 ? -r : r) >= f) ? (v < 0 ? q - 1 : q + 1) : q;
    scale = 2;
  }
  return DecimalText(int64_t(v), scale);
}

size_t OrderEngine::InsertOrderRow(const UserDef& User, const NewOrder& O, int64_t OrderNo, const SecurityInfo& Sec) {
  const int64_t now = fMarket.Clock().Now();
  const std::string time = MarketClock::TimeText(now);
  const std::string date = MarketClock::DateText(now);
  std::string bankAcc, settleCode = "T0";
  if (LiveTable* trdacc = fMarket.FindTable("TRDACC")) {
    const int idField = trdacc->Def->OutputIndex("TRDACCID");
    for (size_t i = 0; idField >= 0 && i < trdacc->Rows.size(); ++i)
      if (trdacc->Rows[i][size_t(idField)].value_or("") == O.Account) bankAcc = Get(*trdacc, i, "BANKACCID");
  }
  const std::string secSettle = Get(*fSecurities, Sec.RowIndex, "SETTLECODE");
  if (!secSettle.empty()) settleCode = secSettle;
  return fMarket.Insert(
      *fOrders,
      MakeRow(*fOrders, {{"ORDERNO", std::to_string(OrderNo)},
                         {"ORDERTIME", time},
                         {"STATUS", std::string("O")},
                         {"BUYSELL", std::string(O.Buy ? "B" : "S")},
                         {"SECBOARD", O.Board},
                         {"SECCODE", O.Code},
                         {"PRICE", O.Market ? Cell() : Cell(DecimalText(O.Price, Sec.Decimals))},
                         {"QUANTITY", std::to_string(O.Quantity)},
                         {"BALANCE", std::to_string(O.Quantity)},
                         {"HIDDEN", O.Hidden ? Cell(std::to_string(O.Hidden)) : Cell()},
                         {"VALUE", O.Market ? Cell() : Cell(Value(O.Price, O.Quantity, Sec))},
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
  if (!sec) return {-8, "(104) Unknown security " + O.Board + " " + O.Code, {}};
  const int64_t orderNo = fMarket.NextOrderNo();
  Resting r;
  r.RowIndex = InsertOrderRow(User, O, orderNo, *sec);
  r.BookKey = BookKey(O.Board, O.Code);
  r.Buy = O.Buy;
  r.Price = O.Price;
  r.Balance = O.Quantity;
  r.Firm = User.Firm;
  Book& book = fBooks[r.BookKey];
  Fill(book, r, orderNo, *sec, O);
  const std::string now = MarketClock::TimeText(fMarket.Clock().Now());
  if (r.Balance == 0) {
    fMarket.Set(*fOrders, r.RowIndex, "STATUS", std::string("M"));
  } else if (O.Market || O.ImmCancel) {
    fMarket.Set(*fOrders, r.RowIndex, "STATUS", std::string("W"));
    fMarket.Set(*fOrders, r.RowIndex, "WITHDRAWTIME", now);
  } else {
    Rest(book, orderNo, r);
  }
  UpdateQuotes(O.Board, O.Code);
  Outcome out;
  out.Text = "Order " + std::to_string(orderNo) + " entered";
  out.Params.emplace_back("ORDERNO", std::to_string(orderNo));
  return out;
}

void OrderEngine::Fill(Book& B, Resting& Taker, int64_t TakerNo, const SecurityInfo& Sec, const NewOrder& O) {
  auto& opposite = Taker.Buy ? B.Asks : B.Bids;
  const std::string now = MarketClock::TimeText(fMarket.Clock().Now());
  while (Taker.Balance > 0 && !opposite.empty()) {
    const auto best = opposite.begin();
    const int64_t makerNo = best->second;
    Resting& maker = fResting.at(makerNo);
    if (!O.Market && (Taker.Buy ? maker.Price > Taker.Price : maker.Price < Taker.Price)) break;
    const int64_t qty = std::min(Taker.Balance, maker.Balance);
    Trade(Taker.Buy ? TakerNo : makerNo, Taker.Buy ? makerNo : TakerNo, Taker.Buy, maker.Price, qty, Sec, O.Board,
          O.Code);
    Taker.Balance -= qty;
    maker.Balance -= qty;
    (Taker.Buy ? B.AskLots : B.BidLots) -= qty;
    fMarket.Set(*fOrders, Taker.RowIndex, "BALANCE", std::to_string(Taker.Balance));
    fMarket.Set(*fOrders, Taker.RowIndex, "UPDATETIME", now);
    fMarket.Set(*fOrders, maker.RowIndex, "BALANCE", std::to_string(maker.Balance));
    fMarket.Set(*fOrders, maker.RowIndex, "UPDATETIME", now);
    ++B.Version;
    if (maker.Balance == 0) {
      fMarket.Set(*fOrders, maker.RowIndex, "STATUS", std::string("M"));
      opposite.erase(best);
      fResting.erase(makerNo);
    }
  }
}

void OrderEngine::Trade(int64_t BuyNo, int64_t SellNo, bool BuyerTook, int64_t Price, int64_t Quantity,
                        const SecurityInfo& Sec, const std::string& Board, const std::string& Code) {
  const int64_t tradeNo = fMarket.NextTradeNo();
  const int64_t now = fMarket.Clock().Now();
  const std::string time = MarketClock::TimeText(now), date = MarketClock::DateText(now);
  const std::string price = DecimalText(Price, Sec.Decimals);
  const std::string value = Value(Price, Quantity, Sec);
  auto orderRow = [&](int64_t OrderNo) {
    const int f = fOrders->Def->OutputIndex("ORDERNO");
    for (size_t i = fOrders->Rows.size(); i-- > 0;)
      if (fOrders->Rows[i][size_t(f)].value_or("") == std::to_string(OrderNo)) return i;
    throw std::runtime_error("order row lost");
  };
  const size_t buyRow = fResting.count(BuyNo) ? fResting.at(BuyNo).RowIndex : orderRow(BuyNo);
  const size_t sellRow = fResting.count(SellNo) ? fResting.at(SellNo).RowIndex : orderRow(SellNo);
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
                                                  {"ORDERNO", std::to_string(buy ? BuyNo : SellNo)},
                                                  {"PRICE", price},
                                                  {"QUANTITY", std::to_string(Quantity)},
                                                  {"VALUE", value},
                                                  {"ACCOUNT", Get(*fOrders, own, "ACCOUNT")},
                                                  {"FIRMID", Get(*fOrders, own, "FIRMID")},
                                                  {"USERID", Get(*fOrders, own, "USERID")},
                                                  {"CPFIRMID", Get(*fOrders, other, "FIRMID")},
                                                  {"SETTLECODE", Get(*fOrders, own, "SETTLECODE")},
                                                  {"SETTLEDATE", Get(*fOrders, own, "SETTLEDATE")},
                                                  {"BANKACCID", Get(*fOrders, own, "BANKACCID")},
                                                  {"COMMISSION", std::string("0")}}));
    }
  }
  if (fAllTrades)
    fMarket.Insert(*fAllTrades, MakeRow(*fAllTrades, {{"TRADENO", std::to_string(tradeNo)},
                                                      {"TRADETIME", time},
                                                      {"SECBOARD", Board},
                                                      {"SECCODE", Code},
                                                      {"BUYSELL", std::string(BuyerTook ? "B" : "S")},
                                                      {"PRICE", price},
                                                      {"QUANTITY", std::to_string(Quantity)},
                                                      {"VALUE", value},
                                                      {"PERIOD", std::string("N")},
                                                      {"SETTLECODE", Get(*fOrders, buyRow, "SETTLECODE")}}));
  // The security's last price and today's totals.
  LiveTable& s = *fSecurities;
  const size_t r = Sec.RowIndex;
  const auto last = ParseDecimal(Get(s, r, "LAST"));
  if (last) fMarket.Set(s, r, "LASTCHANGE", DecimalText(Price - Rescale(*last, Sec.Decimals), Sec.Decimals));
  fMarket.Set(s, r, "LAST", price);
  if (const auto prev = ParseDecimal(Get(s, r, "PREVPRICE")))
    fMarket.Set(s, r, "CHANGE", DecimalText(Price - Rescale(*prev, Sec.Decimals), Sec.Decimals));
  const auto vol = ParseDecimal(Get(s, r, "VOLTODAY"));
  fMarket.Set(s, r, "VOLTODAY", std::to_string((vol ? vol->Mantissa : 0) + Quantity));
  const auto val = ParseDecimal(Get(s, r, "VALTODAY"));
  const int64_t valCents = (val ? Rescale(*val, 2) : 0) + Rescale(*ParseDecimal(value), 2);
  fMarket.Set(s, r, "VALTODAY", DecimalText(valCents, 2));
  auto& turnover = fTurnover[BookKey(Board, Code)];
  turnover.first += __int128(Price) * Quantity;
  turnover.second += Quantity;
  fMarket.Set(s, r, "WAPRICE", DecimalText(int64_t(turnover.first / turnover.second), Sec.Decimals));
}

void OrderEngine::Rest(Book& B, int64_t OrderNo, Resting R) {
  R.Place = {R.Buy ? -R.Price : R.Price, ++fEntrySeq};
  (R.Buy ? B.Bids : B.Asks).emplace(R.Place, OrderNo);
  (R.Buy ? B.BidLots : B.AskLots) += R.Balance;
  ++B.Version;
  fResting.emplace(OrderNo, std::move(R));
}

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

Outcome OrderEngine::Withdraw(const UserDef& User, int64_t OrderNo) {
  const int noField = fOrders->Def->OutputIndex("ORDERNO");
  std::optional<size_t> row;
  const auto it = fResting.find(OrderNo);
  if (it != fResting.end()) {
    row = it->second.RowIndex;
  } else {
    for (size_t i = fOrders->Rows.size(); i-- > 0;)
      if (fOrders->Rows[i][size_t(noField)].value_or("") == std::to_string(OrderNo)) row = i;
  }
  if (!row || Get(*fOrders, *row, "FIRMID") != User.Firm) return {-8, "(110) Order not found", {}};
  if (it == fResting.end()) return {-8, "(111) Order is not active", {}};
  const std::string board = Get(*fOrders, *row, "SECBOARD"), code = Get(*fOrders, *row, "SECCODE");
  Unrest(OrderNo);
  const std::string now = MarketClock::TimeText(fMarket.Clock().Now());
  fMarket.Set(*fOrders, *row, "STATUS", std::string("W"));
  fMarket.Set(*fOrders, *row, "WITHDRAWTIME", now);
  fMarket.Set(*fOrders, *row, "UPDATETIME", now);
  UpdateQuotes(board, code);
  Outcome out;
  out.Text = "Order " + std::to_string(OrderNo) + " withdrawn";
  for (const char* name : {"ORDERNO", "SECBOARD", "SECCODE", "BUYSELL", "PRICE", "QUANTITY", "BALANCE", "HIDDEN",
                           "ACCOUNT", "CLIENTCODE", "BROKERREF", "MKTLIMIT", "SPLITFLAG", "IMMCANCEL"})
    out.Params.emplace_back(name, Get(*fOrders, *row, name));
  return out;
}

void OrderEngine::UpdateQuotes(const std::string& Board, const std::string& Code) {
  const SecurityInfo* sec = fMarket.Security(Board, Code);
  if (!sec) return;
  const Book& b = fBooks[BookKey(Board, Code)];
  LiveTable& s = *fSecurities;
  const size_t r = sec->RowIndex;
  fMarket.Set(s, r, "BID", b.Bids.empty() ? Cell() : Cell(DecimalText(-b.Bids.begin()->first.first, sec->Decimals)));
  fMarket.Set(s, r, "OFFER", b.Asks.empty() ? Cell() : Cell(DecimalText(b.Asks.begin()->first.first, sec->Decimals)));
  fMarket.Set(s, r, "NUMBIDS", std::to_string(b.Bids.size()));
  fMarket.Set(s, r, "NUMOFFERS", std::to_string(b.Asks.size()));
  fMarket.Set(s, r, "BIDDEPTHT", std::to_string(b.BidLots));
  fMarket.Set(s, r, "OFFERDEPTHT", std::to_string(b.AskLots));
}

uint64_t OrderEngine::BookVersion(const std::string& Board, const std::string& Code) const {
  const auto it = fBooks.find(BookKey(Board, Code));
  return it == fBooks.end() ? 0 : it->second.Version;
}

std::vector<Row> OrderEngine::BookRows(const LiveTable& BookTable, const std::string& Board, const std::string& Code,
                                       int Depth) const {
  std::vector<Row> rows;
  const auto it = fBooks.find(BookKey(Board, Code));
  const SecurityInfo* sec = fMarket.Security(Board, Code);
  if (it == fBooks.end() || !sec) return rows;
  auto levels = [&](const std::map<std::pair<int64_t, int64_t>, int64_t>& Side, bool Buy) {
    std::vector<std::pair<int64_t, int64_t>> out;  // price, lots
    for (const auto& [place, no] : Side) {
      const int64_t price = Buy ? -place.first : place.first;
      const int64_t lots = fResting.at(no).Balance;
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
  const int64_t step = std::max<int64_t>(1, Rescale(sec->MinStep, sec->Decimals));
  Book& book = fBooks[BookKey(Board, Code)];
  for (int i = 0; i < Count; ++i) {
    const bool buy = i % 2 == 1;
    const int level = 1 + (i / 2) % std::max(1, Levels);
    NewOrder o;
    o.Board = Board;
    o.Code = Code;
    o.Buy = buy;
    o.Price = buy ? Last - level * step : Last + level * step;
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
    r.Firm = User.Firm;
    Rest(book, orderNo, std::move(r));
  }
  UpdateQuotes(Board, Code);
}

}  // namespace sim
