// The administrator's change of schedule events: several events of the
// trading schedule get one new time and a new order among themselves. The
// dialog sends nothing; its caller deletes the events and enters them again,
// in the order shown here, at Time (see event_times_change.h).
// User-interface thread only.
#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

#include "forms/base_dialog.h"
#include "rtl/variant.h"
#include "table/view.h"

class QAction;
class QCheckBox;
class QLabel;
class QTimeEdit;
class QToolButton;

namespace table {
class TComplexFilter;
class TVyxColumn;
class TVyxParams;
class TVyxRecord;
}  // namespace table

namespace marketdata {
class TTradeTimeTable;
}

namespace connection {
class TZynClient;
}

namespace controls {
class TVyxGrid;
}

namespace transactions {

class TdlgChangeEventTime : public forms::TdlgBaseOkCancel {
  Q_OBJECT

public:
  explicit TdlgChangeEventTime(QWidget* aOwner = nullptr);
  ~TdlgChangeEventTime() override;

  // Shows the schedule rows of the connection that equal the events of List
  // (one parameter set each, not owned) and have their time. Schedule is the
  // session's accessor; none: the one of HB's session.
  void SetEvents(connection::TZynClient* HB, const std::vector<table::TVyxParams*>& List,
                 marketdata::TTradeTimeTable* Schedule = nullptr);

  // The new time: "C" with "T + 3 sec." checked, else the time of day of the edit.
  rtl::Variant Time() const;

  // The confirmation asked on OK: a plural group and one %d for the number of events.
  const QString& Confirmation() const { return fConfirmation; }
  void SetConfirmation(const QString& Value) { fConfirmation = Value; }

  // The rows shown, in display order.
  table::TVyxView* Events() const { return vEvents.get(); }
  std::vector<table::TVyxRecord*> ShownRows() const;
  // The rows the grid has selected, by display index.
  void SelectRows(const std::vector<int>& Indexes);

  controls::TVyxGrid* EventList() const { return fEventList; }
  QLabel* EventInfo() const { return fEventInfo; }
  QTimeEdit* NewTime() const { return fNewTime; }
  QCheckBox* TPlus5() const { return fTPlus5; }
  QAction* MoveUp() const { return fMoveUp; }
  QAction* MoveDn() const { return fMoveDn; }
  QAction* MoveTop() const { return fMoveTop; }
  QAction* MoveBtm() const { return fMoveBtm; }

  void OkClick();
  void TPlus5Click();
  void MoveUpExecute();
  void MoveDnExecute();
  void MoveTopExecute();
  void MoveBtmExecute();
  // Enables the moves by the selection.
  void UpdateActions() override;

private:
  void AcceptEvent(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  int CompareEvents(table::TVyxRecord* A, table::TVyxRecord* B);
  // The selected display indexes, ascending.
  std::vector<int> SelectedIndexes() const;
  void MoveSelection(int Target);
  void TakeSequence();
  void SetSequence(std::vector<table::TVyxRecord*> Rows);

  connection::TZynClient* fHB = nullptr;
  std::vector<table::TVyxParams*> fList;
  std::unique_ptr<table::TComplexFilter> fFilter;
  double fOldTime = 0;
  QString fConfirmation;
  marketdata::TTradeTimeTable* fSchedule = nullptr;
  table::VyxPtr<table::TVyxView> vEvents;
  table::TVyxColumn* cRecID = nullptr;
  std::vector<table::TVyxRecord*> fSequence;
  QHash<table::TVyxRecord*, int> fSequenceIndex;
  QString fEventInfoPrompt;

  controls::TVyxGrid* fEventList;
  QLabel* fEventInfo;
  QTimeEdit* fNewTime;
  QCheckBox* fTPlus5;
  QAction* fMoveUp;
  QAction* fMoveDn;
  QAction* fMoveTop;
  QAction* fMoveBtm;
};

}  // namespace transactions
