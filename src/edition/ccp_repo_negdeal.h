// The CCP REPO negotiated deal (TdlgTransCcpRepoNegdeal): a REPO cleared by
// the central counterparty and addressed to a counterparty firm, its first
// leg given by REPO value and quantity, its second by term and rate (fixed,
// over a benchmark or open-date, with a percent period), the counterparty's
// discount shown beside it. The first tab lends securities ("S"), the second
// borrows them ("B"). The first-leg prompts, the return value and their
// retry timer are the external REPO deal's. TdlgTransRfqAcceptCcpRepo is the
// same dialog answering a request for quote. The CCP REPO member of the
// complex deals (TdlgTransCcpRepoNegdealComplex and its variant with the
// counterparty firm chooser) lives here too.
// User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "edition/complex_negdeal.h"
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
class TfrmTransElemMatchRef;
class TfrmTransElemMember;
class TfrmTransElemRmCheck;
class TfrmTransElemSecSettlA;
class TfrmTransElemSettleCodeA;
class TfrmTransElemTrdAccGroup;
}  // namespace elements

namespace transactions {
class TfrmTransElemOrderValue;
class TfrmTransElemQtyBaseA;
}  // namespace transactions

namespace edition {

class TfrmTransElemCcpRepoInfo;
class TfrmTransElemFullCovered;
class TfrmTransElemKvFirm;
class TfrmTransElemOrderValueC;
class TfrmTransElemQtyC;
class TfrmTransElemRecordDate;
class TfrmTransElemRepo2PercentPeriod;

class TdlgTransCcpRepoNegdeal : public transactions::TdlgBaseHBBuySell, public risk::IRMOrderCalculator {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransCcpRepoNegdeal";
  static constexpr int kOrderValueRetryMs = 5000;

  explicit TdlgTransCcpRepoNegdeal(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransCcpRepoNegdeal() override;

  elements::TfrmTransElemMember* frmMember;
  elements::TfrmTransElemSecSettlA* frmSec;
  QWidget* Repo1;
  TfrmTransElemOrderValueC* frmRepoValue;
  TfrmTransElemQtyC* frmQty;
  QWidget* RiskParams;
  TfrmTransElemCcpRepoInfo* frmCcpRepoInfo;
  TfrmTransElemKvFirm* frmCpFirm;
  elements::TfrmTransElemSettleCodeA* frmSettleCode;
  TfrmTransElemRepo2PercentPeriod* frmRepo2;
  TfrmTransElemRecordDate* frmRecordDate;
  QLabel* ReturnValue;
  TfrmTransElemFullCovered* frmFullCovered;
  elements::TfrmTransElemFirm* frmTrdAccFirm;
  // Gone when the transaction has no CCPTRADETYPE.
  elements::TfrmTransElemCcpTradeType* frmCcpTradeType;
  elements::TfrmTransElemTrdAccGroup* frmTrdAcc;
  elements::TfrmTransElemMatchRef* frmRef;
  elements::TfrmTransElemCommission* frmCommission;
  elements::TfrmTransElemRmCheck* frmRmCheck;
  QTimer* OrderValueTimer;

  // ---- The dialog's steps
  QString DefaultTransName() override;
  void UpdateActions() override;
  void SettingsChanged() override;
  void GatherParams(table::TVyxParams* Params) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;
  QString ConfirmPrompt() override;
  void SecurityChanged(table::TVyxRecord* SecRow) override;

  // ---- Handlers
  void frmRepoValueMaxValueClick();
  void frmQtyMaxQtyClick();
  void frmRepoValueedOrderValueChange(QObject* Sender);
  void frmQtyedQtyChange(QObject* Sender);
  void OrderValueTimerTimer();

  // ---- IRMOrderCalculator
  bool CanCalculate(risk::TRMCalculationType Kind) override;
  std::unique_ptr<risk::TRMOrder> CreateOrder(bool Flag) override;
  bool CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) override;
  bool CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned, bool& CommissionAffects) override;

  // The settlement code and both legs' dates; false unless a term and a
  // settlement code are chosen.
  bool GetRepoSettle(QString& SettleCode, rtl::TDateTime& SettleDate1, rtl::TDateTime& SettleDate2) const;
  bool HintsPending() const { return fCompleteRepoParams; }
  const QString& ReturnValuePrompt() const { return sReturnValuePrompt; }

protected:
  void FormCreate() override;

private:
  void TradingAccountFilter(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void CommissionQuery(elements::TfrmTransElemCommission* Sender, table::TVyxParams* Params);
  void ColorInfoLabel();
  void UpdateRepoHints();
  QString CurrencyText() const;
  bool IsAdministratorUser() const;
  void PlaceFrames();

  bool fChangingQtyOrValue = false;
  bool fCompleteRepoParams = false;
  bool fIgnoreOpenRepo = false;
  QString sReturnValuePrompt;
};

// The dialog answering a request for quote: the transaction name its handler
// gave stays, every account is offered, and without a preset security the
// security list opens first.
class TdlgTransRfqAcceptCcpRepo : public TdlgTransCcpRepoNegdeal {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransRfqAcceptCcpRepo";
  using TdlgTransCcpRepoNegdeal::TdlgTransCcpRepoNegdeal;

protected:
  void PrepareShow() override;
};

// The CCP REPO member of the complex deals: a REPO between a source and a
// target account with the own firm as counterparty (the variant
// TdlgTransCcpRepoNegdealComplexCP chooses the firm). Deposit accounts are
// never a source.
class TdlgTransCcpRepoNegdealComplex : public TdlgBaseNegdealComplex {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransCcpRepoNegdealComplex";

  explicit TdlgTransCcpRepoNegdealComplex(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransCcpRepoNegdealComplex() override;

  elements::TfrmTransElemSecSettlA* frmSec;
  elements::TfrmTransElemSettleCodeA* frmSettleCode;
  QWidget* Repo1;
  transactions::TfrmTransElemOrderValue* frmRepoValue;
  transactions::TfrmTransElemQtyBaseA* frmQty;
  TfrmTransElemRepo2PercentPeriod* frmRepo2;
  QWidget* RiskParams;
  TfrmTransElemCcpRepoInfo* frmCcpRepoInfo;
  TfrmTransElemFullCovered* frmFullCovered;
  TfrmTransElemRecordDate* frmRecordDate;
  // Only in the variant with the counterparty firm chooser.
  elements::TfrmTransElemFirm* frmTrdAccFirm = nullptr;
  elements::TfrmTransElemMatchRef* frmRef;

protected:
  // WithChooser: the variant's layout, with frmTrdAccFirm.
  TdlgTransCcpRepoNegdealComplex(const transactions::TTransactionDialogArgs& Args, bool WithChooser);
  void FormCreate() override;

private:
  void SourceAccountFilter(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void PlaceFrames();
};

class TdlgTransCcpRepoNegdealComplexCP : public TdlgTransCcpRepoNegdealComplex {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransCcpRepoNegdealComplexCP";

  explicit TdlgTransCcpRepoNegdealComplexCP(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransCcpRepoNegdealComplexCP() override;
};

// The four dialog classes under the names the start-up and the main window
// open them by.
void RegisterCcpRepoNegdealDialogs();

}  // namespace edition
