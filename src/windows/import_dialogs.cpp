/*
 * Shows the questions and messages of an import as task dialogs over the importing window. The
 * window is held by a QPointer, so one destroyed meanwhile reaches the dialog call as a null
 * pointer, not a dangling one.
 */
#include "windows/import_dialogs.h"

#include <QWidget>

#include "forms/base_form.h"
#include "forms/task_dialog.h"

namespace windows {

TImportTaskDialogs::TImportTaskDialogs(QWidget* PopupParent) : fPopupParent(PopupParent) {}

bool TImportTaskDialogs::AskContinue(const QString& Title, const QString& Text, bool& DontAskAgain) {
  // Reset first, so that a value left from an earlier question cannot pass for a tick.
  DontAskAgain = false;
  // No is the default: a hasty Enter stops the import rather than skipping more rows.
  const int answer = forms::TaskMessageDlgFor(fPopupParent, Title, forms::mtError, {forms::mrYes, forms::mrNo}, 0,
                                              forms::mrNo, &DontAskAgain, Text);
  return answer == forms::mrYes;
}

void TImportTaskDialogs::ShowError(const QString& Title, const QString& Text) {
  forms::TaskMessageDlgFor(fPopupParent, Title, forms::mtError, {forms::mrClose}, 0, forms::mrClose, nullptr, Text);
}

void TImportTaskDialogs::ShowInformation(const QString& Title, const QString& Text) {
  forms::TaskMessageDlgFor(fPopupParent, Title, forms::mtInformation, {forms::mrClose}, 0, forms::mrClose, nullptr,
                           Text);
}

}  // namespace windows
