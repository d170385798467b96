// The identity of an unsettled trade (a USTRADES row) as the reports module
// and the settlement dialogs pass it in the parameter "$ROWPTR$": the trade's
// key as text, never a row address. Parameter sets are copied and
// remembered, and a refresh may replace or drop the row before a set is
// used, so the row is looked up again whenever it is needed; text that names
// no present trade gives no row. User-interface thread only.
#pragma once

#include <QString>

#include "table/table_fwd.h"

namespace admin {

// The parameter that names the unsettled trade a dialog opens on.
inline constexpr const char* kRowPtrParam = "$ROWPTR$";

// "<TRADENO>/<BUYSELL>"; empty for no row, a null TRADENO, or a table
// without TRADENO or BUYSELL.
QString UsTradeIdentity(table::TVyxRecord* Row);
// The USTRADES row of Store that Identity names now; nullptr without the
// store, its table or such a row, and for text that is no identity.
table::TVyxRecord* FindUsTrade(table::TVyxStore* Store, const QString& Identity);
// FindUsTrade with the "$ROWPTR$" parameter of Params; nullptr without one.
table::TVyxRecord* UsTradeOfParams(table::TVyxStore* Store, const table::TVyxParams* Params);

}  // namespace admin
