// Writing and reading table snapshots. Both directions go through one 64 KiB
// buffer; the reader checks every count and length against what the stream
// still holds, and never keeps a pointer or reference slot from the file.
#include "table/table_snapshot.h"

#include "rtl/code_page.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "rtl/streams.h"
#include "table/column.h"
#include "table/error.h"
#include "table/record.h"
#include "table/record_pager.h"
#include "table/row_image.h"
#include "table/table.h"
#include "table/table_column_list.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace table {

// A loaded row takes its flags as they were saved, without the announcement
// SetRowFlags makes for a change.
class TVyxSnapshotAccess {
public:
  static void SetFlags(TVyxRecord* R, TVyxRecordFlags F) { R->fRowFlags = F; }
};

namespace {

constexpr int kBufferSize = 65536;
constexpr uint8_t kVaInt8 = 0x02, kVaInt16 = 0x03, kVaInt32 = 0x04;
constexpr uint8_t kVaString = 0x06, kVaLString = 0x0C, kVaWString = 0x12, kVaUtf8String = 0x14;

[[noreturn]] void RaiseReadError() { RaiseVyxError(QStringLiteral("StreamReadError")); }

// The compact form of Value into Out (room for 5 bytes); gives its length.
int PutCompactInteger(int32_t Value, uint8_t* Out) {
  const auto v = uint32_t(Value);
  if (Value >= -128 && Value <= 127) {
    Out[0] = kVaInt8;
    Out[1] = uint8_t(v);
    return 2;
  }
  if (Value >= -32768 && Value <= 32767) {
    Out[0] = kVaInt16;
    Out[1] = uint8_t(v);
    Out[2] = uint8_t(v >> 8);
    return 3;
  }
  Out[0] = kVaInt32;
  for (int i = 0; i < 4; ++i) Out[1 + i] = uint8_t(v >> (8 * i));
  return 5;
}

// The protected parts of tables and records a load needs; reached through
// member pointers formed in a derived scope, never through a derived object.
struct TableAccess : TVyxTable {
  static void Begin(TVyxTable* T, TVyxTableStatus S) { (T->*(&TableAccess::BeginStatus))(S); }
  static void End(TVyxTable* T) { (T->*(&TableAccess::EndStatus))(); }
  static void Reset(TVyxTable* T) {
    (T->*(&TableAccess::FreeLocator))();
    T->Swapper()->Clear();
    T->Records()->Clear();
    T->*(&TableAccess::fLastRowID) = 0;
    T->*(&TableAccess::fVersion) = 0;
  }
};

class Writer {
public:
  explicit Writer(rtl::TStream* S) : fStream(S) { fBuffer.reserve(kBufferSize); }
  ~Writer() {
    try {
      Flush();
    } catch (...) {
    }
  }
  void Flush() {
    if (fBuffer.empty()) return;
    fStream->WriteBuffer(fBuffer.data(), int64_t(fBuffer.size()));
    fBuffer.clear();
  }
  void Bytes(const void* Data, int64_t Count) {
    if (Count <= 0) return;
    if (int64_t(fBuffer.size()) + Count > kBufferSize) Flush();
    if (Count >= kBufferSize) {
      fStream->WriteBuffer(Data, Count);
      return;
    }
    const auto* p = static_cast<const uint8_t*>(Data);
    fBuffer.insert(fBuffer.end(), p, p + Count);
  }
  void Zeros(int64_t Count) {
    static const uint8_t zeros[256] = {};
    while (Count > 0) {
      const int64_t n = std::min<int64_t>(Count, sizeof zeros);
      Bytes(zeros, n);
      Count -= n;
    }
  }
  void Byte(uint8_t B) { Bytes(&B, 1); }
  void Raw32(int32_t V) {
    const uint8_t b[4] = {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(uint32_t(V) >> 24)};
    Bytes(b, 4);
  }
  // Every row writes one: encoded on the stack, not in a QByteArray, so that
  // rows cost no allocation.
  void Compact(int32_t V) {
    uint8_t b[5];
    Bytes(b, PutCompactInteger(V, b));
  }
  void String(const QString& S) {
    const QByteArray b = EncodeCompactString(S);
    Bytes(b.constData(), b.size());
  }

private:
  rtl::TStream* fStream;
  std::vector<uint8_t> fBuffer;
};

// Reads ahead in 64 KiB blocks and hands back what it did not use. Every
// request is checked against the bytes the stream still holds, so a length
// from the file never drives an allocation or a read past the end.
class Reader {
public:
  explicit Reader(rtl::TStream* S) : fStream(S), fBuffer(kBufferSize) {
    fLeftInStream = std::max<int64_t>(0, S->Size() - S->Position());
  }
  int64_t Remaining() const { return fLeftInStream + (fEnd - fPos); }
  // Gives the unread part of the block back to the stream.
  void HandBack() {
    if (fEnd > fPos) fStream->Seek(-int64_t(fEnd - fPos), rtl::soCurrent);
    fLeftInStream += fEnd - fPos;
    fPos = fEnd = 0;
  }
  // The common case, a request the block already holds, stays inline: a load
  // makes several requests per row.
  void Bytes(void* Data, int64_t Count) {
    if (Count >= 0 && uint64_t(Count) <= fEnd - fPos) {
      if (Count > 0) std::memcpy(Data, fBuffer.data() + fPos, size_t(Count));
      fPos += size_t(Count);
      return;
    }
    BytesAcrossBlocks(Data, Count);
  }
  uint8_t Byte() {
    if (fPos < fEnd) return fBuffer[fPos++];
    uint8_t b;
    BytesAcrossBlocks(&b, 1);
    return b;
  }
  int32_t Raw32() {
    uint8_t b[4];
    Bytes(b, 4);
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  }
  // A 4-byte length that must be covered by the rest of the stream.
  int32_t Length() {
    const int32_t n = Raw32();
    if (n < 0 || n > Remaining()) RaiseReadError();
    return n;
  }
  int32_t Compact() {
    switch (Byte()) {
      case kVaInt8:
        return int8_t(Byte());
      case kVaInt16: {
        uint8_t b[2];
        Bytes(b, 2);
        return int16_t(uint16_t(b[0] | b[1] << 8));
      }
      case kVaInt32:
        return Raw32();
      default:
        RaiseReadError();
    }
  }
  QString String() {
    switch (Byte()) {
      case kVaString: {
        const int n = Byte();
        QByteArray b(n, Qt::Uninitialized);
        Bytes(b.data(), n);
        return rtl::Utf8ToUnicode(b);
      }
      case kVaLString:
      case kVaUtf8String: {
        const int32_t n = Length();
        QByteArray b(n, Qt::Uninitialized);
        Bytes(b.data(), n);
        return rtl::Utf8ToUnicode(b);
      }
      case kVaWString: {
        const int32_t n = Raw32();
        if (n < 0 || int64_t(n) * 2 > Remaining()) RaiseReadError();
        QString s(n, Qt::Uninitialized);
        std::vector<uint8_t> b(size_t(n) * 2);
        Bytes(b.data(), int64_t(b.size()));
        for (int32_t i = 0; i < n; ++i) s[i] = QChar(char16_t(b[2 * i] | b[2 * i + 1] << 8));
        return s;
      }
      default:
        RaiseReadError();
    }
  }

private:
  void BytesAcrossBlocks(void* Data, int64_t Count) {
    if (Count < 0 || Count > Remaining()) RaiseReadError();
    auto* out = static_cast<uint8_t*>(Data);
    while (Count > 0) {
      if (fPos == fEnd) Fill();
      const int64_t n = std::min<int64_t>(Count, fEnd - fPos);
      std::memcpy(out, fBuffer.data() + fPos, size_t(n));
      out += n;
      fPos += size_t(n);
      Count -= n;
    }
  }

  void Fill() {
    const int64_t want = std::min<int64_t>(kBufferSize, fLeftInStream);
    const int64_t got = fStream->Read(fBuffer.data(), want);
    if (got <= 0) RaiseReadError();
    fPos = 0;
    fEnd = size_t(got);
    fLeftInStream -= got;
  }

  rtl::TStream* fStream;
  std::vector<uint8_t> fBuffer;
  size_t fPos = 0, fEnd = 0;
  int64_t fLeftInStream = 0;
};

uint8_t OptionsByte(TVyxTableOptions Options) {
  Options.Exclude(mtoOnceLoaded);
  return Options.ToBits();
}

// Bytes a value holds in the slot of a column (the length for MemoString).
int ScratchSize(const TVyxColumn* Column) {
  return Column->DataType() == dtMemoString ? Column->Length() : Column->DataSize();
}

struct ColumnSets {
  std::vector<TVyxColumn*> Memos, References, VirtualKeys, Customs;
  // Settled once per load so that a row's checks walk only the columns they
  // concern: the columns whose slots hold addresses in memory, and the
  // stored AnsiString and WideString columns whose length fields are checked.
  std::vector<const TVyxColumn*> PointerSlots;
  std::vector<TVyxColumn*> Texts;
  std::vector<TVyxColumn*> All;
  int Scratch = 0;
  int RecordSize = 0;
  bool Strip = false, HasCustom = false;
};

bool IsMemoText(const TVyxColumn* C) {
  return C->DataType() == dtMemoString && !C->IsReference() && !C->Occurences().Contains(coVirtualKey);
}

void WriteStructure(Writer& W, TVyxTable* Table) {
  TVyxTableColumnList* columns = Table->Columns();
  W.String(Table->Name());
  W.Compact(Table->Tag());
  W.Byte(OptionsByte(Table->Options()));
  W.Compact(columns->RecordSize());
  W.Compact(columns->Count());
  for (int i = 0; i < columns->Count(); ++i) {
    TVyxColumn* c = columns->GetItem(i);
    W.Compact(int32_t(c->DataType()));
    W.String(c->Name());
    W.Compact(c->DataSize());
    W.Compact(c->Length());
  }
}

void CheckStructure(Reader& R, TVyxTable* Table) {
  TVyxTableColumnList* columns = Table->Columns();
  if (R.String() != Table->Name()) RaiseReadError();
  if (R.Compact() != Table->Tag()) RaiseReadError();
  if (R.Byte() != OptionsByte(Table->Options())) RaiseReadError();
  if (R.Compact() != columns->RecordSize()) RaiseReadError();
  if (R.Compact() != columns->Count()) RaiseReadError();
  for (int i = 0; i < columns->Count(); ++i) {
    TVyxColumn* c = columns->GetItem(i);
    if (R.Compact() != int32_t(c->DataType())) RaiseReadError();
    if (R.String() != c->Name()) RaiseReadError();
    if (R.Compact() != c->DataSize()) RaiseReadError();
    if (R.Compact() != c->Length()) RaiseReadError();
  }
}

rtl::IInterface* SlotInterface(const void* Data) {
  rtl::IInterface* value;
  std::memcpy(&value, Data, sizeof value);
  return value;
}

}  // namespace

QByteArray EncodeCompactInteger(int32_t Value) {
  uint8_t b[5];
  const int n = PutCompactInteger(Value, b);
  return QByteArray(reinterpret_cast<const char*>(b), n);
}

QByteArray EncodeCompactString(const QString& Text) {
  const QByteArray u = Text.toUtf8();
  const qsizetype n = Text.size();
  QByteArray b;
  auto append32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
  };
  if (u.size() < 2 * n) {
    const bool wide = std::any_of(u.begin(), u.end(), [](char c) { return uint8_t(c) >= 0x80; });
    if (wide) {
      b.append(char(kVaUtf8String));
      append32(uint32_t(u.size()));
    } else if (u.size() < 256) {
      b.append(char(kVaString)).append(char(u.size()));
    } else {
      b.append(char(kVaLString));
      append32(uint32_t(u.size()));
    }
    b.append(u);
    return b;
  }
  b.append(char(kVaWString));
  append32(uint32_t(n));
  for (QChar c : Text) b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  return b;
}

void SaveTableToStream(TVyxTable* Table, rtl::TStream* Stream, bool SaveStructure, IProgressIndicator* Progress) {
  Writer w(Stream);
  w.Compact(kSnapshotVersion);
  w.Compact(SaveStructure ? 1 : 0);
  if (SaveStructure) WriteStructure(w, Table);

  TVyxTableColumnList* columns = Table->Columns();
  std::vector<TVyxColumn*> virtualKeys, memos, customs;
  int scratchSize = 0;
  for (int i = 0; i < columns->Count(); ++i) {
    TVyxColumn* c = columns->GetItem(i);
    if (c->Occurences().Contains(coVirtualKey)) virtualKeys.push_back(c);
    if (IsMemoText(c)) memos.push_back(c);
    if (c->DataType() == dtCustomData && c->CustomData()) customs.push_back(c);
    scratchSize = std::max(scratchSize, ScratchSize(c));
  }
  // Slots that hold addresses of texts and custom values in memory: written
  // as zeros, so that a snapshot neither shows where the heap lies nor differs
  // between two tables with the same rows.
  std::vector<const TVyxColumn*> pointerSlots;
  for (int i = 0; i < columns->Count(); ++i) {
    TVyxColumn* c = columns->GetItem(i);
    if (row_image::HoldsPointer(c)) pointerSlots.push_back(c);
  }
  std::vector<uint8_t> cleared(pointerSlots.empty() ? 0 : size_t(columns->RecordSize()));
  const bool hasMemo = columns->Occurences().Contains(coMemoString);
  const bool hasCustom = columns->Occurences().Contains(coCustomData);
  const bool strip = Table->Options().Contains(mtoStripNulls);
  const int recordSize = columns->RecordSize();

  TVyxTableRecordList* records = Table->Records();
  const int count = records->Count();
  w.Compact(count);
  if (Progress) Progress->Range(count);
  for (int r = 0; r < count; ++r) {
    TVyxRecord* row = records->GetRecord(r);
    w.Compact(row->Decimals());
    TVyxRecordFlags flags = row->RowFlags();
    flags.Exclude(rfSwapped);
    w.Byte(flags.ToBits());
    // The row's current image (through the pager when paged out): the one its
    // memo texts, virtual keys and custom values below are read from too.
    const uint8_t* image = row->CurrentImage();
    const int size = strip ? columns->StoredSize(image) : recordSize;
    if (strip) w.Compact(size);
    // An image shrunk under an earlier setting holds no more than its kept size.
    const int held = columns->ShrunkAny() ? std::min(size, columns->KeptSize(image)) : size;
    if (pointerSlots.empty()) {
      w.Bytes(image, held);
    } else {
      std::memcpy(cleared.data(), image, size_t(held));
      for (const TVyxColumn* c : pointerSlots) row_image::ClearPointer(cleared.data(), c, held);
      w.Bytes(cleared.data(), held);
    }
    w.Zeros(size - held);

    const void* data;
    int length;
    if (hasMemo) {
      for (TVyxColumn* c : memos) {
        if (row_image::Beyond(c, size)) break;
        if (!row->GetDataP(c, data, length) || length < 0) length = 0;
        w.Raw32(length);
        w.Bytes(data, length);
      }
    }
    for (TVyxColumn* c : virtualKeys) {
      if (row_image::Beyond(c, size)) break;
      if (row_image::IsNull(image, c)) continue;
      const bool has = row->GetDataP(c, data, length) && length >= 0;
      if (c->DataType() == dtMemoString) {
        w.Raw32(has ? length : 0);
        if (has) w.Bytes(data, length);
        continue;
      }
      int bytes = 0;
      if (has) bytes = c->DataType() == dtWideString ? length * 2 : length;
      bytes = std::min(bytes, c->DataSize());
      w.Bytes(data, bytes);
      w.Zeros(c->DataSize() - bytes);
    }
    if (hasCustom) {
      rtl::TMemoryStream values;
      for (TVyxColumn* c : customs) {
        if (row_image::Beyond(c, size)) break;
        if (!row->GetDataP(c, data, length)) continue;
        c->CustomData()->WriteValue(c, SlotInterface(data), &values);
      }
      w.Raw32(int32_t(values.Size()));
      w.Bytes(values.Memory(), values.Size());
    }
    if (Progress) Progress->Step(1);
  }
  w.Flush();
}

namespace {

// Reads one row entry into a detached row (field a onwards).
// The length of a text read for a column: a text longer than the column is
// cut to its length when the column trims, and refused otherwise.
int32_t FitText(const TVyxColumn* C, int32_t Length) {
  if (Length <= C->Length()) return Length;
  if (!C->Attributes().Contains(caAutoTrim)) RaiseReadError();
  return C->Length();
}

// Reads a framed text of Length bytes into Scratch (which holds the column's
// length) and gives how much of it the column keeps; the rest is read past.
int32_t ReadText(Reader& R, const TVyxColumn* C, int32_t Length, std::vector<uint8_t>& Scratch) {
  const int32_t keep = FitText(C, Length);
  R.Bytes(Scratch.data(), keep);
  uint8_t sink[4096];
  for (int32_t rest = Length - keep; rest > 0;) {
    const int32_t n = std::min<int32_t>(rest, int32_t(sizeof sink));
    R.Bytes(sink, n);
    rest -= n;
  }
  return keep;
}

void ReadRow(Reader& R, TVyxTable* Table, TVyxRecord* Row, const ColumnSets& Sets, std::vector<uint8_t>& Scratch) {
  TVyxTableColumnList* columns = Table->Columns();
  const int recordSize = Sets.RecordSize;
  const int decimals = R.Compact();
  if (decimals < -128 || decimals > 127) RaiseReadError();
  Row->SetDecimals(decimals);
  const uint8_t flagBits = R.Byte();
  if (flagBits & ~uint8_t(3)) RaiseReadError();
  TVyxRecordFlags flags = TVyxRecordFlags::FromBits(flagBits);
  flags.Exclude(rfSwapped);
  TVyxSnapshotAccess::SetFlags(Row, flags);

  const int size = Sets.Strip ? R.Compact() : recordSize;
  if (size < 0 || size > recordSize) RaiseReadError();
  uint8_t* image = Row->CurrentImage();
  R.Bytes(image, size);
  // A column at or beyond the stored size is null, whatever the null area
  // read from the file claims for it: its value was never written.
  if (size < recordSize)
    for (TVyxColumn* c : Sets.All)
      if (row_image::Beyond(c, size)) row_image::SetNull(image, c, true);

  // Slots that hold pointers in memory mean nothing in a file: all of them are
  // cleared before anything can read or free them (a check below may raise),
  // and then text lengths are held to the column's room.
  for (const TVyxColumn* c : Sets.PointerSlots) row_image::ClearPointer(image, c, size);
  for (TVyxColumn* c : Sets.Texts) {
    if (row_image::Beyond(c, size) || row_image::IsNull(image, c)) continue;
    if (row_image::TextLength(row_image::Slot(image, c)) > c->Length()) RaiseReadError();
  }

  for (TVyxColumn* c : Sets.Memos) {
    if (row_image::Beyond(c, size)) break;
    const int32_t length = R.Length();
    if (length > 0) Row->SetDataP(c, Scratch.data(), ReadText(R, c, length, Scratch));
  }

  for (TVyxColumn* c : Sets.VirtualKeys) {
    if (row_image::Beyond(c, size)) break;
    if (row_image::IsNull(image, c)) {
      Row->SetDataP(c, nullptr, 0);
      continue;
    }
    if (c->DataType() == dtMemoString) {
      const int32_t length = R.Length();
      Row->SetDataP(c, Scratch.data(), length > 0 ? ReadText(R, c, length, Scratch) : 0);
      continue;
    }
    const int dataSize = c->DataSize();
    R.Bytes(Scratch.data(), dataSize);
    int length = dataSize;
    const uint8_t* s = Scratch.data();
    switch (c->DataType()) {
      case dtChar:
        length = int(std::find(s, s + dataSize, 0) - s);
        break;
      case dtAnsiString:
        length = FitText(c, int(std::find(s, s + dataSize, 0) - s));
        break;
      case dtWideString: {
        length = 0;
        while (2 * length + 1 < dataSize && (s[2 * length] | s[2 * length + 1]) != 0) ++length;
        length = FitText(c, length);
        break;
      }
      default:
        break;
    }
    Row->SetDataP(c, s, length);
  }

  for (TVyxColumn* c : Sets.References) {
    TVyxColumn* source = c->SourceField();
    if (!source) continue;
    const void* data;
    int length;
    if (!Row->GetDataP(source, data, length)) {
      TVyxTableColumnList::ZeroReference(image, c);
      continue;
    }
    uint32_t rowID = kNoRowID;
    const int position = columns->ResolveLookupKey(source, data, length, rowID);
    if (position >= 0) columns->StoreReference(image, c, position, rowID);
    else columns->MarkUnresolved(image, c);
    row_image::SetNull(image, c, false);
  }

  if (Sets.HasCustom) {
    const int32_t length = R.Length();
    rtl::TMemoryStream values;
    values.SetSize(length);
    R.Bytes(values.Memory(), length);
    values.SetPosition(0);
    for (TVyxColumn* c : Sets.Customs) {
      if (row_image::Beyond(c, size)) break;
      if (row_image::IsNull(image, c)) continue;
      if (!c->CustomData()) {
        Row->SetDataP(c, nullptr, 0);
        continue;
      }
      rtl::Ref<rtl::IInterface> value = c->CustomData()->ReadValue(c, &values);
      rtl::IInterface* raw = value.get();
      Row->SetDataP(c, &raw, 8);
    }
  }
}

}  // namespace

void LoadTableFromStream(TVyxTable* Table, rtl::TStream* Stream, const TVyxFilterRecordEvent& Filter,
                         IProgressIndicator* Progress) {
  Reader reader(Stream);
  {
    rtl::ScopeGuard refused([Stream] { Stream->SetPosition(0); });
    if (reader.Compact() != kSnapshotVersion) RaiseReadError();
    if (reader.Compact() & 1) CheckStructure(reader, Table);
    refused.Cancel();
  }

  // What a failed load leaves: an empty, unmodified table with its views
  // built again and the stream where the load started.
  const auto discard = [&] {
    try {
      TableAccess::Reset(Table);
    } catch (...) {
      // Dropped: the load's own error is the one reported, and the status
      // must still be left below.
    }
    TableAccess::End(Table);
    Table->SetModified(false);
    Stream->SetPosition(0);
  };

  TVyxTableColumnList* columns = Table->Columns();
  TableAccess::Begin(Table, mtsMassive);
  bool filterRaised = false;
  rtl::ScopeGuard failed(discard);
  try {
    TableAccess::Reset(Table);

    ColumnSets sets;
    for (int i = 0; i < columns->Count(); ++i) {
      TVyxColumn* c = columns->GetItem(i);
      if (IsMemoText(c)) sets.Memos.push_back(c);
      if (c->IsReference()) sets.References.push_back(c);
      if (c->Occurences().Contains(coVirtualKey)) sets.VirtualKeys.push_back(c);
      if (c->DataType() == dtCustomData) sets.Customs.push_back(c);
      sets.Scratch = std::max(sets.Scratch, ScratchSize(c));
      sets.All.push_back(c);
      if (c->IsReference() || c->Occurences().Contains(coVirtualKey)) continue;
      if (row_image::HoldsPointer(c)) sets.PointerSlots.push_back(c);
      if (c->DataType() == dtAnsiString || c->DataType() == dtWideString) sets.Texts.push_back(c);
    }
    sets.RecordSize = columns->RecordSize();
    sets.Strip = Table->Options().Contains(mtoStripNulls);
    sets.HasCustom = columns->Occurences().Contains(coCustomData);
    // A virtual key sets its own reference as its value is stored.
    for (TVyxColumn* key : sets.VirtualKeys)
      std::erase(sets.References, key->TargetField());
    std::vector<uint8_t> scratch(size_t(sets.Scratch) + 2);
    // With neither a filter nor a progress indicator no outside code runs
    // while the rows arrive, so no column can change its null rule: the
    // columns that refuse null are settled once instead of looked up per row.
    std::vector<TVyxColumn*> notNull;
    for (TVyxColumn* c : sets.All)
      if (!c->Attributes().Contains(caAllowNull)) notNull.push_back(c);
    const std::vector<TVyxColumn*>* settledNotNull = Filter || Progress ? nullptr : &notNull;

    const int32_t count = reader.Compact();
    // Every row entry takes at least three bytes.
    if (count < 0 || int64_t(count) * 3 > reader.Remaining()) RaiseReadError();
    if (Progress) Progress->Range(count);
    for (int32_t r = 0; r < count; ++r) {
      VyxPtr<TVyxRecord> row(Table->NewRow(false));
      ReadRow(reader, Table, row.get(), sets, scratch);
      bool accept = true;
      if (Filter) {
        filterRaised = true;
        Filter(Table, row.get(), accept);
        filterRaised = false;
      }
      if (accept) {
        Table->Records()->AppendLoaded(row.get(), settledNotNull);
        row.release();
      }
      if (Progress) Progress->Step(1);
    }
    reader.HandBack();
  } catch (const rtl::Exception&) {
    // A damaged snapshot leaves an empty table (the guard discards the rows),
    // not a part of one whose remaining rows the caller cannot tell from a
    // complete load; its error becomes the read error, while a filter's own
    // error passes on as it is.
    if (!filterRaised) RaiseReadError();
    throw;
  }
  failed.Cancel();
  // Leaving the status builds the views again, and a unique view refuses rows
  // that share its key: the key check of each row found nothing while the
  // views were off. Such a snapshot is damaged like any other; its rows go and
  // the views are built again over the empty table.
  try {
    TableAccess::End(Table);
  } catch (const rtl::Exception&) {
    TableAccess::Begin(Table, mtsMassive);
    discard();
    RaiseReadError();
  }
  Table->SetModified(false);
}

void SaveTableToFile(TVyxTable* Table, const QString& FileName, bool SaveStructure) {
  rtl::TFileStream file(FileName, rtl::fmCreate);
  SaveTableToStream(Table, &file, SaveStructure, nullptr);
}

// The cache writes its snapshots with their structure, so that a file from a
// table of another shape is refused rather than misread.
void TVyxTable::SaveToStream(rtl::TStream* Stream, bool SaveStructure, IProgressIndicator* Progress) {
  table::SaveTableToStream(this, Stream, SaveStructure, Progress);
}

void TVyxTable::LoadFromStream(rtl::TStream* Stream, const TVyxFilterRecordEvent& Filter,
                               IProgressIndicator* Progress) {
  table::LoadTableFromStream(this, Stream, Filter, Progress);
}

void TVyxTable::SaveToFile(const QString& FileName, bool SaveStructure) {
  table::SaveTableToFile(this, FileName, SaveStructure);
}

void TVyxTable::LoadFromFile(const QString& FileName) {
  rtl::TFileStream file(FileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  table::LoadTableFromStream(this, &file, {}, nullptr);
}

}  // namespace table
