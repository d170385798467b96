// The withdrawal-by-condition dialogs of the edition: one transaction pulls
// every own order (WD_ORDERS), quote (WD_QUOTE) or negotiated deal
// (WD_NEGDEAL, withdrawn when sent, rejected when received) that matches the
// board, security, direction, account, client, trader and counterparty given.
// The direction is a buy or sell tab, or both with the box that widens it; an
// empty board widens the condition to every board, so a security without its
// board is never accepted. The main window opens them from its withdrawal
// actions. User-interface thread only.
#pragma once

#include <QString>

#include "rtl/variant.h"
#include "transactions/repeat_dialogs.h"

class QCheckBox;

namespace elements {
class TfrmTransElemCpFirm;
class TfrmTransElemSecSettlA;
class TfrmTransElemSettleCodeA;
class TfrmTransElemTrader;
class TfrmTransElemTrdAccGroup;
}  // namespace elements

namespace transactions {
class TfrmTransElemCondPrice;
}

namespace edition {

// What the four share: the both-directions box, the hidden "Repeat Last",
// the board and security frame, and the confirmation that names no mode.
class TdlgBaseWdCondition : public transactions::TdlgBaseHBBuySell {
  Q_OBJECT

 public:
  ~TdlgBaseWdCondition() override;

  elements::TfrmTransElemSecSettlA* frmSec;
  QCheckBox* WdBuySell = nullptr;

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool Confirm(table::TVyxParams* Params) override;
  void IndicateBuySell() override;

  void WdBuySellClick();
  // The tab to come back to when the box is cleared.
  int SavedBuySell() const { return fSavedBuySell; }

 protected:
  TdlgBaseWdCondition(const transactions::TTransactionDialogArgs& Args, const QString& Caption,
                      const QString& OkCaption, const QString& BothCaption, uint32_t AnyBoardMethods,
                      uint32_t NoBoardMethods);

  void AfterConstruction() override;
  // The frames below the security frame, in tab order; then the box and the
  // buttons are placed under them.
  void PlaceFrames(std::initializer_list<QWidget*> Frames);
  QString ChosenBoard() const;
  QString ChosenSecurity() const;
  // Neither board nor security, or both: what orders and quotes take.
  bool BoardAndSecurityAgree() const;

  int fSavedBuySell = 0;
};

class TdlgTransWdOrdersA : public TdlgBaseWdCondition {
  Q_OBJECT

 public:
  explicit TdlgTransWdOrdersA(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransWdOrdersA() override;

  transactions::TfrmTransElemCondPrice* frmCondPrice;
  elements::TfrmTransElemTrdAccGroup* frmTrdAcc;
  elements::TfrmTransElemTrader* frmTrader;

  QString DefaultTransName() override;
  QString ConfirmPrompt() override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;

 protected:
  void FormCreate() override;

 private:
  bool fWdClientCode = false;
};

class TdlgTransWdQuotesA : public TdlgBaseWdCondition {
  Q_OBJECT

 public:
  explicit TdlgTransWdQuotesA(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransWdQuotesA() override;

  elements::TfrmTransElemSettleCodeA* frmSettleCode;
  elements::TfrmTransElemTrader* frmTrader;

  QString DefaultTransName() override;
  QString ConfirmPrompt() override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;

 protected:
  void FormCreate() override;
};

class TdlgTransWdNegdealsA : public TdlgBaseWdCondition {
  Q_OBJECT

 public:
  // The help topic of rejecting received deals.
  static constexpr int kReceivedDealsHelpContext = 20430;

  explicit TdlgTransWdNegdealsA(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransWdNegdealsA() override;

  elements::TfrmTransElemTrader* frmTrader;
  elements::TfrmTransElemCpFirm* frmCpFirm;

  // "S" sent deals, "R" received ones, anything else an administrator's.
  const rtl::Variant& SentRecv() const { return fSentRecv; }

  QString DefaultTransName() override;
  QString ConfirmPrompt() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;

 protected:
  void FormCreate() override;

 private:
  rtl::Variant fSentRecv;
  QString fFirmCaption;
};

class TdlgTransRejectNegdealsA : public TdlgTransWdNegdealsA {
  Q_OBJECT

 public:
  explicit TdlgTransRejectNegdealsA(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransRejectNegdealsA() override;

  QString ConfirmPrompt() override;
};

// The four dialog classes by their names; the edition's start-up calls it once.
void RegisterWdConditionDialogs();

}  // namespace edition
