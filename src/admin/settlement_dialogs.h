// The one-trade settlement-report dialogs that the reports module opens on a
// row of the unsettled trades (USTRADES): trade rejection, early settlement,
// finalisation of an open-date REPO trade and confirmation of a transfer
// settlement. Each shows the trade read-only and sends one transaction about
// it, the plain form for a user and the OPR_ form for an administrator.
//
// The trade comes in the parameter "$ROWPTR$" as its identity (the USTRADES
// key, ustrade_identity.h), never as an address: parameter sets are copied and
// remembered, and a refresh may replace or drop the row while a dialog is
// open. The dialogs look the row up again whenever they read it; a trade that
// is gone is no row, and OK stays disabled for it. User-interface thread only.
#pragma once

#include <QString>

#include "admin/settlement_reports.h"
#include "admin/ustrade_identity.h"
#include "transactions/engine_dialog.h"

class QGroupBox;
class QLabel;
class QRadioButton;
class QWidget;

namespace controls {
class TZarelNumberEdit;
}  // namespace controls
namespace elements {
class TfrmTransElemMember;
class TfrmTransElemRmCheck;
}  // namespace elements
namespace table {
class TVyxColumn;
class TVyxRecord;
class TVyxStore;
class TVyxTable;
}  // namespace table

namespace admin {

class TdlgTransBaseUsTrade : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  explicit TdlgTransBaseUsTrade(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransBaseUsTrade() override;

  QLabel* CpFirm;
  QLabel* lbCpFirm;
  QLabel* Firm;
  QLabel* lbFirm;
  QLabel* Sec;
  QLabel* lbSec;
  QLabel* Board;
  QLabel* lbBoard;
  QLabel* Balance;
  QLabel* lbBalance;
  QLabel* Amount;
  QLabel* lbAmount;
  QLabel* TradeNo;
  QLabel* lbTradeNo;
  elements::TfrmTransElemMember* frmMember;

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;

  // The trade shown, looked up now; nullptr without one or once it is gone.
  table::TVyxRecord* UsTradesRow() const;
  const QString& UsTradeKey() const { return fUsTradeKey; }

protected:
  // Whether the user acts as an administrator, by the reports module.
  bool IsAdministrator() const;
  // The plain or the administrator's transaction name.
  QString NameFor(const char* Plain, const char* Administrator) const;
  // The grid of caption and value pairs, to which subclasses add theirs.
  QWidget* Fields() const { return fFields; }
  // A caption/value pair on the next free row of the fields.
  void AddPair(QLabel*& Caption, QLabel*& Value, const char* CaptionName, const char* ValueName, const QString& Text);
  // The column's display label as the caption, the row's formatted value
  // (after "-" when Negative, followed by a blank and the second column's
  // formatted value when given) as the value; a missing column leaves both.
  void ShowPair(QLabel* Caption, QLabel* Value, table::TVyxRecord* Row, const QString& Column, bool Negative = false,
                const QString& Second = QString());
  // The vertical layout of the form: the fields, then what subclasses put
  // before the member frame.
  void InsertSection(QWidget* Section);

private:
  QString fUsTradeKey;
  table::TVyxColumn* cFirmID = nullptr;
  QWidget* fFields;
  int fNextRow = 0;
};

class TdlgTransCancelUsTrade : public TdlgTransBaseUsTrade {
  Q_OBJECT

public:
  enum TCompensationMode { cmAllowed, cmDisabled, cmHidden };

  static constexpr const char* kClassName = "TdlgTransCancelUsTrade";

  explicit TdlgTransCancelUsTrade(const transactions::TTransactionDialogArgs& Args);

  QGroupBox* rgCompBS;
  QRadioButton* rbPay;
  QRadioButton* rbGet;
  QLabel* Comp;
  controls::TZarelNumberEdit* neComp;
  QWidget* pnCompensation;

  TCompensationMode CompensationMode() const { return fCompensationMode; }
  int OriginalHeight() const { return fOriginalHeight; }

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  QString ConfirmPrompt() override;

protected:
  void FormCreate() override;

private:
  void SetCompensationMode(TCompensationMode Mode);
  void UpdateEnabled();

  TCompensationMode fCompensationMode = cmAllowed;
  int fOriginalHeight = 0;
};

class TdlgTransEarlySettleUsTrade : public TdlgTransBaseUsTrade {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransEarlySettleUsTrade";

  explicit TdlgTransEarlySettleUsTrade(const transactions::TTransactionDialogArgs& Args);

  QLabel* EarlyDate;
  QLabel* lbEarlyDate;
  QLabel* DueDate;
  QLabel* lbDueDate;

  void DisplayParams(table::TVyxParams* Params) override;
  QString ConfirmPrompt() override;
  QString DefaultTransName() override;
};

class TdlgTransOpenRepoSettleUsTrade : public TdlgTransBaseUsTrade {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransOpenRepoSettleUsTrade";

  explicit TdlgTransOpenRepoSettleUsTrade(const transactions::TTransactionDialogArgs& Args);

  QLabel* OpenRepo2Value;
  QLabel* lbOpenRepo2Value;
  QLabel* SettleDate;
  QLabel* lbDueDate;
  elements::TfrmTransElemRmCheck* frmRmCheck;

  void DisplayParams(table::TVyxParams* Params) override;
  QString ConfirmPrompt() override;
  QString DefaultTransName() override;
};

class TdlgTransTransferSettleUsTrade : public TdlgTransBaseUsTrade {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransTransferSettleUsTrade";

  explicit TdlgTransTransferSettleUsTrade(const transactions::TTransactionDialogArgs& Args);

  QString ConfirmPrompt() override;
  QString DefaultTransName() override;
};

// Registers the four dialogs by class name in the transaction dialog registry.
void RegisterSettlementDialogs();

}  // namespace admin
