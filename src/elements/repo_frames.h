// The value fields of REPO entry: the REPO rate with the buy-back price
// (TfrmTransElemRepoRatePrice), the start, lower and upper discounts
// (TfrmTransElemDiscount), the REPO value (TfrmTransElemRepoValue), and the
// button that asks the trading system for both legs' values and prices
// (TfrmTransElemRepo2Params, shown in TdlgRepo2Params). Values are entered
// and checked against the client-side rules; nothing is computed here.
// User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>

#include "forms/base_dialog.h"
#include "transactions/engine_dialog.h"
#include "transactions/transaction_frame.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace controls {
class TCustomZarelNumberEdit;
class TZarelNumberEdit;
}  // namespace controls
namespace marketdata {
class TZarelMessage;
class TZarelParamedJob;
}  // namespace marketdata

namespace elements {

// Empties the edit when its valid value is not a whole multiple of its
// Increment at its Precision (0 to 15); nothing otherwise.
void EmptyOffStep(controls::TCustomZarelNumberEdit* Edit);

// The order-method bits that keep a received deal's REPO value editable.
inline constexpr uint32_t kRepoValueDealKinds = 0x4 | 0x400;

class TfrmTransElemRepoRatePrice : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemRepoRatePrice(QWidget* Parent = nullptr);
  ~TfrmTransElemRepoRatePrice() override;

  QLabel* Rate;
  controls::TZarelNumberEdit* edRate;
  QLabel* Price2;
  controls::TZarelNumberEdit* edPrice2;

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  bool InputAccepted() override;
  bool Validate(table::TVyxParams* Params) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
};

class TfrmTransElemDiscount : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemDiscount(QWidget* Parent = nullptr);
  ~TfrmTransElemDiscount() override;

  QGroupBox* Discount;
  QLabel* Start;
  controls::TZarelNumberEdit* edStart;
  QLabel* Lower;
  controls::TZarelNumberEdit* edLower;
  QLabel* Upper;
  controls::TZarelNumberEdit* edUpper;

  QString StartDiscountParamName;
  QString LowerDiscountParamName;
  QString UpperDiscountParamName;

  void InitializeColors() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  bool Validate(table::TVyxParams* Params) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;

  void edStartChange(QObject* Sender);
};

class TfrmTransElemRepoValue : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemRepoValue(QWidget* Parent = nullptr);
  ~TfrmTransElemRepoValue() override;

  QLabel* Value;
  controls::TZarelNumberEdit* edValue;

  QString ParamName;
  QString ValidationName;

  void InitializeColors() override;
  void UpdateEnabledState(bool Enabled) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void AfterDisplayParams() override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  bool InputAccepted() override;
  bool Validate(table::TVyxParams* Params) override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;

  void edValueChange();
};

class TdlgRepo2Params : public forms::TdlgBase {
  Q_OBJECT

public:
  explicit TdlgRepo2Params(QWidget* aOwner = nullptr);

  QPushButton* Close;
  QGroupBox* FirstLeg;
  QLabel* lbRepoValue;
  QLabel* lbQuantity;
  QLabel* lbDiscount;
  QLabel* lbPrice;
  QGroupBox* SecondLeg;
  QLabel* lbRepo2Value;
  QLabel* lbPrice2;

  // Shows the row's values modally; true when closed with OK.
  bool Execute(table::TVyxRecord* Row);
  // Fills the value texts from the row without showing the dialog.
  void ShowRow(table::TVyxRecord* Row);
};

class TfrmTransElemRepo2Params : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemRepo2Params(QWidget* Parent = nullptr);
  ~TfrmTransElemRepo2Params() override;

  QPushButton* Repo2Params;

  const QString& ParamsNotFound() const { return fParamsNotFound; }
  void SetParamsNotFound(const QString& Value) { fParamsNotFound = Value; }
  bool Requesting() const { return fRequestingRepo2Params; }
  // The reference this frame's requests and answer row carry.
  int64_t UserRef() const { return fUserRef; }

  void InitializeControls() override;
  void FinalizeControls() override;
  void AfterDisplayParams() override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
  // The button's state from the whole dialog's parameters. Gathering every
  // frame is not free, so it runs after a change of the dialog's inputs or
  // of the request, never on every idle pass.
  void InitiateAction();

  void Repo2ParamsClick();
  void Repo2ParamsLoaded(marketdata::TZarelParamedJob* Job);

private:
  table::TVyxRecord* AnswerRow() const;
  void DeleteAnswerRow();
  table::TVyxTable* AnswerTable() const;

  marketdata::TZarelMessage* fRepo2ParamsRequest = nullptr;
  bool fRequestingRepo2Params = false;
  QString fParamsNotFound;
  // Unique for the life of the process: a frame's address may be reused by
  // the next frame, which would then take a late answer meant for this one.
  int64_t fUserRef;
};

}  // namespace elements
