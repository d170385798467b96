// The element frames of the deposit withdrawal dialogs: the deposit number
// (fixed-rate deposits of the auxiliary store, with a line on the chosen
// one), the withdrawal value (money, turned into lots of 1000 and back) and
// the rate of the second part (its hints read from the deposit security).
// The value frame's class may be replaced by name: a dialog makes the class
// registered as "TfrmTransElemDepositValueC" when there is one.
// User-interface thread only.
#pragma once

#include <QString>
#include <functional>

#include "elements/price_limit_frames.h"
#include "rtl/variant.h"
#include "transactions/engine_dialog.h"

class QLabel;
class QPushButton;

namespace controls {
class TVyxLookupCombo;
class TZarelNumberEdit;
}  // namespace controls

namespace table {
class TParamsFilter;
class TVyxTable;
class TVyxView;
}  // namespace table

namespace transactions {
class TfrmTransElemQtyBase;
}  // namespace transactions

namespace quotes {

class TfrmTransElemDepositNo : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemDepositNo(QWidget* Parent = nullptr);
  ~TfrmTransElemDepositNo() override;

  QLabel* DepositNo;
  controls::TVyxLookupCombo* lcDepositNo;
  QLabel* DepositInfo;

  // The chosen deposit's row, or nullptr.
  table::TVyxRecord* Deposit() const;
  // Chooses the one deposit of the list when nothing is chosen.
  void SelectSingleDeposit();

  void InitializeControls() override;
  void FinalizeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  void lcDepositNoChange();

private:
  void UpdateInfo();

  table::TVyxTable* fTable = nullptr;
  std::unique_ptr<table::TParamsFilter> fFilter;
  table::TVyxView* fList = nullptr;
  QString sDepositInfo;
};

class TfrmTransElemDepositValue : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  // Money per lot of a deposit withdrawal.
  static constexpr int kValuePerLot = 1000;

  explicit TfrmTransElemDepositValue(QWidget* Parent = nullptr);
  ~TfrmTransElemDepositValue() override;

  QLabel* DepositValue;
  QLabel* Currency;
  QPushButton* ValueToQty;
  controls::TZarelNumberEdit* edValue;

  const QString& ParamName() const { return fParamName; }
  void SetParamName(const QString& Value) { fParamName = Value; }

  void InitializeColors() override;
  void InitializeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void AfterDisplayParams() override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;

  // Enter in the value edit while the button shows: the value becomes lots.
  bool HandleDialogKey(int Key, Qt::KeyboardModifiers Shift);
  // FromValue: lots := value div 1000; else value := lots x 1000. A value
  // or quantity that is not valid clears the other.
  void ConvertValue(bool FromValue);
  void edValueChange();
  void ValueToQtyClick() { ConvertValue(true); }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void UpdateEnabledState();

  QString fParamName;
  QString fCurrencyPrompt;
  QString fCurrencyName;
  rtl::Variant fDepositValue;
  bool fConverting = false;
  transactions::TfrmTransElemQtyBase* frmQty = nullptr;
  transactions::TfrmBaseTransElem* frmRate = nullptr;
  transactions::TfrmBaseTransElem* frmRepo2 = nullptr;
  transactions::TfrmBaseTransElem* frmSettleCode = nullptr;
};

// The rate of the withdrawal's second part: its market hints come from the
// DEPOSIT_SEC row of the dialog's board and security when that row has the
// value, else from the security row.
class TfrmTransElemDepositRate : public elements::TfrmTransElemPricePML {
  Q_OBJECT

public:
  using TfrmTransElemPricePML::TfrmTransElemPricePML;
  void ShowPriceLabel(table::TVyxRecord* SecRow, QLabel* Target, const QString& FieldName) override;
};

using TDepositValueFrameFactory = std::function<TfrmTransElemDepositValue*(QWidget* Parent)>;
// The edition registers its subclass under "TfrmTransElemDepositValueC".
void RegisterDepositValueFrameClass(const QString& ClassName, TDepositValueFrameFactory Factory);
// The registered replacement's frame, else the base class's.
TfrmTransElemDepositValue* CreateDepositValueFrame(QWidget* Parent);

}  // namespace quotes
