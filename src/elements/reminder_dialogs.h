// Two small shared dialogs: the signal reminder (whether a signalled event is
// signalled again while it stays active, from what time and how often),
// as a frame and as the dialog the options dialog opens for one event; and
// the transfer information dialog, which shows the free text the trading
// system attaches to a transfer. User-interface thread only.
#pragma once

#include <QString>

#include "forms/base_dialog.h"
#include "forms/base_form.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

namespace controls {
class TZarelNumberEdit;
}  // namespace controls
namespace foundation {
class TSignalItemSettings;
}  // namespace foundation
namespace table {
class TVyxRecord;
}  // namespace table

namespace elements {

class TfrSignalReminder : public forms::TfrBase {
  Q_OBJECT

public:
  explicit TfrSignalReminder(QWidget* Parent = nullptr);

  QCheckBox* ReminderEnabled;
  QLabel* After;
  QTimeEdit* ReminderStart;
  QLabel* Every;
  controls::TZarelNumberEdit* ReminderInterval;
  QLabel* Minutes;

  // Whether the reminder can be set at all: the check box's enabled state.
  bool IsReminderEnabled() const;
  void SetIsReminderEnabled(bool Value);

  // With the check box enabled, shows the item's Remind, its Interval in
  // whole minutes and its Startup; then, in every case, the controls follow
  // the check box.
  void Init(const foundation::TSignalItemSettings* Item);
  // With the check box enabled, writes Remind, Interval (the minutes times
  // 60; 0 without a valid number) and Startup (the time of day only); a
  // disabled check box leaves the item as it was.
  void Save(foundation::TSignalItemSettings* Item) const;
  // The time and interval controls are enabled while the box is checked.
  void ReminderEnabledClick();
};

class TdlgSignalReminder : public forms::TdlgBaseOkCancel {
  Q_OBJECT

public:
  explicit TdlgSignalReminder(QWidget* aOwner = nullptr);

  QLabel* lbEventName;
  TfrSignalReminder* frmRemind;

protected:
  // The event name is bold.
  void FormCreate() override;
};

// The reminder dialog for one event: its caption is shown, the frame shows
// the item, and only OK writes the item back. True after OK.
bool EditSignalReminder(QWidget* Owner, foundation::TSignalItemSettings* Item);

class TdlgTransferInfo : public forms::TdlgBase {
  Q_OBJECT

public:
  explicit TdlgTransferInfo(QWidget* aOwner = nullptr);

  QPlainTextEdit* Info;
  QPushButton* Close;

protected:
  // Esc in the memo closes with Cancel; elsewhere it is the Close button's.
  void keyPressEvent(QKeyEvent* Event) override;
};

// Shows the transfer text of Row (its TRANINFO, when not empty) modally;
// the modal result.
int ShowTransferInfo(QWidget* Owner, table::TVyxRecord* Row);

}  // namespace elements
