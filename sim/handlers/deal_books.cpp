// Price-move limits that follow the market: after every trade of a security
// and on every minute of the market clock, the security's PRICEMOVELIMIT row
// holds its LAST less 10 % rounded up to the price step as LOWERLIMIT and its
// LAST plus 10 % rounded down to the step as UPPERLIMIT. Securities without a
// LAST keep their row as the market file gives it; a market without the
// table is left alone.
#include <string>

#include "handlers/registry.h"

namespace sim {
namespace {

// Mantissas at the security's decimals.
void PutLimits(Market& M, LiveTable& Limits, const std::string& Board, const std::string& Code) {
  const SecurityInfo* info = nullptr;
  const std::optional<Decimal> last = LastPrice(M, Board, Code, info);
  if (!last) return;
  const int scale = info->Decimals;
  const int64_t price = Rescale(*last, scale);
  const int64_t step = Rescale(info->MinStep, scale) > 0 ? Rescale(info->MinStep, scale) : 1;
  const int64_t band = price / 10;
  const int64_t lower = ((price - band + step - 1) / step) * step;
  const int64_t upper = ((price + band) / step) * step;
  Row key(Limits.Def->Output.size());
  key[size_t(Limits.Def->OutputIndex("SECBOARD"))] = Board;
  key[size_t(Limits.Def->OutputIndex("SECCODE"))] = Code;
  std::optional<size_t> row = M.Find(Limits, key);
  if (!row) row = M.Insert(Limits, key);
  M.Set(Limits, *row, "LOWERLIMIT", DecimalText(lower, scale));
  M.Set(Limits, *row, "UPPERLIMIT", DecimalText(upper, scale));
}

void PutAllLimits(Market& M) {
  LiveTable* limits = M.FindTable("PRICEMOVELIMIT");
  LiveTable* secs = M.FindTable("SECURITIES");
  if (!limits || !secs || secs->BoardField < 0 || secs->CodeField < 0) return;
  for (const Row& r : secs->Rows) {
    const Cell& board = r[size_t(secs->BoardField)];
    const Cell& code = r[size_t(secs->CodeField)];
    if (board && code) PutLimits(M, *limits, *board, *code);
  }
}

const HandlerSource kDealBooks("deal_books.cpp", [] {
  RegisterTradeObserver([](Market& M, const TradeRow& Trade) {
    if (LiveTable* limits = M.FindTable("PRICEMOVELIMIT")) PutLimits(M, *limits, Trade.Board, Trade.Code);
  });
  RegisterMinuteObserver([](Market& M, int64_t) { PutAllLimits(M); });
});

}  // namespace
}  // namespace sim
