// Records: one row of a table in a packed image, created detached, inserted
// into the table's record list where it gets its RowID, and changed through
// Edit, writes into a proposed copy, and Post or Cancel. Typed access by
// column, index or name; null handling; old values; formatting; comparison.
// The table's record list keeps the rows in RowID order.
#pragma once

#include "rtl/variant.h"
#include "table/data_types.h"
#include "table/item.h"

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

namespace table {

class TVyxColumn;
class TVyxTable;
class TVyxRecordPool;
class TUnrolledSkipList;

inline constexpr uint32_t kNoRowID = 0xFFFFFFFFu;

using TVyxRecordFlags = table::TEnumSet<TVyxRecordFlag, uint8_t>;
using TVyxCompareOptions = table::TEnumSet<TVyxCompareOption, uint8_t>;

// Positional values: one per column in column order; an empty element leaves
// the column unchanged, a null element stores null. (TVyxValues is the value
// list of a parameter, a different thing.)
using TVyxPositionalValues = std::initializer_list<rtl::Variant>;

// The image pair. While the row is paged out the place of Original holds the
// row's offset in the page file.
union TVyxOriginal {
  uint8_t* Image;
  int64_t FileOffs;
};
struct TVyxBuffer {
  TVyxOriginal Original{nullptr};
  uint8_t* Proposed = nullptr;
};

class TVyxRecord : public TVyxItem {
public:
  ~TVyxRecord() override;

  TVyxRecordState State() const { return fRowState; }
  TVyxRecordState OldState() const { return fOldState; }
  int Decimals() const { return fDecimals; }
  void SetDecimals(int Value) { fDecimals = static_cast<int8_t>(Value); }
  TVyxRecordFlags RowFlags() const { return fRowFlags; }
  // rfSwapped keeps its value; announces acStatusChanged and marks the table modified.
  void SetRowFlags(TVyxRecordFlags Value);
  uint32_t RowID() const { return fRowID; }
  TVyxTable* Table() const { return fTable; }

  void Edit();
  void Post();
  void Cancel();
  void Delete();
  void SetValues(const std::vector<rtl::Variant>& Values);
  void SetValues(TVyxPositionalValues Values) { SetValues(std::vector<rtl::Variant>(Values)); }

  int Compare(TVyxColumn* Column, TVyxRecord* Peer, TVyxCompareOptions Options);
  void CopyValueC(TVyxColumn* TargetColumn, TVyxRecord* SourceRow, TVyxColumn* SourceColumn);
  bool SameValueC(TVyxColumn* TargetColumn, TVyxRecord* SourceRow, TVyxColumn* SourceColumn);

  // Raw access to the stored bytes: true when not null. Size -1 with false
  // marks an unresolved lookup.
  bool GetDataP(TVyxColumn* Column, const void*& Data, int& Size);
  void SetDataP(TVyxColumn* Column, const void* Data, int Size);

  rtl::Variant GetDataC(TVyxColumn* Column);
  rtl::Variant GetDataI(int Index);
  rtl::Variant GetDataN(const QString& Name);
  void SetDataC(TVyxColumn* Column, const rtl::Variant& Value);
  void SetDataI(int Index, const rtl::Variant& Value);
  void SetDataN(const QString& Name, const rtl::Variant& Value);
  bool GetIsNullC(TVyxColumn* Column);
  bool GetIsNullI(int Index);
  bool GetIsNullN(const QString& Name);
  void SetNullC(TVyxColumn* Column);
  void SetNullI(int Index);
  void SetNullN(const QString& Name);
  rtl::Variant GetOldC(TVyxColumn* Column);
  rtl::Variant GetOldI(int Index);
  rtl::Variant GetOldN(const QString& Name);
  TVyxRecord* GetAsRowC(TVyxColumn* Column);
  TVyxRecord* GetAsRowI(int Index);
  TVyxRecord* GetAsRowN(const QString& Name);
  QString Format(TVyxColumn* Column);
  QString Format(int Index);
  QString Format(const QString& Name);

  // Defaults and calculated columns.
  void Calculate(bool Force);
  rtl::Variant CalculateColumn(TVyxColumn* Column, bool Reset);

  // While it lives, a record whose update is being confirmed (OldState
  // rsEditing) reads its previous values, as the views still hold it at their
  // place; its state comes back when it ends, also on an error. Any other
  // record reads as it is.
  class TPreviousValues {
  public:
    explicit TPreviousValues(TVyxRecord* Record);
    ~TPreviousValues();
    TPreviousValues(const TPreviousValues&) = delete;
    TPreviousValues& operator=(const TPreviousValues&) = delete;

  private:
    TVyxRecord* fRecord;
    TVyxRecordState fState;
    bool fSwitched;
  };

  // One of the temporary states (defaults, calculation, forced value) for the
  // life of the object; both states come back when it ends, also on an error.
  class TTemporaryState {
  public:
    TTemporaryState(TVyxRecord* Row, TVyxRecordState State) : fRow(Row), fBefore(Row->fOldState) {
      Row->fOldState = Row->fRowState;
      Row->fRowState = State;
    }
    ~TTemporaryState() {
      fRow->fRowState = fRow->fOldState;
      fRow->fOldState = fBefore;
    }
    TTemporaryState(const TTemporaryState&) = delete;
    TTemporaryState& operator=(const TTemporaryState&) = delete;

  private:
    TVyxRecord* fRow;
    TVyxRecordState fBefore;
  };

  // The image a read uses now (Original through the pager when paged out).
  uint8_t* CurrentImage();
  const TVyxBuffer& Buffer() const { return fBuffer; }

  // A table allocates each record together with room for one image right after
  // it: the image a row starts with and keeps while it is in the table. A
  // comparison then reads the record and its values from one place instead of
  // two separate allocations. Edit copies and pages read back stay separate.
  // The block comes from Pool when one is given (the table's record pool).
  struct TImageRoom {
    size_t Bytes;
    TVyxRecordPool* Pool = nullptr;
  };
  static void* operator new(size_t Size, TImageRoom Room);
  static void operator delete(void* Block, TImageRoom Room);
  // A freed record gives its block back to where it came from, which only the
  // record itself can tell: the pool is found through its table before the
  // record is destroyed.
  static void operator delete(TVyxRecord* Row, std::destroying_delete_t);
  // The block size a record with an inline image of ImageBytes takes.
  static size_t BlockBytes(size_t ImageBytes);
  // The image held in the record's own allocation, nullptr when it has none.
  uint8_t* InlineImage() { return fHasInlineImage ? fImageRoom : nullptr; }

protected:
  friend class TVyxTable;
  friend class TVyxTableRecordList;
  // The pager swaps the images in and out; a snapshot load sets the flags of a
  // detached row without announcing them.
  friend class TVyxSwapper;
  friend class TVyxSnapshotAccess;
  // A view forces its locator's state around a search by values.
  friend class TVyxView;

  // Only tables make records (NewRow).
  explicit TVyxRecord(TVyxTable* aTable);
  void BeforeDestruction() override;

  // The image a write goes to after the state and read-only checks; nullptr
  // when there is none.
  uint8_t* WriteImage(TVyxColumn* Column);
  // Not-null columns, then the primary key (at Post and before insertion).
  void CheckConstraints();
  // The checks of Delete and of the record list's Delete.
  void CheckDelete();
  void ApplyDefaults();
  // Every delayed value of a new row counts as stale.
  void StampDelayedStale();
  // Brings a delayed calculated value up to the table's version.
  void RefreshDelayed(TVyxColumn* Column, uint8_t* Image);
  // A not-stored calculated value converted into a scratch area.
  bool ReadNotStored(TVyxColumn* Column, const void*& Data, int& Size);
  // Reads through a reference or a virtual key: the master row's value, or
  // with RowItself the master row (Data) itself.
  bool ReadReference(TVyxColumn* Column, uint8_t* Image, const void*& Data, int& Size, bool RowItself);
  // During a Post: whether a trigger column differs between the two images.
  bool TriggerChanged(TVyxColumn* Trigger);
  void FreeImages();
  // Frees an image of this record; the inline image only lets its counted values go.
  void DropImage(uint8_t* Image);

  // The small fields fill the tail of the item's own fields, so that the
  // header ends at 48 bytes and the inline image follows at once: a row of a
  // 192-byte image then fills a 240-byte pool block exactly. The states take
  // three bits each (eight values).
  TVyxRecordState fRowState : 3 = rsDetached;
  TVyxRecordState fOldState : 3 = rsDetached;
  // Set by the table that made the record with room for an image.
  bool fHasInlineImage : 1 = false;
  // Whether the record's block came from its table's record pool.
  bool fPooled : 1 = false;
  int8_t fDecimals = -1;
  TVyxRecordFlags fRowFlags;
  uint32_t fRowID = kNoRowID;
  TVyxTable* fTable;
  TVyxBuffer fBuffer;

private:
  static const size_t kInlineImageOffset;
  // The inline image: as many bytes as the table asked for, from here on.
  // Images need no more than even alignment (their slots lie at even offsets
  // and are read byte-wise).
  alignas(2) uint8_t fImageRoom[];
};

// A list of records; the table's record list and a view's list storage derive from it.
class TVyxRecordList : public TVyxList {
public:
  TVyxRecordList(TVyxItem* aOwner, bool OwnsObjects) : TVyxList(aOwner, OwnsObjects, false) {}

  TVyxRecord* GetRecord(int Index) const { return static_cast<TVyxRecord*>(Get(Index)); }
  TVyxRecord* First() const { return GetRecord(0); }
  TVyxRecord* Last() const { return GetRecord(Count() - 1); }
};

enum TVyxRecordListOrder : uint8_t { rloRowID, rloMixed };

// The records of a table in RowID order, kept in an unrolled skip list.
// Get, count and the raw insert/delete go to the skip list (TVyxList's own
// array stays empty), which is why the list overrides them.
class TVyxTableRecordList : public TVyxRecordList {
public:
  explicit TVyxTableRecordList(TVyxTable* aTable);
  ~TVyxTableRecordList() override;

  void Notification(TNotification& N) override;

  void Add(TVyxRecord* Row);
  // Adopts a new row: one the list refuses is freed (leaving the list again,
  // with its delete notifications, if it had entered it), the error passing on.
  TVyxRecord* Add(VyxPtr<TVyxRecord> Row);
  TVyxRecord* Add(const std::vector<rtl::Variant>& Values);
  // Add for a table that is loading its rows in mtsMassive: the same checks and
  // the same row and table state, but without the insert notifications when no
  // observer is attached (the views are switched off and hear none of them).
  // Anything else takes Add. NotNull, when given, lists the columns that refuse
  // null, settled once by a caller during whose load no column can change.
  void AppendLoaded(TVyxRecord* Row, const std::vector<TVyxColumn*>* NotNull = nullptr);
  TVyxRecord* Find(const std::vector<rtl::Variant>& Values);
  TVyxRecord* FindRowID(uint32_t RowID);
  void Delete(int Index);
  // Takes a row out without freeing it (the row is being freed by its caller);
  // a vetoed deletion leaves it in the list.
  void RemoveRow(TVyxRecord* Row);
  void Clear() override;
  rtl::Ref<IListEnumerator> GetEnumerator(TListEnumeratorDirection Direction = ledForward);
  TVyxRecordListOrder Order() const { return fOrder; }
  TUnrolledSkipList* Items() const { return fItems.get(); }

  // TVyxList's storage replaced by the skip list.
  TVyxItem* Get(int Index) const override;
  int GetCount() const override;
  // Binary search by RowID; "How could we fall into rloMixed mode?" in mixed order.
  int IndexOf(TVyxItem* Item) const override;

protected:
  void PrepareInsert(TVyxRecord* Row);
  void ConfirmInsert(TVyxRecord* Row, int Index);
  void PrepareDelete(TVyxRecord* Row);
  void ConfirmDelete(TVyxRecord* Row);

  void SetCapacity(int NewCapacity) override {}
  void InsertItem(int Index, TVyxItem* Item) override;
  void DeleteItem(int Index) override;
  void MoveItem(int CurIndex, int NewIndex) override;
  void ClearItems() override;

private:
  std::unique_ptr<TUnrolledSkipList> fItems;
  TVyxRecordListOrder fOrder = rloRowID;
  TVyxTable* fTable;
};

}  // namespace table
