// What a session does once the logon succeeded: it reads the interface
// description the library returned, decides the session's markets, builds or
// binds the in-memory store, prepares the user's role and settings, and then
// follows the user data of the users table (name, role, session identifier,
// heartbeat) and the trading-system language.
// TLogonStore holds one client's description and is the client's store
// neighbour (IClientStore), composed by the facade with the other neighbours.
// Threading: everything runs on the user-interface thread. A failure while the
// store is bound fails the connect job with -13 and is raised again for the
// client's fatal report; what was built before stays until the next connect.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "connection/session/client_neighbours.h"
#include "connection/library/jobs.h"
#include "marketdata/description/message.h"
#include "rtl/ref.h"
#include "table/table_fwd.h"
#include "table_actions/market_type.h"

namespace marketdata {
class TSecurityAttributeList;
class TUsersTable;
class TValueSets;
class TZarelIface;
}  // namespace marketdata

namespace connection {

class TZynClient;

// The connect job's code when OnCanConnect refuses the session.
inline constexpr TZynResult kZynConnectRejected = -100;

// The store's neighbours, given whole when it is made. The null bases do
// nothing, or what the program does alone (their comments say which); the
// facade's client parts derive from them.

// The session group: the executor of the client's group.
class ILogonGroup {
public:
  virtual ~ILogonGroup() = default;
  // The identifiers of every session (the principal's description serves all).
  virtual QStringList SessionIDs(TZynClient& Client) = 0;
  // The executor's security attributes.
  virtual marketdata::TSecurityAttributeList* SecProps() = 0;
  // The principal session's description, for a further session to bind to.
  virtual marketdata::TZarelIface* PrincipalIface() = 0;
  // A loaded table: the opened-table record with its handle, the refresh bookkeeping.
  virtual void LoadedTableBookkeeping(TZynClient& Client, TZarelLoadTableJob& Job) = 0;
  // Runs a transaction (principal, no callback, no flags).
  virtual void ExecuteTransaction(TZynClient& Client, marketdata::TZarelMessage* Transaction,
                                  const QStringList& Params) = 0;
  // A cached table of session scope marks the session's refresh as pending.
  virtual void MarkRefreshPending(TZynClient& Client) = 0;
};

// The client's table cache.
class ILogonCache {
public:
  virtual ~ILogonCache() = default;
  // Takes the connect job's metadata.
  virtual void TakeCacheMetadata(TZynClient& Client, TZarelConnectJob& Job) = 0;
  // Offline mode: every table becomes storable.
  virtual bool OfflineMode() = 0;
  // Loads the transactions table (principal, main store).
  virtual void LoadCachedTransactions(TZynClient& Client) = 0;
};

// The client's clock and statistics.
class ILogonClock {
public:
  virtual ~ILogonClock() = default;
  // Watch the gateway's slowdown (the description has SYSTIME with its gateway time).
  virtual void WatchGatewaySlowdown(bool Watch) = 0;
  virtual void SetCheckGWSlowdown(bool Check) = 0;
  // A SYSTIME row (refresh interval in whole seconds); whether the clock has
  // a trading-system time afterwards.
  virtual bool UpdateClockFromRow(TZynClient& Client, table::TVyxRecord* Row, int RefreshSeconds) = 0;
  // The statistics and the job queue take the description.
  virtual void ShareIface(TZynClient& Client, marketdata::TZarelIface* Iface) = 0;
};

// The program around the store: its value sets, status line, settings,
// profile, edition and language.
class ILogonProgram {
public:
  virtual ~ILogonProgram() = default;
  virtual marketdata::TValueSets* ValueSets() = 0;
  // The status text while the store is made (an empty text ends it).
  virtual void StatusText(TZynClient& Client, const QString& Text) = 0;
  // Whether the edition supports more than one market.
  virtual bool MultiMarketEdition() = 0;
  // The settings manager switches to the logged-on user.
  virtual void SwitchSettingsUser(const QString& UserID) = 0;
  // The application title loses its "MarketName" element.
  virtual void RemoveMarketNameTitle() = 0;
  // The profile's RefreshInterval (seconds) and CheckGWSlowdown, when it has them.
  virtual std::optional<double> ProfileRefreshInterval() = 0;
  virtual std::optional<bool> ProfileCheckGWSlowdown() = 0;
  // The edition's markets.
  virtual table::TVyxMarketTypes SupportedMarkets() = 0;
  // The client's table-overflow handler.
  virtual void TableOverflow(marketdata::TZarelMessage* Table) = 0;
  // A cached validation table updates its securities' validation flags.
  virtual void UpdateValidationFlags(marketdata::TZarelMessage* Table) = 0;
  // The terminal's language letter.
  virtual char16_t DesiredHBLanguage() = 0;
};

struct TLogonStoreNeighbours {
  ILogonGroup& Group;
  ILogonCache& Cache;
  ILogonClock& Clock;
  ILogonProgram& Program;
};

// A session alone: its own identifier, no attributes or principal, and a
// transaction goes straight to the client's queue.
class TNullLogonGroup : public ILogonGroup {
public:
  QStringList SessionIDs(TZynClient& Client) override;
  marketdata::TSecurityAttributeList* SecProps() override { return nullptr; }
  marketdata::TZarelIface* PrincipalIface() override { return nullptr; }
  void LoadedTableBookkeeping(TZynClient&, TZarelLoadTableJob&) override {}
  void ExecuteTransaction(TZynClient& Client, marketdata::TZarelMessage* Transaction,
                          const QStringList& Params) override;
  void MarkRefreshPending(TZynClient&) override {}
};

class TNullLogonCache : public ILogonCache {
public:
  void TakeCacheMetadata(TZynClient&, TZarelConnectJob&) override {}
  bool OfflineMode() override { return false; }
  void LoadCachedTransactions(TZynClient&) override {}
};

class TNullLogonClock : public ILogonClock {
public:
  void WatchGatewaySlowdown(bool) override {}
  void SetCheckGWSlowdown(bool) override {}
  bool UpdateClockFromRow(TZynClient&, table::TVyxRecord*, int) override { return false; }
  void ShareIface(TZynClient&, marketdata::TZarelIface*) override {}
};

// What the program does alone: the client's indicator shows the status, the
// edition's supported set decides, the installed settings manager switches,
// the catalogue text "HBLanguage" (else the current language's first letter)
// is the language; no value sets, no profile values, no title, no overflow
// or validation handling.
class TNullLogonProgram : public ILogonProgram {
public:
  marketdata::TValueSets* ValueSets() override { return nullptr; }
  void StatusText(TZynClient& Client, const QString& Text) override;
  bool MultiMarketEdition() override;
  void SwitchSettingsUser(const QString& UserID) override;
  void RemoveMarketNameTitle() override {}
  std::optional<double> ProfileRefreshInterval() override { return std::nullopt; }
  std::optional<bool> ProfileCheckGWSlowdown() override { return std::nullopt; }
  table::TVyxMarketTypes SupportedMarkets() override;
  void TableOverflow(marketdata::TZarelMessage*) override {}
  void UpdateValidationFlags(marketdata::TZarelMessage*) override {}
  char16_t DesiredHBLanguage() override;
};

// The null bases together, for a store of its own (benchmarks, tests).
struct TLogonStoreAlone {
  TNullLogonGroup Group;
  TNullLogonCache Cache;
  TNullLogonClock Clock;
  TNullLogonProgram Program;
  TLogonStoreNeighbours Neighbours() { return {Group, Cache, Clock, Program}; }
};

// The markets of a trading system by its letter.
table::TVyxMarketTypes MarketsOfSystem(char SystemID, bool HasFOSecTypes);

class TLogonStore : public IClientStore {
public:
  explicit TLogonStore(const TLogonStoreNeighbours& aNeighbours);
  ~TLogonStore();
  TLogonStore(const TLogonStore&) = delete;
  TLogonStore& operator=(const TLogonStore&) = delete;

  // Builds the store after a successful connect job; may fail the job.
  // IClientStore: the store built after logon; the description it bound.
  void CreateVyxStore(TZynClient& Client, TZarelConnectJob& Job) override;
  marketdata::TZarelIface* Market(TZynClient&) override { return fIface.get(); }
  // Reads the description; false (the job failed with -21) when the session's
  // markets and the edition's have none in common.
  bool LoadStructure(TZynClient& Client, TZarelConnectJob& Job);
  // Decodes a successful load-table job's data into its table.
  void HandleLoadedTable(TZynClient& Client, TZarelLoadTableJob& Job);
  // A table the cache loaded: the same follow-up by its kind.
  void HandleCachedTable(TZynClient& Client, marketdata::TZarelMessage* Message);
  // User name and role from the users table; posts 2026 to the client.
  void UserTypeKnown(TZynClient& Client, marketdata::TUsersTable& Users);
  // Stores a changed identifier and posts 2032; an empty one fails an assertion.
  void SetSessionUID(TZynClient& Client, const QString& Value);
  void ChangeLanguage(TZynClient& Client, char16_t Letter);
  char16_t DesiredHBLanguage() const;
  // A SYSTIME row: the clock takes it, then the language may follow.
  void SysTimeRow(TZynClient& Client, table::TVyxRecord* Row);

  marketdata::TZarelIface* Iface() const { return fIface.get(); }
  // Frees the description (the session ended for good).
  void FreeIface();
  // Unbinds the description from the client's neighbours, then frees it.
  void DropIface(TZynClient& Client);

private:
  class UsersObserver;
  class Host;

  void Bind(TZynClient& Client, TZarelConnectJob& Job);
  void SetupHeartbeatAndUsers(TZynClient& Client);
  void FillUserTypes(TZynClient& Client);
  void UsersRowChanged(TZynClient& Client, table::TVyxRecord* Row);
  bool MultiMarket() const;

  TLogonStoreNeighbours fNeighbours;
  rtl::Ref<Host> fHost;
  std::unique_ptr<marketdata::TZarelIface> fIface;
  rtl::Ref<marketdata::IMessageObserver> fUsersObserver;
  rtl::Ref<marketdata::IMessageObserver> fSysTimeObserver;
};

}  // namespace connection
