// The road of the administrator's change of schedule event times, which the
// main window's time-change command calls with the selected rows of the
// trade-time window: all events must have one time; the user gives the new
// time and order in TdlgChangeEventTime; the events are deleted with one
// OPR_TIME_RESET each and entered again with one OPR_TIME_SET each, in the
// order shown, once their deletion has succeeded. An event whose deletion
// failed stays as it was and is not entered twice; every failure of either
// run is listed in its report under the event's name, so none is lost unseen.
// User-interface thread only.
#pragma once

#include <QString>
#include <vector>

class QWidget;

namespace table {
class TVyxParams;
class TVyxRecord;
}  // namespace table

namespace marketdata {
class TTradeTimeTable;
}

namespace connection {
class TIvraManager;
}

namespace transactions {

// The name of an event in a run's report: type, market, board, instrument,
// security and time ("C" for three seconds from now).
QString ScheduleEventName(const table::TVyxParams* Event);

// The road for Events, rows of the principal session's schedule; Confirmation
// is the question asked on OK (a plural group and one %d for the count).
// True when every event was deleted and entered again.
bool ChangeScheduleEventTimes(QWidget* Owner, connection::TIvraManager* Manager,
                              const std::vector<table::TVyxRecord*>& Events, const QString& Confirmation);

}  // namespace transactions
