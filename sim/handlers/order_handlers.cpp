// WD_QUOTE_BY_NUMBER withdraws one active quote of the user's firm (any
// firm's for an administrator) and answers with the quote's board, security,
// side, settlement code, price and lots, as the quote's entry takes them.
#include "handlers/registry.h"
#include "library/session.h"

#include <stdexcept>
#include <string>

namespace sim {
namespace {

Outcome WithdrawQuoteByNumber(TransContext& Ctx, const TransParams& P) {
  LiveTable* quotes = Ctx.M.FindTable("QUOTES");
  if (!quotes) throw std::logic_error("the market has no QUOTES table");
  const auto number = ParseDecimal(P.Text("QUOTENO"));
  if (!number || number->Mantissa <= 0) return Refuse("(110) Quote not found");
  const bool administrator = IsAdministratorRole(Ctx.User);
  const std::string wanted = std::to_string(number->Mantissa);
  size_t row = quotes->Rows.size();
  for (size_t i = 0; i < quotes->Rows.size() && row == quotes->Rows.size(); ++i)
    if (RowText(*quotes, i, "QUOTENO") == wanted) row = i;
  if (row == quotes->Rows.size() || (!administrator && RowText(*quotes, row, "FIRMID") != Ctx.User.Firm))
    return Refuse("(110) Quote not found");
  if (RowText(*quotes, row, "STATUS") != "O") return Refuse("(111) Quote is not active");
  Ctx.M.Set(*quotes, row, "STATUS", Cell("W"));
  Outcome answer{0, "(0) Quote " + std::to_string(number->Mantissa) + " withdrawn", {}};
  for (const char* field : {"QUOTENO", "SECBOARD", "SECCODE", "BUYSELL", "SETTLECODE", "PRICE", "QUANTITY"})
    answer.Params.emplace_back(field, RowText(*quotes, row, field));
  return answer;
}

const HandlerSource kOrderHandlers("order_handlers.cpp", [] {
  RegisterTransaction("WD_QUOTE_BY_NUMBER", WithdrawQuoteByNumber,
                      {"QUOTENO", "SECBOARD", "SECCODE", "BUYSELL", "SETTLECODE", "PRICE", "QUANTITY"});
});

}  // namespace
}  // namespace sim
