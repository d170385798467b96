// Shared by the view tests: a small table outside any store, row helpers, the
// view contents as IDs, a link that records every event as "reason old new",
// and a storage factory that makes a chosen storage kind.
#pragma once

#include "rtl/variant.h"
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

using TablePtr = VyxPtr<TVyxTable>;
using ViewPtr = VyxPtr<TVyxView>;

// "T": ID Integer, Price Double, Code AnsiString(10).
inline TablePtr MakeTable(const QString& Name = QStringLiteral("T")) {
  TablePtr table(new TVyxTable(Name));
  table->Columns()->Add(QStringLiteral("ID"), dtInteger);
  table->Columns()->Add(QStringLiteral("Price"), dtDouble);
  table->Columns()->Add(QStringLiteral("Code"), dtAnsiString)->SetLength(10);
  return table;
}

inline rtl::Variant Null() { return rtl::Variant::Null(); }

inline TVyxRecord* Add(TVyxTable* Table, int Id, const rtl::Variant& Price, const char* Code = "") {
  return Table->Insert({rtl::Variant(Id), Price, rtl::Variant(QByteArray(Code))});
}

inline void Set(TVyxRecord* Row, const char* Column, const rtl::Variant& Value) {
  Row->Edit();
  try {
    Row->SetDataN(QString::fromLatin1(Column), Value);
    Row->Post();
  } catch (...) {
    Row->Cancel();
    throw;
  }
}

inline int IdOf(TVyxRecord* Row) { return Row->GetDataN(QStringLiteral("ID")).ToInteger(); }

inline std::vector<int> Ids(TVyxView* View) {
  std::vector<int> ids;
  TVyxViewRecords* rows = View->Records();
  for (int i = 0; i < rows->Count(); ++i) ids.push_back(IdOf(rows->GetItem(i)));
  return ids;
}

inline const char* ReasonText(TVyxEventReason Reason) {
  static const char* const names[] = {"source", "status", "fields", "insert", "delete", "update", "signal"};
  return names[Reason];
}

// Records what it hears; Also runs after the record (to raise, detach ...).
class EventLog : public TVyxViewLink {
public:
  explicit EventLog(TVyxView* View = nullptr, TVyxCallTime Call = ctNormal) {
    SetCall(Call);
    SetView(View);
    Lines.clear();
  }
  ~EventLog() override { SetView(nullptr); }

  void HandleEvent(PVyxEvent Event) override {
    Lines.push_back(std::string(ReasonText(Event->Reason)) + " " + std::to_string(Event->OldRow) + " " +
                    std::to_string(Event->NewRow));
    if (Also) Also(Event);
  }
  std::vector<std::string> Take() { return std::exchange(Lines, {}); }

  std::vector<std::string> Lines;
  std::function<void(PVyxEvent)> Also;
};

inline std::vector<TVyxRecord*> Rows(TVyxView* View) {
  std::vector<TVyxRecord*> rows;
  TVyxViewRecords* records = View->Records();
  for (int i = 0; i < records->Count(); ++i) rows.push_back(records->GetItem(i));
  return rows;
}

// Follows a view only through its events, as a grid does: a change applied
// at the wrong position, or not told, leaves Rows different from the view.
class MirrorLink : public TVyxViewLink {
public:
  explicit MirrorLink(TVyxView* View, TVyxCallTime Call = ctNormal) {
    SetCall(Call);
    SetView(View);
  }
  ~MirrorLink() override { SetView(nullptr); }

  void HandleEvent(PVyxEvent Event) override {
    const int size = static_cast<int>(Rows.size());
    switch (Event->Reason) {
      case evRecordInsert:
        if (Event->NewRow < 0 || Event->NewRow > size) return void(Broken = true);
        Rows.insert(Rows.begin() + Event->NewRow, Event->Origin);
        break;
      case evRecordDelete:
        if (Event->OldRow < 0 || Event->OldRow >= size || Rows[Event->OldRow] != Event->Origin)
          return void(Broken = true);
        Rows.erase(Rows.begin() + Event->OldRow);
        break;
      case evRecordUpdate:
        if (Event->OldRow < 0 || Event->OldRow >= size || Rows[Event->OldRow] != Event->Origin ||
            Event->NewRow < 0 || Event->NewRow >= size)
          return void(Broken = true);
        Rows.erase(Rows.begin() + Event->OldRow);
        Rows.insert(Rows.begin() + Event->NewRow, Event->Origin);
        break;
      case evSourceChange:
      case evStatusChange:
        Rows = View() ? viewtest::Rows(View()) : std::vector<TVyxRecord*>();
        break;
      default:
        break;
    }
  }

  std::vector<TVyxRecord*> Rows;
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

inline TVyxViewStorage* NewStorage(StorageKind Kind) {
  switch (Kind) {
    case StorageKind::Skip: return new TVyxViewStorageSkip;
    case StorageKind::List: return new TVyxViewStorageList;
    case StorageKind::Tree: return new TVyxViewStorageTree(16);
    case StorageKind::Lite: return new TVyxViewStorageLite;
  }
  return nullptr;
}

// Makes the storage kind set in Next for each new view of a table.
class KindFactory final : public IVyxStorageFactory, public rtl::RefCounted {
public:
  explicit KindFactory(StorageKind Kind) : Next(Kind) {}
  TVyxViewStorage* CreateStorage(TVyxTable*) override { return NewStorage(Next); }
  StorageKind Next;
};

}  // namespace viewtest
