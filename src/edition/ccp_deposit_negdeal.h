// The deposit with the central counterparty entered as a negotiated deal
// (TdlgTransCcpDepositNegdeal): money placed ("Place", "S") or taken back
// ("Withdraw", "B") on the deposit boards of market GCDP with a chosen
// counterparty, the settle code and the term chosen by the user. The deposit
// value and the lots convert both ways through the positions module, the
// return value follows the rate, and a placement above the firm's residual
// deposit limit stops before it is sent. The values a received deal carries
// (REPOORDERVALUE, STARTDISCOUNT, MATCHREF) go back unchanged when it is
// answered. TdlgTransRfqAcceptCcpDeposit is the same dialog answering a
// request for quotes: it shows the requested value, works the lots out from
// it once and sends the deal by value.
// User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "risk/trading/order_calculator.h"
#include "rtl/date_time.h"
#include "rtl/variant.h"
#include "table/fixed/fixed.h"
#include "transactions/repeat_dialogs.h"

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace controls {
class TZarelNumberEdit;
}  // namespace controls

namespace elements {
class TfrmTransElemCommission;
class TfrmTransElemMatchRef;
class TfrmTransElemSecSettlA;
class TfrmTransElemSettleCodeA;
class TfrmTransElemTrdAccGroup;
}  // namespace elements

namespace table {
class TVyxParams;
}  // namespace table

namespace edition {

class TfrmTransElemCcpRepoInfo;
class TfrmTransElemFullCovered;
class TfrmTransElemKvFirm;
class TfrmTransElemQtyC;
class TfrmTransElemRepo2Float;

class TdlgTransCcpDepositNegdeal : public transactions::TdlgBaseHBBuySell, public risk::IRMOrderCalculator {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransCcpDepositNegdeal";
  static constexpr int kDepositValueRetryMs = 5000;

  explicit TdlgTransCcpDepositNegdeal(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransCcpDepositNegdeal() override;

  // The deposit boards are chosen by their own market: the market of the
  // sheet the dialog is opened from (an equities one) would filter them all away.
  table::TVyxMarketType GetMarketType() const override { return table::mktAnything; }

  // Whether the main window may offer the deal.
  static bool Available() { return true; }

  elements::TfrmTransElemSecSettlA* frmSec;
  TfrmTransElemKvFirm* frmCpFirm;
  elements::TfrmTransElemSettleCodeA* frmSettleCode;
  QWidget* Repo1;
  TfrmTransElemQtyC* frmQty;
  QLabel* DepositValue;
  controls::TZarelNumberEdit* edValue;
  QPushButton* ValueToQty;
  QLabel* Currency;
  TfrmTransElemRepo2Float* frmRepo2;
  TfrmTransElemFullCovered* frmFullCovered;
  QLabel* ReturnValue;
  // Hidden here: only its discount reaches the what-if order.
  QWidget* RiskParams;
  TfrmTransElemCcpRepoInfo* frmCcpRepoInfo;
  elements::TfrmTransElemTrdAccGroup* frmTrdAcc;
  elements::TfrmTransElemMatchRef* frmRef;
  elements::TfrmTransElemCommission* frmCommission;
  QTimer* DepositValueTimer;

  // ---- The dialog's steps
  QString DefaultTransName() override;
  void SettingsChanged() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void Validate(table::TVyxParams* Params, bool& Ok) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;
  QString ConfirmPrompt() override;
  void SecurityChanged(table::TVyxRecord* SecRow) override;

  // ---- Events
  void ValueToQtyClick();
  void edValueChange();
  void edValueExit();
  void DepositValueTimerTimer();

  // ---- IRMOrderCalculator
  bool CanCalculate(risk::TRMCalculationType Kind) override;
  std::unique_ptr<risk::TRMOrder> CreateOrder(bool Flag) override;
  bool CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) override;
  bool CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned, bool& CommissionAffects) override;

  // The first-leg date and settle code of the chosen settle code, the return
  // date after the chosen term; false unless both are chosen (the dates then
  // fall back on the trade session date and the security's own code).
  bool GetSettleDates(rtl::TDateTime& Date1, rtl::TDateTime& Date2, QString& SettleCode) const;
  // What a placement may still reach: the firm's residual deposit limit for
  // the chosen account, dates, code and currency; with the dates unknown the
  // deposit limits' "no limit".
  table::TFixed MaxOrderValue() const;
  // A placement's maximum goes no further than MaxOrderValue: an unlimited
  // or larger MaxValue becomes the residual and MaxQty the lots it buys.
  void CapByDepositLimit(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) const;
  // FromValue: the lots from the deposit value, else the value from the lots.
  void Recalculate(bool FromValue);

  bool CalculationFailed() const { return fCalculationFailed; }
  const table::TVyxParams* PreservedParams() const { return fPreservedParams.get(); }
  const QString& CurrencyText() const { return fCurrency; }

protected:
  void FormCreate() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // After every value calculation, before its order is freed.
  virtual void AfterCalculation(bool Succeeded, bool FromValue);

private:
  void DepositAccountFilter(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void SettleCodeFilter(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void ApplyColors();
  void UpdateValueEnabled();
  void PlaceFrames();
  table::TVyxRecord* AccountRow() const;

  QString fCurrencyPrompt;
  QString fCurrency;
  QString fReturnValuePrompt;
  std::unique_ptr<table::TVyxParams> fPreservedParams;
  bool fCalculationFailed = false;
  bool fCalculationLocked = false;
  // Set once the dialog starts closing: no calculation after that.
  bool fClosing = false;
};

// The answer to a request for quotes of a CCP deposit, opened by the
// auxiliary connection's request module by its class name.
class TdlgTransRfqAcceptCcpDeposit : public TdlgTransCcpDepositNegdeal {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransRfqAcceptCcpDeposit";
  using TdlgTransCcpDepositNegdeal::TdlgTransCcpDepositNegdeal;

  void AfterDisplayParams() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;

  const rtl::Variant& RepoOrderValue() const { return fRepoOrderValue; }
  bool ValueCalculated() const { return fValueCalculated; }

protected:
  void PrepareShow() override;
  void AfterCalculation(bool Succeeded, bool FromValue) override;

private:
  // The requested value into edValue; the lots follow it once.
  void ShowRepoOrderValue();

  rtl::Variant fRepoOrderValue;
  bool fValueCalculated = false;
};

// Both classes under the names the start-up and the main window open them by.
void RegisterCcpDepositNegdealDialogs();

}  // namespace edition
