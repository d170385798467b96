// The commission the simulated trading system answers to order entry's
// information requests, as a scenario word, so that a test or a scenario file
// decides what each request number gets:
//   commission [negdeal] from=N [count=M] value=AMOUNT|null
//       gives the requests numbered N to N+M-1 (M 1 unless given) a row of
//       COMMISSION_ORDER (COMMISSION_NEGDEAL with "negdeal") with that
//       commission, or with a null commission; a request number no line
//       names gets no row.
// Rows already there take the new value. The client sees a row only in the
// reply of the request whose EXTREF it carries.
#include <cstdlib>
#include <mutex>
#include <string>

#include "handlers/registry.h"
#include "library/session.h"

namespace sim {
namespace {

std::string CommissionCommand(const std::vector<std::string>& Args, ScenarioContext& Ctx) {
  std::string tableName = "COMMISSION_ORDER", value;
  long long from = -1, count = 1;
  bool valueGiven = false;
  for (const std::string& word : Args) {
    if (word == "negdeal") {
      tableName = "COMMISSION_NEGDEAL";
      continue;
    }
    const size_t eq = word.find('=');
    if (eq == std::string::npos) return "commission takes key=value words, not " + word;
    const std::string key = word.substr(0, eq), text = word.substr(eq + 1);
    if (key == "from") from = std::atoll(text.c_str());
    else if (key == "count") count = std::atoll(text.c_str());
    else if (key == "value") value = text, valueGiven = true;
    else return "unknown commission attribute " + key;
  }
  if (from < 1 || count < 1) return "commission needs from=N (N > 0) and a positive count";
  if (!valueGiven) return "commission needs value=AMOUNT or value=null";

  const std::shared_ptr<MarketState> state = Ctx.CurrentMarket();
  Market& m = state->M;
  std::lock_guard lock(m.Mutex());
  LiveTable* table = m.FindTable(tableName);
  if (!table) return "the market has no table " + tableName;
  const int extRef = table->Def->OutputIndex("EXTREF");
  const int commission = table->Def->OutputIndex("COMMISSION");
  if (extRef < 0 || commission < 0) return tableName + " needs EXTREF and COMMISSION";
  const Cell amount = value == "null" ? Cell() : Cell(value);
  for (long long n = from; n < from + count; ++n) {
    Row key(table->Def->Output.size());
    key[size_t(extRef)] = std::to_string(n);
    if (std::optional<size_t> row = m.Find(*table, key)) {
      m.Set(*table, *row, commission, amount);
      continue;
    }
    key[size_t(commission)] = amount;
    m.Insert(*table, std::move(key));
  }
  return std::string();
}

const HandlerSource kRiskTables("risk_tables.cpp", [] { RegisterScenarioCommand("commission", CommissionCommand); });

}  // namespace
}  // namespace sim
