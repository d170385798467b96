// Small pieces the administration dialogs share: a number edit made with its
// format, decimals, longest text and spin step, one shown from a row's
// column, a "Y"/"N" flag shown in and gathered from a check box, a bank
// account's own flag that follows the bank-account chooser, and the asset
// types an asset chooser lists.
#pragma once

#include <QString>
#include <initializer_list>

#include "controls/edit/number_edit_model.h"
#include "table/params.h"

class QCheckBox;
class QWidget;

namespace elements {
class TfrmTransElemAsset;
class TfrmTransElemBankAcc;
}  // namespace elements

namespace controls {
class TZarelNumberEdit;
}
namespace table {
class TVyxColumn;
class TVyxRecord;
class TVyxTable;
}  // namespace table

namespace admin {

// A name or text of the system, ASCII.
inline QString AdminText(const char* Text) { return QString::fromLatin1(Text); }

controls::TZarelNumberEdit* NewNumberEdit(QWidget* Parent, const char* Name, controls::TNumberEditFormat Format,
                                          int Decimals, int MaxLength, double Step);
// The column's value of the row, in the edit's own format; emptied without
// a row, without the column or for a null value.
void ShowColumn(controls::TZarelNumberEdit* Edit, table::TVyxRecord* Row, table::TVyxColumn* Column);

// The box is checked exactly when the parameter is "Y"; an absent parameter leaves it.
void ShowFlag(QCheckBox* Box, table::TVyxParams* Params, const QString& Name);
// "Y" for a checked box, "N" for a cleared one.
void PutFlag(table::TVyxParams* Params, const QString& Name, const QCheckBox* Box);
// The box shows the chosen bank account's Column ("Y" checks it; no row
// clears it) and is enabled only while an account is chosen.
void ShowBankAccFlag(elements::TfrmTransElemBankAcc* Frame, table::TVyxTable* BankAccs, const QString& Column,
                     QCheckBox* Box);

// The asset chooser lists the assets whose ASSETTYPE stands in Relation to
// the letters (prEQ: one of them, prNE: none of them).
void SetAssetTypes(elements::TfrmTransElemAsset* Frame, table::TVyxRelation Relation,
                   std::initializer_list<const char*> Types);

}  // namespace admin
