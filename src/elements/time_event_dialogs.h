// The new time event dialog (TdlgTimeSet), which enters one event of the
// trading system's schedule with OPR_TIME_SET, and the personal reminder
// dialog (TdlgEventEdit), which adds a row to the reminder scheduler's table
// or shows one read-only. An event that names no market, board, instrument or
// security concerns every market: it is always confirmed with the double
// check. User-interface thread only.
#pragma once

#include <QString>
#include <memory>

#include "forms/base_dialog.h"
#include "rtl/date_time.h"
#include "table/view.h"
#include "transactions/repeat_dialogs.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimeEdit;

namespace controls {
class TVyxGrid;
class TVyxLookupCombo;
class TZarelGridStyler;
}  // namespace controls
namespace table {
class TParamsFilter;
class TVyxColumn;
class TVyxRecord;
class TVyxTable;
}  // namespace table

namespace elements {

class TfrmTransElemMBISec;

class TdlgTimeSet : public transactions::TdlgBaseHBRepeat {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTimeSet";
  // The code of "in three seconds" and the delay sent for an event that
  // waits for confirmation.
  static constexpr int kConfirmationDelay = 900;

  explicit TdlgTimeSet(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTimeSet() override;

  QLabel* EventTime;
  controls::TVyxGrid* mgEvent;
  TfrmTransElemMBISec* frmMBISec;
  QLineEdit* EventFilter;
  QLabel* FindIcon;
  controls::TVyxLookupCombo* GroupTypes;
  QWidget* pnTime;
  QTimeEdit* dtTime;
  QCheckBox* TPlus5;
  QLabel* lbConfirmation;

  // Texts a translator may change.
  QString SetMarketWide;
  QString EventTypeID;
  QString EventDescription;

  table::TVyxTable* EventTypes() const { return fTable; }
  table::TVyxView* EventView() const { return fView.get(); }

  bool InputAccepted() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;

  void mgEventEnter();
  void mgEventSelectCell();
  void mgEventDblClick();
  void EventFilterChange();
  void GroupTypesChange();
  void GroupTypesEnter();
  void TPlus5Click();

  // The focused event is one the exchange must confirm.
  bool EventNeedsConfirmation() const;
  // False when the time is "in three seconds" or waits for confirmation.
  bool GetEventTime(rtl::TDateTime& Time) const;
  table::TVyxRecord* CurrentEvent() const;

protected:
  void FormCreate() override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void EventAccept(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  table::TVyxTable* FindTimeEventTypeEnum() const;
  void PlaceRightAnchored();

  std::unique_ptr<controls::TZarelGridStyler> fStyler;
  bool fEventSelected = false;
  QString fOriginalMessage;
  bool fOriginalTaken = false;
  table::TVyxTable* fTable = nullptr;
  std::unique_ptr<table::TParamsFilter> fFilter;
  table::VyxPtr<table::TVyxView> fView;
  table::VyxPtr<table::TVyxView> fGroups;
  table::TVyxColumn* cGroupType = nullptr;
  table::TVyxColumn* cConfirmation = nullptr;
  table::TVyxColumn* cEventTypeID = nullptr;
};

// The filter text of the event search: the descriptions holding Text in
// upper case, Text quoted as a string literal of the expression language.
QString EventSearchFilter(const QString& Text);

void RegisterTimeSetDialog();
// Opens the new time event dialog over Store (the main window's when null)
// in Mode and shows Params (none when null); the main window's "New Time
// Event", "Open Trading Session", "Close Trading Session" and the edit after
// a reset call it.
transactions::TdlgBaseHB* OpenTimeSetDialog(QObject* Owner, table::TVyxStore* Store, transactions::TDialogMode Mode,
                                            table::TVyxParams* Params);

class TdlgEventEdit : public forms::TdlgBaseOkCancel {
  Q_OBJECT

public:
  static constexpr int kMaxMessageLength = 128;

  explicit TdlgEventEdit(QWidget* aOwner = nullptr);

  QLabel* Time;
  QTimeEdit* edTime;
  QLabel* Message;
  QPlainTextEdit* meMessage;
  QCheckBox* Urgent;

  // Adds a reminder to Table (Row null) or shows Row read-only; true when
  // the dialog was closed with OK or Yes.
  static bool Execute(table::TVyxTable* aTable, table::TVyxRecord* aRow, QWidget* Owner = nullptr);

  void SetReminder(table::TVyxTable* aTable, table::TVyxRecord* aRow);
  void meMessageChange();

protected:
  void FormShow() override;
  void FormHide() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  table::TVyxTable* fTable = nullptr;
  table::TVyxRecord* fRow = nullptr;
};

}  // namespace elements
