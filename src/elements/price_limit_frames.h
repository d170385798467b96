// The price-like frames of order entry with what the trader needs beside
// them: the price with the security's price-move limits
// (TfrmTransElemPricePML), the second-leg REPO rate with its rate limits
// (TfrmTransElemRepo2PML), the price with the accrued interest
// (TfrmTransElemPrice), the quantity with the lot size (TfrmTransElemQty),
// and the settlement price (TfrmTransElemMktPrice).
// The limits are asked of the trading system only when the trader presses the
// frame's button, and stay on screen only while the dialog's inputs still
// match that query. User-interface thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include "rtl/variant.h"
#include "transactions/price_frames.h"
#include "transactions/quantity_frames.h"
#include "transactions/repo_leg_frame.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace marketdata {
class TZarelParamedJob;
}  // namespace marketdata
namespace windows {
class TPriceMoveLimit;
}  // namespace windows

namespace elements {

class TfrmTransElemSwapYield;

// The name of the main window's action whose visibility shows the limit buttons.
inline constexpr const char* kPriceLimitsAction = "PriceLimits";

// Whether the main window owns a visible action named "PriceLimits".
bool PriceLimitsActionVisible();

class TfrmTransElemPricePML : public transactions::TfrmTransElemPriceA {
  Q_OBJECT

public:
  explicit TfrmTransElemPricePML(QWidget* Parent = nullptr);
  ~TfrmTransElemPricePML() override;

  QLabel* Max;
  QLabel* Min;
  QLabel* lbLower;
  QLabel* lbUpper;
  QToolButton* PriceLimits;

  void InitializeColors() override;
  void UpdateEnabledState(bool Enabled) override;
  void InitializeControls() override;
  void FinalizeControls() override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  void UpdatePriceHints() override;

  // ---- New virtual operations
  virtual void DisplayLimits();
  virtual void UpdateLimitsState();
  virtual table::TVyxRecord* LimitsRow();

  void PriceLimitsClick();
  void LimitsLoaded(marketdata::TZarelParamedJob* Job);
  windows::TPriceMoveLimit* Limits() const { return fLimits.get(); }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void ShowLimit(QLabel* Label, const rtl::Variant& Value, const QString& SavedHint);
  QString SettleCodeText() const;

  TfrmTransElemSwapYield* fYieldFrame = nullptr;
  rtl::Variant fQueryBoard;
  rtl::Variant fQuerySecurity;
  rtl::Variant fQuerySettleCode;
  QString sNotDefined;
  QString sSavedLowerHint;
  QString sSavedUpperHint;
  std::unique_ptr<windows::TPriceMoveLimit> fLimits;
  bool fLowerClickable = false;
  bool fUpperClickable = false;
};

class TfrmTransElemRepo2PML : public transactions::TfrmTransElemRepo2 {
  Q_OBJECT

public:
  explicit TfrmTransElemRepo2PML(QWidget* Parent = nullptr);
  ~TfrmTransElemRepo2PML() override;

  QLabel* Max;
  QLabel* Min;
  QLabel* lbLower;
  QLabel* lbUpper;
  QToolButton* PriceLimits;

  const transactions::TOnFormatPrices& OnFormatPrices() const { return fOnFormatPrices; }
  void SetOnFormatPrices(transactions::TOnFormatPrices Value) { fOnFormatPrices = std::move(Value); }

  void InitializeColors() override;
  void InitializeControls() override;
  void FinalizeControls() override;
  void UpdateSecondLegHint() override;

  // ---- New virtual operations
  virtual rtl::Variant LimitsDiscount() { return rtl::Variant::Null(); }
  virtual rtl::Variant LimitsBenchmark() { return rtl::Variant::Null(); }

  void UpdateMoveLimits();
  void PriceLimitsClick();
  void LimitsLoaded(marketdata::TZarelParamedJob* Job);
  void lbUpperClick(QObject* Sender);
  windows::TPriceMoveLimit* Limits() const { return fLimits.get(); }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void ShowLimit(QLabel* Label, const rtl::Variant& Value, const QString& SavedHint, bool& Clickable);
  transactions::TfrmTransElemSettleCode* SettleCodes() const;
  rtl::Variant SettleCodeKey() const;
  rtl::Variant TermKey() const;

  rtl::Variant fQueryBoard;
  rtl::Variant fQuerySecurity;
  rtl::Variant fQuerySettleCode;
  rtl::Variant fQueryDiscount;
  rtl::Variant fQueryTerm;
  rtl::Variant fQueryOpenRepo;
  rtl::Variant fQueryBenchmark;
  QString sNotDefined;
  QString sSavedLowerHint;
  QString sSavedUpperHint;
  std::unique_ptr<windows::TPriceMoveLimit> fLimits;
  transactions::TOnFormatPrices fOnFormatPrices;
  bool fLowerClickable = false;
  bool fUpperClickable = false;
};

class TfrmTransElemPrice : public transactions::TfrmTransElemPriceBase {
  Q_OBJECT

public:
  explicit TfrmTransElemPrice(QWidget* Parent = nullptr);
  ~TfrmTransElemPrice() override;

  QLabel* Label1;
  QLineEdit* edAccruedInt;

  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
};

class TfrmTransElemQty : public transactions::TfrmTransElemQtyBase {
  Q_OBJECT

public:
  explicit TfrmTransElemQty(QWidget* Parent = nullptr);
  ~TfrmTransElemQty() override;

  QLabel* Label3;
  QLineEdit* edLotSize;

  bool UpdateLotSize() const { return fUpdateLotSize; }
  void SetUpdateLotSize(bool Value) { fUpdateLotSize = Value; }

  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;

private:
  bool fUpdateLotSize = true;
};

class TfrmTransElemMktPrice : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemMktPrice(QWidget* Parent = nullptr);
  ~TfrmTransElemMktPrice() override;

  QLabel* MarketPrice;
  QLabel* lbMktPrice;

  void InitializeControls() override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
};

}  // namespace elements
