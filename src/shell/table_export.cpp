/*
 * Turns the active table window into a file or a clipboard copy. ExportActiveTable looks up the
 * legacy layout, has the host run the save dialog, turns down a legacy format that cannot be
 * served, works out the field names and passes them to the exporter that MakeExporter picks, which
 * writes the file. The number of the chosen filter is the format, so the filter list and the enum
 * must keep one order. A busy cursor covers the writing and the copying and goes when its scope
 * ends.
 */
#include "shell/table_export.h"

#include <QGuiApplication>
#include <QCoreApplication>
#include <QCursor>
#include <memory>

#include "foundation/export/dbase_exporter.h"
#include "foundation/export/excel_exporter.h"
#include "foundation/export/legacy_export.h"
#include "foundation/export/text_exporter.h"
#include "foundation/export/xml_exporter.h"
#include "foundation/text/message_catalogue.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "shell/main_window.h"
#include "table/column.h"
#include "table/table.h"
#include "table/view.h"
#include "table_actions/context.h"

namespace shell {

namespace {

// Entry i belongs to format i + 1: kFilters[3], the dBASE III line, is efDBase = 4. Moving an
// entry without its enum value would write another format than the one chosen.
const char* const kFilters[] = {
    "CSV (comma-separated) (*.csv)",
    "Text files (tab-separated) (*.txt)",
    "XML files (*.xml)",
    "DBF (dBASE III) (*.dbf)",
    "Microsoft Excel workbook (*.xls)",
    "Qel-compatible text files (*.txt)",
    "Qel-compatible DBF (*.dbf)",
};
// The legacy pair sits behind these entries, so leaving it out shifts no other filter's number.
constexpr int kModernFormats = 5;

bool IsDBase(TExportFormat Format) { return Format == efDBase || Format == efLegacyDBase; }

// The legacy exporters take their layout from Mapping and get neither Fields nor Titles, both of
// which may be null. The result is null just for a value outside the enum, which ExportActiveTable
// rules out beforehand.
std::unique_ptr<foundation::TVyxExporter> MakeExporter(TExportFormat Format, table::TVyxView* View,
                                                       const QStringList* Fields, const QStringList* Titles,
                                                       foundation::PQelTableMapping Mapping) {
  switch (Format) {
    case efCsv: {
      auto text = std::make_unique<foundation::TVyxTextExporter>(View, Fields, nullptr, Titles);
      // The separator follows the format settings, so where ListSeparator is ";" the fields are
      // parted by semicolons, whatever the filter's text says.
      text->SetDelimiter(rtl::FormatSettings().ListSeparator);
      return text;
    }
    case efTabText: {
      auto text = std::make_unique<foundation::TVyxTextExporter>(View, Fields, nullptr, Titles);
      text->SetDelimiter(u'\t');
      return text;
    }
    case efXml:
      return std::make_unique<foundation::TVyxXmlExporter>(View, Fields, nullptr, Titles);
    case efDBase:
      return std::make_unique<foundation::TVyxDBaseExporter>(View, Fields, nullptr, Titles);
    case efExcel:
      return std::make_unique<foundation::TVyxExcelExporter>(View, Fields, nullptr, Titles);
    case efLegacyText:
      return std::make_unique<foundation::TQelTextExporter>(View, Mapping);
    case efLegacyDBase:
      return std::make_unique<foundation::TQelDBaseExporter>(View, Mapping);
  }
  return nullptr;
}

}  // namespace

QStringList ExportFilters(bool WithLegacy) {
  QStringList filters;
  const int count = WithLegacy ? int(std::size(kFilters)) : kModernFormats;
  for (int i = 0; i < count; ++i) filters << QString::fromLatin1(kFilters[i]);
  return filters;
}

// Characters are replaced one for one, so the length stays: "A/B: C" becomes "A-B- C".
QString ExportFileName(const QString& Name) {
  QString result = Name;
  for (QChar& c : result)
    if (c.unicode() < 32 || QStringView(u"\\/:*?\"<>|").contains(c)) c = u'-';
  return result;
}

QStringList ExportFieldNames(const TExportSource& Source, const TExportSettings& Settings, TExportFormat Format) {
  QStringList names;
  if (!Settings.FieldsFromWindow) return names;
  const foundation::TRefKeyMode mode = IsDBase(Format) ? foundation::kmCode : Settings.ReferenceKeyMode;
  const auto add = [&names](const table::TVyxColumn* Column) {
    if (Column && !names.contains(Column->Name(), Qt::CaseInsensitive)) names << Column->Name();
  };
  for (table::TVyxColumn* column : Source.GridColumns) {
    if (!column) continue;
    // A reference column without a source field has no code to stand for it and is exported as
    // itself in every mode.
    table::TVyxColumn* code = column->IsReference() ? column->SourceField() : nullptr;
    if (!code) {
      add(column);
      continue;
    }
    // The two tests overlap for kmBoth, which passes both and so puts the code directly before its
    // column.
    if (mode != foundation::kmName) add(code);
    if (mode != foundation::kmCode) add(column);
  }
  return names;
}

bool ExportActiveTable(const TExportSource& Source, const TExportSettings& Settings, ITableExportHost& Host) {
  if (!Source.View) return false;
  // The lookup replaces the process-wide layout; the exporter copies it.
  const foundation::PQelTableMapping mapping =
      foundation::FindQelTableMapping(Source.ActionCode, Settings.QelCompatibility);
  // Without a layout the two legacy entries are left out of this run only:
  // the list is built afresh for every export.
  const QStringList filters = ExportFilters(mapping != nullptr);
  QString fileName = ExportFileName(Source.Title);
  int index = efCsv;
  if (!Host.ExecuteExportDialog(filters, fileName, index)) return false;
  // The index comes from the host, so it is checked before the cast; past this point the format is
  // one MakeExporter knows.
  if (index < efCsv || index > efLegacyDBase) return false;
  const auto format = TExportFormat(index);

  if (format == efLegacyText || format == efLegacyDBase) {
    if (Source.ActionCode.compare(QLatin1String("orderbook"), Qt::CaseInsensitive) == 0 && !Source.ClassicMode) {
      Host.ShowExportMessage(detail::ConstsText(
          "QelExportObZMode",
          "To save orderbook in Qel-compatible format switch table to \"classic\" display mode."));
      return false;
    }
    // The legacy filters were not offered without a layout, but a host may still answer with their
    // index.
    if (!mapping) {
      Host.ShowExportMessage(rtl::Format(
          detail::ConstsText("QelExportMapMissing", "No Qel-compatible export definition found for \"%s\"."),
          Source.Title));
      return false;
    }
  }

  // Names and titles are declared before the exporter, which gets pointers to them, so they are
  // destroyed after it.
  const QStringList fields = ExportFieldNames(Source, Settings, format);
  const QStringList* titles = Source.ColumnTitles.isEmpty() ? nullptr : &Source.ColumnTitles;
  // Made after the dialog and the messages, so the user meets those with the normal cursor.
  TBusyCursor busy;
  std::unique_ptr<foundation::TVyxExporter> exporter =
      MakeExporter(format, Source.View, fields.isEmpty() ? nullptr : &fields, titles, mapping);
  // The exporter is fully set up before SaveToFile, which does the writing.
  exporter->SetPrettyNames(Settings.PrettyColumnNames);
  exporter->SetDisplayName(Source.Title);
  exporter->SetIndicator(Host.ExportIndicator());
  exporter->SaveToFile(fileName);
  return true;
}

void CopyActiveDisplay(table::IVyxDisplay* Display, int Kind) {
  if (!Display) return;
  TBusyCursor busy;
  Display->CopyToClipboard(Kind == 1);
}

// Without a screen (a headless caller) there is no cursor to change.
TBusyCursor::TBusyCursor() : fShown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
  // Qt stacks override cursors, so each one set must be restored once; fShown remembers whether
  // this object set one.
  if (fShown) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}
TBusyCursor::~TBusyCursor() {
  if (fShown) QGuiApplication::restoreOverrideCursor();
}

}  // namespace shell
