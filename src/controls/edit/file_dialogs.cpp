/*
 * Runs Qt's file dialog from a filter string, a start name and option flags, and writes the user's
 * choice back into the same fields. Execute normalises the filter and settles which window is
 * active, Run builds and shows the dialog, and AfterRun follows only a confirmed run. The save
 * dialog uses that last step to complete a bare name from the chosen filter.
 */
#include "controls/edit/file_dialogs.h"

#include "rtl/scope_guard.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

namespace controls {

namespace {

// The extension of a name: from its last point on, when that point lies in
// the last part of the path; empty without one.
QString ExtensionOf(const QString& Name) {
  const qsizetype point = Name.lastIndexOf(u'.');
  const qsizetype slash = std::max(Name.lastIndexOf(u'/'), Name.lastIndexOf(u'\\'));
  // With neither character present both positions are -1, so the result is empty; in "a.b/c" the
  // point at 1 lies before the slash at 3 and does not count.
  return point > slash ? Name.mid(point) : QString();
}

}  // namespace

QStringList TZarelFileDialog::NameFilters(const QString& Filter) {
  const QStringList parts = Filter.split(u'|');
  QStringList filters;
  // Stepping by pairs drops a last description that has no pattern: "Text|*.txt;*.log|All" gives
  // the single filter "Text (*.txt *.log)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
  }
  return filters;
}

bool TZarelFileDialog::Execute() {
  Filter.replace(QStringLiteral("*.*"), QStringLiteral("*"));
  bool confirmed = false;
  if (PopupParent) {
    // The guarded pointer becomes null if that window is destroyed while the dialog runs.
    QPointer<QWidget> remembered = QApplication::activeWindow();
    PopupParent->activateWindow();
    const rtl::ScopeGuard restore([&] {
      if (remembered) remembered->activateWindow();
    });
    confirmed = Run(PopupParent);
  } else {
    confirmed = Run(QApplication::activeWindow());
  }
  if (confirmed) AfterRun();
  return confirmed;
}

bool TZarelFileDialog::Run(QWidget* Parent) {
  QFileDialog dialog(Parent, Title, InitialDir);
  const QStringList filters = NameFilters(Filter);
  dialog.setNameFilters(filters);
  if (fFilterIndex < filters.size()) dialog.selectNameFilter(filters[fFilterIndex]);
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  if (IsSave()) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!Options.Contains(ofOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(Options.Contains(ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                       : Options.Contains(ofFileMustExist)  ? QFileDialog::ExistingFile
                                                            : QFileDialog::AnyFile);
  }
  if (Options.Contains(ofReadOnly)) dialog.setOption(QFileDialog::ReadOnly);
  if (Options.Contains(ofForceShowHidden)) dialog.setFilter(dialog.filter() | QDir::Hidden);
  if (dialog.exec() != QDialog::Accepted) return false;
  Files = dialog.selectedFiles();
  FileName = Files.value(0);
  // A filter Qt reports that is not in the list gives -1 and leaves the old index standing.
  const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
  if (chosen >= 0) fFilterIndex = int(chosen);
  return true;
}

QString TZarelSaveDialog::WithFilterExtension(const QString& FileName, const QString& Filter, int ZeroBasedIndex,
                                              const QString& DefaultExt) {
  if (!ExtensionOf(FileName).isEmpty()) return FileName;
  const QStringList parts = Filter.split(u'|');
  // Patterns sit at the odd places: index 1 of "A|*.a|B|*.b" gives 3, which is "*.b".
  const qsizetype k = 2 * qsizetype(ZeroBasedIndex) + 1;
  QString source = DefaultExt;
  // A pattern ending in a star names no extension, so DefaultExt stays the source.
  if (k > 0 && k < parts.size() && !parts[k].endsWith(u'*')) source = parts[k];
  const qsizetype point = source.lastIndexOf(u'.');
  if (point < 0) return FileName;
  return FileName + source.mid(point);
}

void TZarelSaveDialog::AfterRun() {
  FileName = WithFilterExtension(FileName, Filter, ZeroBasedFilterIndex(), DefaultExt);
  // Files repeats the chosen name, so its first entry has to follow the completed one.
  if (!Files.isEmpty()) Files[0] = FileName;
}

}  // namespace controls
