// The frames of a swap deal: the position changes of both legs computed on
// the client (TfrmTransElemPositionSWAP, its arithmetic in swap_arithmetic.h)
// and the swap's rate converted to and from the price
// (TfrmTransElemSwapYield) through a converter a data module of the
// application may offer (ISwapYieldConverter); without one the rate frame
// converts nothing. User-interface thread only.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "rtl/variant.h"
#include "table/fixed/fixed.h"
#include "transactions/engine_dialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;

namespace controls {
class TZarelNumberEdit;
}  // namespace controls
namespace transactions {
class TfrmTransElemHidden;
class TfrmTransElemPriceBase;
class TfrmTransElemQtyBase;
class TfrmTransElemSettleCode;
}  // namespace transactions

namespace elements {

// Converts between a swap's price and its rate. No class of the terminal
// implements it; a data module supplied from outside may.
class ISwapYieldConverter {
public:
  static constexpr const char* kIID = "{74196845-A9F1-4030-B23A-FD58E0B239FD}";
  virtual ~ISwapYieldConverter() = default;
  // The rate for a price; Null when it cannot be computed.
  virtual rtl::Variant PriceToYield(const rtl::Variant& Value, const rtl::Variant& BasePrice,
                                    const rtl::Variant& SettleDate, table::TVyxRecord* SecRow) = 0;
  // The price for a rate; Null when it cannot be computed.
  virtual rtl::Variant YieldToPrice(const rtl::Variant& Value, const rtl::Variant& BasePrice,
                                    const rtl::Variant& SettleDate, table::TVyxRecord* SecRow) = 0;
  // The interest rate of the security's face currency, in percent.
  virtual double CurrencyRate(table::TVyxRecord* SecRow) = 0;
};

// The first data module of the application that offers the converter.
ISwapYieldConverter* FindSwapYieldConverter();

class TfrmTransElemPositionSWAP : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemPositionSWAP(QWidget* Parent = nullptr);
  ~TfrmTransElemPositionSWAP() override;

  QGroupBox* Positions;
  QGroupBox* Origin;
  QGroupBox* Effect;
  QLabel* OriginCurrency;
  QLabel* OriginRoubles;
  QLabel* OriginPrice;
  QLabel* EffectCurrency;
  QLabel* EffectRoubles;
  QLabel* EffectPrice;
  QLabel* laOriginCurrency;
  QLabel* laOriginRoubles;
  QLabel* laOriginPrice;
  QLabel* laEffectCurrency;
  QLabel* laEffectRoubles;
  QLabel* laEffectPrice;
  QCheckBox* cbOriginPrice;
  controls::TZarelNumberEdit* edOriginPrice;

  char16_t Direction() const;
  void SetDirection(char16_t Value);
  bool BasePriceEditable() const { return fBasePriceEditable; }
  void SetBasePriceEditable(bool Value);
  const QString& ValidationName() const { return fValidationName; }
  void SetValidationName(const QString& Value) { fValidationName = Value; }
  bool CustomBasePrice() const;
  table::TFixed OrderValue1() const { return fOrderValue1; }
  table::TFixed OrderValue2() const { return fOrderValue2; }

  void InitializeColors() override;
  void InitializeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void AfterDisplayParams() override;
  void GatherParams(table::TVyxParams* Params) override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
  void BuySellChanged(char16_t Direction) override;
  bool InputAccepted() override;
  bool Validate(table::TVyxParams* Params) override;

  void UpdatePositions(bool aSecurityChanged);
  void UpdateControls();
  void cbOriginPriceClick();
  void edOriginPriceChange();

private:
  double SecurityBasePrice(table::TVyxRecord* SecRow) const;
  bool IsAdministrator() const;
  void FitValue(QLabel* Label, const QString& Value);
  void FitCaption(QLabel* Label, const QString& Text);

  char16_t fDirection = u'S';
  transactions::TfrmTransElemPriceBase* fPrice = nullptr;
  transactions::TfrmTransElemQtyBase* fQty = nullptr;
  transactions::TfrmTransElemHidden* fHidden = nullptr;
  bool fBasePriceEditable = false;
  int fChangeCount = 0;
  table::TFixed fOrderValue1{0, 0};
  table::TFixed fOrderValue2{0, 0};
  QString fValidationName;
};

class TfrmTransElemSwapYield : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemSwapYield(QWidget* Parent = nullptr);
  ~TfrmTransElemSwapYield() override;

  QLabel* Yield;
  controls::TZarelNumberEdit* edYield;
  QLabel* Max;
  QLabel* Min;
  QLabel* lbLower;
  QLabel* lbUpper;
  QLabel* CurrRate;
  QLabel* lbCurrRate;
  QLabel* AutoSizeSaver;

  void InitializeColors() override;
  void UpdateEnabledState(bool Enabled) override;
  void InitializeControls() override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;

  // Called by the price-limit frame to show its limits as rates.
  void ShowLimits(bool aVisible);
  void DisplayLimit(bool aUpper, const rtl::Variant& PriceLimit);

  void UpdateYield();
  void UpdatePrice();
  void UpdateCurrencyRate(table::TVyxRecord* SecRow);
  void edYieldChange();
  void edYieldExit();
  void lbLowerClick(QObject* Sender);

  ISwapYieldConverter* Converter() const { return fConverter; }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  rtl::Variant BasePrice() const;
  rtl::Variant SettleDate() const;
  QLabel* LimitLabel(bool aUpper) const { return aUpper ? lbUpper : lbLower; }

  transactions::TfrmTransElemPriceBase* fPriceFrame = nullptr;
  TfrmTransElemPositionSWAP* fBasePriceFrame = nullptr;
  transactions::TfrmTransElemSettleCode* fSettleCodeFrame = nullptr;
  bool fPriceChanging = false;
  bool fYieldChanging = false;
  QString sNotDefined;
  QString sSavedLowerHint;
  QString sSavedUpperHint;
  QString sSavedCurrRate;
  std::array<rtl::Variant, 2> fPriceLimits;
  std::array<bool, 2> fLimitClickable{false, false};
  ISwapYieldConverter* fConverter = nullptr;
};

}  // namespace elements
