// The deposit order with the central counterparty (TdlgTransCcpDepositOrder):
// money placed ("Place", direction S) or taken back ("Withdraw", B) through
// an anonymous CCP REPO order on the deposit boards. The first leg is the
// deposit value or its lots, converted both ways by the positions module;
// the second leg the term, the rate and the return value, read from the
// security's settle-code row, which arrives through the settle-code service.
// A placement may not exceed the firm's residual deposit limit: the maximum
// quantity is capped by it and a larger value is refused before sending.
// A conversion that lacked data is retried every 5 seconds. The dialog is the
// service's observer component, so a dialog closed while its settle dates are
// pending is never called. User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "marketdata/reference/settle_codes.h"
#include "risk/trading/order_calculator.h"
#include "rtl/date_time.h"
#include "transactions/repeat_dialogs.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace controls {
class TZarelNumberEdit;
}  // namespace controls

namespace elements {
class TfrmTransElemActivationTime;
class TfrmTransElemCommission;
class TfrmTransElemImmCancel;
class TfrmTransElemSecSettlA;
class TfrmTransElemSplitFlag;
class TfrmTransElemTrdAccGroup;
}  // namespace elements

namespace transactions {
class TfrmTransElemMktLimit;
}  // namespace transactions

namespace edition {

class TfrmTransElemCcpRepoInfo;
class TfrmTransElemFullCovered;
class TfrmTransElemPriceC;
class TfrmTransElemQtyC;
class TfrmTransElemRepoIceberg;

class TdlgTransCcpDepositOrder : public transactions::TdlgBaseHBBuySell,
                                 public risk::IRMOrderCalculator,
                                 public marketdata::ISettleCodesObserver {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransCcpDepositOrder";
  // The retry of a conversion that lacked data, in milliseconds.
  static constexpr int kDepositValueRetryMs = 5000;
  // The text colour of the deposit value edit (dark grey).
  static constexpr uint32_t kValueTextColor = 0xFFA9A9A9;

  explicit TdlgTransCcpDepositOrder(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransCcpDepositOrder() override;

  // The deposit boards are chosen by their own market: the market of the
  // sheet the dialog is opened from (an equities one) would filter them all away.
  table::TVyxMarketType GetMarketType() const override { return table::mktAnything; }

  elements::TfrmTransElemSecSettlA* frmSec;
  QGroupBox* Repo1;
  TfrmTransElemQtyC* frmQty;
  QLabel* DepositValue;
  controls::TZarelNumberEdit* edValue;
  QPushButton* ValueToQty;
  QLabel* Currency;
  QLabel* SettleCode;
  QLabel* lbSettleCode;
  QLabel* lbSettleDate1;
  TfrmTransElemRepoIceberg* frmIceberg;
  QGroupBox* Repo2;
  QLabel* RepoTerm;
  QLabel* lbRepoTerm;
  TfrmTransElemPriceC* frmRate;
  QLabel* lbSettleDate2;
  QLabel* ReturnValue;
  TfrmTransElemFullCovered* frmFullCovered;
  elements::TfrmTransElemTrdAccGroup* frmTrdAcc;
  transactions::TfrmTransElemMktLimit* frmMktLimit;
  elements::TfrmTransElemImmCancel* frmImmCancel;
  elements::TfrmTransElemSplitFlag* frmSplitFlag;
  // Removed (null) when the transaction has no activation-time field.
  QGroupBox* ActivationType;
  elements::TfrmTransElemActivationTime* frmActivationTime;
  QGroupBox* RiskParams;
  TfrmTransElemCcpRepoInfo* frmCcpRepoInfo;
  elements::TfrmTransElemCommission* frmCommission;
  QTimer* DepositValueTimer;

  // ---- The dialog's steps
  QString DefaultTransName() override;
  void SettingsChanged() override;
  void GatherParams(table::TVyxParams* Params) override;
  void Validate(table::TVyxParams* Params, bool& Ok) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;
  void BeforeExecuteEx(QString& TransactionName, table::TVyxParams* Params, transactions::TDialogMode Mode) override;
  QString ConfirmPrompt() override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void SecurityChanged(table::TVyxRecord* SecRow) override;
  bool IsIceberg() override;
  // Enter in the value edit while "-> qty" is enabled clicks it; true when
  // the key was taken.
  bool DispatchDialogKey(int Key, Qt::KeyboardModifiers Modifiers);

  // ---- Component events
  void ValueToQtyClick();
  void edValueChange();
  void edValueExit();
  void DepositValueTimerTimer();
  // FromValue: the lots from the value ("-> qty"); else the value from the lots.
  void Recalculate(bool FromValue);

  // ---- IRMOrderCalculator
  bool CanCalculate(risk::TRMCalculationType Kind) override;
  std::unique_ptr<risk::TRMOrder> CreateOrder(bool Flag) override;
  bool CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) override;
  bool CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned, bool& CommissionAffects) override;

  // ---- The settle dates
  void SettleCodesLoaded(bool Success, table::TVyxParams* Params) override;
  QObject* ObserverComponent() override { return this; }

  rtl::TDateTime Date1() const { return fDate1; }
  rtl::TDateTime Date2() const { return fDate2; }
  const QString& CurrentSettleCode() const { return fSettleCode; }
  const QString& CurrencyText() const { return fCurrency; }
  bool CalculationFailed() const { return fCalculationFailed; }
  bool DepositsAndRepo() const { return fDepositsAndRepo; }
  // The residual the firm may still place for the current security and
  // account (the deposit limits' no-limit value without an account).
  double MaxOrderValue() const;

protected:
  void FormCreate() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  marketdata::ISecSettleCodes* Codes() const;
  void PlaceLegs();
  void ShowSecurityInfo();
  void ClearSecurityInfo();
  void UpdateValueControls();
  void ApplyColors();
  bool IsAdministratorUser() const;
  table::TVyxRecord* AccountRow() const;
  std::unique_ptr<risk::TRMOrder> BuildOrder();
  void AcceptBoard(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void AcceptSecurity(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void AcceptTrdAcc(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);

  rtl::TDateTime fDate1 = 0;
  rtl::TDateTime fDate2 = 0;
  QString fSettleCode;
  QString fCurrency;
  bool fCalculationFailed = false;
  bool fCalculationLocked = false;
  bool fDepositsAndRepo = false;
  QString sSettleDatePrompt;
  QString sCurrencyPrompt;
  QString sBenchmarkPrompt;
  QString sReturnDatePrompt;
  QString sReturnValuePrompt;
};

// Registers the dialog class under its start-up name (once).
void RegisterCcpDepositOrderDialog();

}  // namespace edition
