/*
 * Holds the state shared by the whole process: the current market, the table of connections by
 * index, and the error texts callers may keep pointers to. A connection index is taken with
 * Reserve, filled by Attach and given back by Release; Find looks up the session in between. One
 * mutex, fMutex, guards the sessions, reservations, market and texts. The object is also the host
 * of the activity control, which it starts when a session is attached with a default pace set, and
 * stops when the last session goes or the market is replaced.
 */
#include "library/system.h"

#include <dlfcn.h>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sim {
namespace {

constexpr int32_t kMaxConnections = 16;

// A null Russian text makes ErrorText fall back to the English one.
struct CodeText {
  int32_t Code;
  const char* English;
  const char* Russian;  // Windows-1251
};

// "Успешно", "Нет соединения с торговой системой" and so on, in Windows-1251 bytes.
const CodeText kTexts[] = {
    {kOk, "Success", "\xD3\xF1\xEF\xE5\xF8\xED\xEE"},
    {kBadParams, "Invalid parameters", "\xCD\xE5\xE2\xE5\xF0\xED\xFB\xE5 \xEF\xE0\xF0\xE0\xEC\xE5\xF2\xF0\xFB"},
    {kLogonRefused, "Logon refused", nullptr},
    {kNotConnected, "Not connected to Trading System", nullptr},
    {kUnknownTableCode, "Unknown table", nullptr},
    {kUnknownHandleCode, "Unknown table handle", nullptr},
    {kRefused, "Trading system refused the request", nullptr},
    {kUnknownTransaction, "Unknown transaction", nullptr},
    {kTooManyConnections, "Too many connections", nullptr},
    {kNotLoggedOn, "Connected, but not logged on", nullptr},
    {kAlreadyAdded, "Table is already in the refresh list", nullptr},
    {kSnapshotNotUsed, "Snapshot cannot be used", nullptr},
    {kTimeout, "Request timed out", nullptr},
    {kNoMoreData, "No more data", nullptr},
    {kConnectionLost, "Connection to Trading System lost", nullptr},
    {kNotSupported, "Function is not supported", nullptr},
};

std::string ReadFile(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + Path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A variable that is set but empty counts as unset.
std::string DefaultMarketPath() {
  if (const char* p = std::getenv("ZYNSRL_SIM_MARKET"); p && *p) return p;
  return System::LibraryFolder() + "zynsrl_market.txt";
}

}  // namespace

System& System::Instance() {
  // Never destroyed: connections and held calls may outlive static destruction order.
  static System* instance = new System();
  return *instance;
}

// Bad settings never stop construction: each is logged as kBadParams and skipped.
System::System() {
  ActivityControl::Instance().SetHost(this);
  if (const char* p = std::getenv("ZYNSRL_SIM_ACTIVITY"); p && *p) {
    char* end = nullptr;
    const long pace = std::strtol(p, &end, 10);
    // The whole string must be a number: "5x" leaves end at the x and is rejected, and an
    // overflowing value fails the upper bound.
    if (*end == '\0' && pace >= 0 && pace <= ActivityControl::kMaxOrdersPerSecond) fDefaultActivity = int(pace);
    else Log.Append({0, "activity", -1, std::string("ZYNSRL_SIM_ACTIVITY is not a pace: ") + p, kBadParams, CurrentThreadId(), 0});
  }
  if (const char* p = std::getenv("ZYNSRL_SIM_SCENARIO"); p && *p) {
    try {
      // Not through Instance(): it is being built.
      ScenarioContext ctx{Switches, Clock, [this] { return CurrentMarket(); }};
      ApplyScenario(ReadFile(p), ctx);
    } catch (const std::exception& e) {
      Log.Append({0, "scenario", -1, e.what(), kBadParams, CurrentThreadId(), 0});
    }
  }
}

// Asks the dynamic linker which file holds this very function. The result keeps its trailing
// slash, so a file name can be appended directly: "/opt/sim/lib.so" gives "/opt/sim/".
std::string System::LibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&System::LibraryFolder), &info) && info.dli_fname) {
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
  }
  return "./";
}

std::shared_ptr<MarketState> System::CurrentMarket() {
  std::lock_guard lock(fMutex);
  // Loaded on first use and under the lock, so two threads cannot both build it; if loading
  // throws, fMarket stays empty and the next call tries again.
  if (!fMarket) fMarket = std::make_shared<MarketState>(LoadLayeredMarket(DefaultMarketPath()), Clock);
  return fMarket;
}

void System::LoadMarket(const std::string& Path) {
  // Built before anything is touched: a file that fails to load throws here and leaves the old
  // market and its sessions in place.
  auto next = std::make_shared<MarketState>(LoadLayeredMarket(Path.empty() ? DefaultMarketPath() : Path), Clock);
  std::unique_lock lock(fMutex);
  // A call still running on a dropped connection keeps its session alive until it returns.
  for (auto& [index, s] : fSessions) s->Lost = true;
  fSessions.clear();
  fMarket = std::move(next);
  // CurrentTarget, the activity's way to the market, takes fMutex too, so Stop is called with it
  // free.
  lock.unlock();
  ActivityControl::Instance().Stop();
}

// Null for an index that is only reserved. The returned pointer keeps the session alive even if
// LoadMarket drops it meanwhile.
std::shared_ptr<Session> System::Find(int32_t Index) {
  std::lock_guard lock(fMutex);
  const auto it = fSessions.find(Index);
  return it == fSessions.end() ? nullptr : it->second;
}

// Takes the lowest free index, or -1 when all are taken. With 0 attached and 1 reserved it returns
// 2; the reservation stops a second logon from getting the same index before Attach.
int32_t System::Reserve() {
  std::lock_guard lock(fMutex);
  for (int32_t i = 0; i < kMaxConnections; ++i)
    if (!fSessions.count(i) && !fReserved.count(i)) {
      fReserved.insert(i);
      return i;
    }
  return -1;
}

void System::Attach(std::shared_ptr<Session> S) {
  {
    std::lock_guard lock(fMutex);
    fReserved.erase(S->Index());
    fSessions[S->Index()] = std::move(S);
  }
  if (fDefaultActivity > 0) {
    try {
      // Called outside the lock; a failure is logged and the session stays attached.
      ActivityControl::Instance().StartIfIdle(fDefaultActivity, 1);
    } catch (const std::exception& e) {
      Log.Append({0, "activity", -1, e.what(), kBadParams, CurrentThreadId(), 0});
    }
  }
}

void System::Release(int32_t Index) {
  bool last = false;
  {
    std::lock_guard lock(fMutex);
    fReserved.erase(Index);
    // Giving up a mere reservation erases no session, so it does not count as the last one
    // leaving.
    last = fSessions.erase(Index) > 0 && fSessions.empty();
  }
  if (last) ActivityControl::Instance().Stop();
}

ActivityTarget System::CurrentTarget() {
  const auto state = CurrentMarket();
  MarketState* market = state.get();
  // The raw pointers and the callback do not own the market; they are valid only while the shared
  // pointer passed with them is held.
  return {state, &state->M, &state->Engine, [market] { market->Minutes.Advance(market->M); }};
}

void System::Record(const ActivityAction& Action, int64_t Micros) {
  Log.Append({0, "activity", -1, Action.Text(), Action.Result.Code, CurrentThreadId(), Micros});
}

// Equal texts share one stored copy, and nothing here erases from fKept, so the pointer outlives
// ForgetErrorTexts.
const char* System::Keep(const std::string& Text) {
  std::lock_guard lock(fMutex);
  return fKept.insert(Text).first->c_str();
}

void System::RememberErrorText(int32_t Code, const std::string& Text) {
  // Keep locks fMutex itself, so it must run before the lock below. An empty text removes the
  // entry for the code.
  const char* kept = Text.empty() ? nullptr : Keep(Text);
  std::lock_guard lock(fMutex);
  if (kept) fErrorTexts[Code] = kept;
  else fErrorTexts.erase(Code);
}

void System::ForgetErrorTexts() {
  std::lock_guard lock(fMutex);
  fErrorTexts.clear();
}

// A remembered text wins over the built-in table, whatever the language. Codes in neither give
// "Success" when positive and "Unknown error" otherwise.
const char* System::ErrorText(int32_t Code, const std::string& Language) {
  {
    std::lock_guard lock(fMutex);
    const auto it = fErrorTexts.find(Code);
    if (it != fErrorTexts.end()) return it->second;
  }
  for (const auto& t : kTexts)
    if (t.Code == Code) return (Language == "ru" && t.Russian) ? t.Russian : t.English;
  if (Code > 0) return "Success";
  return "Unknown error";
}

}  // namespace sim
