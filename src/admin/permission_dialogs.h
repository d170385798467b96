// The administrators' permission dialogs: the order types a trading account
// may enter (buy, sell, weighted average price) and the permissions of a firm
// or user, one check box per bit, for the whole market or one board,
// instrument or security. Opened by name from the administration module.
// User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>

#include "transactions/engine_dialog.h"

class QCheckBox;
class QGroupBox;
class QListWidget;

namespace elements {
class TfrmTransElemFirmTrdAcc;
class TfrmTransElemIdMBISec;
}  // namespace elements

namespace admin {

// ORDERTYPE as the transaction takes it: thirteen "0" and then the states of
// weighted average price, sell and buy.
QString OrderTypeText(bool Buy, bool Sell, bool WaPrice);

class TdlgTrdAccOrderType : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  explicit TdlgTrdAccOrderType(const transactions::TTransactionDialogArgs& Args);

  elements::TfrmTransElemFirmTrdAcc* frmTrdAcc;
  QGroupBox* OrderType;
  QCheckBox* Buy;
  QCheckBox* Sell;
  QCheckBox* WaPrice;

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  QString DefaultTransName() override { return QStringLiteral("OPR_TRDACC_ORDERTYPE"); }

protected:
  void FormCreate() override;
};

// The captions of the permission bits, in bit order.
const QStringList& PermissionCaptions();
// The first four permissions: what a firm or user without a row has.
inline constexpr int64_t kDefaultPerms = 15;

class TdlgFirmUserPerms : public transactions::TdlgBaseHB {
  Q_OBJECT
  Q_PROPERTY(QString Reserved READ Reserved WRITE SetReserved)

public:
  explicit TdlgFirmUserPerms(const transactions::TTransactionDialogArgs& Args);

  elements::TfrmTransElemIdMBISec* frmSec;
  QListWidget* clbPerms;
  QGroupBox* Perms;

  const QString& Reserved() const { return fReserved; }
  void SetReserved(const QString& Value) { fReserved = Value; }
  int PermsLength() const { return fPermsLength; }
  bool PermsAsInt() const { return fPermsAsInt; }
  // The check states from a permission mask: bit i checks item i.
  void SetPermsChecks(int64_t Mask);
  bool ItemChecked(int Index) const;
  bool ItemEnabled(int Index) const;

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void BeforeExecute(table::TVyxParams* Params) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;
  QString DefaultTransName() override;
  void Localize() override;

protected:
  void FormCreate() override;
  // The item width follows the list's own width.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  bool UserMode() const;
  void ComputePermsLength();
  void ShapeList();
  void DisableMarketItems();
  void ResizeItems();

  int fPermsLength = 0;
  bool fPermsAsInt = false;
  bool fShaped = false;
  QString fReserved = QStringLiteral("Reserved %d");
};

// Registers both classes by name.
void RegisterPermissionDialogs();
QStringList PermissionDialogClasses();

}  // namespace admin
