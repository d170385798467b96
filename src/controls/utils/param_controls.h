// Parameters shown in and read back from the dialogs' lookup combos and number
// edits: a dialog fills its controls from a context's parameters and writes
// the user's choice back. User-interface thread only.
#pragma once

#include <QString>

#include "table/table_fwd.h"

namespace controls {

class TCustomVyxLookupCombo;
class TCustomZarelNumberEdit;

// Whether the combo's key differs from the parameter's value; an unassigned or
// null key is empty, and so is an absent parameter or one without a value.
bool LookupDiffersFromParam(table::TVyxParam* Param, TCustomVyxLookupCombo* Lookup);
// Whether the edit's number differs from the parameter's value; an edit
// without a valid number equals only an absent or valueless parameter.
bool NumberEditDiffersFromParam(table::TVyxParam* Param, TCustomZarelNumberEdit* Edit);

// The combo shows the named parameter's value (true), or nothing (false).
bool ParamToLookup(table::TVyxParams* Params, const QString& Name, TCustomVyxLookupCombo* Lookup);
// The combo's key into the named parameter (poFirmId with FirmId, else
// poNoLookup added); an empty key deletes the parameter.
void LookupToParam(table::TVyxParams* Params, const QString& Name, TCustomVyxLookupCombo* Lookup, bool FirmId);
// The edit shows the named parameter's value (true), or is emptied (false).
bool ParamToNumberEdit(table::TVyxParams* Params, const QString& Name, TCustomZarelNumberEdit* Edit);
// The edit's number into the named parameter; no valid number deletes it.
void NumberEditToParam(table::TVyxParams* Params, const QString& Name, TCustomZarelNumberEdit* Edit);

// Detaches and frees the view the combo lists. A table's primary view is the
// table's own: that fails an assertion and the view stays.
void FreeVyxLookup(TCustomVyxLookupCombo* Lookup);

}  // namespace controls
