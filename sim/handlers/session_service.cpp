// The session's own service transactions: CHANGE_LANGUAGE, which the terminal
// sends when its language differs from the one the logon reported, and
// USER_HEARTBEAT, which keeps a session watched by the cancel-on-disconnect
// monitor alive. Both answer 0.
#include "handlers/registry.h"

namespace sim {
namespace {

// The language of the trading system's texts for the user, as the next logon
// reports it (LN): "E", "R" or "U".
Outcome ChangeLanguage(TransContext& Ctx, const TransParams& P) {
  const std::string language = P.Text("LANGUAGEID");
  if (language != "E" && language != "R" && language != "U")
    return Refuse("(2) Invalid parameters: unknown language " + language);
  Ctx.User.Language = language;
  return {0, "Language changed", {}};
}

Outcome Heartbeat(TransContext&, const TransParams&) { return {0, "Heartbeat accepted", {}}; }

const HandlerSource kSessionService("session_service.cpp", [] {
  RegisterTransaction("CHANGE_LANGUAGE", ChangeLanguage);
  RegisterTransaction("USER_HEARTBEAT", Heartbeat);
});

}  // namespace
}  // namespace sim
