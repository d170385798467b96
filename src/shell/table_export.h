// The export of the active table window to a file in one of seven formats
// (delimited text with the locale's list separator or a tab, XML, dBase, the
// spreadsheet and the two legacy-compatible layouts), and the copy of the
// active window to the clipboard. The main window's Data commands call them;
// they change no table. User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "foundation/settings/engine_settings.h"

namespace table {
class IProgressIndicator;
class IVyxDisplay;
class TVyxColumn;
class TVyxView;
}  // namespace table

namespace shell {

// The save dialog's formats by filter index (1-based, as the dialog counts).
enum TExportFormat : int {
  efCsv = 1,
  efTabText = 2,
  efXml = 3,
  efDBase = 4,
  efExcel = 5,
  efLegacyText = 6,
  efLegacyDBase = 7,
};

// The save dialog's filter, one entry per format; the two legacy entries last.
QStringList ExportFilters(bool WithLegacy);

// Name with every character a file name may not hold replaced by "-".
QString ExportFileName(const QString& Name);

// What a table window gives the export.
struct TExportSource {
  // The rows written: the window's view (for the order book, the view of the
  // mode it shows).
  table::TVyxView* View = nullptr;
  // The code of the action that serves the window, and the title offered as
  // the file name (the action's display caption, else the table's caption).
  QString ActionCode;
  QString Title;
  // The window's visible grid columns, in their order.
  std::vector<table::TVyxColumn*> GridColumns;
  // For the order book only: it shows its "Z-Mode" (the classic display).
  bool ClassicMode = true;
  // The titles of the action's columns as "NAME=Title" lines; may be empty.
  QStringList ColumnTitles;
};

// The profile values the export reads.
struct TExportSettings {
  bool FieldsFromWindow = false;
  foundation::TRefKeyMode ReferenceKeyMode = foundation::kmName;
  QString QelCompatibility;
  bool PrettyColumnNames = true;
};

// What the export asks of the main window; tests give their own.
class ITableExportHost {
public:
  virtual ~ITableExportHost() = default;
  // The save dialog: Filters to offer and FileName proposed; false when
  // cancelled, else FileName and FilterIndex (1-based) hold the choice.
  virtual bool ExecuteExportDialog(const QStringList& Filters, QString& FileName, int& FilterIndex) = 0;
  // Tells the user why nothing was written.
  virtual void ShowExportMessage(const QString& Text) = 0;
  // The progress of the write; may be none.
  virtual table::IProgressIndicator* ExportIndicator() = 0;
};

// The column names exported: empty (the whole view) unless FieldsFromWindow;
// then the grid columns in order, each once, a reference column as its code
// column (kmCode), itself (kmName) or both, code first (kmBoth); the dBase
// formats always by code.
QStringList ExportFieldNames(const TExportSource& Source, const TExportSettings& Settings, TExportFormat Format);

// Exports Source to the file the user chooses. True when a file was written.
// Errors of the writer reach the caller; the cursor is restored in any case.
bool ExportActiveTable(const TExportSource& Source, const TExportSettings& Settings, ITableExportHost& Host);

// Asks Display to copy itself: Kind 1 its rows, 0 the current cell or its image.
void CopyActiveDisplay(table::IVyxDisplay* Display, int Kind);

// The hourglass while it lives.
class TBusyCursor {
public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
  bool fShown;
};

}  // namespace shell
