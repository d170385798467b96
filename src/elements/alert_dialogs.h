// The dialogs of the alerts module: TdlgAlertEdit, where the user sets up or
// changes one alert of SYS_ALERTS (a trading-engine dialog, for its security,
// time and number frames, that writes the row itself instead of sending a
// transaction), and TdlgViewAlert, the one viewer of the alert log, which
// shows a fired alert with its columns and marks it seen. RegisterAlertDialogs
// plugs both into the module at start-up. User-interface thread only.
#pragma once

#include <QString>
#include <vector>

#include "transactions/engine_dialog.h"
#include "transactions/record_viewer.h"
#include "windows/alerts.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace transactions {
class TfrmTransElemSec;
}  // namespace transactions

namespace elements {

class TfrmTransElemTime;
class TfrmTransElemNumeric;

// The form's texts a translation (section "AlertEdit") may replace.
inline constexpr const char* kAlertWarningCaption = "Specify valid parameters";
inline constexpr const char* kAlertBetweenWarning =
    "For \"between\" condition second value should be greater than the first one.";
inline constexpr const char* kAlertBadTimeWarning =
    "End time of condition checking interval should be greater then begin time.";
// The colour of the security's current value, which fills the focused edit when clicked.
inline constexpr unsigned kAlertValueColor = 0xFF0066CC;

class TdlgAlertEdit : public transactions::TdlgBaseHB {
  Q_OBJECT
  Q_PROPERTY(QString BetweenWarning READ BetweenWarning WRITE SetBetweenWarning)
  Q_PROPERTY(QString WarningCaption READ WarningCaption WRITE SetWarningCaption)
  Q_PROPERTY(QString BadTimeWarning READ BadTimeWarning WRITE SetBadTimeWarning)

public:
  static constexpr const char* kClassName = "TdlgAlertEdit";

  // The dialog over the main window for Row of Table (SYS_ALERTS), or for a
  // new alert when Row is nullptr; made whole (created and translated).
  // The dialog frees itself once it has been shown and closed.
  static TdlgAlertEdit* Create(QWidget* AMain, table::TVyxTable* ATable, table::TVyxRecord* ARow);

  TdlgAlertEdit(const transactions::TTransactionDialogArgs& Args, table::TVyxTable* ATable, table::TVyxRecord* ARow);
  ~TdlgAlertEdit() override;

  transactions::TfrmTransElemSec* frmSec;
  QCheckBox* Enabler;
  TfrmTransElemTime* frmStartTime;
  TfrmTransElemTime* frmStopTime;
  QGroupBox* Condition;
  QLabel* Parameter;
  QLabel* Becomes;
  QComboBox* cbField;
  QComboBox* Relation;
  TfrmTransElemNumeric* frmValue;
  QWidget* paValues;
  TfrmTransElemNumeric* frmLimit;
  QLabel* valValue;
  QGroupBox* Notification;
  QLabel* FireMode;
  QComboBox* cbFireMode;
  QCheckBox* Urgency;
  QLineEdit* edName;
  QLabel* Alert;

  // The edited row; nullptr for a new alert until OK has added it.
  table::TVyxRecord* Row() const { return fRow; }
  bool IsNew() const { return fIsNew; }
  const QString& BetweenWarning() const { return fBetweenWarning; }
  void SetBetweenWarning(const QString& Value) { fBetweenWarning = Value; }
  const QString& WarningCaption() const { return fWarningCaption; }
  void SetWarningCaption(const QString& Value) { fWarningCaption = Value; }
  const QString& BadTimeWarning() const { return fBadTimeWarning; }
  void SetBadTimeWarning(const QString& Value) { fBadTimeWarning = Value; }

  // One entry of the field list: a SECURITIES column under its display label.
  void AddField(const QString& Caption, table::TVyxColumn* Column);
  // The column chosen in the field list; nullptr when none is.
  table::TVyxColumn* SelectedField() const;
  // The code of the relation chosen ("EQ" ... "BW"); empty when none is.
  QString SelectedRelation() const;

  // ---- Protocol steps
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  void SecurityChanged(table::TVyxRecord* SecRow) override;
  void SecurityModified() override;
  void UpdateActions() override;
  QString DefaultTransName() override { return QString(); }

  // ---- Control events
  // The two warnings in their order, then the row is written and the dialog closes with OK.
  void AlertOkClick();
  void cbFieldChange();
  // AsEvent: the user chose the relation, so the focus follows it into the values.
  void RelationChange(bool AsEvent);
  void valValueClick();
  void valValueMouseEnter();
  void valValueMouseLeave();

protected:
  void FormCreate() override;
  void FormShow() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  // Relation code of the entry at Index of Relation; empty for none.
  QString RelationAt(int Index) const;
  bool ValuesHidden() const;
  // The number edits' formats for the chosen column and security (step of
  // the field's editors), then the current value.
  void UpdateFieldEditors();
  void RefreshCurrentValue();
  void Warn(QWidget* Focus, const QString& Details);
  void WriteRow(table::TVyxParams* Params);

  table::TVyxTable* fTable;
  table::TVyxRecord* fRow;
  bool fIsNew;
  QString fBetweenWarning;
  QString fWarningCaption;
  QString fBadTimeWarning;
  std::vector<table::TVyxColumn*> fFields;
  // The value edit's increment as made, for columns that bring no step of their own.
  double fDesignIncrement = 1;
};

class TdlgViewAlert : public transactions::TdlgViewRecord, public windows::IAlertViewer {
  Q_OBJECT

public:
  TdlgViewAlert();
  ~TdlgViewAlert() override;

  // The one viewer; made (and so recorded) on the first call after the last one closed.
  static TdlgViewAlert* Instance();
  // The viewer when one exists; nullptr otherwise.
  static TdlgViewAlert* Existing();
  // The module whose alert-log signals a viewed row leaves; borrowed.
  static void SetModule(windows::TmdlAlerts* Module);

  void Display(table::TVyxRecord* Row, bool Interactive) override { TdlgViewRecord::Display(Row, Interactive); }

  QLabel* laAlert() const { return fAlertText; }
  QLabel* laTime() const { return fTimeText; }
  QLabel* UrgencyImage() const { return fUrgency; }
  QTreeWidget* lvAlert() const { return fList; }

protected:
  void Refresh() override;
  void AfterDisplay(table::TVyxRecord* Row) override;
  void FormCreate() override;

private:
  QLabel* fMailImage;
  QLabel* fAlertCaption;
  QLabel* fTimeCaption;
  QLabel* fAlertText;
  QLabel* fTimeText;
  QLabel* fUrgency;
  QTreeWidget* fList;
};

// Plugs the edit dialog and the viewer into Module (borrowed: it lives for the program's run).
void RegisterAlertDialogs(windows::TmdlAlerts* Module);

}  // namespace elements
