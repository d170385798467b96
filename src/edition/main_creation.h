// How the edition's main window is put together when it is created: the
// shell's interface behaviour for the build's markets, the colour items the
// edition's windows start with, the shell's menu items the edition replaces
// and the table windows it shows with its own classes. TfmMain::FormCreate
// (main_creation.cpp) runs the steps in kCreationSteps' order and names each
// in the window's trace as "creation: <step>". User-interface thread only.
#pragma once

#include <QString>
#include <array>

#include "foundation/application/main_window_services.h"
#include "foundation/style/color_schemes.h"
#include "table_actions/market_type.h"

class QAction;
class QMenu;

namespace connection {
class TBoardGroupManager;
}  // namespace connection
namespace marketdata {
class TValueSets;
}  // namespace marketdata
namespace table {
class TVyxStore;
}  // namespace table

namespace edition {

// The creation's steps, in the order they run.
inline constexpr std::array<const char*, 15> kCreationSteps = {
    "interface behaviour", "bank-account tool bar",   "market-maker statistics", "edition storage",
    "shell creation",      "clearing bank account",   "order-book colours",      "OrderbookEQ",
    "admin menu",          "window classes",          "captions and offline",    "negative colours",
    "index colours",       "setup dialog",            "images"};
// The trace text of step Index (0-based).
QString CreationTraceText(int Index);

// The shell's behaviour for a build whose markets are Supported: the
// equities edition offers boards and markets, a build without equities
// (clearing only) neither.
foundation::TInterfaceBehaviour EditionBehaviour(table::TVyxMarketTypes Supported);

inline constexpr foundation::TAlphaColor kTurboModeBackColor = 0xFFFFFFFF;
inline constexpr foundation::TAlphaColor kIndexUpBackColor = 0xFF00FB9E;
inline constexpr foundation::TAlphaColor kIndexUpForeColor = 0xFF000000;
inline constexpr foundation::TAlphaColor kIndexDownBackColor = 0xFFFF2B05;
inline constexpr foundation::TAlphaColor kIndexDownForeColor = 0xFFFFFFFF;

// The colour item Item of the action's colours (made when missing) takes
// the given colours, and only those are specified. An action without
// colours is left alone.
void SetItemColors(QAction* Action, const QString& Item, foundation::TZarelColorValues Specified,
                   foundation::TAlphaColor Back, foundation::TAlphaColor Fore);

// The order book's quick-order header is white; the indexes' rise and fall
// are green and red.
void SetTurboModeColor(QAction* Orderbook);
void SetIndexColors(QAction* Indexes);

// The administrator's menu loses the shell's send-message and message-packet
// items: the edition sends its messages from the action and tools menus.
void RemoveAdminMessageItems(QMenu* AdminMenu);

// The edition's classes of the book windows, by action code.
void RegisterEditionWindowClasses();

// ---- Session hooks ----

// The length a corporate firm's enumeration column gets: twice Length when
// that exceeds Threshold, else Fallback (texts too short for the longer
// treasury captions).
int WidenedEnumLength(int Length, int Threshold, int Fallback);
// The TEXT and DESCRIPTION columns of the buy/sell and trade-type
// enumerations widened so (a missing table or column is skipped).
void WidenCorporateEnums(table::TVyxStore* Store);
// ENUM_BUYSELL gets the string column INFORMATION, 4 x DESCRIPTION's length
// + 4 long, trimmed; false when the table or DESCRIPTION is missing or the
// table refused the column (logged).
bool AddBuySellInformation(table::TVyxStore* Store);
// ENUM_BUYSELL's TEXT loses its renderer, and where the table has
// INFORMATION the rows "B" and "S" get their description with the REPO and
// credit hints: "%s (%s, %s)". Missing rows are skipped.
void FillBuySellInformation(table::TVyxStore* Store);
// The trader's external sets: broker references, match references and
// counterparty accounts.
void AddTraderValueSets(marketdata::TValueSets& Sets);
// The edition's board groups of the board-selection dialog: stocks, bonds
// and funds on the main market, the negotiated and REPO boards by kind, the
// CCP boards by currency. Registered once per program.
void RegisterEditionBoardGroups(connection::TBoardGroupManager& Groups);

}  // namespace edition
