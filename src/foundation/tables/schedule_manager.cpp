#include "foundation/tables/schedule_manager.h"

#include "rtl/scope_guard.h"
#include "rtl/variant.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

#include <cmath>

namespace foundation {

namespace {

// Milliseconds since midnight: reminders compare whole milliseconds, so a
// fire time read back from a time column equals the clock that was set to it.
int TimeOfDayMs(rtl::TDateTime Value) {
  int hour = 0, minute = 0, second = 0, msec = 0;
  rtl::DecodeTime(Value, hour, minute, second, msec);
  return ((hour * 60 + minute) * 60 + second) * 1000 + msec;
}

double DateOf(rtl::TDateTime Value) { return std::trunc(Value); }

QString Letter(table::TVyxRecord* Record, table::TVyxColumn* Column) {
  const rtl::Variant value = Record->GetDataC(Column);
  return value.IsNull() || value.IsEmpty() ? QString() : value.ToString();
}

// Runs Change between Edit and Post; a failure cancels the edit before it passes on.
template <class F>
void EditAndPost(table::TVyxRecord* Record, F Change) {
  Record->Edit();
  rtl::ScopeGuard cancel([Record] {
    if (Record->State() == table::rsEditing) Record->Cancel();
  });
  Change();
  Record->Post();
  cancel.Cancel();
}

}  // namespace

class TScheduleManager::TTableSexton final : public table::IVyxSexton, public rtl::RefCounted {
public:
  explicit TTableSexton(TScheduleManager* aOwner) : fOwner(aOwner) {}
  void SubjectDestroyed(void* Sender) override {
    if (!fOwner || Sender != fOwner->fTable) return;
    // The table is going: it is not asked to drop this listener any more.
    fOwner->fTable = nullptr;
    fOwner->Unbind();
  }
  void Detach() { fOwner = nullptr; }

private:
  TScheduleManager* fOwner;
};

TScheduleManager::TScheduleManager(QObject* aOwner) : QObject(aOwner), fClock(rtl::Now()) {}

TScheduleManager::~TScheduleManager() { SetTable(nullptr); }

void TScheduleManager::SetClock(rtl::TDateTime Value) {
  if (Value == fClock) return;
  fClock = Value;
  if (fTable) CheckRecords();
}

void TScheduleManager::SetTable(table::TVyxTable* Value) {
  if (Value == fTable) return;
  Unbind();
  if (!Value) return;
  // Every column is found before anything is kept, so a table that cannot
  // serve is never checked on a later clock change.
  table::TVyxTableColumnList* columns = Value->Columns();
  table::TVyxColumn* fireTime = columns->GetName(QStringLiteral("FireTime"));
  table::TVyxColumn* status = columns->GetName(QStringLiteral("Status"));
  table::TVyxColumn* lastDate = columns->GetName(QStringLiteral("LastDate"));
  table::TVyxColumn* lastTime = columns->GetName(QStringLiteral("LastTime"));
  table::TVyxColumn* urgent = columns->GetName(QStringLiteral("Urgent"));
  table::TVyxColumn* message = columns->GetName(QStringLiteral("Message"));
  fTable = Value;
  cFireTime = fireTime;
  cStatus = status;
  cLastDate = lastDate;
  cLastTime = lastTime;
  cUrgent = urgent;
  cMessage = message;
  fSexton = rtl::Ref<TTableSexton>(new TTableSexton(this));
  fTable->AppendSexton(fSexton);
  RearmRecords();
}

void TScheduleManager::Unbind() {
  if (fTable && fSexton) fTable->RemoveSexton(fSexton);
  if (fSexton) fSexton->Detach();
  fSexton = nullptr;
  fTable = nullptr;
  cFireTime = cStatus = cLastDate = cLastTime = cUrgent = cMessage = nullptr;
}

void TScheduleManager::CheckRecords() {
  const int now = TimeOfDayMs(fClock);
  const rtl::Variant stamp = rtl::Variant::FromDate(fClock);
  // The handler may unbind the table or change its records: the count and the
  // table are read anew for every record.
  for (int i = 0; fTable && i < fTable->Records()->Count(); ++i) {
    table::TVyxRecord* record = fTable->Records()->GetRecord(i);
    if (Letter(record, cStatus) != QLatin1String("A") || !record->GetIsNullC(cLastDate)) continue;
    if (record->GetIsNullC(cFireTime) || TimeOfDayMs(record->GetDataC(cFireTime).ToDateTime()) > now) continue;
    EditAndPost(record, [&] {
      record->SetDataC(cStatus, rtl::Variant(QStringLiteral("L")));
      record->SetDataC(cLastDate, stamp);
      record->SetDataC(cLastTime, stamp);
    });
    if (fOnFired) fOnFired(record);
  }
}

void TScheduleManager::RearmRecords() {
  const double today = DateOf(fClock);
  for (int i = 0; fTable && i < fTable->Records()->Count(); ++i) {
    table::TVyxRecord* record = fTable->Records()->GetRecord(i);
    if (Letter(record, cStatus) != QLatin1String("L")) continue;
    const double fired = record->GetIsNullC(cLastDate) ? 0.0 : DateOf(record->GetDataC(cLastDate).ToDateTime());
    if (fired >= today) continue;
    EditAndPost(record, [&] {
      record->SetDataC(cStatus, rtl::Variant(QStringLiteral("A")));
      record->SetDataC(cUrgent, rtl::Variant(QStringLiteral("N")));
      record->SetNullC(cLastDate);
      record->SetNullC(cLastTime);
    });
  }
}

}  // namespace foundation
