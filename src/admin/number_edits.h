// The number edits of the administration dialogs: one made with its format,
// decimals, longest text and spin step, and one shown from a row's column.
#pragma once

#include "controls/edit/number_edit_model.h"

class QWidget;

namespace controls {
class TZarelNumberEdit;
}
namespace table {
class TVyxColumn;
class TVyxRecord;
}  // namespace table

namespace admin {

controls::TZarelNumberEdit* NewNumberEdit(QWidget* Parent, const char* Name, controls::TNumberEditFormat Format,
                                          int Decimals, int MaxLength, double Step);
// The column's value of the row, in the edit's own format; emptied without
// a row, without the column or for a null value.
void ShowColumn(controls::TZarelNumberEdit* Edit, table::TVyxRecord* Row, table::TVyxColumn* Column);

}  // namespace admin
