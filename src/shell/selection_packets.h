// The check of a table window's selected orders (or deals, quotes or trades)
// before they are accepted as counter orders or saved into an order packet:
// which column identifies a row, the one transaction the rows share, the rows
// a module handles itself, and the questions the user must answer. The main
// window's packet commands call it; it changes no table.
// User-interface thread only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "forms/task_dialog.h"

class QObject;

namespace table {
class IVyxBrowser;
class TVyxRecord;
class TVyxStore;
class TVyxTable;
}  // namespace table

namespace shell {

// The order methods of a board that allow an accept packet over several
// securities or directions (the analysis asks before it makes one).
inline constexpr uint32_t kMixedSecurityPacketMethod = 0x08000000;

// What the analysis found; not to be used when it answered false.
struct TPacketSelectionInfo {
  // All usable rows have the board, code and direction of the first.
  bool SameSecurity = true;
  // ORDERNO, DEALNO, QUOTENO or TRADENO: the first the table has.
  QString KeyColumn;
  // Accepting counter orders (true) or saving orders (false); set by the caller.
  bool AcceptMode = false;
  QObject* Host = nullptr;
  // The one transaction found, or the text of why there is none.
  QString TransactionText;
  // The identifiers of the usable rows, in the window's order.
  std::vector<uint32_t> RowIds;
};

// What the analysis asks of the main window; tests give their own.
class IPacketSelectionHost {
public:
  virtual ~IPacketSelectionHost() = default;
  // The order types of a row (the main window's EnumOrderTypes hook).
  virtual void EnumOrderTypes(QStringList& List, table::TVyxRecord* Row) = 0;
  // True when a module takes the row itself under the host command Command
  // ("AcceptPacket" or "SavePacket").
  virtual bool RowHandledByModule(const QString& Command, table::TVyxRecord* Row) = 0;
  // The order methods of the board of the row's board and security share a bit with Methods.
  virtual bool HasOrderMethod(table::TVyxRecord* Row, uint32_t Methods) = 0;
  // Shows Message with Details; the modal result of the button pressed.
  virtual int ShowMessage(const QString& Message, const QString& Details, forms::TMsgDlgTypeEx Kind,
                          const QList<int>& Buttons) = 0;
};

// Fills Info from the browser's selection; true when the caller may go on.
// Every refusal is told to the user through the host before false returns.
bool AnalyseSelectionForPacket(TPacketSelectionInfo& Info, table::IVyxBrowser* Browser,
                               IPacketSelectionHost& Host);

// The table's name, or "<store>:<table>" when the table is not in MainStore.
QString TableIdText(table::TVyxTable* Table, const table::TVyxStore* MainStore);

}  // namespace shell
