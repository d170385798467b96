// How firms are shown wherever one is picked from a list (the message
// dialog's receivers and firm group, the firm frames): the sort field and the
// list fields by the profile's choice of names instead of identifiers and of
// short firm identifiers. A market whose FIRMS has FIRMNAMEFULL shows that
// longer name wherever FIRMNAME would be.
#pragma once

#include <QString>

#include "table/table_fwd.h"

namespace marketdata {

// Indexed [NamesInsteadOfIds][ShortFirmID].
inline constexpr const char* sFirmOrder[2][2] = {{"FIRMID", "FIRMCODE"}, {"FIRMNAME", "FIRMNAME"}};
inline constexpr const char* sFirmFields[2][2] = {{"FIRMID;FIRMNAME", "FIRMCODE;FIRMNAME"},
                                                  {"FIRMNAME;FIRMID", "FIRMNAME;FIRMCODE"}};

// Text with every FIRMNAME (any case) read as FIRMNAMEFULL when Firms has
// that column; unchanged otherwise, and for a missing table.
QString WithFullFirmName(const QString& Text, table::TVyxTable* Firms);
// The sort field and the list fields of firms for the profile's choice, for Firms.
QString FirmOrder(bool NamesInsteadOfIds, bool ShortFirmID, table::TVyxTable* Firms);
QString FirmFields(bool NamesInsteadOfIds, bool ShortFirmID, table::TVyxTable* Firms);

}  // namespace marketdata
