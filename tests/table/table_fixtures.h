// Shared by the column, layout, record and table tests: tables and stores that
// free themselves, a log that listeners of every kind write into in the order
// they hear, and the message of whatever a call raises.
#pragma once

#include "rtl/exceptions.h"
#include "rtl/variant.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_link.h"
#include "vyx_test.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace tabletest {

using TablePtr = table::VyxPtr<table::TVyxTable>;
using StorePtr = table::VyxPtr<table::TVyxStore>;
using ViewPtr = table::VyxPtr<table::TVyxView>;

inline rtl::Variant Null() { return rtl::Variant::Null(); }
inline rtl::Variant Empty() { return rtl::Variant(); }
inline rtl::Variant Int(int32_t v) { return rtl::Variant(v); }
inline rtl::Variant Text(const char* s) { return rtl::Variant(QString::fromUtf8(s)); }

const char* ActionName(table::TVyxAction Action);
const char* ReasonName(table::TVyxEventReason Reason);

// The message of what F raises, or "no error".
QString ErrorOf(const std::function<void()>& F);

// What listeners heard, one line each, in the order they heard it. Declared
// before the table whose listeners write into it: they hear it until it goes.
struct Log {
  std::vector<std::string> Lines;
  void Add(std::string Line) { Lines.push_back(std::move(Line)); }
  std::vector<std::string> Take() { return std::exchange(Lines, {}); }
};

// "<name> <action>" for every data notification of a table.
class ObserverSpy final : public table::IVyxObserver, public rtl::RefCounted {
public:
  ObserverSpy(Log* aLog, std::string aName) : fLog(aLog), fName(std::move(aName)) {}
  void DataChanged(table::TNotification& N) override;
  // Runs after the line is written (to raise, to read the row ...).
  std::function<void(table::TNotification&)> Also;

private:
  Log* fLog;
  std::string fName;
};

// "<name> gone" for every subject destroyed.
class SextonSpy final : public table::IVyxSexton, public rtl::RefCounted {
public:
  SextonSpy(Log* aLog, std::string aName) : fLog(aLog), fName(std::move(aName)) {}
  void SubjectDestroyed(void* Sender) override;
  std::vector<void*> Subjects;

private:
  Log* fLog;
  std::string fName;
};

// "<name> <reason> <old> <new>" for every event of a view.
class LinkSpy final : public table::TVyxViewLink {
public:
  LinkSpy(Log* aLog, std::string aName, table::TVyxView* View, table::TVyxCallTime Call = table::ctNormal);
  ~LinkSpy() override { SetView(nullptr); }
  void HandleEvent(table::PVyxEvent Event) override;
  std::function<void(table::PVyxEvent)> Also;
  bool Quiet = false;  // attachment events are not logged while set

private:
  Log* fLog;
  std::string fName;
};

// A table outside any store with the given columns.
TablePtr MakeTable(const QString& Name, std::initializer_list<std::pair<const char*, table::TVyxDataType>> Columns);

// A store with a unique name, freed (and unregistered) with the pointer.
StorePtr MakeStore(const char* Name);

// The image bytes of a row as hex pairs, up to the record size.
QByteArray ImageHex(table::TVyxRecord* Row);

// The integer values of one column over a view's rows.
std::vector<int> Column(table::TVyxView* View, const char* Name);

}  // namespace tabletest
