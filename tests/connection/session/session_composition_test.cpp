// Composing a session: every neighbour of a client, and of its refresh,
// cache, clock, job queue and facade, must be given, so a missing one is a compile
// error; composing without installed prompts, or a worker without its
// environment, fails at once instead of failing silently later.

#include <gtest/gtest.h>

#include <type_traits>

#include "connection/session/client_clock.h"
#include "connection/session/client_neighbours.h"
#include "connection/session/client_factory.h"
#include "connection/session/job_queue.h"
#include "connection/session/refresh_packets.h"
#include "connection/session/session_prompts.h"
#include "connection/session/table_cache.h"
#include "connection/library/worker_thread.h"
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

template <class Neighbours, class... Parts>
concept Builds = requires(Parts&... P) { Neighbours{P...}; };

using TTables = marketdata::TTableList*;
// The refresh: the packets need the client's parts and the bookkeeping, the
// scheduler its loop.
static_assert(Builds<TRefreshPacketNeighbours, IRefreshClientParts, IRefreshBookkeeping, TTables>);
static_assert(!Builds<TRefreshPacketNeighbours, IRefreshClientParts>);
static_assert(Builds<TRefreshSchedulerNeighbours, TTables, IRefreshSchedulerLoop>);
static_assert(!Builds<TRefreshSchedulerNeighbours, TTables>);
// The cache without its error report, the facade without the program's rights.
static_assert(Builds<TZynCacheNeighbours, ICacheSettings, ICacheCsvFiles, ICacheErrors>);
static_assert(!Builds<TZynCacheNeighbours, ICacheSettings, ICacheCsvFiles>);
static_assert(Builds<TIvraManagerNeighbours, IFacadeSessionParts, IFacadeRights>);
static_assert(!Builds<TIvraManagerNeighbours, IFacadeSessionParts>);
// The clock names what follows its SYSTIME rows, even when nothing does.
static_assert(std::is_constructible_v<TZynClientClock, IStatusLine*, IAfterSysTimeRow&>);
static_assert(!std::is_constructible_v<TZynClientClock, IStatusLine*>);
static_assert(!std::is_constructible_v<TZynClientClock, TZynSystemDateTime&, TZynClientStatistics&>);

// A job queue names the worker it hands jobs to: the client's worker thread,
// or a null worker on purpose; never nothing, never a pointer that may be null.
static_assert(std::is_constructible_v<TZynJobQueue, IZynJobWorker&>);
static_assert(std::is_convertible_v<TZynThread&, IZynJobWorker&>);
static_assert(!std::is_default_constructible_v<TZynJobQueue>);
static_assert(!std::is_constructible_v<TZynJobQueue, TZynThread*>);
static_assert(!std::is_constructible_v<TZynJobQueue, std::nullptr_t>);

TEST(SessionComposition, AWorkerWithoutItsEnvironmentFailsAtComposition) {
  try {
    TZynThread::Create(rtl::Ref<foundation::IPostMessageListener>(), true, QStringLiteral("Trading System"),
                       foundation::wgMale, nullptr, nullptr);
    FAIL() << "a worker was started without its environment";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("The worker has no environment"))) << e.Message().toStdString();
  }
}

TEST(SessionComposition, ComposingWithoutInstalledPromptsFailsAtComposition) {
  const TScopedConnectionPrompts none(nullptr);
  table::VyxPtr<table::TVyxStore> store(new table::TVyxStore(QStringLiteral("HB")));
  auto factory = std::make_unique<TIvraClientFactory>([](auto) { return nullptr; });
  try {
    TProgramFacadeRights rights;
    ComposeIvraManager(nullptr, store.get(), std::move(factory), nullptr, rights);
    FAIL() << "a session was composed without prompts";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("No session prompts are installed"))) << e.Message().toStdString();
  }
}

}  // namespace
