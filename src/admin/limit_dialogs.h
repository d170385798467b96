// The dialogs that set money and securities limits and the full pre-funding
// flags: a firm's internal money limit, a user's cash limit, a firm's limits
// by money, the external and internal full-covered limits of a bank account
// and asset, the short-selling limits and the sell limit of a security
// holding, the prohibitions of trading without full pre-funding (firm, bank
// account) and of short selling, and the holdings check of a trading
// account. Opened by class name from the administration and risk-parameter
// modules and from the main window's catalogue. User-interface thread only.
#pragma once

#include <QString>

#include "transactions/engine_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace controls {
class TZarelNumberEdit;
}
namespace elements {
class TfrmTransElemAsset;
class TfrmTransElemBankAcc;
class TfrmTransElemBankAccId;
class TfrmTransElemFirm;
class TfrmTransElemFirmTrdAcc;
class TfrmTransElemId;
class TfrmTransElemSetLimit;
}  // namespace elements
namespace table {
class TVyxTable;
}

namespace admin {

class TdlgTransSetFirmLimitInternal : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransSetFirmLimitInternal";
  explicit TdlgTransSetFirmLimitInternal(const transactions::TTransactionDialogArgs& Args);

  elements::TfrmTransElemBankAccId* frmBankAccId;
  elements::TfrmTransElemSetLimit* Limit;
  QLabel* Firm;
  QLabel* edFirm;

  QString DefaultTransName() override { return QStringLiteral("SET_LIMIT2"); }
  QString ConfirmAction(transactions::TDialogMode) override { return QString(); }
  QString ConfirmPrompt() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void SetupFocus() override;
  const QString& FirmId() const { return fFirmId; }

protected:
  void FormCreate() override;

private:
  QString fFirmId;
};

class TdlgTransSetUserLimit : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransSetUserLimit";
  explicit TdlgTransSetUserLimit(const transactions::TTransactionDialogArgs& Args);

  QLabel* User;
  QLineEdit* edUser;
  elements::TfrmTransElemBankAccId* frmBankAccId;
  elements::TfrmTransElemSetLimit* frmLimit;

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;

protected:
  void FormCreate() override;
};

class TdlgTransOprLoadPosn : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransOprLoadPosn";
  explicit TdlgTransOprLoadPosn(const transactions::TTransactionDialogArgs& Args);

  elements::TfrmTransElemBankAccId* frmBankAccId;
  QLabel* edFirm;
  QLabel* Firm;
  elements::TfrmTransElemFirm* frmFirm;
  QLabel* UpperLimit;
  QLabel* ExtLimit;
  controls::TZarelNumberEdit* edUpperLimit;
  QCheckBox* CheckUpperLimit;
  QCheckBox* AllowBreach;
  controls::TZarelNumberEdit* edExtLimit;
  QCheckBox* CheckExtLimit;

  QString DefaultTransName() override { return QStringLiteral("OPR_LOAD_POSN"); }
  QString ConfirmAction(transactions::TDialogMode) override { return QString(); }
  QString ConfirmPrompt() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  void SetupFocus() override;
  // Outside packet mode the hidden firm frame takes no part.
  bool AcceptsNotification(transactions::TfrmBaseTransaction* Frame, int Code) override;

protected:
  void FormCreate() override;

private:
  QString fFirmId;
};

class TdlgFirmFullCovered : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgFirmFullCovered";
  explicit TdlgFirmFullCovered(const transactions::TTransactionDialogArgs& Args);

  elements::TfrmTransElemId* frmFirm;
  QCheckBox* FullCovered;

  QString DefaultTransName() override { return QStringLiteral("OPR_SET_FIRM_FULLCOVERED"); }
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;

protected:
  void FormCreate() override;
};

// A trading account's own flag: the firm chooser is shown and, for a user
// outside "Admins", lists the firms the user's firm clears; FIRMID is not
// sent while the firm chooser is hidden.
class TdlgTrdAccFlag : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  TdlgTrdAccFlag(const transactions::TTransactionDialogArgs& Args, const char* FlagName, const char* Caption);

  elements::TfrmTransElemFirmTrdAcc* frmTrdAcc;

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool AdminMode() const { return fAdminMode; }

protected:
  void FormCreate() override;
  QCheckBox* fFlag;

private:
  QString fFlagName;
  bool fAdminMode = false;
};

class TdlgTrdAccFullCovered : public TdlgTrdAccFlag {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTrdAccFullCovered";
  explicit TdlgTrdAccFullCovered(const transactions::TTransactionDialogArgs& Args);

  QCheckBox* FullCoveredSell;

  QString DefaultTransName() override { return QStringLiteral("SET_TRDACC_FULLCOVERED"); }
};

class TdlgTransTrdAccCheckHoldings : public TdlgTrdAccFlag {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransTrdAccCheckHoldings";
  explicit TdlgTransTrdAccCheckHoldings(const transactions::TTransactionDialogArgs& Args);

  QCheckBox* CheckHoldings;

  QString DefaultTransName() override { return QStringLiteral("SET_TRDACC_CHECK_HOLDINGS"); }
};

class TdlgBankAccFullCovered : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgBankAccFullCovered";
  explicit TdlgBankAccFullCovered(const transactions::TTransactionDialogArgs& Args);

  QCheckBox* FullCoveredBuy;
  elements::TfrmTransElemBankAcc* frmBankAcc;

  QString DefaultTransName() override { return QStringLiteral("SET_BANKACC_FULLCOVERED"); }
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;

protected:
  void FormCreate() override;

private:
  table::TVyxTable* fBankAccTable = nullptr;
};

// The full-covered limit N (1 external, 2 internal) of a bank account and a
// money asset; the row of BANKACC_FULLCOVERED_LIMITS follows the choice.
class TdlgTransSetBankaccFCLimit : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  TdlgTransSetBankaccFCLimit(const transactions::TTransactionDialogArgs& Args, int N);

  elements::TfrmTransElemBankAcc* frmBankAcc;
  elements::TfrmTransElemAsset* frmAsset;
  elements::TfrmTransElemSetLimit* Limit;

  QString DefaultTransName() override;
  void FrameChanged(QObject* Frame, QObject* Control) override;

protected:
  void FormCreate() override;

private:
  int fN;
};

class TdlgTransSetBankaccFCLimit1 : public TdlgTransSetBankaccFCLimit {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransSetBankaccFCLimit1";
  explicit TdlgTransSetBankaccFCLimit1(const transactions::TTransactionDialogArgs& Args)
      : TdlgTransSetBankaccFCLimit(Args, 1) {}
};

class TdlgTransSetBankaccFCLimit2 : public TdlgTransSetBankaccFCLimit {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransSetBankaccFCLimit2";
  explicit TdlgTransSetBankaccFCLimit2(const transactions::TTransactionDialogArgs& Args)
      : TdlgTransSetBankaccFCLimit(Args, 2) {}
};

// The short-selling limit N (1 the clearing centre's, 2 the user's) of a
// security holding; the holding follows the account and security chosen.
class TdlgTransSetHoldFCLimit : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  TdlgTransSetHoldFCLimit(const transactions::TTransactionDialogArgs& Args, int N);

  elements::TfrmTransElemFirmTrdAcc* frmTrdAcc;
  elements::TfrmTransElemAsset* frmAsset;
  elements::TfrmTransElemSetLimit* frmLimit;

  QString DefaultTransName() override;
  void FrameChanged(QObject* Frame, QObject* Control) override;

protected:
  void FormCreate() override;

private:
  int fN;
};

class TdlgTransSetHoldFCLimit1 : public TdlgTransSetHoldFCLimit {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransSetHoldFCLimit1";
  explicit TdlgTransSetHoldFCLimit1(const transactions::TTransactionDialogArgs& Args)
      : TdlgTransSetHoldFCLimit(Args, 1) {}
};

class TdlgTransSetHoldFCLimit2 : public TdlgTransSetHoldFCLimit {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransSetHoldFCLimit2";
  explicit TdlgTransSetHoldFCLimit2(const transactions::TTransactionDialogArgs& Args)
      : TdlgTransSetHoldFCLimit(Args, 2) {}
};

class TdlgTransSetHoldLimits : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransSetHoldLimits";
  explicit TdlgTransSetHoldLimits(const transactions::TTransactionDialogArgs& Args);

  elements::TfrmTransElemAsset* frmAsset;
  elements::TfrmTransElemFirmTrdAcc* frmTrdAcc;
  controls::TZarelNumberEdit* edLimit;
  QCheckBox* Check;
  QCheckBox* AllowBreach;
  QCheckBox* SoftLimit;
  QLabel* Limit;

  QString DefaultTransName() override { return QStringLiteral("SET_HOLD_LIMITS"); }
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;

protected:
  void FormCreate() override;

private:
  QString fLimitName = QStringLiteral("QTYLIMITSELL");
};

// Registers the twelve dialog classes by name and the confirmation text of
// the firm limits by money, once.
void RegisterLimitDialogs();

}  // namespace admin
