// Composing a session: every neighbour of a client must be given, so a
// missing one is a compile error, and composing without installed prompts
// fails at once instead of failing silently at the first report.

#include <gtest/gtest.h>

#include "connection/session/client_neighbours.h"
#include "connection/session/client_factory.h"
#include "connection/session/session_prompts.h"
#include "rtl/exceptions.h"
#include "table/table.h"

namespace {

using namespace connection;

template <class... Parts>
concept Composes = requires(Parts&... P) { TZynClientNeighbours{P...}; };

static_assert(Composes<IClientRefresh, IClientExecutor, IClientCache, IClientClock, IClientStore, IClientHost,
                       IConnectionPrompts>);
// Without the prompts, or with the executor left out, a client cannot be composed.
static_assert(!Composes<IClientRefresh, IClientExecutor, IClientCache, IClientClock, IClientStore, IClientHost>);
static_assert(!Composes<IClientRefresh, IClientCache, IClientClock, IClientStore, IClientHost, IConnectionPrompts>);

TEST(SessionComposition, ComposingWithoutInstalledPromptsFailsAtComposition) {
  const TScopedConnectionPrompts none(nullptr);
  table::VyxPtr<table::TVyxStore> store(new table::TVyxStore(QStringLiteral("HB")));
  auto factory = std::make_unique<TIvraClientFactory>([](auto) { return nullptr; });
  try {
    ComposeIvraManager(nullptr, store.get(), std::move(factory), nullptr);
    FAIL() << "a session was composed without prompts";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("No session prompts are installed"))) << e.Message().toStdString();
  }
}

}  // namespace
