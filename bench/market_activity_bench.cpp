// The simulated market under its own activity at 1,000 orders a second while
// one session refreshes every table of the market every 100 ms, the library
// linked into this program so that its threads can be measured. Ours: the
// simulator's processor time, that is the activity thread's (read by the
// thread itself with getrusage RUSAGE_THREAD) plus the session's library
// calls' (RUSAGE_THREAD of the calling thread around them). The peer: one
// core's time over the same wall time. Target: the ratio stays under 0.25.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "library/system.h"
#include "market/activity.h"
#include "market/market_file.h"
#include "zynsrl/zynsrl_api.h"
#include "zynsrl_sim_control.h"

extern "C" {
// ZYN_ENTRY_POINTS applies this macro to each of its entries, giving one prototype per library
// function; Index is not used here. The prototypes need C linkage to match the names of the
// library linked into the program.
#define ZYN_DECLARE(Index, Name, Result, Params) Result Name Params;
ZYN_ENTRY_POINTS(ZYN_DECLARE)
#undef ZYN_DECLARE
}

namespace {

constexpr int kOrdersPerSecond = 1000;
// With a window of 3 s this makes about 30 refreshes an iteration, at 0, 100 and so on to 2900 ms,
// as long as each pass ends within its 100 ms.
constexpr auto kRefreshEvery = std::chrono::milliseconds(100);
constexpr auto kWindow = std::chrono::seconds(3);
constexpr double kTarget = 0.25;

// User plus system time of the calling thread alone, so it must be read on the thread that makes
// the library calls. The seconds are widened to 64 bits before the multiplication. For example, 1
// s 250000 us of user time and 50000 us of system time give 1300000.
int64_t ThreadCpuMicros() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return (int64_t(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
}

// The default market with a password only this run knows.
std::string MarketWithPassword(const std::string& Password) {
  std::ifstream f(ZYNSRL_MARKET_FILE);
  std::string line, out;
  while (std::getline(f, line)) {
    // rfind from position 0 can match only at the start of the line, so this is a prefix test.
    // Other lines are copied as they are.
    if (line.rfind("user ", 0) == 0) {
      const size_t p = line.find("password=");
      // Only the value is replaced: the text before "password=" stays, and so does everything from
      // the next space on. In "user A password=x b=1" p is 7 and the kept tail is " b=1". The
      // value must therefore be followed by a space.
      line = line.substr(0, p) + "password=" + sim::PasswordVerifier("benchsalt", Password) +
             line.substr(line.find(' ', p));
    }
    out += line + "\n";
  }
  return out;
}

// Times are in seconds, added up over the iterations and printed by main after the run. Trades is
// set once, as a difference over the whole run.
struct Totals {
  double SimCpu = 0, ActivityCpu = 0, CallsCpu = 0, Wall = 0;
  int64_t Refreshes = 0, Trades = 0;
};
Totals gTotals;

// Counts the rows under the market's mutex, because the activity can change the market meanwhile.
// The lock is declared after state, so it is released first. A market without the table counts as
// 0.
int64_t TradeCount() {
  const auto state = sim::System::Instance().CurrentMarket();
  std::lock_guard lock(state->M.Mutex());
  const sim::LiveTable* trades = state->M.FindTable("ALL_TRADES");
  return trades ? int64_t(trades->Rows.size()) : 0;
}

// The order of the set-up matters: the market with the new password is loaded before the logon
// that uses it, and the tables are opened before the activity starts, so neither is part of a
// measured window.
void BM_ActivityWithRefreshingSession(benchmark::State& State) {
  std::random_device rd;
  const std::string password = std::to_string(rd()) + std::to_string(rd());
  const std::filesystem::path market = std::filesystem::temp_directory_path() / ("bench_market_" + password + ".txt");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the simulator loads it.
  std::ofstream(market) << MarketWithPassword(password);
  if (SimControlLoadMarket(market.c_str()) != 0) {
    State.SkipWithError(SimControlLastError());
    return;
  }
  std::filesystem::remove(market);
  char text[kZynErrorMsgSize] = {};
  const std::string params = "UserId=SIMTRADER01\r\nPassword=" + password + "\r\nPacketSize=60000\r\nLogging=0,0\r\n";
  const int32_t idx = ZynConnect(params.c_str(), text);
  if (idx < 0) {
    State.SkipWithError(text);
    return;
  }
  // Every table of the market, the order book of the first seeded security.
  std::vector<int32_t> handles;
  {
    const auto state = sim::System::Instance().CurrentMarket();
    // Names and parameters are copied out under the lock and the tables opened after it is
    // released, so no library call is made while this thread holds the market's mutex.
    std::vector<std::pair<std::string, std::string>> tables;
    {
      std::lock_guard lock(state->M.Mutex());
      const auto& book = state->M.File().Books.front();
      for (const auto& t : state->M.Iface().Tables)
        tables.emplace_back(t.Name, (t.TableFlags & sim::kTableOrderBook)
                                        ? sim::Market::Pad(book.Board, 4) + sim::Market::Pad(book.Code, 12) + "10 "
                                        : std::string());
    }
    for (const auto& [name, tableParams] : tables) {
      TZynMsg* msg = nullptr;
      const int32_t h = ZynOpenTable(idx, name.c_str(), tableParams.c_str(), 1, &msg);
      // A table that does not open is left out, and the refresh loop goes over the opened ones
      // only.
      if (h >= 0) handles.push_back(h);
    }
  }
  // Taken before the activity starts, so that trades already in the market are not counted as its
  // own.
  const int64_t tradesBefore = TradeCount();
  if (SimControlActivity(kOrdersPerSecond, 42) != 0) {
    State.SkipWithError(SimControlLastError());
    return;
  }
  for (auto _ : State) {
    const int64_t activityStart = sim::ActivityControl::Instance().ThreadCpuMicros();
    int64_t callsCpu = 0, refreshes = 0;
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    while (std::chrono::steady_clock::now() - start < kWindow) {
      // The readings enclose only the library calls; the sleep and the loop's own bookkeeping stay
      // outside them.
      const int64_t before = ThreadCpuMicros();
      for (size_t i = 0; i < handles.size(); ++i) ZynAddTable(idx, handles[i], int32_t(100 + i));
      TZynMsg* msg = nullptr;
      ZynRefresh(idx, &msg);
      benchmark::DoNotOptimize(msg);
      callsCpu += ThreadCpuMicros() - before;
      ++refreshes;
      // The next start is counted from the schedule and not from the present time, so delays do
      // not add up. If the first pass takes 130 ms, sleep_until(100) returns at once and the
      // second pass is still followed by a start at 200.
      next += kRefreshEvery;
      std::this_thread::sleep_until(next);
    }
    // The real length is measured because the last pass and its sleep may run past kWindow.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double activityCpu = (sim::ActivityControl::Instance().ThreadCpuMicros() - activityStart) / 1e6;
    State.SetIterationTime(wall);
    gTotals.Wall += wall;
    gTotals.ActivityCpu += activityCpu;
    gTotals.CallsCpu += callsCpu / 1e6;
    gTotals.SimCpu += activityCpu + callsCpu / 1e6;
    gTotals.Refreshes += refreshes;
  }
  SimControlActivity(0, 0);
  gTotals.Trades = TradeCount() - tradesBefore;
  ZynDisconnect(idx);
  State.counters["activity_cpu_s"] = gTotals.ActivityCpu;
  State.counters["calls_cpu_s"] = gTotals.CallsCpu;
  // 0.6 s of processor time over 6 s of wall time gives 0.10. The test avoids a division by zero.
  State.counters["share_of_core"] = gTotals.Wall > 0 ? gTotals.SimCpu / gTotals.Wall : 0;
  State.counters["refreshes"] = double(gTotals.Refreshes);
  State.counters["trades"] = double(gTotals.Trades);
}

// The count is fixed at two windows, about 6 s in all. The manual time is only the wall time; the
// result is the share of a core.
BENCHMARK(BM_ActivityWithRefreshingSession)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter&) {
    // No wall time means that no window was measured, for instance when a filter left the
    // benchmark out or its set-up failed, and there is no ratio to print.
    if (gTotals.Wall <= 0) return;
    std::printf("\n%-34s %-22s %8s %8s\n", "ours (simulator cpu s)", "peer (one core, s)", "ratio", "target");
    std::printf("%-34.3f %-22.3f %8.3f %7s%.2f\n", gTotals.SimCpu, gTotals.Wall, gTotals.SimCpu / gTotals.Wall, "<",
                kTarget);
    std::printf("  activity thread %.3f s, library calls %.3f s, %lld refreshes, %lld trades\n", gTotals.ActivityCpu,
                gTotals.CallsCpu, static_cast<long long>(gTotals.Refreshes), static_cast<long long>(gTotals.Trades));
  });
}
