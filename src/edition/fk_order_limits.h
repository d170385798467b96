// The federal-treasury user's own limit on his orders: the window of the day
// in which an order may be activated. TdlgFkOrderLimits edits the window in
// the edition profile (FkOrderLimits); TFkOrderLimitValidator refuses an
// order activated outside it before it leaves the terminal, for users to whom
// the main window's action FkOrderLimits is accessible. The validator keeps
// no state and reads the profile at each call.
// User-interface thread only.
#pragma once

#include <QString>

#include "rtl/date_time.h"
#include "rtl/variant.h"
#include "transactions/engine_dialog.h"
#include "transactions/transaction_validators.h"

class QCheckBox;
class QLabel;
class QObject;
class QTimeEdit;
class QWidget;

namespace edition {

class TdlgFkOrderLimits : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgFkOrderLimits";

  explicit TdlgFkOrderLimits(const transactions::TTransactionDialogArgs& Args);
  ~TdlgFkOrderLimits() override;

  QCheckBox* ActivationTime;
  QTimeEdit* dtActStart;
  QLabel* Label1;
  QTimeEdit* dtActFinish;

  // The profile's window into the controls; a stored zero time leaves the
  // edit's own time.
  void DisplayParams(table::TVyxParams* Params) override;
  // The box's state into the profile; the times only while it is ticked.
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override { return true; }

  void ActivationTimeClick();
  // Gathers and closes with OK; the dialog sends nothing.
  void OkClick();
};

// Registers the dialog class (once).
void RegisterFkOrderLimitsDialog();
// Opens the dialog over Store (the main window's when null) and shows it; the
// modal result.
int ShowFkOrderLimits(QObject* Owner, table::TVyxStore* Store = nullptr);

class TFkOrderLimitValidator : public transactions::TTransactionValidator {
public:
  // The trading system's markers of an activation time given as text: the
  // current time, checked as the trading system's clock shows it.
  static constexpr char16_t kCurrentTimeMarker = u'C';

  // Active interactively and in batches.
  TFkOrderLimitValidator();

  int Validate(transactions::TValidationManager* Manager, const QString& Transaction, table::TVyxParams* Params,
               transactions::TTransactionValidatorMode Mode) override;

  // The time an order is activated at, as the check compares it: a date-time
  // value; the current-time marker as the trading system's current time.
  // False for a value that is neither (it is refused), and for an empty or
  // null one (Absent then tells that the order carries no time).
  static bool ActivationTimeOf(const rtl::Variant& Value, rtl::TDateTime& Time, bool& Absent);
  // Whether the time of day of Time lies in From .. To, both ends included,
  // compared to the millisecond.
  static bool InWindow(rtl::TDateTime Time, rtl::TDateTime From, rtl::TDateTime To);
};

// Makes the start-up's validator name resolve to TFkOrderLimitValidator.
void RegisterFkOrderLimitValidator();

}  // namespace edition
