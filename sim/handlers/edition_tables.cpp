// The security statistics follow the market: every trade sets the LAST of its
// security's SEC_STATS rows, so that the terminal's derived change against the
// previous weighted average moves with the trading. A market without the
// table is left alone.
#include <string>

#include "handlers/registry.h"
#include "wire/value_text.h"

namespace sim {
namespace {

const HandlerSource kEditionTables("edition_tables.cpp", [] {
  RegisterTradeObserver(
      [](Market& M, const TradeRow& Trade) {
        LiveTable* stats = M.FindTable("SEC_STATS");
        if (!stats || stats->BoardField < 0 || stats->CodeField < 0) return;
        const std::string price = DecimalText(Trade.Price, Trade.Decimals);
        for (size_t i = 0; i < stats->Rows.size(); ++i) {
          const Row& r = stats->Rows[i];
          const Cell& board = r[size_t(stats->BoardField)];
          const Cell& code = r[size_t(stats->CodeField)];
          if (board && code && *board == Trade.Board && *code == Trade.Code) M.Set(*stats, i, "LAST", price);
        }
      },
      102);
});

}  // namespace
}  // namespace sim
