// External REPO negotiated deals: EXT_REPO_NEGDEAL (and OPR_EXT_REPO_NEGDEAL,
// the administrator's form, for the firm of the user USERFIRMID names) sends
// a REPO to a counterparty firm on a board of external REPO deals (0x400),
// its first leg given in lots or by its REPO value, its second by term and
// rate (an open REPO needs no term). EXT_REPO_COMPLEX_NEGDEAL moves the REPO
// between two accounts and needs the counterparty's account. Every deal
// rests in NEGDEALS with its REPO fields; PRICE carries the rate.
#include "handlers/order_fields.h"
#include "handlers/registry.h"

#include <algorithm>
#include <string>

namespace sim {
namespace {

using order_fields::ActingFirm;
using order_fields::ChosenBoardMethods;
using order_fields::RowOf;

constexpr int64_t kExtRepoDeals = 0x400;

// A number, or false for an empty or unreadable text.
bool Number(const std::string& Text, double& Value) {
  if (Text.empty()) return false;
  try {
    size_t used = 0;
    Value = std::stod(Text, &used);
    return used == Text.size();
  } catch (const std::exception&) {
    return false;  // not a number
  }
}

Outcome EnterRepoDeal(TransContext& Ctx, const TransParams& P, bool Administrator, bool Complex) {
  std::string firm;
  if (auto refused = ActingFirm(Ctx, P, Administrator, firm)) return *refused;
  const std::string board = P.Text("SECBOARD"), code = P.Text("SECCODE");
  if (!Ctx.M.Security(board, code)) return Refuse("(104) Unknown security " + board + " " + code);
  int64_t methods = 0;
  if (auto refused = ChosenBoardMethods(Ctx, board, methods)) return *refused;
  if (!(methods & kExtRepoDeals)) return Refuse("(109) External REPO deals are not allowed on board " + board);
  const std::string side = P.Text("BUYSELL");
  if (side != "B" && side != "S") return Refuse("(105) Invalid buy/sell sign");
  const std::string counterparty = P.Text("CPFIRMID");
  if (counterparty.empty() || !RowOf(Ctx.M.FindTable("FIRMS"), "FIRMID", counterparty))
    return Refuse("(130) Unknown counterparty " + counterparty);
  if (Complex && P.Text("CPACCOUNT").empty()) return Refuse("(2) Invalid parameters: CPACCOUNT");
  double rate = 0, quantity = 0, value = 0, term = 0;
  if (!Number(P.Text("REPORATE"), rate)) return Refuse("(140) Invalid REPO rate");
  const bool lots = Number(P.Text("QUANTITY"), quantity) && quantity > 0;
  const bool money = Number(P.Text("REPOORDERVALUE"), value) && value > 0;
  if (!lots && !money) return Refuse("(107) Give the quantity or the REPO value");
  const bool open = P.Text("ISOPENREPO") == "Y";
  if (!open && !(Number(P.Text("REPOTERM"), term) && term > 0)) return Refuse("(141) Invalid REPO term");
  LiveTable* table = Ctx.M.FindTable("NEGDEALS");
  if (!table) throw std::logic_error("the market has no NEGDEALS table");
  LiveTable& deals = *table;
  int64_t last = 710000;
  for (size_t i = 0; i < deals.Rows.size(); ++i) last = std::max<int64_t>(last, std::stoll("0" + RowText(deals, i, "DEALNO")));
  const std::string number = std::to_string(last + 1);
  Row values(deals.Def->Output.size());
  auto put = [&](const char* Field, const std::string& Value) {
    const int f = deals.Def->OutputIndex(Field);
    if (f >= 0 && !Value.empty()) values[size_t(f)] = Value;
  };
  put("DEALNO", number);
  put("DEALTIME", MarketClock::TimeText(Ctx.M.Clock().Now()));
  put("STATUS", "O");
  put("FIRMID", firm);
  put("USERID", Ctx.User.Id);
  for (const char* field : {"CPFIRMID", "SECBOARD", "SECCODE", "BUYSELL", "ACCOUNT", "MATCHREF", "SETTLECODE",
                            "CLIENTCODE", "BROKERREF", "REPORATE", "REPOTERM", "STARTDISCOUNT", "LOWERDISCOUNT",
                            "UPPERDISCOUNT", "CPACCOUNT", "BENCHMARK", "TRDACCFIRMID"})
    put(field, P.Text(field));
  put("PRICE", P.Text("REPORATE"));
  put("QUANTITY", lots ? P.Text("QUANTITY") : "0");
  put("BALANCE", lots ? P.Text("QUANTITY") : "0");
  // The value comes as the wire writes it (implied decimals, zero-padded);
  // the row holds it as the description reads it.
  const int valueField = P.Def().InputIndex("REPOORDERVALUE");
  if (valueField >= 0)
    put("REPOVALUE", DecodeFieldValue(P.Def().Input[size_t(valueField)], P.Text("REPOORDERVALUE"), 2).value_or(""));
  Ctx.M.Insert(deals, std::move(values));
  return {0, "(0) Deal " + number + " entered", {{"DEALNO", number}}};
}

const HandlerSource kExtRepoNegdealSource("ext_repo_negdeal.cpp", [] {
  RegisterTransaction(
      "EXT_REPO_NEGDEAL", [](TransContext& Ctx, const TransParams& P) { return EnterRepoDeal(Ctx, P, false, false); },
      {"DEALNO"});
  RegisterTransaction(
      "OPR_EXT_REPO_NEGDEAL",
      [](TransContext& Ctx, const TransParams& P) { return EnterRepoDeal(Ctx, P, true, false); }, {"DEALNO"});
  RegisterTransaction(
      "EXT_REPO_COMPLEX_NEGDEAL",
      [](TransContext& Ctx, const TransParams& P) { return EnterRepoDeal(Ctx, P, false, true); }, {"DEALNO"});
});

}  // namespace
}  // namespace sim
