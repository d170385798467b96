// The library's one shared state: the market (loaded on first use from the
// file beside the library, or the one ZYNSRL_SIM_MARKET names, and the layers
// in the markets/ folder beside that file), the market
// clock, the fault switches (first filled from the scenario file that
// ZYNSRL_SIM_SCENARIO names), the call log and the open connections by index.
// It hosts the market's activity: the activity stops when the last connection
// closes or the market is reloaded, and ZYNSRL_SIM_ACTIVITY (orders a second)
// starts it for every connection that opens while the market is still.
// The library is linked never to unload, so the market outlives a disconnect
// and an unload by the client. Thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "library/call_log.h"
#include "library/faults.h"
#include "library/session.h"
#include "market/activity.h"
#include "market/clock.h"

namespace sim {

// Result codes of the library.
enum : int32_t {
  kOk = 0,
  kBadParams = -2,
  kLogonRefused = -3,
  kNotConnected = -4,
  kUnknownTableCode = -6,
  kUnknownHandleCode = -7,
  kRefused = -8,
  kUnknownTransaction = -9,
  kTooManyConnections = -10,
  kNotLoggedOn = -11,
  kAlreadyAdded = -13,
  kSnapshotNotUsed = -17,
  kTimeout = -18,
  kNoMoreData = -19,
  kConnectionLost = -20,
  kNotSupported = -34,
};

class System : public ActivityHost {
public:
  static System& Instance();

  MarketClock Clock;
  Faults Switches;
  CallLog Log;

  // The current market, loaded on first use. Throws std::runtime_error when it cannot be read.
  std::shared_ptr<MarketState> CurrentMarket();
  // Replaces the market (empty path: the default one) and loses every open connection.
  void LoadMarket(const std::string& Path);

  std::shared_ptr<Session> Find(int32_t Index);
  // The lowest free index, -1 when all are taken.
  int32_t Reserve();
  void Attach(std::shared_ptr<Session> S);
  void Release(int32_t Index);

  // A text that stays valid as long as the process runs (interned).
  const char* Keep(const std::string& Text);
  // The text a fault switch gave its code, so that the error-text entry points
  // know it; a switch without a text brings back the library's own.
  void RememberErrorText(int32_t Code, const std::string& Text);
  void ForgetErrorTexts();
  const char* ErrorText(int32_t Code, const std::string& Language);

  static std::string LibraryFolder();

  ActivityTarget CurrentTarget() override;
  void Record(const ActivityAction& Action, int64_t Micros) override;

private:
  System();
  int fDefaultActivity = 0;  // orders a second, from ZYNSRL_SIM_ACTIVITY
  std::mutex fMutex;
  std::shared_ptr<MarketState> fMarket;
  std::map<int32_t, std::shared_ptr<Session>> fSessions;
  std::set<int32_t> fReserved;
  std::set<std::string> fKept;
  std::map<int32_t, const char*> fErrorTexts;
};

}  // namespace sim
