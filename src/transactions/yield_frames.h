// The frames that give an order's price in another way than typing it: a
// yield converted to and from the price through the trading system's YIELD
// table (TfrmTransElemYield), the box that orders at the weighted-average
// price with a label that copies that price into the price edit
// (TfrmTransElemWaPrice), and the box that takes the counterparty's price of
// a negotiated deal (TfrmTransElemByCpPrice). Each makes the price frame give
// way while it is used. A converted value is only ever a prompt of the other,
// empty edit, never its value. User-interface thread only; the answer of the
// YIELD request arrives there too, and an answer to an older request than
// the frame's current one is dropped.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "table/fixed/fixed.h"
#include "transactions/engine_dialog.h"
#include "transactions/replacing_frames.h"

class QCheckBox;
class QLabel;

namespace controls {
class TZarelNumberEdit;
}  // namespace controls

namespace foundation {
class TListenTimer;
}  // namespace foundation

namespace marketdata {
class TZarelParamedJob;
}  // namespace marketdata

namespace table {
class TVyxTable;
}  // namespace table

namespace transactions {

class TfrmTransElemByCpPrice;
class TfrmTransElemMktLimit;
class TfrmTransElemPriceBase;
class TfrmTransElemSettleCode;

class TfrmTransElemYield : public TfrmBaseTransElem, public IYieldFrame {
  Q_OBJECT

public:
  enum TConversionType : uint8_t { cvPriceToYield, cvYieldToPrice };
  // The timer identifiers: the conversion after a pause in typing, and the
  // clearing of converted values.
  static constexpr uint64_t kUpdateTimerId = 1;
  static constexpr uint64_t kClearTimerId = 2;
  static constexpr uint32_t kUpdateInterval = 200;
  static constexpr uint32_t kClearInterval = 500;
  // The YIELD table keeps no more rows than this after an answer.
  static constexpr int kYieldRowsKept = 1000;

  explicit TfrmTransElemYield(QWidget* Parent = nullptr);
  ~TfrmTransElemYield() override;

  QLabel* Yield;
  controls::TZarelNumberEdit* edYield;

  const QString& ValueParamName() const { return fValueParamName; }
  void SetValueParamName(const QString& Value) { fValueParamName = Value; }

  // ---- Protocol steps
  void InitializeColors() override;
  void UpdateEnabledState(bool Enabled) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void AfterDisplayParams() override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void FinalizeControls() override;
  void FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) override;
  bool InputAccepted() override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;

  bool HoldsValidYield() const override;

  void edYieldChange(QObject* Sender);
  // Convert at once, dropping any conversion still to come.
  void PriceToYield(table::TFixed Price);
  void YieldToPrice(table::TFixed Yield);

  // The timers while they run; nullptr once fired or stopped.
  const foundation::TListenTimer* UpdateTimer() const { return fUpdateTimer.get(); }
  const foundation::TListenTimer* ClearTimer() const { return fClearTimer.get(); }
  // The number of the current conversion; an answer to another is dropped.
  int YieldRequest() const { return fYieldRequest; }

protected:
  bool event(QEvent* Event) override;

private:
  void StartTimers();
  void StopTimers();
  void FreeTimer(std::unique_ptr<foundation::TListenTimer>& Timer);
  void UpdateConversion();
  void ClearConversion();
  void RequestYield(table::TFixed Value, TConversionType ConversionType);
  bool FindYield(table::TVyxParams* Params, QString& Yield, QString& Price);
  // The done event of the load carries no user reference, so the request it
  // answers travels with it.
  void YieldLoaded(void* Sender, marketdata::TZarelParamedJob* Job, int Request);
  void ShowConversion(const QString& Yield, const QString& Price);
  bool YieldBlocked();
  bool YieldApplicable();
  bool YieldNotRequired();
  bool GkoOrDeposits() const;
  bool IsLimitOrWa() const;

  bool fFrameDisabled = false;
  QString fValueParamName;
  TFrameLink<TfrmTransElemMktLimit> fMarketLimitFrame;
  TFrameLink<IWaPriceFrame> fWaPriceFrame;
  TFrameLink<IByCpPriceFrame> fByCpPriceFrame;
  TFrameLink<TfrmTransElemPriceBase> fPriceFrame;
  TFrameLink<IOrderValueFrame> fOrderValueFrame;
  TFrameLink<TfrmTransElemSettleCode> fSettleCodeFrame;
  std::unique_ptr<foundation::TListenTimer> fClearTimer;
  std::unique_ptr<foundation::TListenTimer> fUpdateTimer;
  // Timers freed while their own tick was handled, freed after it.
  std::vector<std::unique_ptr<foundation::TListenTimer>> fSpentTimers;
  int fTickDepth = 0;
  table::TVyxTable* fYieldTable = nullptr;
  int fYieldRequest = 0;
  bool fLocked = false;
  // Set once the dialog has closed: it waits to be freed and may outlive the
  // store its security row belongs to, so nothing may tick any more.
  bool fFinalized = false;
};

class TfrmTransElemWaPrice : public TfrmBaseTransElem, public IWaPriceFrame {
  Q_OBJECT

public:
  explicit TfrmTransElemWaPrice(QWidget* Parent = nullptr);
  ~TfrmTransElemWaPrice() override;

  QLabel* lbWaPrice;
  QCheckBox* WaPrice;

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
  void SecurityModified() override;

  bool PriceBoxChecked() const override;

  void lbWaPriceClick(QObject* Sender);
  void lbWaPriceMouseEnter(QObject* Sender);
  void lbWaPriceMouseLeave(QObject* Sender);
  void WaPriceClick(QObject* Sender);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void UpdateWaPrice();
  bool PriceEditEnabled() const;

  TFrameLink<TfrmTransElemMktLimit> fMarketLimitFrame;
  TFrameLink<TfrmTransElemPriceBase> fPriceFrame;
  QString fStrWaPriceHint;
};

class TfrmTransElemByCpPrice : public TfrmBaseTransElem, public IByCpPriceFrame {
  Q_OBJECT

public:
  explicit TfrmTransElemByCpPrice(QWidget* Parent = nullptr);
  ~TfrmTransElemByCpPrice() override;

  QCheckBox* ByCpPrice;

  void UpdateEnabledState(bool Enabled) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
  void SecurityModified() override;

  bool PriceBoxChecked() const override;

  void ByCpPriceClick(QObject* Sender);

private:
  void UpdateCaption();

  QString sOrigCaption;
};

}  // namespace transactions
