// The dialogs the edition's main window opens from the current row of a
// table window: the parameters completed from the row (the counterparty
// markers, the basket security, the benchmark, a transfer order found again),
// the edit of an own order or deal (withdrawn first, then reopened with a
// fresh copy of its row), the accept or copy of a deal from the book, and the
// predicates the actions' update handlers ask for the row in focus.
// The routines that need the window are private members of TfmMain
// (row_dialogs.cpp); what needs no window is here. User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>

namespace table {
class TVyxParams;
class TVyxRecord;
}  // namespace table

namespace edition {

// Counterparty markers: a deal offered to all firms, and the clearing centre.
inline const QString kCpFirmToAll = QStringLiteral("*Всем");
inline const QString kCpFirmClearing = QStringLiteral("*Pql");

// Name's value becomes the to-all marker when its text is empty, or always with Force.
void SetCpFirmToAll(table::TVyxParams* Params, const QString& Name, bool Force);
// A parameter kept with a null value (poStoreNull) becomes null; any other is removed.
void RemoveOrNullParam(table::TVyxParams* Params, const QString& Name);
// One character of Letters for each set bit of Value, "_" for each clear one.
QString TrdAccOrderTypeText(uint32_t Value, const QString& Letters);

// ---- Predicates of the update handlers: cheap, no table is searched ----

bool IsWithdrawableStatus(char16_t Status);
bool IsRowWithdrawable(table::TVyxRecord* Row);
bool IsRowStatusWithdrawable(table::TVyxRecord* Row);
// False without a row; true when the column is absent.
bool IsNotHNStatus(table::TVyxRecord* Row, const QString& Column);
bool IsPlainOrderBoard(uint32_t OrderMethods);
bool IsCcpRepoOrderBoard(uint32_t OrderMethods);
bool IsRepoNegdealBookBoard(uint32_t OrderMethods);
bool HasPercentPeriod(table::TVyxRecord* Row);

// The private routines of TfmMain that the tests call.
struct TRowDialogsSeam;

}  // namespace edition
