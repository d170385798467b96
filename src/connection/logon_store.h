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

#include "connection/client_neighbours.h"
#include "connection/zarel_jobs.h"
#include "marketdata/message.h"
#include "rtl/ref.h"
#include "table_actions/market_type.h"

namespace marketdata {
class TSecurityAttributeList;
class TUsersTable;
class TValueSets;
class TZarelIface;
}  // namespace marketdata
namespace table {
class TVyxRecord;
}

namespace connection {

class TZynClient;

// The connect job's code when OnCanConnect refuses the session.
inline constexpr TZynResult kZynConnectRejected = -100;

// The neighbours the logon needs. An unassigned member does nothing (or has
// the default its comment names).
struct TLogonStoreServices {
  // The identifiers of every session (the principal's description serves all);
  // unassigned: the client's own identifier.
  std::function<QStringList()> SessionIDs;
  // The terminal's value sets and the executor's security attributes.
  std::function<marketdata::TValueSets*()> ValueSets;
  std::function<marketdata::TSecurityAttributeList*()> SecProps;
  // The principal session's description, for a further session to bind to.
  std::function<marketdata::TZarelIface*()> PrincipalIface;
  // The table cache takes the connect job's metadata.
  std::function<void(TZynClient&, TZarelConnectJob&)> TakeCacheMetadata;
  // The status text while the store is made (an empty text ends it);
  // unassigned: the client's indicator, when it has one.
  std::function<void(const QString& Text)> StatusText;
  // The clock watches gateway slowdown (the interface has SYSTIME with its
  // gateway time), and takes CheckGWSlowdown.
  std::function<void(bool Watch)> WatchGatewaySlowdown;
  std::function<void(bool Check)> SetCheckGWSlowdown;
  // The clock processes a SYSTIME row (refresh interval in whole seconds);
  // whether it has a trading-system time afterwards.
  std::function<bool(TZynClient&, table::TVyxRecord* Row, int RefreshSeconds)> UpdateClockFromRow;
  // The statistics and the job queue take the description.
  std::function<void(TZynClient&, marketdata::TZarelIface*)> ShareIface;
  // Whether the edition supports more than one market; unassigned: whether
  // its supported set holds more than one.
  std::function<bool()> MultiMarketEdition;
  // The settings manager switches to the logged-on user; unassigned: the
  // application's manager, when one is installed.
  std::function<void(const QString& UserID)> SwitchSettingsUser;
  // The application title loses its "MarketName" element.
  std::function<void()> RemoveMarketNameTitle;
  // The profile's RefreshInterval (seconds) and CheckGWSlowdown.
  std::function<double()> ProfileRefreshInterval;
  std::function<bool()> ProfileCheckGWSlowdown;
  // A loaded table: bind it to the client's refresh, the opened-table record
  // with its handle, the refresh bookkeeping.
  std::function<void(TZynClient&, TZarelLoadTableJob&)> LoadedTableBookkeeping;
  // Runs a transaction through the executor (principal, no callback, no
  // flags); unassigned: the job goes straight to the client's queue.
  std::function<void(TZynClient&, marketdata::TZarelMessage* Transaction, const QStringList& Params)>
      ExecuteTransaction;
  // The edition's markets; unassigned: the start-up's supported set.
  std::function<table::TVyxMarketTypes()> SupportedMarkets;
  // The table cache is in offline mode: every table becomes storable.
  std::function<bool()> OfflineMode;
  // The table cache loads the transactions table (principal, main store).
  std::function<void(TZynClient&)> LoadCachedTransactions;
  // The client's table-overflow handler.
  std::function<void(marketdata::TZarelMessage*)> TableOverflow;
  // A cached validation table updates its securities' validation flags.
  std::function<void(marketdata::TZarelMessage*)> UpdateValidationFlags;
  // A cached table of session scope marks the session's refresh as pending.
  std::function<void(TZynClient&)> MarkRefreshPending;
  // The terminal's language letter; unassigned: the catalogue text
  // "HBLanguage", else the first letter of the current language's name.
  std::function<char16_t()> DesiredHBLanguage;
};

// The markets of a trading system by its letter.
table::TVyxMarketTypes MarketsOfSystem(char SystemID, bool HasFOSecTypes);

class TLogonStore : public IClientStore {
public:
  explicit TLogonStore(TLogonStoreServices aServices = {});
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

private:
  class UsersObserver;
  class Host;

  void Bind(TZynClient& Client, TZarelConnectJob& Job);
  void SetupHeartbeatAndUsers(TZynClient& Client);
  void FillUserTypes(TZynClient& Client);
  void UsersRowChanged(TZynClient& Client, table::TVyxRecord* Row);
  bool MultiMarket() const;

  TLogonStoreServices fServices;
  rtl::Ref<Host> fHost;
  std::unique_ptr<marketdata::TZarelIface> fIface;
  rtl::Ref<marketdata::IMessageObserver> fUsersObserver;
  rtl::Ref<marketdata::IMessageObserver> fSysTimeObserver;
};

}  // namespace connection
