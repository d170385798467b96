// Fault switches and link settings, set by the control API or a scenario file.
// A switch names an entry point (or "*") and a connection index (-1: any),
// optionally narrowed to the calls that name one transaction (trans=, the
// ZynExecTrans family) or concern one table (table=: ZynOpenTable and
// ZynOpenTableAtSnapshot by name, ZynAddTable and ZynCloseTable by the handle's
// table, ZynRefresh when the table is among those added to it); a narrowed
// switch never fires on a call that concerns neither. It fires on the next call, on N calls or on every call: it returns a result code
// and text, loses the connection, holds the call until released or delays it,
// spoils a refresh packet, shortens external data, leaves out the logon's
// replies and firm or refuses the logon ("(11)" password expired, "(12)" invalid
// password). Scenario lines:
//   fault entry=NAME [index=N] [trans=NAME|table=NAME] [times=N|every] result=CODE [text="..."]
//   fault entry=NAME ... lost | hold | delay=MS | packet=too-many-tables|unknown-ref|short-block
//                        | extdata=short|empty | logon=noreplies|expired|badpassword
//   set [connected=N] [session=N] [properties=N] [reconnects=N] [cert=ok|expired|revoked|none]
//       [packetsize=N]
//   clock YYYY-MM-DDTHH:MM:SS[.uuuuuu] [frozen] | clock system
//   gateway lag=SECONDS   (the SYSTIME gateway time trails the engine's by that much)
// and the words handler sources register (handlers/registry.h).
// Thread-safe.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class MarketClock;
struct MarketState;

enum class FaultKind { Result, Lost, Hold, Delay, Packet, ExtData, Logon };

// What a call names, for the switches narrowed to one transaction or table.
struct CallSubject {
  std::string Transaction;
  std::vector<std::string> Tables;
};

struct Fault {
  std::string Entry = "*";
  int32_t Index = -1;
  std::string Transaction;  // empty: any call
  std::string Table;        // empty: any call
  int Remaining = 1;  // -1: every call
  FaultKind Kind = FaultKind::Result;
  int32_t Result = 0;
  std::string Text;  // Windows-1251
  int DelayMs = 0;
  std::string What;  // packet, external-data or logon variant
};

struct LinkSettings {
  std::optional<int32_t> ConnectedTo;
  std::optional<int32_t> SessionId;
  uint32_t Properties = 2;  // secure channel
  int32_t Reconnects = 0;
  std::string Certificate = "ok";
  uint32_t QuvoPacketSize = 0;
};

class Faults {
public:
  void Add(Fault F);
  void Clear();
  // Consumes one firing of the first armed switch of that kind.
  std::optional<Fault> Take(const std::string& Entry, int32_t Index, FaultKind Kind,
                           const CallSubject& Subject = {});
  // Runs the hold and delay switches of a call: blocks while held.
  void Pause(const std::string& Entry, int32_t Index, const CallSubject& Subject = {});
  int Release(const std::string& Entry, int32_t Index);
  int Held() const;

  LinkSettings Settings() const;
  void SetSettings(const LinkSettings& S);

private:
  struct Waiter {
    std::string Entry;
    int32_t Index;
    bool Released = false;
  };
  mutable std::mutex fMutex;
  std::condition_variable fReleased;
  std::vector<Fault> fFaults;
  std::list<Waiter> fWaiters;
  LinkSettings fSettings;
};

// What a scenario line may change: the switches, the clock and the market.
struct ScenarioContext {
  Faults& Switches;
  MarketClock& Clock;
  // The current market, loaded on first use; throws std::runtime_error when it cannot be read.
  std::function<std::shared_ptr<MarketState>()> CurrentMarket;
};

// Applies scenario lines (UTF-8): the built-in commands above and the words
// sources registered (handlers/registry.h). std::runtime_error names the first
// bad line; the lines before it stay applied.
void ApplyScenario(const std::string& Lines, ScenarioContext& Ctx);
// The same on the library's own switches, clock and market.
void ApplyScenario(const std::string& Lines, Faults& F, MarketClock& Clock);

}  // namespace sim
