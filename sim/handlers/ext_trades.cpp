// WD_EXT_TRADE withdraws over-the-counter trades of the user's firm (any
// firm's for an administrator): the one TRADENO names, answering with its
// board, security, side, price and lots as the trade's entry takes them, or,
// without a number, every active trade of USERID (of the firm without one).
#include "handlers/registry.h"
#include "library/session.h"

#include <stdexcept>
#include <string>

namespace sim {
namespace {

const char* const kAnswerFields[] = {"TRADENO", "SECBOARD", "SECCODE", "BUYSELL", "LPRICE", "LQTY", "CURRCODE",
                                     "SETTLECODE", "FORACCOUNT", "LARGETRADE", "SETTLEDATE", "BROKERREF"};

// The row's field under the name the trade's entry gives it.
std::string AnswerField(LiveTable& Trades, size_t Row, const std::string& Field) {
  if (Field == "LPRICE") return RowText(Trades, Row, "PRICE");
  if (Field == "LQTY") return RowText(Trades, Row, "QUANTITY");
  return RowText(Trades, Row, Field.c_str());
}

Outcome WithdrawExtTrades(TransContext& Ctx, const TransParams& P) {
  LiveTable* trades = Ctx.M.FindTable("EXT_TRADES");
  if (!trades) throw std::logic_error("the market has no EXT_TRADES table");
  const bool administrator = IsAdministratorRole(Ctx.User);
  const auto mine = [&](size_t Row) { return administrator || RowText(*trades, Row, "FIRMID") == Ctx.User.Firm; };
  const std::string numberText = P.Text("TRADENO");
  if (numberText.empty()) {
    const std::string user = P.Text("USERID");
    int withdrawn = 0;
    for (size_t i = 0; i < trades->Rows.size(); ++i)
      if (mine(i) && RowText(*trades, i, "EXTTRADESTATUS") == "A" &&
          (user.empty() || RowText(*trades, i, "USERID") == user)) {
        Ctx.M.Set(*trades, i, "EXTTRADESTATUS", Cell("W"));
        ++withdrawn;
      }
    return {0, "(0) " + std::to_string(withdrawn) + " over-the-counter trades withdrawn", {}};
  }
  const auto number = ParseDecimal(numberText);
  if (!number || number->Mantissa <= 0) return Refuse("(120) Trade not found");
  const std::string wanted = std::to_string(number->Mantissa);
  size_t row = trades->Rows.size();
  for (size_t i = 0; i < trades->Rows.size() && row == trades->Rows.size(); ++i)
    if (RowText(*trades, i, "TRADENO") == wanted) row = i;
  if (row == trades->Rows.size() || !mine(row)) return Refuse("(120) Trade not found");
  if (RowText(*trades, row, "EXTTRADESTATUS") != "A") return Refuse("(121) Trade is withdrawn already");
  Ctx.M.Set(*trades, row, "EXTTRADESTATUS", Cell("W"));
  Outcome answer{0, "(0) Over-the-counter trade " + wanted + " withdrawn", {}};
  for (const char* field : kAnswerFields) answer.Params.emplace_back(field, AnswerField(*trades, row, field));
  return answer;
}

const HandlerSource kExtTrades("ext_trades.cpp", [] {
  RegisterTransaction("WD_EXT_TRADE", WithdrawExtTrades,
                      std::vector<std::string>(std::begin(kAnswerFields), std::end(kAnswerFields)));
});

}  // namespace
}  // namespace sim
