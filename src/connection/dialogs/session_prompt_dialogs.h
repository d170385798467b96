// The session's prompts shown as task dialogs: the fatal report with its
// class lines and "Show Log...", the time-synchronisation failure with its
// turn-off check box, a job's reply or error, the log folder. Installed once
// at start-up (InstallSessionPrompts), before any session is composed.
// User-interface thread only.
#pragma once

#include "connection/session/session_prompts.h"

namespace connection {

class TSessionPromptDialogs : public IConnectionPrompts {
public:
  int FatalReport(const TZynClient& Client, const TFatalReport& Report) override;
  bool TimeSyncFailed(const QString& ErrorText) override;
  void JobAnswered(QWidget* Owner, const QString& Caption, bool Success, const QString& Details) override;
  void JobFailed(QWidget* Owner, const QString& Title, const QString& Text, const QString& Details) override;
  void LoggingFolder(QWidget* Parent, const QString& Folder) override;
};

// The fatal report's task dialog: Close (8) and, with ShowLogButton, "Show
// Log..." (1); the modal result.
int ShowFatalReportDialog(const TFatalReport& Report);
// The time-synchronisation failure with "turn off" checked; whether it stayed checked.
bool ShowSyncTimeFailedDialog(const QString& ErrorText);

// Installs the task-dialog prompts for the rest of the program.
void InstallSessionPrompts();

}  // namespace connection
