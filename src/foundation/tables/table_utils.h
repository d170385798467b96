// Tests on the table window an action was invoked from: which table it shows,
// whether one row or several rows are chosen; and the market names of market
// types. Action enablers and handlers call these on the user-interface thread.
#pragma once

#include "table/table_fwd.h"
#include "table_actions/market_type.h"

#include <QString>
#include <span>

class QAction;
class QObject;

namespace foundation {

// The market names by type, in the order of the type.
inline constexpr const char* NameOfMarket[table::kMarketTypeCount] = {
    "", "", "???", "???", "???", "???", "GKO", "DEPZ", "???", "???",
};
// The first type whose name equals Name exactly; mktAnything when none does.
table::TVyxMarketType MarketByName(const QString& Name);

// Whether Name equals, exactly, the code (object name) of one of the actions.
bool TableInList(const QString& Name, std::span<QAction* const> Actions);
bool TableInLists(const QString& Name, std::span<QAction* const> First, std::span<QAction* const> Second);
bool TextInArray(const QString& Text, std::span<const QString> Texts);
// Whether the window's context has a table whose name is one of TableNames
// (the tables of the browse actions asked about), ASCII case ignored.
bool SourceInList(table::IVyxBrowser* Window, std::span<const QString> TableNames);

// One row to act on: nothing check-marked, or only the focused row.
bool IsSingleRowContext(table::IVyxBrowser* Window, bool RequireCurrent);
// IsSingleRowContext of an object offering a table window; false for any other.
bool IsSingleRowSource(QObject* Source, bool RequireCurrent);
// Several rows to act on, the focused one among them (or one row, with AllowSingle).
bool IsMultiRowContext(table::IVyxBrowser* Window, bool AllowSingle);
// The row tests together with the window's kind: its context action's code.
bool SingleRowTableIn(table::IVyxBrowser* Window, std::span<QAction* const> Actions);
bool MultiRowTableIn(table::IVyxBrowser* Window, std::span<QAction* const> Actions, bool AllowSingle);

}  // namespace foundation
