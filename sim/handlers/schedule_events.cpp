// The trading schedule's administration: OPR_TIME_RESET deletes an event
// (its row stays, marked "D", as the exchange keeps it) and OPR_TIME_SET
// enters one, at a time of day or, for the time "C", three seconds from now.
// Only the exchange's administrators may change the schedule.
#include "handlers/registry.h"

#include <optional>

namespace sim {
namespace {

const char* const kScopeFields[] = {"TYPE", "MARKETID", "BOARDID", "INSTRID", "SECCODE"};

// A time of day "HHMMSS"; "C" or "U" first (the client's "in three seconds"
// and "to be confirmed") reads as three seconds from the market clock's now.
std::optional<std::string> EventTime(const Market& M, const std::string& Text, bool& Deferred) {
  Deferred = !Text.empty() && (Text[0] == 'C' || Text[0] == 'U');
  if (Deferred) return MarketClock::TimeText(M.Clock().Now() + 3'000'000);
  if (Text.size() != 6) return std::nullopt;
  for (const char c : Text)
    if (c < '0' || c > '9') return std::nullopt;
  if (std::stoi(Text.substr(0, 2)) > 23 || std::stoi(Text.substr(2, 2)) > 59 || std::stoi(Text.substr(4, 2)) > 59)
    return std::nullopt;
  return Text;
}

std::optional<Outcome> CheckAdministrator(const TransContext& Ctx) {
  if (!IsAdministratorRole(Ctx.User)) return Refuse("(120) Only an administrator may change the trading schedule");
  return std::nullopt;
}

LiveTable& Schedule(TransContext& Ctx) {
  LiveTable* table = Ctx.M.FindTable("TRADETIME");
  if (!table) throw std::logic_error("the market has no TRADETIME table");
  return *table;
}

Outcome ResetEvent(TransContext& Ctx, const TransParams& P) {
  if (auto refused = CheckAdministrator(Ctx)) return *refused;
  LiveTable& table = Schedule(Ctx);
  // An event without a time is named by 0 or by "U".
  std::string time = P.Text("TIME");
  if (time.empty() || time[0] == 'U') time = "000000";
  for (size_t i = 0; i < table.Rows.size(); ++i) {
    if (RowText(table, i, "STATUS") == "D" || RowText(table, i, "TIME") != time) continue;
    bool same = true;
    for (const char* field : kScopeFields) same = same && RowText(table, i, field) == P.Text(field);
    if (!same) continue;
    Ctx.M.Set(table, i, "STATUS", Cell("D"));
    // The deleted event's own fields, so that an edit can enter it again.
    Outcome done{0, "Time event deleted", {{"TIME", time}}};
    for (const char* field : kScopeFields) done.Params.emplace_back(field, RowText(table, i, field));
    done.Params.emplace_back("CONFIRMATION", RowText(table, i, "CONFIRMATION"));
    return done;
  }
  return Refuse("(121) Time event not found");
}

Outcome SetEvent(TransContext& Ctx, const TransParams& P) {
  if (auto refused = CheckAdministrator(Ctx)) return *refused;
  LiveTable& table = Schedule(Ctx);
  if (P.Text("TYPE").empty()) return Refuse("(122) The event type is required");
  bool deferred = false;
  const std::optional<std::string> time = EventTime(Ctx.M, P.Text("TIME"), deferred);
  if (!time) return Refuse("(123) Invalid event time");
  int64_t last = 0;
  for (size_t i = 0; i < table.Rows.size(); ++i) last = std::max<int64_t>(last, std::stoll("0" + RowText(table, i, "RECID")));
  Row values(table.Def->Output.size());
  auto put = [&](const char* Field, const std::string& Value) {
    const int f = table.Def->OutputIndex(Field);
    if (f >= 0 && !Value.empty()) values[size_t(f)] = Value;
  };
  put("RECID", std::to_string(last + 1));
  put("TIME", *time);
  for (const char* field : kScopeFields) put(field, P.Text(field));
  put("CONFIRMATION", P.Text("CONFIRMATION"));
  put("STATUS", "N");
  Ctx.M.Insert(table, std::move(values));
  return {0, "Time event entered", {}};
}

const HandlerSource kScheduleEvents("schedule_events.cpp", [] {
  RegisterTransaction("OPR_TIME_RESET", ResetEvent,
                      {"TIME", "TYPE", "MARKETID", "BOARDID", "INSTRID", "SECCODE", "CONFIRMATION"});
  RegisterTransaction("OPR_TIME_SET", SetEvent);
});

}  // namespace
}  // namespace sim
