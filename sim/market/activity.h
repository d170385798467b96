// The market's own activity: the seeding firm and the market's further seeded
// firms enter, amend and withdraw limit orders around each seeded security's
// last price, drawn from a fixed seed, so that books, prices and the day's
// totals move while no client trades.
//
// MarketActivity is the deterministic part: one Step() is one transaction,
// made by whoever holds the market's lock; the same seed on the same market
// and clock gives the same transactions and trades. ActivityControl is the
// library's one running activity: a thread that only paces the steps and takes
// the market's lock for one step at a time, so that a library call never waits
// for more than one transaction. Start and Stop may be called from any thread,
// but never while holding the market's lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "market/market.h"
#include "market/order_engine.h"

namespace sim {

// One transaction the activity made, as the call log shows it.
struct ActivityAction {
  std::string UserId;
  std::string Transaction;
  std::vector<std::pair<std::string, std::string>> Values;
  Outcome Result;
  // "SIMTRADER02 ORDER SECBOARD=SMST SECCODE=SIMA ... -> ORDERNO=7", the reply's
  // parameters after the arrow, or the refusal's text.
  std::string Text() const;
};

class MarketActivity {
public:
  // Trades as every seeder the market file names (the first one seeds the
  // books) in the securities whose books it seeds. Throws std::runtime_error
  // when the market has no seeder, no account for one, or no seeded book.
  MarketActivity(Market& M, OrderEngine& Engine, uint64_t Seed);

  // One transaction: a new order (now and then one that crosses), an amended
  // or a withdrawn one. The caller holds the market's lock.
  ActivityAction Step();

private:
  struct Trader {
    UserDef* User = nullptr;
    std::string Account;
  };
  struct Instrument {
    std::string Board, Code;
    const SecurityInfo* Sec = nullptr;
    int64_t Step = 1;   // price step in units
    int64_t Start = 0;  // the last price when the activity began, in units
    std::vector<std::vector<int64_t>> Own;  // per trader: orders it entered that may still rest
  };

  uint64_t Below(uint64_t N) { return fRandom() % N; }
  int64_t LastPrice(const Instrument& I) const;
  ActivityAction Enter(Instrument& I, size_t TraderIndex);
  ActivityAction Amend(Instrument& I, size_t TraderIndex, int64_t OrderNo);
  ActivityAction Withdraw(const Trader& T, int64_t OrderNo);
  ActivityAction Run(const Trader& T, const char* Transaction,
                     std::vector<std::pair<std::string, std::string>> Values, int Decimals);

  Market& fMarket;
  OrderEngine& fEngine;
  std::mt19937_64 fRandom;
  std::vector<Trader> fTraders;
  std::vector<Instrument> fInstruments;
};

// The market an activity trades in, kept alive by Owner while it runs.
struct ActivityTarget {
  std::shared_ptr<void> Owner;
  Market* M = nullptr;
  OrderEngine* Engine = nullptr;
  // Called under the market's lock after each step: the library lets the
  // minute observers follow the running market's clock.
  std::function<void()> AfterStep;
};

// What the library provides to its activity.
class ActivityHost {
public:
  virtual ~ActivityHost() = default;
  // The current market, loaded when none is yet. Throws std::runtime_error when it cannot be.
  virtual ActivityTarget CurrentTarget() = 0;
  // Each transaction made, with the microseconds it took (called outside the market's lock).
  virtual void Record(const ActivityAction& Action, int64_t Micros) = 0;
};

class ActivityControl {
public:
  // The library's one activity; never destroyed, like the rest of the library's state.
  static ActivityControl& Instance();

  void SetHost(ActivityHost* Host);
  // Starts the activity on the current market at that pace from that seed, in
  // place of one that runs; a pace of 0 stops it. std::runtime_error when the
  // market cannot trade by itself or the pace is out of range.
  void Start(int OrdersPerSecond, uint64_t Seed);
  // Starts it only when none runs.
  void StartIfIdle(int OrdersPerSecond, uint64_t Seed);
  void Stop();
  bool Running() const { return fRunning.load(); }
  // Processor time the activity's threads have used, microseconds, as the
  // threads themselves read it (RUSAGE_THREAD) after each round of steps.
  int64_t ThreadCpuMicros() const { return fCpuMicros.load(); }

  static constexpr int kMaxOrdersPerSecond = 100000;

private:
  ActivityControl() = default;
  void StopLocked(std::unique_lock<std::mutex>& Control);
  void Run(ActivityHost* Host, ActivityTarget Target, std::unique_ptr<MarketActivity> Activity, int OrdersPerSecond,
           int64_t CpuBase);

  std::mutex fControl;  // serialises Start and Stop
  ActivityHost* fHost = nullptr;
  std::thread fThread;
  std::mutex fWakeMutex;
  std::condition_variable fWake;
  bool fStopping = false;
  std::atomic<bool> fRunning{false};
  std::atomic<int64_t> fCpuMicros{0};
  int64_t fCpuBase = 0;  // what the threads that ended used
};

// The scenario word "activity": "activity pace=N [seed=S]" starts the market's
// activity at N orders a second (0 stops it), "activity stop" stops it. Args are
// the line's words after the command. Returns an error text, empty on success.
std::string ActivityScenarioCommand(const std::vector<std::string>& Args);

}  // namespace sim
