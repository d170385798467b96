/*
 * Puts a test's callbacks in front of the installed session prompts and forwards whatever they
 * leave unanswered through Before(), which insists that there were earlier prompts.
 */
#include "connection/session_prompts_helpers.h"

#include "rtl/exceptions.h"

namespace connectiontest {

// fBefore is declared ahead of fInstalled and so is read first; the other way round it would point
// to this object.
ScopedPrompts::ScopedPrompts()
    : fBefore(connection::ConnectionPromptsInstalled() ? &connection::ConnectionPrompts() : nullptr),
      fInstalled(this) {}

// A null fBefore is accepted at construction and checked only here, so a test that fills the
// callbacks it needs can do without earlier prompts.
connection::IConnectionPrompts& ScopedPrompts::Before() {
  VYX_ASSERT(fBefore != nullptr, "A prompt reached the user in a test without installed prompts");
  return *fBefore;
}

int ScopedPrompts::FatalReport(const connection::TZynClient& Client, const connection::TFatalReport& Report) {
  return OnFatalReport ? OnFatalReport(Client, Report) : Before().FatalReport(Client, Report);
}

bool ScopedPrompts::TimeSyncFailed(const QString& ErrorText) {
  return OnTimeSyncFailed ? OnTimeSyncFailed(ErrorText) : Before().TimeSyncFailed(ErrorText);
}

void ScopedPrompts::JobAnswered(QWidget* Owner, const QString& Caption, bool Success, const QString& Details) {
  Before().JobAnswered(Owner, Caption, Success, Details);
}

void ScopedPrompts::JobFailed(QWidget* Owner, const QString& Title, const QString& Text, const QString& Details) {
  Before().JobFailed(Owner, Title, Text, Details);
}

void ScopedPrompts::LoggingFolder(QWidget* Parent, const QString& Folder) { Before().LoggingFolder(Parent, Folder); }

}  // namespace connectiontest
