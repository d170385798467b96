// Shared by the view tests: a small table outside any store, row helpers, the
// view contents as IDs, a link that records every event as "reason old new",
// and a storage factory that makes a chosen storage kind.
#pragma once

#include "rtl/variant.h"
#include "table_fixtures.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_link.h"
#include "table/view_storage.h"

#include <functional>
#include <string>
#include <vector>

namespace viewtest {

using TablePtr = table::VyxPtr<table::TVyxTable>;
using ViewPtr = table::VyxPtr<table::TVyxView>;

// "T": ID Integer, Price Double, Code AnsiString(10).
inline TablePtr MakeTable(const QString& Name = QStringLiteral("T")) {
  TablePtr table(new table::TVyxTable(Name));
  table->Columns()->Add(QStringLiteral("ID"), table::dtInteger);
  table->Columns()->Add(QStringLiteral("Price"), table::dtDouble);
  table->Columns()->Add(QStringLiteral("Code"), table::dtAnsiString)->SetLength(10);
  return table;
}

// The one null value of the table tests, so that files using both sets of helpers agree on it.
using tabletest::Null;

inline table::TVyxRecord* Add(table::TVyxTable* Table, int Id, const rtl::Variant& Price, const char* Code = "") {
  return Table->Insert({rtl::Variant(Id), Price, rtl::Variant(QByteArray(Code))});
}

inline void Set(table::TVyxRecord* Row, const char* Column, const rtl::Variant& Value) {
  Row->Edit();
  try {
    Row->SetDataN(QString::fromLatin1(Column), Value);
    Row->Post();
  } catch (...) {
    Row->Cancel();
    throw;
  }
}

inline int IdOf(table::TVyxRecord* Row) { return Row->GetDataN(QStringLiteral("ID")).ToInteger(); }

inline std::vector<int> Ids(table::TVyxView* View) {
  std::vector<int> ids;
  table::TVyxViewRecords* rows = View->Records();
  for (int i = 0; i < rows->Count(); ++i) ids.push_back(IdOf(rows->GetItem(i)));
  return ids;
}

inline const char* ReasonText(table::TVyxEventReason Reason) {
  static const char* const names[] = {"source", "status", "fields", "insert", "delete", "update", "signal"};
  return names[Reason];
}

// Records what it hears; Also runs after the record (to raise, detach ...).
class EventLog : public table::TVyxViewLink {
public:
  explicit EventLog(table::TVyxView* View = nullptr, table::TVyxCallTime Call = table::ctNormal) {
    SetCall(Call);
    SetView(View);
    Lines.clear();
  }
  ~EventLog() override { SetView(nullptr); }

  void HandleEvent(table::PVyxEvent Event) override {
    Lines.push_back(std::string(ReasonText(Event->Reason)) + " " + std::to_string(Event->OldRow) + " " +
                    std::to_string(Event->NewRow));
    if (Also) Also(Event);
  }
  std::vector<std::string> Take() { return std::exchange(Lines, {}); }

  std::vector<std::string> Lines;
  std::function<void(table::PVyxEvent)> Also;
};

inline std::vector<table::TVyxRecord*> Rows(table::TVyxView* View) {
  std::vector<table::TVyxRecord*> rows;
  table::TVyxViewRecords* records = View->Records();
  for (int i = 0; i < records->Count(); ++i) rows.push_back(records->GetItem(i));
  return rows;
}

// Follows a view only through its events, as a grid does: a change applied
// at the wrong position, or not told, leaves Rows different from the view.
class MirrorLink : public table::TVyxViewLink {
public:
  explicit MirrorLink(table::TVyxView* View, table::TVyxCallTime Call = table::ctNormal) {
    SetCall(Call);
    SetView(View);
  }
  ~MirrorLink() override { SetView(nullptr); }

  void HandleEvent(table::PVyxEvent Event) override {
    const int size = static_cast<int>(Rows.size());
    switch (Event->Reason) {
      case table::evRecordInsert:
        if (Event->NewRow < 0 || Event->NewRow > size) return void(Broken = true);
        Rows.insert(Rows.begin() + Event->NewRow, Event->Origin);
        break;
      case table::evRecordDelete:
        if (Event->OldRow < 0 || Event->OldRow >= size || Rows[Event->OldRow] != Event->Origin)
          return void(Broken = true);
        Rows.erase(Rows.begin() + Event->OldRow);
        break;
      case table::evRecordUpdate:
        if (Event->OldRow < 0 || Event->OldRow >= size || Rows[Event->OldRow] != Event->Origin ||
            Event->NewRow < 0 || Event->NewRow >= size)
          return void(Broken = true);
        Rows.erase(Rows.begin() + Event->OldRow);
        Rows.insert(Rows.begin() + Event->NewRow, Event->Origin);
        break;
      case table::evSourceChange:
      case table::evStatusChange:
        Rows = View() ? viewtest::Rows(View()) : std::vector<table::TVyxRecord*>();
        break;
      default:
        break;
    }
  }

  std::vector<table::TVyxRecord*> Rows;
  bool Broken = false;
};

enum class StorageKind { Skip, List, Tree, Lite };

inline const char* KindName(StorageKind Kind) {
  switch (Kind) {
    case StorageKind::Skip: return "skip";
    case StorageKind::List: return "list";
    case StorageKind::Tree: return "tree";
    case StorageKind::Lite: return "lite";
  }
  return "?";
}

inline table::TVyxViewStorage* NewStorage(StorageKind Kind) {
  switch (Kind) {
    case StorageKind::Skip: return new table::TVyxViewStorageSkip;
    case StorageKind::List: return new table::TVyxViewStorageList;
    case StorageKind::Tree: return new table::TVyxViewStorageTree(16);
    case StorageKind::Lite: return new table::TVyxViewStorageLite;
  }
  return nullptr;
}

// Makes the storage kind set in Next for each new view of a table.
class KindFactory final : public table::IVyxStorageFactory, public rtl::RefCounted {
public:
  explicit KindFactory(StorageKind Kind) : Next(Kind) {}
  table::TVyxViewStorage* CreateStorage(table::TVyxTable*) override { return NewStorage(Next); }
  StorageKind Next;
};

}  // namespace viewtest
