/*
 * Moves values between table rows or parameters and the controls of a dialog, and sets up number
 * edits and the asset chooser's filter. The helpers keep no state of their own: each reads what it
 * is given and changes the control or parameter set at once. Showing does not bind a control to
 * its data, so a caller repeats the call when the row or the choice changes.
 */
#include "admin/dialog_helpers.h"

#include <QCheckBox>
#include <QString>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "elements/chooser_frames.h"
#include "elements/frame_helpers.h"
#include "elements/reference_frames.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"

namespace admin {

controls::TZarelNumberEdit* NewNumberEdit(QWidget* Parent, const char* Name, controls::TNumberEditFormat Format,
                                          int Decimals, int MaxLength, double Step) {
  auto* edit = new controls::TZarelNumberEdit(Parent);
  // The object name is what Qt's findChild looks for, so changing Name can break such lookups.
  edit->setObjectName(QString::fromLatin1(Name));
  edit->SetFormat(Format);
  edit->SetPrecision(Decimals);
  edit->SetMaxLength(MaxLength);
  edit->SetIncrement(Step);
  return edit;
}

void ShowColumn(controls::TZarelNumberEdit* Edit, table::TVyxRecord* Row, table::TVyxColumn* Column) {
  // The pointers are tested before the null query, which needs both of them.
  if (!Row || !Column || Row->GetIsNullC(Column)) {
    Edit->Clear();
    return;
  }
  // The edit's format picks the accessor, so it must be set before a value is shown and must suit
  // the column's type.
  switch (Edit->Format()) {
    case controls::nefInteger: Edit->SetAsInteger(table::AsInt64(Row, Column)); break;
    case controls::nefFixed: Edit->SetAsFixed(table::AsFixed(Row, Column)); break;
    case controls::nefFloat: Edit->SetAsFloat(table::AsDouble(Row, Column)); break;
  }
}

void ShowFlag(QCheckBox* Box, table::TVyxParams* Params, const QString& Name) {
  // An absent parameter keeps the box's earlier state, so a reused box needs its default set
  // beforehand. The comparison is case-sensitive: "y" clears the box.
  if (Params && Params->Find(Name)) Box->setChecked(elements::ParamText(Params, Name).trimmed() == u"Y");
}

void PutFlag(table::TVyxParams* Params, const QString& Name, const QCheckBox* Box) {
  // Params must not be null here, whereas ShowFlag accepts null.
  Params->Put(Name, Box->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
}

void ShowBankAccFlag(elements::TfrmTransElemBankAcc* Frame, table::TVyxTable* BankAccs, const QString& Column,
                     QCheckBox* Box) {
  const rtl::Variant key = Frame->lcBankAcc->KeyValue();
  const bool chosen = !elements::IsBlank(key);
  // An account that is chosen but has no row, or no table to look in, shows a cleared box that is
  // still enabled; with no account chosen the box is both cleared and disabled.
  table::TVyxRecord* row = chosen && BankAccs ? BankAccs->Records()->Find({key}) : nullptr;
  Box->setChecked(row && elements::RowText(row, Column).trimmed() == u"Y");
  Box->setEnabled(chosen);
}

void SetAssetTypes(elements::TfrmTransElemAsset* Frame, table::TVyxRelation Relation,
                   std::initializer_list<const char*> Types) {
  table::TVyxParam* type = Frame->AssetFilter()->Need(QStringLiteral("ASSETTYPE"));
  type->SetRelation(Relation);
  // The old letters go first, so a repeated call replaces the list and does not add to it.
  type->Items()->Clear();
  for (const char* letter : Types) type->Items()->Add()->SetValue(rtl::Variant(QString::fromLatin1(letter)));
}

}  // namespace admin
