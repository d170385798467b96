// The text importer: reads a delimited text file with a header line into one
// in-memory table (order packets, local table caches, validation rules,
// counterparty lists, risk parameters). The header names the columns; each
// later record becomes one row, every value converted to its column's type with
// checks of digits and lengths. A failed row is discarded and reported with its
// line number; the caller chooses whether the user is asked, told or left alone.
// User-interface thread only; the file is read into memory in one piece and the
// table's views hear of the new rows once, at the end of the import.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/ref.h"
#include "rtl/variant.h"
#include "table/enum_set.h"
#include "table/table_fwd.h"

namespace marketdata {

// The whole import failed and the caller asked for errors to be raised.
VYX_DECLARE_EXCEPTION(EImportFileError, rtl::Exception)
// A row or the header is wrong as a whole.
VYX_DECLARE_EXCEPTION(EImportLineError, rtl::Exception)
// One value of a row is wrong; the row error names the column.
VYX_DECLARE_EXCEPTION(EImportColumnError, rtl::Exception)

enum TVyxImportOption : uint8_t { ioRaiseErrors, ioWrongTab, ioIgnoreWrongColumns, ioIgnoreWrongContent };
using TVyxImportOptions = table::TEnumSet<TVyxImportOption, uint8_t>;

// imVerboose ends every message with the file name in parentheses; imSilent
// asks nothing and shows nothing.
enum TVyxImportMode : uint8_t { imNormal, imVerboose, imSilent };

// irFailed: the file, its header or its columns failed; irPartial: some rows
// read were not loaded; irSuccess: every row read was loaded.
enum TVyxImportResult : uint8_t { irFailed, irPartial, irSuccess };

// The answer to "continue after this row error?": no stops reading rows,
// yes-to-all goes on without asking again.
enum TImportAnswer : uint8_t { iaYes, iaNo, iaYesToAll };

// One header entry: the name as the file writes it and the column it is bound
// to (nullptr for an ignored unknown name).
struct TImportHeaderEntry {
  QString Name;
  table::TVyxColumn* Column = nullptr;
};
using TImportHeader = std::vector<TImportHeaderEntry>;

// A caller's checks of what is imported (the packet frames, for instance).
class IVyxTextImporter : public virtual rtl::IInterface {
public:
  // Once, after the header is bound.
  virtual void CheckImportColumns(const TImportHeader& Columns) = 0;
  // After the trading-system importer identified the row's security.
  virtual void CheckImportSecurity(table::TVyxRecord* Row) = 0;
  // For each complete row before it is added; raising rejects the row.
  virtual void CheckImportRecord(table::TVyxRecord* Row) = 0;
  // Whether an empty value may stay empty when it has no master row.
  virtual bool AllowNullReference(table::TVyxColumn* Column) = 0;
};

// The extended loader; the importer asks a loader whether it offers it.
class IVyxTextImporterEx : public IVyxTextImporter {
public:
  static constexpr const char* kGuid = "{6B1F2C0E-37A4-4D55-9E0B-2E5C7F4A8D13}";
  // Once at the end of every import, also a failed one.
  virtual void ImportFinished(TVyxImportMode Mode, bool RaiseErrors, TVyxImportResult Result, int ReadCount,
                              int LoadCount) = 0;
  // The field of a bound column before conversion: Value may be changed;
  // clearing Accept leaves the column unset.
  virtual void FieldRead(table::TVyxColumn* Column, rtl::Variant& Value, bool& Accept) = 0;
};

class TVyxTextImporter {
public:
  // The message ids of section "Vyx.Import".
  enum TImportStrId : uint8_t {
    iidNoHeader,
    iidBadId,
    iidBadValue,
    iidContinue,
    iidErrorLn,
    iidErrorCol,
    iidFileOk,
    iidFileBad,
    iidStats,
    iidBadSecurity,
    iidBadSecMarket,
    iidImportDecimOvf,
    iidImportIntegerOvf,
    iidImportLengthOvf,
    iidWrongTab,
    iidImportProgress,
  };
  static constexpr int kImportStrIdCount = iidImportProgress + 1;
  // The key of a message and its text in the current language (the English
  // default when the language has none).
  static QString ImportStrKey(TImportStrId Id);
  static QString ImportStr(TImportStrId Id);

  // The progress display is borrowed and may be nullptr.
  TVyxTextImporter(table::TVyxTable* ATable, table::IProgressIndicator* Progress);
  virtual ~TVyxTextImporter();
  TVyxTextImporter(const TVyxTextImporter&) = delete;
  TVyxTextImporter& operator=(const TVyxTextImporter&) = delete;

  TVyxImportResult LoadFromFile(const QString& aFileName, const QString& aPrompt, TVyxImportMode aImportMode,
                                TVyxImportOptions aOptions, const rtl::Ref<IVyxTextImporter>& aLoader);

  table::TVyxTable* Table() const { return FTable; }
  const QString& FileName() const { return fFileName; }
  const QString& Prompt() const { return fPrompt; }
  TVyxImportMode ImportMode() const { return fImportMode; }
  TVyxImportOptions Options() const { return fOptions; }
  const rtl::Ref<IVyxTextImporter>& Loader() const { return fLoader; }
  int ReadCount() const { return fReadCount; }
  int LoadCount() const { return fLoadCount; }
  // The header entries of the current or last import.
  const TImportHeader& Columns() const { return FColumns; }

protected:
  // Binds the header names to the table's columns.
  virtual void Import(TVyxImportOptions aOptions);
  virtual void BeginImport(table::TVyxRecord* Row) {}
  // After each bound column of a row, accepted or not.
  virtual void CheckRow(table::TVyxRecord* Row, table::TVyxColumn* Column) {}
  virtual void RowImported(table::TVyxRecord* Row) {}
  // Asked after a row error; here: go on and never ask again.
  virtual TImportAnswer ConfirmContinue(const QString& Message) { return iaYesToAll; }
  // Told a failure of the whole import; here: nothing.
  virtual void ShowError(const QString& Message) {}
  // The header record and the next record; past the last line both leave
  // FCurrentLine at the line count.
  virtual QString GetHeader();
  virtual QString GetLine();

  // The physical lines of the file, and the line break that ended each one.
  QStringList FStrings;
  QStringList FBreaks;
  TImportHeader FColumns;
  int FCurrentLine = -1;
  int FCurrentColumn = 0;
  QChar FDelimiter = u'\t';
  QString FRecord;
  // The read position in FRecord; past its end when the fields ran out.
  qsizetype FStart = 0;
  table::TVyxTable* FTable;
  bool fAllowNullRefs = true;
  table::IProgressIndicator* fProgress;
  QString fFileName;
  QString fPrompt;
  TVyxImportMode fImportMode = imNormal;
  TVyxImportOptions fOptions;
  rtl::Ref<IVyxTextImporter> fLoader;
  int fReadCount = -1;
  int fLoadCount = 0;

private:
  void ReadFile();
  void ReadHeader();
  void ReadRows();
  // One row from FRecord; raises what fails it.
  void ImportRow(table::TVyxRecord* Row);
  // The next field of FRecord: null for an empty or blank field.
  rtl::Variant ReadField();
  void StoreValue(table::TVyxRecord* Row, table::TVyxColumn* Column, rtl::Variant Value);
  void StoreNumber(table::TVyxRecord* Row, table::TVyxColumn* Column, QString Text);
  // A null value with no master row: stays null when allowed, else fails.
  void CheckNullReference(table::TVyxColumn* Column, TImportStrId Id);
  // After a failed row: whether reading goes on; asks unless the answer,
  // the mode or the options say not to.
  bool RowFailed(const QString& Message, bool ColumnError);
  QString Verbose(const QString& Message) const;

  rtl::Ref<IVyxTextImporterEx> fLoaderEx;
  TImportAnswer fLastAnswer = iaYes;
  // The bound column whose field is being stored, for the column error text.
  table::TVyxColumn* fCurrentBound = nullptr;
};

// The column names of a header record, split at the delimiter, a name in double
// quotes or ending at a space or control character.
QStringList SplitImportHeader(const QString& Record, QChar Delimiter);

}  // namespace marketdata
