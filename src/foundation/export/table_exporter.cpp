/*
 * Turns a range of a view's rows into bytes on a stream, leaving the layout of those bytes to
 * virtual hooks. Create fixes the settings and the column list first; SaveToFile or SaveToStream
 * then walks the rows, calling the header, column name, record, value and footer hooks in that
 * order. FormatValue and its helpers put a stored value into a TExportBuffer as text, guided by
 * fFormatSettings and fQuoteCharacter. Output passes through WriteBytes into fPending, and
 * FlushBytes hands it on to StreamWrite, so the stream lags behind the hooks until a flush.
 */
#include "foundation/export/table_exporter.h"

#include <QFileDevice>
#include <QSaveFile>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <thread>

#include "foundation/export/export_float_text.h"
#include "foundation/text/translator.h"
#include "rtl/code_page.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "rtl/streams.h"
#include "table/column.h"
#include "table/error.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace foundation {

std::function<void(const QString& Message)> OnExportWarning;
std::function<QDate()> OnExportDate;

namespace {

// A write the system could not take at once is tried again this often, this
// long apart, before the save gives up.
constexpr int kWriteRetries = 300;
// Together with kWriteRetries this bounds the pauses of one StreamWrite call: 300 times 100 ms is
// about 30 seconds, during which the calling thread is blocked.
constexpr auto kWriteRetryPause = std::chrono::milliseconds(100);
// Size of the output queue in bytes; a single piece this large or larger bypasses the queue.
constexpr size_t kPendingBlock = 64 * 1024;

// Copies the value out instead of casting the pointer, so Data may have any alignment. T must be
// trivially copyable.
template <class T>
T LoadValueAt(const void* Data) {
  T value;
  std::memcpy(&value, Data, sizeof value);
  return value;
}

// The 24 bytes offered to to_chars are enough for any 64-bit value, whose longest text is 20
// characters (-9223372036854775808). No zero byte is appended; the returned length is the only end
// mark.
int WriteSignedText(char* Out, int64_t Value) { return int(std::to_chars(Out, Out + 24, Value).ptr - Out); }
int WriteUnsignedText(char* Out, uint64_t Value) { return int(std::to_chars(Out, Out + 24, Value).ptr - Out); }

// A file written through QSaveFile: the bytes go to a temporary file beside
// the target, which replaces the target only on Commit.
class TSaveFileStream final : public rtl::TStream {
public:
  explicit TSaveFileStream(const QString& FileName) : fFile(FileName) {
    // Makes open fail when no temporary file can be created beside the target, instead of writing
    // over the target directly and losing the old content on a failed save.
    fFile.setDirectWriteFallback(false);
    if (!fFile.open(QIODevice::WriteOnly))
      throw rtl::EFCreateError(rtl::Format("Cannot create file \"%s\". %s", FileName, fFile.errorString()));
  }
  // A stream still open here was never committed, so its temporary file is dropped and the target
  // stays untouched. Commit closes the file, which makes this a no-op after a successful save.
  ~TSaveFileStream() override {
    if (fFile.isOpen()) fFile.cancelWriting();
  }
  int64_t Read(void*, int64_t) override { return -1; }
  int64_t Write(const void* Buffer, int64_t Count) override {
    const qint64 n = fFile.write(static_cast<const char*>(Buffer), Count);
    // StreamWrite decides by errno whether to try again. EIO makes a failed file write final,
    // whatever value the calls inside Qt left in errno.
    if (n < 0) errno = EIO;
    return n;
  }
  // The new position is an offset from the start, the current position or, for any other origin,
  // the end of the file. Returns -1 when the file refuses the move.
  int64_t Seek(int64_t Offset, rtl::TSeekOrigin Origin) override {
    const qint64 base = Origin == rtl::soBeginning ? 0 : Origin == rtl::soCurrent ? fFile.pos() : fFile.size();
    return fFile.seek(base + Offset) ? fFile.pos() : -1;
  }
  int64_t Size() override { return fFile.size(); }
  void SetSize(int64_t NewSize) override { fFile.resize(NewSize); }
  void Commit() {
    if (!fFile.commit())
      throw rtl::EWriteError(rtl::Format("Error writing file \"%s\". %s", fFile.fileName(), fFile.errorString()));
  }

private:
  QSaveFile fFile;
};

}  // namespace

// Compares pointers, not names. Add does not check for duplicates, so callers that want a column
// once must ask here first.
bool TVyxExportColumns::Contains(const table::TVyxColumn* Column) const {
  return std::find(fItems.begin(), fItems.end(), Column) != fItems.end();
}

TVyxExporter::~TVyxExporter() = default;

// The order matters. Initialize sees fresh defaults and may change them, but the three number
// settings after it are imposed on every format. ListColumns runs once options and settings stand,
// and CreateFormat comes last because it may size its buffers by the chosen columns. Naming is
// kept as a pointer and read later by ColumnCaption, so the list must outlive the exporter's use.
void TVyxExporter::Create(table::TVyxView* View, const QStringList* FieldNames, const QStringList* HiddenNames,
                          const QStringList* Naming) {
  fFields.Clear();
  fSource = View;
  fOptions = TVyxExportOptions{eoColumnNames};
  fNaming = Naming;
  fDisplayName = View->Table()->Caption();
  fFormatSettings = rtl::FormatSettings();
  fQuoteCharacter = QChar(0);
  Initialize();
  fFormatSettings.ThousandSeparator = QChar(0);
  fFormatSettings.CurrencyFormat = 1;
  fFormatSettings.NegCurrFormat = 5;
  ListColumns(FieldNames, HiddenNames);
  fCheckRowRange = true;
  CreateFormat();
}

void TVyxExporter::SetPrettyNames(bool Value) {
  if (Value)
    fOptions.Include(eoPrettyNames);
  else
    fOptions.Exclude(eoPrettyNames);
}

void TVyxExporter::ListColumns(const QStringList* FieldNames, const QStringList* HiddenNames) {
  auto* columns = fSource->Table()->Columns();
  fFields.Clear();
  // A non-empty name list decides alone: its order is the output order, and neither visibility nor
  // HiddenNames is consulted. Blank entries, entries starting with a semicolon, unknown names and
  // repeats are skipped, so the result can be empty; it does not fall back to the visible columns.
  if (FieldNames && !FieldNames->isEmpty()) {
    for (const QString& entry : *FieldNames) {
      const QString name = entry.trimmed();
      if (name.isEmpty() || name.startsWith(u';')) continue;
      table::TVyxColumn* column = columns->Find(name);
      if (column && !fFields.Contains(column)) fFields.Add(column);
    }
    return;
  }
  auto hidden = [&](const table::TVyxColumn* Column) {
    return HiddenNames && HiddenNames->contains(Column->Name(), Qt::CaseInsensitive);
  };
  // A reference column stands for its key column, which is exported instead.
  std::function<void(table::TVyxColumn*)> choose = [&](table::TVyxColumn* Column) {
    if (fFields.Contains(Column) || hidden(Column)) return;
    if (!Column->IsReference()) {
      fFields.Add(Column);
      return;
    }
    // A reference without a key, pointing to itself or to a hidden key adds nothing. A visible key
    // is added at once; an invisible one goes through choose again, so a chain of references is
    // followed to its end.
    table::TVyxColumn* key = Column->SourceField();
    if (!key || key == Column || hidden(key)) return;
    if (key->Visible()) {
      if (!fFields.Contains(key)) fFields.Add(key);
    } else {
      choose(key);
    }
  };
  for (int i = 0; i < columns->Count(); ++i) {
    table::TVyxColumn* column = columns->GetItem(i);
    if (column->Visible()) choose(column);
  }
  // Columns were gathered in their present order and keys took the place of their references;
  // sorting by IndexOrig gives an order that does not depend on either.
  std::stable_sort(fFields.Items().begin(), fFields.Items().end(),
                   [](const table::TVyxColumn* A, const table::TVyxColumn* B) { return A->IndexOrig() < B->IndexOrig(); });
}

// Commit is reached only when SaveToStream returns normally, and by then the queue has been
// flushed. An exception skips it, and the stream's destructor discards the temporary file.
void TVyxExporter::SaveToFile(const QString& FileName, int FromIndex, int ToIndex) {
  TSaveFileStream stream(FileName);
  SaveToStream(&stream, FromIndex, ToIndex);
  stream.Commit();
}

void TVyxExporter::SaveToStream(rtl::TStream* Stream, int FromIndex, int ToIndex) {
  fStream = Stream;
  bool started = false;
  fPending.clear();
  fPending.reserve(kPendingBlock);
  // Runs on every way out. After a normal save both started and fStream are already cleared, so it
  // does nothing more; after an exception it stops a running indicator, flushes the queue and lets
  // go of the caller's stream.
  rtl::ScopeGuard cleanUp([&] {
    if (started && fIndicator) fIndicator->Stop();
    if (fStream) {
      // A failed save still leaves what it wrote before the failure in the
      // stream; a second write error here would only hide the first one.
      try {
        FlushBytes();
      } catch (const std::exception&) {
      }
    }
    fStream = nullptr;
  });
  const int count = fSource->Records()->Count();
  fRowLo = FromIndex;
  // With 10 rows, a start of 12 becomes 9 and an end of -1 becomes 9. An empty view gives 0 and
  // -1, so the loop does not run, yet header, column names and footer are still written.
  if (fCheckRowRange) {
    if (fRowLo >= count) fRowLo = count - 1;
    if (fRowLo < 0) fRowLo = 0;
  }
  fRowHi = ToIndex;
  if (fCheckRowRange && (fRowHi < 0 || fRowHi >= count)) fRowHi = count - 1;

  WriteHeader();
  if (fOptions.Contains(eoColumnNames))
    for (int i = 0; i < fFields.Count(); ++i) WriteColumnName(i, fFields[i]);
  if (fIndicator) {
    const QString text = Translator().Translate(QStringLiteral("Vyx.Errors"), QStringLiteral("VyxExportProgress"),
                                                QStringLiteral("Saving \"%s\" table..."));
    fIndicator->Start(rtl::Format(text, fDisplayName), fRowHi - fRowLo + 1, table::icsPercent);
    started = true;
  }
  table::TVyxViewRecords* records = fSource->Records();
  for (int row = fRowLo; row <= fRowHi; ++row) {
    // Without the clamping a caller's range must lie inside the view.
    VYX_ASSERT(row >= 0 && row < count, QStringLiteral("Export row %1 is outside the view").arg(row));
    if (AcceptRecord(row)) {
      table::TVyxRecord* record = records->GetItem(row);
      BeginRecord(row);
      for (int i = 0; i < fFields.Count(); ++i) {
        if (i > 0) WriteDelimiter();
        WriteValue(i, fFields[i], record);
      }
      EndRecord(row);
    }
    // Rejected rows are stepped too, so the steps add up to the total passed to Start.
    if (fIndicator) fIndicator->Step(1);
  }
  if (started) {
    // Cleared before Stop, so that an exception from Stop or from the footer does not make the
    // guard stop the indicator a second time.
    started = false;
    fIndicator->Stop();
  }
  WriteFooter();
  FlushBytes();
  fStream = nullptr;
}

void TVyxExporter::WriteBytes(const void* Bytes, int64_t Count) {
  if (Count <= 0) return;
  // Flushing first keeps the byte order. A large piece written directly below always finds the
  // queue empty, because any queued byte plus 64 KB exceeds the limit.
  if (fPending.size() + size_t(Count) > kPendingBlock) FlushBytes();
  if (size_t(Count) >= kPendingBlock) {
    StreamWrite(static_cast<const char*>(Bytes), Count);
    return;
  }
  const char* bytes = static_cast<const char*>(Bytes);
  fPending.insert(fPending.end(), bytes, bytes + Count);
}

void TVyxExporter::FlushBytes() {
  if (fPending.empty()) return;
  // Emptied first: a failing write is not tried again by a later flush.
  std::vector<char> block;
  block.swap(fPending);
  // The swap left fPending without its storage, so the block is reserved again to spare the
  // following appends repeated growth.
  fPending.reserve(kPendingBlock);
  StreamWrite(block.data(), int64_t(block.size()));
}

void TVyxExporter::StreamWrite(const char* Bytes, int64_t Count) {
  const char* p = Bytes;
  // Counted over the whole call and not reset by a partial write, so a stream that keeps stalling
  // still ends in an error.
  int retries = 0;
  while (Count > 0) {
    // Cleared before each attempt so that an old EAGAIN or EINTR cannot pass for the result of
    // this write. A write that returns 0 without setting errno therefore raises at once.
    errno = 0;
    const int64_t n = fStream->Write(p, Count);
    if (n > 0) {
      // A short write keeps what it stored; only the rest is written again.
      p += n;
      Count -= n;
      continue;
    }
    const int error = errno;
    if ((error == EINTR || error == EAGAIN) && retries++ < kWriteRetries) {
      if (error == EAGAIN) std::this_thread::sleep_for(kWriteRetryPause);
      continue;
    }
    throw rtl::EWriteError(QStringLiteral("Stream write error"));
  }
}

char TVyxExporter::DecimalByte() const { return char(rtl::UnicodeCharToAnsi(fFormatSettings.DecimalSeparator.unicode())); }

bool TVyxExporter::IsZeroEmpty(const table::TVyxColumn* Column, const void* Data, int Size) {
  if (!Column->Attributes().Contains(table::caZeroEmpty) || !table::IsNumericType(Column->DataType())) return false;
  // A fixed-point zero keeps its scale in the bytes after the mantissa.
  if (Column->DataType() == table::dtFixed) Size = 8;
  const auto* bytes = static_cast<const uint8_t*>(Data);
  for (int i = 0; i < Size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

TPlaces TVyxExporter::PlacesOf(const table::TVyxColumn* Column, const table::TVyxRecord* Row) {
  TPlaces places;
  places.Precision = uint8_t(std::clamp(Column->Precision(), 0, 255));
  const int decimals = Column->Attributes().Contains(table::caRowDecimals) ? Row->Decimals() : Column->Decimals();
  // Values below -1 become -1, the mark for no decimals given. The upper bound keeps the cast from
  // wrapping: 200 would turn into -56 and read as none given.
  places.Decimals = int8_t(std::clamp(decimals, -1, 127));
  return places;
}

bool TVyxExporter::HasDisplayFormatter(const table::TVyxColumn* Column) {
  return Column->DataType() == table::dtChar && Column->Length() == 1 && Column->Formatter();
}

QByteArray TVyxExporter::DisplayText(table::TVyxColumn* Column, table::TVyxRecord* Row) {
  return rtl::UnicodeToAnsi(Row->Format(Column));
}

QString TVyxExporter::ColumnCaption(const table::TVyxColumn* Column) const {
  if (!PrettyNames()) return Column->Name();
  if (fNaming) {
    const QString prefix = Column->Name() + u'=';
    // Lines have the form name=caption, the name matched without regard to case, and the first
    // match wins. For column Price the line "price=Last price" yields "Last price", returned
    // without the lookup suffix.
    for (const QString& line : *fNaming)
      if (line.startsWith(prefix, Qt::CaseInsensitive)) return line.mid(prefix.size());
  }
  QString caption = Column->DisplayLabel();
  if (fOptions.Contains(eoLookupSuffix) && Column->IsLookupKey())
    caption += u' ' + Translator().Translate(QStringLiteral("Vyx.Consts"), QStringLiteral("LookupKeySuffix"),
                                             QStringLiteral("(ID)"));
  return caption;
}

int TVyxExporter::FormatText(TExportBuffer& Out, const char* Text, int Size) {
  const size_t n = strnlen(Text, size_t(std::max(Size, 0)));
  const char delimiter = DelimiterByte();
  const char quote = QuoteByte();
  bool special = false;
  for (size_t i = 0; i < n && !special; ++i) {
    const char c = Text[i];
    special = c == '\r' || c == '\n' || (delimiter != 0 && c == delimiter) || (quote != 0 && c == quote);
  }
  if (!special) {
    Out.Append(Text, n);
    return int(n);
  }
  // Worst case: every byte is a quote and gets doubled, plus the two enclosing quotes. With quote
  // " and delimiter ; the five bytes a"b;c become the eight bytes "a""b;c". Without a quote
  // character only the CRs are removed, and delimiters and LFs go out as they are.
  char* p = Out.Room(n * 2 + 2);
  char* start = p;
  if (quote) *p++ = quote;
  for (size_t i = 0; i < n; ++i) {
    const char c = Text[i];
    if (c == '\r') continue;
    if (quote && c == quote) *p++ = quote;
    *p++ = c;
  }
  if (quote) *p++ = quote;
  Out.Advance(size_t(p - start));
  return int(p - start);
}

int TVyxExporter::DateText(TExportBuffer& Out, table::TVyxDataType DataType, const void* Data) {
  using namespace table;
  const rtl::TFormatSettings& fs = fFormatSettings;
  uint64_t bits = 0;
  std::memcpy(&bits, Data, DataType == dtDateTime ? 8 : 4);
  TDateCache& cache = fDateCache;
  // The raw bytes serve as the key, so a hit needs no decoding. Both format strings belong to it
  // because FormatSettings lets callers change them between values. The type starts as dtUnknown,
  // so the first call always misses.
  if (cache.Type != DataType || cache.Bits != bits || cache.DateFormat != fs.ShortDateFormat ||
      cache.TimeFormat != fs.LongTimeFormat) {
    QString text;
    if (DataType == dtDateTime) {
      const double value = LoadValueAt<double>(Data);
      text = rtl::FormatDateTime(fs.ShortDateFormat, value, fs);
      // A date-time that falls exactly on midnight has no fraction and is written as the date
      // alone.
      if (value != std::trunc(value)) text += u' ' + rtl::FormatDateTime(fs.LongTimeFormat, value, fs);
    } else if (DataType == dtDate) {
      text = rtl::FormatDateTime(fs.ShortDateFormat, double(LoadValueAt<int32_t>(Data) - rtl::kDateDelta), fs);
    } else {
      // Times are stored as milliseconds and passed on as a fraction of a day: 43200000 becomes
      // 0.5, which is noon.
      text = rtl::FormatDateTime(fs.LongTimeFormat, double(LoadValueAt<int32_t>(Data)) / rtl::kMSecsPerDay, fs);
    }
    cache.Type = DataType;
    cache.Bits = bits;
    cache.DateFormat = fs.ShortDateFormat;
    cache.TimeFormat = fs.LongTimeFormat;
    cache.Text = rtl::UnicodeToAnsi(text);
  }
  Out.Append(cache.Text.constData(), size_t(cache.Text.size()));
  return int(cache.Text.size());
}

int TVyxExporter::FormatValue(TExportBuffer& Out, const void* Data, int Size, table::TVyxDataType DataType,
                              TPlaces Places) {
  using namespace table;
  const rtl::TFormatSettings& fs = fFormatSettings;
  // Reserves the longest number text before the writer runs, then advances by what was really
  // written. The pointer is good only until the next Room call, which may move the buffer.
  auto number = [&](auto writer) {
    char* p = Out.Room(kMaxExportFloatText);
    const int n = writer(p);
    Out.Advance(size_t(n));
    return n;
  };
  switch (DataType) {
    case dtBoolean: Out.Append(*static_cast<const uint8_t*>(Data) ? 'Y' : 'N'); return 1;
    case dtShort: return number([&](char* p) { return WriteSignedText(p, LoadValueAt<int8_t>(Data)); });
    case dtSmall: return number([&](char* p) { return WriteSignedText(p, LoadValueAt<int16_t>(Data)); });
    case dtInteger: return number([&](char* p) { return WriteSignedText(p, LoadValueAt<int32_t>(Data)); });
    case dtInt64: return number([&](char* p) { return WriteSignedText(p, LoadValueAt<int64_t>(Data)); });
    case dtByte: return number([&](char* p) { return WriteUnsignedText(p, LoadValueAt<uint8_t>(Data)); });
    case dtWord: return number([&](char* p) { return WriteUnsignedText(p, LoadValueAt<uint16_t>(Data)); });
    case dtCardinal: return number([&](char* p) { return WriteUnsignedText(p, LoadValueAt<uint32_t>(Data)); });
    case dtUInt64: return number([&](char* p) { return WriteUnsignedText(p, LoadValueAt<uint64_t>(Data)); });
    case dtChar:
    case dtAnsiString:
    case dtMemoString: return FormatText(Out, static_cast<const char*>(Data), Size);
    case dtDouble:
      return number([&](char* p) {
        return ExportDoubleText(p, LoadValueAt<double>(Data), Places.Precision, Places.Decimals, DecimalByte());
      });
    case dtCurrency:
      return number([&](char* p) {
        // Negative decimals mean none were given, so the currency setting applies; an explicit 0
        // is kept. Precision is raised to at least 2.
        const int decimals = Places.Decimals < 0 ? fs.CurrencyDecimals : Places.Decimals;
        return ExportCurrencyText(p, LoadValueAt<int64_t>(Data), std::max<int>(Places.Precision, 2), decimals,
                                  DecimalByte());
      });
    case dtFixed:
      return number([&](char* p) {
        // A fixed-point value is an 8-byte mantissa followed by a 2-byte scale, so ten bytes are
        // read from Data.
        const auto* bytes = static_cast<const char*>(Data);
        return ExportFixedText(p, LoadValueAt<int64_t>(bytes), LoadValueAt<int16_t>(bytes + 8), Places.Precision,
                               Places.Decimals, DecimalByte());
      });
    case dtDateTime:
    case dtDate:
    case dtTime: return DateText(Out, DataType, Data);
    case dtCustomData: {
      const rtl::Ref<rtl::IInterface> value = table::InterfaceAt(Data);
      auto* exportable = dynamic_cast<IVyxExportable*>(value.get());
      // An empty cell, or an object that does not offer IVyxExportable, writes nothing and reports
      // zero bytes.
      if (!exportable) return 0;
      const QByteArray text = rtl::UnicodeToAnsi(exportable->ExportText());
      const char quote = QuoteByte();
      const char delimiter = DelimiterByte();
      // Unlike in FormatText, a line break alone does not cause quoting here, and CRs are dropped
      // only from text that is quoted.
      const bool quoted = quote != 0 && (text.contains(quote) || (delimiter != 0 && text.contains(delimiter)));
      if (!quoted) {
        Out.Append(text.constData(), size_t(text.size()));
        return int(text.size());
      }
      const size_t start = Out.Position();
      Out.Append(quote);
      for (const char c : text) {
        if (c == '\r') continue;
        if (c == quote) Out.Append(quote);
        Out.Append(c);
      }
      Out.Append(quote);
      return int(Out.Position() - start);
    }
    default: RaiseVyxError(QStringLiteral("DataTypeUnsupported"));
  }
}

}  // namespace foundation
