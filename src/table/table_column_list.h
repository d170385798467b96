// The column list of a table: lays the columns out into the packed row image
// (null area, even offsets, slot sizes, delayed stamps), summarises what the
// columns need in one occurrence set, refuses structure changes of a table that
// holds rows, and keeps the references by which rows point at master rows.
#pragma once

#include "rtl/ref.h"
#include "table/column.h"
#include "table/data_types.h"

#include <memory>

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
  // Reallocates an image to its stored size when that is smaller.
  uint8_t* ShrinkImage(uint8_t* Image) const;
  // Stored size copied, the rest zero-filled; memo texts and custom values shared.
  uint8_t* CopyImage(const uint8_t* Source) const;
  // Releases memo texts and custom values inside the stored size, then the memory.
  void FreeImage(uint8_t* Image) const;
  static bool IsNull(const uint8_t* Image, const TVyxColumn* Column);
  static void SetNull(uint8_t* Image, const TVyxColumn* Column, bool Null);

  // ---- references ----
  void MarkUnresolved(uint8_t* Image, const TVyxColumn* Reference) const;
  // The master row position holding the value in the master field, or -1;
  // RowID receives that row's RowID.
  int ResolveLookupKey(TVyxColumn* Column, const void* Data, int Size, uint32_t& RowID);

  void Rebuild();

private:
  void ComputeOccurences(TVyxColumn* Column);
  TVyxTable* FindMasterTable(const QString& Name) const;

  std::unique_ptr<TVyxStringList> fNames;
  int fNullOffset = 0;
  int fNullBytes = 0;
  TVyxOccurences fOccurences;
  rtl::Ref<table::IExpressionProvider> fProvider;
  int fRecordSize = 0;
  TVyxTable* fTable;
};
