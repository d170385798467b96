/*
 * Generates random limit orders, amendments and withdrawals and paces them on a background thread.
 * MarketActivity picks a security and a trader at each Step, turns the choice into a parameter
 * string and executes it on the order engine. ActivityControl owns the thread: Start stops an
 * earlier one, builds a MarketActivity on the host's market and hands both to Run, which takes the
 * market's mutex per step and reports to the host after letting go. Stop joins a thread that needs
 * this mutex, so a caller holding it would deadlock.
 */
#include "market/activity.h"

#include "market/transactions.h"
#include "wire/param_string.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace sim {
namespace {

// Orders a trader keeps resting in one security before it withdraws instead of entering.
constexpr size_t kMaxOwnOrders = 12;
// Lots of one order: 1 to this.
constexpr uint64_t kMaxLots = 10;
// How far from the starting price the last price may wander before orders that
// cross lean back towards it: a quarter either way.
constexpr int64_t kDriftQuarters = 1;
// The pacing thread wakes at most this often; the steps that fell due meanwhile run one lock each.
constexpr auto kMinTick = std::chrono::milliseconds(5);

std::string Field(const LiveTable& T, size_t RowIndex, const char* Name) {
  const int f = T.Def->OutputIndex(Name);
  return f >= 0 ? T.Rows[RowIndex][size_t(f)].value_or(std::string()) : std::string();
}

int64_t CpuMicrosOfThisThread() {
  rusage u{};
  if (getrusage(RUSAGE_THREAD, &u) != 0) return 0;
  return (int64_t(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
}

}  // namespace

std::string ActivityAction::Text() const {
  std::string text = UserId + " " + Transaction;
  for (const auto& [name, value] : Values) text += " " + name + "=" + value;
  text += " ->";
  if (Result.Code != 0) return text + " " + Result.Text;
  for (const auto& [name, value] : Result.Params) text += " " + name + "=" + value;
  return text;
}

MarketActivity::MarketActivity(Market& M, OrderEngine& Engine, uint64_t Seed)
    : fMarket(M), fEngine(Engine), fRandom(Seed) {
  const MarketFile& file = M.File();
  for (const auto& [user, account] : file.Seeders) {
    UserDef* u = M.FindUser(user);
    if (!u) throw std::runtime_error("the market's seeder " + user + " is not one of its users");
    if (account.empty()) throw std::runtime_error("the market's seeder " + user + " has no account");
    fTraders.push_back({u, account});
  }
  if (fTraders.empty()) throw std::runtime_error("the market names no seeding user to trade as");
  for (const auto& b : file.Books) {
    Instrument i;
    i.Board = b.Board;
    i.Code = b.Code;
    i.Sec = M.Security(b.Board, b.Code);
    if (!i.Sec) continue;
    i.Step = std::max<int64_t>(1, Rescale(i.Sec->MinStep, i.Sec->Decimals));
    i.Start = LastPrice(i);
    // The starting price is the security's LAST, failing that the book's own last price, failing
    // that 1000 price steps, so that Enter has a positive price to measure the drift from.
    if (i.Start <= 0)
      if (const auto last = ParseDecimal(b.Last)) i.Start = Rescale(*last, i.Sec->Decimals);
    if (i.Start <= 0) i.Start = 1000 * i.Step;
    i.Own.resize(fTraders.size());
    fInstruments.push_back(std::move(i));
  }
  if (fInstruments.empty()) throw std::runtime_error("the market seeds no book to trade in");
}

int64_t MarketActivity::LastPrice(const Instrument& I) const {
  const auto last = ParseDecimal(Field(*fMarket.FindTable("SECURITIES"), I.Sec->RowIndex, "LAST"));
  return last ? Rescale(*last, I.Sec->Decimals) : 0;
}

ActivityAction MarketActivity::Step() {
  Instrument& inst = fInstruments[Below(fInstruments.size())];
  const size_t who = Below(fTraders.size());
  std::vector<int64_t>& own = inst.Own[who];
  // Numbers the engine no longer reports active leave the list first, including orders that traded
  // as soon as Enter recorded them, so the count below covers resting orders.
  std::erase_if(own, [&](int64_t No) { return !fEngine.IsActiveOf(fTraders[who].User->Firm, No); });
  const uint64_t roll = Below(100);
  // With 1 to 11 own orders a roll of 0 to 54 enters, 55 to 79 amends and 80 to 99 withdraws; with
  // none it enters whatever the roll, and from 12 on it withdraws.
  if (own.empty() || (own.size() < kMaxOwnOrders && roll < 55)) return Enter(inst, who);
  const size_t pick = Below(own.size());
  const int64_t orderNo = own[pick];
  if (own.size() < kMaxOwnOrders && roll < 80) return Amend(inst, who, orderNo);
  own.erase(own.begin() + long(pick));
  return Withdraw(fTraders[who], orderNo);
}

ActivityAction MarketActivity::Enter(Instrument& I, size_t TraderIndex) {
  int64_t last = LastPrice(I);
  if (last <= 0) last = I.Start;
  // Integer division truncates towards zero: from a start of 1000, a last price of 1249 gives 0
  // and 1250 gives 1, and down to 751 it is still 0.
  const int64_t drift = (last - I.Start) * 4 / std::max<int64_t>(1, I.Start);  // quarters away from the start
  bool buy = Below(2) == 0;
  // One order in five crosses the spread; once the price has wandered far, only towards the start.
  const bool crossing = Below(5) == 0;
  if (crossing && drift >= kDriftQuarters) buy = false;
  if (crossing && drift <= -kDriftQuarters) buy = true;
  // Positive steps go beyond the last price, negative ones stay behind it, and the sign flips for
  // a sell. With a last price of 1000 and a step of 5, a crossing buy of 2 steps bids 1010 and a
  // resting sell of -3 asks 1015. The lower bound of one step keeps the price positive.
  const int64_t steps = crossing ? 1 + int64_t(Below(3)) : -int64_t(Below(6));
  const int64_t price = std::max(I.Step, last + (buy ? steps : -steps) * I.Step);
  const Trader& t = fTraders[TraderIndex];
  ActivityAction a = Run(t, "ORDER",
                         {{"SECBOARD", I.Board},
                          {"SECCODE", I.Code},
                          {"BUYSELL", buy ? "B" : "S"},
                          {"MKTLIMIT", "L"},
                          {"PRICE", DecimalText(price, I.Sec->Decimals)},
                          {"QUANTITY", std::to_string(1 + Below(kMaxLots))},
                          {"ACCOUNT", t.Account}},
                         I.Sec->Decimals);
  if (a.Result.Code == 0)
    for (const auto& [name, value] : a.Result.Params)
      if (name == "ORDERNO") I.Own[TraderIndex].push_back(std::stoll(value));
  return a;
}

ActivityAction MarketActivity::Amend(Instrument& I, size_t TraderIndex, int64_t OrderNo) {
  const LiveTable& orders = *fMarket.FindTable("ORDERS");
  const auto row = fEngine.OrderRow(OrderNo);
  const auto old = row ? ParseDecimal(Field(orders, *row, "PRICE")) : std::nullopt;
  const int64_t was = old ? Rescale(*old, I.Sec->Decimals) : I.Start;
  // The draw of 0 to 4 becomes a shift of -2 to 2 steps from the order's present price, or from
  // the starting price when that cannot be read.
  const int64_t price = std::max(I.Step, was + (int64_t(Below(5)) - 2) * I.Step);
  return Run(fTraders[TraderIndex], "AMEND_ORDER",
             {{"ORDERNO", std::to_string(OrderNo)},
              {"PRICE", DecimalText(price, I.Sec->Decimals)},
              {"QUANTITY", std::to_string(1 + Below(kMaxLots))}},
             I.Sec->Decimals);
}

ActivityAction MarketActivity::Withdraw(const Trader& T, int64_t OrderNo) {
  return Run(T, "WD_ORDER_BY_NUMBER", {{"ORDERNO", std::to_string(OrderNo)}}, 0);
}

// Failures come back as a Result, like a refusal by the engine: -9 for an unknown transaction, -2
// for an exception while building or executing it. An exception that left the pacing thread's
// function would end the process. The values are stored first, so that a failed action can still
// be logged in full.
ActivityAction MarketActivity::Run(const Trader& T, const char* Transaction,
                                   std::vector<std::pair<std::string, std::string>> Values, int Decimals) {
  ActivityAction a;
  a.UserId = T.User->Id;
  a.Transaction = Transaction;
  a.Values = std::move(Values);
  const MessageDef* def = fMarket.Iface().FindTransaction(Transaction);
  if (!def) {
    a.Result = {-9, std::string("(9) Transaction ") + Transaction + " is not known", {}};
    return a;
  }
  try {
    TransContext ctx{fMarket, fEngine, *T.User, nullptr};
    a.Result = ExecuteTransaction(ctx, Transaction, BuildParamString(def->Input, a.Values, Decimals));
  } catch (const std::exception& e) {
    a.Result = {-2, std::string("(2) Invalid parameters: ") + e.what(), {}};
  }
  return a;
}

ActivityControl& ActivityControl::Instance() {
  // Never destroyed: library calls may still arrive during static destruction.
  static ActivityControl* instance = new ActivityControl();
  return *instance;
}

void ActivityControl::SetHost(ActivityHost* Host) {
  std::lock_guard lock(fControl);
  fHost = Host;
}

// The pace is checked before anything is stopped, so a bad one leaves a running activity alone.
// Later failures, such as a market without a seeder, find the earlier activity already stopped.
void ActivityControl::Start(int OrdersPerSecond, uint64_t Seed) {
  if (OrdersPerSecond < 0 || OrdersPerSecond > kMaxOrdersPerSecond)
    throw std::runtime_error("the pace is 0 to " + std::to_string(kMaxOrdersPerSecond) + " orders a second");
  std::unique_lock control(fControl);
  StopLocked(control);
  if (OrdersPerSecond == 0) return;
  if (!fHost) throw std::runtime_error("the activity has no market");
  ActivityTarget target = fHost->CurrentTarget();
  std::unique_ptr<MarketActivity> activity;
  {
    std::lock_guard lock(target.M->Mutex());
    activity = std::make_unique<MarketActivity>(*target.M, *target.Engine, Seed);
  }
  fStopping = false;
  fRunning = true;
  fThread = std::thread(&ActivityControl::Run, this, fHost, std::move(target), std::move(activity), OrdersPerSecond,
                        fCpuBase);
}

void ActivityControl::StartIfIdle(int OrdersPerSecond, uint64_t Seed) {
  if (Running()) return;
  Start(OrdersPerSecond, Seed);
}

void ActivityControl::Stop() {
  std::unique_lock control(fControl);
  StopLocked(control);
}

void ActivityControl::StopLocked(std::unique_lock<std::mutex>&) {
  if (!fThread.joinable()) return;
  {
    // Set under the mutex that Run waits with; otherwise the notification could fall between Run's
    // check of the flag and its sleep and be lost.
    std::lock_guard lock(fWakeMutex);
    fStopping = true;
  }
  fWake.notify_all();
  fThread.join();
  // The joined thread has stored its final total, which becomes the base for the next one, so
  // ThreadCpuMicros adds up across restarts.
  fCpuBase = fCpuMicros.load();
  fRunning = false;
}

void ActivityControl::Run(ActivityHost* Host, ActivityTarget Target, std::unique_ptr<MarketActivity> Activity,
                          int OrdersPerSecond, int64_t CpuBase) {
  using Clock = std::chrono::steady_clock;
  const auto interval = std::chrono::nanoseconds(1000000000 / OrdersPerSecond);
  auto due = Clock::now() + interval;  // when the next step falls due
  auto round = Clock::now() - kMinTick;  // when the last round of steps began
  std::unique_lock wake(fWakeMutex);
  while (!fStopping) {
    // At 10 orders a second the due time decides and one step runs every 100 ms; at 1000 the 5 ms
    // tick decides and about five steps run per wake-up.
    fWake.wait_until(wake, std::max(due, round + kMinTick), [&] { return fStopping; });
    if (fStopping) break;
    wake.unlock();
    // The steps due by now, at most a second's worth: a thread that was kept
    // from running drops what it missed rather than trading it in one burst.
    const auto now = Clock::now();
    round = now;
    int steps = 0;
    while (due <= now && steps < OrdersPerSecond) {
      ++steps;
      due += interval;
    }
    if (due <= now) due = now + interval;
    for (int i = 0; i < steps; ++i) {
      // Timed from before the lock, so the reported microseconds include the wait for the market.
      const auto start = Clock::now();
      ActivityAction action;
      {
        std::lock_guard lock(Target.M->Mutex());
        action = Activity->Step();
        if (Target.AfterStep) Target.AfterStep();
      }
      Host->Record(action,
                      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
      // A round can hold hundreds of steps, so the flag is also read after every sixteenth one;
      // the join in StopLocked then need not wait out the whole round.
      if (i % 16 == 15) {
        std::lock_guard lock(fWakeMutex);
        if (fStopping) break;
      }
    }
    fCpuMicros.store(CpuBase + CpuMicrosOfThisThread());
    wake.lock();
  }
  fCpuMicros.store(CpuBase + CpuMicrosOfThisThread());
}

// The pace is -1 while not given and -2 when too large, a test made before the value is narrowed
// to int. The words are all parsed before anything acts, so a bad word after stop returns an error
// and stops nothing.
std::string ActivityScenarioCommand(const std::vector<std::string>& Args) {
  int pace = -1;
  uint64_t seed = 1;
  bool stop = false;
  try {
    for (const std::string& word : Args) {
      const size_t eq = word.find('=');
      const std::string key = word.substr(0, eq), value = eq == std::string::npos ? "" : word.substr(eq + 1);
      size_t used = 0;
      if (key == "stop" && eq == std::string::npos) {
        stop = true;
      } else if (key == "pace" || key == "seed") {
        const unsigned long long n = std::stoull(value, &used, 10);
        // The conversion accepts a leading minus and wraps the value, and it ends quietly at the
        // first non-digit, so -5 and 10x are both turned away here.
        if (used != value.size() || value[0] == '-') throw std::invalid_argument(value);
        if (key == "seed") seed = n;
        else pace = n > uint64_t(ActivityControl::kMaxOrdersPerSecond) ? -2 : int(n);
      } else {
        return "unknown activity attribute " + word;
      }
    }
  } catch (const std::logic_error&) {
    return "activity takes pace=N and seed=N in digits";
  }
  if (stop) {
    ActivityControl::Instance().Stop();
    return {};
  }
  if (pace == -1) return "activity needs pace=N (orders a second) or stop";
  if (pace == -2) return "the pace is 0 to " + std::to_string(ActivityControl::kMaxOrdersPerSecond) + " orders a second";
  try {
    ActivityControl::Instance().Start(pace, seed);
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace sim
