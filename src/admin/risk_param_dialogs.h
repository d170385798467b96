// The dialogs that set a trading account's individual risk parameters for the
// next trading day: the collateral flag, the partial collateral rate, the
// individual risk coefficient, the interproduct spread discount and the
// market individual risk parameters of three price ranges; and the percent
// risk calculation of a bank account. The first five share TdlgTransBaseSetRm
// (firm, trading account and asset choosers, the account's bank account, and
// a refresh of the shown values from the risk table whenever the choice
// changes); four of them send a setting or a clearing transaction as their
// set box says. Opened by class name from the risk-parameter module.
// User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>

#include "rtl/variant.h"
#include "table/view.h"
#include "transactions/engine_dialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

namespace controls {
class TVyxLookupCombo;
class TZarelNumberEdit;
}  // namespace controls
namespace elements {
class TfrmTransElemBankAcc;
class TfrmTransElemFirmTrdAcc;
}  // namespace elements
namespace table {
class TVyxColumn;
class TVyxRecord;
class TVyxTable;
}  // namespace table

namespace admin {

class TdlgTransBaseSetRm : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  explicit TdlgTransBaseSetRm(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransBaseSetRm() override;

  QLabel* Asset;
  QLabel* BankAcc;
  elements::TfrmTransElemFirmTrdAcc* frmTrdAcc;
  controls::TVyxLookupCombo* lcAsset;
  QLineEdit* edBankAcc;
  // The user's role is in the group "Admins".
  bool AdminMode = false;

  // Filter of the account chooser: accounts with a bank account.
  virtual bool AcceptAccount(table::TVyxRecord* Row);
  // Filter of the asset list: every asset in the base.
  virtual bool AcceptAsset(table::TVyxRecord* Row);
  // Refreshes the dialog's own controls from its risk table.
  virtual void UpdateInfo() {}

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  void FrameChanged(QObject* Frame, QObject* Control) override;

  // Firm, trading account and asset are all chosen.
  bool KeysChosen() const;
  QString ChosenFirm() const;
  QString ChosenAccount() const;
  QString ChosenBankAcc() const;
  QString ChosenAsset() const;
  // The risk table's row of the chosen keys: the bank-account-level row (an
  // empty account) first, unless AccountLevelOnly, then the account's own.
  // Extra, when given, is the last key value (a range number). None until
  // every key is chosen.
  table::TVyxRecord* FindRiskRow(table::TVyxTable* Table, bool AccountLevelOnly,
                                 const rtl::Variant& Extra = rtl::Variant()) const;
  // The assets the chooser lists now.
  int ListedAssets() const;

protected:
  void FormCreate() override;
  // Where the members put their own controls, between the choosers and the buttons.
  QVBoxLayout* Body;

private:
  void RefreshInfo();

  bool fUpdating = false;
  table::TVyxColumn* cBankAccID = nullptr;
  table::VyxPtr<table::TVyxView> fAssets;
};

// The set/clear pattern: a set box decides between the setting and the
// clearing transaction and the half of the confirmation text ("clearing|
// setting") that goes with it; the values follow the risk row while the box
// is checked.
class TdlgTransSetRmSetClear : public TdlgTransBaseSetRm {
  Q_OBJECT

public:
  explicit TdlgTransSetRmSetClear(const transactions::TTransactionDialogArgs& Args);

  virtual QCheckBox* SetBox() const = 0;
  virtual QString ClearTransName() const = 0;
  // The risk row the values come from.
  virtual table::TVyxRecord* FindRow() = 0;
  virtual bool RowIsSet(table::TVyxRecord* Row) = 0;
  virtual void ShowValues(table::TVyxRecord* Row) = 0;
  virtual void ClearValues() = 0;
  virtual void EnableValues(bool Enabled) = 0;

  void UpdateInfo() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  const QStringList& Confirmations() const { return fConfirmations; }

protected:
  // Connects the set box's clicks; members call it once the box exists.
  void WatchSetBox();

private:
  void SetBoxClicked(bool Checked);

  QStringList fConfirmations;
  bool fSkipCheckBox = false;
};

class TdlgTransSetRmCollateral : public TdlgTransSetRmSetClear {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransSetRmCollateral";
  explicit TdlgTransSetRmCollateral(const transactions::TTransactionDialogArgs& Args);

  QCheckBox* CollateralSet;
  QRadioButton* CollateralNo;
  QRadioButton* CollateralYes;

  QString DefaultTransName() override { return QStringLiteral("SET_RM_COLLATERAL"); }
  QString ClearTransName() const override { return QStringLiteral("CLEAR_RM_COLLATERAL"); }
  QCheckBox* SetBox() const override { return CollateralSet; }
  bool AcceptAsset(table::TVyxRecord* Row) override;
  table::TVyxRecord* FindRow() override;
  bool RowIsSet(table::TVyxRecord* Row) override;
  void ShowValues(table::TVyxRecord* Row) override;
  void ClearValues() override;
  void EnableValues(bool Enabled) override;
  bool InputAccepted() override;
  void GatherParams(table::TVyxParams* Params) override;

protected:
  void FormCreate() override;

private:
  table::TVyxTable* fRmTrdAccTable = nullptr;
  table::TVyxColumn* cCollateral = nullptr;
};

class TdlgTransSetRmCollateralPercent : public TdlgTransSetRmSetClear {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransSetRmCollateralPercent";
  explicit TdlgTransSetRmCollateralPercent(const transactions::TTransactionDialogArgs& Args);

  QLabel* CollateralPercent;
  controls::TZarelNumberEdit* neCollateralPercent;
  QCheckBox* CollateralPercentSet;

  QString DefaultTransName() override { return QStringLiteral("SET_RM_COLLATERALPERCENT"); }
  QString ClearTransName() const override { return QStringLiteral("CLEAR_RM_COLLATERALPERCENT"); }
  QCheckBox* SetBox() const override { return CollateralPercentSet; }
  bool AcceptAsset(table::TVyxRecord* Row) override;
  table::TVyxRecord* FindRow() override;
  bool RowIsSet(table::TVyxRecord* Row) override;
  void ShowValues(table::TVyxRecord* Row) override;
  void ClearValues() override;
  void EnableValues(bool Enabled) override;
  bool InputAccepted() override;
  void GatherParams(table::TVyxParams* Params) override;

protected:
  void FormCreate() override;

private:
  table::TVyxTable* fRmTrdAccTable = nullptr;
  table::TVyxColumn* cCollateralPercent = nullptr;
};

class TdlgTransSetRmPriceRange : public TdlgTransBaseSetRm {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransSetRmPriceRange";
  explicit TdlgTransSetRmPriceRange(const transactions::TTransactionDialogArgs& Args);

  QLabel* KTOD;
  controls::TZarelNumberEdit* neKTOD;
  QLabel* KTOM;
  controls::TZarelNumberEdit* neKTOM;

  QString DefaultTransName() override { return QStringLiteral("SET_RM_PRICERANGE_FIRM"); }
  void UpdateInfo() override;
  bool InputAccepted() override;
  void GatherParams(table::TVyxParams* Params) override;

protected:
  void FormCreate() override;

private:
  table::TVyxTable* fPriceRange = nullptr;
  table::TVyxColumn* cFirstLevel = nullptr;
};

class TdlgTransSetRmProductSpread : public TdlgTransSetRmSetClear {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransSetRmProductSpread";
  explicit TdlgTransSetRmProductSpread(const transactions::TTransactionDialogArgs& Args);

  QLabel* Discount;
  controls::TZarelNumberEdit* neDiscount;
  QCheckBox* DiscountSet;

  QString DefaultTransName() override { return QStringLiteral("SET_RM_PRODUCT_SPREAD"); }
  QString ClearTransName() const override { return QStringLiteral("CLEAR_RM_PRODUCT_SPREAD"); }
  QCheckBox* SetBox() const override { return DiscountSet; }
  bool AcceptAsset(table::TVyxRecord* Row) override;
  table::TVyxRecord* FindRow() override;
  bool RowIsSet(table::TVyxRecord* Row) override;
  void ShowValues(table::TVyxRecord* Row) override;
  void ClearValues() override;
  void EnableValues(bool Enabled) override;
  bool InputAccepted() override;
  void GatherParams(table::TVyxParams* Params) override;

protected:
  void FormCreate() override;

private:
  table::TVyxTable* fRmTrdAccTable = nullptr;
  table::TVyxColumn* cSpread = nullptr;
  table::TVyxColumn* cSpreadStatus = nullptr;
};

class TdlgTransSetRmTrdAccPriceRange : public TdlgTransSetRmSetClear {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransSetRmTrdAccPriceRange";
  explicit TdlgTransSetRmTrdAccPriceRange(const transactions::TTransactionDialogArgs& Args);

  QGroupBox* L1Box;
  QGroupBox* L2Box;
  QGroupBox* L3Box;
  controls::TZarelNumberEdit* neL1Limit;
  controls::TZarelNumberEdit* neL2Limit;
  controls::TZarelNumberEdit* neL3Limit;
  controls::TZarelNumberEdit* neL1DiscountDown;
  controls::TZarelNumberEdit* neL1DiscountUp;
  controls::TZarelNumberEdit* neL2DiscountDown;
  controls::TZarelNumberEdit* neL2DiscountUp;
  controls::TZarelNumberEdit* neL3DiscountDown;
  controls::TZarelNumberEdit* neL3DiscountUp;
  QCheckBox* ParamsSet;

  QString DefaultTransName() override { return QStringLiteral("SET_RM_TRDACC_PRICERANGE"); }
  QString ClearTransName() const override { return QStringLiteral("CLEAR_RM_TRDACC_PRICERANGE"); }
  QCheckBox* SetBox() const override { return ParamsSet; }
  // The first range row found; the values read every range's own.
  table::TVyxRecord* FindRow() override;
  bool RowIsSet(table::TVyxRecord* Row) override;
  void ShowValues(table::TVyxRecord* Row) override;
  void ClearValues() override;
  void EnableValues(bool Enabled) override;
  bool InputAccepted() override;
  void GatherParams(table::TVyxParams* Params) override;

protected:
  void FormCreate() override;

private:
  table::TVyxTable* fRmTrdAccPriceRangeTable = nullptr;
};

class TdlgTransSetRmCalcPercent : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransSetRmCalcPercent";
  explicit TdlgTransSetRmCalcPercent(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransSetRmCalcPercent() override;

  elements::TfrmTransElemBankAcc* frmBankAcc;
  QCheckBox* CalcPercent;

  QString DefaultTransName() override { return QStringLiteral("SET_RM_CALC_PERCENT"); }
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;

protected:
  void FormCreate() override;

private:
  void BankAccChosen();

  table::TVyxTable* fBankAccTable = nullptr;
};

// Registers the six dialog classes by name, once.
void RegisterRiskParamDialogs();

}  // namespace admin
