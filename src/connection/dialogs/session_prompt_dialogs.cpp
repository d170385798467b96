/*
 * Shows the prompts of a session as task dialogs: fatal reports, failed time synchronisation, job
 * results and the place of the log files. The methods of TSessionPromptDialogs turn their
 * arguments into calls of the forms library, two of them through free functions that can also be
 * called directly. InstallSessionPrompts registers the one instance with the connection code.
 */
#include "connection/dialogs/session_prompt_dialogs.h"

#include "connection/session/client.h"
#include "connection/library/library_consts.h"
#include "forms/dialog_parameters.h"
#include "forms/task_dialog.h"
#include "foundation/text/message_catalogue.h"
#include "rtl/format.h"

namespace connection {

// Returns the result code of the button pressed. Buttons and captions are parallel lists, so each
// button added needs its caption at the same position; with the log button both have two entries,
// and the empty caption belongs to the close button.
int ShowFatalReportDialog(const TFatalReport& Report) {
  QList<int> buttons{kFatalCloseResult};
  QStringList captions{QString()};
  if (Report.ShowLogButton) {
    buttons << kFatalShowLogResult;
    captions << foundation::ConstText(QStringLiteral("ShowLogButton"));
  }
  return forms::TaskDialogEx(QString(), Report.DetailText, buttons, captions, nullptr,
                             std::make_unique<forms::TdpMemo>(Report.ClassLines, false), Report.MainText,
                             Report.AdditionalText, forms::mtError, nullptr, Report.HelpCtx, kFatalCloseResult,
                             nullptr);
}

bool ShowSyncTimeFailedDialog(const QString& ErrorText) {
  // Handed to the check box by address and read after the dialog returns, so it has to outlive the
  // call. If nothing is written to it, the answer is true.
  bool turnOff = true;
  forms::TaskDialogEx(ZynConst(QStringLiteral("SyncTimeError")), ErrorText, QList<int>{forms::mrOk}, QStringList(),
                      std::make_unique<forms::TdpCheckbox>(ZynConst(QStringLiteral("SyncTimeOff")), &turnOff, true),
                      nullptr, QString(), QString(), forms::mtError, nullptr, 0, forms::mrOk, nullptr);
  return turnOff;
}

int TSessionPromptDialogs::FatalReport(const TZynClient&, const TFatalReport& Report) {
  return ShowFatalReportDialog(Report);
}

bool TSessionPromptDialogs::TimeSyncFailed(const QString& ErrorText) { return ShowSyncTimeFailedDialog(ErrorText); }

// Success changes only the dialog type, information or error; caption, details and the single
// close button are the same either way.
void TSessionPromptDialogs::JobAnswered(QWidget* Owner, const QString& Caption, bool Success,
                                        const QString& Details) {
  forms::TaskMessageDlgFor(Owner, Caption, Success ? forms::mtInformation : forms::mtError, {forms::mrClose}, 0,
                           forms::mrClose, nullptr, Details);
}

void TSessionPromptDialogs::JobFailed(QWidget* Owner, const QString& Title, const QString& Text,
                                      const QString& Details) {
  // The details go into a memo here, whereas JobAnswered passes them as plain detail text.
  forms::ExecuteTaskDialog(Owner, Title, Text, {forms::mrClose}, QStringList(), nullptr,
                           std::make_unique<forms::TdpMemo>(Details, false), QString(), QString(), forms::mtError,
                           nullptr, 0, forms::mrClose, nullptr);
}

void TSessionPromptDialogs::LoggingFolder(QWidget* Parent, const QString& Folder) {
  forms::TaskMessageDlgFor(Parent, rtl::Format("Log-files can be found at \"%s\"", Folder), forms::mtInformation,
                           {forms::mrOk}, 0, forms::mrOk, nullptr, QString());
}

void InstallSessionPrompts() {
  // Lives as long as the program: sessions borrow it until the end.
  static TSessionPromptDialogs prompts;
  // Only the address is handed over, so the object must not be a local that ends with this
  // function. A repeated call registers the same instance again.
  SetConnectionPrompts(&prompts);
}

}  // namespace connection
