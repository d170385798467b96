// View storages: the containers that keep a view's record references in view
// order, insert, delete and move them by position, find a record's position
// fast, search by key and sort. The default factory of every table makes the
// skip-list storage; list, tree and lite storages give the same order.
#pragma once

#include "rtl/ref.h"
#include "table/containers/list_enumerator.h"
#include "table/order_key.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace table {

class TCardinalHash;
class TCartesianTree;
class TSmartList;
class TUnrolledSkipList;

// The read access a view hands out as Records.
class TVyxViewRecords {
public:
  virtual ~TVyxViewRecords() = default;
  virtual int Count() const = 0;
  virtual TVyxRecord* GetItem(int Index) const = 0;
  virtual rtl::Ref<IListEnumerator> GetEnumerator(TListEnumeratorDirection Direction = ledForward) = 0;
  TVyxRecord* operator[](int Index) const { return GetItem(Index); }
};

class TVyxViewStorage {
public:
  TVyxViewStorage() = default;
  TVyxViewStorage(const TVyxViewStorage&) = delete;
  TVyxViewStorage& operator=(const TVyxViewStorage&) = delete;
  // Derived destructors call Clear first.
  virtual ~TVyxViewStorage() = default;

  virtual TVyxViewRecords* Records() = 0;
  virtual void Clear() = 0;
  virtual void Append(TVyxRecord* Record) = 0;
  virtual void Insert(int Position, TVyxRecord* Record) = 0;
  virtual void Delete(int Position) = 0;
  // NewPosition counts after the row was taken out.
  virtual void Switch(int OldPosition, int NewPosition) = 0;
  // The position of that very record, -1 when not held.
  virtual int Find(TVyxRecord* Record) = 0;
  // The hinted bisection; Index and Found in and out.
  virtual void Search(TVyxRecord* Key, TVyxLocateOptions LocateOptions, TVyxCompareOptions CompareOptions,
                      int& Index, bool& Found);
  virtual void Sort(TVyxCompareOptions Options, bool Rebuild) = 0;
  // Sort, then whether it is known that no two neighbouring rows compare equal
  // without the RowID; false when that was not found out.
  virtual bool SortDistinct(TVyxCompareOptions Options, bool Rebuild) {
    Sort(Options, Rebuild);
    return false;
  }
  virtual void Prepared() {}
  // The row at Position changed its order values but keeps its place.
  virtual void Renew(int /*Position*/) {}

  TVyxView* Owner() const { return fOwner; }
  void SetOwner(TVyxView* Value) { fOwner = Value; }
  int SearchHint() const { return fSearchHint; }

protected:
  // The hinted bisection. With Descent given, a search whose answer the order
  // alone decides (see CanDescend) probes the hint and its neighbour as usual
  // and then finishes by descending that skip list instead of bisecting by
  // position.
  // DescentKey is the key's order key when the descended list keeps keys of
  // the same kind (0 otherwise).
  void HintedSearch(TVyxRecord* Key, TVyxLocateOptions LocateOptions, TVyxCompareOptions CompareOptions, int& Index,
                    bool& Found, TUnrolledSkipList* Descent, uint64_t DescentKey = 0);
  // Whether every way of bisecting gives the same answer: rows equal to the key
  // are impossible (RowID breaks ties, or a checked primary key compared in
  // full) or the first or last of them is asked for; and reading the compare
  // columns has no side effects whose order could show.
  bool CanDescend(TVyxLocateOptions LocateOptions, TVyxCompareOptions CompareOptions) const;

  // While a storage searches by key for a record whose update is being
  // confirmed, the record reads its previous values (the storage still holds
  // it at their place).
  using TPreviousValues = TVyxRecord::TPreviousValues;

  bool CachedFind(TVyxRecord* Record, int& Position) const {
    if (!CacheValid || CacheRowID != Record->RowID()) return false;
    Position = CacheRecNo;
    return true;
  }
  int RememberFind(TVyxRecord* Record, int Position) {
    CacheRowID = Record->RowID();
    CacheRecNo = Position;
    CacheValid = true;
    return Position;
  }

  TVyxView* fOwner = nullptr;
  int fSearchHint = 0;
  uint32_t CacheRowID = kNoRowID;
  int CacheRecNo = -1;
  bool CacheValid = false;
};

class TVyxViewStorageSkip : public TVyxViewStorage {
public:
  TVyxViewStorageSkip();
  ~TVyxViewStorageSkip() override;
  TVyxViewRecords* Records() override;
  void Clear() override;
  void Append(TVyxRecord* Record) override;
  void Insert(int Position, TVyxRecord* Record) override;
  void Delete(int Position) override;
  void Switch(int OldPosition, int NewPosition) override;
  int Find(TVyxRecord* Record) override;
  void Search(TVyxRecord* Key, TVyxLocateOptions LocateOptions, TVyxCompareOptions CompareOptions, int& Index,
              bool& Found) override;
  void Sort(TVyxCompareOptions Options, bool Rebuild) override;
  bool SortDistinct(TVyxCompareOptions Options, bool Rebuild) override;
  void Prepared() override;
  void Renew(int Position) override;

private:
  // Walks the rows once; true when every row sorts before its successor, so the
  // sort would keep them as they are. Distinct: no neighbours were equal but
  // for their RowIDs.
  bool InSortOrder(bool& Distinct);
  // Keeps the list's order keys made the way the view orders now: switched on,
  // off, or computed again when the order changed.
  void FollowOrderKeys();
  // The key of Key for a search with these options, 0 when keys cannot serve it.
  uint64_t SearchKey(TVyxRecord* Key, TVyxCompareOptions CompareOptions);
  static uint64_t StoredKey(const void* Context, void* Item);

  table::TOrderKeyPlan fKeyPlan;

  std::unique_ptr<TVyxViewRecords> fRecords;
  TUnrolledSkipList* fItems = nullptr;  // owned by fRecords
};

class TVyxViewStorageList : public TVyxViewStorage {
public:
  TVyxViewStorageList();
  ~TVyxViewStorageList() override;
  TVyxViewRecords* Records() override;
  void Clear() override;
  void Append(TVyxRecord* Record) override;
  void Insert(int Position, TVyxRecord* Record) override;
  void Delete(int Position) override;
  void Switch(int OldPosition, int NewPosition) override;
  int Find(TVyxRecord* Record) override;
  void Sort(TVyxCompareOptions Options, bool Rebuild) override;
  void Prepared() override;

private:
  struct Pair {
    uint32_t RowID;
    int32_t Position;
  };
  std::unique_ptr<TVyxViewRecords> fRecords;
  TVyxRecordList* fItems = nullptr;  // owned by fRecords
  std::vector<Pair> fIndices;        // TVyxRecordIndices: capacity is its size
};

class TVyxViewStorageTree : public TVyxViewStorage {
public:
  explicit TVyxViewStorageTree(int BucketCount = 1024);
  ~TVyxViewStorageTree() override;
  TVyxViewRecords* Records() override;
  void Clear() override;
  void Append(TVyxRecord* Record) override;
  void Insert(int Position, TVyxRecord* Record) override;
  void Delete(int Position) override;
  void Switch(int OldPosition, int NewPosition) override;
  int Find(TVyxRecord* Record) override;
  void Sort(TVyxCompareOptions Options, bool Rebuild) override;

private:
  std::unique_ptr<TVyxViewRecords> fRecords;
  TCartesianTree* fItems = nullptr;  // owned by fRecords
  std::unique_ptr<TCardinalHash> fNodes;
  // Rows were placed by position during the current build (the walk of a
  // source view), so a sort cannot rely on Append having ordered them.
  bool fPlacedByPosition = false;
};

class TVyxViewStorageLite : public TVyxViewStorage {
public:
  TVyxViewStorageLite();
  ~TVyxViewStorageLite() override;
  TVyxViewRecords* Records() override;
  void Clear() override;
  void Append(TVyxRecord* Record) override;
  void Insert(int Position, TVyxRecord* Record) override;
  void Delete(int Position) override;
  void Switch(int OldPosition, int NewPosition) override;
  int Find(TVyxRecord* Record) override;
  void Sort(TVyxCompareOptions Options, bool Rebuild) override;

private:
  std::unique_ptr<TVyxViewRecords> fRecords;
  TSmartList* fItems = nullptr;  // owned by fRecords
};

// The default factory: a skip-list storage whatever the count.
class TVyxStorageFactory : public IVyxStorageFactory, public rtl::RefCounted {
public:
  virtual int ExpectedCount(TVyxTable* Table);
  TVyxViewStorage* CreateStorage(TVyxTable* Table) override;
};

}  // namespace table
