// The record pager: moves the images of a table's oldest records into a
// temporary page file and brings one back when it is read. Off by default
// (MaxRecordsInMemory 0), which is how the system runs every table.
// Reads go through one cache per table and serve one thread at a time.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

namespace rtl { class TFileStream; }

namespace table {

class TVyxColumn;
class TVyxRecord;
class TVyxTable;

class TVyxSwapper {
public:
  explicit TVyxSwapper(TVyxTable* aTable);
  ~TVyxSwapper();
  TVyxSwapper(const TVyxSwapper&) = delete;
  TVyxSwapper& operator=(const TVyxSwapper&) = delete;

  void Clear();
  // Called by the record list after an insert was announced.
  void AfterInsert(TVyxRecord* Record);
  // Called after a record was deleted.
  void Forget(TVyxRecord* Record);
  // The current image of a paged-out record. It stays valid while one other
  // record is loaded (a comparison holds two rows' values at once) and goes
  // when a third one is.
  uint8_t* Load(TVyxRecord* Record);
  void BeginEdit(TVyxRecord* Record);
  void CancelEdit(TVyxRecord* Record);
  void EndEdit(TVyxRecord* Record);

  const QString& CacheFileName() const { return fFileName; }
  int64_t CacheFileSize() const;
  int CachedRecordsBatch() const { return fCachedRecordsBatch; }
  void SetCachedRecordsBatch(int Value);
  int CachedRecordsCount() const { return fCachedRecordsCount; }
  int MaxRecordsInMemory() const { return fMaxRecordsInMemory; }
  void SetMaxRecordsInMemory(int Value);

private:
  QString fFileName;
  TVyxTable* fTable;
  std::unique_ptr<rtl::TFileStream> fStream;
  TVyxRecord* CurrentEditingRecord = nullptr;
  int64_t CurrentEditingOffset = 0;
  TVyxRecord* LastLoadedRecord = nullptr;
  uint8_t* LastLoadedBuffer = nullptr;
  // The record loaded before the last one, kept so that the image handed out
  // for it survives the next load.
  TVyxRecord* PreviousLoadedRecord = nullptr;
  uint8_t* PreviousLoadedBuffer = nullptr;
  int fMaxRecordsInMemory = 0;
  int fCachedRecordsBatch = 1024;
  int fCachedRecordsCount = 0;
};

// Whether reading Table's rows, or the master rows that the reference Column
// reads through, may go to a page file. Such reads share their pager's cache,
// so they must not run on several threads at once.
bool ReadsPagedOutRows(const TVyxTable* Table, const TVyxColumn* Column = nullptr);

}  // namespace table
