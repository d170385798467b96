// Asking the user to confirm a transaction with its parameter list, the
// read-only display of a logged transaction and its one-line summary. The
// transaction dialogs confirm through ConfirmTransactionOk; mass execution,
// messages and the main window's commands call the same routines.
// User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>

#include "rtl/enum_set.h"

class QObject;

namespace table {
class TVyxParams;
}

namespace transactions {

// How a caller wants the confirmation asked.
enum TConfirmFlag : uint8_t {
  cfForce,    // ask even when the profile's ConfirmTransactions is off
  cfBreak,    // offer the Abort button
  cfConfirm,  // the double check must be ticked before Yes is enabled
  cfAlways,   // alone among Force, Confirm, Always, Never: always ask
  cfNever,    // alone among them: never ask
};
using TConfirmFlags = rtl::EnumSet<TConfirmFlag, uint8_t>;


// Asks the user to confirm TransName with Params; the modal result (Yes 6,
// No 7, Abort 3; Yes without asking when the flags and the profile say so).
// DontShowAgain, when given, receives the state of the "Dont show again" box,
// whose caption CheckText replaces when not empty.
int ConfirmTransaction(QObject* Owner, const QString& Action, const QString& TransName,
                       const table::TVyxParams* Params, TConfirmFlags Flags, bool* DontShowAgain = nullptr,
                       const QString& CheckText = QString(), bool HelpIcon = false);
// True when ConfirmTransaction, without the "Dont show again" box, answers OK or Yes.
bool ConfirmTransactionOk(QObject* Owner, const QString& Action, const QString& TransName,
                          const table::TVyxParams* Params, TConfirmFlags Flags, bool HelpIcon = false);
// Shows a logged transaction read-only; IconKind 0 error, 1 information,
// 2 confirmation; Time (a date-time) 0 for none.
void ShowTransactionParams(QObject* Owner, const QString& TransName, const table::TVyxParams* Params, int IconKind,
                           const QString& Text, double Time);
// One line for the transaction log.
QString DescribeTransaction(const QString& TransName, const table::TVyxParams* Params);

}  // namespace transactions
