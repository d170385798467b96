// The edition's element frames of order entry. The quantity and REPO-value
// frames add the maximum the unified limit allows (TfrmTransElemQtyC,
// TfrmTransElemOrderValueC): a button loads the positions of the account's
// firm, the next idle update once they are ready asks the dialog's
// risk::IRMOrderCalculator and shows the figure, which a click puts into the
// edit. The price frame adds the closing-auction price hint and reads its
// limits from the pool-asset frame's security (TfrmTransElemPriceC).
// Beside them: the collateral-type chooser of the transfer dialogs
// (TfrmTransElemAssetCollateralType), the full-covered marker that puts a
// warning on the dialog's OK button (TfrmTransElemFullCovered), and the
// deposit value frame that values a CCP deposit with the positions module
// (TfrmTransElemDepositValueC, made by the deposit dialogs by class name).
// A dialog's CreateOrder flag is false for the maximum-quantity calculation
// and true for the value calculations (OrderFlag).
// User-interface thread only.
#pragma once

#include <QChar>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "quotes/deposit_frames.h"
#include "risk/trading/order_calculator.h"
#include "rtl/ref.h"
#include "transactions/quantity_frames.h"
#include "transactions/value_frames.h"
#include "elements/price_limit_frames.h"

class QComboBox;
class QIcon;
class QLabel;
class QTimer;
class QToolButton;

namespace elements {
class TfrmTransElemMember;
class TfrmTransElemPoolAssets;
class TfrmTransElemTrdAcc;
class TfrmTransElemCpFirm;
}  // namespace elements

namespace risk {
class IPositionFutures;
}  // namespace risk

namespace table {
class TVyxColumn;
class TVyxTable;
class TVyxView;
}  // namespace table

namespace transactions {
class TfrmTransElemSec;
}  // namespace transactions

namespace edition {

// The flag of IRMOrderCalculator::CreateOrder for a calculation kind.
inline bool OrderFlag(risk::TRMCalculationType Kind) { return Kind != risk::rmMaxQty; }
// A maximum quantity that stands for no limit at all.
inline constexpr int64_t kUnlimitedQty = 9999999999999999LL;
// The largest order value the value frame still shows as a figure.
inline constexpr double kMaxShownValue = 99999999999999.98;

// The maximum line of the quantity and value frames: the label "Max:", the
// figure and the button that starts the calculation. Shared by both frames,
// which differ only in what they calculate and how they show the figure.
class TMaxLine {
public:
  // Frame: the owning frame; Edit: the edit a click on the figure fills.
  TMaxLine(transactions::TfrmBaseTransElem* Frame, controls::TZarelNumberEdit* Edit, QLabel* Max, QLabel* Figure, QToolButton* Button);
  TMaxLine(const TMaxLine&) = delete;
  TMaxLine& operator=(const TMaxLine&) = delete;
  ~TMaxLine();

  // Takes the design-time text and hint of the figure, finds the firm and
  // account frames and shows the button only when the unified limit can be
  // calculated.
  void Initialize();
  // The button enabled when shown and the dialog can calculate Kind; with
  // ControlsChanged the line is hidden and a pending calculation dropped.
  void Update(risk::TRMCalculationType Kind, bool ControlsChanged);
  // Starts (or, with Start false, drops) the loading of the positions of the
  // account frame's firm.
  void LoadPositions(bool Start);
  // The idle step: true when a calculation is pending, allowed and the
  // positions are ready, so the frame should show the maximum now.
  bool ReadyToShow() const;
  void FirmFrameChanged(transactions::TfrmBaseTransaction* Frame);
  // The button's click: positions requested and "calculating..." shown.
  void StartCalculation();
  // A text that cannot be clicked: the prompt or "not limited".
  void ShowText(const QString& Text);
  // The figure, clickable; Success false hides the line.
  void ShowFigure(const QString& Text);
  void SetLineVisible(bool Visible);
  // The calculation that ran: the pending flag is cleared.
  void Calculated() { fNeedToCalculate = false; }

  // The figure's click: the edit gets the figure's digits, sign and decimal
  // separator, nothing else.
  void FigureClick();
  void FigureHover(bool Entered);

  risk::IRMOrderCalculator* Calculator() const;
  bool NeedToCalculate() const { return fNeedToCalculate; }
  bool Clickable() const { return fClickable; }
  const QString& NotLimited() const { return sNotLimited; }
  const QString& LoadingPrompt() const { return sLoadingPrompt; }
  void SetLoadingPrompt(const QString& Value) { sLoadingPrompt = Value; }
  elements::TfrmTransElemMember* FirmFrame() const { return fFirmFrame; }
  elements::TfrmTransElemTrdAcc* TrdAccFrame() const { return fTrdAccFrame; }
  risk::IPositionFutures* Futures() const { return fFutures.get(); }

private:
  transactions::TfrmBaseTransElem* fFrame;
  controls::TZarelNumberEdit* fEdit;
  QLabel* fMax;
  QLabel* fFigure;
  QToolButton* fButton;
  elements::TfrmTransElemMember* fFirmFrame = nullptr;
  elements::TfrmTransElemTrdAcc* fTrdAccFrame = nullptr;
  bool fNeedToCalculate = false;
  bool fClickable = false;
  rtl::Ref<risk::IPositionFutures> fFutures;
  QString sNotLimited;
  QString sSavedHint;
  QString sLoadingPrompt;
};

// The text of a maximum quantity: "not limited" (Unlimited true) for
// kUnlimitedQty or more digits than an edit of MaxLength digits holds, else
// the lots with thousands separators.
QString MaxQtyCaption(int64_t MaxQty, int MaxLength, bool& Unlimited);
// The text of a maximum value: "not limited" for kUnlimitedQty lots or a
// value above kMaxShownValue (relative tolerance 1e-12), else two decimals
// with thousands separators.
QString MaxValueCaption(int64_t MaxQty, double MaxValue, bool& Unlimited);

class TfrmTransElemQtyC : public transactions::TfrmTransElemQtyA {
  Q_OBJECT

public:
  explicit TfrmTransElemQtyC(QWidget* Parent = nullptr);
  ~TfrmTransElemQtyC() override;

  QLabel* Max;
  QLabel* MaxQty;
  QToolButton* CalcMaxQty;

  const QString& LoadingPrompt() const { return fLine.LoadingPrompt(); }
  void SetLoadingPrompt(const QString& Value) { fLine.SetLoadingPrompt(Value); }

  void InitializeColors() override;
  void InitializeControls() override;
  void InitiateAction() override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
  void BuySellChanged(char16_t Direction) override;

  // Dialogs call it with true when a frame that affects the order changed.
  void UpdateMaxQty(bool ControlsChanged);
  void ShowMaxQty();
  void ShowMaxQtyText(const QString& Text) { fLine.ShowText(Text); }
  void CalcMaxQtyClick();
  void CalcMaxQtyMouseEnter() { fLine.LoadPositions(true); }
  void MaxQtyClick() { fLine.FigureClick(); }
  void MaxQtyMouseEnter() { fLine.FigureHover(true); }
  void MaxQtyMouseLeave() { fLine.FigureHover(false); }
  // Runs after the frame's own click on the figure; dialogs that convert
  // the quantity into a value hook it.
  std::function<void()> OnMaxQtyClick;

  const TMaxLine& Line() const { return fLine; }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  TMaxLine fLine;
};

class TfrmTransElemOrderValueC : public transactions::TfrmTransElemOrderValue {
  Q_OBJECT

public:
  explicit TfrmTransElemOrderValueC(QWidget* Parent = nullptr);
  ~TfrmTransElemOrderValueC() override;

  QLabel* Max;
  QLabel* MaxValue;
  QToolButton* CalcMaxValue;

  const QString& LoadingPrompt() const { return fLine.LoadingPrompt(); }
  void SetLoadingPrompt(const QString& Value) { fLine.SetLoadingPrompt(Value); }

  void InitializeColors() override;
  void InitializeControls() override;
  void InitiateAction() override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
  void BuySellChanged(char16_t Direction) override;

  void UpdateMaxValue(bool ControlsChanged);
  void ShowMaxValue();
  void ShowMaxValueText(const QString& Text) { fLine.ShowText(Text); }
  void CalcMaxValueClick();
  void CalcMaxValueMouseEnter() { fLine.LoadPositions(true); }
  void MaxValueClick() { fLine.FigureClick(); }
  void MaxValueMouseEnter() { fLine.FigureHover(true); }
  void MaxValueMouseLeave() { fLine.FigureHover(false); }
  // Runs after the frame's own click on the figure.
  std::function<void()> OnMaxValueClick;

  const TMaxLine& Line() const { return fLine; }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  TMaxLine fLine;
};

class TfrmTransElemPriceC : public elements::TfrmTransElemPricePML {
  Q_OBJECT

public:
  explicit TfrmTransElemPriceC(QWidget* Parent = nullptr);
  ~TfrmTransElemPriceC() override;

  QLabel* PriceCA;
  QLabel* lbPriceCA;

  // Set by the dialog before its frames initialise.
  bool ShowCAPriceInfo() const { return fShowCAPriceInfo; }
  void SetShowCAPriceInfo(bool Value) { fShowCAPriceInfo = Value; }
  elements::TfrmTransElemPoolAssets* PoolAssetsFrame() const { return fPoolAssetsFrame; }

  void InitializeColors() override;
  void InitializeControls() override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  void UpdatePriceHints() override;
  table::TVyxRecord* LimitsRow() override;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  elements::TfrmTransElemPoolAssets* fPoolAssetsFrame = nullptr;
  bool fShowCAPriceInfo = false;
};

// "Transfer to collateral:": none, individual collateral, or one of the
// general-collateral pools that are not REPO baskets. The choice narrows the
// dialog's security frame and the account frame set as PoolTrdAccs.
class TfrmTransElemAssetCollateralType : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemAssetCollateralType(QWidget* Parent = nullptr);
  ~TfrmTransElemAssetCollateralType() override;

  QLabel* AssetType;
  QComboBox* cbAssetType;

  elements::TfrmTransElemTrdAcc* PoolTrdAccs() const { return fPoolTrdAccs; }
  void SetPoolTrdAccs(elements::TfrmTransElemTrdAcc* Value) { fPoolTrdAccs = Value; }
  // The GCPOOL row of the chosen pool; nullptr for "None" and "Individual".
  table::TVyxRecord* ChosenPool() const;

  void InitializeControls() override;
  void FinalizeControls() override;
  void cbAssetTypeChange();
  // Refills the pools after GCPOOL was loaded (Success false: none listed).
  void FillPools(bool Success);

  // The accept rules of the two filters.
  bool SecurityAccepted(table::TVyxRecord* SecRow) const;
  bool AccountAccepted(table::TVyxRecord* TrdAccRow) const;

private:
  void SecurityAccept(table::TVyxView* View, table::TVyxRecord* Row, bool& Accept);
  void AccountAccept(table::TVyxView* View, table::TVyxRecord* Row, bool& Accept);
  void RefreshSecurities();
  void RefreshAccounts();

  transactions::TfrmTransElemSec* fSecsFrame = nullptr;
  elements::TfrmTransElemTrdAcc* fPoolTrdAccs = nullptr;
  table::TVyxTable* fAssetsTable = nullptr;
  table::TVyxTable* fBankAccTable = nullptr;
  table::TVyxTable* fPoolsTable = nullptr;
  table::TVyxTable* fPoolAssetsTable = nullptr;
  table::TVyxColumn* cSecsAsset = nullptr;
  table::TVyxColumn* cAssetID = nullptr;
  table::TVyxColumn* cAssetsIndividual = nullptr;
  table::TVyxColumn* cBankAccPoolID = nullptr;
  table::TVyxColumn* cPoolID = nullptr;
  table::TVyxColumn* cPoolName = nullptr;
  bool fActive = false;
  bool fAccountsActive = false;
  int fInitialItemCount = 0;
};

// A 16 by 16 marker of a buy/sell dialog: when the account's full-covered
// limits forbid the order's direction on a "Y" settle code, the dialog's OK
// button shows the warning image and the frame's hint.
class TfrmTransElemFullCovered : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemFullCovered(QWidget* Parent = nullptr);
  ~TfrmTransElemFullCovered() override;

  const QString& FullCoveredMsg() const { return fFullCoveredMsg; }
  void SetFullCoveredMsg(const QString& Value) { fFullCoveredMsg = Value; }
  const QString& FullCoveredMsgBuy() const { return fFullCoveredMsgBuy; }
  void SetFullCoveredMsgBuy(const QString& Value) { fFullCoveredMsgBuy = Value; }
  const QString& FullCoveredMsgSell() const { return fFullCoveredMsgSell; }
  void SetFullCoveredMsgSell(const QString& Value) { fFullCoveredMsgSell = Value; }
  bool FullCovered() const { return fFullCovered; }
  void SetFullCovered(bool Value);
  // The warning image the OK button shows.
  static QIcon WarningImage();

  void InitializeControls() override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
  void SecurityModified() override;
  void BuySellChanged(char16_t Direction) override;

  // Works the marker out again from the dialog's security, direction and account.
  void Evaluate();

private:
  elements::TfrmTransElemMember* fMemberFrame = nullptr;
  elements::TfrmTransElemTrdAcc* fTrdAccFrame = nullptr;
  bool fFullCovered = false;
  QChar fBuySellCC;
  bool fShown = false;
  QString fFullCoveredMsg;
  QString fFullCoveredMsgBuy;
  QString fFullCoveredMsgSell;
};

// The deposit value of the auxiliary connection's deposit dialogs, valued by
// the positions module: the value from the quantity and the quantity from
// the value, retried every 5 seconds while data is missing. It answers the
// dialog's what-if order requests for a dialog that has no calculator of
// its own, and never offers a maximum.
class TfrmTransElemDepositValueC : public quotes::TfrmTransElemDepositValue, public risk::IRMOrderCalculator {
  Q_OBJECT

public:
  explicit TfrmTransElemDepositValueC(QWidget* Parent = nullptr);
  ~TfrmTransElemDepositValueC() override;

  QTimer* DepositValueTimer;

  void InitializeControls() override;
  void FinalizeControls() override;
  void AfterDisplayParams() override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;

  // FromValue: the quantity from the value, else the value from the quantity.
  void Recalculate(bool FromValue);
  // Set once the dialog has closed: no calculation or retry after that.
  bool fFinalized = false;
  void DepositValueTimerTimer();
  bool CalculationFailed() const { return fCalculationFailed; }

  // ---- IRMOrderCalculator
  bool CanCalculate(risk::TRMCalculationType Kind) override;
  std::unique_ptr<risk::TRMOrder> CreateOrder(bool Flag) override;
  bool CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) override;
  bool CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned, bool& CommissionAffects) override;

  // The dialog's calculator when it has one, else this frame's.
  risk::IRMOrderCalculator* Calculator();

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  std::unique_ptr<risk::TRMOrder> BuildOrder();

  bool fCalculationLocked = false;
  bool fCalculationFailed = false;
  elements::TfrmTransElemCpFirm* fCpFirmFrame = nullptr;
  elements::TfrmTransElemTrdAcc* fTrdAccFrame = nullptr;
  transactions::TfrmTransElemQtyBase* fQtyFrame = nullptr;
  transactions::TfrmBaseTransElem* fRateFrame = nullptr;
  transactions::TfrmBaseTransElem* fRepo2Frame = nullptr;
  transactions::TfrmBaseTransElem* fSettleCodeFrame = nullptr;
};

// The deposit value and the lots of a CCP REPO or deposit order worked out
// one from the other by the what-if engine, on Calculator's order for the
// maximum value with its lots (FromValue) or its value set to 0. On success
// Value shows the first-leg value and, FromValue, Qty the whole lots with
// Value's text selected; otherwise the edit being worked out is cleared.
// BeforeFree sees the outcome before the order is freed. The retry and
// failure rules are CalculateCcpRepoBenchmark's. Answers the outcome; Value2
// is the second-leg value.
bool ConvertDepositValue(risk::IRMOrderCalculator* Calculator, bool FromValue, controls::TZarelNumberEdit* Value,
                         controls::TZarelNumberEdit* Qty, QTimer* RetryTimer, bool& CalculationFailed,
                         double& Value1, double& Value2, const std::function<void(bool Succeeded)>& BeforeFree = {});

// Registers the frames made by class name (the deposit value frame).
void RegisterOrderFrames();

}  // namespace edition
