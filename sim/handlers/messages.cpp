// Messages: MESSAGE_SEND puts the text into the BCMESSAGES rows of the
// sender's firm and of every firm addressed: the firm of USERIDTO, FIRMIDTO,
// the firms of EXCHANGE, or every firm when no receiver is given. A message
// to a user or a firm that the market does not know is refused.
#include "handlers/registry.h"

#include <algorithm>
#include <set>
#include <string>

namespace sim {
namespace {

// The FIRMID of every row of Table whose Field holds Value (any value when empty).
std::set<std::string> FirmsWhere(TransContext& Ctx, const char* Table, const char* Field, const std::string& Value) {
  std::set<std::string> firms;
  if (const LiveTable* t = Ctx.M.FindTable(Table))
    for (size_t i = 0; i < t->Rows.size(); ++i)
      if (Value.empty() || RowText(*t, i, Field) == Value) firms.insert(RowText(*t, i, "FIRMID"));
  return firms;
}

Outcome SendMessage(TransContext& Ctx, const TransParams& P) {
  const std::string text = P.Text("MESSAGE");
  if (text.empty()) return Refuse("(2) Invalid parameters: MESSAGE");
  const std::string user = P.Text("USERIDTO"), firm = P.Text("FIRMIDTO"), exchange = P.Text("EXCHANGE");
  if (int(!user.empty()) + int(!firm.empty()) + int(!exchange.empty()) > 1)
    return Refuse("(2) Invalid parameters: one receiver only");
  std::set<std::string> receivers;
  if (!user.empty()) {
    receivers = FirmsWhere(Ctx, "USERS", "USERID", user);
    if (receivers.empty()) return Refuse("(140) Unknown user " + user);
  } else if (!firm.empty()) {
    receivers = FirmsWhere(Ctx, "FIRMS", "FIRMID", firm);
    if (receivers.empty()) return Refuse("(141) Unknown firm " + firm);
  } else if (!exchange.empty()) {
    receivers = FirmsWhere(Ctx, "FIRMS", "EXCHANGE", exchange);
    if (receivers.empty()) return Refuse("(142) Unknown exchange " + exchange);
  } else {
    receivers = FirmsWhere(Ctx, "FIRMS", "FIRMID", std::string());
  }
  receivers.insert(Ctx.User.Firm);
  LiveTable* messages = Ctx.M.FindTable("BCMESSAGES");
  if (!messages) throw std::logic_error("the market has no BCMESSAGES table");
  int64_t last = 0;
  for (size_t i = 0; i < messages->Rows.size(); ++i) last = std::max<int64_t>(last, std::stoll("0" + RowText(*messages, i, "MSGNO")));
  const std::string urgency = P.Text("URGENCY") == "U" ? "U" : "";
  for (const std::string& owner : receivers) {
    Row values(messages->Def->Output.size());
    auto put = [&](const char* Field, const std::string& Value) {
      const int f = messages->Def->OutputIndex(Field);
      if (f >= 0 && !Value.empty()) values[size_t(f)] = Value;
    };
    put("MSGNO", std::to_string(++last));
    put("FIRMID", owner);
    put("MSGTIME", MarketClock::TimeText(Ctx.M.Clock().Now()));
    put("FROMUSER", Ctx.User.Id);
    put("TOUSER", user);
    put("TOFIRM", firm);
    put("TOEXCHANGE", exchange);
    put("URGENCY", urgency);
    put("MSGTEXT", text);
    Ctx.M.Insert(*messages, std::move(values));
  }
  return {0, "(0) Message sent", {}};
}

const HandlerSource kMessagesSource("messages.cpp", [] { RegisterTransaction("MESSAGE_SEND", SendMessage); });

}  // namespace
}  // namespace sim
