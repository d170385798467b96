// How much a firm may place with the central counterparty on the deposit
// market, per settle code and currency: the limits of the local table
// SYS_CCP_DEPOSIT_LIMITS (an order limit and a planned T+ limit), the dialog
// that edits them, the residual an order may still place, and the validator
// that refuses a corporate client's order above it before it leaves the
// terminal. TCcpDepositValidator keeps the settle dates of "Y0", "Y1" and
// "Y2" between calls (a code the trading system no longer lists keeps its
// last date) until the next session opens.
// User-interface thread only.
#pragma once

#include <QString>
#include <array>

#include "rtl/date_time.h"
#include "rtl/variant.h"
#include "table/fixed/fixed.h"
#include "transactions/engine_dialog.h"
#include "transactions/transaction_validators.h"

class QLabel;
class QPushButton;
class QWidget;

namespace controls {
class TZarelNumberEdit;
}  // namespace controls

namespace table {
class TVyxStore;
}  // namespace table

namespace edition {

class TCcpDepositValidator {
public:
  // The residual of "no limit": the largest value of a 16-character edit.
  static constexpr table::TFixed kNoLimit{99999999999999999, 2};

  enum TBreachKind { bkNone = 0, bkOrderLimit = 1, bkPlannedLimit = 2 };

  // The value an order on SettleCode returning on ReturnDate may still place
  // in CurrCode for the firm's bank account; records which limit gave it.
  // The tables are those of the main window's store.
  static table::TFixed GetMaxOrderValue(const rtl::Variant& FirmID, const rtl::Variant& BankAccID,
                                        rtl::TDateTime SettleDate, rtl::TDateTime ReturnDate,
                                        const QString& SettleCode, const QString& CurrCode);
  static table::TFixed GetMaxOrderValue(table::TVyxStore* Store, const rtl::Variant& FirmID,
                                        const rtl::Variant& BankAccID, rtl::TDateTime SettleDate,
                                        rtl::TDateTime ReturnDate, const QString& SettleCode,
                                        const QString& CurrCode);
  // The planned covered amount of the account on Date: the RM_POSN row of
  // that day or the nearest earlier one down to the trade session date, else
  // the currency's deposit position in POSITIONS.
  static table::TFixed PlannedCovered(table::TVyxStore* Store, const rtl::Variant& FirmID,
                                      const rtl::Variant& BankAccID, const QString& CurrCode, rtl::TDateTime Date);
  // The warning of the last GetMaxOrderValue, Limit being its residual.
  static void ShowLimitBreachError(QWidget* APopupParent, const table::TFixed& Limit, const QString& Currency);
  // The detail line of that warning.
  static QString LimitBreachText(const table::TFixed& Limit, const QString& Currency);

  static TBreachKind BreachKind();
  static QString BreachSettleCode();
  // The known settle date of "Y0", "Y1" or "Y2"; 0 before the first read.
  static rtl::TDateTime SettleDateOf(const QString& SettleCode);
  // A new session starts from no dates: the last session's would stand for
  // codes the new one does not list.
  static void SessionOpened();
  // Re-reads the session date and the codes' dates and loads the limits from
  // the session's local table cache.
  static void Refresh(table::TVyxStore* Store);
};

class TdlgCcpDepositLimits : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgCcpDepositLimits";
  static constexpr int kRows = 12;

  explicit TdlgCcpDepositLimits(const transactions::TTransactionDialogArgs& Args);
  ~TdlgCcpDepositLimits() override;

  controls::TZarelNumberEdit *neY0RubOrderLimit, *neY0RubPlannedLimit, *neY1RubOrderLimit, *neY1RubPlannedLimit,
      *neY2RubOrderLimit, *neY2RubPlannedLimit, *neY0UsdOrderLimit, *neY0UsdPlannedLimit, *neY1UsdOrderLimit,
      *neY1UsdPlannedLimit, *neY2UsdOrderLimit, *neY2UsdPlannedLimit, *neY0EurOrderLimit, *neY0EurPlannedLimit,
      *neY1EurOrderLimit, *neY1EurPlannedLimit, *neY2EurOrderLimit, *neY2EurPlannedLimit, *neY0CnyOrderLimit,
      *neY0CnyPlannedLimit, *neY1CnyOrderLimit, *neY1CnyPlannedLimit, *neY2CnyOrderLimit, *neY2CnyPlannedLimit;
  QPushButton* Apply;

  // The order-limit and planned-limit edits of row Row (0 .. 11).
  controls::TZarelNumberEdit* OrderLimitEdit(int Row) const { return fEdits[Row][0]; }
  controls::TZarelNumberEdit* PlannedLimitEdit(int Row) const { return fEdits[Row][1]; }
  bool Modified() const { return fModified; }

  void UpdateActions() override;
  void SettingsChanged() override;
  // The table into the edits; the parameters are not used.
  void DisplayParams(table::TVyxParams* Params) override;
  // The edits into the table; an empty edit stores null (no limit).
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override { return true; }

  void OkClick();
  void ApplyClick();
  void neY0RubOrderLimitChange();

protected:
  void FormCreate() override;

private:
  table::TVyxStore* LimitsStore() const;
  std::array<std::array<controls::TZarelNumberEdit*, 2>, kRows> fEdits{};
  QLabel *lbSettleCode = nullptr, *lbOrderLimit = nullptr, *lbPlannedLimit = nullptr;
  bool fModified = false;
  bool fLoading = false;
};

// Registers the dialog class (once).
void RegisterCcpDepositLimitsDialog();
// Opens the dialog over Store (the main window's when null); the modal result.
int ShowCcpDepositLimits(QObject* Owner, table::TVyxStore* Store = nullptr);

class TCcpDepositLimitValidator : public transactions::TTransactionValidator {
public:
  TCcpDepositLimitValidator();
  int Validate(transactions::TValidationManager* Manager, const QString& Transaction, table::TVyxParams* Params,
               transactions::TTransactionValidatorMode Mode) override;
};

// Makes the start-up's validator name resolve to TCcpDepositLimitValidator.
void RegisterCcpDepositLimitValidator();

}  // namespace edition
