// CCP REPO list orders (markets/A9_ccp_repo_list.txt): CCP_REPO_LISTORDER,
// and OPR_CCP_REPO_LISTORDER for USERFIRMID, on a board of orders and CCP
// REPO orders and a list security (SECTYPE "L"). PRICE is the REPO rate, the
// order names its REPO value (ORDERVALUE) with QUANTITY 0. Each repetition of
// the variable block is a restriction: LSECCODE and LSECBOARD of a security
// of the list (LISTORDER_SECS), at most LORDERVALUE of money or LQUANTITY
// lots of it (0 or blank for no limit). The order rests in ORDERS with its
// REPORATE and REPOVALUE; its restrictions are written into LISTORDER_REFS
// under its number, RECNUM counted from 1 in the order received.
#include <optional>
#include <string>

#include "handlers/order_fields.h"
#include "handlers/registry.h"

namespace sim {
namespace {

using namespace order_fields;

constexpr int64_t kOrders = 0x3, kCcpRepoOrders = 0x100000;
constexpr int kRateScale = 4;

bool InList(const LiveTable* Secs, const std::string& Board, const std::string& Code, const std::string& LBoard,
            const std::string& LCode) {
  for (size_t i = 0; Secs && i < Secs->Rows.size(); ++i)
    if (RowText(*Secs, i, "SECBOARD") == Board && RowText(*Secs, i, "SECCODE") == Code &&
        RowText(*Secs, i, "LSECBOARD") == LBoard && RowText(*Secs, i, "LSECCODE") == LCode)
      return true;
  return false;
}

struct Restriction {
  std::string Board, Code;
  std::optional<Decimal> Value;
  int64_t Lots = 0;
};

Outcome EnterListOrder(TransContext& Ctx, const TransParams& P, bool Administrator) {
  std::string firm;
  if (auto refusal = ActingFirm(Ctx, P, Administrator, firm)) return *refusal;
  NewOrder o;
  o.Board = P.Text("SECBOARD");
  o.Code = P.Text("SECCODE");
  int64_t methods = 0;
  if (auto refusal = ChosenBoardMethods(Ctx, o.Board, methods)) return *refusal;
  if (!(methods & kOrders) || !(methods & kCcpRepoOrders))
    return Refuse("(109) CCP REPO orders are not allowed on board " + o.Board);
  const SecurityInfo* info = nullptr;
  const std::optional<Decimal> last = LastPrice(Ctx.M, o.Board, o.Code, info);
  if (!info) return Refuse("(104) Unknown security " + o.Board + " " + o.Code);
  if (RowText(*Ctx.M.FindTable("SECURITIES"), info->RowIndex, "SECTYPE") != "L")
    return Refuse("(109) " + o.Code + " is no list security");
  const std::string side = P.Text("BUYSELL");
  if (side != "B" && side != "S") return Refuse("(105) Invalid buy/sell sign");
  o.Buy = side == "B";
  const auto rate = P.Price("PRICE", info->Decimals);
  if (!rate || *rate <= 0) return Refuse("(108) Invalid REPO rate");
  const auto qty = Number(P, "QUANTITY", 0);
  if (qty && qty->Mantissa != 0) return Refuse("(107) A list order names no quantity");
  const auto value = Number(P, "ORDERVALUE", 2);
  if (!value || value->Mantissa <= 0) return Refuse("(107) Invalid REPO value");

  std::vector<Restriction> restrictions;
  const LiveTable* listSecs = Ctx.M.FindTable("LISTORDER_SECS");
  for (int i = 0; i < P.Repetitions(); ++i) {
    Restriction r{P.Text("LSECBOARD", i), P.Text("LSECCODE", i), Number(P, "LORDERVALUE", 2, i), 0};
    if (!InList(listSecs, o.Board, o.Code, r.Board, r.Code))
      return Refuse("(104) " + r.Board + " " + r.Code + " is not in list " + o.Code);
    const auto lots = Number(P, "LQUANTITY", 0, i);
    if ((r.Value && r.Value->Mantissa < 0) || (lots && lots->Mantissa < 0))
      return Refuse("(107) Invalid restriction of " + r.Code);
    if (r.Value && r.Value->Mantissa == 0) r.Value.reset();
    r.Lots = lots ? lots->Mantissa : 0;
    restrictions.push_back(r);
  }

  const Decimal unit = last.value_or(Decimal{1, 0});
  const int scale = std::max(value->Scale, unit.Scale);
  const int64_t lot = Rescale(unit, scale) * std::max<int64_t>(1, info->LotSize);
  o.Quantity = lot > 0 ? std::max<int64_t>(1, Rescale(*value, scale) / lot) : 1;
  o.MktLimit = "L";
  o.Price = *rate;
  o.Account = P.Text("ACCOUNT");
  if (!IsAccountOf(Ctx.M, o.Account, firm)) return Refuse("(102) Unknown account " + o.Account);
  o.ClientCode = P.Text("CLIENTCODE");
  o.BrokerRef = P.Text("BROKERREF");

  Outcome out = Ctx.Engine.Enter(Ctx.User, o);
  if (out.Code != 0) return out;
  {
    const auto no = OrderNumber(out);
    const auto row = no ? Ctx.Engine.OrderRow(*no) : std::nullopt;
    LiveTable* orders = Ctx.M.FindTable("ORDERS");
    if (!row || !orders) return out;
    Ctx.M.Set(*orders, *row, "REPORATE", DecimalText(Rescale(Decimal{*rate, info->Decimals}, kRateScale), kRateScale));
    Ctx.M.Set(*orders, *row, "REPOVALUE", DecimalText(Rescale(*value, 2), 2));
    LiveTable* refs = Ctx.M.FindTable("LISTORDER_REFS");
    for (size_t i = 0; refs && i < restrictions.size(); ++i) {
      const Restriction& r = restrictions[i];
      Row values(refs->Def->Output.size());
      auto put = [&](const char* Field, const std::string& Value) {
        const int f = refs->Def->OutputIndex(Field);
        if (f >= 0) values[size_t(f)] = Value;
      };
      put("ORDERNO", std::to_string(*no));
      put("RECNUM", std::to_string(i + 1));
      put("FIRMID", firm);
      put("LSECBOARD", r.Board);
      put("LSECCODE", r.Code);
      if (r.Value) put("LORDERVALUE", DecimalText(Rescale(*r.Value, 2), 2));
      if (r.Lots > 0) put("LQUANTITY", std::to_string(r.Lots));
      Ctx.M.Insert(*refs, std::move(values));
    }
  }
  return out;
}

const HandlerSource kSource("ccp_repo_list_orders.cpp", [] {
  RegisterTransaction(
      "CCP_REPO_LISTORDER", [](TransContext& Ctx, const TransParams& P) { return EnterListOrder(Ctx, P, false); },
      {"ORDERNO"});
  RegisterTransaction(
      "OPR_CCP_REPO_LISTORDER",
      [](TransContext& Ctx, const TransParams& P) { return EnterListOrder(Ctx, P, true); }, {"ORDERNO"});
});

}  // namespace
}  // namespace sim
