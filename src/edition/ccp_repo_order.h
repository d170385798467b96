// The order for a REPO with the central counterparty (TdlgTransCcpRepoOrder):
// the first part (REPO value or lots, settlement code and date) and the
// second part (rate, REPO term, return date and value) of a CCP REPO order
// board. The settlement data of both parts come from the security's (or the
// chosen pool security's) settlement-code rows, which arrive asynchronously
// through the settle-code service; the term is compared with the board's
// standard term (its "DRUN" row) and a different one shown in red and put to
// the user before sending. The value and lot prompts are worked out by the
// positions module on the next idle update and retried 5 seconds later when
// data are still missing. The dialog is the service's observer component, so
// a dialog closed while its data are pending is never called.
// User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "marketdata/reference/settle_codes.h"
#include "risk/trading/order_calculator.h"
#include "rtl/date_time.h"
#include "transactions/repeat_dialogs.h"

class QLabel;
class QTimer;
class QWidget;

namespace elements {
class TfrmTransElemCcpTradeType;
class TfrmTransElemCommission;
class TfrmTransElemFirm;
class TfrmTransElemImmCancel;
class TfrmTransElemMMOrder;
class TfrmTransElemMember;
class TfrmTransElemPoolAssets;
class TfrmTransElemRmCheck;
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
class TfrmTransElemOrderValueC;
class TfrmTransElemPriceC;
class TfrmTransElemQtyC;
class TfrmTransElemRecordDate;
class TfrmTransElemRepoIceberg;

class TdlgTransCcpRepoOrder : public transactions::TdlgBaseHBBuySell,
                              public risk::IRMOrderCalculator,
                              public marketdata::ISettleCodesObserver {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransCcpRepoOrder";
  // The retry of a value computation that failed, in milliseconds.
  static constexpr int kOrderValueRetryMs = 5000;

  explicit TdlgTransCcpRepoOrder(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransCcpRepoOrder() override;

  elements::TfrmTransElemMember* frmMember;
  elements::TfrmTransElemSecSettlA* frmSec;
  TfrmTransElemRecordDate* frmRecordDate;
  TfrmTransElemFullCovered* frmFullCovered;
  elements::TfrmTransElemPoolAssets* frmPoolAssets;
  QWidget* Repo1;
  TfrmTransElemOrderValueC* frmRepoValue;
  TfrmTransElemQtyC* frmQty;
  QLabel* lbAccrued;
  QLabel* SettleCode;
  QLabel* lbSettleCode;
  QLabel* lbSettleDate1;
  QWidget* Repo2;
  QLabel* RepoTerm;
  QLabel* lbRepoTerm;
  TfrmTransElemPriceC* frmRate;
  QLabel* lbSettleDate2;
  QLabel* ReturnValue;
  TfrmTransElemRepoIceberg* frmIceberg;
  elements::TfrmTransElemTrdAccGroup* frmTrdAcc;
  elements::TfrmTransElemFirm* frmTrdAccFirm;
  elements::TfrmTransElemCcpTradeType* frmCcpTradeType;
  transactions::TfrmTransElemMktLimit* frmMktLimit;
  elements::TfrmTransElemImmCancel* frmImmCancel;
  elements::TfrmTransElemSplitFlag* frmSplitFlag;
  elements::TfrmTransElemMMOrder* frmMMOrder;
  QWidget* RiskParams;
  TfrmTransElemCcpRepoInfo* frmCcpRepoInfo;
  elements::TfrmTransElemCommission* frmCommission;
  elements::TfrmTransElemRmCheck* frmRmCheck;
  QTimer* OrderValueTimer;

  // ---- The dialog's steps
  QString DefaultTransName() override;
  void Localize() override;
  void SettingsChanged() override;
  void UpdateActions() override;
  void GatherParams(table::TVyxParams* Params) override;
  void Validate(table::TVyxParams* Params, bool& Ok) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;
  void BeforeExecuteEx(QString& TransactionName, table::TVyxParams* Params, transactions::TDialogMode Mode) override;
  QString ConfirmPrompt() override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void SecurityChanged(table::TVyxRecord* SecRow) override;
  bool IsIceberg() override;
  void OrderValueTimerTimer();

  // ---- IRMOrderCalculator
  bool CanCalculate(risk::TRMCalculationType Kind) override;
  std::unique_ptr<risk::TRMOrder> CreateOrder(bool Flag) override;
  bool CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) override;
  bool CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned, bool& CommissionAffects) override;

  // ---- The settlement data
  void SettleCodesLoaded(bool Success, table::TVyxParams* Params) override;
  QObject* ObserverComponent() override { return this; }

  // The pool security chosen in the pool-asset frame, else the security.
  table::TVyxRecord* PoolOrSecRow() const;
  rtl::TDateTime Date1() const { return fDate1; }
  rtl::TDateTime Date2() const { return fDate2; }
  const QString& CurrentSettleCode() const { return fSettleCode; }
  bool RepoTermMismatch() const { return fRepoTermMismatch; }
  bool ValuePromptsPending() const { return fCompleteRepoParams; }

protected:
  void FormCreate() override;

private:
  marketdata::ISecSettleCodes* Codes() const;
  void RefreshRepoParams();
  void UpdateRepoParams();
  void ClearRepoParams();
  void SetRepoTermMismatch(bool Value);
  void CompleteRepoParams();
  void UpdateLotSizeHint(double AmountLots);
  void AcceptSecurity(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void AcceptTrdAcc(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void ApplyColors();
  bool IsAdministratorUser() const;
  void PlaceButtons();

  rtl::TDateTime fDate1 = 0;
  rtl::TDateTime fDate2 = 0;
  QString fSettleCode;
  bool fCompleteRepoParams = false;
  bool fRepoTermMismatch = false;
  bool fColorsApplied = false;
  QString sLotSizePrompt;
  QString sAmountPrompt;
  QString sSettleDatePrompt;
  QString sBenchmarkPrompt;
  QString sReturnDatePrompt;
  QString sReturnValuePrompt;
};

// Registers the dialog class and the iceberg validator under their
// start-up names (once).
void RegisterCcpRepoOrderDialog();

}  // namespace edition
