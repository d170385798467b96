// Liquidation netting: a terminal-wide mode in which an administrator enters
// orders and negotiated deals on behalf of one clearing member being wound
// up. The mode is unit-wide state behind TdlgLiquidationNetting's class
// operations: the main window asks Active and StatusMessage, the order and
// deal handlers pass what they send through UpdateParams, and the dialog
// itself (Execute) switches the mode on for a chosen member and off again.
// Only a member of "Admins" may switch the mode on, and only while that user's
// session lasts: a session close or another user ends it, and UpdateParams
// changes nothing for anyone else. User-interface thread only; the state is
// not locked.
#pragma once

#include <QString>

#include "forms/base_dialog.h"
#include "rtl/variant.h"
#include "table/item.h"
#include "table/table_fwd.h"

class QLabel;
class QPushButton;

namespace controls {
class TVyxLookupCombo;
}  // namespace controls

namespace admin {

class TdlgLiquidationNetting : public forms::TdlgBase {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgLiquidationNetting";

  // Shows the dialog modally over AStore's FIRMS, proposing AFirmID while the
  // mode is off, and applies the choice: TurnOn and TurnOff give true, Close
  // false with nothing changed. A user outside "Admins" is told so and gets
  // false without the dialog.
  static bool Execute(table::TVyxStore* AStore, const rtl::Variant& AFirmID);
  // Switches the mode off.
  static void Cancel();
  static bool Active();
  // Empty while off; else "  [Liquidation Netting. <firm> <name>]".
  static QString StatusMessage();
  // While the mode is on for the session's administrator: USERFIRMID and
  // ACCOUNT become the netting values, CLIENTCODE empty and BROKERREF
  // "LN//" + the member. Nothing otherwise.
  static void UpdateParams(table::TVyxParams* Params);
  // The main window tells the user of every session that opens: the mode
  // switched on by another user ends.
  static void SessionUser(const QString& UserID);

  // The member being netted (empty while off) and its FIRMNAME.
  static const QString& NettingFirmId();
  static const QString& NettingFirmName();
  // The exchange's own netting firm and its trading account, sent while the
  // mode is on; the edition sets both at start-up.
  static QString NettingUserFirmId;
  static QString NettingAccount;

  TdlgLiquidationNetting();
  ~TdlgLiquidationNetting() override;

  QLabel* Firm;
  controls::TVyxLookupCombo* lcFirms;
  QPushButton* TurnOn;
  QPushButton* TurnOff;
  QPushButton* Close;

  // The firms the list offers, by FIRMID.
  table::TVyxView* Firms() const { return fFirms.get(); }

  // TurnOn only while the mode is off and a firm is given.
  void UpdateActions() override;

protected:
  void FormShow() override;

private:
  table::VyxPtr<table::TVyxView> fFirms;
};

}  // namespace admin
