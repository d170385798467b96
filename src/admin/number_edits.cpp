/*
 * Creates number edits and fills them from table rows, choosing the reading function by the edit's
 * format.
 */
#include "admin/number_edits.h"

#include <QString>

#include "controls/edit/number_edit.h"
#include "table/record.h"
#include "table/record_helpers.h"

namespace admin {

controls::TZarelNumberEdit* NewNumberEdit(QWidget* Parent, const char* Name, controls::TNumberEditFormat Format,
                                          int Decimals, int MaxLength, double Step) {
  // The parent owns the edit through Qt's object tree, so callers do not delete it.
  auto* edit = new controls::TZarelNumberEdit(Parent);
  edit->setObjectName(QString::fromLatin1(Name));
  edit->SetFormat(Format);
  edit->SetPrecision(Decimals);
  edit->SetMaxLength(MaxLength);
  edit->SetIncrement(Step);
  return edit;
}

void ShowColumn(controls::TZarelNumberEdit* Edit, table::TVyxRecord* Row, table::TVyxColumn* Column) {
  // A null is shown as an empty edit, which keeps it distinct from a stored zero.
  if (!Row || !Column || Row->GetIsNullC(Column)) {
    Edit->Clear();
    return;
  }
  // The format given to NewNumberEdit selects the type here, so a fixed-point value is not passed
  // through a double.
  switch (Edit->Format()) {
    case controls::nefInteger: Edit->SetAsInteger(table::AsInt64(Row, Column)); break;
    case controls::nefFixed: Edit->SetAsFixed(table::AsFixed(Row, Column)); break;
    case controls::nefFloat: Edit->SetAsFloat(table::AsDouble(Row, Column)); break;
  }
}

}  // namespace admin
