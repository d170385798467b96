// What the edition's main window adapts when a session is prepared and
// opened: the tables the account windows show, the computed firm codes and
// client-code links of the store, the one-market list of a clearing session,
// the relations between the edition's table windows, the bank-account filter's
// relations and lookup, the menus by the user's access groups, and the
// profile options applied at session open and after a settings change.
// TfmMain calls these from its session hooks (session_setup.cpp holds both);
// they take what they work on as arguments so that a store of a test does.
// User-interface thread only.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <span>

#include "foundation/style/color_schemes.h"
#include "table/table_fwd.h"

class QAbstractButton;
class QAction;
class QMenu;

namespace controls {
class TCustomImageList;
class TVyxBrowseAction;
class TVyxContextAction;
}  // namespace controls
namespace marketdata {
class TZarelIface;
}  // namespace marketdata
namespace table {
class TCustomFilter;
}  // namespace table
namespace windows {
class TMasterPeer;
class TRelationsManager;
}  // namespace windows

namespace edition {

class TKVProfile;

// The main window's action of a name (catalogue or data module); none when
// the program has none.
using TActionFinder = std::function<QAction*(const QString& Name)>;

// ---- Creation ----

inline constexpr foundation::TAlphaColor kNegativeForeColor = 0xFFFF2B05;
// The colour item "Negative" of the action's colours: the fore colour alone
// is specified, and it is kNegativeForeColor. Made when missing.
void SetNegativeColor(controls::TVyxContextAction* Action);
// The windows whose negative figures are coloured so.
const QStringList& NegativeColorActions();

// The images the main window's own list takes from the image module's, in order.
std::span<const int> MainImageIndexes();
// Each listed image of Source appended to Target in order; an index Source
// does not hold appends an empty image, so that later ones keep their places.
void CopyMainImages(const controls::TCustomImageList& Source, std::span<const int> Indexes,
                    controls::TCustomImageList& Target);

// ---- Initial tables and the store ----

// MARKETS holds the one row of the stocks and bonds market. False when the
// table is missing or the row could not be stored (the error is logged, the
// row freed, the session goes on without it).
bool AddOneMarket(table::TVyxStore* Store);
// The column's visibility becomes viNothing when the table and column exist.
void HideColumn(table::TVyxStore* Store, const QString& Table, const QString& Column);
// The account windows show the clearing system's risk tables where the store
// holds them, else the ordinary tables; each pair decided on its own.
void SelectRiskTables(table::TVyxStore* Store, const TActionFinder& Actions);

// The FIRMCODE of every FIRMS row, with the table's notifications held back
// until all are posted: the five characters of FIRMID from the third for a
// firm of TYPE 0x2000 or 0x4000 on Exchange (none: no firm), else FIRMID.
void FillFirmCodes(table::TVyxStore* Store, const QString& Exchange);
// CLIENTCODE of every table but the local packet tables ("SYS_PKT_", any
// case) becomes a foreign key to CLIENTCODES.CLIENTCODE.
void LinkClientCodes(table::TVyxStore* Store);

// ---- Relations ----

// The master's windows lead the security windows by "SECBOARD,SECCODE".
void AddSecurityRelations(windows::TRelationsManager& Relations, controls::TVyxBrowseAction* Master,
                          const TActionFinder& Actions);
// The firm windows under the firm filter's master; for an administrator the
// received deals and quotes show nothing until a firm is chosen (a DEALNO or
// QUOTENO of -1 stands in, neither shown nor stored).
void AddFirmRelations(windows::TMasterPeer* FirmMaster, bool Admin, const TActionFinder& Actions);
// The flag mffDisabled of Field of each action's table to load (else its
// table) in the interface description, set or cleared; a missing table or
// field is left alone.
void SetFieldDisabled(marketdata::TZarelIface* Iface, const QList<controls::TVyxBrowseAction*>& Actions,
                      const QString& Field, bool Disabled);

// ---- The bank-account filter ----

// The windows the bank-account filter narrows, by BANKACCID.
const QStringList& BankAccDetailActions();
// The master peer of BankAcc by BANKACCID with every detail linked; none
// without the action.
windows::TMasterPeer* AddBankAccRelations(windows::TRelationsManager& Relations, controls::TVyxBrowseAction* BankAcc,
                                          const TActionFinder& Actions);
// The lookup's list fields for the bank-account table: the account, then the
// texts of its firm, type and pool where the table has those columns (a
// column without its text column is listed as it is).
QString BankAccLookupFields(table::TVyxTable* BankAccs);
// Whether Row is listed: every row without a filter.
bool BankAccFilterAccepts(const table::TCustomFilter* Filter, table::TVyxRecord* Row);
// The link and lower-level buttons, released, usable only while the filter applies.
void BankAccFilterChanged(QAbstractButton* Apply, QAbstractButton* Link, QAbstractButton* LowerLevel);

// ---- Profile options ----

// The withdraw-all actions offered in the securities session only while
// ShowWdAll is on (an action of no market stays so). True when ShowWdAll
// differs from Applied, which then takes it: the caller applies the action
// permissions again.
bool ApplyShowWdAll(const QList<QAction*>& Actions, bool ShowWdAll, bool& Applied);
// While received deals are hidden once answered, their STATUS parameter
// (of the action and of every open window of it) is not the user's to
// change. True when DoNotHide differed from Applied, which then takes it.
bool ApplyReceivedNegdealsMode(bool DoNotHide, bool& Applied, const QList<table::TVyxParams*>& StatusOwners);
// An auction signal switched off counts as already shown.
void MarkDisabledAuctionSignals(TKVProfile& Profile);

// ---- Menus ----

// The menus and items the arrangement moves; any may be none.
struct TUserMenus {
  QMenu* ActionMenu = nullptr;
  QMenu* AdminMenu = nullptr;
  QMenu* QueryMenu = nullptr;
  QMenu* ToolsMenu = nullptr;
  QMenu* ClassicTableMenu = nullptr;
  QMenu* ReportsMenu = nullptr;
  QMenu* RecvReportsMenu = nullptr;
  // The sub-menu of the classic market-maker statistics (its item is miClassicMMStatsMenu).
  QMenu* ClassicMMStatsMenu = nullptr;
  QAction* miSendMsg = nullptr;
  QAction* miReportViewRecv = nullptr;
  QAction* miReportViewSent = nullptr;
  QAction* miReportViewGroup = nullptr;
  QAction* miClassicReportViewGroup = nullptr;
  QAction* miAdminWd = nullptr;
  QAction* miAdminWdFirm = nullptr;
  QAction* miAdminWdAll = nullptr;
  QAction* miTrdAccInfo = nullptr;
  QAction* miOrderPacket = nullptr;
  QAction* miToolsSepar1 = nullptr;
  // miClassicMMStats, miClassicMMStatsExt, miClassicMMStatsSep, miClassicMMStatsChamp,
  // miClassicMMStatsClassic, miClassicMMStatsETF, miClassicMMStatsCCP, in this order.
  QList<QAction*> ClassicMMStats;
};

struct TMenuUser {
  bool TransactionsAllowed = false;
  // The OrderPacket action is the user's.
  bool OrderPacket = false;
  bool Admin = false;
  // The extended market-maker statistics are available.
  bool MMStatsExt = false;
};

// Takes the movable items out of the arranged menus and puts back what the
// user's groups call for; an item the program lacks is skipped, a reference
// item missing from its menu puts the item at the menu's end.
void ArrangeMenusForUser(const TUserMenus& Menus, const TMenuUser& User);

}  // namespace edition
