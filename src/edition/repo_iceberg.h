// The iceberg part of the CCP REPO and CCP deposit order dialogs: a box that
// makes the order an iceberg, the visible part in percent, and the visible
// and hidden lots and values worked out from the dialog's quantity frame
// (TfrmTransElemRepoIceberg). TIcebergOrderLimitValidator keeps the visible
// part of an order within the exchange's 20-80 percent before it is sent.
// User-interface thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>

#include "transactions/engine_dialog.h"
#include "transactions/transaction_validators.h"

class QCheckBox;
class QLabel;

namespace controls {
class TZarelNumberEdit;
}  // namespace controls

namespace transactions {
class TfrmTransElemQtyBase;
}  // namespace transactions

namespace edition {

class TfrmTransElemRepoIceberg : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  // The factor a click on the box puts into the edit.
  static constexpr double kDefaultVisibilityFactor = 50;

  explicit TfrmTransElemRepoIceberg(QWidget* Parent = nullptr);
  ~TfrmTransElemRepoIceberg() override;

  QCheckBox* Iceberg;
  QLabel* VisiblePart;
  controls::TZarelNumberEdit* edVisibilityFactor;
  QLabel* HiddenPart;
  QLabel* VisibleQty;
  QLabel* VisibleValue;
  QLabel* HiddenQty;
  QLabel* HiddenValue;

  transactions::TfrmTransElemQtyBase* QtyFrame() const { return fQtyFrame.data(); }

  void InitializeColors() override;
  void UpdateEnabledState(bool Enabled) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  bool InputAccepted() override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;

  void IcebergClick();
  void edVisibilityFactorChange();
  // Leaving the edit (or spinning it) keeps the factor within 0..100.
  void edVisibilityFactorExit();

  bool IsIcebergOrder() const;
  // The visible and hidden lots (and, where the dialog can value its order,
  // their values) of the dialog's total quantity.
  void UpdateParts();
  // The lots of an order row made ready for editing (ForEditing: the
  // balance) or for copying (the visible and hidden lots together); only
  // orders of CCP REPO order boards are touched, and never those entered by
  // value.
  static void UpdateOrderQuantity(table::TVyxParams* Params, bool ForEditing);

  // The visible and hidden lots of an order.
  struct TParts {
    int64_t Visible = 0;
    int64_t Hidden = 0;
  };
  // Visible lots: Factor percent of Total rounded up; the rest is hidden.
  static TParts SplitLots(int64_t Total, double Factor);

private:
  void SetIceberg(bool Ticked, double DefaultFactor);
  bool IcebergAllowed() const;
  // The total lots: the quantity edit's value, else the number its prompt shows.
  bool TotalLots(int64_t& Total) const;
  void ShowBarePrompts();

  QPointer<transactions::TfrmTransElemQtyBase> fQtyFrame;
  bool fHasField = false;
  QString sVisibleQtyPrompt;
  QString sVisibleValuePrompt;
  QString sHiddenQtyPrompt;
  QString sHiddenValuePrompt;
};

class TIcebergOrderLimitValidator : public transactions::TTransactionValidator {
public:
  // The visible part, in percent, an iceberg order may show.
  static constexpr double kMinVisibilityFactor = 20;
  static constexpr double kMaxVisibilityFactor = 80;

  // Active interactively and in batches.
  TIcebergOrderLimitValidator();

  // Yes (6) for a set without VISIBILITYFACTOR or with one within the range;
  // otherwise the warning is shown and the answer is No (7).
  int Validate(transactions::TValidationManager* Manager, const QString& Transaction, table::TVyxParams* Params,
               transactions::TTransactionValidatorMode Mode) override;
};

// Makes the start-up's validator name resolve to TIcebergOrderLimitValidator.
void RegisterIcebergOrderLimitValidator();

}  // namespace edition
