// The record pager. Entries are appended to one owner-only temporary file and
// known only by their start; an image read back stays cached until another
// record is read, and a record in edit owns its image until Post or Cancel.
#include "table/record_pager.h"

#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "rtl/streams.h"
#include "table/column.h"
#include "table/error.h"
#include "table/record.h"
#include "table/row_image.h"
#include "table/shared_text.h"
#include "table/string_dictionary.h"
#include "table/table.h"
#include "table/table_column_list.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <vector>

namespace table {

namespace {

bool IsPagedText(const TVyxColumn* C) {
  return C->DataType() == dtMemoString && !C->IsReference() && !C->Occurences().Contains(coVirtualKey);
}

const void* SlotPointer(const uint8_t* Image, const TVyxColumn* C) {
  return row_image::PointerAt(row_image::Slot(Image, C));
}

void SetSlotPointer(uint8_t* Image, const TVyxColumn* C, const void* P) {
  row_image::SetPointerAt(row_image::Slot(Image, C), P);
}

// Writes one page-file entry of an image at Offset (at the end when below 1)
// and answers where it starts.
int64_t WriteEntry(TVyxTable* Table, uint8_t* Image, rtl::TFileStream* Stream, int64_t Offset) {
  TVyxTableColumnList* columns = Table->Columns();
  const int64_t position = Offset < 1 ? Stream->Seek(0, rtl::soEnd) : Stream->Seek(Offset, rtl::soBeginning);
  const bool strip = Table->Options().Contains(mtoStripNulls);
  const int size = strip ? columns->StoredSize(Image) : columns->RecordSize();
  if (strip) {
    const int32_t s = size;
    Stream->WriteBuffer(&s, 4);
  }
  // An image shrunk under an earlier setting holds no more than its kept size.
  const int held = columns->ShrunkAny() ? std::min(size, columns->KeptSize(Image)) : size;
  Stream->WriteBuffer(Image, held);
  if (held < size) {
    const std::vector<uint8_t> zeros(size_t(size - held));
    Stream->WriteBuffer(zeros.data(), int64_t(zeros.size()));
  }
  const TVyxOccurences occ = columns->Occurences();
  if (occ.Contains(coMemoString) || occ.Contains(coCustomData)) {
    for (int i = 0; i < columns->Count(); ++i) {
      TVyxColumn* c = columns->GetItem(i);
      if (row_image::Beyond(c, size)) break;
      if (IsPagedText(c)) {
        const void* slot = SlotPointer(Image, c);
        const table::SharedText text =
            slot && !TVyxTableColumnList::IsNull(Image, c) ? table::SharedText::FromSlot(slot) : table::SharedText();
        const int32_t length = text.Length();
        Stream->WriteBuffer(&length, 4);
        if (length > 0) Stream->WriteBuffer(text.Data(), length);
      } else if (c->DataType() == dtCustomData && c->CustomData()) {
        auto* value = static_cast<rtl::IInterface*>(const_cast<void*>(SlotPointer(Image, c)));
        c->CustomData()->WriteValue(c, value, Stream);
      }
    }
  }
  return position;
}

// Opens the page file on first use, writes the committed image and puts the
// entry's position in the image's place. The record's parts come by reference
// because only the pager itself may reach them.
void WriteOut(TVyxTable* Table, std::unique_ptr<rtl::TFileStream>& Stream, QString& FileName,
              TVyxOriginal& Original, TVyxRecordFlags& Flags, int64_t Offset, const uint8_t* InlineImage) {
  if (!Stream) {
    Stream = rtl::TFileStream::CreateTemporary();
    FileName = Stream->FileName();
  }
  uint8_t* image = Original.Image;
  const int64_t position = WriteEntry(Table, image, Stream.get(), Offset);
  // An image inside its record's allocation lets its values go but stays.
  if (image == InlineImage) Table->Columns()->ReleaseValues(image);
  else Table->Columns()->FreeImage(image);
  Original.FileOffs = position;
  Flags.Include(rfSwapped);
}

}  // namespace

TVyxSwapper::TVyxSwapper(TVyxTable* aTable) : fTable(aTable) {}

TVyxSwapper::~TVyxSwapper() { Clear(); }

void TVyxSwapper::Clear() {
  for (uint8_t** buffer : {&LastLoadedBuffer, &PreviousLoadedBuffer}) {
    if (!*buffer) continue;
    if (TVyxTableColumnList* columns = fTable->Columns()) columns->FreeImage(*buffer);
    else std::free(*buffer);
    *buffer = nullptr;
  }
  LastLoadedRecord = nullptr;
  PreviousLoadedRecord = nullptr;
  if (fStream) fStream.reset();
  if (!fFileName.isEmpty()) {
    QFile::remove(fFileName);
    fFileName.clear();
  }
}

void TVyxSwapper::AfterInsert(TVyxRecord*) {
  if (fMaxRecordsInMemory < 1) return;
  TVyxTableRecordList* records = fTable->Records();
  if (records->Count() - fCachedRecordsCount <= fMaxRecordsInMemory) return;
  for (int turn = 0; turn < fCachedRecordsBatch; ++turn) {
    if (fCachedRecordsCount >= records->Count()) break;
    TVyxRecord* record = records->GetRecord(fCachedRecordsCount);
    if (record->RowFlags().Contains(rfSwapped)) continue;
    WriteOut(fTable, fStream, fFileName, record->fBuffer.Original, record->fRowFlags, 0, record->InlineImage());
    ++fCachedRecordsCount;
  }
}

void TVyxSwapper::Forget(TVyxRecord* Record) {
  if (!Record->RowFlags().Contains(rfSwapped)) return;
  if (Record == LastLoadedRecord) {
    fTable->Columns()->FreeImage(LastLoadedBuffer);
    LastLoadedBuffer = nullptr;
    LastLoadedRecord = nullptr;
  } else if (Record == PreviousLoadedRecord) {
    fTable->Columns()->FreeImage(PreviousLoadedBuffer);
    PreviousLoadedBuffer = nullptr;
    PreviousLoadedRecord = nullptr;
  }
  --fCachedRecordsCount;
}

uint8_t* TVyxSwapper::Load(TVyxRecord* Record) {
  if (!Record->RowFlags().Contains(rfSwapped)) return Record->Buffer().Original.Image;
  if (Record == CurrentEditingRecord) return Record->fBuffer.Original.Image;
  if (Record == LastLoadedRecord) return LastLoadedBuffer;
  if (Record == PreviousLoadedRecord) {
    std::swap(LastLoadedRecord, PreviousLoadedRecord);
    std::swap(LastLoadedBuffer, PreviousLoadedBuffer);
    return LastLoadedBuffer;
  }
  TVyxTableColumnList* columns = fTable->Columns();

  if (!fStream) RaiseVyxError(QStringLiteral("StreamReadError"));
  uint8_t* image = columns->AllocImage();
  rtl::ScopeGuard unread([&] { columns->FreeImage(image); });
  fStream->Seek(Record->fBuffer.Original.FileOffs, rtl::soBeginning);
  int32_t size = columns->RecordSize();
  if (fTable->Options().Contains(mtoStripNulls)) {
    fStream->ReadBuffer(&size, 4);
    if (size < 0 || size > columns->RecordSize()) RaiseVyxError(QStringLiteral("StreamReadError"));
  }
  fStream->ReadBuffer(image, size);
  const TVyxOccurences occ = columns->Occurences();
  if (occ.Contains(coMemoString) || occ.Contains(coCustomData)) {
    // The slots came back with the addresses they had when written.
    for (int i = 0; i < columns->Count(); ++i) {
      TVyxColumn* c = columns->GetItem(i);
      if (row_image::Beyond(c, size)) break;
      if (row_image::HoldsPointer(c)) SetSlotPointer(image, c, nullptr);
    }
    for (int i = 0; i < columns->Count(); ++i) {
      TVyxColumn* c = columns->GetItem(i);
      if (row_image::Beyond(c, size)) break;
      // Every column has its entry, but a null one keeps nothing read for it:
      // its slot is not released with the image.
      const bool null = TVyxTableColumnList::IsNull(image, c);
      if (c->DataType() == dtCustomData && c->CustomData()) {
        rtl::Ref<rtl::IInterface> value = c->CustomData()->ReadValue(c, fStream.get());
        if (null) continue;
        if (value) value->AddRef();
        SetSlotPointer(image, c, value.get());
      } else if (IsPagedText(c)) {
        int32_t length = 0;
        fStream->ReadBuffer(&length, 4);
        if (length < 0 || length > c->Length()) RaiseVyxError(QStringLiteral("StreamReadError"));
        if (length > 0 && null) {
          fStream->Seek(length, rtl::soCurrent);
        } else if (length > 0) {
          std::vector<char> bytes(static_cast<size_t>(length));
          fStream->ReadBuffer(bytes.data(), length);
          table::SharedText text = fTable->Strings()->InternString(c, bytes.data(), length);
          SetSlotPointer(image, c, text.Detach());
        }
      }
    }
  }
  unread.Cancel();
  // Only the older of the two cached images goes: the caller may still hold
  // values of the last one (the other side of a comparison).
  columns->FreeImage(PreviousLoadedBuffer);
  PreviousLoadedRecord = LastLoadedRecord;
  PreviousLoadedBuffer = LastLoadedBuffer;
  LastLoadedRecord = Record;
  LastLoadedBuffer = image;
  return image;
}

void TVyxSwapper::BeginEdit(TVyxRecord* Record) {
  if (!Record->RowFlags().Contains(rfSwapped)) return;
  VYX_ASSERT(!CurrentEditingRecord || CurrentEditingRecord == Record, "Cannot edit more than one cached record");
  const int64_t offset = Record->fBuffer.Original.FileOffs;
  uint8_t* image = Load(Record);
  CurrentEditingOffset = offset;
  Record->fBuffer.Original.Image = image;
  Record->fBuffer.Proposed = nullptr;
  CurrentEditingRecord = Record;
  LastLoadedRecord = nullptr;
  LastLoadedBuffer = nullptr;
}

void TVyxSwapper::CancelEdit(TVyxRecord* Record) {
  if (!Record->RowFlags().Contains(rfSwapped)) return;
  VYX_ASSERT(Record == CurrentEditingRecord, "Should always match!");
  fTable->Columns()->FreeImage(Record->fBuffer.Original.Image);
  Record->fBuffer.Original.FileOffs = CurrentEditingOffset;
  CurrentEditingRecord = nullptr;
  CurrentEditingOffset = -1;
}

void TVyxSwapper::EndEdit(TVyxRecord* Record) {
  if (!Record->RowFlags().Contains(rfSwapped)) return;
  VYX_ASSERT(Record == CurrentEditingRecord, "Should always match!");
  const TVyxOccurences occ = fTable->Columns()->Occurences();
  // Texts, custom values and stripped images change an entry's length: such an
  // entry goes to the end rather than over the one that follows it.
  const bool appended =
      occ.Contains(coMemoString) || occ.Contains(coCustomData) || fTable->Options().Contains(mtoStripNulls);
  WriteOut(fTable, fStream, fFileName, Record->fBuffer.Original, Record->fRowFlags,
           appended ? 0 : CurrentEditingOffset, Record->InlineImage());
  CurrentEditingRecord = nullptr;
  CurrentEditingOffset = -1;
}

int64_t TVyxSwapper::CacheFileSize() const { return fStream ? fStream->Size() : 0; }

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

bool ReadsPagedOutRows(const TVyxTable* Table, const TVyxColumn* Column) {
  auto pages = [](const TVyxTable* T) { return T && T->Swapper() && T->Swapper()->CachedRecordsCount() > 0; };
  if (pages(Table)) return true;
  // A chain of references is short; the bound only guards against a cycle.
  for (int depth = 0; Column && Column->IsReference() && depth < 16; ++depth) {
    if (pages(Column->MasterTable())) return true;
    Column = Column->MasterField();
  }
  return false;
}

}  // namespace table
