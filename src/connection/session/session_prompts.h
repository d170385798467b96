// The questions and reports a trading-system session puts to the user: the
// fatal report, the time-synchronisation failure, a job's outcome and where
// the log files are. The session never shows a window itself: the logon
// dialogs' side implements IConnectionPrompts and installs it at start-up
// (InstallSessionPrompts); headless tests install a double. Composing a
// session without installed prompts fails at once (an assertion), never
// later in a silent dialog-less error. User-interface thread only.
#pragma once

#include <QString>

class QWidget;

namespace connection {

struct TFatalReport;
class TZynClient;

class IConnectionPrompts {
public:
  virtual ~IConnectionPrompts() = default;
  // The fatal report of Client; the modal result, kFatalCloseResult or
  // kFatalShowLogResult (only offered with Report.ShowLogButton).
  virtual int FatalReport(const TZynClient& Client, const TFatalReport& Report) = 0;
  // The clock could not set the system time (ErrorText: the system's error);
  // whether the user turned the synchronisation off.
  virtual bool TimeSyncFailed(const QString& ErrorText) = 0;
  // An answered job: the reply's caption, the reply itself as details;
  // informational when Success, an error otherwise. Owner may be null.
  virtual void JobAnswered(QWidget* Owner, const QString& Caption, bool Success, const QString& Details) = 0;
  // A failed job: the error class as title, the text and the details.
  virtual void JobFailed(QWidget* Owner, const QString& Title, const QString& Text, const QString& Details) = 0;
  // Tells where the log files are.
  virtual void LoggingFolder(QWidget* Parent, const QString& Folder) = 0;
};

// The installed prompts; raises EAssertionFailed when none are.
IConnectionPrompts& ConnectionPrompts();
bool ConnectionPromptsInstalled();
// Borrowed: Prompts must outlive every session composed while installed;
// nullptr uninstalls.
void SetConnectionPrompts(IConnectionPrompts* Prompts);

// Installs Prompts for its lifetime and puts the previous ones back (tests).
class TScopedConnectionPrompts {
public:
  explicit TScopedConnectionPrompts(IConnectionPrompts* Prompts);
  ~TScopedConnectionPrompts();
  TScopedConnectionPrompts(const TScopedConnectionPrompts&) = delete;
  TScopedConnectionPrompts& operator=(const TScopedConnectionPrompts&) = delete;

private:
  IConnectionPrompts* fPrevious;
};

}  // namespace connection
