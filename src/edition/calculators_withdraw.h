// The withdrawable-assets calculators: how much money a bank account can
// take out without breaking its unified limit, in each currency alone
// (TdlgWdAssetsSingleCurr) or in the last currency once the amounts in all
// the others are given (TdlgWdAssetsMultipleCurrs). TCurrencies holds the
// account's currencies with their maxima and computes them, by the unified
// limit or by the today positions. Each dialog computes through a provider
// of its own on the positions module and sends nothing.
// User-interface thread only; messages go over the dialog.
#pragma once

#include <QString>
#include <initializer_list>
#include <memory>
#include <vector>

#include "edition/calculators_base.h"

class QLabel;
class QPushButton;

namespace controls {
class TVirtualStringTreeGrid;
}
namespace risk {
class TRMProvider;
}

namespace edition {

class TmdlPositions;

// One currency of the account.
class TCurrency {
public:
  TCurrency(const QString& aAsset, double aMaximum, bool aIsSoft)
      : fAsset(aAsset), fIsSoft(aIsSoft), fMaximum(aMaximum) {}

  const QString& Asset() const { return fAsset; }
  bool IsSoft() const { return fIsSoft; }
  double Maximum() const { return fMaximum; }
  void SetMaximum(double Value) {
    fMaximum = Value;
    fIsError = false;
  }
  double Required() const { return fRequired; }
  void SetRequired(double Value) {
    fRequired = Value;
    fSpecified = true;
  }
  bool Specified() const { return fSpecified; }
  void SetSpecified(bool Value) {
    fSpecified = Value;
    if (!Value) fRequired = 0;
  }
  double Calced() const { return fCalced; }
  void SetCalced(double Value) {
    fCalced = Value;
    fIsError = false;
  }
  bool IsError() const { return fIsError; }
  void SetIsError(bool Value) { fIsError = Value; }

private:
  QString fAsset;
  bool fIsSoft = false;
  double fMaximum = 0;   // never negative
  double fRequired = 0;
  bool fSpecified = false;
  double fCalced = 0;
  bool fIsError = false;  // "n/a" is shown
};

// The value with 2 decimals, with or without thousands separators.
QString FormatPrice(double Value, bool ThousandSeparators);

class TCurrencies {
public:
  // Messages go over PopupParent (borrowed, may be none); the positions
  // module gives the full-covered limits and the lack-of-data message.
  TCurrencies(QWidget* PopupParent, TmdlPositions* Positions);
  ~TCurrencies();

  void Clear();
  int Count() const { return int(fList.size()); }
  TCurrency* GetItem(int Index) const { return fList.at(size_t(Index)).get(); }
  TCurrency* Add(const QString& Asset, double Maximum, bool IsSoft);
  // Raises "Asset %s not found" for a code no row has.
  TCurrency* GetCurr(const QString& Asset) const;

  // Each currency alone: minus the provision in it, 0 and "n/a" where the
  // unified limit is negative or the step overflows, capped by the
  // full-covered limit. Missing data sets every maximum to 0 after the
  // message; an overflow outside the provisions sets Overflow.
  void CalcMaximumByUTL(risk::TRMProvider* Provider, const QString& Firm, const QString& BankAcc, bool& Overflow);
  // The larger of the settled and planned today position of "DEFAULT" in
  // each currency, capped likewise. The wealth stays with the provider
  // unless FreeWealth is set.
  void CalcMaximumByPos(risk::TRMProvider* Provider, const QString& Firm, const QString& BankAcc, bool FreeWealth,
                        bool& Overflow);

private:
  // The full-covered cap of a currency's maximum.
  double FullCoveredCap(const QString& Firm, const QString& BankAcc, const QString& Asset, double Value);
  void ZeroMaxima();

  std::vector<std::unique_ptr<TCurrency>> fList;
  QWidget* fPopupParent;
  TmdlPositions* fPositions;
};

// A typed amount: empty is "0"; "." and "," are the decimal separator; a
// number from 0 to 1e19 whose 2-decimal text has at most 17 characters,
// brought to 2 decimals. Anything else shows InvalidNumber's warning over
// PopupParent and gives Previous.
double ParseAmount(QWidget* PopupParent, const QLabel* InvalidNumber, const QString& Text, double Previous);
// The same check without the warning: false for a text ParseAmount refuses.
bool TryParseAmount(const QString& Text, double& Value);

// What the two dialogs share: the currency grid, the provider and the
// positions table.
class TdlgWdAssetsBase : public TdlgBaseVT {
  Q_OBJECT

public:
  explicit TdlgWdAssetsBase(const transactions::TTransactionDialogArgs& Args);
  ~TdlgWdAssetsBase() override;

  QLabel* Remarks;
  controls::TVirtualStringTreeGrid* vtCurrs;
  QPushButton* btnCalculate;

  TCurrencies* Currencies() const { return fCurrs.get(); }
  risk::TRMProvider* Provider() const { return fProvider.get(); }
  bool Overflow() const { return fOverflow; }
  bool NeedToCalculate() const { return fNeedToCalculate; }

  void UpdateColors() override;
  void ActionsUpdate() override;
  void CalculateExecute() { fNeedToCalculate = true; }

protected:
  void FormCreate() override;
  void FillCurrencies();
  QString SelectedFirm() const;
  QString SelectedBankAcc() const;
  TCurrency* RowOf(controls::PVirtualNode Node) const;
  void Repaint();
  // The grid's columns: caption, width and right alignment.
  void AddColumn(const char* Caption, int Width, bool Right);
  // The picker over Caption over the grid over the remarks, the buttons at
  // the bottom; the bank-account picker PickerIndent pixels from the left.
  void LayOut(QLabel* Caption, int PickerIndent, std::initializer_list<QPushButton*> Buttons);

  std::unique_ptr<TCurrencies> fCurrs;
  std::unique_ptr<risk::TRMProvider> fProvider;
  TmdlPositions* fPositions = nullptr;
  table::TVyxTable* fPositionsTable = nullptr;
  table::TVyxColumn* cPlanned = nullptr;
  table::TVyxColumn* cMaxLimit = nullptr;
  bool fNeedToCalculate = false;
  bool fOverflow = false;

private:
  void FormDestroy();
};

class TdlgWdAssetsSingleCurr : public TdlgWdAssetsBase {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgWdAssetsSingleCurr";

  explicit TdlgWdAssetsSingleCurr(const transactions::TTransactionDialogArgs& Args);

  QLabel* Available;

  QString GetCellText(controls::TBaseVirtualTree* Tree, controls::PVirtualNode Node, int Column,
                      bool Formatted) override;
  void ActionsUpdate() override;
  void frmFirmBankAcclcBankAccChange();
  void Recalculate();
};

class TdlgWdAssetsMultipleCurrs : public TdlgWdAssetsBase {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgWdAssetsMultipleCurrs";

  explicit TdlgWdAssetsMultipleCurrs(const transactions::TTransactionDialogArgs& Args);

  QLabel* Required;
  QLabel* TooLargeValue;
  QLabel* OnlyTwoOfThree;
  QPushButton* btnClear;

  bool Calculated() const { return fCalculated; }

  QString GetCellText(controls::TBaseVirtualTree* Tree, controls::PVirtualNode Node, int Column,
                      bool Formatted) override;
  bool CanEditCell(controls::TBaseVirtualTree* Tree, controls::PVirtualNode Node, int Column) override;
  void SetCellText(controls::TBaseVirtualTree* Tree, controls::PVirtualNode Node, int Column,
                   const QString& Text) override;
  void ActionsUpdate() override;
  void lcBankAccChange();
  void ClearExecute();
  void UpdateMaximum(bool FreeWealth);
  // Every currency but the base one proposes its whole maximum; the base
  // currency is left to compute.
  void ResetRequired();
  void CalculateWithdrawal();

protected:
  void FormCreate() override;

private:
  // False, the result untouched, after missing data or an overflow.
  bool CalcAvailable(const QString& Firm, const QString& BankAcc, TCurrency* Free, double& Amount, bool& Failed);

  table::TVyxColumn* cCurrent = nullptr;
  bool fCalculated = false;
  bool fModified = false;
  bool fNeedToUpdateMaximum = false;
};

// Registers both dialogs: one copy each, shown non-modally.
void RegisterWdAssetsDialogs();

}  // namespace edition
