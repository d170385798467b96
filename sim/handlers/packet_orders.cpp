// SET_LIMIT1: the external limit by money of one money position of the
// user's own firm. A position the market does not hold yet is accepted and
// left to the next day's positions, as the trading system does; a known one
// takes the new limit and its flag at once.
#include "handlers/registry.h"

namespace sim {
namespace {

Outcome SetFirmLimit1(TransContext& Ctx, const TransParams& P) {
  const std::string firm = P.Text("FIRMID");
  if (firm.empty()) return Refuse("(2) FIRMID is required");
  if (firm != Ctx.User.Firm) return Refuse("(140) The limits of firm " + firm + " are not yours to set");
  for (const char* field : {"TAG", "CURRCODE", "BANKACCID", "LIMIT1"})
    if (P.Text(field).empty()) return Refuse(std::string("(2) ") + field + " is required");
  for (const char* field : {"LIMIT1SET", "ALLOWBREACH"}) {
    const std::string flag = P.Text(field);
    if (!flag.empty() && flag != "Y" && flag != "N") return Refuse(std::string("(2) ") + field + " must be Y or N");
  }
  if (LiveTable* positions = Ctx.M.FindTable("POSITIONS")) {
    Row key(positions->Def->Output.size());
    key[size_t(positions->Def->OutputIndex("FIRMID"))] = firm;
    key[size_t(positions->Def->OutputIndex("CURRCODE"))] = P.Text("CURRCODE");
    key[size_t(positions->Def->OutputIndex("TAG"))] = P.Text("TAG");
    key[size_t(positions->Def->OutputIndex("BANKACCID"))] = P.Text("BANKACCID");
    if (const std::optional<size_t> index = Ctx.M.Find(*positions, key)) {
      Ctx.M.Set(*positions, *index, "LIMIT1", Cell(P.Text("LIMIT1")));
      const std::string flag = P.Text("LIMIT1SET");
      Ctx.M.Set(*positions, *index, "LIMIT1SET", Cell(flag.empty() ? std::string("Y") : flag));
    }
  }
  return {0, "Firm limit set", {}};
}

const HandlerSource kPacketOrders("packet_orders.cpp", [] { RegisterTransaction("SET_LIMIT1", SetFirmLimit1); });

}  // namespace
}  // namespace sim
