/*
 * Answers the updater's prompts with modal task dialogs and runs its download in TdlgUpdateApp.
 * The calls block until the dialog closes, and the questions hand the chosen button back to the
 * updater.
 */
#include "connection/dialogs/update_prompts.h"

#include "connection/dialogs/update_app_dialog.h"
#include "connection/update/update_texts.h"
#include "forms/dialog_parameters.h"
#include "forms/task_dialog.h"

namespace connection {

// A single caption is passed for the two buttons, and an empty Memo adds no memo part.
int TUpdaterDialogs::VersionWarning(const QString& Instruction, const QString& Text, const QString& Memo) {
  return forms::ExecuteTaskDialog(fOwner, QString(), Text, {forms::mrOk, forms::mrCancel},
                                  {UpdateText(QStringLiteral("Continue"))},
                                  Memo.isEmpty() ? nullptr : std::make_unique<forms::TdpMemo>(Memo, false), nullptr,
                                  Instruction, QString(), forms::mtWarning, nullptr, 0, forms::mrCancel, nullptr);
}

int TUpdaterDialogs::ConfirmFiles(const QString& Instruction, const QString& Text, const QStringList& Lines,
                                  const QString& FirstCaption, const QString& SecondCaption, int HelpContext) {
  // The list is read while the dialog is shown; it lives on this frame.
  const QStringList lines = Lines;
  // The captions are passed in the order of the buttons, with none for Cancel, so the caller tells
  // its two choices apart by Yes and OK.
  return forms::ExecuteTaskDialog(
      fOwner, QString(), Text, {forms::mrYes, forms::mrOk, forms::mrCancel}, {FirstCaption, SecondCaption},
      std::make_unique<forms::TdpListView>(&lines, QList<Qt::Alignment>{Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight,
                                                                      Qt::AlignLeft, Qt::AlignLeft}),
      nullptr, Instruction, QString(), forms::mtConfirmation, nullptr, HelpContext, forms::mrYes, nullptr);
}

int TUpdaterDialogs::RunDownload(TZarelUpdater& Updater) {
  std::unique_ptr<TdlgUpdateApp> dialog = forms::CreateForm<TdlgUpdateApp>();
  // Must precede exec: without an updater FormShow finds nothing to request and ends with OK, as
  // if the download had succeeded.
  dialog->SetUpdater(&Updater);
  // Job completions arrive while this modal loop runs. The dialog is destroyed on return; the
  // updater stays the caller's.
  return dialog->exec();
}

void TUpdaterDialogs::ShowError(const QString& Instruction, const QString& Text, const QString& Details) {
  forms::ExecuteTaskDialog(fOwner, QString(), Text, {forms::mrClose}, QStringList(), nullptr,
                           Details.isEmpty() ? nullptr : std::make_unique<forms::TdpMemo>(Details, false), Instruction,
                           QString(), forms::mtError, nullptr, 0, forms::mrClose, nullptr);
}

// Only OK counts as consent; any other way of closing gives false.
bool TUpdaterDialogs::ConfirmStart(const QString& Message, const QString& Hint) {
  return forms::TaskMessageDlgFor(fOwner, Message, forms::mtInformation, {forms::mrOk, forms::mrCancel}, 0,
                                  forms::mrOk, nullptr, Hint) == forms::mrOk;
}

// The result is dropped because Close is the only button. The caller's flag is passed through,
// where ConfirmStart passes none.
void TUpdaterDialogs::Remind(const QString& Message, const QString& Hint, bool* DontShowAgain) {
  forms::TaskMessageDlgFor(fOwner, Message, forms::mtWarning, {forms::mrClose}, 0, forms::mrClose, DontShowAgain, Hint);
}

}  // namespace connection
