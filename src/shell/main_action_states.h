// The enabled, visible and checked states of the main window's own commands,
// recomputed on every idle pass from the session, the active window and the
// profile; the run-time items of "&Move to Sheet", "&Mark With" and the
// window list go while the session is neither ready nor offline.
// Bind finds the catalogue's actions once; a pass then reads the window's
// facts once (IActionStateHost) and decides each action in a few
// comparisons, allocating nothing, and writes a state only when it changes.
// User-interface thread only.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "table_actions/market_type.h"

class QAction;
class QMenu;

namespace foundation {
class TActionList;
}

namespace table {
class IVyxBrowser;
}

namespace shell {

// What a pass reads of the main window, filled by the host in one call.
struct TActionStateInputs {
  // The session.
  int ClientState = 0;             // the principal client's state; 4: logged on
  bool Initialized = false;        // the session's initialisation has finished
  bool InitNone = true;            // no initialisation has started
  bool Offline = false;            // an offline session
  bool OfflinePending = false;     // a switch to offline is pending
  bool ConnectAttempted = false;   // the principal client has attempted a connection
  bool OfflineLogging = false;     // logging is on (for the offline server information)
  bool ClientUpToDate = true;      // no program update is waiting
  bool FoOrCommodity = false;      // the session's market types include mktFO or mktCommodity
  table::TVyxMarketTypes Markets;  // the session's market types; none without a session
  uint32_t OrderMethods = 0;       // the order methods the selected boards offer together
  // The profile and the classes the edition set.
  bool ValueSetsWritable = false;
  bool UseValueSets = false;
  bool ValidationReadOnly = false; // the profile's TransValidationFileReadOnly
  bool SetupClass = false;
  bool AboutClass = false;
  bool FullScreen = false;
  bool AllowSnapshot = false;
  bool TradeTimeConfirmation = false;  // TRADETIME has its confirmation column
  // The window manager.
  bool WindowActive = false;       // a window is active
  bool ChartActive = false;        // the active window is a chart
  bool Duplicatable = false;       // the active child's class may be copied
  bool Closable = false;           // the active window's caption has the close button
  bool OnTopSheet = false;         // the active window is on the always-on-top sheet
  bool ManagerRegular = false;     // the window manager is in its regular state
  int SheetWindows = 0;            // windows of the active sheet
  std::array<bool, 5> CanChooseLayer{};  // by sheet-action tag
  bool SecuritySource = false;     // the active window offers securities
  // The active table window, none when none is active, and its filter.
  table::IVyxBrowser* Browser = nullptr;
  bool FilterHasParams = false;
  bool FilterActive = false;
  bool ColumnFilterable = false;   // its context allows filters and the focused column takes one
};

class IActionStateHost {
public:
  virtual ~IActionStateHost() = default;
  // Fills Inputs; called once per pass, so it should itself be cheap.
  virtual void ReadActionStates(TActionStateInputs& Inputs) = 0;
};

// The menus whose items are built at run time.
struct TRunTimeMenus {
  QMenu* MoveToSheet = nullptr;
  QMenu* MarkWith = nullptr;
  // The window list follows the item named "WindowListSeparator".
  QMenu* Window = nullptr;
};

class TMainActionStates {
public:
  // The actions the pass decides, by catalogue name.
  enum TId : uint8_t {
    idFilterActive, idFilterBuilder, idFilterColumn, idIncludeSecsInValueSet, idPreferences, idSetupSheets,
    idNewSheet, idUseValueSets, idExcludeSecsFromValueSet, idDesktopLoad, idTableFind, idExportToFile,
    idExportToClipboard, idNextSheet, idPrevSheet, idFirstSheet, idLastSheet, idBackSheet, idViewTransParams,
    idSetupStyles, idHelpAbout, idValidationSetup, idValidationAdd, idValidationEdit, idValidationDelete,
    idValidationDeleteAll, idFull_Screen, idSecTotals, idScheduleAppend, idScheduleModify, idScheduleRemove,
    idCopyWindow, idCloseWindow, idUpdateReminder, idServerInfo, idRearrangeWindows, idTileWindows,
    idCascadeWindows, idCopyObject, idCopyCell, idAlwaysOnTop, idAdminTimeSet, idAdminTimeEdit,
    idAdminTimeChangeTime, idAdminTimeConfirm, idAdminTimeReset, idSaveSessionSnapshot, idAdminTimeSecNormal,
    idAdminTimeSecClose, idCount
  };
  static const char* Name(TId Id);

  // Finds the actions in List (an action List lacks is skipped) and the
  // windows' tables of the browse actions the rules compare with.
  void Bind(const foundation::TActionList& List, const TRunTimeMenus& Menus);
  // The role of the logged-on user (ActionRoleCode's form; empty: none yet):
  // the catalogue's actions limited to other roles are hidden at once and
  // stay hidden.
  void SetUserRole(const QString& Role);
  // Hides again the actions of other roles, after the rights showed them.
  void HideForeignRoles();
  // The rights decided every action's visibility anew: what the pass hid
  // for the market or the order methods is the rights' again until the next
  // pass.
  void RightsApplied();
  // Whether the action at Index of the bound list is decided by the pass
  // alone, so that the list's generic update leaves it.
  bool Decides(int Index) const { return Index >= 0 && Index < int(fDecided.size()) && fDecided[Index]; }

  // One pass.
  void Refresh(IActionStateHost& Host);

private:
  // The window the active table window is, by its table.
  enum TWindow : uint8_t { wnOther, wnSecs, wnFoundSecs, wnTransLog, wnValidation, wnSchedule, wnTradeTime, wnCount };

  void RemoveRunTimeItems();

  const foundation::TActionList* fList = nullptr;
  std::array<QAction*, idCount> fActions{};
  std::array<QString, wnCount> fTables;  // the table of each window kind
  TRunTimeMenus fMenus;
  std::vector<bool> fDecided;            // by index in the bound list
  std::vector<QAction*> fRoleLimited;    // the catalogue's actions limited to roles
  std::vector<bool> fRoleAllowed;        // for the user's role, same order
  std::vector<bool> fRoleHidden;         // hidden by the pass for the role alone
  std::array<bool, idCount> fIdAllowed{};
  // The table actions bound to a market or to order methods, tested on
  // every pass after the roles and rights: by their market (mktNone: never)
  // and by whether a selected board offers one of their order methods.
  std::vector<QAction*> fGated;
  std::vector<bool> fGateRoleAllowed;    // for the user's role, same order
  std::vector<bool> fGateHidden;         // hidden by the pass for the market or the methods
};

}  // namespace shell
