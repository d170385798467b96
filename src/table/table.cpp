#include "table/table.h"

#include "rtl/format.h"
#include "table/ascii_name_list.h"
#include "table/column.h"
#include "table/error.h"
#include "table/order_column_list.h"
#include "table/record.h"
#include "table/record_pager.h"
#include "table/string_dictionary.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>

namespace table {

namespace {

constexpr const char* kOneAcceptMethod = "Only one accept method should be used";
constexpr const char* kInvalidVisibility = "Invalid TVyxStore.Visibility";

bool IsVeto(TVyxAction Action) {
  return Action == acPrepareInsert || Action == acPrepareDelete || Action == acPrepareRename ||
         Action == acPrepareUpdate;
}

// Names enter the name indexes only in 7-bit ASCII; refused before the table
// joins its list, so that a failed insertion leaves nothing behind.
void CheckIndexName(const QString& Name) {
  TVyxStringList probe;
  probe.Add(Name);
}

template <class T>
void AppendListener(std::unique_ptr<std::vector<rtl::Ref<T>>>& List, const rtl::Ref<T>& Listener) {
  if (!List) List = std::make_unique<std::vector<rtl::Ref<T>>>();
  List->push_back(Listener);
}

// Takes the first occurrence out; an emptied list goes, so that a table
// without listeners of a kind holds nullptr and the row paths test one pointer.
template <class T>
void RemoveListener(std::unique_ptr<std::vector<rtl::Ref<T>>>& List, const rtl::Ref<T>& Listener) {
  if (!List) return;
  const auto it = std::find(List->begin(), List->end(), Listener);
  if (it == List->end()) return;
  List->erase(it);
  if (List->empty()) List.reset();
}

// Each table counts its changes in the low 32 bits of its stamp from a base of
// its own: a table made where a freed one lay never repeats the old stamps.
uint64_t NewChangeStampBase() {
  static std::atomic<uint64_t> tables{0};
  return (tables.fetch_add(1, std::memory_order_relaxed) + 1) << 32;
}

}  // namespace

// ---- TVyxTable ------------------------------------------------------------------

TVyxTable::TVyxTable(const QString& aName) : TVyxName(nullptr, aName), fChangeStamp(NewChangeStampBase()) {
  fColumns.reset(new TVyxTableColumnList(this));
  fRecords.reset(new TVyxTableRecordList(this));
  fViews.reset(new TVyxViewList(this, this));
  fSwapper = std::make_unique<TVyxSwapper>(this);
  fStorageFactory = rtl::Ref<IVyxStorageFactory>(new TVyxStorageFactory());
}

TVyxTable::~TVyxTable() {
  // Tables are freed through Free; a bare delete still gets its parts freed.
  try {
    Teardown();
  } catch (...) {
  }
}

void TVyxTable::BeforeDestruction() {
  TVyxName::BeforeDestruction();  // the table list drops the table
  Teardown();
}

void TVyxTable::Teardown() {
  if (fTornDown) return;
  fTornDown = true;
  Reset();
  // Observers heard every record leave; what goes now is the table's own
  // inside, which is no change of data for them.
  fObservers.reset();
  fStatus = mtsDestroy;
  fSwapper.reset();
  fViews.reset();
  fRecords.reset();
  fColumns.reset();
  fStrings.reset();
  fPrimaryView = nullptr;
  fDefaultView = nullptr;
  if (fSextons) {
    for (size_t i = fSextons->size(); i-- > 0;) {
      if (!fSextons || i >= fSextons->size()) continue;
      rtl::Ref<IVyxSexton> sexton = (*fSextons)[i];
      // A destruction under way cannot be stopped by a listener.
      try {
        sexton->SubjectDestroyed(this);
      } catch (...) {
        // Dropped, as the comment above says: the others are still told.
      }
    }
  }
}

// ---- notifications ------------------------------------------------------------

void TVyxTable::Notification(TNotification& N) {
  if (N.Sender && N.Sender->Sphere() == spData) {
    // Data notifications stop here.
    DeliverData(N);
    return;
  }
  TVyxName::Notification(N);
}

void TVyxTable::DeliverData(TNotification& N) {
  const bool veto = IsVeto(N.Action);
  if (!veto) ++fChangeStamp;
  std::exception_ptr first;
  if (fObservers) {
    for (size_t i = fObservers->size(); i-- > 0;) {
      // An observer may remove itself or others while it is told.
      if (!fObservers || i >= fObservers->size()) continue;
      rtl::Ref<IVyxObserver> observer = (*fObservers)[i];
      if (veto) {
        observer->DataChanged(N);
        continue;
      }
      try {
        observer->DataChanged(N);
      } catch (...) {
        if (!first) first = std::current_exception();
      }
    }
  }
  if ((fStatus == mtsRegular || fStatus == mtsUploads) && fViews) {
    // The views follow a confirmed change even when an observer refused to
    // hear it: the change has happened and the indexes must show it.
    if (veto) {
      fViews->Broadcast(N);
    } else {
      try {
        fViews->Broadcast(N);
      } catch (...) {
        if (!first) first = std::current_exception();
      }
    }
  }
  if (first) std::rethrow_exception(first);
}

void TVyxTable::Broadcast(TNotification& N) {
  if (fColumns) fColumns->Broadcast(N);
  if (fViews) fViews->Broadcast(N);
  if (N.Action == acConfirmDelete && N.Target) {
    if (N.Target == fDefaultView) fDefaultView = nullptr;
    if (N.Target == fPrimaryView) fPrimaryView = nullptr;
  }
}

// ---- listeners -------------------------------------------------------------------

void TVyxTable::AppendDeacon(const rtl::Ref<IVyxSexton>& Deacon) { AppendListener(fDeacons, Deacon); }
void TVyxTable::RemoveDeacon(const rtl::Ref<IVyxSexton>& Deacon) { RemoveListener(fDeacons, Deacon); }
void TVyxTable::AppendSexton(const rtl::Ref<IVyxSexton>& Sexton) { AppendListener(fSextons, Sexton); }
void TVyxTable::RemoveSexton(const rtl::Ref<IVyxSexton>& Sexton) { RemoveListener(fSextons, Sexton); }
void TVyxTable::AppendObserver(const rtl::Ref<IVyxObserver>& Observer) { AppendListener(fObservers, Observer); }
void TVyxTable::RemoveObserver(const rtl::Ref<IVyxObserver>& Observer) { RemoveListener(fObservers, Observer); }

// ---- rows ------------------------------------------------------------------------

TVyxRecord* TVyxTable::NewRow(bool aDefaults) {
  // The row's first image lives in the record's own allocation (see TImageRoom).
  // Its block comes from the table's pool, which holds blocks of one size: a
  // row of another size (never while rows live, as the structure is fixed
  // then) takes its own heap block.
  const size_t bytes = size_t(std::max(fColumns->RecordSize(), 1));
  TVyxRecordPool* pool = fRecordPool.Fits(TVyxRecord::BlockBytes(bytes)) ? &fRecordPool : nullptr;
  VyxPtr<TVyxRecord> row(new (TVyxRecord::TImageRoom{bytes, pool}) TVyxRecord(this));
  row->fPooled = pool != nullptr;
  row->fHasInlineImage = true;
  row->fBuffer.Proposed = row->InlineImage();
  std::memset(row->fBuffer.Proposed, 0, bytes);
  ++fOrphanRows;
  if (aDefaults) row->ApplyDefaults();
  if (fColumns->Occurences().Contains(coDelayedCalc)) row->StampDelayedStale();
  return row.release();
}

TVyxRecord* TVyxTable::NewRow(const TVyxRowValues& Values, bool aDefaults) {
  VyxPtr<TVyxRecord> row(NewRow(aDefaults));
  row->SetValues(Values);
  return row.release();
}

TVyxRecord* TVyxTable::Insert(const TVyxRowValues& Values) {
  // A row refused after it entered the list (a listener raised) leaves again
  // as it is freed, with its delete notifications.
  return fRecords->Add(VyxPtr<TVyxRecord>(NewRow(Values, true)));
}

TVyxRecord* TVyxTable::Upsert(const TVyxRowValues& Values) {
  TVyxRecord* row = fRecords->Find(Values);
  if (!row) return Insert(Values);
  row->Cancel();
  rtl::ScopeGuard refused([row] { row->Cancel(); });
  row->Edit();
  row->SetValues(Values);
  row->Post();
  refused.Cancel();
  return row;
}

bool TVyxTable::Delete(const TVyxRowValues& Values) {
  TVyxRecord* row = fRecords->Find(Values);
  if (!row) return false;
  row->Delete();
  return true;
}

TVyxRecord* TVyxTable::Locator() {
  if (!fLocator) fLocator = NewRow(false);
  return fLocator;
}

void TVyxTable::FreeLocator() {
  if (!fLocator) return;
  TVyxRecord* locator = fLocator;
  fLocator = nullptr;
  TVyxItem::Free(locator);
}

void TVyxTable::CheckRestructure() {
  FreeLocator();
  if (fOrphanRows >= 1 || (fRecords && fRecords->Count() > 0))
    RaiseVyxErrorFmt(QStringLiteral("CannotRestructure"), fName);
}

// ---- views made by the table ------------------------------------------------------

TVyxView* TVyxTable::Select(const QString& aOrderBy, const QString& aFilter, const TVyxAcceptRecordEvent& aAccept,
                            bool aNatural) {
  return MakeView(aOrderBy, {}, aFilter, aAccept, {}, aNatural, nullptr);
}

TVyxView* TVyxTable::SelectA(const QString& aOrderBy, const QString& aFilter, const TVyxAcceptRecordProc& aAccept,
                             bool aNatural) {
  return MakeView(aOrderBy, {}, aFilter, {}, aAccept, aNatural, nullptr);
}

TVyxView* TVyxTable::SelectEx(const QString& aOrderBy, const TVyxComparer& aCompare, const QString& aFilter,
                              const TVyxAcceptRecordEvent& aAccept, bool aNatural,
                              const rtl::Ref<IVyxViewFactory>& aFactory) {
  return MakeView(aOrderBy, aCompare, aFilter, aAccept, {}, aNatural, aFactory);
}

TVyxView* TVyxTable::MakeView(const QString& aOrderBy, const TVyxComparer& aCompare, const QString& aFilter,
                              const TVyxAcceptRecordEvent& aAccept, const TVyxAcceptRecordProc& aAcceptProc,
                              bool aNatural, const rtl::Ref<IVyxViewFactory>& aFactory) {
  const QString name = fViews->UniqueName(QStringLiteral("VW_") + fName);
  VyxPtr<TVyxView> made(aFactory ? aFactory->CreateView(this, name) : new TVyxView(this, name));
  return Adopt(std::move(made), [&](TVyxView* view) {
    view->SetReason(vrSelect);
    view->SetFilter(aFilter);
    view->SetOrderBy(!aOrderBy.isEmpty() || aNatural ? aOrderBy : PrimaryKey());
    VYX_ASSERT(!(aAccept && aAcceptProc), kOneAcceptMethod);
    if (aAcceptProc) view->SetAcceptProc(aAcceptProc);
    else view->SetOnAccept(aAccept);
    view->SetOnCompare(aCompare);
    view->SetActive(true);
    fViews->Add(view);
  });
}

// ---- primary key and default view -------------------------------------------------------

QString TVyxTable::PrimaryKey() const { return fPrimaryView ? fPrimaryView->OrderBy() : QString(); }

void TVyxTable::SetPrimaryKey(const QString& Text) {
  if (Text == PrimaryKey()) return;
  if (Text.isEmpty()) {
    if (fPrimaryView) {
      TVyxView* primary = fPrimaryView;
      fPrimaryView = nullptr;
      if (fDefaultView == primary) fDefaultView = nullptr;
      TVyxItem::Free(primary);
    }
    if (fDefaultView) {
      if (fFilters) fDefaultView->SetOrderBy(QString());
      else fDefaultView = nullptr;
    }
    return;
  }
  if (fPrimaryView) {
    fPrimaryView->SetOrderBy(Text);
    if (fDefaultView && fDefaultView != fPrimaryView) fDefaultView->SetOrderBy(Text);
  } else {
    if (fDefaultView) {
      TVyxView* old = fDefaultView;
      fDefaultView = nullptr;
      TVyxItem::Free(old);
    }
    fPrimaryView = fViews->MakeUniqueView(Text, TVyxViewOptions{voUnique, voPrimary});
    if (!fFilters) fDefaultView = fPrimaryView;
  }
  fPrimaryView->SetActive(true);
  // A key the primary view cannot serve leaves the table without one.
  rtl::ScopeGuard refused([this] {
    TVyxView* primary = fPrimaryView;
    fPrimaryView = nullptr;
    if (!fFilters || fDefaultView == primary) fDefaultView = nullptr;
    TVyxItem::Free(primary);
  });
  TVyxOrderColumnList* keys = fPrimaryView->Columns();
  for (int i = 0; i < keys->Count(); ++i) {
    TVyxColumn* key = keys->GetItem(i);
    if (key->IsLookupKey() && key->TargetField()) key->TargetField()->SetVirtualKey(false);
  }
  refused.Cancel();
}

TVyxView* TVyxTable::GetDefaultView(int Create) {
  if (fDefaultView) {
    // Switched on again after a status bracket switched the views off.
    fDefaultView->SetActive(true);
    return fDefaultView;
  }
  TVyxView* view = nullptr;
  if (!fFilters) view = fViews->FindIndexView(PrimaryKey(), TVyxViewOptions{voPrimary}, TVyxViewOptions{});
  if (view) {
    view->SetActive(true);
    fDefaultView = view;
    return view;
  }
  if (Create != 1) return nullptr;
  TVyxView* made = Adopt(VyxPtr<TVyxView>(new TVyxView(this, fViews->UniqueName(QStringLiteral("DV_") + fName))),
                         [this](TVyxView* view) {
                           view->SetOrderBy(PrimaryKey());
                           view->SetActive(true);
                           fViews->Add(view);
                         });
  fDefaultView = made;
  return made;
}

// ---- accept filters ------------------------------------------------------------------

void TVyxTable::AppendFilter(const rtl::Ref<IVyxAccept>& Filter) {
  if (!fFilters) {
    fFilters = std::make_unique<std::vector<rtl::Ref<IVyxAccept>>>();
    // The primary view never applies the filters, so it stops being the default view.
    if (fDefaultView == fPrimaryView) fDefaultView = nullptr;
  }
  if (std::find(fFilters->begin(), fFilters->end(), Filter) != fFilters->end()) return;
  fFilters->push_back(Filter);
  RefreshViews(false);
}

void TVyxTable::RemoveFilter(const rtl::Ref<IVyxAccept>& Filter) {
  if (!fFilters) return;
  const auto it = std::find(fFilters->begin(), fFilters->end(), Filter);
  if (it == fFilters->end()) return;
  fFilters->erase(it);
  if (fFilters->empty()) {
    fFilters.reset();
    if (fDefaultView && fDefaultView != fPrimaryView) {
      TVyxView* old = fDefaultView;
      fDefaultView = fPrimaryView;
      TVyxItem::Free(old);
    }
  }
  RefreshViews(false);
}

void TVyxTable::RefreshViews(bool IncludePrimary) {
  // A full refresh holds nothing and reads each view's order text again; the
  // other keeps the order as the view has it and only filters and sorts anew.
  const TVyxViewLocking hold = IncludePrimary ? TVyxViewLocking{} : TVyxViewLocking{vlOrderBy};
  auto refresh = [hold](TVyxView* view) {
    const TVyxViewLocking saved = view->Locking();
    view->SetLocking(hold);
    const rtl::ScopeGuard restore([&] { view->SetLocking(saved); });
    view->TVyxActiveItem::Refresh();
  };
  if (IncludePrimary && fPrimaryView) refresh(fPrimaryView);
  for (int i = 0; i < fViews->Count(); ++i) {
    TVyxView* view = fViews->GetItem(i);
    if (view != fPrimaryView) refresh(view);
  }
}

// ---- status, clearing ------------------------------------------------------------------

void TVyxTable::BeginStatus(TVyxTableStatus Status) {
  if (++fLoadLocks != 1) return;
  if (Status == mtsDestroy || Status == mtsMassive) fViews->SetActive(false);
  fStatus = Status;
  Notify(acStatusChanged, nullptr, 0);
}

void TVyxTable::EndStatus() {
  // More unlocks than freezes are the caller's error; the counter stays at 0.
  if (fLoadLocks <= 0) return;
  if (--fLoadLocks != 0) return;
  // A mass load wrote its rows without telling anyone.
  ++fChangeStamp;
  const TVyxTableStatus status = fStatus;
  fStatus = mtsRegular;
  if (status == mtsDestroy || status == mtsMassive) fViews->SetActive(true);
  Notify(acStatusChanged, nullptr, 0);
}

void TVyxTable::FreezeControls() { BeginStatus(mtsUploads); }
void TVyxTable::UnlockControls() { EndStatus(); }

void TVyxTable::DropVocabularies() {
  if (!fColumns) return;
  for (int i = 0; i < fColumns->Count(); ++i) fColumns->GetItem(i)->fVocabulary = nullptr;
}

void TVyxTable::Clear() {
  FreeLocator();
  if (fStatus == mtsDestroy || fRecords->Count() == 0) return;
  const TStatusBracket destroying(this, mtsDestroy);
  fSwapper->Clear();
  fRecords->Clear();
  DropVocabularies();
  if (fStrings) fStrings->ClearDictionaries();
  fLastRowID = 0;
  fVersion = 0;
  ++fChangeStamp;
  // fOrphanRows keeps counting: detached rows still alive are still outside
  // the list, and the restructure check must see them.
}

void TVyxTable::Reset() {
  FreeLocator();
  if (fStatus == mtsDestroy) return;
  fStatus = mtsDestroy;
  const rtl::ScopeGuard regular([this] { fStatus = mtsRegular; });
  fSwapper->Clear();
  fViews->Clear();
  fRecords->Clear();
  if (fStrings) fStrings->ClearDictionaries();
  fColumns->Clear();
  fLastRowID = 0;
  fVersion = 0;
  ++fChangeStamp;
}

void TVyxTable::Dirty() {
  if (!fColumns->Occurences().Contains(coDelayedCalc)) return;
  ++fVersion;
  RefreshViews(true);
}

bool TVyxTable::IsPlatformDependent() const {
  for (int i = 0; i < fColumns->Count(); ++i) {
    const TVyxDataType type = fColumns->GetItem(i)->DataType();
    if (type == dtMemoString || type == dtCustomData) return true;
  }
  return false;
}

// ---- properties ----------------------------------------------------------------------

QString TVyxTable::FullName() const { return fStore ? fStore->Name() + u'.' + fName : fName; }

int TVyxTable::MaxRecords() const { return fRecords->MaximumCapacity(); }
void TVyxTable::SetMaxRecords(int Value) { fRecords->SetMaximumCapacity(Value); }

TVyxStringManager* TVyxTable::Strings() {
  if (fStore) return fStore->Strings();
  if (!fStrings) fStrings = std::make_unique<TVyxStringManager>();
  return fStrings.get();
}

// ---- TVyxTableList -------------------------------------------------------------------

TVyxTableList::TVyxTableList(TVyxStore* aStore)
    : TVyxNameList(aStore, true, true), fStore(aStore), fNames(std::make_unique<TVyxStringList>(false)) {}

TVyxTableList::~TVyxTableList() {
  // The tables go while the name index and this list's handling still exist.
  Clear();
}

void TVyxTableList::Notification(TNotification& N) {
  // The name index is kept here, before the store hands the notification to
  // every table, so that it stays right also while the store itself goes.
  if (N.Sender == this && N.Target) {
    auto* table = static_cast<TVyxTable*>(N.Target);
    switch (N.Action) {
      case acPrepareInsert:
        CheckIndexName(table->Name());
        break;
      case acConfirmInsert:
        if (fNames->IndexOf(table->Name()) < 0) fNames->AddObject(table->Name(), table);
        table->fStore = fStore;
        break;
      case acConfirmDelete: {
        const int index = fNames->IndexOfObject(table);
        if (index >= 0) fNames->Delete(index);
        table->fStore = nullptr;
        break;
      }
      default:
        break;
    }
  } else if (N.Sender && N.Sender != this && N.Sender->Owner() == this) {
    auto* table = static_cast<TVyxTable*>(N.Sender);
    if (N.Action == acPrepareRename) {
      CheckIndexName(table->Name());
    } else if (N.Action == acConfirmRename) {
      const int index = fNames->IndexOfObject(table);
      if (index >= 0) fNames->Delete(index);
      fNames->AddObject(table->Name(), table);
    }
  }
  TVyxNameList::Notification(N);
}

void TVyxTableList::Broadcast(TNotification& N) { TVyxNameList::Broadcast(N); }

void TVyxTableList::Add(TVyxTable* Table) {
  TVyxList::Add(Table);
  SortByName();
}

TVyxTable* TVyxTableList::Add(VyxPtr<TVyxTable> Table) {
  return Adopt(std::move(Table), [this](TVyxTable* table) { Add(table); });
}

TVyxTable* TVyxTableList::Add(const QString& Name) {
  TVyxTable* table = Add(VyxPtr<TVyxTable>(new TVyxTable(Name)));
  return table;
}

TVyxName* TVyxTableList::Find(const QString& Name) const {
  const int index = fNames->IndexOf(Name);
  return index >= 0 ? static_cast<TVyxTable*>(fNames->Objects(index)) : nullptr;
}

TVyxTable* TVyxTableList::GetTable(const QString& Name) const { return static_cast<TVyxTable*>(ItemByName(Name)); }

// ---- TVyxStore -----------------------------------------------------------------------

TVyxStore::TVyxStore(const QString& aName) : TVyxName(nullptr, aName) {
  fStrings = std::make_unique<TVyxStringManager>();
  fTables.reset(new TVyxTableList(this));
  rtl::ScopeGuard refused([this] {
    fTables.reset();
    fStrings.reset();
  });
  VyxStores()->Add(this);
  refused.Cancel();
}

TVyxStore::~TVyxStore() {
  fTables.reset();
  fStrings.reset();
}

void TVyxStore::Notification(TNotification& N) {
  // Structure notifications of any table reach every table of the store.
  if (fTables) fTables->Broadcast(N);
  TVyxName::Notification(N);
}

void TVyxStore::Clear() {
  for (int i = 0; i < fTables->Count(); ++i) fTables->GetItem(i)->Clear();
  // A table without records skips its own Clear; its columns must still let go
  // of the dictionaries freed here.
  for (int i = 0; i < fTables->Count(); ++i) fTables->GetItem(i)->DropVocabularies();
  fStrings->ClearDictionaries();
}

void TVyxStore::Reset() {
  fTables->Clear();
  fStrings->ClearDictionaries();
}

void TVyxStore::SetVisibility(TVyxVisibility Value) {
  if (Value == fVisibility) return;
  VYX_ASSERT(Value != viNothing, kInvalidVisibility);
  fVisibility = Value;
  for (int i = 0; i < fTables->Count(); ++i) fTables->GetItem(i)->Notify(acStatusChanged, nullptr, 0);
}

// ---- the store list ---------------------------------------------------------------------

TVyxStoreList* VyxStores() {
  static VyxPtr<TVyxStoreList> stores(new TVyxStoreList());
  return stores.get();
}

}  // namespace table
