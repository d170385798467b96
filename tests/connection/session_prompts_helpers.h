// A stand-in for the session's prompts: the fatal report and the time
// synchronisation answer from slots the test fills; every other prompt, and
// an unfilled slot, goes to the prompts installed before (the task dialogs
// the widget tests install at start-up, as the program does). The headless
// tests install none before: a prompt left to them fails the test there.
#pragma once

#include <functional>

#include "connection/session/session_prompts.h"

namespace connectiontest {

class ScopedPrompts : public connection::IConnectionPrompts {
public:
  ScopedPrompts();
  int FatalReport(const connection::TZynClient& Client, const connection::TFatalReport& Report) override;
  bool TimeSyncFailed(const QString& ErrorText) override;
  void JobAnswered(QWidget* Owner, const QString& Caption, bool Success, const QString& Details) override;
  void JobFailed(QWidget* Owner, const QString& Title, const QString& Text, const QString& Details) override;
  void LoggingFolder(QWidget* Parent, const QString& Folder) override;

  std::function<int(const connection::TZynClient&, const connection::TFatalReport&)> OnFatalReport;
  std::function<bool(const QString&)> OnTimeSyncFailed;

private:
  connection::IConnectionPrompts& Before();

  connection::IConnectionPrompts* fBefore;
  connection::TScopedConnectionPrompts fInstalled;
};

}  // namespace connectiontest
