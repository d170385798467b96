// The pager as every table runs it today: MaxRecordsInMemory 0, so nothing is
// ever paged out and every record keeps its image in memory. The calls the
// record paths make are kept so that the paging can come in behind them.
#include "table/swapper.h"

#include "rtl/streams.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/vyx_error.h"

#include <QFile>

TVyxSwapper::TVyxSwapper(TVyxTable* aTable) : fTable(aTable) {}

TVyxSwapper::~TVyxSwapper() { Clear(); }

void TVyxSwapper::Clear() {
  if (LastLoadedBuffer) {
    if (TVyxTableColumnList* columns = fTable->Columns()) columns->FreeImage(LastLoadedBuffer);
    else std::free(LastLoadedBuffer);
    LastLoadedBuffer = nullptr;
  }
  LastLoadedRecord = nullptr;
  if (fStream) fStream.reset();
  if (!fFileName.isEmpty()) {
    QFile::remove(fFileName);
    fFileName.clear();
  }
}

void TVyxSwapper::AfterInsert(TVyxRecord*) {}

void TVyxSwapper::Forget(TVyxRecord* Record) {
  if (Record == LastLoadedRecord) LastLoadedRecord = nullptr;
}

uint8_t* TVyxSwapper::Load(TVyxRecord* Record) { return Record->Buffer().Original.Image; }

void TVyxSwapper::BeginEdit(TVyxRecord*) {}
void TVyxSwapper::CancelEdit(TVyxRecord*) {}
void TVyxSwapper::EndEdit(TVyxRecord*) {}

int64_t TVyxSwapper::CacheFileSize() const { return 0; }

void TVyxSwapper::SetCachedRecordsBatch(int Value) {
  fTable->CheckRestructure();
  fCachedRecordsBatch = Value;
}

void TVyxSwapper::SetMaxRecordsInMemory(int Value) {
  if (Value == fMaxRecordsInMemory) return;
  if (Value < fTable->Records()->Count() - fCachedRecordsCount)
    throw EVyxError(QStringLiteral("MaxRecordsInMemory can not be lowered"));
  fMaxRecordsInMemory = Value;
}
