// The fourteen boards quotes and requests for quotes are entered on, and the
// parameter that restricts a board or security lookup to them. Used by the
// quote, request and accept dialogs.
#pragma once

#include <QString>
#include <QStringList>

#include "table/params.h"

namespace quotes {

// In the trading system's order.
const QStringList& QuoteBoards();

// Within one update of Params: the parameter ParamName (made when missing)
// with Relation and the quote boards appended to its values.
table::TVyxParam* FilterOutQuoteBoards(table::TVyxParams* Params, const QString& ParamName,
                                       table::TVyxRelation Relation);

bool IsQuoteBoard(const QString& BoardID);

}  // namespace quotes
