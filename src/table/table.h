// Stores and tables. A store is a named container of tables, registered in the
// process-wide store list; a table owns its columns, its records in RowID order,
// its views, a record pager and three listener lists, and announces every change:
// data notifications to its observers and then its views, structure notifications
// through the store to every table. Status brackets (FreezeControls, Clear,
// snapshot loading) change what the views receive.
#pragma once

#include "rtl/delegate.h"
#include "rtl/ref.h"
#include "rtl/variant.h"
#include "table/data_types.h"
#include "table/item.h"
#include "table/record.h"
#include "table/record_pool.h"
#include "table/table_snapshot.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace rtl { class TStream; }

namespace table {

class TVyxColumn;
class TVyxStore;
class TVyxStringList;
class TVyxStringManager;
class TVyxSwapper;
class TVyxTable;
class TVyxTableColumnList;
class TVyxView;
class TVyxViewList;
class TVyxViewStorage;

enum TVyxTableOption : uint8_t { mtoSkipPKCheck, mtoOnceLoaded, mtoStaticData, mtoStripNulls };
using TVyxTableOptions = table::TEnumSet<TVyxTableOption, uint8_t>;

enum TVyxTableStatus : uint8_t { mtsRegular, mtsDestroy, mtsMassive, mtsUploads };

// Deacons hear each destroyed record of a table, sextons the table's own destruction.
class IVyxSexton : public virtual rtl::IInterface {
public:
  virtual void SubjectDestroyed(void* Sender) = 0;
};

// Hears every data notification of a table, before its views.
class IVyxObserver : public virtual rtl::IInterface {
public:
  virtual void DataChanged(TNotification& N) = 0;
};

// A row test a table applies to all its views but the primary view.
class IVyxAccept : public virtual rtl::IInterface {
public:
  virtual bool Accept(TVyxView* Sender, TVyxRecord* Row) = 0;
};

// Makes the storage of every new view of a table; the caller owns the result.
class IVyxStorageFactory : public virtual rtl::IInterface {
public:
  virtual TVyxViewStorage* CreateStorage(TVyxTable* Table) = 0;
};

// Makes the view of SelectEx (a TVyxView or a descendant); the caller owns the result.
class IVyxViewFactory : public virtual rtl::IInterface {
public:
  virtual TVyxView* CreateView(TVyxTable* Table, const QString& Name) = 0;
};

// procedure (Sender: view; Row; var Accept) of object, and the closure form.
using TVyxAcceptRecordEvent = rtl::Delegate<void(TVyxView*, TVyxRecord*, bool&)>;
using TVyxAcceptRecordProc = std::function<void(TVyxView*, TVyxRecord*, bool&)>;
// function (Row1, Row2): Integer of object.
using TVyxComparer = rtl::Delegate<int(TVyxRecord*, TVyxRecord*)>;

using TVyxRowValues = std::vector<rtl::Variant>;

class TVyxTable : public TVyxName {
public:
  explicit TVyxTable(const QString& aName);
  ~TVyxTable() override;

  void Notification(TNotification& N) override;
  void Broadcast(TNotification& N) override;

  // ---- listeners (a listener registered twice is told twice) ----
  void AppendDeacon(const rtl::Ref<IVyxSexton>& Deacon);
  void RemoveDeacon(const rtl::Ref<IVyxSexton>& Deacon);
  void AppendSexton(const rtl::Ref<IVyxSexton>& Sexton);
  void RemoveSexton(const rtl::Ref<IVyxSexton>& Sexton);
  void AppendObserver(const rtl::Ref<IVyxObserver>& Observer);
  void RemoveObserver(const rtl::Ref<IVyxObserver>& Observer);

  // ---- rows ----
  // A new detached row; the caller owns it until it is inserted (TVyxItem::Free).
  TVyxRecord* NewRow(bool aDefaults);
  TVyxRecord* NewRow(const TVyxRowValues& Values, bool aDefaults);
  TVyxRecord* Insert(const TVyxRowValues& Values);
  TVyxRecord* Upsert(const TVyxRowValues& Values);
  bool Delete(const TVyxRowValues& Values);

  // ---- views made by the table ----
  TVyxView* Select(const QString& aOrderBy, const QString& aFilter, const TVyxAcceptRecordEvent& aAccept = {},
                   bool aNatural = false);
  TVyxView* SelectA(const QString& aOrderBy, const QString& aFilter, const TVyxAcceptRecordProc& aAccept,
                    bool aNatural = false);
  TVyxView* SelectEx(const QString& aOrderBy, const TVyxComparer& aCompare, const QString& aFilter,
                     const TVyxAcceptRecordEvent& aAccept, bool aNatural,
                     const rtl::Ref<IVyxViewFactory>& aFactory);

  void Clear();
  void Reset();
  void Dirty();
  void FreezeControls();
  void UnlockControls();
  void AppendFilter(const rtl::Ref<IVyxAccept>& Filter);
  void RemoveFilter(const rtl::Ref<IVyxAccept>& Filter);
  bool IsPlatformDependent() const;
  // Refreshes every view but keeps each one's order definition.
  void RefreshViews(bool IncludePrimary);

  QString PrimaryKey() const;
  void SetPrimaryKey(const QString& Text);
  // Create 1 makes the default view when missing; 0 only answers (nullptr when none).
  TVyxView* GetDefaultView(int Create);
  TVyxView* DefaultView() { return GetDefaultView(1); }

  // ---- properties ----
  QString Caption() const { return fCaption.isEmpty() ? fName : fCaption; }
  void SetCaption(const QString& Value) { fCaption = Value; }
  TVyxTableColumnList* Columns() const { return fColumns.get(); }
  TVyxTableRecordList* Records() const { return fRecords.get(); }
  TVyxViewList* Views() const { return fViews.get(); }
  TVyxView* PrimaryView() const { return fPrimaryView; }
  TVyxStore* Store() const { return fStore; }
  TVyxSwapper* Swapper() const { return fSwapper.get(); }
  QString FullName() const;
  int MaxRecords() const;
  void SetMaxRecords(int Value);
  TVyxStringManager* Strings();
  TVyxTableOptions Options() const { return fOptions; }
  void SetOptions(TVyxTableOptions Value) { fOptions = Value; }
  TVyxTableStatus Status() const { return fStatus; }
  bool Modified() const { return fModified; }
  void SetModified(bool Value) { fModified = Value; }
  int Tag() const { return fTag; }
  void SetTag(int Value) { fTag = Value; }
  const rtl::Ref<IVyxStorageFactory>& StorageFactory() const { return fStorageFactory; }
  void SetStorageFactory(const rtl::Ref<IVyxStorageFactory>& Value) { fStorageFactory = Value; }
  // The scratch row of searches: detached, without defaults, made on first use.
  TVyxRecord* Locator();
  uint32_t LastRowID() const { return fLastRowID; }
  int OrphanRows() const { return fOrphanRows; }
  int Version() const { return fVersion; }
  // Moves on with every change of the table's rows (inserted, updated, deleted,
  // cleared, or written in a mass-load bracket, counted when the bracket ends)
  // and never repeats a value this or any other table had, so that a reader
  // who remembers the table and its stamp knows whether what it derived from
  // the rows still holds. User-interface thread, as every table change.
  uint64_t ChangeStamp() const { return fChangeStamp; }
  // The accept filters in registration order (empty while there are none).
  const std::vector<rtl::Ref<IVyxAccept>>* Filters() const { return fFilters.get(); }
  bool HasObservers() const { return fObservers != nullptr; }

  // ---- table snapshot ----
  void SaveToStream(rtl::TStream* Stream, bool SaveStructure = true, IProgressIndicator* Progress = nullptr);
  void LoadFromStream(rtl::TStream* Stream, const TVyxFilterRecordEvent& Filter = {},
                      IProgressIndicator* Progress = nullptr);
  void SaveToFile(const QString& FileName, bool SaveStructure = true);
  void LoadFromFile(const QString& FileName);

protected:
  friend class TVyxRecord;
  friend class TVyxTableRecordList;
  friend class TVyxTableColumnList;
  friend class TVyxTableList;
  friend class TVyxSwapper;
  friend class TVyxView;
  // The store lets its tables' columns drop the dictionaries it clears.
  friend class TVyxStore;

  void BeforeDestruction() override;
  void BeginStatus(TVyxTableStatus Status);
  void EndStatus();
  // BeginStatus now, EndStatus when the scope ends, also on an error.
  class TStatusBracket {
  public:
    // The status begins before the guard exists: a failed begin ends nothing.
    TStatusBracket(TVyxTable* Table, TVyxTableStatus Status)
        : fTable((Table->BeginStatus(Status), Table)), fEnd(TEnd{Table}) {}

  private:
    struct TEnd {
      TVyxTable* Table;
      void operator()() const { Table->EndStatus(); }
    };
    TVyxTable* fTable;
    rtl::ScopeGuard<TEnd> fEnd;
  };
  void FreeLocator();
  // Frees the locator, then refuses a change of structure while the table
  // holds records or detached rows ("CannotRestructure").
  void CheckRestructure();
  // Observers last registered first, then the views. A prepare may be vetoed by
  // raising; a confirmation reaches every listener even when one raises, and
  // the first error then passes on.
  void DeliverData(TNotification& N);
  // What destruction does after the table left its store; once.
  void Teardown();
  // Drops every column's remembered dictionary, before the dictionaries go.
  void DropVocabularies();
  TVyxView* MakeView(const QString& aOrderBy, const TVyxComparer& aCompare, const QString& aFilter,
                     const TVyxAcceptRecordEvent& aAccept, const TVyxAcceptRecordProc& aAcceptProc,
                     bool aNatural, const rtl::Ref<IVyxViewFactory>& aFactory);

  // The blocks of the table's records; first, so that it outlives every
  // member that may still free a record.
  TVyxRecordPool fRecordPool;
  QString fCaption;
  VyxPtr<TVyxTableColumnList> fColumns;
  std::unique_ptr<std::vector<rtl::Ref<IVyxAccept>>> fFilters;
  TVyxView* fDefaultView = nullptr;
  TVyxView* fPrimaryView = nullptr;
  uint32_t fLastRowID = 0;
  int fLoadLocks = 0;
  TVyxTableOptions fOptions;
  int fOrphanRows = 0;
  VyxPtr<TVyxTableRecordList> fRecords;
  TVyxRecord* fLocator = nullptr;
  bool fModified = false;
  TVyxTableStatus fStatus = mtsRegular;
  TVyxStore* fStore = nullptr;
  std::unique_ptr<TVyxStringManager> fStrings;
  std::unique_ptr<TVyxSwapper> fSwapper;
  int fVersion = 0;
  uint64_t fChangeStamp;
  VyxPtr<TVyxViewList> fViews;
  int fTag = 0;
  rtl::Ref<IVyxStorageFactory> fStorageFactory;
  std::unique_ptr<std::vector<rtl::Ref<IVyxSexton>>> fDeacons;
  std::unique_ptr<std::vector<rtl::Ref<IVyxSexton>>> fSextons;
  std::unique_ptr<std::vector<rtl::Ref<IVyxObserver>>> fObservers;
  bool fTornDown = false;
};

// The tables of one store, sorted by name, found through a name index.
class TVyxTableList : public TVyxNameList {
public:
  explicit TVyxTableList(TVyxStore* aStore);
  ~TVyxTableList() override;

  void Notification(TNotification& N) override;
  void Broadcast(TNotification& N) override;

  void Add(TVyxTable* Table);
  // Adopts a table: one the list refuses is freed, its error passing on.
  TVyxTable* Add(VyxPtr<TVyxTable> Table);
  TVyxTable* Add(const QString& Name);
  TVyxName* Find(const QString& Name) const override;
  TVyxTable* FindTable(const QString& Name) const { return static_cast<TVyxTable*>(Find(Name)); }
  // Raises "NameNotFound".
  TVyxTable* GetTable(const QString& Name) const;
  TVyxTable* GetItem(int Index) const { return static_cast<TVyxTable*>(Get(Index)); }
  TVyxStore* Store() const { return fStore; }

private:
  TVyxStore* fStore;
  std::unique_ptr<TVyxStringList> fNames;
};

class TVyxStore : public TVyxName {
public:
  // Registers in VyxStores(); a second store of the name raises "DuplicateName".
  explicit TVyxStore(const QString& aName);
  ~TVyxStore() override;

  void Notification(TNotification& N) override;

  void Clear();
  void Reset();
  TVyxTableList* Tables() const { return fTables.get(); }
  TVyxStringManager* Strings() const { return fStrings.get(); }
  TVyxVisibility Visibility() const { return fVisibility; }
  // viNothing fails the assertion "Invalid TVyxStore.Visibility".
  void SetVisibility(TVyxVisibility Value);

private:
  VyxPtr<TVyxTableList> fTables;
  std::unique_ptr<TVyxStringManager> fStrings;
  TVyxVisibility fVisibility = viRegular;
};

// Every store of the process; owns them; not a broadcaster.
class TVyxStoreList : public TVyxNameList {
public:
  TVyxStoreList() : TVyxNameList(nullptr, true, false) {}
  TVyxStore* FindStore(const QString& Name) const { return static_cast<TVyxStore*>(Find(Name)); }
  TVyxStore* GetItem(int Index) const { return static_cast<TVyxStore*>(Get(Index)); }
  // Raises "NameNotFound".
  TVyxStore* GetStore(const QString& Name) const { return static_cast<TVyxStore*>(ItemByName(Name)); }
};

// The single store list, made on first use and freed at the library's shutdown.
TVyxStoreList* VyxStores();

}  // namespace table
