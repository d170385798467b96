// The exchange's side of client-side validation: the control word that cuts
// (or raises) a security's lot size mid-session, as the exchange does after
// a split, keeping the old lot and the day of the change in the security's
// row for the terminal's lot-size warning.
//   lotsize board=SMST code=SIMA lot=1
#include "handlers/registry.h"
#include "library/faults.h"
#include "library/session.h"

#include <mutex>
#include <string>

namespace sim {
namespace {

std::string ChangeLotSize(const std::vector<std::string>& Args, ScenarioContext& Ctx) {
  std::string board, code, lot;
  for (const std::string& arg : Args) {
    const size_t eq = arg.find('=');
    const std::string key = arg.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
    if (key == "board") board = value;
    else if (key == "code") code = value;
    else if (key == "lot") lot = value;
    else return "lotsize takes board=, code= and lot=";
  }
  if (board.empty() || code.empty() || lot.empty()) return "lotsize needs board=, code= and lot=";
  if (lot.find_first_not_of("0123456789") != std::string::npos || std::stoll(lot) <= 0)
    return "lotsize needs a whole lot above 0";
  const auto state = Ctx.CurrentMarket();
  Market& m = state->M;
  std::lock_guard<std::mutex> lock(m.Mutex());
  LiveTable* secs = m.FindTable("SECURITIES");
  const SecurityInfo* security = secs ? m.Security(board, code) : nullptr;
  if (!security) return "lotsize: no security " + board + " " + code;
  const int lotField = secs->Def->OutputIndex("LOTSIZE");
  const Cell previous = secs->Rows[security->RowIndex][size_t(lotField)];
  const size_t row = security->RowIndex;
  m.Set(*secs, row, "PREVLOTSIZE", previous);
  m.Set(*secs, row, lotField, lot);
  m.Set(*secs, row, "LOTSIZECHANGEDATE", MarketClock::DateText(m.Clock().Now()));
  return {};
}

const HandlerSource kValidation("validation.cpp", [] { RegisterScenarioCommand("lotsize", ChangeLotSize); });

}  // namespace
}  // namespace sim
