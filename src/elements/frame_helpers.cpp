/*
 * Turns table rows, columns and parameters into text, looks keys up in views and tables, and
 * builds and styles the widgets that element frames place on themselves. The routines are free
 * functions that keep no state between calls, so they may be called in any order. The row and view
 * readers take null pointers and answer with an empty or zero result, whereas DialogTable throws.
 * Widgets made here belong to the parent passed in; the pointer returned is for use, not for
 * deletion.
 */
#include "elements/frame_helpers.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QEvent>
#include <QLineEdit>
#include <QTime>
#include <QTimer>
#include <cmath>

#include "connection/session/facade.h"
#include "foundation/text/translator.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/engine_dialog.h"
#include "transactions/price_frames.h"

namespace elements {

QTime TimeOfDay(rtl::TDateTime Value) {
  // A date-time that is no number of days (an infinity from a broken field)
  // would decode to nonsense; it is a value that cannot be shown.
  if (!std::isfinite(Value) || std::fabs(Value) > 2958466.0)
    throw rtl::EConvertError(QStringLiteral("Invalid argument to time encode"));
  int hour, minute, second, msec;
  rtl::DecodeTime(Value, hour, minute, second, msec);
  // Milliseconds are dropped, not rounded: 10:15:30.900 gives 10:15:30.
  return QTime(hour, minute, second);
}

QString RowText(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  return Row && Column && !Row->GetIsNullC(Column) ? Row->GetDataC(Column).ToString() : QString();
}

// A null Row yields a null column, which the overload above turns into an empty string, as it does
// for a name the table lacks.
QString RowText(table::TVyxRecord* Row, const QString& Column) {
  return RowText(Row, Row ? Row->Table()->Columns()->Find(Column) : nullptr);
}

rtl::Variant RowValue(table::TVyxRecord* Row, const char* Column) {
  table::TVyxColumn* column = Row ? Row->Table()->Columns()->Find(QString::fromLatin1(Column)) : nullptr;
  // Unlike RowText this hands on the variant itself, so a caller can still tell null from empty
  // text.
  return column ? Row->GetDataC(column) : rtl::Variant::Null();
}

bool IsBlank(const rtl::Variant& Value) { return Value.IsNull() || Value.IsEmpty() || Value.ToString().isEmpty(); }

QString ParamText(table::TVyxParams* Params, const QString& Name) {
  if (Params == nullptr || Params->Find(Name) == nullptr) return QString();
  const rtl::Variant value = Params->Get(Name);
  return value.IsNull() || value.IsEmpty() ? QString() : value.ToString();
}

// Compares cell text exactly, row by row, so the cost grows with the view. An empty Value is
// refused first because RowText gives empty text for null cells, and they would otherwise count as
// a match.
bool ViewHoldsKey(table::TVyxView* View, table::TVyxColumn* Column, const QString& Value) {
  if (View == nullptr || Column == nullptr || Value.isEmpty()) return false;
  table::TVyxViewRecords* rows = View->Records();
  for (int i = 0; i < rows->Count(); ++i)
    if (RowText(rows->GetItem(i), Column) == Value) return true;
  return false;
}

bool TableHoldsKey(table::TVyxTable* Table, table::TVyxColumn* Column, const QString& Value) {
  if (Table == nullptr || Column == nullptr || Value.isEmpty()) return false;
  table::TVyxTableRecordList* rows = Table->Records();
  for (int i = 0; i < rows->Count(); ++i)
    if (RowText(rows->GetRecord(i), Column) == Value) return true;
  return false;
}

table::TVyxTable* DialogTable(transactions::TdlgBaseHB* Dialog, const char* Name) {
  table::TVyxStore* store = Dialog->Store();
  table::TVyxTable* found = store ? store->Tables()->FindTable(QString::fromLatin1(Name)) : nullptr;
  // A dialog without a store ends here too, so the pointer returned is never null; Dialog itself
  // must not be null.
  if (found == nullptr) throw rtl::Exception(QStringLiteral("Item named \"%1\" not found").arg(QLatin1String(Name)));
  return found;
}

int ViewCount(table::TVyxView* View) { return View ? View->Records()->Count() : 0; }

QString ExpandBankAcc(const QString& Text) {
  bool expanded = false;
  try {
    return foundation::Translator().ExpandVariables(Text, QStringLiteral("TfrmTransElemTrdAcc"), QString(), expanded);
  } catch (const rtl::Exception&) {
    // Fallback when the translator throws: both spellings are replaced in a copy, so "${Bankacc}
    // account" becomes "Bank account".
    QString plain = Text;
    return plain.replace(QLatin1String("${Bankacc}"), QLatin1String("Bank"))
        .replace(QLatin1String("${bankacc}"), QLatin1String("bank"));
  }
}

QLabel* AddFrameLabel(QWidget* Parent, const char* Name, const QString& Text, QRect Bounds) {
  auto* label = new QLabel(Text, Parent);  // owned by Parent
  label->setObjectName(QString::fromLatin1(Name));
  label->setGeometry(Bounds);
  return label;
}

QCheckBox* AddFrameCheckBox(QWidget* Parent, const char* Name, const QString& Text, QRect Bounds) {
  auto* box = new QCheckBox(Text, Parent);  // owned by Parent
  box->setObjectName(QString::fromLatin1(Name));
  box->setGeometry(Bounds);
  return box;
}

controls::TVyxLookupCombo* AddFrameLookup(QWidget* Parent, const char* Name, const QString& Key, const QString& Fields,
                                          controls::TVyxLookupComboStyle Style, int MaxLength, QRect Bounds) {
  auto* lookup = new controls::TVyxLookupCombo(Parent);  // owned by Parent
  lookup->setObjectName(QString::fromLatin1(Name));
  lookup->setGeometry(Bounds);
  lookup->SetKeyField(Key);
  lookup->SetListFields(Fields);
  lookup->SetStyle(Style);
  // With 0 the lookup keeps the limit it was created with.
  if (MaxLength > 0) lookup->setMaxLength(MaxLength);
  return lookup;
}

QLineEdit* AddFrameEdit(QWidget* Parent, const char* Name, int MaxLength, QRect Bounds) {
  auto* edit = new QLineEdit(Parent);  // owned by Parent
  edit->setObjectName(QString::fromLatin1(Name));
  edit->setMaxLength(MaxLength);
  edit->setGeometry(Bounds);
  return edit;
}

namespace {

// Selects after the focus event: a mouse press that gave the focus would
// otherwise put the caret where it landed and drop the selection.
class TSelectOnEntry : public QObject {
public:
  explicit TSelectOnEntry(QLineEdit* Edit) : QObject(Edit) {}

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // The edit is the timer's context object, so a selection still pending when the edit is
    // destroyed is dropped instead of touching freed memory.
    if (Event->type() == QEvent::FocusIn)
      if (auto* edit = qobject_cast<QLineEdit*>(Watched)) QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    // False lets the edit go on to handle the event itself.
    return false;
  }
};

}  // namespace

// Each call installs a further filter, so one call per edit is enough.
void SelectAllOnEntry(QLineEdit* Edit) { Edit->installEventFilter(new TSelectOnEntry(Edit)); }  // owned by the edit

void SetUnderline(QLabel* Label, bool On) {
  QFont font = Label->font();
  font.setUnderline(On);
  Label->setFont(font);
}

bool ShowLimitLabel(QLabel* Label, bool Defined, const QString& Text, uint32_t Color,
                    const QString& NotDefined, const QString& SavedHint) {
  if (!Defined) {
    Label->setText(NotDefined);
    transactions::detail::SetLabelColor(Label, transactions::InfoLabelColor());
    Label->setToolTip(QString());
    Label->unsetCursor();
    // The other branch leaves the underline as it stands, so turning it on is up to the caller.
    SetUnderline(Label, false);
  } else {
    Label->setText(Text);
    transactions::detail::SetLabelColor(Label, Color);
    Label->setToolTip(SavedHint);
    Label->setCursor(Qt::PointingHandCursor);
  }
  Label->setVisible(true);
  return Defined;
}

marketdata::IIvraFacade* FacadeOf(transactions::TdlgBaseHB* Dialog) {
  marketdata::IIvraFacade* facade = Dialog ? Dialog->Manager() : nullptr;
  // A null Dialog is accepted and goes straight to the program's facade.
  return facade ? facade : marketdata::IvraFacade();
}

}  // namespace elements
