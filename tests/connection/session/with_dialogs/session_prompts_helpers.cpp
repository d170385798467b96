/*
 * Installs the task-dialog prompts while the binary's statics are initialised, and lets a
 * ScopedPrompts stand in front of them: a filled callback answers, everything else goes on to the
 * prompts found at construction.
 */
#include "connection/session/with_dialogs/session_prompts_helpers.h"

#include "connection/dialogs/session_prompt_dialogs.h"

namespace connectiontest {

namespace {

// The binary's start-up, as the program's: the task-dialog prompts.
const bool kDialogPromptsInstalled = [] {
  connection::InstallSessionPrompts();
  return true;
}();

}  // namespace

// fBefore has to take the current prompts before fInstalled puts this object in their place, or
// the forwarding methods would end up calling themselves.
ScopedPrompts::ScopedPrompts() : fBefore(connection::ConnectionPrompts()), fInstalled(this) {}

int ScopedPrompts::FatalReport(const connection::TZynClient& Client, const connection::TFatalReport& Report) {
  return OnFatalReport ? OnFatalReport(Client, Report) : fBefore.FatalReport(Client, Report);
}

bool ScopedPrompts::TimeSyncFailed(const QString& ErrorText) {
  return OnTimeSyncFailed ? OnTimeSyncFailed(ErrorText) : fBefore.TimeSyncFailed(ErrorText);
}

void ScopedPrompts::JobAnswered(QWidget* Owner, const QString& Caption, bool Success, const QString& Details) {
  fBefore.JobAnswered(Owner, Caption, Success, Details);
}

void ScopedPrompts::JobFailed(QWidget* Owner, const QString& Title, const QString& Text, const QString& Details) {
  fBefore.JobFailed(Owner, Title, Text, Details);
}

void ScopedPrompts::LoggingFolder(QWidget* Parent, const QString& Folder) { fBefore.LoggingFolder(Parent, Folder); }

}  // namespace connectiontest
