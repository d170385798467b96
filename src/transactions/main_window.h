// What the transaction dialogs ask of the main window beyond the services of
// the layers below: the entry colour by direction, whether the user is an
// administrator and the main store. The main window implements it beside
// foundation::IMainWindowServices and installs itself there; the dialogs
// reach it through TransactionMainWindow(). User-interface thread only.
#pragma once

#include "foundation/application/main_window_services.h"
#include "foundation/style/color_text.h"

class QObject;
#include <QStringList>

namespace table {
class TVyxParam;
class TVyxParams;
class TVyxRecord;
class TVyxStore;
}

namespace transactions {

class ITransactionMainWindow : public foundation::IMainWindowServices {
public:
  // True when the logged-on user has an administrator's role.
  virtual bool IsAdministrator() = 0;
  // The main in-memory store; nullptr while there is none.
  virtual table::TVyxStore* MainStore() = 0;
  // The instrument type of the security a row names ('W' a swap), '?' when
  // none is found.
  virtual char16_t GetInstrumentType(table::TVyxRecord* Row) = 0;
  // The firm filter of the main window (its parameter FIRMID, set when
  // enabled with a value); nullptr when the window has none.
  virtual const table::TVyxParam* MainFirmFilter() { return nullptr; }
  // Adds to List the transaction names possible for Row (a packet row whose
  // board and security are known), as the feature modules answer them.
  virtual void EnumOrderTypes(QStringList* List, table::TVyxRecord* Row, QObject* Window) {}
  // The text the parameter Name of a transaction is shown with where the
  // main window has its own (a broker reference joined with its client
  // code); false leaves the display as it is.
  // The main window's own action of that name; nullptr when it has none.
  virtual QAction* MainAction(const QString& Name) { return nullptr; }
  virtual bool FormatParamValue(const QString& TransName, const table::TVyxParams* Params, const QString& Name,
                                QString& Text) {
    return false;
  }

  // The background colour the colour scheme gives entry dialogs of Direction
  // ('B' buy, 'S' sell, ' ' none), Default when the scheme sets none.
  foundation::TAlphaColor GetEntryColor(char16_t Direction, foundation::TAlphaColor Default);
};

// The installed main window when it offers these services; nullptr otherwise.
ITransactionMainWindow* TransactionMainWindow();

}  // namespace transactions
