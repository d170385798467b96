// The multiple selection of a table-bound grid: the rows the user marked,
// held as rows so that the selection survives re-sorting and refreshing.
// Grids address it by position through their view; actions read its rows.
#pragma once

#include "rtl/ref.h"
#include "table/containers/pointer_set.h"
#include "table/table.h"

namespace table {

class TVyxViewLink;
class TVyxRecord;
class TVyxView;

class IZarelBookmarks : public virtual rtl::IInterface {
public:
  virtual void Clear() = 0;
  virtual bool Contains(int Index) = 0;
  virtual int Count() = 0;
  virtual void Append(int Index) = 0;
  virtual void Remove(int Index) = 0;
  virtual void Update() = 0;
  virtual void Reserve(int HintSize) = 0;
};

// Its lifetime belongs to the grid; the table's references do not count.
class TVyxGridBookmarks : public IZarelBookmarks, public IVyxSexton {
public:
  explicit TVyxGridBookmarks(TVyxViewLink* aLink);
  ~TVyxGridBookmarks() override;

  void Clear() override;
  int Count() override { return fList.Count(); }
  // Positions of the link's view; they do nothing without an actual view.
  bool Contains(int Index) override;
  void Append(int Index) override;
  void Remove(int Index) override;
  bool Contains(TVyxRecord* R) { return R && fList.Contains(R); }
  // A row of another table than the rows already marked is not taken.
  void Append(TVyxRecord* R);
  void Remove(void* Item) { fList.Remove(Item); }
  // In the set's own order, not the grid's.
  TVyxRecord* GetItem(int Index) { return static_cast<TVyxRecord*>(fList.GetItem(Index)); }
  // Drops the rows the view no longer holds; every row without a usable view.
  void Update() override;
  void Reserve(int HintSize) override { fList.SetSize(HintSize); }

  // A row its table frees leaves the set at once, so no reader meets it;
  // a table that goes takes all its rows with it.
  void SubjectDestroyed(void* Sender) override;
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}

private:
  TVyxView* UsableView() const;
  // Follows the table of the link's view, which the link may change.
  void Watch();
  void WatchTable(TVyxTable* Table);

  TVyxViewLink* fLink;
  TPointerSet fList;
  TVyxTable* fWatched = nullptr;
};

}  // namespace table
