// Small routines the element frames of this layer share: a row's or a
// parameter's value as text, a key looked up in a lookup's view, and the
// designed labels and edits of a frame's form, and edits that select their
// text on entry.
#pragma once

#include <QRect>
#include <QString>
#include <cstdint>

#include "controls/edit/lookup_combo.h"
#include "rtl/date_time.h"
#include "rtl/variant.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTime;
class QWidget;

namespace table {
class TVyxColumn;
class TVyxParams;
class TVyxRecord;
class TVyxTable;
class TVyxView;
}  // namespace table
namespace transactions {
class TdlgBaseHB;
}
namespace marketdata {
class IIvraFacade;
}

namespace elements {

// The facade a dialog's clock and loads go through: its own session's, else
// the running program's.
marketdata::IIvraFacade* FacadeOf(transactions::TdlgBaseHB* Dialog);

// Empty for a missing row or column and for a null value.
QString RowText(table::TVyxRecord* Row, table::TVyxColumn* Column);
QString RowText(table::TVyxRecord* Row, const QString& Column);
// The time of day of a date-time, whole seconds; the conversion error for a
// value that is no date-time.
QTime TimeOfDay(rtl::TDateTime Value);
// The value of the row's column of that name; Null without row or column.
rtl::Variant RowValue(table::TVyxRecord* Row, const char* Column);
// Whether a value is unassigned, null or empty text.
bool IsBlank(const rtl::Variant& Value);
// Empty when the parameter is absent or null.
QString ParamText(table::TVyxParams* Params, const QString& Name);
// Whether View lists a row whose Column holds Value.
bool ViewHoldsKey(table::TVyxView* View, table::TVyxColumn* Column, const QString& Value);
// Whether Table, in its natural order, holds a row whose Column holds Value.
bool TableHoldsKey(table::TVyxTable* Table, table::TVyxColumn* Column, const QString& Value);
// The dialog store's table of that name; a frame cannot work without it, so
// a missing one raises the table library's name-not-found error.
table::TVyxTable* DialogTable(transactions::TdlgBaseHB* Dialog, const char* Name);
// The number of rows View lists; 0 without a view.
int ViewCount(table::TVyxView* View);
// "${Bankacc}" of the designed texts, from the translation's variables, or
// the plain word without one.
QString ExpandBankAcc(const QString& Text);
QLabel* AddFrameLabel(QWidget* Parent, const char* Name, const QString& Text, QRect Bounds);
QCheckBox* AddFrameCheckBox(QWidget* Parent, const char* Name, const QString& Text, QRect Bounds);
// A lookup of a frame's form: its key field, shown fields, style and, when
// MaxLength is above 0, its longest text.
controls::TVyxLookupCombo* AddFrameLookup(QWidget* Parent, const char* Name, const QString& Key, const QString& Fields,
                                          controls::TVyxLookupComboStyle Style, int MaxLength, QRect Bounds);
QLineEdit* AddFrameEdit(QWidget* Parent, const char* Name, int MaxLength, QRect Bounds);
// The edit selects its whole text whenever it takes the focus, by mouse too.
void SelectAllOnEntry(QLineEdit* Edit);
void SetUnderline(QLabel* Label, bool On);
// One limit label of the price and rate frames: NotDefined in the info
// colour, without hint or hand cursor, when the limit is not Defined;
// otherwise Text in Color with the saved hint and the hand cursor. The label
// is made visible either way. Returns whether it may be clicked.
bool ShowLimitLabel(QLabel* Label, bool Defined, const QString& Text, uint32_t Color, const QString& NotDefined,
                    const QString& SavedHint);

}  // namespace elements
