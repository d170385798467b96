/*
 * Exports a view to text or dBase with the fields an XML layout dictates. A lookup by code and
 * version reads the layout into one static mapping, from which each exporter builds a
 * TQelExportHelper. The helper resolves each layout field to a table column or a compiled formula,
 * both kept under the field's index. For each record the exporter puts the formulas on the row,
 * leaves column values to its base class, writes formula results itself, and finally takes the
 * formulas off the row.
 */
#include "foundation/export/legacy_export.h"

#include <QCoreApplication>
#include <QFile>
#include <charconv>
#include <cstring>

#include "foundation/settings/engine_settings.h"
#include "foundation/export/export_float_text.h"
#include "rtl/ascii.h"
#include "rtl/oem_code_page.h"
#include "rtl/code_page.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/variant.h"
#include "rtl/xml_document.h"
#include "table/column.h"
#include "table/expression/expression.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace foundation {
namespace {

// While this is empty, QelLayoutFileName falls back to the file in the program's directory.
QString gLayoutFileName;
// The layout of the last lookup and the type defaults it read.
std::unique_ptr<TQelTableMapping> gMapping;
// Refilled by each lookup, so it describes only the document read last; it can hold entries even
// when that lookup found no layout.
std::vector<TDBFTypeInfo> gTypes;

QString Attr(const rtl::XmlNode& Node, const char* Name) {
  return Node.Attribute(QString::fromLatin1(Name)).trimmed();
}

// A missing or malformed number reads as 0, which the callers then treat as no count, no length or
// no decimals.
int IntAttr(const rtl::XmlNode& Node, const char* Name) {
  bool ok = false;
  const int value = Attr(Node, Name).toInt(&ok);
  return ok ? value : 0;
}

// A type is known by its first character alone, so "Numeric" and "N" are the same; an empty text
// gives a null character, which ReadLayout refuses.
QChar FirstChar(const QString& Text) { return Text.isEmpty() ? QChar() : Text[0]; }

// Reads the document; false when it cannot be read at all.
bool LoadDocument(rtl::XmlDocument& Document, const QByteArray* Bytes) {
  // A null Bytes selects the layout file on disk. Both sources end in the same test, so a document
  // without a root element also counts as no layout.
  try {
    if (Bytes) {
      Document.LoadFromBytes(*Bytes);
    } else {
      const QString path = QelLayoutFileName();
      if (!QFile::exists(path)) return false;
      Document.LoadFromFile(path);
    }
    return !Document.DocumentElement().IsNull();
  } catch (const std::exception&) {
    // A damaged or unreadable layout file means that there is no layout.
    return false;
  }
}

QStringList ListVersions(const rtl::XmlDocument& Document) {
  QStringList list;
  const rtl::XmlNode tables = Document.DocumentElement().FirstChild(QStringLiteral("Tables"));
  if (tables.IsNull()) return list;
  for (const rtl::XmlNode& table : tables.Elements(QStringLiteral("Table"))) {
    const QString version = Attr(table, "Version");
    if (version.isEmpty()) continue;
    bool listed = false;
    // Versions keep the order of their first appearance, which CheckQelLayoutVersion relies on
    // when it takes the last one.
    for (const QString& v : list) listed = listed || rtl::SameAsciiText(v, version);
    if (!listed) list.append(version);
  }
  return list;
}

// Valid lengths of a dBase field.
bool ValidLength(int Length) { return Length > 0 && Length <= 255; }

// Builds the mapping completely or returns null: a missing table, a missing field list or a single
// unusable field rejects the whole layout, so a caller never gets part of one.
std::unique_ptr<TQelTableMapping> ReadLayout(const rtl::XmlDocument& Document, const QString& Code,
                                             const QString& Version) {
  const rtl::XmlNode root = Document.DocumentElement();
  gTypes.clear();
  if (const rtl::XmlNode types = root.FirstChild(QStringLiteral("Types")); !types.IsNull()) {
    for (const rtl::XmlNode& type : types.Elements(QStringLiteral("Type"))) {
      TDBFTypeInfo info;
      info.Version = Attr(type, "Version");
      info.FieldType = FirstChar(Attr(type, "Name"));
      // Clamped before the cast, since 300 would otherwise wrap to 44 in a byte. A length of 0 is
      // kept but never used as a default below.
      info.FieldLen = uint8_t(std::clamp(IntAttr(type, "Length"), 0, 255));
      info.Decimals = uint8_t(std::clamp(IntAttr(type, "Decimals"), 0, 255));
      gTypes.push_back(info);
    }
  }
  const rtl::XmlNode tables = root.FirstChild(QStringLiteral("Tables"));
  if (tables.IsNull()) return nullptr;
  rtl::XmlNode found;
  for (const rtl::XmlNode& table : tables.Elements(QStringLiteral("Table")))
    if (rtl::SameAsciiText(Attr(table, "Name"), Code) && rtl::SameAsciiText(Attr(table, "Version"), Version)) {
      found = table;
      break;
    }
  if (found.IsNull()) return nullptr;
  const int count = IntAttr(found, "Count");
  if (count <= 0) return nullptr;
  const QString listName = Attr(found, "Fields");
  rtl::XmlNode list;
  for (const rtl::XmlNode& fields : root.Elements(QStringLiteral("Fields")))
    if (rtl::SameAsciiText(Attr(fields, "Name"), listName)) {
      list = fields;
      break;
    }
  if (list.IsNull()) return nullptr;
  const QList<rtl::XmlNode> items = list.Elements(QStringLiteral("Field"));
  // Count decides how many fields are taken: with a count of 3, a list of five yields its first
  // three, and a list of two is refused.
  if (items.size() < count) return nullptr;

  auto mapping = std::make_unique<TQelTableMapping>();
  mapping->ActionName = Attr(found, "Name");
  mapping->Version = Attr(found, "Version");
  mapping->FieldCount = count;
  for (int i = 0; i < count; ++i) {
    const rtl::XmlNode& item = items[i];
    TQelFieldMapping field;
    // The cut is made after the conversion, so the 11 are bytes of the ANSI name, the size of a
    // dBase descriptor's name.
    field.FieldName = rtl::UnicodeToAnsi(Attr(item, "Name")).left(11);
    field.FieldType = FirstChar(Attr(item, "Type"));
    field.Expression = Attr(item, "Expression");
    int length = 0;
    int decimals = 0;
    // The mere presence of Length switches the defaults off, so a Length that is 0 or unreadable
    // makes the field invalid. Without it, the item's own Decimals is ignored, and both numbers
    // come from the first default with the same type and version and a nonzero length.
    if (item.HasAttribute(QStringLiteral("Length"))) {
      length = IntAttr(item, "Length");
      decimals = IntAttr(item, "Decimals");
    } else {
      for (const TDBFTypeInfo& info : gTypes)
        if (info.FieldType == field.FieldType && info.FieldLen != 0 && rtl::SameAsciiText(info.Version, Version)) {
          length = info.FieldLen;
          decimals = info.Decimals;
          break;
        }
    }
    if (field.FieldName.isEmpty() || field.FieldType.isNull() || field.Expression.isEmpty() || !ValidLength(length))
      return nullptr;
    field.FieldLen = uint8_t(length);
    field.Decimals = uint8_t(std::clamp(decimals, 0, 255));
    mapping->FieldMap.push_back(std::move(field));
  }
  return mapping;
}

// The result belongs to gMapping: the next lookup, successful or not, destroys it, so a caller
// must not keep the pointer across lookups.
PQelTableMapping Lookup(const QByteArray* Bytes, const QString& Code, const QString& Version) {
  // Cleared before the first early return, so a failed lookup leaves neither a mapping nor type
  // defaults from an earlier one.
  gMapping.reset();
  gTypes.clear();
  if (Code.isEmpty() || Version.isEmpty()) return nullptr;
  rtl::XmlDocument document;
  if (!LoadDocument(document, Bytes)) return nullptr;
  try {
    gMapping = ReadLayout(document, Code, Version);
  } catch (const std::exception&) {
    // Any failure while reading the layout means that there is none.
    gMapping.reset();
  }
  return gMapping.get();
}

int WriteSigned(char* Out, int64_t Value) { return int(std::to_chars(Out, Out + 24, Value).ptr - Out); }
int WriteUnsigned(char* Out, uint64_t Value) { return int(std::to_chars(Out, Out + 24, Value).ptr - Out); }

// The text of a formula's number in the legacy forms; false for a result that is no number.
bool NumberText(const rtl::Variant& Value, int FloatPrecision, int SinglePrecision, int CurrencyDecimals,
                char DecimalSeparator, char* Out, int& Count) {
  // Out needs kMaxExportFloatText bytes. Floating values pass -1 decimals to get the general form,
  // while currency gets 19 significant digits, enough for any 64-bit amount. Dates and strings
  // fall to the default, which leaves Count untouched for the caller to try other forms.
  switch (Value.Type()) {
    case rtl::varSmallint: case rtl::varInteger: case rtl::varShortInt: case rtl::varInt64:
      Count = WriteSigned(Out, Value.RawSigned());
      return true;
    case rtl::varByte: case rtl::varWord: case rtl::varLongWord: case rtl::varUInt64:
      Count = WriteUnsigned(Out, Value.RawUnsigned());
      return true;
    case rtl::varSingle:
      Count = ExportDoubleText(Out, double(Value.RawSingle()), SinglePrecision, -1, DecimalSeparator);
      return true;
    case rtl::varDouble:
      Count = ExportDoubleText(Out, Value.RawDouble(), FloatPrecision, -1, DecimalSeparator);
      return true;
    case rtl::varCurrency:
      Count = ExportCurrencyText(Out, Value.RawCurrency().Value, 19, CurrencyDecimals, DecimalSeparator);
      return true;
    default: return false;
  }
}

}  // namespace

QString QelLayoutFileName() {
  if (!gLayoutFileName.isEmpty()) return gLayoutFileName;
  return QCoreApplication::applicationDirPath() + QStringLiteral("/compatibility.xml");
}

void SetQelLayoutFileName(const QString& FileName) { gLayoutFileName = FileName; }

void ListQelLayoutVersions(QStringList& List) {
  List.clear();
  rtl::XmlDocument document;
  if (LoadDocument(document, nullptr)) List = ListVersions(document);
}

// Keeps the caller's own spelling when the version is listed. An unknown version is replaced by
// the last one listed: with "A" and "B" in the file, "C" gives "B".
QString CheckQelLayoutVersion(const QString& Version) {
  QStringList list;
  ListQelLayoutVersions(list);
  // Without a readable layout there is nothing to compare against, so the request passes
  // unchanged.
  if (list.isEmpty()) return Version;
  for (const QString& v : list)
    if (rtl::SameAsciiText(v, Version)) return Version;
  return list.last();
}

PQelTableMapping FindQelTableMapping(const QString& Code, const QString& Version) {
  return Lookup(nullptr, Code, Version);
}

PQelTableMapping FindQelTableMappingIn(const QByteArray& Document, const QString& Code, const QString& Version) {
  return Lookup(&Document, Code, Version);
}

const std::vector<TDBFTypeInfo>& QelTypeDefaults() { return gTypes; }

void RegisterQelLayoutVersions() {
  // The list is read from the file at each call, so a later SetQelLayoutFileName takes effect
  // without registering again.
  OnGetQelCompatibilityVersions = [] {
    QStringList list;
    ListQelLayoutVersions(list);
    return list;
  };
}

// ---- helper ----

TQelExportHelper::TQelExportHelper(table::TVyxView* View, const TQelTableMapping& Mapping)
    : fView(View), fTableMap(Mapping) {
  // One provider over the table's columns serves all the formulas compiled in ListColumns.
  fProvider = rtl::Ref<table::IExpressionProvider>(new table::TVyxProvider(View->Table()->Columns()));
}

TQelExportHelper::~TQelExportHelper() = default;

// Fields and fFormulas grow in step, one entry each per layout field, so one index addresses the
// layout field, its column and its formula. Skipping an entry in either would shift all later
// fields.
void TQelExportHelper::ListColumns(TVyxExportColumns& Fields) {
  Fields.Clear();
  fFormulas.clear();
  auto* columns = fView->Table()->Columns();
  for (const TQelFieldMapping& field : fTableMap.FieldMap) {
    // The expression is tried as a plain column name first; only when no column matches is it
    // compiled as a formula.
    if (table::TVyxColumn* column = columns->Find(field.Expression)) {
      Fields.Add(column);
      fFormulas.emplace_back();
      continue;
    }
    rtl::Ref<table::IExpressionEvaluator> formula;
    try {
      rtl::Ref<table::IExpressionParser> parser = table::CoExpressionParser::Create();
      parser->Set_Expression(field.Expression);
      parser->Set_Provider(fProvider);
      formula = parser->Parse();
    } catch (const std::exception&) {
      // A field whose expression does not compile keeps its place and stays empty.
      formula.reset();
    }
    // The null column is what tells WriteValue in both exporters to ask for the formula instead.
    Fields.Add(nullptr);
    fFormulas.push_back(formula);
  }
}

// Null covers an index out of range, a field backed by a column and a formula that did not
// compile; callers write nothing in each case.
table::IExpressionEvaluator* TQelExportHelper::Formula(int Index) const {
  return Index >= 0 && size_t(Index) < fFormulas.size() ? fFormulas[size_t(Index)].get() : nullptr;
}

// The record's address serves as the position, so formulas can be evaluated only between this call
// and EndRow, while the record is alive.
void TQelExportHelper::BeginRow(table::TVyxRecord* Row) {
  const auto position = static_cast<int64_t>(reinterpret_cast<intptr_t>(Row));
  for (const auto& formula : fFormulas)
    if (formula) formula->Position(position);
}

// Position 0 drops the record's address, so no formula keeps pointing at a row that has been
// finished.
void TQelExportHelper::EndRow() {
  for (const auto& formula : fFormulas)
    if (formula) formula->Position(0);
}

// ---- legacy text ----

TQelTextExporter::TQelTextExporter(table::TVyxView* View, PQelTableMapping Mapping)
    : TVyxTextExporter(TDeferredCreate{}) {
  VYX_ASSERT(Mapping != nullptr, QStringLiteral("TQelTextExporter needs a layout"));
  // The helper must exist before Create, because the ListColumns override goes straight to it. The
  // deferred base constructor leaves the call to this point, where the overrides are in force.
  fHelper = std::make_unique<TQelExportHelper>(View, *Mapping);
  Create(View, nullptr, nullptr, nullptr);
  fOptions = TVyxExportOptions{};
}

TQelTextExporter::~TQelTextExporter() = default;

void TQelTextExporter::Initialize() {
  TVyxTextExporter::Initialize();
  // Set after the base Initialize, so these fixed forms replace whatever it chose.
  fFormatSettings.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  fFormatSettings.DateSeparator = u'.';
  fFormatSettings.LongTimeFormat = QStringLiteral("hh:mm:ss");
  fFormatSettings.TimeSeparator = u':';
  fQuoteCharacter = u'"';
}

void TQelTextExporter::ListColumns(const QStringList*, const QStringList*) { fHelper->ListColumns(fFields); }

void TQelTextExporter::BeginRecord(int Row) {
  TVyxTextExporter::BeginRecord(Row);
  fHelper->BeginRow(fSource->Records()->GetItem(Row));
}

void TQelTextExporter::EndRecord(int Row) {
  // Undoes BeginRecord in reverse order: the formulas leave the row before the base class closes
  // the record.
  fHelper->EndRow();
  TVyxTextExporter::EndRecord(Row);
}

void TQelTextExporter::WriteValue(int Index, table::TVyxColumn* Column, table::TVyxRecord* Row) {
  if (Column) {
    TVyxTextExporter::WriteValue(Index, Column, Row);
    return;
  }
  if (table::IExpressionEvaluator* formula = fHelper->Formula(Index)) WriteResult(formula->Get_Value());
}

void TQelTextExporter::WriteResult(const rtl::Variant& Value) {
  const rtl::VarType type = Value.Type();
  if (type == rtl::varEmpty || type == rtl::varNull) return;
  int count = 0;
  // Room is only reserved here; Advance commits the bytes actually written, so a value that is no
  // number leaves the buffer's content as it was.
  char* out = fBuffer.Room(kMaxExportFloatText);
  // The 18 asked for doubles is bounded to 17 by ExportDoubleText; singles get 15.
  if (NumberText(Value, 18, 15, fFormatSettings.CurrencyDecimals, DecimalByte(), out, count)) {
    fBuffer.Advance(size_t(count));
    return;
  }
  if (type == rtl::varString || type == rtl::varOleStr || type == rtl::varUString) {
    const QByteArray text = Value.ToAnsiString();
    FormatText(fBuffer, text.constData(), int(text.size()));
    return;
  }
  if (type == rtl::varDate) {
    const double value = Value.RawDouble();
    const rtl::TFormatSettings& fs = fFormatSettings;
    QString text;
    // A whole number is a date alone, and a value with no whole part is a time alone: 0.25 gives
    // 06:00:00. Zero meets the first test and is written as a date.
    if (value == std::trunc(value))
      text = rtl::FormatDateTime(fs.ShortDateFormat, value, fs);
    else if (std::trunc(value) == 0)
      text = rtl::FormatDateTime(fs.LongTimeFormat, value, fs);
    else
      text = rtl::FormatDateTime(fs.ShortDateFormat, value, fs) + u' ' + rtl::FormatDateTime(fs.LongTimeFormat, value, fs);
    const QByteArray bytes = rtl::UnicodeToAnsi(text);
    fBuffer.Append(bytes.constData(), size_t(bytes.size()));
    return;
  }
  VYX_ASSERT(false, rtl::Format("TQelTextExporter.WriteValue() unknown argument type: %d", int(type)));
}

// ---- legacy dBase ----

TQelDBaseExporter::TQelDBaseExporter(table::TVyxView* View, PQelTableMapping Mapping)
    : TVyxDBaseExporter(TDeferredCreate{}) {
  VYX_ASSERT(Mapping != nullptr, QStringLiteral("TQelDBaseExporter needs a layout"));
  // As in the text exporter, the helper comes before Create; here BuildFields needs it as well as
  // ListColumns.
  fHelper = std::make_unique<TQelExportHelper>(View, *Mapping);
  Create(View, nullptr, nullptr, nullptr);
  fShowZeroes = true;
}

TQelDBaseExporter::~TQelDBaseExporter() = default;

void TQelDBaseExporter::Initialize() {
  TVyxDBaseExporter::Initialize();
  fFormatSettings.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  fFormatSettings.DateSeparator = u'.';
}

void TQelDBaseExporter::ListColumns(const QStringList*, const QStringList*) { fHelper->ListColumns(fFields); }

void TQelDBaseExporter::BuildFields() {
  // Follows the same FieldMap order as the helper's ListColumns, so fFieldDefs can be indexed with
  // the column index in WriteValue.
  for (const TQelFieldMapping& field : fHelper->TableMap().FieldMap)
    AddField(field.FieldName, char(rtl::UnicodeCharToAnsi(field.FieldType.unicode())), field.FieldLen,
             field.Decimals);
}

void TQelDBaseExporter::BeginRecord(int Row) {
  TVyxDBaseExporter::BeginRecord(Row);
  fHelper->BeginRow(fSource->Records()->GetItem(Row));
}

void TQelDBaseExporter::EndRecord(int Row) {
  fHelper->EndRow();
  TVyxDBaseExporter::EndRecord(Row);
}

void TQelDBaseExporter::WriteValue(int Index, table::TVyxColumn* Column, table::TVyxRecord* Row) {
  if (Column) {
    TVyxDBaseExporter::WriteValue(Index, Column, Row);
    return;
  }
  const TDbfField& field = fFieldDefs[size_t(Index)];
  if (table::IExpressionEvaluator* formula = fHelper->Formula(Index)) WriteResult(field, formula->Get_Value());
  // Moves on by the full field length even when there is no formula or the result was blank, so
  // the next field starts at its own offset.
  fPosition += field.len;
}

void TQelDBaseExporter::WriteResult(const TDbfField& Field, const rtl::Variant& Value) {
  char number[kMaxExportFloatText + 64];
  int count = 0;
  // Right-aligned in a number field (filled with "*" when it does not fit),
  // left-aligned and cut in any other.
  auto putNumber = [&](const char* Bytes, size_t Count) {
    // Currency text arrives here already in the OEM code page, because the plain copy in the other
    // branch converts nothing.
    if (IsNumberField(Field.what))
      PutField(Field, Bytes, Count);
    else
      std::memcpy(fRecord.data() + fPosition, Bytes, std::min<size_t>(Count, Field.len));
  };
  auto putText = [&](const QByteArray& Bytes) {
    // Bytes past the text keep the blanks the record was filled with, and a longer text is cut so
    // it cannot run into the next field.
    const size_t n = std::min<size_t>(size_t(Bytes.size()), Field.len);
    char* target = fRecord.data() + fPosition;
    std::memcpy(target, Bytes.constData(), n);
    rtl::AnsiToOemInPlace(target, n);
  };
  const rtl::VarType type = Value.Type();
  // Handled before NumberText, which would also accept currency but would leave out the currency
  // symbol. The symbol counts towards the field's width: 125000 units with two places give 12, the
  // separator and 50, followed by the symbol.
  if (type == rtl::varCurrency) {
    count = ExportCurrencyText(number, Value.RawCurrency().Value, 19, Field.places, DecimalByte());
    const QByteArray symbol = rtl::UnicodeToAnsi(fFormatSettings.CurrencyString);
    QByteArray text = QByteArray(number, count) + symbol;
    rtl::AnsiToOemInPlace(text.data(), size_t(text.size()));
    putNumber(text.constData(), size_t(text.size()));
    return;
  }
  // The field length doubles as the number of significant digits for floating results, bounded to
  // 2..17 by ExportDoubleText.
  if (NumberText(Value, Field.len, Field.len, Field.places, DecimalByte(), number, count)) {
    putNumber(number, size_t(count));
    return;
  }
  if (type == rtl::varDate) {
    const double value = Value.RawDouble();
    // A date field takes eight digits without separators, and any time of day is dropped.
    if (Field.what == 'D') {
      putText(rtl::UnicodeToAnsi(rtl::FormatDateTime(QStringLiteral("yyyymmdd"), value)));
      return;
    }
    // The user's own separators, not the export's.
    const rtl::TFormatSettings& user = rtl::FormatSettings();
    QString pattern;
    if (value == std::trunc(value))
      pattern = QStringLiteral("dd/mm/yyyy");
    else if (std::trunc(value) == 0)
      pattern = QStringLiteral("hh:mm:ss");
    else
      pattern = QStringLiteral("dd/mm/yyyy hh:mm:ss");
    putText(rtl::UnicodeToAnsi(rtl::FormatDateTime(pattern, value, user)));
    return;
  }
  if (type == rtl::varString || type == rtl::varOleStr || type == rtl::varUString) putText(Value.ToAnsiString());
  // Any other result leaves the field blank.
}

}  // namespace foundation
