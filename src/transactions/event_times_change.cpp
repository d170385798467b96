/*
 * Moves a group of schedule events that share one time to a new time, by deleting each one and
 * entering it again. The rows are first copied into parameter sets, which the dialog shows and the
 * OPR_TIME_RESET batch sends. The OPR_TIME_SET batch is then built from copies of the sets whose
 * deletion succeeded, in the order the dialog showed them. A set's position in the first batch
 * ties together the row, its deletion result and its new entry.
 */
#include "transactions/event_times_change.h"

#include <QHash>
#include <cmath>
#include <memory>

#include "connection/session/facade.h"
#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/description/iface.h"
#include "marketdata/reference/accessors.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/event_times_dialog.h"
#include "transactions/mass_execution.h"

namespace transactions {

namespace {

// What an event is sent with, in the order of the transactions' fields; RECID
// only lets the dialog tell equal events apart (the transactions have no such field).
const char* const kEventFields[] = {"TIME", "TYPE", "MARKETID", "BOARDID", "INSTRID", "SECCODE", "CONFIRMATION",
                                    "RECID"};

QString Text(const rtl::Variant& Value) { return Value.IsNull() || Value.IsEmpty() ? QString() : Value.ToString(); }

// A string passes through unchanged; any other value is read as a date-time, whose whole days are
// dropped.
QString TimeText(const rtl::Variant& Value) {
  if (Value.IsNull() || Value.IsEmpty()) return QString();
  if (Value.IsStr()) return Value.ToString();
  int h = 0, m = 0, s = 0, ms = 0;
  const double t = Value.ToDateTime();
  // Subtracting the floor leaves a fraction from 0 up to 1: 2.75 gives 0.75, shown as 18:00:00.
  rtl::DecodeTime(t - std::floor(t), h, m, s, ms);
  return rtl::Format("%.2d:%.2d:%.2d", h, m, s);
}

// Columns the schedule lacks and blank values are left out, so a set holds only fields that have a
// value.
std::unique_ptr<table::TVyxParams> EventParams(table::TVyxRecord* Row) {
  auto set = std::make_unique<table::TVyxParams>();
  table::TVyxTable* schedule = Row->Table();
  for (const char* field : kEventFields) {
    const QString name = QString::fromLatin1(field);
    if (!schedule->Columns()->Find(name)) continue;
    const rtl::Variant value = Row->GetDataN(name);
    if (value.IsNull() || value.IsEmpty()) continue;
    set->Put(name, value);
  }
  return set;
}

}  // namespace

QString ScheduleEventName(const table::TVyxParams* Event) {
  auto get = [Event](const char* Name) { return Text(Event->Get(QString::fromLatin1(Name))); };
  return rtl::Format("%s %s/%s/%s/%s %s", get("TYPE"), get("MARKETID"), get("BOARDID"), get("INSTRID"),
                     get("SECCODE"), TimeText(Event->Get(QStringLiteral("TIME"))));
}

bool ChangeScheduleEventTimes(QWidget* Owner, connection::TIvraManager* Manager,
                              const std::vector<table::TVyxRecord*>& Events, const QString& Confirmation) {
  if (Events.empty() || !Manager || !Manager->Market()) return false;
  marketdata::TTradeTimeTable* schedule = Manager->Market()->TradeTimeTable();
  if (!schedule || !schedule->Table()) return false;
  // The first event's time is the reference; the comparison is exact, with no tolerance.
  const double time = table::AsTime(Events.front(), schedule->cTime);
  for (table::TVyxRecord* row : Events)
    if (table::AsTime(row, schedule->cTime) != time) {
      forms::TaskMessageDlgFor(Owner, foundation::ConstText(QStringLiteral("NeedSameEventTime")), forms::mtError,
                               {forms::mrOk}, 0, forms::mrOk, nullptr, QString());
      return false;
    }

  TdlgMultipleExecute resets(Owner, Manager);
  QHash<table::TVyxRecord*, int> indexOf;
  for (table::TVyxRecord* row : Events) {
    // A row listed twice is sent once: rows A, B, A give two sets, at positions 0 and 1.
    if (indexOf.contains(row)) continue;
    indexOf.insert(row, int(resets.TransList().size()));
    std::unique_ptr<table::TVyxParams> set = EventParams(row);
    set->Put(TdlgMultipleExecute::kTransIdParam, rtl::Variant(ScheduleEventName(set.get())))->SetVisible(false);
    resets.TransList().push_back(std::move(set));
  }

  // The order and the new time, taken before anything is sent: the deletions
  // change the rows the dialog showed.
  std::vector<int> order;
  rtl::Variant newTime;
  {
    TdlgChangeEventTime dialog(Owner);
    dialog.SetConfirmation(Confirmation);
    // These pointers are borrowed; the batch keeps ownership and must not change while the dialog
    // uses them.
    std::vector<table::TVyxParams*> sets;
    for (auto& set : resets.TransList()) sets.push_back(set.get());
    dialog.SetEvents(Manager->Principal(), sets, schedule);
    if (dialog.exec() != forms::mrOk) return false;
    // If the dialog shows B before A, the order becomes 1, 0. Rows outside the batch are skipped.
    for (table::TVyxRecord* row : dialog.ShownRows())
      if (const auto it = indexOf.constFind(row); it != indexOf.constEnd()) order.push_back(*it);
    newTime = dialog.Time();
  }

  const bool allReset = resets.Execute(QStringLiteral("OPR_TIME_RESET"), false);
  if (Manager->State() != marketdata::mcsConnected) return false;
  // Only what was deleted is entered again: an event whose deletion failed is
  // still in the schedule, and the reset report names it.
  TdlgMultipleExecute sets(Owner, Manager);
  for (const int index : order) {
    // The index is the set's position in the first batch, so that list must keep its order.
    if (!resets.Succeeded(index)) continue;
    auto set = std::make_unique<table::TVyxParams>();
    set->Assign(resets.TransList()[size_t(index)].get());
    set->Delete(QStringLiteral("RECID"));
    set->Put(QStringLiteral("TIME"), newTime);
    // The copy still carries the name with the old time, so it is rebuilt after TIME is replaced.
    set->Put(TdlgMultipleExecute::kTransIdParam, rtl::Variant(ScheduleEventName(set.get())))->SetVisible(false);
    sets.TransList().push_back(std::move(set));
  }
  if (sets.TransList().empty()) return false;
  const bool allSet = sets.Execute(QStringLiteral("OPR_TIME_SET"), true);
  // A failed reset batch makes the result false even when every later entry succeeds.
  return allReset && allSet;
}

}  // namespace transactions
