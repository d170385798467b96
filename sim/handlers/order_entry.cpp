// Ordinary order entry (markets/A2_order_entry.txt): the order's liquidity
// and activation types, and the administrators' order on behalf of a user.
//
// ORDER takes LIQUIDITYTYPE blank or "I" (internal liquidity only, on boards
// with order method 0x20000000) and ACTIVATIONTYPE blank or "C" (to the
// closing auction); the owner (orders.cpp) enters what passes and the new
// ORDERS row carries both letters. OPR_ORDER is an exchange administrator's
// alone: the order of the user USERFIRMID names, entered as that user's
// ORDER, so the account must be one of that user's firm.
// Refusals: (109) a type the board or market does not take, (130) not an
// administrator, (141) an unknown user.
#include "handlers/registry.h"

#include <optional>
#include <string>

namespace sim {
namespace {

constexpr int64_t kInternalLiquidity = 0x20000000;

// Set while this source hands an order on to the owner, so that the call
// passes this extension by the second time.
thread_local bool tEntering = false;

int64_t BoardMethods(Market& M, const std::string& Board) {
  const LiveTable* boards = M.FindTable("BOARDS");
  const int id = boards ? boards->Def->OutputIndex("BOARDID") : -1;
  for (size_t i = 0; id >= 0 && i < boards->Rows.size(); ++i) {
    if (boards->Rows[i][size_t(id)].value_or("") != Board) continue;
    const auto methods = ParseDecimal(RowText(*boards, i, "ORDERMETHODS"));
    return methods && methods->Scale == 0 ? methods->Mantissa : 0;
  }
  return 0;
}

std::optional<Outcome> CheckTypes(TransContext& Ctx, const TransParams& P) {
  const std::string liquidity = P.Text("LIQUIDITYTYPE");
  const std::string board = P.Text("SECBOARD");
  if (!liquidity.empty() && liquidity != "I") return Refuse("(109) Liquidity type " + liquidity + " is not supported");
  if (liquidity == "I" && (BoardMethods(Ctx.M, board) & kInternalLiquidity) == 0)
    return Refuse("(109) Internal liquidity orders are not allowed on board " + board);
  const std::string activation = P.Text("ACTIVATIONTYPE");
  if (!activation.empty() && activation != "C")
    return Refuse("(109) Activation type " + activation + " is not supported");
  return std::nullopt;
}

// Enters the order through the owner and stamps the new row with the letters
// the owner does not know.
Outcome EnterThroughOwner(TransContext& Ctx, const TransParams& P) {
  tEntering = true;
  Outcome out;
  try {
    out = RunTransaction(Ctx, "ORDER", P);
  } catch (...) {
    tEntering = false;
    throw;
  }
  tEntering = false;
  if (out.Code != 0) return out;
  LiveTable* orders = Ctx.M.FindTable("ORDERS");
  for (const auto& [name, value] : out.Params) {
    if (name != "ORDERNO" || !orders) continue;
    const auto number = ParseDecimal(value);
    const auto row = number ? Ctx.Engine.OrderRow(number->Mantissa) : std::nullopt;
    if (!row) continue;
    for (const char* field : {"LIQUIDITYTYPE", "ACTIVATIONTYPE"}) {
      const std::string letter = P.Text(field);
      if (!letter.empty() && orders->Def->OutputIndex(field) >= 0) Ctx.M.Set(*orders, *row, field, letter);
    }
  }
  return out;
}

std::optional<Outcome> CheckedOrder(TransContext& Ctx, const TransParams& P) {
  if (tEntering) return std::nullopt;
  if (auto refused = CheckTypes(Ctx, P)) return refused;
  return EnterThroughOwner(Ctx, P);
}

// The ORDER parameter string of an OPR_ORDER: every field ORDER describes,
// with the bytes it was sent with.
std::string OrderText(const MessageDef& Order, const TransParams& P) {
  std::string text;
  for (const FieldDef& f : Order.Input) {
    std::string value = P.Text(f.Name.c_str());
    value.resize(size_t(f.Size), ' ');
    text += value;
  }
  return text;
}

Outcome OrderOnBehalf(TransContext& Ctx, const TransParams& P) {
  if (!IsAdministratorRole(Ctx.User)) return Refuse("(130) Only an administrator may do this");
  const std::string userId = P.Text("USERFIRMID");
  if (userId.empty()) return Refuse("(2) USERFIRMID is required");
  UserDef* user = Ctx.M.FindUser(userId);
  if (!user) return Refuse("(141) Unknown user " + userId);
  const MessageDef* order = (Ctx.Iface ? *Ctx.Iface : Ctx.M.Iface()).FindTransaction("ORDER");
  if (!order) return Refuse("(9) Transaction ORDER is not known");
  TransContext asUser{Ctx.M, Ctx.Engine, *user, nullptr, Ctx.Iface};
  return ExecuteTransaction(asUser, "ORDER", OrderText(*order, P));
}

const HandlerSource kOrderEntry("order_entry.cpp", [] {
  ExtendTransaction("ORDER", 108, CheckedOrder);
  RegisterTransaction("OPR_ORDER", OrderOnBehalf, {"ORDERNO"});
});

}  // namespace
}  // namespace sim
