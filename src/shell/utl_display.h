// The unified-limit display: the three in-memory tables that lay out a
// computed calculator component by component (TRMDisplaySet), the column
// layout of their grids in the dialog's settings element, and the dialog
// "Single Limit Components" that builds a fresh wealth and calculator for the
// chosen firm and bank account through the program's unified-limit provider.
// User-interface thread only.
#pragma once

#include <QString>
#include <memory>

#include "rtl/xml_document.h"
#include "table/item.h"
#include "table/table_fwd.h"
#include "transactions/engine_dialog.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace controls {
class TVyxGrid;
class TZarelGridStyler;
}  // namespace controls
namespace elements {
class TfrmTransElemFirmBankAcc;
}
namespace risk {
class TAssetsTable;
class TRMCalculator;
class TRMProvider;
}  // namespace risk

namespace shell {

class TRMDisplaySet {
public:
  // The calculator must have computed already; the helper names the assets.
  TRMDisplaySet(risk::TRMCalculator* aCalculator, risk::TAssetsTable* aAssets);
  ~TRMDisplaySet();
  TRMDisplaySet(const TRMDisplaySet&) = delete;
  TRMDisplaySet& operator=(const TRMDisplaySet&) = delete;

  table::TVyxTable* Assets() const { return fAssets.get(); }
  table::TVyxTable* Groups() const { return fGroups.get(); }
  table::TVyxTable* Extras() const { return fExtras.get(); }

  double TotalAssets = 0;
  double TotalGroups = 0;
  double TotalExtras = 0;
  double Total = 0;

private:
  void FillAccount(risk::TRMCalculator* aCalculator, const QString& aAccount);
  QString AssetName(const QString& aCode) const;

  // Borrowed while the tables are filled.
  risk::TAssetsTable* fAssetNames;
  table::VyxPtr<table::TVyxTable> fAssets;
  table::VyxPtr<table::TVyxTable> fGroups;
  table::VyxPtr<table::TVyxTable> fExtras;
};

// The shown columns of a grid, in display order, as "Column" elements of the
// child element ElementName of Dialog (cleared first, created when absent).
void SaveColumnLayout(const rtl::XmlNode& Dialog, const QString& ElementName, controls::TVyxGrid* Grid);
// Nothing when the child element is absent or holds no "Column".
void LoadColumnLayout(const rtl::XmlNode& Dialog, const QString& ElementName, controls::TVyxGrid* Grid);

class TdlgDisplayUTL : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgDisplayUTL";

  explicit TdlgDisplayUTL(const transactions::TTransactionDialogArgs& Args);
  ~TdlgDisplayUTL() override;

  elements::TfrmTransElemFirmBankAcc* frmFirmBankAcc;
  QLabel* lbAssets;
  QLabel* lbGroups;
  QLabel* lbExtras;
  QLabel* lbTotal;
  controls::TVyxGrid* grAssets;
  controls::TVyxGrid* grGroups;
  controls::TVyxGrid* grExtras;
  QLineEdit* edTotal;
  QAction* Calculate;
  QPushButton* btCalculate;

  TRMDisplaySet* DisplaySet() const { return fDisplaySet.get(); }
  bool Dirty() const { return fDirty; }
  QString DefaultTransName() override { return QString(); }
  bool CanWorkOffline() const override { return true; }
  void UpdateActions() override;

  void CalculateExecute();
  void ActionsUpdate();
  void frmFirmBankAcclcBankAccChange();
  void CopyAssetsClick();
  void CopyGroupsClick();
  void CopyExtrasClick();

protected:
  void FormCreate() override;

private:
  void FormDestroy();
  void Recalculate();
  void SaveLayout();
  void LoadLayout();
  void UnbindGrids();

  std::unique_ptr<TRMDisplaySet> fDisplaySet;
  bool fDirty = false;
  std::unique_ptr<risk::TRMProvider> fProvider;
  std::unique_ptr<risk::TAssetsTable> fAssets;
  std::unique_ptr<controls::TZarelGridStyler> fAssetsStyler, fGroupsStyler, fExtrasStyler;
};

// Registers the dialog's class: one copy, shown non-modally.
void RegisterDisplayUTL();

}  // namespace shell
