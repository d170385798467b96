// The exchange lists a further issue mid-session, like one it trades
// already but with a price step and a lot of its own; an order whose price
// is off that step then meets the exchange's own refusal.
//   list board=SMST code=SIMP like=SIMA minstep=0.05 lot=100
#include "handlers/registry.h"
#include "library/faults.h"
#include "library/session.h"

#include <map>
#include <mutex>
#include <string>

namespace sim {
namespace {

std::string ListSecurity(const std::vector<std::string>& Args, ScenarioContext& Ctx) {
  std::map<std::string, std::string> given;
  for (const std::string& arg : Args) {
    const size_t eq = arg.find('=');
    const std::string key = arg.substr(0, eq);
    if (key != "board" && key != "code" && key != "like" && key != "minstep" && key != "lot")
      return "list takes board=, code=, like=, minstep= and lot=";
    given[key] = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
  }
  for (const char* needed : {"board", "code", "like", "minstep"})
    if (given[needed].empty()) return "list needs board=, code=, like= and minstep=";
  const auto step = ParseDecimal(given["minstep"]);
  if (!step || step->Mantissa <= 0) return "list needs a price step above 0";
  const std::string& lot = given["lot"];
  if (!lot.empty() && (lot.find_first_not_of("0123456789") != std::string::npos || std::stoll(lot) <= 0))
    return "list needs a whole lot above 0";
  const auto state = Ctx.CurrentMarket();
  Market& m = state->M;
  std::lock_guard<std::mutex> lock(m.Mutex());
  LiveTable* secs = m.FindTable("SECURITIES");
  const SecurityInfo* model = secs ? m.Security(given["board"], given["like"]) : nullptr;
  if (!model) return "list: no security " + given["board"] + " " + given["like"];
  if (m.Security(given["board"], given["code"])) return "list: " + given["code"] + " is listed already";
  Row row = secs->Rows[model->RowIndex];
  auto put = [&](const char* Field, const std::string& Value) {
    const int f = secs->Def->OutputIndex(Field);
    if (f >= 0) row[size_t(f)] = Value;
  };
  put("SECCODE", given["code"]);
  put("ASSET", given["code"]);
  put("MINSTEP", given["minstep"]);
  if (!lot.empty()) put("LOTSIZE", lot);
  m.Insert(*secs, std::move(row));
  return {};
}

const HandlerSource kPriceQuantity("price_quantity.cpp", [] { RegisterScenarioCommand("list", ListSecurity); });

}  // namespace
}  // namespace sim
