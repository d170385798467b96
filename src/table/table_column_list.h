// The column list of a table: lays the columns out into the packed row image
// (null area, even offsets, slot sizes, delayed stamps), summarises what the
// columns need in one occurrence set, refuses structure changes of a table that
// holds rows, and keeps the references by which rows point at master rows.
#pragma once

#include "rtl/ref.h"
#include "table/column.h"
#include "table/data_types.h"
#include "table/row_image.h"

#include <exception>
#include <memory>
#include <vector>

namespace table {

class TVyxRecord;
class TVyxStringList;
class TVyxTable;

class TVyxTableColumnList : public TVyxColumnList {
public:
  explicit TVyxTableColumnList(TVyxTable* aTable);
  ~TVyxTableColumnList() override;

  void Broadcast(TNotification& N) override;
  void Notification(TNotification& N) override;
  // "Table.Column" in "NameNotFound" texts.
  QString ItemName(const QString& Name) const override;
  // Through the name index, which holds reference columns too.
  TVyxColumn* Find(const QString& Name) const override;

  void Add(TVyxColumn* Column);
  // Adopts a column: one the list refuses is freed, its error passing on.
  TVyxColumn* Add(VyxPtr<TVyxColumn> Column);
  TVyxColumn* Add(const QString& Name, TVyxDataType DataType);
  // A foreign-key column.
  TVyxColumn* Add(const QString& Name, const QString& MasterTable, const QString& MasterField);
  // A lookup: SourceField becomes a lookup key and the new column its reference.
  TVyxColumn* Add(const QString& Name, const QString& LookupTable, const QString& SourceField,
                  const QString& LookupField, const QString& ResultField);

  int RecordSize() const { return fRecordSize; }
  int NullBytes() const { return fNullBytes; }
  TVyxOccurences Occurences() const { return fOccurences; }
  const rtl::Ref<table::IExpressionProvider>& Provider() const { return fProvider; }
  TVyxTable* Table() const { return fTable; }

  // ---- row images ----
  uint8_t* AllocImage() const;
  // The record size, or less with mtoStripNulls and trailing null columns.
  int StoredSize(const uint8_t* Image) const;
  // The size up to the last column that is not a strippable null, whatever the
  // options say now: what copies and frees may read of an image that was
  // perhaps shrunk under an earlier setting.
  int KeptSize(const uint8_t* Image) const;
  // Reallocates an image to its stored size when that is smaller.
  uint8_t* ShrinkImage(uint8_t* Image) const;
  // Whether any image was shrunk since the layout was made.
  bool ShrunkAny() const { return fShrunkAny; }
  // Reallocates a shrunk image back to the record size, the tail zero-filled.
  uint8_t* ExpandImage(uint8_t* Image) const;
  // Stored size copied, the rest zero-filled; memo texts and custom values shared.
  uint8_t* CopyImage(const uint8_t* Source) const;
  // Releases memo texts and custom values inside the stored size, then the memory.
  void FreeImage(uint8_t* Image) const;
  // Releases memo texts and custom values inside the stored size and clears
  // their slots; the memory stays (an image that lives inside its record).
  void ReleaseValues(uint8_t* Image) const;
  // The null bit of a column (see row_image.h).
  static bool IsNull(const uint8_t* Image, const TVyxColumn* Column) { return row_image::IsNull(Image, Column); }
  static void SetNull(uint8_t* Image, const TVyxColumn* Column, bool Null) { row_image::SetNull(Image, Column, Null); }

  // ---- references ----
  // The reference slot a column reads through: the column's own for a
  // reference or a virtual key.
  static bool IsShortReference(const TVyxColumn* Column) { return row_image::IsShortReference(Column); }
  static int ReferencePosition(const uint8_t* Image, const TVyxColumn* Column) {
    return row_image::ReferencePosition(Image, Column);
  }
  void MarkUnresolved(uint8_t* Image, const TVyxColumn* Reference) const;
  // Zeroes the reference and marks the reference column null.
  static void ZeroReference(uint8_t* Image, const TVyxColumn* Reference);
  // Stores a found master row position and RowID, marked not null; a short
  // reference beyond 0xFFFE raises "StaticLookupLong".
  void StoreReference(uint8_t* Image, const TVyxColumn* Reference, int Position, uint32_t RowID) const;
  // Whether a stored reference is in range and, when normal, still names the
  // row with the RowID it was set for; Row receives that master row.
  static bool ValidReference(const uint8_t* Image, const TVyxColumn* Column, TVyxRecord*& Row);
  // At a key write: keeps the reference when the master row it points at still
  // holds the key (a normal reference takes that row's RowID again).
  static bool KeepReference(uint8_t* Image, const TVyxColumn* Reference, const void* Data, int Size);
  // The master row position holding the value in the master field, or -1;
  // RowID receives that row's RowID.
  int ResolveLookupKey(TVyxColumn* Column, const void* Data, int Size, uint32_t& RowID);

  void Rebuild();

private:
  friend class TVyxTable;

  void ComputeOccurences(TVyxColumn* Column);
  TVyxTable* FindMasterTable(const QString& Name) const;
  // Takes a column out again when its insertion failed after it entered the list.
  void Withdraw(TVyxColumn* Column);
  void CheckStructureChange();

  std::unique_ptr<TVyxStringList> fNames;
  int fNullOffset = 0;
  int fNullBytes = 0;
  TVyxOccurences fOccurences;
  rtl::Ref<table::IExpressionProvider> fProvider;
  int fRecordSize = 0;
  TVyxTable* fTable;
  // Columns whose slot holds a counted value (memo text, custom interface):
  // the only ones an image copy or free must visit.
  std::vector<TVyxColumn*> fCountedSlots;
  // The columns in the order their slots lie in the image (a reference after
  // its key, not the column order); a reference sharing its key's slot is left
  // out. Trailing nulls are stripped along this order.
  std::vector<TVyxColumn*> fLayoutOrder;
  bool fWithdrawing = false;
  // The first refusal met while a layout is made, raised when it is complete.
  std::exception_ptr fLayoutError;
  mutable bool fShrunkAny = false;
};

}  // namespace table
