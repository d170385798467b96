// One-click orders from the order book. A VWAP order (MKTLIMIT "W", IMMCANCEL
// "N") limits the weighted average of its fills, not each fill: the market
// enters it as the fill-or-kill limit order at the worst book price its
// quantity reaches when the average over those levels keeps within the limit,
// else at the limit itself, which then cannot fill in full and is killed.
// The swap order and deal are carried out as the ordinary order and deal.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "handlers/registry.h"
#include "wire/param_string.h"
#include "wire/value_text.h"

namespace sim {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

constexpr int64_t kVwapOrders = 0x1000000;
constexpr int kWholeBook = 1000000;

// The values of the parameter string as canonical texts (numbers with their
// points), which the parameter string of another transaction is built from.
Values InputValues(const TransParams& P, int Decimals) {
  Values values;
  for (const FieldDef& f : P.Def().Input)
    values.emplace_back(f.Name, DecodeFieldValue(f, P.Text(f.Name.c_str()), Decimals).value_or(""));
  return values;
}

void Put(Values& V, const std::string& Name, const std::string& Text) {
  for (auto& [name, text] : V)
    if (name == Name) {
      text = Text;
      return;
    }
  V.emplace_back(Name, Text);
}

std::string UnitsText(int64_t Units, int Decimals) {
  std::string digits = std::to_string(Units < 0 ? -Units : Units);
  if (Decimals > 0) {
    if (int(digits.size()) <= Decimals) digits.insert(0, size_t(Decimals + 1 - int(digits.size())), '0');
    digits.insert(digits.size() - size_t(Decimals), ".");
  }
  return (Units < 0 ? "-" : "") + digits;
}

// The named transaction with the given values of its fields, as a client would send it.
Outcome RunAs(TransContext& Ctx, const std::string& Name, const Values& V, int Decimals) {
  const MessageDef* def = (Ctx.Iface ? *Ctx.Iface : Ctx.M.Iface()).FindTransaction(Name);
  if (!def) return Refuse("(9) Transaction " + Name + " is not supported by this market");
  return ExecuteTransaction(Ctx, Name, BuildParamString(def->Input, V, Decimals));
}

int SecurityDecimals(TransContext& Ctx, const TransParams& P) {
  const SecurityInfo* sec = Ctx.M.Security(P.Text("SECBOARD"), P.Text("SECCODE"));
  return sec ? sec->Decimals : 0;
}

int64_t BoardMethods(TransContext& Ctx, const std::string& Board) {
  const LiveTable* boards = Ctx.M.FindTable("BOARDS");
  if (!boards) return 0;
  const int id = boards->Def->OutputIndex("BOARDID"), methods = boards->Def->OutputIndex("ORDERMETHODS");
  for (const Row& row : boards->Rows)
    if (id >= 0 && methods >= 0 && row[size_t(id)].value_or("") == Board) {
      const auto d = ParseDecimal(row[size_t(methods)].value_or("0"));
      return d ? d->Mantissa : 0;
    }
  return 0;
}

// The worst price (in units) that Quantity lots reach on the opposite side
// when their weighted average keeps within Limit; none otherwise.
std::optional<int64_t> VwapReach(TransContext& Ctx, const std::string& Board, const std::string& Code, bool Buy,
                                 int64_t Limit, int64_t Quantity, int Decimals) {
  const LiveTable* book = Ctx.M.FindTable("EXT_ORDERBOOK");
  if (!book) return std::nullopt;
  const int side = book->Def->OutputIndex("BUYSELL"), price = book->Def->OutputIndex("PRICE"),
            qty = book->Def->OutputIndex("QUANTITY");
  if (side < 0 || price < 0 || qty < 0) return std::nullopt;
  std::vector<std::pair<int64_t, int64_t>> levels;  // best first
  for (const Row& row : Ctx.Engine.BookRows(*book, Board, Code, kWholeBook)) {
    if (row[size_t(side)].value_or("") != (Buy ? "S" : "B")) continue;
    const auto p = ParseDecimal(row[size_t(price)].value_or(""));
    const auto q = ParseDecimal(row[size_t(qty)].value_or(""));
    if (p && q) levels.emplace_back(Rescale(*p, Decimals), q->Mantissa);
  }
  // Sell levels come from the highest price down: a buyer meets them from the end.
  if (Buy) std::reverse(levels.begin(), levels.end());
  int64_t need = Quantity, worst = 0;
  __int128 sum = 0;
  for (const auto& [p, q] : levels) {
    const int64_t take = std::min(q, need);
    sum += __int128(take) * p;
    need -= take;
    worst = p;
    if (need == 0) break;
  }
  if (need > 0) return std::nullopt;
  const __int128 bound = __int128(Limit) * Quantity;
  if (Buy ? sum > bound : sum < bound) return std::nullopt;
  return worst;
}

std::optional<Outcome> EnterVwapOrder(TransContext& Ctx, const TransParams& P) {
  if (P.Text("MKTLIMIT") != "W") return std::nullopt;
  const std::string board = P.Text("SECBOARD"), code = P.Text("SECCODE");
  if ((BoardMethods(Ctx, board) & kVwapOrders) == 0)
    return Refuse("(109) VWAP orders are not allowed on board " + board);
  if (P.Text("IMMCANCEL") != "N") return Refuse("(109) A VWAP order is filled in full or not at all");
  const int decimals = SecurityDecimals(Ctx, P);
  Values values = InputValues(P, decimals);
  Put(values, "MKTLIMIT", "L");
  const auto limit = P.Price("PRICE", decimals);
  const auto qty = ParseDecimal(P.Text("QUANTITY"));
  // Without a price or quantity the ordinary checks give the refusal.
  if (limit && qty && qty->Scale == 0 && qty->Mantissa > 0)
    if (const auto reach = VwapReach(Ctx, board, code, P.Text("BUYSELL") == "B", *limit, qty->Mantissa, decimals))
      Put(values, "PRICE", UnitsText(*reach, decimals));
  return RunAs(Ctx, "ORDER", values, decimals);
}

Outcome EnterSwapOrder(TransContext& Ctx, const TransParams& P) {
  const int decimals = SecurityDecimals(Ctx, P);
  return RunAs(Ctx, "ORDER", InputValues(P, decimals), decimals);
}

Outcome EnterSwapDeal(TransContext& Ctx, const TransParams& P) {
  const int decimals = SecurityDecimals(Ctx, P);
  return RunAs(Ctx, "NEGDEAL", InputValues(P, decimals), decimals);
}

const HandlerSource kTurboOrder("turbo_order.cpp", [] {
  ExtendTransaction("ORDER", 123, EnterVwapOrder);
  RegisterTransaction("ORDER_SWAP", EnterSwapOrder, {"ORDERNO"});
  RegisterTransaction("NEGDEAL_SWAP", EnterSwapDeal, {"DEALNO"});
});

}  // namespace
}  // namespace sim
