// REPO deals that span a record date of their security: the first leg
// settles on or before the record date of the depository's commission fee
// (RECORD_DATE_CALC) or of a dividend (DIVIDENDDATE), the second after it.
// One rule (CheckRecordDate) drives the warning icon the REPO dialogs place
// beside their settlement fields (TfrmTransElemRecordDate) and the
// validator that asks the user before such a deal is sent
// (TRepoRecordDateValidator). The deal's dates come from the security's
// settlement-code rows, else, on CCP REPO order boards, from the security.
// User-interface thread only.
#pragma once

#include <QString>

#include "transactions/engine_dialog.h"
#include "transactions/transaction_validators.h"

class QWidget;

namespace marketdata {
class TZarelIface;
}  // namespace marketdata

namespace transactions {
class TWarningIconBox;
class TfrmTransElemSettleCode;
class TfrmTransElemRepo2;
}  // namespace transactions

namespace edition {

// True when the deal of Params (SECBOARD, SECCODE, SETTLECODE, REPOTERM)
// spans no record date; otherwise false with the reasons in Message, one
// text per date, separated by a blank line.
bool CheckRecordDate(QWidget* PopupParent, marketdata::TZarelIface* Iface, const QString& Transaction,
                     table::TVyxParams* Params, transactions::TTransactionValidatorMode Mode, QString& Message);

class TfrmTransElemRecordDate : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemRecordDate(QWidget* Parent = nullptr);
  ~TfrmTransElemRecordDate() override;

  transactions::TWarningIconBox* WarningIcon;

  bool WarningOn() const { return fWarningOn; }
  // Shows the whole frame exactly while on.
  void SetWarningOn(bool Value);

  void InitializeControls() override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
  void SecurityModified() override;

  // Checks what the dialog holds now and shows or hides the warning.
  void Evaluate();

private:
  bool fWarningOn = false;
  transactions::TfrmTransElemSettleCode* fSettleCodeFrame = nullptr;
  transactions::TfrmTransElemRepo2* fRepo2Frame = nullptr;
};

class TRepoRecordDateValidator : public transactions::TTransactionValidator {
public:
  // Active interactively and in batches.
  TRepoRecordDateValidator();

  // Yes (6) for a deal that spans no record date; otherwise the user's
  // answer, Yes or No (7).
  int Validate(transactions::TValidationManager* Manager, const QString& Transaction, table::TVyxParams* Params,
               transactions::TTransactionValidatorMode Mode) override;
};

// Makes the start-up's validator name resolve to TRepoRecordDateValidator.
void RegisterRepoRecordDateValidator();

}  // namespace edition
