// Three negotiated deals of the edition that differ from the RPS deal by
// their market: the swap deal (an ordinary NEGDEAL on a swap instrument, with
// the swap's position frame and prices that may be negative), the credit deal
// (money lent or borrowed for a term at a rate on the credit market, sent as
// CREDIT_NEGDEAL where the trading system has it, else as an external REPO
// deal) with its request-for-quote form, and the REPO with a basket of
// securities (BKT_REPO_NEGDEAL), which names the security standing as its
// collateral. The main window opens each by the board's order methods and the
// security's instrument type.
// User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "risk/trading/order_calculator.h"
#include "rtl/date_time.h"
#include "table/item.h"
#include "transactions/repeat_dialogs.h"

class QLabel;
class QTimer;
class QWidget;

namespace controls {
class TVyxLookupCombo;
}

namespace table {
class TParamsFilter;
class TVyxView;
}  // namespace table

namespace transactions {
class TfrmTransElemRefund;
class TfrmTransElemRepo2;
}  // namespace transactions

namespace elements {
class TfrmTransElemCcpTradeType;
class TfrmTransElemCommission;
class TfrmTransElemCpFirm;
class TfrmTransElemFirm;
class TfrmTransElemMatchRef;
class TfrmTransElemMember;
class TfrmTransElemPositionSWAP;
class TfrmTransElemRepoValue;
class TfrmTransElemRmCheck;
class TfrmTransElemSecSettlA;
class TfrmTransElemSettleCodeA;
class TfrmTransElemTrdAccGroup;
}  // namespace elements

namespace edition {

class TfrmTransElemFullCovered;
class TfrmTransElemKvFirm;
class TfrmTransElemPriceC;
class TfrmTransElemQtyC;
class TfrmTransElemRepo2Float;

// ---- The swap deal ----

class TdlgTransSwapNegdeal : public transactions::TdlgBaseHBBuySell, public risk::IRMOrderCalculator {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransSwapNegdeal";

  explicit TdlgTransSwapNegdeal(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransSwapNegdeal() override;

  elements::TfrmTransElemMember* frmMember;
  elements::TfrmTransElemSecSettlA* frmSec;
  elements::TfrmTransElemCpFirm* frmCpFirm;
  elements::TfrmTransElemSettleCodeA* frmSettleCode;
  TfrmTransElemPriceC* frmPrice;
  TfrmTransElemQtyC* frmQty;
  TfrmTransElemFullCovered* frmFullCovered;
  elements::TfrmTransElemFirm* frmTrdAccFirm;
  elements::TfrmTransElemCcpTradeType* frmCcpTradeType;
  elements::TfrmTransElemTrdAccGroup* frmTrdAcc;
  elements::TfrmTransElemMatchRef* frmRef;
  elements::TfrmTransElemPositionSWAP* frmPositionSWAP;
  elements::TfrmTransElemCommission* frmCommission;
  elements::TfrmTransElemRmCheck* frmRmCheck;

  QString DefaultTransName() override;
  void GatherParams(table::TVyxParams* Params) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;
  void BeforeExecute(table::TVyxParams* Params) override;
  QString ConfirmPrompt() override;

  // ---- IRMOrderCalculator
  bool CanCalculate(risk::TRMCalculationType Kind) override;
  std::unique_ptr<risk::TRMOrder> CreateOrder(bool Flag) override;
  bool CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) override;
  bool CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned, bool& CommissionAffects) override;

protected:
  void FormCreate() override;

private:
  void PlaceFrames();
  bool GetSettleInfo(rtl::TDateTime& SettleDate, QString& SettleCode) const;
  bool HasSettleCode() const;
};

// ---- The credit deal ----

class TdlgTransCreditNegdeal : public transactions::TdlgBaseHBBuySell, public risk::IRMOrderCalculator {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransCreditNegdeal";
  // The retry of a return value that could not be worked out, in milliseconds.
  static constexpr int kOrderValueRetryMs = 5000;

  explicit TdlgTransCreditNegdeal(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransCreditNegdeal() override;

  elements::TfrmTransElemMember* frmMember;
  elements::TfrmTransElemSecSettlA* frmSec;
  TfrmTransElemRepo2Float* frmRepo2;
  elements::TfrmTransElemRepoValue* frmRepoValue;
  QLabel* ReturnValue;
  elements::TfrmTransElemCpFirm* frmCpFirm;
  elements::TfrmTransElemSettleCodeA* frmSettleCode;
  elements::TfrmTransElemTrdAccGroup* frmTrdAcc;
  elements::TfrmTransElemFirm* frmTrdAccFirm;
  transactions::TfrmTransElemRefund* frmRefund;
  elements::TfrmTransElemMatchRef* frmMatchRef;
  elements::TfrmTransElemCommission* frmCommission;
  elements::TfrmTransElemRmCheck* frmRmCheck;
  QTimer* OrderValueTimer;

  QString DefaultTransName() override;
  void UpdateActions() override;
  void SettingsChanged() override;
  void GatherParams(table::TVyxParams* Params) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;
  void BeforeExecute(table::TVyxParams* Params) override;
  QString ConfirmPrompt() override;
  void OrderValueTimerTimer();

  // ---- IRMOrderCalculator
  bool CanCalculate(risk::TRMCalculationType Kind) override;
  std::unique_ptr<risk::TRMOrder> CreateOrder(bool Flag) override;
  bool CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) override;
  bool CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned, bool& CommissionAffects) override;

  bool ReturnValuePending() const { return fCalculateReturnValue; }

protected:
  void FormCreate() override;

private:
  void SetupCreditFilter();
  void CommissionQuery(table::TVyxParams* Params);
  void ColorInfoLabel();
  void UpdateReturnValue();
  bool GetRepoSettle(QString& SettleCode, rtl::TDateTime& Date1, rtl::TDateTime& Date2) const;
  QString CurrencyText() const;
  void PlaceFrames();

  QString sReturnValuePrompt;
  bool fCalculateReturnValue = false;
};

// The credit deal answering a request for quote, under the name its handler
// opens it by; the transaction name the handler gave stays.
class TdlgTransRfqAcceptCredit : public TdlgTransCreditNegdeal {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransRfqAcceptCredit";
  using TdlgTransCreditNegdeal::TdlgTransCreditNegdeal;
};

// ---- The REPO with a basket of securities ----

class TdlgTransBktRepoNegdeal : public transactions::TdlgBaseHBBuySell, public risk::IRMOrderCalculator {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransBktRepoNegdeal";
  // The trading account of the settlement depository a basket REPO names
  // when the parameters give none.
  static constexpr const char* kDefaultBktRepoAccount = "HFYSEGO13346";
  // The collateral list drops down at least this many rows high.
  static constexpr int kCollateralRows = 8;

  explicit TdlgTransBktRepoNegdeal(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransBktRepoNegdeal() override;

  elements::TfrmTransElemMember* frmMember;
  elements::TfrmTransElemSecSettlA* frmSec;
  QWidget* Repo1;
  elements::TfrmTransElemRepoValue* frmRepoValue;
  QLabel* Collateral;
  controls::TVyxLookupCombo* lcCollateral;
  TfrmTransElemKvFirm* frmCpFirm;
  elements::TfrmTransElemSettleCodeA* frmSettleCode;
  transactions::TfrmTransElemRepo2* frmRepo2;
  elements::TfrmTransElemTrdAccGroup* frmTrdAcc;
  elements::TfrmTransElemFirm* frmTrdAccFirm;
  elements::TfrmTransElemMatchRef* frmMatchRef;
  elements::TfrmTransElemCommission* frmCommission;
  elements::TfrmTransElemRmCheck* frmRmCheck;

  QString DefaultTransName() override;
  void CanShow(bool& Accept) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;
  QString ConfirmPrompt() override;
  void frmSeclcBoardChange();

  // ---- IRMOrderCalculator
  bool CanCalculate(risk::TRMCalculationType Kind) override;
  std::unique_ptr<risk::TRMOrder> CreateOrder(bool Flag) override;
  bool CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) override;
  bool CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned, bool& CommissionAffects) override;

  table::TVyxParams* CollateralParams() const { return fCollateralParams.get(); }

protected:
  void FormCreate() override;
  // Releases the collateral lookup, its parameters and filter (from the destructor).
  void FormDestroy();

private:
  void PlaceFrames();
  void CommissionQuery(table::TVyxParams* Params);
  void CollateralParamsChanged(rtl::TCollection* Sender, rtl::TCollectionItem* Item);
  void CollateralFilter(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  bool GetRepoSettle(QString& SettleCode, rtl::TDateTime& Date1, rtl::TDateTime& Date2) const;

  std::unique_ptr<table::TVyxParams> fCollateralParams;
  std::unique_ptr<table::TParamsFilter> fCollateralFilter;
  table::VyxPtr<table::TVyxView> fCollateralView;
};

// Registers the dialogs under their class names (once).
void RegisterSwapCreditDeals();

}  // namespace edition
