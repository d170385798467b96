// Dialogs from the current row (markets/B1_row_dialogs.txt).
//
// ONEORDER asked with an ORDERNO: the row of that number in ORDERS, whatever
// its status (an edit asks after withdrawing it), is copied field by field
// into ONEORDER; the table is the firm's own, so another firm's order is
// never answered. An unknown number leaves the table as it is.
//
// WD_NEGDEAL_BY_NUMBER withdraws one active deal by DEALNO: the sender's own
// ("S", the default) or, with "R", one received (rejected). An
// administrator's call without SENTRECV reaches any deal. The reply carries
// the deal's fields, so that an edit can reopen it. Refusals: (131) not
// active, (132) no such deal of the user's firm.
#include <string>

#include "handlers/registry.h"
#include "wire/param_string.h"

namespace sim {
namespace {

const char* const kDealFields[] = {"DEALNO",   "SECBOARD", "SECCODE",    "BUYSELL",    "ACCOUNT",  "CPFIRMID",
                                   "PRICE",    "QUANTITY", "BALANCE",    "MATCHREF",   "SETTLECODE", "CLIENTCODE",
                                   "BROKERREF", "TRDACCFIRMID"};

int64_t Number(const std::string& Text) {
  try {
    return Text.empty() ? 0 : std::stoll(Text);
  } catch (const std::exception&) {
    return 0;  // not a number: matches no row
  }
}

void AnswerOneOrder(Market& M, LiveTable& Table, const std::string& Params) {
  const MessageDef& def = *Table.Def;
  const ParamValues given = ParseParamString(def.Input, Params);
  const int noField = def.InputIndex("ORDERNO");
  const int64_t wanted = noField < 0 ? 0 : Number(given.Text(noField));
  LiveTable* orders = M.FindTable("ORDERS");
  if (wanted == 0 || !orders) return;
  std::optional<size_t> source;
  for (size_t i = 0; i < orders->Rows.size() && !source; ++i)
    if (Number(RowText(*orders, i, "ORDERNO")) == wanted) source = i;
  if (!source) return;
  Row key(def.Output.size());
  key[size_t(def.OutputIndex("ORDERNO"))] = std::to_string(wanted);
  std::optional<size_t> row = M.Find(Table, key);
  if (!row) row = M.Insert(Table, key);
  for (size_t f = 0; f < def.Output.size(); ++f) {
    const std::string& name = def.Output[f].Name;
    if (name == "ORDERNO") continue;
    const int from = orders->Def->OutputIndex(name.c_str());
    if (from >= 0) M.Set(Table, *row, int(f), orders->Rows[*source][size_t(from)]);
  }
}

Outcome WithdrawDealByNumber(TransContext& Ctx, const TransParams& P) {
  const std::string sentRecv = P.Text("SENTRECV");
  if (!sentRecv.empty() && sentRecv != "S" && sentRecv != "R") return Refuse("(2) Invalid parameters: SENTRECV");
  const int64_t number = Number(P.Text("DEALNO"));
  LiveTable* deals = Ctx.M.FindTable("NEGDEALS");
  if (number == 0 || !deals) return Refuse("(132) Deal " + P.Text("DEALNO") + " not found");
  const bool anyDeal = sentRecv.empty() && IsAdministratorRole(Ctx.User);
  const char* side = sentRecv == "R" ? "CPFIRMID" : "FIRMID";
  for (size_t i = 0; i < deals->Rows.size(); ++i) {
    if (Number(RowText(*deals, i, "DEALNO")) != number) continue;
    if (!anyDeal && RowText(*deals, i, side) != Ctx.User.Firm) continue;
    const std::string status = RowText(*deals, i, "STATUS");
    if (status != "E" && status != "O" && status != "Q" && status != "T")
      return Refuse("(131) Deal " + std::to_string(number) + " is not active");
    Ctx.M.Set(*deals, i, "STATUS", Cell(sentRecv == "R" ? "C" : "W"));
    std::vector<std::pair<std::string, std::string>> reply;
    for (const char* field : kDealFields) reply.emplace_back(field, RowText(*deals, i, field));
    return {0, "(0) Deal " + std::to_string(number) + " withdrawn", reply};
  }
  return Refuse("(132) Deal " + std::to_string(number) + " not found");
}

const HandlerSource kRowDialogs("row_dialogs.cpp", [] {
  RegisterTableRequest("ONEORDER", AnswerOneOrder);
  RegisterTransaction("WD_NEGDEAL_BY_NUMBER", WithdrawDealByNumber,
                      std::vector<std::string>(std::begin(kDealFields), std::end(kDealFields)));
});

}  // namespace
}  // namespace sim
