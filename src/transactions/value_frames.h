// The money frames of the trading-engine dialogs: an order entered by its
// value instead of, or besides, its price and quantity (TfrmTransElemOrderValue),
// the value of the transaction computed from quantity and price, which the
// user may overwrite to compute the quantity or the price back
// (TfrmTransElemValueBase, with its one button in TfrmTransElemValue), and
// the refund rate of REPO and credit deals (TfrmTransElemRefund). The
// formulas belong to the market's security arithmetic; these frames only pass
// their arguments. The value frame refreshes on the dialog's idle step and
// asks the market again only when an input changed. User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "marketdata/description/security_math.h"
#include "table/fixed/fixed.h"
#include "transactions/engine_dialog.h"
#include "transactions/replacing_frames.h"

class QLabel;

namespace controls {
class TZarelNumberEdit;
}  // namespace controls

namespace forms {
class TTBXButton;
}  // namespace forms

namespace transactions {

class TfrmTransElemByCpPrice;
class TfrmTransElemHidden;
class TfrmTransElemPriceBase;
class TfrmTransElemQtyBase;
class TfrmTransElemSettleCode;

// The computations the value frame asks of the market, with no settlement
// date: the dialog's security arithmetic unless a frame is given another.
class IValueArithmetic {
public:
  virtual ~IValueArithmetic() = default;
  virtual double QuantityToValue(table::TVyxRecord* SecRow, int64_t Quantity, double Price, const QString& SettleCode,
                                 marketdata::TValueCalculationRule Rule) = 0;
  virtual double ValueToPrice(table::TVyxRecord* SecRow, double Value, int64_t Quantity, const QString& SettleCode,
                              marketdata::TValueCalculationRule Rule) = 0;
  virtual int64_t ValueToQuantity(table::TVyxRecord* SecRow, double Value, double Price, const QString& SettleCode,
                                  marketdata::TValueCalculationRule Rule) = 0;
};

class TfrmTransElemOrderValue : public TfrmBaseTransElem, public IOrderValueFrame {
  Q_OBJECT

public:
  explicit TfrmTransElemOrderValue(QWidget* Parent = nullptr);
  ~TfrmTransElemOrderValue() override;

  QLabel* OrderValue;
  controls::TZarelNumberEdit* edOrderValue;
  QLabel* Currency;

  const QString& ParamName() const { return fParamName; }
  void SetParamName(const QString& Value) { fParamName = Value; }
  void SetCompatibleWithQty(bool Value) { fCompatibleWithQty = Value; }
  void SetCompatibleWithPrice(bool Value) { fCompatibleWithPrice = Value; }
  // Order-method bits the board must offer for the frame to be usable; 0: none.
  uint32_t OrderMethods() const { return fOrderMethods; }
  void SetOrderMethods(uint32_t Value) { fOrderMethods = Value; }
  const QString& ValidationName() const { return fValidationName; }
  void SetValidationName(const QString& Value) { fValidationName = Value; }
  const QString& PercentValuePrompt() const { return sPercentValuePrompt; }
  void SetPercentValuePrompt(const QString& Value) { sPercentValuePrompt = Value; }

  // ---- Protocol steps
  void InitializeColors() override;
  void UpdateEnabledState(bool Enabled) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void AfterDisplayParams() override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) override;
  bool InputAccepted() override;
  bool Validate(table::TVyxParams* Params) override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;

  bool CompatibleWithPrice() const override { return fCompatibleWithPrice; }
  bool CompatibleWithQty() const override { return fCompatibleWithQty; }
  bool HoldsValidValue() const override;

  void edOrderValueChange(QObject* Sender);

private:
  TFrameLink<TfrmTransElemPriceBase> fPriceFrame;
  TFrameLink<IYieldFrame> fYieldFrame;
  TFrameLink<TfrmTransElemQtyBase> fQtyFrame;
  TFrameLink<TfrmTransElemHidden> fHiddenFrame;
  QString fParamName;
  bool fCompatibleWithQty = false;
  bool fCompatibleWithPrice = false;
  uint32_t fOrderMethods = 0;
  QString fValidationName;
  QString sMoneyValuePrompt;
  QString sCurrencyPrompt;
  QString sPercentValuePrompt;
};

class TfrmTransElemValueBase : public TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemValueBase(QWidget* Parent = nullptr);
  ~TfrmTransElemValueBase() override;

  QLabel* TotalValue;
  QLabel* Currency;
  controls::TZarelNumberEdit* edValue;

  marketdata::TValueCalculationRule CalculationRule() const { return fCalculationRule; }
  void SetCalculationRule(marketdata::TValueCalculationRule Value) { fCalculationRule = Value; }
  TfrmTransElemQtyBase* QtyFrame() const { return fQtyFrame.Get(); }
  void SetQtyFrame(TfrmTransElemQtyBase* Value);
  TfrmTransElemHidden* HiddenQtyFrame() const { return fHiddenQtyFrame.Get(); }
  void SetHiddenQtyFrame(TfrmTransElemHidden* Value);
  TfrmTransElemPriceBase* PriceFrame() const { return fPriceFrame.Get(); }
  void SetPriceFrame(TfrmTransElemPriceBase* Value);
  // Lots added to the quantity for every computation.
  int64_t ExtraQuantity() const { return fExtraQuantity; }
  void SetExtraQuantity(int64_t Value);
  const QString& ValidationName() const { return fValidationName; }
  void SetValidationName(const QString& Value) { fValidationName = Value; }
  const QString& PercentValuePrompt() const { return sPercentValuePrompt; }
  void SetPercentValuePrompt(const QString& Value) { sPercentValuePrompt = Value; }
  // The market's computations; nullptr: the dialog's security arithmetic.
  // Borrowed: it must outlive the frame.
  void SetArithmetic(IValueArithmetic* Value) { fArithmetic = Value; }

  // ---- Protocol steps
  // The idle step of the dialog: the state, then the value unless the user
  // is typing one.
  void InitiateAction() override;
  void InitializeColors() override;
  void UpdateEnabledState(bool Enabled) override;
  void InitializeControls() override;
  void FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) override;
  bool Validate(table::TVyxParams* Params) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
  void SecurityModified() override;

  double CalcOrderValue(int64_t Qty, double Price);
  bool QuantityToValue();
  void ValueToPrice();
  void ValueToQuantity();

  // The state of the last update.
  bool HasValidPrice = false;
  bool HasValidQty = false;
  bool CanFillPrice = false;
  bool CanFillQty = false;
  bool IsEmptyPrice = false;
  bool IsEmptyQty = false;

private:
  // The inputs of the last value asked of the market, and its answer.
  struct TValueInputs {
    table::TVyxRecord* SecRow = nullptr;
    int64_t Quantity = 0;
    double Price = 0;
    QString SettleCode;
    marketdata::TValueCalculationRule Rule = marketdata::vcrIncludePrice;
    bool operator==(const TValueInputs&) const = default;
  };

  bool PriceUsable(bool AllowZero);
  table::TFixed PriceValue();
  bool CounterPrice(table::TFixed& Price);
  int64_t ExtraQty() const;
  QString SettleCode();
  IValueArithmetic& Arithmetic();
  void ShowValue(double Value);
  void ForgetValue() { fHasLastValue = false; }

  marketdata::TValueCalculationRule fCalculationRule = marketdata::vcrIncludePrice;
  controls::TZarelNumberEdit* fQty = nullptr;
  controls::TZarelNumberEdit* fHiddenQty = nullptr;
  controls::TZarelNumberEdit* fPrice = nullptr;
  TFrameLink<TfrmTransElemQtyBase> fQtyFrame;
  TFrameLink<TfrmTransElemHidden> fHiddenQtyFrame;
  TFrameLink<TfrmTransElemPriceBase> fPriceFrame;
  TFrameLink<TfrmTransElemSettleCode> fSettleCodeFrame;
  TFrameLink<IOrderValueFrame> fOrderValueFrame;
  TFrameLink<TfrmTransElemByCpPrice> fByCpPriceFrame;
  int64_t fExtraQuantity = 0;
  QString fValidationName;
  QString sMoneyValuePrompt;
  QString sCurrencyPrompt;
  QString sPercentValuePrompt;
  IValueArithmetic* fArithmetic = nullptr;
  std::unique_ptr<IValueArithmetic> fMarketArithmetic;
  TValueInputs fLastInputs;
  double fLastValue = 0;
  bool fHasLastValue = false;
};

class TfrmTransElemValue : public TfrmTransElemValueBase {
  Q_OBJECT

public:
  explicit TfrmTransElemValue(QWidget* Parent = nullptr);
  ~TfrmTransElemValue() override;

  forms::TTBXButton* ValueToQty;

  // The button computes the price (true) or the quantity (false).
  bool CalculateValueToPrice() const { return fCalculateValueToPrice; }
  void SetCalculateValueToPrice(bool Value) { fCalculateValueToPrice = Value; }

  void InitializeColors() override;
  void UpdateEnabledState(bool Enabled) override;

  void ValueToQtyClick(QObject* Sender);
  void edValueExit(QObject* Sender);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void SetButtonTask(bool ToPrice);

  bool fCalculateValueToPrice = false;
};

class TfrmTransElemRefund : public TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemRefund(QWidget* Parent = nullptr);
  ~TfrmTransElemRefund() override;

  QLabel* Refund;
  controls::TZarelNumberEdit* edRefund;

  void InitializeColors() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;

  // A rate of "0" is no rate: it leaves the parameters.
  static void BeforeExecute(table::TVyxParams* Params);
};

}  // namespace transactions
