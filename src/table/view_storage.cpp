#include "table/view_storage.h"

#include "table/column.h"
#include "table/containers/binary_tree.h"
#include "table/containers/cardinal_hash.h"
#include "table/containers/skip_list.h"
#include "table/containers/skip_list_bound.h"
#include "table/containers/smart_list.h"
#include "table/record_pager.h"
#include "table/table_column_list.h"

#include <algorithm>

namespace table {

// ---- the base: the hinted bisection ---------------------

void TVyxViewStorage::Search(TVyxRecord* Key, TVyxLocateOptions LocateOptions, TVyxCompareOptions CompareOptions,
                             int& Index, bool& Found) {
  HintedSearch(Key, LocateOptions, CompareOptions, Index, Found, nullptr);
}

namespace {

bool CompareColumnsNeedWork(TVyxView* View);

}  // namespace

bool TVyxViewStorage::CanDescend(TVyxLocateOptions LocateOptions, TVyxCompareOptions CompareOptions) const {
  TVyxView* view = fOwner;
  if (!LocateOptions.Contains(loNearest) && !CompareOptions.Contains(coUseRowID)) {
    // Of several equal rows the bisection reports whichever it meets first: only
    // a key that admits one equal row leaves nothing to choose.
    TVyxTable* table = view->Table();
    if (!table || table->PrimaryView() != view || table->Options().Contains(mtoSkipPKCheck)) return false;
    if (CompareOptions.Contains(coNoCase) || CompareOptions.Contains(coPartial) || view->OnCompare()) return false;
    if (view->CompareColumnList() != view->Columns()) return false;
    const int count = view->CompareColumnCount();
    if (count >= 0 && count < view->Columns()->Count()) return false;
  }
  return !table::CompareColumnsNeedWork(view);
}

void TVyxViewStorage::HintedSearch(TVyxRecord* Key, TVyxLocateOptions LocateOptions,
                                   TVyxCompareOptions CompareOptions, int& Index, bool& Found,
                                   TUnrolledSkipList* Descent, uint64_t DescentKey) {
  TVyxViewRecords* rows = Records();
  const int count = rows->Count();
  int lo = 0;
  int hi = count - 1;
  fOwner->GetComparer(CompareOptions);
  const bool noKeyRow = LocateOptions.Contains(loNoKeyRow);
  // The key is read once for all the probes rather than once per probe.
  TVyxView::TKeyValues keyValues;
  fOwner->ReadKeyValues(Key, keyValues);
  TVyxView* owner = fOwner;
  auto compare = [owner, Key, &keyValues](TVyxRecord* row) {
    return keyValues.Ready ? owner->CompareWithKey(row, Key, keyValues) : owner->CompareRecords(row, Key);
  };

  int probe = fSearchHint > hi ? hi : std::max(fSearchHint, 0);
  bool atHint = true;
  int lastProbe = probe;
  int lastResult = 0;
  bool endedAtKey = false;
  // With keys, a probe reads its row only when the keys cannot tell.
  const bool keyed = Descent && DescentKey != 0 && Descent->HasKeys();
  if (Descent && !keyed) {
    // The neighbour probed next lies on either side of the hint: fetching both
    // lets their cache misses overlap the hint's own.
    if (probe > 0) table::PrefetchRow(Descent->Get(probe - 1));
    if (probe + 1 < count) table::PrefetchRow(Descent->Get(probe + 1));
  }
  while (lo <= hi) {
    // With keys, a probe whose key decides never reads its row pointer: the
    // search by key of every decoded row lands mostly on such probes.
    int verdict = keyed && !noKeyRow ? table::CompareOrderKeys(Descent->KeyAt(probe), DescentKey) : 0;
    TVyxRecord* row = verdict != 0 ? nullptr : rows->GetItem(probe);
    if (noKeyRow && row == Key) {
      if (probe < hi) {
        ++probe;
      } else if (probe > lo) {
        --probe;
      } else {
        lastProbe = probe;
        endedAtKey = true;
        break;
      }
      row = rows->GetItem(probe);
    }
    // Different keys mean different leading values, which decide as the row would.
    if (keyed && noKeyRow) verdict = table::CompareOrderKeys(Descent->KeyAt(probe), DescentKey);
    const int result = verdict != 0 ? verdict : compare(row);
    lastProbe = probe;
    if (result == 0) {
      int found = probe;
      if (LocateOptions.Contains(loNearest)) {
        // Of several equal rows the first, or the last with loLastRow.
        const int step = LocateOptions.Contains(loLastRow) ? 1 : -1;
        for (int j = found + step; j >= 0 && j < count; j += step) {
          TVyxRecord* next = rows->GetItem(j);
          if (noKeyRow && next == Key) continue;
          if (compare(next) != 0) break;
          found = j;
        }
      }
      Found = true;
      Index = found;
      fSearchHint = found;
      if (Descent) {
        TVyxRecord* held = rows->GetItem(found);
        if (held->RowID() != kNoRowID) RememberFind(held, found);
      }
      return;
    }
    lastResult = result;
    if (result < 0) lo = probe + 1;
    else hi = probe - 1;
    if (!atHint && lo <= hi && Descent && CanDescend(LocateOptions, CompareOptions)) {
      // The hint and its neighbour missed: descend instead of bisecting.
      const bool lastRow = LocateOptions.Contains(loLastRow);
      TVyxRecord* keyRow = noKeyRow ? Key : nullptr;
      auto order = [&compare](void* row) { return compare(static_cast<TVyxRecord*>(row)); };
      // Different keys mean different values, so they decide alike for both bounds.
      auto decide = [DescentKey](uint64_t rowKey) { return table::CompareOrderKeys(rowKey, DescentKey); };
      int bound = 0;
      const bool descended =
          lastRow
              ? table::SkipListBound(*Descent, keyRow, decide, [&order](void* row) { return order(row) <= 0; }, bound)
              : table::SkipListBound(*Descent, keyRow, decide, [&order](void* row) { return order(row) < 0; }, bound);
      if (descended) {
        // The equal row next to the bound, if any: the first (or the last) of them.
        int candidate = lastRow ? bound - 1 : bound;
        if (candidate >= 0 && candidate < count && noKeyRow && rows->GetItem(candidate) == Key)
          candidate += lastRow ? -1 : 1;
        if (candidate >= 0 && candidate < count) {
          TVyxRecord* row = rows->GetItem(candidate);
          const bool differs = keyed && table::CompareOrderKeys(Descent->KeyAt(candidate), DescentKey) != 0;
          if (!differs && compare(row) == 0) {
            Found = true;
            Index = candidate;
            fSearchHint = candidate;
            // The row found is where it stands: a Find for it (the update that
            // usually follows a search by key) needs no search of its own.
            if (row->RowID() != kNoRowID) RememberFind(row, candidate);
            return;
          }
        }
        fSearchHint = bound;
        if (LocateOptions.Contains(loNearest)) Index = bound;
        return;
      }
    }
    if (atHint) {
      // Searches tend to land next to the previous one: try the neighbour first.
      probe = result < 0 ? probe + 1 : probe - 1;
      atHint = false;
    } else {
      probe = (lo + hi) / 2;
    }
  }

  int insertAt;
  if (lo > count - 1) insertAt = count;
  else if (hi < 0) insertAt = 0;
  else if (lastResult < 0 || endedAtKey) insertAt = lastProbe + 1;
  else insertAt = lastProbe;
  fSearchHint = insertAt;
  if (LocateOptions.Contains(loNearest)) Index = insertAt;
}

namespace {

// Whether reading a compare column may compute or resolve something, or read
// a paged-out row: such reads write into rows, lists or the pager's cache, so
// a sort over them must stay on one thread.
bool CompareColumnsNeedWork(TVyxView* View) {
  if (table::ReadsPagedOutRows(View->Table())) return true;
  TVyxColumnList* list = View->CompareColumnList();
  if (!list && View->Table()) list = View->Table()->Columns();
  if (!list) return false;
  int n = View->CompareColumnCount();
  if (n < 0 || n > list->Count()) n = list->Count();
  for (int i = 0; i < n; ++i) {
    TVyxColumn* column = list->GetItem(i);
    const TVyxOccurences o = column->Occurences();
    if (table::ReadsPagedOutRows(nullptr, column)) return true;
    if (o.Contains(coDelayedCalc) || o.Contains(coDontStore)) return true;
    if (o.Contains(coReference) && column->SourceField() &&
        column->SourceField()->Occurences().Contains(coLazyLookup))
      return true;
  }
  return false;
}

// Switches the skip lists' position caches back on however the sort ends.
struct SkipCacheRestore {
  ~SkipCacheRestore() { CacheSkipListIndexes = true; }
};

}  // namespace

// ---- skip storage -----------------------------------------------------------

namespace {

class TVyxViewRecordSkip final : public TVyxViewRecords {
public:
  int Count() const override { return fItems.Count(); }
  TVyxRecord* GetItem(int Index) const override { return static_cast<TVyxRecord*>(fItems.Get(Index)); }
  rtl::Ref<IListEnumerator> GetEnumerator(TListEnumeratorDirection Direction) override {
    return fItems.GetEnumerator(Direction);
  }
  // The skip list keeps a position cache even on reads.
  mutable TUnrolledSkipList fItems;
};

}  // namespace

TVyxViewStorageSkip::TVyxViewStorageSkip() {
  auto records = std::make_unique<TVyxViewRecordSkip>();
  fItems = &records->fItems;
  fRecords = std::move(records);
}

TVyxViewStorageSkip::~TVyxViewStorageSkip() { Clear(); }

TVyxViewRecords* TVyxViewStorageSkip::Records() { return fRecords.get(); }

void TVyxViewStorageSkip::Clear() {
  CacheValid = false;
  fItems->Clear();
}

void TVyxViewStorageSkip::Append(TVyxRecord* Record) { Insert(fItems->Count(), Record); }

uint64_t TVyxViewStorageSkip::StoredKey(const void* Context, void* Item) {
  return table::OrderKeyOf(static_cast<const TVyxViewStorageSkip*>(Context)->fKeyPlan, static_cast<TVyxRecord*>(Item),
                           true);
}

void TVyxViewStorageSkip::FollowOrderKeys() {
  table::TOrderKeyPlan plan;
  if (!table::OrderKeyPlanOf(fOwner, plan)) {
    if (fItems->HasKeys()) fItems->SetKeyFunction(nullptr, nullptr);
    fKeyPlan = plan;
    return;
  }
  if (fItems->HasKeys() && plan == fKeyPlan) return;
  fKeyPlan = plan;
  if (fItems->HasKeys()) fItems->RefreshKeys();
  else fItems->SetKeyFunction(&StoredKey, this);
}

uint64_t TVyxViewStorageSkip::SearchKey(TVyxRecord* Key, TVyxCompareOptions CompareOptions) {
  TVyxView* view = fOwner;
  // Keys follow the view's own order of its first column, case as the column says.
  if (CompareOptions.Contains(coNoCase) || CompareOptions.Contains(coPartial) || view->CompareColumnCount() == 0 ||
      view->CompareColumnList() != view->Columns())
    return 0;
  FollowOrderKeys();
  if (!fItems->HasKeys()) return 0;
  // A key of two columns would judge a column such a search leaves out.
  const int count = view->CompareColumnCount();
  if (count >= 0 && count < fKeyPlan.ColumnCount()) return 0;
  return table::OrderKeyOf(fKeyPlan, Key, false);
}

void TVyxViewStorageSkip::Prepared() { FollowOrderKeys(); }

void TVyxViewStorageSkip::Renew(int Position) {
  if (fItems->HasKeys()) fItems->Put(Position, fItems->Get(Position));
}

void TVyxViewStorageSkip::Insert(int Position, TVyxRecord* Record) {
  CacheValid = false;
  fItems->Insert(Position, Record);
}

void TVyxViewStorageSkip::Delete(int Position) {
  CacheValid = false;
  fItems->Delete(Position);
}

void TVyxViewStorageSkip::Switch(int OldPosition, int NewPosition) {
  CacheValid = false;
  void* item = fItems->Delete(OldPosition);
  fItems->Insert(NewPosition, item);
}

int TVyxViewStorageSkip::Find(TVyxRecord* Record) {
  int position;
  if (CachedFind(Record, position)) return position;
  if (fItems->Count() == 0) return RememberFind(Record, -1);
  TVyxView* view = fOwner;
  view->SortComparer({coUseRowID});
  TPreviousValues previous(Record);
  // RowID breaks every tie, so the one row that compares equal is the record
  // itself: the first row not before it is where it stands, if it is held.
  const uint64_t key = SearchKey(Record, {coUseRowID});
  TVyxView::TKeyValues values;
  view->ReadKeyValues(Record, values);
  int index = -1;
  if (!table::SkipListBound(
          *fItems, nullptr, [key](uint64_t rowKey) { return table::CompareOrderKeys(rowKey, key); },
          [view, Record, &values](void* row) {
            auto* r = static_cast<TVyxRecord*>(row);
            return (values.Ready ? view->CompareWithKey(r, Record, values) : view->CompareRecords(r, Record)) < 0;
          },
          index)) {
    const bool found = fItems->Find(Record, index, view->SortComparer({coUseRowID}));
    return RememberFind(Record, found ? index : -1);
  }
  const bool held = index < fItems->Count() && fItems->Get(index) == Record;
  return RememberFind(Record, held ? index : -1);
}

void TVyxViewStorageSkip::Search(TVyxRecord* Key, TVyxLocateOptions LocateOptions,
                                 TVyxCompareOptions CompareOptions, int& Index, bool& Found) {
  TVyxTable* table = fOwner->Table();
  if (table && table->Options().Contains(mtoStaticData) && !LocateOptions.Contains(loLastRow) &&
      !LocateOptions.Contains(loNearest) && !LocateOptions.Contains(loNoKeyRow)) {
    int index = -1;
    Found = fItems->Find(Key, index, fOwner->SortComparer(CompareOptions));
    if (Found) Index = index;
    return;
  }
  HintedSearch(Key, LocateOptions, CompareOptions, Index, Found, fItems, SearchKey(Key, CompareOptions));
}

bool TVyxViewStorageSkip::InSortOrder(bool& Distinct) {
  // The sort comparer is the comparer without the RowID, the RowIDs deciding a tie.
  TVyxView* view = fOwner;
  view->GetComparer({});
  Distinct = true;
  const int count = fItems->Count();
  auto* previous = static_cast<TVyxRecord*>(fItems->Get(0));
  for (int i = 1; i < count; ++i) {
    auto* row = static_cast<TVyxRecord*>(fItems->Get(i));
    const int result = view->CompareRecords(previous, row);
    if (result > 0) return false;
    if (result == 0) {
      if (previous->RowID() >= row->RowID()) return false;
      Distinct = false;
    }
    previous = row;
  }
  return true;
}

bool TVyxViewStorageSkip::SortDistinct(TVyxCompareOptions Options, bool Rebuild) {
  // Rows that arrive in order (a table loaded in key order) keep their places
  // under the stable sort. The walk calls the same comparer the sort would, so
  // it is taken only while that comparer merely reads stored values: no
  // handler, nothing computed or paged in.
  const bool plain = Options == TVyxCompareOptions{coUseRowID} && fItems->Count() > 1 &&
                     !fOwner->OnCompare() && !table::CompareColumnsNeedWork(fOwner);
  if (plain) {
    bool distinct = false;
    const bool ordered = InSortOrder(distinct);
    fOwner->SortComparer(Options);
    if (ordered) {
      CacheValid = false;
      return distinct;
    }
  }
  Sort(Options, Rebuild);
  return false;
}

void TVyxViewStorageSkip::Sort(TVyxCompareOptions Options, bool Rebuild) {
  CacheValid = false;
  TComparator comparer = fOwner->SortComparer(Options);
  table::SkipCacheRestore restore;
  if (table::CompareColumnsNeedWork(fOwner)) {
    CacheSkipListIndexes = true;
    fItems->Sort(comparer, 1);
  } else {
    // The comparer runs on several threads: no list may move its cache meanwhile.
    CacheSkipListIndexes = false;
    fItems->Sort(comparer, 0);
  }
}

// ---- list storage -----------------------------------------------------------

namespace {

// A plain record list that lends its item array to the storage's sort.
class TStorageRecordList final : public TVyxRecordList {
public:
  TStorageRecordList() : TVyxRecordList(nullptr, false) {}
  TVyxItem** Raw() const { return RawItems(); }
};

class TVyxViewRecordList final : public TVyxViewRecords {
public:
  TVyxViewRecordList() : fItems(new TStorageRecordList) {}
  int Count() const override { return fItems->Count(); }
  TVyxRecord* GetItem(int Index) const override { return fItems->GetRecord(Index); }
  rtl::Ref<IListEnumerator> GetEnumerator(TListEnumeratorDirection Direction) override {
    return fItems->GetEnumerator(Direction);
  }
  VyxPtr<TStorageRecordList> fItems;
};

// Median of three, short ranges by insertion; guarded so that a comparer that
// is not consistent cannot walk outside the range.
template <class Less>
void QuickSortRows(TVyxItem** Items, int Lo, int Hi, Less less) {
  while (Hi - Lo >= 4) {
    const int mid = Lo + (Hi - Lo) / 2;
    if (less(Items[mid], Items[Lo])) std::swap(Items[mid], Items[Lo]);
    if (less(Items[Hi], Items[Lo])) std::swap(Items[Hi], Items[Lo]);
    if (less(Items[Hi], Items[mid])) std::swap(Items[Hi], Items[mid]);
    TVyxItem* pivot = Items[mid];
    int i = Lo, j = Hi;
    while (i <= j) {
      while (i < Hi && less(Items[i], pivot)) ++i;
      while (j > Lo && less(pivot, Items[j])) --j;
      if (i <= j) {
        std::swap(Items[i], Items[j]);
        ++i;
        --j;
      }
    }
    // Recurse into the smaller part, loop over the larger one.
    if (j - Lo < Hi - i) {
      QuickSortRows(Items, Lo, j, less);
      Lo = i;
    } else {
      QuickSortRows(Items, i, Hi, less);
      Hi = j;
    }
  }
  for (int i = Lo + 1; i <= Hi; ++i) {
    TVyxItem* item = Items[i];
    int j = i;
    for (; j > Lo && less(item, Items[j - 1]); --j) Items[j] = Items[j - 1];
    Items[j] = item;
  }
}

}  // namespace

TVyxViewStorageList::TVyxViewStorageList() {
  auto records = std::make_unique<TVyxViewRecordList>();
  fItems = records->fItems.get();
  fRecords = std::move(records);
  fIndices.resize(16);
}

TVyxViewStorageList::~TVyxViewStorageList() { Clear(); }

TVyxViewRecords* TVyxViewStorageList::Records() { return fRecords.get(); }

void TVyxViewStorageList::Clear() {
  CacheValid = false;
  fItems->Clear();
  fIndices.assign(16, Pair{});
}

void TVyxViewStorageList::Append(TVyxRecord* Record) { Insert(fItems->Count(), Record); }

void TVyxViewStorageList::Insert(int Position, TVyxRecord* Record) {
  CacheValid = false;
  if (!fOwner->Rebuilds()) {
    const int count = fItems->Count();
    const int capacity = static_cast<int>(fIndices.size());
    if (capacity <= count) fIndices.resize(capacity > 64 ? capacity + capacity / 4 + 16 : capacity + 16);
    Pair* pairs = fIndices.data();
    for (int i = 0; i < count; ++i)
      if (pairs[i].Position >= Position) ++pairs[i].Position;
    const uint32_t rowID = Record->RowID();
    const int at = static_cast<int>(
        std::lower_bound(pairs, pairs + count, rowID, [](const Pair& p, uint32_t id) { return p.RowID < id; }) -
        pairs);
    std::move_backward(pairs + at, pairs + count, pairs + count + 1);
    pairs[at] = Pair{rowID, Position};
  }
  fItems->Insert(Position, Record);
}

void TVyxViewStorageList::Delete(int Position) {
  CacheValid = false;
  TVyxRecord* record = fItems->GetRecord(Position);
  fItems->Delete(Position);
  if (fOwner->Rebuilds()) return;
  const int count = fItems->Count();  // pairs still hold count + 1
  Pair* pairs = fIndices.data();
  const uint32_t rowID = record->RowID();
  const int at = static_cast<int>(
      std::lower_bound(pairs, pairs + count + 1, rowID, [](const Pair& p, uint32_t id) { return p.RowID < id; }) -
      pairs);
  if (at <= count && pairs[at].RowID == rowID) std::move(pairs + at + 1, pairs + count + 1, pairs + at);
  for (int i = 0; i < count; ++i)
    if (pairs[i].Position >= Position) --pairs[i].Position;
}

void TVyxViewStorageList::Switch(int OldPosition, int NewPosition) {
  CacheValid = false;
  TVyxRecord* record = fItems->GetRecord(OldPosition);
  fItems->Move(OldPosition, NewPosition);
  if (fOwner->Rebuilds()) return;
  const int count = fItems->Count();
  Pair* pairs = fIndices.data();
  Pair* moved = nullptr;
  for (int i = 0; i < count; ++i) {
    if (pairs[i].Position >= OldPosition) --pairs[i].Position;
    if (pairs[i].Position >= NewPosition) ++pairs[i].Position;
    if (pairs[i].RowID == record->RowID()) moved = &pairs[i];
  }
  if (moved) moved->Position = NewPosition;
}

int TVyxViewStorageList::Find(TVyxRecord* Record) {
  int position;
  if (CachedFind(Record, position)) return position;
  const int count = fItems->Count();
  const Pair* pairs = fIndices.data();
  const uint32_t rowID = Record->RowID();
  const Pair* at =
      std::lower_bound(pairs, pairs + count, rowID, [](const Pair& p, uint32_t id) { return p.RowID < id; });
  return RememberFind(Record, at != pairs + count && at->RowID == rowID ? at->Position : -1);
}

void TVyxViewStorageList::Sort(TVyxCompareOptions Options, bool Rebuild) {
  CacheValid = false;
  fOwner->GetComparer(Options);
  TVyxView* view = fOwner;
  if (fItems->Count() > 1)
    QuickSortRows(static_cast<TStorageRecordList*>(fItems)->Raw(), 0, fItems->Count() - 1, [view](TVyxItem* a, TVyxItem* b) {
      return view->CompareRecords(static_cast<TVyxRecord*>(a), static_cast<TVyxRecord*>(b)) < 0;
    });
  if (!fOwner->Rebuilds()) Prepared();
}

void TVyxViewStorageList::Prepared() {
  CacheValid = false;
  const int count = fItems->Count();
  fIndices.resize(count);
  for (int i = 0; i < count; ++i) fIndices[i] = Pair{fItems->GetRecord(i)->RowID(), i};
  std::sort(fIndices.begin(), fIndices.end(), [](const Pair& a, const Pair& b) { return a.RowID < b.RowID; });
}

// ---- tree storage -----------------------------------------------------------

namespace {

class TVyxViewRecordTree final : public TVyxViewRecords {
public:
  TVyxViewRecordTree() : fItems(std::make_unique<TCartesianTree>(false)) {}
  int Count() const override { return fItems->Count(); }
  TVyxRecord* GetItem(int Index) const override { return static_cast<TVyxRecord*>(fItems->ValueOf(Index)); }
  rtl::Ref<IListEnumerator> GetEnumerator(TListEnumeratorDirection Direction) override;
  std::unique_ptr<TCartesianTree> fItems;
};

// Reads the tree by index on every step, so it follows the tree a rebuild puts
// in place of the old one.
class TStupidTreeEnumerator final : public IListEnumerator, public rtl::RefCounted {
public:
  TStupidTreeEnumerator(TVyxViewRecordTree* aItems, TListEnumeratorDirection aOrder)
      : fItems(aItems), fIndex(aOrder == ledForward ? -1 : aItems->Count()), fOrder(aOrder) {}
  void* GetCurrent() override { return fItems->fItems->ValueOf(fIndex); }
  bool MoveNext() override {
    if (fOrder == ledForward) {
      if (fIndex >= fItems->Count() - 1) return false;
      ++fIndex;
      return true;
    }
    if (fIndex <= 0) return false;
    --fIndex;
    return true;
  }

private:
  TVyxViewRecordTree* fItems;
  int fIndex;
  TListEnumeratorDirection fOrder;
};

rtl::Ref<IListEnumerator> TVyxViewRecordTree::GetEnumerator(TListEnumeratorDirection Direction) {
  return rtl::Ref<IListEnumerator>(new TStupidTreeEnumerator(this, Direction));
}

}  // namespace

TVyxViewStorageTree::TVyxViewStorageTree(int BucketCount) : fNodes(std::make_unique<TCardinalHash>(BucketCount)) {
  auto records = std::make_unique<TVyxViewRecordTree>();
  fItems = records->fItems.get();
  fRecords = std::move(records);
}

TVyxViewStorageTree::~TVyxViewStorageTree() { Clear(); }

TVyxViewRecords* TVyxViewStorageTree::Records() { return fRecords.get(); }

void TVyxViewStorageTree::Clear() {
  CacheValid = false;
  fPlacedByPosition = false;
  fItems->Clear();
  fNodes->Clear();
}

void TVyxViewStorageTree::Append(TVyxRecord* Record) {
  int position = fItems->Count();
  if (fOwner->Ordered()) {
    bool found = false;
    fOwner->SortedSearch(Record, nullptr, -1, {loLastRow, loNearest, loNoKeyRow, loUseRowID}, position, found);
  }
  CacheValid = false;
  fNodes->Put(Record->RowID(), fItems->Insert(position, Record));
}

void TVyxViewStorageTree::Insert(int Position, TVyxRecord* Record) {
  CacheValid = false;
  if (fOwner->Rebuilds()) fPlacedByPosition = true;
  fNodes->Put(Record->RowID(), fItems->Insert(Position, Record));
}

void TVyxViewStorageTree::Delete(int Position) {
  CacheValid = false;
  auto* record = static_cast<TVyxRecord*>(fItems->ValueOf(Position));
  fNodes->Remove(record->RowID());
  fItems->Delete(Position);
}

void TVyxViewStorageTree::Switch(int OldPosition, int NewPosition) {
  CacheValid = false;
  void* record = fItems->Delete(OldPosition);
  fNodes->Put(static_cast<TVyxRecord*>(record)->RowID(), fItems->Insert(NewPosition, record));
}

int TVyxViewStorageTree::Find(TVyxRecord* Record) {
  int position;
  if (CachedFind(Record, position)) return position;
  auto node = static_cast<PCartesianNode>(fNodes->Get(Record->RowID()));
  return RememberFind(Record, node ? fItems->IndexOf(node) : -1);
}

void TVyxViewStorageTree::Sort(TVyxCompareOptions Options, bool Rebuild) {
  // Appended rows are in order already; rows placed by position during the
  // build (copied from a source view) or held from before it are appended again.
  const bool placed = fPlacedByPosition;
  fPlacedByPosition = false;
  if (!Rebuild && !placed) return;
  CacheValid = false;
  fOwner->GetComparer(Options);
  auto* records = static_cast<TVyxViewRecordTree*>(fRecords.get());
  std::unique_ptr<TCartesianTree> old = std::exchange(records->fItems, std::make_unique<TCartesianTree>(false));
  fItems = records->fItems.get();
  fNodes->Clear();
  while (old->Count() > 0) {
    Append(static_cast<TVyxRecord*>(old->ValueOf(0)));
    old->Delete(0);
  }
}

// ---- lite storage -----------------------------------------------------------

namespace {

class TVyxViewRecordLite final : public TVyxViewRecords {
public:
  TVyxViewRecordLite() : fItems(2048, 256) {}
  int Count() const override { return fItems.Count(); }
  TVyxRecord* GetItem(int Index) const override { return static_cast<TVyxRecord*>(fItems.GetItem(Index)); }
  rtl::Ref<IListEnumerator> GetEnumerator(TListEnumeratorDirection Direction) override {
    return fItems.GetEnumerator(Direction);
  }
  mutable TSmartList fItems;
};

}  // namespace

TVyxViewStorageLite::TVyxViewStorageLite() {
  auto records = std::make_unique<TVyxViewRecordLite>();
  fItems = &records->fItems;
  fRecords = std::move(records);
}

TVyxViewStorageLite::~TVyxViewStorageLite() { Clear(); }

TVyxViewRecords* TVyxViewStorageLite::Records() { return fRecords.get(); }

void TVyxViewStorageLite::Clear() {
  CacheValid = false;
  fItems->Clear();
}

void TVyxViewStorageLite::Append(TVyxRecord* Record) { Insert(fItems->Count(), Record); }

void TVyxViewStorageLite::Insert(int Position, TVyxRecord* Record) {
  CacheValid = false;
  fItems->Insert(Position, Record);
}

void TVyxViewStorageLite::Delete(int Position) {
  CacheValid = false;
  fItems->Delete(Position);
}

void TVyxViewStorageLite::Switch(int OldPosition, int NewPosition) {
  CacheValid = false;
  void* item = fItems->GetItem(OldPosition);
  fItems->Delete(OldPosition);
  fItems->Insert(NewPosition, item);
}

int TVyxViewStorageLite::Find(TVyxRecord* Record) {
  int position;
  if (CachedFind(Record, position)) return position;
  TPreviousValues previous(Record);
  int index = -1;
  bool found = false;
  fOwner->SortedSearch(Record, nullptr, -1, {loUseRowID}, index, found);
  return RememberFind(Record, found ? index : -1);
}

void TVyxViewStorageLite::Sort(TVyxCompareOptions Options, bool Rebuild) {
  CacheValid = false;
  fItems->Sort(fOwner->SortComparer(Options));
}

// ---- factory ----------------------------------------------------------------

int TVyxStorageFactory::ExpectedCount(TVyxTable* Table) { return Table->Records()->Count(); }

TVyxViewStorage* TVyxStorageFactory::CreateStorage(TVyxTable* Table) { return new TVyxViewStorageSkip; }

}  // namespace table
