// Accept packets: an administrator's negotiated deal entered for a firm's
// user (OPR_NEGDEAL: the deal is the user's and the user's firm's), and the
// confirmation of over-the-counter reports, which the market takes for one
// trade at a time (CONFIRM_REPORT, OPR_CONFIRM_REPORT with the firm's user).
#include "handlers/registry.h"

#include <string>

namespace sim {
namespace {

// The leading zero makes an empty text read as 0. It also turns "-5" into "0-5", where parsing
// stops at the minus sign, so the result is never negative. Trailing characters are ignored ("12x"
// gives 12), and a value too large for the type gives 0.
int64_t Number(const std::string& Text) {
  try {
    return std::stoll("0" + Text);
  } catch (const std::exception&) {
    return 0;  // not a number: no such deal or trade
  }
}

// All refusals come before the table is touched, so a refused packet changes nothing. A market
// without the NEGDEALS table is a setup error and throws instead.
Outcome EnterDealForUser(TransContext& Ctx, const TransParams& P) {
  if (!IsAdministratorRole(Ctx.User)) return Refuse("(9) Transaction OPR_NEGDEAL is for administrators");
  const UserDef* user = Ctx.M.FindUser(P.Text("USERFIRMID"));
  if (!user) return Refuse("(140) Unknown user " + P.Text("USERFIRMID"));
  const std::string board = P.Text("SECBOARD"), code = P.Text("SECCODE");
  if (!Ctx.M.Security(board, code)) return Refuse("(104) Unknown security " + board + " " + code);
  const std::string side = P.Text("BUYSELL");
  if (side != "B" && side != "S") return Refuse("(105) Invalid buy/sell sign");
  if (Number(P.Text("QUANTITY")) <= 0) return Refuse("(107) Invalid quantity");
  LiveTable* deals = Ctx.M.FindTable("NEGDEALS");
  if (!deals) throw std::logic_error("the market has no NEGDEALS table");
  // The new number is one above the highest in the table, and gaps are not filled: an empty table
  // gives 700001, while rows 700001 and 700005 give 700006.
  int64_t last = 700000;
  for (size_t i = 0; i < deals->Rows.size(); ++i) last = std::max<int64_t>(last, Number(RowText(*deals, i, "DEALNO")));
  const std::string number = std::to_string(last + 1);
  Row values(deals->Def->Output.size());
  // Skips fields this market's table does not define, as well as empty values, whose cells keep
  // their initial state.
  auto put = [&](const char* Field, const std::string& Value) {
    const int f = deals->Def->OutputIndex(Field);
    if (f >= 0 && !Value.empty()) values[size_t(f)] = Value;
  };
  put("DEALNO", number);
  put("DEALTIME", MarketClock::TimeText(Ctx.M.Clock().Now()));
  put("STATUS", "O");
  // The firm comes from the user's own record, not from the packet.
  put("FIRMID", user->Firm);
  put("USERID", user->Id);
  for (const char* field : {"CPFIRMID", "SECBOARD", "SECCODE", "BUYSELL", "ACCOUNT", "PRICE", "QUANTITY", "MATCHREF",
                            "SETTLECODE", "CLIENTCODE", "BROKERREF"})
    put(field, P.Text(field));
  // A new deal starts with its whole quantity as the balance.
  put("BALANCE", P.Text("QUANTITY"));
  Ctx.M.Insert(*deals, std::move(values));
  return {0, "(0) Deal " + number + " entered", {{"DEALNO", number}}};
}

// Serves both confirmation names, so USERFIRMID may be empty but must name a known user when
// given. A missing NUMTRADES reads as 0 and is refused. No table is changed.
Outcome ConfirmReport(TransContext& Ctx, const TransParams& P) {
  if (Number(P.Text("NUMTRADES")) != 1) return Refuse("(2) Invalid parameters: NUMTRADES");
  if (Number(P.Text("TRADENO")) <= 0) return Refuse("(2) Invalid parameters: TRADENO");
  const std::string side = P.Text("BUYSELL");
  if (side != "B" && side != "S") return Refuse("(105) Invalid buy/sell sign");
  if (!P.Text("USERFIRMID").empty() && !Ctx.M.FindUser(P.Text("USERFIRMID")))
    return Refuse("(140) Unknown user " + P.Text("USERFIRMID"));
  return {0, "(0) Trade " + P.Text("TRADENO") + " confirmed", {}};
}

// DEALNO is the result field EnterDealForUser returns; the confirmations return none.
const HandlerSource kAcceptPacketsSource("accept_packets.cpp", [] {
  RegisterTransaction("OPR_NEGDEAL", EnterDealForUser, {"DEALNO"});
  RegisterTransaction("CONFIRM_REPORT", ConfirmReport);
  RegisterTransaction("OPR_CONFIRM_REPORT", ConfirmReport);
});

}  // namespace
}  // namespace sim
