// The user's own password: CHANGE_PASSWORD checks the current one and the
// trading system's rules for the new one.
#include "handlers/registry.h"

namespace sim {
namespace {

Outcome ChangePassword(TransContext& Ctx, const TransParams& P) {
  if (!PasswordMatches(Ctx.User.PasswordVerifier, P.Text("CURRENTPW"))) return Refuse("(12) Invalid password");
  const std::string next = P.Text("NEWPW");
  if (!AcceptablePassword(next)) return Refuse("(13) The new password is not acceptable");
  Ctx.M.SetPassword(Ctx.User, next);
  return {0, "Password changed", {}};
}

const HandlerSource kPassword("password.cpp", [] { RegisterTransaction("CHANGE_PASSWORD", ChangePassword); });

}  // namespace
}  // namespace sim
