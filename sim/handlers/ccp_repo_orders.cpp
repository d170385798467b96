// CCP REPO orders: an order to lend money against securities (or securities
// against money) through the central counterparty, on a board of CCP REPO
// orders. PRICE carries the REPO rate; the order names its lots, or only its
// REPO value with QUANTITY 0, when the lots follow from the security's last
// price. VISIBILITYFACTOR makes it an iceberg whose visible lots are that
// percentage of the whole, rounded up. The order rests in ORDERS with its
// REPORATE and REPOVALUE; the administrator's form acts for USERFIRMID.
#include "handlers/registry.h"

#include <optional>

namespace sim {
namespace {

constexpr int64_t kLimitOrders = 0x3, kIceberg = 0x20000, kCcpRepoOrders = 0x100000;
// Scale of the REPO rate as ORDERS keeps it.
constexpr int kRateScale = 4;

std::optional<size_t> RowOf(const LiveTable* T, const char* Field, const std::string& Value) {
  if (!T) return std::nullopt;
  const int f = T->Def->OutputIndex(Field);
  for (size_t i = 0; f >= 0 && i < T->Rows.size(); ++i)
    if (T->Rows[i][size_t(f)].value_or("") == Value) return i;
  return std::nullopt;
}

std::optional<Decimal> DecimalOf(const std::string& Text) {
  std::string_view t = Text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  return ParseDecimal(t);
}

// Whole lots of a REPO value at the security's last price, at least one.
int64_t LotsOfValue(const Decimal& Value, const Decimal& Last, int64_t LotSize) {
  const int scale = std::max(Value.Scale, Last.Scale);
  const int64_t value = Rescale(Value, scale), lot = Rescale(Last, scale) * std::max<int64_t>(1, LotSize);
  if (lot <= 0) return 1;
  return std::max<int64_t>(1, value / lot);
}

Outcome EnterCcpRepoOrder(TransContext& Ctx, const TransParams& P, bool Administrator) {
  std::string firm = Ctx.User.Firm;
  if (Administrator) {
    if (!IsAdministratorRole(Ctx.User)) return Refuse("(130) Only an administrator may do this");
    if (!P.Text("USERFIRMID").empty()) firm = P.Text("USERFIRMID");
  }
  NewOrder o;
  o.Board = P.Text("SECBOARD");
  o.Code = P.Text("SECCODE");
  LiveTable* boards = Ctx.M.FindTable("BOARDS");
  const auto board = RowOf(boards, "BOARDID", o.Board);
  if (!board) return Refuse("(106) Unknown board " + o.Board);
  if (Ctx.ChosenBoards && !Ctx.ChosenBoards->count(o.Board)) return Refuse("(106) Board " + o.Board + " is not selected");
  const auto methodsText = DecimalOf(RowText(*boards, *board, "ORDERMETHODS"));
  const int64_t methods = methodsText ? Rescale(*methodsText, 0) : 0;
  if (!(methods & kLimitOrders) || !(methods & kCcpRepoOrders))
    return Refuse("(109) CCP REPO orders are not allowed on board " + o.Board);
  const SecurityInfo* info = nullptr;
  const std::optional<Decimal> last = LastPrice(Ctx.M, o.Board, o.Code, info);
  if (!info) return Refuse("(104) Unknown security " + o.Board + " " + o.Code);
  const std::string side = P.Text("BUYSELL");
  if (side != "B" && side != "S") return Refuse("(105) Invalid buy/sell sign");
  o.Buy = side == "B";
  const auto rate = DecimalOf(P.Text("PRICE"));
  if (!rate || rate->Mantissa <= 0) return Refuse("(108) Invalid REPO rate");

  const auto qty = DecimalOf(P.Text("QUANTITY").empty() ? std::string("0") : P.Text("QUANTITY"));
  if (!qty || qty->Scale != 0 || qty->Mantissa < 0) return Refuse("(107) Invalid quantity");
  const std::string valueText = P.Text("ORDERVALUE");
  const auto value = valueText.empty() ? std::optional<Decimal>() : DecimalOf(valueText);
  if (!valueText.empty() && (!value || value->Mantissa <= 0)) return Refuse("(107) Invalid REPO value");
  int64_t total = qty->Mantissa;
  if (total == 0) {
    if (!value) return Refuse("(107) Either the quantity or the REPO value must be given");
    total = LotsOfValue(*value, last.value_or(Decimal{1, 0}), info->LotSize);
  }
  o.Quantity = total;
  const std::string factorText = P.Text("VISIBILITYFACTOR");
  if (!factorText.empty()) {
    const auto factor = DecimalOf(factorText);
    if (!factor || factor->Mantissa <= 0 || Rescale(*factor, 2) > 10000)
      return Refuse("(107) Invalid visible part of an iceberg order");
    if (!(methods & kIceberg)) return Refuse("(109) Iceberg orders are not allowed on board " + o.Board);
    // Visible lots: the factor's share of the whole, rounded up.
    const int64_t visible = (total * Rescale(*factor, 2) + 9999) / 10000;
    o.Quantity = std::max<int64_t>(1, visible);
    o.Hidden = total - o.Quantity;
  }
  o.MktLimit = "L";
  o.ImmCancelFlag = P.Text("IMMCANCEL");
  if (o.ImmCancelFlag == "W") o.Rest = Remainder::Withdraw;
  else if (o.ImmCancelFlag == "N") o.Rest = Remainder::FillOrKill;
  else if (o.ImmCancelFlag == "B") o.Rest = Remainder::BookOrCancel;
  o.SplitFlag = P.Text("SPLITFLAG");
  o.Price = Rescale(*rate, info->Decimals);
  o.Account = P.Text("ACCOUNT");
  const LiveTable* accounts = Ctx.M.FindTable("TRDACC");
  bool known = false;
  for (size_t i = 0; accounts && i < accounts->Rows.size(); ++i)
    known |= RowText(*accounts, i, "TRDACCID") == o.Account && RowText(*accounts, i, "FIRMID") == firm;
  if (!known) return Refuse("(102) Unknown account " + o.Account);
  o.ClientCode = P.Text("CLIENTCODE");
  o.BrokerRef = P.Text("BROKERREF");

  Outcome out = Ctx.Engine.Enter(Ctx.User, o);
  if (out.Code != 0) return out;
  for (const auto& [name, text] : out.Params) {
    if (name != "ORDERNO") continue;
    const auto no = DecimalOf(text);
    const auto row = no ? Ctx.Engine.OrderRow(no->Mantissa) : std::nullopt;
    LiveTable* orders = Ctx.M.FindTable("ORDERS");
    if (!row || !orders) break;
    Ctx.M.Set(*orders, *row, "REPORATE", DecimalText(Rescale(*rate, kRateScale), kRateScale));
    // The REPO value of an order by lots is its lots at the last price.
    const int64_t repoValue =
        value ? Rescale(*value, 2)
              : total * std::max<int64_t>(1, info->LotSize) * Rescale(last.value_or(Decimal{0, 0}), 2);
    Ctx.M.Set(*orders, *row, "REPOVALUE", DecimalText(repoValue, 2));
  }
  return out;
}

const HandlerSource kSource("ccp_repo_orders.cpp", [] {
  RegisterTransaction(
      "CCP_REPO_ORDER", [](TransContext& Ctx, const TransParams& P) { return EnterCcpRepoOrder(Ctx, P, false); },
      {"ORDERNO"});
  RegisterTransaction(
      "OPR_CCP_REPO_ORDER", [](TransContext& Ctx, const TransParams& P) { return EnterCcpRepoOrder(Ctx, P, true); },
      {"ORDERNO"});
});

}  // namespace
}  // namespace sim
