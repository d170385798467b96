// Primary distribution (markets/A8_primary_dist.txt): AUCTION_ORDER, and its
// administrator's form OPR_AUCTION_ORDER for USERFIRMID, on a board that
// takes orders and a security whose PRIMARYDIST is "Y".
//
// A competitive order (MKTLIMIT "L") names its PRICE and lots and no
// ORDERVALUE; a non-competitive one ("M") names only its ORDERVALUE, with
// PRICE and QUANTITY 0: an amount order that carries a price or lots is
// refused, so is a limit order with an amount. Only a placement agent sells:
// the security's AGENTID, or an UNDERWRITERS row of its code and the firm
// whose STATUS is not "D". Both rest in ORDERS; a non-competitive order as
// the lots its amount buys at the security's last price, its VALUE the amount.
#include <optional>
#include <string>

#include "handlers/order_fields.h"
#include "handlers/registry.h"

namespace sim {
namespace {

using namespace order_fields;

constexpr int64_t kOrders = 0x3;

bool IsZero(const std::optional<Decimal>& Value) { return !Value || Value->Mantissa == 0; }

bool IsAgentOf(Market& M, const SecurityInfo& Info, const std::string& Code, const std::string& Firm) {
  const LiveTable* secs = M.FindTable("SECURITIES");
  if (secs && RowText(*secs, Info.RowIndex, "AGENTID") == Firm) return true;
  const LiveTable* agents = M.FindTable("UNDERWRITERS");
  for (size_t i = 0; agents && i < agents->Rows.size(); ++i)
    if (RowText(*agents, i, "SECCODE") == Code && RowText(*agents, i, "FIRMID") == Firm &&
        RowText(*agents, i, "STATUS") != "D")
      return true;
  return false;
}

Outcome EnterAuctionOrder(TransContext& Ctx, const TransParams& P, bool Administrator) {
  std::string firm;
  if (auto refusal = ActingFirm(Ctx, P, Administrator, firm)) return *refusal;
  NewOrder o;
  o.Board = P.Text("SECBOARD");
  o.Code = P.Text("SECCODE");
  int64_t methods = 0;
  if (auto refusal = ChosenBoardMethods(Ctx, o.Board, methods)) return *refusal;
  if (!(methods & kOrders)) return Refuse("(109) Orders are not allowed on board " + o.Board);
  const SecurityInfo* info = nullptr;
  const std::optional<Decimal> last = LastPrice(Ctx.M, o.Board, o.Code, info);
  if (!info) return Refuse("(104) Unknown security " + o.Board + " " + o.Code);
  const LiveTable* secs = Ctx.M.FindTable("SECURITIES");
  if (RowText(*secs, info->RowIndex, "PRIMARYDIST") != "Y")
    return Refuse("(109) Security " + o.Code + " is not in primary distribution");
  const std::string side = P.Text("BUYSELL");
  if (side != "B" && side != "S") return Refuse("(105) Invalid buy/sell sign");
  o.Buy = side == "B";
  if (!o.Buy && !IsAgentOf(Ctx.M, *info, o.Code, firm))
    return Refuse("(109) Only a placement agent of " + o.Code + " may sell it");

  const std::string kind = P.Text("MKTLIMIT");
  const auto price = P.Price("PRICE", info->Decimals);
  const auto qty = Number(P, "QUANTITY", 0);
  const auto value = Number(P, "ORDERVALUE", 2);
  if (kind == "L") {
    if (!IsZero(value)) return Refuse("(107) A competitive order names no amount");
    if (!price || *price <= 0) return Refuse("(108) Invalid price");
    if (!qty || qty->Mantissa <= 0) return Refuse("(107) Invalid quantity");
    o.Price = *price;
    o.Quantity = qty->Mantissa;
  } else if (kind == "M") {
    if (price && *price != 0) return Refuse("(108) A non-competitive order names no price");
    if (!IsZero(qty)) return Refuse("(107) A non-competitive order names no quantity");
    if (!value || value->Mantissa <= 0) return Refuse("(107) Invalid order value");
    // Lots the amount buys at the last price, at least one.
    const Decimal unit = last.value_or(Decimal{1, 0});
    const int scale = std::max(value->Scale, unit.Scale);
    const int64_t lot = Rescale(unit, scale) * std::max<int64_t>(1, info->LotSize);
    o.Quantity = lot > 0 ? std::max<int64_t>(1, Rescale(*value, scale) / lot) : 1;
    o.Price = Rescale(unit, info->Decimals);
  } else {
    return Refuse("(2) Invalid parameters: MKTLIMIT must be L or M");
  }
  o.MktLimit = kind;
  o.Account = P.Text("ACCOUNT");
  if (!IsAccountOf(Ctx.M, o.Account, firm)) return Refuse("(102) Unknown account " + o.Account);
  o.ClientCode = P.Text("CLIENTCODE");
  o.BrokerRef = P.Text("BROKERREF");

  Outcome out = Ctx.Engine.Enter(Ctx.User, o);
  if (out.Code != 0 || kind != "M") return out;
  const auto no = OrderNumber(out);
  const auto row = no ? Ctx.Engine.OrderRow(*no) : std::nullopt;
  if (LiveTable* orders = Ctx.M.FindTable("ORDERS"); row && orders)
    Ctx.M.Set(*orders, *row, "VALUE", DecimalText(Rescale(*value, 2), 2));
  return out;
}

const HandlerSource kSource("primary_dist.cpp", [] {
  RegisterTransaction(
      "AUCTION_ORDER", [](TransContext& Ctx, const TransParams& P) { return EnterAuctionOrder(Ctx, P, false); },
      {"ORDERNO"});
  RegisterTransaction(
      "OPR_AUCTION_ORDER", [](TransContext& Ctx, const TransParams& P) { return EnterAuctionOrder(Ctx, P, true); },
      {"ORDERNO"});
});

}  // namespace
}  // namespace sim
