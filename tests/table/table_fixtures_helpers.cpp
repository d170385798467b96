/*
 * Turns what tables and views report into short text lines that a test can compare. The spies
 * append to a Log they only point to, so notifications from several sources land in one sequence.
 * The builders hand back owning pointers, and the readers flatten rows into plain bytes or
 * integers.
 */
#include "table_fixtures.h"

#include "table/view_storage.h"

using namespace table;

namespace tabletest {

// Indexed by the enumerator's value, so the strings must stay in TVyxAction's order and Action
// must lie in 0..9.
const char* ActionName(TVyxAction Action) {
  static const char* const names[] = {"destroy",        "prepare-insert", "confirm-insert", "prepare-delete",
                                      "confirm-delete", "prepare-rename", "confirm-rename", "prepare-update",
                                      "confirm-update", "status"};
  return names[Action];
}

const char* ReasonName(TVyxEventReason Reason) {
  static const char* const names[] = {"source", "status", "fields", "insert", "delete", "update", "signal"};
  return names[Reason];
}

// Only rtl::Exception becomes text; anything else thrown by F passes through to the caller.
QString ErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const rtl::Exception& e) {
    return e.Message();
  }
  return QStringLiteral("no error");
}

// The line is written first, so it stays in the log even when Also raises.
void ObserverSpy::DataChanged(TNotification& N) {
  fLog->Add(fName + " " + ActionName(N.Action));
  if (Also) Also(N);
}

void SextonSpy::SubjectDestroyed(void* Sender) {
  Subjects.push_back(Sender);
  fLog->Add(fName + " gone");
}

// Quiet covers SetView alone, so events raised while attaching leave no line and the log starts
// with the test's own changes.
LinkSpy::LinkSpy(Log* aLog, std::string aName, TVyxView* View, TVyxCallTime Call)
    : fLog(aLog), fName(std::move(aName)) {
  SetCall(Call);
  Quiet = true;
  SetView(View);
  Quiet = false;
}

void LinkSpy::HandleEvent(PVyxEvent Event) {
  if (Quiet) return;
  fLog->Add(fName + " " + ReasonName(Event->Reason) + " " + std::to_string(Event->OldRow) + " " +
            std::to_string(Event->NewRow));
  if (Also) Also(Event);
}

TablePtr MakeTable(const QString& Name, std::initializer_list<std::pair<const char*, TVyxDataType>> Columns) {
  TablePtr table(new TVyxTable(Name));
  for (const auto& [name, type] : Columns) table->Columns()->Add(QString::fromLatin1(name), type);
  return table;
}

StorePtr MakeStore(const char* Name) { return StorePtr(new TVyxStore(QString::fromLatin1(Name))); }

// Bytes are separated by spaces: 0x01 0xFF reads "01 ff".
QByteArray ImageHex(TVyxRecord* Row) {
  const int size = Row->Table()->Columns()->RecordSize();
  return QByteArray(reinterpret_cast<const char*>(Row->CurrentImage()), size).toHex(' ');
}

std::vector<int> Column(TVyxView* View, const char* Name) {
  std::vector<int> values;
  TVyxViewRecords* rows = View->Records();
  for (int i = 0; i < rows->Count(); ++i) values.push_back(rows->GetItem(i)->GetDataN(QString::fromLatin1(Name)).ToInteger());
  return values;
}

}  // namespace tabletest
