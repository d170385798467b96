// Views: ordered, optionally filtered and optionally unique indexes over the
// records of one table. A view follows every confirmed insert, update and
// delete of its table at once and tells its links what happened in view
// positions (old row, new row). Also the ordering and search of a view: the
// comparer, Locate, SortedSearch and the public Find family.
#pragma once

#include "table/containers/comparator.h"
#include "table/item.h"
#include "table/order_column_list.h"
#include "table/record.h"
#include "table/table.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace table {

class TVyxViewLink;
class TVyxViewRecords;
class TVyxViewStorage;

enum TVyxViewOption : uint8_t { voUnique, voPrimary };
using TVyxViewOptions = table::TEnumSet<TVyxViewOption, uint8_t>;
enum TVyxViewReason : uint8_t { vrCustom, vrSelect, vrUnique };
enum TVyxOrderMode : uint8_t { omRowID, omOrder };
enum TVyxViewLock : uint8_t { vlFilters, vlOrderBy };
using TVyxViewLocking = table::TEnumSet<TVyxViewLock, uint8_t>;
using TVyxLocateOptions = table::TEnumSet<TVyxLocateOption, uint8_t>;

enum TVyxEventReason : uint8_t {
  evSourceChange,
  evStatusChange,
  evFieldsChange,
  evRecordInsert,
  evRecordDelete,
  evRecordUpdate,
  evRecordSignal,
};
enum TVyxCallTime : uint8_t { ctNormal, ctAlways };

struct TVyxEvent {
  TVyxEventReason Reason = evSourceChange;
  int32_t OldRow = -1;
  int32_t NewRow = -1;
  TVyxRecord* Origin = nullptr;
  TVyxCallTime Moment = ctNormal;
};
using PVyxEvent = const TVyxEvent*;

struct TVyxViewStats {
  double CreateTime = 0;  // TDateTime
  double UpdateTime = 0;
  uint32_t UpdateCount = 0;
  // Durations in units of 100 ns of a monotonic clock.
  int64_t LastFilter = 0;
  int64_t LastSort = 0;
  int64_t LastUpdate = 0;
  int64_t TotalUpdate = 0;
};

// procedure (Sender: view; Event) of object.
using TVyxViewEvent = rtl::Delegate<void(TVyxView*, PVyxEvent)>;

class TVyxView : public TVyxActiveItem {
public:
  TVyxView(TVyxTable* aTable, const QString& aName);
  ~TVyxView() override;

  void Broadcast(TNotification& N) override;

  const QString& Filter() const { return fFilter; }
  void SetFilter(const QString& Value);
  // The order text in its normal form.
  const QString& OrderBy() const { return fOrderBy; }
  void SetOrderBy(const QString& Value);
  const TVyxAcceptRecordEvent& OnAccept() const { return fOnAccept; }
  void SetOnAccept(const TVyxAcceptRecordEvent& Value);
  // The closure form, used by the table's SelectA.
  void SetAcceptProc(const TVyxAcceptRecordProc& Value);
  const TVyxComparer& OnCompare() const { return fOnCompare; }
  void SetOnCompare(const TVyxComparer& Value);
  TVyxViewOptions Options() const { return fOptions; }
  void SetOptions(TVyxViewOptions Value) { fOptions = Value; }
  TVyxViewReason Reason() const { return fReason; }
  void SetReason(TVyxViewReason Value) { fReason = Value; }
  TVyxViewLocking Locking() const { return fLocking; }
  // For the table's RefreshViews, which holds a part of the view while it refreshes.
  void SetLocking(TVyxViewLocking Value) { fLocking = Value; }
  const TVyxViewStats& Stats() const { return fStats; }
  TVyxOrderMode Sorting() const { return fSorting; }
  // The view keeps its rows in comparer order: sorted by columns, or by OnCompare.
  bool Ordered() const { return fSorting == omOrder || static_cast<bool>(fOnCompare); }
  TVyxOrderColumnList* Columns() const { return fColumns.get(); }
  // The one way rows are read from a view.
  TVyxViewRecords* Records() const;
  TVyxViewStorage* Storage() const { return fStorage.get(); }
  int64_t Info() const { return fInfo; }
  void SetInfo(int64_t Value) { fInfo = Value; }
  bool Rebuilds() const { return fRebuilds; }
  int AlwaysCount() const { return fAlwaysCount; }

  // Releases and builds again, keeping what Locking holds (vlOrderBy when empty).
  void Refresh();
  // 0 unless the column is an order column; else its 1-based place, negated when descending.
  int GetSortMode(TVyxColumn* Column) const;

  // ---- ordering and search ----
  TVyxComparer GetComparer(TVyxCompareOptions Options);
  // The same comparer in the form the containers take (one indirect call per
  // comparison, no delegate copy); also stores Options.
  TComparator SortComparer(TVyxCompareOptions Options);
  int CompareRecords(TVyxRecord* Row1, TVyxRecord* Row2);
  int CompareColumns(TVyxRecord* Row1, TVyxOrderColumnList* Columns, int Count, TVyxRecord* Row2,
                     TVyxCompareOptions Options);
  void Locate(TVyxRecord* Record, TVyxOrderColumnList* Columns, int Count, TVyxLocateOptions Options, int& Index,
              bool& Found);
  void SortedSearch(TVyxRecord* Record, TVyxOrderColumnList* Columns, int Count, TVyxLocateOptions Options,
                    int& Index, bool& Found);
  TVyxIndexMatch OrderMatch(TVyxOrderColumnList* Columns, int Count);
  int IndexOf(TVyxRecord* Record);
  int Find(TVyxRecord* Record, TVyxLocateOptions Options = {});
  int Find(const TVyxRowValues& Values, TVyxLocateOptions Options = {});
  int Find(const TVyxRowValues& Values, const QString& Columns, TVyxLocateOptions Options = {});
  int FindRow(TVyxRecord* Sample, const std::vector<TVyxColumn*>& Columns, TVyxLocateOptions Options = {});

  // A search key's compare values read once for the many comparisons of one
  // search: Ready only where that changes no answer (no compare handler, plain
  // stored columns of the table, a key held in memory). The key must not
  // change while they are in use.
  struct TKeyValues {
    static constexpr int kMaxColumns = 8;
    struct Value {
      TVyxColumn* Column;
      const void* Data;
      int Size;
      bool Null;
      bool Descends;
      TVyxCompareModes Modes;
    };
    bool Ready = false;
    int Count = 0;
    Value Values[kMaxColumns];
  };
  // Reads Key's values under the current compare settings.
  void ReadKeyValues(TVyxRecord* Key, TKeyValues& Values);
  // CompareRecords(Row, Key) over the values read; Values must be Ready.
  int CompareWithKey(TVyxRecord* Row, TVyxRecord* Key, const TKeyValues& Values);

  // The compare settings the comparer reads now.
  TVyxOrderColumnList* CompareColumnList() const { return fCompareColumnList; }
  int CompareColumnCount() const { return fCompareColumnCount; }
  TVyxCompareOptions CompareOptions() const { return fCompareOptions; }

protected:
  friend class TVyxViewList;
  friend class TVyxViewLink;

  enum class TChangeKind : uint8_t { Insert, Update, Delete };
  enum class TChangeOutcome : uint8_t { Unchanged, Moved, Removed };

  bool CanBeActual() const override { return TVyxActiveItem::CanBeActual(); }
  void Activate() override;
  void Deactivate() override;
  void BeforeDestruction() override;
  bool AcceptRecord(TVyxRecord* Row);
  // Applies one confirmed change of Row to the storage; OldRow and NewRow are
  // view positions (-1 for none).
  TChangeOutcome ApplyChange(TVyxRecord* Row, TChangeKind Kind, int& OldRow, int& NewRow);
  // ApplyChange that never leaves the storage out of order: when the change
  // cannot be applied (a filter yields null, OnAccept or OnCompare raises) the
  // row is taken out of the view and Error receives the exception.
  TChangeOutcome ApplyChangeSafely(TVyxRecord* Row, TChangeKind Kind, int& OldRow, int& NewRow,
                                   std::exception_ptr& Error);
  void HandleDataChange(TVyxRecord* Row, TChangeKind Kind);
  bool SameSortKey(TVyxRecord* Row);
  bool IsUniqueOrder() const {
    return fSorting == omOrder && (fOptions.Contains(voUnique) || fOptions.Contains(voPrimary));
  }
  bool IsPrimaryView() const;
  bool IsDefaultView() const;
  // Release and build again with Locking set to Value for the time of it.
  void RefreshWith(TVyxViewLocking Value);
  void CheckHandlerChange(bool Assigned) const;
  void AcceptProcAdapter(TVyxView* Sender, TVyxRecord* Row, bool& Accept);
  int CompareItems(void* Item1, void* Item2) {
    return CompareRecords(static_cast<TVyxRecord*>(Item1), static_cast<TVyxRecord*>(Item2));
  }
  // Opens the table's locator for writing a search key (the temporary state
  // keeps the image it had and lets read-only columns be written) and restores
  // its state however the writing ends: a locator left in the temporary state
  // would refuse every later search of the table.
  class TForcedLocator {
  public:
    explicit TForcedLocator(TVyxRecord* Locator);
    ~TForcedLocator();
    TForcedLocator(const TForcedLocator&) = delete;
    TForcedLocator& operator=(const TForcedLocator&) = delete;

  private:
    TVyxRecord* fLocator;
    TVyxRecordState fState;
    TVyxRecordState fOldState;
  };
  // The position of this very record by a scan: the last resort after a failure.
  int ScanFor(TVyxRecord* Row) const;
  void RaiseEvent(TVyxEventReason Reason, int OldRow, int NewRow, TVyxRecord* Origin);
  void FireEvent();

private:
  // The phases of Activate, in order. Each may raise; Activate then leaves
  // the view without rows.
  // The filter text parsed against the table's columns, or no evaluator.
  void CompileFilter();
  // The order columns from the order text (unless locked); a unique order
  // needs columns and makes its key columns not-null.
  void SetUpOrder();
  // The built default view whose order this view's equals (imDirect) or
  // reverses (imReverse), whose rows can be walked instead of sorted; nullptr
  // and imNothing when there is none.
  TVyxView* FindOrderedSource(TVyxIndexMatch& Match);
  // The accepted rows into the storage: from Source in its or the reverse
  // order, else from the table in row order.
  void CollectRows(TVyxView* Source, TVyxIndexMatch Match);
  // Sorts the storage; a unique order raises "DuplicateRecords" on two equal rows.
  void SortRows();
  // The build's times into the view's statistics.
  void CountBuild(int64_t Start, int64_t Collected);

protected:
  VyxPtr<TVyxOrderColumnList> fColumns;
  uint32_t fChangeCount = 0;
  rtl::Ref<table::IExpressionEvaluator> fEvaluator;
  TVyxEvent fRaisedEvent;
  TVyxEvent* fEventToFire = nullptr;
  QString fFilter;
  int64_t fInfo = 0;
  std::vector<TVyxViewLink*> fLinks;
  std::unique_ptr<TVyxViewStorage> fStorage;
  int fAlwaysCount = 0;
  QString fOrderBy;
  rtl::Ref<table::IExpressionProvider> fProvider;
  TVyxViewLocking fLocking;
  TVyxViewOptions fOptions;
  TVyxViewReason fReason = vrCustom;
  bool fRebuilds = false;
  TVyxOrderMode fSorting = omRowID;
  TVyxAcceptRecordEvent fOnAccept;
  TVyxAcceptRecordProc fAcceptProc;
  TVyxOrderColumnList* fCompareColumnList = nullptr;
  int fCompareColumnCount = -1;
  TVyxCompareOptions fCompareOptions;
  TVyxComparer fOnCompare;
  TVyxViewStats fStats;
  // Set while the build writes AllowNull of its own order columns, so that the
  // view does not switch itself off on its own column change.
  bool fTouchingColumns = false;
  // The previous sort-key value of an updated row, reused for every update.
  std::vector<uint8_t> fKeyScratch;
};

class TVyxViewList : public TVyxActiveList {
public:
  // The table passes itself twice: as the owning item and as the table.
  TVyxViewList(TVyxItem* aOwner, TVyxTable* aTable);

  // Every view first, then every view's waiting event.
  void Broadcast(TNotification& N) override;

  TVyxView* Find(const QString& Name) const override { return static_cast<TVyxView*>(TVyxActiveList::Find(Name)); }
  TVyxView* GetItem(int Index) const { return static_cast<TVyxView*>(Get(Index)); }
  // Raises "NameNotFound".
  TVyxView* GetView(const QString& Name) const { return static_cast<TVyxView*>(ItemByName(Name)); }

  // "UV_" + table name, made unique; reason vrUnique; freed again when the order fails.
  TVyxView* MakeUniqueView(const QString& OrderBy, TVyxViewOptions Options);
  TVyxView* FindIndexView(const QString& OrderBy, TVyxViewOptions Required, TVyxViewOptions Excluded) const;
};

TVyxIndexMatch IndexMatch(TVyxView* View, const QString& OrderBy, TVyxViewOptions Required,
                          TVyxViewOptions Excluded);
bool OptionsMatch(TVyxViewOptions ViewOptions, TVyxViewOptions Required, TVyxViewOptions Excluded);

}  // namespace table
