// REPO order parameters that follow the market: on every minute of the market
// clock each security with a LAST has a REPO2PARAMS row for one lot bought at
// LAST with a start discount of 0, and its buy-back at 10 % a year over one
// day, all at two decimals. The client joins the request's reference to each
// answer row, so every frame that asks finds its own copy. A market without
// the table is left alone.
#include <string>

#include "handlers/registry.h"
#include "wire/value_text.h"

namespace sim {
namespace {

constexpr int kScale = 2;
// 10 % a year over one day of a 365-day year, in hundred-thousandths.
constexpr int64_t kDayRateNumerator = 10;
constexpr int64_t kDayRateDenominator = 100 * 365;

int64_t BuyBack(int64_t Cents) {
  // Half away from zero; prices and values here are never negative.
  return Cents + (Cents * kDayRateNumerator * 2 + kDayRateDenominator) / (2 * kDayRateDenominator);
}

void PutParams(Market& M, LiveTable& Params, const std::string& Board, const std::string& Code) {
  const SecurityInfo* info = nullptr;
  const std::optional<Decimal> last = LastPrice(M, Board, Code, info);
  if (!last) return;
  const int64_t price = Rescale(*last, kScale);
  const int64_t value = price * info->LotSize;
  Row key(Params.Def->Output.size());
  key[size_t(Params.Def->OutputIndex("SECBOARD"))] = Board;
  key[size_t(Params.Def->OutputIndex("SECCODE"))] = Code;
  std::optional<size_t> row = M.Find(Params, key);
  if (!row) row = M.Insert(Params, key);
  M.Set(Params, *row, "QUANTITY", "1");
  M.Set(Params, *row, "STARTDISCOUNT", DecimalText(0, kScale));
  M.Set(Params, *row, "PRICE", DecimalText(price, kScale));
  M.Set(Params, *row, "REPOORDERVALUE", DecimalText(value, kScale));
  M.Set(Params, *row, "PRICE2", DecimalText(BuyBack(price), kScale));
  M.Set(Params, *row, "REPO2VALUE", DecimalText(BuyBack(value), kScale));
}

const HandlerSource kRepoParams("repo_params.cpp", [] {
  RegisterMinuteObserver([](Market& M, int64_t) {
    LiveTable* params = M.FindTable("REPO2PARAMS");
    LiveTable* secs = M.FindTable("SECURITIES");
    if (!params || !secs || secs->BoardField < 0 || secs->CodeField < 0) return;
    for (const Row& r : secs->Rows) {
      const Cell& board = r[size_t(secs->BoardField)];
      const Cell& code = r[size_t(secs->CodeField)];
      if (board && code) PutParams(M, *params, *board, *code);
    }
  });
});

}  // namespace
}  // namespace sim
