#include "table/view.h"

#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/error.h"
#include "table/expression/expression.h"
#include "table/sort_spec.h"
#include "table/table_column_list.h"
#include "table/view_link.h"
#include "table/view_storage.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace table {

namespace {

// Durations of builds are kept in units of 100 ns of a monotonic clock.
int64_t Ticks() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
             .count() /
         100;
}

// Bytes of a raw value as GetDataP reports it (wide text counts characters).
int RawBytes(TVyxDataType DataType, int Size) { return DataType == dtWideString ? Size * 2 : Size; }

}  // namespace

// ---- creation and destruction ----------------------------------------------------

TVyxView::TVyxView(TVyxTable* aTable, const QString& aName)
    : TVyxActiveItem(nullptr, aName), fColumns(new TVyxOrderColumnList) {
  fStorage.reset(aTable->StorageFactory()->CreateStorage(aTable));
  fStorage->SetOwner(this);
  fCompareColumnList = fColumns.get();
  fStats.CreateTime = rtl::Now();
}

TVyxView::~TVyxView() {
  // A view deleted without Free still lets its links go.
  while (!fLinks.empty()) {
    try {
      fLinks.back()->SetView(nullptr);
    } catch (...) {
    }
  }
}

void TVyxView::BeforeDestruction() {
  // Last attached first; a link that raises on being told is detached all the same.
  while (!fLinks.empty()) {
    try {
      fLinks.back()->SetView(nullptr);
    } catch (...) {
      // Dropped: the link is detached all the same (SetView lets go first).
    }
  }
  TVyxActiveItem::BeforeDestruction();
}

// ---- settings ----------------------------------------------------------------------

bool TVyxView::IsPrimaryView() const { return fTable && fTable->PrimaryView() == this; }

bool TVyxView::IsDefaultView() const { return fTable && fTable->fDefaultView == this; }

TVyxViewRecords* TVyxView::Records() const { return fStorage->Records(); }

void TVyxView::RefreshWith(TVyxViewLocking Value) {
  const TVyxViewLocking saved = fLocking;
  fLocking = Value;
  const rtl::ScopeGuard restore([&] { fLocking = saved; });
  TVyxActiveItem::Refresh();
}

void TVyxView::Refresh() {
  if (fLocking.IsEmpty()) RefreshWith({vlOrderBy});
  else TVyxActiveItem::Refresh();
}

void TVyxView::SetFilter(const QString& Value) {
  if (Value == fFilter) return;
  if (fTable && !Value.isEmpty()) {
    if (IsPrimaryView()) RaiseVyxError(QStringLiteral("PrimaryViewChange"));
    if (IsDefaultView()) RaiseVyxError(QStringLiteral("DefaultViewChange"));
  }
  fFilter = Value;
  RefreshWith({vlOrderBy});
}

void TVyxView::SetOrderBy(const QString& Value) {
  // Texts are compared in their normal form, so that "A , B" and "A,B" are one order.
  const QString normal = NormalizeSortSpec(Value);
  if (normal == fOrderBy) return;
  if (fTable) {
    if (IsPrimaryView() && fTable->Records()->Count() > 0) RaiseVyxError(QStringLiteral("PrimaryViewChange"));
    if (IsDefaultView()) {
      TVyxView* primary = fTable->PrimaryView();
      if (!primary) {
        if (!normal.isEmpty()) RaiseVyxError(QStringLiteral("DefaultViewChange"));
      } else if (primary != this && normal != primary->OrderBy()) {
        RaiseVyxError(QStringLiteral("DefaultViewChange"));
      }
    }
  }
  fOrderBy = normal;
  RefreshWith({vlFilters});
}

void TVyxView::CheckHandlerChange(bool Assigned) const {
  if (!fTable || !Assigned) return;
  if (IsPrimaryView()) RaiseVyxError(QStringLiteral("PrimaryViewChange"));
  if (IsDefaultView()) RaiseVyxError(QStringLiteral("DefaultViewChange"));
}

void TVyxView::SetOnAccept(const TVyxAcceptRecordEvent& Value) {
  if (Value == fOnAccept) return;
  CheckHandlerChange(static_cast<bool>(Value));
  fOnAccept = Value;
  if (!(Value == TVyxAcceptRecordEvent(this, &TVyxView::AcceptProcAdapter))) fAcceptProc = nullptr;
  RefreshWith({vlOrderBy});
}

void TVyxView::SetAcceptProc(const TVyxAcceptRecordProc& Value) {
  CheckHandlerChange(static_cast<bool>(Value));
  const TVyxAcceptRecordEvent adapter(this, &TVyxView::AcceptProcAdapter);
  fAcceptProc = Value;
  if (!Value) {
    if (fOnAccept == adapter) SetOnAccept({});
  } else if (fOnAccept == adapter) RefreshWith({vlOrderBy});  // a new closure behind the same adapter
  else SetOnAccept(adapter);
}

void TVyxView::AcceptProcAdapter(TVyxView* Sender, TVyxRecord* Row, bool& Accept) {
  if (fAcceptProc) fAcceptProc(Sender, Row, Accept);
}

void TVyxView::SetOnCompare(const TVyxComparer& Value) {
  if (Value == fOnCompare) return;
  CheckHandlerChange(static_cast<bool>(Value));
  fOnCompare = Value;
  RefreshWith({vlFilters});
}

int TVyxView::GetSortMode(TVyxColumn* Column) const {
  if (fSorting != omOrder) return 0;
  const int index = fColumns->IndexOf(Column);
  if (index < 0) return 0;
  return fColumns->Descends(index) ? -(index + 1) : index + 1;
}

// ---- build and release ---------------------------------------------------------------

bool TVyxView::AcceptRecord(TVyxRecord* Row) {
  if (const auto* filters = fTable->Filters(); filters && !IsPrimaryView()) {
    for (size_t i = 0; i < filters->size(); ++i)
      if (!(*filters)[i]->Accept(this, Row)) return false;
  }
  if (fEvaluator) {
    fEvaluator->Position(0);
    fEvaluator->Position(static_cast<int64_t>(reinterpret_cast<intptr_t>(Row)));
    const rtl::Variant value = fEvaluator->Get_Value();
    // Null does not convert: the filter's error reaches whoever changed the row.
    if (value.IsEmpty() || !value.ToBoolean()) return false;
  }
  bool accept = true;
  if (fOnAccept) fOnAccept(this, Row, accept);
  return accept;
}

void TVyxView::Deactivate() {
  fEvaluator.reset();
  fProvider.reset();
  if (!fLocking.Contains(vlOrderBy)) fColumns->Clear();
  if (!fLocking.Contains(vlFilters)) fStorage->Clear();
}

void TVyxView::Activate() {
  const int64_t start = Ticks();
  rtl::ScopeGuard failed([&] {
    // A failed build holds no rows, also when the refresh meant to keep them:
    // rows kept by a view that is not built would no longer follow the table.
    fRebuilds = false;
    fStorage->Clear();
  });
  CompileFilter();
  SetUpOrder();
  TVyxIndexMatch match = imNothing;
  TVyxView* source = FindOrderedSource(match);
  const bool needSort =
      source ? (fColumns->Count() != source->Columns()->Count() || fOnCompare) : (Ordered());

  fRebuilds = true;
  const bool keepRows = fLocking.Contains(vlFilters) && fSorting == omOrder && !source;
  if (!keepRows) CollectRows(source, match);
  const int64_t collected = Ticks();

  if (fStorage->Records()->Count() > 1 && needSort) SortRows();

  fRebuilds = false;
  fStorage->Prepared();
  CountBuild(start, collected);
  failed.Cancel();
}

void TVyxView::CompileFilter() {
  if (fFilter.isEmpty()) {
    fEvaluator.reset();
    fProvider.reset();
    return;
  }
  rtl::Ref<table::IExpressionProvider> provider(new TVyxProvider(fTable->Columns()));
  rtl::Ref<table::IExpressionParser> parser = table::CoExpressionParser::Create();
  parser->Set_Expression(fFilter);
  parser->Set_Provider(provider);
  fEvaluator = parser->Parse();
  fProvider = provider;
}

void TVyxView::SetUpOrder() {
  if (fLocking.Contains(vlOrderBy)) return;
  if (fOrderBy.isEmpty()) {
    fSorting = omRowID;
    fColumns->Clear();
  } else {
    fSorting = omOrder;
    fColumns->Setup(fTable->Columns(), fOrderBy);
  }
  if (!IsUniqueOrder()) return;
  if (fColumns->Count() == 0) RaiseVyxError(QStringLiteral("InvalidUniqueKey"));
  // The view's own change of its key columns must not switch it off.
  fTouchingColumns = true;
  struct Touching {
    bool& flag;
    ~Touching() { flag = false; }
  } touching{fTouchingColumns};
  for (int i = 0; i < fColumns->Count(); ++i) {
    TVyxColumn* column = fColumns->GetItem(i);
    if (!column->Attributes().Contains(caAutoInc)) column->SetAllowNull(false);
  }
}

TVyxView* TVyxView::FindOrderedSource(TVyxIndexMatch& Match) {
  // A view whose order equals or reverses the default view's is filled by
  // walking that view instead of sorting. A view that takes every row (the
  // primary view) cannot take its rows from a view that applies the table's
  // accept filters, and a view that is not built holds no rows to walk.
  Match = imNothing;
  if (fSorting != omOrder) return nullptr;
  TVyxView* candidate = fTable->GetDefaultView(0);
  if (!candidate || candidate == this || !candidate->Actual() ||
      (IsPrimaryView() && fTable->Filters() && !candidate->IsPrimaryView()))
    return nullptr;
  Match = candidate->OrderMatch(fColumns.get(), fColumns->Count());
  return Match != imNothing ? candidate : nullptr;
}

void TVyxView::CollectRows(TVyxView* Source, TVyxIndexMatch Match) {
  fStorage->Clear();
  if (Source) {
    TVyxViewRecords* rows = Source->Records();
    const int count = rows->Count();
    int next = 0;
    if (Match == imDirect) {
      for (int i = 0; i < count; ++i) {
        TVyxRecord* row = rows->GetItem(i);
        if (AcceptRecord(row)) fStorage->Insert(next++, row);
      }
    } else {
      for (int i = count - 1; i >= 0; --i) {
        TVyxRecord* row = rows->GetItem(i);
        if (AcceptRecord(row)) fStorage->Insert(next++, row);
      }
    }
    return;
  }
  TVyxTableRecordList* records = fTable->Records();
  const int count = records->Count();
  for (int i = 0; i < count; ++i) {
    TVyxRecord* row = records->GetRecord(i);
    if (AcceptRecord(row)) fStorage->Append(row);
  }
}

void TVyxView::SortRows() {
  const bool distinct = fStorage->SortDistinct({coUseRowID}, fLocking.Contains(vlFilters));
  if (!IsUniqueOrder()) return;
  GetComparer({});
  // Rows the sort found with no two equal need not be compared again.
  if (distinct) return;
  TVyxViewRecords* rows = fStorage->Records();
  const int count = rows->Count();
  TVyxRecord* previous = rows->GetItem(0);
  for (int i = 1; i < count; ++i) {
    TVyxRecord* row = rows->GetItem(i);
    if (CompareRecords(previous, row) == 0) RaiseVyxErrorFmt(QStringLiteral("DuplicateRecords"), fName);
    previous = row;
  }
}

void TVyxView::CountBuild(int64_t Start, int64_t Collected) {
  const int64_t end = Ticks();
  fStats.UpdateTime = rtl::Now();
  ++fStats.UpdateCount;
  fStats.LastUpdate = end - Start;
  fStats.LastFilter = Collected - Start;
  fStats.LastSort = end - Collected;
  fStats.TotalUpdate += fStats.LastUpdate;
}

// ---- following the table ------------------------------------------------------------------

bool TVyxView::SameSortKey(TVyxRecord* Row) {
  // The previous values are readable only while an update is being confirmed.
  if (Row->OldState() != rsEditing) return false;
  const int count = fColumns->Count();
  for (int i = 0; i < count; ++i) {
    TVyxColumn* column = fColumns->GetItem(i);
    const void* data;
    int size;
    const bool present = Row->GetDataP(column, data, size);
    int bytes = 0;
    if (present) {
      bytes = RawBytes(column->DataType(), size);
      if (static_cast<size_t>(bytes) > fKeyScratch.size()) fKeyScratch.resize(bytes);
      if (bytes > 0) std::memcpy(fKeyScratch.data(), data, bytes);
    }
    const void* oldData;
    int oldSize;
    bool oldPresent;
    {
      const TVyxRecord::TPreviousValues previous(Row);
      oldPresent = Row->GetDataP(column, oldData, oldSize);
    }
    if (present != oldPresent) return false;
    if (!present) continue;
    if (oldSize != size || (bytes > 0 && std::memcmp(fKeyScratch.data(), oldData, bytes) != 0)) return false;
  }
  return true;
}

TVyxView::TChangeOutcome TVyxView::ApplyChange(TVyxRecord* Row, TChangeKind Kind, int& OldRow, int& NewRow) {
  OldRow = -1;
  NewRow = -1;
  if (Kind == TChangeKind::Delete) {
    OldRow = fStorage->Find(Row);
    if (OldRow < 0) return TChangeOutcome::Unchanged;
    fStorage->Delete(OldRow);
    return TChangeOutcome::Removed;
  }
  if (Kind == TChangeKind::Update) OldRow = fStorage->Find(Row);
  if (!AcceptRecord(Row)) {
    if (OldRow < 0) return TChangeOutcome::Unchanged;
    fStorage->Delete(OldRow);
    return TChangeOutcome::Removed;
  }
  const bool ordered = Ordered();
  bool searched = false;
  if (!ordered && OldRow >= 0) {
    NewRow = OldRow;
    return TChangeOutcome::Unchanged;
  }
  if (!ordered && Kind == TChangeKind::Insert) {
    NewRow = fStorage->Records()->Count();
  } else if (OldRow >= 0 && !fOnCompare && SameSortKey(Row)) {
    // OnCompare may read any column, so only a plain column order can skip the search.
    NewRow = OldRow;
  } else {
    bool found;
    // Stepping over the row itself matters only where the view holds it.
    TVyxLocateOptions options{loLastRow, loNearest, loUseRowID};
    if (OldRow >= 0) options.Include(loNoKeyRow);
    SortedSearch(Row, nullptr, -1, options, NewRow, found);
    searched = true;
  }
  if (NewRow == OldRow) {
    if (searched) fStorage->Renew(OldRow);
    return TChangeOutcome::Unchanged;
  }
  if (OldRow < 0) {
    fStorage->Insert(NewRow, Row);
    return TChangeOutcome::Moved;
  }
  if (NewRow > OldRow) --NewRow;
  if (NewRow != OldRow) fStorage->Switch(OldRow, NewRow);
  else fStorage->Renew(OldRow);
  return TChangeOutcome::Moved;
}

int TVyxView::ScanFor(TVyxRecord* Row) const {
  TVyxViewRecords* rows = fStorage->Records();
  const int count = rows->Count();
  for (int i = 0; i < count; ++i)
    if (rows->GetItem(i) == Row) return i;
  return -1;
}

TVyxView::TChangeOutcome TVyxView::ApplyChangeSafely(TVyxRecord* Row, TChangeKind Kind, int& OldRow, int& NewRow,
                                                     std::exception_ptr& Error) {
  try {
    return ApplyChange(Row, Kind, OldRow, NewRow);
  } catch (...) {
    // The change is in the table already. A row the view cannot place (or
    // judge) leaves the view, so that the rows it holds stay in order and
    // its links hear of it; the error then goes on to the caller.
    Error = std::current_exception();
    NewRow = -1;
    OldRow = ScanFor(Row);
    if (OldRow < 0) return TChangeOutcome::Unchanged;
    fStorage->Delete(OldRow);
    return TChangeOutcome::Removed;
  }
}

void TVyxView::HandleDataChange(TVyxRecord* Row, TChangeKind Kind) {
  int oldRow;
  int newRow;
  std::exception_ptr error;
  const TChangeOutcome outcome = ApplyChangeSafely(Row, Kind, oldRow, newRow, error);
  switch (Kind) {
    case TChangeKind::Insert:
      if (outcome == TChangeOutcome::Moved) RaiseEvent(evRecordInsert, -1, newRow, Row);
      break;
    case TChangeKind::Update:
      if (outcome == TChangeOutcome::Moved)
        RaiseEvent(oldRow >= 0 ? evRecordUpdate : evRecordInsert, oldRow, newRow, Row);
      else if (oldRow >= 0)
        RaiseEvent(outcome == TChangeOutcome::Removed ? evRecordDelete : evRecordUpdate, oldRow, newRow, Row);
      break;
    case TChangeKind::Delete:
      if (outcome == TChangeOutcome::Removed) RaiseEvent(evRecordDelete, oldRow, -1, Row);
      break;
  }
  if (error) std::rethrow_exception(error);
}

void TVyxView::Broadcast(TNotification& N) {
  if (!fTable || !N.Sender) return;
  TVyxItem* sender = N.Sender;
  if (sender->Sphere() == spData) {
    if (!fActual) return;
    TVyxTableRecordList* records = fTable->Records();
    switch (N.Action) {
      case acConfirmInsert:
        if (sender == records) HandleDataChange(static_cast<TVyxRecord*>(N.Target), TChangeKind::Insert);
        break;
      case acConfirmDelete:
        if (sender == records) HandleDataChange(static_cast<TVyxRecord*>(N.Target), TChangeKind::Delete);
        break;
      case acConfirmUpdate:
        if (sender != records && static_cast<TVyxRecord*>(sender)->Table() == fTable)
          HandleDataChange(static_cast<TVyxRecord*>(sender), TChangeKind::Update);
        break;
      case acStatusChanged:
        if (sender != records && static_cast<TVyxRecord*>(sender)->Table() == fTable) {
          auto* row = static_cast<TVyxRecord*>(sender);
          const int position = fStorage->Find(row);
          if (position >= 0) RaiseEvent(evRecordSignal, position, position, row);
        }
        break;
      default:
        break;
    }
    return;
  }

  TVyxTableColumnList* columns = fTable->Columns();
  switch (N.Action) {
    case acConfirmInsert:
      if (sender == columns) RaiseEvent(evFieldsChange, 0, 0, nullptr);
      break;
    case acConfirmDelete:
    case acConfirmRename:
    case acConfirmUpdate: {
      TVyxItem* column = nullptr;
      if (sender == columns) column = N.Target;
      else if (sender->Owner() == columns) column = sender;
      else break;
      RaiseEvent(evFieldsChange, 0, 0, nullptr);
      if (fSorting == omOrder && column && !fTouchingColumns && fColumns->IndexOf(column) >= 0) SetActive(false);
      break;
    }
    case acStatusChanged:
      if (sender == this || (sender == fTable && fChangeCount > 0))
        RaiseEvent(evStatusChange, 0, static_cast<int>(fChangeCount), nullptr);
      break;
    default:
      break;
  }
}

// ---- events -------------------------------------------------------------------------

void TVyxView::RaiseEvent(TVyxEventReason Reason, int OldRow, int NewRow, TVyxRecord* Origin) {
  fRaisedEvent.Reason = Reason;
  fRaisedEvent.OldRow = OldRow;
  fRaisedEvent.NewRow = NewRow;
  fRaisedEvent.Origin = Origin;
  if (!fTable || fTable->Status() == mtsRegular) {
    fRaisedEvent.Moment = ctNormal;
    fEventToFire = &fRaisedEvent;
    fChangeCount = 0;
    return;
  }
  // Inside a status bracket only ctAlways links hear single changes; the others
  // hear the count when the bracket closes.
  if (fAlwaysCount > 0) {
    fRaisedEvent.Moment = ctAlways;
    fEventToFire = &fRaisedEvent;
  }
  ++fChangeCount;
}

void TVyxView::FireEvent() {
  if (!fEventToFire) return;
  const TVyxEvent event = *fEventToFire;
  fEventToFire = nullptr;
  // Every link hears the event even when one of them raises: a link that
  // missed a change would be out of step with the view. The first error goes on.
  std::exception_ptr error;
  for (size_t i = 0; i < fLinks.size();) {
    TVyxViewLink* link = fLinks[i];
    if (event.Moment == ctNormal || link->Call() == ctAlways) {
      try {
        link->HandleEvent(&event);
      } catch (...) {
        if (!error) error = std::current_exception();
      }
    }
    // A handler may detach its own link; the next one then stands at i.
    if (i < fLinks.size() && fLinks[i] == link) ++i;
  }
  if (error) std::rethrow_exception(error);
}

// ---- the view list ------------------------------------------------------------------

TVyxViewList::TVyxViewList(TVyxItem* aOwner, TVyxTable* aTable) : TVyxActiveList(aOwner, aTable) {}

void TVyxViewList::Broadcast(TNotification& N) {
  // Every view applies the change and tells its links even when another view
  // or a listener raises; the first error then reaches the caller.
  std::exception_ptr error;
  for (int i = 0; i < Count(); ++i) {
    try {
      GetItem(i)->Broadcast(N);
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  for (int i = 0; i < Count(); ++i) {
    try {
      GetItem(i)->FireEvent();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  if (error) std::rethrow_exception(error);
}

TVyxView* TVyxViewList::MakeUniqueView(const QString& OrderBy, TVyxViewOptions Options) {
  VyxPtr<TVyxView> view(new TVyxView(fTable, UniqueName(QStringLiteral("UV_") + fTable->Name())));
  view->SetReason(vrUnique);
  view->SetOptions(Options);
  view->SetOrderBy(OrderBy);
  Add(view.get());
  return view.release();
}

TVyxView* TVyxViewList::FindIndexView(const QString& OrderBy, TVyxViewOptions Required,
                                      TVyxViewOptions Excluded) const {
  for (int i = 0; i < Count(); ++i) {
    TVyxView* view = GetItem(i);
    if (view->Actual() && view->Sorting() == omOrder && view->Filter().isEmpty() && !view->OnAccept() &&
        IndexMatch(view, OrderBy, Required, Excluded) == imDirect)
      return view;
  }
  return nullptr;
}

TVyxIndexMatch IndexMatch(TVyxView* View, const QString& OrderBy, TVyxViewOptions Required,
                          TVyxViewOptions Excluded) {
  const QString normal = NormalizeSortSpec(OrderBy);
  const QString& order = View->OrderBy();
  if (normal.isEmpty() || !order.startsWith(normal, Qt::CaseSensitive)) return imNothing;
  if (order.size() != normal.size() && order[normal.size()] != QLatin1Char(',')) return imNothing;
  if (!OptionsMatch(View->Options(), Required, Excluded)) return imNothing;
  if (!View->Table()) return imNothing;
  VyxPtr<TVyxOrderColumnList> list(new TVyxOrderColumnList);
  list->Setup(View->Table()->Columns(), normal);
  return View->Columns()->Match(list.get());
}

bool OptionsMatch(TVyxViewOptions ViewOptions, TVyxViewOptions Required, TVyxViewOptions Excluded) {
  // Unique and primary count as one option wherever options are compared.
  auto widen = [](TVyxViewOptions set) {
    if (set.Contains(voUnique) || set.Contains(voPrimary)) {
      set.Include(voUnique);
      set.Include(voPrimary);
    }
    return set;
  };
  const uint8_t view = widen(ViewOptions).ToBits();
  const uint8_t required = widen(Required).ToBits();
  const uint8_t excluded = widen(Excluded).ToBits();
  return (view & required) == required && (view & excluded) == 0;
}

}  // namespace table
