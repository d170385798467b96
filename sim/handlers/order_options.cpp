// The exchange's side of the order options: an order may carry an
// activation time only on a board whose order methods take one (0x4000000);
// elsewhere it is refused before the order reaches the book. Orders without
// one go on to their owner unchanged.
#include "handlers/registry.h"

#include <optional>
#include <string>

namespace sim {
namespace {

constexpr int64_t kActivationTime = 0x4000000;

std::optional<Outcome> RefuseActivationTime(TransContext& Ctx, const TransParams& P) {
  if (P.Text("ACTIVATIONTIME").find_first_not_of(' ') == std::string::npos) return std::nullopt;
  const std::string board = P.Text("SECBOARD");
  const LiveTable* boards = Ctx.M.FindTable("BOARDS");
  for (size_t i = 0; boards && i < boards->Rows.size(); ++i) {
    if (RowText(*boards, i, "BOARDID") != board) continue;
    const std::string text = RowText(*boards, i, "ORDERMETHODS");
    const int64_t methods = text.empty() ? 0 : std::stoll(text);
    if (methods == 0 || (methods & kActivationTime) != 0) return std::nullopt;
    return Refuse("(109) Activation time is not allowed on board " + board);
  }
  // An unknown board is the owner's to refuse.
  return std::nullopt;
}

const HandlerSource kOrderOptions("order_options.cpp", [] {
  sim::ExtendTransaction("ORDER", 78, RefuseActivationTime);
});

}  // namespace
}  // namespace sim
