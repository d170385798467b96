// The market's own activity as a scenario word: "activity pace=N [seed=S]"
// starts the seeded firms trading, "activity stop" ends it.
#include "handlers/registry.h"
#include "market/activity.h"

namespace sim {
namespace {

const HandlerSource kActivity("activity.cpp", [] {
  RegisterScenarioCommand("activity", [](const std::vector<std::string>& Args, ScenarioContext&) {
    return ActivityScenarioCommand(Args);
  });
});

}  // namespace
}  // namespace sim
