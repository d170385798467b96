// The dBase exporter: a version-3 table file in code page 866. The 32-byte
// header and field descriptors here are the one place that knows those bytes;
// records are blank-filled, numbers right-aligned in their fields, text
// re-encoded from the tables' Windows-1251 into code page 866, and the file
// ends with 0x1A. The header's record count is the count of records written.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

#include "foundation/export/table_exporter.h"

namespace foundation {

#pragma pack(push, 1)
// File header, little-endian.
struct TDbfHeader {
  uint8_t version;
  uint8_t year;
  uint8_t month;
  uint8_t day;
  uint32_t numRecs;
  uint16_t headLen;
  uint16_t recLen;
  uint16_t Reserved2;
  uint8_t transaction;
  uint8_t encrypted;
  uint8_t Reserved12[12];
  uint8_t mdxfile;
  uint8_t LangDrv;
  uint16_t labeled;
};

using TDbfObjectName = char[11];
enum TFieldReq : uint8_t { dbfUnique, dbfDuplicates };
enum TSortByIndex : uint8_t { dbfAscending, dbfDescending, dbfAlternative };

// Field descriptor.
struct TDbfField {
  TDbfObjectName name;
  char what;
  uint32_t data;
  uint8_t len;
  uint8_t places;
  uint8_t idxtyp;
  uint8_t idxsrt;
  uint8_t dfIdent;
  TDbfObjectName idx;
};
#pragma pack(pop)
static_assert(sizeof(TDbfHeader) == 32 && sizeof(TDbfField) == 32);

// Language driver of code page 866.
inline constexpr uint8_t kDbfLanguageDriver866 = 0x26;

class TVyxDBaseExporter : public TVyxExporter {
public:
  explicit TVyxDBaseExporter(table::TVyxView* View, const QStringList* FieldNames = nullptr,
                             const QStringList* HiddenNames = nullptr, const QStringList* Naming = nullptr);

  bool ShowZeroes() const { return fShowZeroes; }
  void SetShowZeroes(bool Value) { fShowZeroes = Value; }
  int Decimals() const { return fDecimals; }
  const TDbfHeader& Header() const { return fHeader; }
  const std::vector<TDbfField>& FieldDefs() const { return fFieldDefs; }

protected:
  explicit TVyxDBaseExporter(TDeferredCreate) {}

  void Initialize() override;
  void CreateFormat() override;
  // One descriptor per exported field.
  virtual void BuildFields();
  void WriteHeader() override;
  void WriteFooter() override;
  void WriteColumnName(int Index, table::TVyxColumn* Column) override;
  void BeginRecord(int Row) override;
  void EndRecord(int Row) override;
  void WriteValue(int Index, table::TVyxColumn* Column, table::TVyxRecord* Row) override;

  // Appends a descriptor; the name is cut to 11 bytes, a length to 1..255 and
  // the decimals of a number field to fewer than its length.
  void AddField(const QByteArray& Name, char Type, int Length, int Decimals);
  static bool IsNumberField(char Type) { return Type == 'N' || Type == 'F' || Type == 'M'; }
  // Places Bytes in the field at the write position: right-aligned in a
  // number field, filled with "*" when the number does not fit (a number
  // is never cut), else left-aligned, cut to the field and re-encoded into
  // code page 866.
  void PutField(const TDbfField& Field, const char* Bytes, size_t Count);

  bool fShowZeroes = false;
  int fDecimals = 0;
  TDbfHeader fHeader{};
  std::vector<TDbfField> fFieldDefs;
  TExportBuffer fScratch{256};
  std::vector<char> fRecord;
  size_t fPosition = 0;
  int64_t fHeaderOffset = -1;
  uint32_t fRecordsWritten = 0;
};

}  // namespace foundation
