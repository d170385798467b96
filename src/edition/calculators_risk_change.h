// The calculator "Collateral after Risk-parameters Change": the user loads a
// file of client risk parameters (an asset and its three discounts) into the
// local table SYS_CUSTOMRISKPARAMS, picks a firm and bank account, and sees
// the unified limit of a risk model whose assets carry the loaded discounts.
// The discounts stay on the dialog's own provider for its life, so an asset a
// later file leaves out keeps what an earlier file gave it. Nothing is sent.
// User-interface thread only; messages go over the dialog.
#pragma once

#include <QString>
#include <memory>

#include "transactions/engine_dialog.h"

class QAction;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace elements {
class TfrmTransElemFirmBankAcc;
}
namespace risk {
class TRMDomain;
class TRMProvider;
}

namespace edition {

class TCustomRiskParamsTable;

class TdlgRiskChangeProvision : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgRiskChangeProvision";

  explicit TdlgRiskChangeProvision(const transactions::TTransactionDialogArgs& Args);
  ~TdlgRiskChangeProvision() override;

  QLabel* FileName;
  QLineEdit* edFileName;
  QAction* Browse;
  QPushButton* BrowseFile;
  elements::TfrmTransElemFirmBankAcc* frmFirmBankAcc;
  QLabel* Provision;
  QPlainTextEdit* lbProvision;
  QAction* Calculate;
  QPushButton* btnCalculate;
  QFileDialog* OpenDialog;
  QLabel* LoadHint;
  QLabel* ErrorHint;
  QLabel* OverflowHint;

  TCustomRiskParamsTable* CustomRiskParams() const { return fCustomRiskParams.get(); }
  risk::TRMProvider* Provider() const { return fProvider.get(); }
  bool RiskParamsLoaded() const { return fRiskParamsLoaded; }
  bool NeedToCalculate() const { return fNeedToCalculate; }
  bool Overflow() const { return fOverflow; }

  // One copy: opening it again brings the open one back.
  bool AllowMultipleCopies() const override { return false; }
  QString DefaultTransName() override { return QString(); }
  bool CanWorkOffline() const override { return true; }
  void UpdateActions() override;

  void BrowseExecute();
  void CalculateExecute() { CalculateCollateral(); }
  void frmFirmBankAcclcBankAccChange() { fNeedToCalculate = true; }
  void ActionsUpdate();
  // Empties the table and imports the file into it; a partial import counts
  // as loaded.
  void LoadRiskParams(const QString& AFileName);
  void CalculateCollateral();

protected:
  void FormCreate() override;

private:
  void FormDestroy();
  void SetGrey(QWidget* Control, bool Grey);

  std::unique_ptr<TCustomRiskParamsTable> fCustomRiskParams;
  bool fRiskParamsLoaded = false;
  bool fNeedToCalculate = false;
  bool fOverflow = false;
  QString sNotCalculated;
  QString sNotLoaded;
  QString sOverflow;
  std::unique_ptr<risk::TRMProvider> fProvider;
};

// Gives the market-risk levels 1 to 3 of each listed asset the domain has
// the row's discounts, in table order; levels an asset lacks and assets the
// domain lacks are left alone. What an earlier call set stays for assets the
// table no longer lists.
void ApplyCustomRiskParams(const TCustomRiskParamsTable& Table, risk::TRMDomain* Domain);

// Registers the dialog: one copy, shown non-modally.
void RegisterRiskChangeProvisionDialog();

}  // namespace edition
