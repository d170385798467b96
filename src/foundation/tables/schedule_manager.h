// The reminder scheduler: watches the clock the main window feeds it and fires
// each armed reminder of the schedule table ("SYS_SCHEDULE") once its time of
// day has come, marking it fired with the date and time. Binding a table
// re-arms the reminders fired on an earlier day.
// User-interface thread only. Errors of Edit and Post pass to the caller of
// SetClock or SetTable; the records already processed stay changed, and a
// record whose Post failed is cancelled, never left in its edit state.
#pragma once

#include "rtl/date_time.h"
#include "rtl/ref.h"
#include "table/table_fwd.h"

#include <QObject>
#include <functional>

namespace foundation {

// Called once per fired reminder, after its record was posted.
using TScheduleFiredEvent = std::function<void(table::TVyxRecord* Record)>;

class TScheduleManager : public QObject {
public:
  // The clock starts at the current local date and time, with no table.
  explicit TScheduleManager(QObject* aOwner = nullptr);
  ~TScheduleManager() override;

  rtl::TDateTime Clock() const { return fClock; }
  // An equal value does nothing; another one is stored and, with a table,
  // fires every armed reminder whose time of day has come.
  void SetClock(rtl::TDateTime Value);

  table::TVyxTable* Table() const { return fTable; }
  // Binds the six columns by name and re-arms the reminders fired before the
  // clock's date. A table without one of them raises the table library's
  // "NameNotFound" and leaves no table bound. Nothing fires until the next
  // change of the clock.
  void SetTable(table::TVyxTable* Value);

  const TScheduleFiredEvent& OnFired() const { return fOnFired; }
  void SetOnFired(TScheduleFiredEvent Value) { fOnFired = std::move(Value); }

private:
  class TTableSexton;

  void CheckRecords();
  void RearmRecords();
  void Unbind();

  rtl::TDateTime fClock;
  table::TVyxTable* fTable = nullptr;
  table::TVyxColumn* cFireTime = nullptr;
  table::TVyxColumn* cStatus = nullptr;
  table::TVyxColumn* cLastDate = nullptr;
  table::TVyxColumn* cLastTime = nullptr;
  table::TVyxColumn* cUrgent = nullptr;
  table::TVyxColumn* cMessage = nullptr;
  TScheduleFiredEvent fOnFired;
  // Forgets a bound table that is destroyed before it was unbound.
  rtl::Ref<TTableSexton> fSexton;
};

}  // namespace foundation
