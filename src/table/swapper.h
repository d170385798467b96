// The record pager: moves the images of a table's oldest records into a
// temporary page file and brings one back when it is read. Off by default
// (MaxRecordsInMemory 0), which is how the system runs every table.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class TVyxRecord;
class TVyxTable;
namespace rtl { class TFileStream; }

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
  // The current image of a paged-out record; valid until another record is loaded.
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
  int fMaxRecordsInMemory = 0;
  int fCachedRecordsBatch = 1024;
  int fCachedRecordsCount = 0;
};
