// The base of the table exporters: which columns of a view are written, the
// save loop over a range of its rows with the progress text, the formatting of
// one stored value into bytes that every format shares, and the writing of
// those bytes to a stream. Text, XML, dBase and spreadsheet exporters derive
// from it (text_exporter.h, xml_exporter.h, dbase_exporter.h,
// excel_exporter.h); so do the legacy-compatible layouts (legacy_export.h).
// An exporter is made for one save and freed after it. User-interface thread
// only. When a step of a save raises, the indicator is stopped, no footer is
// written and the stream keeps what was written before.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "rtl/format_settings.h"
#include "table/data_types.h"
#include "table/enum_set.h"
#include "table/table_fwd.h"

namespace rtl { class TStream; }

namespace foundation {

enum TVyxExportOption : uint8_t { eoColumnNames, eoPrettyNames, eoLookupSuffix };
using TVyxExportOptions = table::TEnumSet<TVyxExportOption, uint8_t>;

// Precision and decimals a value is formatted with; Decimals below 0: none given.
struct TPlaces {
  uint8_t Precision = 0;
  int8_t Decimals = -1;
};

// The exported columns in output order; borrows them. An entry may be nullptr:
// a legacy layout field computed by a formula, which keeps its place.
class TVyxExportColumns {
public:
  int Count() const { return int(fItems.size()); }
  table::TVyxColumn* GetItem(int Index) const { return fItems[size_t(Index)]; }
  table::TVyxColumn* operator[](int Index) const { return GetItem(Index); }
  void Add(table::TVyxColumn* Column) { fItems.push_back(Column); }
  bool Contains(const table::TVyxColumn* Column) const;
  void Clear() { fItems.clear(); }
  std::vector<table::TVyxColumn*>& Items() { return fItems; }

private:
  std::vector<table::TVyxColumn*> fItems;
};

// A record's bytes while they are formatted: grows as values need room, so
// no value is ever cut for want of buffer.
class TExportBuffer {
public:
  explicit TExportBuffer(size_t Capacity = 4096) { fBytes.resize(Capacity); }
  // A pointer at the write position with room for at least Count bytes.
  char* Room(size_t Count) {
    if (fPosition + Count > fBytes.size()) fBytes.resize(std::max(fBytes.size() * 2, fPosition + Count));
    return fBytes.data() + fPosition;
  }
  void Advance(size_t Count) { fPosition += Count; }
  void Append(const char* Bytes, size_t Count) {
    std::copy(Bytes, Bytes + Count, Room(Count));
    fPosition += Count;
  }
  void Append(char Byte) { *Room(1) = Byte; ++fPosition; }
  void Restart() { fPosition = 0; }
  size_t Position() const { return fPosition; }
  void SetPosition(size_t Value) { fPosition = Value; }
  char* Data() { return fBytes.data(); }
  size_t Capacity() const { return fBytes.size(); }

private:
  std::vector<char> fBytes;
  size_t fPosition = 0;
};

// The warning a spreadsheet export shows once when rows are dropped; the widget
// layer sets it to its task dialog at start-up. Unset: no dialog.
extern std::function<void(const QString& Message)> OnExportWarning;

// The date written into new dBase headers (tests pin it); unset: today.
extern std::function<QDate()> OnExportDate;

class TVyxExporter {
public:
  virtual ~TVyxExporter();
  TVyxExporter(const TVyxExporter&) = delete;
  TVyxExporter& operator=(const TVyxExporter&) = delete;

  // Writes the file through a temporary file in the same folder and renames
  // it over the target once the save succeeded; a failed save leaves the
  // previous file as it was. Raises EFCreateError or EWriteError.
  void SaveToFile(const QString& FileName, int FromIndex = 0, int ToIndex = -1);
  // The save loop; callers save a whole view with 0 and -1.
  virtual void SaveToStream(rtl::TStream* Stream, int FromIndex = 0, int ToIndex = -1);

  // 1 text, 2 base, dBase and spreadsheet, 3 XML, 4 legacy dBase.
  virtual int FormatKind() const { return 2; }

  TVyxExportColumns& Fields() { return fFields; }
  table::TVyxView* Source() const { return fSource; }
  table::IProgressIndicator* Indicator() const { return fIndicator; }
  void SetIndicator(table::IProgressIndicator* Value) { fIndicator = Value; }
  const QString& DisplayName() const { return fDisplayName; }
  void SetDisplayName(const QString& Value) { fDisplayName = Value; }
  bool PrettyNames() const { return fOptions.Contains(eoPrettyNames); }
  void SetPrettyNames(bool Value);
  TVyxExportOptions Options() const { return fOptions; }
  void SetOptions(TVyxExportOptions Value) { fOptions = Value; }
  bool CheckRowRange() const { return fCheckRowRange; }
  void SetCheckRowRange(bool Value) { fCheckRowRange = Value; }
  rtl::TFormatSettings& FormatSettings() { return fFormatSettings; }
  QChar QuoteCharacter() const { return fQuoteCharacter; }
  void SetQuoteCharacter(QChar Value) { fQuoteCharacter = Value; }
  int RowLo() const { return fRowLo; }
  int RowHi() const { return fRowHi; }

  // Formats one stored value (Data, Size as the table library gives them)
  // into Out and returns the bytes written; raises "DataTypeUnsupported" for
  // Unknown, WideString and Extended.
  virtual int FormatValue(TExportBuffer& Out, const void* Data, int Size, table::TVyxDataType DataType,
                          TPlaces Places);
  // Formats a finished 8-bit text: quoted when it holds the delimiter, the
  // quote character, CR or LF (up to a zero byte); CRs dropped.
  int FormatText(TExportBuffer& Out, const char* Text, int Size);

protected:
  // Tag of the constructors that leave the creation to a derived class.
  struct TDeferredCreate {};

  TVyxExporter() = default;
  // The creation every exporter runs once it is complete (virtual calls reach
  // the most derived class): settings, Initialize, the columns, then
  // CreateFormat for the format's own buffers.
  void Create(table::TVyxView* View, const QStringList* FieldNames, const QStringList* HiddenNames,
              const QStringList* Naming);

  virtual void ListColumns(const QStringList* FieldNames, const QStringList* HiddenNames);
  virtual void Initialize() {}
  virtual void CreateFormat() {}
  virtual void WriteHeader() {}
  virtual void WriteFooter() {}
  virtual void BeginRecord(int Row) {}
  virtual void EndRecord(int Row) {}
  virtual void WriteDelimiter() {}
  virtual void WriteColumnName(int Index, table::TVyxColumn* Column) = 0;
  virtual void WriteValue(int Index, table::TVyxColumn* Column, table::TVyxRecord* Row) = 0;
  virtual bool AcceptRecord(int Row) { return true; }

  // The places of a column for one row (the row's decimals with caRowDecimals).
  static TPlaces PlacesOf(const table::TVyxColumn* Column, const table::TVyxRecord* Row);
  // Whether a numeric column with caZeroEmpty holds all-zero bytes.
  static bool IsZeroEmpty(const table::TVyxColumn* Column, const void* Data, int Size);
  // The name or, with PrettyNames, the caption a column is announced by.
  QString ColumnCaption(const table::TVyxColumn* Column) const;
  // The 8-bit text of a column of one character with a value formatter: the
  // formatted display text instead of the stored character.
  static bool HasDisplayFormatter(const table::TVyxColumn* Column);
  static QByteArray DisplayText(table::TVyxColumn* Column, table::TVyxRecord* Row);
  // The list separator's low byte, 0 for none.
  char DelimiterByte() const { return char(fFormatSettings.ListSeparator.unicode() & 0xFF); }
  char QuoteByte() const { return char(fQuoteCharacter.unicode() & 0xFF); }
  char DecimalByte() const;

  // Queues Count bytes for the stream; they reach it in blocks (FlushBytes).
  void WriteBytes(const void* Bytes, int64_t Count);
  void WriteBytes(const QByteArray& Bytes) { WriteBytes(Bytes.constData(), Bytes.size()); }
  // Hands the queued bytes to the stream, retrying a write that the system
  // interrupted or could not take yet; raises "Stream write error" otherwise.
  // Runs at the end of a save (also a failed one) and before any seek.
  void FlushBytes();

  TVyxExportColumns fFields;
  const QStringList* fNaming = nullptr;
  table::TVyxView* fSource = nullptr;
  table::IProgressIndicator* fIndicator = nullptr;
  QString fDisplayName;
  bool fCheckRowRange = false;
  TVyxExportOptions fOptions{eoColumnNames};
  rtl::TFormatSettings fFormatSettings;
  QChar fQuoteCharacter = QChar(0);
  rtl::TStream* fStream = nullptr;
  int fRowLo = 0;
  int fRowHi = -1;

private:
  void StreamWrite(const char* Bytes, int64_t Count);

  // Bytes on their way to the stream: one write per block instead of one per
  // record keeps the cost of the stream's calls out of the per-row time.
  std::vector<char> fPending;

  // The text of the last date or time formatted: exports repeat the same
  // trade and settlement dates row after row.
  int DateText(TExportBuffer& Out, table::TVyxDataType DataType, const void* Data);
  struct TDateCache {
    table::TVyxDataType Type = table::dtUnknown;
    uint64_t Bits = 0;
    QString DateFormat;
    QString TimeFormat;
    QByteArray Text;
  } fDateCache;
};

}  // namespace foundation
