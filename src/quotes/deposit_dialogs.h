// The deposit withdrawal dialogs: an order (TdlgTransDepositOrder) or a
// negotiated deal (TdlgTransDepositNegdeal) with the central counterparty on
// the auxiliary connection, on a base (TdlgBaseDeposit) that submits in two
// attempts: when the trading system refuses with code 10051 because an
// earlier negotiated deal of the deposit is still active, the user may
// withdraw that deal (WD_NEGDEAL on the principal connection) and the dialog
// sends its own transaction again, at least 1000 ms after the answer.
// A deal number found only in the refusal's text is shown in the question and
// withdrawn only when NEGDEALS holds it as an active deal of the user's firm.
// The repeat carries no FORCE: it asks the system to go on exactly as the
// user saw, so no other deal the user did not agree to is withdrawn for it.
// User-interface thread only; closing a dialog cancels a pending repeat.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "transactions/repeat_dialogs.h"

class QLabel;
class QTimer;

namespace controls {
class TVyxLookupCombo;
}  // namespace controls

namespace elements {
class TfrmTransElemCpFirm;
class TfrmTransElemImmCancel;
class TfrmTransElemMatchRef;
class TfrmTransElemRepo2PML;
class TfrmTransElemSecSettlA;
class TfrmTransElemSettleCodeA;
class TfrmTransElemSplitFlag;
class TfrmTransElemTrdAccGroup;
}  // namespace elements

namespace table {
class TParamsFilter;
class TVyxView;
}  // namespace table

namespace transactions {
class TfrmTransElemMktLimit;
class TfrmTransElemQtyA;
class TfrmTransElemSec;
}  // namespace transactions

namespace quotes {

class TfrmTransElemDepositNo;
class TfrmTransElemDepositRate;
class TfrmTransElemDepositValue;

// The message code of a refusal because a negotiated deal of the deposit is active.
inline constexpr int32_t kActiveNegdealCode = 10051;
// The least time between the user's agreement and the repeat, in milliseconds.
inline constexpr int kRepeatDelayMs = 1000;

class TdlgBaseDeposit : public transactions::TdlgBaseHBBuySell {
  Q_OBJECT

public:
  enum TDepositOrderState { dosFirstAttempt, dosWdNegdeal, dosSecondAttempt };

  explicit TdlgBaseDeposit(const transactions::TTransactionDialogArgs& Args);
  ~TdlgBaseDeposit() override;

  TDepositOrderState State() const { return fState; }
  bool RepeatPending() const;

  void TransactionCompleted(QObject* Sender, connection::TZarelJob* Job) override;
  // Only in dmEnter and for a value of BankAccID: when the chosen account's
  // BANKACCID differs, the first account of the list with that BANKACCID.
  static void DisplayTrdAcc(transactions::TDialogMode Mode, controls::TVyxLookupCombo* TrdAccLookup,
                            const rtl::Variant& BankAccID);
  // The deposit's BANKACCID; empty without a row or column.
  static rtl::Variant GetDepositTrdAcc(table::TVyxRecord* DepositRow);
  // The trade-account frames list deposit accounts only.
  void AcceptDepositAccount(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);

  // The clock of the repeat's delay, in milliseconds; tests set their own.
  static std::function<int64_t()> TickCount;

protected:
  void closeEvent(QCloseEvent* Event) override;
  // The deal the refusal names, when it may be offered for withdrawal; 0 when not.
  int64_t BlockingDeal(connection::TZarelJob* Job, bool& FromText) const;
  // The deal is an active negotiated deal of the user's firm in NEGDEALS.
  bool IsOwnActiveDeal(int64_t DealNo) const;
  // The logged-on user's firm.
  virtual QString UserFirmID() const;
  void Repeat();

private:
  void CancelRepeat();

  TDepositOrderState fState = dosFirstAttempt;
  int64_t fFirstAttemptTime = 0;
  QTimer* fRepeatTimer = nullptr;
};

class TdlgTransDepositOrder : public TdlgBaseDeposit {
  Q_OBJECT

public:
  explicit TdlgTransDepositOrder(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransDepositOrder() override;

  transactions::TfrmTransElemSec* frmSec;
  elements::TfrmTransElemTrdAccGroup* frmTrdAcc;
  elements::TfrmTransElemImmCancel* frmImmCancel;
  transactions::TfrmTransElemMktLimit* frmMktLimit;
  elements::TfrmTransElemSplitFlag* frmSplitFlag;
  TfrmTransElemDepositNo* frmDepositNo;
  QLabel* Term;
  controls::TVyxLookupCombo* lcTerm;
  QWidget* Repo1;
  QLabel* lbSettleDate1;
  transactions::TfrmTransElemQtyA* frmQty;
  QWidget* Repo2;
  QLabel* lbSettleDate2;
  TfrmTransElemDepositRate* frmRate;
  TfrmTransElemDepositValue* frmValue;
  QLabel* lbSecBoard;

  QString DefaultTransName() override;
  QString ConfirmPrompt() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;
  bool InputAccepted() override;
  void SecurityChanged(table::TVyxRecord* SecRow) override;
  void SettingsChanged() override;

  void UpdateTerms(const rtl::Variant& SecCode, const rtl::Variant& CurrencyID);
  void lcTermChange();
  table::TVyxView* Terms() const { return fTerms; }

protected:
  void FormCreate() override;

private:
  void CheckTerms();
  void SelectBoard();
  void UpdatePrompts();

  rtl::Variant fSecCode, fCurrencyID;
  table::TVyxView* fTerms = nullptr;
  std::unique_ptr<table::TParamsFilter> fTermsFilter;
  QString fSettleDate1Prompt, fSettleDate2Prompt, fSecBoardPrompt;
  double fSettleDate1 = 0, fSettleDate2 = 0;
};

class TdlgTransDepositNegdeal : public TdlgBaseDeposit {
  Q_OBJECT

public:
  explicit TdlgTransDepositNegdeal(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransDepositNegdeal() override;

  elements::TfrmTransElemSecSettlA* frmSec;
  elements::TfrmTransElemCpFirm* frmCpFirm;
  elements::TfrmTransElemSettleCodeA* frmSettleCode;
  elements::TfrmTransElemTrdAccGroup* frmTrdAcc;
  elements::TfrmTransElemMatchRef* frmMatchRef;
  elements::TfrmTransElemRepo2PML* frmRepo2;
  QWidget* Repo1;
  transactions::TfrmTransElemQtyA* frmQty;
  TfrmTransElemDepositValue* frmValue;
  TfrmTransElemDepositNo* frmDepositNo;
  QLabel* lbSettleDate1;
  QLabel* lbSecBoard;

  QString DefaultTransName() override;
  QString ConfirmPrompt() override;
  void Localize() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;
  bool InputAccepted() override;

protected:
  void FormCreate() override;

private:
  void UpdateSettlementInfo();

  QString fSettleDate1Prompt, fSecBoardPrompt;
  double fSettleDate1 = 0;
  QString sAcceptCaption;
};

inline const QString kDepositOrderDialog = QStringLiteral("TdlgTransDepositOrder");
inline const QString kDepositNegdealDialog = QStringLiteral("TdlgTransDepositNegdeal");

// The first board of the security frame's list becomes its board; none
// without one.
void SelectFirstBoard(transactions::TfrmTransElemSec* Frame);

// The deposit texts of the message catalogue and both dialog classes by
// name; the program's start-up calls it once.
void RegisterDepositDialogs();

}  // namespace quotes
