/*
 * Turns the non-empty lines of a delimited file into rows of one table. LoadFromFile resets the
 * state and then runs ReadFile, ReadHeader and Import in that order, as each needs what the one
 * before left: the split lines, then the delimiter and header names, then the bound columns.
 * ReadHeader also fetches the first record, so ReadRows starts with a record in FRecord and
 * fetches the next at the end of each pass. ImportRow takes the record apart with ReadField,
 * converts through StoreValue and reports a bad row by exception, which ReadRows turns into a
 * count and perhaps a question.
 */
#include "marketdata/import/text_import.h"

#include <QFileInfo>
#include <array>

#include "foundation/text/built_in_texts.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/valuesets/external_value_set.h"
#include "rtl/ascii.h"
#include "rtl/date_time.h"
#include "rtl/float_text.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "rtl/quoted_list.h"
#include "rtl/scope_guard.h"
#include "rtl/streams.h"
#include "table/canonical_text.h"
#include "table/column.h"
#include "table/error.h"
#include "table/fixed/fixed_text.h"
#include "table/fixed/fixed_variant.h"
#include "table/order_column_list.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace marketdata {

namespace {

// A built-in message: the catalogue key and its default wording. The table below is indexed by the
// enum value, so a new id needs its entry at the same position; iidWrongTab is 14 and has to find
// its text in slot 14.
struct ImportText {
  const char16_t* Key;
  const char16_t* Text;
};

// In the order of TImportStrId.
const std::array<ImportText, TVyxTextImporter::kImportStrIdCount> kImportTexts = {{
    {u"ImportNoHeader", u"No column headers in input file"},
    {u"ImportBadId", u"invalid identifier"},
    {u"ImportBadValue", u"invalid value"},
    {u"ImportContinue", u"Continue loading %s?"},
    {u"ImportErrorLn", u"Error in line #%d:\r\n%s."},
    {u"ImportErrorCol", u"Error in line #%d, column \"%s\":\r\n%s."},
    {u"ImportFileOk", u"File \"%s\" loaded"},
    {u"ImportFileBad", u"Error loading %s"},
    {u"ImportStats", u"%d %[record;records] read, %d %[record;records] loaded."},
    {u"ImportBadSec", u"invalid security"},
    {u"ImportBadSecMkt", u"security is not trading on given market"},
    {u"ImportDecimOvf", u"too many digits after decimal separator"},
    {u"ImportIntegerOvf", u"too many digits in integer part of a number"},
    {u"ImportLengthOvf", u"allowed length exceeded"},
    {u"ImportWrongTab", u". Perhaps, the selected tab does not correspond to the file being loaded."},
    {u"ImportProgress", u"Loading packet \"%s\"..."},
}};

// The catalogue of the importer's texts, section "Vyx.Import".
class TImportConsts : public foundation::TConsts {
public:
  static TImportConsts& Instance() {
    // Built on the first request for a message, so the texts are registered once.
    static TImportConsts consts;
    return consts;
  }

private:
  TImportConsts() : foundation::TConsts(QStringLiteral("Vyx.Import")) {
    foundation::RegisterBuiltInTexts(*this, kImportTexts);
  }
};

// StoreValue asks this to decide whether a blank key can be looked up as text.
bool HoldsText(table::TVyxDataType Type) {
  return Type == table::dtChar || Type == table::dtAnsiString || Type == table::dtWideString ||
         Type == table::dtMemoString;
}

// The master row whose Field holds Value: through Index when the index is
// ordered by that field first, else by a walk over the master table.
table::TVyxRecord* FindMasterRow(table::TVyxTable* Master, table::TVyxView* Index, table::TVyxColumn* Field,
                                 const rtl::Variant& Value) {
  // A column without a master table or field gives the same answer as a value that was not found.
  if (!Master || !Field) return nullptr;
  if (Index && Index->Columns()->Count() > 0 && Index->Columns()->GetItem(0) == Field) {
    // The search gives a position in the index's own order, so the row is taken from the index's
    // records and not from the master's.
    const int found = Index->Find(table::TVyxRowValues{Value});
    return found < 0 ? nullptr : Index->Records()->GetItem(found);
  }
  table::TVyxTableRecordList* records = Master->Records();
  for (int i = 0; i < records->Count(); ++i) {
    table::TVyxRecord* row = records->GetRecord(i);
    // Null fields are passed over before the comparison; with duplicates the first row in table
    // order wins.
    if (!row->GetIsNullC(Field) && table::SafeVarSameValue(row->GetDataC(Field), Value)) return row;
  }
  return nullptr;
}

}  // namespace

// ---- texts ----------------------------------------------------------------------

QString TVyxTextImporter::ImportStrKey(TImportStrId Id) { return QString::fromUtf16(kImportTexts[Id].Key); }

QString TVyxTextImporter::ImportStr(TImportStrId Id) { return TImportConsts::Instance().GetValue(ImportStrKey(Id)); }

// ---- the file format --------------------------------------------------------------

QStringList SplitImportHeader(const QString& Record, QChar Delimiter) {
  QStringList names;
  rtl::ReadQuotedList<QString>(Record.constData(), Record.constData() + Record.size(), Delimiter, QChar(u'"'), false,
                               [&names](QString Name) { names.append(std::move(Name)); });
  return names;
}

// ---- TVyxTextImporter --------------------------------------------------------------

TVyxTextImporter::TVyxTextImporter(table::TVyxTable* ATable, table::IProgressIndicator* Progress)
    : FTable(ATable), fProgress(Progress) {}

TVyxTextImporter::~TVyxTextImporter() = default;

QString TVyxTextImporter::GetHeader() { return GetLine(); }

QString TVyxTextImporter::GetLine() {
  const int count = int(FStrings.size());
  ++FCurrentLine;
  while (FCurrentLine < count && FStrings[FCurrentLine].isEmpty()) ++FCurrentLine;
  if (FCurrentLine >= count) {
    // Standing exactly at the line count is the end mark that ReadHeader and ReadRows test; the
    // empty text returned is not the signal.
    FCurrentLine = count;
    return QString();
  }
  QString record = FStrings[FCurrentLine];
  // An odd count of quotes leaves a quotation open: the record goes on.
  qsizetype quotes = record.count(u'"');
  while ((quotes & 1) != 0 && FCurrentLine + 1 < count) {
    // The quoted value keeps the line break the file has there.
    record += FBreaks.value(FCurrentLine, QStringLiteral("\r\n"));
    const QString& next = FStrings[++FCurrentLine];
    record += next;
    quotes += next.count(u'"');
  }
  return record;
}

rtl::Variant TVyxTextImporter::ReadField() {
  const qsizetype n = FRecord.size();
  // FStart is one past the end once the last field was taken, so a record with fewer fields than
  // the header yields nulls for the rest. FStart equal to the size is still a field, the empty one
  // after a trailing delimiter.
  if (FStart > n) return rtl::Variant::Null();
  const qsizetype begin = FStart;
  // In «12;"a;b";» the second field begins at 3 and its closing quote is at 7. The search for the
  // delimiter therefore starts at 8, FStart becomes 9, and the semicolon inside the quotes stays
  // part of the value.
  if (begin < n && FRecord[begin] == u'"') {
    QString text;
    qsizetype i = begin + 1;
    bool closed = false;
    for (; i < n; ++i) {
      if (FRecord[i] != u'"') {
        text += FRecord[i];
      } else if (i + 1 < n && FRecord[i + 1] == u'"') {
        text += u'"';
        ++i;
      } else {
        closed = true;
        ++i;
        break;
      }
    }
    qsizetype end = FRecord.indexOf(FDelimiter, i);
    if (end < 0) end = n;
    FStart = end + 1;
    // Without its closing quote the field keeps its text as it stands.
    if (!closed) return rtl::Variant(FRecord.mid(begin, end - begin));
    // Characters between the closing quote and the delimiter are kept: «"ab"cd» reads as abcd.
    text += QStringView(FRecord).mid(i, end - i);
    return rtl::Variant(std::move(text));
  }
  qsizetype end = FRecord.indexOf(FDelimiter, begin);
  if (end < 0) end = n;
  FStart = end + 1;
  bool blank = true;
  for (qsizetype i = begin; i < end && blank; ++i) blank = FRecord[i] == u' ';
  // Only unquoted fields made of spaces become null; a quoted one is returned as text even when it
  // is empty.
  if (blank) return rtl::Variant::Null();
  return rtl::Variant(FRecord.mid(begin, end - begin));
}

void TVyxTextImporter::ReadFile() {
  // Other writers are shut out while the file is open, so the size taken next still fits the bytes
  // read.
  rtl::TFileStream stream(fFileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  QByteArray bytes(qsizetype(stream.Size()), Qt::Uninitialized);
  stream.ReadBuffer(bytes.data(), bytes.size());
  // FBreaks runs parallel to FStrings: GetLine looks up the break of a line by the line's own
  // index, so both are replaced together.
  FBreaks.clear();
  FStrings = TextFileLines(bytes, &FBreaks);
}

void TVyxTextImporter::ReadHeader() {
  FRecord = GetHeader();
  // Reached when the file has no non-empty line.
  if (FCurrentLine >= FStrings.size()) throw EImportLineError(ImportStr(iidNoHeader));
  // The header alone decides the delimiter for the whole file: a tab anywhere in it wins, else the
  // list separator of the format settings applies.
  FDelimiter = FRecord.contains(u'\t') ? QChar(u'\t') : rtl::FormatSettings().ListSeparator;
  for (const QString& name : SplitImportHeader(FRecord, FDelimiter)) FColumns.push_back({name, nullptr});
  // ReadRows expects its first record to be waiting. With a header and nothing else this moves
  // FCurrentLine to the end and no row is read.
  FRecord = GetLine();
}

// Header names are matched in upper case. Unknown ones raise an error or, with
// ioIgnoreWrongColumns, keep a null column, so that ImportRow still consumes their fields and the
// later ones stay aligned.
void TVyxTextImporter::Import(TVyxImportOptions aOptions) {
  fAllowNullRefs = true;
  table::TVyxTableColumnList* columns = FTable->Columns();
  int bound = 0;
  for (TImportHeaderEntry& entry : FColumns) {
    const QString name = rtl::AsciiUpperCase(entry.Name);
    if (aOptions.Contains(ioIgnoreWrongColumns)) {
      entry.Column = columns->Find(name);
    } else {
      try {
        entry.Column = columns->GetName(name);
      } catch (table::EVyxError& e) {
        // The hint is added to the exception in flight, and the bare throw passes on that same
        // object with its longer message.
        if (aOptions.Contains(ioWrongTab)) e.SetMessage(e.Message() + ImportStr(iidWrongTab));
        throw;
      }
    }
    if (!entry.Column) continue;
    ++bound;
    // A file that names a security may not leave references empty, unless the loader allows it for
    // a column; see CheckNullReference.
    if (name.contains(QLatin1String("SECCODE")) || name.contains(QLatin1String("SECBOARD"))) fAllowNullRefs = false;
  }
  if (bound == 0) throw EImportLineError(ImportStr(iidNoHeader));
  // Leaving -1 marks the columns as bound. LoadFromFile reports irFailed while the count is
  // negative, so an override has to call this method.
  fReadCount = 0;
}

TVyxImportResult TVyxTextImporter::LoadFromFile(const QString& aFileName, const QString& aPrompt,
                                                TVyxImportMode aImportMode, TVyxImportOptions aOptions,
                                                const rtl::Ref<IVyxTextImporter>& aLoader) {
  fFileName = aFileName;
  fPrompt = aPrompt;
  fImportMode = aImportMode;
  fOptions = aOptions;
  fLoader = aLoader;
  fLoaderEx = aLoader.As<IVyxTextImporterEx>();
  // An importer can be used for several files, so everything the last run left is reset before the
  // first step that may fail.
  fReadCount = -1;
  fLoadCount = 0;
  fLastAnswer = iaYes;
  FStrings.clear();
  FColumns.clear();
  FRecord.clear();
  FCurrentLine = -1;
  FCurrentColumn = 0;
  FStart = 0;
  fCurrentBound = nullptr;

  QString failure;
  bool failed = false;
  try {
    ReadFile();
    ReadHeader();
    Import(fOptions);
    if (fProgress) {
      const QString shortName = QFileInfo(fFileName).fileName().toLower();
      fProgress->Start(rtl::Format(ImportStr(iidImportProgress), shortName), int(FStrings.size()), table::icsPercent);
    }
    // Set up only after Start, so Stop is not called for an import that failed earlier.
    rtl::ScopeGuard stopProgress([this] {
      if (fProgress) fProgress->Stop();
    });
    FTable->FreezeControls();
    // The guards run in reverse order and before the handler below, so the controls are unlocked
    // and the progress display is stopped by the time ShowError may open a dialog.
    rtl::ScopeGuard unlock([this] { FTable->UnlockControls(); });
    if (fLoader) fLoader->CheckImportColumns(FColumns);
    ReadRows();
  } catch (const std::exception& e) {
    failed = true;
    failure = rtl::ExceptionMessage(e);
  }
  bool raise = false;
  if (failed && fImportMode != imSilent) {
    // A silent import neither raises nor shows the failure, even with ioRaiseErrors; only the
    // result tells of it.
    if (fOptions.Contains(ioRaiseErrors)) raise = true;
    else ShowError(Verbose(failure));
  }
  // Five rows read and three loaded give irPartial. A bound header without records gives 0 and 0,
  // hence irSuccess.
  const TVyxImportResult result = fReadCount < 0 ? irFailed : fReadCount == fLoadCount ? irSuccess : irPartial;
  // The loader is told before the exception leaves, so it hears of a failed import in either case.
  if (fLoaderEx)
    fLoaderEx->ImportFinished(fImportMode, fOptions.Contains(ioRaiseErrors), result, fReadCount, fLoadCount);
  if (raise) throw EImportFileError(failure);
  return result;
}

void TVyxTextImporter::ReadRows() {
  while (FCurrentLine < FStrings.size()) {
    ++fReadCount;
    bool goOn = true;
    {
      // The row belongs to this block until Add takes it over; a row that fails is dropped at the
      // end of the block. Rows added earlier stay in the table, also when the user stops the
      // import.
      table::VyxPtr<table::TVyxRecord> row(FTable->NewRow(true));
      try {
        ImportRow(row.get());
        // Adding is inside the try, so a row the table refuses counts as a failed row and does not
        // end the import.
        FTable->Records()->Add(std::move(row));
        ++fLoadCount;
      } catch (const EImportColumnError& e) {
        // fCurrentBound is still set only when the error came from FieldRead or StoreValue. A
        // column error raised by a later check has no column to name and gets the line wording.
        goOn = RowFailed(e.Message(), fCurrentBound != nullptr);
      } catch (const std::exception& e) {
        goOn = RowFailed(rtl::ExceptionMessage(e), false);
      }
    }
    // Cleared only now, because RowFailed takes the column's label from it.
    fCurrentBound = nullptr;
    if (!goOn) break;
    FRecord = GetLine();
    if (fProgress) fProgress->Step(1);
  }
}

void TVyxTextImporter::ImportRow(table::TVyxRecord* Row) {
  FStart = 0;
  fCurrentBound = nullptr;
  BeginImport(Row);
  for (FCurrentColumn = 0; FCurrentColumn < int(FColumns.size()); ++FCurrentColumn) {
    // Read before the column is looked at, since each call moves FStart on by one field.
    rtl::Variant value = ReadField();
    table::TVyxColumn* column = FColumns[size_t(FCurrentColumn)].Column;
    if (!column) continue;
    fCurrentBound = column;
    bool accept = true;
    if (fLoaderEx) fLoaderEx->FieldRead(column, value, accept);
    if (accept) StoreValue(Row, column, std::move(value));
    // The hooks that follow judge the row and not this one field, so their errors must not name
    // the column.
    fCurrentBound = nullptr;
    // Runs before the next field is read, so a hook can set row properties, such as the decimals,
    // that StoreNumber uses for the columns further right.
    CheckRow(Row, column);
  }
  RowImported(Row);
  if (fLoader) fLoader->CheckImportRecord(Row);
}

void TVyxTextImporter::CheckNullReference(table::TVyxColumn* Column, TImportStrId Id) {
  if (fAllowNullRefs) return;
  if (fLoader && fLoader->AllowNullReference(Column)) return;
  throw EImportColumnError(ImportStr(Id));
}

void TVyxTextImporter::StoreValue(table::TVyxRecord* Row, table::TVyxColumn* Column, rtl::Variant Value) {
  // A foreign key holds the master's key itself, so once the master row is found the value goes on
  // to the ordinary conversion below. That includes the " " put in for a blank key.
  if (Column->IsForeignKey()) {
    const bool wasNull = Value.IsNull() || Value.IsEmpty();
    // A blank key of a text column stands for the master row " ".
    if (wasNull && HoldsText(Column->DataType())) Value = rtl::Variant(QStringLiteral(" "));
    table::TVyxRecord* master =
        Value.IsNull() || Value.IsEmpty() ? nullptr
                       : FindMasterRow(Column->MasterTable(), Column->MasterIndex(), Column->MasterField(), Value);
    if (!master) {
      // A key that was given must exist; only a blank one may be forgiven, and then the column
      // stays unset.
      if (!wasNull) throw EImportColumnError(ImportStr(iidBadId));
      CheckNullReference(Column, iidBadId);
      return;
    }
  } else if (Column->IsReference()) {
    table::TVyxRecord* master =
        Value.IsNull() || Value.IsEmpty() ? nullptr
                       : FindMasterRow(Column->MasterTable(), nullptr, Column->TargetField(), Value);
    if (!master) {
      if (!Value.IsNull() && !Value.IsEmpty()) throw EImportColumnError(ImportStr(iidBadValue));
      CheckNullReference(Column, iidBadValue);
      return;
    }
    Row->SetDataC(Column->SourceField(), master->GetDataC(Column->MasterField()));
    return;
  }
  // A null leaves the column as NewRow set it up; it does not clear anything.
  if (Value.IsNull() || Value.IsEmpty()) return;

  const QString text = Value.ToString();
  switch (Column->DataType()) {
    case table::dtBoolean:
      // Only a capital Y is true; other text, "y" and "1" included, is stored as false without an
      // error.
      Row->SetDataC(Column, rtl::Variant(text == QStringLiteral("Y")));
      return;
    case table::dtDouble:
    case table::dtCurrency:
    case table::dtFixed:
      StoreNumber(Row, Column, text);
      return;
    case table::dtDateTime:
    case table::dtDate:
    case table::dtTime:
      Row->SetDataC(Column, rtl::Variant::FromDate(rtl::StrToDateTime(text)));
      return;
    case table::dtCustomData:
      if (const rtl::Ref<table::IVyxCustomData>& handler = Column->CustomData())
        Row->SetDataC(Column, rtl::Variant::FromInterface(handler->CreateComparable(Column, Value)));
      return;
    default:
      // A column without a length sets no limit.
      if (Column->Length() > 0 && text.size() > Column->Length())
        throw EImportColumnError(ImportStr(iidImportLengthOvf));
      Row->SetDataC(Column, Value);
      return;
  }
}

void TVyxTextImporter::StoreNumber(table::TVyxRecord* Row, table::TVyxColumn* Column, QString Text) {
  const QChar separator = rtl::FormatSettings().DecimalSeparator;
  // A point or a comma written as the decimal character reads the same in any locale.
  for (qsizetype i = 0; i < Text.size(); ++i) {
    // Only the first point or comma that differs from the separator is replaced: with a comma as
    // separator, 1.5 becomes 1,5.
    if ((Text[i] == u'.' || Text[i] == u',') && Text[i] != separator) {
      Text[i] = separator;
      break;
    }
  }
  // Columns marked caRowDecimals take their precision from the row, so whatever sets it has to run
  // before their field. A negative number of decimals turns off both digit checks.
  const int decimals = Column->Attributes().Contains(table::caRowDecimals) ? Row->Decimals() : Column->Decimals();
  if (decimals >= 0) {
    const qsizetype point = Text.indexOf(separator);
    const qsizetype integer = point < 0 ? Text.size() : point;
    // With 2 decimals, 12.345 has 6 - 2 - 1 = 3 digits after the point and is refused. Trailing
    // zeros count too, so 1.500 fails as well.
    if (point >= 0 && Text.size() - point - 1 > decimals) throw EImportColumnError(ImportStr(iidImportDecimOvf));
    // The length covers both parts: length 10 with 2 decimals leaves 8 characters before the
    // separator, a minus sign included.
    if (Column->Length() > 0 && integer > Column->Length() - decimals)
      throw EImportColumnError(ImportStr(iidImportIntegerOvf));
  }
  if (Column->DataType() == table::dtFixed)
    Row->SetDataC(Column, rtl::Variant::FromCustom(table::VarFixedType(), table::StrToFixed(Text)));
  else
    Row->SetDataC(Column, rtl::Variant(rtl::StrToFloat(Text)));
}

bool TVyxTextImporter::RowFailed(const QString& Message, bool ColumnError) {
  // The row is skipped without a question. The answer yes-to-all holds until the next LoadFromFile
  // resets it.
  if (fLastAnswer == iaYesToAll || fImportMode == imSilent || fOptions.Contains(ioIgnoreWrongContent)) return true;
  const QString text = ColumnError
                           ? rtl::Format(ImportStr(iidErrorCol), FCurrentLine, fCurrentBound->DisplayLabel(), Message)
                           : rtl::Format(ImportStr(iidErrorLn), FCurrentLine, Message);
  fLastAnswer = ConfirmContinue(Verbose(text));
  return fLastAnswer != iaNo;
}

QString TVyxTextImporter::Verbose(const QString& Message) const {
  // The base importer's hooks and its dialogs get the file name only this way; the exception
  // raised by LoadFromFile carries the plain message.
  return fImportMode == imVerboose ? rtl::Format("%s(%s)", Message, fFileName) : Message;
}

}  // namespace marketdata
