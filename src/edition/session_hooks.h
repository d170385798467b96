// What the edition's main window decides by the user's firm when a session
// is prepared: the REPO-auction firm's deal column and a corporate firm's
// treasury row filters on the new store, the treasury role and its interface
// customisation, which of the catalogue's entries the session offers, and
// what a security row's arrival and change tell. TfmMain calls these from
// its session hooks (session_hooks.cpp holds both); they take what they work
// on as arguments so that a store of a test does. User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "edition/session_setup.h"
#include "marketdata/description/message.h"
#include "table/table_fwd.h"

namespace edition {

class IPositionsServices;
class TKvAuctStats;

// The user's firm as the hooks tell firms apart.
struct TSessionFirm {
  // Firm kind fkCorporate.
  bool Corporate = false;
  // One of the treasury firms (IsKazna), and of them the federal treasury (IsRosKazna).
  bool Treasury = false;
  bool FederalTreasury = false;
  bool RepoAuction = false;
};
// The logged-on user's firm (the edition market must be installed).
TSessionFirm CurrentSessionFirm();

// The role whose permissions and interface customisation a treasury's
// corporate users get.
inline constexpr const char* kTreasuryRole = "CorporateFK";
// A federal treasury's corporate user works under kTreasuryRole.
bool OverridesTreasuryRole(const TSessionFirm& Firm);

// ---- The new store ----

// The REPO-auction firm's deals carry the hidden Boolean SYS_VISIBLE that
// its auction packet marks. False when the Negdeals window has no table in
// the store, or the table refused the column (logged); true when it has it.
bool AddNegdealsVisibleColumn(table::TVyxStore* Store, const TActionFinder& Actions);
// The unsettled trades (USTrades) and the holdings windows' tables (SecPos,
// SecAccountPos, RmHoldDetl, RmHold) show a corporate firm only its own kinds
// of rows; FederalTreasury widens them as the treasury filters do. A table
// shared by two windows is filtered once; a missing one is skipped, and so is
// an unsettled-trades table without SECBOARD or TYPE (logged).
void AppendTreasuryFilters(table::TVyxStore* Store, const TActionFinder& Actions, bool FederalTreasury,
                           IPositionsServices& Accounts);
// The positions module's deposit accounts when it is installed, else no
// account is a deposit one. Lives as long as the program.
IPositionsServices& InstalledPositionsServices();

// ---- Presence of the catalogue's entries ----

// What the presence of the edition's entries depends on.
struct TPresenceFacts {
  TSessionFirm Firm;
  // False for an administrator who loads his own positions only
  // (LoadAllPositions off): the own-position windows are then not offered.
  bool Own = true;
  // The version of the trading system's interface description.
  int InterfaceVersion = -1;
  // The positions module can calculate the unified limit.
  bool CanCalculateUTL = false;
  // The session's store has a table of that name.
  std::function<bool(const QString& Table)> HasTable;
};

struct TActionPresence {
  QString Name;
  bool Present = false;
  // Present only when the window's table also has this column; empty: no column asked.
  QString Column;
};
// The entries of the edition whose presence the session decides, in the
// catalogue's checking order. Each is further hidden when the user's rights
// or the window's table in the store say so (the main window's check).
std::vector<TActionPresence> EditionActionPresence(const TPresenceFacts& Facts);

// ---- Parameter defaults ----

// A parameter whose default is "%" and the bank-account filter's parameter
// name (any case) takes the filter's value while the filter applies; false
// leaves it to the other defaults.
bool ResolveBankAccDefault(table::TVyxParam* Param, const table::TVyxParam* BankAccFilter);

// ---- Drawing ----

// Every table but the books ("...BOOK") whose BUYSELL looks its text up
// shows that text (BUYSELL.TEXT) in the edition's words and colours; every
// table with FIRMID whose ACCOUNT (else TRDACCID) looks up its account
// hints the account on that column and on BANKACCID, with one hinter.
void AttachDrawingHelpers(table::TVyxStore* Store);

// ---- Security rows ----

// A security row on its first arrival (while it is being stored) gets its
// inaccurate-bond flag; an update whose mask has
// TfmMain::kSettleDatesChanged tells the auction statistics (none: nothing to tell).
void SecurityRowChanged(table::TVyxRecord* Row, marketdata::TUpdateReason Reason, marketdata::TUpdateMoment Moment,
                        uint32_t ChangedFields, TKvAuctStats* AuctStats);

}  // namespace edition
