/*
 * Keeps a row's values in up to two images, Original for the committed values and Proposed for a
 * detached or edited row, and lets the row state decide which one CurrentImage hands out. Reads by
 * type, name or index end in GetDataP and writes in SetDataP, apart from columns computed on the
 * spot. Edit copies Original to Proposed, Post trades the two and Cancel drops the copy. The
 * table's record list moves a row between detached and regular in its insert and delete
 * notifications, gives out RowIDs and then lets the pager follow. Its searches by RowID depend on
 * the RowIDs rising along the list.
 */
#include "table/record.h"
#include "table/row_image.h"

#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/containers/skip_list.h"
#include "table/containers/skip_list_bound.h"
#include "table/error.h"
#include "table/record_pager.h"
#include "table/record_pool.h"
#include "table/shared_text.h"
#include "table/string_dictionary.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <exception>

namespace table {

namespace {

constexpr const char* kMixedOrder = "How could we fall into rloMixed mode?";
constexpr const char* kMoveRefused = "Wow! Should never happen!";
constexpr const char* kStaticDelete = "Not allowed to delete records from mtoStaticData table %s";
constexpr const char* kNoPrimaryKey = "%s has no primary key";

// Passes on the two options that change how values compare; the others do not reach CompareData.
TVyxCompareModes ModesOf(TVyxCompareOptions Options) {
  TVyxCompareModes modes;
  if (Options.Contains(coNoCase)) modes.Include(coNoCase);
  if (Options.Contains(coPartial)) modes.Include(coPartial);
  return modes;
}

// Whether an edit left every primary-key value as it was, byte for byte. The
// row then still holds a key no other row holds, so Post can leave out the
// search for another one. Only plain stored columns are judged here; anything
// else (a paged-out row, a computed or referenced key, a shared text) counts
// as changed and is searched for as usual.
bool PrimaryKeyUnchanged(const TVyxRecord* Row, TVyxView* Primary) {
  // A row not being edited has no earlier key to compare with, and a swapped one would first have
  // to be paged in.
  if (Row->State() != rsEditing || Row->RowFlags().Contains(rfSwapped)) return false;
  const uint8_t* before = Row->Buffer().Original.Image;
  const uint8_t* after = Row->Buffer().Proposed;
  TVyxOrderColumnList* keys = Primary->Columns();
  // Without key columns the loop would compare nothing and report an unchanged key, so this case
  // counts as changed.
  if (!before || !after || keys->Count() == 0) return false;
  for (int i = 0; i < keys->Count(); ++i) {
    const TVyxColumn* column = keys->GetItem(i);
    if (column->ReadsSpecially()) return false;
    const bool null = TVyxTableColumnList::IsNull(before, column);
    if (null != TVyxTableColumnList::IsNull(after, column)) return false;
    if (null) continue;
    const uint8_t* a = row_image::Slot(before, column);
    const uint8_t* b = row_image::Slot(after, column);
    // A negative size marks a value that cannot be judged by its bytes. A text that differs in
    // case alone also counts as changed, even under a caseless key; that costs one search and
    // cannot hide a duplicate.
    const int bytes = row_image::ValueBytes(column, a);
    if (bytes < 0 || bytes != row_image::ValueBytes(column, b)) return false;
    if (std::memcmp(a, b, size_t(bytes)) != 0) return false;
  }
  return true;
}

// Trades the contents of two images of Bytes each.
void SwapImageBytes(uint8_t* A, uint8_t* B, size_t Bytes) {
  // The small buffer saves an allocation while a row is being posted. An image of 150 bytes goes
  // over in pieces of 64, 64 and 22; the two images must not overlap.
  uint8_t chunk[64];
  for (size_t done = 0; done < Bytes; done += sizeof chunk) {
    const size_t n = std::min(sizeof chunk, Bytes - done);
    std::memcpy(chunk, A + done, n);
    std::memcpy(A + done, B + done, n);
    std::memcpy(B + done, chunk, n);
  }
}

// Compares instead of subtracting, since the difference of two unsigned 32-bit numbers may not fit
// in an int: 3000000000 - 1 would turn negative and reverse the order.
int CompareRowIDs(void* Item1, void* Item2) {
  const uint32_t a = static_cast<TVyxRecord*>(Item1)->RowID();
  const uint32_t b = static_cast<TVyxRecord*>(Item2)->RowID();
  return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

// Slots are addressed by offsets that hold for one table's images, so a column of another table
// would read or overwrite unrelated bytes. The test of Column inside the message lets a null
// column be reported as well.
#define VYX_CHECK_OWN(Column, Operation)                                                                   \
  VYX_ASSERT((Column) && (Column)->Owner() == fTable->Columns(),                                             \
             rtl::Format("%s." Operation "(%s.%s)", fTable->Name(), ColumnTableName(Column),               \
                         (Column) ? (Column)->Name() : QString()))

// ---- TVyxRecord ----------------------------------------------------------------

TVyxRecord::TVyxRecord(TVyxTable* aTable) : TVyxItem(nullptr), fTable(aTable) {}

TVyxRecord::~TVyxRecord() { FreeImages(); }

// Where the image room starts. The record is not standard-layout (it has a
// vtable), for which the compiler still gives the offset of a data member.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const size_t TVyxRecord::kInlineImageOffset = offsetof(TVyxRecord, fImageRoom);
#pragma GCC diagnostic pop

static_assert(rsOriginal < 8, "a record keeps its states in three bits each");
static_assert(alignof(TVyxRecord) <= TVyxRecordPool::kAlignment, "pool blocks are aligned for a record");

// The image room can begin before the end of the object, in its tail padding, so for a small image
// the sum may be less than the object itself; the larger of the two is taken.
size_t TVyxRecord::BlockBytes(size_t ImageBytes) { return std::max(sizeof(TVyxRecord), kInlineImageOffset + ImageBytes); }

void* TVyxRecord::operator new(size_t Size, TImageRoom Room) {
  const size_t bytes = std::max(Size, kInlineImageOffset + Room.Bytes);
  if (Room.Pool) return Room.Pool->Allocate(bytes);
  void* block = std::malloc(bytes);
  if (!block) throw std::bad_alloc();
  return block;
}

// The language calls this form when the constructor raises after the matching operator new. An
// ordinary delete goes to the destroying form below, which has to find out for itself where the
// block came from.
void TVyxRecord::operator delete(void* Block, TImageRoom Room) {
  if (Room.Pool) Room.Pool->Release(Block);
  else std::free(Block);
}

void TVyxRecord::operator delete(TVyxRecord* Row, std::destroying_delete_t) {
  // Read before the destructor runs, since the row's fields are gone afterwards. A destroying
  // delete is needed because the row alone knows whether its block belongs to the pool or to the
  // heap.
  TVyxRecordPool* pool = Row->fPooled ? &Row->fTable->fRecordPool : nullptr;
  Row->~TVyxRecord();
  if (pool) pool->Release(Row);
  else std::free(Row);
}

void TVyxRecord::DropImage(uint8_t* Image) {
  if (!Image) return;
  TVyxTableColumnList* columns = fTable ? fTable->Columns() : nullptr;
  if (Image == InlineImage()) {
    // The inline image is part of the row's own block: the values it counts are released, but its
    // memory goes with the row.
    if (columns) columns->ReleaseValues(Image);
    return;
  }
  if (columns) columns->FreeImage(Image);
  else std::free(Image);
}

void TVyxRecord::FreeImages() {
  // The committed image of a swapped row is reached through the pager, so there is no pointer here
  // to free. An edit has been cancelled by BeforeDestruction before this point.
  if (fRowFlags.Contains(rfSwapped)) return;
  uint8_t* original = fBuffer.Original.Image;
  uint8_t* proposed = fBuffer.Proposed;
  fBuffer.Original.Image = nullptr;
  fBuffer.Proposed = nullptr;
  DropImage(original);
  // Both fields may name one image, which must be freed once.
  if (proposed != original) DropImage(proposed);
}

void TVyxRecord::BeforeDestruction() {
  TVyxTableRecordList* records = fTable->Records();
  if (records && fOwner == records) {
    // The row leaves its table with the delete notifications first; it is not
    // the list that frees it here but the caller of Free.
    records->RemoveRow(this);
    TNotification n;
    n.Sender = this;
    n.Action = acObjectDestroy;
    records->Notification(n);
  } else {
    TVyxItem::BeforeDestruction();
  }
  // A row that was in no table list may still be under edit; for one that was, the removal has
  // already cancelled the edit and this does nothing.
  Cancel();
  // Both states are rsDetached for a row that was not inserted. A row removed from its list has an
  // old state of rsRegular and is not taken off the count here.
  if (fRowState == rsDetached && fOldState == rsDetached) --fTable->fOrphanRows;
  fOldState = fRowState;
  fRowState = rsDestroy;
  // A deacon that raises cannot stop a destruction that is under way.
  if (fTable->fDeacons) {
    for (size_t i = fTable->fDeacons->size(); i-- > 0;) {
      // A deacon may change or drop the list while it is called, so both the list and the index
      // are tested again on each turn. Going from the last to the first keeps the remaining
      // indexes usable when the current one is removed.
      if (!fTable->fDeacons || i >= fTable->fDeacons->size()) continue;
      // The reference keeps the deacon alive through the call, even if it takes itself off the
      // list.
      rtl::Ref<IVyxSexton> deacon = (*fTable->fDeacons)[i];
      try {
        deacon->SubjectDestroyed(this);
      } catch (...) {
        // Dropped: the row is being destroyed whatever a deacon says.
      }
    }
  }
}

uint8_t* TVyxRecord::CurrentImage() {
  TVyxRecordState state = fRowState;
  // A temporary state says what is being done, not where the values are, so the state before it
  // decides. During an edit the old state is rsRegular, which is how switching to rsOriginal
  // reaches the committed image.
  if (state >= rsDefaults) state = fOldState;  // the four temporary states
  if (state == rsRegular) {
    if (fRowFlags.Contains(rfSwapped)) return fTable->Swapper()->Load(this);
    return fBuffer.Original.Image;
  }
  return fBuffer.Proposed;
}

uint8_t* TVyxRecord::WriteImage(TVyxColumn* Column) {
  const TVyxTableStatus status = fTable->Status();
  // In the other statuses, such as a massive load, neither the row state nor the read-only
  // attribute is checked.
  if (status == mtsRegular || status == mtsUploads) {
    switch (fRowState) {
      case rsDetached:
      case rsEditing:
      case rsDefaults:
      case rsCalculate:
      case rsForced:
        break;
      default:
        RaiseVyxError(QStringLiteral("CannotModifyRecord"));
    }
    if (Column->Attributes().Contains(caReadOnly) && fRowState != rsDefaults && fRowState != rsCalculate &&
        fRowState != rsForced)
      RaiseVyxErrorFmt(QStringLiteral("ColumnReadonly"), Column->Name());
  }
  uint8_t* image = CurrentImage();
  // An image kept in memory may have been shrunk to its stored size; a write
  // into it (a bracket's direct write, a forced value) needs every slot back.
  if (image && image == fBuffer.Original.Image && image != InlineImage() && !fRowFlags.Contains(rfSwapped) &&
      fTable->Columns()->ShrunkAny()) {
    image = fTable->Columns()->ExpandImage(image);
    // Expanding may give a different block, so the row must point to the result before anything is
    // written into it.
    fBuffer.Original.Image = image;
  }
  return image;
}

void TVyxRecord::SetRowFlags(TVyxRecordFlags Value) {
  // The swapped flag tells where the image is, so a caller can neither set nor clear it here. It
  // is carried over before the comparison; a request that differs in this flag alone therefore
  // notifies nobody.
  if (fRowFlags.Contains(rfSwapped)) Value.Include(rfSwapped);
  else Value.Exclude(rfSwapped);
  if (Value == fRowFlags) return;
  fRowFlags = Value;
  Notify(acStatusChanged, nullptr, 0);
  fTable->fModified = true;
}

TVyxRecord::TPreviousValues::TPreviousValues(TVyxRecord* Record)
    : fRecord(Record), fState(Record->fRowState), fSwitched(Record->fOldState == rsEditing) {
  // Takes effect while Post confirms an update. By then the new values are in Original and the old
  // ones in Proposed, with an old state of rsEditing; rsOriginal makes CurrentImage follow that
  // old state and return Proposed. At other times nothing is switched.
  if (fSwitched) fRecord->fRowState = rsOriginal;
}

TVyxRecord::TPreviousValues::~TPreviousValues() {
  if (fSwitched) fRecord->fRowState = fState;
}

// ---- raw access ------------------------------------------------------------------

bool TVyxRecord::GetDataP(TVyxColumn* Column, const void*& Data, int& Size) {
  VYX_CHECK_OWN(Column, "GetDataP");
  Size = 0;
  Data = nullptr;
  uint8_t* image = CurrentImage();
  const TVyxOccurences occ = Column->Occurences();
  if (Column->ReadsSpecially()) [[unlikely]] {
    if (occ.Contains(coDontStore)) return ReadNotStored(Column, Data, Size);
    if (occ.Contains(coDelayedCalc)) {
      RefreshDelayed(Column, image);
      // The refresh may write the column and replace the image, so the pointer taken earlier is no
      // longer used.
      image = CurrentImage();
    }
    if (TVyxTableColumnList::IsNull(image, Column)) return false;
    if (occ.Contains(coReference) || occ.Contains(coVirtualKey)) return ReadReference(Column, image, Data, Size, false);
  } else if (TVyxTableColumnList::IsNull(image, Column)) {
    return false;
  }
  const uint8_t* slot = row_image::Slot(image, Column);
  switch (Column->DataType()) {
    case dtChar:
      Data = slot;
      Size = row_image::CharLength(slot, Column->Length());
      break;
    case dtAnsiString:
    case dtWideString:
      Size = row_image::TextLength(slot);
      Data = row_image::TextChars(slot);
      break;
    case dtMemoString: {
      const void* text = row_image::PointerAt(slot);
      if (text) {
        // The slot holds the text; no reference is taken for a read.
        const table::SharedText shared = table::SharedText::FromSlot(text);
        Data = shared.Data();
        Size = shared.Length();
      } else {
        // A slot without a text under a cleared null flag is an empty text, which SetDataP leaves
        // when given Data with a size of 0. It is a value, not a null.
        Data = "";
        Size = 0;
      }
      break;
    }
    default:
      Data = slot;
      Size = Column->DataSize();
  }
  return true;
}

bool TVyxRecord::ReadReference(TVyxColumn* Column, uint8_t* Image, const void*& Data, int& Size, bool RowItself) {
  if (!Column->MasterTable()) return false;
  TVyxTableColumnList* columns = fTable->Columns();
  if (Column->IsReference() && TVyxTableColumnList::ReferencePosition(Image, Column) < 0) {
    // Unresolved (a lazy key's first read): resolved now from the key's value.
    // A virtual key shares this slot and has no value of its own to resolve from.
    TVyxColumn* key = Column->SourceField();
    int position = -1;
    uint32_t rowID = kNoRowID;
    if (key && !key->Occurences().Contains(coVirtualKey)) {
      const void* keyData;
      int keySize;
      if (GetDataP(key, keyData, keySize)) position = columns->ResolveLookupKey(key, keyData, keySize, rowID);
    }
    if (position < 0) {
      // The failure is kept as a null, so later reads stop at the null flag instead of searching
      // the master table again.
      TVyxTableColumnList::SetNull(Image, Column, true);
      return false;
    }
    columns->StoreReference(Image, Column, position, rowID);
  }
  TVyxRecord* row;
  if (!TVyxTableColumnList::ValidReference(Image, Column, row)) {
    Size = -1;  // the mark of an unresolved lookup
    return false;
  }
  if (RowItself) {
    Data = row;
    Size = 8;
    return true;
  }
  // The read goes on in the master row, whose column may itself be a reference or computed, so one
  // read can pass through several tables.
  return row->GetDataP(Column->IsReference() ? Column->TargetField() : Column->MasterField(), Data, Size);
}

void TVyxRecord::SetDataP(TVyxColumn* Column, const void* Data, int Size) {
  VYX_CHECK_OWN(Column, "SetDataP");
  uint8_t* image = WriteImage(Column);
  // With no image there is nowhere to write, and the call ends without an error.
  if (!image) return;
  const TVyxOccurences occ = Column->Occurences();
  uint8_t* slot = row_image::Slot(image, Column);
  // A reference is copied as it stands; the key column that belongs to it is not touched.
  if (occ.Contains(coReference)) {
    row_image::CopyReference(image, Column, Data);
    TVyxTableColumnList::SetNull(image, Column, Data == nullptr);
    return;
  }
  const TVyxDataType type = Column->DataType();
  const bool stores = !occ.Contains(coVirtualKey) && !occ.Contains(coDontStore);
  const bool eagerKey = occ.Contains(coForeignKey) && occ.Contains(coLookupKey) && !occ.Contains(coLazyLookup);
  if (Data && (stores || eagerKey)) {
    if (IsTextType(type)) {
      if (Size < 0) RaiseVyxErrorFmt(QStringLiteral("DataBufferMismatch"), fTable->Name(), Column->Name());
      if (Size > Column->Length()) {
        // Lengths count characters, also for wide text. With a column length of 10, a text of 14
        // is cut to 10 under caAutoTrim and raises otherwise.
        if (Column->Attributes().Contains(caAutoTrim)) Size = Column->Length();
        else RaiseVyxErrorFmt(QStringLiteral("DataBufferOverflow"), fTable->Name(), Column->Name());
      }
    } else if (Size != 0 && Size != Column->DataSize()) {
      RaiseVyxErrorFmt(QStringLiteral("DataBufferMismatch"), fTable->Name(), Column->Name());
    }
  }
  TVyxTableColumnList* columns = fTable->Columns();

  if (eagerKey) {
    TVyxColumn* reference = Column->TargetField();
    bool found = false;
    if (Data) {
      // When the present reference can be kept for this value, the search for the master row is
      // saved.
      if (TVyxTableColumnList::KeepReference(image, reference, Data, Size)) {
        found = true;
      } else {
        uint32_t rowID;
        const int position = columns->ResolveLookupKey(Column, Data, Size, rowID);
        if (position >= 0) {
          columns->StoreReference(image, reference, position, rowID);
          found = true;
        }
      }
    }
    if (found) TVyxTableColumnList::SetNull(image, reference, false);
    else TVyxTableColumnList::ZeroReference(image, reference);
    // This flag is final for a virtual key, which stores nothing itself. A foreign key that stores
    // its value gets the flag set again below from Data, so it keeps a value for which no master
    // row was found.
    TVyxTableColumnList::SetNull(image, Column, !found);
  }

  if (stores) {
    switch (type) {
      case dtUnknown:
      case dtExtended:
        RaiseVyxError(QStringLiteral("DataTypeUnsupported"));
      case dtChar:
        row_image::StoreChar(slot, Data, Size, Column->Length());
        break;
      case dtAnsiString:
        row_image::StoreAnsiText(slot, Data, Size);
        break;
      case dtWideString:
        row_image::StoreWideText(slot, Data, Size);
        break;
      case dtMemoString: {
        TVyxStringManager* strings = fTable->Strings();
        // The new text is taken before the old one is let go: the two may be
        // one text, which the release could otherwise free under Data.
        table::SharedText text;
        if (Data && Size > 0) text = strings->InternString(Column, Data, Size);
        const void* old = row_image::PointerAt(slot);
        // Each slot owns one reference to its text. Detach hands the new one to the slot, and
        // AdoptSlot below takes over the old one so that it can be released.
        row_image::SetPointerAt(slot, text.Detach());
        if (old) {
          table::SharedText released = table::SharedText::AdoptSlot(old);
          strings->ReleaseString(Column, released);
        }
        break;
      }
      case dtCustomData:
        // Data is the address of an interface pointer, not the object; SetDataC passes it the same
        // way.
        SetInterfaceAt(slot, Data ? LoadAt<rtl::IInterface*>(Data) : nullptr);
        break;
      default:
        if (Data) std::memcpy(slot, Data, size_t(Size));
        else std::memset(slot, 0, size_t(Column->DataSize()));
    }
    TVyxTableColumnList::SetNull(image, Column, Data == nullptr);
  }

  if (occ.Contains(coDelayedCalc)) row_image::SetDelayedStamp(image, Column, fTable->fVersion);

  // A lazy key does not search at once: its reference is marked unresolved and ReadReference looks
  // for the master row on first use. The null flag has to be cleared for that, or GetDataP would
  // stop before resolving. A forced write leaves the reference alone.
  if (fRowState != rsForced && occ.Contains(coLazyLookup) && !occ.Contains(coVirtualKey)) {
    TVyxColumn* reference = Column->TargetField();
    if (Data) {
      if (!TVyxTableColumnList::KeepReference(image, reference, Data, Size)) columns->MarkUnresolved(image, reference);
      TVyxTableColumnList::SetNull(image, reference, false);
    } else {
      TVyxTableColumnList::ZeroReference(image, reference);
    }
  }
}

// ---- typed access ------------------------------------------------------------------

rtl::Variant TVyxRecord::GetDataC(TVyxColumn* Column) {
  VYX_CHECK_OWN(Column, "GetDataP");
  if (Column->Occurences().Contains(coDontStore)) {
    try {
      return CalculateColumn(Column, true);
    } catch (...) {
      // A computed value whose expression fails on this row reads as null.
      return rtl::Variant::Null();
    }
  }
  const void* data;
  int size;
  if (!GetDataP(Column, data, size)) return rtl::Variant::Null();
  return DataToVariant(Column->DataType(), data, size);
}

rtl::Variant TVyxRecord::GetDataI(int Index) { return GetDataC(fTable->Columns()->GetItem(Index)); }
rtl::Variant TVyxRecord::GetDataN(const QString& Name) { return GetDataC(fTable->Columns()->GetName(Name)); }

void TVyxRecord::SetDataC(TVyxColumn* Column, const rtl::Variant& Value) {
  // Empty and null are both stored as null; SetValues, by contrast, skips empty values before they
  // get here.
  if (Value.IsNull() || Value.IsEmpty()) {
    SetDataP(Column, nullptr, 0);
    return;
  }
  VYX_CHECK_OWN(Column, "SetDataP");
  // The slot of a reference holds a master row position, which no value names.
  if (Column->Occurences().Contains(coReference)) RaiseVyxError(QStringLiteral("CannotLookupVariant"));
  switch (Column->DataType()) {
    case dtChar:
    case dtAnsiString:
    case dtMemoString: {
      // Held in a local variable because SetDataP receives a bare pointer, which must stay valid
      // until the text has been copied.
      const QByteArray text = Value.ToAnsiString();
      SetDataP(Column, text.constData(), int(text.size()));
      return;
    }
    case dtWideString: {
      const QString text = Value.ToString();
      SetDataP(Column, text.constData(), int(text.size()));
      return;
    }
    case dtCustomData: {
      const rtl::Ref<rtl::IInterface> value = Value.ToInterface();
      if (!value) {
        SetDataP(Column, nullptr, 0);
        return;
      }
      rtl::IInterface* pointer = value.get();
      SetDataP(Column, &pointer, int(sizeof pointer));
      return;
    }
    case dtUnknown:
    case dtExtended:
      RaiseVyxError(QStringLiteral("DataTypeUnsupported"));
    default: {
      alignas(8) uint8_t buffer[16];
      int size = 0;
      VariantToData(Column->DataType(), Value, buffer, size, int(sizeof buffer));
      SetDataP(Column, buffer, size);
    }
  }
}

void TVyxRecord::SetDataI(int Index, const rtl::Variant& Value) { SetDataC(fTable->Columns()->GetItem(Index), Value); }
void TVyxRecord::SetDataN(const QString& Name, const rtl::Variant& Value) {
  SetDataC(fTable->Columns()->GetName(Name), Value);
}

bool TVyxRecord::GetIsNullC(TVyxColumn* Column) {
  VYX_CHECK_OWN(Column, "GetIsNullC");
  if (Column->Occurences().Contains(coDontStore)) {
    try {
      const rtl::Variant value = CalculateColumn(Column, true);
      return value.IsNull() || value.IsEmpty();
    } catch (...) {
      // A computed value whose expression fails on this row reads as null.
      return true;
    }
  }
  // Looks at the flag alone and resolves nothing: a lazy reference not read yet counts as not
  // null, even if no master row is found for it later.
  return TVyxTableColumnList::IsNull(CurrentImage(), Column);
}

bool TVyxRecord::GetIsNullI(int Index) { return GetIsNullC(fTable->Columns()->GetItem(Index)); }
bool TVyxRecord::GetIsNullN(const QString& Name) { return GetIsNullC(fTable->Columns()->GetName(Name)); }

void TVyxRecord::SetNullC(TVyxColumn* Column) {
  VYX_CHECK_OWN(Column, "SetNullC");
  SetDataP(Column, nullptr, 0);
}

void TVyxRecord::SetNullI(int Index) { SetNullC(fTable->Columns()->GetItem(Index)); }
void TVyxRecord::SetNullN(const QString& Name) { SetNullC(fTable->Columns()->GetName(Name)); }

rtl::Variant TVyxRecord::GetOldC(TVyxColumn* Column) {
  if (fRowState != rsEditing) RaiseVyxError(QStringLiteral("RecordStateInvalid"));
  // An edit keeps an old state of rsRegular, so under rsOriginal the committed image is read. The
  // guard restores rsEditing even when the read raises; otherwise the row could be neither posted
  // nor cancelled.
  fRowState = rsOriginal;
  const rtl::ScopeGuard editing([this] { fRowState = rsEditing; });
  return GetDataC(Column);
}

rtl::Variant TVyxRecord::GetOldI(int Index) { return GetOldC(fTable->Columns()->GetItem(Index)); }
rtl::Variant TVyxRecord::GetOldN(const QString& Name) { return GetOldC(fTable->Columns()->GetName(Name)); }

TVyxRecord* TVyxRecord::GetAsRowC(TVyxColumn* Column) {
  VYX_CHECK_OWN(Column, "GetDataP");
  // A lookup key is replaced by the reference it resolves to, so callers may name either column.
  if (Column->IsLookupKey() && Column->TargetField()) Column = Column->TargetField();
  if (!Column->IsReference()) RaiseVyxError(QStringLiteral("LookupReference"));
  uint8_t* image = CurrentImage();
  // Tested here because ReadReference does not look at the null flag before it resolves or follows
  // a reference.
  if (TVyxTableColumnList::IsNull(image, Column)) return nullptr;
  const void* data;
  int size;
  if (!ReadReference(Column, image, data, size, true)) return nullptr;
  return static_cast<TVyxRecord*>(const_cast<void*>(data));
}

TVyxRecord* TVyxRecord::GetAsRowI(int Index) { return GetAsRowC(fTable->Columns()->GetItem(Index)); }
TVyxRecord* TVyxRecord::GetAsRowN(const QString& Name) { return GetAsRowC(fTable->Columns()->GetName(Name)); }

QString TVyxRecord::Format(TVyxColumn* Column) {
  const void* data;
  int size;
  if (GetDataP(Column, data, size)) {
    const rtl::Variant value = DataToVariant(Column->DataType(), data, size);
    if (Column->Formatter()) return Column->Formatter()->Format(Column, this, value);
    return Column->FormatValue(value, this);
  }
  // GetDataP leaves -1 for a reference that leads to no row, which is shown as a message; an
  // ordinary null gives an empty text.
  if (size == -1) return GetVyxErrorText(QStringLiteral("UnresolvedLookup"));
  return QString();
}

QString TVyxRecord::Format(int Index) { return Format(fTable->Columns()->GetItem(Index)); }
QString TVyxRecord::Format(const QString& Name) { return Format(fTable->Columns()->GetName(Name)); }

// Values go to the columns by position. Given (5, empty, null), column 0 is set to 5, column 1
// stays as it is and column 2 becomes null.
void TVyxRecord::SetValues(const std::vector<rtl::Variant>& Values) {
  for (size_t i = 0; i < Values.size(); ++i)
    if (!Values[i].IsEmpty()) SetDataI(int(i), Values[i]);
}

int TVyxRecord::Compare(TVyxColumn* Column, TVyxRecord* Peer, TVyxCompareOptions Options) {
  const void* data1;
  const void* data2;
  int size1, size2;
  const bool null1 = !GetDataP(Column, data1, size1);
  const bool null2 = !Peer->GetDataP(Column, data2, size2);
  // Nulls come after values: null against a value gives 1 - 0 = 1, a value against null gives -1,
  // and two nulls give 0.
  if (null1 || null2) return int(null1) - int(null2);
  return CompareData(Column->DataType(), data1, data2, size1, size2, ModesOf(Options));
}

bool TVyxRecord::SameValueC(TVyxColumn* TargetColumn, TVyxRecord* SourceRow, TVyxColumn* SourceColumn) {
  const TVyxDataType t1 = TargetColumn->DataType(), t2 = SourceColumn->DataType();
  if (t1 == t2 || (IsSingleByteText(t1) && IsSingleByteText(t2))) {
    const void* data1;
    const void* data2;
    int size1, size2;
    const bool has1 = GetDataP(TargetColumn, data1, size1);
    const bool has2 = SourceRow->GetDataP(SourceColumn, data2, size2);
    // Two missing values are the same, one missing value is not.
    if (!has1 || !has2) return has1 == has2;
    if (size1 != size2) return false;
    // Wide text reports its size in characters of two bytes, so a text of 3 compares 6 bytes.
    // Upper and lower case therefore differ.
    const size_t bytes = size_t(size1) * (t1 == dtWideString ? 2 : 1);
    return std::memcmp(data1, data2, bytes) == 0;
  }
  return rtl::VarSameValue(GetDataC(TargetColumn), SourceRow->GetDataC(SourceColumn));
}

void TVyxRecord::CopyValueC(TVyxColumn* TargetColumn, TVyxRecord* SourceRow, TVyxColumn* SourceColumn) {
  // Equal types hand over the raw data, with the size and length checks of SetDataP still applied;
  // different types are converted through a Variant.
  if (TargetColumn->DataType() == SourceColumn->DataType()) {
    const void* data;
    int size;
    if (SourceRow->GetDataP(SourceColumn, data, size)) SetDataP(TargetColumn, data, size);
    else SetDataP(TargetColumn, nullptr, 0);
    return;
  }
  SetDataC(TargetColumn, SourceRow->GetDataC(SourceColumn));
}

// ---- edit cycle -------------------------------------------------------------------------

void TVyxRecord::Edit() {
  if (fRowState != rsRegular) RaiseVyxError(QStringLiteral("RecordAlreadyEdits"));
  if (fRowFlags.Contains(rfSwapped)) fTable->Swapper()->BeginEdit(this);
  // Copied before the state changes, because CurrentImage must still return the committed image;
  // once the row is rsEditing it would return Proposed.
  fBuffer.Proposed = fTable->Columns()->CopyImage(CurrentImage());
  fOldState = fRowState;
  fRowState = rsEditing;
}

void TVyxRecord::Cancel() {
  // Does nothing for a row not being edited, so deletion and destruction can call it without
  // asking.
  if (fRowState != rsEditing) return;
  fRowState = rsRegular;
  uint8_t* proposed = fBuffer.Proposed;
  fBuffer.Proposed = nullptr;
  DropImage(proposed);
  if (fRowFlags.Contains(rfSwapped)) fTable->Swapper()->CancelEdit(this);
}

void TVyxRecord::CheckConstraints() {
  TVyxTableColumnList* columns = fTable->Columns();
  uint8_t* image = CurrentImage();
  const int count = columns->Count();
  for (int i = 0; i < count; ++i) {
    TVyxColumn* column = columns->GetItem(i);
    // The image checked is the one in use: Proposed for a row being inserted or edited, so the new
    // values are what must not be null.
    if (!column->Attributes().Contains(caAllowNull) && TVyxTableColumnList::IsNull(image, column))
      RaiseVyxErrorFmt(QStringLiteral("ColumnNotNull"), fTable->Name(), column->Name());
  }
  TVyxView* primary = fTable->PrimaryView();
  if (primary && !fTable->Options().Contains(mtoSkipPKCheck) && !PrimaryKeyUnchanged(this, primary)) {
    int index = -1;
    bool found = false;
    // The row itself serves as the search key, so its proposed values are the ones looked for.
    primary->Locate(this, nullptr, -1, TVyxLocateOptions{loNoKeyRow}, index, found);
    if (found) RaiseVyxErrorFmt(QStringLiteral("UniqueViolated"), primary->Name());
  }
}

void TVyxRecord::Post() {
  if (fRowState != rsEditing) return;
  // What can refuse the update comes before the images are traded: an error in the checks, the
  // calculation or the prepare notification leaves the row in edit, with its old values intact.
  CheckConstraints();
  Calculate(false);
  if (fTable->HasObservers()) Notify(acPrepareUpdate, nullptr, 0);
  uint8_t* inlineImage = InlineImage();
  if (inlineImage && fBuffer.Original.Image == inlineImage) {
    // The inline image stays where it is: the two images trade contents (their
    // counted values go with their bytes), so Proposed ends up with the old values.
    SwapImageBytes(inlineImage, fBuffer.Proposed, size_t(fTable->Columns()->RecordSize()));
  } else {
    std::swap(fBuffer.Original.Image, fBuffer.Proposed);
  }
  // While the confirmation is heard, this state marks Proposed as the holder of the old values,
  // which TPreviousValues relies on. The closing step sets it back to rsRegular and frees them, so
  // they cannot be read afterwards.
  fOldState = rsEditing;
  fRowState = rsRegular;
  fTable->fModified = true;
  // The row stays posted whatever a listener of the confirmation does.
  auto finish = [this] {
    fOldState = rsRegular;
    uint8_t* old = fBuffer.Proposed;
    fBuffer.Proposed = nullptr;
    DropImage(old);
    if (fRowFlags.Contains(rfSwapped))
      fTable->Swapper()->EndEdit(this);
    else if (fBuffer.Original.Image != InlineImage())
      fBuffer.Original.Image = fTable->Columns()->ShrinkImage(fBuffer.Original.Image);
  };
  const rtl::ScopeGuard finished(finish);
  Notify(acConfirmUpdate, nullptr, 0);
}

void TVyxRecord::CheckDelete() {
  VYX_ASSERT(!fTable->Options().Contains(mtoStaticData), rtl::Format(kStaticDelete, fTable->Name()));
  // A row under edit passes, since PrepareDelete cancels the edit before the row goes.
  switch (fRowState) {
    case rsDetached:
    case rsDefaults:
    case rsCalculate:
    case rsForced:
    case rsOriginal:
      RaiseVyxError(QStringLiteral("CannotDeleteRecord"));
    default:
      break;
  }
}

void TVyxRecord::Delete() {
  CheckDelete();
  fTable->Records()->Remove(this);
}

// ---- TVyxTableRecordList -------------------------------------------------------------

TVyxTableRecordList::TVyxTableRecordList(TVyxTable* aTable)
    : TVyxRecordList(aTable, true), fItems(std::make_unique<TUnrolledSkipList>()), fTable(aTable) {}

TVyxTableRecordList::~TVyxTableRecordList() {
  // The rows go while the skip list and this list's own handling still exist.
  Clear();
}

TVyxItem* TVyxTableRecordList::Get(int Index) const {
  VYX_ASSERT(Index >= 0 && Index < fItems->Count(), rtl::Format(rtl::kListIndexError, Index));
  return static_cast<TVyxItem*>(fItems->Get(Index));
}

int TVyxTableRecordList::GetCount() const { return fItems->Count(); }

void TVyxTableRecordList::InsertItem(int Index, TVyxItem* Item) {
  CheckMaximumCapacity();
  if (Index == fItems->Count()) fItems->Add(Item);
  else fItems->Insert(Index, Item);
}

void TVyxTableRecordList::DeleteItem(int Index) { fItems->Delete(Index); }

// Refused, because moving a row would break the rising RowIDs that the searches need.
void TVyxTableRecordList::MoveItem(int, int) { VYX_ASSERT(false, kMoveRefused); }

void TVyxTableRecordList::ClearItems() { fItems->Clear(); }

void TVyxTableRecordList::Clear() {
  TVyxRecordList::Clear();
  // An empty list is in RowID order by definition, which allows searches again after a mixed
  // order.
  fOrder = rloRowID;
}

rtl::Ref<IListEnumerator> TVyxTableRecordList::GetEnumerator(TListEnumeratorDirection Direction) {
  return fItems->GetEnumerator(Direction);
}

int TVyxTableRecordList::IndexOf(TVyxItem* Item) const {
  auto* row = dynamic_cast<TVyxRecord*>(Item);
  if (!row || row->fRowID == kNoRowID) return -1;
  if (fOrder == rloMixed) throw EVyxError(QString::fromLatin1(kMixedOrder));
  // RowIDs rise along the list: the first row not below this RowID is the row
  // if the list holds it (a row of another table may carry the same RowID).
  const uint32_t rowID = row->fRowID;
  // With RowIDs 3, 5 and 9, a search for 5 stops at index 1, which holds the row. A search for 6
  // stops at index 2, where 9 is a different row, and the result is -1. If the quick bound gives
  // no answer, the ordinary search is used.
  int index = -1;
  if (!table::SkipListBound(
          *fItems, nullptr, [rowID](void* item) { return static_cast<TVyxRecord*>(item)->fRowID < rowID; }, index)) {
    if (!fItems->Find(row, index, TComparator(&CompareRowIDs))) return -1;
  }
  return index < fItems->Count() && fItems->Get(index) == row ? index : -1;
}

TVyxRecord* TVyxTableRecordList::FindRowID(uint32_t RowID) {
  if (fOrder == rloMixed) throw EVyxError(QString::fromLatin1(kMixedOrder));
  if (RowID == kNoRowID) return nullptr;
  // The locator stands in as the key, so that no row is made per search.
  TVyxRecord* key = fTable->Locator();
  const uint32_t saved = key->fRowID;
  // The locator is shared by the table, so its own RowID is put back straight after the search.
  key->fRowID = RowID;
  int index = -1;
  const bool found = fItems->Find(key, index, TComparator(&CompareRowIDs));
  key->fRowID = saved;
  return found ? GetRecord(index) : nullptr;
}

TVyxRecord* TVyxTableRecordList::Find(const std::vector<rtl::Variant>& Values) {
  TVyxView* primary = fTable->PrimaryView();
  VYX_ASSERT(primary, rtl::Format(kNoPrimaryKey, fTable->Name()));
  // The index counts in the primary view's order, not in this list's, so the row is fetched from
  // the view.
  const int index = primary->Find(Values);
  return index >= 0 ? primary->Records()->GetItem(index) : nullptr;
}

// TVyxList::Add appends at its own counter, which this list does not use.
void TVyxTableRecordList::Add(TVyxRecord* Row) { Insert(GetCount(), Row); }

TVyxRecord* TVyxTableRecordList::Add(const std::vector<rtl::Variant>& Values) { return fTable->Insert(Values); }

TVyxRecord* TVyxTableRecordList::Add(VyxPtr<TVyxRecord> Row) {
  return Adopt(std::move(Row), [this](TVyxRecord* row) { Add(row); });
}

// A load appends a million rows here: the two notifications of Add cost more
// than everything else the list does per row, and in mtsMassive they reach
// nobody but the table's observers. The steps and their order are those of
// Insert at the end; ConfirmInsert calculates nothing in this status.
// With the not-null columns settled by the caller, the key half of
// CheckConstraints is left out: in mtsMassive the primary view is switched off
// and holds no row, so it cannot find one; repeated keys are refused when the
// view is built at the end of the status.
void TVyxTableRecordList::AppendLoaded(TVyxRecord* Row, const std::vector<TVyxColumn*>* NotNull) {
  if (fTable->Status() != mtsMassive || fTable->HasObservers()) {
    Add(Row);
    return;
  }
  if (NotNull) {
    if (Row->fRowState != rsDetached || Row->fTable != fTable) RaiseVyxError(QStringLiteral("CannotInsertRecord"));
    const uint8_t* image = Row->CurrentImage();
    for (TVyxColumn* column : *NotNull)
      if (TVyxTableColumnList::IsNull(image, column))
        RaiseVyxErrorFmt(QStringLiteral("ColumnNotNull"), fTable->Name(), column->Name());
  } else {
    PrepareInsert(Row);
  }
  CheckMaximumCapacity();
  fItems->Add(Row);
  SetOwner(Row, this);
  // The row was just appended, so the index is the last one and the list's order mode stays as it
  // was.
  ConfirmInsert(Row, GetCount() - 1);
  if (TVyxSwapper* swapper = fTable->Swapper()) swapper->AfterInsert(Row);
}

void TVyxTableRecordList::Delete(int Index) {
  GetRecord(Index)->CheckDelete();
  TVyxList::Delete(Index);
}

void TVyxTableRecordList::RemoveRow(TVyxRecord* Row) {
  const int index = IndexOf(Row);
  if (index < 0) return;
  // Unowned first, so that the deletion does not free the row a second time.
  SetOwner(Row, nullptr);
  // A vetoed deletion leaves the row in the list, owned as before.
  rtl::ScopeGuard vetoed([&] {
    if (GetCount() > index && Get(index) == Row) SetOwner(Row, this);
  });
  TVyxList::Delete(index);
  vetoed.Cancel();
}

void TVyxTableRecordList::PrepareInsert(TVyxRecord* Row) {
  if (Row->fRowState != rsDetached || Row->fTable != fTable) RaiseVyxError(QStringLiteral("CannotInsertRecord"));
  Row->CheckConstraints();
}

void TVyxTableRecordList::ConfirmInsert(TVyxRecord* Row, int Index) {
  const TVyxRecordListOrder order = fOrder;
  // A row put anywhere but at the end breaks the rising RowIDs. In a list that now has four rows,
  // index 3 keeps the order and index 1 makes it mixed; searches by RowID then raise until the
  // order is reset.
  if (Index != GetCount() - 1) fOrder = rloMixed;
  // Remembered so that a refused insertion takes back a number given here, but leaves alone one
  // the row brought with it.
  const bool assigned = Row->fRowID == kNoRowID;
  if (assigned) Row->fRowID = fTable->fLastRowID++;
  --fTable->fOrphanRows;
  if (fTable->Status() != mtsMassive) {
    // A failed calculation: nobody was told of the row yet, so it leaves the
    // list as it came, and the caller gets it back detached.
    rtl::ScopeGuard refused([&] {
      fItems->Delete(Index);
      SetOwner(Row, nullptr);
      if (assigned) {
        Row->fRowID = kNoRowID;
        --fTable->fLastRowID;
      }
      ++fTable->fOrphanRows;
      fOrder = order;
    });
    Row->Calculate(false);
    refused.Cancel();
  }
  // The row's values become the committed ones by moving the pointer, without a copy. This comes
  // after the calculation, which still has to write into Proposed while the row counts as
  // detached.
  Row->fBuffer.Original.Image = Row->fBuffer.Proposed;
  Row->fBuffer.Proposed = nullptr;
  Row->fOldState = Row->fRowState;
  Row->fRowState = rsRegular;
  fTable->fModified = true;
  // The inline image cannot shrink; it costs no allocation of its own instead.
  if (Row->fBuffer.Original.Image != Row->InlineImage())
    Row->fBuffer.Original.Image = fTable->Columns()->ShrinkImage(Row->fBuffer.Original.Image);
}

void TVyxTableRecordList::PrepareDelete(TVyxRecord* Row) {
  // An open edit is dropped first, which makes the row regular again and lets it pass the state
  // test. While the table is being destroyed any state is accepted.
  Row->Cancel();
  if (fTable->Status() != mtsDestroy && Row->fRowState != rsRegular) RaiseVyxError(QStringLiteral("CannotDeleteRecord"));
}

void TVyxTableRecordList::ConfirmDelete(TVyxRecord* Row) {
  // With at most one row the RowIDs are in order whatever happened before, so searches are allowed
  // again.
  if (GetCount() < 2) fOrder = rloRowID;
  if (!Row->fRowFlags.Contains(rfSwapped)) {
    // The reverse of ConfirmInsert: a detached row reads Proposed, so its values stay readable
    // after the removal. A swapped row is left to the pager, whose step follows the listeners.
    Row->fBuffer.Proposed = Row->fBuffer.Original.Image;
    Row->fBuffer.Original.Image = nullptr;
  }
  Row->fOldState = Row->fRowState;
  Row->fRowState = rsDetached;
  fTable->fModified = true;
}

void TVyxTableRecordList::Notification(TNotification& N) {
  TVyxRecord* row = nullptr;
  // The list acts on its own notifications before its listeners hear them: a refused insertion or
  // deletion is not announced, and on a confirmation they find the row in its new state.
  if (N.Sender == this && N.Target) {
    row = static_cast<TVyxRecord*>(N.Target);
    switch (N.Action) {
      case acPrepareInsert: PrepareInsert(row); break;
      case acConfirmInsert: ConfirmInsert(row, N.Index); break;
      case acPrepareDelete: PrepareDelete(row); break;
      case acConfirmDelete: ConfirmDelete(row); break;
      default: row = nullptr;
    }
  }
  if (!row || (N.Action != acConfirmInsert && N.Action != acConfirmDelete)) {
    TVyxRecordList::Notification(N);
    return;
  }
  // The pager's step follows the listeners, also when one of them raised.
  auto pagerStep = [&] {
    if (TVyxSwapper* swapper = fTable->Swapper()) {
      if (N.Action == acConfirmInsert) swapper->AfterInsert(row);
      else swapper->Forget(row);
    }
  };
  const rtl::ScopeGuard step(pagerStep);
  TVyxRecordList::Notification(N);
}

}  // namespace table
