// Limit look-ups of the simulated market (markets/A6_price_limits.txt).
//
// OPR_HOLD_HLIMITS: an administrator's sell limit of a firm in a security,
// written as LIMITSELL into each of the firm's ACCOUNT_BALANCE rows of the
// security on the depository account (and of the category type, when given).
// Without QTYLIMSELL the limit is cleared. Refusals: (130) not an
// administrator, (2) a missing field or a flag other than "Y" and "N".
//
// PRICEMOVELIMIT asked with a DISCOUNT: the band of the price-move limits
// (LAST less and plus 10 %, on the price step) is taken around LAST less the
// discount in percent; a request without one writes the plain band, as the
// market's own minute does. A security without LAST keeps its row.
#include <string>

#include "handlers/registry.h"
#include "wire/param_string.h"

namespace sim {
namespace {

Outcome HoldHLimits(TransContext& Ctx, const TransParams& P) {
  if (!IsAdministratorRole(Ctx.User)) return Refuse("(130) Only an administrator may do this");
  for (const char* name : {"DEPACCID", "SECCODE", "FIRMID"})
    if (P.Text(name).empty()) return Refuse(std::string("(2) Invalid parameters: ") + name + " is empty");
  const std::string breach = P.Text("ALLOWBREACHSELL");
  if (breach != "Y" && breach != "N") return Refuse("(2) Invalid parameters: ALLOWBREACHSELL must be Y or N");
  LiveTable* holdings = Ctx.M.FindTable("ACCOUNT_BALANCE");
  if (!holdings) return Refuse("(2) Invalid parameters: the market keeps no holdings");
  const std::string limit = P.Text("QTYLIMSELL"), use = P.Text("FIRMUSE");
  for (size_t i = 0; i < holdings->Rows.size(); ++i) {
    if (RowText(*holdings, i, "FIRMID") != P.Text("FIRMID") || RowText(*holdings, i, "SECCODE") != P.Text("SECCODE") ||
        RowText(*holdings, i, "DEPACCID") != P.Text("DEPACCID"))
      continue;
    if (!use.empty() && RowText(*holdings, i, "FIRMUSE") != use) continue;
    Ctx.M.Set(*holdings, i, "LIMITSELL", limit.empty() ? Cell() : Cell(limit));
  }
  return {0, "External firm limit by securities set", {}};
}

void AnswerPriceMoveLimit(Market& M, LiveTable& Table, const std::string& Params) {
  const MessageDef& def = *Table.Def;
  const ParamValues given = ParseParamString(def.Input, Params);
  auto text = [&](const char* Name) {
    const int i = def.InputIndex(Name);
    return i < 0 ? std::string() : given.Text(i);
  };
  const std::string board = text("SECBOARD"), code = text("SECCODE");
  const SecurityInfo* info = nullptr;
  const std::optional<Decimal> last = LastPrice(M, board, code, info);
  if (!last) return;
  const int scale = info->Decimals;
  int64_t price = Rescale(*last, scale);
  if (const std::optional<Decimal> discount = ParseDecimal(text("DISCOUNT"))) {
    // Percent at the discount's own scale, applied in 128 bits.
    const int64_t percent = Rescale(*discount, 4);
    price = int64_t(__int128(price) * (1000000 - percent) / 1000000);
  }
  const int64_t step = Rescale(info->MinStep, scale) > 0 ? Rescale(info->MinStep, scale) : 1;
  const int64_t band = price / 10;
  const int64_t lower = ((price - band + step - 1) / step) * step;
  const int64_t upper = ((price + band) / step) * step;
  Row key(def.Output.size());
  key[size_t(def.OutputIndex("SECBOARD"))] = board;
  key[size_t(def.OutputIndex("SECCODE"))] = code;
  std::optional<size_t> row = M.Find(Table, key);
  if (!row) row = M.Insert(Table, key);
  M.Set(Table, *row, "LOWERLIMIT", DecimalText(lower, scale));
  M.Set(Table, *row, "UPPERLIMIT", DecimalText(upper, scale));
}

const HandlerSource kPriceLimitsInfo("price_limits_info.cpp", [] {
  RegisterTransaction("OPR_HOLD_HLIMITS", HoldHLimits);
  RegisterTableRequest("PRICEMOVELIMIT", AnswerPriceMoveLimit);
});

}  // namespace
}  // namespace sim
